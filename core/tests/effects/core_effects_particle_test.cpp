// Particles: the record's reset and the per-tick motion of Move_Particles.
#include "core_effects_noise.h"
#include "core_test_effects.h"

#include <cmath>
#include <vector>

using namespace effects_test;

namespace
{
// Drives Move_Particles by hand in steps of 0.016 and compares a particle's fields with values
// worked out beforehand. A particle comes either from Place, which gives it no owning effect, or
// from a started effect that emits into layer 0 during Move_Time; locking and point gravity need
// such an owner. Velocity is added whole per tick, not multiplied by the step, so expected
// positions depend on the number of ticks. Particles stay in the layer until they die or are
// removed, so later steps of a test can share it with earlier particles.
class EffectsParticle : public CEffectsFixture
{
protected:
    // A particle placed by game code in layer 0: reset, living long.
    Particle* Place()
    {
        Particle* p = kSystem.Add_Particle(kSystem.GetLayer(0));
        p->Reset();
        // A life of 100 lasts thousands of ticks of 0.016, so a placed particle cannot expire
        // during a check unless the test shortens it.
        p->fRemainingLife = 100.0f;
        return p;
    }
    void Move() { kSystem.Move_Particles(0.016f, kSystem.GetLayer(0)); }
};
} // namespace

TEST_F(EffectsParticle, ResetClearsAllButWhatItKeeps)
{
    Particle* p = Place();
    EXPECT_FLOAT_EQ(p->fSpare0, 0.0f);
    EXPECT_FLOAT_EQ(p->fSpare1, 1.0f);
    // The values set from here on differ from the defaults, so the second Reset shows which fields
    // it rewrites and which it leaves.
    p->fInverseLife = 0.5f;
    p->kLocalOffset = CMath_Vector3(1, 2, 3);
    p->fTurbulenceStrength = 4.0f;
    p->lpLibraryEmitter = lpEmitter;
    p->fSize = 9.0f;
    // A made-up address, compared but never dereferenced; it only has to be non-null before Reset.
    p->lpCamera = reinterpret_cast<CGraphics_Camera*>(0x10);
    p->dwPatchList = 2;
    unsigned long long s = p->qwSerial;
    p->Reset();
    EXPECT_FLOAT_EQ(p->fSize, 2.0f);
    EXPECT_FLOAT_EQ(p->fRotationSpeed, 1.0f);
    EXPECT_EQ(p->lpCamera, nullptr);
    EXPECT_EQ(p->dwPatchList, 0xFFFFFFFFu);
    EXPECT_EQ(p->qwSerial, s + 1);
    // From here on the fields survive Reset. Code that takes a used record must set them itself or
    // it inherits the values of the previous use.
    EXPECT_FLOAT_EQ(p->fInverseLife, 0.5f);
    EXPECT_TRUE(p->kLocalOffset == CMath_Vector3(1, 2, 3));
    EXPECT_FLOAT_EQ(p->fTurbulenceStrength, 4.0f);
    EXPECT_EQ(p->lpLibraryEmitter, lpEmitter);
}

TEST_F(EffectsParticle, LifeBounceRotationDampingAndGravity)
{
    Particle* p = Place();
    // 0.02 - 0.016 leaves 0.004, still above zero, so the particle stays; the second tick would
    // take it to -0.012 and it leaves the layer.
    p->fRemainingLife = 0.02f;
    Move();
    EXPECT_EQ(kSystem.GetLayer(0)->GetNumParticles(), 1u) << "0.02 at 0.016 moves once more";
    EXPECT_NEAR(p->fRemainingLife, 0.004f, 1e-6f);
    Move();
    EXPECT_EQ(kSystem.GetLayer(0)->GetNumParticles(), 0u);

    Particle* b = Place();
    b->dwPhysicsFlags = EPF_Bounce;
    // 0.05 - 0.1 = -0.05 lies below the ground at y = 0, so y is set to 0, the vertical velocity
    // is reversed, and all three components keep three quarters: 0.1 becomes 0.075, 0.2 becomes
    // 0.15 and 0.4 becomes 0.3.
    b->kPosition = CMath_Vector3(0, 0.05f, 0);
    b->kVelocity = CMath_Vector3(0.2f, -0.1f, 0.4f);
    Move();
    EXPECT_FLOAT_EQ(b->kPosition.y, 0.0f);
    EXPECT_FLOAT_EQ(b->kVelocity.y, 0.075f);
    EXPECT_FLOAT_EQ(b->kVelocity.x, 0.15f);
    EXPECT_FLOAT_EQ(b->kVelocity.z, 0.3f);

    struct SRotation
    {
        // Angles wrap by 999: 995 + 10 = 1005 gives 6, and 5 - 10 = -5 gives 994. A speed of 5000
        // spans several turns, so a single subtraction is not enough: 4001 mod 999 = 5, which ends
        // at 15.
        float fAngle, fSpeed, fExpected;
    } kRotations[] = {{995, 10, 6}, {5, -10, 994}, {500, 3, 503}, {10, 5000, 10 + std::fmod(5000.0f - 999.0f, 999.0f)}};
    for (const SRotation& r : kRotations)
    {
        Particle* q = Place();
        q->dwRenderFlags = ERF_Rotateable;
        q->fRotationAngle = r.fAngle;
        q->fRotationSpeed = r.fSpeed;
        Move();
        EXPECT_FLOAT_EQ(q->fRotationAngle, r.fExpected) << r.fAngle << " + " << r.fSpeed;
        EXPECT_TRUE(q->fRotationAngle >= 0.0f && q->fRotationAngle <= 999.0f);
    }

    Particle* g = Place();
    g->dwPhysicsFlags = EPF_Gravity;
    g->kGravity = CMath_Vector3(0, -0.01f, 0);
    g->fDamping = 0.5f;
    kSystem.SetGlobalScale(2.0f);
    Move();
    EXPECT_FLOAT_EQ(g->kVelocity.y, -0.01f) << "(0 - 0.01 x 2) x (1 - 0.5)";
    // The position takes the velocity after gravity and damping, -0.01. The global scale of 2 has
    // entered through gravity and is not applied again to the movement.
    EXPECT_FLOAT_EQ(g->kPosition.y, -0.01f);
    g->dwRenderFlags = ERF_PhysicsControlled;
    Move();
    EXPECT_FLOAT_EQ(g->kPosition.y, -0.01f) << "physics-controlled: the position stays";
}

TEST_F(EffectsParticle, PatchFramesWithAndWithoutLoop)
{
    Emitter::SPatchList* lpList = lpEmitter->kPatchLists.Add();
    const float kEnds[] = {0.1f, 0.2f, 0.3f};
    for (int i = 0; i < 3; ++i)
        *lpList->Add() = {10 + i, kEnds[i]};
    for (int bLoop = 0; bLoop < 2; ++bLoop)
    {
        // Looping is read from the emitter's render flags, not the particle's, so the particle
        // needs lpLibraryEmitter as well as a list index.
        lpEmitter->dwRenderFlags = bLoop ? static_cast<unsigned long>(ERF_PatchLoop) : 0ul;
        Particle* p = Place();
        p->lpLibraryEmitter = lpEmitter;
        // Reset leaves 0xFFFFFFFF here, so the list must be chosen explicitly before the frames
        // can advance.
        p->dwPatchList = 0;
        p->dwPatchFrame = 0;
        p->dwAtlasCell = 10;
        std::vector<unsigned long> kCells;
        for (int t = 0; t < 40; ++t)
        {
            Move();
            kCells.push_back(p->dwAtlasCell);
        }
        // Ages are 0.016 x ticks. Without the loop the frames change after 0.1 and 0.2 s and the
        // last one stays; with it a frame ends once age mod 0.3 + step passes its end, so the first
        // frame comes back near 0.3 s and again near 0.6 s.
        const unsigned long kPlain[] = {10, 11, 12, 12, 12, 12, 12};
        const unsigned long kLooped[] = {10, 11, 12, 10, 11, 12, 10};
        // Entry t is stored after move t + 1, so entry 20 has age 21 x 0.016 = 0.336, which is
        // 0.036 into the second round. The samples keep clear of the frame changes, where rounding
        // could decide the cell.
        const int kTicks[] = {2, 8, 14, 20, 26, 33, 38};
        for (int i = 0; i < 7; ++i)
            EXPECT_EQ(kCells[kTicks[i]], bLoop ? kLooped[i] : kPlain[i]) << "loop " << bLoop << " tick " << kTicks[i];
        kSystem.Remove_Particles(kSystem.GetLayer(0));
    }
}

TEST_F(EffectsParticle, LockedParticlesFollowTheirEffectUntilItIsRecycled)
{
    lpEmitter->dwPhysicsFlags = EPF_LockToParent;
    lpEmitter->dEmitterMotion[0] = 19; // linex: a local offset to keep
    lpEmitter->fEmitterMotionRadius[0] = 1.0f;
    // One point gravity of strength 0 is present but adds nothing to the velocity, so the lock
    // alone decides the position.
    lpEmitter->dwNumPointGravities = 1;
    lpEmitter->kPointGravity[0].fStrength = 0.0f;
    GameEffect* lpNode = Start();
    kSystem.Move_Time(0.016f);
    Particle* p = kSystem.GetLayer(0)->lpParticles;
    ASSERT_NE(p, nullptr);
    const float fLocal = p->kLocalOffset.x;
    // A locked particle is placed at the effect's position plus its local offset times the global
    // scale: x is 3 + fLocal at scale 1 and 3 + 2 x fLocal at scale 2.
    lpNode->kPosition = CMath_Vector3(3, 4, 5);
    kSystem.Move_Particles(0.016f, kSystem.GetLayer(0));
    EXPECT_NEAR(p->kPosition.x, 3 + fLocal, 1e-5f);
    EXPECT_NEAR(p->kPosition.y, 4, 1e-5f);
    kSystem.SetGlobalScale(2.0f);
    kSystem.Move_Particles(0.016f, kSystem.GetLayer(0));
    EXPECT_NEAR(p->kPosition.x, 3 + 2 * fLocal, 1e-5f) << "the offset is scaled";

    lpNode->bAlive = 0;
    kSystem.Move_Effects(0.016f, kSystem.GetLayer(0)); // back to the pool: the serial changes
    p->kVelocity = CMath_Vector3(0.5f, 0, 0);
    CMath_Vector3 kBefore = p->kPosition;
    // The old owner is moved far away on purpose: a particle still locked would jump to about x =
    // -50 instead of advancing by 0.5.
    lpNode->kPosition = CMath_Vector3(-50, 0, 0);
    kSystem.Move_Particles(0.016f, kSystem.GetLayer(0));
    EXPECT_NEAR(p->kPosition.x, kBefore.x + 0.5f, 1e-5f) << "free again, it moves by its own velocity";

    // A particle of game code has no owner: never locked, no point gravity.
    Particle* q = Place();
    q->dwPhysicsFlags = EPF_LockToParent;
    q->kPosition = CMath_Vector3(7, 7, 7);
    kSystem.Move_Particles(0.016f, kSystem.GetLayer(0));
    EXPECT_TRUE(q->kPosition == CMath_Vector3(7, 7, 7));
}

TEST_F(EffectsParticle, PointGravityPullsWhileAttached)
{
    lpEmitter->dwNumPointGravities = 1;
    lpEmitter->kPointGravity[0].fStrength = 10.0f;
    lpEmitter->kPointGravity[0].kPosition = CMath_Vector3(0, 10, 0);
    GameEffect* lpNode = Start();
    lpNode->kPosition = CMath_Vector3(0, 0, 0);
    kSystem.Move_Time(0.016f);
    Particle* p = kSystem.GetLayer(0)->lpParticles;
    // With the velocity cleared, the value after one move is the pull alone. For y near 0 that is
    // 10 x 10 x 0.0001 = 0.01.
    p->kVelocity = CMath_Vector3(0, 0, 0);
    // Read before the move, because the pull is computed from the position the particle had at the
    // start of the tick.
    const float y = p->kPosition.y;
    kSystem.Move_Particles(0.016f, kSystem.GetLayer(0));
    EXPECT_NEAR(p->kVelocity.y, (10 - y) * 10 * 0.0001f, 1e-7f) << "(target - position) x strength x 0.0001";
    lpNode->Remove(); // let go: no more pull
    p->kVelocity = CMath_Vector3(0, 0, 0);
    kSystem.Move_Particles(0.016f, kSystem.GetLayer(0));
    EXPECT_FLOAT_EQ(p->kVelocity.y, 0.0f);
}

TEST_F(EffectsParticle, TurbulenceDisplacesByTheFieldTimesStepStrengthAndScale)
{
    Particle* p = Place();
    p->dwPhysicsFlags = EPF_Turbulence;
    p->fTurbulenceStrength = 2.0f;
    p->kTurbulenceScale = CMath_Vector3(0.5f, 0.5f, 0.5f);
    p->kPosition = CMath_Vector3(1.3f, 0.7f, -2.1f);
    // The field is sampled at position times turbulence scale: 1.3 x 0.5 = 0.65, 0.7 x 0.5 = 0.35,
    // -2.1 x 0.5 = -1.05. It must be the position before Move, which displaces the particle.
    CMath_Vector3 t = Effects_Turbulence(CMath_Vector3(0.65f, 0.35f, -1.05f), 0.016f);
    Move();
    EXPECT_NEAR(p->kPosition.x, 1.3f + t.x * 0.016f * 2.0f, 1e-5f);
    EXPECT_NEAR(p->kPosition.z, -2.1f + t.z * 0.016f * 2.0f, 1e-5f);
}

// Values near the float range from a definition overflow the motion within
// a few ticks; the particle stops instead of carrying inf or nan on.
TEST_F(EffectsParticle, OverflowingMotionStaysFinite)
{
    Effect kHuge;
    // A gravity of 1e38 is below the float limit of about 3.4e38, so it reads as a finite number
    // and only its accumulation overflows. The life of 100 outlasts the 200 ticks, about 3.2
    // seconds, so particles are not removed by age first.
    CTextForm::ReadText(kHuge, "{\r\naddemitter: e\r\n{\r\nphysics: gravity\r\nphysics: bounce\r\nparticlelife: 100\r\n"
                               "gravity: 1e38 -1e38 1e38\r\nparticleweight: -50\r\n}\r\n}\r\n");
    ASSERT_EQ(kHuge.GetNumEmitters(), 1u);
    GameEffect* lpNode = nullptr;
    ASSERT_EQ(kSystem.Effect_Game_Add(&lpNode, &kHuge, kSystem.GetLayer(0), 0), Res_Ok);
    lpNode->SetFree();
    lpNode->kRight = CMath_Vector3(1, 0, 0);
    lpNode->kUp = CMath_Vector3(0, 1, 0);
    lpNode->kFront = CMath_Vector3(0, 0, 1);
    for (int t = 0; t < 200; ++t)
    {
        kSystem.Move_Time(0.016f);
        for (Particle* p = kSystem.GetLayer(0)->lpParticles; p; p = p->lpNext)
            ASSERT_TRUE(std::isfinite(p->kPosition.x) && std::isfinite(p->kPosition.y) && std::isfinite(p->kPosition.z))
                << "tick " << t;
    }
}
