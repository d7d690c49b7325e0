// Bad input for combat and the modified statistics: a table of extreme
// records and effects, then mutated creature records (the creature-record
// fuzz seeds: what a record's own Save writes, mutated with its keywords)
// run through the whole modification and an attack. Every input ends in
// bounded time with the results inside the rules' clamps.
#include "ulmex_kyr_test_combat.h"

#include "core_test_fuzz_blocktext.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>

using namespace kyrtest;

namespace
{
// The checks are EXPECT, so one bad record reports each clamp it breaks, tagged with lpWhat. The
// floor of the maximum damage is 4 while that of the minimum is 1, and health and mana maxima may
// not fall to 0.
void ExpectClamped(const CDataBase_CreatureData& c, const char* lpWhat)
{
    for (int a : {c.iStrength, c.iDexterity, c.iVitality, c.iCharisma, c.iIntelligence})
    {
        EXPECT_GE(a, 1) << lpWhat;
        EXPECT_LE(a, 30) << lpWhat;
    }
    EXPECT_GE(c.iMinDamage, 1) << lpWhat;
    EXPECT_GE(c.iMaxDamage, 4) << lpWhat;
    EXPECT_GE(c.iArmor, 0) << lpWhat;
    for (int r : c.iResistances)
        EXPECT_GE(r, 0) << lpWhat;
    EXPECT_GE(c.iHealthMax, 1) << lpWhat;
    EXPECT_GE(c.iManaMax, 1) << lpWhat;
}

// Both modified copies, an attack each way and a tick of the entity's
// effects on its record; checks the clamps.
void Fight(CCombatRules& kRules, CTestCreature& a, CTestCreature& d, const char* lpWhat)
{
    // The copies depend on each other. The first copy of a is made without an opponent and serves
    // to build d's copy; a is then modified again against that finished copy, so both final
    // records have seen the other side.
    std::unique_ptr<CDataBase_CreatureData> lpA = kRules.Modified(a), lpD = kRules.Modified(d, lpA.get());
    lpA = kRules.Modified(a, lpD.get());
    ExpectClamped(*lpA, lpWhat);
    ExpectClamped(*lpD, lpWhat);
    // Pass 0 lets a strike d, pass 1 swaps the roles and the modified copies with them.
    for (int i = 0; i < 2; ++i)
    {
        CTestCreature& kFrom = i ? d : a;
        CTestCreature& kTo = i ? a : d;
        SKyr_AttackResult k;
        const int iBefore = kTo.Record().iHealth;
        // An ASSERT here leaves Fight only; the calling test goes on with its next case or round.
        ASSERT_EQ(Res_Ok, kRules.kRules.Combat_CalculateAttack(kFrom.Entity(), i ? *lpD : *lpA, kTo.Entity(),
                                                               i ? *lpA : *lpD, k, 1));
        EXPECT_GE(k.iChance, 5) << lpWhat;
        EXPECT_LE(k.iChance, 100) << lpWhat;
        EXPECT_LT(k.dwRoll, 100u) << lpWhat;
        // Health may not rise through a hit, but only where the comparison means something. A
        // record starting at INT_MIN ends at 0 or more, which is a rise, so negative starting
        // health is left out, as is negative damage.
        if (!(k.dwFlags & SKyr_AttackResult::Flag_Miss) && k.iDamage >= 0 && iBefore >= 0)
            EXPECT_LE(kTo.Record().iHealth, iBefore) << lpWhat;
        EXPECT_GE(kTo.Record().iHealth, 0) << lpWhat;
        unsigned long dwExperience = 0;
        // The experience value is not compared with anything; the call only has to return for such
        // records.
        kRules.kRules.Combat_GetExperienceForDefeatedCreature(kFrom.Entity(), kTo.Entity(), k, dwExperience);
    }
    for (CTestCreature* lpCreature : {&a, &d})
    {
        // The six entries alternate between type 0 and type 37 and pair values near minus two
        // billion with INT_MAX, so sums and products in the tick leave the int range unless they
        // are held back.
        CDataBase_Effect kTick;
        for (int i = 0; i < 6; ++i)
            kTick.kSubEffects[i] = {static_cast<unsigned long>(i % 2 ? 37 : 0), -2000000000 + i, INT_MAX, i * 3};
        kRules.kRules.ExecuteEffectOnCreature(lpCreature->Record(), lpA.get(), kTick, 1, 1);
        EXPECT_GE(lpCreature->Record().iHealth, 0) << lpWhat;
    }
}
} // namespace

TEST(RulesFuzz, ExtremeRecords)
{
    struct SCase
    {
        const char* lpWhat;
        // The lambdas capture nothing, so they convert to this plain function pointer; a case that
        // needs the rules gets them as its first argument.
        void (*fnSet)(CCombatRules&, CTestCreature&);
    } kCases[] = {
        {"level 0", [](CCombatRules&, CTestCreature& c) { c.Record().iLevel = 0; }},
        {"negative level", [](CCombatRules&, CTestCreature& c) { c.Record().iLevel = INT_MIN; }},
        {"huge level", [](CCombatRules&, CTestCreature& c) { c.Record().iLevel = INT_MAX; }},
        {"negative abilities",
         [](CCombatRules&, CTestCreature& c) {
             CDataBase_CreatureData& r = c.Record();
             r.iStrength = r.iDexterity = r.iVitality = r.iIntelligence = r.iCharisma = INT_MIN;
         }},
        {"strength 0", [](CCombatRules&, CTestCreature& c) { c.Record().iStrength = 0; }},
        {"stray templates",
         [](CCombatRules&, CTestCreature& c) {
             // Template numbers run 37, 1037 and so on to 19037, one per slot, and the variation
             // and modifier numbers are 0xFFFE rather than the 0xFFFF that marks "none", so each
             // lookup must check its range.
             for (int i = 0; i < 20; ++i)
             {
                 CDataBase_ItemInstance& k = c.Equip(i, static_cast<unsigned short>(37 + i * 1000), 0xFFFE);
                 k.wRaceMaterialTemplate = k.wSpecialModifierTemplate = 0xFFFE;
                 k.dwRelicIndex = i;
             }
         }},
        {"extreme items",
         [](CCombatRules& k, CTestCreature& c) {
             // The setter runs for both creatures, so these variations are added twice to the same
             // rules. Slots 0 to 15 use template 5 and slots 16 to 19 template 36.
             CDataBase_ItemCategory::CItem& v = k.AddVariation(5, 0xFFFFFFFF, 0x7FFFFFFF, -5);
             v.dwResistances[3] = 0x80000000;
             for (int i = 0; i < 20; ++i)
             {
                 CDataBase_ItemInstance& r = c.Equip(i, i >= 16 ? 36 : 5, 0);
                 r.wArmor = r.wDefense = r.wMinDamage = r.wMaxDamage = 0xFFFF;
                 r.dwCriticalChance = 0xFFFFFFFF;
                 r.dwRelicIndex = 0;
             }
             k.AddVariation(36);
         }},
        {"extreme effects",
         [](CCombatRules&, CTestCreature& c) {
             for (int e = 0; e < 3; ++e)
             {
                 CDataBase_Effect& kEffect = c.AddEffect();
                 // Types run over 0 to 10, 13 to 23 and 26 to 36 in steps of two. The sign of the
                 // first value flips with i + e, so neighbouring entries pull in opposite
                 // directions.
                 for (int i = 0; i < 6; ++i)
                     kEffect.kSubEffects[i] = {static_cast<unsigned long>(e * 13 + i * 2),
                                               (i + e) % 2 ? INT_MAX : INT_MIN, INT_MIN, INT_MAX};
             }
         }},
        {"extreme health",
         [](CCombatRules&, CTestCreature& c) {
             c.Record().iHealth = INT_MIN;
             c.Record().iHealthMax = INT_MIN;
             // The span from INT_MIN to INT_MAX does not fit into an int, which matters to a
             // damage roll that subtracts the two.
             c.Record().iMinDamage = INT_MIN;
             c.Record().iMaxDamage = INT_MAX;
         }},
        {"extreme skills and families",
         [](CCombatRules&, CTestCreature& c) {
             for (unsigned char& s : c.Record().cSkills)
                 s = 255;
             c.Record().iFamily = INT_MIN;
             c.SetAIGroup(1);
         }},
    };
    for (const SCase& c : kCases)
    {
        SCOPED_TRACE(c.lpWhat);
        // Rules are built anew for each case, so variations added by one setter do not reach the
        // next case.
        CCombatRules kRules;
        CTestCreature a, d;
        a.SetLocalPlayer();
        d.SetAIGroup(2);
        d.Record().iFamily = 8;
        // The setter runs after the defaults, so a case may replace them: the last one overwrites
        // family 8 and puts both creatures into AI group 1.
        c.fnSet(kRules, a);
        c.fnSet(kRules, d);
        srand(5);
        Fight(kRules, a, d, c.lpWhat);
    }
}

TEST(RulesFuzz, MutatedCreatureRecords)
{
    // The seeds: records written by their own Save, with items, skills and
    // a family.
    CCombatRules kRules;
    // The seed record below wears templates 5, 7 and 36, so the rules need variations for them;
    // otherwise unmutated items would resolve to nothing.
    kRules.AddVariation(5, 3, 2, 1);
    kRules.AddVariation(7, 1, 1, 0);
    kRules.AddVariation(36);
    AddModifier(kRules.kRules.GetSpecialItemTemplate(), {5})->iValues[CDataBase_ItemTemplate_Modifier::Value_Armor] =
        50;
    std::unique_ptr<CDataBase_CreatureData> lpSeed = NewRecord();
    lpSeed->iFamily = 2;
    lpSeed->cSkills[13] = 40;
    lpSeed->kActiveItems[5].wItemTemplate = 5;
    lpSeed->kActiveItems[5].wVariation = 0;
    lpSeed->kActiveItems[5].wSpecialModifierTemplate = 0;
    lpSeed->kActiveItems[7].wItemTemplate = 7;
    lpSeed->kActiveItems[7].wVariation = 0;
    lpSeed->kActiveItems[16].wItemTemplate = 36;
    std::vector<fuzztest::Bytes> kSeeds;
    // Adapter that gives the record the file-object interface Written takes. It borrows the
    // record, so lpSeed has to outlive it.
    struct CStorable : public CFile_IOObject
    {
        CDataBase_CreatureData* lpRecord = nullptr;
        Result Load(CFile_Parser* p, CFile_IOCallback* c) override { return lpRecord->Load(p, c); }
        Result Save(CFile_Saver* s) override { return lpRecord->Save(s); }
    } kStorable;
    kStorable.lpRecord = lpSeed.get();
    kSeeds.push_back(fuzztest::Written(kStorable));
    // The same record in a second encoding, so that mutation starts from both forms of the text.
    kSeeds.push_back(fuzztest::EightBit(kSeeds[0]));
    fuzztest::CMutator kMutator(
        5690, kSeeds,
        fuzztest::BlockFragments({L"addactiveitem: 7\r\n{\r\n", L"itemtemplate: ", L"setlevel: ", L"setstrength: ",
                                  L"sethealth: ", L"settype: ", L"skill_bows: ", L"setarmor: ", L"relicindex: "}));
    fuzztest::CBounds kBounds;
    for (size_t i = 0; i < 300; ++i)
    {
        const fuzztest::Bytes kAttacker = kMutator.Next(), kDefender = kMutator.Next();
        kBounds.Begin();
        {
            // The inner block destroys both creatures before End is called, so their clean-up
            // counts towards the bounds as well.
            CTestCreature a, d;
            for (auto k : {std::make_pair(&a, &kAttacker), std::make_pair(&d, &kDefender)})
            {
                CFile_Parser kParser;
                kParser.AddMemory(k.second->data(), static_cast<unsigned long>(k.second->size()));
                // The result is dropped on purpose: a load that stops halfway leaves a partly
                // filled record, and Fight has to cope with that too.
                k.first->Record().Load(&kParser, nullptr);
            }
            a.SetLocalPlayer();
            d.SetAIGroup(static_cast<int>(i % 3));
            // Seeding by round gives each round its own rolls and keeps them the same from run to
            // run.
            srand(static_cast<unsigned int>(i));
            Fight(kRules, a, d, "mutated record");
        }
        if (!kBounds.End(i))
            break;
    }
}
