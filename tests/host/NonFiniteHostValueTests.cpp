// NaN and the infinities sent through setParameter, as a broken automation lane sends them:
// each is ignored and the parameter keeps its value, for playback, the state and the window.
#include "editor/WindowManagerAtoms.h"
#include "host/HostTestSupport.h"
#include "host/HostWindow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <mutex>
#include <thread>

namespace
{
constexpr int blockSize = 512;

const float nonFiniteValues[] = { std::numeric_limits<float>::quiet_NaN(),
                                  std::numeric_limits<float>::infinity(),
                                  -std::numeric_limits<float>::infinity() };

/** Ends the program when the guarded calls do not return in time: an editor whose slider
    never settles keeps effEditIdle from returning, so the test would otherwise hang. */
class Watchdog
{
public:
    explicit Watchdog (std::chrono::seconds limit)
        : thread ([this, limit]
          {
              std::unique_lock<std::mutex> lock (mutex);

              if (! done.wait_for (lock, limit, [this] { return finished; }))
              {
                  std::fputs ("a host call of the editor did not return\n", stderr);
                  std::_Exit (1);
              }
          })
    {
    }

    ~Watchdog()
    {
        {
            const std::lock_guard<std::mutex> lock (mutex);
            finished = true;
        }

        done.notify_one();
        thread.join();
    }

private:
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    std::thread thread;
};

class HostNonFiniteValues : public ::testing::Test
{
protected:
    HostedPlugin plugin { vekLibrary(), 44100.0, blockSize };
    std::vector<float> before;

    // Every parameter away from its default, so that a fallback would show; the first block
    // sends the controllers for these values.
    void SetUp() override
    {
        for (int i = 0; i < plugin.getNumParameters(); ++i)
            plugin.setParameter (i, static_cast<float> (i + 1) / 25.0f);

        before = parameterValues (plugin);
        plugin.resume();
        plugin.transport.playing = true;
        plugin.processBlock (blockSize);
    }

    // Sends each value to each parameter and expects the value it had; `between` runs after each.
    void sendToEveryParameter (const std::function<void()>& between)
    {
        for (int i = 0; i < plugin.getNumParameters(); ++i)
        {
            const auto text = plugin.getParameterDisplay (i);

            for (auto value : nonFiniteValues)
            {
                SCOPED_TRACE (std::to_string (i) + " " + std::to_string (value));
                plugin.setParameter (i, value);
                between();

                EXPECT_EQ (plugin.getParameter (i), before[static_cast<size_t> (i)]);
                EXPECT_EQ (plugin.getParameterDisplay (i), text);
            }
        }
    }

    void expectNothingStoredOrSent()
    {
        auto text = stateText (plugin.getChunk());
        std::transform (text.begin(), text.end(), text.begin(), [] (unsigned char c) { return static_cast<char> (std::tolower (c)); });
        EXPECT_EQ (text.find ("nan"), std::string::npos) << text;
        EXPECT_EQ (text.find ("inf"), std::string::npos) << text;

        EXPECT_FALSE (sendsController (plugin.processBlock (blockSize)));
    }

    void idleFor (int ticks) const
    {
        for (int i = 0; i < ticks; ++i)
        {
            plugin.idle();
            std::this_thread::sleep_for (std::chrono::milliseconds (2));
        }
    }
};
} // namespace

TEST_F (HostNonFiniteValues, EveryParameterKeepsItsValue)
{
    sendToEveryParameter ([] {});
    expectNothingStoredOrSent();
    EXPECT_EQ (parameterValues (plugin), before);
}

TEST_F (HostNonFiniteValues, AnOpenWindowAndOneOpenedLaterKeepIdling)
{
    ASSERT_TRUE (windowManagerAtomsCreated()) << "the editor needs an X server";
    const Watchdog watchdog (std::chrono::seconds (60));
    HostWindow window (720, 764);

    ASSERT_TRUE (plugin.openEditor (window.getId()));
    HostWindow::sync();
    idleFor (5);

    // Opening the window re-compiles the script, which moves "SaveTrigger".
    before = parameterValues (plugin);
    sendToEveryParameter ([this] { idleFor (2); });
    idleFor (20);
    plugin.closeEditor();

    ASSERT_TRUE (plugin.openEditor (window.getId()));
    HostWindow::sync();
    idleFor (20);
    plugin.closeEditor();

    expectNothingStoredOrSent();
}
