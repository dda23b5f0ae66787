// A host restores states from a worker thread while the user types in the open window:
// whichever of a restore and an edit lands last wins whole, and the window's text, the
// stored script and the sequence played agree.
#include "EditorTestFixture.h"
#include "phonemes/ScriptCompiler.h"

#include <atomic>
#include <chrono>
#include <random>
#include <thread>

namespace
{
juce::MemoryBlock savedState (const juce::String& script)
{
    VekAudioProcessor source;
    source.setScript (script);
    source.setMarkerDuration (2);

    juce::MemoryBlock block;
    source.getStateInformation (block);
    return block;
}

void restore (VekAudioProcessor& processor, const juce::MemoryBlock& block)
{
    processor.setStateInformation (block.getData(), static_cast<int> (block.getSize()));
}

/** A script long enough that its restore takes a while to parse; it begins with its number. */
juce::String restoredScript (int number)
{
    juce::String script ("o" + juce::String (number) + " ");

    for (int i = 0; i < 2000; ++i)
        script << (i % 3 == 0 ? "u / " : "i ");

    return script;
}

juce::String compiledNames (const MidiSequence& sequence)
{
    juce::StringArray names;

    for (const auto& name : noteNames (sequence))
        names.add (juce::String::fromUTF8 (name.c_str()));

    return names.joinIntoString (" ");
}

class RestoreRace : public EditorTest
{
protected:
    void SetUp() override
    {
        processor.setScript ("a e");
        openEditor();
        pump();
        stopTicks();
    }

    /** A key typed at the end of the text, and the re-compile of its key event. */
    void type (const char* text)
    {
        editor->document.insertText (editor->document.getNumCharacters(), text);
        editor->keyStateChanged (true, editor->codeEditor.get());
    }

    /** The posted compiles of restores from the worker, and the window's next tick. */
    void settle()
    {
        pump (20);
        editor->timerCallback();
    }

    void expectAgreement()
    {
        const auto text = editor->document.getAllContent();
        EXPECT_EQ (processor.getScript(), text);

        const auto played = std::atomic_load (&processor.midiSequence);
        ASSERT_NE (played, nullptr);
        juce::String error;
        const auto expected = compileScript (text, 1.0, false, false, false, false, false, false, false, false, error);
        EXPECT_EQ (compiledNames (*played), compiledNames (*expected));
    }
};
} // namespace

TEST_F (RestoreRace, AnEditWaitingForARestoreInProgressTakesTheRestoredScript)
{
    const auto block = savedState (restoredScript (1));
    std::atomic<bool> holding { false };

    // The restore's parse holds the state lock while the user presses a key.
    std::thread host ([&]
    {
        const juce::ScopedLock lock (processor.stateLock);
        holding = true;
        std::this_thread::sleep_for (std::chrono::milliseconds (100));
        restore (processor, block);
    });

    while (! holding)
        std::this_thread::yield();

    type (" a");
    host.join();
    settle();

    EXPECT_TRUE (editor->document.getAllContent().startsWith ("o1 "));
    expectAgreement();
}

TEST_F (RestoreRace, NoRestoreIsUndoneByKeyPressesAndTicksThatOverlapIt)
{
    std::mt19937 random (17);

    for (int round = 0; round < 150; ++round)
    {
        SCOPED_TRACE ("round " + std::to_string (round));
        const auto block = savedState (restoredScript (round));
        const auto delay = std::chrono::microseconds (std::uniform_int_distribution<int> (0, 3000) (random));
        std::atomic<bool> restored { false };

        std::thread host ([&]
        {
            std::this_thread::sleep_for (delay);
            restore (processor, block);
            restored = true;
        });

        // Keys and ticks go on until a little after the restore has landed.
        for (int afterwards = 0; afterwards < 3;)
        {
            type (" e");

            if (random() % 4 == 0)
                editor->timerCallback();

            afterwards += restored ? 1 : 0;
        }

        host.join();
        settle();

        // Every edit after the restore typed onto the restored text.
        EXPECT_TRUE (editor->document.getAllContent().startsWith ("o" + juce::String (round) + " "));
        expectAgreement();
    }
}
