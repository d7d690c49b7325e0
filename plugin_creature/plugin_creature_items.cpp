// The item database viewer, the fifth page of the creature designer: its
// button bar and four grids, the "File", "Items" and "Filter" menus, the item
// table (one row per item template of the rules), its row painter with the
// item icons, the two count boxes and the spreadsheet export.
//
// Sections: page and layout; menus and commands; the item table; the column
// views; the painter; the counts; the spreadsheet.
#include "plugin_creature_system.h"

#include "spreadsheet_workbook.h"
#include "ulmex_gui.h"
#include "ulmex_kyr_database_itemtemplate.h"
#include "ulmex_kyr_database_names.h"

#include "core_file_report.h"
#include "core_file_system.h"
#include "core_gui_button.h"
#include "core_gui_grid.h"
#include "core_gui_popupmenu.h"
#include "core_gui_theme.h"
#include "core_gui_window.h"
#include "core_system_loglevels.h"

#include <algorithm>
#include <cstdarg>
#include <cwchar>

namespace
{
typedef CDataBase_ItemCategory::CItem CItem;
// Marks a cell, column, button or menu entry without a picture.
const unsigned long NoIcon = 0xFFFFFFFF;
// Marks an unset cooldown group or creation skill in an item template.
const unsigned long NoValue = 0xFFFFFFFF;

// One control of the button bar. LayoutItemPage places the entries from left to right in table
// order. An empty text makes a separator, except for Control_ItemBarEnd, which fills the rest of
// the bar. The ID also serves to find the control again, so it must be unique on the page.
struct SBarButton
{
    unsigned long dwID;
    const wchar_t* lpText;
    unsigned long dwIcon;
    unsigned long dwFlags;
};
const SBarButton kBarButtons[] = {
    {CPluginSystem::Control_ItemFile, L"File", 167, 18874369},     {1, L"", 217, 16777217},
    {CPluginSystem::Control_ItemItems, L"Items", 167, 18874369},   {3, L"", 217, 16777217},
    {CPluginSystem::Control_ItemFilter, L"Filter", 167, 18874369}, {5, L"", 217, 16777217},
    {CPluginSystem::Control_ItemBarEnd, L"", NoIcon, 18874369},
};
const unsigned long SeparatorWidth = 5;

// Title and starting width in pixels of one column of the item table.
struct SItemColumn
{
    const wchar_t* lpTitle;
    unsigned long dwWidth;
};
// The position in this table is the column number. AddItemRow appends its cells in the same order,
// so a column inserted here needs a cell at the same place there and new values for the constants
// below.
const SItemColumn kItemColumns[CPluginSystem::NumItemColumns] = {
    {L"id", 60},
    {L"item", 150},
    {L"icon", 60},
    {L"usable", 100},
    {L"destroyed when used", 100},
    {L"usable by male", 100},
    {L"usable by female", 100},
    {L"usable by human", 100},
    {L"usable by elf", 100},
    {L"usable by danian", 100},
    {L"requires target", 100},
    {L"creates entity", 100},
    {L"instant", 100},
    {L"never randomly generated", 100},
    {L"armor", 80},
    {L"defense", 80},
    {L"damage", 80},
    {L"resistance", 80},
    {L"base cost", 150},
    {L"level", 80},
    {L"requires faith", 80},
    {L"weight", 80},
    {L"cooldown", 80},
    {L"crafting", 400},
    {L"effects", 300},
    {L"used in crafting", 300},
};
// Positions in kItemColumns: 3 to 13 are the eleven flags, 14 to 22 run from armor to cooldown,
// and 23 to the end are crafting, effects and use in crafting. The level column, 19, lies inside
// the data range but is shown with the crafting view as well.
const unsigned long FirstFlagColumn = 3, LastFlagColumn = 13, FirstDataColumn = 14, LastDataColumn = 22,
                    LevelColumn = 19, FirstCraftingColumn = 23, IconColumn = 2;

// Indexed like CItem::dwResistances, so the order must match that array.
const wchar_t* const kResistanceNames[CItem::NumResistances] = {L"cold",   L"fire",    L"electricity", L"acid",
                                                                L"poison", L"disease", L"magic"};

struct SMenuItem
{
    const wchar_t* lpText; // null: a separator
    unsigned long dwID;
};
// The entries appear in this order, and OnFilterMenu acts on their IDs.
const SMenuItem kFilterMenu[] = {
    {L"Get Number of Items in Database", CPluginSystem::FilterMenu_CountItems},
    {L"Get Number of Craftable Items By Category", CPluginSystem::FilterMenu_CountCraftable},
    {nullptr, 0},
    {L"Show Item Flags Columns", CPluginSystem::FilterMenu_ShowFlags},
    {L"Show Item Data Columns", CPluginSystem::FilterMenu_ShowData},
    {L"Show Item Crafting Columns", CPluginSystem::FilterMenu_ShowCrafting},
    {nullptr, 0},
    {L"Show Lines 20 Pixels High", CPluginSystem::FilterMenu_Lines20},
    {L"Show Lines 40 Pixels High", CPluginSystem::FilterMenu_Lines40},
    {L"Show Lines 64 Pixels High", CPluginSystem::FilterMenu_Lines64},
    {nullptr, 0},
    {L"Show Racial/Crafting Modifiers Table", CPluginSystem::FilterMenu_RacialTable},
    {L"Show Special Modifiers Table", CPluginSystem::FilterMenu_SpecialTable},
    {L"Show Creature Items Table", CPluginSystem::FilterMenu_CreatureDropTable},
};

// The craftable-count lines: skill index and label with its tabs.
struct SCraftSkill
{
    // Used directly as an index into the per-skill counts, so it must be below Kyr_NumSkills.
    unsigned long dwSkill;
    const wchar_t* lpLabel;
};
// The order is that of the printed lines, not of the skill numbers. One or two tabs follow a
// label, depending on its length, to line up the counts.
const SCraftSkill kCraftSkills[] = {
    {19, L"Armorsmithing:\t"},  {20, L"Brewing:\t\t"},      {21, L"Cooking:\t\t"},    {22, L"Herbalism:\t"},
    {23, L"Jewelcrafting:\t"},  {24, L"Leatherworking:\t"}, {25, L"Metalworking:\t"}, {27, L"Mining:\t\t"},
    {26, L"Weaponsmithing:\t"}, {28, L"Lumbering:\t"},
};
// The number of craftable items that counts as 100 percent for a skill.
const unsigned long CraftFullCount = 60;

// The page and the grid callback are both registered with "this" as their data, which is what
// makes the cast valid.
CPluginSystem* SystemOf(void* lpData) { return static_cast<CPluginSystem*>(lpData); }

// A plain function for SetMessageFunction, which passes the messages of the page on to the member
// function.
Result ItemDataBaseMessages(HWND h, unsigned int m, unsigned long long w, long long l, void* lpData)
{
    return lpData ? SystemOf(lpData)->MessageLoop_ItemDataBase(h, m, w, l) : Res_Error;
}

// A formatted text of up to 511 characters.
struct SText
{
    // Wrapped in a struct so that FormatV can return the text by value and no caller has to supply
    // a buffer.
    wchar_t sz[512];
};

SText FormatV(const wchar_t* lpFormat, va_list a)
{
    SText t;
    _vsnwprintf(t.sz, 512, lpFormat, a);
    // _vsnwprintf writes no terminator when the text fills the buffer, so the last place is always
    // set to zero. A text of 600 characters is cut to 511.
    t.sz[511] = 0;
    return t;
}

// The limit of 511 characters holds for each call, not for the result of several. CraftingText and
// EffectsText therefore join their long texts from many short calls.
std::wstring Format(const wchar_t* lpFormat, ...)
{
    va_list a;
    va_start(a, lpFormat);
    const SText t = FormatV(lpFormat, a);
    va_end(a);
    return t.sz;
}

// A name of a fixed table, or "?" outside it.
const wchar_t* NameIn(const wchar_t* const* lpTable, unsigned long dwCount, unsigned long dwIndex)
{
    return dwIndex < dwCount ? lpTable[dwIndex] : L"?";
}

// Falls back to the key itself when the language has no text for it, and to an empty text when the
// key is null. An empty key is not looked up. The result is a pointer and not a copy, so use it
// while the key and the language text still exist.
const wchar_t* LanguageText(CSys_Language* lpLanguage, const CSys_String& kKey)
{
    CSys_String* lpText = kKey.Get() && *kKey.Get() ? lpLanguage->GetText(kKey.Get()) : nullptr;
    return lpText && lpText->Get() ? lpText->Get() : (kKey.Get() ? kKey.Get() : L"");
}

// Null for an index outside the rules; an entry of the array may be null too, so callers test the
// result.
CDataBase_ItemCategory* CategoryOf(CDataBase_Rules* lpRules, unsigned long dwCategory)
{
    TPArray<CDataBase_ItemCategory>& kCategories = lpRules->GetBasicItemTemplate();
    return dwCategory < kCategories.GetNumItems() ? kCategories.Get(dwCategory) : nullptr;
}

// Item references in the rules are a pair of category and template. A null result means that the
// pair names no item, and the texts then show "?".
CItem* TemplateOf(CDataBase_Rules* lpRules, unsigned long dwCategory, unsigned long dwTemplate)
{
    CDataBase_ItemCategory* c = CategoryOf(lpRules, dwCategory);
    return c ? c->GetVariation(dwTemplate) : nullptr;
}

// Appends at the end of the row, so the order of the calls decides which column a text lands in. A
// value without text still needs its empty cell, or the cells after it would move one column to
// the left.
void AddCell(CGui_Grid::SRow* lpRow, const wchar_t* lpText, unsigned long dwIcon = NoIcon)
{
    if (CGui_Grid::SCell* lpCell = lpRow->kCells.Add())
    {
        lpCell->kText = lpText;
        lpCell->dwIcon = dwIcon;
    }
}

void AddCell(CGui_Grid::SRow* lpRow, const std::wstring& kText) { AddCell(lpRow, kText.c_str()); }

// A cell of one formatted number or short text.
void AddCellF(CGui_Grid::SRow* lpRow, const wchar_t* lpFormat, ...)
{
    va_list a;
    va_start(a, lpFormat);
    const SText t = FormatV(lpFormat, a);
    va_end(a);
    AddCell(lpRow, t.sz);
}

// Who uses a template of the category as a crafting component: how many,
// and the last user.
struct SUsage
{
    // The category and template mean something only when dwCount is above 0.
    unsigned long dwCount = 0, dwCategory = 0, dwTemplate = 0;
};

// Goes through the creation requirements of all templates in the rules once and collects the uses
// of one category. The result has dwTemplates entries and is indexed by template number, so a row
// finds its entry without another search.
std::vector<SUsage> BuildUsage(CDataBase_Rules* lpRules, unsigned long dwCategory, unsigned long dwTemplates)
{
    std::vector<SUsage> kUsage(dwTemplates);
    TPArray<CDataBase_ItemCategory>& kCategories = lpRules->GetBasicItemTemplate();
    for (unsigned long k = 0; k < kCategories.GetNumItems(); ++k)
    {
        CDataBase_ItemCategory* c = kCategories.Get(k);
        for (unsigned long t = 0; c && t < c->GetNumVariations(); ++t)
        {
            CItem* lpItem = c->GetVariation(t);
            for (unsigned long i = 0; lpItem && i < lpItem->kCreationRequirements.GetNumItems(); ++i)
            {
                const CDataBase_ItemCategory::CRequiresForCreation* r = lpItem->kCreationRequirements.Get(i);
                // The second test also guards the index into kUsage, as a requirement can name a
                // template number beyond the category.
                if (r && r->wItemType == dwCategory && r->wItemVariation < dwTemplates)
                {
                    SUsage& u = kUsage[r->wItemVariation];
                    ++u.dwCount;
                    // Each use overwrites the one before. That is enough, because UsageText names
                    // the user only when the count is 1.
                    u.dwCategory = k;
                    u.dwTemplate = t;
                }
            }
        }
    }
    return kUsage;
}

// Lists the resistances that are not 0, separated by commas. Cold 5 and acid 10 give "cold
// resistance 5, acid resistance 10"; with none set the text is empty.
std::wstring ResistanceText(const CItem* lpItem)
{
    std::wstring k;
    for (unsigned long i = 0; i < CItem::NumResistances; ++i)
        if (lpItem->dwResistances[i] != 0)
        {
            if (!k.empty())
                k += L", ";
            k += Format(L"%s resistance %d", kResistanceNames[i], static_cast<int>(lpItem->dwResistances[i]));
        }
    return k;
}

// Splits a price in copper at 100 copper to the silver and 100 silver to the gold. For 12345,
// dwGold is 1, dwSilver is 123 - 100 = 23 and dwCopper is 12345 - 12300 = 45.
void AddCostCell(CGui_Grid::SRow* lpRow, unsigned long c)
{
    const unsigned long dwGold = c / 10000, dwSilver = c / 100 - 100 * dwGold;
    const unsigned long dwCopper = c - 100 * (100 * dwGold + dwSilver);
    AddCellF(lpRow, L"%d gold %d silver %d copper", static_cast<int>(dwGold), static_cast<int>(dwSilver),
             static_cast<int>(dwCopper));
}

// Both branches add a cell, so the columns after it stay in place for items without a cooldown.
void AddCooldownCell(CGui_Grid::SRow* lpRow, const CItem* lpItem)
{
    if (lpItem->dwCooldownGroup == NoValue)
        AddCell(lpRow, L"");
    else
        AddCellF(lpRow, L"%.1f sec %s", static_cast<double>(lpItem->fCooldownTime),
                 NameIn(Kyr_CooldownNames, Kyr_NumCooldowns, lpItem->dwCooldownGroup));
}

// Lists the components with their amounts, then the skill needed and the levels created. Empty
// entries are skipped, and a component that can't be found is shown as "?" with its amount kept.
std::wstring CraftingText(const CItem* lpItem, CDataBase_Rules* lpRules, CSys_Language* lpLanguage)
{
    std::wstring k;
    for (unsigned long i = 0; i < lpItem->kCreationRequirements.GetNumItems(); ++i)
    {
        const CDataBase_ItemCategory::CRequiresForCreation* r = lpItem->kCreationRequirements.Get(i);
        if (!r)
            continue;
        CItem* lpComponent = TemplateOf(lpRules, r->wItemType, r->wItemVariation);
        k += Format(L"%d x ", static_cast<int>(r->wNumItems));
        k += lpComponent ? LanguageText(lpLanguage, lpComponent->kName) : L"?";
        k += L", ";
    }
    // Without a creation skill, both the skill and the level part are left out.
    if (lpItem->dwCreationSkill != NoValue)
    {
        k += Format(L"needs %d %s, ", static_cast<int>(lpItem->dwCreationSkillLevel),
                    NameIn(Kyr_SkillNames, Kyr_NumSkills, lpItem->dwCreationSkill));
        const unsigned long a = lpItem->dwLevelOfCreation[0], b = lpItem->dwLevelOfCreation[1];
        // Equal ends are shown as one number: 5 and 5 give "creates level 5 item", 3 and 7 give
        // "creates level 3-7 item".
        k += a == b ? Format(L"creates level %d item", static_cast<int>(a))
                    : Format(L"creates level %d-%d item", static_cast<int>(a), static_cast<int>(b));
    }
    return k;
}

// Describes one effect after another: the duration first, then the reach, then the sub-effects in
// brackets.
std::wstring EffectsText(const CItem* lpItem)
{
    std::wstring k;
    for (unsigned long i = 0; i < lpItem->kEffects.GetNumItems(); ++i)
    {
        const CDataBase_Effect* e = lpItem->kEffects.Get(i);
        if (!e)
            continue;
        k += Format(L"lasts %.1f sec", static_cast<double>(e->fFullTime));
        // The radius and the group are read only when their flag is set; otherwise they are not
        // mentioned.
        if (e->dwFlags & CDataBase_Effect::Flag_AffectsRadius)
            k += Format(L", works in radius %.1f m", static_cast<double>(e->fRadius));
        if (e->dwFlags & CDataBase_Effect::Flag_AffectsGroup)
            k += e->dwAIGroup != 0 ? L", works on AI creatures" : L", works on player";
        k += L" (";
        // The slots are a fixed set, and those holding NoSubEffect are passed over.
        for (const CDataBase_Effect::SSubEffect& s : e->kSubEffects)
            if (s.dwType != CDataBase_Effect::NoSubEffect)
                k += Format(L"%s %d, ", NameIn(Kyr_SubEffectNames, Kyr_NumSubEffectTypes, s.dwType), s.iParameter);
        k += L")";
    }
    return k;
}

// No use gives an empty text, several uses give only their number, and a single use also names the
// item made. The name comes from the last user stored by BuildUsage, which for a count of 1 is the
// only one.
std::wstring UsageText(const SUsage& u, CDataBase_Rules* lpRules)
{
    if (u.dwCount == 0)
        return L"";
    if (u.dwCount > 1)
        return Format(L"used to craft %d items", static_cast<int>(u.dwCount));
    CItem* lpUser = TemplateOf(lpRules, u.dwCategory, u.dwTemplate);
    return Format(L"used to craft %d item (", 1) + (lpUser && lpUser->kName.Get() ? lpUser->kName.Get() : L"?") + L")";
}

// Adds the cells strictly in the order of kItemColumns: three for identity, eleven flags, nine
// data values and three texts, 26 in all. The caller passes the usage entry that belongs to this
// template.
void AddItemRow(CGui_Grid* lpGrid, unsigned long dwIndex, const CItem* lpItem, const SUsage& kUsage,
                CDataBase_Rules* lpRules, CSys_Language* lpLanguage)
{
    CGui_Grid::SRow* lpRow = lpGrid->AddRow();
    if (!lpRow)
        return;
    // The index within the category, so the same number can occur several times when all item
    // types are listed.
    AddCellF(lpRow, L"%d", static_cast<int>(dwIndex));
    AddCell(lpRow, LanguageText(lpLanguage, lpItem->kName));
    // Kept as a decimal text, because GridRowRenderCallback reads the number back from the cell to
    // choose the picture.
    AddCellF(lpRow, L"%d", static_cast<int>(lpItem->wIcon));
    // Bit b of the flags belongs to column 3 + b: bit 0 is "usable" and bit 10 is "never randomly
    // generated". A set bit shows icon 1 and a clear one leaves the cell blank.
    for (unsigned long b = 0; b <= LastFlagColumn - FirstFlagColumn; ++b)
        AddCell(lpRow, L"", (lpItem->dwFlags >> b) & 1 ? 1 : NoIcon);
    AddCellF(lpRow, L"%d", static_cast<int>(lpItem->dwArmor));
    AddCellF(lpRow, L"%d", static_cast<int>(lpItem->dwDefense));
    AddCellF(lpRow, L"%d", static_cast<int>(lpItem->dwDamage));
    AddCell(lpRow, ResistanceText(lpItem));
    AddCostCell(lpRow, lpItem->dwGold);
    AddCellF(lpRow, L"%d-%d", static_cast<int>(lpItem->dwMinLevel), static_cast<int>(lpItem->dwMaxLevel));
    AddCellF(lpRow, L"%d", static_cast<int>(lpItem->dwRequiredFaith));
    AddCellF(lpRow, L"%.2f kg", static_cast<double>(lpItem->fWeight));
    AddCooldownCell(lpRow, lpItem);
    AddCell(lpRow, CraftingText(lpItem, lpRules, lpLanguage));
    AddCell(lpRow, EffectsText(lpItem));
    AddCell(lpRow, UsageText(kUsage, lpRules));
}

// Columns [dwFirst, dwLast] shown or hidden.
void SetColumns(CGui_Grid* lpGrid, unsigned long dwFirst, unsigned long dwLast, int bVisible)
{
    // Both ends are included, and a column the grid does not have is skipped.
    for (unsigned long c = dwFirst; c <= dwLast; ++c)
        if (CGui_Grid::SColumn* lpColumn = lpGrid->GetColumn(c))
            lpColumn->bVisible = bVisible;
}

// The id, item and icon columns stay visible in each view; the arguments decide about the other
// three groups.
Result ShowColumns(CGui_Grid* lpGrid, int bFlags, int bData, int bCrafting)
{
    if (!lpGrid)
        return Res_Error;
    SetColumns(lpGrid, 0, IconColumn, 1);
    SetColumns(lpGrid, FirstFlagColumn, LastFlagColumn, bFlags);
    SetColumns(lpGrid, FirstDataColumn, LastDataColumn, bData);
    SetColumns(lpGrid, FirstCraftingColumn, CPluginSystem::NumItemColumns - 1, bCrafting);
    // Must follow the data range, which has just hidden the level column when bData is 0.
    if (bCrafting)
        SetColumns(lpGrid, LevelColumn, LevelColumn, 1);
    // The visibility can be set before the grid has a window; only the redraw needs one.
    if (lpGrid->GetHwnd())
        lpGrid->ForceRedraw();
    return Res_Ok;
}

void RefreshGridWindow(CGui_Grid* lpGrid)
{
    if (lpGrid && lpGrid->GetHwnd())
    {
        // SendMessageW returns after the grid has handled the change, so the redraw starts from
        // the new rows or height.
        SendMessageW(lpGrid->GetHwnd(), GWM_Changed, 0, 0);
        lpGrid->ForceRedraw();
    }
}

// The template count of every category the set holds.
long long TemplatesInSet(CDataBase_Rules* lpRules, const CDataBase_Flags& kSet)
{
    // Bit c of the set stands for category c. With bits 2 and 5 set, and 10 and 4 templates in
    // those categories, the result is 14.
    long long n = 0;
    TPArray<CDataBase_ItemCategory>& kCategories = lpRules->GetBasicItemTemplate();
    for (unsigned long c = 0; c < kCategories.GetNumItems(); ++c)
        if (kSet.GetBit(c) && kCategories.Get(c))
            n += kCategories.Get(c)->GetNumVariations();
    return n;
}
} // namespace

// ---------------------------------------------------------------------------
// Page and layout

Result CPluginSystem::AddItemColumns(CGui_Grid* lpGrid)
{
    if (!lpGrid)
        return Res_Error;
    for (const SItemColumn& c : kItemColumns)
        lpGrid->AddColumn(NoIcon, c.lpTitle, c.dwWidth);
    // The table starts without its flag columns; the filter menu brings them in.
    SetColumns(lpGrid, FirstFlagColumn, LastFlagColumn, 0);
    return Res_Ok;
}

// Builds the bar and the grids once and keeps the page for the menus and ShowTable. Grids that
// could not be created stay null in lpItemGrids, so code that uses the array has to test its
// entries.
Result CPluginSystem::InitWindow_ItemDataBase(CGui_Window* lpPage)
{
    if (!lpPage)
        return Res_Error;
    lpItemPage = lpPage;
    lpPage->SetMessageFunction(ItemDataBaseMessages, this);
    for (const SBarButton& b : kBarButtons)
        if (CGui_Button* lpButton = CEngine_Gui::AddFlaggedButton(lpPage, b.dwID, b.lpText, b.dwIcon, b.dwFlags))
            lpButton->SetBackColor(CMath_Color(0xBEBEBE));
    // The grid controls have consecutive IDs up to NumItemControls, and the ID minus
    // Control_ItemGrid is the index in lpItemGrids. A new table needs its ID inside this range.
    for (unsigned long g = Control_ItemGrid; g < NumItemControls; ++g)
    {
        CGui_Grid* lpGrid = lpPage->AddGrid(g, GridFlags, 0);
        lpItemGrids[g - Control_ItemGrid] = lpGrid;
        if (!lpGrid)
            continue;
        lpGrid->SetTextColor(CMath_Color(0.0f, 0.0f, 0.0f, 1.0f));
        lpGrid->SetBackColor(CMath_Color(0xFFFFFF));
        lpGrid->SetLeftOffset(0);
        lpGrid->SetRowHeight(ItemRowHeight);
    }
    AddItemColumns(lpItemGrids[0]);
    // Only the item table has icon numbers to paint, so the other grids get no callback here.
    if (lpItemGrids[0])
        lpItemGrids[0]->SetRowRenderCallback(GridRowRenderCallback, this);
    AddRacialColumns(lpItemGrids[1]);
    AddSpecialColumns(lpItemGrids[2]);
    AddCreatureDropColumns(lpItemGrids[3]);
    // Done last, when all controls exist and can be laid out.
    lpPage->Resize();
    return Res_Ok;
}

// Sets the bar in one pass, with x moving on by the width of each control, and then gives the
// space below to the current table.
Result CPluginSystem::LayoutItemPage(CGui_Window* lpPage)
{
    int x = 0;
    for (const SBarButton& b : kBarButtons)
    {
        CGui_Window* c = lpPage->GetControl(b.dwID);
        if (!c)
            continue;
        int w = static_cast<int>(SeparatorWidth);
        // The last control takes what is left: on a page 400 wide with 180 used it gets 220. On a
        // page narrower than the buttons, the width stops at 0 instead of going negative.
        if (b.dwID == Control_ItemBarEnd)
            w = std::max(lpPage->GetWidth() - x, 0);
        else if (b.lpText[0])
            w = static_cast<int>(static_cast<CGui_Button*>(c)->GetOptimalWidth()) +
                (b.dwID == Control_ItemItems ? 2 : 0);
        c->SetPosition(x, 0, w, ItemBarHeight);
        x += w;
    }
    for (unsigned long g = Control_ItemGrid; g < NumItemControls; ++g)
        if (CGui_Grid* lpGrid = lpItemGrids[g - Control_ItemGrid])
        {
            // dwCurrentTable holds a control ID, not an index. The other grids share the same area
            // and have to be hidden.
            if (g != dwCurrentTable)
            {
                lpGrid->Hide();
                continue;
            }
            // A margin of 2 pixels stays on each side, so a page 400 wide gives a grid of 396.
            lpGrid->SetPosition(2, ItemBarHeight + 2, lpPage->GetWidth() - 4, lpPage->GetHeight() - 25);
            lpGrid->Show();
        }
    return lpPage->Redraw();
}

Result CPluginSystem::MessageLoop_ItemDataBase(HWND hWnd, unsigned int uMessage, unsigned long long wParam, long long)
{
    CGui_Window* lpPage = CGui_Window::GetWindowFromHwnd(hWnd);
    if (!lpPage)
        return Res_Error;
    if (uMessage == WM_SIZE)
        return LayoutItemPage(lpPage);
    if (uMessage != GWM_Click)
        return Res_Error;
    switch (wParam)
    {
        // OpenItemMenu returns only after its menu is closed and destroyed, so the chosen command
        // runs with no menu open. A dismissed menu passes through the same handler, which ignores
        // the value.
        case Control_ItemFile: OnFileMenu(OpenItemMenu(Control_ItemFile)); break;
        case Control_ItemItems: OnItemsMenu(OpenItemMenu(Control_ItemItems)); break;
        case Control_ItemFilter: OnFilterMenu(OpenItemMenu(Control_ItemFilter)); break;
        default: break;
    }
    return Res_Error;
}

// Only the control ID is stored here; LayoutItemPage does the showing and hiding. Without a page,
// the choice waits for the next layout.
Result CPluginSystem::ShowTable(unsigned long dwControl)
{
    dwCurrentTable = dwControl;
    if (lpItemPage)
        lpItemPage->Resize();
    return Res_Ok;
}

// ---------------------------------------------------------------------------
// Menus and commands

Result CPluginSystem::BuildFileMenu(CGui_PopupMenu& kMenu, CGui_Window* lpOwner)
{
    if (kMenu.Create(lpOwner, L"FILE MENU") != Res_Ok)
        return Res_Error;
    return kMenu.AddItem(L"Export Table To File...", nullptr, FileMenu_Export, NoIcon, 0);
}

Result CPluginSystem::BuildItemsMenu(CGui_PopupMenu& kMenu, CGui_Window* lpOwner)
{
    if (kMenu.Create(lpOwner, L"ITEMS MENU") != Res_Ok)
        return Res_Error;
    // Limited by the rules and by the table of names, so that no name is read past its end. The
    // index of the category is also its menu ID, which OnItemsMenu relies on.
    const unsigned long n = std::min<unsigned long>(Rules.GetBasicItemTemplate().GetNumItems(), Kyr_NumItemCategories);
    for (unsigned long c = 0; c < n; ++c)
        kMenu.AddItem(Kyr_ItemCategoryNames[c], nullptr, c, NoIcon, 0);
    kMenu.AddSeparator();
    // This ID must differ from each category index, since both come back through the same return
    // value.
    return kMenu.AddItem(L"View All Item Types", nullptr, ItemMenu_AllTypes, NoIcon, 0);
}

Result CPluginSystem::BuildFilterMenu(CGui_PopupMenu& kMenu, CGui_Window* lpOwner)
{
    if (kMenu.Create(lpOwner, L"FILTER MENU") != Res_Ok)
        return Res_Error;
    for (const SMenuItem& m : kFilterMenu)
        if (m.lpText)
            kMenu.AddItem(m.lpText, nullptr, m.dwID, NoIcon, 0);
        else
            kMenu.AddSeparator();
    return Res_Ok;
}

// Builds the menu of the button, opens it and returns the chosen ID. Dismissed also stands for a
// missing button or a menu that could not be built.
unsigned long CPluginSystem::OpenItemMenu(unsigned long dwButton)
{
    CGui_Window* lpButton = lpItemPage ? lpItemPage->GetControl(dwButton) : nullptr;
    if (!lpButton || !lpButton->GetHwnd())
        return CGui_PopupMenu::Dismissed;
    CGui_PopupMenu kMenu;
    Result r = Res_Error;
    if (dwButton == Control_ItemFile)
        r = BuildFileMenu(kMenu, lpItemPage);
    else if (dwButton == Control_ItemItems)
        r = BuildItemsMenu(kMenu, lpItemPage);
    else
        r = BuildFilterMenu(kMenu, lpItemPage);
    RECT k = {0, 0, 0, 0};
    // The rectangle is in screen coordinates; its left and bottom edges put the menu directly
    // under the button.
    GetWindowRect(lpButton->GetHwnd(), &k);
    const unsigned long dwChoice =
        r == Res_Ok ? kMenu.Open(static_cast<unsigned long>(k.left), static_cast<unsigned long>(k.bottom), 2)
                    : CGui_PopupMenu::Dismissed;
    // Reached on failure too, so a menu that was only partly built is also released.
    kMenu.Destroy();
    return dwChoice;
}

Result CPluginSystem::OnFileMenu(unsigned long dwChoice)
{
    if (dwChoice != FileMenu_Export)
        return Res_Ok;
    wchar_t szPath[CFile_System::BufferSize] = L"";
    HWND hOwner = lpItemPage ? lpItemPage->GetHwnd() : nullptr;
    // Covers a cancelled dialog as well as an empty path.
    if (CFile_System::GetSaveName(L"Xls File", L"xls", nullptr, hOwner, szPath) != Res_Ok || !szPath[0])
        return Res_Ok;
    // Writes the item table in the state in which OnItemsMenu last filled it.
    SaveTableToFile(lpItemGrids[0], szPath);
    return Res_Ok;
}

Result CPluginSystem::OnItemsMenu(unsigned long dwChoice)
{
    CGui_Grid* lpGrid = lpItemGrids[0];
    const unsigned long n = Rules.GetBasicItemTemplate().GetNumItems();
    // Repeats the limit of BuildItemsMenu, so values that stand for no category end here before
    // the table is cleared. The entry for all types is tested first because its ID is not a
    // category.
    if (!lpGrid || (dwChoice != ItemMenu_AllTypes && dwChoice >= std::min<unsigned long>(n, Kyr_NumItemCategories)))
        return Res_Ok;
    // RefreshItemGrid only appends, so the old rows have to go first.
    lpGrid->Clear();
    // This runs over all categories of the rules, including those beyond the name table that have
    // no menu entry of their own.
    if (dwChoice == ItemMenu_AllTypes)
        for (unsigned long c = 0; c < n; ++c)
            RefreshItemGrid(lpGrid, c);
    else
        RefreshItemGrid(lpGrid, dwChoice);
    RefreshGridWindow(lpGrid);
    return ShowTable(Control_ItemGrid);
}

Result CPluginSystem::OnFilterMenu(unsigned long dwChoice)
{
    CGui_Grid* lpGrid = lpItemGrids[0];
    switch (dwChoice)
    {
        case FilterMenu_CountItems:
        case FilterMenu_CountCraftable: return ShowCount(dwChoice);
        case FilterMenu_ShowFlags: return ToggleGridItemVisibility_Flags(lpGrid);
        case FilterMenu_ShowData: return ToggleGridItemVisibility_Data(lpGrid);
        case FilterMenu_ShowCrafting: return ToggleGridItemVisibility_Crafting(lpGrid);
        case FilterMenu_Lines20:
        case FilterMenu_Lines40:
        case FilterMenu_Lines64:
            if (!lpGrid)
                return Res_Ok;
            lpGrid->SetRowHeight(dwChoice == FilterMenu_Lines20 ? 20 : dwChoice == FilterMenu_Lines40 ? 40 : 64);
            // Goes back to the first row, as the old scroll position belonged to the old row
            // height.
            lpGrid->SetScrollbarPosition(0);
            RefreshGridWindow(lpGrid);
            return Res_Ok;
        case FilterMenu_RacialTable:
        case FilterMenu_SpecialTable:
        case FilterMenu_CreatureDropTable: {
            const unsigned long dwControl = dwChoice == FilterMenu_RacialTable    ? Control_RacialGrid
                                            : dwChoice == FilterMenu_SpecialTable ? Control_SpecialGrid
                                                                                  : Control_CreatureDropGrid;
            // The three modifier tables are filled anew each time they are chosen, so they follow
            // the rules as they are at that moment.
            CGui_Grid* lpTable = GetItemViewerGrid(dwControl);
            if (!lpTable)
                return Res_Ok;
            lpTable->Clear();
            if (dwControl == Control_RacialGrid)
                RefreshRacialGrid(lpTable);
            else if (dwControl == Control_SpecialGrid)
                RefreshSpecialGrid(lpTable);
            else
                RefreshCreatureDropGrid(lpTable);
            return ShowTable(dwControl);
        }
        default: return Res_Ok;
    }
}

// ---------------------------------------------------------------------------
// The item table

Result CPluginSystem::RefreshItemGrid(CGui_Grid* lpGrid, unsigned long dwCategory)
{
    // Appends the templates of one category without clearing the grid, which lets OnItemsMenu call
    // it once per category to list them all.
    CDataBase_ItemCategory* c = lpGrid ? CategoryOf(&Rules, dwCategory) : nullptr;
    if (!c)
        return Res_Error;
    const unsigned long n = c->GetNumVariations();
    // Worked out once per category and not per row, because each call goes through the whole
    // rules.
    const std::vector<SUsage> kUsage = BuildUsage(&Rules, dwCategory, n);
    // Empty template slots give no row, but the id column keeps the real index, so the numbers can
    // have gaps.
    for (unsigned long t = 0; t < n; ++t)
        if (const CItem* lpItem = c->GetVariation(t))
            AddItemRow(lpGrid, t, lpItem, kUsage[t], &Rules, &Language);
    return Res_Ok;
}

// ---------------------------------------------------------------------------
// The column views

Result CPluginSystem::ToggleGridItemVisibility_Flags(CGui_Grid* g) { return ShowColumns(g, 1, 0, 0); }
Result CPluginSystem::ToggleGridItemVisibility_Data(CGui_Grid* g) { return ShowColumns(g, 0, 1, 0); }
// The level column comes along with the crafting columns, see ShowColumns.
Result CPluginSystem::ToggleGridItemVisibility_Crafting(CGui_Grid* g) { return ShowColumns(g, 0, 0, 1); }

// ---------------------------------------------------------------------------
// The painter

Result CPluginSystem::GridRowRenderCallback(CGui_Grid::SRow* lpRow, TPArray<CGui_Grid::SColumn, 128>& kColumns,
                                            const CGui_Grid::SRowRenderData& d, void* lpData)
{
    // The standard painter does the whole row when the icon column is hidden or when the row has
    // no cell for it.
    CGui_Grid::SCell* lpCell = lpRow ? lpRow->kCells.Get(IconColumn) : nullptr;
    CGui_Grid::SColumn* lpColumn = kColumns.Get(IconColumn);
    if (!lpCell || !lpColumn || !lpColumn->bVisible || !d.lpTheme)
        return StandardGridRowRenderCallback(lpRow, kColumns, d, lpData);
    // The standard row without the icon column's text, which goes on the
    // right beside the picture.
    const CSys_String kText(lpCell->kText);
    lpCell->kText = L"";
    StandardGridRowRenderCallback(lpRow, kColumns, d, lpData);
    // The text has to be put back after the standard painter ran: the next paint reads the icon
    // number from it, and SaveTableToFile exports it.
    lpCell->kText = kText;
    // Adds up the visible columns to the left. With id at 60 and item at 150, the icon column
    // starts at d.x + 210.
    int x = d.x;
    for (unsigned long i = 0; i < IconColumn; ++i)
        if (kColumns.Get(i) && kColumns.Get(i)->bVisible)
            x += static_cast<int>(kColumns.Get(i)->dwWidth);
    const int w = static_cast<int>(lpColumn->dwWidth), h = d.iHeight;
    HDC hDC = d.lpTheme->GetBackDC();
    CPluginSystem* s = SystemOf(lpData);
    int iIcon = -1;
    // The picture is drawn only when the cell holds a number from 0 to NumIcons - 1. In other
    // cases the text is still written below.
    if (s && hDC && s->hMemoryDC && s->NodeIcons.GetHandle() && kText.Get() &&
        std::swscanf(kText.Get(), L"%d", &iIcon) == 1 && iIcon >= 0 && iIcon < static_cast<int>(NumIcons))
    {
        // The icons lie row by row in one bitmap. If a row held 8 icons, number 10 would be in
        // column 2 of row 1, both counted from 0.
        const unsigned long sx = (iIcon % NodeIconColumns) * IconSize, sy = (iIcon / NodeIconColumns) * IconSize;
        // The bitmap that was loaded can be smaller than NumIcons suggests, so the whole square
        // must lie inside it.
        if (sx + IconSize <= s->NodeIcons.GetWidth() && sy + IconSize <= s->NodeIcons.GetHeight())
        {
            // Paired with RestoreDC, which takes back the clipping and the stretch mode before the
            // text and the next rows are painted.
            const int iSaved = SaveDC(hDC);
            // The picture is a square as high as the row and can be wider than the column. At a
            // row height of 64 in a column of 60, it is cut at x + 58 and does not run into the
            // next column.
            IntersectClipRect(hDC, x + 2, d.y + 2, x + w - 2, d.y + h - 1);
            SetStretchBltMode(hDC, HALFTONE);
            // Windows requires the brush origin to be set after switching to HALFTONE, otherwise
            // the brushes are misaligned.
            SetBrushOrgEx(hDC, 0, 0, nullptr);
            HBITMAP hPrevious = s->NodeIcons.Activate(s->hMemoryDC);
            StretchBlt(hDC, x, d.y, h, h, s->hMemoryDC, static_cast<int>(sx), static_cast<int>(sy), IconSize, IconSize,
                       SRCCOPY);
            // The bitmap must leave the memory DC again, since a bitmap can be selected into only
            // one DC at a time.
            s->NodeIcons.Deactivate(s->hMemoryDC, hPrevious);
            RestoreDC(hDC, iSaved);
        }
    }
    if (CGui_Font* lpFont = d.lpTheme->GetFont(d.bAlternateFont ? 9 : 7))
    {
        if (d.bSelected)
            lpFont->SetColor(128, 0, 0);
        else
            lpFont->SetColor(47, 80, 75);
        // Right-aligned in a box that ends 5 pixels before the column edge: for a width of 60 it
        // reaches from x + 25 to x + 55.
        lpFont->Write(hDC, kText.Get() ? kText.Get() : L"", GRF_AlignRight, x + 25, d.y, w - 30, h);
    }
    return Res_Ok;
}

// ---------------------------------------------------------------------------
// The counts

std::wstring CPluginSystem::GetItemCountText()
{
    long long dwItems = 0, dwVariations = 0;
    TPArray<CDataBase_ItemCategory>& kCategories = Rules.GetBasicItemTemplate();
    for (unsigned long c = 0; c < kCategories.GetNumItems(); ++c)
        for (unsigned long t = 0; kCategories.Get(c) && t < kCategories.Get(c)->GetNumVariations(); ++t)
            if (const CItem* i = kCategories.Get(c)->GetVariation(t))
            {
                ++dwItems;
                // Both ends of the level range count, so levels 3 to 7 give 5 variations. The
                // values are made signed before the subtraction, which would otherwise wrap around
                // if the first were the larger.
                dwVariations += static_cast<long long>(i->dwLevelOfCreation[1]) -
                                static_cast<long long>(i->dwLevelOfCreation[0]) + 1;
            }
    // Each modifier adds all templates of the categories it applies to. Two racial materials for
    // the same category of 10 templates add 20.
    long long dwSpecial = 0, dwMagical = 0;
    for (unsigned long m = 0; m < Rules.GetRacialMaterialItemTemplate().GetNumItems(); ++m)
        if (CDataBase_ItemTemplate_RacialMaterial* r = Rules.GetRacialMaterialItemTemplate().Get(m))
            dwSpecial += TemplatesInSet(&Rules, r->kAppliesTo);
    for (unsigned long m = 0; m < Rules.GetSpecialItemTemplate().GetNumItems(); ++m)
        if (CDataBase_ItemTemplate_Special* r = Rules.GetSpecialItemTemplate().Get(m))
            dwMagical += TemplatesInSet(&Rules, r->kAppliesTo);
    // All of this goes through a single Format call, so the finished text has to stay within 511
    // characters.
    return Format(L"Total number of items in database: %lld\nTotal number of item variations (without parameter "
                  L"variations): %lld\nAdditional number of special variations (without parameter variations): "
                  L"%lld\nAdditional number of magical variations (without parameter variations): %lld\nTotal: %lld",
                  dwItems, dwVariations, dwSpecial, dwMagical, dwItems + dwVariations + dwSpecial + dwMagical);
}

std::wstring CPluginSystem::GetCraftableCountText()
{
    unsigned long dwPerSkill[Kyr_NumSkills] = {}, dwTotal = 0;
    TPArray<CDataBase_ItemCategory>& kCategories = Rules.GetBasicItemTemplate();
    for (unsigned long c = 0; c < kCategories.GetNumItems(); ++c)
        for (unsigned long t = 0; kCategories.Get(c) && t < kCategories.Get(c)->GetNumVariations(); ++t)
        {
            const CItem* i = kCategories.Get(c)->GetVariation(t);
            // Templates without a creation skill can't be crafted and are not counted at all.
            if (!i || i->dwCreationSkill == NoValue)
                continue;
            ++dwTotal;
            // A skill number outside the table still counts in the total. The total can therefore
            // be higher than the sum of the lines, which cover only the skills of kCraftSkills.
            if (i->dwCreationSkill < Kyr_NumSkills)
                ++dwPerSkill[i->dwCreationSkill];
        }
    std::wstring k;
    for (const SCraftSkill& s : kCraftSkills)
    {
        const unsigned long n = dwPerSkill[s.dwSkill];
        k += s.lpLabel;
        // Measured against CraftFullCount in whole numbers: 45 items give 4500 / 60 = 75 percent,
        // and 90 items would give 150 and are held at 100.
        k += Format(L"%d items\t%d%%\n", static_cast<int>(n),
                    static_cast<int>(std::min<unsigned long>(n * 100 / CraftFullCount, 100)));
    }
    k += L"___________________________________\n";
    k += Format(L"Total:\t\t%d items\n", static_cast<int>(dwTotal));
    return k;
}

Result CPluginSystem::ShowCount(unsigned long dwChoice)
{
    const bool bItems = dwChoice == FilterMenu_CountItems;
    const std::wstring kText = bItems ? GetItemCountText() : GetCraftableCountText();
    // The box belongs to the item page and blocks it until it is closed; without a page it opens
    // with no owner.
    MessageBoxW(lpItemPage ? lpItemPage->GetHwnd() : nullptr, kText.c_str(),
                bItems ? L"Number of items" : L"Number of craftable items by skill", MB_OK);
    return Res_Ok;
}

// ---------------------------------------------------------------------------
// The spreadsheet

Result CPluginSystem::SaveTableToFile(CGui_Grid* lpGrid, const wchar_t* lpPath)
{
    if (!lpGrid || !lpPath || !*lpPath)
        return Res_Error;
    CSpreadsheet_Workbook kBook;
    kBook.New(1);
    CSpreadsheet_Sheet* lpSheet = kBook.GetSheet(0);
    // A missing sheet skips both loops and ends in the error branch below, so there is one place
    // that reports a failure.
    for (unsigned long c = 0; lpSheet && c < lpGrid->GetNumColumns(); ++c)
        lpSheet->SetText(0, c, lpGrid->GetColumnTitle(c), 0);
    // Grid row 0 goes to sheet row 2: the titles are in row 0 and row 1 stays empty as a gap.
    // Cells without a text are not written.
    for (unsigned long r = 0; lpSheet && r < lpGrid->GetNumRows(); ++r)
        for (unsigned long c = 0; c < lpGrid->GetNumColumns(); ++c)
            if (const wchar_t* lpText = lpGrid->GetCell(c, r))
                lpSheet->SetText(r + 2, c, lpText, 0);
    // Without a sheet, SaveAs is not called and no file is written.
    if (!lpSheet || kBook.SaveAs(lpPath) != Res_Ok)
    {
        FileReport(Log_Error, L"Item DataBase Viewer: the table was not exported to %s", lpPath);
        return Res_Error;
    }
    return Res_Ok;
}
