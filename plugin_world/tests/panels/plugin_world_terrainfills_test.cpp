// The terrain fills of the Edit menu on a copy of the small sample level
// (3 x 2 sectors; (0, 0), (1, 0) and (2, 1) marked or locked), answered
// "Yes", saved with File -> Save, and the saved folder read back with the
// game's own readers.
#include "plugin_world_panels_support.h"

#include "plugin_world_test_tools.h"
#include "ulmex_kyr_terrain.h"
#include "ulmex_kyr_terrain_heights.h"

using namespace panelstest;

namespace
{
typedef CPluginSystem P;

std::vector<float> SavedHeights(CKyr_WorldInitData& kData, const std::wstring& kFolder)
{
    CKyr_TerrainHeights h;
    h.Create(&kData);
    EXPECT_EQ(h.LoadFromFile((kFolder + L"\\level.terrain_height").c_str(), nullptr), Res_Ok);
    return worldtools::Snapshot(h.GetHeight());
}
} // namespace

TEST(WorldTerrainFills, ZeroedSectorsAndTheErasedMapReadBackInTheGame)
{
    CPanelsWorld kWorld(L"terrain_fills", P::Tab_Map);
    CWorldData& w = kWorld.World();
    ASSERT_EQ(w.IsInitialized(), 1);
    const std::wstring kFolder = kWorld.Level().Folder();
    CKyr_WorldInitData kData;
    ASSERT_EQ(kData.LoadFromFile((kFolder + L"\\mapinfo.txt").c_str(), nullptr), Res_Ok);
    const std::vector<float> kBefore = SavedHeights(kData, kFolder);
    // Two unlocked sectors, (0, 1) and (1, 1); the current layer 2.
    TMatrix<int>* s = kWorld->GetSectorSelection();
    *s->GetData(0, 1) = 1;
    *s->GetData(1, 1) = 1;
    w.GetTerrainEditor()->SetMaterial(2, nullptr);
    AnswerWarning(IDYES, [&] { kWorld->ExecuteMenuCommand(P::Menu_Edit, 26); });
    AnswerWarning(IDYES, [&] { kWorld->ExecuteMenuCommand(P::Menu_Edit, 0); });
    ASSERT_EQ(kWorld->ExecuteMenuCommand(P::Menu_File, 3), Res_Ok);

    // Heights: zero in the two sectors but for their last column and row.
    const std::vector<float> kAfter = SavedHeights(kData, kFolder);
    ASSERT_EQ(kAfter.size(), 49u * 33u);
    for (unsigned long z = 0; z < 33; ++z)
        for (unsigned long x = 0; x < 49; ++x)
        {
            const bool bZeroed = x < 32 && z >= 16 && z < 32;
            ASSERT_EQ(kAfter[x + 49 * z], bZeroed ? 0.0f : kBefore[x + 49 * z]) << x << ", " << z;
        }
    // Masks and materials: one full layer 2 in the unlocked sectors, no
    // content in the locked ones.
    CKyr_Terrain t;
    t.SetWorldInitData(&kData);
    ASSERT_EQ(t.LoadFromFolder(kFolder.c_str(), nullptr), Res_Ok);
    for (unsigned long z = 0; z < 2; ++z)
        for (unsigned long x = 0; x < 3; ++x)
        {
            const bool bLocked = (x == 0 && z == 0) || (x == 1 && z == 0) || (x == 2 && z == 1);
            for (unsigned long k = 0; k < 96; ++k)
            {
                const CKyr_Terrain::CLayerCache* l = t.GetTextureCache(x, z)->lpLayers[k];
                if (bLocked || k != 2)
                {
                    for (unsigned long i = 0; l && i < 4096; ++i)
                        ASSERT_EQ(l->aMask[i], 0) << x << " " << z << " " << k;
                    continue;
                }
                ASSERT_NE(l, nullptr) << x << " " << z;
                EXPECT_EQ(l->dwFlags & 1, 1u);
                for (unsigned long i = 0; i < 4096; ++i)
                    ASSERT_EQ(l->aMask[i], 255) << x << " " << z;
            }
        }
    // The layer graphs load to the same 96.
    worldtools::CLayerGraphsFile kGraphs;
    ASSERT_EQ(kGraphs.kEditor.LoadLayerGraphsFromFile((kFolder + L"\\level.terrain_data").c_str()), Res_Ok);
    for (unsigned long k = 0; k < 96; ++k)
        ASSERT_EQ(worldtools::GraphText(kGraphs.kEditor.GetLayerGraph(k)),
                  worldtools::GraphText(w.GetTerrainEditor()->GetLayerGraph(k)))
            << k;
}
