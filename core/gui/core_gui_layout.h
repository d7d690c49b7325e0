// Anchored layout: windows keep their offset inside a host and may stretch
// their width (flag 0x1) or height (0x2) to the host's size, clamped to
// 0 ... 1000000. The host calls Resize from its WM_SIZE handling.
#pragma once

#include "core_api.h"
#include "core_templates.h"
#include "core_templates_matrix.h"

class CGui_Window;

enum
{
    GLF_StretchWidth = 0x1,
    GLF_StretchHeight = 0x2,
};

class CORE_API CGui_ControlLayout
{
public:
    class CORE_API CArea
    {
    public:
        CArea() : dwFlags(0), x(0), y(0), iWidth(0), iHeight(0), lpWindow(nullptr) {}

        unsigned long dwFlags;
        int x, y, iWidth, iHeight;
        CGui_Window* lpWindow; // not owned
    };

    CGui_ControlLayout() {}
    ~CGui_ControlLayout() { kAreas.DeleteAll(); }
    CGui_ControlLayout(const CGui_ControlLayout&) = delete;
    CGui_ControlLayout& operator=(const CGui_ControlLayout&) = delete;

    Result Create();
    Result Destroy();
    // An area with a null window stays in the list and is never placed.
    Result AddWindow(CGui_Window* lpWindow, TRectangle<int> kArea, unsigned long dwFlags);
    // Places (moves, sizes, shows) every area's window inside the bounds.
    Result Resize(TRectangle<int> kBounds);
    Result _Resize(TRectangle<int> kBounds);
    TPArray<CArea, 128>& GetAreas() { return kAreas; }

private:
    TPArray<CArea, 128> kAreas;
};
