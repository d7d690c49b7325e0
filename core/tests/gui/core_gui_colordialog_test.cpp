// The colour picker, opened from a host window and used the way a person
// would: real clicks, drags and keys from a second thread while the picker's
// own loop runs, the returned colour checked bit for bit, and the pictures
// read back from the bitmaps and from the painted windows.
#include <windows.h>

#include <gtest/gtest.h>

#include <math.h>
#include <string.h>

#include <functional>
#include <memory>

#include "core_gui.h"
#include "core_test_gui.h"

using namespace guitest;

namespace
{
// FindWindowW matches this text against the picker's caption. If the two differ, FindPicker runs
// into its timeout and the checks that the picker is gone pass without meaning.
const wchar_t* const kPickerTitle = L"Color Picker Dialog Window";

// Packs a colour as 0xRRGGBB and drops alpha. The channels are cut, not rounded, so (1.0, 0.5,
// 0.25) gives 0xFF7F3F, and the pictures have to be made the same way to match.
unsigned long Packed(const CMath_Color& c)
{
    auto b = [](float v) { return static_cast<unsigned long>(v * 255.0f) & 0xFF; };
    return (b(c.r) << 16) | (b(c.g) << 8) | b(c.b);
}

// Covers alpha too, and is stricter than comparing floats: 0.0 and -0.0 count as different.
bool SameBits(const CMath_Color& a, const CMath_Color& b) { return memcmp(&a, &b, sizeof(CMath_Color)) == 0; }

// Polls until a window with the picker's class and title is visible. After a timeout it returns
// what the last look found, which is null or a window that is not yet visible.
HWND FindPicker(DWORD dwTimeout = 8000)
{
    HWND hPicker = nullptr;
    WaitUntil([&]() { return (hPicker = FindWindowW(gszGuiWindowClass, kPickerTitle)) && IsWindowVisible(hPicker); },
              dwTimeout);
    return hPicker;
}

// Goes from the control ID to its window and from there to its object. The cast is unchecked, so T
// has to be the class the control was created with.
template <class T> T* ControlOf(HWND hPicker, int iID)
{
    return static_cast<T*>(CGui_Window::GetWindowFromHwnd(GetDlgItem(hPicker, iID)));
}

// Turns a point inside a control into the screen coordinates that the input helpers take.
POINT At(HWND hPicker, int iID, int x, int y) { return ClientToScreenPoint(GetDlgItem(hPicker, iID), x, y); }

// The preview's colour, read from the driver thread once the picker is quiet.
CMath_Color Preview(HWND hPicker)
{
    // This thread runs no message loop for the picker, so it can only wait while the other thread
    // handles the input.
    Sleep(150);
    CGui_ColorButton* lpPreview = ControlOf<CGui_ColorButton>(hPicker, GCP_Preview);
    // A colour of -1 in all channels stands for a missing preview control.
    return lpPreview ? lpPreview->GetColor() : CMath_Color(-1.0f, -1.0f, -1.0f, -1.0f);
}

// The preview once it no longer shows `kBefore` (a busy machine takes a
// while to deliver real input), at most 5 s later.
CMath_Color ChangedPreview(HWND hPicker, const CMath_Color& kBefore)
{
    auto same = [](const CMath_Color& a, const CMath_Color& b) {
        return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
    };
    // Each poll includes the 150 ms pause in Preview. If nothing changes, the old colour is
    // returned and the caller's own checks report it.
    WaitUntil([&]() { return !same(Preview(hPicker), kBefore); }, 5000);
    return Preview(hPicker);
}

// The pause after the click lets the picker's thread handle it before the driver takes its next
// step.
void ClickControl(HWND hPicker, int iID, int x, int y)
{
    Click(At(hPicker, iID, x, y));
    Sleep(150);
}

// Drags the handle of a slider by dx pixels with real input.
void DragSlider(HWND hPicker, int iID, int dx)
{
    CGui_Slider* lpSlider = ControlOf<CGui_Slider>(hPicker, iID);
    // Works out where the handle stands for the slider's present value, so the press hits it
    // whatever was set before.
    int x = lpSlider->HandleOffset(lpSlider->GetDataUpper()) + 1 + lpSlider->GetBorder();
    POINT kFrom = At(hPicker, iID, x, 10);
    Press(kFrom);
    Sleep(60);
    // Moves in six steps with pauses, so the slider sees a drag and not one jump. Multiplying
    // before dividing makes the last step land exactly on dx: 60 gives 10, 20 up to 60, and -40
    // gives -6, -13, -20, -26, -33, -40.
    for (int i = 1; i <= 6; ++i)
    {
        MoveTo(POINT{kFrom.x + dx * i / 6, kFrom.y});
        Sleep(40);
    }
    Release(POINT{kFrom.x + dx, kFrom.y});
    Sleep(150);
}

// Clears an edit and types a number followed by Enter.
void TypeInto(HWND hPicker, int iID, const wchar_t* lpText)
{
    // The click gives the edit the keyboard focus that the following keys need.
    ClickControl(hPicker, iID, 50, 10);
    // With the caret at the end, eight backspaces clear up to eight characters; a longer text
    // would keep its beginning.
    Tap(VK_END);
    for (int i = 0; i < 8; ++i)
        Tap(VK_BACK);
    Type(lpText);
    Tap(VK_RETURN);
    Sleep(150);
}

// RGBToHSV stores the hue in the r member of its result. The hue runs from 0 to 1, with red at 0
// and cyan at 0.5.
float HueOf(const CMath_Color& c)
{
    CMath_Color kHsv;
    RGBToHSV(c, kHsv);
    return kHsv.r;
}

// Runs the modal picker against one host window shared by the whole suite. A test therefore has to
// leave that window enabled and without a picker for the next one.
class GuiColorPicker : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { slpHost = new CHost(60, 60, 320, 200); }
    static void TearDownTestSuite()
    {
        delete slpHost;
        slpHost = nullptr;
    }

    // Runs the picker while kDrive works it from a second thread; a picker
    // the driver left open is cancelled so the test cannot hang.
    static CMath_Color Run(CMath_Color kInitial, const std::function<void(HWND)>& kDrive)
    {
        // Real keys go to the foreground window, so the host is brought forward before the picker
        // opens.
        SetForegroundWindow(slpHost->Hwnd());
        // GetColorDialog keeps the calling thread busy in its own loop until the picker ends, so
        // the input has to come from another thread.
        CDriverThread kDriver([&]() {
            // The picker shows before its controls exist; the parent is
            // disabled once they are made.
            HWND hPicker = FindPicker();
            WaitUntil([]() { return !IsWindowEnabled(slpHost->Hwnd()); }, 8000);
            Sleep(100);
            if (hPicker)
                kDrive(hPicker);
            // A picker that was never found leaves hPicker null. IsWindow is false for null, so
            // the thread ends at once instead of waiting 3 s.
            if (WaitUntil([&]() { return !IsWindow(hPicker); }, 3000))
                return;
            // Posted and not sent, so the driver thread does not wait for the picker's thread to
            // answer.
            PostMessageW(hPicker, GWM_ColorPickerClosed, 0, 0);
        });
        CMath_Color kResult = GetColorDialog(slpHost->lpWindow, kInitial, 0);
        // The driver works with references to locals of this call and of the test, so it has to
        // finish before they go away.
        EXPECT_TRUE(kDriver.Join());
        return kResult;
    }

    static CHost* slpHost;
};
CHost* GuiColorPicker::slpHost = nullptr;
} // namespace

TEST_F(GuiColorPicker, SwatchClickAndOkGivesPureRedAndThePicturesMatchTheFormulas)
{
    // Filled by the driver thread and checked after Run has joined it. The counts start at -1 so
    // that a driver that never found the picker fails the comparisons with 0.
    struct SSeen
    {
        int iFieldMismatches = -1, iSwatchMismatches = -1;
        bool bParentDisabled = false;
        RECT kWindow{};
        int iClientHeight = 0;
    } kSeen;
    CMath_Color kResult = Run(CMath_Color(0.1f, 0.2f, 0.3f, 0.5f), [&](HWND hPicker) {
        Sleep(300);
        kSeen.bParentDisabled = !IsWindowEnabled(slpHost->Hwnd());
        GetWindowRect(hPicker, &kSeen.kWindow);
        RECT kClient;
        GetClientRect(hPicker, &kClient);
        kSeen.iClientHeight = kClient.bottom;
        // The field as painted, away from its border and the marker.
        HWND hField = GetDlgItem(hPicker, GCP_Field);
        // Samples the painted field in steps of 13 and 17 pixels; each comparison adds 1 for a
        // mismatch.
        kSeen.iFieldMismatches = 0;
        for (int y = 8; y < 248; y += 17)
            for (int x = 8; x < 248; x += 13)
                kSeen.iFieldMismatches += WindowPixel(hField, x, y) != Packed(ColorFieldColor(x, y));
        // Every swatch at its centre.
        HWND hSwatches = GetDlgItem(hPicker, GCP_Swatches);
        // The cells are 16 x 16 pixels, so the centre of column 1, row 2 is at (24, 40).
        kSeen.iSwatchMismatches = 0;
        for (int w = 0; w < 16; ++w)
            for (int c = 0; c < 32; ++c)
                kSeen.iSwatchMismatches +=
                    WindowPixel(hSwatches, c * 16 + 8, w * 16 + 8) != Packed(ColorSwatchColor(c, w));
        // Column 0 of row 8 is the pure red swatch, at (8, 136).
        ClickControl(hPicker, GCP_Swatches, 0 * 16 + 8, 8 * 16 + 8);
        ClickControl(hPicker, GCP_Ok, 60, 15);
    });
    // Alpha is 1 here although the picker was opened with 0.5, so choosing a swatch also makes the
    // colour opaque.
    EXPECT_TRUE(SameBits(kResult, CMath_Color(1.0f, 0.0f, 0.0f, 1.0f)))
        << kResult.r << " " << kResult.g << " " << kResult.b << " " << kResult.a;
    EXPECT_TRUE(kSeen.bParentDisabled);
    EXPECT_EQ(kSeen.iFieldMismatches, 0);
    EXPECT_EQ(kSeen.iSwatchMismatches, 0);
    EXPECT_EQ(kSeen.kWindow.right - kSeen.kWindow.left, 790);
    EXPECT_EQ(kSeen.kWindow.bottom - kSeen.kWindow.top, 500);
    // After the call the host takes input again and no picker window is left.
    EXPECT_TRUE(IsWindowEnabled(slpHost->Hwnd()));
    EXPECT_EQ(FindWindowW(gszGuiWindowClass, kPickerTitle), nullptr);
}

TEST_F(GuiColorPicker, SlidersThenCancelGiveBackTheInitialColourBitForBit)
{
    // These values are not multiples of 1 / 255, so a picker that passed them through bytes on the
    // way back would change their bits.
    CMath_Color kInitial(0.123457f, 0.654321f, 0.999f, 0.3333f);
    bool bMoved = false, bDisabled = false;
    CMath_Color kResult = Run(kInitial, [&](HWND hPicker) {
        DragSlider(hPicker, 12, 60);
        DragSlider(hPicker, 15, -40);
        // Proves that the drags really changed the colour; otherwise a Cancel that restored
        // nothing would pass as well.
        bMoved = !SameBits(Preview(hPicker), kInitial);
        bDisabled = !IsWindowEnabled(slpHost->Hwnd());
        ClickControl(hPicker, GCP_Cancel, 60, 15);
    });
    EXPECT_TRUE(bMoved);
    EXPECT_TRUE(bDisabled);
    EXPECT_TRUE(SameBits(kResult, kInitial));
    EXPECT_TRUE(IsWindowEnabled(slpHost->Hwnd()));
    EXPECT_EQ(FindWindowW(gszGuiWindowClass, kPickerTitle), nullptr);
}

TEST_F(GuiColorPicker, FieldClicksEditsAndTheValueSliderAsAUserSeesThem)
{
    // Holds one colour per step, because the preview is overwritten by the next step and the
    // checks run after the picker has closed.
    struct SSeen
    {
        CMath_Color kValueSlid, kTop, kRight, kCentre, kRedTyped, kHueTyped;
        std::wstring kRedText;
    } kSeen;
    CMath_Color kResult = Run(CMath_Color(0.2f, 0.4f, 0.6f, 0.25f), [&](HWND hPicker) {
        // Every step changes the preview.
        CMath_Color kLast = Preview(hPicker);
        DragSlider(hPicker, 17, -30);
        // kLast holds the colour before the step, which is how ChangedPreview knows that the new
        // input has arrived.
        kLast = kSeen.kValueSlid = ChangedPreview(hPicker, kLast);
        // In the field the hue is the angle around the centre, starting with red at the top, and
        // the value grows outwards. The top centre is red, the middle of the right edge is a
        // quarter turn on at hue 0.25, and the centre is nearly black.
        ClickControl(hPicker, GCP_Field, 128, 0);
        kLast = kSeen.kTop = ChangedPreview(hPicker, kLast);
        ClickControl(hPicker, GCP_Field, 255, 128);
        kLast = kSeen.kRight = ChangedPreview(hPicker, kLast);
        ClickControl(hPicker, GCP_Field, 128, 128);
        kLast = kSeen.kCentre = ChangedPreview(hPicker, kLast);
        // 300 is above the channel's 255, so red must stop at 1.0 and the edit must correct its
        // own text to 255.
        TypeInto(hPicker, 22, L"300");
        kLast = kSeen.kRedTyped = ChangedPreview(hPicker, kLast);
        // The text is awaited on its own because the preview can change before the edit has been
        // rewritten.
        WaitUntil([&]() { return std::wstring(ControlOf<CGui_Edit>(hPicker, 22)->GetText()) == L"255"; }, 5000);
        kSeen.kRedText = ControlOf<CGui_Edit>(hPicker, 22)->GetText();
        // The swatch may give the colour already shown; the typed hue
        // is awaited itself.
        ClickControl(hPicker, GCP_Swatches, 8, 8 * 16 + 8);
        // The hue edit takes percent, so 50 means 0.5. Starting from the fully saturated red of
        // the swatch, that gives cyan, (0, 1, 1).
        TypeInto(hPicker, 25, L"50");
        WaitUntil([&]() { return fabsf(HueOf(Preview(hPicker)) - 0.5f) < 0.01f; }, 5000);
        kSeen.kHueTyped = Preview(hPicker);
        ClickControl(hPicker, GCP_Ok, 60, 15);
    });
    // The picker was opened with alpha 0.25, but moving the value slider makes the colour opaque.
    EXPECT_EQ(kSeen.kValueSlid.a, 1.0f);
    EXPECT_EQ(kSeen.kTop.r, 1.0f);
    EXPECT_LT(kSeen.kTop.g, 0.01f);
    EXPECT_EQ(kSeen.kTop.b, 0.0f);
    EXPECT_NEAR(HueOf(kSeen.kRight), 0.25f, 0.01f);
    EXPECT_LT(kSeen.kCentre.r + kSeen.kCentre.g + kSeen.kCentre.b, 0.03f);
    EXPECT_EQ(kSeen.kRedTyped.r, 1.0f);
    EXPECT_EQ(kSeen.kRedText, L"255");
    EXPECT_NEAR(HueOf(kSeen.kHueTyped), 0.5f, 0.01f);
    EXPECT_NEAR(kSeen.kHueTyped.r, 0.0f, 0.01f);
    EXPECT_NEAR(kSeen.kHueTyped.g, 1.0f, 0.01f);
    EXPECT_NEAR(kSeen.kHueTyped.b, 1.0f, 0.01f);
    // OK returns exactly the colour the preview last showed.
    EXPECT_TRUE(SameBits(kResult, kSeen.kHueTyped));
}

// The picker window closed with Alt+F4, and WM_QUIT during the call, both
// end the call as a Cancel (the loop used to spin for ever with the parent
// disabled); WM_QUIT reaches the caller's loop afterwards.
TEST_F(GuiColorPicker, ClosingTheWindowOrQuittingEndsTheCallAsCancel)
{
    CMath_Color kInitial(0.3f, 0.5f, 0.7f, 0.9f);
    CMath_Color kClosed = Run(kInitial, [&](HWND hPicker) {
        // Changes the colour first, so that ending as a Cancel has something to throw away.
        ClickControl(hPicker, GCP_Swatches, 100, 100);
        SetForegroundWindow(hPicker);
        Key(VK_MENU, false);
        Tap(VK_F4);
        // Lets Alt go again; a key left down would affect the input that follows.
        Key(VK_MENU, true);
    });
    EXPECT_TRUE(SameBits(kClosed, kInitial));
    EXPECT_TRUE(IsWindowEnabled(slpHost->Hwnd()));

    // Read here because inside the lambda it would give the ID of the driver thread.
    DWORD dwMainThread = GetCurrentThreadId();
    CMath_Color kQuit = Run(kInitial, [&](HWND hPicker) {
        ClickControl(hPicker, GCP_Swatches, 100, 100);
        PostThreadMessageW(dwMainThread, WM_QUIT, 7, 0);
    });
    EXPECT_TRUE(SameBits(kQuit, kInitial));
    MSG kMessage;
    // Takes the message out of the queue as well, so that it does not end a message loop in a
    // later test. The 7 shows that it is the one posted above.
    ASSERT_TRUE(PeekMessageW(&kMessage, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    EXPECT_EQ(kMessage.wParam, 7u);
    EXPECT_TRUE(IsWindowEnabled(slpHost->Hwnd()));
    EXPECT_EQ(FindWindowW(gszGuiWindowClass, kPickerTitle), nullptr);

    // Without a parent the call has to return on its own, as no driver is running. It gives opaque
    // black and not the initial colour.
    CMath_Color kNoParent = GetColorDialog(nullptr, kInitial, 0);
    EXPECT_TRUE(SameBits(kNoParent, CMath_Color(0.0f, 0.0f, 0.0f, 1.0f)));
}

// The picker's controls built without the modal loop: the table, the hidden
// rows, the colours, and the edit rules for text that is no plain number.
TEST_F(GuiColorPicker, ControlsAndEditRules)
{
    CMath_Color kEdited(0.5f, 0.25f, 0.75f, 0.5f);
    CGui_Window* lpPicker = slpHost->lpWindow->AddWindow(GCP_WindowID, 0x7801, GWF_ToolCaption);
    ASSERT_NE(lpPicker, nullptr);
    lpPicker->SetMessageFunction(ColorDialogMessageFunction, nullptr);
    lpPicker->SetPosition(100, 100, 790, 500);
    // The picker edits kEdited through this pointer, so it has to be removed before the variable
    // goes out of scope.
    lpPicker->SetUserData(&kEdited);
    std::unique_ptr<CGui_Bitmap[]> kBitmaps(new CGui_Bitmap[GCP_NumBitmaps]);
    ASSERT_EQ(CreateColorDialogBitmaps(kBitmaps.get()), Res_Ok);
    ASSERT_EQ(CreateColorDialogControls(lpPicker, kBitmaps.get()), Res_Ok);
    PumpIdle();

    for (unsigned long dwID = 0; dwID <= 34; ++dwID)
        ASSERT_NE(lpPicker->GetControl(dwID), nullptr) << dwID;
    uint32_t dwBits[3];
    CMath_Color kBack = lpPicker->GetControl(22)->GetBackColor();
    // memcpy reads the bits of the floats without breaking the aliasing rules. Comparing bits
    // catches a difference in the last place that a tolerance would hide.
    memcpy(&dwBits[0], &kBack.r, 4), memcpy(&dwBits[1], &kBack.g, 4), memcpy(&dwBits[2], &kBack.b, 4);
    EXPECT_EQ(dwBits[0], 0x3F4BCBCDu);
    EXPECT_EQ(dwBits[1], 0x3F4DCDCFu);
    EXPECT_EQ(dwBits[2], 0x3F52D2D4u);
    EXPECT_EQ(kBack.a, 0.0f);
    // A hidden control still exists and can be found by its ID; it merely has no width or no
    // height.
    EXPECT_EQ(lpPicker->GetControl(28)->GetWidth(), 0);
    EXPECT_EQ(lpPicker->GetControl(18)->GetHeight(), 0);
    EXPECT_EQ(lpPicker->GetControl(13)->GetX(), 10);
    EXPECT_EQ(lpPicker->GetControl(13)->GetY(), 316);
    EXPECT_EQ(lpPicker->GetControl(GCP_Ok)->GetY(), lpPicker->GetHeight() - 35);
    // The displayed numbers are cut, not rounded: red 0.5 * 255 = 127.5 shows 127, and green 0.25
    // * 255 = 63.75 puts its slider at 63.
    EXPECT_STREQ(lpPicker->GetEdit(22)->GetText(), L"127");
    EXPECT_EQ(lpPicker->GetSlider(13)->GetDataUpper(), 63);

    // A null lpShown skips the check of the text. 51 lies within the range and gives 51 / 255 =
    // 0.2, while 1e40 is too large for a float and must still end at 1.0.
    struct SCase
    {
        const wchar_t* lpText;
        float fRed;
        const wchar_t* lpShown;
    } kCases[] = {{L"abc", 0.0f, L"0"}, {L"1e40", 1.0f, L"255"}, {L"-5", 0.0f, L"0"},
                  {L"", 0.0f, L"0"},    {L"51", 0.2f, nullptr},    {L"300", 1.0f, L"255"}};
    for (const SCase& k : kCases)
    {
        lpPicker->GetEdit(22)->SetText(k.lpText);
        // Tells the picker about the new text by hand. SendMessageW returns after the message has
        // been handled, so kEdited can be read at once.
        SendMessageW(lpPicker->GetHwnd(), GWM_Changed, 22, 0);
        EXPECT_FLOAT_EQ(kEdited.r, k.fRed) << k.lpText;
        if (k.lpShown)
        {
            EXPECT_STREQ(lpPicker->GetEdit(22)->GetText(), k.lpShown) << k.lpText;
        }
    }
    // Black through the hidden CMYK edit: 100 % black gives black.
    lpPicker->GetEdit(31)->SetText(L"100");
    SendMessageW(lpPicker->GetHwnd(), GWM_Changed, 31, 0);
    EXPECT_EQ(kEdited.r + kEdited.g + kEdited.b, 0.0f);

    // A missing control stops the updates.
    lpPicker->RemoveControlByID(20);
    EXPECT_NE(UpdateColorDialogControls(lpPicker, &kEdited), Res_Ok);
    CMath_Color kBefore = kEdited;
    lpPicker->GetEdit(22)->SetText(L"200");
    SendMessageW(lpPicker->GetHwnd(), GWM_Changed, 22, 0);
    // Edit 22 still exists, yet its change must not reach the colour while another control is
    // missing.
    EXPECT_TRUE(SameBits(kEdited, kBefore));
    // The host is shared with the other tests, and kEdited and the bitmaps are about to go out of
    // scope.
    slpHost->lpWindow->RemoveControlByAddress(lpPicker);
}

TEST_F(GuiColorPicker, BitmapsHoldTheFormulasPixelForPixel)
{
    auto Read = [](CGui_Bitmap& kBitmap, std::vector<unsigned long>& kPixels) {
        int w = static_cast<int>(kBitmap.GetWidth()), h = static_cast<int>(kBitmap.GetHeight());
        BITMAPINFO kInfo{};
        kInfo.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        kInfo.bmiHeader.biWidth = w;
        // A negative height asks for rows from top to bottom, so pixel (x, y) is at y * w + x.
        kInfo.bmiHeader.biHeight = -h;
        kInfo.bmiHeader.biPlanes = 1;
        kInfo.bmiHeader.biBitCount = 32;
        kPixels.assign(static_cast<size_t>(w) * h, 0);
        HDC hDC = GetDC(nullptr);
        GetDIBits(hDC, kBitmap.GetHandle(), 0, h, kPixels.data(), &kInfo, DIB_RGB_COLORS);
        ReleaseDC(nullptr, hDC);
        // Clears the unused top byte, which leaves 0xRRGGBB as Packed and ColorChannelPixel give
        // it.
        for (unsigned long& p : kPixels)
            p &= 0xFFFFFF;
    };
    std::vector<unsigned long> kPixels;
    for (int iChannel = 0; iChannel < 10; ++iChannel)
    {
        CGui_Bitmap kStrip;
        ASSERT_EQ(CreateChannelGradientBitmap(&kStrip, iChannel), Res_Ok);
        ASSERT_EQ(kStrip.GetWidth(), 256u);
        ASSERT_EQ(kStrip.GetHeight(), 24u);
        Read(kStrip, kPixels);
        // Mismatches are counted and reported once per strip, not once per pixel.
        int iWrong = 0;
        for (int y = 0; y < 24; ++y)
            for (int i = 0; i < 256; ++i)
                iWrong += kPixels[y * 256 + i] != ColorChannelPixel(iChannel, i);
        EXPECT_EQ(iWrong, 0) << iChannel;
    }
    // Fixed values, so that the formula is not checked only against itself. 200 is 0xC8 in the red
    // ramp; channel 6 falls in red, 255 - 55 = 200; channel 9 is a grey ramp with 17 = 0x11;
    // channel 3 begins at red.
    EXPECT_EQ(ColorChannelPixel(0, 200), 0xC80000u);
    EXPECT_EQ(ColorChannelPixel(6, 55), 0xC8FFFFu);
    EXPECT_EQ(ColorChannelPixel(9, 17), 0x111111u);
    EXPECT_EQ(ColorChannelPixel(3, 0), 0xFF0000u);

    CGui_Bitmap kField;
    ASSERT_EQ(CreateColorFieldBitmap(&kField), Res_Ok);
    Read(kField, kPixels);
    int iWrong = 0;
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x)
            iWrong += kPixels[y * 256 + x] != Packed(ColorFieldColor(x, y));
    EXPECT_EQ(iWrong, 0);
    EXPECT_EQ(kPixels[0 * 256 + 128] >> 16, 255u); // top centre: red at full value

    CGui_Bitmap kSwatches;
    ASSERT_EQ(CreateColorSwatchBitmap(&kSwatches), Res_Ok);
    ASSERT_EQ(kSwatches.GetWidth(), 512u);
    Read(kSwatches, kPixels);
    iWrong = 0;
    // Compares the inner 10 x 10 pixels of each 16 x 16 cell and leaves out its raised edge. A
    // bitmap row is 32 * 16 = 512 pixels long.
    for (int w = 0; w < 16; ++w)
        for (int c = 0; c < 32; ++c)
            for (int y = 3; y < 13; ++y)
                for (int x = 3; x < 13; ++x)
                    iWrong += kPixels[(w * 16 + y) * 512 + c * 16 + x] != Packed(ColorSwatchColor(c, w));
    EXPECT_EQ(iWrong, 0);
    // The raised edge differs from the cell's own colour on a dark cell.
    EXPECT_NE(kPixels[(0 * 16 + 0) * 512 + 0], Packed(ColorSwatchColor(0, 0)));
}
