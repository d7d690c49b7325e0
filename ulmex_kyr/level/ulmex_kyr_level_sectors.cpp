// Sectors: the position lookup, activation, deactivation, eviction, the
// resource pass and the keep-alive caches.
#include "ulmex_kyr_level.h"

#include "core_graphics_system.h"
#include "core_system_init.h"
#include "core_system_text.h"

#include <cmath>

namespace
{
// Keeps each sector's trees in a linked list that starts at the sector's lpEntities, and builds,
// shows, hides and destroys them as sectors come and go. ActivateSector builds missing instance
// trees, activates the roots, lists the sector in kActiveSectors and renews its box;
// DeactivateSector destroys inactive roots, then hides the rest, which stay linked. Work inside a
// tree goes through Parse and the callbacks below. Hiding a tree hands its models and materials to
// the caches, where AgeCachedResources lets them run out. An instance's lpEntity points into these
// trees, so it must be cleared whenever its root is destroyed.
typedef CEngine_EntityManager EM;

// The life of a new cache entry, in the unit of the step given to AgeCachedResources. Materials
// get it again in full on each renewal.
const float CachedModelLife = 60.0f;
// Renewing a model sets its time to this value and does not merely raise it: an entry with 50 left
// drops to 17.
const float CachedModelRefresh = 17.0f;

// What MeshResourceCallback receives through Parse's untyped pointer. It lives on the stack of
// _ProcessEntityResources, so the callback must not keep its address.
struct SResourcePass
{
    CKyr_Level* lpLevel;
    // Both managers are null when there is no graphics system, and the callback tests the one it
    // needs before each use.
    TGraphicsResourceManager<CGraphics_Model>* lpModels;
    TGraphicsResourceManager<CGraphics_Material>* lpMaterials;
    int bAcquire;
};

// Asks again for what a mesh needs when it is shown. Handles of the core's
// managers cannot be asked for again once released, so the release pass
// leaves them: the keep-alive caches are what let go of resources.
Result MeshResourceCallback(DWORD dwCode, EM::CEM_EntityNode* lpNode, void* lpUser)
{
    SResourcePass* lpPass = static_cast<SResourcePass*>(lpUser);
    // The pass also asks Parse for Kind_Entity, so nodes other than meshes can arrive. The code
    // has to be tested before the cast to a mesh.
    if (dwCode != EM::Code_Mesh || !lpPass->bAcquire)
        return Res_Ok;
    EM::CEM_Entity_Mesh* lpMesh = static_cast<EM::CEM_Entity_Mesh*>(lpNode);
    // With heavy streaming the model handle itself is asked for again and its materials are left
    // alone. Otherwise the model must be valid already, and only the materials of the mesh's set
    // are looked at.
    if (gbUseHeavyStreaming == 1)
    {
        if (lpPass->lpModels && lpMesh->hModel.GetHandle() && !lpMesh->hModel.IsValid())
            lpPass->lpModels->CreateResourceHandleObject(lpMesh->hModel, 129, lpMesh->wStreamingPriority);
        return Res_Ok;
    }
    if (!lpMesh->hModel.IsValid() || !lpPass->lpMaterials)
        return Res_Ok;
    CGraphics_Model::CMaterialList* lpSet = lpMesh->hModel->GetMaterialSet(lpMesh->dwMaterialSet);
    // A null lpSet ends the loop before its first pass, because it is tested before kMaterials is
    // read.
    for (unsigned long i = 0; lpSet && i < lpSet->kMaterials.GetNumItems(); ++i)
    {
        CGraphics_Model::SMaterial* lpMaterial = lpSet->kMaterials[i];
        if (lpMaterial->kMaterial.GetHandle() && !lpMaterial->kMaterial.IsValid())
            lpPass->lpMaterials->CreateResourceHandleObject(lpMaterial->kMaterial, 1, lpMesh->wStreamingPriority);
    }
    return Res_Ok;
}

// Here lpUser must be the level itself, not a pass or a flag. A mesh whose model
// CacheModelResources turns down does not stop the walk, since that result is dropped.
Result CacheMeshCallback(DWORD dwCode, EM::CEM_EntityNode* lpNode, void* lpUser)
{
    if (dwCode == EM::Code_Mesh)
    {
        EM::CEM_Entity_Mesh* lpMesh = static_cast<EM::CEM_Entity_Mesh*>(lpNode);
        static_cast<CKyr_Level*>(lpUser)->CacheModelResources(lpMesh->hModel, lpMesh->dwMaterialSet);
    }
    return Res_Ok;
}

// Effects switch with the tree; a physics shape gets its actor when shown.
Result ActivationCallback(DWORD dwCode, EM::CEM_EntityNode* lpNode, void* lpUser)
{
    // The flag is a local of ActivateEntity or DeactivateEntity, 1 to show and 0 to hide, and is
    // read only while their Parse call runs.
    const int bActivate = *static_cast<int*>(lpUser);
    if (dwCode == EM::Code_Effect)
    {
        EM::CEM_Entity_Effect* lpEffect = static_cast<EM::CEM_Entity_Effect*>(lpNode);
        bActivate ? lpEffect->Activate() : lpEffect->Deactivate();
    }
    else if (dwCode == EM::Code_Physics && bActivate)
    {
        EM::CEM_Entity_Physics* lpPhysics = static_cast<EM::CEM_Entity_Physics*>(lpNode);
        // An actor is made only for a node that has a shape and no valid actor, so showing a tree
        // twice makes no second one. The handle is tested again after CreateActor before it is
        // dereferenced. Hiding leaves the actor alone.
        if (lpPhysics->wShape != EM::CEM_Entity_Physics::Shape_None && !lpPhysics->hActor.IsValid() &&
            lpPhysics->CreateActor() == Res_Ok && lpPhysics->hActor.IsValid())
            lpPhysics->hActor->SetUserData(nullptr);
    }
    return Res_Ok;
}

// Includes the eight corners of a root's local box placed with its vector
// space, as CMath_AABB::IncludeOOBB does, in one pass per axis. Each corner
// coordinate is the position plus three products, summed in that order,
// and a rounded sum never decreases when one of its terms grows: so the
// smaller and the larger product of each axis give exactly the lowest and
// the highest corner. Values that are not finite take the corner loop.
void IncludePlacedBox(CMath_AABB& kBox, const CMath_AABB& kLocal, const CMath_VectorSpace& vs)
{
    // The order right, up, front pairs each axis with x, y and z of the local box, and it is also
    // the order of the sum.
    const CMath_Vector3* const kAxes[3] = {&vs.kRight, &vs.kUp, &vs.kFront};
    CMath_Vector3 vLow, vHigh;
    for (int j = 0; j < 3; ++j)
    {
        float fLow = vs.kPosition.f[j], fHigh = fLow;
        for (int a = 0; a < 3; ++a)
        {
            // A negative axis component swaps the ends: with -2 and a local range of 1 to 3 the
            // products are -2 and -6, so -6 goes to fLow and -2 to fHigh.
            const float t0 = kAxes[a]->f[j] * kLocal.kMinimum.f[a], t1 = kAxes[a]->f[j] * kLocal.kMaximum.f[a];
            fLow += t0 < t1 ? t0 : t1;
            fHigh += t0 < t1 ? t1 : t0;
        }
        // kBox is still untouched here, since both corners are included only after all three axes,
        // so the corner loop starts from the box the caller passed.
        if (!std::isfinite(fLow) || !std::isfinite(fHigh))
        {
            kBox.IncludeOOBB(kLocal, vs.kPosition, vs.kRight, vs.kUp, vs.kFront);
            return;
        }
        vLow.f[j] = fLow;
        vHigh.f[j] = fHigh;
    }
    kBox.IncludeVector(vLow);
    kBox.IncludeVector(vHigh);
}

// Both borders count as inside: with a width of 10, x = 10 passes for column 0 and for column 1.
// Height plays no part, and a NaN coordinate fails the comparisons.
bool InSector(const CMath_Vector3& p, unsigned long c, unsigned long r, float w, float h)
{
    const float x0 = static_cast<float>(c) * w, z0 = static_cast<float>(r) * h;
    return p.x >= x0 && p.x <= x0 + w && p.z >= z0 && p.z <= z0 + h;
}
} // namespace

// ---- Lookups ------------------------------------------------------------------

Result CKyr_Level::GetSectorOfPosition(const CMath_Vector3& p, unsigned long& dwColumn, unsigned long& dwRow) const
{
    // The outputs are set before the checks, so a caller that ignores the error still reads 0, 0.
    dwColumn = dwRow = 0;
    if (!lpWorldInitData || !kSectors.GetWidth() || !kSectors.GetHeight())
        return Res_Error;
    int c = 0, r = 0;
    lpWorldInitData->GetVectorInfo(p, c, r); // clamped, NaN as 0
    // A second bound, against the sector array itself: with a width of 8, column 9 becomes 7. The
    // subtraction cannot wrap, because an empty grid has been turned away above.
    dwColumn = Min(static_cast<unsigned long>(c), kSectors.GetWidth() - 1);
    dwRow = Min(static_cast<unsigned long>(r), kSectors.GetHeight() - 1);
    return Res_Ok;
}

// ActivateSector asks this before adding an entry, which keeps it from listing a sector twice.
// DeactivateSector counts on that, as it deletes only the first match.
int CKyr_Level::IsSectorInActiveList(unsigned long dwColumn, unsigned long dwRow) const
{
    for (unsigned long i = 0; i < kActiveSectors.GetNumItems(); ++i)
        if (kActiveSectors[i]->dwColumn == dwColumn && kActiveSectors[i]->dwRow == dwRow)
            return 1;
    return 0;
}

Result CKyr_Level::_AddEntityToSector(EntityNode* lpNode)
{
    unsigned long c = 0, r = 0;
    if (!lpNode || GetSectorOfPosition(lpNode->GetVectorSpace()->kPosition, c, r) != Res_Ok)
        return Res_Error;
    CKyrLevel_Sector* lpSector = kSectors.GetData(c, r);
    // The node becomes the new head and its old lpNext is overwritten, so it must not be linked
    // into another list when it comes here.
    lpNode->lpNext = lpSector->lpEntities;
    lpSector->lpEntities = lpNode;
    // A root has to be active to stay linked: the eviction and the level's tick destroy inactive
    // roots they meet in a sector list.
    lpNode->Activate();
    return Res_Ok;
}

Result CKyr_Level::CalculateSectorAABB(unsigned long dwColumn, unsigned long dwRow)
{
    CKyrLevel_Sector* lpSector = kSectors.GetData(dwColumn, dwRow);
    if (!lpSector)
        return Res_Error;
    if (!lpSector->lpEntities)
    {
        // An empty sector gets a box without size at the world's origin, not at the sector's own
        // place.
        lpSector->kAABB = CMath_AABB(CMath_Vector3(0.0f, 0.0f, 0.0f), CMath_Vector3(0.0f, 0.0f, 0.0f));
        return Res_Ok;
    }
    // Starts from the first root's own (unplaced) box: the box may come out
    // larger than the roots, never smaller.
    CMath_AABB kBox = *lpSector->lpEntities->GetAABB();
    for (EntityNode* lpRoot = lpSector->lpEntities; lpRoot; lpRoot = lpRoot->lpNext)
        IncludePlacedBox(kBox, *lpRoot->GetAABB(), *lpRoot->GetVectorSpace());
    lpSector->kAABB = kBox;
    return Res_Ok;
}

// ---- Activation ---------------------------------------------------------------

Result CKyr_Level::ActivateSector(unsigned long dwColumn, unsigned long dwRow)
{
    CKyrLevel_Sector* lpSector = kSectors.GetData(dwColumn, dwRow);
    if (!lpSector || !lpWorldInitData)
        return Res_Error;
    const float w = lpWorldInitData->GetSectorFloatWidth(), h = lpWorldInitData->GetSectorFloatHeight();
    for (unsigned long i = 0; i < kInstances.GetNumItems(); ++i)
    {
        CKyr_Entity& kInstance = kInstances[i];
        // Builds only instances with a usable composite file, no tree yet, no script and no name.
        // The lpEntity test stops a second activation from building a tree twice. The index is
        // checked for below zero first, because the cast would turn -1 into a huge number.
        if (kInstance.iCompositeFile < 0 ||
            static_cast<unsigned long>(kInstance.iCompositeFile) >= kCompositeFiles.GetNumItems() ||
            kInstance.lpEntity || kInstance.DoesHaveScript() || kInstance.szName[0])
            continue;
        const CMath_Vector3& p = kInstance.vsPlacement.kPosition;
        unsigned long c = 0, r = 0;
        // An instance on a border belongs to the sector of the lookup alone.
        if (!InSector(p, dwColumn, dwRow, w, h) || GetSectorOfPosition(p, c, r) != Res_Ok || c != dwColumn ||
            r != dwRow)
            continue;
        // Building comes before the walk over lpEntities, so that a root linked into this sector
        // here is activated by the same call.
        _BuildInstanceTree(i);
    }
    // The 0 marks this as not done by hand, so roots of manually activated instances are refused
    // outside the editor. A refusal does not stop the walk.
    for (EntityNode* lpRoot = lpSector->lpEntities; lpRoot; lpRoot = lpRoot->lpNext)
        ActivateEntity(lpRoot, 0, nullptr);
    if (!IsSectorInActiveList(dwColumn, dwRow))
    {
        SActiveSector* lpEntry = kActiveSectors.Add();
        if (lpEntry)
        {
            lpEntry->dwColumn = dwColumn;
            lpEntry->dwRow = dwRow;
        }
    }
    // The box is computed after the trees are built, so it covers the new roots as well.
    CalculateSectorAABB(dwColumn, dwRow);
    return Res_Ok;
}

Result CKyr_Level::ActivateEntity(EntityNode* lpNode, int bManual, CKyr_Entity* lpInstance)
{
    if (!lpNode)
        return Res_Error;
    CKyr_Entity* lpOwner = lpInstance ? lpInstance : GetRootOwner(lpNode);
    // A refusal comes before anything has been changed or sent. Activation by hand and the editor
    // both get past this test.
    if (lpOwner && bManual != 1 && lpOwner->IsManuallyActivated() && gbEditor != 1)
        return Res_Error;
    if (bManual == 1)
        _MarkActivatedByHand(lpNode, lpOwner);
    CMath_VectorSpace vsParent;
    vsParent.Reset();
    // _MarkActivatedByHand may find an owner of its own but does not hand it back, so a node
    // without an owner here is moved with the reset space.
    if (lpOwner && bManual == 1)
        vsParent = lpOwner->vsPlacement;
    _ProcessEntityResources(lpNode, 1);
    lpNode->MoveTime(0.016f, &vsParent);
    int bActivate = 1;
    lpNode->Parse(&ActivationCallback, &bActivate, EM::Kind_Entity | EM::Kind_Effect | EM::Kind_Physics);
    // Messages 1 and 3 have their counterparts 2 and 4 in DeactivateEntity. The first of each pair
    // carries the node, the second the owner's script data, if it has any.
    SendMessageToParent(1, 0, lpNode);
    if (lpOwner && lpOwner->GetScriptData())
        SendMessageToParent(3, 0, lpOwner->GetScriptData());
    return Res_Ok;
}

// A script's entity object holds the tree's first node, not its root: the
// instance is then the one whose tree starts with the node's chain.
void CKyr_Level::_MarkActivatedByHand(EntityNode* lpNode, CKyr_Entity* lpOwner)
{
    // Both loops test lpOwner, so a given owner skips the search and the first match ends it.
    // Without a match nothing is marked.
    for (unsigned long i = 0; !lpOwner && i < kInstances.GetNumItems(); ++i)
        for (EntityNode* lpTop = kInstances[i].lpEntity; lpTop && !lpOwner; lpTop = lpTop->lpNext)
            if (lpTop == lpNode)
                lpOwner = &kInstances[i];
    if (lpOwner)
        lpOwner->bActivatedByHand = 1;
}

Result CKyr_Level::ActivateNamedEntity(const wchar_t* lpName, int bManual)
{
    if (!lpName)
        return Res_Error;
    CKyr_Entity* lpInstance = nullptr;
    EntityNode* lpNode = GetEntityByID(lpName, &lpInstance);
    if (!lpNode)
        return Res_Error;
    // The instance goes along with each node of the chain, so ActivateEntity uses it in place of
    // GetRootOwner. Nodes it refuses do not change the result.
    for (; lpNode; lpNode = lpNode->lpNext)
        ActivateEntity(lpNode, bManual, lpInstance);
    return Res_Ok;
}

Result CKyr_Level::ResetNamedEntityActivation(const wchar_t* lpName)
{
    CKyr_Entity* lpInstance = nullptr;
    GetEntityByID(lpName, &lpInstance);
    if (!lpInstance)
        return Res_Error;
    // Takes back only the mark; the tree itself is not switched off here.
    lpInstance->bActivatedByHand = 0;
    return Res_Ok;
}

// Hides the tree without unlinking or destroying it, so the sector's list can be walked on past
// lpNode afterwards.
Result CKyr_Level::DeactivateEntity(EntityNode* lpNode)
{
    if (!lpNode)
        return Res_Error;
    // Models and materials stay loaded a while, for a quick return.
    lpNode->Parse(&CacheMeshCallback, this, EM::Kind_All);
    SendMessageToParent(2, 0, lpNode);
    CKyr_Entity* lpOwner = GetRootOwner(lpNode);
    if (lpOwner && lpOwner->GetScriptData())
        SendMessageToParent(4, 0, lpOwner->GetScriptData());
    // With 0 this returns before any parsing.
    _ProcessEntityResources(lpNode, 0);
    int bActivate = 0;
    lpNode->Parse(&ActivationCallback, &bActivate, EM::Kind_Entity | EM::Kind_Effect | EM::Kind_Physics);
    return Res_Ok;
}

Result CKyr_Level::DeactivateSector(unsigned long dwColumn, unsigned long dwRow)
{
    CKyrLevel_Sector* lpSector = kSectors.GetData(dwColumn, dwRow);
    if (!lpSector)
        return Res_Error;
    // Evicting first means that inactive roots are destroyed without being cached or announced by
    // messages.
    EvictInactiveEntitiesFromSector(dwColumn, dwRow);
    for (EntityNode* lpRoot = lpSector->lpEntities; lpRoot; lpRoot = lpRoot->lpNext)
        DeactivateEntity(lpRoot);
    for (unsigned long i = 0; i < kActiveSectors.GetNumItems(); ++i)
        if (kActiveSectors[i]->dwColumn == dwColumn && kActiveSectors[i]->dwRow == dwRow)
        {
            // The loop is left right after the deletion, because the indices no longer match the
            // list it was walking.
            kActiveSectors.Delete(i);
            break;
        }
    return Res_Ok;
}

Result CKyr_Level::DeactivateAllSectors()
{
    // Each deactivation takes its entry out of the list.
    while (kActiveSectors.GetNumItems())
    {
        // The entry is copied because DeactivateSector deletes the one in the list. The loop
        // relies on each listed sector still existing in the grid, as a missing one returns before
        // its entry is removed.
        const SActiveSector kEntry = *kActiveSectors[0];
        DeactivateSector(kEntry.dwColumn, kEntry.dwRow);
    }
    return Res_Ok;
}

// ---- Eviction -----------------------------------------------------------------

Result CKyr_Level::EvictInactiveEntitiesFromSector(unsigned long dwColumn, unsigned long dwRow)
{
    CKyrLevel_Sector* lpSector = kSectors.GetData(dwColumn, dwRow);
    if (!lpSector)
        return Res_Error;
    // lppLink is the address of the pointer that leads to the current root, first the list head,
    // later some root's lpNext, so removing the first root needs no special case. With A, B, C and
    // B inactive, A's lpNext is set to C and C is looked at next.
    EntityNode** lppLink = &lpSector->lpEntities;
    while (*lppLink)
    {
        EntityNode* lpRoot = *lppLink;
        if (lpRoot->IsActive())
        {
            lppLink = &lpRoot->lpNext;
            continue;
        }
        *lppLink = lpRoot->lpNext;
        // _EvictSector hands DestroyEntity a list head to remove a whole list, so a root that goes
        // alone must be cut from its followers first.
        lpRoot->lpNext = nullptr;
        CKyr_Entity* lpOwner = GetRootOwner(lpRoot);
        // The pointer is cleared while the root still exists. It also lets ActivateSector build
        // the instance again, if that has neither name nor script.
        if (lpOwner)
            lpOwner->lpEntity = nullptr;
        kEntityManager.DestroyEntity(lpRoot);
    }
    return Res_Ok;
}

Result CKyr_Level::EvictInactiveEntities()
{
    // Covers the whole grid, not just the listed sectors, since inactive roots may also sit in
    // sectors that are not active.
    for (unsigned long r = 0; r < kSectors.GetHeight(); ++r)
        for (unsigned long c = 0; c < kSectors.GetWidth(); ++c)
            EvictInactiveEntitiesFromSector(c, r);
    return Res_Ok;
}

// Unlike the eviction above, this takes active roots too. It leaves kActiveSectors alone, so a
// listed sector stays listed while empty.
Result CKyr_Level::_EvictSector(unsigned long dwColumn, unsigned long dwRow)
{
    CKyrLevel_Sector* lpSector = kSectors.GetData(dwColumn, dwRow);
    if (!lpSector || !lpSector->lpEntities)
        return Res_Ok;
    // The instances lose their pointers into the trees that go now.
    for (EntityNode* lpRoot = lpSector->lpEntities; lpRoot; lpRoot = lpRoot->lpNext)
    {
        CKyr_Entity* lpOwner = GetRootOwner(lpRoot);
        if (lpOwner)
            lpOwner->lpEntity = nullptr;
    }
    // The head is cleared only after DestroyEntity reports success; the call returns Res_Ok in
    // either case.
    if (kEntityManager.DestroyEntity(lpSector->lpEntities) == Res_Ok)
        lpSector->lpEntities = nullptr;
    return Res_Ok;
}

Result CKyr_Level::_EvictAllSectors()
{
    for (unsigned long r = 0; r < kSectors.GetHeight(); ++r)
        for (unsigned long c = 0; c < kSectors.GetWidth(); ++c)
            _EvictSector(c, r);
    return Res_Ok;
}

// ---- Resources ----------------------------------------------------------------

Result CKyr_Level::_ProcessEntityResources(EntityNode* lpNode, int bAcquire)
{
    if (!lpNode)
        return Res_Error;
    // The values follow the field order of SResourcePass. Only a bAcquire of exactly 1 asks for
    // anything.
    SResourcePass kPass = {this, GetGraphicsSystem() ? GetGraphicsSystem()->GetModelManager() : nullptr,
                           GetGraphicsSystem() ? GetGraphicsSystem()->GetMaterialManager() : nullptr, bAcquire == 1};
    // Without the manager a pass asks there is nothing to ask for again.
    if (!kPass.bAcquire || (gbUseHeavyStreaming == 1 ? !kPass.lpModels : !kPass.lpMaterials))
        return Res_Ok;
    return lpNode->Parse(&MeshResourceCallback, &kPass, EM::Kind_Entity | EM::Kind_Mesh);
}

// Puts a tree's models and materials into the caches without switching the tree off or sending
// messages.
Result CKyr_Level::CacheEntityResources(EntityNode* lpNode)
{
    if (!lpNode)
        return Res_Error;
    return lpNode->Parse(&CacheMeshCallback, this, EM::Kind_Entity | EM::Kind_Mesh);
}

Result CKyr_Level::CacheModelResources(TResourceManager<CGraphics_Model>::THandleR& hModel, unsigned long dwMaterialSet)
{
    if (!hModel.IsValid())
        return Res_Error;
    // The handle alone is the key. A hit returns before the materials, so they are not renewed,
    // nor is another material set added: a model cached at 0 and again at 10 runs out at about 27,
    // its first materials at about 60.
    for (unsigned long i = 0; i < kCachedModels.GetNumItems(); ++i)
        if (kCachedModels[i]->hModel.GetHandle() == hModel.GetHandle())
        {
            kCachedModels[i]->fTimeToLive = CachedModelRefresh;
            return Res_Ok;
        }
    SCachedModels* lpEntry = kCachedModels.Add();
    if (!lpEntry)
        return Res_Error;
    lpEntry->hModel = hModel;
    lpEntry->fTimeToLive = CachedModelLife;
    // The set number is checked before the lookup. One out of range still leaves the model cached,
    // just without materials.
    CGraphics_Model::CMaterialList* lpSet =
        dwMaterialSet < hModel->GetNumMaterialSets() ? hModel->GetMaterialSet(dwMaterialSet) : nullptr;
    for (unsigned long m = 0; lpSet && m < lpSet->kMaterials.GetNumItems(); ++m)
        _CacheMaterial(lpSet->kMaterials[m]->kMaterial);
    return Res_Ok;
}

Result CKyr_Level::_CacheMaterial(TResourceManager<CGraphics_Material>::THandleR& hMaterial)
{
    if (!hMaterial.IsValid())
        return Res_Error;
    // Materials shared by several models get a single entry, whose time starts afresh with each
    // new model that uses it.
    for (unsigned long i = 0; i < kCachedMaterials.GetNumItems(); ++i)
        if (kCachedMaterials[i]->hMaterial.GetHandle() == hMaterial.GetHandle())
        {
            kCachedMaterials[i]->fTimeToLive = CachedModelLife;
            return Res_Ok;
        }
    // Materials use the same entry type as models and fill only hMaterial, which lets
    // AgeCachedResources treat both lists alike.
    SCachedModels* lpEntry = kCachedMaterials.Add();
    if (!lpEntry)
        return Res_Error;
    lpEntry->hMaterial = hMaterial;
    lpEntry->fTimeToLive = CachedModelLife;
    return Res_Ok;
}

Result CKyr_Level::AgeCachedResources(float fStep)
{
    TPArray<SCachedModels>* kLists[2] = {&kCachedModels, &kCachedMaterials};
    for (TPArray<SCachedModels>* lpList : kLists)
        for (unsigned long i = 0; i < lpList->GetNumItems();)
        {
            SCachedModels* lpEntry = (*lpList)[i];
            // Testing before subtracting keeps the time from going below zero. With 0.5 left and
            // steps of 0.25 the entry falls to 0.25, then to 0, and goes on the third step.
            if (lpEntry->fTimeToLive < fStep)
            {
                lpList->Delete(i); // the handles let go with the entry
                continue;
            }
            lpEntry->fTimeToLive -= fStep;
            // Only a kept entry moves the index on; after a deletion the one now standing at i has
            // still to be aged.
            ++i;
        }
    return Res_Ok;
}

// ---- The window -----------------------------------------------------------------

void CKyr_Level::GetWindowRange(long long c, long long d, unsigned long n, unsigned long& dwFirst, unsigned long& dwEnd)
{
    // The sums are signed, because c - d falls below zero near the first column and would wrap as
    // an unsigned value.
    const long long ln = static_cast<long long>(n);
    // With n = 10 and d = 2, c = 0 gives first 0 and end 3, c = 50 gives 9 and 10, and c = -50
    // gives 0 and 1. The range is never empty as long as n is at least 1, which GetSectorWindow
    // checks.
    const long long llFirst = c - d < ln - 1 ? c - d : ln - 1;
    const long long llEnd = c + d + 1 < ln ? c + d + 1 : ln;
    dwFirst = static_cast<unsigned long>(llFirst > 0 ? llFirst : 0);
    // The end is exclusive: the last sector of the window is dwEnd - 1.
    dwEnd = static_cast<unsigned long>(llEnd > 1 ? llEnd : 1);
}

long long CKyr_Level::GetSectorCoordinate(float v, float fSize)
{
    // Written as a negation so that a NaN size is caught along with zero and negative ones.
    if (!(fSize > 0.0f))
        return 0;
    // Rounds down, not towards zero: -5 with a size of 10 gives -1, so places left of the grid are
    // not taken for column 0.
    const double q = std::floor(static_cast<double>(v) / fSize);
    if (!(q == q))
        return 0;
    // Converting a double that does not fit into a long long is undefined, so the value is bounded
    // first. Infinities end up at the bounds too.
    return static_cast<long long>(q < -1e12 ? -1e12 : (q > 1e12 ? 1e12 : q));
}

Result CKyr_Level::GetSectorWindow(const CMath_Vector3& p, long long d, unsigned long& c0, unsigned long& c1,
                                   unsigned long& r0, unsigned long& r1) const
{
    c0 = c1 = r0 = r1 = 0;
    if (!lpWorldInitData || !kSectors.GetWidth() || !kSectors.GetHeight())
        return Res_Error;
    // The coordinate is not clamped to the grid first, so the window shrinks outside it: column -2
    // with d = 3 covers columns 0 and 1, where a clamped 0 would cover 0 to 3.
    GetWindowRange(GetSectorCoordinate(p.x, lpWorldInitData->GetSectorFloatWidth()), d, kSectors.GetWidth(), c0, c1);
    GetWindowRange(GetSectorCoordinate(p.z, lpWorldInitData->GetSectorFloatHeight()), d, kSectors.GetHeight(), r0, r1);
    return Res_Ok;
}
