// The creature display, the shrine of the gods and the dice game on the real
// in-game scene: the target's bar by distance and death, the effect rows,
// blink, overlay frame, hover and box edge, icons and overlay read back from
// the screen; the shrine's bonus table, opening (faith, charges, curses and
// their console lines), slots by level, drops, sacrifice (blessing,
// achievement, stacks, casting entities, ability and level rules); the dice
// game's table, cells, roll, caption and board on the screen; bad effect
// lists and mutated trees.
#include "game_test_ingame.h"
#include "game_test_panels.h"

#include "game_gui_controls.h"
#include "game_scene_creaturedisplay.h"
#include "game_scene_gods.h"
#include "game_scene_puzzle_b.h"

#include "ulmex_kyr_database_creaturedata.h"
#include "ulmex_kyr_database_effect.h"
#include "ulmex_kyr_database_iteminstance.h"
#include "ulmex_kyr_database_itemtemplate.h"
#include "ulmex_kyr_database_playerdata.h"
#include "ulmex_kyr_level.h"
#include "ulmex_kyr_level_entity.h"
#include "ulmex_kyr_level_nodes.h"
#include "ulmex_kyr_rules.h"
#include "ulmex_kyr_world.h"

#include "ulmex_system.h"

#include "core_ggui_button.h"
#include "core_ggui_progress.h"
#include "core_ggui_renderer.h"
#include "core_ggui_system.h"
#include "core_ggui_window.h"
#include "core_graphics_spriterenderer.h"
#include "core_graphics_system.h"
#include "core_graphics_texture.h"
#include "core_system_keys.h"
#include "core_test_graphics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

using ingametest::CInGame;
using ingametest::RunInGame;
using ingametest::RunInGameAlone;

namespace
{
typedef CScene_CreatureDisplay CD;
typedef CScene_Gods G;
typedef CScene_Puzzle_B PB;

using paneltest::Draw;
using paneltest::Frames;
using paneltest::Near;
using paneltest::WaitFor;
using paneltest::At;

// The shift picks the byte of a packed 0xRRGGBB colour: 16 is red, 8 green, 0 blue.
// Channel(0xC301C7, 16) is 0xC3, or 195.
int Channel(unsigned long c, int s) { return static_cast<int>((c >> s) & 255); }

// A timed or permanent effect on the entity.
CDataBase_Effect& AddEffect(CInGame& k, CKyr_DynamicEntity* e, float fLeft, float fDuration, int iIcon = 455)
{
    // The new node belongs to the level. Destroy comes before the three fields are set, so nothing
    // written here has to pass through it. A fDuration of 0 makes the effect permanent.
    CKyr_DynamicEntity::EffectNode* n = k.Level()->CreateDynamicEntityEffectData(e);
    EXPECT_NE(n, nullptr);
    n->kEffect.Destroy();
    n->kEffect.iIcon = iIcon;
    n->kEffect.fTime = fLeft;
    n->kEffect.fFullTime = fDuration;
    // This is a reference into the level's own node, so what a caller changes afterwards (the fuzz
    // test sets sub-effects and the name) reaches the display. Don't use it once the effect has
    // been removed from the entity.
    return n->kEffect;
}

// Calls the removal a fixed 200 times instead of asking for a count. That covers the largest list
// built here: the fuzz test adds at most 129 effects. Raise the number if a test adds more than
// 200.
void ClearEffects(CInGame& k, CKyr_DynamicEntity* e)
{
    for (int i = 0; i < 200; ++i)
        k.Level()->RemoveDynamicEntityEffectData(e);
}
} // namespace

// ---- Creature display ---------------------------------------------------------------

TEST(CreatureDisplay, TheOverlayFrameBlinkAndBoxFollowTheirRules)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct SFrame
    {
        // d is the full duration, r the time remaining and k the expected frame, the same order in
        // which GetTimeoutFrame takes its arguments.
        float d, r;
        unsigned long k;
    };
    // 3 s left of 60: floor(57 / 0.9375) = 60; more left than the duration
    // is frame 0, not a texel before the atlas; nothing finite is 63.
    const SFrame kFrames[] = {{60, 3, 60}, {60, 60, 0}, {60, 0, 63}, {60, -5, 63}, {60, 90, 0}, {60, nan, 63},
                              {60, -inf, 63}, {0, 3, CD::NoFrame}, {-1, 3, CD::NoFrame}, {nan, 3, CD::NoFrame},
                              {inf, 3, CD::NoFrame}, {64, 63.5f, 0}, {64, 0.5f, 63}};
    // 64 frames share the duration, so one frame of a 60 s effect lasts 60 / 64 = 0.9375 s. With
    // 64 s a frame is exactly 1 s: 63.5 left is 0.5 elapsed, frame 0, and 0.5 left is 63.5
    // elapsed, frame 63. With -5 left the quotient would be 69, so it is held at 63. A duration
    // that is zero, negative or not finite gives NoFrame whatever time is left.
    for (const SFrame& f : kFrames)
        EXPECT_EQ(CD::GetTimeoutFrame(f.d, f.r), f.k) << f.d << " " << f.r;
    // The blink below 5 s of a timed effect: sin over 250 ms, at most 0.7
    // unless hovered; permanent effects and longer times stay at 1 (0.7).
    EXPECT_NEAR(CD::GetIconBrightness(3, 60, 1125, 1), 1.0f, 1e-5f);
    // 1125 mod 250 is 125, the middle of the period, where the sine is 1. The last argument is the
    // hover flag, and without it the same moment gives 0.7.
    EXPECT_NEAR(CD::GetIconBrightness(3, 60, 1125, 0), 0.7f, 1e-5f);
    // 1000 is a multiple of 250, so the sine starts again at 0 and even a hovered icon is dark.
    EXPECT_NEAR(CD::GetIconBrightness(3, 60, 1000, 1), 0.0f, 1e-5f);
    // 1050 mod 250 is 50, and 50 x pi x 0.004 is about 0.628, whose sine is about 0.588. A point
    // between the ends shows that the curve is a sine and not a switch.
    EXPECT_NEAR(CD::GetIconBrightness(3, 60, 1050, 1), std::sin(50 * 3.14159265f * 0.004f), 1e-4f);
    // A duration of 0 means permanent. The clock stands at 1000, where a blinking icon would be at
    // 0, so the result 1 shows that the 3 s left are ignored.
    EXPECT_EQ(CD::GetIconBrightness(3, 0, 1000, 1), 1.0f);
    EXPECT_EQ(CD::GetIconBrightness(3, 0, 1000, 0), 0.7f);
    EXPECT_EQ(CD::GetIconBrightness(6, 60, 1000, 1), 1.0f);
    // A NaN compares false with the 5 s limit, so the icon stays steady instead of passing the NaN
    // on as its brightness.
    EXPECT_EQ(CD::GetIconBrightness(nan, 60, 1000, 1), 1.0f);
    // The box's left edge: moved to view - 414 near the right edge.
    EXPECT_EQ(CD::GetBoxX(1600, 1680), 1266.0f);
    // 1250 and 1251 enclose the limit. With a view of 1680 the box keeps its place up to 1250,
    // which is view - 430, and from 1251 on it is put at 1680 - 414 = 1266.
    EXPECT_EQ(CD::GetBoxX(1250, 1680), 1250.0f);
    EXPECT_EQ(CD::GetBoxX(1251, 1680), 1266.0f);
}

TEST(CreatureDisplay, TheBarShowsATargetUpToTwentyMetresAndDropsADeadOne)
{
    RunInGame([](CInGame& k) {
        CD& cd = *k.g->GetCreatureDisplay();
        // The checks below read these controls through their pointers, so the test must stop here
        // if the tree did not bind them.
        ASSERT_TRUE(cd.GetWindow() && cd.lpName && cd.lpLevel && cd.lpHealth && cd.lpMana);
        EXPECT_FALSE(cd.GetWindow()->IsVisible());
        CKyr_DynamicEntity* t = ingametest::AddCreature(k, 3);
        ASSERT_NE(t, nullptr);
        CDataBase_CreatureData& d = *t->GetCreatureData();
        // The name is a text key, not the text to show: the caption check below expects the
        // translated "Shrine" for it.
        std::wcscpy(d.szName, L"game\\gods\\title");
        d.iLevel = 9;
        // The bar finds its target through the player's reference ID. Nobody hands the creature to
        // the display directly.
        k.lpPlayer->SetReferenceID(t->GetID());
        struct SCase
        {
            float dx;
            int bShown;
        };
        // The order of the cases matters. 20.0 and 20.01 enclose the limit, -20 shows that the
        // side does not count, and the last case leaves the target 3 m away with the bar shown, as
        // the checks after the loop need it.
        for (const SCase& c : {SCase{20.0f, 1}, SCase{20.01f, 0}, SCase{-20.0f, 1}, SCase{3.0f, 1}})
        {
            t->GetVS()->kPosition = k.lpPlayer->GetVS()->kPosition + CMath_Vector3(c.dx, 0.0f, 0.0f);
            // Opening the bar again before each update keeps the cases apart: the third must not
            // depend on the second having hidden the window.
            cd.Activate(0, nullptr);
            EXPECT_EQ(cd.UpdateTarget(), Res_Ok);
            EXPECT_EQ(cd.GetWindow()->IsVisible(), c.bShown) << c.dx;
        }
        EXPECT_STREQ(GameGui_GetCaption(cd.lpName), L"Shrine");
        EXPECT_STREQ(GameGui_GetCaption(cd.lpLevel), L"9");
        // The expected numbers come from the modified copy and not from d, since the bar has to
        // show the values after modifiers are applied.
        CDataBase_CreatureData kModified;
        ASSERT_EQ(k.Level()->GetModifiedCreatureData(t, kModified, nullptr, *k.World()->GetPlayerData()), Res_Ok);
        // In a progress control the number of items is the full length and the current item the
        // filled part. Health is checked by its maximum and mana by its present value, so both
        // halves are covered.
        EXPECT_EQ(cd.lpHealth->GetNumItems(), static_cast<unsigned long>(kModified.iHealthMax));
        EXPECT_EQ(cd.lpMana->GetCurrentItem(), static_cast<unsigned long>(kModified.iMana));
        // A tick while shown refreshes; no target hides.
        k.Tick();
        EXPECT_TRUE(cd.GetWindow()->IsVisible());
        k.lpPlayer->SetReferenceID(CKyr_DynamicEntity::NoID);
        cd.UpdateTarget();
        EXPECT_FALSE(cd.GetWindow()->IsVisible());
        // A dead target is dropped.
        k.lpPlayer->SetReferenceID(t->GetID());
        cd.Activate(0, nullptr);
        // d refers to the creature's live record, so this kills the target without going through
        // any combat code.
        d.iHealth = 0;
        cd.UpdateTarget();
        EXPECT_FALSE(cd.GetWindow()->IsVisible());
        // Death clears the reference itself. Distance does not: in the loop above the bar came
        // back after 20.01 m without the reference being set again.
        EXPECT_EQ(k.lpPlayer->GetReferenceID(), static_cast<unsigned long long>(CKyr_DynamicEntity::NoID));
        // A target gone from the level hides the bar too; clicks stop here.
        k.lpPlayer->SetReferenceID(t->GetID() + 999);
        cd.Activate(0, nullptr);
        cd.UpdateTarget();
        EXPECT_FALSE(cd.GetWindow()->IsVisible());
        EXPECT_EQ(cd.GuiMessageCallback(nullptr, nullptr, Message_Clicked, 0, nullptr), Processed);
        EXPECT_EQ(cd.GuiMessageCallback(nullptr, nullptr, Message_Render, 0, nullptr), Unprocessed);
    });
}

TEST(CreatureDisplay, EffectsGoInRowsOfSixAndOnlyTheHoveredIconIsBright)
{
    RunInGame([](CInGame& k) {
        CD& cd = *k.g->GetCreatureDisplay();
        // RenderActiveEffects takes an entity ID and looks the entity up itself, which is why the
        // failing cases below can be made with a wrong ID.
        const unsigned long long id = k.c->GetControlledEntityID();
        ClearEffects(k, k.lpPlayer);
        // Off the screen the mouse hovers no icon, so no description box joins in while the rows
        // are measured.
        k.lpSystem->GetMouse()->SetMousePos(-50.0f, -50.0f);
        const float x0 = 100.0f, y0 = 200.0f;
        struct SCase
        {
            // n is the number of effects, x and y the position the call should hand back for
            // whatever is drawn next.
            int n;
            float x, y;
        };
        // The returned x goes back to the start of a row and y moves down 35 for each row begun,
        // so y = y0 + 35 x ceil(n / 6). Six effects still make one row (+35), the seventh opens a
        // second (+70) and the thirteenth a third (+105). With no effects the position does not
        // move.
        const SCase kCases[] = {{0, x0, y0}, {1, x0, y0 + 35}, {6, x0, y0 + 35}, {7, x0, y0 + 70}, {12, x0, y0 + 70},
                                {13, x0, y0 + 105}};
        CGraphics_SpriteRenderer* lpSR = k.lpSystem->GetGraphics()->GetSpriteRenderer();
        for (const SCase& c : kCases)
        {
            ClearEffects(k, k.lpPlayer);
            for (int i = 0; i < c.n; ++i)
                AddEffect(k, k.lpPlayer, 30.0f, 60.0f);
            float ox = 0, oy = 0;
            EXPECT_EQ(cd.RenderActiveEffects(id, x0, y0, &ox, &oy), Res_Ok);
            EXPECT_EQ(cd.GetLastEffectCount(), static_cast<unsigned long>(c.n));
            EXPECT_EQ(ox, c.x) << c.n;
            EXPECT_EQ(oy, c.y) << c.n;
            // The icons are only queued at this point. Clearing the queue keeps one case's sprites
            // from piling up on the next.
            lpSR->Clear();
        }
        // Hovering the seventh icon (second row): only it is bright, and its box
        // sits 35 below it.
        k.lpSystem->GetMouse()->SetMousePos(x0 + 10.0f, y0 + 35.0f + 10.0f);
        ClearEffects(k, k.lpPlayer);
        AddEffect(k, k.lpPlayer, 30.0f, 60.0f);
        float ox, oy;
        std::vector<float> kSeen;
        // One icon at a time: the one under the mouse, then one beside it.
        cd.RenderEffectIcon(AddEffect(k, k.lpPlayer, 30.0f, 60.0f), x0, y0 + 35.0f);
        // With 30 s left the effect is not blinking yet, so hovering alone decides between 1.0 and
        // 0.7.
        EXPECT_EQ(cd.GetLastIconDraw().fBrightness, 1.0f);
        // The box starts at the icon's own x, because 100 is far from the right edge where GetBoxX
        // would move it.
        EXPECT_EQ(cd.GetLastIconDraw().fBoxX, x0);
        EXPECT_EQ(cd.GetLastIconDraw().fBoxY, y0 + 35.0f + 35.0f);
        EXPECT_GE(cd.GetLastBoxHeight(), 90.0f);
        // This icon starts at x = 135 and the mouse is still at 110, so it is dimmed, and a box
        // position of -1 records that no box was drawn for it.
        cd.RenderEffectIcon(AddEffect(k, k.lpPlayer, 30.0f, 60.0f), x0 + 35.0f, y0 + 35.0f);
        EXPECT_EQ(cd.GetLastIconDraw().fBrightness, 0.7f);
        EXPECT_EQ(cd.GetLastIconDraw().fBoxX, -1.0f);
        // The icon's edge is outside it.
        k.lpSystem->GetMouse()->SetMousePos(x0, y0 + 40.0f);
        // The mouse's x equals the icon's left edge exactly, while its y of 240 is well inside 235
        // to 270. So the x comparison alone makes this a miss.
        cd.RenderEffectIcon(AddEffect(k, k.lpPlayer, 30.0f, 60.0f), x0, y0 + 35.0f);
        EXPECT_EQ(cd.GetLastIconDraw().fBrightness, 0.7f);
        lpSR->Clear();
        // A set clock: 3 s left of 60 blinks and shows frame 60; a permanent
        // effect neither blinks nor shows an overlay.
        ASSERT_TRUE(WaitFor(k, cd.hTimeoutTexture));
        // Hovering lifts the 0.7 limit, so the two brightness checks below can see the whole range
        // from 0 to 1.
        k.lpSystem->GetMouse()->SetMousePos(x0 + 10.0f, y0 + 10.0f);
        // dwMilliseconds returns a reference, so the test can set the clock by hand. 10000 is a
        // multiple of 250, the blink's dark point, and 10125 further down is its peak.
        k.lpClocks->dwMilliseconds() = 10000;
        cd.RenderEffectIcon(AddEffect(k, k.lpPlayer, 3.0f, 60.0f), x0, y0);
        EXPECT_NEAR(cd.GetLastIconDraw().fBrightness, 0.0f, 1e-5f);
        EXPECT_EQ(cd.GetLastIconDraw().dwFrame, 60u);
        k.lpClocks->dwMilliseconds() = 10125;
        cd.RenderEffectIcon(AddEffect(k, k.lpPlayer, 3.0f, 60.0f), x0, y0);
        EXPECT_NEAR(cd.GetLastIconDraw().fBrightness, 1.0f, 1e-5f);
        cd.RenderEffectIcon(AddEffect(k, k.lpPlayer, 3.0f, 0.0f), x0, y0);
        EXPECT_EQ(cd.GetLastIconDraw().fBrightness, 1.0f);
        EXPECT_EQ(cd.GetLastIconDraw().dwFrame, CD::NoFrame);
        lpSR->Clear();
        // No live entity: 0 and the outputs stay.
        const int iHealth = k.Data()->iHealth;
        // Zero health makes the player count as not alive for the lookup. The old value is kept,
        // since the entity is needed alive again below.
        k.Data()->iHealth = 0;
        // Zeroing both outputs first proves that the failing call still writes the start position
        // into them, so a caller can go on laying out from there.
        ox = oy = 0;
        EXPECT_EQ(cd.RenderActiveEffects(id, x0, y0, &ox, &oy), Res_Error);
        EXPECT_EQ(ox, x0);
        EXPECT_EQ(oy, y0);
        // Health must be back before the next check, so that the error there can come from the
        // unknown ID alone.
        k.Data()->iHealth = iHealth;
        EXPECT_EQ(cd.RenderActiveEffects(id + 777, x0, y0, &ox, &oy), Res_Error);
        // Visible or not, a bound window draws.
        cd.Deactivate(0, nullptr);
        EXPECT_EQ(cd.RenderActiveEffects(id, x0, y0, &ox, &oy), Res_Ok);
        lpSR->Clear();
        // Tests started with RunInGame can share one boot, so effects left on the player would
        // show up in the next test's counts.
        ClearEffects(k, k.lpPlayer);
    });
}

TEST(CreatureDisplay, TheIconItsBackingAndTheOverlayShowOnScreen)
{
    RunInGame([](CInGame& k) {
        CD& cd = *k.g->GetCreatureDisplay();
        ASSERT_TRUE(WaitFor(k, cd.hItemsTexture));
        ASSERT_TRUE(WaitFor(k, cd.hTimeoutTexture));
        k.lpSystem->GetMouse()->SetMousePos(-50.0f, -50.0f);
        const float x = 200.0f, y = 150.0f;
        int w = 0, h = 0;
        // Hovered, so at full brightness (the box goes below the icon).
        k.lpSystem->GetMouse()->SetMousePos(x + 5.0f, y + 5.0f);
        k.lpClocks->dwMilliseconds() = 20125; // the blink's top
        // A duration of 0 draws no overlay, so the atlas cell's colours can be read uncovered in
        // this first picture.
        CDataBase_Effect& kPermanent = AddEffect(k, k.lpPlayer, 10.0f, 0.0f);
        // Draw runs the callback inside a frame and returns the screen's pixels, with the size in
        // w and h. At then uses w to find a pixel by column and row.
        const std::vector<unsigned long> a = Draw(k, [&] { cd.RenderEffectIcon(kPermanent, x, y); }, &w, &h);
        // The samples below reach column 234, so a width over 300 keeps them inside the row.
        ASSERT_GT(w, 300);
        // Nothing beyond the backing's 34 x 34.
        EXPECT_EQ(At(a, w, 197, 170), 0x404040u);
        // 0x404040 is the colour of untouched screen in these pictures. Column 197 lies left of
        // the icon, which starts at 200, and 234 lies just past the backing on the right.
        EXPECT_EQ(At(a, w, 234, 170), 0x404040u);
        // The atlas cell's name patch (red C3, green and blue the index 455)
        // at the icon's bottom right.
        EXPECT_LE(Near(At(a, w, 231, 181), 0xC301C7), 24) << std::hex << At(a, w, 231, 181);
        // 3 s left of 60: overlay frame 60 (144, 228, 80) at 0.75 over it.
        CDataBase_Effect& kTimed = AddEffect(k, k.lpPlayer, 3.0f, 60.0f);
        const std::vector<unsigned long> b = Draw(k, [&] { cd.RenderEffectIcon(kTimed, x, y); }, &w, &h);
        EXPECT_EQ(cd.GetLastIconDraw().dwFrame, 60u);
        // The expected colour is the blend 0.75 x overlay + 0.25 x icon. Red is 0.75 x 144 + 0.25
        // x 195 = 157 (9D), green 0.75 x 228 + 0.25 x 1 = 171 (AB), blue 0.75 x 80 + 0.25 x 199 =
        // 110 (6E). The tolerance of 24 leaves room for filtering and rounding.
        EXPECT_LE(Near(At(b, w, 231, 181), 0x9DAB6E), 24) << std::hex << At(b, w, 231, 181);
        // At the blink's bottom only the backing is left.
        k.lpClocks->dwMilliseconds() = 20000;
        const std::vector<unsigned long> c = Draw(k, [&] { cd.RenderEffectIcon(kTimed, x, y); }, &w, &h);
        // Red is the channel to watch: the patch has 0xC3 there at full brightness, so anything
        // below 0x18 means the icon has gone dark.
        EXPECT_LT(Channel(At(c, w, 231, 181), 16), 0x18);
        ClearEffects(k, k.lpPlayer);
    });
}

TEST(CreatureDisplayFuzz, BadEffectListsAndMutatedTreesDrawNothingOutsideTheAtlas)
{
    RunInGame([](CInGame& k) {
        CD& cd = *k.g->GetCreatureDisplay();
        ASSERT_TRUE(WaitFor(k, cd.hItemsTexture));
        const unsigned long long id = k.c->GetControlledEntityID();
        const float nan = std::numeric_limits<float>::quiet_NaN();
        // These serve for both the time left and the duration, so NaN, infinite, negative and huge
        // values meet in all pairings. The modulo 8 in the AddEffect call below must follow this
        // list's length, and the modulo 7 that of kIcons.
        const float kTimes[] = {nan, -1.0f, 0.0f, 1e30f, -1e30f, 5.0f, 90.0f, std::numeric_limits<float>::infinity()};
        const int kIcons[] = {0, 455, 0xFFFF, -1, 100000, 1023, 2047};
        // A fixed seed gives the same sequence in each run, so a failing round can be repeated.
        std::mt19937 kRandom(4711);
        CGraphics_SpriteRenderer* lpSR = k.lpSystem->GetGraphics()->GetSpriteRenderer();
        for (int nRound = 0; nRound < 40; ++nRound)
        {
            ClearEffects(k, k.lpPlayer);
            // From 0 to 129 effects, so some rounds go past the 100 that the display handles at
            // most, which is checked below.
            const int n = static_cast<int>(kRandom() % 130);
            for (int i = 0; i < n; ++i)
            {
                CDataBase_Effect& e = AddEffect(k, k.lpPlayer, kTimes[kRandom() % 8], kTimes[kRandom() % 8],
                                                kIcons[kRandom() % 7]);
                for (CDataBase_Effect::SSubEffect& s : e.kSubEffects)
                {
                    // Types and parameters are random because a hovered icon's box has to describe
                    // them, and it must cope with values no real effect carries.
                    s.dwType = kRandom() % 45;
                    s.iParameter = static_cast<int>(kRandom());
                }
                e.szName[0] = kRandom() % 2 ? L'~' : 0;
            }
            k.lpSystem->GetMouse()->SetMousePos(static_cast<float>(kRandom() % 800), static_cast<float>(kRandom() % 600));
            // The queue has to be empty before the call, or the vertex check below would also
            // judge sprites from somewhere else.
            lpSR->Clear();
            float ox, oy;
            EXPECT_EQ(cd.RenderActiveEffects(id, 10.0f, 10.0f, &ox, &oy), Res_Ok);
            // The list may hold up to 129 effects, but the count must stop at 100.
            EXPECT_LE(cd.GetLastEffectCount(), 100u);
            // Every texel taken from the atlas lies inside it.
            const TArray<SpriteVertex>& v = lpSR->GetVertices();
            for (unsigned long i = 0; i < v.GetNumItems(); ++i)
            {
                // Written as two comparisons that must hold, the check also catches a NaN
                // coordinate, since a NaN fails both. The small margin allows for rounding at the
                // atlas edges.
                EXPECT_TRUE(v[i]->u >= -1e-4f && v[i]->u <= 1.0001f) << v[i]->u;
                EXPECT_TRUE(v[i]->v >= -1e-4f && v[i]->v <= 1.0001f) << v[i]->v;
            }
            lpSR->Clear();
        }
        ClearEffects(k, k.lpPlayer);
        // Mutated trees: controls missing, of other kinds, nested.
        CG_Window* lpDesktop = k.g->GetDesktop();
        for (int nRound = 0; nRound < 20; ++nRound)
        {
            // Each round builds a tree of its own under a new ID and removes it at the end.
            CG_Window* lpRoot = lpDesktop->AddWindow(950 + nRound);
            lpRoot->SetPosition(10.0f, 10.0f, 300.0f, 300.0f);
            // The names used by all three windows are mixed in one list, because the same root is
            // handed to each of them below.
            const wchar_t* kNames[] = {L"name", L"level", L"health", L"mana", L"x", L"slot_a", L"slot_b", L"slot_c",
                                       L"slot_d", L"insetimage", L"insettitle", L"insettext", L"insetprogress",
                                       L"sacrifice", L"levelprogress", L"leveltext", L"top_title", L"board",
                                       L"roll"};
            CG_Window* lpParent = lpRoot;
            unsigned long dwID = 1;
            for (const wchar_t* lpName : kNames)
            {
                // About one name in four is left out, so InitGui has to manage with controls it
                // cannot find.
                if (kRandom() % 4 == 0)
                    continue;
                CG_Window* c = nullptr;
                // The kind is drawn without regard to the name, so a name that should belong to a
                // progress bar can sit on a button or a plain window.
                switch (kRandom() % 3)
                {
                case 0: c = lpParent->AddProgress(dwID++); break;
                case 1: c = lpParent->AddButton(dwID++); break;
                default: c = lpParent->AddWindow(dwID++); break;
                }
                if (!c)
                    continue;
                *c->GetControlName() = lpName;
                c->SetPosition(static_cast<float>(kRandom() % 50), static_cast<float>(kRandom() % 50),
                               static_cast<float>(kRandom() % 100), static_cast<float>(kRandom() % 100));
                // About one control in three becomes the parent of those that follow, so names
                // turn up at different depths and not just directly below the root.
                if (kRandom() % 3 == 0)
                    lpParent = c;
            }
            // Fresh objects are used instead of the scene's own windows, so those keep the
            // controls they were bound to at boot.
            CScene_GameWindow* kWindows[] = {new CD, new G, new PB};
            for (CScene_GameWindow* w : kWindows)
            {
                // The order is that of a normal start: initialise, set the parent, pass the system
                // message, bind the controls, open. The frames below rely on all five steps.
                k.lpSystem->InitalizeScene(w, 0);
                w->SetParent(k.g);
                w->HandleSystemMessage(0, 0, k.d);
                w->InitGui(lpRoot);
                w->Activate(nRound % 3, nullptr);
                for (int f = 0; f < 20; ++f)
                {
                    w->MoveTime(0.016f, f);
                    // The base class has no common call for these drawing and game functions, so
                    // the cast picks the ones that belong to the window at hand. Their results are
                    // ignored: in this part the point is to survive them.
                    if (CD* d = dynamic_cast<CD*>(w))
                    {
                        float ox, oy;
                        d->RenderActiveEffects(id, 0.0f, 0.0f, &ox, &oy);
                    }
                    else if (G* g = dynamic_cast<G*>(w))
                    {
                        g->UpdateMouseOverItem();
                        g->Sacrifice();
                        g->RenderSlotItems();
                        g->IsMouseOverSlots();
                    }
                    else if (PB* p = dynamic_cast<PB*>(w))
                    {
                        p->StartRoll();
                        p->RenderBoard();
                    }
                }
                // The sprites queued by this window are dropped before the window itself goes
                // away.
                lpSR->Clear();
                w->Deactivate(0, nullptr);
                w->Destroy();
                // The test made these objects with new and so has to delete them, after Deactivate
                // and Destroy have run.
                delete w;
            }
            // The tree goes last. The windows keep pointers to its controls from InitGui, so it
            // must outlive all three of them.
            lpDesktop->RemoveControlByAddress(lpRoot);
        }
        // For the mutated trees, getting here without a crash is the whole result.
        SUCCEED();
    });
}

// ---- Shrine of the gods ---------------------------------------------------------------

TEST(Shrine, TheBonusTableAtEveryBandEdgeAndJewelResidue)
{
    struct SCase
    {
        // k is the kind of material, v the variation, s the statistic, a the amount and m the
        // maximum. Note that GetSacrificeBonus takes the variation first and the kind second.
        unsigned long k, v, s, a, m;
    };
    // Except for kind 1 the amount is 1, 2 or 3 with two edges, such as 8 and 15 for kind 0. Kind
    // 1, the jewel, gains 3 for each full 17 and picks its statistic by the remainder: 40 is 2 x
    // 17 + 6, so the amount is 3 x (2 + 1) = 9 and the statistic is that of remainder 6, 15. From
    // 102 on the amount stays at 21. Unknown kinds give amount 0 of 1.
    const SCase kCases[] = {
        {0, 0, 2, 1, 3},  {0, 7, 2, 1, 3},  {0, 8, 2, 2, 3},  {0, 14, 2, 2, 3}, {0, 15, 2, 3, 3}, {0, 65535, 2, 3, 3},
        {2, 1, 4, 1, 3},  {2, 2, 4, 2, 3},  {2, 3, 4, 2, 3},  {2, 4, 4, 3, 3},  {3, 14, 5, 1, 3}, {3, 15, 5, 2, 3},
        {3, 29, 5, 2, 3}, {3, 30, 5, 3, 3}, {4, 6, 3, 1, 3},  {4, 7, 3, 2, 3},  {4, 13, 3, 2, 3}, {4, 14, 3, 3, 3},
        {5, 18, 6, 1, 3}, {5, 19, 6, 2, 3}, {5, 37, 6, 2, 3}, {5, 38, 6, 3, 3}, {1, 40, 15, 9, 21}, {1, 0, 13, 3, 21},
        {1, 16, 17, 3, 21}, {1, 17, 13, 6, 21}, {1, 101, 17, 18, 21}, {1, 102, 13, 21, 21}, {1, 50000, 0, 21, 21},
        {6, 3, G::NoStatistic, 0, 1}, {0xFFFFFFFF, 3, G::NoStatistic, 0, 1}};
    for (const SCase& c : kCases)
    {
        const G::SBonus b = G::GetSacrificeBonus(c.v, c.k);
        // An s of 0 leaves the statistic unchecked. The row for variation 50000 uses this, as it
        // is there for the upper limit of the amount.
        if (c.s)
        {
            EXPECT_EQ(b.dwStatistic, c.s) << c.k << " " << c.v;
        }
        EXPECT_EQ(b.dwAmount, c.a) << c.k << " " << c.v;
        EXPECT_EQ(b.dwMaximum, c.m) << c.k << " " << c.v;
    }
    // The jewel's statistic for each remainder of the variation divided by 17. All values lie
    // between 11 and 17, and several occur more than once.
    const unsigned long kJewel[17] = {13, 11, 16, 15, 16, 14, 15, 12, 15, 17, 13, 17, 14, 14, 12, 11, 17};
    for (unsigned long r = 0; r < 17; ++r)
    {
        EXPECT_EQ(G::GetSacrificeBonus(r, 1).dwStatistic, kJewel[r]) << r;
        // Adding 3 x 17 raises the amount but must leave the statistic alone, since it depends on
        // the remainder only.
        EXPECT_EQ(G::GetSacrificeBonus(17 * 3 + r, 1).dwStatistic, kJewel[r]) << r;
        EXPECT_NE(G::GetStatisticKey(kJewel[r]), nullptr);
    }
    // 1 and 18 lie just outside the statistics used in the tables above, whose lowest is 2 and
    // highest 17. They have no text key.
    EXPECT_EQ(G::GetStatisticKey(1), nullptr);
    EXPECT_EQ(G::GetStatisticKey(18), nullptr);
    EXPECT_FLOAT_EQ(G::GetBlessingTime(0), 30.0f);
    // The time is 30 s plus 300 s x total x 0.0004, so a total of 2500 reaches 30 + 300 = 330.
    EXPECT_FLOAT_EQ(G::GetBlessingTime(2500), 330.0f);
    // An unknown god still gets a usable entry: an icon to draw, but 0xFFFFFFFF in place of an
    // achievement.
    EXPECT_EQ(G::GetGod(7).dwAchievement, 0xFFFFFFFFu);
    EXPECT_EQ(G::GetGod(7).iIcon, 455);
    // The known gods have consecutive achievements: 136 for god 0 and 137 for god 1, as the
    // sacrifice test uses them, and 138 here.
    EXPECT_EQ(G::GetGod(2).dwAchievement, 138u);
}

namespace
{
// A material of the category in bag place i (a variation the sample rules know).
CDataBase_ItemInstance& PutItem(CInGame& k, unsigned long i, unsigned short wCategory, unsigned short wVariation,
                                unsigned short wCount)
{
    // Reset clears the flags and charges an earlier item may have left in this place. The returned
    // reference lets the caller add flags or charges to the item in the bag itself.
    CDataBase_ItemInstance& kItem = k.Data()->kItems[i];
    kItem.Reset();
    kItem.wItemTemplate = wCategory;
    kItem.wVariation = wVariation;
    kItem.wNumItems = wCount;
    return kItem;
}

// Drops the bag place i on slot s as the in-game scene does.
Result Drop(CInGame& k, G& g, unsigned long i, unsigned long s)
{
    // SetHeldItemRecord is given addresses, so the two values must still exist after this function
    // returns. That is why they are static and why they are assigned anew on each call.
    static unsigned long dwIndex, dwKind;
    dwIndex = i;
    dwKind = 0;
    g.SetHeldItemRecord(&dwIndex, &dwKind);
    CG_Window* lpImage = g.kSlotControls[s].lpImage;
    if (!lpImage)
        return Res_Error;
    // One unit in from the image's corner, so the position falls inside the image and not on its
    // edge.
    k.lpSystem->GetMouse()->SetMousePos(lpImage->GetScreenX() + 1.0f, lpImage->GetScreenY() + 1.0f);
    // A slot must be hit first, and only then is the held item offered to it. Res_Error can
    // therefore mean a missed or hidden slot as well as a refused item.
    return g.IsMouseOverSlots() ? g.UpdateMouseOverItem() : Res_Error;
}

unsigned long Shown(G& g)
{
    unsigned long n = 0;
    // The condition adds 1 for a visible slot and 0 for a hidden one. A slot whose control was not
    // bound counts as hidden.
    for (const G::SSlotControls& s : g.kSlotControls)
        n += s.lpSlot && s.lpSlot->IsVisible();
    return n;
}
} // namespace

// On a boot of its own: it reads the shrine's captions as the boot leaves
// them, which an opening on the same boot changes.
TEST(Shrine, OpeningToppsUpFaithRechargesAndLiftsKnownCursesWithConsoleLines)
{
    RunInGameAlone([](CInGame& k) {
        G& g = *k.g->GetGods();
        ASSERT_TRUE(g.GetWindow() && g.lpSacrifice && g.lpLevelText && g.kSlotControls[3].lpProgress);
        EXPECT_STREQ(GameGui_GetCaption(g.lpLevelText), L"Sacrifice Progress");
        EXPECT_EQ(g.kSlotControls[0].lpProgress->GetNumItems(), 10u);
        EXPECT_EQ(g.lpLevelProgress->GetNumItems(), 50u);
        CDataBase_CreatureData& d = *k.Data();
        // 99 is chosen because a fifth of it is not whole: 99 x 20 / 100 is 19 in integer
        // arithmetic.
        d.iManaMax = 99;
        d.iMana = 3;
        // With all active items emptied, only the three set up below can produce a recharge line.
        for (CDataBase_ItemInstance& i : d.kActiveItems)
            i.Reset();
        // Bag place 0 is just a workbench here. The assignment copies the record, so the place can
        // be filled again further down.
        d.kActiveItems[2] = PutItem(k, 0, 5, 0, 1);
        d.kActiveItems[2].dwMaxCharge = 10;
        d.kActiveItems[2].dwCharge = 4;
        d.kActiveItems[3] = d.kActiveItems[2];
        d.kActiveItems[3].dwMaxCharge = 0; // not charged
        d.kActiveItems[3].dwCharge = 7;
        d.kActiveItems[4] = d.kActiveItems[2];
        d.kActiveItems[4].dwCharge = 10; // full: no line
        PutItem(k, 0, 5, 0, 1).dwFlags = CDataBase_ItemInstance::Flag_ItemCursed;
        // Together with place 0 this makes the search for curses cover a wide stretch of the bag,
        // up to place 1049 at least.
        PutItem(k, 1049, 5, 1, 1).dwFlags = CDataBase_ItemInstance::Flag_ItemCursed;
        PutItem(k, 5, 5, 1, 1).dwFlags =
            CDataBase_ItemInstance::Flag_ItemCursed | CDataBase_ItemInstance::Flag_CursedNotIdentified;
        // The console may already hold lines from the boot, so new ones are counted from here.
        const size_t nLines = k.ConsoleLines().size();
        EXPECT_EQ(g.Activate(1, nullptr), Res_Ok);
        EXPECT_EQ(d.iMana, 19); // 99 x 20 / 100
        EXPECT_EQ(d.kActiveItems[2].dwCharge, 10u);
        EXPECT_EQ(d.kActiveItems[3].dwCharge, 7u);
        EXPECT_EQ(d.kItems[0].dwFlags & CDataBase_ItemInstance::Flag_ItemCursed, 0u);
        EXPECT_EQ(d.kItems[1049].dwFlags & CDataBase_ItemInstance::Flag_ItemCursed, 0u);
        // The curse in place 5 carries Flag_CursedNotIdentified. The player doesn't know of it, so
        // the shrine neither lifts it nor writes a line that would give it away.
        EXPECT_NE(d.kItems[5].dwFlags & CDataBase_ItemInstance::Flag_ItemCursed, 0u);
        const std::deque<std::wstring>& kLines = k.ConsoleLines();
        // Three new lines: one for the recharged item and two for the lifted curses. The full
        // item, the item without a maximum charge and the unknown curse add none.
        ASSERT_EQ(kLines.size(), nLines + 3);
        // The recharge is reported before the curses, so the indices below depend on that order.
        EXPECT_NE(kLines[nLines].find(L"Blessed: "), std::wstring::npos) << kLines[nLines];
        EXPECT_NE(kLines[nLines + 1].find(L"Curse removed: "), std::wstring::npos);
        EXPECT_NE(kLines[nLines + 1].find(L"<color:#09D4FF>"), std::wstring::npos);
        EXPECT_EQ(g.GetWindow()->GetWindowState(), static_cast<unsigned long>(CG_Window::State_Showing));
        EXPECT_STREQ(GameGui_GetCaption(g.lpTopTitle), L"Shrine of Svarog");
        // Faith at or above the floor stays.
        d.iMana = 50;
        g.Activate(0, nullptr);
        EXPECT_EQ(d.iMana, 50);
        // Without a console the opening writes nothing and still works.
        g.SetConsole(nullptr);
        // Emptied again, so that the recharge without a console can be seen in the charge itself.
        d.kActiveItems[2].dwCharge = 0;
        g.Activate(2, nullptr);
        EXPECT_EQ(d.kActiveItems[2].dwCharge, 10u);
        // The console must be given back, since the shrine belongs to the scene and not to this
        // check.
        g.SetConsole(k.g->GetConsole());
        g.Deactivate(0, nullptr);
        // Closing has to empty the slots: 0xFFFFFFFF marks a slot without a reference, so no bag
        // place stays attached to a closed window.
        for (const SDataBase_Shortcut& s : g.kSlots)
            EXPECT_EQ(s.dwFirst, 0xFFFFFFFFu);
    });
}

TEST(Shrine, SlotsByLevelDropsAndTheSacrificeRules)
{
    RunInGame([](CInGame& k) {
        G& g = *k.g->GetGods();
        k.lpSystem->ActivateScene(CSystem::Scene_Game, 1, nullptr);
        CDataBase_PlayerData& p = *k.World()->GetPlayerData();
        CDataBase_CreatureData& d = *k.Data();
        // An empty bag makes sure that the stack counts and refusals below come from the items
        // placed here.
        for (CDataBase_ItemInstance& i : d.kItems)
            i.Reset();
        // Slots by level: 0 one, 3 all four.
        g.Activate(1, nullptr);
        // One frame of GUI time comes before the drops, because Drop reads the slot images'
        // positions on the screen.
        k.lpSystem->GetGui()->MoveTime(0.016f);
        EXPECT_EQ(Shown(g), 1u);
        EXPECT_EQ(g.kSlotControls[1].lpProgress->GetNumItems(), 20u);
        EXPECT_STREQ(GameGui_GetCaption(g.lpLevelText), L"Apprentice");
        // A non-material is refused; a material taken once only.
        PutItem(k, 10, 5, 0, 1);
        // Category 5 is ordinary equipment for the shrine. The mouse is over a visible slot, so
        // the error comes from the item.
        EXPECT_EQ(Drop(k, g, 10, 0), Res_Error);
        PutItem(k, 11, 25, 2, 3); // jewel, variation 2: statistic 16, 3 of 21
        EXPECT_EQ(Drop(k, g, 11, 0), Res_Ok);
        // The slot keeps the bag place's number and not a copy of the item, so later changes to
        // the stack are seen through it.
        EXPECT_EQ(g.kSlots[0].dwFirst, 11u);
        EXPECT_EQ(g.kSlotControls[0].lpProgress->GetCurrentItem(), 3u);
        EXPECT_EQ(g.kSlotControls[0].lpProgress->GetNumItems(), 21u);
        EXPECT_STREQ(GameGui_GetCaption(g.kSlotControls[0].lpText), L"Disease resistance");
        // Place 11 is already in a slot. Accepting it twice would let one stack fill several
        // slots.
        EXPECT_EQ(Drop(k, g, 11, 0), Res_Error);
        // Hidden slots take nothing.
        PutItem(k, 12, 24, 0, 1);
        EXPECT_EQ(Drop(k, g, 12, 1), Res_Error);
        // Level 2 (250 ... 849): three slots; 248 + 4 = 252 raises strength (Svarog).
        p.AddSacrificedItems(1, 248);
        g.Refresh();
        // The number of slots is the level plus one: a total of 248 is level 1 and shows two.
        EXPECT_EQ(Shown(g), 2u);
        p.AddSacrificedItems(1, 0);
        EXPECT_EQ(p.GetSacrificeLevel(1), 1u);
        // Four filled slots need level 3: fill two at level 1 (slots a, b).
        PutItem(k, 13, 28, 0, 1); // herb: dexterity 1 of 3
        EXPECT_EQ(Drop(k, g, 13, 1), Res_Ok);
        const int iStrength = d.iStrength;
        const unsigned long dwAchievement = p.GetAchievementPoints(137);
        const unsigned long n0 = k.Level()->GetNumDynamicEntities();
        // Each filled slot gives one item, so two slots add 2 to the total. The ability rises
        // because the level changes, not because of the amount given.
        EXPECT_EQ(g.Sacrifice(), Res_Ok); // 248 -> 250: level 1 -> 2
        EXPECT_EQ(p.GetSacrificedItems(1), 250u);
        EXPECT_EQ(d.iStrength, iStrength + 1);
        // The achievement grows by the number of items given, here 2, and not by one per
        // sacrifice.
        EXPECT_EQ(p.GetAchievementPoints(137), dwAchievement + 2);
        // Two casting entities (the god's and the level's), each gone at its
        // animation's end and updated every frame.
        ASSERT_EQ(k.Level()->GetNumDynamicEntities(), n0 + 2);
        // The new entities are expected at the end of the level's list, at n0 and n0 + 1, which is
        // why the count was taken just before the sacrifice.
        for (unsigned long i = n0; i < n0 + 2; ++i)
        {
            CKyr_DynamicEntity* e = k.Level()->GetDynamicEntityByIndex(i);
            EXPECT_NE(e->GetFlags() & CKyr_Entity::Flag_DestroyOnAnimEnd, 0u);
            EXPECT_EQ(e->GetUpdatedEveryFrame(), 1u);
        }
        // The blessing: the player's newest effect.
        CKyr_Entity_Effect* kList[100];
        unsigned long n = 0;
        ASSERT_EQ(k.Level()->CreateListOfActiveEffects(k.lpPlayer, kList, 100, n), Res_Ok);
        const CDataBase_Effect* lpBlessing = nullptr;
        // The blessing is found by its name key, so the player's other effects do not matter.
        for (unsigned long i = 0; i < n; ++i)
            if (std::wstring(kList[i]->kEffect.szName) == L"game\\gods\\blessing_of_svarog")
                lpBlessing = &kList[i]->kEffect;
        ASSERT_NE(lpBlessing, nullptr);
        EXPECT_EQ(lpBlessing->iIcon, 382);
        // The duration uses the total before this sacrifice, 248 and not 250: 248 x 300 x 0.0004 +
        // 30 = 59.76 s.
        EXPECT_FLOAT_EQ(lpBlessing->fFullTime, 248 * 300 * 0.0004f + 30.0f);
        // The sub-effects follow the slots: the first holds the jewel's statistic 16 with 3, the
        // second the herb's statistic 3.
        EXPECT_EQ(lpBlessing->kSubEffects[0].dwType, 16u);
        EXPECT_EQ(lpBlessing->kSubEffects[0].iParameter, 3);
        EXPECT_EQ(lpBlessing->kSubEffects[1].dwType, 3u);
        EXPECT_EQ(lpBlessing->dwFlags, static_cast<unsigned long>(CDataBase_Effect::Flag_AffectsGroup));
        // Stacks: 3 -> 2 keeps the slot; 1 -> 0 empties the place, and the next
        // sacrifice does not count that slot.
        EXPECT_EQ(d.kItems[11].wNumItems, 2u);
        EXPECT_TRUE(d.kItems[13].IsEmpty());
        // The slot still refers to place 13 although the stack is gone, so the next sacrifice has
        // to test the item itself and not just the reference.
        EXPECT_EQ(g.kSlots[1].dwFirst, 13u);
        EXPECT_EQ(g.Sacrifice(), Res_Ok);
        // Only the jewel was left to give, so the total goes from 250 to 251.
        EXPECT_EQ(p.GetSacrificedItems(1), 251u);
        // Level 3 from 850 on: the level stays, so no ability; 30 stays 30.
        p.AddSacrificedItems(1, 2495 - 251);
        g.Refresh();
        EXPECT_EQ(Shown(g), 4u);
        EXPECT_STREQ(GameGui_GetCaption(g.lpLevelText), L"Grandmaster");
        EXPECT_EQ(g.lpLevelProgress->GetCurrentItem(), 2495u);
        // 29 is one below the cap, so a wrongly granted point would show here. At 30 the cap would
        // hide it.
        d.iStrength = 29;
        EXPECT_EQ(g.Sacrifice(), Res_Ok);
        EXPECT_EQ(d.iStrength, 29);
        // An unknown god: god 0's blessing and no achievement or ability.
        g.Activate(9, nullptr);
        PutItem(k, 20, 24, 0, 5);
        EXPECT_EQ(Drop(k, g, 20, 0), Res_Ok);
        // 136 is god 0's achievement. An unknown god borrows that god's blessing, and this makes
        // sure that the points are not credited along with it.
        const unsigned long a136 = p.GetAchievementPoints(136);
        d.iDexterity = 10;
        EXPECT_EQ(g.Sacrifice(), Res_Ok);
        EXPECT_EQ(p.GetAchievementPoints(136), a136);
        EXPECT_EQ(d.iDexterity, 10);
        // Nothing filled: nothing happens. A click on the image empties the slot.
        g.kSlots[0] = SDataBase_Shortcut();
        EXPECT_EQ(g.Sacrifice(), Res_Error);
        // A non-material the scene left in a slot counts, with no statistic;
        // the slot keeps its reference.
        PutItem(k, 40, 5, 0, 2);
        // Written into the slot directly, because Drop would refuse this item.
        g.kSlots[0] = SDataBase_Shortcut(40, 0);
        const unsigned long dwTotal = p.GetSacrificedItems(0);
        g.Activate(0, nullptr);
        // Set once more after Activate, so the slot is filled whatever opening the shrine does to
        // it.
        g.kSlots[0] = SDataBase_Shortcut(40, 0);
        EXPECT_EQ(g.Sacrifice(), Res_Ok);
        EXPECT_EQ(p.GetSacrificedItems(0), dwTotal + 1);
        EXPECT_EQ(d.kItems[40].wNumItems, 1u);
        EXPECT_EQ(g.kSlots[0].dwFirst, 40u);
        ASSERT_EQ(k.Level()->CreateListOfActiveEffects(k.lpPlayer, kList, 100, n), Res_Ok);
        // The newest effect is expected at the head of the list. The item counted towards the
        // total, but it leaves no statistic and a strength of 0 in the blessing.
        EXPECT_EQ(kList[0]->kEffect.kSubEffects[0].dwType, G::NoStatistic);
        EXPECT_EQ(kList[0]->kEffect.kSubEffects[0].iParameter, 0);
        // The ability caps at 30 where the level changes.
        g.Activate(0, nullptr);
        CDataBase_PlayerData& q = p;
        // The subtraction in the next step is unsigned, so a total above 49 would wrap round to a
        // huge number. The test stops here instead.
        ASSERT_LE(q.GetSacrificedItems(0), 49u);
        // 49 is the last total of level 0, so the single item given below reaches 50 and with it
        // level 1.
        q.AddSacrificedItems(0, 49 - q.GetSacrificedItems(0));
        g.Refresh();
        PutItem(k, 21, 24, 0, 5);
        EXPECT_EQ(Drop(k, g, 21, 0), Res_Ok);
        d.iDexterity = 30;
        EXPECT_EQ(g.Sacrifice(), Res_Ok);
        // The level must really have changed, or the unchanged dexterity in the next check would
        // say nothing about the cap.
        EXPECT_EQ(q.GetSacrificeLevel(0), 1u);
        EXPECT_EQ(d.iDexterity, 30);
        k.lpSystem->GetGraphics()->GetSpriteRenderer()->Clear();
        // Back to the main menu, since this test switched the running system to the game scene.
        k.lpSystem->ActivateScene(CSystem::Scene_MainMenu, 0, nullptr);
    });
}

TEST(Shrine, TheSlotItemIsDrawnAndNamedAndAnUnreadableOneEndsTheDrawing)
{
    RunInGame([](CInGame& k) {
        G& g = *k.g->GetGods();
        ASSERT_TRUE(WaitFor(k, g.hItemsTexture));
        CDataBase_CreatureData& d = *k.Data();
        for (CDataBase_ItemInstance& i : d.kItems)
            i.Reset();
        g.Activate(0, nullptr);
        k.lpSystem->GetGui()->MoveTime(0.016f);
        PutItem(k, 30, 26, 1, 1);
        ASSERT_EQ(Drop(k, g, 30, 0), Res_Ok);
        CGraphics_SpriteRenderer* lpSR = k.lpSystem->GetGraphics()->GetSpriteRenderer();
        lpSR->Clear();
        // Opening leaves the window in State_Showing. Setting State_Shown by hand saves waiting
        // until it is fully open.
        g.GetWindow()->SetWindowState(CG_Window::State_Shown);
        EXPECT_EQ(g.RenderSlotItems(), Res_Ok);
        // One sprite has four corners, so this asks for at least one drawn item.
        EXPECT_GE(lpSR->GetVertices().GetNumItems(), 4u);
        const std::wstring kName = GameGui_GetCaption(g.kSlotControls[0].lpTitle);
        EXPECT_FALSE(kName.empty());
        // Two spaces in a row would mean that an empty part was joined into the item's name.
        EXPECT_EQ(kName.find(L"  "), std::wstring::npos);
        lpSR->Clear();
        // The icon on the screen: 50 x 50 at the image + (2, 3).
        CG_Window* lpImage = g.kSlotControls[0].lpImage;
        const int x = static_cast<int>(lpImage->GetScreenX()), y = static_cast<int>(lpImage->GetScreenY());
        int w = 0, h = 0;
        const std::vector<unsigned long> px = Draw(k, [&] { g.RenderSlotItems(); }, &w, &h);
        int nChanged = 0;
        // The loop visits 50 x 50 = 2500 pixels and asks for more than 200 changed ones, so the
        // check does not depend on the shape of the icon.
        for (int py = y + 3; py < y + 53; ++py)
            for (int qx = x + 2; qx < x + 52; ++qx)
                nChanged += At(px, w, qx, py) != 0x404040u;
        EXPECT_GT(nChanged, 200);
        // The icon ends at x + 52, so x + 60 has to be untouched.
        EXPECT_EQ(At(px, w, x + 60, y + 30), 0x404040u);
        // The window's own render after its children draws the slots; a
        // copied click on the image empties the slot.
        TRectangle<float> kClient(0.0f, 0.0f, 1.0f, 1.0f);
        lpSR->Clear();
        EXPECT_EQ(g.GuiMessageCallback(g.GetWindow(), g.GetWindow(), Message_Render, 0, &kClient), Processed);
        // Without GUIState_PostChildRender the message is answered but nothing is queued. Drawing
        // at that moment would put the items below the window's child controls.
        EXPECT_EQ(lpSR->GetVertices().GetNumItems(), 0u);
        EXPECT_EQ(g.GuiMessageCallback(g.GetWindow(), g.GetWindow(), Message_Render, GUIState_PostChildRender,
                                       &kClient),
                  Processed);
        EXPECT_GE(lpSR->GetVertices().GetNumItems(), 6u);
        lpSR->Clear();
        // The window learns of a click on a child through Message_CopyMessage, with the original
        // message and its sender packed in this record.
        SG_CommandNotify kClick(lpImage, Message_Clicked, 0, nullptr);
        EXPECT_EQ(g.GuiMessageCallback(g.GetWindow(), lpImage, Message_CopyMessage, 0, &kClick), Processed);
        EXPECT_EQ(g.kSlots[0].dwFirst, 0xFFFFFFFFu);
        EXPECT_EQ(g.GuiMessageCallback(g.GetWindow(), lpImage, Message_Show, 0, nullptr), Unprocessed);
        // The click above emptied the slot, so it has to be filled again for the next check.
        ASSERT_EQ(Drop(k, g, 30, 0), Res_Ok);
        // An unreadable slot item ends the drawing.
        d.kItems[30].wItemTemplate = 999;
        lpSR->Clear();
        // An unreadable item is not reported as an error. The result stays Res_Ok and just the
        // drawing is missing.
        EXPECT_EQ(g.RenderSlotItems(), Res_Ok);
        EXPECT_EQ(lpSR->GetVertices().GetNumItems(), 0u);
        lpSR->Clear();
    });
}

TEST(ShrineFuzz, OddItemsSlotReferencesAndTotalsNearTheLimit)
{
    RunInGame([](CInGame& k) {
        G& g = *k.g->GetGods();
        CDataBase_CreatureData& d = *k.Data();
        CDataBase_PlayerData& p = *k.World()->GetPlayerData();
        std::mt19937 kRandom(2718);
        // Materials, other items, empty and unknown categories side by side. The modulo 14 below
        // must follow this list's length.
        const unsigned short kCategories[] = {0, 5, 23, 24, 25, 26, 27, 28, 29, 30, 36, 37, 500, 0xFFFF};
        const unsigned short kCounts[] = {0, 1, 2, 65535};
        CGraphics_SpriteRenderer* lpSR = k.lpSystem->GetGraphics()->GetSpriteRenderer();
        for (int nRound = 0; nRound < 60; ++nRound)
        {
            for (int i = 0; i < 40; ++i)
            {
                CDataBase_ItemInstance& kItem = d.kItems[kRandom() % CDataBase_CreatureData::NumItems];
                kItem.wItemTemplate = kCategories[kRandom() % 14];
                // Two times in three the variation is small, from 0 to 4, and otherwise any 16-bit
                // value, so both usual and impossible variations are common.
                kItem.wVariation = static_cast<unsigned short>(kRandom() % 3 ? kRandom() % 5 : kRandom());
                kItem.wNumItems = kCounts[kRandom() % 4];
                kItem.dwFlags = kRandom() % 32;
                kItem.dwMaxCharge = kRandom() % 3 ? 0 : kRandom();
            }
            // Gods 3 and 4 do not exist, so they exercise the path for unknown gods. The totals
            // are read for 0 to 2 only.
            const unsigned long dwGod = kRandom() % 5;
            // Aims the total at 0xFFFFFFF0 plus 0 to 31, so close to the 32-bit limit that a
            // sacrifice of up to four items could pass it.
            if (dwGod < 3 && kRandom() % 2)
                p.AddSacrificedItems(dwGod, 0xFFFFFFF0ul - p.GetSacrificedItems(dwGod) + kRandom() % 32);
            g.Activate(dwGod, nullptr);
            for (unsigned long s = 0; s < G::NumSlots; ++s)
            {
                // Two references in three are nearly plausible, though indices up to 1199 can
                // point past the bag. The others are random in both values.
                g.kSlots[s] = kRandom() % 3 ? SDataBase_Shortcut(kRandom() % 1200, kRandom() % 3)
                                            : SDataBase_Shortcut(kRandom(), kRandom());
                Drop(k, g, kRandom() % 1100, s);
            }
            // Taken after the total was pushed towards the limit and just before the sacrifice. A
            // total that wrapped would come out smaller than this.
            const unsigned long dwBefore = dwGod < 3 ? p.GetSacrificedItems(dwGod) : 0;
            g.Sacrifice();
            if (dwGod < 3)
                EXPECT_GE(p.GetSacrificedItems(dwGod), dwBefore) << "the total never wraps";
            g.Refresh();
            lpSR->Clear();
            g.RenderSlotItems();
            lpSR->Clear();
            g.Deactivate(0, nullptr);
        }
        for (CDataBase_ItemInstance& i : d.kItems)
            i.Reset();
        // The sacrifices may have left blessings on the player, and they must not reach the next
        // test.
        ClearEffects(k, k.lpPlayer);
    });
}

// ---- Dice game --------------------------------------------------------------------------

TEST(DiceGame, TheMultiplierTableAndTheMeansOfItsCells)
{
    for (unsigned long n = 0; n < 45; ++n)
    {
        // Cell 49 wins on 0, 10, 20 and 30, four numbers of 45, so it pays 45 / 4 = 11.25. 40 is a
        // multiple of ten too but does not count, as it lies outside the rows of ten.
        EXPECT_EQ(PB::GetMultiplier(49, n), n < 40 && n % 10 == 0 ? 11.25f : 0.0f) << n;
        // Cell 46 stands for the row 10 to 19: ten numbers of 45, so 45 / 10 = 4.5.
        EXPECT_EQ(PB::GetMultiplier(46, n), n >= 10 && n <= 19 ? 4.5f : 0.0f) << n;
    }
    for (unsigned long c = 0; c < 64; ++c)
        EXPECT_EQ(PB::GetMultiplier(c, PB::NoNumber), 0.0f);
    // The average payout over all 45 numbers. A mean of 1 says that a stake is worth exactly
    // itself in the long run: a cell that wins on n numbers pays 45 / n.
    const auto Mean = [](unsigned long c) {
        double s = 0;
        for (unsigned long n = 0; n < 45; ++n)
            s += PB::GetMultiplier(c, n);
        return s / 45.0;
    };
    for (unsigned long c : {0ul, 17ul, 39ul, 45ul, 48ul, 49ul, 58ul})
        EXPECT_NEAR(Mean(c), 1.0, 1e-6) << c;
    // These cells win on no number at all, so a bet on them pays nothing.
    for (unsigned long c : {40ul, 44ul, 59ul, 63ul})
        EXPECT_EQ(Mean(c), 0.0) << c;
    // Hit-test edges (lower bounds in, upper out) for a board at (10, 20):
    // L = 78, T = 23.
    struct SHit
    {
        // mx and my are the mouse position and c is the expected cell.
        float mx, my;
        unsigned long c;
    };
    // L is 10 + 68 and T is 20 + 3. Number cells are 64 x 64, ten to a row, starting at T + 64 =
    // 87: (717.99, 342.99) is column 9, row 3, so cell 39. The wide cells from 40 on are 128
    // across. The left column runs from x = 14 to 78 and holds cells 45 to 48, one per number row.
    const SHit kHits[] = {{78, 87, 0},     {141.99f, 150.99f, 0}, {142, 87, 1},   {77.99f, 87, 45},
                          {14, 87, 45},    {13.99f, 87, PB::NoNumber}, {78, 23, 40}, {205.99f, 86.99f, 40},
                          {206, 23, 41},   {78, 343, 49},  {718, 343, PB::NoNumber}, {717.99f, 343, 58},
                          {78, 407, 59},   {78, 470.99f, 59}, {78, 471, PB::NoNumber}, {717.99f, 342.99f, 39},
                          {14, 278.99f, 47}, {14, 342.99f, 48}, {14, 343, PB::NoNumber}};
    for (const SHit& h : kHits)
        EXPECT_EQ(PB::GetCellAt(10, 20, h.mx, h.my), h.c) << h.mx << " " << h.my;
}

TEST(DiceGame, ARollLastsThreeSecondsOfTicksAndTheBoardShowsThroughTheTestTree)
{
    RunInGame([](CInGame& k) {
        PB& pb = *k.g->GetPuzzle_B();
        EXPECT_EQ(pb.GetWindow(), nullptr); // the game binds no tree
        CG_Window* lpDesktop = k.g->GetDesktop();
        ASSERT_EQ(k.lpSystem->GetGuiRenderer()->CreateControlTreeFromFile(
                      lpDesktop, L"gamedata\\kyr\\guiscripts\\test\\puzzle_b.guiscript"),
                  Res_Ok);
        CG_Window* lpTree = lpDesktop->GetNamedControlInHierarchy(L"puzzle_b");
        ASSERT_NE(lpTree, nullptr);
        // Binds the window to the test's own tree. That has to be undone at the end, before the
        // tree is removed.
        pb.InitGui(lpTree);
        ASSERT_TRUE(pb.lpBoard && pb.lpRoll && pb.lpClose && pb.lpLowerBet && pb.lpIncreaseBet);
        pb.Activate(0, nullptr);
        EXPECT_STREQ(GameGui_GetCaption(pb.lpRoll), L"Roll Dices");
        EXPECT_STREQ(GameGui_GetCaption(pb.lpLowerBet), L"Lower Bet");
        EXPECT_EQ(pb.dwRolled, PB::NoNumber);
        EXPECT_EQ(pb.dwPicked, PB::NoNumber);
        // A click on the board picks; a miss keeps the pick.
        k.lpSystem->GetGui()->MoveTime(0.016f);
        // The board's position is read once and all mouse positions and pixels below are offsets
        // from it.
        const float bx = pb.lpBoard->GetScreenX(), by = pb.lpBoard->GetScreenY();
        SG_CommandNotify kClick(pb.lpBoard, Message_Clicked, 0, nullptr);
        // Column 5 of the first number row: 68 leads to the first column and 3 + 64 to the row,
        // and the extra 3 go inside the cell.
        k.lpSystem->GetMouse()->SetMousePos(bx + 68 + 64 * 5 + 3, by + 3 + 64 + 3);
        EXPECT_EQ(pb.GuiMessageCallback(lpTree, pb.lpBoard, Message_CopyMessage, 0, &kClick), Processed);
        EXPECT_EQ(pb.dwPicked, 5u);
        k.lpSystem->GetMouse()->SetMousePos(bx + 1, by + 1);
        pb.GuiMessageCallback(lpTree, pb.lpBoard, Message_CopyMessage, 0, &kClick);
        EXPECT_EQ(pb.dwPicked, 5u);
        // The roll: a new number every tick for 3 s; clicks ignored meanwhile.
        SG_CommandNotify kRoll(pb.lpRoll, Message_Clicked, 0, nullptr);
        pb.GuiMessageCallback(lpTree, pb.lpRoll, Message_CopyMessage, 0, &kRoll);
        EXPECT_EQ(pb.bRolling, 1u);
        EXPECT_FLOAT_EQ(pb.fRollTime, 3.0f);
        int nTicks = 0;
        // The limit of 1000 ticks keeps a roll that never ends from hanging the test.
        while (pb.bRolling && nTicks < 1000)
        {
            pb.MoveTime(0.016f, 0);
            ++nTicks;
            if (nTicks == 10)
            {
                // This aims at cell 0, a valid cell that differs from the pick, so a click that
                // was not ignored would change dwPicked from 5 to 0.
                k.lpSystem->GetMouse()->SetMousePos(bx + 68 + 3, by + 3 + 64 + 3);
                pb.GuiMessageCallback(lpTree, pb.lpBoard, Message_CopyMessage, 0, &kClick);
                EXPECT_EQ(pb.dwPicked, 5u);
            }
        }
        // After 187 ticks 2.992 s have passed and the roll still runs. The 188th brings it to
        // 3.008 s and ends it.
        EXPECT_EQ(nTicks, 188); // 3 / 0.016 = 187.5
        EXPECT_LT(pb.dwRolled, 45u);
        const unsigned long dwKept = pb.dwRolled;
        // One more tick after the end must not draw again, or the number shown would no longer be
        // the result.
        pb.MoveTime(0.016f, 0);
        EXPECT_EQ(pb.dwRolled, dwKept);
        // The result is forced to equal the pick, since the rolled number is random. A single
        // number pays 45, the caption's value.
        pb.dwRolled = 5;
        pb.WriteCaption();
        EXPECT_STREQ(GameGui_GetCaption(pb.lpRoll), L"Win x45.000000");
        // The board on the screen: the drawn number's icon at full alpha, the
        // others at 0.25, the marker over the pick.
        ASSERT_TRUE(WaitFor(k, pb.hBackTexture));
        ASSERT_TRUE(WaitFor(k, pb.hItemsTexture));
        int w = 0, h = 0;
        // The pick moves away from the drawn cell 5, so the marker cannot cover the icon whose
        // colour is checked there.
        pb.dwPicked = 63;
        const std::vector<unsigned long> px = Draw(k, [&] { pb.RenderBoard(); }, &w, &h);
        const int X = static_cast<int>(bx), Y = static_cast<int>(by), L = X + 68, T = Y + 3;
        // The background's checker at the board's left column; nothing left of it.
        const unsigned long kBack = At(px, w, X + 10, Y + 10);
        // Either of the checker's two colours will do, so the check does not depend on where the
        // pattern starts.
        EXPECT_TRUE(kBack == 0x0E4020u || kBack == 0x185830u) << std::hex << kBack;
        EXPECT_EQ(At(px, w, X + 1, Y + 10), 0x404040u);
        // Cell 5 (drawn): icon 525 + 5 at full alpha, its name patch at the
        // quad's bottom right; cell 6 at 0.25 is nearer the background.
        EXPECT_LE(Near(At(px, w, L + 64 * 5 + 60, T + 64 + 60), 0xC30212), 24)
            << std::hex << At(px, w, L + 64 * 5 + 60, T + 64 + 60);
        const unsigned long c6 = At(px, w, L + 64 * 6 + 60, T + 64 + 60);
        // Cell 6 has icon 531, whose patch would be 0xC30213 at full alpha. A distance above 60
        // shows that it was really drawn dimmed.
        EXPECT_GT(Near(c6, 0xC30213), 60) << std::hex << c6;
        // Row 1 starts at icon 456, the wide cells above at 525.
        pb.dwRolled = 10;
        const std::vector<unsigned long> q = Draw(k, [&] { pb.RenderBoard(); }, &w, &h);
        // 456 is 0x1C8, which gives the patch C3 01 C8. The sample lies 60 into the first cell of
        // the second row, where the drawn number 10 is at full alpha.
        EXPECT_LE(Near(At(q, w, L + 60, T + 128 + 60), 0xC301C8), 24);
        // The marker (icon 908) over the picked wide cell 63: 42 x 42.
        EXPECT_LE(Near(At(px, w, L + 128 * 4 + 16 + 40, T + 400 + 40), 0xC3038C), 24)
            << std::hex << At(px, w, L + 128 * 4 + 16 + 40, T + 400 + 40);
        pb.Deactivate(0, nullptr);
        EXPECT_FALSE(lpTree->IsVisible());
        // The window goes on existing in the scene, so it has to let go of its controls before the
        // tree that owns them is removed.
        pb.Destroy();
        lpDesktop->RemoveControlByAddress(lpTree);
    });
}
