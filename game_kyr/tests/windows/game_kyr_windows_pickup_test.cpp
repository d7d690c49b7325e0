// The loot container window on the real in-game scene: the sound sets and
// the seeded choice of each kind's opening and closing sound (and one of
// each heard in the capture in its band), no sound when hidden or for an
// unknown kind; mouse columns at the edges; hover, presses, releases and
// take-all; "x" closing both windows; the three reference points on the
// same pixels of the real tree; the dragged item drawn without a button.
#include "game_kyr_windows_support.h"
#include "game_test_sound.h"

#include "ulmex_kyr_database_itemholder.h"

#include "core_graphics_texture.h"

#include <string>

using namespace windowtest;
using ingametest::RunInGame;
using ingametest::RunInGameAlone;
using namespace soundtest;

namespace
{
typedef CScene_PickUp P;
const unsigned long W = 1280, H = 800;

// The container opened as the world's message 3 does (inventory beside it).
P& OpenLoot(CInGame& k, CDataBase_ItemHolder& h, unsigned long dwKind)
{
    k.lpSystem->ActivateScene(CSystem::Scene_Game, 1, nullptr);
    k.World()->SetCurrentItemHolder(&h);
    k.g->HandleMessage(k.c, 3, dwKind, nullptr);
    k.lpSystem->GetGui()->MoveTime(1.0f);
    k.lpSystem->GetGui()->MoveTime(0.016f);
    return *k.g->GetPickUp();
}

void CloseLoot(CInGame& k)
{
    k.g->HandleMessage(k.c, 4, 0, nullptr);
    k.lpSystem->GetGui()->MoveTime(1.0f);
    k.World()->SetCurrentItemHolder(nullptr);
    k.lpSystem->GetGraphics()->GetSpriteRenderer()->Clear();
    k.lpSystem->ActivateScene(CSystem::Scene_MainMenu, 0, nullptr);
}

// The tone of stored sound i (tools/make_program_media.py).
double ToneOf(unsigned long i)
{
    const unsigned long kFirst[6] = {0, 6, 12, 21, 32, 38};
    unsigned long g = 0;
    while (g < 5 && i >= kFirst[g + 1])
        ++g;
    return 2500.0 + 1000.0 * g + 40.0 * (i - kFirst[g]);
}
} // namespace

// ---- Rules -----------------------------------------------------------------------------------

TEST(PickUpRules, SoundSetsTheStoredOrderAndMouseColumns)
{
    EXPECT_STREQ(P::GetSoundPath(0), L">sounds\\kyr\\object_interaction\\chest_open_a.wav");
    EXPECT_STREQ(P::GetSoundPath(11), L">sounds\\kyr\\object_interaction\\chest_close_f.wav");
    EXPECT_STREQ(P::GetSoundPath(20), L">sounds\\kyr\\object_interaction\\wood_box_i.wav");
    EXPECT_STREQ(P::GetSoundPath(31), L">sounds\\kyr\\object_interaction\\barrel_k.wav");
    EXPECT_STREQ(P::GetSoundPath(32), L">sounds\\kyr\\object_interaction\\basket_a.wav");
    EXPECT_STREQ(P::GetSoundPath(38), L">sounds\\kyr\\object_interaction\\creature_loot_a.wav");
    EXPECT_EQ(P::GetSoundPath(39), nullptr);
    struct SCase
    {
        unsigned long dwKind;
        P::SSoundSets s;
    };
    const SCase kCases[] = {{0, {12, 9, 12, 9}}, {1, {32, 6, 32, 6}}, {2, {21, 11, 21, 11}},     {3, {0, 6, 6, 6}},
                            {4, {38, 1, 38, 1}}, {5, {0, 0, 0, 0}},   {0xFFFFFFFF, {0, 0, 0, 0}}};
    for (const SCase& c : kCases)
    {
        const P::SSoundSets s = P::GetSoundSets(c.dwKind);
        EXPECT_EQ(s.dwOpenFirst + 100 * s.dwOpenCount, c.s.dwOpenFirst + 100 * c.s.dwOpenCount) << c.dwKind;
        EXPECT_EQ(s.dwCloseFirst + 100 * s.dwCloseCount, c.s.dwCloseFirst + 100 * c.s.dwCloseCount) << c.dwKind;
    }
    EXPECT_EQ(P::PickSound(21, 11, 25), 24u);
    EXPECT_EQ(P::PickSound(21, 0, 25), P::NoSound);
    // Columns from the background's left edge: +2 is column 0, +252 and
    // beyond column 4; rows from +1.
    struct SSlot
    {
        float dx, dy;
        unsigned long s;
    };
    const SSlot kSlots[] = {{2, 1, 0},      {51, 50, 0}, {52, 51, 6},  {252, 1, 4},
                            {900, 900, 24}, {-30, 1, 0}, {2, 201, 20}, {251, 0, 4}};
    for (const SSlot& c : kSlots)
        EXPECT_EQ(P::SlotAt(c.dx, c.dy), c.s) << c.dx << ", " << c.dy;
}

// ---- Sounds ----------------------------------------------------------------------------------

TEST(PickUp, EachKindOpensAndClosesWithItsSeededSound)
{
    RunInGame(
        [](CInGame& k) {
            P& p = *k.g->GetPickUp();
            for (unsigned long i = 0; i < P::NumSounds; ++i)
                EXPECT_NE(p.lpSounds[i], nullptr) << i;
            for (unsigned long dwKind = 0; dwKind <= 5; ++dwKind)
            {
                const P::SSoundSets s = P::GetSoundSets(dwKind);
                std::srand(100 + dwKind);
                const int iOpen = std::rand(), iClose = std::rand();
                std::srand(100 + dwKind);
                p.Activate(dwKind, nullptr);
                EXPECT_EQ(p.dwKind, dwKind);
                EXPECT_TRUE(p.GetWindow()->IsVisible());
                EXPECT_EQ(p.GetLastSound(), P::PickSound(s.dwOpenFirst, s.dwOpenCount, iOpen)) << dwKind;
                p.Deactivate(0, nullptr);
                EXPECT_FALSE(p.GetWindow()->IsVisible());
                EXPECT_EQ(p.GetLastSound(), P::PickSound(s.dwCloseFirst, s.dwCloseCount, iClose)) << dwKind;
                // Closing a hidden window plays nothing (and draws no rand()).
                std::srand(7);
                p.Deactivate(0, nullptr);
                const int iAfter = std::rand();
                std::srand(7);
                EXPECT_EQ(iAfter, std::rand()) << dwKind;
            }
            // A chest opens from its opening set and closes from the other.
            std::srand(3);
            p.Activate(3, nullptr);
            EXPECT_LT(p.GetLastSound(), 6u);
            p.Deactivate(0, nullptr);
            EXPECT_GE(p.GetLastSound(), 6u);
            EXPECT_LT(p.GetLastSound(), 12u);
            p.Activate(5, nullptr);
            EXPECT_EQ(p.GetLastSound(), P::NoSound);
            p.Deactivate(0, nullptr);
            EXPECT_EQ(p.GetLastSound(), P::NoSound);
        },
        1, W, H);
}

TEST(PickUp, AChestsOpeningAndClosingAreHeardInTheirBands)
{
    const std::wstring kCapture = CapturePath();
    if (kCapture.empty())
        GTEST_SKIP() << "KYR_AUDIO_CAPTURE is not set";
    RunInGameAlone(
        [&](CInGame& k) {
            P& p = *k.g->GetPickUp();
            EXPECT_TRUE(SilentWithin(kCapture, 20));
            std::srand(11);
            p.Activate(3, nullptr);
            const unsigned long dwOpen = p.GetLastSound();
            std::string kHeard = HeardWithin(kCapture, 15);
            ASSERT_TRUE(HasSound(kHeard));
            double f = CapturedToneFrequency(kHeard);
            EXPECT_NEAR(f, ToneOf(dwOpen), 0.1 * ToneOf(dwOpen)) << dwOpen;
            EXPECT_TRUE(SilentWithin(kCapture, 20));
            p.Deactivate(0, nullptr);
            const unsigned long dwClose = p.GetLastSound();
            kHeard = HeardWithin(kCapture, 15);
            ASSERT_TRUE(HasSound(kHeard));
            f = CapturedToneFrequency(kHeard);
            EXPECT_NEAR(f, ToneOf(dwClose), 0.1 * ToneOf(dwClose)) << dwClose;
            EXPECT_GT(f, 3100.0) << "a closing tone, not an opening one";
            // A hidden window and kind 5 stay silent (once the closing tone
            // has ended for good).
            EXPECT_TRUE(QuietFor(kCapture, 3, 30));
            p.Deactivate(0, nullptr);
            p.Activate(5, nullptr);
            p.Deactivate(0, nullptr);
            EXPECT_FALSE(HasSound(ListenToCapture(kCapture, 800)));
        },
        1, W, H);
}

// ---- Messages --------------------------------------------------------------------------------

TEST(PickUp, TheGridHoverPressesTakeAllAndClosingBothWindows)
{
    RunInGame(
        [](CInGame& k) {
            Prepare(k);
            CDataBase_ItemHolder h;
            P& p = OpenLoot(k, h, 4);
            ASSERT_TRUE(p.GetWindow()->IsVisible());
            ASSERT_TRUE(k.g->GetInventory()->GetWindow()->IsVisible());
            ASSERT_NE(p.lpBackground, nullptr);
            CRecorder kParent;
            p.SetParent(&kParent);
            const float bx = p.lpBackground->GetScreenX(), by = p.lpBackground->GetScreenY();
            // An empty slot under the mouse is still the place (s, 3).
            MouseAt(k, bx + 2.0f + 50.0f * 3 + 10.0f, by + 1.0f + 50.0f * 2 + 10.0f);
            EXPECT_EQ(CG_Window::GetMouseOverWindow(), p.lpBackground);
            EXPECT_EQ(k.g->dwMouseOverItemIndex, 13u);
            EXPECT_EQ(k.g->dwMouseOverItemKind, 3u);
            unsigned long i = None, t = None;
            EXPECT_EQ(p.GetItemUnderMouse(&i, &t), 1u);
            EXPECT_EQ(i, 13u);
            EXPECT_EQ(t, 3u);
            // A plain move message counts as well.
            k.g->dwMouseOverItemIndex = None;
            SG_CommandNotify kMove(p.lpBackground, Message_MouseMove, 0, nullptr);
            EXPECT_EQ(p.GuiMessageCallback(p.GetWindow(), p.lpBackground, Message_CopyMessage, 0, &kMove), Processed);
            EXPECT_EQ(k.g->dwMouseOverItemIndex, 13u);
            // Press, release (the drag dropped), click; take-all on an empty
            // container; "x" hides the window first.
            k.lpClocks->dwMilliseconds() = 777;
            Press(k);
            EXPECT_EQ(p.dwPressTime, 777u);
            k.g->dwHeldItemIndex = 4;
            k.g->dwHeldItemKind = 3;
            Release(k);
            EXPECT_EQ(k.g->dwHeldItemIndex, None);
            // A button's release: the click first, then the release's notification.
            EXPECT_EQ(kParent.kReports, (std::vector<SReport>{{1, 13, 3}, {1, 13, 3}, {3, None, None}}));
            kParent.kReports.clear();
            EXPECT_EQ(Clicked(p, p.lpTakeAll), Processed);
            EXPECT_EQ(kParent.kReports, (std::vector<SReport>{{2, None, None}}));
            kParent.kReports.clear();
            EXPECT_EQ(Clicked(p, p.lpClose), Processed);
            EXPECT_FALSE(p.GetWindow()->IsVisible());
            EXPECT_EQ(kParent.kReports, (std::vector<SReport>{{4, None, None}}));
            // Outside the background: no place.
            MouseAt(k, 5.0f, 5.0f);
            EXPECT_EQ(p.GetItemUnderMouse(&i, &t), 0u);
            // Through the scene: "x" closes the inventory too, and the
            // inventory's "x" closes the container.
            p.SetParent(k.g);
            OpenLoot(k, h, 4);
            Clicked(p, p.lpClose);
            k.lpSystem->GetGui()->MoveTime(1.0f);
            EXPECT_FALSE(k.g->GetInventory()->GetWindow()->IsVisible());
            OpenLoot(k, h, 4);
            Clicked(*k.g->GetInventory(), k.g->GetInventory()->GetControl(CScene_Inventory::Ctl_Close));
            EXPECT_FALSE(p.GetWindow()->IsVisible());
            // Take-all through the scene moves the container into the bags.
            OpenLoot(k, h, 4);
            Put(h.kItems[0], 22, 0, 3);
            Put(h.kItems[7], 19, 1, 1);
            Clicked(p, p.lpTakeAll);
            EXPECT_TRUE(h.kItems[0].IsEmpty());
            EXPECT_TRUE(h.kItems[7].IsEmpty());
            EXPECT_EQ(k.Data()->kItems[0].wItemTemplate, 22);
            CloseLoot(k);
        },
        1, W, H);
}

// ---- Drawing ---------------------------------------------------------------------------------

TEST(PickUpDraw, TheThreeReferencePointsMeetInTheRealTree)
{
    RunInGame(
        [](CInGame& k) {
            Prepare(k);
            CDataBase_ItemHolder h;
            P& p = OpenLoot(k, h, 4);
            ASSERT_TRUE(WaitFor(k, p.hItemsTexture));
            ASSERT_TRUE(WaitFor(k, p.hGuiTexture));
            Put(h.kItems[6], 22, 0, 5);
            CG_Window* w = p.GetWindow();
            const TRectangle<float> kClient(w->GetScreenX(), w->GetScreenY(), w->GetWidth(), w->GetHeight());
            // The background lies at (31, 66) of the window: frames at +1 and
            // icons at the client's (32, 67) are the same cells.
            EXPECT_EQ(p.lpBackground->GetScreenX() + 1.0f, kClient.x + 32.0f);
            EXPECT_EQ(p.lpBackground->GetScreenY() + 1.0f, kClient.y + 67.0f);
            const int x6 = static_cast<int>(kClient.x) + 32 + 50, y6 = static_cast<int>(kClient.y) + 67 + 50;
            // The mouse in the middle of that cell names slot 6.
            MouseAt(k, x6 + 25.0f, y6 + 25.0f);
            EXPECT_EQ(k.g->dwMouseOverItemIndex, 6u);
            int sw = 0, sh = 0;
            const std::vector<unsigned long> a = Draw(
                k, [&] { p.RenderContents(kClient); }, &sw, &sh);
            // The window's render message after its children draws in the
            // rectangle it carries.
            CGraphics_SpriteRenderer* lpSR = k.lpSystem->GetGraphics()->GetSpriteRenderer();
            TRectangle<float> kCopy = kClient;
            lpSR->Clear();
            EXPECT_EQ(p.GuiMessageCallback(w, w, Message_Render, 0, &kCopy), Processed);
            EXPECT_EQ(lpSR->GetVertices().GetNumItems(), 0u);
            EXPECT_EQ(p.GuiMessageCallback(w, w, Message_Render, GUIState_PostChildRender, &kCopy), Processed);
            EXPECT_GE(lpSR->GetVertices().GetNumItems(), 4u);
            lpSR->Clear();
            // The icon fills the cell's inside; nothing left or above the cell.
            EXPECT_NE(At(a, sw, x6 + 25, y6 + 25), 0x404040u);
            EXPECT_EQ(At(a, sw, x6 - 1, y6 + 25), 0x404040u);
            // The white mouse-over frame's ring on the same cell's edge.
            EXPECT_GT(Near(At(a, sw, x6 + 1, y6 + 25), 0x404040u), 30) << std::hex << At(a, sw, x6 + 1, y6 + 25);
            // The count "5" right-aligned in the box (x, y + 3, 50 x 20).
            int nText = 0;
            for (int y = y6 + 3; y < y6 + 23; ++y)
                for (int x = x6 + 30; x < x6 + 50; ++x)
                    nText += Near(At(a, sw, x, y), 0xFFDE78) < 60;
            EXPECT_GT(nText, 3);
            // An empty slot under the mouse still gets the frame; the yellow
            // frame on a dragged slot.
            MouseAt(k, x6 + 25.0f + 100.0f, y6 + 25.0f);
            EXPECT_EQ(k.g->dwMouseOverItemIndex, 8u);
            k.g->dwHeldItemIndex = 6;
            k.g->dwHeldItemKind = 3;
            const std::vector<unsigned long> b = Draw(
                k, [&] { p.RenderContents(kClient); }, &sw, &sh);
            EXPECT_GT(Near(At(b, sw, x6 + 101, y6 + 25), 0x404040u), 30);
            const unsigned long dwYellow = At(b, sw, x6 + 1, y6 + 25);
            EXPECT_GT((dwYellow >> 8) & 255, 0x60u) << std::hex << dwYellow;
            EXPECT_LT(dwYellow & 255, (dwYellow >> 8) & 255);
            // The dragged container item follows the mouse 100 ms after the
            // press, whether a button is down or not.
            p.dwPressTime = 5000;
            k.lpClocks->dwMilliseconds() = 5099;
            MouseAt(k, 900.0f, 600.0f);
            const std::vector<unsigned long> c = Draw(
                k, [&] { p.RenderItems(); }, &sw, &sh);
            EXPECT_EQ(Changed(c, sw, 850, 550, 100, 100), 0);
            k.lpClocks->dwMilliseconds() = 5100;
            const std::vector<unsigned long> d = Draw(
                k, [&] { p.RenderItems(); }, &sw, &sh);
            EXPECT_NE(At(d, sw, 892, 592), 0x404040u);
            EXPECT_EQ(At(d, sw, 866, 566), 0x404040u);
            k.g->dwHeldItemIndex = 25;
            const std::vector<unsigned long> e = Draw(
                k, [&] { p.RenderItems(); }, &sw, &sh);
            EXPECT_EQ(Changed(e, sw, 850, 550, 100, 100), 0);
            k.g->dwHeldItemIndex = k.g->dwHeldItemKind = None;
            CloseLoot(k);
        },
        1, W, H);
}
