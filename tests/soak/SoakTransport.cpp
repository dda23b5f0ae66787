/*
 * Generates the soak's phases and moves a host transport through each one with one random decision
 * per block. nextBlock decides starts, stops, tempo changes, jumps and loop-backs before a block
 * and picks that block's size. advance then moves the position by the processed samples and
 * remembers the beat the block started at, so the next nextBlock can detect a crossing of the
 * cycle end. Positions are always set through moveTo, which keeps samples whole and the beat
 * consistent with the tempo.
 */
#include "SoakTransport.h"

#include <array>

const std::vector<int>& soakBlockSizes()
{
    static const std::vector<int> sizes { 0, 1, 7, 64, 511, 4096 };
    return sizes;
}

std::vector<SoakPhase> soakPhases (int blocksPerPhase)
{
    static constexpr std::array<double, 7> sampleRates { 22050.0, 44100.0, 48000.0, 88200.0, 96000.0, 176400.0, 192000.0 };
    static constexpr std::array<int, 5> usualSizes { 1, 7, 64, 511, 4096 };
    // 7 rates times 5 sizes gives 35 phases.
    constexpr auto numPhases = sampleRates.size() * usualSizes.size();

    std::vector<SoakPhase> phases;

    for (std::size_t i = 0; i < numPhases; ++i)
    {
        SoakPhase phase;
        // The rate is picked by i % 7 and the size by i / 7, so each pair comes once. The tempo
        // below spreads (i * 13) % 35, which takes each value from 0 to 34 once because 13 and 35
        // share no factor; phase 1 gets 20 + 280 * 13 / 34, about 127.06 BPM.
        phase.sampleRate = sampleRates[i % sampleRates.size()];
        phase.usualBlockSize = usualSizes[i / sampleRates.size()];
        // Both ends of the range are among them.
        phase.tempo = 20.0 + 280.0 * static_cast<double> ((i * 13) % numPhases) / static_cast<double> (numPhases - 1);
        phase.numBlocks = blocksPerPhase;
        phases.push_back (phase);
    }

    return phases;
}

SoakTransport::SoakTransport (const SoakPhase& p, std::mt19937& r)
    : phase (p), random (r)
{
    transport.tempo = phase.tempo;
    // The cycle starts on a whole beat from 0 to 16 and lasts between a quarter beat and 32 beats.
    cycleStartBeat = std::uniform_int_distribution<int> (0, 16) (random);
    cycleEndBeat = cycleStartBeat + std::uniform_real_distribution<double> (0.25, 32.0) (random);
}

bool SoakTransport::chance (int oneIn)
{
    // True with probability 1 / oneIn; chance (1) is always true.
    return std::uniform_int_distribution<int> (1, oneIn) (random) == 1;
}

int SoakTransport::nextBlock()
{
    // A stopped transport starts before one block in three.
    if (isRunning())
        moveWhileRunning();
    else if (chance (3))
        start();

    const auto& sizes = soakBlockSizes();

    // One block in five takes any size from soakBlockSizes(), 0 included; the rest take the
    // phase's usual size.
    if (chance (5))
        return sizes[std::uniform_int_distribution<std::size_t> (0, sizes.size() - 1) (random)];

    return phase.usualBlockSize;
}

void SoakTransport::start()
{
    ++counts.starts;
    cycling = chance (2);

    // Without a pre-roll or a cycle, half the starts jump to a beat from 0 to 400, and the rest
    // resume where the transport stopped.
    if (chance (3))
    {
        // Pre-roll: up to two bars before the song's start.
        ++counts.preRolls;
        moveTo (-beatsToSamples (std::uniform_real_distribution<double> (0.01, 8.0) (random)));
    }
    else if (cycling)
    {
        moveTo (beatsToSamples (cycleStartBeat));
    }
    else if (chance (2))
    {
        moveTo (beatsToSamples (std::uniform_real_distribution<double> (0.0, 400.0) (random)));
    }

    // One start in six only records; of the other starts, one in six records while playing.
    const auto recordOnly = chance (6);
    transport.playing = ! recordOnly;
    transport.recording = recordOnly || chance (6);
}

void SoakTransport::moveWhileRunning()
{
    if (chance (60))
    {
        ++counts.stops;
        transport.playing = transport.recording = false;
        return;
    }

    // Moving to the same sample recomputes the beat for the new tempo, so the beat position jumps
    // while the sample position stays.
    if (chance (150))
    {
        ++counts.tempoChanges;
        transport.tempo = std::uniform_real_distribution<double> (20.0, 300.0) (random);
        moveTo (transport.samplePosition);
    }

    if (cycling)
    {
        // Only the block that crossed the cycle end loops back; a position already past the end
        // before the block plays on.
        if (beatBeforeBlock < cycleEndBeat && transport.ppqPosition >= cycleEndBeat)
        {
            ++counts.loopBacks;
            moveTo (beatsToSamples (cycleStartBeat));
        }
    }
    else if (chance (80))
    {
        ++counts.jumps;
        moveTo (beatsToSamples (std::uniform_real_distribution<double> (-4.0, 2000.0) (random)));
    }
}

void SoakTransport::moveTo (double samplePosition)
{
    // Hosts report whole samples.
    transport.samplePosition = static_cast<double> (static_cast<long long> (samplePosition));
    transport.ppqPosition = transport.samplePosition / phase.sampleRate * transport.tempo / 60.0;
}

void SoakTransport::advance (int numSamples)
{
    // This is the beat before the move, which moveWhileRunning compares with the new position to
    // catch the cycle end.
    beatBeforeBlock = transport.ppqPosition;

    if (isRunning())
        moveTo (transport.samplePosition + numSamples);
}
