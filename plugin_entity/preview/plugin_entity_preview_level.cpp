// The entity editor's preview level: life, building the preview from a
// graph and its update bracket, attachments, time and trail samples,
// streaming and scene preprocessing, ray cast, selection, saving and the
// switches. The drawing is in plugin_entity_preview_draw.cpp.
//
// Sections:
//   helpers
//   life
//   building
//   attachments and effects
//   time
//   scene
//   picking and saving
//   switches
#include "plugin_entity_preview_level.h"

#include "ulmex_kyr_render_flares.h"
#include "ulmex_kyr_render_lightmapper.h"

#include "core_effects_system.h"
#include "core_file_report.h"
#include "core_file_saver.h"
#include "core_graphics_system.h"
#include "core_gui_nodeworkspace.h"
#include "core_system_loglevels.h"

#include <cwchar>

// ---- helpers -------------------------------------------------------------------

namespace
{
typedef CEngine_EntityManager EM;

// The node kinds whose components are named after their "nodename".
const wchar_t* const kNamedKinds[] = {L"Entity", L"Entity, Angular", L"Mesh", L"Sound",
                                      L"Light",  L"Effect",          L"Lens Flare"};

// A null node, a node without a name and a null lpName all compare as false, so callers can pass
// the result of a lookup straight in. The match is exact: "Entity" does not match "Entity,
// Angular", which is why IsEntityNode asks for both.
bool IsNamed(CLevel::Graph::Node* lpNode, const wchar_t* lpName)
{
    return lpNode && lpNode->GetName()->Get() && lpName && std::wcscmp(lpNode->GetName()->Get(), lpName) == 0;
}

bool IsEntityNode(CLevel::Graph::Node* n) { return IsNamed(n, L"Entity") || IsNamed(n, L"Entity, Angular"); }

// Null stands for a missing node as well as for a missing argument. The lookup passes 0 so that
// reading leaves the node as it is; the places that want the argument added pass 1.
const wchar_t* TextOf(CLevel::Graph::Node* lpNode, const wchar_t* lpArgument)
{
    CSys_Argument* a = lpNode ? lpNode->GetDataByName(lpArgument, 0) : nullptr;
    return a ? a->GetString() : nullptr;
}

// Every named kind without "nodename" gets an empty one.
void RepairNodeNames(CLevel::Graph* lpGraph)
{
    for (unsigned long i = 0; i < lpGraph->GetNumItems(); ++i)
        for (const wchar_t* lpKind : kNamedKinds)
            if (IsNamed(lpGraph->GetNode(i), lpKind))
            {
                CLevel::Graph::Node* lpNode = lpGraph->GetNode(i);
                // A "nodename" that is already there is kept, whatever its text; only a missing
                // one is added.
                if (!lpNode->GetDataByName(L"nodename", 0))
                    if (CSys_Argument* lpName = lpNode->GetDataByName(L"nodename", 1))
                        lpName->SetString(L"");
                // A node has one name and the kinds differ from each other, so no later kind can
                // match.
                break;
            }
}

// The kinds that follow the preview animation set.
bool IsAnimatedKind(DWORD dwCode)
{
    return dwCode == EM::Code_Mesh || dwCode == EM::Code_Effect || dwCode == EM::Code_Entity ||
           dwCode == EM::Code_Flare || dwCode == EM::Code_Light || dwCode == EM::Code_Ray ||
           dwCode == EM::Code_Sound || dwCode == EM::Code_SpringSystem;
}

// One walk over a new tree: meshes whose models are not there yet loaded at
// once, the preview animation set given to the animated kinds and, when
// asked, effects that have a system and a game effect activated.
struct SFinishPass
{
    // Null turns the model loading off and leaves the meshes as they are.
    TGraphicsResourceManager<CGraphics_Model>* lpModels;
    // Null leaves the animation sets alone, as StreamResources needs for a tree that already has
    // them.
    CEngine_AnimationSetRef* lpAnimation;
    int bActivateEffects;
};

// The callback that Parse runs on the items of a tree. Its three steps are switched separately by
// the fields of the pass, and it answers Res_Ok even when a model does not load, so one bad mesh
// does not show up as a failure of the walk.
Result FinishItem(DWORD dwCode, EM::CEM_EntityNode* lpNode, void* lpUser)
{
    const SFinishPass& k = *static_cast<SFinishPass*>(lpUser);
    if (dwCode == EM::Code_Mesh && k.lpModels)
    {
        EM::CEM_Entity_Mesh* lpMesh = static_cast<EM::CEM_Entity_Mesh*>(lpNode);
        // Only a mesh that has a handle but no usable model yet is loaded. This makes the walk
        // repeatable: a second pass over the same tree skips the models that are already in.
        if (lpMesh->hModel.GetHandle() && !lpMesh->hModel.IsValid())
            k.lpModels->CreateResourceHandleObject(lpMesh->hModel, 0, lpMesh->wStreamingPriority);
    }
    // This has to happen before _Finish calls LinkAnimations, which binds the channels of the
    // tree.
    if (k.lpAnimation && IsAnimatedKind(dwCode))
        lpNode->hAnimationSet = *k.lpAnimation;
    if (dwCode == EM::Code_Effect && k.bActivateEffects)
    {
        EM::CEM_Entity_Effect* e = static_cast<EM::CEM_Entity_Effect*>(lpNode);
        // An effect without a system or without an instance has nothing to start and is passed
        // over.
        if (e->lpEffectsSystem && e->GetInstance())
            e->Activate();
    }
    return Res_Ok;
}

// One sample per caster, children first.
void SampleTrails(EM::CEM_Entity* lpNode)
{
    for (CLevel::EntityNode* c = lpNode->lpEntities; c; c = c->lpNext)
        SampleTrails(c);
    // The next link belongs to the TNode wrapper and not to the component type, hence the cast in
    // the step.
    for (EM::CEM_Entity_TrailCaster* t = lpNode->lpTrailCasters; t; t = static_cast<TNode<EM::CEM_Entity_TrailCaster>*>(t)->lpNext)
    {
        // Only the low 16 bits of the head are used as an index, and the modulo keeps it inside
        // the ring of 50 samples whatever the field held before.
        const unsigned long i = (t->dwHead & 0xFFFF) % CLevel::NumTrailSamples;
        const CMath_VectorSpace& vs = t->vsGlobal;
        t->aSegments[i].vFirst = vs.kPosition;
        // vEnd is given along the caster's own axes, so it is turned into a world point through
        // the basis vectors. With vEnd (0, 2, 0) the second point lies two lengths of kUp away
        // from the position.
        t->aSegments[i].vSecond = vs.kPosition + vs.kRight * t->vEnd.x + vs.kUp * t->vEnd.y + vs.kFront * t->vEnd.z;
        // The ring wraps here: a head of 49 writes slot 49 and stores 0, so the next sample
        // replaces the oldest one. The upper bits of the old head are dropped.
        t->dwHead = (i + 1) % CLevel::NumTrailSamples;
        t->dwNumSegments = 1; // the flag: samples exist
    }
}

// Walks the tree depth first and hands over world placements, so the entities must have been moved
// before. Either renderer may be null; its share is then skipped while the other one is still
// filled.
void GatherLights(EM::CEM_Entity* lpNode, CKyr_Lightmapper* lpLightmapper, CKyr_FlareRenderer* lpFlares)
{
    // The test for the lightmapper sits in the loop condition, so without one the lights are
    // skipped but the flares and children below are still visited.
    for (EM::CEM_Entity_Light* l = lpNode->lpLights; l && lpLightmapper;
         l = static_cast<TNode<EM::CEM_Entity_Light>*>(l)->lpNext)
        if (l->IsActive() == 1)
            lpLightmapper->AddLight(l->vsGlobal.kPosition, l->clColor, l->fRadius, l->fPhase, l->dwFlags, l->wPatch,
                                    l->vsGlobal.kRight.x, l->vsGlobal.kRight.y, l->vAttenuation);
    // A flare component whose flare resource is missing adds nothing.
    for (EM::CEM_Entity_Flare* f = lpNode->lpFlares; f && lpFlares; f = static_cast<TNode<EM::CEM_Entity_Flare>*>(f)->lpNext)
        if (f->lpFlare)
            lpFlares->AddFlare(f->vsGlobal.kPosition, f->lpFlare, f->fOpacity, 1);
    for (CLevel::EntityNode* c = lpNode->lpEntities; c; c = c->lpNext)
        GatherLights(c, lpLightmapper, lpFlares);
}

// Without a manager the handle stays as it was, so users of these resources must cope with an
// empty handle.
template <class H, class M> void LoadNow(M* lpManager, H& hHandle, const wchar_t* lpPath)
{
    if (lpManager)
        lpManager->CreateResource(hHandle, lpPath, 0, 3);
}
} // namespace

// ---- life ----------------------------------------------------------------------

CLevel::CLevel()
    : lpEntity(nullptr), fTickCount(0.0f), dwEditMode(EditMode_Add), bShowAABB(0), bVisibility{}, lpBeam(nullptr),
      lpPostProcessor(nullptr), lpSpringSystem(nullptr)
{
}

CLevel::~CLevel()
{
    // Destroy is virtual, but inside a destructor the call can only reach this class's version;
    // the qualified name says so openly.
    CLevel::Destroy();
    // The handles are released here and not in Destroy, so they stay held when the level is
    // destroyed and created again.
    hAnimation.Destroy();
    hWhiteTexture.Destroy();
    hSkyTexture.Destroy();
    hBoxModel.Destroy();
    hIconTexture.Destroy();
    hBeamMaterial.Destroy();
}

Result CLevel::SetPostProcessor(CEngine_PostProcessor* lpNew)
{
    lpPostProcessor = lpNew;
    return Res_Ok;
}

Result CLevel::Create(CGraphics_System* lpGraphics, CAudio_System* lpAudio, CEngine_Animation_System* lpAnimation,
                      CKyr_Environment* lpEnvironment, CPhysics_SpringSystem* lpSprings)
{
    // This must come before the new systems are stored: Destroy asks for the current graphics
    // system when it takes the beam object out of the old polygon renderer.
    Destroy();
    SetGraphicsSystem(lpGraphics);
    SetAudioSystem(lpAudio);
    SetAnimationSystem(lpAnimation);
    lpSpringSystem = lpSprings;
    kEntityManager.SetSortRenderer(&kSortRenderer);
    kEntityManager.Create(lpGraphics, lpAudio, nullptr, lpSprings);
    kShadowRenderer.Create(lpGraphics);
    SetEnvironment(lpEnvironment);
    if (lpGraphics)
    {
        LoadNow(lpGraphics->GetTextureManager(), hWhiteTexture, L">textures\\white.tga");
        LoadNow(lpGraphics->GetTextureManager(), hIconTexture, L">plugins\\plugin_entity\\editor_icons.tga");
        LoadNow(lpGraphics->GetTextureManager(), hSkyTexture, L">textures\\sky_cloudy.dds");
    }
    if (lpAnimation)
        lpAnimation->CreateResource(hAnimation, L">animations\\empty.animation", 0, 3);
    if (lpGraphics)
    {
        LoadNow(lpGraphics->GetModelManager(), hBoxModel, L">models\\kyr\\auras\\box.model");
        // The resources the model refers to can only be loaded once the model itself is there.
        if (hBoxModel.IsValid())
            lpGraphics->LoadModelResources(hBoxModel, 0);
        kPolygonRenderer.Create(lpGraphics);
        // The beam object comes from the polygon renderer, so the renderer is created first.
        // Destroy hands the object back the same way.
        lpBeam = kPolygonRenderer.AddRenderingObject();
        LoadNow(lpGraphics->GetMaterialManager(), hBeamMaterial, L">materials\\kyr\\sfx\\beams\\beams_a.material");
    }
    kCounts = SDrawCounts();
    return Res_Ok;
}

Result CLevel::Destroy()
{
    Clear();
    kSectors.Destroy();
    kShadowRenderer.Destroy();
    // The object has to leave the renderer before the renderer is destroyed below.
    if (GetGraphicsSystem() && lpBeam)
        kPolygonRenderer.RemoveRenderingObject(lpBeam);
    // Clearing the pointer lets Destroy run twice, as it does when the destructor follows an
    // explicit call.
    lpBeam = nullptr;
    kPolygonRenderer.Destroy();
    return Res_Ok;
}

Result CLevel::Invalidate()
{
    kShadowRenderer.Invalidate();
    kPolygonRenderer.Invalidate();
    return Res_Ok;
}

Result CLevel::Restore()
{
    kShadowRenderer.Restore();
    kPolygonRenderer.Restore();
    return Res_Ok;
}

Result CLevel::Clear()
{
    if (lpEntity)
        kEntityManager.DestroyEntity(lpEntity);
    // With the pointer null a second Clear does nothing, and no later walk can start at the
    // destroyed entity.
    lpEntity = nullptr;
    return Res_Ok;
}

// ---- building ------------------------------------------------------------------

Result CLevel::AddEntity(CMath_VectorSpace* lpFrame, ModelRef hModel, DWORD dwMaterialSet)
{
    // The old preview goes before the arguments are tested, so a refused call also leaves the
    // preview empty.
    Clear();
    EM::CEM_Industry* lpIndustry = kEntityManager.GetIndustry();
    if (!lpFrame || !hModel.IsValid() || !lpIndustry)
    {
        hModel.Destroy();
        return Res_Error;
    }
    EntityNode* lpNew = lpIndustry->kEntities.GetObjectW();
    if (!lpNew)
        return Res_Error;
    lpNew->lpIndustry = lpIndustry;
    lpNew->vsLocal = *lpFrame;
    lpNew->lpNext = nullptr;
    // The entity becomes the preview before its mesh is added, so that Clear can give it back if
    // the mesh cannot be had.
    lpEntity = lpNew;
    TNode<EM::CEM_Entity_Mesh>* lpMesh = lpNew->AddMeshComponent();
    if (!lpMesh)
        return Clear(), Res_Error;
    lpMesh->hModel = hModel;
    lpMesh->SetMaterialSet(dwMaterialSet);
    // _Finish is not run on this path: the model is already loaded, no channels are linked, and
    // the box is computed by the next MoveTime or RecalculateEntityAABB.
    return Res_Ok;
}

CLevel::EntityNode* CLevel::_Build(Graph* lpGraph)
{
    if (!lpGraph)
        return nullptr;
    // The repair writes into the caller's graph, so the graph under edit keeps the added arguments
    // after the build.
    RepairNodeNames(lpGraph);
    return kEntityManager.CreateEntityFromMemory(lpGraph);
}

Result CLevel::_Finish(int bActivateEffects)
{
    // Streaming with mode 1 (the models at once, then the level's resource
    // pass), the animation link pass and the effect pass in one walk each
    // entity, then the boxes and the channels.
    CGraphics_System* lpGraphics = GetGraphicsSystem();
    SFinishPass kPass = {lpGraphics ? lpGraphics->GetModelManager() : nullptr, &hAnimation, bActivateEffects};
    for (EntityNode* n = lpEntity; n; n = n->lpNext)
    {
        n->Parse(&FinishItem, &kPass);
        _ProcessEntityResources(n, 1);
    }
    // A second loop, so that every entity of the list has had its models and animation set put in
    // place before boxes and channels are worked out.
    for (EntityNode* n = lpEntity; n; n = n->lpNext)
    {
        n->CalculateAABB();
        n->LinkAnimations();
    }
    return Res_Ok;
}

Result CLevel::CreateFromMemory(Graph* lpGraph)
{
    // The old tree is remembered because _Finish works on lpEntity, which must already point to
    // the new tree.
    EntityNode* lpPrevious = lpEntity;
    lpEntity = _Build(lpGraph);
    if (!lpEntity)
    {
        // lpEntity is already null here, so destroying the old tree leaves an empty preview and
        // not a dangling one.
        if (lpPrevious)
            kEntityManager.DestroyEntity(lpPrevious);
        FileReport(Log_Error, L"failed to create graphed entity");
        return Res_Error;
    }
    _Finish(1);
    if (lpPrevious)
        kEntityManager.DestroyEntity(lpPrevious);
    return Res_Ok;
}

CLevel::EntityNode* CLevel::BeginEntityUpdate(Graph* lpGraph)
{
    // From here until EndEntityUpdate the attachment calls work on the new tree, while the caller
    // holds the old one and must pass it back to have it destroyed.
    EntityNode* lpPrevious = lpEntity;
    lpEntity = _Build(lpGraph);
    if (!lpEntity)
    {
        FileReport(Log_Error, L"failed to create graphed entity");
        if (lpPrevious)
            kEntityManager.DestroyEntity(lpPrevious);
        // Null also means that there was no earlier preview. A caller tells the two apart with
        // GetEntity, which is null only after the failed build.
        return nullptr;
    }
    return lpPrevious;
}

Result CLevel::EndEntityUpdate(EntityNode* lpPrevious)
{
    // After a failed BeginEntityUpdate the list is empty and this does nothing, so the bracket may
    // be closed in either case.
    _Finish(0);
    // Passing the current preview as the previous one must not destroy the tree that was just
    // finished.
    if (lpPrevious && lpPrevious != lpEntity)
        kEntityManager.DestroyEntity(lpPrevious);
    return Res_Ok;
}

// ---- attachments and effects ---------------------------------------------------

Result CLevel::AddAttachment(const wchar_t* lpFile, const wchar_t* lpEntityName)
{
    // Attachments hang on an existing preview; before a build, or after a failed one, the answer
    // is Res_Error.
    return lpEntity ? kEntityManager.AddAttachment(lpEntity, lpFile, lpEntityName, nullptr) : Res_Error;
}

Result CLevel::AddAttachmentFromGraph(Graph* lpGraph)
{
    return lpEntity && lpGraph ? kEntityManager.AddAttachmentFromGraph(lpEntity, lpGraph, nullptr) : Res_Error;
}

Result CLevel::AddAttachmentsFromGraph(Graph* lpGraph)
{
    return lpEntity && lpGraph ? kEntityManager.AddAttachmentsFromGraph(lpEntity, lpGraph) : Res_Error;
}

namespace
{
// The last entity node named lpName; EmptyLink when none.
unsigned long LastEntityNamed(CLevel::Graph* lpGraph, const wchar_t* lpName)
{
    // The search does not stop at a match, so the last one wins: with entity nodes 2 and 5 both
    // called "door" the answer is 5. A null graph or name ends the loop at once and gives
    // EmptyLink.
    unsigned long dwFound = CoreGraph::EmptyLink;
    for (unsigned long i = 0; lpGraph && lpName && i < lpGraph->GetNumItems(); ++i)
    {
        // Other kinds carry a "nodename" too, so a mesh of the same name must not be taken as the
        // parent.
        const wchar_t* lpNodeName = IsEntityNode(lpGraph->GetNode(i)) ? TextOf(lpGraph->GetNode(i), L"nodename") : nullptr;
        if (lpNodeName && std::wcscmp(lpNodeName, lpName) == 0)
            dwFound = i;
    }
    return dwFound;
}

Result HangComposite(CLevel::Graph::Node* lpNew, unsigned long dwParent, const wchar_t* lpFile)
{
    // Only an existing link can be pointed at the parent; a node without links gets just its file.
    if (lpNew->GetNumItems() > 0)
        lpNew->SetLink(0, dwParent, 0);
    if (CSys_Argument* a = lpNew->GetDataByName(L"compositefile", 1))
        a->SetString(lpFile);
    return Res_Ok;
}
} // namespace

Result CLevel::AddAttachmentToGraph(CGui_NodeWorkspace* lpWorkspace, const wchar_t* lpEntityName, const wchar_t* lpFile)
{
    if (!lpWorkspace || !lpFile)
        return Res_Error;
    TPArray<CGui_Workspace2::CFragmentItem, 128>* lpTemplates = lpWorkspace->GetFragment();
    unsigned long dwTemplate = 0xFFFFFFFF;
    for (unsigned long i = 0; lpTemplates && i < lpTemplates->GetNumItems(); ++i)
        if (lpTemplates->Get(i) && lpTemplates->Get(i)->kTitle.Get() &&
            std::wcscmp(lpTemplates->Get(i)->kTitle.Get(), L"Composite Object") == 0)
        {
            dwTemplate = i;
            break;
        }
    Graph* lpGraph = lpWorkspace->GetGraph();
    const unsigned long dwParent = LastEntityNamed(lpGraph, lpEntityName);
    // Template and parent are both checked before anything is added, so this failure leaves the
    // workspace unchanged.
    if (dwTemplate == 0xFFFFFFFF || dwParent == CoreGraph::EmptyLink)
        return Res_Error;
    const unsigned long dwBefore = lpGraph->GetNumItems();
    // The count is compared as well as the result, because the next step relies on a new node
    // being at the end.
    if (lpWorkspace->AddFragmentToNodeWorkspace(dwTemplate, 100, 100) != Res_Ok || lpGraph->GetNumItems() <= dwBefore)
        return Res_Error;
    // The new node is taken to be the last: with 7 nodes before and 8 after, it is index 7.
    HangComposite(lpGraph->GetNode(lpGraph->GetNumItems() - 1), dwParent, lpFile);
    lpWorkspace->ForceRedraw();
    return Res_Ok;
}

Result CLevel::AddAttachmentToGraph(Graph* lpGraph, const wchar_t* lpEntityName, const wchar_t* lpFile)
{
    // A null graph gives EmptyLink, so the test below also covers the graph before it is used.
    const unsigned long dwParent = LastEntityNamed(lpGraph, lpEntityName);
    if (!lpFile || dwParent == CoreGraph::EmptyLink)
        return Res_Error;
    Graph::Node* lpNew = lpGraph->Add();
    if (!lpNew)
        return Res_Error;
    *lpNew->GetName() = L"Composite Object";
    // A bare node does not bring the link a template may supply, so it is added here for
    // HangComposite to set.
    lpNew->AddLink(dwParent, 0, 0);
    return HangComposite(lpNew, dwParent, lpFile);
}

Result CLevel::UpdateEffects(Graph* lpGraph)
{
    CGraphics_System* lpGraphics = GetGraphicsSystem();
    CEffects_System* lpEffects = lpGraphics ? lpGraphics->GetEffectsSystem() : nullptr;
    // Without an effects system or a graph the loop does not start and the answer is still Res_Ok.
    // A file named by two nodes is requested twice. The preview tree itself is not rebuilt.
    for (unsigned long i = 0; lpEffects && lpGraph && i < lpGraph->GetNumItems(); ++i)
        if (IsNamed(lpGraph->GetNode(i), L"Effect"))
            if (const wchar_t* lpFile = TextOf(lpGraph->GetNode(i), L"effectfile"))
                lpEffects->GetEffectManager()->CreateResource(lpFile, 256);
    return Res_Ok;
}

// ---- time ----------------------------------------------------------------------

Result CLevel::MoveTime(const CMath_Vector3&, float fStep)
{
    // The preview time is not advanced here: the channels are read at fTickCount, which
    // SetCurrentTime sets, while fStep drives only the movement. A caller that leaves the time
    // unchanged gets the same animation time again.
    kEntityManager.UpdateStreamedMaterials();
    // An entity runs its own channels and then those of its items and child
    // entities once each; areas, physics, projectors and trail casters have
    // none.
    for (EntityNode* n = lpEntity; n; n = n->lpNext)
        n->UpdateAnimations(fTickCount);
    CMath_VectorSpace vsIdentity;
    // Top-level entities have no parent, so they are moved under a frame that changes nothing.
    vsIdentity.Reset();
    for (EntityNode* n = lpEntity; n; n = n->lpNext)
        n->MoveTime(fStep, &vsIdentity);
    // Samples are taken after the movement because they read the global placement; taken earlier
    // they would trail one tick behind.
    for (EntityNode* n = lpEntity; n; n = n->lpNext)
        SampleTrails(n);
    return RecalculateEntityAABB();
}

Result CLevel::SetCurrentTime(float fTime)
{
    // Nothing is moved yet; the new time reaches the channels with the next MoveTime.
    fTickCount = fTime;
    return Res_Ok;
}

Result CLevel::RecalculateEntityAABB()
{
    for (EntityNode* n = lpEntity; n; n = n->lpNext)
        n->CalculateAABB();
    return Res_Ok;
}

Result CLevel::StreamResources(int iMode) { return StreamResources(lpEntity, iMode); }

Result CLevel::StreamResources(EntityNode* lpFirst, int iMode)
{
    CGraphics_System* lpGraphics = GetGraphicsSystem();
    // With no animation set and no activation, the shared walk does nothing but load models.
    SFinishPass kPass = {lpGraphics ? lpGraphics->GetModelManager() : nullptr, nullptr, 0};
    for (EntityNode* n = lpFirst; n; n = n->lpNext)
    {
        // The mask limits the walk to entities and meshes, as only the mesh step of FinishItem has
        // work here.
        if (iMode == 1 && kPass.lpModels)
            n->Parse(&FinishItem, &kPass, EM::Kind_Entity | EM::Kind_Mesh);
        _ProcessEntityResources(n, iMode == 1 ? 1 : 0);
    }
    return Res_Ok;
}

// ---- scene ---------------------------------------------------------------------

Result CLevel::Preprocess(CGraphics_Camera* lpCamera, CKyr_Lightmapper* lpLightmapper, CKyr_FlareRenderer* lpFlares)
{
    if (lpLightmapper)
        lpLightmapper->Clear();
    if (lpFlares)
        lpFlares->Clear();
    for (EntityNode* n = lpEntity; n; n = n->lpNext)
        GatherLights(n, lpLightmapper, lpFlares);
    // Rendering comes after the gathering, since it works on the lights just added. Without a
    // camera the lights are gathered but not rendered.
    if (lpLightmapper && lpCamera)
        lpLightmapper->Render(lpCamera->GetPosition());
    return Res_Ok;
}

Result CLevel::PreprocessScene(EntityNode* lpFirst, CMath_VectorSpace*, CGraphics_Camera*,
                               CKyr_Lightmapper* lpLightmapper, CKyr_FlareRenderer* lpFlares)
{
    // The frame and the camera are not read: lights and flares go in at their own global
    // placement. Clearing and rendering are left to the caller, which can gather several sources
    // into the same renderers.
    for (EntityNode* n = lpFirst; n; n = n->lpNext)
        GatherLights(n, lpLightmapper, lpFlares);
    return Res_Ok;
}

Result CLevel::PreprocessScene(CMath_VectorSpace* lpFrame, CGraphics_Camera* lpCamera,
                               CKyr_Lightmapper* lpLightmapper, CKyr_FlareRenderer* lpFlares)
{
    return PreprocessScene(lpEntity, lpFrame, lpCamera, lpLightmapper, lpFlares);
}

// ---- picking and saving --------------------------------------------------------

Result CLevel::Raycast(const CMath_Vector3& vOrigin, const CMath_Vector3& vDirection, RaycastInfo* lpInfo)
{
    // Without a record there is nowhere to put a hit, and this counts as success.
    if (!lpInfo)
        return Res_Ok;
    for (EntityNode* n = lpEntity; n; n = n->lpNext)
    {
        const CMath_VectorSpace& vs = n->vsLocal;
        const CMath_Vector3 o = vs.GetLocalPosition(vOrigin);
        // A direction must be turned but not shifted. Adding the entity's position first cancels
        // the shift: for an unrotated entity at (10, 0, 0) the direction (0, 0, 1) becomes the
        // point (10, 0, 1) and comes out as (0, 0, 1) again.
        const CMath_Vector3 d = vs.GetLocalPosition(vs.kPosition + vDirection);
        EM::SEM_RaycastTempData kTemp = {reinterpret_cast<unsigned long long>(n)};
        // All entities share one record, so a hit is weighed against those of the entities before
        // it.
        n->Raycast(o, d, lpInfo, &kTemp);
    }
    return Res_Ok;
}

Result CLevel::Select(const CMath_Vector3& vOrigin, const CMath_Vector3& vDirection, CGui_NodeWorkspace* lpWorkspace)
{
    RaycastInfo kInfo;
    Raycast(vOrigin, vDirection, &kInfo);
    if (kInfo.fDistance < 0.0f || !lpWorkspace)
        return Res_Ok;
    // The hit entity's source node: its address only.
    const void* lpSource = kInfo.lpEntity ? kInfo.lpEntity->lpUserData : nullptr;
    if (!lpSource)
        return Res_Ok;
    Graph* lpGraph = lpWorkspace->GetGraph();
    // The node is cast to CSys_DataNode first so that both sides are addresses of the same base
    // type; an address of the derived type could differ if the base did not start the object.
    for (unsigned long i = 0; lpGraph && i < lpGraph->GetNumItems(); ++i)
        if (static_cast<const void*>(static_cast<CSys_DataNode*>(lpGraph->GetNode(i))) == lpSource)
            return lpWorkspace->ActivateNode(i), Res_Ok;
    lpWorkspace->ActivateNode(0xFFFFFFFF);
    return Res_Ok;
}

Result CLevel::SaveEntityToFile(const wchar_t* lpPath)
{
    CFile_Saver kSaver;
    // Nothing of the preview is written unless the saver could be opened for this path.
    if (!lpPath || kSaver.SaveReplacing(lpPath, 0) != Res_Ok)
        return Res_Error;
    for (EntityNode* n = lpEntity; n; n = n->lpNext)
    {
        kSaver.Write(0, L"addentity:");
        n->Save(&kSaver);
    }
    // The single writes are not tested in the loop; the result of Close decides the answer. An
    // empty preview writes no blocks and still goes through Close.
    return kSaver.Close() == Res_Ok ? Res_Ok : Res_Error;
}

// ---- switches ------------------------------------------------------------------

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

int CLevel::GetNodeTypeVisibility(unsigned long dwIndex)
{
    return dwIndex < NumVisibilitySwitches ? bVisibility[dwIndex] : 0;
}

Result CLevel::SetNodeTypeVisibility(unsigned long dwIndex, int bValue)
{
    if (dwIndex >= NumVisibilitySwitches)
        return Res_Error;
    bVisibility[dwIndex] = bValue;
    return Res_Ok;
}

Result CLevel::ToggleNodeTypeVisibility(unsigned long dwIndex)
{
    if (dwIndex >= NumVisibilitySwitches)
        return Res_Error;
    // Any value other than 0 counts as on: a switch set to 5 goes to 0 and then to 1, not back to
    // 5.
    bVisibility[dwIndex] = bVisibility[dwIndex] ? 0 : 1;
    return Res_Ok;
}
