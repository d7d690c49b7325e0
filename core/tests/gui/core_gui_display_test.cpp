// Display controls on real windows: static panels, progress bars and meters,
// icon workspaces and image holders, text displays, statistics graphs and
// the tray icon. Pictures are read back from the window DC; texts are
// compared with the same text written by the test with the same font into a
// reference bitmap. One host window serves every test of this file.
#include <windows.h>

#include <math.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core_gui.h"
#include "core_test_fuzz.h"
#include "core_test_gui.h"

using namespace guitest;

namespace
{
// A 32-bit top-down copy of a DC's rectangle, pixels as 0xRRGGBB.
struct SImage
{
    int iWidth = 0, iHeight = 0;
    std::vector<unsigned long> kPixels;
    unsigned long At(int x, int y) const { return kPixels[static_cast<size_t>(y) * iWidth + x]; }
};

class CMemoryCanvas
{
public:
    CMemoryCanvas(int iW, int iH) : iWidth(iW), iHeight(iH)
    {
        BITMAPINFO kInfo{};
        kInfo.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        kInfo.bmiHeader.biWidth = iW;
        kInfo.bmiHeader.biHeight = -iH;
        kInfo.bmiHeader.biPlanes = 1;
        kInfo.bmiHeader.biBitCount = 32;
        kInfo.bmiHeader.biCompression = BI_RGB;
        hDC = CreateCompatibleDC(nullptr);
        hBitmap = CreateDIBSection(hDC, &kInfo, DIB_RGB_COLORS, reinterpret_cast<void**>(&lpBits), nullptr, 0);
        hOld = SelectObject(hDC, hBitmap);
    }
    ~CMemoryCanvas()
    {
        SelectObject(hDC, hOld);
        DeleteObject(hBitmap);
        DeleteDC(hDC);
    }
    CMemoryCanvas(const CMemoryCanvas&) = delete;
    CMemoryCanvas& operator=(const CMemoryCanvas&) = delete;

    void Fill(unsigned long dwRgb)
    {
        HBRUSH hBrush = CreateSolidBrush(RGB(dwRgb >> 16, (dwRgb >> 8) & 0xFF, dwRgb & 0xFF));
        RECT kRect{0, 0, iWidth, iHeight};
        FillRect(hDC, &kRect, hBrush);
        DeleteObject(hBrush);
    }
    SImage Image()
    {
        GdiFlush();
        SImage kImage;
        kImage.iWidth = iWidth;
        kImage.iHeight = iHeight;
        for (int i = 0; i < iWidth * iHeight; ++i)
            kImage.kPixels.push_back(lpBits[i] & 0xFFFFFF);
        return kImage;
    }

    HDC hDC;
    int iWidth, iHeight;

private:
    HBITMAP hBitmap;
    HGDIOBJ hOld;
    unsigned long* lpBits = nullptr;
};

// Paints a control now and reads its client area back from the window DC.
SImage Capture(CGui_Window* lpControl)
{
    lpControl->ForceRedraw();
    lpControl->RefreshSize();
    CMemoryCanvas kCanvas(lpControl->GetWidth(), lpControl->GetHeight());
    HDC hWindowDC = GetDC(lpControl->GetHwnd());
    BitBlt(kCanvas.hDC, 0, 0, kCanvas.iWidth, kCanvas.iHeight, hWindowDC, 0, 0, SRCCOPY);
    ReleaseDC(lpControl->GetHwnd(), hWindowDC);
    return kCanvas.Image();
}

// The text written with a font in a colour over a plain ground, as the
// controls write it.
SImage ReferenceText(int iWidth, int iHeight, unsigned long dwGround, CGui_Font* lpFont, const wchar_t* lpText,
                     unsigned long dwFlags, RECT kBox, unsigned long dwColor)
{
    CMemoryCanvas kCanvas(iWidth, iHeight);
    kCanvas.Fill(dwGround);
    unsigned long r = lpFont->GetRed(), g = lpFont->GetGreen(), b = lpFont->GetBlue();
    lpFont->SetColor(dwColor >> 16, (dwColor >> 8) & 0xFF, dwColor & 0xFF);
    lpFont->Write(kCanvas.hDC, lpText, dwFlags, kBox.left, kBox.top, kBox.right - kBox.left, kBox.bottom - kBox.top);
    lpFont->SetColor(r, g, b);
    return kCanvas.Image();
}

// Pixels of a rectangle that differ between two images.
int Differences(const SImage& a, const SImage& b, RECT r)
{
    int n = 0;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x)
            n += a.At(x, y) != b.At(x, y) ? 1 : 0;
    return n;
}

int CountColor(const SImage& a, RECT r, unsigned long dwColor)
{
    int n = 0;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x)
            n += a.At(x, y) == dwColor ? 1 : 0;
    return n;
}

bool Near(unsigned long a, unsigned long b, int iTolerance = 2)
{
    for (int s = 0; s < 24; s += 8)
        if (abs(static_cast<int>((a >> s) & 0xFF) - static_cast<int>((b >> s) & 0xFF)) > iTolerance)
            return false;
    return true;
}

CMath_Color Color(unsigned long r, unsigned long g, unsigned long b)
{
    return CMath_Color(r / 255.0f, g / 255.0f, b / 255.0f, 1.0f);
}

// The host window, shared by every test of this file (each top-level window
// is slow to destroy), with the big-icon atlas as the theme's bitmap 1.
class GuiDisplay : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        lpHost = new CHost(0, 0, 800, 600);
        lpHost->lpTheme->AddBitmap()->CreateFromFile(L"textures\\icons_big.tga", 0xFFFFFFFF, 0xFFFFFFFF);
    }
    static void TearDownTestSuite()
    {
        delete lpHost;
        lpHost = nullptr;
    }
    void SetUp() override
    {
        kNotes.Clear();
        kNotes.Attach(lpHost->lpWindow);
    }
    void TearDown() override
    {
        lpHost->lpWindow->RemoveAllControls();
        PumpIdle(20, 300);
    }
    CGui_Window* Host() { return lpHost->lpWindow; }
    CGui_Theme* Theme() { return lpHost->lpTheme; }

    static CHost* lpHost;
    SNotifications kNotes;
};
CHost* GuiDisplay::lpHost = nullptr;

const unsigned long kdwWhite = 0xFFFFFF;

// A file name in the temporary folder.
std::wstring TempFile(const wchar_t* lpName)
{
    wchar_t szPath[MAX_PATH];
    GetTempPathW(MAX_PATH, szPath);
    return std::wstring(szPath) + lpName;
}
} // namespace

// ---------------------------------------------------------------------------
// Static
// ---------------------------------------------------------------------------
namespace
{
CGui_Static* MakeStatic(CGui_Window* lpHostWindow)
{
    CGui_Static* lpStatic = lpHostWindow->AddStatic(5, GRF_BackColor, 0);
    lpStatic->SetBackColor(CMath_Color(1.0f, 1.0f, 1.0f, 1.0f));
    lpStatic->SetPosition(10, 10, 240, 80);
    return lpStatic;
}

CGui_Static::SParagraph* AddParagraph(CGui_Static* lpStatic, const wchar_t* lpText, CMath_Color kColor, int y)
{
    CGui_Static::SParagraph* p = lpStatic->AddParagraph();
    p->dwFont = 0;
    p->dwFlags = GRF_AlignLeft;
    p->kColor = kColor;
    p->kText = lpText;
    p->x = 10;
    p->y = y;
    p->iWidth = 200;
    p->iHeight = 20;
    return p;
}
} // namespace

TEST_F(GuiDisplay, StaticParagraphsSharingAFontDrawInTheirOwnColours)
{
    CGui_Static* lpStatic = MakeStatic(Host());
    lpStatic->AddFont(L"Arial", 16, 0);
    AddParagraph(lpStatic, L"Red words", Color(255, 0, 0), 10);
    AddParagraph(lpStatic, L"Blue words", Color(0, 0, 255), 40);
    EXPECT_EQ(lpStatic->GetParagraph(2), nullptr);
    ASSERT_NE(lpStatic->GetParagraph(1), nullptr);

    SImage kShot = Capture(lpStatic);
    CGui_Font* lpFont = lpStatic->GetFont(0);
    SImage kRed =
        ReferenceText(240, 80, kdwWhite, lpFont, L"Red words", GRF_AlignLeft, RECT{10, 10, 210, 30}, 0xFF0000);
    SImage kBlue =
        ReferenceText(240, 80, kdwWhite, lpFont, L"Blue words", GRF_AlignLeft, RECT{10, 40, 210, 60}, 0x0000FF);
    EXPECT_EQ(Differences(kShot, kRed, RECT{0, 0, 240, 35}), 0);
    EXPECT_EQ(Differences(kShot, kBlue, RECT{0, 36, 240, 80}), 0);
    EXPECT_GT(CountColor(kShot, RECT{0, 0, 240, 35}, 0xFF0000), 10);
    EXPECT_GT(CountColor(kShot, RECT{0, 36, 240, 80}, 0x0000FF), 10);

    // A paragraph whose font index has no font is skipped; without fonts
    // nothing but the ground is drawn.
    lpStatic->GetParagraph(0)->dwFont = 3;
    kShot = Capture(lpStatic);
    EXPECT_EQ(CountColor(kShot, RECT{0, 0, 240, 35}, kdwWhite), 240 * 35);
    lpStatic->ClearFonts();
    kShot = Capture(lpStatic);
    EXPECT_EQ(CountColor(kShot, RECT{0, 0, 240, 80}, kdwWhite), 240 * 80);
}

TEST_F(GuiDisplay, StaticDrawsOnlyItsFirstBitmapStretched)
{
    // Two own pictures: 2 x 1 red | blue, and a plain green one.
    const unsigned long kSplit[2] = {0xFFFF0000, 0xFF0000FF};
    const unsigned long kGreen[4] = {0xFF00FF00, 0xFF00FF00, 0xFF00FF00, 0xFF00FF00};
    ASSERT_EQ(SaveTgaImage(TempFile(L"display_split.tga").c_str(), 2, 1, kSplit), Res_Ok);
    ASSERT_EQ(SaveTgaImage(TempFile(L"display_green.tga").c_str(), 2, 2, kGreen), Res_Ok);
    CGui_Static* lpStatic = MakeStatic(Host());
    lpStatic->AddBitmap(TempFile(L"display_split.tga").c_str());
    lpStatic->AddBitmap(TempFile(L"display_green.tga").c_str());
    ASSERT_NE(lpStatic->GetBitmap(1), nullptr);
    EXPECT_EQ(lpStatic->GetBitmap(1)->GetWidth(), 2u);

    SImage kShot = Capture(lpStatic);
    EXPECT_EQ(kShot.At(20, 5), 0xFF0000u);
    EXPECT_EQ(kShot.At(100, 70), 0xFF0000u);
    EXPECT_EQ(kShot.At(140, 5), 0x0000FFu);
    EXPECT_EQ(kShot.At(230, 70), 0x0000FFu);
    EXPECT_EQ(CountColor(kShot, RECT{0, 0, 240, 80}, 0x00FF00), 0);
    DeleteFileW(TempFile(L"display_split.tga").c_str());
    DeleteFileW(TempFile(L"display_green.tga").c_str());
}

TEST_F(GuiDisplay, StaticBitmapsThatCannotBeReadAreLoggedAndLeftOut)
{
    const unsigned char kTruncated[10] = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0};
    HANDLE hFile =
        CreateFileW(TempFile(L"display_cut.tga").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD dwWritten = 0;
    WriteFile(hFile, kTruncated, sizeof(kTruncated), &dwWritten, nullptr);
    CloseHandle(hFile);
    hFile = CreateFileW(TempFile(L"display_words.tga").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    const char kWords[] = "these are words, not a picture of any kind at all";
    WriteFile(hFile, kWords, sizeof(kWords), &dwWritten, nullptr);
    CloseHandle(hFile);
    CGui_Static* lpStatic = MakeStatic(Host());
    {
        CLogCapture kLog(L"display_static_log.htm");
        lpStatic->AddBitmap(L"textures\\no_such_picture.tga");
        lpStatic->AddBitmap(TempFile(L"display_cut.tga").c_str());
        lpStatic->AddBitmap(TempFile(L"display_words.tga").c_str());
        std::wstring kText = kLog.Text();
        EXPECT_NE(kText.find(L"Core::CGui_Bitmap: failed to load bitmap textures\\no_such_picture.tga"),
                  std::wstring::npos)
            << kText;
        EXPECT_NE(kText.find(TempFile(L"display_cut.tga").c_str()), std::wstring::npos) << kText;
        EXPECT_NE(kText.find(TempFile(L"display_words.tga").c_str()), std::wstring::npos) << kText;
    }
    EXPECT_EQ(lpStatic->GetBitmap(0)->GetHandle(), nullptr);
    SImage kShot = Capture(lpStatic);
    EXPECT_EQ(CountColor(kShot, RECT{0, 0, 240, 80}, kdwWhite), 240 * 80);
    DeleteFileW(TempFile(L"display_cut.tga").c_str());
    DeleteFileW(TempFile(L"display_words.tga").c_str());
}

TEST_F(GuiDisplay, StaticReportsAReleaseOverIt)
{
    CGui_Static* lpStatic = MakeStatic(Host());
    Click(CHost::At(lpStatic, 100, 40));
    PumpUntil([&]() { return kNotes.Count(GWM_Click) > 0; }, 1500);
    ASSERT_EQ(kNotes.Count(GWM_Click), 1);
    EXPECT_EQ(kNotes.kEntries.back().qwParam, 5u);
}

// ---------------------------------------------------------------------------
// Progress bar and meter
// ---------------------------------------------------------------------------
TEST_F(GuiDisplay, ProgressClampsAndDrawsItsBar)
{
    CGui_Progress* lpBar = Host()->AddProgress(6, GRF_BackColor, GPF_NoText);
    lpBar->SetBackColor(CMath_Color(1.0f, 1.0f, 1.0f, 1.0f));
    lpBar->SetBarColor(Color(0, 0, 0));
    lpBar->SetPosition(10, 10, 202, 24);
    struct SCase
    {
        float fValue, fStored;
        int iBar; // floor(200 x stored)
    } kCases[] = {
        {1.7f, 1.0f, 200},    {-0.2f, 0.0f, 0},   {NAN, 0.0f, 0},     {INFINITY, 1.0f, 200},
        {-INFINITY, 0.0f, 0}, {0.25f, 0.25f, 50}, {1e30f, 1.0f, 200},
    };
    for (const SCase& c : kCases)
    {
        lpBar->SetPercentage(c.fValue);
        EXPECT_EQ(lpBar->GetPercentage(), c.fStored) << c.fValue;
        EXPECT_EQ(lpBar->GetBarWidth(), c.iBar) << c.fValue;
        SImage kShot = Capture(lpBar);
        int iDark = CountColor(kShot, RECT{0, 12, 202, 13}, 0x000000);
        // The bar is filled from x = 1 up to its right end.
        EXPECT_NEAR(iDark, c.iBar > 0 ? c.iBar - 1 : 0, 1) << c.fValue;
        if (c.iBar > 2)
        {
            EXPECT_EQ(kShot.At(1, 12), 0u);
            EXPECT_EQ(kShot.At(c.iBar - 2, 12), 0u);
        }
        EXPECT_EQ(kShot.At(201, 12), kdwWhite) << c.fValue;
        EXPECT_EQ(CountColor(kShot, RECT{0, 0, 202, 1}, kdwWhite), 202) << c.fValue;
    }
}

TEST_F(GuiDisplay, ProgressWritesCaptionAndPercentage)
{
    // The bar in the ground colour, so the picture is the ground and the text.
    CGui_Progress* lpBar = Host()->AddProgress(6, GRF_BackColor, 0);
    lpBar->SetBackColor(CMath_Color(1.0f, 1.0f, 1.0f, 1.0f));
    lpBar->SetBarColor(CMath_Color(1.0f, 1.0f, 1.0f, 1.0f));
    lpBar->SetTextColor(Color(0, 0, 128));
    lpBar->SetPosition(10, 10, 240, 24);
    lpBar->SetText(L"Loading");
    lpBar->SetPercentage(0.456f);
    SImage kShot = Capture(lpBar);
    SImage kWanted = ReferenceText(240, 24, kdwWhite, Theme()->GetFont(0), L"Loading 45.6%", GRF_BackColor,
                                   RECT{0, 0, 240, 24}, 0x000080);
    EXPECT_EQ(Differences(kShot, kWanted, RECT{0, 0, 240, 24}), 0);
    EXPECT_GT(CountColor(kShot, RECT{0, 0, 240, 24}, 0x000080), 10);

    CGui_Progress* lpSilent = Host()->AddProgress(7, GRF_BackColor, GPF_NoText);
    lpSilent->SetBackColor(CMath_Color(1.0f, 1.0f, 1.0f, 1.0f));
    lpSilent->SetBarColor(CMath_Color(1.0f, 1.0f, 1.0f, 1.0f));
    lpSilent->SetPosition(10, 50, 240, 24);
    lpSilent->SetText(L"Loading");
    lpSilent->SetPercentage(0.456f);
    kShot = Capture(lpSilent);
    EXPECT_EQ(CountColor(kShot, RECT{0, 0, 240, 24}, kdwWhite), 240 * 24);
}

namespace
{
CGui_Meter* MakeMeter(CGui_Window* lpHostWindow, int iMin, int iMax, int iCurrent)
{
    CGui_Meter* lpMeter = lpHostWindow->AddMeter(8, 0, 0);
    lpMeter->SetTextColor(Color(0, 0, 0));
    lpMeter->SetPosition(10, 100, 200, 60);
    lpMeter->SetMinRange(iMin);
    lpMeter->SetMaxRange(iMax);
    lpMeter->SetCurrent(iCurrent);
    return lpMeter;
}

const unsigned long kdwMeterBar = 0xC0C0C0, kdwMeterGround = 0xE1E1E1;
} // namespace

TEST_F(GuiDisplay, MeterFillsItsFractionAndWritesTheValue)
{
    CGui_Meter* lpMeter = MakeMeter(Host(), 0, 200, 50);
    EXPECT_FLOAT_EQ(lpMeter->GetFraction(), 0.25f);
    SImage kShot = Capture(lpMeter);
    // The bar row y = 38 below the text: filled to 50 = a quarter of 200.
    EXPECT_EQ(kShot.At(2, 38), kdwMeterBar);
    EXPECT_EQ(kShot.At(47, 38), kdwMeterBar);
    EXPECT_EQ(kShot.At(52, 38), kdwMeterGround);
    EXPECT_EQ(kShot.At(150, 50), kdwMeterGround);
    EXPECT_EQ(kShot.At(150, 10), kdwMeterBar); // title area
    SImage kText = ReferenceText(200, 60, kdwMeterGround, Theme()->GetFont(7), L"50/200", 0, RECT{0, 20, 200, 40}, 0);
    EXPECT_EQ(Differences(kShot, kText, RECT{55, 21, 195, 39}), 0);
    EXPECT_GT(CountColor(kShot, RECT{55, 21, 195, 39}, 0), 5);

    // Below the minimum: an empty bar and the raw value.
    lpMeter->SetCurrent(-30);
    kShot = Capture(lpMeter);
    EXPECT_EQ(kShot.At(5, 38), kdwMeterGround);
    kText = ReferenceText(200, 60, kdwMeterGround, Theme()->GetFont(7), L"-30/200", 0, RECT{0, 20, 200, 40}, 0);
    EXPECT_EQ(Differences(kShot, kText, RECT{2, 21, 198, 39}), 0);

    // An empty range: empty bar, full above it; huge values stay defined.
    struct SCase
    {
        int iMin, iMax, iCurrent;
        float fFraction;
    } kCases[] = {{5, 5, 5, 0.0f},
                  {5, 5, 9, 1.0f},
                  {5, 5, 1, 0.0f},
                  {INT_MIN, INT_MAX, INT_MAX, 1.0f},
                  {INT_MAX, INT_MIN, 0, 0.5f}};
    for (const SCase& c : kCases)
    {
        lpMeter->SetMinRange(c.iMin);
        lpMeter->SetMaxRange(c.iMax);
        lpMeter->SetCurrent(c.iCurrent);
        EXPECT_FLOAT_EQ(lpMeter->GetFraction(), c.fFraction) << c.iMin << " " << c.iMax << " " << c.iCurrent;
    }
}

TEST_F(GuiDisplay, MeterShowsAValueSetFromOutsideOnItsTimer)
{
    CGui_Meter* lpMeter = MakeMeter(Host(), 0, 200, 0);
    SImage kShot = Capture(lpMeter);
    ASSERT_EQ(kShot.At(75, 38), kdwMeterGround);
    PumpIdle(20, 300);
    lpMeter->SetCurrent(100); // no redraw call
    HWND hMeter = lpMeter->GetHwnd();
    bool bShown = PumpUntil([&]() { return WindowPixel(hMeter, 75, 38) == kdwMeterBar; }, 10000);
    EXPECT_TRUE(bShown);
}

// ---------------------------------------------------------------------------
// Icon workspace and image holder
// ---------------------------------------------------------------------------
namespace
{
CGui_IconWorkspace* MakeWorkspace(CGui_Window* lpHostWindow, int iWidth, int iHeight)
{
    CGui_IconWorkspace* lpSpace = lpHostWindow->AddIconWorkspace(9, GRF_BackColor, 0);
    lpSpace->SetBackColor(CMath_Color(0.5f, 0.5f, 0.5f, 1.0f));
    lpSpace->SetPosition(10, 10, iWidth, iHeight);
    return lpSpace;
}

// Two icons, "first" (picture 0) and "second" (picture 1), laid out and
// painted with the cursor off the workspace.
CGui_IconWorkspace* TwoIconWorkspace(CGui_Window* lpHostWindow)
{
    CGui_IconWorkspace* lpSpace = MakeWorkspace(lpHostWindow, 520, 300);
    lpSpace->AddIcon(100, 0, 0, 0, L"first", L"");
    lpSpace->AddIcon(101, 0, 0, 1, L"second", L"");
    lpSpace->Resize();
    MoveTo(CHost::At(lpHostWindow, 700, 500));
    PumpIdle();
    return lpSpace;
}

unsigned long ScrollRange(CGui_IconWorkspace* lpSpace) { return lpSpace->GetScrollbar(0)->GetNumItems(); }

// A pixel of a big-icon atlas cell, 0xRRGGBB, read from the atlas file.
unsigned long AtlasPixel(unsigned long dwCell, int x, int y)
{
    HANDLE hFile =
        CreateFileW(L"textures\\icons_big.tga", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    DWORD dwSize = GetFileSize(hFile, nullptr), dwRead = 0;
    std::vector<unsigned char> kData(dwSize);
    ReadFile(hFile, kData.data(), dwSize, &dwRead, nullptr);
    CloseHandle(hFile);
    unsigned long dwWidth = 0, dwHeight = 0, *lpPixels = nullptr;
    if (DecodeTgaImage(kData.data(), dwRead, &dwWidth, &dwHeight, &lpPixels) != Res_Ok)
        return 0xFFFFFFFF;
    unsigned long dwColumns = dwWidth / 48;
    unsigned long dwPixel =
        lpPixels[((dwCell / dwColumns) * 48 + y) * dwWidth + (dwCell % dwColumns) * 48 + x] & 0xFFFFFF;
    delete[] lpPixels;
    return dwPixel;
}

unsigned long Blend220(unsigned long dwSource, unsigned long dwGround)
{
    unsigned long dwResult = 0;
    for (int s = 0; s < 24; s += 8)
        dwResult |= ((((dwSource >> s) & 0xFF) * 220 + ((dwGround >> s) & 0xFF) * 35) / 255) << s;
    return dwResult;
}
} // namespace

TEST_F(GuiDisplay, IconWorkspaceLayout)
{
    CGui_IconWorkspace* lpSpace = MakeWorkspace(Host(), 520, 300); // (520 - 20) / 250 = 2 columns
    for (unsigned long i = 0; i < 4; ++i)
        lpSpace->AddIcon(100 + i, -7, -7, i, L"name", L"text");
    lpSpace->Resize();
    EXPECT_EQ(ScrollRange(lpSpace), 140u); // 2 rows
    const POINT kCells[4] = {{10, 10}, {260, 10}, {10, 70}, {260, 70}};
    for (unsigned long i = 0; i < 4; ++i)
    {
        EXPECT_EQ(lpSpace->GetIcon(i)->x, kCells[i].x) << i;
        EXPECT_EQ(lpSpace->GetIcon(i)->y, kCells[i].y) << i;
    }
    CGui_Window* lpBar = lpSpace->GetScrollbar(0);
    EXPECT_EQ(lpBar->GetX(), 520 - 22);
    EXPECT_EQ(lpBar->GetWidth(), 21);
    EXPECT_EQ(lpBar->GetHeight(), 296);

    lpSpace->Clear();
    lpSpace->AddIcon(1, -7, -7, 0, L"one", L"");
    lpSpace->Resize();
    EXPECT_EQ(ScrollRange(lpSpace), 80u);

    // Too narrow for one column: nothing is laid out, positions and range stay.
    lpSpace->AddIcon(2, 33, 44, 1, L"two", L"");
    lpSpace->SetPosition(10, 10, 269, 300);
    EXPECT_EQ(lpSpace->GetIcon(1)->x, 33);
    EXPECT_EQ(lpSpace->GetIcon(1)->y, 44);
    EXPECT_EQ(ScrollRange(lpSpace), 80u);
    lpSpace->SetPosition(10, 10, 270, 300);
    EXPECT_EQ(ScrollRange(lpSpace), 140u); // one column, two rows
    EXPECT_EQ(lpSpace->GetIcon(1)->y, 70);
}

TEST_F(GuiDisplay, IconWorkspaceBlendsAllButTheSelectedIcon)
{
    CGui_IconWorkspace* lpSpace = MakeWorkspace(Host(), 520, 300);
    lpSpace->AddIcon(100, 0, 0, 0, L"first", L"");
    lpSpace->AddIcon(101, 0, 0, 1, L"second", L"");
    lpSpace->Resize();
    EXPECT_EQ(lpSpace->GetSelectedID(), 0xFFFFFFFFu);

    // Select the second icon by a press and release inside its cell.
    Click(CHost::At(lpSpace, 260 + 20, 10 + 20));
    PumpUntil([&]() { return kNotes.Count(GWM_Dropped) > 0 && kNotes.Count(GWM_Click) > 0; }, 1500);
    EXPECT_EQ(lpSpace->GetSelectedIcon(), 1u);
    EXPECT_EQ(lpSpace->GetSelectedID(), 101u);
    ASSERT_EQ(kNotes.Count(GWM_Dropped), 1);
    for (const SNotifications::SEntry& e : kNotes.kEntries)
        if (e.uMessage == GWM_Dropped)
        {
            EXPECT_EQ(e.qwParam, 9u);
            EXPECT_EQ(reinterpret_cast<HWND>(e.qlParam), lpSpace->GetHwnd());
        }
    EXPECT_EQ(kNotes.Count(GWM_Click), 1);
    EXPECT_NE(GetCapture(), lpSpace->GetHwnd());

    MoveTo(CHost::At(Host(), 700, 500));
    PumpIdle();
    SImage kShot = Capture(lpSpace);
    unsigned long dwGround = kShot.At(5, 250);
    EXPECT_TRUE(Near(dwGround, 0x7F7F7F, 1));
    // Inside the pictures and in their magenta margins.
    EXPECT_TRUE(Near(kShot.At(10 + 20, 10 + 20), Blend220(AtlasPixel(0, 20, 20), dwGround)));
    EXPECT_TRUE(Near(kShot.At(10 + 1, 10 + 1), Blend220(0xFF00FF, dwGround)));
    EXPECT_EQ(kShot.At(260 + 20, 10 + 20), AtlasPixel(1, 20, 20));
    EXPECT_EQ(kShot.At(260 + 1, 10 + 1), dwGround);

    // Clearing keeps the index but no icon answers to it.
    lpSpace->Clear();
    EXPECT_EQ(lpSpace->GetSelectedIcon(), 1u);
    EXPECT_EQ(lpSpace->GetSelectedID(), 0xFFFFFFFFu);

    // A right press reports +102.
    POINT kAt = CHost::At(lpSpace, 100, 200);
    MoveTo(kAt);
    SendMouse(MOUSEEVENTF_RIGHTDOWN);
    SendMouse(MOUSEEVENTF_RIGHTUP);
    EXPECT_TRUE(PumpUntil([&]() { return kNotes.Count(GWM_RightClick) > 0; }, 1500));
}

// While the workspace holds the capture its selected icon is drawn one
// pixel right and down, opaque; after the release it is back in its cell.
TEST_F(GuiDisplay, IconWorkspaceDrawsThePressedIconOnePixelAside)
{
    CGui_IconWorkspace* lpSpace = TwoIconWorkspace(Host());
    // A pixel of the second picture unlike its neighbour up and to the left.
    int x = 0, y = 0;
    for (int i = 1; i < 47 && !x; ++i)
        for (int j = 1; j < 47 && !x; ++j)
            if (AtlasPixel(1, i, j) != 0xFF00FF && AtlasPixel(1, i - 1, j - 1) != 0xFF00FF &&
                AtlasPixel(1, i, j) != AtlasPixel(1, i - 1, j - 1))
                x = i, y = j;
    ASSERT_NE(x, 0);
    const unsigned long dwPixel = AtlasPixel(1, x, y);

    HWND hSpace = lpSpace->GetHwnd();
    SendMessageW(hSpace, WM_LBUTTONDOWN, 0, MAKELPARAM(260 + 20, 10 + 20));
    ASSERT_EQ(GetCapture(), hSpace);
    SImage kPressed = Capture(lpSpace);
    EXPECT_EQ(kPressed.At(260 + 1 + x, 10 + 1 + y), dwPixel);
    EXPECT_NE(kPressed.At(260 + x, 10 + y), dwPixel);

    SendMessageW(hSpace, WM_LBUTTONUP, 0, MAKELPARAM(260 + 20, 10 + 20));
    EXPECT_NE(GetCapture(), hSpace);
    EXPECT_EQ(lpSpace->GetSelectedID(), 101u);
    SImage kReleased = Capture(lpSpace);
    EXPECT_EQ(kReleased.At(260 + x, 10 + y), dwPixel);
}

// The blended pictures are copied from a cache after the first paint: every
// paint shows each picture exactly as blended in place over the ground,
// through a change of the back colour and of a cell's picture.
TEST_F(GuiDisplay, IconWorkspaceCachedPicturesAreTheBlendOverTheGround)
{
    CGui_IconWorkspace* lpSpace = MakeWorkspace(Host(), 520, 300);
    const unsigned long adwPictures[6] = {0, 1, 2, 1, 0, 3};
    for (unsigned long i = 0; i < 6; ++i)
        lpSpace->AddIcon(i, 0, 0, adwPictures[i], L"", L"");
    lpSpace->Resize();
    MoveTo(CHost::At(Host(), 700, 500));
    PumpIdle();
    CGui_Bitmap* lpAtlas = Theme()->GetBitmap(1);
    ASSERT_TRUE(lpAtlas && lpAtlas->GetHandle());
    const unsigned long dwColumns = lpAtlas->GetWidth() / 48;
    // Each cell's picture blended by hand over the ground the workspace shows
    // (the atlas sits in one DC at a time: in ours while the workspace paints).
    auto ExpectBlends = [&](const char* lpStep) {
        SImage kShot = Capture(lpSpace);
        CMemoryCanvas kReference(520, 300);
        kReference.Fill(kShot.At(5, 250));
        HDC hAtlasDC = CreateCompatibleDC(nullptr);
        HGDIOBJ hOld = SelectObject(hAtlasDC, lpAtlas->GetHandle());
        for (unsigned long i = 0; i < lpSpace->GetNumIcons(); ++i)
        {
            const SGui_Icon& k = *lpSpace->GetIcon(i);
            BLENDFUNCTION kBlend{AC_SRC_OVER, 0, 220, 0};
            AlphaBlend(kReference.hDC, k.x, k.y, 48, 48, hAtlasDC, static_cast<int>(k.dwIcon % dwColumns) * 48,
                       static_cast<int>(k.dwIcon / dwColumns) * 48, 48, 48, kBlend);
            const RECT kPicture{k.x, k.y, k.x + 48, k.y + 48};
            EXPECT_EQ(Differences(kShot, kReference.Image(), kPicture), 0) << lpStep << ", cell " << i;
        }
        SelectObject(hAtlasDC, hOld);
        DeleteDC(hAtlasDC);
    };
    ExpectBlends("first paint");
    ExpectBlends("second paint");
    lpSpace->SetBackColor(CMath_Color(0.2f, 0.6f, 0.3f, 1.0f));
    ExpectBlends("new back colour");
    lpSpace->GetIcon(1)->dwIcon = 4;
    lpSpace->GetIcon(4)->dwIcon = 4;
    ExpectBlends("new pictures");
}

TEST_F(GuiDisplay, IconWorkspacePaintsOnlyVisibleCells)
{
    CGui_IconWorkspace* lpSpace = MakeWorkspace(Host(), 520, 300);
    std::wstring kLong(10000, L'w');
    for (size_t i = 0; i < kLong.size(); i += 7)
        kLong[i] = L' ';
    // Long names on the cells that show and on the last ones.
    for (unsigned long i = 0; i < 100000; ++i)
    {
        const wchar_t* lpName = i < 20 || i >= 99990 ? kLong.c_str() : L"icon";
        lpSpace->AddIcon(i, 0, 0, i % 100, lpName, lpName);
    }
    DWORD dwStart = GetTickCount();
    lpSpace->Resize();
    EXPECT_EQ(ScrollRange(lpSpace), 50000u * 60u + 20u);
    SImage kShot = Capture(lpSpace);
    EXPECT_LT(GetTickCount() - dwStart, 30000u);
    EXPECT_EQ(lpSpace->GetIcon(99999)->y, 10 + 49999 * 60);
    EXPECT_NE(kShot.At(10 + 20, 10 + 20), kShot.At(5, 250));

    // Scrolled to the end (the bar's change message): the last row shows.
    CGui_Scrollbar* lpBar = lpSpace->GetScrollbar(0);
    lpBar->SetCurrent(lpBar->GetNumItems());
    SendMessageW(lpSpace->GetHwnd(), GWM_Changed, 0, 0);
    unsigned long dwScroll = lpBar->GetCurrent();
    EXPECT_EQ(dwScroll, 50000u * 60u + 20u - 300u);
    EXPECT_EQ(lpSpace->GetIcon(99999)->y, 10 + 49999 * 60 - static_cast<int>(dwScroll));
    EXPECT_EQ(lpSpace->GetIcon(99999)->y, 300 - 70);
    dwStart = GetTickCount();
    kShot = Capture(lpSpace);
    EXPECT_LT(GetTickCount() - dwStart, 30000u);
    EXPECT_NE(kShot.At(260 + 20, 230 + 20), kShot.At(5, 10));
}

TEST_F(GuiDisplay, IconWorkspacePaintsWhatMeetsTheUpdateRectangle)
{
    CGui_IconWorkspace* lpSpace = TwoIconWorkspace(Host());
    SImage kBefore = Capture(lpSpace);
    const unsigned long dwGround = kBefore.At(5, 250);
    // The names copied from the cache are the font's own writing.
    for (int i = 0; i < 2; ++i)
    {
        const RECT kBox{60 + 250 * i, 10, 260 + 250 * i, 35};
        SImage kText = ReferenceText(520, 300, dwGround, Theme()->GetFont(2), i ? L"second" : L"first", GRF_WordWrap,
                                     kBox, 0x9F9F9F);
        const RECT kLeftOfTheBar{kBox.left, kBox.top, std::min<LONG>(kBox.right, 520 - 22), kBox.bottom};
        EXPECT_EQ(Differences(kBefore, kText, kLeftOfTheBar), 0) << i;
        EXPECT_LT(CountColor(kBefore, kBox, dwGround), (kBox.right - kBox.left) * (kBox.bottom - kBox.top)) << i;
    }

    // New pictures, and an update rectangle over the left half of the first
    // one only: that half shows the new picture, the rest the old pictures.
    lpSpace->GetIcon(0)->dwIcon = 5;
    lpSpace->GetIcon(1)->dwIcon = 6;
    RECT kHalf{10, 10, 34, 58};
    InvalidateRect(lpSpace->GetHwnd(), &kHalf, FALSE);
    UpdateWindow(lpSpace->GetHwnd());
    CMemoryCanvas kCanvas(520, 300);
    HDC hWindowDC = GetDC(lpSpace->GetHwnd());
    BitBlt(kCanvas.hDC, 0, 0, 520, 300, hWindowDC, 0, 0, SRCCOPY);
    ReleaseDC(lpSpace->GetHwnd(), hWindowDC);
    SImage kAfter = kCanvas.Image();
    EXPECT_TRUE(Near(kAfter.At(10 + 10, 10 + 20), Blend220(AtlasPixel(5, 10, 20), dwGround)));
    EXPECT_TRUE(Near(kAfter.At(10 + 40, 10 + 20), Blend220(AtlasPixel(0, 40, 20), dwGround)));
    EXPECT_TRUE(Near(kAfter.At(260 + 20, 10 + 20), Blend220(AtlasPixel(1, 20, 20), dwGround)));
    // A full paint shows both new pictures.
    kAfter = Capture(lpSpace);
    EXPECT_TRUE(Near(kAfter.At(10 + 40, 10 + 20), Blend220(AtlasPixel(5, 40, 20), dwGround)));
    EXPECT_TRUE(Near(kAfter.At(260 + 20, 10 + 20), Blend220(AtlasPixel(6, 20, 20), dwGround)));
}

namespace
{
// Counts the WM_PAINT and WM_NCPAINT a window receives, by a subclass of its
// window procedure, while it lives.
class CPaintCount
{
public:
    explicit CPaintCount(HWND hWindow) : hWnd(hWindow)
    {
        SetPropW(hWnd, kProp, this);
        lpPrevious = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrW(hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CPaintCount::Proc)));
    }
    ~CPaintCount()
    {
        SetWindowLongPtrW(hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(lpPrevious));
        RemovePropW(hWnd, kProp);
    }
    CPaintCount(const CPaintCount&) = delete;
    CPaintCount& operator=(const CPaintCount&) = delete;

    int iPaints = 0;

private:
    static LRESULT CALLBACK Proc(HWND hWindow, UINT uMessage, WPARAM wParam, LPARAM lParam)
    {
        CPaintCount* lpCount = static_cast<CPaintCount*>(GetPropW(hWindow, kProp));
        if (uMessage == WM_PAINT || uMessage == WM_NCPAINT)
            ++lpCount->iPaints;
        return CallWindowProcW(lpCount->lpPrevious, hWindow, uMessage, wParam, lParam);
    }
    static constexpr const wchar_t* kProp = L"CoreGuiDisplayTestPaintCount";
    HWND hWnd;
    WNDPROC lpPrevious = nullptr;
};
} // namespace

// The workspace's own redraws leave its scroll bar (and the bar's buttons)
// alone while range, page, position and place stay; a scroll repaints it.
TEST_F(GuiDisplay, IconWorkspaceRepaintsItsScrollBarOnlyWhenTheScrollStateMoves)
{
    CGui_IconWorkspace* lpSpace = MakeWorkspace(Host(), 520, 300);
    for (unsigned long i = 0; i < 40; ++i)
        lpSpace->AddIcon(i, 0, 0, i % 10, L"name", L"");
    lpSpace->Resize();
    // The cursor rests on the workspace, off every cell (leaving it would
    // redraw everything).
    MoveTo(CHost::At(lpSpace, 5, 290));
    PumpIdle();
    CGui_Scrollbar* lpBar = lpSpace->GetScrollbar(0);
    SImage kBarBefore = Capture(lpBar);
    CPaintCount kSpacePaints(lpSpace->GetHwnd()), kBarPaints(lpBar->GetHwnd());
    CPaintCount kThumbPaints(lpBar->GetControl(CGui_Scrollbar::ButtonThumb)->GetHwnd());

    // Mouse moves, a press on no icon and a change message that moves nothing.
    for (int i = 0; i < 4; ++i)
        SendMessageW(lpSpace->GetHwnd(), WM_MOUSEMOVE, 0, MAKELPARAM(5, 290));
    SendMessageW(lpSpace->GetHwnd(), WM_LBUTTONDOWN, 0, MAKELPARAM(5, 290));
    SendMessageW(lpSpace->GetHwnd(), GWM_Changed, 0, 0);
    PumpIdle(20, 300);
    EXPECT_GE(kSpacePaints.iPaints, 6);
    EXPECT_EQ(kBarPaints.iPaints, 0);
    EXPECT_EQ(kThumbPaints.iPaints, 0);
    CMemoryCanvas kCanvas(lpBar->GetWidth(), lpBar->GetHeight());
    HDC hBarDC = GetDC(lpBar->GetHwnd());
    BitBlt(kCanvas.hDC, 0, 0, kCanvas.iWidth, kCanvas.iHeight, hBarDC, 0, 0, SRCCOPY);
    ReleaseDC(lpBar->GetHwnd(), hBarDC);
    const RECT kWholeBar{0, 0, kCanvas.iWidth, kCanvas.iHeight};
    EXPECT_EQ(Differences(kCanvas.Image(), kBarBefore, kWholeBar), 0);

    // Scrolled: the icons move and the bar is drawn again.
    lpBar->SetCurrent(100);
    SendMessageW(lpSpace->GetHwnd(), GWM_Changed, 0, 0);
    EXPECT_EQ(lpSpace->GetIcon(0)->y, 10 - 100);
    EXPECT_GE(kBarPaints.iPaints, 1);
}

TEST_F(GuiDisplay, ImageHolderWithoutImageDrawsBackgroundAndBorder)
{
    CGui_ImageHolder* lpHolder = Host()->AddImageHolder(10, 0x7901, 0);
    CGui_Window* lpPlain = Host()->AddWindow(11, 0x7901, GWF_Child);
    for (CGui_Window* w : {static_cast<CGui_Window*>(lpHolder), lpPlain})
        w->SetBackColor(Color(40, 90, 140));
    lpHolder->SetPosition(10, 10, 120, 90);
    lpPlain->SetPosition(200, 10, 120, 90);
    EXPECT_EQ(lpHolder->GetImage(), nullptr);
    SImage kHolder = Capture(lpHolder), kPlain = Capture(lpPlain);
    EXPECT_EQ(Differences(kHolder, kPlain, RECT{0, 0, 120, 90}), 0);
    EXPECT_EQ(kHolder.At(60, 45), 0x285A8Cu);

    // With an image: drawn at the top-left (alignment 5).
    const unsigned long kRed[4] = {0xFFFF0000, 0xFFFF0000, 0xFFFF0000, 0xFFFF0000};
    ASSERT_EQ(SaveTgaImage(TempFile(L"display_red.tga").c_str(), 2, 2, kRed), Res_Ok);
    CGui_Bitmap kImage;
    ASSERT_EQ(kImage.CreateFromFile(TempFile(L"display_red.tga").c_str()), Res_Ok);
    lpHolder->SetImage(&kImage);
    kHolder = Capture(lpHolder);
    EXPECT_EQ(kHolder.At(1, 1), 0xFF0000u);
    EXPECT_EQ(kHolder.At(60, 45), 0x285A8Cu);
    lpHolder->SetImage(nullptr);
    DeleteFileW(TempFile(L"display_red.tga").c_str());

    Click(CHost::At(lpHolder, 60, 45));
    EXPECT_TRUE(PumpUntil([&]() { return kNotes.Count(GWM_Click) > 0; }, 1500));
}

// ---------------------------------------------------------------------------
// Text display
// ---------------------------------------------------------------------------
namespace
{
// Height of a text written word-wrapped in a box of the given width.
int WrappedHeight(CGui_Font* lpFont, const wchar_t* lpText, int iWidth)
{
    CMemoryCanvas kCanvas(8, 8);
    HGDIOBJ hOld = SelectObject(kCanvas.hDC, lpFont->GetFont());
    RECT kBox{0, 0, iWidth, 1};
    DrawTextW(kCanvas.hDC, lpText, -1, &kBox, DT_CALCRECT | DT_WORDBREAK | DT_EDITCONTROL | DT_LEFT);
    SelectObject(kCanvas.hDC, hOld);
    return kBox.bottom - kBox.top;
}

COLORREF PenColor(CGui_Pen* lpPen)
{
    LOGPEN kPen{};
    GetObjectW(lpPen->GetPen(), sizeof(kPen), &kPen);
    return kPen.lopnColor;
}
} // namespace

TEST_F(GuiDisplay, TextDisplayMeasuresItsLayout)
{
    CGui_TextDisplay* lpDisplay = Host()->AddTextDisplay(12, 0, 0);
    lpDisplay->SetPosition(10, 10, 300, 400);
    CGui_Font* lpFont = Theme()->GetFont(6);
    EXPECT_EQ(lpDisplay->GetOptimalHeight(), 35);
    lpDisplay->AddText(CGui_TextDisplay::KindSeparator, L"not shown");
    EXPECT_EQ(lpDisplay->GetOptimalHeight(), 45);
    lpDisplay->AddText(CGui_TextDisplay::KindText, L"One line");
    int iLine = WrappedHeight(lpFont, L"One line", 280);
    EXPECT_GT(iLine, 8);
    EXPECT_EQ(lpDisplay->GetOptimalHeight(), 45 + iLine + 5);

    std::wstring kLong;
    for (int i = 0; i < 40; ++i)
        kLong += L"wrapping words ";
    lpDisplay->AddText(CGui_TextDisplay::KindText, kLong.c_str());
    int iWrapped = WrappedHeight(lpFont, kLong.c_str(), 280);
    EXPECT_GE(iWrapped, 4 * iLine);
    EXPECT_EQ(lpDisplay->GetOptimalHeight(), 45 + iLine + 5 + iWrapped + 5);

    // Removing an index that does not exist changes nothing.
    EXPECT_EQ(lpDisplay->RemoveText(7), Res_Ok);
    EXPECT_EQ(lpDisplay->GetNumTexts(), 3u);
    EXPECT_EQ(lpDisplay->RemoveText(0), Res_Ok);
    EXPECT_EQ(lpDisplay->GetOptimalHeight(), 35 + iLine + 5 + iWrapped + 5);

    // Texts of 10,000 characters measure in bounded work (this thread's
    // processor time: a loaded machine's waiting does not count).
    lpDisplay->Clear();
    std::wstring kHuge(10000, L'x');
    for (size_t i = 0; i < kHuge.size(); i += 9)
        kHuge[i] = L' ';
    for (int i = 0; i < 20; ++i)
        lpDisplay->AddText(CGui_TextDisplay::KindBold, kHuge.c_str());
    const double dStart = fuzztest::ThreadMilliseconds();
    EXPECT_GT(lpDisplay->GetOptimalHeight(), 400);
    Capture(lpDisplay);
    EXPECT_LT(fuzztest::ThreadMilliseconds() - dStart, 3000.0);
}

TEST_F(GuiDisplay, TextDisplayDrawsTitleBarGroundAndSeparator)
{
    CGui_TextDisplay* lpDisplay = Host()->AddTextDisplay(12, 0, 0);
    lpDisplay->SetPosition(10, 10, 300, 200);
    lpDisplay->GetTitle() = L"Title";
    lpDisplay->AddText(CGui_TextDisplay::KindSeparator, L"");
    lpDisplay->AddText(CGui_TextDisplay::KindText, L"Body text", Color(200, 0, 0));
    SImage kShot = Capture(lpDisplay);
    EXPECT_EQ(kShot.At(290, 10), 0xE3E1D3u);  // title bar
    EXPECT_EQ(kShot.At(150, 190), 0xC8C6B9u); // ground
    EXPECT_EQ(kShot.At(0, 100), 0u);          // the black frame of the ground
    COLORREF c = PenColor(Theme()->GetPen(6));
    unsigned long dwPen = Rgb(GetRValue(c), GetGValue(c), GetBValue(c));
    EXPECT_GT(CountColor(kShot, RECT{10, 30, 290, 31}, dwPen), 50);
    EXPECT_EQ(CountColor(kShot, RECT{0, 30, 9, 31}, dwPen), 0);
    EXPECT_GT(CountColor(kShot, RECT{10, 40, 290, 60}, 0xC80000), 5);
    // The title in theme font 6 and the title colour, from x = 33.
    SImage kTitle =
        ReferenceText(300, 200, 0xE3E1D3, Theme()->GetFont(6), L"Title", GRF_AlignLeft, RECT{33, 0, 300, 22}, 0x646464);
    EXPECT_EQ(Differences(kShot, kTitle, RECT{33, 1, 299, 21}), 0);
}

// ---------------------------------------------------------------------------
// Statistics graph
// ---------------------------------------------------------------------------
namespace
{
CGui_StatsGraph* MakeGraph(CGui_Window* lpHostWindow)
{
    CGui_StatsGraph* lpGraph = lpHostWindow->AddStatsGraph(13, GRF_BackColor, 0);
    lpGraph->SetBackColor(CMath_Color(0.0f, 0.0f, 0.0f, 1.0f));
    lpGraph->SetPosition(10, 10, 400, 200);
    lpGraph->AddDataBlock(L"Frame", L"ms", Color(255, 0, 0));
    return lpGraph;
}

void Sample(CGui_StatsGraph* lpGraph, std::initializer_list<float> kValues)
{
    for (float v : kValues)
    {
        lpGraph->AddData(0, v);
        lpGraph->Tick();
    }
}

// What a 400 x 200 graph on black shows of its grid and its first legend
// line: the font's own writing in the lightened colour, left of the line.
SImage LegendOverGrid(CGui_StatsGraph* lpGraph, CGui_Font* lpFont, const wchar_t* lpLegend)
{
    CMemoryCanvas kCanvas(400, 200);
    kCanvas.Fill(0);
    SelectObject(kCanvas.hDC, GetStockObject(DC_PEN));
    SetDCPenColor(kCanvas.hDC, RGB(0, 128, 64));
    for (int x = -5 * lpGraph->GetGridPhase(); x < 400; x += 10)
    {
        MoveToEx(kCanvas.hDC, x, 0, nullptr);
        LineTo(kCanvas.hDC, x, 200);
    }
    for (int y = 0; y < 200; y += 10)
    {
        MoveToEx(kCanvas.hDC, 0, y, nullptr);
        LineTo(kCanvas.hDC, 400, y);
    }
    unsigned long r = lpFont->GetRed(), g = lpFont->GetGreen(), b = lpFont->GetBlue();
    lpFont->SetColor(255, 127, 127);
    lpFont->Write(kCanvas.hDC, lpLegend, GRF_AlignLeft, 10, 200 - 15 - 5, 380, 20);
    lpFont->SetColor(r, g, b);
    return kCanvas.Image();
}
} // namespace

TEST_F(GuiDisplay, StatsGraphLegendAndStatistics)
{
    CGui_StatsGraph* lpGraph = MakeGraph(Host());
    KillTimer(lpGraph->GetHwnd(), CGui_StatsGraph::TimerID); // ticks by hand
    EXPECT_EQ(lpGraph->AddData(1, 5.0f), Res_Error);
    Sample(lpGraph, {1.0f, 2.0f, 6.0f});
    CGui_StatsGraph::SDataBlock* b = lpGraph->GetDataBlock(0);
    EXPECT_EQ(b->fMinimum, 1.0f);
    EXPECT_EQ(b->fMaximum, 6.0f);
    EXPECT_EQ(b->fAverage, 3.0f);
    wchar_t szLegend[256];
    lpGraph->FormatLegend(0, szLegend, 256);
    EXPECT_STREQ(szLegend, L"Frame: min: 1 ms, max: 6 ms, avg: 3 ms");

    // The legend over the grid, in the lightened colour, left of the line.
    SImage kShot = Capture(lpGraph);
    SImage kWanted = LegendOverGrid(lpGraph, Theme()->GetFont(0), szLegend);
    EXPECT_EQ(Differences(kShot, kWanted, RECT{0, 170, 360, 200}), 0);
    EXPECT_GT(CountColor(kShot, RECT{0, 170, 360, 200}, 0xFF7F7F), 10);
}

// Every legend line is the font's own writing over the grid: one that fits
// its box, one too long for it (shortened with an ellipsis) and one with a
// prefix character.
TEST_F(GuiDisplay, StatsGraphLegendLinesAreTheFontsWriting)
{
    const std::wstring kLong(60, L'w');
    const wchar_t* kNames[] = {L"Frame", kLong.c_str(), L"R&D"};
    CGui_Font* lpFont = Theme()->GetFont(0);
    for (const wchar_t* lpName : kNames)
    {
        CGui_StatsGraph* lpGraph = Host()->AddStatsGraph(13, GRF_BackColor, 0);
        lpGraph->SetBackColor(CMath_Color(0.0f, 0.0f, 0.0f, 1.0f));
        lpGraph->SetPosition(10, 10, 400, 200);
        KillTimer(lpGraph->GetHwnd(), CGui_StatsGraph::TimerID);
        lpGraph->AddDataBlock(lpName, L"ms", Color(255, 0, 0));
        Sample(lpGraph, {1.0f, 2.0f, 6.0f});
        wchar_t szLegend[256];
        lpGraph->FormatLegend(0, szLegend, 256);
        SImage kShot = Capture(lpGraph);

        SImage kWanted = LegendOverGrid(lpGraph, lpFont, szLegend);
        if (lpName == kLong.c_str())
        {
            CMemoryCanvas kCanvas(8, 8);
            SIZE kExtent{0, 0};
            HGDIOBJ hOld = SelectObject(kCanvas.hDC, lpFont->GetFont());
            GetTextExtentPoint32W(kCanvas.hDC, szLegend, static_cast<int>(wcslen(szLegend)), &kExtent);
            SelectObject(kCanvas.hDC, hOld);
            EXPECT_GT(kExtent.cx, 380); // wider than its box
        }
        // Up to the box's right edge; the line's newest samples lie right of it.
        EXPECT_EQ(Differences(kShot, kWanted, RECT{0, 170, 390, 200}), 0) << wcslen(lpName);
        EXPECT_GT(CountColor(kShot, RECT{0, 170, 390, 200}, 0xFF7F7F), 10);
        Host()->RemoveAllControls();
    }
}

TEST_F(GuiDisplay, StatsGraphLines)
{
    CGui_StatsGraph* lpGraph = MakeGraph(Host());
    KillTimer(lpGraph->GetHwnd(), CGui_StatsGraph::TimerID);
    // A constant value: minimum = maximum, a line along the top edge.
    for (int i = 0; i < 10; ++i)
        Sample(lpGraph, {4.0f});
    SImage kShot = Capture(lpGraph);
    EXPECT_EQ(CountColor(kShot, RECT{400 - 44, 0, 400, 1}, 0xFF0000), 44);
    EXPECT_EQ(CountColor(kShot, RECT{0, 1, 400, 200}, 0xFF0000), 0);
    // Ten samples reach from the right edge to width - 5 x 9 and no further.
    EXPECT_EQ(CountColor(kShot, RECT{0, 0, 400 - 45, 200}, 0xFF0000), 0);

    // Rising values: the newest (largest) at the bottom right.
    lpGraph->GetDataBlock(0)->kSamples.DeleteAll();
    Sample(lpGraph, {0.0f, 1.0f, 2.0f, 3.0f, 4.0f});
    kShot = Capture(lpGraph);
    // The oldest, the minimum, at the top edge (a polyline leaves out its last point).
    EXPECT_GT(CountColor(kShot, RECT{400 - 20, 0, 400 - 18, 12}, 0xFF0000), 0);
    EXPECT_EQ(kShot.At(400 - 10, 100), 0xFF0000u); // 2 of 0 ... 4 half way down
    EXPECT_EQ(CountColor(kShot, RECT{0, 0, 400 - 21, 200}, 0xFF0000), 0);

    // 501 ticks keep 500 samples, the oldest dropped.
    lpGraph->GetDataBlock(0)->kSamples.DeleteAll();
    for (int i = 0; i < 501; ++i)
        Sample(lpGraph, {static_cast<float>(i)});
    CGui_StatsGraph::SDataBlock* b = lpGraph->GetDataBlock(0);
    ASSERT_EQ(b->kSamples.GetNumItems(), 500u);
    EXPECT_EQ(*b->kSamples.Get(0), 1.0f);
    EXPECT_EQ(*b->kSamples.Get(499), 500.0f);
    EXPECT_EQ(b->fMinimum, 1.0f);
    Capture(lpGraph);
}

// A line of 500 samples reaching far past the left edge puts down the
// pixels of the whole line drawn in one Polyline.
TEST_F(GuiDisplay, StatsGraphLongLinePassingTheLeftEdge)
{
    CGui_StatsGraph* lpGraph = MakeGraph(Host());
    KillTimer(lpGraph->GetHwnd(), CGui_StatsGraph::TimerID);
    for (int i = 0; i < 500; ++i)
        Sample(lpGraph, {static_cast<float>(i * 37 % 97)});
    const CGui_StatsGraph::SDataBlock& b = *lpGraph->GetDataBlock(0);
    ASSERT_EQ(b.fMaximum, 96.0f);
    std::vector<POINT> kLine(1);
    for (int j = 0; j < 500; ++j)
        kLine.push_back(POINT{400 - 5 * j, static_cast<int>(floor(200.0 * *b.kSamples.Get(499 - j) / 96.0))});
    kLine[0] = POINT{403, kLine[1].y};
    CMemoryCanvas kCanvas(400, 200);
    kCanvas.Fill(0);
    HGDIOBJ hOld = SelectObject(kCanvas.hDC, GetStockObject(DC_PEN));
    SetDCPenColor(kCanvas.hDC, RGB(255, 0, 0));
    Polyline(kCanvas.hDC, kLine.data(), static_cast<int>(kLine.size()));
    SelectObject(kCanvas.hDC, hOld);
    const SImage kWanted = kCanvas.Image(), kShot = Capture(lpGraph);
    // Above the legend, red where the whole line is red and nowhere else.
    int iWrong = 0, iRed = 0;
    for (int y = 0; y < 175; ++y)
        for (int x = 0; x < 400; ++x)
        {
            iRed += kWanted.At(x, y) == 0xFF0000u;
            iWrong += (kShot.At(x, y) == 0xFF0000u) != (kWanted.At(x, y) == 0xFF0000u);
        }
    EXPECT_GT(iRed, 2000);
    EXPECT_EQ(iWrong, 0);
    EXPECT_GT(CountColor(kShot, RECT{0, 0, 5, 175}, 0xFF0000), 10); // the segment over the left edge
}

// The ground and grid come from a copy kept across paints: each change of
// colour, size or phase shows at once.
TEST_F(GuiDisplay, StatsGraphGroundFollowsItsColourSizeAndPhase)
{
    CGui_StatsGraph* lpGraph = MakeGraph(Host());
    KillTimer(lpGraph->GetHwnd(), CGui_StatsGraph::TimerID);
    // Pixels above the legend (and inside the ground's outline) that are not
    // the grid line or the ground they should be.
    auto Wrong = [&](unsigned long dwGround) {
        SImage kShot = Capture(lpGraph);
        const int w = lpGraph->GetWidth(), h = lpGraph->GetHeight() - 40, p = lpGraph->GetGridPhase();
        int iWrong = 0;
        for (int y = 1; y < h; ++y)
            for (int x = 1; x < w; ++x)
                iWrong += kShot.At(x, y) != ((x + 5 * p) % 10 == 0 || y % 10 == 0 ? 0x008040u : dwGround);
        return iWrong;
    };
    EXPECT_EQ(Wrong(0x000000), 0);
    lpGraph->Tick();
    EXPECT_EQ(Wrong(0x000000), 0);
    lpGraph->SetBackColor(CMath_Color(0.0f, 0.0f, 1.0f, 1.0f));
    EXPECT_EQ(Wrong(0x0000FF), 0);
    lpGraph->Tick(); // the other phase, drawn before in black
    EXPECT_EQ(Wrong(0x0000FF), 0);
    lpGraph->SetPosition(10, 10, 300, 150);
    EXPECT_EQ(lpGraph->GetWidth(), 300);
    EXPECT_EQ(Wrong(0x0000FF), 0);
    lpGraph->Tick();
    EXPECT_EQ(Wrong(0x0000FF), 0);
}

TEST_F(GuiDisplay, StatsGraphTakesNonFiniteSamplesAsZero)
{
    CGui_StatsGraph* lpGraph = MakeGraph(Host());
    KillTimer(lpGraph->GetHwnd(), CGui_StatsGraph::TimerID);
    Sample(lpGraph, {NAN, INFINITY, 3e38f, -3e38f, -INFINITY, 5.0f});
    CGui_StatsGraph::SDataBlock* b = lpGraph->GetDataBlock(0);
    EXPECT_EQ(*b->kSamples.Get(0), 0.0f);
    EXPECT_EQ(*b->kSamples.Get(1), 0.0f);
    EXPECT_EQ(*b->kSamples.Get(4), 0.0f);
    EXPECT_EQ(b->fMinimum, -3e38f);
    EXPECT_EQ(b->fMaximum, 3e38f);
    EXPECT_TRUE(std::isfinite(b->fAverage));
    wchar_t szLegend[256];
    lpGraph->FormatLegend(0, szLegend, 256);
    EXPECT_STREQ(szLegend, L"Frame: min: -2147483648 ms, max: 2147483647 ms, avg: 0 ms");
    SImage kShot = Capture(lpGraph);
    EXPECT_GT(CountColor(kShot, RECT{0, 0, 400, 200}, 0xFF0000), 0);
}

TEST_F(GuiDisplay, StatsGraphSamplesOnItsWindowTimer)
{
    CGui_StatsGraph* lpGraph = MakeGraph(Host());
    int iPhase = lpGraph->GetGridPhase();
    lpGraph->AddData(0, 1.0f);
    lpGraph->AddData(0, 7.0f); // only the last value before a tick counts
    CGui_StatsGraph::SDataBlock* b = lpGraph->GetDataBlock(0);
    EXPECT_TRUE(PumpUntil([&]() { return b->kSamples.GetNumItems() >= 1; }, 1500));
    EXPECT_NE(lpGraph->GetGridPhase(), iPhase);
    EXPECT_EQ(*b->kSamples.Get(0), 7.0f);
    EXPECT_TRUE(PumpUntil([&]() { return b->kSamples.GetNumItems() >= 2; }, 1500));
}

// ---------------------------------------------------------------------------
// Tray icon
// ---------------------------------------------------------------------------
TEST_F(GuiDisplay, TrayIconIsAddedAndRemovedOnce)
{
    HWND hOwner = Host()->GetHwnd();
    ASSERT_NE(LoadIconW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(101)), nullptr); // the program's own icon
    int iAllocations = gdNumMemoryAllocations;
    {
        CGui_SysTray kTray;
        EXPECT_EQ(gdNumMemoryAllocations, iAllocations + 1);
        EXPECT_EQ(kTray.Create(7, 101, hOwner, L"Tray test"), Res_Ok);
        EXPECT_TRUE(kTray.GetLastShellResult());
        EXPECT_EQ(kTray.Create(7, 101, hOwner, L"Tray test"), Res_Ok);
        EXPECT_FALSE(kTray.GetLastShellResult()); // one icon of that id
        EXPECT_EQ(kTray.Destroy(), Res_Ok);
        EXPECT_TRUE(kTray.GetLastShellResult());
        EXPECT_EQ(kTray.Destroy(), Res_Ok);
        EXPECT_FALSE(kTray.GetLastShellResult()); // nothing left to remove
    }
    EXPECT_EQ(gdNumMemoryAllocations, iAllocations);
    {
        // The destructor removes a shown icon: the id is free again after it.
        CGui_SysTray kTray;
        kTray.Create(8, 101, hOwner, L"");
    }
    CGui_SysTray kTray;
    std::wstring kTip(200, L't');
    kTray.Create(8, 101, hOwner, kTip.c_str());
    EXPECT_TRUE(kTray.GetLastShellResult());
    EXPECT_EQ(wcslen(kTray.GetTip()), 127u);
}
