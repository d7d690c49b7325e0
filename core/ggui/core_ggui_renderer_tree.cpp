// Window trees from ".guiscript" node graphs. A control node whose link
// targets another control node (or "Desktop") is that control's child;
// "Tooltip" and "Client Area" nodes belong to the control their link 0
// targets, "Gizmo" nodes to every control one of their links targets.
// Children are built depth first in node order, each with its parent's child
// count at that moment as its id. Every node that stands for a window keeps
// it as its user data ("Desktop": the parent given to the builder).
//
// Guards against garbled files: a "Nested Control" naming a file that is
// being built further up is refused, a control node already on the current
// build path is not built again, and nesting and depth are limited to
// MaxTreeDepth; each is logged. A node linking to one control twice is still
// built twice.
#include "core_ggui_renderer.h"

#include "core_ggui_button.h"
#include "core_ggui_edit.h"
#include "core_ggui_list.h"
#include "core_ggui_overlapped.h"
#include "core_ggui_progress.h"
#include "core_ggui_scrollbar.h"
#include "core_ggui_slider.h"
#include "core_system_log.h"

#include <cwchar>
#include <cwctype>
#include <string>
#include <vector>

typedef TKNode<CSys_DataNode> GraphNode;

// State that one build shares across the recursion from CreateControlTreeFromFile through
// CreateControlTree, _LinkGui and CreateNodeWindow back to CreateControlTreeFromFile. What a step
// adds to it is taken back once that step's branch is built, so siblings find it as their parent
// left it.
struct CG_Renderer::STreeBuild
{
    std::vector<std::wstring> kFiles;   // window-tree files being built, outermost first
    std::vector<unsigned char> kOnPath; // nodes of the current graph on the build path
    // Not reset for a nested file, whose "Desktop" counts as a level too although it adds no
    // window.
    unsigned long dwDepth = 0;          // windows on the build path, across nested files
};

namespace
{
CSys_Argument* Argument(GraphNode* lpNode, const wchar_t* lpName) { return lpNode->GetDataByName(lpName, 0); }

float IntAsFloat(GraphNode* lpNode, const wchar_t* lpName)
{
    CSys_Argument* lpArgument = Argument(lpNode, lpName);
    return lpArgument ? static_cast<float>(lpArgument->GetInt()) : 0.0f;
}

// Null when missing or not a text.
const wchar_t* String(GraphNode* lpNode, const wchar_t* lpName)
{
    CSys_Argument* lpArgument = Argument(lpNode, lpName);
    return lpArgument ? lpArgument->GetString() : nullptr;
}

int Is(GraphNode* lpNode, const wchar_t* lpName) { return std::wcscmp(lpNode->GetName()->Get(), lpName) == 0; }

// The same file however its path is written.
std::wstring FileKey(const wchar_t* lpPath)
{
    std::wstring k(lpPath);
    // Folds slashes and case in place: "GUI/Main.guiscript" becomes "gui\main.guiscript". Other
    // spellings, such as a path with ".." in it, keep a key of their own.
    for (wchar_t& c : k)
        c = c == L'/' ? L'\\' : static_cast<wchar_t>(std::towlower(c));
    return k;
}

} // namespace

CG_Renderer::STreeBuild* CG_Renderer::CreateTreeBuild() { return new STreeBuild; }

void CG_Renderer::DeleteTreeBuild(STreeBuild* lpState) { delete lpState; }

// Returns Res_Ok on every path; a refused or unreadable file shows up just in the log, and the
// outer tree goes on with its next node.
Result CG_Renderer::CreateControlTreeFromFile(CG_Window* lpParent, const wchar_t* lpPath)
{
    if (!lpParent || !lpPath || !*lpPath)
        return Res_Ok;
    const std::wstring kKey = FileKey(lpPath);
    // Compares against the files still open further up. With A nesting B and B nesting A, the list
    // is {A, B} when A comes round again, and it is stopped before being loaded. The same file
    // nested twice side by side passes.
    for (const std::wstring& kFile : lpBuild->kFiles)
        if (kFile == kKey)
        {
            if (Log)
                Log->Write(Log_Warning, L"GUI: the window tree '%s' nests itself; the nested copy is not built",
                           lpPath);
            return Res_Ok;
        }
    if (lpBuild->kFiles.size() >= MaxTreeDepth)
    {
        if (Log)
            Log->Write(Log_Warning, L"GUI: window trees nest too deeply at '%s'; it is not built", lpPath);
        return Res_Ok;
    }
    Graph kGraph;
    if (kGraph.LoadFromFile(lpPath, nullptr) != Res_Ok)
    {
        if (Log)
            Log->Write(Log_Warning, L"GUI: cannot read the window tree '%s'; nothing is built", lpPath);
        return Res_Ok;
    }
    // The key goes on before the build so that nested nodes can find it, and comes off after it. A
    // return between the two would leave the file refused for later siblings.
    lpBuild->kFiles.push_back(kKey);
    if (CreateControlTree(lpParent, &kGraph) != Res_Ok && Log)
        Log->Write(Log_Warning, L"GUI: the window tree '%s' has no \"Desktop\" node; nothing is built", lpPath);
    lpBuild->kFiles.pop_back();
    return Res_Ok;
}

Result CG_Renderer::CreateControlTree(CG_Window* lpParent, Graph* lpGraph)
{
    const unsigned long dwDesktop = lpGraph ? lpGraph->GetFirstNamedNode(L"Desktop") : CoreGraph::EmptyLink;
    if (dwDesktop == CoreGraph::EmptyLink || !lpParent)
        return Res_Error;
    std::vector<unsigned char> kOuter(lpGraph->GetNumItems(), 0);
    // After this swap the shared flags are zeros sized for lpGraph, and kOuter holds those of the
    // graph around it until the second swap puts them back. Otherwise node 3 of a nested file
    // would be taken for node 3 of the outer one.
    kOuter.swap(lpBuild->kOnPath);
    _LinkGui(lpGraph, dwDesktop, lpParent);
    kOuter.swap(lpBuild->kOnPath);
    return Res_Ok;
}

// Builds one node and, through BuildChildren, which calls back here, the branch below it. Returns
// 1 when a window stands for the node, else 0.
int CG_Renderer::_LinkGui(Graph* lpGraph, unsigned long dwNode, CG_Window* lpParent)
{
    GraphNode* lpNode = lpGraph ? lpGraph->GetNode(dwNode) : nullptr;
    if (!lpNode || !lpParent)
        return 0;
    // Sizes the flags for a build that starts here instead of in CreateControlTree. Within a
    // running build the sizes agree, so the marks of the nodes above survive.
    if (lpBuild->kOnPath.size() != lpGraph->GetNumItems())
        lpBuild->kOnPath.assign(lpGraph->GetNumItems(), 0);
    // Say node 5 links to "Desktop" and to 6, and 6 links to 5. Building 5 marks it, 6 is built as
    // its child, and 5 then turns up as a child of 6; its mark is still 1, so it stops there.
    if (lpBuild->kOnPath[dwNode] || lpBuild->dwDepth >= MaxTreeDepth)
    {
        if (Log)
            Log->Write(Log_Warning, lpBuild->kOnPath[dwNode]
                                        ? L"GUI: window tree node %d links back into its own branch; not built again"
                                        : L"GUI: window tree node %d lies too deep; not built",
                       static_cast<int>(dwNode));
        return 0;
    }
    int bWindow = 0;
    CG_Window* lpWindow = CreateNodeWindow(lpGraph, lpNode, dwNode, lpParent, &bWindow);
    // Two separate answers: bWindow is 0 for nodes such as "Tooltip" that have no window, while a
    // control that could not be added leaves it at 1 with a null pointer. Nothing is marked yet,
    // so there is nothing to undo.
    if (!bWindow || !lpWindow)
        return 0;
    lpNode->SetUserData(lpWindow);
    // Mark and depth cover just the time the children are built. Clearing them afterwards lets a
    // node with links to two controls be built under both.
    lpBuild->kOnPath[dwNode] = 1;
    ++lpBuild->dwDepth;
    BuildChildren(lpGraph, dwNode, lpWindow);
    --lpBuild->dwDepth;
    lpBuild->kOnPath[dwNode] = 0;
    return 1;
}

// Links run from child to parent, so children are found by scanning the whole graph for links that
// end at dwNode. The scan order decides the order in which siblings are added, and thereby the ids
// they take from the child count.
Result CG_Renderer::BuildChildren(Graph* lpGraph, unsigned long dwNode, CG_Window* lpWindow)
{
    unsigned long dwGizmos = 0;
    for (unsigned long i = 0; i < lpGraph->GetNumItems(); ++i)
    {
        GraphNode* lpOther = lpGraph->GetNode(i);
        if (i == dwNode || !lpOther)
            continue;
        for (unsigned long j = 0; j < lpOther->GetNumItems(); ++j)
        {
            unsigned long dwTarget = CoreGraph::EmptyLink;
            if (lpOther->GetLink(j, &dwTarget, nullptr) != Res_Ok || dwTarget != dwNode)
                continue;
            // "Tooltip" and "Client Area" nodes go through _LinkGui too, where they end without a
            // window; their values are read by _InitCommonValues. A "Nested Control" gets lpWindow
            // as the parent for its file.
            if (Is(lpOther, L"Gizmo"))
                AddGizmo(lpOther, lpWindow, &dwGizmos);
            else
                _LinkGui(lpGraph, i, lpWindow);
        }
    }
    return Res_Ok;
}

Result CG_Renderer::AddGizmo(GraphNode* lpNode, CG_Window* lpWindow, unsigned long* lpCount)
{
    if (*lpCount >= MaxGizmosPerWindow)
        return Res_Ok;
    // The slot is used up even when the node has no file name: of three gizmos with the second one
    // nameless, slots 0 and 2 are loaded.
    CG_GizmoHandle& kHandle = lpWindow->GetRenderData()->kGizmos[(*lpCount)++];
    const wchar_t* lpFile = String(lpNode, L"filename");
    if (!lpFile || !*lpFile)
        return Res_Ok;
    kGizmos.CreateResource(kHandle, lpFile, 0);
    if (CG_GizmoHandle::Node* lpGizmo = kHandle.GetObjectW())
    {
        lpGizmo->SetParentWindow(lpWindow);
        lpGizmo->AddOffsetToStaticNodes(IntAsFloat(lpNode, L"x"), IntAsFloat(lpNode, L"y"));
    }
    return Res_Ok;
}

// bButton is 1 for buttons and panel titles, where an empty title or "-" gets a fixed text without
// a lookup. Check boxes pass 0 and look up whatever title they hold.
Result CG_Renderer::SetCaption(CSys_String* lpCaption, const wchar_t* lpTitle, int bButton)
{
    if (!lpTitle)
        lpTitle = L"";
    if (bButton && (!*lpTitle || std::wcscmp(lpTitle, L"-") == 0))
        return lpCaption->Write(L"?????");
    if (!lpLanguage)
        return lpCaption->Write(L"%s", lpTitle);
    CSys_String kKey;
    // Captions are looked up with a leading '>': the title "Close" asks for the key ">Close".
    // Tooltip texts use their key as it stands.
    kKey.Write(L">%s", lpTitle);
    return lpCaption->Write(L"%s", lpLanguage->GetText(kKey.Get())->Get());
}

// Serves plain scroll bars and the bar inside a list, whose nodes name the three layouts
// differently. The order up, thumb, down must match the button ids 0, 1, 2.
Result CG_Renderer::InitScrollbar(CG_Window* lpBar, GraphNode* lpNode, const wchar_t* lpUp, const wchar_t* lpMid,
                                  const wchar_t* lpDown)
{
    const wchar_t* const kNames[] = {lpUp, lpMid, lpDown};
    for (unsigned long i = 0; i < 3; ++i)
    {
        const wchar_t* lpPath = String(lpNode, kNames[i]);
        CG_Window* lpPart = lpBar->GetControl(i);
        if (lpPath && *lpPath && lpPart)
            GiveLayout(lpPart, lpPath);
    }
    return Res_Ok;
}

CG_Window* CG_Renderer::CreateNodeWindow(Graph* lpGraph, GraphNode* lpNode, unsigned long dwNode,
                                         CG_Window* lpParent, int* lpStandsForWindow)
{
    *lpStandsForWindow = 1;
    // A node's own "control_id" (0 or more) names the control; else the
    // parent's number of children does.
    CSys_Argument* lpGivenID = Argument(lpNode, L"control_id");
    // A negative "control_id" counts as none: with -1 under a parent that has two children, the id
    // is 2.
    const unsigned long dwID = lpGivenID && lpGivenID->GetInt() >= 0 ? static_cast<unsigned long>(lpGivenID->GetInt())
                                                                      : lpParent->GetNumChildren();
    CG_Window* lpWindow = nullptr;
    // Returns ahead of InitControl, so a "Desktop" node's own values do not move or rename the
    // parent.
    if (Is(lpNode, L"Desktop"))
        return lpParent;
    if (Is(lpNode, L"Button"))
        lpWindow = lpParent->AddButton(dwID);
    else if (Is(lpNode, L"Edit"))
        lpWindow = lpParent->AddEdit(dwID);
    else if (Is(lpNode, L"Progress"))
        lpWindow = lpParent->AddProgress(dwID);
    else if (Is(lpNode, L"Window"))
        lpWindow = lpParent->AddWindow(dwID);
    else if (Is(lpNode, L"Scrollbar"))
        lpWindow = lpParent->AddScrollbar(dwID);
    else if (Is(lpNode, L"Slider"))
        lpWindow = lpParent->AddSlider(dwID);
    else if (Is(lpNode, L"CheckBox"))
        lpWindow = lpParent->AddCheckBox(dwID);
    else if (Is(lpNode, L"List"))
        lpWindow = lpParent->AddList(dwID);
    else if (Is(lpNode, L"Panel Window"))
        lpWindow = lpParent->AddOverlapped(dwID);
    else
    {
        // Reached by nodes without a window of their own. A "Nested Control" adds the controls of
        // its file directly to lpParent and reports no window, so nodes linking to it are not
        // built as its children.
        const wchar_t* lpFile = Is(lpNode, L"Nested Control") ? String(lpNode, L"filename") : nullptr;
        if (lpFile)
            CreateControlTreeFromFile(lpParent, lpFile);
        *lpStandsForWindow = 0;
        return nullptr;
    }
    if (lpWindow)
        InitControl(lpGraph, lpNode, dwNode, lpWindow);
    return lpWindow;
}

// The common values and what each kind reads besides them.
Result CG_Renderer::InitControl(Graph* lpGraph, GraphNode* lpNode, unsigned long dwNode, CG_Window* lpWindow)
{
    // Borders go in before _InitCommonValues sets the list's position and size; the layouts follow
    // after it, in InitListLayouts.
    if (lpWindow->GetType() == GuiType_List)
        InitListBorders(static_cast<CG_List*>(lpWindow), lpNode);
    _InitCommonValues(lpGraph, lpNode, lpWindow, dwNode);
    switch (lpWindow->GetType())
    {
    case GuiType_Button:
    {
        CG_Button* lpButton = static_cast<CG_Button*>(lpWindow);
        CSys_Argument* lpDrag = Argument(lpNode, L"drag_parent");
        if (lpDrag && lpDrag->GetBool() == 1)
            lpButton->SetDragWindow(lpWindow->GetParent());
        if (Argument(lpNode, L"title"))
            SetCaption(lpButton->GetName(), String(lpNode, L"title"), 1);
        return Res_Ok;
    }
    case GuiType_CheckBox:
        if (Argument(lpNode, L"title"))
            SetCaption(static_cast<CG_CheckBox*>(lpWindow)->GetName(), String(lpNode, L"title"), 0);
        return Res_Ok;
    case GuiType_Scrollbar:
        return InitScrollbarValues(static_cast<CG_Scrollbar*>(lpWindow), lpNode);
    case GuiType_Slider:
        return InitSlider(static_cast<CG_Slider*>(lpWindow), lpNode);
    case GuiType_List:
        return InitListLayouts(static_cast<CG_List*>(lpWindow), lpNode);
    case GuiType_Overlapped:
        return InitPanelWindow(static_cast<CG_Overlapped*>(lpWindow), lpNode);
    default:
        return Res_Ok;
    }
}

Result CG_Renderer::InitScrollbarValues(CG_Scrollbar* lpBar, GraphNode* lpNode)
{
    // Fixed starting values, not read from the node: a page of 50 out of 100 makes the thumb half
    // the track, and current 20 in a range of 50 puts it 40% along the free half.
    lpBar->SetNumItems(100);
    lpBar->Resize();
    lpBar->SetPageSize(50);
    lpBar->Resize();
    lpBar->SetCurrent(20);
    lpBar->Resize();
    lpBar->SetButtonSize(20.0f);
    return InitScrollbar(lpBar, lpNode, L"state_up", L"state_mid", L"state_down");
}

Result CG_Renderer::InitSlider(CG_Slider* lpSlider, GraphNode* lpNode)
{
    lpSlider->SetNumItems(1000);
    lpSlider->Resize();
    lpSlider->SetCurrent(520);
    lpSlider->Resize();
    lpSlider->SetButtonSize(20.0f);
    const wchar_t* lpThumb = String(lpNode, L"state_button");
    if (lpThumb && *lpThumb && lpSlider->GetControl(0))
        GiveLayout(lpSlider->GetControl(0), lpThumb);
    return Res_Ok;
}

Result CG_Renderer::InitListBorders(CG_List* lpList, GraphNode* lpNode)
{
    // A border is set just when the node has it, so the list otherwise keeps its own value.
    if (Argument(lpNode, L"scroll_width"))
        lpList->SetScrollWidth(IntAsFloat(lpNode, L"scroll_width"));
    if (Argument(lpNode, L"scroll_rightborder"))
        lpList->SetScrollRightBorder(IntAsFloat(lpNode, L"scroll_rightborder"));
    if (Argument(lpNode, L"scroll_topborder"))
        lpList->SetScrollTopBorder(IntAsFloat(lpNode, L"scroll_topborder"));
    if (Argument(lpNode, L"scroll_bottomborder"))
        lpList->SetScrollBottomBorder(IntAsFloat(lpNode, L"scroll_bottomborder"));
    return Res_Ok;
}

Result CG_Renderer::InitListLayouts(CG_List* lpList, GraphNode* lpNode)
{
    CG_Window* lpBar = lpList->GetControl(0);
    if (!lpBar)
        return Res_Ok;
    const wchar_t* lpBack = String(lpNode, L"state_scrollback");
    if (lpBack && *lpBack)
        GiveLayout(lpBar, lpBack);
    return InitScrollbar(lpBar, lpNode, L"state_scrollup", L"state_scrollmid", L"state_scrolldown");
}

Result CG_Renderer::InitPanelWindow(CG_Overlapped* lpPanel, GraphNode* lpNode)
{
    // Set without a presence test, unlike the list's borders: a measure missing from the node
    // becomes 0. Resize comes after the last of them, so that one pass sees the whole set.
    lpPanel->SetTitleHeight(IntAsFloat(lpNode, L"title_height"));
    lpPanel->SetStatusHeight(IntAsFloat(lpNode, L"status_height"));
    lpPanel->SetClientBorderX(IntAsFloat(lpNode, L"hor_border"));
    lpPanel->SetClientBorderY(IntAsFloat(lpNode, L"vert_border"));
    lpPanel->SetControlButtonWidth(IntAsFloat(lpNode, L"control_btn_width"));
    lpPanel->SetControlButtonBorder(IntAsFloat(lpNode, L"control_btn_border"));
    lpPanel->SetStatusButtonWidth(IntAsFloat(lpNode, L"size_btn_width"));
    lpPanel->Resize();
    CG_Window* const kParts[] = {lpPanel->GetTitleButton(), lpPanel->GetControlButton(), lpPanel->GetClientWindow(),
                                 lpPanel->GetStatusButton(), lpPanel->GetSizeButton()};
    const wchar_t* const kNames[] = {L"title_state", L"control_state", L"client_state", L"status_state",
                                     L"size_state"};
    // kParts and kNames are paired by index, and 5 is the length of both; a new part needs an
    // entry in each and a new count.
    for (unsigned long i = 0; i < 5; ++i)
    {
        const wchar_t* lpPath = String(lpNode, kNames[i]);
        if (kParts[i] && lpPath && *lpPath)
            GiveLayout(kParts[i], lpPath);
    }
    if (Argument(lpNode, L"title") && lpPanel->GetTitleButton())
        SetCaption(lpPanel->GetTitleButton()->GetName(), String(lpNode, L"title"), 1);
    return Res_Ok;
}

Result CG_Renderer::_InitCommonValues(Graph* lpGraph, GraphNode* lpNode, CG_Window* lpControl, unsigned long dwNode)
{
    lpControl->SetPosition(IntAsFloat(lpNode, L"x"), IntAsFloat(lpNode, L"y"), IntAsFloat(lpNode, L"width"),
                           IntAsFloat(lpNode, L"height"));
    if (const wchar_t* lpName = String(lpNode, L"name"))
        lpControl->GetControlName()->Write(L"%s", lpName);
    const wchar_t* lpState = String(lpNode, L"state");
    if (lpState && *lpState)
        GiveLayout(lpControl, lpState);
    for (unsigned long i = 0; i < lpGraph->GetNumItems(); ++i)
    {
        GraphNode* lpOther = lpGraph->GetNode(i);
        unsigned long dwTarget = CoreGraph::EmptyLink;
        // Looks at link 0 alone, where BuildChildren goes through every link. If two such nodes
        // target the same control, both are applied in node order and the later one wins where
        // they set the same value.
        if (i == dwNode || !lpOther || lpOther->GetLink(0, &dwTarget, nullptr) != Res_Ok || dwTarget != dwNode)
            continue;
        if (Is(lpOther, L"Tooltip"))
        {
            if (CSys_Argument* lpID = Argument(lpOther, L"id"))
                lpControl->SetToolTipID(static_cast<unsigned long>(lpID->GetInt()));
            if (Argument(lpOther, L"text") && lpLanguage)
            {
                const wchar_t* lpKey = String(lpOther, L"text");
                lpControl->SetToolTipText(lpKey ? lpLanguage->GetText(lpKey)->Get() : L"");
            }
        }
        else if (Is(lpOther, L"Client Area"))
        {
            if (Argument(lpOther, L"border_left"))
                lpControl->SetClientLeftBorder(IntAsFloat(lpOther, L"border_left"));
            if (Argument(lpOther, L"border_right"))
                lpControl->SetClientRightBorder(IntAsFloat(lpOther, L"border_right"));
            if (Argument(lpOther, L"border_top"))
                lpControl->SetClientTopBorder(IntAsFloat(lpOther, L"border_top"));
            if (Argument(lpOther, L"border_bottom"))
                lpControl->SetClientBottomBorder(IntAsFloat(lpOther, L"border_bottom"));
        }
    }
    return Res_Ok;
}
