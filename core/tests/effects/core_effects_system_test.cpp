// The effects system: spawn timing, critical data, layers and pools, game
// effects through their life, the particle cap, the report, and reloading a
// definition that is in use.
#include "core_test_effects.h"
#include "core_test_log.h"

#include <type_traits>
#include <vector>

using namespace effects_test;

// The system owns its pools, lists and managers: a copy would own them twice.
static_assert(!std::is_copy_constructible<CEffects_System>::value && !std::is_copy_assignable<CEffects_System>::value,
              "the effects system is not copyable");

namespace
{
// Steps an effects system in ticks of 0.016 s and checks what each step leaves behind: particles
// made, effects active, parked or in use, and nodes free in the pools. Start places a game effect
// built from the fixture's definition, Tick returns how many particles a step made, and Ticks and
// Spawning turn those counts into lists that can be compared with a table. The emitter settings
// belong to the shared definition, so a change reaches effects that are already running. Clearing
// bAlive only marks an effect as ended; a following move step returns it to the pool, so tests
// take that step before starting the next one.
class EffectsSystem : public CEffectsFixture
{
protected:
    // The particles each of the first n ticks made.
    std::vector<unsigned long> Ticks(int n)
    {
        std::vector<unsigned long> kCounts;
        for (int i = 0; i < n; ++i)
            kCounts.push_back(Tick());
        return kCounts;
    }
};

// The 1-based ticks on which something spawned, with what each made.
std::vector<std::pair<int, unsigned long>> Spawning(const std::vector<unsigned long>& kCounts)
{
    // Quiet ticks are dropped: the counts 0, 0, 0, 1, 0, 1 become {4, 1} and {6, 1}.
    std::vector<std::pair<int, unsigned long>> kResult;
    for (size_t i = 0; i < kCounts.size(); ++i)
        if (kCounts[i])
            kResult.push_back({static_cast<int>(i + 1), kCounts[i]});
    return kResult;
}
} // namespace

TEST_F(EffectsSystem, SpawnTicks)
{
    typedef std::vector<std::pair<int, unsigned long>> Expect;
    // The row "0.05 x 1" shows that the spawn timer keeps its remainder. Tick 4 reaches 0.064,
    // spawns and leaves 0.014; three more steps make 0.062, so tick 7 spawns. A timer reset to
    // zero would give ticks 4, 8 and 12 instead. In "stop at 10" the tenth step is the first that
    // makes nothing. With the shadow flag, only the bursts on ticks 10 and 20 make particles.
    struct SCase
    {
        const char* lpName;
        float fSpawnTime;
        unsigned long dwDensity;
        int dFunction;
        int dNumber;
        int dBurst;
        unsigned long dwPhysics;
        int dTicks;
        Expect kExpected;
    } kCases[] = {
        {"0.05 x 5", 0.05f, 5, 0, 1000, 1, 0, 11, {{4, 1}, {6, 1}, {8, 1}, {10, 1}}},
        {"0.016 x 5", 0.016f, 5, 0, 1000, 1, 0, 3, {{1, 5}, {2, 5}, {3, 5}}},
        {"0.05 x 1", 0.05f, 1, 0, 1000, 1, 0, 14, {{4, 1}, {7, 1}, {10, 1}, {13, 1}}},
        {"stop at 10", 0.016f, 1, 1, 10, 1, 0, 12, {{1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 1}, {6, 1}, {7, 1}, {8, 1}, {9, 1}}},
        {"burst 20 shadow", 0.016f, 1, 2, 10, 20, EPF_ShadowParticles, 21, {{10, 20}, {20, 20}}},
    };
    for (SCase& c : kCases)
    {
        // Particles outlive the effect that made them, so the layer is emptied before each case.
        kSystem.Remove_Particles(kSystem.GetLayer(0));
        lpEmitter->fSpawnTime = c.fSpawnTime;
        lpEmitter->dwDensity = c.dwDensity;
        lpEmitter->dCriticalFunction = c.dFunction;
        lpEmitter->dCriticalSpawnNumber = c.dNumber;
        lpEmitter->dCriticalBurstNum = c.dBurst;
        lpEmitter->dwPhysicsFlags = c.dwPhysics;
        GameEffect* lpNode = Start();
        EXPECT_EQ(Spawning(Ticks(c.dTicks)), c.kExpected) << c.lpName;
        // An effect left alive would go on spawning from the shared emitter and add to the counts
        // of the next case. The extra step hands it back to the pool.
        lpNode->bAlive = 0;
        kSystem.Move_Time(0.016f);
    }

    // Burst without the shadow flag: every tenth spawn step makes 20 in place of one; none: one per step.
    lpEmitter->dwPhysicsFlags = 0;
    lpEmitter->dCriticalFunction = 2;
    Start();
    std::vector<unsigned long> kCounts = Ticks(20);
    // The list counts from zero, so index 8 is tick 9, index 9 the first burst and index 19 the
    // second.
    EXPECT_EQ(kCounts[8], 1u);
    EXPECT_EQ(kCounts[9], 20u);
    EXPECT_EQ(kCounts[19], 20u);
    // The running effect is not restarted: the change in the definition must take hold at the next
    // tick. These are ticks 21 to 35, so a burst still in force would show up on tick 30.
    lpEmitter->dCriticalFunction = 0;
    kCounts = Ticks(15);
    EXPECT_EQ(kCounts, std::vector<unsigned long>(15, 1));
}

TEST_F(EffectsSystem, CriticalTimeStopsBurstsOrGoesOn)
{
    typedef std::vector<std::pair<int, unsigned long>> Expect;
    struct SCase
    {
        int dFunction;
        // The critical time of 0.05 is passed on the fourth tick, at 0.064. Function 1 then stops
        // spawning, function 2 makes 5 at once, and function 0 carries on. The second burst falls
        // on tick 8, so this timer restarts from zero; keeping the remainder of 0.014 would bring
        // it forward to tick 7.
        Expect kExpected;
    } kCases[] = {
        {1, {{1, 1}, {2, 1}, {3, 1}}},
        {2, {{1, 1}, {2, 1}, {3, 1}, {4, 5}, {5, 1}, {6, 1}, {7, 1}, {8, 5}}},
        {0, {{1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 1}, {6, 1}, {7, 1}, {8, 1}}},
    };
    lpEmitter->dCriticalType = 1;
    lpEmitter->fCriticalTime = 0.05f;
    lpEmitter->dCriticalBurstNum = 5;
    for (const SCase& c : kCases)
    {
        lpEmitter->dCriticalFunction = c.dFunction;
        GameEffect* lpNode = Start();
        EXPECT_EQ(Spawning(Ticks(8)), c.kExpected) << "function " << c.dFunction;
        lpNode->bAlive = 0;
        // The ended effect leaves the layer here. Its particles may stay, because Ticks reports
        // what each step made and not how many are active.
        kSystem.Move_Effects(0.016f, kSystem.GetLayer(0));
    }
}

TEST_F(EffectsSystem, BeyondTheFadeRangeNothingSpawnsButParticlesLive)
{
    GameEffect* lpNode = Start();
    Ticks(3);
    ASSERT_EQ(kSystem.GetNumActiveParticles(), 3u);
    // This pointer keeps to one particle even if a later spawn changes the head of the list.
    Particle* lpFirst = kSystem.GetLayer(0)->lpParticles;
    float fAge = lpFirst->fAge;
    // The far fade range is 60, so at 61 from the origin the effect is just outside it. Moving the
    // fade origin to 60 later leaves a distance of 1, and spawning resumes.
    lpNode->kPosition = CMath_Vector3(61.0f, 0.0f, 0.0f);
    EXPECT_EQ(Tick(), 0u);
    EXPECT_EQ(kSystem.GetNumActiveParticles(), 3u);
    EXPECT_GT(lpFirst->fAge, fAge);
    kSystem.SetFadeOrigin(CMath_Vector3(60.0f, 0.0f, 0.0f));
    EXPECT_EQ(Tick(), 1u) << "the origin is what counts";
}

TEST_F(EffectsSystem, DeactivationParksTheEffectAndKeepsItsTimers)
{
    lpEmitter->fSpawnTime = 0.05f;
    GameEffect* lpNode = Start();
    // After the spawn 0.064 - 0.05 = 0.014 is left, and tick 5 adds 0.016.
    Ticks(5); // spawned on tick 4; the timer stands at 0.030
    ASSERT_EQ(kSystem.GetNumActiveParticles(), 1u);
    kSystem.Effect_Game_DeActivate(lpNode);
    Ticks(3);
    EXPECT_EQ(kSystem.GetNumActiveEffects(), 0u);
    EXPECT_EQ(kSystem.GetNumInactiveEffects(), 1u);
    EXPECT_EQ(kSystem.GetNumActiveParticles(), 1u);
    // The particle ages on the tick that makes it as well: ticks 4 to 8 are five steps, three of
    // them while its effect is parked.
    EXPECT_NEAR(kSystem.GetLayer(0)->lpParticles->fAge, 0.016f * 5, 1e-4f) << "its particle moves on";
    // The effect's own count stands still while it is parked, unlike the age of its particle.
    EXPECT_EQ(lpNode->dwTickCount, 5u);
    kSystem.Effect_Game_Activate(lpNode);
    // A timer cleared by parking would need four ticks to spawn again. Here it goes from 0.030 to
    // 0.046 and then 0.062, so the second tick spawns.
    EXPECT_EQ(Spawning(Ticks(3)), (std::vector<std::pair<int, unsigned long>>{{2, 1}})) << "0.030 + 2 x 0.016";
    EXPECT_EQ(kSystem.GetNumActiveEffects(), 1u);
}

TEST_F(EffectsSystem, TimedEffectMovesItsLifeThenReturnsToThePool)
{
    Effect kTimed;
    CTextForm::ReadText(kTimed, "{\r\neffectlife: 1.000000\r\neffectflag: timed\r\naddemitter: e\r\n{\r\n}\r\n}\r\n");
    // Checks that the flag was read from the text, since the rest of the test depends on the
    // effect ending by itself.
    ASSERT_EQ(kTimed.dwFlags, 1u);
    GameEffect* lpNode = nullptr;
    ASSERT_EQ(kSystem.Effect_Game_Add(&lpNode, &kTimed, kSystem.GetLayer(0), 0), Res_Ok);
    lpNode->SetFree();
    unsigned long long qwSerial = lpNode->qwSerial;
    // The life of 1 s is passed on step 63: 62 x 0.016 = 0.992 is still short and 63 x 0.016 =
    // 1.008 is over.
    for (int i = 0; i < 63; ++i)
        kSystem.Move_Time(0.016f);
    EXPECT_EQ(lpNode->dwTickCount, 63u);
    EXPECT_EQ(lpNode->bAlive, 0);
    // An effect whose life has run out is marked first and stays in use for one more step. The
    // 64th step returns it without moving it, so its tick count remains 63.
    EXPECT_EQ(kSystem.GetNumUsedEffects(), 1u);
    kSystem.Move_Time(0.016f);
    EXPECT_EQ(kSystem.GetNumUsedEffects(), 0u);
    EXPECT_EQ(kSystem.GetNumActiveEffects(), 0u);
    EXPECT_EQ(lpNode->dwTickCount, 63u);
    // The node can still be read because the pool keeps its memory. The higher serial is what
    // tells a holder of the old pointer that this use is over.
    EXPECT_GT(lpNode->qwSerial, qwSerial);
}

TEST_F(EffectsSystem, GameEffectCallsAndSerials)
{
    // A value that is neither null nor a real node shows that the failing call itself clears the
    // output.
    GameEffect* lpOut = reinterpret_cast<GameEffect*>(0x1);
    EXPECT_EQ(kSystem.Effect_Game_Add(&lpOut, nullptr, kSystem.GetLayer(0), 0), Res_Error);
    EXPECT_EQ(lpOut, nullptr);
    // The fixture's definition already has one emitter, so the game effect must build two of its
    // own.
    kEffect.AddEmitter();
    GameEffect* lpNode = Start();
    EXPECT_EQ(kSystem.GetNumUsedEffects(), 1u);
    EXPECT_EQ(lpNode->bAlive, 1);
    EXPECT_FLOAT_EQ(lpNode->fOpacity, 1.0f);
    int dEmitters = 0;
    for (auto* e = lpNode->lpEmitters; e; e = e->lpNext)
        ++dEmitters;
    EXPECT_EQ(dEmitters, 2);
    // Reset, Remove and Kill each raise the serial by exactly one. Whoever stores a node pointer
    // together with its serial can therefore see later that the node has changed hands, as
    // particles do with their owner.
    unsigned long long s = lpNode->qwSerial;
    lpNode->Reset();
    EXPECT_EQ(lpNode->qwSerial, s + 1);
    lpNode->Remove();
    EXPECT_EQ(lpNode->qwSerial, s + 2);
    lpNode->Kill();
    EXPECT_EQ(lpNode->qwSerial, s + 3);
    EXPECT_EQ(lpNode->lpPosition, nullptr);
    kSystem.Move_Time(0.016f);
    EXPECT_EQ(kSystem.GetNumUsedEffects(), 0u);
    EXPECT_GT(lpNode->qwSerial, s + 3) << "the pool's return changes it";

    // The pool hands the node out again with its frame pointers as they were.
    GameEffect* lpAgain = Start();
    lpAgain->bAlive = 0;
    kSystem.Move_Time(0.016f);
    GameEffect* lpThird = nullptr;
    ASSERT_EQ(kSystem.Effect_Game_Add(&lpThird, &kEffect, kSystem.GetLayer(0), 0), Res_Ok);
    EXPECT_EQ(lpThird, lpAgain);
    // This node was never given a frame after being added, so the pointer to its own position can
    // only be left over from its previous use.
    EXPECT_EQ(lpThird->lpPosition, &lpThird->kPosition);
    lpThird->bAlive = 0;
    kSystem.Move_Time(0.016f);

    // Unlisted effects: precached, then removed at once; a listed one is refused.
    GameEffect* lpFree = nullptr;
    // The last argument of 1 keeps the effect off the active list, so the system's ticks do not
    // move it and the caller has to remove it.
    ASSERT_EQ(kSystem.Effect_Game_Add(&lpFree, &kEffect, kSystem.GetLayer(0), 1), Res_Ok);
    lpFree->SetFree();
    EXPECT_EQ(kSystem.GetNumActiveEffects(), 0u);
    // 0.16 s in steps of 0.016 is ten steps, and two emitters make one particle each per step,
    // which gives the 20 below.
    EXPECT_EQ(kSystem.PrecacheEffect(lpFree, 0.16f, 0.016f), Res_Ok);
    EXPECT_EQ(kSystem.GetNumActiveParticles(), 20u) << "forced: one particle per emitter and step";
    EXPECT_EQ(kSystem.PrecacheEffect(nullptr, 1.0f, 0.016f), Res_Error);
    // No tick is needed here: the node goes back to the pool during the call.
    EXPECT_EQ(kSystem.RemoveEffect(lpFree), Res_Ok);
    EXPECT_EQ(kSystem.GetNumUsedEffects(), 0u);

    // The log has to be in place before the refused call, because the message is read back from
    // it.
    logtest::CScratchLog kLog(L"effects_remove_log.htm");
    GameEffect* lpListed = Start();
    // A listed effect is still linked into its layer, so it must stay in use; it ends through
    // bAlive and a move step instead.
    EXPECT_EQ(kSystem.RemoveEffect(lpListed), Res_Error);
    EXPECT_EQ(kSystem.GetNumUsedEffects(), 1u);
    EXPECT_NE(kLog.Text().find(L"RemoveEffect refused"), std::wstring::npos);
}

TEST_F(EffectsSystem, EffectEndedWhileInactiveReturnsAtTheNextTick)
{
    GameEffect* lpNode = Start();
    kSystem.Effect_Game_DeActivate(lpNode);
    // The first step is taken while the effect is alive and parks it. Only then is it ended, so
    // the second step has to collect it from among the inactive effects.
    kSystem.Move_Time(0.016f);
    ASSERT_EQ(kSystem.GetNumInactiveEffects(), 1u);
    lpNode->bAlive = 0;
    kSystem.Move_Time(0.016f);
    EXPECT_EQ(kSystem.GetNumInactiveEffects(), 0u);
    EXPECT_EQ(kSystem.GetNumUsedEffects(), 0u);
}

TEST_F(EffectsSystem, ParticleCapAndPoolReuse)
{
    CEffects_System::CEffects_Layer* lpLayer = kSystem.GetLayer(1);
    for (int i = 0; i < 5000; ++i)
        ASSERT_NE(kSystem.Add_Particle(lpLayer), nullptr) << i;
    // The limit is tested before adding and refuses only when more than 5000 are active, so 5001
    // is the real maximum. It covers the whole system: this one goes to another layer, and the
    // first layer is then refused as well.
    EXPECT_NE(kSystem.Add_Particle(kSystem.GetLayer(0)), nullptr) << "with 5000 active one more is taken";
    EXPECT_EQ(kSystem.Add_Particle(lpLayer), nullptr) << "with 5001 none";
    EXPECT_EQ(kSystem.GetNumActiveParticles(), 5001u);
    EXPECT_EQ(kSystem.Add_Particle(nullptr), nullptr);

    Particle* lpOld = lpLayer->lpParticles;
    unsigned long long qwSerial = lpOld->qwSerial;
    kSystem.Remove_Particles(lpLayer);
    kSystem.Remove_Particles(kSystem.GetLayer(0));
    EXPECT_EQ(lpLayer->GetNumParticles(), 0u);
    EXPECT_EQ(lpLayer->lpParticles, nullptr);
    // Removing a particle raises its serial, so a pointer kept from before can be recognised as
    // stale.
    EXPECT_GT(lpOld->qwSerial, qwSerial);
    // 5001 particles need 51 blocks of 100, and removing them frees the nodes for reuse without
    // shrinking the pool.
    unsigned long dwFree = kSystem.kParticlePool.GetNumFree();
    EXPECT_EQ(dwFree, 5100u) << "the pool grew in blocks of 100";
    // The comma expression runs one tick so that the new effect spawns, then takes the head of the
    // layer's list. If Start fails, the result is null and the next line stops the test.
    Particle* lpNew = Start() ? (Tick(), kSystem.GetLayer(0)->lpParticles) : nullptr;
    ASSERT_NE(lpNew, nullptr);
    EXPECT_EQ(kSystem.kParticlePool.GetNumFree(), dwFree - 1) << "the spawn reuses a pooled particle";
}

TEST_F(EffectsSystem, SpawnFillsTheParticle)
{
    lpEmitter->dwLayer = 1;
    lpEmitter->kSpeed = CMath_Vector3(0.0f, 0.0f, 0.5f);
    lpEmitter->dwRenderFlags = ERF_AdditiveBlend;
    lpEmitter->fSize = 2.0f;
    lpEmitter->fParticleOpacity = 0.5f;
    lpEmitter->dEmitterMotion[0] = 4; // movex
    lpEmitter->fEmitterMotionRadius[0] = 1.0f;
    lpEmitter->fEmitterMotionTime[0] = 1.0f;
    kSystem.SetGlobalScale(2.0f);
    GameEffect* lpNode = Start();
    lpNode->kPosition = CMath_Vector3(0.0f, 5.0f, 0.0f);
    // The frame is turned so that each local axis ends up on a different world axis. An offset or
    // speed applied without the frame would then appear in the wrong component.
    lpNode->kRight = CMath_Vector3(0.0f, 0.0f, 1.0f); // turned: right is +z, front is -x
    lpNode->kFront = CMath_Vector3(-1.0f, 0.0f, 0.0f);
    Tick();
    ASSERT_EQ(kSystem.GetLayer(1)->GetNumParticles(), 1u) << "the emitter's layer";
    Particle* p = kSystem.GetLayer(1)->lpParticles;
    EXPECT_EQ(p->lpOwner, lpNode);
    // The owner pointer alone is not enough, because the pool reuses nodes; the serial says which
    // use of the node made this particle.
    EXPECT_EQ(p->qwOwnerSerial, lpNode->qwSerial);
    EXPECT_EQ(p->lpLibraryEmitter, lpEmitter);
    EXPECT_EQ(p->dwRenderFlags, unsigned(ERF_AdditiveBlend));
    EXPECT_FLOAT_EQ(p->fSize, 4.0f) << "size x global scale";
    EXPECT_FLOAT_EQ(p->fOpacity, 0.5f);
    // The inverse is stored in place of the life itself: 0.01 stands for a life of 100 s.
    EXPECT_NEAR(p->fInverseLife, 0.01f, 1e-6f);
    // At the first tick the age is 0.016 s, and 0.016 x 999 = 15.98 gives table step 15. The
    // motion's x offset follows the effect's right vector and so appears on z. The global scale of
    // 2 is not applied to it, though it does double the size.
    float fOffset = Math_GetSin(static_cast<unsigned long>(0.016f * 999.0f));
    EXPECT_NEAR(p->kPosition.z, fOffset, 1e-5f) << "the emitter shape in the effect's frame";
    EXPECT_NEAR(p->kPosition.y, 5.0f, 1e-6f);
    // The start speed of 0.5 on local z follows front, which is -x here. It moves the particle
    // along x only, so the checks of y and z above are not disturbed.
    EXPECT_NEAR(p->kVelocity.x, -0.5f, 1e-6f) << "the start speed along front, not scaled";
}

TEST_F(EffectsSystem, ReportAndStoredForm)
{
    logtest::CScratchSaver kSaver(L"effects_info.htm");
    kSystem.SetGlobalScale(1.5f);
    EXPECT_EQ(kSystem.WriteInfo(L"Effects", &kSaver.kSaver, 0), Res_Ok);
    std::wstring kText = kSaver.Text();
    EXPECT_NE(kText.find(L"Globals"), std::wstring::npos);
    EXPECT_NE(kText.find(L"Global Scale: <font color=\"#ff6000\"><strong>x1.500000.</strong></font>"),
              std::wstring::npos);
    EXPECT_EQ(kSystem.GetNumLayers(), 2u);
    // An index past the last layer gives null, not an error.
    EXPECT_EQ(kSystem.GetLayer(2), nullptr);
    EXPECT_FLOAT_EQ(kSystem.GetMinFadeRange(), 50.0f);
    EXPECT_FLOAT_EQ(kSystem.GetMaxFadeRange(), 60.0f);
    EXPECT_FLOAT_EQ(kSystem.GetMinCullSize(), 200.0f);
    EXPECT_FLOAT_EQ(kSystem.GetAmbientColor().r, 1.0f);
    EXPECT_EQ(kSystem.Save(&kSaver.kSaver), Res_Ok);

    // A second saver keeps the framed report apart, so the title cannot be found in text written
    // earlier.
    logtest::CScratchSaver kFramed(L"effects_info_table.htm");
    kSystem.WriteInfo(L"Particle Globals", &kFramed.kSaver, 1);
    kText = kFramed.Text();
    EXPECT_NE(kText.find(L"Particle Globals"), std::wstring::npos) << "the table's title";
    EXPECT_LT(kText.find(L"Particle Globals"), kText.find(L"Global Scale"));
}

// The entity editor reloads a definition with 0x100 while its preview runs.
TEST_F(EffectsSystem, ReloadingADefinitionInUse)
{
    Effect* lpFire = kSystem.GetEffectManager()->CreateResource(L"effects\\fire.effect", 0);
    ASSERT_EQ(lpFire->GetNumEmitters(), 1u);
    // The definition now has three emitters while its file holds one. The reload therefore has to
    // shrink the list under a running effect that has built a game emitter for each of them.
    lpFire->AddEmitter();
    lpFire->AddEmitter();
    GameEffect* lpNode = nullptr;
    ASSERT_EQ(kSystem.Effect_Game_Add(&lpNode, lpFire, kSystem.GetLayer(0), 0), Res_Ok);
    lpNode->SetFree();
    lpNode->kRight = CMath_Vector3(1, 0, 0);
    lpNode->kUp = CMath_Vector3(0, 1, 0);
    lpNode->kFront = CMath_Vector3(0, 0, 1);
    // These steps make particles that refer to the old emitters, which is the state the reload has
    // to clean up.
    for (int i = 0; i < 5; ++i)
        kSystem.Move_Time(0.016f);
    ASSERT_GT(kSystem.GetNumActiveParticles(), 0u);
    kSystem.GetEffectManager()->CreateResource(L"effects\\fire.effect", 0x100);
    // The old pointer is still used after the reload: the definition is refilled in place, so the
    // running effect keeps a valid one.
    ASSERT_EQ(lpFire->GetNumEmitters(), 1u);
    int dEmitters = 0;
    for (auto* e = lpNode->lpEmitters; e; e = e->lpNext)
        ++dEmitters;
    EXPECT_EQ(dEmitters, 1) << "game emitters match the new emitter list";
    for (Particle* p = kSystem.GetLayer(0)->lpParticles; p; p = p->lpNext)
    {
        // The emitters that made these particles are gone, so the particles must drop their
        // pointers to them while staying alive themselves.
        EXPECT_EQ(p->lpLibraryEmitter, nullptr);
        EXPECT_EQ(p->dwPatchList, 0xFFFFFFFFu);
    }
    unsigned long dwBefore = kSystem.GetNumActiveParticles();
    for (int i = 0; i < 5; ++i)
        kSystem.Move_Time(0.016f);
    // A higher count shows that the rebuilt game emitters really spawn and are not merely present
    // in the list.
    EXPECT_GT(kSystem.GetNumActiveParticles(), dwBefore) << "the effect runs on with the new emitters";
}
