// Block helpers of the level's readers (internal to the level area). In the
// block text format a "{" line is an ordinary line and "}" ends the block
// being read, so a reader that meets a block it does not know reads it to
// its own "}" (counting nested ones) instead of letting that "}" end the
// block around it.
#pragma once

#include "core_file_parser.h"
#include "core_file_saver.h"
#include "core_math_text.h"
#include "core_math_vectorspace.h"
#include "core_system_guid.h"
#include "core_system_text.h"

#include <cwchar>
#include <cwctype>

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

// Numbers as a level file writes them ("-12.500000") are read here; any
// other form (exponents, long digit runs, hex, inf, nan) by wcstof. Same
// contract as Math_ScanFloats: the count read, up to the first text that is
// no number.
inline unsigned long ScanFloats(const wchar_t* lpText, float* lpOut, unsigned long dwCount)
{
    static const double kTens[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                   1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    unsigned long n = 0;
    for (; n < dwCount; ++n)
    {
        const wchar_t* p = lpText;
        while (*p == L' ' || *p == L'\t')
            ++p;
        const int bNegative = *p == L'-';
        if (*p == L'-' || *p == L'+')
            ++p;
        unsigned long long qwDigits = 0;
        int iDigits = 0, iFraction = 0, bPoint = 0;
        for (;; ++p)
        {
            if (*p >= L'0' && *p <= L'9')
            {
                qwDigits = qwDigits * 10 + static_cast<unsigned long long>(*p - L'0');
                ++iDigits;
                iFraction += bPoint;
            }
            else if (*p == L'.' && !bPoint)
                bPoint = 1;
            else
                break;
        }
        const wchar_t c = *p;
        const int bPlain = iDigits > 0 && iDigits <= 15 && c != L'e' && c != L'E' && c != L'x' && c != L'X' &&
                           c != L'p' && c != L'P' && !std::iswalnum(c);
        if (bPlain)
        {
            const double d = static_cast<double>(qwDigits) / kTens[iFraction];
            lpOut[n] = static_cast<float>(bNegative ? -d : d);
            lpText = p;
            continue;
        }
        wchar_t* lpEnd = nullptr;
        const float f = std::wcstof(lpText, &lpEnd);
        if (lpEnd == lpText)
            break;
        lpOut[n] = f;
        lpText = lpEnd;
    }
    return n;
}

// CMath_VectorSpace::Load with the numbers read by ScanFloats: the block's
// "position:", "right:", "up:", "front:" and "data:" lines (all four
// vectors); fields a line does not give keep their values.
inline void LoadVectorSpace(CFile_Parser* lpParser, CMath_VectorSpace& vs)
{
    CMath_Vector3* const kAll[4] = {&vs.kPosition, &vs.kRight, &vs.kUp, &vs.kFront};
    struct SField
    {
        const wchar_t* lpKeyword;
        unsigned long dwLength, dwFirst, dwVectors;
    };
    static const SField kFields[] = {
        {L"data:", 5, 0, 4}, {L"position:", 9, 0, 1}, {L"right:", 6, 1, 1}, {L"up:", 3, 2, 1}, {L"front:", 6, 3, 1},
    };
    wchar_t szLine[Parser_LineSize];
    while (lpParser->GetBlockLine(szLine) == Res_Ok)
        for (const SField& kField : kFields)
        {
            if (!RecognizeWord(kField.lpKeyword, szLine))
                continue;
            float fValues[12];
            for (unsigned long v = 0; v < kField.dwVectors; ++v)
                for (int i = 0; i < 3; ++i)
                    fValues[v * 3 + i] = kAll[kField.dwFirst + v]->f[i];
            ScanFloats(Math_SkipKeyword(szLine, kField.dwLength), fValues, kField.dwVectors * 3);
            for (unsigned long v = 0; v < kField.dwVectors; ++v)
                *kAll[kField.dwFirst + v] = CMath_Vector3(fValues + v * 3);
            break;
        }
}

// CSys_Guid::CreateFromString, with the 36-character form a level file
// writes read here.
inline void ReadGuid(CSys_Guid& kGuid, const wchar_t* lpText)
{
    auto Hex = [](const wchar_t* p, int n, unsigned long& dwOut) {
        dwOut = 0;
        for (int i = 0; i < n; ++i)
        {
            const wchar_t c = p[i];
            unsigned long d;
            if (c >= L'0' && c <= L'9')
                d = static_cast<unsigned long>(c - L'0');
            else if (c >= L'a' && c <= L'f')
                d = static_cast<unsigned long>(c - L'a' + 10);
            else if (c >= L'A' && c <= L'F')
                d = static_cast<unsigned long>(c - L'A' + 10);
            else
                return false;
            dwOut = dwOut * 16 + d;
        }
        return true;
    };
    unsigned long v[10];
    const bool bCanonical = std::wcslen(lpText) == 36 && lpText[8] == L'-' && lpText[13] == L'-' &&
                            lpText[18] == L'-' && lpText[23] == L'-' && Hex(lpText, 8, v[0]) &&
                            Hex(lpText + 9, 4, v[1]) && Hex(lpText + 14, 4, v[2]) && Hex(lpText + 19, 4, v[3]) &&
                            Hex(lpText + 24, 2, v[4]) && Hex(lpText + 26, 2, v[5]) && Hex(lpText + 28, 2, v[6]) &&
                            Hex(lpText + 30, 2, v[7]) && Hex(lpText + 32, 2, v[8]) && Hex(lpText + 34, 2, v[9]);
    if (!bCanonical)
    {
        kGuid.CreateFromString(lpText, static_cast<unsigned long>(std::wcslen(lpText)));
        return;
    }
    kGuid.dwData1 = v[0];
    kGuid.wData2 = static_cast<unsigned short>(v[1]);
    kGuid.wData3 = static_cast<unsigned short>(v[2]);
    kGuid.wData4 = static_cast<unsigned short>(v[3]);
    for (int i = 0; i < 6; ++i)
        kGuid.bData5[i] = static_cast<unsigned char>(v[4 + i]);
}
} // namespace kyrlevel
