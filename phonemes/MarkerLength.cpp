/*
 * Maps a marker-length choice index to beats.
 */
#include "MarkerLength.h"

#include <cmath>

double markerLengthForIndex (int itemIndex) noexcept
{
    if (itemIndex < 0 || itemIndex > 4)
        return 1.0;

    // For example, index 2 gives 2^2 / 4 = 1 beat.
    return std::pow (2.0, itemIndex) / 4.0;
}
