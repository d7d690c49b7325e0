/*
 * Builds an owner-drawn Win32 popup menu and tracks it. Create makes a root menu holding one popup
 * and has to succeed before entries can be added. The Add methods go through NewItem, which keeps
 * the entry's data in kItems, and InsertItem, which stores its address in the Win32 entry;
 * MeasureItem and DrawItem work from that data. A command number is the caller's id plus one,
 * because 0 tells Open that nothing was chosen. The theme and the measured widths are static and
 * so shared by all menus.
 */
#include "core_gui_popupmenu.h"

#include <cwchar>

#include "core_gui.h"
#include "core_gui_internal.h"

CGui_Theme* CGui_PopupMenuItem::lpTheme = nullptr;
unsigned long CGui_PopupMenuItem::dwMaxTextWidth = 0;
unsigned long CGui_PopupMenuItem::dwMaxShortcutWidth = 0;

namespace
{
// A null source gives an empty text, and a longer one is cut to TextSize - 1 characters. The last
// element is zeroed because _snwprintf does not terminate a cut-off text.
void CopyItemText(wchar_t* lpTarget, const wchar_t* lpSource)
{
    lpTarget[0] = 0;
    if (lpSource)
        _snwprintf(lpTarget, CGui_PopupMenuItem::TextSize - 1, L"%s", lpSource);
    lpTarget[CGui_PopupMenuItem::TextSize - 1] = 0;
}

// Fills [left, right] x [top, bottom] in one colour with the theme's null pen.
void FillItem(HDC hDC, CGui_Theme* lpTheme, const RECT& kRect, COLORREF kColor)
{
    HBRUSH hBrush = CreateSolidBrush(kColor);
    HGDIOBJ hOldBrush = SelectObject(hDC, hBrush);
    CGui_Pen* lpPen = lpTheme->GetPen(0);
    HGDIOBJ hOldPen =
        SelectObject(hDC, lpPen && lpPen->GetPen() ? static_cast<HGDIOBJ>(lpPen->GetPen()) : GetStockObject(NULL_PEN));
    // With a null pen, Rectangle fills one pixel less in each direction, and the added 1 makes up
    // for it: a left of 0 and a right of 30 fill columns 0 to 29.
    Rectangle(hDC, kRect.left, kRect.top, kRect.right + 1, kRect.bottom + 1);
    // The old objects go back first because GDI cannot delete a brush that is still selected into
    // a DC.
    SelectObject(hDC, hOldPen);
    SelectObject(hDC, hOldBrush);
    DeleteObject(hBrush);
}

unsigned long TextWidth(HDC hDC, const wchar_t* lpText)
{
    // A failed measurement leaves the size at zero, so the width is then 0.
    SIZE kSize{0, 0};
    GetTextExtentPoint32W(hDC, lpText, static_cast<int>(wcslen(lpText)), &kSize);
    return static_cast<unsigned long>(kSize.cx);
}
} // namespace

// ---------------------------------------------------------------------------
// CGui_PopupMenuItem
// ---------------------------------------------------------------------------
CGui_PopupMenuItem::CGui_PopupMenuItem()
    : dwFlags(0), iIcon(-1), lpBitmap(nullptr), dwSourceX(0), dwSourceY(0), dwSourceWidth(0), dwSourceHeight(0),
      dwDivisorX(1), dwDivisorY(1), dwCommand(NoCommand)
{
    szText[0] = 0;
    szShortcut[0] = 0;
}

// The divisor shrinks the picture by whole-number division: 256 source pixels with a divisor of 4
// show as 64. A divisor of 0 counts as 1.
unsigned long CGui_PopupMenuItem::ShownWidth() const { return dwSourceWidth / (dwDivisorX ? dwDivisorX : 1); }
unsigned long CGui_PopupMenuItem::ShownHeight() const { return dwSourceHeight / (dwDivisorY ? dwDivisorY : 1); }

Result CGui_PopupMenuItem::MeasureItem(MEASUREITEMSTRUCT* lpMeasure, HWND hOwner)
{
    if (!lpMeasure)
        return Res_Ok;
    if (lpBitmap)
    {
        // Windows adds room for a check mark to the width of an owner-drawn entry; a picture shown
        // 64 pixels wide is reported as 52.
        lpMeasure->itemWidth = ShownWidth() - 12;
        lpMeasure->itemHeight = ShownHeight();
        return Res_Ok;
    }
    lpMeasure->itemHeight = 20;
    HDC hDC = GetDC(hOwner);
    if (!hDC)
        return Res_Ok;
    dwMaxTextWidth = TextWidth(hDC, szText);
    unsigned long dwShortcut = TextWidth(hDC, szShortcut);
    if (dwShortcut > dwMaxShortcutWidth)
        dwMaxShortcutWidth = dwShortcut;
    ReleaseDC(hOwner, hDC);
    // A text of 80 pixels and a widest shortcut so far of 40 give 165. The 45 takes in the 35
    // pixels DrawNormal leaves before the text and the 5 after the shortcut.
    lpMeasure->itemWidth = dwMaxShortcutWidth + dwMaxTextWidth + 45;
    return Res_Ok;
}

Result CGui_PopupMenuItem::DrawItem(HDC hDC, RECT& kRect, int bSelected, DRAWITEMSTRUCT*)
{
    if (!lpTheme || !hDC || lpTheme->BeginHdcScene(hDC) != Res_Ok)
        return Res_Ok;
    return lpBitmap ? DrawPicture(hDC, kRect, bSelected) : DrawNormal(hDC, kRect, bSelected);
}

// Paints in layers, so the order matters: background, then highlight border or icon column, then
// the title fill over both, and line, icon and texts last. Selection takes precedence over
// GPM_Dark for the background.
Result CGui_PopupMenuItem::DrawNormal(HDC hDC, RECT& kRect, int bSelected)
{
    int iWidth = kRect.right - kRect.left, iHeight = kRect.bottom - kRect.top;
    COLORREF kBack = bSelected ? RGB(225, 225, 225) : (dwFlags & GPM_Dark) ? RGB(95, 95, 100) : RGB(215, 215, 215);
    FillItem(hDC, lpTheme, kRect, kBack);
    if (bSelected)
        lpTheme->RenderBorder(hDC, 0x7900, kRect.left, kRect.top, iWidth, iHeight);
    else
    {
        RECT kColumn{kRect.left, kRect.top, kRect.left + 30, kRect.bottom};
        FillItem(hDC, lpTheme, kColumn, RGB(160, 160, 160));
    }
    if (dwFlags & GPM_Title)
        FillItem(hDC, lpTheme, kRect, RGB(95, 95, 95));
    // The line lies 10 pixels below the top, the middle of the 20-pixel height that MeasureItem
    // reports.
    if ((dwFlags & GPM_Separator) && lpTheme->GetPen(6))
    {
        HPEN hOld = lpTheme->GetPen(6)->Activate(hDC);
        MoveToEx(hDC, kRect.left + 35, kRect.top + 10, nullptr);
        LineTo(hDC, kRect.right - 5, kRect.top + 10);
        lpTheme->GetPen(6)->Deactivate(hDC, hOld);
    }
    // The icon is centred as 20 pixels high: an entry from 40 to 60 puts its top at 40. An icon of
    // -1 draws none.
    if (iIcon != -1)
        lpTheme->RenderIcon(hDC, static_cast<unsigned long>(iIcon), kRect.left + 5, (kRect.top + kRect.bottom) / 2 - 10);
    CGui_Font* lpFont = lpTheme->GetFont(7);
    if (!lpFont)
        return Res_Ok;
    if (dwFlags & GPM_Title)
    {
        // The theme's font is shared, so its colour is set before each Write instead of relying on
        // what an earlier entry left.
        lpFont->SetColor(255, 255, 255);
        lpFont->Write(hDC, szText, 0, kRect.left, kRect.top, iWidth, iHeight);
    }
    else
    {
        if (dwFlags & GPM_Grey)
            lpFont->SetColor(160, 160, 160);
        else
            lpFont->SetColor(0, 0, 0);
        lpFont->Write(hDC, szText, GRF_AlignLeft, kRect.left + 35, kRect.top, iWidth - 35, iHeight);
    }
    lpFont->SetColor(64, 0, 0);
    lpFont->Write(hDC, szShortcut, GRF_AlignRight, kRect.left, kRect.top, iWidth - 5, iHeight);
    return Res_Ok;
}

Result CGui_PopupMenuItem::DrawPicture(HDC hDC, RECT& kRect, int bSelected)
{
    int iSaved = SaveDC(hDC);
    // The stock DC brush and pen take their colours from the DC, so nothing has to be created or
    // deleted for them; RestoreDC at the end brings the former selections back.
    SelectObject(hDC, GetStockObject(DC_BRUSH));
    SelectObject(hDC, GetStockObject(DC_PEN));
    SetDCBrushColor(hDC, RGB(225, 225, 225));
    SetDCPenColor(hDC, RGB(225, 225, 225));
    Rectangle(hDC, kRect.left, kRect.top, kRect.right + 1, kRect.bottom);
    HDC hSourceDC = CreateCompatibleDC(hDC);
    if (hSourceDC)
    {
        HBITMAP hOld = lpBitmap->Activate(hSourceDC);
        // The source rectangle is scaled to the shown size, so a 256 by 256 area with divisors of
        // 4 is drawn 64 by 64.
        StretchBlt(hDC, kRect.left, kRect.top, static_cast<int>(ShownWidth()), static_cast<int>(ShownHeight()),
                   hSourceDC, static_cast<int>(dwSourceX), static_cast<int>(dwSourceY),
                   static_cast<int>(dwSourceWidth), static_cast<int>(dwSourceHeight), SRCCOPY);
        // The bitmap has to leave the memory DC before that DC is deleted, or it would stay tied
        // to it.
        lpBitmap->Deactivate(hSourceDC, hOld);
        DeleteDC(hSourceDC);
    }
    if (bSelected)
    {
        HBRUSH hYellow = CreateSolidBrush(0x0000FFFF);
        RECT kOuter = kRect;
        FrameRect(hDC, &kOuter, hYellow);
        // FrameRect draws a border one pixel thick, so a second one moved inward by a pixel makes
        // it two.
        InflateRect(&kOuter, -1, -1);
        FrameRect(hDC, &kOuter, hYellow);
        DeleteObject(hYellow);
    }
    RestoreDC(hDC, iSaved);
    return Res_Ok;
}

// ---------------------------------------------------------------------------
// CGui_PopupMenu
// ---------------------------------------------------------------------------
CGui_PopupMenu::CGui_PopupMenu() : hRoot(nullptr), hPopup(nullptr), lpTheme(nullptr), lpOwner(nullptr) {}

CGui_PopupMenu::~CGui_PopupMenu() { Destroy(); }

Result CGui_PopupMenu::Destroy()
{
    // The root menu destroys the popup it holds; a popup not yet in the root
    // is destroyed on its own.
    if (hRoot)
        DestroyMenu(hRoot);
    else if (hPopup)
        DestroyMenu(hPopup);
    hRoot = hPopup = nullptr;
    // The items go after the menus, whose entries hold pointers to them.
    kItems.DeleteAll();
    return Res_Ok;
}

Result CGui_PopupMenu::Create(CGui_Window* lpNewOwner, const wchar_t* lpTitle)
{
    Destroy();
    hRoot = CreateMenu();
    HMENU hNewPopup = CreatePopupMenu();
    if (!hRoot || !hNewPopup)
    {
        GuiLog(Log_Error, L"Core::CGui_PopupMenu: failed to create menu (error = %d)", GetLastError());
        // The new popup is not in the root yet and hPopup is still null, so Destroy would miss it.
        if (hNewPopup)
            DestroyMenu(hNewPopup);
        Destroy();
        return Res_Error;
    }
    MENUINFO kInfo{};
    kInfo.cbSize = sizeof(kInfo);
    kInfo.fMask = MIM_STYLE;
    kInfo.dwStyle = 0;
    SetMenuInfo(hRoot, &kInfo);
    SetMenuInfo(hNewPopup, &kInfo);
    // From here on the root owns the popup, and destroying the root destroys it too. hPopup is
    // merely a handle to it.
    AppendMenuW(hRoot, MF_STRING | MF_POPUP, reinterpret_cast<UINT_PTR>(hNewPopup), L"popup");
    hPopup = GetSubMenu(hRoot, 0);
    // The widths are shared, so a long shortcut in an earlier menu would otherwise widen this one.
    CGui_PopupMenuItem::dwMaxTextWidth = 0;
    CGui_PopupMenuItem::dwMaxShortcutWidth = 0;
    lpOwner = lpNewOwner;
    lpTheme = lpOwner ? lpOwner->GetTheme() : nullptr;
    CGui_PopupMenuItem::lpTheme = lpTheme;
    // The title is the first entry; a null title still gives a title entry, with empty text.
    _AddSeparator(GPM_Title, lpTitle ? lpTitle : L"");
    return Res_Ok;
}

bool CGui_PopupMenu::CheckID(unsigned long dwID)
{
    if (dwID <= MaxID)
        return true;
    GuiLog(Log_Error, L"Core::CGui_PopupMenu: item id %u is above %u", dwID, static_cast<unsigned long>(MaxID));
    return false;
}

CGui_PopupMenuItem* CGui_PopupMenu::NewItem(unsigned long dwFlags, const wchar_t* lpText, const wchar_t* lpShortcut)
{
    // Without a successful Create there is no popup, and the Add methods that rely on this return
    // Res_Error.
    if (!hPopup)
        return nullptr;
    CGui_PopupMenuItem* lpItem = kItems.Add();
    if (!lpItem)
        return nullptr;
    lpItem->dwFlags = dwFlags;
    CopyItemText(lpItem->szText, lpText);
    CopyItemText(lpItem->szShortcut, lpShortcut);
    return lpItem;
}

Result CGui_PopupMenu::InsertItem(CGui_PopupMenuItem* lpItem, HMENU hTarget, HMENU hSubMenu)
{
    MENUITEMINFOW kInfo{};
    kInfo.cbSize = sizeof(kInfo);
    kInfo.fMask = MIIM_FTYPE | MIIM_STATE | MIIM_DATA | MIIM_ID | MIIM_STRING | (hSubMenu ? MIIM_SUBMENU : 0);
    kInfo.fType = MFT_OWNERDRAW;
    if (lpItem->dwFlags & GPM_NewColumn)
        kInfo.fType |= MFT_MENUBARBREAK;
    // The separator type keeps titles and lines from being chosen, while MFT_OWNERDRAW still
    // leaves their drawing to DrawItem.
    if (lpItem->dwFlags & (GPM_Separator | GPM_Title))
        kInfo.fType |= MFT_SEPARATOR;
    kInfo.fState = MFS_DEFAULT;
    // The entry keeps the item's address, so the item must stay where it is for as long as the
    // menu exists.
    kInfo.dwItemData = reinterpret_cast<ULONG_PTR>(lpItem);
    kInfo.hSubMenu = hSubMenu;
    kInfo.dwTypeData = lpItem->szText;
    kInfo.cch = static_cast<UINT>(wcslen(lpItem->szText));
    kInfo.wID = lpItem->dwCommand;
    // The count is the position after the last entry, so this appends. GetMenuItemCount gives -1
    // on failure, which becomes position 0.
    int iCount = GetMenuItemCount(hTarget);
    if (!InsertMenuItemW(hTarget, iCount < 0 ? 0 : static_cast<UINT>(iCount), TRUE, &kInfo))
    {
        GuiLog(Log_Error, L"Core::CGui_PopupMenu: failed to insert item (error = %d)", GetLastError());
        // No entry refers to the item after a failed insert, so it is dropped, and lpItem is
        // invalid from here. The submenu has no parent to destroy it and goes too.
        kItems.DeleteByAddress(lpItem);
        if (hSubMenu)
            DestroyMenu(hSubMenu);
        return Res_Error;
    }
    return Res_Ok;
}

Result CGui_PopupMenu::AddItem(const wchar_t* lpText, const wchar_t* lpShortcut, unsigned long dwID,
                               unsigned long dwIcon, unsigned long dwFlags)
{
    // A null handle selects the main popup. With GPM_SubMenu the menu keeps the new submenu, but
    // the caller does not get its handle.
    HMENU hNone = nullptr;
    return AddItem(lpText, lpShortcut, dwID, dwIcon, dwFlags, hNone);
}

// hSubMenu works both ways: a non-null handle is the menu to add to, and with GPM_SubMenu it
// receives the new submenu, so the next call with the same variable adds inside it. It is
// unchanged on failure.
Result CGui_PopupMenu::AddItem(const wchar_t* lpText, const wchar_t* lpShortcut, unsigned long dwID,
                               unsigned long dwIcon, unsigned long dwFlags, HMENU& hSubMenu)
{
    if (!CheckID(dwID))
        return Res_Error;
    CGui_PopupMenuItem* lpItem = NewItem(dwFlags, lpText, lpShortcut);
    if (!lpItem)
        return Res_Error;
    // An icon of 0xFFFFFFFF becomes -1, which DrawNormal takes as no icon.
    lpItem->iIcon = static_cast<int>(dwIcon);
    // Id 0 becomes command 1, leaving 0 free for a dismissed menu; id 41 becomes 42.
    lpItem->dwCommand = (dwID + 1) & 0xFFFF;
    HMENU hTarget = hSubMenu ? hSubMenu : hPopup;
    HMENU hNewSub = nullptr;
    if (dwFlags & GPM_SubMenu)
    {
        hNewSub = CreatePopupMenu();
        MENUINFO kInfo{};
        kInfo.cbSize = sizeof(kInfo);
        kInfo.fMask = MIM_STYLE;
        // If the submenu cannot be created, the entry is still inserted, as a plain one.
        if (hNewSub)
            SetMenuInfo(hNewSub, &kInfo);
    }
    if (InsertItem(lpItem, hTarget, hNewSub) != Res_Ok)
        return Res_Error;
    if (hNewSub)
        hSubMenu = hNewSub;
    return Res_Ok;
}

Result CGui_PopupMenu::AddSeparator() { return _AddSeparator(GPM_Separator, L"", hPopup); }
Result CGui_PopupMenu::AddSeparator(HMENU hMenu) { return _AddSeparator(GPM_Separator, L"", hMenu); }

Result CGui_PopupMenu::AddTitle(const wchar_t* lpText, int bNewColumn)
{
    // Only the value 1 starts a new column; other non-zero values do not.
    return _AddSeparator(bNewColumn == 1 ? GPM_Title | GPM_NewColumn : GPM_Title, lpText, hPopup);
}

Result CGui_PopupMenu::_AddSeparator(unsigned long dwFlags, const wchar_t* lpText)
{
    return _AddSeparator(dwFlags, lpText, hPopup);
}

Result CGui_PopupMenu::_AddSeparator(unsigned long dwFlags, const wchar_t* lpText, HMENU hMenu)
{
    CGui_PopupMenuItem* lpItem = NewItem(dwFlags, lpText, nullptr);
    if (!lpItem)
        return Res_Error;
    return InsertItem(lpItem, hMenu ? hMenu : hPopup, nullptr);
}

Result CGui_PopupMenu::AddBitmap(CGui_Bitmap* lpBitmap, unsigned long dwSourceX, unsigned long dwSourceY,
                                 unsigned long dwSourceWidth, unsigned long dwSourceHeight, unsigned long dwDivisorX,
                                 unsigned long dwDivisorY, unsigned long dwID, unsigned long dwFlags, HMENU hMenu)
{
    if (!lpBitmap || !CheckID(dwID))
        return Res_Error;
    // GPM_SubMenu is removed because picture entries are inserted without a submenu.
    CGui_PopupMenuItem* lpItem = NewItem(dwFlags & ~static_cast<unsigned long>(GPM_SubMenu), L"", nullptr);
    if (!lpItem)
        return Res_Error;
    // The item keeps only the pointer, so the bitmap must outlive the menu.
    lpItem->lpBitmap = lpBitmap;
    lpItem->dwSourceX = dwSourceX;
    lpItem->dwSourceY = dwSourceY;
    lpItem->dwSourceWidth = dwSourceWidth;
    lpItem->dwSourceHeight = dwSourceHeight;
    lpItem->dwDivisorX = dwDivisorX ? dwDivisorX : 1;
    lpItem->dwDivisorY = dwDivisorY ? dwDivisorY : 1;
    lpItem->dwCommand = (dwID + 1) & 0xFFFF;
    return InsertItem(lpItem, hMenu ? hMenu : hPopup, nullptr);
}

Result CGui_PopupMenu::AddBitmap(CGui_Bitmap* lpBitmap, unsigned long dwSourceX, unsigned long dwSourceY,
                                 unsigned long dwSourceWidth, unsigned long dwSourceHeight, unsigned long dwID,
                                 unsigned long dwFlags, HMENU hMenu)
{
    return AddBitmap(lpBitmap, dwSourceX, dwSourceY, dwSourceWidth, dwSourceHeight, 1, 1, dwID, dwFlags, hMenu);
}

Result CGui_PopupMenu::AddBitmap(CGui_Bitmap* lpBitmap, unsigned long dwSourceX, unsigned long dwSourceY,
                                 unsigned long dwID, unsigned long dwFlags, HMENU hMenu)
{
    // The null check is needed here too, since the bitmap's size is read before the full overload
    // can check it.
    if (!lpBitmap)
        return Res_Error;
    return AddBitmap(lpBitmap, dwSourceX, dwSourceY, lpBitmap->GetWidth(), lpBitmap->GetHeight(), 1, 1, dwID, dwFlags,
                     hMenu);
}

Result CGui_PopupMenu::AddBitmap(CGui_Bitmap* lpBitmap, unsigned long dwID, unsigned long dwFlags, HMENU hMenu)
{
    return AddBitmap(lpBitmap, 0, 0, dwID, dwFlags, hMenu);
}

unsigned long CGui_PopupMenu::Open(unsigned long x, unsigned long y, unsigned long dwFlags)
{
    // With TPM_RETURNCMD the chosen command is the return value of TrackPopupMenuEx, which does
    // not return until the menu closes.
    UINT uFlags = TPM_RETURNCMD;
    if (dwFlags & 0x1)
        uFlags |= TPM_RIGHTALIGN;
    // Without flag 0x2 the bottom edge of the menu sits at y, so it opens upward.
    if (!(dwFlags & 0x2))
        uFlags |= TPM_BOTTOMALIGN;
    HWND hOwner = lpOwner ? lpOwner->GetHwnd() : nullptr;
    // Another menu's Create may have replaced the shared theme since this menu was built.
    CGui_PopupMenuItem::lpTheme = lpTheme;
    // The casts to int keep positions left of or above the main screen negative. Without a popup
    // the command is 0, the same as choosing nothing.
    unsigned long dwCommand = hPopup ? static_cast<unsigned long>(TrackPopupMenuEx(
                                           hPopup, uFlags, static_cast<int>(x), static_cast<int>(y), hOwner, nullptr))
                                     : 0;
    if (lpOwner)
    {
        lpOwner->HandleMessages(GWM_Refresh, 0, 0);
        lpOwner->Redraw();
    }
    // Command 0 (nothing chosen) wraps to Dismissed.
    return (dwCommand & 0xFFFF) - 1;
}
