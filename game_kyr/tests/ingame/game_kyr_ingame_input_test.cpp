// The desktop's messages and the key actions on the sample level: the wheel
// and its clamps, the mouse focus, the HUD layout on a resize, Esc and the
// topmost panel, the key actions while alive, dead, in a cutscene, under a
// confirmation box and without a client, and the window senders of the
// message handler.
#include "game_test_ingame.h"
#include "game_test_panels.h"

#include "game_scene_character.h"
#include "game_scene_chat.h"
#include "game_scene_defeated.h"
#include "game_scene_savegame.h"
#include "game_scene_conversation.h"
#include "game_scene_inventory.h"
#include "game_scene_laterpages.h"
#include "game_scene_map.h"
#include "game_scene_minimap.h"
#include "game_scene_store.h"

#include "game_kyr_client_gameclient.h"
#include "game_kyr_client_savegame.h"

#include "ulmex_kyr_database_itemholder.h"

#include "core_ggui_list.h"
#include "core_ggui_messages.h"
#include "core_ggui_popup.h"
#include "core_ggui_slider.h"
#include "core_ggui_system.h"
#include "core_ggui_window.h"

#include "core_graphics_camera.h"
#include "core_graphics_system.h"

#include <d3dx9.h>
#include <gtest/gtest.h>

using ingametest::CInGame;
using ingametest::RunInGame;

namespace
{
// Calls the desktop's message callback directly, with the desktop as both window and sender. The
// GUI's own routing by focus and mouse position is skipped, so a test sees just what the callback
// does and what it answers: Processed for a message it kept, Unprocessed for one it passed on.
GuiResult Send(CScene_Game& g, unsigned long dwMessage, unsigned long dwParam = 0, void* lpData = nullptr)
{
    return g.GuiMessageCallback(g.GetDesktop(), g.GetDesktop(), dwMessage, dwParam, lpData);
}

// Null when there is no scene under the index, and also when the scene has no window. Tests that
// go on to use the pointer have to check it first.
CG_Window* Tree(CScene_Game& g, unsigned long dwWindow)
{
    return g.GetWindowScene(dwWindow) ? g.GetWindowScene(dwWindow)->GetWindow() : nullptr;
}

// A missing window also counts as closed, so an EXPECT_FALSE on this alone cannot tell a hidden
// window from one that does not exist.
int Visible(CScene_Game& g, unsigned long dwWindow)
{
    // A window fading out (state 3) counts as closed.
    CG_Window* w = Tree(g, dwWindow);
    return w && w->IsVisible() && w->GetWindowState() != 3;
}

// The common starting point of the panel tests. It also clears the confirmation box and any window
// left halfway through a fade by an earlier case.
void HideAll(CScene_Game& g)
{
    for (unsigned long w = 0; w < CScene_Game::NumWindows; ++w)
        if (CG_Window* t = Tree(g, w))
        {
            // Both calls are needed: Visible looks at the flag and at the state, and a window left
            // in state 3 would count as closed again after a later bare Show().
            t->SetWindowState(CG_Window::State_Hidden);
            t->Hide();
        }
}

// The camera straight above the player, so that every point of the view
// lies over the ground around him.
void LookDownOnThePlayer(CInGame& k)
{
    CGraphics_Camera* c = k.World()->GetCamera();
    const CMath_Vector3 p = k.Player()->GetVS()->kPosition;
    // Fourteen units up and three back, about 12 degrees off the vertical. A view exactly along
    // the vertical would leave a look-at with a vertical up vector without a sideways axis.
    c->LookAt(p + CMath_Vector3(0.0f, 14.0f, -3.0f), p);
    // The viewport has to match the real view size, or a mouse position in pixels would map to
    // another point on the ground. SetupCamera comes last, once position and viewport are both in
    // place.
    c->SetViewport(static_cast<float>(k.c->GetGraphics()->GetViewWidth()),
                   static_cast<float>(k.c->GetGraphics()->GetViewHeight()));
    c->SetupCamera();
}

// Uses screen coordinates, not GetX and GetY, because the point is handed to the mouse, which
// knows nothing of parent windows.
void Centre(CG_Window* w, float& x, float& y)
{
    x = w->GetScreenX() + w->GetWidth() / 2;
    y = w->GetScreenY() + w->GetHeight() / 2;
}

// Just inside the window's lower left corner: its own frame, no control.
void Corner(CG_Window* w, float& x, float& y)
{
    x = w->GetScreenX() + 4.0f;
    y = w->GetScreenY() + w->GetHeight() - 4.0f;
}
} // namespace

// One notch moves the camera by one unit, and the result is held between 14.5 and 23.5. From 20 a
// notch gives 19 or 21; from 15 it would give 14 and is held at 14.5; from 23 it would give 24 and
// is held at 23.5.
TEST(InGameInput, TheWheelZoomsWithinItsLimitsUnlessInputIsLocked)
{
    RunInGame([](CInGame& k) {
        CScene_Game& g = *k.g;
        struct SCase
        {
            float fFrom;
            unsigned long dwMessage;
            int bLocked;
            float fTo;
        };
        const SCase kCases[] = {
            {20.0f, Message_MouseWheelUp, 0, 19.0f},  {20.0f, Message_MouseWheelDown, 0, 21.0f},
            {15.0f, Message_MouseWheelUp, 0, 14.5f},  {23.0f, Message_MouseWheelDown, 0, 23.5f},
            {20.0f, Message_MouseWheelUp, 1, 20.0f},
        };
        for (const SCase& c : kCases)
        {
            // Set afresh for each case, so no row depends on the result of the one before.
            k.c->fCameraDistance = c.fFrom;
            k.c->SetInputLocked(c.bLocked);
            // The wheel message is passed on as Unprocessed even when it did zoom, so the answer
            // says nothing about the lock; the distance does.
            EXPECT_EQ(Send(g, c.dwMessage), Unprocessed);
            EXPECT_FLOAT_EQ(k.c->fCameraDistance, c.fTo) << c.fFrom << " " << c.dwMessage;
        }
        // The last row leaves the input locked, so it is released here.
        k.c->SetInputLocked(0);
    });
}

TEST(InGameInput, ButtonsTakeAndGiveUpTheMouseFocus)
{
    RunInGame([](CInGame& k) {
        CScene_Game& g = *k.g;
        CG_Window* d = g.GetDesktop();
        d->Show();
        // A focus left over from the start of the game is dropped first. Otherwise the check after
        // the press could pass without the desktop having taken anything.
        if (CG_Window::GetFocusMouseWindow())
            CG_Window::GetFocusMouseWindow()->RemoveFocusMouseWindow();
        // The focus belongs to both buttons together: the first press takes it, and it is given up
        // when the last held button is released. Here the left goes down first and up first, so
        // the right one alone keeps it for a while.
        EXPECT_EQ(Send(g, Message_LButtonDown), Processed);
        EXPECT_EQ(g.bLeftButtonDown, 1);
        EXPECT_EQ(CG_Window::GetFocusMouseWindow(), d);
        EXPECT_EQ(Send(g, Message_RButtonDown), Processed);
        EXPECT_EQ(Send(g, Message_LButtonUp), Processed);
        EXPECT_EQ(CG_Window::GetFocusMouseWindow(), d) << "the right button still holds";
        EXPECT_EQ(Send(g, Message_RButtonUp), Processed);
        EXPECT_EQ(g.bRightButtonDown, 0);
        // Checked as "not the desktop" and not as null, since the test makes no claim about who
        // has the focus afterwards.
        EXPECT_NE(CG_Window::GetFocusMouseWindow(), d);
        EXPECT_EQ(Send(g, Message_MouseMove), Processed);
        // A number the callback does not know falls through as Unprocessed, unlike the mouse move
        // above, which the desktop keeps.
        EXPECT_EQ(Send(g, 999), Unprocessed);
    });
}

TEST(InGameInput, AResizeLaysTheHudOutByFlooredHalves)
{
    RunInGame([](CInGame& k) {
        CScene_Game& g = *k.g;
        CG_Window* d = g.GetDesktop();
        struct SCase
        {
            float w, h;
            float fToolbarX, fToolbarY, fChatX, fConsoleY;
        };
        // The toolbar lies 305 left of the middle and 75 above the bottom, the chat 400 left of
        // the middle, the console 250 above the bottom. At 1680 by 1050 that is 840 - 305 = 535
        // and 1050 - 75 = 975. The odd width 1025 shows the floor: its half, 512.5, becomes 512
        // and the toolbar stays at 207, not 207.5.
        for (const SCase& c : {SCase{1680, 1050, 535, 975, 440, 800}, SCase{1024, 768, 207, 693, 112, 518},
                               SCase{1025, 769, 207, 694, 112, 519}})
        {
            // Setting the desktop's size is enough to lay out its children; no separate message is
            // sent.
            d->SetPosition(0, 0, c.w, c.h);
            CG_Window* t = d->GetControl(0);
            ASSERT_NE(t, nullptr);
            EXPECT_FLOAT_EQ(t->GetX(), c.fToolbarX);
            EXPECT_FLOAT_EQ(t->GetY(), c.fToolbarY);
            ASSERT_NE(d->GetControl(4), nullptr);
            EXPECT_FLOAT_EQ(d->GetControl(4)->GetX(), c.fChatX);
            // The chat's height on the screen does not depend on the size: 52 in each case.
            EXPECT_FLOAT_EQ(d->GetControl(4)->GetY(), 52.0f);
            ASSERT_NE(d->GetControl(19), nullptr);
            EXPECT_FLOAT_EQ(d->GetControl(19)->GetY(), c.fConsoleY);
            CG_Window* o = d->GetControl(13);
            ASSERT_NE(o, nullptr);
            // Each half is floored on its own, which is not the same as flooring half the
            // difference. A window 801 wide on a desktop 1024 wide goes to 512 - 400 = 112, while
            // half of 223 would floor to 111. Whole numbers keep the window on pixel boundaries.
            EXPECT_FLOAT_EQ(o->GetX(), std::floor(c.w / 2) - std::floor(o->GetWidth() / 2));
            EXPECT_FLOAT_EQ(o->GetY(), std::floor(c.h / 2) - std::floor(o->GetHeight() / 2));
            CG_Window* p = d->GetControl(1);
            ASSERT_NE(p, nullptr);
            // Flush with the right edge at every size, so its place follows its own width.
            EXPECT_FLOAT_EQ(p->GetX(), c.w - p->GetWidth());
        }
    });
}

// The answers tell the three outcomes apart. Closing a panel gives Unprocessed, while Esc
// swallowed by a confirmation box and Esc opening the options both give Processed.
TEST(InGameInput, EscClosesTheTopmostPanelElseOpensTheOptions)
{
    RunInGame([](CInGame& k) {
        CScene_Game& g = *k.g;
        // The last part of the test needs Esc to be bound to action 27 by default, since it is
        // that binding that opens the options once no panel is left to close.
        ASSERT_EQ(CKyrClient_Client::GetDefaultKey(27), static_cast<unsigned long>(VK_ESCAPE));
        HideAll(g);
        ASSERT_NE(Tree(g, CScene_Game::Win_Inventory), nullptr);
        // Action 17 opens the inventory and 16 the character sheet. The order matters: the one
        // opened later lies on top.
        EXPECT_EQ(g.ExecuteKeyAction(17, nullptr), 1);
        EXPECT_EQ(g.ExecuteKeyAction(16, nullptr), 1);
        ASSERT_TRUE(Visible(g, CScene_Game::Win_Inventory) && Visible(g, CScene_Game::Win_Character));
        EXPECT_FLOAT_EQ(Tree(g, CScene_Game::Win_Character)->GetX(), 200.0f);
        // The character sheet came last: it is on top and closes first.
        EXPECT_EQ(Send(g, Message_KeyDown, VK_ESCAPE), Unprocessed);
        // No GUI time passes after the key, so the sheet may still be fading out here. Visible
        // counts that as closed.
        EXPECT_FALSE(Visible(g, CScene_Game::Win_Character));
        EXPECT_TRUE(Visible(g, CScene_Game::Win_Inventory));
        // A confirmation box on top: nothing closes, no key action runs.
        CG_Window* lpBox = Tree(g, CScene_Game::Win_Confirm);
        ASSERT_NE(lpBox, nullptr);
        // Raised above the inventory as well as shown, so that the box is the topmost window when
        // the key arrives.
        g.GetDesktop()->SendChildToTop(lpBox, 1);
        lpBox->Show();
        EXPECT_EQ(Send(g, Message_KeyDown, VK_ESCAPE), Processed);
        EXPECT_TRUE(Visible(g, CScene_Game::Win_Inventory));
        // Neither of Esc's two uses may get past the box: the inventory stays open, and the
        // options do not appear through the key's own binding.
        EXPECT_FALSE(Visible(g, CScene_Game::Win_Options));
        lpBox->Hide();
        // A panel fading out is passed over.
        g.GetDesktop()->SendChildToTop(Tree(g, CScene_Game::Win_Map), 1);
        Tree(g, CScene_Game::Win_Map)->Show();
        // The map is now the topmost window and shown, but in its fade-out state. Esc has to look
        // past it and close the inventory below; otherwise the key press would be spent on a
        // window that is closing anyway.
        Tree(g, CScene_Game::Win_Map)->SetWindowState(3);
        EXPECT_EQ(Send(g, Message_KeyDown, VK_ESCAPE), Unprocessed);
        EXPECT_FALSE(Visible(g, CScene_Game::Win_Inventory));
        // The map is put fully away so that the next Esc finds no panel in any state.
        Tree(g, CScene_Game::Win_Map)->SetWindowState(CG_Window::State_Hidden);
        Tree(g, CScene_Game::Win_Map)->Hide();
        // None open: Esc's own binding opens the options, centred.
        EXPECT_EQ(Send(g, Message_KeyDown, VK_ESCAPE), Processed);
        EXPECT_TRUE(Visible(g, CScene_Game::Win_Options));
        CG_Window* o = Tree(g, CScene_Game::Win_Options);
        EXPECT_FLOAT_EQ(o->GetX(), std::floor(g.GetDesktop()->GetWidth() / 2) - std::floor(o->GetWidth() / 2));
        // The options screen counts as a panel itself, so the same key that opened it closes it.
        EXPECT_EQ(Send(g, Message_KeyDown, VK_ESCAPE), Unprocessed) << "and closes them again";
        EXPECT_FALSE(Visible(g, CScene_Game::Win_Options));
    });
}

// Two presses in a row: the first reaches the popup, the second the options screen beneath it. No
// GUI time passes in between, so the popup is still fading out, not gone, when the second one
// arrives.
TEST(InGameInput, EscOverAnOpenPopupClosesOnlyThePopup)
{
    RunInGame([](CInGame& k) {
        CScene_Game& g = *k.g;
        HideAll(g);
        EXPECT_EQ(Send(g, Message_KeyDown, VK_ESCAPE), Processed);
        ASSERT_TRUE(Visible(g, CScene_Game::Win_Options));
        // The options' key-binding popup under a row's button.
        CG_Popup* p = g.CreatePopup(Tree(g, CScene_Game::Win_Options), 3, 300.0f, 200.0f, 0, 750.0f, 290.0f);
        // The popup hangs on the options window, so it can lie above that panel without being one
        // of the scene's numbered windows.
        ASSERT_NE(p, nullptr);
        p->AddPopupItem(0, L"Keyboard", 0, CG_Popup::ItemType_Normal);
        ASSERT_TRUE(p->IsVisible());
        EXPECT_EQ(Send(g, Message_KeyDown, VK_ESCAPE), Unprocessed);
        // Asks for the hiding state, not for invisibility: closing a popup starts a fade, which
        // needs GUI time to finish.
        EXPECT_EQ(p->GetWindowState(), static_cast<unsigned long>(CG_Window::State_Hiding));
        EXPECT_TRUE(Visible(g, CScene_Game::Win_Options)) << "the options screen under the popup stays";
        EXPECT_EQ(Send(g, Message_KeyDown, VK_ESCAPE), Unprocessed) << "a hiding popup is passed over";
        EXPECT_FALSE(Visible(g, CScene_Game::Win_Options));
    });
}

// A key bound to the action, or 0.
unsigned long KeyOf(CInGame& k, unsigned long dwAction)
{
    // Goes through the key codes from 1 to 254 and returns the lowest that is bound to the action.
    // Code 0 is left out, which keeps 0 free to mean "none found".
    for (unsigned long dwKey = 1; dwKey < 255; ++dwKey)
        if (k.c->GetKeyTable()->GetKeyAlias(0, 0, dwKey) == dwAction)
            return dwKey;
    return 0;
}

// Keys held when a game is left are let go in the menus, where the in-game
// scene never hears of it: the next game (the scene activated again) starts
// with the player standing, the camera still and streaming unthrottled.
TEST(InGameInput, ANewGameStartsWithNoKeyHeld)
{
    RunInGame([](CInGame& k) {
        CScene_Game& g = *k.g;
        // Action 0 walks forward and action 11 turns the camera. The keys are looked up in the
        // client's table so that the test does not depend on which keys are bound.
        const unsigned long dwForward = KeyOf(k, 0), dwTurn = KeyOf(k, 11);
        ASSERT_NE(dwForward, 0u);
        ASSERT_NE(dwTurn, 0u);
        // The keys the client moves the player by, after one tick.
        auto HeldForward = [&k] {
            // The scene's own flags reach the client's movement keys during a tick, so reading
            // them straight after the key event would show the old state.
            k.Tick();
            return k.c->bMovementKeys[2];
        };
        // The last argument is 1 for a key going down. No matching release is ever sent, which is
        // the situation the test is about.
        EXPECT_EQ(g.ProcessKeyboardInput(nullptr, dwForward, 1), Processed);
        g.ProcessKeyboardInput(nullptr, dwTurn, 1);
        EXPECT_EQ(HeldForward(), 1);
        EXPECT_NE(g.fCameraYawSpeed, 0.0f);
        // Set by hand, so that the 0 checked at the end can only come from the activation.
        g.dwStreamingThrottle = 1;
        // Activating the scene again stands for the start of the next game. The held state has to
        // be dropped here, as no release will come.
        ASSERT_EQ(g.Activate(0, nullptr), Res_Ok);
        EXPECT_EQ(HeldForward(), 0);
        // Three arrays of six flags hold the keys: the client's movement keys, the scene's
        // movement flags and the scene's camera keys. One flag left set in any of them makes the
        // sum differ from 0.
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(k.c->bMovementKeys[i] + g.bMovementFlags[i] + g.bCameraKeys[i], 0) << i;
        EXPECT_EQ(g.fCameraYawSpeed, 0.0f);
        EXPECT_EQ(g.dwStreamingThrottle, 0u);
    });
}

// An answer of 1 does not mean that something happened. A dead player or one in a cutscene gets 1
// for the inventory key and no window opens. Only a confirmation box, the global cooldown and a
// missing client are seen to give 0 here.
TEST(InGameInput, KeyActionsFollowWhetherThePlayerMayAct)
{
    RunInGame([](CInGame& k) {
        CScene_Game& g = *k.g;
        // The states are set up one at a time per case: no health, the world's cutscene flag, or
        // the confirmation box shown.
        enum EState
        {
            Alive,
            Dead,
            Cutscene,
            Boxed,
        };
        struct SCase
        {
            unsigned long dwAction;
            EState e;
            int iResult;
            bool bPanel; // the inventory opened
            bool bCamera; // the camera front reset
        };
        // Action 17 needs a player who can act, while action 15, the camera reset, also works when
        // dead or in a cutscene. The box blocks both. Action 99 does not exist and still answers
        // 1.
        const SCase kCases[] = {
            {17, Alive, 1, true, false},    {17, Dead, 1, false, false},  {17, Cutscene, 1, false, false},
            {17, Boxed, 0, false, false},   {15, Dead, 1, false, true},   {15, Cutscene, 1, false, true},
            {15, Boxed, 0, false, false},   {30, Dead, 1, false, false},  {99, Alive, 1, false, false},
        };
        // Kept so that every living case, and the part after the loop, runs with the health the
        // level gave the player.
        const int iHealth = k.Data()->iHealth;
        for (const SCase& c : kCases)
        {
            SCOPED_TRACE(testing::Message() << c.dwAction << " state " << c.e);
            // Also takes away the confirmation box of a boxed case, which would otherwise block
            // the rows after it.
            HideAll(g);
            k.Data()->iHealth = c.e == Dead ? 0 : iHealth;
            k.World()->SetInCutscene(c.e == Cutscene ? 1 : 0);
            if (c.e == Boxed)
                Tree(g, CScene_Game::Win_Confirm)->Show();
            // Looking along x gives a z of 0. The reset turns the front to a z of about 0.7071, so
            // the two outcomes cannot be confused.
            k.World()->GetCamera()->SetFront(CMath_Vector3(1.0f, 0.0f, 0.0f));
            EXPECT_EQ(g.ExecuteKeyAction(c.dwAction, nullptr), c.iResult);
            EXPECT_EQ(Visible(g, CScene_Game::Win_Inventory) != 0, c.bPanel);
            EXPECT_NEAR(k.World()->GetCamera()->GetFront().z, c.bCamera ? std::sqrt(0.5f) : 0.0f, 1e-4f);
        }
        // Everything below needs a living player outside a cutscene with no box open, whatever the
        // last row set.
        k.Data()->iHealth = iHealth;
        k.World()->SetInCutscene(0);
        HideAll(g);
        // Drawing the weapon: with a wish and without.
        k.Data()->bWeaponsSheathed = 1;
        // The data pointer of action 6 carries the wanted state: 1 draws the weapon. With a null
        // pointer the action toggles, so the drawn weapon is sheathed again by the second call.
        int iDraw = 1;
        EXPECT_EQ(g.ExecuteKeyAction(6, &iDraw), 1);
        EXPECT_EQ(k.Data()->bWeaponsSheathed, 0);
        EXPECT_EQ(g.ExecuteKeyAction(6, nullptr), 1);
        EXPECT_EQ(k.Data()->bWeaponsSheathed, 1);
        // Taunting inside the global cooldown does nothing and answers 0;
        // outside it the creatures of AI group 1 are taunted, the others not.
        CKyr_DynamicEntity* lpFoe = ingametest::AddCreature(k, 1);
        CKyr_DynamicEntity* lpOther = ingametest::AddCreature(k, 2);
        // Two creatures that differ only in their AI group, 1 and 2, so that the taunt's choice
        // can be seen.
        ASSERT_TRUE(lpFoe && lpOther);
        k.Player();
        // Slot 0 of the cooldowns is the global one. One second left is enough to refuse the
        // taunt.
        k.Data()->fCooldowns[0] = 1.0f;
        EXPECT_EQ(g.ExecuteKeyAction(8, nullptr), 0);
        k.Data()->fCooldowns[0] = 0.0f;
        EXPECT_EQ(g.ExecuteKeyAction(8, nullptr), 1);
        // A taunt that goes through starts the global cooldown itself, at 2 seconds, and puts the
        // player into animation state 11.
        EXPECT_FLOAT_EQ(k.Data()->fCooldowns[0], 2.0f);
        EXPECT_EQ(k.Player()->GetAnimationState(), 11u);
        EXPECT_FLOAT_EQ(lpFoe->GetCreatureData()->fTauntTime, 20.0f);
        EXPECT_FLOAT_EQ(lpOther->GetCreatureData()->fTauntTime, 0.0f);
        EXPECT_FLOAT_EQ(k.Data()->fTauntTime, 0.0f) << "the player is in no AI group";
        // Without a client every action answers 0.
        k.d->DeleteClient();
        // The client is gone after DeleteClient, so the pointer is cleared to keep anything from
        // using it afterwards.
        k.c = nullptr;
        EXPECT_EQ(g.ExecuteKeyAction(17, nullptr), 0);
        // Without a client the desktop still keeps the key message and must not reach for the key
        // table or the player.
        EXPECT_EQ(Send(g, Message_KeyDown, VK_ESCAPE), Processed);
    });
}

// A message type has a meaning only together with its sender: type 1 from the save window goes
// back to the options, type 1 from the options opens the save window. The handler therefore has to
// tell the sender first.
TEST(InGameMessages, TheWindowsReportsOpenAndCloseTheirWindows)
{
    RunInGame([](CInGame& k) {
        CScene_Game& g = *k.g;
        HideAll(g);
        // The mini-map's buttons are key actions: 2 the inventory.
        EXPECT_EQ(g.HandleMessage(g.GetMiniMap(), 2, 0, nullptr), Res_Ok);
        EXPECT_TRUE(Visible(g, CScene_Game::Win_Inventory));
        // The button toggles like the key does, so the same message closes the inventory again.
        EXPECT_EQ(g.HandleMessage(g.GetMiniMap(), 2, 0, nullptr), Res_Ok);
        EXPECT_FALSE(Visible(g, CScene_Game::Win_Inventory));
        // The options' save and load choices and back.
        struct SCase
        {
            CSys_NodeObject* lpSender;
            unsigned long dwType;
            unsigned long dwShown;
            unsigned long dwHidden;
        };
        // The rows build on each other: each window expected to appear was left hidden by HideAll
        // or by an earlier row, so its being visible is the work of this row's message. Going back
        // from the load window leads to the options here because the player is alive.
        const SCase kCases[] = {
            {g.GetOptions(), 1, CScene_Game::Win_SaveGame, CScene_Game::Win_Options},
            {g.GetSaveGame(), 1, CScene_Game::Win_Options, CScene_Game::Win_SaveGame},
            {g.GetOptions(), 2, CScene_Game::Win_LoadGame, CScene_Game::Win_Options},
            {g.GetLoadGame(), 1, CScene_Game::Win_Options, CScene_Game::Win_LoadGame},
            {g.GetDefeated(), 2, CScene_Game::Win_LoadGame, CScene_Game::Win_Defeated},
        };
        for (const SCase& c : kCases)
        {
            SCOPED_TRACE(c.dwType);
            // Only the window that has to disappear is opened by hand. The other one has to be
            // opened by the message.
            Tree(g, c.dwHidden)->Show();
            EXPECT_EQ(g.HandleMessage(c.lpSender, c.dwType, 0, nullptr), Res_Ok);
            EXPECT_TRUE(Visible(g, c.dwShown));
            EXPECT_FALSE(Visible(g, c.dwHidden));
        }
        // The client's map change and its line; other senders' types are
        // not the client's.
        g.GetConsole()->ClearLines();
        // A name full of format codes. If the console line used it as a format string, %s and %n
        // would reach for arguments that were never passed; it has to appear letter by letter.
        wchar_t szMap[] = L"maps\\kyr\\level_%s%n";
        EXPECT_EQ(g.HandleMessage(g.GetChat(), 22, 0, szMap), Res_Ok);
        // Type 22 from the chat must not set a map to load. Either form of an empty name is
        // accepted.
        EXPECT_TRUE(k.c->GetLoadGameFile().Compare(L"") == 0 || k.c->GetLoadGameFile().Get()[0] == 0);
        EXPECT_EQ(g.HandleMessage(k.c, 22, 0, szMap), Res_Ok);
        EXPECT_EQ(std::wstring(k.c->GetLoadGameFile().Get()), szMap);
        // Exactly one line, so the chat's message of the same type wrote none.
        ASSERT_EQ(k.ConsoleLines().size(), 1u);
        EXPECT_NE(k.ConsoleLines().back().find(szMap), std::wstring::npos) << "the name as text";
        // The requested map is taken back so that no later step starts loading it.
        k.c->GetLoadGameFile() = L"";
        // The hit overlay.
        g.fBloodOverlayTime = 0.0f;
        EXPECT_EQ(g.HandleMessage(k.c, 29, 0, nullptr), Res_Ok);
        // The overlay time was 0 just before, so the 2 seconds come from message 29.
        EXPECT_FLOAT_EQ(g.fBloodOverlayTime, 2.0f);
        EXPECT_EQ(g.HandleMessage(k.c, 1, 0, nullptr), Res_Ok);
        EXPECT_EQ(g.HandleMessage(k.c, 31, 0, nullptr), Res_Ok);
    });
}

// Random senders, types, parameters and data are thrown at the handler. Apart from surviving, each
// call must answer Res_Ok, also for types the sender does not use.
TEST(InGameMessages, FuzzedMessagesNeverCrash)
{
    RunInGame([](CInGame& k) {
        CScene_Game& g = *k.g;
        // A fixed seed makes a failing round come up again at the same place on the next run.
        srand(92);
        wchar_t szText[4096 + 8];
        // Every seventh character is a percent sign followed by an s, so the text is full of %s
        // codes, with some opening angle brackets between them. With 4103 characters and a
        // terminator it is also longer than a buffer of 4096.
        for (size_t i = 0; i < sizeof(szText) / sizeof(wchar_t); ++i)
            szText[i] = i % 7 == 0 ? L'%' : (i % 11 == 0 ? L'<' : L's');
        szText[4096 + 7] = 0;
        const wchar_t* aTexts[3] = {szText, L"%n%s", L""};
        unsigned long aSlot[2] = {0, 0};
        SKyr_AttackResult kAttack = {};
        for (int i = 0; i < 600; ++i)
        {
            // One value more than there are windows: the extra one stands for the client as the
            // sender.
            const unsigned long w = static_cast<unsigned long>(rand()) % (CScene_Game::NumWindows + 1);
            CSys_NodeObject* lpSender = w < CScene_Game::NumWindows ? static_cast<CSys_NodeObject*>(g.GetWindowScene(w))
                                                                   : static_cast<CSys_NodeObject*>(k.c);
            const unsigned long t = static_cast<unsigned long>(rand()) % 34;
            // Types that start a load, a save, the menu or a respawn are
            // tested on their own.
            if ((w == CScene_Game::Win_LoadGame && t == 2) || (w == CScene_Game::Win_SaveGame && t == 2) ||
                w == CScene_Game::Win_Defeated)
                continue;
            unsigned long p = static_cast<unsigned long>(rand()) % 40;
            // About one round in eight uses one of the three highest values, 0xFFFFFFFD to
            // 0xFFFFFFFF, which are far outside any table and turn negative when read as signed.
            if (rand() % 8 == 0)
                p = 0xFFFFFFFF - static_cast<unsigned long>(rand() % 3);
            void* lpData = nullptr;
            // Half of the rounds pass no data at all, so types that expect data have to cope with
            // null.
            if (rand() % 2)
            {
                // The handler can only cast what it is given, so the data must have the form the
                // type expects: a text, an array of three texts, an attack result, or two zeroed
                // numbers for the rest.
                if (t == 10 || t == 30 || t == 22 || (t == 1 && w == CScene_Game::Win_Chat))
                    lpData = szText;
                else if (t == 12)
                    lpData = aTexts;
                else if (t == 20 || t == 21)
                {
                    const unsigned long n = k.Level()->GetNumDynamicEntities();
                    // Attacker and defender are drawn separately. Each is missing in about a
                    // quarter of the cases, and both can be the same entity. The count is never 0,
                    // as the player is one of the entities.
                    kAttack.lpAttacker = rand() % 4 ? k.Level()->GetDynamicEntityByIndex(rand() % n) : nullptr;
                    kAttack.lpDefender = rand() % 4 ? k.Level()->GetDynamicEntityByIndex(rand() % n) : nullptr;
                    // About a third of the attacks carry a negative damage of -5.
                    kAttack.iDamage = rand() % 3 ? rand() % 100 : -5;
                    kAttack.iAttack = rand();
                    lpData = &kAttack;
                }
                else
                    lpData = aSlot;
            }
            // The client's type 17 starts from level 1 each time, however often it has been drawn
            // before.
            if (w == CScene_Game::NumWindows && t == 17)
                k.Data()->iLevel = 1;
            EXPECT_EQ(g.HandleMessage(lpSender, t, p, lpData), Res_Ok);
            // A random type 22 from the client may have set a map name, which must not stay behind
            // for the next round.
            k.c->GetLoadGameFile() = L"";
            k.Player();
        }
    });
}

// Goes the whole way from the window procedure's messages through the GUI to the desktop, where
// the other tests call the callback directly. Wheel, button and key each need the GUI to pick the
// right window first.
TEST(InGameInput, RealWindowMessagesReachTheDesktop)
{
    RunInGame([](CInGame& k) {
        CScene_Game& g = *k.g;
        HideAll(g);
        CG_Window* d = g.GetDesktop();
        d->Show();
        k.lpSystem->GetGui()->GetDesktopWindow()->SendChildToTop(d, 1);
        // Keys go to this window when none has the key focus. That is why a focus left by another
        // window is removed right after.
        k.lpSystem->GetGui()->SetDefaultKeyboardProcessingWindow(d);
        if (CG_Window::GetFocusKeyWindow())
            CG_Window::GetFocusKeyWindow()->RemoveFocusKeyWindow();
        k.lpSystem->GetGui()->SetMousePos(400.0f, 300.0f);
        // The window under the mouse is worked out when the GUI's time moves, not when the
        // position is set, so the check below needs this step.
        k.lpSystem->GetGui()->MoveTime(0.016f);
        ASSERT_EQ(CG_Window::GetMouseOverWindow(), d);
        HWND h = k.lpSystem->GetHwnd(0);
        k.c->fCameraDistance = 20.0f;
        // The wheel's turn is in the high word of wParam, 120 for one notch away from the user.
        k.lpSystem->HandleMessage(h, WM_MOUSEWHEEL, MAKEWPARAM(0, 120), 0);
        EXPECT_FLOAT_EQ(k.c->fCameraDistance, 19.0f);
        // A notch towards the user is -120, stored in the high word as 0xFF88, and has to be read
        // back as a signed value. Read as unsigned it would zoom in again, to 18 and not back to
        // 20.
        k.lpSystem->HandleMessage(h, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-120)), 0);
        EXPECT_FLOAT_EQ(k.c->fCameraDistance, 20.0f);
        // A button carries its place (a button goes where it happened).
        k.lpSystem->HandleMessage(h, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(400, 300));
        EXPECT_EQ(g.bLeftButtonDown, 1);
        k.lpSystem->HandleMessage(h, WM_LBUTTONUP, 0, MAKELPARAM(400, 300));
        EXPECT_EQ(g.bLeftButtonDown, 0);
        // The inventory's key opens it and closes it again.
        const unsigned long dwKey = CKyrClient_Client::GetDefaultKey(17);
        // 0xFFFFFFFF stands for an action without a default key, which could not be sent.
        ASSERT_NE(dwKey, 0xFFFFFFFFul);
        k.lpSystem->HandleMessage(h, WM_KEYDOWN, dwKey, 0);
        k.lpSystem->HandleMessage(h, WM_KEYUP, dwKey, 0);
        EXPECT_TRUE(Visible(g, CScene_Game::Win_Inventory));
        // Esc does the closing here, not the inventory's own key, so this also takes the
        // topmost-panel path through real messages.
        k.lpSystem->HandleMessage(h, WM_KEYDOWN, VK_ESCAPE, 0);
        k.lpSystem->HandleMessage(h, WM_KEYUP, VK_ESCAPE, 0);
        EXPECT_FALSE(Visible(g, CScene_Game::Win_Inventory));
    });
}

TEST(InGameInput, TheScreenshotKeyWritesTheNextFrameUnderTheTimesName)
{
    RunInGame([](CInGame& k) {
        // The result is ignored on purpose: the call fails when the folder is already there, which
        // is just as good.
        CreateDirectoryW(L"screenshots", nullptr);
        // Hour, minute, second and day have one digit so that the zero padding shows. The time
        // comes before the date, and the date runs day, month, year.
        SYSTEMTIME t = {};
        t.wYear = 2026;
        t.wMonth = 12;
        t.wDay = 9;
        t.wHour = 8;
        t.wMinute = 7;
        t.wSecond = 6;
        CScene_Game::SetLocalTimeForTests(&t);
        const std::wstring kPath = CScene_Game::MakeScreenshotPath();
        // The fixed clock is taken back right after use, so nothing else runs on it.
        CScene_Game::SetLocalTimeForTests(nullptr);
        EXPECT_EQ(kPath, L"screenshots\\screenshot_08_07_06__09_12_2026.png");
        // A picture left by an earlier run would make the check that nothing is written yet fail.
        DeleteFileW(kPath.c_str());
        // Dead, the key still works.
        k.Data()->iHealth = 0;
        CScene_Game::SetLocalTimeForTests(&t);
        // The name is settled when the key is pressed. The clock is back to normal before the
        // frame is presented, yet the file appears under the fixed time.
        EXPECT_EQ(k.g->ExecuteKeyAction(47, nullptr), 1);
        CScene_Game::SetLocalTimeForTests(nullptr);
        EXPECT_FALSE(clienttest::Exists(kPath)) << "written by the next present";
        CGraphics_System* g = k.lpSystem->GetGraphics();
        g->Clear(0x336699);
        // EndScene may only follow a BeginScene that succeeded. An empty scene is enough, since
        // the picture is taken on Present.
        if (g->BeginScene() == Res_Ok)
            g->EndScene();
        g->Present();
        D3DXIMAGE_INFO kInfo;
        // Reads the picture's header back from disk, which proves that the file is complete enough
        // to be recognised as a PNG and as wide as the back buffer.
        ASSERT_TRUE(SUCCEEDED(D3DXGetImageInfoFromFileW(kPath.c_str(), &kInfo)));
        EXPECT_EQ(kInfo.ImageFileFormat, D3DXIFF_PNG);
        EXPECT_EQ(kInfo.Width, g->GetPP().BackBufferWidth);
        DeleteFileW(kPath.c_str());
    });
}

TEST(InGameMessages, LoadSaveAndRegenerateSwitchTheWindowsWhateverTheyGave)
{
    RunInGame([](CInGame& k) {
        CScene_Game& g = *k.g;
        CreateDirectoryW(L"save", nullptr);
        CreateDirectoryW(L"save\\kyr", nullptr);
        const std::wstring kPath = L"save\\kyr\\ingame_messages_window.savegame";
        DeleteFileW(kPath.c_str());
        // The save window's record: the path and the name, 2048 characters
        // each.
        std::vector<wchar_t> kRecord(4096, L'\0');
        // The record starts out as zeros, so both strings are terminated. The path begins at
        // character 0, the name at 2048.
        wcscpy(&kRecord[0], kPath.c_str());
        wcscpy(&kRecord[2048], L"window save");
        HideAll(g);
        Tree(g, CScene_Game::Win_SaveGame)->Show();
        g.GetConsole()->ClearLines();
        // A save gives one console line, writes the file and returns to the options. The loads
        // below read this very file.
        EXPECT_EQ(g.HandleMessage(g.GetSaveGame(), 2, 0, &kRecord[0]), Res_Ok);
        EXPECT_TRUE(clienttest::Exists(kPath));
        EXPECT_EQ(k.ConsoleLines().size(), 1u);
        EXPECT_TRUE(Visible(g, CScene_Game::Win_Options));
        EXPECT_FALSE(Visible(g, CScene_Game::Win_SaveGame));
        // A load that fails still brings the HUD back, without a line.
        struct SCase
        {
            const wchar_t* lpPath;
            size_t nLines;
        };
        // The missing file comes first and must leave no line; the file saved above gives one. In
        // both cases the load window closes and the HUD returns, so a failed load does not leave
        // the player with an empty screen.
        for (const SCase& c : {SCase{L"save\\kyr\\no_such_file.savegame", 0}, SCase{kPath.c_str(), 1}})
        {
            SCOPED_TRACE(c.nLines);
            HideAll(g);
            Tree(g, CScene_Game::Win_LoadGame)->Show();
            g.GetConsole()->ClearLines();
            EXPECT_EQ(g.HandleMessage(g.GetLoadGame(), 2, 0, const_cast<wchar_t*>(c.lpPath)), Res_Ok);
            EXPECT_EQ(k.ConsoleLines().size(), c.nLines);
            // HideAll has hidden these five, so each of them has to be shown again by the load
            // message.
            for (unsigned long w : {CScene_Game::Win_Toolbar, CScene_Game::Win_PortraitBar, CScene_Game::Win_MiniMap,
                                    CScene_Game::Win_Console, CScene_Game::Win_Tooltip})
                EXPECT_TRUE(Visible(g, w)) << w;
            EXPECT_FALSE(Visible(g, CScene_Game::Win_LoadGame));
            k.Player();
        }
        // The load window's back: to the defeated screen while dead.
        HideAll(g);
        // The health is set to 0 directly, so no defeated screen has been opened yet; the load
        // window's back has to pick it by itself.
        k.Data()->iHealth = 0;
        EXPECT_EQ(g.HandleMessage(g.GetLoadGame(), 1, 0, nullptr), Res_Ok);
        EXPECT_TRUE(Visible(g, CScene_Game::Win_Defeated));
        EXPECT_FALSE(Visible(g, CScene_Game::Win_Options));
        // Regenerating (the key, also while dead) hides the defeated screen
        // and brings the player back.
        EXPECT_EQ(g.ExecuteKeyAction(48, nullptr), 1);
        EXPECT_FALSE(Visible(g, CScene_Game::Win_Defeated));
        EXPECT_TRUE(Visible(g, CScene_Game::Win_Toolbar));
        // The player is fetched again for this check, and regenerating must have given him health
        // above 0.
        EXPECT_GT(k.Player()->GetCreatureData()->GetHealth(), 0);
        // Each regeneration takes the map's zoom one slider item down, to 0.
        CG_Slider* lpZoom = g.GetMap()->lpZoomSlider;
        ASSERT_NE(lpZoom, nullptr);
        // 7 goes to 6 and 1 to 0. Starting from 0 must stay at 0: the position is unsigned, and
        // one less would wrap to a huge value.
        for (const unsigned long dwStart : {7ul, 1ul, 0ul})
        {
            lpZoom->SetCurrent(dwStart);
            // Moving the slider alone does not change the zoom; ChangeZoom takes its position
            // over. That way the map and the slider agree before the regeneration.
            g.GetMap()->ChangeZoom();
            EXPECT_EQ(g.ExecuteKeyAction(48, nullptr), 1);
            EXPECT_EQ(lpZoom->GetCurrent(), dwStart ? dwStart - 1 : 0);
            // The zoom rises evenly from 1 at item 0 and stays below 3 at the last one. With ten
            // items, for example, item 6 gives 6 * 2 / 10 + 1 = 2.2.
            EXPECT_FLOAT_EQ(g.GetMap()->GetZoom(), lpZoom->GetCurrent() * 2.0f / lpZoom->GetNumItems() + 1.0f);
        }
        // The options' close-all.
        Tree(g, CScene_Game::Win_Map)->Show();
        EXPECT_EQ(g.HandleMessage(g.GetOptions(), 3, 1, nullptr), Res_Ok);
        EXPECT_FALSE(Visible(g, CScene_Game::Win_Map));
        // Close-all is for the panels: the map goes, the toolbar of the HUD stays.
        EXPECT_TRUE(Visible(g, CScene_Game::Win_Toolbar));
        DeleteFileW(kPath.c_str());
        // Saving also puts a thumbnail beside the file, so both are removed.
        DeleteFileW(CKyrClient_SaveGameFile::ThumbnailPath(kPath.c_str()).c_str());
    });
}

// A press on a window or panel is the GUI's: the player does not walk
// towards the ground behind it, the desktop does not take the mouse, and
// a panel that walking away closes stays open. The same press on the open
// view walks, and a later click on a window leaves that walk going.
TEST(InGameInput, APressOnAWindowNeverReachesTheWorld)
{
    RunInGame(
        [](CInGame& k) {
            CScene_Game& g = *k.g;
            // The scene is made the system's active one, since the presses below go through the
            // GUI and not straight to the desktop's callback.
            k.lpSystem->ActivateScene(CSystem::Scene_Game, 1, nullptr);
            // The sample level's marauders stand still and the player stands
            // at ease before the walk: a strike (state 7) stops any walk, and
            // when one comes depends on the process's random draws so far.
            for (unsigned long i = 0; i < k.Level()->GetNumDynamicEntities(); ++i)
            {
                CKyr_DynamicEntity* e = k.Level()->GetDynamicEntityByIndex(i);
                // Only the AI is taken away; the creatures remain in the level. The player is left
                // out.
                if (e && e != k.Player() && e->GetAI())
                    k.Level()->RemoveDynamicEntityAIData(e);
            }
            k.lpSystem->GetGui()->MoveTime(1.0f);
            CDataBase_StoreData kStock;
            kStock.Reset();
            for (unsigned long i = 0; i < 3; ++i)
            {
                kStock.kItems[i].wItemTemplate = 22;
                kStock.kItems[i].wNumItems = 1;
                kStock.kItems[i].dwGold = 10;
            }
            // The store needs stock to show: three single items at 10 gold each give the
            // merchant's list a first line to press.
            k.World()->SetCurrentStoreData(&kStock);
            struct SCase
            {
                const char* lpName;
                unsigned long dwWindow;
                std::function<void()> kOpen;
                // The point pressed, on screen, once the window is open.
                std::function<void(float&, float&)> kPoint;
            };
            // The window's number is captured by value, because the returned function runs long
            // after this call has ended. The window itself is looked up only when the point is
            // asked for, once it is open and in its place.
            auto WindowCentre = [&](unsigned long dwWindow) {
                return [&g, dwWindow](float& x, float& y) { Centre(Tree(g, dwWindow), x, y); };
            };
            auto WindowCorner = [&](unsigned long dwWindow) {
                return [&g, dwWindow](float& x, float& y) { Corner(Tree(g, dwWindow), x, y); };
            };
            auto OpenStore = [&] { g.HandleMessage(k.c, 5, 0, nullptr); };
            // This key toggles, so it opens the inventory only because HideAll has run before it
            // in every use.
            auto OpenInventory = [&] { g.ExecuteKeyAction(17, nullptr); };
            auto OpenLoot = [&] { g.HandleMessage(k.c, 3, 0, nullptr); };
            auto OpenConversation = [&] { g.GetWindowScene(CScene_Game::Win_Conversation)->Activate(0, nullptr); };
            const SCase kCases[] = {
                {"the store's first merchant line", CScene_Game::Win_Store, OpenStore,
                 [&](float& x, float& y) {
                     CG_List* l = g.GetStore()->lpMerchant;
                     // A point inside the first line of the merchant's list, 100 to the right of
                     // and 27 below the list's corner.
                     x = l->GetScreenX() + 100.0f;
                     y = l->GetScreenY() + 27.0f;
                 }},
                {"the store's inventory list", CScene_Game::Win_Store, OpenStore,
                 [&](float& x, float& y) { Centre(g.GetStore()->lpInventory, x, y); }},
                {"the store's frame", CScene_Game::Win_Store, OpenStore, WindowCorner(CScene_Game::Win_Store)},
                {"the inventory", CScene_Game::Win_Inventory, OpenInventory, WindowCentre(CScene_Game::Win_Inventory)},
                {"the inventory's frame", CScene_Game::Win_Inventory, OpenInventory,
                 WindowCorner(CScene_Game::Win_Inventory)},
                {"the loot container", CScene_Game::Win_PickUp, OpenLoot, WindowCentre(CScene_Game::Win_PickUp)},
                {"the loot container's frame", CScene_Game::Win_PickUp, OpenLoot,
                 WindowCorner(CScene_Game::Win_PickUp)},
                {"the conversation's answers", CScene_Game::Win_Conversation, OpenConversation,
                 [&](float& x, float& y) { Centre(g.GetConversation()->lpNpcList, x, y); }},
                {"the conversation's frame", CScene_Game::Win_Conversation, OpenConversation,
                 WindowCorner(CScene_Game::Win_Conversation)},
            };
            for (const SCase& t : kCases)
            {
                SCOPED_TRACE(t.lpName);
                HideAll(g);
                k.lpSystem->GetGui()->MoveTime(1.0f);
                // The place before the press. The shop and the loot container are both given it as
                // the spot the player opened them from, so he counts as having walked away only if
                // the press really moves him.
                const CMath_Vector3 p = k.Player()->GetVS()->kPosition;
                k.World()->SetShopHolderPlayerPosition(p);
                k.World()->SetItemHolderPlayerPosition(p);
                k.c->CancelPlayerMovement();
                t.kOpen();
                // A second of GUI time lets the window finish opening before its place is read.
                k.lpSystem->GetGui()->MoveTime(1.0f);
                ASSERT_TRUE(Visible(g, t.dwWindow));
                float x = 0, y = 0;
                t.kPoint(x, y);
                // With the camera looking down, there is ground behind every point pressed. A
                // press that got through would therefore start a walk and could not go unnoticed.
                LookDownOnThePlayer(k);
                paneltest::MouseAt(k, x, y);
                k.lpSystem->GetGui()->MoveTime(0.016f);
                k.lpSystem->GetGui()->PressLMB();
                // The press must not hand the mouse to the desktop. Which control takes it depends
                // on the point, so only the desktop is ruled out.
                EXPECT_NE(CG_Window::GetFocusMouseWindow(), g.GetDesktop());
                k.lpSystem->GetGui()->MoveTime(0.016f);
                k.lpSystem->GetGui()->ReleaseLMB();
                // Both signs of a walk are checked: a path point waiting and the flag that the
                // path is being followed.
                EXPECT_EQ(k.c->kPathPoints.GetNumItems(), 0u);
                EXPECT_EQ(k.c->bPathActive, 0);
                // Thirty ticks give a walk that did start the time to show in the position and to
                // close the panel.
                k.Ticks(30);
                k.lpSystem->GetGui()->MoveTime(0.016f);
                EXPECT_TRUE(Visible(g, t.dwWindow)) << "walking away closes it";
                EXPECT_NEAR(k.Player()->GetVS()->kPosition.x, p.x, 0.05f);
                EXPECT_NEAR(k.Player()->GetVS()->kPosition.z, p.z, 0.05f);
                // The right button neither starts a look nor a talk there.
                paneltest::MouseAt(k, x, y);
                k.lpSystem->GetGui()->MoveTime(0.016f);
                k.lpSystem->GetGui()->PressRMB();
                EXPECT_EQ(k.c->bMouseLookActive, 0);
                k.lpSystem->GetGui()->ReleaseRMB();
            }
            // The open view: the same press walks.
            HideAll(g);
            k.lpSystem->GetGui()->MoveTime(1.0f);
            k.c->CancelPlayerMovement();
            // The player is put back at ease, as a strike still going on would stop the walk this
            // part needs.
            k.Player()->SetAnimationState(0, 0);
            LookDownOnThePlayer(k);
            paneltest::MouseAt(k, 300.0f, 250.0f);
            k.lpSystem->GetGui()->MoveTime(0.016f);
            // Makes sure that no window lies over the point, so the press really goes to the view.
            ASSERT_EQ(CG_Window::GetMouseOverWindow(), g.GetDesktop());
            k.lpSystem->GetGui()->PressLMB();
            // Released at once with no time passing, so it counts as a click and the walk goes on.
            k.lpSystem->GetGui()->ReleaseLMB();
            EXPECT_EQ(k.c->kPathPoints.GetNumItems(), 1u);
            EXPECT_EQ(k.c->bPathActive, 1);
            // A click on a window a second later does not end that walk
            // (a release long after its press stops a walk on the view).
            OpenInventory();
            k.lpSystem->GetGui()->MoveTime(1.0f);
            // The length of a press is measured on the millisecond clock, which MoveTime does not
            // move. Both are advanced so that the next release comes a full second after the press
            // on the view.
            frame_test::CFakeClocks::dwMilliseconds() += 1000;
            float x = 0, y = 0;
            Corner(Tree(g, CScene_Game::Win_Inventory), x, y);
            paneltest::ClickAt(k, x, y);
            // Still the one point from the click on the view: the click on the window has neither
            // ended the walk nor added a second point.
            EXPECT_EQ(k.c->kPathPoints.GetNumItems(), 1u);
            EXPECT_EQ(k.c->bPathActive, 1);
            k.c->CancelPlayerMovement();
            // The stock is a local of this test and is taken back before it goes out of scope.
            k.World()->SetCurrentStoreData(nullptr);
            k.lpSystem->ActivateScene(CSystem::Scene_MainMenu, 0, nullptr);
        },
        1, 1024, 768);
}
