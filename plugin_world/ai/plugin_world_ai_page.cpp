// The "AI System" tab's page: the node, edge, agent, emitter and path mode
// buttons, the snap slider, "Node Placement" (nodes over the camera's
// sector), the creature file for agents and emitters, the selected
// emitter's four flags and its name, and the creature table of every
// ".creature" under "gamedata", which "creatures.xls" of the working folder
// repeats with each creature's values. Everything goes to the world data's
// AI editor; the page keeps only the creature file and the table's paths.
//
// Sections: tables; building and layout; messages; clicks; node placement;
// refreshes; the creature table.
#include <windows.h>

#include <cmath>
#include <cwchar>

#include "core_file_system.h"
#include "core_file_virtualmemory.h"
#include "core_gui_button.h"
#include "core_gui_edit.h"
#include "core_gui_grid.h"
#include "core_gui_popupmenu.h"
#include "core_gui_scrollbar.h"
#include "core_gui_window.h"
#include "plugin_world.h" // the page is a member of the shell's system object
#include "plugin_world_ai_editor.h"
#include "spreadsheet_workbook.h"
#include "ulmex_gui.h"
#include "ulmex_kyr_database_creaturemanager.h"
#include "ulmex_kyr_terrain.h"

namespace
{
// Builds a tool page from tables and turns its clicks and changes into calls on the world's AI
// editor. InitWindow_Creatures creates the controls and registers the message function;
// MessageLoop_Creatures then sends sizes to the layout, clicks to OnCreaturesClick and changes to
// OnCreaturesChange. The editor owns the mode, the snap distance and the selected emitter, so the
// refresh methods read them back from it after a change. RefreshGrid_AI rebuilds the file list,
// which feeds both the grid and the saved spreadsheet.
typedef CPluginSystem P;
typedef CKyr_AISystemEditor E;
const unsigned long NoIcon = 0xFFFFFFFF;
const unsigned long CellIcon = 560;
const unsigned long NameLength = 30;

// ---------------------------------------------------------------------------
// Tables

enum : unsigned long
{
    // Messages of the GUI controls; MessageLoop_Creatures reads the control's id from their
    // wParam.
    GuiClick = WM_USER + 100,
    GuiChange = WM_USER + 106,
    // These ids must agree with kControls, kRows and kModeButtons, which repeat them as plain
    // numbers. Id_Unique to Id_Static must stay consecutive, because the flag code computes its
    // table index from them.
    Id_SnapSlider = 6,
    Id_NodePlacement = 7,
    Id_CreatureFile = 13,
    Id_RefreshData = 15,
    Id_Unique = 22,
    Id_Static = 25,
    Id_Name = 27,
    Id_Grid = 32,
};

// Chooses the factory call in InitWindow_Creatures: a heading, a push button or a check box.
enum Kind
{
    Title,
    Button,
    Toggle,
};

struct SControl
{
    unsigned long dwID;
    Kind eKind;
    const wchar_t* lpCaption;
    // Used for push buttons only; titles and check boxes are created with NoIcon whatever stands
    // here.
    unsigned long dwIcon;
};

// The buttons and titles in id order (6, 13, 27 and 32 are made apart).
const SControl kControls[] = {
    {0, Title, L"Node Mode", NoIcon},
    {1, Button, L"Add Node", 193},
    {2, Button, L"Move Node", 311},
    {3, Button, L"Delete Node", 58},
    {4, Title, L"Snap", NoIcon},
    {5, Button, L"Snap Distance", 193},
    {7, Button, L"Node Placement", 167},
    {8, Title, L"Edge Mode", NoIcon},
    {9, Button, L"Add Edge", 193},
    {10, Button, L"Remove Edge", 0},
    {11, Title, L"Agent Mode", NoIcon},
    {12, Button, L"Add Agent", 193},
    {14, Title, L"Data", NoIcon},
    {15, Button, L"Refresh Data", NoIcon},
    {16, Title, L"Creature Emitter Mode", NoIcon},
    {17, Button, L"Add Creature Emitter", 193},
    {18, Button, L"Move Creature Emitter", 311},
    {19, Button, L"Rotate Creature Emitter", 312},
    {20, Button, L"Select Creature Emitter", 58},
    {21, Title, L"Creature Emitter Flags", NoIcon},
    {22, Toggle, L"Unique", NoIcon},
    {23, Toggle, L"Hidden", NoIcon},
    {24, Toggle, L"Spawned By Script", NoIcon},
    {25, Toggle, L"Static", NoIcon},
    {26, Title, L"Creature Emitter Name", NoIcon},
    {28, Title, L"Creature Emitter Path Mode", NoIcon},
    {29, Button, L"Add Path", 193},
    {30, Button, L"Move Path", 311},
    {31, Button, L"Select Path", 58},
};

// The thirteen mode buttons by mode, and whether the press clears the
// emitter selection.
const unsigned long kModeButtons[E::NumModes] = {1, 2, 3, 9, 10, 12, 17, 18, 19, 20, 29, 30, 31};
// Indexed by control id less Id_Unique, so the order must follow ids 22 to 25: "Static" (25) takes
// entry 3, which is 0x10.
const unsigned long kFlagBits[4] = {0x2, 0x4, 0x8, 0x10}; // "Unique", "Hidden", "Spawned By Script", "Static"

// The rows from the top: up to three controls; a row of one spans 356.
struct SLayoutRow
{
    // Tells LayoutCreaturesPage how many entries of kIDs to use; the unused ones are zero, which
    // is also the id of the first title, so they must not be read as controls.
    unsigned long dwCount;
    unsigned long kIDs[3];
};
// Each control of the left column needs an entry here, or it is never given a position. The order
// is that on the screen, and the 21 rows end at 2 + 20 * 26 + 24 = 546.
const SLayoutRow kRows[] = {
    {1, {0}},  {3, {1, 2, 3}}, {1, {4}},      {2, {5, 6}}, {1, {7}},  {1, {8}},          {2, {9, 10}},
    {1, {11}}, {2, {12, 13}},  {1, {14}},     {1, {15}},   {1, {16}}, {3, {17, 18, 19}}, {1, {20}},
    {1, {21}}, {2, {22, 23}},  {2, {24, 25}}, {1, {26}},   {1, {27}}, {1, {28}},         {3, {29, 30, 31}},
};
// The widths add up to Full: three thirds with two gaps of 4 are 3 * 116 + 8 = 356, two halves
// leave a gap of 2, and a third beside the file button leaves 6.
const int Left = 5, Top = 2, RowHeight = 24, RowStep = 26, Full = 356, Third = 116, Half = 177, FileWidth = 234;
const int GridLeft = 365;

// The spreadsheet's titles and the creature type names.
const wchar_t* const kTitles[] = {L"Creature",  L"Level",    L"Type",         L"Health",   L"Faith",   L"Strength",
                                  L"Dexterity", L"Vitality", L"Intelligence", L"Charisma", L"AI Group"};
// Indexed by the creature's iFamily; RefreshGrid_AI tests for the range 0 to 7, so a new name
// needs that limit raised as well.
const wchar_t* const kTypeNames[] = {L"humanoid", L"animal",        L"elemental", L"reptile",
                                     L"arachnid", L"ancient beast", L"insect",    L"undead"};

// ---------------------------------------------------------------------------
// Helpers

Result CreaturesMessages(HWND hWnd, unsigned int uMessage, unsigned long long wParam, long long lParam, void* lpData)
{
    // lpData is the plugin system pointer that InitWindow_Creatures registered with this function,
    // so the cast must name that same class.
    return lpData ? static_cast<P*>(lpData)->MessageLoop_Creatures(hWnd, uMessage, wParam, lParam) : Res_Error;
}

void Place(CGui_Window* lpPage, unsigned long dwID, int x, int y, int w, int h)
{
    // An id without a control is passed over, so the layout also works on a page where a control
    // could not be made.
    if (CGui_Window* lpControl = lpPage->GetControl(dwID))
        lpControl->SetPosition(x, y, w, h);
}

CGui_Edit* NameEdit(CGui_Window* lpPage)
{
    // The dynamic_cast gives null for a missing control as well as for one of another type, so
    // callers need a single test.
    return lpPage ? dynamic_cast<CGui_Edit*>(lpPage->GetControl(Id_Name)) : nullptr;
}

// The working folder without a trailing separator ("" when it cannot be read).
std::wstring WorkingFolder()
{
    wchar_t sz[CFile_TreeParser::MaxPath];
    // On success this is the length without the terminator, on failure 0, and with too small a
    // buffer the size needed. Hence both tests below before the buffer is used.
    const DWORD n = GetCurrentDirectoryW(CFile_TreeParser::MaxPath, sz);
    return n && n < CFile_TreeParser::MaxPath ? std::wstring(sz, n) : std::wstring();
}

// Every ".creature" of a walk, relative to the working folder.
class CCreatureFiles : public CFile_TreeParser
{
public:
    // Only references are kept, so the list and the folder string must outlive the walk.
    CCreatureFiles(std::vector<std::wstring>& kOut, const std::wstring& kWorking) : kOut(kOut), kWorking(kWorking) {}
    Result OnFile(const wchar_t* lpFolder, const wchar_t* lpName, const wchar_t* lpExtension, void*) override
    {
        // The extension is compared with its dot and without regard to case, so "Wolf.CREATURE" is
        // listed too.
        if (!lpFolder || !lpName || !lpExtension || _wcsicmp(lpExtension, L".creature") != 0)
            return Res_Ok;
        // One buffer for the whole walk: the list keeps only the part inside.
        kPath.assign(lpFolder).append(1, L'\\').append(lpName);
        const wchar_t* lpInside = CFile_System::GetPathInFolder(kPath.c_str(), kWorking.c_str());
        // A path that GetPathInFolder does not place inside the working folder is kept whole
        // instead of being dropped.
        kOut.emplace_back(lpInside ? lpInside : kPath.c_str());
        return Res_Ok;
    }

private:
    std::vector<std::wstring>& kOut;
    const std::wstring& kWorking;
    std::wstring kPath;
};

void AddCell(CGui_Grid::SRow* lpRow, const wchar_t* lpText)
{
    // Cells are appended, so the order of the calls decides the column.
    if (CGui_Grid::SCell* lpCell = lpRow->kCells.Add())
    {
        lpCell->kText = lpText;
        lpCell->dwIcon = CellIcon;
    }
}

void SetNumber(CSpreadsheet_Sheet* lpSheet, unsigned long r, unsigned long c, int v)
{
    wchar_t sz[32];
    _snwprintf(sz, 32, L"%d", v);
    // _snwprintf writes no terminator when the text fills the buffer, so one is set by hand; an
    // int needs at most 11 characters.
    sz[31] = 0;
    lpSheet->SetText(r, c, sz, 0);
}
} // namespace

// ---------------------------------------------------------------------------
// Building and layout

Result CPluginSystem::InitWindow_Creatures(CGui_Window* lpPage)
{
    if (!lpPage)
        return Res_Error;
    lpPage->SetMessageFunction(CreaturesMessages, this);
    // Must be set before the refreshes at the end, since UpdateCreatureEmitterNameEdit finds its
    // edit through this member and does nothing while it is null.
    lpCreaturesPage = lpPage;
    lpPage->SetBackColor(CMath_Color(190.0f / 255.0f, 190.0f / 255.0f, 190.0f / 255.0f));
    for (const SControl& c : kControls)
    {
        if (c.eKind == Title)
            CEngine_Gui::AddTitle(lpPage, c.dwID, c.lpCaption, NoIcon, 2);
        else if (c.eKind == Button)
            CEngine_Gui::AddButton(lpPage, c.dwID, c.lpCaption, c.dwIcon, 2);
        else if (CGui_Button* b = CEngine_Gui::AddCheckBox(lpPage, c.dwID, c.lpCaption, NoIcon, 0, 2))
        {
            b->SetTextColor(CMath_Color(0.0f, 0.0f, 0.0f, 1.0f));
            b->SetBackColor(CMath_Color(0xDFD0B5));
        }
        // The controls that are not in the table are made right after the entry they belong to,
        // which keeps the creation in id order: 6 after 5, 13 after 12, 27 after 26.
        if (c.dwID == 5)
            CEngine_Gui::AddSlider(lpPage, Id_SnapSlider, 50, 500, 500, 2);
        else if (c.dwID == 12)
            CEngine_Gui::AddButton(lpPage, Id_CreatureFile, strCreatureFile.Get(), NoIcon, 2);
        else if (c.dwID == 26)
            if (CGui_Edit* lpEdit = CEngine_Gui::AddEdit(lpPage, Id_Name))
            {
                lpEdit->SetTextColor(CMath_Color(0.0f, 0.0f, 0.0f, 1.0f));
                lpEdit->SetBackColor(CMath_Color(0xE1E1E1));
                lpEdit->SetMaxStringLength(NameLength);
            }
    }
    lpCreaturesGrid = lpPage->AddGrid(Id_Grid, 0x1007901, 0);
    if (lpCreaturesGrid)
    {
        lpCreaturesGrid->SetTextColor(CMath_Color(0.0f, 0.0f, 0.0f, 1.0f));
        lpCreaturesGrid->SetBackColor(CMath_Color(0xFFFFFF));
        lpCreaturesGrid->SetRowRenderCallback(StandardGridRowRenderCallback, this);
        lpCreaturesGrid->AddColumn(131, L"id", L"id", 60);
        lpCreaturesGrid->AddColumn(132, L"creature", L"data type", 520);
    }
    UpdateCreatureEmitterNameEdit();
    // Needs the grid and its columns made above. It also walks the data folder and writes the
    // spreadsheet, so building the page already does the full work of "Refresh Data".
    RefreshGrid_AI();
    RefreshCreaturesControls(lpPage);
    lpPage->Resize();
    return Res_Ok;
}

Result CPluginSystem::LayoutCreaturesPage(CGui_Window* lpPage)
{
    int y = Top;
    for (const SLayoutRow& r : kRows)
    {
        if (r.dwCount == 1)
            Place(lpPage, r.kIDs[0], Left, y, Full, RowHeight);
        else if (r.dwCount == 3)
            for (unsigned long i = 0; i < 3; ++i)
                Place(lpPage, r.kIDs[i], Left + static_cast<int>(i) * (Third + 4), y, Third, RowHeight);
        else if (r.kIDs[1] == Id_CreatureFile)
        {
            Place(lpPage, r.kIDs[0], Left, y, Third, RowHeight);
            // Aligned to the right edge, from 127 to 361: the file button shows a path and needs
            // more room than a half.
            Place(lpPage, r.kIDs[1], Left + Full - FileWidth, y, FileWidth, RowHeight);
        }
        else
        {
            Place(lpPage, r.kIDs[0], Left, y, Half, RowHeight);
            Place(lpPage, r.kIDs[1], Left + Full - Half, y, Half, RowHeight);
        }
        y += RowStep;
    }
    // The grid takes what the fixed left column leaves: on a page of 1000 by 700 it is 633 wide
    // and 696 high.
    Place(lpPage, Id_Grid, GridLeft, Top, lpPage->GetWidth() - GridLeft - 2, lpPage->GetHeight() - 2 * Top);
    lpPage->Redraw();
    return Res_Ok;
}

// ---------------------------------------------------------------------------
// Messages

Result CPluginSystem::MessageLoop_Creatures(HWND hWnd, unsigned int uMessage, unsigned long long wParam, long long)
{
    CGui_Window* lpPage = CGui_Window::GetWindowFromHwnd(hWnd);
    if (!lpPage)
        return Res_Error;
    // A value beyond 32 bits becomes an id that no control has. Plain truncation would turn
    // 0x100000001 into 1 and press "Add Node".
    const unsigned long dwID = wParam > 0xFFFFFFFFull ? 0xFFFFFFFF : static_cast<unsigned long>(wParam);
    switch (uMessage)
    {
        case WM_SIZE: return LayoutCreaturesPage(lpPage);
        case GuiClick: OnCreaturesClick(dwID); return Res_Ok;
        // The change is handled, yet the answer is Res_Error, the same as for a message this page
        // does not know; only sizes and clicks answer otherwise.
        case GuiChange: OnCreaturesChange(dwID); return Res_Error;
        default: return Res_Error;
    }
}

// ---------------------------------------------------------------------------
// Clicks

Result CPluginSystem::OnCreaturesClick(unsigned long dwID)
{
    E* e = GetWorld().GetAISystemEditor();
    // The position in kModeButtons is the mode number itself, so the table must keep the order of
    // the editor's mode enum: button 9 is found at index 3, Mode_AddEdge.
    for (unsigned long m = 0; m < E::NumModes; ++m)
        if (kModeButtons[m] == dwID)
        {
            // The path modes keep the emitter whose path they edit.
            e->SetAIEditMode(m, m < E::Mode_AddPath ? 1 : 0);
            return RefreshCreaturesControls(lpCreaturesPage);
        }
    switch (dwID)
    {
        case Id_NodePlacement: return OpenNodePlacementMenu();
        case Id_CreatureFile: return ChooseCreatureFile();
        case Id_RefreshData: return RefreshGrid_AI();
        default: break;
    }
    if (dwID >= Id_Unique && dwID <= Id_Static)
    {
        CGui_Button* b = lpCreaturesPage ? lpCreaturesPage->GetButton(dwID) : nullptr;
        // The bit follows the button's pressed state, and a missing button clears it. Without a
        // selected emitter the editor refuses the call and changes nothing.
        e->SetSelectedCreatureEmitterFlag(b && b->GetPressed() ? 1 : 0, kFlagBits[dwID - Id_Unique]);
        GetWorld().ForceRefresh();
        // A toggle without an emitter shows the emitter's (no) flags again.
        return UpdateCreatureEmitterParameters();
    }
    return Res_Ok;
}

Result CPluginSystem::OnCreaturesChange(unsigned long dwID)
{
    E* e = GetWorld().GetAISystemEditor();
    if (dwID == Id_SnapSlider)
    {
        CGui_Slider* s = lpCreaturesPage ? dynamic_cast<CGui_Slider*>(lpCreaturesPage->GetControl(dwID)) : nullptr;
        // The slider works in hundredths of a unit: a position of 250 becomes a snap distance of
        // 2.5.
        if (s)
            e->SetEdgeSnapDistance(static_cast<float>(s->GetDataUpper()) * 0.01f);
        return Res_Ok;
    }
    if (dwID == Id_Name)
    {
        CGui_Edit* lpEdit = NameEdit(lpCreaturesPage);
        if (lpEdit)
            e->SetSelectedCreatureEmitterName(lpEdit->GetText());
        // The text is read back from the editor, so the edit shows what the emitter really holds,
        // and goes empty again when none is selected.
        return UpdateCreatureEmitterNameEdit();
    }
    return Res_Ok;
}

// Only files below the data root are taken (the dialog refuses others with
// its own box); the path kept is the part inside the working folder.
Result CPluginSystem::ChooseCreatureFile()
{
    wchar_t szPath[CFile_System::BufferSize] = L"";
    HWND hOwner = lpCreaturesPage ? lpCreaturesPage->GetHwnd() : nullptr;
    // A cancelled dialog and an empty path end here alike, and the file chosen before stays in
    // use.
    if (CFile_System::GetLoadName(L"Creature File", L"creature", L"gamedata\\kyr\\creatures", hOwner, szPath, 1) !=
            Res_Ok ||
        !szPath[0])
        return Res_Ok;
    const std::wstring kWorking = WorkingFolder();
    const wchar_t* lpInside = CFile_System::GetPathInFolder(szPath, kWorking.c_str());
    if (!lpInside)
        return Res_Ok;
    // The relative path is kept, and InitWindow_Creatures uses it as the button's caption when the
    // page is built again.
    strCreatureFile = lpInside;
    if (CGui_Button* b = lpCreaturesPage ? lpCreaturesPage->GetButton(Id_CreatureFile) : nullptr)
    {
        b->SetText(lpInside);
        b->Redraw();
    }
    return Res_Ok;
}

// ---------------------------------------------------------------------------
// Node placement

Result CPluginSystem::OpenNodePlacementMenu()
{
    CGui_Window* lpButton = lpCreaturesPage ? lpCreaturesPage->GetControl(Id_NodePlacement) : nullptr;
    CGui_PopupMenu kMenu;
    if (!lpButton || kMenu.Create(lpCreaturesPage, L"NODE PLACEMENT MENU") != Res_Ok)
        return Res_Error;
    kMenu.AddItem(L"Add Nodes To Current Sectors", nullptr, 0, NoIcon, 0);
    RECT k;
    // GetWindowRect answers in screen coordinates; left and bottom open the menu directly under
    // the button.
    GetWindowRect(lpButton->GetHwnd(), &k);
    const unsigned long dwChoice = kMenu.Open(k.left, k.bottom, 2);
    kMenu.Destroy();
    // 0 is the id given to the single item above; with another answer no nodes are placed.
    if (dwChoice == 0)
        AddNodesToCurrentSectors();
    return Res_Ok;
}

Result CPluginSystem::AddNodesToCurrentSectors()
{
    CWorldData& w = GetWorld();
    CKyr_WorldInitData* d = w.GetWorldInitData();
    CGraphics_Camera* c = w.GetCamera();
    if (!w.IsInitialized() || !d || !c)
        return Res_Ok;
    const CMath_Vector3 kCamera = c->GetPosition();
    // The sector search clamps to the border: a camera off the map is no
    // sector's.
    if (!(kCamera.x >= 0.0f && kCamera.z >= 0.0f && kCamera.x < d->GetMapFloatWidth() &&
          kCamera.z < d->GetMapFloatHeight()))
        return Res_Ok;
    int iColumn = 0, iRow = 0;
    d->GetVectorInfo(kCamera, iColumn, iRow);
    E* e = w.GetAISystemEditor();
    const float x0 = static_cast<float>(iColumn) * d->GetSectorFloatWidth();
    const float z0 = static_cast<float>(iRow) * d->GetSectorFloatHeight();
    // Two passes of 12 by 12 points, the second moved by 2 in both directions, so its points lie
    // in the middle of the first pass's squares of 4. That makes 288 candidates at offsets 0 to 46
    // from the sector's corner.
    for (int iShift = 0; iShift < 2; ++iShift)
        for (int i = 0; i <= 44; i += 4)
            for (int j = 0; j <= 44; j += 4)
            {
                const CMath_Vector3 p(x0 + static_cast<float>(i + 2 * iShift), 80.0f,
                                      z0 + static_cast<float>(j + 2 * iShift));
                CKyr_TerrainHeights::SRaycastInfo kGround;
                // The terrain height and the ray from 80 down are taken at the same x and z, so
                // the two can be compared below.
                w.GetTerrain()->GetHeightAtPosition(p, &kGround);
                CKyr_World::SRaycastInfo kHit;
                w.Raycast(p, CMath_Vector3(0.0f, -1.0f, 0.0f), kHit, CKyr_World::Raycast_NoDynamic);
                // A point is kept only where the ray meets the terrain itself: a hit 0.03 or more
                // off the ground height means something else lies there. A normal with y below 0.8
                // is a slope steeper than about 37 degrees, and hits lower than -0.3 are left out
                // as well.
                if (!(kHit.fDistance > 0.0f) || std::fabs(kHit.vPoint.y - kGround.kPosition.y) >= 0.03f ||
                    kHit.vNormal.y < 0.8f || kHit.vPoint.y < -0.3f)
                    continue;
                // The result is ignored on purpose of the loop: AddNode refuses points closer than
                // 0.75 to an existing node, so a second run over the same sector does not double
                // the nodes.
                e->AddNode(kGround.kPosition + CMath_Vector3(0.0f, 0.05f, 0.0f));
            }
    return Res_Ok;
}

// ---------------------------------------------------------------------------
// Refreshes

Result CPluginSystem::RefreshCreaturesControls(CGui_Window* lpPage)
{
    if (!lpPage)
        return Res_Ok;
    const unsigned long dwMode = GetWorld().GetAISystemEditor()->GetAIEditMode();
    // All mode buttons are set, not just the new one, so that the button of the previous mode
    // loses its highlight.
    for (unsigned long m = 0; m < E::NumModes; ++m)
        CEngine_Gui::SetBackground(lpPage, kModeButtons[m], dwMode == m ? 1 : 0, 2);
    return Res_Ok;
}

Result CPluginSystem::UpdateCreatureEmitterNameEdit()
{
    CGui_Edit* lpEdit = NameEdit(lpCreaturesPage);
    if (!lpEdit)
        return Res_Ok;
    const wchar_t* lpName = GetWorld().GetAISystemEditor()->GetSelectedCreatureEmitterName();
    lpEdit->SetText(lpName ? lpName : L"");
    lpEdit->Redraw();
    return Res_Ok;
}

Result CPluginSystem::UpdateCreatureEmitterParameters()
{
    if (!lpCreaturesPage)
        return Res_Ok;
    E* e = GetWorld().GetAISystemEditor();
    // Without a selection the flags count as 0, which releases all four toggles.
    const unsigned long dwFlags = e->GetSelectedCreatureEmitter() == E::None ? 0 : e->GetSelectedCreatureEmitterFlags();
    for (unsigned long i = 0; i < 4; ++i)
        if (CGui_Button* b = lpCreaturesPage->GetButton(Id_Unique + i))
        {
            b->SetPressed((dwFlags & kFlagBits[i]) ? 1 : 0);
            b->Redraw();
        }
    return Res_Ok;
}

// ---------------------------------------------------------------------------
// The creature table

Result CPluginSystem::RefreshGrid_AI()
{
    const std::wstring kWorking = WorkingFolder();
    // The walk only appends, so without this a second refresh would list each file twice.
    kCreatureList.clear();
    CCreatureFiles kFiles(kCreatureList, kWorking);
    unsigned long dwCount = 0;
    kFiles.StartParsing(L"gamedata", CFile_TreeParser::Flag_Files, &dwCount, nullptr);
    if (lpCreaturesGrid)
    {
        lpCreaturesGrid->Clear();
        for (size_t k = 0; k < kCreatureList.size(); ++k)
        {
            CGui_Grid::SRow* lpRow = lpCreaturesGrid->AddRow();
            if (!lpRow)
                break;
            wchar_t sz[32];
            // The number shown is the index in kCreatureList; the same creature stands one row
            // lower in the sheet, below the titles.
            _snwprintf(sz, 32, L"%d", static_cast<int>(k));
            sz[31] = 0;
            AddCell(lpRow, sz);
            AddCell(lpRow, kCreatureList[k].c_str());
        }
    }
    CSpreadsheet_Workbook kBook;
    kBook.New(1);
    CSpreadsheet_Sheet* lpSheet = kBook.GetSheet(0);
    // The sheet pointer is tested in the loop conditions, so without a sheet both loops are
    // skipped.
    for (unsigned long c = 0; lpSheet && c < sizeof(kTitles) / sizeof(kTitles[0]); ++c)
        lpSheet->SetText(0, c, kTitles[c], 0);
    CDataBase_CreatureManager* lpManager = GetWorld().GetCreatureManager();
    for (size_t k = 0; lpSheet && k < kCreatureList.size(); ++k)
    {
        const unsigned long r = static_cast<unsigned long>(k + 1);
        lpSheet->SetText(r, 0, kCreatureList[k].c_str(), 0);
        CDataBase_CreatureHandle h;
        if (lpManager->CreateResource(h, kCreatureList[k].c_str(), 0, 3) != Res_Ok || !h.IsValid())
        {
            // The handle is released on this path too, before the next file is tried.
            h.Destroy();
            continue; // a file that does not load: its path only
        }
        // A reference into the resource, valid only while h holds it; the Destroy at the end of
        // the loop must stay behind the last use.
        const CDataBase_CreatureData& c = h->GetCreatureData();
        const int iType = c.iFamily;
        // The order is that of kTitles after "Creature". The 0 in second place only holds the
        // "Type" column open, where the loop writes a name; iMana goes under "Faith".
        const int kValues[] = {c.iLevel,     0,           c.GetHealth(),   c.iMana,     c.iStrength,
                               c.iDexterity, c.iVitality, c.iIntelligence, c.iCharisma, h->GetAIType()};
        for (unsigned long i = 0; i < 10; ++i)
            if (i == 1)
                lpSheet->SetText(r, 2, iType >= 0 && iType < 8 ? kTypeNames[iType] : L"?", 0);
            else
                SetNumber(lpSheet, r, i + 1, kValues[i]);
        h.Destroy();
    }
    // A relative name, so the file goes to the current working folder, and it is written again on
    // each refresh.
    kBook.SaveAs(L"creatures.xls");
    if (lpCreaturesGrid)
    {
        lpCreaturesGrid->Resize();
        lpCreaturesGrid->ForceRedraw();
    }
    return Res_Ok;
}
