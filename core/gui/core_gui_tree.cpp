/*
 * Draws a scrollable tree of folders and keys and turns mouse input into flag changes and messages
 * to the parent window. Measuring, hit testing and painting run the same walk over the tree with
 * the same rule for a line's height, so a click finds the line that was painted there; a change to
 * that rule must be made in all three. They share the scrollbar position, a pixel offset
 * subtracted from the first line's top. Flags live in the tree data itself, and a change of the
 * visible lines needs a new layout, because the scrollbar range is their summed height. A
 * draggable key is remembered from button down to button up.
 */
#include "core_gui_tree.h"

#include <windowsx.h>

#include "core_gui.h"
#include "core_gui_internal.h"
#include "core_gui_treewalk.h"

// ---------------------------------------------------------------------------
// SGui_TreeData
// ---------------------------------------------------------------------------
SGui_TreeData::SGui_TreeData()
    : iIcon(-1), dwFlags(0), iHeight(20), dwUserValue(0), lpRenderFunction(nullptr), lpRenderData(nullptr),
      lpRenderWindow(nullptr)
{
}

SGui_TreeData::SGui_TreeData(const SGui_TreeData& kOther)
    : CFile_IOObject(kOther), iIcon(kOther.iIcon), kText(kOther.kText), dwFlags(kOther.dwFlags),
      iHeight(kOther.iHeight), dwUserValue(kOther.dwUserValue), lpRenderFunction(kOther.lpRenderFunction),
      lpRenderData(kOther.lpRenderData), lpRenderWindow(kOther.lpRenderWindow)
{
}

// Assigns the members declared here and leaves the CFile_IOObject base as it is, whereas the copy
// constructor copies the base too. The render data and window are copied as plain pointers, so
// both objects then call back with the same ones.
SGui_TreeData& SGui_TreeData::operator=(const SGui_TreeData& kOther)
{
    if (this == &kOther)
        return *this;
    iIcon = kOther.iIcon;
    kText = kOther.kText;
    dwFlags = kOther.dwFlags;
    iHeight = kOther.iHeight;
    dwUserValue = kOther.dwUserValue;
    lpRenderFunction = kOther.lpRenderFunction;
    lpRenderData = kOther.lpRenderData;
    lpRenderWindow = kOther.lpRenderWindow;
    return *this;
}

SGui_TreeData::~SGui_TreeData() {}

Result SGui_TreeData::SetRenderCallback(RenderFunction lpFunction, void* lpData, CGui_Window* lpWindow)
{
    lpRenderFunction = lpFunction;
    lpRenderData = lpData;
    lpRenderWindow = lpWindow;
    return Res_Ok;
}

// Without a callback this draws nothing and still returns Res_Ok, so PaintLine can call it for
// each key.
Result SGui_TreeData::RenderCallback(CGui_Theme* lpTheme, int x, int y, int iWidth, int iHeightIn, POINT kCursor)
{
    if (lpRenderFunction)
        lpRenderFunction(lpTheme, x, y, iWidth, iHeightIn, kCursor, lpRenderData, lpRenderWindow);
    return Res_Ok;
}

// ---------------------------------------------------------------------------
// Shared walks
// ---------------------------------------------------------------------------
void GuiModifyTreeFlags(TTree<SGui_TreeData>* lpTree, unsigned long dwBits, int bSet, int bFolders, int bKeys)
{
    // Folders still to visit wait in this array, which serves as a stack in place of recursion.
    // The visiting order has no effect, since each folder is changed independently of the others.
    TArray<TTree<SGui_TreeData>::CTreeFolder*> kPending;
    TTree<SGui_TreeData>::CTreeFolder** lpFirst = kPending.Add();
    if (!lpFirst)
        return;
    *lpFirst = lpTree->GetRootFolder();
    while (kPending.GetNumItems())
    {
        TTree<SGui_TreeData>::CTreeFolder* lpFolder = *kPending.GetLast();
        kPending.DeleteLast();
        // The root has no line of its own and is left alone. Exactly 1 sets the bits and any other
        // value clears them: with bits 2, flags 5 become 7 when set, and 7 becomes 5 when cleared.
        if (bFolders && lpFolder != lpTree->GetRootFolder())
            lpFolder->dwUserData = bSet == 1 ? (lpFolder->dwUserData | dwBits) : (lpFolder->dwUserData & ~dwBits);
        if (bKeys)
            for (unsigned long i = 0; i < lpFolder->kKeys.GetNumItems(); ++i)
            {
                SGui_TreeData* lpKey = lpFolder->kKeys[i];
                lpKey->dwFlags = bSet == 1 ? (lpKey->dwFlags | dwBits) : (lpKey->dwFlags & ~dwBits);
            }
        for (unsigned long i = 0; i < lpFolder->kSubFolders.GetNumItems(); ++i)
            if (TTree<SGui_TreeData>::CTreeFolder** lpSlot = kPending.Add())
                *lpSlot = lpFolder->kSubFolders[i];
    }
}

// Follows sub folder indices down from the root without moving the tree's current folder, unlike
// GetKey. A count of 0 gives the root; a null path with a larger count gives null.
TTree<SGui_TreeData>::CTreeFolder* GuiTreeFolderAt(TTree<SGui_TreeData>* lpTree, unsigned long dwCount,
                                                   const unsigned long* lpPath)
{
    TTree<SGui_TreeData>::CTreeFolder* lpFolder = lpTree->GetRootFolder();
    for (unsigned long i = 0; i < dwCount && lpFolder; ++i)
        lpFolder = lpPath ? lpFolder->kSubFolders.Get(lpPath[i]) : nullptr;
    return lpFolder;
}

// Items and page are both pixels here: the total height of the lines and the height of the window.
// The bar is touched only where a value differs, and redrawn only after such a change.
void GuiLayoutTreeScrollbar(CGui_Scrollbar* lpBar, unsigned long dwItems, int iWidth, int iHeight, bool bRestore)
{
    unsigned long dwPage = static_cast<unsigned long>(iHeight > 0 ? iHeight : 0);
    bool bChanged = false;
    if (lpBar->GetNumItems() != dwItems)
    {
        lpBar->SetNumItems(dwItems);
        bChanged = true;
    }
    if (lpBar->GetPageSize() != dwPage)
    {
        lpBar->SetPageSize(dwPage);
        bChanged = true;
    }
    // The test keeps the unsigned subtraction from wrapping when everything fits. With 1000 pixels
    // of lines and a page of 300, the last start is 700.
    unsigned long dwLast = dwPage >= dwItems ? 0 : dwItems - dwPage;
    // Hands the position back to the bar once its range has changed or the position lies past the
    // last start. This has to follow the new item count and page size.
    if (bRestore && (bChanged || lpBar->GetCurrent() > dwLast))
        lpBar->SetCurrent(lpBar->GetCurrent());
    // The bar is 17 wide and ends one pixel short of the right edge: in a window 300 wide it
    // covers 282 to 298. Two pixels stay free above and below.
    if (lpBar->GetX() != iWidth - 18 || lpBar->GetY() != 2 || lpBar->GetWidth() != 17 ||
        lpBar->GetHeight() != iHeight - 4)
    {
        lpBar->SetPosition(iWidth - 18, 2, 17, iHeight - 4);
        bChanged = true;
    }
    if (bChanged)
        lpBar->ForceRedraw();
}

// Repaints before it returns, because of RDW_UPDATENOW, and leaves child windows such as the
// scrollbar out. A null handle is ignored.
void GuiRedrawOnly(HWND hWnd)
{
    if (hWnd)
        RedrawWindow(hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_INTERNALPAINT | RDW_UPDATENOW | RDW_NOCHILDREN);
}

// ---------------------------------------------------------------------------
// CGui_Tree
// ---------------------------------------------------------------------------
CGui_Tree::CGui_Tree() : iLineHeight(20), dwSelStart(0), dwSelEnd(GUI_TreePathLength), lpSelectedKey(nullptr)
{
    for (unsigned long& dwEntry : dwSelPath)
        dwEntry = 0;
}

CGui_Tree::~CGui_Tree() {}

Result CGui_Tree::Create(unsigned long dwNewID, unsigned long dwNewRender, unsigned long dwNewFlags)
{
    // Windows sends WM_LBUTTONDBLCLK only to window classes that ask for double clicks, so the
    // class used here must do so for HandleMessages to see them.
    if (CreateControlWindow(dwNewID, dwNewRender, dwNewFlags, gszGuiWindowClassDblClick,
                            L"Core::CGui_Tree: failed to create window") != Res_Ok)
        return Res_Error;
    kHoverBrush.Create(234, 229, 174);
    kSelectionBrush.Create(245, 245, 217);
    // Creation succeeds even if no scrollbar can be added. The position then reads as 0, Layout
    // returns early, and Paint draws the background and border but no lines.
    if (CGui_Scrollbar* lpBar = AddScrollbar(0, 0x7901, 0))
    {
        lpBar->SetStep(10);
        lpBar->SetTextColor(CMath_Color(1.0f, 1.0f, 1.0f, 1.0f));
        lpBar->SetBackColor(CMath_Color(0.078f, 0.235f, 0.078f, 1.0f));
    }
    RefreshSize();
    return Res_Ok;
}

HWND CGui_Tree::ParentHwnd() const
{
    return lpParent ? lpParent->GetHwnd() : hOutsideParent;
}

// The last path entry is a key index and those before it are sub folder indices: depth 3 with 1,
// 0, 4 means sub folder 1, its sub folder 0, key 4. Depth 0 acts like depth 1. The call moves the
// tree's current folder, so callers that rely on the root must go back to it.
SGui_TreeData* CGui_Tree::GetKey(unsigned long dwDepth, const unsigned long* lpPath)
{
    kTree.GoToRootFolder();
    if (!lpPath)
        return nullptr;
    for (unsigned long i = 0; i + 1 < dwDepth; ++i)
        kTree.GoToSubFolder(lpPath[i]);
    return kTree.GetKey(lpPath[dwDepth ? dwDepth - 1 : 0]);
}

// Copies at most GUI_TreePathLength entries but stores both levels unlimited. A null path keeps
// the old entries. Nothing is repainted here.
Result CGui_Tree::SetSelectedItems(unsigned long dwStartLevel, unsigned long dwEndLevel, const unsigned long* lpPath)
{
    dwSelStart = dwStartLevel;
    dwSelEnd = dwEndLevel;
    for (unsigned long i = 0; lpPath && i < dwEndLevel && i < GUI_TreePathLength; ++i)
        dwSelPath[i] = lpPath[i];
    return Res_Ok;
}

Result CGui_Tree::ModifyTreeFlags(unsigned long dwBits, int bSet, int bFolders, int bKeys)
{
    GuiModifyTreeFlags(&kTree, dwBits, bSet, bFolders, bKeys);
    return Res_Ok;
}

Result CGui_Tree::SetScrollbarPosition(unsigned long dwPixels)
{
    CGui_Scrollbar* lpBar = GetScrollbar(0);
    return lpBar ? lpBar->SetCurrent(dwPixels) : Res_Ok;
}

unsigned long CGui_Tree::GetScrollbarPosition()
{
    CGui_Scrollbar* lpBar = GetScrollbar(0);
    return lpBar ? lpBar->GetCurrent() : 0;
}

unsigned long CGui_Tree::GetVisibleHeight()
{
    unsigned long long qwHeight = 0;
    CGui_TreeWalk kWalk(0, 0, nullptr);
    kWalk.Run(kTree.GetRootFolder(), [&](const SGui_TreeLine& kLine) {
        // A key's own height counts unless it is 0; folders and keys with 0 use the tree's line
        // height.
        int h = kLine.lpKey && kLine.lpKey->iHeight ? kLine.lpKey->iHeight : iLineHeight;
        qwHeight += static_cast<unsigned long long>(h > 0 ? h : 0);
        return true;
    });
    // The sum is kept in 64 bits and limited here, so a huge tree gives the largest value instead
    // of wrapping to a small one.
    return qwHeight > 0xFFFFFFFFull ? 0xFFFFFFFFul : static_cast<unsigned long>(qwHeight);
}

Result CGui_Tree::GetClickedItem(int x, int y, SGui_TreeClickInfo* lpInfo)
{
    (void)x;
    SGui_TreeClickInfo kInfo{};
    long long qwTop = -static_cast<long long>(GetScrollbarPosition());
    bool bHit = false;
    CGui_TreeWalk kWalk(0, 0, nullptr);
    kWalk.Run(kTree.GetRootFolder(), [&](const SGui_TreeLine& kLine) {
        int h = kLine.lpKey && kLine.lpKey->iHeight ? kLine.lpKey->iHeight : iLineHeight;
        // Both ends are excluded, exactly as in the hover test of PaintLine, so the highlighted
        // line is the one that a click finds.
        if (qwTop < y && y < qwTop + h)
        {
            // Lines deeper than a path can hold are never reported.
            if (kLine.dwDepth < GUI_TreePathLength)
            {
                kInfo.dwDepth = kWalk.CopyPath(kInfo.dwPath, GUI_TreePathLength);
                kInfo.bIsKey = kLine.lpKey ? 1 : 0;
                kInfo.y = static_cast<int>(qwTop);
                kInfo.iHeight = h;
                bHit = true;
            }
            return false;
        }
        qwTop += h;
        // No int y can lie below this limit, so the rest of the tree need not be walked.
        return qwTop < 0x7FFFFFFF;
    });
    if (lpInfo)
        *lpInfo = kInfo;
    return bHit ? Res_Ok : Res_Error;
}

// The scrollbar is updated before the repaint because Paint takes its line offset from it.
void CGui_Tree::Layout(bool bRestorePosition)
{
    CGui_Scrollbar* lpBar = GetScrollbar(0);
    if (!lpBar)
        return;
    GuiLayoutTreeScrollbar(lpBar, GetVisibleHeight(), iWidth, iHeight, bRestorePosition);
    GuiRedrawOnly(hWnd);
}

void CGui_Tree::PaintLine(const SGui_TreeLine& kLine, int y, int h, int W, POINT kCursor, bool bPressed)
{
    HDC hBack = lpTheme->GetBackDC();
    // Depth 2 gives x0 = 57 and text from 82. The text width of W - x0 - 32 makes the text end 7
    // pixels before W at any depth.
    int x0 = 25 * static_cast<int>(kLine.dwDepth) + 7;
    bool bDisabled = kLine.lpKey && (kLine.lpKey->dwFlags & GTF_Disabled);
    bool bHover = !bDisabled && kCursor.x >= 0 && kCursor.x < W && y < kCursor.y && kCursor.y < y + h;
    CGui_Font* lpFont = lpTheme->GetFont(bHover ? 3 : 0);
    int iShift = bHover && bPressed ? 2 : 0;
    CGui_Pen* lpPen0 = lpTheme->GetPen(0);
    // Puts the previous pen and brush back after drawing, so the back DC is not left holding the
    // theme's objects.
    auto Fill = [&](CGui_Brush& kBrush) {
        HBRUSH hOldBrush = kBrush.Activate(hBack);
        HPEN hOldPen = lpPen0 ? lpPen0->Activate(hBack) : nullptr;
        Rectangle(hBack, 0, y, W, y + h);
        if (lpPen0)
            lpPen0->Deactivate(hBack, hOldPen);
        kBrush.Deactivate(hBack, hOldBrush);
    };
    if (bHover)
        Fill(kHoverBrush);
    if (kLine.lpSubFolder)
    {
        // Drawn after the hover fill, so the selection colour covers it on a folder that has both.
        // The separator line comes later still, or the fill would hide its pixels.
        if (kLine.bOnPath)
            Fill(kSelectionBrush);
        if (CGui_Pen* lpPen6 = lpTheme->GetPen(6))
        {
            HPEN hOld = lpPen6->Activate(hBack);
            MoveToEx(hBack, 0, y, nullptr);
            LineTo(hBack, W, y);
            lpPen6->Deactivate(hBack, hOld);
        }
        if (lpFont)
        {
            if (kLine.lpSubFolder->dwUserData & GTF_Greyed)
                lpFont->SetColor(120, 120, 120);
            lpFont->Write(hBack, kLine.lpSubFolder->kName.Get(), dwRender, x0 + 25, y + iShift, W - x0 - 32, h);
            // The fonts belong to the theme and are used again for the next line, so each colour
            // change is undone after writing.
            lpFont->SetColor(0, 0, 0);
        }
        lpTheme->RenderIcon(nullptr, (kLine.lpSubFolder->dwUserData & GTF_Collapsed) ? 240 : 241, x0, y + h / 2 - 10);
        return;
    }
    SGui_TreeData* lpKey = kLine.lpKey;
    if (lpFont)
    {
        // Disabled wins over emphasised when a key has both flags.
        if (lpKey->dwFlags & GTF_Disabled)
            lpFont->SetColor(100, 100, 100);
        else if (lpKey->dwFlags & GTF_Emphasised)
            lpFont->SetColor(0, 0, 64);
    }
    // A check box takes the icon's place, so a key with this flag never shows its own icon. A
    // negative icon number draws none.
    if (lpKey->dwFlags & GTF_CheckBox)
        lpTheme->RenderIcon(nullptr, (lpKey->dwFlags & GTF_Checked) ? 118 : 117, x0, y + h / 2 - 10);
    else if (lpKey->iIcon >= 0)
        lpTheme->RenderIcon(nullptr, static_cast<unsigned long>(lpKey->iIcon), x0, y + h / 2 - 10);
    if (lpFont)
    {
        CSys_String kText = kLine.lpKey->kKeyName;
        kText += lpKey->kText.Get();
        lpFont->Write(hBack, kText.Get(), dwRender, x0 + 25, y + iShift, W - x0 - 32, h);
        lpFont->SetColor(0, 0, 0);
    }
    // Called last, so whatever the callback draws lies over the icon and text. It gets the
    // indented x but the full line width.
    lpKey->RenderCallback(lpTheme, x0, y, W, h, kCursor);
}

void CGui_Tree::Paint()
{
    HDC hWindowDC = nullptr;
    if (!lpTheme || lpTheme->BeginScene(hWnd, &hWindowDC) != Res_Ok)
        return;
    RefreshSize();
    CMath_Color kGround(223.0f / 255.0f, 220.0f / 255.0f, 181.0f / 255.0f, 1.0f);
    lpTheme->RenderBackground(nullptr, dwRender, 0, 0, iWidth, iHeight, &kGround);
    lpTheme->RenderGradientTris(lpTheme->GetBackDC(), iWidth - 178, iHeight - 160, 160, 160, kGround,
                                CMath_Color(201.0f / 255.0f, 197.0f / 255.0f, 161.0f / 255.0f, 1.0f));
    lpTheme->RenderBackgroundImage(nullptr, lpBackground, dwBitmapAlignment, iWidth, iHeight, 0);
    if (CGui_Scrollbar* lpBar = GetScrollbar(0))
    {
        int W = iWidth - lpBar->GetWidth();
        // These are the two fonts PaintLine picks from. Starting them at black keeps a colour set
        // elsewhere from showing in lines that set none.
        for (unsigned long dwFont : {0ul, 3ul})
            if (CGui_Font* lpFont = lpTheme->GetFont(dwFont))
                lpFont->SetColor(0, 0, 0);
        POINT kCursor;
        GetCursorPos(&kCursor);
        ScreenToClient(hWnd, &kCursor);
        // Needs the capture taken in OnLeftDown as well as the button, so a press begun in another
        // window does not shift the text here.
        bool bPressed = GetCapture() == hWnd && (GetKeyState(VK_LBUTTON) & 0x8000);
        long long y = -static_cast<long long>(lpBar->GetCurrent());
        CGui_TreeWalk kWalk(dwSelStart, dwSelEnd, dwSelPath);
        kWalk.Run(kTree.GetRootFolder(), [&](const SGui_TreeLine& kLine) {
            int h = kLine.lpKey && kLine.lpKey->iHeight ? kLine.lpKey->iHeight : iLineHeight;
            if (y + h > 0 && h > 0)
                PaintLine(kLine, static_cast<int>(y), h, W, kCursor, bPressed);
            y += h;
            return y < iHeight;
        });
    }
    lpTheme->RenderBorder(nullptr, dwRender, 0, 0, iWidth, iHeight);
    lpTheme->Present(hWnd, hWindowDC, iWidth, iHeight);
}

void CGui_Tree::OnLeftDown()
{
    // With the capture held, the button release arrives here even when the mouse has left the
    // window, so OnLeftUp can end the press or drag.
    SetCapture(hWnd);
    SetFocus(hWnd);
    POINT kCursor;
    GetCursorPos(&kCursor);
    ScreenToClient(hWnd, &kCursor);
    SGui_TreeClickInfo kInfo;
    if (IsMouseOver() && GetClickedItem(kCursor.x, kCursor.y, &kInfo) == Res_Ok)
    {
        bool bNotify = true;
        // A key reports a click only if it has GTF_Notifies; a folder always does. Check marks and
        // collapsed states are switched before the message, so the parent sees the new state.
        if (kInfo.bIsKey)
        {
            SGui_TreeData* lpKey = GetKey(kInfo.dwDepth, kInfo.dwPath);
            // GetKey left the tree in the key's folder.
            kTree.GoToRootFolder();
            bNotify = lpKey && (lpKey->dwFlags & GTF_Notifies);
            if (lpKey && (lpKey->dwFlags & GTF_CheckBox))
                lpKey->dwFlags ^= GTF_Checked;
            if (lpKey && (lpKey->dwFlags & GTF_Draggable))
            {
                lpSelectedKey = lpKey;
                SetCursor(LoadCursorW(nullptr, IDC_HELP));
                hwndPreviousCapture = SetCapture(hWnd);
            }
        }
        else if (TTree<SGui_TreeData>::CTreeFolder* lpFolder = GuiTreeFolderAt(&kTree, kInfo.dwDepth, kInfo.dwPath))
            lpFolder->dwUserData ^= GTF_Collapsed;
        if (bNotify)
        {
            kInfo.x = 0;
            kInfo.iWidth = 0;
            kInfo.iHeight = 0;
            // SendMessageW returns only after the parent has handled the message. The structure is
            // a local, so the parent must copy what it wants to keep. Its y is still in client
            // pixels here, unlike in OnReport.
            SendMessageW(ParentHwnd(), GWM_Click, dwID, reinterpret_cast<LPARAM>(&kInfo));
        }
    }
    Resize(); // lays out and repaints
}

void CGui_Tree::OnLeftUp()
{
    ReleaseCapture();
    SetCursor(LoadCursorW(nullptr, IDC_ARROW));
    // Set only by a press on a draggable key. The mouse need not have moved, so a plain click on
    // such a key also sends GWM_Dropped, with the window under the cursor as its target.
    if (lpSelectedKey)
    {
        POINT kCursor;
        GetCursorPos(&kCursor);
        // The parent reads the dragged key while it handles the drop.
        SendMessageW(ParentHwnd(), GWM_Dropped, dwID, reinterpret_cast<LPARAM>(WindowFromPoint(kCursor)));
        lpSelectedKey = nullptr;
    }
    GuiRedrawOnly(hWnd);
}

void CGui_Tree::OnReport(unsigned int uMessage)
{
    if (IsMouseOver())
    {
        POINT kCursor;
        GetCursorPos(&kCursor);
        ScreenToClient(hWnd, &kCursor);
        SGui_TreeClickInfo kInfo;
        if (GetClickedItem(kCursor.x, kCursor.y, &kInfo) != Res_Ok)
        {
            GuiRedrawOnly(hWnd);
            return;
        }
        // Turns the line's top left corner into screen coordinates: a top of 40 in a client area
        // starting at 300, 200 becomes 300, 240. The height stays as GetClickedItem set it.
        POINT kLine{0, kInfo.y};
        ClientToScreen(hWnd, &kLine);
        kInfo.x = kLine.x;
        kInfo.y = kLine.y;
        kInfo.iWidth = iWidth;
        SendMessageW(ParentHwnd(), uMessage, dwID, reinterpret_cast<LPARAM>(&kInfo));
    }
    GuiRedrawOnly(hWnd);
}

int CGui_Tree::HandleMessages(unsigned int uMessage, unsigned long long qwParam, long long qlParam)
{
    switch (uMessage)
    {
    case WM_SIZE:
    case GWM_Changed:
        // Only a size change asks for the scroll position to be restored; GWM_Changed leaves it as
        // it is.
        Layout(uMessage == WM_SIZE);
        return 1;
    case WM_PAINT:
        // The message goes on to DefWindowProcW afterwards, which validates the update region; a
        // region left invalid would bring WM_PAINT again and again.
        Paint();
        break;
    case WM_ERASEBKGND:
        // Paint fills the whole client area, so erasing first would only add flicker.
        return 1;
    case WM_LBUTTONDOWN:
        OnLeftDown();
        break;
    case WM_LBUTTONUP:
        OnLeftUp();
        break;
    case WM_LBUTTONDBLCLK:
        // The second press of a double click arrives as this message instead of WM_LBUTTONDOWN, so
        // it does not switch a folder or check box back.
        OnReport(GWM_DoubleClick);
        break;
    case WM_RBUTTONUP:
        OnReport(GWM_RightClick);
        break;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
    case WM_MOUSEMOVE:
        // The hover highlight is worked out from the cursor position during Paint, so each mouse
        // move needs a repaint.
        GuiRedrawOnly(hWnd);
        break;
    case WM_MOUSEWHEEL:
        if (CGui_Scrollbar* lpBar = GetScrollbar(0))
        {
            // A negative delta means the wheel was turned towards the user, which scrolls down.
            if (GET_WHEEL_DELTA_WPARAM(qwParam) < 0)
                lpBar->PageDown();
            else
                lpBar->PageUp();
        }
        break;
    default:
        break;
    }
    return static_cast<int>(DefWindowProcW(hWnd, uMessage, static_cast<WPARAM>(qwParam), static_cast<LPARAM>(qlParam)));
}
