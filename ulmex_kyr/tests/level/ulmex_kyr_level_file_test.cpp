// "level.level_data": the fixture and the sample round trips, trees built at
// load for named and scripted instances only, the log lines and messages,
// empty composites, the 70,000-instance pool and its dropped blocks, and
// the run-time placement.
#include "ulmex_kyr_test_level.h"

#include "core_file_parser.h"
#include "core_file_saver.h"

using namespace kyrtest;

namespace
{
// Levels are written as text, loaded, and checked through entity counts, built trees, parent
// messages, log text and the lines of a re-save. An instance record and its entity tree are
// separate things: the record exists after the load, the tree only once something builds it, and
// many checks are about which of the two is there. Log checks look for fragments, so the log must
// be captured before the call that writes it.
bool HasLine(const std::wstring& kLog, const std::wstring& kText) { return kLog.find(kText) != std::wstring::npos; }

class LevelFile : public LevelFixture
{
};
} // namespace

TEST_F(LevelFile, FixtureRoundTripKeepsEveryLineAndWritesNoLevelScript)
{
    const std::vector<SInstance> kInstances = {
        {Prop(), 10.0f, 10.0f, L"", L"", {L"dynamic", L"noraycast"}},
        {Gem(), 60.0f, 20.0f, L"gem", L"", {L"alphablended"}},
        {Prop(), 100.0f, 70.0f, L"", L"", {L"editorhelper", L"manualactivation", L"donotraycastunlessscripted"}},
    };
    const std::wstring kText = LevelText(kInstances);
    ASSERT_EQ(Load(kText), Res_Ok);
    ASSERT_EQ(kLevel.GetNumEntities(), 3u);
    // Three instances but two composites, since both Prop() entries share one path.
    EXPECT_EQ(kLevel.GetNumCompositeFiles(), 2u);
    EXPECT_EQ(kLevel.GetScriptData(), nullptr);
    Lines kSaved = SavedLines(kLevel);
    Lines kExpected;
    std::wstring kLine;
    // Splits at line ends only; text after the last line end would be dropped.
    for (wchar_t c : kText)
        if (c == L'\n')
        {
            kExpected.push_back(kLine);
            kLine.clear();
        }
        else
            kLine += c;
    // Stops on a different count, because the loop below indexes both lists with the same i.
    ASSERT_EQ(kSaved.size(), kExpected.size()) << Joined(kSaved);
    for (size_t i = 0; i < kSaved.size(); ++i)
        EXPECT_EQ(kSaved[i], kExpected[i]) << "line " << i;
}

TEST_F(LevelFile, BuildsNamedAndScriptedInstancesAtLoadOnly)
{
    ASSERT_EQ(Load(LevelText({{Prop(), 5.0f, 5.0f, L"", L"", {}},
                              {Prop(), 6.0f, 5.0f, L"lamp", L"", {}},
                              {Gem(), 7.0f, 5.0f, L"", L"scripts\\tests\\counter.script", {}}})),
              Res_Ok);
    EXPECT_EQ(Instance(0)->GetEntity(), nullptr);
    ASSERT_NE(Instance(1)->GetEntity(), nullptr);
    ASSERT_NE(Instance(2)->GetEntity(), nullptr);
    EXPECT_EQ(kLevel.GetEntityByID(L"lamp", nullptr), Instance(1)->GetEntity());
    // An empty ID finds nothing although instances without a name exist, while
    // GetCompositeEntityByname with an empty name does match and returns the first of them.
    EXPECT_EQ(kLevel.GetEntityByID(L"", nullptr), nullptr);
    EXPECT_EQ(kLevel.GetCompositeEntityByname(L""), Instance(0));
    EXPECT_EQ(kLevel.GetNumScriptFiles(), 1u);
    // The tree stands where its instance does.
    EXPECT_NEAR(Instance(1)->GetEntity()->GetGlobalVectorSpace()->kPosition.x, 6.0f, 1e-4f);
    // Message 6 and 5 for the scripted instance (no script system: no
    // data), then 0.
    ASSERT_GE(kParent.kMessages.size(), 3u);
    // Counted from the end, as other messages may come before. The size check above keeps n - 3
    // from wrapping below zero.
    const size_t n = kParent.kMessages.size();
    EXPECT_EQ(kParent.kMessages[n - 3].dwType, 6u);
    EXPECT_EQ(kParent.kMessages[n - 3].lpData, Instance(2)->GetEntity());
    EXPECT_EQ(kParent.kMessages[n - 2].dwType, 5u);
    EXPECT_EQ(kParent.kMessages[n - 1].dwType, 0u);
}

TEST_F(LevelFile, LogsTheLoadFiguresAndEmptyComposites)
{
    std::vector<SInstance> kInstances;
    // Lays the props out in rows of 140. 5000 of them fill 36 rows, so the wrap at 90 is not
    // reached and no two share a place.
    for (int i = 0; i < 5000; ++i)
        kInstances.push_back({Prop(), 1.0f + (i % 140), 1.0f + (i / 140) % 90, L"", L"", {}});
    // It has a name, so the load tries to build its tree. The entity file does not exist, yet the
    // load still succeeds and the instance stays without a tree.
    kInstances.push_back({L"entities\\missing.entity", 3.0f, 3.0f, L"broken", L"", {}});
    const std::wstring kText = LevelText(kInstances);
    logtest::CScratchLog kLog(L"level_file_log.htm");
    ASSERT_EQ(Load(kText), Res_Ok);
    const std::wstring kLogText = kLog.Text();
    // 5001 * 256 are 1,280,256 bytes, shown as whole megabytes.
    EXPECT_TRUE(HasLine(kLogText, L"num composites [5001] x composite size [256] ~= 1 mb"));
    EXPECT_TRUE(HasLine(kLogText, L"CKyr_Level::cannot create non-existent entity: entities\\missing.entity"));
    EXPECT_TRUE(HasLine(kLogText, L"items (avg = "));
    EXPECT_TRUE(HasLine(kLogText, L"total = 2)"));
    EXPECT_TRUE(HasLine(kLogText, L"level entity list loaded in"));
    EXPECT_TRUE(HasLine(kLogText, L"scripts generated in"));
    EXPECT_TRUE(HasLine(kLogText, L"Number of trailcasters: "));
    EXPECT_EQ(Instance(5000)->GetEntity(), nullptr);
}

TEST_F(LevelFile, KeepsSeventyThousandInstancesAndDropsTheRestWhole)
{
    std::wstring kText = L"\t{\n";
    // Built once and appended 70,000 times, with neither name nor script, so no trees are built
    // for these instances.
    const std::wstring kPlain = InstanceBlock({Prop(), 1.0f, 1.0f, L"", L"", {}});
    for (int i = 0; i < CKyr_Level::MaxInstances; ++i)
        kText += kPlain;
    // Five more; the first names a script that must not become the level's.
    kText += InstanceBlock({Prop(), 2.0f, 2.0f, L"", L"scripts\\dropped.script", {}});
    for (int i = 0; i < 4; ++i)
        kText += kPlain;
    kText += L"\t}\n";
    logtest::CScratchLog kLog(L"level_file_full.htm");
    ASSERT_EQ(Load(kText), Res_Ok);
    EXPECT_EQ(kLevel.GetNumEntities(), 70000u);
    // The script belongs to the first dropped block, so that block must be skipped whole, not
    // merely denied an instance after its script was registered.
    EXPECT_EQ(kLevel.GetNumScriptFiles(), 0u);
    EXPECT_TRUE(HasLine(kLog.Text(), L"5 instances beyond the first 70000 not loaded"));
    Lines kSaved = SavedLines(kLevel);
    for (const std::wstring& kLine : kSaved)
        ASSERT_EQ(kLine.find(L"dropped"), std::wstring::npos);
    // The pool is full: a run-time placement places nothing, says so, gives 1.
    CMath_VectorSpace vs;
    vs.Reset();
    EXPECT_EQ(kLevel.AddCompositeEntity(vs, Prop()), Res_Ok);
    EXPECT_EQ(kLevel.GetNumEntities(), 70000u);
}

TEST_F(LevelFile, RunTimePlacementBuildsActivatesAndScriptsTheInstance)
{
    ASSERT_EQ(Load(LevelText({})), Res_Ok);
    // Drops the messages of the load, so the counts below belong to the placement alone.
    kParent.kMessages.clear();
    CMath_VectorSpace vs;
    vs.Reset();
    vs.kPosition = CMath_Vector3(70.0f, 0.0f, 10.0f);
    // An empty path is refused and uses up no instance, as the count of 1 after the next call
    // shows.
    EXPECT_EQ(kLevel.AddCompositeEntity(vs, L""), Res_Error);
    ASSERT_EQ(kLevel.AddCompositeEntity(vs, Prop()), Res_Ok);
    ASSERT_EQ(kLevel.GetNumEntities(), 1u);
    CKyr_Level::EntityNode* lpRoot = Instance(0)->GetEntity();
    ASSERT_NE(lpRoot, nullptr);
    // The root must lead back to its instance, and below it must be at the head of the list of
    // sector column 1, row 0, where x = 70 lies.
    EXPECT_EQ(CKyr_Level::GetRootOwner(lpRoot), Instance(0));
    EXPECT_EQ(kLevel.GetSector(1, 0)->lpEntities, lpRoot);
    EXPECT_NEAR(lpRoot->GetGlobalVectorSpace()->kPosition.x, 70.0f, 1e-4f);
    EXPECT_EQ(kParent.Count(1), 1u); // activated
    EXPECT_EQ(kParent.Count(6), 1u);
    EXPECT_EQ(kParent.Count(5), 1u);
    // The same path again shares the composite (the last equal entry).
    ASSERT_EQ(kLevel.AddCompositeEntity(vs, Prop()), Res_Ok);
    EXPECT_EQ(kLevel.GetNumCompositeFiles(), 1u);
}

TEST(LevelSample, TheSampleLevelRoundTrips)
{
    CKyr_WorldInitData kMap;
    ASSERT_EQ(kMap.LoadFromFile(L"maps\\kyr\\level_small\\mapinfo.txt", nullptr), Res_Ok);
    CKyr_Level kLevel;
    ASSERT_EQ(kLevel.Create(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &kMap, nullptr), Res_Ok);
    CFile_Parser kFile;
    ASSERT_EQ(kFile.Load(L"maps\\kyr\\level_small\\level.level_data", 0), Res_Ok) << "missing sample level";
    const Lines kOriginal = SplitLines(kFile);
    // SplitLines has read the parser to its end, so it is set back before the level loads from the
    // same file.
    kFile.SetOffset(0);
    ASSERT_EQ(kLevel.Load(&kFile, nullptr), Res_Ok);
    EXPECT_GE(kLevel.GetNumEntities(), 30u);
    // Scripted instances have no script system here: their "addscript:"
    // lines are the ones a re-save cannot write.
    Lines kExpected;
    for (const std::wstring& kLine : kOriginal)
        if (kLine.find(L"addscript:") == std::wstring::npos)
            kExpected.push_back(kLine);
    const Lines kSaved = SavedLines(kLevel);
    ASSERT_EQ(kSaved.size(), kExpected.size()) << Joined(kSaved);
    // The comparison is exact, line by line, so the writer must keep the order and number format
    // of the sample.
    for (size_t i = 0; i < kSaved.size(); ++i)
        EXPECT_EQ(kSaved[i], kExpected[i]) << "line " << i;
}

// A grid with no columns must make Create fail and name the refused size, here 0 x 1, in the log.
TEST(LevelCreate, RefusesAnEmptyGridWithALogLine)
{
    CKyr_WorldInitData kMap;
    terraintest::MakeMap(kMap, 0, 16, 3.0f, 16);
    CKyr_Level kLevel;
    logtest::CScratchLog kLog(L"level_create.htm");
    EXPECT_EQ(kLevel.Create(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &kMap, nullptr), Res_Error);
    EXPECT_TRUE(HasLine(kLog.Text(), L"ulmex_kyr::CKyr_Level: failed to create level of size: 0 x 1"));
}
