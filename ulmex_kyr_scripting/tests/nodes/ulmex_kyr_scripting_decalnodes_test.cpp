// The decal node on the sample level's world: no decal for a count of 0 or
// a negative count (the mend: -1 once asked for about 4 billion), three
// still decals placed from the lamp's own vector space as the runtime's
// rand() sequence predicts and gone after their 1.5 s, thrown decals with
// sphere actors and the predicted velocities, missing inputs, and
// decals.script.
#include "ulmex_kyr_scripting_test_gamenodes.h"
#include "ulmex_kyr_scripting_test_sweep.h"

#include "core_math_tables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

using namespace kyrscripttest;

namespace
{
const wchar_t kDecal[] = L"entities\\kyr\\level_a\\decal.entity";

// Decals are recognised by ID: SetUp records the IDs already in the level, and Added later reports
// live entities outside that set. A fatal failure in SetUp skips the test body, but TearDown still
// runs.
class ScriptDecalNodes : public ScriptWorldTest
{
protected:
    void SetUp() override
    {
        ScriptWorldTest::SetUp();
        kLamp = LevelEntity(L"lamp_01");
        ASSERT_TRUE(kLamp.lpNode);
        Remember();
    }
    void TearDown() override
    {
        // 2 s outlasts the 1.5 s a decal lives, so even one spawned at the very end of a test
        // expires here. It has to come before the base class's TearDown.
        W().Step(2.0f); // the decals' time runs out
        ScriptWorldTest::TearDown();
    }
    // Replaces the baseline rather than adding to it, so a test can call it again midway to count
    // only what comes next.
    void Remember()
    {
        kKnown.clear();
        CKyr_Level* lpLevel = W().Level();
        for (unsigned long i = 0; i < lpLevel->GetNumDynamicEntities(); ++i)
            kKnown.insert(lpLevel->GetDynamicEntityByIndex(i)->GetID());
    }
    // The live dynamic entities added since Remember, oldest first.
    std::vector<CKyr_DynamicEntity*> Added()
    {
        std::vector<CKyr_DynamicEntity*> k;
        CKyr_Level* lpLevel = W().Level();
        for (unsigned long i = 0; i < lpLevel->GetNumDynamicEntities(); ++i)
        {
            CKyr_DynamicEntity* lpEntity = lpLevel->GetDynamicEntityByIndex(i);
            // The IsActive check lets the tests see expiry: an entity that is still listed but no
            // longer active does not count.
            if (!kKnown.count(lpEntity->GetID()) && lpEntity->IsActive())
                k.push_back(lpEntity);
        }
        // The order matters: the tests pair each decal with the next values of the random
        // sequence, so the first one spawned must come first.
        std::sort(k.begin(), k.end(),
                  [](CKyr_DynamicEntity* a, CKyr_DynamicEntity* b) { return a->GetID() < b->GetID(); });
        return k;
    }
    // The order is the node's input order; the tests also rely on it by index, as with 3 for the
    // Float.
    static std::vector<SInput> Inputs(int iCount, float fRange, int bPhysics)
    {
        return {SInput::Of(L"Entity", L"lamp_01"), SInput::Of(L"ObjectName", kDecal),
                SInput::Of(L"Int", std::to_wstring(iCount)), SInput::Of(L"Float", std::to_wstring(fRange)),
                SInput::Of(L"Bool", bPhysics ? L"1" : L"0")};
    }

    SLevelEntity kLamp;
    std::set<unsigned long long> kKnown;
};

TEST_F(ScriptDecalNodes, NoneForZeroOrNegativeCounts)
{
    // The last value is the smallest int, written as a subtraction because 2147483648 does not fit
    // an int literal.
    for (int iCount : {0, -1, -2147483647 - 1})
    {
        EXPECT_EQ(W().RunNode(L"Decals_SpawnFromEntity", Inputs(iCount, 1.0f, 1)), 0);
        EXPECT_TRUE(Added().empty()) << iCount;
    }
    // Every input is needed, of its own type.
    std::vector<SInput> kInputs = Inputs(3, 1.0f, 0);
    // Each round starts from a full copy, so exactly one input is bad at a time.
    for (size_t i = 0; i < kInputs.size(); ++i)
    {
        std::vector<SInput> kMissing = kInputs;
        kMissing[i] = SInput::None();
        EXPECT_EQ(W().RunNode(L"Decals_SpawnFromEntity", kMissing), 0);
        kMissing[i] = SInput::Wrong();
        EXPECT_EQ(W().RunNode(L"Decals_SpawnFromEntity", kMissing), 0);
    }
    kInputs[3] = SInput::Of(L"Float_Interval", L"1 2");
    EXPECT_EQ(W().RunNode(L"Decals_SpawnFromEntity", kInputs), 0);
    CNodeRun kNoWorld;
    EXPECT_EQ(kNoWorld.Run(L"Decals_SpawnFromEntity", Inputs(3, 1.0f, 0)), 0);
    // The node returns 0 whether or not it spawns, so this check, not the return values, proves
    // that none of the bad runs above placed a decal.
    EXPECT_TRUE(Added().empty());
}

TEST_F(ScriptDecalNodes, StillDecalsAroundTheEntity)
{
    const CMath_VectorSpace vsLamp = *kLamp.lpNode->GetVectorSpace();
    // The centre is 1 unit above the lamp along the world's y axis, whatever the lamp's rotation.
    const CMath_Vector3 vCentre = vsLamp.kPosition + CMath_Vector3(0.0f, 1.0f, 0.0f);
    std::unique_ptr<CNodeRun> lpRun = W().NodeRun();
    EXPECT_EQ(RunSeeded(*lpRun, L"Decals_SpawnFromEntity", Inputs(3, 1.0f, 0), 791), 0);
    std::vector<CKyr_DynamicEntity*> kDecals = Added();
    ASSERT_EQ(kDecals.size(), 3u);
    // Restarts the sequence the node drew from. The loop must make the same draws in the same
    // order, here one random vector per decal, and nothing else may call rand() in between.
    srand(791);
    for (CKyr_DynamicEntity* lpDecal : kDecals)
    {
        const CMath_Vector3 vPredicted = vCentre + Math_GetRandVector();
        const CMath_Vector3 p = lpDecal->vsPlacement.kPosition;
        // An offset of at most 1 on each axis reaches no further than a cube's corner, sqrt(3) or
        // about 1.732.
        EXPECT_LE(Magnitude(p - vCentre), std::sqrt(3.0f) + 1e-4f);
        EXPECT_NEAR(p.x, vPredicted.x, 1e-4f);
        EXPECT_NEAR(p.y, vPredicted.y, 1e-4f);
        EXPECT_NEAR(p.z, vPredicted.z, 1e-4f);
        // The entity's own axes, timed 1.5 s, at rest, no delay, no actor.
        EXPECT_FLOAT_EQ(lpDecal->vsPlacement.kUp.y, vsLamp.kUp.y);
        EXPECT_EQ(lpDecal->IsTimed(), 1);
        EXPECT_FLOAT_EQ(lpDecal->GetTotalTime(), 1.5f);
        EXPECT_EQ(lpDecal->GetCreationDelay(), 0.0f);
        EXPECT_EQ(Magnitude(lpDecal->GetSpeedEx()), 0.0f);
        EXPECT_FALSE(lpDecal->GetActor().IsValid());
        ASSERT_TRUE(lpDecal->GetEntity() && lpDecal->GetEntity()->lpEntities);
        EXPECT_STREQ(lpDecal->GetEntity()->lpEntities->GetName(), L"decal");
    }
    // 1.0 s is short of the 1.5 s life; the next step brings the total to 1.6 s, just past it.
    W().Step(1.0f);
    EXPECT_EQ(Added().size(), 3u);
    W().Step(0.6f);
    EXPECT_TRUE(Added().empty());
}

TEST_F(ScriptDecalNodes, ThrownDecalsHaveThePredictedVelocities)
{
    if (!W().World()->GetPhysicsSystem())
        GTEST_SKIP() << "no physics system";
    const float fRange = 2.5f;
    std::unique_ptr<CNodeRun> lpRun = W().NodeRun();
    EXPECT_EQ(RunSeeded(*lpRun, L"Decals_SpawnFromEntity", Inputs(3, fRange, 1), 4711), 0);
    std::vector<CKyr_DynamicEntity*> kDecals = Added();
    ASSERT_EQ(kDecals.size(), 3u);
    srand(4711);
    for (CKyr_DynamicEntity* lpDecal : kDecals)
    {
        // The result is dropped, but the call uses up the draws for the decal's position; without
        // it a and b would be wrong.
        Math_GetRandVector();
        // Declarators are evaluated left to right, so a surely gets the earlier draw.
        const float a = Math_GetRand(), b = Math_GetRand();
        // The range sets the speed and a adds a tiny spread: a = 0.5 gives 2.5005.
        const float s = fRange + a * 0.001f;
        ASSERT_TRUE(lpDecal->GetActor().IsValid());
        CPhysics_Actor* lpActor = lpDecal->GetActor();
        ASSERT_EQ(lpActor->GetNumShapes(), 1u);
        EXPECT_EQ(lpActor->GetShapeType(0), static_cast<unsigned long>(CPhysics_Actor::Shape_Sphere));
        EXPECT_FLOAT_EQ(lpActor->GetCapsuleShapeDimensions(0).x, 0.1f);
        ASSERT_TRUE(lpActor->GetNxActor());
        // Read before any Step, so gravity has not yet changed the launch velocity.
        const NxVec3 v = lpActor->GetNxActor()->getLinearVelocity();
        // b is a fraction of a full turn about the y axis: b = 0.25 gives (s, 1, 0). The upward
        // part is 1 regardless of the range.
        EXPECT_NEAR(v.x, std::sin(6.28318530718f * b) * s, 1e-4f);
        EXPECT_NEAR(v.y, 1.0f, 1e-4f);
        EXPECT_NEAR(v.z, std::cos(6.28318530718f * b) * s, 1e-4f);
        EXPECT_NEAR(std::sqrt(v.x * v.x + v.z * v.z), s, 1e-3f);
    }
}

TEST_F(ScriptDecalNodes, SampleScriptAndSweep)
{
    // decals.script: the lamp, the file, Ints 0 and 3, Float 2, Bools 0 and
    // 1, then a counter per step.
    std::unique_ptr<CSampleScript> lpScript = RunSample(
        L"scripts\\kyr\\tests\\decals.script", [](CEngine_ScriptData* d) { return Sum(Counters(d, 9, 1)) > 0; });
    ASSERT_TRUE(lpScript->Data());
    // The seven inputs take indices 0 to 6, so the counters are 7 to 9; the run above waited for
    // the last of them.
    EXPECT_EQ(Counters(lpScript->Data(), 7, 3), std::vector<int>(3, 1));
    EXPECT_EQ(Added().size(), 6u);
    // A decal file that does not load still places (empty) entities.
    Remember();
    EXPECT_EQ(W().RunNode(L"Decals_SpawnFromEntity",
                          {SInput::Of(L"Entity", L"lamp_01"), SInput::Of(L"ObjectName", std::wstring(3000, L'd')),
                           SInput::Of(L"Int", L"2"), SInput::Of(L"Float", L"1"), SInput::Of(L"Bool", L"0")}),
              0);
    EXPECT_EQ(Added().size(), 2u);
    W().Step(2.0f);

    std::unique_ptr<CNodeRun> lpRun = W().NodeRun();
    SweepNodes(*lpRun, GroupNodes(RegisterScriptSystemObjects_DecalsFunctions), 7905, 12);
    W().Step(2.0f);
}
} // namespace
