// The entity design panel: its messages and drops, loading and saving,
// rebuilding the preview, meshed entities and attachments added to the
// graph, and the body parts of a preset.
#include "plugin_entity_dialogs_design.h"

#include "plugin_entity_dialogs_support.h"

#include "core_file_system.h"
#include "core_graphics_system.h"
#include "core_gui_window.h"

#include <cwchar>

using namespace entitypanels;

namespace
{
// Keeps the entity as a node graph in the workspace and derives the preview level from it. Edits,
// drops and file calls change the graph first; CreateLevel then builds the level from it, or,
// after LoadFromFile, the plug-in is asked to by parent message 2. A dropped model is only loaded
// into hModel and enters the graph later through AddMeshedEntity. AddAttachmentToGraph runs the
// other way: the level edits a copy of the graph, and the workspace is laid out again from that
// copy.
const wchar_t* const kTemplate = L"plugins\\plugin_entity\\nwinitdata.nwscript";
const wchar_t* const kLoadTitle = L"Load Entity";
const wchar_t* const kLoadText = L"Load this entity? (Click Yes to load or No to add as composite node)";
const unsigned long ModelPriority = 3;
const int EntityX = 300, EntityY = 100, MeshX = 100, MeshY = 100;

// Writes the position and then the right, up and front axes. The array must keep the order of
// GetEntitySpaceArgument, because only the index ties a value to its name: index 3 is kRight.x,
// index 11 is kFront.z. An argument the node lacks is passed over.
void SetSpace(CSys_DataNode* lpNode, const CMath_Vector3& p, const CMath_VectorSpace& vs)
{
    const float f[12] = {p.x,        p.y,        p.z,        vs.kRight.x, vs.kRight.y, vs.kRight.z,
                         vs.kUp.x,   vs.kUp.y,   vs.kUp.z,   vs.kFront.x, vs.kFront.y, vs.kFront.z};
    for (int i = 0; i < 12; ++i)
        if (CSys_Argument* a = lpNode->GetDataByName(GetEntitySpaceArgument(i), 1))
            a->SetFloat(f[i]);
}
} // namespace

CDialog_EntityDesign::CDialog_EntityDesign() : CDialog_WorkspacePanel(kTemplate), bCookOnImport(1) {}

CDialog_EntityDesign::~CDialog_EntityDesign() { hModel.Destroy(); }

// ---------------------------------------------------------------------------
// Messages and drops

Result CDialog_EntityDesign::MessageLoop(HWND hWnd, unsigned int uMessage, unsigned long long wParam,
                                         long long lParam)
{
    if (!CGui_Window::GetWindowFromHwnd(hWnd))
        return Res_Error;
    switch (uMessage)
    {
        case WM_SIZE: return CDialog_Panel::MessageLoop(hWnd, uMessage, wParam, lParam);
        // wParam is the id of the control that changed. Control 0 is the workspace, so a change in
        // another control is accepted without a rebuild.
        case GWM_Changed:
            if (wParam != 0)
                return Res_Ok;
            [[fallthrough]];
        case GWM_NodeActivated:
            // The rebuild comes before the message, so that the plug-in refreshes its tool window
            // against the new preview. Message 1 is enough here; the base workspace panel also
            // sends 2 because it does not rebuild by itself.
            CreateLevel();
            SendMessageToParent(1, 0, nullptr);
            return Res_Ok;
        case GWM_Dropped:
            if (wParam == 0)
                _Dropped(lParam);
            return Res_Error;
        default: return Res_Error;
    }
}

Result CDialog_EntityDesign::_Dropped(long long lParam)
{
    // One drop handles one file: the first path decides, and its extension picks the handler.
    // Other extensions change nothing.
    wchar_t szPath[DropPathSize];
    if (!lpWorkspace || !GetFirstDroppedFile(lParam, szPath))
        return Res_Error;
    if (HasExtension(szPath, L".entity"))
        return _DroppedEntity(szPath);
    if (HasExtension(szPath, L".model"))
        return _DroppedModel(szPath);
    return Res_Error;
}

Result CDialog_EntityDesign::_DroppedEntity(const wchar_t* lpPath)
{
    // The cursor is read before the message box opens, because the user moves the mouse to answer
    // it. Read afterwards, the composite node would land where the button was clicked instead of
    // at the drop point.
    POINT kCursor = {0, 0};
    GetCursorPos(&kCursor);
    ScreenToClient(lpWorkspace->GetHwnd(), &kCursor);
    const int iAnswer = MessageBoxW(lpWorkspace->GetHwnd(), kLoadText, kLoadTitle, MB_YESNO | MB_ICONQUESTION);
    if (iAnswer == IDYES)
    {
        LoadGraphFile(lpWorkspace, lpPath);
        return CreateLevel();
    }
    wchar_t szFolder[CFile_System::BufferSize];
    const wchar_t* lpRelative = GetPathInWorkingFolder(lpPath, szFolder);
    // A composite node stores its file relative to the working folder, so a path without a
    // relative form is refused. The answer is compared with IDNO because MessageBoxW returns 0
    // when it fails, which must not add a node.
    if (iAnswer != IDNO || !lpRelative)
        return Res_Error;
    const unsigned long dwNode = AddTemplateNode(lpWorkspace, L"Composite Object", kCursor.x, kCursor.y);
    if (dwNode == NoTemplate)
        return Res_Error;
    SetNodeText(lpWorkspace, dwNode, L"compositefile", lpRelative);
    lpWorkspace->ForceRedraw();
    return CreateLevel();
}

Result CDialog_EntityDesign::_DroppedModel(const wchar_t* lpPath)
{
    wchar_t szFolder[CFile_System::BufferSize];
    const wchar_t* lpRelative = GetPathInWorkingFolder(lpPath, szFolder);
    if (!lpRelative || !m_lpGraphicsSystem || !m_lpGraphicsSystem->GetModelManager())
        return Res_Error;
    // The previous model is released before the new one is requested, so a failed drop does not
    // bring it back. kModelFile is set before the load and names the file last tried;
    // hModel.IsValid() is the test for a usable model.
    hModel.Destroy();
    kModelFile = lpRelative;
    if (m_lpGraphicsSystem->GetModelManager()->CreateResource(hModel, lpRelative, 0, ModelPriority) != Res_Ok || !hModel.IsValid())
        return Res_Error;
    return m_lpGraphicsSystem->LoadModelResources(hModel, 0);
}

// ---------------------------------------------------------------------------
// Files

Result CDialog_EntityDesign::CreateNew()
{
    if (!lpWorkspace || !GetLevel())
        return Res_Error;
    lpWorkspace->Clear();
    lpWorkspace->ForceRedraw();
    return CreateLevel();
}

Result CDialog_EntityDesign::LoadFromFile(const wchar_t* lpPath)
{
    if (!lpWorkspace)
        return Res_Ok;
    // The panel does not call CreateLevel here; message 2 makes the plug-in rebuild the preview,
    // so the workspace must be filled before it is sent.
    LoadGraphFile(lpWorkspace, lpPath);
    SendMessageToParent(2, 0, nullptr);
    return Res_Ok;
}

Result CDialog_EntityDesign::SaveEntity()
{
    return lpWorkspace ? SaveSameReported(lpWorkspace) : Res_Ok;
}

Result CDialog_EntityDesign::SaveEntityAs(const wchar_t* lpPath)
{
    return lpWorkspace ? lpWorkspace->SaveAs(lpPath) : Res_Ok;
}

Result CDialog_EntityDesign::SaveToFile(const wchar_t* lpPath)
{
    return lpWorkspace ? ReportSave(lpWorkspace->SaveToFile(lpPath), lpPath) : Res_Ok;
}

// ---------------------------------------------------------------------------
// The preview and the graph

Result CDialog_EntityDesign::CreateLevel()
{
    // GetGraph is null until InitGui has made the workspace, so an early call answers Res_Error
    // and leaves the level alone.
    CLevel* lpLevel = GetLevel();
    return lpLevel && GetGraph() ? lpLevel->CreateFromMemory(GetGraph()) : Res_Error;
}

Result CDialog_EntityDesign::Render(SSceneRenderData* lpData)
{
    if (CLevel* lpLevel = GetLevel())
        lpLevel->Render(lpData, lpWorkspace);
    return Res_Ok;
}

unsigned long CDialog_EntityDesign::_FindSceneRoot()
{
    Graph* g = GetGraph();
    unsigned long dwRoot = CoreGraph::EmptyLink;
    // The loop runs to the end without a break, so the last match wins: with roots at nodes 2 and
    // 7 the result is 7. Nodes without a name are skipped, and a missing graph or root gives
    // EmptyLink.
    for (unsigned long i = 0; g && i < g->GetNumItems(); ++i)
        if (g->GetNode(i) && g->GetNode(i)->GetName()->Get() &&
            std::wcscmp(g->GetNode(i)->GetName()->Get(), L"Scene Root") == 0)
            dwRoot = i;
    return dwRoot;
}

Result CDialog_EntityDesign::AddMeshedEntity(const CMath_Vector3& vModelPosition, CMath_VectorSpace* lpSpace)
{
    if (!hModel.IsValid())
        return Res_Error;
    // The name held by the model resource is preferred; the path remembered from the drop stands
    // in when that name is null or empty.
    const wchar_t* lpName = hModel->GetName();
    return AddMeshedEntity(hModel, lpName && lpName[0] ? lpName : GetDroppedModelFile(), vModelPosition, lpSpace);
}

Result CDialog_EntityDesign::AddMeshedEntity(const ModelHandle&, const wchar_t* lpModelFile,
                                             const CMath_Vector3& vModelPosition, CMath_VectorSpace* lpSpace)
{
    // The root, the arguments and all three templates are checked before the first node is added,
    // so that a refusal here leaves the graph unchanged.
    const unsigned long dwRoot = _FindSceneRoot();
    if (!lpWorkspace || !lpSpace || !lpModelFile || !lpModelFile[0] || dwRoot == CoreGraph::EmptyLink ||
        FindLastTemplate(lpWorkspace, L"Scene Root") == NoTemplate ||
        FindLastTemplate(lpWorkspace, L"Entity") == NoTemplate || FindLastTemplate(lpWorkspace, L"Mesh") == NoTemplate)
        return Res_Error;
    const unsigned long dwEntity = AddTemplateNode(lpWorkspace, L"Entity", EntityX, EntityY);
    if (dwEntity == NoTemplate)
        return Res_Error;
    Graph* g = GetGraph();
    SetParentLink(lpWorkspace, dwEntity, dwRoot);
    // The position comes from vModelPosition; SetSpace takes only the three axes from lpSpace, so
    // a position stored in that space has no effect.
    SetSpace(g->GetNode(dwEntity), vModelPosition, *lpSpace);
    const unsigned long dwMesh = AddTemplateNode(lpWorkspace, L"Mesh", MeshX, MeshY);
    if (dwMesh != NoTemplate)
    {
        // The links form the chain root, entity, mesh. The mesh hangs under the new entity and not
        // under the root, so the space set on the entity places it.
        SetParentLink(lpWorkspace, dwMesh, dwEntity);
        SetNodeText(lpWorkspace, dwMesh, L"modelfile", lpModelFile);
        if (CSys_Argument* a = g->GetNode(dwMesh)->GetDataByName(L"materialsetindex", 1))
            a->SetInt(0);
    }
    lpWorkspace->ForceRedraw();
    CreateLevel();
    return Res_Ok;
}

Result CDialog_EntityDesign::AddAttachmentToGraph(const wchar_t* lpNode, const wchar_t* lpFile)
{
    CLevel* lpLevel = GetLevel();
    if (!lpLevel || !lpWorkspace)
        return Res_Error;
    // The level adds the node to the graph; the workspace lays out every
    // node again from the graph as it now stands.
    Graph kGraph;
    // The level works on a separate graph, and the workspace is replaced only on Res_Ok. When the
    // level refuses the attachment, the user's nodes stay as they were.
    lpWorkspace->CreateGraphFromNodeWorkspace(&kGraph);
    const Result r = lpLevel->AddAttachmentToGraph(&kGraph, lpNode, lpFile);
    if (r == Res_Ok)
    {
        lpWorkspace->CreateFromGraph(&kGraph);
        lpWorkspace->ForceRedraw();
    }
    return r;
}

Result CDialog_EntityDesign::AddBodyAttachments(unsigned long dwPreset)
{
    // The parts go to the preview entity through the common panel. This method adds no graph node
    // for them, unlike AddAttachmentToGraph.
    return lpCommon ? lpCommon->AddBodyAttachments(dwPreset) : Res_Ok;
}

Result CDialog_EntityDesign::UpdateEffects() { return lpWorkspace ? CreateLevel() : Res_Error; }
