/*
 * Keeps a binary tree of splits and runs sizing, painting, hover and press through one recursive
 * Walk, which carries each node's rectangle down from the client area. Split nodes go to
 * Separator, leaves to SizePanel or PaintPanel. The mouse handlers store the cursor in kMouse
 * before walking, and a press on a grip leaves its node in lpDragged for later moves to change.
 * Nodes come from kPool and return to it through ReleaseTree; Create has to build the root before
 * AddPanel can split anything.
 */
#include "core_gui_panelholder.h"

#include <algorithm>
#include <cwchar>

#include "core_gui.h"
#include "core_gui_internal.h"
#include "core_system_log.h"

namespace
{
// The range is half-open: with lo 0 and hi 5, the values 0 to 4 match and 5 does not, so adjoining
// ranges share no pixel.
bool Within(int v, int lo, int hi) { return v >= lo && v < hi; }
} // namespace

// A fresh node is a leaf with both children null; its distance of -1 has no effect on the layout
// until the node is split.
CGui_PanelHolder::CPanelNode::CPanelNode()
    : dwFlags(0), dwRender(0), lpWindow(nullptr), dwID(0), iDistance(-1), dwDirection(0), dwPushState(0),
      lpFirst(nullptr), lpSecond(nullptr)
{
    szName[0] = 0;
}

CGui_PanelHolder::CGui_PanelHolder()
    : dwNextID(0), lpRoot(nullptr), iBorder(5), iButtonLength(30), iTitleHeight(17), iInset(5), dwPanelRender(0),
      lpDragged(nullptr), iDragX(0), iDragY(0), iDragW(0), iDragH(0), kMouse{0, 0}
{
}

CGui_PanelHolder::~CGui_PanelHolder()
{
    // Destroy hands the nodes back to kPool, so it has to run before the pool is emptied. The
    // brush goes before the bitmap it was made from.
    Destroy();
    kGripBrush.Destroy();
    kGripBitmap.Destroy();
    kPool.DeleteAll();
}

CGui_PanelHolder::Node* CGui_PanelHolder::NewNode(const wchar_t* lpName)
{
    // A pooled node may carry data from an earlier use, so its CPanelNode part is overwritten with
    // defaults before the fields are set; lpNext lies outside that part and is cleared on its own.
    Node* lpNode = kPool.GetObjectW();
    if (!lpNode)
        return nullptr;
    *static_cast<CPanelNode*>(lpNode) = CPanelNode();
    lpNode->lpNext = nullptr;
    lpNode->dwID = dwNextID++;
    lpNode->dwRender = dwRender;
    // wcsncpy writes no terminator when the name has 2047 or more characters, so the last element
    // is set by hand.
    wcsncpy(lpNode->szName, lpName ? lpName : L"", 2047);
    lpNode->szName[2047] = 0;
    return lpNode;
}

void CGui_PanelHolder::ReleaseTree(Node* lpNode)
{
    if (!lpNode)
        return;
    // Both children are released first, while this node's links can still be read; after AddObject
    // the node belongs to the pool.
    ReleaseTree(lpNode->lpFirst);
    ReleaseTree(lpNode->lpSecond);
    lpNode->lpNext = nullptr;
    kPool.AddObject(lpNode);
}

Result CGui_PanelHolder::Create(unsigned long dwNewID, unsigned long dwNewRender, unsigned long dwNewFlags)
{
    Destroy();
    if (CreateControlWindow(dwNewID, dwNewRender, dwNewFlags, gszGuiWindowClass,
                            L"Core::CGui_PanelHolder: failed to create window") != Res_Ok)
        return Res_Error;
    // Ids restart here, so the root gets 0 and the first split hands out 1 and 2. The saved
    // distances are keyed by these numbers.
    dwNextID = 0;
    lpRoot = NewNode(L"");
    dwPanelRender = dwRender;
    kGripBrush.Destroy();
    kGripBitmap.Destroy();
    // The pattern brush needs the bitmap's handle, so the bitmap is loaded first. If either step
    // fails, a solid grey brush takes over and Create still succeeds.
    if (kGripBitmap.CreateFromFile(L"textures\\editor\\pattern_grip.tga", 0xFFFFFFFF, 0xFFFFFFFF) != Res_Ok ||
        !kGripBitmap.GetHandle() || kGripBrush.CreatePattern(kGripBitmap.GetHandle()) != Res_Ok)
    {
        GuiLog(Log_Warning, L"Core::CGui_PanelHolder: the grip pattern could not be loaded; the grip is plain grey");
        kGripBrush.Create(190, 190, 190);
    }
    RefreshSize();
    return Res_Ok;
}

Result CGui_PanelHolder::Destroy()
{
    ReleaseTree(lpRoot);
    lpRoot = nullptr;
    // lpDragged points into the tree just returned to the pool, so it must be cleared along with
    // the root.
    lpDragged = nullptr;
    return Res_Ok;
}

Result CGui_PanelHolder::AddPanel(Node* lpNode, int iDistance, unsigned long dwDirection, const wchar_t* lpFirstName,
                                  const wchar_t* lpSecondName, Node** lpFirstOut, Node** lpSecondOut)
{
    if (!lpNode)
        lpNode = lpRoot;
    if (!lpNode || lpNode->lpFirst || lpNode->lpSecond)
        return Res_Ok;
    // Both parts are allocated before lpNode changes, so a failure leaves it a leaf as before. The
    // braces evaluate left to right, which gives the first part the lower id.
    Node* lpParts[2] = {NewNode(lpFirstName), NewNode(lpSecondName)};
    if (!lpParts[0] || !lpParts[1])
    {
        ReleaseTree(lpParts[0]);
        ReleaseTree(lpParts[1]);
        return Res_Ok;
    }
    lpNode->szName[0] = 0;
    lpNode->iDistance = iDistance;
    lpNode->dwDirection = dwDirection;
    // The window of a split node is hidden, not destroyed. SizePanel runs for leaves alone, so it
    // no longer moves this window.
    if (lpNode->lpWindow)
        lpNode->lpWindow->Hide();
    for (Node* lpPart : lpParts)
    {
        lpPart->lpWindow = AddControlToWindow<CGui_Window>(this, lpPart->dwID, dwPanelRender, 2);
        if (lpPart->lpWindow)
        {
            lpPart->lpWindow->SetTextColor(kTextColor);
            lpPart->lpWindow->SetBackColor(kBackColor);
        }
    }
    // Both links are set together because Walk treats a node lacking either one as a leaf.
    lpNode->lpFirst = lpParts[0];
    lpNode->lpSecond = lpParts[1];
    if (lpFirstOut)
        *lpFirstOut = lpParts[0];
    if (lpSecondOut)
        *lpSecondOut = lpParts[1];
    Resize();
    return Res_Ok;
}

// Visits a node before its children and passes f on as an lvalue, so one functor with its captures
// serves the whole tree.
template <class F> void CGui_PanelHolder::ForEachNode(Node* lpNode, F&& f)
{
    if (!lpNode)
        return;
    f(lpNode);
    ForEachNode(lpNode->lpFirst, f);
    ForEachNode(lpNode->lpSecond, f);
}

Result CGui_PanelHolder::SetFlagsToAllPanels(unsigned long dwNewFlags)
{
    if (!lpRoot)
        return Res_Error;
    ForEachNode(lpRoot, [dwNewFlags](Node* n) { n->dwFlags = dwNewFlags; });
    return Res_Ok;
}

Result CGui_PanelHolder::SetRenderFlagsToAllPanels(unsigned long dwNewRender)
{
    if (!lpRoot)
        return Res_Error;
    ForEachNode(lpRoot, [dwNewRender](Node* n) { n->dwRender = dwNewRender; });
    return Res_Ok;
}

Result CGui_PanelHolder::SaveToConfig(TTree<CSys_String>* lpTree, const wchar_t* lpPrefix)
{
    if (!lpRoot || !lpTree || !lpPrefix)
        return Res_Error;
    ForEachNode(lpRoot, [&](Node* n) {
        wchar_t szPath[1024];
        // With the prefix "ui", node 3 is stored under "ui\node_3_distance". _snwprintf leaves a
        // cut-off path unterminated, hence the zero written below. The push state is not saved.
        _snwprintf(szPath, 1023, L"%s\\node_%d_distance", lpPrefix, static_cast<int>(n->dwID));
        szPath[1023] = 0;
        if (CSys_String* lpKey = lpTree->CreateKey(szPath, 1, nullptr))
            lpKey->Write(L"%d", n->iDistance);
    });
    return Res_Ok;
}

Result CGui_PanelHolder::LoadFromConfig(TTree<CSys_String>* lpTree, const wchar_t* lpPrefix)
{
    if (!lpRoot || !lpTree || !lpPrefix)
        return Res_Error;
    ForEachNode(lpRoot, [&](Node* n) {
        wchar_t szPath[1024];
        _snwprintf(szPath, 1023, L"%s\\node_%d_distance", lpPrefix, static_cast<int>(n->dwID));
        szPath[1023] = 0;
        CSys_String* lpKey = lpTree->CreateKey(szPath, 0, nullptr);
        int iValue = 0;
        // A missing key or text that does not start with a number keeps the present distance. The
        // range is not checked here; Walk clamps it unless the node is fixed.
        if (lpKey && lpKey->Get() && swscanf(lpKey->Get(), L"%d", &iValue) == 1)
            n->iDistance = iValue;
    });
    Resize();
    return Res_Ok;
}

// For a node 300 pixels wide with a border of 5, push state 1 gives 0 and state 2 gives 295.
// Pushing leaves iDistance alone, so going back to state 0 returns to the stored position.
int CGui_PanelHolder::Effective(Node* lpNode, int w, int h) const
{
    int iSize = lpNode->dwDirection == 1 ? w : h;
    return lpNode->dwPushState == 1 ? 0 : lpNode->dwPushState == 2 ? iSize - iBorder : lpNode->iDistance;
}

bool CGui_PanelHolder::Walk(EWalk eWalk, Node* lpNode, int x, int y, int w, int h)
{
    if (!lpNode)
        return false;
    // A leaf with an empty rectangle is still sized, so its window shrinks to nothing, but it is
    // not painted.
    if (!lpNode->lpFirst || !lpNode->lpSecond)
    {
        if (eWalk == Walk_Size)
            SizePanel(lpNode, x, y, w, h);
        else if (eWalk == Walk_Paint && w > 0 && h > 0)
            PaintPanel(lpNode, lpTheme->GetBackDC(), x, y, w, h);
        return false;
    }
    int p = Effective(lpNode, w, h);
    if (!(lpNode->dwFlags & Panel_Fixed))
    {
        int iSize = lpNode->dwDirection == 1 ? w : h;
        // The clamp is written back to the node: a distance of 500 in a 300-pixel node becomes 300
        // and does not grow back with the window. A negative size of -10 stores -5.
        lpNode->iDistance = iSize < 0 ? iSize / 2 : std::max(0, std::min(lpNode->iDistance, iSize));
    }
    if (Separator(eWalk, lpNode, x, y, w, h, p))
        return true;
    // With w 300, border 5 and p 100, the first part gets 100 pixels and the second starts at 105
    // with 195. The || stops once the first part claims the mouse; paint and size walks return
    // false throughout and so reach both parts.
    if (lpNode->dwDirection == 1)
        return Walk(eWalk, lpNode->lpFirst, x, y, p, h) ||
               Walk(eWalk, lpNode->lpSecond, x + p + iBorder, y, w - iBorder - p, h);
    return Walk(eWalk, lpNode->lpFirst, x, y, w, p) ||
           Walk(eWalk, lpNode->lpSecond, x, y + p + iBorder, w, h - iBorder - p);
}

bool CGui_PanelHolder::Separator(EWalk eWalk, Node* lpNode, int x, int y, int w, int h, int p)
{
    bool bSide = lpNode->dwDirection == 1;
    if (eWalk == Walk_Paint)
    {
        if (w > 0 && h > 0)
            PaintBar(lpNode, lpTheme->GetBackDC(), x, y, w, h, p);
        return false;
    }
    // A fixed bar is painted above like the others but takes neither hover nor press.
    if (eWalk == Walk_Size || (lpNode->dwFlags & Panel_Fixed))
        return false;
    // Along: the coordinate along the bar from its start; across: through the bar.
    int iAlong = bSide ? kMouse.y - y : kMouse.x - x;
    int iAcross = bSide ? kMouse.x - (x + p) : kMouse.y - (y + p);
    int iLength = bSide ? h : w;
    if (eWalk == Walk_Hover)
    {
        // Only the grip beyond iButtonLength claims the sizing cursor; over the two buttons the
        // walk goes on.
        if (!Within(iAcross, 0, iBorder) || !Within(iAlong, iButtonLength, iLength))
            return false;
        SetCursor(LoadCursorW(nullptr, bSide ? IDC_SIZEWE : IDC_SIZENS));
        return true;
    }
    return PressBar(lpNode, x, y, w, h, iAlong, iAcross, p);
}

bool CGui_PanelHolder::PressBar(Node* lpNode, int x, int y, int w, int h, int iAlong, int iAcross, int)
{
    // Along the bar, 0 to 9 is the first button, 13 to 22 the second, and iButtonLength up to the
    // end the grip. A press in the gaps between them is not handled.
    if (!Within(iAcross, 0, iBorder))
        return false;
    int iLength = lpNode->dwDirection == 1 ? h : w;
    if (Within(iAlong, iButtonLength, iLength))
    {
        // The node's rectangle is kept so that WM_MOUSEMOVE can turn the cursor into a distance
        // without another walk. The push state is cleared because Effective ignores iDistance
        // while it is set.
        lpDragged = lpNode;
        iDragX = x, iDragY = y, iDragW = w, iDragH = h;
        lpNode->dwPushState = 0;
        return true;
    }
    // From either pushed state both buttons lead back to 0: a bar in state 2 returns to its
    // distance on the first button instead of jumping to state 1.
    if (Within(iAlong, 0, 10))
        lpNode->dwPushState = lpNode->dwPushState == 0 ? 1 : 0;
    else if (Within(iAlong, 13, 23))
        lpNode->dwPushState = lpNode->dwPushState == 0 ? 2 : 0;
    else
        return false;
    Resize();
    return true;
}

void CGui_PanelHolder::SizePanel(Node* lpNode, int x, int y, int w, int h)
{
    // A 200 by 100 panel with a 17-pixel title and an inset of 5 places its window at x + 5, y +
    // 22, sized 190 by 73. The max calls keep small panels from getting negative sizes.
    if (lpNode->dwFlags & Panel_TitleBar)
        y += iTitleHeight, h -= iTitleHeight;
    if (lpNode->lpWindow)
        lpNode->lpWindow->SetPosition(x + iInset, y + iInset, std::max(0, w - 2 * iInset), std::max(0, h - 2 * iInset));
}

// The size is a parameter because WM_SIZING lays out for a rectangle that iWidth and iHeight do
// not hold yet.
void CGui_PanelHolder::SizeTree(int w, int h)
{
    if (lpRoot)
        Walk(Walk_Size, lpRoot, 0, 0, w, h);
}

void CGui_PanelHolder::PaintBar(Node* lpNode, HDC hDC, int x, int y, int w, int h, int p)
{
    int iSave = SaveDC(hDC);
    // The icons start one pixel before the bar, so a bar at position 0 would draw outside its node
    // without this clip.
    IntersectClipRect(hDC, x, y, x + w, y + h);
    CGui_Pen* lpPen = lpTheme->GetPen(0);
    HGDIOBJ hOldPen = lpPen ? SelectObject(hDC, lpPen->GetPen()) : nullptr;
    HGDIOBJ hOldBrush = SelectObject(hDC, kGripBrush.GetBrush());
    auto In = [this](int l, int t, int r, int b) { return kMouse.x >= l && kMouse.x <= r && kMouse.y >= t && kMouse.y <= b; };
    if (lpNode->dwDirection == 1)
    {
        // The brush origin follows the bar, so the pattern moves with it during a drag instead of
        // sliding underneath.
        SetBrushOrgEx(hDC, x + p + 1, y, nullptr);
        Rectangle(hDC, x + p + 1, y + iButtonLength, x + p + iBorder, y + h);
        lpTheme->RenderIcon(hDC, In(x + p, y, x + p + iBorder, y + 10) ? 299 : 339, x + p - 1, y - 1);
        lpTheme->RenderIcon(hDC, In(x + p, y + 13, x + p + iBorder, y + 23) ? 298 : 338, x + p - 1, y + 12);
    }
    else
    {
        SetBrushOrgEx(hDC, x, y + p + 1, nullptr);
        Rectangle(hDC, x + iButtonLength, y + p + 1, x + w, y + p + iBorder);
        lpTheme->RenderIcon(hDC, In(x, y + p, x + 10, y + p + iBorder) ? 296 : 336, x - 1, y + p - 1);
        lpTheme->RenderIcon(hDC, In(x + 13, y + p, x + 23, y + p + iBorder) ? 297 : 337, x + 12, y + p - 1);
    }
    SelectObject(hDC, hOldBrush);
    if (hOldPen)
        SelectObject(hDC, hOldPen);
    RestoreDC(hDC, iSave);
}

void CGui_PanelHolder::PaintPanel(Node* lpNode, HDC hDC, int x, int y, int w, int h)
{
    int iSave = SaveDC(hDC);
    IntersectClipRect(hDC, x, y, x + w, y + h);
    if (lpNode->dwFlags & Panel_TitleBar)
    {
        CMath_Color kTitle(160.0f / 255.0f, 160.0f / 255.0f, 160.0f / 255.0f, 1.0f);
        lpTheme->RenderBackground(hDC, dwRender, x, y, w, iTitleHeight, &kTitle);
        // The width kept free of text is 65 pixels with title buttons and 10 without; a panel no
        // wider than that shows no title.
        int m = (lpNode->dwFlags & Panel_TitleButtons) ? 65 : 10;
        CGui_Font* lpFont = lpTheme->GetFont(0);
        if (lpFont && m < w)
            lpFont->Write(hDC, lpNode->szName, dwRender, x + 5, y, w - m, iTitleHeight);
        if (lpNode->dwFlags & Panel_TitleButtons)
        {
            static const int kOffsets[3] = {52, 36, 20};
            for (int i = 0; i < 3; ++i)
            {
                // The three 16-pixel buttons sit side by side, at x + 148, 164 and 180 in a
                // 200-pixel panel. One that would start left of the panel is skipped, so a width
                // of 40 shows the last two.
                if (w < kOffsets[i])
                    continue;
                int bx = x + w - kOffsets[i];
                if (kMouse.x >= bx && kMouse.x < bx + 16 && kMouse.y >= y - 2 && kMouse.y < y + 18)
                    lpTheme->RenderIcon(hDC, 170, bx, y - 2);
                lpTheme->RenderIcon(hDC, 167 + i, bx, y - 2);
            }
        }
    }
    if (lpNode->dwFlags & Panel_RightStrip)
    {
        CMath_Color kStrip(210.0f / 255.0f, 210.0f / 255.0f, 210.0f / 255.0f, 1.0f);
        lpTheme->RenderBackground(hDC, 1, x + w - 7, y + iTitleHeight, 7, h - iTitleHeight, &kStrip);
        lpTheme->RenderBorder(hDC, 0x22000, x + w - 7, y + iTitleHeight - 1, 7, h - iTitleHeight + 1);
    }
    if (lpNode->dwFlags & Panel_BottomStrip)
        lpTheme->RenderBorder(hDC, 0x20800, x, y + h - 7, w, 7);
    lpTheme->RenderBorder(hDC, lpNode->dwRender, x, y, w, h);
    RestoreDC(hDC, iSave);
}

void CGui_PanelHolder::Paint()
{
    HDC hWindowDC = nullptr;
    if (!lpTheme || lpTheme->BeginScene(hWnd, &hWindowDC) != Res_Ok)
        return;
    lpTheme->RenderBackground(nullptr, dwRender, 0, 0, iWidth, iHeight, &kBackColor);
    lpTheme->RenderBackgroundImage(nullptr, lpBackground, dwBitmapAlignment, iWidth, iHeight, 0);
    if (CGui_Font* lpFont = lpTheme->GetFont(0))
        lpFont->SetColor(GuiChannel(kTextColor.r), GuiChannel(kTextColor.g), GuiChannel(kTextColor.b));
    // A paint can come without a mouse message before it, so the cursor is read afresh for the
    // hover icons.
    GetCursorPos(&kMouse);
    ScreenToClient(hWnd, &kMouse);
    Walk(Walk_Paint, lpRoot, 0, 0, iWidth, iHeight);
    lpTheme->Present(hWnd, hWindowDC, iWidth, iHeight);
}

int CGui_PanelHolder::HandleMessages(unsigned int uMessage, unsigned long long qwParam, long long qlParam)
{
    switch (uMessage)
    {
    case WM_SIZE:
        RefreshSize();
        SizeTree(iWidth, iHeight);
        return 0;
    case WM_SIZING:
        // The layout follows the rectangle being dragged before WM_SIZE arrives.
        if (const RECT* lpRect = reinterpret_cast<const RECT*>(qlParam))
            SizeTree(lpRect->right - lpRect->left, lpRect->bottom - lpRect->top);
        return 1;
    case WM_PAINT:
        if (dwRender & GRF_ParentPaints)
        {
            if (lpParent && lpParent->GetHwnd())
                SendMessageW(lpParent->GetHwnd(), GWM_PaintRequest, dwID, 0);
        }
        else
            Paint();
        // Leaving the switch passes WM_PAINT to DefWindowProcW, which validates what is left of
        // the update region; otherwise the message would keep coming.
        break;
    case WM_MOUSEMOVE:
    {
        // With the capture held, coordinates left of or above the client area are negative, and
        // the signed cast keeps them so: 0xFFF6 becomes -10, not 65526.
        kMouse = POINT{static_cast<short>(LOWORD(qlParam)), static_cast<short>(HIWORD(qlParam))};
        bool bClaimed = Walk(Walk_Hover, lpRoot, 0, 0, iWidth, iHeight);
        // While this window holds the capture the cursor is left alone, so the sizing shape lasts
        // when a drag runs off the bar.
        if (!bClaimed && GetCapture() != hWnd)
            SetCursor(LoadCursorW(nullptr, IDC_ARROW));
        if (lpDragged)
        {
            bool bSide = lpDragged->dwDirection == 1;
            int iLimit = (bSide ? iDragW : iDragH) - iBorder;
            int iValue = bSide ? kMouse.x - iDragX : kMouse.y - iDragY;
            // In a 300-pixel node with a border of 5 the distance stays within 0 to 295, which
            // keeps the whole bar visible. A node smaller than the border gives 0.
            lpDragged->iDistance = std::max(0, std::min(iValue, iLimit));
        }
        SizeTree(iWidth, iHeight);
        ForceRedraw();
        break;
    }
    case WM_LBUTTONDOWN:
        kMouse = POINT{static_cast<short>(LOWORD(qlParam)), static_cast<short>(HIWORD(qlParam))};
        lpDragged = nullptr;
        Walk(Walk_Press, lpRoot, 0, 0, iWidth, iHeight);
        // The former owner has to be read before SetCapture replaces it; WM_LBUTTONUP gives the
        // capture back to it if that window still exists.
        hwndPreviousCapture = GetCapture();
        SetCapture(hWnd);
        ForceRedraw();
        break;
    case WM_LBUTTONUP:
        SetCursor(LoadCursorW(nullptr, IDC_ARROW));
        lpDragged = nullptr;
        if (GetCapture() == hWnd)
        {
            ReleaseCapture();
            if (hwndPreviousCapture && IsWindow(hwndPreviousCapture) && hwndPreviousCapture != hWnd)
                SetCapture(hwndPreviousCapture);
        }
        break;
    default:
        break;
    }
    return static_cast<int>(DefWindowProcW(hWnd, uMessage, static_cast<WPARAM>(qwParam), static_cast<LPARAM>(qlParam)));
}
