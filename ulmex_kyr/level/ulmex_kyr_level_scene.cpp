// The level's share of a frame: scene preparation (lights, flares, sounds,
// areas, spring systems, rays, projectors), Render and the level raycast.
#include "ulmex_kyr_level.h"

#include "core_graphics_camera.h"
#include "core_graphics_system.h"
#include "core_math_vector.h"
#include "ulmex_kyr_render_flares.h"
#include "ulmex_kyr_render_lightmapper.h"

#include <cmath>

namespace
{
typedef CEngine_EntityManager EM;
typedef CKyr_Level::EntityNode EntityNode;

const float StaticProjectorFade = 0.5f;

// What one preparation pass over a tree needs.
struct SScenePass
{
    // The first four pointers and the listener stay fixed for a whole PreprocessScene call; lpRoot
    // changes with each tree, and the fade with each dynamic entity.
    CKyr_Level* lpLevel;
    CKyr_Lightmapper* lpLightmapper;
    CKyr_FlareRenderer* lpFlares;
    CGraphics_Camera* lpCamera;
    CMath_Vector3 vListener;
    EntityNode* lpRoot;
    float fProjectorFade;
    bool bStatic; // all passes; else lights, flares, projectors, sounds
};

// Adds only the head of the node's light chain, and only if it is active. The position comes from
// the node's global space, while the light's own space supplies just the x and y of its right
// vector.
void PassLight(SScenePass& k, EntityNode* lpNode)
{
    EM::CEM_Entity_Light* lpLight = lpNode->lpLights;
    if (!k.lpLightmapper || !lpLight || lpLight->IsActive() != 1)
        return;
    const CMath_Vector3& vRight = lpLight->vsGlobal.kRight;
    // The fake flag (0x400) comes from the flag word inside AddLight.
    k.lpLightmapper->AddLight(lpNode->vsGlobal.kPosition, lpLight->clColor, lpLight->fRadius, lpLight->fPhase,
                              lpLight->dwFlags, lpLight->wPatch, vRight.x, vRight.y, lpLight->vAttenuation);
}

void PassFlare(SScenePass& k, EntityNode* lpNode)
{
    EM::CEM_Entity_Flare* lpFlare = lpNode->lpFlares;
    if (k.lpFlares && lpFlare)
        k.lpFlares->AddFlare(lpNode->vsGlobal.kPosition, lpFlare->lpFlare, lpFlare->fOpacity, 1);
}

void PassSound(SScenePass& k, EntityNode* lpNode)
{
    EM::CEM_Entity_Sound* lpSound = lpNode->lpSounds;
    if (lpSound && k.lpCamera)
        lpSound->PlayForListener(lpNode->vsGlobal.kPosition, k.vListener, k.lpCamera->GetRight());
}

// An area takes one of two ways: a fade area is stepped against the camera position and never
// cached, while other types are resolved to a global space and box and stored with their root.
void PassArea(SScenePass& k, EntityNode* lpNode)
{
    EM::CEM_Entity_Area* lpArea = lpNode->lpAreas;
    if (!lpArea || !k.lpCamera)
        return;
    if (lpArea->wType == EM::CEM_Entity_Area::Type_Fade)
    {
        lpArea->StepFade(lpNode->vsGlobal, k.lpCamera->GetPosition());
        return;
    }
    EM::CEM_Entity_Area::SCachedArea kArea;
    if (lpArea->GetCachedArea(lpNode->vsGlobal, k.lpRoot, kArea) != Res_Ok)
        return;
    CKyr_Level::CCachedArea* lpEntry = k.lpLevel->GetCachedAreas().Add();
    // Without a free entry the area is left out for this frame; nothing is reported.
    if (!lpEntry)
        return;
    lpEntry->vsSpace = kArea.vsGlobal;
    lpEntry->lpRoot = k.lpRoot;
    lpEntry->kAABB = kArea.aabbArea;
}

// A node contributes at most one spring entry, the head of its chain, but one entry for each ray.
// When Add returns null the item is skipped and the walk goes on.
void PassSpringAndRays(SScenePass& k, EntityNode* lpNode)
{
    if (lpNode->lpSpringSystems)
    {
        CKyr_Level::SCachedSpringSystem* lpEntry = k.lpLevel->GetCachedSpringSystems().Add();
        if (lpEntry)
            *lpEntry = {lpNode->lpSpringSystems, k.lpRoot};
    }
    for (TNode<EM::CEM_Entity_Ray>* lpRay = lpNode->lpRays; lpRay; lpRay = lpRay->lpNext)
    {
        CKyr_Level::SCachedRay* lpEntry = k.lpLevel->GetCachedRays().Add();
        if (lpEntry)
            *lpEntry = {lpRay, k.lpRoot};
    }
}

void PassProjectors(SScenePass& k, EntityNode* lpNode)
{
    for (TNode<EM::CEM_Entity_Projector>* lpProjector = lpNode->lpProjectors; lpProjector;
         lpProjector = lpProjector->lpNext)
    {
        // The fade is set before an entry is requested, so a projector gets it even when it cannot
        // be cached.
        lpProjector->SetFade(k.fProjectorFade);
        CKyr_Level::SCachedProjector* lpEntry = k.lpLevel->GetCachedProjectors().Add();
        if (lpEntry)
            *lpEntry = {lpProjector, k.lpRoot};
    }
}

// The node and all its descendants, each with the passes in their order.
void PassTree(SScenePass& k, EntityNode* lpNode)
{
    // The order matters wherever a cache can fill up, since earlier nodes take their entries
    // first: a parent is always handled before its children.
    PassLight(k, lpNode);
    PassFlare(k, lpNode);
    if (k.bStatic)
    {
        PassSound(k, lpNode);
        PassArea(k, lpNode);
        PassSpringAndRays(k, lpNode);
        PassProjectors(k, lpNode);
    }
    else
    {
        PassProjectors(k, lpNode);
        PassSound(k, lpNode);
    }
    // The children share the same pass record, so entries made deep in the tree still carry the
    // top node as their root. Recursion goes as deep as the tree does.
    for (EntityNode* lpChild = lpNode->lpEntities; lpChild; lpChild = lpChild->lpNext)
        PassTree(k, lpChild);
}

// Scans the dynamic entities in index order and returns the first active one with the local player
// flag, or null. Callers must accept null: PreprocessScene then falls back to the camera, and
// _RenderDynamicEntities treats no entity as the player.
CKyr_DynamicEntity* LocalPlayer(CKyr_Level& kLevel)
{
    for (unsigned long i = 0; i < kLevel.GetNumDynamicEntities(); ++i)
    {
        CKyr_DynamicEntity* lpEntity = kLevel.GetDynamicEntityByIndex(i);
        if (lpEntity->IsActive() && (lpEntity->GetFlags() & CKyr_Entity::Flag_LocalPlayer))
            return lpEntity;
    }
    return nullptr;
}

// Turns the owner's two shadow flags into draw bits. With both set the result is 0x60, which makes
// 0xE2 when combined with the 0x82 of a dynamic draw.
DWORD ShadowFlags(const CKyr_Entity& kEntity)
{
    DWORD dwFlags = 0;
    if (kEntity.dwFlags & CKyr_Entity::Flag_NoCastShadows)
        dwFlags |= 0x20;
    if (kEntity.dwFlags & CKyr_Entity::Flag_NoReceiveShadows)
        dwFlags |= 0x40;
    return dwFlags;
}
} // namespace

// ---- Scene preparation --------------------------------------------------------

Result CKyr_Level::PreprocessScene(CGraphics_Camera* lpCamera, CKyr_Lightmapper* lpLightmapper,
                                   CKyr_FlareRenderer* lpFlares)
{
    // The passes below only append, so the receivers and the four caches must be emptied first, or
    // the last frame's items would be added again. Lightmapper, flare renderer and camera may each
    // be null; the passes that need them then do nothing.
    if (lpLightmapper)
        lpLightmapper->Clear();
    if (lpFlares)
        lpFlares->Clear();
    kCachedSpringSystems.Reset();
    kCachedRays.Reset();
    kCachedProjectors.Reset();
    kCachedAreas.Reset();
    SScenePass k = {this,    lpLightmapper,       lpFlares, lpCamera, CMath_Vector3(0.0f, 0.0f, 0.0f),
                    nullptr, StaticProjectorFade, true};
    // Sounds are heard from the player's node if there is one, otherwise from the camera, and the
    // origin remains if both are missing.
    CKyr_DynamicEntity* lpPlayer = LocalPlayer(*this);
    if (lpPlayer && lpPlayer->lpEntity)
        k.vListener = lpPlayer->lpEntity->vsGlobal.kPosition;
    else if (lpCamera)
        k.vListener = lpCamera->GetPosition();
    for (unsigned long i = 0; i < kActiveSectors.GetNumItems(); ++i)
    {
        CKyrLevel_Sector* lpSector = kSectors.GetData(kActiveSectors[i]->dwColumn, kActiveSectors[i]->dwRow);
        for (EntityNode* lpRoot = lpSector ? lpSector->lpEntities : nullptr; lpRoot; lpRoot = lpRoot->lpNext)
        {
            // A root without an owner is still prepared here; only an owner that is waiting for
            // activation holds its tree back. _RenderSectors is stricter and skips ownerless roots
            // too.
            CKyr_Entity* lpOwner = GetRootOwner(lpRoot);
            if (lpOwner && lpOwner->IsWaitingForActivation())
                continue; // nothing of it shines, flares or sounds yet
            k.lpRoot = lpRoot;
            PassTree(k, lpRoot);
        }
    }
    // From here PassTree leaves out areas, spring systems and rays, so those caches hold entries
    // from sector trees only.
    k.bStatic = false;
    for (unsigned long i = 0; i < kDynamicEntities.GetNumItems(); ++i)
    {
        CKyr_DynamicEntity* lpEntity = kDynamicEntities[i];
        // The fade follows the entity's time, for example 5.0 gives 0.5. It is not clamped here
        // and replaces the constant used for sector trees.
        k.fProjectorFade = lpEntity->GetTime() * 0.1f;
        // An entity may own several top nodes linked as siblings; each one is a root of its own
        // for the cached entries.
        for (EntityNode* lpNode = lpEntity->lpEntity; lpNode; lpNode = lpNode->lpNext)
        {
            k.lpRoot = lpNode;
            PassTree(k, lpNode);
        }
    }
    return Res_Ok;
}

// ---- Render -------------------------------------------------------------------

Result CKyr_Level::_RenderRoot(EntityNode* lpRoot, SSceneRenderData* lpData, DWORD dwDrawFlags, DWORD dwLayer,
                               const CMath_Matrix4x4& kWorld)
{
    CMath_Vector3 vReference(0.0f, 0.0f, 0.0f);
    // Counts roots handed to the renderer, not the child nodes below them.
    ++NumProcessedEntities;
    return lpRoot->Render(&kWorld, lpData, dwDrawFlags, nullptr, dwLayer, nullptr, 0, vReference);
}

// Compares the number of initialized models with the one remembered from the last run, and
// recomputes boxes only when it has changed. The instances are covered in full, the sector roots
// only inside the given window, whose upper bounds c1 and r1 are exclusive.
Result CKyr_Level::_RecalculateBoxesAfterReload(unsigned long c0, unsigned long c1, unsigned long r0, unsigned long r1)
{
    TGraphicsResourceManager<CGraphics_Model>* lpModels =
        GetGraphicsSystem() ? GetGraphicsSystem()->GetModelManager() : nullptr;
    if (!lpModels || lpModels->GetNumInitializedObjects() == dwModelChangeCounter)
        return Res_Ok;
    dwModelChangeCounter = lpModels->GetNumInitializedObjects();
    for (unsigned long i = 0; i < kInstances.GetNumItems(); ++i)
        for (EntityNode* lpTop = kInstances[i].lpEntity; lpTop; lpTop = lpTop->lpNext)
            lpTop->CalculateAABB();
    for (unsigned long r = r0; r < r1; ++r)
        for (unsigned long c = c0; c < c1; ++c)
            for (EntityNode* lpRoot = kSectors.GetData(c, r)->lpEntities; lpRoot; lpRoot = lpRoot->lpNext)
                lpRoot->CalculateAABB();
    return Res_Ok;
}

// Draws the roots of the window's sectors. Bit 1 of dwFlags admits static owners and bit 2 dynamic
// ones.
Result CKyr_Level::_RenderSectors(SSceneRenderData* lpData, SLevelRenderStats* lpStats, unsigned long dwFlags,
                                  unsigned long c0, unsigned long c1, unsigned long r0, unsigned long r1)
{
    CGraphics_Frustum* lpFrustum = lpData->lpCamera->GetFrustum();
    const CMath_Matrix4x4 kIdentity = MatrixIdentity();
    for (unsigned long r = r0; r < r1; ++r)
        for (unsigned long c = c0; c < c1; ++c)
        {
            if (lpStats)
                ++lpStats->dwNumSectors;
            for (EntityNode* lpRoot = kSectors.GetData(c, r)->lpEntities; lpRoot; lpRoot = lpRoot->lpNext)
            {
                // Counted before any filter, so the statistic includes roots that are then
                // skipped.
                if (lpStats)
                    ++lpStats->dwNumRoots;
                CKyr_Entity* lpOwner = GetRootOwner(lpRoot);
                if (!lpOwner || lpOwner->IsWaitingForActivation())
                    continue;
                const bool bDynamic = lpOwner->IsDynamic() != 0;
                if (bDynamic)
                {
                    // Only dynamic roots are tested against the frustum here, using their box
                    // oriented by the node's axes. Static roots are passed on whenever their
                    // sector lies in the window.
                    const CMath_VectorSpace& vs = *lpRoot->GetVectorSpace();
                    if (!(dwFlags & 2) ||
                        !lpFrustum->IsOOBBVisible(*lpRoot->GetAABB(), &vs.kPosition, &vs.kRight, &vs.kUp, &vs.kFront))
                        continue;
                }
                else if (!(dwFlags & 1))
                    continue;
                // For example, a static owner that neither casts nor receives shadows gets 0x61,
                // and a dynamic one that only does not cast gets 0xA2.
                const DWORD dwDraw = (bDynamic ? 0x82 : 0x01) | ShadowFlags(*lpOwner);
                const DWORD dwLayer = (lpOwner->dwFlags & CKyr_Entity::Flag_AlphaBlended) ? 1 : 0;
                _RenderRoot(lpRoot, lpData, dwDraw, dwLayer, kIdentity);
            }
        }
    return Res_Ok;
}

Result CKyr_Level::_RenderDynamicEntities(SSceneRenderData* lpData)
{
    CGraphics_Frustum* lpFrustum = lpData->lpCamera->GetFrustum();
    CKyr_DynamicEntity* lpPlayer = LocalPlayer(*this);
    for (unsigned long i = 0; i < kDynamicEntities.GetNumItems(); ++i)
    {
        CKyr_DynamicEntity* lpEntity = kDynamicEntities[i];
        EntityNode* lpNode = lpEntity->lpEntity;
        // An entity is not drawn while its creation delay is still running; the value has to fall
        // below 0.001. Its visibility mark is then left unchanged as well.
        if (!lpNode || !(lpEntity->GetCreationDelay() < 0.001f))
            continue;
        const CMath_Vector3& p = lpNode->GetVectorSpace()->kPosition;
        // A fixed box reaching 3 units each way from the first node: position (10, 0, 10) gives
        // (7, -3, 7) to (13, 3, 13). The test only records visibility on the entity; the drawing
        // below happens either way.
        CMath_AABB kBox(p - CMath_Vector3(3.0f, 3.0f, 3.0f), p + CMath_Vector3(3.0f, 3.0f, 3.0f));
        lpEntity->SetVisibleInPreviousRenderFrame(lpFrustum->IsAABBVisible(kBox) ? 1 : 0);
        CMath_Matrix4x4 kWorld = MatrixIdentity();
        // The placement matrix is used only for an entity with a reference ID and neither AI nor
        // creature data. All others are drawn with the identity as world matrix.
        if (!lpEntity->lpAI && !lpEntity->lpCreature && lpEntity->GetReferenceID() != CKyr_DynamicEntity::NoID)
            kWorld = lpEntity->vsPlacement.GetModelMatrix();
        const DWORD dwDraw = 0x82 | ShadowFlags(*lpEntity);
        for (EntityNode* lpTop = lpNode; lpTop; lpTop = lpTop->lpNext)
        {
            const bool bPlayer = lpEntity == lpPlayer && lpTop == lpNode;
            // This must be a copy, because a reference would follow the overwrite below and the
            // real position would be lost. Only the first node of the player's chain is moved.
            const CMath_Vector3 vKept = lpTop->GetGlobalVectorSpace()->kPosition;
            if (bPlayer) // drawn at the smoothed position, put back afterwards
                lpTop->GetGlobalVectorSpace()->kPosition = GetSmoothedPlayerPosition();
            _RenderRoot(lpTop, lpData, dwDraw, 0, kWorld);
            if (bPlayer)
                lpTop->GetGlobalVectorSpace()->kPosition = vKept;
        }
    }
    return Res_Ok;
}

Result CKyr_Level::Render(SSceneRenderData* lpData, SLevelRenderStats* lpStats, unsigned long dwFlags)
{
    // Zeroed before the arguments are checked, so a failed call does not leave old counts behind.
    if (lpStats)
        lpStats->dwNumSectors = lpStats->dwNumRoots = 0;
    if (!lpData || !lpData->lpCamera)
        return Res_Error;
    unsigned long c0, c1, r0, r1;
    // A camera position that yields no sector window is not an error: nothing is drawn, dynamic
    // entities included, and the result is still Res_Ok.
    if (GetSectorWindow(lpData->lpCamera->GetPosition(), sc_dRenderingDistance, c0, c1, r0, r1) != Res_Ok)
        return Res_Ok;
    // Has to come before drawing, since _RenderSectors culls dynamic roots by these boxes.
    _RecalculateBoxesAfterReload(c0, c1, r0, r1);
    _RenderSectors(lpData, lpStats, dwFlags, c0, c1, r0, r1);
    if (dwFlags & 2)
        _RenderDynamicEntities(lpData);
    return Res_Ok;
}

// ---- Raycast ------------------------------------------------------------------

namespace
{
// Clips a ray starting off the map onto the box (0, -100, 0) ... (w, 100, h):
// the origin moves to where the ray enters it. False when it misses.
bool ClipOntoMap(CMath_Vector3& vOrigin, const CMath_Vector3& vDirection, float w, float h)
{
    const float kMin[3] = {0.0f, -100.0f, 0.0f}, kMax[3] = {w, 100.0f, h};
    // Narrows the range t0 to t1 one axis at a time, with t in multiples of the direction vector.
    // Origin (-10, 0, 5) and direction (2, 0, 0) with w = 100 give 5 to 55 on x, so the origin
    // moves to (0, 0, 5). Starting t0 at 0 rejects a box that lies behind the ray.
    float t0 = 0.0f, t1 = 3.0e38f;
    for (int a = 0; a < 3; ++a)
    {
        const float o = vOrigin.f[a], d = vDirection.f[a];
        // A ray parallel to this pair of planes never crosses them, so it either lies between them
        // or misses. Handling it here also avoids a division by zero.
        if (d == 0.0f)
        {
            if (o < kMin[a] || o > kMax[a])
                return false;
            continue;
        }
        float tn = (kMin[a] - o) / d, tf = (kMax[a] - o) / d;
        // With a negative direction the far plane comes out first: from x = 110 with d = -2 and w
        // = 100, tn is 55 and tf is 5, and the swap restores the order.
        if (tn > tf)
        {
            const float t = tn;
            tn = tf;
            tf = t;
        }
        t0 = tn > t0 ? tn : t0;
        t1 = tf < t1 ? tf : t1;
        if (!(t0 <= t1))
            return false;
    }
    vOrigin = vOrigin + vDirection * t0;
    return true;
}

// Decides whether an owner is left out of a raycast. bIgnoreNoRaycast lifts only the two raycast
// flags; the activation test and the collider and script filters still apply.
bool RaycastSkips(const CKyr_Entity& kInstance, const EM::SEM_RaycastInfo& kInfo)
{
    const bool bIgnore = kInfo.bIgnoreNoRaycast != 0;
    if (kInstance.IsWaitingForActivation())
        return true;
    if ((kInstance.dwFlags & CKyr_Entity::Flag_NoRaycast) && !bIgnore)
        return true;
    if ((kInstance.dwFlags & CKyr_Entity::Flag_DoNotRaycastUnlessScripted) && !kInstance.DoesHaveScript() && !bIgnore)
        return true;
    if (kInfo.bOnlyColliders == 1 && !(kInstance.dwFlags & CKyr_Entity::Flag_Colider))
        return true;
    if (kInfo.bOnlyScripted == 1 && !const_cast<CKyr_Entity&>(kInstance).GetScriptData())
        return true;
    return false;
}
} // namespace

Result CKyr_Level::Raycast(const CMath_Vector3& vOrigin, const CMath_Vector3& vDirection,
                           CEngine_EntityManager::SEM_RaycastInfo* lpInfo)
{
    if (!lpInfo)
        return Res_Error;
    // Set before the remaining checks, so after a failure or a miss the caller finds a negative
    // distance, which GetRaycastEntityScriptObject relies on.
    lpInfo->fDistance = -1.0f;
    lpInfo->lpEntity = nullptr;
    if (!lpWorldInitData || !kSectors.GetWidth() || !kSectors.GetHeight())
        return Res_Error;
    for (int i = 0; i < 3; ++i)
        if (!std::isfinite(vOrigin.f[i]) || !std::isfinite(vDirection.f[i]))
            return Res_Error; // a ray with no place
    CMath_Vector3 vStart = vOrigin;
    const float w = lpWorldInitData->GetMapFloatWidth(), h = lpWorldInitData->GetMapFloatHeight();
    // Only x and z decide whether the start is on the map; height plays no part until the ray has
    // to be clipped. Comparisons with a limit are inclusive, so a start exactly on the edge is
    // kept.
    if (!(vStart.x >= 0.0f && vStart.z >= 0.0f && vStart.x <= w && vStart.z <= h) &&
        !ClipOntoMap(vStart, vDirection, w, h))
        return Res_Error;
    unsigned long c0, c1, r0, r1;
    // The ray is not followed across the map: roots in sectors outside this window are not tested,
    // however long the direction is.
    GetSectorWindow(vStart, 1, c0, c1, r0, r1); // the 3 x 3 sectors around the start
    for (unsigned long r = r0; r < r1; ++r)
        for (unsigned long c = c0; c < c1; ++c)
            for (EntityNode* lpRoot = kSectors.GetData(c, r)->lpEntities; lpRoot; lpRoot = lpRoot->lpNext)
            {
                CKyr_Entity* lpOwner = GetRootOwner(lpRoot);
                if (!lpOwner || RaycastSkips(*lpOwner, *lpInfo))
                    continue;
                const CMath_VectorSpace& vs = *lpRoot->GetVectorSpace();
                const CMath_Vector3 vLocalOrigin = vs.GetLocalPosition(vStart);
                // Transforming two points and subtracting them cancels the translation, which a
                // direction must not receive.
                const CMath_Vector3 vLocalDirection = vs.GetLocalPosition(vStart + vDirection) - vLocalOrigin;
                CEngine_EntityManager::SEM_RaycastTempData kTemp;
                // The tag carries the root pointer through the node raycast, so that
                // GetRaycastEntityScriptObject can cast it back and look up the owner. The same
                // lpInfo is passed to every root that is tested.
                kTemp.qwTag = reinterpret_cast<unsigned long long>(lpRoot);
                lpRoot->Raycast(vLocalOrigin, vLocalDirection, lpInfo, &kTemp);
            }
    return Res_Ok;
}

CEngine_ScriptedObject* CKyr_Level::GetRaycastEntityScriptObject(const CMath_Vector3& vOrigin,
                                                                 const CMath_Vector3& vDirection)
{
    CEngine_EntityManager::SEM_RaycastInfo kInfo;
    // A successful raycast may still have hit nothing, so the distance and the tag are checked as
    // well before the tag is used as a node. An owner that cannot be found also gives null.
    if (Raycast(vOrigin, vDirection, &kInfo) != Res_Ok || kInfo.fDistance < 0.0f || !kInfo.lpTag)
        return nullptr;
    CKyr_Entity* lpOwner = GetRootOwner(reinterpret_cast<EntityNode*>(kInfo.lpTag));
    return lpOwner ? lpOwner->GetScriptedObject() : nullptr;
}
