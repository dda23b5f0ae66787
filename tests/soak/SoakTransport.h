#pragma once

#include "host/HostedPlugin.h"

#include <random>
#include <vector>

/** One stretch of the soak: the host's audio settings, and how long it lasts. */
struct SoakPhase
{
    double sampleRate = 44100.0;
    int usualBlockSize = 512;   // most blocks; the other sizes of soakBlockSizes() come between
    double tempo = 120.0;
    int numBlocks = 0;
};

/** The block sizes the soak uses, 0 included. */
const std::vector<int>& soakBlockSizes();

/** Every sample rate with every usual block size, tempi spread from 20 to 300 BPM. */
std::vector<SoakPhase> soakPhases (int blocksPerPhase);

/** A host's transport during one phase, moved block by block the way a user works it:
    starts (some with a pre-roll from a negative position, some only recording), stops,
    tempo changes, and either jumps or, in cycle mode, loop-backs whenever the position
    passes the end of the cycle range.
*/
class SoakTransport
{
public:
    SoakTransport (const SoakPhase& phase, std::mt19937& random);

    /** Moves the transport before the next block and returns that block's size. */
    int nextBlock();

    /** Moves the position on by a processed block, when running. */
    void advance (int numSamples);

    const HostTransport& get() const noexcept   { return transport; }
    bool isRunning() const noexcept             { return transport.playing || transport.recording; }

    struct Counts { long starts = 0, preRolls = 0, stops = 0, jumps = 0, loopBacks = 0, tempoChanges = 0; };
    const Counts& getCounts() const noexcept    { return counts; }

private:
    bool chance (int oneIn);
    double beatsToSamples (double beats) const          { return beats * 60.0 / transport.tempo * phase.sampleRate; }
    void moveTo (double samplePosition);
    void start();
    void moveWhileRunning();

    SoakPhase phase;
    std::mt19937& random;
    HostTransport transport;
    double cycleStartBeat = 0.0, cycleEndBeat = 0.0, beatBeforeBlock = 0.0;
    bool cycling = false;
    Counts counts;
};
