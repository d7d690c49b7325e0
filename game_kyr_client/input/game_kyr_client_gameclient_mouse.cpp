// Mouse input and the player's movement: clicks that walk, target, talk and
// look around, the hover ray that picks the cursor, and the per-tick move,
// turn, animation and footsteps.
#include "game_kyr_client_gameclient.h"

#include "ulmex_kyr_database_playerdata.h"
#include "ulmex_kyr_level_nodes.h"
#include "ulmex_kyr_rules.h"

#include "ulmex_physics_system.h"

#include "core_audio_sound.h"
#include "core_ggui_messages.h"
#include "core_graphics_camera.h"
#include "core_graphics_system.h"
#include "core_math_system.h"
#include "core_system_keys.h"
#include "core_system_timer.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace
{
// Turns mouse messages and held keys into the player's targets, walks, camera turns and footsteps.
// Clicks and the hover check both cast a ray whose result lies in the shared kMouseRaycast, so a
// hit has to be used before the next cast. A click or the held button leaves a point in
// kPathPoints; _MoveTime_MovePlayer then walks toward it tick by tick, and
// _MoveTime_ChangeAnimationState ends the walk when the points run out. Keys steer only while no
// point is left.
const float kPitchLimit = 1.5607964f;
const float kMouseRayLength = 50.0f;
const float kFootstepPeriod = 0.35f;
const float kHoverPeriod = 0.15f;
// Divides a click from a hold: up to 450 ms the walk goes on after release, beyond that the target
// follows the mouse and release stops the player.
const unsigned long kHoldMilliseconds = 450;
// Indexes into hCursors, so the order has to match that array. _UpdateMouseCursor searches the
// same four places.
enum : unsigned long
{
    Cursor_Move,
    Cursor_Talk,
    Cursor_Attack,
    Cursor_Use
};

// Having script data is the whole test; whether a script is loaded is not asked.
int IsTalkable(CKyr_Entity* e) { return e && e->GetScriptData() ? 1 : 0; }
int AnyHorizontalKey(const int* k) { return k[0] || k[1] || k[2] || k[3]; }
int IsWalkState(unsigned long s) { return s == 0 || s == 1 || s == 4; }
// A layer in neither this list nor the grass list sounds like dirt: layer 4, for example, falls
// through both.
bool IsStoneLayer(unsigned long l) { return l <= 3 || l == 8 || l == 10 || l == 13 || l == 29; }
bool IsGrassLayer(unsigned long l) { return (l >= 20 && l <= 25) || l == 27; }
} // namespace

Result CKyrClient_Client::CancelPlayerMovement()
{
    // A path search still under way has to be called off at the AI system; a handle that is not
    // pending is simply let go. The animation is left alone, so a caller that wants the player to
    // stand must set it.
    if (kPathHandle.IsPending())
        kWorld.GetAISystem()->CancelAsyncOperation(kPathHandle);
    else
        kPathHandle.Destroy();
    kPathPoints.Reset();
    bPathActive = 0;
    return Res_Ok;
}

void CKyrClient_Client::DescribeMovement(wchar_t* lpText, unsigned long dwSize)
{
    if (!lpText || !dwSize)
        return;
    const wchar_t* const kSources[] = {L"nothing", L"a click", L"the held button"};
    // A source beyond the table is shown as "nothing", which keeps the index within kSources.
    const unsigned long dwSource = dwWalkSource <= WalkSource_HeldButton ? dwWalkSource : WalkSource_None;
    // The unsigned difference stays right when the millisecond clock wraps.
    const unsigned long dwAgo = Sys_GetTimerMilliseconds() - dwWalkSetTime;
    CKyr_DynamicEntity* lpPlayer = GetPlayer();
    const unsigned long long qwTarget = lpPlayer ? lpPlayer->GetReferenceID() : NoEntity;
    wchar_t szPath[96] = L"no walk";
    if (bPathActive || kPathPoints.GetNumItems())
        _snwprintf(szPath, 95, L"a walk to %.2f %.2f set by %s %lu ms ago", vClickTarget.x, vClickTarget.z,
                   kSources[dwSource], dwAgo);
    // _snwprintf may leave the text unterminated when it is cut, so both buffers get their last
    // character set by hand.
    szPath[95] = 0;
    _snwprintf(lpText, dwSize - 1, L"%s, left button %s, keys %d%d%d%d, mouse look %s, target %s", szPath,
               bLeftButtonHeld ? L"held" : L"up", bMovementKeys[0], bMovementKeys[1], bMovementKeys[2],
               bMovementKeys[3], bMouseLookActive ? L"on" : L"off", qwTarget == NoEntity ? L"none" : L"a creature");
    lpText[dwSize - 1] = 0;
}

GuiResult CKyrClient_Client::HandleMessages(CG_Window*, CG_Window*, DWORD dwType, DWORD, void*)
{
    const int bBlocks = kWorld.GetBlockUntilStreamerIsFinished() == 1;
    const int bPlayable = kWorld.IsInitialized() && kWorld.GetInCutscene() != 1;
    CSys_MouseTracker* lpMouse = GetMouse();
    switch (dwType)
    {
        case Message_LButtonDown:
            // The button counts as held even when the world cannot take the click. The time of the
            // press is noted only for a click that was handled.
            bLeftButtonHeld = 1;
            if (!bBlocks && bPlayable)
            {
                _HandleLeftMouseClick();
                dwLastLeftButtonDownTime = Sys_GetTimerMilliseconds();
            }
            return Processed;
        case Message_LButtonUp:
            bLeftButtonHeld = 0;
            // An unsigned difference survives the wrap of the millisecond clock.
            if (Sys_GetTimerMilliseconds() - dwLastLeftButtonDownTime > kHoldMilliseconds)
            {
                // After a hold, release ends the walk. Pressed at 1000 and released at 1300 the
                // walk goes on; released at 1500 it stops, since 500 is more than 450. The
                // standing animation is set only if the player was walking and no key still moves
                // it.
                CancelPlayerMovement();
                CKyr_DynamicEntity* lpPlayer = GetPlayer();
                if (lpPlayer && lpPlayer->GetAnimationState() == 1 && !AnyHorizontalKey(bMovementKeys))
                    lpPlayer->SetAnimationState(0, 0);
                dwLastLeftButtonDownTime = Sys_GetTimerMilliseconds();
            }
            return Processed;
        case Message_RButtonDown:
            if (bBlocks)
                return Processed;
            // _MouseLook turns by the distance from this position. Without noting it at the press,
            // the first move would turn the camera by all the way the mouse went since the last
            // look.
            if (lpMouse)
                vLastMousePosition = CMath_Vector3(lpMouse->GetMouseX(), lpMouse->GetMouseY(), 0.0f);
            if (bPlayable)
                _HandleRightMouseClick();
            return Unprocessed;
        case Message_RButtonUp: bMouseLookActive = 0; return Unprocessed;
        case Message_MouseMove:
            if (bMouseLookActive == 1 && kWorld.GetInCutscene() != 1)
                _MouseLook();
            return Unprocessed;
        case Message_Render: return Processed;
        default: return Unprocessed;
    }
}

int CKyrClient_Client::_CastMouseRay(unsigned long dwFlags)
{
    CGraphics_Camera* lpCamera = kWorld.GetCamera();
    CSys_MouseTracker* lpMouse = GetMouse();
    const float x = lpMouse ? lpMouse->GetMouseX() : 0.0f, y = lpMouse ? lpMouse->GetMouseY() : 0.0f;
    const CMath_Vector3 vDirection = Normalize(lpCamera->GetRaycastDirection(x, y, 0));
    // The length is set before each cast, and a hit overwrites the shared result. A distance below
    // 0 means that nothing was hit.
    kMouseRaycast.fMaxLength = kMouseRayLength;
    kWorld.Raycast(lpCamera->GetPosition(), vDirection, kMouseRaycast, dwFlags);
    return kMouseRaycast.fDistance >= 0.0f ? 1 : 0;
}

// The hit becomes the player's target with message 24, and an attack is
// requested when the player may strike.
void CKyrClient_Client::_TargetCreature(CKyr_DynamicEntity* lpPlayer, CKyr_DynamicEntity* lpHit)
{
    lpPlayer->SetReferenceID(lpHit->GetID());
    CDataBase_CreatureData* d = lpPlayer->GetCreatureData();
    // Without creature data there is nothing to strike with; the target stays set and the press
    // turns into looking around.
    if (!d)
    {
        bMouseLookActive = 1;
        return;
    }
    SendMessageToParent(24, 0, d);
    // Health and cooldown are the player's own, not the target's. While the first cooldown still
    // runs the creature is targeted, but no attack is requested.
    if (d->GetHealth() > 0 && d->fCooldowns[0] < 0.001f)
    {
        bAttackRequested = 1;
        dwAttackRequestTime = Sys_GetTimerMilliseconds();
        kWorld.SetCombatMusicTimer(15.0f);
    }
    else
        bMouseLookActive = 1;
}

// A new walk needs a living player who is neither stunned nor in cooldown, a world not waiting for
// its streamer, and an animation state of 0, 1 or 4. Any other state is not broken off by a click.
int CKyrClient_Client::_MayWalk(CKyr_DynamicEntity* lpPlayer)
{
    CDataBase_CreatureData* d = lpPlayer->GetCreatureData();
    if (!d || d->GetHealth() <= 0 || kWorld.GetBlockUntilStreamerIsFinished() == 1)
        return 0;
    if (IsDynamicEntityStunned(lpPlayer) || d->fCooldowns[0] > 0.001f)
        return 0;
    return IsWalkState(lpPlayer->GetAnimationState());
}

void CKyrClient_Client::_WalkToClick(CKyr_DynamicEntity* lpPlayer, CMath_Vector3 vPoint)
{
    // The ray runs half a unit above the ground at both ends, so that the floor itself does not
    // count as an obstacle.
    const CMath_Vector3 vUp(0.0f, 0.5f, 0.0f);
    const CMath_Vector3 vFrom = lpPlayer->GetVS()->kPosition + vUp;
    const CMath_Vector3 vTo = vPoint + vUp - vFrom;
    const float d = Magnitude(vPoint - vFrom);
    // A ray of no length has no direction, so a click on the player's own spot skips the obstacle
    // test.
    if (SquareMagnitude(vTo) > 0.0f && GetPhysicsSystem())
    {
        const CMath_Vector3 vDirection = Normalize(vTo);
        const float r = GetPhysicsSystem()->Raycast(vFrom, vDirection, 1000.0f);
        // An obstacle before the clicked point pulls the target back to 0.3 in front of it: with
        // the point 10 away and a hit at 6, the walk ends at 5.7. A hit nearer than 0.3 gives 0
        // and not a point behind the player.
        if (r > 0.0f && r < d - 0.1f)
            vPoint = vFrom + vDirection * std::max(r - 0.3f, 0.0f);
    }
    if (!_MayWalk(lpPlayer))
        return;
    // A click replaces whatever route was left by this single point.
    kPathPoints.Reset();
    if (CMath_Vector3* p = kPathPoints.Add())
        *p = vPoint;
    vClickTarget = vPoint;
    SShockwave kMarker;
    kMarker.kMaterial = kWorld.GetShockwaveMaterial(0);
    kMarker.kPosition = vPoint + CMath_Vector3(0.0f, 0.25f, 0.0f);
    kMarker.fLife = 0.5f;
    kMarker.fDuration = 0.5f;
    kMarker.fStartRadius = 0.1f;
    kMarker.fEndRadius = 0.6f;
    kWorld.AddShockwave(kMarker);
    bPathActive = 1;
    dwWalkSource = WalkSource_Click;
    dwWalkSetTime = Sys_GetTimerMilliseconds();
    // The walking state is set here because _MoveTime_ChangeAnimationState derives its state from
    // the keys alone and leaves this one standing while points remain.
    if (lpPlayer->GetAnimationState() != 1)
        lpPlayer->SetAnimationState(1, 0);
}

Result CKyrClient_Client::_HandleLeftMouseClick()
{
    // Cleared before the ray is cast, so a click on the ground or into nothing lets _HoldToMove
    // work again after a click on a creature.
    bLastClickHitCreature = 0;
    if (!_CastMouseRay(CKyr_World::Raycast_LeftClick))
        return Res_Ok;
    CKyr_DynamicEntity* lpPlayer = GetPlayer();
    CKyr_DynamicEntity* lpHit = kMouseRaycast.lpDynamicEntity;
    if (kMouseRaycast.iKind == CKyr_World::Kind_DynamicEntity && lpHit)
    {
        if (!lpPlayer)
            return Res_Ok;
        const int bOther = lpHit->GetID() != qwControlledEntityID && lpHit->GetID() != NoEntity;
        // Set for any creature hit, the player's own included, to keep the held button from
        // starting a walk until the next click.
        bLastClickHitCreature = 1;
        const float d2 = SquareMagnitude(lpPlayer->GetVS()->kPosition - kMouseRaycast.vPoint);
        // Distances are compared squared: 16 is 4 units to the point hit, and 400 below is 20
        // units to the creature itself. A talkable creature of group 0 within 4 units is not
        // targeted by the left button.
        const int bTalkableNear = IsTalkable(lpHit) && lpHit->GetAIGroup() == 0 && d2 <= 16.0f;
        const float e2 = SquareMagnitude(lpPlayer->GetVS()->kPosition - lpHit->GetVS()->kPosition);
        if (bOther && !bTalkableNear && lpHit->GetAIGroup() != -1 && e2 <= 400.0f)
        {
            // _TargetCreature may switch mouse look on, which is meant for the right button only,
            // so the left click puts the old value back.
            const int bLook = bMouseLookActive;
            _TargetCreature(lpPlayer, lpHit);
            bMouseLookActive = bLook;
        }
        return Res_Ok;
    }
    const int bGround = kMouseRaycast.iKind == CKyr_World::Kind_StaticEntity ||
                        (kMouseRaycast.iKind == 5 && !kMouseRaycast.lpDynamicEntity);
    if (bGround && lpPlayer)
        _WalkToClick(lpPlayer, kMouseRaycast.vPoint);
    return Res_Ok;
}

// The entity's "Entity Clicked" event; its answer into lpResult.
void CKyrClient_Client::_ClickScript(CKyr_Entity* lpEntity, int* lpResult)
{
    const Result r = lpEntity->ExecuteScriptEvent(kWorld.GetScriptEvent(CKyr_World::ScriptEvent_EntityClicked), 0);
    if (lpResult)
        *lpResult = r;
}

Result CKyrClient_Client::_HandleRightMouseClick()
{
    if (!_CastMouseRay(CKyr_World::Raycast_MouseRay))
    {
        bMouseLookActive = 1;
        return Res_Ok;
    }
    CKyr_DynamicEntity* lpPlayer = GetPlayer();
    CKyr_DynamicEntity* lpHit = kMouseRaycast.lpDynamicEntity;
    if (kMouseRaycast.iKind == CKyr_World::Kind_DynamicEntity && lpHit)
    {
        if (!lpPlayer)
            return Res_Ok;
        const int bOther = lpHit->GetID() != qwControlledEntityID && lpHit->GetID() != NoEntity;
        const float d2 = SquareMagnitude(lpPlayer->GetVS()->kPosition - kMouseRaycast.vPoint);
        // The order of these cases matters. A talkable creature within 4 units is spoken to before
        // its group is looked at, so one of group -1 can still talk. A creature of another group
        // more than 20 units away gets neither a target nor a camera turn.
        if (!bOther)
            bMouseLookActive = 1;
        else if (IsTalkable(lpHit) && d2 <= 16.0f)
        {
            CDataBase_CreatureData* h = lpHit->GetCreatureData();
            // Only a living creature turns to the player, and the player to it; a dead one can
            // still run its click event.
            if (h && h->GetHealth() > 0)
            {
                _OrientEntityTowardEntity(lpHit->GetID(), lpPlayer->GetID());
                _OrientEntityTowardEntity(lpPlayer->GetID(), lpHit->GetID());
            }
            // The clicked creature and its name are stored before the event runs, so that a script
            // started by it finds them already set.
            kWorld.SetLastClickedDynamicEntity(lpHit);
            kWorld.GetLastConversationNpcName() = lpHit->GetNameEx().Get();
            _ClickScript(lpHit, nullptr);
        }
        else if (lpHit->GetAIGroup() == -1)
            bMouseLookActive = 1;
        else if (SquareMagnitude(lpPlayer->GetVS()->kPosition - lpHit->GetVS()->kPosition) <= 400.0f)
            _TargetCreature(lpPlayer, lpHit);
        return Res_Ok;
    }
    if (kMouseRaycast.iKind == CKyr_World::Kind_StaticEntity && kMouseRaycast.lpEntity && lpPlayer &&
        SquareMagnitude(lpPlayer->GetVS()->kPosition - kMouseRaycast.vPoint) < 16.0f)
    {
        // An object is no conversation partner, so the name of the last one is cleared before its
        // script runs.
        kWorld.GetLastConversationNpcName().Clear();
        int r = 0;
        _ClickScript(kMouseRaycast.lpEntity, &r);
        // A script that answers 1 has taken the click for itself; any other answer lets the press
        // turn the camera.
        bMouseLookActive = r != 1 ? 1 : 0;
        return Res_Ok;
    }
    bMouseLookActive = 1;
    return Res_Ok;
}

void CKyrClient_Client::_MouseLook()
{
    CSys_MouseTracker* lpMouse = GetMouse();
    if (!lpMouse)
        return;
    CGraphics_Camera* lpCamera = kWorld.GetCamera();
    const int bLocked = kWorld.GetCameraLockOnPlayer() == 1;
    // A camera not tied to the player turns at a quarter of the speed.
    const float k = bLocked ? 1.0f : 0.25f;
    const float x = lpMouse->GetMouseX(), y = lpMouse->GetMouseY();
    const float fYaw = (x - vLastMousePosition.x) * vCameraRotationSensitivity.x * k;
    float fPitch = -(y - vLastMousePosition.y) * vCameraRotationSensitivity.y * k;
    // Behind the player the camera turns only sideways; looking up and down needs the first-person
    // view or a free camera.
    if (bLocked && kWorld.GetFirstPersonView() == 0)
        fPitch = 0.0f;
    const CMath_Vector3 f = lpCamera->GetFront();
    // The present pitch from the front axis, positive when looking down.
    const float fNow = std::atan(-f.y / Magnitude(CMath_Vector3(f.x, 0.0f, f.z)));
    // The step is shortened so that the sum stops at the limit: at 1.5 a step of 0.2 becomes
    // 0.0607964. The limit lies 0.01 short of a quarter turn. A vertical front would have no
    // horizontal part to divide by above, and no usable cross product with the up axis below.
    if (fNow + fPitch > kPitchLimit)
        fPitch = kPitchLimit - fNow;
    if (fNow + fPitch < -kPitchLimit)
        fPitch = -kPitchLimit - fNow;
    // Yaw comes first, then the right axis is built level from the turned front, and pitch turns
    // about that axis. Taking the right axis from the world's up each time keeps the camera from
    // rolling.
    const CMath_Vector3 f1 = f * MatrixRotateY(fYaw);
    const CMath_Vector3 r = NormalizedCrossProduct(CMath_Vector3(0.0f, 1.0f, 0.0f), f1);
    const CMath_Vector3 f2 = f1 * MatrixAxisRotate(r, fPitch);
    lpCamera->SetFront(f2);
    lpCamera->SetRight(r);
    lpCamera->SetUp(NormalizedCrossProduct(f2, r));
    // The next move is measured from here, so each message turns the camera only by its own
    // distance.
    vLastMousePosition = CMath_Vector3(x, y, 0.0f);
}

// While the cursor is blocked neither the picture nor dwLastCursor changes. The texture reference
// passed in is given up on both paths.
Result CKyrClient_Client::_UpdateMouseCursor(TextureRef hTexture)
{
    if (bCursorBlocked != 1 && GetGraphics())
    {
        GetGraphics()->SetCursor(hTexture, 0);
        // Finds the index by comparing the textures' addresses; a texture not in the table leaves
        // dwLastCursor as it was.
        for (unsigned long i = 0; i < 4; ++i)
            if (hCursors[i].IsValid() && &*hCursors[i] == &*hTexture)
                dwLastCursor = i;
    }
    hTexture.Destroy();
    return Res_Ok;
}

Result CKyrClient_Client::_MoveTime_UpdateMouseRaycast(float fStep)
{
    if (!kWorld.IsInitialized() || kWorld.GetCameraLockOnPlayer() != 1)
        return Res_Ok;
    // With the pointer off the desktop or in a cutscene no ray is cast, and the plain cursor is
    // set at every tick.
    if (bMouseOverDesktop == 0 || kWorld.GetInCutscene() == 1)
        return _UpdateMouseCursor(hCursors[Cursor_Move]);
    fHoverRaycastCountdown -= fStep;
    if (fHoverRaycastCountdown >= 0.0f)
        return Res_Ok;
    // The period is added and not assigned, so the overshoot is kept: a countdown of 0.01 less a
    // step of 0.016 gives -0.006, then 0.144. Casts thus keep an average spacing of 0.15.
    fHoverRaycastCountdown += kHoverPeriod;
    // Walking by the held button is allowed unless the ray meets another creature, where the press
    // belongs to that creature.
    int bHold = 1;
    unsigned long dwCursor = Cursor_Move;
    if (_CastMouseRay(CKyr_World::Raycast_MouseRay))
    {
        kWorld.SetMouseOverEntity(nullptr, nullptr);
        kWorld.GetTerrain()->SetInflectionPoint(kMouseRaycast.vPoint);
        CKyr_DynamicEntity* lpHit = kMouseRaycast.lpDynamicEntity;
        CKyr_Entity* lpStatic = kMouseRaycast.lpEntity;
        CKyr_DynamicEntity* lpPlayer = GetPlayer();
        if (kMouseRaycast.iKind == CKyr_World::Kind_DynamicEntity && lpHit)
        {
            const int bSelf = lpHit->GetID() == qwControlledEntityID || lpHit->GetID() == NoEntity;
            if (!bSelf && lpPlayer)
            {
                bHold = 0;
                if (!IsTalkable(lpHit))
                    dwCursor = Cursor_Use;
                else if (lpPlayer->GetAIGroup() == 0)
                {
                    dwCursor = Cursor_Use;
                    kWorld.SetMouseOverEntity(lpHit, lpHit);
                }
            }
        }
        else if (kMouseRaycast.iKind == CKyr_World::Kind_StaticEntity && IsTalkable(lpStatic) &&
                 !(lpStatic->GetFlags() & CKyr_Entity::Flag_DoesNotGlow))
        {
            dwCursor = Cursor_Use;
            kWorld.SetMouseOverEntity(lpStatic, nullptr);
        }
    }
    _UpdateMouseCursor(hCursors[dwCursor]);
    _HoldToMove(bHold);
    return Res_Ok;
}

void CKyrClient_Client::_HoldToMove(int bHoldAllowed)
{
    // Called after each hover cast, so the target follows the mouse about every 0.15 seconds and
    // not at every tick.
    CKyr_DynamicEntity* lpPlayer = GetPlayer();
    if (bLeftButtonHeld != 1 || !bHoldAllowed || bLastClickHitCreature || !lpPlayer ||
        Sys_GetTimerMilliseconds() - dwLastLeftButtonDownTime <= kHoldMilliseconds)
        return;
    CGraphics_Camera* lpCamera = kWorld.GetCamera();
    CSys_MouseTracker* lpMouse = GetMouse();
    const CMath_Vector3 vRay = Normalize(
        lpCamera->GetRaycastDirection(lpMouse ? lpMouse->GetMouseX() : 0.0f, lpMouse ? lpMouse->GetMouseY() : 0.0f, 0));
    const CMath_Vector3 p = lpPlayer->GetVS()->kPosition;
    // The target is where the mouse ray meets the level plane at the player's feet, not the
    // surface that was hit, so walls and slopes under the pointer do not pull it about.
    const float t = CMath_System::DistanceToPlane(lpCamera->GetPosition(), vRay, p, CMath_Vector3(0.0f, 1.0f, 0.0f));
    const CMath_Vector3 vPoint = lpCamera->GetPosition() + vRay * t;
    vClickTarget = vPoint;
    // A pointer within one unit of the player sets no new point; a point already set stays.
    if (Magnitude(vPoint - p) <= 1.0f)
        return;
    kPathPoints.Reset();
    if (CMath_Vector3* q = kPathPoints.Add())
        *q = vPoint;
    bPathActive = 1;
    // The time is noted only when the hold takes over, so DescribeMovement tells how long it has
    // lasted and not when its target last moved.
    if (dwWalkSource != WalkSource_HeldButton)
        dwWalkSetTime = Sys_GetTimerMilliseconds();
    dwWalkSource = WalkSource_HeldButton;
    if (lpPlayer->GetAnimationState() != 1)
        lpPlayer->SetAnimationState(1, 0);
}

Result CKyrClient_Client::_MoveTime_ChangeAnimationState(CKyr_DynamicEntity* lpPlayer)
{
    if (!lpPlayer)
        return Res_Error;
    // Falling comes before everything else: state 8 is set once, and the walk is dropped at every
    // tick until the player lands.
    if (lpPlayer->IsFalling())
    {
        if (lpPlayer->GetAnimationState() != 8)
            lpPlayer->SetAnimationState(8, 0);
        return CancelPlayerMovement();
    }
    const int iDesired = AnyHorizontalKey(bMovementKeys) ? 1 : 0;
    const int bPoints = kPathPoints.GetNumItems() ? 1 : 0;
    // Nothing is done while the keys ask for the same as before, the player has not just landed
    // and an active walk still has points. A click walk has desired state 0 and last state 0, so
    // it keeps the state 1 set at the click; when its last point is gone, this falls through and
    // sets 0.
    if (iDesired == iLastMovementAnimation && lpPlayer->GetAnimationState() != 8 && (bPathActive != 1 || bPoints))
        return Res_Ok;
    if (bPathActive == 1 && !bPoints)
        bPathActive = 0;
    lpPlayer->SetAnimationState(static_cast<unsigned long>(iDesired), 0);
    iLastMovementAnimation = iDesired;
    return Res_Ok;
}

float CKyrClient_Client::_MovementSpeed(CKyr_DynamicEntity* lpPlayer)
{
    // Turbo, load and falling multiply the base, while effects are added to it afterwards. The
    // clamped sum is then scaled by 5.5 into units per second.
    float s = bTurboSpeed == 1 ? 3.0f : 1.0f;
    CDataBase_CreatureData kModified;
    if (lpPlayer->GetCreatureData() &&
        kWorld.GetLevel()->GetModifiedCreatureData(lpPlayer, kModified, nullptr, *kWorld.GetPlayerData()) == Res_Ok)
        s *= CDataBase_Rules::GetWeightSpeedModifier(kModified);
    if (lpPlayer->IsFalling())
    {
        s *= 0.25f;
        const unsigned long dwState = lpPlayer->GetAnimationState();
        if (dwState != 8 && dwState != 0xFFFFFFFF)
            lpPlayer->SetAnimationState(8, 0);
    }
    CKyr_Entity_Effect* lpEffects[100] = {};
    unsigned long n = 0;
    kWorld.GetLevel()->CreateListOfActiveEffects(lpPlayer, lpEffects, 100, n);
    float fBonus = 0.0f;
    int bStopped = 0;
    // The count is tested against the array as well, so a larger n cannot lead past its 100
    // places.
    for (unsigned long i = 0; i < n && i < 100; ++i)
        for (const CDataBase_Effect::SSubEffect& k : lpEffects[i]->kEffect.kSubEffects)
        {
            // The parameter is a percentage: effects of 20 and 30 add 0.5, and a base of 1 then
            // gives 1.5 times 5.5, or 8.25.
            if (k.dwType == 34)
                fBonus += static_cast<float>(k.iParameter) * 0.01f;
            if (k.dwType == 35)
                bStopped = 1;
        }
    // One effect of type 35 is enough to stop the player. The keys are cleared as well, so this
    // function changes input state and has to run before the keys are read for the move.
    if (bStopped)
        for (int i = 0; i < 4; ++i)
            bMovementKeys[i] = 0;
    if (n)
        fBonus = std::min(std::max(fBonus, -0.9f), 1.0f);
    // A slowed player keeps at least a quarter of the base speed: falling at 0.25 with a bonus of
    // -0.5 gives -0.25, which is raised to 0.25. Only a stop gives 0.
    const float fTotal = bStopped ? 0.0f : std::min(std::max(s + fBonus, 0.25f), 10.0f);
    return fTotal * 5.5f;
}

Result CKyrClient_Client::_MoveTime_MovePlayer(float fStep, CKyr_DynamicEntity* lpPlayer)
{
    if (!lpPlayer || !lpPlayer->GetVS())
        return Res_Error;
    CGraphics_Camera* lpCamera = kWorld.GetCamera();
    const CMath_Vector3 vUp(0.0f, 1.0f, 0.0f);
    // The camera's right axis crossed with up gives its forward direction laid flat, so looking
    // down does not slow the walk.
    const CMath_Vector3 vFlatForward = NormalizedCrossProduct(lpCamera->GetRight(), vUp);
    // Asked before the keys are read below, because a stopping effect clears them.
    const float fSpeed = _MovementSpeed(lpPlayer);
    CMath_Vector3 vMove(0.0f, 0.0f, 0.0f), vDirection(0.0f, 0.0f, 0.0f);
    if (kWorld.GetCameraLockOnPlayer() == 1)
    {
        const CMath_Vector3 p = lpPlayer->GetVS()->kPosition;
        if (kPathPoints.GetNumItems())
            for (int i = 0; i < 2 && kPathPoints.GetNumItems(); ++i)
            {
                const CMath_Vector3 q = *kPathPoints[kPathPoints.GetNumItems() - 1];
                if (Magnitude(q - p) >= 0.85f)
                    vDirection = Normalize(q - p);
                else
                    kPathPoints.DeleteLast();
                if (!kPathPoints.GetNumItems())
                    kPathHandle.Destroy();
            }
        else
        {
            if (bMovementKeys[2])
                vDirection = vDirection + vFlatForward;
            if (bMovementKeys[3])
                vDirection = vDirection - vFlatForward;
            if (bMovementKeys[0])
                vDirection = vDirection - lpCamera->GetRight();
            if (bMovementKeys[1])
                vDirection = vDirection + lpCamera->GetRight();
        }
        // The direction is normalized, so two keys together move the player no faster than one.
        // fSpeed times fStep makes this the distance for one tick.
        if (SquareMagnitude(vDirection) > 0.0f)
            vMove = Normalize(vDirection) * (fSpeed * fStep);
    }
    CMath_Vector3 vFront = lpCamera->GetFront();
    vFront.y = 0.0f;
    // When the camera looks straight up or down nothing is left of its flat front, and a fixed
    // axis stands in for it.
    kControlledEntityVS.kFront = SquareMagnitude(vFront) > 0.0f ? Normalize(vFront) : CMath_Vector3(0, 0, 1);
    kControlledEntityVS.kUp = vUp;
    kControlledEntityVS.kRight = NormalizedCrossProduct(vUp, kControlledEntityVS.kFront);
    // The speed is per second, so the tick's distance is divided by the step again, and a step of
    // 0 has to be left out. The downward 9.81 is given along even when standing. During the
    // no-controller time the speed is not touched.
    if (kWorld.GetNoControllerMoveTime() < 0.001f && fStep > 0.0f)
        lpPlayer->SetSpeed(vMove * (1.0f / fStep) + CMath_Vector3(0.0f, -9.81f, 0.0f));
    kControlledEntityVS.kPosition = lpPlayer->GetVS()->kPosition;
    // The squared distance of one tick must exceed 0.001, so a player at rest keeps its direction.
    // At 5.5 units per second and a step of 0.016 the move is 0.088, squared about 0.0077, and the
    // player turns.
    if (SquareMagnitude(vMove) > 0.001f)
        _TurnPlayer(lpPlayer, vMove);
    _PlayFootstep(lpPlayer, fStep);
    return Res_Ok;
}

void CKyrClient_Client::_TurnPlayer(CKyr_DynamicEntity* lpPlayer, const CMath_Vector3& vMove)
{
    const CMath_VectorSpace& kNow = *lpPlayer->GetVS();
    CMath_VectorSpace T = kNow;
    T.kFront = Normalize(vMove);
    T.kUp = CMath_Vector3(0.0f, 1.0f, 0.0f);
    T.kRight = CrossProduct(T.kUp, T.kFront);
    const CMath_Vector3 vSideBefore = T.kRight;
    const float d = DotProduct(T.kFront, kNow.kFront);
    // The share of the new direction in each tick: 0.12 when it lies sideways or behind, rising to
    // 0.24 when it lies straight ahead. It does not depend on the length of the step.
    const float w = (std::max(d, 0.0f) + 1.0f) * 0.12f;
    T.kFront = kNow.kFront * (1.0f - w) + T.kFront * w;
    T.kUp = kNow.kUp * (1.0f - w) + T.kUp * w;
    T.kRight = kNow.kRight * (1.0f - w) + T.kRight * w;
    // For a direction almost opposite, the blend only shortens the front axis: 0.88 less 0.12
    // leaves 0.76 of the old one and no turn. Adding the side axis pushes the front off that line,
    // and the right axis is then built anew to fit.
    if (d < -0.95f)
    {
        T.kFront = T.kFront + vSideBefore;
        T.kRight = CrossProduct(T.kUp, T.kFront);
    }
    // A blend of two unit vectors is shorter than 1, so all three axes get their length back
    // before they are applied.
    T.kFront = Normalize(T.kFront);
    T.kUp = Normalize(T.kUp);
    T.kRight = Normalize(T.kRight);
    lpPlayer->UpdateVS(T);
}

void CKyrClient_Client::_PlayFootstep(CKyr_DynamicEntity* lpPlayer, float fStep)
{
    // Only keys make footsteps. In a walk to a clicked point the timer stays at 0, and a newly
    // pressed key waits a full period for its first step.
    if (!AnyHorizontalKey(bMovementKeys))
    {
        fFootstepTimer = 0.0f;
        return;
    }
    fFootstepTimer += fStep;
    if (fFootstepTimer <= kFootstepPeriod)
        return;
    // Keeps the remainder so that the rhythm does not drift: 0.34 plus 0.016 is 0.356, which plays
    // a step and leaves 0.006.
    fFootstepTimer -= kFootstepPeriod;
    unsigned long dwLayer = 0;
    kWorld.GetTerrain()->GetDominantLayerIndex(lpPlayer->GetVS()->kPosition, dwLayer);
    CAudio_Sound* lpSound = nullptr;
    if (IsStoneLayer(dwLayer))
        lpSound = lpStoneSteps[std::rand() % NumStoneSteps];
    else if (IsGrassLayer(dwLayer))
        lpSound = lpGrassSteps[std::rand() % NumGrassSteps];
    else
        lpSound = lpDirtSteps[std::rand() % NumDirtSteps];
    // An empty place in the sound tables makes a silent step.
    if (lpSound)
        lpSound->Play(0);
}

Result CKyrClient_Client::_OrientEntityTowardEntity(unsigned long long qwEntity, unsigned long long qwToFace)
{
    if (qwEntity == NoEntity || qwToFace == NoEntity)
        return Res_Error;
    CKyr_DynamicEntity* a = kWorld.GetLevel()->GetDynamicEntityByID(qwEntity);
    CKyr_DynamicEntity* b = kWorld.GetLevel()->GetDynamicEntityByID(qwToFace);
    if (!a || !b || !a->GetVS() || !b->GetVS())
        return Res_Error;
    CMath_Vector3 d = b->GetVS()->kPosition - a->GetVS()->kPosition;
    // Height is left out, so an entity facing a higher or lower one stays upright.
    d.y = 0.0f;
    // Two entities at one spot give no direction: the axes stay as they are.
    if (SquareMagnitude(d) < 1e-12f)
        return Res_Error;
    // The copy keeps the entity's position; only its three axes are replaced, and the other entity
    // is not turned.
    CMath_VectorSpace vs = *a->GetVS();
    vs.kFront = Normalize(d);
    vs.kUp = CMath_Vector3(0.0f, 1.0f, 0.0f);
    vs.kRight = CrossProduct(vs.kUp, vs.kFront);
    a->UpdateVS(vs);
    return Res_Ok;
}
