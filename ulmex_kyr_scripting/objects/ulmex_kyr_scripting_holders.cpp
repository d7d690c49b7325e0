// The item holder's fills and stored form, and the shop holder.
#include "ulmex_kyr_scripting_holders.h"

#include "ulmex_kyr_scripting_resources.h"
#include "ulmex_kyr_world.h"

#include "core_file_parser.h"
#include "core_file_saver.h"
#include "core_system_init.h"
#include "core_system_text.h"
#include "core_templates_resourcekinds.h"

#include <cstdlib>
#include <cwchar>

// Fills item holders with loot through the world's generator and prepares a shop's store. Init
// hands the creation text and record to Set, which keeps the world that later fills need and,
// given a path, fills at once from that file. The random fills need that world, start again at
// slot 0 and advance through Attempt's result. The shop's Set only chooses the store type; the
// stock is made by the first GenerateItems call.
unsigned long CScript_ItemHolder::dwTypeID = 0xFFFFFFFFUL;
// Both ids stay 0xFFFFFFFF until ObjectConstructor's operation 0 stores the registered one, which
// GetScriptObject compares with an object's own type.
unsigned long CScript_ShopHolder::dwTypeID = 0xFFFFFFFFUL;

namespace
{
enum : unsigned long
{
    NumCategories = 37,
    MaxFillLevel = 200,
    // One below the 25 slots, so a random fill cannot run out of slots; only a file with more
    // entries can.
    MaxFillCount = 24,
};

// The treasure table's weights by category (necklaces, valuables, spells,
// unique and relics have none).
struct SWeight
{
    unsigned char bCategory;
    unsigned char bEntries;
};
// The entries add up to 371, the table's length, so an entry's chance is its weight over 371:
// category 33 comes up 60 times in 371. A changed weight needs TreasureTableSize changed with it.
const SWeight kTreasureWeights[] = {
    {0, 5},   {1, 5},   {2, 5},   {3, 5},   {4, 5},   {5, 3},   {7, 5},   {8, 5},   {9, 5},   {10, 5},  {11, 5},
    {12, 5},  {13, 5},  {14, 5},  {15, 5},  {16, 5},  {17, 5},  {18, 5},  {19, 16}, {21, 17}, {22, 17}, {23, 20},
    {24, 18}, {25, 35}, {26, 18}, {27, 19}, {28, 22}, {29, 22}, {32, 17}, {33, 60}, {34, 1},  {35, 1},
};

struct STreasureTable
{
    unsigned char kEntries[CScript_ItemHolder::TreasureTableSize];
    STreasureTable()
    {
        // Categories lie in consecutive runs: 0 to 4 take indices 0 to 24, category 5 takes 25 to
        // 27, category 7 starts at 28.
        unsigned long n = 0;
        for (const SWeight& k : kTreasureWeights)
            for (unsigned char i = 0; i < k.bEntries && n < CScript_ItemHolder::TreasureTableSize; ++i)
                kEntries[n++] = k.bCategory;
    }
};

// Clothing and armour of the magical fill, by rand() % 6.
const unsigned long kArmourCategories[6] = {0, 1, 2, 3, 4, 18};

// One attempt into slot n of the holder: the slot is emptied, the
// generator fills it; 1 when it holds an item afterwards.
template <class F> int Attempt(CDataBase_ItemHolder& kItems, unsigned long n, F&& kGenerate)
{
    CDataBase_ItemInstance& kSlot = kItems.kItems[n];
    // Emptying first drops an item left by an earlier fill, so IsEmpty below judges this attempt
    // alone.
    kSlot.Reset();
    kGenerate(kSlot);
    return kSlot.IsEmpty() ? 0 : 1;
}
} // namespace

const unsigned char* CScript_ItemHolder::GetTreasureTable()
{
    // Built on the first call and shared by all holders; the returned pointer stays valid.
    static const STreasureTable s_kTable;
    return s_kTable.kEntries;
}

// ObjectConstructor ignores this result: when the file cannot be opened the object still exists,
// empty and with created 0.
Result CScript_ItemHolder::Init(CEngine_ScriptSystem::SObjectInit* lpInit)
{
    return Set(ScriptInitText(lpInit), ScriptInitRecord(lpInit));
}

unsigned long CScript_ItemHolder::GetNumItems() const
{
    unsigned long n = 0;
    for (const CDataBase_ItemInstance& k : kItems.kItems)
        n += k.IsEmpty() ? 0 : 1;
    return n;
}

Result CScript_ItemHolder::Set(const wchar_t* lpPath, SScriptInitData* lpData)
{
    if (!lpData || !lpData->lpWorld)
        return Res_Ok;
    // Kept before the path is tested, so a holder created without text can still be filled by the
    // random fills.
    lpWorld = lpData->lpWorld;
    lpEntity = lpData->lpScriptEntity;
    if (!lpPath || !*lpPath)
        return Res_Ok;
    return FillFromFile(lpPath);
}

Result CScript_ItemHolder::FillFromFile(const wchar_t* lpPath)
{
    if (!FileManager || !IsScriptResourcePath(lpPath))
        return Res_Error;
    TResourceManager<CFile_Parser>::THandleR hFile;
    FileManager->CreateResource(hFile, lpPath, 0, 3);
    if (!hFile.IsValid())
        return Res_Error;
    // A parser that stayed loaded may have been read before, so reading is set back to the start,
    // past the two-byte mark of a Unicode file.
    hFile->SetOffset(hFile->GetUnicode() ? 2 : 0);
    // A count of 1 means this handle is the only owner; the extra reference keeps the file loaded
    // once the handle is gone.
    if (hFile.GetHandle()->GetRefCount() == 1 && gbEditor == 0)
        hFile.GetHandle()->AddRef();
    CDataBase_ItemHolderInitData kInit;
    kInit.Load(hFile, nullptr);
    unsigned long n = 0;
    for (unsigned long i = 0; i < kInit.kItems.GetNumItems(); ++i)
    {
        const CDataBase_ItemHolderInitData::CItem& k = *kInit.kItems[i];
        // The draw comes first, so every entry uses one rand() even if its type or a full holder
        // rejects it. Chance 30 passes for 0 to 29, chance 100 always.
        if (!(static_cast<unsigned long>(std::rand()) % 100 < k.dwChance && k.dwItemType < NumCategories &&
              n < CDataBase_ItemHolder::NumSlots))
            continue;
        n += Attempt(kItems, n, [&](CDataBase_ItemInstance& kSlot) {
            lpWorld->GenerateSpecifiedItem(k.dwItemType, 0, k.dwLevelMin, k.dwLevelMax, k.dwAmountMin, k.dwAmountMax,
                                           k.dwRacialMaterial, k.dwVariation, k.dwSpecialModifier, k.dwSetModifier,
                                           kSlot);
        });
    }
    bCreated = 1;
    return Res_Ok;
}

Result CScript_ItemHolder::CheckFill(unsigned long dwLevel, unsigned long dwCount) const
{
    // Level 0 is accepted; counts 0 and 25 are refused.
    return lpWorld && dwLevel <= MaxFillLevel && dwCount >= 1 && dwCount <= MaxFillCount ? Res_Ok : Res_Error;
}

Result CScript_ItemHolder::CreateRandomItems(unsigned long dwLevel, unsigned long dwCount)
{
    if (CheckFill(dwLevel, dwCount) != Res_Ok)
        return Res_Error;
    unsigned long n = 0;
    for (unsigned long i = 0; i < dwCount; ++i)
    {
        if (!(static_cast<unsigned long>(std::rand()) % 100 < 75 && n < CDataBase_ItemHolder::NumSlots))
            continue;
        // Drawn only after the 75 percent test passes, so a skipped round uses one rand() here,
        // not two.
        const unsigned long dwCategory = static_cast<unsigned long>(std::rand()) % NumCategories;
        n += Attempt(kItems, n, [&](CDataBase_ItemInstance& kSlot) {
            lpWorld->GenerateRandomItem(dwCategory, 0, 0, dwLevel, dwLevel, 1, 1, kSlot);
        });
    }
    bCreated = 1;
    return Res_Ok;
}

Result CScript_ItemHolder::CreateRandomItemsForTreasureTable(unsigned long dwLevel, unsigned long dwCount)
{
    if (CheckFill(dwLevel, dwCount) != Res_Ok)
        return Res_Error;
    const unsigned char* lpTable = GetTreasureTable();
    unsigned long n = 0;
    for (unsigned long i = 0; i < dwCount; ++i)
    {
        if (!(static_cast<unsigned long>(std::rand()) % 100 < 50 && n < CDataBase_ItemHolder::NumSlots))
            continue;
        const unsigned long dwCategory = lpTable[static_cast<unsigned long>(std::rand()) % TreasureTableSize];
        n += Attempt(kItems, n, [&](CDataBase_ItemInstance& kSlot) {
            lpWorld->GenerateRandomItem(dwCategory, 0, 0, dwLevel, dwLevel, 1, 1, kSlot);
        });
    }
    bCreated = 1;
    return Res_Ok;
}

// Only types 0 to 3 use a rand(); the others map to a fixed category. Type 0 gives 7 to 17, type 2
// gives 24 to 29, and an odd draw for type 3 gives 6.
unsigned long CScript_ItemHolder::DrawMagicalCategory(unsigned long dwItemType)
{
    switch (dwItemType)
    {
        case 0: return 7 + static_cast<unsigned long>(std::rand()) % 11;
        case 1: return kArmourCategories[static_cast<unsigned long>(std::rand()) % 6];
        case 2: return 24 + static_cast<unsigned long>(std::rand()) % 6;
        case 3: return (std::rand() & 1) ? 6 : 5;
        case 4: return 19;
        case 5: return 21;
        case 6: return 22;
        case 7: return 23;
        case 8: return 34;
        case 9: return 33;
        default: return 0;
    }
}

Result CScript_ItemHolder::CreateRandomMagicalItemsForTreasureTable(unsigned long dwLevel, unsigned long dwCount,
                                                                    unsigned long dwItemType, unsigned long dwMagical)
{
    if (CheckFill(dwLevel, dwCount) != Res_Ok)
        return Res_Error;
    // Only the value 1 asks for special items; 2 counts as plain.
    unsigned long dwSpecial = dwMagical == 1 ? 1 : 0;
    unsigned long n = 0;
    for (unsigned long i = 0; i < dwCount && n < CDataBase_ItemHolder::NumSlots; ++i)
    {
        const unsigned long dwCategory = DrawMagicalCategory(dwItemType);
        // Captures by reference, so the second attempt below sees dwSpecial already set to 0 while
        // keeping the same category.
        auto kGenerate = [&](CDataBase_ItemInstance& kSlot) {
            lpWorld->GenerateRandomItem(dwCategory, 0, dwSpecial, dwLevel, dwLevel, 1, 1, kSlot);
        };
        if (Attempt(kItems, n, kGenerate))
            ++n;
        else if (dwItemType == 3 && dwSpecial == 1)
        {
            // Stays 0 for the remaining rounds: with count 3 and a failure in the first, that
            // round is retried plain and the other two are plain from the start.
            dwSpecial = 0;
            n += Attempt(kItems, n, kGenerate);
        }
    }
    bCreated = 1;
    return Res_Ok;
}

Result CScript_ItemHolder::Save(CFile_Saver& kSaver)
{
    kSaver.Write(0, L"addobject: itemholder");
    kSaver.StartBlock();
    kSaver.Write(0, L"created: %d", bCreated);
    kSaver.Write(0, L"additemholder:");
    kItems.Save(&kSaver);
    return kSaver.EndBlock();
}

Result CScript_ItemHolder::Load(CFile_Parser& kParser)
{
    wchar_t szLine[Parser_LineSize];
    while (kParser.GetBlockLine(szLine) == Res_Ok)
    {
        // The keyword has to be moved out of szLine first, since "%d" reads from its start;
        // without a number bCreated keeps its value.
        if (RecognizeWord(L"created:", szLine) && MoveString(szLine, nullptr) == Res_Ok)
            swscanf(szLine, L"%d", &bCreated);
        else if (RecognizeWord(L"additemholder:", szLine))
            kItems.Load(&kParser, nullptr);
    }
    return Res_Ok;
}

// ---- Shop holder ----------------------------------------------------------------

Result CScript_ShopHolder::Init(CEngine_ScriptSystem::SObjectInit* lpInit)
{
    return Set(ScriptInitText(lpInit), ScriptInitRecord(lpInit));
}

Result CScript_ShopHolder::Set(const wchar_t* lpText, SScriptInitData* lpData)
{
    if (!lpData || !lpData->lpWorld)
        return Res_Ok;
    unsigned int dwType = 0;
    // Text that does not begin with a number gives type 0, as empty text does; "12" gives 12.
    if (lpText && *lpText && swscanf(lpText, L"%u", &dwType) != 1)
        dwType = 0;
    kStore.SetType(dwType);
    return Res_Ok;
}

Result CScript_ShopHolder::GenerateItems(CKyr_World* lpWorld, unsigned long dwMinLevel, unsigned long dwMaxLevel,
                                         unsigned long dwReputation)
{
    // Later calls change nothing, even with other levels or another reputation.
    if (bCreated)
        return Res_Ok;
    bCreated = 1;
    kStore.SetReputation(dwReputation);
    kStore.GenerateItems(lpWorld, dwMinLevel, dwMaxLevel);
    return Res_Ok;
}
