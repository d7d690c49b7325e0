// Line helpers shared by the game database's block readers (internal to the
// database area). A record's Load tests each block line against its
// keywords with RecognizeWord (whole first word, case-sensitive), drops the
// keyword and the blanks after it and scans the rest; a value that does not
// scan leaves the member as it was unless the record says otherwise.
#pragma once

#include "core_file_parser.h"
#include "core_system_text.h"

#include <cstdio>
#include <cwchar>
#include <string_view>
#include <unordered_map>

namespace kyrdb
{
// The text from p on past its blanks and tabs.
inline const wchar_t* SkipBlanks(const wchar_t* p)
{
    while (*p == L' ' || *p == L'\t')
        ++p;
    return p;
}

// The text after the keyword and the blanks and tabs that follow it.
inline const wchar_t* Rest(const wchar_t* lpLine, const wchar_t* lpKeyword)
{
    return SkipBlanks(lpLine + std::wcslen(lpKeyword));
}

// The length of the line's first word as RecognizeWord ends it: up to a
// blank, a tab, a new line or the end.
inline size_t WordLength(const wchar_t* lpLine)
{
    size_t n = 0;
    while (lpLine[n] && lpLine[n] != L' ' && lpLine[n] != L'\t' && lpLine[n] != L'\n')
        ++n;
    return n;
}

// A record's keywords found by the line's whole first word in one look-up,
// as testing each with RecognizeWord finds them (a block of many lines and
// keys would otherwise test every key on every line). Each keyword carries
// the number its reader gave it; the keywords must outlive the index.
class KeyIndex
{
public:
    // The first number given to a keyword stays.
    void Add(const wchar_t* lpKeyword, int iNumber) { kMap.emplace(lpKeyword, iNumber); }

    // The number of the keyword the line begins with, or -1; lpRest then
    // points after the keyword and its blanks.
    int Find(const wchar_t* lpLine, const wchar_t*& lpRest) const
    {
        const size_t n = WordLength(lpLine);
        if (!n)
            return -1;
        const auto it = kMap.find(std::wstring_view(lpLine, n));
        if (it == kMap.end())
            return -1;
        lpRest = SkipBlanks(lpLine + n);
        return it->second;
    }

private:
    std::unordered_map<std::wstring_view, int> kMap;
};

// True when the line begins with the keyword; lpRest then points after it.
inline bool Key(const wchar_t* lpLine, const wchar_t* lpKeyword, const wchar_t*& lpRest)
{
    if (!RecognizeWord(lpKeyword, lpLine))
        return false;
    lpRest = Rest(lpLine, lpKeyword);
    return true;
}

// One to nine decimal digits at the start of the text (a value that cannot
// overflow): their value, and the text after them. False for anything else.
inline bool ShortDigits(const wchar_t* lpText, unsigned long& dwValue, const wchar_t*& lpEnd)
{
    unsigned long v = 0;
    int n = 0;
    for (; n < 10 && lpText[n] >= L'0' && lpText[n] <= L'9'; ++n)
        v = v * 10 + static_cast<unsigned long>(lpText[n] - L'0');
    if (n == 0 || n == 10)
        return false;
    dwValue = v;
    lpEnd = lpText + n;
    return true;
}

// One "%u", "%d" or "%f"; false (the value untouched) when it does not scan.
// A short number is read without the scanner (most lines hold one), with
// the scanner's result; blanks before it, signs and long numbers go through
// swscanf.
inline bool ScanUnsigned(const wchar_t* lpText, unsigned long& dwValue)
{
    const wchar_t* lpEnd = nullptr;
    if (ShortDigits(lpText, dwValue, lpEnd))
        return true;
    unsigned int u = 0;
    if (swscanf(lpText, L"%u", &u) != 1)
        return false;
    dwValue = u;
    return true;
}
inline bool ScanInt(const wchar_t* lpText, int& iValue)
{
    unsigned long v = 0;
    const wchar_t* lpEnd = nullptr;
    const bool bNegative = lpText[0] == L'-';
    if (ShortDigits(lpText + (bNegative ? 1 : 0), v, lpEnd))
    {
        iValue = bNegative ? -static_cast<int>(v) : static_cast<int>(v);
        return true;
    }
    int i = 0;
    if (swscanf(lpText, L"%d", &i) != 1)
        return false;
    iValue = i;
    return true;
}
// "%u %u" or "%u %u %u" (iCount 2 or 3) into lpValues; the number of
// values scanned, as swscanf counts them. Short numbers apart by blanks
// are read without the scanner.
inline int ScanUnsigneds(const wchar_t* lpText, unsigned int* lpValues, int iCount)
{
    unsigned long kValues[3] = {0, 0, 0};
    const wchar_t* p = lpText;
    int i = 0;
    for (; i < iCount; ++i)
    {
        while (i > 0 && (*p == L' ' || *p == L'\t'))
            ++p;
        if (!ShortDigits(p, kValues[i], p))
            break;
    }
    if (i == iCount)
    {
        for (int j = 0; j < iCount; ++j)
            lpValues[j] = static_cast<unsigned int>(kValues[j]);
        return iCount;
    }
    return iCount == 2 ? swscanf(lpText, L"%u %u", &lpValues[0], &lpValues[1])
                       : swscanf(lpText, L"%u %u %u", &lpValues[0], &lpValues[1], &lpValues[2]);
}
// "%u %d" into dwFirst and iSecond; the number of values scanned, as
// swscanf counts them. Short numbers apart by blanks (the second with or
// without a minus) are read without the scanner.
inline int ScanUnsignedInt(const wchar_t* lpText, unsigned int& dwFirst, int& iSecond)
{
    unsigned long a = 0, b = 0;
    const wchar_t* p = lpText;
    if (ShortDigits(p, a, p))
    {
        p = SkipBlanks(p);
        const bool bNegative = *p == L'-';
        if (ShortDigits(p + (bNegative ? 1 : 0), b, p))
        {
            dwFirst = static_cast<unsigned int>(a);
            iSecond = bNegative ? -static_cast<int>(b) : static_cast<int>(b);
            return 2;
        }
    }
    return swscanf(lpText, L"%u %d", &dwFirst, &iSecond);
}
inline bool ScanFloat(const wchar_t* lpText, float& fValue)
{
    float f = 0;
    if (swscanf(lpText, L"%f", &f) != 1)
        return false;
    fValue = f;
    return true;
}

// Copies the rest of a line into a text of dwSize characters (cut to fit).
inline void CopyText(wchar_t* lpTarget, unsigned long dwSize, const wchar_t* lpText)
{
    std::wcsncpy(lpTarget, lpText, dwSize - 1);
    lpTarget[dwSize - 1] = 0;
}

// Calls fnLine with each line of the block at the read position, up to its
// "}" or the end; nothing without a parser.
template <class F> void ForEachBlockLine(CFile_Parser* lpParser, F fnLine)
{
    if (!lpParser)
        return;
    wchar_t szLine[Parser_LineSize];
    while (lpParser->GetBlockLine(szLine) == Res_Ok)
        fnLine(static_cast<const wchar_t*>(szLine));
}

// Reads and drops the lines of the block that follows a keyword line, up
// to its "}". As in every reader here the "{" line is an ordinary line.
inline void SkipBlock(CFile_Parser* lpParser)
{
    ForEachBlockLine(lpParser, [](const wchar_t*) {});
}
} // namespace kyrdb
