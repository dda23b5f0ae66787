// Plays random sequences over random beat windows: no crash, every note-on that is
// sent is ended by a later note-off of the same note within two loop passes, and no
// note-on goes to a key that still sounds.
#include "FuzzSupport.h"

#include "processor/VekAudioProcessor.h"

#include <set>


namespace
{
std::shared_ptr<MidiSequence> sequenceFrom (FuzzInput& in)
{
    auto sequence = std::make_shared<MidiSequence>();
    sequence->length = 1.0 + in.byte() % 16;
    const auto& entries = getPhonemTable().entries;
    const auto numEvents = 1 + in.byte() % 64;

    for (int i = 0; i < numEvents; ++i)
    {
        const auto& row = entries[in.byte() % entries.size()];
        PhonemEvent event;
        event.isNoteOn = true;
        event.note = row.note;
        event.velocity = 1.0f;
        event.time = sequence->length * in.word() / 65536.0;
        event.tokenIndex = i;
        event.entry = &row;
        event.name = row.scriptName;
        event.id = i;
        sequence->noteOns.insert (event);
    }

    return sequence;
}

void setPlain (VekAudioProcessor& processor, const char* id, float value)
{
    auto* parameter = processor.parameters.getParameter (id);
    parameter->setValue (parameter->convertTo0to1 (value));
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    ensureJuceInitialised();
    FuzzInput in (data, size);

    VekAudioProcessor processor;
    setPlain (processor, "vek_phonem_duration_", in.byte() % 111);
    setPlain (processor, "vek_phonem_randomization_", in.byte() % 101);

    for (const auto* id : { "plosiveRandomSlider", "nasalRandomSlider", "vocalRandomSlider",
                            "frikativeRandomSlider", "liquideRandomSlider" })
        setPlain (processor, id, in.byte() % 101);

    const auto sequence = sequenceFrom (in);
    processor.setMidiSequence (sequence);

    // Two loop passes in contiguous windows of random width and sample count. Windows
    // that play nothing by definition (no samples, no width) must send nothing and
    // do not advance; a window never exceeds half the loop, so no pass is skipped.
    std::vector<bool> sentOn;
    std::vector<int> sentNote;
    std::set<int> sounding;
    const auto record = [&] (const juce::MidiBuffer& midi, int numSamples)
    {
        for (const auto metadata : midi)
        {
            const auto message = metadata.getMessage();
            require (metadata.samplePosition >= 0 && metadata.samplePosition < std::max (numSamples, 1),
                     "events land inside the block");
            sentOn.push_back (message.isNoteOn (true));
            sentNote.push_back (message.getNoteNumber());

            if (sentOn.back())
                require (sounding.insert (sentNote.back()).second, "a key is released before it is struck again");
            else
                sounding.erase (sentNote.back());
        }
    };

    const auto loopLength = sequence->length;
    const auto twoPasses = 2.0 * loopLength;
    auto beat = -0.25 * (in.byte() % 3);  // may start in the host's pre-roll

    while (beat < twoPasses)
    {
        const auto numSamples = static_cast<int> (in.byte() % 129) * 4;
        const auto widthByte = in.byte();
        const auto width = widthByte == 255 ? -0.5 : (widthByte % 64) / 128.0 * loopLength;
        juce::MidiBuffer midi;
        processor.generateMidi (midi, numSamples, 0, beat, beat + width);

        if (numSamples == 0 || width <= 0.0)
        {
            require (midi.isEmpty(), "an empty window sends nothing");
            if (in.empty())
                break;
            continue;
        }

        record (midi, numSamples);
        beat += width;

        if (in.empty())
            break;
    }

    const auto numBeforeClosing = sentOn.size();

    // A note-off falls at most 1.1 loop lengths after its note-on; play a little more than that.
    for (const auto stop = beat + 1.2 * loopLength + 1.0; beat < stop; beat += 0.5)
    {
        juce::MidiBuffer midi;
        processor.generateMidi (midi, 256, 0, beat, beat + 0.5);
        record (midi, 256);
    }

    for (size_t i = 0; i < numBeforeClosing; ++i)
    {
        if (! sentOn[i])
            continue;

        auto ended = false;

        for (auto j = i + 1; j < sentOn.size() && ! ended; ++j)
            ended = ! sentOn[j] && sentNote[j] == sentNote[i];

        require (ended, "every note-on is followed by a note-off of its note");
    }

    return 0;
}
