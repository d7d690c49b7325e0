// The frames of ASE objects that the model, hierarchy and conversion
// imports share: an object's axes from its rotation, a pivot and axes taken
// into the parent's frame, and an object's mesh in such a frame.
#pragma once

#include "plugin_entity_dialogs_design.h"

#include "ulmex_tools_ase.h"

#include "core_graphics_mesh.h"

#include <vector>

// The identity frame with its axes turned by the node's rotation (axis in
// ASE axes, angle in radians); position 0.
inline CMath_VectorSpace AseNodeFrame(const CFileFormat_Ase::CASENode& kNode)
{
    const CMath_Matrix4x4 R = MatrixAxisRotate(CDialog_EntityDesign::MaxToVector(kNode.vRotAxis), kNode.fRotAngle);
    CMath_VectorSpace F;
    F.Reset();
    F.kRight = PushInMatrix(F.kRight, R);
    F.kUp = PushInMatrix(F.kUp, R);
    F.kFront = PushInMatrix(F.kFront, R);
    return F;
}

// Pivot p (engine units) and axes F expressed in the parent's frame: each
// axis by its components along the parent's axes, p as the offset from the
// parent's pivot.
inline void AseToParentFrame(CMath_Vector3& p, CMath_VectorSpace& F, const CFileFormat_Ase::CASENode& kParent)
{
    const CMath_VectorSpace P = AseNodeFrame(kParent);
    F.kRight = CDialog_EntityDesign::GlobalToLocal(F.kRight, P);
    F.kUp = CDialog_EntityDesign::GlobalToLocal(F.kUp, P);
    F.kFront = CDialog_EntityDesign::GlobalToLocal(F.kFront, P);
    p = CDialog_EntityDesign::GlobalToLocal(p - CDialog_EntityDesign::MaxUnitsToVector(kParent.vPos), P);
}

namespace aseimport
{
// The pivot and axes of a model's frame (in the parent's frame when there is one).
struct SPlacement
{
    CMath_Vector3 p;
    CMath_VectorSpace F;
};

// The faces of the object that enter a model: corners inside the vertex
// list and a texture face inside the texture vertices (faces past the end
// of the texture-face list take texture vertex 0).
std::vector<unsigned long> KeptFaces(const CFileFormat_Ase::CASEMesh& kMesh);

// Vertices (pivot-relative, in the frame), texture space (v flipped), the
// kept faces with their material ids and normal records in the frame; a
// mesh whose records do not cover its faces gets computed normals.
void FillMesh(CGraphics_Mesh& kMesh, const CFileFormat_Ase::CASEMesh& kSource, const std::vector<unsigned long>& kKept,
              const SPlacement& kAt);
} // namespace aseimport
