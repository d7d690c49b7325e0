// The client's test host: an engine booted on a real window under Xvfb
// (presenting by copy, so the back buffer keeps what a frame drew), and a
// host scene standing in for the in-game scene. The host owns the physics
// system, creates the client as the game's system data does (physics
// system, the engine system as parent, InitalizeScene with a window), then
// becomes its parent: it records every message the client sends and writes
// the map name of message 22 into the client's load-game string. It ticks
// and renders the client with the frame.
//
// Helpers: the English language on the GUI renderer, the small sample level,
// the player placed and creatures around it, real window messages, frames
// under fake clocks, pixels and the sprite renderer's recorded batch.
#pragma once

#include "game_kyr_client_gameclient.h"

#include "ulmex_frame_test_system.h"

#include "ulmex_physics_system.h"

#include "ulmex_kyr_level_entity_dynamic.h"

#include "core_graphics_spriterenderer.h"
#include "core_system_language.h"

#include <algorithm>
#include <cwchar>
#include <string>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace clienttest
{
// One message that reached the host.
struct SMessage
{
    CSys_NodeObject* lpSender;
    unsigned long dwType;
    unsigned long dwParam;
    void* lpData;
};

inline const wchar_t* SmallLevel() { return L"maps\\kyr\\level_small"; }
inline const wchar_t* PlayLevel() { return L"maps\\kyr\\level_a"; }
inline const wchar_t* LanguageFile() { return L"languages\\kyr\\english\\language_reference.txt"; }

class CHostScene : public CEngine_Scene
{
public:
    CPhysics_System kPhysics;
    std::unique_ptr<CKyrClient_Client> lpClient;
    std::vector<SMessage> kMessages;
    CSys_Language kLanguage;
    int bTickClient = 1;

    // The client as the system data makes it; with bPhysics 0 it gets none.
    CKyrClient_Client* MakeClient(int bPhysics = 1)
    {
        lpClient.reset(new CKyrClient_Client);
        lpClient->SetPhysicsSystem(bPhysics ? &kPhysics : nullptr);
        lpClient->SetParent(GetSystem());
        GetSystem()->InitalizeScene(lpClient.get(), 1);
        lpClient->SetParent(this);
        return lpClient.get();
    }
    void DropClient() { lpClient.reset(); }

    Result HandleMessage(CSys_NodeObject* lpSender, unsigned long dwType, unsigned long dwParam, void* lpData) override
    {
        kMessages.push_back({lpSender, dwType, dwParam, lpData});
        if (dwType == 22 && lpClient && lpData)
            lpClient->GetLoadGameFile() = static_cast<const wchar_t*>(lpData);
        return Res_Ok;
    }
    Result Create() override
    {
        Physics_SetApplicationId("");
        if (kLanguage.LoadFromFile(LanguageFile(), 0) == Res_Ok && GetGuiRenderer())
            GetGuiRenderer()->SetLanguage(&kLanguage);
        return Res_Ok;
    }
    Result Destroy() override
    {
        lpClient.reset();
        if (GetGuiRenderer())
            GetGuiRenderer()->SetLanguage(nullptr);
        kPhysics.Destroy();
        Physics_SetApplicationId(nullptr);
        return Res_Ok;
    }
    Result MoveTime(float fStep, DWORD dwTick) override
    {
        return lpClient && bTickClient ? lpClient->MoveTime(fStep, dwTick) : Res_Ok;
    }
    Result Analyze() override { return Res_Ok; }
    Result RenderGraphics(DWORD dwPass, DWORD dwFlags, void* lpData) override
    {
        return lpClient ? lpClient->RenderGraphics(dwPass, dwFlags, lpData) : Res_Ok;
    }
    Result RenderAudio(DWORD, DWORD, void*) override { return Res_Ok; }
    Result Invalidate() override { return lpClient ? lpClient->Invalidate() : Res_Ok; }
    Result Restore() override { return lpClient ? lpClient->Restore() : Res_Ok; }
    Result Activate(DWORD, void*) override { return Res_Ok; }
    Result Deactivate(DWORD, void*) override { return Res_Ok; }
    GuiResult ProcessKeyboardInput(HWND, DWORD, int) override { return Unprocessed; }
    Result HandleSystemMessage(DWORD, DWORD, void*) override { return Res_Ok; }
    Result RenderTooltip(CG_Window*, float) override { return Res_Ok; }

    // The types that reached the host, in order.
    std::vector<unsigned long> Types() const
    {
        std::vector<unsigned long> k;
        for (const SMessage& m : kMessages)
            k.push_back(m.dwType);
        return k;
    }
};

class CHostSystem;
typedef std::function<void(CHostSystem&, CHostScene&)> HostBody;

class CHostSystem : public CEngine_System
{
public:
    HostBody kBody;
    CHostScene* lpHost = nullptr;
    engine_test::CEngineHost* lpEngineHost = nullptr;

    Result OnCreate() override
    {
        lpHost = new CHostScene;
        AddScene(lpHost);
        ActivateScene(0, 0, nullptr);
        if (GetGraphics() && GetGraphics()->GetDevice())
        {
            GetGraphics()->GetPP().SwapEffect = D3DSWAPEFFECT_COPY;
            GetGraphics()->UpdateDevice();
        }
        if (kBody)
            kBody(*this, *lpHost);
        lpHost->DropClient();
        PostQuitMessage(0);
        return Res_Ok;
    }
    Result OnDestroy() override { return Res_Ok; }
    Result OnCustom(unsigned long, unsigned long, void*) override { return Res_Ok; }

    CGraphics_SpriteRenderer* Sprites() { return GetGraphics()->GetSpriteRenderer(); }
    // One frame of the engine (ticks due under the fake clocks, passes).
    void Frame() { MoveTime(); }
    DWORD Pixel(UINT x, UINT y) { return frame_test::ReadBackBufferPixel(*this, x, y); }
    // The run's log so far.
    std::wstring LogText() { return lpEngineHost->LogText(); }
    // One presented frame: cleared to the colour, the body's sprites drawn.
    void Draw(const std::function<void(CGraphics_SpriteRenderer&)>& kBody, DWORD dwClear = 0)
    {
        CGraphics_System* g = GetGraphics();
        g->Clear(dwClear);
        if (g->BeginScene() == Res_Ok)
        {
            Sprites()->Clear();
            kBody(*Sprites());
            Sprites()->Render();
            g->EndScene();
        }
        g->Present();
    }
};

// The scratch log's file, named after the test program: the client's test
// programs share the run folder and run side by side.
inline std::wstring ScratchLogName()
{
    wchar_t lpPath[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, lpPath, MAX_PATH);
    const wchar_t* lpName = wcsrchr(lpPath, L'\\');
    return std::wstring(lpName ? lpName + 1 : lpPath) + L".log.html";
}

// Boots the engine with a w x h client area (graphics and audio) and runs
// the body inside its create hook.
inline void RunClient(unsigned long w, unsigned long h, HostBody kBody, int bAudio = 1)
{
    engine_test::CEngineHost kEngineHost(ScratchLogName().c_str());
    CHostSystem kSystem;
    kSystem.kBody = kBody;
    kSystem.lpEngineHost = &kEngineHost;
    SEngineBootInfo kBoot = engine_test::MakeBootInfo(w, h, 1, bAudio);
    EXPECT_EQ(kSystem.Run(&kBoot), Res_Ok);
}

// A point on the ground of the client's world.
inline CMath_Vector3 OnGround(CKyrClient_Client& c, float x, float z)
{
    CKyr_TerrainHeights::SRaycastInfo k;
    c.GetWorld()->GetTerrainHeights()->GetHeightAtPosition(CMath_Vector3(x, 0.0f, z), &k);
    return CMath_Vector3(x, k.kPosition.y, z);
}

// A creature of the template on the ground at (x, z); null when it cannot
// be made.
inline CKyr_DynamicEntity* SpawnCreature(CKyrClient_Client& c, const wchar_t* lpCreature, float x, float z)
{
    CKyr_Level* lpLevel = c.GetWorld()->GetLevel();
    const unsigned long long qwID = lpLevel->GetUniqueDynamicEntityID();
    CMath_VectorSpace kSpace(CMath_Vector3(1, 0, 0), CMath_Vector3(0, 1, 0), CMath_Vector3(0, 0, 1), OnGround(c, x, z));
    if (lpLevel->AddDynamicEntityFromDataBase(lpCreature, qwID, kSpace) != Res_Ok)
        return nullptr;
    return lpLevel->GetDynamicEntityByID(qwID);
}

// The player: a creature flagged as the local player (0x20) whose
// identifier becomes the client's ControlledEntityID.
inline CKyr_DynamicEntity* PlacePlayer(
    CKyrClient_Client& c, float x, float z,
    const wchar_t* lpCreature = L"gamedata\\kyr\\creatures\\templates\\male_normal.creature")
{
    CKyr_DynamicEntity* lpPlayer = SpawnCreature(c, lpCreature, x, z);
    if (!lpPlayer)
        return nullptr;
    lpPlayer->dwFlags |= CKyr_Entity::Flag_LocalPlayer;
    c.SetControlledEntityID(lpPlayer->GetID());
    return lpPlayer;
}

// Creatures at the distances along +x from the player.
inline std::vector<CKyr_DynamicEntity*> SpawnAround(CKyrClient_Client& c, CKyr_DynamicEntity& kPlayer,
                                                    const std::vector<float>& kDistances, const wchar_t* lpCreature)
{
    std::vector<CKyr_DynamicEntity*> k;
    const CMath_Vector3 p = kPlayer.GetVS()->kPosition;
    for (float d : kDistances)
        k.push_back(SpawnCreature(c, lpCreature, p.x + d, p.z));
    return k;
}

// A real message to the engine's main window, dispatched at once.
inline LRESULT SendWindowMessage(CEngine_System& kSystem, UINT uMessage, WPARAM wParam, LPARAM lParam)
{
    return SendMessageW(kSystem.GetHwnd(0), uMessage, wParam, lParam);
}

// Runs n frames with exactly one tick due each, under the fake clocks.
inline void RunFrames(CEngine_System& kSystem, frame_test::CFakeClocks& kClocks, int n)
{
    for (int i = 0; i < n; ++i)
    {
        kClocks.MakeTicksDue(kSystem, 1);
        kSystem.MoveTime();
        frame_test::Pump();
    }
}

// The channels of a read-back pixel (0x00RRGGBB).
inline int R(DWORD c) { return static_cast<int>((c >> 16) & 0xFF); }
inline int G(DWORD c) { return static_cast<int>((c >> 8) & 0xFF); }
inline int B(DWORD c) { return static_cast<int>(c & 0xFF); }

// The recorded quads of the sprite batch in screen pixels of the current
// view (the renderer stores homogeneous positions shifted by half a pixel):
// every six vertices one quad.
struct SQuad
{
    float x, y, w, h;
    DWORD dwColor; // ARGB
    float u, v;    // the top-left texture coordinate
};
inline std::vector<SQuad> Quads(const CGraphics_SpriteRenderer& kSR)
{
    std::vector<SQuad> k;
    const TArray<SpriteVertex>& v = kSR.GetVertices();
    const float fW = kSR.GetGraphicsSystem()->GetViewWidth(), fH = kSR.GetGraphicsSystem()->GetViewHeight();
    auto Round = [](float f) { return std::round(f * 1000.0f) / 1000.0f; };
    for (unsigned long i = 0; i + 5 < v.GetNumItems(); i += 6)
    {
        float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f, u0 = 1e9f, v0 = 1e9f;
        for (unsigned long j = i; j < i + 6; ++j)
        {
            const float x = (v[j]->x + 1.0f) * 0.5f * fW + 0.5f, y = (1.0f - v[j]->y) * 0.5f * fH + 0.5f;
            x0 = std::min(x0, x);
            y0 = std::min(y0, y);
            x1 = std::max(x1, x);
            y1 = std::max(y1, y);
            u0 = std::min(u0, v[j]->u);
            v0 = std::min(v0, v[j]->v);
        }
        k.push_back({Round(x0), Round(y0), Round(x1 - x0), Round(y1 - y0), v[i]->dwDiffuse, u0, v0});
    }
    return k;
}

// The client's atlas is 2048 texels square: whether a quad's top-left
// texture coordinate is the atlas cell at (cx, cy), and a quad's alpha.
const float kAtlas = 2048.0f;
inline bool IsCut(const SQuad& q, float cx, float cy)
{
    return std::fabs(q.u - cx / kAtlas) < 0.5f / kAtlas && std::fabs(q.v - cy / kAtlas) < 0.5f / kAtlas;
}
inline int Alpha(const SQuad& q) { return static_cast<int>(q.dwColor >> 24); }
} // namespace clienttest
