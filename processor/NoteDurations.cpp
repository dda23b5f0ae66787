#include "processor/VekAudioProcessor.h"

#include "processor/NoteOffDerivation.h"

std::shared_ptr<MidiSequence> VekAudioProcessor::applyPhonemDuration (std::shared_ptr<MidiSequence> sequence)
{
    return applyPhonemDuration (std::move (sequence), phonemDurationParameter->getValue());
}

std::shared_ptr<MidiSequence> VekAudioProcessor::applyPhonemDuration (std::shared_ptr<MidiSequence> sequence,
                                                                      float normalisedDuration) const
{
    if (sequence == nullptr || sequence->noteOns.empty())
        return sequence;

    // Everything but the input's playback events, which are derived anew from its note-ons.
    // The events come first: allocators serve their many small nodes faster before the maps' large blocks.
    auto derived = std::make_shared<MidiSequence>();
    derived->noteOns = sequence->noteOns;
    derived->playbackEvents = derivePlaybackEvents (derived->noteOns, sequence->length, normalisedDuration * 1.1f);
    derived->charToToken = sequence->charToToken;
    derived->charToMarker = sequence->charToMarker;
    derived->length = sequence->length;
    derived->derivedWith = normalisedDuration;
    return derived;
}

void VekAudioProcessor::setMidiSequence (std::shared_ptr<MidiSequence> sequence)
{
    // Should "Phonem Dauer" move meanwhile, the audio thread sees that the sequence was
    // derived with another value and derives it again.
    std::atomic_store (&midiSequence, applyPhonemDuration (std::move (sequence)));
}

void VekAudioProcessor::updateNoteDurations()
{
    auto played = std::atomic_load (&midiSequence);
    const auto duration = phonemDurationParameter->getValue();

    // A sequence without note-ons has nothing to derive.
    if (played == nullptr || played->noteOns.empty() || played->derivedWith == duration)
        return;

    const auto derived = applyPhonemDuration (played, duration);

    // Unless the window handed over a newer sequence meanwhile, which then stays.
    std::atomic_compare_exchange_strong (&midiSequence, &played, derived);
}
