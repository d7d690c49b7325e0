// Block helpers of the level's readers (internal to the level area). In the
// block text format a "{" line is an ordinary line and "}" ends the block
// being read, so a reader that meets a block it does not know reads it to
// its own "}" (counting nested ones) instead of letting that "}" end the
// block around it.
#pragma once

#include "core_file_parser.h"
#include "core_file_saver.h"
#include "core_system_text.h"

#include <cwchar>

namespace kyrlevel
{
// The log, or a saver with no file (its writes go nowhere) when there is none.
inline CFile_Saver* Out()
{
    static CFile_Saver kNone;
    return Log ? Log : &kNone;
}

// The text after the keyword and the blanks that follow it.
inline const wchar_t* Rest(const wchar_t* lpLine, const wchar_t* lpKeyword)
{
    const wchar_t* p = lpLine + std::wcslen(lpKeyword);
    while (*p == L' ' || *p == L'\t')
        ++p;
    return p;
}

inline bool IsOpen(const wchar_t* lpLine) { return lpLine[0] == L'{' && lpLine[1] == 0; }

// Reads the lines of a block whose "{" was just read, up to its matching
// "}" or the end of the data.
inline void SkipOpenedBlock(CFile_Parser* lpParser)
{
    wchar_t szLine[Parser_LineSize];
    unsigned long dwDepth = 1;
    while (dwDepth)
    {
        szLine[0] = 0;
        if (lpParser->GetBlockLine(szLine) != Res_Ok)
        {
            if (szLine[0] != L'}')
                return; // the end of the data
            --dwDepth;
        }
        else if (IsOpen(szLine))
            ++dwDepth;
    }
}

// Reads a whole block (its "{" line first, after any blank lines) and drops
// it.
inline void SkipBlock(CFile_Parser* lpParser)
{
    wchar_t szLine[Parser_LineSize];
    szLine[0] = 0;
    Result eRead;
    do
    {
        szLine[0] = 0;
        eRead = lpParser->GetBlockLine(szLine);
    } while (eRead == Res_Ok && !szLine[0]); // blank lines before it
    if (eRead == Res_Ok && IsOpen(szLine))
        SkipOpenedBlock(lpParser);
}
} // namespace kyrlevel
