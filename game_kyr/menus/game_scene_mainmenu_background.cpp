// The character preview behind the account and creation pages: the menu's
// renderers for it, its camera, scene values, layers and particles.
#include "game_scene_mainmenu.h"

#include "game_preview_level.h"
#include "game_systemdata_client.h"

#include "game_kyr_client_gameclient.h"

#include "ulmex_kyr_render_pipeline.h"
#include "ulmex_postprocessor.h"
#include "ulmex_scenedata.h"
#include "ulmex_sortrenderer.h"
#include "ulmex_system.h"

#include "core_effects_system.h"
#include "core_graphics_system.h"

#include <d3d9.h>

#include <cmath>

namespace
{
const float kTwoPi = 6.28318531f;

// Gives the post-processor only when it exists, is switched on and has at least five targets.
// Callers use targets 0 to 4 without checking the index, so a non-null answer is their guarantee.
// Null means the scene goes straight to the back buffer.
CEngine_PostProcessor* PostProcessorOf(CEngine_System* lpSystem)
{
    CEngine_PostProcessor* lpPost = lpSystem ? lpSystem->GetPostProcessor() : nullptr;
    return lpPost && lpSystem->GetUsePostProcessing() == 1 && lpPost->GetNumRT() > 4 ? lpPost : nullptr;
}

void SetLight(CMath_Vector3& v, float r, float g, float b) { v = CMath_Vector3(r, g, b); }
} // namespace

// Without a graphics system the renderers stay uncreated, yet the answer is still Res_Ok.
Result CScene_MainMenu::CreatePreviewRenderers()
{
    CGraphics_System* lpGraphics = GetGraphics();
    if (!lpGraphics)
        return Res_Ok;
    kLightmapper.Create(lpGraphics);
    kFlareRenderer.Create(lpGraphics);
    kShadowRenderer.Create(lpGraphics);
    kShadowRenderer.SetDimensions(2048, 2048);
    return Res_Ok;
}

Result CScene_MainMenu::SetupPreviewCamera()
{
    const DWORD dwNow = GetTickCount();
    // One full sway takes 25000 ms, since 25000 * 0.00004 = 1 turn. At 6250 ms the sine is 1 and s
    // is 0.15; at 18750 ms it is -0.15. The remainder wraps on a whole turn, so the camera doesn't
    // jump there, and it keeps the float small enough to stay precise.
    const float s = std::sin(static_cast<float>(dwNow % 25000) * kTwoPi * 0.00004f) * 0.15f;
    const int bZoom = lpLevel && lpLevel->GetZoom() == 1;
    // The zoomed eye stands at z 1.2 instead of 3, so the sway is cut to a quarter (at most
    // 0.0375) to keep it from looking exaggerated.
    if (bZoom)
        kCamera.LookAt(CMath_Vector3(s * 0.25f, 2.0f, 1.2f), CMath_Vector3(0.0f, 1.8f, 0.0f));
    else
        kCamera.LookAt(CMath_Vector3(s, 2.0f, 3.0f), CMath_Vector3(0.0f, 1.2f, 0.0f));
    // Used unchecked: RenderBackground has already returned if there is no graphics system.
    CGraphics_System* lpGraphics = GetGraphics();
    kCamera.Set3D(1);
    kCamera.SetViewport(lpGraphics->GetViewWidth(), lpGraphics->GetViewHeight());
    return kCamera.SetupCamera();
}

Result CScene_MainMenu::SetupBackgroundRenderData(CGraphics_Camera* lpCamera, float fTime, SSceneRenderData& kData)
{
    kData = SSceneRenderData();
    kData.kModelMatrix = MatrixIdentity();
    kData.lpCamera = lpCamera;
    kData.lpEnvironment = hSky;
    kData.lpTexture4 = kLightmapper.GetTexture();
    kData.fTime = fTime;
    kData.lpShadowMap = kShadowRenderer.GetTexture();
    kData.lpShadowCamera = kShadowRenderer.GetCamera();
    kData.fFogColor[0] = kData.fFogColor[1] = 0.0775f;
    kData.fFogColor[2] = 0.0875f;
    kData.fFogStart = 1.0f;
    kData.fFogEnd = 17.0f;
    kData.kFogVerticalData = CMath_Vector4(0.0f, 0.0f, 1.0f, 0.0f);
    kData.kDiffuseDirection = Normalize(CMath_Vector3(0.0f, -1.0f, -1.0f));
    // Holds while the level is queued and its shadows are drawn; RenderBackgroundLayers replaces
    // slot 0 before its first draw.
    SetLight(kData.kDiffuseColor[0], 0.0775f, 0.0775f, 0.0875f);
    kData.kAmbientColor = CMath_Vector4(0.02f, 0.02f, 0.05f, 1.0f);
    kData.kSpecularColor = CMath_Vector4(1.0f, 1.0f, 1.0f, 2.0f);
    kLightmapper.SetAmbient(CMath_Color(0.0f, 0.0f, 0.0f, 1.0f));
    kLightmapper.SetColorMultiplier(CMath_Color(5.0f, 5.0f, 5.0f, 1.0f));
    CEngine_PostProcessor* lpPost = PostProcessorOf(GetSystem());
    CGraphics_System* lpGraphics = GetGraphics();
    if (lpPost && lpGraphics && lpGraphics->GetDevice())
    {
        // Target 0 is filled between its End and Begin, and is left begun on return because the
        // layers are drawn into it later.
        lpPost->End(0);
        if (IDirect3DSurface9* lpSurface = lpPost->GetRT(0)->GetSurface())
            lpGraphics->GetDevice()->ColorFill(lpSurface, nullptr, 0xFF141416);
        lpPost->Begin(0);
    }
    else if (lpGraphics)
        lpGraphics->Clear(0xFF141416); // drawn straight to the back buffer
    return Res_Ok;
}

// Copies the lightmapper's lights into the scene data, so PreprocessLights must have run for this
// frame. Lights beyond NumPointLights are dropped, which keeps the writes inside the arrays. The
// radius goes into the w of both position and colour.
Result CScene_MainMenu::FillLightSlots(SSceneRenderData& kData)
{
    Kyr_ResetLightSlots(kData, 0);
    const unsigned long n = std::min<unsigned long>(kLightmapper.GetNumLights(), CEngine_ModelRenderer::NumPointLights);
    for (unsigned long i = 0; i < n; ++i)
    {
        const CMath_Vector3 p = kLightmapper.GetLightPosition(i);
        const CMath_Color c = kLightmapper.GetLightColor(i);
        const float r = kLightmapper.GetLightRadius(i);
        kData.kPointLightPosition[i] = CMath_Vector4(p.x, p.y, p.z, r);
        kData.kPointLightColor[i] = CMath_Vector4(c.r, c.g, c.b, r);
        kData.kPointLightAttenuation[i] = kLightmapper.GetLightAttenuation(i);
    }
    kData.dwUseLightArray = 1;
    return Res_Ok;
}

Result CScene_MainMenu::DrawSortedLayers(SSceneRenderData& kData, const unsigned long (*lpDraws)[2],
                                         unsigned long dwCount)
{
    CGraphics_System* lpGraphics = GetGraphics();
    CEngine_SortRenderer* lpSorter = lpLevel->GetSortRenderer();
    // The second number is unpacked here: 0x12 gives direction 1 (0x12 >> 4) and pass flags 2
    // (0x12 & 0xF).
    for (unsigned long i = 0; i < dwCount; ++i)
        lpSorter->Render(lpGraphics, &kData, lpDraws[i][0], static_cast<int>(lpDraws[i][1] >> 4), lpDraws[i][1] & 0xF,
                         0);
    return Res_Ok;
}

Result CScene_MainMenu::RenderBackgroundLayers(SSceneRenderData& kData)
{
    CEngine_SortRenderer* lpSorter = lpLevel->GetSortRenderer();
    // A failed Begin skips the draws and the End as well, and still answers Res_Ok.
    if (lpSorter->Begin() != Res_Ok)
        return Res_Ok;
    lpSorter->CreatePVS(&kData);
    // Each draw: layer, then (direction << 4) | pass flags.
    static const unsigned long kFirst[2][2] = {{0, 0x01}, {0, 0x11}};
    static const unsigned long kSecond[2][2] = {{0, 0x02}, {0, 0x12}};
    // Layer 1 finishes both passes of direction 0 before direction 1 starts, whereas layer 0 runs
    // both directions of one pass before the next pass.
    static const unsigned long kBlended[4][2] = {{1, 0x01}, {1, 0x02}, {1, 0x11}, {1, 0x12}};
    SetLight(kData.kDiffuseColor[0], 0.385f, 0.385f, 0.385f);
    kLightmapper.SetAmbient(
        CMath_Color(kData.kAmbientColor.x, kData.kAmbientColor.y, kData.kAmbientColor.z, kData.kAmbientColor.w));
    DrawSortedLayers(kData, kFirst, 2);
    // The light colours are changed between draws because each draw is handed the same kData.
    // Slots 1 to 3 are set only after the first pass; slot 1 is blacked out again before the
    // blended layer, while slots 2 and 3 stay lit.
    SetLight(kData.kDiffuseColor[1], 1.0f, 0.5f, 0.0f);
    SetLight(kData.kDiffuseColor[2], 0.0f, 0.0f, 0.3f);
    SetLight(kData.kDiffuseColor[3], 0.3f, 0.3f, 0.4f);
    DrawSortedLayers(kData, kSecond, 2);
    SetLight(kData.kDiffuseColor[1], 0.0f, 0.0f, 0.0f);
    DrawSortedLayers(kData, kBlended, 4);
    return lpSorter->End();
}

// Pass 0 draws the scene and pass 2 puts the result on screen; other passes do nothing. Pass 2 may
// arrive without a level, so RenderCaption checks for one itself.
Result CScene_MainMenu::RenderBackground(DWORD dwPass)
{
    CGraphics_System* lpGraphics = GetGraphics();
    if (!lpGraphics || !lpGraphics->GetDevice())
        return Res_Ok;
    if (dwPass == 2)
    {
        CEngine_PostProcessor* lpPost = PostProcessorOf(GetSystem());
        IDirect3DSurface9* lpBack = nullptr;
        if (lpPost && lpPost->GetRT(1)->GetSurface() &&
            lpGraphics->GetDevice()->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &lpBack) == D3D_OK)
        {
            lpGraphics->GetDevice()->StretchRect(lpPost->GetRT(1)->GetSurface(), nullptr, lpBack, nullptr,
                                                 D3DTEXF_NONE);
            // GetBackBuffer added a reference, which must be given back every frame.
            lpBack->Release();
        }
        return RenderCaption();
    }
    if (dwPass != 0 || !lpLevel)
        return Res_Ok;
    const float fLight = fMenuTime * 0.2f;
    // The colour brightens with the menu time: at 2.5 the factor is 0.5, giving 0.5, 0.35 and 0.1.
    UpdateKeyboardDisplay(1.0f * fLight, 0.7f * fLight, 0.2f * fLight);
    SetupPreviewCamera();
    SSceneRenderData kData;
    // The scene time runs from 0 to just under 1 every 10 seconds; 2500 ms gives 0.25.
    SetupBackgroundRenderData(&kCamera, static_cast<float>(GetTickCount() % 10000) * 0.0001f, kData);
    CEngine_PostProcessor* lpPost = PostProcessorOf(GetSystem());
    for (DWORD i = 2; lpPost && i <= 4; ++i)
        lpPost->End(i);
    // The character and the set are queued afresh below: both the frame's
    // and the cached draws of the last frame go, or every frame would add
    // another copy of each model.
    lpLevel->GetSortRenderer()->ClearAllLayers(CEngine_SortRenderer::Clear_Cached | CEngine_SortRenderer::Clear_Frame);
    lpLevel->PreprocessLights(&kCamera, &kLightmapper, &kFlareRenderer);
    // Must follow PreprocessLights, which is handed the lightmapper these slots are read from.
    FillLightSlots(kData);
    SceneSetSorting(&kData, 1);
    lpLevel->Render(&kData, 1, 1, 1);
    lpLevel->RenderShadows(&kData, &kShadowRenderer);
    // Targets 2, 3 and 4 are begun with 1, 2 and 3 as second argument. They were ended above, so
    // queuing the level and drawing its shadows happen without them.
    for (DWORD i = 2; lpPost && i <= 4; ++i)
        lpPost->Begin(i, i - 1);
    if (lpGraphics->BeginStandardVBRendering())
    {
        RenderBackgroundLayers(kData);
        lpGraphics->EndStandardVBRendering();
    }
    // Particles blend with what is already drawn, so they come after the layers.
    RenderParticleLayers(kData);
    return lpLevel->RenderRays(&kData);
}

Result CScene_MainMenu::RenderParticleLayers(SSceneRenderData& kData)
{
    CEffects_System* lpEffects = GetGraphics()->GetEffectsSystem();
    for (unsigned long i = 0; lpEffects && i < lpEffects->GetNumLayers(); ++i)
        lpEffects->RenderWithMaterials(&kData, lpEffects->GetLayer(i), hParticleMaterials[0], hParticleMaterials[1],
                                       hParticleMaterials[0]);
    return Res_Ok;
}

Result CScene_MainMenu::RenderCaption()
{
    CGraphics_Font* lpFont = hSmallFont;
    // Begin is tested last, so no earlier failed condition leaves the font begun without its End.
    if (!lpLevel || lpLevel->GetCharacterShown() != 1 || !lpFont || lpFont->Begin() != Res_Ok)
        return Res_Ok;
    SFontData kData;
    kData.dwFlags = FDF_CenterX;
    kData.Color = CMath_Color(1.0f, 1.0f, 1.0f, 1.0f);
    kData.fScale = 2.0f;
    // The box spans the whole view width, so the text centres on the view: at x 400 in a view 800
    // wide.
    lpFont->RenderAligned(0.0f, 200.0f, GetGraphics()->GetViewWidth(), 50.0f, &kData, lpLevel->GetCaption().Get());
    return lpFont->End();
}
