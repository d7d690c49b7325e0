#include "core_gui_iconworkspace.h"

#include "core_gui.h"
#include "core_gui_internal.h"

namespace
{
// Sends the paint request to the parent; true when the parent paints.
bool DelegatePaint(CGui_Window* lpParent, unsigned long dwRender, unsigned long dwID)
{
    if (!(dwRender & GRF_ParentPaints))
        return false;
    if (lpParent && lpParent->GetHwnd())
        SendMessageW(lpParent->GetHwnd(), GWM_PaintRequest, dwID, 0);
    return true;
}

POINT MessageCursor(HWND hWnd)
{
    DWORD dwPos = GetMessagePos();
    POINT kPoint{static_cast<short>(LOWORD(dwPos)), static_cast<short>(HIWORD(dwPos))};
    ScreenToClient(hWnd, &kPoint);
    return kPoint;
}
} // namespace

// ---------------------------------------------------------------------------
// CGui_IconWorkspace
// ---------------------------------------------------------------------------
CGui_IconWorkspace::CGui_IconWorkspace() : dwSelected(0xFFFFFFFF) {}

CGui_IconWorkspace::~CGui_IconWorkspace() { kIcons.DeleteAll(); }

Result CGui_IconWorkspace::Create(unsigned long dwNewID, unsigned long dwNewRender, unsigned long dwNewFlags)
{
    if (CreateControlWindow(dwNewID, dwNewRender, dwNewFlags, gszGuiWindowClass,
                            L"Core::CGui_IconWorkspace: failed to create window") != Res_Ok)
        return Res_Error;
    CGui_Scrollbar* lpBar = AddControlToWindow<CGui_Scrollbar>(this, 0, 0x7901, 0);
    if (!lpBar)
        return Res_Ok;
    lpBar->SetStep(10);
    lpBar->SetTextColor(CMath_Color(1.0f, 1.0f, 1.0f, 1.0f));
    lpBar->SetBackColor(CMath_Color(190.0f / 255.0f, 190.0f / 255.0f, 190.0f / 255.0f, 0.0f));
    for (unsigned long i = CGui_Scrollbar::ButtonStart; i <= CGui_Scrollbar::ButtonEnd; ++i)
        if (CGui_Window* lpButton = lpBar->GetControl(i))
            lpButton->SetBackColor(CMath_Color(215.0f / 255.0f, 215.0f / 255.0f, 215.0f / 255.0f, 0.0f));
    return Res_Ok;
}

Result CGui_IconWorkspace::AddIcon(unsigned long dwNewID, int x, int y, unsigned long dwIcon, const wchar_t* lpName,
                                   const wchar_t* lpText)
{
    SGui_Icon* lpIcon = kIcons.Add();
    if (!lpIcon)
        return Res_Ok;
    lpIcon->dwID = dwNewID;
    lpIcon->x = x;
    lpIcon->y = y;
    lpIcon->dwIcon = dwIcon;
    lpIcon->kName = lpName ? lpName : L"";
    lpIcon->kText = lpText ? lpText : L"";
    return Res_Ok;
}

unsigned long CGui_IconWorkspace::GetSelectedID() const
{
    const SGui_Icon* lpIcon = kIcons.Get(dwSelected);
    return lpIcon ? lpIcon->dwID : 0xFFFFFFFF;
}

bool CGui_IconWorkspace::CellContains(const SGui_Icon& kIcon, int x, int y) const
{
    return x >= kIcon.x && x < kIcon.x + CellWidth && y >= kIcon.y && y < kIcon.y + CellHeight;
}

void CGui_IconWorkspace::Layout(bool bResetScroll)
{
    RefreshSize();
    int iColumns = (iWidth - 20) / CellWidth;
    if (iColumns < 1)
        return;
    unsigned long dwCount = kIcons.GetNumItems();
    unsigned long dwRows = (dwCount + static_cast<unsigned long>(iColumns) - 1) / static_cast<unsigned long>(iColumns);
    CGui_Scrollbar* lpBar = static_cast<CGui_Scrollbar*>(GetControl(0));
    int iScroll = 0;
    if (lpBar)
    {
        lpBar->SetNumItems(dwRows * CellHeight + 20);
        lpBar->SetPageSize(static_cast<unsigned long>(Max(iHeight, 0)));
        if (bResetScroll)
            lpBar->SetCurrent(0);
        iScroll = static_cast<int>(lpBar->GetCurrent());
    }
    int x = 10, y = 10 - iScroll;
    for (unsigned long i = 0; i < dwCount; ++i)
    {
        SGui_Icon* lpIcon = kIcons.Get(i);
        lpIcon->x = x;
        lpIcon->y = y;
        if (x + 2 * CellWidth <= iWidth - 10)
            x += CellWidth;
        else
        {
            x = 10;
            y += CellHeight;
        }
    }
    if (lpBar)
        lpBar->SetPosition(iWidth - 22, 2, 21, iHeight - 4);
}

void CGui_IconWorkspace::Paint()
{
    HDC hWindowDC = nullptr;
    if (!lpTheme || lpTheme->BeginScene(hWnd, &hWindowDC) != Res_Ok)
        return;
    RefreshSize();
    HDC hBack = lpTheme->GetBackDC();
    lpTheme->RenderBackground(nullptr, dwRender, 0, 0, iWidth, iHeight, &kBackColor);
    lpTheme->RenderBackgroundImage(nullptr, lpBackground, dwBitmapAlignment, iWidth, iHeight, 0);
    bool bCaptured = GetCapture() == hWnd;
    POINT kCursor = MessageCursor(hWnd);
    CGui_Font* lpNameFont = lpTheme->GetFont(2);
    CGui_Font* lpTextFont = lpTheme->GetFont(0);
    for (unsigned long i = 0; i < kIcons.GetNumItems(); ++i)
    {
        const SGui_Icon& kIcon = *kIcons.Get(i);
        if (kIcon.y + CellHeight + 1 <= 0 || kIcon.y >= iHeight || kIcon.x + CellWidth + 1 <= 0 || kIcon.x >= iWidth)
            continue;
        bool bSelected = i == dwSelected;
        int p = bCaptured && bSelected ? 1 : 0;
        lpTheme->RenderBigIcon(hBack, kIcon.dwIcon, kIcon.x + p, kIcon.y + p, bSelected ? 0 : 1, 220);
        float fGrey = bSelected ? 0.0f : (CellContains(kIcon, kCursor.x, kCursor.y) ? 0.4f : 0.625f);
        unsigned long g = GuiChannel(fGrey);
        if (lpNameFont && kIcon.kName.StrLen() > 0)
        {
            lpNameFont->SetColor(g, g, g);
            lpNameFont->Write(hBack, kIcon.kName.Get(), GRF_WordWrap, kIcon.x + 50 + p, kIcon.y + p, 200, 25);
        }
        if (lpTextFont && kIcon.kText.StrLen() > 0)
        {
            lpTextFont->SetColor(g, g, g);
            lpTextFont->Write(hBack, kIcon.kText.Get(), GRF_WordWrap | GRF_AlignTop, kIcon.x + 50 + p, kIcon.y + 25 + p,
                              200, 50);
        }
    }
    lpTheme->RenderBorder(nullptr, dwRender, 0, 0, iWidth, iHeight);
    lpTheme->Present(hWnd, hWindowDC, iWidth, iHeight);
}

void CGui_IconWorkspace::OnLeftDown(int x, int y)
{
    dwSelected = 0xFFFFFFFF;
    for (unsigned long i = 0; i < kIcons.GetNumItems(); ++i)
        if (CellContains(*kIcons.Get(i), x, y))
            dwSelected = i;
    if (dwSelected != 0xFFFFFFFF)
    {
        SetCursor(LoadCursorW(nullptr, IDC_HELP));
        hwndPreviousCapture = SetCapture(hWnd);
    }
    ForceRedraw();
}

void CGui_IconWorkspace::OnLeftUp()
{
    if (GetCapture() == hWnd)
    {
        ReleaseCapture();
        if (hwndPreviousCapture)
            SetCapture(hwndPreviousCapture);
        hwndPreviousCapture = nullptr;
    }
    SetCursor(LoadCursorW(nullptr, IDC_ARROW));
    POINT kCursor;
    GetCursorPos(&kCursor);
    if (dwSelected != 0xFFFFFFFF)
        SendMessageToParent(GWM_Dropped, dwID, reinterpret_cast<long long>(WindowFromPoint(kCursor)));
    if (IsMouseOver())
        SendMessageToParent(GWM_Click, dwID, 0);
}

int CGui_IconWorkspace::HandleMessages(unsigned int uMessage, unsigned long long qwParam, long long qlParam)
{
    switch (uMessage)
    {
        case WM_SIZE:
        case GWM_Changed:
            Layout(uMessage == WM_SIZE);
            ForceRedraw();
            return 1;
        case WM_MOUSEMOVE: ForceRedraw(); return 1;
        case WM_PAINT:
            if (!DelegatePaint(lpParent, dwRender, dwID))
                Paint();
            break;
        case WM_LBUTTONDOWN: OnLeftDown(LOWORD(qlParam), HIWORD(qlParam)); break;
        case WM_LBUTTONUP: OnLeftUp(); break;
        case WM_RBUTTONDOWN: SendMessageToParent(GWM_RightClick, dwID, 0); break;
        default: break;
    }
    return static_cast<int>(DefWindowProcW(hWnd, uMessage, qwParam, qlParam));
}

// ---------------------------------------------------------------------------
// CGui_ImageHolder
// ---------------------------------------------------------------------------
CGui_ImageHolder::CGui_ImageHolder() : lpImage(nullptr) {}

CGui_ImageHolder::~CGui_ImageHolder() {}

Result CGui_ImageHolder::Create(unsigned long dwNewID, unsigned long dwNewRender, unsigned long dwNewFlags)
{
    return CreateControlWindow(dwNewID, dwNewRender, dwNewFlags, gszGuiWindowClass,
                               L"Core::CGui_ImageHolder: failed to create window");
}

void CGui_ImageHolder::Paint()
{
    HDC hWindowDC = nullptr;
    if (!lpTheme || lpTheme->BeginScene(hWnd, &hWindowDC) != Res_Ok)
        return;
    RefreshSize();
    lpTheme->RenderBackground(nullptr, dwRender, 0, 0, iWidth, iHeight, &kBackColor);
    lpTheme->RenderBackgroundImage(nullptr, lpImage, 5, iWidth, iHeight, 0);
    lpTheme->RenderBorder(nullptr, dwRender, 0, 0, iWidth, iHeight);
    lpTheme->Present(hWnd, hWindowDC, iWidth, iHeight);
}

int CGui_ImageHolder::HandleMessages(unsigned int uMessage, unsigned long long qwParam, long long qlParam)
{
    switch (uMessage)
    {
        case WM_PAINT:
            if (!DelegatePaint(lpParent, dwRender, dwID))
                Paint();
            break;
        case WM_LBUTTONUP:
            if (IsMouseOver())
                SendMessageToParent(GWM_Click, dwID, 0);
            break;
        case WM_RBUTTONUP:
            if (IsMouseOver())
                SendMessageToParent(GWM_RightClick, dwID, 0);
            break;
        default: break;
    }
    return static_cast<int>(DefWindowProcW(hWnd, uMessage, qwParam, qlParam));
}
