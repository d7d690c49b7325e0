// Item generation and the rules' load. 100,000 GenerateRandomItem over the
// sample rules (all categories, levels 1-30) beside a plain loop that does
// the same filtering, draws and finishing arithmetic over flat arrays made
// from the same templates. Then Create of the sample rules beside the bare
// block reader (Load, then GetBlockLine over every line) on the same files.
// Run in the run folder; best of three rounds.
#include "bench_clock.h"

#include "ulmex_kyr_database_iteminstance.h"
#include "ulmex_kyr_database_names.h"
#include "ulmex_kyr_rules.h"

#include "core_file_parser.h"
#include "core_math_tables.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{
// Loads the rules once, copies the needed template fields into flat arrays, then times the
// object-based generator and a hand-written equivalent in alternating rounds. Both sides restart
// rand from the same seed, so the hand-written side has to make its draws in the same places for
// the comparison to mean anything. Results from both sides run into one sum that is printed last,
// which keeps the timed work observable. The second half reloads the rules and reads their files
// with the bare parser in the same best-of-three pattern.
const int Items = 100000;

// The templates as flat arrays.
struct SFlatVariation
{
    // The level bounds are inclusive. dwRecipe holds the number of creation requirements, and zero
    // means the variation can't become a recipe.
    unsigned long dwMin, dwMax, dwFlags, dwDamage, dwGold, dwArmor, dwDefense, dwRecipe;
};
struct SFlatModifier
{
    // One bit per category, so 37 categories need more than 32 bits.
    unsigned long long qwCategories;
    unsigned long dwMin, dwMax;
};
struct SFlat
{
    std::vector<SFlatVariation> kVariations[37];
    std::vector<SFlatModifier> kRacials;
    unsigned long dwRelics;
};

SFlat Flatten(CDataBase_Rules& kRules)
{
    SFlat k;
    for (unsigned long c = 0; c < 37; ++c)
        for (unsigned long i = 0; i < kRules.GetBasicItemTemplate()[c]->GetNumVariations(); ++i)
        {
            const CDataBase_ItemCategory::CItem& v = *kRules.GetBasicItemTemplate()[c]->GetVariation(i);
            k.kVariations[c].push_back({v.dwMinLevel, v.dwMaxLevel, v.dwFlags, v.dwDamage, v.dwGold, v.dwArmor,
                                        v.dwDefense, v.kCreationRequirements.GetNumItems()});
        }
    for (unsigned long i = 0; i < kRules.GetRacialMaterialItemTemplate().GetNumItems(); ++i)
    {
        const CDataBase_ItemTemplate_RacialMaterial& m = *kRules.GetRacialMaterialItemTemplate()[i];
        // Joins the two mask words with word 1 on top: category 36 lands in bit 4 of dwWords[1],
        // which is bit 36 here.
        k.kRacials.push_back(
            {m.kAppliesTo.dwWords[0] | (static_cast<unsigned long long>(m.kAppliesTo.dwWords[1]) << 32), m.dwMinLevel,
             m.dwMaxLevel});
    }
    k.dwRelics = kRules.GetBasicItemTemplate()[36]->GetNumVariations();
    return k;
}

// Picks one of n candidates by 2n random swaps and returns whichever ends up first. An empty list
// gives 0xFFFFFFFF and draws nothing; otherwise it costs 4n calls of rand, so n = 3 uses 12.
unsigned long Shuffle(unsigned long* c, unsigned long n)
{
    if (!n)
        return 0xFFFFFFFF;
    for (unsigned long m = 0; m < 2 * n; ++m)
    {
        const unsigned long i = rand() % n, j = rand() % n;
        std::swap(c[i], c[j]);
    }
    return c[0];
}

// One item the plain way: the same draws and arithmetic, no objects.
unsigned long long PlainItem(const SFlat& k, unsigned long c, unsigned long lo, unsigned long hi)
{
    // Shared by the racial, template and variation choices in turn, so each result has to be taken
    // before the next filling.
    unsigned long scratch[256];
    unsigned long L = lo + rand() % (hi - lo + 1);
    unsigned long racial = 0xFFFF;
    if (rand() % 100 < 40)
    {
        unsigned long n = 0;
        for (unsigned long i = 0; i < k.kRacials.size(); ++i)
            if ((k.kRacials[i].qwCategories >> c & 1) && k.kRacials[i].dwMin <= L && L <= k.kRacials[i].dwMax)
                scratch[n++] = i;
        // The mask turns the empty result 0xFFFFFFFF into 0xFFFF, the value tested below for no
        // racial material.
        racial = Shuffle(scratch, n) & 0xFFFF;
    }
    scratch[0] = c;
    // With one candidate the result is fixed, but the call still uses up four draws.
    Shuffle(scratch, 1); // the basic template choice
    unsigned long n = 0;
    const std::vector<SFlatVariation>& vs = k.kVariations[c];
    // Variations with flag 0x400 are left out of random generation, whatever their level range.
    for (unsigned long i = 0; i < vs.size(); ++i)
        if (!(vs[i].dwFlags & 0x400) && vs[i].dwMin <= L && L <= vs[i].dwMax)
            scratch[n++] = i;
    const unsigned long v = Shuffle(scratch, n);
    if (v == 0xFFFFFFFF)
        return 0;
    unsigned long crit = 0, charge = 0;
    if (racial != 0xFFFF)
    {
        // The category test comes first, so other categories make no draw here. The bonus is 1 to
        // 10, in about one case of ten.
        if (c >= 7 && c <= 17 && rand() % 10 == 0)
            crit = rand() % 10 + 1;
        // The value is dropped; the call only stands for a draw.
        if (c >= 7 && c <= 17)
            rand();
        if (c <= 18 && rand() % 10 < 3)
        {
            // Gives 600 to 3585 in steps of 15.
            charge = (rand() % 200 + 40) * 15;
            rand();
        }
    }
    const SFlatVariation& x = vs[v];
    // A variation without requirements short-circuits before the draw. A recipe raises the level
    // by 5, so 12 becomes 17.
    bool recipe = x.dwRecipe && rand() % 100 < 40;
    unsigned long level = L + (recipe ? 5 : 0);
    if (!recipe && c <= 18 && rand() % 10 < 4)
        rand();
    if (racial != 0xFFFF)
    {
        rand();
        if (rand() % 3 == 0)
            rand();
    }
    unsigned long lmin = 0, lmax = 0;
    if (c >= 7 && c <= 17)
    {
        lmin = level + x.dwDamage;
        // Integer arithmetic: level 15 with damage 4 gives 15 * 3 / 2 + 4 = 26, beside a minimum
        // of 19.
        lmax = level * 3 / 2 + x.dwDamage;
    }
    // The division truncates before the conversion to float: level 12 gives 37 * 14 / 10 = 51, and
    // a category up to 4 then gets defense floor(5.6) = 5.
    const float b = static_cast<float>((level + 25) * 14 / 10);
    const unsigned long def = c <= 4 ? static_cast<unsigned long>(floorf(b * 0.1f + 0.5f)) : x.dwDefense;
    const float e = static_cast<float>(level) + crit * 0.02f + (charge ? 1.0f : 0.0f);
    // The seed comes from the choice itself, not from rand: variation 3 of category 7 gives 80.
    const float s = Math_GetSeedRand(v + 11 * c);
    const float p =
        CDataBase_Rules::GetPriceFactor(c) * 50.0f * e * (0.6f * s + 0.7f) * (racial != 0xFFFF ? 2.0f : 1.0f);
    return static_cast<unsigned long long>(ceilf(p)) + lmin + lmax + def + x.dwArmor;
}

double Best(double a, double b) { return a < b ? a : b; }

// Every line of a file through the bare block reader.
unsigned long long BareRead(const std::wstring& kPath)
{
    CFile_Parser kParser;
    if (kParser.Load(kPath.c_str(), 1) != Res_Ok)
        return 0;
    unsigned long long n = 0;
    wchar_t szLine[Parser_LineSize];
    while (kParser.GetOffset() < kParser.GetSize())
    {
        // Kept to notice a pass that consumes nothing; the break below then ends the loop instead
        // of repeating forever at the same offset.
        const unsigned long dwBefore = kParser.GetOffset();
        while (kParser.GetBlockLine(szLine) == Res_Ok)
            n += RecognizeWord(L"name:", szLine);
        if (kParser.GetOffset() == dwBefore)
            break;
        ++n;
    }
    return n;
}
} // namespace

int main()
{
    CDataBase_Rules kRules;
    if (kRules.Create(L"") != Res_Ok)
    {
        std::printf("the sample rules did not load (run in the run folder)\n");
        return 1;
    }
    const SFlat kFlat = Flatten(kRules);
    double dOurs = 1e9, dPlain = 1e9;
    unsigned long long qwSink = 0;
    for (int r = 0; r < 3; ++r)
    {
        // Reseeded before each side, so neither starts where the other stopped.
        srand(1);
        CDataBase_ItemInstance kItem;
        double t = Now();
        for (int i = 0; i < Items; ++i)
        {
            // Walks the categories in turn: 100,000 is 37 * 2702 + 26, so categories 0 to 25 get
            // one item more than the rest.
            kRules.GenerateRandomItem(i % 37, 0, 0, 1, 30, 0, 0, kItem);
            qwSink += kItem.dwGold + kItem.wMaxDamage;
        }
        dOurs = Best(dOurs, Now() - t);
        srand(1);
        t = Now();
        for (int i = 0; i < Items; ++i)
            qwSink += PlainItem(kFlat, i % 37, 1, 30);
        dPlain = Best(dPlain, Now() - t);
    }
    std::printf("100,000 random items: GenerateRandomItem %.1f ms, plain loop %.1f ms: plain / ours = %.2f "
                "(target >= 0.5)\n",
                dOurs * 1000.0, dPlain * 1000.0, dPlain / dOurs);

    std::vector<std::wstring> kFiles = {L"set_items.txt", L"unique_items.txt", L"additional_items.txt",
                                        L"masteries.txt"};
    for (const wchar_t* lpName : Kyr_ItemCategoryNames)
        kFiles.push_back(std::wstring(L"items\\basic_items_") + lpName + L".txt");
    double dCreate = 1e9, dBare = 1e9;
    for (int r = 0; r < 3; ++r)
    {
        double t = Now();
        // Twenty loads make one sample, matched by twenty passes over the file list below.
        for (int i = 0; i < 20; ++i)
            kRules.Create(L"");
        dCreate = Best(dCreate, Now() - t);
        t = Now();
        for (int i = 0; i < 20; ++i)
            for (const std::wstring& kFile : kFiles)
                qwSink += BareRead(L"gamedata\\kyr\\game_rules\\" + kFile);
        dBare = Best(dBare, Now() - t);
    }
    std::printf("Create of the sample rules (x20): %.1f ms, bare block reader %.1f ms: bare / ours = %.2f "
                "(target >= 0.5)\n",
                dCreate * 1000.0, dBare * 1000.0, dBare / dCreate);
    std::printf("(checksum %llu)\n", qwSink);
    return 0;
}
