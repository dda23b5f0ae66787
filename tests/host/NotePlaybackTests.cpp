// Sequences compiled by the editor and played through the host: each note-on is ended by
// its own note-off, keys are never struck while they sound, and odd transports stay defined.
#include "editor/WindowManagerAtoms.h"
#include "host/HostTestSupport.h"
#include "host/HostWindow.h"
#include "phonemes/PhonemTable.h"
#include "support/CollidingScripts.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <thread>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int maxBlockSize = 4096;
constexpr int quarterNoteMarkers = 2;   // the marker length "1/4": one beat

/** An instance whose editor compiled a script once, at a "Phonem Dauer" of percent; then
    the editor is closed and the instance plays, as after a user wrote the script. */
class ScriptedInstance
{
public:
    ScriptedInstance (const std::string& script, float percent)
    {
        plugin.setChunk (stateWithScript (vekLibrary(), script, quarterNoteMarkers));
        plugin.setParameter (parameterIndex ("vek_phonem_duration_"), percent / 110.0f);

        if (plugin.getEditorSize().width <= 0 || ! plugin.openEditor (window.getId()))
            throw std::runtime_error ("the editor did not open");

        // The editor compiles as it opens, and once more when the marker length reports in.
        for (int i = 0; i < 5; ++i)
        {
            HostWindow::sync();
            std::this_thread::sleep_for (std::chrono::milliseconds (2));
            plugin.idle();
        }

        plugin.closeEditor();
        plugin.resume();
    }

    /** One block; its note messages go to the timeline, placed by the samples sent so far.
        Returns the block's MIDI. */
    std::vector<HostMidiEvent> play (int numSamples)
    {
        const auto midi = plugin.processBlock (numSamples);

        followNotes (timeline, midi, static_cast<double> (samplesSent));

        samplesSent += std::max (numSamples, 0);
        return midi;
    }

    void stop()
    {
        plugin.transport.playing = plugin.transport.recording = false;
        play (64);
    }

    HostedPlugin plugin { vekLibrary(), sampleRate, maxBlockSize };
    HostWindow window { 720, 764 };
    KeyTimeline timeline;
    long samplesSent = 0;
};

class HostNotePlayback : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (windowManagerAtomsCreated()) << "these tests open editors and need an X server";
    }
};
} // namespace

TEST_F (HostNotePlayback, EveryNoteOnIsEndedByItsOwnNoteOffBeforeItsKeySoundsAgain)
{
    constexpr double samplesPerBeat = 24000.0;   // at 120 BPM

    for (const auto& c : collidingScripts)
    {
        SCOPED_TRACE (std::string (c.script) + " at " + std::to_string (c.percent));
        ScriptedInstance instance (c.script, c.percent);
        instance.plugin.transport.playing = true;

        // Three passes of the loop; every script here fills one or two markers of a beat.
        const auto loopBeats = std::string (c.script).find ('/') == std::string::npos ? 1.0 : 2.0;

        while (instance.samplesSent < 3 * loopBeats * samplesPerBeat)
            instance.play (512);

        instance.stop();

        EXPECT_GT (instance.timeline.getNotes().size(), 2u);
        EXPECT_EQ (instance.timeline.getRestruckKeys(), 0);
        EXPECT_TRUE (instance.timeline.getSounding().empty());

        const auto start = (loopBeats + c.startBeat) * samplesPerBeat;
        const auto notes = instance.timeline.notesOf (findByName (c.phonem)->note);
        const auto note = std::find_if (notes.begin(), notes.end(), [start] (const KeyTimeline::Note& n) { return n.start >= start - 1.0; });
        ASSERT_NE (note, notes.end());
        EXPECT_NEAR (note->start, start, 1.0);
        EXPECT_NEAR (note->end, (loopBeats + c.endBeat) * samplesPerBeat, 1.0);
    }
}

TEST_F (HostNotePlayback, OddTransportsSendNothingOutsideTheBlockAndLeaveNothingSounding)
{
    constexpr auto nan = std::numeric_limits<double>::quiet_NaN();
    constexpr auto inf = std::numeric_limits<double>::infinity();

    // The largest sample positions a host can report in its double: the plug-in's wrapper
    // rounds them to 64-bit integers, 2^63 - 1024 being the last below 2^63.
    const auto nearTheEnd = std::ldexp (1.0, 63) - 1024.0 - 16 * maxBlockSize;

    struct Stretch { const char* what; double tempo, ppq, samplePosition; int numSamples, numBlocks; };
    const Stretch stretches[] = {
        { "ordinary",             120.0, 0.0,  0.0,        512,          40 },
        { "tempo NaN",            nan,   1.0,  24000.0,    512,          20 },
        { "tempo infinite",       inf,   1.0,  24000.0,    512,          20 },
        { "tempo -infinite",     -inf,   1.0,  24000.0,    512,          20 },
        { "ordinary again",       120.0, 0.0,  0.0,        512,          40 },
        { "position NaN",         120.0, nan,  48000.0,    512,          40 },
        { "position infinite",    120.0, inf,  48000.0,    512,          40 },
        { "sample near 2^63",     120.0, 0.0,  nearTheEnd, maxBlockSize, 16 },
        { "negative block sizes", 120.0, 0.0,  0.0,        -1,           5 },
        { "more negative",        120.0, 0.0,  0.0,        -maxBlockSize, 5 },
        { "ordinary after",       97.0,  0.0,  96000.0,    333,          60 },
    };

    ScriptedInstance instance ("a e a / i o / a u", 110.0f);

    for (const auto& s : stretches)
    {
        SCOPED_TRACE (s.what);
        auto& transport = instance.plugin.transport;
        transport.playing = true;
        transport.tempo = s.tempo;
        transport.ppqPosition = s.ppq;
        transport.samplePosition = s.samplePosition;

        for (int block = 0; block < s.numBlocks; ++block)
        {
            const auto midi = instance.play (s.numSamples);

            for (const auto& event : midi)
                ASSERT_TRUE (event.deltaFrames >= 0 && event.deltaFrames < s.numSamples) << event;

            // The host moves its position on by the block; one that is no number stays so.
            if (! std::isfinite (s.ppq))
                transport.ppqPosition = s.ppq;
        }
    }

    instance.stop();

    EXPECT_EQ (instance.timeline.getRestruckKeys(), 0);
    EXPECT_TRUE (instance.timeline.getSounding().empty());
    EXPECT_TRUE (instance.timeline.keysWithSurplusNoteOns().empty());
}
