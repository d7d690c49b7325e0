// The terrain on a device: the lookup-texture pool (lending order, reuse,
// growth, the pixels written), the sector meshes and their slots around the
// camera, a device reset, and pictures drawn from above and read back.
#include "ulmex_kyr_terrain.h"

#include "core_graphics_camera.h"
#include "core_math_tables.h"
#include "core_system_timer.h"
#include "core_test_graphics.h"
#include "core_test_rendermaterials.h"
#include "ulmex_kyr_test_layers.h"

#include <gtest/gtest.h>

using graphics_test::CGraphicsFixture;
using namespace layertest;

namespace
{
// A flat colour whose alpha is the lookup texture's ("Texture4" at the
// second texture coordinates), blended over what lies below.
std::string LayerMaterial(int r, int g, int b)
{
    // The finished text has to fit in these 2048 bytes, because snprintf cuts a longer one short
    // and the material would then lack its closing braces.
    char sz[2048];
    // The vertex shader hands on only the second texture coordinates (TEXCOORD3), and the pixel
    // shader uses them to read the weight. Colours are given as 0 to 255 and divided by 255 in the
    // shader, so a weight of 255 puts the exact colour on the screen and the tests can compare
    // pixels for equality.
    std::snprintf(sz, sizeof(sz),
                  "{\r\n\taddstate:\r\n\t{\r\n\t\talphablend: 1\r\n\t\tblendsrc: srcalpha\r\n\t\tblenddest: "
                  "invsrcalpha\r\n\t}\r\n\taddvertexshader:\r\n\t{\r\n\t\tfloat4x4 model_matrix;\r\n\t\tfloat4x4 "
                  "camera_matrix;\r\n\t\tvoid main(float3 p : POSITION, float2 uv2 : TEXCOORD3, out float4 oP : "
                  "POSITION, out float2 oUV : TEXCOORD0)\r\n\t\t{\r\n\t\t\toP = mul(mul(float4(p, 1), model_matrix), "
                  "camera_matrix);\r\n\t\t\toUV = uv2;\r\n\t\t}\r\n\t}\r\n\taddpixelshader:\r\n\t{\r\n\t\tsampler "
                  "Texture4;\r\n\t\tfloat4 main(float2 uv : TEXCOORD0) : COLOR\r\n\t\t{\r\n\t\t\treturn "
                  "float4(%d.0 / 255, %d.0 / 255, %d.0 / 255, tex2D(Texture4, uv).a);\r\n\t\t}\r\n\t}\r\n}\r\n",
                  r, g, b);
    return sz;
}

// The time that TestClock reports once a test has installed it with SetTimerClock. It moves only
// when a test assigns it, which makes last-use stamps predictable.
unsigned long gdwClock = 0;
unsigned long TestClock() { return gdwClock; }

// Fixture for terrain on the test device. A test calls Make for a map and a terrain, Layers for
// the materials and Fill for the masks, then aims with LookDown and renders with Draw, whose
// picture is read back by Pixel or ReadBackBuffer. Pool and slot tests skip the drawing and call
// the terrain's own steps directly.
class TerrainDevice : public CGraphicsFixture
{
protected:
    void SetUp() override
    {
        CGraphicsFixture::SetUp();
        Math_InitLookupTables();
    }
    // Builds a map of iColumns by iRows sectors with iSector squares a side, and a terrain on it.
    // The terrain starts with an empty chunk list, so a sector has only the layers a test adds
    // with Fill.
    void Make(int iColumns, int iRows, int iSector = 16)
    {
        kMap.reset(new SMap(iColumns, iRows, iSector));
        kTerrain.reset(new CKyr_Terrain);
        ASSERT_EQ(kTerrain->Create(lpSystem, &kMap->kData, nullptr, &kMap->kHeights), Res_Ok);
        LoadChunks(*kTerrain, ChunksText({}));
    }
    void TearDown() override
    {
        // Puts the timer's own clock back, so that a test which installed TestClock does not leave
        // it to the next one.
        SetTimerClock(nullptr);
        // The terrain goes first, while the device, the renderer and the map it was created with
        // still exist.
        kTerrain.reset();
        lpSystem->GetPolygonRenderer()->DeleteAllRenderingObjects();
    }
    // A material file in the temporary folder; its path for a layer graph.
    std::wstring MaterialFile(const std::string& kText)
    {
        // The two-layer tests write both files before either is loaded, so they count on Path
        // giving each call a name of its own.
        const std::wstring k = kFiles.Path(L"layer.material");
        HANDLE h = CreateFileW(k.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        DWORD dw = 0;
        WriteFile(h, kText.data(), static_cast<DWORD>(kText.size()), &dw, nullptr);
        CloseHandle(h);
        return k;
    }
    // Layers with the given materials, bound as LoadFromFolder binds them.
    void Layers(const std::vector<std::wstring>& kMaterials)
    {
        // One node list per material, in the order given: the position in kMaterials is the layer
        // number that Fill and the bits of SetLayerMask refer to.
        std::vector<std::vector<SNode>> k;
        for (const std::wstring& m : kMaterials)
            k.push_back(LayerNodes(m));
        LoadLayers(*kTerrain, LayerFile(k));
    }
    // Gives sector (c, r) layer k with the same weight w, 0 to 255, in every texel of its mask. A
    // weight of 0 still adds the layer, which then counts as found although it has nothing to
    // show.
    void Fill(int c, int r, int k, int w)
    {
        CKyr_Terrain::CLayerCache* m = kTerrain->AddLayerToSector(c, r, k);
        m->dwFlags = 1;
        std::memset(m->aMask, w, sizeof(m->aMask));
    }
    // A camera dHeight above (x, z) looking down, north up.
    void LookDown(float x, float z, float fHeight, float fFOV = 1.2f)
    {
        kCamera.SetViewport(static_cast<float>(Width), static_cast<float>(Height));
        kCamera.SetFOV(fFOV);
        kCamera.SetNearDistance(1.0f);
        // The far plane grows with the height, so the ground stays in front of it: a camera at 80
        // sees to 260, one at 2000 to 4100.
        kCamera.SetFarDistance(fHeight * 2.0f + 100.0f);
        // The target is moved 0.001 along z because a view straight down would be parallel to the
        // up vector and leave the camera without a defined roll. The tiny offset makes +z the top
        // of the picture.
        kCamera.LookAt(CMath_Vector3(x, fHeight, z), CMath_Vector3(x, 0.0f, z + 0.001f));
        kCamera.SetupCamera();
        // The scene points at the member camera, so a later LookDown changes the view of the next
        // Draw without touching the scene.
        kScene.lpCamera = &kCamera;
    }
    // Draws one frame of the terrain alone and returns the counters of that frame. They start at
    // zero on each call, whereas GetTotalRefreshedTextures adds up over the terrain's life.
    CKyr_Terrain::STerrainRenderStats Draw()
    {
        CKyr_Terrain::STerrainRenderStats s{};
        EXPECT_EQ(FrameUntilDrawn(0, 2000), 1);
        Frame(0, [&] { EXPECT_EQ(kTerrain->Render(&kScene, &s, CMath_Vector3(0, 0, 0)), Res_Ok); });
        return s;
    }
    DWORD Pixel(int x, int y) { return graphics_test::ReadBackBufferPixel(lpDevice, x, y); }
    // The picture with the layer passes trimmed to their masks' squares and
    // without; the squares each drew.
    void DrawTrimmedAndWhole(std::vector<DWORD> kPictures[2], unsigned long dwSquares[2])
    {
        for (int i = 0; i < 2; ++i)
        {
            // Index 0 is the trimmed picture (1 - 0 = 1) and index 1 the whole one; the callers
            // rely on this order.
            kTerrain->SetTrimLayerPasses(1 - i);
            dwSquares[i] = Draw().dwLayerSquares;
            kPictures[i] = ReadBackBuffer(lpDevice);
        }
        kTerrain->SetTrimLayerPasses(1);
        // Without this check two empty read-backs would compare as equal pictures.
        ASSERT_EQ(kPictures[0].size(), static_cast<size_t>(Width * Height));
    }
    // Pixel (x, y) of a lookup texture, read through a lock.
    DWORD TexturePixel(CKyr_Terrain::CLayerTexture* t, int x, int y)
    {
        D3DLOCKED_RECT k;
        // The marker matches none of the colours the tests expect, so a missing texture or a
        // failed lock shows up as a failed comparison.
        if (!t->GetTexture() || FAILED(t->GetTexture()->LockRect(0, &k, nullptr, D3DLOCK_READONLY)))
            return 0xDEADBEEF;
        // Pitch is the length of a row in bytes and may be more than the width times 4, so the row
        // is stepped in bytes before the cast and only x counts in pixels.
        const DWORD dw = reinterpret_cast<const DWORD*>(static_cast<const unsigned char*>(k.pBits) + y * k.Pitch)[x];
        t->GetTexture()->UnlockRect(0);
        return dw;
    }

    // Declared before the terrain, which receives pointers into the map: members are destroyed in
    // reverse order, so the map outlives it even without TearDown.
    std::unique_ptr<SMap> kMap;
    std::unique_ptr<CKyr_Terrain> kTerrain;
    CGraphics_Camera kCamera;
    CKyr_Terrain::SSceneRenderData kScene;
    CTestFiles kFiles;
};
} // namespace

TEST_F(TerrainDevice, CreateMakesThePoolSlotsAndDefaults)
{
    Make(3, 2);
    EXPECT_EQ(kTerrain->GetNumLookupTextures(), 200u);
    EXPECT_EQ(kTerrain->GetNumSlots(), 60u);
    EXPECT_FLOAT_EQ(kTerrain->GetDensity(), 100.0f);
    EXPECT_FLOAT_EQ(kTerrain->GetRenderDistance(), 50.0f);
    EXPECT_STREQ(kTerrain->GetProceduralRefreshProfiler()->GetTitle().Get(), L"Procedural Refresh Time");
    EXPECT_NE(kTerrain->GetGrassObject(), nullptr);
    EXPECT_EQ(sc_dRenderingDistance, 1);
    for (unsigned long i = 0; i < 200; ++i)
    {
        CKyr_Terrain::CLayerTexture* t = kTerrain->GetLookupTexture(i);
        ASSERT_NE(t->GetTexture(), nullptr);
        // The stamps rise with the index, so a pool that lends the least recently used texture
        // first hands out a new one in the order 0, 1, 2 and on.
        ASSERT_EQ(t->dwLastUse, i + 1);
        // A column of -1 marks a texture that holds no sector's weights yet, and a slot that holds
        // no sector, as checked for the last slot below.
        ASSERT_EQ(t->iColumn, -1);
    }
    EXPECT_EQ(kTerrain->GetSlot(59)->GetX(), -1);
}

TEST_F(TerrainDevice, PoolLendsInOrderReusesAndGrows)
{
    Make(6, 6);
    SetTimerClock(&TestClock);
    // Later than all the starting stamps of 1 to 200, so a texture stamped when lent cannot be
    // mistaken for an unused one.
    gdwClock = 5000;
    int bUpload = 0;
    for (unsigned long i = 0; i < 200; ++i)
    {
        // The column serves only as part of the key here, so it may run past the map's 6 columns.
        // No key has been seen before, hence each request asks for an upload.
        ASSERT_EQ(kTerrain->_GetLookupTexture(static_cast<int>(i), 0, 0, bUpload), kTerrain->GetLookupTexture(i));
        ASSERT_EQ(bUpload, 1);
    }
    // All 200 are lent, so the pool has to add a texture at its end instead of taking one that is
    // in use.
    CKyr_Terrain::CLayerTexture* t201 = kTerrain->_GetLookupTexture(0, 1, 0, bUpload);
    EXPECT_EQ(kTerrain->GetNumLookupTextures(), 201u);
    EXPECT_EQ(t201, kTerrain->GetLookupTexture(200));
    EXPECT_NE(t201->GetTexture(), nullptr);
    // Least recently used first, the first on ties.
    for (unsigned long i : {7ul, 3ul, 9ul})
        kTerrain->_FreeLookupTexture(kTerrain->GetLookupTexture(i));
    // The fake clock stands still, so the stamps are set by hand to tell the three apart. 7 and 9
    // tie at 10 and 7 goes first; 3 has 20 and goes last, although it has the lowest index.
    kTerrain->GetLookupTexture(7)->dwLastUse = 10;
    kTerrain->GetLookupTexture(3)->dwLastUse = 20;
    kTerrain->GetLookupTexture(9)->dwLastUse = 10;
    EXPECT_EQ(kTerrain->_GetLookupTexture(1, 1, 1, bUpload), kTerrain->GetLookupTexture(7));
    EXPECT_EQ(kTerrain->GetLookupTexture(7)->dwLastUse, 5000u);
    EXPECT_EQ(kTerrain->_GetLookupTexture(1, 1, 2, bUpload), kTerrain->GetLookupTexture(9));
    EXPECT_EQ(kTerrain->_GetLookupTexture(1, 1, 3, bUpload), kTerrain->GetLookupTexture(3));
}

TEST_F(TerrainDevice, EvictedTextureComesBackWithoutUploadUnlessLookupsAreNotOptimized)
{
    Make(6, 6);
    Fill(3, 4, 7, 90);
    // The slot is tied to sector (3, 4) by hand, which lets _CreateLayer run without a camera or a
    // frame.
    CKyr_Terrain::CSector* s = kTerrain->GetSlot(0);
    s->SetX(3);
    s->SetY(4);
    ASSERT_EQ(kTerrain->_CreateLayer(s, 7), Res_Ok);
    CKyr_Terrain::CLayerTexture* t = s->lpTextures[7];
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(kTerrain->GetTotalRefreshedTextures(), 1u);
    // Eviction clears the slot's pointer but leaves column, row and layer on the texture. That
    // label is how the next request for the same key finds the texture with its pixels still
    // valid.
    kTerrain->_EvictTexture(s, 7);
    EXPECT_EQ(s->lpTextures[7], nullptr);
    EXPECT_EQ(t->iColumn, 3);
    EXPECT_EQ(t->dwLayer, 7u);
    // Starts at 1 so that the 0 expected further down must have been written by the call.
    int bUpload = 1;
    ASSERT_EQ(kTerrain->_CreateLayer(s, 7), Res_Ok);
    EXPECT_EQ(s->lpTextures[7], t);
    EXPECT_EQ(kTerrain->GetTotalRefreshedTextures(), 1u) << "reused without upload";
    kTerrain->_EvictTexture(s, 7);
    EXPECT_EQ(kTerrain->_GetLookupTexture(3, 4, 7, bUpload), t);
    EXPECT_EQ(bUpload, 0);
    // The direct request above lent the texture out, so it has to be given back before
    // _CreateLayer can get it again.
    kTerrain->_FreeLookupTexture(t);
    // With the option off the lookup still returns the same texture, but its pixels are written
    // again, which raises the total from 1 to 2.
    kTerrain->SetUseOptimizedTextureLookups(0);
    kTerrain->_CreateLayer(s, 7);
    EXPECT_EQ(s->lpTextures[7], t);
    EXPECT_EQ(kTerrain->GetTotalRefreshedTextures(), 2u) << "uploaded again";
    // After a reset nothing is reused.
    kTerrain->Invalidate();
    kTerrain->Restore();
    // The slot has lost its texture, and the label must be gone too: a request for the old key
    // that skipped the upload would show a texture without its weights.
    EXPECT_EQ(s->lpTextures[7], nullptr);
    kTerrain->_GetLookupTexture(3, 4, 7, bUpload);
    EXPECT_EQ(bUpload, 1);
}

TEST_F(TerrainDevice, UploadWritesTheWeightIntoAlphaRedGreenAlongTheMaskRows)
{
    Make(3, 2);
    CKyr_Terrain::CLayerCache* m = kTerrain->AddLayerToSector(1, 1, 2);
    m->dwFlags = 1;
    std::memset(m->aMask, 128, sizeof(m->aMask));
    // The mask is indexed column first and the texture (x, y), so the upload has to swap the two.
    // Different weights at (5, 10) and (10, 5) make a missing swap visible.
    m->aMask[64 * 5 + 10] = 200; // column 5, row 10
    m->aMask[64 * 10 + 5] = 3;   // column 10, row 5
    CKyr_Terrain::CSector* s = kTerrain->GetSlot(4);
    s->SetX(1);
    s->SetY(1);
    ASSERT_EQ(kTerrain->_CreateLayer(s, 2), Res_Ok);
    // The weight fills alpha, red and green while blue stays at FF: 128 is 80 in hex, 200 is C8
    // and 3 is 03.
    EXPECT_EQ(TexturePixel(s->lpTextures[2], 0, 0), 0x808080FFu);
    EXPECT_EQ(TexturePixel(s->lpTextures[2], 5, 10), 0xC8C8C8FFu);
    EXPECT_EQ(TexturePixel(s->lpTextures[2], 10, 5), 0x030303FFu);
}

TEST_F(TerrainDevice, SectorMeshOf32SquaresAndItsVertices)
{
    Make(2, 2, 32);
    // Column 33 of the map is column 1 of the second sector, whose first column is 32. Filled from
    // column 32 and row 0, the mesh must show this height at vertex 2 * 33 + 1 = 67.
    float* h = kMap->kHeights.GetHeight().GetData(33, 2);
    *h = 7.5f;
    CKyr_Sector s;
    ASSERT_EQ(s.Create(lpSystem, &kMap->kData), Res_Ok);
    // 32 squares need 33 vertices a side, 33 * 33 = 1089; with two triangles a square that makes
    // 2048 triangles and 6144 indices.
    EXPECT_EQ(s.GetVB()->GetNumAllocatedVertices(), 1089u);
    s.FillHeights(&kMap->kHeights.GetHeight(), &kMap->kHeights.GetNormal(), 32, 0, 0, 96.0f, 96.0f);
    EXPECT_EQ(s.GetNumTriangles(), 2048);
    const auto* v = static_cast<const CGraphics_Model::ModelVertex*>(s.GetVB()->Lock(1089));
    ASSERT_NE(v, nullptr);
    const CGraphics_Model::ModelVertex& k = v[2 * 33 + 1];
    // Vertex x and z count squares from the sector's corner, while the bounding box checked at the
    // end reaches the 96 passed to FillHeights.
    EXPECT_FLOAT_EQ(k.kPosition.x, 1.0f);
    EXPECT_FLOAT_EQ(k.kPosition.y, 7.5f);
    EXPECT_FLOAT_EQ(k.kPosition.z, 2.0f);
    // The first coordinates repeat 8 times across the sector whatever its number of squares, so
    // one square of 32 advances them by 0.25.
    EXPECT_FLOAT_EQ(k.fU, 8.0f / 32.0f);
    // The second coordinates run from 1/128 to 127/128, the centres of the first and last of the
    // 64 texels, so a sector's edge reads its own edge weights without filtering past them. Column
    // 1 gives about 0.0386.
    EXPECT_FLOAT_EQ(k.kSecondUV.x, 1.0f / 128.0f + (1.0f / 32.0f) * 126.0f / 128.0f);
    EXPECT_FLOAT_EQ(v[1088].kSecondUV.y, 127.0f / 128.0f);
    s.GetVB()->UnLock();
    const auto* i = static_cast<const unsigned short*>(s.GetIB()->Lock(6144));
    ASSERT_NE(i, nullptr);
    // Two triangles for the square at the origin, with the next row 33 vertices on.
    const unsigned short kFirst[6] = {0, 1, 33, 1, 34, 33};
    EXPECT_EQ(std::memcmp(i, kFirst, sizeof(kFirst)), 0);
    // The last square starts at vertex 31 * 33 + 31 = 1054, and the sixth index of a square is the
    // vertex one row on, 1087.
    EXPECT_EQ(i[6143], 32 * 33 + 31) << "the last square's last index";
    s.GetIB()->UnLock();
    EXPECT_FLOAT_EQ(s.GetAABB().kMaximum.y, 7.5f);
    EXPECT_FLOAT_EQ(s.GetAABB().kMaximum.x, 96.0f);
}

TEST_F(TerrainDevice, WindowAroundTheCameraAndSlotsKeptWhenTurningBack)
{
    Make(9, 9);
    const std::wstring kRed = MaterialFile(LayerMaterial(255, 0, 0));
    Layers({kRed});
    for (int r = 0; r < 9; ++r)
        for (int c = 0; c < 9; ++c)
            Fill(c, r, 0, 255);
    // The middle of sector (0, 0), as 16 squares make 48 m. From 2000 up the whole map fits in the
    // view, so the counts depend on the window alone: two sectors each way, cut at the map's edge
    // to columns and rows 0 to 2.
    LookDown(24.0f, 24.0f, 2000.0f);
    CKyr_Terrain::STerrainRenderStats s = Draw();
    EXPECT_EQ(kTerrain->GetNumRenderedSectors(), 9u);
    EXPECT_EQ(s.dwLayerPasses, 9u);
    EXPECT_EQ(s.dwTexturesUploaded, 9u);
    LookDown(4 * 48 + 24.0f, 4 * 48 + 24.0f, 2000.0f);
    s = Draw();
    // From sector (4, 4) the window covers 2 to 6 both ways without being cut.
    EXPECT_EQ(kTerrain->GetNumRenderedSectors(), 25u);
    EXPECT_EQ(s.dwTexturesUploaded, 24u) << "(2, 2) was drawn before";
    LookDown(24.0f, 24.0f, 2000.0f);
    const unsigned long dwBefore = kTerrain->GetTotalRefreshedTextures();
    s = Draw();
    // The two views used 9 + 24 = 33 sectors, fewer than the 60 slots and the 200 textures, so
    // nothing of the first view had to give way.
    EXPECT_EQ(s.dwTexturesUploaded, 0u);
    EXPECT_EQ(kTerrain->GetTotalRefreshedTextures(), dwBefore);
    // Each sector's slot is found after looking at the slots before it.
    unsigned long dwTests = 0;
    // A sector in slot i costs i + 1 tests, so nine sectors in slots 0 to 8 would cost 45. Free
    // slots have -1 and are kept out by the last condition.
    for (unsigned long i = 0; i < 60; ++i)
        if (kTerrain->GetSlot(i)->GetX() < 3 && kTerrain->GetSlot(i)->GetY() < 3 && kTerrain->GetSlot(i)->GetX() >= 0)
            dwTests += i + 1;
    EXPECT_EQ(s.dwSlotTests, dwTests);
    // Single-sector mode draws the camera's sector only.
    kTerrain->SetSingleSectorMode(1);
    Draw();
    EXPECT_EQ(kTerrain->GetNumRenderedSectors(), 1u);
}

TEST_F(TerrainDevice, ResetRebuildsEverySlotsMeshAndHeightEditsEmptyTouchingSlots)
{
    Make(6, 6);
    const std::wstring kRed = MaterialFile(LayerMaterial(255, 0, 0));
    Layers({kRed});
    for (int r = 0; r < 6; ++r)
        for (int c = 0; c < 6; ++c)
            Fill(c, r, 0, 255);
    *kMap->kHeights.GetHeight().GetData(2 * 16 + 3, 3 * 16 + 4) = 4.25f;
    // Above the middle of sector (2, 3), which holds the raised sample as its local column 3 and
    // row 4.
    LookDown(2 * 48 + 24.0f, 3 * 48 + 24.0f, 2000.0f);
    Draw();
    // The device update reaches the terrain only through these two hooks: it lets go of its device
    // objects before the reset and rebuilds them after it.
    lpSystem->kOnInvalidate = [&] { kTerrain->Invalidate(); };
    lpSystem->kOnRestore = [&] { kTerrain->Restore(); };
    lpSystem->GetPP().BackBufferCount = 1;
    ASSERT_EQ(lpSystem->UpdateDevice(), Res_Ok);
    ASSERT_GE(lpSystem->dRestores, 1);
    int iFound = 0;
    for (unsigned long i = 0; i < 60; ++i)
    {
        CKyr_Terrain::CSector* s = kTerrain->GetSlot(i);
        if (s->GetX() != 2 || s->GetY() != 3)
            continue;
        ++iFound;
        const auto* v = static_cast<const CGraphics_Model::ModelVertex*>(s->GetVB()->Lock(17 * 17));
        // A slot whose mesh was not rebuilt would fail here or show a height other than 4.25.
        ASSERT_NE(v, nullptr);
        EXPECT_FLOAT_EQ(v[4 * 17 + 3].kPosition.y, 4.25f);
        s->GetVB()->UnLock();
    }
    // A sector must sit in exactly one slot; none would mean that the reset had emptied it and
    // left the loop above without a check.
    EXPECT_EQ(iFound, 1);
    // An edit inside (2, 3) that reaches its left and lower borders.
    kTerrain->_RefreshVBs(2 * 16, 3 * 16, 2 * 16 + 5, 3 * 16 + 5);
    for (unsigned long i = 0; i < 60; ++i)
    {
        const CKyr_Terrain::CSector* s = kTerrain->GetSlot(i);
        const int c = s->GetX(), r = s->GetY();
        // Samples 32 and 48 lie on borders and belong to the sectors on both sides, so the edit
        // touches four: columns 1 and 2 in rows 2 and 3. Their slots are emptied, to be filled
        // anew when next drawn.
        ASSERT_FALSE((c == 1 || c == 2) && (r == 2 || r == 3)) << c << " " << r;
    }
    int iKept = 0;
    for (unsigned long i = 0; i < 60; ++i)
        iKept += kTerrain->GetSlot(i)->GetX() == 3 && kTerrain->GetSlot(i)->GetY() == 3;
    // Sector (3, 3) begins at column 48, beyond the edit's last column 37, so its mesh is still
    // right and must stay.
    EXPECT_EQ(iKept, 1);
}

// Layer 0 red everywhere, layer 1 blue with an empty mask in sector 0 and a
// full one in sector 1: seen from above, the left half red, the right blue.
TEST_F(TerrainDevice, TwoLayersDrawRedAndBlueHalvesWithTheirMasks)
{
    Make(2, 1);
    const std::wstring kRed = MaterialFile(LayerMaterial(255, 0, 0));
    const std::wstring kBlue = MaterialFile(LayerMaterial(0, 0, 255));
    Layers({kRed, kBlue});
    Fill(0, 0, 0, 255);
    Fill(1, 0, 0, 255);
    Fill(0, 0, 1, 0);
    Fill(1, 0, 1, 255);
    // 96 m across, 48 m along; looking down at the middle, x to the right.
    LookDown(48.0f, 24.0f, 80.0f, 1.4f);
    CKyr_Terrain::STerrainRenderStats s = Draw();
    // Layer 1 has weight 0 all over sector 0: its pass there is left out.
    EXPECT_EQ(s.dwLayerPasses, 3u);
    // 20 pixels to either side of the middle, clear of the border between the sectors at x = 48.
    const DWORD kLeft = Pixel(Width / 2 - 20, Height / 2), kRight = Pixel(Width / 2 + 20, Height / 2);
    EXPECT_TRUE((kLeft == 0xFF0000 && kRight == 0x0000FF) || (kLeft == 0x0000FF && kRight == 0xFF0000))
        << std::hex << kLeft << " " << kRight;
    // Clears bit 1, so layer 1 is left out and the red below it shows in both sectors.
    kTerrain->SetLayerMask(~2ul);
    s = Draw();
    EXPECT_EQ(s.dwLayerPasses, 2u);
    EXPECT_EQ(Pixel(Width / 2 - 20, Height / 2), 0xFF0000u);
    EXPECT_EQ(Pixel(Width / 2 + 20, Height / 2), 0xFF0000u);
    // Layer mode 1: the first found layer of each sector only.
    kTerrain->SetLayerMask(~0ul);
    kScene.dwLayerMode = 1;
    s = Draw();
    // The layers are still found, two in each sector; the mode cuts the passes, not the search.
    EXPECT_EQ(s.dwLayersFound, 4u);
    EXPECT_EQ(s.dwLayerPasses, 2u);
    EXPECT_EQ(Pixel(Width / 2 + 20, Height / 2), 0xFF0000u);
    // A reset gives the same picture.
    kScene.dwLayerMode = 0;
    lpSystem->kOnInvalidate = [&] { kTerrain->Invalidate(); };
    lpSystem->kOnRestore = [&] { kTerrain->Restore(); };
    ASSERT_EQ(lpSystem->UpdateDevice(), Res_Ok);
    Draw();
    // Compared with the colours read before the reset, so meshes, lookup textures and blending
    // must all have come back.
    EXPECT_EQ(Pixel(Width / 2 - 20, Height / 2), kLeft);
    EXPECT_EQ(Pixel(Width / 2 + 20, Height / 2), kRight);
}

// Where a mask can give a weight: the squares whose lookup footprint holds a
// texel above 0, two texels of slack around what a linear filter reads.
TEST(TerrainLayerRuns, SquaresWhereTheMaskCanShowJoinedAcrossSmallGaps)
{
    typedef CKyr_Terrain::SLayerRun R;
    struct
    {
        std::vector<std::pair<int, int>> kTexels;
        int iWeight;
        std::vector<R> kRuns;
    } kCases[] = {
        {{}, 0, {}},
        {{}, 255, {{0, 256}}},
        {{{32, 32}}, 1, {{7 * 16 + 7, 2}, {8 * 16 + 7, 2}}},
        {{{0, 0}}, 255, {{0, 1}}},
        {{{63, 63}}, 9, {{255, 1}}},
        {{{0, 0}, {20, 0}}, 80, {{0, 6}}},
        {{{0, 0}, {40, 0}}, 80, {{0, 1}, {9, 2}}},
    };
    for (const auto& c : kCases)
    {
        // Only the uniform cases fill the mask, so the others count on a new cache starting with
        // all weights at 0.
        CKyr_Terrain::CLayerCache kMask;
        if (c.kTexels.empty())
            std::memset(kMask.aMask, c.iWeight, sizeof(kMask.aMask));
        for (const auto& t : c.kTexels)
            kMask.aMask[CKyr_Terrain::MaskSize * t.first + t.second] = static_cast<unsigned char>(c.iWeight);
        std::vector<R> kRuns;
        CKyr_Terrain::FindLayerRuns(kMask, 16, 16, kRuns);
        ASSERT_EQ(kRuns.size(), c.kRuns.size()) << c.kTexels.size() << " texels of " << c.iWeight;
        for (size_t i = 0; i < kRuns.size(); ++i)
            EXPECT_TRUE(kRuns[i].dwFirst == c.kRuns[i].dwFirst && kRuns[i].dwCount == c.kRuns[i].dwCount)
                << i << ": " << kRuns[i].dwFirst << " " << kRuns[i].dwCount;
    }
}

// A lone texel of the upper layer, in the middle of a sector and on its
// edge: the trimmed passes draw far fewer squares and the very same pixels,
// the texel's blend included.
TEST_F(TerrainDevice, TrimmedLayerPassesLeaveTheSamePixels)
{
    Make(2, 1);
    Layers({MaterialFile(LayerMaterial(255, 0, 0)), MaterialFile(LayerMaterial(0, 0, 255))});
    Fill(0, 0, 0, 255);
    Fill(1, 0, 0, 255);
    Fill(0, 0, 1, 0);
    Fill(1, 0, 1, 0);
    kTerrain->GetTextureCache(1, 0)->lpLayers[1]->aMask[CKyr_Terrain::MaskSize * 32 + 32] = 255;
    // Column 63 is the edge towards sector 1, where a trim that is one square too tight would cut
    // off part of the filtered blend.
    kTerrain->GetTextureCache(0, 0)->lpLayers[1]->aMask[CKyr_Terrain::MaskSize * 63 + 20] = 200;
    LookDown(48.0f, 24.0f, 80.0f, 1.4f);
    std::vector<DWORD> k[2];
    unsigned long dwSquares[2] = {};
    DrawTrimmedAndWhole(k, dwSquares);
    // Two sectors with two layers of 16 * 16 squares each.
    EXPECT_EQ(dwSquares[1], 4u * 256u);
    // The red layer needs all of its 512 squares, which leaves fewer than 20 for the two blue
    // texels.
    EXPECT_LT(dwSquares[0], 2u * 256u + 20u);
    size_t dwBlue = 0, dwDiffer = 0;
    for (size_t i = 0; i < k[0].size(); ++i)
    {
        // Red has no blue part, so this counts pixels reached by the upper layer. Without any,
        // equal pictures would say nothing about trimming.
        dwBlue += (k[0][i] & 0xFF) != 0;
        dwDiffer += k[0][i] != k[1][i];
    }
    EXPECT_GT(dwBlue, 0u);
    EXPECT_EQ(dwDiffer, 0u);
}

TEST_F(TerrainDevice, WithoutMasksNothingIsDrawn)
{
    Make(2, 1);
    CKyr_Terrain kEmpty;
    kEmpty.Create(lpSystem, &kMap->kData, nullptr, &kMap->kHeights);
    LookDown(48.0f, 24.0f, 80.0f);
    CKyr_Terrain::STerrainRenderStats s{};
    // This terrain was created but given neither chunks nor layers, so Render must refuse, even
    // outside a frame.
    EXPECT_EQ(kEmpty.Render(&kScene, &s, CMath_Vector3(0, 0, 0)), Res_Error);
}

// The dominant layer needs a loaded material: 200 in layer 2 and 60 in
// layer 7 give layer 7 with 60; 250 in layer 9, whose material does not
// load, never counts; without a weight above 50 the answer is 0.
TEST_F(TerrainDevice, DominantLayerIsTheLastLoadedOneAbove50)
{
    Make(3, 2);
    const std::wstring kRed = MaterialFile(LayerMaterial(255, 0, 0));
    std::vector<std::vector<SNode>> kLayers(10, LayerNodes(kRed));
    // The load as a whole must still succeed; only this layer stays without a material and out of
    // the choice.
    kLayers[9] = LayerNodes(L"materials\\kyr\\terrain\\no_such.material");
    CTempFolder f;
    f.WriteText(L"level.terrain_data", LayerFile(kLayers));
    f.WriteText(
        L"level.terrain_chunks",
        ChunksText({{0, 0, 2, 200}, {0, 0, 7, 60}, {0, 0, 9, 250}, {1, 0, 4, 50}, {2, 1, 3, 51}, {2, 1, 8, 10}}));
    ASSERT_EQ(kTerrain->LoadFromFolder(f.Path().c_str(), nullptr), Res_Ok);
    ASSERT_FALSE(kTerrain->GetMaterialData(9)->kMaterial.IsValid());
    struct
    {
        float x, z;
        // A weight of exactly 50 does not count, so (60, 30) in sector (1, 0) gives 0, while 51 is
        // enough in sector (2, 1). Positions off the map take the nearest sector: (-5, -5) the
        // first one, a million metres out the last.
        unsigned long dwLayer;
    } kCases[] = {{10, 10, 7}, {60, 30, 0}, {140, 95, 3}, {-5, -5, 7}, {1e6f, 1e6f, 3}};
    for (const auto& k : kCases)
    {
        // No case expects 77, so an answer of 0 must have been written by the call.
        unsigned long dwLayer = 77;
        kTerrain->GetDominantLayerIndex(CMath_Vector3(k.x, 0, k.z), dwLayer);
        EXPECT_EQ(dwLayer, k.dwLayer) << k.x << " " << k.z;
    }
    // The weight belongs to the chosen layer 7, not to the stronger layer 2 with its 200.
    EXPECT_EQ(kTerrain->GetDominantLayerData(5, 5)->cWeight, 60);
}

// The small sample level from above: where its masks make rock, sand or
// grass dominate, the ground shows grey, sand or green.
TEST_F(TerrainDevice, SmallSampleLevelShowsItsLayersWhereItsMasksSay)
{
    CKyr_WorldInitData kData;
    ASSERT_EQ(kData.LoadFromFile(terraintest::LevelFile(terraintest::SmallLevel, L"mapinfo.txt").c_str(), nullptr),
              Res_Ok);
    CKyr_TerrainHeights kHeights;
    kHeights.Create(&kData);
    ASSERT_EQ(kHeights.LoadFromFile(terraintest::LevelFile(terraintest::SmallLevel, L"level.terrain_height").c_str(),
                                    nullptr),
              Res_Ok);
    kTerrain.reset(new CKyr_Terrain);
    ASSERT_EQ(kTerrain->Create(lpSystem, &kData, nullptr, &kHeights), Res_Ok);
    ASSERT_EQ(kTerrain->LoadFromFolder(L"maps\\kyr\\level_small", nullptr), Res_Ok);
    for (unsigned long k = 0; k < 4; ++k)
        ASSERT_TRUE(kTerrain->GetMaterialData(k)->kMaterial.IsValid() &&
                    kTerrain->GetMaterialData(k)->kMaterial->GetVS() &&
                    kTerrain->GetMaterialData(k)->kMaterial->GetPS())
            << k;
    kScene.kAmbientColor = CMath_Vector4(0.4f, 0.4f, 0.4f, 1.0f);
    // Above the middle of the level, which is 144 m by 96 m.
    LookDown(72.0f, 48.0f, 150.0f, 1.2f);
    // The layer passes trimmed to their masks and drawn whole give the same
    // picture, with fewer squares drawn.
    std::vector<DWORD> kBoth[2];
    unsigned long dwSquares[2] = {};
    DrawTrimmedAndWhole(kBoth, dwSquares);
    // In whole numbers: trimming must save more than a tenth of the squares.
    EXPECT_LT(dwSquares[0] * 10, dwSquares[1] * 9) << dwSquares[0] << " of " << dwSquares[1];
    EXPECT_TRUE(kBoth[0] == kBoth[1]);
    // Runs joined over wider gaps, and passes drawn whole once their runs
    // cover a share of the sector: the same picture, in fewer draws.
    const struct
    {
        // The share is a percentage: 101 can never be reached, so passes stay trimmed, and 0
        // always draws them whole. A gap of 300 exceeds a sector's 256 squares, so all of its runs
        // join into one.
        int iGap, iShare;
    } kJoins[] = {{4, 101}, {16, 101}, {300, 101}, {16, 50}, {4, 0}};
    unsigned long dwDraws[5] = {};
    for (int i = 0; i < 5; ++i)
    {
        kTerrain->SetTrimJoinGap(kJoins[i].iGap);
        kTerrain->SetTrimWholeShare(kJoins[i].iShare);
        const CKyr_Terrain::STerrainRenderStats s = Draw();
        dwDraws[i] = s.dwLayerDraws;
        EXPECT_TRUE(ReadBackBuffer(lpDevice) == kBoth[1]) << kJoins[i].iGap << " " << kJoins[i].iShare;
        if (i == 2 || i == 4)
            EXPECT_EQ(s.dwLayerDraws, s.dwLayerPasses) << "one draw a pass";
    }
    EXPECT_LT(dwDraws[1], dwDraws[0]);
    EXPECT_LE(dwDraws[3], dwDraws[1]);
    // Must come before the settings are put back: it relies on the share of 0 left by the loop's
    // last turn, which draws every square although trimming is on.
    EXPECT_EQ(dwSquares[1], Draw().dwLayerSquares) << "drawn whole at share 0";
    kTerrain->SetTrimJoinGap(4);
    kTerrain->SetTrimWholeShare(101);
    const std::vector<DWORD>& kPixels = kBoth[0];
    int iChecked[4] = {}, iRight[4] = {};
    // Steps through the middles of the 3 m squares, 48 across and 32 along.
    for (float z = 1.5f; z < 96.0f; z += 3.0f)
        for (float x = 1.5f; x < 144.0f; x += 3.0f)
        {
            // Squares whose neighbours share their dominant layer.
            unsigned long l = 99, n = 99;
            kTerrain->GetDominantLayerIndex(CMath_Vector3(x, 0, z), l);
            bool bSame = true;
            for (int d = 0; d < 4; ++d)
            {
                // Bit 0 of d picks the side in x and bit 1 the side in z, which gives the four
                // diagonal neighbours. Near a change of layer the colours blend and would fit
                // neither test.
                kTerrain->GetDominantLayerIndex(
                    CMath_Vector3(x + (d & 1 ? 3.0f : -3.0f), 0, z + (d & 2 ? 3.0f : -3.0f)), n);
                bSame = bSame && n == l;
            }
            // Layer 1 has no colour test below, so its squares are passed over.
            if (!bSame || l == 1)
                continue;
            CKyr_TerrainHeights::SRaycastInfo kInfo;
            kHeights.GetHeightAtPosition(CMath_Vector3(x, 0, z), &kInfo);
            const CMath_Vector3 p = PushInMatrix(CMath_Vector3(x, kInfo.kPosition.y, z), kCamera.GetCameraMatrix());
            const int px = static_cast<int>((p.x + 1.0f) * 0.5f * Width);
            // The projected y points up while picture rows count down, so y = 1 becomes row 0.
            const int py = static_cast<int>((1.0f - p.y) * 0.5f * Height);
            if (px < 0 || py < 0 || px >= Width || py >= Height)
                continue;
            const DWORD c = kPixels[static_cast<size_t>(py * Width + px)];
            const int r = static_cast<int>(c >> 16 & 255), g = static_cast<int>(c >> 8 & 255),
                      b = static_cast<int>(c & 255);
            const bool bGrass = g > r + 10 && g > b + 10;
            // The lower bound on red keeps the black background from passing as grey rock.
            const bool bRock = std::abs(r - g) < 16 && std::abs(g - b) < 16 && r > 10;
            const bool bSand = r > b + 20 && g > b + 10 && r >= g - 5;
            ++iChecked[l];
            // By now the layer is 0, 2 or 3, so the last branch stands for layer 3, sand.
            iRight[l] += l == 0 ? bGrass : l == 2 ? bRock : bSand;
        }
    for (int l : {0, 2, 3})
    {
        // Keeps the share below from passing on no samples, or on just a few.
        ASSERT_GT(iChecked[l], 3) << "layer " << l;
        // At least 80 percent must match, 8 of 10 for example, which leaves room for texture
        // detail and blending.
        EXPECT_GE(iRight[l] * 10, iChecked[l] * 8) << "layer " << l << ": " << iRight[l] << " of " << iChecked[l];
    }
}
