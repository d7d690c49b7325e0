// The creature display's effect rows in the in-game scene on the play-size
// level (maps\kyr\level_a) under the game's own system object:
//  - RenderActiveEffects of 100 effects for the player and for a target,
//    with the mouse on one icon (one information box), per frame, beside
//    the same quads (backing, icon, overlay per effect, and the box's
//    layout) added in a plain loop: the batch filled (target: plain / ours
//    >= 0.6), and the frame with the batch drawn and presented (printed;
//    the two batches are the same size, so the draw is the same work).
//  - the shrine's Refresh and RenderSlotItems with four filled slots:
//    printed.
// Best of five rounds, alternating which goes first.
#include "bench_clock.h"
#include "bench_engine_boot.h"
#include "bench_save_entities.h"

#include "game_scene_creaturedisplay.h"
#include "bench_ingame_start.h"
#include "game_scene_game.h"
#include "game_scene_gods.h"
#include "game_system.h"
#include "game_systemdata_client.h"

#include "game_kyr_client_gameclient.h"

#include "ulmex_kyr_database_creaturedata.h"
#include "ulmex_kyr_database_effect.h"
#include "ulmex_kyr_database_playerdata.h"
#include "ulmex_kyr_level.h"
#include "ulmex_kyr_level_entity_dynamic.h"
#include "ulmex_kyr_level_nodes.h"
#include "ulmex_kyr_world.h"

#include "core_ggui_renderer.h"
#include "core_ggui_system.h"
#include "core_graphics_spriterenderer.h"
#include "core_graphics_system.h"
#include "core_graphics_texture.h"
#include "core_system_keys.h"

#include <algorithm>
#include <cstdio>
#include <functional>

namespace
{
// Compares the cost of drawing effect icons with a hand-written loop of similar quads, inside a
// running level. OnCreate passes Measure as a callback, and Measure waits for the textures, gives
// two entities their effects and then times both fills, first as whole frames and then as filling
// alone. Both fills append to the one sprite renderer of the graphics system, so a measurement has
// to clear it before filling. The shrine is timed last and overwrites some of the player's items
// and slots.
const wchar_t* const kLevel = L"maps\\kyr\\level_a";
const int kRounds = 5;
// Calls per timing. The total is divided by this, so one pair of clock readings spans 200 calls
// and the clock's own resolution weighs little.
const int kFrames = 200;

// The result is in the unit of Now, which the printouts take as seconds: they multiply by 1000 to
// show milliseconds.
double Timed(const std::function<void()>& f)
{
    const double t = Now();
    f();
    return Now() - t;
}

class CBenchCreatureDisplay : public CSystem
{
public:
    // The base class's OnCreate runs while the arguments are evaluated, so it has finished before
    // MeasureInPlay starts, and its result goes in as an argument. Both lambdas receive the
    // client; the second also receives the scene and forwards to Measure.
    Result OnCreate() override
    {
        return MeasureInPlay(
            *this, CSystem::OnCreate(), kLevel, [](CKyrClient_Client& c) { FillWithMarauders(c, 2); },
            [this](CScene_Game& g, CKyrClient_Client& c) { Measure(g, c); });
    }

private:
    // One whole frame around a fill. The batch is emptied before the fill, so that leftovers are
    // not drawn, and again after Render, so that the next user starts with none.
    void Draw(const std::function<void()>& kFill)
    {
        CGraphics_System* s = GetGraphics();
        CGraphics_SpriteRenderer* lpSR = s->GetSpriteRenderer();
        if (s->BeginScene() == Res_Ok)
        {
            lpSR->Clear();
            kFill();
            lpSR->Render();
            lpSR->Clear();
            s->EndScene();
        }
        // Presented even when BeginScene fails; such a frame skips the fill and the drawing.
        s->Present();
    }
    // Seconds per frame, averaged over kFrames frames. The best of the rounds is picked by the
    // caller, not here.
    double Best(const std::function<void()>& kFill)
    {
        return Timed([&] {
                   for (int i = 0; i < kFrames; ++i)
                       Draw(kFill);
               }) /
               kFrames;
    }
    // Gives the entity up to 100 effects with icons 400 to 499 and times 10 to 109. It stops
    // early, without a report, when the level returns no node. PlainQuads repeats these numbers by
    // hand, so a change here has to be made there too.
    static void AddEffects(CKyr_Level& l, CKyr_DynamicEntity* e)
    {
        for (int i = 0; i < 100; ++i)
        {
            CKyr_DynamicEntity::EffectNode* n = l.CreateDynamicEntityEffectData(e);
            if (!n)
                return;
            // Comes before the assignments so that it cannot undo the values set below.
            n->kEffect.Destroy();
            n->kEffect.iIcon = 400 + i;
            n->kEffect.fTime = 10.0f + static_cast<float>(i);
            // Effects 0, 4, 8 and so on get a full time of zero; PlainQuads draws no overlay for
            // these 25, which leaves 75 overlays per entity.
            n->kEffect.fFullTime = i % 4 ? 120.0f : 0.0f;
            n->kEffect.kSubEffects[0].dwType = 2 + i % 30;
            n->kEffect.kSubEffects[0].iParameter = i;
        }
    }
    // The same quads in a plain loop: three per effect of both entities (the
    // same atlas cells and overlay frames) and the box's layout.
    void PlainQuads(CScene_CreatureDisplay& cd)
    {
        CGraphics_SpriteRenderer* lpSR = GetGraphics()->GetSpriteRenderer();
        CGraphics_Texture* t = cd.hItemsTexture;
        CGraphics_Texture* o = cd.hTimeoutTexture;
        const float tw = static_cast<float>(t->GetWidth()), th = static_cast<float>(t->GetHeight());
        const float ow = static_cast<float>(o->GetWidth()), oh = static_cast<float>(o->GetHeight());
        for (int e = 0; e < 2; ++e)
        {
            // The blocks start at y 100 and y 400, the same origins that Measure passes to
            // RenderActiveEffects.
            float x = 20.0f, y = 100.0f + 300.0f * e;
            lpSR->SetTexture(t->GetTexture(), 0);
            for (int i = 0; i < 100; ++i)
            {
                const int n = 400 + i;
                // The atlas holds 32 cells of 64 pixels per row. Icon 400 is column 16, row 12, so
                // its corner lies at pixel 1024, 768 before the division by the texture size.
                const float u = (n % 32) * 64.0f / tw, v = (n / 32) * 64.0f / th;
                lpSR->AddTexturedAlphaQuad(x - 1, y - 1, 34, 34, u, v, 64.0f / tw, 64.0f / th, 0.95f,
                                           CMath_Color(0, 0, 0, 1));
                lpSR->AddTexturedAlphaQuad(x, y, 32, 32, u, v, 64.0f / tw, 64.0f / th, 0.7f);
                if (i % 4)
                {
                    // Picks one of 64 overlay frames, eight per row, from the time already
                    // elapsed: full time 120 less the remaining 10 + i, at 1.875 per frame. For i
                    // = 1 that is 109 / 1.875, frame 58, at column 2, row 7; for i = 99 it is
                    // frame 5 in the top row.
                    const int k = static_cast<int>((120.0f - 10.0f - i) / (120.0f / 64.0f));
                    lpSR->SetTexture(o->GetTexture(), 0);
                    lpSR->AddTexturedAlphaQuad(x, y, 32, 32, (k % 8) * 64.0f / ow, (k / 8) * 64.0f / oh, 64.0f / ow,
                                               64.0f / oh, 0.525f);
                    // Back to the icon atlas, or the next effect's backing and icon would be cut
                    // from the overlay texture.
                    lpSR->SetTexture(t->GetTexture(), 0);
                }
                x += 35.0f;
                // Six icons to a row, 35 apart: after i = 5 the next icon starts again at x 20,
                // one row lower.
                if ((i + 1) % 6 == 0)
                    x = 20.0f, y += 35.0f;
            }
        }
        TRectangle<float> kBox(20.0f, 170.0f, 400.0f, 140.0f);
        GetGuiRenderer()->RenderLayout(cd.hBoxLayout, kBox, 1.0f, 0, nullptr);
    }
    void Measure(CScene_Game& g, CKyrClient_Client& c)
    {
        CScene_CreatureDisplay& cd = *g.GetCreatureDisplay();
        CKyr_Level& l = *c.GetWorld()->GetLevel();
        CKyr_DynamicEntity* p = l.GetDynamicEntityByID(c.GetControlledEntityID());
        CKyr_DynamicEntity* t = nullptr;
        // Takes as target the first entity that is not the player and has creature data; the loop
        // ends as soon as one is found.
        for (unsigned long i = 0; i < l.GetNumDynamicEntities() && !t; ++i)
            if (l.GetDynamicEntityByIndex(i) != p && l.GetDynamicEntityByIndex(i)->GetCreatureData())
                t = l.GetDynamicEntityByIndex(i);
        // Runs empty frames until both textures report a width, since PlainQuads divides by their
        // sizes. The limit of 600 frames keeps a texture that never arrives from hanging the run.
        for (int i = 0; i < 600 && !(cd.hItemsTexture.IsValid() && cd.hItemsTexture->GetWidth() &&
                                     cd.hTimeoutTexture.IsValid() && cd.hTimeoutTexture->GetWidth());
             ++i)
        {
            g.MoveTime(0.016f, 0);
            Draw([] {});
        }
        if (!p || !t || !cd.hItemsTexture.IsValid() || !cd.hTimeoutTexture.IsValid())
        {
            std::printf("no player, target or textures: nothing measured\n");
            return;
        }
        AddEffects(l, p);
        AddEffects(l, t);
        // Position 65, 145 lies in the second column and second row of the player's block as
        // PlainQuads lays it out, on effect 7 (x 55 to 87, y 135 to 167). It is above the target's
        // block, which starts at y 400.
        GetMouse()->SetMousePos(20.0f + 35.0f + 10.0f, 100.0f + 35.0f + 10.0f);
        const unsigned long long qwPlayer = p->GetID(), qwTarget = t->GetID();
        const auto Ours = [&] {
            float x, y;
            cd.RenderActiveEffects(qwPlayer, 20.0f, 100.0f, &x, &y);
            cd.RenderActiveEffects(qwTarget, 20.0f, 400.0f, &x, &y);
        };
        const auto Plain = [&] { PlainQuads(cd); };
        double dOurs = 1e9, dPlain = 1e9;
        for (int r = 0; r < kRounds; ++r)
            for (int k = 0; k < 2; ++k)
            {
                // Round 0 times the plain loop first, round 1 ours, and so on, so that neither
                // side always runs on the state the other has left.
                if ((r + k) % 2)
                    dOurs = std::min(dOurs, Best(Ours));
                else
                    dPlain = std::min(dPlain, Best(Plain));
            }
        double dOursFill = 1e9, dPlainFill = 1e9;
        CGraphics_SpriteRenderer* lpSR = GetGraphics()->GetSpriteRenderer();
        for (int r = 0; r < kRounds; ++r)
        {
            dOursFill = std::min(dOursFill, Timed([&] {
                for (int i = 0; i < kFrames; ++i)
                {
                    // Without this the batch would keep growing through all 200 passes, and later
                    // passes would not do the same work as the first.
                    lpSR->Clear();
                    Ours();
                }
            }) / kFrames);
            dPlainFill = std::min(dPlainFill, Timed([&] {
                for (int i = 0; i < kFrames; ++i)
                {
                    lpSR->Clear();
                    Plain();
                }
            }) / kFrames);
        }
        // Each fill is done once more, untimed, to count what it puts into the batch. Our counts
        // are copied out before the batch is cleared for the plain fill.
        lpSR->Clear();
        Ours();
        const unsigned long dwOursV = lpSR->GetVertices().GetNumItems(), dwOursC = lpSR->GetCommands().GetNumItems();
        lpSR->Clear();
        Plain();
        std::printf("batch: ours %lu vertices %lu commands, plain %lu vertices %lu commands\n", dwOursV, dwOursC,
                    lpSR->GetVertices().GetNumItems(), lpSR->GetCommands().GetNumItems());
        lpSR->Clear();
        std::printf("batch filled: ours %.4f ms, plain %.4f ms\n", dOursFill * 1000.0, dPlainFill * 1000.0);
        std::printf("effect rows, batch filled: plain / ours     %8.2f  (target >= 0.6)\n", dPlainFill / dOursFill);
        std::printf("frame with the batch drawn and presented: ours %.4f ms, plain %.4f ms, plain / ours %.2f\n",
                    dOurs * 1000.0, dPlain * 1000.0, dPlain / dOurs);
        // The shrine with four filled slots at level 3.
        CScene_Gods& s = *g.GetGods();
        CDataBase_CreatureData& d = *p->GetCreatureData();
        c.GetWorld()->GetPlayerData()->AddSacrificedItems(0, 900);
        s.Activate(0, nullptr);
        for (unsigned long i = 0; i < 4; ++i)
        {
            d.kItems[i].Reset();
            d.kItems[i].wItemTemplate = static_cast<unsigned short>(24 + i);
            d.kItems[i].wVariation = 0;
            // Slot i refers to item i, which has just been reset and given template 24 + i, so the
            // four slots hold four different items.
            s.kSlots[i] = SDataBase_Shortcut(i, 0);
        }
        double dRefresh = 1e9, dRender = 1e9;
        for (int r = 0; r < kRounds; ++r)
        {
            dRefresh = std::min(dRefresh, Timed([&] {
                for (int i = 0; i < kFrames; ++i)
                    s.Refresh();
            }) / kFrames);
            // Timed after the Refresh calls of the same round, so the slots are drawn in the state
            // Refresh leaves.
            dRender = std::min(dRender, Timed([&] {
                for (int i = 0; i < kFrames; ++i)
                {
                    lpSR->Clear();
                    s.RenderSlotItems();
                }
            }) / kFrames);
        }
        lpSR->Clear();
        std::printf("shrine: Refresh %.4f ms, RenderSlotItems (4 slots, batch filled) %.4f ms\n", dRefresh * 1000.0,
                    dRender * 1000.0);
        s.Deactivate(0, nullptr);
    }
};
} // namespace

int main() { return BenchRunEngine<CBenchCreatureDisplay>(L"bench_creature_display", 800, 600, "the creature display"); }
