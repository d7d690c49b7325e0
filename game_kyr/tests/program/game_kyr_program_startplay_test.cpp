// The account page in the running game system: the account music after the
// menu's 2 s and its silence on leaving (by the song list and heard in the
// sound capture), and "next" leading from the menu
// into the in-game scene with the player placed (the client gets the physics
// system the in-game scene will hand it).
#include "game_kyr_test_system.h"

#include "game_kyr_test_accounts.h"
#include "game_kyr_test_gui.h"
#include "game_test_sound.h"

#include "core_test_blocktext.h"

#include "game_scene_mainmenu.h"
#include "game_systemdata_client.h"

#include "game_kyr_client_gameclient.h"
#include "game_kyr_server_user.h"

#include "ulmex_kyr_level_entity_dynamic.h"
#include "ulmex_physics_system.h"

#include "core_audio_system.h"
#include "core_file_saver.h"
#include "core_ggui_list.h"

#include <gtest/gtest.h>

#include <string>

using gametest::CTestGameSystem;
using gametest::RunGameSystem;

namespace
{
CScene_MainMenu* Menu(CTestGameSystem& kSystem) { return static_cast<CScene_MainMenu*>(kSystem.GetScene(1)); }

// A scratch account folder with one account.
class CAccounts : public accounttest::CScratch
{
public:
    explicit CAccounts(const wchar_t* lpFolder) : accounttest::CScratch(lpFolder)
    {
        accounttest::WriteAccount(Make(L"profile_01022026_101010.netuser"), L"Player",
                                  [](CKyrCommon_Character& c) { c.GetData().cGender = 0; });
    }
};

std::wstring Song(CAudio_System* lpAudio)
{
    wchar_t sz[260] = {};
    if (lpAudio->GetNumSongs() > 0)
        lpAudio->GetSongFile(0, sz, 260);
    return sz;
}

// The capture with its right channel in the left one's place, for the tone
// reader (which reads the left channel): the account song is a chord whose
// right channel is a single tone of 246.94 Hz (tools/make_program_media.py:
// sox gives the chord's notes to the channels in turn).
std::string RightChannel(const std::string& kBytes)
{
    std::string k = kBytes;
    for (size_t i = 0; i + 8 <= k.size(); i += 8)
        k.replace(i, 4, kBytes, i + 4, 4);
    return k;
}
const double kSongRightTone = 246.94;

// "newgame" on the main menu, then the account page opened on the scratch
// accounts; the menu's system data, null without it or its client.
CSystemData* OpenOnAccounts(CTestGameSystem& kSystem, const CAccounts& kAccounts)
{
    CScene_MainMenu* m = Menu(kSystem);
    kSystem.ActivateScene(1, 0, nullptr);
    m->HandleMessage(&m->kMain, 1, 0, nullptr);
    CSystemData* lpData = m->GetSystemData();
    if (!lpData || !lpData->lpClient)
        return nullptr;
    m->kAccount.SetAccountFolder(kAccounts.kPath.c_str());
    m->kAccount.Activate(0, nullptr);
    return lpData;
}
} // namespace

TEST(AccountPageInTheGame, TheMusicStartsAfterTwoSecondsAndStopsOnLeaving)
{
    RunGameSystem(800, 600, [](CTestGameSystem& kSystem) {
        CScene_MainMenu* m = Menu(kSystem);
        kSystem.ActivateScene(1, 0, nullptr);
        CAudio_System* lpAudio = kSystem.GetAudio();
        ASSERT_NE(lpAudio, nullptr);
        lpAudio->RemoveAllSongs();
        m->HandleMessage(&m->kMain, 1, 0, nullptr);
        for (int i = 0; i < 19; ++i)
            m->kAccount.MoveTime(0.1f, 0);
        EXPECT_EQ(lpAudio->GetNumSongs(), 0u) << "not before 2 s";
        m->kAccount.MoveTime(0.2f, 0);
        ASSERT_EQ(lpAudio->GetNumSongs(), 1u);
        EXPECT_NE(Song(lpAudio).find(L"music\\kyr\\credits\\tide_of_ember.ogg"), std::wstring::npos) << Song(lpAudio);
        gui_test::Click(gui_test::Named(m->kAccount.GetWindow(), L"x"));
        EXPECT_EQ(lpAudio->GetNumSongs(), 0u) << "silent at once";
        EXPECT_TRUE(m->kAccount.GetWindow()->IsVisible()) << "the page leaves after 0.5 s";
        for (int i = 0; i < 6; ++i)
            m->kAccount.MoveTime(0.1f, 0);
        EXPECT_FALSE(m->kAccount.GetWindow()->IsVisible());
        EXPECT_TRUE(m->kMain.GetWindow()->IsVisible());
        EXPECT_EQ(m->GetPreview(), 0);
    });
}

// The same on the sound device: silence until the page's clock passes 2 s,
// then the song's own tone in the capture (the credits and console songs
// have other right-channel tones), and silence at once after "x", while the
// page still waits out its leave delay: a song faded out instead would
// sound for seconds (a fade moves 0.1 a second). The page's clock is driven
// by hand; the song fades in on the audio system's own clock.
TEST(AccountPageInTheGame, TheSongIsHeardAfterTwoSecondsAndIsSilentAtOnceOnLeaving)
{
    const std::wstring kCapture = CapturePath();
    if (kCapture.empty())
        GTEST_SKIP() << "KYR_AUDIO_CAPTURE is not set";
    RunGameSystem(800, 600, [&](CTestGameSystem& kSystem) {
        CScene_MainMenu* m = Menu(kSystem);
        kSystem.ActivateScene(1, 0, nullptr);
        CAudio_System* lpAudio = kSystem.GetAudio();
        ASSERT_NE(lpAudio, nullptr);
        lpAudio->StopMusic();
        lpAudio->RemoveAllSongs();
        ASSERT_TRUE(soundtest::SilentWithin(kCapture, 20)) << "the device is silent before the page opens";
        m->HandleMessage(&m->kMain, 1, 0, nullptr);
        for (int i = 0; i < 19; ++i)
            m->kAccount.MoveTime(0.1f, 0);
        EXPECT_FALSE(HasSound(ListenToCapture(kCapture, 600))) << "nothing before 2 s";
        m->kAccount.MoveTime(0.2f, 0);
        std::string kHeard = soundtest::HeardWithin(kCapture, 15);
        ASSERT_TRUE(HasSound(kHeard)) << "the song after 2 s";
        kHeard += ListenToCapture(kCapture, 1500);
        EXPECT_NEAR(CapturedToneFrequency(RightChannel(kHeard)), kSongRightTone, 4.0);
        // Leaving: the next pieces of the capture fall silent (what the
        // device had buffered may still sound in the first) and stay so.
        gui_test::Click(gui_test::Named(m->kAccount.GetWindow(), L"x"));
        EXPECT_TRUE(soundtest::SilentWithin(kCapture, 2)) << "silent at once";
        EXPECT_FALSE(HasSound(ListenToCapture(kCapture, 600))) << "and stays silent";
        EXPECT_TRUE(m->kAccount.GetWindow()->IsVisible()) << "before the leave delay ends";
        for (int i = 0; i < 6; ++i)
            m->kAccount.MoveTime(0.1f, 0);
        EXPECT_FALSE(m->kAccount.GetWindow()->IsVisible());
    });
}

TEST(AccountPageInTheGame, NextEntersTheInGameSceneWithThePlayer)
{
    CAccounts kAccounts(L"program_accounts_next");
    RunGameSystem(800, 600, [&](CTestGameSystem& kSystem) {
        CScene_MainMenu* m = Menu(kSystem);
        CSystemData* lpData = OpenOnAccounts(kSystem, kAccounts);
        ASSERT_NE(lpData, nullptr) << "new game makes the client";
        ASSERT_EQ(m->kAccount.GetAccountList()->GetNumLines(), 1u);
        ASSERT_EQ(m->kAccount.GetAccountList()->GetSelectedLine(), 0u);
        // The built-in world, on the small level to keep the test short.
        CScene_ChooseServer::CWorldItem* lpWorld = m->kServerList.GetWorlds().Get(0);
        ASSERT_NE(lpWorld, nullptr);
        wcscpy(lpWorld->szFolder, L"maps\\kyr\\level_small");
        lpWorld->vStart = CMath_Vector3(60.0f, 5.0f, 62.0f);
        CPhysics_System kPhysics;
        lpData->lpClient->SetPhysicsSystem(&kPhysics);

        blocktext::LogCapture kLog;
        gui_test::Click(gui_test::Named(m->kAccount.GetWindow(), L"next"));
        const blocktext::Lines kLines = kLog.Finish();
        auto Has = [&](const wchar_t* lpText) { return accounttest::HasLine(kLines, lpText); };
        EXPECT_TRUE(Has(L"map index = 0"));
        EXPECT_TRUE(Has(L"lpAccountList->GetSelectedLine() = 0"));
        EXPECT_EQ(kSystem.GetActiveScene(), kSystem.GetScene(2)) << "the in-game scene";
        CKyr_World* lpWorldNow = lpData->lpClient->GetWorld();
        ASSERT_TRUE(lpWorldNow->IsInitialized());
        CKyr_DynamicEntity* lpPlayer = lpWorldNow->GetLevel()->GetDynamicEntityByID(0);
        ASSERT_NE(lpPlayer, nullptr);
        EXPECT_STREQ(lpPlayer->GetNameEx().Get(), L"Player");
        EXPECT_EQ(lpWorldNow->GetRespawnPoint().x, 60.0f);
        EXPECT_FALSE(m->kAccount.GetWindow()->IsVisible());
        EXPECT_FALSE(m->kServerList.GetWindow()->IsVisible());
        // A few frames of the in-game scene run.
        for (int i = 0; i < 3; ++i)
            kSystem.MoveTime();
        lpData->DeleteClient();
        kPhysics.Destroy();
    });
}

// "next" on a world whose ".info" file could not be read (listed without a
// folder): the map load fails with a log line, the in-game scene comes up on
// an uninitialised world and runs its frames; nothing crashes.
TEST(AccountPageInTheGame, NextOnAWorldWithoutAFolder)
{
    CAccounts kAccounts(L"program_accounts_nofolder");
    RunGameSystem(800, 600, [&](CTestGameSystem& kSystem) {
        CScene_MainMenu* m = Menu(kSystem);
        CSystemData* lpData = OpenOnAccounts(kSystem, kAccounts);
        ASSERT_NE(lpData, nullptr) << "new game makes the client";
        CScene_ChooseServer::CWorldItem* lpWorld = m->kServerList.GetWorlds().Get(0);
        ASSERT_NE(lpWorld, nullptr);
        lpWorld->szFolder[0] = 0;
        lpWorld->szName[0] = 0;
        CPhysics_System kPhysics;
        lpData->lpClient->SetPhysicsSystem(&kPhysics);
        blocktext::LogCapture kLog;
        gui_test::Click(gui_test::Named(m->kAccount.GetWindow(), L"next"));
        const blocktext::Lines kLines = kLog.Finish();
        EXPECT_TRUE(accounttest::HasLine(kLines, L"map index = 0"));
        EXPECT_TRUE(accounttest::HasLine(kLines, L"failed to load world init data")) << "the log says why";
        EXPECT_EQ(kSystem.GetActiveScene(), kSystem.GetScene(2));
        EXPECT_FALSE(lpData->lpClient->GetWorld()->IsInitialized());
        // The in-game scene runs its frames on the empty world.
        for (int i = 0; i < 3; ++i)
            kSystem.MoveTime();
        lpData->DeleteClient();
        kPhysics.Destroy();
    });
}
