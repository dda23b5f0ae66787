#pragma once

#include "MidiSequence.h"

#include <juce_core/juce_core.h>

#include <memory>

/** Compiles a phoneme script into a new looped sequence of note-ons.

    Every marker ("/"-separated) lasts markerBeats; its words share it equally.
    The last unrecognised word in processing order is reported in error as
    "unbekannt: <word>"; error is only ever assigned, never cleared.
    Runs on the message thread only: the event-id counter is not synchronised.
*/
std::shared_ptr<MidiSequence> compileScript (const juce::String& script,
                                             double markerBeats,
                                             bool backwards,
                                             bool stutter1,
                                             bool stutter2,
                                             bool vocalsOff,
                                             bool plosivesOff,
                                             bool nasalsOff,
                                             bool frikativesOff,
                                             bool liquidesOff,
                                             juce::String& error);

/** The same strings in reverse order. */
juce::StringArray reversedStrings (const juce::StringArray& strings);

/** Multiplies every note-on time and the length of the sequence by factor. */
void scaleSequence (std::shared_ptr<MidiSequence> compiled, double factor);
