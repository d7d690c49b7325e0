// The world's frame: Render_SetupScene and Render with the light gathering,
// the keyboard-display update, the timing slots, the statistics lines and
// the profiling events (see ulmex_kyr_render_pipeline.h).
#include "ulmex_kyr_render_pipeline.h"
#include "ulmex_kyr_render_local.h"

// The frame's passes are members of the world, which owns every resource
// they draw with.
#include "ulmex_kyr_world.h"

#include "core_effects_system.h"
#include "core_system_console.h"
#include "core_system_init.h"
#include "core_templates_resourcekinds.h"
#include "ulmex_postprocessor.h"
#include "ulmex_scenedata.h"
#include "ulmex_sortrenderer.h"

#include <d3d9.h>
#include <mmsystem.h>

#include <algorithm>
#include <cmath>

namespace
{
// The nearest-light rule of Kyr_InsertNearestLights run on distances and
// indices only (fake lights and NaN positions skipped), so that a frame
// with many lights copies just the kept ones; the slots come out in the
// same order as inserting the lights one by one into an empty list.
struct SNearLight
{
    // Squared, which orders lights just as the true distance would and saves the root.
    float fDistance;
    // Index into the lightmapper's list, so it holds only until that list is cleared or refilled.
    unsigned long dwIndex;
};

// Fills free slots first, then lets each nearer light replace the farthest kept one. With two
// slots and squared distances 9, 4, 1 the slots go from {9, 4} to {1, 4}. The result is the
// nearest set but is not sorted by distance. Returns the number of slots in use.
unsigned long SelectNearestLights(const CKyr_Lightmapper& m, const CMath_Vector3& p,
                                  SNearLight (&kNear)[Kyr_MaxNearestLights])
{
    unsigned long n = 0, dwFarthest = 0;
    float b = 0.0f;
    int bKnown = 0;
    for (unsigned long i = 0; i < m.GetNumLights(); ++i)
    {
        const CKyr_Lightmapper::SLightData& k = *m.GetLight(i);
        if (k.bFake || std::isnan(k.kPosition.x) || std::isnan(k.kPosition.y) || std::isnan(k.kPosition.z))
            continue;
        const float a = SquareMagnitude(k.kPosition - p);
        // The farthest kept light is searched for again only after a slot has changed; lights that
        // are turned away cost one comparison.
        if (!bKnown)
        {
            b = 0.0f;
            dwFarthest = 0;
            for (unsigned long j = 0; j < n; ++j)
                if (kNear[j].fDistance > b)
                {
                    b = kNear[j].fDistance;
                    dwFarthest = j;
                }
            bKnown = 1;
        }
        const int bFull = n >= Kyr_MaxNearestLights;
        // Only a strictly farther light is turned away; one at the same distance as the farthest
        // takes its slot.
        if (bFull && a > b)
            continue;
        kNear[bFull ? dwFarthest : n++] = {a, i};
        bKnown = 0;
    }
    return n;
}

// Null means no recording. The recorder and its user pointer belong to the whole process, not to
// one world.
Kyr_RenderEventRecorder s_lpRecorder = nullptr;
void* s_lpRecorderUser = nullptr;
// Kept outside the world object, so all worlds share it. It starts at the origin, so a first frame
// in cell (0, 0) is no cell change.
CMath_Vector3 s_vLastCellPosition(0.0f, 0.0f, 0.0f);

// Fills an unused light slot: w carries the radius, as in _GatherLights, so this is a light of
// radius 1 placed far to the negative side.
const CMath_Vector4 kFarLightPosition(-100.0f, -100.0f, -100.0f, 1.0f);
const CMath_Vector4 kUnit(1.0f, 1.0f, 1.0f, 1.0f);

// A NaN fails both comparisons and comes back unchanged.
float Clamp(float v, float a, float b) { return v < a ? a : (v > b ? b : v); }
// f is the share of v that is kept: 1 gives v, 0 gives c. For v 0.8, c 0 and f 0.25 the result is
// 0.2.
float Fade(float v, float c, float f) { return c + (v - c) * f; }

} // namespace

using namespace kyr_render;

// The recorder is told first, with 1 for a begin; Kyr_EndRenderEvent sends a null name and 0. Each
// begin needs one end, which CFrameEvent takes care of.
int Kyr_BeginRenderEvent(const wchar_t* lpName)
{
    if (s_lpRecorder)
        s_lpRecorder(lpName, 1, s_lpRecorderUser);
    return D3DPERF_BeginEvent(0xFFFFFFFF, lpName);
}

int Kyr_EndRenderEvent()
{
    if (s_lpRecorder)
        s_lpRecorder(nullptr, 0, s_lpRecorderUser);
    return D3DPERF_EndEvent();
}

void Kyr_SetRenderEventRecorder(Kyr_RenderEventRecorder lpRecorder, void* lpUser)
{
    s_lpRecorder = lpRecorder;
    s_lpRecorderUser = lpUser;
}

// The wrap tests for equality, so the counter must stay within 0 to Kyr_LastLogicFrame; a larger
// value would simply go on counting.
unsigned long Kyr_NextLogicFrame(unsigned long dwCounter)
{
    return dwCounter == static_cast<unsigned long>(Kyr_LastLogicFrame) ? 0 : dwCounter + 1;
}

// With size 64 and iMax 16, a value of 130 gives cell 2, -5 gives 0 and 5000 gives 16. The upper
// bound is iMax itself, so the result is meant for comparing and can be one past the last sector
// index. The negated tests also catch a NaN size.
int Kyr_GetRenderCell(float fValue, float fSize, int iMax)
{
    if (!(fSize > 0.0f) || std::isnan(fValue))
        return 0;
    const float f = std::floor(fValue / fSize);
    if (!(f > 0.0f))
        return 0;
    // Compared as a float before the cast, since casting a value too large for int is undefined.
    return f >= static_cast<float>(iMax) ? iMax : static_cast<int>(f);
}

// Rounds down to a sector corner and keeps it between 0 and fLimit: with size 64 and limit 1024,
// 130 gives 128, -5 gives 0 and 5000 gives 1024.
float Kyr_GetSnappedOrigin(float fValue, float fSize, float fLimit)
{
    if (!(fSize > 0.0f) || std::isnan(fValue))
        return 0.0f;
    const float f = std::floor(fValue / fSize) * fSize;
    return f > fLimit ? fLimit : (f > 0.0f ? f : 0.0f);
}

// Covers the slots from dwFirst to the end, so 0 resets them all and a value at or past
// NumPointLights does nothing.
void Kyr_ResetLightSlots(CEngine_ModelRenderer::SSceneRenderData& kData, unsigned long dwFirst)
{
    for (unsigned long i = dwFirst; i < CEngine_ModelRenderer::NumPointLights; ++i)
    {
        kData.kPointLightPosition[i] = kFarLightPosition;
        kData.kPointLightColor[i] = kUnit;
        kData.kPointLightAttenuation[i] = kUnit;
    }
}

// Blends the diffuse, light and specular colours towards c, with f as the share of the old colour.
// The limit is 100 rather than 1, so colours brighter than white survive the fade; the w of the
// four-part colours is not touched.
void Kyr_ApplySceneFade(CEngine_ModelRenderer::SSceneRenderData& kData, float f, const CMath_Color& c)
{
    auto kFade3 = [&](CMath_Vector3& v) {
        v = CMath_Vector3(Clamp(Fade(v.x, c.r, f), 0.0f, 100.0f), Clamp(Fade(v.y, c.g, f), 0.0f, 100.0f),
                          Clamp(Fade(v.z, c.b, f), 0.0f, 100.0f));
    };
    auto kFade4 = [&](CMath_Vector4& v) {
        CMath_Vector3 k(v.x, v.y, v.z);
        kFade3(k);
        v = CMath_Vector4(k.x, k.y, k.z, v.w);
    };
    for (CMath_Vector3& v : kData.kDiffuseColor)
        kFade3(v);
    kFade4(kData.kLightColor);
    kFade4(kData.kSpecularColor);
}

// Fades from white, so f 1 gives a neutral multiplier: for c.r 0.2 and f 0.5 the red factor is
// 0.6. Unlike the scene colours it is held to at most 1.
CMath_Color Kyr_GetFadedMultiplier(float f, const CMath_Color& c)
{
    return CMath_Color(Clamp(Fade(1.0f, c.r, f), 0.0f, 1.0f), Clamp(Fade(1.0f, c.g, f), 0.0f, 1.0f),
                       Clamp(Fade(1.0f, c.b, f), 0.0f, 1.0f), Clamp(Fade(1.0f, c.a, f), 0.0f, 1.0f));
}

// For radius 40 the limit is 20: a move of 4 gives 16 and keeps the map, a move of 5 gives 25 and
// redraws it. The negated comparison also redraws for a zero radius and for NaN positions.
int Kyr_ShadowNeedsRedraw(int bForce, const CMath_Vector3& kLast, const CMath_Vector3& kEye, float fRadius)
{
    const CMath_Vector3 d = kEye - kLast;
    const float fSquared = d.x * d.x + d.y * d.y + d.z * d.z;
    // A squared distance against half the radius, as the settings were tuned.
    return bForce != 0 || !(fRadius * 0.5f > fSquared) ? 1 : 0;
}

CMath_Vector3 Kyr_GetTrailColor(int bRacialMaterial, int bSpecialTemplate)
{
    if (bRacialMaterial)
        return CMath_Vector3(1.0f, 1.0f, 0.0f);
    return bSpecialTemplate ? CMath_Vector3(0.5f, 0.5f, 1.0f) : CMath_Vector3(1.0f, 1.0f, 1.0f);
}

// One full turn takes 10000 ms: 2500 gives about 1.571, a quarter turn. The remainder is taken on
// the integer, because a large millisecond count would lose precision as a float.
float Kyr_GetAuraAngle(unsigned long dwMilliseconds)
{
    return static_cast<float>(dwMilliseconds % 10000) / 10000.0f * 6.2831853f;
}

CMath_Vector3 CKyr_World::GetLastCellPosition() { return s_vLastCellPosition; }
void CKyr_World::SetLastCellPosition(const CMath_Vector3& v) { s_vLastCellPosition = v; }

// Prepares kData and the world's own camera for Render. Without lpCamera the world camera keeps
// the placement of the last call, and kData points to it either way.
Result CKyr_World::Render_SetupScene(SSceneRenderData& kData, float fTime, float fHour, CGraphics_Texture* lpTexture,
                                     CGraphics_Camera* lpCamera)
{
    // A negative hour means no change, and the stored hour goes on being used.
    if (fHour >= 0.0f)
        fCurrentHour = fHour;
    CGraphics_System* lpGraphics = GetGraphicsSystem();
    if (lpCamera)
    {
        kCamera.SetRight(lpCamera->GetRight());
        kCamera.SetUp(lpCamera->GetUp());
        kCamera.SetFront(lpCamera->GetFront());
        kCamera.Set3D(lpCamera->Get3D());
        kCamera.SetNearDistance(lpCamera->GetNearDistance());
        kCamera.SetFarDistance(lpCamera->GetFarDistance());
        kCamera.SetFOV(lpCamera->GetFOV());
        kCamera.SetZoom(lpCamera->GetZoom());
        if (lpGraphics)
            kCamera.SetViewport(lpGraphics->GetViewWidth(), lpGraphics->GetViewHeight());
        // The shake moves the eye and the look-at point by the same amount, so the picture shifts
        // but the view direction does not turn.
        const CMath_Vector3 p = lpCamera->GetPosition() + vCameraShakeOffset * fCameraShakeRadius;
        kCamera.LookAt(p, p + lpCamera->GetFront());
        kCamera.SetupCamera();
        vOptimalShadowFocus = p;
    }
    kData.kModelMatrix = MatrixIdentity();
    kData.lpCamera = &kCamera;
    kData.lpEnvironment = lpTexture;
    kData.lpTexture4 = kLightmapper.GetTexture();
    kData.lpReserved0 = nullptr;
    kData.dwWireframe = static_cast<DWORD>(bRenderWireframe);
    kData.fTime = fTime;
    kData.lpOverrideMaterial = nullptr;
    kData.lpShadowMap = kShadowRenderer.GetTexture();
    kData.lpShadowCamera = kShadowRenderer.GetCamera();
    kData.kLightPosition = CMath_Vector3(vLightPosition.x, vLightPosition.y, vLightPosition.z);
    kData.dwUseLightArray = 1;
    // The level's meshes queue in the sort renderer, whose passes draw them.
    SceneSetSorting(&kData, 1);
    // Runs before the fade, which has to act on the colours that this calculation leaves in kData;
    // in the other order it could undo the fade.
    kEnvironment.CalculateEnvironmentForTime(kData, kPlayerData, fCurrentHour);
    kLightmapper.SetAmbient(CMath_Color(0.0f, 0.0f, 0.0f, 1.0f));
    kData.kDiffuseDirection = Normalize(kShadowRenderer.GetCamera()->GetFront());
    kData.dwShadowMode = bRenderShadows == 1 ? 0 : 2;
    // Modes above Fade_Falling leave the scene colours and the lightmapper's multiplier as they
    // are.
    if (dwFadeMode <= Fade_Falling)
    {
        Kyr_ApplySceneFade(kData, fFadeValue, kFadeColor);
        kLightmapper.SetColorMultiplier(Kyr_GetFadedMultiplier(fFadeValue, kFadeColor));
    }
    // All slots start out as the far filler light; _GatherLights later overwrites the first ones
    // during Render.
    Kyr_ResetLightSlots(kData, 0);
    // The effects system fades and orders its particles from the viewer.
    if (CEffects_System* lpEffects = lpGraphics ? lpGraphics->GetEffectsSystem() : nullptr)
        lpEffects->SetFadeOrigin(kCamera.GetPosition());
    return Res_Ok;
}

// Flushes the driver's commands before reading the clock, so that queued drawing counts towards
// this slot and not the next. dwSlot is not checked and must lie within afTimings.
void CKyr_World::_StoreTiming(unsigned long dwSlot)
{
    if (CGraphics_System* lpGraphics = GetGraphicsSystem())
        lpGraphics->FlushDriverCommandBuffer();
    afTimings[dwSlot] = kRenderTimer.GetAndReset();
}

// The timer restarts even when nothing is printed, so a line covers only the time since the
// previous call. lpFormat must take exactly one floating-point value.
void CKyr_World::_LogTiming(const wchar_t* lpFormat)
{
    const float fSeconds = kLogTimer.GetAndReset();
    if (lpConsole && bWriteStatistics == 1)
        lpConsole->Write(0xFFFFFFFF, lpFormat, static_cast<double>(fSeconds));
}

void CKyr_World::_EndSceneTargets()
{
    if (!lpPostProcessor)
        return;
    for (DWORD i = 2; i <= 4; ++i)
        lpPostProcessor->End(i);
}

// Target i is begun at position i - 1, so 2, 3 and 4 go to 1, 2 and 3. _RenderWorldLayers begins
// target 2 again with the same pair, and the two places must agree.
void CKyr_World::_BeginSceneTargets()
{
    if (!lpPostProcessor)
        return;
    for (DWORD i = 2; i <= 4; ++i)
        lpPostProcessor->Begin(i, i - 1);
}

// Empties the first two material slots so that nothing from an earlier pass carries over. The
// statistics are collected in a local and dropped.
Result CKyr_World::_RenderLevel(SSceneRenderData& kData, unsigned long dwFlags)
{
    kData.lpMaterialSlots[0] = kData.lpMaterialSlots[1] = nullptr;
    SLevelRenderStats kStats = {0, 0};
    return kLevel.Render(&kData, &kStats, dwFlags);
}

// Picks the lights nearest to the camera in the editor, or to vLightPosition in the game, into
// kLightList and copies them to the shader slots. The list keeps world positions for
// _UpdateVisualisation; only the shader copies are shifted.
Result CKyr_World::_GatherLights(SSceneRenderData& kData)
{
    kLightList.Reset();
    const CMath_Vector3 kReference =
        gbEditor ? kData.lpCamera->GetPosition() : CMath_Vector3(vLightPosition.x, vLightPosition.y, vLightPosition.z);
    SNearLight kNear[Kyr_MaxNearestLights];
    const unsigned long dwNear = SelectNearestLights(kLightmapper, kReference, kNear);
    for (unsigned long j = 0; j < dwNear; ++j)
    {
        const unsigned long i = kNear[j].dwIndex;
        SLight* k = kLightList.Add();
        if (!k)
            break;
        k->kPosition = kLightmapper.GetLightPosition(i);
        k->kColor = kLightmapper.GetLightColor(i);
        k->fRadius = kLightmapper.GetLightRadius(i);
        k->kAttenuation = kLightmapper.GetLightAttenuation(i);
    }
    const CMath_Vector3 kOrigin = gbEditor ? CMath_Vector3(0.0f, 0.0f, 0.0f) : kWorldInitData.GetRenderOrigin();
    // The list may hold more lights than the shader has slots; the surplus stays in the list and
    // is not copied.
    const unsigned long n = std::min<unsigned long>(kLightList.GetNumItems(), CEngine_ModelRenderer::NumPointLights);
    for (unsigned long i = 0; i < n; ++i)
    {
        const SLight& k = *kLightList.Get(i);
        // Made relative to the render origin, as the drawing is: a light at x 130 with the origin
        // at 128 goes to the shader as 2.
        const CMath_Vector3 p = k.kPosition - kOrigin;
        kData.kPointLightPosition[i] = CMath_Vector4(p.x, p.y, p.z, k.fRadius);
        kData.kPointLightColor[i] = CMath_Vector4(k.kColor.r, k.kColor.g, k.kColor.b, k.fRadius);
        kData.kPointLightAttenuation[i] = k.kAttenuation;
    }
    Kyr_ResetLightSlots(kData, n);
    return Res_Ok;
}

// Rebuilds the light set from nothing: one light at the camera in the scene's light colour, then
// one per entry of kLightList, which _GatherLights must have filled for this frame.
Result CKyr_World::_UpdateVisualisation(SSceneRenderData& kData)
{
    kVisualisationSystem.DeleteAllLights();
    CGraphics_Camera* lpCam = kData.lpCamera;
    if (CVisualisationLightSource* lpLight = kVisualisationSystem.AddLight())
    {
        lpLight->SetPosition(lpCam->GetPosition());
        lpLight->SetColor(
            CMath_Color(kData.kLightColor.x, kData.kLightColor.y, kData.kLightColor.z, kData.kLightColor.w));
        lpLight->SetRadius(200.0f);
    }
    for (unsigned long i = 0; i < kLightList.GetNumItems(); ++i)
    {
        const SLight& k = *kLightList.Get(i);
        CMath_Color c = k.kColor;
        const float fLargest = std::max(c.r, std::max(c.g, c.b));
        // Divides by the largest channel so that none exceeds 1 while the hue stays: (2, 1, 0.5)
        // becomes (1, 0.5, 0.25).
        if (fLargest >= 1.0f)
            c = CMath_Color(c.r / fLargest, c.g / fLargest, c.b / fLargest, c.a);
        if (CVisualisationLightSource* lpLight = kVisualisationSystem.AddLight())
        {
            lpLight->SetPosition(k.kPosition);
            lpLight->SetColor(c);
            lpLight->SetRadius(10.0f);
        }
    }
    // The lights are rebuilt in any case, but the update waits until the local player has an
    // entity.
    if (kLevel.GetDynamicEntityForLocalPlayer())
        kVisualisationSystem.Update(CMath_Vector3(vLightPosition.x, vLightPosition.y, vLightPosition.z),
                                    lpCam->GetRight(), lpCam->GetUp(), lpCam->GetFront());
    return Res_Ok;
}

// Draws dwCount rows in one begin and end pair; the three numbers of a row go unchanged to the
// sorter's Render. The sorter must have begun already.
void CKyr_World::_DrawSorted(SSceneRenderData& kData, const CMath_Vector3& kOffset, const unsigned long (*lpDraws)[3],
                             unsigned long dwCount)
{
    CGraphics_System* lpGraphics = GetGraphicsSystem();
    CEngine_SortRenderer* lpSorter = kLevel.GetSortRenderer();
    // The geometry is placed relative to kOffset, so the camera is moved by the same amount: x 130
    // with offset 128 draws from 2. The destructor puts it back on the early return too.
    CMovedCamera kMoved(kData.lpCamera, kOffset);
    if (bRenderEntities != 1 || !lpGraphics || !lpGraphics->BeginStandardVBRendering())
        return;
    for (unsigned long i = 0; i < dwCount; ++i)
        lpSorter->Render(lpGraphics, &kData, lpDraws[i][0], static_cast<int>(lpDraws[i][1]), lpDraws[i][2], 0);
    lpGraphics->EndStandardVBRendering();
}

// Draws between one Begin and End of the sorter: first entity layer, terrain, sky, springs, second
// entity layer, auras and projectors. If the sorter does not begin, the whole pass is skipped,
// terrain and sky included.
Result CKyr_World::_RenderWorldLayers(SSceneRenderData& kData, CEngine_ModelRenderer::SModelRenderDataEx& kSky)
{
    CEngine_SortRenderer* lpSorter = kLevel.GetSortRenderer();
    if (!BeginSorter(lpSorter))
        return Res_Ok;
    if (bRenderEntities == 1)
    {
        lpSorter->CreatePVS(&kData);
        _StoreTiming(16);
        _LogTiming(L"entity create pvs: %f sec");
    }
    static const unsigned long kFirst[1][3] = {{0, 0, 3}};
    static const unsigned long kSecond[1][3] = {{0, 1, 3}};
    const CMath_Vector3 kDynamic = lpSorter->GetDynamicOffset();
    _DrawSorted(kData, kDynamic, kFirst, 1);
    _StoreTiming(5);
    _LogTiming(L"entity render models: %f sec");
    if (bRenderTerrain == 1)
    {
        const CMath_Vector3 kOrigin = gbEditor ? CMath_Vector3(0.0f, 0.0f, 0.0f) : kWorldInitData.GetRenderOrigin();
        // Lives only inside this block, so the camera is back in its world position before the sky
        // is drawn.
        CMovedCamera kMoved(kData.lpCamera, kOrigin);
        kTerrain.Render(&kData, &kTerrainStats, kOrigin);
    }
    _StoreTiming(6);
    _LogTiming(L"terrain render: %f sec");
    if (hSkydome.IsValid())
        _Render_Sky(kData, kSky);
    _StoreTiming(17);
    _LogTiming(L"skydome render: %f sec");
    _RenderSpringSystems(kData);
    _StoreTiming(18);
    _LogTiming(L"spring render: %f sec");
    _DrawSorted(kData, kDynamic, kSecond, 1);
    _StoreTiming(7);
    _LogTiming(L"entity render 2: %f sec");
    // Target 2 is taken off while auras and projectors draw, so they leave its contents alone, and
    // is put back for the passes that follow.
    if (lpPostProcessor)
        lpPostProcessor->End(2);
    _Render_Auras(kData);
    _Render_Projectors(kData);
    if (lpPostProcessor)
        lpPostProcessor->Begin(2, 1);
    _StoreTiming(19);
    _LogTiming(L"auras render: %f sec");
    lpSorter->End();
    return Res_Ok;
}

Result CKyr_World::_RenderSortedModels(SSceneRenderData& kData)
{
    CEngine_SortRenderer* lpSorter = kLevel.GetSortRenderer();
    if (BeginSorter(lpSorter) && bRenderEntities == 1)
    {
        static const unsigned long kBlended[2][3] = {{1, 0, 3}, {1, 1, 1}};
        static const unsigned long kLast[1][3] = {{1, 1, 2}};
        // The first two rows use the dynamic offset, the last one the render origin, so they need
        // separate calls with separate camera moves.
        _DrawSorted(kData, lpSorter->GetDynamicOffset(), kBlended, 2);
        const CMath_Vector3 kOrigin = gbEditor ? CMath_Vector3(0.0f, 0.0f, 0.0f) : kWorldInitData.GetRenderOrigin();
        _DrawSorted(kData, kOrigin, kLast, 1);
        lpSorter->End();
    }
    return Res_Ok;
}

Result CKyr_World::_RenderEffectsWithMaterials(SSceneRenderData& kData)
{
    CGraphics_System* lpGraphics = GetGraphicsSystem();
    CEffects_System* lpEffects = lpGraphics ? lpGraphics->GetEffectsSystem() : nullptr;
    if (!lpEffects)
        return Res_Ok;
    // Light and diffuse colours are saved because kData is shared with the passes that follow,
    // such as the flares. Particles are drawn with a black light and white diffuse colours, so the
    // scene's lighting does not tint them.
    const CMath_Vector4 kLight = kData.kLightColor;
    CMath_Vector3 kAmbient[4];
    std::copy(kData.kDiffuseColor, kData.kDiffuseColor + 4, kAmbient);
    kData.kLightColor = CMath_Vector4(0.0f, 0.0f, 0.0f, 0.0f);
    std::fill(kData.kDiffuseColor, kData.kDiffuseColor + 4, CMath_Vector3(1.0f, 1.0f, 1.0f));
    for (unsigned long i = 0; i < lpEffects->GetNumLayers(); ++i)
        lpEffects->RenderWithMaterials(&kData, lpEffects->GetLayer(i), hParticleMaterials[0], hParticleMaterials[1],
                                       hParticleMaterials[0]);
    // Both must be put back before returning; otherwise the rest of the frame would draw with the
    // particle values.
    kData.kLightColor = kLight;
    std::copy(kAmbient, kAmbient + 4, kData.kDiffuseColor);
    return Res_Ok;
}
