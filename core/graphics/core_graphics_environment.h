// A textured sky box around the camera from six images. Drawn first, before
// the scene: it writes no depth.
#pragma once

#include <windows.h>
#include <d3d9.h>

#include "core_graphics_material.h"
#include "core_graphics_system_object.h"
#include "core_graphics_texture.h"
#include "core_graphics_vertexbuffer.h"
#include "core_math_vector.h"

class CGraphics_Camera;

class CORE_API CGraphics_Environment : public CGraphics_System_Object
{
public:
    enum
    {
        Face_Left = 0,
        Face_Front,
        Face_Right,
        Face_Back,
        Face_Up,
        Face_Down,
        NumFaces,
        MaxBaseName = 260,
    };
    struct EnvironmentVertex
    {
        float x, y, z;
        float u, v;
    };

    CGraphics_Environment();
    ~CGraphics_Environment() override;
    CGraphics_Environment(const CGraphics_Environment&) = delete;
    CGraphics_Environment& operator=(const CGraphics_Environment&) = delete;

    // The box, the textures "<base>_left.tga" ... "<base>_down.tga" and
    // "shaders\material_environment.fx". A missing texture leaves its face
    // undrawn; a null base name or one over 260 characters is refused with
    // a log line (Res_Error).
    Result Create(CGraphics_System* lpSystem, const char* lpBaseName);
    // Res_Error without a system or when the buffer cannot be set. Leaves
    // culling and depth writes off.
    Result Render(const CMath_Matrix4x4& kMatrix);
    // Centred on the eye: a translation to its position, then its
    // view-projection.
    Result Render(CGraphics_Camera* lpCamera);
    Result Invalidate();
    Result Restore();
    Result Destroy();

    CGraphics_Texture* GetTexture(int dFace) { return dFace >= 0 && dFace < NumFaces ? &kTextures[dFace] : nullptr; }
    static void WriteBox(EnvironmentVertex* lpVertices);

private:
    void FillBuffer();

    CGraphics_VertexBuffer kVB;
    CGraphics_Material kMaterial;
    CGraphics_Texture kTextures[NumFaces];
    D3DXHANDLE hCameraMatrix, hDiffuseColor, hTexture0;
};
