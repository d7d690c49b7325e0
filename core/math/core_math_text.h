// Reading numbers from block-text lines: the math types and keyframe
// channels store their values as blank-separated fields after a keyword.
#pragma once

#include <cwchar>

// The text after a keyword of dwKeywordLength characters and the blanks
// behind it.
inline const wchar_t* Math_SkipKeyword(const wchar_t* lpLine, size_t dwKeywordLength)
{
    const wchar_t* p = lpLine + dwKeywordLength;
    while (*p == L' ' || *p == L'\t')
        ++p;
    return p;
}

// Reads up to dwCount floats separated by blanks into lpOut and gives the
// number read; fields after the first that is not a number stay untouched.
inline unsigned long Math_ScanFloats(const wchar_t* lpText, float* lpOut, unsigned long dwCount)
{
    unsigned long n = 0;
    for (; n < dwCount; ++n)
    {
        wchar_t* lpEnd = nullptr;
        float f = std::wcstof(lpText, &lpEnd);
        if (lpEnd == lpText)
            break;
        lpOut[n] = f;
        lpText = lpEnd;
    }
    return n;
}

// 1 when the line begins with the text (a plain prefix test).
inline int Math_StartsWith(const wchar_t* lpLine, const wchar_t* lpText)
{
    return std::wcsncmp(lpLine, lpText, std::wcslen(lpText)) == 0 ? 1 : 0;
}
