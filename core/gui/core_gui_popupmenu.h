// Owner-drawn popup menus on real Win32 menus: a title bar, items with an
// icon column, text and right-aligned shortcut, separators, picture items cut
// from a bitmap, sub-menus and new columns. The owner window's procedure
// hands WM_MEASUREITEM and WM_DRAWITEM to the items.
//
// Item ids travel as the Win32 command (id + 1) in 16 bits, 0 meaning
// "nothing chosen"; so ids above 65534 are refused with a log line.
// The drawing theme and the two measuring widths are class-wide: menus are
// built and opened one at a time.
#pragma once

#include <windows.h>

#include "core_api.h"
#include "core_file_ioobject.h"
#include "core_gui_bitmap.h"
#include "core_gui_theme.h"
#include "core_templates.h"

class CGui_Window;

// Item flags.
enum
{
    GPM_Separator = 0x01,
    GPM_Title = 0x02,
    GPM_Dark = 0x04,
    GPM_NewColumn = 0x08,
    GPM_SubMenu = 0x10,
    GPM_Grey = 0x20,
};

class CORE_API CGui_PopupMenuItem : public CFile_IOObject
{
public:
    enum : unsigned long { TextSize = 2048, NoCommand = 0xFFFFFFFF };

    CGui_PopupMenuItem();
    // Items are held by address in the Win32 menu's item data.
    CGui_PopupMenuItem(const CGui_PopupMenuItem&) = delete;
    CGui_PopupMenuItem& operator=(const CGui_PopupMenuItem&) = delete;

    Result Load(CFile_Parser*, CFile_IOCallback*) override { return Res_Ok; }
    Result Save(CFile_Saver*) override { return Res_Ok; }

    // Picture drawing when the item has a bitmap, else the normal drawing;
    // nothing without a theme back buffer. 1.
    Result DrawItem(HDC hDC, RECT& kRect, int bSelected, DRAWITEMSTRUCT* lpDraw);
    // Picture items: the shown picture size minus 12 across. Others: 20 high
    // and as wide as this text, the widest shortcut since Create and 45;
    // without a device context of the owner only the height. 1.
    Result MeasureItem(MEASUREITEMSTRUCT* lpMeasure, HWND hOwner);

    static CGui_Theme* lpTheme;
    static unsigned long dwMaxTextWidth;
    static unsigned long dwMaxShortcutWidth;

    unsigned long dwFlags;
    int iIcon;
    wchar_t szText[TextSize];
    wchar_t szShortcut[TextSize];
    CGui_Bitmap* lpBitmap;
    unsigned long dwSourceX, dwSourceY, dwSourceWidth, dwSourceHeight;
    unsigned long dwDivisorX, dwDivisorY;
    unsigned long dwCommand;

private:
    Result DrawNormal(HDC hDC, RECT& kRect, int bSelected);
    Result DrawPicture(HDC hDC, RECT& kRect, int bSelected);
    unsigned long ShownWidth() const;
    unsigned long ShownHeight() const;
};

class CORE_API CGui_PopupMenu
{
public:
    enum : unsigned long { MaxID = 65534, Dismissed = 0xFFFFFFFF };

    CGui_PopupMenu();
    ~CGui_PopupMenu();
    // A copy would share the Win32 menus and the items and free them twice.
    CGui_PopupMenu(const CGui_PopupMenu&) = delete;
    CGui_PopupMenu& operator=(const CGui_PopupMenu&) = delete;

    // Makes the menus, takes the owner's theme (also class-wide), resets the
    // measuring widths and adds the title bar. 1; 0 when a menu cannot be made.
    Result Create(CGui_Window* lpOwner, const wchar_t* lpTitle);
    Result Destroy();

    // Texts are cut at 2,047 characters; shortcut may be null. Res_Error for
    // an id above 65534 (logged) or when no item can be made. With the
    // sub-menu form, the item lands in hSubMenu unless it is null, and an
    // item with GPM_SubMenu stores its new sub-menu there.
    Result AddItem(const wchar_t* lpText, const wchar_t* lpShortcut, unsigned long dwID, unsigned long dwIcon,
                   unsigned long dwFlags);
    Result AddItem(const wchar_t* lpText, const wchar_t* lpShortcut, unsigned long dwID, unsigned long dwIcon,
                   unsigned long dwFlags, HMENU& hSubMenu);
    Result AddSeparator();
    Result AddSeparator(HMENU hMenu);
    Result AddTitle(const wchar_t* lpText, int bNewColumn);
    Result _AddSeparator(unsigned long dwFlags, const wchar_t* lpText);
    Result _AddSeparator(unsigned long dwFlags, const wchar_t* lpText, HMENU hMenu);

    // Picture items; Res_Error for a null bitmap or an id above 65534.
    Result AddBitmap(CGui_Bitmap* lpBitmap, unsigned long dwSourceX, unsigned long dwSourceY,
                     unsigned long dwSourceWidth, unsigned long dwSourceHeight, unsigned long dwDivisorX,
                     unsigned long dwDivisorY, unsigned long dwID, unsigned long dwFlags, HMENU hMenu);
    Result AddBitmap(CGui_Bitmap* lpBitmap, unsigned long dwSourceX, unsigned long dwSourceY,
                     unsigned long dwSourceWidth, unsigned long dwSourceHeight, unsigned long dwID,
                     unsigned long dwFlags, HMENU hMenu);
    Result AddBitmap(CGui_Bitmap* lpBitmap, unsigned long dwSourceX, unsigned long dwSourceY, unsigned long dwID,
                     unsigned long dwFlags, HMENU hMenu);
    Result AddBitmap(CGui_Bitmap* lpBitmap, unsigned long dwID, unsigned long dwFlags, HMENU hMenu);

    // Shows the menu at the screen point and waits. Flag 0x1 puts its right
    // edge at x; without 0x2 its bottom edge is at y, with 0x2 its top edge.
    // Afterwards the owner gets WM_USER+101 in its own HandleMessages and is
    // redrawn. The chosen id, or 0xFFFFFFFF when dismissed.
    unsigned long Open(unsigned long x, unsigned long y, unsigned long dwFlags);

    CGui_Theme* GetTheme() const { return lpTheme; }
    Result SetTheme(CGui_Theme* lpNewTheme)
    {
        lpTheme = lpNewTheme;
        return Res_Ok;
    }
    HMENU GetMenu() const { return hPopup; }
    TPArray<CGui_PopupMenuItem, 128>& GetItems() { return kItems; }

private:
    CGui_PopupMenuItem* NewItem(unsigned long dwFlags, const wchar_t* lpText, const wchar_t* lpShortcut);
    Result InsertItem(CGui_PopupMenuItem* lpItem, HMENU hTarget, HMENU hSubMenu);
    bool CheckID(unsigned long dwID);

    HMENU hRoot;
    HMENU hPopup;
    TPArray<CGui_PopupMenuItem, 128> kItems;
    CGui_Theme* lpTheme;
    CGui_Window* lpOwner;
};
