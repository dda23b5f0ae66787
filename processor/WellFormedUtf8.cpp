#include "processor/WellFormedUtf8.h"

namespace
{
/** The number of continuation bytes after a lead byte, or -1 when it cannot start a sequence. */
int continuationBytes (unsigned char lead) noexcept
{
    if (lead < 0x80)                    return 0;
    if (lead >= 0xc2 && lead <= 0xdf)   return 1;   // C0 and C1 only start overlong forms
    if (lead >= 0xe0 && lead <= 0xef)   return 2;
    if (lead >= 0xf0 && lead <= 0xf4)   return 3;   // F5 and up lie beyond U+10FFFF
    return -1;
}

/** The range the byte after the lead must lie in: only there is the shortest form and the
    code point no higher than U+10FFFF. */
bool secondByteFits (unsigned char lead, unsigned char second) noexcept
{
    switch (lead)
    {
        case 0xe0:  return second >= 0xa0 && second <= 0xbf;
        case 0xf0:  return second >= 0x90 && second <= 0xbf;
        case 0xf4:  return second >= 0x80 && second <= 0x8f;
        default:    return second >= 0x80 && second <= 0xbf;
    }
}
} // namespace

bool isWellFormedUtf8 (const char* text, int numBytes) noexcept
{
    const auto* bytes = reinterpret_cast<const unsigned char*> (text);

    for (int i = 0; i < numBytes;)
    {
        const auto lead = bytes[i];
        const auto extra = continuationBytes (lead);

        if (lead == 0 || extra < 0 || extra >= numBytes - i)
            return false;

        if (extra > 0 && ! secondByteFits (lead, bytes[i + 1]))
            return false;

        for (int k = 2; k <= extra; ++k)
            if ((bytes[i + k] & 0xc0) != 0x80)
                return false;

        i += 1 + extra;
    }

    return true;
}
