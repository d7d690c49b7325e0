// Emitter shapes (where particles are born) and particle motions (how they
// start moving), from the math tables and the runtime's rand().
#include "core_effects_system.h"

#include "core_math_tables.h"

#include <cmath>
#include <cstdlib>

// Turns a motion kind number and an age into a vector, once for where an emitter sits and once for
// the velocity a particle starts with. GetMotionFraction folds the age into one period, the two
// step functions scale that fraction to a table index, and the two switches map kind and index to
// a vector. The Move_ functions sum the result over the motion slots of an emitter. Many kinds
// ignore the age and draw from rand() instead, so two calls with equal arguments can differ.
typedef CEffects_System::CEffects_LibraryEmitter LibraryEmitter;

namespace
{
inline unsigned long RandomStep() { return static_cast<unsigned long>(rand()) % 1000; }
// Even odds need a RAND_MAX of 32767, as in the Microsoft runtime, where 16384 of the 32768 values
// give true.
inline bool Coin() { return rand() < 16384; }
inline float Sin(unsigned long i) { return Math_GetSin(i); }
inline float Cos(unsigned long i) { return Math_GetCos(i); }

// The square walk: once around the square of half-side 1 in one period.
void SquareWalk(float f, float& S, float& V)
{
    // U and W run over 0 .. 1 and are stretched to -1 .. 1 at the end. The walk starts at (-1,
    // -1): f = 0.125 gives U = 0.5, W = 0 and so (0, -1), and f = 0.375 gives (1, 0). Neighbouring
    // branches meet at the same corner, so the path has no jumps.
    float U, W;
    if (f < 0.25f)
    {
        U = 4.0f * f;
        W = 0.0f;
    }
    else if (f < 0.5f)
    {
        U = 1.0f;
        W = 4.0f * (f - 0.25f);
    }
    else if (f < 0.75f)
    {
        U = 1.0f - 4.0f * (f - 0.5f);
        W = 1.0f;
    }
    else
    {
        U = 0.0f;
        W = 1.0f - 4.0f * (f - 0.75f);
    }
    S = 2.0f * U - 1.0f;
    V = 2.0f * W - 1.0f;
}

// A random point on a line of the five-pointed star of radius R.
void Pentagram(float R, float& P1, float& P2)
{
    unsigned long j = static_cast<unsigned long>(rand()) % 5;
    // Two or three corners further on is never j itself or a direct neighbour, which leaves just
    // the long lines of the star. For j = 4 the end corner is 1 or 2.
    unsigned long m = (j + 2 + static_cast<unsigned long>(rand()) % 2) % 5;
    float ax = R * Sin(200 * j), ay = R * Cos(200 * j);
    float bx = R * Sin(200 * m), by = R * Cos(200 * m);
    // With a RAND_MAX of 32767 this runs from 0 to about 0.9997, so the point stays between the
    // two corners.
    float t = static_cast<float>(rand()) * 0.00003051f;
    P1 = ax + (bx - ax) * t;
    P2 = ay + (by - ay) * t;
}

// (R n, R n) in the plane, then one of the two coordinates pushed to +R or -R.
void SquareEdge(float R, float& a, float& b)
{
    a = R * Math_GetNegRand();
    b = R * Math_GetNegRand();
    // The first coin picks the coordinate, the second its sign. From (0.3 R, -0.6 R), true and
    // then false give (-R, -0.6 R), a point on the left edge.
    float& c = Coin() ? a : b;
    c = Coin() ? R : -R;
}

// The step i drives kinds 1 to 6 and 9 to 11, and f only the square walks 28 to 30. The remaining
// known kinds are random and use neither. The offset is in the effect's own axes; the caller turns
// it into the world.
CMath_Vector3 EmitterOffset(int dKind, float R, unsigned long i, float f)
{
    float p, q;
    switch (dKind)
    {
    case 1: return CMath_Vector3(0.0f, R * Sin(i), R * Cos(i));
    case 2: return CMath_Vector3(R * Sin(i), 0.0f, R * Cos(i));
    case 3: return CMath_Vector3(R * Sin(i), R * Cos(i), 0.0f);
    case 4: return CMath_Vector3(R * Sin(i), 0.0f, 0.0f);
    case 5: return CMath_Vector3(0.0f, R * Sin(i), 0.0f);
    case 6: return CMath_Vector3(0.0f, 0.0f, R * Sin(i));
    case 7:
    {
        // C++ leaves the order of argument evaluation open, so at most one draw stays inside the
        // constructor call. This keeps the sequence of random numbers tied to x, y, z.
        float x = R * Math_GetNegRand(), y = R * Math_GetNegRand();
        return CMath_Vector3(x, y, R * Math_GetNegRand());
    }
    case 8:
    {
        unsigned long a = RandomStep(), b = RandomStep();
        // The ring at height R sin(a) has radius R |cos(a)|, which puts each point at distance R
        // from the centre. Because the angle a is drawn evenly, and not the height, points crowd
        // towards the two poles.
        float c = std::fabs(Cos(a));
        return CMath_Vector3(R * Sin(b) * c, R * Sin(a), R * Cos(b) * c);
    }
    // Taking the absolute value folds the lower half of the circle onto the upper one, so in kinds
    // 9 to 11 the emitter swings back and forth along a half circle.
    case 9: return CMath_Vector3(R * Sin(i), 0.0f, std::fabs(R * Cos(i)));
    case 10: return CMath_Vector3(0.0f, std::fabs(R * Cos(i)), R * Sin(i));
    case 11: return CMath_Vector3(R * Sin(i), std::fabs(R * Cos(i)), 0.0f);
    case 12:
    {
        // With 1000 steps to a turn the tangent has its pole at 250, so staying below 240 keeps it
        // finite and r below R. The spread favours the centre: k = 120 gives only about 0.06 R.
        unsigned long k = static_cast<unsigned long>(rand()) % 240;
        float r = R * Math_GetTan(k) / Math_GetTan(240);
        unsigned long a = RandomStep();
        return CMath_Vector3(r * Sin(a), 0.0f, r * Cos(a));
    }
    case 13:
    {
        float x = R * Math_GetNegRand();
        return CMath_Vector3(x, 0.0f, R * Math_GetNegRand());
    }
    case 14:
    {
        float y = R * Math_GetNegRand();
        return CMath_Vector3(0.0f, y, R * Math_GetNegRand());
    }
    case 15:
    {
        float x = R * Math_GetNegRand();
        return CMath_Vector3(x, R * Math_GetNegRand(), 0.0f);
    }
    case 16: SquareEdge(R, p, q); return CMath_Vector3(p, 0.0f, q);
    case 17: SquareEdge(R, p, q); return CMath_Vector3(0.0f, p, q);
    case 18: SquareEdge(R, p, q); return CMath_Vector3(p, q, 0.0f);
    case 19: return CMath_Vector3(R * Math_GetNegRand(), 0.0f, 0.0f);
    case 20: return CMath_Vector3(0.0f, R * Math_GetNegRand(), 0.0f);
    case 21: return CMath_Vector3(0.0f, 0.0f, R * Math_GetNegRand());
    case 22:
    {
        unsigned long a = RandomStep();
        // One random factor scales the whole vector, so the point slides along its radius. Kinds
        // 25 to 27 leave the factor out and stay on the circle itself.
        return CMath_Vector3(R * Sin(a), 0.0f, R * Cos(a)) * Math_GetRand();
    }
    case 23:
    {
        unsigned long a = RandomStep();
        return CMath_Vector3(0.0f, R * Cos(a), R * Sin(a)) * Math_GetRand();
    }
    case 24:
    {
        unsigned long a = RandomStep();
        return CMath_Vector3(R * Sin(a), R * Cos(a), 0.0f) * Math_GetRand();
    }
    case 25:
    {
        unsigned long a = RandomStep();
        return CMath_Vector3(R * Sin(a), 0.0f, R * Cos(a));
    }
    case 26:
    {
        unsigned long a = RandomStep();
        return CMath_Vector3(0.0f, R * Cos(a), R * Sin(a));
    }
    case 27:
    {
        unsigned long a = RandomStep();
        return CMath_Vector3(R * Sin(a), R * Cos(a), 0.0f);
    }
    case 28: SquareWalk(f, p, q); return CMath_Vector3(R * p, 0.0f, R * q);
    case 29: SquareWalk(f, p, q); return CMath_Vector3(0.0f, R * p, R * q);
    case 30: SquareWalk(f, p, q); return CMath_Vector3(R * p, R * q, 0.0f);
    case 31: Pentagram(R, p, q); return CMath_Vector3(p, 0.0f, q);
    case 32: Pentagram(R, p, q); return CMath_Vector3(0.0f, p, q);
    case 33: Pentagram(R, p, q); return CMath_Vector3(p, q, 0.0f);
    default: return CMath_Vector3(0.0f, 0.0f, 0.0f); // none, "spline" and unknown kinds
    }
}

// The kind numbers here are not those of EmitterOffset: the X, Y and Z circles are 5 to 7 here and
// 1 to 3 there. Unknown kinds give a zero vector and so add no speed.
CMath_Vector3 ParticleDirection(int dKind, unsigned long i)
{
    switch (dKind)
    {
    case 1:
    {
        unsigned long a = RandomStep(), b = RandomStep();
        float c = std::fabs(Cos(a));
        return CMath_Vector3(c * Sin(b), Sin(a), c * Cos(b));
    }
    case 2: return CMath_Vector3(1.0f, 0.0f, 0.0f);
    case 3: return CMath_Vector3(0.0f, 1.0f, 0.0f);
    case 4: return CMath_Vector3(0.0f, 0.0f, 1.0f);
    case 5: return CMath_Vector3(0.0f, Sin(i), Cos(i));
    case 6: return CMath_Vector3(Sin(i), 0.0f, Cos(i));
    case 7: return CMath_Vector3(Sin(i), Cos(i), 0.0f);
    case 8: return CMath_Vector3(Sin(i), 0.0f, std::fabs(Cos(i)));
    case 9: return CMath_Vector3(0.0f, std::fabs(Cos(i)), Sin(i));
    case 10: return CMath_Vector3(Sin(i), std::fabs(Cos(i)), 0.0f);
    case 11:
    {
        unsigned long a = RandomStep();
        // The result is not normalized: the sideways part is a tenth of the upward part, a narrow
        // cone about 5.7 degrees off the Y axis.
        return CMath_Vector3(0.1f * Sin(a), 1.0f, 0.1f * Cos(a));
    }
    case 12:
    {
        unsigned long a = RandomStep();
        return CMath_Vector3(Sin(a), 0.0f, Cos(a));
    }
    default: return CMath_Vector3(0.0f, 0.0f, 0.0f);
    }
}
} // namespace

float CEffects_System::GetMotionFraction(float fAge, float fPeriod)
{
    if (fPeriod == 0.0f || !std::isfinite(fPeriod) || !std::isfinite(fAge))
        return 0.0f;
    // Using floor rather than a cast keeps negative ages in range as well: with period 2, age 7
    // gives 0.5 and age -0.5 gives 0.75.
    float f = (fAge - std::floor(fAge / fPeriod) * fPeriod) / fPeriod;
    // Rounding of very large ages can leave the fraction just outside.
    if (!(f >= 0.0f))
        return 0.0f;
    // A fraction rounded up to 1 is the start of the next period, hence 0.
    return f < 1.0f ? f : 0.0f;
}

unsigned long CEffects_System::GetEmitterMotionStep(float fAge, float fPeriod)
{
    // The fraction is below 1, so the index stays inside a table of 1000 steps; 0.5 gives 499.5
    // and so step 499.
    float f = GetMotionFraction(fAge, fPeriod) * 999.0f;
    unsigned long i = static_cast<unsigned long>(f);
    return i > 999 ? 999 : i;
}

unsigned long CEffects_System::GetParticleMotionStep(float fAge, float fPeriod)
{
    unsigned long i = static_cast<unsigned long>(GetMotionFraction(fAge, fPeriod) * 999.0f);
    return i >= 1000 ? 0 : i;
}

// Adds to kVector without clearing it, so the caller must pass a starting value. Without an
// emitter the vector stays as it was.
Result CEffects_System::Move_ModifyVector(const CEffects_LibraryEmitter* lpEmitter, CMath_Vector3& kVector,
                                          float fAge)
{
    if (!lpEmitter)
        return Res_Ok;
    for (unsigned long k = 0; k < CEffects_System::NumMotionSlots; ++k)
    {
        int dKind = lpEmitter->dEmitterMotion[k];
        if (dKind == 0)
            continue;
        float fPeriod = lpEmitter->fEmitterMotionTime[k];
        // The square walks need the unrounded fraction, while the circles take the table step made
        // from the same age and period.
        float f = GetMotionFraction(fAge, fPeriod);
        kVector += EmitterOffset(dKind, lpEmitter->fEmitterMotionRadius[k], GetEmitterMotionStep(fAge, fPeriod), f);
    }
    return Res_Ok;
}

Result CEffects_System::Move_ModifySpeedVector(const CEffects_LibraryEmitter* lpEmitter, CMath_Vector3& kVector,
                                               float fAge)
{
    // Unlike Move_ModifyVector this one overwrites its argument, even when there is no emitter.
    // Any velocity the caller had set is lost.
    kVector = CMath_Vector3(0.0f, 0.0f, 0.0f);
    if (!lpEmitter)
        return Res_Ok;
    for (unsigned long k = 0; k < CEffects_System::NumMotionSlots; ++k)
    {
        int dKind = lpEmitter->dParticleMotion[k];
        if (dKind == 0)
            continue;
        unsigned long i = GetParticleMotionStep(fAge, lpEmitter->fParticleMotionTime[k]);
        // The radius field acts as the speed here, and the global scale is applied. The direction
        // is in world axes, as nothing turns it into the frame of the effect.
        kVector += ParticleDirection(dKind, i) * (lpEmitter->fParticleMotionRadius[k] * fGlobalScale);
    }
    return Res_Ok;
}
