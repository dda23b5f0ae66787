#include "processor/RestoredParameterValues.h"
#include "processor/VekAudioProcessor.h"
#include "processor/WellFormedUtf8.h"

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

    // A block that ends before its text does was cut off; the XML parser accepts unterminated
    // text, so what is left of it would still become a whole (and wrong) state.
    if (length <= 0 || length > sizeInBytes - 8)
        return {};

    const auto* text = static_cast<const char*> (data) + 8;

    // The XML parser trusts its text to be UTF-8 and reads past the end of anything else,
    // and it decodes an overlong form (C0 A2) into markup; the blocks we write never hold one.
    if (! isWellFormedUtf8 (text, length))
        return {};

    return juce::parseXML (juce::String::fromUTF8 (text, length));
}

const juce::Identifier idKey ("id"), valueKey ("value");

/** The value-tree state takes a parameter's value from whichever child carries its id,
    whatever the child's type, so children are matched by id alone here too. */
bool carriesId (const juce::ValueTree& child, const juce::String& paramId)
{
    return child[idKey].toString() == paramId;
}

juce::StringArray parameterIds (const juce::AudioProcessor& processor)
{
    juce::StringArray ids;

    for (const auto* parameter : processor.getParameters())
        ids.add (dynamic_cast<const juce::AudioProcessorParameterWithID&> (*parameter).paramID);

    return ids;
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
    static const juce::Identifier param ("PARAM");

    for (const auto& paramId : parameterIds (*this))
    {
        auto present = false;

        for (const auto& child : state)
            present = present || carriesId (child, paramId);

        if (! present)
            state.appendChild (juce::ValueTree (param, { { idKey, paramId } }), nullptr);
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
        makeParameterValuesUsable (tree, parameterIds (*this));
        addMissingParameterChildren (tree);

        // Counted before the tree changes: an open window that re-compiles during the change
        // (a switch that flips) then takes the restored script instead of storing its own.
        ++restoreCount;
        parameters.replaceState (tree);
        compileRestoredScriptOnMessageThread();
    }
}
