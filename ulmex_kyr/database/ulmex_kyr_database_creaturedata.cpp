#include "ulmex_kyr_database_creaturedata.h"

#include "ulmex_kyr_database_lines.h"

#include "core_file_saver.h"

#include <cwchar>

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

void ScanColor(const wchar_t* lpRest, CMath_Color& kColor)
{
    float r = 0, g = 0, b = 0;
    const int n = swscanf(lpRest, L"%f %f %f", &r, &g, &b);
    if (n >= 1)
        kColor.r = r;
    if (n >= 2)
        kColor.g = g;
    if (n >= 3)
        kColor.b = b;
}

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
    for (int i = 0; i < iCount; ++i)
        if (RecognizeWord(lpWords[i], lpRest))
            return i;
    return -1;
}

int ClampToMaximum(long long qwValue, int iMaximum)
{
    if (qwValue > iMaximum)
        qwValue = iMaximum;
    return qwValue < 0 ? 0 : static_cast<int>(qwValue);
}
} // namespace

// The item instances are empty from their own construction.
CDataBase_CreatureData::CDataBase_CreatureData() : lpEntity(nullptr), lpWorld(nullptr) { ResetValues(); }

CDataBase_CreatureData::~CDataBase_CreatureData() {}

Result CDataBase_CreatureData::Reset()
{
    ResetValues();
    for (CDataBase_ItemInstance& k : kActiveItems)
        k.Reset();
    for (CDataBase_ItemInstance& k : kItems)
        k.Reset();
    return Res_Ok;
}

void CDataBase_CreatureData::ResetValues()
{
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
    iActiveItemSlots[0] = FreshPageSlots;
    for (SDataBase_Shortcut& k : kShortcuts)
        k = SDataBase_Shortcut();
    fHealthUpdateTime = fManaUpdateTime = 5.0f;
    bWeaponsSheathed = 1;
    fAdditionalAwareness = 0.0f;
    fTauntTime = 0.0f;
    bAttachmentsChanged = 0;
    wSkillPoints = 0;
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
    iManaMax = iValue <= 0 ? 1 : iValue;
    return Res_Ok;
}

Result CDataBase_CreatureData::AddHealth(int iDelta)
{
    const int iOld = iHealth;
    // In 64 bits: a large delta must not wrap around.
    iHealth = ClampToMaximum(static_cast<long long>(iOld) + iDelta, iHealthMax);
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
    if (dwKind >= Kyr_NumCooldowns)
        return Res_Error;
    fCooldowns[dwKind] = fCooldownLengths[dwKind] = fSeconds;
    return Res_Ok;
}

int CDataBase_CreatureData::IsCursed(unsigned long dwCurseType) const
{
    for (const CDataBase_ItemInstance& k : kActiveItems)
        if ((k.dwFlags & CDataBase_ItemInstance::Flag_ItemCursed) && k.dwCurseType == dwCurseType)
            return 1;
    return 0;
}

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
    for (int i = 0; i < NumItems; ++i)
        if (IsOccupied(kItems[i]))
        {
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
    if (!lpSaver || lpSaver->StartBlock() != Res_Ok)
        return Res_Error;
    lpSaver->Write(0, L"setname: %s", szName);
    lpSaver->Write(0, L"setlevel: %d", iLevel);
    lpSaver->Write(0, L"setexperience: %d", iExperience);
    lpSaver->Write(0, L"setexperiencewhenkilled: %d", iExperienceWhenKilled);
    if (cRace < Kyr_NumRaces)
        lpSaver->Write(0, L"setrace: %s", Kyr_RaceNames[cRace]);
    if (cGender < Kyr_NumGenders)
        lpSaver->Write(0, L"setgender: %s", Kyr_GenderNames[cGender]);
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
    lpSaver->Write(0, L"sethealth: %d %d", iHealth, iHealthMax);
    lpSaver->Write(0, L"setmana: %d %d", iMana, iManaMax);
    lpSaver->Write(0, L"sethealthupdatetime: %f", static_cast<double>(fHealthUpdateTime));
    lpSaver->Write(0, L"setmanaupdatetime: %f", static_cast<double>(fManaUpdateTime));
    for (int iSkill : kSkillSaveOrder)
        lpSaver->Write(0, L"%s %d", Kyr_SkillKeys[iSkill], static_cast<int>(cSkills[iSkill]));
    lpSaver->Write(0, L"skillpoints: %d", static_cast<int>(wSkillPoints));
    for (int i = 0; i < NumResistances; ++i)
        lpSaver->Write(0, L"%s %d", kResistanceKeys[i], iResistances[i]);
    lpSaver->Write(0, L"additionalawareness: %f", static_cast<double>(fAdditionalAwareness));
    for (int i = 0; i < NumItemPages; ++i)
        lpSaver->Write(0, L"activeitemslots: %d %d", i, iActiveItemSlots[i]);
    SaveItems(lpSaver);
    lpSaver->Write(0, L"setgold: %d", iGold);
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
// The plain number keys; true when the line was one of them.
bool CDataBase_CreatureData::LoadNumbers(const wchar_t* lpLine)
{
    struct SNumber
    {
        const wchar_t* lpKey;
        int* lpMember;
        bool bUnsigned; // scanned "%u", else "%d"
    } const kNumbers[] = {
        {L"setlevel:", &iLevel, true},
        {L"setexperience:", &iExperience, true},
        {L"setexperiencewhenkilled:", &iExperienceWhenKilled, true},
        {L"sethead:", &iHead, true},
        {L"sethair:", &iHair, true},
        {L"settype:", &iFamily, true},
        {L"setsize:", &iSize, true},
        {L"setgold:", &iGold, true},
        {L"setstrength:", &iStrength, false},
        {L"setdexterity:", &iDexterity, false},
        {L"setvitality:", &iVitality, false},
        {L"setintelligence:", &iIntelligence, false},
        {L"setcharisma:", &iCharisma, false},
        {L"setabilitypoints:", &iAbilityPoints, false},
    };
    const wchar_t* lpRest = nullptr;
    unsigned long dwValue = 0;
    for (const SNumber& k : kNumbers)
        if (kyrdb::Key(lpLine, k.lpKey, lpRest))
        {
            if (!k.bUnsigned)
                kyrdb::ScanInt(lpRest, *k.lpMember);
            else if (kyrdb::ScanUnsigned(lpRest, dwValue))
                *k.lpMember = static_cast<int>(dwValue);
            return true;
        }
    for (int i = 0; i < NumResistances; ++i)
        if (kyrdb::Key(lpLine, kResistanceKeys[i], lpRest))
        {
            if (kyrdb::ScanUnsigned(lpRest, dwValue))
                iResistances[i] = static_cast<int>(dwValue);
            return true;
        }
    for (int i = 0; i < Kyr_NumSkills; ++i)
        if (kyrdb::Key(lpLine, Kyr_SkillKeys[i], lpRest))
        {
            if (kyrdb::ScanUnsigned(lpRest, dwValue))
                cSkills[i] = static_cast<unsigned char>(dwValue & 0xFF);
            return true;
        }
    struct SFloat
    {
        const wchar_t* lpKey;
        float* lpMember;
    } const kFloats[] = {
        {L"setscale:", &fScale},
        {L"sethealthupdatetime:", &fHealthUpdateTime},
        {L"setmanaupdatetime:", &fManaUpdateTime},
        {L"additionalawareness:", &fAdditionalAwareness},
    };
    for (const SFloat& k : kFloats)
        if (kyrdb::Key(lpLine, k.lpKey, lpRest))
        {
            kyrdb::ScanFloat(lpRest, *k.lpMember);
            return true;
        }
    if (kyrdb::Key(lpLine, L"skillpoints:", lpRest))
    {
        if (kyrdb::ScanUnsigned(lpRest, dwValue))
            wSkillPoints = static_cast<unsigned short>(dwValue & 0xFFFF);
        return true;
    }
    return false;
}

// Name, race, gender, colours, health and mana; true when the line was one.
bool CDataBase_CreatureData::LoadAppearance(const wchar_t* lpLine)
{
    const wchar_t* lpRest = nullptr;
    if (kyrdb::Key(lpLine, L"setname:", lpRest))
        kyrdb::CopyText(szName, NameLength, lpRest);
    else if (kyrdb::Key(lpLine, L"setheadcolor:", lpRest))
        ScanColor(lpRest, kHeadColor);
    else if (kyrdb::Key(lpLine, L"sethaircolor:", lpRest))
        ScanColor(lpRest, kHairColor);
    else if (kyrdb::Key(lpLine, L"sethealth:", lpRest))
        ScanPair(lpRest, iHealth, iHealthMax);
    else if (kyrdb::Key(lpLine, L"setmana:", lpRest))
        ScanPair(lpRest, iMana, iManaMax);
    else if (kyrdb::Key(lpLine, L"setrace:", lpRest))
    {
        const int i = FindWord(Kyr_RaceNames, Kyr_NumRaces, lpRest);
        if (i >= 0)
            cRace = static_cast<unsigned char>(i);
    }
    else if (kyrdb::Key(lpLine, L"setgender:", lpRest))
    {
        const int i = FindWord(Kyr_GenderNames, Kyr_NumGenders, lpRest);
        if (i >= 0)
            cGender = static_cast<unsigned char>(i);
    }
    else
        return false;
    return true;
}

// The item block after an "additem:" or "addactiveitem:" line. A block
// whose slot is out of range (or does not scan) is read into a scratch
// instance and dropped: left unread, its "}" would end this record and the
// rest of the record would be lost.
void CDataBase_CreatureData::LoadItem(CFile_Parser* lpParser, CFile_IOCallback* lpCallback, const wchar_t* lpRest,
                                      CDataBase_ItemInstance* lpSlots, unsigned long dwSlots)
{
    unsigned long dwSlot = 0xFFFFFFFF;
    kyrdb::ScanUnsigned(lpRest, dwSlot);
    if (dwSlot < dwSlots)
    {
        lpSlots[dwSlot].Load(lpParser, lpCallback);
        return;
    }
    CDataBase_ItemInstance kDropped;
    kDropped.Load(lpParser, lpCallback);
}

Result CDataBase_CreatureData::Load(CFile_Parser* lpParser, CFile_IOCallback* lpCallback)
{
    Reset();
    bool bPageCounts = false;
    kyrdb::ForEachBlockLine(lpParser, [&](const wchar_t* szLine) {
        const wchar_t* lpRest = nullptr;
        if (LoadNumbers(szLine) || LoadAppearance(szLine))
            return;
        if (kyrdb::Key(szLine, L"activeitemslots:", lpRest))
        {
            bPageCounts = true;
            unsigned int dwPage = 0, dwCount = 0;
            if (swscanf(lpRest, L"%u %u", &dwPage, &dwCount) == 2 && dwPage < NumItemPages)
            {
                // A page has 70 slots: a larger count would let the
                // inventory index past the page (and past the last slot).
                const int iCount = static_cast<int>(dwCount);
                iActiveItemSlots[dwPage] = iCount < 0 ? 0 : (iCount > NumPageSlots ? NumPageSlots : iCount);
            }
        }
        else if (kyrdb::Key(szLine, L"additem:", lpRest))
            LoadItem(lpParser, lpCallback, lpRest, kItems, NumItems);
        else if (kyrdb::Key(szLine, L"addactiveitem:", lpRest))
            LoadItem(lpParser, lpCallback, lpRest, kActiveItems, NumActiveItems);
        else if (kyrdb::Key(szLine, L"shortcut:", lpRest))
        {
            unsigned int dwIndex = 0, dwSecond = 0, dwFirst = 0;
            if (swscanf(lpRest, L"%u %u %u", &dwIndex, &dwSecond, &dwFirst) == 3 && dwIndex < NumShortcuts)
                kShortcuts[dwIndex] = SDataBase_Shortcut(dwFirst, dwSecond);
        }
    });
    if (!bPageCounts)
    {
        iActiveItemSlots[0] = LoadedPageSlots;
        for (int i = 1; i < NumItemPages; ++i)
            iActiveItemSlots[i] = 0;
    }
    return Res_Ok;
}
