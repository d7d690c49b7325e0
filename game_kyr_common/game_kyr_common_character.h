// One playable character as the account file, the game client and the menus
// share it: its settings tree, its creature data, its progress and where it
// stands. Stored as one block:
//
//     {
//         addcharacterconfig:   the settings tree's block
//         addcreaturedata:      the creature data's block
//         addplayerdata:        the player data's block
//         addvs:                { data: twelve floats }
//     }
//
// A character holds a creature data record (about 430 KB): make it on the
// heap. The controlled entity is the identifier of the dynamic entity that
// plays the character in a loaded world; NoEntity (0xFFFFFFFF, the high 32
// bits clear) means none. It is never stored.
#pragma once

#include "game_kyr_common_api.h"

#include "ulmex_kyr_database_creaturedata.h"
#include "ulmex_kyr_database_playerdata.h"

#include "core_file_ioobject.h"
#include "core_math_vectorspace.h"
#include "core_system_config.h"

class GAME_KYR_COMMON_API CKyrCommon_Character : public CFile_IOObject
{
public:
    static constexpr unsigned long long NoEntity = 0xFFFFFFFFull;

    // An empty settings tree, default creature and player data, the vector
    // space reset, no controlled entity.
    CKyrCommon_Character();
    // Every member, the controlled entity too; the settings tree is copied
    // node by node, so two characters never share a node.
    CKyrCommon_Character(const CKyrCommon_Character& kOther);
    CKyrCommon_Character& operator=(const CKyrCommon_Character& kOther);
    ~CKyrCommon_Character() override;

    // Reads the block's lines up to its "}" (or the end of the data): the
    // four keywords in any order, each occurrence loading its member again
    // (the last one wins; a second settings block replaces the first); every
    // other line is skipped, a block that follows it too. Always ends with no
    // controlled entity. Res_Ok.
    Result Load(CFile_Parser* lpParser, CFile_IOCallback* lpCallback) override;
    // The block in the fixed order above. Res_Error when the block cannot be
    // opened or a write failed.
    Result Save(CFile_Saver* lpSaver) override;

    CSys_Config* GetConfig() { return &kConfig; }
    CDataBase_CreatureData& GetData() { return kData; }
    const CDataBase_CreatureData& GetData() const { return kData; }
    CDataBase_PlayerData& GetPlayerData() { return kPlayerData; }
    const CDataBase_PlayerData& GetPlayerData() const { return kPlayerData; }
    CMath_VectorSpace& GetVS() { return kVS; }
    const CMath_VectorSpace& GetVS() const { return kVS; }
    // Copies the twelve floats. Res_Ok.
    Result SetVS(CMath_VectorSpace kValue);

    unsigned long long GetControlledEntity() const { return qwControlledEntity; }
    Result SetControlledEntity(unsigned long long qwValue);

private:
    CSys_Config kConfig;
    CDataBase_CreatureData kData;
    CDataBase_PlayerData kPlayerData;
    CMath_VectorSpace kVS;
    unsigned long long qwControlledEntity;
};
