// The terrain exchange commands of the Edit menu on a copy of the small
// sample level (3 x 2 sectors of 16 squares), their file dialogs answered:
// the height texture out and back, sector A's heights and chunks out "From
// Selection" and into sector B "To Selection", the map display's height and
// material count layers showing B like A, File -> Save, and the saved folder
// read back with the game's own readers. The sectors are chosen by presses
// on the map display.
#include "plugin_world_panels_support.h"

#include "plugin_world_test_tools.h"
#include "ulmex_kyr_terrain.h"
#include "ulmex_kyr_terrain_heights.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

using namespace panelstest;

namespace
{
typedef CPluginSystem P;

std::wstring FullPath(const std::wstring& kPath)
{
    wchar_t sz[MAX_PATH];
    GetFullPathNameW(kPath.c_str(), MAX_PATH, sz, nullptr);
    return sz;
}

void Command(CPanelsWorld& w, unsigned long id, const std::wstring& kPath)
{
    plugintest::SFileDialog d;
    d.kName = kPath;
    d.Answer([&] { w->ExecuteMenuCommand(P::Menu_Edit, id); });
}

// A press and release at pixel (x, y) of the map display's image holder,
// with the cursor there for the while (selects or clears the sector under
// it).
void ClickMap(CPanelsWorld& w, int x, int y)
{
    HWND hHolder = w->GetMapPage()->GetControl(0)->GetHwnd();
    POINT p = {x, y};
    ClientToScreen(hHolder, &p);
    POINT kKept = {0, 0};
    GetCursorPos(&kKept);
    SetCursorPos(p.x, p.y);
    SendMessageW(hHolder, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
    SendMessageW(hHolder, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
    SetCursorPos(kKept.x, kKept.y); // the cases after this one find the cursor where it was
}

// The selected sectors as (column, row).
std::vector<std::pair<unsigned long, unsigned long>> Selection(CPanelsWorld& w)
{
    std::vector<std::pair<unsigned long, unsigned long>> k;
    TMatrix<int>* s = w->GetSectorSelection();
    for (unsigned long j = 0; j < s->GetHeight(); ++j)
        for (unsigned long i = 0; i < s->GetWidth(); ++i)
            if (*s->GetData(i, j) == 1)
                k.push_back({i, j});
    return k;
}
} // namespace

TEST(WorldTerrainExchange, SectorACarriedIntoSectorBReadsBackInTheGame)
{
    CPanelsWorld kWorld(L"terrain_exchange", P::Tab_Map);
    CWorldData& w = kWorld.World();
    ASSERT_EQ(w.IsInitialized(), 1);
    const std::wstring kFolder = FullPath(kWorld.Level().Folder());
    CKyr_TerrainHeights* lpHeights = w.GetTerrainHeights();
    const std::vector<float> kOriginal = worldtools::Snapshot(lpHeights->GetHeight());
    ASSERT_EQ(kOriginal.size(), 49u * 33u);

    // The height texture out and back: every height on a grey step.
    Command(kWorld, 6, kFolder + L"\\heights.tga");
    Command(kWorld, 5, kFolder + L"\\heights.tga");
    for (size_t i = 0; i < kOriginal.size(); ++i)
    {
        const float h = lpHeights->GetHeight().GetData(0, 0)[i], c = (h + 15.0f) / 55.0f * 255.0f;
        ASSERT_NEAR(c, std::round(c), 1e-2f) << i;
        ASSERT_NEAR(h, std::min(40.0f, std::max(-15.0f, kOriginal[i])), 55.0f / 255.0f + 1e-4f) << i;
    }
    const std::vector<float> kStepped = worldtools::Snapshot(lpHeights->GetHeight());

    // A = (0, 1), B = (1, 1), both unlocked; A's active layers.
    CKyr_Terrain* t = w.GetTerrain();
    std::vector<unsigned long> kActive;
    for (unsigned long k = 0; k < 96; ++k)
        if (t->GetTextureCache(0, 1)->lpLayers[k] && (t->GetTextureCache(0, 1)->lpLayers[k]->dwFlags & 1))
            kActive.push_back(k);
    ASSERT_FALSE(kActive.empty()) << "the sample's sector (0, 1) has layers";
    typedef std::vector<std::pair<unsigned long, unsigned long>> Cells;
    ASSERT_EQ(Selection(kWorld), Cells());
    ClickMap(kWorld, 8, 488); // sector (0, 1)
    ASSERT_EQ(Selection(kWorld), Cells({{0, 1}}));
    Command(kWorld, 14, kFolder + L"\\a_heights.txt");
    Command(kWorld, 18, kFolder + L"\\a_chunks.txt");
    ClickMap(kWorld, 8, 488);  // cleared
    ClickMap(kWorld, 24, 488); // sector (1, 1)
    ASSERT_EQ(Selection(kWorld), Cells({{1, 1}}));
    Command(kWorld, 12, kFolder + L"\\a_heights.txt");
    Command(kWorld, 16, kFolder + L"\\a_chunks.txt");

    // The map display's layers show B like A (the text form keeps six
    // decimals, so a height on a grey step may come back a hair below it:
    // one grey level in the height layer).
    w.GetTerrainEditor()->SetMaterial(kActive.front(), nullptr);
    for (long iLayer : {0L, 3L})
    {
        kWorld->RefreshMap(nullptr, iLayer);
        for (int y = 480; y < 496; ++y)
            for (int x = iLayer ? 1 : 0; x < 16; ++x)
            {
                const unsigned long a = BitmapPixel(kWorld->MapImage, x, y);
                const unsigned long b = BitmapPixel(kWorld->MapImage, 16 + x, y);
                for (int c = 0; c < 24; c += 8)
                    ASSERT_LE(std::abs(int((a >> c) & 255) - int((b >> c) & 255)), iLayer ? 0 : 1)
                        << iLayer << ": " << x << ", " << y;
            }
    }

    // Saved and read by the game: B's points are A's (its last column and
    // row belong to the next sectors), every other point the stepped one.
    ASSERT_EQ(kWorld->ExecuteMenuCommand(P::Menu_File, 3), Res_Ok);
    CKyr_WorldInitData kData;
    ASSERT_EQ(kData.LoadFromFile((kFolder + L"\\mapinfo.txt").c_str(), nullptr), Res_Ok);
    CKyr_TerrainHeights h;
    h.Create(&kData);
    ASSERT_EQ(h.LoadFromFile((kFolder + L"\\level.terrain_height").c_str(), nullptr), Res_Ok);
    const std::vector<float> kSaved = worldtools::Snapshot(h.GetHeight());
    for (unsigned long z = 0; z <= 32; ++z)
        for (unsigned long x = 0; x <= 48; ++x)
        {
            const bool bB = x >= 16 && x < 32 && z >= 16 && z < 32;
            const float fWant = bB ? kStepped[(x - 16) + 49 * z] : kStepped[x + 49 * z];
            ASSERT_NEAR(kSaved[x + 49 * z], fWant, bB ? 1e-5f : 0.0f) << x << ", " << z;
            if (!bB)
            {
                ASSERT_NEAR(kSaved[x + 49 * z], std::min(40.0f, std::max(-15.0f, kOriginal[x + 49 * z])),
                            55.0f / 255.0f + 1e-4f);
            }
        }
    CKyr_Terrain g;
    g.SetWorldInitData(&kData);
    ASSERT_EQ(g.LoadFromFolder(kFolder.c_str(), nullptr), Res_Ok);
    for (unsigned long k = 0; k < 96; ++k)
    {
        const CKyr_Terrain::CLayerCache* a = g.GetTextureCache(0, 1)->lpLayers[k];
        const CKyr_Terrain::CLayerCache* b = g.GetTextureCache(1, 1)->lpLayers[k];
        const bool bActive = std::find(kActive.begin(), kActive.end(), k) != kActive.end();
        ASSERT_EQ(b != nullptr, bActive) << k;
        if (bActive)
        {
            ASSERT_EQ(std::memcmp(a->aMask, b->aMask, 4096), 0) << k;
        }
    }
}
