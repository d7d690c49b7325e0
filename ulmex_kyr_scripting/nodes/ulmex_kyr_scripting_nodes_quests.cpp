// Quest nodes: start, solve and fail quests and branch on a quest's state.
// The states are the running game's player data (saved with the game); a
// start or solution of one of the first 200 quests that changed the state
// shows the notify effect with its sound (the sound also without a
// player). Every node needs the world and the "Quest ID" input.
#include "ulmex_kyr_scripting_nodes_access.h"
#include "ulmex_kyr_scripting_nodes_player.h"

using namespace kyrnodes;

namespace
{
enum EQuestStatus : int
{
    Status_Unknown = 0,
    Status_Activated = 1,
    Status_Solved = 2,
    Status_Failed = 3,
};

enum : unsigned long
{
    Sound_Activated = 2,
    Sound_Solved = 3,
};

// Quests with the notify effect: 0 ... 199.
const int NumNotifiedQuests = 200;

typedef Result (CDataBase_PlayerData::*PFN_SetQuest)(unsigned long);
typedef int (CDataBase_PlayerData::*PFN_TestQuest)(unsigned long) const;

// The world's player data and the quest; false without either.
bool QuestOf(CEngine_ScriptExecutionData& kData, CKyr_World*& lpWorld, int& iQuest)
{
    lpWorld = Kyr_ScriptWorld(kData);
    return lpWorld && Kyr_ReadInt(kData, 0, iQuest);
}

unsigned long U(int i) { return static_cast<unsigned long>(static_cast<unsigned int>(i)); }

template <PFN_SetQuest Set, unsigned long Sound> int ChangeQuest(CEngine_ScriptExecutionData& kData)
{
    CKyr_World* lpWorld;
    int iQuest;
    if (!QuestOf(kData, lpWorld, iQuest))
        return Out;
    const Result eChanged = (lpWorld->GetPlayerData()->*Set)(U(iQuest));
    if (Sound && eChanged == 1 && iQuest >= 0 && iQuest < NumNotifiedQuests)
        Kyr_RunNotifyEffect(lpWorld, Sound, 0);
    return Out;
}

template <PFN_TestQuest Test> int TestQuest(CEngine_ScriptExecutionData& kData)
{
    CKyr_World* lpWorld;
    int iQuest;
    if (!QuestOf(kData, lpWorld, iQuest))
        return False;
    return (lpWorld->GetPlayerData()->*Test)(U(iQuest)) == 1 ? True : False;
}

int Quest_QuestStatus(CEngine_ScriptExecutionData& kData)
{
    CKyr_World* lpWorld;
    int iQuest;
    if (!QuestOf(kData, lpWorld, iQuest))
        return Status_Unknown;
    const CDataBase_PlayerData& kGame = *lpWorld->GetPlayerData();
    const unsigned long dwQuest = U(iQuest);
    if (kGame.IsQuestSolved(dwQuest))
        return Status_Solved;
    if (kGame.IsQuestFailed(dwQuest))
        return Status_Failed;
    return kGame.IsQuestActivated(dwQuest) ? Status_Activated : Status_Unknown;
}

struct SQuestNode
{
    const wchar_t* lpName;
    PFN_ScriptFunction lpFunction;
    const wchar_t* lpOutputs[4]; // null-ended
};

const SQuestNode kQuestNodes[] = {
    {L"Quest_Activate", ChangeQuest<&CDataBase_PlayerData::ActivateQuest, Sound_Activated>, {L"Out"}},
    {L"Quest_Solve", ChangeQuest<&CDataBase_PlayerData::SolveQuest, Sound_Solved>, {L"Out"}},
    {L"Quest_Fail", ChangeQuest<&CDataBase_PlayerData::FailQuest, 0>, {L"Out"}},
    {L"Quest_IsActivated", TestQuest<&CDataBase_PlayerData::IsQuestActivated>, {L"True", L"False"}},
    {L"Quest_IsSolved", TestQuest<&CDataBase_PlayerData::IsQuestSolved>, {L"True", L"False"}},
    {L"Quest_IsFailed", TestQuest<&CDataBase_PlayerData::IsQuestFailed>, {L"True", L"False"}},
    {L"Quest_QuestStatus", Quest_QuestStatus, {L"Unknown", L"Activated", L"Solved", L"Failed"}},
};
} // namespace

Result RegisterScriptSystemObjects_QuestFunctions(CEngine_ScriptSystem& kSystem, CGui_ScriptEditor* lpEditor,
                                                  int bRegister)
{
    for (const SQuestNode& k : kQuestNodes)
    {
        CKyr_NodeDeclaration kDeclaration(k.lpName, L"Functions/Game/Quests");
        for (const wchar_t* lpOutput : k.lpOutputs)
            if (lpOutput)
                kDeclaration.FlowOut(lpOutput);
        kDeclaration.Input(L"Quest ID", L"Int").Register(kSystem, lpEditor, k.lpFunction, bRegister);
    }
    return Res_Ok;
}
