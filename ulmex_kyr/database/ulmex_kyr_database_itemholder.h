// Containers of items: the 25-slot item holder (chests, corpses, a store's
// stock), the description of how a holder is to be filled, and the store,
// a holder with a store type, a level range and the faction whose
// reputation governs its prices. The store stocks itself through the world's
// rules (GenerateItems lives with the rules, which it calls).
#pragma once

#include "ulmex_kyr_api.h"

#include "ulmex_kyr_database_iteminstance.h"

#include "core_file_ioobject.h"
#include "core_templates.h"

class CKyr_World;

class ULMEX_KYR_API CDataBase_ItemHolder : public CFile_IOObject
{
public:
    enum
    {
        NumSlots = 25
    };

    CDataBase_ItemHolder() {}
    ~CDataBase_ItemHolder() override {}

    // Empties the 25 slots. Res_Ok.
    Result Reset();
    // The first slot whose item equals the instance in level, template,
    // variation, racial material, special modifier, armor, defense and both
    // damages (the set modifier is not compared); -1 when none does, or
    // when the instance's template or variation is 0xFFFF.
    int CheckIfItemExist(const CDataBase_ItemInstance& kInstance) const;
    // Reset, then every "additem:" "%u" line below 25 loads the instance
    // block that follows into that slot; the block of a slot of 25 or more
    // (or of a line that does not scan) is read and dropped. Res_Ok.
    Result Load(CFile_Parser* lpParser, CFile_IOCallback* lpCallback) override;
    // "additem: %d" and the instance's block for every slot whose template
    // and variation are both set. Res_Error when the block cannot be opened.
    Result Save(CFile_Saver* lpSaver) override;

    CDataBase_ItemInstance kItems[NumSlots];
};

// How a holder is to be filled: a list of entries, each an item with its
// chance, counts, levels and modifiers. The holders' script objects read it.
class ULMEX_KYR_API CDataBase_ItemHolderInitData : public CFile_IOObject
{
public:
    class ULMEX_KYR_API CItem : public CFile_IOObject
    {
    public:
        CItem() { Reset(); }
        ~CItem() override {}

        // Chance 100, amount and level 1 to 1, the others -1. Res_Ok.
        Result Reset();
        // "chance:", "variation:", "racematerial:", "special:", "set:" "%u";
        // "itemtype:" a category name compared in full (the last match
        // wins); "amount:" and "level:" "%u %u". Res_Ok.
        Result Load(CFile_Parser* lpParser, CFile_IOCallback* lpCallback) override;
        // Every value; "itemtype:" only for a category.
        Result Save(CFile_Saver* lpSaver) override;

        unsigned long dwChance;
        unsigned long dwItemType; // category, -1 none
        unsigned long dwVariation;
        unsigned long dwAmountMin;
        unsigned long dwAmountMax;
        unsigned long dwLevelMin;
        unsigned long dwLevelMax;
        unsigned long dwRacialMaterial;
        unsigned long dwSpecialModifier;
        unsigned long dwSetModifier;
    };

    CDataBase_ItemHolderInitData() {}
    ~CDataBase_ItemHolderInitData() override {}
    CDataBase_ItemHolderInitData(const CDataBase_ItemHolderInitData&) = delete;
    CDataBase_ItemHolderInitData& operator=(const CDataBase_ItemHolderInitData&) = delete;

    // Deletes the entries. Res_Ok.
    Result Reset();
    // Reset, then every "additem:" line appends an entry that reads the
    // block that follows. Res_Ok.
    Result Load(CFile_Parser* lpParser, CFile_IOCallback* lpCallback) override;
    // "additem:" and the entry's block for every entry.
    Result Save(CFile_Saver* lpSaver) override;

    TPArray<CItem> kItems;
};

// A store: the stock slots, then its settings.
class ULMEX_KYR_API CDataBase_StoreData : public CDataBase_ItemHolder
{
public:
    enum
    {
        NumAvailabilities = 37,
        NumReachableAvailabilities = 15,
        NumTypes = 15,
        NumRounds = 25,
        AttemptsPerRound = 30,
    };
    // Store types; the names are those of the shop nodes' choice list.
    enum
    {
        Type_Armorer,
        Type_LightWeaponsmith,
        Type_HeavyWeaponsmith,
        Type_AllWeaponsmith,
        Type_Luxury,
        Type_Tanner,
        Type_ResourceDealer,
        Type_Innkeeper,
        Type_Landlady,
        Type_Herbalist,
        Type_FoodVendor,
        Type_Mage,
        Type_Priest,
        Type_Crafter,
        Type_HouseholdSeller,
    };

    CDataBase_StoreData() { Reset(); }
    ~CDataBase_StoreData() override {}

    // The slots emptied, availability 0, levels 1 to 1, reputation and type
    // -1. Res_Ok.
    Result Reset();

    unsigned long GetMinLevel() const { return dwMinLevel; }
    Result SetMinLevel(unsigned long dwLevel);
    unsigned long GetMaxLevel() const { return dwMaxLevel; }
    Result SetMaxLevel(unsigned long dwLevel);
    unsigned long GetReputation() const { return dwReputation; }
    Result SetReputation(unsigned long dwValue);
    unsigned long GetType() const { return dwType; }
    Result SetType(unsigned long dwValue);
    // Copies the holder's 25 slots into the stock. Res_Ok.
    Result SetItemHolder(const CDataBase_ItemHolder& kHolder);
    // Index 0-14 only: Res_Error above 14 (nothing stored), 0 read back.
    Result SetItemAvailability(unsigned long dwIndex, int iValue);
    int GetItemAvailability(unsigned long dwIndex) const;

    // The store type's name, or null for another type.
    static const wchar_t* GetTypeName(unsigned long dwType);
    // The category that stocking round dwRound (0-24) of a store type asks
    // for; -1 when the round makes no item.
    static unsigned long GetRoundCategory(unsigned long dwType, unsigned long dwRound);

    // Stocks the store through the world's rules (the world link's
    // GetRules): round by round, up to 30 attempts each while free slots
    // remain, shop items of the round's category between the levels; an
    // item identical to one already stocked is reset in place. Res_Error
    // without a world or without rules; Res_Ok otherwise.
    Result GenerateItems(CKyr_World* lpWorld, unsigned long dwMinimumLevel, unsigned long dwMaximumLevel);

    int iAvailability[NumAvailabilities];
    unsigned long dwMinLevel;
    unsigned long dwMaxLevel;
    unsigned long dwReputation; // faction, -1 none
    unsigned long dwType;       // store type, -1 none
};
