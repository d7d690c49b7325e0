// The four graph pages of the creature designer: their workspaces and the
// logic page's reference grid, the page messages, the icons drawn on design
// nodes and the icon menus, dropped files, the upgrade of animation nodes and
// "Generate Bones".
#include "plugin_creature_system.h"

#include "core_file_report.h"
#include "core_file_system.h"
#include "core_gui_grid.h"
#include "core_gui_popupmenu.h"
#include "core_gui_theme.h"
#include "core_gui_window.h"
#include "core_system_loglevels.h"
#include "kyr_editor_plugin_pages.h"
#include "ulmex_kyr_database_itemtemplate.h"

#include <shellapi.h>

#include <cwchar>

namespace
{
// Builds the four graph pages and answers what the user does on them. Window messages run from the
// free functions through the MessageLoop methods into OnGraphPageMessage, which lays out,
// rebuilds, opens icon menus or takes drops. A dropped file is reduced to a path inside the
// working folder, sorted by extension, and ends as a loaded creature or as a node made from a
// workspace template. Icons are painted over design nodes by a render callback. lpWorkspaces,
// filled by BuildGraphPage and indexed by page number, is shared by these paths and may hold null,
// which they check for.
const wchar_t* const kTemplates[CPluginSystem::NumGraphPages] = {
    L"plugins\\plugin_creature\\nwinitdata_design.nwscript",
    L"plugins\\plugin_creature\\nwinitdata_logic.nwscript",
    L"plugins\\plugin_creature\\nwinitdata_animtree.nwscript",
    L"plugins\\plugin_creature\\nwinitdata_destructiontree.nwscript",
};
const wchar_t* const ItemAtlasFile = L"textures\\kyr\\items.tga";

// The logic page's reference rows: state, condition, action.
const wchar_t* const kLogicRows[10][3] = {
    {L"Idle", L"If Frightened", L"Set State: Retreating"},
    {L"", L"Should Advance Toward Target", L"Set State: Advancing"},
    {L"", L"If Attack On Player Possible", L"Set State: Attacking"},
    {L"", L"If Attack On Monster Possible", L"Set State: Attacking"},
    {L"", L"If Enemy Visible", L"Set State: Advancing"},
    {L"Advancing", L"If Reached Destination", L"Set State: Idle"},
    {L"Retreating", L"", L""},
    {L"Dying", L"", L""},
    {L"Attacking", L"If Attack Not Possible", L"Set State: Idle"},
    {L"", L"If Attack Finished", L"Set State: Idle"},
};

CPluginSystem* SystemOf(void* lpData) { return static_cast<CPluginSystem*>(lpData); }

Result DesignMessages(HWND h, unsigned int m, unsigned long long w, long long l, void* lpData)
{
    return lpData ? SystemOf(lpData)->MessageLoop_CreatureDesign(h, m, w, l) : Res_Error;
}
Result LogicMessages(HWND h, unsigned int m, unsigned long long w, long long l, void* lpData)
{
    return lpData ? SystemOf(lpData)->MessageLoop_CreatureLogic(h, m, w, l) : Res_Error;
}
Result AnimTreeMessages(HWND h, unsigned int m, unsigned long long w, long long l, void* lpData)
{
    return lpData ? SystemOf(lpData)->MessageLoop_CreatureAnimTree(h, m, w, l) : Res_Error;
}
Result DestructionMessages(HWND h, unsigned int m, unsigned long long w, long long l, void* lpData)
{
    return lpData ? SystemOf(lpData)->MessageLoop_CreatureDestructionTree(h, m, w, l) : Res_Error;
}
// Indexed by page number, as kTemplates is: the order must follow the Page_ constants.
const GuiMessageFunction kPageFunctions[CPluginSystem::NumGraphPages] = {DesignMessages, LogicMessages,
                                                                          AnimTreeMessages, DestructionMessages};

Result WorkspaceDrawing(CGui_Theme* lpTheme, int x, int y, int iWidth, int iHeight, void* lpData)
{
    return SystemOf(lpData)->NodeWorkspaceRenderCallback(lpTheme, x, y, iWidth, iHeight);
}

int NameIs(CSys_DataNode* lpNode, const wchar_t* lpName)
{
    return lpNode && std::wcscmp(lpNode->GetName()->Get(), lpName) == 0;
}

// The int argument's value, or 0x80000000 when the node has no int of that name.
int IntArgument(CSys_DataNode* lpNode, const wchar_t* lpName, int* lpValue)
{
    // The value is written only when 1 is returned. On 0, for a missing argument or one of another
    // type, the caller's variable keeps what it had.
    CSys_Argument* a = lpNode->GetDataByName(lpName, 0);
    if (!a || a->GetType() != CSys_ArgumentData::Type_Int)
        return 0;
    *lpValue = a->GetInt();
    return 1;
}

int IconInRange(int i) { return i >= 0 && i < static_cast<int>(CPluginSystem::NumIcons); }

const wchar_t* Extension(const wchar_t* lpPath)
{
    // The dot must come after the last backslash: a.b\file has no extension. The result keeps its
    // dot and its case, so .WAV will not equal .wav.
    const wchar_t* lpDot = std::wcsrchr(lpPath, L'.');
    const wchar_t* lpSlash = std::wcsrchr(lpPath, L'\\');
    return lpDot && (!lpSlash || lpDot > lpSlash) ? lpDot : L"";
}

// A node of the last template of that title added at the window point;
// null without a workspace, without such a template or when none was added.
CPluginSystem::GraphNode* AddTemplateNode(CGui_NodeWorkspace* w, const wchar_t* lpTitle, int x, int y, int bExtruded)
{
    if (!w)
        return nullptr;
    unsigned long dwTemplate = 0xFFFFFFFF;
    for (unsigned long i = 0; i < w->GetFragment()->GetNumItems(); ++i)
        if (std::wcscmp(w->GetFragment()->Get(i)->kTitle.Get(), lpTitle) == 0)
            dwTemplate = i;
    // New nodes are expected at the end of the graph, so the old count is the new node's index:
    // with 12 nodes before, it is node 12. An unchanged count means nothing was added, even when
    // the call reported success.
    const unsigned long dwBefore = w->GetGraph()->GetNumItems();
    if (dwTemplate == 0xFFFFFFFF || w->AddFragmentToNodeWorkspace(dwTemplate, x, y, bExtruded) != Res_Ok ||
        w->GetGraph()->GetNumItems() == dwBefore)
        return nullptr;
    return w->GetGraph()->GetNode(dwBefore);
}

// Carries the target system and the next free place from one AddBone call to the next, as Parse
// passes on a single user pointer.
struct SBoneCursor
{
    CPluginSystem* lpSystem;
    int x, y;
};

Result AddBone(DWORD dwCode, CEngine_EntityManager::CEM_EntityNode* lpNode, void* lpUser)
{
    SBoneCursor& c = *static_cast<SBoneCursor*>(lpUser);
    if (dwCode != CEngine_EntityManager::Code_Entity || !lpNode || !lpNode->GetName() || !lpNode->GetName()[0])
        return Res_Ok;
    c.lpSystem->AddDetachablePartNode(lpNode->GetName(), c.x, c.y);
    c.y += 100;
    // Starting at y = 20, a column holds six nodes, 20 to 520; the next y, 620, is past 600, so
    // the seventh goes to the top of a column 260 further right.
    if (c.y > 600)
    {
        c.x += 260;
        c.y = 20;
    }
    return Res_Ok;
}
} // namespace

// ---------------------------------------------------------------------------
// Building the pages

Result CPluginSystem::BuildGraphPage(CGui_Window* lpPage, unsigned long dwPage)
{
    lpPage->SetMessageFunction(kPageFunctions[dwPage], this);
    CGui_NodeWorkspace* w = lpPage->AddNodeWorkspace(Control_Workspace, WorkspaceFlags, 0);
    lpWorkspaces[dwPage] = w;
    if (w)
    {
        w->SetTextColor(CMath_Color(0.0f, 0.0f, 0.0f, 1.0f));
        w->SetBackColor(CMath_Color(13356498));
        w->SetLeftIcon(407);
        w->SetRightIcon(408);
        // Icons are drawn on design nodes alone. The callback gets this as its data and does not
        // test it for null.
        if (dwPage == Page_Design)
            w->SetRenderCallback(WorkspaceDrawing, this);
        w->LoadInitDataFromFile(kTemplates[dwPage]);
    }
    if (dwPage == Page_Logic)
        BuildLogicGrid(lpPage);
    // Comes last, when the controls to be laid out exist.
    lpPage->Resize();
    return Res_Ok;
}

Result CPluginSystem::BuildLogicGrid(CGui_Window* lpPage)
{
    CGui_Grid* lpGrid = lpPage->AddGrid(Control_Grid, GridFlags, 0);
    if (!lpGrid)
        return Res_Ok;
    lpGrid->SetTextColor(CMath_Color(0.0f, 0.0f, 0.0f, 1.0f));
    lpGrid->SetBackColor(CMath_Color(15261603));
    lpGrid->SetLeftOffset(32);
    lpGrid->AddColumn(131, L"state", 260);
    lpGrid->AddColumn(132, L"condition", 420);
    lpGrid->AddColumn(133, L"action", 440);
    for (const auto& kRow : kLogicRows)
    {
        CGui_Grid::SRow* lpRow = lpGrid->AddRow();
        // Empty texts get a cell too; without them a later text of the row would slide into the
        // wrong column.
        for (unsigned long c = 0; lpRow && c < 3; ++c)
            if (CGui_Grid::SCell* lpCell = lpRow->kCells.Add())
                lpCell->kText.Write(L"%s", kRow[c]);
    }
    return Res_Ok;
}

Result CPluginSystem::InitWindow_CreatureDesign(CGui_Window* p) { return BuildGraphPage(p, Page_Design); }
Result CPluginSystem::InitWindow_CreatureLogic(CGui_Window* p) { return BuildGraphPage(p, Page_Logic); }
Result CPluginSystem::InitWindow_CreatureAnimTree(CGui_Window* p) { return BuildGraphPage(p, Page_AnimTree); }
Result CPluginSystem::InitWindow_CreatureDestructionTree(CGui_Window* p)
{
    return BuildGraphPage(p, Page_DestructionTree);
}

Result CPluginSystem::LayoutGraphPage(CGui_Window* lpPage, unsigned long dwPage)
{
    return FitPageToControl(lpPage, dwPage == Page_Logic ? Control_Grid : Control_Workspace);
}

// ---------------------------------------------------------------------------
// Page messages

// The messages every graph page shares: its layout, a change (its own tree
// rebuilt; the logic page rebuilds nothing), an activated node, dropped
// files; the design page also takes the icon arguments.
Result CPluginSystem::OnGraphPageMessage(unsigned long dwPage, HWND hWnd, unsigned int uMessage,
                                         unsigned long long wParam, long long lParam)
{
    CGui_Window* lpPage = CGui_Window::GetWindowFromHwnd(hWnd);
    if (!lpPage)
        return Res_Error;
    // Menu and drop messages return Res_Error even after they were acted on, as unknown messages
    // do; a change or activation accepted here returns Res_Ok.
    switch (uMessage)
    {
        case WM_SIZE: return LayoutGraphPage(lpPage, dwPage);
        case GWM_Changed:
            if (dwPage == Page_Logic)
                return Res_Ok;
            if (wParam != Control_Workspace)
                return Res_Error;
            RebuildTree(dwPage);
            UpdateCreature();
            return Res_Ok;
        case GWM_NodeActivated: return Res_Ok;
        case GWM_NodeMenu:
            if (dwPage == Page_Design && wParam == Control_Workspace)
                OnIconArgument(lpPage, lParam);
            return Res_Error;
        case GWM_Dropped:
            if (dwPage != Page_Logic && wParam == Control_Workspace)
                OnDrop(dwPage, reinterpret_cast<HDROP>(lParam));
            return Res_Error;
        default: return Res_Error;
    }
}

Result CPluginSystem::MessageLoop_CreatureDesign(HWND h, unsigned int m, unsigned long long w, long long l)
{
    return OnGraphPageMessage(Page_Design, h, m, w, l);
}

Result CPluginSystem::MessageLoop_CreatureLogic(HWND h, unsigned int m, unsigned long long w, long long l)
{
    return OnGraphPageMessage(Page_Logic, h, m, w, l);
}

Result CPluginSystem::MessageLoop_CreatureAnimTree(HWND h, unsigned int m, unsigned long long w, long long l)
{
    return OnGraphPageMessage(Page_AnimTree, h, m, w, l);
}

Result CPluginSystem::MessageLoop_CreatureDestructionTree(HWND h, unsigned int m, unsigned long long w, long long l)
{
    return OnGraphPageMessage(Page_DestructionTree, h, m, w, l);
}

// ---------------------------------------------------------------------------
// Dropped files

int CPluginSystem::GetDroppedPath(HDROP hDrop, CSys_String& kPath)
{
    // Index 0xFFFFFFFF asks for the number of dropped files. Of several files the first, index 0,
    // is used and the rest are ignored.
    if (!hDrop || DragQueryFileW(hDrop, 0xFFFFFFFF, nullptr, 0) == 0)
        return 0;
    wchar_t szFile[PathSize] = L"", szFolder[PathSize] = L"";
    if (DragQueryFileW(hDrop, 0, szFile, PathSize) == 0 || !GetCurrentDirectoryW(PathSize, szFolder))
        return 0;
    szFile[PathSize - 1] = 0;
    // Paths are kept relative to the working folder: with C:\game as that folder,
    // C:\game\sounds\a.wav becomes sounds\a.wav. For a file outside it, kPath is left unwritten.
    const wchar_t* lpInside = CFile_System::GetPathInFolder(szFile, szFolder);
    if (!lpInside || !*lpInside)
    {
        FileReport(Log_Warning, L"Creature Designer: dropped file outside the working folder ignored");
        return 0;
    }
    kPath.Write(L"%s", lpInside);
    return 1;
}

unsigned long CPluginSystem::GetDropAction(unsigned long dwPage, const wchar_t* lpPath)
{
    // A null path counts as having no extension. The comparisons below are exact, so an extension
    // in upper case is turned away.
    const wchar_t* e = lpPath ? Extension(lpPath) : L"";
    const int bCreature = std::wcscmp(e, L".creature") == 0;
    switch (dwPage)
    {
        case Page_Design: return bCreature ? Drop_Creature : Drop_None;
        case Page_AnimTree:
            if (std::wcscmp(e, L".animation") == 0)
                return Drop_Animation;
            if (std::wcscmp(e, L".wav") == 0)
                return Drop_Sound;
            return bCreature ? Drop_Creature : Drop_None;
        case Page_DestructionTree: return std::wcscmp(e, L".entity") == 0 ? Drop_Entity : Drop_None;
        default: return Drop_None;
    }
}

Result CPluginSystem::OnDrop(unsigned long dwPage, HDROP hDrop)
{
    CSys_String kPath;
    if (!GetDroppedPath(hDrop, kPath))
        return Res_Ok;
    switch (GetDropAction(dwPage, kPath.Get()))
    {
        case Drop_Creature:
            // A creature dropped on the animation page goes the same way as one on the design
            // page: it is loaded as a whole, provided the design workspace exists. The result of
            // loading is not passed on.
            if (lpWorkspaces[Page_Design])
                LoadCreatureFile(kPath.Get(), 0);
            return Res_Ok;
        case Drop_Animation: return AddAnimationNode(kPath.Get());
        case Drop_Sound: return AddSoundNode(kPath.Get());
        case Drop_Entity: return AddEntityNode(kPath.Get());
        default: return Res_Ok;
    }
}

// ---------------------------------------------------------------------------
// Nodes added and upgraded

Result CPluginSystem::AddPathNode(unsigned long dwPage, const wchar_t* lpTitle, const wchar_t* lpArgument,
                                  const wchar_t* lpPath)
{
    CGui_NodeWorkspace* w = GetWorkspace(dwPage);
    GraphNode* lpNode = AddTemplateNode(w, lpTitle, 300, 100, 0);
    if (!lpNode)
        return Res_Error;
    // The 1 asks for the argument to be made when the template lacks it. w needs no test of its
    // own, since AddTemplateNode returns null for a null workspace.
    if (CSys_Argument* a = lpNode->GetDataByName(lpArgument, 1))
        a->SetString(lpPath);
    w->ForceRedraw();
    return Res_Ok;
}

Result CPluginSystem::AddAnimationNode(const wchar_t* p) { return AddPathNode(Page_AnimTree, L"Animation", L"animation", p); }
Result CPluginSystem::AddSoundNode(const wchar_t* p) { return AddPathNode(Page_AnimTree, L"Sound", L"sound", p); }
Result CPluginSystem::AddEntityNode(const wchar_t* p) { return AddPathNode(Page_DestructionTree, L"Entity", L"entity", p); }

Result CPluginSystem::AddDetachablePartNode(const wchar_t* lpName, int x, int y)
{
    CGui_NodeWorkspace* w = lpWorkspaces[Page_DestructionTree];
    GraphNode* lpNode = AddTemplateNode(w, L"Detachable Part", x, y, 1);
    if (!lpNode)
        return Res_Error;
    if (CSys_Argument* a = lpNode->GetDataByName(L"entity", 1))
        a->SetString(lpName);
    if (CSys_Argument* a = lpNode->GetDataByName(L"type", 1))
        a->SetInt(0);
    w->ForceRedraw();
    return Res_Ok;
}

Result CPluginSystem::AddDetachableParts()
{
    // One cursor serves all roots, so the parts of a second root go on where the first stopped.
    // The names come from the preview entity: without one nothing is added, and a repeated run
    // adds the parts again.
    SBoneCursor c = {this, 20, 20};
    for (CLevel::EntityNode* lpRoot = Level.GetEntity(); lpRoot; lpRoot = lpRoot->lpNext)
        lpRoot->Parse(&AddBone, &c);
    return Res_Ok;
}

Result CPluginSystem::UpdateAnimationNodes(Graph* lpGraph)
{
    for (unsigned long i = 0; lpGraph && i < lpGraph->GetNumItems(); ++i)
    {
        GraphNode* lpNode = lpGraph->GetNode(i);
        if (!NameIs(lpNode, L"Animation"))
            continue;
        // Fills the node up to two links: none or one becomes two, three stay three. As the two
        // arguments below are removed only when found, running this again on the same graph
        // changes nothing more.
        while (lpNode->GetNumItems() < 2)
            lpNode->AddLink(0xFFFFFFFF, 0xFFFFFFFF, 0);
        if (lpNode->GetDataByName(L"sound", 0))
            lpNode->DeleteDataByName(L"sound");
        if (lpNode->GetDataByName(L"percentage", 0))
            lpNode->DeleteDataByName(L"percentage");
    }
    CGui_NodeWorkspace* w = lpWorkspaces[Page_AnimTree];
    // The render caches belong to the graph shown on the page, so another graph has nothing to
    // recalculate. Every node is done, as the loop above does not record which ones it changed.
    if (w && lpGraph == w->GetGraph())
        for (unsigned long i = 0; i < lpGraph->GetNumItems(); ++i)
            w->CalculateNodeRenderCache(i);
    return Res_Ok;
}

// ---------------------------------------------------------------------------
// Icons

Result CPluginSystem::_Design_AddNodeArgumentParameters()
{
    CGui_NodeWorkspace* w = lpWorkspaces[Page_Design];
    if (!w)
        return Res_Ok;
    Graph* g = w->GetGraph();
    for (unsigned long i = 0; i < g->GetNumItems(); ++i)
    {
        GraphNode* lpNode = g->GetNode(i);
        // The node and argument names must stay in step with GetNodeIcon and OnIconArgument, which
        // test for the same pairs. Other nodes give null and are skipped.
        const wchar_t* lpArgument = NameIs(lpNode, L"Creature Effects") ? L"effect_icon"
                                    : NameIs(lpNode, L"Special Attack") ? L"attack_icon"
                                                                        : nullptr;
        if (CSys_Argument* a = lpArgument ? lpNode->GetDataByName(lpArgument, 0) : nullptr)
            a->SetUserParam(IconUserParam);
    }
    w->ForceRedraw();
    return Res_Ok;
}

int CPluginSystem::GetNodeIcon(GraphNode* lpNode)
{
    // -1 stands for no icon throughout. The range test protects the source position in the icon
    // sheet that is worked out from this number.
    int i = -1;
    if (!lpNode)
        return -1;
    if (NameIs(lpNode, L"Creature Effects"))
        return IntArgument(lpNode, L"effect_icon", &i) && IconInRange(i) ? i : -1;
    if (NameIs(lpNode, L"Special Attack"))
        return IntArgument(lpNode, L"attack_icon", &i) && IconInRange(i) ? i : -1;
    // For item nodes the icon comes from the rules, not from the node: type picks the category and
    // variation the item in it.
    int t = 0, v = 0;
    if (!NameIs(lpNode, L"Item") || !IntArgument(lpNode, L"type", &t) || !IntArgument(lpNode, L"variation", &v))
        return -1;
    TPArray<CDataBase_ItemCategory>& kCategories = Rules.GetBasicItemTemplate();
    // Must precede Get: t has to lie within both the fixed limit and the categories present, and v
    // must not be negative. The upper end of v is left to GetVariation, whose null is checked
    // next.
    if (t < 0 || t >= static_cast<int>(MaxItemCategories) || t >= static_cast<int>(kCategories.GetNumItems()) || v < 0)
        return -1;
    CDataBase_ItemCategory::CItem* lpItem = kCategories.Get(static_cast<unsigned long>(t))->GetVariation(v);
    if (!lpItem || lpItem->wIcon == 0xFFFF)
        return -1;
    return IconInRange(lpItem->wIcon) ? lpItem->wIcon : -1;
}

Result CPluginSystem::NodeWorkspaceRenderCallback(CGui_Theme* lpTheme, int, int, int, int)
{
    CGui_NodeWorkspace* w = lpWorkspaces[Page_Design];
    HDC hDC = lpTheme ? lpTheme->GetBackDC() : nullptr;
    if (!hDC || !w || !hMemoryDC || !NodeIcons.GetHandle())
        return Res_Ok;
    // SaveDC gives 0 on failure. Then nothing is drawn, because the transform set below could not
    // be taken back from the theme's drawing context.
    const int iSaved = SaveDC(hDC);
    if (!iSaved)
        return Res_Ok;
    // From here on the context works in workspace coordinates, so the cached node positions can be
    // used as they are.
    w->SetGraphicsTransform(hDC, w->GetWidth(), w->GetHeight());
    Graph* g = w->GetGraph();
    for (unsigned long i = 0; i < g->GetNumItems(); ++i)
    {
        const CGui_NodeWorkspace::CNodeRenderCache* c = w->GetNodeRenderCache(i);
        const int iIcon = GetNodeIcon(g->GetNode(i));
        if (!c || iIcon < 0)
            continue;
        // Column is the remainder and row the quotient: on a sheet of 8 columns, icon 19 would lie
        // in column 3 of row 2, both counted from 0.
        const int sx = (iIcon % NodeIconColumns) * IconSize, sy = (iIcon / NodeIconColumns) * IconSize;
        HBITMAP hPrevious = NodeIcons.Activate(hMemoryDC);
        // Placed from the node's lower right corner: x = 100 and width 200 give 226. Source and
        // target have the same size, so any scaling comes from the transform.
        StretchBlt(hDC, c->x + c->iWidth - 74, c->y + c->iHeight - 78, IconSize, IconSize, hMemoryDC, sx, sy, IconSize,
                   IconSize, SRCCOPY);
        NodeIcons.Deactivate(hMemoryDC, hPrevious);
    }
    RestoreDC(hDC, iSaved);
    return Res_Ok;
}

int CPluginSystem::OpenIconMenu(CGui_Window* lpOwner, const wchar_t* lpTitle)
{
    // Counted from the bitmap's own width, apart from NodeIconColumns. A bitmap narrower than one
    // icon gives 0, which would be a division by zero below.
    const unsigned long dwColumns = MenuIcons.GetWidth() / IconSize;
    if (dwColumns == 0)
    {
        FileReport(Log_Error, L"Creature Designer: no icons in \"%s\": the icon menu stays shut", ItemAtlasFile);
        return -1;
    }
    CGui_PopupMenu kMenu;
    if (!lpOwner || kMenu.Create(lpOwner, lpTitle) != Res_Ok)
        return -1;
    for (unsigned long k = 0; k < NumIcons / NumIconsPerMenu; ++k)
    {
        wchar_t szTitle[64];
        _snwprintf(szTitle, 64, L"Icons %d-%d", static_cast<int>(k * 64), static_cast<int>(k * 64 + 63));
        szTitle[63] = 0;
        HMENU hSub = nullptr;
        // Submenu ids start at NumIcons, above the icon numbers, so they cannot be taken for a
        // choice. If hSub stays null, the icons of this submenu are skipped.
        kMenu.AddItem(szTitle, nullptr, NumIcons + k, 0xFFFFFFFF, GPM_SubMenu, hSub);
        for (unsigned long j = 0; hSub && j < NumIconsPerMenu; ++j)
        {
            const unsigned long i = k * NumIconsPerMenu + j;
            // The item id is the icon number itself, which is what the result of Open is compared
            // with. A new column begins at j = 8, 16 and so on, giving columns of eight; j = 0
            // needs no break.
            kMenu.AddBitmap(&MenuIcons, (i % dwColumns) * IconSize, (i / dwColumns) * IconSize, IconSize, IconSize, i,
                            j > 0 && j % 8 == 0 ? GPM_NewColumn : 0, hSub);
        }
    }
    POINT kCursor = {0, 0};
    GetCursorPos(&kCursor);
    const unsigned long dwChosen =
        kMenu.Open(static_cast<unsigned long>(kCursor.x), static_cast<unsigned long>(kCursor.y), 2);
    kMenu.Destroy();
    // An answer outside the icon numbers becomes -1, which the caller takes as no choice.
    return dwChosen < NumIcons ? static_cast<int>(dwChosen) : -1;
}

Result CPluginSystem::OnIconArgument(CGui_Window* lpPage, long long lParam)
{
    auto* lpInfo = reinterpret_cast<CGui_NodeWorkspace::SNodeWorkspacePanelClickInfo*>(lParam);
    if (!lpInfo || !lpInfo->lpNode || !lpInfo->lpArgument)
        return Res_Ok;
    const wchar_t* lpArgument = lpInfo->lpArgument->GetName();
    const wchar_t* lpTitle = nullptr;
    if (NameIs(lpInfo->lpNode, L"Creature Effects") && std::wcscmp(lpArgument, L"effect_icon") == 0)
        lpTitle = L"CREATURE EFFECTS ICONS MENU";
    else if (NameIs(lpInfo->lpNode, L"Special Attack") && std::wcscmp(lpArgument, L"attack_icon") == 0)
        lpTitle = L"SPECIAL ATTACK ICONS MENU";
    if (!lpTitle)
        return Res_Ok;
    const int iChosen = OpenIconMenu(lpPage, lpTitle);
    // The menu has run in between, so lpInfo must stay valid until here. With no choice made the
    // argument keeps its value; icon 0 is a valid choice, hence the test for >= 0.
    if (iChosen >= 0)
        lpInfo->lpArgument->SetInt(iChosen);
    return Res_Ok;
}
