// The intro movie player's error box and its failure paths: the text cut at
// 1022 characters, the box read and answered from a second thread, and a
// missing movie (one box naming the path, no playback).
#include "game_intro_movie.h"

#include "game_kyr_test_boxes.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <string>
#include <thread>
#include <vector>

namespace
{
// Every "Intro Error" box that opens while the object lives: its text,
// answered with OK.
class CBoxAnswerer
{
public:
    // The thread starts in the initializer list and begins looking for boxes at once, so the
    // object must exist before the call that opens one.
    CBoxAnswerer()
        : kThread([this] {
              while (!bStop)
              {
                  // The short wait lets the loop look at bStop again soon when no box comes.
                  if (HWND hBox = gametest::WaitForBox(L"Intro Error", 50))
                  {
                      kTexts.push_back(gametest::BoxText(hBox));
                      gametest::AnswerBox(hBox, IDOK);
                      // Without this wait the next round could find the same box still closing and
                      // record it twice.
                      gametest::WaitForBoxGone(L"Intro Error", 5000);
                  }
              }
          })
    {
    }
    ~CBoxAnswerer() { Stop(); }
    // Joins the thread, so kTexts is complete and no longer written when this returns. A second
    // call, as from the destructor, finds nothing to join.
    void Stop()
    {
        bStop = true;
        if (kThread.joinable())
            kThread.join();
    }
    // Filled by the thread without a lock; read it only after Stop.
    std::vector<std::wstring> kTexts;

private:
    volatile bool bStop = false;
    // Members are built in the order they are declared, so the thread must stay last: it uses
    // bStop and kTexts from its first step.
    std::thread kThread;
};

std::wstring Formatted(const wchar_t* lpFormat, ...)
{
    wchar_t szText[1024];
    // The filler makes sure that the terminator found in the result was written by
    // FormatIntroError.
    std::fill(szText, szText + 1024, L'#');
    va_list kArguments;
    va_start(kArguments, lpFormat);
    FormatIntroError(szText, lpFormat, kArguments);
    va_end(kArguments);
    return szText;
}
} // namespace

TEST(IntroError, TextFollowsTheMicrosoftRulesAndIsCutAt1022)
{
    EXPECT_EQ(Formatted(L"Failed(0x%08lx) in lpGraph->RenderFile(%s)!\r\n", 0x80040216L, L"movies\\kyr\\a.wmv"),
              L"Failed(0x80040216) in lpGraph->RenderFile(movies\\kyr\\a.wmv)!\r\n");
    EXPECT_EQ(Formatted(L"FAILED(hr=0x%x) in pVW->put_FullScreenMode( lMode )\n", 0x80004001L),
              L"FAILED(hr=0x80004001) in pVW->put_FullScreenMode( lMode )\n");
    const std::wstring kLong(2000, L'p');
    const std::wstring kText = Formatted(L"Failed(0x%08lx) in lpGraph->RenderFile(%s)!\r\n", 1L, kLong.c_str());
    // The cut takes the end of the long path and keeps the start with the error code.
    EXPECT_EQ(kText.size(), 1022u);
    EXPECT_EQ(kText.substr(0, 17), L"Failed(0x00000001");
}

TEST(IntroError, TheBoxShowsTheTextAndWaitsForItsAnswer)
{
    CBoxAnswerer kAnswerer;
    const std::wstring kLong(2000, L'p');
    // This returns only after the box is answered, so the answer has to come from the other
    // thread.
    ReportIntroError(L"Failed(0x%08lx) in lpGraph->RenderFile(%s)!\r\n", 0x80004005L, kLong.c_str());
    kAnswerer.Stop();
    ASSERT_EQ(kAnswerer.kTexts.size(), 1u);
    EXPECT_EQ(kAnswerer.kTexts[0].substr(0, 28), L"Failed(0x80004005) in lpGrap");
    EXPECT_EQ(kAnswerer.kTexts[0].size(), 1022u);
}

TEST(IntroMovie, AMissingFileShowsOneBoxNamingItAndReleasesEverything)
{
    // COM as the base library starts it for the program.
    const HRESULT hCom = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    CBoxAnswerer kAnswerer;
    const wchar_t kPath[] = L"movies\\kyr\\no_such_intro.wmv";
    const DWORD dwStart = GetTickCount();
    PlayIntro(GetModuleHandleW(nullptr), kPath);
    kAnswerer.Stop();
    // Unsigned subtraction gives the right time even when the tick count wraps in between.
    EXPECT_LT(GetTickCount() - dwStart, 60000u);
    ASSERT_EQ(kAnswerer.kTexts.size(), 1u);
    // With a start position of 0, rfind tests only the beginning of the text.
    EXPECT_EQ(kAnswerer.kTexts[0].rfind(L"Failed(0x", 0), 0u) << kAnswerer.kTexts[0].c_str();
    EXPECT_NE(kAnswerer.kTexts[0].find(kPath), std::wstring::npos);
    EXPECT_EQ(GetIntroWindow(), nullptr);
    // Searches by window class, so it would also find a window whose handle was already forgotten.
    EXPECT_EQ(FindWindowW(L"KyR Intro", nullptr), nullptr);
    // Only a successful start may be balanced; with COM already running in another mode the call
    // fails and must not be undone here.
    if (SUCCEEDED(hCom))
        CoUninitialize();
}

TEST(IntroMovie, WindowTitleIsCutAnd287Characters)
{
    const std::wstring kLong(400, L'm');
    ASSERT_EQ(CreateIntroWindow(GetModuleHandleW(nullptr), kLong.c_str()), 1);
    HWND hWindow = GetIntroWindow();
    ASSERT_NE(hWindow, nullptr);
    // Larger than the expected title, so the cut measured below is not made by GetWindowTextW.
    wchar_t szTitle[600] = {};
    GetWindowTextW(hWindow, szTitle, 600);
    // The 11 characters of "KyR Intro: " leave room for 276 of the 400 letters.
    EXPECT_EQ(std::wstring(szTitle).size(), 287u);
    EXPECT_EQ(std::wstring(szTitle).substr(0, 11), L"KyR Intro: ");
    EXPECT_FALSE(IsWindowVisible(hWindow));
    // Releasing the graph also destroys the window, even though no movie was loaded; the kept
    // handle proves it.
    ReleaseMovieGraph();
    EXPECT_FALSE(IsWindow(hWindow));
}
