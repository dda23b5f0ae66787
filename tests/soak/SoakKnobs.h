#pragma once

#include "SoakInstance.h"

#include <atomic>
#include <memory>
#include <random>
#include <vector>

/** A thread that moves the parameters of all instances at random through setParameter, as a
    host's automation or a control surface does, apart from the thread that processes. An
    instance whose parameter gate is held is left alone for the moment. */
class SoakKnobs
{
public:
    SoakKnobs (std::vector<std::unique_ptr<SoakInstance>>& instances, unsigned seed);

    /** Moves parameters until stop becomes true. */
    void run (const std::atomic<bool>& stop);

    long getNumChanges() const noexcept     { return numChanges; }

private:
    float randomValue();

    std::vector<std::unique_ptr<SoakInstance>>& instances;
    std::mt19937 random;
    long numChanges = 0;
};
