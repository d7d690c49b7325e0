/*
 * Keeps one creature's statistics: it sets the defaults, changes health, mana and cooldowns, and
 * writes the record as a text block and reads it back. Save writes lines that begin with a key,
 * and Load starts with Reset, so an empty slot, a missing head or an unset race that Save leaves
 * out returns as its default. Load looks up the first word of each line in a map built once, then
 * offers the line to LoadNumber, to LoadAppearance and last to its own branches. An item block
 * follows its slot line and is read from the same parser in the middle of that walk.
 */
#include "ulmex_kyr_database_creaturedata.h"

#include "ulmex_kyr_database_lines.h"

#include "core_file_saver.h"

#include <cstring>
#include <cwchar>
#include <string_view>
#include <unordered_map>
#include <utility>

namespace
{
const wchar_t* const kResistanceKeys[CDataBase_CreatureData::NumResistances] = {
    L"setcoldresistance:",   L"setfireresistance:",    L"setelectricresistance:", L"setacidresistance:",
    L"setpoisonresistance:", L"setdiseaseresistance:", L"setmagicsistance:",
};

// The order the skills are saved in: humanoid lore (11) follows reptile
// lore (14) and weapon smithing (26) follows mining (27).
const int kSkillSaveOrder[Kyr_NumSkills] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 12, 13, 14, 11, 15, 16, 17, 18,
                                            19, 20, 21, 22, 23, 24, 25, 27, 26, 28, 29, 30, 31, 32, 33, 34, 35, 36};

// Only the components that scan are stored: "0.5 0.2" sets red and green and leaves blue as it
// was. The fourth component is not in the text and keeps the 1 that Reset gave it.
void ScanColor(const wchar_t* lpRest, CMath_Color& kColor)
{
    float r = 0, g = 0, b = 0;
    // The result is EOF, a negative number, for an empty rest, so none of the tests below pass and
    // the colour stays unchanged.
    const int n = swscanf(lpRest, L"%f %f %f", &r, &g, &b);
    if (n >= 1)
        kColor.r = r;
    if (n >= 2)
        kColor.g = g;
    if (n >= 3)
        kColor.b = b;
}

// Reads "current maximum" pairs. A single number changes only the first value, and nothing is
// clamped here, so "90 80" is stored as 90 of 80 until a later setter or Add call clamps it.
void ScanPair(const wchar_t* lpRest, int& iFirst, int& iSecond)
{
    int a = 0, b = 0;
    const int n = swscanf(lpRest, L"%d %d", &a, &b);
    if (n >= 1)
        iFirst = a;
    if (n >= 2)
        iSecond = b;
}

// A word of the table at the start of the rest; its index, or -1.
int FindWord(const wchar_t* const* lpWords, int iCount, const wchar_t* lpRest)
{
    // The tables are searched in order, so the first matching word gives the index, which is also
    // the value stored for the race or gender.
    for (int i = 0; i < iCount; ++i)
        if (RecognizeWord(lpWords[i], lpRest))
            return i;
    return -1;
}

// The upper limit is applied before the lower one, so the result is never negative, even with a
// negative maximum: 5 against -3 becomes -3 and then 0. After both steps the value lies within
// int, which makes the narrowing cast exact.
int ClampToMaximum(long long qwValue, int iMaximum)
{
    if (qwValue > iMaximum)
        qwValue = iMaximum;
    return qwValue < 0 ? 0 : static_cast<int>(qwValue);
}
} // namespace

// The item instances are empty from their own construction.
CDataBase_CreatureData::CDataBase_CreatureData() : lpEntity(nullptr), lpWorld(nullptr) { ResetValues(); }

// The entity and world pointers are borrowed, so nothing is released for them; the item instances
// clean up through their own destructors.
CDataBase_CreatureData::~CDataBase_CreatureData() {}

namespace
{
// Every slot reset on its own: a reset keeps the slot's spell level links,
// so one empty slot cannot be copied over the others.
template <size_t N> void EmptyAll(CDataBase_ItemInstance (&kSlots)[N])
{
    // The array is taken by reference so that its length is deduced; the same template serves the
    // 20 equipped and the 1050 carried slots.
    for (CDataBase_ItemInstance& k : kSlots)
        k.Reset();
}
} // namespace

// Load calls this first, and it can also be used on a live record: lpEntity and lpWorld are left
// alone, so the record stays attached to its world.
Result CDataBase_CreatureData::Reset()
{
    ResetValues();
    EmptyAll(kActiveItems);
    EmptyAll(kItems);
    return Res_Ok;
}

// Shared by the constructor and Reset. A new plain field needs its default here, or it starts
// uninitialised and keeps its old value through a Load whose block lacks it.
void CDataBase_CreatureData::ResetValues()
{
    // The whole buffer is cleared, not just its start, so the name is terminated and
    // CreateCopyFrom can copy all of it without carrying leftovers.
    std::wmemset(szName, 0, NameLength);
    szName[0] = L'-';
    iHead = iHair = -1;
    kHeadColor = kHairColor = CMath_Color(1.0f, 1.0f, 1.0f, 1.0f);
    iLevel = 1;
    iExperience = 0;
    iExperienceWhenKilled = 1;
    iStrength = iDexterity = iVitality = iIntelligence = iCharisma = 10;
    iAbilityPoints = 0;
    iFamily = iSize = -1;
    fScale = 1.0f;
    fMovementSpeed = fAttackSpeed = 2.0f;
    iHealth = iHealthMax = iMana = iManaMax = 50;
    iAttack = iArmor = iDefense = iMinDamage = iMaxDamage = 0;
    for (int& i : iResistances)
        i = 0;
    for (int i = 0; i < Kyr_NumCooldowns; ++i)
    {
        fCooldowns[i] = 0.0f;
        fCooldownLengths[i] = 1.0f;
    }
    iGold = 2;
    for (int& i : iActiveItemSlots)
        i = 0;
    // Comes after the loop that sets all page counts to 0, so only page 0 has usable slots in a
    // fresh record.
    iActiveItemSlots[0] = FreshPageSlots;
    for (SDataBase_Shortcut& k : kShortcuts)
        k = SDataBase_Shortcut();
    fHealthUpdateTime = fManaUpdateTime = 5.0f;
    bWeaponsSheathed = 1;
    fAdditionalAwareness = 0.0f;
    fTauntTime = 0.0f;
    bAttachmentsChanged = 0;
    wSkillPoints = 0;
    // This value lies outside both name tables; Save tests for that before it uses the race or
    // gender as an index.
    cRace = cGender = Kyr_NoRaceOrGender;
    cMorale = 100;
    for (unsigned char& c : cSkills)
        c = 0;
}

// ---------------------------------------------------------------------------
// Operations
// ---------------------------------------------------------------------------
Result CDataBase_CreatureData::SetHealth(int iValue)
{
    // Unlike AddHealth, this does not tell the world about the change.
    iHealth = ClampToMaximum(iValue, iHealthMax);
    return Res_Ok;
}

Result CDataBase_CreatureData::SetMana(int iValue)
{
    iMana = ClampToMaximum(iValue, iManaMax);
    return Res_Ok;
}

Result CDataBase_CreatureData::SetManaMax(int iValue)
{
    // Only the maximum changes. With mana 50 and a new maximum of 30, the mana stays 50 until the
    // next SetMana or AddMana clamps it; AddMana(0) would give 30.
    iManaMax = iValue <= 0 ? 1 : iValue;
    return Res_Ok;
}

Result CDataBase_CreatureData::AddHealth(int iDelta)
{
    // Kept because the report below needs the value from before the change.
    const int iOld = iHealth;
    // In 64 bits: a large delta must not wrap around.
    iHealth = ClampToMaximum(static_cast<long long>(iOld) + iDelta, iHealthMax);
    // The world is told even when clamping left the health as it was, for example when healing at
    // full health; old and new are then equal.
    if (lpWorld && lpEntity)
        Kyr_CreatureHealthChanged(lpWorld, lpEntity, iOld, iHealth);
    return Res_Ok;
}

Result CDataBase_CreatureData::AddMana(int iDelta)
{
    iMana = ClampToMaximum(static_cast<long long>(iMana) + iDelta, iManaMax);
    return Res_Ok;
}

Result CDataBase_CreatureData::SetActionCooldown(unsigned long dwKind, float fSeconds)
{
    // The kind is unsigned, so a negative number passed by a caller arrives as a huge one and is
    // refused by this single test.
    if (dwKind >= Kyr_NumCooldowns)
        return Res_Error;
    // The length is stored with the remaining time, so each new cooldown replaces both values of
    // the previous one.
    fCooldowns[dwKind] = fCooldownLengths[dwKind] = fSeconds;
    return Res_Ok;
}

int CDataBase_CreatureData::IsCursed(unsigned long dwCurseType) const
{
    // Only equipped items are searched; a cursed item in the carried slots does not count. Both
    // the flag and the type must match, so a curse type left on an item without the flag is
    // ignored.
    for (const CDataBase_ItemInstance& k : kActiveItems)
        if ((k.dwFlags & CDataBase_ItemInstance::Flag_ItemCursed) && k.dwCurseType == dwCurseType)
            return 1;
    return 0;
}

// The fields are copied one by one because the item instances must stay out of it. A field added
// to the record is not copied until it gets a line here.
Result CDataBase_CreatureData::CreateCopyFrom(const CDataBase_CreatureData& k)
{
    std::wmemcpy(szName, k.szName, NameLength);
    iHead = k.iHead;
    iHair = k.iHair;
    kHeadColor = k.kHeadColor;
    kHairColor = k.kHairColor;
    iLevel = k.iLevel;
    iExperience = k.iExperience;
    iExperienceWhenKilled = k.iExperienceWhenKilled;
    iStrength = k.iStrength;
    iDexterity = k.iDexterity;
    iVitality = k.iVitality;
    iIntelligence = k.iIntelligence;
    iCharisma = k.iCharisma;
    iAbilityPoints = k.iAbilityPoints;
    iFamily = k.iFamily;
    iSize = k.iSize;
    fScale = k.fScale;
    fMovementSpeed = k.fMovementSpeed;
    fAttackSpeed = k.fAttackSpeed;
    iHealth = k.iHealth;
    iHealthMax = k.iHealthMax;
    iMana = k.iMana;
    iManaMax = k.iManaMax;
    iAttack = k.iAttack;
    iArmor = k.iArmor;
    iDefense = k.iDefense;
    iMinDamage = k.iMinDamage;
    iMaxDamage = k.iMaxDamage;
    iGold = k.iGold;
    fHealthUpdateTime = k.fHealthUpdateTime;
    fManaUpdateTime = k.fManaUpdateTime;
    bWeaponsSheathed = k.bWeaponsSheathed;
    fAdditionalAwareness = k.fAdditionalAwareness;
    fTauntTime = k.fTauntTime;
    wSkillPoints = k.wSkillPoints;
    // The target now points to the source's entity and world, so a later AddHealth on the copy
    // reports for the source's entity.
    lpEntity = k.lpEntity;
    lpWorld = k.lpWorld;
    cRace = k.cRace;
    cGender = k.cGender;
    cMorale = k.cMorale;
    return Res_Ok;
}

// ---------------------------------------------------------------------------
// Save
// ---------------------------------------------------------------------------
void CDataBase_CreatureData::SaveItems(CFile_Saver* lpSaver)
{
    // The slot number is written with each item, so gaps survive: items in slots 0 and 75 come
    // back in slots 0 and 75, the latter being slot 5 of page 1. Empty slots need no line, as Load
    // starts from empty ones.
    for (int i = 0; i < NumItems; ++i)
        if (IsOccupied(kItems[i]))
        {
            // The item's block must come directly after this line, because LoadItem hands the
            // parser to the item as soon as it has read the slot.
            lpSaver->Write(0, L"additem: %d", i);
            kItems[i].Save(lpSaver);
        }
    for (int i = 0; i < NumActiveItems; ++i)
        if (IsOccupied(kActiveItems[i]))
        {
            lpSaver->Write(0, L"addactiveitem: %d", i);
            kActiveItems[i].Save(lpSaver);
        }
}

Result CDataBase_CreatureData::Save(CFile_Saver* lpSaver)
{
    // Nothing is written unless the block opens, and the matching EndBlock is reached only on that
    // path.
    if (!lpSaver || lpSaver->StartBlock() != Res_Ok)
        return Res_Error;
    lpSaver->Write(0, L"setname: %s", szName);
    lpSaver->Write(0, L"setlevel: %d", iLevel);
    lpSaver->Write(0, L"setexperience: %d", iExperience);
    lpSaver->Write(0, L"setexperiencewhenkilled: %d", iExperienceWhenKilled);
    // The test also guards the table access: 0xFF, meaning none, would read past the end of the
    // names.
    if (cRace < Kyr_NumRaces)
        lpSaver->Write(0, L"setrace: %s", Kyr_RaceNames[cRace]);
    if (cGender < Kyr_NumGenders)
        lpSaver->Write(0, L"setgender: %s", Kyr_GenderNames[cGender]);
    // Without a head the colour is dropped as well, so it loads as white.
    if (iHead != -1)
    {
        lpSaver->Write(0, L"sethead: %d", iHead);
        lpSaver->Write(0, L"setheadcolor: %f %f %f", static_cast<double>(kHeadColor.r),
                       static_cast<double>(kHeadColor.g), static_cast<double>(kHeadColor.b));
    }
    if (iHair != -1)
    {
        lpSaver->Write(0, L"sethair: %d", iHair);
        lpSaver->Write(0, L"sethaircolor: %f %f %f", static_cast<double>(kHairColor.r),
                       static_cast<double>(kHairColor.g), static_cast<double>(kHairColor.b));
    }
    lpSaver->Write(0, L"settype: %d", iFamily);
    lpSaver->Write(0, L"setsize: %d", iSize);
    lpSaver->Write(0, L"setscale: %f", static_cast<double>(fScale));
    lpSaver->Write(0, L"setstrength: %d", iStrength);
    lpSaver->Write(0, L"setdexterity: %d", iDexterity);
    lpSaver->Write(0, L"setvitality: %d", iVitality);
    lpSaver->Write(0, L"setintelligence: %d", iIntelligence);
    lpSaver->Write(0, L"setcharisma: %d", iCharisma);
    lpSaver->Write(0, L"setabilitypoints: %d", iAbilityPoints);
    // Current value and maximum share one line, in the order in which ScanPair reads them back.
    lpSaver->Write(0, L"sethealth: %d %d", iHealth, iHealthMax);
    lpSaver->Write(0, L"setmana: %d %d", iMana, iManaMax);
    lpSaver->Write(0, L"sethealthupdatetime: %f", static_cast<double>(fHealthUpdateTime));
    lpSaver->Write(0, L"setmanaupdatetime: %f", static_cast<double>(fManaUpdateTime));
    // Loading finds each skill by its key, so this order matters only for the written text. The
    // order table must name each skill once: if Kyr_NumSkills grew without a new entry, the
    // missing one would be 0, and skill 0 would be written twice in place of the new skill.
    for (int iSkill : kSkillSaveOrder)
        lpSaver->Write(0, L"%s %d", Kyr_SkillKeys[iSkill], static_cast<int>(cSkills[iSkill]));
    lpSaver->Write(0, L"skillpoints: %d", static_cast<int>(wSkillPoints));
    for (int i = 0; i < NumResistances; ++i)
        lpSaver->Write(0, L"%s %d", kResistanceKeys[i], iResistances[i]);
    lpSaver->Write(0, L"additionalawareness: %f", static_cast<double>(fAdditionalAwareness));
    // Written for all pages, zeros included; one such line is enough to keep Load from applying
    // its fallback count.
    for (int i = 0; i < NumItemPages; ++i)
        lpSaver->Write(0, L"activeitemslots: %d %d", i, iActiveItemSlots[i]);
    SaveItems(lpSaver);
    lpSaver->Write(0, L"setgold: %d", iGold);
    // An entry with either half at -1 is treated as empty and skipped. The second value is written
    // before the first, and Load depends on that order.
    for (int i = 0; i < NumShortcuts; ++i)
        if (kShortcuts[i].dwFirst != 0xFFFFFFFF && kShortcuts[i].dwSecond != 0xFFFFFFFF)
            lpSaver->Write(0, L"shortcut: %d %d %d", i, static_cast<int>(kShortcuts[i].dwSecond),
                           static_cast<int>(kShortcuts[i].dwFirst));
    lpSaver->EndBlock();
    return Res_Ok;
}

// ---------------------------------------------------------------------------
// Load
// ---------------------------------------------------------------------------
namespace
{
typedef CDataBase_CreatureData Record;

// The plain number keys.
struct SNumber
{
    const wchar_t* lpKey;
    int Record::*lpMember;
    // Decides the path in LoadNumber: signed values are scanned straight into the member, unsigned
    // ones go through a temporary and a cast.
    bool bUnsigned; // scanned "%u", else "%d"
};
// The position in this table is the index kept in the key map. A new int field needs a row here
// and a line in Save, but no new branch in the loader.
const SNumber kNumbers[] = {
    {L"setlevel:", &Record::iLevel, true},
    {L"setexperience:", &Record::iExperience, true},
    {L"setexperiencewhenkilled:", &Record::iExperienceWhenKilled, true},
    {L"sethead:", &Record::iHead, true},
    {L"sethair:", &Record::iHair, true},
    {L"settype:", &Record::iFamily, true},
    {L"setsize:", &Record::iSize, true},
    {L"setgold:", &Record::iGold, true},
    {L"setstrength:", &Record::iStrength, false},
    {L"setdexterity:", &Record::iDexterity, false},
    {L"setvitality:", &Record::iVitality, false},
    {L"setintelligence:", &Record::iIntelligence, false},
    {L"setcharisma:", &Record::iCharisma, false},
    {L"setabilitypoints:", &Record::iAbilityPoints, false},
};

struct SFloat
{
    const wchar_t* lpKey;
    float Record::*lpMember;
};
const SFloat kFloats[] = {
    {L"setscale:", &Record::fScale},
    {L"sethealthupdatetime:", &Record::fHealthUpdateTime},
    {L"setmanaupdatetime:", &Record::fManaUpdateTime},
    {L"additionalawareness:", &Record::fAdditionalAwareness},
};

// What the key of a line sets; the index is that of its table.
enum EKeyKind
{
    // The first five kinds belong to LoadNumber, the seven from Key_Name to Key_Gender to
    // LoadAppearance, and the last four to Load itself. A kind added without a branch in one of
    // them is found but silently ignored.
    Key_Number,
    Key_Resistance,
    Key_Skill,
    Key_Float,
    Key_SkillPoints,
    Key_Name,
    Key_HeadColor,
    Key_HairColor,
    Key_Health,
    Key_Mana,
    Key_Race,
    Key_Gender,
    Key_PageSlots,
    Key_Item,
    Key_ActiveItem,
    Key_Shortcut,
};

struct SKey
{
    EKeyKind eKind;
    // Which table this indexes depends on the kind; the kinds that have no table carry 0.
    int iIndex;
};

// The keys are views, not copies, so the strings behind them must live as long as the map; the
// literals and static tables used here do.
typedef std::unordered_map<std::wstring_view, SKey> KeyMap;

// Every key of the block, found by the line's first word in one look-up
// (a record has over a hundred lines and these keys number about seventy).
const KeyMap& Keys()
{
    // Built on the first call and constant afterwards; the language guarantees that concurrent
    // first calls still build it once.
    static const KeyMap kMap = [] {
        KeyMap k;
        for (int i = 0; i < static_cast<int>(sizeof(kNumbers) / sizeof(kNumbers[0])); ++i)
            k.emplace(kNumbers[i].lpKey, SKey{Key_Number, i});
        for (int i = 0; i < Record::NumResistances; ++i)
            k.emplace(kResistanceKeys[i], SKey{Key_Resistance, i});
        for (int i = 0; i < Kyr_NumSkills; ++i)
            k.emplace(Kyr_SkillKeys[i], SKey{Key_Skill, i});
        for (int i = 0; i < static_cast<int>(sizeof(kFloats) / sizeof(kFloats[0])); ++i)
            k.emplace(kFloats[i].lpKey, SKey{Key_Float, i});
        const std::pair<const wchar_t*, EKeyKind> kOthers[] = {
            {L"skillpoints:", Key_SkillPoints},   {L"setname:", Key_Name},     {L"setheadcolor:", Key_HeadColor},
            {L"sethaircolor:", Key_HairColor},    {L"sethealth:", Key_Health}, {L"setmana:", Key_Mana},
            {L"setrace:", Key_Race},              {L"setgender:", Key_Gender}, {L"activeitemslots:", Key_PageSlots},
            {L"additem:", Key_Item},              {L"addactiveitem:", Key_ActiveItem},
            {L"shortcut:", Key_Shortcut},
        };
        for (const auto& o : kOthers)
            k.emplace(o.first, SKey{o.second, 0}); // the first entry of a word stays
        return k;
    }();
    return kMap;
}

// The key a line begins with (its whole first word, as RecognizeWord
// matches it), or null; lpRest then points after the key and its blanks.
const SKey* FindKey(const wchar_t* lpLine, const wchar_t*& lpRest)
{
    size_t n = 0;
    // The word ends only at a blank, a tab, a newline or the end of the text. "setgold: 25" gives
    // "setgold:" and is found, while "setgold:25" is taken as one word and matches nothing.
    while (lpLine[n] && lpLine[n] != L' ' && lpLine[n] != L'\t' && lpLine[n] != L'\n')
        ++n;
    // An empty line, or one that begins with a blank, has no first word and so no key.
    if (!n)
        return nullptr;
    const KeyMap& kKeys = Keys();
    const KeyMap::const_iterator it = kKeys.find(std::wstring_view(lpLine, n));
    if (it == kKeys.end())
        return nullptr;
    // The key's own text is passed, not the view of the line: it was made from a terminated
    // string, whereas the word in the line runs on into its value.
    lpRest = kyrdb::Rest(lpLine, it->first.data());
    return &it->second;
}

// A number key; false for another kind.
bool LoadNumber(Record& r, const SKey& k, const wchar_t* lpRest)
{
    // Returning true means that the key belongs here, not that its value scanned; a value that
    // does not scan leaves the member as it was.
    unsigned long dwValue = 0;
    switch (k.eKind)
    {
        case Key_Number:
        {
            // The member pointer from the table picks the field of this record, so one branch
            // serves all plain numbers.
            const SNumber& n = kNumbers[k.iIndex];
            if (!n.bUnsigned)
                kyrdb::ScanInt(lpRest, r.*n.lpMember);
            else if (kyrdb::ScanUnsigned(lpRest, dwValue))
                r.*n.lpMember = static_cast<int>(dwValue);
            return true;
        }
        case Key_Resistance:
            if (kyrdb::ScanUnsigned(lpRest, dwValue))
                r.iResistances[k.iIndex] = static_cast<int>(dwValue);
            return true;
        case Key_Skill:
            // Only the low byte is kept, so a stored 300 becomes 44 rather than 255.
            if (kyrdb::ScanUnsigned(lpRest, dwValue))
                r.cSkills[k.iIndex] = static_cast<unsigned char>(dwValue & 0xFF);
            return true;
        case Key_Float: kyrdb::ScanFloat(lpRest, r.*kFloats[k.iIndex].lpMember); return true;
        case Key_SkillPoints:
            // Cut to 16 bits in the same way: 70000 becomes 4464.
            if (kyrdb::ScanUnsigned(lpRest, dwValue))
                r.wSkillPoints = static_cast<unsigned short>(dwValue & 0xFFFF);
            return true;
        default: return false;
    }
}

// Name, race, gender, colours, health and mana; false for another kind.
bool LoadAppearance(Record& r, const SKey& k, const wchar_t* lpRest)
{
    switch (k.eKind)
    {
        case Key_Name: kyrdb::CopyText(r.szName, Record::NameLength, lpRest); return true;
        case Key_HeadColor: ScanColor(lpRest, r.kHeadColor); return true;
        case Key_HairColor: ScanColor(lpRest, r.kHairColor); return true;
        case Key_Health: ScanPair(lpRest, r.iHealth, r.iHealthMax); return true;
        case Key_Mana: ScanPair(lpRest, r.iMana, r.iManaMax); return true;
        case Key_Race:
        {
            // An unknown word gives -1 and keeps the 0xFF set by Reset, so the record stays
            // without a race.
            const int i = FindWord(Kyr_RaceNames, Kyr_NumRaces, lpRest);
            if (i >= 0)
                r.cRace = static_cast<unsigned char>(i);
            return true;
        }
        case Key_Gender:
        {
            const int i = FindWord(Kyr_GenderNames, Kyr_NumGenders, lpRest);
            if (i >= 0)
                r.cGender = static_cast<unsigned char>(i);
            return true;
        }
        default: return false;
    }
}
} // namespace

// The item block after an "additem:" or "addactiveitem:" line. A block
// whose slot is out of range (or does not scan) is read into a scratch
// instance and dropped: left unread, its "}" would end this record and the
// rest of the record would be lost.
void CDataBase_CreatureData::LoadItem(CFile_Parser* lpParser, CFile_IOCallback* lpCallback, const wchar_t* lpRest,
                                      CDataBase_ItemInstance* lpSlots, unsigned long dwSlots)
{
    // Starts out of range, so a slot that does not scan takes the same path as one that is too
    // large.
    unsigned long dwSlot = 0xFFFFFFFF;
    kyrdb::ScanUnsigned(lpRest, dwSlot);
    if (dwSlot < dwSlots)
    {
        lpSlots[dwSlot].Load(lpParser, lpCallback);
        return;
    }
    // The scratch instance exists only to move the parser past the block; its contents go when the
    // function returns.
    CDataBase_ItemInstance kDropped;
    kDropped.Load(lpParser, lpCallback);
}

Result CDataBase_CreatureData::Load(CFile_Parser* lpParser, CFile_IOCallback* lpCallback)
{
    // Must come before the first line is read, since the block names only what was saved and the
    // rest has to be at its defaults.
    Reset();
    // Remembers whether the block had any page count line; the answer is needed after the walk.
    bool bPageCounts = false;
    kyrdb::ForEachBlockLine(lpParser, [&](const wchar_t* szLine) {
        const wchar_t* lpRest = nullptr;
        const SKey* lpKey = FindKey(szLine, lpRest);
        // The order of the tests matters: lpRest is set only when a key was found, and each loader
        // returns true once it has handled its kind, which ends the work on this line.
        if (!lpKey || LoadNumber(*this, *lpKey, lpRest) || LoadAppearance(*this, *lpKey, lpRest))
            return;
        if (lpKey->eKind == Key_PageSlots)
        {
            // Set before the numbers are checked, so even a line that does not scan turns off the
            // fallback below; page 0 then keeps the 14 slots from Reset.
            bPageCounts = true;
            unsigned int kPage[2] = {0, 0}; // page, count
            if (kyrdb::ScanUnsigneds(lpRest, kPage, 2) == 2 && kPage[0] < NumItemPages)
            {
                // A page has 70 slots: a larger count would let the
                // inventory index past the page (and past the last slot).
                const int iCount = static_cast<int>(kPage[1]);
                // The count was scanned as unsigned, so 4294967295 turns into -1 here and ends as
                // 0, while 100 is cut to 70.
                iActiveItemSlots[kPage[0]] = iCount < 0 ? 0 : (iCount > NumPageSlots ? NumPageSlots : iCount);
            }
        }
        else if (lpKey->eKind == Key_Item)
            LoadItem(lpParser, lpCallback, lpRest, kItems, NumItems);
        else if (lpKey->eKind == Key_ActiveItem)
            LoadItem(lpParser, lpCallback, lpRest, kActiveItems, NumActiveItems);
        else if (lpKey->eKind == Key_Shortcut)
        {
            unsigned int kShortcut[3] = {0, 0, 0}; // index, second, first
            // All three numbers are needed and the index must be below 50; otherwise the entry
            // stays empty. The constructor takes the first value first, hence the swapped
            // positions.
            if (kyrdb::ScanUnsigneds(lpRest, kShortcut, 3) == 3 && kShortcut[0] < NumShortcuts)
                kShortcuts[kShortcut[0]] = SDataBase_Shortcut(kShortcut[2], kShortcut[1]);
        }
    });
    // A block without any page count gets 42 usable slots on page 0 instead of the 14 of a fresh
    // record, so carried items loaded into slots 14 to 41 lie within the usable range.
    if (!bPageCounts)
    {
        iActiveItemSlots[0] = LoadedPageSlots;
        for (int i = 1; i < NumItemPages; ++i)
            iActiveItemSlots[i] = 0;
    }
    return Res_Ok;
}
