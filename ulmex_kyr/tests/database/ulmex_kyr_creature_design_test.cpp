// The design tree of creature templates: the statistics read from the
// "Creature" node's links, appearance, spawning, effects, and the values
// derived from level and abilities with the draws replayed.
#include "ulmex_kyr_test_creatures.h"
#include "ulmex_kyr_test_world.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

using kyrtest::CCreatureFile;
using kyrtest::CRandReplay;

namespace
{
// Builds small creature files in memory, loads each into a template and compares the statistics,
// flags, effects and copies that come out. A test fills the design graph node by node and then
// calls Load, so the graph must be complete before that call. Values with a random part are
// checked by seeding std::srand, loading, and drawing again from a CRandReplay of the same seed.
// This works only while the test draws in the loader's order: experience, attack, defence, with
// the experience draw left out at level 0 or below.
typedef std::unique_ptr<CDataBase_Creature> CreaturePtr;

// The raw pointer from the helper goes straight into a unique_ptr, so the template is deleted even
// when an ASSERT leaves the test early.
CreaturePtr Load(const CCreatureFile& kFile) { return CreaturePtr(kyrtest::LoadCreature(kFile)); }

// "Creature" and "Name" with an "Additional" node of the given level.
CCreatureFile AtLevel(int iLevel, int iSize = 0)
{
    CCreatureFile k;
    // Nodes are numbered in the order they are added: "Creature" is 0, "Name" 1 and "Additional"
    // 2. Later tests write 0 and 2 as plain numbers, so another node added before "Additional"
    // would misdirect their links and arguments.
    unsigned long c = k.NamedCreature(L"creatures\\test");
    unsigned long a = k.kDesign.Node(L"Additional");
    // Link 3 of "Creature" is where "Additional" is looked for. The other tests use link 0 for
    // "Name", 1 for "Ability Scores", 2 for "Resistances", 4 for "Movement" and 5 for "Combat".
    k.kDesign.Int(a, L"level", iLevel).Int(a, L"size", iSize).Link(c, 3, a);
    return k;
}

// The new node is linked to nothing. Nodes such as "Creature Data" or "Creature Effects" are found
// by name and need no link, while "Ability Scores" must still be linked by the caller.
unsigned long AddNode(CCreatureFile& k, const wchar_t* lpName) { return k.kDesign.Node(lpName); }
} // namespace

TEST(CreatureDesign, CreatureAndNameOnlyGiveTheDefaultsOfLevelOne)
{
    CCreatureFile kFile;
    kFile.NamedCreature(L"creatures\\level_a\\kolpia");
    for (unsigned int dwSeed : {1u, 77u, 4096u})
    {
        std::srand(dwSeed);
        CreaturePtr lpCreature = Load(kFile);
        CRandReplay kRand(dwSeed);
        // The initialisers of one declaration run from left to right, so the three draws come in
        // the loader's order. The attack base at level 1 is 8 * 1 + 48 = 56.
        int iExperience = 30 + kRand.NextBelow(3), iAttack = 56 + kRand.NextBelow(8),
            iDefense = 39 + kRand.NextBelow(5);
        const CDataBase_CreatureData& k = lpCreature->GetCreatureData();
        EXPECT_STREQ(k.szName, L"creatures\\level_a\\kolpia");
        EXPECT_EQ(k.iLevel, 1);
        EXPECT_EQ(k.iHealthMax, 24);
        EXPECT_EQ(k.iHealth, 24);
        EXPECT_EQ(k.iManaMax, 24);
        EXPECT_EQ(k.iMana, 24);
        EXPECT_EQ(k.iMinDamage, 6);
        EXPECT_EQ(k.iMaxDamage, 7);
        EXPECT_EQ(k.iArmor, 1);
        EXPECT_EQ(k.iExperienceWhenKilled, iExperience) << dwSeed;
        EXPECT_EQ(k.iAttack, iAttack) << dwSeed;
        EXPECT_EQ(k.iDefense, iDefense) << dwSeed;
        EXPECT_EQ(k.fScale, 1.0f);
        // These are the defaults when there is no "Creature Data" node at all: two spawn bits set,
        // radii 15 and 10. A node that is present but empty gives 0 and 0.01 instead.
        EXPECT_EQ(lpCreature->GetSpawnFlags(), 3u);
        EXPECT_EQ(lpCreature->GetTreasureTable(), -1);
        EXPECT_EQ(lpCreature->GetAIType(), -1);
        EXPECT_EQ(lpCreature->GetRespawnRate(), 60000u); // AI group -1 is not 0
        EXPECT_EQ(lpCreature->GetAwarenessRadius(), 15.0f);
        EXPECT_EQ(lpCreature->GetActivationRadius(), 10.0f);
        EXPECT_EQ(lpCreature->DoesUseItemModifiers(), 1);
        EXPECT_EQ(lpCreature->DoesBleed(), 1);
        EXPECT_EQ(lpCreature->GetNumAttacks(), 0u);
        EXPECT_EQ(lpCreature->GetHasEffect(), 0);
    }
}

TEST(CreatureDesign, ExperienceRangesBySizeClass)
{
    // (size class, lo, hi) at level 3; classes above 4 and below 0 count as 0.
    const int kCases[][3] = {{0, 90, 99},   {1, 102, 111}, {2, 114, 126}, {3, 129, 138},
                             {4, 141, 150}, {5, 90, 99},   {-1, 90, 99}};
    for (const auto& c : kCases)
    {
        // Seeding again for each case makes experience the first draw after the seed, which is the
        // one the fresh replay returns.
        std::srand(9);
        CreaturePtr lpCreature = Load(AtLevel(3, c[0]));
        CRandReplay kRand(9);
        // The bound of the draw is hi minus lo: 12 for class 2, but 9 for the other rows of the
        // table.
        EXPECT_EQ(lpCreature->GetCreatureData().iExperienceWhenKilled, c[1] + kRand.NextBelow(c[2] - c[1]))
            << "size " << c[0];
    }
}

TEST(CreatureDesign, DerivedValuesFollowTheDivisionsInOrder)
{
    // Level 7: damage (69 / 5) * 120 / 100 = 15 and (97 / 5) * 120 / 100 = 22;
    // armour (83 / 5) * 120 / 100 = 19, * 30 / 100 = 5.
    std::srand(3);
    CreaturePtr lpCreature = Load(AtLevel(7));
    const CDataBase_CreatureData& k = lpCreature->GetCreatureData();
    // Each division drops its remainder before the next step. 69 / 5 is 13 and 13 * 120 / 100 is
    // 15, whereas multiplying first would give 69 * 120 / 500 = 16. In the same way the maximum is
    // 19 * 120 / 100 = 22 and not 23.
    EXPECT_EQ(k.iMinDamage, 15);
    EXPECT_EQ(k.iMaxDamage, 22);
    EXPECT_EQ(k.iArmor, 5);
    // Fits 20 plus 4 per level, as do the 24 of level 1 and the 32 of level 3.
    EXPECT_EQ(k.iHealthMax, 48);
    CRandReplay kRand(3);
    kRand.Next(); // experience
    // The attack draw must come before the defence draw. The attack base is 56 + 48 = 104; the
    // defence figures are 728 / 10 = 72 and 784 / 10 = 78, both rounded down.
    EXPECT_EQ(k.iAttack, 8 * 7 + 48 + kRand.NextBelow(8));
    EXPECT_EQ(k.iDefense, 72 + kRand.NextBelow(78 - 72)); // (13 * 56 / 10, 14 * 56 / 10)
}

TEST(CreatureDesign, LevelZeroOrBelowGetsNoExperienceAndNoDraw)
{
    // The level is not raised to 1 for the attack score: its base is 48 at level 0 and -24 + 48 =
    // 24 at level -3.
    for (int iLevel : {0, -3})
    {
        std::srand(21);
        CreaturePtr lpCreature = Load(AtLevel(iLevel));
        CRandReplay kRand(21);
        EXPECT_EQ(lpCreature->GetCreatureData().iExperienceWhenKilled, 0);
        // The attack score takes the first draw.
        EXPECT_EQ(lpCreature->GetCreatureData().iAttack, 8 * iLevel + 48 + kRand.NextBelow(8)) << iLevel;
    }
}

TEST(CreatureDesign, VitalityAndIntelligenceAboveTenAddPerLevel)
{
    // (vitality, intelligence, maximum health, maximum mana) at level 3.
    const int kCases[][4] = {{10, 10, 32, 32}, {4, 4, 32, 32}, {11, 12, 35, 38}, {20, 0, 62, 32}};
    for (const auto& c : kCases)
    {
        CCreatureFile k = AtLevel(3);
        unsigned long a = AddNode(k, L"Ability Scores");
        // Node 0 is "Creature", and its link 1 takes the ability scores. Without this link the
        // scores would not be found through the creature.
        k.kDesign.Int(a, L"vitality", c[0]).Int(a, L"intelligence", c[1]).Int(a, L"strength", 17).Link(0, 1, a);
        CreaturePtr lpCreature = Load(k);
        // Each point above ten adds the level once: vitality 11 gives 32 + 3 * 1 = 35 and vitality
        // 20 gives 32 + 3 * 10 = 62. Scores below ten take nothing away, so 4 still gives 32. Mana
        // follows intelligence in the same way.
        EXPECT_EQ(lpCreature->GetCreatureData().iHealthMax, c[2]) << c[0];
        EXPECT_EQ(lpCreature->GetCreatureData().iManaMax, c[3]) << c[1];
        EXPECT_EQ(lpCreature->GetCreatureData().iStrength, 17);
    }
}

TEST(CreatureDesign, LinksOfTheCreatureNode)
{
    CCreatureFile k = AtLevel(2);
    unsigned long r = AddNode(k, L"Resistances");
    const wchar_t* kNames[] = {L"frost", L"fire", L"electric", L"acid", L"poison", L"disease", L"magic"};
    // The values run from -5 to 55 and are all different, so two swapped resistances would show,
    // and so would a negative one raised to 0. The order of kNames is the order of iResistances.
    for (int i = 0; i < 7; ++i)
        k.kDesign.Int(r, kNames[i], 10 * i - 5);
    k.kDesign.Link(0, 2, r);
    unsigned long m = AddNode(k, L"Movement"), b = AddNode(k, L"Combat");
    k.kDesign.Float(m, L"movementspeed", 4.5f).Float(b, L"attack_speed", 1.25f).Link(0, 4, m).Link(0, 5, b);
    unsigned long a = 2; // the "Additional" node of AtLevel
    k.kDesign.Int(a, L"race", 2).Int(a, L"gender", 1).Int(a, L"head", 3).Int(a, L"hair", 4);
    k.kDesign.Int(a, L"treasuretable", 12).Int(a, L"ai_group", 0).Int(a, L"type", 6);
    CreaturePtr lpCreature = Load(k);
    const CDataBase_CreatureData& d = lpCreature->GetCreatureData();
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(d.iResistances[i], 10 * i - 5);
    EXPECT_EQ(d.fMovementSpeed, 4.5f);
    EXPECT_EQ(d.fAttackSpeed, 1.25f);
    EXPECT_EQ(d.cRace, 2);
    EXPECT_EQ(d.cGender, 1);
    EXPECT_EQ(d.iHead, 3);
    EXPECT_EQ(d.iHair, 4);
    // The argument "type" ends up in iFamily, while GetAIType returns "ai_group". The different
    // values 6 and 0 keep the two apart.
    EXPECT_EQ(d.iFamily, 6);
    EXPECT_EQ(lpCreature->GetTreasureTable(), 12);
    EXPECT_EQ(lpCreature->GetAIType(), 0);
    EXPECT_EQ(lpCreature->GetRespawnRate(), 0u); // AI group 0
}

TEST(CreatureDesign, LinksToNodesOfAnotherNameAreIgnored)
{
    CCreatureFile k;
    unsigned long c = k.kDesign.Node(L"Creature");
    // The trailing blank is deliberate: the node sits on the right link, but its name is not
    // exactly "Name", so its text must not be taken.
    unsigned long n = k.kDesign.Node(L"Name ");
    k.kDesign.Text(n, L"name", L"wrong").Link(c, 0, n);
    unsigned long a = k.kDesign.Node(L"Movement"); // on the link of "Ability Scores"
    // Vitality 40 would add 30 at level 1 if this node were read, so a maximum health of 24 shows
    // that it was passed over.
    k.kDesign.Int(a, L"vitality", 40).Link(c, 1, a);
    CreaturePtr lpCreature = Load(k);
    EXPECT_STREQ(lpCreature->GetCreatureData().szName, L"-"); // the record's default
    EXPECT_EQ(lpCreature->GetCreatureData().iHealthMax, 24);
}

TEST(CreatureDesign, WithoutACreatureNodeTheTemplateKeepsWhatDestroyLeft)
{
    CCreatureFile k;
    unsigned long n = k.kDesign.Node(L"Name");
    k.kDesign.Text(n, L"name", L"nobody");
    // This node would give one effect if a "Creature" node stood beside it; without one the reader
    // stops before it gets to the effects.
    unsigned long e = k.kDesign.Node(L"Creature Effects");
    k.kDesign.Text(e, L"effect_name", L"aura");
    CreaturePtr lpCreature = Load(k);
    EXPECT_STREQ(lpCreature->GetCreatureData().szName, L"-"); // the record's default
    EXPECT_EQ(lpCreature->GetNumEffects(), 0u);
    EXPECT_EQ(lpCreature->GetHasEffect(), 0);
    // Load returns only the template, so the reader is called directly here to see its result.
    EXPECT_EQ(lpCreature->CreateDesignTree(k.kDesign.kGraph), Res_Error);
    // The AI table comes whatever the design tree holds.
    EXPECT_EQ(lpCreature->GetConditionTable().kConditions.GetNumItems(), 14u);
}

TEST(CreatureDesign, ColoursMoraleAndDeathVisuals)
{
    CCreatureFile k;
    k.NamedCreature(L"x");
    unsigned long h = AddNode(k, L"Render Hair"), s = AddNode(k, L"Render Skin");
    // A channel is limited to 0..255 and divided by 255: 51 gives 0.2, and 300 counts as 255 and
    // gives 1.0. No alpha is given, and it comes out as 1.0.
    k.kDesign.Int(h, L"r", 255).Int(h, L"g", 51).Int(h, L"b", 300);
    // The same limits at the lower end: -4 counts as 0, and 102 / 255 is 0.4.
    k.kDesign.Int(s, L"r", -4).Int(s, L"g", 0).Int(s, L"b", 102);
    unsigned long m = AddNode(k, L"Creature Morale");
    k.kDesign.Int(m, L"morale", -1); // taken as unsigned: limited to 100
    unsigned long d = AddNode(k, L"Death Visuals");
    k.kDesign.Text(d, L"entity", L"entities\\gem.entity").Text(d, L"entity_animation", L"animations\\prop.animation");
    k.kDesign.Float(d, L"creation_delay", 0.5f).Float(d, L"life", 2.0f).Float(d, L"camera_shake", 0.25f);
    unsigned long b = AddNode(k, L"Bestiary Data");
    k.kDesign.Text(b, L"image_file", L"img.dds").Text(b, L"description_file", L"desc");
    CreaturePtr lpCreature = Load(k);
    const CDataBase_CreatureData& c = lpCreature->GetCreatureData();
    EXPECT_FLOAT_EQ(c.kHairColor.r, 1.0f);
    EXPECT_FLOAT_EQ(c.kHairColor.g, 0.2f);
    EXPECT_FLOAT_EQ(c.kHairColor.b, 1.0f);
    EXPECT_FLOAT_EQ(c.kHairColor.a, 1.0f);
    // The colour of "Render Skin" is kept in kHeadColor.
    EXPECT_FLOAT_EQ(c.kHeadColor.r, 0.0f);
    EXPECT_FLOAT_EQ(c.kHeadColor.b, 0.4f);
    EXPECT_EQ(c.cMorale, 100);
    CDataBase_Creature::CDeathVisuals& v = lpCreature->GetDeathVisuals();
    EXPECT_STREQ(v.szEntityFile, L"entities\\gem.entity");
    EXPECT_STREQ(v.szEntityAnimation, L"animations\\prop.animation");
    EXPECT_EQ(v.fCreationDelay, 0.5f);
    EXPECT_EQ(v.fLife, 2.0f);
    EXPECT_EQ(v.fCameraShake, 0.25f);
    EXPECT_STREQ(lpCreature->GetImageFile().Get(), L"img.dds");
    EXPECT_STREQ(lpCreature->GetDescriptionFile().Get(), L"desc");
}

TEST(CreatureDesign, CreatureDataFlagsRadiiRespawnAndSize)
{
    // One row of the table: fnSet fills the "Creature Data" node before the load and fnCheck
    // inspects the result. Both are plain function pointers, so the lambdas of the table must not
    // capture anything.
    struct SCase
    {
        const char* lpWhat;
        void (*fnSet)(kyrtest::CCreatureGraph&, unsigned long);
        void (*fnCheck)(const CDataBase_Creature&);
    };
    const SCase kCases[] = {
        {"no flags: spawn flags 0, radii at least 0.01", [](kyrtest::CCreatureGraph&, unsigned long) {},
         [](const CDataBase_Creature& c) {
             // An empty node is not the same as no node: the flags drop from 3 to 0 and the radii
             // from 15 and 10 to the lower limit of 0.01.
             EXPECT_EQ(c.GetSpawnFlags(), 0u);
             EXPECT_FLOAT_EQ(c.GetAwarenessRadius(), 0.01f);
             EXPECT_FLOAT_EQ(c.GetActivationRadius(), 0.01f);
             // The argument is limited to 3600 and multiplied by 5000, so 12 gives 60000 and 4000
             // gives 3600 * 5000 = 18000000. As an unsigned number -1 is far above the limit and
             // gives the same maximum.
             EXPECT_EQ(c.GetRespawnRate(), 0u);
             // An absent size leaves the scale at 1.0, while a size that is present is clamped to
             // 0.2..5.3; 0 therefore gives 0.2 and not the default.
             EXPECT_EQ(c.GetCreatureData().fScale, 1.0f);
             EXPECT_EQ(c.DoesUseItemModifiers(), 1);
             EXPECT_EQ(c.DoesBleed(), 1);
         }},
        {"every flag",
         [](kyrtest::CCreatureGraph& g, unsigned long n) {
             // Five flags, one bit each, add up to 1 + 2 + 4 + 8 + 16 = 31.
             for (const wchar_t* f : {L"spawn_during_day", L"spawn_during_night", L"not_visible_on_minimap",
                                      L"indestructible", L"invisible"})
                 g.Bool(n, f, 1);
         },
         [](const CDataBase_Creature& c) { EXPECT_EQ(c.GetSpawnFlags(), 31u); }},
        {"night and invisible, one as an integer",
         [](kyrtest::CCreatureGraph& g, unsigned long n) {
             // An integer argument sets a flag as well as a boolean does, and a flag that is
             // present with 0 leaves its bit clear. The two that are set make 16 + 2 = 18.
             g.Bool(n, L"spawn_during_night", 1).Int(n, L"invisible", 1).Bool(n, L"indestructible", 0);
         },
         [](const CDataBase_Creature& c) { EXPECT_EQ(c.GetSpawnFlags(), 18u); }},
        {"radii clamped to 100",
         [](kyrtest::CCreatureGraph& g, unsigned long n) {
             g.Float(n, L"awareness_radius", 250.0f).Float(n, L"activation_radius", 42.5f);
         },
         [](const CDataBase_Creature& c) {
             EXPECT_EQ(c.GetAwarenessRadius(), 100.0f);
             EXPECT_EQ(c.GetActivationRadius(), 42.5f);
         }},
        {"respawn 4000 is limited to 3600",
         [](kyrtest::CCreatureGraph& g, unsigned long n) { g.Int(n, L"respawn_rate", 4000); },
         [](const CDataBase_Creature& c) { EXPECT_EQ(c.GetRespawnRate(), 18000000u); }},
        {"respawn -1 is taken as unsigned",
         [](kyrtest::CCreatureGraph& g, unsigned long n) { g.Int(n, L"respawn_rate", -1); },
         [](const CDataBase_Creature& c) { EXPECT_EQ(c.GetRespawnRate(), 18000000u); }},
        {"respawn 12", [](kyrtest::CCreatureGraph& g, unsigned long n) { g.Int(n, L"respawn_rate", 12); },
         [](const CDataBase_Creature& c) { EXPECT_EQ(c.GetRespawnRate(), 60000u); }},
        {"size 9 is 5.3", [](kyrtest::CCreatureGraph& g, unsigned long n) { g.Float(n, L"size", 9.0f); },
         [](const CDataBase_Creature& c) { EXPECT_FLOAT_EQ(c.GetCreatureData().fScale, 5.3f); }},
        {"size 0 is 0.2", [](kyrtest::CCreatureGraph& g, unsigned long n) { g.Float(n, L"size", 0.0f); },
         [](const CDataBase_Creature& c) { EXPECT_FLOAT_EQ(c.GetCreatureData().fScale, 0.2f); }},
        {"use items and bleeds when present",
         [](kyrtest::CCreatureGraph& g, unsigned long n) { g.Bool(n, L"use_items", 0).Bool(n, L"bleeds", 0); },
         [](const CDataBase_Creature& c) {
             // Both default to 1 when the argument is missing, so only a stored 0 turns them off.
             EXPECT_EQ(c.DoesUseItemModifiers(), 0);
             EXPECT_EQ(c.DoesBleed(), 0);
         }},
        {"script when dead",
         [](kyrtest::CCreatureGraph& g, unsigned long n) { g.Text(n, L"script_when_dead", L"scripts\\dead.script"); },
         [](const CDataBase_Creature& c) { EXPECT_STREQ(c.GetScriptWhenDeadFile().Get(), L"scripts\\dead.script"); }},
    };
    for (const SCase& kCase : kCases)
    {
        SCOPED_TRACE(kCase.lpWhat);
        CCreatureFile k;
        k.NamedCreature(L"x");
        // The node stays unlinked; the reader finds it by its name.
        unsigned long n = AddNode(k, L"Creature Data");
        kCase.fnSet(k.kDesign, n);
        CreaturePtr lpCreature = Load(k);
        kCase.fnCheck(*lpCreature);
    }
}

TEST(CreatureDesign, EffectsWithTheirSubEffects)
{
    CCreatureFile k;
    k.NamedCreature(L"x");
    unsigned long e = AddNode(k, L"Creature Effects");
    k.kDesign.Text(e, L"effect_name", L"creatures\\aura").Int(e, L"effect_icon", 33).Float(e, L"duration", 12.5f);
    k.kDesign.Bool(e, L"flag_affectsgroup", 1).Int(e, L"affects_group", 4).Float(e, L"affects_radius", 250.0f);
    unsigned long s1 = AddNode(k, L"Creature Effect"), s2 = AddNode(k, L"Creature Effect"), w = AddNode(k, L"Item");
    k.kDesign.Int(s1, L"effect_type", 16).Int(s1, L"param", 5).Int(s2, L"effect_type", 3).Int(s2, L"param", -2);
    // The "Item" node on link 2 and the unused link 3 are skipped without leaving a gap: s1
    // becomes sub-effect 0, and s2 on link 4 becomes sub-effect 1.
    k.kDesign.Link(e, 1, s1).Link(e, 2, w).Link(e, 4, s2);
    unsigned long e2 = AddNode(k, L"Creature Effects");
    // The radius is clamped at both ends: -3 becomes 0 here, and the 250 of the first effect
    // becomes 100.
    k.kDesign.Bool(e2, L"flag_affectsradius", 1).Float(e2, L"affects_radius", -3.0f);
    CreaturePtr lpCreature = Load(k);
    ASSERT_EQ(lpCreature->GetNumEffects(), 2u);
    EXPECT_EQ(lpCreature->GetHasEffect(), 1);
    const CDataBase_Effect& a = *lpCreature->GetEffect(0);
    EXPECT_STREQ(a.szName, L"creatures\\aura");
    EXPECT_EQ(a.iIcon, 33);
    EXPECT_EQ(a.fTime, 12.5f);
    EXPECT_EQ(a.fFullTime, 12.5f);
    EXPECT_EQ(a.dwFlags, static_cast<unsigned long>(CDataBase_Effect::Flag_AffectsGroup));
    EXPECT_EQ(a.dwAIGroup, 4u);
    EXPECT_EQ(a.fRadius, 100.0f);
    EXPECT_EQ(a.kSubEffects[0].dwType, 16u);
    EXPECT_EQ(a.kSubEffects[0].iParameter, 5);
    // The current parameter starts out equal to the parameter that was read.
    EXPECT_EQ(a.kSubEffects[0].iCurrentParameter, 5);
    EXPECT_EQ(a.kSubEffects[0].iParameterEx, 0);
    EXPECT_EQ(a.kSubEffects[1].dwType, 3u);
    EXPECT_EQ(a.kSubEffects[1].iParameter, -2);
    EXPECT_EQ(a.kSubEffects[2].dwType, static_cast<unsigned long>(CDataBase_Effect::NoSubEffect));
    const CDataBase_Effect& b = *lpCreature->GetEffect(1);
    EXPECT_EQ(b.dwFlags, static_cast<unsigned long>(CDataBase_Effect::Flag_AffectsRadius));
    EXPECT_EQ(b.fRadius, 0.0f);
    // Destroy empties the effects and clears the flag, and nothing else.
    int iHealth = lpCreature->GetCreatureData().iHealthMax;
    // The references a and b point into the effects that this call empties, so they must not be
    // used from here on.
    EXPECT_EQ(lpCreature->Destroy(), Res_Ok);
    EXPECT_EQ(lpCreature->GetNumEffects(), 0u);
    EXPECT_EQ(lpCreature->GetHasEffect(), 0);
    EXPECT_EQ(lpCreature->GetCreatureData().iHealthMax, iHealth);
}

TEST(CreatureDesign, ItemTypesMapToEquipmentSlots)
{
    // Slots of the item types 0 to 4, which follow no rule; the index is the item type.
    const unsigned long kFirst[5] = {1, 9, 6, 5, 11};
    for (unsigned long dwType = 0; dwType < 40; ++dwType)
    {
        // The result for a type without a slot. It is expected for types 5 and 6, which lie
        // between the two mapped ranges, and from 19 upwards.
        unsigned long dwExpected = 0xFFFFFFFF;
        if (dwType <= 4)
            dwExpected = kFirst[dwType];
        else if (dwType >= 7 && dwType <= 17)
            dwExpected = 7;
        else if (dwType == 18)
            dwExpected = 8;
        EXPECT_EQ(CDataBase_Creature::GetSlotForItemType(dwType), dwExpected) << dwType;
    }
}

TEST(CreatureDesign, CopiesHoldEveryMember)
{
    CCreatureFile k = AtLevel(4);
    unsigned long e = AddNode(k, L"Creature Effects");
    k.kDesign.Text(e, L"effect_name", L"aura");
    unsigned long t = AddNode(k, L"Creature Attack");
    k.kDesign.Int(t, L"min_damage", 3).Int(t, L"max_damage", 8);
    unsigned long d = AddNode(k, L"Bestiary Data");
    k.kDesign.Text(d, L"image_file", L"i.dds");
    CreaturePtr lpCreature = Load(k);
    // lpOwned owns the copy and lpCopy is only for reading it, so lpCopy must not be used after
    // the reset below.
    CDataBase_Creature* lpCopy = new CDataBase_Creature(*lpCreature);
    CreaturePtr lpOwned(lpCopy);
    EXPECT_EQ(lpCopy->GetCreatureData().iLevel, 4);
    // The attack score holds a random part, so equal scores show that the copy took the value and
    // did not draw again.
    EXPECT_EQ(lpCopy->GetCreatureData().iAttack, lpCreature->GetCreatureData().iAttack);
    ASSERT_EQ(lpCopy->GetNumEffects(), 1u);
    EXPECT_STREQ(lpCopy->GetEffect(0)->szName, L"aura");
    // Different addresses show that the copy has effects of its own.
    EXPECT_NE(lpCopy->GetEffect(0), lpCreature->GetEffect(0));
    ASSERT_EQ(lpCopy->GetNumAttacks(), 1u);
    EXPECT_EQ(lpCopy->GetAttack(0)->iMaxDamage, 8);
    EXPECT_STREQ(lpCopy->GetImageFile().Get(), L"i.dds");
    EXPECT_EQ(lpCopy->GetConditionTable().kConditions.GetNumItems(), 14u);
    CreaturePtr lpAssigned(new CDataBase_Creature);
    *lpAssigned = *lpCopy;
    // The source of the assignment is deleted first, so the checks below would fail or crash if
    // lpAssigned still leaned on its data.
    lpOwned.reset();
    EXPECT_EQ(lpAssigned->GetNumAttacks(), 1u);
    EXPECT_EQ(lpAssigned->GetHasEffect(), 1);
}

// Every read of the design tree starts from reset data: a fresh template
// (whose data the constructor already reset), one whose data was written
// through its accessor first, a copy, and a template read a second time all
// end as a fresh template reading the same file.
TEST(CreatureDesign, EveryReadStartsFromResetData)
{
    const CCreatureFile kFile = AtLevel(3);
    // Writes values that a read has to replace, also deep inside the two item arrays, so a reset
    // that covers only part of the record is noticed.
    auto Scribble = [](CDataBase_CreatureData& k) {
        k.iGold = 77;
        k.iExperience = 5;
        k.kItems[500].dwDurability = 5;
        k.kActiveItems[3].dwGold = 9;
    };
    // Each read gets a new parser, which starts at the beginning, and the same seed, so the random
    // values can be compared between reads.
    auto Read = [&](CDataBase_Creature& c) {
        CFile_Parser p;
        kFile.ToParser(p);
        std::srand(11);
        c.CreateFromParser(&p, 0, nullptr);
    };
    auto ExpectAsRead = [](const CDataBase_Creature& c, const char* lpCase) {
        const CDataBase_CreatureData& k = c.GetCreatureData();
        EXPECT_EQ(k.iLevel, 3) << lpCase;
        EXPECT_EQ(k.iGold, 2) << lpCase;
        EXPECT_EQ(k.iExperience, 0) << lpCase;
        // ASSERT inside a lambda returns from the lambda only: the first wrong item ends this
        // check, and the test goes on to its next case.
        for (unsigned long i = 0; i < CDataBase_CreatureData::NumItems; ++i)
            ASSERT_EQ(k.kItems[i].dwDurability, 100u) << lpCase << " item " << i;
        for (unsigned long i = 0; i < CDataBase_CreatureData::NumActiveItems; ++i)
            ASSERT_EQ(k.kActiveItems[i].dwGold, 0u) << lpCase << " equipped item " << i;
    };
    CreaturePtr lpFresh(new CDataBase_Creature);
    Read(*lpFresh);
    ExpectAsRead(*lpFresh, "fresh");
    const int iAttack = lpFresh->GetCreatureData().iAttack;

    CreaturePtr lpWritten(new CDataBase_Creature);
    Scribble(lpWritten->GetCreatureData());
    Read(*lpWritten);
    ExpectAsRead(*lpWritten, "written first");

    // The copy is made from a template with overwritten data, so it carries those values into its
    // own read.
    Scribble(lpFresh->GetCreatureData());
    CreaturePtr lpCopy(new CDataBase_Creature(*lpFresh));
    Read(*lpCopy);
    ExpectAsRead(*lpCopy, "copy");

    // The original still holds the overwritten values here, since only its copy was read in
    // between.
    Read(*lpFresh);
    ExpectAsRead(*lpFresh, "read again");
    EXPECT_EQ(lpFresh->GetCreatureData().iAttack, iAttack) << "the same draws";
}
