// The process-wide GUI system: themes, top-level windows and the one back
// buffer every toolkit window paints into.
#pragma once

#include <windows.h>

#include "core_api.h"
#include "core_gui_bitmap.h"
#include "core_gui_theme.h"
#include "core_gui_window.h"
#include "core_templates.h"

class CORE_API CGui_Surface
{
public:
    CGui_Surface();
    ~CGui_Surface();
    CGui_Surface(const CGui_Surface&) = delete;
    CGui_Surface& operator=(const CGui_Surface&) = delete;

    Result Create(unsigned long dwWidth, unsigned long dwHeight);
    Result CreateCompatible(HDC& hReference, unsigned long dwWidth, unsigned long dwHeight);
    Result Destroy();
    HDC GetDC() const { return hDC; }
    CGui_Bitmap* GetBackBuffer() { return &kBitmap; }

private:
    CGui_Bitmap kBitmap;
    HDC hDC;
    HGDIOBJ hPreviousBitmap;
};

class CORE_API CGui_System
{
public:
    CGui_System();
    ~CGui_System();
    CGui_System(const CGui_System&) = delete;
    CGui_System& operator=(const CGui_System&) = delete;

    CGui_Theme* AddTheme();
    CGui_Theme* GetTheme(unsigned long dwIndex);
    Result DeleteTheme(unsigned long dwIndex);
    unsigned long GetNumThemes() const { return kThemes.GetNumItems(); }

    CGui_Window* AddWindow(unsigned long dwID, unsigned long dwFlags);
    CGui_Window* GetWindow(unsigned long dwIndex);
    unsigned long GetNumWindows() const { return kWindows.GetNumItems(); }
    TPArray<CGui_Window, 128>& GetWindowList() { return kWindows; }
    Result RemoveWindow(CGui_Window* lpWindow);
    Result RemoveWindow(unsigned long dwID);
    Result Destroy();

    Result DestroyBackBuffer();
    CGui_Surface* GetBackBuffer() { return &kBackBuffer; }

    // The rectangle that holds every given monitor rectangle and the origin.
    static RECT UniteMonitorRects(const RECT* lpRects, unsigned long dwCount);

private:
    TPArray<CGui_Window, 128> kWindows;
    TPArray<CGui_Theme, 128> kThemes;
    CGui_Surface kBackBuffer;
};

extern CORE_API CGui_System* Gui;

// Fills a theme with the standard drawing resources; bEditor adds the
// editor's extra brushes, pens, fonts and gradient colours. The icon strip
// is loaded from lpIconPath (relative to the working folder).
CORE_API Result FillStandardTheme(CGui_Theme* lpTheme, int bEditor, const wchar_t* lpIconPath);
