/*
 * Wraps a modal Win32 dialog and a list of the toolkit controls placed on it, and supplies a
 * general message loop. Create blocks until the dialog ends, handing the object's address to the
 * dialog procedure as the WM_INITDIALOG parameter. The window handle becomes known only through
 * SetWindow; until then, and again after the dialog closes, the methods that need it do nothing
 * and still return Res_Ok. Exit ends the dialog, and its value becomes the result of Create.
 */
#include "core_gui_dialog.h"

#include "core_gui.h"
#include "core_gui_internal.h"

CGui_Dialog::CGui_Dialog() : hWnd(nullptr), lpUserData(nullptr) { kControls.SetGrowStep(128); }

CGui_Dialog::~CGui_Dialog()
{
    Destroy();
    kControls.Reset();
}

long long CGui_Dialog::Create(HWND hParent, GuiDialogProcedure lpProcedure)
{
    return CreateFromTemplate(GetModuleHandleW(L"core.dll"), TemplateID, hParent, lpProcedure);
}

long long CGui_Dialog::CreateFromTemplate(HINSTANCE hModule, unsigned long dwTemplate, HWND hParent,
                                          GuiDialogProcedure lpProcedure)
{
    // DialogBoxParamW returns 0 for an invalid parent, but also when the dialog ends with 0.
    // Clearing the last error first lets the test below tell the two apart.
    SetLastError(0);
    INT_PTR iResult = DialogBoxParamW(hModule, MAKEINTRESOURCEW(dwTemplate), hParent, lpProcedure,
                                      reinterpret_cast<LPARAM>(this));
    DWORD dwError = GetLastError();
    if (iResult == -1 || (iResult == 0 && dwError != 0))
        GuiLog(Log_Error, L"Core::CGui_Dialog: failed to create dialog %u (error = %d)", dwTemplate, dwError);
    // The window is gone by now, so later calls must not reach its old handle.
    hWnd = nullptr;
    return static_cast<long long>(iResult);
}

Result CGui_Dialog::SetWindow(HWND hNewWnd)
{
    hWnd = hNewWnd;
    // Stores the address that GetDialogFromHwnd reads back, so nothing else may use the dialog's
    // GWLP_USERDATA. Passing null only forgets the handle.
    if (hWnd)
        SetWindowLongPtrW(hWnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    return Res_Ok;
}

CGui_Dialog* CGui_Dialog::GetDialogFromHwnd(HWND hDialog)
{
    return hDialog ? reinterpret_cast<CGui_Dialog*>(GetWindowLongPtrW(hDialog, GWLP_USERDATA)) : nullptr;
}

Result CGui_Dialog::SetText(const wchar_t* lpText)
{
    if (hWnd)
        SetWindowTextW(hWnd, lpText ? lpText : L"");
    return Res_Ok;
}

bool CGui_Dialog::OuterSize(unsigned long dwWidth, unsigned long dwHeight, int& iOuterWidth, int& iOuterHeight)
{
    if (!hWnd)
        return false;
    RECT kRect{0, 0, static_cast<LONG>(dwWidth), static_cast<LONG>(dwHeight)};
    // Grows the client rectangle by frame and caption, with no menu. Left and top turn negative: a
    // frame of 3 and a caption of 23 turn 400 x 300 into (-3, -26, 403, 303), hence the
    // subtractions giving 406 x 329.
    AdjustWindowRect(&kRect, static_cast<DWORD>(GetWindowLongW(hWnd, GWL_STYLE)), FALSE);
    iOuterWidth = kRect.right - kRect.left;
    iOuterHeight = kRect.bottom - kRect.top;
    return true;
}

Result CGui_Dialog::SetSize(unsigned long dwWidth, unsigned long dwHeight)
{
    int iWidth, iHeight;
    // SWP_NOMOVE makes the zero position ignored, but the z-order still applies, so resizing also
    // makes the dialog topmost.
    if (OuterSize(dwWidth, dwHeight, iWidth, iHeight))
        SetWindowPos(hWnd, HWND_TOPMOST, 0, 0, iWidth, iHeight, SWP_NOMOVE);
    return Res_Ok;
}

Result CGui_Dialog::CenterOnPrimaryMonitor(unsigned long dwWidth, unsigned long dwHeight)
{
    int iWidth, iHeight;
    if (!OuterSize(dwWidth, dwHeight, iWidth, iHeight))
        return Res_Ok;
    HMONITOR hMonitor = MonitorFromWindow(hWnd, MONITOR_DEFAULTTOPRIMARY);
    MONITORINFO kInfo{};
    // GetMonitorInfoW fails unless the structure's size is filled in.
    kInfo.cbSize = sizeof(kInfo);
    if (!hMonitor || !GetMonitorInfoW(hMonitor, &kInfo))
        return Res_Ok;
    int iMonitorWidth = kInfo.rcMonitor.right - kInfo.rcMonitor.left;
    int iMonitorHeight = kInfo.rcMonitor.bottom - kInfo.rcMonitor.top;
    SetWindowPos(hWnd, HWND_TOPMOST, iMonitorWidth / 2 - iWidth / 2, iMonitorHeight / 2 - iHeight / 2, iWidth, iHeight,
                 SWP_SHOWWINDOW);
    return Res_Ok;
}

Result CGui_Dialog::Exit(unsigned long dwResult)
{
    // EndDialog only marks the dialog for closing; the window goes away once the dialog procedure
    // has returned.
    if (hWnd)
        EndDialog(hWnd, static_cast<INT_PTR>(dwResult));
    return Res_Ok;
}

Result CGui_Dialog::ForceRedraw()
{
    if (hWnd)
        RedrawWindow(hWnd, nullptr, nullptr,
                     RDW_INVALIDATE | RDW_INTERNALPAINT | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    return Res_Ok;
}

CGui_Window* CGui_Dialog::GetControl(unsigned long dwID)
{
    unsigned long dwIndex = GetControlIndexFromID(dwID);
    return dwIndex == 0xFFFFFFFF ? nullptr : *kControls[dwIndex];
}

unsigned long CGui_Dialog::GetControlIndexFromID(unsigned long dwID)
{
    // The first match wins when ids repeat, and empty entries are skipped.
    for (unsigned long i = 0; i < kControls.GetNumItems(); ++i)
        if (*kControls[i] && (*kControls[i])->GetID() == dwID)
            return i;
    return 0xFFFFFFFF;
}

unsigned long CGui_Dialog::GetControlIndexFromAddress(CGui_Window* lpControl)
{
    for (unsigned long i = 0; i < kControls.GetNumItems(); ++i)
        if (*kControls[i] == lpControl)
            return i;
    return 0xFFFFFFFF;
}

// An id that matches no control hides them all, and controls sharing the id are all shown.
Result CGui_Dialog::ActivateOnly(unsigned long dwID)
{
    for (unsigned long i = 0; i < kControls.GetNumItems(); ++i)
    {
        CGui_Window* lpControl = *kControls[i];
        if (!lpControl || !lpControl->GetHwnd())
            continue;
        if (lpControl->GetID() == dwID)
            lpControl->Show();
        else
            lpControl->Hide();
    }
    return Res_Ok;
}

Result CGui_Dialog::RemoveControlByIndex(unsigned long dwIndex)
{
    // Drops the list entry without deleting the control, unlike Destroy; whoever removes it must
    // still see to its lifetime.
    kControls.Delete(dwIndex);
    return Res_Ok;
}

Result CGui_Dialog::RemoveControlByID(unsigned long dwID)
{
    // Searches afresh after each removal, so no outdated index is used and duplicates go too.
    for (unsigned long dwIndex; (dwIndex = GetControlIndexFromID(dwID)) != 0xFFFFFFFF;)
        kControls.Delete(dwIndex);
    return Res_Ok;
}

Result CGui_Dialog::RemoveAllControls()
{
    kControls.DeleteAll();
    return Res_Ok;
}

Result CGui_Dialog::Destroy()
{
    for (unsigned long i = 0; i < kControls.GetNumItems(); ++i)
        if (CGui_Window* lpControl = *kControls[i])
        {
            CORE_TEMPLATES_UNTRACK(lpControl);
            delete lpControl;
        }
    // Empties the list after the deletes so that a second call, such as the destructor's, finds no
    // dangling pointers.
    kControls.DeleteAll();
    return Res_Ok;
}

Result RunMessageLoop(HWND, GuiIdleFunction lpIdle, void* lpData)
{
    MSG kMessage{};
    for (;;)
    {
        // The null window takes in messages for every window of the thread, and also WM_QUIT,
        // which belongs to none. Idle work runs only when the queue is empty, over and over
        // without a pause; with no idle function the thread sleeps in WaitMessage.
        if (PeekMessageW(&kMessage, nullptr, 0, 0, PM_REMOVE))
        {
            TranslateMessage(&kMessage);
            DispatchMessageW(&kMessage);
            if (kMessage.message == WM_QUIT)
                return Res_Ok;
        }
        else if (lpIdle)
            lpIdle(lpData);
        else
            WaitMessage();
    }
}
