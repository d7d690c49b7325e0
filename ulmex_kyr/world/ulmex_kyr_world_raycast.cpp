// The world raycast: what a ray meets first among the level's static
// entities, its dynamic entities and the terrain, in that order, each later
// candidate taken only when it is strictly nearer.
#include "ulmex_kyr_world.h"

#include "core_math_system.h"

namespace
{
typedef CKyr_World::SRaycastInfo SInfo;

// A candidate is taken when it lies ahead and is nearer than what the
// record holds (or the record holds nothing yet); equal distances keep the
// earlier one.
bool Accepts(const SInfo& kInfo, float d) { return d > 0.0f && (d < kInfo.fDistance || kInfo.fDistance < 0.0f); }

void SetEntityHit(SInfo& kInfo, int iKind, float d, const CMath_Vector3& vOrigin, const CMath_Vector3& vDirection)
{
    kInfo.fDistance = d;
    kInfo.iKind = iKind;
    kInfo.vNormal = CMath_Vector3(0.0f, 1.0f, 0.0f);
    kInfo.vPoint = vOrigin + vDirection * d;
    kInfo.iCellX = kInfo.iCellZ = -1;
}

// The entity skips of the dynamic pass, in their order.
bool SkipsDynamicEntity(CKyr_DynamicEntity* lpEntity, unsigned long dwFlags)
{
    const CDataBase_CreatureData* lpData = lpEntity->GetCreatureData();
    if (!lpData)
        return true;
    if ((dwFlags & CKyr_World::Raycast_NoLocalPlayer) && (lpEntity->GetFlags() & CKyr_Entity::Flag_LocalPlayer))
        return true;
    if ((dwFlags & CKyr_World::Raycast_NoDead) && lpData->GetHealth() == 0)
        return true;
    if (lpEntity->hCreature.IsValid() && (lpEntity->hCreature->GetSpawnFlags() & CDataBase_Creature::Spawn_Invisible))
        return true;
    return lpEntity->GetEntity() == nullptr;
}

// The node's meshes, with the ray put into the node's space.
float MeshDistance(CKyr_Level::EntityNode* lpNode, const CMath_Vector3& vOrigin, const CMath_Vector3& vDirection)
{
    const CMath_VectorSpace& vs = *lpNode->GetVectorSpace();
    const CMath_Vector3 vLocalOrigin = vs.GetLocalPosition(vOrigin);
    const CMath_Vector3 vLocalDirection = vs.GetLocalPosition(vOrigin + vDirection) - vLocalOrigin;
    CEngine_EntityManager::SEM_RaycastInfo kMesh;
    CEngine_EntityManager::SEM_RaycastTempData kTemp;
    kTemp.qwTag = reinterpret_cast<unsigned long long>(lpNode);
    lpNode->Raycast(vLocalOrigin, vLocalDirection, &kMesh, &kTemp);
    return kMesh.fDistance;
}
} // namespace

CKyr_World::SRaycastInfo::SRaycastInfo()
    : fDistance(-1.0f), fMaxLength(-1.0f), iKind(0), vNormal(0.0f, 1.0f, 0.0f), vPoint(0.0f, 0.0f, 0.0f), iCellX(-1),
      iCellZ(-1), lpDynamicEntity(nullptr), lpEntity(nullptr)
{
}

Result CKyr_World::Raycast(const CMath_Vector3& vOrigin, const CMath_Vector3& vDirection, SRaycastInfo& kInfo,
                           unsigned long dwFlags)
{
    kInfo.fDistance = -1.0f;
    kInfo.lpDynamicEntity = nullptr;
    kInfo.lpEntity = nullptr;
    if (!(dwFlags & Raycast_NoStatic))
        _RaycastStatic(vOrigin, vDirection, kInfo, dwFlags);
    if (!(dwFlags & Raycast_NoDynamic))
        _RaycastDynamic(vOrigin, vDirection, kInfo, dwFlags);
    if (!(dwFlags & Raycast_NoTerrain))
        _RaycastTerrain(vOrigin, vDirection, kInfo);
    return Res_Ok;
}

void CKyr_World::_RaycastStatic(const CMath_Vector3& vOrigin, const CMath_Vector3& vDirection, SRaycastInfo& kInfo,
                                unsigned long dwFlags)
{
    CEngine_EntityManager::SEM_RaycastInfo kLevelInfo;
    kLevelInfo.fDistance = -1.0f;
    kLevelInfo.bOnlyScripted = (dwFlags & Raycast_OnlyScripted) ? 1 : 0;
    kLevelInfo.bOnlyColliders = (dwFlags & Raycast_OnlyColliders) ? 1 : 0;
    kLevelInfo.bIgnoreNoRaycast = bUseEntityIgnoreRaycast ? 0 : 1;
    if (kLevel.Raycast(vOrigin, vDirection, &kLevelInfo) != Res_Ok || !kLevelInfo.lpEntity ||
        !Accepts(kInfo, kLevelInfo.fDistance))
        return;
    SetEntityHit(kInfo, Kind_StaticEntity, kLevelInfo.fDistance, vOrigin, vDirection);
    // The level tags a hit with the root of the instance's tree.
    CKyr_Entity* lpOwner = CKyr_Level::GetRootOwner(reinterpret_cast<CKyr_Level::EntityNode*>(kLevelInfo.lpTag));
    kInfo.lpEntity = lpOwner ? lpOwner : CKyr_Level::GetRootOwner(kLevelInfo.lpEntity);
}

void CKyr_World::_RaycastDynamic(const CMath_Vector3& vOrigin, const CMath_Vector3& vDirection, SRaycastInfo& kInfo,
                                 unsigned long dwFlags)
{
    const CMath_Vector3 kBoxLow(0.5f, 0.0f, 0.5f), kBoxHigh(0.5f, 2.0f, 0.5f);
    for (unsigned long i = 0; i < kLevel.GetNumDynamicEntities(); ++i)
    {
        CKyr_DynamicEntity* lpEntity = kLevel.GetDynamicEntityByIndex(i);
        if (!lpEntity || SkipsDynamicEntity(lpEntity, dwFlags))
            continue;
        CKyr_Level::EntityNode* lpNode = lpEntity->GetEntity();
        const CMath_Vector3 p = lpNode->GetVectorSpace()->kPosition;
        if (lpEntity->GetCreatureData()->GetHealth() != 0)
        {
            // Living creatures: a fixed 1 x 2 x 1 m box spares most mesh tests.
            CMath_AABB kBox;
            kBox.kMinimum = p - kBoxLow;
            kBox.kMaximum = p + kBoxHigh;
            const float d = CMath_System::DistanceToAABB(vOrigin, vDirection, kBox, nullptr);
            if (Accepts(kInfo, d))
            {
                SetEntityHit(kInfo, Kind_DynamicEntity, d, vOrigin, vDirection);
                kInfo.lpDynamicEntity = lpEntity;
                continue;
            }
        }
        const float d = MeshDistance(lpNode, vOrigin, vDirection);
        if (Accepts(kInfo, d))
        {
            SetEntityHit(kInfo, Kind_DynamicEntity, d, vOrigin, vDirection);
            kInfo.lpDynamicEntity = lpEntity;
        }
    }
}

void CKyr_World::_RaycastTerrain(const CMath_Vector3& vOrigin, const CMath_Vector3& vDirection, SRaycastInfo& kInfo)
{
    CKyr_TerrainHeights::SRaycastInfo kGround;
    kGround.fMaxDistance = kInfo.fMaxLength;
    if (kTerrainHeights.Raycast(vOrigin, vDirection, &kGround) != Res_Ok || !Accepts(kInfo, kGround.fDistance))
        return;
    // The entity pointers stay as the earlier passes left them.
    kInfo.fDistance = kGround.fDistance;
    kInfo.fMaxLength = kGround.fMaxDistance;
    kInfo.iKind = kGround.iType;
    kInfo.vNormal = kGround.kNormal;
    kInfo.vPoint = kGround.kPosition;
    kInfo.iCellX = kGround.iColumn;
    kInfo.iCellZ = kGround.iRow;
}
