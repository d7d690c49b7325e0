// The level.ai file: the order Save writes, round trips of the sample and
// of fixtures, the reader's limits (20 neighbours, indices past the nodes,
// missing lists) and the emitter block with its flags, path, locations and
// on-damage records.
#include "ulmex_kyr_aisystem.h"

#include "core_test_blocktext.h"
#include "ulmex_kyr_test_navigation.h"
#include "ulmex_kyr_test_records.h"
#include "ulmex_kyr_test_terrain.h"

#include <gtest/gtest.h>

#include <algorithm>

using kyrtest::Lines;

namespace
{
typedef CKyr_CreatureEmitter::SOnDamage SOnDamage;

Lines Stripped(const Lines& kLines) { return blocktext::Stripped(kLines); }

// Fills every part that Save writes, mostly with values that differ from each other, so a swapped,
// dropped or reordered field shows up in the saved text. SaveWritesThePartsInOrder spells out the
// resulting lines and CopiesOwnTheirRecords copies the result, so a value changed here must be
// changed there too.
CKyr_CreatureEmitter FullEmitter()
{
    CKyr_CreatureEmitter k;
    k.dwAIGroup = 3;
    // A turned frame rather than the default one. Save puts the position first and then the three
    // axes in the order given here: 10.5 2 -4, then 0 0 1, 0 1 0 and -1 0 0.
    k.kVectorSpace = CMath_VectorSpace(CMath_Vector3(0, 0, 1), CMath_Vector3(0, 1, 0), CMath_Vector3(-1, 0, 0),
                                       CMath_Vector3(10.5f, 2, -4));
    k.kCreatureFile = L"gamedata\\kyr\\creatures\\level_a\\wolf.creature";
    k.kScript = L"scripts\\kyr\\wolf.script";
    k.SetName(L"wolf pack");
    // The order of these flags has no effect on the file: Save writes hidden_on_minimap, then
    // unique, then static.
    k.dwFlags = CKyr_CreatureEmitter::Flag_Unique | CKyr_CreatureEmitter::Flag_Static |
                CKyr_CreatureEmitter::Flag_HiddenOnMinimap;
    k.iMaximum = 4;
    // Must not be zero: the tests show that Save leaves the kills out by finding no line with 9
    // and reading back 0.
    k.dwKills = 9;
    *k.kPath.Add() = CMath_Vector3(1, 2, 3);
    *k.kPath.Add() = CMath_Vector3(4, 5, 6);
    *k.kLocations.Add() = CMath_Vector3(7, 8, 9);
    // One record for each action number from 0 to 3, so every action word is written once. Health
    // runs 10, 20, 30, 40 and the parameter equals the action.
    for (unsigned long a = 0; a < 4; ++a)
    {
        SOnDamage* r = k.kOnDamage.Add();
        r->iHealth = 10 * static_cast<int>(a + 1);
        r->dwAction = a;
        r->iParameter = static_cast<int>(a);
        r->kEntity = L"entities\\fx\\smoke.entity";
        r->kAnimation = L"puff";
        r->kObject = L"gamedata\\kyr\\creatures\\level_a\\rat.creature";
    }
    return k;
}

// Checks one coordinate of the position, the front axis and each path node, enough to tell the
// distinct values of FullEmitter apart.
void ExpectSameEmitter(const CKyr_CreatureEmitter& a, const CKyr_CreatureEmitter& b)
{
    EXPECT_EQ(a.dwAIGroup, b.dwAIGroup);
    EXPECT_EQ(a.kVectorSpace.kPosition.x, b.kVectorSpace.kPosition.x);
    EXPECT_EQ(a.kVectorSpace.kFront.x, b.kVectorSpace.kFront.x);
    EXPECT_TRUE(a.kCreatureFile.Compare(b.kCreatureFile));
    EXPECT_TRUE(a.kScript.Compare(b.kScript));
    EXPECT_STREQ(a.szName, b.szName);
    EXPECT_EQ(a.dwFlags, b.dwFlags);
    EXPECT_EQ(a.iMaximum, b.iMaximum);
    // ASSERT, because the loop below indexes b by the count of a. A failure returns from this
    // helper only; the calling test goes on.
    ASSERT_EQ(a.kPath.GetNumItems(), b.kPath.GetNumItems());
    for (unsigned long i = 0; i < a.kPath.GetNumItems(); ++i)
        EXPECT_EQ(a.kPath[i]->z, b.kPath[i]->z);
    ASSERT_EQ(a.kLocations.GetNumItems(), b.kLocations.GetNumItems());
    ASSERT_EQ(a.kOnDamage.GetNumItems(), b.kOnDamage.GetNumItems());
    for (unsigned long i = 0; i < a.kOnDamage.GetNumItems(); ++i)
    {
        EXPECT_EQ(a.kOnDamage[i]->iHealth, b.kOnDamage[i]->iHealth);
        EXPECT_EQ(a.kOnDamage[i]->dwAction, b.kOnDamage[i]->dwAction);
        EXPECT_EQ(a.kOnDamage[i]->iParameter, b.kOnDamage[i]->iParameter);
        EXPECT_TRUE(a.kOnDamage[i]->kObject.Compare(b.kOnDamage[i]->kObject));
    }
}

// The blocks are out of order on purpose: the emitter comes first, and a neighbour list stands
// before any node and names node 1. Lists belong to nodes by position, so the first list is node
// 0's and the second is node 1's, which names node 0 twice. Block and entry share the word
// addedge; only the entry carries a number.
std::wstring Fixture()
{
    return L"{\n"
           L"addcreatureemitter:\n{\nsetname: first\n}\n"
           L"addedge:\n{\naddedge: 1\n}\n"
           L"addnode:\n{\naddposition: 1 2 3\naddflags: 7\n}\n"
           L"addnode:\n{\naddposition: 4 5 6\n}\n"
           L"addedge:\n{\naddedge: 0\naddedge: 0\n}\n"
           L"}\n";
}
} // namespace

TEST(NavigationFile, SaveWritesNodesThenListsThenEmitters)
{
    CKyr_AISystem kSystem;
    ASSERT_EQ(kyrtest::LoadText(kSystem, Fixture()), Res_Ok);
    ASSERT_EQ(kSystem.GetNumVertices(), 2u);
    ASSERT_EQ(kSystem.GetNumEdges(), 2u);
    ASSERT_EQ(kSystem.GetNumEmitters(), 1u);
    EXPECT_EQ(kSystem.GetVertexPosition(1).z, 6.0f);
    const Lines kLines = Stripped(kyrtest::SavedLines(kSystem));
    // Fifteen lines are the opening brace, two nodes of five lines each and node 0's list of four.
    // Node 1 has no flags in the fixture and is saved with 0.
    const Lines kStart(kLines.begin(), kLines.begin() + 15);
    EXPECT_EQ(kStart, (Lines{L"{", L"addnode:", L"{", L"addposition: 1.000000 2.000000 3.000000", L"addflags: 7", L"}",
                             L"addnode:", L"{", L"addposition: 4.000000 5.000000 6.000000", L"addflags: 0", L"}",
                             L"addedge:", L"{", L"addedge: 1", L"}"}))
        << kyrtest::Joined(kLines);
    EXPECT_EQ(kLines[15], L"addedge:");
    EXPECT_EQ(kLines[17], L"addedge: 0");
    EXPECT_EQ(kLines[18], L"addedge: 0");
    EXPECT_EQ(kLines[20], L"addcreatureemitter:");

    CKyr_AISystem kAgain;
    const Lines kFirst = kyrtest::RoundTrip(kSystem, kAgain);
    EXPECT_EQ(kyrtest::SavedLines(kAgain), kFirst);
}

TEST(NavigationFile, TheReaderKeepsItsArraysWhole)
{
    // 22 neighbours: the first 20 are kept. Index 9 and -1 are no nodes.
    std::wstring kText = L"{\naddnode:\n{\n}\naddnode:\n{\n}\naddnode:\n{\n}\naddedge:\n{\n";
    for (int i = 0; i < 22; ++i)
        kText += i == 3 ? L"addedge: 9\n" : i == 4 ? L"addedge: -1\n" : i == 5 ? L"addedge:\n" : L"addedge: 1\n";
    kText += L"}\n}\n";
    CKyr_AISystem kSystem;
    // Created before the load, so that the messages the load writes are caught.
    blocktext::LogCapture kLog;
    kyrtest::LoadText(kSystem, kText);
    // Three nodes came with one list, so two empty ones are added: the graph keeps one list per
    // node.
    EXPECT_EQ(kSystem.GetNumEdges(), 3u) << "missing lists are added";
    EXPECT_TRUE(kLog.Has(L"2 neighbours that are no nodes"));
    EXPECT_TRUE(kLog.Has(L"2 nodes have no neighbour list"));
    const Lines kLines = Stripped(kyrtest::SavedLines(kSystem));
    size_t dwEdges = 0;
    // Only entries count: the block keyword has no number and so never equals this text.
    for (const std::wstring& k : kLines)
        dwEdges += k == L"addedge: 1";
    EXPECT_EQ(dwEdges, 18u) << "20 read (the line without a number is not one), 2 of them dropped";
    KyrPathHandle kPath;
    EXPECT_EQ(kSystem.FindPath(kPath, 0, 1, 0), Res_Ok);
    EXPECT_NE(kSystem.FindPath(kPath, 1, 0, 0), Res_Ok) << "a padded list is empty";

    // Load replaces the graph and the emitters.
    kyrtest::LoadText(kSystem, Fixture());
    // Appending to the earlier graph would give 5 nodes instead of 2.
    EXPECT_EQ(kSystem.GetNumVertices(), 2u);
    EXPECT_EQ(kSystem.GetNumEmitters(), 1u);
}

TEST(NavigationFile, TheSampleLevelRoundTrips)
{
    const std::wstring kPath = terraintest::LevelFile(terraintest::SmallLevel, L"level.ai");
    CKyr_AISystem kSystem;
    ASSERT_EQ(kSystem.LoadFromFile(kPath.c_str(), nullptr), Res_Ok) << "run the build (target sample_level)";
    EXPECT_GT(kSystem.GetNumVertices(), 50u);
    EXPECT_EQ(kSystem.GetNumEdges(), kSystem.GetNumVertices());
    EXPECT_GE(kSystem.GetNumEmitters(), 5u);
    // The sample is as the saver writes it.
    CFile_Parser kFile;
    // Both sides are compared without Stripped, unlike the line checks in the other tests.
    ASSERT_EQ(kFile.Load(kPath.c_str(), 0), Res_Ok);
    EXPECT_EQ(kyrtest::SavedLines(kSystem), kyrtest::SplitLines(kFile));
    // It holds an isolated node and one with 20 neighbours, and each node
    // reaches its neighbours' lists back.
    unsigned long dwIsolated = 0, dwFull = 0;
    CKyr_AISystem kAgain;
    kyrtest::RoundTrip(kSystem, kAgain);
    EXPECT_EQ(kAgain.GetNumVertices(), kSystem.GetNumVertices());
    // Taken before the counting loop below, which adds edges to kSystem and so changes what it
    // would save.
    const Lines kLines = Stripped(kyrtest::SavedLines(kSystem));
    // An empty list is its keyword, an opening brace and a closing brace in a row, so the line two
    // further on decides. Writing the bound as i + 2 avoids the unsigned wrap that size() - 2
    // would give on a very short text.
    for (size_t i = 0; i + 2 < kLines.size(); ++i)
        if (kLines[i] == L"addedge:" && kLines[i + 2] == L"}")
            ++dwIsolated;
    // Counts neighbours without a getter: AddEdge accepts duplicates and refuses the 21st entry. A
    // node with 18 neighbours takes two more, and one that takes none was already full. Every list
    // is full afterwards, so kSystem is no use for path checks from here on.
    for (unsigned long i = 0; i < kSystem.GetNumVertices(); ++i)
    {
        int iCount = 0;
        while (kSystem.AddEdge(i, 0) == Res_Ok)
            ++iCount; // fills the list: the room left tells its count
        dwFull += iCount == 0;
    }
    EXPECT_GE(dwIsolated, 1u);
    EXPECT_GE(dwFull, 1u);
}

TEST(EmitterFile, SaveWritesThePartsInOrder)
{
    CKyr_CreatureEmitter k = FullEmitter();
    const Lines kLines = Stripped(kyrtest::SavedLines(k));
    // Ends with the first damage record; the other three differ from it in health, action and
    // param, and only their action words are looked for below.
    const Lines kExpected = {
        L"{",
        L"setaigroup: 3",
        L"addvs: 10.500000 2.000000 -4.000000 0.000000 0.000000 1.000000 0.000000 1.000000 0.000000 -1.000000 "
        L"0.000000 0.000000",
        L"setcreature: gamedata\\kyr\\creatures\\level_a\\wolf.creature",
        L"setscript: scripts\\kyr\\wolf.script",
        L"setname: wolf pack",
        L"flag: hidden_on_minimap",
        L"flag: unique",
        L"flag: static",
        L"max_creatures_spawned: 4",
        L"addpath:",
        L"{",
        L"addnode:",
        L"{",
        L"addposition: 1.000000 2.000000 3.000000",
        L"addflags: 0",
        L"}",
        L"addnode:",
        L"{",
        L"addposition: 4.000000 5.000000 6.000000",
        L"addflags: 0",
        L"}",
        L"}",
        L"addlocation: 7.000000 8.000000 9.000000",
        L"addondamage:",
        L"{",
        L"health: 10",
        L"action: random_teleport",
        L"param: 0",
        L"entity: entities\\fx\\smoke.entity",
        L"animation: puff",
        L"object: gamedata\\kyr\\creatures\\level_a\\rat.creature",
        L"}",
    };
    // The range taken below needs at least this many lines, and three more records must follow it.
    ASSERT_GT(kLines.size(), kExpected.size());
    EXPECT_EQ(Lines(kLines.begin(), kLines.begin() + kExpected.size()), kExpected) << kyrtest::Joined(kLines);
    for (const wchar_t* kAction :
         {L"action: location_teleport", L"action: spawn_creature", L"action: spawn_creature_on_any_damage"})
        EXPECT_NE(std::find(kLines.begin(), kLines.end(), std::wstring(kAction)), kLines.end());
    EXPECT_EQ(std::find(kLines.begin(), kLines.end(), L"total_creatures_spawned: 9"), kLines.end())
        << "the kills are never written";

    // An unset maximum and an action out of range write no line.
    CKyr_CreatureEmitter kPlain;
    // The known actions are 0 to 3, so 7 has no word to write.
    kPlain.kOnDamage.Add()->dwAction = 7;
    const Lines kPlainLines = Stripped(kyrtest::SavedLines(kPlain));
    for (const std::wstring& k : kPlainLines)
    {
        // find gives 0 only when the line begins with the text, so a line without it passes too.
        // This k is the line and hides the emitter k until the loop ends.
        EXPECT_NE(k.find(L"max_creatures_spawned"), 0u);
        EXPECT_NE(k.find(L"action:"), 0u);
        EXPECT_NE(k, L"addpath:");
    }

    CKyr_CreatureEmitter kAgain;
    kyrtest::RoundTrip(k, kAgain);
    ExpectSameEmitter(k, kAgain);
    EXPECT_EQ(kAgain.dwKills, 0u) << "not written, so not read back";
}

TEST(EmitterFile, ReaderCases)
{
    // Longer than the name can hold: the last case expects 127 characters and an end that wcslen
    // can find.
    const std::wstring kLong(200, L'n');
    // A named string, so that the pointer c_str() puts in the table stays valid while the cases
    // run.
    const std::wstring kLongText = L"{\nsetname: " + kLong + L"\n}\n";
    kyrtest::SReaderCase<CKyr_CreatureEmitter> kCases[] = {
        {"flags add up; unknown words are ignored",
         L"{\nflag: unique\nflag: bogus\nflag: script_spawn\nflag: attack_hidden\n}\n",
         [](const CKyr_CreatureEmitter& k) { EXPECT_EQ(k.dwFlags, 2u | 4u | 8u); }},
        {"kills are read", L"{\ntotal_creatures_spawned: 12\nmax_creatures_spawned: 3\nsetaigroup: 7\n}\n",
         [](const CKyr_CreatureEmitter& k) {
             // The reader accepts the kills although Save never writes them.
             EXPECT_EQ(k.dwKills, 12u);
             EXPECT_EQ(k.iMaximum, 3);
             EXPECT_EQ(k.dwAIGroup, 7u);
         }},
        {"missing numbers keep the defaults", L"{\naddvs: 1 2 3\naddlocation: 5\nsetaigroup: x\n}\n",
         [](const CKyr_CreatureEmitter& k) {
             // addvs has 3 of its 12 numbers here, and none is taken: x stays 0 instead of
             // becoming 1.
             EXPECT_EQ(k.kVectorSpace.kPosition.x, 0.0f);
             EXPECT_EQ(k.kVectorSpace.kRight.x, 1.0f);
             // An incomplete location still adds an entry, but its x stays 0 instead of taking the
             // 5.
             ASSERT_EQ(k.kLocations.GetNumItems(), 1u);
             EXPECT_EQ(k.kLocations[0]->x, 0.0f);
             EXPECT_EQ(k.dwAIGroup, 0xFFFFFFFFu);
         }},
        {"Load empties the path, locations and records first", L"{\naddlocation: 1 1 1\n}\n",
         [](const CKyr_CreatureEmitter& k) {
             // The setup function passed to RunReaderCases adds a path node and a record; both
             // must be gone, though this text names neither.
             EXPECT_EQ(k.kPath.GetNumItems(), 0u);
             EXPECT_EQ(k.kLocations.GetNumItems(), 1u);
             EXPECT_EQ(k.kOnDamage.GetNumItems(), 0u);
         }},
        {"path nodes ignore their flags",
         L"{\naddpath:\n{\naddnode:\n{\naddflags: 5\naddposition: 1 2 3\n}\naddnode:\n{\n}\n}\nsetname: after\n}\n",
         [](const CKyr_CreatureEmitter& k) {
             // A count of 3 would mean that the node from the setup was still there.
             ASSERT_EQ(k.kPath.GetNumItems(), 2u);
             EXPECT_EQ(k.kPath[0]->z, 3.0f);
             EXPECT_EQ(k.kPath[1]->z, 0.0f);
             // The name follows the nested blocks, so it is read only if their braces were matched
             // correctly.
             EXPECT_STREQ(k.szName, L"after");
         }},
        {"every action word, keys in any order; an unknown word keeps 0",
         L"{\naddondamage:\n{\nparam: 2\naction: location_teleport\nhealth: 50\n}\n"
         L"addondamage:\n{\naction: spawn_creature\n}\naddondamage:\n{\naction: spawn_creature_on_any_damage\n}\n"
         L"addondamage:\n{\naction: random_teleport\n}\naddondamage:\n{\naction: dance\nobject: a b\n}\n}\n",
         [](const CKyr_CreatureEmitter& k) {
             ASSERT_EQ(k.kOnDamage.GetNumItems(), 5u);
             EXPECT_EQ(k.kOnDamage[0]->dwAction, 1u);
             EXPECT_EQ(k.kOnDamage[0]->iHealth, 50);
             EXPECT_EQ(k.kOnDamage[0]->iParameter, 2);
             EXPECT_EQ(k.kOnDamage[1]->dwAction, 2u);
             EXPECT_EQ(k.kOnDamage[2]->dwAction, 3u);
             EXPECT_EQ(k.kOnDamage[3]->dwAction, 0u);
             // An unknown word leaves 0, the same number that random_teleport has.
             EXPECT_EQ(k.kOnDamage[4]->dwAction, 0u);
             // The value runs on past the space.
             EXPECT_TRUE(k.kOnDamage[4]->kObject.Compare(L"a b"));
         }},
        {"a 200-character name keeps 127", kLongText.c_str(),
         [](const CKyr_CreatureEmitter& k) { EXPECT_EQ(wcslen(k.szName), 127u); }},
    };
    // The plus turns the lambda, which captures nothing, into a plain function pointer. It fills
    // each emitter with old data that a load has to clear.
    kyrtest::RunReaderCases(
        kCases, +[](CKyr_CreatureEmitter& k) {
            *k.kPath.Add() = CMath_Vector3(9, 9, 9);
            k.kOnDamage.Add();
        });
}

TEST(EmitterFile, CopiesOwnTheirRecords)
{
    CKyr_CreatureEmitter* lpFirst = new CKyr_CreatureEmitter(FullEmitter());
    CKyr_CreatureEmitter kCopy(*lpFirst);
    // The source is destroyed before the copy is read, so a copy that only shared the record
    // pointers would now point at freed memory.
    delete lpFirst;
    ASSERT_EQ(kCopy.kOnDamage.GetNumItems(), 4u);
    EXPECT_EQ(kCopy.kOnDamage[3]->dwAction, 3u);
    // FullEmitter never sets this, so the copy shows the constructor's default.
    EXPECT_EQ(kCopy.fReserved, 10.0f);
    CKyr_CreatureEmitter kNew;
    EXPECT_EQ(kNew.fLastKillTime, -1000000.0f);
    // -1 stands for an unset maximum, for which Save writes no line.
    EXPECT_EQ(kNew.iMaximum, -1);
}
