/*
 * Ties a C++ control object to a Win32 window and supplies what the controls share: creation,
 * message routing, child lookup, geometry, visibility and repainting. The object's address sits in
 * the window's user data, where GuiWindowProc finds it; a message then passes some common
 * handling, the optional message function and finally the virtual HandleMessages. The classes must
 * be registered before a Create call, and creation starts by destroying what the object held
 * before. The members iWidth and iHeight cache the client size and are renewed by RefreshSize,
 * while hWnd is null whenever no window exists.
 */
#include "core_gui.h"

#include "core_gui_button.h"
#include "core_gui_edit.h"
#include "core_gui_grid.h"
#include "core_gui_panelholder.h"
#include "core_gui_richedit.h"
#include "core_gui_popupmenu.h"
#include "core_gui_scrollbar.h"

#include "core_gui_internal.h"

extern "C" const wchar_t* const gszGuiWindowClass = L"Gui Window Class";
extern "C" const wchar_t* const gszGuiWindowClassDblClick = L"Gui Window Class - DblClick";

HWND CGui_Window::hwndPreviousCapture = nullptr;

// A failure with one class does not keep the other from being registered, but the result is then
// Res_Error. Windows are created with the executable's module handle, so hInstance has to be that
// handle for the classes to be found.
Result RegisterGuiWindowClasses(HINSTANCE hInstance)
{
    const wchar_t* lpNames[2] = {gszGuiWindowClass, gszGuiWindowClassDblClick};
    // The classes differ only in CS_DBLCLKS. Without it a fast second press arrives as another
    // WM_LBUTTONDOWN, which suits controls that count every press.
    const UINT uStyles[2] = {CS_CLASSDC | CS_DROPSHADOW, CS_CLASSDC | CS_DROPSHADOW | CS_DBLCLKS};
    Result r = Res_Ok;
    for (int i = 0; i < 2; ++i)
    {
        WNDCLASSEXW kClass{};
        kClass.cbSize = sizeof(kClass);
        kClass.style = uStyles[i];
        kClass.lpfnWndProc = GuiWindowProc;
        kClass.cbClsExtra = 0;
        kClass.cbWndExtra = 8;
        kClass.hInstance = hInstance;
        kClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        kClass.lpszClassName = lpNames[i];
        if (!RegisterClassExW(&kClass))
        {
            GuiLog(Log_Error, L"Core: failed to register control class");
            r = Res_Error;
        }
    }
    return r;
}

LRESULT CALLBACK GuiWindowProc(HWND hWnd, UINT uMessage, WPARAM wParam, LPARAM lParam)
{
    // Null during CreateWindowExW, before AttachCreatedWindow has stored the object, and again
    // once Destroy has cleared it. Messages at those times get the default handling and never
    // reach a half-built or dying object.
    CGui_Window* lpWindow = CGui_Window::GetWindowFromHwnd(hWnd);
    if (!lpWindow)
        return DefWindowProcW(hWnd, uMessage, wParam, lParam);

    switch (uMessage)
    {
    case WM_SIZE:
        // Done before the message function and HandleMessages see WM_SIZE, so both can rely on
        // iWidth and iHeight being current.
        lpWindow->RefreshSize();
        break;
    case WM_DRAWITEM:
    {
        DRAWITEMSTRUCT* lpDraw = reinterpret_cast<DRAWITEMSTRUCT*>(lParam);
        // For menus itemData is taken as the address of a CGui_PopupMenuItem, so an owner-drawn
        // item must be added with that pointer. Other owner-drawn types pass through to the normal
        // routing.
        if (lpDraw && lpDraw->CtlType == ODT_MENU && lpDraw->itemData)
            reinterpret_cast<CGui_PopupMenuItem*>(lpDraw->itemData)
                ->DrawItem(lpDraw->hDC, lpDraw->rcItem, (lpDraw->itemState & ODS_SELECTED) ? 1 : 0, lpDraw);
        break;
    }
    case WM_MEASUREITEM:
    {
        MEASUREITEMSTRUCT* lpMeasure = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
        if (lpMeasure && lpMeasure->CtlType == ODT_MENU && lpMeasure->itemData)
            reinterpret_cast<CGui_PopupMenuItem*>(lpMeasure->itemData)->MeasureItem(lpMeasure, hWnd);
        return 1;
    }
    // Answered here for every control. Skipping the erase avoids flicker before the buffered
    // paint, and claiming WM_SETCURSOR stops the class arrow from replacing a cursor that a
    // control has set itself.
    case WM_ERASEBKGND:
    case WM_SETCURSOR:
        return 1;
    case WM_MOUSEMOVE:
    {
        // Leave tracking ends with each WM_MOUSELEAVE it delivers, so it is requested again on
        // every move.
        TRACKMOUSEEVENT kTrack{sizeof(kTrack), TME_LEAVE, hWnd, HOVER_DEFAULT};
        TrackMouseEvent(&kTrack);
        if (CGui_Window* lpParent = lpWindow->GetParent())
            if (lpParent->GetHwnd())
                SendMessageW(lpParent->GetHwnd(), GWM_MouseOver, lpWindow->GetID(), 0);
        break;
    }
    case WM_NCDESTROY:
        // The system destroyed the window (closed by the user, or with its
        // Win32 parent): the object forgets the handle so it never touches a
        // handle that may name another window later.
        SetWindowLongPtrW(hWnd, GWLP_USERDATA, 0);
        lpWindow->ForgetHwnd();
        return DefWindowProcW(hWnd, uMessage, wParam, lParam);
    case WM_MOUSELEAVE:
        // Repainted at once so a hover highlight vanishes when the cursor goes. The message ends
        // here: neither the message function nor HandleMessages sees it.
        lpWindow->ForceRedraw();
        if (CGui_Window* lpParent = lpWindow->GetParent())
            if (lpParent->GetHwnd())
                SendMessageW(lpParent->GetHwnd(), GWM_MouseLeft, lpWindow->GetID(), 0);
        return 0;
    default:
        break;
    }

    // A message function that returns 1 takes the message away from the control, and only the
    // default procedure follows. With any other result HandleMessages still runs on the object, so
    // a function that deletes the object has to return 1.
    if (lpWindow->ProcessMessageFunction(uMessage, wParam, lParam) == 1)
        return DefWindowProcW(hWnd, uMessage, wParam, lParam);
    return static_cast<LRESULT>(lpWindow->HandleMessages(uMessage, wParam, lParam));
}

CGui_Window::CGui_Window()
    : hWnd(nullptr), hOutsideParent(nullptr), lpParent(nullptr), dwID(0xFFFFFFFF), dwRender(0), dwFlags(0),
      lpTheme(nullptr), iWidth(0), iHeight(0), lpUserData(nullptr), lpMessageFunction(nullptr),
      lpMessageData(nullptr), kTextColor(0.0f, 0.0f, 0.0f, 1.0f), kBackColor(1.0f, 1.0f, 1.0f, 1.0f),
      lpBackground(nullptr), dwBitmapAlignment(0)
{
}

CGui_Window::~CGui_Window()
{
    // Inside a destructor the call resolves to this class, so a derived control's own Destroy is
    // not used. The derived part is already gone here, and Destroy detaches the object before the
    // window goes, so no message reaches it.
    Destroy();
    kChildren.DeleteAll();
}

CGui_Window* CGui_Window::GetWindowFromHwnd(HWND hWnd)
{
    if (!hWnd)
        return nullptr;
    // The user data is trusted to be one of our objects. Pass only windows of the two classes
    // above, as another program part may keep something else in that slot.
    return reinterpret_cast<CGui_Window*>(GetWindowLongPtrW(hWnd, GWLP_USERDATA));
}

HWND CGui_Window::GetCreationParent() const
{
    // A parent control always takes precedence, even while it has no window of its own; the
    // outside parent is not used as a fallback then.
    return lpParent ? lpParent->GetHwnd() : hOutsideParent;
}

void CGui_Window::AttachCreatedWindow(bool bShow)
{
    if (bShow)
        ShowWindow(hWnd, SW_SHOW);
    // From here on messages reach the object. The WM_SIZE sent during creation was missed, which
    // is why the size is read explicitly afterwards.
    SetWindowLongPtrW(hWnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    RefreshSize();
}

Result CGui_Window::Create(unsigned long dwNewID, unsigned long dwNewRender, unsigned long dwNewFlags)
{
    // Also clears the message function, so SetMessageFunction has to be called after Create, not
    // before it.
    Destroy();
    dwFlags = dwNewFlags;
    dwRender = dwNewRender;
    dwID = dwNewID;

    DWORD dwStyle, dwExStyle = 0;
    HMENU hMenu = nullptr;
    // The first matching flag decides the style: child, popup, tool window with sizing frame, tool
    // caption, else a normal overlapped window. Child and popup flags together therefore give a
    // child.
    if (dwFlags & GWF_Child)
    {
        dwStyle = WS_CHILD;
        // For a child window Win32 takes the control id in the menu parameter.
        hMenu = reinterpret_cast<HMENU>(static_cast<UINT_PTR>(dwID));
    }
    else if (dwFlags & GWF_Popup)
        dwStyle = WS_POPUP;
    else if (dwFlags & GWF_AppToolWindow)
    {
        dwStyle = WS_CAPTION | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
        dwExStyle = WS_EX_APPWINDOW | WS_EX_TOOLWINDOW;
    }
    else if (dwFlags & GWF_ToolCaption)
    {
        dwStyle = WS_POPUP | WS_CAPTION;
        dwExStyle = WS_EX_TOOLWINDOW;
    }
    else
        dwStyle = WS_OVERLAPPEDWINDOW;
    // Clipping keeps this window's painting off its siblings and children, which would otherwise
    // be overdrawn and flicker.
    dwStyle |= WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
    bool bShow = !(dwFlags & GWF_Hidden);
    if (bShow)
        dwStyle |= WS_VISIBLE;

    // For child and popup windows Win32 turns CW_USEDEFAULT into 0, so such a window has no size
    // until SetPosition or SetSize is called.
    hWnd = CreateWindowExW(dwExStyle, gszGuiWindowClass, L"", dwStyle, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                           CW_USEDEFAULT, GetCreationParent(), hMenu, GetModuleHandleW(nullptr), nullptr);
    if (!hWnd)
    {
        GuiLog(Log_Error, L"Core::CGui_Window: failed to create window (error = %d)", GetLastError());
        return Res_Error;
    }
    AttachCreatedWindow(bShow);
    return Res_Ok;
}

Result CGui_Window::CreateControlWindow(unsigned long dwNewID, unsigned long dwNewRender, unsigned long dwNewFlags,
                                       const wchar_t* lpClass, const wchar_t* lpFailure)
{
    // Qualified on purpose: a control may have a Destroy of its own that does nothing, as
    // CGui_TreeEx does, and the old window would then stay behind.
    CGui_Window::Destroy();
    dwID = dwNewID;
    dwRender = dwNewRender;
    dwFlags = dwNewFlags;
    // The style is fixed to a visible child, so a parent window must exist and the creation flags
    // are stored without affecting the style.
    hWnd = CreateWindowExW(0, lpClass, L"", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, CW_USEDEFAULT,
                           CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, GetCreationParent(),
                           reinterpret_cast<HMENU>(static_cast<UINT_PTR>(dwID)), GetModuleHandleW(nullptr), nullptr);
    if (!hWnd)
    {
        // Read before logging, because calls made by the logger could replace the last error.
        const int iError = static_cast<int>(GetLastError());
        GuiLog(Log_Error, L"%s (%d)", lpFailure, iError);
        return Res_Error;
    }
    AttachCreatedWindow(true);
    return Res_Ok;
}

Result CGui_Window::Destroy()
{
    // Child objects go first, while their windows still exist; DestroyWindow would otherwise take
    // those windows away beneath them.
    kChildren.DeleteAll();
    if (hWnd)
    {
        // Detaching first sends the closing messages to the default procedure, so neither the
        // message function nor HandleMessages runs during the teardown.
        SetWindowLongPtrW(hWnd, GWLP_USERDATA, 0);
        DestroyWindow(hWnd);
    }
    hWnd = nullptr;
    lpMessageFunction = nullptr;
    lpMessageData = nullptr;
    return Res_Ok;
}

int CGui_Window::HandleMessages(unsigned int uMessage, unsigned long long qwParam, long long qlParam)
{
    switch (uMessage)
    {
    case WM_PAINT:
        // The parent is asked by id to paint this control, and nothing is drawn here. The default
        // procedure at the end still validates the window, so the request is not repeated
        // endlessly.
        if (dwRender & GRF_ParentPaints)
        {
            if (lpParent && lpParent->GetHwnd())
                SendMessageW(lpParent->GetHwnd(), GWM_PaintRequest, dwID, 0);
        }
        else if (lpTheme)
        {
            HDC hWindowDC = nullptr;
            if (lpTheme->BeginScene(hWnd, &hWindowDC))
            {
                RefreshSize();
                lpTheme->RenderBackground(nullptr, dwRender, 0, 0, iWidth, iHeight, &kBackColor);
                lpTheme->RenderBackgroundImage(nullptr, lpBackground, dwBitmapAlignment, iWidth, iHeight, 0);
                lpTheme->RenderBorder(nullptr, dwRender, 0, 0, iWidth, iHeight);
                lpTheme->Present(hWnd, hWindowDC, iWidth, iHeight);
            }
        }
        break;
    case WM_ERASEBKGND:
        return 1;
    case WM_SYSCOMMAND:
        if (qwParam == SC_CLOSE)
        {
            // Fades the window out before the default procedure goes on to close it. Both calls
            // block the thread, together for about 400 ms.
            AnimateWindow(hWnd, 200, AW_BLEND | AW_HIDE | AW_CENTER);
            Sleep(200);
        }
        break;
    case WM_LBUTTONDOWN:
        ForceRedraw();
        break;
    default:
        break;
    }
    return static_cast<int>(DefWindowProcW(hWnd, uMessage, static_cast<WPARAM>(qwParam), static_cast<LPARAM>(qlParam)));
}

long long CGui_Window::SendMessageToParent(unsigned int uMessage, unsigned long long qwParam, long long qlParam)
{
    // Both parents are told if both exist, but only the outside parent's answer is returned; a
    // parent control's answer is dropped and the result is then 0.
    if (lpParent && lpParent->GetHwnd())
        SendMessageW(lpParent->GetHwnd(), uMessage, static_cast<WPARAM>(qwParam), static_cast<LPARAM>(qlParam));
    if (!hOutsideParent)
        return 0;
    return SendMessageW(hOutsideParent, uMessage, static_cast<WPARAM>(qwParam), static_cast<LPARAM>(qlParam));
}

Result CGui_Window::SetMessageFunction(GuiMessageFunction lpFunction, void* lpData)
{
    lpMessageFunction = lpFunction;
    lpMessageData = lpData;
    return Res_Ok;
}

Result CGui_Window::ProcessMessageFunction(unsigned int uMessage, unsigned long long qwParam, long long qlParam)
{
    // Without a function the result is Res_Error, which lets GuiWindowProc go on to
    // HandleMessages.
    if (!lpMessageFunction)
        return Res_Error;
    return lpMessageFunction(hWnd, uMessage, qwParam, qlParam, lpMessageData);
}

Result CGui_Window::RenderToFile(const wchar_t* lpPath, int x, int y, int iShotWidth, int iShotHeight)
{
    if (!lpTheme || !lpTheme->GetBackDC() || iShotWidth <= 0 || iShotHeight <= 0)
        return Res_Error;
    // Views that paint only their update rectangle paint all of it here.
    if (hWnd)
        InvalidateRect(hWnd, nullptr, FALSE);
    // Called directly, so the picture is in the back buffer on return and the message function is
    // not asked. The copy comes from that buffer, not from the screen, so windows lying on top do
    // not show up in it.
    HandleMessages(WM_PAINT, 0, 0);

    // Copy the rectangle into a top-down 32-bit section to read its pixels.
    BITMAPINFO kInfo{};
    kInfo.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    kInfo.bmiHeader.biWidth = iShotWidth;
    // A negative height makes the rows run from top to bottom, so pixel (x, y) is at index y *
    // width + x.
    kInfo.bmiHeader.biHeight = -iShotHeight;
    kInfo.bmiHeader.biPlanes = 1;
    kInfo.bmiHeader.biBitCount = 32;
    kInfo.bmiHeader.biCompression = BI_RGB;
    void* lpBits = nullptr;
    HDC hBack = lpTheme->GetBackDC();
    HBITMAP hSection = ::CreateDIBSection(hBack, &kInfo, DIB_RGB_COLORS, &lpBits, nullptr, 0);
    if (!hSection || !lpBits)
        return Res_Error;
    HDC hCopyDC = CreateCompatibleDC(hBack);
    HGDIOBJ hOld = SelectObject(hCopyDC, hSection);
    BitBlt(hCopyDC, 0, 0, iShotWidth, iShotHeight, hBack, x, y, SRCCOPY);
    // GDI may queue drawing calls; the flush makes sure the copy has finished before the memory is
    // read directly.
    GdiFlush();
    unsigned long* lpPixels = static_cast<unsigned long*>(lpBits);
    unsigned long dwCount = static_cast<unsigned long>(iShotWidth) * static_cast<unsigned long>(iShotHeight);
    // GDI does not keep a useful alpha value, so each pixel is made opaque: 0x00336699 becomes
    // 0xFF336699.
    for (unsigned long i = 0; i < dwCount; ++i)
        lpPixels[i] = 0xFF000000u | (lpPixels[i] & 0x00FFFFFFu);
    Result r = SaveTgaImage(lpPath, static_cast<unsigned long>(iShotWidth), static_cast<unsigned long>(iShotHeight),
                            lpPixels);
    // The section has to be selected out first, since a bitmap still selected into a device
    // context cannot be deleted.
    SelectObject(hCopyDC, hOld);
    DeleteDC(hCopyDC);
    DeleteObject(hSection);
    return r;
}

// ---------------------------------------------------------------------------
// Children
// ---------------------------------------------------------------------------
CGui_Window* CGui_Window::AddWindow(unsigned long dwNewID, unsigned long dwNewRender, unsigned long dwNewFlags)
{
    // The Add functions differ only in the control type they pass on. None of them tests here
    // whether the id is already taken; GetFreeControlID gives an unused one.
    return AddControlToWindow<CGui_Window>(this, dwNewID, dwNewRender, dwNewFlags);
}

CGui_Button* CGui_Window::AddButton(unsigned long dwNewID, unsigned long dwNewRender, unsigned long dwNewFlags)
{
    return AddControlToWindow<CGui_Button>(this, dwNewID, dwNewRender, dwNewFlags);
}

CGui_Button* CGui_Window::GetButton(unsigned long dwSearchID)
{
    // Null both when no child has the id and when the first child with it is of another type. The
    // other typed getters work the same way, so their result needs a check before use.
    return dynamic_cast<CGui_Button*>(GetControl(dwSearchID));
}

CGui_ColorButton* CGui_Window::AddColorButton(unsigned long dwNewID, unsigned long dwNewRender,
                                              unsigned long dwNewFlags)
{
    return AddControlToWindow<CGui_ColorButton>(this, dwNewID, dwNewRender, dwNewFlags);
}

CGui_ColorButton* CGui_Window::GetColorButton(unsigned long dwSearchID)
{
    return dynamic_cast<CGui_ColorButton*>(GetControl(dwSearchID));
}

CGui_Edit* CGui_Window::AddEdit(unsigned long dwNewID, unsigned long dwNewRender, unsigned long dwNewFlags)
{
    return AddControlToWindow<CGui_Edit>(this, dwNewID, dwNewRender, dwNewFlags);
}

CGui_Edit* CGui_Window::GetEdit(unsigned long dwSearchID) { return dynamic_cast<CGui_Edit*>(GetControl(dwSearchID)); }

CGui_Grid* CGui_Window::AddGrid(unsigned long dwNewID, unsigned long dwNewRender, unsigned long dwNewFlags)
{
    return AddControlToWindow<CGui_Grid>(this, dwNewID, dwNewRender, dwNewFlags);
}

CGui_Grid* CGui_Window::GetGrid(unsigned long dwSearchID) { return dynamic_cast<CGui_Grid*>(GetControl(dwSearchID)); }

CGui_PanelHolder* CGui_Window::AddPanelHolder(unsigned long dwNewID, unsigned long dwNewRender,
                                              unsigned long dwNewFlags)
{
    return AddControlToWindow<CGui_PanelHolder>(this, dwNewID, dwNewRender, dwNewFlags);
}

CGui_PanelHolder* CGui_Window::GetPanelHolder(unsigned long dwSearchID)
{
    return dynamic_cast<CGui_PanelHolder*>(GetControl(dwSearchID));
}

CGui_RichEdit* CGui_Window::AddRichEdit(unsigned long dwNewID, unsigned long dwNewRender, unsigned long dwNewFlags)
{
    return AddControlToWindow<CGui_RichEdit>(this, dwNewID, dwNewRender, dwNewFlags);
}

CGui_RichEdit* CGui_Window::GetRichEdit(unsigned long dwSearchID)
{
    return dynamic_cast<CGui_RichEdit*>(GetControl(dwSearchID));
}

CGui_Scrollbar* CGui_Window::AddScrollbar(unsigned long dwNewID, unsigned long dwNewRender, unsigned long dwNewFlags)
{
    return AddControlToWindow<CGui_Scrollbar>(this, dwNewID, dwNewRender, dwNewFlags);
}

CGui_Scrollbar* CGui_Window::GetScrollbar(unsigned long dwSearchID)
{
    return dynamic_cast<CGui_Scrollbar*>(GetControl(dwSearchID));
}

CGui_Slider* CGui_Window::AddSlider(unsigned long dwNewID, unsigned long dwNewRender, unsigned long dwNewFlags)
{
    return AddControlToWindow<CGui_Slider>(this, dwNewID, dwNewRender, dwNewFlags);
}

CGui_Slider* CGui_Window::GetSlider(unsigned long dwSearchID)
{
    return dynamic_cast<CGui_Slider*>(GetControl(dwSearchID));
}

CGui_Static* CGui_Window::AddStatic(unsigned long dwNewID, unsigned long dwNewRender, unsigned long dwNewFlags)
{
    return AddControlToWindow<CGui_Static>(this, dwNewID, dwNewRender, dwNewFlags);
}

CGui_Static* CGui_Window::GetStatic(unsigned long dwSearchID)
{
    return dynamic_cast<CGui_Static*>(GetControl(dwSearchID));
}

CGui_Progress* CGui_Window::AddProgress(unsigned long dwNewID, unsigned long dwNewRender, unsigned long dwNewFlags)
{
    return AddControlToWindow<CGui_Progress>(this, dwNewID, dwNewRender, dwNewFlags);
}

CGui_Progress* CGui_Window::GetProgress(unsigned long dwSearchID)
{
    return dynamic_cast<CGui_Progress*>(GetControl(dwSearchID));
}

CGui_Meter* CGui_Window::AddMeter(unsigned long dwNewID, unsigned long dwNewRender, unsigned long dwNewFlags)
{
    return AddControlToWindow<CGui_Meter>(this, dwNewID, dwNewRender, dwNewFlags);
}

CGui_Meter* CGui_Window::GetMeter(unsigned long dwSearchID)
{
    return dynamic_cast<CGui_Meter*>(GetControl(dwSearchID));
}

CGui_IconWorkspace* CGui_Window::AddIconWorkspace(unsigned long dwNewID, unsigned long dwNewRender,
                                                  unsigned long dwNewFlags)
{
    return AddControlToWindow<CGui_IconWorkspace>(this, dwNewID, dwNewRender, dwNewFlags);
}

CGui_IconWorkspace* CGui_Window::GetIconWorkspace(unsigned long dwSearchID)
{
    return dynamic_cast<CGui_IconWorkspace*>(GetControl(dwSearchID));
}

CGui_ImageHolder* CGui_Window::AddImageHolder(unsigned long dwNewID, unsigned long dwNewRender,
                                              unsigned long dwNewFlags)
{
    return AddControlToWindow<CGui_ImageHolder>(this, dwNewID, dwNewRender, dwNewFlags);
}

CGui_ImageHolder* CGui_Window::GetImageHolder(unsigned long dwSearchID)
{
    return dynamic_cast<CGui_ImageHolder*>(GetControl(dwSearchID));
}

CGui_TextDisplay* CGui_Window::AddTextDisplay(unsigned long dwNewID, unsigned long dwNewRender,
                                              unsigned long dwNewFlags)
{
    return AddControlToWindow<CGui_TextDisplay>(this, dwNewID, dwNewRender, dwNewFlags);
}

CGui_TextDisplay* CGui_Window::GetTextDisplay(unsigned long dwSearchID)
{
    return dynamic_cast<CGui_TextDisplay*>(GetControl(dwSearchID));
}

CGui_StatsGraph* CGui_Window::AddStatsGraph(unsigned long dwNewID, unsigned long dwNewRender, unsigned long dwNewFlags)
{
    return AddControlToWindow<CGui_StatsGraph>(this, dwNewID, dwNewRender, dwNewFlags);
}

CGui_StatsGraph* CGui_Window::GetStatsGraph(unsigned long dwSearchID)
{
    return dynamic_cast<CGui_StatsGraph*>(GetControl(dwSearchID));
}

CGui_Window* CGui_Window::GetControl(unsigned long dwSearchID)
{
    // With duplicate ids the child added to the list first is found; later ones can be reached
    // only by index or address.
    unsigned long dwIndex = GetControlIndexFromID(dwSearchID);
    return dwIndex == 0xFFFFFFFF ? nullptr : kChildren.Get(dwIndex);
}

CGui_Window* CGui_Window::GetControlFromIndex(unsigned long dwIndex) { return kChildren.Get(dwIndex); }

unsigned long CGui_Window::GetControlIndexFromID(unsigned long dwSearchID)
{
    // The result is a position in the list, not a lasting handle: removing a child can shift the
    // ones behind it.
    for (unsigned long i = 0; i < kChildren.GetNumItems(); ++i)
        if (kChildren[i]->GetID() == dwSearchID)
            return i;
    return 0xFFFFFFFF;
}

unsigned long CGui_Window::GetControlIndexFromAddress(CGui_Window* lpControl)
{
    // Only addresses are compared, so lpControl itself is never read.
    for (unsigned long i = 0; i < kChildren.GetNumItems(); ++i)
        if (kChildren[i] == lpControl)
            return i;
    return 0xFFFFFFFF;
}

unsigned long CGui_Window::GetFreeControlID()
{
    unsigned long dwCandidate = 0;
    bool bRaised = true;
    // Finds the lowest unused id. The scan repeats after each rise because an earlier child may
    // hold the new candidate. With ids 1, 0, 2 the first pass reaches 1, the second 3, and the
    // third finds no match and ends.
    while (bRaised)
    {
        bRaised = false;
        for (unsigned long i = 0; i < kChildren.GetNumItems(); ++i)
            if (kChildren[i]->GetID() == dwCandidate)
            {
                ++dwCandidate;
                bRaised = true;
            }
    }
    return dwCandidate;
}

Result CGui_Window::RemoveControlByAddress(CGui_Window* lpControl)
{
    unsigned long dwIndex = GetControlIndexFromAddress(lpControl);
    if (dwIndex == 0xFFFFFFFF)
        return Res_Error;
    kChildren.Delete(dwIndex);
    return Res_Ok;
}

Result CGui_Window::RemoveControlByIndex(unsigned long dwIndex)
{
    kChildren.Delete(dwIndex);
    return Res_Ok;
}

Result CGui_Window::RemoveControlByID(unsigned long dwSearchID)
{
    // Removes every child with the id, searching anew each time because positions change after a
    // removal. Finding none still counts as success, unlike in RemoveControlByAddress.
    for (unsigned long dwIndex; (dwIndex = GetControlIndexFromID(dwSearchID)) != 0xFFFFFFFF;)
        kChildren.Delete(dwIndex);
    return Res_Ok;
}

Result CGui_Window::RemoveAllControls()
{
    kChildren.DeleteAll();
    return Res_Ok;
}

// ---------------------------------------------------------------------------
// Geometry
// ---------------------------------------------------------------------------
int CGui_Window::GetWidth()
{
    RECT kRect;
    // Asks Win32 each time, whereas iWidth holds the value of the last RefreshSize. Both mean the
    // client area without frame and caption.
    return hWnd && GetClientRect(hWnd, &kRect) ? kRect.right - kRect.left : 0;
}

int CGui_Window::GetHeight()
{
    RECT kRect;
    return hWnd && GetClientRect(hWnd, &kRect) ? kRect.bottom - kRect.top : 0;
}

Result CGui_Window::RefreshSize()
{
    RECT kRect{0, 0, 0, 0};
    // Without a window the rectangle stays zero, so the cached size becomes 0 x 0.
    if (hWnd)
        GetClientRect(hWnd, &kRect);
    iWidth = kRect.right - kRect.left;
    iHeight = kRect.bottom - kRect.top;
    return Res_Ok;
}

bool CGui_Window::GetPositionInParent(POINT& kPoint)
{
    HWND hParent = hWnd ? ::GetParent(hWnd) : nullptr;
    // Needs a parent control as well as a Win32 parent, so windows under an outside parent have no
    // position here and GetX and GetY give -1. A real position can also be -1.
    if (!hParent || !lpParent)
        return false;
    RECT kRect;
    GetWindowRect(hWnd, &kRect);
    // The corner of the whole window, frame included, which matches what SetPosition expects for a
    // child.
    kPoint = POINT{kRect.left, kRect.top};
    ScreenToClient(lpParent->GetHwnd(), &kPoint);
    return true;
}

int CGui_Window::GetX()
{
    POINT kPoint;
    return GetPositionInParent(kPoint) ? kPoint.x : -1;
}

int CGui_Window::GetY()
{
    POINT kPoint;
    return GetPositionInParent(kPoint) ? kPoint.y : -1;
}

Result CGui_Window::SetPosition(int x, int y)
{
    // Besides moving, this shows a hidden window and raises it above its siblings, as the other
    // overload and SetSize do too.
    if (hWnd)
        SetWindowPos(hWnd, HWND_TOP, x, y, 0, 0, SWP_NOSIZE | SWP_SHOWWINDOW);
    return Res_Ok;
}

Result CGui_Window::SetPosition(int x, int y, int iNewWidth, int iNewHeight)
{
    if (hWnd)
        SetWindowPos(hWnd, HWND_TOP, x, y, iNewWidth, iNewHeight, SWP_SHOWWINDOW);
    return Res_Ok;
}

Result CGui_Window::SetSize(int iNewWidth, int iNewHeight)
{
    if (hWnd)
        SetWindowPos(hWnd, HWND_TOP, 0, 0, iNewWidth, iNewHeight, SWP_NOMOVE | SWP_SHOWWINDOW);
    return Res_Ok;
}

Result CGui_Window::AlignToGrid(int iGridX, int iGridY)
{
    // A zero step would divide by zero below, so it leaves the window where it is.
    if (iGridX == 0 || iGridY == 0)
        return Res_Ok;
    int x = GetX(), y = GetY();
    // Adding half a step rounds to the nearest grid line: with a step of 10, x 14 gives 19 / 10 =
    // 1 and moves to 10, while x 15 moves to 20.
    return SetPosition(iGridX * ((x + iGridX / 2) / iGridX), iGridY * ((y + iGridY / 2) / iGridY));
}

Result CGui_Window::Resize()
{
    // Changes no size; it sends WM_SIZE so that the control lays itself out again. The call
    // returns after that is done, and GuiWindowProc reads the real size first.
    if (hWnd)
        SendMessageW(hWnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(iWidth, iHeight));
    return Res_Ok;
}

int CGui_Window::IsMouseOver()
{
    if (!hWnd)
        return 0;
    POINT kPoint;
    GetCursorPos(&kPoint);
    ScreenToClient(hWnd, &kPoint);
    // Tests the cached client size with the right and bottom edges excluded. A window lying on top
    // is not noticed, so this can be 1 while another window is under the cursor.
    return kPoint.x >= 0 && kPoint.x < iWidth && kPoint.y >= 0 && kPoint.y < iHeight ? 1 : 0;
}

int CGui_Window::IsMessagePosOver()
{
    if (!hWnd)
        return 0;
    DWORD dwPos = GetMessagePos();
    // Uses the cursor position of the message being handled, not the present one. The casts to
    // short keep the sign on monitors left of or above the main one: 0xFFF6 has to mean -10, not
    // 65526.
    POINT kPoint{static_cast<short>(LOWORD(dwPos)), static_cast<short>(HIWORD(dwPos))};
    ScreenToClient(hWnd, &kPoint);
    return kPoint.x >= 0 && kPoint.x < iWidth && kPoint.y >= 0 && kPoint.y < iHeight ? 1 : 0;
}

int CGui_Window::GetWindowStatus()
{
    // Bit 1 means the cursor is over the window and bit 2 that it has the mouse capture. So 3 is
    // pressed inside, and 2 is pressed but dragged out.
    int iStatus = IsMouseOver();
    if (hWnd && GetCapture() == hWnd)
        iStatus |= 2;
    return iStatus;
}

// ---------------------------------------------------------------------------
// Visibility and state
// ---------------------------------------------------------------------------
Result CGui_Window::Show()
{
    if (hWnd)
        SetWindowPos(hWnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
    return Res_Ok;
}

Result CGui_Window::Hide()
{
    if (hWnd)
        ShowWindow(hWnd, SW_HIDE);
    return Res_Ok;
}

Result CGui_Window::ActivateOnly(unsigned long dwActiveID)
{
    // Suits pages of which one is visible. If no child has the id, all end up hidden; children
    // sharing it are all shown.
    for (unsigned long i = 0; i < kChildren.GetNumItems(); ++i)
    {
        CGui_Window* lpChild = kChildren[i];
        if (!lpChild->GetHwnd())
            continue;
        if (lpChild->GetID() == dwActiveID)
            lpChild->Show();
        else
            lpChild->Hide();
    }
    return Res_Ok;
}

Result CGui_Window::Enable()
{
    if (hWnd)
        EnableWindow(hWnd, TRUE);
    return Res_Ok;
}

Result CGui_Window::Disable()
{
    if (hWnd)
        EnableWindow(hWnd, FALSE);
    return Res_Ok;
}

int CGui_Window::IsEnabled() { return hWnd && IsWindowEnabled(hWnd) ? 1 : 0; }
// IsWindowVisible also looks at the ancestors, so a shown control inside a hidden parent gives 0.
int CGui_Window::IsVisible() { return hWnd && IsWindowVisible(hWnd) ? 1 : 0; }

Result CGui_Window::SetTitle(const wchar_t* lpText)
{
    return hWnd && ::SetWindowTextW(hWnd, lpText) ? Res_Ok : Res_Error;
}

Result CGui_Window::SetWindowTextW(const wchar_t* lpText)
{
    // The leading :: is needed, because inside the class the plain name means this member and
    // would call itself.
    if (hWnd)
        ::SetWindowTextW(hWnd, lpText);
    return Res_Ok;
}

Result CGui_Window::Redraw()
{
    if (hWnd)
        RedrawWindow(hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
    return Res_Ok;
}

Result CGui_Window::ForceRedraw()
{
    // RDW_UPDATENOW paints before the call returns, and RDW_INTERNALPAINT asks for WM_PAINT even
    // without an invalid area.
    if (hWnd)
        RedrawWindow(hWnd, nullptr, nullptr,
                     RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_INTERNALPAINT | RDW_UPDATENOW);
    return Res_Ok;
}

Result CGui_Window::Refresh()
{
    // Calls the handler directly, so it also runs without a window and bypasses the message
    // function.
    HandleMessages(GWM_Refresh, 0, 0);
    return Res_Ok;
}

Result CGui_Window::SetTheme(CGui_Theme* lpNewTheme)
{
    // The pointer is only stored and never freed by this class, so the theme has to outlive the
    // windows using it. The call passes it down to the children and does not repaint.
    lpTheme = lpNewTheme;
    for (unsigned long i = 0; i < kChildren.GetNumItems(); ++i)
        kChildren[i]->SetTheme(lpNewTheme);
    return Res_Ok;
}
