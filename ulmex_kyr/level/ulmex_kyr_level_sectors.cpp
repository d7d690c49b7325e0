// Sectors: activation, deactivation, eviction and the keep-alive caches.
#include "ulmex_kyr_level.h"

Result CKyr_Level::_EvictSector(unsigned long dwColumn, unsigned long dwRow)
{
    CKyrLevel_Sector* lpSector = kSectors.GetData(dwColumn, dwRow);
    if (!lpSector || !lpSector->lpEntities)
        return Res_Ok;
    for (EntityNode* lpRoot = lpSector->lpEntities; lpRoot; lpRoot = lpRoot->lpNext)
    {
        CKyr_Entity* lpInstance = static_cast<CKyr_Entity*>(lpRoot->GetUserData());
        if (lpInstance)
            lpInstance->lpEntity = nullptr; // the tree goes now
    }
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

Result CKyr_Level::ActivateSector(unsigned long, unsigned long) { return Res_Ok; }
Result CKyr_Level::DeactivateSector(unsigned long, unsigned long) { return Res_Ok; }
Result CKyr_Level::DeactivateAllSectors() { return Res_Ok; }
