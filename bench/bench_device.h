// What the device benchmarks share: a graphics system with no hooks of its
// own, a clock in seconds and a visible window for the device.
#pragma once

#include "bench_clock.h"
#include "core_graphics_system.h"

#include <windows.h>

class CBenchSystem : public CGraphics_System
{
public:
    Result Invalidate() override { return Res_Ok; }
    Result Restore() override { return Res_Ok; }
    Result OnChangeDisplayMode() override { return Res_Ok; }
};

// A visible window of the given client class name and size at (0, 0).
inline HWND MakeWindow(const wchar_t* lpClass, int iWidth, int iHeight)
{
    WNDCLASSW k{};
    k.lpfnWndProc = DefWindowProcW;
    k.hInstance = GetModuleHandleW(nullptr);
    k.lpszClassName = lpClass;
    RegisterClassW(&k);
    return CreateWindowW(lpClass, L"bench", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, iWidth, iHeight, nullptr, nullptr,
                         k.hInstance, nullptr);
}
