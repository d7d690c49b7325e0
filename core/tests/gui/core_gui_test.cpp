// The window toolkit on real USER/GDI: windows and their children, painting
// through the shared back buffer (pixels read back), theme drawing, bitmaps.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <cwchar>
#include <string>
#include <type_traits>
#include <vector>

#include "core_file_parser.h"
#include "core_file_saver.h"
#include "core_gui.h"
#include "core_system_init.h"
#include "core_system_logtext.h"

static_assert(!std::is_copy_constructible<CGui_Window>::value && !std::is_copy_assignable<CGui_Window>::value,
              "windows own their children and must not be copied");
static_assert(!std::is_copy_constructible<CGui_Font>::value && !std::is_copy_constructible<CGui_Pen>::value &&
                  !std::is_copy_constructible<CGui_Brush>::value && !std::is_copy_constructible<CGui_Bitmap>::value &&
                  !std::is_copy_constructible<CGui_Theme>::value,
              "GDI wrappers own their handles and must not be copied");

namespace
{
// A TGA file in memory: 32-bit pixels given top row first, stored
// bottom-up (the common form) unless bTopDown, optionally run-length coded.
std::vector<unsigned char> MakeTga(unsigned long dwWidth, unsigned long dwHeight,
                                   const std::vector<unsigned long>& kPixels, unsigned long dwBits = 32,
                                   bool bTopDown = false, bool bRle = false)
{
    // The 18-byte TGA header. The bytes left at zero mean no id text and no colour map, so the
    // pixels follow directly.
    std::vector<unsigned char> kFile(18, 0);
    // Image type 2 is plain true colour, 10 the same with run lengths.
    kFile[2] = bRle ? 10 : 2;
    // Width and height are 16-bit numbers with the low byte first.
    kFile[12] = dwWidth & 0xFF;
    kFile[13] = (dwWidth >> 8) & 0xFF;
    kFile[14] = dwHeight & 0xFF;
    kFile[15] = (dwHeight >> 8) & 0xFF;
    kFile[16] = static_cast<unsigned char>(dwBits);
    // Bit 0x20 of the descriptor says that the first stored row is the top one.
    kFile[17] = bTopDown ? 0x20 : 0;
    for (unsigned long r = 0; r < dwHeight; ++r)
    {
        // r counts rows in the file and y rows of kPixels: with two rows stored bottom-up, r = 0
        // takes y = 1.
        unsigned long y = bTopDown ? r : dwHeight - 1 - r;
        for (unsigned long x = 0; x < dwWidth; ++x)
        {
            unsigned long p = kPixels[y * dwWidth + x];
            if (bRle)
                kFile.push_back(0); // a raw packet of one pixel
            // TGA stores blue, green, red, and then alpha in the 32-bit form alone.
            kFile.push_back(p & 0xFF);
            kFile.push_back((p >> 8) & 0xFF);
            kFile.push_back((p >> 16) & 0xFF);
            if (dwBits == 32)
                kFile.push_back((p >> 24) & 0xFF);
        }
    }
    return kFile;
}

// Pixel of a device context as 0xRRGGBB.
unsigned long ReadRgb(HDC hDC, int x, int y)
{
    // A COLORREF keeps red in its lowest byte, so the channels are swapped round: RGB(1, 2, 3)
    // comes back as 0x010203. A point outside the context gives CLR_INVALID, which reads here as
    // white.
    COLORREF c = GetPixel(hDC, x, y);
    return (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c);
}

// GDI reads a bitmap through a device context, so it is selected into a temporary one. The old
// bitmap goes back before the context is deleted.
unsigned long BitmapPixel(CGui_Bitmap& kBitmap, int x, int y)
{
    HDC hDC = CreateCompatibleDC(nullptr);
    HBITMAP hOld = kBitmap.Activate(hDC);
    unsigned long dwPixel = ReadRgb(hDC, x, y);
    kBitmap.Deactivate(hDC, hOld);
    DeleteDC(hDC);
    return dwPixel;
}

// Pumps for at least 100 milliseconds in 20 rounds instead of stopping at the first empty queue,
// so that messages that arrive a little later are handled too.
void PumpMessages()
{
    for (int i = 0; i < 20; ++i)
    {
        MSG kMsg;
        while (PeekMessageW(&kMsg, nullptr, 0, 0, PM_REMOVE))
        {
            TranslateMessage(&kMsg);
            DispatchMessageW(&kMsg);
        }
        Sleep(5);
    }
}

// Every test gets a fresh system whose first theme is the full editor theme. Windows made through
// AddWindow belong to the system and go with it in TearDown, so tests do not delete them.
class GuiTest : public ::testing::Test
{
protected:
    // The window classes have to exist before the first window is created, and once per run of the
    // suite is enough.
    static void SetUpTestSuite() { RegisterGuiWindowClasses(GetModuleHandleW(nullptr)); }

    void SetUp() override
    {
        lpSystem = new CGui_System;
        lpTheme = lpSystem->AddTheme();
        FillStandardTheme(lpTheme, 1, L"textures\\icons.tga");
    }
    void TearDown() override { delete lpSystem; }

    // Clears the back buffer to one colour so that drawing can be seen.
    void ClearBack(COLORREF kColor)
    {
        // Just the top-left 64 x 64 pixels are cleared. The back buffer is shared and keeps old
        // drawing, so tests that probe it have to stay within this square.
        HBRUSH hBrush = CreateSolidBrush(kColor);
        RECT kRect{0, 0, 64, 64};
        FillRect(lpTheme->GetBackDC(), &kRect, hBrush);
        DeleteObject(hBrush);
    }

    CGui_System* lpSystem = nullptr;
    CGui_Theme* lpTheme = nullptr;
};

// Counts the messages that reach HandleMessages.
class CCountingWindow : public CGui_Window
{
public:
    // Counts first and then passes the message on, so the window still paints as usual.
    int HandleMessages(unsigned int uMessage, unsigned long long qwParam, long long qlParam) override
    {
        if (uMessage == WM_PAINT)
            ++iPaints;
        return CGui_Window::HandleMessages(uMessage, qwParam, qlParam);
    }
    int iPaints = 0;
};

// Two parallel lists: kParams[i] is the wParam of kMessages[i], which for these notifications
// holds the sender's id.
struct SParentLog
{
    std::vector<unsigned int> kMessages;
    std::vector<unsigned long long> kParams;
};

Result RecordNotifications(HWND, unsigned int uMessage, unsigned long long qwParam, long long, void* lpData)
{
    // The toolkit's own notifications lie in WM_USER + 100 to + 114; other traffic is not
    // recorded.
    if (uMessage >= WM_USER + 100 && uMessage <= WM_USER + 114)
    {
        static_cast<SParentLog*>(lpData)->kMessages.push_back(uMessage);
        static_cast<SParentLog*>(lpData)->kParams.push_back(qwParam);
    }
    // Res_Error means not handled, so the window goes on to process the message itself.
    return Res_Error;
}

Result SkipPaint(HWND, unsigned int uMessage, unsigned long long, long long, void*)
{
    // Res_Ok claims the message, and HandleMessages is not called for it.
    return uMessage == WM_PAINT ? Res_Ok : Res_Error;
}
} // namespace

TEST_F(GuiTest, WindowWithChildPaintsThroughBackBuffer)
{
    CGui_Window* lpWindow = lpSystem->AddWindow(7, GWF_Popup);
    ASSERT_NE(lpWindow, nullptr);
    ASSERT_NE(lpWindow->GetHwnd(), nullptr);
    EXPECT_EQ(lpWindow->GetTheme(), lpTheme);
    // A window added without render flags gets 1, the plain back colour that the screen check
    // below relies on.
    EXPECT_EQ(lpWindow->GetRender(), 1u);
    lpWindow->SetBackColor(CMath_Color(0.2f, 0.4f, 0.8f));
    lpWindow->SetPosition(10, 10, 120, 80);

    // The child's flags ask for a gradient with a raised frame, so one window exercises both.
    CGui_Window* lpChild = lpWindow->AddWindow(3, 0x7A04, GWF_Child);
    ASSERT_NE(lpChild, nullptr);
    EXPECT_EQ(lpChild->GetParent(), lpWindow);
    EXPECT_EQ(lpChild->GetTheme(), lpTheme);
    EXPECT_EQ(GetDlgCtrlID(lpChild->GetHwnd()), 3);
    lpChild->SetPosition(20, 30, 10, 10);
    EXPECT_EQ(lpChild->GetX(), 20);
    EXPECT_EQ(lpChild->GetY(), 30);

    lpWindow->ForceRedraw();
    PumpMessages();

    // What reached the screen: the parent's back colour, the child's
    // gradient (colour 1 at the top, colour 0 at the bottom) and its raised
    // frame (pen 1 top and left, pen 2 bottom and right).
    HDC hScreen = GetDC(nullptr);
    POINT kOrigin{0, 0};
    // The pixels are taken from the screen itself, so client coordinates need this offset, and the
    // windows must not be covered while the test runs.
    ClientToScreen(lpWindow->GetHwnd(), &kOrigin);
    auto At = [&](int x, int y) { return ReadRgb(hScreen, kOrigin.x + x, kOrigin.y + y); };
    // 0.2, 0.4 and 0.8 times 255 are 51, 102 and 204, or 0x33, 0x66 and 0xCC.
    EXPECT_EQ(At(5, 5), 0x3366CCu);
    EXPECT_EQ(At(100, 70), 0x3366CCu);
    EXPECT_EQ(At(20, 30), 0xD7D7D7u);      // top-left corner: pen 1
    EXPECT_EQ(At(25, 30), 0xD7D7D7u);      // top edge
    EXPECT_EQ(At(20, 35), 0xD7D7D7u);      // left edge
    EXPECT_EQ(At(29, 35), 0x808080u);      // right edge: pen 2
    EXPECT_EQ(At(25, 39), 0x808080u);      // bottom edge
    // Rows 31 and 38 are the first and last inside the frame. The gradient is grey, so one channel
    // is enough.
    unsigned long dwTop = At(25, 31) & 0xFF, dwBottom = At(25, 38) & 0xFF;
    EXPECT_NEAR(static_cast<int>(dwTop), 153, 6);    // colour 1 = 0.6
    EXPECT_NEAR(static_cast<int>(dwBottom), 178, 6); // colour 0 = 0.7
    EXPECT_LT(dwTop, dwBottom);
    ReleaseDC(nullptr, hScreen);
}

TEST_F(GuiTest, RenderToFileSavesWhatIsPainted)
{
    CGui_Window* lpWindow = lpSystem->AddWindow(1, GWF_Popup);
    lpWindow->SetPosition(0, 0, 40, 30);
    lpWindow->SetRender(0x7901); // back colour with a sunken frame
    lpWindow->SetBackColor(CMath_Color(1.0f, 0.5f, 0.0f));
    wchar_t szPath[MAX_PATH];
    GetTempPathW(MAX_PATH, szPath);
    wcscat(szPath, L"gui_render_to_file.tga");
    ASSERT_EQ(lpWindow->RenderToFile(szPath, 0, 0, 40, 30), Res_Ok);

    CFile_Parser kParser;
    // The parser holds the file's bytes, so the file can be deleted before the decoding.
    ASSERT_EQ(kParser.Load(szPath, 0), Res_Ok);
    DeleteFileW(szPath);
    unsigned long dwWidth = 0, dwHeight = 0, *lpPixels = nullptr;
    ASSERT_EQ(DecodeTgaImage(kParser.GetData(), kParser.GetSize(), &dwWidth, &dwHeight, &lpPixels), Res_Ok);
    EXPECT_EQ(dwWidth, 40u);
    EXPECT_EQ(dwHeight, 30u);
    // 0.5 * 255 = 127.5 is cut to 127, hence 0x7F in the green channel.
    EXPECT_EQ(lpPixels[15 * 40 + 20], 0xFFFF7F00u); // back colour, opaque
    EXPECT_EQ(lpPixels[0 * 40 + 20], 0xFF808080u);  // top edge: dark
    EXPECT_EQ(lpPixels[29 * 40 + 20], 0xFFD7D7D7u); // bottom edge: light
    // The decoder allocates the pixel array and the caller has to free it with delete[].
    delete[] lpPixels;

    // This window was neither created nor given a theme, so there is nothing to draw with and the
    // call reports an error.
    CGui_Window kNoTheme;
    EXPECT_EQ(kNoTheme.RenderToFile(szPath, 0, 0, 4, 4), Res_Error);
}

TEST_F(GuiTest, DestroyingParentDestroysChildren)
{
    lpSystem->AddWindow(0, GWF_Popup | GWF_Hidden); // the system's window table now exists
    // Taken after the first window, because the growth of the window table would otherwise count
    // as a leak.
    int iAllocations = gdNumMemoryAllocations;
    CGui_Window* lpWindow = lpSystem->AddWindow(1, GWF_Popup | GWF_Hidden);
    CGui_Window* lpFirst = lpWindow->AddWindow(1, 0, GWF_Child);
    CGui_Window* lpSecond = lpWindow->AddWindow(2, 0, GWF_Child);
    CGui_Window* lpGrandChild = lpSecond->AddWindow(9, 0, GWF_Child);
    // The handles are copied now, since the objects that hold them are gone after RemoveWindow.
    HWND hWnds[4] = {lpWindow->GetHwnd(), lpFirst->GetHwnd(), lpSecond->GetHwnd(), lpGrandChild->GetHwnd()};
    for (HWND h : hWnds)
        ASSERT_TRUE(IsWindow(h));
    EXPECT_EQ(CGui_Window::GetWindowFromHwnd(hWnds[3]), lpGrandChild);

    EXPECT_EQ(lpSystem->RemoveWindow(lpWindow), Res_Ok);
    for (HWND h : hWnds)
        EXPECT_FALSE(IsWindow(h));
    // Equal counts mean that the child and grandchild objects were freed, not just their handles.
    EXPECT_EQ(gdNumMemoryAllocations, iAllocations);
    // The address is no longer in the table, so the second call finds nothing to remove.
    EXPECT_EQ(lpSystem->RemoveWindow(lpWindow), Res_Error);
}

TEST_F(GuiTest, WindowClosedBySystemForgetsItsHandle)
{
    CGui_Window* lpWindow = lpSystem->AddWindow(1, GWF_Popup | GWF_Hidden);
    CGui_Window* lpChild = lpWindow->AddWindow(2, 0, GWF_Child);
    HWND hWnd = lpWindow->GetHwnd();
    // The handles die but the C++ objects stay: both windows must have cleared their stored
    // handles, and the parent can then be created again.
    SendMessageW(hWnd, WM_CLOSE, 0, 0);
    EXPECT_FALSE(IsWindow(hWnd));
    EXPECT_EQ(lpWindow->GetHwnd(), nullptr);
    EXPECT_EQ(lpChild->GetHwnd(), nullptr);
    EXPECT_EQ(lpWindow->Create(1, 1, GWF_Popup | GWF_Hidden), Res_Ok);
    EXPECT_NE(lpWindow->GetHwnd(), nullptr);
}

TEST_F(GuiTest, CreateAgainLosesChildren)
{
    CGui_Window* lpWindow = lpSystem->AddWindow(1, GWF_Popup | GWF_Hidden);
    // Kept apart, because the child object does not survive the second Create.
    HWND hChild = lpWindow->AddWindow(1, 0, GWF_Child)->GetHwnd();
    ASSERT_EQ(lpWindow->Create(1, 1, GWF_Popup | GWF_Hidden), Res_Ok);
    EXPECT_EQ(lpWindow->GetChildList().GetNumItems(), 0u);
    EXPECT_FALSE(IsWindow(hChild));
}

TEST_F(GuiTest, CreateStyleFlags)
{
    struct SCase
    {
        unsigned long dwFlags;
        DWORD dwStyle;
        DWORD dwExStyle;
    } kCases[] = {
        {GWF_Popup | GWF_Hidden, WS_POPUP, 0},
        {GWF_AppToolWindow | GWF_Hidden, WS_CAPTION | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX,
         WS_EX_APPWINDOW | WS_EX_TOOLWINDOW},
        {GWF_ToolCaption | GWF_Hidden, WS_POPUP | WS_CAPTION, WS_EX_TOOLWINDOW},
        {GWF_Hidden, WS_OVERLAPPEDWINDOW, 0},
    };
    for (const SCase& c : kCases)
    {
        // A window of its own, outside the system, shows that Create needs neither a theme nor a
        // parent.
        CGui_Window kWindow;
        ASSERT_EQ(kWindow.Create(4, 0, c.dwFlags), Res_Ok) << c.dwFlags;
        DWORD dwStyle = static_cast<DWORD>(GetWindowLongW(kWindow.GetHwnd(), GWL_STYLE));
        DWORD dwExStyle = static_cast<DWORD>(GetWindowLongW(kWindow.GetHwnd(), GWL_EXSTYLE));
        // Tests that the wanted bits are set and ignores others, since Windows adds some styles on
        // its own.
        EXPECT_EQ(dwStyle & c.dwStyle, c.dwStyle) << c.dwFlags;
        EXPECT_EQ(dwStyle & (WS_CLIPSIBLINGS | WS_CLIPCHILDREN), DWORD(WS_CLIPSIBLINGS | WS_CLIPCHILDREN));
        EXPECT_EQ(dwExStyle & c.dwExStyle, c.dwExStyle) << c.dwFlags;
        EXPECT_FALSE(IsWindowVisible(kWindow.GetHwnd()));
    }

    // A hidden child keeps its id as control id; Show makes it visible in place.
    CGui_Window* lpParent = lpSystem->AddWindow(1, GWF_Popup);
    lpParent->SetPosition(0, 0, 100, 100);
    // 0x22 makes a child that starts hidden.
    CGui_Window* lpChild = lpParent->AddWindow(42, 0, 0x22);
    EXPECT_EQ(GetDlgCtrlID(lpChild->GetHwnd()), 42);
    EXPECT_EQ(lpChild->IsVisible(), 0);
    lpChild->SetPosition(7, 9, 20, 20);
    // Hiding and showing must not move the child, so its position is read again afterwards.
    lpChild->Hide();
    lpChild->Show();
    EXPECT_EQ(lpChild->IsVisible(), 1);
    EXPECT_EQ(lpChild->GetX(), 7);
    EXPECT_EQ(lpChild->GetY(), 9);
}

TEST_F(GuiTest, ChildLookupAndRemoval)
{
    CGui_Window* lpWindow = lpSystem->AddWindow(1, GWF_Popup | GWF_Hidden);
    struct SCase
    {
        std::vector<unsigned long> kIds;
        unsigned long dwFree;
    } kCases[] = {{{}, 0}, {{1, 0, 2}, 3}, {{0, 2}, 1}, {{2, 1}, 0}};
    // The free id is the smallest one unused, whatever the order in which ids were added: 0 and 2
    // leave 1, while 2 and 1 leave 0.
    for (const SCase& c : kCases)
    {
        lpWindow->RemoveAllControls();
        for (unsigned long dwID : c.kIds)
            lpWindow->AddWindow(dwID, 0, GWF_Child | GWF_Hidden);
        EXPECT_EQ(lpWindow->GetFreeControlID(), c.dwFree);
    }

    lpWindow->RemoveAllControls();
    CGui_Window* lpA = lpWindow->AddWindow(5, 0, GWF_Child);
    CGui_Window* lpB = lpWindow->AddWindow(6, 0, GWF_Child);
    CGui_Window* lpC = lpWindow->AddWindow(5, 0, GWF_Child);
    // Two children share id 5; the lookup by id gives the one added first.
    EXPECT_EQ(lpWindow->GetControl(5), lpA);
    EXPECT_EQ(lpWindow->GetControlIndexFromAddress(lpC), 2u);
    EXPECT_EQ(lpWindow->GetControlIndexFromID(77), 0xFFFFFFFFu);
    EXPECT_EQ(lpWindow->GetControlFromIndex(3), nullptr);
    // Removing by id takes out both children with id 5, so lpB moves up to index 0.
    EXPECT_EQ(lpWindow->RemoveControlByID(5), Res_Ok);
    ASSERT_EQ(lpWindow->GetChildList().GetNumItems(), 1u);
    EXPECT_EQ(lpWindow->GetControlFromIndex(0), lpB);
    // lpA has been deleted with the others; its address is merely looked up and not found.
    EXPECT_EQ(lpWindow->RemoveControlByAddress(lpA), Res_Error);
    // An index past the end removes nothing and still answers Res_Ok, unlike an unknown address.
    EXPECT_EQ(lpWindow->RemoveControlByIndex(9), Res_Ok);
}

// A typed getter gives the child of that id only when it is of that kind:
// calls through a button pointer to an edit would run the wrong code.
TEST_F(GuiTest, TypedGettersCheckTheKind)
{
    CGui_Window* lpWindow = lpSystem->AddWindow(1, GWF_Popup | GWF_Hidden);
    CGui_Window* lpPlain = lpWindow->AddWindow(3, 0, GWF_Child);
    CGui_Edit* lpEdit = lpWindow->AddEdit(4, 0, 0);
    CGui_Button* lpButton = lpWindow->AddButton(5, 0, 0);
    CGui_ColorButton* lpColor = lpWindow->AddColorButton(6, 0, 0);
    ASSERT_TRUE(lpPlain && lpEdit && lpButton && lpColor);
    EXPECT_EQ(lpWindow->GetButton(3), nullptr);
    // Id 4 exists but is an edit, so the answer is the same null as for the unused id 9.
    EXPECT_EQ(lpWindow->GetButton(4), nullptr);
    EXPECT_EQ(lpWindow->GetButton(5), lpButton);
    EXPECT_EQ(lpWindow->GetButton(6), lpColor); // a colour button is a button
    EXPECT_EQ(lpWindow->GetButton(9), nullptr);
    // The relation runs one way: a colour button passes as a button, a plain button does not pass
    // as a colour button.
    EXPECT_EQ(lpWindow->GetColorButton(5), nullptr);
    EXPECT_EQ(lpWindow->GetEdit(4), lpEdit);
    EXPECT_EQ(lpWindow->GetEdit(5), nullptr);
    EXPECT_EQ(lpWindow->GetTree(5), nullptr);
    EXPECT_EQ(lpWindow->GetWindow(5), lpButton);
    lpWindow->RemoveAllControls();
}

TEST_F(GuiTest, AddControlToWindowAndThemePropagation)
{
    CGui_Window* lpWindow = lpSystem->AddWindow(1, GWF_Popup | GWF_Hidden);
    lpWindow->AddWindow(0, 0, GWF_Child);
    CGui_Window* lpSecond = lpWindow->AddWindow(1, 0, GWF_Child);
    // The template adds a window class that the toolkit does not know, and the new child joins the
    // list with the parent and theme already set.
    CGui_Window* lpThird = AddControlToWindow<CCountingWindow>(lpWindow, 2, 0, GWF_Child);
    ASSERT_NE(lpThird, nullptr);
    EXPECT_EQ(lpWindow->GetControlFromIndex(2), lpThird);
    EXPECT_EQ(lpThird->GetTheme(), lpTheme);
    EXPECT_EQ(lpThird->GetParent(), lpWindow);

    // A level deeper than the window whose theme changes, to show that SetTheme reaches
    // grandchildren.
    CGui_Window* lpGrandChild = lpSecond->AddWindow(0, 0, GWF_Child);
    CGui_Theme* lpOther = lpSystem->AddTheme();
    lpWindow->SetTheme(lpOther);
    EXPECT_EQ(lpGrandChild->GetTheme(), lpOther);
    EXPECT_EQ(lpThird->GetTheme(), lpOther);
}

TEST_F(GuiTest, MessageFunctionAndParentPainting)
{
    CGui_Window* lpWindow = lpSystem->AddWindow(1, GWF_Popup);
    lpWindow->SetPosition(0, 0, 80, 80);
    SParentLog kLog;
    lpWindow->SetMessageFunction(RecordNotifications, &kLog);

    // A message function answering 1 keeps WM_PAINT from HandleMessages.
    CCountingWindow* lpSkipped = AddControlToWindow<CCountingWindow>(lpWindow, 1, 1, GWF_Child);
    lpSkipped->SetPosition(0, 0, 20, 20);
    lpSkipped->SetMessageFunction(SkipPaint, nullptr);
    // A child with render flag 0x100000 leaves its painting to the parent.
    CCountingWindow* lpDelegating = AddControlToWindow<CCountingWindow>(lpWindow, 2, GRF_ParentPaints, GWF_Child);
    lpDelegating->SetPosition(30, 0, 20, 20);
    // The paints caused by creating and placing the windows are worked off first; the forced
    // redraws then add one more round.
    PumpMessages();
    lpSkipped->ForceRedraw();
    lpDelegating->ForceRedraw();
    PumpMessages();

    EXPECT_EQ(lpSkipped->iPaints, 0);
    // A loop over requests passes when there are none, so the flag proves that at least one
    // arrived.
    EXPECT_GE(lpDelegating->iPaints, 1);
    bool bRequested = false;
    for (size_t i = 0; i < kLog.kMessages.size(); ++i)
        if (kLog.kMessages[i] == GWM_PaintRequest)
        {
            EXPECT_EQ(kLog.kParams[i], 2u);
            bRequested = true;
        }
    EXPECT_TRUE(bRequested);

    // Mouse movement and leaving are reported to the parent with the child's id.
    kLog.kMessages.clear();
    kLog.kParams.clear();
    // Sent directly to the child, so the result does not depend on the real cursor.
    SendMessageW(lpDelegating->GetHwnd(), WM_MOUSEMOVE, 0, MAKELPARAM(2, 2));
    SendMessageW(lpDelegating->GetHwnd(), WM_MOUSELEAVE, 0, 0);
    std::vector<unsigned int> kExpected = {GWM_MouseOver, GWM_MouseLeft};
    std::vector<unsigned int> kMouse;
    // Hovering may also trigger repaints, so paint requests are filtered out before the order is
    // compared.
    for (size_t i = 0; i < kLog.kMessages.size(); ++i)
        if (kLog.kMessages[i] != GWM_PaintRequest)
        {
            kMouse.push_back(kLog.kMessages[i]);
            EXPECT_EQ(kLog.kParams[i], 2u);
        }
    EXPECT_EQ(kMouse, kExpected);

    // Without any parent, SendMessageToParent sends nothing and gives 0.
    CGui_Window kLonely;
    kLonely.Create(1, 0, GWF_Popup | GWF_Hidden);
    EXPECT_EQ(kLonely.SendMessageToParent(GWM_Click, 1, 0), 0);
}

TEST_F(GuiTest, AlignToGrid)
{
    CGui_Window* lpWindow = lpSystem->AddWindow(1, GWF_Popup);
    lpWindow->SetPosition(0, 0, 200, 200);
    CGui_Window* lpChild = lpWindow->AddWindow(1, 0, GWF_Child);
    struct SCase
    {
        // Positions go to the nearest grid line, and halfway goes up: 29 becomes 20, 30 becomes
        // 40, 10 becomes 20 and 9 becomes 0.
        int x, y, iX, iY;
    } kCases[] = {{29, 10, 20, 20}, {30, 9, 40, 0}, {0, 0, 0, 0}};
    for (const SCase& c : kCases)
    {
        lpChild->SetPosition(c.x, c.y, 10, 10);
        lpChild->AlignToGrid(20, 20);
        EXPECT_EQ(lpChild->GetX(), c.iX);
        EXPECT_EQ(lpChild->GetY(), c.iY);
    }
    // Without a window handle the position reads as -1 and the width as 0.
    CGui_Window kNoParent;
    EXPECT_EQ(kNoParent.GetX(), -1);
    EXPECT_EQ(kNoParent.GetWidth(), 0);
}

TEST_F(GuiTest, BorderAndBackgroundFlags)
{
    // Pens: 1 light (215), 2 dark (128). Colours: 0 = 0.7 (178), 1 = 0.6 (153).
    const unsigned long L = 0xD7D7D7, D = 0x808080, F = 0x204060;
    // Colours are cut, not rounded, to bytes; the small extra keeps 32 / 255 from ending up as 31.
    CMath_Color kBack(32 / 255.0f + 0.001f, 64 / 255.0f + 0.001f, 96 / 255.0f + 0.001f);
    struct SProbe
    {
        int x, y;
        unsigned long dwColor;
    };
    struct SCase
    {
        unsigned long dwFlags;
        std::vector<SProbe> kProbes;
    } kCases[] = {
        // Back colour with a sunken frame: dark top and left, light bottom and right.
        {0x7901, {{5, 5, F}, {4, 0, D}, {0, 4, D}, {4, 9, L}, {9, 4, L}}},
        // Sunken outer frame, raised inner frame one pixel smaller.
        {0x7B01, {{4, 0, D}, {9, 4, L}, {4, 1, L}, {1, 4, L}, {4, 8, D}, {8, 4, D}, {5, 5, F}}},
        // Black (pen 3) and white (pen 11) frames; white wins.
        {0xF801, {{4, 0, 0x000000}, {9, 4, 0x000000}}},
        {0x1F801, {{4, 0, 0xFFFFFF}, {0, 4, 0xFFFFFF}}},
        // Only the edges asked for are drawn.
        {0x0801, {{4, 0, L}, {0, 4, F}, {4, 9, F}}},
    };
    for (const SCase& c : kCases)
    {
        // A colour that no case draws, so an untouched pixel can be told from a painted one.
        ClearBack(RGB(1, 2, 3));
        // The background comes first and the border second, because the fill covers the whole
        // rectangle, edges included. Both draw into the shared back buffer.
        lpTheme->RenderBackground(nullptr, c.dwFlags, 0, 0, 10, 10, &kBack);
        lpTheme->RenderBorder(nullptr, c.dwFlags, 0, 0, 10, 10);
        for (const SProbe& p : c.kProbes)
            EXPECT_EQ(ReadRgb(lpTheme->GetBackDC(), p.x, p.y), p.dwColor)
                << std::hex << c.dwFlags << " at " << std::dec << p.x << "," << p.y;
    }
}

TEST_F(GuiTest, GradientKinds)
{
    struct SCase
    {
        unsigned long dwFlags;
        // Horizontal kinds are probed at the left and right ends of the middle row, vertical ones
        // at the top and bottom of the middle column.
        int x0, y0, x1, y1; // probe near the first end and near the second
        int iFirst, iSecond;
    } kCases[] = {
        {GRF_GradientH, 0, 5, 9, 5, 178, 153},
        {GRF_GradientV, 5, 0, 5, 9, 153, 178},
        {GRF_GradientHInv, 0, 5, 9, 5, 153, 178},
        {GRF_GradientVInv, 5, 0, 5, 9, 178, 153},
    };
    for (const SCase& c : kCases)
    {
        ClearBack(RGB(1, 2, 3));
        lpTheme->RenderBackground(nullptr, c.dwFlags, 0, 0, 10, 10, nullptr);
        // The tolerance leaves room for the gradient's steps: the outermost pixels need not hold
        // the exact end colours.
        EXPECT_NEAR(static_cast<int>(ReadRgb(lpTheme->GetBackDC(), c.x0, c.y0) & 0xFF), c.iFirst, 4) << c.dwFlags;
        EXPECT_NEAR(static_cast<int>(ReadRgb(lpTheme->GetBackDC(), c.x1, c.y1) & 0xFF), c.iSecond, 4) << c.dwFlags;
    }
    // Without gradient colours (a game theme) nothing is drawn.
    CGui_Theme* lpGame = lpSystem->AddTheme();
    FillStandardTheme(lpGame, 0, L"textures\\icons.tga");
    ClearBack(RGB(1, 2, 3));
    lpGame->RenderBackground(nullptr, GRF_GradientV, 0, 0, 10, 10, nullptr);
    EXPECT_EQ(ReadRgb(lpGame->GetBackDC(), 5, 5), 0x010203u);
}

TEST_F(GuiTest, StandardThemeContents)
{
    struct SCase
    {
        // A game theme gets one brush, pen and font and no colours; an editor theme gets the full
        // set whose indices the controls and these tests use.
        int bEditor;
        unsigned long dwBrushes, dwPens, dwFonts, dwColors;
    } kCases[] = {{0, 1, 1, 1, 0}, {1, 8, 13, 10, 2}};
    for (const SCase& c : kCases)
    {
        CGui_Theme* lpNew = lpSystem->AddTheme();
        FillStandardTheme(lpNew, c.bEditor, L"textures\\icons.tga");
        EXPECT_EQ(lpNew->GetBitmapList().GetNumItems(), 1u);
        EXPECT_EQ(lpNew->GetBrushList().GetNumItems(), c.dwBrushes);
        EXPECT_EQ(lpNew->GetPenList().GetNumItems(), c.dwPens);
        EXPECT_EQ(lpNew->GetFontList().GetNumItems(), c.dwFonts);
        EXPECT_EQ(lpNew->GetColorList().GetNumItems(), c.dwColors);
        // Themes do not own a back buffer but share the system's.
        EXPECT_EQ(lpNew->GetBackBuffer(), lpSystem->GetBackBuffer());
        EXPECT_EQ(lpNew->GetBitmap(0)->GetWidth(), 400u); // 20 columns of 20-pixel icons
        EXPECT_EQ(lpNew->GetBitmap(0)->GetHeight(), 800u);
        EXPECT_STREQ(lpNew->GetFont(0)->GetName(), L"Verdana");
    }
    EXPECT_EQ(lpTheme->GetFont(3)->GetBlue(), 255u);
    EXPECT_STREQ(lpTheme->GetFont(9)->GetName(), L"Tahoma");
}

TEST_F(GuiTest, IconsFromAtlas)
{
    // A 200-pixel atlas (10 columns of 20): cell 25 is red, every other cell
    // green, the border of each cell magenta (transparent).
    std::vector<unsigned long> kPixels(200 * 60);
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 200; ++x)
        {
            bool bBorder = x % 20 == 0 || y % 20 == 0;
            // The cell number runs row by row, so 25 is row 2, column 5, the pixels from (100, 40)
            // to (119, 59).
            int iCell = (y / 20) * 10 + x / 20;
            kPixels[y * 200 + x] = bBorder ? 0xFFFF00FF : iCell == 25 ? 0xFFFF0000 : 0xFF00FF00;
        }
    std::vector<unsigned char> kFile = MakeTga(200, 60, kPixels);
    CGui_Bitmap* lpAtlas = lpTheme->GetBitmap(0);
    // The theme's own icon bitmap is replaced in place, so RenderIcon draws from this atlas from
    // here on.
    ASSERT_EQ(lpAtlas->CreateFromImageData(kFile.data(), static_cast<unsigned long>(kFile.size()), L"atlas", 0xFFFFFFFF,
                                           0xFFFFFFFF),
              Res_Ok);

    ClearBack(RGB(1, 2, 3));
    // 0xFFFFFFFF stands for no icon, and the back buffer stays as it was.
    lpTheme->RenderIcon(nullptr, 0xFFFFFFFF, 0, 0);
    EXPECT_EQ(ReadRgb(lpTheme->GetBackDC(), 10, 10), 0x010203u);
    // Red shows that the column count follows from the bitmap's width. Counted in 20 columns as in
    // the standard atlas, 25 would lie in row 1 and come out green.
    lpTheme->RenderIcon(nullptr, 25, 0, 0);
    EXPECT_EQ(ReadRgb(lpTheme->GetBackDC(), 10, 10), 0xFF0000u);
    EXPECT_EQ(ReadRgb(lpTheme->GetBackDC(), 0, 0), 0x010203u); // colour key
    lpTheme->RenderIcon(nullptr, 3, 20, 0);
    EXPECT_EQ(ReadRgb(lpTheme->GetBackDC(), 30, 10), 0x00FF00u);
}

TEST_F(GuiTest, BackgroundImagePlacement)
{
    std::vector<unsigned long> kPixels(4 * 4, 0xFFFF0000);
    std::vector<unsigned char> kFile = MakeTga(4, 4, kPixels);
    CGui_Bitmap kImage;
    ASSERT_EQ(kImage.CreateFromImageData(kFile.data(), static_cast<unsigned long>(kFile.size()), L"red", 0xFFFFFFFF,
                                         0xFFFFFFFF),
              Res_Ok);
    struct SCase
    {
        // The image is 4 x 4 in an area of 20 x 20: centred it starts at (20 - 4) / 2 = 8, and at
        // the far edges at 20 - 4 = 16.
        unsigned long dwAlignment;
        int x, y; // where the image's top-left pixel lands, -1 when hidden
    } kCases[] = {{0x5, 0, 0}, {0x0, 8, 8}, {0xA, 16, 16}, {0x20, -1, -1}};
    for (const SCase& c : kCases)
    {
        ClearBack(RGB(1, 2, 3));
        lpTheme->RenderBackgroundImage(nullptr, &kImage, c.dwAlignment, 20, 20, 0);
        // (10, 10) would be covered by a centred image, so its untouched colour shows that nothing
        // was drawn there.
        if (c.x < 0)
            EXPECT_EQ(ReadRgb(lpTheme->GetBackDC(), 10, 10), 0x010203u);
        else
        {
            EXPECT_EQ(ReadRgb(lpTheme->GetBackDC(), c.x, c.y), 0xFF0000u) << c.dwAlignment;
            // The first pixel past the image's corner keeps the clear colour: the image is neither
            // stretched nor tiled.
            EXPECT_EQ(ReadRgb(lpTheme->GetBackDC(), c.x + 4, c.y + 4), 0x010203u) << c.dwAlignment;
        }
    }
}

TEST_F(GuiTest, FontMeasuring)
{
    CGui_Font* lpFont = lpTheme->GetFont(0);
    HDC hDC = lpTheme->GetBackDC();
    // Passing a box turns Write into a measurement: it fills the box with the place and size of
    // the text and draws nothing.
    TRectangle<int> kBox;
    // A box lower than a line with bottom placement: the text starts at the top.
    lpFont->Write(hDC, L"Text", GRF_AlignBottom, 10, 20, 100, 5, &kBox);
    // Bottom placement in a box of 5 pixels would push a taller line above y 20; the start is held
    // at the top of the box.
    EXPECT_EQ(kBox.y, 20);
    // Word wrap in a narrow box gives more than one line.
    TRectangle<int> kOneLine, kWrapped;
    // The same text in a box wide enough for one line gives the height to compare with.
    lpFont->Write(hDC, L"one two three four", GRF_AlignTop | GRF_AlignLeft, 0, 0, 1000, 100, &kOneLine);
    lpFont->Write(hDC, L"one two three four", GRF_AlignTop | GRF_AlignLeft | GRF_WordWrap, 0, 0, 40, 100, &kWrapped);
    EXPECT_GT(kWrapped.height, kOneLine.height);
    EXPECT_LE(kWrapped.width, 40);

    // Measuring draws nothing; drawing the same text does.
    auto CountInk = [&] {
        // Counts the pixels that are not white in the 60 x 20 area, so the area has to be cleared
        // to white first.
        int n = 0;
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 60; ++x)
                n += ReadRgb(hDC, x, y) != 0xFFFFFFu;
        return n;
    };
    ClearBack(RGB(255, 255, 255));
    lpFont->Write(hDC, L"Ink", GRF_AlignTop | GRF_AlignLeft, 0, 0, 60, 20, &kBox);
    EXPECT_EQ(CountInk(), 0);
    // The same call without a box, so the ink found comes from this call alone.
    lpFont->Write(hDC, L"Ink", GRF_AlignTop | GRF_AlignLeft, 0, 0, 60, 20);
    EXPECT_GT(CountInk(), 0);
}

TEST_F(GuiTest, BackBufferSizing)
{
    struct SCase
    {
        // The union also takes in the origin: a single monitor from (100, 100) to (200, 200) gives
        // 200 x 200. With a monitor left of the origin the width runs from -1280 to 1920, which is
        // 3200.
        std::vector<RECT> kMonitors;
        LONG iWidth, iHeight;
    } kCases[] = {
        {{{0, 0, 1920, 1080}, {1920, 0, 3200, 1024}}, 3200, 1080},
        {{{-1280, 0, 0, 1024}, {0, 0, 1920, 1080}}, 3200, 1080},
        {{{100, 100, 200, 200}}, 200, 200},
    };
    for (const SCase& c : kCases)
    {
        RECT kUnion = CGui_System::UniteMonitorRects(c.kMonitors.data(), static_cast<unsigned long>(c.kMonitors.size()));
        EXPECT_EQ(kUnion.right - kUnion.left, c.iWidth);
        EXPECT_EQ(kUnion.bottom - kUnion.top, c.iHeight);
    }
    EXPECT_EQ(lpSystem->GetBackBuffer()->GetBackBuffer()->GetWidth(),
              static_cast<unsigned long>(GetSystemMetrics(SM_CXVIRTUALSCREEN)));

    // Destroying leaves a buffer of 1 x 1 instead of none, so themes added afterwards still get
    // one to point to.
    EXPECT_EQ(lpSystem->DestroyBackBuffer(), Res_Ok);
    EXPECT_EQ(lpSystem->GetBackBuffer()->GetBackBuffer()->GetWidth(), 1u);
    EXPECT_EQ(lpSystem->GetBackBuffer()->GetBackBuffer()->GetHeight(), 1u);
    EXPECT_EQ(lpSystem->AddTheme()->GetBackBuffer(), lpSystem->GetBackBuffer());
}

TEST_F(GuiTest, SystemWindowsAndThemes)
{
    CGui_Window* lpFirst = lpSystem->AddWindow(4, GWF_Popup | GWF_Hidden);
    CGui_Window* lpSecond = lpSystem->AddWindow(4, GWF_Popup | GWF_Hidden);
    // GetWindow goes by index, not by id; two windows have the indices 0 and 1.
    EXPECT_EQ(lpSystem->GetWindow(2), nullptr);
    // The ul picks the overload that takes an id. Of two windows with id 4 just the first goes,
    // whereas removing a child control by id takes all that match.
    EXPECT_EQ(lpSystem->RemoveWindow(4ul), Res_Ok);
    EXPECT_EQ(lpSystem->GetWindow(0), lpSecond);
    EXPECT_EQ(lpSystem->RemoveWindow(lpFirst), Res_Error);
    EXPECT_EQ(lpSystem->RemoveWindow(5ul), Res_Error);

    EXPECT_EQ(lpSystem->DeleteTheme(5), Res_Error);
    CGui_Theme* lpSecondTheme = lpSystem->AddTheme();
    // This deletes the fixture's lpTheme, which must not be used from here on. The later theme
    // moves down to index 0.
    EXPECT_EQ(lpSystem->DeleteTheme(0), Res_Ok);
    EXPECT_EQ(lpSystem->GetTheme(0), lpSecondTheme);
    EXPECT_EQ(lpSystem->GetTheme(1), nullptr);
}

TEST(GuiBitmapTest, DecodeTgaVariants)
{
    // Six different pixels, so that a swapped row, column or channel shows. The alphas 0x80 and
    // 0x00 must come through unchanged in the 32-bit forms.
    std::vector<unsigned long> kPixels = {0xFF102030, 0x80405060, 0xFF708090, 0x00A0B0C0, 0xFF000000, 0xFFFFFFFF};
    struct SCase
    {
        unsigned long dwBits;
        bool bTopDown, bRle;
    } kCases[] = {{32, false, false}, {32, true, false}, {24, false, false}, {32, false, true}, {24, true, true}};
    for (const SCase& c : kCases)
    {
        std::vector<unsigned char> kFile = MakeTga(3, 2, kPixels, c.dwBits, c.bTopDown, c.bRle);
        unsigned long dwWidth = 0, dwHeight = 0, *lpPixels = nullptr;
        ASSERT_EQ(DecodeTgaImage(kFile.data(), static_cast<unsigned long>(kFile.size()), &dwWidth, &dwHeight, &lpPixels),
                  Res_Ok);
        EXPECT_EQ(dwWidth, 3u);
        EXPECT_EQ(dwHeight, 2u);
        for (size_t i = 0; i < kPixels.size(); ++i)
        {
            // 24-bit files carry no alpha, and the decoder makes those pixels opaque.
            unsigned long dwExpected = c.dwBits == 24 ? (kPixels[i] | 0xFF000000) : kPixels[i];
            EXPECT_EQ(lpPixels[i], dwExpected) << i << " bits " << c.dwBits;
        }
        delete[] lpPixels;
    }

    // Damaged data is refused, never read past its end.
    std::vector<unsigned char> kGood = MakeTga(3, 2, kPixels);
    // One byte short, so the last pixel is incomplete.
    std::vector<unsigned char> kTruncated(kGood.begin(), kGood.end() - 1);
    std::vector<unsigned char> kBadType = kGood;
    kBadType[2] = 1;
    std::vector<unsigned char> kZeroWidth = kGood;
    // The high byte of the width is 0 already, so clearing the low byte makes the whole width 0.
    kZeroWidth[12] = 0;
    std::vector<unsigned char> kRleTruncated = MakeTga(3, 2, kPixels, 32, false, true);
    // A packet here has 5 bytes, a count and four channels. Cutting 3 leaves the last one with its
    // count and a single channel.
    kRleTruncated.resize(kRleTruncated.size() - 3);
    for (const std::vector<unsigned char>* lpFile : {&kTruncated, &kBadType, &kZeroWidth, &kRleTruncated})
    {
        unsigned long dwWidth = 0, dwHeight = 0, *lpPixels = nullptr;
        EXPECT_EQ(DecodeTgaImage(lpFile->data(), static_cast<unsigned long>(lpFile->size()), &dwWidth, &dwHeight,
                                 &lpPixels),
                  Res_Error);
        // On failure the pointer stays null, so there is nothing for the caller to free.
        EXPECT_EQ(lpPixels, nullptr);
    }
}

TEST(GuiBitmapTest, LoadAndRescale)
{
    // 100 x 50: the top row red, the rest blue.
    std::vector<unsigned long> kPixels(100 * 50, 0xFF0000FF);
    for (int x = 0; x < 100; ++x)
        kPixels[x] = 0xFFFF0000;
    std::vector<unsigned char> kFile = MakeTga(100, 50, kPixels);
    struct SCase
    {
        // 0xFFFFFFFF for a size means the size stored in the file; other values scale the image to
        // exactly that size.
        unsigned long dwWidth, dwHeight, dwExpectedWidth, dwExpectedHeight;
    } kCases[] = {{0xFFFFFFFF, 0xFFFFFFFF, 100, 50}, {50, 25, 50, 25}, {100, 25, 100, 25}, {100, 50, 100, 50}};
    for (const SCase& c : kCases)
    {
        CGui_Bitmap kBitmap;
        ASSERT_EQ(kBitmap.CreateFromImageData(kFile.data(), static_cast<unsigned long>(kFile.size()), L"test",
                                              c.dwWidth, c.dwHeight),
                  Res_Ok);
        EXPECT_EQ(kBitmap.GetWidth(), c.dwExpectedWidth);
        EXPECT_EQ(kBitmap.GetHeight(), c.dwExpectedHeight);
        BITMAP kInfo;
        // The size is asked of GDI as well, so the numbers kept by the wrapper are checked against
        // the real bitmap.
        ASSERT_TRUE(GetObjectW(kBitmap.GetHandle(), sizeof(kInfo), &kInfo));
        EXPECT_EQ(static_cast<unsigned long>(kInfo.bmWidth), c.dwExpectedWidth);
        EXPECT_EQ(kInfo.bmBitsPixel, 32);
        EXPECT_EQ(BitmapPixel(kBitmap, static_cast<int>(c.dwExpectedWidth / 2), static_cast<int>(c.dwExpectedHeight - 1)),
                  0x0000FFu);
        // At half height the top row stands for two source rows, red and blue, so its colour is
        // checked at full height alone.
        if (c.dwExpectedHeight == 50)
        {
            EXPECT_EQ(BitmapPixel(kBitmap, 10, 0), 0xFF0000u);
        }
    }
}

TEST(GuiBitmapTest, FailuresLeaveBitmapEmpty)
{
    CGui_Bitmap kBitmap;
    EXPECT_EQ(kBitmap.CreateFromFile(nullptr), Res_Error);
    // Windows does not allow < and > in file names, so this file cannot exist.
    EXPECT_EQ(kBitmap.CreateFromFile(L"textures\\no_such_<file>.tga"), Res_Error);
    EXPECT_EQ(kBitmap.GetHandle(), nullptr);
    EXPECT_EQ(kBitmap.GetWidth(), 0u);
    const unsigned char kGarbage[20] = {1, 2, 3};
    EXPECT_EQ(kBitmap.CreateFromImageData(kGarbage, sizeof(kGarbage), L"garbage", 0xFFFFFFFF, 0xFFFFFFFF), Res_Error);
    EXPECT_EQ(kBitmap.GetHandle(), nullptr);

    CGui_Bitmap kSource;
    ASSERT_EQ(kSource.Create(8, 8, 32), Res_Ok);
    // An empty size counts as success but makes no bitmap, so a caller has to look at the handle
    // and not just at the result.
    EXPECT_EQ(kBitmap.CreateFromBitmap(0, 0, kSource, 0), Res_Ok);
    EXPECT_EQ(kBitmap.GetHandle(), nullptr);
    EXPECT_EQ(kBitmap.CreateFromBitmap(4, 2, kSource, 0), Res_Ok);
    EXPECT_EQ(kBitmap.GetWidth(), 4u);
    EXPECT_EQ(kBitmap.GetHeight(), 2u);
    EXPECT_EQ(kBitmap.CreateBitmapFromTexture(nullptr), Res_Error);
}

TEST(LogTextTest, EscapeHtml)
{
    struct SCase
    {
        const wchar_t* lpText;
        // The size counts the terminator. With 6, "ab" leaves room for three characters, too few
        // for the five of the escaped ampersand, and the text ends there.
        unsigned long dwSize;
        const wchar_t* lpExpected;
    } kCases[] = {
        {L"plain.tga", 64, L"plain.tga"},
        {L"a<b>&c", 64, L"a&lt;b&gt;&amp;c"},
        {L"</span><script>", 64, L"&lt;/span&gt;&lt;script&gt;"},
        {L"ab&cd", 6, L"ab"},   // an entity that does not fit is left out whole
        {L"abcdef", 4, L"abc"}, // the terminator always fits
        {nullptr, 8, L""},
    };
    for (const SCase& c : kCases)
    {
        // As large as the biggest dwSize in the table; a new case with a larger one needs a larger
        // buffer.
        wchar_t szBuffer[64];
        // The return value is the length written, without the terminator.
        EXPECT_EQ(EscapeHtml(c.lpText, szBuffer, c.dwSize), wcslen(c.lpExpected));
        EXPECT_STREQ(szBuffer, c.lpExpected);
    }
}

TEST(GuiBitmapTest, FailedFileNameIsEscapedInLog)
{
    wchar_t szPath[MAX_PATH];
    GetTempPathW(MAX_PATH, szPath);
    wcscat(szPath, L"gui_bitmap_log.htm");
    CFile_Saver kSaver;
    ASSERT_EQ(kSaver.Save(szPath, 0), Res_Ok);
    // The global log is swapped for a private file. The check in between is an EXPECT, which does
    // not leave the function, so the old log is put back before kSaver goes away.
    CFile_Saver* lpPrevious = Log;
    Log = &kSaver;
    CGui_Bitmap kBitmap;
    EXPECT_EQ(kBitmap.CreateFromFile(L"textures\\missing_<b>&.tga"), Res_Error);
    Log = lpPrevious;
    // The file is opened below without sharing, which works only once the saver has let go of it.
    kSaver.Close();

    HANDLE hFile = CreateFileW(szPath, GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(hFile, INVALID_HANDLE_VALUE);
    char kBytes[8192] = {};
    DWORD dwRead = 0;
    // Two bytes are held back, so the zeroed buffer still ends in a null character.
    ReadFile(hFile, kBytes, sizeof(kBytes) - 2, &dwRead, nullptr);
    CloseHandle(hFile);
    DeleteFileW(szPath);
    // The log is UTF-16, two bytes to a character, hence the halved length.
    std::wstring kText(reinterpret_cast<const wchar_t*>(kBytes), dwRead / 2);
    EXPECT_NE(kText.find(L"Core::CGui_Bitmap: failed to load bitmap textures\\missing_&lt;b&gt;&amp;.tga"),
              std::wstring::npos);
    // The escaped text could stand beside a raw copy, so the raw form is looked for separately.
    EXPECT_EQ(kText.find(L"failed to load bitmap textures\\missing_<b>"), std::wstring::npos);
}
