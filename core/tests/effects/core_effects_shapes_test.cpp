// Emitter shapes, particle motions, motion phases, and the noise and
// turbulence field.
#include "core_effects_noise.h"
#include "core_test_effects.h"

#include <cmath>
#include <functional>

using namespace effects_test;

namespace
{
// Checks that each emitter shape and particle motion gives the right offset or velocity, and that
// the noise and turbulence functions behave as fields. The fixture holds one system and one
// emitter. A test writes a kind, radius and time into a motion slot, then asks the system for the
// resulting vector at a chosen age. Timed motions are compared with the sine and cosine tables at
// the exact table step, while random ones are sampled many times against a region test. Settings
// stay in the emitter until they are overwritten, so the order of steps within a test matters. The
// noise tests call free functions and need no fixture.
class EffectsShapes : public ::testing::Test
{
protected:
    void SetUp() override
    {
        InitTables();
        // A fixed seed makes anything drawn from rand() repeat from run to run, so a failing
        // sample can be found again.
        srand(7);
    }

    CMath_Vector3 Shape(float fAge)
    {
        // Starting from zero makes the returned vector the emitter motion alone, with no base
        // position mixed in.
        CMath_Vector3 v(0.0f, 0.0f, 0.0f);
        kSystem.Move_ModifyVector(&kEmitter, v, fAge);
        return v;
    }

    CEffects_System kSystem;
    Emitter kEmitter;
};

void ExpectNear(const CMath_Vector3& a, const CMath_Vector3& b, float fTolerance, const char* lpWhat)
{
    EXPECT_NEAR(a.x, b.x, fTolerance) << lpWhat;
    EXPECT_NEAR(a.y, b.y, fTolerance) << lpWhat;
    EXPECT_NEAR(a.z, b.z, fTolerance) << lpWhat;
}
} // namespace

TEST_F(EffectsShapes, PhasedShapes)
{
    ExpectNear(Shape(0.3f), CMath_Vector3(0, 0, 0), 0.0f, "no motions");

    kEmitter.dEmitterMotion[0] = 4; // movex
    kEmitter.fEmitterMotionRadius[0] = 2.0f;
    kEmitter.fEmitterMotionTime[0] = 1.0f;
    // A quarter period is 0.25 x 999 = 249.75, cut down to table step 249. The expected value uses
    // that same step, so the tolerance can be tight. The next check shows that it is also close to
    // the full radius of 2.
    ExpectNear(Shape(0.25f), CMath_Vector3(2.0f * Math_GetSin(249), 0, 0), 1e-6f, "movex at 0.25 s");
    EXPECT_NEAR(Shape(0.25f).x, 2.0f, 1e-3f);
    // Half a period lands on step 499, just short of the zero crossing, so the offset is small but
    // not zero. That is why the tolerance is wider here.
    ExpectNear(Shape(0.5f), CMath_Vector3(0, 0, 0), 0.02f, "movex at 0.5 s");

    kEmitter.dEmitterMotion[0] = 28; // the square walk in x-z
    kEmitter.fEmitterMotionRadius[0] = 1.0f;
    kEmitter.fEmitterMotionTime[0] = 4.0f;
    // With a period of 4 s each side takes one second, so whole seconds fall exactly on the
    // corners.
    const CMath_Vector3 kCorners[] = {{-1, 0, -1}, {1, 0, -1}, {1, 0, 1}, {-1, 0, 1}};
    for (int t = 0; t < 4; ++t)
        ExpectNear(Shape(static_cast<float>(t)), kCorners[t], 1e-5f, "square walk corner");

    // Two slots add up: rotatey and movey make a helix.
    kEmitter.dEmitterMotion[0] = 2;
    kEmitter.dEmitterMotion[1] = 5;
    kEmitter.fEmitterMotionRadius[0] = kEmitter.fEmitterMotionRadius[1] = 1.0f;
    kEmitter.fEmitterMotionTime[0] = kEmitter.fEmitterMotionTime[1] = 1.0f;
    // Both slots are at step 249. The rotation gives the sine on x and the cosine on z, and the
    // second slot adds its own sine on y.
    ExpectNear(Shape(0.25f), CMath_Vector3(Math_GetSin(249), Math_GetSin(249), Math_GetCos(249)), 1e-6f, "helix");
}

TEST_F(EffectsShapes, MotionStepsStayInTheTables)
{
    // A step is the fraction of the period times 999, cut to a whole number. A full period wraps
    // to 0, and negative ratios wrap upwards: -0.3 becomes 0.7, and 0.7 x 999 = 699.3 gives 699. A
    // zero, NaN or infinite period gives step 0. Just under one period gives 998, still inside the
    // table.
    struct SCase
    {
        float fAge, fPeriod;
        unsigned long dwEmitter, dwParticle;
    } kCases[] = {
        {0.25f, 1.0f, 249, 249}, {1.0f, 1.0f, 0, 0},   {0.3f, 0.0f, 0, 0},      {0.3f, NAN, 0, 0},
        {0.3f, INFINITY, 0, 0},  {NAN, 1.0f, 0, 0},    {0.3f, -1.0f, 699, 699}, {1e30f, 3.0f, 999, 999},
        {-0.25f, 1.0f, 749, 749}, {0.9999999f, 1.0f, 998, 998},
    };
    for (const SCase& c : kCases)
    {
        unsigned long e = CEffects_System::GetEmitterMotionStep(c.fAge, c.fPeriod);
        unsigned long p = CEffects_System::GetParticleMotionStep(c.fAge, c.fPeriod);
        EXPECT_LE(e, 999u) << c.fAge << " " << c.fPeriod;
        EXPECT_LE(p, 999u) << c.fAge << " " << c.fPeriod;
        // At 1e30 a float has no fractional part left to predict, so that row is held to the table
        // range only. The comparison is also false for a NaN age, which gets the same range check.
        if (c.fAge < 1e29f)
        {
            EXPECT_EQ(e, c.dwEmitter) << c.fAge << " " << c.fPeriod;
            EXPECT_EQ(p, c.dwParticle) << c.fAge << " " << c.fPeriod;
        }
    }
}

// Every random kind stays in its region over many samples.
TEST_F(EffectsShapes, RandomShapesStayInTheirRegions)
{
    const float R = 2.0f, e = 1e-4f;
    auto InPlane = [](int dZeroAxis) {
        // The comparison is exact because a flat shape must leave its third axis untouched, not
        // merely small.
        return [dZeroAxis](const CMath_Vector3& v) { return v.f[dZeroAxis] == 0.0f; };
    };
    auto Within = [=](const CMath_Vector3& v) { return std::fabs(v.x) <= R + e && std::fabs(v.y) <= R + e && std::fabs(v.z) <= R + e; };
    auto Radius = [](const CMath_Vector3& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); };
    // The largest absolute coordinate must equal R, which together with Within puts the point on
    // the outline of the square. With R = 2, (2, 0, -0.7) passes and (1.5, 0, 1) does not.
    auto OnEdge = [=](const CMath_Vector3& v) {
        return std::fabs(std::fmax(std::fabs(v.x), std::fmax(std::fabs(v.y), std::fabs(v.z))) - R) < e;
    };
    struct SCase
    {
        // Each lambda has its own type, so std::function is what lets them share one table. They
        // capture the helpers above by reference and must not outlive this test.
        int dKind;
        std::function<bool(const CMath_Vector3&)> kRegion;
    };
    const SCase kCases[] = {
        {7, Within},
        {8, [&](const CMath_Vector3& v) { return std::fabs(Radius(v) - R) < 1e-3f; }},
        {12, [&](const CMath_Vector3& v) { return v.y == 0.0f && Radius(v) < R; }},
        {13, [&](const CMath_Vector3& v) { return InPlane(1)(v) && Within(v); }},
        {14, [&](const CMath_Vector3& v) { return InPlane(0)(v) && Within(v); }},
        {15, [&](const CMath_Vector3& v) { return InPlane(2)(v) && Within(v); }},
        {16, [&](const CMath_Vector3& v) { return InPlane(1)(v) && Within(v) && OnEdge(v); }},
        {17, [&](const CMath_Vector3& v) { return InPlane(0)(v) && Within(v) && OnEdge(v); }},
        {18, [&](const CMath_Vector3& v) { return InPlane(2)(v) && Within(v) && OnEdge(v); }},
        {19, [&](const CMath_Vector3& v) { return v.y == 0 && v.z == 0 && Within(v); }},
        {20, [&](const CMath_Vector3& v) { return v.x == 0 && v.z == 0 && Within(v); }},
        {21, [&](const CMath_Vector3& v) { return v.x == 0 && v.y == 0 && Within(v); }},
        {22, [&](const CMath_Vector3& v) { return InPlane(1)(v) && Radius(v) <= R + e; }},
        {23, [&](const CMath_Vector3& v) { return InPlane(0)(v) && Radius(v) <= R + e; }},
        {24, [&](const CMath_Vector3& v) { return InPlane(2)(v) && Radius(v) <= R + e; }},
        {25, [&](const CMath_Vector3& v) { return InPlane(1)(v) && std::fabs(Radius(v) - R) < 1e-3f; }},
        {26, [&](const CMath_Vector3& v) { return InPlane(0)(v) && std::fabs(Radius(v) - R) < 1e-3f; }},
        {27, [&](const CMath_Vector3& v) { return InPlane(2)(v) && std::fabs(Radius(v) - R) < 1e-3f; }},
        {31, [&](const CMath_Vector3& v) { return InPlane(1)(v) && Radius(v) <= R + e; }},
        {32, [&](const CMath_Vector3& v) { return InPlane(0)(v) && Radius(v) <= R + e; }},
        {33, [&](const CMath_Vector3& v) { return InPlane(2)(v) && Radius(v) <= R + e; }},
        {34, [&](const CMath_Vector3& v) { return Radius(v) == 0.0f; }},
    };
    kEmitter.fEmitterMotionRadius[0] = R;
    for (const SCase& c : kCases)
    {
        kEmitter.dEmitterMotion[0] = c.dKind;
        float fLargest = 0.0f;
        for (int i = 0; i < 10000; ++i)
        {
            // The age advances by 0.1 s per sample, up to 999.9 s, so a kind that also depends on
            // age is tried at many points of its cycle.
            CMath_Vector3 v = Shape(0.1f * i);
            ASSERT_TRUE(c.kRegion(v)) << "kind " << c.dKind << " at " << v.x << " " << v.y << " " << v.z;
            fLargest = std::fmax(fLargest, Radius(v));
        }
        // A shape stuck at the origin would pass many of the region tests, so at least one sample
        // must lie more than half the radius out. Kind 34 is expected to stay at zero and is left
        // out.
        if (c.dKind != 34)
        {
            EXPECT_GT(fLargest, 0.5f * R) << "kind " << c.dKind << " spreads out";
        }
    }
}

TEST_F(EffectsShapes, ParticleMotions)
{
    // The starting value is deliberately not zero: the call must replace the vector, not add to
    // it. The loops below rely on this, as they reuse v without clearing it.
    CMath_Vector3 v(5, 5, 5);
    kSystem.Move_ModifySpeedVector(&kEmitter, v, 0.0f);
    ExpectNear(v, CMath_Vector3(0, 0, 0), 0.0f, "no motions start from zero");

    kSystem.SetGlobalScale(2.0f);
    kEmitter.dParticleMotion[0] = 3; // speedy
    kEmitter.fParticleMotionRadius[0] = 0.05f;
    kSystem.Move_ModifySpeedVector(&kEmitter, v, 0.0f);
    ExpectNear(v, CMath_Vector3(0, 0.1f, 0), 1e-7f, "speedy x radius x global scale");

    struct SCase
    {
        int dKind;
        std::function<bool(const CMath_Vector3&)> kRegion;
    };
    const float s = 0.1f; // radius 0.05 x scale 2
    auto Length = [](const CMath_Vector3& a) { return std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z); };
    // Kind 1 may point anywhere but has length s. Kind 11 rises at s and may drift sideways on x
    // by a tenth of that, 0.01. Kind 12 has length s within the x-z plane.
    const SCase kCases[] = {
        {1, [&](const CMath_Vector3& a) { return std::fabs(Length(a) - s) < 1e-5f; }},
        {11, [&](const CMath_Vector3& a) { return std::fabs(a.y - s) < 1e-6f && std::fabs(a.x) <= 0.1f * s + 1e-6f; }},
        {12, [&](const CMath_Vector3& a) { return a.y == 0.0f && std::fabs(Length(a) - s) < 1e-5f; }},
    };
    for (const SCase& c : kCases)
    {
        kEmitter.dParticleMotion[0] = c.dKind;
        for (int i = 0; i < 2000; ++i)
        {
            kSystem.Move_ModifySpeedVector(&kEmitter, v, 0.0f);
            ASSERT_TRUE(c.kRegion(v)) << "kind " << c.dKind;
        }
    }
    kEmitter.dParticleMotion[0] = 6; // rotatey at a quarter period
    kEmitter.fParticleMotionTime[0] = 1.0f;
    kSystem.Move_ModifySpeedVector(&kEmitter, v, 0.25f);
    // The radius is still 0.05 and the global scale 2, so the circle has radius 0.1, read at step
    // 249.
    ExpectNear(v, CMath_Vector3(s * Math_GetSin(249), 0, s * Math_GetCos(249)), 1e-6f, "rotatey");
}

// The expected values were worked out with a separate transcription of the
// published 2002 reference (in double precision).
TEST(EffectsNoise, MatchesThePublishedReference)
{
    // The negative inputs matter because the cell must be found by rounding down: -0.3 lies in
    // cell -1 with fraction 0.7, and cutting towards zero would give another value. Whole-number
    // coordinates sit on the lattice, where this noise is zero.
    struct SCase
    {
        double x, y, z, fExpected;
    } kCases[] = {
        {3.14, 42.0, 7.0, 0.13691995878400012},
        {0.5, 0.5, 0.5, -0.25},
        {1.25, -2.75, 3.5, 0.12009716033935547},
        {-0.3, 10.7, 0.1, -0.3415147258912506},
        {100.1, 200.2, 300.3, 0.17824929906930873},
        {1.0, 2.0, 3.0, 0.0},
    };
    for (const SCase& c : kCases)
        EXPECT_NEAR(Effects_ImprovedNoise(c.x, c.y, c.z), c.fExpected, 1e-12) << c.x << " " << c.y << " " << c.z;
    // NaN, infinity and 1e300 cannot be converted to an integer cell, so the function has to
    // answer zero before it tries.
    EXPECT_EQ(Effects_ImprovedNoise(NAN, 0, 0), 0.0);
    EXPECT_EQ(Effects_ImprovedNoise(INFINITY, 1e300, 0), 0.0);
}

TEST(EffectsNoise, TurbulenceIsFiniteDeterministicAndDivergenceFree)
{
    CMath_Vector3 a = Effects_Turbulence(CMath_Vector3(0, 0, 0), 0.0f);
    CMath_Vector3 b = Effects_Turbulence(CMath_Vector3(0, 0, 0), 0.0f);
    EXPECT_TRUE(std::isfinite(a.x) && std::isfinite(a.y) && std::isfinite(a.z));
    // Exact equality is intended: the same input must give the same bits, which rules out random
    // draws or state kept between calls.
    EXPECT_EQ(a.x, b.x);
    EXPECT_EQ(a.y, b.y);
    EXPECT_EQ(a.z, b.z);
    // A curl has no divergence: the numeric divergence is small beside the field's own derivatives.
    const CMath_Vector3 p(0.37f, 1.21f, -0.58f);
    const float h = 0.01f;
    // The second argument is held fixed so that the differences below come from position alone.
    auto T = [](float x, float y, float z) { return Effects_Turbulence(CMath_Vector3(x, y, z), 0.016f); };
    // Central differences: each component is sampled h to either side along its own axis, and the
    // sum is divided by the full distance 2h = 0.02.
    float fDiv = (T(p.x + h, p.y, p.z).x - T(p.x - h, p.y, p.z).x + T(p.x, p.y + h, p.z).y - T(p.x, p.y - h, p.z).y +
                  T(p.x, p.y, p.z + h).z - T(p.x, p.y, p.z - h).z) /
                 (2 * h);
    // The change of y along x is not part of the divergence, so it serves as a measure of how
    // strongly the field varies here.
    float fScale = std::fabs(T(p.x + h, p.y, p.z).y - T(p.x - h, p.y, p.z).y) / (2 * h);
    // A constant field would have no divergence either, so the field must be seen to vary before
    // the next check means anything.
    EXPECT_GT(fScale, 0.01f);
    // The allowance is five percent of that variation plus 0.01, for float rounding and the error
    // of finite differences.
    EXPECT_LT(std::fabs(fDiv), 0.05f * fScale + 0.01f);
}
