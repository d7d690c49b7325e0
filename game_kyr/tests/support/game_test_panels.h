// Helpers of the panel tests on the in-game host: engine frames, a real
// click through the GUI (and the engine's mouse tracker), waiting for a
// streamed texture, drawing a sprite batch onto a cleared back buffer and
// reading its pixels.
#pragma once

#include "game_test_ingame.h"

#include "core_ggui_system.h"
#include "core_ggui_window.h"
#include "core_graphics_spriterenderer.h"
#include "core_graphics_system.h"
#include "core_system_keys.h"
#include "core_test_graphics.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace paneltest
{
using ingametest::CInGame;

inline void Frames(CInGame& k, int n)
{
    for (int i = 0; i < n; ++i)
    {
        k.lpClocks->MakeTicksDue(*k.lpSystem, 1);
        k.lpSystem->MoveTime();
        frame_test::Pump();
    }
}

inline void MouseAt(CInGame& k, float x, float y)
{
    k.lpSystem->GetGui()->SetMousePos(x, y);
    k.lpSystem->GetMouse()->SetMousePos(x, y);
}

// A press and release of the left button at (x, y).
inline void ClickAt(CInGame& k, float x, float y)
{
    CG_System* lpGui = k.lpSystem->GetGui();
    MouseAt(k, x, y);
    lpGui->MoveTime(0.016f);
    lpGui->PressLMB();
    lpGui->MoveTime(0.016f);
    lpGui->ReleaseLMB();
    lpGui->MoveTime(0.016f);
}

inline void Click(CInGame& k, CG_Window* b)
{
    ClickAt(k, b->GetScreenX() + b->GetWidth() / 2, b->GetScreenY() + b->GetHeight() / 2);
}

template <class H> bool WaitFor(CInGame& k, H& h)
{
    for (int i = 0; i < 500 && !(h.IsValid() && h->GetWidth()); ++i)
        Frames(k, 1);
    return h.IsValid() && h->GetWidth() > 0;
}

template <class F> std::vector<unsigned long> Draw(CInGame& k, F&& kFill, int* w, int* h)
{
    CGraphics_System* g = k.lpSystem->GetGraphics();
    CGraphics_SpriteRenderer* lpSR = g->GetSpriteRenderer();
    g->Clear(0xFF404040);
    if (g->BeginScene() == Res_Ok)
    {
        lpSR->Clear();
        lpSR->SetRenderState(CGraphics_SpriteRenderer::RDS_ZWrite, 0);
        lpSR->SetRenderState(CGraphics_SpriteRenderer::RDS_AlphaBlend, 1);
        lpSR->SetRenderState(CGraphics_SpriteRenderer::RDS_BlendMode, 1);
        kFill();
        lpSR->Render();
        lpSR->Clear();
        g->EndScene();
    }
    g->Present();
    return graphics_test::ReadBackBuffer(g->GetDevice(), w, h);
}

inline unsigned long At(const std::vector<unsigned long>& px, int w, int x, int y)
{
    return px[size_t(y) * w + x] & 0xFFFFFF;
}

// The largest channel difference of two colours.
inline int Near(unsigned long a, unsigned long b)
{
    int d = 0;
    for (int s = 0; s < 24; s += 8)
        d = std::max(d, std::abs(static_cast<int>((a >> s) & 255) - static_cast<int>((b >> s) & 255)));
    return d;
}

// Pixels near the colour in a rectangle.
inline int CountNear(const std::vector<unsigned long>& px, int w, int h, int x0, int y0, int cw, int ch,
                     unsigned long c, int iTolerance)
{
    int n = 0;
    for (int y = std::max(0, y0); y < y0 + ch && y < h; ++y)
        for (int x = std::max(0, x0); x < x0 + cw && x < w; ++x)
            n += Near(At(px, w, x, y), c) <= iTolerance;
    return n;
}
} // namespace paneltest
