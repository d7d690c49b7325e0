// Item templates: the golden form of a variation, round trips of every
// kind of template, and the readers' tricky lines (flag words, zones,
// requirements, modifiers, cooldown groups, racial materials).
#include "ulmex_kyr_database_itemtemplate.h"

#include "ulmex_kyr_test_records.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace kyrtest;

namespace
{
typedef CDataBase_ItemCategory::CItem CVariation;

// A variation with every member set.
void FillVariation(CVariation& k)
{
    k.dwFlags = CVariation::Flag_Usable | CVariation::Flag_UsableByAll | CVariation::Flag_Instant |
                CVariation::Flag_ForceSameLevel;
    k.kName = L"game\\items\\sword";
    k.wIcon = 12;
    k.kAttachmentMale = L"m.attachment";
    k.kAttachmentFemale = L"f.attachment";
    k.kDescription = L"game\\items\\sword_desc";
    k.dwArmor = 1;
    k.dwDefense = 2;
    k.dwDamage = 6;
    // Only resistance 1 differs from 0. Zero resistances are not written, so the saved text has
    // the fire line and no other.
    for (unsigned long i = 0; i < CVariation::NumResistances; ++i)
        k.dwResistances[i] = i == 1 ? 5 : 0;
    k.dwGold = 40;
    k.kEffects.Add()->iIcon = 3;
    k.kInstantEffects.Add()->iIcon = 4;
    CDataBase_ItemCategory::CSkill* lpSkill = k.kSkillRequirements.Add();
    lpSkill->dwSkill = 0;
    lpSkill->dwValue = 3;
    k.kSkillRequirements.Add()->dwSkill = 0xFFFFFFFF; // unknown skill: not written
    // Group 26 is attack_special_10, whose name begins with that of group 17, attack_special_1.
    k.dwCooldownGroup = 26;
    k.fCooldownTime = 1.5f;
    k.dwRequiredFaith = 7;
    k.dwMinLevel = 2;
    k.dwMaxLevel = 9;
    // The zones are bits of one 32-bit mask, and 31 is the highest that fits. The unsigned literal
    // matters, as shifting a signed 1 by 31 would reach the sign bit.
    k.dwZones = (1u << 3) | (1u << 31);
    k.fWeight = 2.5f;
    k.kEntity = L"e.entity";
    k.kAnimation = L"a.animation";
    k.kHandsEffectEntity = L"h.entity";
    k.kCastingEffectAnimation = L"c.animation";
    CDataBase_ItemCategory::CRequiresForCreation* lpNeed = k.kCreationRequirements.Add();
    // Types and skills are held as numbers but stored as words: 24 is written as "metal", and the
    // creation skill 26 further down as "weaponsmithing".
    lpNeed->wItemType = 24;
    lpNeed->wItemVariation = 1;
    lpNeed->wNumItems = 2;
    k.dwCreationSkill = 26;
    k.dwCreationSkillLevel = 4;
    k.dwLevelOfCreation[0] = 1;
    k.dwLevelOfCreation[1] = 10;
    k.dwFunction = 5;
    k.dwFunctionArguments[0] = 6;
    k.dwFunctionArguments[1] = 7;
    k.dwMaxInStack = 3;
    k.wChangesIntoCategory = 22;
    k.wChangesIntoVariation = 1;
    k.kSummons = L"wolf";
    k.dwGuaranteedSpellLevel = 2;
    k.dwRuneType = 8;
}

// The lines of the variation's block without the effects' own blocks.
Lines WithoutEffectBlocks(const Lines& kLines)
{
    Lines k;
    // Nonzero while the loop is inside an effect's block.
    int iSkip = 0;
    for (const std::wstring& kLine : kLines)
    {
        if (iSkip)
        {
            // Only a closing brace at exactly two tabs ends the skipping, so braces nested deeper
            // do not. The closing line itself is dropped too, because the loop continues after
            // clearing the flag.
            iSkip = kLine != L"\t\t}";
            continue;
        }
        // The line kept last decides whether a block belongs to an effect. The block under
        // "requiresforcreation:" has the same depth and must stay. The empty check comes first
        // because back() on an empty vector is undefined.
        if (kLine == L"\t\t{" && !k.empty() && (k.back() == L"\taddeffect:" || k.back() == L"\taddinstanteffect:"))
        {
            iSkip = 1;
            continue;
        }
        k.push_back(kLine);
    }
    return k;
}
} // namespace

TEST(ItemVariation, GoldenSaveWithEveryMember)
{
    CVariation kItem;
    FillVariation(kItem);
    // The order of the keys is fixed here. What is missing matters as much: the zero resistances,
    // the requirement with the unknown skill, and separate words for the bits that "usable_by_all"
    // covers.
    const Lines kExpected = {
        L"\t{",
        L"\tname: game\\items\\sword",
        L"\ticon: 12",
        L"\tattachment_male: m.attachment",
        L"\tattachment_female: f.attachment",
        L"\tdescription: game\\items\\sword_desc",
        L"\tarmor: 1",
        L"\tdefense: 2",
        L"\tdamage: 6",
        L"\tfire_resistance: 5",
        L"\tgold: 40",
        L"\trequiresfaith: 7",
        L"\tlevel: 2 9",
        L"\tweight: 2.500000",
        L"\tflag: usable",
        L"\tflag: usable_by_all",
        L"\tflag: instant",
        L"\tflag: forcesamelevel",
        L"\tentity: e.entity",
        L"\tanimation: a.animation",
        L"\tfunction: 5 6 7",
        L"\tzone: 3",
        L"\tzone: 31",
        L"\trequires: 1handedswords 3",
        L"\tcooldown: attack_special_10 1.500000",
        L"\taddeffect:",
        L"\taddinstanteffect:",
        L"\teffect_entity_hands: h.entity",
        L"\teffect_animation_casting: c.animation",
        L"\trequiresforcreation:",
        L"\t\t{",
        L"\t\titemtype: metal",
        L"\t\titemvariation: 1",
        L"\t\tnumitems: 2",
        L"\t\t}",
        L"\trequiresskillforcreation: weaponsmithing 4",
        L"\tlevelofcreation: 1 10",
        L"\tmaxinstack: 3",
        L"\tchangesinto: 22 1",
        L"\tsummons: wolf",
        L"\tguaranteed_spell_level: 2",
        L"\trune_type: 8",
        L"\t}",
    };
    // On failure the message shows the complete saved text, including the effect blocks that the
    // comparison leaves out.
    EXPECT_EQ(WithoutEffectBlocks(SavedLines(kItem)), kExpected) << Joined(SavedLines(kItem));
}

TEST(ItemVariation, SaveLoadSaveKeepsTheText)
{
    CVariation kFrom, kTo;
    FillVariation(kFrom);
    const Lines kFirst = RoundTrip(kFrom, kTo);
    EXPECT_EQ(SavedLines(kTo), kFirst);
    EXPECT_EQ(kTo.kEffects.GetNumItems(), 1u);
    EXPECT_EQ(kTo.kInstantEffects.GetNumItems(), 1u);
    // FillVariation adds two requirements, but the one with the unknown skill is never written, so
    // only one comes back. Comparing the number of entries with the source would fail.
    EXPECT_EQ(kTo.kSkillRequirements.GetNumItems(), 1u);
    EXPECT_EQ(kTo.dwZones, kFrom.dwZones);
}

// Every cooldown group comes back as itself: attack_special_1 must not take
// the line of attack_special_10.
TEST(ItemVariation, EveryCooldownGroupRoundTrips)
{
    for (unsigned long dwGroup = 0; dwGroup < Kyr_NumCooldowns; ++dwGroup)
    {
        SCOPED_TRACE(dwGroup);
        CVariation kFrom, kTo;
        kFrom.dwCooldownGroup = dwGroup;
        // Gives every group its own time, 0.25 for group 0 and 4.5 for group 17. Quarters are
        // exact in binary and need only two decimals, so the text loses nothing.
        kFrom.fCooldownTime = 0.25f * (dwGroup + 1);
        const Lines kFirst = RoundTrip(kFrom, kTo);
        EXPECT_EQ(kTo.dwCooldownGroup, dwGroup);
        EXPECT_FLOAT_EQ(kTo.fCooldownTime, kFrom.fCooldownTime);
        EXPECT_EQ(SavedLines(kTo), kFirst);
    }
}

// A skill requirement written before the effects keeps the effects: the
// "requires:" line carries no block that would end the variation.
TEST(ItemVariation, SkillRequirementBeforeEffectsKeepsTheEffects)
{
    CVariation kFrom, kTo;
    CDataBase_ItemCategory::CSkill* lpSkill = kFrom.kSkillRequirements.Add();
    lpSkill->dwSkill = 10;
    lpSkill->dwValue = 2;
    kFrom.kEffects.Add()->iIcon = 9;
    // The rune type is saved after the effects. Finding it again shows that the reader went on
    // past the effect's block to the end of the variation.
    kFrom.dwRuneType = 3;
    RoundTrip(kFrom, kTo);
    // An assertion that stops the test, since the next line would otherwise index an empty list.
    ASSERT_EQ(kTo.kEffects.GetNumItems(), 1u);
    EXPECT_EQ(kTo.kEffects[0]->iIcon, 9);
    EXPECT_EQ(kTo.dwRuneType, 3u);
    ASSERT_EQ(kTo.kSkillRequirements.GetNumItems(), 1u);
    EXPECT_EQ(kTo.kSkillRequirements.Get(0)->dwSkill, 10u);
    EXPECT_EQ(kTo.kSkillRequirements.Get(0)->dwValue, 2u);
}

TEST(ItemVariation, ReaderCases)
{
    // Each case starts with all flag bits set, so the load must clear them before it adds any. In
    // the first case 0x7D has six bits: five for "usable_by_all" and one for "usable". In the zone
    // cases 40 and -1 lie outside the 32 bits of the mask, and "x" must not turn into zone 0,
    // which would give 1.
    const SReaderCase<CVariation> kCases[] = {
        {"usable_by_all is the five bits", L"{\nflag: usable_by_all\nflag: usable\n}\n",
         [](const CVariation& k) { EXPECT_EQ(k.dwFlags, 0x7Du); }},
        {"a flag word is compared in full", L"{\nflag: usable_by\nflag: instantly\n}\n",
         [](const CVariation& k) { EXPECT_EQ(k.dwFlags, 0u); }},
        {"zone 40 is ignored", L"{\nzone: 40\nzone: -1\nzone: x\n}\n",
         [](const CVariation& k) { EXPECT_EQ(k.dwZones, 0u); }},
        {"two zones 3 set bit 3 once", L"{\nzone: 3\nzone: 3\n}\n",
         [](const CVariation& k) { EXPECT_EQ(k.dwZones, 8u); }},
        {"an unknown skill gives an unset requirement", L"{\nrequires: juggling 4\nrequires: bows 7\n}\n",
         [](const CVariation& k) {
             // The line with the unknown skill still adds an entry. Its skill stays unset and its
             // value stays 0, since the 4 is not taken over. The valid line after it is read as
             // usual.
             ASSERT_EQ(k.kSkillRequirements.GetNumItems(), 2u);
             EXPECT_EQ(k.kSkillRequirements.Get(0)->dwSkill, 0xFFFFFFFFu);
             EXPECT_EQ(k.kSkillRequirements.Get(0)->dwValue, 0u);
             EXPECT_EQ(k.kSkillRequirements.Get(1)->dwSkill, 10u);
             EXPECT_EQ(k.kSkillRequirements.Get(1)->dwValue, 7u);
         }},
        {"cooldown groups match whole words", L"{\ncooldown: attack_special_1 2.5\n}\n",
         [](const CVariation& k) {
             // 17 is attack_special_1. A match by prefix could have confused it with
             // attack_special_10, which is 26.
             EXPECT_EQ(k.dwCooldownGroup, 17u);
             EXPECT_FLOAT_EQ(k.fCooldownTime, 2.5f);
         }},
        {"an unknown cooldown group is ignored", L"{\ncooldown: attack_special 2.5\n}\n",
         [](const CVariation& k) { EXPECT_EQ(k.dwCooldownGroup, 0xFFFFFFFFu); }},
        {"16-bit values keep their low bits", L"{\nicon: 65537\nchangesinto: 70000\n}\n",
         [](const CVariation& k) {
             // Both numbers lose what lies above 16 bits: 65537 becomes 1, and 70000 becomes 4464.
             // "changesinto" with only one number sets the category and leaves the variation at
             // 0xFFFF.
             EXPECT_EQ(k.wIcon, 1);
             EXPECT_EQ(k.wChangesIntoCategory, 70000 & 0xFFFF);
             EXPECT_EQ(k.wChangesIntoVariation, 0xFFFF);
         }},
        {"defaults", L"{\n}\n",
         [](const CVariation& k) {
             // These are the values of a variation whose block is empty. Gold and the stack size
             // default to 1 rather than 0, so code that creates templates cannot take a missing
             // line for zero.
             EXPECT_EQ(k.dwGold, 1u);
             EXPECT_EQ(k.wIcon, 0xFFFF);
             EXPECT_EQ(k.dwMaxLevel, 20u);
             EXPECT_EQ(k.dwMaxInStack, 1u);
             EXPECT_EQ(k.dwRuneType, 0xFFFFFFFFu);
         }},
    };
    RunReaderCases<CVariation>(kCases, [](CVariation& k) { k.dwFlags = 0xFFFFFFFF; });
    // Saving usable_by_all writes the one word.
    CVariation kAll;
    kAll.dwFlags = CVariation::Flag_UsableByAll;
    const Lines kLines = SavedLines(kAll);
    // The five bits have to collapse into a single word. The loop after this makes sure that the
    // word for one of the parts is not written beside it.
    EXPECT_EQ(std::count(kLines.begin(), kLines.end(), L"\tflag: usable_by_all"), 1);
    for (const std::wstring& kLine : kLines)
        EXPECT_EQ(kLine.find(L"usable_by_male"), std::wstring::npos);
}

TEST(ItemCategory, ReaderCases)
{
    const SReaderCase<CDataBase_ItemCategory> kCases[] = {
        {"a third requires: is read and dropped",
         L"{\ntype: helms\nrequires:\n{\namount: 1\n}\nrequires:\n{\namount: 2\n}\nrequires:\n{\namount: 3\n}\n"
         L"addvariation:\n{\nname: after\n}\n}\n",
         [](const CDataBase_ItemCategory& k) {
             // A category has room for two requirements. The third block must be read to its end
             // without overwriting either, or its closing brace would end the category and the
             // variation after it would be lost.
             EXPECT_EQ(k.kRequirements[0].dwAmount, 1u);
             EXPECT_EQ(k.kRequirements[1].dwAmount, 2u);
             ASSERT_EQ(k.GetNumVariations(), 1u);
             EXPECT_STREQ(k.GetVariation(0)->kName.Get(), L"after");
         }},
        {"speed modifier with multiply and min",
         L"{\naddmodifier: speed\n{\naddconstant: 4\naddoperator: multiply\nmin: 0.5\nmax: x\n}\n}\n",
         [](const CDataBase_ItemCategory& k) {
             const CDataBase_ItemCategory::SModifier& m = k.kModifiers[CDataBase_ItemCategory::Modifier_Speed];
             EXPECT_EQ(m.iOperator, CDataBase_ItemCategory::Operator_Multiply);
             EXPECT_EQ(m.dwConstant, 4u);
             EXPECT_FLOAT_EQ(m.fMinimum, 0.5f);
             // "max: x" is not a number and gives -1, while the valid minimum of 0.5 on the line
             // before is kept.
             EXPECT_FLOAT_EQ(m.fMaximum, -1.0f);
         }},
        {"an unknown modifier's block is read and dropped",
         L"{\naddmodifier: luck\n{\naddoperator: add\n}\ntypeid: 5\n}\n",
         [](const CDataBase_ItemCategory& k) {
             // The unknown name must not fall back to some existing modifier, so all of them are
             // checked. The type ID after the block shows that reading resumed at the right place.
             for (const CDataBase_ItemCategory::SModifier& m : k.kModifiers)
                 EXPECT_EQ(m.iOperator, CDataBase_ItemCategory::Operator_None);
             EXPECT_EQ(k.dwTypeID, 5u);
         }},
        {"operators and a bad constant", L"{\naddmodifier: armorplate\n{\naddconstant: z\naddoperator: divide\n}\n}\n",
         [](const CDataBase_ItemCategory& k) {
             EXPECT_EQ(k.kModifiers[0].iOperator, CDataBase_ItemCategory::Operator_Divide);
             // A constant that is not a number becomes 0xFFFFFFFF, and the operator on the next
             // line is still read.
             EXPECT_EQ(k.kModifiers[0].dwConstant, 0xFFFFFFFFu);
         }},
        {"the last category name wins", L"{\ntype: potions\ntype: relics\n}\n",
         [](const CDataBase_ItemCategory& k) { EXPECT_EQ(k.dwType, 36u); }},
    };
    // No preparation is passed, so the cases start from a newly constructed category. In the last
    // one the type is replaced and not combined: "relics" gives 36 whatever came before it.
    RunReaderCases<CDataBase_ItemCategory>(kCases, nullptr);
}

TEST(ItemCategory, RoundTripWithVariationsModifiersAndRequirements)
{
    CDataBase_ItemCategory kFrom, kTo;
    kFrom.dwType = 7;
    kFrom.dwTypeID = 70;
    FillVariation(*kFrom.kVariations.Add());
    kFrom.kVariations.Add()->kName = L"second";
    // The braces fill the modifier in the order of its members: the constant 3, the operator, then
    // the two limits. Reordering the members of the struct would silently change what this line
    // sets.
    kFrom.kModifiers[CDataBase_ItemCategory::Modifier_Cost] = {3, CDataBase_ItemCategory::Operator_Subtract, 1.0f,
                                                               2.0f};
    kFrom.kRequirements[0].dwAmount = 2;
    kFrom.kRequirements[0].dwResourceType = 24;
    kFrom.kRequirements[0].dwResourceID = 1;
    kFrom.kRequirements[1].dwAmount = 0; // not written, nor the unset one read back
    const Lines kFirst = RoundTrip(kFrom, kTo);
    EXPECT_EQ(SavedLines(kTo), kFirst);
    EXPECT_EQ(kTo.dwType, 7u);
    EXPECT_EQ(kTo.GetNumVariations(), 2u);
    // Modifier_Cost is index 6. Modifiers are stored by name, so the number checks that the name
    // leads back to the same place.
    EXPECT_EQ(kTo.kModifiers[6].iOperator, CDataBase_ItemCategory::Operator_Subtract);
    EXPECT_EQ(kTo.kRequirements[0].dwResourceType, 24u);
    // The requirement with amount 0 gets no line, so only the first one appears in the text.
    EXPECT_EQ(std::count(kFirst.begin(), kFirst.end(), L"\trequires:"), 1);
}

TEST(ModifierTemplates, RoundTripsAndRacialMaterialsKeepSevenValues)
{
    CDataBase_ItemTemplate_Set kSet, kSetBack;
    kSet.kName = L"set";
    kSet.kAppliesTo.SetBit(0, 1);
    kSet.kAppliesTo.SetBit(36, 1);
    // Gives the values -10 to 40, a different one for each index. A key that is read into the
    // wrong place therefore changes the second save.
    for (int i = 0; i < CDataBase_ItemTemplate_Modifier::NumValues; ++i)
        kSet.iValues[i] = i - 10;
    kSet.dwMinLevel = 3;
    kSet.dwMaxLevel = 30;
    *kSet.kSetComponents.Add() = 4;
    *kSet.kSetComponents.Add() = 9;
    const Lines kSetLines = RoundTrip(kSet, kSetBack);
    EXPECT_EQ(SavedLines(kSetBack), kSetLines);
    EXPECT_EQ(kSetLines.size(), 2u + 1 + 2 + 51 + 1 + 2);
    EXPECT_EQ(kSetLines[4], L"\tarmor: -10");
    EXPECT_EQ(kSetLines[54], L"\tdamage_vs_undead: 40");
    EXPECT_EQ(kSetBack.iValues[50], 40);
    ASSERT_EQ(kSetBack.kSetComponents.GetNumItems(), 2u);
    EXPECT_EQ(*kSetBack.kSetComponents.Get(1), 9u);
    // Fits takes a category and a level and needs both to match. The maximum of 30 still counts as
    // inside and 31 does not. Category 1 fails at a valid level because its bit was never set.
    EXPECT_TRUE(kSetBack.Fits(36, 30));
    EXPECT_FALSE(kSetBack.Fits(1, 10));
    EXPECT_FALSE(kSetBack.Fits(0, 31));

    CDataBase_ItemTemplate_RacialMaterial kRacial;
    EXPECT_EQ(LoadText(kRacial, L"{\nname: elven\nstrength: 5\narmor: 2\ncost: 7\napplies_to: bows\nlevel: 4 8\n}\n"),
              Res_Ok);
    // A racial material takes only seven of the values. Strength is not among them, so its line is
    // ignored and the load still returns Res_Ok.
    EXPECT_EQ(kRacial.iValues[CDataBase_ItemTemplate_Modifier::Value_Strength], 0);
    EXPECT_EQ(kRacial.iValues[CDataBase_ItemTemplate_Modifier::Value_Armor], 2);
    EXPECT_EQ(kRacial.iValues[CDataBase_ItemTemplate_Modifier::Value_Cost], 7);
    EXPECT_EQ(kRacial.dwMaxLevel, 8u);
    // All seven values are written even when they are 0, unlike the resistances of a variation,
    // which are left out at 0.
    const Lines kRacialLines = {L"\t{",          L"\tname: elven", L"\tapplies_to: bows", L"\tarmor: 2",
                                L"\tdefense: 0", L"\tattack: 0",   L"\tdamage: 0",        L"\tspeed: 0",
                                L"\tweight: 0",  L"\tcost: 7",     L"\tlevel: 4 8",       L"\t}"};
    EXPECT_EQ(SavedLines(kRacial), kRacialLines);

    CDataBase_ItemTemplate_Special kSpecial;
    // The special template accepts the strength line that the racial material above ignores.
    LoadText(kSpecial, L"{\nstrength: 5\ndamage_vs_undead: 3\nset_component: 2\n}\n");
    EXPECT_EQ(kSpecial.iValues[CDataBase_ItemTemplate_Modifier::Value_Strength], 5);
    // "damage_vs_undead" is the last of the 51 values, at index 50, so the group that starts at
    // Value_DamageVs begins at 43.
    EXPECT_EQ(kSpecial.iValues[CDataBase_ItemTemplate_Modifier::Value_DamageVs + 7], 3);
}

TEST(ResourceRequirements, CopiesAndRoundTrip)
{
    CDataBase_ResourceRequirement kFrom, kTo;
    kFrom.dwAmount = 5;
    kFrom.dwResourceType = 26;
    kFrom.dwResourceID = 2;
    const Lines kExpected = {L"\t{", L"\tamount: 5", L"\tresourcetype: wood", L"\tresourceid: 2", L"\t}"};
    // RoundTrip returns the lines it saved from the source, so this one check covers the stored
    // form while the load fills kTo for the copy below.
    EXPECT_EQ(RoundTrip(kFrom, kTo), kExpected);
    CDataBase_ResourceRequirement kCopy(kTo);
    EXPECT_EQ(kCopy.dwResourceType, 26u);
    EXPECT_EQ(kCopy.dwResourceID, 2u);
    CDataBase_ItemTemplate_Set kSet;
    kSet.kName = L"copied";
    *kSet.kSetComponents.Add() = 3;
    // The copy must carry over the list of components as well as the name. A copy that took only
    // the plain members would come out with an empty list.
    CDataBase_ItemTemplate_Set kSetCopy(kSet);
    EXPECT_STREQ(kSetCopy.kName.Get(), L"copied");
    EXPECT_EQ(kSetCopy.kSetComponents.GetNumItems(), 1u);
}
