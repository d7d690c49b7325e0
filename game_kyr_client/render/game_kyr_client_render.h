// The rules of the client's drawing that need no device: the follow and
// first-person camera, the opaque fog colour of the scene targets, the
// splash fade, the letterbox, the label colours, the item-glow cells and the
// aura corners. The client's drawers (render/) use them; tests check them.
#pragma once

#include "game_kyr_client_api.h"

#include "core_math_color.h"
#include "core_math_vector.h"

#include <string>

class CDataBase_ItemInstance;
class CEngine_PostProcessor;
class CGraphics_System;

// One line of the debug overlay: its place and its text.
struct KyrClient_OverlayLine
{
    float x, y;
    std::wstring kText;
};

// The follow camera's numbers for a camera distance D.
struct KyrClient_CameraRig
{
    CMath_Vector3 vBack;   // horizontal, from the look direction back to the camera
    CMath_Vector3 vOffset; // E: head offset + back x s + lift
    CMath_Vector3 vDir;    // normalise(E - head offset)
    float fFull;           // |E - head offset|
    float fLookAhead;      // w: 2 m at the nearest zoom, 0 at the farthest
};

enum : unsigned long
{
    KyrClient_NoCell = 0xFFFFFFFF,
    KyrClient_RaycastCamera = 42,
    KyrClient_UnderwaterEffect = 91,
};

// The common part and the locked camera's direction for the current front
// vector and the distance (14.5 ... 23.5 in play).
GAME_KYR_CLIENT_API KyrClient_CameraRig KyrClient_FollowRig(const CMath_Vector3& vFront, float D);
// The distance the camera asks for: h - 0.5 clamped to 0.01 ... D when
// 0 < h < full, else full; a result that is not a number gives 20.
GAME_KYR_CLIENT_API float KyrClient_CameraTargetDistance(float h, float fFull, float D);
// First person: the eye and look point for the focus, the front vector, the
// distance and the bob percentage (radians).
GAME_KYR_CLIENT_API void KyrClient_FirstPerson(const CMath_Vector3& P, const CMath_Vector3& vFront, float D, float fBob,
                                               CMath_Vector3& vEye, CMath_Vector3& vTarget);

// The fog colour as an opaque 0xFFRRGGBB: c >= 1 gives 255, c <= 0 gives 0,
// else floor(c x 255 + 0.5).
GAME_KYR_CLIENT_API unsigned long KyrClient_OpaqueColor(const float c[3]);
// Fills the post-processor's targets 1 and 0 with the opaque fog colour,
// target 3 with 0x808080 and target 4 with 0 (those that exist). 0 when
// target 1 or its surface is missing (nothing filled), else 1.
GAME_KYR_CLIENT_API int KyrClient_FillSceneTargets(CEngine_PostProcessor* lpPost, CGraphics_System* lpGraphics,
                                                   const float kFog[3]);
// The splash picture's grey level at t seconds left of T.
GAME_KYR_CLIENT_API float KyrClient_SplashGrey(float t, float T);
// The letterbox fraction: the cutscene time held to 0 ... 1, NaN as 0.
GAME_KYR_CLIENT_API float KyrClient_LetterboxFraction(float fTime);
// The label colour for the level difference (creature - player), alpha 1.
GAME_KYR_CLIENT_API CMath_Color KyrClient_LabelColor(int iDelta);
// The aura's angle at the clock: one turn every 10 s.
GAME_KYR_CLIENT_API float KyrClient_AuraAngle(unsigned long dwMilliseconds);
// The four corners of an aura around c at the angle.
GAME_KYR_CLIENT_API void KyrClient_AuraCorners(const CMath_Vector3& c, float fAngle, CMath_Vector3 kCorners[4]);

// The glow cell of an item (KyrClient_NoCell for none) from its flags, the
// templates it has, its maximum charge and its relic index.
GAME_KYR_CLIENT_API unsigned long KyrClient_ItemGlowCell(unsigned long dwFlags, int bRacial, int bSpecial, int bSet,
                                                         unsigned long dwMaxCharge, unsigned long dwRelic);
// Half the side of the pulsing glow (the quad is 2s + 50 wide).
GAME_KYR_CLIENT_API float KyrClient_GlowPulse(int iSeed, float fTime);
// Half the side of sparkle i.
GAME_KYR_CLIENT_API float KyrClient_SparkleSize(int iSeed, int i, float fTime);
