/*
 * Builds every control of the editor window. Small factory helpers create a JUCE widget, add it to
 * the window, style it and register the editor as its listener. createWidgets calls them with
 * fixed pixel bounds and keeps each returned unique_ptr in an editor member. Captions are
 * display-only labels in a 15-point regular font, and sliders are horizontal whole-number sliders
 * from 0 to a given maximum. The code editor is built on the editor's document and tokeniser, so
 * both must exist before createWidgets runs.
 */
#include "editor/VEKEditor.h"

#include "processor/VekAudioProcessor.h"

namespace
{
enum class Typeface { mono, sans };

// Literals with non-ASCII bytes such as ä and ü must be read as UTF-8, because juce::String's
// plain char constructor expects ASCII. Unlike the other captions, these texts do not go through
// translate.
juce::String utf8 (const char* text)
{
    return juce::String::fromUTF8 (text);
}

juce::Font labelFont (Typeface typeface)
{
    // Both faces are 15 points. mono uses the platform's default monospaced font name, sans the
    // default proportional font.
    const auto font = typeface == Typeface::mono
                    ? juce::Font (juce::Font::getDefaultMonospacedFontName(), 15.0f, juce::Font::plain)
                    : juce::Font (15.0f, juce::Font::plain);
    return font.withTypefaceStyle ("Regular");
}

/** Creates a widget, adds it to the window and lets configure set it up before it is placed. */
template <typename Widget, typename Configure>
std::unique_ptr<Widget> place (juce::Component& window, std::unique_ptr<Widget> widget,
                               juce::Rectangle<int> bounds, Configure&& configure)
{
    // The widget is added first, configured next and given its bounds last, so the layout pass
    // that setBounds triggers sees the finished setup. The window only points to the widget;
    // ownership returns to the caller.
    window.addAndMakeVisible (widget.get());
    configure (*widget);
    widget->setBounds (bounds);
    return widget;
}

std::unique_ptr<juce::Label> makeLabel (juce::Component& window, const juce::String& text, Typeface typeface,
                                        juce::Rectangle<int> bounds, const juce::String& name = "new label")
{
    return place (window, std::make_unique<juce::Label> (name, text), bounds, [typeface] (juce::Label& label)
    {
        label.setFont (labelFont (typeface));
        label.setJustificationType (juce::Justification::centredLeft);
        // Neither a click nor a double-click opens an editor, so captions stay display-only.
        label.setEditable (false, false, false);
        label.setColour (juce::TextEditor::textColourId, juce::Colour (0xff000000));
        label.setColour (juce::TextEditor::backgroundColourId, juce::Colour (0x00000000));
    });
}

std::unique_ptr<juce::GroupComponent> makeGroup (juce::Component& window, const juce::String& text,
                                                 juce::Rectangle<int> bounds)
{
    // Groups need no styling, so configure does nothing.
    return place (window, std::make_unique<juce::GroupComponent> ("new group", text), bounds,
                  [] (juce::GroupComponent&) {});
}

std::unique_ptr<juce::ToggleButton> makeToggle (juce::Component& window, juce::Button::Listener& listener,
                                                const juce::String& text, juce::Rectangle<int> bounds)
{
    return place (window, std::make_unique<juce::ToggleButton> ("new toggle button"), bounds,
                  [&] (juce::ToggleButton& toggle)
    {
        toggle.setButtonText (text);
        // The listener is stored by pointer, not owned. createWidgets always passes the editor,
        // which also owns the widget.
        toggle.addListener (&listener);
    });
}

std::unique_ptr<juce::TextButton> makeTextButton (juce::Component& window, juce::Button::Listener& listener,
                                                  const juce::String& text, juce::Rectangle<int> bounds)
{
    return place (window, std::make_unique<juce::TextButton> ("new button"), bounds, [&] (juce::TextButton& button)
    {
        button.setButtonText (text);
        button.addListener (&listener);
        button.setColour (juce::TextButton::buttonColourId, juce::Colour (0xffffffff));
        button.setColour (juce::TextButton::textColourOffId, juce::Colour (0xff000000));
    });
}

std::unique_ptr<juce::Slider> makeSlider (juce::Component& window, juce::Slider::Listener& listener,
                                          double maximum, juce::Rectangle<int> bounds)
{
    return place (window, std::make_unique<juce::Slider> ("new slider"), bounds, [&] (juce::Slider& slider)
    {
        // Whole-number steps from 0 to maximum, so maximum 100 gives 101 positions.
        slider.setRange (0.0, maximum, 1.0);
        slider.setSliderStyle (juce::Slider::LinearHorizontal);
        slider.setTextBoxStyle (juce::Slider::NoTextBox, true, 80, 20);
        slider.setColour (juce::Slider::backgroundColourId, juce::Colour (0xff70787c));
        slider.setColour (juce::Slider::thumbColourId, juce::Colour (0xffffffff));
        slider.setColour (juce::Slider::trackColourId, juce::Colour (0xffffffff));
        slider.addListener (&listener);
    });
}

void configureMarkerLengthBox (juce::ComboBox& box, juce::ComboBox::Listener& listener)
{
    box.setEditableText (false);
    box.setJustificationType (juce::Justification::centredLeft);
    // With nothing chosen the box shows empty text and its selected index is -1, which
    // markerLengthForIndex turns into one beat.
    box.setTextWhenNothingSelected ({});
    box.setTextWhenNoChoicesAvailable (juce::translate ("(no choices)"));

    // A ComboBox id of 0 means "no selection", so ids start at 1 and the item at index n gets id n
    // + 1. For example, "1/4" is index 2 and id 3.
    int id = 1;

    // The item order is the index order markerLengthForIndex uses, 2^i / 4 beats. "1/16" at index
    // 0 gives 0.25 beats and "1" at index 4 gives 4 beats.
    for (const auto* item : { "1/16", "1/8", "1/4", "1/2", "1" })
        box.addItem (juce::translate (item), id++);

    box.addSeparator();
    box.addListener (&listener);
}
} // namespace

// Creation order is stacking order: each addAndMakeVisible puts its widget above the earlier ones.
// Both groups are added before every widget inside their frames, so the frames stay behind the
// controls.
void VEKEditor::createWidgets()
{
    using juce::translate;
    auto& window = *this;
    const auto mono = Typeface::mono;
    const auto sans = Typeface::sans;

    // This frame spans y 366 to 446 and encloses the five volume rows and the Taktung, Staccato
    // and Dauer rows at y 387 and 413.
    phonemGenerationGroup  = makeGroup (window, translate ("Phonemgeneration"), { 16, 366, 688, 80 });
    markerLengthCaption    = makeLabel (window, utf8 ("Markerlänge:"), mono, { 280, 10, 112, 24 });
    liquideVolumeCaption   = makeLabel (window, translate ("Liquide (l,r):"), sans, { 429, 387, 88, 24 });
    frikativeVolumeCaption = makeLabel (window, translate ("Frikative (s,x):"), sans, { 288, 387, 104, 24 });
    nasalVolumeCaption     = makeLabel (window, translate ("Nasale (n,m):"), sans, { 152, 387, 96, 24 });
    vocalVolumeCaption     = makeLabel (window, translate ("Vokale (a,u):"), sans, { 21, 387, 91, 24 });
    // This frame spans y 248 to 360 and encloses the stutter, backwards and class-off toggles and
    // the randomization rows at y 324.
    speechDefectGroup      = makeGroup (window, translate ("Sprachfehler"), { 16, 248, 688, 112 });
    outputCaption          = makeLabel (window, translate ("Ausgabe:"), mono, { 600, 10, 96, 24 });
    lengthLabel            = makeLabel (window, translate ("0"), mono, { 554, 10, 46, 24 }, "NumPhonemCountLabel");
    phonemEditorLabel      = makeLabel (window, translate ("Phonem Editor"), mono, { 16, 10, 150, 24 });
    barLengthCaption       = makeLabel (window, utf8 ("Taktlänge:"), mono, { 466, 10, 94, 24 });
    statusLabel            = makeLabel (window, {}, mono, { 136, 10, 136, 24 }, "NumPhonemCountLabel");
    midiOutLabel           = makeLabel (window, {}, mono, { 672, 10, 40, 24 }, "MidiOutLabel");

    // The 176-pixel height ends at y 210, just above the toggle and button row at y 216.
    codeEditor = place (window, std::make_unique<juce::CodeEditorComponent> (document, &tokeniser),
                        { 16, 34, 680, 176 }, [] (juce::CodeEditorComponent& editor) { editor.setName ("CodeEditor"); });

    // The keyboard fills y 462 to 750, below the phoneme-generation frame.
    keyboard = place (window, std::make_unique<PhonemKeyboard> (processor, *this), { 16, 462, 688, 288 },
                      [] (PhonemKeyboard& keys) { keys.setName ("new component"); });

    // configureMarkerLengthBox also registers the editor as the box's listener.
    markerLengthBox = place (window, std::make_unique<juce::ComboBox> ("new combo box"), { 392, 10, 64, 24 },
                             [this] (juce::ComboBox& box) { configureMarkerLengthBox (box, *this); });

    stutter1Toggle            = makeToggle (window, *this, translate ("Stottern"), { 32, 269, 96, 24 });
    backwardsToggle           = makeToggle (window, *this, utf8 ("Rückwärts"), { 456, 293, 96, 24 });
    plosiveOffToggle          = makeToggle (window, *this, translate ("Plosive aus (p,t)"), { 152, 269, 136, 24 });
    nasalOffToggle            = makeToggle (window, *this, translate ("Nasale aus (n,m)"), { 152, 293, 136, 24 });
    vocalOffToggle            = makeToggle (window, *this, translate ("Vokale aus (a,u)"), { 456, 269, 136, 24 });
    randomizationCaption      = makeLabel (window, translate ("Allgm. Zufall:"), sans, { 592, 270, 112, 24 });
    stutter2Toggle            = makeToggle (window, *this, translate ("Stottern 2"), { 32, 293, 96, 24 });
    phonemRandomizationSlider = makeSlider (window, *this, 100.0, { 592, 295, 104, 24 });
    frikativeOffToggle        = makeToggle (window, *this, translate ("Frikative aus (s,x)"), { 298, 269, 158, 24 });
    liquideOffToggle          = makeToggle (window, *this, translate ("Liquide aus (l,r)"), { 298, 293, 126, 24 });
    // The per-class sliders form two rows at x 104, 240, 384, 518 and 648, each 51 pixels wide:
    // volumes at y 387 and randomization at y 324. All of them, and the general randomization
    // slider, run from 0 to 100.
    vocalVolumeSlider         = makeSlider (window, *this, 100.0, { 104, 387, 51, 24 });
    nasalVolumeSlider         = makeSlider (window, *this, 100.0, { 240, 387, 51, 24 });
    frikativeVolumeSlider     = makeSlider (window, *this, 100.0, { 384, 387, 51, 24 });
    liquideVolumeSlider       = makeSlider (window, *this, 100.0, { 518, 387, 51, 24 });
    plosiveVolumeCaption      = makeLabel (window, translate ("Plosive (p,t):"), sans, { 565, 387, 83, 24 });
    plosiveVolumeSlider       = makeSlider (window, *this, 100.0, { 648, 387, 51, 24 });
    midiInputToggle           = makeToggle (window, *this, translate ("Phonem Keyboard/MIDI Eingabe"), { 32, 216, 240, 24 });
    loadButton                = makeTextButton (window, *this, translate ("Laden"), { 512, 216, 80, 24 });
    saveButton                = makeTextButton (window, *this, translate ("Speichern"), { 608, 216, 80, 24 });
    importExportCaption       = makeLabel (window, translate ("Import/Export:"), sans, { 400, 216, 104, 24 });
    taktungCaption            = makeLabel (window, translate ("Taktung:"), sans, { 24, 413, 72, 24 });
    staccatoCaption           = makeLabel (window, translate ("Staccato:"), sans, { 256, 413, 72, 25 });
    durationCaption           = makeLabel (window, translate ("Dauer (%): "), sans, { 472, 413, 72, 24 });
    // The three timing sliders each have their own maximum: Dauer 110, Staccato 127 and Taktung
    // 16383.
    durationSlider            = makeSlider (window, *this, 110.0, { 544, 413, 155, 24 });
    staccatoSlider            = makeSlider (window, *this, 127.0, { 320, 413, 152, 24 });
    taktungSlider             = makeSlider (window, *this, 16383.0, { 104, 413, 152, 24 });
    vocalRandomCaption        = makeLabel (window, translate ("Vokale Zufall:"), sans, { 21, 324, 91, 24 });
    nasalRandomCaption        = makeLabel (window, translate ("Nasale Zufall:"), sans, { 152, 324, 96, 24 });
    frikativeRandomCaption    = makeLabel (window, translate ("Frikative Zufall:"), sans, { 286, 324, 111, 24 });
    liquideRandomCaption      = makeLabel (window, translate ("Liquide Zufall:"), sans, { 427, 324, 104, 24 });
    plosiveRandomCaption      = makeLabel (window, translate ("Plosive Zufall:"), sans, { 562, 324, 96, 24 });
    plosiveRandomSlider       = makeSlider (window, *this, 100.0, { 648, 324, 51, 24 });
    liquideRandomSlider       = makeSlider (window, *this, 100.0, { 518, 324, 51, 24 });
    frikativeRandomSlider     = makeSlider (window, *this, 100.0, { 384, 324, 51, 24 });
    nasalRandomSlider         = makeSlider (window, *this, 100.0, { 240, 324, 51, 24 });
    vocalRandomSlider         = makeSlider (window, *this, 100.0, { 104, 324, 51, 24 });
}
