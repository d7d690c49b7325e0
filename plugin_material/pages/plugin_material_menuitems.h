// Filling the plug-in's popup menus from tables: items, separators,
// submenus (whose headers carry ids no command uses) and the numbered
// entries of a recent-file list. Main thread only.
#pragma once

#include <cstdio>

#include "core_gui_popupmenu.h"
#include "plugin_material_document.h"

namespace MaterialMenus
{
const unsigned long NoIcon = 0xFFFFFFFF;
// Ids of the submenu headers; a choice at or above it is no command.
const unsigned long SubMenuIds = 60000;

struct SItem
{
    const wchar_t* lpText; // null: separator
    unsigned long dwCommand;
    unsigned long dwIcon;
    unsigned long dwFlags;
};

// The items into hSub (the menu itself when null).
inline void AddItems(CGui_PopupMenu* m, const SItem* lpItems, int iCount, HMENU hSub)
{
    for (int i = 0; i < iCount; ++i)
    {
        const SItem& e = lpItems[i];
        HMENU h = hSub;
        if (!e.lpText)
            m->AddSeparator(hSub ? hSub : m->GetMenu());
        else
            m->AddItem(e.lpText, nullptr, e.dwCommand, e.dwIcon, e.dwFlags, h);
    }
}

// A submenu header in the menu; its submenu, null when none could be made.
inline HMENU AddSubMenu(CGui_PopupMenu* m, unsigned long& dwHeader, const wchar_t* lpText, unsigned long dwIcon,
                        unsigned long dwFlags = 0)
{
    HMENU hSub = nullptr;
    m->AddItem(lpText, nullptr, SubMenuIds + dwHeader++, dwIcon, GPM_SubMenu | dwFlags, hSub);
    return hSub;
}

// "%d. %s" with i + 1 and entry i, command dwFirst + i, icon 360, newest first.
inline void AddRecent(CGui_PopupMenu* m, HMENU hSub, const CSys_RecentList& kList, unsigned long dwFirst)
{
    for (unsigned long i = 0; i < kList.GetNumEntries(); ++i)
    {
        wchar_t szText[600];
        _snwprintf(szText, 600, L"%d. %s", static_cast<int>(i + 1), kList.GetEntry(i));
        szText[599] = 0;
        if (hSub)
        {
            HMENU h = hSub;
            m->AddItem(szText, nullptr, dwFirst + i, 360, 0, h);
        }
        else
            m->AddItem(szText, nullptr, dwFirst + i, 360, 0);
    }
}
} // namespace MaterialMenus
