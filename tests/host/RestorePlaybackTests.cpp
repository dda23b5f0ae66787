// A project that the host restores plays as saved: without VEK's window ever being opened,
// and with the window open, which then follows the restored script instead of overwriting it.
#include "editor/WindowManagerAtoms.h"
#include "host/HostTestSupport.h"
#include "host/HostWindow.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace
{
constexpr int blockSize = 512;
constexpr double samplesPerBeat = 22050.0;   // 44100 Hz at 120 BPM
constexpr int saveTriggerIndex = 19, backwardsIndex = 17;

// Note numbers of the phoneme table.
constexpr int a = 43, e = 49, i = 50, o = 41, u = 38;

std::string stateWith (const std::string& script, int markerIndex, const std::string& children = {})
{
    return "<VEK vek_script=\"" + escapeAttribute (script) + "\" vek_marker_duration=\""
           + std::to_string (markerIndex) + "\">" + children + "</VEK>";
}

struct NoteOn
{
    int note;
    double sample;   // on the host's timeline
};

bool isNoteOn (const HostMidiEvent& event)
{
    return event.bytes.size() == 3 && (event.bytes[0] & 0xf0) == 0x90 && event.bytes[2] > 0;
}

/** Presses play at the start of the timeline, plays at least the given beats and stops. */
std::vector<NoteOn> playFromStart (HostedPlugin& plugin, double beats)
{
    plugin.transport.samplePosition = 0.0;
    plugin.transport.ppqPosition = 0.0;
    plugin.transport.playing = true;
    std::vector<NoteOn> played;

    do
    {
        const auto blockStart = plugin.transport.samplePosition;

        for (const auto& event : plugin.processBlock (blockSize))
            if (isNoteOn (event))
                played.push_back ({ event.bytes[1], blockStart + event.deltaFrames });
    }
    while (plugin.transport.samplePosition < beats * samplesPerBeat);

    plugin.transport.playing = false;
    plugin.processBlock (blockSize);   // ends the notes still sounding
    return played;
}

/** The first note that sounds at the start of the timeline, or 0 for none. A host with an
    open window lets JUCE's messages run first (effEditIdle). */
int firstNote (HostedPlugin& plugin, bool idle)
{
    if (idle)
        plugin.idle();

    const auto played = playFromStart (plugin, 0.0);
    return played.empty() ? 0 : played.front().note;
}

/** The compile of a restore on another thread than JUCE's message thread comes a moment
    later, through that thread: waits until the first note is the expected one. */
bool soundsWithin (HostedPlugin& plugin, int expectedFirstNote, bool idle)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (10);

    while (firstNote (plugin, idle) != expectedFirstNote)
    {
        if (std::chrono::steady_clock::now() > deadline)
            return false;

        std::this_thread::sleep_for (std::chrono::milliseconds (2));
    }

    return true;
}

/** Note-ons of markers with one phoneme each: the notes in turn, one marker length apart. */
void expectMarkers (const std::vector<NoteOn>& played, const std::vector<int>& notes, double markerBeats, size_t count)
{
    ASSERT_GE (played.size(), count);

    for (size_t k = 0; k < count; ++k)
    {
        EXPECT_EQ (played[k].note, notes[k % notes.size()]) << "note-on " << k;
        EXPECT_NEAR (played[k].sample, static_cast<double> (k) * markerBeats * samplesPerBeat, 1.0) << "note-on " << k;
    }
}

std::string storedScript (const HostedPlugin& plugin)
{
    return attributeValue (stateText (plugin.getChunk()), "vek_script");
}
} // namespace

struct StoredMarkerCase
{
    int index;
    double markerBeats;

    friend void PrintTo (const StoredMarkerCase& c, std::ostream* os) { *os << "stored index " << c.index; }
};

class RestoreWithoutWindow : public ::testing::TestWithParam<StoredMarkerCase> {};

// No window was ever open, and JUCE's message thread is its own, not the host's.
TEST_P (RestoreWithoutWindow, PlaysTheRestoredScriptAtItsMarkerLength)
{
    const auto& c = GetParam();
    HostedPlugin plugin { vekLibrary(), 44100.0, blockSize };
    plugin.resume();

    plugin.setChunk (makeStateBlock (stateWith ("a / e / i", c.index)));
    const auto restored = plugin.getChunk();

    ASSERT_TRUE (soundsWithin (plugin, a, false));
    expectMarkers (playFromStart (plugin, 6 * c.markerBeats), { a, e, i }, c.markerBeats, 6);

    // The compile is no edit: no "SaveTrigger" change, nothing written into the state.
    EXPECT_EQ (plugin.getAutomationCount (saveTriggerIndex), 0);
    EXPECT_EQ (plugin.getChunk(), restored);
}

INSTANTIATE_TEST_SUITE_P (Table, RestoreWithoutWindow, ::testing::Values (
    StoredMarkerCase { 0, 0.25 },
    StoredMarkerCase { 3, 2.0 },
    StoredMarkerCase { 7, 1.0 }));   // no valid choice: one beat, as in the window

//==============================================================================
enum class RestoreFrom { guiThread, workerThread };

struct OpenWindowCase
{
    const char* what;
    RestoreFrom thread;
    bool flipsASwitch;   // one that changes no note here: the script has no plosive

    friend void PrintTo (const OpenWindowCase& c, std::ostream* os) { *os << c.what; }
};

class RestoreWithOpenWindow : public ::testing::TestWithParam<OpenWindowCase>
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (windowManagerAtomsCreated()) << "the window needs an X server";
        plugin.resume();
        plugin.setChunk (makeStateBlock (stateWith ("a / e", 2)));
        ASSERT_TRUE (plugin.openEditor (window.getId()));
        HostWindow::sync();
        idleFor (std::chrono::milliseconds (100));
    }

    /** Lets the window's timer tick meanwhile, as a host's GUI loop does. */
    void idleFor (std::chrono::milliseconds time)
    {
        for (const auto end = std::chrono::steady_clock::now() + time; std::chrono::steady_clock::now() < end;)
        {
            plugin.idle();
            std::this_thread::sleep_for (std::chrono::milliseconds (5));
        }
    }

    HostedPlugin plugin { vekLibrary(), 44100.0, blockSize };
    HostWindow window { 720, 764 };
};

TEST_P (RestoreWithOpenWindow, IsTakenByTheWindowAndNotOverwrittenByItsNextCompile)
{
    const auto& c = GetParam();
    ASSERT_EQ (firstNote (plugin, true), a);

    const auto state = makeStateBlock (stateWith ("o / u / i", 2, c.flipsASwitch ? "<PARAM id=\"vek_enable_plosives_\" value=\"1\"/>" : ""));

    if (c.thread == RestoreFrom::workerThread)
    {
        std::thread ([&] { plugin.setChunk (state); }).join();

        // The open window makes the host's GUI thread JUCE's message thread: nothing has run there yet.
        EXPECT_EQ (firstNote (plugin, false), a);
    }
    else
    {
        plugin.setChunk (state);
    }

    ASSERT_TRUE (soundsWithin (plugin, o, true));
    idleFor (std::chrono::milliseconds (150));
    EXPECT_EQ (storedScript (plugin), "o / u / i");

    // The host switches "Rückwärts" on: the window re-compiles and stores its text.
    plugin.setParameter (backwardsIndex, 1.0f);
    idleFor (std::chrono::milliseconds (100));

    EXPECT_EQ (storedScript (plugin), "o / u / i");
    expectMarkers (playFromStart (plugin, 3.0), { i, u, o }, 1.0, 3);

    // Closing the window keeps the last sequence.
    plugin.closeEditor();
    expectMarkers (playFromStart (plugin, 3.0), { i, u, o }, 1.0, 3);
}

INSTANTIATE_TEST_SUITE_P (Table, RestoreWithOpenWindow, ::testing::Values (
    OpenWindowCase { "GuiThread", RestoreFrom::guiThread, false },
    OpenWindowCase { "GuiThreadFlippingASwitch", RestoreFrom::guiThread, true },
    OpenWindowCase { "WorkerThreadFlippingASwitch", RestoreFrom::workerThread, true }),
    [] (const auto& info) { return std::string (info.param.what); });
