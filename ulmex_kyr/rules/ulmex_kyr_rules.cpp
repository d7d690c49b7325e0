// The rules object: its tables, the game-rules files and the item lookups.
#include "ulmex_kyr_rules.h"

#include "ulmex_kyr_database_effect.h"
#include "ulmex_kyr_database_iteminstance.h"
#include "ulmex_kyr_database_names.h"

#include "core_file_parser.h"
#include "core_file_saver.h"
#include "core_system_loglevels.h"
#include "core_system_text.h"

#include <cwchar>

namespace
{
const wchar_t g_szRulesFolder[] = L"gamedata\\kyr\\game_rules\\";

// Loads one of the fixed files quietly through the packages.
Result LoadRulesFile(CFile_Parser& kParser, const wchar_t* lpName)
{
    wchar_t szPath[Parser_LineSize];
    _snwprintf(szPath, Parser_LineSize, L"%s%s", g_szRulesFolder, lpName);
    szPath[Parser_LineSize - 1] = 0;
    return kParser.Load(szPath, 1);
}

void LogFailure(const wchar_t* lpFormat, const wchar_t* lpPath = nullptr)
{
    if (Log)
        Log->Write(Log_Error, lpFormat, lpPath);
}

// The lines of a file (plain reader, at most 2047 characters each) as a
// UTF-16 text of its own, one line each, rewound: the bytes Write("%s")
// would give, without formatting every line.
void CopyLines(CFile_Parser& kFile, CFile_Parser& kText)
{
    static const unsigned char kMark[2] = {0xFF, 0xFE};
    static const wchar_t kLineEnd[2] = {L'\r', L'\n'};
    wchar_t szLine[Parser_LineSize];
    kText.DestroyData();
    kText.SetUnicode(1);
    kText.AddMemory(kMark, 2);
    while (kFile.GetLine(szLine, Parser_LineSize) == Res_Ok)
    {
        kText.AddMemory(szLine, static_cast<unsigned long>(std::wcslen(szLine) * sizeof(wchar_t)));
        kText.AddMemory(kLineEnd, sizeof(kLineEnd));
    }
    kText.SetOffset(0);
}

// For every top-level line of the parser that begins with the keyword, a
// new element of the table reads the block that follows.
template <class T> void LoadBlocks(CFile_Parser& kParser, const wchar_t* lpKeyword, TPArray<T>& kTable)
{
    wchar_t szLine[Parser_LineSize];
    while (kParser.GetBlockLine(szLine) == Res_Ok)
    {
        if (!RecognizeWord(lpKeyword, szLine))
            continue;
        T* lpObject = kTable.Add();
        if (lpObject)
            lpObject->Load(&kParser, nullptr);
    }
}
} // namespace

CDataBase_Rules::CDataBase_Rules() {}

CDataBase_Rules::~CDataBase_Rules() { Destroy(); }

Result CDataBase_Rules::Destroy()
{
    kBasicItemTemplates.DeleteAll();
    kAdditionalItemTemplates.DeleteAll();
    kSpecialItemTemplates.DeleteAll();
    kSetItemTemplates.DeleteAll();
    kSkillTemplates.DeleteAll();
    kSkillGroupTemplates.DeleteAll();
    return Res_Ok;
}

Result CDataBase_Rules::Create(const wchar_t*)
{
    Destroy();
    CFile_Parser kParser;
    if (LoadRulesFile(kParser, L"set_items.txt") != Res_Ok)
        return LogFailure(L"...failed to load world set item template database"), Res_Error;
    LoadBlocks(kParser, L"addsetmodifier:", kSetItemTemplates);
    if (LoadRulesFile(kParser, L"unique_items.txt") != Res_Ok)
        return LogFailure(L"...failed to load world item template database"), Res_Error;
    LoadBlocks(kParser, L"addspecialmodifier:", kSpecialItemTemplates);
    LoadCategoryFiles();
    if (LoadRulesFile(kParser, L"additional_items.txt") != Res_Ok)
        return LogFailure(L"...failed to load world additional item template database"), Res_Error;
    LoadBlocks(kParser, L"addadditionalitem:", kAdditionalItemTemplates);
    if (LoadRulesFile(kParser, L"masteries.txt") != Res_Ok)
        return LogFailure(L"...failed to load masteries template database"), Res_Error;
    // The plain line reader: a "}" line does not end the file.
    wchar_t szLine[Parser_LineSize];
    while (kParser.GetLine(szLine, Parser_LineSize) == Res_Ok)
    {
        if (RecognizeWord(L"addmastery:", szLine))
        {
            if (CDataBase_SkillTemplate* lpSkill = kSkillTemplates.Add())
                lpSkill->Load(&kParser, nullptr);
        }
        else if (RecognizeWord(L"addmasterytype:", szLine))
        {
            if (CDataBase_SkillGroupTemplate* lpGroup = kSkillGroupTemplates.Add())
                lpGroup->Load(&kParser, nullptr);
        }
    }
    return Res_Ok;
}

// Every category file on its own, in category order: its lines (plain
// reader) are copied into a text of their own and read from there, so a
// stray "}" ends only that file. The first "addbasicitem:" block is the
// category's template; a missing file, or one without the block, gets an
// empty template of the category, so template i stays category i.
Result CDataBase_Rules::LoadCategoryFiles()
{
    CFile_Parser kFile, kText;
    wchar_t szLine[Parser_LineSize];
    for (unsigned long c = 0; c < Kyr_NumItemCategories; ++c)
    {
        CDataBase_ItemCategory* lpTemplate = kBasicItemTemplates.Add();
        if (!lpTemplate)
            return Res_Error;
        lpTemplate->dwType = c;
        wchar_t szPath[Parser_LineSize];
        _snwprintf(szPath, Parser_LineSize, L"%sitems\\basic_items_%s.txt", g_szRulesFolder, Kyr_ItemCategoryNames[c]);
        szPath[Parser_LineSize - 1] = 0;
        if (kFile.Load(szPath, 1) != Res_Ok)
        {
            LogFailure(L"...failed to load world basic item component file [%s]", szPath);
            continue;
        }
        CopyLines(kFile, kText);
        while (kText.GetBlockLine(szLine) == Res_Ok)
            if (RecognizeWord(L"addbasicitem:", szLine))
            {
                lpTemplate->Load(&kText, nullptr);
                break;
            }
    }
    return Res_Ok;
}

Result CDataBase_Rules::GetItemData(const CDataBase_ItemInstance& kInstance, CDataBase_ItemCategory** lpTemplate,
                                    CDataBase_ItemCategory::CItem** lpVariation,
                                    CDataBase_ItemTemplate_RacialMaterial** lpRacial,
                                    CDataBase_ItemTemplate_Special** lpSpecial, CDataBase_ItemTemplate_Set** lpSet)
{
    CDataBase_ItemCategory* lpBasic = kBasicItemTemplates.Get(kInstance.wItemTemplate);
    if (!lpBasic)
        return Res_Error;
    if (lpTemplate)
        *lpTemplate = lpBasic;
    if (lpVariation && kInstance.wVariation < lpBasic->GetNumVariations())
        *lpVariation = lpBasic->GetVariation(kInstance.wVariation);
    if (lpRacial && kInstance.wRaceMaterialTemplate < kAdditionalItemTemplates.GetNumItems())
        *lpRacial = kAdditionalItemTemplates[kInstance.wRaceMaterialTemplate];
    if (lpSpecial && kInstance.wSpecialModifierTemplate < kSpecialItemTemplates.GetNumItems())
        *lpSpecial = kSpecialItemTemplates[kInstance.wSpecialModifierTemplate];
    if (lpSet && kInstance.wSetModifierTemplate < kSetItemTemplates.GetNumItems())
        *lpSet = kSetItemTemplates[kInstance.wSetModifierTemplate];
    return Res_Ok;
}

const wchar_t* CDataBase_Rules::GetItemName(const CDataBase_ItemInstance& kInstance)
{
    CDataBase_ItemCategory::CItem* lpVariation = nullptr;
    GetItemData(kInstance, nullptr, &lpVariation, nullptr, nullptr, nullptr);
    return lpVariation ? lpVariation->kName.Get() : L"";
}

unsigned short CDataBase_Rules::GetItemIcon(const CDataBase_ItemInstance& kInstance, int iRecipeIcon)
{
    CDataBase_ItemCategory::CItem* lpVariation = nullptr;
    GetItemData(kInstance, nullptr, &lpVariation, nullptr, nullptr, nullptr);
    if (!lpVariation)
        return 0xFFFF;
    if ((kInstance.dwFlags & CDataBase_ItemInstance::Flag_Recipe) && iRecipeIcon == 1)
        return RecipeIcon;
    return lpVariation->wIcon;
}

int CDataBase_Rules::GetEffectIcon(const CDataBase_Effect& kEffect) const { return kEffect.iIcon; }
