/*
 * Tests how VekAudioProcessor stores and restores its state and what it plays afterwards. A stored
 * block is a four-byte magic, a little-endian 32-bit length, the one-line XML text of the
 * parameter tree and a closing zero byte. The helpers here build such blocks with any length
 * field, restore them and cut the text back out. Restores are checked for the settings and
 * parameter values they carry, for compiling the restored script with the stored switches and
 * marker length, for deferring that compile to the message thread when called from another thread,
 * and for leaving the processor untouched when a block is refused. Played sequences are compared
 * through expectPlays with a compile the test does itself.
 */
#include "ProcessorTestSupport.h"
#include "processor/RestoredParameterValues.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <limits>
#include <thread>
#include <tuple>

namespace
{
/** Records the host notifications of one parameter index. */
struct ParameterChangeRecorder : public juce::AudioProcessorListener
{
    explicit ParameterChangeRecorder (int indexToRecord) : index (indexToRecord) {}

    void audioProcessorParameterChanged (juce::AudioProcessor*, int parameterIndex, float newValue) override
    {
        // Only the chosen index is kept, so other parameters moved by the same call do not disturb
        // the comparison.
        if (parameterIndex == index)
            values.push_back (newValue);
    }

    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

    int index;
    std::vector<float> values;
};

// Returns the block getStateInformation writes into a non-empty block; the header and length
// checks would fail if the old bytes survived.
juce::MemoryBlock stateOf (VekAudioProcessor& processor)
{
    juce::MemoryBlock block;
    block.append ("leftover bytes", 14);  // must be overwritten, not appended to
    processor.getStateInformation (block);
    return block;
}

/** A block in the stored layout around the given text, with the length field as given. */
juce::MemoryBlock blockAround (const std::string& text, int32_t lengthField)
{
    // MemoryOutputStream writes the int little-endian, the same layout the length check at byte 4
    // reads back.
    juce::MemoryOutputStream out;
    out.write ("VC2!", 4);
    out.writeInt (lengthField);
    out.write (text.data(), text.size());
    // The closing zero is not counted by the length field: a 100-byte text gives a block of 4 + 4
    // + 100 + 1 = 109 bytes.
    out.writeByte (0);
    return out.getMemoryBlock();
}

juce::MemoryBlock blockAround (const std::string& text)
{
    // Uses the true text size as the length field, giving a well-formed block.
    return blockAround (text, static_cast<int32_t> (text.size()));
}

void restore (VekAudioProcessor& processor, const juce::MemoryBlock& block)
{
    processor.setStateInformation (block.getData(), static_cast<int> (block.getSize()));
}

std::string textOf (const juce::MemoryBlock& block)
{
    // Skips the eight header bytes and drops the closing zero, so a 109-byte block yields its
    // 100-byte text; the block must hold at least nine bytes.
    return std::string (static_cast<const char*> (block.getData()) + 8, block.getSize() - 9);
}

/** Lets the message loop run what other threads posted to it. */
void pumpMessages()
{
    // Runs the dispatch loop on the calling thread for up to 50 ms, so a compile posted by a
    // restore on another thread is executed here.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
}

/** The id that a compile on this thread gives its first note-on now. */
int32_t probeEventId()
{
    // Each compiled note-on takes the next id, so the difference between two probes tells how many
    // note-ons were compiled in between.
    return compile ("a", 1.0)->noteOns.begin()->id;
}

/** The processor plays the compiled sequence, with the note-offs that it derives itself. */
void expectPlays (VekAudioProcessor& processor, const std::shared_ptr<MidiSequence>& compiled)
{
    // Note-ons, length and the two character maps must equal the test's compile directly, while
    // playbackEvents are compared with applyPhonemDuration applied to it.
    const auto played = std::atomic_load (&processor.midiSequence);
    ASSERT_NE (played, nullptr);

    // Ids are left out of the comparison because every compile gives its note-ons new ids.
    const auto described = [] (const PhonemEventSet& events)
    {
        std::vector<std::tuple<bool, std::string, double, int64_t>> result;

        for (const auto& e : events)
            result.emplace_back (e.isNoteOn, e.name, e.time, e.tokenIndex);

        return result;
    };

    EXPECT_EQ (described (played->noteOns), described (compiled->noteOns));
    EXPECT_EQ (described (played->playbackEvents), described (processor.applyPhonemDuration (compiled)->playbackEvents));
    EXPECT_EQ (played->length, compiled->length);
    EXPECT_EQ (played->charToToken, compiled->charToToken);
    EXPECT_EQ (played->charToMarker, compiled->charToMarker);
}
} // namespace

TEST (ProcessorState, GettersGiveDefaultsUntilWritten)
{
    VekAudioProcessor processor;
    // The defaults are an empty script, marker index 2, examples off, and US phonems and sorting
    // on, while the tree has no properties until a setter writes one.
    EXPECT_EQ (processor.getScript(), "");
    EXPECT_EQ (processor.getMarkerDuration(), 2);
    EXPECT_FALSE (processor.getShowExamples());
    EXPECT_TRUE (processor.getUsPhonems());
    EXPECT_TRUE (processor.getPhonemsSorted());
    EXPECT_EQ (processor.parameters.state.getNumProperties(), 0);
}

TEST (ProcessorState, SettersAreReadBack)
{
    VekAudioProcessor processor;
    processor.setScript ("a b / sch");
    // -1 reads back unchanged, so the setter does no range check.
    processor.setMarkerDuration (-1);
    processor.setShowExamples (true);
    processor.setUsPhonems (false);
    processor.setPhonemsSorted (false);

    EXPECT_EQ (processor.getScript(), "a b / sch");
    EXPECT_EQ (processor.getMarkerDuration(), -1);
    EXPECT_TRUE (processor.getShowExamples());
    EXPECT_FALSE (processor.getUsPhonems());
    EXPECT_FALSE (processor.getPhonemsSorted());
}

TEST (ProcessorState, EverySetScriptMovesSaveTriggerAndNotifiesTheHost)
{
    VekAudioProcessor processor;
    ParameterChangeRecorder recorder (19);
    processor.addListener (&recorder);

    // One draw per store: the new value is that draw divided by 32767.
    std::srand (4711);
    std::vector<float> expected;

    for (int i = 0; i < 3; ++i)
        expected.push_back (static_cast<float> ((std::rand() % 32768) / 32767.0));

    // Reseeding makes the processor's three draws equal the three just recorded; any further rand
    // call inside setScript would shift them and fail the comparison.
    std::srand (4711);

    // The same text is stored each time, yet the trigger moves on every store, so the host is
    // notified three times.
    for (int i = 0; i < 3; ++i)
        processor.setScript ("unchanged");

    processor.removeListener (&recorder);
    EXPECT_EQ (recorder.values, expected);

    // The parameter itself keeps the nearest of its hundred steps.
    EXPECT_NEAR (processor.saveTriggerParameter->getValue(), expected.back(), 0.005f);
}

TEST (ProcessorState, Random01IsOneDrawOverItsMaximum)
{
    std::srand (99);
    const auto first = std::rand() % 32768;
    const auto second = std::rand() % 32768;

    std::srand (99);
    // The first draw reappears as draw / 32767 and the second is still the next rand result, so
    // random01 consumes exactly one draw.
    EXPECT_EQ (VekAudioProcessor::random01(), first / 32767.0);
    EXPECT_EQ (std::rand() % 32768, second);

    // A draw is at most 32767, so dividing by 32767 lets the value reach 1.0 but never exceed it.
    for (int i = 0; i < 100000; ++i)
    {
        const auto value = VekAudioProcessor::random01();
        ASSERT_GE (value, 0.0);
        ASSERT_LE (value, 1.0);
    }
}

TEST (ProcessorState, BlockIsMagicLengthOneLineTextAndZeroByte)
{
    VekAudioProcessor processor;
    // Quotes, an ampersand, CR/LF and a non-ASCII letter force escaping, so the XML must stay on
    // one line with no raw zero byte.
    processor.setScript ("a \"b\" & c\r\nöh\n/ sch");
    processor.setMarkerDuration (4);

    const auto block = stateOf (processor);
    const auto* bytes = static_cast<const uint8_t*> (block.getData());
    ASSERT_GT (block.getSize(), 9u);

    EXPECT_EQ (std::memcmp (bytes, "\x56\x43\x32\x21", 4), 0);
    // The length field counts only the text, which is the block minus the eight header bytes and
    // the closing zero.
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes + 4), block.getSize() - 9);
    EXPECT_EQ (bytes[block.getSize() - 1], 0);

    const auto text = textOf (block);
    EXPECT_EQ (text.find ('\0'), std::string::npos);
    EXPECT_EQ (text.find ('\n'), std::string::npos);
    EXPECT_EQ (text.find ('\r'), std::string::npos);
    EXPECT_EQ (text.rfind ("<VEK ", 0), 0u) << text;
    EXPECT_EQ (text.back(), '>');

    const auto xml = juce::parseXML (juce::String::fromUTF8 (text.data(), static_cast<int> (text.size())));
    ASSERT_NE (xml, nullptr);
    // Only the script and the marker duration were set, so only those two attributes are written,
    // in the order they were set.
    EXPECT_EQ (xml->getNumAttributes(), 2);
    EXPECT_EQ (xml->getAttributeName (0), "vek_script");
    EXPECT_EQ (xml->getAttributeName (1), "vek_marker_duration");
    // All 23 parameters appear as PARAM children, in the host's parameter order.
    ASSERT_EQ (xml->getNumChildElements(), 23);

    for (int index = 0; index < 23; ++index)
    {
        const auto* child = xml->getChildElement (index);
        EXPECT_EQ (child->getTagName(), "PARAM");
        const auto* parameter = dynamic_cast<juce::AudioProcessorParameterWithID*> (processor.getParameters()[index]);
        EXPECT_EQ (child->getStringAttribute ("id"), parameter->paramID)
            << "host order at " << index;
        EXPECT_TRUE (child->hasAttribute ("value"));
    }
}

TEST (ProcessorState, AHundredByteTextIsAHundredAndNineByteBlock)
{
    // The 17 characters before the a's and the 3 after them add up to 20, so 80 a's make exactly
    // 100 bytes.
    const std::string text = "<VEK vek_script=\"" + std::string (100 - 20, 'a') + "\"/>";
    ASSERT_EQ (text.size(), 100u);

    const auto block = blockAround (text);
    ASSERT_EQ (block.getSize(), 109u);
    // The eight header bytes are the magic followed by 100 as a little-endian 32-bit length.
    EXPECT_EQ (std::memcmp (block.getData(), "\x56\x43\x32\x21\x64\x00\x00\x00", 8), 0);

    VekAudioProcessor processor;
    // The length field of 100 covers the whole text, so the restored script is the 80 a's.
    restore (processor, block);
    EXPECT_EQ (processor.getScript(), juce::String (std::string (80, 'a')));
}

TEST (ProcessorState, SaveAndRestoreCarriesSettingsAndParametersAndCompilesTheRestoredScript)
{
    // The script mixes characters XML must escape, line breaks and UTF-8 letters, so the round
    // trip must keep them byte for byte.
    const juce::String script = juce::String::fromUTF8 ("a \"b\" & <c>\r\n\xc3\xb6h \xc3\xbc / sch\n+");
    VekAudioProcessor original;
    original.setScript (script);
    original.setMarkerDuration (0);
    original.setShowExamples (true);
    original.setUsPhonems (false);
    original.setPhonemsSorted (false);
    // setPlainValue sets the values in plain units through the host interface.
    setPlainValue (original, "nasalVolumeSlider", 37.0f);
    setPlainValue (original, "vek_enable_backwards_", 1.0f);

    // The value-tree state copies parameter values into its tree on the message thread.
    original.parameters.state.getChildWithProperty ("id", "nasalVolumeSlider").setProperty ("value", 37.0f, nullptr);
    original.parameters.state.getChildWithProperty ("id", "vek_enable_backwards_").setProperty ("value", 1.0f, nullptr);

    VekAudioProcessor restored;
    // The second instance must get the settings and the parameter values, and must also compile
    // the restored script.
    restore (restored, stateOf (original));

    EXPECT_EQ (restored.getScript(), script);
    EXPECT_EQ (restored.getMarkerDuration(), 0);
    EXPECT_TRUE (restored.getShowExamples());
    EXPECT_FALSE (restored.getUsPhonems());
    EXPECT_FALSE (restored.getPhonemsSorted());
    EXPECT_EQ (restored.parameters.getRawParameterValue ("nasalVolumeSlider")->load(), 37.0f);
    EXPECT_EQ (restored.parameters.getRawParameterValue ("vek_enable_backwards_")->load(), 1.0f);

    // Played as the window would compile it: "1/16" and backwards.
    juce::String error;
    expectPlays (restored, compileScript (script, 0.25, true, false, false, false, false, false, false, false, error));
}

// The restored script plays without a window, so a project renders as saved.
struct RestoredMarkerCase
{
    const char* attribute;   // the stored marker-length index, as it stands in the block
    double loopLength;       // of "a / e": two markers

    // Prints the stored attribute text, so a failing row of the table names what it held.
    friend void PrintTo (const RestoredMarkerCase& c, std::ostream* os) { *os << '"' << c.attribute << '"'; }
};

class RestoredMarkerLength : public ::testing::TestWithParam<RestoredMarkerCase> {};

TEST_P (RestoredMarkerLength, GivesTheWindowsMarkerLength)
{
    const auto& c = GetParam();
    VekAudioProcessor processor;
    // Each row adds its attribute, possibly none, to a block that otherwise holds only the script.
    restore (processor, blockAround (std::string ("<VEK vek_script=\"a / e\"") + c.attribute + "/>"));

    const auto played = std::atomic_load (&processor.midiSequence);
    ASSERT_NE (played, nullptr);
    // The loop spans two markers: index 0 gives 0.25 beats per marker, so 0.5, and index 4 gives 4
    // beats, so 8.0.
    EXPECT_EQ (played->length, c.loopLength);
    EXPECT_EQ (played->noteOns.size(), 2u);
    EXPECT_EQ (played->playbackEvents.size(), 4u);   // with the note-offs of "Phonem Dauer"
}

// Indices 0 to 4 double the length step by step; 5 and -1 fall back to one beat per marker, the
// same result as the unset default index 2.
INSTANTIATE_TEST_SUITE_P (Table, RestoredMarkerLength, ::testing::Values (
    RestoredMarkerCase { "", 2.0 },                             // none stored: "1/4"
    RestoredMarkerCase { " vek_marker_duration=\"0\"", 0.5 },
    RestoredMarkerCase { " vek_marker_duration=\"1\"", 1.0 },
    RestoredMarkerCase { " vek_marker_duration=\"2\"", 2.0 },
    RestoredMarkerCase { " vek_marker_duration=\"3\"", 4.0 },
    RestoredMarkerCase { " vek_marker_duration=\"4\"", 8.0 },
    RestoredMarkerCase { " vek_marker_duration=\"5\"", 2.0 },  // no valid choice: one beat
    RestoredMarkerCase { " vek_marker_duration=\"-1\"", 2.0 },
    RestoredMarkerCase { " vek_marker_duration=\"x\"", 0.5 })); // reads as 0, as the getter gives it

TEST (ProcessorState, EachRestoredSwitchReachesItsPlaceInTheCompile)
{
    // One phonem of every class and two markers, so that every switch changes the result.
    const juce::String script ("a p / m s l");
    // Listed in the order of compileScript's eight switch arguments, so index k of this list and
    // of on[] name the same switch.
    const char* const switchesInCompileOrder[] = { "vek_enable_backwards_", "vek_stutter1_", "vek_stutter2_",
                                                   "vek_enable_vocals_", "vek_enable_plosives_", "vek_enable_nasales_",
                                                   "vek_enable_fricatives_", "vek_enable_liquides_" };

    for (int k = 0; k < 8; ++k)
    {
        SCOPED_TRACE (switchesInCompileOrder[k]);
        VekAudioProcessor processor;
        // Each block turns on a single switch through a PARAM child, so the comparison compile has
        // only on[k] true.
        restore (processor, blockAround ("<VEK vek_script=\"" + script.toStdString() + "\">"
                                         "<PARAM id=\"" + switchesInCompileOrder[k] + "\" value=\"1\"/></VEK>"));

        bool on[8] {};
        on[k] = true;
        juce::String error;
        expectPlays (processor, compileScript (script, 1.0, on[0], on[1], on[2], on[3], on[4], on[5], on[6], on[7], error));
    }
}

TEST (ProcessorState, RestoreCompileMovesNoSaveTriggerAndWritesNothingBack)
{
    VekAudioProcessor processor;
    ParameterChangeRecorder recorder (19);
    processor.addListener (&recorder);

    // A restore on the test's own thread compiles at once, yet it must not move the save trigger
    // at index 19.
    restore (processor, blockAround ("<VEK vek_script=\"a e\"/>"));
    processor.removeListener (&recorder);

    ASSERT_NE (std::atomic_load (&processor.midiSequence), nullptr);
    EXPECT_TRUE (recorder.values.empty());
    EXPECT_EQ (processor.parameters.state.getNumProperties(), 1);   // the script alone, as restored
    // The trigger stays at zero, its starting value.
    EXPECT_EQ (processor.saveTriggerParameter->getValue(), 0.0f);
}

TEST (ProcessorState, RestoreWithoutAScriptPlaysNothing)
{
    VekAudioProcessor processor;
    // A fresh instance's block holds no script, and restoring it still publishes a sequence,
    // though one without events.
    restore (processor, stateOf (processor));

    const auto played = std::atomic_load (&processor.midiSequence);
    ASSERT_NE (played, nullptr);
    EXPECT_TRUE (played->playbackEvents.empty());
}

TEST (ProcessorState, RestoreOnAnotherThreadIsCompiledOnTheMessageThread)
{
    VekAudioProcessor processor;
    ParameterChangeRecorder recorder (19);
    processor.addListener (&recorder);
    const auto block = blockAround ("<VEK vek_script=\"o / u\" vek_marker_duration=\"4\"/>");

    // Joining ensures the restore has returned before the check; its compile has not run yet,
    // since only pumpMessages runs it.
    std::thread ([&] { restore (processor, block); }).join();
    EXPECT_EQ (std::atomic_load (&processor.midiSequence), nullptr);
    const auto stateBefore = processor.parameters.state.toXmlString();

    pumpMessages();
    processor.removeListener (&recorder);

    // The deferred compile only publishes a sequence: the tree and the save trigger stay as the
    // restore left them.
    EXPECT_EQ (processor.parameters.state.toXmlString(), stateBefore);
    EXPECT_TRUE (recorder.values.empty());
    // Marker index 4 means four beats per marker.
    expectPlays (processor, compile ("o / u", 4.0));
}

TEST (ProcessorState, OfSeveralRestoresWaitingForTheMessageThreadOnlyTheLastIsCompiled)
{
    VekAudioProcessor processor;
    const auto first = blockAround ("<VEK vek_script=\"a e i\"/>");
    const auto last = blockAround ("<VEK vek_script=\"o u\"/>");

    // The probe itself takes one id, so the first note-on compiled after it gets probe + 1.
    const auto probe = probeEventId();
    std::thread ([&] { restore (processor, first); restore (processor, last); }).join();
    pumpMessages();

    // The ids tell what was compiled since the probe: the two phonems of the last restore only.
    const auto played = std::atomic_load (&processor.midiSequence);
    ASSERT_NE (played, nullptr);
    // The first played note-on directly follows the probe, so "a e i" was never compiled, and the
    // next probe at probe + 3 shows that only the two phonems of "o u" were compiled.
    EXPECT_EQ (played->noteOns.begin()->id, probe + 1);
    EXPECT_EQ (probeEventId(), probe + 3);
    expectPlays (processor, compile ("o u", 1.0));
}

TEST (ProcessorState, CompileWaitingForAProcessorThatIsGoneIsDropped)
{
    auto processor = std::make_unique<VekAudioProcessor>();
    const auto block = blockAround ("<VEK vek_script=\"a e i\"/>");

    const auto probe = probeEventId();
    std::thread ([&] { restore (*processor, block); }).join();
    // The processor is destroyed while its compile still waits in the queue, and pumping
    // afterwards must not run it.
    processor.reset();
    pumpMessages();

    // Only the previous probe took an id, so nothing of "a e i" was compiled.
    EXPECT_EQ (probeEventId(), probe + 1);
}

TEST (ProcessorState, BlockOfAFreshInstanceRestoresToDefaults)
{
    VekAudioProcessor original;
    VekAudioProcessor restored;
    restored.setScript ("wird ersetzt");
    // Restoring a default block replaces every setting, including the script set just before.
    restore (restored, stateOf (original));

    EXPECT_EQ (restored.getScript(), "");
    EXPECT_EQ (restored.getMarkerDuration(), 2);
    EXPECT_FALSE (restored.getShowExamples());
    EXPECT_TRUE (restored.getUsPhonems());
    EXPECT_TRUE (restored.getPhonemsSorted());
}

TEST (ProcessorState, RejectedBlocksChangeNothing)
{
    const std::string good = "<VEK vek_script=\"neu\"/>";
    const auto goodLength = static_cast<int32_t> (good.size());

    struct Case { const char* what; juce::MemoryBlock block; };
    std::vector<Case> cases;
    // Only a header, with no text and no closing zero.
    cases.push_back ({ "eight bytes", juce::MemoryBlock ("VC2!\x05\x00\x00\x00", 8) });
    cases.push_back ({ "empty", juce::MemoryBlock() });
    cases.push_back ({ "length 0", blockAround (good, 0) });
    cases.push_back ({ "negative length", blockAround (good, -5) });
    cases.push_back ({ "not XML", blockAround ("kein XML, nur Text") });
    cases.push_back ({ "other root", blockAround ("<VEKX vek_script=\"neu\"/>") });
    // The length field is four bytes short of the text that follows.
    cases.push_back ({ "cut text", blockAround (good, goodLength - 4) });

    auto wrongMagic = blockAround (good);
    // Changing the fourth byte of the magic alone must be enough to refuse the block.
    static_cast<char*> (wrongMagic.getData())[3] = '?';
    cases.push_back ({ "wrong magic", wrongMagic });

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        VekAudioProcessor processor;
        processor.setScript ("alt");
        processor.setUsPhonems (false);
        const auto before = stateOf (processor);

        restore (processor, c.block);

        EXPECT_EQ (processor.getScript(), "alt");
        EXPECT_FALSE (processor.getUsPhonems());
        EXPECT_EQ (processor.parameters.state.getType().toString(), "VEK");
        // Comparing whole blocks also shows that the parameter values and the tree are left as
        // they were.
        EXPECT_EQ (stateOf (processor), before);
    }
}

TEST (ProcessorState, LengthFieldBeyondTheBlockIsRefusedAsACutOffBlock)
{
    VekAudioProcessor processor;
    processor.setScript ("alt");
    // The length field claims 5000 bytes, far more than the block holds.
    restore (processor, blockAround ("<VEK vek_script=\"lang\"/>", 5000));
    EXPECT_EQ (processor.getScript(), "alt");
}

TEST (ProcessorState, RootTagIsComparedIgnoringCaseAndKept)
{
    VekAudioProcessor processor;
    // A lower-case root is accepted and kept, so the next save also writes it in lower case.
    restore (processor, blockAround ("<vek vek_script=\"klein\"><PARAM id=\"vocalVolumeSlider\" value=\"50\"/></vek>"));

    EXPECT_EQ (processor.getScript(), "klein");
    EXPECT_EQ (processor.parameters.state.getType().toString(), "vek");
    EXPECT_EQ (processor.parameters.getRawParameterValue ("vocalVolumeSlider")->load(), 50.0f);
    EXPECT_EQ (textOf (stateOf (processor)).rfind ("<vek ", 0), 0u);

    // A later restore with an upper-case root replaces that type again.
    restore (processor, blockAround ("<VEK vek_script=\"gross\"/>"));
    EXPECT_EQ (processor.getScript(), "gross");
    EXPECT_EQ (processor.parameters.state.getType().toString(), "VEK");
}

TEST (ProcessorState, RestoredTextsAreConvertedByTheGetters)
{
    VekAudioProcessor processor;
    // Settings are stored as attribute text and converted by the getters: 7 reads back unchanged,
    // and "0" reads as false.
    restore (processor, blockAround ("<VEK vek_marker_duration=\"7\" vek_show_examples=\"1\" "
                                     "vek_us_phonems=\"0\" vek_phonems_sorted=\"0\"/>"));

    EXPECT_EQ (processor.getMarkerDuration(), 7);
    EXPECT_TRUE (processor.getShowExamples());
    EXPECT_FALSE (processor.getUsPhonems());
    EXPECT_FALSE (processor.getPhonemsSorted());
}

// A block from elsewhere may hold only some parameters; the rest come back in host order,
// each at its default.
TEST (ProcessorState, MissingParametersAreAddedInHostOrder)
{
    VekAudioProcessor processor;
    // The block holds one parameter: the saved tree keeps it first and appends the others in host
    // order, each at its default.
    restore (processor, blockAround (R"(<VEK><PARAM id="vek_modulation_" value="64.0"/></VEK>)"));

    const auto xml = juce::parseXML (juce::String::fromUTF8 (textOf (stateOf (processor)).c_str()));
    ASSERT_NE (xml, nullptr);

    juce::StringArray ids;
    for (const auto* child : xml->getChildIterator())
        ids.add (child->getStringAttribute ("id"));

    juce::StringArray expected { "vek_modulation_" };
    for (const auto* parameter : processor.getParameters())
        if (const auto& id = dynamic_cast<const juce::AudioProcessorParameterWithID&> (*parameter).paramID; id != "vek_modulation_")
            expected.add (id);

    EXPECT_EQ (ids, expected);
    EXPECT_EQ (processor.parameters.getRawParameterValue ("vek_modulation_")->load(), 64.0f);
    // vek_phonem_duration_ was not in the block, so it holds its default of 110.
    EXPECT_EQ (processor.parameters.getRawParameterValue ("vek_phonem_duration_")->load(), 110.0f);
}

// The value-tree state converts a restored value to a float: beyond single precision that
// conversion is undefined, and a value that is no number would reach the audio thread as one.
TEST (ProcessorState, RestoredParameterValuesAreMadeUsableBeforeTheyBecomeFloats)
{
    constexpr auto largest = static_cast<double> (std::numeric_limits<float>::max());
    const struct { const char* stored; juce::var expected; } cases[] = {
        { "1e39",   largest },
        { "-1e300", -largest },
        { "1e400",  largest },  // beyond double precision too: read as infinity, still a number
        { "-1e400", -largest },
        { "64.5",   "64.5" },   // untouched
        { "nan",    {} },       // removed: the parameter takes its default
        { "-inf",   {} },
        { " +inf",  {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.stored);
        juce::ValueTree tree ("VEK");
        // This child's tag is not PARAM but its id is listed, and it is still converted, so
        // children are matched by id alone.
        tree.appendChild ({ "X", { { "id", "vek_modulation_" }, { "value", c.stored } } }, nullptr);
        // This PARAM's id is not in the list passed in, so its value must stay as stored.
        tree.appendChild ({ "PARAM", { { "id", "not_a_parameter" }, { "value", c.stored } } }, nullptr);

        makeParameterValuesUsable (tree, { "vek_modulation_", "vek_dummy_" });

        EXPECT_EQ (tree.getChild (0)["value"], c.expected);
        EXPECT_EQ (tree.getChild (1)["value"], juce::var (c.stored));
    }
}
