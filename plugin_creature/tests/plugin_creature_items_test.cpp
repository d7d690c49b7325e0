// The item database viewer: the page's controls, columns and menus, the
// item table's cells on the sample rules and on templates made here, the
// column views and row heights, the two count boxes read off the screen, the
// painter read back from the theme's back buffer, the spreadsheet export
// (python3-xlrd reads it: spreadsheet_read_back.py runs
// ItemViewerSheet.ForTheHostsReader and checks item_viewer.xls) and a seeded
// fuzz of the rules values the viewer looks up.
#include "plugin_creature_test_support.h"

#include "core_gui_button.h"
#include "core_gui_grid.h"
#include "core_gui_popupmenu.h"
#include "core_gui_tab.h"
#include "core_gui_theme.h"
#include "core_gui_window.h"

#include "ulmex_kyr_database_itemtemplate.h"
#include "ulmex_kyr_database_names.h"

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

using namespace creaturetest;

namespace
{
typedef CDataBase_ItemCategory::CItem CItem;
typedef CPluginSystem S;

std::vector<std::wstring> Row(CGui_Grid* g, unsigned long r)
{
    std::vector<std::wstring> k;
    for (unsigned long c = 0; c < g->GetNumColumns(); ++c)
        k.push_back(g->GetCell(c, r) ? g->GetCell(c, r) : L"<none>");
    return k;
}

// Gives one entry per column so that the result can be compared with Shown. The vectors are
// compared by length as well, so the comparison also fails when the grid does not have
// NumItemColumns columns.
std::vector<int> Visibility(CGui_Grid* g)
{
    std::vector<int> k;
    for (unsigned long c = 0; c < g->GetNumColumns(); ++c)
        k.push_back(g->GetColumnVisibility(c));
    return k;
}

// 1 for the columns listed, 0 for the others of the 26.
std::vector<int> Shown(std::initializer_list<std::pair<int, int>> kRanges)
{
    std::vector<int> k(S::NumItemColumns, 0);
    // Both ends of a range are included: {{0, 2}, {14, 25}} sets 3 + 12 = 15 entries. The index is
    // not checked, so a range must end below NumItemColumns.
    for (const auto& r : kRanges)
        for (int c = r.first; c <= r.second; ++c)
            k[c] = 1;
    return k;
}

// The row whose "item" cell (the name key when it has no text) is that.
unsigned long FindRow(CGui_Grid* g, const std::wstring& kName)
{
    // The first match wins, so a test that looks a row up by name needs a name no earlier row has.
    // Rows whose name cell is null are passed over, and 0xFFFFFFFF means no row matched.
    for (unsigned long r = 0; r < g->GetNumRows(); ++r)
        if (g->GetCell(1, r) && kName == g->GetCell(1, r))
            return r;
    return 0xFFFFFFFF;
}

CItem* AddTemplate(CDataBase_Rules* r, unsigned long dwCategory, const wchar_t* lpKey)
{
    // The template goes to the end of the category's list, so its index is the number of
    // variations the category had before the call. Tests use this to refer to templates they have
    // just added. The category must already exist.
    CItem* i = r->GetBasicItemTemplate().Get(dwCategory)->kVariations.Add();
    i->kName = lpKey;
    return i;
}

// The language's text of a key made here.
void SetText(CSys_Language* lpLanguage, const wchar_t* lpKey, const wchar_t* lpText)
{
    *lpLanguage->GetTextTree()->CreateKey(lpKey, 1, nullptr) = lpText;
}

void AddComponent(CItem* i, unsigned long dwCategory, unsigned long dwTemplate, unsigned long dwCount)
{
    // Nothing here checks that the category or the template exists, which lets the tests build
    // requirements that point nowhere. The three numbers are cut to 16 bits, so values up to
    // 0xFFFF pass unchanged.
    CDataBase_ItemCategory::CRequiresForCreation* c = i->kCreationRequirements.Add();
    c->wItemType = static_cast<unsigned short>(dwCategory);
    c->wItemVariation = static_cast<unsigned short>(dwTemplate);
    c->wNumItems = static_cast<unsigned short>(dwCount);
}

// Rules of 37 empty categories.
void EmptyCategories(CDataBase_Rules* r)
{
    // Without Destroy the new categories would follow the sample ones and the indexes used by
    // AddTemplate would reach the old lists. dwType is set to the position, so a category's index
    // and its type agree.
    r->Destroy();
    for (unsigned long c = 0; c < Kyr_NumItemCategories; ++c)
        r->GetBasicItemTemplate().Add()->dwType = c;
}

// The box's text, answered with OK while the viewer shows it.
std::wstring CountBox(S* s, unsigned long dwChoice, const wchar_t* lpTitle)
{
    // The box blocks the thread that opens it, so the driver thread must be waiting before
    // OnFilterMenu is called. It writes kText and bAnswered through references, and both are read
    // here after Join.
    std::wstring kText;
    bool bAnswered = false;
    guitest::CDriverThread kDriver([&]() { bAnswered = guitest::AnswerMessageBox(lpTitle, IDOK, &kText); });
    s->OnFilterMenu(dwChoice);
    kDriver.Join(20000);
    EXPECT_TRUE(bAnswered) << "no box \"" << std::string(lpTitle, lpTitle + std::wcslen(lpTitle)) << "\"";
    return kText;
}

// A menu line reduced to what the tests compare. dwID is the choice number in the form the menu
// handlers take it, not the command stored in the menu item.
struct SMenuLine
{
    std::wstring kText;
    unsigned long dwID; // 0xFFFFFFFF for a separator
};

// Flattens a built menu into its lines. The title goes to lpTitle and takes no place in the list,
// so index 0 is the first line under it. A menu without a title leaves lpTitle as it was. The
// stored command is one above the choice number: command 1 is reported as choice 0.
std::vector<SMenuLine> MenuLines(CGui_PopupMenu& m, std::wstring* lpTitle)
{
    std::vector<SMenuLine> k;
    for (unsigned long i = 0; i < m.GetItems().GetNumItems(); ++i)
    {
        CGui_PopupMenuItem* it = m.GetItems().Get(i);
        if (it->dwFlags & GPM_Title)
            *lpTitle = it->szText;
        else if (it->dwFlags & GPM_Separator)
            k.push_back({L"", 0xFFFFFFFF});
        else
            k.push_back({it->szText, it->dwCommand - 1});
    }
    return k;
}
} // namespace

// Checks the page as it is laid out after boot: seven buttons in a strip, the four grids under
// them and the columns of the item table, then which table stays shown when pages are switched.
TEST(ItemViewer, ThePageHoldsItsControlsGridsAndColumns)
{
    CBooted s;
    CGui_Window* p = s->GetItemPage();
    ASSERT_NE(p, nullptr);
    // The page has to be the active one before visibility is tested, because IsWindowVisible is
    // false for a child whose parent is hidden. Resize then lays out the controls whose positions
    // are checked below.
    s->GetTab()->ActivateTab(S::Page_ItemDataBase);
    p->Resize();
    const struct
    {
        const wchar_t* lpText;
        unsigned long dwIcon;
    } kButtons[] = {{L"File", 167},   {L"", 217}, {L"Items", 167},  {L"", 217},
                    {L"Filter", 167}, {L"", 217}, {L"", 0xFFFFFFFF}};
    // The expected left edge of the next button. It grows by the measured widths, so the strip
    // must have neither gaps nor overlaps.
    int x = 0;
    for (unsigned long b = 0; b < 7; ++b)
    {
        auto* lpButton = static_cast<CGui_Button*>(p->GetControl(b));
        ASSERT_NE(lpButton, nullptr) << b;
        EXPECT_EQ(std::wstring(lpButton->GetText().Get()), kButtons[b].lpText);
        EXPECT_EQ(lpButton->GetIcon(), kButtons[b].dwIcon);
        EXPECT_NEAR(lpButton->GetBackColor().r, 190.0f / 255.0f, 1e-3f) << b;
        EXPECT_NEAR(lpButton->GetBackColor().b, 190.0f / 255.0f, 1e-3f) << b;
        EXPECT_EQ(lpButton->GetX(), x) << b;
        EXPECT_EQ(lpButton->GetY(), 0);
        EXPECT_EQ(lpButton->GetHeight(), 21);
        // Three width rules: the last button takes what is left of the page, a button with text
        // has its optimal width (the one at index 2 gets two pixels more), and the textless ones
        // between them are 5 pixels wide.
        const int iWidth = b == 6                  ? p->GetWidth() - x
                           : kButtons[b].lpText[0] ? static_cast<int>(lpButton->GetOptimalWidth()) + (b == 2 ? 2 : 0)
                                                   : 5;
        EXPECT_EQ(lpButton->GetWidth(), iWidth) << b;
        x += lpButton->GetWidth();
    }
    EXPECT_EQ(s->GetCurrentTable(), 7u);
    // The numbers 7 to 10 serve both as control numbers on the page and as table numbers, so the
    // value from GetCurrentTable can be handed to GetItemViewerGrid.
    for (unsigned long g = 7; g <= 10; ++g)
    {
        CGui_Grid* lpGrid = s->GetItemViewerGrid(g);
        ASSERT_NE(lpGrid, nullptr);
        EXPECT_EQ(p->GetControl(g), lpGrid);
        EXPECT_EQ(lpGrid->GetRowHeight(), 20u);
        EXPECT_EQ(lpGrid->GetLeftOffset(), 0);
        // With colour channels between 0 and 1, a sum of 3 can only be white and a sum of 0 can
        // only be black, so one comparison covers the three channels.
        EXPECT_EQ(lpGrid->GetBackColor().r + lpGrid->GetBackColor().g + lpGrid->GetBackColor().b, 3.0f);
        EXPECT_EQ(lpGrid->GetTextColor().r + lpGrid->GetTextColor().g + lpGrid->GetTextColor().b, 0.0f);
        EXPECT_EQ(IsWindowVisible(lpGrid->GetHwnd()) != 0, g == 7) << g;
    }
    CGui_Grid* g = s->GetItemViewerGrid(7);
    // The grid keeps a margin of 2 pixels on all sides below the buttons: top 21 + 2 = 23, width
    // less 2 + 2 = 4, height less 23 + 2 = 25.
    EXPECT_EQ(g->GetX(), 2);
    EXPECT_EQ(g->GetY(), 23);
    EXPECT_EQ(g->GetWidth(), p->GetWidth() - 4);
    EXPECT_EQ(g->GetHeight(), p->GetHeight() - 25);
    const wchar_t* kTitles[] = {L"id",
                                L"item",
                                L"icon",
                                L"usable",
                                L"destroyed when used",
                                L"usable by male",
                                L"usable by female",
                                L"usable by human",
                                L"usable by elf",
                                L"usable by danian",
                                L"requires target",
                                L"creates entity",
                                L"instant",
                                L"never randomly generated",
                                L"armor",
                                L"defense",
                                L"damage",
                                L"resistance",
                                L"base cost",
                                L"level",
                                L"requires faith",
                                L"weight",
                                L"cooldown",
                                L"crafting",
                                L"effects",
                                L"used in crafting"};
    const unsigned long kWidths[] = {60,  150, 60, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100,
                                     100, 80,  80, 80,  80,  150, 80,  80,  80,  80,  400, 300, 300};
    ASSERT_EQ(g->GetNumColumns(), 26u);
    for (unsigned long c = 0; c < 26; ++c)
    {
        EXPECT_EQ(std::wstring(g->GetColumnTitle(c)), kTitles[c]);
        EXPECT_EQ(g->GetColumn(c)->dwWidth, kWidths[c]) << c;
        EXPECT_EQ(g->GetColumn(c)->dwIcon, 0xFFFFFFFFu) << c;
    }
    // Columns 3 to 13 are the eleven flag columns. They exist from the start and are merely
    // hidden, so column numbers stay the same whichever view is chosen.
    EXPECT_EQ(Visibility(g), Shown({{0, 2}, {14, 25}})) << "flag columns hidden at build";
    EXPECT_EQ(s->GetItemViewerGrid(8)->GetNumColumns(), 8u);
    EXPECT_EQ(s->GetItemViewerGrid(9)->GetNumColumns(), 16u);
    EXPECT_EQ(s->GetItemViewerGrid(10)->GetNumColumns(), 3u);
    // A table shown stays the current one across page switches.
    s->OnFilterMenu(S::FilterMenu_SpecialTable);
    EXPECT_EQ(s->GetCurrentTable(), 9u);
    EXPECT_TRUE(IsWindowVisible(s->GetItemViewerGrid(9)->GetHwnd()));
    EXPECT_FALSE(IsWindowVisible(g->GetHwnd()));
    s->GetTab()->ActivateTab(S::Page_Design);
    s->GetTab()->ActivateTab(S::Page_ItemDataBase);
    EXPECT_EQ(s->GetCurrentTable(), 9u);
    // Res_Error for the mouse move is the expected answer to a message the page does not handle
    // itself, while the size message is taken and answered with Res_Ok.
    EXPECT_EQ(s->MessageLoop_ItemDataBase(p->GetHwnd(), WM_SIZE, 0, 0), Res_Ok);
    EXPECT_EQ(s->MessageLoop_ItemDataBase(p->GetHwnd(), WM_MOUSEMOVE, 0, 0), Res_Error);
}

// The menus are built without being opened, so their texts and choice numbers can be compared
// without a driver thread. The last part repeats the items menu after the rules have been emptied.
TEST(ItemViewer, TheThreeMenus)
{
    CBooted s;
    CGui_Window* p = s->GetItemPage();
    std::wstring kTitle;
    {
        CGui_PopupMenu m;
        ASSERT_EQ(s->BuildFileMenu(m, p), Res_Ok);
        const std::vector<SMenuLine> k = MenuLines(m, &kTitle);
        EXPECT_EQ(kTitle, L"FILE MENU");
        ASSERT_EQ(k.size(), 1u);
        EXPECT_EQ(k[0].kText, L"Export Table To File...");
        EXPECT_EQ(k[0].dwID, 0u);
    }
    {
        CGui_PopupMenu m;
        ASSERT_EQ(s->BuildFilterMenu(m, p), Res_Ok);
        const std::vector<SMenuLine> k = MenuLines(m, &kTitle);
        EXPECT_EQ(kTitle, L"FILTER MENU");
        // The lines are not in the order of their numbers: 9 stands second and 10 last. The
        // numbers are what OnFilterMenu acts on, so moving a line in the menu must not renumber
        // it.
        const std::vector<std::pair<std::wstring, unsigned long>> kExpected = {
            {L"Get Number of Items in Database", 0},
            {L"Get Number of Craftable Items By Category", 9},
            {L"", 0xFFFFFFFF},
            {L"Show Item Flags Columns", 1},
            {L"Show Item Data Columns", 2},
            {L"Show Item Crafting Columns", 3},
            {L"", 0xFFFFFFFF},
            {L"Show Lines 20 Pixels High", 4},
            {L"Show Lines 40 Pixels High", 5},
            {L"Show Lines 64 Pixels High", 6},
            {L"", 0xFFFFFFFF},
            {L"Show Racial/Crafting Modifiers Table", 7},
            {L"Show Special Modifiers Table", 8},
            {L"Show Creature Items Table", 10}};
        ASSERT_EQ(k.size(), kExpected.size());
        for (size_t i = 0; i < k.size(); ++i)
        {
            EXPECT_EQ(k[i].kText, kExpected[i].first) << i;
            EXPECT_EQ(k[i].dwID, kExpected[i].second) << i;
        }
    }
    {
        CGui_PopupMenu m;
        ASSERT_EQ(s->BuildItemsMenu(m, p), Res_Ok);
        const std::vector<SMenuLine> k = MenuLines(m, &kTitle);
        EXPECT_EQ(kTitle, L"ITEMS MENU");
        // 37 category lines, then a separator and "View All Item Types", which makes 39. A
        // category's line number is also its choice number, so OnItemsMenu can use the choice as
        // the category index.
        ASSERT_EQ(k.size(), 37u + 2u) << "the sample rules hold every category";
        for (unsigned long c = 0; c < 37; ++c)
        {
            EXPECT_EQ(k[c].kText, Kyr_ItemCategoryNames[c]);
            EXPECT_EQ(k[c].dwID, c);
        }
        EXPECT_EQ(k[37].dwID, 0xFFFFFFFFu);
        EXPECT_EQ(k[38].kText, L"View All Item Types");
        EXPECT_EQ(k[38].dwID, 1000u);
    }
    // Without rules only "View All Item Types" is left, and it fills nothing.
    s->GetRules()->Destroy();
    CGui_PopupMenu m;
    ASSERT_EQ(s->BuildItemsMenu(m, p), Res_Ok);
    const std::vector<SMenuLine> k = MenuLines(m, &kTitle);
    // What is left is the separator at 0 and "View All Item Types" at 1; the category lines follow
    // the rules that are loaded.
    ASSERT_EQ(k.size(), 2u);
    EXPECT_EQ(k[1].kText, L"View All Item Types");
    CGui_Grid* g = s->GetItemViewerGrid(7);
    // Showing all types of an empty database succeeds with no rows, but asking for category 0 by
    // number fails, since that category no longer exists.
    EXPECT_EQ(s->OnItemsMenu(S::ItemMenu_AllTypes), Res_Ok);
    EXPECT_EQ(g->GetNumRows(), 0u);
    EXPECT_EQ(s->RefreshItemGrid(g, 0), Res_Error);
    EXPECT_EQ(s->RefreshItemGrid(nullptr, 0), Res_Error);
}

// Builds templates with chosen values, fills a grid of its own from two categories and compares
// the texts. The values cover both the normal wording and the "?" shown when a number has no entry
// in its table.
TEST(ItemViewer, CellsOfTheItemTable)
{
    CBooted s;
    CDataBase_Rules* r = s->GetRules();
    ASSERT_GE(r->GetBasicItemTemplate().GetNumItems(), 37u);
    const unsigned long V = 20, W = 26; // valuables, wood
    // Taken before anything is added, so it is the index of the first wood template made here:
    // Wood Zero is dwWood, Wood One dwWood + 1 and Wood Three dwWood + 2. The digit in a name
    // tells how many templates use it, not its index.
    const unsigned long dwWood = r->GetBasicItemTemplate().Get(W)->GetNumVariations();
    CItem* a = AddTemplate(r, V, L"tests\\viewer_a");
    // Shown in steps of 100: 123456 / 10000 is 12 gold, the remaining 3456 / 100 is 34 silver, and
    // 56 copper is left.
    a->dwGold = 123456;
    // Bits 0, 2 and 10. Flag bit n belongs to column 3 + n, so the marks are expected in columns
    // 3, 5 and 13.
    a->dwFlags = 0x1 | 0x4 | 0x400;
    a->wIcon = 34;
    a->dwArmor = 7;
    a->dwDefense = 8;
    a->dwDamage = 9;
    a->dwResistances[0] = 5;
    a->dwResistances[6] = 3;
    a->dwMinLevel = 2;
    a->dwMaxLevel = 11;
    a->dwRequiredFaith = 4;
    a->fWeight = 1.5f;
    a->dwCooldownGroup = 12;
    a->fCooldownTime = 2.5f;
    CDataBase_Effect* e = a->kEffects.Add();
    e->fFullTime = 10.0f;
    e->dwFlags = CDataBase_Effect::Flag_AffectsRadius | CDataBase_Effect::Flag_AffectsGroup;
    e->fRadius = 4.0f;
    e->dwAIGroup = 1;
    // Entry 1 is left unset to show that an unused slot between two used ones adds no text. Entry
    // 2 has a type without a name and comes out as "? 2".
    e->kSubEffects[0] = {9, 5, 0, 0};
    e->kSubEffects[2] = {39, 2, 0, 0}; // no such type
    // The second effect has no radius flag and no sub-effects, so its text leaves out the radius
    // and ends in empty brackets. Its AI group 0 reads "player", where group 1 above reads "AI
    // creatures".
    CDataBase_Effect* f = a->kEffects.Add();
    f->fFullTime = 3.0f;
    f->dwFlags = CDataBase_Effect::Flag_AffectsGroup;
    f->dwAIGroup = 0;
    // Three wood templates: used by none, by one (b) and by three (b, c, d).
    AddTemplate(r, W, L"tests\\viewer_wood0");
    AddTemplate(r, W, L"tests\\viewer_wood1");
    AddTemplate(r, W, L"tests\\viewer_wood3");
    CItem* b = AddTemplate(r, V, L"tests\\viewer_b");
    AddComponent(b, W, dwWood + 1, 2);
    AddComponent(b, W, dwWood + 2, 1);
    b->dwCreationSkill = 21;
    b->dwCreationSkillLevel = 15;
    // Equal bounds are written as one number, "level 3 item". Template c below has 3 and 8 and
    // gets the range "level 3-8 item".
    b->dwLevelOfCreation[0] = b->dwLevelOfCreation[1] = 3;
    CItem* c = AddTemplate(r, V, L"tests\\viewer_c");
    AddComponent(c, W, dwWood + 2, 4);
    AddComponent(c, 99, 0, 1);          // no such category
    AddComponent(c, W, dwWood + 50, 1); // no such template
    c->dwCreationSkill = 37;            // no such skill
    c->dwLevelOfCreation[0] = 3;
    c->dwLevelOfCreation[1] = 8;
    c->dwCooldownGroup = 27; // no such group
    // No craft skill is set here, so the crafting text stops after the component list and keeps
    // its trailing comma and space.
    CItem* d = AddTemplate(r, V, L"tests\\viewer_d");
    AddComponent(d, W, dwWood + 2, 1);

    const wchar_t* kTexts[][2] = {{L"tests\\viewer_a", L"Viewer A"},      {L"tests\\viewer_b", L"Viewer B"},
                                  {L"tests\\viewer_c", L"Viewer C"},      {L"tests\\viewer_d", L"Viewer D"},
                                  {L"tests\\viewer_wood0", L"Wood Zero"}, {L"tests\\viewer_wood1", L"Wood One"},
                                  {L"tests\\viewer_wood3", L"Wood Three"}};
    for (const auto& t : kTexts)
        SetText(s->GetLanguage(), t[0], t[1]);

    // A grid on its own, apart from the page's. RefreshItemGrid adds its rows to those already
    // there, so after the two calls below the grid holds valuables followed by wood. Replacing the
    // rows is left to OnItemsMenu.
    CGui_Grid g;
    ASSERT_EQ(S::AddItemColumns(&g), Res_Ok);
    ASSERT_EQ(s->RefreshItemGrid(&g, V), Res_Ok);
    ASSERT_EQ(s->RefreshItemGrid(&g, W), Res_Ok);
    const unsigned long ra = FindRow(&g, L"Viewer A");
    ASSERT_NE(ra, 0xFFFFFFFFu);
    const std::vector<std::wstring> kA = Row(&g, ra);
    // The id is the template's index within its category, not the row number. Four templates were
    // added to the valuables and this was the first of them, hence the count less 4.
    EXPECT_EQ(kA[0], std::to_wstring(r->GetBasicItemTemplate().Get(V)->GetNumVariations() - 4));
    EXPECT_EQ(kA[2], L"34");
    const unsigned long kFlagIcons[] = {1,          0xFFFFFFFF, 1,          0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF,
                                        0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 1};
    for (unsigned long i = 0; i < 11; ++i)
    {
        // A flag cell has no text. A set flag is shown by icon 1 and a clear one by 0xFFFFFFFF,
        // which stands for no icon.
        EXPECT_EQ(kA[3 + i], L"") << i;
        EXPECT_EQ(g.GetRow(ra)->kCells.Get(3 + i)->dwIcon, kFlagIcons[i]) << "flag bit " << i;
    }
    EXPECT_EQ(g.GetRow(ra)->kCells.Get(1)->dwIcon, 0xFFFFFFFFu);
    const std::vector<std::wstring> kData(kA.begin() + 14, kA.end());
    EXPECT_EQ(kData, (std::vector<std::wstring>{
                         L"7", L"8", L"9", L"cold resistance 5, magic resistance 3", L"12 gold 34 silver 56 copper",
                         L"2-11", L"4", L"1.50 kg", L"2.5 sec items_food", L"",
                         L"lasts 10.0 sec, works in radius 4.0 m, works on AI creatures (modify_armor 5, ? 2, )"
                         L"lasts 3.0 sec, works on player ()",
                         L""}));
    const std::vector<std::wstring> kB = Row(&g, FindRow(&g, L"Viewer B"));
    EXPECT_EQ(kB[23], L"2 x Wood One, 1 x Wood Three, needs 15 cooking, creates level 3 item");
    EXPECT_EQ(kB[22], L"") << "no cooldown group";
    EXPECT_EQ(kB[17], L"");
    const std::vector<std::wstring> kC = Row(&g, FindRow(&g, L"Viewer C"));
    EXPECT_EQ(kC[23], L"4 x Wood Three, 1 x ?, 1 x ?, needs 0 ?, creates level 3-8 item");
    // Just the last six characters are compared, because the test sets no cooldown time for this
    // template and so fixes no number before " sec ?".
    EXPECT_EQ(kC[22].substr(kC[22].size() - 6), L" sec ?");
    EXPECT_EQ(Row(&g, FindRow(&g, L"Viewer D"))[23], L"1 x Wood Three, ") << "no craft skill";
    EXPECT_EQ(Row(&g, FindRow(&g, L"Wood Zero"))[25], L"");
    // A single user is named by its key, although a text for that key exists. With several users
    // the cell gives their number instead: b, c and d make 3.
    EXPECT_EQ(Row(&g, FindRow(&g, L"Wood One"))[25], L"used to craft 1 item (tests\\viewer_b)");
    EXPECT_EQ(Row(&g, FindRow(&g, L"Wood Three"))[25], L"used to craft 3 items");
    EXPECT_EQ(Row(&g, FindRow(&g, L"Wood Zero"))[0], std::to_wstring(dwWood));
    // A sample template shows its language text, not its key.
    CItem* lpSample = r->GetBasicItemTemplate().Get(W)->GetVariation(0);
    ASSERT_NE(lpSample, nullptr);
    CSys_String* lpText = s->GetLanguage()->GetText(lpSample->kName.Get());
    ASSERT_NE(lpText, nullptr) << "the sample rules' names have texts";
    EXPECT_EQ(std::wstring(g.GetCell(1, FindRow(&g, lpText->Get()))), lpText->Get());
    // The number of categories is the first index past the end, so this is the nearest value that
    // must be refused.
    EXPECT_EQ(s->RefreshItemGrid(&g, r->GetBasicItemTemplate().GetNumItems()), Res_Error);
}

TEST(ItemViewer, ItemsMenuChoicesViewsAndRowHeights)
{
    CBooted s;
    CDataBase_Rules* r = s->GetRules();
    CGui_Grid* g = s->GetItemViewerGrid(7);
    s->OnFilterMenu(S::FilterMenu_CreatureDropTable);
    EXPECT_EQ(s->GetCurrentTable(), 10u);
    EXPECT_EQ(s->GetItemViewerGrid(10)->GetNumRows(), 96u + 337u);
    ASSERT_EQ(s->OnItemsMenu(S::ItemMenu_AllTypes), Res_Ok);
    EXPECT_EQ(s->GetCurrentTable(), 7u);
    // dwRow is the grid row where the current category starts. Ids begin at 0 again in each
    // category, so row dwRow + t must show t. The loop stops at the last grid row, which leaves a
    // wrong row total to be reported by the count check after it.
    unsigned long dwAll = 0, dwRow = 0;
    for (unsigned long c = 0; c < r->GetBasicItemTemplate().GetNumItems(); ++c)
    {
        const unsigned long n = r->GetBasicItemTemplate().Get(c)->GetNumVariations();
        dwAll += n;
        for (unsigned long t = 0; t < n && dwRow + t < g->GetNumRows(); ++t)
            EXPECT_EQ(std::wstring(g->GetCell(0, dwRow + t)), std::to_wstring(t)) << "category " << c;
        dwRow += n;
    }
    EXPECT_EQ(g->GetNumRows(), dwAll);
    EXPECT_GT(dwAll, 37u);
    // One category replaces the rows; a choice past the categories (a
    // dismissed menu) keeps them.
    ASSERT_EQ(s->OnItemsMenu(19), Res_Ok);
    EXPECT_EQ(g->GetNumRows(), r->GetBasicItemTemplate().Get(19)->GetNumVariations());
    s->OnItemsMenu(CGui_PopupMenu::Dismissed);
    s->OnItemsMenu(37);
    EXPECT_EQ(g->GetNumRows(), r->GetBasicItemTemplate().Get(19)->GetNumVariations());

    // The cases run in order and depend on it: choice 11 must leave the columns as the crafting
    // view before it set them. Column 19, the level, belongs to both the data and the crafting
    // view.
    const struct
    {
        unsigned long dwChoice;
        std::vector<int> kShown;
    } kViews[] = {
        {S::FilterMenu_ShowFlags, Shown({{0, 13}})},
        {S::FilterMenu_ShowData, Shown({{0, 2}, {14, 22}})},
        {S::FilterMenu_ShowCrafting, Shown({{0, 2}, {19, 19}, {23, 25}})},
        {11, Shown({{0, 2}, {19, 19}, {23, 25}})}, // above 10: nothing
    };
    for (const auto& v : kViews)
    {
        s->OnFilterMenu(v.dwChoice);
        EXPECT_EQ(Visibility(g), v.kShown) << v.dwChoice;
    }
    EXPECT_EQ(S::ToggleGridItemVisibility_Data(nullptr), Res_Error);
    // Gives the first height change a position to reset. The position is not moved again, so the
    // later rounds check that it stays at 0.
    g->SetScrollbarPosition(30);
    // 12 is no menu choice, so the height must still be the 20 set by the entry before it. That
    // entry therefore has to stay in front of it.
    const std::pair<unsigned long, unsigned long> kHeights[] = {
        {S::FilterMenu_Lines40, 40}, {S::FilterMenu_Lines64, 64}, {S::FilterMenu_Lines20, 20}, {12, 20}};
    for (const auto& h : kHeights)
    {
        s->OnFilterMenu(h.first);
        EXPECT_EQ(g->GetRowHeight(), h.second) << h.first;
        EXPECT_EQ(g->GetScrollbarPosition(), 0u);
    }
    EXPECT_EQ(s->GetCurrentTable(), 7u);
}

// Uses rules built from nothing, so the numbers in both texts can be worked out by hand from the
// templates added here.
TEST(ItemViewer, TheCountBoxes)
{
    CBooted s;
    CDataBase_Rules* r = s->GetRules();
    EmptyCategories(r);
    // 12 brewing recipes (20 %), 3 cooking, 1 of a skill outside the list.
    for (int i = 0; i < 12; ++i)
        AddTemplate(r, 22, L"tests\\potion")->dwCreationSkill = 20;
    for (int i = 0; i < 3; ++i)
    {
        CItem* t = AddTemplate(r, 19, L"tests\\food");
        t->dwCreationSkill = 21;
        // Levels 2 to 4 give 4 - 2 + 1 = 3 variations for each food. Templates with both levels at
        // 0 count as one.
        t->dwLevelOfCreation[0] = 2;
        t->dwLevelOfCreation[1] = 4;
    }
    AddTemplate(r, 0, L"tests\\helm")->dwCreationSkill = 3;
    AddTemplate(r, 4, L"tests\\boots");
    // The percentages are shares of 60 recipes, not of the total: 12 / 60 is 20 % and 3 / 60 is 5
    // %. The helm's skill has no line of its own but is in the total, 12 + 3 + 1 = 16. The boots
    // have no craft skill and are not counted.
    EXPECT_EQ(CountBox(s.Get(), S::FilterMenu_CountCraftable, L"Number of craftable items by skill"),
              L"Armorsmithing:\t0 items\t0%\nBrewing:\t\t12 items\t20%\nCooking:\t\t3 items\t5%\nHerbalism:\t0 "
              L"items\t0%\nJewelcrafting:\t0 items\t0%\nLeatherworking:\t0 items\t0%\nMetalworking:\t0 items\t0%\n"
              L"Mining:\t\t0 items\t0%\nWeaponsmithing:\t0 items\t0%\nLumbering:\t0 items\t0%\n"
              L"___________________________________\nTotal:\t\t16 items\n");
    // Modifiers: a racial one for helms and boots (2 templates), a special
    // one for potions (12).
    CDataBase_ItemTemplate_RacialMaterial* m = r->GetRacialMaterialItemTemplate().Add();
    // A bit number in kAppliesTo is a category index. Bits 0 and 4 reach one helm and one pair of
    // boots, which gives the 2 in the "special variations" line. Bit 22 on the special template
    // reaches the 12 potions in the "magical variations" line. The total is 17 + 23 + 2 + 12 = 54.
    m->kAppliesTo.SetBit(0, 1);
    m->kAppliesTo.SetBit(4, 1);
    r->GetSpecialItemTemplate().Add()->kAppliesTo.SetBit(22, 1);
    // 17 templates; variations 12 + 1 + 1 of level 0-0 and 3 of 2-4: 17 + 6.
    EXPECT_EQ(s->GetItemCountText(),
              L"Total number of items in database: 17\nTotal number of item variations (without parameter "
              L"variations): 23\nAdditional number of special variations (without parameter variations): 2\n"
              L"Additional number of magical variations (without parameter variations): 12\nTotal: 54");
    const std::wstring kShown = CountBox(s.Get(), S::FilterMenu_CountItems, L"Number of items");
    EXPECT_EQ(kShown, s->GetItemCountText());
    // 60 and 61 recipes of one skill: 100 %.
    for (int n : {60, 61})
    {
        // The rules are emptied in both rounds; otherwise the second would count 60 + 61 recipes.
        // At 61 the share would pass 100 %, so this round shows that the figure is capped.
        EmptyCategories(r);
        for (int i = 0; i < n; ++i)
            AddTemplate(r, 28, L"tests\\herb")->dwCreationSkill = 22;
        const std::wstring k = s->GetCraftableCountText();
        EXPECT_NE(k.find(L"Herbalism:\t" + std::to_wstring(n) + L" items\t100%\n"), std::wstring::npos) << k;
    }
}

// Calls the row painter directly and reads the pixels back from the theme's off-screen bitmap, so
// no window has to be visible. Checks look at single points for the picture and count coloured
// pixels for the texts.
TEST(ItemViewer, ThePainterShowsTheAtlasCell)
{
    CBooted s(MadeWithAtlas());
    CGui_Grid* g = s->GetItemViewerGrid(7);
    ASSERT_NE(g, nullptr);
    ASSERT_NE(g->GetTheme(), nullptr);
    HDC hDC = g->GetTheme()->GetBackDC();
    ASSERT_NE(hDC, nullptr);
    // The row fonts (7 and 9) where the test theme has none.
    TPArray<CGui_Font, 128>& kFonts = g->GetTheme()->GetFontList();
    // Remembered so that the fonts added for this test can be removed at the end and the theme's
    // list returns to its former length.
    const unsigned long dwFonts = kFonts.GetNumItems();
    while (kFonts.GetNumItems() < 10)
        kFonts.Add()->Create(L"Tahoma", 14, 0);
    // The columns are copied because a later step hides one of them, and that must not change the
    // page's own grid.
    TPArray<CGui_Grid::SColumn, 128> kColumns;
    for (unsigned long c = 0; c < g->GetNumColumns(); ++c)
        *kColumns.Add() = *g->GetColumn(c);
    CGui_Grid::SRow kRow;
    for (unsigned long c = 0; c < S::NumItemColumns; ++c)
        kRow.kCells.Add()->kText = c == 1 ? L"Sword" : L"";
    // The row covers y from 40 to 79. Paint whitens the bitmap down to 120, so there are 40 clean
    // pixels above and below the row.
    const int y = 40, h = 40;
    CGui_Grid::SRowRenderData d{};
    d.dwRow = 0;
    d.lpTheme = g->GetTheme();
    d.x = 0;
    d.y = y;
    d.iRight = 800;
    d.iHeight = h;
    d.dwHighlightedColumn = 0xFFFFFFFF;
    auto Paint = [&](const wchar_t* lpIcon, int bSelected) {
        // The background is made white before each painting, so a pixel left by the call before
        // cannot satisfy or spoil a check.
        PatBlt(hDC, 0, 0, 800, 120, WHITENESS);
        kRow.kCells.Get(2)->kText = lpIcon;
        d.bSelected = bSelected;
        return S::GridRowRenderCallback(&kRow, kColumns, d, s.Get());
    };
    auto Pixel = [&](int px, int py) {
        const COLORREF k = GetPixel(hDC, px, py);
        // A COLORREF keeps red in its lowest byte. The bytes are swapped into 0xRRGGBB, the order
        // in which the expected colours are written.
        return (GetRValue(k) << 16) | (GetGValue(k) << 8) | GetBValue(k);
    };
    // Compares the three channels one by one and allows a difference of 3 in each, so small
    // rounding in the drawing does not fail a check.
    auto Near = [](unsigned long a, unsigned long b) {
        for (int sh = 0; sh < 24; sh += 8)
            if (std::abs(static_cast<int>((a >> sh) & 0xFF) - static_cast<int>((b >> sh) & 0xFF)) > 3)
                return false;
        return true;
    };
    // Pixels in the box whose colour is "reddish" (red well above green)
    // or dark green-grey (the unselected text colour).
    auto Count = [&](int x0, int x1, bool bRed) {
        int n = 0;
        for (int py = y; py < y + h; ++py)
            for (int px = x0; px < x1; ++px)
            {
                const unsigned long p = Pixel(px, py);
                const int r = (p >> 16) & 0xFF, gr = (p >> 8) & 0xFF;
                // White and plain grey count in neither mode: their red and green are equal, while
                // one test wants red more than 60 above green and the other wants green above red.
                // What is counted is therefore text, as long as the box stays clear of the
                // picture.
                n += bRed ? (r > gr + 60) : (r < 160 && gr < 190 && gr > r);
            }
        return n;
    };
    const int x2 = 60 + 150; // the icon column after "id" and "item"
    ASSERT_EQ(Paint(L"34", 0), Res_Ok);
    // Icon 34 is the cell in column 34 mod 32 = 2 and row 34 / 32 = 1. The point is the middle of
    // the 40 pixel square at the column's left edge.
    EXPECT_TRUE(Near(Pixel(x2 + 20, y + 20), AtlasCellColour(2, 1))) << std::hex << Pixel(x2 + 20, y + 20);
    // 37 pixels in, just inside the right edge of the square, which shows that the picture is
    // stretched to the row height. The next check, at 42, lies just outside it.
    EXPECT_TRUE(Near(Pixel(x2 + h - 3, y + h / 2), AtlasCellColour(2, 1))) << "a square of the row height";
    EXPECT_TRUE(Near(Pixel(x2 + h + 2, y + 5), 0xFFFFFF)) << "nothing right of the square but the number";
    EXPECT_TRUE(Near(Pixel(x2 + 20, y + 1), 0xFFFFFF)) << "clipped two pixels below the top";
    EXPECT_GT(Count(x2 + 45, x2 + 60, false), 0) << "the number on the right";
    EXPECT_GT(Count(60 + 25, 60 + 150, false), 0) << "the name";
    EXPECT_EQ(std::wstring(kRow.kCells.Get(2)->kText.Get()), L"34") << "the cell keeps its text";
    // A selected row's texts are red-brown.
    Paint(L"34", 1);
    EXPECT_GT(Count(60 + 25, 60 + 150, true), 0);
    EXPECT_GT(Count(x2 + 45, x2 + 60, true), 0);
    // A cell the atlas lacks, and a text that is no number: no picture.
    for (const wchar_t* lpIcon : {L"40", L"65535", L"-3", L"x"})
    {
        Paint(lpIcon, 0);
        // The middle of the square is still the white from before the painting. For "40" the cell
        // would be column 8, row 1.
        EXPECT_TRUE(Near(Pixel(x2 + 20, y + 20), 0xFFFFFF)) << std::hex << Pixel(x2 + 20, y + 20);
    }
    // A hidden column is not painted: the icon column moves left.
    kColumns.Get(1)->bVisible = 0;
    // With "item" hidden the icon column starts at 60, straight after "id". Icon 1 is cell (1, 0),
    // and the place where the picture stood before must stay white.
    Paint(L"1", 0);
    EXPECT_TRUE(Near(Pixel(60 + 20, y + 20), AtlasCellColour(1, 0)));
    EXPECT_EQ(Count(60 + 45, 60 + 150, false) > 0, true) << "the number after the square";
    EXPECT_TRUE(Near(Pixel(x2 + 20, y + 20), 0xFFFFFF));
    // The header row is the standard one.
    EXPECT_EQ(S::GridRowRenderCallback(nullptr, kColumns, d, s.Get()), Res_Ok);
    // Clears the copied columns; then the added fonts are taken off from the end, which leaves the
    // fonts the theme had before untouched.
    kColumns.DeleteAll();
    while (kFonts.GetNumItems() > dwFonts)
        kFonts.Delete(kFonts.GetNumItems() - 1);
}

// The host's reader checks the file this writes (see the file comment).
TEST(ItemViewerSheet, ForTheHostsReader)
{
    CBooted s;
    CDataBase_Rules* r = s->GetRules();
    AddTemplate(r, 0, L"tests\\viewer_sheet_a");
    AddTemplate(r, 0, L"tests\\viewer_sheet_b");
    // The text mixes letters with umlauts and a character outside Western code pages, so an export
    // that narrows its texts would be noticed. The second template gets 4000 characters to try a
    // very long cell.
    SetText(s->GetLanguage(), L"tests\\viewer_sheet_a", L"tests\\gr\u00fc\u00dfe_\u8868");
    SetText(s->GetLanguage(), L"tests\\viewer_sheet_b", std::wstring(4000, L'n').c_str());
    ASSERT_EQ(s->OnItemsMenu(S::ItemMenu_AllTypes), Res_Ok);
    CGui_Grid* g = s->GetItemViewerGrid(7);
    ASSERT_GT(g->GetNumRows(), 2u);
    // CreateDirectoryW makes one level at a time, so the parent comes first. A folder that already
    // exists makes the call fail, which does no harm here.
    CreateDirectoryW(L"tests", nullptr);
    CreateDirectoryW(L"tests\\spreadsheet", nullptr);
    const std::wstring kFolder = RunFolder() + L"\\tests\\spreadsheet\\";
    // Files from an earlier run are removed first; otherwise the checks below could pass on old
    // output when nothing was written.
    DeleteFileW((kFolder + L"item_viewer.xls").c_str());
    DeleteFileW((kFolder + L"item_viewer_\u00e4\u8868.xls").c_str());
    // The rows the reader must find: the titles, an empty row, the cells.
    std::wstring kExpected;
    // The expected text has tabs between the cells and a line feed after each row. The empty
    // second row is a line of 25 tabs, the separators of 26 empty cells.
    for (unsigned long c = 0; c < g->GetNumColumns(); ++c)
        kExpected += (c ? L"\t" : L"") + std::wstring(g->GetColumnTitle(c));
    kExpected += L"\n" + std::wstring(g->GetNumColumns() - 1, L'\t') + L"\n";
    for (unsigned long row = 0; row < g->GetNumRows(); ++row)
    {
        for (unsigned long c = 0; c < g->GetNumColumns(); ++c)
            kExpected += (c ? L"\t" : L"") + std::wstring(g->GetCell(c, row));
        kExpected += L"\n";
    }
    // The first call has no buffer and returns the number of bytes needed; the second fills a
    // buffer of that size. The length is passed explicitly, so no closing zero is counted or
    // written to the file.
    const int n = WideCharToMultiByte(CP_UTF8, 0, kExpected.c_str(), static_cast<int>(kExpected.size()), nullptr, 0,
                                      nullptr, nullptr);
    std::vector<unsigned char> kUtf8(static_cast<size_t>(n));
    WideCharToMultiByte(CP_UTF8, 0, kExpected.c_str(), static_cast<int>(kExpected.size()),
                        reinterpret_cast<char*>(kUtf8.data()), n, nullptr, nullptr);
    WriteBytes(L"tests\\spreadsheet\\item_viewer_expected.txt", kUtf8);
    ASSERT_EQ(S::SaveTableToFile(g, L"tests\\spreadsheet\\item_viewer.xls"), Res_Ok);
    // "File": grid 7 whatever table is shown, to a path the dialog gives
    // (with characters outside the 8-bit code page).
    s->OnFilterMenu(S::FilterMenu_RacialTable);
    AnswerFileDialog(kFolder + L"item_viewer_\u00e4\u8868.xls", [&]() { s->OnFileMenu(S::FileMenu_Export); });
    EXPECT_TRUE(FileExists(kFolder + L"item_viewer_\u00e4\u8868.xls"));
    // The same bytes as the direct save of grid 7. This proves that the export took the item table
    // although the racial table was on screen, and that the path has no influence on the content.
    EXPECT_EQ(ReadBytes(kFolder + L"item_viewer_\u00e4\u8868.xls"), ReadBytes(kFolder + L"item_viewer.xls"));
}

TEST(ItemViewerSheet, CancelledAndFailedExports)
{
    CBooted s;
    s->OnItemsMenu(0);
    CGui_Grid* g = s->GetItemViewerGrid(7);
    const std::wstring kTarget = Scratch(L"never_written.xls");
    DeleteFileW(kTarget.c_str());
    AnswerFileDialog(L"", [&]() { s->OnFileMenu(S::FileMenu_Export); });
    EXPECT_FALSE(FileExists(kTarget));
    const std::wstring kOld = Scratch(L"kept.xls");
    // Three known bytes stand in for an earlier export. They must survive the refused save below
    // and be gone after the one that succeeds.
    WriteBytes(kOld, {1, 2, 3});
    {
        // The capture lasts for this block, so the message must come from the failed save inside
        // it. The path is looked for in the log because it tells the user which file could not be
        // written.
        guitest::CLogCapture kLog(L"tests\\creature_editor\\item_viewer_log.html");
        EXPECT_EQ(S::SaveTableToFile(g, L"tests\\no such folder\\x.xls"), Res_Error);
        EXPECT_TRUE(kLog.Contains(L"tests\\no such folder\\x.xls"));
    }
    // A missing grid has to be refused before the target is opened for writing, as opening it
    // would already empty the old file.
    EXPECT_EQ(S::SaveTableToFile(nullptr, kOld.c_str()), Res_Error);
    EXPECT_EQ(ReadBytes(kOld), (std::vector<unsigned char>{1, 2, 3}));
    EXPECT_EQ(S::SaveTableToFile(g, kOld.c_str()), Res_Ok);
    EXPECT_NE(ReadBytes(kOld), (std::vector<unsigned char>{1, 2, 3}));
}

// Seeded, bounded: the values the viewer looks up in its tables, set at
// random on templates of the sample rules, then the table, the painter and
// both counts.
TEST(ItemViewer, FuzzedRulesValues)
{
    CBooted s;
    CDataBase_Rules* r = s->GetRules();
    // The fixed seed gives the same sequence of numbers in each run, so a failure can be repeated.
    // Adding or moving a draw changes the values that follow it.
    std::mt19937 kRandom(131);
    // Gives 0 to dwMax, both included. dwMax must stay below 0xFFFFFFFF: there the sum would wrap
    // to 0 and the remainder would divide by zero.
    auto Any = [&](unsigned long dwMax) { return static_cast<unsigned long>(kRandom() % (dwMax + 1)); };
    auto Wild = [&](unsigned long dwLimit) {
        // One draw in four gives 0xFFFFFFFF and one in four an arbitrary number. The other half
        // lies between 0 and dwLimit + 2, so the last valid index, the limit itself and the values
        // just past it turn up often.
        const unsigned long k = Any(3);
        return k == 0 ? 0xFFFFFFFFul : k == 1 ? static_cast<unsigned long>(kRandom()) : Any(dwLimit + 2);
    };
    for (unsigned long c = 0; c < r->GetBasicItemTemplate().GetNumItems(); ++c)
    {
        CDataBase_ItemCategory* lpCategory = r->GetBasicItemTemplate().Get(c);
        for (unsigned long t = 0; t < lpCategory->GetNumVariations(); ++t)
        {
            CItem* i = lpCategory->GetVariation(t);
            i->dwCooldownGroup = Wild(Kyr_NumCooldowns);
            i->dwCreationSkill = Wild(Kyr_NumSkills);
            i->wIcon = static_cast<unsigned short>(Any(2000));
            i->dwLevelOfCreation[0] = Wild(40);
            i->dwLevelOfCreation[1] = Wild(40);
            i->dwGold = static_cast<unsigned long>(kRandom());
            // Adds none to three components; the count is drawn once, when the loop starts.
            // Category and template are drawn separately, half the time from a small range and
            // otherwise from all 16 bits, so valid pairs, a missing template and a missing
            // category can all occur.
            for (unsigned long k = Any(3); k > 0; --k)
                AddComponent(i, Any(1) ? Any(40) : Any(0xFFFF), Any(1) ? Any(30) : Any(0xFFFF), Any(0xFFFF));
            CDataBase_Effect* e = i->kEffects.Add();
            e->dwFlags = Any(3);
            e->dwAIGroup = Wild(4);
            for (CDataBase_Effect::SSubEffect& x : e->kSubEffects)
                x.dwType = Wild(Kyr_NumSubEffectTypes);
        }
    }
    CGui_Grid* g = s->GetItemViewerGrid(7);
    ASSERT_EQ(s->OnItemsMenu(S::ItemMenu_AllTypes), Res_Ok);
    ASSERT_GT(g->GetNumRows(), 0u);
    unsigned long dwQuestion = 0;
    for (unsigned long row = 0; row < g->GetNumRows(); ++row)
    {
        ASSERT_EQ(g->GetRow(row)->kCells.GetNumItems(), 26u);
        // Columns 22, 23 and 24 are cooldown, crafting and effects, whose texts come from looking
        // up the numbers set above. The comparison adds 1 for each such cell that contains a "?".
        for (unsigned long c : {22u, 23u, 24u})
            dwQuestion += std::wstring(g->GetCell(c, row)).find(L"?") != std::wstring::npos;
    }
    EXPECT_GT(dwQuestion, 0u) << "out-of-range values show \"?\"";
    TPArray<CGui_Grid::SColumn, 128> kColumns;
    for (unsigned long c = 0; c < g->GetNumColumns(); ++c)
        *kColumns.Add() = *g->GetColumn(c);
    // The fields not set here are zero, so the rows are painted on top of one another at the top
    // of the bitmap. No pixels are read; the painter just has to return Res_Ok for odd values.
    CGui_Grid::SRowRenderData d{};
    d.lpTheme = g->GetTheme();
    d.iHeight = 64;
    d.iRight = 800;
    for (unsigned long row = 0; row < g->GetNumRows(); row += 3)
        EXPECT_EQ(S::GridRowRenderCallback(g->GetRow(row), kColumns, d, s.Get()), Res_Ok);
    kColumns.DeleteAll();
    EXPECT_NE(s->GetItemCountText().find(L"Total: "), std::wstring::npos);
    EXPECT_NE(s->GetCraftableCountText().find(L"Total:\t\t"), std::wstring::npos);
}

// The buttons open their menus under them; keys choose as a user would
// (Up from no highlight picks the last item; separators are passed over).
TEST(ItemViewer, ButtonsOpenTheirMenus)
{
    CBooted s;
    CGui_Window* p = s->GetItemPage();
    s->GetTab()->ActivateTab(S::Page_ItemDataBase);
    p->Resize();
    // Clicks a button and answers its menu from a second thread. The menu keeps SendMessageW from
    // returning until it closes, so the driver must be running before the click. With iUps at 0 it
    // presses Escape, otherwise that many Ups and Return. bChosen becomes true only if all the key
    // presses worked.
    auto Choose = [&](unsigned long dwButton, int iUps, RECT* lpMenu) {
        bool bChosen = false;
        guitest::CDriverThread kDriver([&]() {
            HWND h = guitest::WaitForMenuWindow();
            if (!h)
                return;
            // The rectangle is taken before any key is pressed, since the menu window is gone once
            // the choice has been made.
            GetWindowRect(h, lpMenu);
            bool b = true;
            for (int k = 0; k < iUps && b; ++k)
                b = guitest::PressMenuKey(h, VK_UP);
            bChosen = b && guitest::PressMenuKey(h, iUps ? VK_RETURN : VK_ESCAPE);
        });
        SendMessageW(p->GetHwnd(), GWM_Click, dwButton, 0);
        kDriver.Join(20000);
        EXPECT_TRUE(bChosen) << "button " << dwButton;
    };
    RECT kButton = {}, kMenu = {};
    // GetWindowRect gives screen coordinates for the button and for the menu, so the two can be
    // compared directly even though the button is a child window.
    GetWindowRect(p->GetControl(S::Control_ItemItems)->GetHwnd(), &kButton);
    Choose(S::Control_ItemItems, 1, &kMenu); // "View All Item Types"
    EXPECT_EQ(kMenu.left, kButton.left);
    EXPECT_EQ(kMenu.top, kButton.bottom);
    unsigned long dwAll = 0;
    for (unsigned long c = 0; c < s->GetRules()->GetBasicItemTemplate().GetNumItems(); ++c)
        dwAll += s->GetRules()->GetBasicItemTemplate().Get(c)->GetNumVariations();
    EXPECT_EQ(s->GetItemViewerGrid(7)->GetNumRows(), dwAll);
    // Five Ups from no highlight: creature items, special modifiers, racial modifiers, then past
    // the separator 64 pixels and 40 pixels. A line added to the lower part of the filter menu
    // changes this number.
    Choose(S::Control_ItemFilter, 5, &kMenu); // "Show Lines 40 Pixels High"
    EXPECT_EQ(s->GetItemViewerGrid(7)->GetRowHeight(), 40u);
    Choose(S::Control_ItemFilter, 0, &kMenu); // dismissed: nothing changes
    EXPECT_EQ(s->GetItemViewerGrid(7)->GetRowHeight(), 40u);
    EXPECT_EQ(s->GetCurrentTable(), 7u);
}
