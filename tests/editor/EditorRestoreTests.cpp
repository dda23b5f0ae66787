// A state that the host restores while the window is open: a preset load or an undo in the host.
#include "EditorTestFixture.h"

#include <thread>

namespace
{
/** A state saved by another instance: the script, a marker-length index, a keyboard view
    unlike the defaults, and the given switches on. */
juce::MemoryBlock savedState (const juce::String& script, int markerIndex, std::initializer_list<const char*> switchesOn = {})
{
    VekAudioProcessor source;
    source.setScript (script);
    source.setMarkerDuration (markerIndex);
    source.setShowExamples (true);
    source.setPhonemsSorted (false);
    source.setUsPhonems (false);

    for (const auto* id : switchesOn)
        source.parameters.getParameter (id)->setValueNotifyingHost (1.0f);

    juce::MemoryBlock block;
    source.getStateInformation (block);
    return block;
}

void restore (VekAudioProcessor& processor, const juce::MemoryBlock& block)
{
    processor.setStateInformation (block.getData(), static_cast<int> (block.getSize()));
}

using Names = std::vector<std::string>;
} // namespace

struct RestoreCase
{
    int markerIndex;
    const char* boxText;
    double loopLength;   // of "o u / i": two markers

    friend void PrintTo (const RestoreCase& c, std::ostream* os) { *os << "restored index " << c.markerIndex; }
};

class RestoreWhileOpen : public EditorTest, public ::testing::WithParamInterface<RestoreCase> {};

TEST_P (RestoreWhileOpen, IsTakenAtTheNextTickAndCompiledOnce)
{
    const auto& c = GetParam();
    processor.setScript ("a e");
    openEditor();
    pump();
    stopTicks();

    restore (processor, savedState ("o u / i", c.markerIndex));
    EXPECT_EQ (editor->document.getAllContent(), "a e");   // until the timer sees it

    const auto compiles = saves.count();
    StateWriteLog restoredWrites { processor.parameters.state };
    editor->timerCallback();

    EXPECT_EQ (editor->document.getAllContent(), "o u / i");
    EXPECT_EQ (editor->markerLengthBox->getText(), c.boxText);
    EXPECT_TRUE (editor->keyboard->showExamplesToggle->getToggleState());
    EXPECT_FALSE (editor->keyboard->phonemsSortedToggle->getToggleState());
    EXPECT_FALSE (editor->keyboard->usPhonemsToggle->getToggleState());

    ASSERT_EQ (saves.count(), compiles + 1);
    EXPECT_EQ (saves.scripts.back(), "o u / i");
    const auto played = std::atomic_load (&processor.midiSequence);
    EXPECT_EQ (noteNames (*played), (Names { "o", "u", "i" }));
    EXPECT_EQ (played->length, c.loopLength);

    // Once: later ticks and the message loop bring no more compiles and no write-back.
    editor->timerCallback();
    pump();
    EXPECT_EQ (saves.count(), compiles + 1);
    EXPECT_EQ (processor.getMarkerDuration(), c.markerIndex);

    for (const auto* setting : { "vek_marker_duration", "vek_show_examples", "vek_phonems_sorted", "vek_us_phonems" })
        EXPECT_EQ (restoredWrites.count (setting), 0) << setting;

    // The next edit stores the restored script, not the window's old one.
    editor->keyStateChanged (true, editor->codeEditor.get());
    EXPECT_EQ (processor.getScript(), "o u / i");

    // Closing keeps the last sequence.
    const auto last = std::atomic_load (&processor.midiSequence);
    editor.reset();
    EXPECT_EQ (std::atomic_load (&processor.midiSequence), last);
}

INSTANTIATE_TEST_SUITE_P (Table, RestoreWhileOpen, ::testing::Values (
    RestoreCase { 0, "1/16", 0.5 },
    RestoreCase { 4, "1", 8.0 },
    RestoreCase { 7, "", 2.0 }));   // no valid choice: one beat, as at opening

TEST_F (EditorTest, RestoreThatFlipsASwitchIsNotOverwrittenByTheSwitchsCompile)
{
    processor.setScript ("a e");
    openEditor();
    pump();
    stopTicks();

    // On the message thread the attachment flips the toggle, and re-compiles, inside the restore.
    restore (processor, savedState ("o u", 2, { "vek_stutter1_" }));

    EXPECT_TRUE (editor->stutter1Toggle->getToggleState());
    EXPECT_EQ (editor->document.getAllContent(), "o u");
    EXPECT_EQ (processor.getScript(), "o u");
    EXPECT_EQ (noteNames (*std::atomic_load (&processor.midiSequence)), (Names { "o", "u", "o", "u" }));

    // Already taken: the tick compiles nothing more.
    const auto compiles = saves.count();
    editor->timerCallback();
    EXPECT_EQ (saves.count(), compiles);
}

TEST_F (EditorTest, RestoreFromAnotherThreadIsTakenByTheRunningWindow)
{
    processor.setScript ("a e");
    openEditor();
    pump();

    const auto block = savedState ("i / o u", 1, { "vek_enable_backwards_" });
    std::thread ([&] { restore (processor, block); }).join();
    pump (200);

    EXPECT_TRUE (editor->backwardsToggle->getToggleState());
    EXPECT_EQ (editor->document.getAllContent(), "i / o u");
    EXPECT_EQ (editor->markerLengthBox->getText(), "1/8");
    EXPECT_EQ (processor.getScript(), "i / o u");
    EXPECT_EQ (noteNames (*std::atomic_load (&processor.midiSequence)), (Names { "u", "o", "i" }));
    EXPECT_EQ (processor.getMarkerDuration(), 1);
}
