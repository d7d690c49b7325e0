// The sprite renderer: recording of commands and primitives, and the one draw
// of the batch.
#include <windows.h>
#include <cmath>
#include <cstring>
#include <d3dx9.h>

#include "core_graphics_spriterenderer.h"
#include "core_graphics_camera.h"
#include "core_graphics_log.h"
#include "core_graphics_system.h"
#include "core_graphics_texture.h"
#include "core_graphics_vertexbuffer.h"
#include "core_math_tables.h"
#include "core_system_memory.h"

namespace
{
const unsigned long SpriteDescription[] = {4, 0, 16, 17, 2, 5, 2, 6, 0, 0};
const CMath_Color White(1.0f, 1.0f, 1.0f, 1.0f);

} // namespace

CGraphics_SpriteRenderer::CGraphics_SpriteRenderer()
    : lpVB(nullptr), hCameraMatrix(nullptr), hDiffuseColor(nullptr), hClipPlane(nullptr), hTexture0(nullptr),
      hTexture1(nullptr), hRenderMode(nullptr), dClipIndex(-1), lpStateBlock(nullptr), lpBound{}, dRenderMode(0),
      dwColorCache(0xFFFFFFFF), dwLastDrawCalls(0)
{
    kCommands.SetGrowStep(128);
    kVertices.SetGrowStep(128);
    kClipSequence.SetGrowStep(128);
    kClipStack.SetGrowStep(128);
    if (kVertices.AddMultiple(ReservedVertices) == Res_Ok)
        kVertices.Reset();
    memset(dwStateCache, 0xFF, sizeof(dwStateCache));
    // The nothrow form gives null when memory runs out, so the methods here test lpVB before they
    // use it. A successful allocation is counted and, if there is a memory manager, registered;
    // the destructor undoes both.
    lpVB = new (std::nothrow) CGraphics_VertexBuffer;
    if (lpVB)
    {
        IncreaseMemoryCount();
        if (MM)
            MM->AddAllocation(lpVB, L"core_graphics_spriterenderer", sizeof(CGraphics_VertexBuffer), __LINE__, 1,
                              L"");
    }
}

CGraphics_SpriteRenderer::~CGraphics_SpriteRenderer()
{
    // Runs while lpVB still exists, because it also destroys what the buffer object holds.
    Destroy();
    if (lpVB)
    {
        if (MM)
            MM->RemoveAllocation(lpVB);
        DecreaseMemoryCount();
        delete lpVB;
        lpVB = nullptr;
    }
    kCommands.DeleteAll();
    kVertices.DeleteAll();
    kClipSequence.DeleteAll();
    kClipStack.DeleteAll();
}

// Gives Res_Ok even when the material fails, which is only logged. The buffer and the material
// both get the graphics system before their own Create.
Result CGraphics_SpriteRenderer::Create(CGraphics_System* lpSystem)
{
    SetGraphicsSystem(lpSystem);
    if (lpVB)
    {
        lpVB->SetGraphicsSystem(lpSystem);
        lpVB->Create(SpriteDescription, CGraphics_VertexBuffer::Kind_Dynamic, 100);
    }
    kMaterial.SetGraphicsSystem(lpSystem);
    kMaterial.SetName(L"shaders\\material_spriterenderer.fx");
    if (kMaterial.Create(0) != Res_Ok)
        GraphicsLog(Log_Error, L"CGraphics_SpriteRenderer::failed to create material");
    // The constants can be looked up only once the material has been created. The names must match
    // those in the shader file.
    hCameraMatrix = kMaterial.GetVSConstantByName("camera_matrix");
    hDiffuseColor = kMaterial.GetVSConstantByName("diffuse_color");
    hClipPlane = kMaterial.GetPSConstantByName("ClipPlane");
    hTexture0 = kMaterial.GetPSConstantByName("Texture0");
    hTexture1 = kMaterial.GetPSConstantByName("Texture1");
    hRenderMode = kMaterial.GetPSConstantByName("RenderMode");
    return Res_Ok;
}

Result CGraphics_SpriteRenderer::Destroy()
{
    Sys_Release(lpStateBlock);
    kMaterial.Destroy();
    if (lpVB)
        lpVB->Destroy();
    kClipSequence.DeleteAll();
    kClipStack.DeleteAll();
    return Res_Ok;
}

Result CGraphics_SpriteRenderer::Invalidate()
{
    // Direct3D 9 refuses to reset a device while a state block exists, so it goes together with
    // the buffer and the material. Restore itself does not make a new one.
    Sys_Release(lpStateBlock);
    kMaterial.Invalidate();
    if (lpVB)
        lpVB->Invalidate();
    return Res_Ok;
}

Result CGraphics_SpriteRenderer::Restore()
{
    kMaterial.Restore();
    if (lpVB)
        lpVB->Restore();
    return Res_Ok;
}

// Starts a new batch by emptying all four lists. It has to run before the first BeginClipRect,
// because it puts the rectangle at the bottom of the clip stack that the outermost EndClipRect
// returns to.
Result CGraphics_SpriteRenderer::Clear()
{
    if (!m_lpGraphicsSystem)
        return Res_Error;
    kCommands.Reset();
    kVertices.Reset();
    kClipSequence.Reset();
    kClipStack.Reset();
    TRectangle<float>* lpWhole = kClipStack.Add();
    // The view size is read at this moment, so a later change of size reaches the clip stack only
    // with the next Clear.
    if (lpWhole)
        *lpWhole = TRectangle<float>(0.0f, 0.0f, m_lpGraphicsSystem->GetViewWidth(),
                                     m_lpGraphicsSystem->GetViewHeight());
    return Res_Ok;
}

// ---------------------------------------------------------------------------
// Commands

CGraphics_SRData* CGraphics_SpriteRenderer::AddCommand(DWORD dwKind, DWORD dwValue)
{
    CGraphics_SRData* lpRecord = kCommands.Add();
    if (!lpRecord)
        return nullptr;
    lpRecord->Reset();
    lpRecord->dwKind = dwKind;
    lpRecord->dwValue = dwValue;
    lpRecord->dReserved = dwKind ? 0 : -1;
    return lpRecord;
}

// Primitives are counted on the last record, whatever its kind; a separate draw record is made
// only when the list is empty. After SetColor and two quads, the colour record itself carries 4
// primitives. A command therefore has to be recorded before the primitives it should affect.
CGraphics_SRData* CGraphics_SpriteRenderer::CurrentRecord()
{
    CGraphics_SRData* lpLast = kCommands.GetLast();
    return lpLast ? lpLast : AddCommand(RDS_Draw, 0xFFFFFFFF);
}

Result CGraphics_SpriteRenderer::SetTexture(IDirect3DTexture9* lpTexture, DWORD dwStage)
{
    // Only stages 0 and 1 exist, matching the two texture constants of the material. The stage
    // travels in the record's dwValue.
    if (dwStage > 1)
        return Res_Error;
    CGraphics_SRData* lpRecord = AddCommand(RDS_Texture, dwStage);
    if (!lpRecord)
        return Res_Error;
    // No reference is added here, so the caller has to keep the texture alive until the batch has
    // been drawn.
    lpRecord->lpTexture = lpTexture;
    return Res_Ok;
}

Result CGraphics_SpriteRenderer::SetRenderState(RenderDataStates eKind, DWORD dwValue)
{
    return AddCommand(eKind, dwValue) ? Res_Ok : Res_Error;
}

Result CGraphics_SpriteRenderer::SetColor(const CMath_Color& kColor)
{
    return AddCommand(RDS_Color, kColor.GetDword()) ? Res_Ok : Res_Error;
}

// The rectangle goes into two lists. The stack holds those still open, while the sequence holds
// one entry for each begin or end command, in recording order. With W as the whole view, Begin A,
// Begin B, End, End records A, B, A, W. An inner rectangle replaces the outer one and is not cut
// to it.
Result CGraphics_SpriteRenderer::BeginClipRect(const TRectangle<float>& kRect)
{
    if (!AddCommand(RDS_BeginClip, 0))
        return Res_Error;
    if (TRectangle<float>* p = kClipSequence.Add())
        *p = kRect;
    if (TRectangle<float>* p = kClipStack.Add())
        *p = kRect;
    return Res_Ok;
}

Result CGraphics_SpriteRenderer::EndClipRect()
{
    if (!AddCommand(RDS_EndClip, 0))
        return Res_Error;
    // Each call must match a BeginClipRect, since one too many would take away the whole-view
    // entry that Clear put at the bottom. What is left on top is the enclosing rectangle, which is
    // recorded as the one to apply next.
    kClipStack.DeleteLast();
    if (TRectangle<float>* lpTop = kClipStack.GetLast())
    {
        const TRectangle<float> kTop = *lpTop;
        if (TRectangle<float>* p = kClipSequence.Add())
            *p = kTop;
    }
    return Res_Ok;
}

// Only records the call; the function is not run here. The function and both data pointers must
// stay valid until the batch is drawn.
Result CGraphics_SpriteRenderer::Callback(SpriteCallback lpFunction, void* lpUserData, void* lpData)
{
    CGraphics_SRData* lpRecord = AddCommand(RDS_Callback, 0);
    if (!lpRecord)
        return Res_Error;
    lpRecord->lpCallback = lpFunction;
    lpRecord->lpUserData = lpUserData;
    lpRecord->lpData = lpData;
    return Res_Ok;
}

// ---------------------------------------------------------------------------
// Primitives

SpriteVertex* CGraphics_SpriteRenderer::AddVertices(unsigned long n, DWORD dwPrimitives)
{
    // The record is fetched before any vertex is added, so a failure here leaves the vertex list
    // unchanged.
    CGraphics_SRData* lpRecord = CurrentRecord();
    if (!lpRecord)
        return nullptr;
    // Kept as an index, not a pointer, because adding may move the array. For the same reason the
    // returned pointer holds only until the next vertices are added.
    const unsigned long dwFirst = kVertices.GetNumItems();
    if (kVertices.AddMultiple(n) != Res_Ok)
        return nullptr;
    // Counted only once the vertices exist, which keeps the records' primitive counts in step with
    // the vertex list.
    lpRecord->dwPrimitives += dwPrimitives;
    SpriteVertex* lpV = kVertices.GetData() + dwFirst;
    for (unsigned long i = 0; i < n; ++i)
    {
        // Many shapes never write the second texture coordinates, so they start at 0 here.
        lpV[i].u2 = lpV[i].v2 = 0.0f;
    }
    return lpV;
}

// Direct3D 9 puts pixel centres on whole coordinates, so moving by half a pixel lines texels up
// with pixels: x = 10 is converted as 9.5. Callers check the graphics system first, as it is used
// here without a test.
void CGraphics_SpriteRenderer::ToHomo(SpriteVertex& kV, float x, float y, float z)
{
    D3DXVECTOR3 kOut;
    m_lpGraphicsSystem->ScreenToHomo(kOut, x - 0.5f, y - 0.5f, z);
    kV.x = kOut.x;
    kV.y = kOut.y;
    kV.z = kOut.z;
}

// The alpha argument replaces the colour's own alpha. An alpha of 0.5 gives floor(127.5) = 127, so
// the top byte becomes 0x7F; 2.0 is held at 255 and -1.0 at 0.
DWORD CGraphics_SpriteRenderer::PackAlpha(const CMath_Color& kColor, float a)
{
    float f = std::floor(a * 255.0f);
    DWORD dwAlpha = 0;
    // False only for NaN, which leaves the alpha at 0. The limits are applied before the cast
    // because converting a float outside the DWORD range is undefined in C++.
    if (f == f)
        dwAlpha = f <= 0.0f ? 0 : (f >= 255.0f ? 255 : static_cast<DWORD>(f));
    return (kColor.GetDword() & 0x00FFFFFF) | (dwAlpha << 24);
}

Result CGraphics_SpriteRenderer::AddQuad(float x, float y, float w, float h)
{
    return AddTexturedAlphaQuad(x, y, w, h, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f, White, 0, 0);
}

Result CGraphics_SpriteRenderer::AddTexturedQuad(float x, float y, float w, float h, float u, float v, float du,
                                                 float dv)
{
    return AddTexturedAlphaQuad(x, y, w, h, u, v, du, dv, 1.0f, White, 0, 0);
}

Result CGraphics_SpriteRenderer::AddTexturedAlphaQuad(float x, float y, float w, float h, float u, float v, float du,
                                                      float dv, float a)
{
    return AddTexturedAlphaQuad(x, y, w, h, u, v, du, dv, a, White, 0, 0);
}

Result CGraphics_SpriteRenderer::AddTexturedAlphaQuad(float x, float y, float w, float h, float u, float v, float du,
                                                      float dv, float a, const CMath_Color& kColor)
{
    return AddTexturedAlphaQuad(x, y, w, h, u, v, du, dv, a, kColor, 0, 0);
}

// The plain quads all end up here. The arguments du and dv are extents, not end coordinates: u =
// 0.25 with du = 0.5 covers 0.25 to 0.75, and bFlipU runs it from 0.75 to 0.25 while the corners
// stay where they are.
Result CGraphics_SpriteRenderer::AddTexturedAlphaQuad(float x, float y, float w, float h, float u, float v, float du,
                                                      float dv, float a, const CMath_Color& kColor, int bFlipU,
                                                      int bFlipV)
{
    // Tested before AddVertices, so a refused quad leaves no unfilled vertices in the batch.
    if (!m_lpGraphicsSystem)
        return Res_Error;
    SpriteVertex* p = AddVertices(6, 2);
    if (!p)
        return Res_Error;
    const float u0 = bFlipU ? u + du : u, u1 = bFlipU ? u : u + du;
    const float v0 = bFlipV ? v + dv : v, v1 = bFlipV ? v : v + dv;
    const DWORD c = PackAlpha(kColor, a);
    // The two triangles share the diagonal from (x, y) to (x + w, y + h). The position and texture
    // tables list the corners in the same order and must be changed together.
    const float kX[6] = {x, x, x + w, x, x + w, x + w};
    const float kY[6] = {y, y + h, y + h, y, y + h, y};
    const float kU[6] = {u0, u0, u1, u0, u1, u1};
    const float kV[6] = {v0, v1, v1, v0, v1, v0};
    for (int i = 0; i < 6; ++i)
    {
        ToHomo(p[i], kX[i], kY[i], 0.0f);
        p[i].dwDiffuse = c;
        p[i].u = kU[i];
        p[i].v = kV[i];
    }
    return Res_Ok;
}

Result CGraphics_SpriteRenderer::AddTexturedAlphaQuad(float x, float y, float w, float h, float u, float v, float du,
                                                      float dv, float u2, float v2, float du2, float dv2, float a,
                                                      const CMath_Color& kColor)
{
    if (AddTexturedAlphaQuad(x, y, w, h, u, v, du, dv, a, kColor, 0, 0) != Res_Ok)
        return Res_Error;
    // The call above succeeded, so the last six vertices are its quad. Their corner order is the
    // one used there, and the second coordinates have to follow it.
    SpriteVertex* p = kVertices.GetData() + kVertices.GetNumItems() - 6;
    const float kU[6] = {u2, u2, u2 + du2, u2, u2 + du2, u2 + du2};
    const float kV[6] = {v2, v2 + dv2, v2 + dv2, v2, v2 + dv2, v2};
    for (int i = 0; i < 6; ++i)
    {
        p[i].u2 = kU[i];
        p[i].v2 = kV[i];
    }
    return Res_Ok;
}

// Here x and y are the centre, and kA and kB are the half axes, which alone decide the size and
// the angle. A centre of (100.5, 50.5) with kA = (10, 0, 0) and kB = (0, 5, 0) covers 90 to 110 by
// 45 to 55 after the half-pixel shift.
Result CGraphics_SpriteRenderer::AddRotatedTexturedAlphaQuad(float x, float y, float, float, float u, float v,
                                                             float du, float dv, float a, const CMath_Color& kColor,
                                                             const CMath_Vector3& kA, const CMath_Vector3& kB)
{
    if (!m_lpGraphicsSystem)
        return Res_Error;
    SpriteVertex* p = AddVertices(6, 2);
    if (!p)
        return Res_Error;
    const CMath_Vector3 c(x - 0.5f, y - 0.5f, 0.0f);
    const CMath_Vector3 kCorner[6] = {c - kA - kB, c - kA + kB, c + kA + kB, c - kA - kB, c + kA + kB, c + kA - kB};
    const float kU[6] = {u, u, u + du, u, u + du, u + du};
    const float kV[6] = {v, v + dv, v + dv, v, v + dv, v};
    const DWORD dwColor = PackAlpha(kColor, a);
    for (int i = 0; i < 6; ++i)
    {
        D3DXVECTOR3 kOut;
        m_lpGraphicsSystem->ScreenToHomo(kOut, kCorner[i].x, kCorner[i].y, kCorner[i].z);
        p[i] = SpriteVertex(kOut.x, kOut.y, kOut.z, dwColor, kU[i], kV[i], 0.0f, 0.0f);
    }
    return Res_Ok;
}

Result CGraphics_SpriteRenderer::AddRotatedTexturedAlphaQuad(float x, float y, float hw, float hh, float u, float v,
                                                             float du, float dv, float a, const CMath_Vector3& kA,
                                                             const CMath_Vector3& kB)
{
    return AddRotatedTexturedAlphaQuad(x, y, hw, hh, u, v, du, dv, a, White, kA, kB);
}

Result CGraphics_SpriteRenderer::AddRotatedTexturedAlphaQuad(float x, float y, float hw, float hh, float u, float v,
                                                             float du, float dv, float a, DWORD dwRotation,
                                                             const CMath_Color& kColor)
{
    // The tables have 1000 entries: whole turns are dropped.
    const DWORD i = dwRotation % 1000;
    // The angle counts thousandths of a turn, so 1250 becomes 250, a quarter turn. The axes (c, s)
    // and (-s, c) are perpendicular, so the quad keeps its shape: at 250 the first is about (0,
    // hw) and the second about (-hh, 0).
    const float s = Math_GetSin(i), c = Math_GetCos(i);
    return AddRotatedTexturedAlphaQuad(x, y, hw, hh, u, v, du, dv, a, kColor, CMath_Vector3(c * hw, s * hw, 0.0f),
                                       CMath_Vector3(-s * hh, c * hh, 0.0f));
}

Result CGraphics_SpriteRenderer::AddRotatedTexturedAlphaQuad(float x, float y, float hw, float hh, float u, float v,
                                                             float du, float dv, float a, DWORD dwRotation)
{
    return AddRotatedTexturedAlphaQuad(x, y, hw, hh, u, v, du, dv, a, dwRotation, White);
}

// Here w0 and w1 are half widths at the two ends, so a beam may taper; w0 = 4 makes the start 8
// wide. The texture's u runs along the beam and v across it.
Result CGraphics_SpriteRenderer::AddTexturedBeam(const CMath_Vector2& kFrom, const CMath_Vector2& kTo, float w0,
                                                 float w1, float u, float v, float du, float dv, float a,
                                                 const CMath_Color& kColor, int, int)
{
    const float dx = kTo.x - kFrom.x, dy = kTo.y - kFrom.y;
    const float fLength = std::sqrt(dx * dx + dy * dy);
    // Written as a negated test so that a NaN length is refused along with zero. Two equal points
    // have no direction, and the division below would fail on them.
    if (!m_lpGraphicsSystem || !(fLength > 0.0f))
        return Res_Error;
    SpriteVertex* p = AddVertices(6, 2);
    if (!p)
        return Res_Error;
    // The normal is the unit direction turned by a quarter: a beam along (1, 0) gets (0, 1), so
    // its width spreads in y.
    const float tx = dx / fLength, ty = dy / fLength, nx = -ty, ny = tx;
    const float fx = kFrom.x - 0.5f, fy = kFrom.y - 0.5f, ex = fx + tx * fLength, ey = fy + ty * fLength;
    const float kX[6] = {fx - nx * w0, fx + nx * w0, ex + nx * w1, fx - nx * w0, ex + nx * w1, ex - nx * w1};
    const float kY[6] = {fy - ny * w0, fy + ny * w0, ey + ny * w1, fy - ny * w0, ey + ny * w1, ey - ny * w1};
    const float kU[6] = {u, u, u + du, u, u + du, u + du};
    const float kV[6] = {v, v + dv, v + dv, v, v + dv, v};
    CMath_Color kBeam = kColor;
    // The argument replaces the colour's own alpha before packing.
    kBeam.a = a;
    const DWORD dwColor = kBeam.GetDword();
    for (int i = 0; i < 6; ++i)
    {
        D3DXVECTOR3 kOut;
        m_lpGraphicsSystem->ScreenToHomo(kOut, kX[i], kY[i], 0.0f);
        p[i] = SpriteVertex(kOut.x, kOut.y, kOut.z, dwColor, kU[i], kV[i], 0.0f, 0.0f);
    }
    return Res_Ok;
}

// A line is one primitive of two vertices, where a triangle has three. The record's count does not
// tell them apart, so lines need a record of their own, with no triangles under it.
Result CGraphics_SpriteRenderer::AddLine(float x0, float y0, float x1, float y1, float a, const CMath_Color& kColor)
{
    if (!m_lpGraphicsSystem)
        return Res_Error;
    SpriteVertex* p = AddVertices(2, 1);
    if (!p)
        return Res_Error;
    const DWORD c = PackAlpha(kColor, a);
    ToHomo(p[0], x0, y0, 0.0f);
    ToHomo(p[1], x1, y1, 0.0f);
    for (int i = 0; i < 2; ++i)
    {
        p[i].dwDiffuse = c;
        p[i].u = p[i].v = 0.0f;
    }
    return Res_Ok;
}

Result CGraphics_SpriteRenderer::AddTriangle(float x0, float y0, float x1, float y1, float x2, float y2,
                                             const CMath_Color& kColor)
{
    if (!m_lpGraphicsSystem)
        return Res_Error;
    SpriteVertex* p = AddVertices(3, 1);
    if (!p)
        return Res_Error;
    const float kX[3] = {x0, x1, x2}, kY[3] = {y0, y1, y2};
    for (int i = 0; i < 3; ++i)
    {
        ToHomo(p[i], kX[i], kY[i], 0.0f);
        // Has no separate alpha argument, so the colour's own alpha is used.
        p[i].dwDiffuse = kColor.GetDword();
        p[i].u = p[i].v = 0.0f;
    }
    return Res_Ok;
}

// Hands out the three vertices of a triangle that is already counted in the batch. The caller must
// fill in position, colour and first texture coordinates before adding anything else, as that may
// move the array. Positions are not converted here, so they must already be in the space that
// ToHomo produces.
Result CGraphics_SpriteRenderer::GetVertex(SpriteVertex** lpV0, SpriteVertex** lpV1, SpriteVertex** lpV2)
{
    if (!lpV0 || !lpV1 || !lpV2)
        return Res_Error;
    SpriteVertex* p = AddVertices(3, 1);
    if (!p)
        return Res_Error;
    *lpV0 = p;
    *lpV1 = p + 1;
    *lpV2 = p + 2;
    return Res_Ok;
}

// Takes positions as they are, with no screen conversion or half-pixel shift, and so needs no
// graphics system. The four corners must go round the quad in order, because the triangles are 0,
// 1, 2 and 0, 2, 3. Only x and y of each texture coordinate are read.
Result CGraphics_SpriteRenderer::AddDepthQuad(const CMath_Vector3* lpPositions, const CMath_Vector3* lpUVs, float a,
                                              const CMath_Color& kColor)
{
    if (!lpPositions || !lpUVs)
        return Res_Error;
    SpriteVertex* p = AddVertices(6, 2);
    if (!p)
        return Res_Error;
    const int kOrder[6] = {0, 1, 2, 0, 2, 3};
    const DWORD c = PackAlpha(kColor, a);
    for (int i = 0; i < 6; ++i)
    {
        const int k = kOrder[i];
        p[i] = SpriteVertex(lpPositions[k], c, lpUVs[k].x, lpUVs[k].y);
        p[i].u2 = p[i].v2 = 0.0f;
    }
    return Res_Ok;
}

Result CGraphics_SpriteRenderer::Add3DQuad(CGraphics_Camera* lpCamera, const CMath_Vector3& kFrom,
                                           const CMath_Vector3& kTo, float hw, const CMath_Vector3* lpUVs, float a)
{
    if (!lpCamera || !lpUVs)
        return Res_Error;
    // The side vector is perpendicular both to the segment and to the line from the camera to its
    // start, so the strip turns its flat side to the viewer. With the camera at the origin, a
    // segment along X starting at (0, 0, 5) and hw = 2, the edges lie at y = 2 and y = -2. A
    // segment pointing straight at the camera has no such perpendicular.
    const CMath_Vector3 s = NormalizedCrossProduct(kTo - kFrom, kFrom - lpCamera->GetPosition()) * hw;
    const CMath_Matrix4x4& m = lpCamera->GetCameraMatrix();
    // Goes round the strip, as AddDepthQuad expects; the caller's four texture coordinates must
    // follow the same order.
    const CMath_Vector3 kCorners[4] = {PushInMatrix(kFrom - s, m), PushInMatrix(kFrom + s, m),
                                       PushInMatrix(kTo + s, m), PushInMatrix(kTo - s, m)};
    return AddDepthQuad(kCorners, lpUVs, a, White);
}

Result CGraphics_SpriteRenderer::Add3DQuad(CGraphics_Camera* lpCamera, const CMath_Vector3& kFrom,
                                           const CMath_Vector3& kTo, float hw)
{
    // Runs u along the segment from kFrom to kTo and v across its width, in the corner order of
    // the overload above.
    const CMath_Vector3 kUVs[4] = {CMath_Vector3(0, 0, 0), CMath_Vector3(0, 1, 0), CMath_Vector3(1, 1, 0),
                                   CMath_Vector3(1, 0, 0)};
    return Add3DQuad(lpCamera, kFrom, kTo, hw, kUVs, 1.0f);
}
