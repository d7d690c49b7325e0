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

namespace kyrdb
{
// The text after the keyword and the blanks and tabs that follow it.
inline const wchar_t* Rest(const wchar_t* lpLine, const wchar_t* lpKeyword)
{
    const wchar_t* p = lpLine + std::wcslen(lpKeyword);
    while (*p == L' ' || *p == L'\t')
        ++p;
    return p;
}

// True when the line begins with the keyword; lpRest then points after it.
inline bool Key(const wchar_t* lpLine, const wchar_t* lpKeyword, const wchar_t*& lpRest)
{
    if (!RecognizeWord(lpKeyword, lpLine))
        return false;
    lpRest = Rest(lpLine, lpKeyword);
    return true;
}

// One "%u", "%d" or "%f"; false (the value untouched) when it does not scan.
inline bool ScanUnsigned(const wchar_t* lpText, unsigned long& dwValue)
{
    unsigned int u = 0;
    if (swscanf(lpText, L"%u", &u) != 1)
        return false;
    dwValue = u;
    return true;
}
inline bool ScanInt(const wchar_t* lpText, int& iValue)
{
    int i = 0;
    if (swscanf(lpText, L"%d", &i) != 1)
        return false;
    iValue = i;
    return true;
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

// Reads and drops the lines of the block that follows a keyword line, up
// to its "}". As in every reader here the "{" line is an ordinary line.
inline void SkipBlock(CFile_Parser* lpParser)
{
    wchar_t szLine[Parser_LineSize];
    while (lpParser->GetBlockLine(szLine) == Res_Ok)
    {
    }
}
} // namespace kyrdb
