#include "ulmex_kyr_database_iteminstance.h"

#include "ulmex_kyr_database_lines.h"

#include "core_file_saver.h"

#include <cwchar>

namespace
{
const wchar_t* const kRequirementKeys[CDataBase_ItemInstance::NumRequirements] = {
    L"min_level_required_to_use:",         L"min_strength_required_to_use:",
    L"min_dexterity_required_to_use:",     L"min_vitality_required_to_use:",
    L"min_intelligence_required_to_use:",  L"min_1handedswords_required_to_use:",
    L"min_2handedswords_required_to_use:", L"min_1handedaxes_required_to_use:",
    L"min_2handedaxes_required_to_use:",   L"min_1handedmaces_required_to_use:",
    L"min_2handedmaces_required_to_use:",  L"min_knives_required_to_use:",
    L"min_polearms_required_to_use:",      L"min_spears_required_to_use:",
    L"min_staves_required_to_use:",        L"min_bows_required_to_use:",
};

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
const wchar_t* const kAreaWords[] = {L"caster", L"targetcreature", L"area"};

template <size_t N> unsigned long BitsOfWords(const SWordBit (&kWords)[N], const wchar_t* lpRest)
{
    unsigned long dwBits = 0;
    for (const SWordBit& k : kWords)
        if (std::wcsncmp(lpRest, k.lpWord, std::wcslen(k.lpWord)) == 0)
            dwBits |= k.dwBit;
    return dwBits;
}

template <size_t N> void WriteWords(CFile_Saver* lpSaver, const wchar_t* lpKey, const SWordBit (&kWords)[N],
                                    unsigned long dwBits)
{
    for (const SWordBit& k : kWords)
        if (dwBits & k.dwBit)
            lpSaver->Write(0, L"%s %s", lpKey, k.lpWord);
}

// "%u", else the fallback.
unsigned long UnsignedOr(const wchar_t* lpRest, unsigned long dwFallback)
{
    unsigned long dwValue = dwFallback;
    kyrdb::ScanUnsigned(lpRest, dwValue);
    return dwValue;
}

unsigned short Low16(unsigned long dwValue) { return static_cast<unsigned short>(dwValue & 0xFFFF); }

void ScanLink(const wchar_t* lpRest, CDataBase_ItemInstance::CSpellData::SItemLink& kLink)
{
    unsigned int a = 0, b = 0;
    const int n = swscanf(lpRest, L"%u %u", &a, &b);
    if (n >= 1)
        kLink.dwCategory = a;
    if (n >= 2)
        kLink.dwVariation = b;
}
} // namespace

// ---------------------------------------------------------------------------
// CSpellData
// ---------------------------------------------------------------------------
Result CDataBase_ItemInstance::CSpellData::Reset()
{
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
    if (!lpParser)
        return Res_Ok;
    wchar_t szLine[Parser_LineSize];
    while (lpParser->GetBlockLine(szLine) == Res_Ok)
    {
        const wchar_t* lpRest = nullptr;
        unsigned long dwValue = 0;
        if (kyrdb::Key(szLine, L"name:", lpRest))
            kyrdb::CopyText(szName, NameLength, lpRest);
        else if (kyrdb::Key(szLine, L"icon:", lpRest))
        {
            if (kyrdb::ScanUnsigned(lpRest, dwValue))
                wIcon = Low16(dwValue);
        }
        else if (kyrdb::Key(szLine, L"addlevel_0:", lpRest))
            ScanLink(lpRest, kLevelLinks[0]);
        else if (kyrdb::Key(szLine, L"addlevel_1:", lpRest))
            ScanLink(lpRest, kLevelLinks[1]);
        else if (kyrdb::Key(szLine, L"area:", lpRest))
        {
            for (unsigned short w = 0; w <= Area_Area; ++w)
                if (RecognizeWord(kAreaWords[w], lpRest))
                    wArea = w;
        }
        else
        {
            wchar_t szKey[16];
            for (int i = 0; i < NumEffectLinks; ++i)
            {
                _snwprintf(szKey, 16, L"addeffect_%d:", i);
                if (kyrdb::Key(szLine, szKey, lpRest))
                    ScanLink(lpRest, kEffectLinks[i]);
            }
        }
    }
    return Res_Ok;
}

// ---------------------------------------------------------------------------
// CDataBase_ItemInstance
// ---------------------------------------------------------------------------
Result CDataBase_ItemInstance::Reset()
{
    fSpeed = 0.0f;
    dwFlags = 0;
    dwGold = 0;
    wLevel = 0;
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
    wNumItems = 1;
    kSpellData.Reset();
    return Res_Ok;
}

Result CDataBase_ItemInstance::RemoveOneFromStack()
{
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
    lpSaver->Write(0, L"addspelldata:");
    kSpellData.Save(lpSaver);
    lpSaver->EndBlock();
    return Res_Ok;
}

Result CDataBase_ItemInstance::Load(CFile_Parser* lpParser, CFile_IOCallback* lpCallback)
{
    Reset();
    if (!lpParser)
        return Res_Ok;
    // The 16-bit members: 0 when the value does not scan.
    struct SShort
    {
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
    wchar_t szLine[Parser_LineSize];
    while (lpParser->GetBlockLine(szLine) == Res_Ok)
    {
        const wchar_t* lpRest = nullptr;
        bool bDone = false;
        for (const SShort& k : kShorts)
            if ((bDone = kyrdb::Key(szLine, k.lpKey, lpRest)))
            {
                *k.lpMember = Low16(UnsignedOr(lpRest, 0));
                break;
            }
        for (const SLong& k : kLongs)
            if (!bDone && (bDone = kyrdb::Key(szLine, k.lpKey, lpRest)))
                *k.lpMember = UnsignedOr(lpRest, k.dwFallback);
        for (int i = 0; !bDone && i < NumRequirements; ++i)
            if ((bDone = kyrdb::Key(szLine, kRequirementKeys[i], lpRest)))
                dwRequirements[i] = UnsignedOr(lpRest, 0xFFFFFFFF);
        if (bDone)
            continue;
        if (kyrdb::Key(szLine, L"damage:", lpRest))
        {
            unsigned int a = 0, b = 0;
            const int n = swscanf(lpRest, L"%u %u", &a, &b);
            wMinDamage = n >= 1 ? Low16(a) : 0;
            wMaxDamage = n >= 2 ? Low16(b) : 0;
            if (wMaxDamage < wMinDamage)
                wMaxDamage = wMinDamage;
        }
        else if (kyrdb::Key(szLine, L"gold:", lpRest))
            kyrdb::ScanUnsigned(lpRest, dwGold);
        else if (kyrdb::Key(szLine, L"flags:", lpRest))
            dwFlags |= BitsOfWords(kFlagWords, lpRest);
        else if (kyrdb::Key(szLine, L"chargeflag:", lpRest))
            dwChargeFlags |= BitsOfWords(kChargeWords, lpRest);
        else if (kyrdb::Key(szLine, L"speed:", lpRest))
            kyrdb::ScanFloat(lpRest, fSpeed);
        else if (RecognizeWord(L"addspelldata:", szLine))
            kSpellData.Load(lpParser, lpCallback);
        // "addbonus:" and unknown lines: nothing.
    }
    return Res_Ok;
}
