// The window toolkit: window base, themes, bitmaps, the GUI system, menus,
// dialogs, layouts and the controls, and the helpers that create a control as
// the child of a window or as a control of a dialog.
#pragma once

#include <new>

#include "core_gui_bitmap.h"
#include "core_gui_button.h"
#include "core_gui_colordialog.h"
#include "core_gui_datalist.h"
#include "core_gui_dialog.h"
#include "core_gui_edit.h"
#include "core_gui_iconworkspace.h"
#include "core_gui_imagelist.h"
#include "core_gui_grid.h"
#include "core_gui_panelholder.h"
#include "core_gui_richedit.h"
#include "core_gui_layout.h"
#include "core_gui_list.h"
#include "core_gui_popupmenu.h"
#include "core_gui_progress.h"
#include "core_gui_scripteditor.h"
#include "core_gui_scrollbar.h"
#include "core_gui_static.h"
#include "core_gui_statsgraph.h"
#include "core_gui_system.h"
#include "core_gui_systray.h"
#include "core_gui_tab.h"
#include "core_gui_textdisplay.h"
#include "core_gui_theme.h"
#include "core_gui_tooltip.h"
#include "core_gui_tree.h"
#include "core_gui_treeex.h"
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

// Creates a control of type T in a dialog: the dialog's window is its outside
// parent, the theme is the process GUI's first theme (when there is one), and
// it is appended to the dialog's controls, which deletes it in Destroy. Null
// only when it cannot be allocated or appended.
template <class T>
T* AddControlToDialog(CGui_Dialog* lpDialog, unsigned long dwID, unsigned long dwRender, unsigned long dwFlags)
{
    if (!lpDialog)
        return nullptr;
    T* lpControl = new (std::nothrow) T;
    if (!lpControl)
        return nullptr;
    CGui_Window** lpSlot = lpDialog->GetChildList().Add();
    if (!lpSlot)
    {
        delete lpControl;
        return nullptr;
    }
    if (MM)
        MM->AddAllocation(lpControl, L"core_gui", static_cast<unsigned long>(sizeof(T)), __LINE__, 1, L"");
    ++gdNumMemoryAllocations;
    *lpSlot = lpControl;
    lpControl->SetParentOutside(lpDialog->GetWindow());
    lpControl->SetTheme(Gui ? Gui->GetTheme(0) : nullptr);
    lpControl->Create(dwID, dwRender, dwFlags);
    return lpControl;
}

// Deletes a control that was taken out of a dialog (RemoveControlByIndex,
// RemoveControlByID, RemoveAllControls) after AddControlToDialog made it.
inline void ReleaseDialogControl(CGui_Window* lpControl)
{
    if (!lpControl)
        return;
    if (MM)
        MM->RemoveAllocation(lpControl);
    --gdNumMemoryAllocations;
    delete lpControl;
}
