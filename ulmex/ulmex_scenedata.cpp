/*
 * Carries a scene pass's settings over into the record that a model draw is rendered from. Fields
 * with no counterpart in the scene, such as additional texture slots 4 to 7, keep what the caller
 * put there.
 */
#include "ulmex_scenedata.h"

#include <cstring>

Result FillRenderDataFromScene(CEngine_ModelRenderer::SModelRenderDataEx& d, SSceneRenderData* lpScene)
{
    // Checked before the first write, so a null scene leaves the record untouched.
    if (!lpScene)
        return Res_Error;
    CEngine_ModelRenderer::SLighting& l = d.kLighting;
    d.lpCamera = lpScene->lpCamera;
    d.kMaterialData.lpOverrideMaterial = SceneOverrideMaterial(lpScene);
    d.dwWireframe = lpScene->dwWireframe;
    d.dwRenderMode = lpScene->dwRenderMode;
    d.lpEnvironment = lpScene->lpEnvironment;
    d.lpTexture4 = lpScene->lpTexture4;
    std::memcpy(l.fFogColor, lpScene->fFogColor, sizeof(l.fFogColor));
    l.fFogStart = lpScene->fFogStart;
    l.fFogEnd = lpScene->fFogEnd;
    l.kFogVerticalData = lpScene->kFogVerticalData;
    l.kDiffuseDirection = lpScene->kDiffuseDirection;
    for (int i = 0; i < 4; ++i)
        l.kDiffuseColor[i] = CMath_Vector4(lpScene->kDiffuseColor[i]);
    l.kAmbientColor = lpScene->kAmbientColor;
    l.kSpecularColor = lpScene->kSpecularColor;
    for (int i = 0; i < CEngine_ModelRenderer::NumPointLights; ++i)
    {
        l.kPointLightPosition[i] = lpScene->kPointLightPosition[i];
        l.kPointLightColor[i] = lpScene->kPointLightColor[i];
        l.kPointLightAttenuation[i] = lpScene->kPointLightAttenuation[i];
    }
    // The loop has just filled the slots, so the count is the full number, not how many of the
    // lights shine.
    l.dwPointLightsSet = CEngine_ModelRenderer::NumPointLights;
    l.lpLightingTexture = lpScene->lpTexture4;
    d.kShadowRendering.lpShadowMap = lpScene->lpShadowMap;
    d.kShadowRendering.lpShadowCamera = lpScene->lpShadowCamera;
    d.kUserData.lpUserData = lpScene->lpUserData;
    d.kUserData.lpRenderCallback = lpScene->lpRenderCallback;
    d.kUserData.lpDrawCallback = lpScene->lpDrawCallback;
    // Textures 0 to 3 keep their index and 4 to 7 move to slots 8 to 11: with i = 1, textures 1
    // and 5 land in slots 1 and 9.
    for (int i = 0; i < 4; ++i)
    {
        d.kAdditionalTextures.lpTextures[i] = lpScene->lpAdditionalTextures[i];
        d.kAdditionalTextures.lpTextures[8 + i] = lpScene->lpAdditionalTextures[4 + i];
    }
    return Res_Ok;
}
