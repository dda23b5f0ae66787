// A host restores another script while its transport runs and VEK's window is open: the
// restore compiles at once on the host's GUI thread, and the window re-compiles what it took
// at its next tick. What plays afterwards follows the new sequence's notes at once; the rules
// themselves are tested in-process.
#include "editor/WindowManagerAtoms.h"
#include "host/HostTestSupport.h"
#include "host/HostWindow.h"

#include <gtest/gtest.h>


namespace
{
constexpr double sampleRate = 48000.0;
constexpr double samplesPerBeat = 24000.0;   // at 120 BPM
constexpr int blockSize = 512;
constexpr int quarterNoteMarkers = 2;        // the marker length "1/4": one beat

/** Scripts of markers of one beat: no note of theirs lasts longer than 1.1 beats. */
constexpr double longestNote = 1.1 * samplesPerBeat;

struct RestoreCase
{
    const char* what;
    const char* before;
    const char* after;
    float randomPercent;   // "Phonem Zufall"

    friend void PrintTo (const RestoreCase& c, std::ostream* os) { *os << c.what; }
};

const RestoreCase restoreCases[] = {
    { "SameKeysRearranged",            "sch uh / i", "i / uh sch", 0.0f },
    { "KeepsTwoPhonems",               "sch uh / i", "sch uh / o", 0.0f },
    { "KeepsTwoPhonemsUnderReplacement", "sch uh / i", "sch uh / o", 100.0f },
    { "EmptyScript",                   "sch uh / i", "",           30.0f },
};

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

class HostRestore : public ::testing::TestWithParam<RestoreCase> {};
} // namespace

TEST_P (HostRestore, WhileTheWindowIsOpenEachKeyEndsWhereItsNoteEnds)
{
    ASSERT_TRUE (windowManagerAtomsCreated()) << "the window needs an X server";
    const auto& c = GetParam();
    const auto before = stateWithScript (vekLibrary(), c.before, quarterNoteMarkers);
    const auto after = stateWithScript (vekLibrary(), c.after, quarterNoteMarkers);
    OpenInstance instance;

    // The first script loops over two beats: restores at 9 points of a pass and a half. The
    // restore compiles at once, and the window compiles what it took again at a later tick.
    for (int restoreBlock = 1; restoreBlock < 140; restoreBlock += 16)
    {
        SCOPED_TRACE ("restore at block " + std::to_string (restoreBlock));
        instance.restart (before);
        instance.plugin.setParameter (parameterIndex ("vek_phonem_randomization_"), c.randomPercent / 100.0f);

        for (int block = 0; block < restoreBlock; ++block)
            instance.play();

        instance.plugin.setChunk (after);
        const auto restoreSample = static_cast<double> (restoreBlock * blockSize);

        while (instance.samplesSent < restoreSample + 6.0 * samplesPerBeat)
            instance.play();

        instance.stop();

        // Across the restore a key sounds for its part of the old note and the note that takes it over.
        for (const auto& note : instance.timeline.getNotes())
        {
            const auto before = note.start < restoreSample && note.end > restoreSample ? restoreSample - note.start : 0.0;
            EXPECT_LE (note.end - note.start, before + longestNote + blockSize)
                << "key " << note.key << " from sample " << note.start << " to " << note.end;
        }

        EXPECT_TRUE (instance.timeline.getSounding().empty());
        EXPECT_TRUE (instance.timeline.keysWithSurplusNoteOns().empty());
        EXPECT_EQ (instance.timeline.getRestruckKeys(), 0);
    }
}

INSTANTIATE_TEST_SUITE_P (Table, HostRestore, ::testing::ValuesIn (restoreCases),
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
