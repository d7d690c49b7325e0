// Reading the values of block text lines, shared by the loaders of typed
// values, data nodes and graphs. Depends on nothing but the C library, so
// the container headers can use it too.
#pragma once

#include <cstddef>

// Whether the line starts with the keyword as a whole word (followed by the
// end, a blank, a tab or a line feed); 0 for a null or empty keyword or
// line. Inline: every block-text loader tries several keywords on each line.
inline int RecognizeWord(const wchar_t* lpKeyword, const wchar_t* lpLine)
{
    if (!lpKeyword || !lpLine || !*lpKeyword || !*lpLine)
        return 0;
    unsigned long i = 0;
    for (; lpKeyword[i]; ++i)
        if (lpLine[i] != lpKeyword[i])
            return 0;
    const wchar_t c = lpLine[i];
    return c == 0 || c == L'\t' || c == L'\n' || c == L' ' ? 1 : 0;
}

namespace CoreText
{
// The value of a keyword line: what follows the keyword's dwKeywordLength
// characters and the blanks and tabs behind them.
inline const wchar_t* ValueAfter(const wchar_t* lpLine, size_t dwKeywordLength)
{
    const wchar_t* p = lpLine + dwKeywordLength;
    while (*p == L' ' || *p == L'\t')
        ++p;
    return p;
}

// Reads one number the way "%u" does: blanks, an optional sign, decimal
// digits, wrapping modulo 2^32 (so "-1" gives 0xFFFFFFFF). Moves p behind
// the number; gives false, with p and the value unchanged, when no digit
// follows.
inline bool ReadUnsigned(const wchar_t*& p, unsigned long& dwValue)
{
    const wchar_t* q = p;
    while (*q == L' ' || *q == L'\t')
        ++q;
    bool bNegative = false;
    if (*q == L'-' || *q == L'+')
        bNegative = *q++ == L'-';
    if (*q < L'0' || *q > L'9')
        return false;
    unsigned long v = 0;
    while (*q >= L'0' && *q <= L'9')
        v = v * 10u + static_cast<unsigned long>(*q++ - L'0');
    dwValue = bNegative ? 0u - v : v;
    p = q;
    return true;
}
} // namespace CoreText
