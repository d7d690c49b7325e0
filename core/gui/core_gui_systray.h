// One icon with a tool tip in the notification area of the shell. Mouse
// events on the icon arrive at the window named in Create as WM_USER+114
// (wParam the icon id, lParam the mouse message). Not a window.
//
// The shell refuses a second add of an icon id that is already shown and a
// removal of one that is not; both are quiet, so Create twice leaves one
// icon and Destroy followed by the destructor removes it once.
#pragma once

#include <windows.h>

#include "core_api.h"

struct _NOTIFYICONDATAW;

class CORE_API CGui_SysTray
{
public:
    enum : unsigned long
    {
        MaxTip = 127
    };

    CGui_SysTray();
    ~CGui_SysTray();
    // A copy would share the shell record and free it twice.
    CGui_SysTray(const CGui_SysTray&) = delete;
    CGui_SysTray& operator=(const CGui_SysTray&) = delete;

    // Shows the icon of resource number dwIconResource (low 16 bits) of the
    // running program's module with the tip (cut to 127 characters).
    Result Create(unsigned long dwID, unsigned long dwIconResource, HWND hWindow, const wchar_t* lpTip);
    Result Destroy();

    // The tip as it was handed to the shell.
    const wchar_t* GetTip() const;
    // The result of the last shell call (TRUE when it succeeded).
    BOOL GetLastShellResult() const { return bLastResult; }

private:
    _NOTIFYICONDATAW* lpData;
    BOOL bLastResult;
};
