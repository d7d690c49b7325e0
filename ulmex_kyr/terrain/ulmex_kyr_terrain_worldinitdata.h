// The size of a level's map and its sector grid, as the level folder's
// mapinfo.txt gives it, and the mix-in through which the parts of a world
// reach it.
//
// The map lies in the x-z plane with y up: columns grow with x along the map
// width, rows with z along the map height. The map covers x from 0 to the map
// width in metres and z from 0 to the map height in metres; sector (column c,
// row r) covers x from c x sector width in metres up to (c + 1) x sector
// width in metres, and z likewise. Squares are the cells of the height field;
// a sector is a block of sector width x sector height squares, and the
// squares that do not fill a whole sector at the far edges belong to none.
#pragma once

#include "ulmex_kyr_api.h"

#include "core_file_ioobject.h"
#include "core_math_vector.h"
#include "core_system_string.h"

class ULMEX_KYR_API CKyr_WorldInitData : public CFile_IOObject
{
public:
    CKyr_WorldInitData();
    CKyr_WorldInitData(const CKyr_WorldInitData& kOther) = default;
    CKyr_WorldInitData& operator=(const CKyr_WorldInitData& kOther) = default;
    ~CKyr_WorldInitData() override;

    // Reads the block of mapinfo.txt: every line is tested against the seven
    // keywords, any order, a repeat overwrites, other lines are skipped, up to
    // the closing "}" or the end. Load does not reset: a key the block lacks
    // keeps the value the object held before, and a value that does not scan
    // leaves its field; only the water material starts empty. The derived
    // fields are then computed from the values as they stand. A sector width,
    // sector height or lookup texels per square below 1, and a square size
    // that is not positive, are logged with their key and leave the fields
    // derived by dividing by them at 0 (no sectors, no lookup size); a
    // negative map width or height reads as 0. Calls Begin and End on the
    // callback when one is given. Res_Ok (also for a null parser, which reads
    // nothing).
    Result Load(CFile_Parser* lpParser, CFile_IOCallback* lpCallback) override;
    // "{", the seven keyword lines in the order of the file, "}"; the square
    // size with six decimals, an empty water material as "watermaterial: ".
    Result Save(CFile_Saver* lpSaver) override;

    // The sector that holds the position: floor of the position over the
    // sector size in metres, clamped to 0 ... count - 1, so positions off the
    // map give the nearest border sector (NaN counts as 0). Without sectors
    // (either count 0) the answer is (0, 0). Res_Ok.
    Result GetVectorInfo(const CMath_Vector3& kPosition, int& iColumn, int& iRow) const;
    // The sectors within iRadius sectors of (iColumn, iRow): first =
    // clamp(centre - radius, 0, count - 1), end = centre + radius + 1 clamped
    // to 1 ... count; the end indices are exclusive. Without sectors the box
    // is empty (all four 0). Res_Ok.
    Result GetSectorBoxIndices(int iColumn, int iRow, int iRadius, int& iFirstColumn, int& iFirstRow, int& iEndColumn,
                               int& iEndRow) const;
    // The same around the sector that holds the position.
    Result GetSectorBoxIndices(const CMath_Vector3& kPosition, int iRadius, int& iFirstColumn, int& iFirstRow,
                               int& iEndColumn, int& iEndRow) const;

    int GetLookupsPerSquare() const { return iLookupsPerSquare; }
    int GetLookupsPerSector() const { return iLookupsPerSector; }
    int GetMapWidth() const { return iMapWidth; }
    int GetMapHeight() const { return iMapHeight; }
    int GetSectorWidth() const { return iSectorWidth; }
    int GetSectorHeight() const { return iSectorHeight; }
    unsigned long GetNumSectorsPerMapWidth() const { return static_cast<unsigned long>(iNumSectorsPerMapWidth); }
    unsigned long GetNumSectorsPerMapHeight() const { return static_cast<unsigned long>(iNumSectorsPerMapHeight); }
    float GetLookupSizeInMeters() const { return fLookupSizeInMeters; }
    float GetSquareSize() const { return fSquareSize; }
    float GetSectorFloatWidth() const { return fSectorFloatWidth; }
    float GetSectorFloatHeight() const { return fSectorFloatHeight; }
    float GetMapFloatWidth() const { return fMapFloatWidth; }
    float GetMapFloatHeight() const { return fMapFloatHeight; }

    // Where the world's renderer keeps the origin it draws around; never in
    // the file, zero until the renderer sets it.
    const CMath_Vector3& GetRenderOrigin() const { return kRenderOrigin; }
    Result SetRenderOrigin(const CMath_Vector3& kOrigin)
    {
        kRenderOrigin = kOrigin;
        return Res_Ok;
    }

private:
    // The fields computed from the file's values; logs the unusable ones.
    void Derive();

    int iLookupsPerSquare;     // texels of a layer blend mask per square side
    int iLookupsPerSector;     // sector width x lookups per square
    float fLookupSizeInMeters; // square size / lookups per square
    int iMapWidth;             // in squares
    int iMapHeight;
    int iSectorWidth; // in squares
    int iSectorHeight;
    float fSquareSize;           // edge of a square in metres
    int iNumSectorsPerMapWidth;  // map width / sector width, integer division
    int iNumSectorsPerMapHeight; // map height / sector height
    float fSectorFloatWidth;     // in metres
    float fSectorFloatHeight;
    float fMapFloatWidth; // in metres
    float fMapFloatHeight;

public:
    // The material that draws water; empty when the file names none (the
    // world then takes its default).
    CSys_String strWaterMaterial;

private:
    CMath_Vector3 kRenderOrigin;
};

// Mix-in of everything that lives on a world's map: one pointer to the
// world's map description, which it never owns (null until set).
class CKyr_WorldInitObject
{
public:
    CKyr_WorldInitObject() : lpWorldInitData(nullptr) {}

    Result SetWorldInitData(CKyr_WorldInitData* lpData)
    {
        lpWorldInitData = lpData;
        return Res_Ok;
    }
    CKyr_WorldInitData* GetWorldInitData() const { return lpWorldInitData; }

protected:
    CKyr_WorldInitData* lpWorldInitData;
};
