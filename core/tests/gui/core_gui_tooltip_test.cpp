// Tooltips: files read into lines and settings, the height and the bubble's
// shape (the window region), the placement next to a target, the fade on
// the real timer (the layered window's alpha read back), and the painted
// bubble read back from the back buffer.
#include <windows.h>

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <type_traits>

#include "core_gui.h"
#include "core_test_gui.h"

using namespace guitest;

static_assert(!std::is_copy_constructible<CGui_Tooltip>::value && !std::is_copy_assignable<CGui_Tooltip>::value,
              "tooltips own their lines and region");

namespace
{
void WriteText(const wchar_t* lpPath, const std::string& kText)
{
    // Binary mode keeps the line ends as the string has them, so the tests can load files with
    // "\r\n" as well as with a bare "\n". The stream closes when the function returns, which puts
    // the text on disk before Load opens it.
    std::ofstream kFile(lpPath, std::ios::binary);
    kFile << kText;
}

// Gets the expected height from the theme's own font: the text is written to the back buffer
// top-aligned in a box 4096 high, and the height reported in kBox is returned. Tests thus need no
// fixed font size.
int LineHeight(CGui_Theme* lpTheme, unsigned long dwFont, const wchar_t* lpText, unsigned long dwFlags, int iLeft,
               int iWidth)
{
    TRectangle<int> kBox(0, 0, 0, 0);
    lpTheme->GetFont(dwFont)->Write(lpTheme->GetBackDC(), lpText, dwFlags | GRF_AlignTop, iLeft, 0, iWidth, 4096,
                                    &kBox);
    return kBox.height;
}

// x and y count from the window's upper left corner, not the screen's. GetWindowRgn copies into a
// region that must already exist, hence the empty one made first; the copy is freed here. A window
// without a region gives ERROR and counts as outside.
bool Inside(HWND hWnd, int x, int y)
{
    HRGN hRegion = CreateRectRgn(0, 0, 0, 0);
    bool bInside = GetWindowRgn(hWnd, hRegion) != ERROR && PtInRegion(hRegion, x, y);
    DeleteObject(hRegion);
    return bInside;
}

BYTE LayeredAlpha(HWND hWnd)
{
    // A start value that no test expects: if the call below fails, 0xAB comes back and matches
    // neither 0 nor 229.
    BYTE bAlpha = 0xAB;
    DWORD dwFlags = 0;
    COLORREF kKey = 0;
    GetLayeredWindowAttributes(hWnd, &kKey, &bAlpha, &dwFlags);
    return bAlpha;
}

// Counts the timer ticks that reach the tooltip.
struct STicks
{
    int iCount = 0;
    // Static, so it can be passed as a plain function pointer; the counter to raise arrives
    // through lpData. Whoever registers it must keep that STicks alive until the function is taken
    // off again.
    static Result Count(HWND, unsigned int uMessage, unsigned long long qwParam, long long, void* lpData)
    {
        if (uMessage == WM_TIMER && qwParam == CGui_Tooltip::TimerID)
            ++static_cast<STicks*>(lpData)->iCount;
        return 0;
    }
};

// One host and one tooltip serve the whole suite, so state carries over between tests unless SetUp
// resets it. Alpha and the message function are not reset there: the fade test has to end at alpha
// 0 and remove its function itself.
class GuiTooltip : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        slpHost = new CHost(300, 300, 200, 120);
        slpTip = slpHost->lpWindow->AddTooltip(7, GRF_BackColor, 0);
    }
    static void TearDownTestSuite()
    {
        // Only the host is deleted; the tooltip came from the host window's AddTooltip, so its
        // pointer is just dropped.
        delete slpHost;
        slpHost = nullptr;
        slpTip = nullptr;
    }
    void SetUp() override
    {
        slpTip->Clear();
        slpTip->SetArrowType(0);
        slpTip->SetIcon(207);
        slpTip->GetTitle() = L"";
        slpTip->GetTitleBold() = L"";
        slpTip->GetBottom() = L"";
        slpTip->GetBottomBold() = L"";
        // Position and width come first, then ResizeOptimal fits the height to the now empty
        // content. The 300 set here is the width the height and placement tests calculate with.
        slpTip->SetPosition(600, 100, 300, 100);
        slpTip->ResizeOptimal();
    }
    static RECT WindowRect()
    {
        RECT k;
        GetWindowRect(slpTip->GetHwnd(), &k);
        return k;
    }
    static CHost* slpHost;
    static CGui_Tooltip* slpTip;
};
CHost* GuiTooltip::slpHost = nullptr;
CGui_Tooltip* GuiTooltip::slpTip = nullptr;
} // namespace

TEST_F(GuiTooltip, NewTooltipIsAnInvisibleLayeredPopup)
{
    HWND hWnd = slpTip->GetHwnd();
    ASSERT_NE(hWnd, nullptr);
    // Shown and invisible at once: the window has the visible style, but its alpha is 0.
    EXPECT_TRUE(IsWindowVisible(hWnd));
    EXPECT_TRUE(GetWindowLongPtrW(hWnd, GWL_EXSTYLE) & WS_EX_LAYERED);
    EXPECT_EQ(GetWindowLongPtrW(hWnd, GWLP_ID), 7);
    EXPECT_EQ(GetWindow(hWnd, GW_OWNER), slpHost->Hwnd());
    EXPECT_EQ(LayeredAlpha(hWnd), 0);
    EXPECT_EQ(slpHost->lpWindow->GetTooltip(7), slpTip);
    EXPECT_EQ(slpTip->GetIcon(), 207u);
    EXPECT_EQ(slpTip->GetMaxAlpha(), 229u);
}

TEST_F(GuiTooltip, FileGivesLinesHeightAndTheBubbleShape)
{
    // Two text entries in one block are joined with a space. The second block gives no newlines,
    // so its count stays 0 and it adds nothing to the height.
    WriteText(L"tooltip_test_one.tooltip", "set_arrow_type: lowermiddle\r\n"
                                           "addline:\r\n{\r\n\ttext: Hello\r\n\ttext: world\r\n\tnewlines: 3\r\n}\r\n"
                                           "addline:\r\n{\r\n\ttext: same height\r\n}\r\n");
    ASSERT_EQ(slpTip->Load(L"tooltip_test_one.tooltip"), Res_Ok);
    ASSERT_EQ(slpTip->GetNumLines(), 2u);
    EXPECT_STREQ(slpTip->GetLine(0)->kText.Get(), L"Hello world");
    EXPECT_EQ(slpTip->GetLine(0)->dwNewlines, 3u);
    EXPECT_EQ(slpTip->GetLine(1)->dwNewlines, 0u);
    EXPECT_EQ(slpTip->GetLine(0)->dwFlags, 0u);
    EXPECT_EQ(slpTip->GetArrowType(), static_cast<unsigned long>(CGui_Tooltip::Arrow_LowerMiddle));

    // Measured from x = 10 at width 280, which leaves 10 pixels on each side of the 300 wide
    // bubble.
    int h = LineHeight(slpHost->lpTheme, 0, L"Hello world", 0, 10, 280);
    ASSERT_GT(h, 5);
    RECT k = WindowRect();
    EXPECT_EQ(k.right - k.left, 300);
    // The first line counts three times, the second not at all, plus fixed parts of 10 and 66.
    // With h = 16 that is 10 + 48 + 66 = 124.
    EXPECT_EQ(k.bottom - k.top, 10 + 3 * h + 66);
    int H = k.bottom - k.top;

    HWND hWnd = slpTip->GetHwnd();
    EXPECT_NE(slpTip->GetRegion(), nullptr);
    EXPECT_TRUE(Inside(hWnd, 150, H - 3));  // near the arrow's tip
    EXPECT_TRUE(Inside(hWnd, 150, H / 2));  // the body
    EXPECT_FALSE(Inside(hWnd, 1, 1));       // rounded-off corners
    EXPECT_FALSE(Inside(hWnd, 298, 1));
    EXPECT_FALSE(Inside(hWnd, 40, H - 3));  // beside the arrow, below the body
    DeleteFileW(L"tooltip_test_one.tooltip");
}

TEST_F(GuiTooltip, SampleFilesCoverEveryKeywordAndArrowWord)
{
    // The order matters: a word's index is the arrow type its file must give, from 0 for none to
    // 12 for rightbottom.
    const wchar_t* lpWords[] = {L"none",       L"lowerleft", L"lowermiddle", L"lowerright", L"topleft",
                                L"topmiddle",  L"topright",  L"lefttop",     L"leftmiddle", L"leftbottom",
                                L"righttop",   L"rightmiddle", L"rightbottom"};
    for (unsigned long i = 0; i < 13; ++i)
    {
        std::wstring kPath = std::wstring(L"tooltips\\arrow_") + lpWords[i] + L".tooltip";
        // An out-of-range type first, so a file that failed to set the arrow could not pass on the
        // value left by the previous round.
        slpTip->SetArrowType(99);
        ASSERT_EQ(slpTip->Load(kPath.c_str()), Res_Ok) << i;
        EXPECT_EQ(slpTip->GetArrowType(), i);
        EXPECT_STREQ(slpTip->GetTitleBold().Get(), lpWords[i]);
    }
    ASSERT_EQ(slpTip->Load(L"tooltips\\welcome.tooltip"), Res_Ok);
    EXPECT_STREQ(slpTip->GetTitle().Get(), L"Tooltip sample");
    EXPECT_STREQ(slpTip->GetBottom().Get(), L"press F1 for help");
    EXPECT_STREQ(slpTip->GetBottomBold().Get(), L"Hint");
    EXPECT_EQ(slpTip->GetIcon(), 120u);
    ASSERT_EQ(slpTip->GetNumLines(), 3u);
    const CGui_Tooltip::SLine& k0 = *slpTip->GetLine(0);
    EXPECT_STREQ(k0.kText.Get(), L"The bubble fits its text: every line is measured in its own font.");
    EXPECT_EQ(k0.dwFlags, 0x1400000u);
    EXPECT_EQ(k0.dwInset, 4u);
    EXPECT_EQ(k0.dwNewlines, 2u);
    EXPECT_FLOAT_EQ(k0.kColor.b, 0.6f);
    EXPECT_EQ(k0.kColor.a, 1.0f);
    EXPECT_STREQ(slpTip->GetLine(1)->kText.Get(), L" ");
    EXPECT_EQ(slpTip->GetLine(1)->dwNewlines, 1u);
    EXPECT_EQ(slpTip->GetLine(2)->dwFont, 7u);
    EXPECT_EQ(slpTip->GetLine(2)->dwFlags, 0x800000u);
}

TEST_F(GuiTooltip, BadFilesKeepDefaultsAndNeverCrash)
{
    CLogCapture kLog(L"tooltip_test_log.html");
    slpTip->Create(L"kept", SGui_TooltipFontData(), 0, 1);
    // A failed Load must leave the line created above in place, which the count of 1 confirms.
    EXPECT_NE(slpTip->Load(L"no_such_tooltip.tooltip"), Res_Ok);
    EXPECT_EQ(slpTip->GetNumLines(), 1u);
    EXPECT_TRUE(kLog.Contains(L"Core::CGui_Tooltip: failed to load tooltip file no_such_tooltip.tooltip"));

    std::string kLong(5000, 'x');
    // Each entry is wrong in its own way: an unknown arrow word, an unknown keyword, a word for a
    // number, a colour with one component, a block without text, and a last block that is never
    // closed.
    WriteText(L"tooltip_test_bad.tooltip", "set_arrow_type: sideways\nset_colour: 1\nset_bottom_icon: many\n"
                                           "addline:\n{\n  color: 0.5\n  font: 999\n  newlines: 5\n  flag: bold\n}\n"
                                           "addline:\n{\n  text: " + kLong + "\n  newlines: 4294967295\n"
                                           "  inset: 4000000000\n");
    // Differs from the 0 set in SetUp, so the check below shows that the unknown word "sideways"
    // leaves the arrow as it was.
    slpTip->SetArrowType(CGui_Tooltip::Arrow_TopRight);
    ASSERT_EQ(slpTip->Load(L"tooltip_test_bad.tooltip"), Res_Ok);
    EXPECT_EQ(slpTip->GetArrowType(), static_cast<unsigned long>(CGui_Tooltip::Arrow_TopRight));
    EXPECT_EQ(slpTip->GetIcon(), 207u);
    ASSERT_GE(slpTip->GetNumLines(), 2u);
    const CGui_Tooltip::SLine& k0 = *slpTip->GetLine(0);
    // The single number goes to red, and green stays 0.
    EXPECT_FLOAT_EQ(k0.kColor.r, 0.5f);
    EXPECT_EQ(k0.kColor.g, 0.0f);
    EXPECT_EQ(k0.dwFlags, 0u);
    EXPECT_EQ(slpTip->GetLine(1)->dwNewlines, 4294967295u);
    // The huge count is summed in 64 bits and the window kept to the screen.
    EXPECT_GT(slpTip->GetContentHeight(), 0xFFFFFFFFull);
    RECT k = WindowRect();
    EXPECT_EQ(k.bottom - k.top, GetSystemMetrics(SM_CYSCREEN));
    // Painting runs with the huge count and inset still in place, so a crash in drawing would show
    // up here.
    slpTip->ForceRedraw();
    PumpIdle(30);

    // A line whose font the theme lacks adds no height.
    slpTip->Clear();
    slpTip->Create(L"ghost", SGui_TooltipFontData(999, 0, CMath_Color(0, 0, 0, 1)), 0, 5);
    // 66 + 10 = 76 are the fixed parts alone, the same sum as in the file test with no line height
    // added.
    EXPECT_EQ(slpTip->GetContentHeight(), 66u + 10u);
    DeleteFileW(L"tooltip_test_bad.tooltip");
}

TEST_F(GuiTooltip, SetOverWindowPlacesTheBubbleAgainstTheTarget)
{
    CGui_Window* lpTarget = slpHost->lpWindow;
    RECT kClient;
    GetClientRect(lpTarget->GetHwnd(), &kClient);
    POINT o = ClientToScreenPoint(lpTarget->GetHwnd(), 0, 0);
    int tw = kClient.right, th = kClient.bottom, w = 300;
    for (unsigned long t = 0; t <= 12; ++t)
    {
        slpTip->SetArrowType(t);
        slpTip->Create(L"x", SGui_TooltipFontData(), 0, 1);
        // The height must be final before it is read, because h enters the expected y for bubbles
        // above or beside the target.
        slpTip->ResizeOptimal();
        RECT k = WindowRect();
        int h = k.bottom - k.top;
        // The anchor starts at the middle of the target's top edge. Type 0 has no arrow, so the
        // bubble's upper left corner lands right on it.
        int ax = o.x + tw / 2, ay = o.y, x = ax, y = ay;
        // Types 1 to 12 form four groups of three, and j is the place within the group: type 5
        // gives (5 - 1) % 3 = 1, the middle.
        int j = t == 0 ? 0 : static_cast<int>((t - 1) % 3);
        if (t >= 1 && t <= 6)
        {
            // Types 1 to 3 point down, so the bubble sits above the target; types 4 to 6 point up
            // and it hangs below.
            ay = t <= 3 ? o.y : o.y + th;
            y = t <= 3 ? ay - h : ay;
            // The arrow tip lies 30 pixels from the left edge, at the centre, or 30 from the right
            // edge. With w = 300, x is ax - 30, ax - 150 or ax - 270.
            x = j == 0 ? ax - 30 : (j == 1 ? ax - w / 2 : ax + 30 - w);
        }
        else if (t >= 7)
        {
            // Types 7 to 9 put the bubble to the right of the target, 10 to 12 to the left, with
            // the anchor at half the target's height.
            ax = t <= 9 ? o.x + tw : o.x;
            ay = o.y + th / 2;
            x = t <= 9 ? ax : ax - w;
            y = j == 0 ? ay - 30 : (j == 1 ? ay - h / 2 : ay + 30 - h);
        }
        ASSERT_EQ(slpTip->SetOverWindow(lpTarget), Res_Ok);
        k = WindowRect();
        EXPECT_EQ(k.left, x) << t;
        EXPECT_EQ(k.top, y) << t;
        EXPECT_EQ(k.right - k.left, w) << t;
    }
    RECT kBefore = WindowRect();
    // One past the last type: the call still succeeds, but the bubble stays where type 12 left it.
    slpTip->SetArrowType(13);
    EXPECT_EQ(slpTip->SetOverWindow(lpTarget), Res_Ok);
    RECT kAfter = WindowRect();
    EXPECT_EQ(kAfter.left, kBefore.left);
    EXPECT_EQ(kAfter.top, kBefore.top);
    EXPECT_NE(slpTip->SetOverWindow(nullptr), Res_Ok);
}

TEST_F(GuiTooltip, FadesInOnTheTimerAndOutAgain)
{
    STicks kTicks;
    slpTip->SetMessageFunction(STicks::Count, &kTicks);
    HWND hWnd = slpTip->GetHwnd();
    ASSERT_EQ(slpTip->FadeIn(slpHost->lpWindow), Res_Ok);
    EXPECT_TRUE(PumpUntil([&]() { return slpTip->GetFadeState() == 0; }, 5000));
    // The count fits steps of 10: 22 ticks reach 220, and the 23rd is held at the maximum of 229.
    EXPECT_EQ(kTicks.iCount, 23);
    EXPECT_EQ(slpTip->GetAlpha(), 229u);
    EXPECT_EQ(LayeredAlpha(hWnd), 229);
    PumpIdle(60);
    EXPECT_EQ(kTicks.iCount, 23); // the timer stopped

    ASSERT_EQ(slpTip->FadeOut(), Res_Ok);
    EXPECT_TRUE(PumpUntil([&]() { return slpTip->GetFadeState() == 0; }, 5000));
    EXPECT_EQ(slpTip->GetAlpha(), 0u);
    EXPECT_EQ(LayeredAlpha(hWnd), 0);
    // Fading out only lowers the alpha; the window itself is not hidden.
    EXPECT_TRUE(IsWindowVisible(hWnd));
    // kTicks lives on this test's stack while the tooltip goes on to other tests, so the pointer
    // must be removed before returning.
    slpTip->SetMessageFunction(nullptr, nullptr);
}

TEST_F(GuiTooltip, PaintsTitleBarFooterIconAndLines)
{
    slpTip->SetArrowType(CGui_Tooltip::Arrow_TopMiddle);
    slpTip->SetIcon(118);
    slpTip->Create(L"Red line", SGui_TooltipFontData(0, GRF_AlignLeft, CMath_Color(1.0f, 0.0f, 0.0f, 1.0f)), 0, 1);
    slpTip->ResizeOptimal();
    // Calling the handler directly paints at once, so the back buffer can be read on the next
    // lines without pumping messages.
    slpTip->HandleMessages(WM_PAINT, 0, 0);
    HDC hBack = slpHost->lpTheme->GetBackDC();
    RECT k = WindowRect();
    // With the arrow on top the body starts 10 pixels down, so rows in the upper part are counted
    // from t.
    int W = k.right - k.left, H = k.bottom - k.top, t = 10;
    EXPECT_EQ(PixelOf(hBack, W - 20, t + 15), Rgb(73, 3, 4));
    EXPECT_EQ(PixelOf(hBack, W - 20, H - 8), Rgb(255, 255, 255));
    SFoundIcon kIcon = FindIcon(hBack, 0, H - 30, 40, 30);
    EXPECT_EQ(kIcon.iIndex, 118);
    EXPECT_EQ(kIcon.x, 5);
    EXPECT_EQ(kIcon.y, H - 23);
    int iRed = 0;
    for (int y = t + 35; y < t + 55; ++y)
        for (int x = 10; x < 80; ++x)
                    {
            unsigned long p = PixelOf(hBack, x, y);
            // Each pixel holds red in the high byte, then green, then blue. The limits accept
            // near-red as well as pure red, so smoothed glyph edges may count too; the comparison
            // adds 1 or 0.
            iRed += (p >> 16) > 0xC0 && ((p >> 8) & 0xFF) < 0x40 && (p & 0xFF) < 0x40;
        }
    EXPECT_GT(iRed, 10);
}
