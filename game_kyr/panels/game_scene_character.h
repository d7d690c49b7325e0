// CScene_Character: the character sheet (tree "character_new.guiscript").
// Captions show the player's name, race, level and experience (bar), the
// five abilities and the combat scores, resistances, health and faith of
// the modified record (items, effects and auras applied, made anew on every
// refresh), the unspent ability points and the money of the base record.
// A raise button ("str_pt" ...) shows while base points remain and the base
// ability is below 30; its click raises the base ability (vitality and
// intelligence recompute health and faith), spends a point, advances the
// ability's achievement counter and reports (1, ability code) to the parent.
//
// Ability codes: 0 strength, 1 dexterity, 2 vitality, 3 charisma,
// 4 intelligence; their counters 113, 114, 115, 117, 116. Race values:
// 0 human, 1 danian, 2 elf, 3 undead (another value leaves the caption).
// While visible every tick refreshes. Without the player chain nothing is
// changed. Main thread only.
#pragma once

#include "game_scene_gamewindow.h"

#include "core_templates_resourcemanager.h"

class CDataBase_CreatureData;
class CGraphics_Texture;

class CScene_Character : public CScene_GameWindow
{
public:
    typedef TResourceManager<CGraphics_Texture>::THandleR TextureRef;
    enum : unsigned long
    {
        NumAbilities = 5,
        MaxBaseAbility = 30,
        NumResistances = 7,
        NumRaces = 4,
        // The report type of a raise.
        Report_Raised = 1,
    };

    CScene_Character();

    // The texture and the four race names. Res_Ok.
    Result Create() override;
    Result Destroy() override;
    // Binds the tree and finds the controls. Res_Ok.
    Result InitGui(CG_Window* lpNewWindow) override;
    // Refreshes while visible. Res_Ok.
    Result MoveTime(float fStep, DWORD dwTicks) override;
    // Timed show (state 2), then Refresh. Res_Ok.
    Result Activate(DWORD dwParam, void* lpData) override;
    // Timed hide (state 3). Res_Ok.
    Result Deactivate(DWORD dwParam, void* lpData) override;
    GuiResult GuiMessageCallback(CG_Window* lpReceiver, CG_Window* lpControl, unsigned long dwMessage,
                                 unsigned long dwParam, void* lpData) override;

    // Fills every caption from the player's two records. 1 when filled, 0
    // (nothing touched) without the player chain or a modified record.
    Result Refresh();
    // Raises the ability of the code on the base record as a raise click
    // does, then Refresh. 0 (nothing changed, nothing sent) without the
    // player, for a code above 4 or a base value of 30 or more; else 1.
    Result RaiseAbility(unsigned long dwCode);

    // The base ability of a code (0 ... 4), or null for another code.
    static int* Ability(CDataBase_CreatureData& kRecord, unsigned long dwCode);
    // The achievement counter of an ability code (0xFFFFFFFF for another).
    static unsigned long AbilityCounter(unsigned long dwCode);
    // The race name index (0 human, 1 elf, 2 danian, 3 undead) of a race
    // value, 0xFFFFFFFF for a value above 3.
    static unsigned long RaceNameIndex(unsigned long dwRace);
    // The raise button of a code (null when the tree lacks it).
    CG_Window* GetRaiseButton(unsigned long dwCode) const { return dwCode < NumAbilities ? lpRaise[dwCode] : nullptr; }
    const wchar_t* GetRaceName(unsigned long dwIndex) const { return dwIndex < NumRaces ? lpRaceNames[dwIndex] : L""; }

    // ---- Controls (null when missing) -------------------------------------------
    TextureRef hGuiTexture;
    CG_Window* lpName;
    CG_Window* lpAbilities[NumAbilities]; // by code: "str", "dex", "vit", "cha", "int"
    CG_Window* lpRaise[NumAbilities];     // by code: "str_pt", ...
    CG_Window* lpArmor;
    CG_Window* lpAttack;
    CG_Window* lpDamage;
    CG_Window* lpDefense;
    CG_Window* lpResistances[NumResistances]; // cold, fire, electricity, acid, poison, disease, magic
    CG_Window* lpLevel;
    CG_Window* lpPointsLeft;
    CG_Window* lpClose;
    CG_Progress* lpExpBar;
    CG_Window* lpRace;
    CG_Window* lpHealth;
    CG_Window* lpFaith;
    CG_Window* lpMoney[3]; // gold, silver, copper
    const wchar_t* lpRaceNames[NumRaces]; // human, elf, danian, undead

private:
    unsigned long RaiseCode(const CG_Window* lpControl) const;
};
