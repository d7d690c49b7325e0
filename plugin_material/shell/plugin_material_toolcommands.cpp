// The Tools menu's commands beyond the geometry tools: the "Scale Model"
// dialog, the mesh reset, and the two batch commands over the game's
// material folder with their walker CTree2.
#include "plugin_material.h"

#include <cwchar>

#include "plugin_material_materialwalk.h"
#include "plugin_material_modeltools.h"

#include "core_graphics_material.h"
#include "core_graphics_system.h"
#include "core_gui_nodeworkspace.h"
#include "core_gui_button.h"
#include "core_gui_dialog.h"
#include "core_gui_edit.h"
#include "core_gui_system.h"
#include "core_gui_theme.h"
#include "core_gui_window.h"
#include "core_system_console.h"
#include "core_system_loglevels.h"
#include "ulmex_gui.h"

namespace
{
// The batch commands redraw the console at most this often (and after the
// last file): a redraw costs more than loading a small material.
const DWORD ConsoleRefreshPeriod = 100;

// These ids name the controls at creation, find the edit again in AcceptScale and come back as
// wParam of GWM_Click, so all three places must agree.
enum : unsigned long
{
    Scale_Caption = 0,
    Scale_Edit = 1,
    Scale_Ok = 2,
    Scale_Cancel = 3,
};

// Lays the controls out inside a margin of 10: the edit spans 10 to 445 of the width 455, Ok ends
// at 345 + 100 = 445, and Cancel ends at 335, 10 short of Ok.
void BuildScaleDialog(CGui_Dialog* d)
{
    d->SetText(L"Scale Model");
    d->SetSize(455, 120);
    d->CenterOnPrimaryMonitor(455, 120);
    if (CGui_Button* b = CEngine_Gui::AddDialogButton(d, Scale_Caption, 0x1007A01, 0, L"Scale Factor (percentage)", 0xFFFFFFFF))
        b->SetPosition(10, 10, 435, 20);
    if (CGui_Edit* e = CEngine_Gui::AddDialogEdit(d, Scale_Edit, 0x7901, 0, L"Scale Factor..."))
        e->SetPosition(10, 34, 435, 25);
    if (CGui_Button* b = CEngine_Gui::AddDialogButton(d, Scale_Ok, 0x1007A01, 0, L"Ok", 0xFFFFFFFF))
        b->SetPosition(345, 85, 100, 25);
    if (CGui_Button* b = CEngine_Gui::AddDialogButton(d, Scale_Cancel, 0x1007A01, 0, L"Cancel", 0xFFFFFFFF))
        b->SetPosition(235, 85, 100, 25);
}

// "Ok": the edit's percentage scales the dialog's model; a text that is
// no number changes nothing.
void AcceptScale(CGui_Dialog* d)
{
    CGui_Edit* e = dynamic_cast<CGui_Edit*>(d->GetControl(Scale_Edit));
    const float f = MaterialModelTools::ScaleFactorFromText(e ? e->GetText() : nullptr);
    CGraphics_Model* lpModel = static_cast<CGraphics_Model*>(d->GetUserData());
    // Only a text without a number gives 0. "150" gives 1.5, while "0" and "-20" are raised to
    // 0.01 and therefore do scale the model.
    if (lpModel && f > 0.0f)
        MaterialModelTools::ScaleModel(lpModel, f);
}

INT_PTR CALLBACK ScaleDialogProc(HWND hWnd, UINT uMessage, WPARAM wParam, LPARAM lParam)
{
    // The dialog object arrives in lParam with this message alone. It is tied to the window here,
    // before the controls are built; later messages find it through the window handle, and one
    // that finds no object is left to the default handling.
    if (uMessage == WM_INITDIALOG)
    {
        CGui_Dialog* d = reinterpret_cast<CGui_Dialog*>(lParam);
        d->SetWindow(hWnd);
        BuildScaleDialog(d);
        return TRUE;
    }
    CGui_Dialog* d = CGui_Dialog::GetDialogFromHwnd(hWnd);
    if (!d)
        return FALSE;
    // For this message a dialog procedure returns the brush handle itself, and the system paints
    // the background with it. The theme keeps its brush, and the stock brush used as a fallback
    // needs no deletion.
    if (uMessage == WM_CTLCOLORDLG)
    {
        CGui_Theme* lpTheme = Gui ? Gui->GetTheme(0) : nullptr;
        CGui_Brush* lpBrush = lpTheme ? lpTheme->GetBrush(0) : nullptr;
        return reinterpret_cast<INT_PTR>(lpBrush ? lpBrush->GetBrush() : GetStockObject(WHITE_BRUSH));
    }
    if (uMessage == GWM_Click && (wParam == Scale_Ok || wParam == Scale_Cancel))
    {
        // The factor is applied before EndDialog, while the edit still exists to be read. The
        // results 1 and 2 tell Ok from Cancel, and closing the window counts as Cancel.
        if (wParam == Scale_Ok)
            AcceptScale(d);
        EndDialog(hWnd, wParam == Scale_Ok ? 1 : 2);
        return TRUE;
    }
    if (uMessage == WM_CLOSE)
    {
        EndDialog(hWnd, 2);
        return TRUE;
    }
    return FALSE;
}
} // namespace

// ---------------------------------------------------------------------------
// CTree2

Result CTree2::OnFile(const wchar_t* lpFolder, const wchar_t* lpName, const wchar_t* lpExtension, void* lpUserData)
{
    SMaterialWalk* w = static_cast<SMaterialWalk*>(lpUserData);
    // The comparison is exact, so "a.MATERIAL" is passed over just like a file of another kind.
    if (!w || !lpExtension || std::wcscmp(lpExtension, L".material") != 0)
        return Res_Ok;
    wchar_t szPath[PathLimit + 1];
    const int n = _snwprintf(szPath, PathLimit + 1, L"%s\\%s", lpFolder, lpName);
    // _snwprintf answers a negative number when the text is cut, and exactly PathLimit + 1 when it
    // fills the buffer without a terminator. Both cases must leave here, because szPath is read as
    // a terminated string below.
    if (n < 0 || n > static_cast<int>(PathLimit))
    {
        ++w->dwSkipped;
        if (Log)
            Log->Write(Log_Warning, L"Material Editor: skipped a path longer than %lu characters: %s\\%s",
                       static_cast<unsigned long>(PathLimit), lpFolder, lpName);
        return Res_Ok;
    }
    // Cuts the root and its separator: with the root "C:\game", 7 + 1 units go and
    // "C:\game\materials\a.material" is kept as "materials\a.material". An empty root still
    // removes the leading separator.
    const size_t dwRoot = std::wcslen(w->szRoot) + 1;
    if (static_cast<size_t>(n) > dwRoot)
        if (CSys_String* lpEntry = w->kPaths.Add())
            *lpEntry = szPath + dwRoot;
    return Res_Ok;
}

// Fills kWalk afresh with the material files below lpFolder, as paths relative to the current
// directory. The answer is the length of kPaths, not the parser's dwCount, since OnFile leaves out
// other files and paths that are too long.
unsigned long CollectMaterialFiles(const wchar_t* lpFolder, SMaterialWalk& kWalk)
{
    kWalk.kPaths.DeleteAll();
    kWalk.dwSkipped = 0;
    const DWORD n = GetCurrentDirectoryW(2048, kWalk.szRoot);
    // A buffer that is too small makes the call return the size it needs instead of a length, so a
    // value of 2048 or more means that no directory was stored.
    if (n == 0 || n >= 2048)
        kWalk.szRoot[0] = 0;
    wchar_t szFolder[4096];
    _snwprintf(szFolder, 4096, L"%s\\%s", kWalk.szRoot, lpFolder);
    szFolder[4095] = 0;
    CTree2 kTree;
    unsigned long dwCount = 0;
    kTree.StartParsing(szFolder, CFile_TreeParser::Flag_Files, &dwCount, &kWalk);
    if (Log)
        Log->Write(Log_Normal, L"found %d materials", static_cast<int>(kWalk.kPaths.GetNumItems()));
    return kWalk.kPaths.GetNumItems();
}

// ---------------------------------------------------------------------------
// Commands

Result CPluginSystem::OpenScaleDialog()
{
    // The dialog object lives on this stack frame, so the dialog has to be over when Create
    // returns. AcceptScale does the scaling from inside it; with no current model the dialog still
    // opens, but Ok changes nothing.
    CGui_Dialog kDialog;
    kDialog.SetUserData(DialogCommon.GetModel());
    kDialog.Create(lpToolWindow ? lpToolWindow->GetHwnd() : nullptr, ScaleDialogProc);
    kDialog.Destroy();
    return Res_Ok;
}

// Copies the root mesh held in memory over mesh 0; no file is read. Further meshes keep their
// geometry and only get their boxes computed again.
Result CPluginSystem::ResetMesh()
{
    CGraphics_Model* lpModel = DialogCommon.GetModel();
    if (!lpModel || !lpModel->GetNumMeshes())
        return Res_Ok;
    if (Log)
        Log->Write(Log_Normal, L"reloading: [%s]", lpModel->GetName() ? lpModel->GetName() : L"");
    *lpModel->GetMesh(0) = DialogCommon.GetRootMesh();
    lpModel->ReCreate();
    for (unsigned long i = 0; i < lpModel->GetNumMeshes(); ++i)
        lpModel->GetMesh(i)->CalculateAABB();
    // Re-creation renews the model's overall bounds, so it runs once more after the boxes have
    // changed.
    lpModel->ReCreate();
    return Res_Ok;
}

void CPluginSystem::RefreshBatchConsole(unsigned long& dwShown, bool bLast)
{
    // The unsigned difference stays right when the tick count wraps to 0. A last redraw at 1000
    // holds back one at 1060 and lets one at 1100 through.
    const DWORD dwNow = GetTickCount();
    if (!bLast && dwNow - dwShown < ConsoleRefreshPeriod)
        return;
    dwShown = dwNow;
    RefreshConsole();
}

// Whether the material just loaded at the current address gave a material
// and a graph: saving one that gave neither would replace its file with an
// empty graph.
bool CPluginSystem::LoadedIntoWorkspace()
{
    // Without a node workspace there is no graph to count, and the loaded material alone is
    // enough.
    CDialog_Common& d = DialogCommon;
    CGraphics_Model::SMaterial* e = d.GetMaterialWithIndices(d.dwCurrentMaterialSet, d.dwCurrentMaterial);
    if (!e || !static_cast<CGraphics_Material*>(e->kMaterial))
        return false;
    CGui_NodeWorkspace* w = d.GetNodeWorkspace();
    return !w || w->GetGraph()->GetNumItems() > 0;
}

// Loads each material of the batch folder into the current material's slot and saves it from
// there, so the slot serves as the work area. The address is taken once, which keeps the loads and
// the final restore on the same slot.
Result CPluginSystem::RecompileMaterials()
{
    SMaterialWalk kWalk;
    const unsigned long n = CollectMaterialFiles(lpBatchFolder, kWalk);
    CDialog_Common& d = DialogCommon;
    const unsigned long s = d.dwCurrentMaterialSet, m = d.dwCurrentMaterial;
    // The current material's edits are saved before the loop takes its
    // address, and its own file goes back there afterwards.
    CSys_String kOwn;
    if (CGraphics_Model::SMaterial* e = d.GetMaterialWithIndices(s, m))
        kOwn = e->kPath.Get() ? e->kPath.Get() : L"";
    d.SaveCurrentMaterial();
    // Starting one period in the past lets the first file redraw at once.
    DWORD dwShown = GetTickCount() - ConsoleRefreshPeriod;
    for (unsigned long i = 0; i < n; ++i)
    {
        const wchar_t* lpPath = kWalk.kPaths[i]->Get();
        if (Log)
            Log->Write(Log_Normal, L"%s", lpPath);
        d.LoadMaterial(lpPath, s, m, 0, 0);
        if (LoadedIntoWorkspace())
            d.SaveCurrentMaterial();
        else if (Log)
            Log->Write(Log_Warning, L"Material Editor: %s could not be loaded; the file is left as it is", lpPath);
        if (lpConsole)
            lpConsole->Write(0, L"optimizing %d/%d: %s", static_cast<int>(i), static_cast<int>(n), lpPath);
        RefreshBatchConsole(dwShown, i + 1 == n);
    }
    // An empty kOwn means that the slot had no material or no path at the start, so there is
    // nothing to load back.
    if (kOwn.Get() && kOwn.Get()[0] && d.GetMaterialWithIndices(s, m))
        d.LoadMaterial(kOwn.Get(), s, m, 0, 1);
    return Res_Ok;
}

// Loads each material through the resource manager and lets it go again, leaving the files and the
// current material alone. It examines no texture itself; without a manager the paths are only
// logged.
Result CPluginSystem::FindInvalidTextures()
{
    SMaterialWalk kWalk;
    const unsigned long n = CollectMaterialFiles(lpBatchFolder, kWalk);
    TGraphicsResourceManager<CGraphics_Material>* lpManager = lpGS ? lpGS->GetMaterialManager() : nullptr;
    DWORD dwShown = GetTickCount() - ConsoleRefreshPeriod;
    for (unsigned long i = 0; i < n; ++i)
    {
        const wchar_t* lpPath = kWalk.kPaths[i]->Get();
        if (Log)
            Log->Write(Log_Normal, L"loading material [%d/%d]: %s", static_cast<int>(i), static_cast<int>(n), lpPath);
        TResourceManager<CGraphics_Material>::THandleR kHandle;
        CSys_String kResource;
        kResource.Write(L">%s", lpPath);
        if (lpManager)
            lpManager->CreateResource(kHandle, kResource.Get(), 0, 3);
        if (lpConsole)
            lpConsole->Write(0, L"analyzing %d/%d: %s", static_cast<int>(i), static_cast<int>(n), lpPath);
        RefreshBatchConsole(dwShown, i + 1 == n);
        MSG kMessage;
        // The message stays in the queue. Looking at the queue regularly is what keeps Windows
        // from treating the window as not responding during a long run.
        PeekMessageW(&kMessage, nullptr, 0, 0, PM_NOREMOVE);
        // Gives up the reference in each pass, so the loop itself holds one material at a time.
        kHandle.Destroy();
    }
    return Res_Ok;
}
