// Weather effects: rain, snow, leaves or sparks emitted around the camera
// into the effects system and drawn as streaks. Each effect belongs to one
// day and follows the curves of the day-file group named after it; the
// hour of the day is the curves' time axis.
//
// The current values start at their defaults and take a channel's value
// whenever MoveTime can read it (float channels only). The density (the
// particles emitted per step) is the effect's own count: the "Density"
// curve feeds only the environment's position blend.
#pragma once

#include "ulmex_kyr_api.h"

#include "core_animation_set.h"
#include "core_file_ioobject.h"
#include "core_graphics_modelrenderer.h"
#include "core_graphics_system_object.h"
#include "core_graphics_texture.h"
#include "core_templates_resourcemanager.h"

class CEffects_System;
class CGraphics_Camera;
class CKyr_TerrainHeights;
class CKyr_WorldInitData;

class ULMEX_KYR_API CKyr_WeatherEffects : public CFile_IOObject, public CGraphics_System_Object
{
public:
    typedef TResourceManager<CGraphics_Texture>::THandleR TextureRef;
    // The channels, in the group named after the effect.
    enum
    {
        Channel_Patch,         // atlas cell of the particle texture (16 x 16 cells)
        Channel_Density,       // strength blended by position
        Channel_Speed,         // vertical speed of a new particle
        Channel_Size,          // particle size
        Channel_Position,      // below 0.5 rise from the ground, else fall from above
        Channel_LifeTime,      // seconds
        Channel_Opacity,       //
        Channel_Radius,        // stored only
        Channel_Depth,         // stored only
        Channel_Height,        // vertical extent of a streak
        Channel_Rotation,      // horizontal extent of a streak
        Channel_RandDir,       // sideways speed of a new particle
        Channel_RenderingType, // above 0 streaks in effects layer 1, else particles in layer 0
        NumChannels
    };
    enum
    {
        RenderFlags = 0x8203,
        DefaultDensity = 30,
        NameLength = 128
    };

    CKyr_WeatherEffects();
    ~CKyr_WeatherEffects() override;

    // The channel titles and default values, in channel order.
    static const wchar_t* GetChannelTitle(unsigned long dwChannel);
    static float GetChannelDefault(unsigned long dwChannel);

    // Releases the handles and binds each to its channel in the group whose
    // title is the name; a missing channel leaves its handle unbound. Res_Ok.
    Result LinkAnimations(CEngine_AnimationSet* lpSet);
    // Reads the float channels at the hour, then emits density particles
    // (none when the density is 0; a negative density becomes 0). Res_Ok.
    Result MoveTime(CGraphics_System* lpSystem, CGraphics_Camera* lpCamera, CKyr_TerrainHeights* lpHeights,
                    float fHour);
    // One particle into the layer: 0 when the effects system gives none.
    Result AddParticle(CEffects_System* lpEffects, CGraphics_Camera* lpCamera, CKyr_TerrainHeights* lpHeights,
                       unsigned long dwLayer);
    // Draws every particle of effects layer 1 as a streak with the sprite
    // renderer, the texture on stage 0. Res_Ok.
    Result Render(CGraphics_System* lpSystem, CEngine_ModelRenderer::SSceneRenderData* lpScene,
                  CGraphics_Camera* lpCamera, TextureRef& kTexture);

    const wchar_t* GetName() const { return szName; }
    // At most 127 characters are kept.
    Result SetName(const wchar_t* lpName);
    int GetDensity() const { return iDensity; }
    Result SetDensity(int iValue)
    {
        iDensity = iValue;
        return Res_Ok;
    }
    float GetValue(unsigned long dwChannel) const { return dwChannel < NumChannels ? fValues[dwChannel] : 0.0f; }
    Result SetValue(unsigned long dwChannel, float fValue);
    CEngine_AnimationSet::CAnimation_Handle& GetHandle(unsigned long dwChannel) { return kHandles[dwChannel]; }

    // The effect is stored as a group of its day's file: these do nothing.
    Result Create(CKyr_WorldInitData*) { return Res_Ok; }
    Result Destroy() { return Res_Ok; }
    Result Invalidate() { return Res_Ok; }
    Result Restore() { return Res_Ok; }
    Result Load(CFile_Parser*, CFile_IOCallback*) override { return Res_Ok; }
    Result Save(CFile_Saver*) override { return Res_Ok; }

    // The atlas rectangle of a cell: four texture coordinates in the order
    // (u + 1/16, v), (u, v), (u, v + 1/16), (u + 1/16, v + 1/16).
    static void GetCellCoordinates(unsigned long dwCell, CMath_Vector3 kUVs[4]);

private:
    CEngine_AnimationSet::CAnimation_Handle kHandles[NumChannels];
    float fValues[NumChannels];
    int iDensity;
    wchar_t szName[NameLength];
};
