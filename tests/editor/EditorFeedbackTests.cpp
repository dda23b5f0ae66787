/*
 * Checks what the editor window shows and does in reaction to the processor: the length label for
 * each marker count and length, the status label for unknown words, phoneme insertion from
 * incoming notes, the output label, and the highlighting of the sounding word and marker slash.
 * Most tests call stopTicks and then drive timerCallback by hand, storing the processor's atomics
 * directly in place of a playing host. The last test compares the window's code editor pixel by
 * pixel with a plain code editor whose lines are all rebuilt after each tick.
 */
#include "EditorTestFixture.h"

#include "phonemes/ScriptCompiler.h"

namespace
{
// Gives count markers with count - 1 slashes between them: 3 makes "a / a / a", and 0 makes an
// empty string.
juce::String repeatedMarkers (int count)
{
    juce::StringArray markers;

    for (int i = 0; i < count; ++i)
        markers.add ("a");

    return markers.joinIntoString (" / ");
}

/** Sends the note-ons to the processor in one audio block, as a host would. */
void sendNotesInOneBlock (VekAudioProcessor& processor, std::initializer_list<int> notes)
{
    juce::AudioBuffer<float> buffer (2, 64);
    juce::MidiBuffer midi;
    // The notes go to samples 0, 1, 2 and so on, so all of them stay inside the 64-sample block.
    int sample = 0;

    for (const auto note : notes)
        midi.addEvent (juce::MidiMessage::noteOn (1, note, 1.0f), sample++);

    processor.processBlock (buffer, midi);
}

/** The token types that the window's tokeniser gives its document now. */
std::vector<int> tokenTypes (VEKEditor& editor)
{
    std::vector<int> types;
    juce::CodeDocument::Iterator source (editor.document);

    for (;;)
    {
        const auto start = source.getPosition();
        const auto type = editor.tokeniser.readNextToken (source);

        // A token that consumes nothing means the end of the document.
        if (source.getPosition() == start)
            return types;

        types.push_back (type);
    }
}

// The type the tokeniser gives a lit slash, as MarkerIndex checks for.
constexpr int litType = 7;
} // namespace

struct LengthCase
{
    int markers;
    int boxIndex;
    double beats;
    const char* label;

    friend void PrintTo (const LengthCase& c, std::ostream* os) { *os << c.beats << " beats"; }
};

class LengthLabel : public EditorTest, public ::testing::WithParamInterface<LengthCase> {};

// The length is markers times beats per marker, and the label shows whole bars of four beats plus
// quarters of a bar, rounded down. For example, 27 markers at 0.25 beats make 6.75 beats, which is
// 1 bar plus 2.75 beats, shown as "1 1/2". Likewise 0.5 beats shows "0".
TEST_P (LengthLabel, ShowsWholeBarsAndQuarters)
{
    const auto& c = GetParam();
    openEditor();
    // The box changes silently, so the compile in setScriptText is the one that picks up the new
    // length.
    editor->markerLengthBox->setSelectedItemIndex (c.boxIndex, juce::dontSendNotification);
    setScriptText (repeatedMarkers (c.markers));

    EXPECT_EQ (std::atomic_load (&processor.midiSequence)->length, c.beats);
    EXPECT_EQ (editor->lengthLabel->getText(), c.label);
}

INSTANTIATE_TEST_SUITE_P (Table, LengthLabel, ::testing::Values (
    LengthCase { 0, 2, 0.0, "0" },
    LengthCase { 1, 1, 0.5, "0" },
    LengthCase { 1, 2, 1.0, "0 1/4" },
    LengthCase { 3, 1, 1.5, "0 1/4" },
    LengthCase { 2, 2, 2.0, "0 1/2" },
    LengthCase { 3, 2, 3.0, "0 3/4" },
    LengthCase { 1, 4, 4.0, "1" },
    LengthCase { 27, 0, 6.75, "1 1/2" },
    LengthCase { 7, 2, 7.0, "1 3/4" },
    LengthCase { 5, 3, 10.0, "2 1/2" },
    LengthCase { 3, 4, 12.0, "3" }));

TEST_F (EditorTest, ChangingTheMarkerLengthCompilesFirstThenStoresTheIndex)
{
    processor.setScript ("uh / a / i");
    openEditor();
    pump();
    const auto before = saves.count();

    editor->markerLengthBox->setSelectedItemIndex (4, juce::sendNotificationSync);

    ASSERT_EQ (saves.count(), before + 1);
    // The save happens while the old index is still stored, and only afterwards is index 4
    // written.
    EXPECT_EQ (saves.markerDurations.back(), 2);   // still the old index while compiling
    EXPECT_EQ (processor.getMarkerDuration(), 4);
    // 3 markers at 4 beats make 12 beats, which is 3 bars.
    EXPECT_EQ (std::atomic_load (&processor.midiSequence)->length, 12.0);
    EXPECT_EQ (editor->lengthLabel->getText(), "3");
}

TEST_F (EditorTest, StatusLabelNamesTheLastUnknownWordAndClearsAgain)
{
    openEditor();
    setScriptText ("uh xy");
    // A word that is no phoneme is named in the status label, and the label clears once every word
    // is known again.
    EXPECT_EQ (editor->statusLabel->getText(), "(unbekannt: xy)");

    setScriptText ("uh a");
    EXPECT_EQ (editor->statusLabel->getText(), juce::String());
}

struct InsertCase
{
    friend void PrintTo (const InsertCase& c, std::ostream* os) { *os << c.description; }

    const char* description;
    const char* text;
    int caret;
    const char* phonem;
    const char* expected;
};

class InsertPhonem : public EditorTest, public ::testing::WithParamInterface<InsertCase> {};

// A blank is added on a side only where no blank already stands there. A line break counts on the
// left of the caret but not on its right, and a tab counts on neither side. Hence "a\nb" with the
// caret at 1 becomes "a uh \nb", while with the caret at 2 it becomes "a\nuh b".
TEST_P (InsertPhonem, AddsBlanksOnlyWhereNeeded)
{
    const auto& c = GetParam();
    openEditor();
    editor->document.replaceAllContent (c.text);
    editor->codeEditor->moveCaretTo ({ editor->document, c.caret }, false);
    // Insertion works only while MIDI input is on, as the next test shows.
    editor->midiInputToggle->setToggleState (true, juce::dontSendNotification);
    const auto before = saves.count();

    const auto* entry = findByName (juce::String::fromUTF8 (c.phonem));
    ASSERT_NE (entry, nullptr);
    editor->insertPhonem (*entry);

    const auto expected = juce::String::fromUTF8 (c.expected);
    EXPECT_EQ (editor->document.getAllContent(), expected) << c.description;
    EXPECT_EQ (saves.count(), before + 1);
    EXPECT_EQ (processor.getScript(), expected);

    // The caret ends behind the inserted text.
    const auto inserted = expected.length() - juce::String (c.text).length();
    // For example, "a b" with the caret at 1 becomes "a uh b". That adds 3 characters, so the
    // caret ends at 4, in front of the existing blank.
    EXPECT_EQ (editor->codeEditor->getCaretPos().getPosition(), c.caret + inserted);
}

INSTANTIATE_TEST_SUITE_P (Table, InsertPhonem, ::testing::Values (
    InsertCase { "empty document", "", 0, "uh", "uh" },
    InsertCase { "behind a word", "a", 1, "uh", "a uh" },
    InsertCase { "in front of a word", "a", 0, "uh", "uh a" },
    InsertCase { "between two words", "a b", 1, "uh", "a uh b" },
    InsertCase { "at a line's end", "a\nb", 1, "uh", "a uh \nb" },
    InsertCase { "at a line's start", "a\nb", 2, "uh", "a\nuh b" },
    InsertCase { "between blanks", "a  b", 2, "sch", "a sch b" },
    InsertCase { "a tab is no separator", "a\tb", 1, "uh", "a uh \tb" },
    InsertCase { "a name with an umlaut", "a", 1, "üh", "a üh" }));

// With MIDI input off, insertPhonem changes nothing: no text, no save and no new length.
TEST_F (EditorTest, InsertionIsOffWithoutMidiInput)
{
    openEditor();
    setScriptText ("a");
    const auto before = saves.count();
    const auto status = editor->lengthLabel->getText();

    editor->insertPhonem (*findByName ("uh"));

    EXPECT_EQ (editor->document.getAllContent(), "a");
    EXPECT_EQ (saves.count(), before);
    EXPECT_EQ (editor->lengthLabel->getText(), status);
}

TEST_F (EditorTest, ThreeNotesOfOneBlockAreInsertedOverThreeTicks)
{
    openEditor();
    stopTicks();
    editor->midiInputToggle->setToggleState (true, juce::dontSendNotification);
    sendNotesInOneBlock (processor, { 36, 43, 74 });

    // Each tick inserts one queued note. The fourth tick finds the queue empty and leaves the text
    // unchanged.
    for (const auto* expected : { "uh", "uh a", "uh a -", "uh a -" })
    {
        editor->timerCallback();
        EXPECT_EQ (editor->document.getAllContent(), expected);
    }
}

TEST_F (EditorTest, NotesWithoutPhonemAreDroppedOnePerTick)
{
    openEditor();
    stopTicks();
    editor->midiInputToggle->setToggleState (true, juce::dontSendNotification);
    // Notes 0, 20 and 100 have no phoneme. Each one uses up a tick without an edit or a save, so
    // note 36 only lands on the fourth tick.
    sendNotesInOneBlock (processor, { 0, 20, 100, 36 });
    const auto before = saves.count();

    for (int tick = 0; tick < 3; ++tick)
        editor->timerCallback();

    EXPECT_EQ (editor->document.getAllContent(), juce::String());
    EXPECT_EQ (saves.count(), before);

    editor->timerCallback();
    EXPECT_EQ (editor->document.getAllContent(), "uh");
}

TEST_F (EditorTest, NotesWhileMidiInputIsOffAreLost)
{
    openEditor();
    stopTicks();
    sendNotesInOneBlock (processor, { 36 });
    const auto before = saves.count();

    // This first tick takes the note while input is still off and discards it, so nothing is left
    // once input is switched on.
    editor->timerCallback();
    editor->midiInputToggle->setToggleState (true, juce::dontSendNotification);
    editor->timerCallback();

    EXPECT_EQ (editor->document.getAllContent(), juce::String());
    EXPECT_EQ (saves.count(), before);
}

TEST_F (EditorTest, OutputLabelShowsTheSoundingPhonem)
{
    openEditor();
    stopTicks();

    processor.currentEntry.store (findByName ("sch"));
    editor->timerCallback();
    EXPECT_EQ (editor->midiOutLabel->getText(), "sch");

    // A null entry empties the output label.
    processor.currentEntry.store (nullptr);
    editor->timerCallback();
    EXPECT_EQ (editor->midiOutLabel->getText(), juce::String());
}

struct MarkerIndexCase
{
    int boxIndex;
    double position;
    int litSlash;   // 1-based among the slashes, 0: none

    friend void PrintTo (const MarkerIndexCase& c, std::ostream* os) { *os << "box " << c.boxIndex << " at " << c.position; }
};

class MarkerIndex : public EditorTest, public ::testing::WithParamInterface<MarkerIndexCase> {};

TEST_P (MarkerIndex, TimerLightsTheSlashOfTheSoundingMarker)
{
    const auto& c = GetParam();
    processor.setScript (repeatedMarkers (12));
    openEditor();
    stopTicks();
    editor->markerLengthBox->setSelectedItemIndex (c.boxIndex, juce::dontSendNotification);

    processor.isPlaying.store (true);
    processor.currentToken.store (-1);   // no word lights up
    processor.playPosition.store (c.position);
    editor->timerCallback();

    // Tokens alternate "a", "/", "a", ...: slash n is token 2n - 1.
    const auto types = tokenTypes (*editor);
    // 12 words and 11 slashes make 23 tokens.
    ASSERT_EQ (types.size(), 23u);

    for (size_t i = 0; i < types.size(); ++i)
    {
        const auto isLitSlash = c.litSlash > 0 && i == static_cast<size_t> (2 * c.litSlash - 1);
        EXPECT_EQ (types[i] == litType, isLitSlash) << "token " << i;
    }
}

// The lit slash is position divided by marker length, rounded down. Box 1 (0.5 beats) at 2.5 beats
// gives marker 5, so slash 5 lights. Box 4 (4 beats) gives marker 0, which has no slash in front
// of it. Position 0 and negative positions light nothing.
INSTANTIATE_TEST_SUITE_P (Table, MarkerIndex, ::testing::Values (
    MarkerIndexCase { 2, 2.5, 2 },
    MarkerIndexCase { 1, 2.5, 5 },
    MarkerIndexCase { 0, 2.5, 10 },
    MarkerIndexCase { 4, 2.5, 0 },
    MarkerIndexCase { 2, 0.0, 0 },
    MarkerIndexCase { 2, -1.5, 0 }));

namespace
{
/** Mean x of the highlight-coloured pixels in the code editor's picture; negative when there are none. */
float highlightCentre (juce::Component& codeEditor)
{
    const auto image = codeEditor.createComponentSnapshot (codeEditor.getLocalBounds(), true, 1.0f);
    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);
    double sum = 0.0;
    int count = 0;

    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
        {
            const auto p = pixels.getPixelColour (x, y);

            if (p.getRed() > 200 && p.getGreen() > 110 && p.getGreen() < 190 && p.getBlue() < 60)
            {
                sum += x;
                ++count;
            }
        }

    return count > 0 ? static_cast<float> (sum / count) : -1.0f;
}
} // namespace

TEST_F (EditorTest, TimerRecoloursOnlyWhenTheHighlightChanges)
{
    processor.setScript ("a uh");
    openEditor();
    stopTicks();
    pump();
    // Before any playing, no pixel has the highlight colour.
    EXPECT_LT (highlightCentre (*editor->codeEditor), 0.0f);

    processor.isPlaying.store (true);
    processor.currentToken.store (1);
    editor->timerCallback();
    pump();
    const auto onSecondWord = highlightCentre (*editor->codeEditor);
    EXPECT_GT (onSecondWord, 0.0f);

    // Behind the timer's back: a rebuild would now drop the highlight.
    editor->tokeniser.setPlaying (false);
    editor->timerCallback();
    pump();
    // Neither the playing flag nor the word index changed, so the timer leaves the colouring alone
    // and the old highlight stays.
    EXPECT_EQ (highlightCentre (*editor->codeEditor), onSecondWord);

    // A change of the word index alone re-colours.
    processor.currentToken.store (0);
    editor->timerCallback();
    pump();
    const auto onFirstWord = highlightCentre (*editor->codeEditor);
    EXPECT_GT (onFirstWord, 0.0f);
    // The first word lies left of the second.
    EXPECT_LT (onFirstWord, onSecondWord);
}

namespace
{
bool samePixels (const juce::Image& a, const juce::Image& b)
{
    if (a.getBounds() != b.getBounds())
        return false;

    const juce::Image::BitmapData pixelsA (a, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData pixelsB (b, juce::Image::BitmapData::readOnly);

    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (pixelsA.getPixelColour (x, y) != pixelsB.getPixelColour (x, y))
                return false;

    return true;
}

/** The script editor's own painting, without caret and scroll bars. */
juce::Image pictureOf (juce::Component& codeEditor)
{
    return codeEditor.createComponentSnapshot (codeEditor.getLocalBounds(), false, 1.0f);
}
} // namespace

// The highlight moves over words and markers on and off the screen of a long script; a
// switch re-compiles in between and a scroll rebuilds the lines: after every tick the script
// editor shows what a code editor shows that re-colours all its lines.
TEST_F (EditorTest, MovingHighlightShowsWhatAFullRecolourShows)
{
    juce::StringArray lines;

    // Line l holds the words 4 l to 4 l + 3 and the "/" that opens marker l + 1.
    for (int line = 0; line < 60; ++line)
        lines.add ("a uh / i o +");

    const auto script = lines.joinIntoString ("\n");
    processor.setScript (script);
    openEditor();
    stopTicks();
    pump();

    auto& codeEditor = *editor->codeEditor;
    PhonemTokeniser referenceTokeniser;
    // The reference editor shares the document, so only the tokenisers differ.
    juce::CodeEditorComponent reference (editor->document, &referenceTokeniser);
    reference.setFont (codeEditor.getFont());
    reference.setBounds (codeEditor.getBounds());

    const auto scrollBoth = [&] (int line)
    {
        for (auto* view : { &codeEditor, &reference })
            view->scrollToLine (line);
    };

    scrollBoth (30);
    ASSERT_EQ (codeEditor.getFirstLineOnScreen(), 30);
    ASSERT_GE (codeEditor.getNumLinesOnScreen(), 5);

    // As the window compiles it: "1/4", every switch off but perhaps "Rückwärts".
    const auto compiled = [&script] (bool backwards)
    {
        juce::String error;
        return compileScript (script, 1.0, backwards, false, false, false, false, false, false, false, error);
    };

    // The reference is given the same compiled sequence that the window plays.
    referenceTokeniser.setSequence (compiled (false));
    processor.isPlaying.store (true);

    const auto tick = [&] (int64_t word, int64_t marker)
    {
        processor.currentToken.store (word);
        // Adding 0.5 puts the position in the middle of the given marker, at one beat per marker.
        processor.playPosition.store (static_cast<double> (marker) + 0.5);
        editor->timerCallback();
        pump (5);

        referenceTokeniser.setPlaying (true);
        referenceTokeniser.setCurrentToken (word);
        referenceTokeniser.setCurrentMarker (marker);
        reference.resized();   // rebuilds every line on screen

        return samePixels (pictureOf (codeEditor), pictureOf (reference));
    };

    // Lines 30 to 34 are on screen: words 120 to 139, markers 31 to 35.
    EXPECT_TRUE (tick (121, 31));   // onto the screen
    EXPECT_TRUE (tick (126, 32));
    EXPECT_TRUE (tick (10, 5));     // off it
    EXPECT_TRUE (tick (130, 33));
    EXPECT_TRUE (tick (131, 33));   // within one line
    EXPECT_TRUE (tick (220, 50));
    EXPECT_TRUE (tick (101, 52));   // off the screen, but on it once compiled backwards

    // Switching the toggle makes the window recompile backwards, so the reference is given the
    // backwards sequence as well.
    editor->backwardsToggle->setToggleState (true, juce::sendNotificationSync);
    referenceTokeniser.setSequence (compiled (true));
    // Scrolling away and back rebuilds the visible lines of both views before the next ticks.
    scrollBoth (31);
    scrollBoth (30);

    EXPECT_TRUE (tick (10, 5));     // off the screen in both orders
    EXPECT_TRUE (tick (101, 26));
    EXPECT_TRUE (tick (3, 2));
}
