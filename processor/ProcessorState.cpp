#include "processor/VekAudioProcessor.h"

namespace
{
const juce::Identifier scriptKey ("vek_script");
const juce::Identifier markerDurationKey ("vek_marker_duration");
const juce::Identifier showExamplesKey ("vek_show_examples");
const juce::Identifier usPhonemsKey ("vek_us_phonems");
const juce::Identifier phonemsSortedKey ("vek_phonems_sorted");

constexpr juce::uint32 stateMagic = 0x21324356;  // "VC2!" read little-endian
}

juce::String VekAudioProcessor::getScript()
{
    const juce::ScopedLock lock (stateLock);
    return parameters.state.getProperty (scriptKey, juce::String()).toString();
}

int VekAudioProcessor::getMarkerDuration()
{
    const juce::ScopedLock lock (stateLock);
    return static_cast<int> (parameters.state.getProperty (markerDurationKey, 2));
}

bool VekAudioProcessor::getShowExamples()
{
    const juce::ScopedLock lock (stateLock);
    return static_cast<bool> (parameters.state.getProperty (showExamplesKey, false));
}

bool VekAudioProcessor::getUsPhonems()
{
    const juce::ScopedLock lock (stateLock);
    return static_cast<bool> (parameters.state.getProperty (usPhonemsKey, true));
}

bool VekAudioProcessor::getPhonemsSorted()
{
    const juce::ScopedLock lock (stateLock);
    return static_cast<bool> (parameters.state.getProperty (phonemsSortedKey, true));
}

void VekAudioProcessor::setScript (const juce::String& script)
{
    const juce::ScopedLock lock (stateLock);
    parameters.state.setProperty (scriptKey, script, nullptr);

    // Moving this parameter tells the host that the project changed.
    const auto x = static_cast<float> (random01());
    saveTriggerParameter->setValue (x);
    saveTriggerParameter->sendValueChangedMessageToListeners (x);
}

void VekAudioProcessor::setMarkerDuration (int itemIndex)
{
    const juce::ScopedLock lock (stateLock);
    parameters.state.setProperty (markerDurationKey, itemIndex, nullptr);
}

void VekAudioProcessor::setShowExamples (bool show)
{
    const juce::ScopedLock lock (stateLock);
    parameters.state.setProperty (showExamplesKey, show, nullptr);
}

void VekAudioProcessor::setUsPhonems (bool show)
{
    const juce::ScopedLock lock (stateLock);
    parameters.state.setProperty (usPhonemsKey, show, nullptr);
}

void VekAudioProcessor::setPhonemsSorted (bool sorted)
{
    const juce::ScopedLock lock (stateLock);
    parameters.state.setProperty (phonemsSortedKey, sorted, nullptr);
}

void VekAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    const juce::ScopedLock lock (stateLock);
    const auto xml = parameters.state.createXml();

    // Written by hand rather than with copyXmlToBinary, which in this JUCE version
    // prepends an XML declaration that stored projects do not have.
    destData.reset();
    {
        juce::MemoryOutputStream out (destData, false);
        out.writeInt (static_cast<int> (stateMagic));
        out.writeInt (0);
        xml->writeTo (out, juce::XmlElement::TextFormat().singleLine().withoutHeader());
        out.writeByte (0);
    }

    // The length field counts the text alone: the block minus header and the zero byte.
    const auto textLength = juce::ByteOrder::swapIfBigEndian (static_cast<juce::uint32> (destData.getSize() - 9));
    destData.copyFrom (&textLength, 4, sizeof (textLength));
}

void VekAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    const juce::ScopedLock lock (stateLock);
    const auto xml = getXmlFromBinary (data, sizeInBytes);

    if (xml != nullptr && xml->hasTagName (parameters.state.getType()))
        parameters.replaceState (juce::ValueTree::fromXml (*xml));
}
