// CKyr_AIGrid: the positions of a level's dynamic entities in square cells
// on the ground plane, rebuilt once per AI pass, so that the searches of the
// pass (targets, separation, nearest and optimal targets, area queries)
// look only at the entities near a point instead of the whole list.
//
// A query gives list indices in ascending order: every entity whose cell
// lies within the radius plus a slack of the point at the time of the build,
// every entity without a finite position, and every entity listed after the
// build. The caller tests the exact distance on the current positions, so a
// search through the grid finds what a walk over the whole list finds, in
// the same order, as long as no entity moved further than the slack since
// the build (the AI pass moves entities only by their controllers' steps).
// Cells are at least 8 m; a spread of more than 511 cells gets larger ones.
#pragma once

#include "ulmex_kyr_api.h"

#include "core_math_vector.h"

#include <vector>

class CKyr_Level;

class ULMEX_KYR_API CKyr_AIGrid
{
public:
    static constexpr float CellSize = 8.0f;
    static constexpr float Slack = 2.0f;
    enum
    {
        MaxCellsAcross = 512
    };

    CKyr_AIGrid();

    // Every dynamic entity of the level at its engine entity's position
    // (entities without one are left out: no search takes them).
    void Build(CKyr_Level& kLevel);
    // Forgets the build: every query then gives the whole list.
    void Clear();
    int IsBuilt() const { return bBuilt; }

    // The candidates of the level near p within fRadius (see above) into
    // kOut, ascending; the whole list for a point or radius that is not
    // finite, without a build or for another level than the built one.
    void Query(CKyr_Level& kLevel, const CMath_Vector3& p, float fRadius, std::vector<unsigned long>& kOut) const;

private:
    static void AllIndices(CKyr_Level& kLevel, std::vector<unsigned long>& kOut);

    CKyr_Level* lpLevel;
    int bBuilt;
    unsigned long dwNumListed; // entities listed at the build
    float fMinX, fMinZ, fCell;
    unsigned long dwAcross, dwDown;
    std::vector<unsigned long> kCellStart; // dwAcross x dwDown + 1 offsets into kIndices
    std::vector<unsigned long> kIndices;   // list indices, by cell, ascending within a cell
    std::vector<unsigned long> kUnplaced;  // entities without a finite position
    std::vector<unsigned long> kScratch;
};
