#pragma once

#include "phonemes/ScriptCompiler.h"

#include <memory>

/** The compiler's switches as one set of flags, so test tables stay readable. */
enum CompileOption
{
    noOptions     = 0,
    backwards     = 1 << 0,
    stutter1      = 1 << 1,
    stutter2      = 1 << 2,
    vocalsOff     = 1 << 3,
    plosivesOff   = 1 << 4,
    nasalsOff     = 1 << 5,
    frikativesOff = 1 << 6,
    liquidesOff   = 1 << 7
};

std::shared_ptr<MidiSequence> compileWith (const juce::String& script, int options,
                                           double markerBeats, juce::String& error);

/** The id the next compiled note-on will take, found by compiling a one-word script. */
int32_t nextCompiledId();

/** Checks what holds for every compiled sequence, whatever the script. */
void expectSequenceInvariants (const juce::String& script, int options,
                               double markerBeats, const MidiSequence& sequence);
