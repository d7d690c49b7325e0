// The player group's progress record: reputation with the six trading
// factions, the player-house values, the shared script values, the
// interaction stacks and the local kill counts. Everything lives in the
// running game's player data (saved with the game); the nodes keep nothing
// and pass indices through unchecked, the player data's bounds apply.
//
// Without a world every node continues at output 0. With an input missing
// the switches take output 0, the tests their "False" and the "Out" nodes
// do nothing.
#include "ulmex_kyr_scripting_nodes_access.h"
#include "ulmex_kyr_scripting_nodes_player.h"

using namespace kyrnodes;

namespace
{
// NumStackData sizes the value array of the sequence test and also sets the number of its declared
// "Data" inputs, so the two stay in step.
enum : unsigned long
{
    Sound_Reputation = 4,
    NumStackData = 10,
};

// Null stands for a missing world as well as for a world without player data; callers treat both
// alike.
CDataBase_PlayerData* GameOf(CEngine_ScriptExecutionData& kData)
{
    CKyr_World* lpWorld = Kyr_ScriptWorld(kData);
    return lpWorld ? lpWorld->GetPlayerData() : nullptr;
}

// Both Int inputs 0 and 1.
bool ReadPair(CEngine_ScriptExecutionData& kData, int& a, int& b)
{
    // Reading stops at the first missing input, so after false neither a nor b may be used.
    return Kyr_ReadInt(kData, 0, a) && Kyr_ReadInt(kData, 1, b);
}

// ---------------------------------------------------------------------------
// Reputation
// ---------------------------------------------------------------------------
int Player_Reputation_Add(CEngine_ScriptExecutionData& kData)
{
    CDataBase_PlayerData* lpGame = GameOf(kData);
    int iFaction, iFactor;
    if (!lpGame || !ReadPair(kData, iFaction, iFactor))
        return Out;
    // The notify effect that follows is run with the player not required: with a world but no
    // player the sound still plays and only the effect entity is left out.
    lpGame->AddReputation(UnsignedOf(iFaction), iFactor);
    // The player notices also a refused faction.
    Kyr_RunNotifyEffect(Kyr_ScriptWorld(kData), Sound_Reputation, 0);
    return Out;
}

int Player_Reputation_Set(CEngine_ScriptExecutionData& kData)
{
    CDataBase_PlayerData* lpGame = GameOf(kData);
    int iFaction, iFactor;
    // Unlike Player_Reputation_Add, setting a value gives no notify effect.
    if (lpGame && ReadPair(kData, iFaction, iFactor))
        lpGame->SetReputation(UnsignedOf(iFaction), iFactor);
    return Out;
}

// Hated, Ignored, Neutral, Liked, Idolized; above 1000 Hated again.
int ReputationBand(unsigned long v)
{
    // Inclusive upper limits, which must stay in ascending order because the first match wins: 100
    // gives 0, 101 gives 1, 700 gives 2, 1000 gives 4 and 1001 falls through to 0. The loop's
    // count of 5 has to follow the table.
    static const unsigned long kUpper[] = {100, 300, 700, 900, 1000};
    for (int i = 0; i < 5; ++i)
        if (v <= kUpper[i])
            return i;
    return 0;
}

int Player_Reputation_Switch(CEngine_ScriptExecutionData& kData)
{
    CDataBase_PlayerData* lpGame = GameOf(kData);
    int iFaction;
    if (!lpGame || !Kyr_ReadInt(kData, 0, iFaction))
        return 0;
    // The band number is returned directly as the output, so it depends on the order in which
    // AddReputationNodes declares the bands.
    return ReputationBand(UnsignedOf(lpGame->GetReputation(UnsignedOf(iFaction))));
}

// ---------------------------------------------------------------------------
// Player house: unsigned values, 0xFFFFFFFF above the last slot
// ---------------------------------------------------------------------------
int Player_PlayerHouse_Set(CEngine_ScriptExecutionData& kData)
{
    CDataBase_PlayerData* lpGame = GameOf(kData);
    int iIndex, iValue;
    if (lpGame && ReadPair(kData, iIndex, iValue))
        lpGame->SetPlayerHouseIndex(UnsignedOf(iIndex), UnsignedOf(iValue));
    return Out;
}

// Selects the comparison at compile time; each house test node registers its own instance of
// HouseTest.
enum EHouseTest
{
    House_Equal,
    House_GreaterOrEqual,
    House_Greater,
};

template <EHouseTest Test> int HouseTest(CEngine_ScriptExecutionData& kData)
{
    CDataBase_PlayerData* lpGame = GameOf(kData);
    // No game takes output 0, which is "True" here, while a missing input below takes "False".
    if (!lpGame)
        return True;
    int iIndex, iValue;
    if (!ReadPair(kData, iIndex, iValue))
        return False;
    // Both sides are compared unsigned. An index above the last slot reads as 0xFFFFFFFF and
    // therefore counts as greater than a value such as 5.
    const unsigned long h = lpGame->GetPlayerHouseIndex(UnsignedOf(iIndex)), v = UnsignedOf(iValue);
    // With 7 stored and 7 given, the equal and greater-or-equal tests pass and the greater test
    // fails.
    const bool bPass = Test == House_Equal ? h == v : Test == House_GreaterOrEqual ? h >= v : h > v;
    return bPass ? True : False;
}

// ---------------------------------------------------------------------------
// Shared data
// ---------------------------------------------------------------------------
int Player_SharedData_Set(CEngine_ScriptExecutionData& kData)
{
    CDataBase_PlayerData* lpGame = GameOf(kData);
    int iIndex, iValue;
    // Only the index is converted; the value stays signed, unlike the player-house values.
    if (lpGame && ReadPair(kData, iIndex, iValue))
        lpGame->SetSharedData(UnsignedOf(iIndex), iValue);
    return Out;
}

// The value goes into the script variable behind "Value".
int Player_SharedData_Get(CEngine_ScriptExecutionData& kData)
{
    CDataBase_PlayerData* lpGame = GameOf(kData);
    int iIndex;
    // Fetched as an object and not read as a number, because the result is written back into it.
    // It keeps its old value if the game or the index is missing.
    CScript_Int* lpValue = GetScriptObject<CScript_Int>(kData, 1);
    if (lpGame && lpValue && Kyr_ReadInt(kData, 0, iIndex))
        lpValue->Set(lpGame->GetSharedData(UnsignedOf(iIndex)));
    return Out;
}

int Player_SharedData_Switch(CEngine_ScriptExecutionData& kData)
{
    CDataBase_PlayerData* lpGame = GameOf(kData);
    int iIndex;
    if (!lpGame || !Kyr_ReadInt(kData, 0, iIndex))
        return 0;
    const int v = lpGame->GetSharedData(UnsignedOf(iIndex));
    // Values 0 to 4 choose the output of the same number. Others, such as 7 or -2, go to output 0,
    // where the script can't tell them from a real 0.
    return v >= 0 && v <= 4 ? v : 0;
}

// ---------------------------------------------------------------------------
// Interaction stacks
// ---------------------------------------------------------------------------
int InteractionStack_AddData(CEngine_ScriptExecutionData& kData)
{
    CDataBase_PlayerData* lpGame = GameOf(kData);
    int iStack, iValue;
    // Stack and value are both handed over unsigned, the same form in which the sequence test
    // passes its values to CheckStack.
    if (lpGame && ReadPair(kData, iStack, iValue))
        lpGame->AddDataToStack(UnsignedOf(iStack), UnsignedOf(iValue));
    return Out;
}

// Stack ID, Data0 ... Data9, Num Data: all twelve are needed.
int InteractionStack_ChechDataSequence(CEngine_ScriptExecutionData& kData)
{
    CDataBase_PlayerData* lpGame = GameOf(kData);
    if (!lpGame)
        return True;
    int iStack, iNum, iValue;
    unsigned long dwValues[NumStackData];
    // "Num Data" comes after the ten values, at input 11, and is read ahead of them.
    if (!Kyr_ReadInt(kData, 0, iStack) || !Kyr_ReadInt(kData, NumStackData + 1, iNum))
        return False;
    for (unsigned long i = 0; i < NumStackData; ++i)
    {
        // Input 0 is the stack, so Data0 is input 1 and Data9 is input 10. A missing value ends
        // the test even when "Num Data" is smaller than its position.
        if (!Kyr_ReadInt(kData, i + 1, iValue))
            return False;
        dwValues[i] = UnsignedOf(iValue);
    }
    return lpGame->CheckStack(UnsignedOf(iStack), dwValues, UnsignedOf(iNum)) ? True : False;
}

// ---------------------------------------------------------------------------
// Kill counts
// ---------------------------------------------------------------------------
enum : unsigned long
{
    // Marks a missing file name; the same value coming back from the lookup is treated as no
    // record too.
    NoRecord = 0xFFFFFFFFUL,
};

// The record of the "Creature File" input's file; NoRecord without one.
unsigned long KillRecord(CEngine_ScriptExecutionData& kData, CDataBase_PlayerData& kGame)
{
    const wchar_t* lpFile = kyrnodes::NameOf(kData, 0);
    return lpFile ? kGame.GetKilledCreaturesOfFile(lpFile) : NoRecord;
}

int Player_KillCount_Set(CEngine_ScriptExecutionData& kData)
{
    CDataBase_PlayerData* lpGame = GameOf(kData);
    int iCount;
    // The count is checked first, so the creature file is not looked up when there is nothing to
    // store.
    if (!lpGame || !Kyr_ReadInt(kData, 1, iCount))
        return Out;
    const unsigned long dwRecord = KillRecord(kData, *lpGame);
    if (dwRecord != NoRecord)
        lpGame->SetNumLocalKilledCreaturesOfType(dwRecord, UnsignedOf(iCount));
    return Out;
}

// Outputs "False", "True".
int Player_KillCount_IsBiggerOrEqualTo(CEngine_ScriptExecutionData& kData)
{
    // This node declares "False" before "True", the reverse of the other tests, so the shared True
    // and False constants would send the script down the wrong branch.
    enum : int
    {
        KillFalse = 0,
        KillTrue = 1,
    };
    CDataBase_PlayerData* lpGame = GameOf(kData);
    int iCount;
    // Output 0 is "False" here, so a missing game fails this test, whereas it passes the house and
    // stack tests.
    if (!lpGame || !Kyr_ReadInt(kData, 1, iCount))
        return KillFalse;
    const unsigned long dwRecord = KillRecord(kData, *lpGame);
    if (dwRecord == NoRecord)
        return KillFalse;
    // Made signed so that a negative count compares as expected: 0 kills against -1 is "True",
    // which an unsigned comparison would turn into "False".
    const int iKilled = static_cast<int>(lpGame->GetNumLocalKilledCreaturesOfType(dwRecord));
    // With 5 kills, a count of 5 gives "True" and a count of 6 gives "False".
    return iKilled >= iCount ? KillTrue : KillFalse;
}

// ---------------------------------------------------------------------------
// Declarations
// ---------------------------------------------------------------------------
const wchar_t* const kFactions[] = {
    L"Independent Traders", L"North Trade Guild",     L"Elven Traders",
    L"Sidis Tarea Traders", L"Independent Merchants", L"Monger Guild",
};

CKyr_NodeDeclaration& Factions(CKyr_NodeDeclaration& k)
{
    // The choices are added right after the input they belong to, before a caller appends
    // "Factor". Their order in kFactions gives the faction index, 0 to 5, that the nodes pass to
    // the player data.
    k.Input(L"Reputation ID", L"Int");
    for (const wchar_t* lpFaction : kFactions)
        k.Enum(lpFaction);
    return k;
}

// A node of the folder with the flow outputs and Int inputs given.
void AddPlain(KyrPlayerNodes& kNodes, const wchar_t* lpName, PFN_ScriptFunction lpFunction, const wchar_t* lpFolder,
              std::initializer_list<const wchar_t*> kOutputs, std::initializer_list<const wchar_t*> kInputs)
{
    // The order of both lists matters: a function's return value counts through the outputs, and
    // its input numbers count through the inputs.
    CKyr_NodeDeclaration k(lpName, std::wstring(L"Functions/Game/Player/") + lpFolder);
    for (const wchar_t* lpOutput : kOutputs)
        k.FlowOut(lpOutput);
    for (const wchar_t* lpInput : kInputs)
        k.Input(lpInput, L"Int");
    Kyr_AddPlayerNode(kNodes, lpName, lpFunction, k);
}

void AddReputationNodes(KyrPlayerNodes& kNodes)
{
    const std::wstring kFolder = L"Functions/Game/Player/Reputation";
    // Named variables are needed because Factions takes a reference to the declaration, extends it
    // in place and returns the same one for chaining.
    CKyr_NodeDeclaration kAdd(L"Player_Reputation_Add", kFolder), kSet(L"Player_Reputation_Set", kFolder);
    Kyr_AddPlayerNode(kNodes, L"Player_Reputation_Add", Player_Reputation_Add,
        Factions(kAdd.FlowOut(L"Out")).Input(L"Factor", L"Int"));
    Kyr_AddPlayerNode(kNodes, L"Player_Reputation_Set", Player_Reputation_Set,
        Factions(kSet.FlowOut(L"Out")).Input(L"Factor", L"Int"));
    CKyr_NodeDeclaration kSwitch(L"Player_Reputation_Switch", kFolder);
    // Must keep the order of ReputationBand's limits, from 0 for "Hated" to 4 for "Idolized".
    for (const wchar_t* lpBand : {L"Hated", L"Ignored", L"Neutral", L"Liked", L"Idolized"})
        kSwitch.FlowOut(lpBand);
    Kyr_AddPlayerNode(kNodes, L"Player_Reputation_Switch", Player_Reputation_Switch, Factions(kSwitch));
}

void AddStackNodes(KyrPlayerNodes& kNodes)
{
    AddPlain(kNodes, L"InteractionStack_AddData", InteractionStack_AddData, L"Interaction", {L"Out"},
             {L"Stack ID", L"Data"});
    CKyr_NodeDeclaration k(L"InteractionStack_ChechDataSequence", L"Functions/Game/Player/Interaction");
    // "Stack ID" comes first so that it is input 0; the loop then fills inputs 1 to 10, and "Num
    // Data" is appended last as input 11.
    k.FlowOut(L"True").FlowOut(L"False").Input(L"Stack ID", L"Int");
    for (unsigned long i = 0; i < NumStackData; ++i)
        k.Input(L"Data" + std::to_wstring(i), L"Int");
    Kyr_AddPlayerNode(kNodes, L"InteractionStack_ChechDataSequence", InteractionStack_ChechDataSequence,
        k.Input(L"Num Data", L"Int"));
}

void AddKillNodes(KyrPlayerNodes& kNodes)
{
    const std::wstring kFolder = L"Functions/Game/Player/KillCount";
    CKyr_NodeDeclaration kSet(L"Player_KillCount_Set", kFolder), kTest(L"Player_KillCount_IsBiggerOrEqualTo", kFolder);
    kSet.FlowOut(L"Out");
    // The order matches KillFalse = 0 and KillTrue = 1 in the test function.
    kTest.FlowOut(L"False").FlowOut(L"True");
    // Loops over pointers so that both declarations themselves get the inputs and not copies of
    // them. The file type is given directly after "Creature File", ahead of "Count".
    for (CKyr_NodeDeclaration* k : {&kSet, &kTest})
        k->Input(L"Creature File", L"ObjectName").File(L"gamedata creature").Input(L"Count", L"Int");
    Kyr_AddPlayerNode(kNodes, L"Player_KillCount_Set", Player_KillCount_Set, kSet);
    Kyr_AddPlayerNode(kNodes, L"Player_KillCount_IsBiggerOrEqualTo", Player_KillCount_IsBiggerOrEqualTo, kTest);
}
} // namespace

void Kyr_AddPlayerProgressNodes(KyrPlayerNodes& kNodes)
{
    AddReputationNodes(kNodes);
    AddPlain(kNodes, L"Player_PlayerHouse_Set", Player_PlayerHouse_Set, L"PlayerHouse", {L"Out"}, {L"Index", L"Value"});
    // The three house tests share one function template and differ only in its argument, so their
    // outputs and inputs must be declared alike.
    AddPlain(kNodes, L"Player_PlayerHouse_IsEqualTo", HouseTest<House_Equal>, L"PlayerHouse", {L"True", L"False"},
             {L"Index", L"Value"});
    AddPlain(kNodes, L"Player_PlayerHouse_IsGreaterOrEqualTo", HouseTest<House_GreaterOrEqual>, L"PlayerHouse",
             {L"True", L"False"}, {L"Index", L"Value"});
    AddPlain(kNodes, L"Player_PlayerHouse_IsGreaterThan", HouseTest<House_Greater>, L"PlayerHouse", {L"True", L"False"},
             {L"Index", L"Value"});
    AddPlain(kNodes, L"Player_SharedData_Set", Player_SharedData_Set, L"SharedData", {L"Out"}, {L"Index", L"Value"});
    AddPlain(kNodes, L"Player_SharedData_Get", Player_SharedData_Get, L"SharedData", {L"Out"}, {L"Index", L"Value"});
    // Five outputs for the values 0 to 4 that the function can return; a further output would also
    // need a wider range check there.
    AddPlain(kNodes, L"Player_SharedData_Switch", Player_SharedData_Switch, L"SharedData",
             {L"0 - Int", L"1 - Int", L"2 - Int", L"3 - Int", L"4 - Int"}, {L"Index"});
    // Stack and kill nodes have their own functions because AddPlain can declare only Int inputs
    // with fixed names, without a file type or a counted series.
    AddStackNodes(kNodes);
    AddKillNodes(kNodes);
}
