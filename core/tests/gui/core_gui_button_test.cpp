// Push, check and colour buttons and drag handles under real mouse input;
// what they paint is read back from their windows and the back buffer.
#include <windows.h>

#include <gtest/gtest.h>

#include <type_traits>

#include "core_gui.h"
#include "core_test_gui.h"

using namespace guitest;

// Checked while compiling, so a control class that becomes copyable breaks the build instead of
// failing a test run.
static_assert(!std::is_copy_constructible<CGui_Button>::value && !std::is_copy_assignable<CGui_Button>::value &&
                  !std::is_copy_constructible<CGui_ColorButton>::value &&
                  !std::is_copy_constructible<CGui_Edit>::value && !std::is_copy_constructible<CGui_Scrollbar>::value &&
                  !std::is_copy_constructible<CGui_Slider>::value &&
                  !std::is_copy_constructible<CGui_ControlLayout>::value,
              "controls own windows and children and must not be copied");

namespace
{
// The ink of a caption: the bounding box of the pixels of one colour.
struct SInk
{
    // The box starts inside out, so the first matching pixel replaces all four edges through Min
    // and Max. With no match iCount stays 0 and the edges mean nothing, so look at iCount before
    // using them.
    int iLeft = 100000, iTop = 100000, iRight = -1, iBottom = -1, iCount = 0;
};

// Scans x0 to x1 - 1 and y0 to y1 - 1 in client coordinates and compares exact colours, so a
// blended edge pixel of a glyph is not counted. The iRight and iBottom it returns are the last
// matching pixels, not one past them.
SInk InkOf(HWND hWnd, unsigned long dwColor, int x0, int y0, int x1, int y1)
{
    SInk kInk;
    HDC hDC = GetDC(hWnd);
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            if (PixelOf(hDC, x, y) == dwColor)
            {
                kInk.iLeft = Min(kInk.iLeft, x);
                kInk.iTop = Min(kInk.iTop, y);
                kInk.iRight = Max(kInk.iRight, x);
                kInk.iBottom = Max(kInk.iBottom, y);
                ++kInk.iCount;
            }
    ReleaseDC(hWnd, hDC);
    return kInk;
}

// Adds a push button to the host's window and gives it a fixed 0.8 grey background, so border and
// caption colours stand out from it. The tests do not delete the returned pointer.
CGui_Button* MakeButton(CHost& kHost, unsigned long dwID, int x, int y, int iWidth, int iHeight,
                        const wchar_t* lpText = L"Press")
{
    CGui_Button* lpButton = kHost.lpWindow->AddButton(dwID, 0x7A01, 0);
    lpButton->SetText(lpText);
    lpButton->SetBackColor(CMath_Color(0.8f, 0.8f, 0.8f, 1.0f));
    lpButton->SetPosition(x, y, iWidth, iHeight);
    return lpButton;
}
} // namespace

TEST(GuiButton, ClicksReachParentAndOutsideParent)
{
    CHost kHost;
    // A hidden popup that is there just to receive notifications.
    CGui_Window* lpOutside = kHost.lpSystem->AddWindow(9, GWF_Popup | GWF_Hidden);
    SNotifications kParent, kOutside;
    kParent.Attach(kHost.lpWindow);
    kOutside.Attach(lpOutside);
    CGui_Button* lpButton = MakeButton(kHost, 4, 20, 20, 120, 30);
    lpButton->SetParentOutside(lpOutside->GetHwnd());
    EXPECT_EQ(kHost.lpWindow->GetButton(4), lpButton);

    Click(CHost::At(lpButton, 60, 15));
    // Real input arrives through the message queue, so the test pumps until both receivers have
    // counted the one click.
    ASSERT_TRUE(PumpUntil([&]() { return kParent.Count(GWM_Click) == 1 && kOutside.Count(GWM_Click) == 1; }));
    // The notification carries the ID of the button, which is 4 here.
    EXPECT_EQ(kParent.kEntries.back().qwParam, 4u);

    // A check button flips on every release after a press, but only a
    // release over it is a click.
    lpButton->SetCheckBoxActive(1);
    Click(CHost::At(lpButton, 60, 15));
    ASSERT_TRUE(PumpUntil([&]() { return kParent.Count(GWM_Click) == 2; }));
    EXPECT_EQ(lpButton->GetPressed(), 1);
    // The button is checked at this point. The press is pumped before the release, and the offsets
    // (250, 200) lie outside the 120 x 30 button, so the release must uncheck it without sending a
    // click.
    Press(CHost::At(lpButton, 60, 15));
    PumpIdle();
    Release(CHost::At(lpButton, 250, 200));
    ASSERT_TRUE(PumpUntil([&]() { return lpButton->GetPressed() == 0; }));
    // Gives a wrongly sent click time to arrive before the count is compared.
    PumpIdle();
    EXPECT_EQ(kParent.Count(GWM_Click), 2);
    // A release without a press on the button changes nothing.
    Press(CHost::At(kHost.lpWindow, 300, 250));
    PumpIdle();
    // The press before this landed on the host window at (300, 250), well clear of a button that
    // ends at (140, 50).
    Release(CHost::At(lpButton, 60, 15));
    PumpIdle();
    EXPECT_EQ(lpButton->GetPressed(), 0);
}

// A program busy while the user clicks takes the click later, when the
// pointer has moved on: the click still counts where its release was, and
// a release away from the button still does not.
TEST(GuiButton, AClickTakenLateCountsWhereItsReleaseWas)
{
    CHost kHost;
    SNotifications kParent;
    kParent.Attach(kHost.lpWindow);
    MakeButton(kHost, 4, 20, 20, 120, 30);
    CGui_Button* lpButton = kHost.lpWindow->GetButton(4);
    // Lets the messages left from creating the button drain before the mouse input begins.
    PumpIdle();
    Click(CHost::At(lpButton, 60, 15));
    const POINT kAway = CHost::At(kHost.lpWindow, 300, 250);
    // Nothing is pumped between the click and this move, so press and release are handled with the
    // cursor already at (300, 250). A button that asked for the current cursor position would lose
    // the click here.
    SetCursorPos(kAway.x, kAway.y);
    ASSERT_TRUE(PumpUntil([&]() { return kParent.Count(GWM_Click) == 1; }));

    // The opposite case, again without pumping in between: pressed on the button and released away
    // from it, so the count must stay at 1.
    Press(CHost::At(lpButton, 60, 15));
    Release(kAway);
    PumpIdle();
    EXPECT_EQ(kParent.Count(GWM_Click), 1);
}

TEST(GuiButton, PressedLookHoverAndDisabledColours)
{
    CHost kHost;
    CGui_Button* lpButton = MakeButton(kHost, 1, 20, 20, 120, 30);
    lpButton->SetTextColor(CMath_Color(0.0f, 0.0f, 0.0f, 1.0f));
    HWND hButton = lpButton->GetHwnd();
    // Parks the real pointer in a far corner, because a pointer resting on the button would give
    // the caption its hover colour.
    MoveTo(CHost::At(kHost.lpWindow, 380, 280));
    PumpIdle();
    lpButton->ForceRedraw();

    // Raised: pen 1 on the top and left edges; the caption in the text colour.
    EXPECT_EQ(WindowPixel(hButton, 0, 10), 0xD7D7D7u);
    // The scan stays 2 pixels inside the 120 x 30 button to keep the border out of the box.
    SInk kNormal = InkOf(hButton, 0x000000, 2, 2, 118, 28);
    // Without ink the edges would still hold their starting values, and the comparisons with
    // kPressed and kDisabled below would prove nothing.
    ASSERT_GT(kNormal.iCount, 0);

    // Hovered: the caption turns (51, 153, 255).
    MoveTo(CHost::At(lpButton, 110, 25));
    ASSERT_TRUE(PumpUntil([&]() { return InkOf(hButton, Rgb(51, 153, 255), 2, 2, 118, 28).iCount > 0; }));

    // Held down over the button: sunken border (pen 2 top-left), caption
    // moved by (2, 2).
    Press(CHost::At(lpButton, 110, 25));
    ASSERT_TRUE(PumpUntil([&]() { return WindowPixel(hButton, 0, 10) == 0x808080u; }));
    // The same glyphs in another colour give the same box, so a box shifted by 2 is a caption
    // shifted by 2. The hover colour is searched because the pointer is still over the button.
    SInk kPressed = InkOf(hButton, Rgb(51, 153, 255), 2, 2, 118, 28);
    EXPECT_EQ(kPressed.iLeft, kNormal.iLeft + 2);
    EXPECT_EQ(kPressed.iTop, kNormal.iTop + 2);
    EXPECT_EQ(kPressed.iRight, kNormal.iRight + 2);
    Release(CHost::At(lpButton, 110, 25));
    PumpIdle();
    // Takes the pointer off again so that the disabled look is compared with the resting one.
    MoveTo(CHost::At(kHost.lpWindow, 380, 280));
    PumpIdle();

    // Disabled: (170, 170, 170).
    lpButton->Disable();
    lpButton->ForceRedraw();
    SInk kDisabled = InkOf(hButton, Rgb(170, 170, 170), 2, 2, 118, 28);
    EXPECT_EQ(kDisabled.iLeft, kNormal.iLeft);
    // No pixel of the normal text colour may be left behind under the grey caption.
    EXPECT_EQ(InkOf(hButton, 0x000000, 2, 2, 118, 28).iCount, 0);

    // The default-button style bit draws a focus rectangle from (3, 3), only
    // while enabled.
    lpButton->Enable();
    // Ors the bit in, since the button's other style bits must survive.
    SetWindowLongW(hButton, GWL_STYLE, GetWindowLongW(hButton, GWL_STYLE) | 0x1);
    // Counts the columns from 3 to 39 where row 3 differs from row 5. A dotted line on row 3
    // differs in about half of the 37 columns, hence the limit of 10 below; plain background gives
    // 0.
    auto FocusDots = [&]() {
        int n = 0;
        for (int x = 3; x < 40; ++x)
            n += WindowPixel(hButton, x, 3) != WindowPixel(hButton, x, 5) ? 1 : 0;
        return n;
    };
    lpButton->ForceRedraw();
    EXPECT_GT(FocusDots(), 10);
    lpButton->Disable();
    lpButton->ForceRedraw();
    EXPECT_EQ(FocusDots(), 0);
}

TEST(GuiButton, IconsPlacedAndSmallButtonsCentreTheirIcon)
{
    CHost kHost;
    struct SCase
    {
        int iWidth, iHeight;
        unsigned long dwRender;
        int bCheckBox;
        // In these cases y is iHeight / 2 - 10 in whole numbers: 30 gives 5, 40 gives 10, and 19
        // gives 9 - 10 = -1.
        int iIconX, iIconY; // where icon 40 lands
        int iCheckX;        // where the check box icon lands, -1 when none
    } kCases[] = {
        {100, 30, 0x7A01, 0, 4, 5, -1},        // x = 2, icon at x + 2
        {16, 40, 0x7A01, 0, 0, 10, -1},        // narrow: 16 / 2 - 10 + 2
        {100, 19, 0x7A01, 0, 4, -1, -1},       // low: 19 / 2 - 10
        {100, 30, 0x7A01, 1, 4, 5, 28},        // check box after the icon
        {100, 30, 0x207A01, 0, 80, 5, -1},     // icon at the right: width - 22 + 2
    };
    for (const SCase& c : kCases)
    {
        CGui_Button* lpButton = kHost.lpWindow->AddButton(1, c.dwRender, 0);
        lpButton->SetIcon(40);
        lpButton->SetCheckBoxActive(c.bCheckBox);
        lpButton->SetBackColor(CMath_Color(0.8f, 0.8f, 0.8f, 1.0f));
        lpButton->SetPosition(10, 10, c.iWidth, c.iHeight);
        // The whole picture lies in the back buffer, also where the window clips it.
        HDC hBack = kHost.lpTheme->GetBackDC();
        // Wipes what the previous round painted, or FindIcon could report an old icon. 200 x 100
        // is larger than the biggest button in the table.
        RECT kClear{0, 0, 200, 100};
        FillRect(hBack, &kClear, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        // The button sits at (10, 10) in its parent but paints from the origin of the back buffer,
        // so the expected positions are relative to the button.
        lpButton->ForceRedraw();
        SFoundIcon kIcon = FindIcon(hBack, 0, 0, 30, 45);
        if (c.dwRender & GRF_IconRight)
            kIcon = FindIcon(hBack, 70, 0, 40, 45);
        EXPECT_EQ(kIcon.iIndex, 40) << c.iWidth << "x" << c.iHeight;
        EXPECT_EQ(kIcon.x, c.iIconX) << c.iWidth << "x" << c.iHeight;
        EXPECT_EQ(kIcon.y, c.iIconY) << c.iWidth << "x" << c.iHeight;
        if (c.iCheckX >= 0)
        {
            // Begins at x = 24 to pass the left edge of icon 40 at x = 4 and find the check box
            // icon at 28.
            SFoundIcon kCheck = FindIcon(hBack, 24, 0, 40, 45);
            EXPECT_EQ(kCheck.iIndex, 117);
            EXPECT_EQ(kCheck.x, c.iCheckX);
            // The picture follows the pressed state: icon 117 when unchecked, 118 when checked.
            lpButton->SetPressed(1);
            lpButton->ForceRedraw();
            EXPECT_EQ(FindIcon(hBack, 24, 0, 40, 45).iIndex, 118);
        }
        // Ends the round, because the next one adds its button under the same ID. The pointer from
        // this round must not be used afterwards.
        kHost.lpWindow->RemoveAllControls();
    }
    // Icons past the end of the atlas draw nothing.
    CGui_Button* lpButton = MakeButton(kHost, 1, 10, 10, 100, 30, L"");
    lpButton->SetIcon(900);
    lpButton->ForceRedraw();
    // An index of -1 means no icon was found. The buffer is not cleared for this check, so the
    // redraw also has to paint over the icon of the last round.
    EXPECT_EQ(FindIcon(kHost.lpTheme->GetBackDC(), 0, 0, 100, 30).iIndex, -1);
}

TEST(GuiButton, OptimalWidthFollowsCaptionIconAndCheckBox)
{
    CHost kHost;
    CGui_Button* lpButton = MakeButton(kHost, 1, 10, 10, 100, 30, L"Optimal caption");
    // The expected width is measured with the theme's font 7 and the button's own render flags, so
    // the test does not depend on how wide the font is on this machine.
    int iText = TextWidth(kHost.lpTheme->GetFont(7), kHost.lpTheme->GetBackDC(), L"Optimal caption", 0x7A01);
    ASSERT_GT(iText, 0);
    struct SCase
    {
        unsigned long dwIcon;
        // The extra is a margin of 10, plus 24 for an icon and 24 for a check box: with both it is
        // 10 + 24 + 24 = 58. The icon value 0xFFFFFFFF stands for no icon.
        int bCheckBox, iExtra;
    } kCases[] = {{0xFFFFFFFF, 0, 10}, {5, 0, 34}, {0xFFFFFFFF, 1, 34}, {5, 1, 58}};
    for (const SCase& c : kCases)
    {
        lpButton->SetIcon(c.dwIcon);
        lpButton->SetCheckBoxActive(c.bCheckBox);
        EXPECT_EQ(lpButton->GetOptimalWidth(), static_cast<unsigned long>(iText + c.iExtra)) << c.iExtra;
    }
}

TEST(GuiButton, DragHandleMovesItsWindowInsideTheRectangle)
{
    CHost kHost;
    SNotifications kParent;
    kParent.Attach(kHost.lpWindow);
    CGui_Button* lpHandle = MakeButton(kHost, 3, 50, 50, 40, 20, L"");
    // The handle is its own drag window, so GetX and GetY show the result of the drag directly.
    lpHandle->SetDragWindow(lpHandle);
    // The values are left, top, width and height. For the 40 x 20 handle this leaves x from 20 to
    // 20 + 200 - 40 = 180, and y from 30 to 30 + 100 - 20 = 110.
    lpHandle->SetDragRect(TRectangle<int>(20, 30, 200, 100));

    Press(CHost::At(lpHandle, 10, 10)); // grabbed 10 pixels from its left and top
    PumpIdle();
    MoveTo(CHost::At(kHost.lpWindow, 100, 70));
    // The grab offset is kept during the drag: pointer (100, 70) minus (10, 10) puts the handle at
    // (90, 60).
    ASSERT_TRUE(PumpUntil([&]() { return lpHandle->GetX() == 90; }));
    EXPECT_EQ(lpHandle->GetY(), 60);
    // The notice is sent while the handle moves as well as on release. How many arrive depends on
    // how many mouse messages Windows delivers, so only a lower bound is checked.
    int iMoves = kParent.Count(GWM_Dropped);
    EXPECT_GE(iMoves, 1);
    // Far outside: held so that the handle's own box stays in the rectangle.
    MoveTo(CHost::At(kHost.lpWindow, 390, 5));
    // Unlimited, the handle would go to (380, -5); the rectangle holds it at (180, 30).
    ASSERT_TRUE(PumpUntil([&]() { return lpHandle->GetX() == 20 + 200 - 40; }));
    EXPECT_EQ(lpHandle->GetY(), 30);
    EXPECT_GT(kParent.Count(GWM_Dropped), iMoves);
    // Counted again here so that the wait after the release needs one further notice.
    iMoves = kParent.Count(GWM_Dropped);
    Release(CHost::At(kHost.lpWindow, 390, 5));
    ASSERT_TRUE(PumpUntil([&]() { return kParent.Count(GWM_Dropped) > iMoves; }));
    // The handle must give the mouse capture back, or later mouse input would still go to it.
    EXPECT_EQ(GetCapture(), nullptr);

    // Without a rectangle the drag is unbounded.
    lpHandle->SetDragRect(TRectangle<int>(0, 0, 0, 0));
    Press(CHost::At(lpHandle, 10, 10));
    PumpIdle();
    MoveTo(CHost::At(kHost.lpWindow, 15, 8));
    // 15 - 10 = 5 and 8 - 10 = -2, so an all-zero rectangle does not hold the handle inside its
    // parent either.
    ASSERT_TRUE(PumpUntil([&]() { return lpHandle->GetX() == 5; }));
    EXPECT_EQ(lpHandle->GetY(), -2);
    Release(CHost::At(kHost.lpWindow, 15, 8));
    PumpIdle();
}

TEST(GuiButton, ColorButtonDrawsItsSwatch)
{
    CHost kHost;
    CGui_ColorButton* lpButton = kHost.lpWindow->AddColorButton(2, 0x7A01, 0);
    ASSERT_EQ(kHost.lpWindow->GetColorButton(2), lpButton);
    lpButton->SetText(L"Colour");
    lpButton->SetColor(CMath_Color(1.0f, 0.5f, 0.25f, 1.0f));
    lpButton->SetBackColor(CMath_Color(0.8f, 0.8f, 0.8f, 1.0f));
    lpButton->SetPosition(10, 10, 160, 30);
    MoveTo(CHost::At(kHost.lpWindow, 380, 280));
    PumpIdle();
    lpButton->ForceRedraw();
    HWND hButton = lpButton->GetHwnd();
    // The channels are cut, not rounded: 0.5 * 255 = 127.5 gives 127 and 0.25 * 255 = 63.75 gives
    // 63.
    EXPECT_EQ(WindowPixel(hButton, 160 - 40, 15), Rgb(255, 127, 63));
    EXPECT_EQ(WindowPixel(hButton, 160 - 64, 15), 0x000000u); // pen 3 outline
    EXPECT_EQ(WindowPixel(hButton, 160 - 70, 15), Rgb(204, 204, 204));
}

TEST(GuiControls, FailedCreationLogsTheClassLine)
{
    CHost kHost;
    // A made-up handle that should name no window, so creating a child under it fails.
    HWND hNoWindow = reinterpret_cast<HWND>(static_cast<UINT_PTR>(0x7FFF1234));
    struct SCase
    {
        const wchar_t* lpLine;
        std::function<Result()> kCreate;
    };
    // Declared before the table because its lambdas hold references to these controls.
    CGui_Button kButton;
    CGui_ColorButton kColor;
    CGui_Edit kEdit;
    CGui_Scrollbar kScroll;
    CGui_Slider kSlider;
    SCase kCases[] = {
        {L"Core::CGui_Button: failed to create window", [&]() { return kButton.Create(1, 0, 0); }},
        {L"Core::CGui_ColorButton: failed to create window", [&]() { return kColor.Create(1, 0, 0); }},
        {L"Core::CGui_Edit: failed to create window", [&]() { return kEdit.Create(1, 0, 0); }},
        {L"Core::CGui_Scrollbar: failed to create window", [&]() { return kScroll.Create(1, 0, 0); }},
        {L"Core::CGui_Slider: failed to create window", [&]() { return kSlider.Create(1, 0, 0); }},
    };
    for (CGui_Window* lpControl : std::initializer_list<CGui_Window*>{&kButton, &kColor, &kEdit, &kScroll, &kSlider})
        lpControl->SetParentOutside(hNoWindow);
    for (SCase& c : kCases)
    {
        // A new capture for each control, so a line logged by an earlier one cannot satisfy the
        // check.
        CLogCapture kLog(L"control_create_log.htm");
        EXPECT_EQ(c.kCreate(), Res_Error) << c.lpLine;
        EXPECT_TRUE(kLog.Contains(c.lpLine)) << c.lpLine;
    }
    // The failed scrollbar must not have created child controls without a window to hold them.
    EXPECT_EQ(kScroll.GetChildList().GetNumItems(), 0u);
    EXPECT_EQ(kButton.GetHwnd(), nullptr);
}
