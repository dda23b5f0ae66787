#pragma once

#include <juce_events/juce_events.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstdint>

/** Starts JUCE's message manager once for the whole fuzzing run. It is never shut
    down: libFuzzer leaves through exit(), after JUCE's own statics are gone. */
inline void ensureJuceInitialised()
{
    static const auto initialised = (juce::initialiseJuce_GUI(), true);
    juce::ignoreUnused (initialised);
}

/** Reads the fuzzer's bytes front to back; runs dry with zeros. */
class FuzzInput
{
public:
    FuzzInput (const uint8_t* d, size_t n) : data (d), size (n) {}

    uint8_t byte() noexcept            { return pos < size ? data[pos++] : 0; }
    uint16_t word() noexcept           { const auto lo = byte(); return static_cast<uint16_t> (lo | (byte() << 8)); }
    bool empty() const noexcept        { return pos >= size; }
    size_t remaining() const noexcept  { return size - pos; }
    const uint8_t* rest() const noexcept { return data + pos; }

private:
    const uint8_t* data;
    size_t size;
    size_t pos = 0;
};

/** Fails the run loudly, so libFuzzer keeps the input that broke an invariant. */
inline void require (bool condition, const char* what)
{
    if (! condition)
    {
        std::fprintf (stderr, "invariant failed: %s\n", what);
        std::abort();
    }
}
