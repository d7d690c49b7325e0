// The document's life, model and material loading, the material rebuild,
// fragment nodes and the model file commands.
#include "plugin_material_document.h"

#include <cwchar>

#include "core_file_saver.h"
#include "core_file_system.h"
#include "core_graphics_fragment.h"
#include "core_graphics_system.h"
#include "core_gui.h"
#include "core_gui_nodeworkspace.h"
#include "core_system_console.h"
#include "core_system_loglevels.h"
#include "plugin_material_documentfiles.h"
#include "plugin_material_viewport.h"

namespace
{
enum : unsigned long
{
    // KeepLoadedFlags is ReloadFlags with the bit 0x80 added, so the two must be changed together.
    ReloadFlags = 0x100,     // load again even when the resource exists
    KeepLoadedFlags = 0x180, // materials: keep one that is loaded
    LoadPriority = 3,
    NameSize = 2048,
    MissingModelCode = 223,
};

// ">" + path, cut at NameSize characters.
void ResourceName(const wchar_t* lpPath, wchar_t (&szName)[NameSize])
{
    _snwprintf(szName, NameSize, L">%s", lpPath ? lpPath : L"");
    // _snwprintf writes no terminator when the text fills the buffer. A path of 2047 characters
    // plus ">" takes all 2048 places, and the last one is then given up for the zero.
    szName[NameSize - 1] = 0;
}

// A missing entry and an entry without a path both give null, which LoadIntoWorkspace takes as
// "show an empty workspace".
const wchar_t* EntryPath(const CGraphics_Model::SMaterial* lpEntry)
{
    return lpEntry && lpEntry->kPath.Get() ? lpEntry->kPath.Get() : nullptr;
}
} // namespace

CDialog_Common::~CDialog_Common()
{
    Billboards.DeleteAll();
    RootMesh.Destroy();
    RecentModels.Destroy();
    RecentMaterials.Destroy();
    RecentTextures.Destroy();
    Model.Destroy();
}

Result CDialog_Common::HandleMessage(CSys_NodeObject*, unsigned long, unsigned long, void*) { return Res_Ok; }

CGraphics_Model* CDialog_Common::GetModel() const { return Model; }

Result CDialog_Common::CopyList(CSys_RecentList& kTarget, const CSys_RecentList& kSource)
{
    // Copying a list onto itself would otherwise empty it, because the target is destroyed before
    // the source is read.
    if (&kTarget == &kSource)
        return Res_Ok;
    kTarget.Destroy();
    // AddToList makes each name the newest: add the oldest first.
    for (unsigned long i = kSource.GetNumEntries(); i-- > 0;)
        kTarget.AddToList(kSource.GetEntry(i));
    return Res_Ok;
}

Result CDialog_Common::Activate(unsigned long, void*)
{
    if (lpWindow)
        lpWindow->Show();
    return Res_Ok;
}

Result CDialog_Common::Deactivate(unsigned long, void*)
{
    if (lpWindow)
        lpWindow->Hide();
    return Res_Ok;
}

namespace
{
Result RedrawOnSize(HWND, unsigned int uMessage, unsigned long long, long long, void* lpData)
{
    if (uMessage == WM_SIZE && lpData)
        static_cast<CGui_Window*>(lpData)->Redraw();
    return 0;
}
} // namespace

Result CDialog_Common::InitGui(CGui_Window* lpNewWindow)
{
    lpWindow = lpNewWindow;
    if (!lpWindow)
        return Res_Ok;
    // The window is its own callback data here, so RedrawOnSize works without the document.
    lpWindow->SetMessageFunction(RedrawOnSize, lpWindow);
    lpWindow->Show();
    lpWindow->Resize();
    return Res_Ok;
}

// Null when there is no model or no such set, so callers have to test the result. The entry
// belongs to the model's own list; do not keep the pointer across LoadModel, which may replace the
// model.
CGraphics_Model::SMaterial* CDialog_Common::GetMaterialWithIndices(unsigned long dwSet, unsigned long dwMaterial) const
{
    CGraphics_Model* lpModel = Model;
    if (!lpModel)
        return nullptr;
    CGraphics_Model::CMaterialList* lpSet = lpModel->GetMaterialSet(dwSet);
    return lpSet ? lpSet->kMaterials.Get(dwMaterial) : nullptr;
}

Result CDialog_Common::LoadIntoWorkspace(const wchar_t* lpFile)
{
    if (!lpNodeWorkspace)
        return Res_Ok;
    // Cleared even without a file, so the graph of the previous material does not stay on screen.
    // The result of the load is not passed on: Res_Ok does not mean that the file was read.
    lpNodeWorkspace->Clear();
    if (lpFile && *lpFile)
        lpNodeWorkspace->LoadFromFile(lpFile, nullptr);
    lpNodeWorkspace->ForceRedraw();
    return Res_Ok;
}

// Replaces the model and everything derived from it: the mesh copies, the vegetation and, unless
// only geometry is wanted, the current material and the recent list. Nothing of the old state
// changes before the new model object is known to exist. A handle without a model behind it is
// logged and still returns Res_Ok, so callers cannot take Res_Ok as proof of a new model.
Result CDialog_Common::LoadModel(const wchar_t* lpPath, int bGeometryOnly)
{
    CGraphics_System* lpGS = GetGraphicsSystem();
    if (!lpPath || !lpGS || !lpGS->GetModelManager())
        return Res_Error;
    wchar_t szName[NameSize];
    ResourceName(lpPath, szName);
    // Loaded beside the current model: a file that gives no model keeps it.
    ModelHandle kLoaded;
    lpGS->GetModelManager()->CreateResource(kLoaded, szName, ReloadFlags, LoadPriority);
    if (!kLoaded.GetHandle())
        return Res_Error;
    CGraphics_Model* lpModel = kLoaded;
    if (!lpModel)
    {
        if (Log)
            Log->Write(Log_Header1, L"Error: %s %d", lpPath, static_cast<int>(MissingModelCode));
        return Res_Ok;
    }
    Model = kLoaded;
    // Keeps untouched copies of the meshes, mesh 0 in RootMesh and mesh i in LoadedMeshes at i -
    // 1. AddBillboards changes a mesh in place, and RestoreLoadedMeshes needs these copies to undo
    // that.
    if (lpModel->GetNumMeshes())
        RootMesh = *lpModel->GetMesh(0);
    else
        RootMesh.Destroy();
    LoadedMeshes.DeleteAll();
    for (unsigned long i = 1; i < lpModel->GetNumMeshes(); ++i)
        if (CGraphics_Mesh* lpCopy = LoadedMeshes.Add())
            *lpCopy = *lpModel->GetMesh(i);
    // The primitives and the highlighted index describe billboards of the previous model, so they
    // go with it.
    if (lpNodeWorkspaceVegetation)
        lpNodeWorkspaceVegetation->Clear();
    dwVegetationPrimitiveIndex = VegetationNone;
    Billboards.DeleteAll();
    // Geometry only ends here: materials, the current material indices, the parent message and the
    // recent list stay as they were.
    if (bGeometryOnly == 1)
        return Res_Ok;

    lpGS->LoadModelResources(lpModel, 1);
    // The indices go back to 0 together with the graph shown below. UpdateCurrentMaterial builds
    // the workspace's graph into the material these indices name, so the two have to agree.
    dwCurrentMaterialSet = dwCurrentMaterial = 0;
    LoadIntoWorkspace(EntryPath(GetMaterialWithIndices(0, 0)));
    SendMessageToParent(1, 1, nullptr);
    CViewport::bRefreshAll = 1;
    RecentModels.AddToList(lpPath);
    if (lpConfig)
        RecentModels.SaveToConfig(lpConfig, L"recent_models");
    return Res_Ok;
}

// Writes the copies made by LoadModel over the model's meshes, which drops generated billboards.
// Only the mesh data is replaced; ReCreate is not called here. A mesh without a copy stays as it
// is.
Result CDialog_Common::RestoreLoadedMeshes()
{
    CGraphics_Model* lpModel = GetModel();
    if (!lpModel)
        return Res_Ok;
    for (unsigned long i = 0; i < lpModel->GetNumMeshes(); ++i)
    {
        const CGraphics_Mesh* lpCopy = i == 0 ? &RootMesh : LoadedMeshes.Get(i - 1);
        if (lpCopy)
            *lpModel->GetMesh(i) = *lpCopy;
    }
    return Res_Ok;
}

// Only shows the graph of an entry. Unlike the overload with a path, it changes neither the
// current material indices nor the entry, and it sends no message.
Result CDialog_Common::LoadMaterial(unsigned long dwSet, unsigned long dwMaterial)
{
    if (!lpNodeWorkspace)
        return Res_Ok;
    const CGraphics_Model::SMaterial* lpEntry = GetMaterialWithIndices(dwSet, dwMaterial);
    if (!lpEntry)
        return Res_Ok;
    return LoadIntoWorkspace(EntryPath(lpEntry));
}

Result CDialog_Common::LoadMaterial(const wchar_t* lpPath, unsigned long dwSet, unsigned long dwMaterial,
                                    int bSaveFirst, int bForceReload)
{
    // Saving comes before the indices move, so that SaveCurrentMaterial still sees the material
    // being left.
    if (bSaveFirst == 1)
        SaveCurrentMaterial();
    dwCurrentMaterialSet = dwSet;
    dwCurrentMaterial = dwMaterial;
    CGraphics_Model::SMaterial* lpEntry = GetMaterialWithIndices(dwSet, dwMaterial);
    CGraphics_System* lpGS = GetGraphicsSystem();
    if (lpEntry && lpPath && lpGS && lpGS->GetMaterialManager())
    {
        wchar_t szName[NameSize];
        ResourceName(lpPath, szName);
        // Loads straight into the entry's own handle, so the model uses the new material at once.
        // Only a bForceReload of exactly 1 asks for a fresh load of a material that already
        // exists.
        lpGS->GetMaterialManager()->CreateResource(lpEntry->kMaterial, szName,
                                                   bForceReload == 1 ? ReloadFlags : KeepLoadedFlags, LoadPriority);
        lpEntry->kPath = lpPath;
        if (lpNodeWorkspace)
            LoadIntoWorkspace(lpPath);
    }
    // Sent even when nothing was loaded, because the current indices have changed in any case.
    SendMessageToParent(1, 0, nullptr);
    return Res_Ok;
}

Result CDialog_Common::UpdateCurrentMaterial()
{
    CGraphics_Model::SMaterial* lpEntry = GetMaterialWithIndices(dwCurrentMaterialSet, dwCurrentMaterial);
    CGraphics_Material* lpMaterial = lpEntry ? static_cast<CGraphics_Material*>(lpEntry->kMaterial) : nullptr;
    if (!lpMaterial)
        return Res_Ok;
    // The messages below carry a pointer into this local object, so a receiver must not keep it
    // after this method has returned. Without a workspace nothing is built, and the messages carry
    // the info as constructed.
    SShaderBuffers kBuffers(lpConsole, 0);
    if (lpNodeWorkspace)
    {
        lpMaterial->CreateFromMemory(lpNodeWorkspace->GetGraph(), &kBuffers.kInfo);
        dwBuiltTextureInstructions = kBuffers.kInfo.dwTextureInstructions;
        dwBuiltArithmeticInstructions = kBuffers.kInfo.dwArithmeticInstructions;
    }
    SendMessageToParent(2, 0, &kBuffers.kInfo);
    SendMessageToParent(3, 0, &kBuffers.kInfo);
    return Res_Ok;
}

// The workspace's template of a fragment: the first one titled with the
// fragment's file name (the workspace's own templates come before the
// fragments', so their number varies), else the one after the fragment's
// number.
unsigned long CDialog_Common::FragmentTemplate(CGui_NodeWorkspace* lpWorkspace, unsigned long dwFragment)
{
    CGraphics_System* lpGS = GetGraphicsSystem();
    if (!lpGS)
        return dwFragment + 1;
    // kHold lasts until the function returns, so lpName, which points into a library entry, is
    // compared only while the reader exists.
    CGraphics_System::CFragmentReader kHold(lpGS);
    TPArray<CGraphics_FragmentData>* lpLibrary = lpGS->GetFragmentList();
    CGraphics_FragmentData* lpFragment = lpLibrary ? lpLibrary->Get(dwFragment) : nullptr;
    const wchar_t* lpName = lpFragment ? lpFragment->kFileName.Get() : nullptr;
    TPArray<CGui_Workspace2::CFragmentItem, 128>* lpTemplates = lpWorkspace->GetFragment();
    for (unsigned long i = 0; lpName && i < lpTemplates->GetNumItems(); ++i)
        if ((*lpTemplates)[i]->kTitle.Get() && wcscmp((*lpTemplates)[i]->kTitle.Get(), lpName) == 0)
            return i;
    // With no matching title, fragment 4 gives template 5.
    return dwFragment + 1;
}

Result CDialog_Common::AddFragmentToWorkspace(CGui_NodeWorkspace* lpWorkspace, unsigned long dwFragment, int x, int y)
{
    if (!lpWorkspace)
        return Res_Error;
    lpWorkspace->AddFragmentToNodeWorkspace(FragmentTemplate(lpWorkspace, dwFragment), x, y);
    // The node just added is taken to be the last one in the graph. An empty graph means that
    // nothing was added, and it is not treated as an error.
    CGui_NodeWorkspace::Graph* lpGraph = lpWorkspace->GetGraph();
    if (!lpGraph->GetNumItems())
        return Res_Ok;
    CGui_NodeWorkspace::Node* lpNode = lpGraph->GetLast();
    if (!lpNode)
        return Res_Error;
    CGraphics_System* lpGS = GetGraphicsSystem();
    if (!lpGS)
        return Res_Ok;
    // Made only after the workspace has added the node; the reader inside FragmentTemplate has
    // ended by then, so the two never overlap.
    CGraphics_System::CFragmentReader kHold(lpGS);
    TPArray<CGraphics_FragmentData>* lpLibrary = lpGS->GetFragmentList();
    CGraphics_FragmentData* lpFragment = lpLibrary ? lpLibrary->Get(dwFragment) : nullptr;
    if (!lpFragment)
        return Res_Ok;
    // Only arguments the node already has: a lookup that creates (flag 1)
    // would give the node every argument of the fragment.
    TPArray<CSys_Argument>& kArguments = lpFragment->kFragment.kArguments;
    for (unsigned long i = 0; i < kArguments.GetNumItems(); ++i)
        if (CSys_Argument* lpTarget = lpNode->GetDataByName(kArguments[i]->GetName(), 0))
            *lpTarget = *kArguments[i];
    return Res_Ok;
}

// The relative form of a dialog's full path: its part inside the working
// folder, or the path as it stands.
const wchar_t* CDialog_Common::RelativeToWorkingFolder(const wchar_t* lpFullPath)
{
    // The result can be the argument itself, so the caller's buffer has to outlive it. With the
    // working folder D:\run, the path D:\run\models\a.model becomes models\a.model; a file
    // elsewhere keeps its full path.
    wchar_t szFolder[CFile_System::BufferSize];
    if (!GetCurrentDirectoryW(CFile_System::BufferSize, szFolder))
        return lpFullPath;
    const wchar_t* lpInside = CFile_System::GetPathInFolder(lpFullPath, szFolder);
    return lpInside ? lpInside : lpFullPath;
}

// Res_Error means that the user cancelled. Both callers then return Res_Ok without loading, since
// cancelling is no failure.
Result CDialog_Common::AskBeforeLoading(CGui_Window* lpOwner, int bSaveModel)
{
    const int iAnswer = MessageBoxW(lpOwner->GetHwnd(),
                                    L"If you load new model, changed materials will be lost. Do you wish to save the "
                                    L"changes to materials and to the model itself before proceeding?",
                                    L"WARNING!!!", MB_YESNOCANCEL | MB_ICONQUESTION);
    SaveCurrentMaterial();
    if (iAnswer == IDCANCEL)
        return Res_Error;
    CGraphics_Model* lpModel = Model;
    // Only Yes writes the model, under its own name and without a file dialog. No goes on to the
    // load.
    if (iAnswer == IDYES && bSaveModel && lpModel)
        lpModel->SaveToFile(lpModel->GetName());
    return Res_Ok;
}

// Needs a loaded model with at least one mesh, otherwise it returns Res_Error before any question
// appears. Cancelling either dialog returns Res_Ok and keeps the model.
Result CDialog_Common::WinLoadModel(CGui_Window* lpOwner)
{
    CGraphics_Model* lpModel = Model;
    if (!lpOwner || !lpModel || !lpModel->GetNumMeshes())
        return Res_Error;
    if (AskBeforeLoading(lpOwner, 1) != Res_Ok)
        return Res_Ok;
    wchar_t szPath[CFile_System::BufferSize] = L"";
    if (CFile_System::GetLoadName(L"Model File", L"model", L"models", lpOwner->GetHwnd(), szPath, 1) != Res_Ok)
        return Res_Ok;
    LoadModel(RelativeToWorkingFolder(szPath), 0);
    return Res_Ok;
}

// Works without a loaded model, unlike WinLoadModel, so a recent file can be the first one opened.
Result CDialog_Common::WinLoadRecentModel(CGui_Window* lpOwner, unsigned long dwEntry)
{
    if (!lpOwner)
        return Res_Error;
    if (AskBeforeLoading(lpOwner, 1) != Res_Ok)
        return Res_Ok;
    // A copy: loading reorders the list.
    CSys_String kPath(RecentModels.GetEntry(dwEntry));
    LoadModel(kPath.Get(), 0);
    return Res_Ok;
}

Result CDialog_Common::WinSaveModel(int bSaveMaterialFirst)
{
    CGraphics_Model* lpModel = Model;
    if (!lpModel)
        return Res_Error;
    // The material goes first, so its file is up to date before the model is written. The model
    // overwrites the file of its own name without asking.
    if (bSaveMaterialFirst == 1)
        SaveCurrentMaterial();
    lpModel->SaveToFile(lpModel->GetName());
    return Res_Ok;
}
