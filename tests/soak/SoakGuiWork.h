#pragma once

#include "SoakFaults.h"
#include "SoakInstance.h"

#include <memory>
#include <random>
#include <set>
#include <vector>

/** The soak's GUI thread: editor cycles (effEditGetRect, effEditOpen, effEditIdle,
    effEditClose) and state round trips, round by round over all instances, while the
    transport runs. Some editors stay open for a round, so several windows are open at once
    and others open and close beside them.

    A round trip saves a state, restores it into the same instance and saves again; now and
    then it restores the state into a fresh instance, or an older state of the instance
    into it, and saves. Every save must give back the restored bytes and keep the script.
    An older state is restored only while the instance's window is closed: an open window
    re-compiles when a restore flips a speech-defect switch, which moves "SaveTrigger".
*/
class SoakGuiWork
{
public:
    SoakGuiWork (const PluginLibrary& library, std::vector<std::unique_ptr<SoakInstance>>& instances,
                 SoakFaults& faults, unsigned seed);

    /** roundTripsPerInstance rounds with that many round trips and editorCyclesPerInstance
        editor cycles for every instance; the editor cycles are spread evenly over the rounds. */
    void run (int roundTripsPerInstance, int editorCyclesPerInstance);

    /** Lets the open editors' messages run: effEditIdle, when any editor is open. */
    void idle();

    void closeAllEditors();

    struct Counts { long editorCycles = 0, saves = 0, restores = 0, freshRestores = 0, olderRestores = 0, idles = 0; };
    const Counts& getCounts() const noexcept    { return counts; }

private:
    void editorCycle (std::size_t index, bool stayOpen);
    void roundTrip (std::size_t index, int number);
    Chunk save (std::size_t index, HostedPlugin& plugin);
    void restore (HostedPlugin& plugin, const Chunk& state);
    void expectRestored (std::size_t index, const Chunk& restored, const Chunk& saved, const char* how);
    void fault (std::size_t index, const std::string& what);

    const PluginLibrary& library;
    std::vector<std::unique_ptr<SoakInstance>>& instances;
    SoakFaults& faults;
    std::mt19937 random;
    std::set<std::size_t> openForARound;
    Counts counts;
};
