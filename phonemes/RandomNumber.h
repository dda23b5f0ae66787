#pragma once

/** One draw from the C runtime's generator, reduced to 0..32767.

    Probabilities and random picks are defined on that range; glibc's rand()
    reaches 2^31 - 1, so every draw of the plug-in goes through here. Each call
    consumes exactly one std::rand() value. The generator is never seeded here.
*/
int randomNumber() noexcept;

/** The largest value randomNumber() returns. */
constexpr int randomNumberMax = 32767;
