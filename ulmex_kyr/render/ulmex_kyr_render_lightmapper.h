// The dynamic lights of a frame: the level's scene preprocessing empties the
// list and adds one light per active light component; the world reads them
// by index to fill the shaders' light slots. It also holds the frame's
// ambient colour and colour multiplier. No light map is built: the two
// targets are never created, Render draws nothing and GetTexture gives null.
// Not copyable (copies would share one list).
#pragma once

#include "ulmex_kyr_api.h"

#include "core_graphics_rendertarget.h"
#include "core_graphics_system_object.h"
#include "core_math_color.h"
#include "core_math_vector.h"
#include "core_templates.h"

#include <d3d9.h>

class ULMEX_KYR_API CKyr_Lightmapper : public CGraphics_System_Object
{
public:
    enum
    {
        Flag_Fake = 0x400, // bit 10 of a light component's flags
    };

    // One light, copied word by word.
    struct SLightData
    {
        CMath_Vector3 kPosition;
        CMath_Color kColor;
        float fRadius;
        float fSecond;
        unsigned long dwFlags;
        unsigned long dwKind;
        CMath_Vector3 kAxisA; // (a, b, 0)
        CMath_Vector3 kAxisB; // (-b, a, 0)
        CMath_Vector4 kAttenuation;
        int bFake;
    };

    CKyr_Lightmapper();
    ~CKyr_Lightmapper() override;
    CKyr_Lightmapper(const CKyr_Lightmapper&) = delete;
    CKyr_Lightmapper& operator=(const CKyr_Lightmapper&) = delete;

    // Frees the lights (and keeps the system); Res_Ok.
    Result Create(CGraphics_System* lpSystem);
    Result Destroy() { return kLights.DeleteAll(); }
    // Count to 0: the storage stays, the next light lands in slot 0.
    Result Clear() { return kLights.Reset(); }
    Result Invalidate() { return Res_Ok; }
    Result Restore() { return Res_Ok; }

    // Appends one light; Res_Ok also when the list cannot grow.
    Result AddLight(const CMath_Vector3& kPosition, const CMath_Color& kColor, float fRadius, float fSecond,
                    unsigned long dwFlags, unsigned long dwKind, const CMath_Vector3& kAxisA,
                    const CMath_Vector3& kAxisB, const CMath_Vector4& kAttenuation, int bFake);
    // The components' form: axes from (a, b), fake from the flags.
    Result AddLight(const CMath_Vector3& kPosition, const CMath_Color& kColor, float fRadius, float fSecond,
                    unsigned long dwFlags, unsigned long dwKind, float a, float b, const CMath_Vector4& kAttenuation);

    // Readers by index: the index must be below GetNumLights.
    unsigned long GetNumLights() const { return kLights.GetNumItems(); }
    CMath_Vector3 GetLightPosition(unsigned long i) const { return kLights.GetData()[i].kPosition; }
    CMath_Color GetLightColor(unsigned long i) const { return kLights.GetData()[i].kColor; }
    float GetLightRadius(unsigned long i) const { return kLights.GetData()[i].fRadius; }
    const CMath_Vector4& GetLightAttenuation(unsigned long i) const { return kLights.GetData()[i].kAttenuation; }
    int IsLightFake(unsigned long i) const { return kLights.GetData()[i].bFake; }
    const SLightData* GetLight(unsigned long i) const { return kLights.Get(i); }
    unsigned long GetCapacity() const { return kLights.GetCapacity(); }

    const CMath_Color& GetAmbient() const { return kAmbient; }
    Result SetAmbient(const CMath_Color& kColor)
    {
        kAmbient = kColor;
        return Res_Ok;
    }
    const CMath_Color& GetColorMultiplier() const { return kMultiplier; }
    Result SetColorMultiplier(const CMath_Color& kColor)
    {
        kMultiplier = kColor;
        return Res_Ok;
    }

    // Draws nothing; Res_Ok.
    Result Render(CMath_Vector3 kPosition);
    // The light map's device texture: null, as the map is never made.
    IDirect3DTexture9* GetTexture() const;

private:
    CMath_Vector3 kPosition;
    CMath_Color kAmbient;
    CMath_Color kMultiplier;
    TArray<SLightData> kLights;
    CGraphics_RenderTarget kTargets[2];
};
