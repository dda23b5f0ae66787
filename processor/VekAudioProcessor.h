/*
 * Declares the MIDI-only processor that links the script window with the audio thread. On the
 * message thread, settings live in the state tree under stateLock. Compiled MidiSequence objects
 * are handed to the audio thread only through std::atomic_load and std::atomic_store on
 * midiSequence. Preview events go in the other direction through previewQueue, and received note
 * numbers come back through incomingNoteQueue. While playing, the audio side publishes
 * currentEntry, currentToken, isPlaying and playPosition as atomics that the window polls on its
 * timer. playbackNotes holds references to midiChannel, currentEntry and currentNote, so these
 * must be declared before it.
 */
#pragma once

#include "phonemes/MidiSequence.h"
#include "processor/LockFreeQueue.h"
#include "processor/PlaybackNotes.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <memory>

/** The plug-in's processor: parameters, settings, state block and MIDI playback. */
class VekAudioProcessor : public juce::AudioProcessor
{
public:
    VekAudioProcessor();

    //==============================================================================
    const juce::String getName() const override                         { return "VEK"; }
    // Only the rate is kept, and the block size is ignored. sampleRate stays 0 until the host
    // calls this.
    void prepareToPlay (double newSampleRate, int) override             { sampleRate = newSampleRate; }
    void releaseResources() override                                    {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    double getTailLengthSeconds() const override                        { return 0.0; }
    bool acceptsMidi() const override                                   { return true; }
    bool producesMidi() const override                                  { return true; }
    // The constructor passes an empty BusesProperties(), so there are no audio buses and only MIDI
    // passes through.
    bool isMidiEffect() const override                                  { return true; }
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override                                     { return true; }
    // There is a single unnamed program, and the program setters below do nothing.
    int getNumPrograms() override                                       { return 1; }
    int getCurrentProgram() override                                    { return 0; }
    void setCurrentProgram (int) override                               {}
    const juce::String getProgramName (int) override                    { return {}; }
    void changeProgramName (int, const juce::String&) override          {}
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    bool isBusesLayoutSupported (const BusesLayout&) const override     { return true; }

    //==============================================================================
    /** A random value from 0 to 1 inclusive: one draw divided by 32767. */
    static double random01();

    // Settings of the window, kept in the state tree (message thread, under stateLock).
    juce::String getScript();
    // Returns the marker-length box's item index, not beats. Indices 0 to 4 give 0.25, 0.5, 1, 2
    // and 4 beats per marker, so 5 markers at index 3 last 10 beats.
    int getMarkerDuration();
    bool getShowExamples();
    bool getUsPhonems();
    bool getPhonemsSorted();
    void setScript (const juce::String& script);
    void setMarkerDuration (int itemIndex);
    void setShowExamples (bool show);
    void setUsPhonems (bool show);
    void setPhonemsSorted (bool sorted);

    // Queues between window and audio thread.
    void enqueuePreviewEvent (std::unique_ptr<PhonemEvent> event);
    // Takes one note number per call, and 0 when nothing is waiting.
    int popIncomingNote();

    // Note durations and the hand-over of compiled sequences.
    std::shared_ptr<MidiSequence> applyPhonemDuration (std::shared_ptr<MidiSequence> sequence);
    void setMidiSequence (std::shared_ptr<MidiSequence> sequence);

    // Playback (audio thread).
    void generateMidi (juce::MidiBuffer& midi, int numSamples, int startSample, double startBeat, double endBeat);
    float getPhonemRandomization() const;
    float getRandomness (int category) const;
    float getVolume (int category) const;
    void allNotesOff (juce::MidiBuffer& midi);

    //==============================================================================
    LockFreeQueue<PhonemEvent> previewQueue;
    LockFreeQueue<int> incomingNoteQueue;
    std::shared_ptr<MidiSequence> midiSequence;   // only ever accessed through std::atomic_* calls
    PhonemEvent currentNote;
    // The entry of the phoneme now sounding, or null when none is sounding. The window shows its
    // name and empties its label on null.
    std::atomic<const PhonemEntry*> currentEntry { nullptr };
    // Index of the word the window highlights while playing. A value of -1 lights no word.
    std::atomic<int64_t> currentToken { 0 };
    std::atomic<bool> isPlaying { false };
    // Position in beats. The window lights the marker given by position divided by marker length,
    // rounded down: 2.5 beats at 1 beat per marker lights marker 2. Negative positions light no
    // marker.
    std::atomic<double> playPosition { 0.0 };
    double sampleRate = 0.0;
    int midiChannel = 1;
    juce::CriticalSection stateLock;
    // Built with no undo manager. The constructor replaces its state with a tree that holds every
    // parameter.
    juce::AudioProcessorValueTreeState parameters;
    // These four pointers are null until the constructor fills them from the created parameter
    // list.
    juce::AudioProcessorParameterWithID* saveTriggerParameter = nullptr;
    juce::AudioProcessorParameterWithID* taktungParameter = nullptr;
    juce::AudioProcessorParameterWithID* staccatoParameter = nullptr;
    juce::AudioProcessorParameterWithID* phonemDurationParameter = nullptr;
    float lastTaktung = -1.0f;
    float lastStaccato = -1.0f;
    std::atomic<uint32_t> restoreCount { 0 };   // states restored so far; an open window follows each one

private:
    std::shared_ptr<MidiSequence> applyPhonemDuration (std::shared_ptr<MidiSequence> sequence, float normalisedDuration,
                                                       uint64_t handOver) const;
    std::shared_ptr<PlaybackSequence> derive (const MidiSequence& sequence, float normalisedDuration, uint64_t handOver) const;
    std::shared_ptr<MidiSequence> withCurrentNoteDurations (std::shared_ptr<MidiSequence> played);
    void playWindow (juce::MidiBuffer& midi, const MidiSequence& sequence, int numSamples, int startSample,
                     double startBeat, double endBeat);
    void addMissingParameterChildren (juce::ValueTree& state) const;
    void compileRestoredScript();
    void compileRestoredScriptOnMessageThread();
    float plainValue (const char* parameterId) const;
    void playNoteOn (juce::MidiBuffer& midi, const PhonemEvent& event, int position);
    void playNoteOff (juce::MidiBuffer& midi, const PhonemEvent& event, int position);
    void forwardIncomingNotes (const juce::MidiBuffer& midi);
    int playPreviewEvents (juce::MidiBuffer& midi, int numSamples);
    void sendControllers (juce::MidiBuffer& midi, int sample, int numSamples);

    std::atomic<uint64_t> handOvers { 0 };   // sequences handed over so far, which numbers each one
    PlaybackNotes playbackNotes { midiChannel, currentEntry, currentNote };   // audio thread

    // Last, so that it is cleared before anything else goes: a compile posted by a restore
    // on another thread finds the processor gone.
    JUCE_DECLARE_WEAK_REFERENCEABLE (VekAudioProcessor)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VekAudioProcessor)
};
