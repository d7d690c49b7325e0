// CVegetationRenderer: one procedural plant of crossed quads in a vertex
// buffer, drawn with a material.
//
// - The plant: 6 rings of 20 blades; each blade is the quad A (-1, 0, 2),
//   B (-1, 0, 0), C (1, 0, 0), D (1, 0, 2) as the triangles (A, B, C) and
//   (A, C, D), placed by scale x rotation about X by 0.05 x rotation about Y
//   by a random angle x translation up; the rings shrink by 0.2 and rise by
//   0.1 each. 720 vertices, 240 triangles, normal (0, 1, 0), tangent
//   (1, 0, 0), binormal (0, 0, 1), texture coordinates A (0, 0), B (0, 1),
//   C (1, 1), D (1, 0) in both pairs. Each fill draws new random angles.
// - Render binds the material's textures 0-3 to "Texture0" ... "Texture3"
//   and sets each shader constant only when the shader has it; flag 0
//   leaves the device in wireframe fill.
// - Nothing in the plug-in creates one: it is a component for previews.
//
// Main thread, with the graphics system's device.
#pragma once

#include "core_graphics_system_object.h"
#include "core_graphics_vertexbuffer.h"
#include "core_math_vector.h"

class CGraphics_Camera;
class CGraphics_Material;

class CVegetationRenderer : public CGraphics_System_Object
{
public:
    enum { Rings = 6, BladesPerRing = 20, VerticesPerBlade = 6, BufferVertices = 800 };

    CVegetationRenderer();
    ~CVegetationRenderer() override;
    CVegetationRenderer(const CVegetationRenderer&) = delete;
    CVegetationRenderer& operator=(const CVegetationRenderer&) = delete;

    Result Create(CGraphics_System* lpSystem, unsigned long dwFirst, unsigned long dwSecond);
    Result FillVB();
    Result Invalidate();
    Result Restore();
    Result Destroy();
    Result Render(const CMath_Matrix4x4& kWorld, CGraphics_Camera* lpCamera, CGraphics_Material* lpMaterial,
                  unsigned long dwFlag);

    unsigned long GetNumTriangles() const { return dwTriangles; }
    CGraphics_VertexBuffer* GetVertexBuffer() { return &kVertexBuffer; }
    // Writes the plant at the vertex index (6 per blade); the index and the
    // triangle count grow.
    static void _AddVegetationToVB(void* lpVertices, unsigned long& dwVertex, unsigned long& dwTriangles);

private:
    CGraphics_VertexBuffer kVertexBuffer;
    unsigned long dwFirstSetting, dwSecondSetting;
    unsigned long dwTriangles;
};
