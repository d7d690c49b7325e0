// The terrain's map bitmaps read back pixel by pixel with GetDIBits: heights
// in grey and as hues, the current layer's sectors with their layer counts,
// the modified sectors, and the background beyond the map.
#include "plugin_world_terrain_exchange_test.h"

#include "core_graphics_material.h"
#include "core_gui_bitmap.h"
#include "core_gui_system.h"
#include "core_gui_theme.h"
#include "core_math_color.h"
#include "core_templates_resourcemanager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

using worldtools::SEditedMap;

namespace
{
// The editor's theme as the process-wide toolkit's theme 0.
class CTheme
{
public:
    CTheme() : lpPrevious(Gui), lpSystem(new CGui_System)
    {
        Gui = lpSystem;
        FillStandardTheme(lpSystem->AddTheme(), 1, L"textures\\icons.tga");
    }
    ~CTheme()
    {
        delete lpSystem;
        Gui = lpPrevious;
    }
    CGui_Theme* Get() const { return lpSystem->GetTheme(0); }

private:
    CGui_System* lpPrevious;
    CGui_System* lpSystem;
};

// Materials that load from any file without a device.
class CMaterials : public TResourceManager<CGraphics_Material>
{
public:
    Result InitializeObject(CGraphics_Material*, CFile_Parser*, unsigned long) override { return Res_Ok; }
};

// The bitmap's pixels as 0xRRGGBB, row 0 on top.
std::vector<unsigned long> Pixels(CGui_Bitmap& b)
{
    std::vector<unsigned long> k(512 * 512, 0xDEADBEEF);
    BITMAPINFO kInfo = {};
    kInfo.bmiHeader.biSize = sizeof(kInfo.bmiHeader);
    kInfo.bmiHeader.biWidth = 512;
    kInfo.bmiHeader.biHeight = -512;
    kInfo.bmiHeader.biPlanes = 1;
    kInfo.bmiHeader.biBitCount = 32;
    kInfo.bmiHeader.biCompression = BI_RGB;
    HDC hDC = CreateCompatibleDC(nullptr);
    EXPECT_EQ(GetDIBits(hDC, b.GetHandle(), 0, 512, k.data(), &kInfo, DIB_RGB_COLORS), 512);
    DeleteDC(hDC);
    for (unsigned long& p : k)
        p &= 0xFFFFFF;
    return k;
}

unsigned long At(const std::vector<unsigned long>& k, int x, int y) { return k[size_t(y) * 512 + size_t(x)]; }

unsigned long Grey(unsigned long g) { return (g << 16) | (g << 8) | g; }

unsigned long Hue(float t)
{
    const CMath_Color c(HLSToRGB(255.0f * t, 128.0f, 255.0f));
    return (c.GetDwordR() << 16) | (c.GetDwordG() << 8) | c.GetDwordB();
}

// The count of pixels of colour c in the cell of view sector (a, b).
int CountInCell(const std::vector<unsigned long>& k, int a, int b, unsigned long c)
{
    int n = 0;
    for (int y = 496 - 16 * b; y < 512 - 16 * b; ++y)
        for (int x = 16 * a; x < 16 * a + 16; ++x)
            n += At(k, x, y) == c ? 1 : 0;
    return n;
}

struct SFixture
{
    CTheme kTheme;
    CMaterials kManager;
    layertest::CTempFolder kFolder;
    SEditedMap m;
    CGui_Bitmap kBitmap;
    SFixture(int iColumns, int iRows) : m(iColumns, iRows)
    {
        kBitmap.Create(512, 512, 32);
        while (m.kTerrain.GetNumMaterials() < CKyr_Terrain::NumLayers)
            m.kTerrain.GetMaterials().Add();
    }
    // Loads material entry k.
    void Load(unsigned long k)
    {
        const std::wstring p = kFolder.WriteText((L"m" + std::to_wstring(k) + L".material").c_str(), L"x");
        ASSERT_EQ(kManager.CreateResource(m.kTerrain.GetMaterialData(k)->kMaterial, p.c_str(), 0, 3), Res_Ok);
        ASSERT_TRUE(m.kTerrain.GetMaterialData(k)->kMaterial.IsValid());
    }
    void Layer(unsigned long i, unsigned long j, unsigned long k, unsigned long dwFlags = 1)
    {
        CKyr_Terrain::CLayerCache* p = m.kTerrain.AddLayerToSector(i, j, k);
        std::memset(p->aMask, 200, sizeof(p->aMask));
        p->dwFlags = dwFlags;
    }
    std::vector<unsigned long> Draw(unsigned long dwMode, unsigned long x0, unsigned long y0)
    {
        EXPECT_EQ(m.kEditor.Terrain_CreateHeightsBitmap(&kBitmap, dwMode, x0, y0), Res_Ok);
        return Pixels(kBitmap);
    }
    ~SFixture()
    {
        // The references go before the manager.
        for (unsigned long k = 0; k < m.kTerrain.GetNumMaterials(); ++k)
            m.kTerrain.GetMaterialData(k)->kMaterial.Destroy();
    }
};
} // namespace

TEST(TerrainBitmaps, HeightsInGreyAndAsHuesWithTheirRowsUpward)
{
    SFixture f(40, 40);
    f.m.At(0, 0) = -15.0f;
    f.m.At(1, 0) = -80.0f;
    f.m.At(2, 0) = 40.0f;
    f.m.At(3, 0) = 300.0f;
    f.m.At(4, 0) = 12.5f; // t = 0.5
    f.m.At(7, 511) = 1.0f;
    const std::vector<unsigned long> g = f.Draw(0, 0, 0);
    EXPECT_EQ(At(g, 0, 511), 0u);
    EXPECT_EQ(At(g, 1, 511), 0u);
    EXPECT_EQ(At(g, 2, 511), 0xFFFFFFu);
    EXPECT_EQ(At(g, 3, 511), 0xFFFFFFu);
    EXPECT_EQ(At(g, 4, 511), Grey(127));
    EXPECT_EQ(At(g, 5, 511), Grey(69)) << "0 m: floor(255 * 15 / 55)";
    EXPECT_EQ(At(g, 7, 0), Grey(74)) << "grid row 511 on the top row";
    const std::vector<unsigned long> h = f.Draw(1, 0, 0);
    EXPECT_EQ(At(h, 0, 511), Hue(0.0f));
    EXPECT_EQ(At(h, 1, 511), Hue(0.0f));
    EXPECT_EQ(At(h, 4, 511), Hue(0.5f));
    EXPECT_EQ(At(h, 5, 511), Hue(15.0f / 55.0f));
    EXPECT_NE(Hue(0.5f), Hue(0.0f));
    // From sector (1, 2): grid (16 + c, 32 + r).
    f.m.At(16, 32) = 40.0f;
    f.m.At(16 + 511, 32 + 511) = 40.0f;
    const std::vector<unsigned long> s = f.Draw(0, 1, 2);
    EXPECT_EQ(At(s, 0, 511), 0xFFFFFFu);
    EXPECT_EQ(At(s, 511, 0), 0xFFFFFFu);
    EXPECT_EQ(At(s, 1, 511), Grey(69));
}

TEST(TerrainBitmaps, BeyondTheMapEveryModeKeepsTheBackground)
{
    SFixture f(6, 5); // 97 x 81 points
    for (unsigned long z = 0; z <= 80; ++z)
        for (unsigned long x = 0; x <= 96; ++x)
            f.m.At(x, z) = 40.0f;
    const unsigned long kBack = 0; // brush 2 of the editor's theme
    for (unsigned long dwMode = 0; dwMode < 4; ++dwMode)
    {
        const std::vector<unsigned long> k = f.Draw(dwMode, 4, 3); // points 64 ... 96, 48 ... 80
        for (int y = 0; y < 512; ++y)
            for (int x = 0; x < 512; ++x)
            {
                const bool bInside = x <= 32 && y >= 511 - 32;
                if (!bInside || dwMode == 3)
                {
                    ASSERT_EQ(At(k, x, y), kBack) << dwMode << ": " << x << ", " << y;
                }
                else if (dwMode == 0)
                {
                    ASSERT_EQ(At(k, x, y), 0xFFFFFFu) << x << ", " << y;
                }
            }
    }
    // A view that starts beyond the map: background only.
    const std::vector<unsigned long> k = f.Draw(0, 7, 0);
    EXPECT_EQ(At(k, 0, 511), kBack);
}

TEST(TerrainBitmaps, LayerCountsInTheirColoursAndTheCurrentLayersSectors)
{
    SFixture f(6, 5);
    for (unsigned long k = 0; k < 8; ++k)
        f.Load(k);
    for (unsigned long k = 0; k < 5; ++k)
        f.Layer(1, 1, k); // five active loaded layers
    f.Layer(1, 1, 50);    // active, material not loaded: not counted
    f.Layer(3, 0, 2, 0);  // inactive: "0"
    f.Layer(3, 0, 6, 0);
    f.Layer(0, 2, 2); // one: olive
    f.Layer(4, 2, 0);
    f.Layer(4, 2, 1);
    f.Layer(4, 2, 3);
    f.Layer(4, 2, 4); // four, without the current layer 2
    f.m.kEditor.SetMaterial(2, nullptr);
    const std::vector<unsigned long> k = f.Draw(2, 0, 0);
    const unsigned long kPresence = 0x806060;
    EXPECT_GT(CountInCell(k, 1, 1, 0xFF0000), 3) << "\"5\" in red";
    EXPECT_EQ(CountInCell(k, 1, 1, 0xFFFFFF), 0);
    EXPECT_GT(CountInCell(k, 0, 2, 0x808000), 3) << "\"1\" in olive";
    EXPECT_GT(CountInCell(k, 4, 2, 0xFF8000), 3) << "\"4\" in orange";
    // The presence rectangle of layer 2 in (1, 1) and (0, 2), not in (3, 0)
    // (inactive) nor (4, 2) (no layer 2): its inside and its black outline.
    EXPECT_EQ(At(k, 16 + 2, 496 - 16 + 2), kPresence);
    EXPECT_EQ(At(k, 0 + 2, 496 - 32 + 2), kPresence);
    EXPECT_EQ(At(k, 16, 495 - 16), 0u) << "the outline";
    EXPECT_EQ(CountInCell(k, 3, 0, kPresence), 0);
    EXPECT_EQ(CountInCell(k, 4, 2, kPresence), 0);
    // "0" in black on the background shows nothing but black there; the
    // empty sectors' cells hold only the background and black text.
    for (int a : {3, 5})
        EXPECT_EQ(CountInCell(k, a, 0, 0), 256) << a;
    EXPECT_GT(CountInCell(k, 1, 1, kPresence), 100);
}

TEST(TerrainBitmaps, ChangeSquaresForModifiedSectorsAndNothingWithoutADC)
{
    SFixture f(6, 5);
    *f.m.kEditor.GetSectorModifiedFlags().GetData(0, 0) = 1;
    *f.m.kEditor.GetSectorModifiedFlags().GetData(4, 3) = 1;
    ASSERT_EQ(f.m.kEditor.Terrain_CreateHeightsChangeBitmap(&f.kBitmap, 0), Res_Ok);
    const std::vector<unsigned long> k = Pixels(f.kBitmap);
    const unsigned long kSquare = 0xC7C197; // brush 3 of the editor's theme
    auto Square = [&](int i, int j) {
        int n = 0;
        for (int y = 497 - 16 * j; y < 511 - 16 * j; ++y)
            for (int x = 1 + 16 * i; x < 15 + 16 * i; ++x)
                n += At(k, x, y) == kSquare ? 1 : 0;
        return n;
    };
    EXPECT_EQ(Square(0, 0), 196);
    EXPECT_EQ(Square(4, 3), 196);
    EXPECT_EQ(Square(1, 0), 0);
    EXPECT_EQ(At(k, 0, 511), 0u);
    EXPECT_EQ(At(k, 15, 511), 0u);
    EXPECT_EQ(At(k, 1, 496), 0u);
    int n = 0;
    for (unsigned long p : k)
        n += p == kSquare ? 1 : 0;
    EXPECT_EQ(n, 2 * 196);
    // Other modes: the background only.
    ASSERT_EQ(f.m.kEditor.Terrain_CreateHeightsChangeBitmap(&f.kBitmap, 1), Res_Ok);
    EXPECT_EQ(At(Pixels(f.kBitmap), 5, 505), 0u);
    // A bitmap without a handle: 1, nothing drawn.
    CGui_Bitmap kNone;
    EXPECT_EQ(f.m.kEditor.Terrain_CreateHeightsBitmap(&kNone, 0, 0, 0), Res_Ok);
    EXPECT_EQ(f.m.kEditor.Terrain_CreateHeightsChangeBitmap(&kNone, 0), Res_Ok);
    EXPECT_EQ(f.m.kEditor.Terrain_CreateHeightsBitmap(nullptr, 2, 0, 0), Res_Ok);
}
