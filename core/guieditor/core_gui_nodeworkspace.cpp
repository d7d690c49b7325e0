// The node workspace's model: creation, nodes and their render caches, links,
// panel tags, the graph file and the exchange of graphs with the host.
#include "core_gui_nodeworkspace.h"
#include "core_gui_editorshared.h"

#include <cmath>
#include <cwchar>
#include <new>
#include <vector>

#include "core_file_parser.h"
#include "core_file_saver.h"
#include "core_gui.h"
#include "core_gui_internal.h"
#include "core_system_log.h"
#include "core_system_logtext.h"
#include "core_system_memory.h"

namespace
{
using guieditor::SLogName;

// Names of the arguments that carry a node's layout inside a graph. RemovePanelTags strips this
// whole list, while AddPanelTags writes just position, extruded state and name.
const wchar_t* const kPanelTags[] = {L"panel_posx",     L"panel_posy", L"panel_width",
                                     L"panel_height",   L"panel_extruded", L"panel_name"};

// Creates an object and enters it in the allocation books. On failure it returns null and counts
// nothing. Whoever deletes the object must undo both entries, the MM record and the global
// counter, as AddNodeWorkspace does when its list refuses the control.
template <class T> T* NewCounted(const wchar_t* lpFile, unsigned long dwLine)
{
    T* lpObject = new (std::nothrow) T;
    if (lpObject)
    {
        if (MM)
            MM->AddAllocation(lpObject, lpFile, static_cast<unsigned long>(sizeof(T)), dwLine, 1, L"");
        ++gdNumMemoryAllocations;
    }
    return lpObject;
}
} // namespace

// ---------------------------------------------------------------------------
// CNodeRenderCache
// ---------------------------------------------------------------------------
CGui_NodeWorkspace::CNodeRenderCache::CNodeRenderCache()
    : x(0), y(0), iWidth(0), iHeight(0), bExtruded(0), lpNode(nullptr), dwTemplateIndex(None), lpTemplate(nullptr),
      dwSkin(0), dwNumArgs(0), dwNumRows(0), dwNodeIndex(0), bMarked(0)
{
}

// Copies the pointers as they are, so the copy still refers to the source's node and index.
// _CopyNode therefore runs _CalculateNodeRenderCache on the copy afterwards.
CGui_NodeWorkspace::CNodeRenderCache& CGui_NodeWorkspace::CNodeRenderCache::operator=(const CNodeRenderCache& kOther)
{
    if (this == &kOther)
        return *this;
    kInstanceName = kOther.kInstanceName;
    x = kOther.x;
    y = kOther.y;
    iWidth = kOther.iWidth;
    iHeight = kOther.iHeight;
    bExtruded = kOther.bExtruded;
    lpNode = kOther.lpNode;
    dwTemplateIndex = kOther.dwTemplateIndex;
    lpTemplate = kOther.lpTemplate;
    dwSkin = kOther.dwSkin;
    dwNumArgs = kOther.dwNumArgs;
    dwNumRows = kOther.dwNumRows;
    dwNodeIndex = kOther.dwNodeIndex;
    bMarked = kOther.bMarked;
    return *this;
}

// Rounds to the nearest multiple of g, with halves going away from zero. Integer division
// truncates toward zero, so the half step needs the sign of v: with g = 20, 31 gives 41 / 20 = 2
// and so 40, and -31 gives -41 / 20 = -2 and so -40. Without the sign, -31 would end at -20. A
// grid of 0 means no snapping and avoids the division.
static int RoundToGrid(int v, int g)
{
    if (g == 0)
        return v;
    int iSign = v >= 0 ? 1 : -1;
    return g * ((v + iSign * (g / 2)) / g);
}

Result CGui_NodeWorkspace::CNodeRenderCache::RoundPositionToGrid(int iGridX, int iGridY)
{
    x = RoundToGrid(x, iGridX);
    y = RoundToGrid(y, iGridY);
    return Res_Ok;
}

// ---------------------------------------------------------------------------
// Creation
// ---------------------------------------------------------------------------
CGui_NodeWorkspace::CGui_NodeWorkspace()
    : dwLinkStyle(0), dwPendingNode(None), dwPendingPin(None), bPendingOutput(0), dwSelectedNode(0),
      dwSelectedArgument(None), bNodeDrag(0), bSizeCorner(0), dwLeftIcon(400), dwRightIcon(401), dwPickedNode(None),
      dwPickedSlot(None), bLocked(0), lpCallback(nullptr), lpCallbackData(nullptr)
{
    // None in all three fields means that the mouse is over no node.
    kMouseOver.dwNode = kMouseOver.dwCode = kMouseOver.dwSub = None;
    kEditLine.SetMaxStringLength(128);
}

CGui_NodeWorkspace::~CGui_NodeWorkspace()
{
    // Destroy empties the graph, lists, skins and caches but leaves the looks, brushes and fonts,
    // so those are released here, before the window base is taken down.
    Destroy();
    kLooks.DeleteAll(); // counted when Create made them
    kCaches.DeleteAll();
    kShadowBrush.Destroy();
    kSelectionBrush.Destroy();
    for (CGui_Font& kFont : kFonts)
        kFont.Destroy();
    CGui_Window::Destroy();
}

Result CGui_NodeWorkspace::Create(unsigned long dwNewID, unsigned long dwNewRender, unsigned long dwNewFlags)
{
    // Starts from empty data even when the control is created a second time. If the window cannot
    // be made, the method returns before fonts, brushes and looks are set up.
    Destroy();
    if (CreateControlWindow(dwNewID, dwNewRender, dwNewFlags, gszGuiWindowClass,
                            L"Core::CGui_NodeWorkspace: failed to create window") != Res_Ok)
        return Res_Error;
    static const struct
    {
        const wchar_t* lpFace;
        // The position in this table is the index into kFonts that the painting code uses, for
        // example 0 for labels and 5 for argument values, so the order must not change.
        unsigned long dwHeight, dwStyle;
    } kFontList[6] = {{L"Arial", 14, 0}, {L"Arial", 14, 1}, {L"Arial", 14, 4},
                      {L"Arial", 15, 0}, {L"Arial", 15, 1}, {L"Courier New", 14, 0}};
    for (int i = 0; i < 6; ++i)
    {
        kFonts[i].Destroy();
        kFonts[i].Create(kFontList[i].lpFace, kFontList[i].dwHeight, kFontList[i].dwStyle);
    }
    kShadowBrush.Destroy();
    kShadowBrush.Create(91, 91, 91);
    kSelectionBrush.Destroy();
    kSelectionBrush.Create(255, 255, 180);
    // Lets the window receive WM_DROPFILES.
    DragAcceptFiles(hWnd, TRUE);
    _InitDefaultSkin();
    // The order matters: GetLook picks a look by the template's dwType modulo 3, so 0 is the
    // normal look, 1 the static and 2 the spherical one.
    CNodeTypeTemplate* lpLooks[3] = {new (std::nothrow) CNodeTypeNormal(this), new (std::nothrow) CNodeTypeStatic(this),
                                     new (std::nothrow) CNodeTypeSpherical(this)};
    for (CNodeTypeTemplate* lpLook : lpLooks)
    {
        if (!lpLook)
            continue;
        if (MM)
            MM->AddAllocation(lpLook, L"core_gui_nodeworkspace", static_cast<unsigned long>(sizeof(*lpLook)), __LINE__,
                              1, L"");
        ++gdNumMemoryAllocations;
        if (!kLooks.Add(lpLook))
        {
            // The list did not take the look, so nothing else would free it; its two entries in
            // the books are undone before it is deleted.
            if (MM)
                MM->RemoveAllocation(lpLook);
            --gdNumMemoryAllocations;
            delete lpLook;
        }
    }
    return Res_Ok;
}

Result CGui_NodeWorkspace::Destroy()
{
    kGraph.Destroy();
    kEnumLists.DeleteAll();
    kFileLists.DeleteAll();
    kSkins.DeleteAll();
    kCaches.DeleteAll();
    return Res_Ok;
}

// Empties the drawing but, unlike Destroy, keeps the skins and the enum and file lists, so new
// nodes can be added right away.
Result CGui_NodeWorkspace::Clear()
{
    kGraph.Destroy();
    kCaches.DeleteAll();
    SetPendingLink(None, None, 0);
    dwSelectedNode = None;
    dwSelectedArgument = None;
    return Res_Ok;
}

Result CGui_NodeWorkspace::SetCallback(NodeCallback lpFunction, void* lpData)
{
    lpCallback = lpFunction;
    lpCallbackData = lpData;
    return Res_Ok;
}

// SendMessageW returns after the parent has handled the message, so the parent's handler runs
// inside this call and may call back into the workspace. Without a parent window nothing is sent.
void CGui_NodeWorkspace::Notify()
{
    if (lpParent && lpParent->GetHwnd())
        SendMessageW(lpParent->GetHwnd(), GWM_Changed, dwID, 0);
}

Result CGui_NodeWorkspace::Update()
{
    Notify();
    return Res_Ok;
}

// Passing None, None, 0 cancels the pending link. The pin number counts outputs when bOutput is
// set and inputs otherwise.
Result CGui_NodeWorkspace::SetPendingLink(unsigned long dwNode, unsigned long dwPin, int bOutput)
{
    dwPendingNode = dwNode;
    dwPendingPin = dwPin;
    bPendingOutput = bOutput;
    return Res_Ok;
}

// A picked link is named by its receiving node and that node's input slot, which is how
// RenderLinks recognises it.
Result CGui_NodeWorkspace::SetPickedLink(unsigned long dwNode, unsigned long dwSlot)
{
    dwPickedNode = dwNode;
    dwPickedSlot = dwSlot;
    return Res_Ok;
}

// A null result also tells callers that the cache or its template is missing, so after a non-null
// one they may use lpTemplate freely. A dwType of 4 gives 4 % 3 = 1, the second look.
CGui_NodeWorkspace::CNodeTypeTemplate* CGui_NodeWorkspace::GetLook(const CNodeRenderCache* lpCache)
{
    if (!lpCache || !lpCache->lpTemplate || kLooks.GetNumItems() < 3)
        return nullptr;
    return kLooks[lpCache->lpTemplate->dwType % 3];
}

// ---------------------------------------------------------------------------
// Nodes
// ---------------------------------------------------------------------------
Result CGui_NodeWorkspace::_CalculateNodeRenderCache(CNodeRenderCache* lpCache, unsigned long dwIndex)
{
    // The old template is dropped first. When the lookup fails the cache stays without one,
    // GetLook then returns null for it, and painting and hit tests pass the node over.
    lpCache->lpNode = kGraph.GetNode(dwIndex);
    lpCache->lpTemplate = nullptr;
    lpCache->dwTemplateIndex = None;
    lpCache->dwNodeIndex = dwIndex;
    if (!lpCache->lpNode)
        return Res_Error;
    const wchar_t* lpName = lpCache->lpNode->GetName()->Get();
    // A node finds its template by name alone. The comparison is case-sensitive and the first
    // match wins, so a second fragment with the same title is never used.
    for (unsigned long i = 0; i < kFragments.GetNumItems(); ++i)
        if (std::wcscmp(kFragments[i]->kTitle.Get(), lpName) == 0)
        {
            lpCache->dwTemplateIndex = i;
            lpCache->lpTemplate = kFragments[i];
            break;
        }
    // No skins counts as no template, which also keeps the modulo below from dividing by zero.
    if (!lpCache->lpTemplate || !kSkins.GetNumItems())
    {
        lpCache->lpTemplate = nullptr;
        return Res_Error;
    }
    // Wraps the subtype into the skins that exist: subtype 5 with 3 skins uses skin 2.
    lpCache->dwSkin = lpCache->lpTemplate->dwSubType % kSkins.GetNumItems();
    unsigned long dwOut = lpCache->lpTemplate->kOutputs.GetNumItems();
    unsigned long dwIn = lpCache->lpTemplate->kInputs.GetNumItems();
    // Outputs and inputs share the rows, so the longer list decides: 2 outputs and 4 inputs need 4
    // rows.
    lpCache->dwNumRows = dwOut > dwIn ? dwOut : dwIn;
    CNodeTypeTemplate* lpLook = GetLook(lpCache);
    return lpLook ? lpLook->GetSizeAndPosition(lpCache) : Res_Error;
}

Result CGui_NodeWorkspace::CalculateNodeRenderCache(unsigned long dwIndex)
{
    CNodeRenderCache* lpCache = kCaches.Get(dwIndex);
    return lpCache ? _CalculateNodeRenderCache(lpCache, dwIndex) : Res_Error;
}

Result CGui_NodeWorkspace::AddFragmentToNodeWorkspace(unsigned long dwTemplate, int x, int y, int bExtruded)
{
    CFragmentItem* lpTemplate = kFragments.Get(dwTemplate);
    if (!lpTemplate)
        return Res_Error;
    // x and y arrive in window pixels and are turned into workspace units, so the node lands under
    // that point whatever the current view.
    CMath_Vector2 kLogical = WindowToLogical(static_cast<float>(x), static_cast<float>(y), static_cast<float>(iHeight));
    Node* lpNode = kGraph.Add();
    if (!lpNode)
        return Res_Ok;
    CNodeRenderCache* lpCache = kCaches.Add();
    if (!lpCache)
    {
        // Node i and cache i belong together throughout this class. The new node is the last one,
        // so removing it makes the two lists match again.
        kGraph.DeleteNode(kGraph.GetNumItems() - 1);
        return Res_Ok;
    }
    *lpNode->GetName() = lpTemplate->kTitle;
    // One empty slot for each input of the template; the slot number is the input pin number.
    lpNode->CreateEmptyLinks(lpTemplate->kInputs.GetNumItems());
    for (unsigned long i = 0; i < lpTemplate->kArguments.GetNumItems(); ++i)
    {
        CSys_Argument* lpSource = lpTemplate->kArguments[i];
        if (CSys_Argument* lpArgument = lpNode->GetDataByName(lpSource->GetName(), 1))
            *lpArgument = *lpSource;
    }
    lpCache->bMarked = 0;
    // A template without arguments gives an unextruded node whatever the caller asks for.
    lpCache->bExtruded = lpTemplate->kArguments.GetNumItems() ? bExtruded : 0;
    _CalculateNodeRenderCache(lpCache, kGraph.GetNumItems() - 1);
    // Set after the calculation, so the requested place wins over any position the look may have
    // worked out.
    lpCache->x = static_cast<int>(std::floor(kLogical.x));
    lpCache->y = static_cast<int>(std::floor(kLogical.y));
    return Res_Ok;
}

Result CGui_NodeWorkspace::DeleteNode(unsigned long dwIndex)
{
    // Both lists must hold the index, because the node and its cache are removed as a pair.
    if (dwIndex >= kGraph.GetNumItems() || dwIndex >= kCaches.GetNumItems())
        return Res_Error;
    kGraph.DeleteNode(dwIndex);
    kCaches.Delete(dwIndex);
    // Every later cache moves down with its node.
    for (unsigned long i = 0; i < kCaches.GetNumItems(); ++i)
    {
        // Pointers are fetched anew and the indices renumbered: after deleting node 2, the cache
        // of old node 3 sits at position 2 and takes index 2.
        kCaches[i]->lpNode = kGraph.GetNode(i);
        if (kCaches[i]->dwNodeIndex >= dwIndex)
            kCaches[i]->dwNodeIndex = i;
    }
    // A pending link that started at the deleted node is dropped. One that started at a later node
    // follows it down by one, for example from 4 to 3.
    if (dwPendingNode == dwIndex)
        SetPendingLink(None, None, 0);
    else if (dwPendingNode != None && dwPendingNode > dwIndex)
        --dwPendingNode;
    // A picked link at or after the deleted node is let go instead of being renumbered.
    if (dwPickedNode != None && dwPickedNode >= dwIndex)
        SetPickedLink(None, None);
    if (dwSelectedNode != None && dwSelectedNode >= kGraph.GetNumItems())
        dwSelectedNode = None;
    return Res_Ok;
}

Result CGui_NodeWorkspace::UnlinkAllOutputFromNode(unsigned long dwIndex)
{
    if (dwIndex >= kGraph.GetNumItems())
        return Res_Error;
    // Links are kept in the input slots of the receiving nodes, so cutting a node's outputs is
    // work for the whole graph, while its inputs are cut on the node itself.
    return kGraph.UnLinkAllLinksToNode(dwIndex);
}

Result CGui_NodeWorkspace::UnlinkAllInputToNode(unsigned long dwIndex)
{
    Node* lpNode = kGraph.GetNode(dwIndex);
    return lpNode ? lpNode->UnLinkAllNodes() : Res_Error;
}

Result CGui_NodeWorkspace::ActivateNode(unsigned long dwIndex)
{
    if (dwIndex >= kGraph.GetNumItems())
        return Res_Error;
    dwSelectedNode = dwIndex;
    // The argument number counted within the previously selected node and means nothing in the new
    // one.
    dwSelectedArgument = None;
    if (hWnd)
        ForceRedraw();
    // The parent is told last, so its handler already sees the new selection.
    if (lpParent && lpParent->GetHwnd())
        SendMessageW(lpParent->GetHwnd(), GWM_NodeActivated, dwID, 0);
    return Res_Ok;
}

unsigned long CGui_NodeWorkspace::GetNodeIndex(const Node* lpNode) const
{
    // Compares addresses, so an equal copy of a node is not found; the answer is then None. The
    // cast is there to call GetNode and nothing is changed through it.
    for (unsigned long i = 0; i < kGraph.GetNumItems(); ++i)
        if (const_cast<Graph&>(kGraph).GetNode(i) == lpNode)
            return i;
    return None;
}

POINT CGui_NodeWorkspace::GetNodePosition(unsigned long dwIndex) const
{
    const CNodeRenderCache* lpCache = kCaches.Get(dwIndex);
    // An invalid index gives the origin, which is also a valid position, so callers who must tell
    // them apart have to check the index first.
    return lpCache ? POINT{lpCache->x, lpCache->y} : POINT{0, 0};
}

TRectangle<int> CGui_NodeWorkspace::GetNodePositionAndSize(unsigned long dwIndex) const
{
    const CNodeRenderCache* lpCache = kCaches.Get(dwIndex);
    if (!lpCache)
    {
        // Logs both counts because they should be equal; the empty rectangle lets the caller carry
        // on.
        GuiLog(Log_Error, L"trying to access invalid nrc [%d, %d/%d]", static_cast<int>(dwIndex),
               static_cast<int>(kCaches.GetNumItems()), static_cast<int>(kGraph.GetNumItems()));
        return TRectangle<int>(0, 0, 0, 0);
    }
    return TRectangle<int>(lpCache->x, lpCache->y, lpCache->iWidth, lpCache->iHeight);
}

Result CGui_NodeWorkspace::_CopyNode(unsigned long dwIndex)
{
    Node* lpSource = kGraph.GetNode(dwIndex);
    CNodeRenderCache* lpSourceCache = kCaches.Get(dwIndex);
    if (!lpSource || !lpSourceCache)
        return Res_Error;
    unsigned long dwSlots = lpSource->GetNumItems();
    Node* lpNode = kGraph.Add();
    if (!lpNode)
        return Res_Error;
    CNodeRenderCache* lpCache = kCaches.Add();
    if (!lpCache)
    {
        kGraph.DeleteNode(kGraph.GetNumItems() - 1);
        return Res_Error;
    }
    lpSource = kGraph.GetNode(dwIndex); // the node list may have moved
    lpNode->CreateEmptyLinks(dwSlots);
    *lpCache = *kCaches[dwIndex];
    // Shifts the copy so that it does not lie exactly on its source.
    lpCache->x += 40;
    lpCache->y += 40;
    lpCache->bMarked = 0;
    // The cast copies just the CSys_DataNode part. What Node adds to it is left as it was created.
    static_cast<CSys_DataNode&>(*lpNode) = static_cast<const CSys_DataNode&>(*lpSource);
    // The copied cache still points to the source's node; this ties it to the new last node and
    // its index.
    _CalculateNodeRenderCache(lpCache, kGraph.GetNumItems() - 1);
    return Res_Ok;
}

Result CGui_NodeWorkspace::_MarkNode(unsigned long dwIndex)
{
    // The high bit of GetKeyState says that Ctrl is down, which extends the mark to the feeding
    // nodes.
    return _MarkNode(dwIndex, (GetKeyState(VK_CONTROL) & 0x8000) ? 1 : 0);
}

Result CGui_NodeWorkspace::_MarkNode(unsigned long dwIndex, int bChain)
{
    if (dwIndex >= kCaches.GetNumItems())
        return Res_Error;
    // An explicit stack: a feeding chain may be as long as the graph.
    std::vector<unsigned long> kStack(1, dwIndex);
    while (!kStack.empty())
    {
        unsigned long i = kStack.back();
        kStack.pop_back();
        CNodeRenderCache* lpCache = kCaches.Get(i);
        // Skipping marked nodes makes the walk end even when links form a ring. It also means that
        // starting at a node already marked adds nothing.
        if (!lpCache || lpCache->bMarked)
            continue;
        lpCache->bMarked = 1;
        Node* lpNode = kGraph.GetNode(i);
        if (!bChain || !lpNode)
            continue;
        // The slots name the nodes that feed this one, so the walk runs against the flow: if 0
        // feeds 1 and 1 feeds 2, starting at 2 marks 2, then 1, then 0.
        for (unsigned long j = 0; j < lpNode->GetNumItems(); ++j)
        {
            unsigned long dwTarget;
            lpNode->GetLink(j, &dwTarget, nullptr);
            // The range test keeps the access to kCaches in bounds when a slot's target has no
            // cache.
            if (dwTarget < kCaches.GetNumItems() && !kCaches[dwTarget]->bMarked)
                kStack.push_back(dwTarget);
        }
    }
    return Res_Ok;
}

Result CGui_NodeWorkspace::_UnMarkAllNodes()
{
    for (unsigned long i = 0; i < kCaches.GetNumItems(); ++i)
        kCaches[i]->bMarked = 0;
    return Res_Ok;
}

int CGui_NodeWorkspace::IsMarked(unsigned long dwIndex) const
{
    const CNodeRenderCache* lpCache = kCaches.Get(dwIndex);
    return lpCache ? lpCache->bMarked : 0;
}

POINT CGui_NodeWorkspace::GetPinPoint(unsigned long dwNode, unsigned long dwPin, int bInput)
{
    CNodeRenderCache* lpCache = kCaches.Get(dwNode);
    CNodeTypeTemplate* lpLook = GetLook(lpCache);
    if (!lpLook)
        return POINT{0, 0};
    // The look gives the pin's offset within the node, based on the template, and the node's
    // position is added to it. The result is in workspace units; a node without a look gives the
    // origin.
    POINT k = lpLook->GetNodeSublinkPosition(lpCache->dwTemplateIndex, dwPin, bInput);
    return POINT{lpCache->x + k.x, lpCache->y + k.y};
}

// ---------------------------------------------------------------------------
// Panel tags and graph exchange
// ---------------------------------------------------------------------------
void CGui_NodeWorkspace::AddPanelTags(Node* lpNode, CNodeRenderCache* lpCache)
{
    // Writes the layout into the node for the time of a save or export. It does not look for tags
    // already there, so each call has to be matched by RemovePanelTags. The value types matter,
    // because BuildFromOwnGraph ignores a tag of another type.
    if (!lpNode || !lpCache)
        return;
    if (CSys_Argument* a = lpNode->AddData())
        a->SetName(L"panel_posx"), a->SetInt(lpCache->x);
    if (CSys_Argument* a = lpNode->AddData())
        a->SetName(L"panel_posy"), a->SetInt(lpCache->y);
    if (CSys_Argument* a = lpNode->AddData())
        a->SetName(L"panel_extruded"), a->SetBool(lpCache->bExtruded);
    if (CSys_Argument* a = lpNode->AddData())
        a->SetName(L"panel_name"), a->SetString(lpCache->kInstanceName.Get());
}

void CGui_NodeWorkspace::RemovePanelTags(Node* lpNode)
{
    // Also used after loading, where it takes out listed tags that this class does not write
    // itself, such as panel_width.
    if (!lpNode)
        return;
    for (const wchar_t* lpTag : kPanelTags)
        lpNode->DeleteDataByName(lpTag);
}

void CGui_NodeWorkspace::ValidateLinks(const wchar_t* lpSource)
{
    unsigned long dwCount = kGraph.GetNumItems(), dwFixed = 0;
    for (unsigned long i = 0; i < dwCount; ++i)
    {
        Node* lpNode = kGraph.GetNode(i);
        CNodeRenderCache* lpCache = kCaches.Get(i);
        for (unsigned long j = 0; j < lpNode->GetNumItems(); ++j)
        {
            unsigned long t, p;
            lpNode->GetLink(j, &t, &p);
            // An empty slot is normal and is not counted as a fault.
            if (t == None && p == None)
                continue;
            // A link needs an existing target node and a pin number.
            bool bBad = t >= dwCount || p == None;
            // Pins are checked just where the template is known, so a node whose template is not
            // loaded keeps its links.
            if (!bBad && lpCache && lpCache->lpTemplate && j >= lpCache->lpTemplate->kInputs.GetNumItems())
                bBad = true;
            CNodeRenderCache* lpTarget = t < dwCount ? kCaches.Get(t) : nullptr;
            // Pins count from 0, so a target with 2 outputs accepts 0 and 1 and a link to pin 2 is
            // cut.
            if (!bBad && lpTarget && lpTarget->lpTemplate && p >= lpTarget->lpTemplate->kOutputs.GetNumItems())
                bBad = true;
            if (bBad)
            {
                // Clears the slot in place instead of removing it, so the later slots keep
                // matching their input pins.
                lpNode->SetLink(j, None, None);
                ++dwFixed;
            }
        }
    }
    if (dwFixed)
        GuiLog(Log_Warning, L"Core::CGui_NodeWorkspace: %d links of \"%s\" pointed to missing nodes or pins and were unlinked",
               static_cast<int>(dwFixed), SLogName(lpSource).szText);
}

Result CGui_NodeWorkspace::CreateFromGraph(Graph* lpSource)
{
    // The graph it already shows: clearing first would copy from nothing.
    if (lpSource == &kGraph)
        return Res_Ok;
    kGraph.Destroy();
    if (!lpSource)
    {
        // A null source still leaves a consistent, empty workspace, with caches and selection
        // reset to match the emptied graph.
        BuildFromOwnGraph();
        return Res_Error;
    }
    kGraph = *lpSource;
    // Goes over the nodes that both graphs have, so an assignment that came out shorter does no
    // harm.
    for (unsigned long i = 0; i < kGraph.GetNumItems() && i < lpSource->GetNumItems(); ++i)
        static_cast<CSys_DataNode&>(*kGraph.GetNode(i)) = static_cast<const CSys_DataNode&>(*lpSource->GetNode(i));
    BuildFromOwnGraph();
    return Res_Ok;
}

void CGui_NodeWorkspace::BuildFromOwnGraph()
{
    // Rebuilds what depends on kGraph after it has been replaced. The old caches point to nodes
    // that are gone, and the pending, picked and selected indices belonged to the old graph, so
    // all are reset before the first node is read.
    kCaches.DeleteAll();
    SetPendingLink(None, None, 0);
    dwSelectedNode = 0;
    dwSelectedArgument = None;
    SetPickedLink(None, None);
    for (unsigned long i = 0; i < kGraph.GetNumItems(); ++i)
    {
        CNodeRenderCache* lpCache = kCaches.Add();
        if (!lpCache)
        {
            // Without its cache the node cannot stay (cache i belongs to node i).
            while (kGraph.GetNumItems() > kCaches.GetNumItems())
                kGraph.DeleteNode(kGraph.GetNumItems() - 1);
            break;
        }
        Node* lpNode = kGraph.GetNode(i);
        // Comes before the tags are read, so that the stored position has the last word.
        _CalculateNodeRenderCache(lpCache, i);
        CSys_Argument* a = lpNode->GetDataByName(L"panel_posx", 0);
        // A missing tag, or one that is not an integer, puts the node at 0 on this axis. The
        // extruded state and the name fall back to 0 and an empty text in the same way.
        lpCache->x = a && a->GetType() == CSys_ArgumentData::Type_Int ? a->GetInt() : 0;
        a = lpNode->GetDataByName(L"panel_posy", 0);
        lpCache->y = a && a->GetType() == CSys_ArgumentData::Type_Int ? a->GetInt() : 0;
        a = lpNode->GetDataByName(L"panel_extruded", 0);
        lpCache->bExtruded = a && a->GetType() == CSys_ArgumentData::Type_Bool ? a->GetBool() : 0;
        a = lpNode->GetDataByName(L"panel_name", 0);
        lpCache->kInstanceName = a && a->GetType() == CSys_ArgumentData::Type_String && a->GetString() ? a->GetString() : L"";
    }
    // From here on the layout lives in the caches; tags left in the nodes would be doubled by the
    // next AddPanelTags.
    for (unsigned long i = 0; i < kGraph.GetNumItems(); ++i)
        RemovePanelTags(kGraph.GetNode(i));
    // The selection was set to the first node above, which an empty graph does not have.
    if (!kGraph.GetNumItems())
        dwSelectedNode = None;
}

Result CGui_NodeWorkspace::CreateGraphFromNodeWorkspace(Graph* lpTarget)
{
    if (!lpTarget)
        return Res_Error;
    lpTarget->Destroy();
    // The tags are put into the workspace's own nodes just long enough to be copied, so the target
    // carries the layout and CreateFromGraph can restore it from there.
    for (unsigned long i = 0; i < kGraph.GetNumItems(); ++i)
        AddPanelTags(kGraph.GetNode(i), kCaches.Get(i));
    *lpTarget = kGraph;
    for (unsigned long i = 0; i < kGraph.GetNumItems() && i < lpTarget->GetNumItems(); ++i)
        static_cast<CSys_DataNode&>(*lpTarget->GetNode(i)) = static_cast<const CSys_DataNode&>(*kGraph.GetNode(i));
    // Has to wait until the copy is complete.
    for (unsigned long i = 0; i < kGraph.GetNumItems(); ++i)
        RemovePanelTags(kGraph.GetNode(i));
    return Res_Ok;
}

// ---------------------------------------------------------------------------
// Graph file
// ---------------------------------------------------------------------------
Result CGui_NodeWorkspace::Save(CFile_Saver* lpSaver)
{
    lpSaver->StartBlock();
    // The nodes carry their layout while the graph is written and lose it again right after, so
    // the graph in memory is the same before and after saving.
    for (unsigned long i = 0; i < kGraph.GetNumItems(); ++i)
        AddPanelTags(kGraph.GetNode(i), kCaches.Get(i));
    // Load looks for this keyword to find the graph in the block.
    lpSaver->Write(0, L"addgraph:");
    kGraph.Save(lpSaver);
    for (unsigned long i = 0; i < kGraph.GetNumItems(); ++i)
        RemovePanelTags(kGraph.GetNode(i));
    return lpSaver->EndBlock();
}

Result CGui_NodeWorkspace::Load(CFile_Parser* lpParser, CFile_IOCallback* lpIOCallback)
{
    // Remembered so that SaveSame writes back to the file that was loaded.
    kFilename = lpParser->GetFilename();
    kGraph.Destroy();
    wchar_t szLine[Parser_LineSize];
    // Lines with another keyword are passed over. A file without a graph gives an empty workspace,
    // not an error.
    while (lpParser->GetBlockLine(szLine) == Res_Ok)
        if (std::wcsncmp(szLine, L"addgraph:", 9) == 0)
            kGraph.Load(lpParser, lpIOCallback); // a later graph replaces an earlier one
    BuildFromOwnGraph();
    // Needs the caches from BuildFromOwnGraph, since the pin counts come from their templates.
    ValidateLinks(kFilename.Get());
    return Res_Ok;
}

Result CGui_NodeWorkspace::SaveAs(const wchar_t* lpPath)
{
    // The name is stored before writing and kept even when the write fails, so SaveSame can try
    // the same path again. A null path clears the name, fails and is logged.
    kFilename = lpPath ? lpPath : L"";
    Result r = lpPath ? SaveToFile(lpPath) : Res_Error;
    if (r != Res_Ok)
        GuiLog(Log_Error, L"Core::CGui_NodeWorkspace: writing the graph file \"%s\" failed", SLogName(kFilename.Get()).szText);
    return r;
}

Result CGui_NodeWorkspace::SaveSame()
{
    // A workspace that has no file name yet is reported by the result alone, without a log entry.
    if (kFilename.IsClear() || !kFilename.StrLen())
        return Res_Error;
    Result r = SaveToFile(kFilename.Get());
    if (r != Res_Ok)
        GuiLog(Log_Error, L"Core::CGui_NodeWorkspace: writing the graph file \"%s\" failed", SLogName(kFilename.Get()).szText);
    return r;
}

Result CGui_NodeWorkspace::ReloadInitData(const wchar_t* lpPath)
{
    // A null path means the init file used so far. The path is copied, so the load does not depend
    // on kInitFile staying unchanged meanwhile.
    CSys_String kPath(lpPath ? lpPath : kInitFile.Get());
    return LoadInitDataFromFile(kPath.Get());
}

void CGui_NodeWorkspace::OnTemplatesReplaced()
{
    // The caches hold pointers into the old template list, so each is matched by name again. A
    // node whose template has disappeared stays in the graph unpainted and shows again once a
    // template with its name returns.
    for (unsigned long i = 0; i < kCaches.GetNumItems(); ++i)
        _CalculateNodeRenderCache(kCaches[i], i);
    // The links stay as they are (a template file being edited may be
    // incomplete for a while); painting skips pins the new templates lack.
}

// ---------------------------------------------------------------------------
// Factory members of the window base
// ---------------------------------------------------------------------------
CGui_NodeWorkspace* CGui_Window::AddNodeWorkspace(unsigned long dwNewID, unsigned long dwNewRender,
                                                  unsigned long dwNewFlags)
{
    CGui_NodeWorkspace* lpControl = NewCounted<CGui_NodeWorkspace>(L"core_gui_window", __LINE__);
    if (!lpControl)
        return nullptr;
    // The control is already in the allocation books, so a refusal by the list has to undo both
    // entries before the delete.
    if (!kChildren.Add(lpControl))
    {
        if (MM)
            MM->RemoveAllocation(lpControl);
        --gdNumMemoryAllocations;
        delete lpControl;
        return nullptr;
    }
    // Parent and theme are in place before Create makes the window.
    lpControl->SetParent(this);
    lpControl->SetTheme(lpTheme);
    lpControl->Create(dwNewID, dwNewRender, dwNewFlags);
    return lpControl;
}

CGui_NodeWorkspace* CGui_Window::GetNodeWorkspace(unsigned long dwSearchID)
{
    // The cast gives null both when no control has this ID and when the ID belongs to another kind
    // of control.
    return dynamic_cast<CGui_NodeWorkspace*>(GetControl(dwSearchID));
}

CGui_WorkspaceRenderer* CGui_Window::AddWorkspaceRenderer(unsigned long dwNewID, unsigned long dwNewRender,
                                                          unsigned long dwNewFlags)
{
    return AddControlToWindow<CGui_WorkspaceRenderer>(this, dwNewID, dwNewRender, dwNewFlags);
}

CGui_WorkspaceRenderer* CGui_Window::GetWorkspaceRenderer(unsigned long dwSearchID)
{
    // Checks the kind in the same way, so an ID used by a node workspace gives null here unless
    // that class derives from the renderer.
    return dynamic_cast<CGui_WorkspaceRenderer*>(GetControl(dwSearchID));
}
