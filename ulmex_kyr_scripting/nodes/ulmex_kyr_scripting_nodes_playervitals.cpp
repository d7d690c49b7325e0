// The player's health, faith (the creature data's mana) and experience, and
// the notify effect. Every node here continues at "Out"; one that needs the
// player's data or an input changes nothing without them.
//
// Experience is granted by the game's formulas in signed 32-bit results
// (products formed in 64 bits, divisions toward zero), scaled by the player
// data's experience-for-level-up setting, and reported as world message 16
// with the amount added. Health changes report message 18.
#include "ulmex_kyr_scripting_nodes_access.h"
#include "ulmex_kyr_scripting_nodes_player.h"

#include "core_math_vector.h"

#include <algorithm>
#include <climits>

using namespace kyrnodes;

namespace
{
enum : unsigned long
{
    Message_ExperienceGranted = 16,
    Message_HealthSet = 18,
};

// A 64-bit value kept in 32 bits, as the game's integer arithmetic keeps it.
int Keep32(long long qwValue) { return static_cast<int>(static_cast<unsigned int>(qwValue)); }

// A 64-bit value brought into the int range.
int Saturate(long long qwValue)
{
    return static_cast<int>(std::max<long long>(INT_MIN, std::min<long long>(INT_MAX, qwValue)));
}

// v * iPercent / 100.
int Percent(int v, int iPercent) { return Keep32(static_cast<long long>(v) * iPercent / 100); }

void Report(CKyr_World* lpWorld, unsigned long dwType, unsigned long dwParameter)
{
    lpWorld->SendMessageToParent(dwType, dwParameter, nullptr);
}

// ---------------------------------------------------------------------------
// Health and faith
// ---------------------------------------------------------------------------
// The player's data and the first input; false without either.
bool PlayerAndAmount(CEngine_ScriptExecutionData& kData, CDataBase_CreatureData*& lpData, int& iAmount)
{
    lpData = Kyr_ScriptPlayerData(kData);
    return lpData && Kyr_ReadInt(kData, 0, iAmount);
}

int Player_Health_Add(CEngine_ScriptExecutionData& kData)
{
    CDataBase_CreatureData* lpData;
    int iHealth;
    if (!PlayerAndAmount(kData, lpData, iHealth))
        return Out;
    lpData->SetHealth(Saturate(static_cast<long long>(lpData->iHealth) + iHealth));
    Report(Kyr_ScriptWorld(kData), Message_HealthSet, 0);
    return Out;
}

int Player_Health_Subtract(CEngine_ScriptExecutionData& kData)
{
    CDataBase_CreatureData* lpData;
    int iHealth;
    if (!PlayerAndAmount(kData, lpData, iHealth))
        return Out;
    if (lpData->iHealth >= iHealth)
        lpData->AddHealth(Saturate(-static_cast<long long>(iHealth)));
    else
        lpData->SetHealth(0);
    Report(Kyr_ScriptWorld(kData), Message_HealthSet, 0);
    return Out;
}

int Player_Health_SetMax(CEngine_ScriptExecutionData& kData)
{
    if (CDataBase_CreatureData* lpData = Kyr_ScriptPlayerData(kData))
    {
        lpData->SetHealth(lpData->iHealthMax);
        Report(Kyr_ScriptWorld(kData), Message_HealthSet, 0);
    }
    return Out;
}

int Player_Faith_Add(CEngine_ScriptExecutionData& kData)
{
    CDataBase_CreatureData* lpData;
    int iFaith;
    if (PlayerAndAmount(kData, lpData, iFaith))
        lpData->AddMana(iFaith);
    return Out;
}

int Player_Faith_Subtract(CEngine_ScriptExecutionData& kData)
{
    CDataBase_CreatureData* lpData;
    int iFaith;
    if (!PlayerAndAmount(kData, lpData, iFaith))
        return Out;
    if (lpData->iMana >= iFaith)
        lpData->AddMana(Saturate(-static_cast<long long>(iFaith)));
    else
        lpData->SetMana(0);
    return Out;
}

int Player_Faith_SetMax(CEngine_ScriptExecutionData& kData)
{
    if (CDataBase_CreatureData* lpData = Kyr_ScriptPlayerData(kData))
        lpData->SetMana(lpData->iManaMax);
    return Out;
}

// ---------------------------------------------------------------------------
// Experience
// ---------------------------------------------------------------------------
// F(x) by the experience-for-level-up setting: 80 %, 150 % or 200 % with a
// minimum of 1 for settings 0, 2 and 3; unchanged (no minimum) otherwise.
int Scale(int x, unsigned long dwSetting)
{
    static const int kPercent[] = {80, 100, 150, 200};
    if (dwSetting == 1 || dwSetting > 3)
        return x;
    return std::max(Percent(x, kPercent[dwSetting]), 1);
}

// R(v, d): what is left of v for a level difference d.
int Reduce(int v, long long d)
{
    static const int kPercent[] = {70, 50, 30, 10};
    if (d <= 0)
        return v;
    return d >= 5 ? 0 : Percent(v, kPercent[d - 1]);
}

int ClampLevel(int iLevel) { return std::max(1, std::min(iLevel, 100000)); }

// Adds F(x) to the player's experience and reports it, also when it is 0.
void Grant(CEngine_ScriptExecutionData& kData, CDataBase_CreatureData& kPlayer, int x)
{
    CKyr_World* lpWorld = Kyr_ScriptWorld(kData);
    const int iAmount = Scale(x, lpWorld->GetPlayerData()->GetExperienceForLevelUp());
    kPlayer.iExperience = Keep32(static_cast<long long>(kPlayer.iExperience) + iAmount);
    Report(lpWorld, Message_ExperienceGranted, static_cast<unsigned long>(iAmount));
}

int Player_Experience_Add(CEngine_ScriptExecutionData& kData)
{
    CDataBase_CreatureData* lpData;
    int iExperience;
    if (PlayerAndAmount(kData, lpData, iExperience))
        Grant(kData, *lpData, iExperience);
    return Out;
}

// Less for content below the player's level, nothing five levels down.
int Player_Experience_AddLeveled(CEngine_ScriptExecutionData& kData)
{
    CDataBase_CreatureData* lpData;
    int iExperience, iLevel;
    if (!PlayerAndAmount(kData, lpData, iExperience) || !Kyr_ReadInt(kData, 1, iLevel))
        return Out;
    const long long d = static_cast<long long>(lpData->iLevel) - ClampLevel(iLevel);
    Grant(kData, *lpData, Reduce(iExperience, d));
    return Out;
}

// The base amount of a quest (types 0-4) or clue (5-9) of 1200 x level;
// 1 for any other type.
int TypeBase(int iType, int iBase)
{
    static const int kDivisor[] = {15, 13, 12, 10, 8, 55, 50, 45, 40, 35};
    return iType >= 0 && iType < 10 ? iBase / kDivisor[iType] : 1;
}

// Less for content above the player's level, nothing five levels up.
int Player_Experience_AddLeveledByType(CEngine_ScriptExecutionData& kData)
{
    CDataBase_CreatureData* lpData;
    int iType, iLevel, iModifier;
    if (!PlayerAndAmount(kData, lpData, iType) || !Kyr_ReadInt(kData, 1, iLevel) || !Kyr_ReadInt(kData, 2, iModifier))
        return Out;
    const int L = ClampLevel(iLevel);
    const int iBase = TypeBase(iType, L * 1200);
    const int P = std::max(0, std::min(iModifier, 100));
    const int y = Keep32(static_cast<long long>(P * 40 / 100 + 80) * iBase / 100);
    Grant(kData, *lpData, Reduce(y, static_cast<long long>(L) - lpData->iLevel));
    return Out;
}

int Player_CreateNotifyEffect(CEngine_ScriptExecutionData& kData)
{
    if (Kyr_ScriptPlayerData(kData))
        Kyr_RunNotifyEffect(Kyr_ScriptWorld(kData), 0, 1);
    return Out;
}

// ---------------------------------------------------------------------------
// Declarations
// ---------------------------------------------------------------------------
const wchar_t* const kExperienceTypes[] = {
    L"Quest Solved - very easy", L"Quest Solved - easy",     L"Quest Solved - normal", L"Quest Solved - hard",
    L"Quest Solved - very hard", L"Clue Solved - very easy", L"Clue Solved - easy",    L"Clue Solved - normal",
    L"Clue Solved - hard",       L"Clue Solved - very hard",
};

struct SVitalsNode
{
    const wchar_t* lpName;
    const wchar_t* lpFolder; // under "Functions/Game/Player"
    PFN_ScriptFunction lpFunction;
    const wchar_t* lpInputs[3]; // Int inputs; the first of the by-type node is enumerated
};

const SVitalsNode kVitalsNodes[] = {
    {L"Player_CreateNotifyEffect", L"", Player_CreateNotifyEffect, {}},
    {L"Player_Experience_Add", L"/Experience", Player_Experience_Add, {L"Experience"}},
    {L"Player_Experience_AddLeveled", L"/Experience", Player_Experience_AddLeveled, {L"Experience", L"Level"}},
    {L"Player_Experience_AddLeveledByType",
     L"/Experience",
     Player_Experience_AddLeveledByType,
     {L"Exp Type", L"Level", L"Percentage Modifier"}},
    {L"Player_Health_Add", L"/Health", Player_Health_Add, {L"Health"}},
    {L"Player_Health_Subtract", L"/Health", Player_Health_Subtract, {L"Health"}},
    {L"Player_Health_SetMax", L"/Health", Player_Health_SetMax, {}},
    {L"Player_Faith_Add", L"/Faith", Player_Faith_Add, {L"Faith"}},
    {L"Player_Faith_Subtract", L"/Faith", Player_Faith_Subtract, {L"Faith"}},
    {L"Player_Faith_SetMax", L"/Faith", Player_Faith_SetMax, {}},
};

CKyr_NodeDeclaration VitalsDeclaration(const SVitalsNode& kNode)
{
    CKyr_NodeDeclaration k(kNode.lpName, std::wstring(L"Functions/Game/Player") + kNode.lpFolder);
    k.FlowOut(L"Out");
    for (const wchar_t* lpInput : kNode.lpInputs)
    {
        if (!lpInput)
            break;
        k.Input(lpInput, L"Int");
        if (std::wstring(lpInput) == L"Exp Type")
            for (const wchar_t* lpChoice : kExperienceTypes)
                k.Enum(lpChoice);
    }
    return k;
}

// ---------------------------------------------------------------------------
// The notify effect's entity at the player
// ---------------------------------------------------------------------------
void SpawnNotifyEntity(CKyr_World& kWorld, CKyr_DynamicEntity& kPlayer, TGraph<CSys_DataNode>& kGraph)
{
    CMath_VectorSpace* lpSpace = kPlayer.GetVS();
    CMath_VectorSpace kSpace = lpSpace ? *lpSpace : kPlayer.vsPlacement;
    CEngine_AnimationSetRef hAnimation;
    if (CEngine_Animation_System* lpAnimations = kWorld.GetAnimationSystem())
        lpAnimations->GetAnimationManager()->CreateResource(hAnimation, KYR_NOTIFY_EFFECT_ANIMATION, 0, 3);
    CKyr_DynamicEntity* lpEffect = kWorld.GetLevel()->AddDynamicEntity(kGraph, CKyr_DynamicEntity::NoID, kSpace, 1,
                                                                       hAnimation.IsValid() ? &hAnimation : nullptr);
    if (lpEffect)
    {
        lpEffect->SetSpeedEx(CMath_Vector3(0.0f, 0.0f, 0.0f));
        lpEffect->SetCreationDelay(0.0f);
        lpEffect->SetFlags(lpEffect->GetFlags() | CKyr_Entity::Flag_DestroyOnAnimEnd);
        lpEffect->SetUpdatedEveryFrame(1);
    }
    hAnimation.Destroy();
}
} // namespace

Result Kyr_RunNotifyEffect(CKyr_World* lpWorld, unsigned long dwSound, int bPlayerRequired)
{
    if (!lpWorld)
        return Res_Error;
    CKyr_DynamicEntity* lpPlayer = Kyr_ScriptPlayer(lpWorld);
    if (bPlayerRequired && !lpPlayer)
        return Res_Error;
    TGraph<CSys_DataNode> kGraph;
    kGraph.LoadFromFile(KYR_NOTIFY_EFFECT_ENTITY, nullptr); // an empty graph spawns an empty entity
    if (lpPlayer)
        SpawnNotifyEntity(*lpWorld, *lpPlayer, kGraph);
    lpWorld->PlayGlobalSound(dwSound);
    return Res_Ok;
}

void Kyr_AddPlayerVitalsNodes(KyrPlayerNodes& kNodes)
{
    for (const SVitalsNode& k : kVitalsNodes)
        kNodes.push_back({k.lpName, k.lpFunction, VitalsDeclaration(k)});
}
