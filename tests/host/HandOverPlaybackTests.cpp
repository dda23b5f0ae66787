// A host restores another script while its transport runs and VEK's window is open: the
// restore compiles at once on the host's GUI thread, and the window re-compiles what it took
// at its next tick. The keys that the new sequence never strikes end at once.
#include "editor/WindowManagerAtoms.h"
#include "host/HostTestSupport.h"
#include "host/HostWindow.h"
#include "phonemes/ScriptCompiler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr double samplesPerBeat = 24000.0;   // at 120 BPM
constexpr int blockSize = 512;
constexpr int quarterNoteMarkers = 2;        // the marker length "1/4": one beat

struct HandOverCase
{
    const char* what;
    const char* before;
    const char* after;   // null: "Phonem Dauer" moves instead

    friend void PrintTo (const HandOverCase& c, std::ostream* os) { *os << c.what; }
};

const HandOverCase handOverCases[] = {
    { "DisjointKeys",         "sch uh / i", "a b" },
    { "OnePhonemByAnother",   "a",          "i" },
    { "SameKeysRearranged",   "sch uh / i", "i / uh sch" },
    { "IdenticalReCompile",   "sch uh / i", "sch uh / i" },
    { "EmptyScript",          "sch uh / i", "" },
    { "OnlyPauses",           "sch uh / i", "- / -" },
    { "PhonemDauerMoving",    "sch uh / i", nullptr },
};

/** The keys a script strikes, and its loop length in beats. */
struct CompiledKeys
{
    explicit CompiledKeys (const std::string& script)
    {
        juce::String error;
        const auto sequence = compileScript (juce::String::fromUTF8 (script.c_str()), 1.0,
                                             false, false, false, false, false, false, false, false, error);
        length = sequence->length;

        for (const auto& on : sequence->noteOns)
            keys.insert (on.note);
    }

    std::set<int> keys;
    double length = 0.0;
};

/** Note-offs at velocity 0 that end a key for good, not right before a strike of it. None
    of these scripts strikes on the first sample of a block. */
std::set<int> keysReleasedAtOnce (const std::vector<HostMidiEvent>& events)
{
    std::set<int> keys;

    for (size_t i = 0; i < events.size(); ++i)
    {
        const auto& e = events[i];
        const auto restruck = i + 1 < events.size() && (events[i + 1].bytes[0] & 0xf0) == 0x90
                           && events[i + 1].bytes[1] == e.bytes[1] && events[i + 1].deltaFrames == e.deltaFrames;

        if ((e.bytes[0] & 0xf0) == 0x80 && e.bytes[2] == 0 && ! restruck)
            keys.insert (e.bytes[1]);
    }

    return keys;
}

/** An instance with its window open, as a host shows it, and a receiver's view of its notes. */
class OpenInstance
{
public:
    OpenInstance()
    {
        if (! plugin.openEditor (window.getId()))
            throw std::runtime_error ("the editor did not open");

        plugin.resume();
    }

    /** Restores the script (the window takes it at a later tick) and plays from the start. */
    void restart (const Chunk& state)
    {
        plugin.setChunk (state);
        plugin.transport.samplePosition = 0.0;
        plugin.transport.ppqPosition = 0.0;
        plugin.transport.playing = true;
        samplesSent = 0;
        timeline = {};
    }

    std::vector<HostMidiEvent> play()
    {
        // A host's GUI loop runs beside its audio: the window ticks now and then.
        plugin.idle();
        const auto midi = plugin.processBlock (blockSize);

        followNotes (timeline, midi, static_cast<double> (samplesSent));

        samplesSent += blockSize;
        return midi;
    }

    void stop()
    {
        plugin.transport.playing = false;
        play();
    }

    // The window outlives the instance, whose editor is closed first.
    HostWindow window { 720, 764 };
    HostedPlugin plugin { vekLibrary(), sampleRate, blockSize };
    KeyTimeline timeline;
    long samplesSent = 0;
};

class HostHandOver : public ::testing::TestWithParam<HandOverCase> {};
} // namespace

TEST_P (HostHandOver, KeysTheNewSequenceNeverStrikesEndAtOnceAndNothingStaysOn)
{
    ASSERT_TRUE (windowManagerAtomsCreated()) << "the window needs an X server";
    const auto& c = GetParam();
    const auto before = stateWithScript (vekLibrary(), c.before, quarterNoteMarkers);
    const auto after = c.after != nullptr ? stateWithScript (vekLibrary(), c.after, quarterNoteMarkers) : Chunk();
    const CompiledKeys next (c.after != nullptr ? c.after : c.before);
    const auto durationIndex = parameterIndex ("vek_phonem_duration_");
    OpenInstance instance;

    // The first script loops over two beats: hand-overs at 17 points of a pass and a half.
    for (int handOverBlock = 1; handOverBlock < 140; handOverBlock += 8)
    {
        SCOPED_TRACE ("hand-over at block " + std::to_string (handOverBlock));
        instance.restart (before);

        for (int block = 0; block < handOverBlock; ++block)
            instance.play();

        const auto sounding = instance.timeline.getSounding();

        if (c.after != nullptr)
            instance.plugin.setChunk (after);
        else
            instance.plugin.setParameter (durationIndex, 50.0f / 110.0f);

        std::set<int> notStruck;

        for (const auto& [key, start] : sounding)
            if (c.after != nullptr && (next.length == 0.0 || next.keys.count (key) == 0))
                notStruck.insert (key);

        const auto first = instance.play();
        EXPECT_EQ (keysReleasedAtOnce (first), notStruck);

        for (size_t i = 0; i < notStruck.size() && i < first.size(); ++i)
            EXPECT_EQ (first[i].deltaFrames, 0) << first[i];

        const auto passes = next.length > 0.0 ? 3.0 * next.length : 2.0;

        while (instance.samplesSent < (handOverBlock * blockSize) + passes * samplesPerBeat)
            instance.play();

        // Every note sounding at the hand-over ends within one pass of the new loop.
        const auto handOverSample = static_cast<double> (handOverBlock * blockSize);

        for (const auto& [key, start] : sounding)
        {
            const auto notes = instance.timeline.notesOf (key);
            const auto note = std::find_if (notes.begin(), notes.end(), [start = start] (const KeyTimeline::Note& n) { return n.start == start; });
            ASSERT_NE (note, notes.end()) << "key " << key << " still sounds";
            EXPECT_LE (note->end, handOverSample + next.length * samplesPerBeat + blockSize) << "key " << key;
        }

        instance.stop();
        EXPECT_TRUE (instance.timeline.getSounding().empty());
        EXPECT_TRUE (instance.timeline.keysWithSurplusNoteOns().empty());
        EXPECT_EQ (instance.timeline.getRestruckKeys(), 0);
    }
}

INSTANTIATE_TEST_SUITE_P (Table, HostHandOver, ::testing::ValuesIn (handOverCases),
                          [] (const auto& info) { return std::string (info.param.what); });

TEST (HostIdenticalHandOver, ChangesNothingThatIsHeard)
{
    ASSERT_TRUE (windowManagerAtomsCreated()) << "the window needs an X server";
    const auto state = stateWithScript (vekLibrary(), "sch uh / i", quarterNoteMarkers);
    OpenInstance instance;
    const auto blocks = static_cast<int> (4 * 2 * samplesPerBeat / blockSize);

    instance.restart (state);
    std::vector<std::vector<HostMidiEvent>> undisturbed;

    while (static_cast<int> (undisturbed.size()) < blocks)
        undisturbed.push_back (instance.play());

    instance.stop();

    for (int handOverBlock = 3; handOverBlock < 100; handOverBlock += 16)
    {
        instance.restart (state);

        for (int block = 0; block < blocks; ++block)
        {
            if (block == handOverBlock)
                instance.plugin.setChunk (state);

            const auto midi = instance.play();

            if (block >= handOverBlock)
            {
                EXPECT_EQ (midi, undisturbed[static_cast<size_t> (block)]) << "hand-over at " << handOverBlock << ", block " << block;
            }
        }

        instance.stop();
    }
}
