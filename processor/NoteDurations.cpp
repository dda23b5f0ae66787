#include "processor/VekAudioProcessor.h"

#include "processor/NoteOffDerivation.h"
#include "processor/PlaybackSequence.h"

std::shared_ptr<MidiSequence> VekAudioProcessor::applyPhonemDuration (std::shared_ptr<MidiSequence> sequence)
{
    return applyPhonemDuration (std::move (sequence), phonemDurationParameter->getValue(), 0);
}

std::shared_ptr<MidiSequence> VekAudioProcessor::applyPhonemDuration (std::shared_ptr<MidiSequence> sequence,
                                                                      float normalisedDuration,
                                                                      uint64_t handOver) const
{
    if (sequence == nullptr || sequence->noteOns.empty())
        return sequence;

    return derive (*sequence, normalisedDuration, handOver);
}

std::shared_ptr<PlaybackSequence> VekAudioProcessor::derive (const MidiSequence& sequence, float normalisedDuration,
                                                             uint64_t handOver) const
{
    // Everything but the input's playback events, which are derived anew from its note-ons.
    // The events come first: allocators serve their many small nodes faster before the maps' large blocks.
    auto derived = std::make_shared<PlaybackSequence>();
    derived->noteOns = sequence.noteOns;
    derived->playbackEvents = derivePlaybackEvents (derived->noteOns, sequence.length, normalisedDuration * 1.1f);
    derived->charToToken = sequence.charToToken;
    derived->charToMarker = sequence.charToMarker;
    derived->length = sequence.length;
    derived->derivedWith = normalisedDuration;
    derived->handOver = handOver;
    derived->spans = NoteSpans (derived->playbackEvents);
    return derived;
}

void VekAudioProcessor::setMidiSequence (std::shared_ptr<MidiSequence> sequence)
{
    // Should "Phonem Dauer" move meanwhile, the audio thread sees that the sequence was
    // derived with another value and derives it again.
    const auto derived = applyPhonemDuration (std::move (sequence), phonemDurationParameter->getValue(), ++handOvers);
    std::atomic_store (&midiSequence, derived);
}

std::shared_ptr<MidiSequence> VekAudioProcessor::withCurrentNoteDurations (std::shared_ptr<MidiSequence> played)
{
    const auto duration = phonemDurationParameter->getValue();
    const auto* derived = asPlaybackSequence (played.get());

    // A sequence without note-ons has nothing to derive.
    if (played == nullptr || played->noteOns.empty() || (derived != nullptr && derived->derivedWith == duration))
        return played;

    // The same notes and ids as before: no hand-over.
    std::shared_ptr<MidiSequence> rederived = derive (*played, duration, derived != nullptr ? derived->handOver : 0);

    // Unless the window handed over a newer sequence meanwhile, which then stays and is played:
    // the failed exchange leaves that one in played.
    if (std::atomic_compare_exchange_strong (&midiSequence, &played, rederived))
        return rederived;

    return played;
}
