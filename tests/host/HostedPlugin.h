#pragma once

#include "host/HostMidiEvent.h"
#include "host/PluginLibrary.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

/** The transport a host reports through audioMasterGetTime. */
struct HostTransport
{
    double tempo = 120.0;           // beats per minute
    double samplePosition = 0.0;
    double ppqPosition = 0.0;       // quarter notes
    bool playing = false;
    bool recording = false;
};

/** One plug-in instance, hosted the way a DAW hosts it: only through the VST 2 interface.

    Several instances may live at once; the host callback finds its instance through
    AEffect::resvd1, the field VST 2 reserves for the host.

    Threads, as JUCE 7's Linux VST 2 wrapper needs them:
    - VSTPluginMain, effEditGetRect, effEditOpen and effEditClose make the calling thread
      JUCE's message thread for the length of the call, so a host calls them from its GUI thread.
    - Apart from those calls JUCE runs a message thread of its own (one per process, shared by
      all instances, started with the first and ended with the last). It dispatches JUCE's
      timers and asynchronous updates, such as the parameter values that
      AudioProcessorValueTreeState copies into its state tree and the wrapper's
      audioMasterUpdateDisplay. A headless host therefore needs no message loop of its own,
      but sees such effects only after a short while.
    - While an editor is open the wrapper stops that thread; the host must then call idle()
      (effEditIdle) regularly from its GUI thread, which dispatches JUCE's messages there.
    - effClose may come from another thread once the editor is closed: the wrapper's
      destructor waits for a MessageManagerLock, which the running message thread grants.
    - effProcessEvents and processReplacing, and the plug-in's audioMasterGetTime and
      audioMasterProcessEvents calls inside them, are the audio thread's; this host makes them
      on the thread that calls processBlock.
*/
class HostedPlugin
{
public:
    /** Creates the instance (VSTPluginMain), opens it and sets sample rate and block size. */
    HostedPlugin (const PluginLibrary& library, double sampleRate = 44100.0, int maxBlockSize = 512);

    /** Closes an open editor (unless leaveEditorOpenOnClose was called), suspends the instance
        if needed and closes it (effClose, which deletes it). */
    ~HostedPlugin();

    HostedPlugin (const HostedPlugin&) = delete;
    HostedPlugin& operator= (const HostedPlugin&) = delete;

    AEffect& getEffect() const noexcept     { return *effect; }

    VstIntPtr dispatch (VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0,
                        void* ptr = nullptr, float opt = 0.0f) const;

    //==============================================================================
    /** effMainsChanged: resume before processing, suspend before changing rate or block size. */
    void resume();
    void suspend();

    void setSampleRate (double newSampleRate);
    void setBlockSize (int newMaxBlockSize);

    //==============================================================================
    /** A string the plug-in wrote into a host buffer, and how many bytes it used there
        (including the terminating zero). The buffer is much larger than VST 2's limits. */
    struct StringReply
    {
        std::string text;
        std::size_t bytesWritten = 0;
        VstIntPtr result = 0;
    };

    StringReply queryString (VstInt32 opcode, VstInt32 index = 0) const;

    std::string getParameterName (int index) const      { return queryString (effGetParamName, index).text; }
    std::string getParameterLabel (int index) const     { return queryString (effGetParamLabel, index).text; }
    std::string getParameterDisplay (int index) const   { return queryString (effGetParamDisplay, index).text; }

    int getNumParameters() const noexcept               { return effect->numParams; }
    float getParameter (int index) const;
    void setParameter (int index, float value);

    /** effString2Parameter; returns the plug-in's answer (1 when it took the text). */
    VstIntPtr setParameterFromText (int index, const std::string& text);

    /** How often the plug-in reported a change of a parameter through audioMasterAutomate. */
    int getAutomationCount (int index) const;
    int getTotalAutomationCount() const;

    VstIntPtr canDo (const std::string& feature) const;

    //==============================================================================
    /** effGetChunk (the whole state), copied at once: the plug-in frees its copy later. */
    std::vector<std::uint8_t> getChunk() const;

    /** effSetChunk with the whole state. */
    void setChunk (std::vector<std::uint8_t> chunk) const;

    //==============================================================================
    /** The transport reported to the plug-in; while playing or recording it moves on by
        every processed block, as a host's does. */
    HostTransport transport;

    /** The audio buffers handed to processReplacing. The host zeroes them once and never
        clears them between blocks, so a test can see whether the plug-in wrote into them. */
    std::vector<std::vector<float>> audioInputs, audioOutputs;

    /** One audio block: effProcessEvents with the incoming MIDI (when there is some), then
        processReplacing. Returns the MIDI that the plug-in sent during the block. */
    std::vector<HostMidiEvent> processBlock (int numSamples, const std::vector<HostMidiEvent>& midiIn = {});

    //==============================================================================
    /** The editor calls belong to the host's GUI thread, the one that created the instance. */
    struct EditorSize { int width = 0, height = 0; };

    /** effEditGetRect: the size of the editor; zeros when the plug-in gives none. */
    EditorSize getEditorSize() const;

    /** effEditOpen into a window of the host's (an X11 Window id); true when it opened. */
    bool openEditor (std::uintptr_t parentWindow);

    /** effEditClose, when an editor is open. */
    void closeEditor();

    bool isEditorOpen() const noexcept      { return editorOpen; }

    /** Makes the destructor send effClose with an open editor still open, without effEditClose
        first, as some hosts do when they delete a track, close a project or shut down. */
    void leaveEditorOpenOnClose() noexcept  { closesEditorFirst = false; }

    /** effEditIdle: lets JUCE dispatch its pending messages on this thread. Needed while an
        editor is open. */
    void idle() const;

private:
    static VstIntPtr hostCallback (AEffect*, VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt);
    VstIntPtr handleHostCall (VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr);
    const VstTimeInfo* updateTimeInfo();
    void allocateAudioBuffers();
    void advanceTransport (int numSamples);

    AEffect* effect = nullptr;
    double sampleRate;
    int maxBlockSize;
    bool resumed = false;
    bool editorOpen = false;
    bool closesEditorFirst = true;

    VstTimeInfo timeInfo {};
    std::vector<HostMidiEvent> midiOut;
    std::vector<std::atomic<int>> automationCounts;
};
