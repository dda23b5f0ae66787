#pragma once

#include "editor/VEKEditor.h"
#include "processor/VekAudioProcessor.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <vector>

/** Records every "SaveTrigger" notification, and what the processor held at that moment. */
struct SaveTriggerLog : juce::AudioProcessorListener
{
    static constexpr int saveTriggerIndex = 19;

    explicit SaveTriggerLog (VekAudioProcessor& p) : processor (p) { processor.addListener (this); }
    ~SaveTriggerLog() override { processor.removeListener (this); }

    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override
    {
        if (index != saveTriggerIndex)
            return;

        scripts.push_back (processor.getScript());
        markerDurations.push_back (processor.getMarkerDuration());
        // A re-compile stores the script before it compiles, so this is the previous compile's result.
        sequencesBefore.push_back (std::atomic_load (&processor.midiSequence));
    }

    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

    size_t count() const { return scripts.size(); }

    VekAudioProcessor& processor;
    std::vector<juce::String> scripts;
    std::vector<int> markerDurations;
    std::vector<std::shared_ptr<MidiSequence>> sequencesBefore;
};

/** Counts the writes of each state property. */
struct StateWriteLog : juce::ValueTree::Listener
{
    explicit StateWriteLog (juce::ValueTree t) : tree (t) { tree.addListener (this); }
    ~StateWriteLog() override { tree.removeListener (this); }

    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier& property) override
    {
        ++writes[property.toString()];
    }

    int count (const char* property) const
    {
        const auto it = writes.find (property);
        return it != writes.end() ? it->second : 0;
    }

    juce::ValueTree tree;
    std::map<juce::String, int> writes;
};

class EditorTest : public ::testing::Test
{
protected:
    void TearDown() override { editor.reset(); }

    void openEditor()
    {
        std::unique_ptr<juce::AudioProcessorEditor> created (processor.createEditor());
        editor.reset (dynamic_cast<VEKEditor*> (created.get()));
        ASSERT_NE (editor, nullptr);
        created.release();
    }

    /** Lets the message loop deliver what is pending (asynchronous changes, timer ticks). */
    static void pump (int milliseconds = 80)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
    }

    void setParameter (const char* id, float normalisedValue)
    {
        processor.parameters.getParameter (id)->setValueNotifyingHost (normalisedValue);
    }

    /** Gives the component the keyboard focus once the window is on the desktop; the X server
        focuses the window only after a while. True when the component or a child of it has it. */
    static bool giveKeyboardFocus (juce::Component& target)
    {
        for (int attempt = 0; attempt < 100 && ! target.hasKeyboardFocus (true); ++attempt)
        {
            target.grabKeyboardFocus();
            pump (20);
        }

        return target.hasKeyboardFocus (true);
    }

    /** Stops the feedback timer, so that a test drives every tick itself. */
    void stopTicks() { editor->stopTimer(); }

    /** Replaces the text and re-compiles, as an import would. */
    void setScriptText (const juce::String& text)
    {
        editor->document.replaceAllContent (text);
        editor->updateSequence();
    }

    VekAudioProcessor processor;
    SaveTriggerLog saves { processor };
    StateWriteLog stateWrites { processor.parameters.state };
    std::unique_ptr<VEKEditor> editor;
};

/** One key as the window system delivers it: down, the key press, up. Returns whether it was used. */
inline bool typeKey (juce::ComponentPeer& peer, const juce::KeyPress& key)
{
    peer.handleKeyUpOrDown (true);
    const auto used = peer.handleKeyPress (key);
    peer.handleKeyUpOrDown (false);
    return used;
}

inline void typeText (juce::ComponentPeer& peer, const juce::String& text)
{
    for (const auto c : text)
        typeKey (peer, juce::KeyPress (static_cast<int> (c), {}, c));
}

/** Writes a picture of the window into the build folder, for a person to look at. */
inline bool writePicture (const juce::Image& image, const char* fileName)
{
    const auto target = juce::File (VEK_TEST_OUTPUT_DIR).getChildFile (fileName);
    target.deleteFile();

    {
        juce::FileOutputStream out (target);

        if (! out.openedOk() || ! juce::PNGImageFormat().writeImageToStream (image, out))
            return false;
    }

    return target.getSize() > 0;
}

/** The names of the sequence's note-ons in time order. */
inline std::vector<std::string> noteNames (const MidiSequence& sequence)
{
    std::vector<std::string> names;

    for (const auto& event : sequence.noteOns)
        names.push_back (event.name);

    return names;
}
