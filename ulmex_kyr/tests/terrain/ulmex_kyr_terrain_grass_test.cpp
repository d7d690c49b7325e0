// Grass: where the scatter places instances (the layer whose weight wins,
// density, sizes from the range), which instances become quads (thinning,
// behind the camera, the fade), the rebuild rules and the corners of one
// quad against the formulas; and grass drawn over the ground, read back.
#include "ulmex_kyr_terrain.h"

#include "core_graphics_camera.h"
#include "core_math_tables.h"
#include "core_test_graphics.h"
#include "core_test_rendermaterials.h"
#include "ulmex_kyr_test_layers.h"
#include "ulmex_kyr_test_world.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

using graphics_test::CGraphicsFixture;
using namespace layertest;

namespace
{
// Fixture that drives the grass steps one at a time. A test calls Make first, then Layers and Fill
// to say what grows where, Scatter to place instances in slot 0, and Camera before Quads or a
// render call, which read the view from kScene. Tests that need exact instances skip the scatter
// and write them into the slot by hand.
class TerrainGrass : public CGraphicsFixture
{
protected:
    void SetUp() override
    {
        CGraphicsFixture::SetUp();
        Math_InitLookupTables();
    }
    void Make(int iColumns, int iRows, int iSector = 16, float fSquare = 3.0f)
    {
        // The terrain is created with pointers into the map, so the map has to exist first and
        // outlive it.
        kMap.reset(new SMap(iColumns, iRows, iSector, fSquare));
        kTerrain.reset(new CKyr_Terrain);
        ASSERT_EQ(kTerrain->Create(lpSystem, &kMap->kData, nullptr, &kMap->kHeights), Res_Ok);
        LoadChunks(*kTerrain, ChunksText({}));
    }
    void TearDown() override
    {
        // The terrain goes before the renderer's objects, as its grass object is one of them.
        kTerrain.reset();
        lpSystem->GetPolygonRenderer()->DeleteAllRenderingObjects();
    }
    void Fill(int c, int r, int k, int w)
    {
        // Gives sector (c, r) layer k at one even weight. memset stores w as a byte, so it has to
        // lie in 0 ... 255.
        CKyr_Terrain::CLayerCache* m = kTerrain->AddLayerToSector(c, r, k);
        m->dwFlags = 1;
        std::memset(m->aMask, w, sizeof(m->aMask));
    }
    // Layer graphs for layers 0 ... n - 1; the given ones have grass.
    void Layers(const std::vector<std::pair<int, std::vector<SGrassKind>>>& kGrass, int n)
    {
        // Every layer starts without grass, and the listed ones are then replaced, so each listed
        // index must be below n.
        std::vector<std::vector<SNode>> k(static_cast<size_t>(n), LayerNodes(L"none.material"));
        for (const auto& g : kGrass)
            k[static_cast<size_t>(g.first)] = LayerNodes(L"none.material", g.second);
        LoadLayers(*kTerrain, LayerFile(k));
    }
    CKyr_Terrain::CSector* Scatter(int c, int r)
    {
        // Slot 0 is pointed at the sector by hand. Seeding right before the scatter makes every
        // run draw the same numbers; the last test replays them from the same seed, 62.
        CKyr_Terrain::CSector* s = kTerrain->GetSlot(0);
        s->SetX(c);
        s->SetY(r);
        srand(62);
        kTerrain->_GenerateProceduralVegetation(s);
        return s;
    }
    void Camera(const CMath_Vector3& kEye, const CMath_Vector3& kTarget)
    {
        kCamera.SetViewport(static_cast<float>(Width), static_cast<float>(Height));
        kCamera.SetFOV(1.2f);
        kCamera.SetNearDistance(0.1f);
        kCamera.SetFarDistance(500.0f);
        kCamera.LookAt(kEye, kTarget);
        kCamera.SetupCamera();
        kScene.lpCamera = &kCamera;
    }
    // The quads of the slot's instances alone.
    unsigned long Quads(CKyr_Terrain::CSector* s)
    {
        // Clearing first means the object afterwards holds this slot's vertices alone, from index
        // 0. The quad counter is compared before and after, so what it held earlier does not
        // matter.
        kTerrain->GetGrassObject()->Clear();
        const unsigned long dwBefore = kTerrain->GetUsedProceduralsQuads();
        kTerrain->_RenderProcedurals(s, &kScene);
        return kTerrain->GetUsedProceduralsQuads() - dwBefore;
    }

    // Declared before kTerrain so that it is destroyed after it.
    std::unique_ptr<SMap> kMap;
    std::unique_ptr<CKyr_Terrain> kTerrain;
    CGraphics_Camera kCamera;
    CKyr_Terrain::SSceneRenderData kScene;
};
} // namespace

TEST_F(TerrainGrass, ScatterFollowsDensityWeightsAndRanges)
{
    Make(3, 2);
    // Density 100 fills all 2000 places and density 30 fills 600. Of two layers with grass the
    // later one wins if its weight is at most 5 behind: 197 against 200 wins, 190 does not. fMin
    // and fMax bound the sizes that come out, not the range put in: the range 0.5, 2 must give 0.5
    // to 1.5.
    struct
    {
        const char* lpName;
        std::vector<std::pair<int, std::vector<SGrassKind>>> kGrass;
        std::vector<std::pair<int, int>> kWeights; // layer, weight
        unsigned long dwCount;                     // 0xFFFF: any
        int iSprite;                               // -1: any
        float fMin, fMax;
    } kCases[] = {
        {"density 30", {{2, {{4, 30, -1.0f, 0.0f}}}}, {{2, 255}}, 600, 4, 1.0f, 1.01f},
        {"later layer within 5",
         {{3, {{3, 100, -1, 0}}}, {9, {{9, 100, -1, 0}}}},
         {{3, 200}, {9, 197}},
         2000,
         9,
         1,
         1.01f},
        {"earlier layer", {{3, {{3, 100, -1, 0}}}, {9, {{9, 100, -1, 0}}}}, {{3, 200}, {9, 190}}, 2000, 3, 1, 1.01f},
        {"range 0.5 ... 2", {{1, {{2, 100, 0.5f, 2.0f}}}}, {{1, 255}}, 2000, 2, 0.5f, 1.5f},
        {"no density", {{1, {{2, -1, -1, 0}}}}, {{1, 255}}, 0, -1, 0, 0},
        {"weight 50 is not enough", {{1, {{2, 100, -1, 0}}}}, {{1, 50}}, 0, -1, 0, 0},
    };
    for (const auto& k : kCases)
    {
        // The layers are replaced for each case and an empty chunk list is loaded after them, so
        // that weights filled for one case do not carry over to the next.
        Layers(k.kGrass, 10);
        LoadChunks(*kTerrain, ChunksText({}));
        for (const auto& w : k.kWeights)
            Fill(1, 1, w.first, w.second);
        CKyr_Terrain::CSector* s = Scatter(1, 1);
        EXPECT_EQ(s->dwNumGrass, k.dwCount) << k.lpName;
        float fLow = 1e9f, fHigh = -1e9f;
        for (unsigned long i = 0; i < s->dwNumGrass; ++i)
        {
            const CKyr_Terrain::SGrassInstance& g = s->kGrass[i];
            ASSERT_EQ(g.iSprite, k.iSprite) << k.lpName;
            // 16 squares of 3 m make a 48-m sector, so sector (1, 1) covers 48 to 96 on both axes.
            ASSERT_TRUE(g.kPosition.x >= 48.0f && g.kPosition.x <= 96.0f && g.kPosition.z >= 48.0f &&
                        g.kPosition.z <= 96.0f)
                << k.lpName;
            fLow = Min(fLow, g.fSize), fHigh = Max(fHigh, g.fSize);
        }
        if (s->dwNumGrass)
        {
            EXPECT_GE(fLow, k.fMin - 1e-4f) << k.lpName;
            EXPECT_LE(fHigh, k.fMax + 1e-4f) << k.lpName;
            // The sizes must spread over more than half the expected span; without this, one
            // constant size inside the bounds would pass.
            EXPECT_GT(fHigh - fLow, (k.fMax - k.fMin) * 0.5f) << k.lpName;
        }
    }
}

// On 32-m sectors the grass stays inside the sector the slot holds.
TEST_F(TerrainGrass, ScatterUsesTheSectorsOwnSize)
{
    Make(3, 3, 16, 2.0f);
    Layers({{0, {{1, 100, -1, 0}}}}, 1);
    Fill(2, 1, 0, 255);
    CKyr_Terrain::CSector* s = Scatter(2, 1);
    ASSERT_EQ(s->dwNumGrass, 2000u);
    float fMaxX = 0.0f;
    for (unsigned long i = 0; i < s->dwNumGrass; ++i)
    {
        // Sector (2, 1) starts at 2 * 32 = 64 in x and 1 * 32 = 32 in z. With a fixed 48-m sector
        // the grass would start at x = 96 and fail here.
        ASSERT_GE(s->kGrass[i].kPosition.x, 64.0f);
        ASSERT_LE(s->kGrass[i].kPosition.x, 96.0f);
        ASSERT_GE(s->kGrass[i].kPosition.z, 32.0f);
        ASSERT_LE(s->kGrass[i].kPosition.z, 64.0f);
        fMaxX = Max(fMaxX, s->kGrass[i].kPosition.x);
    }
    // The last 2 m are a sixteenth of the width, so about 125 of 2000 even placements should fall
    // there.
    EXPECT_GT(fMaxX, 94.0f) << "the whole sector is grown";
}

TEST_F(TerrainGrass, QuadsSkipThinnedBehindAndFadeWithDistance)
{
    Make(3, 2);
    CKyr_Terrain::CSector* s = kTerrain->GetSlot(0);
    s->SetX(0);
    s->SetY(0);
    Camera(CMath_Vector3(0, 1, 0), CMath_Vector3(0, 1, 10));
    const float D = kTerrain->GetRenderDistance();
    // Each visible instance makes two quads. The expected alphas fit 2.5 * (1 - z²/D²), capped at
    // 1: z² at 0.8 of D² gives 0.5, at 0.9 gives 0.25, and nothing is left at D. An alpha of -1
    // means that the instance was skipped.
    struct
    {
        float fZ, fThinning, fAlpha;
        unsigned long dwQuads;
    } kCases[] = {
        {10.0f, 10.0f, 1.0f, 2},
        {D * std::sqrt(0.8f), 10.0f, 0.5f, 2},
        {D * std::sqrt(0.9f), 10.0f, 0.25f, 2},
        {D * 1.01f, 10.0f, -1.0f, 0},
        {-5.0f, 10.0f, -1.0f, 0},  // behind the camera
        {10.0f, 100.5f, -1.0f, 0}, // thinned out at density 100
    };
    for (const auto& k : kCases)
    {
        s->dwNumGrass = 1;
        s->kGrass[0].kPosition = CMath_Vector3(0.0f, 0.0f, k.fZ);
        s->kGrass[0].fThinning = k.fThinning;
        s->kGrass[0].fSize = 1.0f;
        // A marker no fade can produce: it survives only if the instance is skipped before its
        // alpha is written.
        s->kGrass[0].kColor.a = -1.0f;
        EXPECT_EQ(Quads(s), k.dwQuads) << k.fZ;
        EXPECT_NEAR(s->kGrass[0].kColor.a, k.fAlpha, 1e-3f) << k.fZ;
    }
    // Density 20 hides every instance thinned above 20.
    s->dwNumGrass = 100;
    // Thinning values run from 0 to 99 and the limit is inclusive, so 0 ... 20 remain: 21
    // instances, 42 quads. All stand 5 to 14.9 m in front of the camera, so only the density can
    // hide them.
    unsigned long dwShown = 0;
    for (unsigned long i = 0; i < 100; ++i)
    {
        s->kGrass[i].kPosition = CMath_Vector3(0.0f, 0.0f, 5.0f + 0.1f * i);
        s->kGrass[i].fThinning = static_cast<float>(i);
        dwShown += i <= 20;
    }
    kTerrain->SetDensity(20.0f);
    EXPECT_EQ(Quads(s), 2 * dwShown);
}

TEST_F(TerrainGrass, OneInstancesCornersFollowTheFormulas)
{
    Make(3, 2);
    CKyr_Terrain::CSector* s = kTerrain->GetSlot(0);
    s->SetX(0);
    s->SetY(0);
    Camera(CMath_Vector3(0, 1, 0), CMath_Vector3(0, 1, 10));
    s->dwNumGrass = 4;
    for (int i = 0; i < 4; ++i)
        s->kGrass[i].fThinning = 1000.0f; // only instance 3 is drawn
    CKyr_Terrain::SGrassInstance& g = s->kGrass[3];
    // Overwrites the 1000 set above: thinning 0 keeps it visible, size 2, sprite 6. The values go
    // in by position and so depend on the field order of SGrassInstance.
    g = CKyr_Terrain::SGrassInstance{CMath_Vector3(1.0f, 0.5f, 12.0f), CMath_Color(1, 1, 1, 1), 0.0f, 2.0f, 6};
    ASSERT_EQ(Quads(s), 2u);
    const CGraphics_PolygonRenderer::CRenderableObject* o = kTerrain->GetGrassObject();
    ASSERT_EQ(o->GetNumVertices(), 8u);
    // The turn and the sway S both depend on the 3, the instance's place in the slot, so moving it
    // to another index changes the expected corners.
    const float a = Math_GetRand(3) * 6.2831853f + 0.5235988f;
    const CMath_Vector3 A(std::sin(a), 0, std::cos(a)), B(-std::cos(a), 0, std::sin(a)), p = g.kPosition;
    // The leading 2 is the instance's size. h comes to 1.875, so a quad is 3.75 long and 1.875
    // high; S is about 0.015 and shifts only the top corners along A.
    const float h = 2.0f * 0.25f * 0.5f * 5.0f * 1.5f, S = std::sin(3.0f / 25.0f) * 0.5f * 0.25f;
    // Both quads stand on the same bottom edge, p - A * h to p + A * h. Their top edges lean half
    // a metre to opposite sides along B, so that together they form a V.
    const CMath_Vector3 K[8] = {p - A * h,
                                p + A * h,
                                p + A * (h + S) + CMath_Vector3(0, h, 0) - B * 0.5f,
                                p + A * (S - h) + CMath_Vector3(0, h, 0) - B * 0.5f,
                                p - A * h,
                                p + A * h,
                                p + A * (h + S) + CMath_Vector3(0, h, 0) + B * 0.5f,
                                p + A * (S - h) + CMath_Vector3(0, h, 0) + B * 0.5f};
    // Sprite 6: column 2, row 1 of the 4 x 8 atlas.
    const float kU[4] = {0.5f, 0.75f, 0.75f, 0.5f}, kV[4] = {0.25f, 0.25f, 0.125f, 0.125f};
    // The second quad repeats the texture corners of the first, hence i % 4. V is larger at the
    // bottom edge (0.25) than at the top (0.125).
    for (unsigned long i = 0; i < 8; ++i)
    {
        const CGraphics_Model::ModelVertex* v = o->GetVertex(i);
        EXPECT_NEAR(v->kPosition.x, K[i].x, 1e-4f) << i;
        EXPECT_NEAR(v->kPosition.y, K[i].y, 1e-4f) << i;
        EXPECT_NEAR(v->kPosition.z, K[i].z, 1e-4f) << i;
        EXPECT_FLOAT_EQ(v->fU, kU[i % 4]) << i;
        EXPECT_FLOAT_EQ(v->fV, kV[i % 4]) << i;
    }
}

TEST_F(TerrainGrass, RebuildOnlyWhenTheCameraMovesOrTurnsUnlessBlocked)
{
    Make(3, 2);
    Layers({{0, {{1, 100, -1, 0}}}}, 1);
    Fill(0, 0, 0, 255);
    CKyr_Terrain::CSector* s = Scatter(0, 0);
    ASSERT_GT(s->dwNumGrass, 0u);
    // A ground pass from high above gets sectors rendered before any grass is asked for. The 0.01
    // in the target's z keeps the view from being exactly vertical. Camera() then puts kCamera
    // back into the scene.
    CGraphics_Camera kAbove;
    kAbove.SetViewport(static_cast<float>(Width), static_cast<float>(Height));
    kAbove.LookAt(CMath_Vector3(24, 300, 24), CMath_Vector3(24, 0, 24.01f));
    kAbove.SetupCamera();
    kScene.lpCamera = &kAbove;
    Frame(0, [&] { kTerrain->Render(&kScene, nullptr, CMath_Vector3(0, 0, 0)); });
    ASSERT_GT(kTerrain->GetNumRenderedSectors(), 0u);
    Camera(CMath_Vector3(24, 1, 2), CMath_Vector3(24, 1, 40));
    kTerrain->RenderProcedurals(&kScene, nullptr, 1);
    const unsigned long dwQuads = kTerrain->GetUsedProceduralsQuads();
    ASSERT_GT(dwQuads, 0u);
    // Each rebuild adds one sample to this profiler, so its count shows whether a call rebuilt the
    // grass or reused it.
    const unsigned long dwSamples = kTerrain->GetProceduralRefreshProfiler()->GetNumData();
    // The rows build on each other, so their order matters: each view is compared with that of the
    // last rebuild. The blocked second row moves 8 m and must not rebuild; the third repeats the
    // same view unblocked and must, so a blocked call may not store its view as the new reference.
    // The fourth keeps the eye and turns by about 28 degrees.
    struct
    {
        CMath_Vector3 kEye, kTarget;
        int bBlock;
        bool bRebuilt;
    } kCases[] = {
        {{24.5f, 1, 2}, {24.5f, 1, 40}, 0, false}, // moved less than 1 m
        {{24, 1, 10}, {24, 1, 40}, 1, false},      // moved, blocked
        {{24, 1, 10}, {24, 1, 40}, 0, true},       // moved
        {{24, 1, 10}, {40, 1, 40}, 0, true},       // turned
    };
    unsigned long dwExpected = dwSamples;
    for (const auto& k : kCases)
    {
        Camera(k.kEye, k.kTarget);
        kTerrain->SetBlockGrassRefresh(k.bBlock);
        kTerrain->RenderProcedurals(&kScene, nullptr, 1);
        dwExpected += k.bRebuilt ? 1 : 0;
        EXPECT_EQ(kTerrain->GetProceduralRefreshProfiler()->GetNumData(), dwExpected) << k.kEye.z << k.kTarget.x;
    }
    // The camera is still where the last row left it, so only the forced update can cause this
    // rebuild.
    kTerrain->ForceProceduralsUpdate();
    kTerrain->RenderProcedurals(&kScene, nullptr, 1);
    EXPECT_EQ(kTerrain->GetProceduralRefreshProfiler()->GetNumData(), dwExpected + 1) << "forced";
}

// Grass on red ground, seen from just above it: green pixels over the
// ground near the camera; density 20 leaves about a fifth of them.
TEST_F(TerrainGrass, GrassDrawsGreenAboveTheGroundAndThinsWithDensity)
{
    Make(3, 3);
    CTestFiles kFiles;
    rendermaterials::MaterialRef kRed, kGreen;
    ASSERT_EQ(rendermaterials::LoadMaterial(lpSystem, kFiles, kRed, rendermaterials::FlatText(0xFF0000)), 1);
    ASSERT_EQ(rendermaterials::LoadMaterial(lpSystem, kFiles, kGreen, rendermaterials::FlatText(0x00FF00)), 1);
    Layers({{0, {{1, 100, 0.5f, 1.0f}}}}, 1);
    // Done after Layers, which loads layer 0 with none.material; the flat red then takes its
    // place.
    kTerrain->GetMaterialData(0)->kMaterial = kRed;
    kTerrain->GetGrassMaterial() = kGreen;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            Fill(c, r, 0, 255);
    Camera(CMath_Vector3(72, 2.5f, 60), CMath_Vector3(72, 0.5f, 80));
    // The camera stands still between the two calls, so the rebuild has to be forced or the new
    // density would not show. The ground is rendered before the grass. The lambda returns a value,
    // so it can use EXPECT but not ASSERT, which returns nothing.
    auto GreenPixels = [&] {
        kTerrain->ForceProceduralsUpdate();
        EXPECT_EQ(FrameUntilDrawn(0, 2000), 1);
        Frame(0x000000, [&] {
            kTerrain->Render(&kScene, nullptr, CMath_Vector3(0, 0, 0));
            kTerrain->RenderProcedurals(&kScene, nullptr, 1);
            kTerrain->RenderProcedurals(&kScene, nullptr, 0);
        });
        long n = 0, r = 0;
        // Only the two pure colours are counted; a pixel blended from both falls in neither sum.
        for (DWORD p : ReadBackBuffer(lpDevice))
        {
            n += p == 0x00FF00;
            r += p == 0xFF0000;
        }
        EXPECT_GT(r, 0) << "the ground shows";
        return n;
    };
    const long dwFull = GreenPixels();
    EXPECT_GT(dwFull, Width * Height / 20);
    kTerrain->SetDensity(20.0f);
    const long dwFifth = GreenPixels();
    // The limits are wide, 10 to 40 percent, because pixels do not follow the number of quads
    // exactly: dense grass overlaps itself, and thinner grass hides less of its own.
    EXPECT_GT(dwFifth, dwFull / 10);
    EXPECT_LT(dwFifth, dwFull * 4 / 10);
}

// On the sample maps' 48-m sectors each candidate draws z, x, the kind
// and the size's table index from rand(), in that order.
TEST_F(TerrainGrass, FortyEightMetreSectorsScatterInTheFixedRandOrder)
{
    Make(3, 2);
    // Two kinds with sprites 1 and 2, so that the draw for the kind can be read back from the
    // sprite. At full weight all 2000 candidates are kept, which is why instance i can be matched
    // to candidate i.
    Layers({{0, {{1, 100, -1, 0}, {2, 100, -1, 0}}}}, 1);
    Fill(1, 1, 0, 255);
    CKyr_Terrain::CSector* s = Scatter(1, 1);
    ASSERT_EQ(s->dwNumGrass, 2000u);
    kyrtest::CRandReplay r(62);
    for (unsigned long i = 0; i < 100; ++i)
    {
        // A draw of 0 lands on 48 and 32767 on 96, the two edges of sector (1, 1). z is drawn
        // before x; swapping the lines would swap the coordinates.
        const float z = static_cast<float>(r.Next()) / 32767.0f * 48.0f + 48.0f;
        const float x = static_cast<float>(r.Next()) / 32767.0f * 48.0f + 48.0f;
        const int iKind = r.NextBelow(2);
        // The value is not compared but must be consumed, or every later candidate would read its
        // numbers one draw too early.
        r.Next(); // the size's random table index
        ASSERT_NEAR(s->kGrass[i].kPosition.x, x, 1e-4f) << i;
        ASSERT_NEAR(s->kGrass[i].kPosition.z, z, 1e-4f) << i;
        ASSERT_EQ(s->kGrass[i].iSprite, iKind + 1) << i;
    }
}
