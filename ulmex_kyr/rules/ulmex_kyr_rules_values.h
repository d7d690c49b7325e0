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

// n x value for the item counts (n is 1 + a relic count, at most 5).
inline long long Times(unsigned long dwTimes, long long qwValue) { return static_cast<long long>(dwTimes) * qwValue; }

inline int Clamp(int iValue, int iMinimum, int iMaximum)
{
    return iValue < iMinimum ? iMinimum : (iValue > iMaximum ? iMaximum : iValue);
}
} // namespace kyrrules
