#include "processor/PlaybackNotes.h"

#include <cmath>

namespace
{
bool isKey (int32_t key) noexcept
{
    return key >= 0 && key < 128;
}

/** Where in the loop the window's events begin: a start before the loop plays from its start. */
double loopBeatOf (double startBeat, double loopLength)
{
    const auto beat = startBeat > loopLength ? std::fmod (startBeat, loopLength) : startBeat;
    return beat >= 0.0 && beat < loopLength ? beat : 0.0;
}
} // namespace

PlaybackNotes::PlaybackNotes (int midiChannel, std::atomic<const PhonemEntry*>& shown, const PhonemEvent& current)
    : channel (midiChannel), shownEntry (shown), currentNote (current)
{
    // Re-keying replacements at a hand-over moves their nodes and allocates nothing.
    startedNotes.reserve (64);
    spareReplacements.reserve (64);
}

void PlaybackNotes::takeWindow (double startBeat, double endBeat, int numSamples) noexcept
{
    // Within a sample of where the last window ended is no jump.
    const auto oneSample = numSamples > 0 ? std::abs (endBeat - startBeat) / numSamples : 0.0;

    if (! (std::abs (startBeat - lastWindowEnd) <= oneSample))
        jumped = true;

    lastWindowEnd = endBeat;
}

void PlaybackNotes::follow (juce::MidiBuffer& midi, const MidiSequence& playing, bool rederived, double startBeat, int sample)
{
    const auto* derived = asPlaybackSequence (&playing);
    const auto handOver = derived != nullptr ? derived->handOver : 0;
    const auto handedOver = handOver != playedHandOver;
    const auto changed = handedOver || rederived || jumped;
    playedHandOver = handOver;
    jumped = false;

    if (playsNothing (playing))
    {
        endEveryKey (midi, sample);
        startedNotes.clear();
    }
    else if (changed)
    {
        retie (midi, derived != nullptr ? &derived->spans : nullptr, loopBeatOf (startBeat, playing.length), handedOver, sample);
    }
}

const NoteSpan* PlaybackNotes::successor (const NoteSpans* spans, int32_t id, int32_t ownNote, double beat, bool byPhonem) const noexcept
{
    if (spans == nullptr)
        return nullptr;

    // A new sequence's ids are new: its note of the same phoneme takes the key over.
    if (byPhonem)
        return spans->ofKeyAcross (ownNote, beat);

    const auto* same = spans->find (id);
    return same != nullptr && same->spans (beat) ? same : nullptr;
}

void PlaybackNotes::retie (juce::MidiBuffer& midi, const NoteSpans* spans, double beat, bool byPhonem, int sample)
{
    std::bitset<128> kept;

    const auto takenByKeptKey = [this, &kept] (int32_t id)
    {
        for (size_t key = 0; key < kept.size(); ++key)
            if (kept[key] && ties[key].id == id)
                return true;

        return false;
    };

    for (auto key = activeNotes.begin(); key != activeNotes.end();)
    {
        const auto k = *key;
        const auto* next = isKey (k) ? successor (spans, ties[(size_t) k].id, ties[(size_t) k].ownNote, beat, byPhonem) : nullptr;

        // Two keys sounding for one note: its note-off would end only one of them.
        if (next != nullptr && ! takenByKeptKey (next->id))
        {
            ties[(size_t) k].id = next->id;
            ties[(size_t) k].ownNote = next->note;
            kept.set ((size_t) k);
            ++key;
            continue;
        }

        sendEnd (midi, k, 0.0f, sample);
        key = activeNotes.erase (key);
    }

    // A replaced note's note-off must still find the key it struck, under its new id.
    for (auto entry = startedNotes.begin(); entry != startedNotes.end();)
    {
        const auto* next = successor (spans, entry->first, entry->second.ownNote, beat, byPhonem);

        if (next == nullptr)
        {
            entry = startedNotes.erase (entry);
        }
        else if (next->id == entry->first)
        {
            ++entry;
        }
        else
        {
            auto node = startedNotes.extract (entry++);
            node.key() = next->id;
            node.mapped().ownNote = next->note;
            spareReplacements.insert (std::move (node));
        }
    }

    startedNotes.merge (spareReplacements);
    spareReplacements.clear();
}

bool PlaybackNotes::isTiedTo (int32_t key, int32_t id) const noexcept
{
    return isKey (key) && ties[(size_t) key].sounding && ties[(size_t) key].id == id;
}

void PlaybackNotes::strike (juce::MidiBuffer& midi, const PhonemEvent& noteOn, int32_t key, bool replaced, int sample)
{
    // Without replacement the map stays empty: no look-up in the common case.
    const auto earlier = startedNotes.empty() ? startedNotes.end() : startedNotes.find (noteOn.id);
    const auto earlierKey = earlier != startedNotes.end() ? earlier->second.key : noteOn.note;

    // The same note again before its note-off came (the transport went back): its earlier
    // strike ends first, wherever replacement puts this one.
    if (isTiedTo (earlierKey, noteOn.id))
        endKey (midi, earlierKey, 0.0f, sample);

    if (replaced)
        startedNotes.insert_or_assign (noteOn.id, Replacement { key, noteOn.note });
    else if (earlier != startedNotes.end())
        startedNotes.erase (earlier);

    if (key <= 0)
        return;

    // A key still sounding for another note is released first: a receiver that stacks a
    // voice per note-on would otherwise keep one sounding past the stop.
    if (! activeNotes.insert (key).second)
        midi.addEvent (juce::MidiMessage::noteOff (channel, key, 0.0f), sample);

    if (isKey (key))
        ties[(size_t) key] = { noteOn.id, noteOn.note, true };
}

void PlaybackNotes::release (juce::MidiBuffer& midi, const PhonemEvent& noteOff, int sample)
{
    auto key = noteOff.note;

    if (const auto replacement = startedNotes.find (noteOff.id); replacement != startedNotes.end())
    {
        key = replacement->second.key;
        startedNotes.erase (replacement);
    }

    endKey (midi, key, noteOff.velocity, sample);
}

void PlaybackNotes::sendEnd (juce::MidiBuffer& midi, int32_t key, float velocity, int sample)
{
    if (key > 0)
        midi.addEvent (juce::MidiMessage::noteOff (channel, key, velocity), sample);

    if (currentNote.note == key)
        shownEntry.store (nullptr);

    if (isKey (key))
        ties[(size_t) key].sounding = false;
}

void PlaybackNotes::endKey (juce::MidiBuffer& midi, int32_t key, float velocity, int sample)
{
    sendEnd (midi, key, velocity, sample);
    activeNotes.erase (key);
}

void PlaybackNotes::endEveryKey (juce::MidiBuffer& midi, int sample)
{
    for (const auto key : activeNotes)
        sendEnd (midi, key, 0.0f, sample);

    activeNotes.clear();
}

void PlaybackNotes::endAll (juce::MidiBuffer& midi)
{
    if (! activeNotes.empty())
    {
        for (const auto key : activeNotes)
            if (key > 0)
                midi.addEvent (juce::MidiMessage::noteOff (channel, key, 0.0f), 0);

        activeNotes.clear();
        shownEntry.store (nullptr);

        for (auto& tie : ties)
            tie.sounding = false;
    }

    startedNotes.clear();
}
