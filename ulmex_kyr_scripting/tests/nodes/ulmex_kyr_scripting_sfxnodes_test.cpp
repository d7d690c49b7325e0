// The SFX nodes on the sample level's world: the explosion records (lives
// 1.0, 1.2, 1.4, duration 1, positions and sizes as the runtime's rand()
// sequence predicts, the material of the held type), the shockwave records
// (time held to 0.1 ... 20, radii, height), sizes of 0 becoming 0.01,
// inputs of other types giving the defaults, nothing without a local player
// or for a count below 1, and sfx.script.
#include "ulmex_kyr_scripting_test_gamenodes.h"
#include "ulmex_kyr_scripting_test_sweep.h"

#include "core_math_tables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace kyrscripttest;

namespace
{
// Remembers how long both effect lists were and treats whatever lies past those marks as the
// records of the node under test. This holds only while new records go to the end and nothing is
// removed between mark and read.
class ScriptSfxNodes : public ScriptWorldTest
{
protected:
    void SetUp() override
    {
        ScriptWorldTest::SetUp();
        // A fatal failure in SetUp makes gtest skip the test body, so the tests can use the player
        // without checking it again.
        ASSERT_TRUE(W().Player());
        dwExplosions = W().World()->GetNumExplosions();
        dwShockwaves = W().World()->GetShockwaves()->GetNumItems();
    }
    // The records added since SetUp.
    template <class T, class L> static std::vector<T> Since(L* lpList, unsigned long dwFrom)
    {
        // Records are copied out, so they stay valid when the list changes later. A list now
        // shorter than dwFrom gives an empty result.
        std::vector<T> k;
        for (unsigned long i = dwFrom; i < lpList->GetNumItems(); ++i)
            k.push_back(*lpList->Get(i));
        return k;
    }
    std::vector<SExplosion> Explosions() { return Since<SExplosion>(W().World()->GetExplosions(), dwExplosions); }
    std::vector<SShockwave> Shockwaves() { return Since<SShockwave>(W().World()->GetShockwaves(), dwShockwaves); }
    // Moves both marks to the present ends, so that each case of a table sees its own records
    // only.
    void Forget()
    {
        dwExplosions = W().World()->GetNumExplosions();
        dwShockwaves = W().World()->GetShockwaves()->GetNumItems();
    }
    CMath_Vector3 PlayerAt() { return W().Player()->GetVS()->kPosition; }
    static SInput Int(int i) { return SInput::Of(L"Int", std::to_wstring(i)); }
    // to_wstring writes six decimals, so 0.005f becomes "0.005000"; a test value below that
    // precision would reach the node as zero.
    static SInput Float(float f) { return SInput::Of(L"Float", std::to_wstring(f)); }

    unsigned long dwExplosions = 0, dwShockwaves = 0;
};

TEST_F(ScriptSfxNodes, ExplosionRecords)
{
    std::unique_ptr<CNodeRun> lpRun = W().NodeRun();
    EXPECT_EQ(RunSeeded(*lpRun, L"SFX_CreatePlayerExplosion", {Int(3), Int(25), Float(0.5f), Float(2.0f)}, 99), 0);
    std::vector<SExplosion> k = Explosions();
    ASSERT_EQ(k.size(), 3u);
    const CMath_Vector3 vPlayer = PlayerAt();
    // Seeding again with the run's 99 replays the same rand() sequence. The two predictions below
    // must draw in the node's order, position first and then size, record by record; one draw more
    // or less shifts everything after it.
    srand(99);
    for (size_t i = 0; i < k.size(); ++i)
    {
        SCOPED_TRACE(i);
        const CMath_Vector3 vPredicted = vPlayer + CMath_Vector3(0.0f, 1.0f, 0.0f) + Math_GetRandVector() * 2.0f;
        // Min plus a random part of Max - Min: with 0.5 and 2.0 a draw of 0.5 gives 1.25.
        const float fSize = 0.5f + Math_GetRand() * 1.5f;
        EXPECT_FLOAT_EQ(k[i].fLife, 1.0f + 0.2f * static_cast<float>(i));
        EXPECT_FLOAT_EQ(k[i].fDuration, 1.0f);
        EXPECT_NEAR(k[i].kPosition.x, vPredicted.x, 1e-4f);
        EXPECT_NEAR(k[i].kPosition.y, vPredicted.y, 1e-4f);
        EXPECT_NEAR(k[i].kPosition.z, vPredicted.z, 1e-4f);
        EXPECT_FLOAT_EQ(k[i].fSize, fSize);
        // Type 25 is held to the last explosion material, 9.
        EXPECT_EQ(k[i].kMaterial.GetHandle(), W().World()->GetExplosionMaterial(9).GetHandle());
    }
}

TEST_F(ScriptSfxNodes, SizesAndDefaults)
{
    // fLow and fHigh are the ends of the expected size range. In the second case Min -3 is raised
    // to 0.01, which lies above Max 0.005, so Max becomes 0.015. In the third, Min 5 lies above
    // Max 1, so only Max changes, to 1.01, and the sizes run downwards from 5.
    const struct
    {
        std::vector<SInput> kInputs;
        unsigned long dwCount;
        float fLow, fHigh;
    } kCases[] = {
        {{Int(2), Int(0), Float(0.0f), Float(0.0f)}, 2, 0.01f, 0.01f},     // both raised to 0.01
        {{Int(1), Int(0), Float(-3.0f), Float(0.005f)}, 1, 0.01f, 0.015f}, // lo above Max: Max + 0.01
        {{Int(1), Int(0), Float(5.0f), Float(1.0f)}, 1, 1.01f, 5.0f},      // kept as the formula gives
        {{}, 1, 1.0f, 1.0f},                                               // the defaults
        {{SInput::Of(L"Float", L"4"), SInput::Of(L"Float_Interval", L"3 4"), SInput::Of(L"Float_Interval", L"3 4"),
          SInput::Of(L"Int", L"3")},
         1,
         1.0f,
         1.0f}, // other types give the defaults
        {{Int(0)}, 0, 0.0f, 0.0f},
        {{Int(-4)}, 0, 0.0f, 0.0f},
    };
    for (const auto& c : kCases)
    {
        Forget();
        EXPECT_EQ(W().RunNode(L"SFX_CreatePlayerExplosion", c.kInputs), 0);
        std::vector<SExplosion> k = Explosions();
        // The cases with count 0 or -4 end their checks here, as the loop below has no record to
        // visit.
        ASSERT_EQ(k.size(), c.dwCount) << c.kInputs.size();
        for (const SExplosion& e : k)
        {
            // min and max put the ends in order for the case whose Min stays above its Max; the
            // 1e-5 allows for float rounding.
            EXPECT_GE(e.fSize, std::min(c.fLow, c.fHigh) - 1e-5f);
            EXPECT_LE(e.fSize, std::max(c.fLow, c.fHigh) + 1e-5f);
            // Holds for each case, since the material input is 0, left out, or of a type that
            // falls back to the default 0.
            EXPECT_EQ(e.kMaterial.GetHandle(), W().World()->GetExplosionMaterial(0).GetHandle());
        }
    }
}

TEST_F(ScriptSfxNodes, ShockwaveRecords)
{
    // Worked out once for all cases, so the player must not move while they run.
    const CMath_Vector3 vRing = PlayerAt() + CMath_Vector3(0.0f, 0.3f, 0.0f);
    // Both 12 and -1 are expected to give material 6: a negative index ends at the last material,
    // not at 0. Times 0.01 and 60 become 0.1 and 20, and radii of 0 become 0.01. A Float_Interval
    // in place of the time gives the default 0.5.
    const struct
    {
        std::vector<SInput> kInputs;
        unsigned long dwCount, dwMaterial;
        float fTime, fStart, fEnd;
    } kCases[] = {
        {{Int(3), Int(12), Float(1.0f), Float(4.0f), Float(1.0f)}, 3, 6, 1.0f, 1.0f, 4.0f},
        {{Int(1), Int(2), Float(0.0f), Float(0.0f), Float(0.01f)}, 1, 2, 0.1f, 0.01f, 0.01f},
        {{Int(1), Int(-1), Float(2.0f), Float(3.0f), Float(60.0f)}, 1, 6, 20.0f, 2.0f, 3.0f},
        {{}, 1, 0, 0.5f, 1.0f, 1.0f},
        {{Int(1), Int(0), Float(1.0f), Float(1.0f), SInput::Of(L"Float_Interval", L"5 6")}, 1, 0, 0.5f, 1.0f, 1.0f},
        {{Int(0)}, 0, 0, 0.0f, 0.0f, 0.0f},
    };
    for (const auto& c : kCases)
    {
        Forget();
        EXPECT_EQ(W().RunNode(L"SFX_CreatePlayerShockWave", c.kInputs), 0);
        std::vector<SShockwave> k = Shockwaves();
        ASSERT_EQ(k.size(), c.dwCount) << c.kInputs.size();
        for (size_t i = 0; i < k.size(); ++i)
        {
            EXPECT_FLOAT_EQ(k[i].fDuration, c.fTime);
            // Waves of one call share the duration, but each lives 0.2 longer than the one before:
            // the first case, with time 1, gives 1.0, 1.2 and 1.4.
            EXPECT_FLOAT_EQ(k[i].fLife, c.fTime + 0.2f * static_cast<float>(i));
            EXPECT_FLOAT_EQ(k[i].fStartRadius, c.fStart);
            EXPECT_FLOAT_EQ(k[i].fEndRadius, c.fEnd);
            EXPECT_LT(Magnitude(k[i].kPosition - vRing), 1e-4f);
            EXPECT_EQ(k[i].kMaterial.GetHandle(), W().World()->GetShockwaveMaterial(c.dwMaterial).GetHandle());
        }
    }
}

TEST_F(ScriptSfxNodes, NothingWithoutALocalPlayer)
{
    for (EWorldVariant e : {World_NoLocalPlayer, World_NotCreated})
    {
        W().Use(e);
        // The marks are taken again after the switch, because those from before it belong to the
        // world as it was then.
        Forget();
        // The node still returns flow output 0, so a script goes on even though no effect was
        // made.
        EXPECT_EQ(W().RunNode(L"SFX_CreatePlayerExplosion", {Int(3)}), 0);
        EXPECT_EQ(W().RunNode(L"SFX_CreatePlayerShockWave", {Int(3)}), 0);
        EXPECT_TRUE(Explosions().empty());
        EXPECT_TRUE(Shockwaves().empty());
    }
    W().Reset();
    // This run is set up without the world fixture, so only the flow output is checked and no
    // effect list is read.
    CNodeRun kNoWorld;
    EXPECT_EQ(kNoWorld.Run(L"SFX_CreatePlayerExplosion", {Int(3)}), 0);
}

TEST_F(ScriptSfxNodes, SampleScriptAndSweep)
{
    // sfx.script: Ints 3, 25, 12, Floats 0.5, 1, 4, then the counters.
    std::unique_ptr<CSampleScript> lpScript =
        RunSample(L"scripts\\kyr\\tests\\sfx.script", [](CEngine_ScriptData* d) { return Sum(Counters(d, 7, 1)) > 0; });
    ASSERT_TRUE(lpScript->Data());
    // The six values fill objects 0 to 5, so the counters are 6 and 7. Both at 1 means that each
    // was reached exactly once.
    EXPECT_EQ(Counters(lpScript->Data(), 6, 2), std::vector<int>({1, 1}));
    ASSERT_EQ(Explosions().size(), 3u);
    ASSERT_EQ(Shockwaves().size(), 3u);
    // The third wave lives 1.0 + 2 * 0.2, which shows that the script's time of 1 arrived.
    EXPECT_FLOAT_EQ(Shockwaves()[2].fLife, 1.4f);
    // The script's 25 is held to material 9, as in ExplosionRecords.
    EXPECT_EQ(Explosions()[0].kMaterial.GetHandle(), W().World()->GetExplosionMaterial(9).GetHandle());

    std::unique_ptr<CNodeRun> lpRun = W().NodeRun();
    // A count of 10,000 is real work: each run may take a few seconds.
    SweepNodes(*lpRun, GroupNodes(RegisterScriptSystemObjects_SFXFunctions), 7907, 8, 15000);
    // Moves the world on by a second with whatever records the sweep left, so that the update has
    // to cope with them too.
    W().Step(1.0f);
}
} // namespace
