#include "processor/VekAudioProcessor.h"

#include <cmath>
#include <set>

namespace
{
const juce::Identifier scriptKey ("vek_script");
const juce::Identifier markerDurationKey ("vek_marker_duration");
const juce::Identifier showExamplesKey ("vek_show_examples");
const juce::Identifier usPhonemsKey ("vek_us_phonems");
const juce::Identifier phonemsSortedKey ("vek_phonems_sorted");

constexpr juce::uint32 stateMagic = 0x21324356;  // "VC2!" read little-endian

/** The XML of a state block, or null when the block is not one. */
std::unique_ptr<juce::XmlElement> parseStateBlock (const void* data, int sizeInBytes)
{
    if (sizeInBytes <= 8 || juce::ByteOrder::littleEndianInt (data) != stateMagic)
        return {};

    const auto length = static_cast<int> (juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4)));

    if (length <= 0)
        return {};

    const auto* text = static_cast<const char*> (data) + 8;
    const auto numBytes = juce::jmin (sizeInBytes - 8, length);

    // The XML parser trusts its text to be UTF-8 and reads past the end of anything
    // else; the blocks we write always are, so anything else is not ours.
    if (! juce::CharPointer_UTF8::isValidString (text, numBytes))
        return {};

    return juce::parseXML (juce::String::fromUTF8 (text, numBytes));
}

/** A stored value that is not a finite number (a damaged project's "nan") would reach
    the host and the audio thread as NaN; without it the parameter takes its default. */
void dropUnusableParameterValues (juce::ValueTree& tree)
{
    static const juce::Identifier param ("PARAM"), value ("value");

    for (auto child : tree)
        if (child.hasType (param) && child.hasProperty (value)
            && ! std::isfinite (static_cast<double> (child.getProperty (value))))
            child.removeProperty (value, nullptr);
}

/** XML forbids an attribute twice in one element; the parser lets it through, and the
    tree built from such a block would not save back to what it holds. */
bool hasRepeatedAttribute (const juce::XmlElement& element)
{
    std::set<juce::String> names;

    for (int i = 0; i < element.getNumAttributes(); ++i)
        if (! names.insert (element.getAttributeName (i)).second)
            return true;

    for (const auto* child : element.getChildIterator())
        if (hasRepeatedAttribute (*child))
            return true;

    return false;
}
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

void VekAudioProcessor::addMissingParameterChildren (juce::ValueTree& state) const
{
    // In host order: the value-tree state would add missing children sorted by id,
    // while stored states list the parameters in host order.
    static const juce::Identifier param ("PARAM"), id ("id");

    for (const auto* parameter : getParameters())
    {
        const auto& paramId = dynamic_cast<const juce::AudioProcessorParameterWithID&> (*parameter).paramID;
        auto present = false;

        for (const auto& child : state)
            present = present || (child.hasType (param) && child[id].toString() == paramId);

        if (! present)
            state.appendChild (juce::ValueTree (param, { { id, paramId } }), nullptr);
    }
}

void VekAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    const juce::ScopedLock lock (stateLock);
    // copyState brings the parameters' latest values into the tree first, under the
    // value-tree state's own lock, so its timer cannot write while the text is made.
    const auto xml = parameters.copyState().createXml();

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
    const auto xml = parseStateBlock (data, sizeInBytes);

    if (xml != nullptr && xml->hasTagName (parameters.state.getType()) && ! hasRepeatedAttribute (*xml))
    {
        auto tree = juce::ValueTree::fromXml (*xml);
        dropUnusableParameterValues (tree);
        addMissingParameterChildren (tree);

        // Counted before the tree changes: an open window that re-compiles during the change
        // (a switch that flips) then takes the restored script instead of storing its own.
        ++restoreCount;
        parameters.replaceState (tree);
        compileRestoredScriptOnMessageThread();
    }
}
