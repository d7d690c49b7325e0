// Message records of a client and server exchange (accounts, characters,
// entities, worlds) that the game does not run: nothing sends, receives or
// dispatches them. Each record begins with its message number, set by its
// default constructor and never changed afterwards.
//
// Records of plain data (numbers, identifiers, fixed texts) copy byte for
// byte; the records that hold a vector space, an item instance, creature data
// or player data copy and destroy those members as their classes do. The
// account records carry an account name and no password: a password in a
// record would travel in the clear.
//
// A record with creature data holds about 430 KB: make it on the heap.
#pragma once

#include "game_kyr_common_api.h"

#include "ulmex_kyr_database_creaturedata.h"
#include "ulmex_kyr_database_iteminstance.h"
#include "ulmex_kyr_database_playerdata.h"

#include "core_math_vector.h"
#include "core_math_vectorspace.h"

#include <type_traits>

enum KyrCommon_MessageNumber : unsigned long
{
    Message_ToServer_Disconnect = 0,
    Message_ToServer_GetAccountList = 1,
    Message_ToClient_SendAccountName = 2,
    Message_ToServer_ConnectAccount = 3,
    Message_ToClient_ConnectedAccount = 4,
    Message_ToServer_CreateAccount = 5,
    Message_ToServer_DeleteAccount = 6,
    Message_ToServer_DisconnectAccount = 7,
    // Numbers below this one are the ones allowed before an account is connected.
    Message_Num_MessagesAllowedWhenNotConnectedToAccount = 8,
    Message_ToServer_GetCharacterList = 9,
    Message_ToClient_SendCharacterData = 10,
    Message_ToServer_SetCurrentCharacter = 11,
    Message_ToClient_AddEntity = 12,
    Message_ToClient_RemoveEntity = 13,
    Message_ToClient_ControlEntity = 14,
    Message_UpdateEntityMovement = 15,
    Message_UpdateEntityAnimationState = 16,
    Message_ToClient_UpdateEntityName = 17,
    Message_ToClient_ChangeEntityItem = 18,
    Message_ToClient_SetCreatureData = 19,
    Message_ToClient_AbilityChanged = 20,
    Message_SendText = 21,
    Message_ToServer_SendBugReport = 22,
    Message_ToServer_GameStarted = 23,
    Message_ToServer_GetWorldName = 24,
    Message_ToClient_ChangeWorld = 25,
    Message_ToServer_WorldLoaded = 26,
    Message_ToClient_LoadFinished = 27,
    Message_ToClient_SetPlayerData = 28,
    Message_ToServer_SetPlayerData = 29,
    Message_NumMessages = 30,
};

enum
{
    NetMsg_AccountNameLength = 64, // terminator included
    NetMsg_TextLength = 260,       // terminator included
};

// The part every record begins with.
struct NetMsg_Header
{
    explicit NetMsg_Header(unsigned long dwNumber) : dwMessage(dwNumber) {}
    unsigned long dwMessage;
};

// The layout the three account requests share: an account name.
struct GAME_KYR_COMMON_API NetMsg_Account : NetMsg_Header
{
    explicit NetMsg_Account(unsigned long dwNumber);
    wchar_t szAccountName[NetMsg_AccountNameLength];
};
struct GAME_KYR_COMMON_API NetMsg_ToServer_ConnectAccount : NetMsg_Account
{
    NetMsg_ToServer_ConnectAccount();
};
struct GAME_KYR_COMMON_API NetMsg_ToServer_CreateAccount : NetMsg_Account
{
    NetMsg_ToServer_CreateAccount();
};
struct GAME_KYR_COMMON_API NetMsg_ToServer_DeleteAccount : NetMsg_Account
{
    NetMsg_ToServer_DeleteAccount();
};

struct GAME_KYR_COMMON_API NetMsg_ToClient_SendAccountName : NetMsg_Header
{
    NetMsg_ToClient_SendAccountName();
    unsigned long dwIndex;
    wchar_t szAccountName[NetMsg_AccountNameLength];
};

struct GAME_KYR_COMMON_API NetMsg_ToClient_SendCharacterData : NetMsg_Header
{
    NetMsg_ToClient_SendCharacterData();
    unsigned long dwIndex;
    wchar_t szName[NetMsg_AccountNameLength];
};

struct GAME_KYR_COMMON_API NetMsg_ToServer_SetCurrentCharacter : NetMsg_Header
{
    NetMsg_ToServer_SetCurrentCharacter();
    unsigned long dwCharacter;
};

struct GAME_KYR_COMMON_API NetMsg_ToClient_AddEntity : NetMsg_Header
{
    NetMsg_ToClient_AddEntity(); // the vector space reset
    unsigned long long qwEntityID;
    CMath_VectorSpace kVS;
    unsigned long dwValue;
    wchar_t szText[NetMsg_TextLength];
};

struct GAME_KYR_COMMON_API NetMsg_ToClient_RemoveEntity : NetMsg_Header
{
    NetMsg_ToClient_RemoveEntity();
    unsigned long long qwEntityID;
};

struct GAME_KYR_COMMON_API NetMsg_ToClient_ControlEntity : NetMsg_Header
{
    NetMsg_ToClient_ControlEntity();
    unsigned long long qwEntityID;
};

struct GAME_KYR_COMMON_API NetMsg_UpdateEntityMovement : NetMsg_Header
{
    NetMsg_UpdateEntityMovement(); // zero vectors
    CMath_Vector3 kPosition;
    CMath_Vector3 kMovement;
    unsigned long long qwEntityID;
};

struct GAME_KYR_COMMON_API NetMsg_UpdateEntityAnimationState : NetMsg_Header
{
    NetMsg_UpdateEntityAnimationState();
    unsigned long long qwEntityID;
    unsigned long dwAnimationState;
};

struct GAME_KYR_COMMON_API NetMsg_ToClient_UpdateEntityName : NetMsg_Header
{
    NetMsg_ToClient_UpdateEntityName();
    unsigned long long qwEntityID;
    wchar_t szName[NetMsg_TextLength];
};

struct GAME_KYR_COMMON_API NetMsg_ToClient_ChangeEntityItem : NetMsg_Header
{
    NetMsg_ToClient_ChangeEntityItem(); // an empty item instance
    unsigned long long qwEntityID;
    unsigned long dwSlotIndex;
    unsigned long dwSlotKind;
    CDataBase_ItemInstance kItem;
};

struct GAME_KYR_COMMON_API NetMsg_ToClient_SetCreatureData : NetMsg_Header
{
    NetMsg_ToClient_SetCreatureData(); // a constructed creature data
    unsigned long long qwEntityID;
    CDataBase_CreatureData kData;
};

struct GAME_KYR_COMMON_API NetMsg_ToClient_AbilityChanged : NetMsg_Header
{
    NetMsg_ToClient_AbilityChanged();
    unsigned long dwAbility;
    unsigned long dwValue;
};

struct GAME_KYR_COMMON_API NetMsg_SendText : NetMsg_Header
{
    NetMsg_SendText();
    wchar_t szText[NetMsg_TextLength];
};

struct GAME_KYR_COMMON_API NetMsg_ToServer_SendBugReport : NetMsg_Header
{
    NetMsg_ToServer_SendBugReport();
    wchar_t szText[NetMsg_TextLength];
};

struct GAME_KYR_COMMON_API NetMsg_ToClient_ChangeWorld : NetMsg_Header
{
    NetMsg_ToClient_ChangeWorld();
    wchar_t szWorld[NetMsg_TextLength];
};

struct GAME_KYR_COMMON_API NetMsg_ToServer_WorldLoaded : NetMsg_Header
{
    NetMsg_ToServer_WorldLoaded();
};

struct GAME_KYR_COMMON_API NetMsg_ToClient_LoadFinished : NetMsg_Header
{
    NetMsg_ToClient_LoadFinished();
};

struct GAME_KYR_COMMON_API NetMsg_ToClient_SetPlayerData : NetMsg_Header
{
    NetMsg_ToClient_SetPlayerData(); // a constructed player data
    CDataBase_PlayerData kPlayerData;
};

struct GAME_KYR_COMMON_API NetMsg_ToServer_SetPlayerData : NetMsg_Header
{
    NetMsg_ToServer_SetPlayerData(); // a constructed player data
    CDataBase_PlayerData kPlayerData;
};

// The plain records copy byte for byte.
static_assert(std::is_trivially_copyable<NetMsg_ToServer_ConnectAccount>::value, "plain record");
static_assert(std::is_trivially_copyable<NetMsg_ToServer_CreateAccount>::value, "plain record");
static_assert(std::is_trivially_copyable<NetMsg_ToServer_DeleteAccount>::value, "plain record");
static_assert(std::is_trivially_copyable<NetMsg_ToClient_SendAccountName>::value, "plain record");
static_assert(std::is_trivially_copyable<NetMsg_ToClient_SendCharacterData>::value, "plain record");
static_assert(std::is_trivially_copyable<NetMsg_ToServer_SetCurrentCharacter>::value, "plain record");
static_assert(std::is_trivially_copyable<NetMsg_ToClient_RemoveEntity>::value, "plain record");
static_assert(std::is_trivially_copyable<NetMsg_ToClient_ControlEntity>::value, "plain record");
static_assert(std::is_trivially_copyable<NetMsg_UpdateEntityAnimationState>::value, "plain record");
static_assert(std::is_trivially_copyable<NetMsg_ToClient_UpdateEntityName>::value, "plain record");
static_assert(std::is_trivially_copyable<NetMsg_ToClient_AbilityChanged>::value, "plain record");
static_assert(std::is_trivially_copyable<NetMsg_SendText>::value, "plain record");
static_assert(std::is_trivially_copyable<NetMsg_ToServer_SendBugReport>::value, "plain record");
static_assert(std::is_trivially_copyable<NetMsg_ToClient_ChangeWorld>::value, "plain record");
static_assert(std::is_trivially_copyable<NetMsg_ToServer_WorldLoaded>::value, "plain record");
static_assert(std::is_trivially_copyable<NetMsg_ToClient_LoadFinished>::value, "plain record");
