// The sprite renderer's bitmap slices and the draw of the recorded batch.
#include <windows.h>
#include <cstring>
#include <d3dx9.h>

#include "core_graphics_spriterenderer.h"
#include "core_graphics_system.h"
#include "core_graphics_texture.h"
#include "core_graphics_vertexbuffer.h"
#include "core_system_scoped.h"

namespace
{
// Slices bitmaps into textured quads and replays the recorded batch on the Direct3D 9 device. The
// slice methods record a texture command and then their quads, so those primitives attach to that
// texture. Render copies the vertex list to the vertex buffer and walks the commands in order:
// RecordChangesState decides whether a record matters, ApplyRecord carries it out, and
// neighbouring draws under equal state go out as one call. Both methods rely on the same caches of
// render states, textures, colour and render mode, which Render resets before drawing, so a cached
// state must not be changed on the device behind them.
const CMath_Color White(1.0f, 1.0f, 1.0f, 1.0f);

// Texel sizes of a usable texture; 0 for a null or empty one.
int TexelSize(CGraphics_Texture* lpTexture, float& fTexelU, float& fTexelV)
{
    if (!lpTexture || !lpTexture->GetWidth() || !lpTexture->GetHeight())
        return 0;
    fTexelU = 1.0f / static_cast<float>(lpTexture->GetWidth());
    fTexelV = 1.0f / static_cast<float>(lpTexture->GetHeight());
    return 1;
}

// The blend modes 1 ... 5: the shader's render mode and the blend factors.
const struct
{
    // Indexed by mode minus 1: mode 3 reads entry 2, which gives render mode 1 with ordinary alpha
    // factors. Callers check the range 1..5 first.
    int dRenderMode;
    DWORD dwSource, dwDest;
} kBlend[5] = {{0, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA}, {0, D3DBLEND_ONE, D3DBLEND_ONE},
               {1, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA}, {2, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA},
               {3, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA}};

D3DRENDERSTATETYPE DeviceStateOf(DWORD dwKind)
{
    switch (dwKind)
    {
    case CGraphics_SpriteRenderer::RDS_AlphaBlend: return D3DRS_ALPHABLENDENABLE;
    case CGraphics_SpriteRenderer::RDS_AlphaTest: return D3DRS_ALPHATESTENABLE;
    case CGraphics_SpriteRenderer::RDS_AlphaRef: return D3DRS_ALPHAREF;
    case CGraphics_SpriteRenderer::RDS_ZEnable: return D3DRS_ZENABLE;
    case CGraphics_SpriteRenderer::RDS_ZWrite: return D3DRS_ZWRITEENABLE;
    // This value lies far beyond StateCacheSize, so it would never count as cached. The callers
    // pass only the five kinds listed above.
    default: return D3DRS_FORCE_DWORD;
    }
}

// Any value other than 6 or 7 gives no culling, so callers test for 6..8 before they use the
// result.
DWORD CullModeOf(DWORD v) { return v == 6 ? D3DCULL_CW : (v == 7 ? D3DCULL_CCW : D3DCULL_NONE); }
} // namespace

// ---------------------------------------------------------------------------
// Bitmap slices

Result CGraphics_SpriteRenderer::RenderBitmap1x2(CGraphics_Texture* lpTexture, float x, float y, float w, float h,
                                                 float sx, float sy, float a, float sw, float top, float bottom)
{
    return RenderBitmap1x2(lpTexture, x, y, w, h, sx, sy, a, sw, top, bottom, White);
}

// Stacks a top cap, a stretched middle and a bottom cap. The width drawn is sw, the source width,
// so the unnamed width argument has no effect. With h = 100, top = 10 and bottom = 20 the middle
// is 70 high at y + 10 and the bottom cap starts at y + 80.
Result CGraphics_SpriteRenderer::RenderBitmap1x2(CGraphics_Texture* lpTexture, float x, float y, float, float h,
                                                 float sx, float sy, float a, float sw, float top, float bottom,
                                                 const CMath_Color& c)
{
    float tu, tv;
    // The size test comes first so that a null texture is never dereferenced. The texture command
    // has to precede the quads, because primitives belong to the last record.
    if (!TexelSize(lpTexture, tu, tv) || SetTexture(lpTexture->GetTexture(), 0) != Res_Ok)
        return Res_Error;
    const float u = sx * tu, du = sw * tu, fMiddle = h - top - bottom;
    // The middle has a texture height of 0, so every pixel row samples the position sy + top. The
    // bottom cap starts at that same source row, since the stretched part takes up no source
    // height of its own.
    AddTexturedAlphaQuad(x, y, sw, top, u, sy * tv, du, top * tv, a, c);
    if (fMiddle > 0.0f)
        AddTexturedAlphaQuad(x, y + top, sw, fMiddle, u, (sy + top) * tv, du, 0.0f, a, c);
    AddTexturedAlphaQuad(x, y + h - bottom, sw, bottom, u, (sy + top) * tv, du, bottom * tv, a, c);
    return Res_Ok;
}

Result CGraphics_SpriteRenderer::RenderBitmap2x1(CGraphics_Texture* lpTexture, float x, float y, float w, float h,
                                                 float sx, float sy, float a, float left, float right, float sh)
{
    return RenderBitmap2x1(lpTexture, x, y, w, h, sx, sy, a, left, right, sh, White);
}

// The horizontal counterpart of the 1x2 form: the height drawn is sh and the unnamed height
// argument has no effect. With w = 100, left = 10 and right = 20 the middle is 70 wide at x + 10
// and the right cap starts at x + 80.
Result CGraphics_SpriteRenderer::RenderBitmap2x1(CGraphics_Texture* lpTexture, float x, float y, float w, float,
                                                 float sx, float sy, float a, float left, float right, float sh,
                                                 const CMath_Color& c)
{
    float tu, tv;
    if (!TexelSize(lpTexture, tu, tv) || SetTexture(lpTexture->GetTexture(), 0) != Res_Ok)
        return Res_Error;
    const float v = sy * tv, dv = sh * tv, fMiddle = w - left - right;
    AddTexturedAlphaQuad(x, y, left, sh, sx * tu, v, left * tu, dv, a, c);
    if (fMiddle > 0.0f)
        AddTexturedAlphaQuad(x + left, y, fMiddle, sh, (sx + left) * tu, v, 0.0f, dv, a, c);
    AddTexturedAlphaQuad(x + w - right, y, right, sh, (sx + left) * tu, v, right * tu, dv, a, c);
    return Res_Ok;
}

Result CGraphics_SpriteRenderer::RenderBitmap2x2(CGraphics_Texture* lpTexture, float x, float y, float w, float h,
                                                 float sx, float sy, float a, float left, float right, float top,
                                                 float bottom)
{
    return RenderBitmap2x2(lpTexture, x, y, w, h, sx, sy, a, left, right, top, bottom, White);
}

Result CGraphics_SpriteRenderer::RenderBitmap2x2(CGraphics_Texture* lpTexture, float x, float y, float w, float h,
                                                 float sx, float sy, float a, float left, float right, float top,
                                                 float bottom, const CMath_Color& c)
{
    float tu, tv;
    if (!TexelSize(lpTexture, tu, tv) || SetTexture(lpTexture->GetTexture(), 0) != Res_Ok)
        return Res_Error;
    // Columns and rows: screen position and size, source start and extent.
    const float fMidW = w - left - right, fMidH = h - top - bottom;
    const float kX[3] = {x, x + left, x + w - right}, kW[3] = {left, fMidW, right};
    // Entries 1 and 2 start at the same source column: the middle has extent 0 and stretches that
    // column, and the right part begins there. The rows in kV follow the same rule.
    const float kU[3] = {sx * tu, (sx + left) * tu, (sx + left) * tu}, kDU[3] = {left * tu, 0.0f, right * tu};
    const float kY[3] = {y, y + top, y + h - bottom}, kH[3] = {top, fMidH, bottom};
    const float kV[3] = {sy * tv, (sy + top) * tv, (sy + top) * tv}, kDV[3] = {top * tv, 0.0f, bottom * tv};
    for (int r = 0; r < 3; ++r)
    {
        // A middle row or column is left out when its size is zero, negative or NaN. With w = left
        // + right and h = top + bottom only the four corners remain; with both middles positive
        // there are nine quads.
        if (r == 1 && !(fMidH > 0.0f))
            continue;
        for (int k = 0; k < 3; ++k)
        {
            if (k == 1 && !(fMidW > 0.0f))
                continue;
            AddTexturedAlphaQuad(kX[k], kY[r], kW[k], kH[r], kU[k], kV[r], kDU[k], kDV[r], a, c);
        }
    }
    return Res_Ok;
}

// ---------------------------------------------------------------------------
// Render

void CGraphics_SpriteRenderer::SetDeviceState(D3DRENDERSTATETYPE eState, DWORD dwValue)
{
    // Only states numbered below 256 are cached; a higher one goes to the device on every call.
    // The cache entry is written together with the device state, which keeps CachedState truthful.
    const unsigned long i = static_cast<unsigned long>(eState);
    if (i < StateCacheSize && dwStateCache[i] == dwValue)
        return;
    if (i < StateCacheSize)
        dwStateCache[i] = dwValue;
    m_lpGraphicsSystem->GetDevice()->SetRenderState(eState, dwValue);
}

void CGraphics_SpriteRenderer::SetClipPlane(float l, float t, float r, float b)
{
    // The order is left, top, right, bottom in clip coordinates with y upward, so the whole view
    // is -1, 1, 1, -1.
    const float kPlane[4] = {l, t, r, b};
    kMaterial.SetPSFloatArray(hClipPlane, kPlane, 4);
}

void CGraphics_SpriteRenderer::BindTexture(IDirect3DTexture9* lpTexture, DWORD dwStage)
{
    ID3DXConstantTable* lpTable = kMaterial.GetPSTable();
    D3DXHANDLE h = dwStage == 0 ? hTexture0 : hTexture1;
    if (!lpTable || !h)
        return;
    // The shader's constant table decides which sampler a texture uses, so the stage number is not
    // passed to the device directly. lpBound is indexed by this sampler as well.
    const UINT dwSampler = lpTable->GetSamplerIndex(h);
    if (dwSampler >= BoundTextures || lpBound[dwSampler] == lpTexture)
        return;
    lpBound[dwSampler] = lpTexture;
    m_lpGraphicsSystem->GetDevice()->SetTexture(dwSampler, lpTexture);
}

void CGraphics_SpriteRenderer::RunCallback(const CGraphics_SRData& kRecord)
{
    IDirect3DDevice9* d = m_lpGraphicsSystem->GetDevice();
    // Without a captured state block there would be no way to undo what the callback changes, so
    // the callback is skipped when the capture fails.
    if (!kRecord.lpCallback || FAILED(d->CreateStateBlock(D3DSBT_ALL, &lpStateBlock)) || !lpStateBlock)
    {
        lpStateBlock = nullptr;
        return;
    }
    kRecord.lpCallback(kRecord.lpUserData, kRecord.lpData);
    // Putting the captured state back also keeps dwStateCache and lpBound valid, as neither is
    // told what the callback did.
    lpStateBlock->Apply();
    Sys_Release(lpStateBlock);
}

void CGraphics_SpriteRenderer::ApplyRecord(const CGraphics_SRData& r, int& dClip, int& bLines)
{
    IDirect3DDevice9* d = m_lpGraphicsSystem->GetDevice();
    const DWORD v = r.dwValue;
    switch (r.dwKind)
    {
    case RDS_Texture:
        BindTexture(r.lpTexture, v);
        break;
    case RDS_BlendMode:
        if (v >= 1 && v <= 5)
        {
            // The render mode is a shader constant, not a device state, so it has its own cache in
            // dRenderMode.
            if (kBlend[v - 1].dRenderMode != dRenderMode)
            {
                dRenderMode = kBlend[v - 1].dRenderMode;
                kMaterial.SetPSInt(hRenderMode, dRenderMode, nullptr);
            }
            SetDeviceState(D3DRS_SRCBLEND, kBlend[v - 1].dwSource);
            SetDeviceState(D3DRS_DESTBLEND, kBlend[v - 1].dwDest);
        }
        break;
    case RDS_AlphaBlend:
    case RDS_AlphaTest:
    case RDS_AlphaRef:
    case RDS_ZEnable:
    case RDS_ZWrite: SetDeviceState(DeviceStateOf(r.dwKind), v); break;
    case RDS_Color:
    {
        const CMath_Color c(static_cast<unsigned long>(v));
        kMaterial.SetVSVector(hDiffuseColor, CMath_Vector4(c.r, c.g, c.b, c.a));
        dwColorCache = v;
        break;
    }
    case RDS_Cull:
        if (v >= 6 && v <= 8)
            SetDeviceState(D3DRS_CULLMODE, CullModeOf(v));
        break;
    case RDS_MagFilter:
    case RDS_MinFilter:
    case RDS_MipFilter:
        if (v == 9 || v == 10)
        {
            const D3DSAMPLERSTATETYPE s = r.dwKind == RDS_MagFilter   ? D3DSAMP_MAGFILTER
                                          : r.dwKind == RDS_MinFilter ? D3DSAMP_MINFILTER
                                                                      : D3DSAMP_MIPFILTER;
            d->SetSamplerState(0, s, v == 9 ? D3DTEXF_POINT : D3DTEXF_LINEAR);
        }
        break;
    case RDS_BorderAddress:
    case RDS_ClampAddress:
        for (DWORD s = 0; s < 2; ++s)
        {
            const DWORD dwMode = r.dwKind == RDS_BorderAddress ? D3DTADDRESS_BORDER : D3DTADDRESS_CLAMP;
            d->SetSamplerState(s, D3DSAMP_ADDRESSU, dwMode);
            d->SetSamplerState(s, D3DSAMP_ADDRESSV, dwMode);
        }
        break;
    case RDS_PrimitiveType:
        if (v == 11 || v == 12)
            bLines = v == 11;
        break;
    case RDS_BeginClip:
    case RDS_EndClip:
    {
        // Advances for begin and end records alike, so the n-th clip record reads entry n - 1 of
        // kClipSequence. Skipping a clip record would shift the rectangles of all later ones.
        ++dClip;
        const float W = m_lpGraphicsSystem->GetViewWidth(), H = m_lpGraphicsSystem->GetViewHeight();
        if (const TRectangle<float>* c = kClipSequence.Get(static_cast<unsigned long>(dClip)))
        {
            // Pixels become clip coordinates with y turned upward. In an 800 x 600 view, the
            // rectangle x = 200, y = 150, width = 400, height = 300 gives l = -0.5, t = 0.5, r =
            // 0.5 and b = -0.5.
            const float l = 2.0f * c->x / W - 1.0f, t = 2.0f * (H - c->y) / H - 1.0f;
            SetClipPlane(l, t, l + 2.0f * c->width / W, t - 2.0f * c->height / H);
        }
        else if (r.dwKind == RDS_EndClip)
            SetClipPlane(-1.0f, 1.0f, 1.0f, -1.0f);
        break;
    }
    default: break;
    }
}

int CGraphics_SpriteRenderer::CachedState(D3DRENDERSTATETYPE eState, DWORD dwValue) const
{
    // States outside the table count as not cached, so they are treated as a change and applied.
    const unsigned long i = static_cast<unsigned long>(eState);
    return i < StateCacheSize && dwStateCache[i] == dwValue;
}

// Whether applying the record would change what the next triangles are drawn
// with. The draws around a record that changes nothing go to the device as
// one: the same triangles in the same order under the same states.
int CGraphics_SpriteRenderer::RecordChangesState(const CGraphics_SRData& r, int bLines) const
{
    // Each case must mirror ApplyRecord. A needless 1 only costs an extra draw call, but a wrong 0
    // drops the record, and the following primitives are drawn under the old state.
    const DWORD v = r.dwValue;
    switch (r.dwKind)
    {
    case RDS_Draw: return 0;
    case RDS_Texture:
    {
        ID3DXConstantTable* lpTable = kMaterial.GetPSTable();
        D3DXHANDLE h = v == 0 ? hTexture0 : hTexture1;
        // BindTexture does nothing without a table or handle, so such a record cannot end a run.
        if (!lpTable || !h)
            return 0;
        const UINT dwSampler = lpTable->GetSamplerIndex(h);
        return dwSampler < BoundTextures && lpBound[dwSampler] != r.lpTexture;
    }
    case RDS_BlendMode:
        return v >= 1 && v <= 5 &&
               (kBlend[v - 1].dRenderMode != dRenderMode || !CachedState(D3DRS_SRCBLEND, kBlend[v - 1].dwSource) ||
                !CachedState(D3DRS_DESTBLEND, kBlend[v - 1].dwDest));
    case RDS_AlphaBlend:
    case RDS_AlphaTest:
    case RDS_AlphaRef:
    case RDS_ZEnable:
    case RDS_ZWrite: return !CachedState(DeviceStateOf(r.dwKind), v);
    case RDS_Color: return dwColorCache != v;
    case RDS_Cull: return v >= 6 && v <= 8 && !CachedState(D3DRS_CULLMODE, CullModeOf(v));
    case RDS_PrimitiveType: return (v == 11 || v == 12) && (v == 11) != (bLines != 0);
    // Sampler settings have no cache to compare with, and clip records must reach ApplyRecord so
    // that its rectangle index advances.
    default: return 1; // samplers, clip rectangles, callbacks and the unknown
    }
}

Result CGraphics_SpriteRenderer::Render()
{
    dwLastDrawCalls = 0;
    const unsigned long dwCount = kVertices.GetNumItems();
    if (!dwCount || !kCommands.GetNumItems() || !m_lpGraphicsSystem || !m_lpGraphicsSystem->GetDevice() || !lpVB)
        return Res_Ok;
    if (void* lpMemory = lpVB->Lock(dwCount))
    {
        memcpy(lpMemory, kVertices.GetData(), dwCount * sizeof(SpriteVertex));
        lpVB->UnLock();
    }
    // Other code may have changed the device since the last Render. Entries of 0xFFFFFFFF differ
    // from ordinary values such as 0 or 1, so the first setting of each state reaches the device.
    memset(dwStateCache, 0xFF, sizeof(dwStateCache));
    memset(lpBound, 0, sizeof(lpBound));
    if (lpVB->Begin(1) != Res_Ok || kMaterial.Begin() != Res_Ok)
        return Res_Ok;
    IDirect3DDevice9* d = m_lpGraphicsSystem->GetDevice();
    D3DXMATRIX kIdentity;
    D3DXMatrixIdentity(&kIdentity);
    kMaterial.SetVSMatrix(hCameraMatrix, kIdentity);
    kMaterial.SetVSVector(hDiffuseColor, CMath_Vector4(1.0f, 1.0f, 1.0f, 1.0f));
    // Matches the opaque white just given to the shader, so a leading white colour record does not
    // count as a change.
    dwColorCache = 0xFFFFFFFF;
    SetClipPlane(-1.0f, 1.0f, 1.0f, -1.0f);
    const CGraphics_SRData* lpFirst = kCommands[0];
    IDirect3DTexture9* lpFirstTexture = lpFirst->dwKind == RDS_Texture ? lpFirst->lpTexture : nullptr;
    d->SetTexture(0, lpFirstTexture);
    d->SetTexture(1, lpFirstTexture);
    dRenderMode = 0;
    kMaterial.SetPSInt(hRenderMode, 0, nullptr);

    // A draw is held back while the records after it change nothing.
    int dClip = -1, bLines = 0;
    unsigned long dwOffset = 0, dwRunStart = 0, dwRunPrimitives = 0;
    // Reads bLines by reference at the time of the call, so it has to run before ApplyRecord
    // switches between lines and triangles.
    auto Flush = [&] {
        if (dwRunPrimitives)
        {
            d->DrawPrimitive(bLines ? D3DPT_LINELIST : D3DPT_TRIANGLELIST, dwRunStart, dwRunPrimitives);
            ++dwLastDrawCalls;
        }
        dwRunPrimitives = 0;
    };
    for (unsigned long i = 0; i < kCommands.GetNumItems(); ++i)
    {
        const CGraphics_SRData& r = *kCommands[i];
        if (RecordChangesState(r, bLines))
        {
            Flush();
            ApplyRecord(r, dClip, bLines);
        }
        // The record's own state is already applied here, as its primitives were added after it.
        // If one record has 4 triangles and the next changes nothing and has 2, a single draw of 6
        // triangles starts at vertex 0 and covers vertices 0..17.
        if (r.dwPrimitives)
        {
            const unsigned long dwStep = bLines ? 2 : 3;
            // A record reaching past the vertex list is not drawn, yet the offset still advances.
            // Later records then lie past the end too, so the run stays contiguous.
            if (dwOffset + r.dwPrimitives * dwStep <= dwCount)
            {
                if (!dwRunPrimitives)
                    dwRunStart = dwOffset;
                dwRunPrimitives += r.dwPrimitives;
            }
            dwOffset += r.dwPrimitives * dwStep;
        }
        if (r.dwKind == RDS_Callback)
        {
            // Everything gathered so far, including this record's own primitives, must reach the
            // device before the callback issues its own work.
            Flush();
            RunCallback(r);
        }
    }
    // The last run has no later record to push it out.
    Flush();
    return Res_Ok;
}
