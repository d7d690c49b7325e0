// Unit shapes (boxes, wire boxes, quads, grids, circles, axes, cones, spheres,
// cylinders) in one static vertex buffer written once at Create, drawn with
// a whole transform and one flat colour.
//
// Draw with Begin, optionally SetTexture, any number of Render calls, End;
// nothing else may change the stream or the material in between.
#pragma once

#include <windows.h>
#include <d3d9.h>

#include "core_graphics_material.h"
#include "core_graphics_system_object.h"
#include "core_math_color.h"
#include "core_math_vector.h"
#include "core_templates_resourcemanager.h"

class CGraphics_Texture;
class CGraphics_VertexBuffer;

class CORE_API CGraphics_PrimitiveRenderer : public CGraphics_System_Object
{
public:
    struct PrimitiveVertex
    {
        float x, y, z;
        float u, v;
    };
    enum Primitive
    {
        Primitive_LineBox = 0,
        Primitive_Box = 1,
        Primitive_HorQuad = 2,
        Primitive_Grid = 3,
        Primitive_CircleXZ = 4,
        Primitive_CircleXY = 5,
        Primitive_CircleYZ = 6,
        Primitive_AxisX = 7,
        Primitive_AxisY = 8,
        Primitive_AxisZ = 9,
        Primitive_Cone = 10,
        Primitive_Sphere = 11,
        Primitive_Cylinder = 12,
        NumPrimitives = 13,
        BufferVertices = 6000,
        ShapeVertices = 2641,
    };

    CGraphics_PrimitiveRenderer();
    ~CGraphics_PrimitiveRenderer() override;
    CGraphics_PrimitiveRenderer(const CGraphics_PrimitiveRenderer&) = delete;
    CGraphics_PrimitiveRenderer& operator=(const CGraphics_PrimitiveRenderer&) = delete;

    // Writes every shape, creates "shaders\material_primitiverenderer.fx" and
    // asks for ">textures\white.tga". Always Res_Ok.
    Result Create(CGraphics_System* lpSystem);
    // The stream and the material; what the material's Begin gives, Res_Error
    // when the buffer cannot be set.
    Result Begin();
    Result End() { return Res_Ok; }
    Result SetTexture(IDirect3DTexture9* lpTexture);
    Result SetDefaultTexture();
    // The matrix is the shape's whole transform. Ids past 12 draw nothing;
    // wireframe applies to the solid shapes only and leaves the fill mode
    // solid afterwards. Always Res_Ok.
    Result Render(unsigned long dwId, const CMath_Matrix4x4& kMatrix, const CMath_Color& kColor, int bWireframe);
    Result Render(unsigned long dwId, const CMath_Matrix4x4& kMatrix, const CMath_Color& kColor)
    {
        return Render(dwId, kMatrix, kColor, 0);
    }
    Result Invalidate();
    Result Restore();
    Result Destroy();

    // The shape table as written into the buffer, and each shape's first
    // vertex.
    static void WriteShapes(PrimitiveVertex* lpVertices, unsigned long* lpFirst);
    unsigned long GetFirstVertex(unsigned long dwId) const { return dwId < NumPrimitives ? dwFirst[dwId] : 0; }
    CGraphics_Material* GetMaterial() { return &kMaterial; }

private:
    void BindTexture(IDirect3DTexture9* lpTexture);
    void DrawShape(IDirect3DDevice9* d, unsigned long dwId);
    void FindRegisters();
    void SetConstants(IDirect3DDevice9* d, const CMath_Matrix4x4& kMatrix, const CMath_Color& kColor);

    CGraphics_VertexBuffer* lpVB;
    CGraphics_Material kMaterial;
    TResourceManager<CGraphics_Texture>::THandleR kWhite;
    D3DXHANDLE hCameraMatrix, hDiffuseColor, hTexture0;
    unsigned long dwFirst[NumPrimitives];
    // Registers of the two constants (-1 when unknown: set through the
    // table) and whether the matrix is stored by columns.
    int dMatrixRegister, dColorRegister, bColumns;
};
