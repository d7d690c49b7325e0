// Characters for the tests of the shared records and the account file: a
// full one (a settings key, every item slot, quests, reputations, custom
// difficulty, a placement) and the new-account one the game writes.
#pragma once

#include "game_kyr_common_character.h"

#include "core_file_parser.h"
#include "core_file_saver.h"

#include <cwchar>
#include <memory>
#include <string>
#include <vector>

namespace kyrcommontest
{
// The placement the game gives every new character.
inline CMath_VectorSpace NewCharacterPlacement()
{
    CMath_VectorSpace k;
    k.kPosition = CMath_Vector3(1378.886963f, 7.171901f, 52.489513f);
    k.kRight = CMath_Vector3(-0.139543f, 0.0f, 0.990216f);
    k.kUp = CMath_Vector3(0.0f, 1.0f, 0.0f);
    k.kFront = CMath_Vector3(-0.990216f, 0.0f, -0.139543f);
    return k;
}

// Every item slot and equipment slot holds an item; the values vary by slot
// (with a seed), so that a swapped or dropped slot shows.
inline void FillCreatureData(CDataBase_CreatureData& k, const wchar_t* lpName, unsigned long dwSeed)
{
    std::wcscpy(k.szName, lpName);
    k.cRace = static_cast<unsigned char>(dwSeed % 3);
    k.cGender = static_cast<unsigned char>(dwSeed % 2);
    k.iLevel = 5 + static_cast<int>(dwSeed % 20);
    k.iStrength = 14;
    k.iHealth = 50;
    k.iHealthMax = 80;
    k.iGold = 1234 + static_cast<int>(dwSeed);
    for (int i = 0; i < CDataBase_CreatureData::NumItems; ++i)
    {
        k.kItems[i].wItemTemplate = static_cast<unsigned short>(1 + (i + dwSeed) % 400);
        k.kItems[i].wVariation = static_cast<unsigned short>(i % 7);
        k.kItems[i].wLevel = static_cast<unsigned short>(1 + i % 30);
        k.kItems[i].dwGold = static_cast<unsigned long>(i * 3 + dwSeed);
    }
    for (int i = 0; i < CDataBase_CreatureData::NumActiveItems; ++i)
    {
        k.kActiveItems[i].wItemTemplate = static_cast<unsigned short>(500 + i);
        k.kActiveItems[i].wLevel = static_cast<unsigned short>(2 + i);
    }
    for (int i = 0; i < CDataBase_CreatureData::NumItemPages; ++i)
        k.iActiveItemSlots[i] = CDataBase_CreatureData::NumPageSlots;
}

inline void FillPlayerData(CDataBase_PlayerData& k, unsigned long dwSeed)
{
    k.ActivateQuest(3 + dwSeed % 100);
    k.SolveQuest(200);
    k.FailQuest(1023);
    const int iReputations[CDataBase_PlayerData::NumReputations] = {50, 100, -50, -100, -100, -100};
    for (unsigned long i = 0; i < CDataBase_PlayerData::NumReputations; ++i)
        k.AddReputation(i, iReputations[i] + static_cast<int>(dwSeed % 5));
    k.SetDifficulty(CDataBase_PlayerData::DifficultyCustom);
    k.SetTotalMonsterHealth(150);
    k.SetTotalMonsterFaith(120);
    k.SetCreatureRespawnRate(3);
    k.SetMaxPlayerLevel(60);
    k.SetExperienceForLevelUp(90);
    k.SetItemCostWhenBuying(110);
    k.SetGameType(1);
}

// A full character on the heap.
inline std::unique_ptr<CKyrCommon_Character> FullCharacter(const wchar_t* lpName = L"Mira of the Hills",
                                                           unsigned long dwSeed = 1)
{
    std::unique_ptr<CKyrCommon_Character> lpCharacter(new CKyrCommon_Character);
    lpCharacter->GetConfig()->WriteInt(L"camera\\distance", 7 + static_cast<int>(dwSeed));
    lpCharacter->GetConfig()->WriteFloat(L"camera\\pitch", 0.5f);
    FillCreatureData(lpCharacter->GetData(), lpName, dwSeed);
    FillPlayerData(lpCharacter->GetPlayerData(), dwSeed);
    lpCharacter->SetVS(NewCharacterPlacement());
    return lpCharacter;
}

// The committed sample's character: every member set (a settings key,
// appearance, abilities, quests, reputations, custom difficulty, a
// placement), with a few carried and equipped items so the file stays small.
inline std::unique_ptr<CKyrCommon_Character> SampleCharacter()
{
    std::unique_ptr<CKyrCommon_Character> lpCharacter(new CKyrCommon_Character);
    lpCharacter->GetConfig()->WriteInt(L"camera\\distance", 8);
    CDataBase_CreatureData& k = lpCharacter->GetData();
    std::wcscpy(k.szName, L"Mira");
    k.cRace = Kyr_Race_Elf;
    k.cGender = Kyr_Gender_Female;
    k.iHead = 2;
    k.iHair = 1;
    k.iLevel = 7;
    k.iExperience = 2100;
    k.iStrength = 12;
    k.iDexterity = 16;
    k.iVitality = 13;
    k.iIntelligence = 15;
    k.iCharisma = 11;
    k.iHealth = 64;
    k.iHealthMax = 70;
    k.iGold = 250;
    const int kSlots[] = {0, 1, 69, 70, 1049};
    for (int i : kSlots)
    {
        k.kItems[i].wItemTemplate = static_cast<unsigned short>(10 + i % 50);
        k.kItems[i].wLevel = 3;
        k.kItems[i].dwGold = 40;
    }
    k.kActiveItems[0].wItemTemplate = 4;
    k.kActiveItems[19].wItemTemplate = 9;
    FillPlayerData(lpCharacter->GetPlayerData(), 2);
    lpCharacter->SetVS(NewCharacterPlacement());
    return lpCharacter;
}

// The UTF-16 text (without its mark) of what the object writes at depth 0.
inline std::wstring SavedText(CFile_IOObject& kObject)
{
    CFile_Parser kTarget;
    CFile_Saver kSaver;
    kSaver.SaveToMemory(&kTarget, 0);
    kObject.Save(&kSaver);
    kSaver.Close();
    std::wstring k;
    const unsigned char* p = kTarget.GetData();
    for (unsigned long i = 2; i + 1 < kTarget.GetSize(); i += 2)
        k += static_cast<wchar_t>(p[i] | (p[i + 1] << 8));
    return k;
}
} // namespace kyrcommontest
