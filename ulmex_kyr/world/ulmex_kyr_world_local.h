// Pieces shared by the world's sources (not part of its interface).
#pragma once

#include "core_file_saver.h"

#include <cwchar>

namespace kyrworld
{
// The log, or a saver with no file (its writes go nowhere) when there is none.
inline CFile_Saver* Out()
{
    static CFile_Saver kNone;
    return Log ? Log : &kNone;
}

// A bounded copy that always ends with its zero (nothing for size 0).
inline void CopyText(wchar_t* lpTo, unsigned long dwSize, const wchar_t* lpFrom)
{
    if (!lpTo || !dwSize)
        return;
    unsigned long i = 0;
    for (; lpFrom && lpFrom[i] && i + 1 < dwSize; ++i)
        lpTo[i] = lpFrom[i];
    lpTo[i] = 0;
}
} // namespace kyrworld
