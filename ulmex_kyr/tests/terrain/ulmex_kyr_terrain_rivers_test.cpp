// Rivers: the geometry block's round trip, the stretches' meshing and
// culling (strips, triangles, statistics), the wave on the vertices at a set
// clock, the beneath query with its box and distance, the stretches where
// the course stops, the reader's bound on the segment count, and the water
// drawn on the device in the wave colour. Damaged level.rivers files are
// fuzzed at the end.
#include "ulmex_kyr_terrain_rivers.h"

#include "core_file_parser.h"
#include "core_file_saver.h"
#include "core_graphics_camera.h"
#include "core_system_timer.h"
#include "core_test_blocktext.h"
#include "core_test_fuzz_blocktext.h"
#include "core_test_graphics.h"
#include "ulmex_kyr_test_terrain.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using namespace graphics_test;

namespace
{
typedef CKyr_RiverSystem::CGeometry CGeometry;

// The clock value is shared by the fixture tests and is not reset between them, so a test whose
// expectations depend on the wave phase must set it before rendering.
unsigned long gdwClock = 0;
unsigned long TestClock() { return gdwClock; }

// Appends a course key (tension, continuity and bias 0).
void AddKey(CGeometry& kGeometry, float t, float x, float y, float z, float w)
{
    // The values are laid out as tension, continuity, bias, x, y, z, width, the order in which
    // Key_Y and Key_Width index them. Adding a key does not refresh the bounding box. Call
    // CalculateAABB after the last key when a test goes on to cull or to query points.
    CGeometry::Course::SData* k = kGeometry.GetCourse()->Add();
    *k = CGeometry::Course::SData{t, {0.0f, 0.0f, 0.0f, x, y, z, w}};
}

void MakeCamera(CGraphics_Camera& kCamera, const CMath_Vector3& kEye, const CMath_Vector3& kTarget, float w, float h)
{
    kCamera.SetViewport(w, h);
    kCamera.SetFOV(1.2f);
    kCamera.SetNearDistance(0.5f);
    kCamera.SetFarDistance(1000.0f);
    kCamera.LookAt(kEye, kTarget);
    kCamera.SetupCamera();
}

class Rivers : public CGraphicsFixture
{
protected:
    // The base set-up runs first because Create takes the lpSystem it provides. The fixed clock
    // goes in before a test body runs, so that wave heights can be computed by hand.
    void SetUp() override
    {
        CGraphicsFixture::SetUp();
        kRivers.Create(lpSystem);
        SetTimerClock(TestClock);
    }
    void TearDown() override
    {
        // Takes the test clock out again, so that it does not stay installed after the fixture's
        // tests.
        SetTimerClock(nullptr);
        kRivers.Destroy();
    }
    // A river along x with keys every fStep metres at level 0.
    CGeometry* StraightRiver(int iKeys, float fStep, unsigned long dwSegments, float fWidth)
    {
        // fWidth is the width of one segment, and dwSegments counts the segments on one side of
        // the course. The river therefore reaches dwSegments * fWidth to each side: 5 segments of
        // 2 m make it 20 m wide in 10 strips. Key k sits at time k, so the course parameter q runs
        // from 0 to iKeys - 1 and its whole part is the stretch number.
        CGeometry* g = kRivers.AddGeometry();
        g->dwSegmentsPerWidth = dwSegments;
        for (int k = 0; k < iKeys; ++k)
            AddKey(*g, static_cast<float>(k), fStep * k, 0.0f, 0.0f, fWidth);
        g->CalculateAABB();
        return g;
    }
    Result RenderFrom(const CMath_Vector3& kEye, const CMath_Vector3& kTarget)
    {
        // The scene keeps a pointer to the camera, which is why both are fixture members and not
        // locals. Tests can call this outside a frame when they only read the statistics and the
        // vertex data.
        MakeCamera(kCamera, kEye, kTarget, Width, Height);
        kScene.lpCamera = &kCamera;
        return kRivers.Render(&kScene);
    }

    CKyr_RiverSystem kRivers;
    CGraphics_Camera kCamera;
    CGraphics_PolygonRenderer::SSceneRenderData kScene;
};

// Apart from the one key, nothing is set on the geometry, so the numbers expected below are the
// defaults of AddGeometry. Changing a default means changing it here too.
TEST_F(Rivers, DefaultGeometryRoundTripsWithItsMaterial)
{
    CGeometry* g = kRivers.AddGeometry();
    ASSERT_TRUE(g->GetMaterial().IsValid());
    AddKey(*g, 0.0f, 1.5f, 2.0f, 3.0f, 4.0f);
    const fuzztest::Bytes kFirst = fuzztest::Written(kRivers);

    CKyr_RiverSystem kCopy;
    kCopy.Create(lpSystem);
    terraintest::LoadBytes(kCopy, kFirst);
    ASSERT_EQ(kCopy.GetNumGeometries(), 1u);
    CGeometry* c = kCopy.GetGeometry(0);
    EXPECT_EQ(c->dwSegmentsPerWidth, 5u);
    EXPECT_FLOAT_EQ(c->fWaveAmplitude, 0.05f);
    EXPECT_FLOAT_EQ(c->fWaveFrequency, 6.0f);
    EXPECT_FLOAT_EQ(c->fWaveSpecularPower, 100.0f);
    EXPECT_FLOAT_EQ(c->kWaveColor.g, 0.28f);
    EXPECT_FLOAT_EQ(c->fWaveDistortion, 0.2f);
    // Compares pointers, not contents: loading the same material name must lead to the one shared
    // material object.
    EXPECT_EQ(static_cast<CGraphics_Material*>(c->GetMaterial()), static_cast<CGraphics_Material*>(g->GetMaterial()));
    ASSERT_EQ(c->GetCourse()->GetData()->GetNumItems(), 1u);
    EXPECT_FLOAT_EQ(c->GetCourse()->GetData()->Get(0)->fValue[CGeometry::Key_Width], 4.0f);
    // Saving the loaded copy must give the same bytes again, which also covers fields that are not
    // checked one by one above.
    EXPECT_EQ(fuzztest::Written(kCopy), kFirst);
    std::wstring kText;
    // The file is UTF-16 with the low byte first, so the bytes 61 00 become the letter a. The
    // bound i + 1 keeps the loop from reading past the end if the size is odd.
    for (size_t i = 0; i + 1 < kFirst.size(); i += 2)
        kText += static_cast<wchar_t>(kFirst[i] | (kFirst[i + 1] << 8));
    EXPECT_NE(kText.find(L"addmaterial: >materials\\kyr\\water\\river\\water_lake.material"), std::wstring::npos);
}

TEST_F(Rivers, FirstStretchIsTenStripsOfTwentyTriangles)
{
    CGeometry* g = StraightRiver(3, 100.0f, 5, 2.0f);
    // Stretch 0 (x 0 ... 100) in view; stretch 1 lies beyond 176 m.
    ASSERT_EQ(RenderFrom(CMath_Vector3(-60.0f, 20.0f, 0.0f), CMath_Vector3(50.0f, 0.0f, 0.0f)), Res_Ok);
    // iSegmentsDrawn counts stretches along the course, not strips across it. One stretch with 5
    // segments to each side has 10 strips, hence 40 vertices, 60 indices and 20 triangles.
    EXPECT_EQ(kRivers.GetStats().iSegmentsDrawn, 1);
    EXPECT_EQ(kRivers.GetStats().iTrianglesDrawn, 20);
    CGraphics_PolygonRenderer::CRenderableObject* o = g->GetWaterObject();
    EXPECT_EQ(o->GetNumVertices(), 40u);
    EXPECT_EQ(o->GetNumIndices(), 60u);
    EXPECT_EQ(o->GetNumPrimitives(), 20u);
    // Each strip's near right corner starts the next strip.
    for (unsigned long s = 1; s < 10; ++s)
        EXPECT_EQ(o->GetVertex(4 * s)->kPosition, o->GetVertex(4 * (s - 1) + 1)->kPosition) << s;
    // Strips do not share vertices through the indices: each has its own four, so the second
    // strip's six indices are 4, 5, 6, 4, 6, 7.
    const unsigned long kQuad[6] = {0, 1, 2, 0, 2, 3};
    for (unsigned long i = 0; i < 6; ++i)
        EXPECT_EQ(*o->GetIndex(6 + i), 4 + kQuad[i]);
}

TEST_F(Rivers, FarCameraDrawsNothing)
{
    StraightRiver(3, 20.0f, 5, 2.0f);
    // The river's near edge is about 190 m away, in front of the camera and well inside the far
    // plane of 1000 m. The empty result therefore comes from the river system's own distance limit
    // and not from the view frustum.
    ASSERT_EQ(RenderFrom(CMath_Vector3(20.0f, 10.0f, -200.0f), CMath_Vector3(20.0f, 0.0f, 0.0f)), Res_Ok);
    EXPECT_EQ(kRivers.GetStats().iSegmentsDrawn, 0);
    EXPECT_EQ(kRivers.GetStats().iTrianglesDrawn, 0);
    // Behind the camera nothing is drawn either.
    ASSERT_EQ(RenderFrom(CMath_Vector3(20.0f, 10.0f, -20.0f), CMath_Vector3(20.0f, 10.0f, -40.0f)), Res_Ok);
    EXPECT_EQ(kRivers.GetStats().iSegmentsDrawn, 0);
}

TEST_F(Rivers, VertexHeightsFollowTheWaveAtTheClock)
{
    CGeometry* g = StraightRiver(3, 10.0f, 2, 1.0f);
    g->fWaveAmplitude = 0.5f;
    // Only the part within the second counts: 250 ms times 0.006283185 is 1.5708, a quarter turn.
    gdwClock = 123250; // 250 ms into the second
    ASSERT_EQ(RenderFrom(CMath_Vector3(10.0f, 30.0f, -10.0f), CMath_Vector3(10.0f, 0.0f, 0.0f)), Res_Ok);
    ASSERT_EQ(kRivers.GetStats().iSegmentsDrawn, 2);
    const float fPhase = 250.0f * 0.006283185f;
    CGraphics_PolygonRenderer::CRenderableObject* o = g->GetWaterObject();
    // Near vertices of stretch s have q = s, far ones q = s + 1.
    struct
    {
        // With 2 segments to each side a stretch has 4 strips and 16 vertices, so vertex 16 opens
        // stretch 1. In a strip, vertices 0 and 1 are the near pair, 2 and 3 the far pair.
        unsigned long dwVertex;
        float q;
    } kCases[] = {{0, 0.0f}, {1, 0.0f}, {2, 1.0f}, {3, 1.0f}, {16, 1.0f}, {18, 2.0f}};
    for (const auto& c : kCases)
    {
        const CGraphics_Model::ModelVertex* v = o->GetVertex(c.dwVertex);
        // The water lies 0.2 above the course and swings by the amplitude around that; 6 is the
        // default wave frequency. For q = 0 the sine is -1 and the height -0.3; for q = 1 it is
        // about -0.96 and the height about -0.28.
        const float fWant = 0.2f + 0.5f * std::sin(c.q * 6.0f - fPhase);
        EXPECT_NEAR(v->kPosition.y, fWant, 1e-5f) << c.dwVertex;
        // The expected normal is the up vector tilted along the direction from (0, 0, q) to the
        // vertex, by half of height / (2 * amplitude). At vertex 0 the height of -0.3 gives a
        // factor of -0.15.
        const CMath_Vector3 d = Normalize(v->kPosition - CMath_Vector3(0.0f, 0.0f, c.q));
        const CMath_Vector3 n = Normalize(d * (v->kPosition.y / (2.0f * 0.5f) * 0.5f) + CMath_Vector3(0, 1, 0));
        EXPECT_NEAR(DotProduct(v->kNormal, n), 1.0f, 1e-5f) << c.dwVertex;
    }
    // Texture coordinates of the first strip (r = -2, width 1).
    EXPECT_FLOAT_EQ(o->GetVertex(0)->fU, -2.0f);
    // Vertex 2 is the far right corner of the first strip, with r = -1 and q = 1, so V is -q. The
    // second set is an eighth of the first: -1 / 8 = -0.125 here, and -2 / 8 = -0.25 at vertex 18,
    // where q is 2.
    EXPECT_FLOAT_EQ(o->GetVertex(2)->fV, -1.0f);
    EXPECT_FLOAT_EQ(o->GetVertex(2)->kSecondUV.x, -0.125f);
    EXPECT_FLOAT_EQ(o->GetVertex(18)->kSecondUV.y, -0.25f);
}

TEST_F(Rivers, PointsBeneathTheRiver)
{
    CGeometry* g = StraightRiver(3, 100.0f, 5, 8.0f); // 40 m to each side
    // Lowering the middle key makes the first stretch fall from 0 to -5 and the second rise back
    // to 0. StraightRiver has already computed the box from level keys, so it must be computed
    // again afterwards.
    g->GetCourse()->GetData()->Get(1)->fValue[CGeometry::Key_Y] = -5.0f;
    g->CalculateAABB();
    struct
    {
        const char* lpName;
        CMath_Vector3 p;
        int iResult, iKey;
    } kCases[] = {{"20 m beside the first pair", {50.0f, -1.0f, 20.0f}, 1, 0},
                  {"31 m beside", {50.0f, -1.0f, 31.0f}, 0, -1},
                  {"above the first key's level", {50.0f, 0.1f, 0.0f}, 0, -1},
                  {"below the box, within 30 m", {50.0f, -27.0f, 0.0f}, 1, 0},
                  {"second pair below its first key", {150.0f, -6.0f, 5.0f}, 1, 1},
                  {"second pair above its first key", {150.0f, -4.0f, 5.0f}, 0, -1},
                  {"beyond the last key", {205.0f, -10.0f, 0.0f}, 0, -1}};
    for (const auto& c : kCases)
    {
        // A start value that no case expects, which proves that a miss writes -1 to the key and
        // does not leave it untouched.
        int iKey = 77;
        EXPECT_EQ(kRivers.IsPointBeneathRiver(c.p, &iKey), c.iResult) << c.lpName;
        EXPECT_EQ(iKey, c.iKey) << c.lpName;
    }
}

TEST_F(Rivers, StretchesEndWhereTheCourseStops)
{
    // Two keys make a single stretch whose far end has no further course to take a direction from.
    // A division by a zero length there would show up as NaN or infinity in the box and the
    // vertices, hence the isfinite checks.
    CGeometry* g = StraightRiver(2, 30.0f, 3, 1.0f);
    const CMath_AABB& b = g->GetAABB();
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_TRUE(std::isfinite(b.kMinimum.f[i]) && std::isfinite(b.kMaximum.f[i])) << i;
    }
    // Three segments of 1 m reach 3 m to the side, and the box ends at the last key, x = 30.
    EXPECT_FLOAT_EQ(b.kMinimum.z, -3.0f);
    EXPECT_FLOAT_EQ(b.kMaximum.x, 30.0f);
    ASSERT_EQ(RenderFrom(CMath_Vector3(15.0f, 30.0f, -20.0f), CMath_Vector3(15.0f, 0.0f, 0.0f)), Res_Ok);
    EXPECT_EQ(kRivers.GetStats().iSegmentsDrawn, 1);
    CGraphics_PolygonRenderer::CRenderableObject* o = g->GetWaterObject();
    for (unsigned long i = 0; i < o->GetNumVertices(); ++i)
        ASSERT_TRUE(std::isfinite(o->GetVertex(i)->kPosition.x) && std::isfinite(o->GetVertex(i)->kNormal.y)) << i;
    // The far end keeps the near end's side direction.
    EXPECT_FLOAT_EQ(o->GetVertex(3)->kPosition.z, o->GetVertex(0)->kPosition.z);
}

// The box walks the stretches with a faster interval search on a sorted
// course; it must find the very intervals the stretch-by-stretch look-ups
// find, also where a parameter falls on a key or two keys share one (the
// held level then tells the intervals apart).
TEST_F(Rivers, BoxWalkFindsTheIntervalsOfSingleLookUps)
{
    // The first course has two keys at time 2, the second has three at time 1, and the third falls
    // from 2 to 1 and so counts as unsorted.
    const float kTimes[3][7] = {{0, 1, 2, 2, 3, 4.5f, 6}, {0, 0.5f, 1, 1, 1, 2, 3}, {0, 2, 1, 3, 4, 5, 6}};
    for (const float* t : kTimes)
    {
        // Two geometries with equal keys, because look-ups move a cursor kept with the course. One
        // is boxed by CalculateAABB and the other walked stretch by stretch, without disturbing
        // each other.
        CGeometry a, b;
        for (int i = 0; i < 7; ++i)
        {
            const float x = 3.0f * float(i), y = float(i), z = float(i % 2);
            AddKey(a, t[i], x, y, z, 1.0f + 0.1f * float(i));
            AddKey(b, t[i], x, y, z, 1.0f + 0.1f * float(i));
        }
        EXPECT_EQ(a.HasSortedCourse(), t[1] <= t[2] ? 1 : 0) << "only the third course falls";
        // The fast search is compared on sorted courses only. Steps of 0.25 are exact in binary,
        // so q lands precisely on keys such as 2 and 4.5.
        if (a.HasSortedCourse())
            for (float q = 0.25f; q < t[6]; q += 0.25f)
            {
                EXPECT_EQ(a.FindCourseInterval(q), a.GetCourse()->_GetInterval(q)) << t[3] << " at " << q;
            }
        a.CalculateAABB();
        bool bStarted = false;
        CMath_AABB kBox(CMath_Vector3(0, 0, 0), CMath_Vector3(0, 0, 0));
        for (unsigned long s = 0; s < b.GetNumStretches(); ++s)
        {
            CMath_Vector3 c[4];
            // A stretch without corners adds nothing to the box.
            if (!b.GetStretchCorners(s, c))
                continue;
            // The box starts at the first real corner; otherwise the origin it was constructed
            // with would be included as well.
            if (!bStarted)
                kBox = CMath_AABB(c[0], c[0]);
            bStarted = true;
            for (const CMath_Vector3& p : c)
                kBox.IncludeVector(p);
        }
        for (int i = 0; i < 3; ++i)
        {
            // Compared exactly, without a tolerance: both ways must pick the same intervals and do
            // the same arithmetic.
            EXPECT_EQ(a.GetAABB().kMinimum.f[i], kBox.kMinimum.f[i]) << t[3] << " axis " << i;
            EXPECT_EQ(a.GetAABB().kMaximum.f[i], kBox.kMaximum.f[i]) << t[3] << " axis " << i;
        }
        // Both leave the same cursor: the next look-ups agree as well.
        for (float q : {2.0f, 1.0f, 0.75f, 5.0f})
        {
            EXPECT_EQ(a.GetCoursePoint(q, nullptr).y, b.GetCoursePoint(q, nullptr).y) << t[3] << " at " << q;
        }
    }
}

TEST_F(Rivers, SegmentCountFromAFileIsBounded)
{
    blocktext::LogCapture kLog;
    struct
    {
        const wchar_t* lpValue;
        unsigned long dwWant;
        // The bound itself passes silently, and anything above it is cut to 256 and logged. -1
        // ends up at the bound like a huge count, while text that is no number leaves the default
        // of 5 without a log line.
        bool bLogged;
    } kCases[] = {{L"3", 3, false}, {L"256", 256, false}, {L"257", 256, true}, {L"-1", 256, true}, {L"x", 5, false}};
    for (const auto& c : kCases)
    {
        // The capture spans the whole loop, so each case looks only at the lines added since this
        // count.
        const size_t dwBefore = kLog.kLines.size();
        CKyr_RiverSystem kSystem;
        terraintest::LoadLines(
            kSystem, {L"{", L"addgeometry:", L"{", std::wstring(L"segments_per_width: ") + c.lpValue, L"}", L"}"});
        ASSERT_EQ(kSystem.GetNumGeometries(), 1u);
        EXPECT_EQ(kSystem.GetGeometry(0)->dwSegmentsPerWidth, c.dwWant) << c.lpValue;
        EXPECT_EQ(kLog.kLines.size() > dwBefore, c.bLogged) << c.lpValue;
    }
}

TEST_F(Rivers, WaterShowsTheWaveColour)
{
    CGeometry* g = StraightRiver(3, 20.0f, 3, 3.0f);
    g->kWaveColor = CMath_Color(0.2f, 0.6f, 0.8f, 1.0f);
    FrameUntilDrawn(0x000000, 2000);
    ASSERT_TRUE(
        Frame(0x000000, [&] { RenderFrom(CMath_Vector3(20.0f, 25.0f, -1.0f), CMath_Vector3(20.0f, 0.0f, 0.0f)); }));
    // The result of RenderFrom is dropped inside the lambda, so this check is what ensures that
    // water was drawn before its colour is read.
    ASSERT_GT(kRivers.GetStats().iTrianglesDrawn, 0);
    const DWORD c = ReadBackBufferPixel(lpDevice, Width / 2, Height / 2);
    // The colour times 255 gives 51, 153 and 204, read from the red, green and blue bytes of the
    // pixel. The centre pixel looks at the middle key, in the middle of the river.
    EXPECT_NEAR(static_cast<int>((c >> 16) & 0xFF), 51, 3);
    EXPECT_NEAR(static_cast<int>((c >> 8) & 0xFF), 153, 3);
    EXPECT_NEAR(static_cast<int>(c & 0xFF), 204, 3);
    // Off the river the clear colour stays.
    EXPECT_EQ(ReadBackBufferPixel(lpDevice, 2, 2), 0u);
}

// Mutated level.rivers files load, box and answer queries without a crash;
// every damaged geometry still saves.
TEST(RiversFuzz, MutatedRiverFiles)
{
    CKyr_RiverSystem kOwn;
    CGeometry* g = kOwn.AddGeometry();
    for (int k = 0; k < 4; ++k)
        AddKey(*g, static_cast<float>(k), 10.0f * k, -1.0f, 3.0f * k, 2.0f);
    std::vector<fuzztest::Bytes> kSeeds = {
        fuzztest::Written(kOwn), CTestFiles::Read(terraintest::LevelFile(terraintest::SmallLevel, L"level.rivers"))};
    // The second seed is the sample level's file, which exists only after the build has made it.
    // An empty read stops the test here instead of fuzzing with nothing.
    ASSERT_FALSE(kSeeds[1].empty()) << "run the build (target sample_level)";
    blocktext::LogCapture kLog;
    EXPECT_TRUE(fuzztest::FuzzBlockText(6301, kSeeds,
                                        {L"addgeometry:", L"segments_per_width: 4000000000", L"adddata:",
                                         L"addmaterial: ", L"wave_color: 1 nan", L"addnode: 1e30 0 0 0 1 1 1 1",
                                         L"addnode: -5 0 0 0 nan 0 0 1", L"wave_amplitude: 0"},
                                        800, [] {
                                            auto p = std::make_unique<CKyr_RiverSystem>();
                                            return p;
                                        }));
    // Queries on a damaged course stay answers.
    CKyr_RiverSystem kDamaged;
    terraintest::LoadLines(kDamaged, {L"{", L"addgeometry:", L"{", L"adddata:", L"{", L"addnode: 0 0 0 0 1 nan 1 1",
                                      L"addnode: 1e30 0 0 0 5 0 5 1", L"}", L"}", L"}"});
    int iKey = 0;
    // Either answer, 0 or 1, is accepted; the point is that a course with a NaN and a huge key
    // time still returns one.
    EXPECT_GE(kDamaged.IsPointBeneathRiver(CMath_Vector3(1.0f, 0.0f, 1.0f), &iKey), 0);
}
} // namespace
