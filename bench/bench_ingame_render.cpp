// The in-game scene's drawing and spell flight on the play-size level
// (maps\kyr\level_a) under the game's own system object:
//  - pass 2 with the debug display, its statistics block and both parameter
//    displays (about 75 text lines and 30 quads), as the extra cost over the
//    same pass without them, beside a plain loop that sends the same strings
//    (recorded from the pass, the displays' titles and rows in their own
//    font) and as many quads to the font and the sprite renderer.
//    Target: plain / scene >= 0.7.
//  - 60 missiles in flight (10 casts) per tick through the scene's missile
//    update, beside 60 bare CPhysics_System::Raycast calls along the same
//    rays with the same vector updates. Target: scene / bare <= 1.3; and
//    120 missiles <= 2.2 x 60.
// Best of five rounds for the missiles; the pass-2 loops take turns over
// 15 rounds.
#include "bench_clock.h"
#include "bench_engine_boot.h"
#include "bench_ingame_start.h"
#include "bench_save_entities.h"

#include "game_paramdisplay.h"
#include "game_spell_visuals.h"

#include "ulmex_kyr_level.h"
#include "ulmex_kyr_world.h"
#include "ulmex_physics_system.h"

#include "core_graphics_font.h"
#include "core_graphics_spriterenderer.h"
#include "core_graphics_system.h"
#include "core_templates_graph.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace
{
const wchar_t* const kLevel = L"maps\\kyr\\level_a";
const int kRounds = 5;
const int kPassRounds = 15;
const int kPasses = 200;
const int kTicks = 200;

double Timed(const std::function<void()>& f)
{
    const double t = Now();
    f();
    return Now() - t;
}

double Best(const std::function<void()>& f)
{
    double d = 1e9;
    for (int r = 0; r < kRounds; ++r)
        d = std::min(d, Timed(f));
    return d;
}

class CBenchRender : public CSystem
{
public:
    Result OnCreate() override
    {
        const Result r = CSystem::OnCreate();
        CScene_Game* g = nullptr;
        if (CKyrClient_Client* c = StartPlayOnLevel(*this, r, kLevel, g))
        {
            ActivateScene(Scene_Game, 1, nullptr);
            FillWithMarauders(*c, 2);
            MeasurePass2(*g, *c);
            MeasureMissiles(*g, *c);
        }
        ActivateScene(Scene_MainMenu, 0, nullptr);
        if (GetSystemData())
            GetSystemData()->DeleteClient();
        PostQuitMessage(0);
        return Res_Ok;
    }

private:
    // A title or row text of a parameter display, drawn in the display's
    // own font at the display's place.
    struct SDisplayText
    {
        CGraphics_Font* lpFont;
        float x, y;
        std::wstring kText;
    };

    // The texts the two displays draw at (760, 100) and below (the memory
    // display only when its counters were read).
    static std::vector<SDisplayText> DisplayTexts(CScene_Game& g)
    {
        std::vector<SDisplayText> v;
        float y = 100.0f;
        for (CGraphics_ParamDisplay* d : {&g.GetResourcesDisplay(), &g.GetMemoryDisplay()})
        {
            if (d == &g.GetMemoryDisplay() && !g.bMemoryRead)
                break;
            CGraphics_Font* lpFont = d->hFont;
            v.push_back({lpFont, 770.0f, y + 4.0f, d->GetTitle()});
            wchar_t szLine[CGraphics_ParamDisplay::MaxName + CGraphics_ParamDisplay::MaxUnit + 64];
            for (unsigned long i = 0; i < d->GetNumRows(); ++i)
            {
                d->FormatRow(i, szLine, sizeof(szLine) / sizeof(szLine[0]));
                v.push_back({lpFont, 770.0f, y + 35.0f + 20.0f * static_cast<float>(i), szLine});
            }
            y += d->GetHeight() + 10.0f;
        }
        return v;
    }

    static void RenderDisplayTexts(const std::vector<SDisplayText>& v)
    {
        CGraphics_Font* lpBegun = nullptr;
        SFontData d;
        d.dwFlags = FDF_Left;
        for (const SDisplayText& t : v)
        {
            if (!t.lpFont)
                continue;
            if (t.lpFont != lpBegun)
            {
                if (lpBegun)
                    lpBegun->End();
                lpBegun = t.lpFont->Begin() == Res_Ok ? t.lpFont : nullptr;
            }
            if (lpBegun)
                lpBegun->Render(t.x, t.y, &d, t.kText.c_str());
        }
        if (lpBegun)
            lpBegun->End();
    }

    // kPasses of pass 2 as the switches stand.
    void Pass2(CScene_Game& g)
    {
        CGraphics_SpriteRenderer* lpSR = GetGraphics()->GetSpriteRenderer();
        for (int i = 0; i < kPasses; ++i)
        {
            lpSR->Clear();
            DWORD dwGui = 1;
            g.RenderGraphics(2, 0, &dwGui);
        }
    }

    // kPasses of the plain loop: the recorded strings in the console font,
    // the displays' texts in theirs, and the quads.
    void Plain(CScene_Game& g, const std::vector<CScene_Game::SDrawnText>& kTexts,
               const std::vector<SDisplayText>& kDisplayTexts)
    {
        CGraphics_SpriteRenderer* lpSR = GetGraphics()->GetSpriteRenderer();
        CGraphics_Font* lpFont = g.hConsoleFont;
        const int kQuads = 30;
        for (int i = 0; i < kPasses; ++i)
        {
            lpSR->Clear();
            if (!lpFont || lpFont->Begin() != Res_Ok)
                continue;
            SFontData d;
            for (const CScene_Game::SDrawnText& t : kTexts)
            {
                d.dwFlags = t.dwFlags;
                lpFont->Render(t.x, t.y, &d, t.kText.c_str());
            }
            lpFont->End();
            RenderDisplayTexts(kDisplayTexts);
            for (int q = 0; q < kQuads; ++q)
                lpSR->AddTexturedAlphaQuad(760.0f, 100.0f + q * 20.0f, 290.0f, 10.0f, 0.0f, 0.0f, 1.0f, 1.0f, 0.75f);
        }
    }

    // The three loops take turns round by round (the order turned about
    // every other round), so that a busy moment of a shared machine falls
    // on all of them alike; the best round of each counts.
    void MeasurePass2(CScene_Game& g, CKyrClient_Client& c)
    {
        // The fonts and textures stream in over the first frames.
        for (int i = 0; i < 300 && !(g.hConsoleFont.IsValid() && g.hWhiteTexture.IsValid()); ++i)
            MoveTime();
        CGraphics_SpriteRenderer* lpSR = GetGraphics()->GetSpriteRenderer();
        c.SetShowHelpers(1);
        g.bStatistics = 1;
        std::vector<CScene_Game::SDrawnText> kTexts;
        g.lpTextRecord = &kTexts;
        lpSR->Clear();
        DWORD dwGui = 1;
        g.RenderGraphics(2, 0, &dwGui);
        g.lpTextRecord = nullptr;
        const std::vector<SDisplayText> kDisplayTexts = DisplayTexts(g);
        double dOn = 1e9, dOff = 1e9, dPlain = 1e9;
        const std::function<void()> kLoops[3] = {
            [&] {
                c.SetShowHelpers(1);
                g.bStatistics = 1;
                dOn = std::min(dOn, Timed([&] { Pass2(g); }));
            },
            [&] {
                c.SetShowHelpers(0);
                g.bStatistics = 0;
                dOff = std::min(dOff, Timed([&] { Pass2(g); }));
            },
            [&] { dPlain = std::min(dPlain, Timed([&] { Plain(g, kTexts, kDisplayTexts); })); },
        };
        for (int r = 0; r < kPassRounds; ++r)
            for (int k = 0; k < 3; ++k)
                kLoops[r % 2 ? 2 - k : k]();
        c.SetShowHelpers(0);
        g.bStatistics = 0;
        lpSR->Clear();
        dOn /= kPasses, dOff /= kPasses, dPlain /= kPasses;
        const double dScene = std::max(dOn - dOff, 1e-9);
        std::printf("pass 2: %u texts and %u of the displays; with the debug display %.4f ms, without %.4f ms, "
                    "plain loop %.4f ms\n",
                    static_cast<unsigned>(kTexts.size()), static_cast<unsigned>(kDisplayTexts.size()), dOn * 1000.0,
                    dOff * 1000.0, dPlain * 1000.0);
        std::printf("debug display: plain / scene                 %8.2f  (target >= 0.7)\n", dPlain / dScene);
    }

    // n missiles in flight at a far target, put back at their start before
    // each tick so that none arrives.
    void MeasureMissiles(CScene_Game& g, CKyrClient_Client& c)
    {
        CKyr_World* w = c.GetWorld();
        CKyr_Level* l = w->GetLevel();
        CKyr_DynamicEntity* lpPlayer = g.GetPlayerEntity();
        CKyr_DynamicEntity* t = nullptr;
        for (unsigned long i = 0; i < l->GetNumDynamicEntities() && !t; ++i)
            if (l->GetDynamicEntityByIndex(i) != lpPlayer && l->GetDynamicEntityByIndex(i)->GetEntity())
                t = l->GetDynamicEntityByIndex(i);
        TGraph<CSys_DataNode> kGraph;
        kGraph.LoadFromFile(CSpellVisuals::GetAssetPath(6, CSpellVisuals::Asset_Missile).c_str(), nullptr);
        CPhysics_System* p = w->GetPhysicsSystem();
        if (!t || !lpPlayer || !p)
        {
            std::printf("no target, player or physics: the missiles not measured\n");
            return;
        }
        CMath_VectorSpace vsTarget = *t->GetVS();
        vsTarget.kPosition = lpPlayer->GetVS()->kPosition + CMath_Vector3(400.0f, 0.0f, 400.0f);
        t->UpdateVS(vsTarget);
        *t->GetEntity()->GetGlobalVectorSpace() = vsTarget;
        auto Launch = [&](int iCasts) {
            std::vector<CKyr_DynamicEntity*> v;
            const unsigned long n0 = l->GetNumDynamicEntities();
            SDestructionData kData = {0, 1, 10, 2.5f, 5.5f, 0};
            for (int i = 0; i < iCasts; ++i)
                g._LaunchSpellMissiles(t->GetID(), kGraph, w, *lpPlayer->GetVS(), nullptr, kData,
                                       CSpellVisuals::MakeMissileNumber(3, 6));
            for (unsigned long i = n0; i < l->GetNumDynamicEntities(); ++i)
            {
                v.push_back(l->GetDynamicEntityByIndex(i));
                v.back()->SetCreationDelay(0.0f);
            }
            return v;
        };
        auto Fly = [&](std::vector<CKyr_DynamicEntity*>& v) {
            std::vector<CMath_VectorSpace> kStart;
            for (CKyr_DynamicEntity* e : v)
                kStart.push_back(*e->GetVS());
            return Best([&] {
                       for (int k = 0; k < kTicks; ++k)
                           for (size_t i = 0; i < v.size(); ++i)
                           {
                               v[i]->UpdateVS(kStart[i]);
                               SDynamicEntityMoveTimeData d = {0.016f, v[i]};
                               g._MoveSpellMissile(d);
                           }
                   }) /
                   kTicks;
        };
        auto Bare = [&](std::vector<CKyr_DynamicEntity*>& v) {
            std::vector<CMath_VectorSpace> kStart;
            for (CKyr_DynamicEntity* e : v)
                kStart.push_back(*e->GetVS());
            const CMath_Vector3 vAim = vsTarget.kPosition + CMath_Vector3(0.0f, 1.5f, 0.0f);
            volatile float fSink = 0.0f;
            return Best([&] {
                       for (int k = 0; k < kTicks; ++k)
                           for (size_t i = 0; i < v.size(); ++i)
                           {
                               CMath_VectorSpace vs = kStart[i];
                               const CMath_Vector3 f = Normalize(vAim - vs.kPosition);
                               const float fHit = p->Raycast(vs.kPosition, f, 1000.0f);
                               vs.kPosition = vs.kPosition + f * 0.32f;
                               fSink = fSink + fHit + vs.kPosition.x;
                           }
                   }) /
                   kTicks;
        };
        std::vector<CKyr_DynamicEntity*> k60 = Launch(10);
        const double d60 = Fly(k60), dBare = Bare(k60);
        std::vector<CKyr_DynamicEntity*> k120 = Launch(10);
        k120.insert(k120.begin(), k60.begin(), k60.end());
        const double d120 = Fly(k120);
        std::printf("missiles: %u in flight %.4f ms a tick, bare rays %.4f ms, %u in flight %.4f ms\n",
                    static_cast<unsigned>(k60.size()), d60 * 1000.0, dBare * 1000.0,
                    static_cast<unsigned>(k120.size()), d120 * 1000.0);
        std::printf("missiles: scene / bare rays                  %8.2f  (target <= 1.3)\n", d60 / dBare);
        std::printf("missiles: 120 / 60                           %8.2f  (target <= 2.2)\n", d120 / d60);
    }
};
} // namespace

int main() { return BenchRunEngine<CBenchRender>(L"bench_ingame_render", 800, 600, "the in-game drawing"); }
