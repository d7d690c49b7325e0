// Start-up steps that a test can run in-process: the display-mode question
// (its text, caption and answers), the movie for each language, the boot
// record, the single-instance mutex, a failed engine start.
#include "game_startup.h"
#include "game_system.h"

#include "core_gui_system.h"

#include "game_kyr_test_boxes.h"

#include "ulmex_kyr_database_config.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

TEST(GameStartup, DisplayModeQuestion)
{
    struct SCase
    {
        const char* lpName;
        int bAllowWindowed;
        int dAnswer; // 0: no box expected
        unsigned long dwMode;
    };
    const SCase kCases[] = {
        {"not allowed", 0, 0, 4},
        {"allowed, Yes", 1, IDYES, 4},
        {"allowed, No", 1, IDNO, 1},
    };
    for (const SCase& c : kCases)
    {
        GlobalConfig->bAllowWindowedMode = c.bAllowWindowed;
        std::wstring kText;
        std::thread kAnswer([&] {
            if (!c.dAnswer)
                return;
            HWND hBox = gametest::WaitForBox(L"Tides of Ember", 20000);
            if (!hBox)
                return;
            kText = gametest::BoxText(hBox);
            gametest::AnswerBox(hBox, c.dAnswer);
        });
        EXPECT_EQ(AskWindowMode(), c.dwMode) << c.lpName;
        kAnswer.join();
        EXPECT_EQ(kText, c.dAnswer ? L"Run game in fullscreen mode?" : L"") << c.lpName;
    }
    GlobalConfig->Destroy();
}

TEST(GameStartup, MovieByLanguage)
{
    EXPECT_STREQ(IntroMovieFor(1), L"movies\\kyr\\intro_russian.wmv");
    for (unsigned long dwLanguage : {0ul, 2ul, 7ul, 0xFFFFFFFFul})
        EXPECT_STREQ(IntroMovieFor(dwLanguage), L"movies\\kyr\\intro_english.wmv") << dwLanguage;
}

TEST(GameStartup, BootRecord)
{
    SEngineBootInfo kBoot;
    std::memset(&kBoot, 0x5A, sizeof(kBoot));
    FillBootInfo(kBoot, GetModuleHandleW(nullptr));
    EXPECT_EQ(kBoot.hInstance, GetModuleHandleW(nullptr));
    EXPECT_EQ(kBoot.dwWindowMode, 1u);
    EXPECT_EQ(kBoot.dwX, 0u);
    EXPECT_EQ(kBoot.dwY, 0u);
    EXPECT_EQ(kBoot.dwWidth, 1680u);
    EXPECT_EQ(kBoot.dwHeight, 1050u);
    EXPECT_STREQ(kBoot.szTitle, L"Game - KyR");
    EXPECT_EQ(kBoot.dUseGraphics, 1);
    EXPECT_EQ(kBoot.dUseAudio, 1);
    EXPECT_EQ(kBoot.dReserved, 1);
}

TEST(GameStartup, OneGameAtATime)
{
    HANDLE hFirst = AcquireGameMutex();
    ASSERT_NE(hFirst, nullptr);
    // A second start (here: another thread, as the mutex is owned per thread
    // but named per session) finds it taken.
    HANDLE hSecond = reinterpret_cast<HANDLE>(1);
    std::thread([&] { hSecond = AcquireGameMutex(); }).join();
    EXPECT_EQ(hSecond, nullptr);
    ReleaseMutex(hFirst);
    CloseHandle(hFirst);
    HANDLE hAgain = AcquireGameMutex();
    EXPECT_NE(hAgain, nullptr);
    ReleaseMutex(hAgain);
    CloseHandle(hAgain);
}

// A start that cannot make its main window (no window system here) or its
// system object answers Res_Error, which RunGame turns into exit code 1.
TEST(GameStartup, AFailedEngineStartIsReported)
{
    SEngineBootInfo kBoot;
    FillBootInfo(kBoot, GetModuleHandleW(nullptr));
    SGameStartOptions kOptions;
    kOptions.bPlayIntro = 0;
    kOptions.lpMakeSystem = [] { return static_cast<CSystem*>(nullptr); };
    EXPECT_EQ(RunGameSystem(kBoot, kOptions), Res_Error);

    kOptions.lpMakeSystem = nullptr;
    CGui_System* lpGui = Gui;
    Gui = nullptr;
    const Result r = RunGameSystem(kBoot, kOptions);
    Gui = lpGui;
    EXPECT_EQ(r, Res_Error);
}
