// The in-game scene's save-game writer and reader on the sample level: the
// round trip (no reload, the entities' stored forms, the player raised by
// 0.1, time, date, respawn, emitters, the scripts' states with the sample
// counter's count, mana, the preloads, the world's "Level Loaded" event
// raised once); the file's first
// bytes and its difficulty line; a world block without a date; an unknown
// GUID; the map rule; failed writes that keep the old file and thumbnail;
// the thumbnail of the last frame; refused files that leave the game as it
// was; and a seeded fuzz of the reader.
#include "game_test_ingame.h"

#include "game_kyr_client_savegame.h"
#include "game_kyr_client_test_level.h"

#include "ulmex_kyr_creatureemitter.h"
#include "ulmex_kyr_database_creaturemanager.h"
#include "ulmex_kyr_database_playerdata.h"
#include "ulmex_kyr_scripting_values.h"
#include "ulmex_entitymanager_components.h"
#include "ulmex_entitymanager_entity.h"
#include "ulmex_postprocessor.h"

#include "core_file_parser.h"
#include "core_file_saver.h"
#include "core_graphics_system.h"
#include "core_scriptsystem_scriptdata.h"
#include "core_scriptsystem_system.h"
#include "core_test_fuzz.h"

#include <gtest/gtest.h>

#include <cwchar>
#include <functional>
#include <map>
#include <random>

using ingametest::CInGame;
using ingametest::RunInGame;
using clienttest::Exists;
using clienttest::PlainText;
using clienttest::ReadBytes;
using clienttest::Scrambled;
using clienttest::WriteBytes;

namespace
{
const wchar_t* const kSave = L"save\\kyr\\ingame_test.savegame";

void Replace(std::wstring& t, const std::wstring& a, const std::wstring& b)
{
    const size_t i = t.find(a);
    if (i != std::wstring::npos)
        t.replace(i, a.size(), b);
}
// The line of the text that starts (after its tabs) with the key, whole.
std::wstring LineOf(const std::wstring& t, const std::wstring& kKey)
{
    const size_t i = t.find(kKey);
    if (i == std::wstring::npos)
        return L"";
    return t.substr(i, t.find(L"\r\n", i) - i);
}

// What a saver wrote into memory, as text.
std::wstring SavedText(const std::function<void(CFile_Saver&)>& kWrite)
{
    CFile_Parser kMemory;
    CFile_Saver kSaver;
    kSaver.SaveToMemory(&kMemory, 0);
    kWrite(kSaver);
    kSaver.Close();
    return std::wstring(reinterpret_cast<const wchar_t*>(kMemory.GetData()), kMemory.GetSize() / 2);
}

// What a load must leave alone or restore: every dynamic entity's stored
// form by its identifier, every scripted level entity's script state (what
// its objects write for a save game) by its index, the time, the date, the
// respawn point.
struct SWorldState
{
    std::map<unsigned long long, std::wstring> kForms;
    std::map<unsigned long, std::wstring> kScripts;
    std::map<unsigned long long, CMath_Vector3> kPositions;
    float fHour;
    unsigned long dwDate[3];
    CMath_Vector3 vRespawn;
    std::vector<float> kEmitters;

    static SWorldState Of(CInGame& k)
    {
        SWorldState s;
        CKyr_Level* l = k.Level();
        for (unsigned long i = 0; i < l->GetNumDynamicEntities(); ++i)
            if (CKyr_DynamicEntity* e = l->GetDynamicEntityByIndex(i))
            {
                std::wstring t = SavedText([&](CFile_Saver& kSaver) { l->SaveDynamicEntityToSaver(&kSaver, e); });
                // The place apart: a load puts every creature 0.1 higher.
                const size_t i = t.find(L"data: ", t.find(L"addvs:"));
                if (i != std::wstring::npos)
                    t.erase(i, t.find(L"\r\n", i) - i);
                s.kForms[e->GetID()] = t;
                s.kPositions[e->GetID()] = e->GetVS()->kPosition;
            }
        CEngine_ScriptSystem* lpScripts = k.c->GetScriptSystem();
        for (unsigned long i = 0; i < l->GetNumEntities() && lpScripts; ++i)
            if (CEngine_ScriptData* d = l->GetIndexedEntity(i) ? l->GetIndexedEntity(i)->GetScriptData() : nullptr)
                s.kScripts[i] = l->GetIndexedEntity(i)->GetName() + std::wstring(L": ") +
                                SavedText([&](CFile_Saver& kSaver) { lpScripts->SendMessageToObjects(d, 5, 0, &kSaver); });
        CKyr_World* w = k.World();
        s.fHour = w->GetCurrentHour();
        s.dwDate[0] = w->GetCurrentDay();
        s.dwDate[1] = w->GetCurrentMonth();
        s.dwDate[2] = w->GetCurrentYear();
        s.vRespawn = w->GetRespawnPoint();
        for (unsigned long i = 0; i < w->GetAISystem()->GetNumEmitters(); ++i)
            s.kEmitters.push_back(w->GetAISystem()->GetEmitter(i)->fLastKillTime);
        return s;
    }
    // What differs from the other state, or empty.
    std::string Diff(const SWorldState& o, bool bPositions = true) const
    {
        std::string k;
        if (bPositions && kPositions.size() == o.kPositions.size())
            for (const auto& p : kPositions)
            {
                const CMath_Vector3 q = o.kPositions.count(p.first) ? o.kPositions.at(p.first) : CMath_Vector3(0, 0, 0);
                if (p.second.x != q.x || p.second.y != q.y || p.second.z != q.z)
                    k += "entity " + std::to_string(p.first) + " moved; ";
            }
        if (kForms.size() != o.kForms.size())
            k += "entity count " + std::to_string(kForms.size()) + " vs " + std::to_string(o.kForms.size()) + "; ";
        for (const auto& f : kForms)
        {
            auto j = o.kForms.find(f.first);
            if (j == o.kForms.end())
                k += "entity " + std::to_string(f.first) + " missing; ";
            else if (j->second != f.second)
            {
                size_t i = 0;
                while (i < f.second.size() && i < j->second.size() && f.second[i] == j->second[i])
                    ++i;
                const std::wstring a = f.second.substr(i > 40 ? i - 40 : 0, 80), b = j->second.substr(i > 40 ? i - 40 : 0, 80);
                k += "entity " + std::to_string(f.first) + " differs: [" + std::string(a.begin(), a.end()) + "] vs [" +
                     std::string(b.begin(), b.end()) + "]; ";
            }
        }
        if (kScripts != o.kScripts)
            k += "script states; ";
        if (fHour != o.fHour)
            k += "hour; ";
        if (dwDate[0] != o.dwDate[0] || dwDate[1] != o.dwDate[1] || dwDate[2] != o.dwDate[2])
            k += "date; ";
        if (vRespawn.x != o.vRespawn.x || vRespawn.y != o.vRespawn.y || vRespawn.z != o.vRespawn.z)
            k += "respawn; ";
        if (kEmitters != o.kEmitters)
            k += "emitters; ";
        return k;
    }
    bool operator==(const SWorldState& o) const { return Diff(o).empty(); }
};

size_t Loads(CInGame& k) { return k.LogCount(L"Loading World"); }

// The sample level's counter (counter_01): its script counts the seconds
// it is ticked into its first Int and its activations into its second.
struct SCounter
{
    CScript_Int* lpSeconds = nullptr;
    CScript_Int* lpActivations = nullptr;
    std::wstring kGuid;

    static SCounter Of(CInGame& k)
    {
        SCounter c;
        CKyr_Level* l = k.Level();
        for (unsigned long i = 0; i < l->GetNumEntities(); ++i)
        {
            CKyr_Entity* e = l->GetIndexedEntity(i);
            CEngine_ScriptData* d = e && std::wcscmp(e->GetName(), L"counter_01") == 0 ? e->GetScriptData() : nullptr;
            if (!d)
                continue;
            c.lpSeconds = IntAt(d, 1);
            c.lpActivations = IntAt(d, 2);
            wchar_t szGuid[64] = {};
            e->GetGuid().WriteToString(szGuid, 64);
            c.kGuid = szGuid;
        }
        return c;
    }
    static CScript_Int* IntAt(CEngine_ScriptData* d, unsigned long i)
    {
        void* lpSlot = d->GetObjectW(i, nullptr);
        return lpSlot && static_cast<CEngine_ScriptObjectType*>(lpSlot)->GetTypeID() == CScript_Int::dwTypeID
                   ? ScriptObjectFromSlot<CScript_Int>(lpSlot)
                   : nullptr;
    }
    int Seconds() const { return lpSeconds->GetInt(); }
    int Activations() const { return lpActivations->GetInt(); }
};

// The world as the round trip prepares it: a creature, a time, a date, a
// respawn point and an emitter value of their own; the save folder (a run
// folder copied before any save was written has none).
void Prepare(CInGame& k)
{
    CreateDirectoryW(L"save", nullptr);
    CreateDirectoryW(L"save\\kyr", nullptr);
    ASSERT_NE(clienttest::SpawnWithAI(*k.c, clienttest::kMarauder, k.lpPlayer->GetVS()->kPosition.x + 6.0f,
                                        k.lpPlayer->GetVS()->kPosition.z),
              nullptr);
    k.World()->SetCurrentHour(13.5f);
    k.World()->SetCurrentDay(3);
    k.World()->SetCurrentMonth(4);
    k.World()->SetCurrentYear(1580);
    k.World()->SetRespawnPoint(CMath_Vector3(11.0f, 12.0f, 13.0f));
    for (unsigned long i = 0; i < k.World()->GetAISystem()->GetNumEmitters(); ++i)
        k.World()->GetAISystem()->GetEmitter(i)->fLastKillTime = 7.25f + static_cast<float>(i);
}

// The last presented frame in one colour, in the post-processor's target 1.
void FrameOfColour(CInGame& k, DWORD dwColour)
{
    CGraphics_System* g = k.lpSystem->GetGraphics();
    g->Clear(dwColour);
    if (g->BeginScene() == Res_Ok)
        g->EndScene();
    g->Present();
    k.g->GetPostProcessor()->LoadBackBufferInRenderTarget(1);
}

// A creature's tree as text: each entity node's name and local place, each
// mesh's name, model, scale and first colour, depth first.
void TreeText(TNode<CEngine_EntityManager::CEM_Entity>* lpNode, int iDepth, std::wstring& t)
{
    wchar_t sz[256];
    for (; lpNode; lpNode = lpNode->lpNext)
    {
        const CMath_Vector3& p = lpNode->vsLocal.kPosition;
        _snwprintf(sz, 256, L"%d %s (%.4f %.4f %.4f)\n", iDepth, lpNode->GetName(), p.x, p.y, p.z);
        sz[255] = 0;
        t += sz;
        for (auto* m = lpNode->lpMeshes; m; m = m->lpNext)
        {
            const CMath_Color& c = m->clMaterialColor[0];
            _snwprintf(sz, 256, L"%d  mesh %s %p (%.4f %.4f %.4f) (%.3f %.3f %.3f %.3f)\n", iDepth, m->GetName(),
                       static_cast<void*>(m->hModel.IsValid() ? static_cast<CGraphics_Model*>(m->hModel) : nullptr),
                       m->vScale.x, m->vScale.y, m->vScale.z, c.r, c.g, c.b, c.a);
            sz[255] = 0;
            t += sz;
        }
        TreeText(lpNode->lpEntities, iDepth + 1, t);
    }
}
std::map<unsigned long long, std::wstring> Trees(CInGame& k)
{
    std::map<unsigned long long, std::wstring> kTrees;
    CKyr_Level* l = k.Level();
    for (unsigned long i = 0; i < l->GetNumDynamicEntities(); ++i)
        if (CKyr_DynamicEntity* e = l->GetDynamicEntityByIndex(i))
            if (e->lpEntity)
                TreeText(e->lpEntity, 0, kTrees[e->GetID()]);
    return kTrees;
}
} // namespace

TEST(InGameSave, TheRoundTripRestoresTheWorldWithoutAReload)
{
    RunInGame([](CInGame& k) {
        // The counter counts its first seconds of play (before the round
        // trip's creature comes near the player).
        const SCounter kCounter = SCounter::Of(k);
        ASSERT_TRUE(kCounter.lpSeconds && kCounter.lpActivations) << "the sample level has no counter_01";
        for (int i = 0; i < 2000 && kCounter.Seconds() < 2; ++i)
            k.FrameTick();
        ASSERT_GE(kCounter.Seconds(), 2);
        Prepare(k);
        k.World()->SetAutoSaveTimeout(500.0f);
        const int iSeconds = kCounter.Seconds(), iActivations = kCounter.Activations();
        const CMath_Vector3 p = k.lpPlayer->GetVS()->kPosition;
        const SWorldState kBefore = SWorldState::Of(k);
        const unsigned long long qwPlayer = k.lpPlayer->GetID();
        ASSERT_EQ(k.g->_SaveGame(L"round <trip>", kSave), 1);
        EXPECT_EQ(k.World()->GetAutoSaveTimeout(), 0.0f);
        EXPECT_NE(k.LogText().find(L"saved game: [round &lt;trip&gt;][save\\kyr\\ingame_test.savegame]"),
                  std::wstring::npos);
        const std::string kBytes = ReadBytes(kSave);
        ASSERT_GE(kBytes.size(), 2u);
        EXPECT_EQ(kBytes[0], '\x00');
        EXPECT_EQ(kBytes[1], '\x01');
        const std::wstring t = PlainText(kBytes);
        EXPECT_EQ(LineOf(t, L"name:"), L"name: round <trip>");
        EXPECT_EQ(LineOf(t, L"mapfolder:"), L"mapfolder: maps\\kyr\\level_d");
        EXPECT_NE(t.find(L"emitters:"), std::wstring::npos);
        // The counter's entity by its name and GUID, its Ints in its block.
        const std::wstring kCounterLines = t.substr(t.find(L"// counter_01"), 400);
        EXPECT_EQ(LineOf(kCounterLines, L"//"), L"// counter_01");
        EXPECT_EQ(LineOf(kCounterLines, L"addentity:"), L"addentity: " + kCounter.kGuid);
        EXPECT_EQ(LineOf(kCounterLines, L"setdata:"), L"setdata: " + std::to_wstring(iSeconds));
        // The world moves on, then the save comes back.
        kCounter.lpSeconds->Set(iSeconds + 100);
        kCounter.lpActivations->Set(iActivations + 100);
        k.World()->SetCurrentHour(2.0f);
        k.World()->SetCurrentDay(9);
        k.World()->SetRespawnPoint(CMath_Vector3(0.0f, 0.0f, 0.0f));
        for (unsigned long i = 0; i < k.World()->GetAISystem()->GetNumEmitters(); ++i)
            k.World()->GetAISystem()->GetEmitter(i)->fLastKillTime = 0.0f;
        k.lpPlayer->UpdatePosition(p + CMath_Vector3(3.0f, 0.0f, 3.0f), 1);
        k.Data()->fManaUpdateTime = 1.0f;
        const size_t nLoads = Loads(k);
        CDataBase_CreatureManager* lpCreatures = k.World()->GetCreatureManager();
        const unsigned long dwTemplates = lpCreatures->GetNumCreatedTemplates();
        ASSERT_EQ(k.g->_LoadGame(kSave), 1);
        EXPECT_EQ(Loads(k), nLoads) << "the save's own map is not loaded again";
        EXPECT_EQ(k.c->GetMapIndex(), ingametest::kTestLevelIndex);
        EXPECT_NE(k.LogText().find(L"destroying all scripts 2"), std::wstring::npos);
        ASSERT_NE(k.Player(), nullptr);
        EXPECT_EQ(k.lpPlayer->GetID(), qwPlayer);
        const CMath_Vector3 q = k.lpPlayer->GetVS()->kPosition;
        EXPECT_NEAR(q.x, p.x, 1e-3);
        EXPECT_NEAR(q.y, p.y + 0.1f, 1e-3);
        EXPECT_NEAR(q.z, p.z, 1e-3);
        EXPECT_EQ(k.Data()->fManaUpdateTime, 5.0f);
        // The counter's count as saved (its script data stays: the level's
        // entities are not rebuilt).
        EXPECT_EQ(SCounter::Of(k).lpSeconds, kCounter.lpSeconds);
        EXPECT_EQ(kCounter.Seconds(), iSeconds);
        EXPECT_EQ(kCounter.Activations(), iActivations);
        // Every other entity's stored form, the scripts' states, the time,
        // the date, the respawn point and the emitters as saved.
        SWorldState kAfter = SWorldState::Of(k);
        SWorldState kExpected = kBefore;
        kExpected.kForms.erase(qwPlayer);
        kAfter.kForms.erase(qwPlayer);
        EXPECT_EQ(kAfter.kForms.size(), kExpected.kForms.size());
        EXPECT_EQ(kAfter.Diff(kExpected, false), "");
        for (const auto& e : kExpected.kPositions)
            if (e.first != qwPlayer)
            {
                EXPECT_NEAR(kAfter.kPositions[e.first].y, e.second.y + 0.1f, 1e-3) << e.first;
                EXPECT_NEAR(kAfter.kPositions[e.first].x, e.second.x, 1e-3) << e.first;
            }
        // The preloads: every template file present was built again and let
        // go at once.
        int nPresent = 0;
        for (const wchar_t* lpPath : {L"gamedata\\kyr\\creatures\\level_a\\monsters\\kolpia\\kolpia.creature",
                                      L"gamedata\\kyr\\creatures\\level_a\\monsters\\zombie\\crumbling_zombie.creature",
                                      L"gamedata\\kyr\\creatures\\level_a\\monsters\\zombie\\crumbling_zombie_b.creature",
                                      L"gamedata\\kyr\\creatures\\level_a\\monsters\\zombie\\fire_zombie.creature",
                                      L"gamedata\\kyr\\creatures\\level_a\\monsters\\archlich\\archlich_a.creature"})
            nPresent += Exists(lpPath);
        EXPECT_GT(nPresent, 0);
        EXPECT_GE(lpCreatures->GetNumCreatedTemplates(), dwTemplates + static_cast<unsigned long>(nPresent));
        // The load raised the world's "Level Loaded" event: each level
        // entity runs "Entity Activated" once, on the next script tick.
        for (int i = 0; i < 600 && kCounter.Activations() == iActivations; ++i)
            k.FrameTick();
        EXPECT_EQ(kCounter.Activations(), iActivations + 1);
        for (int i = 0; i < 30; ++i)
            k.FrameTick();
        EXPECT_EQ(kCounter.Activations(), iActivations + 1) << "raised once";
        DeleteFileW(kSave);
        DeleteFileW(CKyrClient_SaveGameFile::ThumbnailPath(kSave).c_str());
    });
}

// A load dresses each restored creature on the tree it was spawned with:
// the trees equal what the full rebuild (the world's attachment service)
// makes of the same records, and their records and places stay as loaded.
TEST(InGameSave, LoadedCreaturesTreesEqualTheFullRebuild)
{
    RunInGame([](CInGame& k) {
        Prepare(k);
        ASSERT_EQ(k.g->_SaveGame(L"trees", kSave), 1);
        ASSERT_EQ(k.g->_LoadGame(kSave), 1);
        const std::map<unsigned long long, std::wstring> kLoaded = Trees(k);
        const SWorldState kState = SWorldState::Of(k);
        ASSERT_GE(kLoaded.size(), 2u);
        for (const auto& e : kLoaded)
            ASSERT_EQ(k.World()->UpdateDynamicEntityAttachments(e.first), Res_Ok) << e.first;
        const std::map<unsigned long long, std::wstring> kRebuilt = Trees(k);
        ASSERT_EQ(kRebuilt.size(), kLoaded.size());
        for (const auto& e : kLoaded)
        {
            EXPECT_FALSE(e.second.empty()) << e.first;
            // The rebuilt tree's model handles are the cached ones: equal.
            EXPECT_EQ(kRebuilt.at(e.first), e.second) << e.first;
        }
        EXPECT_EQ(SWorldState::Of(k).Diff(kState), "");
        DeleteFileW(kSave);
        DeleteFileW(CKyrClient_SaveGameFile::ThumbnailPath(kSave).c_str());
    });
}

TEST(InGameSave, TheFileFollowsItsRulesForDifficultyDateAndUnknownEntities)
{
    RunInGame([](CInGame& k) {
        Prepare(k);
        k.World()->GetPlayerData()->SetDifficulty(5);
        ASSERT_EQ(k.g->_SaveGame(L"rules", kSave), 1);
        std::wstring t = PlainText(ReadBytes(kSave));
        EXPECT_EQ(t.find(L"difficulty:"), std::wstring::npos);
        k.World()->GetPlayerData()->SetDifficulty(1);
        ASSERT_EQ(k.g->_SaveGame(L"rules", kSave), 1);
        t = PlainText(ReadBytes(kSave));
        EXPECT_EQ(LineOf(t, L"difficulty:"), L"difficulty: normal");
        // No date in the world block: 17 7 1574.
        std::wstring u = t;
        Replace(u, LineOf(u.substr(u.find(L"world:")), L"date:") + L"\r\n", L"");
        WriteBytes(kSave, Scrambled(u));
        ASSERT_EQ(k.g->_LoadGame(kSave), 1);
        EXPECT_EQ(k.World()->GetCurrentDay(), 17u);
        EXPECT_EQ(k.World()->GetCurrentMonth(), 7u);
        EXPECT_EQ(k.World()->GetCurrentYear(), 1574u);
        EXPECT_EQ(k.World()->GetCurrentHour(), 13.5f);
        // An unknown entity's block is skipped; what follows still applies.
        u = t;
        Replace(u, L"scripts:\r\n\t{\r\n",
                L"scripts:\r\n\t{\r\n\t\taddentity: {00000000-0000-0000-0000-000000000099}\r\n\t\t{\r\n"
                L"\t\t\tcount: 5\r\n\t\t\t{\r\n\t\t\t}\r\n\t\t}\r\n");
        Replace(u, L"daytime: 13.500000", L"daytime: 9.250000");
        ASSERT_NE(u.find(L"000000000099"), std::wstring::npos);
        WriteBytes(kSave, Scrambled(u));
        ASSERT_EQ(k.g->_LoadGame(kSave), 1);
        EXPECT_EQ(k.World()->GetCurrentHour(), 9.25f);
        EXPECT_EQ(k.World()->GetCurrentDay(), 3u);
        DeleteFileW(kSave);
    });
}

// A save whose local player carries another identifier than the one the
// client controls (the player entity made anew since): the load follows the
// flag, so play goes on with the saved player and its record, not with
// whatever entity the old identifier names now.
TEST(InGameSave, TheLoadedLocalPlayerIsTheControlledEntityWithItsRecord)
{
    RunInGame([](CInGame& k) {
        Prepare(k);
        k.Data()->iHealthMax = 69;
        k.Data()->iHealth = 61;
        const unsigned long long qwOld = k.lpPlayer->GetID();
        ASSERT_EQ(k.g->_SaveGame(L"player", kSave), 1);
        std::wstring t = PlainText(ReadBytes(kSave));
        const size_t iFlag = t.find(L"addflag: localplayer");
        ASSERT_NE(iFlag, std::wstring::npos);
        const size_t iId = t.rfind(L"\tid: ", iFlag);
        ASSERT_NE(iId, std::wstring::npos);
        const unsigned long long qwNew = k.Level()->GetUniqueDynamicEntityID() + 100;
        t.replace(iId + 1, t.find(L"\r\n", iId) - iId - 1, L"id: " + std::to_wstring(qwNew));
        WriteBytes(kSave, Scrambled(t));
        ASSERT_EQ(k.g->_LoadGame(kSave), 1);
        EXPECT_EQ(k.c->GetControlledEntityID(), qwNew);
        EXPECT_EQ(k.Level()->GetDynamicEntityByID(qwOld), nullptr);
        ASSERT_NE(k.Player(), nullptr) << "no entity is the controlled one after the load";
        EXPECT_EQ(k.g->GetPlayerEntity(), k.lpPlayer);
        EXPECT_NE(k.lpPlayer->GetFlags() & CKyr_Entity::Flag_LocalPlayer, 0u);
        EXPECT_EQ(k.Data()->GetHealth(), 61);
        EXPECT_EQ(k.Data()->iHealthMax, 69);
        EXPECT_EQ(k.Data()->fManaUpdateTime, 5.0f);
        DeleteFileW(kSave);
        DeleteFileW(CKyrClient_SaveGameFile::ThumbnailPath(kSave).c_str());
    });
}

// A save made two sectors away from where the player stands (the sample
// level's far column, outside the sectors kept around the camera): after
// the load the ticks keep the player in play, where the save put him, and
// the panel keys work on him.
TEST(InGameSave, ASaveMadeFarAwayKeepsThePlayerInPlayAfterTheLoad)
{
    RunInGame([](CInGame& k) {
        Prepare(k);
        const CMath_Vector3 vHome = k.lpPlayer->GetVS()->kPosition;
        const CMath_Vector3 vFar = clienttest::OnGround(*k.c, 130.0f, vHome.z);
        k.lpPlayer->UpdatePosition(vFar, 1);
        ASSERT_EQ(k.g->_SaveGame(L"far", kSave), 1);
        k.lpPlayer->UpdatePosition(vHome, 1);
        k.World()->GetCamera()->SetPosition(vHome);
        k.Ticks(2);
        ASSERT_EQ(k.g->_LoadGame(kSave), 1);
        k.Ticks(3);
        ASSERT_NE(k.Player(), nullptr) << "the loaded player left play at the first ticks";
        EXPECT_NEAR(k.lpPlayer->GetVS()->kPosition.x, vFar.x, 1.0f);
        EXPECT_NEAR(k.lpPlayer->GetVS()->kPosition.z, vFar.z, 1.0f);
        CScene_Window* lpInventory = k.g->GetWindowScene(CScene_Game::Win_Inventory);
        ASSERT_TRUE(lpInventory && lpInventory->GetWindow());
        lpInventory->GetWindow()->Hide();
        EXPECT_EQ(k.g->ExecuteKeyAction(17, nullptr), 1);
        EXPECT_TRUE(lpInventory->GetWindow()->IsVisible());
        DeleteFileW(kSave);
        DeleteFileW(CKyrClient_SaveGameFile::ThumbnailPath(kSave).c_str());
    });
}

TEST(InGameSave, TheMapRuleReloadsOtherMapsAndSetsTheLetterIndex)
{
    ingametest::CLevelCopy kB(L"maps\\kyr\\level_c");
    // The save folder: a run folder copied before any save was written has none.
    CreateDirectoryW(L"save", nullptr);
    CreateDirectoryW(L"save\\kyr", nullptr);
    CreateDirectoryW(L"maps\\test", nullptr);
    ingametest::CLevelCopy kX(L"maps\\test\\x");
    RunInGame([](CInGame& k) {
        ASSERT_EQ(k.g->_SaveGame(L"map", kSave), 1);
        const std::wstring t = PlainText(ReadBytes(kSave));
        struct SCase
        {
            const wchar_t* lpFolder;
            unsigned long dwIndexBefore;
            bool bReload;
            unsigned long dwIndexAfter;
        };
        const SCase kCases[] = {
            {L"maps\\kyr\\level_c", 0, true, 2},
            {L"maps\\test\\x", 1, true, 1},
            {L"maps\\kyr\\level_d", 7, true, 3},
            {L"maps\\kyr\\level_d", 3, false, 3},
        };
        for (const SCase& c : kCases)
        {
            std::wstring u = t;
            Replace(u, L"mapfolder: maps\\kyr\\level_d", std::wstring(L"mapfolder: ") + c.lpFolder);
            WriteBytes(kSave, Scrambled(u));
            k.c->SetMapIndex(c.dwIndexBefore);
            const size_t n = Loads(k);
            ASSERT_EQ(k.g->_LoadGame(kSave), 1) << c.lpFolder;
            EXPECT_EQ(Loads(k) > n, c.bReload) << c.lpFolder;
            EXPECT_EQ(k.c->GetMapIndex(), c.dwIndexAfter) << c.lpFolder;
            EXPECT_TRUE(k.World()->IsInitialized());
            ASSERT_NE(k.Player(), nullptr) << c.lpFolder;
        }
        DeleteFileW(kSave);
    });
    RemoveDirectoryW(L"maps\\test");
}

TEST(InGameSave, RefusedFilesAndMissingPlayersLeaveTheGameAsItWas)
{
    RunInGame([](CInGame& k) {
        Prepare(k);
        ASSERT_EQ(k.g->_SaveGame(L"refused", kSave), 1);
        const std::wstring t = PlainText(ReadBytes(kSave));
        const SWorldState kBefore = SWorldState::Of(k);
        const size_t nLoads = Loads(k);
        std::vector<std::string> kFiles;
        for (const wchar_t* lpFolder : {L"maps\\..\\maps\\kyr\\level_d", L"C:\\maps\\kyr\\level_d",
                                        L"\\maps\\kyr\\level_d", L"maps\\kyr\\no_such_level", L"levels\\kyr\\level_d"})
        {
            std::wstring u = t;
            Replace(u, L"mapfolder: maps\\kyr\\level_d", std::wstring(L"mapfolder: ") + lpFolder);
            kFiles.push_back(Scrambled(u));
        }
        kFiles.push_back(Scrambled(t.substr(t.find(L"playerdata:")))); // no info block
        kFiles.push_back(Scrambled(t.substr(0, t.find(L"creatures:") + 14)));
        kFiles.push_back(std::string("\xFF\xFE") + "plain");
        kFiles.push_back("");
        for (size_t i = 0; i < kFiles.size(); ++i)
        {
            WriteBytes(kSave, kFiles[i]);
            EXPECT_EQ(k.g->_LoadGame(kSave), 0) << i;
            EXPECT_EQ(SWorldState::Of(k).Diff(kBefore), "") << i;
        }
        EXPECT_EQ(k.g->_LoadGame(L"save\\kyr\\no_such.savegame"), 0);
        EXPECT_EQ(Loads(k), nLoads);
        // Without creature data or player the reader refuses at once.
        WriteBytes(kSave, Scrambled(t));
        const unsigned long long qwPlayer = k.c->GetControlledEntityID();
        k.c->SetControlledEntityID(CKyrClient_Client::NoEntity);
        EXPECT_EQ(k.g->_LoadGame(kSave), 0);
        EXPECT_TRUE(SWorldState::Of(k) == kBefore);
        k.c->SetControlledEntityID(qwPlayer);
        // Without a client neither writes nor reads, and both say so.
        CKyrClient_Client* c = k.d->lpClient;
        k.d->lpClient = nullptr;
        EXPECT_EQ(k.g->_SaveGame(L"none", L"save\\kyr\\ingame_none.savegame"), 0);
        EXPECT_FALSE(Exists(L"save\\kyr\\ingame_none.savegame"));
        EXPECT_EQ(k.g->_LoadGame(kSave), 0);
        k.d->lpClient = c;
        DeleteFileW(kSave);
    });
}

TEST(InGameSave, AFailedWriteKeepsTheOldFileAndThumbnailAndTheThumbnailShowsTheFrame)
{
    RunInGame([](CInGame& k) {
        FrameOfColour(k, 0xFF3060C0);
        ASSERT_EQ(k.g->_SaveGame(L"first", kSave), 1);
        const std::wstring kJpg = CKyrClient_SaveGameFile::ThumbnailPath(kSave);
        ASSERT_TRUE(Exists(kJpg));
        // The thumbnail: 320 x 200 near the frame's colour.
        D3DXIMAGE_INFO kInfo = {};
        ASSERT_TRUE(SUCCEEDED(D3DXGetImageInfoFromFileW(kJpg.c_str(), &kInfo)));
        EXPECT_EQ(kInfo.ImageFileFormat, D3DXIFF_JPG);
        EXPECT_EQ(kInfo.Width, 320u);
        EXPECT_EQ(kInfo.Height, 200u);
        IDirect3DSurface9* lpSurface = nullptr;
        ASSERT_TRUE(SUCCEEDED(k.lpSystem->GetGraphics()->GetDevice()->CreateOffscreenPlainSurface(
            320, 200, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &lpSurface, nullptr)));
        ASSERT_TRUE(SUCCEEDED(D3DXLoadSurfaceFromFileW(lpSurface, nullptr, nullptr, kJpg.c_str(), nullptr,
                                                       D3DX_FILTER_NONE, 0, nullptr)));
        D3DLOCKED_RECT r;
        ASSERT_TRUE(SUCCEEDED(lpSurface->LockRect(&r, nullptr, D3DLOCK_READONLY)));
        const DWORD dwPixel = static_cast<const DWORD*>(r.pBits)[100 * (r.Pitch / 4) + 160];
        lpSurface->UnlockRect();
        lpSurface->Release();
        EXPECT_NEAR(clienttest::R(dwPixel), 0x30, 12);
        EXPECT_NEAR(clienttest::G(dwPixel), 0x60, 12);
        EXPECT_NEAR(clienttest::B(dwPixel), 0xC0, 12);
        // Every write position failing in turn: 0, old file and thumbnail.
        const std::string kOld = ReadBytes(kSave), kOldJpg = ReadBytes(kJpg);
        k.World()->SetCurrentHour(4.5f);
        FrameOfColour(k, 0xFFC03030);
        int nFailed = 0;
        for (unsigned long n = 1; n < 100000; ++n)
        {
            CFile_Saver::SetWriteFailureForTests(n);
            const int r = k.g->_SaveGame(L"second", kSave);
            CFile_Saver::SetWriteFailureForTests(0);
            if (r == 1)
                break;
            ++nFailed;
            ASSERT_EQ(ReadBytes(kSave), kOld) << n;
            ASSERT_EQ(ReadBytes(kJpg), kOldJpg) << n;
        }
        EXPECT_GT(nFailed, 0);
        EXPECT_NE(k.LogText().find(L"failed to save game: [second][save\\kyr\\ingame_test.savegame]"),
                  std::wstring::npos);
        EXPECT_NE(ReadBytes(kSave), kOld) << "the last attempt saved";
        // A path that cannot be created: 0 and the log line.
        EXPECT_EQ(k.g->_SaveGame(L"third", L"save\\kyr\\no_folder\\x.savegame"), 0);
        EXPECT_NE(k.LogText().find(L"failed to save game: [third]"), std::wstring::npos);
        DeleteFileW(kSave);
        DeleteFileW(kJpg.c_str());
        // Without a surface in target 1 the save has no thumbnail.
        CEngine_PostProcessor* lpPost = k.g->GetPostProcessor();
        lpPost->GetRT(1)->Destroy();
        EXPECT_EQ(k.g->_SaveGame(L"fourth", kSave), 1);
        EXPECT_TRUE(Exists(kSave));
        EXPECT_FALSE(Exists(kJpg));
        DeleteFileW(kSave);
        // The targets as the boot made them, for the next case on this boot.
        lpPost->Invalidate();
        lpPost->Restore();
        EXPECT_NE(lpPost->GetRT(1)->GetSurface(), nullptr);
    });
}

TEST(InGameSave, FuzzedSavesLoadConsistentlyOrLeaveTheWorldAlone)
{
    RunInGame([](CInGame& k) {
        Prepare(k);
        ASSERT_EQ(k.g->_SaveGame(L"fuzz", kSave), 1);
        const std::wstring kGood = PlainText(ReadBytes(kSave));
        std::vector<fuzztest::Bytes> kSeeds;
        // Our save, cut at every line (every fourth, to bound the run).
        for (size_t i = kGood.find(L"\r\n"), n = 0; i != std::wstring::npos; i = kGood.find(L"\r\n", i + 2), ++n)
            if (n % 4 == 0)
            {
                const std::string s = Scrambled(kGood.substr(0, i + 2));
                kSeeds.push_back(fuzztest::Bytes(s.begin(), s.end()));
            }
        // As many whole saves as cut ones, so that lightly mutated whole
        // saves are read too.
        const std::string kWhole = Scrambled(kGood);
        for (size_t n = kSeeds.size(), i = 0; i < n; ++i)
            kSeeds.push_back(fuzztest::Bytes(kWhole.begin(), kWhole.end()));
        kSeeds.push_back(fuzztest::Wide(kGood)); // not scrambled
        std::vector<fuzztest::Bytes> kFragments;
        for (const std::wstring& f :
             {std::wstring(L"\r\nemitter: 4294967295 1.0\r\n"), std::wstring(L"\r\nmapfolder: maps\\..\\x\r\n"),
              std::wstring(L"\r\nmapfolder: D:\\maps\\x\r\n"), std::wstring(L"\r\nmapfolder: \\maps\\kyr\\level_d\r\n"),
              std::wstring(L"\r\n{\r\n"), std::wstring(L"\r\n}\r\n"), std::wstring(L"\r\nplayerposition: 1e38 -1e38\r\n"),
              std::wstring(L"\r\n") + std::wstring(2048, L'y') + L"\r\n", std::wstring(L"\r\naddentity: {\r\n")})
        {
            const std::string s = Scrambled(f).substr(2);
            kFragments.push_back(fuzztest::Bytes(s.begin(), s.end()));
        }
        fuzztest::CMutator kMutator(9031, kSeeds, kFragments);
        fuzztest::CBounds kBounds(20000); // a mutated folder may name another map to load
        int nLoaded = 0, nRefused = 0;
        for (int i = 0; i < 48; ++i)
        {
            const fuzztest::Bytes b = kMutator.Next();
            WriteBytes(kSave, std::string(b.begin(), b.end()));
            const SWorldState kBefore = SWorldState::Of(k);
            kBounds.Begin();
            const int r = k.g->_LoadGame(kSave);
            kBounds.End(i);
            if (r == 0)
            {
                ++nRefused;
                EXPECT_EQ(SWorldState::Of(k).Diff(kBefore), "") << i;
            }
            else
            {
                ++nLoaded;
                EXPECT_TRUE(k.World()->IsInitialized()) << i;
            }
            // The next input starts from the good game again.
            if (!k.World()->IsInitialized() || !k.Player())
            {
                ASSERT_EQ(k.c->LoadMap(ingametest::TestLevel(), 0), Res_Ok);
                k.c->SetMapIndex(ingametest::kTestLevelIndex);
            }
            if (!k.Player())
            {
                k.lpPlayer = clienttest::PlacePlayer(*k.c, clienttest::HomeSpot().x, clienttest::HomeSpot().z);
                ASSERT_NE(k.lpPlayer, nullptr);
            }
        }
        EXPECT_GT(nLoaded, 0);
        EXPECT_GT(nRefused, 0);
        DeleteFileW(kSave);
    });
}
