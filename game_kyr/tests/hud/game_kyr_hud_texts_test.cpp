// The HUD's tip button and tip window, text display, watch and ambient sound
// sets on the real in-game scene: reports by real clicks, the profiler popup
// and its choices, the loading tip draw, the title rules, the tip layout and
// its icon on screen; the introduction, its voice-over in the capture and
// the close buttons, the title and line-height rules and the picture's
// corner on screen; the watch's captions and dial steps; the sets' tables,
// timer and volumes, and a set heard in the capture in its pitch band; bad
// texts, pictures, sound files and mutated trees.
#include "game_test_ingame.h"
#include "game_test_mutated_tree.h"
#include "game_test_sound.h"

#include "game_audio_ambient.h"
#include "game_gui_controls.h"
#include "game_hud_text.h"
#include "game_scene_minimap.h"
#include "game_scene_textdisplay.h"
#include "game_scene_time.h"
#include "game_scene_tooltip.h"
#include "game_scene_tooltipwindow.h"

#include "ulmex_kyr_database_playerdata.h"
#include "ulmex_kyr_world.h"

#include "game_scene_options.h"
#include "game_scene_savegame.h"

#include "core_audio_sound.h"
#include "core_math_tables.h"
#include "core_ggui_button.h"
#include "core_ggui_edit.h"
#include "core_ggui_list.h"
#include "core_ggui_popup.h"
#include "core_ggui_system.h"
#include "core_ggui_window.h"
#include "core_graphics_font.h"
#include "core_graphics_formattedtext.h"
#include "core_graphics_spriterenderer.h"
#include "core_graphics_system.h"
#include "core_system_language.h"
#include "core_test_graphics.h"
#include "core_test_sounddevice.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <random>
#include <set>
#include <string>
#include <vector>

using ingametest::CInGame;
using ingametest::RunInGame;
using ingametest::RunInGameThenEndBoot;
using ingametest::RunInGameAlone;
using soundtest::QuietFor;
using soundtest::HeardWithin;
using soundtest::SilentWithin;

namespace
{
// A parent that records the reports of its windows.
class CRecorder : public CSys_NodeObject
{
public:
    // Types in order of arrival, so comparing the whole vector checks both which reports came and
    // how many.
    std::vector<unsigned long> kTypes;
    // The sender and the third argument are ignored; a report that carries data fails the running
    // test here, not in the test's own checks.
    Result HandleMessage(CSys_NodeObject*, unsigned long dwType, unsigned long, void* lpData) override
    {
        EXPECT_EQ(lpData, nullptr);
        kTypes.push_back(dwType);
        return Res_Ok;
    }
};

// Frames of the engine with whatever scene is active.
void Frames(CInGame& k, int n)
{
    for (int i = 0; i < n; ++i)
    {
        // One tick is made due before the system moves, so each pass has a tick to run; then the
        // window messages are pumped. Callers that read pixels or wait for a texture rely on the
        // whole round.
        k.lpClocks->MakeTicksDue(*k.lpSystem, 1);
        k.lpSystem->MoveTime();
        frame_test::Pump();
    }
}

// Plays the game scene with its HUD and settles the GUI's fades.
void StartPlay(CInGame& k)
{
    k.lpSystem->ActivateScene(CSystem::Scene_Game, 1, nullptr);
    // One step of a full second takes the GUI past its fades, so that clicks and pixel counts made
    // next meet settled windows.
    k.lpSystem->GetGui()->MoveTime(1.0f);
}

// Moves the GUI alone, not the engine. The pointer goes to the control's centre and a short GUI
// step follows each of move, press and release, so the three are handled as separate events. The
// pointer stays on the control afterwards, and whatever lies in front at that point gets the
// click.
void Click(CInGame& k, CG_Window* b)
{
    CG_System* lpGui = k.lpSystem->GetGui();
    lpGui->SetMousePos(b->GetScreenX() + b->GetWidth() / 2, b->GetScreenY() + b->GetHeight() / 2);
    lpGui->MoveTime(0.016f);
    lpGui->PressLMB();
    lpGui->MoveTime(0.016f);
    lpGui->ReleaseLMB();
    lpGui->MoveTime(0.016f);
}

// Pixels of the back buffer in a rectangle that are near the colour.
int CountNear(CInGame& k, int x0, int y0, int w, int h, unsigned long dwColour, int iTolerance)
{
    int iW = 0, iH = 0;
    const std::vector<unsigned long> px = graphics_test::ReadBackBuffer(k.lpSystem->GetGraphics()->GetDevice(), &iW, &iH);
    int n = 0;
    // Only the loop's start is clamped to 0; the end stays y0 + h, so a rectangle that begins off
    // screen loses its hidden part and does not slide inward. The same holds for x.
    for (int y = std::max(y0, 0); y < y0 + h && y < iH; ++y)
        for (int x = std::max(x0, 0); x < x0 + w && x < iW; ++x)
        {
            const unsigned long c = px[static_cast<size_t>(y) * iW + x];
            // The distance is the largest difference of the three low bytes, and the top byte is
            // ignored. Against 0x60C0A0, a pixel of 0x70C0A8 differs by 16, 0 and 8, so d is 16
            // and it counts at a tolerance of 24.
            int d = 0;
            for (int s = 0; s < 24; s += 8)
                d = std::max(d, std::abs(static_cast<int>((c >> s) & 255) - static_cast<int>((dwColour >> s) & 255)));
            n += d <= iTolerance;
        }
    return n;
}

// Returns the first popup among the desktop's direct children, or null when there is no desktop or
// no popup. The type tag is checked before the static_cast, which would not detect a wrong type
// itself.
CG_Popup* DesktopPopup(CInGame& k)
{
    CG_Window* d = k.g->GetGuiDesktop();
    for (unsigned long i = 0; d && i < d->GetNumChildren(); ++i)
        if (d->GetControlFromIndex(i)->GetType() == GuiType_Popup)
            return static_cast<CG_Popup*>(d->GetControlFromIndex(i));
    return nullptr;
}

// The generator stands outside the function because PickLoadingTip is handed a plain function,
// which can carry no state of its own. The fixed seed makes the draws repeat from run to run.
std::mt19937 kSeeded(94);
// The mask keeps 15 bits, so the results run from 0 to 32767 and are not negative when cast to
// int.
int SeededRand() { return static_cast<int>(kSeeded() & 0x7FFF); }
} // namespace

// ---- Tip button -----------------------------------------------------------------

// On a boot of its own: after the tip window's case and another on one boot
// the click on the profiler button opened no popup (what it reads was not
// found; the host closes popups and the tip window).
TEST(HudTooltip, TheButtonReportsAndTheProfilerPopupSwitches)
{
    RunInGameAlone([](CInGame& k) {
        StartPlay(k);
        CScene_Tooltip& t = *k.g->GetTooltip();
        ASSERT_TRUE(t.lpTooltip && t.lpProfiler);
        t.Activate(0, nullptr);
        k.lpSystem->GetGui()->MoveTime(1.0f);
        CRecorder kParent;
        // From here the window reports to the recorder in place of the game scene, so a click can
        // be checked without the scene acting on it.
        t.SetParent(&kParent);
        Click(k, t.lpTooltip);
        // One click gives exactly one report, of type 1. The tip window's test sends the same type
        // to the game scene by hand.
        EXPECT_EQ(kParent.kTypes, std::vector<unsigned long>({1}));
        kParent.kTypes.clear();
        // The profiler button is handled inside the window: it opens the popup itself and the
        // parent hears nothing.
        Click(k, t.lpProfiler);
        EXPECT_TRUE(kParent.kTypes.empty());
        CG_Popup* p = DesktopPopup(k);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->GetPopupID(), 1778u);
        EXPECT_EQ(p->GetLineHeight(), 24.0f);
        // The popup opens 320 to the left of the button and level with its top edge.
        EXPECT_EQ(p->GetOriginX(), t.lpProfiler->GetScreenX() - 320.0f);
        EXPECT_EQ(p->GetOriginY(), t.lpProfiler->GetScreenY());
        ASSERT_EQ(p->GetNumItems(), 2u);
        EXPECT_STREQ(p->GetItem(0)->szText, L"Toggle Profiler");
        EXPECT_STREQ(p->GetItem(1)->szText, L"Write Profiler File");
        // The choices as the popup sends them.
        const int bProfiler = CEngine_Scene::bRenderProfiler;
        CEngine_Scene::bWriteProfilerToFile = 0;
        // Calls the window's callback directly with an item that holds nothing but its id, so the
        // reaction to a choice is tested apart from the popup's own mouse handling.
        const auto Choose = [&](unsigned long dwPopup, unsigned long dwItem) {
            CG_Popup::SPopupItem kItem = {};
            kItem.dwID = dwItem;
            return t.GuiMessageCallback(t.GetWindow(), p, Message_PopupItemSelected, dwPopup, &kItem);
        };
        // The callback acts on the choice and still returns Unprocessed; the return value does not
        // tell whether anything was switched.
        EXPECT_EQ(Choose(1778, 0), Unprocessed);
        EXPECT_EQ(CEngine_Scene::bRenderProfiler, !bProfiler);
        Choose(1778, 0);
        EXPECT_EQ(CEngine_Scene::bRenderProfiler, bProfiler);
        // Chosen twice on purpose: item 1 sets the flag and does not toggle it, so it must still
        // be 1 after the second choice. Item 0 above goes back to its old value instead.
        Choose(1778, 1);
        Choose(1778, 1);
        EXPECT_EQ(CEngine_Scene::bWriteProfilerToFile, 1);
        CEngine_Scene::bWriteProfilerToFile = 0;
        // The same item ids under another popup id must change neither flag, so the handler has to
        // test the popup's id before the item's.
        Choose(1777, 0);
        Choose(1777, 1);
        EXPECT_EQ(CEngine_Scene::bRenderProfiler, bProfiler);
        EXPECT_EQ(CEngine_Scene::bWriteProfilerToFile, 0);
        // The recorder is a local of this lambda, so the window gets the game scene back as its
        // parent before the recorder is destroyed.
        t.SetParent(k.g);
        k.lpSystem->ActivateScene(CSystem::Scene_MainMenu, 0, nullptr);
    });
}

// ---- Tip window -------------------------------------------------------------------

TEST(HudTooltipWindow, LoadingTipsNeverDrawFifteen)
{
    std::set<int> kSeen;
    for (int i = 0; i < 10000; ++i)
    {
        const int n = CScene_TooltipWindow::PickLoadingTip(&SeededRand);
        // 15 is checked first so that a failure names the excluded tip; the range check then
        // covers 0 to 19.
        ASSERT_NE(n, 15);
        ASSERT_TRUE(n >= 0 && n < 20);
        kSeen.insert(n);
    }
    // Twenty numbers less the excluded one leave 19. Seeing all of them shows that 15 is left out
    // without losing a neighbour such as 14 or 16.
    EXPECT_EQ(kSeen.size(), 19u);
}

TEST(HudTooltipWindow, TitlesLayoutAndTheIconOnScreen)
{
    RunInGame([](CInGame& k) {
        StartPlay(k);
        CScene_TooltipWindow& t = *k.g->GetTooltipWindow();
        ASSERT_TRUE(t.lpTitle && t.lpClose && t.GetWindow());
        const std::wstring kTitle = L"Tip of the day";
        EXPECT_EQ(std::wstring(t.strTitle.Get()), kTitle);
        // The title table: the tooltip button's report opens the tip of the day.
        k.g->HandleMessage(k.g->GetTooltip(), 1, 0, nullptr);
        // The report sets the tip-of-the-day flag as well as the caption. The flag outlives a
        // change of key and a second Activate, which is why the next caption check still expects
        // the title.
        EXPECT_EQ(t.GetTipOfTheDay(), 1);
        EXPECT_EQ(std::wstring(GameGui_GetCaption(t.lpTitle)), kTitle);
        t.SetTipKey(L"game\\game_ex\\loading_tooltip\\3");
        t.Activate(0, nullptr); // a world tip after a tip of the day
        EXPECT_EQ(std::wstring(GameGui_GetCaption(t.lpTitle)), kTitle);
        k.lpSystem->GetGui()->MoveTime(1.0f);
        Click(k, t.lpClose);
        // Closing clears the flag, so the Activate below finds an ordinary tip and leaves the
        // title empty.
        EXPECT_EQ(t.GetTipOfTheDay(), 0);
        // The state is Hiding and not yet hidden, because the click's GUI steps add up to just
        // 0.048 s and the fade is still running.
        EXPECT_EQ(t.GetWindow()->GetWindowState(), CG_Window::State_Hiding);
        t.Activate(0, nullptr);
        EXPECT_STREQ(GameGui_GetCaption(t.lpTitle), L"");

        // A long tip: taller, never wider; an unknown key lays out "~missing~".
        const float w0 = t.GetWindow()->GetWidth();
        t.SetTipKey(L"game\\game_ex\\loading_tooltip\\0");
        // The height is taken after a short tip is laid out, as the base for the long one. The
        // width was taken before, since it must stay the same for every text.
        const float h0 = t.GetWindow()->GetHeight();
        t.SetTipKey(L"game\\game_ex\\map_intro\\map_a_intro");
        EXPECT_EQ(t.GetWindow()->GetWidth(), w0);
        EXPECT_GT(t.GetWindow()->GetHeight(), h0 + 20.0f);
        // The window's height is the laid-out text's height plus 40, so it follows the text
        // exactly: a text 100 high gives a window 140 high.
        EXPECT_EQ(t.GetWindow()->GetHeight(), t.GetTipText()->GetRect().height + 40.0f);
        t.SetTipKey(L"game\\game_ex\\no_such_tip");
        // The unknown key becomes a visible placeholder of 9 glyphs, not an empty text. The text
        // display's title differs: there a missing key gives an empty caption.
        EXPECT_EQ(t.GetTipText()->GetNumGlyphs(), std::wcslen(L"~missing~"));
        EXPECT_EQ(t.GetWindow()->GetWidth(), w0);

        // The icon: the atlas's tip icon cell at the client origin + (12, 20).
        t.SetTipKey(L"game\\game_ex\\loading_tooltip\\0");
        t.Activate(0, nullptr);
        // The handle can be valid while the texture still has no width, so both are waited for.
        // After 500 frames the wait gives up and the pixel count below decides.
        for (int i = 0; i < 500 && !(t.hGuiTexture.IsValid() && t.hGuiTexture->GetWidth()); ++i)
            Frames(k, 1);
        // The GUI is taken past the fade first and the frames are drawn after it; in the other
        // order the back buffer could hold a half-faded icon.
        k.lpSystem->GetGui()->MoveTime(1.0f);
        Frames(k, 3);
        const int x = static_cast<int>(t.GetWindow()->GetScreenX() + t.GetWindow()->GetClientX()) + 12;
        const int y = static_cast<int>(t.GetWindow()->GetScreenY() + t.GetWindow()->GetClientY()) + 20;
        // A third of the 48 x 48 cell, 768 of 2304 pixels, is enough, because the icon need not
        // fill its cell.
        EXPECT_GT(CountNear(k, x, y, 48, 48, 0x60C0A0, 24), 48 * 48 / 3);
        // The counter-check: a small square at the client's left edge, 12 below the icon cell,
        // must hold none of the colour. Otherwise a background of that colour would pass the count
        // above.
        EXPECT_EQ(CountNear(k, x - 12, y + 60, 8, 8, 0x60C0A0, 24), 0);
        k.lpSystem->ActivateScene(CSystem::Scene_MainMenu, 0, nullptr);
    });
}

// ---- Text display -----------------------------------------------------------------

TEST(HudTextDisplay, TheIntroOpensOnTheFirstMapsAndItsVoiceOverPlaysOnce)
{
    // It listens to the sound capture, so it boots alone.
    RunInGameAlone([](CInGame& k) {
        CScene_TextDisplay& t = *k.g->GetTextDisplay();
        ASSERT_TRUE(t.lpTitle && t.lpList && t.lpClose && t.lpOk && t.lpImage);
        CDataBase_PlayerData& p = *k.World()->GetPlayerData();
        // Entering play on the first map opens the introduction; the save
        // window opened from the options comes in front of it (the desktop
        // draws its child 0 last, and the trees load in identifier order, so
        // the text display, 16, lies above the save window, 26, until then).
        p.EnableIntroText();
        k.c->SetMapIndex(0);
        EXPECT_EQ(k.g->Activate(1, nullptr), Res_Ok);
        EXPECT_TRUE(t.GetWindow()->IsVisible());
        CG_Window* lpDesktop = k.g->GetDesktop();
        // Gives a window's place among the desktop's children, where a smaller index is nearer the
        // front, or -1 for a window that is not a child of the desktop.
        const auto Z = [&](CG_Window* w) {
            for (unsigned long i = 0; i < lpDesktop->GetNumChildren(); ++i)
                if (lpDesktop->GetControlFromIndex(i) == w)
                    return static_cast<long>(i);
            return -1l;
        };
        CG_Window* lpSave = k.g->GetSaveGame() ? k.g->GetSaveGame()->GetWindow() : nullptr;
        ASSERT_NE(lpSave, nullptr);
        // The larger index means that the save window still lies behind the text display at this
        // point.
        EXPECT_GT(Z(lpSave), Z(t.GetWindow()));
        // The options' report of type 1 opens the save window; the smaller index afterwards shows
        // that it was brought to the front.
        k.g->HandleMessage(k.g->GetOptions(), 1, 0, nullptr);
        EXPECT_LT(Z(lpSave), Z(t.GetWindow()));
        k.g->GetSaveGame()->Deactivate(0, nullptr);
        const unsigned long kIndex[] = {0, 1, 2, 3};
        for (unsigned long i : kIndex)
        {
            // Hidden and enabled again in each pass, so that the visibility checked below comes
            // from this Activate and not from the map before.
            t.GetWindow()->Hide();
            p.EnableIntroText();
            k.c->SetMapIndex(i);
            EXPECT_EQ(t.Activate(0, nullptr), Res_Ok);
            // Maps 0 and 1 open the introduction. Maps 2 and 3 leave the window hidden although
            // the introduction is enabled, and Activate returns Res_Ok in both cases.
            EXPECT_EQ(t.GetWindow()->IsVisible() != 0, i <= 1) << i;
        }
        k.c->SetMapIndex(0);
        t.Activate(0, nullptr);
        EXPECT_STREQ(GameGui_GetCaption(t.lpTitle), L"The fall of the old keep");
        EXPECT_GT(t.lpList->GetLineHeight(), 40.0f);
        // The list's line is as high as the whole laid-out text, so the line height has to be set
        // again whenever the text changes.
        EXPECT_EQ(t.lpList->GetLineHeight(), t.GetText()->GetRect().height);

        // 3 s of ticks, not counting those while the world waits for the streamer.
        k.World()->SetBlockUntilStreamerIsFinished(1);
        // 300 steps of 0.016 s are 4.8 s, well past the 3 s limit, so a timer that ran on while
        // blocked would show up in both checks below.
        for (int i = 0; i < 300; ++i)
            t.MoveTime(0.016f, 0);
        EXPECT_EQ(t.GetShownTime(), 0.0f);
        EXPECT_EQ(p.IsIntroTextEnabled(), 1);
        // The boot's own sounds ended first: on a loaded machine the tail of
        // one (a 440 Hz tone) still played into the voice-over's first piece.
        const std::wstring kCapture = CapturePath();
        if (!kCapture.empty())
            EXPECT_TRUE(QuietFor(kCapture, 3, 50));
        k.World()->SetBlockUntilStreamerIsFinished(0);
        int n = 0;
        // The enabled flag doubles as the signal: it is cleared in the tick that starts the
        // voice-over. The bound of 1000 ends the loop if that does not happen.
        while (p.IsIntroTextEnabled() && n < 1000)
        {
            t.MoveTime(0.016f, 0);
            ++n;
        }
        // 187 ticks make 2.992 s and 188 make 3.008 s, so the voice-over starts on tick 188.
        EXPECT_EQ(n, 188); // the first tick past 3 s
        if (!kCapture.empty())
        {
            const std::string kHeard = HeardWithin(kCapture, 15);
            ASSERT_TRUE(HasSound(kHeard));
            // The voice-over's tone is expected between 840 and 960 Hz, far enough from the boot's
            // 440 Hz tone to tell them apart.
            EXPECT_NEAR(CapturedToneFrequency(kHeard), 900.0, 60.0);
            // "ok" closes and lets it play on; "x" stops it.
            t.GuiMessageCallback(t.GetWindow(), t.lpOk, Message_Clicked, 0, nullptr);
            // A click can also arrive as a copy message that carries the control and the original
            // message in this structure. Both forms are sent, since the window has to act on
            // either.
            SG_CommandNotify kOk = {};
            kOk.control = t.lpOk;
            kOk.dwMessage = Message_Clicked;
            EXPECT_EQ(t.GuiMessageCallback(t.GetWindow(), t.lpOk, Message_CopyMessage, 0, &kOk), Unprocessed);
            EXPECT_EQ(t.GetWindow()->GetWindowState(), CG_Window::State_Hiding);
            // The window is already hiding, yet sound is still captured: hiding alone must not
            // stop the voice-over.
            EXPECT_TRUE(HasSound(HeardWithin(kCapture, 5)));
            SG_CommandNotify kX = kOk;
            // The same notification with nothing but the control changed, so the silence that
            // follows is due to "x".
            kX.control = t.lpClose;
            t.GuiMessageCallback(t.GetWindow(), t.lpClose, Message_CopyMessage, 0, &kX);
            EXPECT_TRUE(SilentWithin(kCapture, 20));
        }
        // Once only: more time plays nothing again.
        for (int i = 0; i < 300; ++i)
            t.MoveTime(0.016f, 0);
        EXPECT_EQ(p.IsIntroTextEnabled(), 0);
        if (!kCapture.empty())
            EXPECT_TRUE(SilentWithin(kCapture, 20));
        // A direct "x" click stops the voice-over too and is Processed.
        k.World()->PlayVoiceOver(CScene_TextDisplay::IntroTextKey);
        EXPECT_EQ(t.GuiMessageCallback(t.GetWindow(), t.lpClose, Message_Clicked, 0, nullptr), Processed);
        if (!kCapture.empty())
            EXPECT_TRUE(SilentWithin(kCapture, 20));
    });
}

TEST(HudTextDisplay, TitlesLineHeightsPicturesAndTheCornerOnScreen)
{
    RunInGame([](CInGame& k) {
        CScene_TextDisplay& t = *k.g->GetTextDisplay();
        // A missing title is empty; a one-line text still gives 20.
        t.SetText(L"game\\game_ex\\no_such_title", L"game\\game_ex\\textdisplay_ok", CScene_TextDisplay::IntroPicture);
        EXPECT_STREQ(GameGui_GetCaption(t.lpTitle), L"");
        EXPECT_LT(t.GetText()->GetRect().height, 20.0f);
        // The line height is the text's height but at least 20. This text is lower than that, so
        // the minimum applies.
        EXPECT_EQ(t.lpList->GetLineHeight(), 20.0f);
        EXPECT_EQ(t.lpList->GetTopItemIndex(), 0u);
        // Pictures that are missing or absent: one line each, the text stays.
        const size_t n0 = k.LogCount(L"CScene_TextDisplay: no picture");
        t.SetText(CScene_TextDisplay::IntroTitleKey, CScene_TextDisplay::IntroTextKey, nullptr);
        t.SetText(CScene_TextDisplay::IntroTitleKey, CScene_TextDisplay::IntroTextKey, L"textures\\kyr\\no_such.tga");
        {
            HANDLE h = CreateFileW(L"textures\\kyr\\textdisplays\\unreadable.tga", GENERIC_WRITE, 0, nullptr,
                                   CREATE_ALWAYS, 0, nullptr);
            DWORD dw = 0;
            // The length is given as a number because the data begins with zero bytes. Its 10
            // bytes are fewer than the 18 of a TGA header, so the file exists but cannot be read
            // as a picture.
            WriteFile(h, "\x00\x00\x02garbage", 10, &dw, nullptr);
            CloseHandle(h);
        }
        t.SetText(CScene_TextDisplay::IntroTitleKey, CScene_TextDisplay::IntroTextKey,
                  L"textures\\kyr\\textdisplays\\unreadable.tga");
        DeleteFileW(L"textures\\kyr\\textdisplays\\unreadable.tga");
        // One line each for the null path, the missing file and the unreadable file.
        EXPECT_EQ(k.LogCount(L"CScene_TextDisplay: no picture") - n0, 3u);
        EXPECT_GT(t.GetText()->GetNumGlyphs(), 100u);
        EXPECT_FALSE(t.hPicture.IsValid() && t.hPicture->GetTexture());

        // The picture's 543 x 118 corner fills "image" on screen.
        StartPlay(k);
        t.SetText(CScene_TextDisplay::IntroTitleKey, CScene_TextDisplay::IntroTextKey, CScene_TextDisplay::IntroPicture);
        ASSERT_TRUE(t.hPicture.IsValid() && t.hPicture->GetTexture());
        // Brought in front of the other windows, so that nothing on the desktop covers the pixels
        // to be counted.
        k.g->GetDesktop()->SendChildToTop(t.GetWindow(), 1);
        t.Activate(1, nullptr);
        k.lpSystem->GetGui()->MoveTime(1.0f);
        Frames(k, 3);
        const int x = static_cast<int>(t.lpImage->GetScreenX()), y = static_cast<int>(t.lpImage->GetScreenY());
        // The rectangle is drawn in by 2 on every side, which gives 539 x 114, to keep blended
        // edge pixels out. Nine tenths of it, 55301 of 61446 pixels, must be exceeded.
        EXPECT_GT(CountNear(k, x + 2, y + 2, 539, 114, 0x30A0C0, 24), 539 * 114 * 9 / 10);
        // This count uses the full 543 x 118, edges included, so even one pixel of the second
        // colour inside "image" fails.
        EXPECT_EQ(CountNear(k, x, y, 543, 118, 0x602020, 24), 0);
        k.lpSystem->ActivateScene(CSystem::Scene_MainMenu, 0, nullptr);
    });
}

// ---- Watch --------------------------------------------------------------------------

TEST(HudTime, CaptionsAndDialSteps)
{
    RunInGame([](CInGame& k) {
        CScene_Time& t = *k.g->GetTime();
        ASSERT_TRUE(t.lpTime && t.lpDate && t.lpTop && t.lpBottom);
        CKyr_World* w = k.World();
        // 0.083 of an hour is 4.98 minutes. The caption shows 4, so minutes are cut and not
        // rounded, and "9:4" has no leading zero.
        w->SetCurrentHour(9.083f);
        w->SetCurrentDay(3);
        w->SetCurrentMonth(4);
        w->SetCurrentYear(1203);
        // The captions follow the world's clock on a tick, so one has to run between the setters
        // and the checks.
        k.Tick();
        EXPECT_STREQ(GameGui_GetCaption(t.lpTime), L"9:4");
        EXPECT_STREQ(GameGui_GetCaption(t.lpDate), L"3.4.1203");
        // The captions are up to date although the window is not visible, so the update must not
        // depend on visibility.
        EXPECT_FALSE(t.GetWindow()->IsVisible());
        struct SStep
        {
            float h;
            unsigned long dwStep;
        };
        // A step is the hour's share of the day in thousandths, cut to a whole number: 6 / 24 *
        // 1000 = 250, and 23.999 gives 999.96, so 999. The hour 24 would give 1000 and is held at
        // 999; a negative hour is held at 0.
        const SStep kSteps[] = {{0.0f, 0}, {6.0f, 250}, {18.0f, 750}, {23.999f, 999}, {24.0f, 999}, {-1.0f, 0}};
        for (const SStep& s : kSteps)
            EXPECT_EQ(CScene_Time::GetDialStep(s.h), s.dwStep) << s.h;
        // The minimap's function gives 0 where the watch gives 750 for the same hour, so one
        // cannot stand in for the other.
        EXPECT_EQ(CScene_MiniMap::GetDialStep(18.0f), 0u);
        // The dial draws one quad on the copy before "bottom"'s children.
        for (int i = 0; i < 500 && !(t.hGuiTexture.IsValid() && t.hGuiTexture->GetWidth()); ++i)
            Frames(k, 1);
        CGraphics_SpriteRenderer* lpSR = k.lpSystem->GetGraphics()->GetSpriteRenderer();
        // Emptied first, so that the vertices counted below are the dial's alone.
        lpSR->Clear();
        SG_CommandNotify kCopy = {};
        kCopy.control = t.lpBottom;
        kCopy.dwMessage = Message_Render;
        EXPECT_EQ(t.GuiMessageCallback(t.GetWindow(), t.lpBottom, Message_CopyMessage, 0, &kCopy), Processed);
        // One quad is two triangles, six vertices. The copy's dwParam is 0 here, which stands for
        // the pass before the children.
        EXPECT_EQ(lpSR->GetVertices().GetNumItems(), 6u);
        lpSR->Clear();
        kCopy.dwParam = GUIState_PostChildRender;
        t.GuiMessageCallback(t.GetWindow(), t.lpBottom, Message_CopyMessage, 0, &kCopy);
        // The pass after the children must add nothing; a second quad there would cover what the
        // children have drawn.
        EXPECT_EQ(lpSR->GetVertices().GetNumItems(), 0u);
    });
}

// ---- Ambient sets -------------------------------------------------------------------

TEST(HudAmbient, TheSetsFollowTheirTablesTimerAndVolumes)
{
    RunInGame([](CInGame& k) {
        const wchar_t* kNames[3] = {L"day", L"night", L"dungeon"};
        const unsigned long kCounts[3] = {35, 20, 25};
        wchar_t szPath[CAudio_Ambient::PathLength];
        for (unsigned long s = 0; s < 3; ++s)
        {
            CAudio_Ambient& a = *k.g->GetAmbient(s);
            ASSERT_EQ(a.GetNumSounds(), kCounts[s]) << s;
            for (unsigned long i = 0; i < a.GetNumSounds(); ++i)
            {
                ASSERT_TRUE(CAudio_Ambient::GetPath(kNames[s], i, szPath));
                // The sound at each index carries the path that GetPath gives for that index, so
                // the table and the built set must keep the same order.
                EXPECT_STREQ(a.GetSound(i)->GetName(), szPath);
                EXPECT_EQ(std::wcsstr(szPath, L"dungeon_w"), nullptr);
                EXPECT_NE(a.GetSound(i)->GetSound(), nullptr) << szPath;
            }
        }
        CAudio_Ambient::GetPath(L"day", 0, szPath);
        EXPECT_STREQ(szPath, L"sounds\\kyr\\ambiental\\animals\\birds\\birds_day\\ancient_wood\\chickadee\\chickadee_a.wav");
        CAudio_Ambient::GetPath(L"dungeon", 22, szPath);
        // Counting a as 0, the letter at index 22 would be w. The set has no dungeon_w, so 22
        // gives x.
        EXPECT_STREQ(szPath, L"sounds\\kyr\\dungeon\\dungeon_x.wav");
        CAudio_Ambient::GetPath(L"night", 19, szPath);
        // Index 19 is the last of the night set's 20 entries, which checks the end of the table.
        EXPECT_STREQ(szPath, L"sounds\\kyr\\ambiental\\animals\\birds\\birds_night\\owl\\owl_g.wav");
        // Set names match whole and by case; other names, the empty one and null give an empty set
        // without an error. The cast is needed because a bare nullptr has another type and the
        // list's element type could not be deduced.
        for (const wchar_t* lpOther : {L"Day", L"days", L"", static_cast<const wchar_t*>(nullptr)})
        {
            CAudio_Ambient a;
            EXPECT_EQ(a.BuildSet(k.lpSystem->GetAudio(), lpOther), Res_Ok);
            EXPECT_EQ(a.GetNumSounds(), 0u);
            EXPECT_EQ(a.MoveTime(1.0f), Res_Ok);
            // The timer is set even when there is nothing to play, so an empty set does not try
            // again on every step.
            EXPECT_GE(a.GetNextSoundTimer(), 20.0f);
        }

        // The timer: a step of 0 never plays, the first positive one does,
        // the next only after 20 s of advancing this set.
        CAudio_Ambient a;
        a.BuildSet(k.lpSystem->GetAudio(), L"night");
        const auto Playing = [&] {
            int n = 0;
            for (unsigned long i = 0; i < a.GetNumSounds(); ++i)
                n += a.GetSound(i)->IsPlaying() != 0;
            return n;
        };
        a.MoveTime(0.0f);
        // A new set starts with the timer at 0, and a step of 0 leaves it there. A sound needs the
        // timer to fall below 0, not just to reach it.
        EXPECT_EQ(a.GetNextSoundTimer(), 0.0f);
        EXPECT_EQ(Playing(), 0);
        for (int round = 0; round < 20; ++round)
        {
            // Stops what the counting loop of the last round started, so that exactly one playing
            // sound can be expected after the next step.
            for (unsigned long i = 0; i < a.GetNumSounds(); ++i)
                a.GetSound(i)->Stop(1);
            a.MoveTime(0.016f);
            const float fTimer = a.GetNextSoundTimer();
            ASSERT_TRUE(fTimer >= 20.0f && fTimer <= 30.0f) << fTimer;
            ASSERT_EQ(Playing(), 1) << round;
            for (unsigned long i = 0; i < a.GetNumSounds(); ++i)
                if (a.GetSound(i)->IsPlaying())
                {
                    const float v = a.GetSound(i)->GetVolume();
                    // The volume is drawn anew for each sound, so a range is checked; the 1e-3
                    // allows for rounding.
                    EXPECT_TRUE(v >= 0.0f && v <= 0.2625f + 1e-3f) << v;
                    a.GetSound(i)->Stop(1);
                }
            // Count the steps until the timer is set again (a sound played).
            int n = 0;
            // The timer falls with every step, so the first rise means that it was set again,
            // which happens when a sound plays. The bound of 3000 steps is 48 s, beyond the
            // longest wait of 30 s.
            float fBefore = fTimer;
            while (n < 3000)
            {
                a.MoveTime(0.016f);
                ++n;
                if (a.GetNextSoundTimer() > fBefore)
                    break;
                fBefore = a.GetNextSoundTimer();
            }
            // The wait lies between 20 and 30 s. The 0.1 s on each side takes up the step size and
            // the rounding summed over more than a thousand steps.
            EXPECT_GE(n * 0.016f, 19.9f);
            EXPECT_LE(n * 0.016f, 30.1f);
            // Subtracting the timer from itself gives exactly 0, the state a new set starts in, so
            // the next round's first step of 0.016 plays again.
            a.MoveTime(a.GetNextSoundTimer()); // lands on 0 exactly: no sound yet
            EXPECT_EQ(a.GetNextSoundTimer(), 0.0f);
        }
        a.DeleteAll();
        EXPECT_EQ(a.GetNumSounds(), 0u);
    });
}

TEST(HudAmbient, TheDaySetIsHeardInItsBand)
{
    const std::wstring kCapture = CapturePath();
    // Decided before the boot, so a run without a capture does not start the game for nothing.
    if (kCapture.empty())
        GTEST_SKIP() << "KYR_AUDIO_CAPTURE is not set";
    RunInGameAlone(
        [&](CInGame& k) {
            Math_InitLookupTables(); // the random table the volumes draw from
            // Fixes the C library's random sequence, so that the run draws the same numbers each
            // time.
            std::srand(94);
            CAudio_Ambient a;
            a.BuildSet(k.lpSystem->GetAudio(), L"day");
            // Silence comes first, so the tone heard after the step belongs to this set and not to
            // the boot.
            EXPECT_TRUE(SilentWithin(kCapture, 20));
            a.MoveTime(0.016f);
            const std::string kHeard = HeardWithin(kCapture, 15);
            ASSERT_TRUE(HasSound(kHeard));
            const double f = CapturedToneFrequency(kHeard);
            // Day 5000 ... 5340 Hz, night from 6000, dungeon from 7000.
            EXPECT_TRUE(f > 4500.0 && f < 5600.0) << f;
        },
        0);
}

// ---- Bad input ------------------------------------------------------------------------

TEST(HudTextsFuzz, BrokenTextsAndSoundFilesShowAndPlayNothingWithoutACrash)
{
    RunInGame([](CInGame& k) {
        std::mt19937 kRandom(9401);
        CScene_TooltipWindow& t = *k.g->GetTooltipWindow();
        CScene_TextDisplay& d = *k.g->GetTextDisplay();
        CSys_Language* lpLanguage = k.g->GetGuiRenderer()->GetLanguage();
        // These are the language's own strings, not copies. Writing through them changes what the
        // windows get for the real keys, so the old contents are kept in kOld and put back after
        // the loop.
        CSys_String* lpTip = lpLanguage->GetText(L"game\\game_ex\\loading_tooltip\\3");
        CSys_String* lpTitle = lpLanguage->GetText(CScene_TextDisplay::IntroTitleKey);
        CSys_String* lpIntro = lpLanguage->GetText(CScene_TextDisplay::IntroTextKey);
        const std::wstring kOld[3] = {lpTip->Get(), lpTitle->Get(), lpIntro->Get()};
        // Fragments of the text markup and a format specifier. Joined at random they give tags
        // left open, colours cut short and brackets without a partner.
        const wchar_t kPieces[][16] = {L"<color:", L"#FF", L"<reset>", L"<newline>", L"<", L">", L"word ", L"%s", L"~"};
        for (int i = 0; i < 40; ++i)
        {
            std::wstring s;
            // Rounds 0, 10, 20 and 30 use at least 20000 characters and the others fewer than
            // about 400; a length of 0 gives the empty string.
            const size_t n = i % 10 == 0 ? 20000 : kRandom() % 400;
            while (s.size() < n)
                s += kPieces[kRandom() % (sizeof(kPieces) / sizeof(kPieces[0]))];
            CGraphics_FormattedText kText;
            EXPECT_EQ(hudtext::LayOutJustified(kText, t.hFont, -2, 400.0f, 90.0f, s.c_str()), Res_Ok);
            // The same as the language's texts of a tip, a title and the
            // introduction, and as keys that do not exist.
            if (lpTip && lpTitle && lpIntro)
            {
                *lpTip = s.c_str();
                *lpTitle = s.substr(0, 300).c_str();
                *lpIntro = s.c_str();
                t.SetTipKey(L"game\\game_ex\\loading_tooltip\\3");
                d.SetText(CScene_TextDisplay::IntroTitleKey, CScene_TextDisplay::IntroTextKey,
                          CScene_TextDisplay::IntroPicture);
            }
            // The broken text now serves as a key, cut to 200 characters, which takes the path for
            // unknown keys instead of the layout of a found text.
            t.SetTipKey(s.substr(0, 200).c_str());
            // Odd rounds pass no picture; even rounds pass the start of the broken text as the
            // picture's path.
            d.SetText(s.substr(0, 100).c_str(), s.substr(0, 300).c_str(), i % 2 ? nullptr : s.substr(0, 50).c_str());
            EXPECT_GT(t.GetWindow()->GetHeight(), 0.0f);
        }
        *lpTip = kOld[0].c_str();
        *lpTitle = kOld[1].c_str();
        *lpIntro = kOld[2].c_str();
        // Sound files missing, truncated or garbage stay listed and play nothing.
        const std::wstring kDir = L"sounds\\kyr\\tests_ambient\\";
        CreateDirectoryW(L"sounds\\kyr\\tests_ambient", nullptr);
        const std::string kGarbage(300, '\x5a');
        // The length has to be given because the literal holds zero bytes and would otherwise end
        // at the first. The 16 bytes stop right after the "fmt " tag, before that chunk's size.
        const std::string kTruncated = std::string("RIFF\x10\0\0\0WAVEfmt ", 16);
        for (const auto& f : {std::make_pair(L"garbage.wav", kGarbage), std::make_pair(L"short.wav", kTruncated)})
        {
            HANDLE h = CreateFileW((kDir + f.first).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
            DWORD dw = 0;
            WriteFile(h, f.second.data(), static_cast<DWORD>(f.second.size()), &dw, nullptr);
            CloseHandle(h);
        }
        CAudio_System* lpAudio = k.lpSystem->GetAudio();
        // The third name is not written above, so it covers the file that does not exist.
        for (const wchar_t* lpName : {L"garbage.wav", L"short.wav", L"missing.wav"})
        {
            CAudio_Sound kSound;
            const std::wstring kPath = kDir + lpName;
            lpAudio->CreateSound(&kSound, kPath.c_str(), CAudio_Ambient::CreateFlags);
            EXPECT_EQ(kSound.GetSound(), nullptr) << lpName;
            // The calls after a failed load matter as much as the load: on a sound without a
            // buffer, setting the volume and playing must do nothing and IsPlaying must stay 0.
            kSound.SetVolume(0.2f);
            kSound.Play(0);
            EXPECT_EQ(kSound.IsPlaying(), 0);
        }
        DeleteFileW((kDir + L"garbage.wav").c_str());
        DeleteFileW((kDir + L"short.wav").c_str());
        // Windows removes a directory only when it is empty, so both files are deleted first.
        RemoveDirectoryW(L"sounds\\kyr\\tests_ambient");
    });
}


TEST(HudTextsFuzz, MutatedTreesBindOpenRunAndClose)
{
    RunInGameThenEndBoot([](CInGame& k) {
        k.lpSystem->ActivateScene(CSystem::Scene_Game, 1, nullptr);
        CG_Window* lpDesktop = k.g->GetDesktop();
        std::mt19937 kRandom(9402);
        // A key that exists, one that does not, the empty one and null; the frame loop below
        // cycles through them.
        const wchar_t* kKeys[] = {CScene_TextDisplay::IntroTextKey, L"game\\game_ex\\no_such_key", L"", nullptr};
        for (int nRound = 0; nRound < 10; ++nRound)
        {
            CScene_GameWindow* kWindows[] = {new CScene_Tooltip, new CScene_TooltipWindow, new CScene_TextDisplay,
                                             new CScene_Time};
            for (CScene_GameWindow* w : kWindows)
            {
                // The names are those the four windows look for, so the mutations hit the controls
                // they bind. A control may be gone or of another kind, and the windows must cope
                // with null members.
                CG_Window* lpTree = hudtest::MutatedTree(lpDesktop, kRandom, 901, 440.0f, 160.0f,
                                                         {L"tooltip", L"profiler", L"x", L"title", L"list", L"image",
                                                          L"ok", L"top", L"bottom", L"date", L"time"},
                                                         4);
                k.lpSystem->InitalizeScene(w, 0);
                w->SetParent(k.g);
                w->HandleSystemMessage(0, 0, k.d);
                // Binding comes last: the window is initialised, has its parent and has had its
                // system message before it looks at the tree.
                w->InitGui(lpTree);
                CScene_TextDisplay* d = dynamic_cast<CScene_TextDisplay*>(w);
                if (d)
                {
                    k.World()->GetPlayerData()->EnableIntroText();
                    // The rounds cycle through maps 0, 1 and 2, so the introduction is due on two
                    // of them and not on the third.
                    k.c->SetMapIndex(nRound % 3);
                    w->Activate(nRound % 2, nullptr);
                    // Without a title control the window must stay closed, even on a map where the
                    // introduction is due.
                    if (!d->lpTitle)
                        EXPECT_FALSE(lpTree->IsVisible()) << nRound;
                }
                else
                    w->Activate(0, nullptr);
                for (int f = 0; f < 100; ++f)
                {
                    w->MoveTime(0.016f, f);
                    k.lpSystem->GetGui()->MoveTime(0.016f);
                    if (CScene_TooltipWindow* t = dynamic_cast<CScene_TooltipWindow*>(w))
                    {
                        // Odd frames draw a loading tip. On even frames f % 4 is 0 or 2, so the
                        // key alternates between the existing one and the empty one.
                        f % 2 ? t->ChooseLoadingTip() : t->SetTipKey(kKeys[f % 4]);
                        t->RenderTip(10.0f, 10.0f);
                    }
                    else if (d)
                    {
                        // Title and text use neighbouring keys: at f = 3 the title is null and the
                        // text is the introduction's. Every third frame also asks for the picture,
                        // so it is set and dropped in turn.
                        d->SetText(kKeys[f % 4], kKeys[(f + 1) % 4], f % 3 ? nullptr : CScene_TextDisplay::IntroPicture);
                        d->RenderText();
                    }
                    else if (CScene_Time* t = dynamic_cast<CScene_Time*>(w))
                        t->RenderDial();
                    else if (CScene_Tooltip* b = dynamic_cast<CScene_Tooltip*>(w))
                        if (f == 50)
                            b->OpenProfilerPopup();
                }
                // The text display may have started the voice-over during its frames, and it would
                // sound on into the next window's turn.
                k.World()->StopVoiceOver();
                // The render calls above were made outside a frame; what they left in the sprite
                // renderer is dropped before the window goes.
                k.lpSystem->GetGraphics()->GetSpriteRenderer()->Clear();
                w->Deactivate(0, nullptr);
                // The window is destroyed while its tree still exists, since it holds pointers to
                // the tree's controls. The tree then leaves the desktop, and the object is deleted
                // last.
                w->Destroy();
                lpDesktop->RemoveControlByAddress(lpTree);
                delete w;
            }
        }
        k.lpSystem->ActivateScene(CSystem::Scene_MainMenu, 0, nullptr);
    });
}
