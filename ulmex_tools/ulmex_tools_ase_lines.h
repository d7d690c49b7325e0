// The line rules every ASE block reader follows (private to the readers).
//
// - Inside a block, lines come from CFile_Parser::GetBlockLine: indentation
//   removed, a line beginning with "}" ends the block and is consumed, the
//   end of the data ends every open block. The brace that opens a block is
//   never looked for, and a nested block a reader does not know is not
//   skipped: its lines fall to that reader and its "}" ends it.
// - A keyword is the line's first word, whole and case-sensitive
//   (RecognizeWord). Each reader tests its keywords in table order against
//   the line as the earlier tests left it.
// - Dropping a word removes it and the blanks and tabs after it; a line
//   without a blank or tab is left unchanged (the rule of MoveString).
// - Numbers are read from the start of the text with the C conventions
//   ("%d", "%f"): leading white space skipped, optional sign, digits, "." and
//   an exponent for floats. A number that cannot be read leaves its member
//   unchanged. "Three in one scan" stops at the first unreadable number;
//   "one by one" reads a number, drops a word, reads the next and so on.
#pragma once

#include "core_file_parser.h"
#include "core_math_vector.h"
#include "core_system_text.h"
#include "core_templates.h"

#include <cstring>
#include <type_traits>

namespace AseLines
{
// A block reader's line: the buffer and the cursor at the current argument.
struct SLine
{
    wchar_t szText[Parser_LineSize];
    wchar_t* lpArg;

    // Next line of the block; false at its "}" or at the end of the data.
    bool Next(CFile_Parser* lpParser)
    {
        if (!lpParser->GetBlockLine(szText))
            return false;
        lpArg = szText;
        return true;
    }
    // The current text begins with the keyword (whole word).
    bool Is(const wchar_t* lpKeyword) const { return RecognizeWord(lpKeyword, lpArg) != 0; }
    // Drops the first word; false (text unchanged) when no blank or tab follows it.
    bool Drop();
    // Is() and then Drop(): the keyword's argument text is left current.
    bool Take(const wchar_t* lpKeyword)
    {
        if (!Is(lpKeyword))
            return false;
        Drop();
        return true;
    }
};

inline bool IsBlank(wchar_t c) { return c == L' ' || c == L'\t'; }

inline bool SLine::Drop()
{
    wchar_t* p = lpArg;
    while (*p && !IsBlank(*p))
        ++p;
    if (!*p)
        return false;
    while (IsBlank(*p))
        ++p;
    lpArg = p;
    return true;
}

// Upper bound of the lines left in the parser: its line ends plus one, up to
// dwEnough (so the count costs no more than the work it guards).
unsigned long RemainingLines(CFile_Parser* lpParser, unsigned long dwEnough);

// One number from the start of the text; false when none can be read.
bool ScanInt(const wchar_t*& p, unsigned long& dwValue);
bool ScanFloat(const wchar_t*& p, float& fValue);

inline void ReadInt(SLine& kLine, unsigned long& dwValue)
{
    const wchar_t* p = kLine.lpArg;
    ScanInt(p, dwValue);
}
inline void ReadFloat(SLine& kLine, float& fValue)
{
    const wchar_t* p = kLine.lpArg;
    ScanFloat(p, fValue);
}
// Integer with 0 when unreadable (counts and indices).
inline unsigned long ReadIndex(SLine& kLine)
{
    unsigned long dwValue = 0;
    ReadInt(kLine, dwValue);
    return dwValue;
}
// n floats in one scan.
inline void ScanFloats(SLine& kLine, float* const* lpValues, int n)
{
    const wchar_t* p = kLine.lpArg;
    for (int i = 0; i < n && ScanFloat(p, *lpValues[i]); ++i)
    {
    }
}
inline void ScanVector(SLine& kLine, CMath_Vector3& v)
{
    float* const lpValues[] = {&v.x, &v.y, &v.z};
    ScanFloats(kLine, lpValues, 3);
}
// n integers in one scan.
inline void ScanInts(SLine& kLine, unsigned long* const* lpValues, int n)
{
    const wchar_t* p = kLine.lpArg;
    for (int i = 0; i < n && ScanInt(p, *lpValues[i]); ++i)
    {
    }
}
// n floats one by one, a word dropped between two.
inline void ReadFloats(SLine& kLine, float* const* lpValues, int n)
{
    for (int i = 0; i < n; ++i)
    {
        if (i)
            kLine.Drop();
        ReadFloat(kLine, *lpValues[i]);
    }
}
inline void ReadVector(SLine& kLine, CMath_Vector3& v)
{
    float* const lpValues[] = {&v.x, &v.y, &v.z};
    ReadFloats(kLine, lpValues, 3);
}
// The index of the first word of the argument in the table; the member is
// left unchanged when the word is not in it.
template <unsigned long N> void ReadWord(SLine& kLine, const wchar_t* const (&lpTable)[N], unsigned long& dwValue)
{
    for (unsigned long i = 0; i < N; ++i)
        if (RecognizeWord(lpTable[i], kLine.lpArg))
        {
            dwValue = i;
            return;
        }
}

// Appends one element set to zero (values) or freshly constructed (objects);
// null when the list cannot grow. A long list grows by its own size, so
// filling it stays linear.
template <class T> T* Append(TArray<T>& kList)
{
    if (kList.GetNumItems() + 1 >= kList.GetCapacity() && kList.GetCapacity() > kList.GetGrowStep())
        kList.SetGrowStep(kList.GetCapacity());
    T* lpItem = kList.Add();
    if constexpr (std::is_trivially_copyable<T>::value)
        if (lpItem)
            std::memset(static_cast<void*>(lpItem), 0, sizeof(T));
    return lpItem;
}

// Makes the target a deep copy of the source; elements that cannot be
// created are left out.
template <class T, unsigned long Step> void CopyOwned(TPArray<T, Step>& kTarget, const TPArray<T, Step>& kSource)
{
    if (&kTarget == &kSource)
        return;
    kTarget.DeleteAll();
    for (unsigned long i = 0; i < kSource.GetNumItems(); ++i)
    {
        T* lpItem = kTarget.Add();
        if (lpItem)
            *lpItem = *kSource[i];
    }
}

// Reads a block up to its closing brace and stores nothing.
inline void SkipBlock(CFile_Parser* lpParser)
{
    SLine kLine;
    while (kLine.Next(lpParser))
    {
    }
}
} // namespace AseLines
