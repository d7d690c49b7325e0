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
// the player placed, frames under fake clocks, pixels and the sprite
// renderer's recorded batch.
#pragma once

#include "game_kyr_client_gameclient.h"

#include "ulmex_frame_test_system.h"

#include "ulmex_physics_system.h"

#include "core_graphics_spriterenderer.h"
#include "core_system_language.h"

#include <algorithm>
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

// Boots the engine with a w x h client area (graphics and audio) and runs
// the body inside its create hook.
inline void Run(unsigned long w, unsigned long h, HostBody kBody, int bAudio = 1)
{
    engine_test::CEngineHost kEngineHost(L"game_kyr_client_test.html");
    CHostSystem kSystem;
    kSystem.kBody = kBody;
    kSystem.lpEngineHost = &kEngineHost;
    SEngineBootInfo kBoot = engine_test::MakeBootInfo(w, h, 1, bAudio);
    EXPECT_EQ(kSystem.Run(&kBoot), Res_Ok);
}

// The channels of a read-back pixel (0x00RRGGBB).
inline int R(DWORD c) { return static_cast<int>((c >> 16) & 0xFF); }
inline int G(DWORD c) { return static_cast<int>((c >> 8) & 0xFF); }
inline int B(DWORD c) { return static_cast<int>(c & 0xFF); }

// The recorded quads of the sprite batch: every six vertices one quad.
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
    for (unsigned long i = 0; i + 5 < v.GetNumItems(); i += 6)
    {
        float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f, u0 = 1e9f, v0 = 1e9f;
        for (unsigned long j = i; j < i + 6; ++j)
        {
            x0 = std::min(x0, v[j]->x);
            y0 = std::min(y0, v[j]->y);
            x1 = std::max(x1, v[j]->x);
            y1 = std::max(y1, v[j]->y);
            u0 = std::min(u0, v[j]->u);
            v0 = std::min(v0, v[j]->v);
        }
        k.push_back({x0, y0, x1 - x0, y1 - y0, v[i]->dwDiffuse, u0, v0});
    }
    return k;
}
} // namespace clienttest
