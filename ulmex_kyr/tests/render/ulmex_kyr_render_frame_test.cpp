// The world's frame on the small sample level: the profiling events in order
// and balanced, one frame of statistics lines, the timing slots, the scene
// set-up (hour, shake, fade, shadow mode, light slots), the light gathering
// in the game and the editor, the logic-frame counter and the render origin,
// and the shadow pass's redraw rule.
#include "ulmex_kyr_test_worldframe.h"

#include <cmath>
#include <limits>

using namespace kyrframe;

namespace
{
// The test compares this table as a whole with the events that opened, so a pass that is added,
// dropped or moved in the frame has to change here too. The shadow event is present because that
// test forces the shadow pass.
const wchar_t* const kFrameEvents[] = {L"World::Render()",
                                       L"World::RenderShadows()",
                                       L"World::RenderWorld()",
                                       L"World::RenderPhysicsShapes()",
                                       L"World::RenderProcedurals()",
                                       L"World::RenderSortedModels()",
                                       L"World::RenderGlow()",
                                       L"World::RenderWater()",
                                       L"World::RenderRivers()",
                                       L"World::RenderRays()",
                                       L"World::RenderTrailCasters()",
                                       L"World::RenderExplosions()",
                                       L"World::RenderSFX()",
                                       L"World::RenderSceneHelpers()",
                                       L"World::RenderClipBoxes()",
                                       L"World::RenderObjectBoundingBoxes()",
                                       L"World::RenderFlares()"};

// The statistics lines of a frame that re-sorts its static content, by
// their start ("" is the empty line after the clip boxes).
const wchar_t* const kStatisticsLines[] = {L"spring system update: ",
                                           L"render scene flush start: ",
                                           L"render scene move animations: ",
                                           L"move animations: ",
                                           L"render environment: ",
                                           L"recalc dynamic entity boxes: ",
                                           L"pp stats: ",
                                           L"scene presprocessing: ",
                                           L"light preprocessing: ",
                                           L"visualisation update",
                                           L"sort renderer updated (",
                                           L"render static level: ",
                                           L"render dynamic level: ",
                                           L"render shadows: ",
                                           L"preprocessing: ",
                                           L"entity create pvs: ",
                                           L"entity render models: ",
                                           L"terrain render: ",
                                           L"skydome render: ",
                                           L"spring render: ",
                                           L"entity render 2: ",
                                           L"auras render: ",
                                           L"render entities: ",
                                           L"render physics shapes: ",
                                           L"render procedurals: ",
                                           L"render additionals: ",
                                           L"render glowed entities: ",
                                           L"pp end: ",
                                           L"render water: ",
                                           L"render rivers: ",
                                           L"render rays: ",
                                           L"render weather: ",
                                           L"render scene helpers: ",
                                           L"render effects with materials: ",
                                           L"render clip boxes 1: ",
                                           L"render clip boxes 2: ",
                                           L"",
                                           L"render flares: "};

// Tells whether a console line begins with the given text. A null line counts as an empty one, and
// a start of length zero matches every line.
bool StartsWith(const wchar_t* lpLine, const wchar_t* lpStart)
{
    // A line shorter than the start is compared with only the characters it has, so it comes out
    // unequal instead of reading past its end.
    return std::wstring(lpLine ? lpLine : L"").compare(0, wcslen(lpStart), lpStart) == 0;
}

// Looks a light up by its x alone, which is enough because the test that uses it spreads its
// lights along x. It returns the first match as a pointer into the list, or null. A light whose x
// is NaN is never found, since the comparison with the tolerance is then false.
SLight* FindLight(TArray<SLight>& kList, float x)
{
    for (unsigned long i = 0; i < kList.GetNumItems(); ++i)
        if (std::fabs(kList.Get(i)->kPosition.x - x) < 1e-4f)
            return kList.Get(i);
    return nullptr;
}
} // namespace

TEST_F(WorldFrame, AWorldThatIsNotInitialisedRendersNothing)
{
    // The world is only constructed, with no level or set-up behind it. Render has to give up
    // before it opens its first event, because an event opened before an early return would need
    // its own closing call.
    std::unique_ptr<CKyr_World> lpEmpty(new CKyr_World);
    CGraphics_PolygonRenderer::SSceneRenderData d;
    EXPECT_EQ(lpEmpty->Render(d), Res_Error);
    EXPECT_TRUE(kEvents.kEvents.empty()) << "no event opens before the test";
}

TEST_F(WorldFrame, TheEventsOpenInTheirOrderAndAreBalanced)
{
    // Shadow type 1 redraws only after a move or when forced, so the force flag below makes sure
    // that the shadow event belongs to this frame.
    W().SetShadowType(1);
    W().SetForceShadowRender(1);
    ASSERT_EQ(RenderFrame(), Res_Ok);
    EXPECT_EQ(kEvents.Begins(), std::vector<std::wstring>(std::begin(kFrameEvents), std::end(kFrameEvents)));
    ASSERT_TRUE(kEvents.Balanced());
    // Every inner event closes before the next opens; the frame's closes last.
    ASSERT_GE(kEvents.kEvents.size(), 2u);
    // The record holds a name for each opening and an empty entry for each closing. Entry 0 opens
    // the frame, so the inner pairs sit at (1, 2), (3, 4) and so on. With 17 events there are 34
    // entries, the last inner pair is (31, 32), and entry 33 closes the frame.
    for (size_t i = 1; i + 1 < kEvents.kEvents.size(); i += 2)
        EXPECT_TRUE(kEvents.kEvents[i + 1].empty()) << "after " << i;
    EXPECT_TRUE(kEvents.kEvents.back().empty());
}

TEST_F(WorldFrame, StatisticsWriteTheTableForExactlyOneFrame)
{
    W().SetConsole(&kConsole);
    // A counter of 0 makes the frame re-sort its static content, without which the sort renderer's
    // line would be missing and every line before it would be found one place off.
    W().SetLogicFrameUpdate(0);
    W().SetWriteStatistics(1);
    kConsole.Clear();
    ASSERT_EQ(RenderFrame(), Res_Ok);
    // The frame takes the switch back itself, which is why the second frame below writes nothing.
    EXPECT_EQ(W().GetWriteStatistics(), 0);
    const unsigned long n = sizeof(kStatisticsLines) / sizeof(kStatisticsLines[0]);
    for (unsigned long i = 0; i < n; ++i)
    {
        const wchar_t* lpLine = kConsole.GetLine(n - 1 - i);
        EXPECT_TRUE(StartsWith(lpLine, kStatisticsLines[i]))
            << i << ": expected \"" << std::wstring(kStatisticsLines[i]).size() << "\" got "
            << std::string(lpLine, lpLine + wcslen(lpLine));
        // Entry 10 is the sort renderer's line, the one line with text that is not held to carry a
        // time in seconds. Inserting a line above it in the table moves this index.
        if (wcslen(kStatisticsLines[i]) > 0 && i != 10)
        {
            EXPECT_NE(wcsstr(lpLine, L" sec"), nullptr) << i;
        }
        EXPECT_EQ(kConsole.GetLineColor(n - 1 - i), 0xFFFFFFFFul) << i;
    }
    kConsole.Clear();
    ASSERT_EQ(RenderFrame(), Res_Ok);
    EXPECT_STREQ(kConsole.GetLine(0), L"") << "statistics are one-shot";
}

TEST_F(WorldFrame, EveryTimingSlotIsWrittenButTheWeatherSlot)
{
    // The slots are set to -1 first because a measured time is never negative: a slot that still
    // holds -1 after the frame was not written. Slot 10 is left alone so that the 0 expected below
    // shows that the frame did not touch it.
    for (unsigned long i = 0; i < Kyr_NumRenderTimings; ++i)
        if (i != 10)
            W().SetTiming(i, -1.0f);
    ASSERT_EQ(RenderFrame(), Res_Ok);
    for (unsigned long i = 0; i < Kyr_NumRenderTimings; ++i)
    {
        if (i == 10)
        {
            EXPECT_EQ(W().GetTiming(i), 0.0f) << "only the weather hook writes slot 10";
        }
        else
        {
            EXPECT_GE(W().GetTiming(i), 0.0f) << "slot " << i;
        }
    }
    // The shadow pass runs inside the frame, so its time in slot 4 can at most equal the whole in
    // slot 27.
    EXPECT_GE(W().GetTiming(27), W().GetTiming(4)) << "the whole frame holds the shadow pass";
    // The weather hook times itself into its own slot.
    W().SetTiming(10, -1.0f);
    // The hook is called directly here, because a normal frame does not write its slot.
    Frame(0, [&] { W()._Render_Weather(kScene); });
    EXPECT_GE(W().GetTiming(10), 0.0f);
}

TEST_F(WorldFrame, SetUpImposesOnlyAnHourOfZeroOrMoreAndPlacesTheShakenCamera)
{
    W().SetCurrentHour(10.0f);
    // A negative hour means that the current one is kept: -1 leaves 10 in place, while the 5
    // passed next replaces it.
    W().Render_SetupScene(kScene, 0.25f, -1.0f, nullptr, &kViewer);
    EXPECT_EQ(W().GetCurrentHour(), 10.0f);
    EXPECT_EQ(kScene.fTime, 0.25f);
    W().Render_SetupScene(kScene, 0.25f, 5.0f, nullptr, &kViewer);
    EXPECT_EQ(W().GetCurrentHour(), 5.0f);
    W().SetCameraShakeOffset(CMath_Vector3(0.0f, 1.0f, 0.0f));
    W().SetCameraShakeRadius(2.0f);
    // The shake moves the camera by the offset times the radius, so (0, 1, 0) with radius 2 puts
    // it 2 above the viewer.
    W().Render_SetupScene(kScene, 0.25f, -1.0f, nullptr, &kViewer);
    const CMath_Vector3 p = W().GetCamera()->GetPosition();
    EXPECT_NEAR(p.y, kViewer.GetPosition().y + 2.0f, 1e-4f);
    // The shadow focus follows the shaken camera and not the viewer that was passed in.
    EXPECT_NEAR(W().GetOptimalShadowFocus().y, p.y, 1e-4f);
    // The scene points at the world's own camera, since the viewer's is only the source from which
    // that camera is placed.
    EXPECT_EQ(kScene.lpCamera, W().GetCamera());
    // A dot product of 1 between the two front vectors means that the shake shifts the position
    // without turning the view.
    EXPECT_NEAR(DotProduct(W().GetCamera()->GetFront(), kViewer.GetFront()), 1.0f, 1e-4f);
    for (int dShadows : {1, 0})
    {
        W().SetRenderShadows(dShadows);
        W().Render_SetupScene(kScene, 0.25f, -1.0f, nullptr, &kViewer);
        // Shadow mode 0 stands for shadows on and 2 for shadows off, so this value does not read
        // like a plain switch.
        EXPECT_EQ(kScene.dwShadowMode, dShadows ? 0u : 2u);
    }
    // No light has been gathered, so all eight slots must hold the default. Each slot is filled,
    // not just the first, because the scene carries a fixed array of eight.
    for (int i = 0; i < 8; ++i)
    {
        EXPECT_EQ(kScene.kPointLightPosition[i].x, -100.0f) << i;
        EXPECT_EQ(kScene.kPointLightPosition[i].w, 1.0f);
        EXPECT_EQ(kScene.kPointLightColor[i].x, 1.0f);
        EXPECT_EQ(kScene.kPointLightAttenuation[i].z, 1.0f);
    }
    EXPECT_EQ(kScene.dwUseLightArray, 1u);
}

TEST_F(WorldFrame, TheFadeOfTypesUpToTwoMovesTheSceneAndTheMultiplier)
{
    // The environment's colours without a fade.
    W().dwFadeMode = 3;
    // The value 0.3 differs from the 1 that a neutral multiplier would have, so finding it again
    // shows that a fade of type 3 wrote nothing.
    const CMath_Color kSentinel(0.3f, 0.3f, 0.3f, 0.3f);
    W().GetLightmapper()->SetColorMultiplier(kSentinel);
    W().Render_SetupScene(kScene, 0.0f, 12.0f, nullptr, &kViewer);
    // The base colour is copied, because each later set-up overwrites the scene. The hour stays at
    // 12 in all of them, so the fade alone can change the colour.
    const CMath_Vector3 kBase = kScene.kDiffuseColor[0];
    EXPECT_EQ(W().GetLightmapper()->GetColorMultiplier().r, 0.3f) << "type 3 leaves the multiplier";
    // Blue lies above 1 on purpose: the scene colour must pass it on as it is, while the
    // multiplier must be clamped.
    const CMath_Color c(0.1f, 0.5f, 3.0f, 1.0f);
    for (unsigned long dwType : {1ul, 2ul})
        for (float f : {0.0f, 0.5f, 1.0f})
        {
            W().dwFadeMode = dwType;
            W().fFadeValue = f;
            W().kFadeColor = c;
            W().Render_SetupScene(kScene, 0.0f, 12.0f, nullptr, &kViewer);
            const CMath_Vector3& v = kScene.kDiffuseColor[0];
            // The value runs from the fade colour at f = 0 to the unfaded colour at f = 1, so a
            // fade value of 1 means no fade at all.
            EXPECT_NEAR(v.x, c.r + (kBase.x - c.r) * f, 1e-4f) << dwType << " " << f;
            EXPECT_NEAR(v.z, c.b + (kBase.z - c.b) * f, 1e-4f) << dwType << " " << f;
            const CMath_Color m = W().GetLightmapper()->GetColorMultiplier();
            // The multiplier runs from the fade colour to 1. For red, f = 0.5 gives 0.1 + 0.9 *
            // 0.5 = 0.55.
            EXPECT_NEAR(m.r, c.r + (1.0f - c.r) * f, 1e-5f);
            // Blue before the clamp is 3, 2 and 1 for f = 0, 0.5 and 1, so the same result is
            // expected in all three steps.
            EXPECT_EQ(m.b, 1.0f) << "3 + (1 - 3) f is clamped to 1";
        }
}

TEST_F(WorldFrame, LightsGatherTheEightNearestOfTheReference)
{
    CKyr_Lightmapper* lpLights = W().GetLightmapper();
    const CMath_Vector3 kReference(70.0f, 10.0f, 50.0f);
    const CMath_Vector4 kAttenuation(1.0f, 0.5f, 0.25f, 0.0f);
    // Colour and attenuation are the same for all lights, so the slot checks below can compare
    // them with constants. Only position, radius and the fake flag vary.
    auto kAdd = [&](const CMath_Vector3& p, float fRadius, int bFake) {
        lpLights->AddLight(p, CMath_Color(0.5f, 0.25f, 1.0f, 1.0f), fRadius, 0.0f, 0, 0, CMath_Vector3(1, 0, 0),
                           CMath_Vector3(0, 1, 0), kAttenuation, bFake);
    };
    const float kNaN = std::numeric_limits<float>::quiet_NaN();
    // Builds the same list for both cases: nine real lights 1 to 9 m along x with radii 11 to 19,
    // then a fake light and one at NaN. It clears the list first, as otherwise the second case
    // would hold every light twice.
    auto kFill = [&] {
        lpLights->Clear();
        for (int i = 1; i <= 9; ++i)
            kAdd(kReference + CMath_Vector3(static_cast<float>(i), 0.0f, 0.0f), 10.0f + i, 0);
        // This light lies nearer to the reference than any real one, so it would surely win a slot
        // in the game case if the fake flag were ignored.
        kAdd(kReference + CMath_Vector3(0.25f, 0.0f, 0.0f), 3.0f, 1);
        // A NaN position gives a NaN distance. Should this light reach a slot, the lookup by x
        // further down finds nothing and the test stops there.
        kAdd(CMath_Vector3(kNaN, 10.0f, 50.0f), 3.0f, 0);
    };
    W().SetLightPosition(CMath_Vector4(kReference.x, kReference.y, kReference.z, 1.0f));
    const CMath_Vector3 kOrigin(48.0f, 0.0f, 48.0f);
    W().GetWorldInitData()->SetRenderOrigin(kOrigin);
    // The camera stands at the ninth light, so distances from it rank the lights in the reverse
    // order of distances from the light position. That tells the two possible references apart.
    CGraphics_Camera kNearNine;
    kNearNine.LookAt(kReference + CMath_Vector3(9.0f, 0.0f, 0.0f), kReference + CMath_Vector3(9.0f, 0.0f, 1.0f));
    kScene.lpCamera = &kNearNine;
    struct SCase
    {
        int bEditor;
        float fMissing; // the one of the nine left out
        // What the gathering takes off a light's world position before it writes the scene slot:
        // the render origin in the game, nothing in the editor.
        CMath_Vector3 kSubtracted;
    };
    // The game measures from the light position, where the light at 9 m is the farthest. The
    // editor measures from the scene's camera, where the light at 1 m is 8 m away and drops out.
    const SCase kCases[] = {{0, 9.0f, kOrigin}, {1, 1.0f, CMath_Vector3(0.0f, 0.0f, 0.0f)}};
    for (const SCase& k : kCases)
    {
        gbEditor = k.bEditor;
        kFill();
        W()._GatherLights(kScene);
        TArray<SLight>& kList = *W().GetLightList();
        ASSERT_EQ(kList.GetNumItems(), 8u) << "editor " << k.bEditor;
        EXPECT_EQ(FindLight(kList, kReference.x + k.fMissing), nullptr);
        EXPECT_EQ(FindLight(kList, kReference.x + 0.25f), nullptr) << "fake lights are left out";
        for (int i = 0; i < 8; ++i)
        {
            const CMath_Vector4& s = kScene.kPointLightPosition[i];
            // The light list keeps world positions while the slots hold shifted ones, so the shift
            // is added back before the lookup. In the game the light at x = 71 is stored as 71 -
            // 48 = 23 and found again at 71.
            SLight* lpLight = FindLight(kList, s.x + k.kSubtracted.x);
            ASSERT_NE(lpLight, nullptr) << "slot " << i;
            EXPECT_NEAR(s.z, lpLight->kPosition.z - k.kSubtracted.z, 1e-4f);
            EXPECT_EQ(s.w, lpLight->fRadius) << "the radius rides in w";
            EXPECT_EQ(kScene.kPointLightColor[i].w, lpLight->fRadius);
            EXPECT_EQ(kScene.kPointLightColor[i].z, 1.0f);
            EXPECT_EQ(kScene.kPointLightAttenuation[i].y, 0.5f);
        }
    }
    // The editor flag is a global and outlives this test, so it has to go back to 0 for the tests
    // that run later.
    gbEditor = 0;
    lpLights->Clear();
    // The slots still hold the eight lights of the last case, so gathering from an empty list must
    // overwrite them and not merely skip the copy.
    W()._GatherLights(kScene);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(kScene.kPointLightPosition[i].x, -100.0f) << "no lights: the far default";
}

TEST_F(WorldFrame, ManyLightsFillTheSlotsInTheOrderOfOneByOneInsertion)
{
    // Ties on a 1 m grid and many lights: the slot order must match the
    // nearest-light rule fed one light at a time into an empty list.
    CKyr_Lightmapper* lpLights = W().GetLightmapper();
    lpLights->Clear();
    const CMath_Vector3 kReference(70.0f, 10.0f, 50.0f);
    W().SetLightPosition(CMath_Vector4(kReference.x, kReference.y, kReference.z, 1.0f));
    // With the origin at zero nothing is subtracted, and the slots can be compared with world
    // positions directly.
    W().GetWorldInitData()->SetRenderOrigin(CMath_Vector3(0.0f, 0.0f, 0.0f));
    TArray<SLight> kExpected;
    // A fixed seed and unsigned arithmetic, which wraps by definition, give the same 300 lights in
    // every run.
    unsigned int dwSeed = 1234;
    for (int i = 0; i < 300; ++i)
    {
        dwSeed = dwSeed * 1103515245u + 12345u;
        // Both offsets are whole numbers from -4 to 4, which leaves 81 places for 300 lights. Many
        // distances are therefore equal, and the order of the ties becomes visible.
        const int dx = static_cast<int>((dwSeed >> 16) % 9) - 4, dz = static_cast<int>((dwSeed >> 8) % 9) - 4;
        const int bFake = (dwSeed >> 4) % 7 == 0;
        SLight k;
        k.kPosition = kReference + CMath_Vector3(static_cast<float>(dx), 0.0f, static_cast<float>(dz));
        k.kColor = CMath_Color(0.1f, 0.2f, 0.3f, 1.0f);
        k.fRadius = static_cast<float>(i); // tells the lights apart
        k.kAttenuation = CMath_Vector4(1.0f, 0.0f, 0.0f, 0.0f);
        lpLights->AddLight(k.kPosition, k.kColor, k.fRadius, 0.0f, 0, 0, CMath_Vector3(1, 0, 0), CMath_Vector3(0, 1, 0),
                           k.kAttenuation, bFake);
        // The expected list takes the real lights in the order in which they were added, as ties
        // depend on that order.
        if (!bFake)
            ASSERT_EQ(Kyr_InsertNearestLight(kExpected, k, kReference), Res_Ok);
    }
    W()._GatherLights(kScene);
    ASSERT_EQ(kExpected.GetNumItems(), 8u);
    for (unsigned long i = 0; i < 8; ++i)
    {
        // The radius is the light's running number, held exactly by a float, so this identifies
        // the light even where several share a position.
        EXPECT_EQ(kScene.kPointLightPosition[i].w, kExpected.Get(i)->fRadius) << "slot " << i;
        EXPECT_EQ(kScene.kPointLightPosition[i].x, kExpected.Get(i)->kPosition.x) << "slot " << i;
    }
}

TEST_F(WorldFrame, TheCounterWrapsAndTheNextFrameSortsAgain)
{
    W().SetConsole(&kConsole);
    ASSERT_EQ(RenderFrame(), Res_Ok);
    EXPECT_EQ(W().GetLogicFrameUpdate(), 1u);
    // The next frame goes from the last value to 0 and not past it, and a counter of 0 is what
    // triggers the sort.
    W().SetLogicFrameUpdate(Kyr_LastLogicFrame);
    ASSERT_EQ(RenderFrame(), Res_Ok);
    EXPECT_EQ(W().GetLogicFrameUpdate(), 0u);
    // Renders one frame with statistics on and looks for the sort renderer's line. The console
    // must be cleared first, or the line of an earlier frame would be found. The 64 lines searched
    // leave room beyond the 38 that a sorting frame writes.
    auto kSorted = [&] {
        kConsole.Clear();
        W().SetWriteStatistics(1);
        EXPECT_EQ(RenderFrame(), Res_Ok);
        for (unsigned long i = 0; i < 64; ++i)
            if (StartsWith(kConsole.GetLine(i), L"sort renderer updated ("))
                return true;
        return false;
    };
    // The order of these two calls matters: the first one renders the frame that starts from
    // counter 0 and so uses up the sort.
    EXPECT_TRUE(kSorted()) << "the wrapped counter re-sorts";
    EXPECT_FALSE(kSorted()) << "the following frame does not";
}

TEST_F(WorldFrame, TheRenderOriginIsTheCameraSectorCornerClampedToTheMap)
{
    struct SCase
    {
        CMath_Vector3 kEye;
        CMath_Vector3 kOrigin;
    };
    // The origins are multiples of 48. An eye at x = 70 lies between 48 and 96 and gives 48, and
    // one at 130 gives 96. Eyes outside the map get the nearest corner sector: 0 on the low side,
    // 144 in x and 96 in z on the high side.
    const SCase kCases[] = {
        {CMath_Vector3(70.0f, 30.0f, 60.0f), CMath_Vector3(48.0f, 0.0f, 48.0f)},
        {CMath_Vector3(-50.0f, 30.0f, -80.0f), CMath_Vector3(0.0f, 0.0f, 0.0f)},
        {CMath_Vector3(1000.0f, 30.0f, 2000.0f), CMath_Vector3(144.0f, 0.0f, 96.0f)},
        {CMath_Vector3(130.0f, 30.0f, 10.0f), CMath_Vector3(96.0f, 0.0f, 0.0f)},
    };
    for (const SCase& k : kCases)
    {
        Look(k.kEye, k.kEye + CMath_Vector3(0.0f, -1.0f, 1.0f));
        // The refresh makes this frame sort again, so that the sort renderer's origin checked
        // below belongs to the new eye and not to the previous case.
        W().ForceRefresh();
        ASSERT_EQ(RenderFrame(), Res_Ok);
        const CMath_Vector3 o = W().GetWorldInitData()->GetRenderOrigin();
        EXPECT_EQ(o.x, k.kOrigin.x) << k.kEye.x;
        EXPECT_EQ(o.z, k.kOrigin.z) << k.kEye.z;
        // The eye's height of 30 does not enter the origin, which lies on the ground plane.
        EXPECT_EQ(o.y, 0.0f);
        // The dynamic offset must equal the render origin, since dynamic and static content would
        // otherwise be shifted by different amounts.
        const CMath_Vector3 d = W().GetLevel()->GetSortRenderer()->GetDynamicOffset();
        EXPECT_EQ(d.x, o.x);
        EXPECT_EQ(d.z, o.z);
        const CMath_Vector3 s = W().GetLevel()->GetSortRenderer()->GetOrigin();
        EXPECT_EQ(s.x, o.x) << "the refreshed frame sets the sort origin";
        EXPECT_EQ(s.z, o.z);
    }
}

TEST_F(WorldFrame, ShadowTypeOneRedrawsOnlyWhenMovedOrForced)
{
    W().SetShadowType(1);
    ASSERT_EQ(RenderFrame(), Res_Ok);
    EXPECT_EQ(kEvents.Count(L"World::RenderShadows()"), 1) << "the first frame is forced";
    // The forced pass of the first frame is dropped from the record, so the counts below start
    // from zero.
    kEvents.kEvents.clear();
    for (int i = 0; i < 4; ++i)
        RenderFrame();
    EXPECT_EQ(kEvents.Count(L"World::RenderShadows()"), 0) << "a still camera keeps the map";
    // r = 40: a move of d^2 = 16 stays, one of d^2 = 25 redraws (same cell).
    Look(CMath_Vector3(74.0f, 30.0f, 10.0f), CMath_Vector3(74.0f, 0.0f, 50.0f));
    RenderFrame();
    EXPECT_EQ(kEvents.Count(L"World::RenderShadows()"), 0);
    // The distance is taken from where the map was last drawn, not from the last frame. From 74 to
    // 75 is only 1 m, but from 70 it is 5 m, and 25 passes the limit that 16 did not.
    Look(CMath_Vector3(75.0f, 30.0f, 10.0f), CMath_Vector3(75.0f, 0.0f, 50.0f));
    RenderFrame();
    // The second frame must add nothing, because the redraw in the first one stored the new
    // position.
    RenderFrame();
    EXPECT_EQ(kEvents.Count(L"World::RenderShadows()"), 1);
    W().SetShadowMapRadius(40.0f);
    RenderFrame();
    EXPECT_EQ(kEvents.Count(L"World::RenderShadows()"), 2) << "a new radius forces";
    // The redraw uses up the force, so setting the radius costs one shadow pass and not one per
    // frame.
    EXPECT_EQ(W().GetForceShadowRender(), 0);
}

TEST_F(WorldFrame, ShadowTypesZeroAndTwoRedrawEveryFrame)
{
    for (unsigned long dwType : {0ul, 2ul})
    {
        W().SetShadowType(dwType);
        kEvents.kEvents.clear();
        // The camera does not move and no force is set here, so the type alone must account for
        // the five passes.
        for (int i = 0; i < 5; ++i)
            RenderFrame();
        EXPECT_EQ(kEvents.Count(L"World::RenderShadows()"), 5) << dwType;
    }
}

TEST_F(WorldFrame, ShadowTypeThreeRunsWhenForcedAndDrawsNoCaster)
{
    // A crate right under the shadow camera's view.
    Crate(CMath_Vector3(70.0f, Ground(70.0f, 20.0f), 20.0f));
    W().SetShadowType(3);
    W().SetForceShadowRender(1);
    ASSERT_EQ(RenderFrame(), Res_Ok);
    EXPECT_EQ(kEvents.Count(L"World::RenderShadows()"), 1);
    CGraphics_RenderTarget* lpMap = W().GetShadowRenderer()->GetShadowMap();
    ASSERT_NE(lpMap->GetSurface(), nullptr);
    D3DSURFACE_DESC kDesc;
    lpMap->GetSurface()->GetDesc(&kDesc);
    IDirect3DSurface9* lpCopy = nullptr;
    // The shadow map cannot be read by the processor where it lies. It is copied to a
    // system-memory surface, which GetRenderTargetData requires to have the same size and format.
    ASSERT_TRUE(SUCCEEDED(lpDevice->CreateOffscreenPlainSurface(kDesc.Width, kDesc.Height, kDesc.Format,
                                                                D3DPOOL_SYSTEMMEM, &lpCopy, nullptr)));
    ASSERT_TRUE(SUCCEEDED(lpDevice->GetRenderTargetData(lpMap->GetSurface(), lpCopy)));
    D3DLOCKED_RECT kLock;
    ASSERT_TRUE(SUCCEEDED(lpCopy->LockRect(&kLock, nullptr, D3DLOCK_READONLY)));
    const unsigned char* lpRow = static_cast<const unsigned char*>(kLock.pBits);
    // The first texel serves as the reference, so the test needs no knowledge of the clear value:
    // a map without casters is the same everywhere.
    const unsigned long dwFirst = *reinterpret_cast<const unsigned long*>(lpRow);
    int iOther = 0;
    // A coarse grid of every seventh row and column is enough to meet the crate. Reading four
    // bytes at x * 4 for half the width stays within the row for formats of two bytes per pixel or
    // more, and rows are stepped by the pitch, which can exceed the pixel data.
    for (UINT y = 0; y < kDesc.Height; y += 7)
        for (UINT x = 0; x < kDesc.Width / 2; x += 7)
            iOther += *reinterpret_cast<const unsigned long*>(lpRow + y * kLock.Pitch + x * 4) != dwFirst;
    lpCopy->UnlockRect();
    lpCopy->Release();
    EXPECT_EQ(iOther, 0) << "the map holds its clear value only";
}

TEST_F(WorldFrame, AShadowRendererThatCannotBeginStillClearsTheForceAndStoresThePosition)
{
    W().SetShadowType(1);
    // Without its resources the shadow renderer cannot begin, yet the frame as a whole must still
    // succeed.
    W().GetShadowRenderer()->Destroy();
    W().SetForceShadowRender(1);
    // The origin differs from the viewer's position, so the values read back below can only have
    // been stored by this frame.
    W().SetLastShadowMapPosition(CMath_Vector3(0.0f, 0.0f, 0.0f));
    ASSERT_EQ(RenderFrame(), Res_Ok);
    EXPECT_EQ(kEvents.Count(L"World::RenderShadows()"), 1);
    // If the force stayed set, type 1 would try the failing pass again in every frame.
    EXPECT_EQ(W().GetForceShadowRender(), 0);
    const CMath_Vector3 p = W().GetLastShadowMapPosition();
    EXPECT_EQ(p.x, kViewer.GetPosition().x);
    EXPECT_EQ(p.z, kViewer.GetPosition().z);
}
