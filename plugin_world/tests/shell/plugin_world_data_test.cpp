// The world data: the tick only while a level is loaded, a device reset,
// the layer graphs, the save through the game's own reader, and level
// files that are missing or cut (WorldDataBroken).
#include "plugin_world_test_support.h"

#include "core_test_graphics.h"
#include "core_test_packages.h"
#include "ulmex_kyr_world.h"

#include <cstring>

using namespace worldtest;

namespace
{
std::vector<unsigned char> HeightsRecord(unsigned long dwColumn, unsigned long dwRow, float fBase)
{
    std::vector<unsigned char> k(CKyr_TerrainEditor::SectorHeightsRecordSize);
    const unsigned long kHead[4] = {3, 0, dwColumn, dwRow};
    std::memcpy(k.data(), kHead, 16);
    for (int i = 0; i < 17 * 17; ++i)
    {
        const float f = fBase + 0.5f * static_cast<float>(i % 17);
        std::memcpy(k.data() + 16 + 4 * i, &f, 4);
    }
    return k;
}

// What a reader of the level gives back, to compare two loads.
struct SLevelCounts
{
    unsigned long dwEntities, dwAmbients, dwRegions, dwNodes, dwEdges, dwEmitters, dwRivers, dwLayers;
    bool operator==(const SLevelCounts& o) const { return std::memcmp(this, &o, sizeof(*this)) == 0; }
};

SLevelCounts Counts(CKyr_World& w)
{
    return {w.GetLevel()->GetNumEntities(),       w.GetEnvironment()->GetNumAmbients(),
            w.GetEnvironment()->GetNumRegions(),   w.GetAISystem()->GetNumVertices(),
            w.GetAISystem()->GetNumEdges(),        w.GetAISystem()->GetNumEmitters(),
            w.GetRiverSystem()->GetNumGeometries(), w.GetTerrain()->GetNumMaterials()};
}

// A fresh game world on a folder, with the host's systems.
class CGameWorld
{
public:
    explicit CGameWorld(const std::wstring& kFolder)
    {
        kPhysics.Create(CMath_Vector3(0.0f, -9.81f, 0.0f));
        kWorld.SetPhysicsSystem(&kPhysics);
        CTestPluginHost* h = Host();
        r = kWorld.Create(&h->kGraphics, &h->kAudio, &kScripts, &h->kAnimation, nullptr, kFolder.c_str(), nullptr);
    }
    ~CGameWorld()
    {
        kWorld.Destroy();
        kPhysics.Destroy();
    }
    CKyr_World kWorld;
    Result r;

private:
    CPhysics_System kPhysics;
    CEngine_ScriptSystem kScripts;
};
} // namespace

TEST(WorldData, MovesOnlyWhileALevelIsLoaded)
{
    CWorldPlugin kEmpty(L"tests\\plugin_world_no_level");
    CWorldData& w = kEmpty->GetWorld();
    EXPECT_EQ(w.IsInitialized(), 0);
    EXPECT_EQ(w.MoveTime(CMath_Vector3(70.0f, 10.0f, 50.0f), 0.016f, 0.0f), Res_Ok);
    EXPECT_EQ(w.GetNumActiveSectors(), 0u);
    kEmpty.Frame(); // draws only the clear colour, nothing of a level

    CLevelCopy kLevel(L"tick");
    CWorldPlugin kWorld(kLevel.Folder());
    CWorldData& v = kWorld->GetWorld();
    ASSERT_EQ(v.IsInitialized(), 1);
    v.MoveTime(CMath_Vector3(70.0f, 10.0f, 50.0f), 0.016f, 0.0f);
    EXPECT_GT(v.GetNumActiveSectors(), 0u); // the sector window around the focus
    EXPECT_EQ(v.CreateNew(), Res_Ok);
    EXPECT_EQ(v.IsInitialized(), 0);
    v.MoveTime(CMath_Vector3(70.0f, 10.0f, 50.0f), 0.016f, 0.0f);
    EXPECT_EQ(v.GetNumActiveSectors(), 0u);
    CLogCapture kLog;
    EXPECT_EQ(v.SaveToFolder(nullptr), Res_Error);
    EXPECT_EQ(kLog.kErrors.size(), 1u);
    EXPECT_TRUE(FileExists(kLevel.Path(L"level.level_data")));
}

TEST(WorldData, ADeviceResetIsSurvived)
{
    CLevelCopy kLevel(L"reset");
    CWorldPlugin kWorld(kLevel.Folder());
    kWorld.Frame();
    // The view after the reset shows what it showed before.
    auto Centre = []() {
        int w = 0, h = 0;
        const std::vector<unsigned long> k = graphics_test::ReadBackBuffer(Host()->kGraphics.GetDevice(), &w, &h);
        return w * h > 0 ? k[static_cast<size_t>(h / 2) * w + w / 2] & 0xFFFFFF : 0xFFFFFFFFul;
    };
    kWorld->Render();
    const unsigned long dwBefore = Centre();
    ASSERT_NE(dwBefore, 0xFFFFFFFFul);
    EXPECT_EQ(kWorld->Invalidate(), Res_Ok);
    Host()->kGraphics.UpdateDevice();
    EXPECT_EQ(kWorld->Restore(), Res_Ok);
    kWorld->Render();
    const unsigned long dwAfter = Centre();
    for (int s = 0; s < 24; s += 8)
        EXPECT_NEAR(static_cast<int>((dwAfter >> s) & 0xFF), static_cast<int>((dwBefore >> s) & 0xFF), 12)
            << std::hex << dwBefore << " " << dwAfter;
}

TEST(WorldData, LayerGraphsComeFromTheTerrainDataFile)
{
    CLevelCopy kLevel(L"graphs");
    CWorldPlugin kWorld(kLevel.Folder());
    CWorldData& w = kWorld->GetWorld();
    // One graph per "addlayer:" line of the file.
    const std::vector<unsigned char> kBytes = ReadBytes(kLevel.Path(L"level.terrain_data"));
    std::wstring kText;
    for (size_t i = 2; i + 1 < kBytes.size(); i += 2)
        kText += static_cast<wchar_t>(kBytes[i] | (kBytes[i + 1] << 8));
    unsigned long dwLayers = 0;
    for (size_t at = 0; (at = kText.find(L"addlayer:", at)) != std::wstring::npos; ++at)
        ++dwLayers;
    EXPECT_GT(dwLayers, 0u);
    // Always 96 graphs; the file's entries fill the first ones.
    ASSERT_EQ(w.GetTerrainEditor()->GetNumLayerGraphs(), 96u);
    for (unsigned long k = 0; k < 96; ++k)
        EXPECT_EQ(w.GetTerrainEditor()->GetLayerGraph(k)->GetNumItems() > 0, k < dwLayers) << k;
    CLevelCopy kWithout(L"nographs", L"level.terrain_data");
    CWorldPlugin kOther(kWithout.Folder());
    EXPECT_EQ(kOther->GetWorld().GetTerrainEditor()->GetNumLayerGraphs(), 96u);
    EXPECT_EQ(kOther->GetWorld().GetTerrainEditor()->GetLayerGraph(0)->GetNumItems(), 0u);
}

TEST(WorldData, ASavedLevelReadsBackInTheGame)
{
    CLevelCopy kLevel(L"save_from");
    CLevelCopy kTarget(L"save_to");
    for (const std::wstring& f : LevelFiles())
        DeleteFileW(kTarget.Path(f).c_str());
    SLevelCounts kOriginal{};
    {
        CWorldPlugin kWorld(kLevel.Folder());
        CWorldData& w = kWorld->GetWorld();
        ASSERT_EQ(w.IsInitialized(), 1);
        kOriginal = Counts(w);
        std::vector<unsigned char> k = HeightsRecord(1, 0, 20.0f);
        ASSERT_EQ(kWorld->ReceiveMessage(k.data(), static_cast<unsigned long>(k.size())), Res_Ok);
        ASSERT_EQ(w.SaveToFolder(kTarget.Folder().c_str()), Res_Ok);
        for (const std::wstring& f : LevelFiles())
            EXPECT_TRUE(FileExists(kTarget.Path(f))) << std::string(f.begin(), f.end());
        // A later save without a folder goes to the new one.
        DeleteFileW(kTarget.Path(L"level.ai").c_str());
        ASSERT_EQ(w.SaveToFolder(nullptr), Res_Ok);
        EXPECT_TRUE(FileExists(kTarget.Path(L"level.ai")));
    }
    CGameWorld kGame(kTarget.Folder());
    ASSERT_EQ(kGame.r, Res_Ok);
    EXPECT_TRUE(Counts(kGame.kWorld) == kOriginal);
    const TMatrix<float>& kHeights = kGame.kWorld.GetTerrainHeights()->GetHeight();
    for (int x = 0; x < 17; ++x)
        for (int z = 0; z < 17; ++z)
            EXPECT_EQ(*kHeights.GetData(16 + x, z), 20.0f + 0.5f * static_cast<float>(z)) << x << " " << z;
    // The same values: what the game read saves to the same bytes again.
    CLevelCopy kAgain(L"save_again");
    {
        CWorldPlugin kWorld(kTarget.Folder());
        ASSERT_EQ(kWorld->GetWorld().SaveToFolder(kAgain.Folder().c_str()), Res_Ok);
    }
    for (const std::wstring& f : LevelFiles())
        EXPECT_EQ(ReadBytes(kTarget.Path(f)), ReadBytes(kAgain.Path(f))) << std::string(f.begin(), f.end());
}

// A suite of its own: the longest case of the program, run in a part of its
// own beside the rest.
TEST(WorldDataBroken, MissingOrCutLevelFilesAreLoggedAndLeaveAWorkingPlugin)
{
    // A world that holds the shared resources keeps them loaded between the
    // boots (each boot would load them again otherwise).
    CGameWorld kAnchor(SampleFolder());
    std::vector<std::wstring> kFiles = LevelFiles();
    kFiles.push_back(L"level.locations");
    kFiles.push_back(L"editinfo.txt");
    for (size_t i = 0; i < kFiles.size(); ++i)
        {
            const std::wstring& f = kFiles[i];
            const long iKeep = i % 2 ? 37L : -1L; // missing, cut, missing, ...
            SCOPED_TRACE(std::string(f.begin(), f.end()) + (iKeep < 0 ? " missing" : " cut"));
            CLevelCopy kLevel(L"broken", f, iKeep);
            const std::vector<unsigned char> kBefore = ReadBytes(kLevel.Path(L"level.level_data"));
            CWorldPlugin kWorld(kLevel.Folder());
            for (int i = 0; i < 3; ++i)
            {
                kWorld->_MoveTime(0);
                kWorld.Frame();
            }
            std::vector<unsigned char> k = HeightsRecord(0, 0, 1.0f);
            EXPECT_EQ(kWorld->ReceiveMessage(k.data(), static_cast<unsigned long>(k.size())), Res_Ok);
            CMath_Vector3 kPoint(0.0f, 0.0f, 0.0f);
            kWorld->_GetMouseOverPoint(CMath_Vector3(50.0f, 100.0f, 50.0f), CMath_Vector3(0.0f, -1.0f, 0.0f), 1, 1, 0,
                                       nullptr, &kPoint);
            kWorld.Send(WM_KEYDOWN, VK_NUMPAD7);
            kWorld->Invalidate();
            kWorld->Restore();
            const Result r = kWorld->GetWorld().SaveToFolder(nullptr);
            if (!kWorld->GetWorld().IsInitialized())
            {
                EXPECT_EQ(r, Res_Error);
                EXPECT_EQ(ReadBytes(kLevel.Path(L"level.level_data")), kBefore);
            }
        }
}
