// The animation optimisation over a folder tree: the imported lines merged
// into vector lines, the odd groups ("_x" alone, a missing "_z"), the files
// it takes and leaves, mismatched key counts left unmerged, a failed write,
// the component copy's refusals, and the merged file played by the engine.
#include "plugin_entity_import_animations.h"

#include <algorithm>

using namespace entitytest;
using namespace importtest;
using namespace animtest;

namespace
{
// Writes animation files from the sequencer, runs OptimizeAnimations over the folder they lie in,
// and loads them again to compare line names, keys and controller types. A scalar line carries its
// number in fValue[3]; a merged line carries x, y and z in fValue[0] to fValue[2] and has
// controller type 1 instead of 0. The files are rewritten in place, so whatever a test needs from
// the earlier state is read before the run. Two tests go past the files: one calls
// CopyLineComponent directly, the other plays a file in the engine before and after.
typedef std::vector<std::pair<const wchar_t*, Channel>> Lines;

// Three keys of a scalar line: value v + k at times 0, 0.5 and 1.
Channel Scalar(float v) { return Keys({{0, 0, 0, 0, v}, {0.5f, 0, 0, 0, v + 1}, {1, 0, 0, 0, v + 2}}); }

// The sequencer's set written as one file of the folder.
std::wstring WriteSet(CGui_Sequencer* q, const std::wstring& kFolder, const wchar_t* lpName,
                      const std::vector<std::pair<const wchar_t*, Lines>>& kGroups)
{
    // The sequencer holds one set, so the groups of the file written before must go or they would
    // be saved into this one too.
    q->GetSetData()->Destroy();
    for (const auto& g : kGroups)
        AddGroup(q, g.first, g.second);
    const std::wstring kPath = kFolder + L"\\" + lpName;
    EXPECT_EQ(q->SaveToFile(kPath.c_str()), Res_Ok);
    return kPath;
}

// Keeps the load result beside the set, since a constructor cannot return it; callers test bLoaded
// before they read kSet.
struct SLoaded
{
    explicit SLoaded(const std::wstring& kPath) { bLoaded = kSet.LoadFromFile(kPath.c_str(), nullptr) == Res_Ok; }
    CSys_ChannelSetData kSet;
    bool bLoaded;
};

// The line names of group g of the file.
std::vector<std::wstring> FileLines(const std::wstring& kPath, unsigned long g)
{
    SLoaded a(kPath);
    // A failed load gives one made-up name, so a comparison fails with a readable text instead of
    // reading groups that are not there.
    return a.bLoaded ? LineNames(&a.kSet, g) : std::vector<std::wstring>{L"(not loaded)"};
}

// The three components of key k of a line.
CMath_Vector3 Components(CSys_ChannelSetData* d, unsigned long g, unsigned long l, unsigned long k)
{
    // Components 0 to 2 are the merged vector; the scalar in fValue[3] is left out.
    const Channel::SData s = KeyOf(d, g, l, k);
    return CMath_Vector3(s.fValue[0], s.fValue[1], s.fValue[2]);
}

// The offsets keep the axes apart, so a swapped component is noticed: v = 1 gives x keys 1, 2, 3,
// y keys 11, 12, 13 and z keys 21, 22, 23.
Lines Vector(const wchar_t* x, const wchar_t* y, const wchar_t* z, float v)
{
    return {{x, Scalar(v)}, {y, Scalar(v + 10)}, {z, Scalar(v + 20)}};
}

// Puts the parts into one group in the given order, which the expected line names depend on.
Lines Join(std::initializer_list<Lines> kParts)
{
    Lines k;
    for (const Lines& p : kParts)
        k.insert(k.end(), p.begin(), p.end());
    return k;
}
} // namespace

// The fixture imported, saved, optimised: four vector lines in order, with
// every key of the "_x" lines and the components from x, y and z.
TEST(EntityImportOptimize, ImportedLinesBecomeFourVectors)
{
    CBooted s;
    CGui_Sequencer* q = Sequencer(s.Get());
    Ase kScene;
    ASSERT_EQ(kScene.LoadFromFile(L"_models\\tests\\arm_anim.ase", nullptr), Res_Ok);
    kScene.ParseNodeNames(&CDialog_EntityDesign::AseNodeNameCallback, nullptr);
    ASSERT_EQ(s->GetEntityDesign()->ImportAnimationFromAse(kScene, q, 0), Res_Ok);
    CSys_ChannelSetData kBefore;
    const std::wstring kFolder = Folder(L"optimize_import");
    const std::wstring kPath = kFolder + L"\\arm.animation";
    ASSERT_EQ(q->SaveToFile(kPath.c_str()), Res_Ok);
    // This copy is taken from the file before the run, because the optimisation replaces the file
    // under the same path.
    ASSERT_EQ(kBefore.LoadFromFile(kPath.c_str(), nullptr), Res_Ok);

    logtest::CScratchLog kLog(Scratch(L"optimize.log").c_str());
    EXPECT_EQ(s->GetEntityDesign()->OptimizeAnimations(kPath.c_str(), q), Res_Ok);
    EXPECT_TRUE(Contains(kLog.Text(), L"Optimizing Animations"));
    SLoaded a(kPath);
    ASSERT_TRUE(a.bLoaded);
    ASSERT_EQ(a.kSet.GetNumGroups(), 2u);
    for (unsigned long g = 0; g < 2; ++g)
    {
        // Twelve scalar lines become four: each "_x" line stays in its place under the shortened
        // name, and its "_y" and "_z" lines are gone.
        EXPECT_EQ(LineNames(&a.kSet, g), (std::vector<std::wstring>{L"position", L"vs_right", L"vs_up", L"vs_front"}));
        for (unsigned long l = 0; l < 4; ++l)
        {
            EXPECT_EQ(a.kSet.GetLineControllerType(g, l), 1u);
            ASSERT_EQ(a.kSet.GetNumLineChannelNodes(g, l), 2u);
            for (unsigned long k = 0; k < 2; ++k)
            {
                EXPECT_EQ(KeyOf(&a.kSet, g, l, k).fTime, KeyOf(&kBefore, g, 3 * l, k).fTime);
                const CMath_Vector3 v(KeyOf(&kBefore, g, 3 * l, k).fValue[3],
                                      KeyOf(&kBefore, g, 3 * l + 1, k).fValue[3],
                                      KeyOf(&kBefore, g, 3 * l + 2, k).fValue[3]);
                EXPECT_TRUE(Near(Components(&a.kSet, g, l, k), v.x, v.y, v.z)) << g << " " << l << " " << k;
            }
        }
    }
}

// "_x" alone merges and keeps its name; without "_z" the merged keys keep
// their component 2 and the line after "_y" moves to the end.
TEST(EntityImportOptimize, OddGroups)
{
    CBooted s;
    CGui_Sequencer* q = Sequencer(s.Get());
    const std::wstring kFolder = Folder(L"optimize_odd");
    // The 7 sits in component 2, where a z value would be written, and so shows whether that
    // component is left alone when there is no "_z" line.
    Channel kX = Keys({{0, 0, 0, 7, 1}, {1, 0, 0, 7, 2}});
    const std::wstring kPath = WriteSet(q, kFolder, L"odd.animation",
                                        {{L"alone", {{L"_x", Scalar(1)}, {L"_y", Scalar(2)}, {L"_z", Scalar(3)}}},
                                         {L"pair",
                                          {{L"position_x", kX},
                                           {L"position_y", Keys({{0, 0, 0, 0, 5}, {1, 0, 0, 0, 6}})},
                                           {L"a", Channel()},
                                           {L"b", Channel()}}},
                                         {L"short", {{L"x", Scalar(1)}, {L"x_", Scalar(1)}}}});
    s->GetEntityDesign()->OptimizeAnimations(kPath.c_str(), q);
    SLoaded a(kPath);
    ASSERT_TRUE(a.bLoaded);
    // Cutting the suffix from "_x" would leave an empty name, so the name stays whole although the
    // line is merged.
    EXPECT_EQ(LineNames(&a.kSet, 0), std::vector<std::wstring>{L"_x"});
    EXPECT_EQ(a.kSet.GetLineControllerType(0, 0), 1u);
    // The last key of the scalars 1, 2 and 3 is two higher in each: 3, 4, 5.
    EXPECT_TRUE(Near(Components(&a.kSet, 0, 0, 2), 3, 4, 5));
    // Four lines become three; both unrelated lines survive, and just their order changes.
    EXPECT_EQ(LineNames(&a.kSet, 1), (std::vector<std::wstring>{L"position", L"b", L"a"}));
    // x and y come from the two scalar lines, 1 and 5, and the 7 is what the "_x" key held before.
    EXPECT_TRUE(Near(Components(&a.kSet, 1, 0, 0), 1, 5, 7));
    EXPECT_TRUE(Near(Components(&a.kSet, 1, 0, 1), 2, 6, 7));
    // Neither name ends in "_x": the first is shorter than the suffix, the second has its
    // characters the other way round. Both lines stay scalar.
    EXPECT_EQ(LineNames(&a.kSet, 2), (std::vector<std::wstring>{L"x", L"x_"}));
    EXPECT_EQ(a.kSet.GetLineControllerType(2, 0), 0u);
}

// Every ".animation" of the tree is taken, others are not; a second run
// changes nothing.
TEST(EntityImportOptimize, FilesOfTheTreeAndASecondRun)
{
    CBooted s;
    CGui_Sequencer* q = Sequencer(s.Get());
    const std::wstring kFolder = EmptyFolder(L"optimize_tree", L"sub");
    const std::wstring kSub = kFolder + L"\\sub";
    const Lines kVector = Vector(L"position_x", L"position_y", L"position_z", 1);
    const std::wstring kTop = WriteSet(q, kFolder, L"top.animation", {{L"g", kVector}});
    // The capital letter checks that the extension is compared without regard to case.
    const std::wstring kDeep = WriteSet(q, kSub, L"deep.Animation", {{L"g", kVector}});
    const std::wstring kOther = WriteSet(q, kSub, L"other.anim", {{L"g", kVector}});
    const std::vector<unsigned char> kOtherBytes = Bytes(kOther);

    // The tree walk is tried on its own first, so a wrong choice of files shows up apart from a
    // wrong merge.
    CTreeOptimize kTree;
    unsigned long dwCount = 0;
    kTree.StartParsing(kFolder.c_str(), CFile_TreeParser::Flag_Files, &dwCount, nullptr);
    EXPECT_EQ(kTree.aFiles.GetGrowStep(), 128u);
    std::vector<std::wstring> kFound;
    for (unsigned long i = 0; i < kTree.aFiles.GetNumItems(); ++i)
        kFound.push_back(kTree.aFiles[i]->Get());
    // The order in which a folder is listed is not part of the check, so the paths are sorted
    // before the comparison.
    std::sort(kFound.begin(), kFound.end());
    EXPECT_EQ(kFound, (std::vector<std::wstring>{kSub + L"\\deep.Animation", kFolder + L"\\top.animation"}));

    // The path passed in selects its folder, not the file: other.anim is left as it is, while
    // deep.Animation beside it is merged.
    s->GetEntityDesign()->OptimizeAnimations((kSub + L"\\other.anim").c_str(), q);
    EXPECT_EQ(FileLines(kDeep, 0), std::vector<std::wstring>{L"position"});
    EXPECT_EQ(FileLines(kTop, 0).size(), 3u); // outside the chosen folder
    EXPECT_EQ(Bytes(kOther), kOtherBytes);
    // Starting one level higher takes in top.animation and walks the subfolder again, where
    // deep.Animation is already merged.
    s->GetEntityDesign()->OptimizeAnimations((kFolder + L"\\top.animation").c_str(), q);
    EXPECT_EQ(FileLines(kTop, 0), std::vector<std::wstring>{L"position"});
    // Both files are merged by now. The next run finds no "_x" line in them, and comparing bytes
    // also catches a rewrite that keeps the line names but changes the content.
    const std::vector<unsigned char> kOnce = Bytes(kTop), kDeepOnce = Bytes(kDeep);
    s->GetEntityDesign()->OptimizeAnimations((kFolder + L"\\top.animation").c_str(), q);
    EXPECT_EQ(Bytes(kTop), kOnce);
    EXPECT_EQ(Bytes(kDeep), kDeepOnce);
}

// A component line of another key count keeps its vector as it was; one
// mismatched axis keeps all three axes; a level-2 line names file and line.
TEST(EntityImportOptimize, MismatchedKeyCountsStayUnmerged)
{
    CBooted s;
    CGui_Sequencer* q = Sequencer(s.Get());
    const std::wstring kFolder = EmptyFolder(L"optimize_mismatch");
    Lines kPosition = Vector(L"position_x", L"position_y", L"position_z", 1);
    // position_y gets one key against three in position_x, so the two cannot be paired key by key.
    kPosition[1].second = Keys({{0, 0, 0, 0, 9}});
    Lines kUp = Vector(L"vs_up_x", L"vs_up_y", L"vs_up_z", 3);
    // Only vs_up_z is short here; the right and front axes would merge on their own, but must stay
    // scalar together with up.
    kUp[2].second = Keys({{0, 0, 0, 0, 9}});
    const std::wstring kPath = WriteSet(q, kFolder, L"mismatch.animation",
                                        {{L"pos", kPosition},
                                         {L"axes", Join({Vector(L"vs_right_x", L"vs_right_y", L"vs_right_z", 2), kUp,
                                                         Vector(L"vs_front_x", L"vs_front_y", L"vs_front_z", 4),
                                                         Vector(L"scale_x", L"scale_y", L"scale_z", 5)})}});
    logtest::CScratchLog kLog(Scratch(L"mismatch.log").c_str());
    s->GetEntityDesign()->OptimizeAnimations(kPath.c_str(), q);
    SLoaded a(kPath);
    ASSERT_TRUE(a.bLoaded);
    EXPECT_EQ(LineNames(&a.kSet, 0), (std::vector<std::wstring>{L"position_x", L"position_y", L"position_z"}));
    EXPECT_EQ(a.kSet.GetNumLineChannelNodes(0, 0), 3u);
    // The short line must keep its single key and its value 9 as well, so nothing was padded or
    // copied before the refusal.
    EXPECT_EQ(a.kSet.GetNumLineChannelNodes(0, 1), 1u);
    EXPECT_EQ(KeyOf(&a.kSet, 0, 1, 0).fValue[3], 9.0f);
    EXPECT_EQ(a.kSet.GetLineControllerType(0, 0), 0u);
    const std::vector<std::wstring> kAxes = LineNames(&a.kSet, 1);
    // Nine axis lines stay and the three scale lines become one, 9 + 1 = 10: a refusal for the
    // axes does not stop other vectors of the same group.
    ASSERT_EQ(kAxes.size(), 10u);
    EXPECT_EQ(std::vector<std::wstring>(kAxes.begin(), kAxes.begin() + 9),
              (std::vector<std::wstring>{L"vs_right_x", L"vs_right_y", L"vs_right_z", L"vs_up_x", L"vs_up_y",
                                         L"vs_up_z", L"vs_front_x", L"vs_front_y", L"vs_front_z"}));
    EXPECT_EQ(kAxes[9], L"scale");
    const std::wstring kText = kLog.Text();
    EXPECT_TRUE(Contains(kText, (kPath + L", group [pos] line [position_x]").c_str()));
    // The message names the first axis line, vs_right_x, although the short line is vs_up_z.
    EXPECT_TRUE(Contains(kText, (kPath + L", group [axes] line [vs_right_x]").c_str()));
}

// A file that cannot be read is passed over, a read-only one (which cannot
// be replaced) stays as it was, and the others are still done.
TEST(EntityImportOptimize, LockedFilesAreLeftAlone)
{
    CBooted s;
    CGui_Sequencer* q = Sequencer(s.Get());
    const std::wstring kFolder = EmptyFolder(L"optimize_locked");
    const Lines kVector = Vector(L"position_x", L"position_y", L"position_z", 1);
    const std::wstring kUnread = WriteSet(q, kFolder, L"a.animation", {{L"g", kVector}});
    const std::wstring kUnwritten = WriteSet(q, kFolder, L"b.animation", {{L"g", kVector}});
    const std::wstring kFree = WriteSet(q, kFolder, L"c.animation", {{L"g", kVector}});
    // Taken before the lock, since the first file cannot be opened again until its handle is
    // closed.
    const std::vector<unsigned char> kBytes[2] = {Bytes(kUnread), Bytes(kUnwritten)};
    // Share mode 0 makes any other attempt to open the file fail, even from this same process.
    HANDLE hUnread = CreateFileW(kUnread.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(hUnread, INVALID_HANDLE_VALUE);
    // This file can still be read and merged in memory; it is the replacing that fails, which is
    // the case the log line below reports.
    ASSERT_TRUE(SetFileAttributesW(kUnwritten.c_str(), FILE_ATTRIBUTE_READONLY));
    logtest::CScratchLog kLog(Scratch(L"locked.log").c_str());
    s->GetEntityDesign()->OptimizeAnimations(kFree.c_str(), q);
    // The handle and the attribute must be undone before the checks: Bytes() has to open the first
    // file, and Windows refuses to delete a read-only one when the folder is to be cleared.
    CloseHandle(hUnread);
    SetFileAttributesW(kUnwritten.c_str(), FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ(Bytes(kUnread), kBytes[0]);
    EXPECT_EQ(Bytes(kUnwritten), kBytes[1]);
    EXPECT_TRUE(Contains(kLog.Text(), (L"cannot write " + kUnwritten).c_str()));
    EXPECT_EQ(FileLines(kFree, 0), std::vector<std::wstring>{L"position"});
}

TEST(EntityImportOptimize, CopyLineComponentRefusals)
{
    Group g;
    for (const Channel& c : {Scalar(1), Scalar(10), Keys({{0, 0, 0, 0, 5}})})
        g.kLines.Add()->kChannel = c;
    // In order: no group, a target line past the end (three lines, so 3 is too high), a source
    // line past the end, a target component past 3, a source component past 3, and a source with
    // one key against three.
    const struct
    {
        Group* lpGroup;
        unsigned long dwTarget, dwTargetComponent, dwSource, dwSourceComponent;
    } kRefused[] = {{nullptr, 0, 0, 1, 3}, {&g, 3, 0, 1, 3}, {&g, 0, 0, 3, 3},
                    {&g, 0, 4, 1, 3},      {&g, 0, 0, 1, 4}, {&g, 0, 0, 2, 3}};
    for (const auto& r : kRefused)
    {
        EXPECT_EQ(CopyLineComponent(r.lpGroup, r.dwTarget, r.dwTargetComponent, r.dwSource, r.dwSourceComponent),
                  Res_Error)
            << r.dwTarget << " " << r.dwTargetComponent << " " << r.dwSource << " " << r.dwSourceComponent;
        EXPECT_EQ(g.kLines[0]->kChannel.GetData()->Get(0)->fValue[0], 0.0f);
    }
    EXPECT_EQ(CopyLineComponent(&g, 0, 1, 1, 3), Res_Ok);
    for (unsigned long k = 0; k < 3; ++k)
    {
        EXPECT_EQ(g.kLines[0]->kChannel.GetData()->Get(k)->fValue[1], 10.0f + k);
        EXPECT_EQ(g.kLines[0]->kChannel.GetData()->Get(k)->fValue[3], 1.0f + k);
    }
}

// The merged position read by the engine's animation system: the same
// places as the three scalar lines gave, at each of ten keys.
TEST(EntityImportOptimize, MergedPositionPlaysTheSame)
{
    CBooted s;
    CGui_Sequencer* q = Sequencer(s.Get());
    Ase kScene;
    // 30 frames a second at 160 ticks each are 4800 ticks a second, so the key step of 480 ticks
    // is 0.1 seconds and the last key lies at 0.9.
    kScene.Scene.dwFrameSpeed = 30, kScene.Scene.dwTicksPerFrame = 160, kScene.Scene.dwLastFrame = 100;
    Ase::CASEGeomObject* o = kScene.aGeomObjects.Add();
    o->strName = L"walker";
    for (unsigned long k = 0; k < 10; ++k)
    {
        Ase::CASEAnimationNode* p = o->Animation.aPositions.Add();
        p->dwTime = k * 480;
        // The square term makes the steps uneven, so keys that are shifted or mixed up do not land
        // on the expected places by chance.
        p->vValue = CMath_Vector3(10.0f * k, 50.0f - 7.0f * k * k, 3.0f * k);
    }
    ASSERT_EQ(s->GetEntityDesign()->ImportAnimationFromAse(kScene, q, 0), Res_Ok);
    const std::wstring kPath = Folder(L"optimize_played") + L"\\walk.animation";
    ASSERT_EQ(q->SaveToFile(kPath.c_str()), Res_Ok);
    // The positions are copied out and the first player ends with its block, before the file is
    // rewritten; a new player then reads the merged file.
    std::vector<CMath_Vector3> kBefore;
    {
        CPlayed p(kPath);
        ASSERT_TRUE(p.Loaded());
        for (unsigned long k = 0; k < 10; ++k)
            kBefore.push_back(p.PositionAt(L"walker", 0.1f * k));
    }
    s->GetEntityDesign()->OptimizeAnimations(kPath.c_str(), q);
    // The object has position keys alone, yet the import writes lines for the three axes as well,
    // and they merge too.
    ASSERT_EQ(FileLines(kPath, 0), (std::vector<std::wstring>{L"position", L"vs_right", L"vs_up", L"vs_front"}));
    CPlayed p(kPath);
    ASSERT_TRUE(p.Loaded());
    for (unsigned long k = 0; k < 10; ++k)
    {
        EXPECT_TRUE(Near(p.PositionAt(L"walker", 0.1f * k), kBefore[k].x, kBefore[k].y, kBefore[k].z, 1e-4f)) << k;
        // Checks the scalar playback against the scene itself, so two equally wrong playbacks
        // cannot pass. For k = 2 the ASE position (20, 22, 6) cm becomes (0.2, 0.06, 0.22), with y
        // and z traded.
        EXPECT_TRUE(Near(kBefore[k], 0.1f * k, 0.03f * k, 0.5f - 0.07f * k * k, 1e-4f)) << k;
    }
}
