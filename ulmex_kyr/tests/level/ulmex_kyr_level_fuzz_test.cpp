// Mutated "level.level_data" files: every input gives a level (or refuses
// with a log line) without crashing, within bounded time and memory; every
// instance's indices point into the level's lists, its name is cut to 63
// characters, and activating every sector and saving the level again work
// on whatever was read. Fixed seed; the seeds are the sample level and a
// fixture file, the fragments block pieces of the level's keywords.
#include "ulmex_kyr_test_level.h"

#include "core_test_blocktext.h"
#include "core_test_fuzz_blocktext.h"

#include <cwchar>

using namespace kyrtest;

TEST_F(LevelFixture, FuzzMutatedLevelFiles)
{
    const fuzztest::Bytes kSample =
        CTestFiles::Read(terraintest::LevelFile(terraintest::SmallLevel, L"level.level_data").c_str());
    ASSERT_FALSE(kSample.empty()) << "missing sample level";
    const fuzztest::Bytes kFixture =
        fuzztest::Wide(LevelText({{Prop(), 1.0f, 1.0f, L"a", L"", {L"dynamic"}}, {Gem(), 1e30f, -1e30f, L"", L"", {}}},
                                 L"scripts\\alpha.script"));
    fuzztest::CMutator kMutator(
        6501, {kSample, kFixture},
        fuzztest::BlockFragments({L"addcompositeinstance:", L"addscript: ", L"addvs:",
                                  L"addcompositefile: entities\\gem.entity", L"addcompositefile: entities\\none.entity",
                                  L"addname: ", L"addflag: manualactivation", L"{", L"}", L"data: nan inf",
                                  L"data: 1e38 1e38 -1e38", std::wstring(3000, L'x')}));
    fuzztest::CBounds kBounds(4000);
    blocktext::LogCapture kLog;
    for (size_t i = 0; i < 300; ++i)
    {
        const fuzztest::Bytes kInput = kMutator.Next();
        kBounds.Begin();
        terraintest::LoadBytes(kLevel, kInput);
        ASSERT_LE(kLevel.GetNumEntities(), static_cast<unsigned long>(CKyr_Level::MaxInstances));
        for (unsigned long e = 0; e < kLevel.GetNumEntities(); ++e)
        {
            CKyr_Entity* lpEntity = kLevel.GetIndexedEntity(e);
            ASSERT_LT(std::wcslen(lpEntity->GetName()), 64u) << "input " << i;
            ASSERT_TRUE(lpEntity->GetCompositeIndex() < static_cast<int>(kLevel.GetNumCompositeFiles()))
                << "input " << i;
            ASSERT_TRUE(lpEntity->GetScriptIndex() < static_cast<int>(kLevel.GetNumScriptFiles())) << "input " << i;
        }
        for (unsigned long r = 0; r < 2; ++r)
            for (unsigned long c = 0; c < 3; ++c)
                ASSERT_EQ(kLevel.ActivateSector(c, r), Res_Ok) << "input " << i;
        kLevel.DeactivateAllSectors();
        fuzztest::Written(kLevel);
        if (!kBounds.End(i))
            break;
    }
}
