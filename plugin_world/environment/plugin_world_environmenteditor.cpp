// The environment editor's sector table and its map layers.
#include "plugin_world_environmenteditor.h"

#include "core_gui_bitmap.h"
#include "plugin_world_mapcells.h"
#include "ulmex_kyr_environment.h"
#include "ulmex_kyr_environment_region.h"

// Passes counts, region lookups and sector edits on to lpEnvironment, and draws the sector values
// as coloured cells. Without an environment the counts are 0, a region is null and the setters
// change nothing but still return Res_Ok. The setters write the same sector fields that
// Environment_CreateBitmap reads, so an edit shows once the bitmap is filled again.
unsigned long CKyr_EnvironmentEditor::GetNumAmbients() const
{
    return lpEnvironment ? lpEnvironment->GetNumAmbients() : 0;
}

unsigned long CKyr_EnvironmentEditor::GetNumRegions() const
{
    return lpEnvironment ? lpEnvironment->GetNumRegions() : 0;
}

CKyr_Region* CKyr_EnvironmentEditor::GetRegion(unsigned long dwIndex) const
{
    return lpEnvironment ? lpEnvironment->GetRegion(dwIndex) : nullptr;
}

// A missing sector is ignored, and the caller cannot tell this from the result. The value is
// stored without a check against GetNumAmbients.
Result CKyr_EnvironmentEditor::SetSectorAmbient(unsigned long x, unsigned long y, unsigned long dwAmbient)
{
    if (CKyr_Environment::CSector* s = lpEnvironment ? lpEnvironment->GetSector(int(x), int(y)) : nullptr)
        s->dwAmbient = dwAmbient;
    return Res_Ok;
}

Result CKyr_EnvironmentEditor::SetSectorRegion(unsigned long x, unsigned long y, unsigned long dwRegion)
{
    if (CKyr_Environment::CSector* s = lpEnvironment ? lpEnvironment->GetSector(int(x), int(y)) : nullptr)
        s->dwRegion = dwRegion;
    return Res_Ok;
}

Result CKyr_EnvironmentEditor::SetSectorZone(unsigned long x, unsigned long y, unsigned long dwZone)
{
    if (CKyr_Environment::CSector* s = lpEnvironment ? lpEnvironment->GetSector(int(x), int(y)) : nullptr)
        s->dwZone = dwZone;
    return Res_Ok;
}

Result CKyr_EnvironmentEditor::Environment_CreateBitmap(CGui_Bitmap* lpBitmap, unsigned long dwMode, unsigned long x0,
                                                        unsigned long y0)
{
    return mapcells::FillSectorCells(lpBitmap, x0, y0, [&](unsigned long x, unsigned long y) -> unsigned long {
        CKyr_Environment::CSector* s = lpEnvironment ? lpEnvironment->GetSector(int(x), int(y)) : nullptr;
        // Black marks a missing sector; IndexColour sets 0x404040 in its results, so an existing
        // sector is never black.
        if (!s)
            return 0;
        // Mode 0 shows ambients, 1 regions, and any other value zones.
        const unsigned long v = dwMode == 0 ? s->dwAmbient : dwMode == 1 ? s->dwRegion : s->dwZone;
        return mapcells::IndexColour(v);
    });
}
