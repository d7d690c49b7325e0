// The system object under a real engine run: the four scenes, the passes,
// the system data every scene got, the client's creation and the messages
// the system acts on, the view size the destroy hook saves, and closing the
// main window, which quits as the menu's exit does.
#include "game_kyr_test_system.h"

#include "game_scene_credits.h"
#include "game_scene_game.h"
#include "game_scene_intro.h"
#include "game_scene_mainmenu.h"

#include "game_kyr_client_gameclient.h"

#include "core_audio_sound.h"

#include <gtest/gtest.h>

using gametest::CTestGameSystem;
using gametest::RunGameSystem;

namespace
{
// The dynamic cast gives null for a scene of another type and for a null scene, so both count as
// false.
template <class T> bool Is(CEngine_Scene* lpScene) { return dynamic_cast<T*>(lpScene) != nullptr; }

// Gives the test access to a protected member. The member pointer is named through this derived
// type but has the type of the base, so it can be applied to a plain graphics object without a
// cast, and no object of this struct is needed.
struct CHardwareCursorRead : CGraphics_System
{
    static int Get(CGraphics_System* lpGraphics) { return lpGraphics->*(&CHardwareCursorRead::m_dHardwareCursor); }
};

// Takes the quit message the close posted; true when there was one.
bool TakeQuitMessage()
{
    MSG kMessage;
    // The filter lets only WM_QUIT through, and the call does not wait. Removing the message
    // matters: one left in the queue would make the next check pass without a new quit.
    return PeekMessageW(&kMessage, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE) != 0;
}
} // namespace

TEST(GameSystem, CreateHookAddsTheScenesAndSetsTheSystemUp)
{
    // Has to be set before the run, because the set-up turns it into the sound volume: 40 becomes
    // the 0.4 checked below.
    GlobalConfig->fSoundVolume = 40.0f;
    RunGameSystem(640, 480, [](CTestGameSystem& kSystem) {
        CSystemData* lpData = kSystem.GetSystemData();
        ASSERT_NE(lpData, nullptr);
        // Fatal, as the scenes are read by index from here on.
        ASSERT_EQ(kSystem.GetNumScenes(), 4u);
        EXPECT_TRUE(Is<CScene_Intro>(kSystem.GetScene(0)));
        EXPECT_TRUE(Is<CScene_MainMenu>(kSystem.GetScene(1)));
        EXPECT_TRUE(Is<CScene_Game>(kSystem.GetScene(2)));
        EXPECT_TRUE(Is<CScene_Credits>(kSystem.GetScene(3)));
        EXPECT_EQ(kSystem.GetActiveScene(), kSystem.GetScene(1));
        // The intro was active for a moment and gave rendering back.
        EXPECT_EQ(kSystem.GetRenderScene(), 1);
        for (unsigned long i = 0; i < 4; ++i)
            EXPECT_EQ(static_cast<CScene_Window*>(kSystem.GetScene(i))->GetSystemData(), lpData) << "scene " << i;
        EXPECT_EQ(kSystem.GetGraphicsRenderingPass(), 3u);
        EXPECT_EQ(kSystem.GetGraphicsRenderingPassFlags(0), 1u);
        EXPECT_EQ(kSystem.GetGraphicsRenderingPassFlags(1), 2u);
        EXPECT_EQ(kSystem.GetGraphicsRenderingPassFlags(2), 0u);
        EXPECT_EQ(kSystem.GetAudioRenderingPass(), 1u);
        EXPECT_EQ(lpData->lpSystem, &kSystem);
        EXPECT_EQ(lpData->lpStats, kSystem.GetStats());
        EXPECT_EQ(lpData->dwVersionMajor, 2u);
        EXPECT_EQ(lpData->dwVersionMinor, 4u);
        EXPECT_EQ(lpData->lpClient, nullptr);
        // The addresses are compared: the renderer works with the language object inside the
        // system data, not with a copy of it.
        EXPECT_EQ(kSystem.GetGuiRenderer()->GetLanguage(), &lpData->kLanguage);
        EXPECT_FALSE(kSystem.GetStreamer()->GetPause());
        // There are two global sound volumes. The one of the audio system stays at 1, and the
        // configured value goes to the static one of the sounds.
        EXPECT_NEAR(kSystem.GetAudio()->GetGlobalSoundVolume(), 1.0f, 1e-6f);
        EXPECT_NEAR(CAudio_Sound::GetGlobalSoundVolume(), 0.4f, 1e-6f);
        EXPECT_NE(lpData->lpMenuSound, nullptr);
    });
    GlobalConfig->Destroy();
}

TEST(GameSystem, ClientIsMadeOnceAndMessagesFromItReturnToTheMenu)
{
    RunGameSystem(640, 480, [](CTestGameSystem& kSystem) {
        CSystemData* lpData = kSystem.GetSystemData();
        EXPECT_EQ(lpData->DeleteClient(), Res_Error);
        ASSERT_EQ(lpData->CreateClient(), Res_Ok);
        CKyrClient_Client* lpClient = lpData->lpClient;
        ASSERT_NE(lpClient, nullptr);
        // A second call succeeds without making another client; the same pointer afterwards shows
        // that the first one was kept.
        EXPECT_EQ(lpData->CreateClient(), Res_Ok);
        EXPECT_EQ(lpData->lpClient, lpClient);
        EXPECT_EQ(lpClient->GetParent(), &kSystem);
        // The in-game scene handed its physics system to the system data.
        EXPECT_EQ(lpClient->GetPhysicsSystem(),
                  static_cast<CScene_Game*>(kSystem.GetScene(CSystem::Scene_Game))->GetPhysics());

        struct SCase
        {
            const char* lpName;
            CSys_NodeObject* lpSender;
            unsigned long dwType;
            bool bToMenu;
        };
        // A valid node object that is not the client, to show that the sender counts and not just
        // the type of the message.
        CScene_Credits kStranger;
        const SCase kCases[] = {
            {"client, type 1", lpClient, 1, true},    {"client, type 2", lpClient, 2, false},
            {"client, type 0", lpClient, 0, false},   {"another sender, type 1", &kStranger, 1, false},
            {"no sender, type 1", nullptr, 1, false},
        };
        for (const SCase& c : kCases)
        {
            // Each case starts from the in-game scene. Without this the first case would leave the
            // menu active, and the cases that must not lead there would fail.
            kSystem.ActivateScene(CSystem::Scene_Game, 0, nullptr);
            // Ignored messages are answered with Res_Ok too, so only the active scene tells
            // whether the system acted.
            EXPECT_EQ(kSystem.HandleMessage(c.lpSender, c.dwType, 0, nullptr), Res_Ok) << c.lpName;
            EXPECT_EQ(kSystem.GetActiveScene() == kSystem.GetScene(CSystem::Scene_MainMenu), c.bToMenu) << c.lpName;
        }
        EXPECT_EQ(lpData->DeleteClient(), Res_Ok);
        EXPECT_EQ(lpData->lpClient, nullptr);
        EXPECT_EQ(lpData->CreateClient(), Res_Ok);
        // The destroy hook deletes the client left behind with the data.
    });
}

TEST(GameSystem, DestroyHookSavesTheViewSize)
{
    // Neither value matches the view of 640 by 400, so finding that size later proves that the run
    // wrote it. The body is empty because starting and ending the system is all that is needed.
    GlobalConfig->dwDisplayWidth = 1;
    GlobalConfig->dwDisplayHeight = 1;
    RunGameSystem(640, 400, [](CTestGameSystem&) {});
    // Read only after RunGameSystem has returned, since the size is saved while the system is
    // destroyed.
    EXPECT_EQ(GlobalConfig->dwDisplayWidth, 640u);
    EXPECT_EQ(GlobalConfig->dwDisplayHeight, 400u);
    GlobalConfig->Destroy();
}

TEST(GameSystem, ClosingTheMainWindowQuitsAndKeepsTheWindowForTheTeardown)
{
    RunGameSystem(320, 200, [](CTestGameSystem& kSystem) {
        HWND hWindow = kSystem.GetHwnd(0);
        ASSERT_NE(hWindow, nullptr);
        const int dHardware = CHardwareCursorRead::Get(kSystem.GetGraphics());
        // The low four bits of a WM_SYSCOMMAND parameter belong to Windows, so SC_CLOSE | 2 is
        // still a close and must be recognised with those bits masked off.
        const struct
        {
            UINT uMessage;
            WPARAM wParam;
        } aCloses[] = {{WM_CLOSE, 0}, {WM_SYSCOMMAND, SC_CLOSE}, {WM_SYSCOMMAND, SC_CLOSE | 2}};
        for (const auto& kClose : aCloses)
        {
            // Set to a wrong value in every round, so that the match below can only come from this
            // close storing the current setting.
            GlobalConfig->bUseHardwareMouseCursor = dHardware + 5;
            // SendMessageW returns after the window procedure has handled the message, so the
            // results can be checked at once.
            SendMessageW(hWindow, kClose.uMessage, kClose.wParam, 0);
            EXPECT_TRUE(IsWindow(hWindow)) << kClose.uMessage;
            // This also takes the quit message out of the queue, so every way of closing has to
            // post its own.
            EXPECT_TRUE(TakeQuitMessage()) << kClose.uMessage;
            EXPECT_EQ(GlobalConfig->bUseHardwareMouseCursor, dHardware) << kClose.uMessage;
        }
        // Other messages still reach the window's own procedure.
        SendMessageW(hWindow, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"renamed"));
        wchar_t szTitle[16] = {};
        GetWindowTextW(hWindow, szTitle, 16);
        EXPECT_STREQ(szTitle, L"renamed");
        // The rename must not have posted a quit; the ones from the loop were already taken.
        EXPECT_FALSE(TakeQuitMessage());
    });
    GlobalConfig->Destroy();
}
