// Mutated .creature files and random graphs: every input builds a template
// through the creature-template manager's reader with no crash or hang
// (bounded time and memory per input, fixed seeds). Seeds are the sample
// creatures of data/, fragments the node and argument names the readers
// know; the random graphs link nodes of those names to missing nodes, to
// nodes of other names and in cycles.
#include "ulmex_kyr_test_creatures.h"

#include "core_test_fuzz.h"
#include "core_test_fuzz_blocktext.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>

namespace
{
// Two runs produce broken input and push it through one routine, Build, which reads a template,
// copies it and uses the copy. The first run alters the bytes of real creature files; the second
// fills the three graphs of a file at random and turns them into text. Each input is made before
// the bounds begin, so only the work of Build is measured. There is nothing to compare the results
// with: an input passes if Build returns within the bounds.
const wchar_t* const kSampleFiles[] = {
    L"spiders\\black_widow\\young_a.creature",
    L"zombie\\fire_zombie.creature",
    L"zombie\\crumbling_zombie.creature",
    L"kolpia\\kolpia.creature",
    L"varr\\varr\\male_a.creature",
};

// The random graphs take their node names from here and the mutator gets them as fragments. A
// longer or shorter list changes what the fixed seeds produce, because the names are picked modulo
// its length.
const wchar_t* const kNodeNames[] = {L"Creature",
                                     L"Name",
                                     L"Ability Scores",
                                     L"Resistances",
                                     L"Additional",
                                     L"Movement",
                                     L"Combat",
                                     L"Item",
                                     L"Render Hair",
                                     L"Render Skin",
                                     L"Creature Morale",
                                     L"Death Visuals",
                                     L"Bestiary Data",
                                     L"Creature Data",
                                     L"Creature Effects",
                                     L"Creature Effect",
                                     L"Creature Attack",
                                     L"Special Attack",
                                     L"Attack Effect",
                                     L"Attack Visuals",
                                     L"Decals",
                                     L"Missile",
                                     L"Explosion",
                                     L"Shockwave",
                                     L"Sound",
                                     L"Sound2",
                                     L"Creature Animations",
                                     L"Movement Animations",
                                     L"Combat Animations",
                                     L"Combat Idle Animations",
                                     L"Interaction Animations",
                                     L"Action Animations",
                                     L"Animation",
                                     L"Load From Creature File",
                                     L"Detachable Part",
                                     L"Melee Death Description",
                                     L"Spell Death Description"};

// Any of these can land on any node, as an integer or as a float, so the readers also meet
// arguments of a type they do not expect.
const wchar_t* const kArgumentNames[] = {L"level",
                                         L"levels_per_diff",
                                         L"type",
                                         L"size",
                                         L"vitality",
                                         L"intelligence",
                                         L"morale",
                                         L"respawn_rate",
                                         L"awareness_radius",
                                         L"radius_min",
                                         L"radius_max",
                                         L"cooldown",
                                         L"cooldown_time",
                                         L"chance",
                                         L"num_waves_min",
                                         L"num_waves_max",
                                         L"life_min",
                                         L"life_max",
                                         L"maneuverability",
                                         L"animation",
                                         L"speed",
                                         L"tag",
                                         L"sound",
                                         L"sound2",
                                         L"file",
                                         L"entity",
                                         L"num_parts_min",
                                         L"num_parts_max",
                                         L"speed_randomness",
                                         L"filename",
                                         L"frequency_min",
                                         L"frequency_max",
                                         L"effect_type",
                                         L"param",
                                         L"damage_type",
                                         L"name",
                                         L"variation"};

std::vector<std::wstring> Fragments()
{
    // Whole lines with their line ends, so that a fragment can open a block or add a link by
    // itself. The numbers are extreme: 4000000000 does not fit a signed 32-bit integer,
    // -2147483648 is the smallest one, and 1e38 is close to the largest float.
    std::vector<std::wstring> k = {
        L"adddesign:\r\n",     L"addlogic:\r\n",     L"addanimtree:\r\n",         L"adddestructiontree:\r\n",
        L"addgraph:\r\n",      L"addnode:\r\n{\r\n", L"addlink: 0 0\r\n",         L"addlink: 4000000000 1\r\n",
        L"addlink: -1 -1\r\n", L"addnodedata:\r\n",  L"addarg:\r\n{\r\n",         L"settype: int\r\n",
        L"settype: float\r\n", L"settype: char\r\n", L"setdata: -2147483648\r\n", L"setdata: 1e38\r\n"};
    // Nodes are named with "name:" and arguments with "setname:", so the two lists need different
    // prefixes.
    for (const wchar_t* lpName : kNodeNames)
        k.push_back(std::wstring(L"name: ") + lpName + L"\r\n");
    for (const wchar_t* lpName : kArgumentNames)
        k.push_back(std::wstring(L"setname: ") + lpName + L"\r\n");
    return k;
}

class CreatureFuzz : public ::testing::Test
{
protected:
    // One template built by the manager's reader from the bytes.
    void Build(const fuzztest::Bytes& kInput)
    {
        CFile_Parser kParser;
        // The size is passed along with the data, because mutated bytes need not end in a
        // terminator.
        kParser.AddMemory(kInput.data(), static_cast<unsigned long>(kInput.size()));
        std::unique_ptr<CDataBase_Creature> lpCreature(new CDataBase_Creature);
        // The result is ignored on purpose: broken input may be refused, but the template must
        // still allow the calls below.
        kManager.InitializeObject(lpCreature.get(), &kParser, 0);
        // Copying walks through the members the reader has filled, so a half-built one can show up
        // here.
        std::unique_ptr<CDataBase_Creature> lpCopy(new CDataBase_Creature(*lpCreature));
        CEngine_AnimationSetRef h;
        // The animation is asked for whether or not the input has one, so the lookup also runs on
        // empty and damaged lists.
        lpCopy->GetAnimation(h, L"attack", nullptr, 9);
        lpCopy->LoadAnimationSounds();
    }

    // Members are destroyed in reverse order, so the file manager outlives the animation system
    // and the template manager declared after it.
    kyrtest::CScopedFileManager kFiles;
    CEngine_Animation_System kAnimations;
    CDataBase_CreatureManager kManager;
};
} // namespace

TEST_F(CreatureFuzz, MutatedSampleFiles)
{
    // Only this test hands the animation system to the manager; the random graphs are read without
    // that call.
    kManager.SetAnimationSystem(&kAnimations);
    std::vector<fuzztest::Bytes> kSeeds;
    for (const wchar_t* lpName : kSampleFiles)
    {
        CFile_Parser kFile;
        std::wstring kPath = std::wstring(L"gamedata\\kyr\\creatures\\level_a\\monsters\\") + lpName;
        // A sample that does not load ends the test, so the run does not go on with fewer seeds
        // than intended.
        ASSERT_EQ(kFile.Load(kPath.c_str(), 0), Res_Ok);
        // The bytes are copied, since kFile is gone at the end of each pass.
        kSeeds.emplace_back(kFile.GetData(), kFile.GetData() + kFile.GetSize());
        // Each sample goes in twice, as loaded and in the form EightBit makes of it, which gives
        // 10 seeds for 5 files.
        kSeeds.push_back(fuzztest::EightBit(kSeeds.back()));
    }
    // The fixed first argument makes input i the same in each run, so a reported index can be
    // replayed.
    fuzztest::CMutator kMutator(6101, kSeeds, fuzztest::BlockFragments(Fragments()));
    fuzztest::CBounds kBounds;
    for (size_t i = 0; i < 400; ++i)
    {
        const fuzztest::Bytes kInput = kMutator.Next();
        kBounds.Begin();
        Build(kInput);
        // The test stops at the first input out of bounds and prints its index.
        ASSERT_TRUE(kBounds.End(i)) << i;
    }
}

TEST_F(CreatureFuzz, RandomGraphsWithLoopsAndDanglingLinks)
{
    std::mt19937 kRandom(6102);
    fuzztest::CBounds kBounds;
    for (size_t i = 0; i < 300; ++i)
    {
        kyrtest::CCreatureFile k;
        // The three trees draw from the same names, so design nodes also turn up among the
        // animations and in the destruction tree.
        for (kyrtest::CCreatureGraph* g : {&k.kDesign, &k.kAnimations, &k.kDestruction})
        {
            // Gives 1 to 24 nodes. There must be at least one, because the links below are taken
            // modulo this count.
            unsigned long dwNodes = 1 + kRandom() % 24;
            for (unsigned long n = 0; n < dwNodes; ++n)
            {
                unsigned long dwNode = g->Node(kNodeNames[kRandom() % (sizeof(kNodeNames) / sizeof(kNodeNames[0]))]);
                for (int a = 0; a < 3; ++a)
                {
                    const wchar_t* lpArg =
                        kArgumentNames[kRandom() % (sizeof(kArgumentNames) / sizeof(kArgumentNames[0]))];
                    // Half of the arguments are integers over the full 32 bits, negative ones
                    // included; the others are whole floats from -1000 to 999. The same name may
                    // be drawn twice for one node.
                    if (kRandom() % 2)
                        g->Int(dwNode, lpArg, static_cast<int>(kRandom()));
                    else
                        g->Float(dwNode, lpArg, static_cast<float>(static_cast<int>(kRandom() % 2000) - 1000));
                }
            }
            // Three links for each node make loops and links to the node itself likely. The source
            // exists, but the target can lie up to three past the last node: with 10 nodes it runs
            // from 0 to 12, and 10 to 12 are missing.
            for (unsigned long n = 0; n < dwNodes * 3; ++n)
                // Targets past the graph become empty links when it loads.
                g->Link(kRandom() % dwNodes, kRandom() % 14, kRandom() % (dwNodes + 3));
        }
        kBounds.Begin();
        // The graphs are written out as text and parsed again, so they take the same way as a
        // creature file from disk.
        Build(fuzztest::Wide(k.Text()));
        ASSERT_TRUE(kBounds.End(i)) << i;
    }
}
