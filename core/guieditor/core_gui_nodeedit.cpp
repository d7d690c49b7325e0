// The node workspace's window procedure and its editing gestures: mouse,
// keys, link gestures, the argument panel's and the toolbar's clicks, the
// template and tools menus.
//
// Points: window pixels for the toolbar and the argument panel, logical
// units of the plane for nodes and links; a message's point is its lParam
// (client pixels), turned into logical units where nodes are concerned.
// Gestures invalidate the window rather than paint at once: the several
// redraws one click asks for become a single paint when the queue is empty.
#include <windowsx.h>

#include <cmath>
#include <cwchar>

#include "core_file_system.h"
#include "core_gui_internal.h"
#include "core_gui_nodeworkspace.h"
#include "core_gui_popupmenu.h"
#include "core_system_log.h"
#include "core_system_text.h"

namespace
{
// Turns window messages into changes of the node graph. OnLeftDown offers a press to the argument
// panel, then to the toolbar, then to the nodes; OnNodeHit acts on the part of a node that was
// hit. dwSelectedNode and dwSelectedArgument decide where keys and the wheel go, and kEditLine
// holds the text of the selected argument until CommitEditLine stores it. Linking takes two
// clicks, with the first end kept as the pending link in between. Node indices address kGraph and
// kCaches alike, so the two lists must stay in step.
const unsigned long kNone = CGui_NodeWorkspace::None;

// The k-th argument whose name does not begin with "panel_", or null.
CSys_Argument* ArgumentOf(CSys_DataNode* lpNode, unsigned long dwIndex)
{
    for (unsigned long i = 0, k = 0; lpNode && dwIndex != kNone && i < lpNode->GetNumData(); ++i)
    {
        CSys_Argument* a = lpNode->GetDataByIndex(i);
        // k counts just the arguments that pass the name test, because && skips k++ for the
        // others. For the names panel_a, size, mode, index 1 gives mode.
        if (std::wcsncmp(a->GetName(), L"panel_", 6) != 0 && k++ == dwIndex)
            return a;
    }
    return nullptr;
}

// Uses the same name test as ArgumentOf, so indices below this count are the ones ArgumentOf can
// find.
unsigned long CountArgumentsOf(CSys_DataNode* lpNode)
{
    unsigned long n = 0;
    for (unsigned long i = 0; lpNode && i < lpNode->GetNumData(); ++i)
        n += std::wcsncmp(lpNode->GetDataByIndex(i)->GetName(), L"panel_", 6) != 0 ? 1 : 0;
    return n;
}

// Squared distance of a point to a segment.
float SegmentDistance2(float px, float py, POINT a, POINT b)
{
    float dx = static_cast<float>(b.x - a.x), dy = static_cast<float>(b.y - a.y);
    float fLength2 = dx * dx + dy * dy;
    // t is the place along the segment nearest to the point, 0 at a and 1 at b. A segment without
    // length uses a itself, which avoids dividing by 0.
    float t = fLength2 > 0.0f ? ((px - a.x) * dx + (py - a.y) * dy) / fLength2 : 0.0f;
    // Past either end the end point counts. For (0, 0) to (20, 0) and the point (25, 3), t = 1.25
    // becomes 1 and the result is 25 + 9 = 34.
    t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
    float ex = a.x + t * dx - px, ey = a.y + t * dy - py;
    return ex * ex + ey * ey;
}

POINT ClientPoint(long long qlParam)
{
    // These macros keep the sign, which matters while the mouse is captured and moves left of or
    // above the window.
    return POINT{GET_X_LPARAM(static_cast<LPARAM>(qlParam)), GET_Y_LPARAM(static_cast<LPARAM>(qlParam))};
}
} // namespace

// ---------------------------------------------------------------------------
// Helpers
// ---------------------------------------------------------------------------
CSys_Argument* CGui_NodeWorkspace::SelectedArgument()
{
    // Turns away an index beyond the caches before the graph is asked for the node.
    if (dwSelectedNode >= kCaches.GetNumItems())
        return nullptr;
    return ArgumentOf(kGraph.GetNode(dwSelectedNode), dwSelectedArgument);
}

// Calls made here use b to tell the event: 0 for a fragment added from the menu (a is its index),
// 1 for a pin click (a is the hit code, lpData two numbers), 2 for an argument (a is its index,
// lpData the argument).
void CGui_NodeWorkspace::CallNodeCallback(unsigned long dwNode, unsigned long a, unsigned long b, void* lpData)
{
    if (lpCallback)
        lpCallback(this, kGraph.GetNode(dwNode), a, b, lpData, lpCallbackData);
}

const wchar_t* CGui_NodeWorkspace::RelativeToRoot(const wchar_t* lpPath)
{
    const wchar_t* lpInside = CFile_System::GetPathInFolder(lpPath, GetRootPath());
    // A path outside the root folder is kept as it was given.
    return lpInside ? lpInside : lpPath;
}

void CGui_NodeWorkspace::ScreenshotName(const wchar_t* lpTitle, unsigned long dwIndex, CSys_String& kName)
{
    // A title from a template file must not reach outside the folder.
    wchar_t szSafe[256];
    // Copies at most 255 characters and always ends the text, so a longer title is cut.
    lstrcpynW(szSafe, lpTitle ? lpTitle : L"", 256);
    for (unsigned long i = 0; szSafe[i]; ++i)
    {
        if (std::wcschr(L"\\/:*?\"<>|", szSafe[i]) || szSafe[i] < 32)
            szSafe[i] = L'_';
        else if (szSafe[i] == L'.' && szSafe[i + 1] == L'.')
            szSafe[i] = szSafe[i + 1] = L'_';
    }
    // The index keeps fragments with equal titles apart: title "Add" with index 3 gives
    // fragment_Add_0003.tga.
    kName.Write(L"fragment_%s_%04u.tga", szSafe, static_cast<unsigned int>(dwIndex));
}

// ---------------------------------------------------------------------------
// Link gestures and argument selection
// ---------------------------------------------------------------------------
// A node read from a file holds only the links written for it: an input
// its template has past those gets its empty link slots before it is linked.
void CGui_NodeWorkspace::_GrowLinksForInput(unsigned long dwNode, unsigned long dwPin)
{
    Node* lpNode = kGraph.GetNode(dwNode);
    CNodeRenderCache* c = kCaches.Get(dwNode);
    // A pin the template does not have is refused, which also limits how far the loop below can
    // grow the list.
    if (!lpNode || !c || !c->lpTemplate || dwPin >= c->lpTemplate->kInputs.GetNumItems())
        return;
    // A node with 1 link that is clicked at pin 3 gets three empty ones. A failed AddLink must
    // leave the loop, or it would never end; _ExecuteLinkClick checks the pin against the count
    // again.
    while (lpNode->GetNumItems() <= dwPin)
        if (lpNode->AddLink(CoreGraph::EmptyLink, CoreGraph::EmptyLink, 0) != Res_Ok)
            return;
}

// The first click stores one end as pending and the second joins it to the other. A link is stored
// at the node that owns the input: output 0 of node 2, then input 1 of node 5, sets link 1 of node
// 5 to (2, 0). Either end may be clicked first.
Result CGui_NodeWorkspace::_ExecuteLinkClick(unsigned long dwNode, unsigned long dwCode, unsigned long dwPin)
{
    Node* lpNode = kGraph.GetNode(dwNode);
    if (dwNode >= kCaches.GetNumItems() || !lpNode)
        return Res_Error;
    int bOutput = dwCode == Hit_Output ? 1 : 0;
    if (!bOutput)
        _GrowLinksForInput(dwNode, dwPin);
    if (dwPendingNode == None)
    {
        SetPendingLink(dwNode, dwPin, bOutput);
        // Starting at an input also cuts its present link, so a click on an input followed by one
        // on empty space removes the link.
        if (!bOutput && dwPin < lpNode->GetNumItems())
            lpNode->SetLink(dwPin, None, None);
    }
    else
    {
        if (dwPendingNode != dwNode && bPendingOutput && !bOutput && dwPin < lpNode->GetNumItems())
            lpNode->SetLink(dwPin, dwPendingNode, dwPendingPin);
        else if (dwPendingNode != dwNode && !bPendingOutput && bOutput)
        {
            Node* lpPending = kGraph.GetNode(dwPendingNode);
            if (lpPending && dwPendingPin < lpPending->GetNumItems())
                lpPending->SetLink(dwPendingPin, dwNode, dwPin);
        }
        // The second click ends the gesture even when it made no link, as with two outputs or two
        // pins of one node.
        SetPendingLink(None, None, 0);
    }
    Notify();
    Redraw();
    return Res_Ok;
}

Result CGui_NodeWorkspace::_ExecuteLinkLineClick(float x, float y)
{
    // The earlier pick goes first, so a press away from the lines leaves none picked.
    SetPickedLink(None, None);
    if (dwLinkStyle != 0)
        return Res_Ok;
    for (unsigned long i = 0; i < kGraph.GetNumItems(); ++i)
    {
        Node* lpNode = kGraph.GetNode(i);
        CNodeRenderCache* c = kCaches.Get(i);
        // Without a look there may be no template, and the loop below reads c->lpTemplate.
        if (!GetLook(c))
            continue;
        // Both limits are needed because a node may hold more or fewer links than its template has
        // inputs.
        for (unsigned long j = 0; j < lpNode->GetNumItems() && j < c->lpTemplate->kInputs.GetNumItems(); ++j)
        {
            unsigned long t, p;
            lpNode->GetLink(j, &t, &p);
            CNodeRenderCache* d = t == None ? nullptr : kCaches.Get(t);
            if (!GetLook(d) || p >= d->lpTemplate->kOutputs.GetNumItems())
                continue;
            POINT s = GetPinPoint(i, j, 1), e = GetPinPoint(t, p, 0);
            // Three straight pieces through four points: a level piece at each end and a joining
            // one between them.
            POINT kPoints[4] = {s, {s.x + 20, s.y}, {e.x - 20, e.y}, {e.x + 20, e.y}};
            for (int k = 0; k < 3; ++k)
                if (SegmentDistance2(x, y, kPoints[k], kPoints[k + 1]) < 25.0f)
                    SetPickedLink(i, j);
        }
    }
    return Res_Ok;
}

// Makes the argument the selected one and loads its value into kEditLine. The node is not selected
// here: callers run ActivateNode first or pass dwSelectedNode.
Result CGui_NodeWorkspace::_ExecuteSubLinkChange(unsigned long dwNode, unsigned long dwArgument)
{
    Node* lpNode = kGraph.GetNode(dwNode);
    if (dwNode >= kCaches.GetNumItems() || !lpNode)
        return Res_Error;
    if (CSys_Argument* a = ArgumentOf(lpNode, dwArgument))
    {
        // Called before the value is read, so a change the callback makes to the argument shows up
        // in the edit line.
        CallNodeCallback(dwNode, dwArgument, 2, a);
        if (a->GetType() == CSys_ArgumentData::Type_Float)
            kEditLine.Write(1, L"%f", static_cast<double>(a->GetFloat()));
        else if (a->GetType() == CSys_ArgumentData::Type_Int)
            kEditLine.Write(1, L"%d", a->GetInt());
        else if (a->GetType() == CSys_ArgumentData::Type_String)
            kEditLine.Write(1, L"%s", a->GetString() ? a->GetString() : L"");
        else if (a->GetType() == CSys_ArgumentData::Type_Bool)
            a->SetBool(a->GetBool() ? 0 : 1);
        dwSelectedArgument = dwArgument;
    }
    Notify();
    Redraw();
    return Res_Ok;
}

Result CGui_NodeWorkspace::_ExecuteParamChange(unsigned long dwNode, unsigned long dwArgument)
{
    if (dwNode == None || dwArgument == None || dwNode >= kCaches.GetNumItems())
        return Res_Error;
    CSys_Argument* a = ArgumentOf(kGraph.GetNode(dwNode), dwArgument);
    if (!a)
        return Res_Error;
    if (a->GetUserParam() == None)
    {
        // For an integer argument the user data is the index of its list of names. Other types, or
        // an index without a list, have nothing to choose from.
        SEnumData* lpList = a->GetType() == CSys_ArgumentData::Type_Int ? kEnumLists.Get(a->GetUserData()) : nullptr;
        if (!lpList)
            return Res_Ok;
        CGui_PopupMenu kMenu;
        if (kMenu.Create(this, L"NODE WORKSPACE PARAMETER") != Res_Ok)
            return Res_Ok;
        // The item id is the entry's index, and that index is the value stored: choosing the third
        // entry sets the argument to 2.
        for (unsigned long i = 0; i < lpList->kEntries.GetNumItems() && i <= CGui_PopupMenu::MaxID; ++i)
            kMenu.AddItem(lpList->kEntries[i]->Get(), nullptr, i, 88, 0);
        POINT k{0, 0};
        GetCursorPos(&k);
        unsigned long dwChoice = kMenu.Open(static_cast<unsigned long>(k.x), static_cast<unsigned long>(k.y), 2);
        if (dwChoice != CGui_PopupMenu::Dismissed && dwChoice < lpList->kEntries.GetNumItems())
        {
            a->SetInt(static_cast<int>(dwChoice));
            Notify();
        }
        return Res_Ok;
    }
    // Lives on the stack and is reached through a pointer, so the parent may use it while the
    // message is being handled but must not keep it.
    SNodeWorkspacePanelClickInfo kInfo{kCaches[dwNode], &kGraph, kGraph.GetNode(dwNode), a, dwNode, dwArgument};
    if (lpParent && lpParent->GetHwnd())
        SendMessageW(lpParent->GetHwnd(), GWM_NodeMenu, dwID, reinterpret_cast<LPARAM>(&kInfo));
    // Runs after the parent has returned, so the edit line shows a value the parent may have set.
    _ExecuteSubLinkChange(dwNode, dwArgument);
    Notify();
    return Res_Ok;
}

// ---------------------------------------------------------------------------
// Argument panel and toolbar
// ---------------------------------------------------------------------------
Result CGui_NodeWorkspace::_ExecuteDetailPanelClick(int x, int y)
{
    CSys_Argument* a = SelectedArgument();
    // The panel takes the bottom 100 pixels, and just while an argument is selected. Res_Error
    // means the press was not for the panel, and OnLeftDown goes on looking.
    if (!a || y < iHeight - 100)
        return Res_Error;
    if (a->GetType() == CSys_ArgumentData::Type_Int)
        _ExecuteParamChange(dwSelectedNode, dwSelectedArgument);
    else if (a->GetType() == CSys_ArgumentData::Type_String && x > iWidth - 25 && y >= iHeight - 40 &&
             y < iHeight - 20)
    {
        // f may be null when the argument has no file list; the dialog then uses general defaults.
        SFileData* f = kFileLists.Get(a->GetUserData());
        wchar_t szPath[CFile_System::BufferSize] = L"";
        if (CFile_System::GetLoadName(f ? f->kTitle.Get() : L"Open File", f ? f->kExtension.Get() : L"txt",
                                      f ? f->kFolder.Get() : L"", hWnd, szPath, 1) == Res_Ok)
        {
            a->SetString(RelativeToRoot(szPath));
            // Called after SetString so that the edit line takes over the new path; otherwise
            // Return would write the old text back.
            _ExecuteSubLinkChange(dwSelectedNode, dwSelectedArgument);
        }
    }
    return Res_Ok;
}

Result CGui_NodeWorkspace::_ExecuteToolbarClick(int x, int y)
{
    if (x <= iWidth - 30 || x >= iWidth || y < 10 || y >= 130)
        return Res_Error;
    wchar_t szPath[CFile_System::BufferSize] = L"";
    // Slots 30 pixels high, starting at y = 10: y = 75 gives 65 / 30 = 2, the save button. Slot 0
    // does nothing, yet the press counts as handled and does not reach a node below it.
    switch ((y - 10) / 30)
    {
    case 1:
        if (CFile_System::GetLoadName(L"Graph File", L"graph", L"", hWnd, szPath, 1) == Res_Ok)
            if (LoadFromFile(RelativeToRoot(szPath), nullptr) != Res_Ok)
                GuiLog(Log_Error, L"Core::CGui_NodeWorkspace: cannot load the graph file chosen");
        break;
    case 2:
        if (CFile_System::GetSaveName(L"Graph File", L"graph", L"", hWnd, szPath) == Res_Ok)
            if (SaveToFile(szPath) != Res_Ok)
                GuiLog(Log_Error, L"Core::CGui_NodeWorkspace: writing the graph file chosen failed");
        break;
    case 3:
    {
        static const wchar_t* const kTools[8] = {L"Clear Workspace", L"Unlink All Nodes", L"Expand All",
                                                 L"Collapse All",    L"Reload Init Data", L"Pan To Origin",
                                                 L"Reset Zoom",      L"Take Node Screenshots"};
        CGui_PopupMenu kMenu;
        if (kMenu.Create(this, L"NODE WORKSPACE") != Res_Ok)
            break;
        // The position in kTools is the id and also the case number in _ExecuteTool, so a new or
        // moved entry must be changed in both places.
        for (unsigned long i = 0; i < 8; ++i)
            kMenu.AddItem(kTools[i], nullptr, i, None, 0);
        POINT k{0, 0};
        GetCursorPos(&k);
        _ExecuteTool(kMenu.Open(static_cast<unsigned long>(k.x), static_cast<unsigned long>(k.y), 2));
        break;
    }
    default:
        break;
    }
    return Res_Ok;
}

// Does not redraw or notify. OnLeftDown does both once the toolbar has reported the press as
// handled.
Result CGui_NodeWorkspace::_ExecuteTool(unsigned long dwTool)
{
    switch (dwTool)
    {
    case 0:
        return Clear();
    case 1:
        for (unsigned long i = 0; i < kGraph.GetNumItems(); ++i)
            kGraph.GetNode(i)->UnLinkAllNodes();
        return Res_Ok;
    case 2:
    case 3:
        for (unsigned long i = 0; i < kCaches.GetNumItems(); ++i)
        {
            kCaches[i]->bExtruded = dwTool == 2 ? 1 : 0;
            // A change of bExtruded must be followed by this call, as in OnNodeHit, so the cached
            // layout fits the new state.
            _CalculateNodeRenderCache(kCaches[i], i);
        }
        return Res_Ok;
    case 4:
        return ReloadInitData(nullptr);
    case 5:
        return SetWorkspaceOrigin(0.0f, 0.0f);
    case 6:
        return SetUnitsPerPixel(1.0f, 1.0f);
    case 7:
        return _TakeNodeScreenshots();
    default:
        return Res_Error;
    }
}

// Works in the live workspace: each fragment replaces the graph that was there, and the last one
// is still in place on return. A picture that fails is logged and the others are still written.
Result CGui_NodeWorkspace::_TakeNodeScreenshots()
{
    Result r = Res_Ok;
    for (unsigned long t = 0; t < kFragments.GetNumItems(); ++t)
    {
        Clear();
        AddFragmentToNodeWorkspace(t, 10, 10, 1);
        // The node just added is the last one. If none was added the count is 0, the subtraction
        // wraps to the largest index and Get finds nothing.
        CNodeRenderCache* c = kCaches.Get(kCaches.GetNumItems() - 1);
        if (!c)
            continue;
        CSys_String kName, kPath;
        ScreenshotName(kFragments[t]->kTitle.Get(), t, kName);
        kPath.Write(L"%s\\%s", GetRootPath(), kName.Get());
        // The node is placed at (10, 10), so 20 extra pixels leave a margin of 10 on each side: a
        // 120 x 60 node gives a 140 x 80 picture.
        if (RenderToFile(kPath.Get(), 0, 0, c->iWidth + 20, c->iHeight + 20) != Res_Ok)
        {
            GuiLog(Log_Error, L"Core::CGui_NodeWorkspace: cannot write the node screenshot %s", kName.Get());
            r = Res_Error;
        }
    }
    return r;
}

// ---------------------------------------------------------------------------
// Mouse
// ---------------------------------------------------------------------------
void CGui_NodeWorkspace::OnMouseMove(unsigned long long qwParam, long long qlParam)
{
    ProcessDragMove(hWnd, static_cast<unsigned long>(qwParam), qlParam, iWidth, iHeight, 3);
    if (GetCapture() == hWnd && dwSelectedNode < kCaches.GetNumItems() && bNodeDrag && !bSizeCorner)
        for (unsigned long i = 0; i < kCaches.GetNumItems(); ++i)
            if (kCaches[i]->bMarked && kCaches[i]->lpNode)
            {
                // Marked nodes move by the same whole step, so a group keeps its shape. OnLeftUp
                // later rounds them to the grid.
                kCaches[i]->x += static_cast<int>(std::floor(kLastDrag.x));
                kCaches[i]->y += static_cast<int>(std::floor(kLastDrag.y));
            }
    Redraw();
}

// One node under the press; true when the press ends here.
bool CGui_NodeWorkspace::OnNodeHit(unsigned long i, unsigned long dwCode, unsigned long dwSub)
{
    switch (dwCode)
    {
    case Hit_Title:
        GetLook(kCaches[i])->ActivateTitle(kCaches[i]);
        ActivateNode(i);
        // Lets OnMouseMove move the marked nodes until the next press resets it.
        bNodeDrag = 1;
        ProcessDragStart(hWnd, 0);
        _MarkNode(i);
        if (lpParent && lpParent->GetHwnd())
            SendMessageW(lpParent->GetHwnd(), GWM_NodeActivated, dwID, 0);
        Redraw();
        return true;
    case Hit_Output:
    case Hit_Input:
    {
        _ExecuteLinkClick(i, dwCode, dwSub);
        // A local pair, valid for the callback just while it runs.
        unsigned long kPin[2] = {dwCode, dwSub};
        CallNodeCallback(i, dwCode, 1, kPin);
        return false;
    }
    case Hit_Extrude:
        // Drops the selected argument when its node is folded or unfolded, so keys and the wheel
        // no longer change it.
        if (i == dwSelectedNode)
            dwSelectedArgument = None;
        kCaches[i]->bExtruded = kCaches[i]->bExtruded ? 0 : 1;
        _CalculateNodeRenderCache(kCaches[i], i);
        return false;
    case Hit_Argument:
        ActivateNode(i);
        _ExecuteSubLinkChange(i, dwSub);
        return false;
    case Hit_ArgumentAction:
        ActivateNode(i);
        // The first call selects the argument and fills the edit line; the second then opens its
        // list or asks the parent.
        _ExecuteSubLinkChange(i, dwSub);
        _ExecuteParamChange(i, dwSub);
        return false;
    case Hit_SizeCorner:
        ProcessDragStart(hWnd, 0);
        // Keeps OnMouseMove from shifting marked nodes during this drag.
        bSizeCorner = 1;
        Redraw();
        return true;
    default:
        return false;
    }
}

void CGui_NodeWorkspace::OnLeftDown(long long qlParam)
{
    POINT kWindow = ClientPoint(qlParam);
    // Panel and toolbar lie over the plane and are tested first, in window pixels. Both report
    // Res_Error when the press is not theirs.
    if (_ExecuteDetailPanelClick(kWindow.x, kWindow.y) == Res_Ok || _ExecuteToolbarClick(kWindow.x, kWindow.y) == Res_Ok)
    {
        Notify();
        Redraw();
        return;
    }
    CMath_Vector2 m = WindowToLogical(static_cast<float>(kWindow.x), static_cast<float>(kWindow.y),
                                      static_cast<float>(iHeight));
    _ExecuteLinkLineClick(m.x, m.y);
    // Must be cleared before the nodes are tested, because OnNodeHit sets one of them again when a
    // drag begins.
    bNodeDrag = bSizeCorner = 0;
    SetFocus(hWnd);
    int mx = static_cast<int>(std::floor(m.x)), my = static_cast<int>(std::floor(m.y));
    bool bHit = false;
    for (unsigned long i = 0; i < kCaches.GetNumItems(); ++i)
    {
        CNodeRenderCache* c = kCaches[i];
        CNodeTypeTemplate* lpLook = GetLook(c);
        if (!lpLook || mx < c->x || my < c->y || mx > c->x + c->iWidth || my > c->y + c->iHeight)
            continue;
        unsigned long dwCode = Hit_None, dwSub = 0;
        // GetPointData expects the point relative to the node's corner: a press at (130, 45) on a
        // node at (100, 40) is passed as (30, 5).
        lpLook->GetPointData(c, mx - c->x, my - c->y, &dwCode, &dwSub);
        // Being inside a node is enough, even if no part of it was hit, so such a press does not
        // clear the pending link below.
        bHit = true;
        if (OnNodeHit(i, dwCode, dwSub))
            return;
    }
    if (!bHit)
    {
        // A press on empty space gives up a link that was begun and drops the argument.
        SetPendingLink(None, None, 0);
        dwSelectedArgument = None;
        ProcessDragStart(hWnd, 1);
    }
    Redraw();
}

void CGui_NodeWorkspace::OnLeftUp()
{
    // Tested before the capture is released, since afterwards this window would no longer hold it.
    if (GetCapture() == hWnd && bNodeDrag && dwSelectedNode < kCaches.GetNumItems())
    {
        for (unsigned long i = 0; i < kCaches.GetNumItems(); ++i)
            if (kCaches[i]->bMarked)
                kCaches[i]->RoundPositionToGrid(20, 20);
        _UnMarkAllNodes();
    }
    ReleaseCapture();
    ReleaseCapture();
    Redraw();
}

void CGui_NodeWorkspace::OnRightUp(long long qlParam)
{
    if (bLocked || (dwFlags & 0x10))
        return;
    CGui_PopupMenu kMenu;
    if (kMenu.Create(this, L"NODE WORKSPACE") != Res_Ok)
        return;
    // The id is the fragment's index, not its place in the menu. If fragment 1 of three is left
    // out, the ids are 0 and 2 and still index kFragments directly.
    for (unsigned long i = 0; i < kFragments.GetNumItems() && i <= CGui_PopupMenu::MaxID; ++i)
        if (kFragments[i]->bMenu == 1)
            kMenu.AddItem(kFragments[i]->kTitle.Get(), nullptr, i, kFragments[i]->dwIcon, 0);
    // The menu opens in screen coordinates, while the new node is placed with the window point, so
    // both are kept.
    POINT kWindow = ClientPoint(qlParam), kScreen = kWindow;
    ClientToScreen(hWnd, &kScreen);
    unsigned long dwChoice = kMenu.Open(static_cast<unsigned long>(kScreen.x), static_cast<unsigned long>(kScreen.y), 2);
    if (dwChoice == CGui_PopupMenu::Dismissed || dwChoice >= kFragments.GetNumItems())
        return;
    AddFragmentToNodeWorkspace(dwChoice, kWindow.x, kWindow.y, 0);
    // The fragment just added is taken to be the last node of the graph.
    CallNodeCallback(kGraph.GetNumItems() - 1, dwChoice, 0, nullptr);
    Notify();
}

void CGui_NodeWorkspace::OnWheel(unsigned long long qwParam, long long qlParam)
{
    CSys_Argument* a = SelectedArgument();
    if (!a)
    {
        ProcessMouseWheel(qwParam, qlParam);
        return;
    }
    // The high word is a signed distance, and the cast to short brings back negative values for
    // turning towards the user.
    int iDelta = static_cast<short>(HIWORD(static_cast<DWORD>(qwParam)));
    if (a->GetType() == CSys_ArgumentData::Type_Float)
    {
        // One step per message whatever the distance: 120 and 240 both add 0.1.
        a->SetFloat(a->GetFloat() + (iDelta > 0 ? 0.1f : -0.1f));
        kEditLine.Write(1, L"%f", static_cast<double>(a->GetFloat()));
    }
    else if (a->GetType() == CSys_ArgumentData::Type_Int)
    {
        a->SetInt(a->GetInt() + (iDelta > 0 ? 1 : -1));
        kEditLine.Write(1, L"%d", a->GetInt());
    }
    else if (a->GetType() == CSys_ArgumentData::Type_Bool)
        a->SetBool(a->GetBool() ? 0 : 1);
    Notify();
}

// ---------------------------------------------------------------------------
// Keys
// ---------------------------------------------------------------------------
// A text that does not read as a number leaves a number as it was.
void CGui_NodeWorkspace::CommitEditLine(CSys_Argument* a)
{
    const wchar_t* lpText = kEditLine.Get() ? kEditLine.Get() : L"";
    float f;
    int i;
    // swscanf returns 1 if a number could be read at the start: "12abc" gives 12, while "abc"
    // fails here and matches none of the later types either.
    if (a->GetType() == CSys_ArgumentData::Type_Float && swscanf(lpText, L"%f", &f) == 1)
        a->SetFloat(f);
    else if (a->GetType() == CSys_ArgumentData::Type_Int && swscanf(lpText, L"%d", &i) == 1)
        a->SetInt(i);
    else if (a->GetType() == CSys_ArgumentData::Type_Bool)
        a->SetBool(a->GetBool() ? 0 : 1);
    else if (a->GetType() == CSys_ArgumentData::Type_String)
        a->SetString(lpText);
}

void CGui_NodeWorkspace::OnKeyDown(unsigned long dwKey)
{
    CNodeRenderCache* c = kCaches.Get(dwSelectedNode);
    CNodeTypeTemplate* lpLook = GetLook(c);
    // The node's template sees the key first; Res_Ok means it used the key, and nothing else
    // happens.
    if (lpLook && lpLook->ProcessKeyboardInput(c, dwSelectedArgument, dwKey, 1) == Res_Ok)
    {
        Redraw();
        return;
    }
    CSys_Argument* a = SelectedArgument();
    if (!a)
        return;
    // Other keys change just the edit line. The argument keeps its old value until Tab or Return
    // commits the text.
    if (dwKey != VK_TAB && dwKey != VK_RETURN)
    {
        kEditLine.ProcessKeyInput(hWnd, dwKey, 1, 1);
        Redraw();
        return;
    }
    // Has to come before the move to the next argument, which overwrites kEditLine.
    CommitEditLine(a);
    if (dwKey == VK_TAB)
    {
        unsigned long dwNext = dwSelectedArgument + 1;
        // Wraps round: with three arguments, Tab on index 2 gives 3, which becomes 0.
        if (dwNext >= CountArgumentsOf(kGraph.GetNode(dwSelectedNode)))
            dwNext = 0;
        _ExecuteSubLinkChange(dwSelectedNode, dwNext);
    }
    Redraw();
    Notify();
}

void CGui_NodeWorkspace::OnKeyUp(unsigned long dwKey)
{
    CNodeRenderCache* c = kCaches.Get(dwSelectedNode);
    CNodeTypeTemplate* lpLook = GetLook(c);
    if (lpLook && lpLook->ProcessKeyboardInput(c, dwSelectedArgument, dwKey, 0) == Res_Ok)
    {
        Redraw();
        return;
    }
    // While an argument is selected, Delete and Insert belong to its text, so they act on the node
    // just when none is.
    if (dwSelectedArgument != None || bLocked || dwSelectedNode >= kCaches.GetNumItems())
        return;
    if (dwKey == VK_DELETE)
    {
        DeleteNode(dwSelectedNode);
        // The pending and picked links and the selection hold node indices, which may name another
        // node or none after the deletion.
        SetPendingLink(None, None, 0);
        SetPickedLink(None, None);
        dwSelectedNode = None;
    }
    else if (dwKey == VK_INSERT)
        _CopyNode(dwSelectedNode);
    else
        return;
    Redraw();
    Notify();
}

// ---------------------------------------------------------------------------
// Window procedure
// ---------------------------------------------------------------------------
int CGui_NodeWorkspace::HandleMessages(unsigned int uMessage, unsigned long long qwParam, long long qlParam)
{
    switch (uMessage)
    {
    case WM_PAINT:
        Paint();
        break;
    case WM_MOUSEMOVE:
        OnMouseMove(qwParam, qlParam);
        break;
    case WM_LBUTTONDOWN:
        OnLeftDown(qlParam);
        break;
    case WM_LBUTTONUP:
        OnLeftUp();
        break;
    case WM_RBUTTONUP:
        OnRightUp(qlParam);
        break;
    case WM_MOUSEWHEEL:
        OnWheel(qwParam, qlParam);
        Redraw();
        break;
    case WM_KEYDOWN:
        OnKeyDown(static_cast<unsigned long>(qwParam));
        break;
    case WM_KEYUP:
        OnKeyUp(static_cast<unsigned long>(qwParam));
        break;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        Redraw();
        break;
    case WM_SYSCOMMAND:
        // Windows uses the low four bits of this value itself, so they are masked off before the
        // comparison.
        if ((qwParam & 0xFFF0) == SC_CLOSE)
        {
            // Fades the window out before DefWindowProcW below acts on the close command.
            AnimateWindow(hWnd, 200, AW_HIDE | AW_BLEND | AW_CENTER);
            Sleep(200);
        }
        break;
    case WM_DROPFILES:
        // The parent reads the files while the message is sent; the drop is
        // this window's to release afterwards, as the shell expects.
        if (lpParent && lpParent->GetHwnd())
            SendMessageW(lpParent->GetHwnd(), GWM_Dropped, dwID, static_cast<LPARAM>(qwParam));
        if (qwParam)
            DragFinish(reinterpret_cast<HDROP>(qwParam));
        // Returns at once because the drop handle has been released and must not be passed on.
        return 0;
    default:
        break;
    }
    return static_cast<int>(DefWindowProcW(hWnd, uMessage, static_cast<WPARAM>(qwParam), static_cast<LPARAM>(qlParam)));
}
