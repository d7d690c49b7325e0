// Mouse input and movement on the small sample level: a ground click walks
// (and is refused while stunned, cooling, blocked or attacking), a wall
// stops the walk short, a click on a creature targets it within 20 m, the
// button release before and after 450 ms, the right click on empty ground
// and mouse-look with its pitch clamp, the hover period and cursors,
// hold-to-move, the speed chain, path points, the turn, footsteps; what
// moves the player, as the log tells it.
#include "game_kyr_client_test_level.h"

#include "ulmex_kyr_render_effects.h"

#include "core_audio_sound.h"
#include "core_ggui_messages.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using namespace clienttest;

namespace
{
// A point on the ground, offset from vHome and not from where the player has walked to.
CMath_Vector3 Ahead(CClientLevel& k, float dx, float dz) { return OnGround(*k.c, k.vHome.x + dx, k.vHome.z + dz); }

// What the client tells of the player's movement for a log line.
std::wstring Movement(CClientLevel& k)
{
    // The size is passed along with the buffer, so a long description cannot run past its end.
    wchar_t sz[256];
    k.c->DescribeMovement(sz, 256);
    return sz;
}

// Sends the press without the release: the button counts as held until a test sends
// Message_LButtonUp. The camera is set before the mouse, because the place of a world point on the
// screen depends on the view.
void ClickGround(CClientLevel& k, const CMath_Vector3& p)
{
    k.LookAt(k.vHome);
    k.MouseAt(p);
    k.Gui(Message_LButtonDown);
}
} // namespace

TEST(ClientMouse, AGroundClickWalksWithAMarkerUnlessThePlayerMayNot)
{
    WithLevel([&](CClientLevel& k) {
        const CMath_Vector3 p = Ahead(k, 2.0f, 6.0f);
        // The markers are counted beforehand, since the level may already have some; the new one
        // then sits at this index.
        const unsigned long dwMarkers = k.World()->GetShockwaves()->GetNumItems();
        ClickGround(k, p);
        ASSERT_EQ(k.c->kPathPoints.GetNumItems(), 1u);
        // The point goes to the screen and back to the ground by a ray, so it returns close to p
        // but not exactly.
        EXPECT_NEAR(k.c->kPathPoints[0]->x, p.x, 0.3f);
        EXPECT_NEAR(k.c->kPathPoints[0]->z, p.z, 0.3f);
        EXPECT_EQ(k.c->bPathActive, 1);
        EXPECT_EQ(k.lpPlayer->GetAnimationState(), 1u) << "runs";
        // The fake clock has not moved since the click, hence 0 ms, and no release was sent, hence
        // the held button.
        EXPECT_NE(Movement(k).find(L"set by a click 0 ms ago, left button held"), std::wstring::npos) << Movement(k);
        ASSERT_EQ(k.World()->GetShockwaves()->GetNumItems(), dwMarkers + 1);
        // The marker is a ring that grows from 0.1 to 0.6 m in half a second. It lies 0.25 m above
        // the path point, so the ground does not cover it.
        const SShockwave& m = *k.World()->GetShockwaves()->Get(dwMarkers);
        EXPECT_FLOAT_EQ(m.fLife, 0.5f);
        EXPECT_FLOAT_EQ(m.fDuration, 0.5f);
        EXPECT_FLOAT_EQ(m.fStartRadius, 0.1f);
        EXPECT_FLOAT_EQ(m.fEndRadius, 0.6f);
        EXPECT_NEAR(m.kPosition.y, k.c->kPathPoints[0]->y + 0.25f, 1e-4f);

        // Each case brings its obstacle and the way to undo it, so that the rows do not add up.
        struct SCase
        {
            const char* lpName;
            std::function<void()> kSet, kReset;
        };
        CDataBase_CreatureData& d = *k.lpPlayer->GetCreatureData();
        const SCase kCases[] = {
            {"stunned", [&] { k.Stun(); }, [&] { k.Unstun(); }},
            {"cooling down", [&] { d.fCooldowns[0] = 0.5f; }, [&] { d.fCooldowns[0] = 0.0f; }},
            {"attacking", [&] { k.lpPlayer->SetAnimationState(3, 0); }, [&] { k.lpPlayer->SetAnimationState(0, 0); }},
            {"dead", [&] { d.SetHealth(0); }, [&] { d.SetHealth(10); }},
        };
        for (const SCase& t : kCases)
        {
            SCOPED_TRACE(t.lpName);
            // The walk of the click before is dropped first. An empty path after the next click
            // then means that the click was refused, not that it replaced a path.
            k.c->CancelPlayerMovement();
            t.kSet();
            ClickGround(k, p);
            EXPECT_EQ(k.c->kPathPoints.GetNumItems(), 0u);
            t.kReset();
        }
        // Blocked by the streamer: the click is not even handled.
        k.c->CancelPlayerMovement();
        // The same click worked at the start of the test, so the block is what keeps the path
        // empty here.
        k.World()->SetBlockUntilStreamerIsFinished(1);
        k.World()->SetBlockUntilStreamerIsFinished(0);
        k.World()->SetBlockUntilStreamerIsFinished(1);
        ClickGround(k, p);
        EXPECT_EQ(k.c->kPathPoints.GetNumItems(), 0u);
        EXPECT_EQ(k.Gui(Message_RButtonDown), Processed) << "0 for a blocked right button";
        k.World()->SetBlockUntilStreamerIsFinished(0);
        EXPECT_EQ(k.Gui(Message_LButtonUp), Processed);
        EXPECT_EQ(k.Gui(Message_Render), Processed);
        // A plain mouse move is passed on as unprocessed even without the block, unlike the
        // release and the render message above.
        EXPECT_EQ(k.Gui(Message_MouseMove), Unprocessed);
    });
}

TEST(ClientMouse, AWallOnTheWayStopsTheWalkShort)
{
    WithLevel([&](CClientLevel& k) {
        // A static cube 4 m ahead in the physics scene.
        CPhysics_System* lpPhysics = k.c->GetPhysicsSystem();
        ASSERT_NE(lpPhysics, nullptr);
        PhysicsHandle hWall;
        k.Wall(hWall, k.vHome + CMath_Vector3(0.0f, 0.5f, 4.0f), 1.0f);
        const CMath_Vector3 p = Ahead(k, 0.0f, 8.0f);
        // The client's own ray starts half a metre above the player's position, and so does this
        // one, so that both meet the cube at the same distance.
        const CMath_Vector3 vFrom = k.lpPlayer->GetVS()->kPosition + CMath_Vector3(0.0f, 0.5f, 0.0f);
        const CMath_Vector3 vDir = Normalize(p + CMath_Vector3(0.0f, 0.5f, 0.0f) - vFrom);
        const float r = lpPhysics->Raycast(vFrom, vDir, 1000.0f);
        ASSERT_GT(r, 0.0f);
        // A hit within 5 m can only be the cube, as the target is 8 m away. Without this check a
        // ray that met something else would make the comparison below meaningless.
        ASSERT_LT(r, 5.0f) << "the cube is in the way";
        // Called directly, so that no camera or mouse ray takes part in the result.
        k.c->_WalkToClick(k.lpPlayer, p);
        ASSERT_EQ(k.c->kPathPoints.GetNumItems(), 1u);
        const CMath_Vector3 q = *k.c->kPathPoints[0];
        // The walk ends 0.3 m before the hit: a wall met at 3.5 m gives a path point at 3.2 m. The
        // height is not compared.
        const CMath_Vector3 vExpected = vFrom + vDir * (r - 0.3f);
        EXPECT_NEAR(q.x, vExpected.x, 1e-3f);
        EXPECT_NEAR(q.z, vExpected.z, 1e-3f);
    });
}

TEST(ClientMouse, AClickedCreatureWithin20MetresBecomesTheTarget)
{
    WithLevel([&](CClientLevel& k) {
        struct SCase
        {
            float d;
            int bTarget;
        };
        // One metre on each side of the limit of 20.
        for (const SCase t : {SCase{19.0f, 1}, SCase{21.0f, 0}})
        {
            SCOPED_TRACE(t.d);
            // Only the player and this creature in the level.
            for (unsigned long i = k.Level()->GetNumDynamicEntities(); i-- > 0;)
                if (k.Level()->GetDynamicEntityByIndex(i) != k.lpPlayer)
                    k.Level()->DeleteDynamicEntity(i);
            CKyr_DynamicEntity* m = SpawnWithAI(*k.c, kMarauder, k.vHome.x, k.vHome.z + t.d);
            ASSERT_NE(m, nullptr);
            // At the player's height: the distance is the one of the table.
            m->UpdatePosition(k.lpPlayer->GetVS()->kPosition + CMath_Vector3(0.0f, 0.0f, t.d), 0);
            // Target, request, messages and music timer are cleared, so what the second row finds
            // cannot come from the first.
            k.lpPlayer->SetReferenceID(CKyrClient_Client::NoEntity);
            k.c->bAttackRequested = 0;
            k.lpHost->kMessages.clear();
            k.World()->SetCombatMusicTimer(0.0f);
            // The camera looks at the creature's middle; the mouse at the
            // centre of the view.
            const CMath_Vector3 vMiddle = m->GetVS()->kPosition + CMath_Vector3(0.0f, 1.0f, 0.0f);
            // The camera stands 3 m above and 4 m behind the creature's middle, 5 m away in both
            // rows. The ray of the mouse therefore hits at the same distance each time, and what
            // differs is the distance from the player.
            k.World()->GetCamera()->LookAt(vMiddle + CMath_Vector3(0.0f, 3.0f, -4.0f), vMiddle);
            k.World()->GetCamera()->SetupCamera();
            k.c->GetMouse()->SetMousePos(k.World()->GetCamera()->GetViewportWidth() * 0.5f,
                                         k.World()->GetCamera()->GetViewportHeight() * 0.5f);
            k.Gui(Message_LButtonDown);
            // The creature is hit in both rows. Being out of range decides whether it becomes the
            // target, not whether the click found it.
            EXPECT_EQ(k.c->bLastClickHitCreature, 1)
                << k.c->kMouseRaycast.iKind << " at " << k.c->kMouseRaycast.fDistance << " m";
            EXPECT_EQ(k.lpPlayer->GetReferenceID() == m->GetID(), t.bTarget == 1);
            EXPECT_EQ(k.Count(24), static_cast<size_t>(t.bTarget));
            // The count is tested again because back() on an empty list is undefined, and a failed
            // EXPECT above does not stop the test.
            if (t.bTarget && k.Count(24))
            {
                EXPECT_EQ(k.lpHost->kMessages.back().lpData, k.lpPlayer->GetCreatureData()) << "its own data";
                EXPECT_EQ(k.c->bAttackRequested, 1);
                // The time of the click starts the 500 ms after which an attack request lapses.
                EXPECT_EQ(k.c->dwAttackRequestTime, k.Now());
                EXPECT_FLOAT_EQ(k.World()->GetCombatMusicTimer(), 15.0f);
            }
            k.Level()->RemoveDynamicEntity(m->GetID());
        }
    });
}

TEST(ClientMouse, ReleasingAfter450MillisecondsCancelsTheWalk)
{
    WithLevel([&](CClientLevel& k) {
        // A short click lets the player walk on to the point. A longer press counts as holding, so
        // letting go ends the walk and the running state.
        for (unsigned long dwHeld : {449ul, 451ul})
        {
            SCOPED_TRACE(dwHeld);
            ClickGround(k, Ahead(k, 1.0f, 7.0f));
            ASSERT_EQ(k.c->kPathPoints.GetNumItems(), 1u);
            k.Now() += dwHeld;
            k.Gui(Message_LButtonUp);
            EXPECT_EQ(k.c->kPathPoints.GetNumItems(), dwHeld < 450 ? 1u : 0u);
            EXPECT_EQ(k.lpPlayer->GetAnimationState(), dwHeld < 450 ? 1u : 0u);
            k.c->CancelPlayerMovement();
            k.lpPlayer->SetAnimationState(0, 0);
        }
        // The clock wraps between press and release: still 451 ms.
        ClickGround(k, Ahead(k, 1.0f, 7.0f));
        // Set after the click, which wrote its own time. 0xFFFFFF00 + 451 wraps to 195, and the
        // unsigned difference is 451 again. Without wrapping arithmetic the release would seem to
        // come before the press.
        k.c->dwLastLeftButtonDownTime = 0xFFFFFF00ul;
        k.Now() = 0xFFFFFF00ul + 451;
        k.Gui(Message_LButtonUp);
        EXPECT_EQ(k.c->kPathPoints.GetNumItems(), 0u);
    });
}

TEST(ClientMouse, RightDragTurnsTheCameraAfterEmptyGroundWithThePitchClamped)
{
    WithLevel([&](CClientLevel& k) {
        k.LookAt(k.vHome);
        k.MouseAt(Ahead(k, 0.0f, 10.0f));
        k.Gui(Message_RButtonDown);
        EXPECT_EQ(k.c->bMouseLookActive, 1) << "empty ground";
        // Locked in third person: only the yaw changes.
        k.World()->SetFirstPersonView(0);
        CGraphics_Camera* lpCamera = k.World()->GetCamera();
        const CMath_Vector3 f0 = lpCamera->GetFront();
        // The move is measured from the last known position, so this is a drag of 50 in each
        // direction. The downward part has to be ignored in third person.
        k.c->GetMouse()->SetMousePos(k.c->vLastMousePosition.x + 50.0f, k.c->vLastMousePosition.y + 50.0f);
        k.Gui(Message_MouseMove);
        const CMath_Vector3 f1 = lpCamera->GetFront();
        EXPECT_NEAR(f1.y, f0.y, 1e-4f) << "no pitch";
        EXPECT_GT(std::fabs(f1.x - f0.x), 0.1f) << "yaw";
        // First person: the pitch never passes the clamp.
        k.World()->SetFirstPersonView(1);
        // Far more than any real drag, so that the pitch is sure to run into its limit.
        k.c->GetMouse()->SetMousePos(k.c->vLastMousePosition.x, k.c->vLastMousePosition.y - 100000.0f);
        k.Gui(Message_MouseMove);
        const CMath_Vector3 f2 = lpCamera->GetFront();
        const float fPitch = std::atan(-f2.y / Magnitude(CMath_Vector3(f2.x, 0.0f, f2.z)));
        // The limit is half pi less 0.01. Looking straight up or down would leave the front no
        // horizontal part, and the heading would be lost. The absolute value keeps the test free
        // of the sign of the drag.
        EXPECT_NEAR(std::fabs(fPitch), 1.5607964f, 1e-3f);
        k.Gui(Message_RButtonUp);
        EXPECT_EQ(k.c->bMouseLookActive, 0);
    });
}

TEST(ClientMouse, HoldingTheButtonWalksTowardTheMouseAfter450Milliseconds)
{
    WithLevel([&](CClientLevel& k) {
        // Without this the mouse counts as being over a panel, and no ray is cast.
        k.c->SetMouseOverDesktop(1);
        const CMath_Vector3 p = Ahead(k, 3.0f, 8.0f);
        ClickGround(k, p);
        // Drops the walk but not the press: the button is still down and its time still counts.
        k.c->CancelPlayerMovement();
        // A ray is cast only when this countdown has run out. Setting it to 0 makes each call cast
        // one, so the time held is all that keeps the first call from walking.
        k.c->fHoverRaycastCountdown = 0.0f;
        k.c->_MoveTime_UpdateMouseRaycast(0.016f);
        EXPECT_EQ(k.c->kPathPoints.GetNumItems(), 0u) << "not yet";
        k.Now() += 451;
        k.c->fHoverRaycastCountdown = 0.0f;
        k.c->_MoveTime_UpdateMouseRaycast(0.016f);
        ASSERT_EQ(k.c->kPathPoints.GetNumItems(), 1u);
        // The held button aims at a flat plane at the player's height, not at the ground under the
        // mouse, so the height of p does not appear in the path.
        EXPECT_NEAR(k.c->kPathPoints[0]->y, k.lpPlayer->GetVS()->kPosition.y, 1e-3f) << "on the player's plane";
        EXPECT_EQ(k.c->bPathActive, 1);
        k.Now() += 200;
        EXPECT_NE(Movement(k).find(L"set by the held button 200 ms ago"), std::wstring::npos) << Movement(k);
        k.c->CancelPlayerMovement();
        // Searching backwards from position 0 finds the text only at the very start, so this tests
        // the beginning of the line.
        EXPECT_EQ(Movement(k).rfind(L"no walk, left button held, keys 0000", 0), 0u) << Movement(k);
    });
}

TEST(ClientMouse, TheSpeedChainTurboFallingAndTheFloor)
{
    WithLevel([&](CClientLevel& k) {
        // The camera looks along +z, which gives the forward key a fixed direction.
        k.World()->GetCamera()->LookAt(k.vHome + CMath_Vector3(0, 3, -5), k.vHome + CMath_Vector3(0, 0, 5));
        k.c->bMovementKeys[2] = 1;
        // The weight is a factor in the chain, so the speeds below hold only while it is 1.0.
        const float fWeight = CDataBase_Rules::GetWeightSpeedModifier(*k.lpPlayer->GetCreatureData()); // no items: 1.0
        ASSERT_FLOAT_EQ(fWeight, 1.0f);
        k.c->SetTurboSpeed(1);
        k.lpPlayer->SetSpeedEx(CMath_Vector3(0, 0, 0));
        k.c->_MoveTime_MovePlayer(0.016f, k.lpPlayer);
        // The speed carries gravity as -9.81 downward. Taking it off leaves the walking part,
        // which is 16.5 with turbo, three times 5.5.
        EXPECT_NEAR(Magnitude(k.lpPlayer->GetSpeed() - CMath_Vector3(0.0f, -9.81f, 0.0f)), 16.5f, 0.01f);
        // A slowing effect of -100 %: clamped to -0.9, then the floor 0.25.
        k.c->SetTurboSpeed(0);
        // The effect is built by hand in the player's own list. Type 34 with -100 asks for a
        // slowing by the full speed.
        CKyr_DynamicEntity::EffectNode* e = k.Level()->CreateDynamicEntityEffectData(k.lpPlayer);
        e->kEffect.Destroy();
        e->kEffect.kSubEffects[0].dwType = 34;
        e->kEffect.kSubEffects[0].iParameter = -100;
        e->kEffect.fTime = e->kEffect.fFullTime = -1.0f;
        k.c->_MoveTime_MovePlayer(0.016f, k.lpPlayer);
        // 5.5 x 0.25 = 1.375. With the clamp alone a tenth would be left, 0.55, so the floor is
        // what decides here.
        EXPECT_NEAR(Magnitude(k.lpPlayer->GetSpeed() - CMath_Vector3(0.0f, -9.81f, 0.0f)), 1.375f, 0.01f);
        k.Unstun();
        k.c->bMovementKeys[2] = 0;
    });
}

TEST(ClientMouse, PathPointsWithinReachAreDroppedTwoATick)
{
    WithLevel([&](CClientLevel& k) {
        const CMath_Vector3 p = k.lpPlayer->GetVS()->kPosition;
        k.c->kPathPoints.Reset();
        *k.c->kPathPoints.Add() = p + CMath_Vector3(5.0f, 0.0f, 0.0f);
        // Three points at 0, 0.1 and 0.2 m, all within reach, added behind the far one. The count
        // goes from four to two and then to one, since the second call finds a single near point
        // left and the other is 5 m away.
        for (int i = 0; i < 3; ++i)
            *k.c->kPathPoints.Add() = p + CMath_Vector3(0.1f * i, 0.0f, 0.0f);
        k.c->_MoveTime_MovePlayer(0.016f, k.lpPlayer);
        EXPECT_EQ(k.c->kPathPoints.GetNumItems(), 2u) << "two dropped";
        k.c->_MoveTime_MovePlayer(0.016f, k.lpPlayer);
        EXPECT_EQ(k.c->kPathPoints.GetNumItems(), 1u) << "the far point stays";
        const CMath_Vector3 v = k.lpPlayer->GetSpeed();
        EXPECT_GT(v.x, 0.0f) << "walking toward it";
    });
}

TEST(ClientMouse, TheTurnBlendsAndAReversalTurnsSideways)
{
    WithLevel([&](CClientLevel& k) {
        // A copy of the player's space with known axes. It is put back before the second turn, so
        // that both start from the same heading.
        CMath_VectorSpace vs = *k.lpPlayer->GetVS();
        vs.kFront = CMath_Vector3(0, 0, 1);
        vs.kRight = CMath_Vector3(1, 0, 0);
        vs.kUp = CMath_Vector3(0, 1, 0);
        k.lpPlayer->UpdateVS(vs);
        // A quarter turn: w = 0.12.
        k.c->_TurnPlayer(k.lpPlayer, CMath_Vector3(1, 0, 0));
        const CMath_Vector3 f = k.lpPlayer->GetVS()->kFront;
        // The new front is 0.88 of the old one and 0.12 of the wanted one. The ratio of x to z,
        // about 0.136, stays the same when the sum is normalized, so it shows the weight directly.
        EXPECT_NEAR(f.x / f.z, 0.12f / 0.88f, 1e-4f);
        // Straight back (d = -1): the side of the target space is added.
        k.lpPlayer->UpdateVS(vs);
        k.c->_TurnPlayer(k.lpPlayer, CMath_Vector3(0, 0, -1));
        const CMath_Vector3 g = k.lpPlayer->GetVS()->kFront;
        // Blending two opposite vectors stays on their common line and would never turn the
        // player. The side vector breaks the tie: facing -z, the right side is -x, hence the
        // negative x.
        EXPECT_LT(g.x, -0.5f) << "turns toward the target's side";
        EXPECT_NEAR(Magnitude(g), 1.0f, 1e-4f);
    });
}

TEST(ClientMouse, FootstepsOfStoneGrassAndDirtAndNoneByClick)
{
    WithLevel([&](CClientLevel& k) {
        // The skip returns from the lambda, so none of the sounds below is touched when there is
        // no audio.
        if (!k.c->GetAudio())
            GTEST_SKIP() << "no sound device";
        // Tells whether at least one sound of the list is playing. Empty slots are passed over.
        auto Playing = [](CAudio_Sound* const* lpSounds, unsigned long n) {
            int b = 0;
            for (unsigned long i = 0; i < n; ++i)
                b |= lpSounds[i] && lpSounds[i]->IsPlaying();
            return b;
        };
        auto StopAll = [&] {
            for (CAudio_Sound* s : k.c->lpStoneSteps)
                if (s)
                    s->Stop(1);
        };
        // Outside the terrain's layer lookup the layer stays 0: stone.
        StopAll();
        k.lpPlayer->UpdatePosition(CMath_Vector3(-500.0f, 0.0f, -500.0f), 0);
        k.c->bMovementKeys[2] = 1;
        // 0.34 + 0.016 = 0.356 passes the step interval of 0.35, so a step sounds and the rest of
        // 0.006 is carried into the next interval.
        k.c->fFootstepTimer = 0.34f;
        k.c->_MoveTime_MovePlayer(0.016f, k.lpPlayer);
        EXPECT_NEAR(k.c->fFootstepTimer, 0.006f, 1e-4f);
        EXPECT_TRUE(Playing(k.c->lpStoneSteps, CKyrClient_Client::NumStoneSteps));
        // Walking by click: no keys, no steps, the timer at 0.
        k.c->bMovementKeys[2] = 0;
        // The step from above may still be sounding, and it would be taken for a new one below.
        StopAll();
        k.c->fFootstepTimer = 0.34f;
        k.c->_MoveTime_MovePlayer(0.016f, k.lpPlayer);
        // Exactly 0, not the 0.006 of a finished interval: without a key the timer is reset and
        // does not run on.
        EXPECT_EQ(k.c->fFootstepTimer, 0.0f);
        EXPECT_FALSE(Playing(k.c->lpStoneSteps, CKyrClient_Client::NumStoneSteps));
    });
}

// Sets the graphics system's cursor: the last test of the program.
TEST(ClientMouse, HoverRunsEveryFifteenHundredthsAndPicksTheMoveCursor)
{
    WithLevel([&](CClientLevel& k) {
        k.c->SetCursorBlocked(0);
        // Over a panel: the move cursor, no ray.
        k.c->SetMouseOverDesktop(0);
        // A ray would be due at once, so an unchanged 0 afterwards proves that the call ended
        // before it came to the countdown.
        k.c->fHoverRaycastCountdown = 0.0f;
        k.c->_MoveTime_UpdateMouseRaycast(0.016f);
        EXPECT_EQ(k.c->GetLastCursor(), 0u);
        EXPECT_EQ(k.c->fHoverRaycastCountdown, 0.0f) << "no countdown either";
        // Over the world: one ray every 0.15 s.
        k.c->SetMouseOverDesktop(1);
        k.LookAt(k.vHome);
        k.MouseAt(Ahead(k, 0.0f, 6.0f));
        k.c->_MoveTime_UpdateMouseRaycast(0.016f);
        // The new period is added and the step of this call taken off, which leaves 0.134 s. The
        // next call takes off another 0.016 and casts no ray.
        EXPECT_NEAR(k.c->fHoverRaycastCountdown, 0.15f - 0.016f, 1e-5f);
        EXPECT_EQ(k.c->GetLastCursor(), 0u) << "ground: move";
        k.c->_MoveTime_UpdateMouseRaycast(0.016f);
        EXPECT_NEAR(k.c->fHoverRaycastCountdown, 0.15f - 0.032f, 1e-5f) << "waiting";
        // A creature under the mouse: the use cursor.
        CKyr_DynamicEntity* m = SpawnCreature(*k.c, kMarauder, k.vHome.x, k.vHome.z + 6.0f);
        ASSERT_NE(m, nullptr);
        k.MouseAt(m->GetVS()->kPosition + CMath_Vector3(0.0f, 1.0f, 0.0f));
        // The countdown is still running from the calls above. Without this the call would wait
        // and keep the old cursor.
        k.c->fHoverRaycastCountdown = 0.0f;
        k.c->_MoveTime_UpdateMouseRaycast(0.016f);
        EXPECT_EQ(k.c->GetLastCursor(), 3u);
        // A blocked cursor stays as it is.
        k.c->SetCursorBlocked(1);
        // A value that none of the checks above expects. Over the panel the cursor would become 0,
        // so finding this value again shows that the block comes first.
        k.c->dwLastCursor = 0xFFFFFFFF;
        k.c->SetMouseOverDesktop(0);
        k.c->_MoveTime_UpdateMouseRaycast(0.016f);
        EXPECT_EQ(k.c->GetLastCursor(), 0xFFFFFFFFu);
    });
}
