// The pipeline's rules without a device: the logic-frame wrap, cells and
// snapped origins at and beyond the map's edges, the screen fade and its
// clamps, the light-slot defaults, the shadow redraw rule, the trail colour
// table and the aura angle.
#include "ulmex_kyr_render_pipeline.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
// Checks the pipeline's free functions on plain values, with no device or setup, so the tests
// share no changing state and can run in any order. Small tables list inputs beside results worked
// out by hand, and the loops feed both the returned values and the scene data changed in place
// into the expectations. The NaN goes through the cell, origin and shadow rules, because an
// ordered comparison with it is false and a clamp or threshold written the wrong way round would
// let it through.
const float kQuietNaN = std::numeric_limits<float>::quiet_NaN();

// A failure is reported at the lines in here, not at the caller, so the label is what tells which
// colour or case went wrong.
void ExpectVector(const CMath_Vector3& v, float x, float y, float z, const char* lpWhat)
{
    EXPECT_NEAR(v.x, x, 1e-5f) << lpWhat;
    EXPECT_NEAR(v.y, y, 1e-5f) << lpWhat;
    EXPECT_NEAR(v.z, z, 1e-5f) << lpWhat;
}
} // namespace

TEST(RenderPipelineRules, TheLogicFrameCounterWrapsAfterItsLastValue)
{
    EXPECT_EQ(Kyr_NextLogicFrame(0), 1u);
    EXPECT_EQ(Kyr_NextLogicFrame(19999998), 19999999u);
    EXPECT_EQ(Kyr_NextLogicFrame(19999999), 0u) << "20000000 is never held";
}

TEST(RenderPipelineRules, CellsAndOriginsClampToTheMap)
{
    // The small level: sectors of 48 m, 3 x 2 of them (144 x 96 m).
    struct SCase
    {
        float fValue;
        float fSize;
        // The highest cell that may be returned, itself included: with 3 sectors, 144 / 48 gives
        // cell 3, one past the last sector's index 2.
        int iMax;
        float fLimit;
        int iCell;
        float fOrigin;
    };
    // 50 / 48 rounds down to cell 1, whose origin is 1 x 48 = 48. For 1e30 the quotient does not
    // fit an int, so the clamp has to come before the conversion. NaN and a size of zero or less
    // give cell 0 and origin 0.
    const SCase kCases[] = {
        {10.0f, 48.0f, 3, 144.0f, 0, 0.0f},     {50.0f, 48.0f, 3, 144.0f, 1, 48.0f},
        {-0.5f, 48.0f, 3, 144.0f, 0, 0.0f},     {-1000.0f, 48.0f, 3, 144.0f, 0, 0.0f},
        {143.9f, 48.0f, 3, 144.0f, 2, 96.0f},   {144.0f, 48.0f, 3, 144.0f, 3, 144.0f},
        {5000.0f, 48.0f, 3, 144.0f, 3, 144.0f}, {1e30f, 48.0f, 3, 144.0f, 3, 144.0f},
        {kQuietNaN, 48.0f, 3, 144.0f, 0, 0.0f},      {70.0f, 0.0f, 3, 144.0f, 0, 0.0f},
        {70.0f, -48.0f, 3, 144.0f, 0, 0.0f},    {100.0f, 48.0f, 2, 96.0f, 2, 96.0f},
    };
    for (const SCase& k : kCases)
    {
        EXPECT_EQ(Kyr_GetRenderCell(k.fValue, k.fSize, k.iMax), k.iCell) << k.fValue << " / " << k.fSize;
        EXPECT_EQ(Kyr_GetSnappedOrigin(k.fValue, k.fSize, k.fLimit), k.fOrigin) << k.fValue << " / " << k.fSize;
    }
}

TEST(RenderPipelineRules, TheFadeMovesTheColoursTowardsTheFadeColourWithClamps)
{
    struct SCase
    {
        // The weight of the original colour: 1 keeps it and 0 leaves only the fade colour. It is
        // not limited to 0 ... 1 itself; only the results are clamped.
        float f;
        float fValue; // every colour component before the fade
        float fColour;
        float fScene;      // the scene colours after
        float fMultiplier; // the lightmapper's multiplier
    };
    // Scene: 0.2 + (0.8 - 0.2) x 0.5 = 0.5, held to 0 ... 100. The multiplier fades from 1
    // instead: 0.2 + (1 - 0.2) x 0.5 = 0.6, held to 0 ... 1. So a weight of 2 gives 1.6 for the
    // scene but 1 for the multiplier.
    const SCase kCases[] = {
        {0.0f, 0.8f, 0.25f, 0.25f, 0.25f},  {0.5f, 0.8f, 0.2f, 0.5f, 0.6f}, {1.0f, 0.8f, 0.2f, 0.8f, 1.0f},
        {1.0f, 250.0f, 0.0f, 100.0f, 1.0f}, {2.0f, 0.8f, 0.0f, 1.6f, 1.0f}, {-1.0f, 0.5f, 0.2f, 0.0f, 0.0f},
        {0.5f, -3.0f, 0.0f, 0.0f, 0.5f},
    };
    for (const SCase& k : kCases)
    {
        CEngine_ModelRenderer::SSceneRenderData d;
        for (CMath_Vector3& v : d.kDiffuseColor)
            v = CMath_Vector3(k.fValue, k.fValue, k.fValue);
        // The fourth values 7 and 9 differ from the faded components and from each other, so a
        // fade that touched or swapped them would show.
        d.kLightColor = CMath_Vector4(k.fValue, k.fValue, k.fValue, 7.0f);
        d.kSpecularColor = CMath_Vector4(k.fValue, k.fValue, k.fValue, 9.0f);
        const CMath_Color c(k.fColour, k.fColour, k.fColour, k.fColour);
        Kyr_ApplySceneFade(d, k.f, c);
        for (const CMath_Vector3& v : d.kDiffuseColor)
            ExpectVector(v, k.fScene, k.fScene, k.fScene, "ambient");
        EXPECT_NEAR(d.kLightColor.x, k.fScene, 1e-5f) << k.f;
        EXPECT_EQ(d.kLightColor.w, 7.0f) << "the fourth values stay";
        EXPECT_NEAR(d.kSpecularColor.z, k.fScene, 1e-5f) << k.f;
        EXPECT_EQ(d.kSpecularColor.w, 9.0f);
        const CMath_Color m = Kyr_GetFadedMultiplier(k.f, c);
        EXPECT_NEAR(m.r, k.fMultiplier, 1e-5f) << k.f << " " << k.fColour;
        EXPECT_NEAR(m.a, k.fMultiplier, 1e-5f);
    }
}

TEST(RenderPipelineRules, ResetLightSlotsFillTheFarDefaultFromTheFirstSlot)
{
    CEngine_ModelRenderer::SSceneRenderData d;
    for (int i = 0; i < 8; ++i)
        d.kPointLightPosition[i] = CMath_Vector4(1.0f, 2.0f, 3.0f, 4.0f);
    // The second argument is the first slot to reset; slots below it keep their lights, which the
    // marker 1 in slot 2 shows.
    Kyr_ResetLightSlots(d, 3);
    EXPECT_EQ(d.kPointLightPosition[2].x, 1.0f);
    for (int i = 3; i < 8; ++i)
    {
        EXPECT_EQ(d.kPointLightPosition[i].x, -100.0f);
        EXPECT_EQ(d.kPointLightPosition[i].w, 1.0f);
        EXPECT_EQ(d.kPointLightColor[i].y, 1.0f);
        EXPECT_EQ(d.kPointLightAttenuation[i].w, 1.0f);
    }
}

TEST(RenderPipelineRules, TheShadowMapIsRedrawnWhenForcedOrWhenTheSquaredDistanceReachesHalfTheRadius)
{
    const CMath_Vector3 o(0.0f, 0.0f, 0.0f);
    // r = 40: the threshold is d^2 >= 20, about 4.47 m.
    EXPECT_EQ(Kyr_ShadowNeedsRedraw(0, o, CMath_Vector3(4.4f, 0.0f, 0.0f), 40.0f), 0);
    EXPECT_EQ(Kyr_ShadowNeedsRedraw(0, o, CMath_Vector3(4.5f, 0.0f, 0.0f), 40.0f), 1);
    // 2 x 2 + 4 x 4 is exactly 20, so equality already counts as reached.
    EXPECT_EQ(Kyr_ShadowNeedsRedraw(0, o, CMath_Vector3(2.0f, 4.0f, 0.0f), 40.0f), 1) << "d^2 = 20";
    EXPECT_EQ(Kyr_ShadowNeedsRedraw(1, o, o, 40.0f), 1);
    EXPECT_EQ(Kyr_ShadowNeedsRedraw(0, o, o, 0.0f), 1) << "a zero radius redraws every frame";
    // With NaN the test d^2 >= 20 is false, so the rule has to redraw unless the distance is known
    // to be below the threshold.
    EXPECT_EQ(Kyr_ShadowNeedsRedraw(0, o, CMath_Vector3(kQuietNaN, 0.0f, 0.0f), 40.0f), 1);
}

TEST(RenderPipelineRules, TheTrailColourTable)
{
    // The first argument wins when both are set.
    ExpectVector(Kyr_GetTrailColor(1, 1), 1.0f, 1.0f, 0.0f, "racial and special: yellow");
    ExpectVector(Kyr_GetTrailColor(1, 0), 1.0f, 1.0f, 0.0f, "racial");
    ExpectVector(Kyr_GetTrailColor(0, 1), 0.5f, 0.5f, 1.0f, "special");
    ExpectVector(Kyr_GetTrailColor(0, 0), 1.0f, 1.0f, 1.0f, "plain");
}

TEST(RenderPipelineRules, TheAuraAngleCyclesEveryTenSeconds)
{
    EXPECT_EQ(Kyr_GetAuraAngle(0), 0.0f);
    EXPECT_NEAR(Kyr_GetAuraAngle(2500), 3.14159265f / 2.0f, 1e-5f);
    // The time is in milliseconds: 12500 is one full cycle of 10000 plus 2500, a quarter turn.
    EXPECT_NEAR(Kyr_GetAuraAngle(12500), Kyr_GetAuraAngle(2500), 1e-6f);
    EXPECT_LT(Kyr_GetAuraAngle(9999), 6.2831853f);
}
