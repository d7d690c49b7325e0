// The second page of character creation: 15 points spent on the five
// abilities of the preview level's creature (0 strength, 1 dexterity,
// 2 vitality, 3 intelligence, 4 charisma), health and faith shown from
// them, "next" enabled only when every point is spent. Codes to the menu:
// 1 back (the race page), 2 forward (the appearance page).
//
// Costs: raising a score s costs max(1, s - 13); lowering it refunds
// max(1, s - 14), what raising s - 1 cost. No score goes below 8; none has
// a ceiling other than the points. Every visit starts from the reset scores.
// Random distributions draw from the C runtime's rand(), so a seeded srand
// replays them.
#pragma once

#include "game_scene_chargen_shared.h"
#include "game_scene_laterpages.h"

class CDataBase_CreatureData;

class CScene_CharGen_AbilityScores : public CScene_PreviewPage
{
public:
    enum
    {
        Code_Back = 1,
        Code_Forward = 2,
        NumAbilities = 5,
        StartPoints = 15,
        MinScore = 8,
        BaseVitals = 24,
    };
    static int RaiseCost(int iScore) { return iScore - 13 > 1 ? iScore - 13 : 1; }
    static int LowerRefund(int iScore) { return iScore - 14 > 1 ? iScore - 14 : 1; }
    // The score of an ability (0..4) in the creature data, or null.
    static int* Score(CDataBase_CreatureData* lpCreature, unsigned long dwAbility);

    CScene_CharGen_AbilityScores();
    ~CScene_CharGen_AbilityScores() override = default;

    // Binds the window and the controls; "next" disabled.
    Result InitGui(CG_Window* lpNewWindow) override;
    // ResetAbilities, RefreshAbilityLabels, UpdateNextButton, then shows.
    Result Activate(DWORD dwParam, void* lpData) override;
    // Message_Clicked to the window Processed; Message_CopyMessage
    // (Processed) by the clicked control: "x"/"previous" 1, "next" 2, the
    // raise and lower buttons, "randomize", "reset". Others Unprocessed.
    GuiResult GuiMessageCallback(CG_Window* lpReceiver, CG_Window* lpControl, unsigned long dwMessage,
                                 unsigned long dwParam, void* lpData) override;

    // With a preview: every score 10, an elf intelligence 11 and strength 9,
    // a danian dexterity 11 and vitality 9; 15 points; labels refreshed.
    Result ResetAbilities();
    // Raise when the points pay the cost; else nothing.
    Result RaiseAbility(unsigned long dwAbility);
    // Lower above 8, refunding the cost of the score below.
    Result LowerAbility(unsigned long dwAbility);
    // Reset; then, while points are left: the candidates (in ability order,
    // max(1, s - 14) at most the points), one picked with rand() modulo
    // their number and raised when the points pay it. The loop also ends
    // when no candidate could be paid (never the case from a reset).
    Result RandomizeAbilities();
    // The five scores and the points ("%d"); health 24 + the vitality bonus
    // and faith 24 + the intelligence bonus ("%d/%d"), each written into the
    // creature data as its maximum, then its value.
    Result RefreshAbilityLabels();
    // "next" enabled exactly at 0 points.
    Result UpdateNextButton();

    CG_Window* GetNext() const { return kFrame.lpNext; }

private:
    CG_Window* lpLabels[NumAbilities];
    CG_Window* lpRaise[NumAbilities];
    CG_Window* lpLower[NumAbilities];
    CG_Window* lpPointsLeft;
    CG_Window* lpHealth;
    CG_Window* lpFaith;
    CG_Window* lpRandomize;
    CG_Window* lpReset;
    SCharGenFrame kFrame;
};
