// The world's spawning, on a world assembled by hand: a level on a 2 x 2
// sector map with the world's creature manager and a recording parent, and
// emitters loaded from level.ai text. The spawn decisions as a table, what
// a spawned creature gets (console line, AI state, animation, script
// messages, difficulty), the on-damage actions, the area queries, the item
// entry points and the sector activation.
#include "ulmex_kyr_world.h"

#include "core_file_parser.h"
#include "core_file_saver.h"
#include "core_system_console.h"
#include "core_system_init.h"
#include "ulmex_kyr_database_iteminstance.h"
#include "ulmex_kyr_test_creatures.h"
#include "ulmex_kyr_test_dynamic.h"
#include "ulmex_kyr_test_records.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{
using kyrtest::WolfCreature;

// Makes the flag public, so a test can mark a hand-built world as created without running the
// whole Create.
class CTestWorld : public CKyr_World
{
public:
    using CKyr_World::bInitialized;
};

// The wolf's file with its day and night spawn flags set as given, written
// under the temporary folder; removed with the object.
class CWolfOfTheHours
{
public:
    CWolfOfTheHours(bool bDay, bool bNight)
    {
        wchar_t sz[MAX_PATH];
        GetTempPathW(MAX_PATH, sz);
        // The process id keeps test programs running side by side apart, and the suffixes keep the
        // variants apart: a day-only wolf's name ends in "_d.creature", one with both flags in
        // "_d_n.creature".
        kPath = std::wstring(sz) + L"kyr_wolf_" + std::to_wstring(GetCurrentProcessId()) + (bDay ? L"_d" : L"") +
                (bNight ? L"_n" : L"") + L".creature";
        std::wstring kText = Read(WolfCreature);
        SetFlag(kText, L"spawn_during_day", bDay);
        SetFlag(kText, L"spawn_during_night", bNight);
        kyrtest::CCreatureFile::SaveText(kPath, kText);
    }
    ~CWolfOfTheHours() { DeleteFileW(kPath.c_str()); }
    const std::wstring& Path() const { return kPath; }

private:
    // Reads the file as UTF-16 with the low byte first and drops a leading byte order mark. A file
    // that cannot be opened gives an empty text, which the assertion in SetFlag then reports.
    static std::wstring Read(const wchar_t* lpPath)
    {
        std::wstring k;
        if (FILE* f = _wfopen(lpPath, L"rb"))
        {
            unsigned char u[2];
            while (fread(u, 1, 2, f) == 2)
                k += static_cast<wchar_t>(u[0] | (u[1] << 8));
            fclose(f);
        }
        return k.size() && k[0] == 0xFEFF ? k.substr(1) : k;
    }
    static void SetFlag(std::wstring& kText, const wchar_t* lpName, bool bValue)
    {
        // Finds the flag's name, then the first "setdata: " after it. If the name is absent the
        // inner search gives npos, the outer search starting there gives npos too, and one
        // assertion covers both.
        const size_t p = kText.find(L"setdata: ", kText.find(std::wstring(L"setname: ") + lpName));
        ASSERT_NE(p, std::wstring::npos) << "the wolf has no " << lpName;
        // "setdata: " has nine characters, so p + 9 is the first character of the value. Only that
        // one is replaced, which suits a one-digit flag.
        kText[p + 9] = bValue ? L'1' : L'0';
    }
    std::wstring kPath;
};

std::wstring EmitterText(const std::wstring& kBody)
{
    // Wraps the body in a small file with one node and an empty edge block. The closing brace
    // follows the body directly, so the body must end with a line break.
    return L"{\naddnode:\n{\naddposition: 0 0 0\n}\naddedge:\n{\n}\naddcreatureemitter:\n{\n" + kBody + L"}\n}\n";
}

// The first material colour of every mesh, in tree order.
Result CollectMeshColor(DWORD dwCode, CEngine_EntityManager::CEM_EntityNode* lpNode, void* lpUser)
{
    // The cast to a mesh holds only for nodes reported with this code; other kinds are passed over
    // with Res_Ok. lpUser must point to a vector of CMath_Color.
    if (dwCode == CEngine_EntityManager::Code_Mesh)
        static_cast<std::vector<CMath_Color>*>(lpUser)->push_back(
            static_cast<CEngine_EntityManager::CEM_Entity_Mesh*>(lpNode)->clMaterialColor[0]);
    return Res_Ok;
}

class WorldSpawns : public ::testing::Test
{
protected:
    // Some tests call SetUp and TearDown themselves to get a fresh world for each case, on top of
    // the calls the framework makes. Resetting lpWorld again is harmless, but kParent, kConsole
    // and kAnimations belong to the fixture and keep their contents across these calls.
    void SetUp() override
    {
        lpWorld.reset(new CTestWorld);
        lpWorld->GetCreatureManager()->SetAnimationSystem(&kAnimations);
        // 32 x 32 tiles of 3 m with 16 tiles to a sector give 2 x 2 sectors of 48 m. The level and
        // the AI system are created from this data, so it has to be filled in first.
        terraintest::MakeMap(*lpWorld->GetWorldInitData(), 32, 32, 3.0f, 16);
        lpWorld->GetLevel()->Create(nullptr, nullptr, nullptr, nullptr, nullptr, &kAnimations, nullptr,
                                    lpWorld->GetWorldInitData(), lpWorld->GetCreatureManager());
        lpWorld->GetLevel()->SetParent(&kParent);
        lpWorld->GetLevel()->SetWorld(lpWorld.get()); // Create forgets it
        lpWorld->SetConsole(&kConsole);
        lpWorld->GetAISystem()->Create(lpWorld->GetWorldInitData());
    }
    void TearDown() override { lpWorld.reset(); }

    // One emitter of the wolf at (10, 0, 10) with the extra lines.
    void Emitter(const std::wstring& kLines, const wchar_t* lpCreature = WolfCreature)
    {
        // The extra lines come after setcreature, so a case can name the creature again there, as
        // the dungeon guardian's case does. The first three numbers of addvs are the position, the
        // other nine the axes.
        const std::wstring kBody =
            L"addvs: 10 0 10 1 0 0 0 1 0 0 0 1\nsetcreature: " + std::wstring(lpCreature) + L"\n" + kLines;
        // A failed ASSERT leaves only this helper, not the test that called it.
        ASSERT_EQ(kyrtest::LoadText(*lpWorld->GetAISystem(), EmitterText(kBody)), Res_Ok);
        ASSERT_EQ(lpWorld->GetAISystem()->GetNumEmitters(), 1u);
    }
    unsigned long Creatures() { return lpWorld->GetLevel()->GetNumDynamicEntities(); }
    // With no creatures the index wraps round to the largest unsigned long, so callers either make
    // sure that one exists or check the result.
    CKyr_DynamicEntity* Last() { return lpWorld->GetLevel()->GetDynamicEntityByIndex(Creatures() - 1); }
    CKyr_CreatureEmitter& First() { return *lpWorld->GetAISystem()->GetEmitter(0); }

    kyrtest::CScopedFileManager kFiles;
    CEngine_Animation_System kAnimations;
    kyrtest::CRecordingParent kParent;
    CSys_Console kConsole;
    // Declared last and so destroyed first: the world holds pointers to the animation system, the
    // parent and the console above.
    std::unique_ptr<CTestWorld> lpWorld;
};
} // namespace

TEST_F(WorldSpawns, SpawnDecisions)
{
    struct SCase
    {
        const char* lpName;
        const wchar_t* lpLines;
        // Passed on as the second and third arguments of _SpawnCreaturesFromEmitter.
        int bRespawn, bForced;
        // Runs after the emitter is loaded and before the spawn; null when the case needs no
        // preparation. The lambda in the table converts to this plain pointer because it captures
        // nothing.
        void (*lpPrepare)(CKyr_World&, CKyr_CreatureEmitter&);
        unsigned long dwExpected; // creatures after the call
    } kCases[] = {
        {"a plain emitter spawns", L"", 1, 0, nullptr, 1},
        {"unique after one kill, even forced", L"flag: unique\ntotal_creatures_spawned: 1\n", 0, 1, nullptr, 0},
        {"unique before any kill", L"flag: unique\n", 1, 0, nullptr, 1},
        {"script-spawn unforced", L"flag: script_spawn\n", 1, 0, nullptr, 0},
        {"script-spawn forced", L"flag: script_spawn\n", 0, 1, nullptr, 1},
        {"attack-hidden never", L"flag: attack_hidden\n", 0, 1, nullptr, 0},
        {"the final dungeon's guardian once it is open",
         L"setcreature: gamedata\\kyr\\creatures\\level_a\\kordelis.creature\n", 0, 1,
         [](CKyr_World& w, CKyr_CreatureEmitter&) { w.GetPlayerData()->SetFinalDungeonUnlocked(1); }, 0},
    };
    for (const SCase& c : kCases)
    {
        // Each case needs a new world, since creatures and player data left by the last one would
        // change both the count and the decision.
        SetUp();
        Emitter(c.lpLines);
        if (c.lpPrepare)
            c.lpPrepare(*lpWorld, First());
        // The call returns Res_Ok even when it decides not to spawn, so only the creature count
        // tells the outcomes apart.
        EXPECT_EQ(lpWorld->_SpawnCreaturesFromEmitter(0, c.bRespawn, c.bForced), Res_Ok) << c.lpName;
        EXPECT_EQ(Creatures(), c.dwExpected) << c.lpName;
        TearDown();
    }
}

TEST_F(WorldSpawns, ALivingCreatureBlocksUnlessForced)
{
    Emitter(L"");
    ASSERT_EQ(lpWorld->_SpawnCreaturesFromEmitter(0, 1, 0), Res_Ok);
    ASSERT_EQ(Creatures(), 1u);
    // The living creature blocks this spawn although it is not a respawn; only the forced call
    // below gets past it.
    lpWorld->_SpawnCreaturesFromEmitter(0, 0, 0);
    EXPECT_EQ(Creatures(), 1u);
    lpWorld->_SpawnCreaturesFromEmitter(0, 0, 1);
    EXPECT_EQ(Creatures(), 2u);
    EXPECT_EQ(lpWorld->_SpawnCreaturesFromEmitter(7, 0, 1), Res_Ok) << "an index out of range";
    EXPECT_EQ(Creatures(), 2u);
}

TEST_F(WorldSpawns, RespawnDelayAndTimeOfDay)
{
    Emitter(L"");
    lpWorld->_SpawnCreaturesFromEmitter(0, 1, 0); // loads the definition (no time test)
    ASSERT_TRUE(First().hCreature.IsValid());
    // Without this the living creature would block the unforced spawns below, whatever the delay
    // or the hour.
    lpWorld->GetLevel()->GetDynamicEntityByIndex(0)->Deactivate(); // it died
    const float fDelays[4] = {75000.0f, 60000.0f, 45000.0f, 30000.0f};
    // Setting 4 lies past the end of the table and must use the last delay, 30000. For setting 0
    // the clock is first put to 75990, still waiting, and later to 76010, when the delay is over.
    for (unsigned long dwSetting = 0; dwSetting < 5; ++dwSetting)
    {
        const float fDelay = fDelays[dwSetting < 4 ? dwSetting : 3];
        lpWorld->GetPlayerData()->SetCreatureRespawnRate(dwSetting);
        First().fLastKillTime = 1000.0f;
        lpWorld->GetPlayerData()->SetSystemTime(1000.0f + fDelay - 10.0f);
        // Deactivated creatures still count, so the expected numbers only grow: by one for the
        // spawn without respawn and by two after the respawn.
        const unsigned long dwBefore = Creatures();
        lpWorld->_SpawnCreaturesFromEmitter(0, 1, 0);
        EXPECT_EQ(Creatures(), dwBefore) << "setting " << dwSetting << ": still waiting";
        lpWorld->_SpawnCreaturesFromEmitter(0, 0, 0);
        EXPECT_EQ(Creatures(), dwBefore + 1) << "setting " << dwSetting << ": no respawn, no delay";
        Last()->Deactivate();
        lpWorld->GetPlayerData()->SetSystemTime(1000.0f + fDelay + 10.0f);
        lpWorld->_SpawnCreaturesFromEmitter(0, 1, 0);
        EXPECT_EQ(Creatures(), dwBefore + 2) << "setting " << dwSetting << ": the delay is over";
        Last()->Deactivate();
    }
    // The wolf spawns by day and by night: every hour suits it.
    for (float fHour : {3.0f, 6.0f, 6.5f, 20.0f, 20.5f})
    {
        lpWorld->SetCurrentHour(fHour);
        const unsigned long dwBefore = Creatures();
        lpWorld->_SpawnCreaturesFromEmitter(0, 0, 0);
        EXPECT_EQ(Creatures(), dwBefore + 1) << "hour " << fHour;
        Last()->Deactivate();
    }
}

TEST_F(WorldSpawns, DayAndNightOnlyDefinitions)
{
    struct SCase
    {
        bool bDay, bNight;
        // One character per entry of kHours: "00110" means a spawn at 6.5 and 20.0 only. Hour 6.0
        // still counts as night and 20.0 still as day.
        const char* lpHours; // per hour of kHours: 1 when it spawns
    } kCases[] = {{true, false, "00110"}, {false, true, "11001"}, {false, false, "00000"}, {true, true, "11111"}};
    const float kHours[5] = {3.0f, 6.0f, 6.5f, 20.0f, 20.5f}; // day is 6 < hour <= 20
    for (const SCase& c : kCases)
    {
        SetUp();
        // Lives until the end of the loop body, after TearDown, so the file is there for as long
        // as the world that uses it.
        const CWolfOfTheHours kWolf(c.bDay, c.bNight);
        Emitter(L"", kWolf.Path().c_str());
        // The very first spawn loads the definition: no time test, even at
        // an hour that does not suit it.
        lpWorld->SetCurrentHour(c.bNight ? 12.0f : 3.0f);
        lpWorld->_SpawnCreaturesFromEmitter(0, 0, 0);
        ASSERT_EQ(Creatures(), 1u) << c.lpHours;
        ASSERT_EQ(First().hCreature->GetSpawnFlags() & 3u,
                  (c.bDay ? CDataBase_Creature::Spawn_Day : 0u) | (c.bNight ? CDataBase_Creature::Spawn_Night : 0u));
        Last()->Deactivate();
        for (int i = 0; i < 5; ++i)
        {
            lpWorld->SetCurrentHour(kHours[i]);
            const unsigned long dwBefore = Creatures();
            // Forced, so that nothing but the hour can hold the creature back.
            lpWorld->_SpawnCreaturesFromEmitter(0, 0, 1);
            EXPECT_EQ(Creatures() - dwBefore, c.lpHours[i] == '1' ? 1u : 0u)
                << "day " << c.bDay << " night " << c.bNight << " hour " << kHours[i] << " (even forced)";
            // Only when something spawned is Last() a new creature; otherwise it would be one
            // deactivated earlier.
            if (Creatures() > dwBefore)
                Last()->Deactivate();
        }
        TearDown();
    }
}

TEST_F(WorldSpawns, WhatASpawnedCreatureGets)
{
    Emitter(L"setscript: scripts\\kyr\\none.script\n");
    lpWorld->GetPlayerData()->SetTotalMonsterHealth(3);
    lpWorld->_SpawnCreaturesFromEmitter(0, 1, 0);
    ASSERT_EQ(Creatures(), 1u);
    // The second creature copies a definition of maximum health 3.
    First().hCreature->GetCreatureData().iHealthMax = 3;
    First().hCreature->GetCreatureData().SetHealth(3);
    // Drops the first creature's messages, so that the list checked below belongs to the second
    // one alone.
    kParent.kMessages.clear();
    // Forced, because the first creature is still alive.
    lpWorld->_SpawnCreaturesFromEmitter(0, 0, 1);
    ASSERT_EQ(Creatures(), 2u);
    CKyr_DynamicEntity* lpEntity = Last();
    EXPECT_STREQ(kConsole.GetLine(0), (std::wstring(L"creature spawned: [") + WolfCreature + L"]").c_str());
    ASSERT_NE(lpEntity->GetAI(), nullptr);
    EXPECT_EQ(lpEntity->GetAI()->dwState, 4u);
    EXPECT_EQ(lpEntity->GetAI()->iEmitter, 0);
    EXPECT_EQ(lpEntity->GetAI()->iGroup, 1) << "the definition's AI type";
    EXPECT_EQ(lpEntity->GetAnimationState(), 6u);
    ASSERT_NE(lpEntity->GetCreatureData(), nullptr);
    EXPECT_EQ(lpEntity->GetCreatureData()->iHealthMax, 7) << "250 % of 3, fractions dropped";
    EXPECT_EQ(lpEntity->GetCreatureData()->GetHealth(), 7);
    EXPECT_NEAR(lpEntity->vsPlacement.kPosition.y, 0.6f, 1e-4f) << "raised 0.6 m";
    std::vector<unsigned long> kTypes;
    // Keeps the four message types of interest in the order they arrived and skips the rest, so
    // the comparison checks both their order and that each came once.
    for (const auto& m : kParent.kMessages)
        if (m.dwType == 6 || m.dwType == 5 || m.dwType == 3 || m.dwType == 7)
            kTypes.push_back(m.dwType);
    EXPECT_EQ(kTypes, (std::vector<unsigned long>{6, 5, 3, 7}));

    // Named queries and the named spawn.
    First().SetName(L"pack");
    CKyr_DynamicEntity* lpNamed = nullptr;
    EXPECT_EQ(lpWorld->GetNamedCreature(L"pack", &lpNamed), Res_Ok);
    EXPECT_EQ(lpNamed, lpWorld->GetLevel()->GetDynamicEntityByIndex(0));
    EXPECT_NE(lpWorld->GetNamedCreature(L"other", &lpNamed), Res_Ok);
    lpWorld->SpawnCreatureFromNamedEmitter(L"pack");
    EXPECT_EQ(Creatures(), 3u) << "forced";
}

TEST_F(WorldSpawns, HealthChangesRunTheOnDamageActions)
{
    // Two locations, counted from 0. The record at 50 leads to location 1, x = 200; the one at 20
    // asks for location 5, which does not exist.
    Emitter(L"addlocation: 100 0 100\naddlocation: 200 0 200\n"
            L"addondamage:\n{\nhealth: 50\naction: location_teleport\nparam: 1\n}\n"
            L"addondamage:\n{\nhealth: 20\naction: location_teleport\nparam: 5\n}\n");
    lpWorld->_SpawnCreaturesFromEmitter(0, 1, 0);
    CKyr_DynamicEntity* lpEntity = Last();
    ASSERT_NE(lpEntity, nullptr);
    const CMath_Vector3 vHome = lpEntity->vsPlacement.kPosition;
    lpWorld->CreatureHealthChanged(lpEntity, 60, 40);
    EXPECT_EQ(lpEntity->vsPlacement.kPosition.x, vHome.x) << "not before the world is created";
    lpWorld->bInitialized = 1;
    // A record fires when the health falls from above its threshold to below it. From 50 to 40 it
    // starts on the threshold and does not count, while 60 to 40 does.
    lpWorld->CreatureHealthChanged(lpEntity, 50, 40);
    EXPECT_EQ(lpEntity->vsPlacement.kPosition.x, vHome.x) << "50 to 40 does not pass 50";
    // From 25 to 10 passes only the threshold of 20, so just the record with the bad location
    // runs.
    lpWorld->CreatureHealthChanged(lpEntity, 25, 10);
    EXPECT_EQ(lpEntity->vsPlacement.kPosition.x, vHome.x) << "a location out of range does nothing";
    lpWorld->CreatureHealthChanged(lpEntity, 60, 40);
    EXPECT_EQ(lpEntity->vsPlacement.kPosition.x, 200.0f);
    lpEntity->GetAI()->iEmitter = 9; // from a save: no such emitter
    // Back to the start first, since the creature already stands at location 1 and another
    // teleport there would not show.
    lpEntity->UpdatePosition(vHome, 0);
    lpWorld->CreatureHealthChanged(lpEntity, 60, 40);
    EXPECT_EQ(lpEntity->vsPlacement.kPosition.x, vHome.x);
}

TEST_F(WorldSpawns, RandomTeleportsAndSpawnsOnAnyChange)
{
    // The threshold of -5 cannot be passed by the values used here, so the second record's spawn
    // has to come from its action, which ignores the threshold.
    Emitter(L"addlocation: 100 0 100\naddlocation: 200 0 200\naddlocation: 300 0 300\n"
            L"addondamage:\n{\nhealth: 90\naction: random_teleport\n}\n"
            L"addondamage:\n{\nhealth: -5\naction: spawn_creature_on_any_damage\nobject: " +
            std::wstring(WolfCreature) + L"\n}\n");
    lpWorld->bInitialized = 1;
    lpWorld->_SpawnCreaturesFromEmitter(0, 1, 0);
    CKyr_DynamicEntity* lpEntity = Last();
    // Draws the two numbers ahead, then seeds again so the world draws the same ones. The teleport
    // takes the first and the spawn the second; another rand() call in between would break the
    // prediction. A remainder of 2 means the third location, x = 300.
    srand(68);
    const int iFirst = rand(), iSecond = rand();
    srand(68);
    lpWorld->CreatureHealthChanged(lpEntity, 100, 80); // teleport, then a spawn
    EXPECT_EQ(lpEntity->vsPlacement.kPosition.x, 100.0f * (iFirst % 3 + 1));
    ASSERT_EQ(Creatures(), 2u);
    EXPECT_NEAR(Last()->vsPlacement.kPosition.x, 100.0f * (iSecond % 3 + 1), 1e-3f);
    EXPECT_EQ(Last()->GetAI()->iGroup, 1);
    // A creature made by a damage action belongs to no emitter, but it still gets a group.
    EXPECT_EQ(Last()->GetAI()->iEmitter, -1);
    lpWorld->CreatureHealthChanged(lpEntity, 80, 95); // healing: the spawn alone
    EXPECT_EQ(Creatures(), 3u);
}

TEST_F(WorldSpawns, AreaQueries)
{
    Emitter(L"");
    lpWorld->_SpawnCreaturesFromEmitter(0, 1, 0); // at (10, 0.6, 10), group 1
    // Same x and y as the creature and 3 m away along z, so the distance is exactly 3: a radius of
    // 3.0 includes it and 2.99 does not.
    const CMath_Vector3 c(10.0f, 0.6f, 13.0f);
    EXPECT_TRUE(lpWorld->IsIndexedDynamicEntityCreatureInArea(0, c, 3.0f, 1)) << "exactly at the radius";
    EXPECT_FALSE(lpWorld->IsIndexedDynamicEntityCreatureInArea(0, c, 2.99f, 1));
    EXPECT_FALSE(lpWorld->IsIndexedDynamicEntityCreatureInArea(0, c, 3.0f, 0)) << "another group";
    EXPECT_FALSE(lpWorld->IsIndexedDynamicEntityCreatureInArea(5, c, 3.0f, 1));

    // An area effect: a copy as an effect node, and its direct damage on the
    // creature's record.
    CDataBase_Effect kDamage;
    // Empties every slot, so the damage put into slot 0 is the only thing the effect does.
    for (CDataBase_Effect::SSubEffect& kSub : kDamage.kSubEffects)
        kSub = {CDataBase_Effect::NoSubEffect, 0, 0, 0};
    kDamage.kSubEffects[0] = {static_cast<unsigned long>(Sub_EffectDamage), 10, 0, 0};
    CDataBase_CreatureData& kRecord = *Last()->GetCreatureData();
    // Full health, checked to be above 10, leaves room for the whole damage to show as a
    // difference of exactly 10.
    kRecord.SetHealth(kRecord.iHealthMax);
    const int iHealth = kRecord.GetHealth();
    ASSERT_GT(iHealth, 10);
    // Two calls that must miss, one by radius and one by group. They come before the one that
    // hits, while the creature has no effect node yet.
    lpWorld->SetEffectToDynamicEntitiesInArea(c, 2.99f, 1, kDamage);
    lpWorld->SetEffectToDynamicEntitiesInArea(c, 3.0f, 0, kDamage);
    EXPECT_EQ(Last()->GetEffect(), nullptr) << "outside the radius, or another group";
    EXPECT_EQ(kRecord.GetHealth(), iHealth);
    lpWorld->SetEffectToDynamicEntitiesInArea(c, 3.0f, 1, kDamage);
    ASSERT_NE(Last()->GetEffect(), nullptr);
    EXPECT_EQ(Last()->GetEffect()->kEffect.kSubEffects[0].iParameter, 10);
    EXPECT_EQ(kRecord.GetHealth(), iHealth - 10) << "executed by the rules";
    // Without AI an entity counts only as the local player (group 0).
    lpWorld->GetLevel()->RemoveDynamicEntityAIData(Last());
    EXPECT_FALSE(lpWorld->IsIndexedDynamicEntityCreatureInArea(0, c, 3.0f, 0));
    // The node from the earlier hit is still attached, so the check is that the same node stays,
    // not that there is none.
    CKyr_DynamicEntity::EffectNode* lpBefore = Last()->GetEffect();
    lpWorld->SetEffectToDynamicEntitiesInArea(c, 3.0f, 0, kDamage);
    EXPECT_EQ(Last()->GetEffect(), lpBefore);
    EXPECT_EQ(kRecord.GetHealth(), iHealth - 10);
}

TEST_F(WorldSpawns, ItemGenerationForwardsToTheRules)
{
    ASSERT_EQ(lpWorld->Init_ItemDataBase(), Res_Ok);
    CDataBase_ItemInstance a, b;
    // Both calls start from the same seed, so equal results show that the world's short form
    // passes level 4 and the 2 on as the longer argument list below.
    srand(5);
    const Result ra = lpWorld->GenerateRandomItem(4, 2, a);
    srand(5);
    const Result rb = lpWorld->GetRules()->GenerateRandomItem(2, 0, 0, 4, 4, 1, 1, b);
    EXPECT_EQ(ra, rb);
    EXPECT_EQ(kyrtest::SavedLines(a), kyrtest::SavedLines(b));
}

TEST_F(WorldSpawns, ActivatingASectorSpawnsInTheGameOnly)
{
    Emitter(L"");
    // A global shared with the other tests, so it is put back to 0 below. No ASSERT stands in
    // between that could leave the test early.
    gbEditor = 1;
    lpWorld->_ActivateSector(0, 0);
    EXPECT_EQ(Creatures(), 0u);
    gbEditor = 0;
    lpWorld->_ActivateSector(1, 1);
    EXPECT_EQ(Creatures(), 0u) << "the emitter lies in sector (0, 0)";
    // Sector (0, 0) was already activated in editor mode. Deactivating all sectors makes the next
    // call a new activation, which now spawns.
    lpWorld->_DeactivateAllSectors();
    lpWorld->_ActivateSector(0, 0);
    EXPECT_EQ(Creatures(), 1u);
}

TEST_F(WorldSpawns, ASavedCreatureOfAnEmitterComesBackThroughItsEmitter)
{
    const std::wstring kEmitter = L"setscript: scripts\\kyr\\none.script\n";
    Emitter(kEmitter);
    lpWorld->_SpawnCreaturesFromEmitter(0, 1, 0);
    ASSERT_EQ(Creatures(), 1u);
    const unsigned long long qwID = Last()->GetID();
    CFile_Parser kTarget;
    CFile_Saver kSaver;
    // The record is written into kTarget's memory. The saver is closed before that memory is read,
    // and kTarget outlives both the parsers fed from it and the world that is torn down below.
    kSaver.SaveToMemory(&kTarget, 0);
    ASSERT_EQ(lpWorld->GetLevel()->SaveDynamicEntityToSaver(&kSaver, Last()), Res_Ok);
    kSaver.Close();
    {
        // While the saved creature lives its identifier is taken: nothing
        // is added.
        CFile_Parser kSource;
        kSource.AddMemory(kTarget.GetData(), kTarget.GetSize());
        CKyr_DynamicEntity* lpTwin = nullptr;
        lpWorld->GetLevel()->LoadDynamicEntityFromParser(&kSource, nullptr, &lpTwin);
        EXPECT_EQ(lpTwin, nullptr);
        EXPECT_EQ(Creatures(), 1u);
    }

    // A save game loads into a new world with the same level.ai.
    TearDown();
    SetUp();
    // The saved record holds only the emitter's index, so the new world needs the same emitter at
    // index 0.
    Emitter(kEmitter);
    // The parent and the console outlive the torn-down world; without clearing them, the first
    // spawn's messages and console line would be mistaken for the load's.
    kParent.kMessages.clear();
    kConsole.Clear();
    CFile_Parser kSource;
    kSource.AddMemory(kTarget.GetData(), kTarget.GetSize());
    CKyr_DynamicEntity* lpLoaded = nullptr;
    ASSERT_EQ(lpWorld->GetLevel()->LoadDynamicEntityFromParser(&kSource, nullptr, &lpLoaded), Res_Ok);
    ASSERT_NE(lpLoaded, nullptr);
    EXPECT_EQ(Creatures(), 1u);
    EXPECT_EQ(lpLoaded->GetID(), qwID);
    ASSERT_NE(lpLoaded->GetAI(), nullptr);
    EXPECT_EQ(lpLoaded->GetAI()->iEmitter, 0);
    EXPECT_EQ(lpLoaded->GetAI()->iGroup, 1);
    // No spawn ran in this world, so it is the load that must have fetched the definition.
    EXPECT_TRUE(First().hCreature.IsValid()) << "the emitter's definition is loaded";
    EXPECT_NE(lpLoaded->lpEntity, nullptr);
    std::vector<unsigned long> kTypes;
    for (const auto& m : kParent.kMessages)
        if (m.dwType == 6 || m.dwType == 5 || m.dwType == 3 || m.dwType == 7)
            kTypes.push_back(m.dwType);
    EXPECT_EQ(kTypes, (std::vector<unsigned long>{6, 5, 3, 7})) << "the emitter's script";
    const wchar_t* lpLine = kConsole.GetLine(0);
    // GetLine may give null on the cleared console; an empty text stands in for it.
    EXPECT_EQ(std::wstring(lpLine ? lpLine : L"").find(L"creature spawned"), std::wstring::npos)
        << "a restore writes no console line";
}

// A saved creature comes back dressed once, from the record's creature
// data: only the tree the template made is replaced (one deactivated tree),
// and the saved head, hair and colours are on the tree it ends with.
TEST_F(WorldSpawns, ARestoredCreatureIsDressedOnceFromItsSavedData)
{
    const CMath_Color kSkin(1.0f, 0.0f, 0.0f, 0.0f), kHair(0.0f, 1.0f, 0.0f, 0.0f);
    for (const bool bEmitter : {false, true})
    {
        SCOPED_TRACE(bEmitter ? "through its emitter" : "without an emitter");
        SetUp();
        CMath_VectorSpace vs = kyrtest::CDynamicLevel::At(4.0f, 0.0f, 4.0f);
        CKyr_Level& kLevel = *lpWorld->GetLevel();
        ASSERT_EQ(kLevel.AddDynamicEntityFromDataBase(kyrtest::MaleCreature, 7, vs), Res_Ok);
        CKyr_DynamicEntity* lpMan = kLevel.GetDynamicEntityByID(7);
        ASSERT_NE(lpMan, nullptr);
        // This world has no emitter 0. The index matters only once it is saved and loaded into the
        // world below, which has one.
        if (bEmitter)
            kLevel.CreateDynamicEntityAIData(lpMan)->iEmitter = 0;
        CDataBase_CreatureData& kData = *lpMan->GetCreatureData();
        // The record is changed directly, after the creature was built, so the saved data differs
        // from the template and the load cannot pass by using the template's looks.
        kData.iHead = 5; // the template's is head 0
        kData.iHair = 0;
        kData.kHeadColor = kSkin;
        kData.kHairColor = kHair;
        for (CDataBase_ItemInstance& kItem : kData.kActiveItems)
            kItem.Reset();
        CFile_Parser kTarget;
        CFile_Saver kSaver;
        kSaver.SaveToMemory(&kTarget, 0);
        ASSERT_EQ(kLevel.SaveDynamicEntityToSaver(&kSaver, lpMan), Res_Ok);
        kSaver.Close();

        TearDown();
        SetUp();
        // Only the emitter case gets an emitter here; in the other the creature has to come back
        // from its record alone.
        if (bEmitter)
            Emitter(L"", kyrtest::MaleCreature);
        kParent.kMessages.clear();
        CFile_Parser kSource;
        kSource.AddMemory(kTarget.GetData(), kTarget.GetSize());
        CKyr_DynamicEntity* lpLoaded = nullptr;
        ASSERT_EQ(lpWorld->GetLevel()->LoadDynamicEntityFromParser(&kSource, nullptr, &lpLoaded), Res_Ok);
        ASSERT_NE(lpLoaded, nullptr);
        EXPECT_EQ(kParent.Count(2), 1u) << "trees made and thrown away during the load";
        ASSERT_NE(lpLoaded->lpEntity, nullptr);
        ASSERT_NE(lpLoaded->lpEntity->lpEntities, nullptr);
        EXPECT_EQ(lpLoaded->GetCreatureData()->iHead, 5);
        CEngine_EntityManager::CEM_Entity* lpHead =
            lpLoaded->lpEntity->lpEntities->GetEntityComponentByName(L"head");
        ASSERT_NE(lpHead, nullptr);
        EXPECT_NE(lpHead->GetEntityComponentByName(L"headpart"), nullptr);
        EXPECT_NE(lpHead->GetEntityComponentByName(L"hairpart"), nullptr);
        std::vector<CMath_Color> kColors;
        // Follows lpNext as well, so colours on every tree in the chain are collected, not just
        // those of the first.
        for (auto* n = lpLoaded->lpEntity; n; n = n->lpNext)
            n->Parse(&CollectMeshColor, &kColors, CEngine_EntityManager::Kind_All);
        // Compares red, green and blue exactly and leaves alpha out. Exact comparison works
        // because the chosen components are only 0 and 1.
        auto Has = [&](const CMath_Color& c) {
            for (const CMath_Color& k : kColors)
                if (k.r == c.r && k.g == c.g && k.b == c.b)
                    return true;
            return false;
        };
        EXPECT_TRUE(Has(kSkin)) << "the saved skin colour";
        EXPECT_TRUE(Has(kHair)) << "the saved hair colour";
        TearDown();
    }
}

TEST_F(WorldSpawns, AnOnDamageRecordWithAnEntityAndAnAnimationShowsItsEffect)
{
    // Both records teleport to location 0, so the creature moves either way; they differ in that
    // only the one at 50 names an animation.
    Emitter(L"addlocation: 100 0 100\n"
            L"addondamage:\n{\nhealth: 50\naction: location_teleport\nparam: 0\n"
            L"entity: entities\\prop.entity\nanimation: animations\\prop.animation\n}\n"
            L"addondamage:\n{\nhealth: 30\naction: location_teleport\nparam: 0\nentity: entities\\prop.entity\n}\n");
    lpWorld->bInitialized = 1;
    lpWorld->_SpawnCreaturesFromEmitter(0, 1, 0);
    ASSERT_EQ(Creatures(), 1u);
    CKyr_DynamicEntity* lpCreature = Last();
    ASSERT_NE(lpCreature->lpEntity, nullptr);
    // Taken before the damage, because the same record teleports the creature away and the effect
    // must appear at the old place.
    const CMath_Vector3 vAt = lpCreature->lpEntity->GetVectorSpace()->kPosition;
    // From 60 to 40 passes 50 but not 30, so only the record with the animation runs.
    lpWorld->CreatureHealthChanged(lpCreature, 60, 40);
    ASSERT_EQ(Creatures(), 2u) << "the effect entity";
    CKyr_DynamicEntity* lpEffect = Last();
    EXPECT_NE(lpEffect->GetFlags() & CKyr_Entity::Flag_DestroyOnAnimEnd, 0u);
    EXPECT_EQ(lpEffect->GetUpdatedEveryFrame(), 1u);
    EXPECT_EQ(lpEffect->GetCreationDelay(), 0.0f);
    EXPECT_TRUE(kyrtest::Near(lpEffect->GetSpeedEx(), CMath_Vector3(0.0f, 0.0f, 0.0f)));
    EXPECT_TRUE(kyrtest::Near(lpEffect->vsPlacement.kPosition, vAt)) << "where the creature was hurt";
    EXPECT_TRUE(lpEffect->GetCurrentAnimation().IsValid()) << "its animation plays";
    EXPECT_NE(lpEffect->GetID(), lpCreature->GetID());
    // An entity without an animation shows nothing.
    lpWorld->CreatureHealthChanged(lpCreature, 40, 20);
    EXPECT_EQ(Creatures(), 2u);
}
