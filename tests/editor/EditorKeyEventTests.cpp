#include "EditorTestFixture.h"
#include "WindowManagerAtoms.h"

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
