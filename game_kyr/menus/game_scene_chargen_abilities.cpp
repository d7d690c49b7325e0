/*
 * Spends a fixed pool of points on five ability scores that live in the preview level's creature
 * data; the page itself holds only controls, so the next page sees the result at once. A click
 * enters through GuiMessageCallback, which changes scores by raising, lowering, resetting or
 * randomizing. The labels and the "next" button are then brought up to date, and the label refresh
 * also writes health and mana back into the creature. Without a level the page still works as a
 * window, but no score can change.
 */
#include "game_scene_chargen_abilities.h"

#include "game_gui_controls.h"
#include "game_preview_level.h"

#include "ulmex_kyr_rules.h"

#include <cstdio>
#include <cstdlib>

namespace
{
// The index in these three tables is the ability number that Score takes, so their order must
// match its switch.
const wchar_t* const kLabels[] = {L"str", L"dex", L"vit", L"int", L"cha"};
const wchar_t* const kRaise[] = {L"str_pt", L"dex_pt", L"vit_pt", L"int_pt", L"cha_pt"};
const wchar_t* const kLower[] = {L"str_down", L"dex_down", L"vit_down", L"int_down", L"cha_down"};

Result SetNumber(CG_Window* lpLabel, const wchar_t* lpFormat, int a, int b)
{
    wchar_t szText[32];
    // _snwprintf writes no terminator when the text fills the limit, so the last element is set by
    // hand. A format with a single %d ignores b.
    _snwprintf(szText, 31, lpFormat, a, b);
    szText[31] = 0;
    return GameGui_SetCaption(lpLabel, szText);
}
} // namespace

int* CScene_CharGen_AbilityScores::Score(CDataBase_CreatureData* lpCreature, unsigned long dwAbility)
{
    // Null covers both a missing creature and an ability number above 4, so RaiseAbility and
    // LowerAbility need only one test.
    if (!lpCreature)
        return nullptr;
    switch (dwAbility)
    {
        case 0: return &lpCreature->iStrength;
        case 1: return &lpCreature->iDexterity;
        case 2: return &lpCreature->iVitality;
        case 3: return &lpCreature->iIntelligence;
        case 4: return &lpCreature->iCharisma;
        default: return nullptr;
    }
}

CScene_CharGen_AbilityScores::CScene_CharGen_AbilityScores()
    : lpLabels{}, lpRaise{}, lpLower{}, lpPointsLeft(nullptr), lpHealth(nullptr), lpFaith(nullptr),
      lpRandomize(nullptr), lpReset(nullptr)
{
}

Result CScene_CharGen_AbilityScores::InitGui(CG_Window* lpNewWindow)
{
    CScene_Window::InitGui(lpNewWindow);
    for (unsigned long i = 0; i < NumAbilities; ++i)
    {
        lpLabels[i] = GameGui_BindControl(lpWindow, kLabels[i]);
        lpRaise[i] = GameGui_BindControl(lpWindow, kRaise[i]);
        lpLower[i] = GameGui_BindControl(lpWindow, kLower[i]);
    }
    lpPointsLeft = GameGui_BindControl(lpWindow, L"pointsleft");
    lpHealth = GameGui_BindControl(lpWindow, L"health");
    lpFaith = GameGui_BindControl(lpWindow, L"faith");
    lpRandomize = GameGui_BindControl(lpWindow, L"randomize");
    lpReset = GameGui_BindControl(lpWindow, L"reset");
    kFrame.Bind(lpWindow);
    if (kFrame.lpNext)
        kFrame.lpNext->Disable();
    return Res_Ok;
}

Result CScene_CharGen_AbilityScores::Activate(DWORD dwParam, void* lpData)
{
    // The race is read again on every visit, so a race changed on an earlier page gets its own
    // start scores. Points spent on a previous visit are dropped.
    ResetAbilities();
    RefreshAbilityLabels();
    UpdateNextButton();
    return CScene_Window::Activate(dwParam, lpData);
}

Result CScene_CharGen_AbilityScores::ResetAbilities()
{
    if (!lpLevel)
        return Res_Ok;
    CDataBase_CreatureData* lpCreature = lpLevel->GetCreatureData();
    for (unsigned long i = 0; i < NumAbilities; ++i)
        *Score(lpCreature, i) = 10;
    // The race changes move one point between two scores, so every race starts from a sum of 50.
    if (lpCreature->cRace == 2)
    {
        lpCreature->iIntelligence = 11;
        lpCreature->iStrength = 9;
    }
    else if (lpCreature->cRace == 1)
    {
        lpCreature->iDexterity = 11;
        lpCreature->iVitality = 9;
    }
    lpCreature->iAbilityPoints = StartPoints;
    return RefreshAbilityLabels();
}

Result CScene_CharGen_AbilityScores::RaiseAbility(unsigned long dwAbility)
{
    CDataBase_CreatureData* lpCreature = lpLevel ? lpLevel->GetCreatureData() : nullptr;
    int* lpScore = Score(lpCreature, dwAbility);
    if (!lpScore)
        return Res_Error;
    // The cost comes from the score before it rises: 15 to 16 costs 15 - 13 = 2. Going from 10 to
    // 18 takes 1+1+1+1+1+2+3+4 = 14 of the 15 points.
    const int iCost = RaiseCost(*lpScore);
    if (lpCreature->iAbilityPoints < iCost)
        return Res_Ok;
    ++*lpScore;
    lpCreature->iAbilityPoints -= iCost;
    return Res_Ok;
}

Result CScene_CharGen_AbilityScores::LowerAbility(unsigned long dwAbility)
{
    CDataBase_CreatureData* lpCreature = lpLevel ? lpLevel->GetCreatureData() : nullptr;
    int* lpScore = Score(lpCreature, dwAbility);
    if (!lpScore)
        return Res_Error;
    if (*lpScore <= MinScore)
        return Res_Ok;
    // The refund must be taken before the score drops. At 16 it is 16 - 14 = 2, what raising 15
    // cost; computed after the decrement it would be 1 and a point would be lost.
    lpCreature->iAbilityPoints += LowerRefund(*lpScore);
    --*lpScore;
    return Res_Ok;
}

Result CScene_CharGen_AbilityScores::RandomizeAbilities()
{
    ResetAbilities();
    if (!lpLevel)
        return Res_Ok;
    CDataBase_CreatureData* lpCreature = lpLevel->GetCreatureData();
    while (lpCreature->iAbilityPoints > 0)
    {
        unsigned long dwCandidates[NumAbilities];
        unsigned long n = 0;
        int bPayable = 0;
        for (unsigned long i = 0; i < NumAbilities; ++i)
        {
            const int s = *Score(lpCreature, i);
            // This test is looser than the price of a raise. With 1 point left, a score of 15 is a
            // candidate (refund 1) although raising it costs 2; RaiseAbility then changes nothing
            // and the loop draws again.
            if (LowerRefund(s) <= lpCreature->iAbilityPoints)
            {
                dwCandidates[n++] = i;
                bPayable |= RaiseCost(s) <= lpCreature->iAbilityPoints;
            }
        }
        // Such empty draws cannot go on for ever, because the loop needs at least one candidate
        // that the points can pay.
        if (!n || !bPayable)
            break;
        RaiseAbility(dwCandidates[static_cast<unsigned long>(rand()) % n]);
    }
    return RefreshAbilityLabels();
}

Result CScene_CharGen_AbilityScores::RefreshAbilityLabels()
{
    if (!lpLevel)
        return Res_Ok;
    CDataBase_CreatureData* lpCreature = lpLevel->GetCreatureData();
    for (unsigned long i = 0; i < NumAbilities; ++i)
        SetNumber(lpLabels[i], L"%d", *Score(lpCreature, i), 0);
    SetNumber(lpPointsLeft, L"%d", lpCreature->iAbilityPoints, 0);
    // Health and mana depend on the scores just shown, so a score change without this refresh
    // would leave the creature with its old values.
    const int iHealth = BaseVitals + CDataBase_Rules::GetVitalityBonus(lpCreature->iVitality);
    SetNumber(lpHealth, L"%d/%d", iHealth, iHealth);
    lpCreature->iHealthMax = iHealth;
    lpCreature->SetHealth(iHealth);
    const int iMana = BaseVitals + CDataBase_Rules::GetIntelligenceBonus(lpCreature->iIntelligence);
    SetNumber(lpFaith, L"%d/%d", iMana, iMana);
    lpCreature->SetManaMax(iMana);
    lpCreature->SetMana(iMana);
    return Res_Ok;
}

Result CScene_CharGen_AbilityScores::UpdateNextButton()
{
    CG_Window* lpNext = kFrame.lpNext;
    if (!lpNext || !lpLevel)
        return Res_Ok;
    // Lowering a score gives points back, so the button can become disabled again after it was
    // enabled.
    return lpLevel->GetCreatureData()->iAbilityPoints == 0 ? lpNext->Enable() : lpNext->Disable();
}

GuiResult CScene_CharGen_AbilityScores::GuiMessageCallback(CG_Window*, CG_Window* lpControl, unsigned long dwMessage,
                                                           unsigned long, void* lpData)
{
    if (dwMessage == Message_Clicked && lpControl == lpWindow && lpWindow)
        return Processed;
    if (dwMessage != Message_CopyMessage)
        return Unprocessed;
    CG_Window* lpClicked = GameGui_ClickedControl(dwMessage, lpData);
    if (!lpClicked)
        return Processed;
    if (kFrame.IsBack(lpClicked))
        SendMessageToParent(Code_Back, 0, nullptr);
    else if (kFrame.IsForward(lpClicked))
        SendMessageToParent(Code_Forward, 0, nullptr);
    else if (lpClicked == lpRandomize)
    {
        RandomizeAbilities();
        UpdateNextButton();
    }
    else if (lpClicked == lpReset)
    {
        ResetAbilities();
        UpdateNextButton();
    }
    // The clicked control is not null here, so a button that was never bound cannot match.
    for (unsigned long i = 0; i < NumAbilities; ++i)
    {
        if (lpClicked != lpRaise[i] && lpClicked != lpLower[i])
            continue;
        if (lpClicked == lpRaise[i])
            RaiseAbility(i);
        else
            LowerAbility(i);
        RefreshAbilityLabels();
        UpdateNextButton();
    }
    return Processed;
}
