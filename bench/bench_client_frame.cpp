// The client's whole frame on the play-size level (maps\kyr\level_a) with
// the player and 30 creatures around it, beside the least such a frame can
// cost, in one run on the same engine, window, device and world (1680 x
// 1050):
// - ours: one client tick, the three graphics passes of RenderGraphics
//   (camera, world, particles, auras, messages, labels), the GUI and the
//   present;
// - the peer: the engine's empty frame (clear, scene, sprites, GUI,
//   present) plus the world's own tick and draws called directly with the
//   camera the client left (MoveTime, Render_SetupScene, Render,
//   RenderMessages).
// Rounds alternate; each side keeps its best (target client / (empty +
// world) <= 1.2). It also prints the share of labels and auras in ours.
#include "bench_clock.h"
#include "bench_engine_boot.h"

#include "game_kyr_client_gameclient.h"

#include "ulmex_kyr_level_entity_dynamic.h"
#include "ulmex_physics_system.h"
#include "ulmex_system.h"

#include "core_graphics_spriterenderer.h"
#include "core_system_init.h"
#include "core_system_streamer.h"

#include "bench_idle_scene.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>

namespace
{
const wchar_t* const kLevel = L"maps\\kyr\\level_a";
const wchar_t* const kCreature = L"gamedata\\kyr\\creatures\\level_a\\monsters\\combat\\marauder.creature";
const wchar_t* const kPlayer = L"gamedata\\kyr\\creatures\\templates\\male_normal.creature";
const int kRounds = 6;
const int kFrames = 40;
const float kStep = 0.016f;

void DrainStreamer(CSys_Streamer* lpStreamer)
{
    for (int i = 0; lpStreamer && lpStreamer->IsBusy() && i < 600; ++i)
    {
        Pump();
        Sleep(50);
    }
}

CMath_Vector3 OnGround(CKyr_World& w, float x, float z)
{
    CKyr_TerrainHeights::SRaycastInfo k;
    w.GetTerrainHeights()->GetHeightAtPosition(CMath_Vector3(x, 0.0f, z), &k);
    return CMath_Vector3(x, k.kPosition.y, z);
}

CKyr_DynamicEntity* Spawn(CKyr_World& w, const wchar_t* lpTemplate, float x, float z)
{
    CKyr_Level* lpLevel = w.GetLevel();
    const unsigned long long qwID = lpLevel->GetUniqueDynamicEntityID();
    CMath_VectorSpace kSpace(CMath_Vector3(1, 0, 0), CMath_Vector3(0, 1, 0), CMath_Vector3(0, 0, 1), OnGround(w, x, z));
    return lpLevel->AddDynamicEntityFromDataBase(lpTemplate, qwID, kSpace) == Res_Ok
               ? lpLevel->GetDynamicEntityByID(qwID)
               : nullptr;
}

class CBenchEngine : public CEngine_System
{
public:
    CPhysics_System kPhysics;

    Result OnCreate() override
    {
        AddScene(new CBenchIdleScene);
        ActivateScene(0, 0, nullptr);
        CGraphics_System* s = GetGraphics();
        if (!s || !s->GetDevice() || kPhysics.Create(CMath_Vector3(0.0f, -9.81f, 0.0f)) != Res_Ok)
        {
            std::printf("no device or physics: the client frame not measured\n");
            PostQuitMessage(0);
            return Res_Ok;
        }
        std::unique_ptr<CKyrClient_Client> lpClient(new CKyrClient_Client);
        lpClient->SetPhysicsSystem(&kPhysics);
        lpClient->SetParent(this);
        InitalizeScene(lpClient.get(), 1);
        if (lpClient->LoadMap(kLevel, 0) == Res_Ok && Populate(*lpClient))
            Measure(*lpClient);
        else
            std::printf("the level or its creatures did not load: the client frame not measured\n");
        lpClient.reset();
        kPhysics.Destroy();
        PostQuitMessage(0);
        return Res_Ok;
    }
    Result OnDestroy() override { return Res_Ok; }
    Result OnCustom(unsigned long, unsigned long, void*) override { return Res_Ok; }

    // The player in the middle of the map, 30 creatures on a ring within
    // label range.
    int Populate(CKyrClient_Client& c)
    {
        CKyr_World& w = *c.GetWorld();
        const CMath_Vector3 vCentre = OnGround(w, 60.0f, 60.0f);
        CKyr_DynamicEntity* lpPlayer = Spawn(w, kPlayer, vCentre.x, vCentre.z);
        if (!lpPlayer)
            return 0;
        lpPlayer->dwFlags |= CKyr_Entity::Flag_LocalPlayer;
        c.SetControlledEntityID(lpPlayer->GetID());
        lpPlayer->Activate();
        lpPlayer->CreatePhysicsController(w.GetLevel(), 0.5f, 1.0f);
        int n = 0;
        for (int i = 0; i < 30; ++i)
        {
            const float a = 6.2831853f * static_cast<float>(i) / 30.0f, r = 6.0f + static_cast<float>(i % 3) * 3.0f;
            if (CKyr_DynamicEntity* e = Spawn(w, kCreature, vCentre.x + r * std::sin(a), vCentre.z + r * std::cos(a)))
            {
                e->GetNameEx() = L"Marauder";
                ++n;
            }
        }
        w.SetCameraLockOnPlayer(1);
        w.SetBlockUntilStreamerIsFinished(0);
        w.GetCamera()->LookAt(vCentre + CMath_Vector3(0.0f, 10.0f, -14.0f), vCentre);
        DrainStreamer(GetStreamer());
        return n == 30;
    }

    void Present(const std::function<void()>& kBody)
    {
        CGraphics_System* s = GetGraphics();
        CGraphics_SpriteRenderer* lpSR = s->GetSpriteRenderer();
        if (s->Clear(0) == Res_Ok && s->BeginScene() == Res_Ok)
        {
            lpSR->Clear();
            kBody();
            GetGui()->Render();
            lpSR->Render();
            s->EndScene();
        }
        s->Present();
        Pump();
    }

    double Ours(CKyrClient_Client& c)
    {
        const double t = Now();
        for (int i = 0; i < kFrames; ++i)
        {
            c.MoveTime(kStep, 0);
            Present([&] {
                for (DWORD p = 0; p < 3; ++p)
                    c.RenderGraphics(p, 0, nullptr);
            });
        }
        return (Now() - t) / kFrames;
    }

    double Peer(CKyrClient_Client& c)
    {
        CKyr_World& w = *c.GetWorld();
        SSceneRenderData kData;
        const double t = Now();
        for (int i = 0; i < kFrames; ++i)
        {
            w.MoveTime(c.GetControlledEntityVS().kPosition, kStep, 1);
            Present([&] {
                w.Render_SetupScene(kData, 0.5f, -1.0f, c.hSkyTexture, w.GetCamera());
                w.Render(kData);
                w.RenderMessages(&kData);
            });
        }
        return (Now() - t) / kFrames;
    }

    // The labels and auras alone, in sprite batches of their own.
    double Overlays(CKyrClient_Client& c)
    {
        CGraphics_SpriteRenderer* lpSR = GetGraphics()->GetSpriteRenderer();
        const double t = Now();
        for (int i = 0; i < kFrames; ++i)
        {
            lpSR->Clear();
            c._RenderGraphics_SelectionAura(2, 0, nullptr);
            c._RenderGraphics_CreatureBars(2, 0, nullptr);
        }
        lpSR->Clear();
        return (Now() - t) / kFrames;
    }

    void Measure(CKyrClient_Client& c)
    {
        Ours(c);
        Peer(c);
        double dOurs = 1e9, dPeer = 1e9, dOverlays = 1e9;
        for (int r = 0; r < kRounds; ++r)
        {
            if (r % 2)
                dPeer = std::min(dPeer, Peer(c));
            dOurs = std::min(dOurs, Ours(c));
            if (r % 2 == 0)
                dPeer = std::min(dPeer, Peer(c));
            dOverlays = std::min(dOverlays, Overlays(c));
        }
        std::printf("client frame %.2f ms, empty frame + world tick and draws %.2f ms (best of %d x %d frames)\n",
                    dOurs * 1000.0, dPeer * 1000.0, kRounds, kFrames);
        std::printf("ratio client / (empty + world)           %8.2f  (target <= 1.2)\n", dOurs / dPeer);
        std::printf("labels and auras %.3f ms, share of the client frame %8.1f %%\n", dOverlays * 1000.0,
                    100.0 * dOverlays / dOurs);
    }
};
} // namespace

int main()
{
    return BenchRunEngine<CBenchEngine>(L"bench_client_frame", 1680, 1050, "the client frame");
}
