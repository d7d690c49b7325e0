// The player group: its registration in the group's order, and the nodes
// that branch on the local player's character and the game's settings
// (ability and skill checks, level, race, gender, difficulty, game type).
// The checks only read.
#include "ulmex_kyr_scripting_nodes_access.h"
#include "ulmex_kyr_scripting_nodes_player.h"

#include <cstdlib>
#include <utility>

using namespace kyrnodes;

namespace
{
// Node functions read the player's data or the world's settings and return the number of the flow
// output to follow, so each one depends on the order in which its outputs are declared further
// down. Registration has two stages. The Kyr_AddPlayer... calls first collect nodes by name in one
// KyrPlayerNodes list, then kGroupOrder decides which of them are registered and in what order. A
// node must therefore be both collected and named there, or in kSkillNodes, to reach the script
// system.
enum : int
{
    // Output 0 of the level, race and gender nodes, whose declarations must keep "Unknown" first.
    Unknown = 0,
};

// ---------------------------------------------------------------------------
// Ability checks: a roll of rand() % 20 below ability + Modifier succeeds.
// Without the player's data they succeed, without Modifier they fail.
// ---------------------------------------------------------------------------
template <int CDataBase_CreatureData::*Ability> int AbilityCheck(CEngine_ScriptExecutionData& kData)
{
    CDataBase_CreatureData* lpData = Kyr_ScriptPlayerData(kData);
    // Tested before the Modifier is read, so without player data the check succeeds even when the
    // Modifier is missing too.
    if (!lpData)
        return Success;
    int iModifier;
    if (!Kyr_ReadInt(kData, 0, iModifier))
        return Failed;
    // The roll lies in 0..19. With ability 12 and Modifier 3 the rolls 0 to 14 succeed, about 75
    // percent; a sum of 20 or more cannot fail and one of 0 or less cannot succeed.
    const long long qwRoll = rand() % 20;
    // The sum is formed in 64 bits, so a very large Modifier cannot overflow an int and flip the
    // outcome. The template argument selects which ability field is read.
    return qwRoll < static_cast<long long>(lpData->*Ability) + iModifier ? Success : Failed;
}

struct SAbilityNode
{
    const wchar_t* lpName;
    PFN_ScriptFunction lpFunction;
};
// Each row creates its own AbilityCheck function for one field. Names must match those in
// kGroupOrder, which is how the nodes are found again.
const SAbilityNode kAbilityNodes[] = {
    {L"Player_CheckStrength", AbilityCheck<&CDataBase_CreatureData::iStrength>},
    {L"Player_CheckDexterity", AbilityCheck<&CDataBase_CreatureData::iDexterity>},
    {L"Player_CheckVitality", AbilityCheck<&CDataBase_CreatureData::iVitality>},
    {L"Player_CheckCharisma", AbilityCheck<&CDataBase_CreatureData::iCharisma>},
    {L"Player_CheckIntelligence", AbilityCheck<&CDataBase_CreatureData::iIntelligence>},
};

// ---------------------------------------------------------------------------
// Skill checks: the skill's byte is at least Modifier (signed); every
// fallback fails.
// ---------------------------------------------------------------------------
template <unsigned long Skill> int SkillCheck(CEngine_ScriptExecutionData& kData)
{
    CDataBase_CreatureData* lpData = Kyr_ScriptPlayerData(kData);
    int iModifier;
    if (!lpData || !Kyr_ReadInt(kData, 0, iModifier))
        return Failed;
    // No dice here, and equality is enough: a skill of 40 passes a Modifier of 40 and fails one of
    // 41.
    return static_cast<int>(lpData->cSkills[Skill]) >= iModifier ? Success : Failed;
}

// In the order of the creature data's skills: the node of skill i checks
// cSkills[i] (its stored key "skill_..." does not always match the node's
// name: Player_Skills_CheckWeaponsmith reads "skill_weaponsmithing").
const wchar_t* const kSkillNodes[Kyr_NumSkills] = {
    L"Player_Skills_Check1HandedSwords",
    L"Player_Skills_Check1HandedMaces",
    L"Player_Skills_Check1HandedAxes",
    L"Player_Skills_Check2HandedSwords",
    L"Player_Skills_Check2HandedMaces",
    L"Player_Skills_Check2HandedAxes",
    L"Player_Skills_CheckKnives",
    L"Player_Skills_CheckPolearms",
    L"Player_Skills_CheckSpears",
    L"Player_Skills_CheckStaves",
    L"Player_Skills_CheckBows",
    L"Player_Skills_CheckHumanoidLore",
    L"Player_Skills_CheckAnimalLore",
    L"Player_Skills_CheckElementalLore",
    L"Player_Skills_CheckReptileLore",
    L"Player_Skills_CheckArachnidLore",
    L"Player_Skills_CheckAncientBeastLore",
    L"Player_Skills_CheckInsectLore",
    L"Player_Skills_CheckUndeadLore",
    L"Player_Skills_CheckArmorsmithing",
    L"Player_Skills_CheckBrewing",
    L"Player_Skills_CheckCooking",
    L"Player_Skills_CheckHerbalism",
    L"Player_Skills_CheckJewelcrafting",
    L"Player_Skills_CheckLeatherworking",
    L"Player_Skills_CheckMetalworking",
    L"Player_Skills_CheckWeaponsmith",
    L"Player_Skills_CheckMining",
    L"Player_Skills_CheckLumbering",
    L"Player_Skills_CheckToleranceToCold",
    L"Player_Skills_CheckToleranceToFire",
    L"Player_Skills_CheckToleranceToElectricity",
    L"Player_Skills_CheckToleranceToAcid",
    L"Player_Skills_CheckToleranceToPoison",
    L"Player_Skills_CheckToleranceToDisease",
    L"Player_Skills_CheckToleranceToMagic",
    L"Player_Skills_CheckDevotion",
};

// A template argument has to be known at compile time, so a loop over skills cannot call
// SkillCheck with its counter. The sequence 0, 1, 2 ... expands into one function per skill, and
// the loop then indexes the table.
template <unsigned long... I> const PFN_ScriptFunction* SkillFunctions(std::integer_sequence<unsigned long, I...>)
{
    // Static, because the function returns a pointer to the table, which has to outlive the call.
    static const PFN_ScriptFunction kFunctions[] = {SkillCheck<I>...};
    return kFunctions;
}

// ---------------------------------------------------------------------------
// Level, race, gender
// ---------------------------------------------------------------------------
int Player_CheckLevel(CEngine_ScriptExecutionData& kData)
{
    CDataBase_CreatureData* lpData = Kyr_ScriptPlayerData(kData);
    int n;
    if (!lpData || !Kyr_ReadInt(kData, 0, n))
        return Unknown;
    // Against n = 7, level 5 gives 1, level 7 gives 2 and level 9 gives 3, the places of "Level <
    // n", "Level = n" and "Level > n" in the declaration.
    return lpData->iLevel < n ? 1 : lpData->iLevel == n ? 2 : 3;
}

// Value v (below iCount) continues at output v + 1, anything else at 0.
int SwitchOn(unsigned long dwValue, unsigned long dwCount)
{
    // With a count of 3, value 2 gives output 3, while value 3 gives 0. A negative argument
    // becomes a huge unsigned number and so ends at 0 as well.
    return dwValue < dwCount ? static_cast<int>(dwValue) + 1 : Unknown;
}

int Player_SwitchRace(CEngine_ScriptExecutionData& kData)
{
    CDataBase_CreatureData* lpData = Kyr_ScriptPlayerData(kData);
    // The values 0, 1 and 2 lead to "Human", "Danian" and "Elf".
    return lpData ? SwitchOn(lpData->cRace, 3) : Unknown; // undead has no output
}

int Player_SwitchGender(CEngine_ScriptExecutionData& kData)
{
    CDataBase_CreatureData* lpData = Kyr_ScriptPlayerData(kData);
    // The value 0 leads to "Male" and 1 to "Female".
    return lpData ? SwitchOn(lpData->cGender, 2) : Unknown;
}

// ---------------------------------------------------------------------------
// Game settings: value v of 0 ... count - 1 selects output v; anything else,
// and no world, output 0.
// ---------------------------------------------------------------------------
int SettingOutput(unsigned long dwValue, unsigned long dwCount)
{
    // No 1 is added as in SwitchOn, since these nodes have no "Unknown" output. A difficulty of 3
    // selects "Legendary", whereas 7 falls back to output 0, "Easy".
    return dwValue < dwCount ? static_cast<int>(dwValue) : 0;
}

int Player_CheckDifficulty(CEngine_ScriptExecutionData& kData)
{
    CKyr_World* lpWorld = Kyr_ScriptWorld(kData);
    // The count 5 has to equal the number of labels Kyr_AddPlayerCheckNodes declares for this
    // node.
    return lpWorld ? SettingOutput(lpWorld->GetPlayerData()->GetDifficulty(), 5) : 0;
}

int Player_CheckGameType(CEngine_ScriptExecutionData& kData)
{
    CKyr_World* lpWorld = Kyr_ScriptWorld(kData);
    // As above, 3 stands for the three declared game types, and a missing world takes the first of
    // them.
    return lpWorld ? SettingOutput(lpWorld->GetPlayerData()->GetGameType(), 3) : 0;
}

// ---------------------------------------------------------------------------
// Declarations
// ---------------------------------------------------------------------------
const wchar_t* const kPlayerFolder = L"Functions/Game/Player";

// The position of a label in kOutputs is the number lpFunction returns for it, so reordering the
// labels redirects scripts.
void AddSwitch(KyrPlayerNodes& kNodes, const wchar_t* lpName, PFN_ScriptFunction lpFunction,
               const std::wstring& kFolder, std::initializer_list<const wchar_t*> kOutputs)
{
    CKyr_NodeDeclaration k(lpName, kFolder);
    for (const wchar_t* lpOutput : kOutputs)
        k.FlowOut(lpOutput);
    Kyr_AddPlayerNode(kNodes, lpName, lpFunction, k);
}

// Common form of the ability and skill nodes. Modifier is the first input because both check
// templates read it as number 0.
CKyr_NodeDeclaration ModifierCheck(const wchar_t* lpName, const wchar_t* lpFolder, const wchar_t* lpGap)
{
    CKyr_NodeDeclaration k(lpName, lpFolder, L"", lpGap);
    k.FlowOut(L"Success").FlowOut(L"Failed").Input(L"Modifier", L"Int");
    return k;
}

// The group's declarations in their order.
const wchar_t* const kGroupOrder[] = {
    L"Player_CreateNotifyEffect",
    L"Player_CheckStrength",
    L"Player_CheckDexterity",
    L"Player_CheckVitality",
    L"Player_CheckCharisma",
    L"Player_CheckIntelligence",
    L"Player_Experience_Add",
    L"Player_Experience_AddLeveled",
    L"Player_Experience_AddLeveledByType",
    L"Player_Hair_Next",
    L"Player_Health_Add",
    L"Player_Health_Subtract",
    L"Player_Health_SetMax",
    L"Player_Faith_Add",
    L"Player_Faith_Subtract",
    L"Player_Faith_SetMax",
    L"Player_Item_DoesHaveItem",
    L"Player_Item_RemoveItem",
    L"Player_Item_AddItem",
    L"Player_Item_AddItem_Magical",
    L"Player_Item_IdentifyItems",
    L"Player_Item_IdentifyAllItems",
    L"Player_Item_ChangeItem",
    L"Player_Gold_Add",
    L"Player_Gold_Subtract",
    L"Player_LegendaryItem_Activate",
    L"Player_LegendaryItem_Deactivate",
    L"Player_LegendaryItem_IsActive",
    L"Player_LegendaryItem_AreAllActive",
    L"Player_PlayerHouse_IsEqualTo",
    L"Player_PlayerHouse_IsGreaterOrEqualTo",
    L"Player_PlayerHouse_IsGreaterThan",
    L"Player_PlayerHouse_Set",
    L"Player_CheckDifficulty",
    L"Player_CheckGameType",
    L"Player_Reputation_Add",
    L"Player_Reputation_Set",
    L"Player_Reputation_Switch",
    nullptr, // the skill checks, in the order of kSkillNodes
    L"Player_CheckLevel",
    L"Player_SwitchRace",
    L"Player_SwitchGender",
    L"Player_TransportToEntityLocation",
    L"Player_SetRespawnPoint",
    L"Player_IsSpawnPointOnEntity",
    L"Player_KillCount_IsBiggerOrEqualTo",
    L"Player_KillCount_Set",
    L"Player_Rest",
    L"Player_IsRestPossible",
    L"InteractionStack_AddData",
    L"InteractionStack_ChechDataSequence",
    L"Player_AnimateTowardTarget",
    L"Player_ActivateDestinationMarker",
    L"Player_SharedData_Set",
    L"Player_SharedData_Get",
    L"Player_SharedData_Switch",
};

// Searches in list order and returns the first entry with that name, or null. The pointer refers
// into kNodes, so it is for use while the list is unchanged.
const SKyr_PlayerNode* FindNode(const KyrPlayerNodes& kNodes, const wchar_t* lpName)
{
    for (const SKyr_PlayerNode& k : kNodes)
        if (k.kName == lpName)
            return &k;
    return nullptr;
}

void RegisterNode(CEngine_ScriptSystem& kSystem, CGui_ScriptEditor* lpEditor, int bRegister,
                  const KyrPlayerNodes& kNodes, const wchar_t* lpName)
{
    const SKyr_PlayerNode* lpNode = FindNode(kNodes, lpName);
    // A name that no Add function supplied is skipped without an error, so a misspelt entry in
    // kGroupOrder shows only as an absent node.
    if (!lpNode)
        return;
    // Registers a copy, which leaves the collected list as it was.
    CKyr_NodeDeclaration kDeclaration = lpNode->kDeclaration;
    kDeclaration.Register(kSystem, lpEditor, lpNode->lpFunction, bRegister);
}
} // namespace

// Only collects; nothing reaches the script system until RegisterNode runs.
void Kyr_AddPlayerCheckNodes(KyrPlayerNodes& kNodes)
{
    for (const SAbilityNode& k : kAbilityNodes)
        Kyr_AddPlayerNode(kNodes, k.lpName, k.lpFunction, ModifierCheck(k.lpName, L"Functions/Game/Player/AbilityScore", L"\t\t"));
    // The sequence and kSkillNodes both run over Kyr_NumSkills entries, so index i means the same
    // skill in the function table and the name table.
    const PFN_ScriptFunction* lpSkills = SkillFunctions(std::make_integer_sequence<unsigned long, Kyr_NumSkills>());
    for (unsigned long i = 0; i < Kyr_NumSkills; ++i)
        Kyr_AddPlayerNode(kNodes, kSkillNodes[i], lpSkills[i], ModifierCheck(kSkillNodes[i], L"Functions/Game/Player/Skills", L" "));
    CKyr_NodeDeclaration kLevel(L"Player_CheckLevel", kPlayerFolder);
    // The four outputs are in the order of the results 0 to 3 of Player_CheckLevel.
    kLevel.FlowOut(L"Unknown").FlowOut(L"Level < n").FlowOut(L"Level = n").FlowOut(L"Level > n");
    Kyr_AddPlayerNode(kNodes, L"Player_CheckLevel", Player_CheckLevel, kLevel.Input(L"Check n", L"Int"));
    // "Unknown" comes first and the rest follow the stored race values, shifted by one as SwitchOn
    // does.
    AddSwitch(kNodes, L"Player_SwitchRace", Player_SwitchRace, kPlayerFolder,
              {L"Unknown", L"Human", L"Danian", L"Elf"});
    AddSwitch(kNodes, L"Player_SwitchGender", Player_SwitchGender, kPlayerFolder, {L"Unknown", L"Male", L"Female"});
    // No "Unknown" label here: SettingOutput returns the setting itself as the output number. This
    // node and the next also sit one folder above the player nodes.
    AddSwitch(kNodes, L"Player_CheckDifficulty", Player_CheckDifficulty, L"Functions/Game",
              {L"Easy", L"Normal", L"Hard", L"Legendary", L"Custom"});
    AddSwitch(kNodes, L"Player_CheckGameType", Player_CheckGameType, L"Functions/Game", {L"KyR1", L"KyR2", L"KyR3"});
}

Result RegisterScriptSystemObjects_PlayerFunctions(CEngine_ScriptSystem& kSystem, CGui_ScriptEditor* lpEditor,
                                                   int bRegister)
{
    KyrPlayerNodes kNodes;
    // The order of these five calls does not set the order of registration, but all of them must
    // run before the loop, which looks nodes up by name.
    Kyr_AddPlayerCheckNodes(kNodes);
    Kyr_AddPlayerVitalsNodes(kNodes);
    Kyr_AddPlayerItemNodes(kNodes);
    Kyr_AddPlayerProgressNodes(kNodes);
    Kyr_AddPlayerMovementNodes(kNodes);
    for (const wchar_t* lpName : kGroupOrder)
    {
        // The null entry expands in place to all the skill checks, between
        // Player_Reputation_Switch and Player_CheckLevel. This keeps their names in one table.
        if (lpName)
            RegisterNode(kSystem, lpEditor, bRegister, kNodes, lpName);
        else
            for (const wchar_t* lpSkill : kSkillNodes)
                RegisterNode(kSystem, lpEditor, bRegister, kNodes, lpSkill);
    }
    return Res_Ok;
}
