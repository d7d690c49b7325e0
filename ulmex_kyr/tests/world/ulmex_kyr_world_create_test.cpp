// Creating the world from the sample folder and from copies that lack one
// file: the log's titles in order, the failure texts, the clock, the
// emitter precache line, the map corners; Create twice and Destroy; the
// physics height field and its orientation.
#include "ulmex_kyr_test_sampleworld.h"
#include "ulmex_kyr_test_terrain.h"

#include "core_test_log.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

using namespace kyrtest;

namespace
{
class WorldCreate : public graphics_test::CGraphicsFixture
{
protected:
    // The host is a static local, so the tests of this fixture share one. It is built on the first
    // call and lives until the process ends, longer than each test's CSampleWorld.
    static CSampleWorldHost& Host()
    {
        static CSampleWorldHost s_kHost;
        return s_kHost;
    }
};

// The log's lines with the markup removed.
std::vector<std::wstring> PlainLines(logtest::CScratchLog& kLog)
{
    std::vector<std::wstring> kLines;
    for (const std::wstring& k : kLog.Lines())
    {
        // Characters between '<' and the next '>' are dropped, so "<b>World</b>" becomes "World".
        // A '>' with no open tag is kept, and the flag starts afresh on each line, so an unclosed
        // tag swallows only the rest of its own line.
        std::wstring t;
        bool bTag = false;
        for (wchar_t c : k)
        {
            if (c == L'<')
                bTag = true;
            else if (c == L'>' && bTag)
                bTag = false;
            else if (!bTag)
                t += c;
        }
        // Lines left blank are dropped, so index i + 1 in the result is the next line that has
        // text.
        if (t.find_first_not_of(L" \t") != std::wstring::npos)
            kLines.push_back(t);
    }
    return kLines;
}

// The position of the first line from iFrom that holds the text, -1 for none.
int Find(const std::vector<std::wstring>& kLines, const std::wstring& kText, int iFrom = 0)
{
    // An iFrom at or past the end skips the loop and gives -1. Because iFrom itself is searched, a
    // caller looking for a later match must pass the last index plus one.
    for (int i = iFrom; i < static_cast<int>(kLines.size()); ++i)
        if (kLines[i].find(kText) != std::wstring::npos)
            return i;
    return -1;
}

// The order matters here: the test below looks for each title only after the place where it found
// the one before.
const wchar_t* const kTitles[] = {
    L"World -> Loading Items: ",
    L"World -> Initializing Resources: ",
    L"World -> Initializing World Init Data: ",
    L"World -> Initializing Player Data: ",
    L"World -> Initializing Creatures: ",
    L"World -> Initializing Environment: ",
    L"World -> Initializing Spring System: ",
    L"World -> Initializing Terrain Heights: ",
    L"World -> Initializing Terrain: ",
    L"World -> Initializing AI System: ",
    L"World -> Initializing River System: ",
    L"World -> Loading Level: ",
    L"World -> Initializing Creature Emitters: ",
    L"World -> Initializing Terrain Physics: ",
    L"World -> Initializing Locations: ",
};
} // namespace

TEST_F(WorldCreate, TheSampleFolderLoadsWithItsTitlesInOrder)
{
    // The scratch log has to exist before Create runs, because the titles are written during that
    // call.
    logtest::CScratchLog kLog(L"world_create_log.txt");
    CSampleWorld kWorld(Host());
    ASSERT_EQ(kWorld.Create(lpSystem), Res_Ok);
    EXPECT_EQ(kWorld->IsInitialized(), 1);
    const std::vector<std::wstring> kLines = PlainLines(kLog);
    int iAt = 0;
    for (const wchar_t* lpTitle : kTitles)
    {
        const int i = Find(kLines, lpTitle, iAt);
        // A title that is not found gives -1, which is below iAt and fails. iAt then stays where
        // it was, so the titles after it are still checked from the last good place.
        EXPECT_GE(i, iAt) << "missing or out of order: " << std::string(lpTitle, lpTitle + wcslen(lpTitle));
        if (i >= 0)
        {
            iAt = i + 1;
            // The emitters title is exempt from the check of the following line. The size test
            // below also spares a title that ends the log.
            const bool bAlloc = std::wstring(lpTitle).find(L"Emitters") == std::wstring::npos;
            if (bAlloc && i + 1 < static_cast<int>(kLines.size()))
            {
                EXPECT_EQ(kLines[i + 1].find(L"alloc: "), 0u) << "alloc follows each title";
            }
        }
    }
    EXPECT_EQ(Find(kLines, L"...failed to"), -1);
    // The clock of a new world, the processed sector and the player sector.
    EXPECT_EQ(kWorld->GetCurrentHour(), 10.0f);
    EXPECT_EQ(kWorld->GetCurrentDay(), 17u);
    EXPECT_EQ(kWorld->GetCurrentMonth(), 7u);
    EXPECT_EQ(kWorld->GetCurrentYear(), 1574u);
    EXPECT_EQ(kWorld->GetLastPlayerSectorColumn(), -1);
    // The precache line counts the emitters and their distinct creatures.
    CKyr_AISystem* lpAI = kWorld->GetAISystem();
    std::set<std::wstring> kFiles;
    // The set folds equal file names together: three emitters using two files would give "(3
    // emitters, 2 unique creatures)".
    for (unsigned long i = 0; i < lpAI->GetNumEmitters(); ++i)
        kFiles.insert(lpAI->GetEmitter(i)->kCreatureFile.Get());
    ASSERT_GT(lpAI->GetNumEmitters(), 0u);
    // _snwprintf writes no terminator when the buffer is full. The fixed text has 30 characters
    // and two ints add at most 22, so 96 leaves room.
    wchar_t szCounts[96];
    _snwprintf(szCounts, 96, L"(%d emitters, %d unique creatures)", static_cast<int>(lpAI->GetNumEmitters()),
               static_cast<int>(kFiles.size()));
    EXPECT_GE(Find(kLines, szCounts), 0) << "expected " << kFiles.size() << " unique creatures";
    // The map pages' corners in metres: sector x 48.
    TPArray<CDataBase_MapData>* lpMaps = kWorld->GetMapList();
    ASSERT_EQ(lpMaps->GetNumItems(), 2u);
    const float fSector = kWorld->GetWorldInitData()->GetSectorFloatWidth();
    EXPECT_EQ(fSector, 48.0f);
    // With 48 m sectors the second page starts at x = 48 and is 96 m wide.
    EXPECT_EQ((*lpMaps)[1]->kWorldPosition.x, 1.0f * fSector);
    EXPECT_EQ((*lpMaps)[1]->kWorldSize.x, 2.0f * fSector);
    EXPECT_GT(kWorld->GetLocationList()->GetNumItems(), 0u);
    EXPECT_NE(kWorld->GetLevel()->GetNumEntities(), 0u);
}

TEST_F(WorldCreate, AFolderWithoutOneFileFailsWithItsTextOrStillLoads)
{
    struct SCase
    {
        const wchar_t* lpFile;
        const wchar_t* lpFailure; // null: it still loads
    } kCases[] = {
        {L"mapinfo.txt", L"...failed to load world init data"},
        {L"environment.txt", L"...failed to load environment"},
        {L"level.terrain_height", L"...failed to load terrain heights"},
        {L"level.ai", L"...failed to load ai data"},
        {L"level.rivers", L"...failed to load river data"},
        {L"level.level_data", L"...failed to load level"},
        {L"level.terrain_data", nullptr},
        {L"level.locations", nullptr},
    };
    // Each case builds its own folder copy, log and world, so a failed load leaves nothing behind
    // for the next one.
    for (const SCase& k : kCases)
    {
        SCOPED_TRACE(std::string(k.lpFile, k.lpFile + wcslen(k.lpFile)));
        // Declared before the world, so it is destroyed after it and the folder outlasts the world
        // that loaded from it.
        CSampleFolderCopy kCopy(L"without", k.lpFile);
        logtest::CScratchLog kLog(L"world_create_without_log.txt");
        CSampleWorld kWorld(Host());
        const Result r = kWorld.Create(lpSystem, kCopy.Folder());
        const std::vector<std::wstring> kLines = PlainLines(kLog);
        if (k.lpFailure)
        {
            EXPECT_EQ(r, Res_Error);
            EXPECT_EQ(kWorld->IsInitialized(), 0);
            EXPECT_GE(Find(kLines, k.lpFailure), 0);
            // A world whose Create failed must also refuse to advance its time.
            EXPECT_EQ(kWorld->MoveTime(CMath_Vector3(10.0f, 0.0f, 10.0f), 0.016f, 1), Res_Error);
        }
        else
        {
            EXPECT_EQ(r, Res_Ok);
            EXPECT_EQ(Find(kLines, L"...failed to"), -1);
        }
        if (std::wstring(k.lpFile) == L"mapinfo.txt")
        {
            EXPECT_EQ(Find(kLines, L"World -> Initializing World Init Data"), -1) << "no later title";
        }
        // The map list and the location list both come out empty without this file, yet Create
        // still succeeds.
        if (std::wstring(k.lpFile) == L"level.locations")
        {
            EXPECT_EQ(kWorld->GetMapList()->GetNumItems(), 0u);
            EXPECT_EQ(kWorld->GetLocationList()->GetNumItems(), 0u);
        }
    }
}

TEST_F(WorldCreate, CreateAgainAndDestroyGiveTheAllocationsBack)
{
    CSampleWorld kWorld(Host());
    ASSERT_EQ(kWorld.Create(lpSystem), Res_Ok);
    ASSERT_EQ(kWorld.Create(lpSystem), Res_Ok);
    // The count is read after the second Create, so whatever the first one allocates and keeps is
    // already in it and does not show up as a difference.
    const int iCreated = gdNumMemoryAllocations;
    ASSERT_EQ(kWorld.Create(lpSystem), Res_Ok) << "a new Create destroys the first level";
    EXPECT_EQ(gdNumMemoryAllocations, iCreated);
    EXPECT_EQ(kWorld->Destroy(), Res_Ok);
    EXPECT_EQ(kWorld->IsInitialized(), 0);
    EXPECT_EQ(kWorld->GetProcessedSectorColumn(), static_cast<int>(CKyr_World::NoSector));
    // A second baseline, for the destroyed state. One more Create and Destroy must return to
    // iCreated and then to this value, which shows that the cycle does not grow.
    const int iDestroyed = gdNumMemoryAllocations;
    ASSERT_EQ(kWorld.Create(lpSystem), Res_Ok);
    EXPECT_EQ(gdNumMemoryAllocations, iCreated);
    kWorld->Destroy();
    EXPECT_EQ(gdNumMemoryAllocations, iDestroyed);
}

TEST(WorldTerrainPhysics, SamplesCoverMinusFifteenToForty)
{
    struct SCase
    {
        float fHeight;
        // Heights outside the range are clamped to 0 or 32767. 12.5 lies 27.5 m above -15, half of
        // the 55 m range, and gives 16384. NAN has to give 0 as well, although it fails every
        // ordered comparison.
        unsigned short wSample;
    } kCases[] = {{-15.0f, 0}, {-100.0f, 0}, {40.0f, 32767}, {100.0f, 32767}, {12.5f, 16384}, {NAN, 0}};
    for (const SCase& k : kCases)
        EXPECT_EQ(CKyr_World::GetTerrainPhysicsSample(k.fHeight), k.wSample) << k.fHeight;
}

TEST(WorldTerrainPhysics, ARayDownFindsEachSlopedHeight)
{
    CSampleWorldHost kHost;
    ASSERT_NE(kHost.GetPhysics(), nullptr);
    std::unique_ptr<CKyr_World> lpWorld(new CKyr_World);
    // The world has been given neither heights nor a physics system here. Both are set below,
    // before the call that must succeed.
    EXPECT_EQ(lpWorld->CreateTerrainPhysics(), Res_Error) << "no heights yet";
    terraintest::MakeMap(*lpWorld->GetWorldInitData(), 16, 8, 3.0f, 8);
    CKyr_TerrainHeights* lpHeights = lpWorld->GetTerrainHeights();
    ASSERT_EQ(lpHeights->Create(lpWorld->GetWorldInitData()), Res_Ok);
    // Steeper along x than along z, so that swapped axes show.
    auto Height = [](unsigned long x, unsigned long z) { return -12.0f + 2.5f * x + 0.5f * z; };
    // The bounds are inclusive because 16 x 8 tiles have 17 x 9 corner points.
    for (unsigned long z = 0; z <= 8; ++z)
        for (unsigned long x = 0; x <= 16; ++x)
            *lpHeights->GetHeight().GetData(x, z) = Height(x, z);
    lpWorld->SetPhysicsSystem(kHost.GetPhysics());
    ASSERT_EQ(lpWorld->CreateTerrainPhysics(), Res_Ok);
    for (unsigned long z = 1; z < 8; z += 3)
        for (unsigned long x = 1; x < 16; x += 4)
        {
            // The ray starts at 60 m, above the highest possible sample, and is long enough to
            // pass the lowest. At (1, 1) the height is -9, so the distance should be about 69; a
            // negative distance counts as a miss.
            const float d = kHost.GetPhysics()->Raycast(CMath_Vector3(x * 3.0f, 60.0f, z * 3.0f),
                                                        CMath_Vector3(0.0f, -1.0f, 0.0f), 200.0f);
            ASSERT_GE(d, 0.0f) << x << " " << z;
            // The tolerance is one sample step, 55 / 32768 or about 1.7 mm, plus 1 mm for the
            // ray's own rounding.
            EXPECT_NEAR(60.0f - d, Height(x, z), 55.0f / 32768.0f + 1e-3f) << x << " " << z;
        }
    // The world lets go of the physics system before the terrain is destroyed. lpWorld is declared
    // after the host, so it is also destroyed first.
    lpWorld->SetPhysicsSystem(nullptr);
    kHost.GetPhysics()->DestroyTerrain();
}
