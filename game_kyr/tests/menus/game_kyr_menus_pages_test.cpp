// The main menu's own pages on their layouts, without an engine: the codes
// the buttons send, the disabled multiplayer button, the exit box's quit,
// the navigation requests and the logo's callback.
#include "game_kyr_test_gui.h"

#include "core_ggui_button.h"

#include "game_preview_level.h"
#include "game_scene_mainpages.h"
#include "game_scene_navigate.h"

#include "core_math_vector.h"

#include <cmath>

using gui_test::CCodes;
using gui_test::CGuiHost;
using gui_test::Click;
using gui_test::Named;

namespace
{
// The trailing backslash lets Path append a bare file name.
const wchar_t* const kMenu = L"gamedata\\kyr\\guiscripts\\mainmenu\\";

// Returns a temporary string, so the c_str() taken from it in the tests lasts only until the end
// of the Load call it is passed to.
std::wstring Path(const wchar_t* lpName) { return std::wstring(kMenu) + lpName; }

// 1 when a quit message waits on this thread (taken off the queue).
int TakeQuitMessage()
{
    // WM_QUIT is both the lowest and the highest message asked for, so other waiting messages stay
    // in the queue. PM_REMOVE takes the quit off, so a second call gives 0 unless another was
    // posted.
    MSG k;
    return PeekMessageW(&k, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE) ? 1 : 0;
}
} // namespace

// Host, parent and page are built anew for each case, so the recorded codes come from that one
// click alone.
TEST(MainPage, EveryButtonSendsItsCodeAndMultiplayerIsDisabled)
{
    struct SCase
    {
        const wchar_t* lpButton;
        std::vector<unsigned long> kCodes;
    };
    // An empty list means the click must send nothing, as for the disabled multiplayer button,
    // which leaves code 3 unused here.
    const SCase kCases[] = {
        {L"newgame", {1}}, {L"loadgame", {2}}, {L"multiplayer", {}}, {L"options", {4}},
        {L"news", {5}},    {L"credits", {6}},  {L"exit", {7}},
    };
    for (const SCase& c : kCases)
    {
        CGuiHost h;
        CCodes kParent;
        CScene_Main kMain;
        kMain.SetParent(&kParent);
        CG_Window* lpWindow = h.Load(Path(L"mainmenu_main.guiscript").c_str());
        kMain.InitGui(lpWindow);
        EXPECT_TRUE(lpWindow->IsVisible()) << "the main page is shown from the start";
        EXPECT_FALSE(Named(lpWindow, L"multiplayer")->IsEnabled());
        EXPECT_TRUE(Named(lpWindow, L"credits")->IsEnabled());
        Click(Named(lpWindow, c.lpButton));
        EXPECT_EQ(kParent.kCodes, c.kCodes) << c.lpButton;
        // Without a code the parent was never called, so there is no sender to compare.
        if (!c.kCodes.empty())
        {
            EXPECT_EQ(kParent.lpLastSender, &kMain);
        }
    }
}

TEST(MainPage, OtherControlsAndMessagesSendNothing)
{
    CGuiHost h;
    CCodes kParent;
    CScene_Main kMain;
    kMain.SetParent(&kParent);
    CG_Window* lpWindow = h.Load(Path(L"mainmenu_main.guiscript").c_str());
    kMain.InitGui(lpWindow);
    // The extra button copies its messages to the page's window, so its click does reach the page,
    // which must ignore a sender it did not bind.
    CG_Window* lpStray = lpWindow->AddButton(77);
    lpStray->SetMessageCopyReceiver(lpWindow);
    Click(lpStray);
    // Here the window is its own sender. Copy and render messages count as handled even when no
    // button matches, while a plain click is handed back as Unprocessed.
    EXPECT_EQ(kMain.GuiMessageCallback(lpWindow, lpWindow, Message_CopyMessage, 0, nullptr), Processed);
    EXPECT_EQ(kMain.GuiMessageCallback(lpWindow, lpWindow, Message_Render, 0, nullptr), Processed);
    EXPECT_EQ(kMain.GuiMessageCallback(lpWindow, lpWindow, Message_Clicked, 0, nullptr), Unprocessed);
    EXPECT_TRUE(kParent.kCodes.empty());
    // A page without a window binds nothing and shows nothing.
    CScene_Main kBare;
    EXPECT_EQ(kBare.InitGui(nullptr), Res_Ok);
    EXPECT_EQ(kBare.Activate(0, nullptr), Res_Ok);
}

// The answers differ by code: "no" sends 2 and "x2" sends 3. The click on the title must add
// nothing between or after them.
TEST(ExitBox, NoAndCloseReportYesQuits)
{
    CGuiHost h;
    CCodes kParent;
    CScene_MsgBox_ExitGame kBox;
    kBox.SetParent(&kParent);
    CG_Window* lpWindow = h.Load(Path(L"mainmenu_confirm.guiscript").c_str());
    kBox.InitGui(lpWindow);
    EXPECT_FALSE(lpWindow->IsVisible());
    kBox.Activate(0, nullptr);
    Click(Named(lpWindow, L"no"));
    Click(Named(lpWindow, L"x2"));
    Click(Named(lpWindow, L"title"));
    EXPECT_EQ(kParent.kCodes, (std::vector<unsigned long>{2, 3}));
    // Clears a quit that may already wait on this thread, so the one found after the click on
    // "yes" can only come from that click.
    TakeQuitMessage();
    Click(Named(lpWindow, L"yes"));
    EXPECT_EQ(TakeQuitMessage(), 1);
    EXPECT_EQ(kParent.kCodes.size(), 2u) << "yes sends no code";
}

TEST(MultiplayerPage, BackReportsCreateServerSendsNothingJoinNeedsAClient)
{
    CGuiHost h;
    CCodes kParent;
    CScene_Multiplayer kPage;
    kPage.SetParent(&kParent);
    CG_Window* lpWindow = h.Load(Path(L"mainmenu_multiplayer.guiscript").c_str());
    kPage.InitGui(lpWindow);
    kPage.Activate(0, nullptr);
    Click(Named(lpWindow, L"createserver"));
    Click(Named(lpWindow, L"joinserver")); // no system data: no client, no code
    Click(Named(lpWindow, L"controls"));
    Click(Named(lpWindow, L"back"));
    // A single 3 from the last click also proves that the three clicks before it sent nothing.
    EXPECT_EQ(kParent.kCodes, std::vector<unsigned long>{3});
}

TEST(NavigatePage, RequestsReachThePreviewLevel)
{
    CGuiHost h;
    CScene_Navigate kPage;
    CG_Window* lpWindow = h.Load(Path(L"mainmenu_navigate.guiscript").c_str());
    kPage.InitGui(lpWindow);
    kPage.Activate(0, nullptr);
    // Without a level every button does nothing.
    Click(Named(lpWindow, L"zoomin"));
    CLevel kLevel;
    kPage.SetLevel(&kLevel);
    Click(Named(lpWindow, L"zoomin"));
    Click(Named(lpWindow, L"zoomin"));
    // The click made before SetLevel is lost, and the two after it give 1, not 2: repeated
    // requests in one direction do not add up.
    EXPECT_EQ(kLevel.GetZoom(), 1);
    Click(Named(lpWindow, L"zoomout"));
    EXPECT_EQ(kLevel.GetZoom(), 0);
    CG_Window* lpLeft = Named(lpWindow, L"rotateleft");
    gui_test::Press(lpLeft);
    // Mouse moves over the pressed button must not end the rotation; only the release may.
    for (int i = 0; i < 5; ++i)
        lpLeft->SendMessageToParent(Message_MouseMove, 0, nullptr);
    EXPECT_EQ(kLevel.GetRotateLeft(), 1) << "held until the release";
    EXPECT_EQ(kLevel.GetRotateRight(), 0);
    // At 0.03 radians a tick, ten ticks turn the level by about 0.3, and sin(0.3) is about 0.296,
    // well above the 0.2 checked below.
    for (int i = 0; i < 10; ++i)
        kLevel.MoveTime(0.016f, 0.0f, 0.0f);
    gui_test::Release(lpLeft);
    EXPECT_EQ(kLevel.GetRotateLeft(), 0);
    EXPECT_GT(std::fabs(kLevel.GetPlacement().kRight.z), 0.2f);
    gui_test::Press(Named(lpWindow, L"rotateright"));
    EXPECT_EQ(kLevel.GetRotateRight(), 1);
    gui_test::Release(Named(lpWindow, L"rotateright"));
    Click(Named(lpWindow, L"reset"));
    // Compared exactly, because the reset must restore the plain axes and not turn back by the
    // angle gathered so far.
    EXPECT_EQ(kLevel.GetPlacement().kRight.x, 1.0f);
    EXPECT_EQ(kLevel.GetPlacement().kRight.z, 0.0f);
    // Unlike the main page, this page reports a click from its own window as Processed.
    EXPECT_EQ(kPage.GuiMessageCallback(lpWindow, lpWindow, Message_Clicked, 0, nullptr), Processed);
    EXPECT_EQ(kPage.GuiMessageCallback(lpWindow, lpWindow, Message_Move, 0, nullptr), Unprocessed);
}

TEST(LogoPage, ClicksAreTakenOnlyWithItsPage)
{
    CGuiHost h;
    CScene_Logo kLogo;
    CG_Window* lpWindow = h.Load(Path(L"mainmenu_logo.guiscript").c_str());
    kLogo.BindWindow(lpWindow);
    EXPECT_FALSE(lpWindow->IsVisible());
    EXPECT_EQ(CScene_Logo::LogoCallback(lpWindow, lpWindow, Message_Clicked, 0, nullptr), Processed);
    EXPECT_EQ(CScene_Logo::LogoCallback(lpWindow, lpWindow, Message_Move, 0, nullptr), Unprocessed);
    // The callback is static and reaches its page through the window's private data. With that
    // cleared, the same click that was Processed above is Unprocessed.
    lpWindow->SetPrivateData(nullptr);
    EXPECT_EQ(CScene_Logo::LogoCallback(lpWindow, lpWindow, Message_Clicked, 0, nullptr), Unprocessed);
    // Showing the window does not depend on the private data, so Activate still works after it was
    // cleared.
    kLogo.Activate(0, nullptr);
    EXPECT_TRUE(lpWindow->IsVisible());
}
