// The entity editor's preview level: creation, the preview entity and its
// update bracket, the graph's attachment nodes, time, ray cast, selection
// and the switches of the debug drawing.
#include "plugin_entity_preview_level.h"

#include "ulmex_kyr_render_flares.h"
#include "ulmex_kyr_render_lightmapper.h"

#include "core_file_report.h"
#include "core_graphics_system.h"
#include "core_gui_nodeworkspace.h"
#include "core_system_loglevels.h"

#include <cwchar>

namespace
{
typedef CEngine_EntityManager EM;

// The node kinds whose entities are looked up by name.
const wchar_t* const kNamedKinds[] = {L"Entity", L"Entity, Angular", L"Mesh", L"Sound",
                                      L"Light",  L"Effect",          L"Lens Flare"};

bool IsNamed(CLevel::Graph::Node* lpNode, const wchar_t* lpName)
{
    return lpNode && lpNode->GetName()->Get() && lpName && std::wcscmp(lpNode->GetName()->Get(), lpName) == 0;
}

// Every named kind gets an empty "nodename" when it has none, so that the
// build and the selection find each node by its name.
void RepairNodeNames(CLevel::Graph* lpGraph)
{
    for (unsigned long i = 0; i < lpGraph->GetNumItems(); ++i)
        for (const wchar_t* lpKind : kNamedKinds)
            if (IsNamed(lpGraph->GetNode(i), lpKind))
            {
                CLevel::Graph::Node* lpNode = lpGraph->GetNode(i);
                if (!lpNode->GetDataByName(L"nodename", 0))
                    if (CSys_Argument* lpName = lpNode->GetDataByName(L"nodename", 1))
                        lpName->SetString(L"");
                break;
            }
}

const wchar_t* TextOf(CLevel::Graph::Node* lpNode, const wchar_t* lpArgument)
{
    CSys_Argument* a = lpNode ? lpNode->GetDataByName(lpArgument, 0) : nullptr;
    return a ? a->GetString() : nullptr;
}

// The preview's models are loaded at once, not streamed: a mesh's model
// is there the moment the entity is built.
Result LoadMeshNow(DWORD dwCode, EM::CEM_EntityNode* lpNode, void* lpUser)
{
    TGraphicsResourceManager<CGraphics_Model>* lpModels = static_cast<TGraphicsResourceManager<CGraphics_Model>*>(lpUser);
    if (dwCode != EM::Code_Mesh || !lpModels)
        return Res_Ok;
    EM::CEM_Entity_Mesh* lpMesh = static_cast<EM::CEM_Entity_Mesh*>(lpNode);
    if (lpMesh->hModel.GetHandle() && !lpMesh->hModel.IsValid())
        lpModels->CreateResourceHandleObject(lpMesh->hModel, 128, lpMesh->wStreamingPriority);
    return Res_Ok;
}

void GatherLights(EM::CEM_Entity* lpNode, CKyr_Lightmapper* lpLightmapper, CKyr_FlareRenderer* lpFlares)
{
    for (; lpNode; lpNode = static_cast<CKyr_Level::EntityNode*>(lpNode)->lpNext)
    {
        if (EM::CEM_Entity_Light* lpLight = lpNode->lpLights)
            if (lpLightmapper && lpLight->IsActive() == 1)
                lpLightmapper->AddLight(lpNode->vsGlobal.kPosition, lpLight->clColor, lpLight->fRadius, lpLight->fPhase,
                                        lpLight->dwFlags, lpLight->wPatch, lpLight->vsGlobal.kRight.x,
                                        lpLight->vsGlobal.kRight.y, lpLight->vAttenuation);
        if (EM::CEM_Entity_Flare* lpFlare = lpNode->lpFlares)
            if (lpFlares)
                lpFlares->AddFlare(lpNode->vsGlobal.kPosition, lpFlare->lpFlare, lpFlare->fOpacity, 1);
        GatherLights(lpNode->lpEntities, lpLightmapper, lpFlares);
    }
}
} // namespace

CLevel::CLevel()
    : lpEntity(nullptr), lpUpdate(nullptr), lpPostProcessor(nullptr), lpSpringSystem(nullptr), fTickCount(0.0f),
      dwEditMode(EditMode_Add), bShowAABB(0), bVisibility{}
{
    for (unsigned long i = 0; i < NumVisibilitySwitches; ++i)
        bVisibility[i] = 1;
}

CLevel::~CLevel()
{
    Destroy();
    hAnimation.Destroy();
}

Result CLevel::_DestroyEntity(EntityNode* lpNode) { return lpNode ? kEntityManager.DestroyEntity(lpNode) : Res_Ok; }

Result CLevel::SetPostProcessor(CEngine_PostProcessor* lpNew)
{
    lpPostProcessor = lpNew;
    return Res_Ok;
}

Result CLevel::Create(CGraphics_System* lpGraphics, CAudio_System* lpAudio, CEngine_Animation_System* lpAnimation,
                      CKyr_Environment* lpEnvironment, CPhysics_SpringSystem* lpSprings)
{
    Destroy();
    SetGraphicsSystem(lpGraphics);
    SetAudioSystem(lpAudio);
    SetAnimationSystem(lpAnimation);
    SetEnvironment(lpEnvironment);
    lpSpringSystem = lpSprings;
    kEntityManager.SetSortRenderer(&kSortRenderer);
    kEntityManager.Create(lpGraphics, lpAudio, nullptr, lpSprings);
    kCounts = SDrawCounts();
    return Res_Ok;
}

Result CLevel::Destroy()
{
    if (lpUpdate && lpUpdate != lpEntity)
        _DestroyEntity(lpUpdate);
    lpUpdate = nullptr;
    _DestroyEntity(lpEntity);
    lpEntity = nullptr;
    return Res_Ok;
}

CLevel::EntityNode* CLevel::_Build(Graph* lpGraph)
{
    if (!lpGraph)
        return nullptr;
    RepairNodeNames(lpGraph);
    EntityNode* lpNew = kEntityManager.CreateEntityFromMemory(lpGraph);
    if (!lpNew)
        FileReport(Log_Error, L"failed to create graphed entity");
    return lpNew;
}

Result CLevel::CreateFromMemory(Graph* lpGraph)
{
    EntityNode* lpOld = lpEntity;
    lpEntity = _Build(lpGraph);
    if (lpEntity)
    {
        _LoadResources(lpEntity);
        for (EntityNode* n = lpEntity; n; n = n->lpNext)
            n->CalculateAABB();
    }
    _DestroyEntity(lpOld);
    return lpEntity ? Res_Ok : Res_Error;
}

CLevel::EntityNode* CLevel::BeginEntityUpdate(Graph* lpGraph)
{
    if (lpUpdate && lpUpdate != lpEntity)
        _DestroyEntity(lpUpdate);
    lpUpdate = _Build(lpGraph);
    if (!lpUpdate)
    {
        _DestroyEntity(lpEntity);
        lpEntity = nullptr;
    }
    return lpUpdate;
}

Result CLevel::EndEntityUpdate(EntityNode* lpNew)
{
    if (!lpNew || lpNew != lpUpdate)
        return Res_Error;
    _LoadResources(lpNew);
    for (EntityNode* n = lpNew; n; n = n->lpNext)
        n->CalculateAABB();
    EntityNode* lpOld = lpEntity;
    lpEntity = lpNew;
    lpUpdate = nullptr;
    if (lpOld != lpNew)
        _DestroyEntity(lpOld);
    return Res_Ok;
}

Result CLevel::_LoadResources(EntityNode* lpChain)
{
    CGraphics_System* lpGraphics = GetGraphicsSystem();
    TGraphicsResourceManager<CGraphics_Model>* lpModels = lpGraphics ? lpGraphics->GetModelManager() : nullptr;
    for (EntityNode* n = lpChain; n && lpModels; n = n->lpNext)
        n->Parse(&LoadMeshNow, lpModels, EM::Kind_Entity | EM::Kind_Mesh);
    for (EntityNode* n = lpChain; n; n = n->lpNext)
        _ProcessEntityResources(n, 1);
    return Res_Ok;
}

Result CLevel::AddAttachmentFromGraph(EntityNode* lpTree, Graph* lpGraph)
{
    return lpTree && lpGraph ? kEntityManager.AddAttachmentFromGraph(lpTree, lpGraph, nullptr) : Res_Error;
}

Result CLevel::AddAttachmentsFromGraph(EntityNode* lpTree, Graph* lpGraph)
{
    return lpTree && lpGraph ? kEntityManager.AddAttachmentsFromGraph(lpTree, lpGraph) : Res_Error;
}

Result CLevel::AddAttachmentToGraph(Graph* lpGraph, const wchar_t* lpNode, const wchar_t* lpFile)
{
    if (!lpGraph || !lpNode || !lpFile)
        return Res_Error;
    unsigned long dwParent = CoreGraph::EmptyLink;
    for (unsigned long i = 0; i < lpGraph->GetNumItems(); ++i)
    {
        Graph::Node* n = lpGraph->GetNode(i);
        if (IsNamed(n, L"Entity") || IsNamed(n, L"Entity, Angular"))
        {
            const wchar_t* lpName = TextOf(n, L"nodename");
            if (lpName && std::wcscmp(lpName, lpNode) == 0)
                dwParent = i;
        }
    }
    if (dwParent == CoreGraph::EmptyLink)
        return Res_Error;
    Graph::Node* lpComposite = lpGraph->Add();
    if (!lpComposite)
        return Res_Error;
    *lpComposite->GetName() = L"Composite Object";
    if (CSys_Argument* a = lpComposite->GetDataByName(L"compositefile", 1))
        a->SetString(lpFile);
    lpComposite->AddLink(dwParent, 0, 0);
    return Res_Ok;
}

Result CLevel::MoveTime(const CMath_Vector3&, float fStep)
{
    kEntityManager.UpdateStreamedMaterials();
    fTickCount += fStep;
    CMath_VectorSpace vsNeutral;
    vsNeutral.Reset();
    for (EntityNode* n = lpEntity; n; n = n->lpNext)
    {
        n->UpdateAnimations(fTickCount);
        n->MoveTime(fStep, &vsNeutral);
    }
    return Res_Ok;
}

Result CLevel::PreprocessScene(CMath_VectorSpace*, CGraphics_Camera*, CKyr_Lightmapper* lpLightmapper,
                               CKyr_FlareRenderer* lpFlares)
{
    GatherLights(lpEntity, lpLightmapper, lpFlares);
    return Res_Ok;
}

Result CLevel::Render(SSceneRenderData* lpData)
{
    if (!lpData)
        return Res_Error;
    CMath_Vector3 vOffset(0.0f, 0.0f, 0.0f);
    for (EntityNode* n = lpEntity; n; n = n->lpNext)
        if (n->IsActive() == 1)
            n->Render(&lpData->kModelMatrix, lpData, 2, nullptr, 0xFFFFFFFF, nullptr, 1, vOffset);
    return Res_Ok;
}

Result CLevel::RenderSpringSystems(SSceneRenderData*)
{
    ++kCounts.dwSprings;
    return Res_Ok;
}

Result CLevel::RenderRays(SSceneRenderData*)
{
    ++kCounts.dwRays;
    return Res_Ok;
}

Result CLevel::RenderProjectors(SSceneRenderData*)
{
    ++kCounts.dwProjectors;
    return Res_Ok;
}

Result CLevel::RenderHierarchy(SSceneRenderData*, CGraphics_LineRenderer*)
{
    ++kCounts.dwHierarchy;
    return Res_Ok;
}

int CLevel::BeginPhysicsRendering() { return GetVisibility(4); }

Result CLevel::RenderPhysicsHierarchy(SSceneRenderData*, CGraphics_LineRenderer*)
{
    ++kCounts.dwPhysics;
    return Res_Ok;
}

int CLevel::BeginAreaRendering() { return GetVisibility(9); }

Result CLevel::RenderAreaHierarchy(SSceneRenderData*, CGraphics_LineRenderer*)
{
    ++kCounts.dwAreas;
    return Res_Ok;
}

Result CLevel::Raycast(const CMath_Vector3& vOrigin, const CMath_Vector3& vDirection, RaycastInfo* lpInfo)
{
    if (!lpInfo)
        return Res_Error;
    RaycastInfo kBest;
    for (EntityNode* n = lpEntity; n; n = n->lpNext)
    {
        // Into the top entity's own frame (the level is its parent space).
        const CMath_VectorSpace& vs = n->vsLocal;
        const CMath_Vector3 o = vs.GetLocalPosition(vOrigin);
        const CMath_Vector3 d = vs.GetLocalPosition(vs.kPosition + vDirection);
        RaycastInfo kHit;
        EM::SEM_RaycastTempData kTemp = {0};
        if (n->Raycast(o, d, &kHit, &kTemp) == Res_Ok && kHit.fDistance > 0.0f &&
            (kBest.fDistance <= 0.0f || kHit.fDistance < kBest.fDistance))
            kBest = kHit;
    }
    if (kBest.fDistance <= 0.0f)
        return Res_Error;
    *lpInfo = kBest;
    return Res_Ok;
}

Result CLevel::Select(const CMath_Vector3& vOrigin, const CMath_Vector3& vDirection, CGui_NodeWorkspace* lpWorkspace)
{
    RaycastInfo kInfo;
    if (!lpWorkspace || Raycast(vOrigin, vDirection, &kInfo) != Res_Ok || !kInfo.lpEntity)
        return Res_Ok;
    const wchar_t* lpName = kInfo.lpEntity->GetName();
    Graph* lpGraph = lpWorkspace->GetGraph();
    for (unsigned long i = 0; lpName && lpGraph && i < lpGraph->GetNumItems(); ++i)
    {
        Graph::Node* n = lpGraph->GetNode(i);
        const wchar_t* lpNodeName = (IsNamed(n, L"Entity") || IsNamed(n, L"Entity, Angular")) ? TextOf(n, L"nodename")
                                                                                              : nullptr;
        if (lpNodeName && lpNodeName[0] && std::wcscmp(lpNodeName, lpName) == 0)
            return lpWorkspace->ActivateNode(i);
    }
    return lpWorkspace->ActivateNode(0xFFFFFFFF);
}

Result CLevel::StreamResources(int) { return _LoadResources(lpEntity); }

Result CLevel::SetTickCount(float fValue)
{
    fTickCount = fValue;
    return Res_Ok;
}

Result CLevel::SetAnimation(CEngine_AnimationSetRef hNew)
{
    hAnimation = hNew;
    hNew.Destroy();
    return Res_Ok;
}

Result CLevel::SetCurrentEditMode(unsigned long dwMode)
{
    dwEditMode = dwMode;
    return Res_Ok;
}

Result CLevel::SetShowAABB(int bValue)
{
    bShowAABB = bValue;
    return Res_Ok;
}

int CLevel::GetVisibility(unsigned long dwIndex) const
{
    return dwIndex < NumVisibilitySwitches ? bVisibility[dwIndex] : 0;
}

Result CLevel::SetVisibility(unsigned long dwIndex, int bValue)
{
    if (dwIndex >= NumVisibilitySwitches)
        return Res_Error;
    bVisibility[dwIndex] = bValue;
    return Res_Ok;
}
