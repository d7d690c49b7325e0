// The right-hand pages of the "Entity Management" tab, for finding
// entities: "Entity Tree" (every ".entity" file under "entities"; a right
// click on a file loads it as the composite to place), "Search Entities"
// (the tree's paths holding a text) and "Entity Statistics" (one row per
// composite file of the level with its instance count, and camera moves to
// its instances).
//
// Sections: helpers; the Entity Tree page; the Search Entities page; the
// Entity Statistics page and the level editor's statistics grid.
#include <windows.h>

#include <cwchar>
#include <string>
#include <vector>

#include "core_file_virtualmemory.h"
#include "core_gui_button.h"
#include "core_gui_edit.h"
#include "core_gui_grid.h"
#include "core_gui_popupmenu.h"
#include "core_gui_treeex.h"
#include "core_gui_window.h"
#include "plugin_world.h" // the pages are members of the shell's system object
#include "plugin_world_leveleditor.h"
#include "ulmex_gui.h"
#include "core_system_text.h"
#include "ulmex_kyr_level.h"
#include "ulmex_kyr_level_entity.h"

namespace
{
// Fills a tree from the entity files on disk, searches that tree's paths, and counts a level's
// instances per composite file. The tree page stores its control in lpModelTree, and the search
// page walks that same tree instead of the disk, so it finds nothing to search until the tree page
// exists. A right-clicked key and a selected search row both end in LoadCompositeEntity followed
// by RenderModelPreview, with paths that leave out the root's name. The statistics grid stays
// hidden until RefreshEntityGrid fills it from the menu, and its selected row then gives the file
// for the camera move.
typedef CPluginSystem P;
typedef TTree<SGui_TreeData> EntityTree;
const unsigned long PageBack = 0xBEBEBE;
const unsigned long EntityIcon = 414;
const unsigned long StatisticsIcon = 560;
const unsigned long NoRow = 0xFFFFFFFF;
const size_t RootPart = 5; // "root\": the tree root's name and separator

// Control numbers count within one page, so Tree_ID, Search_Edit and Statistics_View can all be 0;
// each page has its own message function to tell them apart.
enum : unsigned long
{
    GuiClick = WM_USER + 100,
    GuiRightClick = WM_USER + 102,
    GuiChange = WM_USER + 106,
    Tree_ID = 0,
    Search_Edit = 0,
    Search_Grid = 1,
    Statistics_View = 0,
    Statistics_Second = 1,
    Statistics_Filler = 2,
    Statistics_Grid = 3,
};

// ---------------------------------------------------------------------------
// Helpers

#define BROWSE_ADAPTER(Name, Member)                                                                                   \
    Result Name(HWND hWnd, unsigned int uMessage, unsigned long long wParam, long long lParam, void* lpData)            \
    {                                                                                                                  \
        return lpData ? static_cast<P*>(lpData)->Member(hWnd, uMessage, wParam, lParam) : Res_Error;                  \
    }
// Each line makes a plain function that hands its messages to one member. lpData must be the
// system object the page's init method gave to SetMessageFunction; null gives Res_Error.
BROWSE_ADAPTER(TreeMessages, MessageLoop_Models_EntityTree)
BROWSE_ADAPTER(SearchMessages, MessageLoop_Models_SearchEntities)
BROWSE_ADAPTER(StatisticsMessages, MessageLoop_Models_EntityStatistics)
#undef BROWSE_ADAPTER

void Place(CGui_Window* lpPage, unsigned long dwID, int x, int y, int w, int h)
{
    // A control that could not be created is skipped, so the rest of the page is still laid out.
    if (CGui_Window* lpControl = lpPage->GetControl(dwID))
        lpControl->SetPosition(x, y, w, h);
}

// The look shared by the search and statistics grids; the caller adds the columns. Null when the
// grid could not be made, which both callers test for.
CGui_Grid* AddBrowseGrid(CGui_Window* lpPage, unsigned long dwID)
{
    CGui_Grid* lpGrid = lpPage->AddGrid(dwID, 0x1007901, 0);
    if (!lpGrid)
        return nullptr;
    lpGrid->SetBackColor(CMath_Color(0xFF000000));
    lpGrid->SetTextColor(CMath_Color(0xFFFFFFFF));
    lpGrid->SetRowHeight(20);
    lpGrid->SetLeftOffset(0);
    lpGrid->SetRowRenderCallback(StandardGridRowRenderCallback, nullptr);
    return lpGrid;
}

// Cells are appended, so the order of the calls must follow the order of the columns.
void AddCell(CGui_Grid::SRow* lpRow, const wchar_t* lpText, unsigned long dwIcon)
{
    if (CGui_Grid::SCell* lpCell = lpRow->kCells.Add())
    {
        lpCell->kText = lpText;
        lpCell->dwIcon = dwIcon;
    }
}

void AddNumberCell(CGui_Grid::SRow* lpRow, unsigned long n, unsigned long dwIcon)
{
    // Room for the longest result of %d, which is 11 characters with its sign. _snwprintf does not
    // terminate a full buffer, hence the explicit end below.
    wchar_t sz[16];
    _snwprintf(sz, 16, L"%d", static_cast<int>(n));
    sz[15] = 0;
    AddCell(lpRow, sz, dwIcon);
}

// The ".entity" files of a walk as keys of the tree, the working folder
// taken off their folders. A walk reports the files of one folder one after
// another: the folder of the last key is kept, so that only a new folder is
// looked up through the tree.
class CEntityFiles : public CFile_TreeParser
{
public:
    // The tree is borrowed and must outlive this object; the working folder is kept as a copy.
    CEntityFiles(EntityTree* lpTree, const std::wstring& kWorking) : lpTree(lpTree), kWorking(kWorking) {}
    Result OnFile(const wchar_t* lpFolder, const wchar_t* lpName, const wchar_t* lpExtension, void*) override
    {
        // A file with another extension or a missing part is passed over with Res_Ok, not reported
        // as a failure.
        if (!lpFolder || !lpName || !lpExtension || !RecognizeString(L".entity", lpExtension))
            return Res_Ok;
        EntityTree::CTreeKey* lpKey = nullptr;
        // The quick way needs the same folder as last time and a name not yet in it; a repeated
        // name goes through CreateKey below.
        if (lpLast && kLast == lpFolder && !lpLast->FindKey(lpName))
            lpKey = lpLast->AppendKey(lpName);
        else
        {
            std::wstring kPath = std::wstring(lpFolder) + L"\\" + lpName;
            // Takes the working folder off without regard to case: with "C:\game\" the path
            // "C:\game\entities\a\x.entity" becomes "entities\a\x.entity". The size test makes
            // sure something is left, and a path that does not begin with the working folder stays
            // whole.
            if (!kWorking.empty() && kPath.size() > kWorking.size() &&
                _wcsnicmp(kPath.c_str(), kWorking.c_str(), kWorking.size()) == 0)
                kPath.erase(0, kWorking.size());
            lpKey = static_cast<EntityTree::CTreeKey*>(lpTree->CreateKey((L">" + kPath).c_str(), 1, nullptr));
            // After a failed creation this is null, which sends the next file through the full
            // path again.
            lpLast = lpKey ? lpKey->lpFolder : nullptr;
            // Kept as the walk gave it, before any shortening, because the next lpFolder is
            // compared with it directly.
            kLast = lpFolder;
        }
        if (lpKey)
            lpKey->iIcon = static_cast<int>(EntityIcon);
        return Res_Ok;
    }

private:
    EntityTree* lpTree;
    std::wstring kWorking;
    std::wstring kLast;                       // the folder of the last key, as the walk gave it
    EntityTree::CTreeFolder* lpLast = nullptr; // its tree folder
};

// The working folder with its separator.
std::wstring WorkingFolder()
{
    wchar_t sz[CFile_TreeParser::MaxPath];
    // The call returns 0 on failure and the needed size when the buffer is too small. Both give an
    // empty string, which makes CEntityFiles leave its paths unshortened.
    const DWORD n = GetCurrentDirectoryW(CFile_TreeParser::MaxPath, sz);
    if (!n || n >= CFile_TreeParser::MaxPath)
        return std::wstring();
    std::wstring k(sz, n);
    // A drive's root such as "C:\" already ends in the separator, other folders do not.
    if (k.back() != L'\\')
        k += L'\\';
    return k;
}

// A path built in place: a folder's path is kept while its keys' names are
// put after it one by one.
struct SPathBuffer
{
    // May move when Append grows it, so a pointer into it holds only until the next Append.
    std::vector<wchar_t> k = std::vector<wchar_t>(256);
    // "\" and the name at nAt, terminated; the new length.
    size_t Append(size_t nAt, const wchar_t* lpName)
    {
        const size_t n = lpName ? wcslen(lpName) : 0;
        // Two more than the name, for the separator and the terminator. With nAt 10 and a name of
        // 5 characters, 17 elements are needed and the new length is 16. Growing keeps the part
        // before nAt, which is the folder's path.
        if (k.size() < nAt + n + 2)
            k.resize((nAt + n + 2) * 2);
        k[nAt] = L'\\';
        wmemcpy(&k[nAt + 1], lpName ? lpName : L"", n);
        k[nAt + 1 + n] = 0;
        return nAt + 1 + n;
    }
};

// Every key of the tree, depth first, sub-folders before a folder's keys, to
// the visitor with the buffer holding its folder's path from the root
// ("root\\folder\\..."), that path's length, the key's name and whether it
// is the folder's first key.
template <class F> void WalkKeys(EntityTree::CTreeFolder* lpRoot, F fVisit)
{
    // One open folder of the walk: dwNext is the next sub-folder to enter, nLength the length of
    // this folder's path in the shared buffer.
    struct SLevel
    {
        EntityTree::CTreeFolder* lpFolder;
        unsigned long dwNext;
        size_t nLength;
    };
    SPathBuffer b;
    // Append puts a separator first, so "root" is written as "\root" with length 5; one less is
    // the length once that separator is gone.
    const size_t nRoot = b.Append(0, lpRoot->kName.Get()) - 1; // without the leading separator
    // Source and target overlap, which wmemmove allows. The extra element moves the terminator
    // along.
    wmemmove(&b.k[0], &b.k[1], nRoot + 1);
    std::vector<SLevel> kStack;
    kStack.push_back({lpRoot, 0, nRoot});
    while (!kStack.empty())
    {
        // This reference dies when push_back moves the stack's storage, so the loop goes round
        // right after a push and fetches it again.
        SLevel& l = kStack.back();
        if (l.dwNext < l.lpFolder->kSubFolders.GetNumItems())
        {
            // Advanced before the push, so that the walk goes on with the next sub-folder when
            // this one is done.
            EntityTree::CTreeFolder* lpSub = l.lpFolder->kSubFolders[l.dwNext++];
            // Writes over what the previous sub-folder left behind the parent's path.
            const size_t n = b.Append(l.nLength, lpSub->kName.Get());
            kStack.push_back({lpSub, 0, n});
            continue;
        }
        // Sub-folders write from nLength onward, so the first nLength characters still hold this
        // folder's path. A folder without keys causes no visit.
        for (unsigned long i = 0; i < l.lpFolder->kKeys.GetNumItems(); ++i)
            fVisit(b, l.nLength, l.lpFolder->kKeys[i]->kKeyName.Get(), i == 0);
        kStack.pop_back();
    }
}
} // namespace

// ---------------------------------------------------------------------------
// The Entity Tree page

Result CPluginSystem::InitWindow_Models_EntityTree(CGui_Window* lpPage)
{
    lpPage->SetBackColor(CMath_Color(PageBack));
    lpPage->SetMessageFunction(TreeMessages, this);
    if (CGui_TreeEx* lpTree = lpPage->AddTreeEx(Tree_ID, 0x1007901, 0))
    {
        lpTree->SetTextColor(CMath_Color(0xFF000000));
        lpTree->SetBackColor(CMath_Color(0xFFFFFF));
        // LoadTreeKey and UpdateGrid_Entity work on this pointer later.
        lpModelTree = lpTree;
        UpdateTree_Models(lpTree);
    }
    lpPage->Resize();
    return Res_Ok;
}

Result CPluginSystem::UpdateTree_Models(CGui_Window* lpWindow)
{
    // The cast also turns a null window into Res_Error.
    CGui_TreeEx* lpTree = dynamic_cast<CGui_TreeEx*>(lpWindow);
    if (!lpTree)
        return Res_Error;
    EntityTree* t = lpTree->GetTree();
    t->DeleteAll();
    // Made after the tree is emptied and used for one walk, because it remembers a folder of the
    // tree between files.
    CEntityFiles kFiles(t, WorkingFolder());
    unsigned long dwCount = 0;
    kFiles.StartParsing(L"entities", CFile_TreeParser::Flag_Files, &dwCount, nullptr);
    lpTree->ModifyTreeFlags(GTF_Collapsed, 1, 1, 0);
    lpTree->SetSelectedItems(0, 0, nullptr);
    lpTree->Resize();
    return Res_Ok;
}

// The key of a click (folders joined with "\" and the key's name); a
// folder or a miss loads nothing.
Result CPluginSystem::LoadTreeKey(const void* lpData)
{
    const SGui_TreeClickInfoEx* lpClick = static_cast<const SGui_TreeClickInfoEx*>(lpData);
    CGui_TreeEx* lpTree = dynamic_cast<CGui_TreeEx*>(lpModelTree);
    // The path is checked in full here, since the loop below follows its indices without tests.
    // The depth is held to GUI_TreePathLength before GetKey reads the path.
    if (!lpTree || !lpClick || lpClick->dwKind != SGui_TreeClickInfoEx::KindKey || !lpClick->dwDepth ||
        lpClick->dwDepth > GUI_TreePathLength || !lpTree->GetKey(lpClick->dwDepth, lpClick->dwPath))
        return Res_Error;
    EntityTree::CTreeFolder* f = lpTree->GetTree()->GetRootFolder();
    std::wstring kPath;
    // All indices but the last choose sub-folders and the last chooses the key: {0, 2, 5} with
    // depth 3 means sub-folder 0, its sub-folder 2, then key 5. With depth 1 the loop does not run
    // and the key lies in the root.
    for (unsigned long i = 0; i + 1 < lpClick->dwDepth; ++i)
    {
        f = f->kSubFolders[lpClick->dwPath[i]];
        // The root's own name is left out, which gives the same form of path as the search grid.
        kPath += f->kName.Get() ? f->kName.Get() : L"";
        kPath += L"\\";
    }
    EntityTree::CTreeKey* lpKey = f->kKeys[lpClick->dwPath[lpClick->dwDepth - 1]];
    kPath += lpKey->kKeyName.Get() ? lpKey->kKeyName.Get() : L"";
    GetWorld().GetLevelEditor()->LoadCompositeEntity(kPath.c_str());
    RenderModelPreview();
    return Res_Ok;
}

Result CPluginSystem::MessageLoop_Models_EntityTree(HWND hWnd, unsigned int uMessage, unsigned long long wParam,
                                                    long long lParam)
{
    CGui_Window* lpPage = CGui_Window::GetWindowFromHwnd(hWnd);
    if (!lpPage)
        return Res_Error;
    if (uMessage == WM_SIZE)
    {
        Place(lpPage, Tree_ID, 2, 2, lpPage->GetWidth() - 4, lpPage->GetHeight() - 4);
        lpPage->Redraw();
        return Res_Ok;
    }
    // The result of the load is not used; the message is answered with Res_Error either way.
    if (uMessage == GuiRightClick && wParam == Tree_ID && lParam)
        LoadTreeKey(reinterpret_cast<const void*>(lParam));
    return Res_Error;
}

// ---------------------------------------------------------------------------
// The Search Entities page

Result CPluginSystem::InitWindow_Models_SearchEntities(CGui_Window* lpPage)
{
    lpPage->SetBackColor(CMath_Color(PageBack));
    lpPage->SetMessageFunction(SearchMessages, this);
    lpModelsSearch = lpPage;
    if (CGui_Edit* lpEdit = lpPage->AddEdit(Search_Edit, 0x100F801, 0))
    {
        lpEdit->SetTextColor(CMath_Color(0xFF800000));
        lpEdit->SetBackColor(CMath_Color(0xFFFFFF));
        lpEdit->GetEmptyString().Write(L"%s", L"Enter Part of the Entity Name...");
        lpEdit->SetEmptyColor(CMath_Color(0xBCBCBC));
    }
    if (CGui_Grid* lpGrid = AddBrowseGrid(lpPage, Search_Grid))
    {
        lpGrid->AddColumn(0xFFFFFFFF, L"id", 60);
        // Column 1 holds the path that a selection in this grid loads.
        lpGrid->AddColumn(0xFFFFFFFF, L"entity", 800);
    }
    lpPage->Resize();
    return Res_Ok;
}

// Refills the grid with the tree paths that contain lpText. The comparison is wcsstr, so upper and
// lower case matter. Without the text, the grid or the tree it returns Res_Error and leaves the
// old rows.
Result CPluginSystem::UpdateGrid_Entity(CGui_Window* lpPage, const wchar_t* lpText)
{
    CGui_Grid* lpGrid = lpPage ? dynamic_cast<CGui_Grid*>(lpPage->GetControl(Search_Grid)) : nullptr;
    CGui_TreeEx* lpTree = dynamic_cast<CGui_TreeEx*>(lpModelTree);
    if (!lpText || !lpGrid || !lpTree)
        return Res_Error;
    lpGrid->Clear();
    // Drops the old selection, whose row number would otherwise point into the new results.
    lpGrid->SetSelectedRow(NoRow);
    unsigned long dwRow = 0;
    const size_t nText = wcslen(lpText);
    const bool bSpans = wcschr(lpText, L'\\') != nullptr; // may run from the folder into the name
    // Lives outside the visitor because the answer found at a folder's first key serves its
    // remaining keys as well.
    bool bFolderHolds = false;
    WalkKeys(lpTree->GetTree()->GetRootFolder(), [&](SPathBuffer& b, size_t nFolder, const wchar_t* lpName,
                                                     bool bFirst) {
        // The folder's part is read once; without the text in it, a match
        // lies in the key's name, or (a text with a separator) ends there.
        if (bFirst)
        {
            const wchar_t c = b.k[nFolder];
            // Ends the string at the folder for a moment, so the search cannot run on into
            // characters left from a sub-folder.
            b.k[nFolder] = 0;
            // The search begins after "root\", so typing "root" does not match every path. Keys of
            // the root itself have no folder part: nFolder is then 4.
            bFolderHolds = nFolder > RootPart && wcsstr(&b.k[RootPart], lpText);
            b.k[nFolder] = c;
        }
        bool bMatch = bFolderHolds;
        if (!bMatch && !bSpans)
            bMatch = lpName && wcsstr(lpName, lpText);
        // The full path is put together just when it is shown or searched; otherwise n is 0 and
        // the test below drops the key.
        const size_t n = bMatch || bSpans ? b.Append(nFolder, lpName) : 0;
        if (!bMatch && bSpans)
        {
            // Starts at the earliest place from which a match can reach past the folder. For
            // "root\entities\a" (15 characters) and the text "a\x", 16 - 3 = 13, and the match is
            // found at 14. The comparison keeps the unsigned subtraction from wrapping when the
            // text is longer than the folder's path.
            const size_t nFrom = nFolder + 1 > nText ? nFolder + 1 - nText : 0;
            bMatch = wcsstr(&b.k[nFrom > RootPart ? nFrom : RootPart], lpText) != nullptr;
        }
        if (!bMatch || n < RootPart)
            return;
        // Taken after Append, which may have moved the buffer.
        const wchar_t* lpPath = &b.k[RootPart];
        if (CGui_Grid::SRow* lpRow = lpGrid->AddRow())
        {
            // Numbers the rows shown, not the keys visited, and moves on only when a row was
            // added.
            AddNumberCell(lpRow, dwRow++, EntityIcon);
            AddCell(lpRow, lpPath, EntityIcon);
        }
    });
    if (lpGrid->GetHwnd())
        ::SendMessageW(lpGrid->GetHwnd(), GuiChange, 0, 0); // the grid's scroll range, then its redraw
    return Res_Ok;
}

Result CPluginSystem::MessageLoop_Models_SearchEntities(HWND hWnd, unsigned int uMessage, unsigned long long wParam,
                                                        long long)
{
    CGui_Window* lpPage = CGui_Window::GetWindowFromHwnd(hWnd);
    if (!lpPage)
        return Res_Error;
    if (uMessage == WM_SIZE)
    {
        const int w = lpPage->GetWidth(), h = lpPage->GetHeight();
        Place(lpPage, Search_Edit, 2, 2, w - 4, 24);
        Place(lpPage, Search_Grid, 2, 28, w - 4, h - 30);
        lpPage->Redraw();
        return Res_Ok;
    }
    if (uMessage != GuiChange)
        return Res_Error;
    if (wParam == Search_Edit)
    {
        CGui_Edit* lpEdit = dynamic_cast<CGui_Edit*>(lpPage->GetControl(Search_Edit));
        // An empty edit keeps the last results in the grid.
        if (!lpEdit || !lpEdit->GetText()[0])
            return Res_Error;
        // A copy, because the edit is cleared further down.
        const std::wstring kText = lpEdit->GetText();
        UpdateGrid_Entity(lpPage, kText.c_str());
        SetFocus(nullptr);
        lpEdit->SetText(L"");
        lpEdit->Redraw();
    }
    else if (wParam == Search_Grid)
    {
        CGui_Grid* lpGrid = dynamic_cast<CGui_Grid*>(lpPage->GetControl(Search_Grid));
        const unsigned long dwRow = lpGrid ? lpGrid->GetSelectedRow() : NoRow;
        // NoRow is tested first and also stands for a missing grid, so the later conditions never
        // use a null lpGrid.
        if (dwRow != NoRow && dwRow < lpGrid->GetNumRows() && lpGrid->GetCell(1, dwRow))
        {
            GetWorld().GetLevelEditor()->LoadCompositeEntity(lpGrid->GetCell(1, dwRow));
            RenderModelPreview();
        }
    }
    return Res_Error;
}

// ---------------------------------------------------------------------------
// The Entity Statistics page

Result CPluginSystem::InitWindow_Models_EntityStatistics(CGui_Window* lpPage)
{
    lpPage->SetBackColor(CMath_Color(PageBack));
    lpPage->SetMessageFunction(StatisticsMessages, this);
    lpModelsStatistics = lpPage;
    const struct
    {
        unsigned long dwID;
        const wchar_t* lpCaption;
        unsigned long dwIcon;
    } kButtons[] = {{Statistics_View, L"View", 167}, {Statistics_Second, L"", 217}, {Statistics_Filler, L"", 0xFFFFFFFF}};
    for (const auto& b : kButtons)
        if (CGui_Button* lpButton = CEngine_Gui::AddFlaggedButton(lpPage, b.dwID, b.lpCaption, b.dwIcon, 0x1200001))
            lpButton->SetBackColor(CMath_Color(PageBack));
    lpEntityGrid = AddBrowseGrid(lpPage, Statistics_Grid);
    if (lpEntityGrid)
    {
        const struct
        {
            const wchar_t* lpCaption;
            unsigned long dwWidth;
        } kColumns[] = {{L"id", 60}, {L"entity", 600}, {L"instances", 140}, {L"scripted", 140}};
        for (const auto& c : kColumns)
            lpEntityGrid->AddColumn(0xFFFFFFFF, c.lpCaption, c.dwWidth);
        // Hidden while it has no data; RefreshEntityGrid shows it.
        if (lpEntityGrid->GetHwnd())
            ShowWindow(lpEntityGrid->GetHwnd(), SW_HIDE);
    }
    lpPage->Resize();
    return Res_Ok;
}

unsigned long CPluginSystem::GetEntityGridRow() const
{
    if (!lpEntityGrid)
        return NoRow;
    const unsigned long dwRow = lpEntityGrid->GetSelectedRow();
    // NoRow is the largest value and can never be below the row count, so one comparison covers
    // both no selection and a row that is gone.
    return dwRow < lpEntityGrid->GetNumRows() ? dwRow : NoRow;
}

Result CPluginSystem::OpenEntityViewMenu(CGui_Window* lpPage)
{
    CGui_Window* lpButton = lpPage->GetControl(Statistics_View);
    CGui_PopupMenu kMenu;
    if (!lpButton || kMenu.Create(lpPage, L"VIEW MENU") != Res_Ok)
        return Res_Error;
    kMenu.AddItem(L"Refresh Entity Statistics", nullptr, 0, 0xFFFFFFFF, 0);
    kMenu.AddSeparator();
    kMenu.AddItem(L"Move Camera To Selected Entity", nullptr, 1, 0xFFFFFFFF, 0);
    kMenu.AddItem(L"Move Camera To Previous Selected Entity", nullptr, 2, 0xFFFFFFFF, 0);
    kMenu.AddItem(L"Move Camera To Next Selected Entity", nullptr, 3, 0xFFFFFFFF, 0);
    RECT k;
    // Screen coordinates, from which the menu opens at the button's lower left corner.
    GetWindowRect(lpButton->GetHwnd(), &k);
    const unsigned long dwChoice = kMenu.Open(k.left, k.bottom, 2);
    // The choice is already copied, so the menu can go before the command runs.
    kMenu.Destroy();
    CKyr_LevelEditor* e = GetWorld().GetLevelEditor();
    switch (dwChoice)
    {
        case 0: return e->RefreshEntityGrid(lpPage, Statistics_Grid);
        case 1: {
            // Looked up after the menu has closed; without a valid row the camera stays and the
            // result is still Res_Ok.
            const unsigned long dwRow = GetEntityGridRow();
            if (dwRow != NoRow)
                e->MoveCameraToSelectedEntity(GetWorld().GetCamera(), lpEntityGrid->GetCell(1, dwRow));
            return Res_Ok;
        }
        case 2: return ExecuteAction_Models(21);
        case 3: return ExecuteAction_Models(22);
        default: return Res_Error;
    }
}

Result CPluginSystem::MessageLoop_Models_EntityStatistics(HWND hWnd, unsigned int uMessage, unsigned long long wParam,
                                                          long long)
{
    CGui_Window* lpPage = CGui_Window::GetWindowFromHwnd(hWnd);
    if (!lpPage)
        return Res_Error;
    if (uMessage == WM_SIZE)
    {
        const int w = lpPage->GetWidth(), h = lpPage->GetHeight();
        CGui_Button* lpView = lpPage->GetButton(Statistics_View);
        const int iMeasured = lpView ? static_cast<int>(lpView->GetOptimalWidth()) : 0;
        const int iView = iMeasured > 0 ? iMeasured : 60; // 0 before the theme can measure
        Place(lpPage, Statistics_View, 2, 2, iView, 21);
        Place(lpPage, Statistics_Second, 2 + iView, 2, 5, 21);
        // Takes the rest of the row up to a margin of 2: with iView 60 it starts at 67, is w - 69
        // wide and ends at w - 2.
        Place(lpPage, Statistics_Filler, 7 + iView, 2, w - 9 - iView, 21);
        Place(lpPage, Statistics_Grid, 2, 25, w - 4, h - 27);
        lpPage->Redraw();
        return Res_Ok;
    }
    if (uMessage == GuiClick && wParam == Statistics_View)
        OpenEntityViewMenu(lpPage);
    return Res_Error;
}

// Counts the instances in one pass over the entities and then writes one row per composite file,
// including files with no instance. Without a level the grid is emptied and shown with no rows.
Result CKyr_LevelEditor::RefreshEntityGrid(CGui_Window* lpWindow, unsigned long dwGridID)
{
    CGui_Grid* lpGrid = lpWindow ? dynamic_cast<CGui_Grid*>(lpWindow->GetControl(dwGridID)) : nullptr;
    if (!lpGrid)
        return Res_Error;
    lpGrid->Clear();
    const unsigned long dwFiles = lpLevel ? lpLevel->GetNumCompositeFiles() : 0;
    std::vector<unsigned long> kCounts(dwFiles, 0);
    for (unsigned long i = 0; lpLevel && i < lpLevel->GetNumEntities(); ++i)
    {
        const CKyr_Entity* lpEntity = lpLevel->GetIndexedEntity(i);
        const int c = lpEntity ? lpEntity->GetCompositeIndex() : -1;
        // Entities without a composite count as -1, and an index beyond the file list is left out,
        // so kCounts is never written outside its range.
        if (c >= 0 && static_cast<unsigned long>(c) < dwFiles)
            ++kCounts[static_cast<size_t>(c)];
    }
    for (unsigned long f = 0; f < dwFiles; ++f)
        if (CGui_Grid::SRow* lpRow = lpGrid->AddRow())
        {
            const wchar_t* lpFile = lpLevel->GetCompositeFile(f);
            // The id is the file's index in the level, the same index that selects its count.
            AddNumberCell(lpRow, f, StatisticsIcon);
            AddCell(lpRow, lpFile ? lpFile : L"", StatisticsIcon);
            AddNumberCell(lpRow, kCounts[f], StatisticsIcon);
            AddCell(lpRow, L"0", StatisticsIcon);
        }
    if (lpGrid->GetHwnd())
    {
        ShowWindow(lpGrid->GetHwnd(), SW_SHOW);
        ::SendMessageW(lpGrid->GetHwnd(), GuiChange, 0, 0);
    }
    lpGrid->Resize();
    lpGrid->Redraw();
    return Res_Ok;
}
