// The sprite renderer: everything drawn in screen space during a frame goes
// into one vertex list and an ordered command list, drawn by Render with one
// vertex-buffer upload.
//
// Screen positions are pixels, y downward, moved by -0.5 pixel and converted
// to clip coordinates with the system's ScreenToHomo; z is 0 unless said.
// Alpha arguments replace the colour's alpha byte by floor(alpha * 255)
// clamped to 0..255 (NaN gives 0). Primitives belong to the last command
// record (a plain record is made when the list is empty); a quad counts 2
// primitives, a line or a triangle 1. Every add returns Res_Error only when
// no record or vertex can be added.
#pragma once

#include <windows.h>
#include <d3d9.h>

#include "core_graphics_material.h"
#include "core_graphics_system_object.h"
#include "core_math_color.h"
#include "core_math_vector.h"
#include "core_templates.h"
#include "core_templates_matrix.h"

class CGraphics_Camera;
class CGraphics_Texture;
class CGraphics_VertexBuffer;

struct CORE_API SpriteVertex
{
    SpriteVertex() {}
    SpriteVertex(float fX, float fY, float fZ, unsigned long dwColor, float fU, float fV, float fU2, float fV2)
        : x(fX), y(fY), z(fZ), dwDiffuse(dwColor), u(fU), v(fV), u2(fU2), v2(fV2)
    {
    }
    SpriteVertex(float fX, float fY, float fZ, unsigned long dwColor, float fU, float fV)
        : x(fX), y(fY), z(fZ), dwDiffuse(dwColor), u(fU), v(fV)
    {
    }
    SpriteVertex(const CMath_Vector3& p, unsigned long dwColor, float fU, float fV)
        : x(p.x), y(p.y), z(p.z), dwDiffuse(dwColor), u(fU), v(fV)
    {
    }
    float x, y, z;
    DWORD dwDiffuse;
    float u, v;
    float u2, v2;
};

typedef Result (*SpriteCallback)(void* lpUserData, void* lpData);

struct CORE_API CGraphics_SRData
{
    CGraphics_SRData() {}
    ~CGraphics_SRData() {}
    void Reset()
    {
        dwKind = 0;
        dwValue = 0xFFFFFFFF;
        dReserved = -1;
        dwPrimitives = 0;
        lpTexture = nullptr;
        lpCallback = nullptr;
        lpUserData = nullptr;
        lpData = nullptr;
    }
    Result Remove() { return Res_Ok; }
    DWORD dwKind;
    DWORD dwValue;
    int dReserved;
    DWORD dwPrimitives;
    IDirect3DTexture9* lpTexture;
    SpriteCallback lpCallback;
    void* lpUserData;
    void* lpData;
};

class CORE_API CGraphics_SpriteRenderer : public CGraphics_System_Object
{
public:
    // Command kinds; the values each takes are listed beside them.
    enum RenderDataStates
    {
        RDS_Draw = 0,
        RDS_Texture = 1,        // stage 0 or 1
        RDS_BlendMode = 2,      // 1..5, see SetRenderState
        RDS_AlphaBlend = 3,     // 0 or 1
        RDS_AlphaTest = 4,      // 0 or 1
        RDS_AlphaRef = 5,       // 0..255
        RDS_Color = 6,          // packed ARGB, "diffuse_color"
        RDS_ZEnable = 7,        // 0 or 1
        RDS_ZWrite = 8,         // 0 or 1
        RDS_Cull = 9,           // 6 clockwise, 7 counter-clockwise, 8 none
        RDS_MagFilter = 10,     // 9 point, 10 linear
        RDS_MinFilter = 11,     // 9 point, 10 linear
        RDS_MipFilter = 12,     // 9 point, 10 linear
        RDS_BorderAddress = 13, // any
        RDS_ClampAddress = 14,  // any
        RDS_PrimitiveType = 15, // 11 line lists, 12 triangle lists
        RDS_BeginClip = 16,
        RDS_EndClip = 17,
        RDS_Callback = 18,
    };
    enum
    {
        ReservedVertices = 120000,
        StateCacheSize = 256,
        BoundTextures = 16,
    };

    CGraphics_SpriteRenderer();
    ~CGraphics_SpriteRenderer() override;
    CGraphics_SpriteRenderer(const CGraphics_SpriteRenderer&) = delete;
    CGraphics_SpriteRenderer& operator=(const CGraphics_SpriteRenderer&) = delete;

    // The vertex buffer and "shaders\material_spriterenderer.fx"; a material
    // that fails is logged and later Renders draw nothing. Always Res_Ok.
    Result Create(CGraphics_System* lpSystem);
    Result Destroy();
    Result Invalidate();
    Result Restore();
    // A new batch; the lists keep their memory. Res_Error without a system.
    Result Clear();
    // Draws the batch; nothing for an empty one. Always Res_Ok.
    Result Render();
    CGraphics_VertexBuffer* GetVB() const { return lpVB; }
    CGraphics_Material* GetMaterial() { return &kMaterial; }

    // Commands. A stage above 1 is refused (Res_Error).
    Result SetTexture(IDirect3DTexture9* lpTexture, DWORD dwStage);
    // Blend modes (kind 2): 1 alpha, 2 additive, 3..5 alpha with RenderMode
    // 1..3. Values a kind does not know change nothing at render time.
    Result SetRenderState(RenderDataStates eKind, DWORD dwValue);
    Result SetColor(const CMath_Color& kColor);
    // Nested rectangles replace the outer one rather than intersect it; an
    // EndClipRect that empties the stack clips to the whole view.
    Result BeginClipRect(const TRectangle<float>& kRect);
    Result EndClipRect();
    // Runs between the draws with the device state captured around it.
    Result Callback(SpriteCallback lpFunction, void* lpUserData, void* lpData);

    Result AddQuad(float x, float y, float w, float h);
    Result AddTexturedQuad(float x, float y, float w, float h, float u, float v, float du, float dv);
    Result AddTexturedAlphaQuad(float x, float y, float w, float h, float u, float v, float du, float dv, float a);
    Result AddTexturedAlphaQuad(float x, float y, float w, float h, float u, float v, float du, float dv, float a,
                                const CMath_Color& kColor);
    Result AddTexturedAlphaQuad(float x, float y, float w, float h, float u, float v, float du, float dv, float a,
                                const CMath_Color& kColor, int bFlipU, int bFlipV);
    Result AddTexturedAlphaQuad(float x, float y, float w, float h, float u, float v, float du, float dv, float u2,
                                float v2, float du2, float dv2, float a, const CMath_Color& kColor);
    // Around the centre (x, y); the half sizes are not used in the axis form.
    Result AddRotatedTexturedAlphaQuad(float x, float y, float hw, float hh, float u, float v, float du, float dv,
                                       float a, const CMath_Color& kColor, const CMath_Vector3& kAxisA,
                                       const CMath_Vector3& kAxisB);
    Result AddRotatedTexturedAlphaQuad(float x, float y, float hw, float hh, float u, float v, float du, float dv,
                                       float a, const CMath_Vector3& kAxisA, const CMath_Vector3& kAxisB);
    // Rotation in thousandths of a turn, taken modulo 1000.
    Result AddRotatedTexturedAlphaQuad(float x, float y, float hw, float hh, float u, float v, float du, float dv,
                                       float a, DWORD dwRotation, const CMath_Color& kColor);
    Result AddRotatedTexturedAlphaQuad(float x, float y, float hw, float hh, float u, float v, float du, float dv,
                                       float a, DWORD dwRotation);
    // The alpha replaces the colour's alpha unclamped; the integers are not
    // used. A zero-length beam is refused.
    Result AddTexturedBeam(const CMath_Vector2& kFrom, const CMath_Vector2& kTo, float w0, float w1, float u, float v,
                           float du, float dv, float a, const CMath_Color& kColor, int, int);
    Result AddLine(float x0, float y0, float x1, float y1, float a, const CMath_Color& kColor);
    // The colour's own alpha.
    Result AddTriangle(float x0, float y0, float x1, float y1, float x2, float y2, const CMath_Color& kColor);
    // Three appended vertices for the caller; valid until the next append.
    Result GetVertex(SpriteVertex** lpV0, SpriteVertex** lpV1, SpriteVertex** lpV2);
    // Positions already in clip coordinates; x and y of each texture vector.
    Result AddDepthQuad(const CMath_Vector3* lpPositions, const CMath_Vector3* lpUVs, float a, const CMath_Color& kColor);
    // A band from -> to facing the camera, through its view-projection.
    Result Add3DQuad(CGraphics_Camera* lpCamera, const CMath_Vector3& kFrom, const CMath_Vector3& kTo, float hw,
                     const CMath_Vector3* lpUVs, float a);
    Result Add3DQuad(CGraphics_Camera* lpCamera, const CMath_Vector3& kFrom, const CMath_Vector3& kTo, float hw);

    // Slices of a bitmap (source in texels); middles that stretch one texel
    // row or column are skipped when not positive. A null or zero-sized
    // texture appends nothing and gives Res_Error.
    Result RenderBitmap1x2(CGraphics_Texture* lpTexture, float x, float y, float w, float h, float sx, float sy,
                           float a, float sw, float top, float bottom);
    Result RenderBitmap1x2(CGraphics_Texture* lpTexture, float x, float y, float w, float h, float sx, float sy,
                           float a, float sw, float top, float bottom, const CMath_Color& kColor);
    Result RenderBitmap2x1(CGraphics_Texture* lpTexture, float x, float y, float w, float h, float sx, float sy,
                           float a, float left, float right, float sh);
    Result RenderBitmap2x1(CGraphics_Texture* lpTexture, float x, float y, float w, float h, float sx, float sy,
                           float a, float left, float right, float sh, const CMath_Color& kColor);
    Result RenderBitmap2x2(CGraphics_Texture* lpTexture, float x, float y, float w, float h, float sx, float sy,
                           float a, float left, float right, float top, float bottom);
    Result RenderBitmap2x2(CGraphics_Texture* lpTexture, float x, float y, float w, float h, float sx, float sy,
                           float a, float left, float right, float top, float bottom, const CMath_Color& kColor);

    // The recorded batch, for inspection.
    const TArray<CGraphics_SRData>& GetCommands() const { return kCommands; }
    const TArray<SpriteVertex>& GetVertices() const { return kVertices; }
    const TArray<TRectangle<float>>& GetClipSequence() const { return kClipSequence; }
    unsigned long GetClipStackDepth() const { return kClipStack.GetNumItems(); }
    // Draw calls the last Render gave the device.
    unsigned long GetLastDrawCalls() const { return dwLastDrawCalls; }

private:
    CGraphics_SRData* AddCommand(DWORD dwKind, DWORD dwValue);
    CGraphics_SRData* CurrentRecord();
    SpriteVertex* AddVertices(unsigned long n, DWORD dwPrimitives);
    void ToHomo(SpriteVertex& kV, float x, float y, float z);
    static DWORD PackAlpha(const CMath_Color& kColor, float a);
    void SetDeviceState(D3DRENDERSTATETYPE eState, DWORD dwValue);
    void SetClipPlane(float l, float t, float r, float b);
    void ApplyRecord(const CGraphics_SRData& kRecord, int& dClipIndex, int& bLines);
    int CachedState(D3DRENDERSTATETYPE eState, DWORD dwValue) const;
    int RecordChangesState(const CGraphics_SRData& kRecord, int bLines) const;
    void BindTexture(IDirect3DTexture9* lpTexture, DWORD dwStage);
    void RunCallback(const CGraphics_SRData& kRecord);

    CGraphics_Material kMaterial;
    CGraphics_VertexBuffer* lpVB;
    TArray<CGraphics_SRData> kCommands;
    TArray<SpriteVertex> kVertices;
    D3DXHANDLE hCameraMatrix, hDiffuseColor, hClipPlane, hTexture0, hTexture1, hRenderMode;
    TArray<TRectangle<float>> kClipSequence;
    TArray<TRectangle<float>> kClipStack;
    int dClipIndex;
    IDirect3DStateBlock9* lpStateBlock;
    DWORD dwStateCache[StateCacheSize];
    IDirect3DBaseTexture9* lpBound[BoundTextures];
    int dRenderMode;
    DWORD dwColorCache; // the diffuse colour the shader holds while drawing
    unsigned long dwLastDrawCalls;
};
