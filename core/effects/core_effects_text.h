// The words of the effect text form (flags, motion kinds, critical data) and
// the small readers the effect loaders share. Internal to the effects area.
#pragma once

#include "core_file_saver.h"
#include "core_system_textvalues.h"

#include <cmath>
#include <cwchar>
#include <cfloat>
#include <cstdlib>

namespace EffectsText
{
struct SWord
{
    const wchar_t* lpWord;
    unsigned long dwValue;
};

// Flag words in table order (the order they are written in); a null word
// ends each table.
inline const SWord kPhysicsWords[] = {
    {L"gravity", 0x1}, {L"shadowparticles", 0x2}, {L"locktoparent", 0x4}, {L"bounce", 0x8}, {L"pointgravity", 0x10},
    {nullptr, 0},
};
inline const SWord kRenderWords[] = {
    {L"fadein", 0x1},           {L"fadeout", 0x2},          {L"fadelockred", 0x4},        {L"fadelockgreen", 0x8},
    {L"fadelockblue", 0x10},    {L"sizein", 0x20},          {L"sizeout", 0x40},           {L"doublewidth", 0x80},
    {L"doubleheight", 0x100},   {L"rotateable", 0x200},     {L"stretchtoend", 0x400},     {L"shrinktoground", 0x800},
    {L"colorfadered", 0x1000},  {L"colorfadegreen", 0x2000}, {L"colorfadeblue", 0x4000}, {L"additiveblend", 0x8000},
    {L"randompatchorder", 0x10000}, {L"aligntospeed", 0x20000}, {L"physicscontrolled", 0x80000},
    {nullptr, 0},
};
inline const SWord kFlareFlagWords[] = {
    {L"rotateable", 0x1}, {L"zoomable", 0x2}, {L"useszbuffer", 0x4}, {L"timedsize", 0x8}, {L"timedfade", 0x10},
    {nullptr, 0},
};

// Kind words. A word that begins another stands after it, so the longer
// one is found first ("circlexedge" before "circlex").
inline const SWord kEmitterMotionWords[] = {
    {L"none", 0},          {L"rotatex", 1},       {L"rotatey", 2},       {L"rotatez", 3},
    {L"movex", 4},         {L"movey", 5},         {L"movez", 6},         {L"shiver", 7},
    {L"sphere", 8},        {L"arcxz", 9},         {L"arcyz", 10},        {L"arcxy", 11},
    {L"exponent", 12},     {L"squarexz", 13},     {L"squareyz", 14},     {L"squarexy", 15},
    {L"squareedgexz", 16}, {L"squareedgeyz", 17}, {L"squareedgexy", 18}, {L"linex", 19},
    {L"liney", 20},        {L"linez", 21},        {L"circlexedge", 25},  {L"circleyedge", 26},
    {L"circlezedge", 27},  {L"circlex", 22},      {L"circley", 23},      {L"circlez", 24},
    {L"pentagramxz", 31},  {L"pentagramyz", 32},  {L"pentagramxy", 33},  {L"spline", 34},
    {nullptr, 0},
};
inline const SWord kParticleMotionWords[] = {
    {L"none", 0},    {L"shower", 1}, {L"speedx", 2}, {L"speedy", 3},    {L"speedz", 4},  {L"rotatex", 5},
    {L"rotatey", 6}, {L"rotatez", 7}, {L"arcxz", 8}, {L"arcyz", 9},     {L"arcxy", 10},  {L"fountain", 11},
    {L"nova", 12},   {nullptr, 0},
};
inline const SWord kCriticalTypeWords[] = {{L"numberspawned", 0}, {L"time", 1}, {nullptr, 0}};
inline const SWord kCriticalFunctionWords[] = {{L"none", 0}, {L"stop", 1}, {L"burst", 2}, {nullptr, 0}};

inline bool StartsWith(const wchar_t* lpText, const wchar_t* lpPrefix)
{
    return std::wcsncmp(lpText, lpPrefix, std::wcslen(lpPrefix)) == 0;
}

// The value of a keyword line: what follows its first blank or tab ("" when
// it has none).
inline const wchar_t* Value(const wchar_t* lpLine)
{
    const wchar_t* p = std::wcspbrk(lpLine, L" \t");
    return p ? p + 1 : lpLine + std::wcslen(lpLine);
}

// The bit of the first word the value begins with; 0 for none.
inline unsigned long FindWord(const SWord* lpTable, const wchar_t* lpValue)
{
    for (; lpTable->lpWord; ++lpTable)
        if (StartsWith(lpValue, lpTable->lpWord))
            return lpTable->dwValue;
    return 0;
}

// Sets the kind of the first word the value begins with; an unknown word
// leaves it as it was.
inline bool FindKind(const SWord* lpTable, const wchar_t* lpValue, int& dKind)
{
    for (; lpTable->lpWord; ++lpTable)
        if (StartsWith(lpValue, lpTable->lpWord))
        {
            dKind = static_cast<int>(lpTable->dwValue);
            return true;
        }
    return false;
}

inline const wchar_t* KindWord(const SWord* lpTable, int dKind)
{
    for (; lpTable->lpWord; ++lpTable)
        if (static_cast<int>(lpTable->dwValue) == dKind)
            return lpTable->lpWord;
    return nullptr;
}

// The square walks (28 to 30) have no words of their own and are written
// with those of the square edges (16 to 18).
inline const wchar_t* EmitterMotionWord(int dKind)
{
    if (dKind >= 28 && dKind <= 30)
        dKind -= 12;
    return KindWord(kEmitterMotionWords, dKind);
}

// Reads up to n numbers the way "%f" does, one after the other, stopping at
// the first that is missing; a number that is not finite in float (nan,
// inf, beyond the float range) stops the reading too. Gives how many were
// stored.
inline int ReadFloats(const wchar_t* p, float* lpOut, int n)
{
    for (int i = 0; i < n; ++i)
    {
        wchar_t* lpEnd = nullptr;
        double f = std::wcstod(p, &lpEnd);
        if (lpEnd == p || !std::isfinite(f) || std::fabs(f) > FLT_MAX)
            return i;
        lpOut[i] = static_cast<float>(f);
        p = lpEnd;
    }
    return n;
}

inline bool ReadUnsigned(const wchar_t* p, unsigned long& dwValue) { return CoreText::ReadUnsigned(p, dwValue); }

// One "<keyword>: <word>" line for every set bit that has a word.
inline void WriteFlagLines(CFile_Saver* lpSaver, const wchar_t* lpKeyword, const SWord* lpTable, unsigned long dwFlags)
{
    for (; lpTable->lpWord; ++lpTable)
        if (dwFlags & lpTable->dwValue)
            lpSaver->Write(0, L"%s: %s", lpKeyword, lpTable->lpWord);
}
} // namespace EffectsText
