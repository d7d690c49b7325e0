/*
 * Gives an item instance its empty state and moves it, with its nested spell data, to and from
 * keyed text lines. Saving writes one key per line; loading resets the instance, looks up the key
 * of each line in an index built once, and uses the code found there to choose the member and the
 * way to read it. The empty state is a constant instance that Reset copies, so the defaults stand
 * in one constructor. Key tables are shared by Load and Save and indexed like the member arrays,
 * which makes their order part of the format's meaning. Flags are kept as bits but written as
 * words, one to a line.
 */
#include "ulmex_kyr_database_iteminstance.h"

#include "ulmex_kyr_database_lines.h"

#include "core_file_saver.h"

#include <cwchar>

namespace
{
// Entry i is the key of dwRequirements[i] for both Load and Save, so swapping two entries makes
// existing text load into the wrong requirement. The colon belongs to the key; Save adds just a
// space and the number.
const wchar_t* const kRequirementKeys[CDataBase_ItemInstance::NumRequirements] = {
    L"min_level_required_to_use:",         L"min_strength_required_to_use:",     L"min_dexterity_required_to_use:",
    L"min_vitality_required_to_use:",      L"min_intelligence_required_to_use:", L"min_1handedswords_required_to_use:",
    L"min_2handedswords_required_to_use:", L"min_1handedaxes_required_to_use:",  L"min_2handedaxes_required_to_use:",
    L"min_1handedmaces_required_to_use:",  L"min_2handedmaces_required_to_use:", L"min_knives_required_to_use:",
    L"min_polearms_required_to_use:",      L"min_spears_required_to_use:",       L"min_staves_required_to_use:",
    L"min_bows_required_to_use:",
};

// Ties a word of the text to the bit it stands for; reading and writing go through the same
// tables.
struct SWordBit
{
    const wchar_t* lpWord;
    unsigned long dwBit;
};

const SWordBit kFlagWords[] = {
    {L"not_identified", CDataBase_ItemInstance::Flag_NotIdentified},
    {L"recipe", CDataBase_ItemInstance::Flag_Recipe},
    {L"item_cursed", CDataBase_ItemInstance::Flag_ItemCursed},
    {L"cursed_not_identified", CDataBase_ItemInstance::Flag_CursedNotIdentified},
};
const SWordBit kChargeWords[] = {
    {L"perun", CDataBase_ItemInstance::ChargeFlag_Perun},
    {L"veles", CDataBase_ItemInstance::ChargeFlag_Veles},
    {L"svarog", CDataBase_ItemInstance::ChargeFlag_Svarog},
};
// Indexed by wArea, up to Area_Area; an area of none has no word.
const wchar_t* const kAreaWords[] = {L"caster", L"targetcreature", L"area"};

// Compares only the start of the text, so anything after the word is ignored. No word of a table
// begins another, which gives one bit a line at most: "cursed_not_identified" does not also match
// "not_identified", as the match has to begin at the first character.
template <size_t N> unsigned long BitsOfWords(const SWordBit (&kWords)[N], const wchar_t* lpRest)
{
    unsigned long dwBits = 0;
    for (const SWordBit& k : kWords)
        if (std::wcsncmp(lpRest, k.lpWord, std::wcslen(k.lpWord)) == 0)
            dwBits |= k.dwBit;
    return dwBits;
}

// Writes a line for each set bit, the form BitsOfWords takes back: recipe and item_cursed together
// become "flags: recipe" and "flags: item_cursed". With no bit set nothing is written.
template <size_t N>
void WriteWords(CFile_Saver* lpSaver, const wchar_t* lpKey, const SWordBit (&kWords)[N], unsigned long dwBits)
{
    for (const SWordBit& k : kWords)
        if (dwBits & k.dwBit)
            lpSaver->Write(0, L"%s %s", lpKey, k.lpWord);
}

// "%u", else the fallback.
unsigned long UnsignedOr(const wchar_t* lpRest, unsigned long dwFallback)
{
    // Preset, because a scan that fails leaves its target alone.
    unsigned long dwValue = dwFallback;
    kyrdb::ScanUnsigned(lpRest, dwValue);
    return dwValue;
}

// Keeps the low half: -1, scanned as 0xFFFFFFFF, becomes 0xFFFF, and 65541 becomes 5.
unsigned short Low16(unsigned long dwValue) { return static_cast<unsigned short>(dwValue & 0xFFFF); }

// Sets only the parts that are present: "12 3" sets category and variation, "12" the category
// alone.
void ScanLink(const wchar_t* lpRest, CDataBase_ItemInstance::CSpellData::SItemLink& kLink)
{
    unsigned int v[2] = {0, 0};
    const int n = kyrdb::ScanUnsigneds(lpRest, v, 2);
    if (n >= 1)
        kLink.dwCategory = v[0];
    if (n >= 2)
        kLink.dwVariation = v[1];
}

const wchar_t* const kEffectKeys[CDataBase_ItemInstance::CSpellData::NumEffectLinks] = {
    L"addeffect_0:", L"addeffect_1:", L"addeffect_2:", L"addeffect_3:", L"addeffect_4:", L"addeffect_5:",
};

// The spell data's keys: the effect links by their index, then these.
enum
{
    // Begins after the effect links, whose codes are their plain indices, so that no two keys
    // share a code. Spell_Level1 must directly follow Spell_Level0, since Load subtracts the two
    // to get the link's index.
    Spell_Name = CDataBase_ItemInstance::CSpellData::NumEffectLinks,
    Spell_Icon,
    Spell_Level0,
    Spell_Level1,
    Spell_Area,
};

const kyrdb::KeyIndex& SpellKeys()
{
    // Built on the first call and then shared by all spell data; it holds keys and codes but
    // nothing of an instance.
    static const kyrdb::KeyIndex kIndex = [] {
        kyrdb::KeyIndex k;
        for (int i = 0; i < CDataBase_ItemInstance::CSpellData::NumEffectLinks; ++i)
            k.Add(kEffectKeys[i], i);
        k.Add(L"name:", Spell_Name);
        k.Add(L"icon:", Spell_Icon);
        k.Add(L"addlevel_0:", Spell_Level0);
        k.Add(L"addlevel_1:", Spell_Level1);
        k.Add(L"area:", Spell_Area);
        return k;
    }();
    return kIndex;
}

// The item's keys beyond its tables of 16- and 32-bit members and
// requirements (see Load).
enum
{
    // The part above the low byte names the group and the low byte the index within it: 0x102 is
    // entry 2 of the 32-bit table, "charge:". A table may therefore grow to 256 entries before it
    // runs into the next group. From Item_Damage on, each code is a single key.
    Item_Short = 0x000,
    Item_Long = 0x100,
    Item_Requirement = 0x200,
    Item_Damage = 0x300,
    Item_Gold,
    Item_Flags,
    Item_ChargeFlag,
    Item_Speed,
    Item_SpellData,
};
} // namespace

// ---------------------------------------------------------------------------
// CSpellData
// ---------------------------------------------------------------------------
Result CDataBase_ItemInstance::CSpellData::Reset()
{
    // The level links are not touched, so loading into used spell data keeps them until an
    // "addlevel_" line replaces them.
    std::wmemset(szName, 0, NameLength);
    wIcon = 0xFFFF;
    wArea = Area_None;
    for (SItemLink& k : kEffectLinks)
        k = SItemLink();
    return Res_Ok;
}

Result CDataBase_ItemInstance::CSpellData::Save(CFile_Saver* lpSaver)
{
    if (!lpSaver || lpSaver->StartBlock() != Res_Ok)
        return Res_Error;
    lpSaver->Write(0, L"name: %s", szName);
    lpSaver->Write(0, L"icon: %d", static_cast<int>(wIcon));
    for (int i = 0; i < 2; ++i)
        lpSaver->Write(0, L"addlevel_%d: %d %d", i, static_cast<int>(kLevelLinks[i].dwCategory),
                       static_cast<int>(kLevelLinks[i].dwVariation));
    // Without an area the line is left out, and Load's reset gives Area_None back.
    if (wArea <= Area_Area)
        lpSaver->Write(0, L"area: %s", kAreaWords[wArea]);
    for (int i = 0; i < NumEffectLinks; ++i)
        lpSaver->Write(0, L"addeffect_%d: %d %d", i, static_cast<int>(kEffectLinks[i].dwCategory),
                       static_cast<int>(kEffectLinks[i].dwVariation));
    lpSaver->EndBlock();
    return Res_Ok;
}

Result CDataBase_ItemInstance::CSpellData::Load(CFile_Parser* lpParser, CFile_IOCallback*)
{
    Reset();
    const kyrdb::KeyIndex& kKeys = SpellKeys();
    kyrdb::ForEachBlockLine(lpParser, [&](const wchar_t* szLine) {
        const wchar_t* lpRest = nullptr;
        unsigned long dwValue = 0;
        // An unknown key gives a negative code, which matches none of the branches below.
        const int iKey = kKeys.Find(szLine, lpRest);
        if (iKey >= 0 && iKey < NumEffectLinks)
            ScanLink(lpRest, kEffectLinks[iKey]);
        else if (iKey == Spell_Name)
            kyrdb::CopyText(szName, NameLength, lpRest);
        else if (iKey == Spell_Icon)
        {
            if (kyrdb::ScanUnsigned(lpRest, dwValue))
                wIcon = Low16(dwValue);
        }
        else if (iKey == Spell_Level0 || iKey == Spell_Level1)
            ScanLink(lpRest, kLevelLinks[iKey - Spell_Level0]);
        else if (iKey == Spell_Area)
        {
            // Text that matches no word leaves the area at none.
            for (unsigned short w = 0; w <= Area_Area; ++w)
                if (RecognizeWord(kAreaWords[w], lpRest))
                    wArea = w;
        }
    });
    return Res_Ok;
}

// ---------------------------------------------------------------------------
// CDataBase_ItemInstance
// ---------------------------------------------------------------------------
CDataBase_ItemInstance::CDataBase_ItemInstance(int)
{
    // Fills in the defaults one by one. It cannot use Reset, which copies s_kEmpty, the very
    // object built with this constructor. The int has no name and no use beyond choosing this
    // overload.
    fSpeed = 0.0f;
    dwFlags = 0;
    dwGold = 0;
    wLevel = 0;
    // Empty in the template and variation is what an item holder takes for a free slot.
    wItemTemplate = wVariation = wRaceMaterialTemplate = wSpecialModifierTemplate = wSetModifierTemplate = Empty;
    wArmor = wDefense = wMinDamage = wMaxDamage = 0;
    dwCriticalChance = 0;
    dwDurability = 100;
    dwCharge = dwMaxCharge = dwChargeFlags = 0;
    dwRelicIndex = dwRecipeItemType = dwRecipeItemVariation = 0xFFFFFFFF;
    for (unsigned long& dw : dwRequirements)
        dw = 0xFFFFFFFF;
    dwCurseType = 0xFFFFFFFF;
    dwNumTimesUsed = 0;
    // Even the empty instance has a count of 1, so a free slot is told by its template and
    // variation, never by the count.
    wNumItems = 1;
}

// Constructed before any other instance of the library; instances outside
// it are made after the library has attached.
const CDataBase_ItemInstance CDataBase_ItemInstance::s_kEmpty(0);

// One assignment sets all the members, so a new member needs its default only in the constructor
// above.
Result CDataBase_ItemInstance::Reset()
{
    // The spell data's reset keeps its level links.
    const CSpellData::SItemLink kLevelLinks[2] = {kSpellData.kLevelLinks[0], kSpellData.kLevelLinks[1]};
    *this = s_kEmpty;
    // Put back after the assignment, which has overwritten them with those of the empty instance.
    kSpellData.kLevelLinks[0] = kLevelLinks[0];
    kSpellData.kLevelLinks[1] = kLevelLinks[1];
    return Res_Ok;
}

Result CDataBase_ItemInstance::RemoveOneFromStack()
{
    // The last item empties the whole instance rather than leaving a stack of 0. A count of 0
    // comes here too, so the decrement below cannot wrap to 65535; a stack of 3 becomes 2.
    if (wNumItems < 2)
        return Reset();
    --wNumItems;
    return Res_Ok;
}

Result CDataBase_ItemInstance::Save(CFile_Saver* lpSaver)
{
    if (!lpSaver || lpSaver->StartBlock() != Res_Ok)
        return Res_Error;
    lpSaver->Write(0, L"level: %d", static_cast<int>(wLevel));
    // 16-bit members widen to a positive int, so an unset template is written as 65535, while the
    // unset 32-bit members further down come out as -1. Load turns both back into the unset value.
    lpSaver->Write(0, L"itemtemplate: %d", static_cast<int>(wItemTemplate));
    lpSaver->Write(0, L"itemtemplatevariation: %d", static_cast<int>(wVariation));
    lpSaver->Write(0, L"racematerialtemplate: %d", static_cast<int>(wRaceMaterialTemplate));
    lpSaver->Write(0, L"specialmodifiertemplate: %d", static_cast<int>(wSpecialModifierTemplate));
    lpSaver->Write(0, L"setmodifiertemplate: %d", static_cast<int>(wSetModifierTemplate));
    lpSaver->Write(0, L"armor: %d", static_cast<int>(wArmor));
    lpSaver->Write(0, L"defense: %d", static_cast<int>(wDefense));
    WriteWords(lpSaver, L"flags:", kFlagWords, dwFlags);
    lpSaver->Write(0, L"damage: %d %d", static_cast<int>(wMinDamage), static_cast<int>(wMaxDamage));
    lpSaver->Write(0, L"criticalchance: %d", static_cast<int>(dwCriticalChance));
    lpSaver->Write(0, L"durability: %d", static_cast<int>(dwDurability));
    lpSaver->Write(0, L"charge: %d", static_cast<int>(dwCharge));
    lpSaver->Write(0, L"maxcharge: %d", static_cast<int>(dwMaxCharge));
    WriteWords(lpSaver, L"chargeflag:", kChargeWords, dwChargeFlags);
    lpSaver->Write(0, L"relicindex: %d", static_cast<int>(dwRelicIndex));
    lpSaver->Write(0, L"recipeitemtype: %d", static_cast<int>(dwRecipeItemType));
    lpSaver->Write(0, L"recipeitemvariation: %d", static_cast<int>(dwRecipeItemVariation));
    for (int i = 0; i < NumRequirements; ++i)
        lpSaver->Write(0, L"%s %d", kRequirementKeys[i], static_cast<int>(dwRequirements[i]));
    lpSaver->Write(0, L"curse_type: %d", static_cast<int>(dwCurseType));
    lpSaver->Write(0, L"num_times_used: %d", static_cast<int>(dwNumTimesUsed));
    lpSaver->Write(0, L"speed: %f", static_cast<double>(fSpeed));
    lpSaver->Write(0, L"gold: %d", static_cast<int>(dwGold));
    lpSaver->Write(0, L"numitems: %d", static_cast<int>(wNumItems));
    // The key line has to stand right before the block, as Load passes the parser to the spell
    // data on seeing it.
    lpSaver->Write(0, L"addspelldata:");
    kSpellData.Save(lpSaver);
    lpSaver->EndBlock();
    return Res_Ok;
}

Result CDataBase_ItemInstance::Load(CFile_Parser* lpParser, CFile_IOCallback* lpCallback)
{
    // Done before the parser is checked, so a null parser still gives an empty item and Res_Ok.
    Reset();
    if (!lpParser)
        return Res_Ok;
    // The 16-bit members: 0 when the value does not scan.
    struct SShort
    {
        // The rows point at members of this very instance, so the table is made anew on each call;
        // the static index below keeps only codes, which are the same for all instances.
        const wchar_t* lpKey;
        unsigned short* lpMember;
    } const kShorts[] = {
        {L"level:", &wLevel},
        {L"itemtemplate:", &wItemTemplate},
        {L"itemtemplatevariation:", &wVariation},
        {L"racematerialtemplate:", &wRaceMaterialTemplate},
        {L"specialmodifiertemplate:", &wSpecialModifierTemplate},
        {L"setmodifiertemplate:", &wSetModifierTemplate},
        {L"armor:", &wArmor},
        {L"defense:", &wDefense},
        {L"numitems:", &wNumItems},
    };
    // 32-bit members with the value a failed scan gives.
    struct SLong
    {
        const wchar_t* lpKey;
        unsigned long* lpMember;
        // Used for a line whose number does not scan, not for a missing line: without
        // "durability:" the item keeps 100, with an unreadable value it gets 0.
        unsigned long dwFallback;
    } const kLongs[] = {
        {L"criticalchance:", &dwCriticalChance, 0},
        {L"durability:", &dwDurability, 0},
        {L"charge:", &dwCharge, 0},
        {L"maxcharge:", &dwMaxCharge, 0},
        {L"num_times_used:", &dwNumTimesUsed, 0},
        {L"relicindex:", &dwRelicIndex, 0xFFFFFFFF},
        {L"recipeitemtype:", &dwRecipeItemType, 0xFFFFFFFF},
        {L"recipeitemvariation:", &dwRecipeItemVariation, 0xFFFFFFFF},
        {L"curse_type:", &dwCurseType, 0xFFFFFFFF},
    };
    // Every key found by the line's first word in one look-up: a full
    // character holds over a thousand items of some fifty lines each.
    static const kyrdb::KeyIndex kKeys = [&] {
        // The lambda runs in the first call only. It takes the row number as the low part of the
        // code, so a row added to a table above is found without a change here.
        kyrdb::KeyIndex k;
        for (int i = 0; i < static_cast<int>(sizeof(kShorts) / sizeof(kShorts[0])); ++i)
            k.Add(kShorts[i].lpKey, Item_Short + i);
        for (int i = 0; i < static_cast<int>(sizeof(kLongs) / sizeof(kLongs[0])); ++i)
            k.Add(kLongs[i].lpKey, Item_Long + i);
        for (int i = 0; i < NumRequirements; ++i)
            k.Add(kRequirementKeys[i], Item_Requirement + i);
        k.Add(L"damage:", Item_Damage);
        k.Add(L"gold:", Item_Gold);
        k.Add(L"flags:", Item_Flags);
        k.Add(L"chargeflag:", Item_ChargeFlag);
        k.Add(L"speed:", Item_Speed);
        k.Add(L"addspelldata:", Item_SpellData);
        return k;
    }();
    // Word lines add their bits to those already read, so several "flags:" lines build up one
    // value. Nested spell data is read from the same parser, and this loop goes on after its
    // block.
    kyrdb::ForEachBlockLine(lpParser, [&](const wchar_t* szLine) {
        const wchar_t* lpRest = nullptr;
        const int iKey = kKeys.Find(szLine, lpRest);
        // The row in the group's table: 0x105 gives 5, "relicindex:". It has no meaning for a
        // negative code, which returns before it is used.
        const int i = iKey & 0xFF;
        if (iKey < 0)
            return; // "addbonus:" and unknown lines: nothing
        // The tests go up through the groups, each relying on the ones before it having failed;
        // code 3 stops here and sets the race material template.
        if (iKey < Item_Long)
            *kShorts[i].lpMember = Low16(UnsignedOr(lpRest, 0));
        else if (iKey < Item_Requirement)
            *kLongs[i].lpMember = UnsignedOr(lpRest, kLongs[i].dwFallback);
        else if (iKey < Item_Damage)
            dwRequirements[i] = UnsignedOr(lpRest, 0xFFFFFFFF);
        else if (iKey == Item_Damage)
        {
            unsigned int v[2] = {0, 0};
            const int n = kyrdb::ScanUnsigneds(lpRest, v, 2);
            wMinDamage = n >= 1 ? Low16(v[0]) : 0;
            wMaxDamage = n >= 2 ? Low16(v[1]) : 0;
            // Keeps the maximum from falling below the minimum: "damage: 5" scans one number and
            // gives 5 to 5, and "damage: 9 4" gives 9 to 9.
            if (wMaxDamage < wMinDamage)
                wMaxDamage = wMinDamage;
        }
        else if (iKey == Item_Gold)
            kyrdb::ScanUnsigned(lpRest, dwGold);
        else if (iKey == Item_Flags)
            dwFlags |= BitsOfWords(kFlagWords, lpRest);
        else if (iKey == Item_ChargeFlag)
            dwChargeFlags |= BitsOfWords(kChargeWords, lpRest);
        else if (iKey == Item_Speed)
            kyrdb::ScanFloat(lpRest, fSpeed);
        else if (iKey == Item_SpellData)
            kSpellData.Load(lpParser, lpCallback);
    });
    return Res_Ok;
}
