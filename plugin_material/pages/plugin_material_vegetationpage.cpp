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
const wchar_t* const VegetationTemplates = L"plugins\\plugin_material\\nwinitdata_vegetation.nwscript";
} // namespace

Result CPluginSystem::InitWindow_Vegetation(CGui_Window* lpPage)
{
    return InitWorkspacePage(lpPage, ForwardPageMessage<&CPluginSystem::MessageLoop_Vegetation>,
                             lpNodeWorkspaceVegetation, &CDialog_Common::SetNodeWorkspaceVegetation,
                             VegetationTemplates, nullptr);
}

Result CPluginSystem::MessageLoop_Vegetation(HWND hWnd, unsigned int uMessage, unsigned long long wParam, long long)
{
    Result rAnswer = Res_Error;
    if (SizeWorkspacePage(hWnd, uMessage, rAnswer))
        return rAnswer;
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
