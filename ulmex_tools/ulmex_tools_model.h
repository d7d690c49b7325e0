// Engine models from scene documents: ASE scenes (CreateModelFromASE and the
// converter's variant of it) and DirectX text meshes.
//
// Conventions:
// - "Converted" vectors trade their second and third components: (x, y, z)
//   of the scene becomes (x, z, y) of the engine. Positions are then
//   multiplied by the scale; normals and directions are not scaled.
// - Texture coordinates of ASE scenes get v replaced by 1 - v (UVs and
//   mapping channels; vertex colours are copied as they are).
// - The document is only read; everything appended to the model is owned by
//   the model. Elements whose list cannot grow are left out and the building
//   goes on.
// - Face corners are checked before they enter a mesh: a face whose corners
//   lie outside the vertex list, or whose texture face lies outside the UV
//   list, is dropped together with its texture face and normal record, and a
//   texture-face list shorter than the face list is padded with faces on
//   UV 0; one log line per mesh gives the counts. So every mesh built here
//   passes CGraphics_Mesh::Validate as far as faces and UV faces go.
#pragma once

#include "ulmex_tools_api.h"

class CFileFormat_Ase;
class CFileFormat_X;
class CGraphics_Model;

// The switches of the converter's variant of ASE model building.
struct SAseModelOptions
{
    float fScale;
    // Meshes with faces but no normal records get one per face, filled by
    // CGraphics_Mesh::CalculateVertexAndPolyNormals, before their tangents.
    int bComputeMissingNormals;
    // Console progress: "." per geometry object and "]" after the last, the
    // UV warnings, and "Converting %s" (with the log line) with lpFileName.
    int bConsole;
    const wchar_t* lpFileName;
};

// Every geometry object becomes one mesh, material ids are renumbered by rank
// over the whole model with one "unknown" slot per id (at least one), point
// and tape helpers become position and axis gizmos. Res_Ok.
ULMEX_TOOLS_API Result CreateModelFromASE(CGraphics_Model& kModel, CFileFormat_Ase& kScene, float fScale);
ULMEX_TOOLS_API Result CreateModelFromASE(CGraphics_Model& kModel, CFileFormat_Ase& kScene,
                                          const SAseModelOptions& kOptions);

// One mesh per DirectX mesh: positions and texture coordinates unchanged,
// polygons fanned into triangles (i0, ik-1, ik) with material 0, one UV face
// per triangle on the same indices, tangents. Polygons with a corner past the
// vertices were already dropped by the reader. With bConsole a "." per mesh.
// No material list, no gizmos. Res_Ok.
ULMEX_TOOLS_API Result CreateModelFromX(CGraphics_Model& kModel, CFileFormat_X& kMeshes, int bConsole);
