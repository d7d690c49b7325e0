/*
 * Builds the message records ready to fill in: a default constructor passes its record's message
 * number down to NetMsg_Header and then gives the remaining members a defined start. The three
 * account requests go through NetMsg_Account, which forwards the number and clears the shared
 * name. Numbers and identifiers are zeroed in the initializer lists and texts in the constructor
 * bodies. Item, creature and player members are left out of the lists, so their own default
 * constructors run.
 */
#include "game_kyr_common_netmessages.h"

#include <cstring>

// Plain members start zeroed (identifiers 0, texts empty); the typed members
// are built by their own constructors.
NetMsg_Account::NetMsg_Account(unsigned long dwNumber) : NetMsg_Header(dwNumber)
{
    // The whole array is cleared, not just its first character. The record copies byte for byte,
    // so leftover memory behind the terminator would be copied along with the name.
    std::memset(szAccountName, 0, sizeof(szAccountName));
}

NetMsg_ToServer_ConnectAccount::NetMsg_ToServer_ConnectAccount() : NetMsg_Account(Message_ToServer_ConnectAccount) {}
NetMsg_ToServer_CreateAccount::NetMsg_ToServer_CreateAccount() : NetMsg_Account(Message_ToServer_CreateAccount) {}
NetMsg_ToServer_DeleteAccount::NetMsg_ToServer_DeleteAccount() : NetMsg_Account(Message_ToServer_DeleteAccount) {}
NetMsg_ToClient_SendAccountName::NetMsg_ToClient_SendAccountName()
    : NetMsg_Header(Message_ToClient_SendAccountName), dwIndex(0)
{
    std::memset(szAccountName, 0, sizeof(szAccountName));
}
NetMsg_ToClient_SendCharacterData::NetMsg_ToClient_SendCharacterData()
    : NetMsg_Header(Message_ToClient_SendCharacterData), dwIndex(0)
{
    std::memset(szName, 0, sizeof(szName));
}
NetMsg_ToServer_SetCurrentCharacter::NetMsg_ToServer_SetCurrentCharacter()
    : NetMsg_Header(Message_ToServer_SetCurrentCharacter), dwCharacter(0)
{
}
NetMsg_ToClient_AddEntity::NetMsg_ToClient_AddEntity()
    : NetMsg_Header(Message_ToClient_AddEntity), qwEntityID(0), dwValue(0)
{
    // Reset gives a usable placement whose front axis has z = 1, so the vector space can't be
    // cleared with memset as the text below is.
    kVS.Reset();
    std::memset(szText, 0, sizeof(szText));
}
NetMsg_ToClient_RemoveEntity::NetMsg_ToClient_RemoveEntity()
    : NetMsg_Header(Message_ToClient_RemoveEntity), qwEntityID(0)
{
}
NetMsg_ToClient_ControlEntity::NetMsg_ToClient_ControlEntity()
    : NetMsg_Header(Message_ToClient_ControlEntity), qwEntityID(0)
{
}
NetMsg_UpdateEntityMovement::NetMsg_UpdateEntityMovement()
    : NetMsg_Header(Message_UpdateEntityMovement), kPosition(0.0f, 0.0f, 0.0f), kMovement(0.0f, 0.0f, 0.0f),
      qwEntityID(0)
{
}
NetMsg_UpdateEntityAnimationState::NetMsg_UpdateEntityAnimationState()
    : NetMsg_Header(Message_UpdateEntityAnimationState), qwEntityID(0), dwAnimationState(0)
{
}
NetMsg_ToClient_UpdateEntityName::NetMsg_ToClient_UpdateEntityName()
    : NetMsg_Header(Message_ToClient_UpdateEntityName), qwEntityID(0)
{
    std::memset(szName, 0, sizeof(szName));
}
// kItem is missing from the list on purpose: its default constructor already yields an empty item.
NetMsg_ToClient_ChangeEntityItem::NetMsg_ToClient_ChangeEntityItem()
    : NetMsg_Header(Message_ToClient_ChangeEntityItem), qwEntityID(0), dwSlotIndex(0), dwSlotKind(0)
{
}
// Don't clear kData with memset here, as that would overwrite the state its constructor has just
// set up.
NetMsg_ToClient_SetCreatureData::NetMsg_ToClient_SetCreatureData()
    : NetMsg_Header(Message_ToClient_SetCreatureData), qwEntityID(0)
{
}
NetMsg_ToClient_AbilityChanged::NetMsg_ToClient_AbilityChanged()
    : NetMsg_Header(Message_ToClient_AbilityChanged), dwAbility(0), dwValue(0)
{
}
NetMsg_SendText::NetMsg_SendText() : NetMsg_Header(Message_SendText) { std::memset(szText, 0, sizeof(szText)); }
NetMsg_ToServer_SendBugReport::NetMsg_ToServer_SendBugReport() : NetMsg_Header(Message_ToServer_SendBugReport)
{
    std::memset(szText, 0, sizeof(szText));
}
NetMsg_ToClient_ChangeWorld::NetMsg_ToClient_ChangeWorld() : NetMsg_Header(Message_ToClient_ChangeWorld)
{
    std::memset(szWorld, 0, sizeof(szWorld));
}
// This record and the next carry nothing but their number; their arrival would be the whole
// message.
NetMsg_ToServer_WorldLoaded::NetMsg_ToServer_WorldLoaded() : NetMsg_Header(Message_ToServer_WorldLoaded) {}
NetMsg_ToClient_LoadFinished::NetMsg_ToClient_LoadFinished() : NetMsg_Header(Message_ToClient_LoadFinished) {}
NetMsg_ToClient_SetPlayerData::NetMsg_ToClient_SetPlayerData() : NetMsg_Header(Message_ToClient_SetPlayerData) {}
NetMsg_ToServer_SetPlayerData::NetMsg_ToServer_SetPlayerData() : NetMsg_Header(Message_ToServer_SetPlayerData) {}
