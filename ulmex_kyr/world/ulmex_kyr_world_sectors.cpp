// The window of active sectors around the world's focus.
#include "ulmex_kyr_world.h"

#include "core_system_init.h"

#include "ulmex_kyr_terrain.h"

// Keeps the list of active sectors in step with a window around a position. _ProcessSectors works
// out the window, lets _LeaveSectorsOutside drop entries beyond it, then has _EnterSector add what
// is new; GetSectorWindow leaves the range rule to the level, with exclusive ends. kActiveSectors
// is the shared record, and changes to it set bChanged and zero dwLogicFrameUpdate.
void CKyr_World::GetSectorWindow(long long c, long long d, unsigned long n, unsigned long& dwFirst,
                                 unsigned long& dwEnd)
{
    CKyr_Level::GetWindowRange(c, d, n, dwFirst, dwEnd);
}

// A sector outside the window still counts as active while its grace time runs.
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
    // Creatures are spawned only after the level has activated the sector, and not at all in the
    // editor.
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
    // Leaves kActiveSectors untouched; until ResetActiveSectors empties it, _EnterSector would
    // take the old entries for active.
    kLevel.DeactivateAllSectors();
    return Res_Ok;
}

Result CKyr_World::_ProcessSectors(const CMath_Vector3& vPosition, float fStep, int& bChanged)
{
    bChanged = 0;
    const unsigned long dwAcross = kWorldInitData.GetNumSectorsPerMapWidth();
    const unsigned long dwDown = kWorldInitData.GetNumSectorsPerMapHeight();
    // An empty map has no window, and dwAcross - 1 below would wrap around.
    if (!dwAcross || !dwDown)
        return Res_Ok;
    const long long c = CKyr_Level::GetSectorCoordinate(vPosition.x, kWorldInitData.GetSectorFloatWidth());
    const long long r = CKyr_Level::GetSectorCoordinate(vPosition.z, kWorldInitData.GetSectorFloatHeight());
    const long long d = sc_dRenderingDistance;
    unsigned long c0, c1, r0, r1;
    GetSectorWindow(c, d, dwAcross, c0, c1);
    GetSectorWindow(r, d, dwDown, r0, r1);
    // Clamped to the map: on 16 columns, -2 becomes 0 and 20 becomes 15.
    iProcessedColumn = static_cast<int>(Min<long long>(Max<long long>(c, 0), dwAcross - 1));
    iProcessedRow = static_cast<int>(Min<long long>(Max<long long>(r, 0), dwDown - 1));
    _LeaveSectorsOutside(c0, c1, r0, r1, fStep, bChanged);
    for (unsigned long row = r0; row < r1; ++row)
        for (unsigned long column = c0; column < c1; ++column)
            if (_EnterSector(column, row, bChanged) != Res_Ok)
                return Res_Error;
    if (bChanged)
        dwLogicFrameUpdate = 0;
    return Res_Ok;
}

Result CKyr_World::_LeaveSectorsOutside(unsigned long c0, unsigned long c1, unsigned long r0, unsigned long r1,
                                        float fStep, int& bChanged)
{
    for (unsigned long i = 0; i < kActiveSectors.GetNumItems();)
    {
        SActiveSector* lpEntry = kActiveSectors[i];
        const bool bInside =
            lpEntry->dwColumn >= c0 && lpEntry->dwColumn < c1 && lpEntry->dwRow >= r0 && lpEntry->dwRow < r1;
        if (bInside)
        {
            ++i;
            continue;
        }
        // With 1.0 left and steps of 0.4, three passes outside use up the grace and the fourth
        // drops the sector.
        if (lpEntry->fGraceTime > 0.0f)
        {
            lpEntry->fGraceTime -= fStep;
            ++i;
            continue;
        }
        _DeactivateSector(lpEntry->dwColumn, lpEntry->dwRow);
        kActiveSectors.Delete(i); // the last entry moves here and is looked at next
        bChanged = 1;
    }
    return Res_Ok;
}

Result CKyr_World::_EnterSector(unsigned long dwColumn, unsigned long dwRow, int& bChanged)
{
    for (unsigned long i = 0; i < kActiveSectors.GetNumItems(); ++i)
    {
        SActiveSector* lpEntry = kActiveSectors[i];
        if (lpEntry->dwColumn != dwColumn || lpEntry->dwRow != dwRow)
            continue;
        // Once zeroed, the first pass outside the window drops the sector.
        if (lpEntry->fGraceTime > 0.01f)
        {
            lpEntry->fGraceTime = 0.0f; // seen again: no more grace
            dwLogicFrameUpdate = 0;
        }
        return Res_Ok;
    }
    SActiveSector* lpEntry = kActiveSectors.Add();
    if (!lpEntry)
        return Res_Error;
    lpEntry->dwColumn = dwColumn;
    lpEntry->dwRow = dwRow;
    lpEntry->fGraceTime = SectorGraceTime;
    bChanged = 1;
    // The entry is complete before this call, so IsSectorActive already answers 1 during spawning.
    _ActivateSector(dwColumn, dwRow);
    dwLogicFrameUpdate = 0;
    return Res_Ok;
}
