// 3D line segments collected during a frame and drawn in one line-list draw
// with one transform and one colour. Each user owns its own line renderer.
#pragma once

#include <windows.h>
#include <d3d9.h>

#include "core_graphics_material.h"
#include "core_graphics_system_object.h"
#include "core_graphics_vertexbuffer.h"
#include "core_math_color.h"
#include "core_math_vector.h"
#include "core_templates.h"
#include "core_templates_resourcemanager.h"

class CGraphics_Texture;

class CORE_API CGraphics_LineRenderer : public CGraphics_System_Object
{
public:
    struct PrimitiveVertex
    {
        float x, y, z;
        float u, v;
    };
    enum
    {
        MaxVertices = 40000,
        // A line is refused once this many vertices are queued.
        RefuseAt = 39998,
    };

    CGraphics_LineRenderer();
    ~CGraphics_LineRenderer() override;
    CGraphics_LineRenderer(const CGraphics_LineRenderer&) = delete;
    CGraphics_LineRenderer& operator=(const CGraphics_LineRenderer&) = delete;

    // The queue, the dynamic buffer, "shaders\material_primitiverenderer.fx"
    // and ">textures\white.tga". Always Res_Ok.
    Result Create(CGraphics_System* lpSystem);
    // 0 without adding once RefuseAt vertices are queued (19,999 lines).
    Result AddLine(const CMath_Vector3& a, const CMath_Vector3& b);
    // Draws and empties the queue (also when drawing fails); fewer than two
    // vertices or no system leave the queue alone. Always Res_Ok.
    Result Render(const CMath_Matrix4x4& kMatrix, const CMath_Color& kColor);
    Result Invalidate();
    Result Restore();
    Result Destroy();
    unsigned long GetNumQueuedVertices() const { return kVertices.GetNumItems(); }

private:
    TArray<PrimitiveVertex> kVertices;
    CGraphics_VertexBuffer kVB;
    CGraphics_Material kMaterial;
    TResourceManager<CGraphics_Texture>::THandleR kWhite;
    D3DXHANDLE hCameraMatrix, hDiffuseColor, hTexture0;
};
