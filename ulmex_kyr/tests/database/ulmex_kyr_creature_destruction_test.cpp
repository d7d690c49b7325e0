// The destruction tree of creature templates: the entity graph through the
// file manager, detachable parts by their links, and the death-scatter
// descriptions with their clamps.
#include "ulmex_kyr_test_creatures.h"
#include "ulmex_kyr_test_world.h"

#include "core_system_init.h"
#include "core_templates_resourcekinds.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>

using kyrtest::CCreatureFile;
using kyrtest::CCreatureGraph;

namespace
{
// Loads creature templates whose destruction graph is built in memory and checks what they keep:
// the entity graph, the detachable parts and the two death descriptions. The entity comes first:
// if its file cannot be had, the parts and descriptions after it are not read and the tree reports
// an error. Entities are requested through the file manager of the fixture, which also caches
// them, so the tests can ask it for the same file and look at the count. Where a result code
// matters, CreateDestructionTree is called directly on a loaded template.
typedef std::unique_ptr<CDataBase_Creature> CreaturePtr;
typedef CDataBase_Creature::SCreatureDestructionData SData;

// GoogleTest builds a new fixture object for each test, so no test finds entities in the cache
// that another one has loaded.
class CreatureDestruction : public ::testing::Test
{
protected:
    CreaturePtr Load(const CCreatureFile& k) { return CreaturePtr(kyrtest::LoadCreature(k)); }
    kyrtest::CScopedFileManager kFiles;
};
} // namespace

TEST_F(CreatureDestruction, TheEntityIsLoadedAndStaysCached)
{
    CCreatureFile k;
    unsigned long c = k.kDestruction.Node(L"Creature");
    k.kDestruction.Text(c, L"entity", L"entities\\prop.entity");
    CreaturePtr lpCreature = Load(k);
    EXPECT_GT(lpCreature->GetEntityGraph().GetNumItems(), 0u);
    TResourceManager<CFile_Parser>::THandleR h;
    ASSERT_EQ(kFiles.kFiles.CreateResource(h, L"entities\\prop.entity", 0, 3), Res_Ok);
    // A count of 2 and not 3 means that the template kept no handle of its own after it had read
    // the graph.
    EXPECT_EQ(h.GetHandle()->GetRefCount(), 2u); // the cache's count and ours
    // The cached parser is rewound for the next reader.
    EXPECT_EQ(h->GetOffset(), 0u);
    // A second template reads the same graph from the cache.
    CreaturePtr lpSecond = Load(k);
    // The second load would find no nodes if the first had left the cached parser at its end.
    EXPECT_EQ(lpSecond->GetEntityGraph().GetNumItems(), lpCreature->GetEntityGraph().GetNumItems());
    EXPECT_EQ(h.GetHandle()->GetRefCount(), 2u);
}

TEST_F(CreatureDestruction, DetachablePartsOnePerLinkToTheCreature)
{
    CCreatureFile k;
    CCreatureGraph& g = k.kDestruction;
    unsigned long c = g.Node(L"Creature");
    unsigned long p = g.Node(L"Detachable Part"), q = g.Node(L"Detachable Part"), o = g.Node(L"Detachable Part");
    unsigned long x = g.Node(L"Creature"); // a second "Creature" node is not the one
    // Both links of p lead to the first "Creature" node, so this one node gives two equal parts, 0
    // and 1. Here the links run from the part to the creature, not the other way as in the design
    // tree.
    g.Text(p, L"entity", L"entities\\part.entity").Int(p, L"type", 2).Link(p, 0, c).Link(p, 1, c);
    g.Text(q, L"entity", L"entities\\gem.entity").Int(q, L"type", 5).Link(q, 3, c).Link(q, 0, x);
    g.Text(o, L"entity", L"entities\\other.entity").Link(o, 0, x);
    CreaturePtr lpCreature = Load(k);
    // p gives two parts and q one, since its link 0 leads to the second "Creature" node. o is
    // linked only to that node and gives none.
    ASSERT_EQ(lpCreature->GetNumDetachableParts(), 3u);
    EXPECT_STREQ(lpCreature->GetDetachablePart(0)->kEntityFile.Get(), L"entities\\part.entity");
    EXPECT_EQ(lpCreature->GetDetachablePart(1)->iType, 2);
    EXPECT_STREQ(lpCreature->GetDetachablePart(2)->kEntityFile.Get(), L"entities\\gem.entity");
    EXPECT_EQ(lpCreature->GetDetachablePart(2)->iType, 5);
    // A random part: one draw modulo the count.
    for (unsigned int dwSeed : {1u, 6u, 99u})
    {
        std::srand(dwSeed);
        CSys_String kFile;
        int iType = -1;
        ASSERT_EQ(lpCreature->GetRandomDetachablePart(kFile, iType), Res_Ok);
        // The cast comes before the modulo, so the pick is an unsigned index of 0 to 2.
        unsigned long dwPick = static_cast<unsigned long>(kyrtest::CRandReplay(dwSeed).Next()) % 3;
        EXPECT_STREQ(kFile.Get(), lpCreature->GetDetachablePart(dwPick)->kEntityFile.Get());
        EXPECT_EQ(iType, lpCreature->GetDetachablePart(dwPick)->iType);
    }
    // Destroy empties the parts.
    lpCreature->Destroy();
    // Without parts the call fails and must leave both output arguments as they were; these start
    // values make a stray write visible.
    CSys_String kFile(L"kept");
    int iType = 7;
    EXPECT_EQ(lpCreature->GetRandomDetachablePart(kFile, iType), Res_Error);
    EXPECT_STREQ(kFile.Get(), L"kept");
    EXPECT_EQ(iType, 7);
}

TEST_F(CreatureDestruction, AMissingEntityFileGivesAnErrorAndNoParts)
{
    CCreatureFile k;
    CCreatureGraph& g = k.kDestruction;
    unsigned long c = g.Node(L"Creature");
    g.Text(c, L"entity", L"entities\\no_such.entity");
    unsigned long p = g.Node(L"Detachable Part");
    g.Link(p, 0, c);
    // The 7 must not arrive: the failed entity request ends the reading before this node, and
    // iPartsMin stays at 1.
    unsigned long m = g.Node(L"Melee Death Description");
    g.Int(m, L"num_parts_min", 7);
    CreaturePtr lpCreature = Load(k);
    EXPECT_EQ(lpCreature->GetNumDetachableParts(), 0u);
    EXPECT_EQ(lpCreature->GetCreatureMeleeDestructionData().iPartsMin, 1);
    EXPECT_EQ(lpCreature->CreateDestructionTree(k.kDestruction.kGraph), Res_Error);
    // Without a file manager the request fails too; without an entity no
    // request is made.
    FileManager = nullptr;
    EXPECT_EQ(lpCreature->CreateDestructionTree(k.kDestruction.kGraph), Res_Error);
    CCreatureFile kPlain;
    unsigned long c2 = kPlain.kDestruction.Node(L"Creature");
    kPlain.kDestruction.Link(kPlain.kDestruction.Node(L"Detachable Part"), 0, c2);
    // FileManager is still null here, so success shows that a creature without an entity asks for
    // no file.
    EXPECT_EQ(lpCreature->CreateDestructionTree(kPlain.kDestruction.kGraph), Res_Ok);
    EXPECT_EQ(lpCreature->GetNumDetachableParts(), 1u);
    CCreatureGraph kEmpty;
    // A graph without a "Creature" node is an error too, even though nothing was requested.
    EXPECT_EQ(lpCreature->CreateDestructionTree(kEmpty.kGraph), Res_Error);
}

TEST_F(CreatureDestruction, DeathDescriptionClamps)
{
    struct SCase
    {
        const char* lpWhat;
        std::function<void(CCreatureGraph&, unsigned long)> fnSet;
        SData kExpected;
    };
    // Takes the seven values in the order of the arguments: parts, time to expire and speed, with
    // the randomness before the speed limits.
    auto Data = [](int a, int b, float c, float d, float e, float f, float g) {
        SData k;
        k.iPartsMin = a;
        k.iPartsMax = b;
        k.fTimeToExpireMin = c;
        k.fTimeToExpireMax = d;
        k.fSpeedRandomness = e;
        k.fSpeedMin = f;
        k.fSpeedMax = g;
        return k;
    };
    // A description node that is present but empty gives one part and zeros, not the defaults of a
    // missing node, which are checked at the end of the loop.
    const SCase kCases[] = {
        {"no arguments", [](CCreatureGraph&, unsigned long) {}, Data(1, 1, 0, 0, 0, 0, 0)},
        {"plain values",
         [](CCreatureGraph& g, unsigned long n) {
             g.Int(n, L"num_parts_min", 2).Int(n, L"num_parts_max", 4).Float(n, L"time_to_expire_min", 6);
             g.Float(n, L"time_to_expire_max", 9).Float(n, L"speed_randomness", 0.5f).Float(n, L"speed_min", 3);
             g.Float(n, L"speed_max", 8);
         },
         Data(2, 4, 6, 9, 0.5f, 3, 8)},
        {"below the lower bounds",
         [](CCreatureGraph& g, unsigned long n) {
             // The part counts are raised to 1; the times, the randomness and the speeds are
             // raised to 0.
             g.Int(n, L"num_parts_min", -4).Int(n, L"num_parts_max", 0).Float(n, L"time_to_expire_min", -1);
             g.Float(n, L"time_to_expire_max", -2).Float(n, L"speed_randomness", -3).Float(n, L"speed_min", -5);
             g.Float(n, L"speed_max", -6);
         },
         Data(1, 1, 0, 0, 0, 0, 0)},
        {"maxima below the minima",
         [](CCreatureGraph& g, unsigned long n) {
             // A maximum below its minimum is raised to it: parts 3 to 5, time 2 to 7, speed 1 to
             // 9. The randomness has no partner and is limited to 1.
             g.Int(n, L"num_parts_min", 5).Int(n, L"num_parts_max", 3).Float(n, L"time_to_expire_min", 7);
             g.Float(n, L"time_to_expire_max", 2).Float(n, L"speed_randomness", 4).Float(n, L"speed_min", 9);
             g.Float(n, L"speed_max", 1);
         },
         Data(5, 5, 7, 7, 1, 9, 9)},
    };
    for (const SCase& kCase : kCases)
    {
        SCOPED_TRACE(kCase.lpWhat);
        // Both descriptions go through the same table, so a clamp that is missing in one of them
        // fails here.
        for (const wchar_t* lpNode : {L"Melee Death Description", L"Spell Death Description"})
        {
            CCreatureFile k;
            k.kDestruction.Node(L"Creature");
            unsigned long n = k.kDestruction.Node(lpNode);
            kCase.fnSet(k.kDestruction, n);
            unsigned long dwLater = k.kDestruction.Node(lpNode); // only the first counts
            k.kDestruction.Int(dwLater, L"num_parts_min", 50);
            CreaturePtr lpCreature = Load(k);
            // The first letter is enough to tell the two node names apart.
            bool bMelee = lpNode[0] == L'M';
            const SData& a =
                bMelee ? lpCreature->GetCreatureMeleeDestructionData() : lpCreature->GetCreatureSpellDestructionData();
            const SData& kOther =
                bMelee ? lpCreature->GetCreatureSpellDestructionData() : lpCreature->GetCreatureMeleeDestructionData();
            const SData& e = kCase.kExpected;
            EXPECT_EQ(a.iPartsMin, e.iPartsMin);
            EXPECT_EQ(a.iPartsMax, e.iPartsMax);
            EXPECT_EQ(a.fTimeToExpireMin, e.fTimeToExpireMin);
            EXPECT_EQ(a.fTimeToExpireMax, e.fTimeToExpireMax);
            EXPECT_EQ(a.fSpeedRandomness, e.fSpeedRandomness);
            EXPECT_EQ(a.fSpeedMin, e.fSpeedMin);
            EXPECT_EQ(a.fSpeedMax, e.fSpeedMax);
            // The other description keeps its defaults.
            EXPECT_EQ(kOther.iPartsMin, 1);
            // From here on come the values of a description whose node is missing, which also
            // shows that the two descriptions do not write into each other.
            EXPECT_EQ(kOther.iPartsMax, 1);
            EXPECT_EQ(kOther.fTimeToExpireMin, 10.0f);
            EXPECT_EQ(kOther.fTimeToExpireMax, 10.0f);
            EXPECT_FLOAT_EQ(kOther.fSpeedRandomness, 0.8f);
            EXPECT_EQ(kOther.fSpeedMin, 5.0f);
            EXPECT_EQ(kOther.fSpeedMax, 10.0f);
        }
    }
}
