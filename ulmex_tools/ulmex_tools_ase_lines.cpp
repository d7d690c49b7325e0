// Numbers of the ASE line rules, read as the C runtime's "%d" and "%f" scans
// read them, without the cost of a formatted scan per number.
#include "ulmex_tools_ase_lines.h"

#include <cwchar>

namespace
{
inline bool IsSpace(wchar_t c) { return c == L' ' || (c >= L'\t' && c <= L'\r'); }
inline bool IsDigit(wchar_t c) { return c >= L'0' && c <= L'9'; }

const double kPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                          1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// The digits of a float: up to 19 significant digits and the power of ten
// that scales them. False when no digit was found.
struct SDecimal
{
    unsigned long long qwMantissa = 0;
    int iDigits = 0;
    int iExponent = 0;
};

bool ScanDigits(const wchar_t*& p, SDecimal& kDecimal)
{
    bool bAny = false;
    for (int iPart = 0; iPart < 2; ++iPart)
    {
        for (; IsDigit(*p); ++p)
        {
            bAny = true;
            unsigned d = static_cast<unsigned>(*p - L'0');
            if (kDecimal.qwMantissa == 0 && d == 0)
                kDecimal.iExponent -= iPart; // leading zeros only move the point
            else if (kDecimal.iDigits < 19)
            {
                kDecimal.qwMantissa = kDecimal.qwMantissa * 10 + d;
                ++kDecimal.iDigits;
                kDecimal.iExponent -= iPart;
            }
            else
                kDecimal.iExponent += 1 - iPart; // beyond precision: the exact path below is not taken
        }
        if (iPart == 0 && *p != L'.')
            break;
        if (iPart == 0)
            ++p;
    }
    return bAny;
}

// "e" or "E", optional sign and at least one digit; otherwise nothing is read.
int ScanExponent(const wchar_t*& p)
{
    if (*p != L'e' && *p != L'E')
        return 0;
    const wchar_t* q = p + 1;
    bool bNegative = *q == L'-';
    if (*q == L'+' || *q == L'-')
        ++q;
    if (!IsDigit(*q))
        return 0;
    int iValue = 0;
    for (; IsDigit(*q); ++q)
        if (iValue < 100000)
            iValue = iValue * 10 + (*q - L'0');
    p = q;
    return bNegative ? -iValue : iValue;
}
} // namespace

namespace AseLines
{
bool ScanInt(const wchar_t*& p, unsigned long& dwValue)
{
    const wchar_t* q = p;
    while (IsSpace(*q))
        ++q;
    bool bNegative = *q == L'-';
    if (*q == L'+' || *q == L'-')
        ++q;
    if (!IsDigit(*q))
        return false;
    unsigned long dwResult = 0; // wraps like the runtime's scan
    for (; IsDigit(*q); ++q)
        dwResult = dwResult * 10u + static_cast<unsigned long>(*q - L'0');
    dwValue = bNegative ? 0u - dwResult : dwResult;
    p = q;
    return true;
}

// Short decimals (the exporters' four or six places) are converted exactly
// by one multiplication or division of two exact doubles; longer texts go
// to the runtime's conversion. The double is then rounded to float, as the
// runtime's "%f" scan does.
bool ScanFloat(const wchar_t*& p, float& fValue)
{
    const wchar_t* q = p;
    while (IsSpace(*q))
        ++q;
    const wchar_t* lpStart = q;
    bool bNegative = *q == L'-';
    if (*q == L'+' || *q == L'-')
        ++q;
    SDecimal kDecimal;
    if (!ScanDigits(q, kDecimal))
        return false;
    int iExponent = kDecimal.iExponent + ScanExponent(q);
    double d;
    if (kDecimal.qwMantissa == 0)
        d = 0.0;
    else if (kDecimal.iDigits <= 15 && iExponent >= -22 && iExponent <= 22)
    {
        d = static_cast<double>(kDecimal.qwMantissa);
        d = iExponent < 0 ? d / kPowers[-iExponent] : d * kPowers[iExponent];
    }
    else
    {
        wchar_t szNumber[Parser_LineSize];
        size_t dwLength = static_cast<size_t>(q - lpStart);
        if (dwLength >= Parser_LineSize)
            dwLength = Parser_LineSize - 1;
        wmemcpy(szNumber, lpStart, dwLength);
        szNumber[dwLength] = 0;
        d = wcstod(szNumber, nullptr);
        bNegative = false; // the text carried its sign
    }
    fValue = static_cast<float>(bNegative ? -d : d);
    p = q;
    return true;
}
} // namespace AseLines

// Upper bound of the lines left in the parser: its line ends plus one, up to
// dwEnough (so the count costs no more than the work it guards).
unsigned long AseLines::RemainingLines(CFile_Parser* lpParser, unsigned long dwEnough)
{
    const unsigned char* p = lpParser->GetData();
    unsigned long dwSize = lpParser->GetSize(), dwOffset = lpParser->GetOffset();
    if (!p || dwOffset >= dwSize)
        return 0;
    unsigned long dwStep = lpParser->GetUnicode() ? 2 : 1, dwLines = 1;
    for (unsigned long i = dwOffset; i + dwStep <= dwSize && dwLines <= dwEnough; i += dwStep)
    {
        unsigned c = dwStep == 2 ? p[i] | (p[i + 1] << 8) : p[i];
        if (c == 10 || c == 13)
            ++dwLines;
    }
    return dwLines;
}
