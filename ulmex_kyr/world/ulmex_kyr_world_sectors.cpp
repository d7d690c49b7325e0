// The window of active sectors around the world's focus.
#include "ulmex_kyr_world.h"

#include "core_system_init.h"

#include "ulmex_kyr_terrain.h"

#include <cmath>

void CKyr_World::GetSectorWindow(long long c, long long d, unsigned long n, unsigned long& dwFirst,
                                 unsigned long& dwEnd)
{
    const long long ln = static_cast<long long>(n);
    long long llFirst = c - d < ln - 1 ? c - d : ln - 1;
    long long llEnd = c + d + 1 < ln ? c + d + 1 : ln;
    dwFirst = static_cast<unsigned long>(llFirst > 0 ? llFirst : 0);
    dwEnd = static_cast<unsigned long>(llEnd > 1 ? llEnd : 1);
}

int CKyr_World::IsSectorActive(unsigned long dwColumn, unsigned long dwRow) const
{
    for (unsigned long i = 0; i < kActiveSectors.GetNumItems(); ++i)
    {
        const SActiveSector* lpEntry = kActiveSectors[i];
        if (lpEntry->dwColumn == dwColumn && lpEntry->dwRow == dwRow)
            return 1;
    }
    return 0;
}

Result CKyr_World::_ActivateSector(unsigned long dwColumn, unsigned long dwRow)
{
    kPlayerData.VisitSector(dwColumn, dwRow);
    kLevel.ActivateSector(dwColumn, dwRow);
    if (!gbEditor)
        _SpawnCreaturesInSector(static_cast<int>(dwColumn), static_cast<int>(dwRow));
    return Res_Ok;
}

Result CKyr_World::_DeactivateSector(unsigned long dwColumn, unsigned long dwRow)
{
    kLevel.DeactivateSector(dwColumn, dwRow);
    return Res_Ok;
}

Result CKyr_World::_DeactivateAllSectors()
{
    kLevel.DeactivateAllSectors();
    return Res_Ok;
}

Result CKyr_World::_ProcessSectors(const CMath_Vector3&, float, int& bChanged)
{
    bChanged = 0;
    return Res_Ok;
}
