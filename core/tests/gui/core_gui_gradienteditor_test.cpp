// The gradient editor on one shared window: a new gradient, inserting by a
// click on the strip (read back as pixels), selecting near a marker, dragging
// past a neighbour, the colour picker with greyscale, deleting every key,
// zero ranges, the files and the sample gradient.
#include <windows.h>

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "core_gui.h"
#include "core_gui_colordialog.h"
#include "core_gui_gradienteditor.h"
#include "core_test_files.h"
#include "core_test_gui.h"
#include "core_test_snapshot.h"

using namespace guitest;

namespace
{
typedef CGui_GradientEditor::Key SKey;

// Access to the protected mapping helpers.
struct SOpenEditor : CGui_GradientEditor
{
    using CGui_GradientEditor::_KeyToPixel;
    using CGui_GradientEditor::_PixelToKey;
    using CGui_GradientEditor::_InsertData;
};

int Channel(unsigned long c, int iShift) { return static_cast<int>((c >> iShift) & 0xFF); }
bool Near(unsigned long c, int r, int g, int b, int iTolerance = 4)
{
    return std::abs(Channel(c, 16) - r) <= iTolerance && std::abs(Channel(c, 8) - g) <= iTolerance &&
           std::abs(Channel(c, 0) - b) <= iTolerance;
}

// 700 x 120, insets left 200, right 21, top 20 (bottom 50 after sizing): the
// work area is 479 wide from x 200, times 0 ... 1 across it, px(t) = 200 +
// floor(479 t); the strip covers y 25 ... 39, the markers y 48 ... 67.
class GradientFixture : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        lpHost = new CHost(40, 300, 760, 200);
        lpEditor = lpHost->lpWindow->AddGradientEditor(13, 0xF801, 0);
        lpEditor->SetInsets(200, 21, 20, 0);
        lpEditor->SetClipLower(CMath_Vector2(0, -1000));
        lpEditor->SetClipUpper(CMath_Vector2(600, 1000));
        lpEditor->SetPosition(0, 0, 700, 120);
    }
    static void TearDownTestSuite()
    {
        delete lpHost;
        lpHost = nullptr;
    }
    // The host's recorder points at this test's list only while the test runs.
    void TearDown() override { lpHost->lpWindow->SetMessageFunction(nullptr, nullptr); }
    void SetUp() override
    {
        kNotes.Attach(lpHost->lpWindow);
        lpEditor->NewGradient();
        lpEditor->SetGreyscale(0);
        lpEditor->SetMaxRange(1.0f);
        lpEditor->SetLower(CMath_Vector2(0, -5));
        lpEditor->SetUpper(CMath_Vector2(1, 5));
        SetForegroundWindow(lpHost->Hwnd());
        kNotes.Clear();
        kNotes.Attach(lpHost->lpWindow);
    }
    static TArray<SKey>* Keys() { return lpEditor->GetGradient()->GetData(); }
    static void SetKey(unsigned long i, float t, float r, float g, float b, float a)
    {
        SKey* k = (*Keys())[i];
        k->fTime = t;
        k->fValue[0] = r;
        k->fValue[1] = g;
        k->fValue[2] = b;
        k->fValue[3] = a;
    }
    static int Px(float t) { return 200 + static_cast<int>(std::floor(479.0f * t)); }
    static POINT At(int x, int y) { return CHost::At(lpEditor, x, y); }
    static void ClickAt(int x, int y)
    {
        Click(At(x, y));
        PumpIdle();
    }
    static void Repaint()
    {
        SetCursorPos(1600, 100);
        lpEditor->ForceRedraw();
        PumpIdle();
    }
    // Clicks the swatch while a driver thread works the picker (or notes that
    // none came up within the wait); gives whether a picker was seen.
    static bool SwatchClick(const std::function<void(HWND)>& kDrive, DWORD dwWait = 8000)
    {
        bool bSeen = false;
        CDriverThread kDriver([&]() {
            HWND hPicker = nullptr;
            WaitUntil([&]() {
                return (hPicker = FindWindowW(gszGuiWindowClass, L"Color Picker Dialog Window")) &&
                       IsWindowVisible(hPicker);
            }, dwWait);
            if (!hPicker)
                return;
            bSeen = true;
            WaitUntil([]() { return !IsWindowEnabled(lpEditor->GetHwnd()); }, 8000);
            Sleep(200);
            kDrive(hPicker);
            if (!WaitUntil([&]() { return !IsWindow(hPicker); }, 3000))
                PostMessageW(hPicker, GWM_ColorPickerClosed, 0, 0);
        });
        Click(At(50, 40));
        PumpUntil([&]() { return false; }, dwWait < 3000 ? dwWait + 300 : 300);
        EXPECT_TRUE(kDriver.Join());
        PumpIdle();
        return bSeen;
    }

    static CHost* lpHost;
    static CGui_GradientEditor* lpEditor;
    SNotifications kNotes;
};
CHost* GradientFixture::lpHost = nullptr;
CGui_GradientEditor* GradientFixture::lpEditor = nullptr;
} // namespace

TEST_F(GradientFixture, ANewGradientHasTwoBlackTransparentKeysAndTheWorkAreaIsFiftyHigh)
{
    ASSERT_EQ(2u, Keys()->GetNumItems());
    for (unsigned long i = 0; i < 2; ++i)
    {
        EXPECT_EQ(static_cast<float>(i), (*Keys())[i]->fTime);
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(0.0f, (*Keys())[i]->fValue[c]);
    }
    EXPECT_EQ(0u, lpEditor->GetSelectedNode());
    EXPECT_EQ(50, lpEditor->GetBottomInset());
}

// Red (alpha 0) at 0 and blue (alpha 1) at 1; a click in the middle of the
// strip inserts a purple key of half alpha, drawn there; a click within ten
// pixels of it selects it; dragged past the blue key it becomes the last.
TEST_F(GradientFixture, ClickInsertsAnInterpolatedKeySelectsNearAMarkerAndADragReSorts)
{
    SetKey(0, 0.0f, 1, 0, 0, 0);
    SetKey(1, 1.0f, 0, 0, 1, 1);
    ClickAt(Px(0.5f), 32);
    ASSERT_EQ(3u, Keys()->GetNumItems());
    ASSERT_EQ(1u, lpEditor->GetSelectedNode());
    const SKey& k = *(*Keys())[1];
    EXPECT_NEAR(0.5f, k.fTime, 0.003f);
    EXPECT_NEAR(1.0f - k.fTime, k.fValue[0], 1e-5f);
    EXPECT_EQ(0.0f, k.fValue[1]);
    EXPECT_NEAR(k.fTime, k.fValue[2], 1e-5f);
    EXPECT_NEAR(k.fTime, k.fValue[3], 1e-5f);
    EXPECT_GE(kNotes.Count(GWM_Changed), 1);
    Repaint();
    {
        CSnapshot s(lpEditor->GetHwnd());
        // At the new key the strip is purple, half way to it from red a mix.
        EXPECT_TRUE(Near(s.At(Px(0.5f) + 1, 32), 127, 0, 127)) << std::hex << s.At(Px(0.5f) + 1, 32);
        EXPECT_TRUE(Near(s.At(Px(0.25f), 32), 191, 0, 63)) << std::hex << s.At(Px(0.25f), 32);
        EXPECT_TRUE(Near(s.At(Px(0.75f), 32), 63, 0, 191)) << std::hex << s.At(Px(0.75f), 32);
        // The selected marker is filled with its colour.
        EXPECT_TRUE(Near(s.At(Px(0.5f), 58), 127, 0, 127)) << std::hex << s.At(Px(0.5f), 58);
    }
    // Select key 0 by a click 8 pixels right of its marker: nothing inserted.
    ClickAt(Px(0.0f) + 8, 58);
    EXPECT_EQ(3u, Keys()->GetNumItems());
    EXPECT_EQ(0u, lpEditor->GetSelectedNode());
    // Drag the middle key from 0.5 past blue at 1.0.
    LeftDrag(At(Px(0.5f), 58), 250, 0);
    PumpIdle();
    ASSERT_EQ(3u, Keys()->GetNumItems());
    EXPECT_EQ(2u, lpEditor->GetSelectedNode());
    EXPECT_GT((*Keys())[2]->fTime, 1.0f);
    EXPECT_NEAR(0.5f, (*Keys())[2]->fValue[0], 0.01f);
    EXPECT_EQ(1.0f, (*Keys())[1]->fTime);
    EXPECT_EQ(1.0f, (*Keys())[1]->fValue[2]);
}

TEST_F(GradientFixture, GreyscalePickOfPureRedStoresItsLuminance)
{
    lpEditor->SetGreyscale(1);
    bool bSeen = SwatchClick([](HWND hPicker) {
        // The swatch grid's red cell, then Ok.
        Click(ClientToScreenPoint(GetDlgItem(hPicker, GCP_Swatches), 8, 8 * 16 + 8));
        Sleep(150);
        Click(ClientToScreenPoint(GetDlgItem(hPicker, GCP_Ok), 60, 15));
        Sleep(150);
    });
    ASSERT_TRUE(bSeen);
    const SKey& k = *(*Keys())[0];
    EXPECT_FLOAT_EQ(0.299f, k.fValue[0]);
    EXPECT_FLOAT_EQ(0.299f, k.fValue[1]);
    EXPECT_FLOAT_EQ(0.299f, k.fValue[2]);
    EXPECT_EQ(1.0f, k.fValue[3]);
    EXPECT_EQ(0.0f, (*Keys())[1]->fValue[0]);
    EXPECT_GE(kNotes.Count(GWM_Changed), 1);
    Repaint();
    CSnapshot s(lpEditor->GetHwnd());
    EXPECT_TRUE(Near(s.At(50, 40), 76, 76, 76, 1)) << std::hex << s.At(50, 40);
}

// With every key deleted key 0 is still "selected": the swatch is black, its
// text in (47, 80, 75), and a swatch click, a drag and Delete do nothing.
// Markers closer than their width overlap, the later over the earlier: the
// markers drawn are, pixel for pixel, those of drawing each marker in turn
// (filled, then bordered), with keys sharing a pixel, one pixel apart, apart
// by exactly a width and by more, and a selected (white-bordered) key.
TEST_F(GradientFixture, OverlappingMarkersLookAsIfDrawnOneAfterAnother)
{
    const int kColumns[] = {10, 10, 11, 13, 17, 22, 27, 37, 49, 50, 51, 52, 53, 60, 61, 70, 80, 95, 96, 97};
    const int n = static_cast<int>(sizeof(kColumns) / sizeof(kColumns[0]));
    lpEditor->GetGradient()->DeleteAll();
    for (int i = 0; i < n; ++i)
    {
        SKey* k = lpEditor->GetGradient()->Add();
        k->fTime = (static_cast<float>(kColumns[i]) + 0.5f) / 479.0f;
        k->fValue[0] = static_cast<float>(i) / static_cast<float>(n);
        k->fValue[1] = static_cast<float>(i % 3) / 2.0f;
        k->fValue[2] = 1.0f - static_cast<float>(i) / static_cast<float>(n);
        k->fValue[3] = 1.0f;
    }
    lpEditor->ClearSelection();
    ClickAt(Px((*Keys())[8]->fTime), 58); // selects key 8, white border
    ASSERT_EQ(8u, lpEditor->GetSelectedNode());
    Repaint();
    CSnapshot s(lpEditor->GetHwnd());
    // The reference: each marker drawn by the theme in key order.
    HDC hScreen = GetDC(nullptr);
    HDC hRef = CreateCompatibleDC(hScreen);
    HBITMAP hBitmap = CreateCompatibleBitmap(hScreen, 700, 20);
    HGDIOBJ hOld = SelectObject(hRef, hBitmap);
    CGui_Theme* lpTheme = lpEditor->GetTheme();
    for (int i = 0; i < n; ++i)
    {
        const SKey& k = *(*Keys())[static_cast<unsigned long>(i)];
        CMath_Color c(k.fValue[0], k.fValue[1], k.fValue[2], 1.0f);
        int x = Px(k.fTime) - 5;
        lpTheme->RenderGradient(hRef, 4, x, 0, 10, 20, &c, &c);
        lpTheme->RenderBorder(hRef, i == 8 ? 0x17800 : 0xF800, x, 0, 10, 20);
    }
    int iDiffering = 0, iCompared = 0;
    for (int x = 200; x < 320; ++x)
    {
        bool bCovered = false;
        for (int c : kColumns)
            bCovered = bCovered || (x >= 200 + c - 5 && x < 200 + c + 5);
        for (int y = 0; bCovered && y < 20; ++y, ++iCompared)
            iDiffering += s.At(x, 48 + y) != PixelOf(hRef, x, y) ? 1 : 0;
    }
    SelectObject(hRef, hOld);
    DeleteObject(hBitmap);
    DeleteDC(hRef);
    ReleaseDC(nullptr, hScreen);
    EXPECT_GT(iCompared, 1500);
    EXPECT_EQ(0, iDiffering);
}

TEST_F(GradientFixture, DeletingEveryKeyLeavesAnEmptyGradientThatStillDraws)
{
    SetKey(1, 1.0f, 0, 1, 0, 1);
    ClickAt(Px(1.0f), 58);
    ASSERT_EQ(1u, lpEditor->GetSelectedNode());
    Tap(VK_DELETE);
    PumpIdle();
    ASSERT_EQ(1u, Keys()->GetNumItems());
    EXPECT_EQ(0u, lpEditor->GetSelectedNode());
    Tap(VK_DELETE);
    PumpIdle();
    EXPECT_EQ(0u, Keys()->GetNumItems());
    EXPECT_EQ(0u, lpEditor->GetSelectedNode());
    EXPECT_EQ(nullptr, lpEditor->GetSelectedKey());
    Tap(VK_DELETE);
    PumpIdle();
    Repaint();
    {
        CSnapshot s(lpEditor->GetHwnd());
        EXPECT_EQ(Rgb(0, 0, 0), s.At(50, 40));
        int iText = 0;
        for (int y = 70; y < 90; ++y)
            for (int x = 10; x < 188; ++x)
                iText += s.At(x, y) == Rgb(47, 80, 75);
        EXPECT_GT(iText, 20);
        // The strip of an empty gradient is the zero colour up to the end.
        EXPECT_EQ(Rgb(0, 0, 0), s.At(Px(0.5f), 32));
    }
    EXPECT_FALSE(SwatchClick([](HWND) {}, 1500));
    LeftDrag(At(Px(0.5f), 90), 40, 0);
    PumpIdle();
    // The click inserted one key (zero colour), the drag moved that one.
    ASSERT_EQ(1u, Keys()->GetNumItems());
    EXPECT_EQ(0.0f, (*Keys())[0]->fValue[3]);
}

// A maximum range of 0 or an empty work area: an empty strip, no division.
TEST_F(GradientFixture, ZeroMaximumRangeOrWidthMapsToTheLeftEdge)
{
    SOpenEditor* lpOpen = static_cast<SOpenEditor*>(lpEditor);
    EXPECT_EQ(200 + 239, lpOpen->_KeyToPixel(0.5f));
    EXPECT_NEAR(0.5f, lpOpen->_PixelToKey(200 + 239), 0.002f);
    EXPECT_EQ(1.0f, lpOpen->_PixelToKey(5000));
    lpEditor->SetMaxRange(0.0f);
    EXPECT_EQ(200, lpOpen->_KeyToPixel(0.5f));
    EXPECT_EQ(0.0f, lpOpen->_PixelToKey(400));
    Repaint();
    {
        CSnapshot s(lpEditor->GetHwnd());
        EXPECT_EQ(Rgb(225, 225, 225), s.At(Px(0.93f), 32));
    }
    lpEditor->SetInsets(200, 600, 20, 50);
    EXPECT_EQ(200, lpOpen->_KeyToPixel(0.5f));
    Repaint();
    lpEditor->SetInsets(200, 21, 20, 50);
}

TEST_F(GradientFixture, FilesRoundTripAndBadFilesLoadTidyOrLeaveALogLine)
{
    CTestFiles kFiles;
    SetKey(0, 0.0f, 1, 0.5f, 0.25f, 1);
    SetKey(1, 2.5f, 0, 0, 1, 0.5f);
    std::wstring kPath = kFiles.Path(L"round.gradient");
    ASSERT_EQ(Res_Ok, lpEditor->SaveGradient(kPath.c_str()));
    lpEditor->NewGradient();
    ASSERT_EQ(Res_Ok, lpEditor->LoadGradient(kPath.c_str()));
    ASSERT_EQ(2u, Keys()->GetNumItems());
    EXPECT_EQ(2.5f, (*Keys())[1]->fTime);
    EXPECT_EQ(0.5f, (*Keys())[0]->fValue[1]);
    EXPECT_EQ(0.5f, (*Keys())[1]->fValue[3]);

    struct SCase
    {
        const char* lpName;
        const char* lpText;
        unsigned long dwKeys;
        const wchar_t* lpLog;
    };
    const SCase kCases[] = {
        {"garbled", "\x01\xff{{{ addnode", 0, nullptr},
        {"truncated", "{\r\naddnode: 0.5 1 0 0 1\r\naddnode: 0.2 0", 2, nullptr},
        {"empty", "{\r\n}\r\n", 0, nullptr},
        {"same time", "{\r\naddnode: 0.5 1 0 0 1\r\naddnode: 0.5 0 1 0 1\r\n}\r\n", 2, nullptr},
        {"unsorted", "{\r\naddnode: 0.9 1 0 0 1\r\naddnode: 0.1 0 1 0 1\r\naddnode: 0.5 0 0 1 1\r\n}\r\n", 3, nullptr},
        {"nan", "{\r\naddnode: nan 1 0 0 1\r\naddnode: 0.3 nan inf 0 1\r\n}\r\n", 1, L"colour values set to 0"},
    };
    CLogCapture kLog(L"gradient_files_log.txt");
    for (const SCase& c : kCases)
    {
        std::string s(c.lpText);
        std::wstring kFile = kFiles.WithBytes(L"bad.gradient", std::vector<unsigned char>(s.begin(), s.end()));
        EXPECT_EQ(Res_Ok, lpEditor->LoadGradient(kFile.c_str())) << c.lpName;
        EXPECT_EQ(c.dwKeys, Keys()->GetNumItems()) << c.lpName;
        for (unsigned long i = 0; i < Keys()->GetNumItems(); ++i)
        {
            EXPECT_TRUE(i == 0 || (*Keys())[i - 1]->fTime <= (*Keys())[i]->fTime) << c.lpName;
            for (int v = 0; v < 4; ++v)
                EXPECT_TRUE(std::isfinite((*Keys())[i]->fValue[v])) << c.lpName;
        }
        if (c.lpLog)
            EXPECT_NE(std::wstring::npos, kLog.Text().find(c.lpLog)) << c.lpName;
        // Inserting between the two keys of one time takes the earlier colour.
        if (std::string(c.lpName) == "same time")
        {
            lpEditor->SetLower(CMath_Vector2(0.5f, -5));
            lpEditor->SetUpper(CMath_Vector2(1.5f, 5));
            static_cast<SOpenEditor*>(lpEditor)->_InsertData(200);
            ASSERT_EQ(3u, Keys()->GetNumItems());
            EXPECT_EQ(0.5f, (*Keys())[2]->fTime);
            EXPECT_EQ(1.0f, (*Keys())[2]->fValue[0]);
            EXPECT_EQ(0.0f, (*Keys())[2]->fValue[1]);
            lpEditor->SetLower(CMath_Vector2(0, -5));
            lpEditor->SetUpper(CMath_Vector2(1, 5));
        }
        Repaint();
    }
    lpEditor->NewGradient();
    CLogCapture kMissingLog(L"gradient_missing_log.txt");
    EXPECT_EQ(Res_Error, lpEditor->LoadGradient(L"gamedata\\no such file.gradient"));
    EXPECT_EQ(2u, Keys()->GetNumItems());
    EXPECT_TRUE(kMissingLog.Contains(L"cannot read the gradient"));
}

// The sample in gamedata is what these clicks and this picker make: red at
// 0, dark blue at 1 dragged to 0.8, their mix inserted half way.
TEST_F(GradientFixture, TheMenuLoadsAndTheSampleIsWhatTheEditorWrites)
{
    CTestFiles kFiles;
    SetKey(0, 0.0f, 1, 0, 0, 1);
    SetKey(1, 1.0f, 0, 0, 0.5f, 1);
    ClickAt(Px(0.5f), 32);
    LeftDrag(At(Px(1.0f), 58), -(Px(1.0f) - Px(0.8f)), 0);
    PumpIdle();
    ASSERT_EQ(3u, Keys()->GetNumItems());
    wchar_t szFull[MAX_PATH] = L"";
    GetFullPathNameW(L"gamedata\\test_menu.gradient", MAX_PATH, szFull, nullptr);
    const std::wstring kPath = szFull;
    DeleteFileW(kPath.c_str());
    // Item 2 of the popup ("Load Gradient...", after "New Gradient"), and the file dialog answered.
    auto MenuChoice = [&](int iDowns, const wchar_t* lpTitle) {
        SFileDialogAnswerer kAnswer;
        kAnswer.lpTitle = lpTitle;
        kAnswer.kChoice = kPath;
        CDriverThread kThread([&kAnswer, iDowns]() {
            if (AnswerMenu(iDowns))
                SFileDialogAnswerer::Run(&kAnswer);
        });
        MoveTo(At(400, 90));
        SendMouse(MOUSEEVENTF_RIGHTDOWN);
        SendMouse(MOUSEEVENTF_RIGHTUP);
        PumpUntil([&]() { return kAnswer.bTyped && !FindWindowW(L"#32770", lpTitle); }, 20000);
        PumpIdle(200);
        InterlockedExchange(&kAnswer.bDone, 1);
        EXPECT_TRUE(kThread.Join(40000));
        PumpIdle();
        EXPECT_TRUE(kAnswer.bTyped);
        EXPECT_EQ(L"", kAnswer.kMessage);
    };
    ASSERT_EQ(Res_Ok, lpEditor->SaveGradient(kPath.c_str()));
    std::vector<unsigned char> kWritten = CTestFiles::Read(kPath);
    // KYR_WRITE_SAMPLES=1 makes the sample anew (copy it from build/run to data).
    if (GetEnvironmentVariableW(L"KYR_WRITE_SAMPLES", nullptr, 0))
        CopyFileW(kPath.c_str(), L"gamedata\\sample.gradient", FALSE);
    EXPECT_EQ(CTestFiles::Read(L"gamedata\\sample.gradient"), kWritten);
    lpEditor->NewGradient();
    kNotes.Clear();
    MenuChoice(2, L"Open File");
    ASSERT_EQ(3u, Keys()->GetNumItems());
    EXPECT_NEAR(0.8f, (*Keys())[2]->fTime, 0.003f);
    EXPECT_NEAR(0.5f, (*Keys())[1]->fValue[0], 0.01f);
    EXPECT_GE(kNotes.Count(GWM_Changed), 1);
    DeleteFileW(kPath.c_str());
}
