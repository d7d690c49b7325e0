// Short-lived effects that the game places in the world by value (blood
// decals, shockwave rings, camera-facing explosion sprites) and the lights
// that reach the shaders: the four records, their life rules and the passes
// that draw them. The lists belong to the world; these helpers work on them.
//
// Life: every tick the world ages its lists by the step s (Kyr_AgeEffects):
// an item with s < life keeps life - s, any other is deleted, the others keep
// their order. An item whose life exceeds its duration exists but is not yet
// drawn: the k-th of a group gets life = 0.2 k + duration and shows 0.2 k
// seconds later. Progress t = (duration - life) / duration runs 0 to 1; the
// fade f = life / duration, clamped to 0 .. 1. A duration that is not
// positive (or not a number) gives t = 1 and f = 0 rather than a division by
// zero.
//
// What the effect materials receive:
// - shockwaves and explosions are quads of one renderable object, four
//   vertices and six indices each (sub-object n is indices 6n .. 6n + 5);
//   the progress (t, t, t) is in the vertex's second vector (input
//   TEXCOORD2), the normal is (0, 1, 0); a shockwave's sub-object draw also
//   gets "param_0" = (f, f, f, f);
// - decals draw the aura box through RenderModelEx with "param_0" =
//   (size, size, size, angle), "param_1" = (angle, angle, angle, angle) and
//   "param_2" = (3, 3, 3, 3), the user value of decals; the decal's texture
//   is "Texture0" (the user texture).
// Consecutive quads with the same material (and, for shockwaves, the same
// fade) go out as one sub-object range: the same pixels in fewer draws.
// While shockwaves and explosions draw, the scene's four ambient triples are
// (1, 1, 1) and its light colour (0, 0, 0, 0); both are put back afterwards.
#pragma once

#include "ulmex_kyr_api.h"

#include "core_graphics_material.h"
#include "core_graphics_modelrenderer.h"
#include "core_graphics_polygonrenderer.h"
#include "core_math_color.h"
#include "core_math_vector.h"
#include "core_templates.h"
#include "core_templates_resourcemanager.h"

class CGraphics_Camera;
class CGraphics_Model;
class CGraphics_Texture;

typedef TResourceManager<CGraphics_Material>::THandleR CKyr_EffectMaterialRef;

// A blood decal, copied word by word: nine 32-bit fields.
struct SDecal
{
    unsigned long dwTexture; // 0 .. 7 red shapes a .. h, 8 .. 15 yellow, 16 .. 23 green
    CMath_Vector3 kPosition;
    CMath_Vector3 kSize; // x: radius of the projected square
    float fLife;         // seconds left
    float fAngle;        // radians, for the decal shader
};

// An expanding ring on the ground. Copies take a new reference on the
// material; assignment releases the old one (and keeps it on self-assignment).
struct SShockwave
{
    SShockwave() : kPosition(0.0f, 0.0f, 0.0f), fLife(0.0f), fDuration(0.0f), fStartRadius(0.0f), fEndRadius(0.0f)
    {
        for (CMath_Vector4& v : kUnused)
            v = CMath_Vector4(0.0f, 0.0f, 0.0f, 0.0f);
    }
    CKyr_EffectMaterialRef kMaterial;
    CMath_Vector3 kPosition;
    float fLife;
    float fDuration;
    float fStartRadius; // metres
    float fEndRadius;
    CMath_Vector4 kUnused[4]; // copied with the record, never drawn
};

// A camera-facing sprite; copies as for shockwaves.
struct SExplosion
{
    SExplosion() : kPosition(0.0f, 0.0f, 0.0f), fLife(0.0f), fDuration(0.0f), fSize(0.0f) {}
    CKyr_EffectMaterialRef kMaterial;
    CMath_Vector3 kPosition;
    float fLife;
    float fDuration;
    float fSize; // half-width in metres
};

// A light for the shaders' slots: twelve floats, copied word by word.
struct SLight
{
    CMath_Vector3 kPosition;
    CMath_Color kColor;
    float fRadius;
    CMath_Vector4 kAttenuation;
};

enum
{
    Kyr_NumDecalTextures = 24,
    Kyr_MaxNearestLights = 8,
};

// Ages the three lists by fStep (see the top); always Res_Ok. A deleted
// explosion's slot lets go of its material at once.
ULMEX_KYR_API Result Kyr_AgeEffects(TPArray<SDecal>& kDecals, TPArray<SShockwave>& kShockwaves,
                                    TArray<SExplosion>& kExplosions, float fStep);
ULMEX_KYR_API float Kyr_GetEffectProgress(float fLife, float fDuration);
ULMEX_KYR_API float Kyr_GetEffectFade(float fLife, float fDuration);
// 1 when the item is drawn this frame: life <= duration.
inline int Kyr_IsEffectDrawable(float fLife, float fDuration) { return fLife <= fDuration ? 1 : 0; }

// Keeps the 8 lights nearest to P: with a the new light's distance and b the
// largest distance in the list (from 0; the first such light on ties), a > b
// appends unless the list holds 8 (then the light is dropped); otherwise a
// full list has its farthest light overwritten and a shorter one appends.
// Res_Error only when the list cannot grow.
ULMEX_KYR_API Result Kyr_InsertNearestLight(TArray<SLight>& kList, const SLight& kLight, const CMath_Vector3& kP);
// The same rule for many lights in their order (the frame's light
// gathering): the list's distances are worked out once.
ULMEX_KYR_API Result Kyr_InsertNearestLights(TArray<SLight>& kList, const SLight* lpLights, unsigned long dwCount,
                                             const CMath_Vector3& kP);

// The decal and aura visibility rule: the offset from the camera to the
// point has a squared length of at most 1600 (40 m) and does not point
// behind it (dot product with the front axis not negative).
ULMEX_KYR_API int Kyr_IsWithinEffectRange(const CGraphics_Camera* lpCamera, const CMath_Vector3& kPoint);

// Every drawable shockwave as a flat ground quad of radius
// u = start + (end - start) t around its position, each with its own
// material. Res_Error without the renderer or the renderable (nothing
// drawn); an empty list returns Res_Ok before anything is touched.
ULMEX_KYR_API Result Kyr_RenderShockwaves(CGraphics_PolygonRenderer::SSceneRenderData* lpScene,
                                          TPArray<SShockwave>& kShockwaves, CGraphics_PolygonRenderer* lpRenderer,
                                          CGraphics_PolygonRenderer::CRenderableObject* lpObject);
// Every drawable explosion as a quad facing the camera (right and up axes R,
// U): corners position - sR + sU, + sR + sU, + sR - sU, - sR - sU. An
// explosion whose material is not loaded is not drawn but keeps its place:
// n counts every drawable explosion. Res_Error as for shockwaves.
ULMEX_KYR_API Result Kyr_RenderExplosions(CGraphics_PolygonRenderer::SSceneRenderData* lpScene,
                                          TArray<SExplosion>& kExplosions, CGraphics_PolygonRenderer* lpRenderer,
                                          CGraphics_PolygonRenderer::CRenderableObject* lpObject,
                                          const CMath_Vector3& kRight, const CMath_Vector3& kUp);
// The decal part of the aura pass, with the pass's model render data (its
// camera, lights and fog already filled): every decal within range draws the
// box scaled (size, 6, size) and moved to position - (0, 0.5, 0). A decal
// whose index is 24 or more, or whose texture is not loaded, is skipped.
// "param_1" starts at (3, 1, 3, 1) until a decal sets it. Res_Error without
// the box or the camera.
ULMEX_KYR_API Result Kyr_RenderDecals(CEngine_ModelRenderer::SModelRenderDataEx& kData, CGraphics_Model* lpBox,
                                      CGraphics_Texture* const* lpTextures, const CGraphics_Camera* lpCamera,
                                      const TPArray<SDecal>& kDecals, float fTime);
