/*
 * Keeps, compares, loads and saves the 25 item slots of a holder, the list of entries that
 * describes how to fill one, and the settings of a store. Loading resets the object, then walks
 * the lines of its block and hands the parser to the item or entry named by an "additem:" line,
 * which reads its own nested block. A constant table maps a store type and a stocking round to an
 * item category. The store adds its settings to the slots it inherits, and its setters keep values
 * as given, so range checks sit in the look-ups.
 */
#include "ulmex_kyr_database_itemholder.h"

#include "ulmex_kyr_database_lines.h"
#include "ulmex_kyr_database_names.h"

#include "core_file_saver.h"

// ---------------------------------------------------------------------------
// CDataBase_ItemHolder
// ---------------------------------------------------------------------------
Result CDataBase_ItemHolder::Reset()
{
    for (CDataBase_ItemInstance& kItem : kItems)
        kItem.Reset();
    return Res_Ok;
}

int CDataBase_ItemHolder::CheckIfItemExist(const CDataBase_ItemInstance& k) const
{
    // An empty instance is turned away first, because it could otherwise equal a free slot and be
    // reported as found.
    if (k.wItemTemplate == CDataBase_ItemInstance::Empty || k.wVariation == CDataBase_ItemInstance::Empty)
        return -1;
    for (int i = 0; i < NumSlots; ++i)
    {
        const CDataBase_ItemInstance& s = kItems[i];
        // Stack count, durability and charges are not looked at: two stacks of the same sword, one
        // of 1 and one of 5, are equal here.
        if (s.wLevel == k.wLevel && s.wItemTemplate == k.wItemTemplate && s.wVariation == k.wVariation &&
            s.wRaceMaterialTemplate == k.wRaceMaterialTemplate &&
            s.wSpecialModifierTemplate == k.wSpecialModifierTemplate && s.wArmor == k.wArmor &&
            s.wDefense == k.wDefense && s.wMinDamage == k.wMinDamage && s.wMaxDamage == k.wMaxDamage)
            return i;
    }
    return -1;
}

Result CDataBase_ItemHolder::Load(CFile_Parser* lpParser, CFile_IOCallback* lpCallback)
{
    Reset();
    kyrdb::ForEachBlockLine(lpParser, [&](const wchar_t* szLine) {
        const wchar_t* lpRest = nullptr;
        if (!kyrdb::Key(szLine, L"additem:", lpRest))
            return;
        // Starts one past the last slot, so a line without a number takes the branch that drops
        // its block.
        unsigned long dwSlot = NumSlots;
        kyrdb::ScanUnsigned(lpRest, dwSlot);
        // The block of a slot past the last is read and dropped: left
        // unread, its "}" would end the holder. It is read as an instance,
        // so that its nested blocks (the spell data) end where they do.
        if (dwSlot < NumSlots)
            kItems[dwSlot].Load(lpParser, lpCallback);
        else
        {
            CDataBase_ItemInstance kDropped;
            kDropped.Load(lpParser, lpCallback);
        }
    });
    return Res_Ok;
}

Result CDataBase_ItemHolder::Save(CFile_Saver* lpSaver)
{
    if (!lpSaver || lpSaver->StartBlock() != Res_Ok)
        return Res_Error;
    for (int i = 0; i < NumSlots; ++i)
    {
        // Either value being Empty makes the slot count as free, the same test that
        // CheckIfItemExist applies to its argument.
        if (kItems[i].wItemTemplate == CDataBase_ItemInstance::Empty ||
            kItems[i].wVariation == CDataBase_ItemInstance::Empty)
            continue;
        // The slot number is written, not a running count, so items in slots 0 and 7 come back in
        // slots 0 and 7 with the gap kept.
        lpSaver->Write(0, L"additem: %d", i);
        kItems[i].Save(lpSaver);
    }
    lpSaver->EndBlock();
    return Res_Ok;
}

// ---------------------------------------------------------------------------
// CDataBase_ItemHolderInitData
// ---------------------------------------------------------------------------
Result CDataBase_ItemHolderInitData::CItem::Reset()
{
    dwChance = 100;
    dwItemType = dwVariation = 0xFFFFFFFF;
    dwAmountMin = dwAmountMax = dwLevelMin = dwLevelMax = 1;
    dwRacialMaterial = dwSpecialModifier = dwSetModifier = 0xFFFFFFFF;
    return Res_Ok;
}

namespace
{
// Stores only the numbers that scanned: "3 7" sets both values, "3" sets the first and leaves the
// second as it was. The temporaries are unsigned int because that is the type "%u" writes to,
// while the members are unsigned long.
void ScanPair(const wchar_t* lpText, unsigned long& dwFirst, unsigned long& dwSecond)
{
    unsigned int a = 0, b = 0;
    const int n = swscanf(lpText, L"%u %u", &a, &b);
    if (n >= 1)
        dwFirst = a;
    if (n >= 2)
        dwSecond = b;
}
} // namespace

Result CDataBase_ItemHolderInitData::CItem::Load(CFile_Parser* lpParser, CFile_IOCallback*)
{
    // The defaults set here are what remains for each key the block does not name.
    Reset();
    kyrdb::ForEachBlockLine(lpParser, [&](const wchar_t* szLine) {
        const wchar_t* lpRest = nullptr;
        if (kyrdb::Key(szLine, L"chance:", lpRest))
            kyrdb::ScanUnsigned(lpRest, dwChance);
        else if (kyrdb::Key(szLine, L"itemtype:", lpRest))
        {
            // An unknown category name gives a negative index and leaves the type at 0xFFFFFFFF.
            const int iType = Kyr_FindName(Kyr_ItemCategoryNames, Kyr_NumItemCategories, lpRest);
            if (iType >= 0)
                dwItemType = static_cast<unsigned long>(iType);
        }
        else if (kyrdb::Key(szLine, L"variation:", lpRest))
            kyrdb::ScanUnsigned(lpRest, dwVariation);
        else if (kyrdb::Key(szLine, L"amount:", lpRest))
            ScanPair(lpRest, dwAmountMin, dwAmountMax);
        else if (kyrdb::Key(szLine, L"level:", lpRest))
            ScanPair(lpRest, dwLevelMin, dwLevelMax);
        else if (kyrdb::Key(szLine, L"racematerial:", lpRest))
            kyrdb::ScanUnsigned(lpRest, dwRacialMaterial);
        else if (kyrdb::Key(szLine, L"special:", lpRest))
            kyrdb::ScanUnsigned(lpRest, dwSpecialModifier);
        else if (kyrdb::Key(szLine, L"set:", lpRest))
            kyrdb::ScanUnsigned(lpRest, dwSetModifier);
    });
    return Res_Ok;
}

Result CDataBase_ItemHolderInitData::CItem::Save(CFile_Saver* lpSaver)
{
    if (!lpSaver || lpSaver->StartBlock() != Res_Ok)
        return Res_Error;
    // Fits the 32-bit values to "%d". An unset value of 0xFFFFFFFF is written as -1, which "%u"
    // wraps back to 0xFFFFFFFF on loading.
    auto I = [](unsigned long dw) { return static_cast<int>(dw); };
    lpSaver->Write(0, L"chance: %d", I(dwChance));
    // The test guards the name table, and leaving the line out loses nothing, since Load starts
    // from no category.
    if (dwItemType < Kyr_NumItemCategories)
        lpSaver->Write(0, L"itemtype: %s", Kyr_ItemCategoryNames[dwItemType]);
    lpSaver->Write(0, L"variation: %d", I(dwVariation));
    lpSaver->Write(0, L"amount: %d %d", I(dwAmountMin), I(dwAmountMax));
    lpSaver->Write(0, L"level: %d %d", I(dwLevelMin), I(dwLevelMax));
    lpSaver->Write(0, L"racematerial: %d", I(dwRacialMaterial));
    lpSaver->Write(0, L"special: %d", I(dwSpecialModifier));
    lpSaver->Write(0, L"set: %d", I(dwSetModifier));
    lpSaver->EndBlock();
    return Res_Ok;
}

Result CDataBase_ItemHolderInitData::Reset()
{
    kItems.DeleteAll();
    return Res_Ok;
}

Result CDataBase_ItemHolderInitData::Load(CFile_Parser* lpParser, CFile_IOCallback* lpCallback)
{
    Reset();
    kyrdb::ForEachBlockLine(lpParser, [&](const wchar_t* szLine) {
        if (!RecognizeWord(L"additem:", szLine))
            return;
        // The entry is appended before its block is read, and its constructor has already given it
        // the defaults.
        CItem* lpItem = kItems.Add();
        if (lpItem)
            lpItem->Load(lpParser, lpCallback);
        else
            kyrdb::SkipBlock(lpParser);
    });
    return Res_Ok;
}

Result CDataBase_ItemHolderInitData::Save(CFile_Saver* lpSaver)
{
    if (!lpSaver || lpSaver->StartBlock() != Res_Ok)
        return Res_Error;
    for (unsigned long i = 0; i < kItems.GetNumItems(); ++i)
    {
        lpSaver->Write(0, L"additem:");
        kItems[i]->Save(lpSaver);
    }
    lpSaver->EndBlock();
    return Res_Ok;
}

// ---------------------------------------------------------------------------
// CDataBase_StoreData (GenerateItems is with the rules)
// ---------------------------------------------------------------------------
namespace
{
// One stretch of rounds of a store type: rounds up to dwLastRound ask for
// the category (-1: none).
struct SRoundStretch
{
    // Inclusive: a stretch begins one round after the last round of the stretch before it.
    unsigned char cLastRound;
    unsigned char cCategory;
};
// The table stores categories in one byte, so it needs its own mark for none; GetRoundCategory
// turns it into 0xFFFFFFFF.
const unsigned char NoCategory = 0xFF;

// The stretches stand in rising order of their last round. Places a row does not use are zero, and
// the look-up never gets to them because each row has a stretch ending at 24, the last round.
struct SStoreType
{
    const wchar_t* lpName;
    SRoundStretch kStretches[12];
};

// Indexed by store type, so the rows must keep the order of the Type_ values in the header. A new
// type needs a row at the matching place and a higher NumTypes.
const SStoreType g_kStoreTypes[CDataBase_StoreData::NumTypes] = {
    {L"Armorer", {{4, 0}, {9, 3}, {14, 15}, {19, 17}, {24, 18}}},
    {L"Light Weaponsmith", {{4, 7}, {9, 9}, {14, 11}, {19, 13}, {24, 14}}},
    {L"Heavy Weaponsmith", {{5, 8}, {11, 10}, {17, 12}, {23, 16}, {24, NoCategory}}},
    {L"All Weaponsmith",
     {{1, 7}, {3, 8}, {5, 9}, {7, 10}, {9, 11}, {11, 12}, {13, 13}, {15, 14}, {17, 15}, {19, 16}, {21, 17}, {24, 18}}},
    {L"Luxury", {{4, 5}, {9, 6}, {14, 20}, {19, 21}, {24, 25}}},
    {L"Tanner", {{5, 1}, {11, 2}, {17, 4}, {23, 27}, {24, NoCategory}}},
    {L"Resource Dealer", {{7, 24}, {15, 25}, {23, 26}, {24, NoCategory}}},
    {L"Innkeeper", {{12, 19}, {24, 23}}},
    {L"Landlady", {{24, 22}}},
    {L"Herbalist", {{15, 22}, {24, 28}}},
    {L"Food Vendor", {{14, 19}, {24, 23}}},
    {L"Mage", {{24, 32}}},
    {L"Priest", {{4, 5}, {9, 6}, {14, 29}, {24, 32}}},
    {L"Crafter", {{4, 35}, {9, 23}, {14, 24}, {19, 25}, {24, 26}}},
    {L"HouseholdSeller", {{24, 23}}},
};
} // namespace

const wchar_t* CDataBase_StoreData::GetTypeName(unsigned long dwStoreType)
{
    return dwStoreType < NumTypes ? g_kStoreTypes[dwStoreType].lpName : nullptr;
}

unsigned long CDataBase_StoreData::GetRoundCategory(unsigned long dwStoreType, unsigned long dwRound)
{
    if (dwStoreType >= NumTypes || dwRound >= NumRounds)
        return 0xFFFFFFFF;
    // The first stretch whose last round is not below the round wins. For an Armorer in round 7, 7
    // is above 4 but not above 9, which gives category 3; a Heavy Weaponsmith in round 24 reaches
    // the NoCategory stretch and gets 0xFFFFFFFF.
    for (const SRoundStretch& k : g_kStoreTypes[dwStoreType].kStretches)
        if (dwRound <= k.cLastRound)
            return k.cCategory == NoCategory ? 0xFFFFFFFF : k.cCategory;
    return 0xFFFFFFFF;
}

Result CDataBase_StoreData::Reset()
{
    // Named with its class, as a plain Reset() would call this method again.
    CDataBase_ItemHolder::Reset();
    for (int& i : iAvailability)
        i = 0;
    dwMinLevel = dwMaxLevel = 1;
    // With this type GetTypeName gives null and GetRoundCategory gives no category for each round.
    dwReputation = dwType = 0xFFFFFFFF;
    return Res_Ok;
}

Result CDataBase_StoreData::SetMinLevel(unsigned long dwLevel)
{
    // Stored without a comparison to the maximum, so the two levels can be set in either order.
    dwMinLevel = dwLevel;
    return Res_Ok;
}

Result CDataBase_StoreData::SetMaxLevel(unsigned long dwLevel)
{
    dwMaxLevel = dwLevel;
    return Res_Ok;
}

Result CDataBase_StoreData::SetReputation(unsigned long dwValue)
{
    dwReputation = dwValue;
    return Res_Ok;
}

Result CDataBase_StoreData::SetType(unsigned long dwValue)
{
    // A type of NumTypes or more is kept too; the static look-ups answer it as no type.
    dwType = dwValue;
    return Res_Ok;
}

Result CDataBase_StoreData::SetItemHolder(const CDataBase_ItemHolder& kHolder)
{
    // Only the stock is replaced; levels, reputation, type and availability stay as they are.
    for (int i = 0; i < NumSlots; ++i)
        kItems[i] = kHolder.kItems[i];
    return Res_Ok;
}

Result CDataBase_StoreData::SetItemAvailability(unsigned long dwIndex, int iValue)
{
    // The array has 37 entries, but only the first 15 can be reached through this pair of methods;
    // Reset clears all 37.
    if (dwIndex >= NumReachableAvailabilities)
        return Res_Error;
    iAvailability[dwIndex] = iValue;
    return Res_Ok;
}

int CDataBase_StoreData::GetItemAvailability(unsigned long dwIndex) const
{
    // A 0 can mean either a stored 0 or an index out of range.
    return dwIndex < NumReachableAvailabilities ? iAvailability[dwIndex] : 0;
}
