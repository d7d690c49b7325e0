// The "Debugging" tab: the grid of the map's bug reports, "Refresh",
// "Delete Bug" and the camera jump to a selected report.
#include "plugin_world_bugs.h"

#include <cstdio>
#include <cwchar>

#include "core_file_parser.h"
#include "core_graphics_camera.h"
#include "core_gui_grid.h"
#include "core_gui_window.h"
#include "core_system_string.h"
#include "plugin_world.h"
#include "ulmex_gui.h"

namespace
{
// The control ids come back as wParam of GuiClick and GuiChange, which sit above WM_USER, the
// range left for private messages.
enum : unsigned long
{
    Control_Refresh = 0,
    Control_Delete = 1,
    Control_Grid = 2,
    GuiClick = WM_USER + 100,
    GuiChange = WM_USER + 106,
    NoRow = 0xFFFFFFFF,
};
const wchar_t* const DeleteQuestion =
    L"This will delete bug from the list. Once deleted, bug cannot be retreived. Are you sure you wish to proceed?";

struct SColumn
{
    const wchar_t* lpCaption;
    unsigned long dwWidth;
};
// The order is shared with AddBugRow, which fills the cells in turn, and with MessageLoop_Bugs,
// which reads the file from column 1 and the position from column 2. A change here has to be made
// in all three.
const SColumn kColumns[] = {{L"id", 60},    {L"file", 150}, {L"position", 150},
                            {L"text", 560}, {L"date", 150}, {L"time", 150}};

// Removes the keyword and the blanks and tabs after it when the line begins
// with it.
bool TakeKeyword(wchar_t* lpLine, const wchar_t* lpKeyword)
{
    const size_t n = wcslen(lpKeyword);
    if (wcsncmp(lpLine, lpKeyword, n) != 0)
        return false;
    const wchar_t* p = lpLine + n;
    while (*p == L' ' || *p == L'\t')
        ++p;
    // Source and target overlap, so this has to be a move and not a copy. The extra character
    // carries the terminator along.
    wmemmove(lpLine, p, wcslen(p) + 1);
    return true;
}

void ReadLine(wchar_t* lpLine, _SBugData& d)
{
    const wchar_t* p = lpLine;
    while (*p == L' ' || *p == L'\t')
        ++p;
    wmemmove(lpLine, p, wcslen(p) + 1);
    // The keyword tests run one after another on the same buffer. A match cuts its keyword away,
    // so its value is read from the start of the line.
    if (TakeKeyword(lpLine, L"position:"))
        swscanf(lpLine, L"%f %f %f", &d.vPosition.x, &d.vPosition.y, &d.vPosition.z);
    if (TakeKeyword(lpLine, L"addtext:"))
    {
        // wcsncpy adds no terminator when the text fills the space, so the last element is set
        // below. A further text line in the same report replaces the earlier one.
        wcsncpy(d.szText, lpLine, _SBugData::TextSize - 1);
        d.szText[_SBugData::TextSize - 1] = 0;
    }
    if (TakeKeyword(lpLine, L"date:"))
    {
        // The zeros stand for parts that cannot be read: "12.5" gives day 12, month 5 and year 0.
        int a = 0, b = 0, c = 0;
        swscanf(lpLine, L"%d.%d.%d", &a, &b, &c);
        d.kTime.wDay = static_cast<WORD>(a);
        d.kTime.wMonth = static_cast<WORD>(b);
        d.kTime.wYear = static_cast<WORD>(c);
    }
    if (TakeKeyword(lpLine, L"time:"))
    {
        int a = 0, b = 0, c = 0;
        swscanf(lpLine, L"%d:%d:%d", &a, &b, &c);
        d.kTime.wHour = static_cast<WORD>(a);
        d.kTime.wMinute = static_cast<WORD>(b);
        d.kTime.wSecond = static_cast<WORD>(c);
    }
}

// The extension, dot included, is ".bug" or a leading part of it.
bool IsBugExtension(const wchar_t* lpExtension)
{
    const size_t n = lpExtension ? wcslen(lpExtension) : 0;
    // ".b", ".bu" and ".bug" pass, while a lone dot, ".bugs" and a null extension do not.
    return n >= 2 && n <= 4 && wcsncmp(lpExtension, L".bug", n) == 0;
}

void SetCell(CGui_Grid::SRow* lpRow, const wchar_t* lpText)
{
    if (CGui_Grid::SCell* lpCell = lpRow->kCells.Add())
    {
        // The text goes through "%s" because report text may hold percent signs, which would
        // otherwise be read as format codes.
        lpCell->kText.Write(L"%s", lpText);
        lpCell->dwIcon = 0xFFFFFFFF;
    }
}

void AddBugRow(CGui_Grid* lpGrid, unsigned long dwIndex, const _SBugData& d)
{
    CGui_Grid::SRow* lpRow = lpGrid->AddRow();
    if (!lpRow)
        return;
    wchar_t sz[128];
    _snwprintf(sz, 128, L"%d", static_cast<int>(dwIndex));
    SetCell(lpRow, sz);
    SetCell(lpRow, d.kFile.c_str());
    // MessageLoop_Bugs reads this text back with the same three-number format to place the camera,
    // so the two must stay alike.
    _snwprintf(sz, 128, L"%f %f %f", d.vPosition.x, d.vPosition.y, d.vPosition.z);
    SetCell(lpRow, sz);
    SetCell(lpRow, d.szText);
    _snwprintf(sz, 128, L"%d.%d.%d.", d.kTime.wDay, d.kTime.wMonth, d.kTime.wYear);
    SetCell(lpRow, sz);
    _snwprintf(sz, 128, L"%d:%d:%d", d.kTime.wHour, d.kTime.wMinute, d.kTime.wSecond);
    SetCell(lpRow, sz);
}

Result BugsMessages(HWND hWnd, unsigned int uMessage, unsigned long long wParam, long long lParam, void* lpData)
{
    // The plain function forwards to the plugin object, which InitWindow_Bugs registers together
    // with it as lpData.
    return lpData ? static_cast<CPluginSystem*>(lpData)->MessageLoop_Bugs(hWnd, uMessage, wParam, lParam) : Res_Error;
}

void Place(CGui_Window* lpPage, unsigned long dwID, int x, int y, int w, int h)
{
    if (CGui_Window* lpControl = lpPage->GetControl(dwID))
        lpControl->SetPosition(x, y, w, h);
}
} // namespace

Result ReadBugReport(const wchar_t* lpPath, _SBugData& kData)
{
    CFile_Parser kParser;
    if (!lpPath || kParser.Load(lpPath, 1) != Res_Ok)
        return Res_Error;
    wchar_t szLine[Parser_LineSize];
    // Fields whose keyword does not occur keep the value they had, and lines without a known
    // keyword change nothing.
    while (kParser.GetLine(szLine, Parser_LineSize) == Res_Ok)
        ReadLine(szLine, kData);
    return Res_Ok;
}

Result _CTree::ProcessFile(const wchar_t* lpFolder, const wchar_t* lpName, const wchar_t* lpExtension, void* lpUserData)
{
    if (!IsBugExtension(lpExtension) || !lpUserData)
        return Res_Ok;
    // The user data is the BugList that RefreshBugList hands to StartParsing.
    _SBugData* lpData = static_cast<BugList*>(lpUserData)->Add();
    if (!lpData)
        return Res_Ok;
    // The full path is kept, since the file column later serves as the path for deletion.
    lpData->kFile = std::wstring(lpFolder ? lpFolder : L"") + L"\\" + (lpName ? lpName : L"");
    // The entry is already in the list, so a report that cannot be loaded still gets a row, with
    // its file name.
    ReadBugReport(lpData->kFile.c_str(), *lpData);
    return Res_Ok;
}

Result CPluginSystem::InitWindow_Bugs(CGui_Window* lpPage)
{
    lpPage->SetMessageFunction(BugsMessages, this);
    lpBugsPage = lpPage;
    CEngine_Gui::AddButton(lpPage, Control_Refresh, L"Refresh", 8, 2);
    CEngine_Gui::AddButton(lpPage, Control_Delete, L"Delete Bug", 1, 2);
    lpBugsGrid = lpPage->AddGrid(Control_Grid, 0x1007901, 0);
    if (lpBugsGrid)
    {
        lpBugsGrid->SetBackColor(CMath_Color(0xFF000000));
        lpBugsGrid->SetTextColor(CMath_Color(0xFFFFFFFF));
        lpBugsGrid->SetRowHeight(20);
        lpBugsGrid->SetLeftOffset(0);
        for (const SColumn& c : kColumns)
            lpBugsGrid->AddColumn(0xFFFFFFFF, c.lpCaption, c.dwWidth);
    }
    // Comes after the controls are added, because the layout in MessageLoop_Bugs finds them by id
    // and skips those that do not exist.
    lpPage->Resize();
    return Res_Ok;
}

Result CPluginSystem::RefreshBugList()
{
    if (!lpBugsGrid)
        return Res_Error;
    BugList kBugs;
    _CTree kTree;
    unsigned long dwCount = 0;
    // The folder is read completely before the grid is cleared. The list lives only for this call,
    // and the ids shown are positions in it, so they can change from one refresh to the next.
    kTree.StartParsing(GetWorld().GetFolder().Get(), CFile_TreeParser::Flag_Files, &dwCount, &kBugs);
    lpBugsGrid->Clear();
    for (unsigned long i = 0; i < kBugs.GetNumItems(); ++i)
        AddBugRow(lpBugsGrid, i, *kBugs[i]);
    lpBugsGrid->ForceRedraw();
    return Res_Ok;
}

Result CPluginSystem::MessageLoop_Bugs(HWND hWnd, unsigned int uMessage, unsigned long long wParam, long long)
{
    CGui_Window* lpPage = CGui_Window::GetWindowFromHwnd(hWnd);
    if (!lpPage)
        return Res_Error;
    if (uMessage == WM_SIZE)
    {
        // The buttons take x = 2 to 102, and the grid starts at 104. Its width of the page less
        // 108 leaves 4 free on the right, and its height leaves 2 above and below.
        Place(lpPage, Control_Grid, 104, 2, lpPage->GetWidth() - 108, lpPage->GetHeight() - 4);
        Place(lpPage, Control_Refresh, 2, 2, 100, 24);
        Place(lpPage, Control_Delete, 2, 28, 100, 24);
        lpPage->Redraw();
        return Res_Ok;
    }
    const unsigned long dwRow = lpBugsGrid ? lpBugsGrid->GetSelectedRow() : NoRow;
    // Covers a missing grid, no selection and a row beyond the end. Both the deletion and the
    // camera jump depend on it, so neither reads a cell that is not there.
    const bool bRow = lpBugsGrid && dwRow != NoRow && dwRow < lpBugsGrid->GetNumRows();
    if (uMessage == GuiClick && wParam == Control_Refresh)
        RefreshBugList();
    else if (uMessage == GuiClick && wParam == Control_Delete && bRow &&
             MessageBoxW(hWnd, DeleteQuestion, L"WARNING!!!", MB_YESNOCANCEL | MB_ICONQUESTION) == IDYES)
    {
        // The path is copied out of the grid first, because RefreshBugList clears the cells.
        const std::wstring kFile = lpBugsGrid->GetCell(1, dwRow);
        DeleteFileW(kFile.c_str());
        // The list is read from disk again and not just shortened by a row, so a file that could
        // not be deleted shows up again.
        RefreshBugList();
    }
    else if (uMessage == GuiChange && wParam == Control_Grid && bRow)
    {
        CMath_Vector3 p(0.0f, 0.0f, 0.0f);
        swscanf(lpBugsGrid->GetCell(2, dwRow), L"%f %f %f", &p.x, &p.y, &p.z);
        CGraphics_Camera* lpCamera = GetWorld().GetCamera();
        // The camera is put 20 units back from the report along its present view direction, so it
        // moves without turning: with front (0, 0, 1) and a report at (100, 5, 50) it stands at
        // (100, 5, 30).
        lpCamera->LookAt(p - lpCamera->GetFront() * 20.0f, p);
    }
    // Only WM_SIZE returns Res_Ok. The clicks and selection changes handled above end here too.
    return Res_Error;
}

// A 3D-view handler for the Debugging tab, which the view's dispatch does
// not call: its key actions do nothing; a left press takes the keyboard.
Result CPluginSystem::MessageLoop_Bugs_Plugin(HWND hWnd, unsigned int uMessage, unsigned long long, long long)
{
    if (uMessage == WM_LBUTTONDOWN)
        SetFocus(hWnd);
    return Res_Error;
}
