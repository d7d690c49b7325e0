// The GUI nodes (palette "Functions/Game/Gui"): they open the game's
// interaction panels and show a tooltip by sending a message to the world's
// parent (the game client hands it to the in-game scene):
//
//   node                       message (type, parameter, data)
//   Gui_OpenChestPanel         2, 0, none
//   Gui_CloseChestPanel        3, 0, none
//   Gui_ShowTooltip            9, 0, the key's text
//   Gui_OpenUnlockPanel        10, the lock type, the entity's world position
//   Gui_OpenActivatePanel      10, 0xFFFFFFFF, the entity's world position
//   Gui_OpenPlayerHousePanel   12, 0, none
//   Gui_OpenTeleportPanel      13, the ID, none
//   Gui_OpenGamblingPanel      15, 0xFFFFFFFF, the entity's world position
//
// The panel nodes first let the world note where the player stands, so the
// game can close the panel when the player walks away. Unlock, Activate and
// Gambling wait for the player: they interrupt their thread, which the host
// resumes at "Success" or "Failed" (also without a world, when nothing was
// sent). Inputs are read only from objects of exactly the declared type.
// Gui_AddJournalEntry does nothing.
#include "ulmex_kyr_scripting_nodes_access.h"
#include "ulmex_kyr_scripting_nodes_declaration.h"

using namespace kyrnodes;

namespace
{
enum : unsigned long
{
    Message_OpenChest = 2,
    Message_CloseChest = 3,
    Message_Tooltip = 9,
    Message_Unlock = 10,
    Message_PlayerHouse = 12,
    Message_Teleport = 13,
    Message_Gambling = 15,
    NoParameter = 0xFFFFFFFF,
};

int Gui_AddJournalEntry(CEngine_ScriptExecutionData&) { return Out; }

int SendPlain(CEngine_ScriptExecutionData& kData, unsigned long dwType)
{
    if (CKyr_World* lpWorld = WorldOf(kData))
        lpWorld->SendMessageToParent(dwType, 0, nullptr);
    return Out;
}

int Gui_OpenChestPanel(CEngine_ScriptExecutionData& kData) { return SendPlain(kData, Message_OpenChest); }
int Gui_CloseChestPanel(CEngine_ScriptExecutionData& kData) { return SendPlain(kData, Message_CloseChest); }

int Gui_ShowTooltip(CEngine_ScriptExecutionData& kData)
{
    CScript_ObjectName* lpKey = GetScriptObject<CScript_ObjectName>(kData, 0);
    CKyr_World* lpWorld = WorldOf(kData);
    if (lpKey && lpWorld)
        lpWorld->SendMessageToParent(Message_Tooltip, 0, const_cast<wchar_t*>(lpKey->Get()));
    return Out;
}

typedef Result (CKyr_World::*PFN_MarkPosition)();

// The waiting panels: without the inputs "Success" at once; with a world,
// "Failed" at once for an Entity of no entity, else the player's place is
// marked and the message sent; then the thread waits.
int OpenWaitingPanel(CEngine_ScriptExecutionData& kData, CScript_Entity* lpEntity, unsigned long dwType,
                     unsigned long dwParameter, PFN_MarkPosition lpMark)
{
    if (!lpEntity)
        return Success;
    if (CKyr_World* lpWorld = WorldOf(kData))
    {
        CScript_Entity::EntityNode* lpNode = lpEntity->GetEntity();
        if (!lpNode)
            return Failed;
        (lpWorld->*lpMark)();
        lpWorld->SendMessageToParent(dwType, dwParameter, &lpNode->GetGlobalVectorSpace()->kPosition);
    }
    kData.Interrupt();
    return Success;
}

int Gui_OpenUnlockPanel(CEngine_ScriptExecutionData& kData)
{
    CScript_Int* lpType = GetScriptObject<CScript_Int>(kData, 0);
    CScript_Entity* lpEntity = GetScriptObject<CScript_Entity>(kData, 1);
    if (!lpType)
        return Success;
    return OpenWaitingPanel(kData, lpEntity, Message_Unlock, static_cast<unsigned long>(lpType->GetInt()),
                            &CKyr_World::MarkUnlockPlayerPosition);
}

int Gui_OpenActivatePanel(CEngine_ScriptExecutionData& kData)
{
    return OpenWaitingPanel(kData, GetScriptObject<CScript_Entity>(kData, 0), Message_Unlock, NoParameter,
                            &CKyr_World::MarkUnlockPlayerPosition);
}

int Gui_OpenGamblingPanel(CEngine_ScriptExecutionData& kData)
{
    return OpenWaitingPanel(kData, GetScriptObject<CScript_Entity>(kData, 0), Message_Gambling, NoParameter,
                            &CKyr_World::MarkGamblingPanelPlayerPosition);
}

int Gui_OpenPlayerHousePanel(CEngine_ScriptExecutionData& kData)
{
    if (CKyr_World* lpWorld = WorldOf(kData))
    {
        lpWorld->MarkPlayerHousePanelPlayerPosition();
        lpWorld->SendMessageToParent(Message_PlayerHouse, 0, nullptr);
    }
    return Out;
}

int Gui_OpenTeleportPanel(CEngine_ScriptExecutionData& kData)
{
    CScript_Int* lpID = GetScriptObject<CScript_Int>(kData, 0);
    CKyr_World* lpWorld = WorldOf(kData);
    if (lpID && lpWorld)
    {
        lpWorld->MarkTeleportPanelPlayerPosition();
        lpWorld->SendMessageToParent(Message_Teleport, static_cast<unsigned long>(lpID->GetInt()), nullptr);
    }
    return Out;
}

struct SGuiNode
{
    const wchar_t* lpName;
    PFN_ScriptFunction lpFunction;
    bool bWaits; // "Success", "Failed" rather than "Out"
    const wchar_t* lpInput;
    const wchar_t* lpType;
};

const SGuiNode kGuiNodes[] = {
    {L"Gui_AddJournalEntry", Gui_AddJournalEntry, false, L"Entry ID", L"Int"},
    {L"Gui_OpenChestPanel", Gui_OpenChestPanel, false, nullptr, nullptr},
    {L"Gui_CloseChestPanel", Gui_CloseChestPanel, false, nullptr, nullptr},
    {L"Gui_ShowTooltip", Gui_ShowTooltip, false, L"Tooltip Key", L"ObjectName"},
    {L"Gui_OpenUnlockPanel", Gui_OpenUnlockPanel, true, nullptr, nullptr}, // its own inputs
    {L"Gui_OpenActivatePanel", Gui_OpenActivatePanel, true, L"Entity", L"Entity"},
    {L"Gui_OpenPlayerHousePanel", Gui_OpenPlayerHousePanel, false, nullptr, nullptr},
    {L"Gui_OpenTeleportPanel", Gui_OpenTeleportPanel, false, L"ID", L"Int"},
    {L"Gui_OpenGamblingPanel", Gui_OpenGamblingPanel, true, L"Entity", L"Entity"},
};
} // namespace

Result RegisterScriptSystemObjects_GuiFunctions(CEngine_ScriptSystem& kSystem, CGui_ScriptEditor* lpEditor,
                                                int bRegister)
{
    for (const SGuiNode& kNode : kGuiNodes)
    {
        CKyr_NodeDeclaration k(kNode.lpName, L"Functions/Game/Gui");
        if (kNode.bWaits)
            k.FlowOut(L"Success").FlowOut(L"Failed");
        else
            k.FlowOut(L"Out");
        if (kNode.lpFunction == Gui_OpenUnlockPanel)
            k.Input(L"Type", L"Int").Enum(L"Perun").Enum(L"Svarog").Enum(L"Veles").Input(L"Entity", L"Entity");
        else if (kNode.lpInput)
            k.Input(kNode.lpInput, kNode.lpType);
        k.Register(kSystem, lpEditor, kNode.lpFunction, bRegister);
    }
    return Res_Ok;
}
