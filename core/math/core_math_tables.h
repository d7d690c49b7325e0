// Scalar math: lookup tables filled once at start-up, the C runtime's random
// numbers through tables, stateless seeded random numbers, interpolation,
// remapping and grid rounding.
#pragma once

#include "core_math_vector.h"

// Fills every table; called once by library start-up. Always Res_Ok.
CORE_API Result Math_InitLookupTables();

// Table look-ups; the index must be below 1000 (not checked).
CORE_API unsigned long Math_GetPrime(unsigned long dwIndex);
CORE_API float Math_GetSin(unsigned long dwIndex);
CORE_API float Math_GetCos(unsigned long dwIndex);
CORE_API float Math_GetTan(unsigned long dwIndex);
CORE_API float Math_GetHalfCos(unsigned long dwIndex);

// Random numbers from the tables: 0..1, and -1..1.
CORE_API float Math_GetRand(unsigned long n);
CORE_API float Math_GetRand();
CORE_API float Math_GetNegRand();
CORE_API CMath_Vector3 Math_GetRandVector();

// Stateless: the same seed always gives the same value.
inline unsigned long Math_GetSeedRandDword(unsigned long dwSeed)
{
    return ((12345u - dwSeed * 1043968403u) >> 16) & 0x7fffu;
}
inline float Math_GetSeedRand(unsigned long dwSeed)
{
    return static_cast<float>(Math_GetSeedRandDword(dwSeed)) * (1.0f / 32768.0f);
}
inline float Math_GetNegSeedRand(unsigned long dwSeed)
{
    return (static_cast<float>(Math_GetSeedRandDword(dwSeed)) - 16384.0f) * (1.0f / 16384.0f);
}

// a + (b - a) x t; the factor comes first.
inline float Math_Lerp(float t, float a, float b) { return a + (b - a) * t; }
// Maps x from [in0, in1] to [out0, out1] and clamps to out0 .. out1.
CORE_API float Math_Remap(float x, float fIn0, float fIn1, float fOut0, float fOut1);
// floor(value / cell) x cell.
CORE_API float Math_RoundToGrid(float fValue, float fCellSize);
// Each component c becomes floor(c x steps) / steps.
CORE_API CMath_Vector3 Math_RoundToGrid(const CMath_Vector3& v, float fStepsPerUnit);
// Floor toward minus infinity; quotients beyond the signed 32-bit range are
// returned unrounded.
CORE_API float Math_Floor(float x);
