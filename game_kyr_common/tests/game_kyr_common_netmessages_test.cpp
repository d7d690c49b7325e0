// The message records: each record's number after construction, and the
// typed members travelling with copies.
#include "game_kyr_common_netmessages.h"

#include <gtest/gtest.h>

#include <cwchar>
#include <memory>

namespace
{
// Builds a record with its default constructor and reads the number back. It uses the heap because
// records with creature data are too large to place on the stack lightly.
template <class R> unsigned long NumberOf()
{
    std::unique_ptr<R> lpRecord(new R);
    return lpRecord->dwMessage;
}

struct SNumberCase
{
    const char* lpName;
    unsigned long dwNumber;
    unsigned long dwExpected;
};
} // namespace

TEST(NetMessages, EachRecordCarriesItsNumber)
{
// One token yields the label, the record type and the expected constant, so a row can't pair a
// record with another record's number. SendText becomes "SendText", NumberOf<NetMsg_SendText>()
// and Message_SendText.
#define KYR_CASE(name)                                                                                                 \
    {                                                                                                                  \
#name, NumberOf < NetMsg_##name>(), Message_##name                                                             \
    }
    // A new record needs its own row here, as nothing adds it to the table automatically.
    const SNumberCase kCases[] = {
        KYR_CASE(ToClient_SendAccountName),   KYR_CASE(ToServer_ConnectAccount),
        KYR_CASE(ToServer_CreateAccount),     KYR_CASE(ToServer_DeleteAccount),
        KYR_CASE(ToClient_SendCharacterData), KYR_CASE(ToServer_SetCurrentCharacter),
        KYR_CASE(ToClient_AddEntity),         KYR_CASE(ToClient_RemoveEntity),
        KYR_CASE(ToClient_ControlEntity),     KYR_CASE(UpdateEntityMovement),
        KYR_CASE(UpdateEntityAnimationState), KYR_CASE(ToClient_UpdateEntityName),
        KYR_CASE(ToClient_ChangeEntityItem),  KYR_CASE(ToClient_SetCreatureData),
        KYR_CASE(ToClient_AbilityChanged),    KYR_CASE(SendText),
        KYR_CASE(ToServer_SendBugReport),     KYR_CASE(ToClient_ChangeWorld),
        KYR_CASE(ToServer_WorldLoaded),       KYR_CASE(ToClient_LoadFinished),
        KYR_CASE(ToClient_SetPlayerData),     KYR_CASE(ToServer_SetPlayerData),
    };
#undef KYR_CASE
    for (const SNumberCase& kCase : kCases)
        EXPECT_EQ(kCase.dwNumber, kCase.dwExpected) << kCase.lpName;
    // The table's numbers without a record, and its end.
    EXPECT_EQ(Message_ToServer_Disconnect, 0u);
    // Literal numbers matter here: the rows above compare a record with the same constant its
    // constructor uses, so both sides would move together if that constant changed.
    EXPECT_EQ(Message_ToClient_ConnectedAccount, 4u);
    // 8 is a limit and not a message, which is why the numbers jump from 7 to 9 around it.
    EXPECT_EQ(Message_Num_MessagesAllowedWhenNotConnectedToAccount, 8u);
    EXPECT_EQ(Message_ToServer_GetCharacterList, 9u);
    EXPECT_EQ(Message_ToServer_GameStarted, 23u);
    EXPECT_EQ(Message_ToServer_GetWorldName, 24u);
    // This is the highest message number, one below Message_NumMessages.
    EXPECT_EQ(Message_ToServer_SetPlayerData, 29u);
}

TEST(NetMessages, ConstructedMembers)
{
    NetMsg_ToClient_AddEntity kAdd;
    EXPECT_EQ(kAdd.kVS.kFront.z, 1.0f);
    EXPECT_EQ(kAdd.szText[0], 0);
    NetMsg_UpdateEntityMovement kMove;
    EXPECT_EQ(kMove.kPosition.x, 0.0f);
    EXPECT_EQ(kMove.kMovement.z, 0.0f);
    NetMsg_ToClient_ChangeEntityItem kItem;
    EXPECT_TRUE(kItem.kItem.IsEmpty());
    // The account records share one layout with a name and nothing more.
    EXPECT_EQ(sizeof(NetMsg_ToServer_ConnectAccount), sizeof(NetMsg_ToServer_DeleteAccount));
    // Equal sizes show that a request adds no member to the shared account layout; a field added
    // to one of them would normally make it larger.
    EXPECT_EQ(sizeof(NetMsg_ToServer_CreateAccount), sizeof(NetMsg_Account));
}

TEST(NetMessages, CopiesCarryTypedMembers)
{
    std::unique_ptr<NetMsg_ToClient_SetCreatureData> lpFrom(new NetMsg_ToClient_SetCreatureData);
    // The identifier needs more than 32 bits: cut to its low half it would read 2.
    lpFrom->qwEntityID = 0x100000002ull;
    std::wcscpy(lpFrom->kData.szName, L"Sent");
    lpFrom->kData.iGold = 55;
    // A slot far into the array shows that the copy covers more than its beginning.
    lpFrom->kData.kItems[1049].wItemTemplate = 17;
    std::unique_ptr<NetMsg_ToClient_SetCreatureData> lpCopy(new NetMsg_ToClient_SetCreatureData(*lpFrom));
    std::unique_ptr<NetMsg_ToClient_SetCreatureData> lpAssigned(new NetMsg_ToClient_SetCreatureData);
    *lpAssigned = *lpFrom;
    // The source is destroyed before the checks, so a copy that still leaned on its storage would
    // not hold up reliably.
    lpFrom.reset();
    for (NetMsg_ToClient_SetCreatureData* lpRecord : {lpCopy.get(), lpAssigned.get()})
    {
        // Assignment copies the header too. The number stays right because both sides have the
        // same record type.
        EXPECT_EQ(lpRecord->dwMessage, static_cast<unsigned long>(Message_ToClient_SetCreatureData));
        EXPECT_EQ(lpRecord->qwEntityID, 0x100000002ull);
        EXPECT_STREQ(lpRecord->kData.szName, L"Sent");
        EXPECT_EQ(lpRecord->kData.iGold, 55);
        EXPECT_EQ(lpRecord->kData.kItems[1049].wItemTemplate, 17);
    }
    // The same check for player data: the solved quest must survive in the copy after its source
    // is gone.
    std::unique_ptr<NetMsg_ToServer_SetPlayerData> lpPlayer(new NetMsg_ToServer_SetPlayerData);
    lpPlayer->kPlayerData.SolveQuest(12);
    NetMsg_ToServer_SetPlayerData kPlayerCopy(*lpPlayer);
    lpPlayer.reset();
    EXPECT_EQ(kPlayerCopy.kPlayerData.GetQuestState(12), CDataBase_PlayerData::QuestSolved);
}
