/*
 * Collects faults from the soak's threads under one mutex: every add counts toward the total, only
 * the first maxKept descriptions are kept, and describe reports the total followed by those
 * descriptions.
 */
#include "SoakFaults.h"

void SoakFaults::add (const std::string& description)
{
    const std::lock_guard<std::mutex> guard (lock);

    if (first.size() < maxKept)
        first.push_back (description);

    ++total;
}

long SoakFaults::count() const
{
    const std::lock_guard<std::mutex> guard (lock);
    return total;
}

std::string SoakFaults::describe() const
{
    const std::lock_guard<std::mutex> guard (lock);
    std::string text = std::to_string (total) + " faults";

    for (const auto& description : first)
        text += "\n  " + description;

    return text;
}
