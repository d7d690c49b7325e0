// The client on the small sample level, with a player in the open, fake
// clocks and the camera locked on the player: what the frame, mouse,
// attack and save tests start from.
#pragma once

#include "game_kyr_client_test_host.h"

#include "ulmex_kyr_creatureemitter.h"
#include "ulmex_kyr_database_playerdata.h"
#include "ulmex_kyr_level_nodes.h"

#include "ulmex_physics_system.h"

#include "core_graphics_camera.h"
#include "core_system_keys.h"

#include <gtest/gtest.h>

namespace clienttest
{
const wchar_t* const kMarauder = L"gamedata\\kyr\\creatures\\level_a\\monsters\\combat\\marauder.creature";

struct CClientLevel
{
    CHostSystem* lpSystem = nullptr;
    CHostScene* lpHost = nullptr;
    CKyrClient_Client* c = nullptr;
    CKyr_DynamicEntity* lpPlayer = nullptr;
    CMath_Vector3 vHome;
    frame_test::CFakeClocks* lpClocks = nullptr;

    CKyr_World* World() { return c->GetWorld(); }
    CKyr_Level* Level() { return c->GetWorld()->GetLevel(); }
    // One client tick of 16 ms with the index.
    void Tick(DWORD dwIndex = 0) { c->MoveTime(0.016f, dwIndex); }
    void Ticks(int n)
    {
        for (int i = 0; i < n; ++i)
            Tick();
    }
    unsigned long& Now() { return frame_test::CFakeClocks::dwMilliseconds(); }
    size_t Count(unsigned long dwType) const
    {
        size_t n = 0;
        for (const SMessage& m : lpHost->kMessages)
            n += m.dwType == dwType;
        return n;
    }
    void Place(const CMath_Vector3& p) { lpPlayer->UpdatePosition(OnGround(*c, p.x, p.z), 1); }
    // A stun effect (component 35) that lasts.
    void Stun()
    {
        CKyr_DynamicEntity::EffectNode* e = Level()->CreateDynamicEntityEffectData(lpPlayer);
        ASSERT_NE(e, nullptr);
        e->kEffect.Destroy();
        e->kEffect.kSubEffects[0].dwType = 35;
        e->kEffect.fTime = e->kEffect.fFullTime = -1.0f; // lasts
    }
    void Unstun() { Level()->RemoveDynamicEntityEffectData(lpPlayer); }
    // The camera 8 m behind and 6 m above the point, looking at it.
    void LookAt(const CMath_Vector3& p)
    {
        World()->GetCamera()->LookAt(p + CMath_Vector3(0.0f, 6.0f, -8.0f), p);
        World()->GetCamera()->SetViewport(static_cast<float>(c->GetGraphics()->GetViewWidth()),
                                          static_cast<float>(c->GetGraphics()->GetViewHeight()));
        World()->GetCamera()->SetupCamera();
    }
    // The screen position of a world point under the current camera.
    CMath_Vector3 Screen(const CMath_Vector3& p)
    {
        CGraphics_Camera* k = World()->GetCamera();
        const CMath_Vector3 v = p * (k->GetViewMatrix() * k->GetProjectionMatrix());
        return CMath_Vector3((v.x + 1.0f) * 0.5f * k->GetViewportWidth(), (1.0f - v.y) * 0.5f * k->GetViewportHeight(),
                             0.0f);
    }
    // The mouse over the point (a real mouse message to the engine window).
    void MouseAt(const CMath_Vector3& p)
    {
        const CMath_Vector3 s = Screen(p);
        SendWindowMessage(*lpSystem, WM_MOUSEMOVE, 0, MAKELPARAM(static_cast<int>(s.x), static_cast<int>(s.y)));
        frame_test::Pump();
        c->GetMouse()->SetMousePos(s.x, s.y);
    }
    // A static box of physics at the point (the size is the box's sides).
    void Wall(PhysicsHandle& h, const CMath_Vector3& p, float fSize)
    {
        CPhysics_System* lpPhysics = c->GetPhysicsSystem();
        ASSERT_NE(lpPhysics, nullptr);
        ASSERT_EQ(lpPhysics->AddActor(h, p), Res_Ok);
        h->AddBox(CMath_Vector3(0.0f, 0.0f, 0.0f), fSize, fSize, fSize);
        ASSERT_EQ(h->Create(1), Res_Ok);
        lpPhysics->MoveTime(0.016f, 0, 0);
    }
    GuiResult Gui(DWORD dwType) { return c->HandleMessages(nullptr, nullptr, dwType, 0, nullptr); }
};

// A creature as an emitter spawns it: with AI data, whose group is the
// template's (the marauder's 1: hostile). The plain spawn has no AI data,
// and so no group (-1).
inline CKyr_DynamicEntity* SpawnWithAI(CKyrClient_Client& c, const wchar_t* lpCreature, float x, float z)
{
    CKyr_DynamicEntity* e = SpawnCreature(c, lpCreature, x, z);
    if (e && !c.GetWorld()->GetLevel()->CreateDynamicEntityAIData(e))
        return nullptr;
    return e;
}

// The home spot of the tests: open ground north-west of the river.
inline CMath_Vector3 HomeSpot() { return CMath_Vector3(30.0f, 0.0f, 20.0f); }

// Loads the small level into a new client, places the player at the home
// spot with the camera locked on it, then runs the body.
inline void WithLevel(const std::function<void(CClientLevel&)>& kBody)
{
    CKyr_World::ResetProcessWideTickState();
    RunClient(800, 600, [&](CHostSystem& s, CHostScene& kHost) {
        frame_test::CFakeClocks kClocks;
        CClientLevel k;
        k.lpSystem = &s;
        k.lpHost = &kHost;
        k.lpClocks = &kClocks;
        kHost.bTickClient = 0;
        k.c = kHost.MakeClient();
        ASSERT_EQ(k.c->LoadMap(SmallLevel(), 0), Res_Ok);
        k.World()->SetBlockUntilStreamerIsFinished(0);
        k.vHome = OnGround(*k.c, HomeSpot().x, HomeSpot().z);
        k.lpPlayer = PlacePlayer(*k.c, k.vHome.x, k.vHome.z);
        ASSERT_NE(k.lpPlayer, nullptr);
        k.Level()->RemoveDynamicEntityAIData(k.lpPlayer);
        k.lpPlayer->Activate();
        k.lpPlayer->CreatePhysicsController(k.Level(), 0.5f, 1.0f);
        k.lpPlayer->SetReferenceID(CKyrClient_Client::NoEntity);
        k.World()->SetCameraLockOnPlayer(1);
        k.World()->SetNoControllerMoveTime(0.0f);
        // The graphics system holds the last cursor beyond this engine's
        // texture manager: only the cursor test sets one, and runs last.
        k.c->SetCursorBlocked(1);
        k.LookAt(k.vHome);
        kBody(k);
    });
}
} // namespace clienttest
