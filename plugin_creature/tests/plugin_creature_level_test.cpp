// The preview level: scheduled sounds (chances, delays, volume), the kept
// animation time, entity graphs that build or fail, and "Generate Bones" on
// the preview entity.
#include "plugin_creature_test_support.h"

#include "core_test_log.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

using namespace creaturetest;

namespace
{
// A graph of a scene root and n named entities below it.
void EntityGraph(Graph& g, int n, int bRoot)
{
    // With bRoot 0 the graph holds entities alone, the shape the failing build further down needs.
    // The root goes in before the entities, so it takes index 0.
    if (bRoot)
        g.Add()->GetName()->Write(L"%s", L"Scene Root");
    for (int i = 0; i < n; ++i)
    {
        CPluginSystem::GraphNode* e = g.Add();
        e->GetName()->Write(L"%s", L"Entity");
        // All entities get the same link, so with a root they hang side by side below it and do
        // not form a chain.
        e->AddLink(0, 0, 0);
        // The longest name is "bone_" plus ten digits, 15 characters and the terminator, so 32
        // leaves room; _snwprintf would not terminate a text that filled the buffer.
        wchar_t sz[32];
        _snwprintf(sz, 32, L"bone_%d", i);
        if (CSys_Argument* a = e->GetDataByName(L"nodename", 1))
            a->SetString(sz);
    }
}

// Callback for Parse: lpUser must point at an unsigned long, which grows by one for a Code_Entity
// call and stays as it is for other codes.
Result CountEntity(DWORD dwCode, CEngine_EntityManager::CEM_EntityNode*, void* lpUser)
{
    *static_cast<unsigned long*>(lpUser) += dwCode == CEngine_EntityManager::Code_Entity ? 1 : 0;
    return Res_Ok;
}

// Parse is called on lpRoot and on its lpNext siblings, all adding to the same counter. A null
// root gives 0, since the loop never starts.
unsigned long CountEntities(CLevel::EntityNode* lpRoot)
{
    unsigned long n = 0;
    for (CLevel::EntityNode* p = lpRoot; p; p = p->lpNext)
        p->Parse(&CountEntity, &n);
    return n;
}
} // namespace

TEST(CreatureLevel, ChancesOneAlwaysZeroNeverOverAThousandSeeds)
{
    CBooted s;
    ASSERT_EQ(s->LoadCreatureFile(SampleCreature, 0), Res_Ok);
    CDataBase_Creature::CSound* lpRecord = s->GetCurrentAnimationSound();
    ASSERT_NE(lpRecord, nullptr) << "idle has a sound record";
    ASSERT_NE(lpRecord->kSound.GetSound(), nullptr) << "the first sound is loaded";
    CLevel* l = s->GetLevel();
    unsigned long dwFirst = 0, dwSecond = 0;
    for (unsigned int seed = 1; seed <= 1000; ++seed)
    {
        // A fixed seed per round makes the random draws repeatable, so a failing seed fails again
        // on the next run.
        std::srand(seed);
        // Taken anew each round, so entries left from the load or from earlier seeds are not
        // counted again. This relies on new entries going to the end of the list.
        const unsigned long n0 = l->GetNumScheduledSounds();
        l->ScheduleSound();
        for (unsigned long i = n0; i < l->GetNumScheduledSounds(); ++i)
        {
            dwFirst += l->GetScheduledSound(i)->lpSound == &lpRecord->kSound;
            dwSecond += l->GetScheduledSound(i)->lpSound == &lpRecord->kSound2;
        }
        // Keeps the list short over the thousand rounds. It has to come after the counting,
        // because MoveTime removes entries and so changes the indices.
        if (l->GetNumScheduledSounds() > 100)
            l->MoveTime(CMath_Vector3(0.0f, 0.0f, 0.0f), 1.0f);
    }
    EXPECT_EQ(dwFirst, 1000u) << "chance 1";
    EXPECT_EQ(dwSecond, 0u) << "chance 0";
}

TEST(CreatureLevel, AnUnloadedSoundIsNeverScheduled)
{
    CBooted s;
    // The creature without an audio system: its sounds have no buffers.
    s->GetCreature()->SetAudioSystem(nullptr);
    // The audio system must be gone before this load, since the load is what would give the sounds
    // their buffers.
    ASSERT_EQ(s->LoadCreatureFile(SampleCreature, 0), Res_Ok);
    CLevel* l = s->GetLevel();
    for (unsigned int seed = 1; seed <= 50; ++seed)
    {
        std::srand(seed);
        l->ScheduleSound();
    }
    // An absolute count with no starting value taken off, so the load itself may not have
    // scheduled anything either.
    EXPECT_EQ(l->GetNumScheduledSounds(), 0u);
}

TEST(CreatureLevel, DelaysCountDownAndDueEntriesPlayTogether)
{
    CBooted s;
    ASSERT_EQ(s->LoadCreatureFile(SampleCreature, 0), Res_Ok);
    CLevel* l = s->GetLevel();
    CAudio_Sound* lpSound = &s->GetCurrentAnimationSound()->kSound;
    const CMath_Vector3 o(0.0f, 0.0f, 0.0f);
    l->MoveTime(o, 100.0f); // what UpdateCreature scheduled
    ASSERT_EQ(l->GetNumScheduledSounds(), 0u);
    l->AddScheduledSound(lpSound, 0.0f, o);
    l->MoveTime(o, 0.016f);
    EXPECT_EQ(l->GetNumScheduledSounds(), 0u) << "delay 0 plays on the next tick";
    l->AddScheduledSound(lpSound, 0.5f, o);
    int iStep = 0;
    // The limit of 100 ends the loop, and fails the count below, if the entry never comes due.
    while (l->GetNumScheduledSounds() > 0 && iStep < 100)
    {
        l->MoveTime(o, 0.016f);
        ++iStep;
    }
    // 0.5 / 0.016 is 31.25: after 31 steps 0.004 is still left, and the 32nd step uses it up.
    EXPECT_EQ(iStep, 32) << "delay 0.5 in steps of 0.016";
    // Against a step of 0.016, the delays 0.01, 0 and 0.016 are due, so a delay equal to the step
    // counts as due; the entry of 1.0 has 0.984 left and stays. The null sound must leave the list
    // without being played.
    l->AddScheduledSound(lpSound, 0.01f, o);
    l->AddScheduledSound(nullptr, 0.0f, o);
    l->AddScheduledSound(lpSound, 0.016f, o);
    l->AddScheduledSound(lpSound, 1.0f, o);
    l->MoveTime(o, 0.016f);
    EXPECT_EQ(l->GetNumScheduledSounds(), 1u) << "the three due entries, the soundless one too";
}

TEST(CreatureLevel, VolumeByDistance)
{
    // Full volume up to 15, silence from 80, a straight line between: 47.5 gives (80 - 47.5) / 65
    // = 0.5.
    const struct
    {
        float d, v;
    } kCases[] = {{0.0f, 1.0f}, {15.0f, 1.0f}, {47.5f, 0.5f}, {80.0f, 0.0f}, {200.0f, 0.0f}};
    for (const auto& c : kCases)
        EXPECT_NEAR(CLevel::GetVolume(c.d), c.v, 1e-6f) << c.d;
    CBooted s;
    ASSERT_EQ(s->LoadCreatureFile(SampleCreature, 0), Res_Ok);
    CLevel* l = s->GetLevel();
    CAudio_Sound* lpSound = &s->GetCurrentAnimationSound()->kSound;
    // The entry lies 47.5 from the listener position given to MoveTime, so the halfway case above
    // must arrive at the sound itself.
    l->AddScheduledSound(lpSound, 0.0f, CMath_Vector3(0.0f, 0.0f, 47.5f));
    l->MoveTime(CMath_Vector3(0.0f, 0.0f, 0.0f), 0.016f);
    EXPECT_NEAR(lpSound->GetVolume(), 0.5f, 0.02f);
}

TEST(CreatureLevel, AnimationTimeIsKeptAcrossSetAnimation)
{
    CBooted s;
    ASSERT_EQ(s->LoadCreatureFile(SampleCreature, 0), Res_Ok);
    CLevel* l = s->GetLevel();
    // 0.375 is exact in binary and is not the start of the animation, so a reset to 0 would show.
    l->GetAnimationInstance()->SetAnimationTime(0.375f);
    CEngine_AnimationSetRef hIdle;
    ASSERT_EQ(s->GetCreature()->GetAnimation(hIdle, L"idle"), Res_Ok);
    EXPECT_EQ(l->SetAnimation(hIdle, 1), Res_Ok);
    EXPECT_FLOAT_EQ(l->GetAnimationInstance()->GetAnimationTime(), 0.375f);
    // The preview has a single entity to offer, so an unknown name and a null one both give it.
    EXPECT_EQ(l->GetEntityByID(L"anything"), l->GetEntity());
    EXPECT_EQ(l->GetEntityByID(nullptr), l->GetEntity());
}

TEST(CreatureLevel, EntityGraphsRepairBuildAndFail)
{
    CBooted s;
    CLevel* l = s->GetLevel();
    // The named kinds get an empty "nodename"; others do not.
    {
        Graph g;
        g.Add()->GetName()->Write(L"%s", L"Scene Root");
        const wchar_t* const kKinds[] = {L"Entity", L"Entity, Angular", L"Mesh", L"Sound", L"Light", L"Effect",
                                         L"Lens Flare", L"Color"};
        for (const wchar_t* k : kKinds)
            g.Add()->GetName()->Write(L"%s", k);
        // Called for what it does to the graph's arguments; the result is not checked, as these
        // nodes are not linked to the root.
        l->CreateFromMemory(&g);
        for (unsigned long i = 1; i < g.GetNumItems(); ++i)
        {
            CSys_Argument* a = g.GetNode(i)->GetDataByName(L"nodename", 0);
            // Index 0 is the root, so kKinds[i - 1] belongs to node i: 1 to 7 are the kinds that
            // get the argument, 8 is "Color".
            if (i < 8)
            {
                ASSERT_NE(a, nullptr) << i;
                EXPECT_STREQ(a->GetString(), L"") << i;
            }
            else
                EXPECT_EQ(a, nullptr) << "a colour node keeps its arguments";
        }
    }
    // Pool counts: a rebuild frees the old tree after the new one exists, a
    // failed build frees it too.
    auto Free = [&]() { return l->GetEntityManager()->GetIndustry()->kEntities.GetNumFree(); };
    Graph kGood;
    EntityGraph(kGood, 3, 1);
    ASSERT_EQ(l->CreateFromMemory(&kGood), Res_Ok); // the pool has grown
    // Empties the level but keeps the grown pool, so the count taken next is a baseline. Growth
    // during the measured build would upset the subtraction below.
    l->Destroy();
    const unsigned long dwFreeBefore = Free();
    ASSERT_EQ(l->CreateFromMemory(&kGood), Res_Ok);
    ASSERT_NE(l->GetEntity(), nullptr);
    const unsigned long dwUsed = CountEntities(l->GetEntity());
    EXPECT_GE(dwUsed, 3u);
    const unsigned long dwFreeBuilt = Free();
    EXPECT_EQ(dwFreeBefore - dwFreeBuilt, dwUsed);
    // Old and new tree exist together for a moment here, so the pool must hold both without
    // growing for the free count to match.
    ASSERT_EQ(l->CreateFromMemory(&kGood), Res_Ok);
    EXPECT_EQ(Free(), dwFreeBuilt) << "the old tree went back after the new one was built";
    // A graph without a scene root: logged, no entity, and later calls work.
    Graph kBad;
    EntityGraph(kBad, 2, 0);
    logtest::CScratchLog kLog(L"tests\\creature_editor\\level_log.txt");
    EXPECT_EQ(l->CreateFromMemory(&kBad), Res_Error);
    EXPECT_EQ(l->GetEntity(), nullptr) << "the old entity goes when the build fails";
    EXPECT_EQ(Free(), dwFreeBefore) << "and its nodes are back in the pool";
    EXPECT_NE(kLog.Text().find(L"failed to create graphed entity"), std::wstring::npos);
    ASSERT_EQ(l->CreateFromMemory(&kGood), Res_Ok);
    EXPECT_EQ(CountEntities(l->GetEntity()), dwUsed);
    s.Frame();
}

TEST(CreatureLevel, GenerateBonesPlacesSixToAColumn)
{
    CBooted s;
    ASSERT_EQ(s->LoadCreatureFile(SampleCreature, 0), Res_Ok);
    CGui_NodeWorkspace* w = s->GetWorkspace(CPluginSystem::Page_DestructionTree);
    // New parts are appended to the graph, so this count is the index of the first one.
    const unsigned long dwBefore = w->GetGraph()->GetNumItems();
    Graph g;
    EntityGraph(g, 7, 1);
    // Must follow the load, to replace the sample's entity: AddDetachableParts works from the
    // entity the level holds now.
    ASSERT_EQ(s->GetLevel()->CreateFromMemory(&g), Res_Ok);
    ASSERT_EQ(s->AddDetachableParts(), Res_Ok);
    // Window positions: six rows 100 apart from y 20, then part index 6 starts again at y 20, 260
    // further right at x 280.
    const int kX[] = {20, 20, 20, 20, 20, 20, 280}, kY[] = {20, 120, 220, 320, 420, 520, 20};
    unsigned long dwFound = 0;
    for (unsigned long i = dwBefore; i < w->GetGraph()->GetNumItems(); ++i)
    {
        CPluginSystem::GraphNode* n = w->GetGraph()->GetNode(i);
        ASSERT_STREQ(n->GetName()->Get(), L"Detachable Part");
        const std::wstring kName = n->GetDataByName(L"entity", 0)->GetString();
        if (kName.compare(0, 5, L"bone_") != 0)
            continue;
        // Stops the test before dwFound could index past the seven positions.
        ASSERT_LT(dwFound, 7u);
        const POINT p = w->GetNodePosition(i);
        // The expected place goes through the workspace's own view conversion; the tolerance of 1
        // covers the whole-number coordinates of POINT.
        const CMath_Vector2 v =
            w->WindowToLogical(static_cast<float>(kX[dwFound]), static_cast<float>(kY[dwFound]), 0.0f);
        EXPECT_NEAR(p.x, v.x, 1.0f) << kName.c_str();
        EXPECT_NEAR(p.y, v.y, 1.0f) << kName.c_str();
        EXPECT_EQ(n->GetDataByName(L"type", 0)->GetInt(), 0);
        ++dwFound;
    }
    EXPECT_EQ(dwFound, 7u);
}

// The sample's own entity holds seven named entity nodes (the body and six
// parts): one detachable part for each, the seventh heading a second column.
TEST(CreatureLevel, GenerateBonesOnTheSampleMakesAPartPerNamedEntity)
{
    CBooted s;
    ASSERT_EQ(s->LoadCreatureFile(SampleCreature, 0), Res_Ok);
    CGui_NodeWorkspace* w = s->GetWorkspace(CPluginSystem::Page_DestructionTree);
    const unsigned long dwBefore = w->GetGraph()->GetNumItems();
    ASSERT_EQ(s->AddDetachableParts(), Res_Ok);
    std::vector<std::wstring> kNames;
    for (unsigned long i = dwBefore; i < w->GetGraph()->GetNumItems(); ++i)
        kNames.push_back(w->GetGraph()->GetNode(i)->GetDataByName(L"entity", 0)->GetString());
    // Sorted because the test checks which entities got a part, not the order they were visited
    // in.
    std::sort(kNames.begin(), kNames.end());
    const std::vector<std::wstring> kExpected = {L"arm_l", L"arm_r", L"body", L"head", L"leg_l", L"leg_r", L"tail"};
    EXPECT_EQ(kNames, kExpected);
    // Fatal on a mismatch, because the index dwBefore + 6 below needs all seven parts to exist.
    ASSERT_EQ(w->GetGraph()->GetNumItems(), dwBefore + 7);
    const POINT p = w->GetNodePosition(dwBefore + 6);
    const CMath_Vector2 v = w->WindowToLogical(280.0f, 20.0f, 0.0f);
    EXPECT_NEAR(p.x, v.x, 1.0f);
    EXPECT_NEAR(p.y, v.y, 1.0f);
}
