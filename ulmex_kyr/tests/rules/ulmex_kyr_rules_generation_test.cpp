// Item generation against a replay of the runtime's draws: a model of the
// generators built on CRandReplay predicts every instance after an srand,
// so each draw, its order and the finishing arithmetic are checked whole.
// Then the edge cases, worked examples, the guarded numbers, prices and
// store stock through a bound world link.
#include "ulmex_kyr_rules.h"

#include "ulmex_kyr_database_itemholder.h"
#include "ulmex_kyr_database_iteminstance.h"
#include "ulmex_kyr_database_playerdata.h"

#include "ulmex_kyr_test_rules.h"
#include "ulmex_kyr_test_world.h"

#include "core_math_tables.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <set>

using namespace kyrtest;

namespace
{
typedef CDataBase_ItemInstance CInstance;
// The 32-bit "no choice" result. Cast to unsigned short it becomes 0xFFFF, the empty mark of the
// 16-bit template fields, so a failed choice can be stored without a test of its own.
const unsigned long None = 0xFFFFFFFF;

// A small rule book: a weapon with a recipe, a helm, a ring, relics, two
// racial materials, two specials and a set.
void BuildRules(CDataBase_Rules& kRules)
{
    // Gives each category a template at the index equal to its number; the tests use category and
    // template number interchangeably because of this.
    FillEmptyCategories(kRules);
    TPArray<CDataBase_ItemCategory>& t = kRules.GetBasicItemTemplate();
    // The numbers after the template are lowest level, highest level, flags and damage, so this
    // weapon serves levels 0 to 20 with damage 6. The order of these calls fixes the variation
    // numbers 0 to 3 that the tests pass.
    AddVariation(*t[7], 0, 20, 0, 6)->dwGold = 30;
    // One creation requirement, even an empty one, is enough to let this variation come out as a
    // recipe, because the generator looks at the count only.
    AddVariation(*t[7], 5, 40, 0, 9)->kCreationRequirements.Add();
    AddVariation(*t[7], 0, 40, CDataBase_ItemCategory::CItem::Flag_NotRandomGenerated, 50);
    AddVariation(*t[7], 0, 40, CDataBase_ItemCategory::CItem::Flag_NotGeneratedInShops, 12);
    CDataBase_ItemCategory::CItem* lpHelm = AddVariation(*t[0], 0, 30);
    lpHelm->dwArmor = 3;
    lpHelm->dwDefense = 7;
    AddVariation(*t[0], 10, 40)->dwArmor = 5;
    AddVariation(*t[5], 0, 40)->dwGold = 80;
    // Three relics, which is why the model draws a relic index modulo 3.
    for (int i = 0; i < 3; ++i)
        AddVariation(*t[36], 0, 40);
    AddModifier(kRules.GetRacialMaterialItemTemplate(), {0, 5, 7}, 0, 40);
    // Racial material 1 fits weapons from level 8 only. A weapon of level 7 therefore has one
    // candidate and one of level 8 has two, which changes the number of shuffle draws.
    AddModifier(kRules.GetRacialMaterialItemTemplate(), {7}, 8, 40);
    AddModifier(kRules.GetSpecialItemTemplate(), {0, 7}, 0, 40);
    // Starts at level 3, so a ring of level 1 or 2 finds no special at all;
    // FailuresLeaveNoTemplate relies on that.
    AddModifier(kRules.GetSpecialItemTemplate(), {5, 7}, 3, 40);
    AddModifier(kRules.GetSetItemTemplate(), {0, 7}, 0, 40);
}

// The generators, written again from their rules over the replayed draws.
class CModel
{
public:
    // The replay keeps a state of its own, so a model may be built and run after the real call
    // without moving the runtime's stream.
    CModel(CDataBase_Rules& kRulesIn, unsigned int dwSeed) : k(kRulesIn), r(dwSeed) {}

    // Makes 2n swaps of two draws each and returns the first entry. Three candidates cost 12
    // draws, a single one still costs 4, and an empty list costs none, so the length of the list
    // shifts each later draw.
    unsigned long Shuffle(std::vector<unsigned long> c)
    {
        if (c.empty())
            return None;
        const unsigned long n = static_cast<unsigned long>(c.size());
        for (unsigned long m = 0; m < 2 * n; ++m)
        {
            // The two indices are separate initialisers, evaluated left to right, so i takes the
            // earlier draw.
            const unsigned long i = r.Next() % n, j = r.Next() % n;
            std::swap(c[i], c[j]);
        }
        return c[0];
    }
    // Collects the modifiers that apply to category c and whose level range, both ends included,
    // holds L. They are listed in table order, since the shuffle moves positions and another
    // starting order would give another result.
    template <class T> unsigned long Modifier(TPArray<T>& kTable, unsigned long L, unsigned long c)
    {
        std::vector<unsigned long> v;
        for (unsigned long i = 0; i < kTable.GetNumItems(); ++i)
            if (kTable[i]->kAppliesTo.GetBit(c) && kTable[i]->dwMinLevel <= L && L <= kTable[i]->dwMaxLevel)
                v.push_back(i);
        return Shuffle(v);
    }
    // With one template per category the choice is certain, yet the shuffle still uses its four
    // draws.
    unsigned long Basic(unsigned long c)
    {
        std::vector<unsigned long> v;
        for (unsigned long i = 0; i < k.GetBasicItemTemplate().GetNumItems(); ++i)
            if (k.GetBasicItemTemplate()[i]->dwType == c)
                v.push_back(i);
        return Shuffle(v);
    }
    unsigned long Variation(unsigned long L, unsigned long t, unsigned long dwFlags)
    {
        std::vector<unsigned long> v;
        const CDataBase_ItemCategory& kT = *k.GetBasicItemTemplate()[t];
        for (unsigned long i = 0; i < kT.GetNumVariations(); ++i)
        {
            const CDataBase_ItemCategory::CItem& x = *kT.GetVariation(i);
            // 0x400 bars a variation from random generation altogether, 0x800 only when the shop
            // bit 4 is set. For category 7 at level 30, variations 1 and 3 remain without that bit
            // and 1 alone with it.
            if (!(x.dwFlags & 0x400) && x.dwMinLevel <= L && L <= x.dwMaxLevel &&
                !((dwFlags & 4) && (x.dwFlags & 0x800)))
                v.push_back(i);
        }
        return Shuffle(v);
    }
    unsigned long Level(unsigned long lo, unsigned long hi)
    {
        // The width is computed in 64 bits because 0 to 0xFFFFFFFF spans 2^32 values, which would
        // wrap to a divisor of 0 in 32 bits. Without a real range no draw is made.
        unsigned long L =
            hi > lo ? lo + static_cast<unsigned long>(r.Next() % (static_cast<unsigned long long>(hi) - lo + 1)) : lo;
        // Level 0 is raised to 1 after the draw, so a range from 0 yields level 1 twice as often
        // as its neighbours.
        return L ? L : 1;
    }

    // Draws follow a fixed order: level, racial test and choice, template, variation, special,
    // then the extras and Finish. Swapping two steps would still make plausible items but no
    // longer the same ones.
    Result Random(unsigned long c, unsigned long dwFlags, unsigned long lo, unsigned long hi, CInstance& x)
    {
        x.Reset();
        const unsigned long L = Level(lo, hi);
        x.wLevel = static_cast<unsigned short>(L);
        if (r.Next() % 100 < 40)
            x.wRaceMaterialTemplate = static_cast<unsigned short>(Modifier(k.GetRacialMaterialItemTemplate(), L, c));
        const unsigned long t = Basic(c);
        if (t == None)
            return Res_Error;
        x.wItemTemplate = static_cast<unsigned short>(t);
        const unsigned long v = Variation(L, t, dwFlags);
        // The template is taken back while level and racial material stay, so a failed item is
        // recognised by its template alone.
        if (v == None)
            return x.wItemTemplate = 0xFFFF, Res_Error;
        x.wVariation = static_cast<unsigned short>(v);
        if (dwFlags & 1)
        {
            const unsigned long s = Modifier(k.GetSpecialItemTemplate(), L, c);
            // Unlike a missing variation, a missing special clears the whole instance.
            if (s == None)
                return x.Reset(), Res_Error;
            x.wSpecialModifierTemplate = static_cast<unsigned short>(s);
        }
        if (x.wRaceMaterialTemplate != 0xFFFF || x.wSpecialModifierTemplate != 0xFFFF)
        {
            if (t >= 7 && t <= 17)
            {
                // Two draws, not one: the first grants the bonus in one case of ten, the second
                // sets it to 1 to 10.
                if (r.Next() % 10 == 0)
                    x.dwCriticalChance = r.Next() % 10 + 1;
                // The draw stands left of the test, so it is used up even for a weapon without a
                // special. Turning the condition round would shift the rest of the stream.
                if (r.Next() % 10 == 0 && x.wSpecialModifierTemplate != 0xFFFF)
                    x.dwRelicIndex = r.Next() % 3;
            }
            // Here the template test comes first, so templates above 18 make no draw.
            if (t <= 18 && r.Next() % 10 < 3)
            {
                // The draw gives 0 to 199, so the charge runs from 40 * 15 = 600 to 239 * 15 =
                // 3585, and the item starts full.
                x.dwCharge = x.dwMaxCharge = (r.Next() % 200 + 40) * 15;
                x.dwChargeFlags = 1u << (r.Next() % 3);
            }
        }
        return Finish(L, c, x);
    }

    // Shared by new and upgraded items. Flags, count, armour, damage and price are worked out anew
    // from the variation, while requirements and curse type already present stay unless a draw
    // replaces them.
    Result Finish(unsigned long L, unsigned long c, CInstance& x)
    {
        const CDataBase_ItemCategory::CItem& v = *k.GetBasicItemTemplate()[x.wItemTemplate]->GetVariation(x.wVariation);
        const unsigned long t = x.wItemTemplate;
        x.dwFlags = 0;
        x.wNumItems = 1;
        x.fSpeed = 2.0f;
        bool bRecipe = false;
        if (v.kCreationRequirements.GetNumItems() && r.Next() % 100 < 40)
        {
            bRecipe = true;
            x.dwFlags |= CInstance::Flag_Recipe;
            // Both levels rise: wLevel feeds requirements and price, L feeds damage and defence. A
            // level-10 recipe of variation 1 (damage 9) counts as 15 and gets 24 to 31 damage.
            x.wLevel += 5;
            L += 5;
        }
        // A recipe skips this draw altogether, so the two outcomes leave the stream at different
        // places.
        if (!bRecipe && t <= 18 && r.Next() % 10 < 4)
        {
            x.dwFlags |= 0x18;
            x.dwCurseType = r.Next() % 6;
        }
        // Has to follow the recipe step, because the requirements are measured by the raised
        // level.
        if (x.wRaceMaterialTemplate != 0xFFFF || x.wSpecialModifierTemplate != 0xFFFF)
            Requirements(x, bRecipe);
        x.dwGold = v.dwGold;
        x.wArmor = static_cast<unsigned short>(v.dwArmor);
        x.wDefense = static_cast<unsigned short>(v.dwDefense);
        x.wMinDamage = x.wMaxDamage = 0;
        if (c >= 7 && c <= 17)
        {
            x.wMinDamage = static_cast<unsigned short>(L + v.dwDamage);
            // Integer division: at level 7 the added part is 21 / 2 = 10, so damage 6 gives 13 to
            // 16.
            x.wMaxDamage = static_cast<unsigned short>(3 * L / 2 + v.dwDamage);
        }
        // The integer division comes before the float conversion. Level 20 gives 45 * 14 / 10 =
        // 63, then 6.3 + 0.5, floored to 6.
        const float b = static_cast<float>((L + 25) * 14 / 10);
        // For these categories the level decides the defence and replaces the variation's own
        // value, such as the helm's 7.
        if (c == 0 || c == 2 || c == 4)
            x.wDefense = static_cast<unsigned short>(static_cast<int>(floorf(b * 0.1f + 0.5f)));
        float e = x.wLevel + (x.wSetModifierTemplate != 0xFFFF ? 3.0f : 0.0f) + x.dwCriticalChance * 0.02f +
                  (x.dwChargeFlags ? 1.0f : 0.0f) + (x.dwRelicIndex != None ? 4.0f : 0.0f);
        // The same operations in the same order as the rules (float rounding).
        e = static_cast<float>(x.wLevel);
        if (x.wSetModifierTemplate != 0xFFFF)
            e += 3.0f;
        e += static_cast<float>(x.dwCriticalChance) * 0.02f;
        if (x.dwChargeFlags)
            e += 1.0f;
        if (x.dwRelicIndex != None)
            e += 4.0f;
        // The price factor hangs on variation and template only and uses no draw, so equal items
        // cost the same. Variation 1 of template 7 asks for seed value 1 + 77 = 78.
        const float s = Math_GetSeedRand(x.wVariation + 11ul * t);
        float p = CDataBase_Rules::GetPriceFactor(t) * 10.0f * 5.0f * e * (0.6f * s + 0.7f);
        // Racial material and special each double the price, four times together; a set only adds
        // 3 to the level that is priced.
        if (x.wRaceMaterialTemplate != 0xFFFF)
            p *= 2.0f;
        if (x.wSpecialModifierTemplate != 0xFFFF)
            p *= 2.0f;
        // The model always ends with the computed price. Category 32, which keeps its variation's
        // gold, is therefore outside the replay cases and has a direct example further down.
        x.dwGold = static_cast<unsigned long>(ceilf(p));
        return Res_Ok;
    }

    void Requirements(CInstance& x, bool bRecipe)
    {
        const unsigned long t = x.wItemTemplate, L = x.wLevel;
        // Rolls 26 to 99 leave the item unidentified, 74 in 100. The recipe test comes first, so a
        // recipe makes no draw here.
        if (!bRecipe && r.Next() % 100 > 25)
            x.dwFlags |= CInstance::Flag_NotIdentified;
        if (r.Next() % 3 == 0)
            x.dwRequirements[CInstance::Requires_Level] = L;
        // Two items in three stop here, with at most the level requirement.
        if (r.Next() % 3 != 0)
            return;
        // Above level 20 the demand grows by half as much again: level 12 asks for 12, level 30
        // for 30 + 5 = 35.
        const unsigned long q = L < 20 ? L : L + (L - 20) / 2;
        // This draw and the two like it are made for any template, since each stands before its
        // type test; a ring still uses up the strength draw.
        if (r.Next() % 3 == 0 && t >= 7 && t <= 17)
            x.dwRequirements[CInstance::Requires_Strength] = q + r.Next() % 3;
        if (r.Next() % 3 == 0 && (t == 18 || t <= 4))
            x.dwRequirements[CInstance::Requires_Dexterity] = q + r.Next() % 3;
        if (r.Next() % 3 == 0 && (t == 5 || t == 6))
            x.dwRequirements[CInstance::Requires_Intelligence] = q + r.Next() % 3;
        // A template-7 item that gets this far always receives this requirement; only the added 0
        // to 2 is drawn.
        if (t == 7)
            x.dwRequirements[CInstance::Requires_1HandedSwords] = q + r.Next() % 3;
    }

    CDataBase_Rules& k;
    // Public, so that a test can go on drawing after the model and compare the position in the
    // stream.
    CRandReplay r;
};

// An empty string means equal instances; otherwise it tells the first field that differs, and the
// seed is enough to repeat the run.
void ExpectSame(const CInstance& kGot, const CInstance& kExpected, unsigned int dwSeed)
{
    const std::string kDifference = FirstDifference(kGot, kExpected);
    EXPECT_TRUE(kDifference.empty()) << "seed " << dwSeed << ": " << kDifference;
}
} // namespace

TEST(RulesGeneration, RandomItemsEqualTheReplayedDraws)
{
    CDataBase_Rules kRules;
    BuildRules(kRules);
    struct SCase
    {
        // The table covers a fixed level (5 to 5), the shop bit, a template above 18 and the full
        // 32-bit range, where many levels lie above the rule book's 40 and both sides have to fail
        // alike.
        unsigned long dwCategory, dwFlags, dwLow, dwHigh;
    } const kCases[] = {{7, 0, 1, 30}, {7, 1, 1, 30}, {7, 4, 0, 40}, {0, 0, 0, 20},
                        {0, 1, 5, 5},  {5, 5, 2, 9},  {36, 0, 1, 3}, {7, 0, 0, 0xFFFFFFFF}};
    for (const SCase& c : kCases)
        for (unsigned int dwSeed = 1; dwSeed <= 150; ++dwSeed)
        {
            CInstance kGot, kExpected;
            srand(dwSeed);
            const Result kResult = kRules.GenerateRandomItem(c.dwCategory, 0, c.dwFlags, c.dwLow, c.dwHigh, 0, 0, kGot);
            CModel kModel(kRules, dwSeed);
            // Failures are compared too, both the result and what is left in the instance.
            EXPECT_EQ(kResult, kModel.Random(c.dwCategory, c.dwFlags, c.dwLow, c.dwHigh, kExpected));
            ExpectSame(kGot, kExpected, dwSeed);
            // The next draw is the same: no draw more or less.
            EXPECT_EQ(rand(), kModel.r.Next()) << "seed " << dwSeed << " category " << c.dwCategory;
        }
}

TEST(RulesGeneration, SpecifiedItemsAndUpgradesEqualTheReplayedDraws)
{
    CDataBase_Rules kRules;
    BuildRules(kRules);
    for (unsigned int dwSeed = 1; dwSeed <= 200; ++dwSeed)
    {
        CInstance kGot, kExpected;
        srand(dwSeed);
        // Flags 0x9 ask for the special and the set. The numbers after the category and flags are
        // level range, count range, racial material, variation, special and set.
        ASSERT_EQ(kRules.GenerateSpecifiedItem(7, 0x9, 3, 12, 2, 6, 1, 1, 0, 0, kGot), Res_Ok);
        CModel kModel(kRules, dwSeed);
        kExpected.Reset();
        const unsigned long L = kModel.Level(3, 12);
        kExpected.wLevel = static_cast<unsigned short>(L);
        kExpected.wItemTemplate = 7;
        // Chosen numbers cost no draws and are not tested against the level: material 1 starts at
        // level 8 but is accepted here from level 3.
        kExpected.wRaceMaterialTemplate = 1;
        kExpected.wVariation = 1;
        kExpected.wSpecialModifierTemplate = 0;
        kExpected.wSetModifierTemplate = 0;
        kModel.Finish(L, 7, kExpected);
        // The count is drawn for a recipe too, which then holds 1.
        const unsigned short wCount = static_cast<unsigned short>(2 + kModel.r.Next() % 5);
        kExpected.wNumItems = (kExpected.dwFlags & CInstance::Flag_Recipe) ? 1 : wCount;
        ExpectSame(kGot, kExpected, dwSeed);
        EXPECT_EQ(rand(), kModel.r.Next());

        // The legendary upgrade of what came out.
        CInstance kUpgraded = kGot, kUpgradedExpected = kGot;
        srand(dwSeed + 1000);
        ASSERT_EQ(kRules.AddSpecialModifier(kUpgraded), Res_Ok);
        CModel kUpgrade(kRules, dwSeed + 1000);
        // Kept before Finish, which may raise wLevel again: an item that was already a recipe can
        // gain another 5 levels.
        const unsigned long dwLevel = kUpgradedExpected.wLevel;
        kUpgradedExpected.wRaceMaterialTemplate =
            static_cast<unsigned short>(kUpgrade.Modifier(kRules.GetRacialMaterialItemTemplate(), dwLevel, 7));
        kUpgradedExpected.wSpecialModifierTemplate =
            static_cast<unsigned short>(kUpgrade.Modifier(kRules.GetSpecialItemTemplate(), dwLevel, 7));
        // Finish also sets the count back to 1, so a stack does not survive the upgrade.
        kUpgrade.Finish(dwLevel, 7, kUpgradedExpected);
        ExpectSame(kUpgraded, kUpgradedExpected, dwSeed);
    }
}

TEST(RulesGeneration, LevelEdges)
{
    CDataBase_Rules kRules;
    BuildRules(kRules);
    CInstance kItem;
    srand(3);
    kRules.GenerateRandomItem(0, 0, 0, 5, 5, 0, 0, kItem);
    EXPECT_EQ(kItem.wLevel, 5);
    // No level draw: the first draw is the racial-material test.
    CRandReplay kReplay(3);
    // Material 0 fits category 0 at level 5, so a passed test always leaves a material and the two
    // sides can be compared directly.
    const bool bRacial = kReplay.Next() % 100 < 40;
    EXPECT_EQ(kItem.wRaceMaterialTemplate != 0xFFFF, bRacial && true);
    srand(3);
    kRules.GenerateRandomItem(0, 0, 0, 0, 0, 0, 0, kItem);
    EXPECT_EQ(kItem.wLevel, 1);
    // The short form: levels 0 to 20, flags 0.
    for (unsigned int dwSeed = 1; dwSeed < 50; ++dwSeed)
    {
        srand(dwSeed);
        kRules.GenerateRandomItem(99, 7, kItem);
        CInstance kExpected;
        // The prediction takes category 7, the second argument; the 99 has no part in it.
        CModel(kRules, dwSeed).Random(7, 0, 0, 20, kExpected);
        ExpectSame(kItem, kExpected, dwSeed);
    }
    // Levels 0 ... 0xFFFFFFFF and counts 0 ... 0xFFFFFFFF draw without a
    // division by 0.
    EXPECT_EQ(kRules.GenerateSpecifiedItem(7, 0, 0, 0xFFFFFFFF, 0, 0xFFFFFFFF, 0xFFFF, 0, 0, 0, kItem), Res_Ok);
}

TEST(RulesGeneration, FailuresLeaveNoTemplate)
{
    CDataBase_Rules kRules;
    BuildRules(kRules);
    CInstance kItem;
    // The helm's variations cover levels 0-40 only.
    EXPECT_EQ(kRules.GenerateRandomItem(0, 0, 0, 41, 41, 0, 0, kItem), Res_Error);
    EXPECT_EQ(kItem.wItemTemplate, 0xFFFF);
    // A category without a template, a template without variations, no special.
    EXPECT_EQ(kRules.GenerateRandomItem(40, 0, 0, 1, 5, 0, 0, kItem), Res_Error);
    // Category 19 has a template but no variations, so the failure comes one step later than for
    // 40.
    EXPECT_EQ(kRules.GenerateRandomItem(19, 0, 0, 1, 5, 0, 0, kItem), Res_Error);
    EXPECT_EQ(kItem.wItemTemplate, 0xFFFF);
    // At levels 1 and 2 special 0 does not fit rings and special 1 is not yet open. The whole item
    // is cleared, including a racial material already chosen.
    EXPECT_EQ(kRules.GenerateRandomItem(5, 0, 1, 1, 2, 0, 0, kItem), Res_Error);
    EXPECT_TRUE(kItem.IsEmpty());
    EXPECT_EQ(kItem.wRaceMaterialTemplate, 0xFFFF);
}

// Numbers out of range (as scripts may pass them) give Res_Error: the
// generators leave an empty instance, an upgrade leaves the item as it was.
TEST(RulesGeneration, OutOfRangeNumbers)
{
    CDataBase_Rules kRules;
    BuildRules(kRules);
    struct SCase
    {
        const char* lpName;
        // Most cases use the first number past the end: category 7 has variations 0 to 3, and
        // there are two materials, two specials and one set. "No special" asks for a special by
        // flag without naming one.
        unsigned long dwCategory, dwFlags, dwRacial, dwVariation, dwSpecial, dwSet;
    } const kCases[] = {
        {"category", 37, 0, 0xFFFF, 0, 0, 0},       {"huge category", 0xFFFFFFFF, 0, 0xFFFF, 0, 0, 0},
        {"variation", 7, 0, 0xFFFF, 4, 0, 0},       {"no variations", 19, 0, 0xFFFF, 0, 0, 0},
        {"racial material", 7, 0, 2, 0, 0, 0},      {"special", 7, 1, 0xFFFF, 0, 2, 0},
        {"no special", 7, 1, 0xFFFF, 0, 0xFFFF, 0}, {"set", 7, 8, 0xFFFF, 0, 0, 1},
    };
    for (const SCase& k : kCases)
    {
        CInstance kItem;
        // The instance starts filled, so the IsEmpty check proves that the failed call cleared it.
        kItem.wItemTemplate = 3;
        EXPECT_EQ(kRules.GenerateSpecifiedItem(k.dwCategory, k.dwFlags, 1, 5, 1, 1, k.dwRacial, k.dwVariation,
                                               k.dwSpecial, k.dwSet, kItem),
                  Res_Error)
            << k.lpName;
        EXPECT_TRUE(kItem.IsEmpty()) << k.lpName;
    }
    CInstance kOwned;
    kOwned.wItemTemplate = 7;
    // Template 7 exists but variation 9 does not, so the upgrade has to refuse before it writes;
    // the gold of 77 would show a partial change.
    kOwned.wVariation = 9;
    kOwned.dwGold = 77;
    EXPECT_EQ(kRules.AddSpecialModifier(kOwned), Res_Error);
    EXPECT_EQ(kOwned.dwGold, 77u);
    EXPECT_EQ(kOwned.wSpecialModifierTemplate, 0xFFFF);
    kOwned.wItemTemplate = 40;
    kOwned.wVariation = 0;
    EXPECT_EQ(kRules.AddSpecialModifier(kOwned), Res_Error);
    EXPECT_EQ(kRules._CreateRandomItem(5, 40, kOwned), Res_Error);
    EXPECT_EQ(kOwned.dwGold, 77u);
}

// Without relic variations a special weapon gets no relic index, and no
// draw is made for it.
TEST(RulesGeneration, NoRelicsNoRelicDraw)
{
    CDataBase_Rules kRules;
    BuildRules(kRules);
    // Two ways to have no relics: here the category stays but is empty, below the table itself
    // ends before index 36.
    kRules.GetBasicItemTemplate()[36]->kVariations.DeleteAll();
    CDataBase_Rules kShort;
    BuildRules(kShort);
    kShort.GetBasicItemTemplate().Delete(36);
    for (CDataBase_Rules* lpRules : {&kRules, &kShort})
        for (unsigned int dwSeed = 1; dwSeed < 400; ++dwSeed)
        {
            CInstance kItem;
            srand(dwSeed);
            lpRules->GenerateRandomItem(7, 0, 1, 1, 30, 0, 0, kItem);
            EXPECT_EQ(kItem.dwRelicIndex, None);
        }
}

TEST(RulesGeneration, SampleChoosersHonourTheirFlags)
{
    CDataBase_Rules kRules;
    ASSERT_EQ(kRules.Create(L""), Res_Ok);
    srand(77);
    int iMade = 0;
    for (int i = 0; i < 10000; ++i)
    {
        CInstance kItem;
        // Shop and plain calls alternate, and as 37 is odd, each category meets both over the run.
        const unsigned long dwFlags = (i & 1) ? CDataBase_Rules::Generate_Shop : 0;
        if (kRules.GenerateRandomItem(i % 37, 0, dwFlags, 1, 40, 0, 0, kItem) != Res_Ok)
            continue;
        ++iMade;
        const CDataBase_ItemCategory::CItem* lpVariation =
            kRules.GetBasicItemTemplate()[kItem.wItemTemplate]->GetVariation(kItem.wVariation);
        // ASSERT, because the checks below read through the pointer.
        ASSERT_NE(lpVariation, nullptr);
        EXPECT_FALSE(lpVariation->dwFlags & CDataBase_ItemCategory::CItem::Flag_NotRandomGenerated);
        if (dwFlags)
            EXPECT_FALSE(lpVariation->dwFlags & CDataBase_ItemCategory::CItem::Flag_NotGeneratedInShops);
    }
    // Failed calls are skipped above, so this floor keeps the test from passing on too few items.
    EXPECT_GT(iMade, 8000);
}

TEST(RulesGeneration, RecipesAreNeverCursedNorUnidentified)
{
    CDataBase_Rules kRules;
    BuildRules(kRules);
    int iRecipes = 0;
    srand(5);
    for (int i = 0; i < 3000; ++i)
    {
        CInstance kItem;
        // Variation 1 is the one with a creation requirement. The count range 3 to 9 makes the
        // fixed count of 1 a real check.
        kRules.GenerateSpecifiedItem(7, 1, 5, 20, 3, 9, 0, 1, 1, 0, kItem);
        if (!(kItem.dwFlags & CInstance::Flag_Recipe))
            continue;
        ++iRecipes;
        EXPECT_FALSE(kItem.dwFlags & (CInstance::Flag_ItemCursed | CInstance::Flag_NotIdentified));
        EXPECT_EQ(kItem.wNumItems, 1);
    }
    // About 40 in 100 of 3000 calls give recipes, near 1200, which leaves room for the spread of
    // the draws.
    EXPECT_GT(iRecipes, 900);
}

TEST(RulesGeneration, ExamplesOfDamageDefenceAndPrice)
{
    CDataBase_Rules kRules;
    BuildRules(kRules);
    CInstance kSword;
    // Level 10, damage 6, no modifiers: 16 to 21.
    for (unsigned int dwSeed = 1; dwSeed < 20; ++dwSeed)
    {
        srand(dwSeed);
        ASSERT_EQ(kRules.GenerateSpecifiedItem(7, 0, 10, 10, 1, 1, 0xFFFF, 0, 0, 0, kSword), Res_Ok);
        EXPECT_EQ(kSword.wMinDamage, 16);
        EXPECT_EQ(kSword.wMaxDamage, 21);
    }
    CInstance kHelm;
    ASSERT_EQ(kRules.GenerateSpecifiedItem(0, 0, 10, 10, 1, 1, 0xFFFF, 0, 0, 0, kHelm), Res_Ok);
    // (10 + 25) * 14 / 10 = 49, then 4.9 + 0.5 floored gives 5, not the variation's 7. The armour
    // of 3 is taken over as it is.
    EXPECT_EQ(kHelm.wDefense, 5);
    EXPECT_EQ(kHelm.wArmor, 3);
    // Price of a level-12 item of factor 1.0 without modifiers: 600 at a
    // seed value of 0.5, scaled by 0.6 s + 0.7 for the variation's own s.
    FillEmptyCategories(kRules);
    AddVariation(*kRules.GetBasicItemTemplate()[19], 0, 40)->dwGold = 3;
    CInstance kFood;
    srand(1);
    ASSERT_EQ(kRules.GenerateSpecifiedItem(19, 0, 12, 12, 1, 1, 0xFFFF, 0, 0, 0, kFood), Res_Ok);
    const float s = Math_GetSeedRand(0 + 11 * 19);
    // Special and set are passed as 0, but flags 0 leaves them out, so neither a doubling nor the
    // 3 levels of a set appears.
    EXPECT_EQ(kFood.dwGold, static_cast<unsigned long>(ceilf(1.0f * 10.0f * 5.0f * 12.0f * (0.6f * s + 0.7f))));
    EXPECT_FLOAT_EQ(1.0f * 10.0f * 5.0f * 12.0f * (0.6f * 0.5f + 0.7f), 600.0f);
    // Scrolls keep their variation's gold.
    AddVariation(*kRules.GetBasicItemTemplate()[32], 0, 40)->dwGold = 45;
    ASSERT_EQ(kRules.GenerateSpecifiedItem(32, 0, 12, 12, 1, 1, 0xFFFF, 0, 0, 0, kFood), Res_Ok);
    EXPECT_EQ(kFood.dwGold, 45u);
}

TEST(RulesPrices, BuyingPrices)
{
    // The expected prices agree with gold * (2 - 1.5 * reputation / 1000), rounded: 410 gives
    // 138.5, so 139. Settings 0, 2 and 3 scale that by 0.75, 1.25 and 1.5.
    EXPECT_EQ(CDataBase_Rules::GetPriceWithReputation(100, 410, 1), 139u);
    EXPECT_EQ(CDataBase_Rules::GetPriceWithReputation(100, 410, 0), 104u);
    EXPECT_EQ(CDataBase_Rules::GetPriceWithReputation(100, 410, 2), 173u);
    EXPECT_EQ(CDataBase_Rules::GetPriceWithReputation(100, 410, 3), 208u);
    // Setting 7 gives the plain price, as setting 1 would.
    EXPECT_EQ(CDataBase_Rules::GetPriceWithReputation(100, 0, 7), 200u);
    EXPECT_EQ(CDataBase_Rules::GetPriceWithReputation(100, 1000, 1), 50u);
    // A price never falls below 1, neither for free goods nor for a reputation far past the scale.
    EXPECT_EQ(CDataBase_Rules::GetPriceWithReputation(0, 500, 1), 1u);
    EXPECT_EQ(CDataBase_Rules::GetPriceWithReputation(100, 0xFFFFFFFF, 1), 1u);
    // Through the player's item_cost_when_buying setting.
    CDataBase_Rules kRules;
    std::unique_ptr<CDataBase_PlayerData> lpPlayer(new CDataBase_PlayerData);
    // A new player has the plain setting, so the price equals the one for setting 1.
    EXPECT_EQ(kRules.GetPriceModifiedWithReputation(100, 410, *lpPlayer), 139u);
    lpPlayer->SetItemCostWhenBuying(0);
    EXPECT_EQ(kRules.GetPriceModifiedWithReputation(100, 410, *lpPlayer), 104u);
    lpPlayer->SetItemCostWhenBuying(3);
    EXPECT_EQ(kRules.GetPriceModifiedWithReputation(100, 410, *lpPlayer), 208u);
    EXPECT_FLOAT_EQ(CDataBase_Rules::GetPriceFactor(15), 8.64f);
    EXPECT_FLOAT_EQ(CDataBase_Rules::GetPriceFactor(33), 0.0f);
    EXPECT_FLOAT_EQ(CDataBase_Rules::GetPriceFactor(36), 1.0f);
}

// ---------------------------------------------------------------------------
// Stores through a bound world link
// ---------------------------------------------------------------------------
TEST(RulesStores, WithoutWorldOrRules)
{
    CDataBase_StoreData kStore;
    kStore.SetType(CDataBase_StoreData::Type_Landlady);
    EXPECT_EQ(kStore.GenerateItems(nullptr, 1, 10), Res_Error);
    CRecordingWorld kWorld; // no rules bound
    EXPECT_EQ(kStore.GenerateItems(FakeWorld(), 1, 10), Res_Error);
    EXPECT_TRUE(kStore.kItems[0].IsEmpty());
}

TEST(RulesStores, EachTypeStocksOnlyTheCategoriesOfItsRounds)
{
    CDataBase_Rules kRules;
    ASSERT_EQ(kRules.Create(L""), Res_Ok);
    CRecordingWorld kWorld;
    kWorld.lpRules = &kRules;
    srand(11);
    for (unsigned long dwType = 0; dwType < CDataBase_StoreData::NumTypes; ++dwType)
    {
        std::set<unsigned long> kAllowed;
        // The allowed set is read from the store's own round table, so the test follows changes to
        // that table.
        for (unsigned long i = 0; i < 25; ++i)
            kAllowed.insert(CDataBase_StoreData::GetRoundCategory(dwType, i));
        CDataBase_StoreData kStore;
        kStore.SetType(dwType);
        EXPECT_EQ(kStore.GenerateItems(FakeWorld(), 1, 20), Res_Ok);
        int iStocked = 0;
        for (const CInstance& kItem : kStore.kItems)
        {
            if (kItem.IsEmpty())
                continue;
            ++iStocked;
            EXPECT_TRUE(kAllowed.count(kItem.wItemTemplate)) << dwType << " " << kItem.wItemTemplate;
            // The lookup has to return the item's own slot; an equal item in an earlier slot would
            // be found first and give a lower index.
            EXPECT_EQ(kStore.CheckIfItemExist(kItem), &kItem - kStore.kItems) << "a duplicate in store " << dwType;
        }
        EXPECT_GT(iStocked, 0) << dwType;
    }
    CDataBase_StoreData kNone;
    // A type without rounds is no error: the call succeeds and stocks nothing.
    kNone.SetType(15);
    EXPECT_EQ(kNone.GenerateItems(FakeWorld(), 1, 20), Res_Ok);
    EXPECT_TRUE(kNone.kItems[0].IsEmpty());
}

// Identical potions: every further draw is reset in place, one stays.
TEST(RulesStores, LandladyWithIdenticalPotionsHoldsOne)
{
    CDataBase_Rules kRules;
    FillEmptyCategories(kRules);
    // Only category 22 has a variation, so rounds of other categories yield nothing. Templates
    // above 18 draw no curse or charge, and with the level fixed at 4 each potion comes out the
    // same.
    AddVariation(*kRules.GetBasicItemTemplate()[22], 0, 40)->dwGold = 10;
    CRecordingWorld kWorld;
    kWorld.lpRules = &kRules;
    CDataBase_StoreData kStore;
    kStore.SetType(CDataBase_StoreData::Type_Landlady);
    srand(2);
    EXPECT_EQ(kStore.GenerateItems(FakeWorld(), 4, 4), Res_Ok);
    EXPECT_EQ(kStore.kItems[0].wItemTemplate, 22);
    EXPECT_EQ(kStore.kItems[0].wLevel, 4);
    for (int i = 1; i < CDataBase_StoreData::NumSlots; ++i)
        EXPECT_TRUE(kStore.kItems[i].IsEmpty()) << i;
}
