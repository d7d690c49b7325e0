// The ASE hierarchy import of the entity design panel (one "Entity" per
// geometry object under a new "Scene Root") and the dialog of "Convert
// Models And Create Hierarchy...".
#include "plugin_entity_import_frames.h"

#include "ulmex_gui.h"

#include "core_file_system.h"
#include "core_gui.h"
#include "core_gui_button.h"
#include "core_gui_dialog.h"
#include "core_gui_edit.h"
#include "core_gui_static.h"
#include "core_gui_system.h"
#include "core_gui_theme.h"
#include "core_system_log.h"

// Turns a loaded ASE scene into linked entity nodes and, separately, runs a dialog that collects
// three paths from the user. The import goes over the objects twice: first it adds one named node
// per object and then the root, and after that it computes each object's pivot and axes, links its
// node and writes the numbers into it. Objects and graph nodes are matched by index alone. The
// dialog is laid out from one table of rows, whose order also fixes the control ids and the order
// in which the accepted texts are handed back.
typedef CFileFormat_Ase Ase;

// [SECTION] ImportHierarchyFromAse

namespace
{
// One double quote off each end, when there.
CSys_String NodeName(const CSys_String& kName)
{
    std::wstring s(kName.Get() ? kName.Get() : L"");
    if (!s.empty() && s.front() == L'"')
        s.erase(0, 1);
    // Tested for empty again, because a name that is a lone quote has just lost its only
    // character. Quotes inside the name stay.
    if (!s.empty() && s.back() == L'"')
        s.pop_back();
    return CSys_String(s.c_str());
}

void WriteSpace(CSys_DataNode& kNode, const CMath_Vector3& p, const CMath_VectorSpace& F)
{
    // Position, right, up, front: the order has to match the names GetEntitySpaceArgument gives
    // for the same index, so f[3] is the x of the right axis.
    const float f[NumEntitySpaceArguments] = {p.x,       p.y,       p.z,       F.kRight.x, F.kRight.y, F.kRight.z,
                                              F.kUp.x,   F.kUp.y,   F.kUp.z,   F.kFront.x, F.kFront.y, F.kFront.z};
    if (Log)
        Log->Write(Log_Normal, L"vs: %f %f %f %f %f %f %f %f %f %f %f %f", f[0], f[1], f[2], f[3], f[4], f[5], f[6],
                   f[7], f[8], f[9], f[10], f[11]);
    // An argument the node does not have is passed over and the others are still written.
    for (unsigned long i = 0; i < NumEntitySpaceArguments; ++i)
        if (CSys_Argument* a = kNode.GetDataByName(GetEntitySpaceArgument(i), 1))
            a->SetFloat(f[i]);
}
} // namespace

Result CDialog_EntityDesign::ImportHierarchyFromAse(CFileFormat_Ase& kScene)
{
    Graph* g = GetGraph();
    if (!g)
        return Res_Ok;
    const unsigned long n = kScene.aGeomObjects.GetNumItems();
    int x = 100, y = 100;
    // Each node is placed 40 further along x and 60 along y, so the third one lands at 180, 220.
    // Graph node i is object i's node as long as the graph was empty at the start and every add
    // succeeded.
    for (unsigned long i = 0; i < n; ++i)
        if (lpWorkspace->AddFragmentToNodeWorkspace(1, x, y) == Res_Ok && i < g->GetNumItems())
        {
            if (CSys_Argument* a = g->GetNode(i)->GetDataByName(L"nodename", 1))
                a->SetString(NodeName(kScene.aGeomObjects[i]->strName).Get());
            x += 40, y += 60;
        }
    // The count before the root is added is the index the root gets.
    const unsigned long r = g->GetNumItems();
    lpWorkspace->AddFragmentToNodeWorkspace(0, x, y);
    // Linking waits until all nodes exist, because a parent can stand later in the scene than its
    // child.
    for (unsigned long i = 0; i < n && i < g->GetNumItems(); ++i)
    {
        const Ase::CASEGeomObject& o = *kScene.aGeomObjects[i];
        Graph::Node& kNode = *g->GetNode(i);
        CMath_Vector3 p = MaxUnitsToVector(o.Node.vPos);
        CMath_VectorSpace F = AseNodeFrame(o.Node);
        if (o.strParent.IsClear())
            kNode.SetLink(0, r, 0);
        else
        {
            // The lookup takes the parent's name as the scene holds it, not the trimmed one on the
            // node. An index outside the graph or the object list, such as 0xFFFFFFFF, sets no
            // link and leaves the placement in scene space.
            const unsigned long q = GetNamedGeometryNodeIndex(kScene, o.strParent.Get());
            if (q < g->GetNumItems() && q < n)
            {
                kNode.SetLink(0, q, 0);
                if (Log)
                    Log->Write(Log_Header3, L"'%s' parent is '%s'", o.strName.Get(), o.strParent.Get());
                // Changes p and F in place, so it has to come before WriteSpace. Only the direct
                // parent is used; there is no walk up through its own parents.
                AseToParentFrame(p, F, kScene.aGeomObjects[q]->Node);
            }
        }
        WriteSpace(kNode, p, F);
    }
    return Res_Ok;
}

// [SECTION] ConvertModelsDialogProc

namespace
{
// Row r owns the ids r * 3 (label), r * 3 + 1 (edit) and r * 3 + 2 (browse button), so an id
// divided by 3 gives its row: 5 / 3 is row 1. Ids 1 and 2 equal IDOK and IDCANCEL, which is why
// Enter and Escape need care in the dialog procedure. BrowseIcon is no control id.
enum : unsigned long
{
    Control_AseEdit = 1,
    Control_AseBrowse = 2,
    Control_ModelEdit = 4,
    Control_ModelBrowse = 5,
    Control_MaterialEdit = 7,
    Control_MaterialBrowse = 8,
    Control_Ok = 9,
    Control_Cancel = 10,
    BrowseIcon = 12,
};

struct SRow
{
    const wchar_t* lpLabel;
    const wchar_t* lpHint;
    const wchar_t* lpTitle;
    const wchar_t* lpExtension;
    const wchar_t* lpFolder;
};
// Accept stores row r in the caller's string r, so reordering the rows changes which string gets
// which path.
const SRow kRows[3] = {
    {L"ASE File With Model and Hierarchy Data", L"ASE File...", L"ASE File", L"ase", L"_models"},
    {L"Destination Model", L"Destination Folder...", L"Model File", L"model", L"models"},
    {L"Default Material", L"Default Material...", L"Material File", L"material", L"materials"},
};

void BuildConvertDialog(CGui_Dialog* lpDialog)
{
    lpDialog->SetText(L"Convert Models And Create Hierarchy");
    lpDialog->SetSize(455, 220);
    lpDialog->CenterOnPrimaryMonitor(455, 220);
    for (unsigned long r = 0; r < 3; ++r)
    {
        // The rows start at 10, 70 and 130; the last edit ends at 179, just above the buttons at
        // 188.
        const int y = 10 + static_cast<int>(r) * 60;
        if (CGui_Button* lpLabel = CEngine_Gui::AddDialogButton(lpDialog, r * 3, 0x1007A01, 0, kRows[r].lpLabel, 0xFFFFFFFF))
            lpLabel->SetPosition(10, y, 435, 20);
        if (CGui_Edit* lpEdit = CEngine_Gui::AddDialogEdit(lpDialog, r * 3 + 1, 0x7901, 0, kRows[r].lpHint))
            lpEdit->SetPosition(10, y + 24, 400, 25);
        if (CGui_Button* lpBrowse = CEngine_Gui::AddDialogButton(lpDialog, r * 3 + 2, 0x1007A01, 0, L"", BrowseIcon))
            lpBrowse->SetPosition(415, y + 24, 30, 25);
    }
    if (CGui_Button* lpOk = CEngine_Gui::AddDialogButton(lpDialog, Control_Ok, 0x1007A01, 0, L"Ok", 0xFFFFFFFF))
        lpOk->SetPosition(345, 188, 100, 25);
    if (CGui_Button* lpCancel = CEngine_Gui::AddDialogButton(lpDialog, Control_Cancel, 0x1007A01, 0, L"Cancel", 0xFFFFFFFF))
        lpCancel->SetPosition(235, 188, 100, 25);
}

CGui_Edit* EditOf(CGui_Dialog* lpDialog, unsigned long dwID)
{
    // Null for a missing control and also for one that is not an edit, so callers test the result.
    return dynamic_cast<CGui_Edit*>(lpDialog->GetControl(dwID));
}

void Browse(CGui_Dialog* lpDialog, unsigned long dwRow)
{
    wchar_t szPath[CFile_System::BufferSize] = {0};
    const SRow& r = kRows[dwRow];
    if (CFile_System::GetLoadName(r.lpTitle, r.lpExtension, r.lpFolder, lpDialog->GetWindow(), szPath, 1) != Res_Ok)
        return;
    if (CGui_Edit* lpEdit = EditOf(lpDialog, dwRow * 3 + 1))
        lpEdit->SetText(szPath);
}

// Whether a command came from one of the dialog's buttons or from a control
// that is none of ours (the edits carry ids too: the dialog manager reports
// Enter as a command of control 1, the first edit).
bool FromButton(CGui_Dialog* lpDialog, HWND hControl)
{
    for (unsigned long dwID = 0; dwID <= Control_Cancel; ++dwID)
    {
        CGui_Window* lpControl = lpDialog->GetControl(dwID);
        if (lpControl && lpControl->GetHwnd() == hControl)
            return dynamic_cast<CGui_Button*>(lpControl) != nullptr;
    }
    // Reached when no control of the dialog matches: a null handle is no button, a foreign window
    // counts as one.
    return hControl != nullptr;
}

// The three edits into the strings the list holds (a null entry is passed over).
void Accept(CGui_Dialog* lpDialog)
{
    // The user data must be an array of three string pointers, still valid when the dialog is
    // accepted. Without it nothing is stored, but the dialog still ends with 1.
    CSys_String** lpStrings = static_cast<CSys_String**>(lpDialog->GetUserData());
    for (unsigned long r = 0; r < 3 && lpStrings; ++r)
    {
        CGui_Edit* lpEdit = EditOf(lpDialog, r * 3 + 1);
        if (lpStrings[r] && lpEdit)
            *lpStrings[r] = lpEdit->GetText() ? lpEdit->GetText() : L"";
    }
    lpDialog->Exit(1);
}
} // namespace

INT_PTR CALLBACK CDialog_EntityDesign::ConvertModelsDialogProc(HWND hWnd, UINT uMessage, WPARAM wParam, LPARAM lParam)
{
    if (uMessage == WM_INITDIALOG)
    {
        CGui_Dialog* lpDialog = reinterpret_cast<CGui_Dialog*>(lParam);
        lpDialog->SetWindow(hWnd);
        BuildConvertDialog(lpDialog);
        return TRUE;
    }
    CGui_Dialog* lpDialog = CGui_Dialog::GetDialogFromHwnd(hWnd);
    // Windows sends some messages before WM_INITDIALOG, when there is no dialog object yet; FALSE
    // leaves them to the default handling.
    if (!lpDialog)
        return FALSE;
    if (uMessage == WM_CTLCOLORDLG)
    {
        CGui_Theme* lpTheme = Gui ? Gui->GetTheme(0) : nullptr;
        CGui_Brush* lpBrush = lpTheme ? lpTheme->GetBrush(0) : nullptr;
        // For this message a dialog procedure returns the brush itself, not TRUE. The stock brush
        // needs no deleting.
        return reinterpret_cast<INT_PTR>(lpBrush ? lpBrush->GetBrush() : GetStockObject(WHITE_BRUSH));
    }
    if (uMessage == GWM_Click)
    {
        if (wParam == Control_AseBrowse || wParam == Control_ModelBrowse || wParam == Control_MaterialBrowse)
            Browse(lpDialog, static_cast<unsigned long>(wParam) / 3);
        else if (wParam == Control_Ok)
            Accept(lpDialog);
        else if (wParam == Control_Cancel)
            EndDialog(hWnd, -1); // Exit takes 32 bits: -1 would arrive as 0xFFFFFFFF
        else
            return FALSE;
        return TRUE;
    }
    // The order of these tests matters: Escape's command carries the id of a browse button, so
    // FromButton, if asked first, could accept the dialog instead. BN_CLICKED is 0, the high word
    // that keyboard commands have too.
    if (uMessage == WM_CLOSE)
        EndDialog(hWnd, -1); // Exit takes 32 bits: -1 would arrive as 0xFFFFFFFF
    // Button commands only (an edit's notices carry other codes). Escape
    // arrives as control 2's command: its key state tells it apart and it
    // cancels. A command from a button accepts; Enter moves the focus on.
    else if (uMessage == WM_COMMAND && HIWORD(wParam) == BN_CLICKED && LOWORD(wParam) == IDCANCEL &&
             (GetKeyState(VK_ESCAPE) & 0x8000))
        EndDialog(hWnd, -1);
    else if (uMessage == WM_COMMAND && HIWORD(wParam) == BN_CLICKED &&
             FromButton(lpDialog, reinterpret_cast<HWND>(lParam)))
        Accept(lpDialog);
    else if (uMessage == WM_COMMAND && HIWORD(wParam) == BN_CLICKED)
        PostMessageW(hWnd, WM_NEXTDLGCTL, 0, FALSE);
    else
        return FALSE;
    return TRUE;
}
