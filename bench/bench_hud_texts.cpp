// The HUD's text windows and ambient sets in the in-game scene under the
// game's own system object (small sample level, 800 x 600):
//  - the text display's SetText of a 5,000-character introduction (title,
//    layout, the list's re-measure, the picture from the texture cache)
//    beside CGraphics_FormattedText::Create of the same text. Target:
//    create / SetText >= 0.8.
//  - its RenderText per frame beside RenderFormattedTextFaded of the same
//    layout (both into the sprite batch). Target >= 0.9.
//  - the tip window's LayoutTip beside the bare layout of the same text in
//    the same rectangle. Target >= 0.9.
//  - the three ambient sets advanced for 100,000 ticks of 16 ms each: time
//    per tick. Target below 1 us.
// Best of five rounds, alternating which goes first.
#include "bench_clock.h"
#include "bench_engine_boot.h"

#include "game_audio_ambient.h"
#include "game_hud_text.h"
#include "game_scene_game.h"
#include "game_scene_textdisplay.h"
#include "game_scene_tooltipwindow.h"
#include "game_system.h"
#include "game_systemdata_client.h"

#include "game_kyr_client_gameclient.h"

#include "core_ggui_renderer.h"
#include "core_ggui_system.h"
#include "core_ggui_window.h"
#include "core_graphics_font.h"
#include "core_graphics_formattedtext.h"
#include "core_graphics_spriterenderer.h"
#include "core_graphics_system.h"
#include "core_graphics_texture.h"
#include "core_math_tables.h"
#include "core_system_language.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>

namespace
{
const wchar_t* const kLevel = L"maps\\kyr\\level_small";
const int kRounds = 5;

double Best(int n, const std::function<void()>& f) { return SecondsPerStep(n, f, 0, kRounds); }

// Two measurements, alternating which runs first; best of the rounds.
void Pair(int n, const std::function<void()>& a, const std::function<void()>& b, double& da, double& db)
{
    da = db = 1e9;
    for (int r = 0; r < kRounds; ++r)
    {
        const bool bFirst = r % 2 == 0;
        const double x = Best(1, [&] {
            for (int i = 0; i < n; ++i)
                (bFirst ? a : b)();
        });
        const double y = Best(1, [&] {
            for (int i = 0; i < n; ++i)
                (bFirst ? b : a)();
        });
        (bFirst ? da : db) = std::min(bFirst ? da : db, x / n);
        (bFirst ? db : da) = std::min(bFirst ? db : da, y / n);
    }
}

std::wstring LongIntro()
{
    std::wstring s;
    const wchar_t* const kWords[] = {L"the ", L"old ", L"keep ", L"above ", L"ford ", L"has ", L"fallen; ",
                                     L"<color:#FFFFD080>raiders<reset> ", L"roam ", L"hills. "};
    for (int i = 0; s.size() < 5000; ++i)
        s += kWords[(i * 7) % 10];
    s.resize(5000);
    return s;
}

class CBenchTexts : public CSystem
{
public:
    Result OnCreate() override
    {
        const Result r = CSystem::OnCreate();
        Math_InitLookupTables();
        CScene_Game* g = static_cast<CScene_Game*>(GetScene(Scene_Game));
        CSystemData* d = GetSystemData();
        if (r != Res_Ok || !g || !d || d->CreateClient() != Res_Ok || d->lpClient->LoadMap(kLevel, 0) != Res_Ok)
            std::printf("the game or the sample level did not start: the HUD texts not measured\n");
        else
        {
            d->lpClient->SetParent(g);
            d->lpClient->GetWorld()->SetBlockUntilStreamerIsFinished(0);
            ActivateScene(Scene_Game, 1, nullptr);
            Measure(*g);
        }
        ActivateScene(Scene_MainMenu, 0, nullptr);
        if (d)
            d->DeleteClient();
        PostQuitMessage(0);
        return Res_Ok;
    }

private:
    // One frame of the scene and the GUI (the streamed font arrives).
    void Frame(CScene_Game& g)
    {
        g.MoveTime(0.016f, 0);
        GetGui()->MoveTime(0.016f);
        CGraphics_System* s = GetGraphics();
        if (s->Clear(0) == Res_Ok && s->BeginScene() == Res_Ok)
        {
            s->GetSpriteRenderer()->Clear();
            GetGui()->Render();
            s->GetSpriteRenderer()->Render();
            s->EndScene();
        }
        s->Present();
        MSG m;
        while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageW(&m);
    }
    void Measure(CScene_Game& g)
    {
        CScene_TextDisplay& t = *g.GetTextDisplay();
        CScene_TooltipWindow& w = *g.GetTooltipWindow();
        CSys_Language* lpLanguage = GetGuiRenderer() ? GetGuiRenderer()->GetLanguage() : nullptr;
        CSys_String* lpIntro = lpLanguage ? lpLanguage->GetText(CScene_TextDisplay::IntroTextKey) : nullptr;
        CGraphics_Font* lpFont = t.hFont;
        for (int i = 0; i < 600 && !(lpFont && lpFont->GetTexture()->GetTexture()); ++i)
        {
            Frame(g);
            lpFont = t.hFont;
        }
        if (!lpIntro || !lpFont || !t.lpList || !w.GetWindow())
        {
            std::printf("no language, font, list or tip window: the HUD texts not measured\n");
            return;
        }
        const std::wstring kText = LongIntro();
        *lpIntro = kText.c_str();
        t.SetText(CScene_TextDisplay::IntroTitleKey, CScene_TextDisplay::IntroTextKey, CScene_TextDisplay::IntroPicture);
        CGraphics_FormattedText kBare;
        double dSet = 0.0, dCreate = 0.0;
        Pair(
            20,
            [&] {
                t.SetText(CScene_TextDisplay::IntroTitleKey, CScene_TextDisplay::IntroTextKey,
                          CScene_TextDisplay::IntroPicture);
            },
            [&] { hudtext::LayOutJustified(kBare, lpFont, -2, 480.0f, 400.0f, kText.c_str()); }, dSet, dCreate);
        std::printf("SetText of %u characters %.3f ms, bare layout %.3f ms\n", static_cast<unsigned>(kText.size()),
                    dSet * 1000.0, dCreate * 1000.0);
        std::printf("SetText: create / SetText                   %8.2f  (target >= 0.8)\n", dCreate / dSet);

        CGraphics_SpriteRenderer* lpSR = GetGraphics()->GetSpriteRenderer();
        double dRender = 0.0, dFaded = 0.0;
        Pair(
            50,
            [&] {
                lpSR->Clear();
                t.RenderText();
            },
            [&] {
                lpSR->Clear();
                if (lpFont->Begin() == Res_Ok)
                {
                    hudtext::CKerningScope k(lpFont, -2);
                    lpFont->RenderFormattedTextFaded(100.0f, 100.0f, t.GetText(), 0.8f, 0);
                    lpFont->End();
                }
            },
            dRender, dFaded);
        lpSR->Clear();
        std::printf("RenderText %.4f ms, bare faded render %.4f ms\n", dRender * 1000.0, dFaded * 1000.0);
        std::printf("RenderText: bare / RenderText               %8.2f  (target >= 0.9)\n", dFaded / dRender);

        w.SetTipKey(CScene_TextDisplay::IntroTextKey);
        const float fw = w.GetWindow()->GetWidth() - 40.0f;
        double dTip = 0.0, dTipBare = 0.0;
        Pair(
            20,
            [&] {
                w.GetWindow()->SetSize(fw + 40.0f, 160.0f);
                w.LayoutTip();
            },
            [&] {
                w.GetWindow()->SetSize(fw + 40.0f, 160.0f);
                hudtext::LayOutJustified(kBare, lpFont, -2, fw, 90.0f, kText.c_str());
            },
            dTip, dTipBare);
        std::printf("LayoutTip %.3f ms, bare layout %.3f ms\n", dTip * 1000.0, dTipBare * 1000.0);
        std::printf("LayoutTip: bare / LayoutTip                 %8.2f  (target >= 0.9)\n", dTipBare / dTip);

        double dTick = 1e9;
        for (int r = 0; r < kRounds; ++r)
        {
            const double t0 = Now();
            for (int i = 0; i < 100000; ++i)
                for (unsigned long s = 0; s < 3; ++s)
                    g.GetAmbient(s)->MoveTime(0.016f);
            dTick = std::min(dTick, (Now() - t0) / 100000.0);
        }
        std::printf("ambient sets: three sets advanced, per tick %.4f us  (target < 1 us)\n", dTick * 1e6);
    }
};
} // namespace

int main() { return BenchRunEngine<CBenchTexts>(L"bench_hud_texts", 800, 600, "the HUD texts"); }
