#include "EditorTestFixture.h"

// Writes the opened window as a picture into the build folder, for a person to look at.
TEST_F (EditorTest, WindowPictureWithColouredScriptAndHighlight)
{
    processor.setScript ("uh a sch / xy + m / -");
    openEditor();
    stopTicks();
    pump();

    processor.isPlaying.store (true);
    processor.currentToken.store (1);      // "a"
    processor.playPosition.store (1.25);   // inside marker 1: its "/" lights up
    processor.currentEntry.store (findByName ("a"));
    editor->timerCallback();
    pump();

    const auto image = editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);
    ASSERT_EQ (image.getWidth(), 720);
    ASSERT_EQ (image.getHeight(), 764);
    EXPECT_EQ (image.getPixelAt (8, 740).getARGB(), 0xff323e44u);   // the window's own background

    EXPECT_TRUE (writePicture (image, "vek_editor_window.png"));
    EXPECT_EQ (editor->midiOutLabel->getText(), "a");
    EXPECT_EQ (editor->statusLabel->getText(), "(unbekannt: xy)");
}
