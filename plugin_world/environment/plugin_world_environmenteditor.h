// CKyr_EnvironmentEditor: the ambient tool's model, wired to the world's map
// description and environment before the world loads. This holds what the
// shell wires and what the map display asks (the lists and the per-sector
// ambient, region and zone, and the three map layers); the ambient and
// region tools add their editing.
//
// Main thread only. Not copyable.
#pragma once

#include "core_api.h"

class CGui_Bitmap;
class CKyr_Region;

class CKyr_Environment;
class CKyr_WorldInitData;

class CKyr_EnvironmentEditor
{
public:
    CKyr_EnvironmentEditor() = default;
    ~CKyr_EnvironmentEditor() = default;
    CKyr_EnvironmentEditor(const CKyr_EnvironmentEditor&) = delete;
    CKyr_EnvironmentEditor& operator=(const CKyr_EnvironmentEditor&) = delete;

    Result SetWorldInitData(CKyr_WorldInitData* lpData)
    {
        lpWorldInitData = lpData;
        return Res_Ok;
    }
    Result SetEnvironment(CKyr_Environment* lpNewEnvironment)
    {
        lpEnvironment = lpNewEnvironment;
        return Res_Ok;
    }
    CKyr_Environment* GetEnvironment() const { return lpEnvironment; }

    // The environment's ambients and regions (0 and null without one).
    unsigned long GetNumAmbients() const;
    unsigned long GetNumRegions() const;
    CKyr_Region* GetRegion(unsigned long dwIndex) const;
    // A sector's ambient, region or zone; a sector outside the map changes
    // nothing. 1.
    Result SetSectorAmbient(unsigned long x, unsigned long y, unsigned long dwAmbient);
    Result SetSectorRegion(unsigned long x, unsigned long y, unsigned long dwRegion);
    Result SetSectorZone(unsigned long x, unsigned long y, unsigned long dwZone);
    // The 32 x 32-sector window from (x0, y0) of the map display: each
    // sector a 16 x 16 cell (rows upward), coloured by its ambient (mode 0),
    // region (1) or zone (2); sectors outside the map black. 1.
    Result Environment_CreateBitmap(CGui_Bitmap* lpBitmap, unsigned long dwMode, unsigned long x0, unsigned long y0);

private:
    CKyr_WorldInitData* lpWorldInitData = nullptr;
    CKyr_Environment* lpEnvironment = nullptr;
};
