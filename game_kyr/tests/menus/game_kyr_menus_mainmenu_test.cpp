// The main menu on an engine: its page table and layout, the page graph
// walked through every row, the keys, the system messages, the exit box's
// cursor flag and the overlay's texts and tooltip geometry.
#include "ulmex_frame_test_system.h"

#include "game_kyr_test_gui.h"
#include "game_kyr_test_menu.h"

#include "game_preview_level.h"
#include "game_scene_mainmenu.h"
#include "game_systemdata_client.h"

#include "game_kyr_client_gameclient.h"

#include "ulmex_kyr_database_config.h"
#include "ulmex_sortrenderer.h"

#include "core_effects_system.h"
#include "core_test_particles.h"
#include "core_graphics_system.h"
#include "core_system_streamer.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <set>

namespace
{
typedef CScene_MainMenu M;
using gametest::RunMenu;
using gametest::SMenuRun;

// The graphics system's hardware-cursor switch (kept for derived classes).
struct CCursorSwitch : CGraphics_System
{
    static void Set(CGraphics_System* lpGraphics, int dValue)
    {
        lpGraphics->*(&CCursorSwitch::m_dHardwareCursor) = dValue;
    }
};

int Red(unsigned long c) { return static_cast<int>((c >> 16) & 0xFF); }
int Green(unsigned long c) { return static_cast<int>((c >> 8) & 0xFF); }

// The control indexes of the page windows that are visible (a window in its
// hide transition counts as hidden: the GUI's next steps hide it).
std::set<unsigned long> Shown(const CScene_MainMenu& kMenu)
{
    std::set<unsigned long> k;
    for (unsigned long n = 0; n < M::NumPages; ++n)
        if (kMenu.GetPageWindow(n) && kMenu.GetPageWindow(n)->IsVisible() &&
            kMenu.GetPageWindow(n)->GetWindowState() != CG_Window::State_Hiding)
            k.insert(n);
    return k;
}
} // namespace

TEST(MainMenu, EveryPageGetsTheWindowItsFileAddsAndTheLayoutPlacesThem)
{
    RunMenu(800, 600, [](SMenuRun& r) {
        CScene_MainMenu& m = *r.lpMenu;
        for (unsigned long n = 0; n < M::NumPages; ++n)
            ASSERT_NE(m.GetPageWindow(n), nullptr) << n;
        EXPECT_EQ(m.GetPageWindow(M::Control_Main)->GetControlName()->Get(), std::wstring(L"mainmenu_main"));
        EXPECT_EQ(m.GetPageWindow(M::Control_Confirm)->GetControlName()->Get(), std::wstring(L"confirm_panel"));
        EXPECT_EQ(m.kMain.GetWindow(), m.GetPageWindow(M::Control_Main));
        EXPECT_EQ(m.kExitBox.GetWindow(), m.GetPageWindow(M::Control_ExitBox));
        EXPECT_EQ(m.kLogo.GetWindow(), m.GetPageWindow(M::Control_Logo));
        EXPECT_EQ(m.GetPageWindow(M::Control_Logo)->GetPrivateData(), &m.kLogo);
        EXPECT_EQ(m.kAccount.GetConfirm(), &m.kConfirm);
        EXPECT_EQ(m.kAccount.GetServerList(), &m.kServerList);
        EXPECT_EQ(m.kName.GetCustomDifficulty(), &m.kDiffCustom);
        EXPECT_EQ(m.kOptions.GetConfirm(), &m.kConfirm);
        EXPECT_EQ(Shown(m), std::set<unsigned long>{M::Control_Main});

        m.GetPageWindow(M::Control_Main)->SetSize(300, 201);
        m.GetWindow()->SetPosition(0, 0, 800, 600); // the resize message places the pages
        struct SCase
        {
            unsigned long dwControl;
            float x, y;
        };
        auto W = [&](unsigned long n) { return m.GetPageWindow(n)->GetWidth(); };
        auto H = [&](unsigned long n) { return m.GetPageWindow(n)->GetHeight(); };
        const SCase kCases[] = {
            {M::Control_Main, 250, 200},
            {M::Control_Account, 800 - W(M::Control_Account), std::floor(300 - std::floor(H(2) / 2))},
            {M::Control_ServerList, 0, 300 - std::floor(H(3) / 2)},
            {M::Control_Logo, 400 - std::floor(W(9) / 2), 0},
            {M::Control_Navigate, 400 - std::floor(W(10) / 2), 600 - H(10)},
            {M::Control_Confirm, 0, 0},
            {M::Control_DiffCustom, 800 - W(15) - W(M::Control_Name), 300 - std::floor(H(15) / 2)},
        };
        for (const SCase& c : kCases)
        {
            EXPECT_EQ(m.GetPageWindow(c.dwControl)->GetX(), c.x) << c.dwControl;
            EXPECT_EQ(m.GetPageWindow(c.dwControl)->GetY(), c.y) << c.dwControl;
        }
        EXPECT_EQ(M::LayoutPages(m.GetWindow(), nullptr, Message_Move, 0, nullptr), Unprocessed);
    });
}

TEST(MainMenu, ThePageGraphWalksEveryRow)
{
    RunMenu(800, 600, [](SMenuRun& r) {
        CScene_MainMenu& m = *r.lpMenu;
        CSystemData& d = *r.lpData;
        const std::set<unsigned long> kAccountPages = {M::Control_Account, M::Control_ServerList, M::Control_Logo,
                                                       M::Control_Navigate};
        struct SStep
        {
            CSys_NodeObject* lpSender;
            unsigned long dwType;
            std::set<unsigned long> kShown;
            int bPreview, bClient, bLevel;
        };
        const unsigned long kMainOnly = M::Control_Main;
        const SStep kSteps[] = {
            {&m.kMain, 7, {M::Control_ExitBox}, 0, 0, 0},
            {&m.kExitBox, 1, {M::Control_ExitBox}, 0, 0, 0}, // not a row: nothing changes
            {&m.kExitBox, 2, {kMainOnly}, 0, 0, 0},
            {&m.kMain, 7, {M::Control_ExitBox}, 0, 0, 0},
            {&m.kExitBox, 3, {kMainOnly}, 0, 0, 0},
            {&m.kMain, 5, {M::Control_News}, 0, 0, 0},
            {&m.kNews, 2, {M::Control_News}, 0, 0, 0},
            {&m.kNews, 1, {kMainOnly}, 0, 0, 0},
            {&m.kMain, 2, {M::Control_LoadGame}, 0, 0, 0},
            {&m.kLoadGame, 1, {kMainOnly}, 0, 0, 0},
            {&m.kMain, 3, {M::Control_Multiplayer}, 0, 0, 0},
            {&m.kMultiplayer, 3, {kMainOnly}, 0, 0, 0},
            {&m.kMain, 4, {M::Control_Options}, 0, 1, 0},
            {&m.kOptions, 3, {kMainOnly}, 0, 0, 0},
            {&m.kMain, 9, {kMainOnly}, 0, 0, 0},
            {&m.kMain, 1, kAccountPages, 1, 1, 1},
            {&m.kAccount, 3, {M::Control_RaceGender, M::Control_Logo, M::Control_Navigate}, 1, 1, 1},
            {&m.kRaceGender, 2, {M::Control_AbilityScores, M::Control_Logo, M::Control_Navigate}, 1, 1, 1},
            {&m.kAbilityScores, 2, {M::Control_Appearance, M::Control_Logo, M::Control_Navigate}, 1, 1, 1},
            {&m.kAppearance, 2, {M::Control_Name, M::Control_Logo, M::Control_Navigate}, 1, 1, 1},
            {&m.kName, 3, {M::Control_Name, M::Control_DiffCustom, M::Control_Logo, M::Control_Navigate}, 1, 1, 1},
            {&m.kName, 4, {M::Control_Name, M::Control_Logo, M::Control_Navigate}, 1, 1, 1},
            {&m.kName, 3, {M::Control_Name, M::Control_DiffCustom, M::Control_Logo, M::Control_Navigate}, 1, 1, 1},
            {&m.kName, 1, {M::Control_Appearance, M::Control_Logo, M::Control_Navigate}, 1, 1, 1},
            {&m.kAppearance, 1, {M::Control_AbilityScores, M::Control_Logo, M::Control_Navigate}, 1, 1, 1},
            {&m.kAbilityScores, 1, {M::Control_RaceGender, M::Control_Logo, M::Control_Navigate}, 1, 1, 1},
            {&m.kRaceGender, 1, kAccountPages, 1, 1, 1},
            {&m.kAccount, 3, {M::Control_RaceGender, M::Control_Logo, M::Control_Navigate}, 1, 1, 1},
            {&m.kRaceGender, 2, {M::Control_AbilityScores, M::Control_Logo, M::Control_Navigate}, 1, 1, 1},
            {&m.kAbilityScores, 2, {M::Control_Appearance, M::Control_Logo, M::Control_Navigate}, 1, 1, 1},
            {&m.kAppearance, 2, {M::Control_Name, M::Control_Logo, M::Control_Navigate}, 1, 1, 1},
            {&m.kName, 3, {M::Control_Name, M::Control_DiffCustom, M::Control_Logo, M::Control_Navigate}, 1, 1, 1},
            {&m.kName, 2, kAccountPages, 1, 1, 1},
            {&m.kAccount, 1, {kMainOnly}, 0, 1, 1},
            {&m.kMultiplayer,
             2,
             {kMainOnly, M::Control_Account, M::Control_ServerList, M::Control_Logo, M::Control_Navigate},
             1,
             1,
             1},
            {&m.kAccount, 1, {kMainOnly}, 0, 1, 1},
        };
        CLevel* lpFirstLevel = nullptr;
        CKyrClient_Client* lpFirstClient = nullptr;
        for (size_t i = 0; i < sizeof(kSteps) / sizeof(kSteps[0]); ++i)
        {
            const SStep& s = kSteps[i];
            m.HandleMessage(s.lpSender, s.dwType, 0, nullptr);
            EXPECT_EQ(Shown(m), s.kShown) << "step " << i;
            EXPECT_EQ(m.GetPreview(), s.bPreview) << "step " << i;
            EXPECT_EQ(d.lpClient != nullptr, s.bClient != 0) << "step " << i;
            EXPECT_EQ(m.GetLevel() != nullptr, s.bLevel != 0) << "step " << i;
            if (m.GetLevel() && !lpFirstLevel)
                lpFirstLevel = m.GetLevel();
            if (d.lpClient && s.bLevel && !lpFirstClient)
                lpFirstClient = d.lpClient;
        }
        // New game twice made one level and one client; the pages share it.
        m.HandleMessage(&m.kMain, 1, 0, nullptr);
        EXPECT_EQ(m.GetLevel(), lpFirstLevel);
        EXPECT_EQ(d.lpClient, lpFirstClient);
        EXPECT_EQ(m.kNavigate.GetLevel(), lpFirstLevel);
        EXPECT_EQ(m.kName.GetLevel(), lpFirstLevel);
        EXPECT_EQ(m.kAccount.GetMusicDelay(), 2.0f);
        EXPECT_EQ(r.lpSystem->GetGraphics()->GetMaterialCreationData().dShadowType, 1);
        m.HandleMessage(&m.kAccount, 1, 0, nullptr);

        // Loading releases the level; the load page closes; a later new game
        // makes a new level.
        m.HandleMessage(&m.kMain, 2, 0, nullptr);
        EXPECT_EQ(Shown(m), std::set<unsigned long>{M::Control_LoadGame});
        static wchar_t szSave[] = L"save\\kyr\\quick.save";
        m.HandleMessage(&m.kLoadGame, 2, 0, szSave);
        EXPECT_EQ(m.GetLevel(), nullptr);
        EXPECT_EQ(m.kNavigate.GetLevel(), nullptr);
        EXPECT_EQ(d.lpClient->GetWorldLoading(), 1);
        EXPECT_TRUE(Shown(m).empty());
        m.kMain.Activate(0, nullptr);
        m.HandleMessage(&m.kMain, 1, 0, nullptr);
        EXPECT_NE(m.GetLevel(), nullptr);

        // Back from a game (param 3): preview off, no client, main shown.
        m.Activate(3, nullptr);
        EXPECT_EQ(m.GetPreview(), 0);
        EXPECT_EQ(d.lpClient, nullptr);
        EXPECT_TRUE(m.kMain.GetWindow()->IsVisible());
        EXPECT_FALSE(m.kNavigate.GetWindow()->IsVisible());
        EXPECT_GE(m.kAccount.GetNumClears(), 2u);
    });
}

TEST(MainMenu, LoadingWithoutSystemDataLeavesTheLoadPageOpen)
{
    RunMenu(800, 600, [](SMenuRun& r) {
        CScene_MainMenu& m = *r.lpMenu;
        m.HandleMessage(&m.kMain, 2, 0, nullptr);
        m.HandleSystemMessage(0, 0, nullptr);
        m.HandleMessage(&m.kLoadGame, 2, 0, nullptr);
        EXPECT_EQ(Shown(m), std::set<unsigned long>{M::Control_LoadGame});
        m.HandleSystemMessage(0, 0, r.lpData);
    });
}

TEST(MainMenu, KeysAndSystemMessages)
{
    RunMenu(800, 600, [](SMenuRun& r) {
        CScene_MainMenu& m = *r.lpMenu;
        r.lpSystem->SetProfile(0);
        EXPECT_EQ(m.ProcessKeyboardInput(nullptr, 'A', 1), Unprocessed);
        EXPECT_EQ(m.ProcessKeyboardInput(nullptr, VK_BACK, 0), Unprocessed);
        EXPECT_EQ(r.lpSystem->GetProfile(), 0);
        EXPECT_EQ(m.ProcessKeyboardInput(nullptr, VK_BACK, 1), Unprocessed);
        EXPECT_EQ(r.lpSystem->GetProfile(), 1);
        r.lpSystem->SetProfile(0);

        const struct
        {
            DWORD dwType;
            Result r;
        } kCases[] = {
            {1, static_cast<Result>(0)}, {2, Res_Ok}, {3, static_cast<Result>(0)}, {7, static_cast<Result>(0)}};
        for (const auto& c : kCases)
            EXPECT_EQ(m.HandleSystemMessage(c.dwType, 0, nullptr), c.r) << c.dwType;
        EXPECT_EQ(m.kMain.GetSystemData(), r.lpData) << "other types are not forwarded";
        EXPECT_EQ(m.HandleSystemMessage(0, 0, r.lpData), Res_Ok);
        for (unsigned long i = 0; i < M::NumPages; ++i)
            EXPECT_EQ(m.GetPage(i)->GetSystemData(), r.lpData) << i;
    });
}

TEST(MainMenu, YesOnTheExitBoxStoresTheCursorFlagAndQuits)
{
    RunMenu(800, 600, [](SMenuRun& r) {
        CScene_MainMenu& m = *r.lpMenu;
        m.HandleMessage(&m.kMain, 7, 0, nullptr);
        const int bOld = GlobalConfig->bUseHardwareMouseCursor;
        for (int bFlag : {0, 1})
        {
            CCursorSwitch::Set(r.lpSystem->GetGraphics(), bFlag);
            GlobalConfig->bUseHardwareMouseCursor = 1 - bFlag;
            gui_test::Click(gui_test::Named(m.kExitBox.GetWindow(), L"yes"));
            EXPECT_EQ(GlobalConfig->bUseHardwareMouseCursor, bFlag);
            MSG k;
            EXPECT_TRUE(PeekMessageW(&k, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
        }
        CCursorSwitch::Set(r.lpSystem->GetGraphics(), 1);
        GlobalConfig->bUseHardwareMouseCursor = bOld;
    });
}

TEST(MainMenu, VersionLineTooltipDocumentsAndFrame)
{
    RunMenu(800, 600, [](SMenuRun& r) {
        wchar_t szLine[256];
        r.lpMenu->FormatVersion(szLine, 256);
        const std::wstring kLine = szLine;
        EXPECT_EQ(kLine.rfind(L"Version 2.04s Release (x64 build ", 0), 0u) << kLine;
        EXPECT_EQ(kLine.back(), L')');
    });
    struct SCase
    {
        unsigned long dwID;
        const wchar_t* lpPath;
    };
    const SCase kCases[] = {
        {0, L"languages\\kyr\\english\\formatted\\tooltips\\mainmenu\\main_newgame.txt"},
        {4, L"languages\\kyr\\english\\formatted\\tooltips\\mainmenu\\main_x.txt"},
        {10, L"languages\\kyr\\english\\formatted\\tooltips\\mainmenu\\main_multiplayer_joinserver.txt"},
        {11, L"languages\\kyr\\english\\formatted\\tooltips\\mainmenu\\main_multiplayer_startserver.txt"},
        {5, L"languages\\tooltip_c.txt"},
        {0xFFFFFFFF, L"languages\\tooltip_c.txt"},
    };
    for (const SCase& c : kCases)
    {
        EXPECT_STREQ(M::TooltipDocument(c.dwID), c.lpPath) << c.dwID;
        EXPECT_NE(GetFileAttributesW(c.lpPath), INVALID_FILE_ATTRIBUTES) << c.dwID;
    }
    const TRectangle<float> kSmall = M::TooltipFrame(TRectangle<float>(0, 0, 200, 20), 800, 600);
    EXPECT_EQ(kSmall.x, 340.0f);
    EXPECT_EQ(kSmall.y, 600.0f - 10 - 48 - 40);
    EXPECT_EQ(kSmall.width, 240.0f);
    EXPECT_EQ(kSmall.height, 88.0f);
    const TRectangle<float> kTall = M::TooltipFrame(TRectangle<float>(3, 4, 300, 120), 1680, 1050);
    EXPECT_EQ(kTall.x, 3 + 1680 - 460.0f);
    EXPECT_EQ(kTall.y, 4 + 1050 - 10 - 120 - 40.0f);
    EXPECT_EQ(kTall.height, 160.0f);
}

TEST(MainMenu, TheFirstFrameShowsTheSplashAcrossTheWidth)
{
    RunMenu(800, 600, [](SMenuRun& r) {
        r.lpMenu->GetWindow()->SetPosition(0, 0, 800, 600);
        // As the game runs it: the post-processing chain after pass 0.
        r.lpSystem->SetGraphicsRenderingPassFlags(0, 1);
        r.lpSystem->SetUsePostProcessing(1);
        // The splash streams in: frames until it shows (at most 5 s). An 800
        // wide view shows the 4:3 picture 600 high from y 0 (#304020).
        DWORD dwSplash = 0;
        for (int i = 0; i < 100 && !gui_test::Near(dwSplash, 0x304020); ++i)
        {
            r.lpSystem->MoveTime();
            dwSplash = frame_test::ReadBackBufferPixel(*r.lpSystem, 20, 20);
            Sleep(50);
        }
        EXPECT_TRUE(gui_test::Near(dwSplash, 0x304020)) << std::hex << dwSplash;
        EXPECT_TRUE(gui_test::Near(frame_test::ReadBackBufferPixel(*r.lpSystem, 790, 590), 0x304020));
        // With the preview on, no splash is drawn.
        r.lpMenu->HandleMessage(&r.lpMenu->kMain, 1, 0, nullptr);
        r.lpSystem->MoveTime();
        EXPECT_FALSE(gui_test::Near(frame_test::ReadBackBufferPixel(*r.lpSystem, 20, 20), 0x304020));
    });
}

// The loading line ("Loading n:m" at (10, H - 50), half transparent) is
// drawn only while the streamer holds buffers; the version line below it
// always. A paused streamer keeps a request queued until it goes on.
TEST(MainMenu, TheLoadingLineShowsOnlyWhileTheStreamerHoldsBuffers)
{
    RunMenu(800, 600, [](SMenuRun& r) {
        r.lpMenu->GetWindow()->SetPosition(0, 0, 800, 600);
        r.lpMenu->kMain.GetWindow()->Hide();
        CSys_Streamer* lpStreamer = r.lpSystem->GetStreamer();
        // Lit pixels (red above 100: the splash and the cleared frame have
        // less) of a text row: the loading line's y 548..565, the version
        // line's 568..590.
        IDirect3DDevice9* d = r.lpSystem->GetGraphics()->GetDevice();
        auto Lit = [&](int y0, int y1) {
            int w = 0, h = 0, n = 0;
            const std::vector<unsigned long> v = graphics_test::ReadBackBuffer(d, &w, &h);
            for (int y = y0; y <= y1 && y < h; ++y)
                for (int x = 10; x < 300 && x < w; ++x)
                    n += ((v[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)] >> 16) & 0xFF) >
                         100;
            return n;
        };
        auto Idle = [&] {
            return lpStreamer->GetNumBuffersInStreamedList() == 0 && lpStreamer->GetNumBuffersInLoadedList() == 0 &&
                   !lpStreamer->IsBusy();
        };
        // The menu's own files stream in first: frames until the streamer
        // is idle and the version line shows (at most 10 s).
        for (int i = 0; i < 200 && !(Idle() && Lit(568, 590) > 20); ++i)
        {
            r.lpSystem->MoveTime();
            Sleep(50);
        }
        ASSERT_TRUE(Idle());
        r.lpSystem->MoveTime();
        EXPECT_GT(Lit(568, 590), 20) << "the version line";
        EXPECT_LT(Lit(548, 565), 3) << "no loading line while idle";
        lpStreamer->SetPause(1);
        ASSERT_EQ(lpStreamer->StreamBuffer(L"textures\\white.tga", 3), Res_Ok);
        ASSERT_EQ(lpStreamer->GetNumBuffersInStreamedList(), 1u);
        r.lpSystem->MoveTime();
        EXPECT_GT(Lit(548, 565), 20) << "the loading line while a request waits";
        EXPECT_GT(Lit(568, 590), 20);
        lpStreamer->SetPause(0);
        for (int i = 0; i < 200 && !Idle(); ++i)
            Sleep(10);
        ASSERT_TRUE(Idle());
        r.lpSystem->MoveTime();
        EXPECT_LT(Lit(548, 565), 3) << "gone once the request is served";
    });
}

// New game turns the preview on: the level builds the character from the
// template and the set from its file, the account page shows the first
// account's character (none without accounts),
// and the frame shows the preview's cleared scene (0x141416) through the
// post-processing chain where the splash was.
TEST(MainMenu, NewGameBuildsThePreviewAndDrawsItsSceneInPlaceOfTheSplash)
{
    RunMenu(800, 600, [](SMenuRun& r) {
        r.lpMenu->GetWindow()->SetPosition(0, 0, 800, 600);
        r.lpSystem->SetGraphicsRenderingPassFlags(0, 1); // as the game: the chain after pass 0
        r.lpSystem->SetUsePostProcessing(1);
        r.lpMenu->HandleMessage(&r.lpMenu->kMain, 1, 0, nullptr);
        CLevel* lpLevel = r.lpMenu->GetLevel();
        ASSERT_NE(lpLevel, nullptr);
        EXPECT_NE(lpLevel->GetCharacterEntity(), nullptr) << "the character is built from the template";
        EXPECT_NE(lpLevel->GetSceneEntity(), nullptr) << "the set is built";
        EXPECT_EQ(lpLevel->GetCreatureData()->cRace, 0) << "the template's human";
        EXPECT_EQ(lpLevel->GetCharacterShown(), r.lpMenu->kAccount.GetAccounts().GetNumItems() > 0 ? 1 : 0)
            << "the account page shows the first account's character";
        r.lpSystem->MoveTime();
        r.lpSystem->MoveTime();
        EXPECT_TRUE(gui_test::Near(frame_test::ReadBackBufferPixel(*r.lpSystem, 20, 20), 0x141416, 4))
            << std::hex << frame_test::ReadBackBufferPixel(*r.lpSystem, 20, 20);
    });
}

// The preview as the game shows it (shader fragments loaded, the chain after
// pass 0): the character's body stands in the middle of the view, lit and
// lighter than the cleared set, and the floor under it shows below; with the
// character hidden the middle shows the set behind it.
TEST(MainMenu, ThePreviewDrawsTheCharacterAndTheSet)
{
    RunMenu(800, 600, [](SMenuRun& r) {
        ASSERT_EQ(r.lpSystem->GetGraphics()->InitShaderFragments(L"shaders\\fragments", 1, 0), Res_Ok);
        r.lpMenu->GetWindow()->SetPosition(0, 0, 800, 600);
        r.lpSystem->SetGraphicsRenderingPassFlags(0, 1);
        r.lpSystem->SetUsePostProcessing(1);
        r.lpMenu->HandleMessage(&r.lpMenu->kMain, 1, 0, nullptr);
        ASSERT_NE(r.lpMenu->GetLevel(), nullptr);
        // Hide the pages so the read-back sees the scene alone.
        for (unsigned long n = 0; n < M::NumPages; ++n)
            if (CG_Window* lpPage = r.lpMenu->GetPageWindow(n))
                lpPage->Hide();
        const DWORD kClear = 0x141416;
        auto Middle = [&] { return frame_test::ReadBackBufferPixel(*r.lpSystem, 400, 300); };
        auto Floor = [&] { return frame_test::ReadBackBufferPixel(*r.lpSystem, 20, 560); };
        // The models stream in: frames until the body shows (at most 10 s).
        for (int i = 0; i < 200 && gui_test::Near(Middle(), kClear, 6); ++i)
        {
            r.lpSystem->MoveTime();
            Sleep(50);
        }
        EXPECT_FALSE(gui_test::Near(Middle(), kClear, 6)) << std::hex << Middle();
        EXPECT_FALSE(gui_test::Near(Floor(), kClear, 6)) << std::hex << Floor();
        const DWORD dwBody = Middle();
        r.lpMenu->GetLevel()->SetCharacterShown(0);
        r.lpSystem->MoveTime();
        r.lpSystem->MoveTime();
        EXPECT_FALSE(gui_test::Near(Middle(), dwBody, 6)) << "the set behind the body " << std::hex << Middle();
    });
}

// Every frame queues the character and the set afresh: the frame's draws
// are cleared before, so a later frame draws as many models as an early
// one, and a turned character leaves no copy at its old angle.
TEST(MainMenu, ThePreviewDrawsEachModelOnceAFrame)
{
    RunMenu(800, 600, [](SMenuRun& r) {
        r.lpSystem->SetGraphicsRenderingPassFlags(0, 1);
        r.lpSystem->SetUsePostProcessing(1);
        r.lpMenu->HandleMessage(&r.lpMenu->kMain, 1, 0, nullptr);
        CLevel* lpLevel = r.lpMenu->GetLevel();
        ASSERT_NE(lpLevel, nullptr);
        CEngine_SortRenderer* lpSorter = lpLevel->GetSortRenderer();
        r.lpSystem->MoveTime();
        r.lpSystem->MoveTime();
        const DWORD dwEarly = lpSorter->GetNumProcessedModels();
        EXPECT_GT(dwEarly, 0u);
        for (int i = 0; i < 4; ++i)
            r.lpSystem->MoveTime();
        EXPECT_EQ(lpSorter->GetNumProcessedModels(), dwEarly);
    });
}

// The set's two rays of light are drawn as beam quads: with their sizes
// collapsed to nothing, a good part of the view turns darker.
TEST(MainMenu, ThePreviewDrawsTheRaysOfTheSet)
{
    RunMenu(800, 600, [](SMenuRun& r) {
        r.lpMenu->GetWindow()->SetPosition(0, 0, 800, 600);
        r.lpSystem->SetGraphicsRenderingPassFlags(0, 1);
        r.lpSystem->SetUsePostProcessing(1);
        r.lpMenu->HandleMessage(&r.lpMenu->kMain, 1, 0, nullptr);
        CLevel* lpLevel = r.lpMenu->GetLevel();
        ASSERT_NE(lpLevel, nullptr);
        ASSERT_NE(lpLevel->GetSceneEntity(), nullptr);
        for (unsigned long n = 0; n < M::NumPages; ++n)
            if (CG_Window* lpPage = r.lpMenu->GetPageWindow(n))
                lpPage->Hide();
        lpLevel->SetCharacterShown(0);
        // The beam material streams in: frames until it has its shaders (at
        // most 10 s), then one more with it.
        IDirect3DDevice9* d = r.lpSystem->GetGraphics()->GetDevice();
        int w = 0, h = 0;
        for (int i = 0; i < 200 && !(lpLevel->GetBeamMaterial() && lpLevel->GetBeamMaterial()->GetPS()); ++i)
        {
            r.lpSystem->MoveTime();
            Sleep(50);
        }
        ASSERT_TRUE(lpLevel->GetBeamMaterial() && lpLevel->GetBeamMaterial()->GetPS());
        r.lpSystem->MoveTime();
        const std::vector<unsigned long> kWith = graphics_test::ReadBackBuffer(d, &w, &h);
        EXPECT_EQ(lpLevel->GetNumRayQuads(), 2u);
        // Every ray of the set collapsed to a point.
        std::function<void(CEngine_EntityManager::CEM_Entity*)> Collapse = [&](CEngine_EntityManager::CEM_Entity* e) {
            for (; e; e = static_cast<CKyr_Level::EntityNode*>(e)->lpNext)
            {
                for (auto* lpRay = e->lpRays; lpRay; lpRay = lpRay->lpNext)
                    lpRay->fHeight = lpRay->fLength = lpRay->fWidth = 0.0f;
                Collapse(e->lpEntities);
            }
        };
        Collapse(lpLevel->GetSceneEntity());
        r.lpSystem->MoveTime();
        r.lpSystem->MoveTime();
        const std::vector<unsigned long> kWithout = graphics_test::ReadBackBuffer(d, &w, &h);
        ASSERT_EQ(kWith.size(), kWithout.size());
        size_t nBrighter = 0;
        for (size_t i = 0; i < kWith.size(); ++i)
        {
            const int a = static_cast<int>((kWith[i] >> 8) & 0xFF), b = static_cast<int>((kWithout[i] >> 8) & 0xFF);
            if (a > b + 16)
                ++nBrighter;
        }
        EXPECT_GT(nBrighter, kWith.size() / 50) << "pixels lit by the rays: " << nBrighter;
    });
}

namespace
{
// The preview as the game shows it, its pages hidden, for the drawn tests.
CLevel* StartPreview(SMenuRun& r)
{
    r.lpMenu->GetWindow()->SetPosition(0, 0, 800, 600);
    r.lpSystem->SetGraphicsRenderingPassFlags(0, 1);
    r.lpSystem->SetUsePostProcessing(1);
    r.lpMenu->HandleMessage(&r.lpMenu->kMain, 1, 0, nullptr);
    for (unsigned long n = 0; n < M::NumPages; ++n)
        if (CG_Window* lpPage = r.lpMenu->GetPageWindow(n))
            lpPage->Hide();
    return r.lpMenu->GetLevel();
}

// The pixels of frame b (w pixels wide) that differ by more than 40 in a
// channel from every pixel of frame a within r pixels: an edge that the
// camera's slow sway moved by up to r pixels does not count.
std::vector<size_t> ChangedPixels(const std::vector<unsigned long>& a, const std::vector<unsigned long>& b, int w,
                                  int r)
{
    auto Differ = [](unsigned long p, unsigned long q) {
        for (int c = 0; c < 24; c += 8)
            if (std::abs(static_cast<int>((p >> c) & 0xFF) - static_cast<int>((q >> c) & 0xFF)) > 40)
                return true;
        return false;
    };
    std::vector<size_t> k;
    const int h = w > 0 ? static_cast<int>(std::min(a.size(), b.size()) / static_cast<size_t>(w)) : 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            const size_t i = static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x);
            bool bChanged = true;
            for (int v = std::max(0, y - r); bChanged && v <= std::min(h - 1, y + r); ++v)
                for (int u = std::max(0, x - r); bChanged && u <= std::min(w - 1, x + r); ++u)
                    bChanged = Differ(b[i], a[static_cast<size_t>(v) * static_cast<size_t>(w) + static_cast<size_t>(u)]);
            if (bChanged)
                k.push_back(i);
        }
    return k;
}

// A still particle of the atlas cell at p in the layer: size 10 (world
// half-axes 0.3), ten seconds of life, white, fully opaque.
CEffects_System::CEffects_Particle* AddStillParticle(CEffects_System* fx, CEffects_System::CEffects_Layer* lpLayer,
                                                     const CMath_Vector3& p, unsigned long dwFlags,
                                                     unsigned long dwCell)
{
    return particles_test::AddParticle(*fx, lpLayer, p, 10.0f, dwFlags, dwCell);
}

// The screen square a particle of world half-size h at p covers under the
// camera: left, top, right, bottom in pixels.
struct SScreenSquare
{
    int x0, y0, x1, y1;
    bool Holds(int x, int y, int dMargin) const
    {
        return x >= x0 - dMargin && x <= x1 + dMargin && y >= y0 - dMargin && y <= y1 + dMargin;
    }
    size_t Area(int dMargin) const
    {
        return static_cast<size_t>((x1 - x0 + 2 * dMargin) * (y1 - y0 + 2 * dMargin));
    }
};
SScreenSquare ScreenSquare(CGraphics_Camera kCamera, const CMath_Vector3& p, float h, int w, int hgt)
{
    const CMath_Vector3 c = PushInMatrix(p, kCamera.GetCameraMatrix());
    const CMath_Vector3 e = PushInMatrix(p + kCamera.GetRight() * h, kCamera.GetCameraMatrix());
    const float fHalf = std::fabs(e.x - c.x) * 0.5f * static_cast<float>(w);
    const float x = (c.x + 1.0f) * 0.5f * static_cast<float>(w), y = (1.0f - c.y) * 0.5f * static_cast<float>(hgt);
    return SScreenSquare{static_cast<int>(x - fHalf), static_cast<int>(y - fHalf), static_cast<int>(x + fHalf),
                         static_cast<int>(y + fHalf)};
}
} // namespace

// The preview draws every layer of the effects system through its two
// particle materials: an alpha-blended particle in the first layer covers
// the floor in its cell's colour, an additive one in the last adds its
// colour to the floor, each inside its own square and nowhere around it;
// the frame without them is the set alone again.
TEST(MainMenu, ThePreviewDrawsItsParticleLayersThroughBothMaterials)
{
    RunMenu(800, 600, [](SMenuRun& r) {
        ASSERT_EQ(r.lpSystem->GetGraphics()->InitShaderFragments(L"shaders\\fragments", 1, 0), Res_Ok);
        CLevel* lpLevel = StartPreview(r);
        ASSERT_NE(lpLevel, nullptr);
        lpLevel->SetCharacterShown(0);
        CEffects_System* fx = r.lpSystem->GetGraphics()->GetEffectsSystem();
        ASSERT_NE(fx, nullptr);
        ASSERT_GE(fx->GetNumLayers(), 2u);
        auto Clear = [&] {
            for (unsigned long i = 0; i < fx->GetNumLayers(); ++i)
                fx->Remove_Particles(fx->GetLayer(i));
        };
        Clear();
        fx->SetAmbientColor(CMath_Color(1.0f, 1.0f, 1.0f, 1.0f));
        IDirect3DDevice9* d = r.lpSystem->GetGraphics()->GetDevice();
        int w = 0, h = 0;
        // The floor fills the lower part of the view once all its tiles are
        // drawn: hardly a pixel of the cleared scene below y 400.
        auto SetShown = [&](const std::vector<unsigned long>& v) {
            if (v.size() < 600 * static_cast<size_t>(w))
                return false;
            size_t nClear = 0;
            for (size_t i = 400 * static_cast<size_t>(w); i < 600 * static_cast<size_t>(w); ++i)
                nClear += gui_test::Near(v[i], 0x141416, 6);
            return nClear * 100 < 200 * static_cast<size_t>(w);
        };
        // The materials stream in: frames until both particle materials have
        // their shaders (at most 10 s).
        auto Ready = [&] {
            for (unsigned long i = 0; i < 2; ++i)
                if (!r.lpMenu->GetParticleMaterial(i) || !r.lpMenu->GetParticleMaterial(i)->GetPS())
                    return false;
            return true;
        };
        for (int i = 0; i < 200 && !Ready(); ++i)
        {
            r.lpSystem->MoveTime();
            Sleep(50);
        }
        ASSERT_TRUE(Ready()) << "the particle materials load";
        // Cell 31 of the atlas is a magenta dot (1, 0, 0.5), cell 992 a
        // green one (0, 1, 0.5).
        const CMath_Vector3 kAt[2] = {CMath_Vector3(-0.6f, 1.4f, 0.8f), CMath_Vector3(0.6f, 1.4f, 0.8f)};
        // A frame without the particles and the next with them, taken again
        // until both show the set (while materials are rebuilt a frame can
        // show the cleared scene alone): at most 200 pairs.
        std::vector<unsigned long> kWithout, kWith;
        for (int i = 0; i < 200 && !(SetShown(kWithout) && SetShown(kWith)); ++i)
        {
            Clear();
            r.lpSystem->MoveTime();
            kWithout = graphics_test::ReadBackBuffer(d, &w, &h);
            ASSERT_NE(AddStillParticle(fx, fx->GetLayer(0), kAt[0], 0, 31), nullptr);
            ASSERT_NE(AddStillParticle(fx, fx->GetLayer(fx->GetNumLayers() - 1), kAt[1], ERF_AdditiveBlend, 992),
                      nullptr);
            r.lpSystem->MoveTime();
            kWith = graphics_test::ReadBackBuffer(d, &w, &h);
        }
        ASSERT_TRUE(SetShown(kWithout) && SetShown(kWith)) << "the set is drawn";
        SScreenSquare kSquare[2];
        for (int i = 0; i < 2; ++i)
            kSquare[i] = ScreenSquare(r.lpMenu->GetPreviewCamera(), kAt[i], 0.3f, w, h);
        // Changed: nearly all of each square, little of the ring of 30
        // pixels around it, little of the whole frame (the banner waves).
        size_t nIn[2] = {0, 0}, nRing[2] = {0, 0}, nOutside = 0;
        for (size_t i : ChangedPixels(kWithout, kWith, w, 3))
        {
            const int x = static_cast<int>(i % static_cast<size_t>(w)), y = static_cast<int>(i / static_cast<size_t>(w));
            const int n = kSquare[0].Holds(x, y, 4) ? 0 : kSquare[1].Holds(x, y, 4) ? 1 : -1;
            if (n >= 0)
                ++nIn[n];
            else
                ++nOutside;
            for (int k = 0; k < 2 && n < 0; ++k)
                nRing[k] += kSquare[k].Holds(x, y, 30);
        }
        for (int i = 0; i < 2; ++i)
        {
            const SScreenSquare& q = kSquare[i];
            EXPECT_GT(nIn[i] * 10, q.Area(0) * 8) << "particle " << i << " in " << q.x0 << "," << q.y0 << " - " << q.x1
                                                  << "," << q.y1;
            EXPECT_LT(nRing[i] * 20, q.Area(30) - q.Area(0)) << "around particle " << i;
        }
        // The banner moves with the time between the two frames: 1 % was
        // passed once on a machine at a load of 100 (a particle astray fails
        // the squares above; a frame drawn anew changes most of it).
        EXPECT_LT(nOutside * 100, kWith.size() * 3) << "pixels changed away from the particles";
        // Each keeps the colour of its cell at its centre: the alpha one more
        // red than green, the additive one more green than red.
        auto At = [&](const std::vector<unsigned long>& v, int n, int dLow) {
            const SScreenSquare& q = kSquare[n];
            const int y = dLow ? q.y1 - 12 : (q.y0 + q.y1) / 2;
            return v[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>((q.x0 + q.x1) / 2)];
        };
        EXPECT_GT(Red(At(kWith, 0, 0)), Green(At(kWith, 0, 0)) + 40) << std::hex << At(kWith, 0, 0);
        EXPECT_GT(Green(At(kWith, 1, 0)), Red(At(kWith, 1, 0)) + 40) << std::hex << At(kWith, 1, 0);
        // Over the grey floor (low in the squares) the blended one covers it,
        // the additive one adds to it: the floor's red stays in it.
        ASSERT_GT(Red(At(kWithout, 1, 1)), 60) << "the floor under the squares " << std::hex << At(kWithout, 1, 1);
        EXPECT_LT(Green(At(kWith, 0, 1)), 30) << std::hex << At(kWith, 0, 1);
        EXPECT_NEAR(Red(At(kWith, 1, 1)), Red(At(kWithout, 1, 1)), 24) << std::hex << At(kWith, 1, 1);
        EXPECT_GT(Green(At(kWith, 1, 1)), Green(At(kWithout, 1, 1)) + 40) << std::hex << At(kWith, 1, 1);
        // Off again: the set alone in their squares.
        std::vector<unsigned long> kOff;
        Clear();
        for (int i = 0; i < 200 && !SetShown(kOff); ++i)
        {
            r.lpSystem->MoveTime();
            kOff = graphics_test::ReadBackBuffer(d, &w, &h);
        }
        ASSERT_TRUE(SetShown(kOff));
        size_t nLeft = 0;
        for (size_t i : ChangedPixels(kWithout, kOff, w, 3))
        {
            const int x = static_cast<int>(i % static_cast<size_t>(w)), y = static_cast<int>(i / static_cast<size_t>(w));
            nLeft += kSquare[0].Holds(x, y, 4) || kSquare[1].Holds(x, y, 4);
        }
        EXPECT_LT(nLeft * 10, nIn[0] + nIn[1]) << "particle pixels left";
    });
}

namespace
{
// The box around the pixels that turned near white between two frames
// (every channel 200 or more, and one of them 60 brighter than before).
struct SBox
{
    int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1;
    size_t n = 0;
};
SBox WhitenedBox(const std::vector<unsigned long>& kBefore, const std::vector<unsigned long>& kAfter, int w)
{
    SBox b;
    for (size_t i = 0; i < kAfter.size() && i < kBefore.size(); ++i)
    {
        const unsigned long c = kAfter[i], o = kBefore[i];
        int bWhite = 1, bBrighter = 0;
        for (int s = 0; s < 24; s += 8)
        {
            const int v = static_cast<int>((c >> s) & 0xFF), u = static_cast<int>((o >> s) & 0xFF);
            bWhite &= v >= 200;
            bBrighter |= v > u + 60;
        }
        if (!bWhite || !bBrighter)
            continue;
        const int x = static_cast<int>(i % static_cast<size_t>(w)), y = static_cast<int>(i / static_cast<size_t>(w));
        b.x0 = std::min(b.x0, x), b.x1 = std::max(b.x1, x), b.y0 = std::min(b.y0, y), b.y1 = std::max(b.y1, y);
        ++b.n;
    }
    return b;
}
} // namespace

// The character's caption is drawn in white over the processed scene at
// twice the small font's size, centred on the view with its top at y 200.
TEST(MainMenu, TheCaptionIsCentredWithItsTopAtTwoHundred)
{
    RunMenu(800, 600, [](SMenuRun& r) {
        CLevel* lpLevel = StartPreview(r);
        ASSERT_NE(lpLevel, nullptr);
        lpLevel->SetCharacterShown(1);
        IDirect3DDevice9* d = r.lpSystem->GetGraphics()->GetDevice();
        int w = 0, h = 0;
        lpLevel->GetCaption().Write(L"%s", L"");
        r.lpSystem->MoveTime();
        const std::vector<unsigned long> kBare = graphics_test::ReadBackBuffer(d, &w, &h);
        lpLevel->GetCaption().Write(L"%s", L"HHHHHHHH");
        // The font streams in: frames until the caption shows (at most 10 s).
        SBox b;
        for (int i = 0; i < 200 && b.n < 100; ++i)
        {
            r.lpSystem->MoveTime();
            b = WhitenedBox(kBare, graphics_test::ReadBackBuffer(d, &w, &h), w);
            if (b.n < 100)
                Sleep(50);
        }
        ASSERT_GE(b.n, 100u) << "caption pixels";
        EXPECT_GE(b.y0, 200) << "nothing above its top";
        EXPECT_LE(b.y0, 214) << "the letters start at its top";
        EXPECT_LT(b.y1, 250);
        EXPECT_NEAR((b.x0 + b.x1) / 2.0, 400.0, 3.0) << b.x0 << " - " << b.x1;
        // Twice the size: eight capitals of the 13-point font are wider
        // than 100 pixels and taller than 14.
        EXPECT_GT(b.x1 - b.x0, 100);
        EXPECT_GT(b.y1 - b.y0, 14);
        // Without a shown character, no caption.
        lpLevel->SetCharacterShown(0);
        r.lpSystem->MoveTime();
        r.lpSystem->MoveTime();
        const SBox kHidden = WhitenedBox(kBare, graphics_test::ReadBackBuffer(d, &w, &h), w);
        EXPECT_LT(kHidden.n, 10u);
    });
}

// The set's spring system (a banner of cloth) is drawn in its material: with
// its mesh kind taken away the banner's pixels change, and the level draws
// no spring mesh.
TEST(MainMenu, ThePreviewDrawsTheSpringMeshesOfTheSet)
{
    RunMenu(800, 600, [](SMenuRun& r) {
        CLevel* lpLevel = StartPreview(r);
        ASSERT_NE(lpLevel, nullptr);
        ASSERT_NE(lpLevel->GetSceneEntity(), nullptr);
        lpLevel->SetCharacterShown(0);
        CEngine_EntityManager::CEM_Entity_SpringSystem* lpSpring = nullptr;
        std::function<void(CEngine_EntityManager::CEM_Entity*)> Find = [&](CEngine_EntityManager::CEM_Entity* e) {
            for (; e && !lpSpring; e = static_cast<CKyr_Level::EntityNode*>(e)->lpNext)
            {
                if (e->lpSpringSystems)
                    lpSpring = e->lpSpringSystems;
                Find(e->lpEntities);
            }
        };
        Find(lpLevel->GetSceneEntity());
        ASSERT_NE(lpSpring, nullptr) << "the set's banner";
        ASSERT_TRUE(lpSpring->hSpring.IsValid());
        IDirect3DDevice9* d = r.lpSystem->GetGraphics()->GetDevice();
        int w = 0, h = 0;
        // Its material and textures stream in: frames until it has its
        // shaders, the banner is drawn and the streamer holds nothing more
        // (at most 10 s; a banner drawn before its texture came may not show).
        CSys_Streamer* lpStreamer = r.lpSystem->GetStreamer();
        const auto Streamed = [&] {
            return lpStreamer->GetNumBuffersInStreamedList() == 0 && lpStreamer->GetNumBuffersInLoadedList() == 0 &&
                   !lpStreamer->IsBusy();
        };
        for (int i = 0; i < 200 && !(lpSpring->hMaterial.IsValid() && lpSpring->hMaterial->GetPS() &&
                                     lpLevel->GetNumDrawnSprings() == 1 && Streamed());
             ++i)
        {
            r.lpSystem->MoveTime();
            Sleep(50);
        }
        ASSERT_EQ(lpLevel->GetNumDrawnSprings(), 1u);
        EXPECT_TRUE(Streamed());
        r.lpSystem->MoveTime();
        const std::vector<unsigned long> kWith = graphics_test::ReadBackBuffer(d, &w, &h);
        const unsigned long dwKind = lpSpring->hSpring.dwIndex;
        lpSpring->hSpring.dwIndex = 0xFFFFFFFF;
        r.lpSystem->MoveTime();
        EXPECT_EQ(lpLevel->GetNumDrawnSprings(), 0u);
        const std::vector<unsigned long> kWithout = graphics_test::ReadBackBuffer(d, &w, &h);
        lpSpring->hSpring.dwIndex = dwKind;
        EXPECT_GT(ChangedPixels(kWith, kWithout, w, 3).size(), kWith.size() / 500) << "the banner's pixels";
    });
}

// Rotate-left pressed and released with the engine's mouse, as the player
// does it: held while the button is down, released with it; reset clicked
// the same way turns the character back.
TEST(MainMenu, NavigationThroughTheMouseRotatesUntilTheReleaseAndResets)
{
    RunMenu(800, 600, [](SMenuRun& r) {
        r.lpMenu->HandleMessage(&r.lpMenu->kMain, 1, 0, nullptr);
        CLevel* lpLevel = r.lpMenu->GetLevel();
        ASSERT_NE(lpLevel, nullptr);
        r.lpSystem->MoveTime();
        HWND hWindow = r.lpSystem->GetHwnd(0);
        // The pointer rests on the button; its buttons carry that place.
        LPARAM kAt = 0;
        auto PointAt = [&](const wchar_t* lpName) {
            CG_Window* lpButton = gui_test::Named(r.lpMenu->kNavigate.GetWindow(), lpName);
            ASSERT_NE(lpButton, nullptr) << lpName;
            const int x = static_cast<int>(lpButton->GetScreenX() + lpButton->GetWidth() / 2);
            const int y = static_cast<int>(lpButton->GetScreenY() + lpButton->GetHeight() / 2);
            r.lpSystem->GetGui()->SetMousePos(static_cast<float>(x), static_cast<float>(y));
            r.lpSystem->GetGui()->MoveTime(0.016f);
            ASSERT_EQ(CG_Window::GetMouseOverWindow(), lpButton) << lpName;
            kAt = MAKELPARAM(x, y);
        };
        PointAt(L"rotateleft");
        r.lpSystem->HandleMessage(hWindow, WM_LBUTTONDOWN, MK_LBUTTON, kAt);
        EXPECT_EQ(lpLevel->GetRotateLeft(), 1);
        for (int i = 0; i < 10; ++i)
            lpLevel->MoveTime(0.016f, 0.0f, 0.0f);
        r.lpSystem->HandleMessage(hWindow, WM_LBUTTONUP, 0, kAt);
        EXPECT_EQ(lpLevel->GetRotateLeft(), 0) << "released";
        const CMath_Vector3 vTurned = lpLevel->GetPlacement().kFront;
        EXPECT_NEAR(vTurned.z, std::cos(0.3f), 0.01f) << "ten ticks of 0.03";
        lpLevel->MoveTime(0.016f, 0.0f, 0.0f);
        EXPECT_NEAR(lpLevel->GetPlacement().kFront.x, vTurned.x, 1e-5f) << "no turn after the release";
        PointAt(L"reset");
        r.lpSystem->HandleMessage(hWindow, WM_LBUTTONDOWN, MK_LBUTTON, kAt);
        r.lpSystem->HandleMessage(hWindow, WM_LBUTTONUP, 0, kAt);
        EXPECT_NEAR(lpLevel->GetPlacement().kFront.z, 1.0f, 1e-5f) << "reset";
    });
}
