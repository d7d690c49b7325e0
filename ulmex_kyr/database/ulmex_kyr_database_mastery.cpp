/*
 * Reads and writes masteries and mastery types as text blocks. Load first calls Reset, so a record
 * never keeps values from an earlier block, then goes through the lines until the parser reports
 * the end. Names of types, item categories and cooldowns are turned into numbers by Kyr_FindName,
 * and Save turns them back by indexing the same tables. 0xFFFFFFFF marks an unset number; Save
 * tests for it, directly or by a range check, wherever the line is to be left out.
 */
#include "ulmex_kyr_database_mastery.h"

#include "ulmex_kyr_database_lines.h"
#include "ulmex_kyr_database_names.h"

#include "core_file_saver.h"

// ---------------------------------------------------------------------------
// CDataBase_SkillTemplate
// ---------------------------------------------------------------------------
Result CDataBase_SkillTemplate::Reset()
{
    kName.Clear();
    // Save compares dwRequires with this same constant. Spelling it out, rather than using -1,
    // keeps the two equal even where unsigned long has 64 bits.
    dwIcon = dwColumn = dwRow = dwType = dwLevel = 0xFFFFFFFF;
    dwMaxLevel = dwValue = 0;
    dwRequires = 0xFFFFFFFF;
    return Res_Ok;
}

Result CDataBase_SkillTemplate::Load(CFile_Parser* lpParser, CFile_IOCallback*)
{
    // Comes before the parser test, so a null parser also leaves a record with default values, and
    // that counts as success.
    Reset();
    if (!lpParser)
        return Res_Ok;
    wchar_t szLine[Parser_LineSize];
    while (lpParser->GetBlockLine(szLine) == Res_Ok)
    {
        const wchar_t* lpRest = nullptr;
        if (kyrdb::Key(szLine, L"name:", lpRest))
            kName = lpRest;
        else if (kyrdb::Key(szLine, L"icon:", lpRest))
            kyrdb::ScanUnsigned(lpRest, dwIcon);
        else if (kyrdb::Key(szLine, L"position:", lpRest))
        {
            unsigned int a = 0, b = 0;
            // Column and row are taken one by one, unlike the sector pairs of a map page: "4"
            // gives n = 1 and sets only the column, "4 2" sets both, and an empty rest sets
            // neither.
            const int n = swscanf(lpRest, L"%u %u", &a, &b);
            if (n >= 1)
                dwColumn = a;
            if (n >= 2)
                dwRow = b;
        }
        else if (kyrdb::Key(szLine, L"type:", lpRest))
        {
            // An unknown name gives -1 and is ignored, so the type keeps the value of an earlier
            // line or stays unset.
            const int iType = Kyr_FindName(Kyr_MasteryTypeNames, Kyr_NumMasteryTypes, lpRest);
            if (iType >= 0)
                dwType = static_cast<unsigned long>(iType);
        }
        else if (kyrdb::Key(szLine, L"level:", lpRest))
            kyrdb::ScanUnsigned(lpRest, dwLevel);
        else if (kyrdb::Key(szLine, L"maxlevel:", lpRest))
            kyrdb::ScanUnsigned(lpRest, dwMaxLevel);
        else if (kyrdb::Key(szLine, L"requires:", lpRest))
            kyrdb::ScanUnsigned(lpRest, dwRequires);
    }
    return Res_Ok;
}

Result CDataBase_SkillTemplate::Save(CFile_Saver* lpSaver)
{
    if (!lpSaver || lpSaver->StartBlock() != Res_Ok)
        return Res_Error;
    lpSaver->Write(0, L"name: %s", kName.Get());
    // An unset icon is written as -1, because 0xFFFFFFFF becomes -1 as an int. The same holds for
    // position and level.
    lpSaver->Write(0, L"icon: %d", static_cast<int>(dwIcon));
    lpSaver->Write(0, L"position: %d %d", static_cast<int>(dwColumn), static_cast<int>(dwRow));
    // An unset type has no name: no line, so the mastery loads back unset.
    if (dwType < Kyr_NumMasteryTypes)
        lpSaver->Write(0, L"type: %s", Kyr_MasteryTypeNames[dwType]);
    lpSaver->Write(0, L"level: %d", static_cast<int>(dwLevel));
    lpSaver->Write(0, L"maxlevel: %d", static_cast<int>(dwMaxLevel));
    // 0 is a valid number here and is written; only the unset mark leaves the line out.
    if (dwRequires != 0xFFFFFFFF)
        lpSaver->Write(0, L"requires: %d", static_cast<int>(dwRequires));
    lpSaver->EndBlock();
    return Res_Ok;
}

// ---------------------------------------------------------------------------
// CDataBase_SkillGroupTemplate
// ---------------------------------------------------------------------------
Result CDataBase_SkillGroupTemplate::Reset()
{
    kName.Clear();
    kAlias.Clear();
    kBackground.Clear();
    qwRequiresInHandItems = 0;
    dwCooldown = 0xFFFFFFFF;
    return Res_Ok;
}

int CDataBase_SkillGroupTemplate::RequiresInHand(unsigned long dwCategory) const
{
    // The range test comes before the shift, since shifting a 64-bit value by 64 or more is
    // undefined. For shields, category 18, a mask of 0x40000 shifted right by 18 gives 1.
    return dwCategory < Kyr_NumItemCategories ? static_cast<int>((qwRequiresInHandItems >> dwCategory) & 1) : 0;
}

Result CDataBase_SkillGroupTemplate::Load(CFile_Parser* lpParser, CFile_IOCallback*)
{
    // Clears the category mask too. Without it, the |= below would add to the categories of the
    // previous block.
    Reset();
    if (!lpParser)
        return Res_Ok;
    wchar_t szLine[Parser_LineSize];
    while (lpParser->GetBlockLine(szLine) == Res_Ok)
    {
        const wchar_t* lpRest = nullptr;
        if (kyrdb::Key(szLine, L"name:", lpRest))
            kName = lpRest;
        else if (kyrdb::Key(szLine, L"alias:", lpRest))
            kAlias = lpRest;
        else if (kyrdb::Key(szLine, L"background:", lpRest))
            kBackground = lpRest;
        else if (kyrdb::Key(szLine, L"requiresinhanditem:", lpRest))
        {
            // Lines add up: "shields" is category 18 and sets bit 0x40000, and naming it twice
            // changes nothing. The 1ull matters, because category 36 does not fit a 32-bit shift.
            const int iCategory = Kyr_FindName(Kyr_ItemCategoryNames, Kyr_NumItemCategories, lpRest);
            if (iCategory >= 0)
                qwRequiresInHandItems |= 1ull << iCategory;
        }
        else if (kyrdb::Key(szLine, L"cooldown:", lpRest))
        {
            // There is one cooldown only, so a later known name replaces an earlier one: "global"
            // followed by "combat_shields" ends as 8.
            const int iCooldown = Kyr_FindName(Kyr_CooldownNames, Kyr_NumCooldowns, lpRest);
            if (iCooldown >= 0)
                dwCooldown = static_cast<unsigned long>(iCooldown);
        }
    }
    return Res_Ok;
}

Result CDataBase_SkillGroupTemplate::Save(CFile_Saver* lpSaver)
{
    if (!lpSaver || lpSaver->StartBlock() != Res_Ok)
        return Res_Error;
    lpSaver->Write(0, L"name: %s", kName.Get());
    lpSaver->Write(0, L"alias: %s", kAlias.Get());
    lpSaver->Write(0, L"background: %s", kBackground.Get());
    // Goes through the category numbers, not the bits, so a bit above 36 would not be written.
    for (unsigned long i = 0; i < Kyr_NumItemCategories; ++i)
        if (RequiresInHand(i))
            lpSaver->Write(0, L"requiresinhanditem: %s", Kyr_ItemCategoryNames[i]);
    // The unset mark is above the last index, so this one test both skips the line and protects
    // the table access.
    if (dwCooldown < Kyr_NumCooldowns)
        lpSaver->Write(0, L"cooldown: %s", Kyr_CooldownNames[dwCooldown]);
    lpSaver->EndBlock();
    return Res_Ok;
}
