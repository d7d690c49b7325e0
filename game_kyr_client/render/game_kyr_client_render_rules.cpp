// The client's drawing rules that need no device.
#include "game_kyr_client_render.h"

#include "ulmex_kyr_database_iteminstance.h"

#include <cmath>

namespace
{
const CMath_Vector3 kHeadOffset(0.0f, 1.5f, 0.0f);
// With D = 50 the square root in KyrClient_FollowRig equals this constant, so r is exactly 1 there
// and the lift is 2 * 35.355 = 70.71.
const float kRigK = 35.3553391f; // sqrt(1250)
const float kZoomStart = 14.5f;
const float kZoomScale = 0.11111111f;
const float kTwoPi = 6.2831855f;

float Clamp01(float f) { return f < 0.0f ? 0.0f : (f > 1.0f ? 1.0f : f); }

// Zero vectors stay zero rather than becoming NaN.
CMath_Vector3 SafeNormalize(const CMath_Vector3& v)
{
    // The test on m keeps the division from running on a zero length, where the result would be
    // NaN and spread through the rig.
    const float m = Magnitude(v);
    return m > 0.0f ? v * (1.0f / m) : CMath_Vector3(0.0f, 0.0f, 0.0f);
}

unsigned char Channel(float c)
{
    if (c >= 1.0f)
        return 255;
    // Written as a negated comparison so that NaN also lands here; converting NaN to an integer
    // below would be undefined.
    if (!(c > 0.0f))
        return 0;
    // Adding 0.5 before the floor rounds to nearest: 0.5 gives 128, not 127.
    return static_cast<unsigned char>(std::floor(c * 255.0f + 0.5f));
}
} // namespace

KyrClient_CameraRig KyrClient_FollowRig(const CMath_Vector3& vFront, float D)
{
    KyrClient_CameraRig k;
    // Only the horizontal part of the front counts, so looking straight up or down leaves vBack
    // zero and the offset is head height plus lift.
    k.vBack = SafeNormalize(CMath_Vector3(-vFront.x, 0.0f, -vFront.z));
    const float s = std::sqrt(D * D * 0.5f);
    const float r = s / kRigK;
    // The lift grows with the square of D while the way back grows linearly, so the camera looks
    // down more steeply the further it is zoomed out.
    const CMath_Vector3 vLift(0.0f, 2.0f * r * r * kRigK, 0.0f);
    k.vOffset = kHeadOffset + k.vBack * s + vLift;
    const CMath_Vector3 v = k.vOffset - kHeadOffset;
    k.fFull = Magnitude(v);
    k.vDir = SafeNormalize(v);
    // Falls from 2 at D = 14.5 or less to 0 at about 23.5; D = 19 gives 1.
    k.fLookAhead = Clamp01(1.0f - (D - kZoomStart) * kZoomScale) * 2.0f;
    return k;
}

float KyrClient_CameraTargetDistance(float h, float fFull, float D)
{
    float f = fFull;
    // An h of zero or below, or one not short of fFull, counts as no obstacle and keeps the full
    // length.
    if (h > 0.0f && h < fFull)
    {
        f = h - 0.5f;
        // A close hit such as h = 0.3 would give -0.2, so the floor of 0.01 keeps the distance
        // positive.
        f = f < 0.01f ? 0.01f : (f > D ? D : f);
    }
    // NaN passes through the comparisons above unchanged, so it is replaced here.
    return std::isnan(f) ? 20.0f : f;
}

void KyrClient_FirstPerson(const CMath_Vector3& P, const CMath_Vector3& vFront, float D, float fBob,
                           CMath_Vector3& vEye, CMath_Vector3& vTarget)
{
    const float bob = std::sin(fBob) * 0.03f;
    const CMath_Vector3 f = SafeNormalize(vFront);
    const float k = Clamp01((D - kZoomStart) * kZoomScale) * 2.0f;
    const CMath_Vector3 vHead = P + CMath_Vector3(0.0f, 1.9f + bob, 0.0f);
    vTarget = vHead + f;
    // The eye sits 1.1 behind the head at D = 14.5 and 5.1 behind it from about 23.5 on, as k runs
    // from 0 to 2.
    vEye = vHead - f * 1.1f - f * (k * 2.0f);
}

unsigned long KyrClient_OpaqueColor(const float c[3])
{
    return 0xFF000000ul | (static_cast<unsigned long>(Channel(c[0])) << 16) |
           (static_cast<unsigned long>(Channel(c[1])) << 8) | Channel(c[2]);
}

float KyrClient_SplashGrey(float t, float T)
{
    // Fades in over the first unit of time and out over the last: with T = 5, t = 4.5 gives 0.5.
    if (t < 1.0f)
        return t;
    if (t > T - 1.0f)
        return T - t;
    return 1.0f;
}

// Clamp01 would hand NaN back, hence the test before it.
float KyrClient_LetterboxFraction(float fTime) { return std::isnan(fTime) ? 0.0f : Clamp01(fTime); }

CMath_Color KyrClient_LabelColor(int iDelta)
{
    static const unsigned char kTable[7][3] = {{255, 255, 255}, {99, 99, 99},   {139, 0, 255}, {43, 202, 35},
                                               {255, 255, 0},   {248, 148, 29}, {255, 0, 0}};
    // Differences beyond three share the end rows, so the index stays within 0 ... 6; a difference
    // of 0 takes the middle row.
    const int i = iDelta < -3 ? 0 : (iDelta > 3 ? 6 : iDelta + 3);
    // The table is on a 0 ... 255 scale; the game has always divided by 256.
    return CMath_Color(kTable[i][0] / 256.0f, kTable[i][1] / 256.0f, kTable[i][2] / 256.0f, 1.0f);
}

float KyrClient_AuraAngle(unsigned long dwMilliseconds)
{
    // The remainder is taken on the integer, because a large millisecond count would lose
    // precision as a float. One turn takes 10000 ms, so 2500 gives a quarter turn.
    return static_cast<float>(dwMilliseconds % 10000) * kTwoPi * 0.0001f;
}

void KyrClient_AuraCorners(const CMath_Vector3& c, float fAngle, CMath_Vector3 kCorners[4])
{
    // The two vectors are perpendicular units in the ground plane, so the corners form a square of
    // side 2 around c, listed in order round its edge.
    const CMath_Vector3 a(std::sin(fAngle), 0.0f, std::cos(fAngle));
    const CMath_Vector3 b(-std::cos(fAngle), 0.0f, std::sin(fAngle));
    kCorners[0] = c - a + b;
    kCorners[1] = c - a - b;
    kCorners[2] = c + a - b;
    kCorners[3] = c + a + b;
}

unsigned long KyrClient_ItemGlowCell(unsigned long dwFlags, int bRacial, int bSpecial, int bSet,
                                     unsigned long dwMaxCharge, unsigned long dwRelic)
{
    // Each later test overwrites the cell chosen before it, so the order of the tests is the order
    // of priority and moving one changes which glow wins.
    typedef CDataBase_ItemInstance I;
    const int bIdentified = !(dwFlags & I::Flag_NotIdentified);
    unsigned long c = KyrClient_NoCell;
    if (bRacial)
        c = 72;
    else if (bSpecial)
        c = 645;
    if (!bIdentified && bRacial && bSpecial && bSet)
        c = 67;
    if (bIdentified && dwMaxCharge != 0)
        c = 78;
    if (bIdentified && dwRelic != 0xFFFFFFFF)
        c = 134;
    if ((dwFlags & I::Flag_ItemCursed) && !(dwFlags & I::Flag_CursedNotIdentified))
        c = 466;
    if (!(dwFlags & I::Flag_Recipe) && bSet && bIdentified)
        c = 463;
    return c;
}

float KyrClient_GlowPulse(int iSeed, float fTime)
{
    // Swings between 20 and 40, once per unit of fTime; the seed only shifts the phase so that
    // items do not pulse together.
    return std::sin(static_cast<float>(iSeed) * 0.732f + fTime * kTwoPi) * 10.0f + 30.0f;
}

float KyrClient_SparkleSize(int iSeed, int i, float fTime)
{
    // Swings between 5 and 15, twice per unit of fTime, with 13 * i setting the sparkles of one
    // item out of step.
    return std::sin(static_cast<float>(iSeed + 13 * i) * 0.732f + fTime * 2.0f * kTwoPi) * 5.0f + 10.0f;
}
