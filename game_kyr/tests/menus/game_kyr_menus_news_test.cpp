// The news page against a loopback HTTP server inside the test program:
// answers laid out (at least 50 high), the failures with their log lines
// (no length, 404, a silent server, 2 MB, an empty body), the settings, a
// link click that loads again, and seeded random bodies.
#include "game_kyr_client_test_host.h"
#include "game_kyr_test_http.h"

#include "game_kyr_test_accounts.h"
#include "game_kyr_test_gui.h"

#include "core_test_blocktext.h"

#include "game_scene_news.h"

#include "core_ggui_list.h"
#include "core_ggui_renderer.h"

#include <wininet.h>

#include <random>
#include <string>

namespace
{
// Drives a news page through its public calls against an HTTP server in the same process and
// checks return codes, log lines, request counts and the laid-out text. The page tests build the
// fixture inside a running client, pass the server's address to the page, set an answer and then
// load. The page keeps its text between loads, so later checks in a test depend on what the
// earlier steps left there. The last test needs no server: it checks the address rules and the
// settings reader directly.
const wchar_t* const kNewsPage = L"gamedata\\kyr\\guiscripts\\mainmenu\\mainmenu_news.guiscript";

using accounttest::CCodes;

// The page on the host's engine and GUI with its window, the font loaded.
struct SNews
{
    SNews(CEngine_System& s, CG_Window* lpParent) : kSystem(s)
    {
        s.InitalizeScene(&kPage, 0);
        kPage.SetParent(&kCodes);
        // The child count before the load tells whether the script added a window. Going from 3
        // children to 4 makes index 3 the page's window; an unchanged count leaves the pointer
        // null.
        const unsigned long n = lpParent->GetNumChildren();
        s.GetGuiRenderer()->CreateControlTreeFromFile(lpParent, kNewsPage);
        lpWindow =
            lpParent->GetNumChildren() > n ? lpParent->GetControlFromIndex(lpParent->GetNumChildren() - 1) : nullptr;
        kPage.InitGui(lpWindow);
        // The streamed font: frames until it is there (at most 10 s).
        TResourceManager<CGraphics_Font>::THandleR hFont;
        s.GetGraphics()->GetFontManager()->CreateResource(hFont, L">fonts\\minion_13.txt", 0, 3);
        // A font that has not arrived after 200 rounds of 50 ms is not reported here; the loop
        // just ends and the test goes on.
        for (int i = 0; i < 200 && !hFont.IsValid(); ++i)
        {
            s.MoveTime();
            frame_test::Pump();
            Sleep(50);
        }
    }
    ~SNews() { kPage.Destroy(); }
    CEngine_System& kSystem;
    // Declared before the page, so it is destroyed after it: the page's parent must outlive the
    // page.
    CCodes kCodes;
    CScene_News kPage;
    CG_Window* lpWindow = nullptr;
};

// Builds a body that must wrap over many lines: 40 copies of a 64-character sentence make 2560
// characters between the coloured heading and the end. It holds exactly one link, which the tests
// count.
std::string NewsText()
{
    std::string k = "<color:#FFFFE0A0>Tides are turning<reset><newline>";
    for (int i = 0; i < 40; ++i)
        k += "The harbour reopens and the ferry runs again between the isles. ";
    return k + "<newline><link:more>Read more<endlink>\r\nSecond line joined.";
}

using accounttest::CountLines;
// The log lines a load writes.
blocktext::Lines LoadLog(CScene_News& kPage, Result& r)
{
    // The capture has to exist before the load starts, or the load's lines would be missed. The
    // lines are the return value, so the load's result goes out through r.
    blocktext::LogCapture kLog;
    r = kPage.DownloadNews();
    return kLog.Finish();
}
} // namespace

TEST(NewsPage, AnswersAndFailuresFromALoopbackServer)
{
    clienttest::RunClient(800, 600, [](clienttest::CHostSystem& s, clienttest::CHostScene& h) {
        // Declared before the page fixture, so the server is still there when the page is
        // destroyed.
        httptest::CServer kServer;
        SNews p(s, h.GetDesktop());
        ASSERT_NE(p.kPage.GetList(), nullptr);
        EXPECT_EQ(p.kPage.GetList()->GetLineHeight(), 488.0f);
        EXPECT_EQ(p.kPage.GetList()->GetNumLines(), 1u);
        p.kPage.SetServer(kServer.Address().c_str());

        // 200 with a length: laid out across the list, the line as high.
        kServer.SetAnswer(httptest::CServer::Ok(NewsText()));
        ASSERT_EQ(p.kPage.DownloadNews(), Res_Ok);
        EXPECT_EQ(kServer.LastRequestLine(), "GET /news/kyr/news.txt HTTP/1.1");
        // This height of the long text is the reference for the failure cases below, which must
        // leave it unchanged.
        const float fHeight = p.kPage.GetText().GetRect().height;
        EXPECT_GT(fHeight, 50.0f);
        EXPECT_EQ(p.kPage.GetList()->GetLineHeight(), fHeight);
        EXPECT_LE(p.kPage.GetText().GetRect().width, p.kPage.GetList()->GetWidth() - 60.0f);
        EXPECT_EQ(p.kPage.GetText().GetNumHyperLinks(), 1u);
        // A text shorter than 50 still gets 50.
        kServer.SetAnswer(httptest::CServer::Ok("Short."));
        ASSERT_EQ(p.kPage.DownloadNews(), Res_Ok);
        EXPECT_EQ(p.kPage.GetList()->GetLineHeight(), 50.0f);
        // Puts the long text back before the failures. With "Short." still shown, neither the
        // height nor the count of one link would match the checks in the loop.
        kServer.SetAnswer(httptest::CServer::Ok(NewsText()));
        ASSERT_EQ(p.kPage.DownloadNews(), Res_Ok);

        struct SCase
        {
            const char* lpWhat;
            std::string kAnswer;
            const wchar_t* lpLog;
        };
        // Each row gives the answer and the start of the one log line it must cause. The false in
        // the first row sends the body without its length.
        const SCase kCases[] = {
            {"no length", httptest::CServer::Ok("Unsized news", false), L"News::failed to query file info ("},
            {"404", httptest::CServer::Status(404, "<html>missing</html>"), L"News::failed to open url [http://"},
            {"2 MB", httptest::CServer::Ok(std::string(2 * 1024 * 1024, 'x')), L"News::failed to download file"},
            {"empty 200", httptest::CServer::Ok(""), L"News::failed to read bytes from url file"},
        };
        for (const SCase& c : kCases)
        {
            kServer.SetAnswer(c.kAnswer);
            Result r = Res_Ok;
            const blocktext::Lines kLines = LoadLog(p.kPage, r);
            EXPECT_EQ(r, static_cast<Result>(0)) << c.lpWhat;
            EXPECT_EQ(CountLines(kLines, c.lpLog), 1u) << c.lpWhat;
            // The comparison yields 1 for the 404 row and 0 for the others, so a 404 must log this
            // second line as well, while the other failures must not. The row is recognised by "
            // 404 " in its own answer text.
            EXPECT_EQ(CountLines(kLines, L"News::failed to create session"),
                      c.kAnswer.find(" 404 ") != std::string::npos)
                << c.lpWhat;
            EXPECT_EQ(p.kPage.GetText().GetRect().height, fHeight) << c.lpWhat << ": the old text stays";
            EXPECT_EQ(p.kPage.GetText().GetNumHyperLinks(), 1u) << c.lpWhat;
        }

        // A server that never answers: the load gives up after its time-out.
        httptest::CServer kSilent;
        kSilent.SetAnswer("", httptest::CServer::Silent);
        p.kPage.SetServer(kSilent.Address().c_str());
        Result rSilent = Res_Ok;
        EXPECT_EQ(CountLines(LoadLog(p.kPage, rSilent), L"News::failed to open url"), 1u);
        EXPECT_EQ(rSilent, static_cast<Result>(0));
        // One request shows that the load did reach the server and did not try again after giving
        // up.
        EXPECT_EQ(kSilent.Requests(), 1u);
        EXPECT_EQ(p.kPage.GetText().GetRect().height, fHeight);

        // No setting, a refused one, and (without a connection) a remote
        // server: 0 and no log line.
        Result r = Res_Ok;
        p.kPage.SetServer(L"");
        EXPECT_EQ(CountLines(LoadLog(p.kPage, r), L"News::"), 0u);
        EXPECT_EQ(r, static_cast<Result>(0));
        p.kPage.SetServer(L"evil.example/../x?y");
        // The setting was already empty, so this shows that the refused text was not stored.
        EXPECT_STREQ(p.kPage.GetServer(), L"");
        DWORD dwState = 0;
        // Runs only on a machine without a connection. With one, the page could really try the
        // address, which is reserved for documentation.
        if (!InternetGetConnectedState(&dwState, 0))
        {
            p.kPage.SetServer(L"192.0.2.1");
            EXPECT_EQ(CountLines(LoadLog(p.kPage, r), L"News::"), 0u);
            EXPECT_EQ(r, static_cast<Result>(0));
        }

        // "x" sends 1.
        gui_test::Click(gui_test::Named(p.lpWindow, L"x"));
        // Comparing the whole list also shows that none of the loads above sent a code to the
        // parent.
        EXPECT_EQ(p.kCodes.kCodes, std::vector<unsigned long>{1});
    });
}

// A click in the list while the pointer is over the link loads the news again.
TEST(NewsPage, ALinkClickMakesASecondRequest)
{
    clienttest::RunClient(800, 600, [](clienttest::CHostSystem& s, clienttest::CHostScene& h) {
        httptest::CServer kServer;
        SNews p(s, h.GetDesktop());
        p.kPage.SetServer(kServer.Address().c_str());
        // The link in front lies near the top, where it can be in view. The body's own link
        // follows, which gives two, and index 0 is the front one.
        kServer.SetAnswer(httptest::CServer::Ok("Harbour news: <link:more>Read more<endlink>" + NewsText()));
        p.kPage.Activate(0, nullptr);
        // No load was asked for directly, so this one request comes from activating the page.
        ASSERT_EQ(kServer.Requests(), 1u);
        s.MoveTime();
        ASSERT_EQ(p.kPage.GetText().GetNumHyperLinks(), 2u);
        const TRectangle<float> r = p.kPage.GetText().GetHyperLinkRect(0);
        CG_List* lpList = p.kPage.GetList();
        // The link's rectangle is relative to the text, which starts 20 right and 19 down inside
        // the list. Half the size is added to hit the middle: a link at x 100 with width 60 gives
        // the list's x plus 150.
        POINT kPoint = {static_cast<LONG>(lpList->GetScreenX() + 20 + r.x + r.width / 2),
                        static_cast<LONG>(lpList->GetScreenY() + 19 + r.y + r.height / 2)};
        // Away from the link a change notice loads nothing.
        POINT kAway = {static_cast<LONG>(lpList->GetScreenX() + 5), static_cast<LONG>(lpList->GetScreenY() + 5)};
        ClientToScreen(s.GetHwnd(0), &kAway);
        SetCursorPos(kAway.x, kAway.y);
        s.MoveTime();
        p.kPage.GuiMessageCallback(p.lpWindow, lpList, Message_DataChanged, 0, nullptr);
        EXPECT_EQ(kServer.Requests(), 1u);
        // Checked before the conversion below, while the point and the list's position are still
        // in the same window coordinates.
        ASSERT_LT(kPoint.y, static_cast<LONG>(lpList->GetScreenY() + lpList->GetHeight())) << "the link is in view";
        ClientToScreen(s.GetHwnd(0), &kPoint);
        SetCursorPos(kPoint.x, kPoint.y);
        s.MoveTime();
        // The same notice as before, so only the pointer's position makes the difference between
        // no load and a second one.
        EXPECT_EQ(p.kPage.GuiMessageCallback(p.lpWindow, lpList, Message_DataChanged, 0, nullptr), Processed);
        EXPECT_EQ(kServer.Requests(), 2u);
    });
}

// Seeded, bounded: random bytes, very long lines and broken markup served as
// news never crash the page, and each load ends.
TEST(NewsPageFuzz, RandomBodiesNeverCrashThePage)
{
    clienttest::RunClient(800, 600, [](clienttest::CHostSystem& s, clienttest::CHostScene& h) {
        httptest::CServer kServer;
        SNews p(s, h.GetDesktop());
        p.kPage.SetServer(kServer.Address().c_str());
        // The fixed seed gives the same bodies on every run, so a failing round can be repeated.
        std::mt19937 kRandom(8612);
        const char* const kPieces[] = {"<link:",    "<endlink>", "<color:#", "<newline>", "<",    ">",
                                       "<offsetx:", "\r\n",      "\xff\xfe", "word ",     "%s%n", "<mark:"};
        for (int n = 0; n < 24; ++n)
        {
            std::string kBody;
            // The remainder picks the shape, 8 rounds of each: up to 19999 random bytes, 10000
            // copies of one letter ("b" in round 1, "e" in round 4), or up to 399 markup pieces in
            // random order.
            if (n % 3 == 0)
                for (size_t i = 0, m = kRandom() % 20000; i < m; ++i)
                    kBody += static_cast<char>(kRandom());
            else if (n % 3 == 1)
                kBody = std::string(10000, 'a' + static_cast<char>(n % 26));
            else
                for (int i = 0, m = static_cast<int>(kRandom() % 400); i < m; ++i)
                    kBody += kPieces[kRandom() % (sizeof(kPieces) / sizeof(kPieces[0]))];
            kServer.SetAnswer(httptest::CServer::Ok(kBody));
            // The result is ignored because a random length may be 0, and an empty body is a
            // failed load.
            p.kPage.DownloadNews();
            // Holds after either outcome: a successful load gives at least 50, and a failed one
            // keeps the earlier height, which starts at 488.
            EXPECT_GE(p.kPage.GetList()->GetLineHeight(), 50.0f);
            s.MoveTime();
        }
        EXPECT_EQ(kServer.Requests(), 24u);
    });
}

TEST(NewsSettings, ServerValuesAndTheSettingsFile)
{
    struct SCase
    {
        const wchar_t* lpServer;
        // The loopback value is compared only for valid servers; in the refused rows the 0 is not
        // checked.
        int bValid, bLoopback;
    };
    // The rows pin the edges: 65535 is the last port accepted and 65536 is refused, a port may be
    // left out but not left empty, and case does not matter for localhost.
    const SCase kCases[] = {
        {L"news.example.org", 1, 0},
        {L"127.0.0.1:8080", 1, 1},
        {L"localhost", 1, 1},
        {L"LOCALHOST:1", 1, 1},
        {L"a-b.c:65535", 1, 0},
        {L"", 0, 0},
        {L":80", 0, 0},
        {L"host:", 0, 0},
        {L"host:65536", 0, 0},
        {L"host/path", 0, 0},
        {L"user@host", 0, 0},
        {L"h\u00e9st", 0, 0},
        {L"host:80:81", 0, 0},
        {L"two words", 0, 0},
    };
    for (const SCase& c : kCases)
    {
        EXPECT_EQ(CScene_News::IsValidServer(c.lpServer), c.bValid) << c.lpServer;
        if (c.bValid)
            EXPECT_EQ(CScene_News::IsLoopback(c.lpServer), c.bLoopback) << c.lpServer;
    }
    // The shipped file names no server; a "server:" line gives one.
    CSys_String k;
    EXPECT_EQ(CScene_News::ReadServerSetting(L"config\\kyr_news.txt", k), Res_Ok);
    EXPECT_STREQ(k.Get(), L"");
    const wchar_t* const kPath = L"menus_news_setting.txt";
    HANDLE h = CreateFileW(kPath, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    const char kText[] = "// news\r\nserver: 127.0.0.1:9\r\n";
    DWORD n = 0;
    // One less than the array size keeps the terminating zero out of the file.
    WriteFile(h, kText, sizeof(kText) - 1, &n, nullptr);
    CloseHandle(h);
    CScene_News::ReadServerSetting(kPath, k);
    DeleteFileW(kPath);
    EXPECT_STREQ(k.Get(), L"127.0.0.1:9");
    // The string still holds the address from the read above, so this shows that a missing file
    // counts as success and clears the old value.
    EXPECT_EQ(CScene_News::ReadServerSetting(L"no_such_settings.txt", k), Res_Ok);
    EXPECT_STREQ(k.Get(), L"");
    // A page without a list loads nothing.
    CScene_News kBare;
    // A valid loopback server is set so that the 0 cannot come from a missing setting.
    kBare.SetServer(L"127.0.0.1:9");
    EXPECT_EQ(kBare.DownloadNews(), static_cast<Result>(0));
}
