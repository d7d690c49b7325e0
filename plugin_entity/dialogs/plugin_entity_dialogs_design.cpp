// The entity design panel: rebuilding the preview, meshed entities and
// attachments added to the graph, and the body parts of a preset.
#include "plugin_entity_dialogs_design.h"

#include <cwchar>

namespace
{
const wchar_t* const kTemplate = L"plugins\\plugin_entity\\nwinitdata_entity.nwscript";

void SetText(CSys_DataNode* lpNode, const wchar_t* lpName, const wchar_t* lpText)
{
    if (CSys_Argument* a = lpNode->GetDataByName(lpName, 1))
        a->SetString(lpText);
}

// A full copy of the graph: the links, then every node's data.
void CopyGraph(CDialog_EntityDesign::Graph& kTarget, CDialog_EntityDesign::Graph& kSource)
{
    kTarget = kSource;
    for (unsigned long i = 0; i < kTarget.GetNumItems() && i < kSource.GetNumItems(); ++i)
        static_cast<CSys_DataNode&>(*kTarget.GetNode(i)) = static_cast<const CSys_DataNode&>(*kSource.GetNode(i));
}

void SetSpace(CSys_DataNode* lpNode, const CMath_Vector3& p, const CMath_VectorSpace& vs)
{
    const float f[12] = {p.x,        p.y,        p.z,        vs.kRight.x, vs.kRight.y, vs.kRight.z,
                         vs.kUp.x,   vs.kUp.y,   vs.kUp.z,   vs.kFront.x, vs.kFront.y, vs.kFront.z};
    for (int i = 0; i < 12; ++i)
        if (CSys_Argument* a = lpNode->GetDataByName(GetEntitySpaceArgument(i), 1))
            a->SetFloat(f[i]);
}
} // namespace

CDialog_EntityDesign::CDialog_EntityDesign() : CDialog_WorkspacePanel(kTemplate), dwAdded(0), bCookOnImport(1) {}

Result CDialog_EntityDesign::CreateLevel()
{
    CLevel* lpLevel = GetLevel();
    return lpLevel && GetGraph() ? lpLevel->CreateFromMemory(GetGraph()) : Res_Error;
}

Result CDialog_EntityDesign::Render(SSceneRenderData* lpData)
{
    if (CLevel* lpLevel = GetLevel())
        lpLevel->Render(lpData);
    return Res_Ok;
}

unsigned long CDialog_EntityDesign::_FindSceneRoot()
{
    Graph* g = GetGraph();
    return g ? g->GetFirstNamedNode(L"Scene Root") : CoreGraph::EmptyLink;
}

Result CDialog_EntityDesign::AddMeshedEntity(const CMath_Vector3& vModelPosition, CMath_VectorSpace* lpSpace)
{
    if (kDroppedModel.Get() == nullptr || !kDroppedModel.Get()[0])
        return Res_Error;
    return AddMeshedEntity(ModelHandle(), kDroppedModel.Get(), vModelPosition, lpSpace);
}

Result CDialog_EntityDesign::AddMeshedEntity(const ModelHandle&, const wchar_t* lpModelFile,
                                             const CMath_Vector3&, CMath_VectorSpace* lpSpace)
{
    const unsigned long dwRoot = _FindSceneRoot();
    if (!lpWorkspace || !lpSpace || !lpModelFile || !lpModelFile[0] || dwRoot == CoreGraph::EmptyLink)
        return Res_Error;
    Graph kGraph;
    CopyGraph(kGraph, *GetGraph());
    Graph::Node* lpEntity = kGraph.Add();
    if (!lpEntity)
        return Res_Error;
    const unsigned long dwEntity = kGraph.GetNumItems() - 1;
    *lpEntity->GetName() = L"Entity";
    wchar_t szName[32];
    _snwprintf(szName, 32, L"entity_%lu", dwAdded++);
    szName[31] = 0;
    SetText(lpEntity, L"nodename", szName);
    SetSpace(lpEntity, lpSpace->kPosition, *lpSpace);
    lpEntity->AddLink(dwRoot, 0, 0);
    if (Graph::Node* lpMesh = kGraph.Add())
    {
        *lpMesh->GetName() = L"Mesh";
        SetText(lpMesh, L"nodename", L"");
        SetText(lpMesh, L"modelfile", lpModelFile);
        lpMesh->AddLink(dwEntity, 0, 0);
    }
    lpWorkspace->CreateFromGraph(&kGraph);
    lpWorkspace->ForceRedraw();
    CreateLevel();
    return Res_Ok;
}

Result CDialog_EntityDesign::AddAttachmentToGraph(const wchar_t* lpNode, const wchar_t* lpFile)
{
    CLevel* lpLevel = GetLevel();
    if (!lpLevel || !lpWorkspace)
        return Res_Error;
    Graph kGraph;
    CopyGraph(kGraph, *GetGraph());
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
    CLevel* lpLevel = GetLevel();
    const wchar_t* lpBody = GetEntityBodyFolder(dwPreset);
    const wchar_t* lpHead = GetEntityHeadFolder(dwPreset);
    CLevel::EntityNode* lpEntity = lpLevel ? lpLevel->GetUpdateEntity() : nullptr;
    if (!lpEntity || !lpBody)
        return Res_Ok;
    for (unsigned long i = 0; i < NumEntityBodyParts; ++i)
    {
        const SEntityBodyPart& p = GetEntityBodyPart(i);
        wchar_t szPath[MAX_PATH];
        _snwprintf(szPath, MAX_PATH, L"%s%s", p.bHead ? lpHead : lpBody, p.lpFile);
        szPath[MAX_PATH - 1] = 0;
        lpLevel->GetEntityManager()->AddAttachment(lpEntity, szPath, p.lpNode, nullptr);
    }
    return Res_Ok;
}

Result CDialog_EntityDesign::UpdateEffects()
{
    CreateLevel();
    return Res_Ok;
}

Result CDialog_EntityDesign::SetDroppedModel(const wchar_t* lpModelFile)
{
    kDroppedModel = lpModelFile ? lpModelFile : L"";
    return Res_Ok;
}
