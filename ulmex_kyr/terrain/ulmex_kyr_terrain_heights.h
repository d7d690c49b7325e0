// The ground of a level: the height at every corner of every square of the
// map, the normal there, and the two questions the game asks of it (how high
// is the ground here, where does this ray meet it). Stored in the level
// folder as level.terrain_height.
//
// Grid point (column x, row z) sits at (x x square size, z x square size);
// the grid has (map width + 1) x (map height + 1) points. Each square is
// split along the diagonal from its corner (x + 1, z) to (x, z + 1). The
// file holds the heights as raw little-endian 32-bit floats, row 0 first,
// each row from column 0; no header, no byte-order mark, no line ends.
//
// The queries take their bounds from the matrices themselves (map width =
// columns - 1) and the square size from the map description: they never read
// outside the grid, also when the description was loaded anew after Create.
// A grid without a square (fewer than 2 points a side, no description, or a
// square size that is not positive) answers every query with type 0 and
// reads nothing. The world holds the only heights object: it is not
// copyable.
#pragma once

#include "ulmex_kyr_api.h"

#include "core_file_ioobject.h"
#include "core_math_vector.h"
#include "core_templates.h"
#include "ulmex_kyr_terrain_worldinitdata.h"

class ULMEX_KYR_API CKyr_TerrainHeights : public CFile_IOObject, public CKyr_WorldInitObject
{
public:
    // Largest grid Create makes, in points a side (4096 squares).
    enum
    {
        MaxPointsPerSide = 4097
    };

    // The answer of both queries.
    struct SRaycastInfo
    {
        enum
        {
            Type_None = 0,     // nothing found
            Type_LeftMinX = 1, // the ray leaves the map through x = 0
            Type_LeftMinZ = 2, // through z = 0
            Type_LeftMaxX = 3, // through x = map width
            Type_LeftMaxZ = 4, // through z = map height
            Type_Ground = 5,   // the ground was hit, or the height found
        };

        float fDistance = -1.0f;    // ray parameter of the point (raycast); -1 when nothing was found
        float fMaxDistance = -1.0f; // raycast input: 0 or more stops at a square border at or beyond it
        int iType = Type_None;
        CMath_Vector3 kNormal = CMath_Vector3(0.0f, 0.0f, 0.0f);
        CMath_Vector3 kPosition = CMath_Vector3(0.0f, 0.0f, 0.0f);
        int iColumn = -1; // square of the point (raycast); for types 1 to 4 the last square inside
        int iRow = -1;
    };

    CKyr_TerrainHeights() {}
    CKyr_TerrainHeights(const CKyr_TerrainHeights&) = delete;
    CKyr_TerrainHeights& operator=(const CKyr_TerrainHeights&) = delete;
    ~CKyr_TerrainHeights() override;

    // Destroys what it held, keeps the description and makes both matrices
    // (map width + 1) x (map height + 1), every height 0. Res_Error, with a
    // log line and empty matrices, without a description, for a grid above
    // MaxPointsPerSide a side, or when the memory cannot be had.
    Result Create(CKyr_WorldInitData* lpInitData);
    Result Destroy();

    // Reads the heights from the parser's position on, row after row; a
    // short file leaves the rest as they were, bytes beyond the grid are
    // ignored. Then the normals of the whole grid. Res_Error only for a null
    // parser.
    Result Load(CFile_Parser* lpParser, CFile_IOCallback* lpCallback) override;
    // Every height as 4 raw bytes in file order, through WriteBinary only;
    // nothing for an empty grid. Res_Error when the saver refused the bytes.
    Result Save(CFile_Saver* lpSaver) override;
    // LoadFromFile (packages first, then the disk; Res_Error when the file
    // cannot be read) and SaveToFile (replaces the file only after a complete
    // save) come from CFile_IOObject.

    // Recomputes the normals of the columns first <= x < end and rows
    // first <= z < end (cut to the grid): with s the square size and a
    // missing neighbour replaced by the point itself,
    // normalize(((h(x-1,z) - h(x+1,z)) s, 4 s s, (h(x,z-1) - h(x,z+1)) s)).
    Result CalculateNormals(unsigned long dwFirstColumn, unsigned long dwFirstRow, unsigned long dwEndColumn,
                            unsigned long dwEndRow);

    // The ground under the position: x and z clamped to the map (NaN counts
    // as 0), the height interpolated on the triangle that holds the point.
    // The record gets type 5 and the position (query x, height, query z),
    // the query's own x and z kept also off the map; distance, normal, column
    // and row are left as they were. Res_Error for a null record, else Res_Ok
    // (type 0 on a grid without a square).
    Result GetHeightAtPosition(const CMath_Vector3& kPosition, SRaycastInfo* lpInfo) const;
    // Walks the squares along origin + t x direction (t in units of the
    // direction) and tests both triangles of each, one-sided: rays from
    // below the ground pass through. An origin off the map starts where the
    // ray enters the box (0, -100, 0) - (map width, 100, map height) in
    // metres; Res_Error, with the record untouched, when it misses the box.
    // Otherwise the record is reset (column = row = -1, distance -1, type 0)
    // and gets type 5 with the hit, or 1 to 4 with the border the ray leaves
    // through (its inward normal, the last square inside), or stays type 0
    // when the walk stops (the record's maximum distance reached, the ray
    // moving only vertically). Res_Error for a null record.
    Result Raycast(const CMath_Vector3& kOrigin, const CMath_Vector3& kDirection, SRaycastInfo* lpInfo) const;

    // The matrices themselves: the editor changes heights in place (and then
    // recomputes the normals of the touched rectangle); the sectors read
    // both to build their meshes.
    TMatrix<float>& GetHeight() { return kHeights; }
    const TMatrix<float>& GetHeight() const { return kHeights; }
    TMatrix<CMath_Vector3>& GetNormal() { return kNormals; }
    const TMatrix<CMath_Vector3>& GetNormal() const { return kNormals; }

private:
    struct SGrid;
    int GetGrid(SGrid& kGrid) const;

    TMatrix<float> kHeights;
    TMatrix<CMath_Vector3> kNormals;
};
