// The ASE animation import into the plug-in's sequencer: names, groups and
// lines, times, positions and axes (flipped and not), the refusals, the
// batch conversion of a folder, the forced keys of empty lines, and a saved
// file played by the engine's animation system.
#include "plugin_entity_import_animations.h"

#include <cmath>

using namespace entitytest;
using namespace importtest;
using namespace animtest;

namespace
{
const wchar_t* const kImportedLines[12] = {L"position_x", L"position_y", L"position_z", L"vs_right_x",
                                           L"vs_right_y", L"vs_right_z", L"vs_up_x",    L"vs_up_y",
                                           L"vs_up_z",    L"vs_front_x", L"vs_front_y", L"vs_front_z"};

// The fixture scene with its names cleaned, as the menu imports it.
void LoadArm(Ase& kScene)
{
    ASSERT_EQ(kScene.LoadFromFile(L"_models\\tests\\arm_anim.ase", nullptr), Res_Ok);
    kScene.ParseNodeNames(&CDialog_EntityDesign::AseNodeNameCallback, nullptr);
}

// A scene of 30 frames a second, 160 ticks a frame, with one object.
Ase::CASEGeomObject* OneObject(Ase& kScene, const wchar_t* lpName, const wchar_t* lpParent = nullptr)
{
    kScene.Scene.dwFrameSpeed = 30, kScene.Scene.dwTicksPerFrame = 160, kScene.Scene.dwLastFrame = 100;
    Ase::CASEGeomObject* o = kScene.aGeomObjects.Add();
    o->strName = lpName;
    if (lpParent)
        o->strParent = lpParent;
    return o;
}

void AddPosition(Ase::CASEGeomObject* o, unsigned long dwTicks, CMath_Vector3 v)
{
    Ase::CASEAnimationNode* p = o->Animation.aPositions.Add();
    p->dwTime = dwTicks, p->vValue = v;
}

void AddRotation(Ase::CASEGeomObject* o, unsigned long dwTicks, CMath_Vector3 vAxis, float fAngle)
{
    Ase::CASEAnimationNodeRot* r = o->Animation.aRotations.Add();
    r->dwTime = dwTicks, r->vAxis = vAxis, r->fAngle = fAngle;
}

// The three scalar lines from line l on, at key k, as a vector.
CMath_Vector3 Scalars(CSys_ChannelSetData* d, unsigned long g, unsigned long l, unsigned long k)
{
    return CMath_Vector3(KeyOf(d, g, l, k).fValue[3], KeyOf(d, g, l + 1, k).fValue[3], KeyOf(d, g, l + 2, k).fValue[3]);
}
} // namespace

TEST(EntityImportAnimation, NodeNamesAreCleaned)
{
    const struct
    {
        const wchar_t *lpIn, *lpOut;
    } kNames[] = {{L"arm_right_up", L"arm_r_up"},
                  {L"upright", L"upr"},
                  {L"leg_left_up02", L"leg_l_up"},
                  {L"\"Bip01 left\"", L"Bip01 l"},
                  {L"", L""},
                  {L"007", L""},
                  {L"Right", L"Right"},
                  {L"rightleft9x1", L"rl9x"},
                  {L"\"\"", L""}};
    for (const auto& n : kNames)
    {
        CSys_String s(n.lpIn);
        EXPECT_EQ(CDialog_EntityDesign::AseNodeNameCallback(s, 0, nullptr, nullptr), Res_Ok);
        EXPECT_STREQ(s.Get() ? s.Get() : L"", n.lpOut) << std::wstring(n.lpIn).c_str();
    }
    CSys_String kLong(std::wstring(5000, L'n').c_str());
    CDialog_EntityDesign::AseNodeNameCallback(kLong, 0, nullptr, nullptr);
    EXPECT_EQ(kLong.StrLen(), 2047u);

    logtest::CScratchLog kLog(Scratch(L"names.log").c_str());
    CSys_String kArm(L"\"arm_right_up01\"");
    CDialog_EntityDesign::AseNodeNameCallback(kArm, 0, nullptr, nullptr);
    EXPECT_TRUE(Contains(kLog.Text(), L"ase node: [arm_r_up01]"));
}

// The fixture: one group per object with the twelve lines, times from
// ticks, the range from the last frame, samples and TCB keys alike, and the
// groups the sequencer held before gone.
TEST(EntityImportAnimation, FixtureGroupsLinesAndTimes)
{
    CBooted s;
    CGui_Sequencer* q = Sequencer(s.Get());
    ASSERT_NE(q, nullptr);
    AddGroup(q, L"old_a", {{L"position", Keys({{0, 1, 2, 3, 0}})}});
    AddGroup(q, L"old_b", {});
    Ase kScene;
    LoadArm(kScene);
    ASSERT_EQ(s->GetEntityDesign()->ImportAnimationFromAse(kScene, q, 0), Res_Ok);
    CSys_ChannelSetData* d = q->GetSetData();
    ASSERT_EQ(d->GetNumGroups(), 2u);
    const wchar_t* const kGroups[2] = {L"arm_r_up", L"leg_l_up"};
    for (unsigned long g = 0; g < 2; ++g)
    {
        Group* lpGroup = d->GetGroup(g);
        EXPECT_STREQ(lpGroup->kTitle.Get(), kGroups[g]);
        EXPECT_STREQ(lpGroup->kDescription.Get(), L"Imported mesh animation track.");
        EXPECT_EQ(lpGroup->dwIcon, 11u);
        EXPECT_EQ(lpGroup->dwSkin, 1u);
        EXPECT_EQ(lpGroup->dwType, 0x454E5454u);
        ASSERT_EQ(d->GetNumLines(g), 12u);
        for (unsigned long l = 0; l < 12; ++l)
        {
            EXPECT_STREQ(d->GetLineName(g, l), kImportedLines[l]);
            EXPECT_EQ(d->GetLineControllerType(g, l), 0u);
            EXPECT_EQ(d->GetLine(g, l)->dwSkin, 1u);
            EXPECT_EQ(d->GetNumLineChannelNodes(g, l), 2u) << g << " " << l;
        }
    }
    EXPECT_NEAR(q->GetMaxRange(), 100.0f / 30.0f, 1e-5f);
    // Samples: tick 0 and 4800 (1 s); rotations at 2400 (0.5 s) and 4800.
    EXPECT_FLOAT_EQ(KeyOf(d, 0, 0, 1).fTime, 1.0f);
    EXPECT_FLOAT_EQ(KeyOf(d, 0, 3, 0).fTime, 0.5f);
    EXPECT_TRUE(Near(Scalars(d, 0, 0, 0), 1, 3, 2));
    const Channel::SData k = KeyOf(d, 0, 0, 0);
    EXPECT_EQ(k.fValue[0] + k.fValue[1] + k.fValue[2], 0.0f);
    // Two quarter turns about the scene's z (the engine's y): a half turn.
    EXPECT_TRUE(Near(Scalars(d, 0, 3, 0), 0, 0, -1, 1e-5f));
    EXPECT_TRUE(Near(Scalars(d, 0, 3, 1), -1, 0, 0, 1e-5f));
    EXPECT_TRUE(Near(Scalars(d, 0, 6, 1), 0, 1, 0, 1e-5f));
    EXPECT_TRUE(Near(Scalars(d, 0, 9, 1), 0, 0, -1, 1e-5f));
    // TCB keys of the child: taken like samples.
    EXPECT_TRUE(Near(Scalars(d, 1, 0, 0), 0.1f, 0.3f, 0.2f));
    EXPECT_TRUE(Near(Scalars(d, 1, 3, 1), 0, 0, -1, 1e-5f));
}

TEST(EntityImportAnimation, FlipTurnsOnlyRoots)
{
    CBooted s;
    CGui_Sequencer* q = Sequencer(s.Get());
    const struct
    {
        int bFlip;
        const wchar_t* lpParent;
        float x, y, z, fRight;
    } kCases[] = {{0, nullptr, 1, 3, 2, 1}, {1, nullptr, -1, 3, -2, -1}, {1, L"\"Base\"", 1, 3, 2, 1}};
    for (const auto& c : kCases)
    {
        Ase kScene;
        Ase::CASEGeomObject* o = OneObject(kScene, L"arm", c.lpParent);
        AddPosition(o, 0, CMath_Vector3(100, 200, 300));
        AddRotation(o, 0, CMath_Vector3(0, 0, 1), 0.0f);
        ASSERT_EQ(s->GetEntityDesign()->ImportAnimationFromAse(kScene, q, c.bFlip), Res_Ok);
        CSys_ChannelSetData* d = q->GetSetData();
        EXPECT_TRUE(Near(Scalars(d, 0, 0, 0), c.x, c.y, c.z)) << c.bFlip;
        EXPECT_TRUE(Near(Scalars(d, 0, 3, 0), c.fRight, 0, 0)) << c.bFlip;
        EXPECT_TRUE(Near(Scalars(d, 0, 6, 0), 0, 1, 0)) << c.bFlip;
        EXPECT_TRUE(Near(Scalars(d, 0, 9, 0), 0, 0, c.fRight)) << c.bFlip;
    }
}

// No sequencer, no time base (a refusal that keeps what the sequencer
// held), no objects (the set emptied).
TEST(EntityImportAnimation, RefusalsAndEmptyScenes)
{
    CBooted s;
    CGui_Sequencer* q = Sequencer(s.Get());
    Ase kScene;
    OneObject(kScene, L"arm");
    EXPECT_EQ(s->GetEntityDesign()->ImportAnimationFromAse(kScene, nullptr, 0), Res_Error);

    AddGroup(q, L"kept", {{L"position", Keys({{0, 1, 2, 3, 0}})}});
    logtest::CScratchLog kLog(Scratch(L"no_time.log").c_str());
    // No frame speed, no ticks, and a product that wraps to 0 in 32 bits.
    const unsigned long kRates[3][2] = {{0, 160}, {30, 0}, {2, 0x80000000}};
    for (const auto& r : kRates)
    {
        kScene.Scene.dwFrameSpeed = r[0], kScene.Scene.dwTicksPerFrame = r[1];
        EXPECT_EQ(s->GetEntityDesign()->ImportAnimationFromAse(kScene, q, 0), Res_Error) << r[0] << " " << r[1];
    }
    ASSERT_EQ(q->GetSetData()->GetNumGroups(), 1u);
    EXPECT_STREQ(q->GetSetData()->GetGroupName(0), L"kept");
    EXPECT_TRUE(Contains(kLog.Text(), L"give no time; nothing imported"));

    Ase kEmpty;
    kEmpty.Scene.dwFrameSpeed = 30, kEmpty.Scene.dwTicksPerFrame = 160;
    EXPECT_EQ(s->GetEntityDesign()->ImportAnimationFromAse(kEmpty, q, 0), Res_Ok);
    EXPECT_EQ(q->GetSetData()->GetNumGroups(), 0u);
}

// The batch over a copy of the fixture folder (with a sub-folder): one
// ".animation" beside each scene, keys moved to start at 0, and the
// animation that was there already left byte for byte.
TEST(EntityImportAnimation, BatchConvertsScenesOnly)
{
    CBooted s;
    CGui_Sequencer* q = Sequencer(s.Get());
    const std::wstring kFolder = EmptyFolder(L"batch", L"deeper");
    const std::wstring kSub = kFolder + L"\\deeper";
    ASSERT_TRUE(CopyInto(L"_models\\tests\\batch\\a.ase", kFolder + L"\\a.ase"));
    ASSERT_TRUE(CopyInto(L"_models\\tests\\batch\\b.ase", kFolder + L"\\b.ase"));
    ASSERT_TRUE(CopyInto(L"_models\\tests\\batch\\c.animation", kFolder + L"\\c.animation"));
    ASSERT_TRUE(CopyInto(L"_models\\tests\\arm_anim.ase", kSub + L"\\d.ASE"));
    // A scene under another extension is no scene export of the batch.
    ASSERT_TRUE(CopyInto(L"_models\\tests\\batch\\b.ase", kFolder + L"\\notes.txt"));
    const std::vector<unsigned char> kKept = Bytes(kFolder + L"\\c.animation");
    ASSERT_FALSE(kKept.empty());

    logtest::CScratchLog kLog(Scratch(L"batch.log").c_str());
    EXPECT_EQ(s->GetEntityDesign()->ConvertAseFilesToAnimations((kFolder + L"\\c.animation").c_str(), q), Res_Ok);
    EXPECT_EQ(Bytes(kFolder + L"\\c.animation"), kKept);
    EXPECT_FALSE(Exists(kFolder + L"\\notes.animation"));
    const struct
    {
        const wchar_t* lpFile;
        std::vector<std::wstring> kGroups;
    } kWritten[] = {{L"\\a.animation", {L"door_l"}},
                    {L"\\b.animation", {L"lid", L"lock"}},
                    {L"\\deeper\\d.animation", {L"arm_r_up", L"leg_l_up"}}};
    for (const auto& w : kWritten)
    {
        CSys_ChannelSetData kSet;
        ASSERT_EQ(kSet.LoadFromFile((kFolder + w.lpFile).c_str(), nullptr), Res_Ok);
        std::vector<std::wstring> kGroups;
        for (unsigned long g = 0; g < kSet.GetNumGroups(); ++g)
            kGroups.push_back(kSet.GetGroupName(g));
        EXPECT_EQ(kGroups, w.kGroups);
    }
    // a's keys at ticks 1600 and 3200 start at 0 now; its length is theirs.
    CSys_ChannelSetData kA;
    ASSERT_EQ(kA.LoadFromFile((kFolder + L"\\a.animation").c_str(), nullptr), Res_Ok);
    EXPECT_NEAR(KeyOf(&kA, 0, 0, 0).fTime, 0.0f, 1e-5f);
    EXPECT_NEAR(KeyOf(&kA, 0, 0, 1).fTime, 1.0f / 3.0f, 1e-5f);
    EXPECT_NEAR(KeyOf(&kA, 0, 2, 1).fValue[3], 1.0f, 1e-5f); // scene y is the engine's z
    EXPECT_NEAR(kA.GetLength(), 1.0f / 3.0f, 1e-5f);
    const std::wstring kText = kLog.Text();
    EXPECT_TRUE(Contains(kText, L"Converting ASE Animations"));
    EXPECT_TRUE(Contains(kText, (L"ase file loaded: [" + kFolder + L"\\b.ase]").c_str()));
    EXPECT_TRUE(Contains(kText, (L"...converted animation: [" + kFolder + L"\\b.animation]").c_str()));

    // A path without a folder part converts nothing.
    DeleteFileW((kFolder + L"\\a.animation").c_str());
    EXPECT_EQ(s->GetEntityDesign()->ConvertAseFilesToAnimations(L"a.ase", q), Res_Ok);
    EXPECT_EQ(s->GetEntityDesign()->ConvertAseFilesToAnimations(nullptr, q), Res_Ok);
    EXPECT_FALSE(Exists(kFolder + L"\\a.animation"));
}

TEST(EntityImportAnimation, ForcedKeysOnEmptyVectorLines)
{
    CBooted s;
    CGui_Sequencer* q = Sequencer(s.Get());
    Graph g;
    const unsigned long r = AddNode(g, L"Scene Root");
    const unsigned long e = AddNode(g, L"Entity", r);
    SetText(g, e, L"nodename", L"arm_l_up");
    SetFloat(g, e, L"vs_up_x", 0), SetFloat(g, e, L"vs_up_y", 1), SetFloat(g, e, L"vs_up_z", 0);
    SetFloat(g, e, L"vs_position_x", 4), SetFloat(g, e, L"vs_position_y", 5), SetFloat(g, e, L"vs_position_z", 6);
    const unsigned long o = AddNode(g, L"Entity", r);
    SetText(g, o, L"nodename", L"other");
    ShowGraph(s->GetEntityDesign()->GetNodeWorkspace(), g);

    q->GetSetData()->Destroy();
    AddGroup(q, L"arm_l_up",
             {{L"vs_up", Channel()},
              {L"position", Keys({{0.5f, 9, 9, 9, 0}})},
              {L"vs_up_x", Channel()},
              {L"vs_upper", Channel()}});
    AddGroup(q, L"nobody", {{L"vs_front", Channel()}});
    logtest::CScratchLog kLog(Scratch(L"forced.log").c_str());
    EXPECT_EQ(s->GetEntityDesign()->AddKeysToEmptyLines(L"", q), Res_Ok);
    CSys_ChannelSetData* d = q->GetSetData();
    ASSERT_EQ(d->GetNumLineChannelNodes(0, 0), 1u);
    const Channel::SData k = KeyOf(d, 0, 0, 0);
    EXPECT_EQ(k.fTime, 0.0f);
    EXPECT_TRUE(Near(CMath_Vector3(k.fValue[0], k.fValue[1], k.fValue[2]), 0, 1, 0));
    EXPECT_EQ(k.fValue[3], 0.0f);
    ASSERT_EQ(d->GetNumLineChannelNodes(0, 1), 1u);
    EXPECT_EQ(KeyOf(d, 0, 1, 0).fValue[0], 9.0f);
    EXPECT_EQ(d->GetNumLineChannelNodes(0, 2), 0u);
    EXPECT_EQ(d->GetNumLineChannelNodes(0, 3), 0u);
    EXPECT_EQ(d->GetNumLineChannelNodes(1, 0), 0u);
    EXPECT_TRUE(Contains(kLog.Text(), L"group 0 [arm_l_up] line 1 [position] keys 1"));

    // An empty "position" line takes the node's position.
    d->Destroy();
    AddGroup(q, L"arm_l_up", {{L"position", Channel()}});
    s->GetEntityDesign()->AddKeysToEmptyLines(L"", q);
    EXPECT_TRUE(Near(
        CMath_Vector3(KeyOf(d, 0, 0, 0).fValue[0], KeyOf(d, 0, 0, 0).fValue[1], KeyOf(d, 0, 0, 0).fValue[2]), 4, 5, 6));
    EXPECT_EQ(s->GetEntityDesign()->AddKeysToEmptyLines(L"", nullptr), Res_Error);
}

// The imported fixture saved through the sequencer and played by the
// engine: the entity named like the group is at the keyed positions.
TEST(EntityImportAnimation, SavedFilePlaysInTheEngine)
{
    CBooted s;
    CGui_Sequencer* q = Sequencer(s.Get());
    Ase kScene;
    LoadArm(kScene);
    ASSERT_EQ(s->GetEntityDesign()->ImportAnimationFromAse(kScene, q, 0), Res_Ok);
    const std::wstring kPath = Folder(L"played") + L"\\arm.animation";
    ASSERT_EQ(q->SaveToFile(kPath.c_str()), Res_Ok);
    CPlayed p(kPath);
    ASSERT_TRUE(p.Loaded());
    // Two keys, 1 s apart: the ends are the keys, the middle lies halfway.
    EXPECT_TRUE(Near(p.PositionAt(L"arm_r_up", 0.0f), 1, 3, 2, 1e-4f));
    EXPECT_TRUE(Near(p.PositionAt(L"arm_r_up", 0.5f), 0.5f, 1.5f, 1.0f, 1e-3f));
    EXPECT_TRUE(Near(p.PositionAt(L"arm_r_up", 1.0f), 0, 0, 0, 1e-4f));
    EXPECT_TRUE(Near(p.PositionAt(L"leg_l_up", 1.0f), 1, 3, 2, 1e-4f));
    // The axes come from the six scalar axis lines: a half turn at 1 s.
    p.PositionAt(L"arm_r_up", 1.0f);
    EXPECT_TRUE(Near(p.Entity()->vsLocal.kRight, -1, 0, 0, 1e-4f));
}
