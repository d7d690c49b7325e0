// The application object: a desktop program's instance handle and its
// top-level windows, which live in the window system Gui.
#pragma once

#include <windows.h>

#include "core_api.h"

class CGui_Window;

class CORE_API CApplication
{
public:
    CApplication();
    ~CApplication();

    // Stores the instance and adds a window with id 0 and the given flags.
    Result Create(HINSTANCE hNewInstance, unsigned long dwFlags);
    // Adds a top-level window to Gui and gives it a gradient background.
    CGui_Window* AddWindow(unsigned long dwID, unsigned long dwFlags);
    CGui_Window* GetWindow(unsigned long dwIndex);
    HWND GetHwnd(unsigned long dwIndex);
    HINSTANCE GetInstance() const { return hInstance; }
    // Forgets the instance; the windows stay with Gui.
    Result Destroy();

private:
    HINSTANCE hInstance;
};
