// Mutated flare files (the sample flare and graphs of our own writer, plus
// fragments): reading gives a flare, empty or not, with its log line on
// failure, never a crash or a hang; every flare read has images within
// 0 .. 1000 and angle steps within 0 .. 999, and drawing it records only
// finite texture coordinates.
#include "core_test_effectcontent.h"
#include "core_test_files.h"
#include "core_test_fuzz.h"
#include "core_test_particles.h"

#include <cmath>
#include <string>
#include <vector>

using namespace particles_test;

namespace
{
// Both written seeds go through the same file name, so the bytes are read back before the next
// call saves over them.
fuzztest::Bytes WrittenGraph(effects_test::CGraphBuilder& b, CTestFiles& kFiles)
{
    const std::wstring kPath = kFiles.Path(L"seed.flare");
    b.kGraph.SaveToFile(kPath.c_str());
    return CTestFiles::Read(kPath);
}

void CheckFlare(const Flare& f, CGraphics_SpriteRenderer& kSprites, size_t dwInput)
{
    for (unsigned long i = 0; i < f.kComponents.GetNumItems(); ++i)
    {
        // The comparison is unsigned, so a negative step or image turns into a huge number and
        // fails the same upper bound.
        EXPECT_LE(f.kComponents[i]->dwImage, 1000u) << dwInput;
        EXPECT_LE(f.kComponents[i]->dwAngle, 999u) << dwInput;
    }
    for (unsigned long i = 0; i < f.kGlows.GetNumItems(); ++i)
        EXPECT_LE(f.kGlows[i]->dwImage, 1000u) << dwInput;
    // Drawing works on a copy, which also runs the copy constructor on every mutated flare.
    Flare kDrawn(f);
    // The renderer is shared by all inputs; without this, vertices of earlier flares would be
    // checked again under the wrong input number.
    kSprites.Clear();
    const CMath_Vector3 P(0.2f, -0.3f, 0.5f);
    const CMath_Vector2 kOne(1.0f, 1.0f);
    kDrawn._RenderGlow(&kSprites, P, 1.0f, kOne);
    kDrawn._RenderStreak(&kSprites, P, 1.0f, kOne);
    kDrawn._RenderFlare(&kSprites, P, 1.0f, kOne);
    for (unsigned long i = 0; i < kSprites.GetVertices().GetNumItems(); ++i)
    {
        const SpriteVertex& v = *kSprites.GetVertices()[i];
        EXPECT_TRUE(std::isfinite(v.u) && std::isfinite(v.v)) << dwInput;
    }
}
} // namespace

TEST(FlareFuzz, MutatedFlareFilesReadOrStayEmpty)
{
    effects_test::InitTables();
    CTestFiles kFiles;
    effects_test::CGraphBuilder kSample;
    effectcontent::MakeSampleFlare(kSample);
    SFlareGraph kOdd;
    // This seed starts far out of range, with an angle of -2000000000 and a streak number of
    // 1000000, so the limits are reached even when a mutation leaves those values alone.
    kOdd.kBuilder.Int(kOdd.Part(L"Component", 5, 1e30f, -1.0f, 2.0f, 2000), L"angle", -2000000000);
    kOdd.kBuilder.Int(kOdd.Part(L"Streak", 1, 0.1f, 0.1f, 1.0f, -7), L"number", 1000000);
    std::vector<fuzztest::Bytes> kSeeds = {CTestFiles::Read(effectcontent::kSampleFlare), WrittenGraph(kSample, kFiles),
                                           WrittenGraph(kOdd.kBuilder, kFiles)};
    ASSERT_FALSE(kSeeds[0].empty());
    std::vector<fuzztest::Bytes> kPieces;
    for (const wchar_t* p : {L"name: Lens Flare\r\n", L"name: Component\r\n", L"name: Streak\r\n", L"addlink: 9 0\r\n",
                             L"addlink: -1 -1\r\n", L"setdata: -99999999\r\n", L"setdata: nan\r\n", L"settype: int\r\n",
                             L"setname: angle\r\n", L"setname: image\r\n", L"addnode:\r\n{\r\n", L"}\r\n"})
        kPieces.push_back(fuzztest::Wide(p, false));
    fuzztest::CMutator kMutator(20261217u, kSeeds, kPieces);
    fuzztest::CBounds kBounds;
    CBareSystem kGraphics;
    CGraphics_SpriteRenderer kSprites;
    kSprites.SetGraphicsSystem(&kGraphics);
    size_t dwNonEmpty = 0;
    for (size_t i = 0; i < 400; ++i)
    {
        const std::wstring kPath = kFiles.WithBytes(L"fuzz.flare", kMutator.Next());
        kBounds.Begin();
        Flare kFlare;
        kFlare.SetName(kPath.c_str());
        // Create gives Res_Ok for an unreadable input too; only the item counts tell whether
        // anything was read.
        EXPECT_EQ(kFlare.Create(0), Res_Ok);
        CheckFlare(kFlare, kSprites, i);
        if (!kBounds.End(i))
            break;
        // The sum binds tighter than the conditional: 2 glows and 3 components give 5, which
        // counts as one non-empty flare.
        dwNonEmpty += kFlare.kGlows.GetNumItems() + kFlare.kComponents.GetNumItems() ? 1 : 0;
        DeleteFileW(kPath.c_str());
    }
    // If nearly every input came out empty, the loops in CheckFlare would pass without checking
    // anything.
    EXPECT_GT(dwNonEmpty, 20u);
}
