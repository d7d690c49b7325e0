/*
 * Reads item categories, their variations and the modifier templates from text blocks, and writes
 * them back as the same kind of lines. A category's Load resets the object, then hands nested
 * blocks to the element they belong to; all of them pull from one parser, so a nested reader must
 * consume exactly its own block or the outer one loses its place. Save opens a block, writes key
 * lines and nested blocks, and closes it. Both directions share tables that tie words to array
 * positions, so reordering a table changes what a stored word means.
 */
#include "ulmex_kyr_database_itemtemplate.h"

#include "ulmex_kyr_database_lines.h"
#include "ulmex_kyr_database_names.h"

#include "core_file_saver.h"

// Index of this file
// [SECTION] Shared helpers (names, scans)
// [SECTION] CDataBase_ResourceRequirement
// [SECTION] CSkill, CRequiresForCreation
// [SECTION] CItem: Reset, Load
// [SECTION] CItem: Save
// [SECTION] CDataBase_ItemCategory
// [SECTION] Modifier templates

namespace
{
// [SECTION] Shared helpers (names, scans)
const unsigned long Unset = 0xFFFFFFFF;

// The first (or last) entry of the table that the text begins with; -1 none.
int FindPrefix(const wchar_t* const* lpTable, unsigned long dwCount, const wchar_t* lpText, bool bLast)
{
    // Where one table name is the beginning of another, the longer text matches both entries.
    // bLast then decides the winner: false stops at the earliest match, true keeps overwriting
    // iFound until the table ends.
    int iFound = -1;
    for (unsigned long i = 0; i < dwCount; ++i)
    {
        if (!RecognizeString(lpTable[i], lpText))
            continue;
        iFound = static_cast<int>(i);
        if (!bLast)
            break;
    }
    return iFound;
}

// The first entry equal to the text's whole first word; -1 none.
int FindWord(const wchar_t* const* lpTable, unsigned long dwCount, const wchar_t* lpText)
{
    // Comparing whole words makes the table order irrelevant for names that begin with one
    // another, unlike FindPrefix.
    for (unsigned long i = 0; i < dwCount; ++i)
        if (RecognizeWord(lpTable[i], lpText))
            return static_cast<int>(i);
    return -1;
}

// Null for an index outside the table, which includes the unset value. The Save methods use that
// null as their test for leaving a line out.
const wchar_t* CategoryName(unsigned long dwCategory)
{
    return dwCategory < Kyr_NumItemCategories ? Kyr_ItemCategoryNames[dwCategory] : nullptr;
}

// Two or three "%u" values; each one that scans is stored.
void ScanUnsignedList(const wchar_t* lpText, unsigned long* lpValues, int iCount)
{
    // Scans into unsigned int because that is what "%u" stores, then widens. Entries past the
    // scanned count keep the caller's value, so callers preset their defaults: "5" scanned over
    // {0, 20} gives {5, 20}. Empty text makes swscanf return a negative count and nothing is
    // stored; iCount drops a surplus third number.
    unsigned int u[3] = {0, 0, 0};
    const int n = swscanf(lpText, L"%u %u %u", &u[0], &u[1], &u[2]);
    for (int i = 0; i < n && i < iCount; ++i)
        lpValues[i] = u[i];
}

// A skill name and its value ("1handedswords 12"): the skill is the first
// skill name the text begins with (-1 none); the value "%u" after it.
void ScanSkill(const wchar_t* lpText, unsigned long& dwSkill, unsigned long& dwValue)
{
    // Without a known skill name both outputs stay as the caller set them, even if a number
    // follows. For "1handedswords 12" the number is scanned from the text behind the matched name.
    const int iSkill = FindPrefix(Kyr_SkillNames, Kyr_NumSkills, lpText, false);
    if (iSkill < 0)
        return;
    dwSkill = static_cast<unsigned long>(iSkill);
    kyrdb::ScanUnsigned(kyrdb::Rest(lpText, Kyr_SkillNames[iSkill]), dwValue);
}

// Lets "%d" write the unset value 0xFFFFFFFF as -1 instead of 4294967295.
int Signed(unsigned long dwValue) { return static_cast<int>(dwValue); }
} // namespace

// [SECTION] CDataBase_ResourceRequirement
Result CDataBase_ResourceRequirement::Reset()
{
    dwAmount = dwResourceType = dwResourceID = Unset;
    return Res_Ok;
}

// Keys may come in any order, and a missing one leaves its member unset. The callback is not used.
Result CDataBase_ResourceRequirement::Load(CFile_Parser* lpParser, CFile_IOCallback*)
{
    Reset();
    kyrdb::ForEachBlockLine(lpParser, [&](const wchar_t* szLine) {
        const wchar_t* lpRest = nullptr;
        if (kyrdb::Key(szLine, L"amount:", lpRest))
            kyrdb::ScanUnsigned(lpRest, dwAmount);
        else if (kyrdb::Key(szLine, L"resourcetype:", lpRest))
        {
            // Takes the last matching category name, so of two names that both begin the text the
            // later table entry wins. An unknown name leaves the type unset.
            const int iType = FindPrefix(Kyr_ItemCategoryNames, Kyr_NumItemCategories, lpRest, true);
            if (iType >= 0)
                dwResourceType = static_cast<unsigned long>(iType);
        }
        else if (kyrdb::Key(szLine, L"resourceid:", lpRest))
            kyrdb::ScanUnsigned(lpRest, dwResourceID);
    });
    return Res_Ok;
}

// A type without a name gets no "resourcetype:" line, and Load then leaves it unset, so the state
// survives a save and a load. The amount and the id are written even when unset, as -1.
Result CDataBase_ResourceRequirement::Save(CFile_Saver* lpSaver)
{
    if (!lpSaver || lpSaver->StartBlock() != Res_Ok)
        return Res_Error;
    lpSaver->Write(0, L"amount: %d", Signed(dwAmount));
    if (CategoryName(dwResourceType))
        lpSaver->Write(0, L"resourcetype: %s", CategoryName(dwResourceType));
    lpSaver->Write(0, L"resourceid: %d", Signed(dwResourceID));
    lpSaver->EndBlock();
    return Res_Ok;
}

// [SECTION] CSkill, CRequiresForCreation
Result CDataBase_ItemCategory::CSkill::Load(CFile_Parser* lpParser, CFile_IOCallback*)
{
    // The skill and its value stand on the "requires:" line itself, where CItem::LoadLine reads
    // them. A block holds nothing for this type, so it is consumed whole and the members stay
    // untouched.
    kyrdb::SkipBlock(lpParser);
    return Res_Ok;
}

// Writes an empty block, the counterpart of what Load skips; CItem::SaveLists writes the real data
// on one line instead.
Result CDataBase_ItemCategory::CSkill::Save(CFile_Saver* lpSaver)
{
    if (!lpSaver || lpSaver->StartBlock() != Res_Ok)
        return Res_Error;
    lpSaver->EndBlock();
    return Res_Ok;
}

// Type and variation use 0xFFFF for none, while the count starts at 0.
Result CDataBase_ItemCategory::CRequiresForCreation::Reset()
{
    wItemType = wItemVariation = 0xFFFF;
    wNumItems = 0;
    return Res_Ok;
}

Result CDataBase_ItemCategory::CRequiresForCreation::Load(CFile_Parser* lpParser, CFile_IOCallback*)
{
    Reset();
    kyrdb::ForEachBlockLine(lpParser, [&](const wchar_t* szLine) {
        const wchar_t* lpRest = nullptr;
        unsigned long dwValue = 0;
        if (kyrdb::Key(szLine, L"itemtype:", lpRest))
        {
            // Takes the first matching name, where "resourcetype:" and the category's "type:" take
            // the last. The two can differ for a text that begins with more than one category
            // name.
            const int iType = FindPrefix(Kyr_ItemCategoryNames, Kyr_NumItemCategories, lpRest, false);
            if (iType >= 0)
                wItemType = static_cast<unsigned short>(iType);
        }
        else if (kyrdb::Key(szLine, L"itemvariation:", lpRest) && kyrdb::ScanUnsigned(lpRest, dwValue))
            wItemVariation = static_cast<unsigned short>(dwValue);
        else if (kyrdb::Key(szLine, L"numitems:", lpRest) && kyrdb::ScanUnsigned(lpRest, dwValue))
            wNumItems = static_cast<unsigned short>(dwValue);
    });
    return Res_Ok;
}

// The block is written even when the type has no name, because the caller has already written the
// "requiresforcreation:" line and Load expects a block after it. An empty block loads as the
// values Reset gives; the variation and count are dropped with the type.
Result CDataBase_ItemCategory::CRequiresForCreation::Save(CFile_Saver* lpSaver)
{
    if (!lpSaver || lpSaver->StartBlock() != Res_Ok)
        return Res_Error;
    if (CategoryName(wItemType))
    {
        lpSaver->Write(0, L"itemtype: %s", CategoryName(wItemType));
        lpSaver->Write(0, L"itemvariation: %d", static_cast<int>(wItemVariation));
        lpSaver->Write(0, L"numitems: %d", static_cast<int>(wNumItems));
    }
    lpSaver->EndBlock();
    return Res_Ok;
}

// [SECTION] CItem: Reset, Load
namespace
{
typedef CDataBase_ItemCategory::CItem CVariation;

// The flag words in bit order; usable_by_all (0x7C) is handled apart.
struct SFlagWord
{
    const wchar_t* lpWord;
    unsigned long dwBit;
};
// One row per single flag: FlagBits reads through this table and SaveFlags writes through it. A
// bit without a row here is not saved.
const SFlagWord g_kFlagWords[] = {
    {L"usable", CVariation::Flag_Usable},
    {L"destroyed_when_used", CVariation::Flag_DestroyedWhenUsed},
    {L"usable_by_male", CVariation::Flag_UsableByMale},
    {L"usable_by_female", CVariation::Flag_UsableByFemale},
    {L"usable_by_human", CVariation::Flag_UsableByHuman},
    {L"usable_by_elf", CVariation::Flag_UsableByElf},
    {L"usable_by_danian", CVariation::Flag_UsableByDanian},
    {L"requires_target", CVariation::Flag_RequiresTarget},
    {L"creates_entity", CVariation::Flag_CreatesEntity},
    {L"instant", CVariation::Flag_Instant},
    {L"notrandomgenerated", CVariation::Flag_NotRandomGenerated},
    {L"notgeneratedinshops", CVariation::Flag_NotGeneratedInShops},
    {L"changewhenused", CVariation::Flag_ChangeWhenUsed},
    {L"forcesamelevel", CVariation::Flag_ForceSameLevel},
};

// The position is the index into dwResistances for both LoadLine and Save, so moving a key makes
// it fill another resistance.
const wchar_t* const g_kResistanceKeys[CVariation::NumResistances] = {
    L"cold_resistance:",   L"fire_resistance:",    L"electricity_resistance:", L"acid_resistance:",
    L"poison_resistance:", L"disease_resistance:", L"magic_resistance:",
};

// The text members with a whole-line value, in the order Save writes them
// where it writes them together.
struct STextKey
{
    const wchar_t* lpKey;
    // A pointer to member, so one constant table serves any variation through this->*.
    CSys_String CVariation::*lpMember;
};
// Reset and LoadLine walk the whole table, but Save picks rows by position: 1 to 3 are the two
// attachments and the description, 6 to 9 the hands and casting effects. A row inserted before or
// among them shifts those ranges. Save writes name, entity, animation and summons by member, so a
// new row also needs a line there.
const STextKey g_kTextKeys[] = {
    {L"name:", &CVariation::kName},
    {L"attachment_male:", &CVariation::kAttachmentMale},
    {L"attachment_female:", &CVariation::kAttachmentFemale},
    {L"description:", &CVariation::kDescription},
    {L"entity:", &CVariation::kEntity},
    {L"animation:", &CVariation::kAnimation},
    {L"effect_entity_hands:", &CVariation::kHandsEffectEntity},
    {L"effect_animation_hands:", &CVariation::kHandsEffectAnimation},
    {L"effect_entity_casting:", &CVariation::kCastingEffectEntity},
    {L"effect_animation_casting:", &CVariation::kCastingEffectAnimation},
    {L"summons:", &CVariation::kSummons},
};

struct SUnsignedKey
{
    const wchar_t* lpKey;
    unsigned long CVariation::*lpMember;
};
// Used for reading only. Save writes these members itself because their conditions differ: some
// lines are left out at 0, the rune type when unset, and the others are always written.
const SUnsignedKey g_kUnsignedKeys[] = {
    {L"armor:", &CVariation::dwArmor},
    {L"defense:", &CVariation::dwDefense},
    {L"damage:", &CVariation::dwDamage},
    {L"gold:", &CVariation::dwGold},
    {L"requiresfaith:", &CVariation::dwRequiredFaith},
    {L"maxinstack:", &CVariation::dwMaxInStack},
    {L"guaranteed_spell_level:", &CVariation::dwGuaranteedSpellLevel},
    {L"rune_type:", &CVariation::dwRuneType},
};

// The four effect lists with their keys, in saved order.
TPArray<CDataBase_Effect>* EffectList(CVariation& kItem, int i)
{
    // The index must be 0 to 3 and matches g_kEffectKeys, so a list and its key have to move
    // together. The pointers refer into kItem and last only as long as it does.
    TPArray<CDataBase_Effect>* lpLists[4] = {&kItem.kEffects, &kItem.kEntityEffects, &kItem.kAreaEffects,
                                             &kItem.kInstantEffects};
    return lpLists[i];
}
const wchar_t* const g_kEffectKeys[4] = {L"addeffect:", L"addentityeffect:", L"addareaeffect:", L"addinstanteffect:"};

// Words are compared whole, since "usable" is also the beginning of "usable_by_male" and would
// otherwise claim its line. An unknown word gives 0, which changes nothing when the caller ORs it
// in.
unsigned long FlagBits(const wchar_t* lpWord)
{
    if (RecognizeWord(L"usable_by_all", lpWord))
        return CVariation::Flag_UsableByAll;
    for (const SFlagWord& k : g_kFlagWords)
        if (RecognizeWord(k.lpWord, lpWord))
            return k.dwBit;
    return 0;
}

// Appends a new element that reads the block after the line; when it
// cannot be made the block is still read (and dropped).
template <class T> void AppendLoaded(TPArray<T>& kList, CFile_Parser* lpParser)
{
    // The block has to be consumed in both cases: left unread, its lines would be taken for lines
    // of the enclosing block and its closing brace would end that block early.
    T* lpObject = kList.Add();
    if (lpObject)
        lpObject->Load(lpParser, nullptr);
    else
        kyrdb::SkipBlock(lpParser);
}
} // namespace

CDataBase_ItemCategory::CItem::~CItem() {}

// These are the values a variation has when a line is missing, and Save relies on them: armor,
// defense, damage, resistances and the guaranteed spell level are left out at 0, function and rune
// type when unset. Changing one of those defaults changes the meaning of blocks already saved
// without the line.
Result CDataBase_ItemCategory::CItem::Reset()
{
    dwFlags = 0;
    for (const STextKey& k : g_kTextKeys)
        (this->*k.lpMember).Clear();
    wIcon = 0xFFFF;
    dwArmor = dwDefense = dwDamage = 0;
    for (unsigned long& dwResistance : dwResistances)
        dwResistance = 0;
    dwGold = 1;
    for (int i = 0; i < 4; ++i)
        EffectList(*this, i)->DeleteAll();
    kSkillRequirements.DeleteAll();
    dwCooldownGroup = Unset;
    fCooldownTime = 0.0f;
    dwRequiredFaith = 0;
    dwMinLevel = 0;
    // With the minimum of 0 this makes the default range 0 to 20, both ends included.
    dwMaxLevel = 20;
    dwZones = 0;
    fWeight = 0.0f;
    kCreationRequirements.DeleteAll();
    dwCreationSkill = Unset;
    dwCreationSkillLevel = 0;
    dwLevelOfCreation[0] = dwLevelOfCreation[1] = 0;
    dwFunction = Unset;
    dwFunctionArguments[0] = dwFunctionArguments[1] = 0;
    dwMaxInStack = 1;
    wChangesIntoCategory = wChangesIntoVariation = 0xFFFF;
    dwGuaranteedSpellLevel = 0;
    dwRuneType = Unset;
    return Res_Ok;
}

Result CDataBase_ItemCategory::CItem::Load(CFile_Parser* lpParser, CFile_IOCallback*)
{
    Reset();
    // The result of LoadLine is dropped, so an unknown line is passed over without an error.
    kyrdb::ForEachBlockLine(lpParser, [&](const wchar_t* szLine) { LoadLine(lpParser, szLine); });
    return Res_Ok;
}

// One line of the variation's block; 1 when a key took it.
int CDataBase_ItemCategory::CItem::LoadLine(CFile_Parser* lpParser, const wchar_t* szLine)
{
    const wchar_t* lpRest = nullptr;
    // The comma expression stores the text and then yields 1 for "taken".
    for (const STextKey& k : g_kTextKeys)
        if (kyrdb::Key(szLine, k.lpKey, lpRest))
            return (this->*k.lpMember) = lpRest, 1;
    // A matched key counts as taken whether or not its number scans, so the line is not offered to
    // the keys below.
    for (const SUnsignedKey& k : g_kUnsignedKeys)
        if (kyrdb::Key(szLine, k.lpKey, lpRest))
            return kyrdb::ScanUnsigned(lpRest, this->*k.lpMember), 1;
    for (unsigned long i = 0; i < NumResistances; ++i)
        if (kyrdb::Key(szLine, g_kResistanceKeys[i], lpRest))
            return kyrdb::ScanUnsigned(lpRest, dwResistances[i]), 1;
    // The key line only announces the effect. AppendLoaded reads the block that follows from the
    // same parser, and the line loop of Load goes on behind it.
    for (int i = 0; i < 4; ++i)
        if (kyrdb::Key(szLine, g_kEffectKeys[i], lpRest))
            return AppendLoaded(*EffectList(*this, i), lpParser), 1;
    unsigned long dwValue = 0;
    if (kyrdb::Key(szLine, L"icon:", lpRest))
    {
        // Keeps the low 16 bits, so 70000 becomes 4464. A number that does not scan leaves the
        // icon as it was.
        if (kyrdb::ScanUnsigned(lpRest, dwValue))
            wIcon = static_cast<unsigned short>(dwValue);
    }
    else if (kyrdb::Key(szLine, L"flag:", lpRest))
        dwFlags |= FlagBits(lpRest);
    else if (kyrdb::Key(szLine, L"requires:", lpRest))
    {
        // The element is set to a default CSkill first because ScanSkill stores nothing for an
        // unknown name. Such an element stays in the list. If none can be added the requirement is
        // dropped, and there is no block to skip.
        CSkill* lpSkill = kSkillRequirements.Add();
        if (lpSkill)
            *lpSkill = CSkill();
        if (lpSkill)
            ScanSkill(lpRest, lpSkill->dwSkill, lpSkill->dwValue);
    }
    else if (kyrdb::Key(szLine, L"cooldown:", lpRest))
    {
        // The whole first word: attack_special_1 must not take the line of
        // attack_special_10.
        const int iGroup = FindWord(Kyr_CooldownNames, Kyr_NumCooldowns, lpRest);
        // With an unknown group the time is ignored too, as the number is looked for behind the
        // matched name.
        if (iGroup >= 0)
        {
            dwCooldownGroup = static_cast<unsigned long>(iGroup);
            kyrdb::ScanFloat(kyrdb::Rest(lpRest, Kyr_CooldownNames[iGroup]), fCooldownTime);
        }
    }
    else if (kyrdb::Key(szLine, L"weight:", lpRest))
        kyrdb::ScanFloat(lpRest, fWeight);
    else if (kyrdb::Key(szLine, L"zone:", lpRest))
    {
        // Each "zone:" line adds one bit: zones 3 and 5 give the mask 0x28. The range check keeps
        // the shift inside the 32 bits of the mask, and the start value of -1 falls outside it.
        int iZone = -1;
        kyrdb::ScanInt(lpRest, iZone);
        if (iZone >= 0 && iZone <= 31)
            dwZones |= 1ul << iZone;
    }
    else if (kyrdb::Key(szLine, L"requiresforcreation:", lpRest))
        AppendLoaded(kCreationRequirements, lpParser);
    else if (kyrdb::Key(szLine, L"requiresskillforcreation:", lpRest))
        ScanSkill(lpRest, dwCreationSkill, dwCreationSkillLevel);
    else if (kyrdb::Key(szLine, L"levelofcreation:", lpRest))
        ScanUnsignedList(lpRest, dwLevelOfCreation, 2);
    else if (kyrdb::Key(szLine, L"level:", lpRest))
    {
        // Starts from the current range so that a short line changes only the minimum: "level: 5"
        // after Reset gives 5 to 20.
        unsigned long dwRange[2] = {dwMinLevel, dwMaxLevel};
        ScanUnsignedList(lpRest, dwRange, 2);
        dwMinLevel = dwRange[0];
        dwMaxLevel = dwRange[1];
    }
    else if (kyrdb::Key(szLine, L"function:", lpRest))
    {
        // Values missing at the end of the line keep what they were: "function: 12 3" after Reset
        // gives function 12 with the arguments 3 and 0.
        unsigned long dwValues[3] = {dwFunction, dwFunctionArguments[0], dwFunctionArguments[1]};
        ScanUnsignedList(lpRest, dwValues, 3);
        dwFunction = dwValues[0];
        dwFunctionArguments[0] = dwValues[1];
        dwFunctionArguments[1] = dwValues[2];
    }
    else if (kyrdb::Key(szLine, L"changesinto:", lpRest))
    {
        // Starts from unset rather than from the current members, so "changesinto: 7" gives
        // category 7 and variation 0xFFFF, the low 16 bits of the unset value, even if an earlier
        // line had set a variation.
        unsigned long dwValues[2] = {Unset, Unset};
        ScanUnsignedList(lpRest, dwValues, 2);
        wChangesIntoCategory = static_cast<unsigned short>(dwValues[0]);
        wChangesIntoVariation = static_cast<unsigned short>(dwValues[1]);
    }
    else
        return 0;
    return 1;
}

// [SECTION] CItem: Save
void CDataBase_ItemCategory::CItem::SaveFlags(CFile_Saver* lpSaver) const
{
    // With all five usable-by bits set the output is a single "flag: usable_by_all". With one of
    // them clear, the other four are written as their own words. FlagBits turns either form back
    // into the same bits.
    const unsigned long dwUsableBy = Flag_UsableByAll;
    for (const SFlagWord& k : g_kFlagWords)
    {
        if (!(dwFlags & k.dwBit))
            continue;
        // All five usable-by bits are written as the one word.
        if ((k.dwBit & dwUsableBy) && (dwFlags & dwUsableBy) == dwUsableBy)
        {
            // The male bit stands for the whole group, so the word is written once while the other
            // four rows write nothing.
            if (k.dwBit == Flag_UsableByMale)
                lpSaver->Write(0, L"flag: usable_by_all");
            continue;
        }
        lpSaver->Write(0, L"flag: %s", k.lpWord);
    }
}

void CDataBase_ItemCategory::CItem::SaveLists(CFile_Saver* lpSaver)
{
    // The reverse of the "zone:" lines in LoadLine: a mask of 0x28 writes "zone: 3" and "zone: 5".
    for (unsigned long i = 0; i < 32; ++i)
        if (dwZones & (1ul << i))
            lpSaver->Write(0, L"zone: %d", static_cast<int>(i));
    // No block after "requires:": Load takes the requirement from the line.
    for (unsigned long i = 0; i < kSkillRequirements.GetNumItems(); ++i)
    {
        const CSkill* lpSkill = kSkillRequirements.Get(i);
        // The bound protects the name lookup and also leaves out elements whose skill was never
        // recognized.
        if (lpSkill->dwSkill < Kyr_NumSkills)
            lpSaver->Write(0, L"requires: %s %d", Kyr_SkillNames[lpSkill->dwSkill], Signed(lpSkill->dwValue));
    }
    // An unset group lies beyond the table, so it writes no line, and the cooldown time is then
    // not saved either.
    if (dwCooldownGroup < Kyr_NumCooldowns)
        lpSaver->Write(0, L"cooldown: %s %f", Kyr_CooldownNames[dwCooldownGroup], static_cast<double>(fCooldownTime));
    for (int i = 0; i < 4; ++i)
    {
        TPArray<CDataBase_Effect>& kList = *EffectList(*this, i);
        for (unsigned long j = 0; j < kList.GetNumItems(); ++j)
        {
            // The key goes on a line of its own with the effect's block after it, the pair that
            // AppendLoaded expects on loading.
            lpSaver->Write(0, L"%s", g_kEffectKeys[i]);
            kList[j]->Save(lpSaver);
        }
    }
}

// When the block cannot be opened nothing is written and Res_Error is returned. Load accepts the
// keys in any order, but a key that announces a block must stay directly in front of it.
Result CDataBase_ItemCategory::CItem::Save(CFile_Saver* lpSaver)
{
    if (!lpSaver || lpSaver->StartBlock() != Res_Ok)
        return Res_Error;
    // Empty texts get no line, and Reset has already cleared them when the block is loaded. The
    // name below is the exception and is written even when empty.
    auto WriteText = [&](const wchar_t* lpKey, const CSys_String& kText) {
        if (!kText.IsClear())
            lpSaver->Write(0, L"%s %s", lpKey, kText.Get());
    };
    lpSaver->Write(0, L"name: %s", kName.Get());
    lpSaver->Write(0, L"icon: %d", static_cast<int>(wIcon));
    for (int i = 1; i <= 3; ++i)
        WriteText(g_kTextKeys[i].lpKey, this->*g_kTextKeys[i].lpMember);
    // Left out at 0, the value Reset gives.
    const unsigned long dwPlain[3] = {dwArmor, dwDefense, dwDamage};
    const wchar_t* const lpPlainKeys[3] = {L"armor:", L"defense:", L"damage:"};
    for (int i = 0; i < 3; ++i)
        if (dwPlain[i])
            lpSaver->Write(0, L"%s %d", lpPlainKeys[i], Signed(dwPlain[i]));
    for (unsigned long i = 0; i < NumResistances; ++i)
        if (dwResistances[i])
            lpSaver->Write(0, L"%s %d", g_kResistanceKeys[i], Signed(dwResistances[i]));
    lpSaver->Write(0, L"gold: %d", Signed(dwGold));
    lpSaver->Write(0, L"requiresfaith: %d", Signed(dwRequiredFaith));
    lpSaver->Write(0, L"level: %d %d", Signed(dwMinLevel), Signed(dwMaxLevel));
    lpSaver->Write(0, L"weight: %f", static_cast<double>(fWeight));
    SaveFlags(lpSaver);
    WriteText(L"entity:", kEntity);
    WriteText(L"animation:", kAnimation);
    // The arguments have no line of their own, so without a function they are not saved.
    if (dwFunction != Unset)
        lpSaver->Write(0, L"function: %d %d %d", Signed(dwFunction), Signed(dwFunctionArguments[0]),
                       Signed(dwFunctionArguments[1]));
    SaveLists(lpSaver);
    // Rows 6 to 9 of g_kTextKeys: entity and animation for the hands, then for casting.
    for (int i = 6; i <= 9; ++i)
        WriteText(g_kTextKeys[i].lpKey, this->*g_kTextKeys[i].lpMember);
    for (unsigned long i = 0; i < kCreationRequirements.GetNumItems(); ++i)
    {
        lpSaver->Write(0, L"requiresforcreation:");
        kCreationRequirements[i]->Save(lpSaver);
    }
    if (dwCreationSkill < Kyr_NumSkills)
        lpSaver->Write(0, L"requiresskillforcreation: %s %d", Kyr_SkillNames[dwCreationSkill],
                       Signed(dwCreationSkillLevel));
    lpSaver->Write(0, L"levelofcreation: %d %d", Signed(dwLevelOfCreation[0]), Signed(dwLevelOfCreation[1]));
    lpSaver->Write(0, L"maxinstack: %d", Signed(dwMaxInStack));
    // Written even when there is nothing to change into, as "65535 65535", which loads back as
    // 0xFFFF twice.
    lpSaver->Write(0, L"changesinto: %d %d", static_cast<int>(wChangesIntoCategory),
                   static_cast<int>(wChangesIntoVariation));
    WriteText(L"summons:", kSummons);
    if (dwGuaranteedSpellLevel)
        lpSaver->Write(0, L"guaranteed_spell_level: %d", Signed(dwGuaranteedSpellLevel));
    // Tested against unset rather than 0, so a rune type of 0 is written, whereas a guaranteed
    // spell level of 0 is not.
    if (dwRuneType != Unset)
        lpSaver->Write(0, L"rune_type: %d", Signed(dwRuneType));
    lpSaver->EndBlock();
    return Res_Ok;
}

// [SECTION] CDataBase_ItemCategory
namespace
{
// Modifier names in the order "addmodifier:" tests them, with their numbers.
struct SModifierName
{
    const wchar_t* lpName;
    int iModifier;
};
// The row order only sets the order of the tests. The number in a row selects the slot in
// kModifiers and must agree with g_kModifierSaveNames, which Save indexes by slot.
const SModifierName g_kModifierNames[] = {
    {L"cost", CDataBase_ItemCategory::Modifier_Cost},     {L"weight", CDataBase_ItemCategory::Modifier_Weight},
    {L"speed", CDataBase_ItemCategory::Modifier_Speed},   {L"damage", CDataBase_ItemCategory::Modifier_Damage},
    {L"attack", CDataBase_ItemCategory::Modifier_Attack}, {L"defense", CDataBase_ItemCategory::Modifier_Defense},
    {L"armor", CDataBase_ItemCategory::Modifier_Armor},
};
// Saved names by modifier number, and operator words by operator.
const wchar_t* const g_kModifierSaveNames[CDataBase_ItemCategory::NumNamedModifiers] = {
    L"armor", L"defense", L"attack", L"damage", L"speed", L"weight", L"cost"};
// The index is the operator's number in both directions: OperatorFromWord returns it and Save
// looks the word up with it.
const wchar_t* const g_kOperatorWords[4] = {L"add", L"subtract", L"multiply", L"divide"};

int ModifierFromName(const wchar_t* lpName)
{
    // Only the beginning of the text has to match, so anything after the name is ignored.
    for (const SModifierName& k : g_kModifierNames)
        if (RecognizeString(k.lpName, lpName))
            return k.iModifier;
    return -1;
}

// Operators in the order they are tested: divide, multiply, subtract, add.
int OperatorFromWord(const wchar_t* lpWord)
{
    for (int i = 3; i >= 0; --i)
        if (RecognizeString(g_kOperatorWords[i], lpWord))
            return i;
    return CDataBase_ItemCategory::Operator_None;
}
} // namespace

CDataBase_ItemCategory::~CDataBase_ItemCategory() {}

// Modifiers go back to no operator, which is also the state in which Save leaves them out.
Result CDataBase_ItemCategory::Reset()
{
    kVariations.DeleteAll();
    dwType = dwTypeID = Unset;
    for (SModifier& k : kModifiers)
        k = {Unset, Operator_None, 0.0f, 0.0f};
    for (CDataBase_ResourceRequirement& k : kRequirements)
        k.Reset();
    return Res_Ok;
}

void CDataBase_ItemCategory::LoadModifier(CFile_Parser* lpParser, const wchar_t* lpName)
{
    const int iModifier = ModifierFromName(lpName);
    // Takes the values of a modifier with an unknown name, so that its block is still read to the
    // end and no real slot changes.
    SModifier kScratch = {Unset, Operator_None, 0.0f, 0.0f};
    // The slot is not reset here. A second block for the same modifier overrides only the values
    // it names and keeps the rest of the first.
    SModifier& k = iModifier >= 0 ? kModifiers[iModifier] : kScratch;
    kyrdb::ForEachBlockLine(lpParser, [&](const wchar_t* szLine) {
        const wchar_t* lpRest = nullptr;
        if (kyrdb::Key(szLine, L"addconstant:", lpRest))
        {
            if (!kyrdb::ScanUnsigned(lpRest, k.dwConstant))
                k.dwConstant = Unset;
        }
        else if (kyrdb::Key(szLine, L"addoperator:", lpRest))
            k.iOperator = OperatorFromWord(lpRest);
        else if (kyrdb::Key(szLine, L"min:", lpRest))
        {
            // A minimum that is present but does not scan becomes -1, while a missing line leaves
            // the 0 from Reset. The maximum works the same way.
            if (!kyrdb::ScanFloat(lpRest, k.fMinimum))
                k.fMinimum = -1.0f;
        }
        else if (kyrdb::Key(szLine, L"max:", lpRest))
        {
            if (!kyrdb::ScanFloat(lpRest, k.fMaximum))
                k.fMaximum = -1.0f;
        }
    });
}

Result CDataBase_ItemCategory::Load(CFile_Parser* lpParser, CFile_IOCallback*)
{
    Reset();
    // Counts the requirement blocks accepted so far and is the next free slot in kRequirements, so
    // slots fill in the order of the blocks.
    unsigned long dwRequirements = 0;
    kyrdb::ForEachBlockLine(lpParser, [&](const wchar_t* szLine) {
        const wchar_t* lpRest = nullptr;
        if (kyrdb::Key(szLine, L"type:", lpRest))
        {
            // As with "resourcetype:", the last category name that the text begins with wins, and
            // an unknown one leaves the type unset.
            const int iType = FindPrefix(Kyr_ItemCategoryNames, Kyr_NumItemCategories, lpRest, true);
            if (iType >= 0)
                dwType = static_cast<unsigned long>(iType);
        }
        else if (kyrdb::Key(szLine, L"typeid:", lpRest))
            kyrdb::ScanUnsigned(lpRest, dwTypeID);
        else if (kyrdb::Key(szLine, L"addvariation:", lpRest))
            AppendLoaded(kVariations, lpParser);
        else if (kyrdb::Key(szLine, L"addmodifier:", lpRest))
            LoadModifier(lpParser, lpRest);
        else if (kyrdb::Key(szLine, L"requires:", lpRest))
        {
            // A third requirement's block is read and dropped, so that its
            // "}" does not end the template.
            if (dwRequirements < NumRequirements)
                kRequirements[dwRequirements++].Load(lpParser, nullptr);
            else
                kyrdb::SkipBlock(lpParser);
        }
    });
    return Res_Ok;
}

Result CDataBase_ItemCategory::Save(CFile_Saver* lpSaver)
{
    if (!lpSaver || lpSaver->StartBlock() != Res_Ok)
        return Res_Error;
    // The type id is written only together with a named type; without one, both are unset after
    // loading.
    if (CategoryName(dwType))
    {
        lpSaver->Write(0, L"type: %s", CategoryName(dwType));
        lpSaver->Write(0, L"typeid: %d", Signed(dwTypeID));
    }
    for (unsigned long i = 0; i < kVariations.GetNumItems(); ++i)
    {
        // The number is a note for whoever reads the saved text. Load ignores what follows this
        // key, and a variation's position comes from the order of the blocks.
        lpSaver->Write(0, L"addvariation: // variation %d", static_cast<int>(i));
        kVariations[i]->Save(lpSaver);
    }
    for (int i = 0; i < NumNamedModifiers; ++i)
    {
        const SModifier& k = kModifiers[i];
        // A modifier without an operator is left out along with its constant and limits. The same
        // test keeps the index into g_kOperatorWords within its four entries.
        if (k.iOperator < Operator_Add || k.iOperator > Operator_Divide)
            continue;
        lpSaver->Write(0, L"addmodifier: %s", g_kModifierSaveNames[i]);
        lpSaver->StartBlock();
        lpSaver->Write(0, L"addconstant: %d", Signed(k.dwConstant));
        lpSaver->Write(0, L"addoperator: %s", g_kOperatorWords[k.iOperator]);
        lpSaver->Write(0, L"min: %f", static_cast<double>(k.fMinimum));
        lpSaver->Write(0, L"max: %f", static_cast<double>(k.fMaximum));
        lpSaver->EndBlock();
    }
    for (CDataBase_ResourceRequirement& k : kRequirements)
    {
        // Only an amount of exactly 0 leaves a slot out; one still at its Reset value is written
        // with amount -1. Slots are not numbered in the text, so a second requirement behind a
        // skipped first one loads into the first slot.
        if (k.dwAmount == 0)
            continue;
        lpSaver->Write(0, L"requires:");
        k.Save(lpSaver);
    }
    lpSaver->EndBlock();
    return Res_Ok;
}

// [SECTION] Modifier templates
namespace
{
// The position is the index into iValues. Load and Save handle the first GetNumStoredValues()
// entries, so a key inserted in the middle moves the later values and pushes the last stored one
// past that count.
const wchar_t* const g_kValueKeys[CDataBase_ItemTemplate_Modifier::NumValues] = {
    L"armor:",
    L"defense:",
    L"attack:",
    L"damage:",
    L"speed:",
    L"weight:",
    L"cost:",
    L"strength:",
    L"dexterity:",
    L"vitality:",
    L"intelligence:",
    L"charisma:",
    L"cold_resistance:",
    L"fire_resistance:",
    L"electricity_resistance:",
    L"acid_resistance:",
    L"poison_resistance:",
    L"disease_resistance:",
    L"magic_resistance:",
    L"attack_vs_humanoids:",
    L"attack_vs_animals:",
    L"attack_vs_elementals:",
    L"attack_vs_reptiles:",
    L"attack_vs_arachnids:",
    L"attack_vs_ancientbeasts:",
    L"attack_vs_insects:",
    L"attack_vs_undead:",
    L"armor_vs_humanoids:",
    L"armor_vs_animals:",
    L"armor_vs_elementals:",
    L"armor_vs_reptiles:",
    L"armor_vs_arachnids:",
    L"armor_vs_ancientbeasts:",
    L"armor_vs_insects:",
    L"armor_vs_undead:",
    L"defense_vs_humanoids:",
    L"defense_vs_animals:",
    L"defense_vs_elementals:",
    L"defense_vs_reptiles:",
    L"defense_vs_arachnids:",
    L"defense_vs_ancientbeasts:",
    L"defense_vs_insects:",
    L"defense_vs_undead:",
    L"damage_vs_humanoids:",
    L"damage_vs_animals:",
    L"damage_vs_elementals:",
    L"damage_vs_reptiles:",
    L"damage_vs_arachnids:",
    L"damage_vs_ancientbeasts:",
    L"damage_vs_insects:",
    L"damage_vs_undead:",
};
} // namespace

// The returned key includes its colon; an index past the end gives null.
const wchar_t* CDataBase_ItemTemplate_Modifier::GetValueKey(unsigned long dwIndex)
{
    return dwIndex < NumValues ? g_kValueKeys[dwIndex] : nullptr;
}

// Both ends of the level range count: with 5 to 10, level 10 fits and 11 does not. A minimum above
// the maximum fits no level.
int CDataBase_ItemTemplate_Modifier::Fits(unsigned long dwCategory, unsigned long dwLevel) const
{
    return kAppliesTo.GetBit(dwCategory) && dwMinLevel <= dwLevel && dwLevel <= dwMaxLevel;
}

Result CDataBase_ItemTemplate_Modifier::Reset()
{
    kName.Clear();
    kAppliesTo.Reset();
    for (int& iValue : iValues)
        iValue = 0;
    dwMinLevel = 0;
    dwMaxLevel = 20;
    return Res_Ok;
}

Result CDataBase_ItemTemplate_Modifier::Load(CFile_Parser* lpParser, CFile_IOCallback*)
{
    Reset();
    const unsigned long dwStored = GetNumStoredValues();
    kyrdb::ForEachBlockLine(lpParser, [&](const wchar_t* szLine) {
        const wchar_t* lpRest = nullptr;
        if (kyrdb::Key(szLine, L"name:", lpRest))
            kName = lpRest;
        else if (kyrdb::Key(szLine, L"applies_to:", lpRest))
        {
            // There is no break, so every category name that the text begins with is marked, not
            // just one. Repeated "applies_to:" lines add up.
            for (unsigned long c = 0; c < Kyr_NumItemCategories; ++c)
                if (RecognizeString(Kyr_ItemCategoryNames[c], lpRest))
                    kAppliesTo.SetBit(c, 1);
        }
        else if (kyrdb::Key(szLine, L"level:", lpRest))
        {
            // As for a variation, a line with one number changes the minimum and keeps the
            // maximum.
            unsigned long dwRange[2] = {dwMinLevel, dwMaxLevel};
            ScanUnsignedList(lpRest, dwRange, 2);
            dwMinLevel = dwRange[0];
            dwMaxLevel = dwRange[1];
        }
        else if (!LoadExtraLine(szLine))
        {
            // Reached only when LoadExtraLine did not take the line. Keys beyond the stored count
            // are not compared, so their lines are passed over.
            for (unsigned long i = 0; i < dwStored; ++i)
                if (kyrdb::Key(szLine, g_kValueKeys[i], lpRest))
                {
                    kyrdb::ScanInt(lpRest, iValues[i]);
                    break;
                }
        }
    });
    return Res_Ok;
}

Result CDataBase_ItemTemplate_Modifier::Save(CFile_Saver* lpSaver)
{
    if (!lpSaver || lpSaver->StartBlock() != Res_Ok)
        return Res_Error;
    lpSaver->Write(0, L"name: %s", kName.Get());
    for (unsigned long c = 0; c < Kyr_NumItemCategories; ++c)
        if (kAppliesTo.GetBit(c))
            lpSaver->Write(0, L"applies_to: %s", Kyr_ItemCategoryNames[c]);
    const unsigned long dwStored = GetNumStoredValues();
    // Stored values are written even when 0, unlike the armor or resistances of a variation.
    for (unsigned long i = 0; i < dwStored; ++i)
        lpSaver->Write(0, L"%s %d", g_kValueKeys[i], iValues[i]);
    lpSaver->Write(0, L"level: %d %d", Signed(dwMinLevel), Signed(dwMaxLevel));
    SaveExtraLines(lpSaver);
    lpSaver->EndBlock();
    return Res_Ok;
}

// Clears the set's own list, then calls the base version by its qualified name for the members
// shared with other modifier templates.
Result CDataBase_ItemTemplate_Set::Reset()
{
    kSetComponents.DeleteAll();
    return CDataBase_ItemTemplate_Modifier::Reset();
}

int CDataBase_ItemTemplate_Set::LoadExtraLine(const wchar_t* lpLine)
{
    const wchar_t* lpRest = nullptr;
    if (!kyrdb::Key(lpLine, L"set_component:", lpRest))
        return 0;
    // Scanned into a local first, so a line without a valid number adds no element to the list.
    unsigned long dwComponent = 0;
    if (kyrdb::ScanUnsigned(lpRest, dwComponent))
    {
        unsigned long* lpSlot = kSetComponents.Add();
        if (lpSlot)
            *lpSlot = dwComponent;
    }
    // The key alone decides: even if its number did not scan, the line counts as taken and Load
    // does not try the value keys on it.
    return 1;
}

void CDataBase_ItemTemplate_Set::SaveExtraLines(CFile_Saver* lpSaver) const
{
    // One line per component in list order. Loading appends them the same way, so order and
    // duplicates are kept.
    for (unsigned long i = 0; i < kSetComponents.GetNumItems(); ++i)
        lpSaver->Write(0, L"set_component: %d", Signed(*kSetComponents.Get(i)));
}
