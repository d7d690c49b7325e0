// Physics meshes of imported models: the corner weld that gathers every
// geometry of a model into one vertex list, and where the cooking library
// comes from (the physics library's, or one a test puts in its place).
//
// Welding: a corner joins the first vertex of the list (lowest index) that
// lies closer than 0.001 on each of the three axes; a corner near none is
// appended. The vertices are found through a grid of cells a little over
// 0.002 wide, so at most the 8 cells around a corner are searched, which
// gives the same answer as a search from the start of the list. Corners that
// are not finite never join and are never joined.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "physics_sdk.h"

#include "core_math_vector.h"

class CPhysicsWeld
{
public:
    // Room for about dwExpected vertices (the table grows past it).
    explicit CPhysicsWeld(size_t dwExpected);
    // The index of the corner's vertex, appended when none is near.
    NxU32 Add(const CMath_Vector3& q);
    const std::vector<CMath_Vector3>& GetVertices() const { return kVertices; }

private:
    struct SSlot
    {
        uint64_t qwKey;
        NxU32 dwHead; // last vertex of the cell; 0xFFFFFFFF: empty slot
    };
    static bool Near(const CMath_Vector3& a, const CMath_Vector3& b);
    SSlot* Find(uint64_t qwKey);
    void Grow();

    std::vector<CMath_Vector3> kVertices;
    std::vector<NxU32> kNext; // per vertex: the previous vertex of its cell
    std::vector<SSlot> kSlots;
    size_t dwUsed;
};

// Where ExportPhysicsMesh gets its cooking library; null puts the physics
// library's (Physics_GetCookingLib) back.
typedef NxCookingInterface* (*PFN_EntityCookingLib)(NxU32 dwVersion);
void SetEntityCookingLib(PFN_EntityCookingLib lpGet);
