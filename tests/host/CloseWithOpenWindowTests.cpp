// effClose with the window still open, without effEditClose first, as some hosts send it when
// a track is deleted, a project closed or the host shut down. JUCE's wrapper would then start
// its own message thread again while the window's native peer still exists, and that thread's
// repaint timer would read the peer as it is freed: a crash of the host, or a use after free
// in the sanitizer build, in some closes and not in others. Each case therefore closes many
// times, each time with a window timer waiting, as it is between two idle calls of a host.
// The same holds with an alert up, and for a close from a thread other than the GUI thread.
#include "editor/WindowManagerAtoms.h"
#include "host/FileDialogStandIn.h"
#include "host/HostTestSupport.h"
#include "host/HostWindow.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>

namespace
{
using namespace std::chrono_literals;

constexpr int closes = 100;
constexpr int blockSize = 512;

// The button of "a" in the window: the keyboard at 16, 462, its cell 2 (all rows, sorted by
// name) at 202, 22 and 91 by 23.
constexpr int phonemButtonX = 16 + 202 + 45, phonemButtonY = 462 + 22 + 11;

// "Laden" at 512, 216, 80 by 24, and the title of the alerts over script files.
constexpr int loadButtonX = 512 + 40, loadButtonY = 216 + 12;
constexpr auto scriptFileAlertTitle = "VEK Text Datei";

void idle (const HostedPlugin& plugin, int ticks)
{
    for (int i = 0; i < ticks; ++i)
    {
        plugin.idle();
        std::this_thread::sleep_for (2ms);
    }
}

bool hasNoteOn (const std::vector<HostMidiEvent>& events)
{
    for (const auto& event : events)
        if (event.bytes.size() == 3 && (event.bytes[0] & 0xf0) == 0x90 && event.bytes[2] > 0)
            return true;

    return false;
}

/** Whether the condition comes to hold within a few seconds, taking a step before each look. */
bool eventually (const std::function<bool()>& condition, const std::function<void()>& step)
{
    for (const auto deadline = std::chrono::steady_clock::now() + 5s; std::chrono::steady_clock::now() < deadline;)
    {
        step();

        if (condition())
            return true;
    }

    return false;
}

void pause()
{
    std::this_thread::sleep_for (2ms);
}

bool alertShowing()
{
    return HostWindow::showsWindowTitled (scriptFileAlertTitle);
}

/** Presses the button of "a" in the window and holds it; true once its note-on has been played. */
bool holdPhonemButton (HostedPlugin& plugin, const HostWindow& window)
{
    plugin.resume();
    window.pressLeftButton (phonemButtonX, phonemButtonY);
    return eventually ([&plugin] { return hasNoteOn (plugin.processBlock (blockSize)); },
                       [&plugin] { idle (plugin, 1); });
}

/** Two instances, each to have its window open in a host window of its own, and both to be
    closed with it still open. */
struct TwoOpenWindows
{
    TwoOpenWindows()
    {
        first->leaveEditorOpenOnClose();
        second.leaveEditorOpenOnClose();
    }

    /** Opens both windows; true when both opened. */
    bool open()
    {
        if (! first->openEditor (firstWindow.getId()) || ! second.openEditor (secondWindow.getId()))
            return false;

        HostWindow::sync();
        idle (second, 3);
        return true;
    }

    HostWindow firstWindow { 720, 764 }, secondWindow { 720, 764 };
    std::unique_ptr<HostedPlugin> first = std::make_unique<HostedPlugin> (vekLibrary(), 44100.0, blockSize);
    HostedPlugin second { vekLibrary(), 44100.0, blockSize };
};

/** Clicks "Laden", whose file dialog chooses a file that does not exist; true once the alert
    that refuses it is showing. */
bool showImportAlert (const HostedPlugin& plugin, const HostWindow& window)
{
    makeFileDialogsChooseAMissingFile();
    window.clickLeftButton (loadButtonX, loadButtonY);
    return eventually (alertShowing, [&plugin] { idle (plugin, 1); });
}

/** One instance in a window of its own: opened, `beforeClose`, then closed with the window
    still open. */
void closeWithWindowOpen (const std::function<void (HostedPlugin&, const HostWindow&)>& beforeClose)
{
    HostWindow window (720, 764);
    HostedPlugin plugin (vekLibrary(), 44100.0, blockSize);
    plugin.leaveEditorOpenOnClose();

    ASSERT_TRUE (plugin.openEditor (window.getId()));
    HostWindow::sync();
    idle (plugin, 3);

    beforeClose (plugin, window);

    // A host idles its windows a few dozen times a second, so at its close the window's
    // timers that came due since the last idle are waiting to be dispatched.
    std::this_thread::sleep_for (15ms);
}

void closeManyTimes (const std::function<void (HostedPlugin&, const HostWindow&)>& beforeClose)
{
    ASSERT_TRUE (windowManagerAtomsCreated()) << "the editor needs an X server";

    for (int i = 0; i < closes && ! ::testing::Test::HasFailure(); ++i)
    {
        SCOPED_TRACE ("close " + std::to_string (i));
        closeWithWindowOpen (beforeClose);
    }
}
} // namespace

TEST (HostCloseWithOpenWindow, JustOpened)
{
    closeManyTimes ([] (HostedPlugin&, const HostWindow&) {});
}

// A host that loads a project restores the state on a thread of its own while its GUI thread
// idles the window. The restore posts the compile of its script to the message thread, and
// the switch it turns on posts the update of its toggle; both may still be waiting at the close.
TEST (HostCloseWithOpenWindow, JustAfterARestoreOnAWorkerThread)
{
    const auto state = makeStateBlock (R"(<VEK vek_script="a uh / sch +" vek_marker_duration="1">)"
                                       R"(<PARAM id="vek_stutter1_" value="1"/></VEK>)");

    closeManyTimes ([&state] (HostedPlugin& plugin, const HostWindow&)
    {
        std::thread restore ([&plugin, &state] { plugin.setChunk (state); });
        idle (plugin, 2);
        restore.join();
    });
}

// A button held down is a component that JUCE's mouse input still tracks, and a note-off that
// the keyboard still owes, when the window goes.
TEST (HostCloseWithOpenWindow, WhileAPhonemButtonIsHeldDown)
{
    closeManyTimes ([] (HostedPlugin& plugin, const HostWindow& window)
    {
        EXPECT_TRUE (holdPhonemButton (plugin, window)) << "the press never reached the phoneme button";
    });
}

// Each instance keeps its own window: closing one instance with its window open leaves the
// other's window open and working, until that one closes with its window open as well.
TEST (HostCloseWithOpenWindow, OneOfTwoInstancesWithOpenWindows)
{
    ASSERT_TRUE (windowManagerAtomsCreated()) << "the editor needs an X server";
    TwoOpenWindows instances;
    ASSERT_TRUE (instances.open());
    instances.first.reset();

    EXPECT_TRUE (holdPhonemButton (instances.second, instances.secondWindow))
        << "the other instance's window no longer takes a press";
}

// Most hosts close the window before the instance; the window may also be opened again while
// open, or closed a second time. None of it may leave the window to be closed once more.
TEST (HostCloseWithOpenWindow, WindowClosedFirstOpenedTwiceOrClosedTwice)
{
    ASSERT_TRUE (windowManagerAtomsCreated()) << "the editor needs an X server";

    for (int i = 0; i < 20; ++i)
    {
        SCOPED_TRACE ("close " + std::to_string (i));
        HostWindow window (720, 764);
        HostedPlugin plugin (vekLibrary(), 44100.0, blockSize);

        ASSERT_TRUE (plugin.openEditor (window.getId()));
        HostWindow::sync();
        idle (plugin, 3);

        switch (i % 3)
        {
            case 0:     // as most hosts do: effEditClose, then effClose
                plugin.closeEditor();
                break;

            case 1:     // effEditOpen on an open window, then effClose with the new one open
                plugin.leaveEditorOpenOnClose();
                ASSERT_NE (plugin.dispatch (effEditOpen, 0, 0, reinterpret_cast<void*> (window.getId())), 0);
                idle (plugin, 3);
                break;

            default:    // effEditClose twice
                plugin.closeEditor();
                plugin.dispatch (effEditClose);
                break;
        }

        std::this_thread::sleep_for (15ms);
    }
}

//==============================================================================
// An alert is a modal component, and JUCE's effEditClose with one up only dismisses it and
// leaves the window to be deleted later. Either order of the host's closes must still close
// the window fully, with the alert, as with no alert up.
namespace
{
enum class CloseOrder
{
    instanceWithWindowOpen,     // effClose alone
    windowThenInstance          // effEditClose, then effClose
};

class HostCloseWithAnAlertUp : public ::testing::TestWithParam<CloseOrder>
{
};

/** Shows the import alert over the window; in the order that asks for it, then closes the
    window, with the window's timers due as between two idle calls. */
void showAlertThenClose (CloseOrder order, HostedPlugin& plugin, const HostWindow& window)
{
    ASSERT_TRUE (eventually ([] { return ! alertShowing(); }, pause)) << "the alert of the close before is still up";
    ASSERT_TRUE (showImportAlert (plugin, window)) << "no alert refused the import of a missing file";

    if (order == CloseOrder::windowThenInstance)
    {
        std::this_thread::sleep_for (15ms);
        plugin.closeEditor();
        EXPECT_TRUE (eventually ([&window] { return ! window.holdsAWindow(); }, pause)) << "the window stayed open";
        EXPECT_TRUE (eventually ([] { return ! alertShowing(); }, pause)) << "the alert stayed up";
    }
}
} // namespace

TEST_P (HostCloseWithAnAlertUp, ClosesTheWindowFully)
{
    closeManyTimes ([order = GetParam()] (HostedPlugin& plugin, const HostWindow& window)
    {
        showAlertThenClose (order, plugin, window);
    });
}

INSTANTIATE_TEST_SUITE_P (BothOrders, HostCloseWithAnAlertUp,
                          ::testing::Values (CloseOrder::instanceWithWindowOpen, CloseOrder::windowThenInstance),
                          [] (const ::testing::TestParamInfo<CloseOrder>& info)
                          {
                              return info.param == CloseOrder::instanceWithWindowOpen ? "InstanceWithWindowOpen"
                                                                                      : "WindowThenInstance";
                          });

//==============================================================================
// A host may close an instance on a thread other than its GUI thread, here while the GUI
// thread idles the other instance's window. The window then goes only under the message
// manager's lock, which the GUI thread grants as it dispatches JUCE's messages: until it
// does, the window stays and the close waits.
TEST (HostCloseWithOpenWindow, OneOfTwoInstancesFromAnotherThread)
{
    ASSERT_TRUE (windowManagerAtomsCreated()) << "the editor needs an X server";
    TwoOpenWindows instances;
    ASSERT_TRUE (instances.open());

    std::atomic<bool> closed { false };
    std::thread worker ([&instances, &closed]
    {
        instances.first.reset();
        closed = true;
    });

    std::this_thread::sleep_for (200ms);
    EXPECT_FALSE (closed) << "the close did not wait for the message manager's lock";
    EXPECT_TRUE (instances.firstWindow.holdsAWindow()) << "the window went without the message manager's lock";

    EXPECT_TRUE (eventually ([&closed] { return closed.load(); }, [&instances] { idle (instances.second, 1); }))
        << "the close never took the lock that the idling GUI thread grants";

    // The worker still uses the instance; it must end before anything here goes.
    while (! closed)
        idle (instances.second, 1);

    worker.join();
    EXPECT_FALSE (instances.firstWindow.holdsAWindow());
    EXPECT_TRUE (holdPhonemButton (instances.second, instances.secondWindow))
        << "the other instance's window no longer takes a press";
}
