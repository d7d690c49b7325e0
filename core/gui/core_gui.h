// The window toolkit: window base, themes, bitmaps, the GUI system, and the
// helper that creates a control as the child of a window.
#pragma once

#include <new>

#include "core_gui_bitmap.h"
#include "core_gui_system.h"
#include "core_gui_theme.h"
#include "core_gui_window.h"
#include "core_system_memory.h"

// Creates a control of type T as the last child of lpParent, gives it the
// parent's theme and creates its window. The control stays a child even
// when its window could not be made; null only when it cannot be allocated.
template <class T>
T* AddControlToWindow(CGui_Window* lpParent, unsigned long dwID, unsigned long dwRender, unsigned long dwFlags)
{
    if (!lpParent)
        return nullptr;
    T* lpControl = new (std::nothrow) T;
    if (!lpControl)
        return nullptr;
    if (MM)
        MM->AddAllocation(lpControl, L"core_gui", static_cast<unsigned long>(sizeof(T)), __LINE__, 1, L"");
    ++gdNumMemoryAllocations;
    if (!lpParent->GetChildList().Add(lpControl))
    {
        if (MM)
            MM->RemoveAllocation(lpControl);
        --gdNumMemoryAllocations;
        delete lpControl;
        return nullptr;
    }
    lpControl->SetParent(lpParent);
    lpControl->SetTheme(lpParent->GetTheme());
    lpControl->Create(dwID, dwRender, dwFlags);
    return lpControl;
}
