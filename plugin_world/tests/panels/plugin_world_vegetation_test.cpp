// The vegetation renderer (its plant's vertices, two fills, drawn pixels
// and the fill mode left behind) and the work statistics record (any block
// loads to zeros, the save is an empty block), with a seeded fuzz of blocks.
#include "plugin_world_panels_support.h"

#include <d3d9.h>

#include <random>

#include "core_file_parser.h"
#include "core_graphics_camera.h"
#include "core_graphics_material.h"
#include "core_graphics_model.h"
#include "core_graphics_system.h"
#include "core_templates_resourcekinds.h"
#include "core_test_graphics.h"
#include "core_test_log.h"
#include "plugin_world_vegetation.h"
#include "plugin_world_workstatistics.h"

using namespace panelstest;

namespace
{
typedef CGraphics_Model::ModelVertex V;

// The buffer is made at full size first because the fill writes through a bare pointer; it is then
// cut to the vertex count the fill reports. Both counters are passed in starting from 0.
std::vector<V> Plant(unsigned long* lpTriangles = nullptr)
{
    std::vector<V> k(CVegetationRenderer::BufferVertices);
    unsigned long n = 0, t = 0;
    CVegetationRenderer::_AddVegetationToVB(k.data(), n, t);
    k.resize(n);
    if (lpTriangles)
        *lpTriangles = t;
    return k;
}
} // namespace

TEST(VegetationRenderer, ThePlantsVerticesAndTwoDifferentFills)
{
    unsigned long dwTriangles = 0;
    const std::vector<V> k = Plant(&dwTriangles);
    // 720 vertices are 120 blades of two triangles with three vertices each, which gives the 240
    // triangles.
    ASSERT_EQ(k.size(), 720u);
    EXPECT_EQ(dwTriangles, 240u);
    // The corners of one blade in drawing order, A B C and then A C D, so vertex i has the corner
    // i % 6.
    const float kUV[6][2] = {{0, 0}, {0, 1}, {1, 1}, {0, 0}, {1, 1}, {1, 0}};
    for (size_t i = 0; i < k.size(); ++i)
    {
        EXPECT_TRUE(Near(k[i].kNormal, CMath_Vector3(0, 1, 0)));
        EXPECT_TRUE(Near(k[i].kTangent, CMath_Vector3(1, 0, 0)));
        EXPECT_TRUE(Near(k[i].kSecond, CMath_Vector3(0, 0, 1)));
        EXPECT_EQ(k[i].fU, kUV[i % 6][0]);
        EXPECT_EQ(k[i].fV, kUV[i % 6][1]);
        EXPECT_EQ(k[i].kSecondUV.x, k[i].fU);
        EXPECT_EQ(k[i].kSecondUV.y, k[i].fV);
    }
    // The first ring stands at 2 with full size; the last has no extent.
    for (size_t i = 0; i < 120; ++i)
    {
        const CMath_Vector3 d = k[i].kPosition - CMath_Vector3(0, 2, 0);
        // The angles are random, so the corners have no fixed place; only their distance from the
        // ring's centre can be bounded.
        EXPECT_LE(std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z), std::sqrt(5.0f) + 1e-3f) << i;
    }
    for (size_t i = 600; i < 720; ++i)
        EXPECT_TRUE(Near(k[i].kPosition, CMath_Vector3(0, 2.5f, 0), 1e-4f)) << i;
    // The two triangles of a blade share A and C.
    EXPECT_TRUE(Near(k[0].kPosition, k[3].kPosition));
    EXPECT_TRUE(Near(k[2].kPosition, k[4].kPosition));

    const std::vector<V> kOther = Plant();
    int iDiffer = 0;
    // The last 120 vertices are left out: they all sit on one point and would be equal in any two
    // fills. Asking for just over half of the other 600 leaves room for vertices that happen to
    // fall close together.
    for (size_t i = 0; i < 600; ++i)
        iDiffer += Near(k[i].kPosition, kOther[i].kPosition) ? 0 : 1;
    EXPECT_GT(iDiffer, 300) << "the angles are random";
}

TEST(VegetationRenderer, DrawsAndLeavesWireframeOnlyForFlagZero)
{
    CPanelsWorld kWorld(L"vegetation_draw");
    CGraphics_System& g = Host()->kGraphics;
    IDirect3DDevice9* d = g.GetDevice();
    ASSERT_NE(d, nullptr);
    CVegetationRenderer r;
    // Render has to refuse before Create has handed it the graphics system.
    EXPECT_EQ(r.Render(CMath_Matrix4x4(), nullptr, nullptr, 1), Res_Error) << "without a system";
    ASSERT_EQ(r.Create(&g, 3, 4), Res_Ok);
    EXPECT_EQ(r.GetNumTriangles(), 240u);
    TResourceManager<CGraphics_Material>::THandleR hMaterial;
    g.GetMaterialManager()->CreateResource(hMaterial, L">shaders\\material_simple.fx", 0, 0);
    CGraphics_Material* lpMaterial = hMaterial;
    ASSERT_NE(lpMaterial, nullptr);

    CGraphics_Camera c;
    int w = 0, h = 0;
    // This first read is only for the size of the back buffer, which the camera's viewport needs.
    graphics_test::ReadBackBuffer(d, &w, &h);
    c.SetViewport(static_cast<float>(w), static_cast<float>(h));
    c.LookAt(CMath_Vector3(0, 3, -9), CMath_Vector3(0, 2, 0));
    c.SetupCamera();
    // The fill mode is set to solid before each draw, so the value returned is what Render left
    // and not a rest from the draw before. Culling is off so that blades count whichever way they
    // face.
    auto Draw = [&](unsigned long dwFlag) {
        EXPECT_EQ(g.BeginScene(), Res_Ok);
        g.Clear(0xFF204080);
        d->SetRenderState(D3DRS_FILLMODE, D3DFILL_SOLID);
        d->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        EXPECT_EQ(r.Render(MatrixTranslate(0, 0, 0), &c, lpMaterial, dwFlag), Res_Ok);
        DWORD dwFill = 0;
        d->GetRenderState(D3DRS_FILLMODE, &dwFill);
        g.EndScene();
        return dwFill;
    };
    EXPECT_EQ(Draw(1), static_cast<DWORD>(D3DFILL_SOLID));
    int iw = 0, ih = 0;
    const std::vector<unsigned long> kPixels = graphics_test::ReadBackBuffer(d, &iw, &ih);
    int iDrawn = 0;
    for (unsigned long p : kPixels)
        iDrawn += (p & 0xFFFFFF) != 0x204080 ? 1 : 0;
    EXPECT_GT(iDrawn, 200) << "the plant shows over the clear colour";
    EXPECT_EQ(Draw(0), static_cast<DWORD>(D3DFILL_WIREFRAME));
    // The device belongs to the host and outlives this case, so the wireframe mode is not left on
    // it.
    d->SetRenderState(D3DRS_FILLMODE, D3DFILL_SOLID);
    EXPECT_EQ(r.Destroy(), Res_Ok);
    EXPECT_EQ(r.GetNumTriangles(), 0u);
}

TEST(WorkStatistics, AnyBlockLoadsToZerosAndTheSaveIsAnEmptyBlock)
{
    // The fixed seed gives the same 120 blocks on every run, so the index in a failure message
    // always names the same block.
    std::mt19937 kRandom(144);
    const wchar_t* const kPieces[] = {L"{", L"}", L"value: 12", L"addkey: x", L"\t{", L"", L"zz 99 77",
                                      L"{ {", L"}}"};
    for (int i = 0; i < 120; ++i)
    {
        CKyr_WorkStatistics s;
        // Every value starts non-zero, so a zero afterwards can only come from Load.
        for (unsigned long v = 0; v < CKyr_WorkStatistics::NumValues; ++v)
            s.SetValue(v, v + 1);
        CFile_Parser p;
        p.Write(L"{");
        const int n = static_cast<int>(kRandom() % 20);
        // The pieces include lone braces, so a block may close early or still be open at the end
        // of the text; Load must return Res_Ok either way. With n = 0 the block is empty.
        for (int k = 0; k < n; ++k)
            p.Write(L"%s", kPieces[kRandom() % 9]);
        p.Write(L"}");
        p.Write(L"after: the block");
        p.Reset();
        EXPECT_EQ(s.Load(&p, nullptr), Res_Ok);
        for (unsigned long v = 0; v < CKyr_WorkStatistics::NumValues; ++v)
            ASSERT_EQ(s.GetValue(v), 0u) << i;
    }
    CKyr_WorkStatistics a;
    a.SetValue(11, 7);
    CKyr_WorkStatistics b(a);
    // The copy takes the values over, and destroying it zeroes the copy. The original still holds
    // 7 when it is saved, which shows that the save writes no values.
    EXPECT_EQ(b.GetValue(11), 7u);
    b.Destroy();
    EXPECT_EQ(b.GetValue(11), 0u);
    logtest::CScratchSaver kFile(L"tests\\plugin_world_workstatistics.txt");
    EXPECT_EQ(a.Save(&kFile.kSaver), Res_Ok);
    std::vector<std::wstring> kLines = kFile.Lines();
    // Takes off the indentation. On a line of nothing but tabs the search finds no other character
    // and the whole line is erased.
    for (std::wstring& l : kLines)
        l.erase(0, l.find_first_not_of(L'\t'));
    EXPECT_EQ(kLines, (std::vector<std::wstring>{L"{", L"}"}));
}
