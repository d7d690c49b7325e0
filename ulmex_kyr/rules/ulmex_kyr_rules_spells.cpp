// Spells made from runes: the effect a spell item gives at a level, its
// faith and cooldown, spell levels by use, and the value ranges the spell
// screens show.
#include "ulmex_kyr_rules.h"

#include "ulmex_kyr_database_effect.h"
#include "ulmex_kyr_database_iteminstance.h"
#include "ulmex_kyr_database_names.h"
#include "ulmex_kyr_database_worldlink.h"

#include <cmath>
#include <cstdlib>
#include <cwchar>

namespace
{
// Turns the runes linked to a spell item into a timed effect. CreateSpellEffectFromItem collects
// the runes, works out faith and cooldown, lets the rune function for the spell's area describe
// each sub-effect, and writes these into consecutive slots before setting time, group and radius.
// GetSpellRanges has its own copy of the rune formulas for display, so a change to one side must
// be made on the other too. The spell level functions work separately, from a table of cast
// counts.
typedef CDataBase_ItemInstance::CSpellData CSpellData;

// Casts needed, indexed by level: entries 0 and 1 are both 0, so level 1 is free and level 2
// starts at 10. The values must not decrease, as GetSpellLevel stops at the first one above the
// count, and NumSpellLevels may not exceed the last index, 19.
const unsigned long g_kLevelThresholds[20] = {0,      0,      10,     20,      50,      100,    200,
                                              500,    1000,   2000,   5000,    10000,   20000,  50000,
                                              100000, 200000, 500000, 1000000, 2000000, 5000000};

// The sub-effect a rune writes: type (-1 none), value, second and extra
// value (bSecond/bExtra: whether they are written).
struct SRuneEffect
{
    unsigned long dwType;
    int iValue;
    int iSecond;
    int iExtra;
    bool bSecond;
    bool bExtra;
};

// Marks both a rune that writes no sub-effect and an empty slot in the effect.
const unsigned long NoType = CDataBase_Effect::NoSubEffect;

// The ability a rune 9-13 modifies.
unsigned long AbilityOfRune(unsigned long dwRune)
{
    // Intelligence comes before charisma here. Only runes 9-13 may be passed, since the index is
    // not checked.
    static const unsigned long s_kTypes[5] = {Sub_Strength, Sub_Dexterity, Sub_Vitality, Sub_Intelligence,
                                              Sub_Charisma};
    return s_kTypes[dwRune - 9];
}

// Runes for the caster himself, all with positive values. Ability runes give L / 3 + 1, so 3 at
// level 7, and runes 18-25 use their own number as the sub-effect type. Runes not listed, 8 among
// them, keep NoType.
SRuneEffect CasterRune(unsigned long dwRune, unsigned long L)
{
    const int iL = static_cast<int>(L);
    SRuneEffect k = {NoType, 0, 0, 0, false, false};
    if (dwRune <= 6)
        k = {Sub_ResistCold + dwRune, 5 * iL, 0, 0, false, false};
    else if (dwRune == 7)
        k = {Sub_MovementSpeed, 5 * iL, 0, 0, false, false};
    else if (dwRune >= 9 && dwRune <= 13)
        k = {AbilityOfRune(dwRune), static_cast<int>(L / 3 + 1), 0, 0, false, false};
    else if (dwRune == 14 || dwRune == 16)
        k = {dwRune == 14 ? Sub_Attack : Sub_Defense, 10 * iL, 0, 0, false, false};
    else if (dwRune == 15 || dwRune == 17)
        k = {dwRune == 15 ? Sub_Armor : Sub_Damage, iL, 0, 0, false, false};
    else if (dwRune >= 18 && dwRune <= 25)
        k = {dwRune, 2 * iL, 0, 0, false, false};
    else if (dwRune == 26)
        k = {Sub_RegenerateHealth, 1, 0, 0, false, false};
    return k;
}

// Runes 7, 9-17 and 26, which act alike on a target and on an area.
SRuneEffect HostileRune(unsigned long dwRune, unsigned long L)
{
    const int iL = static_cast<int>(L);
    // One more point lost per three levels: -3 at level 7. Most second values are the first plus
    // 1; rune 26 uses the same value twice and so takes exactly one point.
    const int b = -1 - iL / 3;
    SRuneEffect k = {NoType, 0, 0, 0, false, false};
    if (dwRune == 7)
        k = {Sub_Stunned, -5 * iL, -5 * iL + 1, 0, true, false};
    else if (dwRune >= 9 && dwRune <= 13)
        k = {AbilityOfRune(dwRune), b, b + 1, 0, true, false};
    else if (dwRune == 14 || dwRune == 16)
        k = {dwRune == 14 ? Sub_Attack : Sub_Defense, -10 * iL, -10 * iL + 1, 0, true, false};
    else if (dwRune == 15 || dwRune == 17)
        k = {dwRune == 15 ? Sub_Armor : Sub_Damage, -iL, -iL + 1, 0, true, false};
    else if (dwRune == 26)
        k = {Sub_RegenerateHealth, -1, -1, 0, true, false};
    return k;
}

// Runes on a single creature, with x from DrawX. Runes 0-6 deal x at once as damage types 1-7;
// runes 18-25 take 3x over time as types 8-15, which hurt only one family. With x = 12, rune 0
// deals 12 and rune 18 takes 36.
SRuneEffect TargetRune(unsigned long dwRune, unsigned long L, int x)
{
    const int iRune = static_cast<int>(dwRune);
    if (dwRune <= 6)
        return {Sub_EffectDamage, x, x, iRune + 1, true, true};
    if (dwRune >= 18 && dwRune <= 25)
        return {Sub_RegenerateHealth, -3 * x, -3 * x, iRune - 10, true, true};
    return HostileRune(dwRune, L);
}

SRuneEffect AreaRune(unsigned long dwRune, unsigned long L)
{
    const int iRune = static_cast<int>(dwRune);
    // Grows every seven levels: at level 14 it is -3, and -9 for runes 18-25. On an area even
    // runes 0-6 work over time, not as direct damage.
    const int a = -1 - static_cast<int>(L) / 7;
    if (dwRune <= 6)
        return {Sub_RegenerateHealth, a, a, iRune + 1, true, true};
    if (dwRune >= 18 && dwRune <= 25)
        return {Sub_RegenerateHealth, 3 * a, 3 * a, iRune - 10, true, true};
    return HostileRune(dwRune, L);
}

// Writes the rune's sub-effect into the next free slot; false when it
// gives none (or no slot is free).
bool WriteRune(CDataBase_Effect& kEffect, unsigned long& dwNext, const SRuneEffect& k)
{
    // dwNext moves on only when something is written, so runes without a sub-effect leave no gaps.
    if (k.dwType == NoType || dwNext >= CDataBase_Effect::NumSubEffects)
        return false;
    CDataBase_Effect::SSubEffect& kSub = kEffect.kSubEffects[dwNext++];
    kSub.dwType = k.dwType;
    kSub.iParameter = k.iValue;
    if (k.bSecond)
        kSub.iCurrentParameter = k.iSecond;
    if (k.bExtra)
        kSub.iParameterEx = k.iExtra;
    return true;
}

void PrepareEffect(CDataBase_Effect& kEffect, const CSpellData& kSpell)
{
    // Destroy comes first, as it would otherwise act on the fields filled in below. The cleared
    // slots matter because WriteRune leaves out second and extra values that a rune does not use.
    kEffect.Destroy();
    for (CDataBase_Effect::SSubEffect& k : kEffect.kSubEffects)
        k = {NoType, 0, 0, 0};
    kEffect.dwFlags = 0;
    std::wcsncpy(kEffect.szName, kSpell.szName, 127);
    // wcsncpy adds no terminator when the name has 127 characters or more.
    kEffect.szName[127] = 0;
    kEffect.iIcon = kSpell.wIcon;
    kEffect.fTime = kEffect.fFullTime = 0.0f;
}

void SetTime(CDataBase_Effect& kEffect, float fTime, unsigned long dwAIGroup, float fRadius)
{
    kEffect.fTime = kEffect.fFullTime = fTime;
    kEffect.dwAIGroup = dwAIGroup;
    kEffect.fRadius = fRadius;
}

// The runes of a spell: its effect links to runestones.
unsigned long CollectRunes(const CSpellData& kSpell, unsigned long* lpRunes)
{
    // lpRunes needs room for all NumEffectLinks entries. Order and duplicates are kept, so a rune
    // linked twice costs and works twice.
    unsigned long n = 0;
    for (const CSpellData::SItemLink& k : kSpell.kEffectLinks)
        if (k.dwCategory == CDataBase_Rules::RuneCategory && k.dwVariation != 0xFFFFFFFF)
            lpRunes[n++] = k.dwVariation;
    return n;
}

// The value of an area-1 rune; no draw at level 0.
int DrawX(unsigned long L)
{
    // Level 0 would make the modulus below 0. At level 3 the result is 15 plus 0-29, so 15-44.
    if (L == 0)
        return 0;
    return static_cast<int>(5 * L + static_cast<unsigned long>(rand()) % (10 * L));
}
} // namespace

Result CDataBase_Rules::CreateSpellEffectFromItem(CKyr_World* lpWorld, CDataBase_ItemInstance* lpItem,
                                                  CDataBase_Effect& kEffect, unsigned long L, int& iFaith,
                                                  float& fCooldown, float& fMultiplier)
{
    if (!lpItem)
        return Res_Error;
    // Set before the checks that follow, so a failure there still leaves defined values; a null
    // item leaves them untouched.
    iFaith = 0;
    fCooldown = 3.0f;
    fMultiplier = 1.0f;
    CDataBase_Rules* lpRules = Kyr_GetRules(lpWorld);
    if (!lpRules || lpRules->GetItemData(*lpItem, nullptr, nullptr, nullptr, nullptr, nullptr) != Res_Ok)
        return Res_Error;
    const CSpellData& kSpell = lpItem->kSpellData;
    PrepareEffect(kEffect, kSpell);
    unsigned long dwRunes[CSpellData::NumEffectLinks];
    const unsigned long n = CollectRunes(kSpell, dwRunes);
    const unsigned long dwArea = kSpell.wArea;
    float s = 0.0f;
    for (unsigned long i = 0; i < n; ++i)
        s += lpRules->GetSpellFaithMultiplier(dwRunes[i], dwArea);
    iFaith = lpRules->GetSpellFaithRequired(L, n, s);
    // An unknown area is no error: the effect keeps its name and icon but has no sub-effects, and
    // the cooldown stays at 3.
    if (dwArea > CSpellData::Area_Area)
        return Res_Ok;
    // Example: faith 40 gives a cooldown of 13.
    fCooldown = static_cast<float>(iFaith) * 0.25f + 3.0f;
    unsigned long dwNext = 0;
    bool bLasting = false;
    for (unsigned long i = 0; i < n; ++i)
    {
        const unsigned long dwRune = dwRunes[i];
        // Drawn anew for each rune, so two damage runes in one spell can differ.
        const int x = dwArea == CSpellData::Area_TargetCreature ? DrawX(L) : 0;
        // Rune 8 writes no sub-effect but lengthens the spell. The multiplier is used only after
        // the loop, so its place among the runes does not matter.
        if (dwRune == 8)
            fMultiplier += 0.2f;
        SRuneEffect k = CasterRune(dwRune, L);
        if (dwArea == CSpellData::Area_TargetCreature)
            k = TargetRune(dwRune, L, x);
        else if (dwArea == CSpellData::Area_Area)
            k = AreaRune(dwRune, L);
        // Direct damage needs no duration, so a target spell made only of it gets time 0.
        if (WriteRune(kEffect, dwNext, k) && k.dwType != Sub_EffectDamage)
            bLasting = true;
    }
    const float fL = static_cast<float>(L);
    // Times at multiplier 1 and level 10: 100 for the caster, 13 for a lasting target spell, 50
    // for an area with radius 20.
    if (dwArea == CSpellData::Area_Caster)
        SetTime(kEffect, 10.0f * fL * fMultiplier, 0, 0.0f);
    else if (dwArea == CSpellData::Area_TargetCreature)
        SetTime(kEffect, bLasting ? (fL + 3.0f) * fMultiplier : 0.0f, 1, 0.0f);
    else
    {
        kEffect.dwFlags = CDataBase_Effect::Flag_AffectsRadius | CDataBase_Effect::Flag_AffectsGroup;
        SetTime(kEffect, (3.0f * fL + 20.0f) * fMultiplier, 1, 0.5f * fL + 15.0f);
    }
    return Res_Ok;
}

// Example: 35 casts lie between 20 and 50, so the level is 3, the progress 15 and the span 30.
unsigned long CDataBase_Rules::GetSpellLevel(unsigned long dwCasts, unsigned long& dwProgress, unsigned long& dwSpan)
{
    for (unsigned long k = 1; k < NumSpellLevels; ++k)
    {
        if (dwCasts < g_kLevelThresholds[k + 1])
        {
            dwProgress = dwCasts - g_kLevelThresholds[k];
            dwSpan = g_kLevelThresholds[k + 1] - g_kLevelThresholds[k];
            return k;
        }
    }
    // At the top level progress equals span, which reads as full and keeps a division by the span
    // valid.
    dwProgress = dwSpan = 1;
    return NumSpellLevels;
}

unsigned long CDataBase_Rules::GetSpellLevelUsageTimes(unsigned long dwLevel)
{
    // Levels beyond the table get the last threshold instead of reading past it.
    return dwLevel < NumSpellLevels ? g_kLevelThresholds[dwLevel] : g_kLevelThresholds[NumSpellLevels];
}

float CDataBase_Rules::GetSpellFaithMultiplier(unsigned long dwRune, unsigned long dwArea) const
{
    if (dwArea > 2 || dwRune >= NumRunes)
        return 1.0f;
    // Rune 8 costs more only when cast on oneself; elsewhere it falls through to 0.3.
    if ((dwRune == 8 && dwArea == 0) || dwRune == 9 || dwRune == 10)
        return 0.35f;
    if (dwRune == 11 || dwRune == 12)
        return 0.4f;
    return 0.3f;
}

int CDataBase_Rules::GetSpellFaithRequired(unsigned long dwLevel, unsigned long dwNumRunes, float fSum) const
{
    static const float s_kFactors[6] = {1.0f, 0.95f, 0.9f, 0.85f, 0.8f, 0.75f};
    if (dwNumRunes < 1 || dwNumRunes > 6)
        return 0;
    // Example: level 5 with two runes summing to 0.6 gives 65 * 0.6 = 39, times 0.95 is 37.05, so
    // 37. Each further rune lowers the factor, but its multiplier raises the sum.
    const float f = static_cast<float>(9 * dwLevel + 20) * fSum;
    return static_cast<int>(floorf(f * s_kFactors[dwNumRunes - 1]));
}

Result CDataBase_Rules::GetSpellRanges(unsigned long dwArea, unsigned long L, unsigned long dwRune, int& iMinimum,
                                       int& iMaximum) const
{
    // The outputs stay untouched here although the result is Res_Ok, so callers must initialise
    // them as GetSpellRangesString does.
    if (dwArea > 2 || dwRune >= NumRunes)
        return Res_Ok;
    const int iL = static_cast<int>(L);
    const int a = -1 - iL / 7, b = -1 - iL / 3;
    int iLow = 0, iHigh = 0;
    if (dwRune <= 6)
        iLow = iHigh = dwArea == 0 ? 5 * iL : (dwArea == 1 ? 5 * iL : a);
    else if (dwRune == 7)
        iLow = iHigh = dwArea == 0 ? 5 * iL : 0;
    else if (dwRune == 8)
        iLow = iHigh = 20;
    else if (dwRune <= 13)
        iLow = iHigh = dwArea == 0 ? static_cast<int>(L / 3 + 1) : b;
    else if (dwRune == 14 || dwRune == 16)
        iLow = iHigh = dwArea == 0 ? 10 * iL : -10 * iL;
    else if (dwRune == 15 || dwRune == 17)
        iLow = iHigh = dwArea == 0 ? iL : -iL;
    else if (dwRune <= 25)
        iLow = iHigh = dwArea == 0 ? 2 * iL : (dwArea == 1 ? 15 * iL : 3 * a);
    else
        iLow = iHigh = dwArea == 0 ? 1 : -1;
    // Only drawn values have a real range: at level 2 runes 0-6 show 10 to 30, and runes 18-25
    // show 30 to 90.
    if (dwArea == 1 && dwRune <= 6)
        iHigh = 15 * iL;
    if (dwArea == 1 && dwRune >= 18 && dwRune <= 25)
        iHigh = 45 * iL;
    iMinimum = iLow;
    iMaximum = iHigh;
    return Res_Ok;
}

Result CDataBase_Rules::GetSpellRangesString(wchar_t* lpBuffer, unsigned long dwSize, unsigned long dwArea,
                                             unsigned long L, unsigned long dwRune) const
{
    if (!lpBuffer || dwSize == 0)
        return Res_Error;
    lpBuffer[0] = 0;
    int iMinimum = 0, iMaximum = 0;
    GetSpellRanges(dwArea, L, dwRune, iMinimum, iMaximum);
    // Nothing to show leaves an empty string.
    if (iMinimum == 0 && iMaximum == 0)
        return Res_Ok;
    // For these values the text ends without a closing bracket, which the caller has to add.
    // Otherwise a fixed gain reads "(+40)", a loss "(-40)" and a range "(10-30)".
    const bool bOpen = (dwArea == 2 && (dwRune <= 6 || (dwRune >= 18 && dwRune <= 26))) || dwRune == 26;
    if (bOpen)
        _snwprintf(lpBuffer, dwSize, L"(%d", iMinimum);
    else if (dwRune == 7 || dwRune == 8)
        _snwprintf(lpBuffer, dwSize, L"(%d%%)", iMinimum);
    else if (iMinimum != 0 && iMinimum == iMaximum)
        _snwprintf(lpBuffer, dwSize, iMinimum > 0 ? L"(+%d)" : L"(%d)", iMinimum);
    else
        _snwprintf(lpBuffer, dwSize, L"(%d-%d)", iMinimum, iMaximum);
    // _snwprintf writes no terminator when the text fills the buffer.
    lpBuffer[dwSize - 1] = 0;
    return Res_Ok;
}
