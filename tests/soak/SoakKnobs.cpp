/*
 * Moves a random parameter of a random instance every 50 microseconds until stopped, skipping any
 * instance whose parameter gate another thread holds.
 */
#include "SoakKnobs.h"

#include <chrono>
#include <thread>

SoakKnobs::SoakKnobs (std::vector<std::unique_ptr<SoakInstance>>& i, unsigned seed)
    : instances (i), random (seed)
{
}

float SoakKnobs::randomValue()
{
    // The ends of the range now and then, as a switch or a slider at its stop sends them.
    switch (std::uniform_int_distribution<int> (0, 7) (random))
    {
        // Draws 0 to 7: one draw in eight gives 0, one in eight gives 1, and the other six give a
        // uniform value.
        case 0:  return 0.0f;
        case 1:  return 1.0f;
        default: return std::uniform_real_distribution<float> (0.0f, 1.0f) (random);
    }
}

void SoakKnobs::run (const std::atomic<bool>& stop)
{
    std::uniform_int_distribution<std::size_t> pickInstance (0, instances.size() - 1);

    while (! stop.load())
    {
        auto& instance = *instances[pickInstance (random)];
        // This is a try-lock, not a wait: while the GUI thread holds the gate, this pick is
        // dropped and the loop still sleeps before the next one.
        const std::unique_lock<std::mutex> gate (instance.parameterGate, std::try_to_lock);

        if (gate.owns_lock())
        {
            auto& plugin = instance.plugin;
            const auto index = std::uniform_int_distribution<int> (0, plugin.getNumParameters() - 1) (random);
            plugin.setParameter (index, randomValue());
            ++numChanges;
        }

        std::this_thread::sleep_for (std::chrono::microseconds (50));
    }
}
