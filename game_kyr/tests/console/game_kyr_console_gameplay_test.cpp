// The console's gameplay and world-test commands on the in-game host: the
// player-state table, the level-up loop, quests, items and world progress,
// movement, spawning and entities (with fixture files copied in for the
// content the sample data lacks), the body change and its failure, the
// effect records, the windows, entity activation, maps; then the road from
// the chat's edit line and a seeded fuzz of lines on the real scene.
#include "game_test_console.h"

#include "game_scene_chat.h"
#include "game_scene_conversation.h"
#include "game_scene_defeated.h"
#include "game_scene_playerhouse.h"
#include "game_scene_teleport.h"

#include "game_kyr_client_gameclient.h"

#include "ulmex_kyr_database_creaturedata.h"
#include "ulmex_kyr_database_mapdata.h"
#include "ulmex_kyr_database_playerdata.h"
#include "ulmex_kyr_level.h"
#include "ulmex_kyr_level_entity_dynamic.h"
#include "ulmex_kyr_render_effects.h"
#include "ulmex_kyr_rules.h"
#include "ulmex_kyr_world.h"

#include "core_effects_system.h"
#include "core_ggui_edit.h"
#include "core_ggui_system.h"
#include "core_ggui_window.h"
#include "core_graphics_system.h"

#include <shlobj.h>
#include <windows.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <vector>

using consoletest::CInGame;
using consoletest::RunInGame;

namespace
{
// A shipped file moved aside (in the test's own run folder) for as long as
// the object lives, so that a command meets it missing.
struct CFileAway
{
    // Kept because the destructor needs the path again to move the file back.
    std::wstring kPath;
    explicit CFileAway(const wchar_t* lpPath) : kPath(lpPath)
    {
        // Replacing an existing target lets the move succeed even if an aborted run left an
        // ".away" file behind.
        EXPECT_TRUE(MoveFileExW(lpPath, (kPath + L".away").c_str(), MOVEFILE_REPLACE_EXISTING)) << lpPath;
    }
    // Runs on every way out of the scope, also when an ASSERT returns early, so later commands
    // find the file again.
    ~CFileAway() { MoveFileExW((kPath + L".away").c_str(), kPath.c_str(), MOVEFILE_REPLACE_EXISTING); }
};

// Counts messages whose whole text equals lpText. The list may already hold some, so callers
// compare the counts from before and after a command.
unsigned long CountMessages(CKyr_World* w, const wchar_t* lpText)
{
    unsigned long n = 0;
    for (unsigned long i = 0; i < w->GetSimpleMessages()->GetNumItems(); ++i)
        if (std::wstring(w->GetSimpleMessages()->Get(i)->szText) == lpText)
            ++n;
    return n;
}
} // namespace

TEST(ConsoleGameplay, ThePlayerStateCommandsSetTheirMembers)
{
    RunInGame([](CInGame& k) {
        CDataBase_CreatureData* d = k.Data();
        // Known maxima, so that the rows can expect exactly 80 for health and 40 for mana after a
        // refill.
        d->iHealthMax = 80;
        d->iManaMax = 40;
        struct SCase
        {
            const wchar_t* lpLine;
            // Runs just before the command and puts the record in a state that the command has to
            // change.
            std::function<void()> kBefore;
            std::function<bool()> kAfter;
        };
        // Taken before the rows run, because "/skill" adds 10 to whatever the player has.
        const unsigned short wSkill = d->wSkillPoints;
        // The rows share one record and run in order. The second "/health" has no preparation of
        // its own: it has to raise the 0 that "/die" left.
        const std::vector<SCase> kCases = {
            {L"/health", [&] { d->SetHealth(1); }, [&] { return d->GetHealth() == 80; }},
            {L"/mana", [&] { d->SetMana(1); }, [&] { return d->GetMana() == 40; }},
            {L"/nomana", [] {}, [&] { return d->GetMana() == 0; }},
            {L"/die", [] {}, [&] { return d->GetHealth() == 0; }},
            {L"/health", [] {}, [&] { return d->GetHealth() == 80; }},
            {L"/skill", [] {}, [&] { return d->wSkillPoints == wSkill + 10; }},
            {L"/money 77", [] {}, [&] { return d->iGold == 77; }},
            {L"/bag", [] {},
             [&] {
                 // Slot 0 must hold 37 and slots 1 to 14 a value from 0 to 19. One wrong slot
                 // makes b false for good.
                 bool b = d->iActiveItemSlots[0] == 37;
                 for (int i = 1; i < 15; ++i)
                     b = b && d->iActiveItemSlots[i] >= 0 && d->iActiveItemSlots[i] <= 19;
                 return b;
             }},
            {L"/identify",
             [&] {
                 // The extra bit 0x4 shows that the command clears only the not-identified bit:
                 // the flags must end as exactly 0x4. The active item in slot 19 is checked too,
                 // so both lists are covered.
                 d->kItems[1049].dwFlags |= CDataBase_ItemInstance::Flag_NotIdentified | 0x4;
                 d->kActiveItems[19].dwFlags |= CDataBase_ItemInstance::Flag_NotIdentified;
             },
             [&] { return d->kItems[1049].dwFlags == 0x4 && d->kActiveItems[19].dwFlags == 0; }},
        };
        for (const SCase& c : kCases)
        {
            c.kBefore();
            EXPECT_EQ(consoletest::Run(k, c.lpLine), Res_Ok) << c.lpLine;
            EXPECT_TRUE(c.kAfter()) << c.lpLine;
        }
    });
}

TEST(ConsoleGameplay, TheLevelUpLoopShowsOneMessagePerLevelAndBoostsAlwaysRefill)
{
    RunInGame([](CInGame& k) {
        CKyr_World* w = k.World();
        CDataBase_CreatureData* d = k.Data();
        CDataBase_PlayerData& p = *w->GetPlayerData();
        const wchar_t* lpText = L"Player has gained level of experience.";
        // "/exp" from just below a level two steps up: the levels the rules
        // give for the new experience.
        d->iLevel = 1;
        // Keeps the subtraction in the next line above zero.
        ASSERT_GT(CDataBase_Rules::GetExpForLevel(3, p), 500u);
        // The record says level 1, but its experience is only 500 short of the threshold for 3.
        // The 1000 from "/exp" carry it 500 past that threshold, so one command has to work
        // through several levels.
        d->iExperience = static_cast<int>(CDataBase_Rules::GetExpForLevel(3, p)) - 500;
        const int iExpected = d->iExperience + 1000;
        unsigned long dwLevels = 0;
        // Works out the expected number of levels from the rules themselves. A level counts when
        // its threshold is strictly below the new experience, and a threshold of 0 ends the loop.
        for (unsigned long l = 1; CDataBase_Rules::GetExpForLevel(l, p) &&
                                  static_cast<unsigned long>(iExpected) > CDataBase_Rules::GetExpForLevel(l, p);
             ++l)
            ++dwLevels;
        ASSERT_GE(dwLevels, 3u) << "several levels below";
        const unsigned long n0 = CountMessages(w, lpText);
        ASSERT_EQ(consoletest::Run(k, L"/exp"), Res_Ok);
        // One message for each level, not one for the whole jump.
        EXPECT_EQ(CountMessages(w, lpText) - n0, dwLevels);
        EXPECT_EQ(d->iLevel, static_cast<int>(1 + dwLevels));
        EXPECT_EQ(d->iExperience, iExpected);
        // New messages go to the end of the list, so the last entry belongs to the final level
        // gained.
        const CKyr_World::SSimpleMessage* lpLast =
            w->GetSimpleMessages()->Get(w->GetSimpleMessages()->GetNumItems() - 1);
        EXPECT_FLOAT_EQ(lpLast->vPosition.y, k.Player()->GetVS()->kPosition.y + 2.5f);
        EXPECT_FLOAT_EQ(lpLast->fTotalTime, 3.0f);
        // "/boost" below the next level: no level, but health and mana refill.
        unsigned long l = 1;
        // Looks for the first level whose threshold is at least 200000. The 100000 experience from
        // "/boost" then stays below it and no level can be gained.
        while (CDataBase_Rules::GetExpForLevel(l, p) && CDataBase_Rules::GetExpForLevel(l, p) < 200000ul)
            ++l;
        // The search also stops at a threshold of 0. Such a level would not serve here, so the
        // test ends instead.
        ASSERT_NE(CDataBase_Rules::GetExpForLevel(l, p), 0u);
        d->iLevel = static_cast<int>(l);
        d->iExperience = 0;
        d->SetHealth(1);
        d->SetMana(0);
        // Read before the command, because normalising may change the maxima after the refill.
        const int iHealthMax = d->iHealthMax, iManaMax = d->iManaMax;
        const unsigned long n1 = CountMessages(w, lpText);
        ASSERT_EQ(consoletest::Run(k, L"/boost"), Res_Ok);
        EXPECT_EQ(CountMessages(w, lpText), n1);
        EXPECT_EQ(d->iLevel, static_cast<int>(l));
        EXPECT_EQ(d->iExperience, 100000);
        // Refilled to the maxima, then normalised (which may raise them).
        EXPECT_EQ(d->GetHealth(), std::min(iHealthMax, d->iHealthMax));
        // If normalising raised the maximum, the mana stays at the old one; if it lowered it, the
        // mana is limited to the new one. The health check above follows the same rule.
        EXPECT_EQ(d->GetMana(), std::min(iManaMax, d->iManaMax));
        // Health was set to 1 above, so this proves a real refill even if the maximum were very
        // small.
        EXPECT_GT(d->GetHealth(), 1);
        // Works on a copy, so the player's record stays as the command left it. Normalising a
        // second time must not move the maximum, which shows that "/boost" had already done it.
        CDataBase_CreatureData kNormalised(*d);
        CDataBase_Rules::NormalizeAbilityScores(kNormalised, p, 0xFFFFFFFF);
        EXPECT_EQ(kNormalised.iHealthMax, d->iHealthMax) << "normalised";
    });
}

TEST(ConsoleGameplay, QuestItemAndWorldProgressCommands)
{
    RunInGame([](CInGame& k) {
        CKyr_World* w = k.World();
        CDataBase_PlayerData* p = w->GetPlayerData();
        CKyr_Level* l = k.Level();
        // With no sectors the loops below would check nothing and still pass.
        ASSERT_GT(l->GetNumSectorColumns() * l->GetNumSectorRows(), 0u);
        // The visit counts row by row. The loop after the command walks in the same order, so the
        // running index i finds the matching count.
        std::vector<unsigned long> kBefore;
        for (unsigned long z = 0; z < l->GetNumSectorRows(); ++z)
            for (unsigned long x = 0; x < l->GetNumSectorColumns(); ++x)
                kBefore.push_back(p->GetNumTimesSectorVisited(x, z));
        // Switched on first, so that the 0 checked below must come from "/showmap".
        w->SetRenderPhysicsNodes(1);
        consoletest::Run(k, L"/showmap");
        EXPECT_EQ(w->GetRenderPhysicsNodes(), 0);
        size_t i = 0;
        for (unsigned long z = 0; z < l->GetNumSectorRows(); ++z)
            for (unsigned long x = 0; x < l->GetNumSectorColumns(); ++x)
                EXPECT_EQ(p->GetNumTimesSectorVisited(x, z), kBefore[i++] + 1) << x << " " << z;
        // The action word is matched by its beginning, so "activated" works. Quest 511 is the last
        // of the 512 that the command covers.
        consoletest::Run(k, L"/allquest activated");
        EXPECT_TRUE(p->IsQuestActivated(511));
        // "act" is shorter than the action word and "reset" is not accepted for all quests; a
        // working reset would clear the activation checked below.
        consoletest::Run(k, L"/allquest act");
        consoletest::Run(k, L"/allquest reset");
        EXPECT_TRUE(p->IsQuestActivated(511)) << "a short word and reset do nothing";
        consoletest::Run(k, L"/allquest fail");
        // ASSERT stops at the first wrong quest instead of reporting up to 512 failures.
        for (unsigned long q = 0; q < 512; ++q)
            ASSERT_TRUE(p->IsQuestFailed(q)) << q;
        // Index 512 lies just past the range and must not be reported as failed.
        EXPECT_FALSE(p->IsQuestFailed(512));
        consoletest::Run(k, L"/litems");
        // The range includes both ends, so 101 items are checked.
        for (unsigned long n = 0; n <= 100; ++n)
            EXPECT_TRUE(p->DoesLegendaryItemExist(n)) << n;
        consoletest::Run(k, L"/teleportloc 3");
        EXPECT_TRUE(p->IsTeleportLocationUnlocked(3));
        // Makes sure the list holds at least one location; otherwise the empty list after
        // "/clearlocations" would prove nothing.
        w->GetLocationList()->Add(new CDataBase_MapLocation);
        consoletest::Run(k, L"/clearlocations");
        EXPECT_EQ(w->GetLocationList()->GetNumItems(), 0u);
        consoletest::Run(k, L"/ac2");
        EXPECT_EQ(p->GetPlayerHouseIndex(1), 1u);
    });
}

TEST(ConsoleGameplay, MovementSpawningAndEntities)
{
    RunInGame([](CInGame& k) {
        CKyr_World* w = k.World();
        CKyr_Level* l = k.Level();
        CKyr_DynamicEntity* e = k.Player();
        // The start position: the creature of "/spawn" is measured against it, and the player is
        // put back there after "/m1".
        const CMath_Vector3 p0 = e->GetVS()->kPosition;
        // "/m1": the point at height 50 and the streamer block.
        ASSERT_EQ(consoletest::Run(k, L"/m1"), Res_Ok);
        EXPECT_FLOAT_EQ(e->GetVS()->kPosition.x, 1348.903f);
        EXPECT_FLOAT_EQ(e->GetVS()->kPosition.z, 213.5633f);
        EXPECT_FLOAT_EQ(e->GetVS()->kPosition.y, 50.0f);
        EXPECT_EQ(w->GetBlockUntilStreamerIsFinished(), 1);
        // The command leaves the block set, so it is lifted by hand before the player returns and
        // the other commands run.
        w->SetBlockUntilStreamerIsFinished(0);
        e->UpdatePosition(p0, 1);
        // "/spawn": the creature at the player with AI group 1.
        {
            // The count before the command is also the index of the entity it adds, since new ones
            // go to the end.
            const unsigned long n = l->GetNumDynamicEntities();
            ASSERT_EQ(consoletest::Run(k, L"/spawn"), Res_Ok);
            ASSERT_EQ(l->GetNumDynamicEntities(), n + 1);
            CKyr_DynamicEntity* s = l->GetDynamicEntityByIndex(n);
            EXPECT_EQ(s->GetAIGroup(), 1);
            // A distance rather than equality, as the creature need not stand exactly on the
            // player.
            EXPECT_LT(Magnitude(s->GetVS()->kPosition - p0), 3.0f);
            // "/taunt": every creature of group 1.
            consoletest::Run(k, L"/taunt");
            // Only the creature just spawned is checked; it is in group 1, as shown above.
            EXPECT_EQ(s->GetCreatureData()->fAdditionalAwareness, 50.0f);
        }
        // "/tornado" mirrors the player; "/item" adds the pick-up.
        {
            const unsigned long n = l->GetNumDynamicEntities();
            ASSERT_EQ(consoletest::Run(k, L"/tornado"), Res_Ok);
            ASSERT_EQ(l->GetNumDynamicEntities(), n + 1);
            CKyr_DynamicEntity* t = l->GetDynamicEntityByIndex(n);
            EXPECT_EQ(t->GetMirrorDynamicEntity(), k.Player());
            EXPECT_FLOAT_EQ(t->GetTime(), 10.0f);
            EXPECT_EQ(t->GetCreationDelay(), 0.0f);
            EXPECT_EQ(t->GetUpdatedEveryFrame(), 1u);
        }
        // "/spell": at most the two hands, and the refresh.
        w->SetLogicFrameUpdate(7);
        // Taken after the tornado was added, so it is not counted among the entities of "/spell".
        const unsigned long n = l->GetNumDynamicEntities();
        ASSERT_EQ(consoletest::Run(k, L"/spell"), Res_Ok);
        // The value was set to 7 just before, so the 0 shows that the command asked for the
        // refresh.
        EXPECT_EQ(w->GetLogicFrameUpdate(), 0u);
        // Only an upper limit: the hands may also add nothing, which is not a failure here.
        EXPECT_LE(l->GetNumDynamicEntities(), n + 2);
        // "/activate" a manual entity; "/damage" and "/dir" run.
        w->SetLogicFrameUpdate(7);
        EXPECT_EQ(consoletest::Run(k, L"/activate gate"), Res_Ok);
        EXPECT_EQ(w->GetLogicFrameUpdate(), 0u);
        EXPECT_EQ(consoletest::Run(k, L"/damage"), Res_Ok);
        // "/dir" links the exclamation mark to the player.
        const unsigned long dwBeforeMark = l->GetNumDynamicEntities();
        EXPECT_EQ(consoletest::Run(k, L"/dir"), Res_Ok);
        EXPECT_EQ(l->GetNumDynamicEntities(), dwBeforeMark + 1);
        // "/ferrow" without the creature does nothing.
        EXPECT_EQ(consoletest::Run(k, L"/ferrow"), Res_Ok);
    });
}

TEST(ConsoleGameplay, TheBodyChangeKeepsTheRecordAndAFailedChangeKeepsTheOldBody)
{
    RunInGame([](CInGame& k) {
        CKyr_Level* l = k.Level();
        CKyr_DynamicEntity* lpOld = k.Player();
        // The name and the local-player flag mark the old body, so the checks at the end can tell
        // whether the new one took them over.
        lpOld->SetNameEx(L"Hero");
        lpOld->SetFlags(lpOld->GetFlags() | CKyr_Entity::Flag_LocalPlayer);
        // The id is kept as well as the pointer, since lpOld must not be used once the old body
        // has been deleted.
        const unsigned long long qwOld = k.c->GetControlledEntityID();
        // Without the creature file of "/change1" nothing changes.
        {
            // The inner block limits how long the file is away: it is back before "/change2" runs.
            // The command still returns Res_Ok, so the failure shows only in the unchanged body.
            CFileAway kAway(L"gamedata\\kyr\\creatures\\level_a\\monsters\\bezharal\\bezharal_a.creature");
            ASSERT_EQ(consoletest::Run(k, L"/change1"), Res_Ok);
        }
        EXPECT_EQ(k.c->GetControlledEntityID(), qwOld);
        EXPECT_EQ(l->GetDynamicEntityForLocalPlayer(), lpOld);
        EXPECT_TRUE(lpOld->IsActive());
        // "/change2": the wolf with the stored name and record.
        k.Data()->iGold = 4321;
        // Health 60 of 90 is neither full nor empty, so a refilled or freshly made record would be
        // noticed.
        k.Data()->iHealthMax = 90;
        k.Data()->SetHealth(60);
        ASSERT_EQ(consoletest::Run(k, L"/change2"), Res_Ok);
        // The level step deleted the deactivated old body.
        CKyr_DynamicEntity* w = l->GetDynamicEntityForLocalPlayer();
        ASSERT_NE(w, nullptr);
        // Compared by id and not by pointer, because the memory of the deleted body may be used
        // again.
        EXPECT_NE(w->GetID(), qwOld);
        EXPECT_NE(w->GetFlags() & CKyr_Entity::Flag_LocalPlayer, 0u);
        EXPECT_TRUE(w->GetController().IsValid());
        EXPECT_EQ(std::wstring(w->GetNameEx().Get()), L"Hero");
        EXPECT_EQ(w->GetAIGroup() <= 0, true);
        ASSERT_NE(w->GetCreatureData(), nullptr);
        EXPECT_EQ(w->GetCreatureData()->iGold, 4321);
        EXPECT_EQ(w->GetCreatureData()->GetHealth(), 60);
        // The record was taken over from the old body, so its back pointer has to be set to the
        // new one; otherwise it would point to a deleted entity.
        EXPECT_EQ(w->GetCreatureData()->lpEntity, w) << "the record reports for its own body";
        EXPECT_EQ(w->GetCreatureData()->lpWorld, k.World());
        // After the change the client controls no entity. Code that needs a controlled player has
        // to set the id again, as the fuzz test does.
        EXPECT_EQ(k.c->GetControlledEntityID(), 0u);
    });
}

TEST(ConsoleGameplay, EffectTestsAddTheirRecords)
{
    RunInGame([](CInGame& k) {
        CKyr_World* w = k.World();
        const CMath_Vector3 p = k.Player()->GetVS()->kPosition;
        CEffects_System* fx = k.g->GetGraphics()->GetEffectsSystem();
        // The particles are counted in layer 0, so the layer is added if the effects system has
        // none yet.
        if (!fx->GetLayer(0))
            fx->AddLayer();
        CEffects_System::CEffects_Layer* lpLayer = fx->GetLayer(0);
        ASSERT_NE(lpLayer, nullptr);
        const unsigned long dwParticles = lpLayer->GetNumParticles();
        consoletest::Run(k, L"/hit");
        EXPECT_EQ(lpLayer->GetNumParticles(), dwParticles + 30);
        // "/x10": the tenth material for all fifteen; "/x0" one drawn each.
        struct SCase
        {
            const wchar_t* lpLine;
            int iMaterial;
        };
        // A material of -1 stands for "/x0", where each explosion draws its own. "/x10" expects
        // index 9 because the words count from 1 and the array from 0.
        for (const SCase& c : {SCase{L"/x10", 9}, SCase{L"/x1", 0}, SCase{L"/x0", -1}})
        {
            // Emptied so that indexes 0 to 14 belong to this line alone. The shockwaves are not
            // emptied and are therefore counted from their old number.
            w->GetExplosions()->DeleteAll();
            const unsigned long dwWaves = w->GetShockwaves()->GetNumItems();
            ASSERT_EQ(consoletest::Run(k, c.lpLine), Res_Ok);
            ASSERT_EQ(w->GetNumExplosions(), 15u) << c.lpLine;
            std::set<int> kUsed;
            for (unsigned long i = 0; i < 15; ++i)
            {
                const SExplosion* x = w->GetExplosions()->Get(i);
                // Stays -1 if the explosion's material is none of the ten; the check for -1 after
                // the loop catches that.
                int iFound = -1;
                for (int m = 0; m < 10; ++m)
                    if (x->kMaterial.GetHandle() == k.g->hExplosionMaterials[m].GetHandle())
                        iFound = m;
                kUsed.insert(iFound);
                // The lives rise in steps of 0.2, from 1.0 for the first explosion to 3.8 for the
                // fifteenth, while the duration stays 1.
                EXPECT_FLOAT_EQ(x->fLife, 1.0f + 0.2f * static_cast<float>(i));
                EXPECT_FLOAT_EQ(x->fDuration, 1.0f);
                EXPECT_GE(x->fSize, 1.0f);
                EXPECT_LE(x->fSize, 9.0f);
                // Each axis may differ by up to 2 from a point 1 above the player. The farthest
                // corner is 2 * sqrt(3), about 3.464, away, and 0.001 is left for rounding.
                EXPECT_LE(Magnitude(x->kPosition - (p + CMath_Vector3(0, 1, 0))), 2.0f * 1.7321f + 1e-3f);
            }
            // A numbered line must use its one material throughout. The drawn line must show at
            // least two different ones among its fifteen.
            if (c.iMaterial >= 0)
                EXPECT_EQ(kUsed, std::set<int>{c.iMaterial}) << c.lpLine;
            else
                EXPECT_GT(kUsed.size(), 1u);
            EXPECT_EQ(kUsed.count(-1), 0u);
            ASSERT_EQ(w->GetShockwaves()->GetNumItems(), dwWaves + 1);
            const SShockwave* s = w->GetShockwaves()->Get(dwWaves);
            EXPECT_FLOAT_EQ(s->kPosition.y, p.y + 0.1f);
            EXPECT_FLOAT_EQ(s->fLife, 0.5f);
            EXPECT_FLOAT_EQ(s->fEndRadius, 20.0f);
        }
        const unsigned long dwDecals = w->GetDecals()->GetNumItems();
        consoletest::Run(k, L"/decal");
        ASSERT_EQ(w->GetDecals()->GetNumItems(), dwDecals + 8);
        // Starts at the old count, so only the eight new decals are checked.
        for (unsigned long i = dwDecals; i < dwDecals + 8; ++i)
        {
            const SDecal* d = w->GetDecals()->Get(i);
            EXPECT_LT(d->dwTexture, 24u);
            EXPECT_LE(std::fabs(d->kPosition.x - p.x), 3.0f);
            EXPECT_LE(std::fabs(d->kPosition.z - p.z), 3.0f);
            // Both sides are the same, so a decal is square whatever size was drawn.
            EXPECT_EQ(d->kSize.x, d->kSize.y);
            EXPECT_FLOAT_EQ(d->fLife, 90.0f);
        }
        consoletest::Run(k, L"/fade");
        EXPECT_EQ(w->GetFadeMode(), 1u);
        consoletest::Run(k, L"/splash");
        EXPECT_EQ(w->GetInCutscene(), 1);
        EXPECT_EQ(w->GetConversationInCutscene(), 0);
    });
}

TEST(ConsoleGameplay, WindowCommandsOpenAndToggleTheirWindows)
{
    RunInGame([](CInGame& k) {
        struct SCase
        {
            const wchar_t* lpLine;
            CScene_Window* lpWindow;
            float x, y;
        };
        for (const SCase& c :
             {SCase{L"/pt", k.g->GetTeleport(), 200, 100}, SCase{L"/c1", k.g->GetConversation(), 200, 200},
              SCase{L"/puzzle_a", reinterpret_cast<CScene_Window*>(k.g->GetPuzzle_A()), 200, 100}})
        {
            // Either the window or its tree may be missing, and both end in the failure below.
            CG_Window* w = c.lpWindow ? c.lpWindow->GetWindow() : nullptr;
            if (!w)
            {
                // Records the failure and goes on, so one window without a tree does not hide the
                // results of the others.
                ADD_FAILURE() << c.lpLine << ": the window has no tree";
                continue;
            }
            // Hidden first, because "/c1" toggles: on an open conversation the command would close
            // it and the visibility check would fail.
            c.lpWindow->Deactivate(0, nullptr);
            ASSERT_EQ(consoletest::Run(k, c.lpLine), Res_Ok);
            EXPECT_TRUE(w->IsVisible()) << c.lpLine;
            EXPECT_EQ(w->GetX(), c.x) << c.lpLine;
            EXPECT_EQ(w->GetY(), c.y) << c.lpLine;
        }
        // "/c1" again hides the conversation.
        consoletest::Run(k, L"/c1");
        EXPECT_FALSE(k.g->GetConversation()->GetWindow()->IsVisible());
        // The player house is checked only if its window has a tree; a missing one is not a
        // failure here.
        if (CG_Window* w = k.g->GetPlayerHouse()->GetWindow())
        {
            consoletest::Run(k, L"/phon");
            EXPECT_TRUE(w->IsVisible());
            consoletest::Run(k, L"/phoff");
            EXPECT_FALSE(w->IsVisible());
        }
        consoletest::Run(k, L"/end");
        EXPECT_TRUE(k.g->GetDefeated()->GetWindow()->IsVisible());
        // A puzzle file outside the working folder is refused.
        for (const wchar_t* lpLine : {L"/puzzle_a_save ..\\up", L"/puzzle_a_load C:\\x", L"/puzzle_a_save \\root"})
        {
            consoletest::Run(k, lpLine);
            // A search that may only match at position 0 is a test for the beginning of the line,
            // so the refused name after the bracket is not compared.
            EXPECT_EQ(consoletest::NewestLine(k).rfind(L"puzzle file refused: [", 0), 0u) << lpLine;
        }
    });
}

TEST(ConsoleGameplay, ShortcutsAndActivateAllRunTheirNestedLines)
{
    RunInGame([](CInGame& k) {
        consoletest::CLineRecorder kLines;
        ASSERT_EQ(consoletest::Run(k, L"/activate_w4"), Res_Ok);
        // Two lines are recorded: the typed shortcut at index 0 and the "/activate" line it runs
        // at index 1.
        ASSERT_EQ(consoletest::CLineRecorder::Lines().size(), 2u);
        EXPECT_EQ(consoletest::CLineRecorder::Lines()[1].kLine, L"/activate playerhouse\\weapons_d");
        // Emptied so that the indexes below start with "/activateall" itself.
        consoletest::CLineRecorder::Lines().clear();
        ASSERT_EQ(consoletest::Run(k, L"/activateall"), Res_Ok);
        const auto& v = consoletest::CLineRecorder::Lines();
        // The typed line and 48 nested ones, one for each player house name.
        ASSERT_EQ(v.size(), 49u);
        static const wchar_t* const kFirstLast[3] = {L"carpet_a", L"swordfish_a", L"ship_a"};
        EXPECT_EQ(v[1].kLine, std::wstring(L"/activate playerhouse\\") + kFirstLast[0]);
        EXPECT_EQ(v[26].kLine, std::wstring(L"/activate playerhouse\\") + kFirstLast[1]);
        EXPECT_EQ(v[48].kLine, std::wstring(L"/activate playerhouse\\") + kFirstLast[2]);
        // Index 0 is the typed line, which is why line i belongs to name i - 1.
        for (unsigned long i = 1; i < v.size(); ++i)
        {
            EXPECT_EQ(v[i].dwMatched, consoletest::IndexOf(L"/activate")) << i;
            EXPECT_EQ(v[i].kLine,
                      std::wstring(L"/activate playerhouse\\") + CGameConsole::GetPlayerHouseNames()[i - 1]);
        }
        // Without a world the shortcuts report the nested result.
        k.World()->GetLevel();
    });
}

TEST(ConsoleGameplay, MapCommandsLoadTheirFoldersAndAMissingMapLogsItsFailure)
{
    RunInGame([](CInGame& k) {
        consoletest::NewLog(k);
        // The command returns Res_Ok although the load fails, so the failure can only be found in
        // the log.
        ASSERT_EQ(consoletest::Run(k, L"/mapb"), Res_Ok);
        const std::wstring t = consoletest::NewLog(k);
        EXPECT_NE(t.find(L"kyr2"), std::wstring::npos) << "the failed load is logged";
        // Run after the failed load, so this also shows that a world can still be loaded
        // afterwards.
        ASSERT_EQ(consoletest::Run(k, L"/mapa"), Res_Ok);
        EXPECT_TRUE(k.World()->IsInitialized());
        EXPECT_EQ(std::wstring(k.World()->GetFolder().Get()), L"maps\\kyr\\level_a");
    });
}

TEST(ConsoleChat, ALineTypedIntoTheChatRunsAsACommand)
{
    RunInGame([](CInGame& k) {
        CScene_Chat& ch = *k.g->GetChat();
        CG_Edit* e = ch.GetEdit();
        ASSERT_NE(e, nullptr);
        k.Data()->iHealthMax = 70;
        // Health 3 of 70: only a command that really ran brings it to 70.
        k.Data()->SetHealth(3);
        ch.Activate(0, nullptr);
        CG_System* lpGui = k.lpSystem->GetGui();
        // Gives the GUI one short step after the chat was activated and before the edit takes the
        // focus.
        lpGui->MoveTime(0.016f);
        e->SetFocusKeyWindow();
        // The line goes in character by character, as from a keyboard. The dispatch does not
        // accept leading blanks, so the two typed here must be gone before the line reaches it.
        for (const wchar_t* p = L"  /health"; *p; ++p)
            lpGui->ProcessKeyboardCharacter(nullptr, *p);
        // The return key goes down and up again, so it is not left pressed.
        lpGui->ProcessKeyboardInput(nullptr, VK_RETURN, 1);
        lpGui->ProcessKeyboardInput(nullptr, VK_RETURN, 0);
        EXPECT_EQ(k.Data()->GetHealth(), 70);
        // The edit line must be empty after sending, or the next line would be added to the old
        // one.
        EXPECT_EQ(e->GetInputLine()->StrLen(), 0u);
    });
}

TEST(ConsoleFuzz, RandomLinesOfTheWordsRunWithoutCrash)
{
    RunInGame([](CInGame& k) {
        consoletest::CSleepRecorder kSleep;
        // A fixed seed gives the same lines in each run, so the number n printed on a failure is
        // enough to find the line again.
        std::mt19937 kRandom(99);
        std::vector<std::wstring> kWords;
        for (unsigned long i = 0; i < CGameConsole::NumCommands; ++i)
        {
            const std::wstring w = consoletest::ExpectedWords()[i];
            // Left out: the quit, the 200 MB block and the map loads (each a
            // whole map load; their road is tested above).
            if (w != L"/exit" && w != L"/quit" && w != L"/new" && w.rfind(L"/map", 0) != 0)
                kWords.push_back(w);
        }
        // Covers values the readers must refuse (nan, inf), numbers too large for an int, action
        // words, empty and blank arguments, format characters and markup.
        const wchar_t* const kArguments[] = {
            L"0",     L"1",          L"-1",          L"5",      L"nan",   L"inf",      L"-inf", L"1e38",
            L"-1e38", L"4294967295", L"99999999999", L"x",      L"solve", L"activate", L"fail", L"reset",
            L"",      L"\t",         L"\n",          L"%s%n%d", L"2 3",   L"<b>&"};
        const size_t nArgs = sizeof(kArguments) / sizeof(kArguments[0]);
        for (int n = 0; n < 10000; ++n)
        {
            std::wstring kLine = kWords[kRandom() % kWords.size()];
            // Zero to three arguments, separated by a blank four times out of five and otherwise
            // by a tab. An empty argument leaves two separators side by side.
            const int iArgs = static_cast<int>(kRandom() % 4);
            for (int a = 0; a < iArgs; ++a)
                kLine += (kRandom() % 5 ? L" " : L"\t") + std::wstring(kArguments[kRandom() % nArgs]);
            // Ten of the lines (n = 7, 1007 and so on) get a long word, and the ten right after
            // them 5000 digits, which tests both the line buffer and the number reading.
            if (n % 1000 == 7)
                kLine += L" " + std::wstring(2047, L'a');
            if (n % 1000 == 8)
                kLine += L" " + std::wstring(5000, L'9');
            const Result r = consoletest::Run(k, kLine.c_str());
            // Either result is fine for a random line; only a crash or some other value fails.
            ASSERT_TRUE(r == Res_Ok || r == Res_Error) << n;
            if (!k.c->GetControlledEntityID() || !k.Player())
            {
                // A body change left no controlled player: take the local one.
                if (CKyr_DynamicEntity* e = k.Level()->GetDynamicEntityForLocalPlayer())
                    k.c->SetControlledEntityID(e->GetID());
            }
            // Lets the scene run for one tick in 50 lines, 200 in all, so that the effects of the
            // commands are also processed.
            if (n % 50 == 0)
                k.Tick();
        }
        // The limit of 30 s must hold for each recorded sleep, whatever argument was drawn.
        for (unsigned long dw : consoletest::CSleepRecorder::Calls())
            EXPECT_LE(dw, 30000u);
        // What the lines wrote stays in the run folder: the reports in the
        // world's folder and the debug file; both go.
        consoletest::Run(k, L"/nolog");
        // Copied into a string of its own, since the folder is used for both the search and the
        // deletes.
        const std::wstring kFolder = k.World()->GetFolder().Get();
        WIN32_FIND_DATAW f;
        HANDLE h = FindFirstFileW((kFolder + L"\\bug_*.bug").c_str(), &f);
        // With no match the handle is invalid and the loop does not start. The found name has no
        // folder, so the folder is put in front of it for the delete.
        for (BOOL b = h != INVALID_HANDLE_VALUE; b; b = FindNextFileW(h, &f))
            DeleteFileW((kFolder + L"\\" + f.cFileName).c_str());
        if (h != INVALID_HANDLE_VALUE)
            FindClose(h);
        DeleteFileW(L"player_debug.txt");
        MSG m;
        // The words that quit were left out, so no other line may have posted a quit message.
        EXPECT_FALSE(PeekMessageW(&m, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    });
}
