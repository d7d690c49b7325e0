// The effects editor's 3D view: the free camera (arrow keys, drags, wheel),
// the F5 test ring and F8, and the frame: grid, particles with or without
// the post-processor, emitter lines, markers, thumbnails and statistics.
#include "plugin_effect.h"

#include "core_file_report.h"
#include "core_graphics_font.h"
#include "core_graphics_primitiverenderer.h"
#include "core_graphics_spriterenderer.h"
#include "core_graphics_system.h"
#include "core_gui_window.h"
#include "core_system_loglevels.h"
#include "core_system_timer.h"
#include "kyr_editor_plugin_view.h"
#include "ulmex_postprocessor.h"

#include <cmath>
#include <cwchar>

namespace
{
// Turns view input into camera movement and draws the frames of the preview. Key presses go to the
// key table's actions first, then to camera navigation and the function keys; MoveTime applies the
// recorded keys to the camera. Render prepares the camera, whose matrix the drawing passes read,
// and hands over to RenderScene. There the grid, particles and emitter lines go through the
// post-processor when it is in use, and the flat overlays are added afterwards. The passes share
// one sprite renderer, so texture and states left by one carry into the next.
typedef CGraphics_SpriteRenderer SR;
const float Pi = 3.14159265358979f;
const unsigned long TextSize = 2048;

IDirect3DTexture9* TextureOf(CGraphics_Texture* lpTexture) { return lpTexture ? lpTexture->GetTexture() : nullptr; }

// A post-processor target by its index, and the top-left corner of its title strip in view pixels;
// the picture starts 24 pixels lower.
struct SThumbnail
{
    unsigned long dwTarget;
    float x, y;
};
// A picture is 320 wide and 224 high with its strip. The first therefore ends at x = 330 and y =
// 234, clear of the neighbours at x = 340 and y = 250.
const SThumbnail kThumbnails[] = {{0, 10, 10}, {2, 10, 250}, {3, 340, 10}, {4, 670, 10}, {6, 670, 250}};
// The position in this array is the second argument of the post-processor's Begin, so the order
// matters: target 2 goes with 1, target 4 with 3.
const unsigned long kSceneTargets[4] = {0, 2, 3, 4};

struct SCaption
{
    const wchar_t* lpText;
    float x, y;
};
// Positions are in view pixels and have to follow kThumbnails by hand: (25, 16) lies inside the
// title strip of the thumbnail at (10, 10).
const SCaption kCaptions[] = {
    {L"Color + Opacity [A8R8G8B8]", 25, 16},   {L"Depth [G16R16F]", 25, 256},
    {L"Blurred Depth Buffer [R32F]", 355, 16}, {L"World Normal + Distortion [A8R8G8B8]", 355, 256},
    {L"Emissive [A8R8G8B8]", 685, 16},         {L"Intermediate Blur Step [A8R8G8B8]", 685, 256}};

// A text right-aligned at x with a black shadow one pixel right and lower.
void ShadowedText(CGraphics_Font* lpFont, float x, float y, const wchar_t* lpText)
{
    SFontData kData;
    kData.dwFlags = FDF_Right;
    kData.Color = CMath_Color(0.0f, 0.0f, 0.0f, 1.0f);
    // The shadow goes first so that the white text covers it where they overlap.
    lpFont->Render(x + 1.0f, y + 1.0f, &kData, lpText);
    kData.Color = CMath_Color(1.0f, 1.0f, 1.0f, 1.0f);
    lpFont->Render(x, y, &kData, lpText);
}
} // namespace

// Both sizes are 0 without a graphics system, so callers need no test of their own.
float CPluginSystem::ViewWidth() const { return lpGS ? lpGS->GetViewWidth() : 0.0f; }
float CPluginSystem::ViewHeight() const { return lpGS ? lpGS->GetViewHeight() : 0.0f; }

// ---------------------------------------------------------------------------
// Camera

CMath_Vector3 CPluginSystem::FlatFront() const { return PluginFlatFront(Camera); }

Result CPluginSystem::MoveCamera(const CMath_Vector3& kStep) { return PluginMoveCamera(Camera, kStep); }

Result CPluginSystem::MoveTime()
{
    if (CEffects_System* lpEffects = GetEffects())
        lpEffects->SetFadeOrigin(CMath_Vector3(0.0f, 0.0f, 0.0f));
    PluginMoveTimeByKeys(Camera, KeyNavigator);
    return Res_Ok;
}

Result CPluginSystem::OnKey(unsigned long dwKey, int bDown)
{
    Result r = Res_Ok;
    // Navigation comes before the test for a press because it needs releases too; otherwise the
    // navigator would never hear that a key was let go.
    if (PluginNavigationKey(KeyNavigator, dwKey, bDown, &r))
        return r;
    // The function keys below act on the press alone and need the graphics system.
    if (!bDown || !lpGS)
        return Res_Ok;
    if (dwKey == VK_F5)
        return SpawnTestRing();
    if (dwKey == VK_F8)
        PluginToggleFullScreen(lpGS, L"Effects Editor");
    return Res_Ok;
}

Result CPluginSystem::OnMouseMove(HWND hWnd)
{
    PluginFlyByMouse(Camera, MouseTracker, hWnd, fLastMouseX, fLastMouseY);
    return Res_Ok;
}

Result CPluginSystem::OnButton(HWND hWnd, unsigned int uMessage)
{
    return PluginTrackButton(MouseTracker, hWnd, uMessage, 1, fLastMouseX, fLastMouseY);
}

Result CPluginSystem::MessageLoop_Plugin(HWND hWnd, unsigned int uMessage, unsigned long long wParam, long long)
{
    switch (uMessage)
    {
        case WM_KEYDOWN: {
            const unsigned long dwKey = static_cast<unsigned long>(wParam & 0xFF);
            const unsigned long dwAction = KeyTable.GetKeyAlias(0, 0, dwKey);
            // An action that ExecuteAction refuses falls through to OnKey, so the key keeps its
            // built-in use. A performed action is the one case here that answers Res_Ok.
            if (dwAction != CSys_KeyAliasTable::Unbound && ExecuteAction(dwAction) == Res_Ok)
                return Res_Ok;
            OnKey(dwKey, 1);
            return Res_Error;
        }
        case WM_KEYUP: OnKey(static_cast<unsigned long>(wParam & 0xFF), 0); return Res_Error;
        case WM_MOUSEMOVE: OnMouseMove(hWnd); return Res_Error;
        case WM_MOUSEWHEEL: {
            // The high word is signed, and the cast to short keeps a backward turn negative:
            // 0xFF88 becomes -120, which moves the camera back by one front vector. One notch is
            // 120.
            const short iDelta = static_cast<short>(HIWORD(static_cast<DWORD>(wParam)));
            MoveCamera(Camera.GetFront() * (static_cast<float>(iDelta) / 120.0f));
            return Res_Error;
        }
        default: OnButton(hWnd, uMessage); return Res_Error;
    }
}

// ---------------------------------------------------------------------------
// Frame

Result CPluginSystem::_Render_SetupScene(CGraphics_Camera* lpCamera, SceneData* d, float fTime)
{
    if (!d)
        return Res_Error;
    // Fills in fixed lighting and fog for the materials. dwShadowMode is not set here, so the
    // caller has to set it before drawing.
    d->kModelMatrix = MatrixIdentity();
    d->lpCamera = lpCamera;
    // No shadow pass is rendered in this view: the scene camera doubles as the shadow camera, and
    // a plain white texture takes the place of the shadow map.
    d->lpShadowCamera = lpCamera;
    d->lpEnvironment = SkyTexture;
    d->lpTexture4 = TextureOf(BlackTexture);
    d->lpShadowMap = TextureOf(WhiteTexture);
    d->dwWireframe = 0;
    d->dwReserved1 = 0;
    d->fTime = fTime;
    d->fFogColor[0] = d->fFogColor[1] = d->fFogColor[2] = 0.0f;
    d->fFogStart = 1000.0f;
    d->fFogEnd = 1100.0f;
    d->fFogReserved = 0.0f;
    d->kFogVerticalData = CMath_Vector4(0.0f, 0.0f, 1.0f, 0.0f);
    d->kDiffuseDirection = Normalize(CMath_Vector3(0.0f, -0.1f, -1.0f));
    d->kDiffuseColor[0] = CMath_Vector3(1.0f, 1.0f, 1.0f);
    d->kAmbientColor = CMath_Vector4(0.3f, 0.3f, 0.3f, 1.0f);
    d->kSpecularColor = CMath_Vector4(1.0f, 1.0f, 1.0f, 2.0f);
    return Res_Ok;
}

Result CPluginSystem::_Render_Grid()
{
    CGraphics_PrimitiveRenderer* pr = lpGS ? lpGS->GetPrimitiveRenderer() : nullptr;
    // A failed Begin skips the grid without an error, and the frame goes on.
    if (!pr || pr->Begin() != Res_Ok)
        return Res_Ok;
    pr->SetTexture(TextureOf(WhiteTexture));
    const float g = fGridSize;
    const CMath_Matrix4x4& kCamera = Camera.GetCameraMatrix();
    // Transforms apply from left to right. The scale comes first, so the shift is in scaled units:
    // a grid size of 2 moves the grid by -10 along x and z. The 0.01 in y lifts it slightly off
    // the plane y = 0.
    const CMath_Matrix4x4 kGrid = MatrixScale(g, 1.0f, g) * MatrixTranslate(-5.0f * g, 0.01f, -5.0f * g) *
                                  GridFrame.GetModelMatrix() * MatrixTranslate(GridFrame.kPosition) * kCamera;
    pr->Render(CGraphics_PrimitiveRenderer::Primitive_Grid, kGrid, CMath_Color(0.0f, 1.0f, 0.0f, 1.0f));
    // The cone primitive points along y, as the unrotated green one shows. Turning by -pi/2 about
    // z aims it along x, and by pi/2 about x along z. The rotation has to precede the move to
    // distance 1, or it would swing the cone off its axis.
    const CMath_Matrix4x4 kCone = MatrixScale(0.1f, 1.0f, 0.1f);
    pr->Render(CGraphics_PrimitiveRenderer::Primitive_Cone,
               kCone * MatrixRotateZ(-Pi / 2.0f) * MatrixTranslate(1.0f, 0.0f, 0.0f) * kCamera,
               CMath_Color(1.0f, 0.0f, 0.0f, 1.0f));
    pr->Render(CGraphics_PrimitiveRenderer::Primitive_Cone, kCone * MatrixTranslate(0.0f, 1.0f, 0.0f) * kCamera,
               CMath_Color(0.0f, 1.0f, 0.0f, 1.0f));
    pr->Render(CGraphics_PrimitiveRenderer::Primitive_Cone,
               kCone * MatrixRotateX(Pi / 2.0f) * MatrixTranslate(0.0f, 0.0f, 1.0f) * kCamera,
               CMath_Color(0.0f, 0.0f, 1.0f, 1.0f));
    pr->Render(CGraphics_PrimitiveRenderer::Primitive_AxisX, kCamera, CMath_Color(1.0f, 0.0f, 0.0f, 1.0f));
    pr->Render(CGraphics_PrimitiveRenderer::Primitive_AxisY, kCamera, CMath_Color(0.0f, 1.0f, 0.0f, 1.0f));
    pr->Render(CGraphics_PrimitiveRenderer::Primitive_AxisZ, kCamera, CMath_Color(0.0f, 0.0f, 1.0f, 1.0f));
    return pr->End();
}

// More than 6 targets means that index 6 exists, the highest index used in this code.
int CPluginSystem::UsesPostProcessor() const
{
    return bUsePostProcessing && lpPostProcessor && lpPostProcessor->GetGraphicsSystem() &&
           lpPostProcessor->GetNumRT() > 6;
}

// The caller must have checked UsesPostProcessor, since neither the post-processor nor its targets
// 3 and 4 are tested for null.
Result CPluginSystem::BeginPostProcessing(DWORD dwClear)
{
    for (DWORD i = 0; i < 4; ++i)
        lpPostProcessor->Begin(kSceneTargets[i], i);
    lpGS->Clear(dwClear);
    IDirect3DDevice9* lpDevice = lpGS->GetDevice();
    // Targets 3 and 4 need start values other than the background colour, so they are filled after
    // the clear, which could otherwise overwrite them.
    const D3DCOLOR kFill[2] = {0x808080, 0x000000};
    for (DWORD i = 0; i < 2; ++i)
        if (IDirect3DSurface9* lpSurface = lpPostProcessor->GetRT(3 + i)->GetSurface())
            lpDevice->ColorFill(lpSurface, nullptr, kFill[i]);
    return Res_Ok;
}

Result CPluginSystem::EndPostProcessing(float fTime)
{
    // The scene targets are released before the standard passes run, because a target should not
    // be read as a texture while it is still being drawn to.
    for (DWORD i = 0; i < 4; ++i)
        lpPostProcessor->End(kSceneTargets[i]);
    ExecuteStandardPostprocessing(lpPostProcessor, lpGS);
    const CMath_Vector4 kGamma(2.2f, 2.2f, 2.2f, 2.2f);
    // Without the loaded material the final pass is skipped, and the frame goes on to its
    // overlays.
    if (CGraphics_Material* lpMaterial = Materials[Material_PostProcessing])
        lpPostProcessor->Render(lpMaterial, fTime, CMath_Color(0.0f, 0.0f, 0.0f), CMath_Color(1.0f, 1.0f, 1.0f),
                                &kGamma, 1);
    return Res_Ok;
}

Result CPluginSystem::RenderParticles(SceneData* lpScene)
{
    CEffects_System* lpEffects = GetEffects();
    SR* sr = lpGS->GetSpriteRenderer();
    if (!lpEffects || !sr)
        return Res_Ok;
    // The materials path draws each layer the effects system has. The plain path below draws
    // layers 0 and 1, layer i with ParticleTextures[i].
    if (UsesPostProcessor())
    {
        for (unsigned long i = 0; i < lpEffects->GetNumLayers(); ++i)
            lpEffects->RenderWithMaterials(lpScene, lpEffects->GetLayer(i), Materials[Material_Alpha],
                                           Materials[Material_Additive], Materials[Material_Glow]);
        return Res_Ok;
    }
    for (unsigned long i = 0; i < 2; ++i)
    {
        sr->SetTexture(TextureOf(ParticleTextures[i]), 0);
        // Depth writes are off so that blended sprites do not hide one another by depth. The
        // states are set again for the second layer, so changes made while drawing the first do
        // not carry over.
        sr->SetRenderState(SR::RDS_ZWrite, 0);
        sr->SetRenderState(SR::RDS_BlendMode, 2);
        sr->SetRenderState(SR::RDS_AlphaBlend, 1);
        sr->SetRenderState(SR::RDS_AlphaTest, 0);
        lpEffects->Render(&Camera, lpEffects->GetLayer(i));
    }
    return Res_Ok;
}

CEffects_System::GameEffectNode* CPluginSystem::LivePreview() const
{
    // Effect nodes are pooled, so a non-null pointer may refer to an effect that has ended or to
    // another one. If serial 7 was stored and the node now carries 8, the answer is null. Use this
    // instead of lpPreviewEffect directly.
    return lpPreviewEffect && lpPreviewEffect->qwSerial == qwPreviewSerial ? lpPreviewEffect : nullptr;
}

Result CPluginSystem::RenderEmitterLines()
{
    CEffects_System::GameEffectNode* lpEffect = LivePreview();
    if (bRenderWithoutHelpers || !lpEffect)
        return Res_Ok;
    for (CEffects_System::GameEmitterNode* e = lpEffect->lpEmitters; e; e = e->lpNext)
    {
        const CMath_Vector3& p = e->kWorldPosition;
        // Shows the height and ground position of an emitter: from (2, 3, 4) one line drops to (2,
        // 0, 4) and a second runs from there to the origin.
        LineRenderer.AddLine(p, CMath_Vector3(p.x, 0.0f, p.z));
        LineRenderer.AddLine(CMath_Vector3(p.x, 0.0f, p.z), CMath_Vector3(0.0f, 0.0f, 0.0f));
    }
    // The colours are ARGB: yellow while bActive is 1, red for any other value. One Render call
    // draws the collected lines, so they share the colour.
    const CMath_Color kColor(lpEffect->bActive == 1 ? 0xFFFFFF00 : 0xFFFF0000);
    return LineRenderer.Render(Camera.GetCameraMatrix(), kColor);
}

Result CPluginSystem::RenderLetterbox()
{
    SR* sr = lpGS->GetSpriteRenderer();
    // RenderMarkers and RenderThumbnails set a texture but no states and so draw with the ones
    // chosen here. Moving or skipping this pass would change how they blend.
    sr->SetRenderState(SR::RDS_AlphaBlend, 1);
    sr->SetRenderState(SR::RDS_BlendMode, 1);
    sr->SetRenderState(SR::RDS_ZWrite, 0);
    sr->SetTexture(TextureOf(WhiteTexture), 0);
    const CMath_Color kBlack(0.0f, 0.0f, 0.0f, 1.0f);
    const float w = ViewWidth(), h = ViewHeight();
    sr->AddTexturedAlphaQuad(0.0f, 0.0f, w, 100.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.25f, kBlack);
    return sr->AddTexturedAlphaQuad(0.0f, h - 100.0f, w, 100.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.25f, kBlack);
}

Result CPluginSystem::RenderMarker(const CMath_Vector3& kPoint, const CMath_Color& kColor)
{
    // The white texture must already be set, as RenderMarkers does.
    SR* sr = lpGS->GetSpriteRenderer();
    const CMath_Vector3 h = PushInMatrix(kPoint, Camera.GetCameraMatrix());
    // Maps -1 .. 1 to pixels, with y flipped because screen rows count downwards. In a view 800
    // wide, h.x = 0 gives 400; the white square covers 397 to 403 and the coloured one 398 to 402,
    // which leaves a white border of one pixel.
    const float x = std::floor((h.x + 1.0f) * 0.5f * ViewWidth());
    const float y = std::floor((1.0f - h.y) * 0.5f * ViewHeight());
    sr->AddTexturedAlphaQuad(x - 3.0f, y - 3.0f, 7.0f, 7.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f,
                             CMath_Color(1.0f, 1.0f, 1.0f, 1.0f));
    return sr->AddTexturedAlphaQuad(x - 2.0f, y - 2.0f, 5.0f, 5.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, kColor);
}

Result CPluginSystem::RenderMarkers()
{
    CEffects_System::GameEffectNode* lpEffect = LivePreview();
    CEffects_System* lpEffects = GetEffects();
    if (bRenderWithoutHelpers || !lpEffect || !lpEffects)
        return Res_Ok;
    lpGS->GetSpriteRenderer()->SetTexture(TextureOf(WhiteTexture), 0);
    const CMath_Color kOrange(1.0f, 0.5f, 0.0f, 1.0f);
    if (lpEffect->lpPosition)
        RenderMarker(*lpEffect->lpPosition, CMath_Color(0.0f, 0.0f, 0.0f, 1.0f));
    for (CEffects_System::GameEmitterNode* e = lpEffect->lpEmitters; e; e = e->lpNext)
        RenderMarker(e->kWorldPosition, kOrange);
    // Particles of other origin in these layers, such as the F5 ring, are marked too, but only
    // while the preview effect lives.
    for (unsigned long i = 0; i < lpEffects->GetNumLayers(); ++i)
        for (CEffects_System::ParticleNode* p = lpEffects->GetLayer(i)->lpParticles; p; p = p->lpNext)
            RenderMarker(p->kPosition, kOrange);
    return Res_Ok;
}

Result CPluginSystem::RenderThumbnails()
{
    if (!lpPostProcessor || !bUsePostProcessing || !bShowPostProcessingLayers)
        return Res_Ok;
    SR* sr = lpGS->GetSpriteRenderer();
    const float w = 320.0f, h = 200.0f;
    for (const SThumbnail& t : kThumbnails)
    {
        CEngine_PostProcessor::CGraphics_RenderTargetEx* lpTarget = lpPostProcessor->GetRT(t.dwTarget);
        sr->SetTexture(TextureOf(WhiteTexture), 0);
        // A black backing one pixel larger on each side makes the frame: for (10, 10) it runs from
        // 9 to 331 across and from 9 to 235 down. The 24 extra rows hold the caption that
        // RenderStatistics writes.
        sr->AddTexturedAlphaQuad(t.x - 1.0f, t.y - 1.0f, w + 2.0f, h + 24.0f + 2.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f,
                                 CMath_Color(0.0f, 0.0f, 0.0f, 1.0f));
        // A missing target is drawn with no texture instead of being left out, so the layout stays
        // the same.
        sr->SetTexture(lpTarget ? lpTarget->GetTexture() : nullptr, 0);
        sr->AddTexturedAlphaQuad(t.x, t.y + 24.0f, w, h, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f,
                                 CMath_Color(1.0f, 1.0f, 1.0f, 1.0f));
    }
    return Res_Ok;
}

Result CPluginSystem::RenderStatistics()
{
    CGraphics_Font* lpFont = OverlayFont;
    CEffects_System* lpEffects = GetEffects();
    if (!lpFont || !lpEffects || lpFont->Begin() != Res_Ok)
        return Res_Ok;
    const float x = ViewWidth() - 10.0f;
    wchar_t szText[TextSize];
    // _snwprintf adds no terminator when the text fills the buffer; the texts built here stay far
    // below TextSize characters.
    _snwprintf(szText, TextSize, L"Viewport: %ux%u", static_cast<unsigned>(ViewWidth()),
               static_cast<unsigned>(ViewHeight()));
    ShadowedText(lpFont, x, 5.0f, szText);
    _snwprintf(szText, TextSize, L"Particles: %u", static_cast<unsigned>(lpEffects->GetNumActiveParticles()));
    ShadowedText(lpFont, x, 25.0f, szText);
    _snwprintf(szText, TextSize, L"Layers: %u", static_cast<unsigned>(lpEffects->GetNumLayers()));
    ShadowedText(lpFont, x, 45.0f, szText);
    for (unsigned long i = 0; i < lpEffects->GetNumLayers(); ++i)
    {
        const CEffects_System::CEffects_Layer* l = lpEffects->GetLayer(i);
        _snwprintf(szText, TextSize, L"Layer %u: %u [A:%u I:%u]", static_cast<unsigned>(i),
                   static_cast<unsigned>(l->dwNumParticles), static_cast<unsigned>(l->dwNumActiveEffects),
                   static_cast<unsigned>(l->dwNumInactiveEffects));
        // Rows are 20 pixels apart from y = 85, so layer 2 stands at 125.
        ShadowedText(lpFont, x, 85.0f + 20.0f * static_cast<float>(i), szText);
    }
    // The same condition as in RenderThumbnails, so captions and pictures are switched together.
    if (lpPostProcessor && bUsePostProcessing && bShowPostProcessingLayers)
    {
        SFontData kData;
        kData.dwFlags = FDF_Left;
        kData.Color = CMath_Color(1.0f, 1.0f, 1.0f, 1.0f);
        for (const SCaption& c : kCaptions)
        {
            _snwprintf(szText, TextSize, L"%s", c.lpText);
            lpFont->Render(c.x, c.y, &kData, szText);
        }
    }
    return lpFont->End();
}

Result CPluginSystem::Render()
{
    if (!lpGS || !lpMainWindow)
        return Res_Ok;
    HWND hView = lpMainWindow->GetHwnd();
    // A child window is not iconic itself when its frame is minimised, so the root window is
    // tested as well.
    if (IsIconic(hView) || IsIconic(GetAncestor(hView, GA_ROOT)))
        return Res_Ok;
    const float w = ViewWidth(), h = ViewHeight();
    lpGS->SetViewport(0, 0, static_cast<DWORD>(w), static_cast<DWORD>(h));
    // The camera has to be complete before RenderScene, whose passes read its matrix. The target
    // is the position plus the front vector, so the view direction is kept.
    Camera.LookAt(Camera.GetPosition(), Camera.GetPosition() + Camera.GetFront());
    Camera.SetViewport(w, h);
    Camera.SetupCamera();
    const DWORD dwClear = bShowGrid ? 0x222222 : 0xBBBBBB;
    // A failed clear ends the frame before the scene is opened and without a Present.
    if (lpGS->Clear(dwClear) != Res_Ok)
        return Res_Ok;
    // EndScene must pair with a BeginScene that succeeded. Present runs in either case.
    if (lpGS->BeginScene() == Res_Ok)
    {
        RenderScene(dwClear);
        lpGS->EndScene();
    }
    lpGS->Present(static_cast<UINT>(lpMainWindow->GetWidth()), static_cast<UINT>(lpMainWindow->GetHeight()), hView);
    return Res_Ok;
}

Result CPluginSystem::RenderScene(DWORD dwClear)
{
    // A value that climbs from 0 to just under 1 every ten seconds: 23500 ms gives 0.35. The
    // remainder is taken on the integer, before the conversion, so precision does not fade as the
    // timer grows.
    const float fTime = static_cast<float>(Sys_GetTimerMilliseconds() % 10000) / 10000.0f;
    SceneData kScene;
    _Render_SetupScene(&Camera, &kScene, fTime);
    kScene.dwShadowMode = 0;
    SR* sr = lpGS->GetSpriteRenderer();
    if (!sr)
        return Res_Ok;
    // Drops what the sprite renderer still holds from before, so the Render at the end draws this
    // frame's quads.
    sr->Clear();
    sr->SetRenderState(SR::RDS_MagFilter, 10);
    sr->SetRenderState(SR::RDS_MinFilter, 10);
    sr->SetRenderState(SR::RDS_MipFilter, 10);
    // Read once, so that BeginPostProcessing and EndPostProcessing run as a pair.
    const int bPost = UsesPostProcessor();
    if (bPost)
        BeginPostProcessing(dwClear);
    if (bShowGrid)
        _Render_Grid();
    // Particles follow the grid because they are blended over what is already there.
    RenderParticles(&kScene);
    RenderEmitterLines();
    // Ended before the overlays, which keeps bands, markers and text out of the post-processing
    // and makes the targets available to the thumbnails.
    if (bPost)
        EndPostProcessing(fTime);
    RenderLetterbox();
    RenderMarkers();
    RenderThumbnails();
    RenderStatistics();
    return sr->Render();
}
