// Display controls painted for real, each beside the same GDI work done by
// hand into the back buffer and copied to the window:
//  (a) a statistics graph with 8 blocks of 500 samples, one paint, beside
//      the grid lines and 8 Polyline calls of 501 points;
//  (b) an icon workspace holding 2,000 icons, one paint as the workspace
//      asks it when the scroll state stays (invalidated, then WM_PAINT at
//      once), beside as many AlphaBlend calls of the atlas as there are
//      visible cells, the best of alternating rounds of each; a whole mouse
//      move (the base window's leave tracking before the same redraw), and
//      ForceRedraw, which repaints the scroll bar and its buttons as well,
//      are printed beside it;
// each section also prints what a repaint that draws nothing costs: the
// window system's share of any control's paint, which the peers never pay.
//  (c) GetOptimalHeight of a text display with 200 entries, beside DrawTextW
//      with DT_CALCRECT | DT_WORDBREAK of the same texts.
//
//   bench_gui_display.exe [graph|workspace|text [repeats]]
// (run from the run folder: it loads textures\icons.tga and
// textures\icons_big.tga). A section named alone, with more repeats, is
// what a profiler is pointed at.
#include "bench_clock.h"
#include "core_gui.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace
{
int kRepeats = 30;
const int kGraphWidth = 600, kGraphHeight = 300;

// A plain child window whose WM_PAINT draws nothing (DefWindowProcW
// validates it).
HWND MakeEmptyWindow(HWND hParent, int iWidth, int iHeight)
{
    static const wchar_t* kClass = L"BenchEmptyPaint";
    WNDCLASSEXW kInfo{};
    kInfo.cbSize = sizeof(kInfo);
    kInfo.lpfnWndProc = DefWindowProcW;
    kInfo.hInstance = GetModuleHandleW(nullptr);
    kInfo.lpszClassName = kClass;
    RegisterClassExW(&kInfo);
    HWND hWindow = CreateWindowExW(0, kClass, L"", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, 10, 10,
                                   iWidth, iHeight, hParent, nullptr, GetModuleHandleW(nullptr), nullptr);
    Pump();
    return hWindow;
}

// Milliseconds per repaint of such a window asked with uFlags: what any
// control's repaint costs before it draws a pixel.
double EmptyRepaintRound(HWND hWindow, UINT uFlags)
{
    double dStart = Now();
    for (int r = 0; r < kRepeats; ++r)
        RedrawWindow(hWindow, nullptr, nullptr, uFlags);
    return (Now() - dStart) * 1e3 / kRepeats;
}

// The same, asked as ForceRedraw asks.
double EmptyRepaint(HWND hParent, int iWidth, int iHeight)
{
    HWND hWindow = MakeEmptyWindow(hParent, iWidth, iHeight);
    double dTime =
        EmptyRepaintRound(hWindow, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_INTERNALPAINT | RDW_UPDATENOW);
    DestroyWindow(hWindow);
    Pump();
    return dTime;
}

// Milliseconds per paint of our graph.
double GraphOurs(CGui_Window* lpHost)
{
    CGui_StatsGraph* lpGraph = lpHost->AddStatsGraph(1, 1, 0);
    lpGraph->SetPosition(10, 10, kGraphWidth, kGraphHeight);
    KillTimer(lpGraph->GetHwnd(), CGui_StatsGraph::TimerID);
    for (unsigned long b = 0; b < 8; ++b)
        lpGraph->AddDataBlock(L"Block", L"ms", CMath_Color(0.1f * b, 1.0f - 0.1f * b, 0.5f, 1.0f));
    for (int i = 0; i < 500; ++i)
    {
        for (unsigned long b = 0; b < 8; ++b)
            lpGraph->AddData(b, static_cast<float>((i * (b + 3)) % 97));
        lpGraph->Tick();
    }
    Pump();
    double dStart = Now();
    for (int r = 0; r < kRepeats; ++r)
        lpGraph->ForceRedraw();
    double dTime = Now() - dStart;
    lpHost->RemoveAllControls();
    return dTime * 1e3 / kRepeats;
}

// The same grid and lines drawn by hand into the back buffer, then copied.
double GraphPlain(HWND hWindow, HDC hBack, HFONT hLegend)
{
    static POINT kPoints[8][501];
    for (int b = 0; b < 8; ++b)
        for (int j = 0; j < 501; ++j)
            kPoints[b][j] = POINT{kGraphWidth - 5 * j, ((j * (b + 3)) % 97) * kGraphHeight / 97};
    double dStart = Now();
    for (int r = 0; r < kRepeats; ++r)
    {
        HDC hWindowDC = GetDC(hWindow);
        RECT kRect{0, 0, kGraphWidth, kGraphHeight};
        FillRect(hBack, &kRect, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        int iSaved = SaveDC(hBack);
        SelectObject(hBack, GetStockObject(DC_PEN));
        SetDCPenColor(hBack, RGB(0, 128, 64));
        for (int x = 0; x < kGraphWidth; x += 10)
        {
            MoveToEx(hBack, x, 0, nullptr);
            LineTo(hBack, x, kGraphHeight);
        }
        for (int y = 0; y < kGraphHeight; y += 10)
        {
            MoveToEx(hBack, 0, y, nullptr);
            LineTo(hBack, kGraphWidth, y);
        }
        for (int b = 0; b < 8; ++b)
        {
            SetDCPenColor(hBack, RGB(25 * b, 255 - 25 * b, 127));
            Polyline(hBack, kPoints[b], 501);
        }
        if (hLegend)
        {
            SelectObject(hBack, hLegend);
            SetBkMode(hBack, TRANSPARENT);
            for (int b = 0; b < 8; ++b)
            {
                RECT kBox{10, kGraphHeight - 125 + 15 * b, kGraphWidth - 10, kGraphHeight - 105 + 15 * b};
                DrawTextW(hBack, L"Block: min: 0 ms, max: 96 ms, avg: 48 ms", -1, &kBox, DT_LEFT);
            }
        }
        RestoreDC(hBack, iSaved);
        BitBlt(hWindowDC, 10, 10, kGraphWidth, kGraphHeight, hBack, 0, 0, SRCCOPY);
        ReleaseDC(hWindow, hWindowDC);
    }
    return (Now() - dStart) * 1e3 / kRepeats;
}

const int kSpaceWidth = 520, kSpaceHeight = 600;
// The workspace's redraw: what it asks of the window system when the scroll
// state stays (its children clip out of its paint).
const UINT kSpaceRedraw = RDW_INVALIDATE | RDW_ERASE | RDW_INTERNALPAINT | RDW_UPDATENOW | RDW_NOCHILDREN;

// Our workspace of 2,000 icons, the cursor resting on it.
CGui_IconWorkspace* MakeWorkspace(CGui_Window* lpHost)
{
    CGui_IconWorkspace* lpSpace = lpHost->AddIconWorkspace(1, 1, 0);
    lpSpace->SetPosition(10, 10, kSpaceWidth, kSpaceHeight);
    for (unsigned long i = 0; i < 2000; ++i)
        lpSpace->AddIcon(i, 0, 0, i % 100, L"Icon", L"");
    lpSpace->Resize();
    Pump();
    // A mouse move over the workspace redraws it at once. The cursor rests
    // on it (leaving would redraw everything), outside every cell, so no
    // name changes its grey.
    POINT kRest{kSpaceWidth - 30, kSpaceHeight - 5};
    ClientToScreen(lpSpace->GetHwnd(), &kRest);
    SetCursorPos(kRest.x, kRest.y);
    Pump();
    return lpSpace;
}

// Milliseconds per mouse move over the workspace (its tracking, then the
// redraw).
double WorkspaceMove(CGui_IconWorkspace* lpSpace)
{
    HWND hSpace = lpSpace->GetHwnd();
    double dStart = Now();
    for (int r = 0; r < kRepeats; ++r)
        SendMessageW(hSpace, WM_MOUSEMOVE, 0, MAKELPARAM(kSpaceWidth - 30, kSpaceHeight - 5));
    return (Now() - dStart) * 1e3 / kRepeats;
}

// Milliseconds per redraw as the workspace asks it: invalidated, painted at
// once through WM_PAINT.
double WorkspaceRepaint(CGui_IconWorkspace* lpSpace)
{
    HWND hSpace = lpSpace->GetHwnd();
    double dStart = Now();
    for (int r = 0; r < kRepeats; ++r)
        RedrawWindow(hSpace, nullptr, nullptr, kSpaceRedraw);
    return (Now() - dStart) * 1e3 / kRepeats;
}

double WorkspacePlain(HWND hWindow, HDC hBack, HDC hAtlasDC, int iVisible, HFONT hNames)
{
    double dStart = Now();
    for (int r = 0; r < kRepeats; ++r)
    {
        HDC hWindowDC = GetDC(hWindow);
        RECT kRect{0, 0, kSpaceWidth, kSpaceHeight};
        FillRect(hBack, &kRect, static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH)));
        BLENDFUNCTION kBlend{AC_SRC_OVER, 0, 220, 0};
        for (int i = 0; i < iVisible; ++i)
        {
            AlphaBlend(hBack, 10 + (i % 2) * 250, 10 + (i / 2) * 60, 48, 48, hAtlasDC, (i % 10) * 48, 0, 48, 48,
                       kBlend);
            if (hNames)
            {
                HGDIOBJ hPrevious = SelectObject(hBack, hNames);
                RECT kBox{60 + (i % 2) * 250, 10 + (i / 2) * 60, 260 + (i % 2) * 250, 35 + (i / 2) * 60};
                DrawTextW(hBack, L"Icon", -1, &kBox, DT_CENTER | DT_WORDBREAK | DT_EDITCONTROL);
                SelectObject(hBack, hPrevious);
            }
        }
        BitBlt(hWindowDC, 10, 10, kSpaceWidth, kSpaceHeight, hBack, 0, 0, SRCCOPY);
        ReleaseDC(hWindow, hWindowDC);
    }
    return (Now() - dStart) * 1e3 / kRepeats;
}

std::wstring EntryText(int i)
{
    std::wstring kText = L"Entry " + std::to_wstring(i) + L":";
    for (int w = 0; w < 5 + i % 20; ++w)
        kText += L" words of the text display";
    return kText;
}

double MeasureOurs(CGui_Window* lpHost)
{
    CGui_TextDisplay* lpDisplay = lpHost->AddTextDisplay(1, 0, 0);
    lpDisplay->SetPosition(10, 10, 400, 300);
    for (int i = 0; i < 200; ++i)
        lpDisplay->AddText(CGui_TextDisplay::KindText, EntryText(i).c_str());
    double dStart = Now();
    int iHeight = 0;
    for (int r = 0; r < kRepeats; ++r)
        iHeight += lpDisplay->GetOptimalHeight();
    double dTime = Now() - dStart;
    lpHost->RemoveAllControls();
    return iHeight > 0 ? dTime * 1e3 / kRepeats : 0.0;
}

double MeasurePlain(HDC hBack, HFONT hFont)
{
    std::wstring kTexts[200];
    for (int i = 0; i < 200; ++i)
        kTexts[i] = EntryText(i);
    HGDIOBJ hOld = SelectObject(hBack, hFont);
    double dStart = Now();
    int iHeight = 0;
    for (int r = 0; r < kRepeats; ++r)
        for (const std::wstring& kText : kTexts)
        {
            RECT kBox{10, 0, 390, 1};
            DrawTextW(hBack, kText.c_str(), static_cast<int>(kText.size()), &kBox,
                      DT_CALCRECT | DT_WORDBREAK | DT_EDITCONTROL | DT_LEFT);
            iHeight += kBox.bottom - kBox.top;
        }
    double dTime = Now() - dStart;
    SelectObject(hBack, hOld);
    return iHeight > 0 ? dTime * 1e3 / kRepeats : 0.0;
}

void RunGraph(CGui_Window* lpHost, HDC hBack, HFONT hFont0)
{
    GraphOurs(lpHost);
    GraphPlain(lpHost->GetHwnd(), hBack, nullptr);
    double dGraphOurs = GraphOurs(lpHost);
    double dGraphPlain = GraphPlain(lpHost->GetHwnd(), hBack, nullptr);
    double dGraphLegend = GraphPlain(lpHost->GetHwnd(), hBack, hFont0);
    printf(
        "statistics graph, 8 x 500 samples, one paint: ours %.3f ms, plain GDI %.3f ms, ratio %.2f (target <= 1.5)\n",
        dGraphOurs, dGraphPlain, dGraphOurs / dGraphPlain);
    printf("  with the 8 legend lines drawn by hand as well: plain GDI %.3f ms, ratio %.2f\n", dGraphLegend,
           dGraphOurs / dGraphLegend);
    printf("  a repaint that draws nothing (RedrawWindow, WM_PAINT validated by DefWindowProcW): %.3f ms\n",
           EmptyRepaint(lpHost->GetHwnd(), kGraphWidth, kGraphHeight));
}

// The best of kRounds rounds of each, taken in turn (the machine is shared:
// a round the processor was taken from does not decide), the order within a
// round swapped every round so that neither side always runs warm after the
// other.
const int kRounds = 9;

// The peer copies into a window of its own beside ours (ours stays up
// between the rounds: a copy under it would be clipped away).
void RunWorkspace(CGui_Window* lpHost, CGui_Window* lpPeerHost, HDC hBack, CGui_Bitmap* lpBig, HFONT hFont2)
{
    const int iVisible = 2 * (kSpaceHeight / 60 + 1);
    CGui_IconWorkspace* lpSpace = MakeWorkspace(lpHost);
    HWND hHost = lpHost->GetHwnd(), hPeer = lpPeerHost->GetHwnd();
    HDC hAtlasDC = CreateCompatibleDC(hBack);
    HGDIOBJ hOld = SelectObject(hAtlasDC, lpBig->GetHandle());
    WorkspaceMove(lpSpace);
    WorkspacePlain(hPeer, hBack, hAtlasDC, iVisible, nullptr);
    double dMove = 1e9, dRepaint = 1e9, dPlain = 1e9, dNames = 1e9, dEmpty = 1e9;
    for (int r = 0; r < kRounds; ++r)
    {
        auto Ours = [&] {
            dRepaint = Min(dRepaint, WorkspaceRepaint(lpSpace));
            dMove = Min(dMove, WorkspaceMove(lpSpace));
        };
        auto Plain = [&] {
            dPlain = Min(dPlain, WorkspacePlain(hPeer, hBack, hAtlasDC, iVisible, nullptr));
            dNames = Min(dNames, WorkspacePlain(hPeer, hBack, hAtlasDC, iVisible, hFont2));
        };
        if (r % 2)
        {
            Plain();
            Ours();
        }
        else
        {
            Ours();
            Plain();
        }
    }
    SelectObject(hAtlasDC, hOld);
    DeleteDC(hAtlasDC);

    double dStart = Now();
    for (int r = 0; r < kRepeats; ++r)
        lpSpace->ForceRedraw();
    const double dForceRedraw = (Now() - dStart) * 1e3 / kRepeats;
    // The scroll bar child with its buttons alone.
    dStart = Now();
    for (int r = 0; r < kRepeats; ++r)
        lpSpace->GetScrollbar(0)->ForceRedraw();
    const double dScrollbar = (Now() - dStart) * 1e3 / kRepeats;
    lpHost->RemoveAllControls();
    Pump();
    // The window system's share alone: a window of the workspace's place and
    // size that draws nothing, redrawn as the workspace asks.
    HWND hEmpty = MakeEmptyWindow(hHost, kSpaceWidth, kSpaceHeight);
    for (int r = 0; r < kRounds; ++r)
        dEmpty = Min(dEmpty, EmptyRepaintRound(hEmpty, kSpaceRedraw));
    DestroyWindow(hEmpty);
    Pump();
    printf("icon workspace, 2000 icons (%d visible), one paint: ours %.3f ms, %d AlphaBlend %.3f ms, ratio %.2f "
           "(target <= 1.5)\n",
           iVisible, dRepaint, iVisible, dPlain, dRepaint / dPlain);
    printf("  (best of %d rounds of %d, taken in turn; ours: the redraw the workspace asks, invalidated and painted "
           "at once through WM_PAINT)\n",
           kRounds, kRepeats);
    printf("  with the %d names drawn by hand as well: plain GDI %.3f ms, ratio %.2f\n", iVisible, dNames,
           dRepaint / dNames);
    printf("  floor: the peer's drawing plus a repaint that draws nothing, asked as the workspace asks it "
           "(%.3f ms): %.3f ms, ratio %.2f\n",
           dEmpty, dPlain + dEmpty, (dPlain + dEmpty) / dPlain);
    printf("  a mouse move over ours (the base window's leave tracking and parent note, then the redraw): %.3f ms, "
           "ratio %.2f\n",
           dMove, dMove / dPlain);
    printf("  ForceRedraw, which repaints the scroll bar and its buttons too: %.3f ms; the scroll bar's own "
           "repaint: %.3f ms\n",
           dForceRedraw, dScrollbar);
    printf("  a repaint that draws nothing (RedrawWindow, WM_PAINT validated by DefWindowProcW): %.3f ms\n",
           EmptyRepaint(hHost, kSpaceWidth, kSpaceHeight));
}

void RunMeasure(CGui_Window* lpHost, HDC hBack, HFONT hFont6)
{
    MeasureOurs(lpHost);
    MeasurePlain(hBack, hFont6);
    double dMeasureOurs = MeasureOurs(lpHost);
    double dMeasurePlain = MeasurePlain(hBack, hFont6);
    printf("text display, 200 entries, GetOptimalHeight: ours %.3f ms, DrawTextW %.3f ms, ratio %.2f (target <= 1.2)\n",
           dMeasureOurs, dMeasurePlain, dMeasureOurs / dMeasurePlain);
}
} // namespace

int main(int argc, char** argv)
{
    const char* lpOnly = argc > 1 ? argv[1] : nullptr;
    if (argc > 2)
        kRepeats = Max(1, atoi(argv[2]));
    auto Runs = [lpOnly](const char* lpSection) { return !lpOnly || strcmp(lpOnly, lpSection) == 0; };
    RegisterGuiWindowClasses(GetModuleHandleW(nullptr));
    CGui_System* lpSystem = new CGui_System;
    Gui = lpSystem;
    CGui_Theme* lpTheme = lpSystem->AddTheme();
    FillStandardTheme(lpTheme, 1, L"textures\\icons.tga");
    CGui_Bitmap* lpBig = lpTheme->AddBitmap();
    lpBig->CreateFromFile(L"textures\\icons_big.tga", 0xFFFFFFFF, 0xFFFFFFFF);
    CGui_Window* lpHost = lpSystem->AddWindow(1, GWF_Popup);
    lpHost->SetBackColor(CMath_Color(0.5f, 0.5f, 0.5f, 1.0f));
    lpHost->SetPosition(0, 0, 700, 700);
    Pump();
    HDC hBack = lpTheme->GetBackDC();

    HFONT hFont0 = lpTheme->GetFont(0)->GetFont(), hFont2 = lpTheme->GetFont(2)->GetFont();
    if (Runs("graph"))
        RunGraph(lpHost, hBack, hFont0);
    if (Runs("workspace"))
    {
        CGui_Window* lpPeerHost = lpSystem->AddWindow(2, GWF_Popup);
        lpPeerHost->SetBackColor(CMath_Color(0.5f, 0.5f, 0.5f, 1.0f));
        lpPeerHost->SetPosition(720, 0, 700, 700);
        Pump();
        RunWorkspace(lpHost, lpPeerHost, hBack, lpBig, hFont2);
    }
    if (Runs("text"))
        RunMeasure(lpHost, hBack, lpTheme->GetFont(6)->GetFont());

    delete lpSystem;
    Gui = nullptr;
    return 0;
}
