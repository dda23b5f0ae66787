#include "EditorTestFixture.h"
#include "WindowManagerAtoms.h"
#include "processor/ProcessorTestSupport.h"

namespace
{
/** The window on the desktop of the X server, its code editor holding the keyboard focus. */
class EditorOnDesktop : public EditorTest
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (windowManagerAtomsCreated());
        openEditor();
        pump();
        editor->addToDesktop (0);
        editor->setVisible (true);

        ASSERT_TRUE (giveKeyboardFocus (*editor->codeEditor));
        peer = editor->getPeer();
        ASSERT_NE (peer, nullptr);
    }

    bool typeKey (const juce::KeyPress& key) { return ::typeKey (*peer, key); }
    void type (const juce::String& text) { typeText (*peer, text); }

    juce::ComponentPeer* peer = nullptr;
};
} // namespace

TEST_F (EditorOnDesktop, EveryKeyCompilesOnPressAndOnRelease)
{
    const auto before = saves.count();
    type ("uh");

    ASSERT_EQ (saves.count(), before + 4);
    const std::vector<juce::String> seen (saves.scripts.end() - 4, saves.scripts.end());
    // The press comes before the key's edit, the release after it.
    EXPECT_EQ (seen, (std::vector<juce::String> { "", "u", "u", "uh" }));
    EXPECT_EQ (editor->document.getAllContent(), "uh");
    EXPECT_EQ (processor.getScript(), "uh");
    EXPECT_EQ (noteNames (*std::atomic_load (&processor.midiSequence)), std::vector<std::string> { "uh" });
}

TEST_F (EditorOnDesktop, TypedUnknownWordIsReportedUntilCorrected)
{
    type ("uh xy");
    EXPECT_EQ (editor->statusLabel->getText(), "(unbekannt: xy)");
    EXPECT_EQ (editor->lengthLabel->getText(), "0 1/4");

    // "x" is a phoneme: the correction's release clears the report.
    typeKey (juce::KeyPress (juce::KeyPress::backspaceKey));
    EXPECT_EQ (editor->document.getAllContent(), "uh x");
    EXPECT_EQ (editor->statusLabel->getText(), juce::String());
}

TEST_F (EditorOnDesktop, KeysTheCodeEditorIgnoresAreNotConsumedByTheWindow)
{
    const auto before = saves.count();

    EXPECT_FALSE (typeKey (juce::KeyPress (juce::KeyPress::F5Key)));
    EXPECT_EQ (saves.count(), before + 2);   // its press and release still compile
    EXPECT_TRUE (typeKey (juce::KeyPress ('a', {}, 'a')));
}

TEST_F (EditorOnDesktop, CaretKeysWhileTheLoopPlaysCutNoNote)
{
    // Each caret key compiles the same script again, here while nearly every note is replaced.
    setScriptText ("sch uh / i");
    setParameter ("vek_phonem_randomization_", 1.0f);
    TestPlayHead playHead;
    processor.prepareToPlay (48000.0, 512);
    processor.setPlayHead (&playHead);

    const auto savesBefore = saves.count();
    std::vector<MidiEvent> heard;
    constexpr int blocks = 1000;   // about 10 loops

    for (int block = 0; block < blocks; ++block)
    {
        if (block % 7 == 3)
            typeKey (juce::KeyPress (block % 2 == 0 ? juce::KeyPress::leftKey : juce::KeyPress::rightKey));

        playHead.setRunning (block * 512, 48000.0, 120.0);
        const auto events = eventsOf (processBlock (processor, 512));
        heard.insert (heard.end(), events.begin(), events.end());
    }

    processor.setPlayHead (nullptr);
    EXPECT_EQ (saves.count(), savesBefore + 2 * ((blocks + 3) / 7)) << "every press and release compiled";

    // A note ends at its own note-off (velocity 127), or is released right before its key is
    // struck again; never cut on its own.
    int noteOffs = 0;

    for (size_t i = 0; i < heard.size(); ++i)
    {
        const auto& e = heard[i];

        if (! e.isNoteOff())
            continue;

        ++noteOffs;
        const auto restruck = i + 1 < heard.size() && heard[i + 1].isNoteOn() && heard[i + 1].note() == e.note()
                           && heard[i + 1].sample == e.sample;
        EXPECT_TRUE (e.bytes[2] == 127 || restruck) << "note-off " << i << " of key " << e.note();
    }

    EXPECT_GT (noteOffs, 20);
}
