// The "Vegetation" page: a node workspace whose graph grows billboards on
// the current model. Every change of the graph puts each geometry's mesh
// back to the copy the document took at load time, then appends the
// billboards of the new graph, so billboards of earlier graphs never stay.
#include "plugin_material.h"

#include "core_gui_nodeworkspace.h"
#include "core_gui_window.h"
#include "core_system_loglevels.h"
#include "core_file_saver.h"

namespace
{
const unsigned long WorkspaceStyle = 0x100F801;
const wchar_t* const VegetationTemplates = L"plugins\\plugin_material\\nwinitdata_vegetation.nwscript";
} // namespace

Result VegetationMessageFunction(HWND hWnd, unsigned int uMessage, unsigned long long wParam, long long lParam,
                                 void* lpData)
{
    return lpData ? static_cast<CPluginSystem*>(lpData)->MessageLoop_Vegetation(hWnd, uMessage, wParam, lParam)
                  : Res_Error;
}

Result CPluginSystem::InitWindow_Vegetation(CGui_Window* lpPage)
{
    if (!lpPage)
        return Res_Error;
    lpPage->SetMessageFunction(VegetationMessageFunction, this);
    if (CGui_NodeWorkspace* w = lpPage->AddNodeWorkspace(0, WorkspaceStyle, 0))
    {
        w->SetTextColor(CMath_Color(0.0f, 0.0f, 0.0f, 1.0f));
        w->SetBackColor(CMath_Color(0xCB / 255.0f, 0xCD / 255.0f, 0xD2 / 255.0f, 1.0f));
        lpNodeWorkspaceVegetation = w;
        DialogCommon.SetNodeWorkspaceVegetation(w);
        w->LoadInitDataFromFile(VegetationTemplates);
    }
    lpPage->Resize();
    return Res_Ok;
}

Result CPluginSystem::MessageLoop_Vegetation(HWND hWnd, unsigned int uMessage, unsigned long long wParam, long long)
{
    CGui_Window* lpPage = CGui_Window::GetWindowFromHwnd(hWnd);
    if (!lpPage)
        return Res_Error;
    if (uMessage == WM_SIZE)
        return FitPageToFirstControl(lpPage);
    // Files dropped on the workspace (WM_USER+112) are ignored.
    if (uMessage == GWM_Changed && wParam == 0)
        RegrowVegetation();
    return Res_Error;
}

Result CPluginSystem::RegrowVegetation()
{
    CGraphics_Model* lpModel = DialogCommon.GetModel();
    CGui_NodeWorkspace* w = DialogCommon.GetNodeWorkspaceVegetation();
    if (!lpModel || !w)
        return Res_Ok;
    if (Log)
        Log->Write(Log_Normal, L"reloading: [%s]", lpModel->GetName());
    DialogCommon.RestoreLoadedMeshes();
    lpModel->ReCreate();
    for (unsigned long i = 0; i < lpModel->GetNumMeshes(); ++i)
    {
        CGraphics_Mesh* lpMesh = lpModel->GetMesh(i);
        DialogCommon.AddBillboards(*lpMesh, w->GetGraph(), w->GetSelectedNode());
        lpMesh->CalculateAABB();
    }
    lpModel->ReCreate();
    return Res_Ok;
}
