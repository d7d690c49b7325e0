// CGui_Viewport: one pane's button bar and drawing area, the "VIEWPORT
// MENU" and the arrangement of the six panes in the 3D page.
#include "plugin_material_viewport.h"

#include "core_gui_button.h"
#include "core_gui_popupmenu.h"
#include "core_gui_window.h"
#include "ulmex_gui.h"

// Builds a pane's button bar over its drawing area and arranges up to six panes inside their
// common parent. InitializeViewport creates the controls and routes the pane's messages to
// MessageLoop_Window, which answers WM_SIZE with LayoutBar and a click on the Viewport button with
// the layout menu. A choice there goes through ChooseLayout into the class-wide state and resizes
// the parent; SortViewportWindows reads that state and places the panes from LayoutTable. The
// state is static, so a choice made in one pane holds for the whole arrangement.
unsigned long CGui_Viewport::dwPrimaryView = 0;
unsigned long CGui_Viewport::dwViewportConfiguration = 0;
unsigned long CGui_Viewport::dwViewportState = 1;

namespace
{
const CMath_Color PaneBack(0xBE / 255.0f, 0xBE / 255.0f, 0xBE / 255.0f, 0.0f);
const unsigned long ButtonIcon = 167, SeparatorIcon = 217;
const unsigned long ButtonStyle = 0x1201201, SeparatorStyle = 0x1001201;
const unsigned long NoIcon = 0xFFFFFFFF;

// lpData is the CGui_Viewport pointer that InitializeViewport registers, so the cast must name
// that type. The call is virtual: a CViewport gets its own override.
Result PaneMessages(HWND hWnd, unsigned int uMessage, unsigned long long wParam, long long lParam, void* lpData)
{
    if (!lpData)
        return 0;
    return static_cast<CGui_Viewport*>(lpData)->MessageLoop_Window(hWnd, uMessage, static_cast<WPARAM>(wParam),
                                                                   static_cast<LPARAM>(lParam));
}

void AddBarButton(CGui_Window* lpPane, unsigned long dwID, const wchar_t* lpText, unsigned long dwIcon,
                  unsigned long dwStyle)
{
    if (CGui_Button* b = CEngine_Gui::AddFlaggedButton(lpPane, dwID, lpText, dwIcon, dwStyle))
        b->SetBackColor(PaneBack);
}

int OptimalWidth(CGui_Window* lpPane, unsigned long dwID)
{
    CGui_Button* b = lpPane->GetButton(dwID);
    return b ? static_cast<int>(b->GetOptimalWidth()) : 0;
}

// Moves and shows a window without copying its old client pixels: the
// panes and their drawing areas are redrawn whole after every layout, and a
// drawing area the device presents into cannot be copied under Wine (the
// copy waits forever for its exposure events).
void PlaceWindow(CGui_Window* c, int x, int y, int w, int h)
{
    if (c && c->GetHwnd())
        SetWindowPos(c->GetHwnd(), HWND_TOP, x, y, w, h, SWP_SHOWWINDOW | SWP_NOCOPYBITS);
}

void Place(CGui_Window* lpPane, unsigned long dwID, int x, int y, int w, int h)
{
    PlaceWindow(lpPane->GetControl(dwID), x, y, w, h);
}

struct SLayoutItem
{
    const wchar_t* lpText; // null: a separator
    unsigned long dwIcon;
};
// The row order fixes the layout number: OpenViewportMenu counts only rows with text, so "Dual
// Top", the sixth row, sends command 3. A moved or added row must be matched in LayoutTable,
// kCounts and NumLayouts.
const SLayoutItem LayoutItems[] = {
    {L"Quad View", 100},
    {nullptr, 0},
    {L"Dual Horizontal", 101},
    {L"Dual Vertical", 102},
    {nullptr, 0},
    {L"Dual Top", 103},
    {L"Dual Left", 104},
    {L"Dual Bottom", 105},
    {L"Dual Right", 106},
    {nullptr, 0},
    {L"Top Tris View", 107},
    {L"Left Tris View", 108},
    {L"Bottom Tris View", 109},
    {L"Right Tris View", 110},
};

// The four rectangles of one layout (width 0: hidden).
void LayoutTable(unsigned long dwLayout, int T, int W, int H, RECT k[4])
{
    // RECT serves here as x, y, width, height: right and bottom hold sizes, not edges. Do not pass
    // these values to Win32 calls that expect edges.
    auto R = [](int x, int y, int w, int h) { return RECT{x, y, w, h}; };
    const RECT None = {0, 0, 0, 0};
    for (int i = 0; i < 4; ++i)
        k[i] = None;
    switch (dwLayout)
    {
        case 0: {
            // One pixel stays free between neighbours; the right and lower panes take what is
            // left. W = 800 and H = 600 give a = 400 and b = 300, so pane 1 starts at x 401 with
            // width 399.
            const int a = W / 2, b = H / 2;
            k[0] = R(0, T, a, b), k[1] = R(a + 1, T, W - a - 1, b);
            k[2] = R(0, T + b + 1, a, H - b - 1), k[3] = R(a + 1, T + b + 1, W - a - 1, H - b - 1);
            break;
        }
        case 1: {
            const int a = W / 2;
            k[0] = R(0, T, a, H), k[1] = R(a + 1, T, W - a - 1, H);
            break;
        }
        case 2: {
            const int b = H / 2;
            k[0] = R(0, T, W, b), k[1] = R(0, T + b + 1, W, H - b - 1);
            break;
        }
        case 3:
        case 5: {
            // The large pane is b high; the two small ones stand side by side in the other u rows,
            // equally wide. For W = 800, c = 399: they cover x 0 to 398 and 400 to 798, and column
            // 799 stays empty.
            const int b = H / 2, u = H - b - 1, c = (W - 1) / 2;
            if (dwLayout == 3)
                k[0] = R(0, T + u + 1, W, b), k[1] = R(0, T, c, u), k[2] = R(c + 1, T, c, u);
            else
                k[0] = R(0, T, W, b), k[1] = R(0, T + b + 1, c, u), k[2] = R(c + 1, T + b + 1, c, u);
            break;
        }
        case 4:
        case 6: {
            const int a = W / 2, r = W - a, c = (H - 1) / 2;
            if (dwLayout == 4)
                k[0] = R(r, T, a, H), k[1] = R(0, T, r - 1, c), k[2] = R(0, T + c + 1, r - 1, c);
            else
                k[0] = R(0, T, a, H), k[1] = R(a + 1, T, r - 1, c), k[2] = R(a + 1, T + c + 1, r - 1, c);
            break;
        }
        case 7:
        case 9: {
            // The large pane gets two thirds of the height, the band of three the rest less one
            // gap row. H = 600 and W = 801 give g = 400, s = 199, c = 266; the last band pane
            // takes the rounding rest and is 267 wide.
            const int g = (2 * H) / 3, s = H - g - 1, c = (W - 2) / 3;
            const int yBand = dwLayout == 7 ? T : T + g + 1;
            k[0] = dwLayout == 7 ? R(0, T + s + 1, W, g) : R(0, T, W, g);
            k[1] = R(0, yBand, c, s), k[2] = R(c + 1, yBand, c, s), k[3] = R(2 * c + 2, yBand, W - 2 * c - 2, s);
            break;
        }
        case 8:
        case 10: {
            // The same split turned sideways, except that all three band panes are c high, so up
            // to two rows stay empty below them: H = 601 gives c = 199, and the band ends after
            // 599 rows.
            const int g = (2 * W) / 3, l = W - g - 1, c = (H - 2) / 3;
            const int xBand = dwLayout == 8 ? 0 : g + 1;
            k[0] = dwLayout == 8 ? R(l + 1, T, g, H) : R(0, T, g, H);
            k[1] = R(xBand, T, l, c), k[2] = R(xBand, T + c + 1, l, c), k[3] = R(xBand, T + 2 * c + 2, l, c);
            break;
        }
        default: break;
    }
    // Panes too small for the gaps get no negative size.
    for (int i = 0; i < 4; ++i)
    {
        k[i].right = k[i].right > 0 ? k[i].right : 0;
        k[i].bottom = k[i].bottom > 0 ? k[i].bottom : 0;
    }
}

int IsUsed(unsigned long dwLayout, int i)
{
    // Layouts fill their panes from index 0 up, so one count per layout is enough. A zero width
    // could not replace it, since a pane in use may also be clamped to 0.
    const int kCounts[CGui_Viewport::NumLayouts] = {4, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4};
    return dwLayout < CGui_Viewport::NumLayouts && i < kCounts[dwLayout];
}
} // namespace

CGui_Viewport::CGui_Viewport() : lpWindow(nullptr), lpDrawWindow(nullptr), dwIndex(0xFFFFFFFF), dwNumButtons(0) {}

Result CGui_Viewport::InitializeViewport(CGui_Window* lpPane, TPArray<SViewportButtonInitData, 128>* lpButtons)
{
    if (!lpPane)
        return Res_Error;
    lpWindow = lpPane;
    lpPane->SetRender(1);
    lpPane->SetBackColor(PaneBack);
    // Set before the Resize below, so that a WM_SIZE from it reaches LayoutBar. The object's own
    // address is registered, so it must stay valid while the pane can send messages.
    lpPane->SetMessageFunction(PaneMessages, this);
    for (unsigned long i = 0; lpButtons && i < lpButtons->GetNumItems(); ++i)
    {
        SViewportButtonInitData* e = lpButtons->Get(i);
        AddBarButton(lpPane, i, e && e->Text.Get() ? e->Text.Get() : L"", ButtonIcon, ButtonStyle);
        AddBarButton(lpPane, SeparatorBase + i, L"", SeparatorIcon, SeparatorStyle);
        ++dwNumButtons;
    }
    AddBarButton(lpPane, ViewportButton, L"Viewport", ButtonIcon, ButtonStyle);
    AddBarButton(lpPane, ViewportSeparator, L"", SeparatorIcon, SeparatorStyle);
    AddBarButton(lpPane, Spacer, L"", NoIcon, ButtonStyle);
    lpDrawWindow = lpPane->AddWindow(DrawArea, 0x100000, 2);
    lpPane->Resize();
    return Res_Ok;
}

Result CGui_Viewport::LayoutBar(CGui_Window* lpPane)
{
    const int W = lpPane->GetWidth(), H = lpPane->GetHeight();
    int x = 0;
    for (unsigned long i = 0; i < dwNumButtons; ++i)
    {
        // Each control starts where the last one ended. With one button 60 wide, "Viewport" 50
        // wide and W = 300, "Viewport" is at 65, its separator at 115 and the spacer at 120 with
        // width 180.
        const int w = OptimalWidth(lpPane, i);
        Place(lpPane, i, x, 0, w, BarHeight);
        Place(lpPane, SeparatorBase + i, x + w, 0, 5, BarHeight);
        x += w + 5;
    }
    const int v = OptimalWidth(lpPane, ViewportButton);
    Place(lpPane, ViewportButton, x, 0, v, BarHeight);
    Place(lpPane, ViewportSeparator, x + v, 0, 5, BarHeight);
    const int xSpacer = x + v + 5;
    Place(lpPane, Spacer, xSpacer, 0, W - xSpacer > 0 ? W - xSpacer : 0, BarHeight);
    // The cast keeps the subtraction signed. BarHeight is an unsigned long enumerator, so H -
    // BarHeight with H = 10 would wrap to a huge positive number and pass the test for > 0.
    const int iBar = static_cast<int>(BarHeight);
    Place(lpPane, DrawArea, 0, iBar, W, H - iBar > 0 ? H - iBar : 0);
    lpPane->Redraw();
    return Res_Ok;
}

Result CGui_Viewport::OpenViewportMenu(CGui_Window* lpPane)
{
    CGui_Window* lpButton = lpPane->GetControl(ViewportButton);
    RECT r = {0, 0, 0, 0};
    if (lpButton && lpButton->GetHwnd())
        GetWindowRect(lpButton->GetHwnd(), &r);
    CGui_PopupMenu kMenu;
    if (!kMenu.Create(lpPane, L"VIEWPORT MENU"))
        return 0;
    unsigned long dwCommand = 0;
    for (const SLayoutItem& e : LayoutItems)
    {
        if (e.lpText)
            kMenu.AddItem(e.lpText, nullptr, dwCommand++, e.dwIcon, 0);
        else
            kMenu.AddSeparator();
    }
    // Opens at the button's lower left corner in screen coordinates, or at (0, 0) if the button
    // has no window. Results of NumLayouts or more change nothing.
    const unsigned long dwChoice =
        kMenu.Open(static_cast<unsigned long>(r.left), static_cast<unsigned long>(r.bottom), 2);
    kMenu.Destroy();
    if (dwChoice < NumLayouts)
        ChooseLayout(dwChoice);
    return 0;
}

Result CGui_Viewport::MessageLoop_Window(HWND hWnd, unsigned int uMessage, WPARAM wParam, LPARAM)
{
    CGui_Window* lpPane = CGui_Window::GetWindowFromHwnd(hWnd);
    if (!lpPane)
        return Res_Error;
    if (uMessage == WM_SIZE)
        return LayoutBar(lpPane);
    if (uMessage == WM_USER + 100 && wParam == ViewportButton)
        return OpenViewportMenu(lpPane);
    return 0;
}

void CGui_Viewport::ChooseLayout(unsigned long dwCommand)
{
    // State 0 is needed too: in state 1 SortViewportWindows does not look at the configuration.
    dwViewportState = 0;
    dwViewportConfiguration = dwCommand;
    if (lpWindow && lpWindow->GetParent())
        lpWindow->GetParent()->Resize();
}

void CGui_Viewport::ToggleFullViewportSize()
{
    dwViewportState = dwViewportState == 1 ? 0 : 1;
    if (lpWindow && lpWindow->GetParent())
        lpWindow->GetParent()->Resize();
}

int CGui_Viewport::LayoutRectangle(unsigned long dwLayout, unsigned long i, int y0, int w, int h, RECT& kOut)
{
    RECT k[4];
    LayoutTable(dwLayout, y0, w, h, k);
    if (i >= 4 || !IsUsed(dwLayout, static_cast<int>(i)))
        return 0;
    kOut = k[i];
    return 1;
}

Result CGui_Viewport::SortViewportWindows(CGui_Window* lpParent, unsigned long dwCount, CGui_Window** lpWindows,
                                          TRectangle<int>& kArea)
{
    if (!lpWindows || !lpParent || dwCount == 0)
        return Res_Error;
    const int T = kArea.y, W = kArea.width > 0 ? kArea.width : 0;
    const int H = lpParent->GetHeight() - T > 0 ? lpParent->GetHeight() - T : 0;
    if (dwViewportState == 1)
    {
        // This branch finds the panes by their control id in the parent and leaves lpWindows
        // unread, while the layouts below go by array position. With dwPrimaryView outside 0 to 5,
        // each pane found is hidden.
        for (unsigned long id = 0; id < 6; ++id)
            if (CGui_Window* c = lpParent->GetControl(id))
            {
                if (id == dwPrimaryView)
                {
                    PlaceWindow(c, 0, T, W, H);
                    c->Show();
                }
                else
                    c->Hide();
            }
        return Res_Ok;
    }
    if (dwViewportState != 0 || dwViewportConfiguration >= NumLayouts)
        return Res_Ok;
    RECT k[4];
    LayoutTable(dwViewportConfiguration, T, W, H, k);
    for (unsigned long i = 0; i < 4 && i < dwCount; ++i)
        if (CGui_Window* c = lpWindows[i])
        {
            if (IsUsed(dwViewportConfiguration, static_cast<int>(i)))
            {
                PlaceWindow(c, k[i].left, k[i].top, k[i].right, k[i].bottom);
                c->Show();
            }
            else
                c->Hide();
        }
    for (unsigned long i = 4; i < 6 && i < dwCount; ++i)
        if (lpWindows[i])
            lpWindows[i]->Hide();
    return Res_Ok;
}

Result CGui_Viewport::SetWindow(CGui_Window* lp)
{
    lpWindow = lp;
    return Res_Ok;
}

Result CGui_Viewport::SetDrawWindow(CGui_Window* lp)
{
    lpDrawWindow = lp;
    return Res_Ok;
}

Result CGui_Viewport::SetIndex(unsigned long dw)
{
    dwIndex = dw;
    return Res_Ok;
}

Result CGui_Viewport::SetViewportConfiguration(unsigned long dw)
{
    // Only stores the number; the panes stay where they are until SortViewportWindows runs again.
    dwViewportConfiguration = dw;
    return Res_Ok;
}

Result CGui_Viewport::SetViewportState(unsigned long dw)
{
    dwViewportState = dw;
    return Res_Ok;
}
