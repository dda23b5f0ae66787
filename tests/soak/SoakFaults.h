#pragma once

#include <mutex>
#include <string>
#include <vector>

/** The broken invariants of a soak, collected from all its threads: how many, and the
    first few descriptions. */
class SoakFaults
{
public:
    void add (const std::string& description);

    long count() const;
    std::string describe() const;

private:
    static constexpr std::size_t maxKept = 20;

    mutable std::mutex lock;
    std::vector<std::string> first;
    long total = 0;
};
