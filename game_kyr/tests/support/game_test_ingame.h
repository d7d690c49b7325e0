// The in-game scene's test host: the game's own system object on an engine
// booted on an Xvfb window (presenting by copy), so the real in-game scene
// is scene 2 with its trees, its system data and its physics; then a client
// made by the system data on a copy of the small sample level named
// "maps\kyr\level_d" (map index 3, so that a save of this map loads without
// a reload), the player placed on open ground, fake clocks, and readers of
// the run's log and of the message console's lines.
//
// The scene is ticked directly (the engine's active scene stays the main
// menu unless a test switches). Later in-game tests extend the host.
#pragma once

#include "game_scene_game.h"
#include "game_scene_console.h"
#include "game_system.h"
#include "game_systemdata_client.h"

#include "game_kyr_client_gameclient.h"
#include "game_kyr_client_test_files.h"
#include "game_kyr_client_test_level.h"

#include "ulmex_frame_test_system.h"
#include "ulmex_test_system.h"

#include "ulmex_kyr_database_config.h"
#include "ulmex_kyr_level_entity_dynamic.h"

#include "core_scriptsystem_system.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace ingametest
{
inline const wchar_t* TestLevel() { return L"maps\\kyr\\level_d"; }
const unsigned long kTestLevelIndex = 3;

using clienttest::CLevelCopy;

class CInGameSystem;

struct CInGame
{
    CInGameSystem* lpSystem = nullptr;
    engine_test::CEngineHost* lpHost = nullptr;
    CScene_Game* g = nullptr;
    CSystemData* d = nullptr;
    CKyrClient_Client* c = nullptr;
    CKyr_DynamicEntity* lpPlayer = nullptr;
    frame_test::CFakeClocks* lpClocks = nullptr;

    CKyr_World* World() { return c->GetWorld(); }
    CKyr_Level* Level() { return c->GetWorld()->GetLevel(); }
    // One in-game tick of 16 ms.
    void Tick() { g->MoveTime(0.016f, 0); }
    void Ticks(int n)
    {
        for (int i = 0; i < n; ++i)
            Tick();
    }
    // One tick as the engine's frame runs it: the script system's contexts
    // first (the events raised so far run here), then the scene.
    void FrameTick();
    // The run's log so far: what the scratch log holds is taken (its reader
    // closes it) and the log is opened afresh for what follows.
    std::wstring LogText()
    {
        kLogSoFar += lpHost->kLog.Text();
        lpHost->kLog.kSaver.Save(lpHost->kLog.kPath.c_str(), 0);
        return kLogSoFar;
    }
    std::wstring kLogSoFar;
    size_t LogCount(const std::wstring& kWhat) { return engine_test::CEngineHost::Count(LogText(), kWhat); }
    const std::deque<std::wstring>& ConsoleLines() { return g->GetConsole()->GetLines(); }
    // The player's creature data.
    CDataBase_CreatureData* Data() { return lpPlayer->GetCreatureData(); }
    // The player again after a load (the level's entities were rebuilt).
    CKyr_DynamicEntity* Player()
    {
        lpPlayer = Level()->GetDynamicEntityByID(c->GetControlledEntityID());
        return lpPlayer;
    }
};
typedef std::function<void(CInGame&)> InGameBody;

class CInGameSystem : public CSystem
{
public:
    InGameBody kBody;
    engine_test::CEngineHost* lpHost = nullptr;
    int bWithLevel = 1;

    Result OnCreate() override
    {
        const Result r = CSystem::OnCreate();
        if (GetGraphics() && GetGraphics()->GetDevice())
        {
            GetGraphics()->GetPP().SwapEffect = D3DSWAPEFFECT_COPY;
            GetGraphics()->UpdateDevice();
        }
        if (r == Res_Ok)
            RunBody();
        PostQuitMessage(0);
        return r;
    }

private:
    void RunBody()
    {
        frame_test::CFakeClocks kClocks;
        CInGame k;
        k.lpSystem = this;
        k.lpHost = lpHost;
        k.lpClocks = &kClocks;
        k.d = GetSystemData();
        k.g = static_cast<CScene_Game*>(GetScene(Scene_Game));
        ASSERT_NE(k.g, nullptr);
        CScene_Game::DefeatedShown() = 0;
        if (bWithLevel)
        {
            ASSERT_EQ(k.d->CreateClient(), Res_Ok);
            k.c = k.d->lpClient;
            ASSERT_EQ(k.c->LoadMap(TestLevel(), 0), Res_Ok);
            k.c->SetMapIndex(kTestLevelIndex);
            k.World()->SetBlockUntilStreamerIsFinished(0);
            const CMath_Vector3 p = clienttest::OnGround(*k.c, clienttest::HomeSpot().x, clienttest::HomeSpot().z);
            k.lpPlayer = clienttest::PlacePlayer(*k.c, p.x, p.z);
            ASSERT_NE(k.lpPlayer, nullptr);
            k.Level()->RemoveDynamicEntityAIData(k.lpPlayer);
            k.lpPlayer->Activate();
            k.c->SetCursorBlocked(1);
            k.c->SetParent(k.g);
        }
        kBody(k);
        if (k.d)
            k.d->DeleteClient();
    }
};

inline void CInGame::FrameTick()
{
    if (CEngine_ScriptSystem* lpScripts = lpSystem->GetScriptSystem())
        lpScripts->MoveTime(0.016f);
    Tick();
}

// A crumbling zombie (or the creature of that file) of the given AI group
// three metres beside the player, or null.
inline CKyr_DynamicEntity* AddCreature(CInGame& k, unsigned long dwAIGroup, const wchar_t* lpCreature = nullptr)
{
    CMath_VectorSpace vs = *k.Player()->GetVS();
    vs.kPosition.x += 3.0f;
    const unsigned long long qwID = k.Level()->GetUniqueDynamicEntityID();
    if (k.Level()->AddDynamicEntityFromDataBase(
            lpCreature ? lpCreature : L"gamedata\\kyr\\creatures\\level_a\\monsters\\zombie\\crumbling_zombie.creature",
            qwID, vs) != Res_Ok)
        return nullptr;
    CKyr_DynamicEntity* e = k.Level()->GetDynamicEntityByID(qwID);
    if (e && !e->GetAI())
        k.Level()->CreateDynamicEntityAIData(e);
    if (e)
        e->SetAIGroup(dwAIGroup);
    k.Player();
    return e;
}

// Boots the game's system on a w x h window and runs the body in its create
// hook, with the level and the player unless bWithLevel is 0.
inline void RunInGame(const InGameBody& kBody, int bWithLevel = 1, unsigned long w = 800, unsigned long h = 600)
{
    CKyr_World::ResetProcessWideTickState();
    CLevelCopy kLevel(TestLevel());
    engine_test::CEngineHost kHost(clienttest::ScratchLogName().c_str());
    CInGameSystem kSystem;
    kSystem.kBody = kBody;
    kSystem.lpHost = &kHost;
    kSystem.bWithLevel = bWithLevel;
    SEngineBootInfo kBoot = engine_test::MakeBootInfo(w, h, 1, 1);
    EXPECT_EQ(kSystem.Run(&kBoot), Res_Ok);
}
} // namespace ingametest
