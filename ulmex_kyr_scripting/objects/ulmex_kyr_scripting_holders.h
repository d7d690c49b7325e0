// Containers filled by scripts: an ItemHolder (a chest, a creature's loot)
// holds up to 25 items that a script fills once, from an item-holder file
// named by its text or with random loot of a treasure level; a ShopHolder
// holds a store's stock, generated once by the shop-holder node. Both keep
// whether they have been filled; the item holder stores contents and flag
// in the save game, so looted containers stay looted, while a shop's stock
// is made anew after every load.
//
// Every fill writes from slot 0: n counts the valid items generated so far
// in the call, slot n receives the next attempt (emptied first), so an
// attempt that gives no item is followed by one into the same slot.
// Randomness is the runtime's rand(), drawn in the order documented at
// each fill.
#pragma once

#include "ulmex_kyr_scripting_initdata.h"
#include "ulmex_kyr_scripting_object.h"
#include "ulmex_kyr_scripting_values.h"

#include "ulmex_kyr_database_itemholder.h"

class ULMEX_KYR_SCRIPTING_API CScript_ItemHolder final : public CEngine_ScriptObjectType, public CKyrScriptObject
{
public:
    KYR_SCRIPT_OBJECT_TYPE
    static constexpr int bWritesToLog = 0;
    typedef TNode<CEngine_EntityManager::CEM_Entity> EntityNode;

    // The categories of the treasure table and its length.
    static constexpr unsigned long TreasureTableSize = 371;
    static const unsigned char* GetTreasureTable();

    CScript_ItemHolder() : bCreated(0), lpWorld(nullptr), lpEntity(nullptr) {}

    // Set (text, record).
    Result Init(CEngine_ScriptSystem::SObjectInit* lpInit) override;
    // "addobject: itemholder", then a block with "created: %d" and
    // "additemholder:" followed by the items' block.
    Result Save(CFile_Saver& kSaver) override;
    // The lines of the block up to its "}": "created:" ("%d"), and
    // "additemholder:", after which the items read their block.
    Result Load(CFile_Parser& kParser) override;
    Result Write() { return Res_Ok; }

    // Without a record or without a world nothing (Res_Ok). Else world and
    // script entity slot are kept; an empty path ends here. The item-holder
    // file is opened through the file manager (Res_Error, nothing changed,
    // when it cannot be) and kept loaded for the run outside the editor;
    // for each entry in file order, when rand() % 100 is below its chance,
    // its type is a category (below 37) and fewer than 25 items were made,
    // slot n gets the world's GenerateSpecifiedItem (type, 0, level min,
    // max, amount min, max, race material, variation, special, set). Then
    // created 1. Res_Ok.
    Result Set(const wchar_t* lpPath, SScriptInitData* lpData);

    // The fills; each returns Res_Error and changes nothing without a world,
    // for a level above 200 or a count outside 1 ... 24, else fills and
    // sets created (also when nothing was made) and gives Res_Ok. None tests
    // the created flag.
    // count times: rand() % 100 < 75, then GenerateRandomItem (rand() % 37,
    // 0, 0, level, level, 1, 1).
    Result CreateRandomItems(unsigned long dwLevel, unsigned long dwCount);
    // count times: rand() % 100 < 50, then GenerateRandomItem (table[rand()
    // % 371], 0, 0, level, level, 1, 1).
    Result CreateRandomItemsForTreasureTable(unsigned long dwLevel, unsigned long dwCount);
    // count times: the category of the item type (0 weapons 7 + rand() %
    // 11; 1 armour rand() % 6 over helms, pants, gloves, armors, boots,
    // shields; 2 resources 24 + rand() % 6; 3 jewelry rings or necklaces by
    // rand() parity; 4 food, 5 keys, 6 potions, 7 household, 8 books, 9
    // runestones; other helms), then GenerateRandomItem (category, 0,
    // special, level, level, 1, 1) with special = (magical == 1). A failed
    // special jewelry item switches special off for the rest of the call
    // and is made once more, plain, into the same slot.
    Result CreateRandomMagicalItemsForTreasureTable(unsigned long dwLevel, unsigned long dwCount,
                                                    unsigned long dwItemType, unsigned long dwMagical);
    // The category CreateRandomMagicalItemsForTreasureTable draws for an
    // item type (rand() drawn as the table says).
    static unsigned long DrawMagicalCategory(unsigned long dwItemType);

    CDataBase_ItemHolder* GetItemHolder() { return &kItems; }
    int GetCreated() const { return bCreated; }
    Result SetCreated(int bValue)
    {
        bCreated = bValue;
        return Res_Ok;
    }
    EntityNode* GetEntity() const { return lpEntity; }
    CKyr_World* GetWorld() const { return lpWorld; }
    // Valid items in the holder.
    unsigned long GetNumItems() const;

private:
    // Res_Error for the guards of the fills.
    Result CheckFill(unsigned long dwLevel, unsigned long dwCount) const;
    Result FillFromFile(const wchar_t* lpPath);

    CDataBase_ItemHolder kItems;
    int bCreated;
    CKyr_World* lpWorld;
    EntityNode* lpEntity;
};

class ULMEX_KYR_SCRIPTING_API CScript_ShopHolder final : public CEngine_ScriptObjectType, public CKyrScriptObject
{
public:
    KYR_SCRIPT_OBJECT_TYPE
    static constexpr int bWritesToLog = 0;

    CScript_ShopHolder() : bCreated(0) { kStore.Reset(); }

    // Set (text, record).
    Result Init(CEngine_ScriptSystem::SObjectInit* lpInit) override;
    Result Write() { return Res_Ok; }
    // Needs the record with a world: the store's type from the text ("%u",
    // 0 when empty). Res_Ok.
    Result Set(const wchar_t* lpText, SScriptInitData* lpData);
    // Once: created 1, the reputation stored, the store generated for the
    // level range. Res_Ok.
    Result GenerateItems(CKyr_World* lpWorld, unsigned long dwMinLevel, unsigned long dwMaxLevel,
                         unsigned long dwReputation);

    CDataBase_StoreData* GetStoreData() { return &kStore; }
    int GetCreated() const { return bCreated; }

private:
    CDataBase_StoreData kStore;
    int bCreated;
};
