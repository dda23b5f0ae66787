// Eight instances of VEK.so in one host process under load: editors opening and closing,
// states saved and restored, parameters moved from another thread, and audio blocks of
// every size at every sample rate with a transport that starts, stops, jumps and loops.
#include "SoakAudio.h"
#include "SoakGuiWork.h"
#include "SoakKnobs.h"
#include "editor/WindowManagerAtoms.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <iostream>
#include <thread>

namespace
{
// Per instance; with eight instances the end checks ask for exactly 50 × 8 = 400 editor cycles and
// at least 200 × 8 = 1600 restores.
constexpr int roundTripsPerInstance = 200;
constexpr int editorCyclesPerInstance = 50;
// Parameter index whose automation count shows that opening an editor moved "SaveTrigger".
constexpr int saveTriggerIndex = 19;

// One script per instance: markers, holds, pauses, umlauts, unknown words, a lone phoneme,
// many words in one marker, many markers.
const char* const scripts[] = {
    "h a l oh / w e l t",
    "sch + ü ss / - / k u ch e n / + +",
    "a",
    "d ie / r oh s e / i s t / r oh t / unbekannt / - - / m a ng",
    "b p d t k g m n ng l r f w s ss sch ch x h j",
    "ä2 o2 u2 y th th2 r2 r3 w2 k2 h5 / l2 l3 l4 / h2 h3 h4 a2 a3",
    "öh / ö / üh / ü / äh? / ä / e2 / er / eh / ie / oh / uh",
    "- / t + / - + / s - s / + / k",
};

std::vector<std::unique_ptr<SoakInstance>> createInstances()
{
    std::vector<std::unique_ptr<SoakInstance>> instances;
    // Marker durations cycle from 0 to 4, giving the eight scripts 0, 1, 2, 3, 4, 0, 1, 2.
    int markerDuration = 0;

    for (const auto* script : scripts)
        instances.push_back (std::make_unique<SoakInstance> (vekLibrary(), script, markerDuration++ % 5));

    return instances;
}

// Prints totals only; pass or fail rests on the faults and counts checked after it.
void print (const SoakAudio::Counts& audio, const SoakGuiWork::Counts& gui, long parameterChanges, double seconds)
{
    const auto& t = audio.transport;
    std::cout << "soak: " << seconds << " s, " << audio.blocks << " blocks (" << audio.samples << " samples) in "
              << audio.phases << " phases;";

    for (const auto& [size, count] : audio.blocksBySize)
        std::cout << " " << count << " of " << size;

    std::cout << "\nsoak: " << audio.stoppedBlocksChecked << " stopped blocks checked, " << audio.incomingEvents
              << " incoming events; transport: " << t.starts << " starts, " << t.preRolls << " pre-rolls, "
              << t.stops << " stops, " << t.jumps << " jumps, " << t.loopBacks << " loop-backs, "
              << t.tempoChanges << " tempo changes; " << audio.stackedNoteOns << " stacked note-ons"
              << "\nsoak: " << gui.editorCycles << " editor cycles, " << gui.idles << " idles, " << gui.saves
              << " saves, " << gui.restores << " restores (" << gui.freshRestores << " into fresh instances, "
              << gui.olderRestores << " of older states); " << parameterChanges << " parameter changes" << std::endl;
}
} // namespace

TEST (HostSoak, EightInstancesStayConsistentUnderLoad)
{
    // Without the window manager atoms no editor can open, so the test stops here.
    ASSERT_TRUE (windowManagerAtomsCreated()) << "the soak opens editors and needs an X server";
    const auto startTime = std::chrono::steady_clock::now();

    auto instances = createInstances();
    SoakFaults faults;
    SoakGuiWork gui (vekLibrary(), instances, faults, 3);

    // Each editor compiled its script as it opened, and moved "SaveTrigger" doing so.
    for (int i = 0; i < 5; ++i)
        gui.idle();

    // Editors close before audio starts; each instance's automation count must then show the
    // "SaveTrigger" move.
    gui.closeAllEditors();

    for (const auto& instance : instances)
        ASSERT_GE (instance->plugin.getAutomationCount (saveTriggerIndex), 1) << instance->script;

    // The audio engine is seeded with 1.
    SoakAudio audio (instances, faults, 1);
    SoakKnobs knobs (instances, 2);
    std::atomic<bool> guiDone { false }, audioDone { false };

    std::thread audioThread ([&]
    {
        try
        {
            // Every phase plays once, then phases keep cycling while the GUI thread is still
            // working.
            audio.run (soakPhases (VEK_SOAK_BLOCKS_PER_PHASE), [&guiDone] { return ! guiDone.load(); });
        }
        catch (const std::exception& e)
        {
            // An exception becomes a fault, so the thread still ends normally and the test reports
            // it.
            faults.add (std::string ("audio thread: ") + e.what());
        }

        // audioDone is what ends the knob thread, so it is set after audio stops in every case,
        // failed or not.
        audioDone.store (true);
    });

    std::thread knobThread ([&] { knobs.run (audioDone); });

    // GUI work runs on this thread; guiDone is set only when it finishes, and audio is joined
    // before knobs because the knob thread stops on audioDone.
    gui.run (roundTripsPerInstance, editorCyclesPerInstance);
    guiDone.store (true);
    audioThread.join();
    knobThread.join();

    const auto seconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - startTime).count();
    print (audio.getCounts(), gui.getCounts(), knobs.getNumChanges(), seconds);

    // describe lists every fault collected by any thread.
    EXPECT_EQ (faults.count(), 0) << faults.describe();
    EXPECT_EQ (gui.getCounts().editorCycles, editorCyclesPerInstance * static_cast<long> (instances.size()));
    EXPECT_GE (gui.getCounts().restores, roundTripsPerInstance * static_cast<long> (instances.size()));

    for (const auto& instance : instances)
    {
        SCOPED_TRACE (instance->script);
        // Each instance played at least one note-on from its sequence.
        EXPECT_GT (instance->sequenceNotes.getNumNoteOns(), 0);
        // The saved chunk still holds the instance's own script after all the saves and restores.
        EXPECT_EQ (attributeValue (stateText (instance->plugin.getChunk()), "vek_script"), instance->script);
    }
}
