// Arithmetic of the combat and modification rules on record values: sums
// and products are formed in 64 bits and saturate at the 32-bit limits, so
// values from files or save games (up to the 32-bit extremes) cannot wrap
// around past the clamps that follow. Ordinary values are unchanged.
#pragma once

#include <climits>

namespace kyrrules
{
inline int Saturate(long long qwValue)
{
    if (qwValue > INT_MAX)
        return INT_MAX;
    if (qwValue < INT_MIN)
        return INT_MIN;
    return static_cast<int>(qwValue);
}

// iValue += qwDelta, saturated.
inline void Add(int& iValue, long long qwDelta) { iValue = Saturate(static_cast<long long>(iValue) + qwDelta); }
inline void Add(int& iValue, int iDelta)
{
    if (__builtin_add_overflow(iValue, iDelta, &iValue))
        iValue = iDelta > 0 ? INT_MAX : INT_MIN;
}

inline int Clamp(int iValue, int iMinimum, int iMaximum)
{
    return iValue < iMinimum ? iMinimum : (iValue > iMaximum ? iMaximum : iValue);
}
} // namespace kyrrules
