#pragma once

/** The marker length in beats for an item index of the marker-length choice.

    The indices 0 to 4 stand for "1/16", "1/8", "1/4", "1/2" and "1": 2 to the power of
    the index, divided by 4. Without a valid index (no choice made yet, or a stored index
    out of range) a marker lasts one beat. The window and a restored state both go
    through here, so that a restored project plays what its window would compile.
*/
double markerLengthForIndex (int itemIndex) noexcept;
