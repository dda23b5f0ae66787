#include "processor/VekAudioProcessor.h"

#include "processor/NoteOffDerivation.h"
#include "processor/PlaybackSequence.h"

namespace
{
/** The normalised "Phonem Dauer" a sequence's note-offs were derived with; -1 as compiled. */
float derivedWith (const MidiSequence& sequence)
{
    const auto* derived = dynamic_cast<const PlaybackSequence*> (&sequence);
    return derived != nullptr ? derived->derivedWith : -1.0f;
}

uint64_t handOverOf (const MidiSequence& sequence)
{
    const auto* derived = dynamic_cast<const PlaybackSequence*> (&sequence);
    return derived != nullptr ? derived->handOver : 0;
}
} // namespace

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

    // Everything but the input's playback events, which are derived anew from its note-ons.
    // The events come first: allocators serve their many small nodes faster before the maps' large blocks.
    auto derived = std::make_shared<PlaybackSequence>();
    derived->noteOns = sequence->noteOns;
    derived->playbackEvents = derivePlaybackEvents (derived->noteOns, sequence->length, normalisedDuration * 1.1f);
    derived->charToToken = sequence->charToToken;
    derived->charToMarker = sequence->charToMarker;
    derived->length = sequence->length;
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

    // A sequence without note-ons has nothing to derive.
    if (played == nullptr || played->noteOns.empty() || derivedWith (*played) == duration)
        return played;

    // The same notes and ids as before: no hand-over.
    const auto derived = applyPhonemDuration (played, duration, handOverOf (*played));

    // Unless the window handed over a newer sequence meanwhile, which then stays and is played.
    if (std::atomic_compare_exchange_strong (&midiSequence, &played, derived))
        return derived;

    return played;
}
