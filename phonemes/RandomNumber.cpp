/*
 * Reduces each std::rand() draw to 0..32767 by taking a remainder.
 */
#include "RandomNumber.h"

#include <cstdlib>

int randomNumber() noexcept
{
    return std::rand() % (randomNumberMax + 1);
}
