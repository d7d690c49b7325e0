/*
 * Stores the frame's lights in one growing array for reading by index. The short AddLight derives
 * two axes and the fake mark from its arguments and hands over to the long one, which does the
 * appending.
 */
#include "ulmex_kyr_render_lightmapper.h"

CKyr_Lightmapper::CKyr_Lightmapper()
    : kPosition(0.0f, 0.0f, 0.0f), kAmbient(0.0f, 0.0f, 0.0f), kMultiplier(1.0f, 1.0f, 1.0f)
{
    kLights.SetGrowStep(128);
}

CKyr_Lightmapper::~CKyr_Lightmapper() { kLights.DeleteAll(); }

Result CKyr_Lightmapper::Create(CGraphics_System* lpSystem)
{
    kLights.DeleteAll();
    return SetGraphicsSystem(lpSystem);
}

Result CKyr_Lightmapper::AddLight(const CMath_Vector3& kLightPosition, const CMath_Color& kColor, float fRadius,
                                  float fSecond, unsigned long dwFlags, unsigned long dwKind,
                                  const CMath_Vector3& kAxisA, const CMath_Vector3& kAxisB,
                                  const CMath_Vector4& kAttenuation, int bFake)
{
    // When no slot can be had the light is dropped. Otherwise the whole record is assigned, so
    // nothing remains of a light that used the slot before Clear.
    SLightData* p = kLights.Add();
    if (!p)
        return Res_Ok;
    *p = SLightData{kLightPosition, kColor, fRadius, fSecond, dwFlags, dwKind, kAxisA, kAxisB, kAttenuation, bFake};
    return Res_Ok;
}

Result CKyr_Lightmapper::AddLight(const CMath_Vector3& kLightPosition, const CMath_Color& kColor, float fRadius,
                                  float fSecond, unsigned long dwFlags, unsigned long dwKind, float a, float b,
                                  const CMath_Vector4& kAttenuation)
{
    // The two axes are perpendicular, as a * -b + b * a is 0: (1, 0) gives (1, 0, 0) and (0, 1,
    // 0). The flag test is reduced to 0 or 1.
    return AddLight(kLightPosition, kColor, fRadius, fSecond, dwFlags, dwKind, CMath_Vector3(a, b, 0.0f),
                    CMath_Vector3(-b, a, 0.0f), kAttenuation, (dwFlags & Flag_Fake) ? 1 : 0);
}

Result CKyr_Lightmapper::Render(CMath_Vector3) { return Res_Ok; }

IDirect3DTexture9* CKyr_Lightmapper::GetTexture() const { return kTargets[1].GetTexture(); }
