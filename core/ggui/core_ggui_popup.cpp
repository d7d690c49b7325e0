/*
 * Runs a menu that takes the mouse focus while open and reports the item under the pointer when a
 * button is released. Activate empties the item list, so items must be added after it, and each
 * added item fits the popup's height and place again. A release goes through HandleMessage to
 * Release, which gives the focus back, hides the popup and lets SelectAt message the callback
 * window. The previous focus and callback windows are not owned, so both are looked up in the
 * window tree before use.
 */
#include "core_ggui_popup.h"

#include <cwchar>

namespace
{
// Searches depth first and only compares lpWindow's address without reading through it, so it can
// be asked about a window that may already be deleted. lpRoot must not be null.
int IsInSubtree(CG_Window* lpRoot, CG_Window* lpWindow)
{
    if (lpRoot == lpWindow)
        return 1;
    for (unsigned long i = 0; i < lpRoot->GetNumChildren(); ++i)
        if (IsInSubtree(lpRoot->GetControlFromIndex(i), lpWindow))
            return 1;
    return 0;
}
} // namespace

CG_Popup::CG_Popup()
    : kClip(0, 0, 0, 0), dwAlignment(0), fOriginX(0), fOriginY(0), fLineHeight(20), lpCallbackWindow(nullptr),
      dwPopupID(0), lpPreviousFocus(nullptr)
{
    dwType = GuiType_Popup;
}

CG_Popup::~CG_Popup() {}

Result CG_Popup::Create() { return Res_Ok; }

Result CG_Popup::AddPopupItem(unsigned long dwID, const wchar_t* lpText, unsigned long dwValue, unsigned long dwType,
                              void* lpData)
{
    SPopupItem* lpItem = kItems.Add();
    if (!lpItem)
        return Res_Error;
    lpItem->dwValue = dwValue;
    lpItem->dwID = dwID;
    lpItem->dwType = dwType;
    _snwprintf(lpItem->szText, TextSize - 1, L"%s", lpText ? lpText : L"");
    // _snwprintf writes no terminator when the text fills the whole count, so the last place is
    // set by hand.
    lpItem->szText[TextSize - 1] = 0;
    lpItem->fHighlight = 0;
    lpItem->lpData = lpData;
    lpItem->fPointerX = lpItem->fPointerY = lpItem->fLocalX = lpItem->fLocalY = 0;
    RepositionPopup();
    return Res_Ok;
}

Result CG_Popup::AddPopupItem(unsigned long dwID, const wchar_t* lpText, unsigned long dwValue, unsigned long dwType)
{
    return AddPopupItem(dwID, lpText, dwValue, dwType, nullptr);
}

// The height follows from the item count, and the origin corner is applied before the clip. With
// origin (780, 590), width 100, five items of 20 and a clip of 800 x 600 at 0, the popup lands at
// (700, 500). The clip must be set beforehand, since the initial empty one would pull the popup up
// and left of 0.
Result CG_Popup::RepositionPopup()
{
    const float fW = GetWidth();
    const float fH = static_cast<float>(kItems.GetNumItems()) * fLineHeight;
    float x = fOriginX, y = fOriginY;
    if (dwAlignment & Align_OriginRight)
        x -= fW;
    if (dwAlignment & Align_OriginBottom)
        y -= fH;
    if (x + fW > kClip.x + kClip.width)
        x = kClip.x + kClip.width - fW;
    if (y + fH > kClip.y + kClip.height)
        y = kClip.y + kClip.height - fH;
    return SetPosition(x, y, fW, fH);
}

Result CG_Popup::Activate()
{
    SetWindowState(State_Showing);
    SendMessage(this, Message_Show, 0, nullptr);
    // Activating an open popup again must not make it its own previous focus.
    CG_Window* lpFocus = GetFocusMouseWindow();
    if (lpFocus != this)
        lpPreviousFocus = lpFocus;
    SetFocusMouseWindow();
    kItems.DeleteAll();
    return Res_Ok;
}

Result CG_Popup::Close()
{
    // Releasing without mouse data gives the focus back and hides the popup but selects nothing.
    if (IsFocusMouseWindow())
        return Release(nullptr);
    SetWindowState(State_Hiding);
    return Res_Ok;
}

int CG_Popup::IsStillInTree(CG_Window* lpWindow) const
{
    // Climbs from the popup to the topmost parent, so a window counts only if it hangs in the same
    // tree as the popup.
    const CG_Window* lpRoot = this;
    while (lpRoot->GetParent())
        lpRoot = lpRoot->GetParent();
    return IsInSubtree(const_cast<CG_Window*>(lpRoot), lpWindow);
}

Result CG_Popup::SelectAt(float x, float y)
{
    for (unsigned long i = 0; i < kItems.GetNumItems(); ++i)
    {
        SPopupItem* lpItem = kItems[i];
        // A skipped item still takes up its row, because each top is computed from the index.
        if (lpItem->dwType == ItemType_Separator || lpItem->dwType == ItemType_Disabled)
            continue;
        const float fTop = static_cast<float>(i) * fLineHeight + GetScreenY();
        // With height 20, screen y 100 and y 145, item 2 spans 140 to 160 and fLocalY becomes 5.
        // Both comparisons are strict, so a pointer exactly on a border between rows selects
        // nothing.
        if (fTop < y && y < fTop + fLineHeight)
        {
            lpItem->fPointerX = x;
            lpItem->fPointerY = y;
            lpItem->fLocalX = x - GetScreenX();
            lpItem->fLocalY = y - fTop;
            // The item still belongs to the popup and is deleted by the next Activate, so the
            // receiver must not keep the pointer.
            SendMessage(lpCallbackWindow, Message_PopupItemSelected, dwPopupID, lpItem);
        }
    }
    return Res_Ok;
}

Result CG_Popup::Release(const SMouseInput* lpMouse)
{
    if (IsFocusMouseWindow())
    {
        // The window that had the focus may have been deleted while the popup
        // was open; only one still in the tree gets it back.
        CG_Window* lpPrevious = lpPreviousFocus;
        // Cleared before the focus moves, so the stored pointer is used at most once.
        lpPreviousFocus = nullptr;
        if (lpPrevious && IsStillInTree(lpPrevious))
            lpPrevious->SetFocusMouseWindow();
        SetWindowState(State_Hiding);
    }
    // The callback window may have been deleted since it was set (its tree
    // unbound or rebuilt): one no longer in the tree is forgotten, not called.
    if (lpCallbackWindow && !IsStillInTree(lpCallbackWindow))
        lpCallbackWindow = nullptr;
    // The selection comes last, when the popup is already set to hide, so the callback runs after
    // the focus has been handled.
    if (lpMouse && lpCallbackWindow && IsPointOverControl(lpMouse->x, lpMouse->y))
        SelectAt(lpMouse->x, lpMouse->y);
    return Res_Ok;
}

GuiResult CG_Popup::HandleMessage(CG_Window* lpSender, unsigned long dwMessage, unsigned long dwParam, void* lpData)
{
    switch (dwMessage)
    {
    // A release of any of these three buttons closes the popup, whether or not it hits an item.
    case Message_LButtonUp:
    case Message_RButtonUp:
    case Message_MButtonUp:
        Release(static_cast<const SMouseInput*>(lpData));
        return Processed;
    default:
        return CG_Window::HandleMessage(lpSender, dwMessage, dwParam, lpData);
    }
}

// Like the alignment and origin setters, this only stores; the popup moves at the next
// RepositionPopup.
Result CG_Popup::SetClipRect(const TRectangle<float>& kRect)
{
    kClip = kRect;
    return Res_Ok;
}

Result CG_Popup::SetAlignment(unsigned long dwNew)
{
    dwAlignment = dwNew;
    return Res_Ok;
}

Result CG_Popup::SetOriginX(float x)
{
    fOriginX = x;
    return Res_Ok;
}

Result CG_Popup::SetOriginY(float y)
{
    fOriginY = y;
    return Res_Ok;
}

Result CG_Popup::SetLineHeight(float fHeight)
{
    // Hit testing uses the new height at once, while the popup's size follows at the next
    // RepositionPopup.
    fLineHeight = fHeight;
    return Res_Ok;
}

Result CG_Popup::SetCallbackWindow(CG_Window* lpWindow)
{
    // Null is allowed: a release then closes the popup without reporting an item.
    lpCallbackWindow = lpWindow;
    return Res_Ok;
}

Result CG_Popup::SetPopupID(unsigned long dwID)
{
    dwPopupID = dwID;
    return Res_Ok;
}
