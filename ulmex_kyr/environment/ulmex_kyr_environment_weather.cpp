/*
 * Emits weather particles around the camera and draws one effects layer as textured streaks.
 * fValues carries the state between the steps: MoveTime overwrites it from the linked curves, then
 * AddParticle copies it into each new particle, so a later change does not reach particles already
 * emitted. LinkAnimations looks the curves up under the effect's name, which therefore has to be
 * set first. Render reads no channel values and works from the particles in the layer alone.
 */
#include "ulmex_kyr_environment_weather.h"

#include "ulmex_kyr_terrain_heights.h"

#include "core_effects_system.h"
#include "core_graphics_camera.h"
#include "core_graphics_spriterenderer.h"
#include "core_graphics_system.h"
#include "core_math_tables.h"

#include <cwchar>

namespace
{
struct SChannel
{
    const wchar_t* lpTitle;
    float fDefault;
};
// Indexed by the Channel_ enumeration, so the rows must keep its order. A title is also the key by
// which LinkAnimations finds the curve, so changing one cuts that channel off from its curve.
const SChannel kChannels[CKyr_WeatherEffects::NumChannels] = {
    {L"Patch", 179.0f},   {L"Density", 30.0f}, {L"Speed", 0.5f},          {L"Size", 2.0f},  {L"Position", 1.0f},
    {L"Life time", 1.0f}, {L"Opacity", 1.0f},  {L"Radius", 30.0f},        {L"Depth", 0.0f}, {L"Height", 1.0f},
    {L"Rotation", 0.0f},  {L"Rand dir", 0.0f}, {L"Rendering type", -1.0f}};

const float StreakWidth = 0.2f;
} // namespace

CKyr_WeatherEffects::CKyr_WeatherEffects() : iDensity(DefaultDensity)
{
    for (unsigned long i = 0; i < NumChannels; ++i)
        fValues[i] = kChannels[i].fDefault;
    szName[0] = 0;
}

CKyr_WeatherEffects::~CKyr_WeatherEffects() {}

const wchar_t* CKyr_WeatherEffects::GetChannelTitle(unsigned long dwChannel)
{
    return dwChannel < NumChannels ? kChannels[dwChannel].lpTitle : nullptr;
}

float CKyr_WeatherEffects::GetChannelDefault(unsigned long dwChannel)
{
    return dwChannel < NumChannels ? kChannels[dwChannel].fDefault : 0.0f;
}

Result CKyr_WeatherEffects::SetName(const wchar_t* lpName)
{
    // _snwprintf writes no terminator when the text fills the count of 127, so the last element is
    // set by hand.
    _snwprintf(szName, NameLength - 1, L"%s", lpName ? lpName : L"");
    szName[NameLength - 1] = 0;
    return Res_Ok;
}

Result CKyr_WeatherEffects::SetValue(unsigned long dwChannel, float fValue)
{
    if (dwChannel >= NumChannels)
        return Res_Error;
    fValues[dwChannel] = fValue;
    return Res_Ok;
}

Result CKyr_WeatherEffects::LinkAnimations(CEngine_AnimationSet* lpSet)
{
    for (CEngine_AnimationSet::CAnimation_Handle& kHandle : kHandles)
        kHandle.Destroy();
    if (!lpSet)
        return Res_Ok;
    for (unsigned long i = 0; i < NumChannels; ++i)
        lpSet->GetHandle(szName, kChannels[i].lpTitle, kHandles[i]);
    return Res_Ok;
}

Result CKyr_WeatherEffects::MoveTime(CGraphics_System* lpSystem, CGraphics_Camera* lpCamera,
                                     CKyr_TerrainHeights* lpHeights, float fHour)
{
    // A channel without a float curve keeps the value from the constructor or SetValue; one with
    // such a curve is read anew at each call, which replaces anything set by hand.
    for (unsigned long i = 0; i < NumChannels; ++i)
        if (kHandles[i].GetControlerType() == CEngine_AnimationSet::Controller_FloatTCB)
            kHandles[i].GetFloat(fValues[i], fHour);
    if (iDensity < 0)
        iDensity = 0;
    if (iDensity == 0 || !lpSystem || !lpSystem->GetEffectsSystem())
        return Res_Ok;
    // The default of -1 selects layer 0, which Render does not draw.
    const unsigned long dwLayer = fValues[Channel_RenderingType] > 0.0f ? 1 : 0;
    for (int i = 0; i < iDensity; ++i)
        AddParticle(lpSystem->GetEffectsSystem(), lpCamera, lpHeights, dwLayer);
    return Res_Ok;
}

Result CKyr_WeatherEffects::AddParticle(CEffects_System* lpEffects, CGraphics_Camera* lpCamera,
                                        CKyr_TerrainHeights* lpHeights, unsigned long dwLayer)
{
    if (!lpEffects || !lpCamera)
        return Res_Error;
    CEffects_System::ParticleNode* p = lpEffects->Add_Particle(lpEffects->GetLayer(dwLayer));
    if (!p)
        return Res_Error;
    p->Reset();
    p->fRemainingLife = fValues[Channel_LifeTime];
    p->fAge = 0.25f;
    p->fSize = fValues[Channel_Size];
    p->fSizeAddition = 0.0f;
    p->fWidthFactor = 1.0f;
    p->fHeightFactor = fValues[Channel_Height];
    p->fRotationSpeed = 0.0f;
    p->fRotationAngle = fValues[Channel_Rotation];
    p->fOpacity = fValues[Channel_Opacity];
    p->dwRenderFlags = RenderFlags;
    // Goes through long because converting a negative float straight to an unsigned type is
    // undefined.
    p->dwAtlasCell = static_cast<unsigned long>(static_cast<long>(fValues[Channel_Patch]));
    const CMath_Vector3& kEye = lpCamera->GetPosition();
    const CMath_Vector3& kFront = lpCamera->GetFront();
    if (fValues[Channel_Position] < 0.5f)
    {
        if (lpHeights)
        {
            const CMath_Vector3 kAbove =
                kEye + kFront * 30.0f + Math_GetRandVector() * 10.0f + CMath_Vector3(0.0f, 10.0f, 0.0f);
            CKyr_TerrainHeights::SRaycastInfo kInfo;
            lpHeights->GetHeightAtPosition(kAbove, &kInfo);
            p->kPosition = kInfo.kPosition;
            p->kVelocity = CMath_Vector3(fValues[Channel_RandDir], fValues[Channel_Speed], 0.0f);
        }
    }
    else
    {
        // Speed is negated for falling: the default 0.5 gives a vertical velocity of -0.5, whereas
        // the rising branch uses +0.5.
        p->kPosition = kEye + kFront * 50.0f + Math_GetRandVector() * 20.0f + CMath_Vector3(0.0f, 20.0f, 0.0f);
        p->kVelocity = CMath_Vector3(fValues[Channel_RandDir], -fValues[Channel_Speed], 0.0f);
    }
    p->fSpare0 = 1.0f;
    p->fSpare1 = 1.0f;
    return Res_Ok;
}

void CKyr_WeatherEffects::GetCellCoordinates(unsigned long dwCell, CMath_Vector3 kUVs[4])
{
    const float d = 1.0f / 16.0f;
    // Cells run row by row, 16 to a row: the default cell 179 is column 3 (179 % 16) of row 11
    // (179 / 16), so u = 0.1875 and v = 0.6875.
    const float u = static_cast<float>(dwCell % 16) * d;
    const float v = static_cast<float>(dwCell / 16) * d;
    kUVs[0] = CMath_Vector3(u + d, v, 0.0f);
    kUVs[1] = CMath_Vector3(u, v, 0.0f);
    kUVs[2] = CMath_Vector3(u, v + d, 0.0f);
    kUVs[3] = CMath_Vector3(u + d, v + d, 0.0f);
}

Result CKyr_WeatherEffects::Render(CGraphics_System* lpSystem, CEngine_ModelRenderer::SSceneRenderData*,
                                   CGraphics_Camera* lpCamera, TextureRef& kTexture)
{
    if (!lpSystem || !lpCamera || !lpSystem->GetSpriteRenderer() || !lpSystem->GetEffectsSystem())
        return Res_Ok;
    // Layer 1 is not divided by effect, so one call draws every streak in it with the one texture
    // given.
    CEffects_System::CEffects_Layer* lpLayer = lpSystem->GetEffectsSystem()->GetLayer(1);
    if (!lpLayer)
        return Res_Ok;
    typedef CGraphics_SpriteRenderer SR;
    SR* lpSR = lpSystem->GetSpriteRenderer();
    lpSR->SetRenderState(SR::RDS_ZWrite, 0);
    lpSR->SetRenderState(SR::RDS_AlphaBlend, 1);
    lpSR->SetRenderState(SR::RDS_BlendMode, 1);
    lpSR->SetRenderState(SR::RDS_MagFilter, 10);
    lpSR->SetRenderState(SR::RDS_MinFilter, 10);
    lpSR->SetRenderState(SR::RDS_MipFilter, 10);
    lpSR->SetTexture(kTexture.IsValid() ? kTexture->GetTexture() : nullptr, 0);
    for (CEffects_System::ParticleNode* p = lpLayer->lpParticles; p; p = p->lpNext)
    {
        CMath_Vector3 kUVs[4];
        GetCellCoordinates(p->dwAtlasCell, kUVs);
        // The rotation and height fields serve here as x and y offsets, not as an angle and a
        // scale: with the defaults 0 and 1 the streak runs from one unit above the particle
        // straight down to it.
        const CMath_Vector3 kFrom = p->kPosition + CMath_Vector3(p->fRotationAngle, p->fHeightFactor, 0.0f);
        lpSR->Add3DQuad(lpCamera, kFrom, p->kPosition, StreakWidth, kUVs, p->fOpacity);
    }
    return Res_Ok;
}
