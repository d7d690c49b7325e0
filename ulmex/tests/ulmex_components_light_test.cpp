// The light component: the phase clock, the animated colour and radius with
// the box that follows, switching, and every argument the loader reads from
// "Light" and "Point Light" nodes.
#include "ulmex_test_animations.h"
#include "ulmex_test_components.h"

#include <cmath>
#include <functional>
#include <limits>

using namespace entity_test;

namespace
{
typedef EM::CEM_Entity_Light Light;

// The light hangs on an entity taken straight from the pool, with no manager or loader involved,
// so a test sees only what it sets itself. Only the entity is given back in TearDown, which runs
// while kIndustry, a member, is still alive.
class LightComponent : public ::testing::Test
{
protected:
    EM::CEM_Industry kIndustry;
    TNode<EM::CEM_Entity>* lpEntity = nullptr;
    TNode<Light>* lpLight = nullptr;
    CMath_VectorSpace vsOwner;

    void SetUp() override
    {
        lpEntity = kIndustry.kEntities.GetObjectW();
        lpEntity->lpIndustry = &kIndustry;
        lpLight = lpEntity->AddLightComponent();
        ASSERT_NE(lpLight, nullptr);
        vsOwner.Reset();
    }
    void TearDown() override { kIndustry.kEntities.AddObject(lpEntity); }
};
} // namespace

// Each call adds step / fTime to the phase and takes off whole turns above 1. With fTime 0.5 a
// step of 1.3 adds 2.6, so two turns go at once and 0.6 is left. The range includes 1 itself.
TEST_F(LightComponent, PhaseAdvancesByStepOverTimeAndWrapsAboveOne)
{
    struct SCase
    {
        float fTime;
        float fStart;
        // One MoveTime call per entry; kPhases needs an entry for each, because the loop indexes
        // both by this length.
        std::vector<float> kSteps;
        std::vector<float> kPhases; // after each step
    } kCases[] = {
        {0.5f, 0.0f, {0.3f, 0.3f}, {0.6f, 0.2f}}, // 1.2 wraps to 0.2
        {0.5f, 0.0f, {1.3f}, {0.6f}},             // a step above fTime wraps in one call
        {1.0f, 0.5f, {0.5f}, {1.0f}},             // exactly 1 stays
        {2.0f, 0.9f, {7.0f}, {0.4f}},             // 4.4 wraps to 0.4
        {1.0f, 0.25f, {0.0f}, {0.25f}},
    };
    for (const SCase& c : kCases)
    {
        lpLight->fTime = c.fTime;
        lpLight->fPhase = c.fStart;
        for (size_t i = 0; i < c.kSteps.size(); ++i)
        {
            EXPECT_EQ(lpLight->MoveTime(c.kSteps[i], &vsOwner), Res_Ok);
            EXPECT_NEAR(lpLight->fPhase, c.kPhases[i], 1e-5f) << "fTime " << c.fTime << " step " << i;
        }
    }
}

// Deactivate changes what IsActive answers and nothing else here: the phase still advances, and
// the local (1, 0, 0) on the owner's (0, 5, 0) still gives (1, 5, 0).
TEST_F(LightComponent, SwitchedOffTheClockStillRunsAndThePlacementFollows)
{
    lpLight->fTime = 1.0f;
    lpLight->fPhase = 0.0f;
    lpLight->vsLocal.kPosition = CMath_Vector3(1, 0, 0);
    vsOwner.kPosition = CMath_Vector3(0, 5, 0);
    EXPECT_EQ(lpLight->Deactivate(), Res_Ok);
    EXPECT_EQ(lpLight->IsActive(), 0);
    lpLight->MoveTime(0.25f, &vsOwner);
    EXPECT_NEAR(lpLight->fPhase, 0.25f, 1e-6f);
    EXPECT_TRUE(Near(lpLight->vsGlobal.kPosition, CMath_Vector3(1, 5, 0)));
    EXPECT_EQ(lpLight->Activate(), Res_Ok);
    EXPECT_EQ(lpLight->IsActive(), 1);
    // The phase goes on from the 0.25 reached while switched off, so 0.5 shows that Activate does
    // not restart the clock.
    lpLight->MoveTime(0.25f, &vsOwner);
    EXPECT_NEAR(lpLight->fPhase, 0.5f, 1e-6f);
}

// Name and set first, then LinkAnimations to find the channels, UpdateAnimations to write their
// values into the light, and CalculateObjectAABB to turn the radius into a box. Each stage works
// on what the one before left, so the order matters.
TEST_F(LightComponent, RadiusChannelIsClampedAndTheBoxFollows)
{
    CTestFiles kFiles;
    CEngine_Animation_System kSystem;
    CEngine_AnimationSetRef hSet;
    struct SCase
    {
        float fAnimated;
        // The animated radius is held to 0..10000, a tighter upper limit than the 100000 the
        // loader allows for the "radius" argument.
        float fExpected;
    } kCases[] = {{20000.0f, 10000.0f}, {-5.0f, 0.0f}, {250.0f, 250.0f}};
    for (const SCase& c : kCases)
    {
        ASSERT_TRUE(LoadAnimationSet(kFiles, kSystem, hSet,
                                     {{L"lamp", {{L"radius", c.fAnimated}}, {{L"color", CMath_Vector3(2, 0.5f, 0)}}}}));
        // Channels are found through the light's name, so it has to match the set's "lamp" entry.
        lpLight->SetName(L"lamp");
        // All rows share one light, so the radius left by the row before is overwritten to give
        // the check before the update a known value.
        lpLight->fRadius = 3.0f;
        lpLight->hAnimationSet = hSet;
        ASSERT_EQ(lpLight->LinkAnimations(), Res_Ok);
        lpLight->CalculateObjectAABB();
        EXPECT_FLOAT_EQ(lpLight->aabbBox.kMaximum.x, 3.0f) << "the box changes only at the next calculation";
        // Linking alone left the radius at 3; this call is what brings the animated value in.
        lpLight->UpdateAnimations(0.0f);
        EXPECT_FLOAT_EQ(lpLight->fRadius, c.fExpected);
        lpLight->CalculateObjectAABB();
        EXPECT_TRUE(Near(lpLight->aabbBox.kMinimum, CMath_Vector3(-c.fExpected, -c.fExpected, -c.fExpected)));
        EXPECT_TRUE(Near(lpLight->aabbBox.kMaximum, CMath_Vector3(c.fExpected, c.fExpected, c.fExpected)));
        EXPECT_FLOAT_EQ(lpLight->clColor.r, 2.0f) << "colours above 1 are kept";
        EXPECT_FLOAT_EQ(lpLight->clColor.g, 0.5f);
        EXPECT_FLOAT_EQ(lpLight->clColor.a, 1.0f);
        hSet.Destroy();
    }
    // Returned to the pool the channels go; the light's values stay.
    lpLight->Remove();
    EXPECT_FALSE(lpLight->anRadius.IsValid());
    EXPECT_FALSE(lpLight->anColor.IsValid());
    // 250 is what the last row of kCases left behind, so a row added after it changes this number.
    EXPECT_FLOAT_EQ(lpLight->fRadius, 250.0f);
}

TEST_F(LightComponent, WithoutASetOrChannelNothingMoves)
{
    CTestFiles kFiles;
    CEngine_Animation_System kSystem;
    CEngine_AnimationSetRef hSet;
    lpLight->fRadius = 7.0f;
    lpLight->clColor = CMath_Color(0.1f, 0.2f, 0.3f, 1.0f);
    lpLight->UpdateAnimations(0.0f); // no set at all
    // The set does have a radius channel, but under another name. Were the name ignored, the
    // radius would become 1 instead of staying 7.
    ASSERT_TRUE(LoadAnimationSet(kFiles, kSystem, hSet, {{L"other", {{L"radius", 1.0f}}, {}}}));
    lpLight->SetName(L"lamp");
    lpLight->hAnimationSet = hSet;
    lpLight->LinkAnimations();
    lpLight->UpdateAnimations(0.0f); // a set without the light's channels
    EXPECT_FLOAT_EQ(lpLight->fRadius, 7.0f);
    EXPECT_FLOAT_EQ(lpLight->clColor.b, 0.3f);
    // kSystem is a local and ends with the test body, before TearDown returns the entity. Emptying
    // the handle here keeps the light from holding a set longer than its system lives.
    lpLight->hAnimationSet.Destroy();
}

namespace
{
class LightLoader : public CComponentLoaderTest
{
protected:
    void SetUp() override { Start(nullptr, nullptr); }
    // Builds the given graph, or the fixture's own when called without one. A failed build gives
    // an empty vector, so callers check the size before they index.
    std::vector<Light*> Lights(CGraphMaker* lpGraph = nullptr)
    {
        return Build(lpGraph) ? InGraphOrder(lpTop->lpLights) : std::vector<Light*>();
    }
};

// One row is one node in the graph. fnFill gets the new node's number and writes its arguments
// before the build; fnCheck sees the finished light. Both are std::function because some rows
// capture values.
struct SLightRow
{
    const char* lpWhat;
    const wchar_t* lpKind;
    std::function<void(CGraphMaker&, unsigned long)> fnFill;
    std::function<void(const Light&)> fnCheck;
};

// Alpha is expected to be 1 whatever the colour, even for a black point light.
void ExpectColor(const Light& l, float r, float g, float b)
{
    EXPECT_FLOAT_EQ(l.clColor.r, r);
    EXPECT_FLOAT_EQ(l.clColor.g, g);
    EXPECT_FLOAT_EQ(l.clColor.b, b);
    EXPECT_FLOAT_EQ(l.clColor.a, 1.0f);
}
} // namespace

// The rows become nodes on one entity, which is built once, and each light is matched to its row
// by position. A row therefore has to produce exactly one light, or the size check fails.
TEST_F(LightLoader, EveryArgumentOfBothKinds)
{
    const float fInfinity = std::numeric_limits<float>::infinity();
    auto None = [](CGraphMaker&, unsigned long) {};
    std::vector<SLightRow> kRows = {
        {"light defaults", L"Light", None,
         [](const Light& l) {
             // Bit 10 is set without any flag in the graph; the ten named flags use bits 0 to 9.
             EXPECT_EQ(l.dwFlags, 0x400u);
             ExpectColor(l, 1, 1, 1);
             EXPECT_FLOAT_EQ(l.fRadius, 1.0f);
             EXPECT_FLOAT_EQ(l.fTime, 1.0f);
             EXPECT_FLOAT_EQ(l.fPhase, 0.0f);
             EXPECT_EQ(l.wPatch, 0);
             EXPECT_STREQ(l.GetName(), L"");
         }},
        {"radius above the range", L"Light", [](CGraphMaker& m, unsigned long n) { m.Float(n, L"radius", 2e5f); },
         [](const Light& l) { EXPECT_FLOAT_EQ(l.fRadius, 100000.0f); }},
        {"radius below 0", L"Light", [](CGraphMaker& m, unsigned long n) { m.Float(n, L"radius", -1); },
         [](const Light& l) { EXPECT_FLOAT_EQ(l.fRadius, 0.0f); }},
        {"radius stored as an int reads 0", L"Light", [](CGraphMaker& m, unsigned long n) { m.Int(n, L"radius", 5); },
         [](const Light& l) { EXPECT_FLOAT_EQ(l.fRadius, 0.0f); }},
        {"time 0", L"Light", [](CGraphMaker& m, unsigned long n) { m.Float(n, L"time", 0); },
         [](const Light& l) { EXPECT_FLOAT_EQ(l.fTime, 0.01f); }},
        {"time above the range", L"Light", [](CGraphMaker& m, unsigned long n) { m.Float(n, L"time", 1e6f); },
         [](const Light& l) { EXPECT_FLOAT_EQ(l.fTime, 100000.0f); }},
        {"patch keeps its low 16 bits", L"Light", [](CGraphMaker& m, unsigned long n) { m.Int(n, L"patch", 0x10005); },
         [](const Light& l) { EXPECT_EQ(l.wPatch, 5); }},
        {"a Color node at sub-link 0, clamped to 0..100", L"Light",
         [](CGraphMaker& m, unsigned long n) {
             unsigned long c = m.Node(L"Color", {{n, 0}});
             m.Float(c, L"r", 150).Float(c, L"g", -1).Float(c, L"b", 50);
         },
         [](const Light& l) { ExpectColor(l, 100, 0, 50); }},
        {"a Color node at another sub-link is not the light's", L"Light",
         [](CGraphMaker& m, unsigned long n) {
             // Only the sub-link differs from the row above, and the light stays at its default
             // white.
             m.Float(m.Node(L"Color", {{n, 1}}), L"r", 0.5f);
         },
         [](const Light& l) { ExpectColor(l, 1, 1, 1); }},
        {"the name keeps 15 characters", L"Light",
         [](CGraphMaker& m, unsigned long n) { m.Text(n, L"nodename", L"abcdefghijklmnopqrst"); },
         [](const Light& l) { EXPECT_STREQ(l.GetName(), L"abcdefghijklmno"); }},
        {"point light defaults", L"Point Light", None,
         [fInfinity](const Light& l) {
             EXPECT_EQ(l.dwFlags, 0u);
             ExpectColor(l, 0, 0, 0); // no intensity: black
             // A missing attenuation ends like one of 0: raised to 0.01, then inverted to 100.
             EXPECT_FLOAT_EQ(l.vAttenuation.x, 100.0f);
             EXPECT_FLOAT_EQ(l.vAttenuation.y, 100.0f);
             EXPECT_FLOAT_EQ(l.vAttenuation.z, 100.0f);
             // The specular has no lower limit above 0, so a missing one gives 1 / 0, which is
             // infinity.
             EXPECT_EQ(l.vAttenuation.w, fInfinity);
             EXPECT_FLOAT_EQ(l.fRadius, 1.0f);
             EXPECT_FLOAT_EQ(l.fTime, 1.0f);
         }},
        {"attenuations as reciprocals of 0.01..1000, specular of 0..10", L"Point Light",
         [](CGraphMaker& m, unsigned long n) {
             // 0 is raised to 0.01 and gives 100, 4 gives 0.25, and 2000 is cut to 1000 and gives
             // 0.001. The specular of 20 is cut to 10 and gives 0.1.
             m.Float(n, L"attenuation_1", 0).Float(n, L"attenuation_2", 4).Float(n, L"attenuation_3", 2000);
             m.Float(n, L"specular", 20);
         },
         [](const Light& l) {
             EXPECT_FLOAT_EQ(l.vAttenuation.x, 100.0f);
             EXPECT_FLOAT_EQ(l.vAttenuation.y, 0.25f);
             EXPECT_FLOAT_EQ(l.vAttenuation.z, 0.001f);
             EXPECT_FLOAT_EQ(l.vAttenuation.w, 0.1f);
         }},
        {"intensity 2 turns grey 0.5 white", L"Point Light",
         [](CGraphMaker& m, unsigned long n) {
             // Each channel is multiplied by the intensity, 0.5 * 2 = 1. The specular does not
             // take part: 1 / 2 stays 0.5.
             m.Float(n, L"r", 0.5f).Float(n, L"g", 0.5f).Float(n, L"b", 0.5f).Float(n, L"intensity", 2);
             m.Float(n, L"specular", 2);
         },
         [](const Light& l) {
             ExpectColor(l, 1, 1, 1);
             EXPECT_FLOAT_EQ(l.vAttenuation.w, 0.5f);
         }},
        {"colour and intensity each clamped to 100 first", L"Point Light",
         [](CGraphMaker& m, unsigned long n) {
             // Red is 300 cut to 100, times 500 cut to 100, which makes 10000; the product is not
             // clamped again. Green is raised to 0 before the multiplication, and blue is 1 * 100.
             m.Float(n, L"r", 300).Float(n, L"g", -2).Float(n, L"b", 1).Float(n, L"intensity", 500);
             m.Float(n, L"radius", 3e5f);
         },
         [](const Light& l) {
             ExpectColor(l, 10000, 0, 100);
             EXPECT_FLOAT_EQ(l.fRadius, 100000.0f);
         }},
        {"a point light reads neither flags, time, patch nor a Color node", L"Point Light",
         [](CGraphMaker& m, unsigned long n) {
             // The intensity of 1 gives the check its force: without it the light would be black
             // even if the Color node's red of 50 were read.
             m.Bool(n, L"flag_fadein", 1).Float(n, L"time", 5).Int(n, L"patch", 3).Float(n, L"intensity", 1);
             m.Float(m.Node(L"Color", {{n, 0}}), L"r", 50);
         },
         [](const Light& l) {
             EXPECT_EQ(l.dwFlags, 0u);
             EXPECT_FLOAT_EQ(l.fTime, 1.0f);
             EXPECT_EQ(l.wPatch, 0);
             ExpectColor(l, 0, 0, 0);
         }},
    };
    // The position in this list is the bit number: entry i is expected to set 1 << i, so the order
    // must not change.
    const wchar_t* const kFlags[] = {
        L"flag_fadein", L"flag_fadeout", L"flag_fadelockred",  L"flag_fadelockgreen",  L"flag_fadelockblue",
        L"flag_sizein", L"flag_sizeout", L"flag_colorfadered", L"flag_colorfadegreen", L"flag_colorfadeblue"};
    for (unsigned i = 0; i < 10; ++i)
        kRows.push_back({"one flag", L"Light",
                         [&kFlags, i](CGraphMaker& m, unsigned long n) {
                             // The next flag, wrapping from 9 to 0, is present with the value 0,
                             // which proves that the value counts and not the mere presence of the
                             // argument.
                             m.Bool(n, kFlags[i], 1).Bool(n, kFlags[(i + 1) % 10], 0);
                         },
                         [i](const Light& l) { EXPECT_EQ(l.dwFlags, 0x400u | (1u << i)) << "flag " << i; }});

    // All nodes have to be filled before Lights() builds the graph.
    for (const SLightRow& r : kRows)
        r.fnFill(g, g.Node(r.lpKind, {{dwEntity, 0}}));
    std::vector<Light*> kLights = Lights();
    ASSERT_EQ(kLights.size(), kRows.size());
    for (size_t i = 0; i < kRows.size(); ++i)
    {
        SCOPED_TRACE(kRows[i].lpWhat);
        kRows[i].fnCheck(*kLights[i]);
        EXPECT_EQ(kLights[i]->IsActive(), 1) << "every light is switched on";
    }
    // Both kinds of node count as lights in the same counter.
    EXPECT_EQ(kManager.GetCreationCounter(EM::Count_Lights).dwCount, kRows.size());
}

TEST_F(LightLoader, LightsKeepTheirNodeAndWidenTheEntityBox)
{
    unsigned long dwLight = g.Node(L"Light", {{dwEntity, 0}});
    g.Float(dwLight, L"radius", 4);
    unsigned long dwTwice = g.Node(L"Point Light", {{dwEntity, 0}, {dwEntity, 0}}); // two links, two lights
    std::vector<Light*> kLights = Lights();
    ASSERT_EQ(kLights.size(), 3u);
    EXPECT_EQ(kLights[0]->GetUserData(), g.kGraph.GetNode(dwLight));
    EXPECT_EQ(kLights[1]->GetUserData(), g.kGraph.GetNode(dwTwice));
    EXPECT_EQ(kLights[2]->GetUserData(), g.kGraph.GetNode(dwTwice));
    // The box comes from the light of radius 4; the two point lights have the default radius 1 and
    // lie inside it.
    EXPECT_TRUE(Near(lpTop->aabbBox.kMaximum, CMath_Vector3(4, 4, 4)));
    EXPECT_TRUE(Near(lpTop->aabbBox.kMinimum, CMath_Vector3(-4, -4, -4)));
}

// The first light is left with changed flags, time, patch, phase and switch, then returned to the
// pool and taken out again for another graph.
TEST_F(LightLoader, AReusedLightStartsAgainFromTheDefaults)
{
    unsigned long dwLight = g.Node(L"Light", {{dwEntity, 0}});
    g.Bool(dwLight, L"flag_sizein", 1).Float(dwLight, L"time", 3).Int(dwLight, L"patch", 9);
    std::vector<Light*> kFirst = Lights();
    ASSERT_EQ(kFirst.size(), 1u);
    kFirst[0]->fPhase = 0.7f;
    kFirst[0]->Deactivate();
    // The light must be back in the pool before the second build, or that build would take a
    // different one. From here on kFirst[0] serves only for comparing the pointer.
    DestroyTop();

    CGraphMaker h;
    // A point light reads neither flags, time nor patch, so the defaults found below can only come
    // from a reset of the light, not from arguments read over the old values.
    h.Node(L"Point Light", {{h.Entity(h.Node(L"Scene Root"), L"e"), 0}});
    std::vector<Light*> kSecond = Lights(&h);
    ASSERT_EQ(kSecond.size(), 1u);
    EXPECT_EQ(kSecond[0], kFirst[0]) << "the pool hands the same node out again";
    EXPECT_EQ(kSecond[0]->dwFlags, 0u);
    EXPECT_FLOAT_EQ(kSecond[0]->fTime, 1.0f);
    EXPECT_FLOAT_EQ(kSecond[0]->fPhase, 0.0f);
    EXPECT_EQ(kSecond[0]->wPatch, 0);
    EXPECT_EQ(kSecond[0]->IsActive(), 1);
}
