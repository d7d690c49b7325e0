// Sections: tables; resources and binding; slots and messages; refresh;
// the raise.
#include "game_scene_character.h"

#include "game_gui_controls.h"
#include "game_panel_list.h"
#include "game_systemdata_client.h"

#include "game_kyr_client_gameclient.h"

#include "ulmex_kyr_database_creaturedata.h"
#include "ulmex_kyr_database_playerdata.h"
#include "ulmex_kyr_level.h"
#include "ulmex_kyr_level_entity_dynamic.h"
#include "ulmex_kyr_rules.h"
#include "ulmex_kyr_world.h"

#include "core_ggui_progress.h"
#include "core_ggui_renderer.h"
#include "core_ggui_window.h"
#include "core_graphics_system.h"
#include "core_graphics_texture.h"

#include <cstdio>
#include <cwchar>

// ---- Tables ---------------------------------------------------------------------------

namespace
{
// The position in this table is the ability code, so the order must match the switch in Ability:
// index 3 is charisma and index 4 intelligence.
const wchar_t* const kAbilityNames[CScene_Character::NumAbilities] = {L"str", L"dex", L"vit", L"cha", L"int"};
const wchar_t* const kRaiseNames[CScene_Character::NumAbilities] = {L"str_pt", L"dex_pt", L"vit_pt", L"cha_pt",
                                                                    L"int_pt"};
// The last two entries are not ascending: code 3 (charisma) advances counter 117 and code 4
// (intelligence) 116. The counter can therefore not be computed as 113 plus the code.
const unsigned long kCounters[CScene_Character::NumAbilities] = {113, 114, 115, 117, 116};
const wchar_t* const kResistanceNames[CScene_Character::NumResistances] = {
    L"cold", L"fire", L"electricity", L"acid", L"poison", L"disease", L"magic"};
const wchar_t* const kRaceKeys[CScene_Character::NumRaces] = {
    L"game\\game_ex\\characterpanel_racedisplay_human", L"game\\game_ex\\characterpanel_racedisplay_elf",
    L"game\\game_ex\\characterpanel_racedisplay_danian", L"game\\game_ex\\characterpanel_racedisplay_undead"};
// Race value -> name index: 0 human, 1 danian, 2 elf, 3 undead.
const unsigned long kRaceNameOfValue[CScene_Character::NumRaces] = {0, 2, 1, 3};
const wchar_t* const kMoneyNames[3] = {L"gold", L"silver", L"copper"};

// A caption from a format ("%d", "%d-%d", "%d/%d").
void SetNumbers(CG_Window* lpControl, const wchar_t* lpFormat, int a, int b = 0)
{
    // A control missing from the tree is null here, so Refresh can pass its controls without
    // testing each one.
    if (!lpControl)
        return;
    wchar_t sz[64];
    // A format with a single "%d" ignores the extra argument b. _snwprintf writes no terminator
    // when the text fills the 63 characters, so the next line sets one.
    _snwprintf(sz, 63, lpFormat, a, b);
    sz[63] = 0;
    GameGui_SetCaption(lpControl, sz);
}

void ShowIf(CG_Window* lpControl, int bShow)
{
    if (lpControl && bShow)
        lpControl->Show();
    else if (lpControl)
        lpControl->Hide();
}
} // namespace

// Returns a pointer into the given record, so the same lookup serves Refresh for reading and
// RaiseAbility for writing. The pointer is valid as long as that record is.
int* CScene_Character::Ability(CDataBase_CreatureData& d, unsigned long dwCode)
{
    switch (dwCode)
    {
    case 0: return &d.iStrength;
    case 1: return &d.iDexterity;
    case 2: return &d.iVitality;
    case 3: return &d.iCharisma;
    case 4: return &d.iIntelligence;
    default: return nullptr;
    }
}

unsigned long CScene_Character::AbilityCounter(unsigned long dwCode)
{
    return dwCode < NumAbilities ? kCounters[dwCode] : 0xFFFFFFFF;
}

unsigned long CScene_Character::RaceNameIndex(unsigned long dwRace)
{
    return dwRace < NumRaces ? kRaceNameOfValue[dwRace] : 0xFFFFFFFF;
}

// ---- Resources and binding -------------------------------------------------------

CScene_Character::CScene_Character()
    : lpName(nullptr), lpAbilities{}, lpRaise{}, lpArmor(nullptr), lpAttack(nullptr), lpDamage(nullptr),
      lpDefense(nullptr), lpResistances{}, lpLevel(nullptr), lpPointsLeft(nullptr), lpClose(nullptr),
      lpExpBar(nullptr), lpRace(nullptr), lpHealth(nullptr), lpFaith(nullptr), lpMoney{},
      lpRaceNames{L"", L"", L"", L""}
{
}

Result CScene_Character::Create()
{
    if (GetGraphics() && GetGraphics()->GetTextureManager())
        GetGraphics()->GetTextureManager()->CreateResource(hGuiTexture, L">textures\\kyr\\gui.dds", 0, 3);
    // The names are looked up once and kept as bare pointers, not copies, so the texts behind them
    // must stay alive while Refresh may still show them.
    for (unsigned long i = 0; i < NumRaces; ++i)
        lpRaceNames[i] = PanelList_Text(GetGuiRenderer(), kRaceKeys[i]);
    return Res_Ok;
}

Result CScene_Character::Destroy()
{
    // Assigning an empty handle gives up this panel's hold on the texture before the base class
    // tears down the rest.
    hGuiTexture = TextureRef();
    return CScene_GameWindow::Destroy();
}

Result CScene_Character::InitGui(CG_Window* lpNewWindow)
{
    // The base class binds the window first, because the FindControl calls below look the controls
    // up by name in the bound tree.
    CScene_GameWindow::InitGui(lpNewWindow);
    lpName = FindControl<CG_Window>(L"name");
    for (unsigned long i = 0; i < NumAbilities; ++i)
    {
        lpAbilities[i] = FindControl<CG_Window>(kAbilityNames[i]);
        lpRaise[i] = FindControl<CG_Window>(kRaiseNames[i]);
    }
    lpArmor = FindControl<CG_Window>(L"armor");
    lpAttack = FindControl<CG_Window>(L"attack");
    lpDamage = FindControl<CG_Window>(L"damage");
    lpDefense = FindControl<CG_Window>(L"defense");
    for (unsigned long i = 0; i < NumResistances; ++i)
        lpResistances[i] = FindControl<CG_Window>(kResistanceNames[i]);
    lpLevel = FindControl<CG_Window>(L"level");
    lpPointsLeft = FindControl<CG_Window>(L"pointsleft");
    lpClose = FindControl<CG_Window>(L"x");
    lpExpBar = FindControl<CG_Progress>(L"expbar");
    lpRace = FindControl<CG_Window>(L"race");
    lpHealth = FindControl<CG_Window>(L"health");
    lpFaith = FindControl<CG_Window>(L"faith");
    for (unsigned long i = 0; i < 3; ++i)
        lpMoney[i] = FindControl<CG_Window>(kMoneyNames[i]);
    return Res_Ok;
}

// ---- Slots and messages ----------------------------------------------------------

Result CScene_Character::MoveTime(float, DWORD)
{
    // A hidden sheet skips the whole rebuild. The result of Refresh is dropped, so a tick without
    // a player still returns Res_Ok.
    if (lpWindow && lpWindow->IsVisible())
        Refresh();
    return Res_Ok;
}

Result CScene_Character::Activate(DWORD, void*)
{
    if (lpWindow)
        lpWindow->SetWindowState(CG_Window::State_Showing);
    // Filled at once instead of waiting for the next MoveTime, so the sheet does not open with the
    // values of its last showing.
    Refresh();
    return Res_Ok;
}

Result CScene_Character::Deactivate(DWORD, void*)
{
    if (lpWindow)
        lpWindow->SetWindowState(CG_Window::State_Hiding);
    return Res_Ok;
}

unsigned long CScene_Character::RaiseCode(const CG_Window* lpControl) const
{
    // The null test matters because lpRaise holds null for each button the tree lacks. Without it,
    // a null control would match the first missing button and return its code.
    for (unsigned long i = 0; lpControl && i < NumAbilities; ++i)
        if (lpRaise[i] == lpControl)
            return i;
    return 0xFFFFFFFF;
}

GuiResult CScene_Character::GuiMessageCallback(CG_Window*, CG_Window* lpControl, unsigned long dwMessage,
                                               unsigned long, void* lpData)
{
    // Show and hide messages end here, before the click test: Processed for the five raise
    // buttons, Unprocessed for other controls.
    if (dwMessage == Message_Show || dwMessage == Message_Hide)
        return RaiseCode(lpControl) != 0xFFFFFFFF ? Processed : Unprocessed;
    CG_Window* lpClicked = GameGui_ClickedControl(dwMessage, lpData);
    // lpClicked is tested first, so a missing close button (null) cannot match a message that
    // carries no click. Closing starts the same timed hide as Deactivate.
    if (lpClicked && lpClicked == lpClose && lpWindow)
        lpWindow->SetWindowState(CG_Window::State_Hiding);
    else if (lpClicked && RaiseCode(lpClicked) != 0xFFFFFFFF)
        RaiseAbility(RaiseCode(lpClicked));
    return Unprocessed;
}

// ---- Refresh ---------------------------------------------------------------------------

Result CScene_Character::Refresh()
{
    CKyrClient_Client* c = GetClient();
    CKyr_DynamicEntity* e = GetPlayerEntity();
    CDataBase_CreatureData* b = e ? e->GetCreatureData() : nullptr;
    CKyr_World* w = c ? c->GetWorld() : nullptr;
    // All lookups that can fail come before the first caption is written, so on failure the sheet
    // keeps its former contents instead of a mix of old and new.
    if (!b || !w || !w->GetPlayerData() || !w->GetLevel())
        return Res_Error;
    CDataBase_CreatureData m;
    if (w->GetLevel()->GetModifiedCreatureData(e, m, nullptr, *w->GetPlayerData()) != Res_Ok)
        return Res_Error;
    if (lpName)
        GameGui_SetCaption(lpName, b->szName);
    for (unsigned long i = 0; i < NumAbilities; ++i)
    {
        SetNumbers(lpAbilities[i], L"%d", *Ability(m, i));
        // The number shown is the modified ability, but the button follows the base one. With
        // points left, a base of 29 raised to 32 by items shows 32 and keeps its button, while a
        // base of 30 hides it. The cast keeps the comparison signed, so a negative base still
        // counts as below 30.
        ShowIf(lpRaise[i], b->iAbilityPoints > 0 && *Ability(*b, i) < static_cast<int>(MaxBaseAbility));
    }
    SetNumbers(lpPointsLeft, L"%d", b->iAbilityPoints);
    SetNumbers(lpAttack, L"%d", m.iAttack);
    SetNumbers(lpArmor, L"%d", m.iArmor);
    SetNumbers(lpDamage, L"%d-%d", m.iMinDamage, m.iMaxDamage);
    SetNumbers(lpDefense, L"%d", m.iDefense);
    for (unsigned long i = 0; i < NumResistances; ++i)
        SetNumbers(lpResistances[i], L"%d", m.iResistances[i]);
    SetNumbers(lpLevel, L"%d", b->iLevel);
    if (lpExpBar)
    {
        // Level and experience are signed in the record but unsigned for the bar. Negative values
        // become 0 here, since a plain conversion would turn -5 into a huge count.
        const unsigned long dwLevel = b->iLevel > 0 ? static_cast<unsigned long>(b->iLevel) : 0;
        lpExpBar->SetNumItems(CDataBase_Rules::GetExpForLevel(dwLevel, *w->GetPlayerData()));
        lpExpBar->SetCurrentItem(b->iExperience > 0 ? static_cast<unsigned long>(b->iExperience) : 0);
    }
    SetNumbers(lpHealth, L"%d/%d", m.iHealth, m.iHealthMax);
    SetNumbers(lpFaith, L"%d/%d", m.iMana, m.iManaMax);
    const unsigned long dwRace = RaceNameIndex(m.cRace);
    if (lpRace && dwRace != 0xFFFFFFFF)
        GameGui_SetCaption(lpRace, lpRaceNames[dwRace]);
    unsigned long dwParts[3] = {};
    // Splits the single stored amount into three parts. The argument order must match kMoneyNames
    // (gold, silver, copper), because the loop below pairs parts and controls by index.
    CDataBase_Rules::ConvertMoney(static_cast<unsigned long>(b->iGold), dwParts[0], dwParts[1], dwParts[2]);
    for (unsigned long i = 0; i < 3; ++i)
        SetNumbers(lpMoney[i], L"%d", static_cast<int>(dwParts[i]));
    return Res_Ok;
}

// ---- The raise ---------------------------------------------------------------------------

Result CScene_Character::RaiseAbility(unsigned long dwCode)
{
    CKyrClient_Client* c = GetClient();
    CDataBase_CreatureData* b = GetPlayerData();
    CKyr_World* w = c ? c->GetWorld() : nullptr;
    // Ability returns null for a code above 4, so the check below also keeps kCounters[dwCode]
    // within its five entries.
    int* lpValue = b ? Ability(*b, dwCode) : nullptr;
    if (!lpValue || !w || !w->GetPlayerData())
        return Res_Error;
    if (*lpValue >= static_cast<int>(MaxBaseAbility))
    {
        // Nothing is raised at the limit, but the refresh brings the buttons back in line with the
        // record, hiding one that was still shown.
        Refresh();
        return Res_Error;
    }
    *lpValue += 1;
    // Codes 2 and 4 are vitality and intelligence. The call has to follow the increment, as it
    // works from the raised value in the record.
    if (dwCode == 2 || dwCode == 4)
        CDataBase_Rules::NormalizeAbilityScores(*b, *w->GetPlayerData(), 0xFFFFFFFF);
    b->iAbilityPoints -= 1;
    w->GetPlayerData()->IncreaseAchievementPoints(kCounters[dwCode], 1, w);
    // Sent after the record and the counter have changed, so a parent that reads the player while
    // handling the report sees the raised ability.
    SendMessageToParent(Report_Raised, dwCode, nullptr);
    Refresh();
    return Res_Ok;
}
