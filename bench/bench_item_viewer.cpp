// The creature designer's item database viewer: "View All Item Types" over
// generated rules of n = 5,000 and 2n item templates with crafting
// components (RefreshItemGrid per category into a grid) beside a plain loop
// composing the same 26 texts (the names' texts from the language) into a
// vector, and the spreadsheet export of
// the 2n table beside feeding the spreadsheet writer the same texts
// directly. Prints the ratios.
#include "bench_clock.h"
#include "kyr_test_pluginhost.h"
#include "plugin_creature_system.h"
#include "spreadsheet_workbook.h"

#include "ulmex_kyr_database_itemtemplate.h"
#include "ulmex_kyr_database_names.h"

#include "core_gui_grid.h"
#include "core_system_init.h"

#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

namespace
{
// Fills a rule set with synthetic item templates, then times the plugin's grid filling against a
// loop that formats equivalent cell texts by hand, first at n and then at 2n, to show both the
// overhead and the growth. The generated values have to stay inside the name tables and keep one
// effect per template, because the plain loop indexes and dereferences them unchecked. The grid
// left by the last 2n run is then the input of both export timings, so that part depends on the
// order in main.
typedef CDataBase_ItemCategory::CItem CItem;

// Runs the step once untimed, so first-time allocations stay out of the figure, then returns the
// mean of n runs. With n = 3 the step therefore executes four times.
template <class F> double Seconds(int n, F&& fStep)
{
    fStep();
    const double t0 = Now();
    for (int i = 0; i < n; ++i)
        fStep();
    return (Now() - t0) / n;
}

// n templates spread over the 37 categories, each with two components, a
// craft skill, a cooldown and one effect.
void Generate(CDataBase_Rules* r, unsigned long n)
{
    // Empties the rules first, so the 2n call doesn't add to the templates of the n call.
    r->Destroy();
    // Categories go in by ascending type, which makes the index used with Get equal to dwType.
    for (unsigned long c = 0; c < Kyr_NumItemCategories; ++c)
        r->GetBasicItemTemplate().Add()->dwType = c;
    // Upper bound on the templates per category: for n = 5000 and 37 categories it is 136, while
    // 5000 = 37 * 135 + 5 gives 136 to the first five and 135 to the others.
    const unsigned long dwPer = n / Kyr_NumItemCategories + 1;
    for (unsigned long i = 0; i < n; ++i)
    {
        CItem* t = r->GetBasicItemTemplate().Get(i % Kyr_NumItemCategories)->kVariations.Add();
        t->kName.Write(L"bench\\item_%lu", i);
        t->wIcon = static_cast<unsigned short>(i % 1024);
        t->dwGold = i * 37;
        t->dwResistances[i % 7] = i % 13;
        t->dwCooldownGroup = i % Kyr_NumCooldowns;
        t->fCooldownTime = 1.5f;
        // Stays within 19 to 28; PlainTexts uses it as an index into Kyr_SkillNames.
        t->dwCreationSkill = 19 + i % 10;
        t->dwCreationSkillLevel = i % 100;
        t->dwLevelOfCreation[1] = i % 3;
        for (unsigned long k = 0; k < 2; ++k)
        {
            CDataBase_ItemCategory::CRequiresForCreation* q = t->kCreationRequirements.Add();
            // The two components come from the next two categories, wrapping round: a template of
            // category 36 needs items of 0 and 1.
            q->wItemType = static_cast<unsigned short>((i + k + 1) % Kyr_NumItemCategories);
            // Can reach index 135 in a category that has only 135 variations, so a reference may
            // point one past the end. Readers of the components have to cope with that.
            q->wItemVariation = static_cast<unsigned short>((i * 7 + k) % dwPer);
            q->wNumItems = static_cast<unsigned short>(k + 1);
        }
        CDataBase_Effect* e = t->kEffects.Add();
        e->fFullTime = 5.0f;
        e->dwFlags = 3;
        e->fRadius = 2.0f;
        e->kSubEffects[0].dwType = i % Kyr_NumSubEffectTypes;
        e->kSubEffects[0].iParameter = 4;
    }
}

// Falls back to the key itself when the language has no entry, so a cell still gets its name.
const wchar_t* TextOf(CSys_Language* l, const CSys_String& kKey)
{
    CSys_String* lpText = l->GetText(kKey.Get());
    return lpText ? lpText->Get() : kKey.Get();
}

// The same texts by hand: swprintf per cell, the names' texts from the
// language.
void PlainTexts(CDataBase_Rules* r, CSys_Language* l, std::vector<std::wstring>& kCells)
{
    // Keeps the vector's capacity, so later passes needn't grow it again.
    kCells.clear();
    wchar_t sz[512];
    for (unsigned long c = 0; c < r->GetBasicItemTemplate().GetNumItems(); ++c)
    {
        CDataBase_ItemCategory* lpCategory = r->GetBasicItemTemplate().Get(c);
        // Counts how often each variation of this category serves as a component. The whole rule
        // set is scanned again per category: at n = 5000 that is 10,000 requirements looked at 37
        // times, which still grows linearly with n.
        std::vector<unsigned long> kUsed(lpCategory->GetNumVariations(), 0);
        for (unsigned long k = 0; k < r->GetBasicItemTemplate().GetNumItems(); ++k)
            for (unsigned long t = 0; t < r->GetBasicItemTemplate().Get(k)->GetNumVariations(); ++t)
            {
                CItem* u = r->GetBasicItemTemplate().Get(k)->GetVariation(t);
                for (unsigned long q = 0; q < u->kCreationRequirements.GetNumItems(); ++q)
                {
                    auto* x = u->kCreationRequirements.Get(q);
                    // The bound drops references past the last variation, which the generator can
                    // produce.
                    if (x->wItemType == c && x->wItemVariation < kUsed.size())
                        ++kUsed[x->wItemVariation];
                }
            }
        for (unsigned long t = 0; t < lpCategory->GetNumVariations(); ++t)
        {
            CItem* i = lpCategory->GetVariation(t);
            swprintf(sz, 512, L"%lu", t);
            kCells.emplace_back(sz);
            kCells.emplace_back(TextOf(l, i->kName));
            swprintf(sz, 512, L"%d", i->wIcon);
            kCells.emplace_back(sz);
            // Eleven blank cells bring each row to its 26 texts.
            for (int b = 0; b < 11; ++b)
                kCells.emplace_back(L"");
            for (unsigned long v : {i->dwArmor, i->dwDefense, i->dwDamage})
            {
                swprintf(sz, 512, L"%lu", v);
                kCells.emplace_back(sz);
            }
            swprintf(sz, 512, L"cold resistance %lu", i->dwResistances[0]);
            kCells.emplace_back(sz);
            // Splits a copper amount: 184963 becomes 18 gold 49 silver 63 copper.
            swprintf(sz, 512, L"%lu gold %lu silver %lu copper", i->dwGold / 10000, i->dwGold / 100 % 100,
                     i->dwGold % 100);
            kCells.emplace_back(sz);
            swprintf(sz, 512, L"%lu-%lu", i->dwMinLevel, i->dwMaxLevel);
            kCells.emplace_back(sz);
            swprintf(sz, 512, L"%lu", i->dwRequiredFaith);
            kCells.emplace_back(sz);
            swprintf(sz, 512, L"%.2f kg", i->fWeight);
            kCells.emplace_back(sz);
            swprintf(sz, 512, L"%.1f sec %ls", i->fCooldownTime, Kyr_CooldownNames[i->dwCooldownGroup]);
            kCells.emplace_back(sz);
            std::wstring k;
            for (unsigned long q = 0; q < i->kCreationRequirements.GetNumItems(); ++q)
            {
                auto* x = i->kCreationRequirements.Get(q);
                CItem* lpComponent = r->GetBasicItemTemplate().Get(x->wItemType)->GetVariation(x->wItemVariation);
                // A missing variation is written as a question mark instead of being dereferenced.
                swprintf(sz, 512, L"%d x %ls, ", x->wNumItems, lpComponent ? TextOf(l, lpComponent->kName) : L"?");
                k += sz;
            }
            swprintf(sz, 512, L"needs %lu %ls, creates level %lu-%lu item", i->dwCreationSkillLevel,
                     Kyr_SkillNames[i->dwCreationSkill], i->dwLevelOfCreation[0], i->dwLevelOfCreation[1]);
            // The component list ends in a comma and a space, and the skill text is joined to it
            // in the same cell.
            kCells.emplace_back(k + sz);
            // Relies on the one effect that Generate gives each template.
            const CDataBase_Effect* e = i->kEffects.Get(0);
            swprintf(sz, 512, L"lasts %.1f sec, works in radius %.1f m, works on AI creatures (%ls %d, )", e->fFullTime,
                     e->fRadius, Kyr_SubEffectNames[e->kSubEffects[0].dwType], e->kSubEffects[0].iParameter);
            kCells.emplace_back(sz);
            swprintf(sz, 512, L"used to craft %lu items", kUsed[t]);
            kCells.emplace_back(sz);
        }
    }
}

double ViewAll(CPluginSystem* s, CGui_Grid& g)
{
    return Seconds(3, [&] {
        // Clearing is part of the timed step, so each run starts without the rows of the run
        // before.
        g.Clear();
        for (unsigned long c = 0; c < s->GetRules()->GetBasicItemTemplate().GetNumItems(); ++c)
            s->RefreshItemGrid(&g, c);
    });
}
} // namespace

int main()
{
    // Unbuffered output shows a finished figure at once, even if a later part stops the program.
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    InitializeCore(GetModuleHandleW(nullptr));
    {
        // The inner block makes the host and the grid go out of scope before DeInitializeCore
        // runs.
        CTestPluginHost kHost(800, 600);
        CPluginSystem* lpSystem = new CPluginSystem;
        kHost.Boot(lpSystem);
        CGui_Grid g;
        CPluginSystem::AddItemColumns(&g);
        std::vector<std::wstring> kCells;
        const unsigned long n = 5000;
        Generate(lpSystem->GetRules(), n);
        const double dOursN = ViewAll(lpSystem, g);
        const double dPlainN = Seconds(3, [&] { PlainTexts(lpSystem->GetRules(), lpSystem->GetLanguage(), kCells); });
        Generate(lpSystem->GetRules(), 2 * n);
        const double dOurs2N = ViewAll(lpSystem, g);
        const double dPlain2N = Seconds(3, [&] { PlainTexts(lpSystem->GetRules(), lpSystem->GetLanguage(), kCells); });
        // Twice the templates should take about twice the time; a target of 2.2 leaves ten percent
        // for noise, while quadratic growth would show as about 4.
        std::printf("View All Item Types, n = %lu: %.1f ms (plain loop %.1f ms, plain / ours %.2f, target 0.5); "
                    "2n: %.1f ms (plain %.1f ms, %.2f); 2n beside n %.2f (target 2.2)\n",
                    n, dOursN * 1e3, dPlainN * 1e3, dPlainN / dOursN, dOurs2N * 1e3, dPlain2N * 1e3, dPlain2N / dOurs2N,
                    dOurs2N / dOursN);

        CreateDirectoryW(L"tests", nullptr);
        const wchar_t* lpOurs = L"tests\\bench_item_viewer.xls";
        const wchar_t* lpDirect = L"tests\\bench_item_viewer_direct.xls";
        const double dSave = Seconds(3, [&] { CPluginSystem::SaveTableToFile(&g, lpOurs); });
        const double dDirect = Seconds(3, [&] {
            CSpreadsheet_Workbook kBook;
            kBook.New(1);
            CSpreadsheet_Sheet* lpSheet = kBook.GetSheet(0);
            for (unsigned long c = 0; c < g.GetNumColumns(); ++c)
                lpSheet->SetText(0, c, g.GetColumnTitle(c), 0);
            // Titles take sheet row 0 and row 1 stays empty, so grid row 0 goes to sheet row 2.
            // SetText takes the row first, GetCell the column first.
            for (unsigned long r = 0; r < g.GetNumRows(); ++r)
                for (unsigned long c = 0; c < g.GetNumColumns(); ++c)
                    lpSheet->SetText(r + 2, c, g.GetCell(c, r), 0);
            kBook.SaveAs(lpDirect);
        });
        std::printf("SaveTableToFile of %lu rows %.1f ms, the writer fed directly %.1f ms; direct / ours %.2f "
                    "(target 0.8)\n",
                    g.GetNumRows(), dSave * 1e3, dDirect * 1e3, dDirect / dSave);
        DeleteFileW(lpOurs);
        DeleteFileW(lpDirect);
        // The system is shut down through the host that booted it before it is deleted, and the
        // host's tool page is emptied in between.
        kHost.ShutDown(lpSystem);
        kHost.lpToolPage->RemoveAllControls();
        delete lpSystem;
    }
    DeInitializeCore(GetModuleHandleW(nullptr));
    return 0;
}
