/*
 * Keeps one shell record for the life of the object and hands it to the shell to add or remove the
 * icon. Create fills the record, and the destructor runs Destroy before freeing it, so an icon
 * still shown goes away with its owner. A refusal by the shell does not change the Result of
 * either call; it is read through GetLastShellResult.
 */
#include "core_gui_systray.h"

#include <shellapi.h>
#include <string.h>
#include <wchar.h>

#include <new>

#include "core_gui_window.h"
#include "core_system_memory.h"

namespace
{
// The record size the shell is told: the version-3 form of the structure
// (968 bytes on 64-bit Windows; the whole structure, allocated, is 976).
const DWORD kdwRecordSize = NOTIFYICONDATAW_V3_SIZE;
static_assert(NOTIFYICONDATAW_V3_SIZE == 968, "the version-3 record of 64-bit Windows");
static_assert(sizeof(NOTIFYICONDATAW) >= kdwRecordSize, "the record holds the version-3 form");
} // namespace

CGui_SysTray::CGui_SysTray() : lpData(new (std::nothrow) NOTIFYICONDATAW), bLastResult(FALSE)
{
    if (!lpData)
        return;
    // The destructor runs Destroy even when Create was not called, so the record must not hold
    // random values.
    memset(lpData, 0, sizeof(NOTIFYICONDATAW));
    lpData->cbSize = kdwRecordSize;
    if (MM)
        MM->AddAllocation(lpData, L"core_gui_systray", static_cast<unsigned long>(sizeof(NOTIFYICONDATAW)), __LINE__, 1,
                          L"");
    ++gdNumMemoryAllocations;
}

CGui_SysTray::~CGui_SysTray()
{
    if (!lpData)
        return;
    Destroy();
    if (MM)
        MM->RemoveAllocation(lpData);
    --gdNumMemoryAllocations;
    delete lpData;
}

Result CGui_SysTray::Create(unsigned long dwID, unsigned long dwIconResource, HWND hWindow, const wchar_t* lpTip)
{
    if (!lpData)
        return Res_Ok;
    lpData->cbSize = kdwRecordSize;
    lpData->hWnd = hWindow;
    lpData->uID = dwID;
    lpData->uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
    lpData->uCallbackMessage = GWM_TrayIcon;
    lpData->hIcon = LoadIconW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(dwIconResource & 0xFFFF));
    lpData->szTip[0] = 0;
    if (lpTip)
    {
        wcsncpy(lpData->szTip, lpTip, MaxTip);
        // wcsncpy writes no terminator when the tip has 127 or more characters, so the last place
        // is closed by hand.
        lpData->szTip[MaxTip] = 0;
    }
    bLastResult = Shell_NotifyIconW(NIM_ADD, lpData);
    return Res_Ok;
}

Result CGui_SysTray::Destroy()
{
    if (lpData)
        bLastResult = Shell_NotifyIconW(NIM_DELETE, lpData);
    return Res_Ok;
}

const wchar_t* CGui_SysTray::GetTip() const { return lpData ? lpData->szTip : L""; }
