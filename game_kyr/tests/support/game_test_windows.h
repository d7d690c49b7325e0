// The window host of the in-game window tests. It hosts a window scene the
// way the in-game scene does (initialised as a scene without a window of its
// own, its parent set, its tree in the desktop, InitGui, system message 0
// with the game's system data, the held and mouse-over item records), records
// every report the window sends its parent (sender, type, param and, for the
// types a test names, a copy of the data), drives real input through the GUI
// (CG_System) and the engine's mouse tracker, and reads back the back buffer
// and the sprite batch.
//
// Two set-ups: on the in-game host (an engine under Xvfb, the game's system
// data with a client on the small sample level and the player placed), or a
// GUI without a device (an input system and a tree renderer of its own, no
// system data, nothing drawn).
//
// Windows of the real in-game scene can be adopted: their reports come to the
// host until it ends, when their parent is the scene again. Windows the host
// made are closed (hidden, destroyed, their trees removed) when it ends.
// Later window tests extend the host.
#pragma once

#include "game_test_ingame.h"
#include "game_test_panels.h"

#include "game_scene_gamewindow.h"
#include "game_item_records.h"

#include "core_ggui_renderer.h"
#include "core_ggui_system.h"
#include "core_ggui_window.h"
#include "core_graphics_spriterenderer.h"
#include "core_graphics_system.h"
#include "core_system_nodeobject.h"
#include "core_test_graphics.h"

#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace ingametest
{
class CTestWindowHost : public CSys_NodeObject
{
public:
    // One report as the window sent it to its parent.
    struct SReport
    {
        CSys_NodeObject* lpSender = nullptr;
        unsigned long dwType = 0;
        unsigned long dwParam = 0;
        int bData = 0;                   // the data pointer was not null
        std::wstring kText;              // the data as text, for the types named text
        std::vector<unsigned char> kBytes; // a copy of the data, for the types named with a record
        template <class T> T As() const
        {
            T t{};
            if (kBytes.size() == sizeof(T))
                std::memcpy(&t, kBytes.data(), sizeof(T));
            return t;
        }
    };
    // The back buffer read back (0x00RRGGBB).
    struct SPixels
    {
        int w = 0, h = 0;
        std::vector<unsigned long> px;
        unsigned long At(int x, int y) const { return paneltest::At(px, w, x, y); }
        int CountNear(int x0, int y0, int cw, int ch, unsigned long c, int iTolerance) const
        {
            return paneltest::CountNear(px, w, h, x0, y0, cw, ch, c, iTolerance);
        }
    };
    // One vertex of the sprite batch on the screen.
    struct SPoint
    {
        float x, y;
        unsigned long dwDiffuse;
    };
    // What one drawing call put into the sprite batch.
    struct SBatch
    {
        unsigned long dwCommands = 0;
        unsigned long dwVertices = 0;
        unsigned long dwVisibleVertices = 0; // alpha above 0
        std::vector<SPoint> kPoints;         // screen positions
    };

    // On the in-game host: the game's system data and its scene's desktop.
    explicit CTestWindowHost(CInGame& k) : lpGame(&k), lpGui(k.lpSystem->GetGui()), lpDesktop(k.g->GetDesktop()) {}
    // A GUI without a device: an 800 x 600 desktop, no system data.
    CTestWindowHost() : kOwnGui(new SOwnGui), lpGui(&kOwnGui->kGui), lpDesktop(kOwnGui->kGui.GetDesktopWindow()) {}
    ~CTestWindowHost() override { CloseAll(); }
    CTestWindowHost(const CTestWindowHost&) = delete;
    CTestWindowHost& operator=(const CTestWindowHost&) = delete;

    CG_System* Gui() const { return lpGui; }
    CG_Window* Desktop() const { return lpDesktop; }
    CSystemData* SystemData() const { return lpGame ? lpGame->d : nullptr; }

    // ---- Hosting ---------------------------------------------------------------
    // A new window of class W bound to lpTree (a tree under the desktop that
    // the host removes when the window closes; null is legal).
    template <class W> W& Host(CG_Window* lpTree)
    {
        W* w = new W;
        Bind(w, lpTree, 1);
        return *w;
    }
    // A new window of class W bound to the first tree of the layout file
    // (a full path, such as CScene_Game::GetLayoutPath's), loaded into the
    // desktop by the GUI's tree renderer.
    template <class W> W& HostLayout(const wchar_t* lpPath) { return Host<W>(LoadTree(lpPath)); }
    // A window of the real in-game scene: its reports come to the host.
    template <class W> W& Adopt(W& w)
    {
        kAdopted.push_back({&w, w.GetParent()});
        w.SetParent(this);
        return w;
    }
    // Hides, destroys and deletes a window the host made, removing its tree.
    void Close(CScene_GameWindow& w)
    {
        for (size_t i = 0; i < kHosted.size(); ++i)
            if (kHosted[i].lpWindow == &w)
            {
                CloseHosted(kHosted[i]);
                kHosted.erase(kHosted.begin() + i);
                return;
            }
    }
    // The tree the layout file adds to the desktop, or null.
    CG_Window* LoadTree(const wchar_t* lpPath)
    {
        CG_Renderer* lpRenderer = lpGame ? lpGame->lpSystem->GetGuiRenderer() : &kOwnGui->kRenderer;
        const unsigned long n = lpDesktop->GetNumChildren();
        if (lpRenderer)
            lpRenderer->CreateControlTreeFromFile(lpDesktop, lpPath);
        return lpDesktop->GetNumChildren() > n ? lpDesktop->GetControlFromIndex(lpDesktop->GetNumChildren() - 1)
                                               : nullptr;
    }
    // The held and mouse-over records the host hands to item windows.
    unsigned long dwHeldIndex = CItemRecordUser::NoSlot, dwHeldKind = CItemRecordUser::NoSlot;
    unsigned long dwMouseOverIndex = CItemRecordUser::NoSlot, dwMouseOverKind = CItemRecordUser::NoSlot;

    // ---- Reports ---------------------------------------------------------------
    std::vector<SReport> kReports;
    // Reports of that type keep their data as text.
    void CopyReportText(unsigned long dwType)
    {
        kCopies[dwType] = [](SReport& r, const void* p) { r.kText = static_cast<const wchar_t*>(p); };
    }
    // Reports of that type keep a copy of their data as a T.
    template <class T> void CopyReportData(unsigned long dwType)
    {
        kCopies[dwType] = [](SReport& r, const void* p) {
            const unsigned char* b = static_cast<const unsigned char*>(p);
            r.kBytes.assign(b, b + sizeof(T));
        };
    }
    // The reports' types in order.
    std::vector<unsigned long> ReportTypes() const
    {
        std::vector<unsigned long> k;
        for (const SReport& r : kReports)
            k.push_back(r.dwType);
        return k;
    }
    Result HandleMessage(CSys_NodeObject* lpSender, unsigned long dwType, unsigned long dwParam, void* lpData) override
    {
        SReport r;
        r.lpSender = lpSender;
        r.dwType = dwType;
        r.dwParam = dwParam;
        r.bData = lpData != nullptr;
        const auto c = kCopies.find(dwType);
        if (lpData && c != kCopies.end())
            c->second(r, lpData);
        kReports.push_back(r);
        return Res_Ok;
    }

    // ---- Input -----------------------------------------------------------------
    // The GUI's pointer and the engine's tracker at (x, y), one GUI step.
    void MouseAt(float x, float y)
    {
        lpGui->SetMousePos(x, y);
        if (lpGame)
            lpGame->lpSystem->GetMouse()->SetMousePos(x, y);
        Step();
    }
    // A press and release of the left (or right) button at (x, y).
    void ClickAt(float x, float y, int bRight = 0)
    {
        MouseAt(x, y);
        bRight ? lpGui->PressRMB() : lpGui->PressLMB();
        Step();
        bRight ? lpGui->ReleaseRMB() : lpGui->ReleaseLMB();
        Step();
    }
    // A click in the middle of the control.
    void Click(CG_Window* c, int bRight = 0)
    {
        ClickAt(c->GetScreenX() + c->GetWidth() / 2, c->GetScreenY() + c->GetHeight() / 2, bRight);
    }
    // A key pressed and released through the GUI.
    void Key(unsigned long dwKey)
    {
        lpGui->ProcessKeyboardInput(nullptr, dwKey, 1);
        lpGui->ProcessKeyboardInput(nullptr, dwKey, 0);
    }
    // Characters typed through the GUI (to the control with the key focus).
    void Type(const wchar_t* lpText)
    {
        for (const wchar_t* p = lpText; *p; ++p)
            lpGui->ProcessKeyboardCharacter(nullptr, *p);
    }
    // The GUI's own step (fades, hover, clicks).
    void Step(float fSeconds = 0.016f) { lpGui->MoveTime(fSeconds); }

    // ---- Frames and reading back -----------------------------------------------
    // Engine frames (ticks, the active scene drawn and presented).
    void Frames(int n)
    {
        if (lpGame)
            paneltest::Frames(*lpGame, n);
    }
    // The in-game scene active (its windows in the GUI); the main menu again
    // when the host ends.
    void Play()
    {
        if (lpGame && !bPlaying)
            lpGame->lpSystem->ActivateScene(CSystem::Scene_Game, 1, nullptr);
        bPlaying = 1;
    }
    // Waits (in engine frames, at most 500) until the texture has its size.
    template <class H> bool WaitFor(H& h) { return lpGame && paneltest::WaitFor(*lpGame, h); }
    SPixels BackBuffer() const
    {
        SPixels p;
        if (lpGame)
            p.px = graphics_test::ReadBackBuffer(Graphics()->GetDevice(), &p.w, &p.h);
        return p;
    }
    // What kDraw puts into the sprite batch drawn alone onto a back buffer
    // cleared to 0x404040, read back.
    template <class F> SPixels Drawn(F&& kDraw) const
    {
        SPixels p;
        if (lpGame)
            p.px = paneltest::Draw(*lpGame, kDraw, &p.w, &p.h);
        return p;
    }
    // The sprite batch that kDraw fills (cleared before and after).
    template <class F> SBatch Batch(F&& kDraw) const
    {
        SBatch b;
        CGraphics_SpriteRenderer* lpSR = lpGame ? Graphics()->GetSpriteRenderer() : nullptr;
        if (!lpSR)
            return b;
        lpSR->Clear();
        kDraw();
        b.dwCommands = lpSR->GetCommands().GetNumItems();
        const TArray<SpriteVertex>& v = lpSR->GetVertices();
        b.dwVertices = v.GetNumItems();
        for (unsigned long i = 0; i < v.GetNumItems(); ++i)
        {
            D3DXVECTOR3 p;
            Graphics()->HomoToScreen(p, v[i]->x, v[i]->y, 0.0f);
            b.kPoints.push_back({p.x, p.y, v[i]->dwDiffuse});
            b.dwVisibleVertices += (v[i]->dwDiffuse >> 24) != 0;
        }
        lpSR->Clear();
        return b;
    }

private:
    struct SOwnGui
    {
        SOwnGui()
        {
            kGui.GetDesktopWindow()->SetPosition(0, 0, 800, 600);
            kRenderer.Create(nullptr, nullptr, &kGui);
        }
        ~SOwnGui() { kRenderer.Destroy(); }
        CG_System kGui;
        CG_Renderer kRenderer;
    };
    struct SHosted
    {
        CScene_GameWindow* lpWindow;
        CG_Window* lpTree;
    };
    struct SAdopted
    {
        CScene_GameWindow* lpWindow;
        CSys_NodeObject* lpParent;
    };

    CGraphics_System* Graphics() const { return lpGame->lpSystem->GetGraphics(); }

    void Bind(CScene_GameWindow* w, CG_Window* lpTree, int bOwnTree)
    {
        kHosted.push_back({w, bOwnTree ? lpTree : nullptr});
        if (lpGame)
            lpGame->lpSystem->InitalizeScene(w, 0);
        w->SetParent(this);
        if (CItemRecordUser* u = dynamic_cast<CItemRecordUser*>(w))
        {
            u->SetHeldItemRecord(&dwHeldIndex, &dwHeldKind);
            u->SetMouseOverItemRecord(&dwMouseOverIndex, &dwMouseOverKind);
        }
        w->InitGui(lpTree);
        w->HandleSystemMessage(0, 0, SystemData());
    }
    void CloseHosted(const SHosted& h)
    {
        h.lpWindow->Deactivate(0, nullptr);
        h.lpWindow->Destroy();
        if (h.lpTree && h.lpTree->GetParent())
            h.lpTree->GetParent()->RemoveControlByAddress(h.lpTree);
        delete h.lpWindow;
    }
    void CloseAll()
    {
        if (lpGame)
            Graphics()->GetSpriteRenderer()->Clear();
        for (const SHosted& h : kHosted)
            CloseHosted(h);
        kHosted.clear();
        for (const SAdopted& a : kAdopted)
            a.lpWindow->SetParent(a.lpParent);
        kAdopted.clear();
        if (lpGame && bPlaying)
            lpGame->lpSystem->ActivateScene(CSystem::Scene_MainMenu, 0, nullptr);
        bPlaying = 0;
    }

    CInGame* lpGame = nullptr;
    std::unique_ptr<SOwnGui> kOwnGui;
    CG_System* lpGui;
    CG_Window* lpDesktop;
    std::vector<SHosted> kHosted;
    std::vector<SAdopted> kAdopted;
    std::map<unsigned long, std::function<void(SReport&, const void*)>> kCopies;
    int bPlaying = 0;
};
} // namespace ingametest
