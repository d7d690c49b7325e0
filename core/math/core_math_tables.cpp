// Lookup tables, table-driven random numbers and scalar helpers.
#include "core_math_tables.h"

#include <cstdlib>

namespace
{
const unsigned long kTableSize = 1000;
const unsigned long kRandomSize = 32767;

unsigned long gPrimes[kTableSize];
float gSin[kTableSize];
float gCos[kTableSize];
float gTan[kTableSize];
float gHalfCos[kTableSize];
float gRand[kRandomSize];
float gNegRand[kRandomSize];

// Trial division up to the square root of n. For 0 and 1 the loop never runs and the result is
// true, so callers must start at 2 or above.
bool IsPrime(unsigned long n)
{
    for (unsigned long d = 2; d * d <= n; ++d)
        if (n % d == 0)
            return false;
    return true;
}

unsigned long RandIndex() { return static_cast<unsigned long>(rand()) % kTableSize; }
} // namespace

Result Math_InitLookupTables()
{
    // The table starts with 1, which is not a prime, so index 1 holds 2 and index 3 holds 5. With
    // 2 and 3 preset, the search needs odd candidates only.
    gPrimes[0] = 1;
    gPrimes[1] = 2;
    gPrimes[2] = 3;
    unsigned long dwCount = 3;
    for (unsigned long n = 5; dwCount < kTableSize; n += 2)
        if (IsPrime(n))
            gPrimes[dwCount++] = n;

    for (unsigned long j = 0; j < kRandomSize; ++j)
    {
        // The factor is about 1/32767: a rand() of 0 gives 0 and one of 32767 gives 1.
        gRand[j] = static_cast<float>(rand()) * 3.0518509e-05f;
        // Twice that factor, shifted down by one: 0 gives -1 and 32767 gives 1. The two tables
        // take alternate rand() values, so reordering these lines changes both for a given srand
        // seed.
        gNegRand[j] = static_cast<float>(rand()) * 6.1037019e-05f - 1.0f;
    }

    for (unsigned long i = 0; i < kTableSize; ++i)
    {
        // Index i stands for i/1000 of a full turn: 250 is a quarter turn and 500 a half turn.
        float a = static_cast<float>(i) * 6.2831855f * 0.001f;
        gSin[i] = std::sin(a);
        gCos[i] = std::cos(a);
        gTan[i] = std::tan(a);
        gHalfCos[i] = (std::cos(a) + 1.0f) * 0.5f;
    }
    return Res_Ok;
}

unsigned long Math_GetPrime(unsigned long dwIndex) { return gPrimes[dwIndex]; }
float Math_GetSin(unsigned long dwIndex) { return gSin[dwIndex]; }
float Math_GetCos(unsigned long dwIndex) { return gCos[dwIndex]; }
float Math_GetTan(unsigned long dwIndex) { return gTan[dwIndex]; }
float Math_GetHalfCos(unsigned long dwIndex) { return gHalfCos[dwIndex]; }

float Math_GetRand(unsigned long n) { return gRand[n % kTableSize]; }
float Math_GetRand() { return gRand[RandIndex()]; }
float Math_GetNegRand() { return gNegRand[RandIndex()]; }

CMath_Vector3 Math_GetRandVector()
{
    CMath_Vector3 v;
    // The order z, y, x fixes which rand() value reaches which component. The vector is a point in
    // a cube, not a unit direction.
    v.z = gNegRand[RandIndex()];
    v.y = gNegRand[RandIndex()];
    v.x = gNegRand[RandIndex()];
    return v;
}

float Math_Remap(float x, float fIn0, float fIn1, float fOut0, float fOut1)
{
    // Example: x = 5 from [0, 10] to [100, 200] gives 0.5 * 100 + 100 = 150.
    float r = (x - fIn0) / (fIn1 - fIn0) * (fOut1 - fOut0) + fOut0;
    // Written as a negated test so that NaN, such as 0/0 from an empty input range, also returns
    // fOut0. The clamp expects fOut0 <= fOut1.
    if (!(r >= fOut0))
        return fOut0;
    if (r > fOut1)
        return fOut1;
    return r;
}

float Math_Floor(float x)
{
    // Casting a float outside the int range is undefined behaviour, so such values skip the cast.
    // NaN fails the test too and comes back as it is.
    if (!(x >= -2147483648.0f && x < 2147483648.0f))
        return x;
    // The cast truncates toward zero, so negative fractions need one step down: -2.5 becomes -2,
    // which is greater than x, and then -3.
    int i = static_cast<int>(x);
    if (static_cast<float>(i) > x)
        --i;
    return static_cast<float>(i);
}

float Math_RoundToGrid(float fValue, float fCellSize) { return Math_Floor(fValue / fCellSize) * fCellSize; }

CMath_Vector3 Math_RoundToGrid(const CMath_Vector3& v, float fStepsPerUnit)
{
    // This overload takes steps per unit, not a cell size: with 4 steps, 0.6 becomes floor(2.4) /
    // 4 = 0.5.
    float fInv = 1.0f / fStepsPerUnit;
    return CMath_Vector3(Math_Floor(v.x * fStepsPerUnit) * fInv, Math_Floor(v.y * fStepsPerUnit) * fInv,
                         Math_Floor(v.z * fStepsPerUnit) * fInv);
}
