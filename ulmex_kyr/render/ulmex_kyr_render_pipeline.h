// The world's frame, drawn pass by pass in a fixed order (CKyr_World's
// Render_SetupScene and Render, their sources in this folder):
//   spring-system update, render origin, sky preparation, model-count check,
//   sort-renderer origin and dynamic lists, the level's scene preprocessing,
//   light gathering, keyboard display, static and dynamic level, shadows,
//   entity models, terrain, sky, spring systems, second entity models, auras
//   and projectors, physics shapes, procedurals, sorted models, mouse-over
//   glow, water, rivers, rays, trail casters, explosions, shockwaves, scene
//   helpers, effects with materials, clip boxes and flares.
// Weather is drawn only by the world's weather hook, which Render does not
// call; the lightmapper collects lights but makes no light map.
//
// Timing: 28 slots of seconds, each read from the world's render timer right
// after the graphics system's driver flush (which waits for the device while
// the flush switch is on). Slot 10 belongs to the weather hook alone, slot
// 11 to the flare pass, slot 27 is the whole frame.
//
// Statistics: with a console and SetWriteStatistics 1, every pass writes one
// line (the seconds since the previous line) in white; Render then clears
// the switch, so one frame is written.
//
// Profiling events: every pass opens a named graphics-debugger event
// ("World::Render()" around the frame) and closes it at the end of its step.
// A recorder set with Kyr_SetRenderEventRecorder sees every begin (with the
// name) and end (null name), for tests.
//
// Render origin: the corner of the sector that holds the camera, clamped to
// the map, so the device sees coordinates within one sector. Cells and
// origins use the sector width for x and the sector height for z, and clamp
// to the sector counts and the map size.
#pragma once

#include "ulmex_kyr_api.h"

#include "core_graphics_modelrenderer.h"
#include "core_math_color.h"
#include "core_math_vector.h"

typedef void (*Kyr_RenderEventRecorder)(const wchar_t* lpName, int bBegin, void* lpUser);

// D3DPERF_BeginEvent with the name (white); its result (0 under Wine).
ULMEX_KYR_API int Kyr_BeginRenderEvent(const wchar_t* lpName);
// D3DPERF_EndEvent; its result.
ULMEX_KYR_API int Kyr_EndRenderEvent();
// Null stops recording.
ULMEX_KYR_API void Kyr_SetRenderEventRecorder(Kyr_RenderEventRecorder lpRecorder, void* lpUser);

enum
{
    Kyr_NumRenderTimings = 28,
    Kyr_LastLogicFrame = 19999999, // the logic-frame counter wraps to 0 after it
    Kyr_NumTrailQuads = 49,
};

// The logic-frame counter's next value: 0 after Kyr_LastLogicFrame.
ULMEX_KYR_API unsigned long Kyr_NextLogicFrame(unsigned long dwCounter);
// floor(value / size) clamped to 0 ... max; 0 for a size that is not
// positive or a value that is not a number.
ULMEX_KYR_API int Kyr_GetRenderCell(float fValue, float fSize, int iMax);
// floor(value / size) x size clamped to 0 ... limit; 0 as above.
ULMEX_KYR_API float Kyr_GetSnappedOrigin(float fValue, float fSize, float fLimit);
// Light slots from the first on: position (-100, -100, -100, 1), colour and
// attenuation (1, 1, 1, 1).
ULMEX_KYR_API void Kyr_ResetLightSlots(CEngine_ModelRenderer::SSceneRenderData& kData, unsigned long dwFirst);
// The screen fade with factor f and colour c: the four colour triples, the
// light and the specular colour become c + (value - c) f per component,
// clamped to 0 ... 100.
ULMEX_KYR_API void Kyr_ApplySceneFade(CEngine_ModelRenderer::SSceneRenderData& kData, float f, const CMath_Color& c);
// The lightmapper's multiplier under the fade: c + (1 - c) f, clamped to
// 0 ... 1 (alpha included).
ULMEX_KYR_API CMath_Color Kyr_GetFadedMultiplier(float f, const CMath_Color& c);
// The shadow map is drawn again when forced or when the squared distance
// between the last shadow position and the eye reaches half the radius.
ULMEX_KYR_API int Kyr_ShadowNeedsRedraw(int bForce, const CMath_Vector3& kLast, const CMath_Vector3& kEye,
                                        float fRadius);
// The trail's ambient: yellow (1, 1, 0) with a racial material, else
// (0.5, 0.5, 1) with a special template, else white.
ULMEX_KYR_API CMath_Vector3 Kyr_GetTrailColor(int bRacialMaterial, int bSpecialTemplate);
// The aura angle of a millisecond clock: (ms mod 10000) / 10000 x 2 pi.
ULMEX_KYR_API float Kyr_GetAuraAngle(unsigned long dwMilliseconds);
