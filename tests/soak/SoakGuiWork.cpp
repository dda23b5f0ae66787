/*
 * Drives the GUI side of the soak round by round: each round first closes the editors left open by
 * the previous round, then for each instance may run an editor cycle, does a state round trip and
 * idles. A round trip holds the instance's parameter gate so the knob thread leaves that instance
 * alone, every save is checked to keep the script, and every restore must save back the same
 * bytes. The last few saved states are kept per instance for later restores of older states.
 */
#include "SoakGuiWork.h"

#include <chrono>
#include <thread>
#include <utility>

namespace
{
constexpr std::size_t olderStatesKept = 8;

// So that the editors' timers and the asynchronous updates have something to do in idle.
void pause()
{
    std::this_thread::sleep_for (std::chrono::milliseconds (1));
}
} // namespace

SoakGuiWork::SoakGuiWork (const PluginLibrary& l, std::vector<std::unique_ptr<SoakInstance>>& i,
                          SoakFaults& f, unsigned seed)
    : library (l), instances (i), faults (f), random (seed)
{
}

void SoakGuiWork::run (int roundTripsPerInstance, int editorCyclesPerInstance)
{
    // With 100 round trips and 10 editor cycles this is 10, so an instance gets an editor cycle
    // every tenth round.
    const auto roundsPerCycle = roundTripsPerInstance / editorCyclesPerInstance;

    for (int round = 0; round < roundTripsPerInstance; ++round)
    {
        const auto stillOpen = std::exchange (openForARound, {});

        for (const auto index : stillOpen)
            instances[index]->plugin.closeEditor();

        for (std::size_t index = 0; index < instances.size(); ++index)
        {
            // Adding the index staggers the instances: with 10 rounds per cycle, instance 3 cycles
            // at rounds 7, 17 and so on up to 97, and odd multiples (slot 10, 30, and so on) leave
            // its editor open until the next round begins.
            const auto slot = round + static_cast<int> (index);

            if (slot % roundsPerCycle == 0 && round / roundsPerCycle < editorCyclesPerInstance)
                editorCycle (index, (slot / roundsPerCycle) % 2 == 1);

            roundTrip (index, round);
            idle();
        }
    }

    closeAllEditors();
}

void SoakGuiWork::editorCycle (std::size_t index, bool stayOpen)
{
    auto& instance = *instances[index];

    if (! instance.openEditor())
        fault (index, "the editor did not open");

    ++counts.editorCycles;

    // Two short pauses with idles give the freshly opened editor's timers and asynchronous updates
    // time to run before it closes.
    for (int i = 0; i < 2; ++i)
    {
        pause();
        idle();
    }

    if (stayOpen)
        openForARound.insert (index);
    else
        instance.plugin.closeEditor();
}

void SoakGuiWork::idle()
{
    // Only the first instance with an open editor is idled; with no editor open nothing is
    // dispatched.
    for (auto& instance : instances)
    {
        if (instance->plugin.isEditorOpen())
        {
            // One call dispatches the messages of every instance.
            instance->plugin.idle();
            ++counts.idles;
            return;
        }
    }
}

void SoakGuiWork::closeAllEditors()
{
    for (auto& instance : instances)
        instance->plugin.closeEditor();

    openForARound.clear();
}

void SoakGuiWork::roundTrip (std::size_t index, int number)
{
    auto& instance = *instances[index];
    auto& plugin = instance.plugin;
    // Held for the whole round trip; the knob thread only try-locks it, so it skips this instance
    // meanwhile.
    const std::lock_guard<std::mutex> gate (instance.parameterGate);

    const auto saved = save (index, plugin);
    restore (plugin, saved);
    expectRestored (index, save (index, plugin), saved, "into the same instance");

    // Every tenth round trip, starting with number 3 (3, 13, 23 and so on), also restores into a
    // throwaway instance.
    if (number % 10 == 3)
    {
        HostedPlugin fresh (library);
        restore (fresh, saved);
        expectRestored (index, save (index, fresh), saved, "into a fresh instance");
        ++counts.freshRestores;
    }

    auto& older = instance.savedStates;

    // Round trips 1, 6, 11 and so on restore one kept older state, chosen at random.
    if (number % 5 == 1 && ! older.empty() && ! plugin.isEditorOpen())
    {
        const auto& state = older[std::uniform_int_distribution<std::size_t> (0, older.size() - 1) (random)];
        restore (plugin, state);
        expectRestored (index, save (index, plugin), state, "(an older state)");
        ++counts.olderRestores;
    }

    // The state saved at the start of this round trip is kept, not the older one restored after
    // it; past eight, the oldest is dropped.
    older.push_back (saved);

    if (older.size() > olderStatesKept)
        older.pop_front();
}

Chunk SoakGuiWork::save (std::size_t index, HostedPlugin& plugin)
{
    auto state = plugin.getChunk();
    ++counts.saves;

    // The script read back from the state's vek_script attribute must equal the instance's own
    // script.
    if (attributeValue (stateText (state), "vek_script") != instances[index]->script)
        fault (index, "a saved state lost the script: " + stateText (state));

    return state;
}

void SoakGuiWork::restore (HostedPlugin& plugin, const Chunk& state)
{
    plugin.setChunk (state);
    ++counts.restores;
}

void SoakGuiWork::expectRestored (std::size_t index, const Chunk& restored, const Chunk& saved, const char* how)
{
    // The two chunks are compared byte for byte.
    if (restored != saved)
        fault (index, std::string ("a state restored ") + how + " saved differently:\n    saved    "
                        + stateText (saved) + "\n    restored " + stateText (restored));
}

void SoakGuiWork::fault (std::size_t index, const std::string& what)
{
    faults.add ("instance " + std::to_string (index) + ": " + what);
}
