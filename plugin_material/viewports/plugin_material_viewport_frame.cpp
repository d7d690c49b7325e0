// CViewport::Render: one frame of a model pane, in drawing order: clear,
// post-processing targets, overlays, the model (counting overdraw in the
// stencil), overdraw colours and the light marker, post-processing, the
// head-up quads, thumbnails, mapping preview and texts, then the present.
#include "plugin_material_viewport.h"

#include <cmath>
#include <cstdio>

#include "core_graphics_font.h"
#include "core_graphics_material.h"
#include "core_graphics_primitiverenderer.h"
#include "core_graphics_query.h"
#include "core_graphics_spriterenderer.h"
#include "core_graphics_system.h"
#include "core_gui_window.h"
#include "core_system_timer.h"
#include "kyr_editor_plugin_preview.h"
#include "ulmex_postprocessor.h"

namespace
{
typedef CGraphics_SpriteRenderer SR;
typedef CGraphics_PrimitiveRenderer PR;

struct SLayer
{
    unsigned long dwTarget;
    float x, y;
};
// Each quad is drawn at 320 by 200, so columns 330 apart leave a gap of 10 pixels and rows 240
// apart leave 40. The caption of the first one, at (25, 16), lies 15 to the right and 6 below its
// corner at (10, 10). Move both tables together.
const SLayer Layers[5] = {{1, 10, 10}, {2, 10, 250}, {3, 340, 10}, {4, 670, 10}, {6, 670, 250}};

struct SCaption
{
    const wchar_t* lpText;
    float x, y;
};
const SCaption Captions[6] = {
    {L"Color + Opacity [A8R8G8B8]", 25, 16},   {L"Depth [G16R16F]", 25, 256},
    {L"Blurred Depth Buffer [R32F]", 355, 16}, {L"World Normal + Distortion [A8R8G8B8]", 355, 256},
    {L"Emissive [A8R8G8B8]", 685, 16},         {L"Intermediate Blur Step [A8R8G8B8]", 685, 256}};

// Builds 0xAARRGGBB from fAlpha and the colour's r, g and b; an alpha held in the colour itself is
// ignored. Channels are clamped to 0..1 and rounded: 0.5 becomes 0.5 * 255 + 0.5 = 128, or 0x80.
DWORD Packed(const CMath_Color& c, float fAlpha)
{
    auto B = [](float f) { return static_cast<DWORD>(f <= 0.0f ? 0 : f >= 1.0f ? 255 : f * 255.0f + 0.5f); };
    return (B(fAlpha) << 24) | (B(c.r) << 16) | (B(c.g) << 8) | B(c.b);
}

void Text(CGraphics_Font* f, float x, float y, SFontData* d, const wchar_t* lpFormat, ...)
{
    wchar_t szText[256];
    va_list k;
    va_start(k, lpFormat);
    _vsnwprintf(szText, 256, lpFormat, k);
    va_end(k);
    // _vsnwprintf writes no terminator when the text fills the buffer, so the last place is forced
    // to zero. Longer texts are cut to 255 characters.
    szText[255] = 0;
    f->Render(x, y, d, szText);
}
} // namespace

Result CViewport::_ExecutePostProcessing() { return ExecuteStandardPostprocessing(lpPostProcessor, lpGraphicsSystem); }

int CViewport::PrepareFrame(CGraphics_Model* lpDrawn)
{
    // Kept for the input handlers that run between frames: OnButtonUp selects vertices on this
    // model or rebuilds it.
    lpModel = lpDrawn;
    const int w = lpDrawWindow->GetWidth(), h = lpDrawWindow->GetHeight();
    // Comes before the clear because Direct3D limits a clear to the current viewport; after a
    // resize the old size would leave part of the pane uncleared.
    lpGraphicsSystem->SetViewport(0, 0, static_cast<DWORD>(w), static_cast<DWORD>(h));
    CameraNavigator.Update();
    CGraphics_Camera* c = CameraNavigator.GetCamera();
    c->SetViewport(static_cast<float>(w), static_cast<float>(h));
    // SetupCamera follows both the navigator's update and the new viewport size, so that the
    // matrices read later in the frame belong to this position and this aspect.
    c->SetupCamera();
    ModelNavigator.Update();
    LightNavigator.Update();
    // The result is 1 when the clear succeeded. Render draws and presents nothing otherwise.
    return lpGraphicsSystem->Clear(Packed(BackgroundColor, 0.0f)) == Res_Ok;
}

void CViewport::BeginPostProcessingTargets()
{
    // EndPostProcessingTargets ends the same four targets, 0, 2, 3 and 4. A target added to one
    // list has to be added to the other.
    const DWORD kTargets[4][2] = {{0, 0}, {2, 1}, {3, 2}, {4, 3}};
    for (const auto& t : kTargets)
        lpPostProcessor->Begin(t[0], t[1]);
    // PrepareFrame's clear came before these targets were begun, so they need one of their own.
    // This one writes alpha 1 where the earlier one wrote 0.
    lpGraphicsSystem->Clear(Packed(BackgroundColor, 1.0f));
    IDirect3DDevice9* d = lpGraphicsSystem->GetDevice();
    // Opaque, so that the thumbnails (drawn with alpha blending) show them.
    const DWORD kFills[2][2] = {{3, 0xFF808080}, {4, 0xFF000000}};
    for (const auto& f : kFills)
        if (CEngine_PostProcessor::CGraphics_RenderTargetEx* rt = lpPostProcessor->GetRT(f[0]))
            if (rt->GetSurface())
                d->ColorFill(rt->GetSurface(), nullptr, f[1]);
}

// Runs before DrawModelPasses turns on the stencil count and starts the pixel query, so the grid,
// boxes, vegetation and normals add neither to the overdraw nor to the statistics.
void CViewport::DrawOverlays(CGraphics_Model* lpDrawn, CDialog_Common* lpDocument)
{
    if (bRenderGrid == 1)
        _Render_Grid(lpDrawn);
    if (dwAABBMode != 0)
        _Render_AABB(lpDrawn);
    if (dwVegetationMode != 0)
        _Render_VegetationNodes(lpDocument);
    if (dwNormalsMode != 0)
        _Render_Normals(lpDrawn);
}

void CViewport::DrawModelPasses(CGraphics_Model* lpDrawn, unsigned long dwSet, CGui_TreeEx* lpTree,
                                const CMath_Vector3& L)
{
    IDirect3DDevice9* d = lpGraphicsSystem->GetDevice();
    if (bPixelOverdraw == 1)
    {
        d->SetRenderState(D3DRS_STENCILENABLE, TRUE);
        d->SetRenderState(D3DRS_STENCILFAIL, D3DSTENCILOP_KEEP);
        d->SetRenderState(D3DRS_STENCILZFAIL, D3DSTENCILOP_KEEP);
        // Each fragment that passes the depth test adds one to its pixel, while hidden fragments
        // leave it alone (ZFAIL keeps). INCRSAT stops at the highest value instead of wrapping to
        // 0, which would show a very busy pixel as an empty one.
        d->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_INCRSAT);
        d->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_ALWAYS);
        d->SetRenderState(D3DRS_STENCILREF, 0);
        d->SetRenderState(D3DRS_STENCILMASK, 0xFFFFFFFF);
        d->SetRenderState(D3DRS_STENCILWRITEMASK, 0xFFFFFFFF);
    }
    // The query spans both calls of RenderModel below, so in mode 2 the pixels of the lines are
    // counted along with those of the faces.
    if (lpQuery)
        lpQuery->Begin();
    CGraphics_Camera* c = CameraNavigator.GetCamera();
    // Flat faces get an extra line pass first, seen from a camera 0.005 units further forward.
    // That brings the lines nearer in depth, so faces drawn afterwards fail the depth test on
    // them. It is left out while overdraw is counted, because the lines would raise the count.
    if (dwSpecialMaterialsMode == 2 && bPixelOverdraw == 0)
    {
        const int bKept = bWireframe;
        // ChooseMaterial and SetPassStates read this member, so setting it is what turns the next
        // RenderModel call into a line pass. It has to be put back below, or the user's own choice
        // is lost.
        bWireframe = 1;
        const CMath_Vector3 kStep = c->GetFront() * 0.005f;
        c->SetPosition(c->GetPosition() + kStep);
        c->SetupCamera();
        RenderModel(lpDrawn, dwSet, c, L, 0, lpTree);
        // The stored step takes the camera back to where it was; without this the view would creep
        // forward with each frame.
        c->SetPosition(c->GetPosition() - kStep);
        c->SetupCamera();
        bWireframe = bKept;
    }
    RenderModel(lpDrawn, dwSet, c, L, 0, lpTree);
    // SetPassStates switches to wireframe and nothing in RenderModel switches back. Without this
    // line the quads and the light marker that follow could come out as lines.
    d->SetRenderState(D3DRS_FILLMODE, D3DFILL_SOLID);
    if (lpQuery)
        lpQuery->End();
    if (bPixelOverdraw == 1)
        d->SetRenderState(D3DRS_STENCILENABLE, FALSE);
}

// Turns the counts left in the stencil by DrawModelPasses into colours, then draws a small box for
// the light. It runs while the post-processing targets are still open, so both go through
// post-processing when that is on.
void CViewport::DrawOverdrawAndLight(const CMath_Vector3& L)
{
    PR* pr = lpGraphicsSystem->GetPrimitiveRenderer();
    if (!pr || pr->Begin() != Res_Ok)
        return;
    pr->SetTexture(White());
    IDirect3DDevice9* d = lpGraphicsSystem->GetDevice();
    if (bPixelOverdraw == 1)
    {
        // The camera looks down on the unit quad without perspective. The eye is 0.02 off the
        // vertical, since a look-at along its own up axis has no defined side direction.
        OverdrawCamera.LookAt(CMath_Vector3(0.5f, 1.0f, 0.48f), CMath_Vector3(0.5f, 0.0f, 0.5f));
        OverdrawCamera.Set3D(0);
        OverdrawCamera.SetViewport(1.0f, 1.0f);
        OverdrawCamera.SetupCamera();
        d->SetRenderState(D3DRS_STENCILENABLE, TRUE);
        d->SetRenderState(D3DRS_STENCILFAIL, D3DSTENCILOP_KEEP);
        d->SetRenderState(D3DRS_STENCILZFAIL, D3DSTENCILOP_KEEP);
        // The quads only read the counts. Changing them here would falsify the test of the next
        // quad.
        d->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_KEEP);
        // Direct3D compares the reference with the stored value, so LESS passes where the count is
        // greater than i. A count of 3 passes for i = 0, 1 and 2, the last with colour (0.4, 0.6,
        // 0). Pixels with count 0 are never coloured; a count of 6 or more reaches pure red.
        d->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_LESS);
        for (int i = 0; i < 6; ++i)
        {
            d->SetRenderState(D3DRS_STENCILREF, static_cast<DWORD>(i));
            pr->Render(PR::Primitive_HorQuad, OverdrawCamera.GetCameraMatrix(),
                       CMath_Color(0.2f * i, 1.0f - 0.2f * i, 0.0f, 1.0f));
        }
        d->SetRenderState(D3DRS_STENCILENABLE, FALSE);
    }
    // The marker sits ten units against the light's direction: L = (0, 0, 1) puts it at (0, 0,
    // -10). The matrices apply from left to right, so the box is shrunk before it is moved. It
    // uses the scene's camera, not OverdrawCamera.
    pr->Render(PR::Primitive_Box,
               MatrixScale(0.1f) * MatrixTranslate(L * -10.0f) * CameraNavigator.GetCamera()->GetCameraMatrix(),
               CMath_Color(1.0f, 1.0f, 0.0f, 1.0f));
    pr->End();
}

void CViewport::EndPostProcessingTargets()
{
    const DWORD kTargets[4] = {0, 2, 3, 4};
    for (DWORD t : kTargets)
        lpPostProcessor->End(t);
    _ExecutePostProcessing();
    if (!lpPPMaterial)
        return;
    // The extra pass needs the full pane as its viewport; the previous one is put back afterwards
    // for whatever is drawn next.
    const D3DVIEWPORT9 kKept = lpGraphicsSystem->GetViewport();
    lpGraphicsSystem->SetViewport(static_cast<DWORD>(lpDrawWindow->GetWidth()),
                                  static_cast<DWORD>(lpDrawWindow->GetHeight()));
    const CMath_Vector4 kParam(2.2f, 2.2f, 2.2f, 2.2f);
    // The time argument runs from 0 to just under 1 and starts again every ten seconds: 12500 ms
    // gives 2500 / 10000 = 0.25.
    lpPostProcessor->Render(lpPPMaterial, static_cast<float>(Sys_GetTimerMilliseconds() % 10000) / 10000.0f,
                            CMath_Color(0, 0, 0, 1), CMath_Color(1, 1, 1, 1), &kParam, 1);
    lpGraphicsSystem->SetViewport(kKept.X, kKept.Y, kKept.Width, kKept.Height);
}

void CViewport::DrawHeadUp()
{
    SR* sr = lpGraphicsSystem->GetSpriteRenderer();
    const float w = static_cast<float>(lpDrawWindow->GetWidth()), h = static_cast<float>(lpDrawWindow->GetHeight());
    sr->SetRenderState(SR::RDS_AlphaBlend, 1);
    sr->SetRenderState(SR::RDS_BlendMode, 1);
    sr->SetTexture(White(), 0);
    // Statistics replace the usual head-up quads: a strip 20 pixels high for the pixel count, and
    // a dark sheet from there down behind the other lines. The early return leaves out the bottom
    // bar and the centre mark.
    if (bStatistics == 1)
    {
        sr->SetRenderState(SR::RDS_ZWrite, 0);
        const float vw = lpGraphicsSystem->GetViewWidth(), vh = lpGraphicsSystem->GetViewHeight();
        sr->AddTexturedAlphaQuad(0, 0, vw, 20, 0, 0, 0, 0, 0.65f, CMath_Color(0.5f, 0.25f, 0, 1));
        sr->AddTexturedAlphaQuad(0, 20, vw, vh, 0, 0, 0, 0, 0.65f, CMath_Color(0, 0, 0, 1));
        return;
    }
    sr->AddTexturedAlphaQuad(0, h - 20, w, 20, 0, 0, 0, 0, 0.5f, CMath_Color(0, 0, 0, 1));
    // Marks the centre of the pane unless left dragging turns the model. The floor keeps the mark
    // on whole pixels: a width of 801 gives 400 - 3 = 397, so the seven pixels run from 397 to 403
    // with 400 in the middle.
    if (bRotateAroundOrigin == 0)
        sr->AddTexturedAlphaQuad(std::floor(w * 0.5f) - 3, std::floor(h * 0.5f) - 3, 7, 7, 0, 0, 0, 0, 0.5f,
                                 CMath_Color(0, 0, 0, 1));
}

void CViewport::DrawLayerThumbnails()
{
    SR* sr = lpGraphicsSystem->GetSpriteRenderer();
    for (const SLayer& l : Layers)
    {
        CEngine_PostProcessor::CGraphics_RenderTargetEx* rt = lpPostProcessor->GetRT(l.dwTarget);
        RenderLayerPreviewQuad(sr, White(), rt ? rt->GetTexture() : nullptr, l.x, l.y, 320, 200);
    }
}

void CViewport::DrawMappingPreview()
{
    const POINT p = CursorInDrawArea();
    // The preview grows from 64 to 512 pixels while the cursor is in this fixed zone. The zone
    // does not grow with it: at (200, 50) the cursor is over the large picture, yet the next frame
    // draws the small one.
    const float s = p.x >= 11 && p.x <= 73 && p.y >= 11 && p.y <= 99 ? 512.0f : 64.0f;
    CGraphics_Texture* t = hTextureMapping;
    RenderLayerPreviewQuad(lpGraphicsSystem->GetSpriteRenderer(), White(), t ? t->GetTexture() : nullptr, 10, 10, s, s);
}

void CViewport::DrawTexts()
{
    SR* sr = lpGraphicsSystem->GetSpriteRenderer();
    sr->SetRenderState(SR::RDS_ZWrite, 0);
    sr->SetRenderState(SR::RDS_AlphaBlend, 1);
    sr->SetRenderState(SR::RDS_BlendMode, 1);
    // Only the statistics read the pixel count: other frames do not wait
    // for the device to finish the model.
    if (lpQuery && bStatistics == 1)
        lpQuery->WaitResults(nullptr);
    CGraphics_Font* f = hFont;
    if (!f || f->Begin() != Res_Ok)
        return;
    const float w = static_cast<float>(lpDrawWindow->GetWidth()), h = static_cast<float>(lpDrawWindow->GetHeight());
    SFontData kData;
    // Right-aligned texts take x as their right edge, so w - 10 keeps a margin of ten pixels
    // however long the number gets.
    kData.dwFlags = FDF_Right;
    kData.Color = CMath_Color(1, 1, 1, 1);
    const CMath_Vector3& e = CameraNavigator.GetCamera()->GetPosition();
    Text(f, w - 10, 5, &kData, L"FPS: %d", lpFrameTimer ? static_cast<int>(lpFrameTimer->GetFrameRate()) : 0);
    Text(f, w - 10, h - 15, &kData, L"X: %.3f %.3f %.3f", static_cast<double>(e.x), static_cast<double>(e.y),
         static_cast<double>(e.z));
    kData.dwFlags = FDF_Left;
    if (bStatistics == 1)
    {
        Text(f, 10, 5, &kData, L"Rendered Pixels: %d", lpQuery ? static_cast<int>(lpQuery->GetResults()) : 0);
        Text(f, 10, 25, &kData, L"Texture Cache Hit Rate: %.2f", 0.0);
        Text(f, 10, 45, &kData, L"Post Transform Vertex Cache Hit Rate: %.2f", 0.0);
    }
    // Same condition as for the thumbnails in Render, so captions and pictures appear and vanish
    // together.
    if (lpPostProcessor && bUsePostprocessing == 1 && bRenderPostprocessingLayers == 1)
        for (const SCaption& c : Captions)
            Text(f, c.x, c.y, &kData, L"%s", c.lpText);
    f->End();
}

Result CViewport::Render(CGraphics_Model* lpDrawn, unsigned long dwSet, CGui_TreeEx* lpTree, CDialog_Common* lpDocument)
{
    // A hidden or unfinished pane returns before bRefresh is cleared, so a pending redraw request
    // survives until the pane can be drawn.
    if (!lpGraphicsSystem || !lpGraphicsSystem->GetDevice() || !lpWindow || !lpDrawWindow || !lpDrawWindow->GetHwnd() ||
        !IsWindowVisible(lpDrawWindow->GetHwnd()))
        return Res_Ok;
    if (!PrepareFrame(lpDrawn))
    {
        bRefresh = 0;
        return Res_Ok;
    }
    const int bScene = lpGraphicsSystem->BeginScene() == Res_Ok;
    SR* sr = lpGraphicsSystem->GetSpriteRenderer();
    if (bScene && sr)
    {
        sr->Clear();
        const int bPost = lpPostProcessor && bUsePostprocessing == 1;
        if (bPost)
            BeginPostProcessingTargets();
        DrawOverlays(lpDrawn, lpDocument);
        // The light's direction is the forward axis turned by the light navigator; an identity
        // matrix leaves it at (0, 0, 1). The model passes and the marker share this one value.
        const CMath_Vector3 L = PushInMatrix(CMath_Vector3(0, 0, 1), LightNavigator.GetVectorSpace()->GetModelMatrix());
        DrawModelPasses(lpDrawn, dwSet, lpTree, L);
        DrawOverdrawAndLight(L);
        // Closed before the head-up quads, thumbnails and texts are added, so these lie over the
        // processed picture and are not processed themselves.
        if (bPost)
            EndPostProcessingTargets();
        DrawHeadUp();
        _RenderSelectionBox();
        _RenderSelectedVertices();
        if (bPost && bRenderPostprocessingLayers == 1)
            DrawLayerThumbnails();
        if (dwSpecialMaterialsMode == 3)
            DrawMappingPreview();
        DrawTexts();
    }
    if (bScene)
    {
        // The sprite quads gathered since sr->Clear() are drawn here. It has to happen before
        // EndScene, because Direct3D 9 accepts draw calls only inside a scene.
        if (sr)
            sr->Render();
        lpGraphicsSystem->EndScene();
    }
    lpGraphicsSystem->Present(static_cast<UINT>(lpDrawWindow->GetWidth()), static_cast<UINT>(lpDrawWindow->GetHeight()),
                              lpDrawWindow->GetHwnd());
    // Counts presents, not finished drawings: a frame whose BeginScene failed is still presented
    // and counted.
    ++dwPresented;
    bRefresh = 0;
    return Res_Ok;
}
