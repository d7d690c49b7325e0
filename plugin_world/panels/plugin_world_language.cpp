/*
 * Cuts the texts of the language database into lines for the editor and for files, joins edited
 * lines back into one text, and writes the database as a text file, a raw file or a spreadsheet.
 * Both writers walk the folder tree recursively, sub-folders before keys, and build each key's
 * path from the prefix handed down to them. A failure in a sub-folder is remembered in the result
 * and doesn't end the walk over the other sub-folders. The line functions keep no state between
 * calls and take a null text as an empty one.
 */
#include "plugin_world_language.h"

#include <cwchar>

#include "core_file_saver.h"
#include "core_system_loglevels.h"
#include "core_system_logtext.h"
#include "spreadsheet_workbook.h"

namespace
{
bool IsBreak(wchar_t c) { return c == L' ' || c == L'\t' || c == L'\n'; }
bool IsPlain(wchar_t c) { return (c >= 32 && c <= 126) || c == L'\t' || c == L'\n'; }

// A null or empty prefix adds no separator: "" and "start" give "start", while "menu" and "start"
// give "menu\start". An empty name leaves the separator at the end, which FillLanguageSheet uses
// as the stem of its paths.
std::wstring KeyPath(const wchar_t* lpPrefix, const wchar_t* lpName)
{
    std::wstring k = lpPrefix ? lpPrefix : L"";
    if (!k.empty())
        k += L'\\';
    return k += lpName;
}

void LogIllegalCharacter(wchar_t c, const std::wstring& kPath)
{
    if (!Log)
        return;
    const wchar_t szChar[2] = {c, 0};
    wchar_t szEscapedChar[8];
    // The log line holds HTML markup, so a "<" in the character or in the path has to be escaped
    // or it would be read as a tag.
    EscapeHtml(szChar, szEscapedChar, 8);
    std::vector<wchar_t> kEscapedPath(kPath.size() * 5 + 1);
    EscapeHtml(kPath.c_str(), kEscapedPath.data(), static_cast<unsigned long>(kEscapedPath.size()));
    Log->Write(Log_Normal, L"found illegal character <strong>'%s'</strong> in key %s", szEscapedChar,
               kEscapedPath.data());
}
} // namespace

std::vector<std::wstring> LanguageEditorLines(const wchar_t* lpText)
{
    std::vector<std::wstring> kLines;
    std::wstring kLine;
    for (const wchar_t* p = lpText ? lpText : L""; *p; ++p)
    {
        // The length is tested before the character is added, so a line needs 71 characters before
        // it can end. After 71 letters a blank ends the line and is dropped; after 70 letters the
        // blank is kept as the 71st character and the line goes on to the next break.
        if (kLine.size() > LanguageLineLength && IsBreak(*p))
        {
            kLines.push_back(kLine + L'\n');
            kLine.clear();
        }
        else
            kLine += *p;
    }
    if (!kLine.empty())
        kLines.push_back(kLine);
    return kLines;
}

std::wstring LanguageJoinLines(const std::vector<std::wstring>& kLines)
{
    std::wstring kText;
    for (size_t i = 0; i < kLines.size(); ++i)
    {
        std::wstring kLine = kLines[i];
        if (!kLine.empty() && kLine.back() == L'\n')
            kLine.pop_back();
        std::wstring kClean;
        kClean.reserve(kLine.size());
        for (wchar_t c : kLine)
            if (c != L'\n' && c != L'\r')
                kClean += c;
        // The blank stands in for the break character that LanguageEditorLines dropped. The lines
        // "ab\n", "" and "cd" give "ab cd": the empty one adds neither text nor a blank.
        if (i > 0 && !kClean.empty())
            kText += L' ';
        kText += kClean;
    }
    return kText;
}

std::vector<std::wstring> LanguageFileLines(const wchar_t* lpText)
{
    std::vector<std::wstring> kLines;
    std::wstring kLine;
    for (const wchar_t* p = lpText ? lpText : L""; *p; ++p)
    {
        if (kLine.size() > LanguageLineLength && IsBreak(*p))
        {
            kLines.push_back(kLine);
            kLine.clear();
        }
        else if (kLine.empty() && IsBreak(*p))
            continue;
        else
        {
            kLine += *p;
            // Tested after the character is added, so no line gets longer than the limit. A run of
            // 4,500 letters comes out as lines of 2,000, 2,000 and 500.
            if (kLine.size() >= LanguageLongestFileLine)
            {
                if (Log)
                    Log->Write(Log_Warning, L"language text: a line of %u characters without a blank is broken",
                               static_cast<unsigned>(LanguageLongestFileLine));
                kLines.push_back(kLine);
                kLine.clear();
            }
        }
    }
    if (!kLine.empty())
        kLines.push_back(kLine);
    return kLines;
}

int IsPlainLanguageText(const wchar_t* lpText)
{
    for (const wchar_t* p = lpText ? lpText : L""; *p; ++p)
        if (!IsPlain(*p))
            return 0;
    return 1;
}

ELanguageSaveKind LanguageSaveKindOfPath(const wchar_t* lpPath)
{
    const wchar_t* lpName = lpPath ? lpPath : L"";
    for (const wchar_t* p = lpName; *p; ++p)
        if (*p == L'\\' || *p == L'/')
            lpName = p + 1;
    // Only the part after the last separator is searched, so "old.xls\texts" has no extension and
    // is saved as text. The comparisons are case-sensitive: "texts.XLS" is saved as text too.
    const wchar_t* lpDot = std::wcsrchr(lpName, L'.');
    if (lpDot && std::wcscmp(lpDot, L".xls") == 0)
        return LanguageSave_Spreadsheet;
    if (lpDot && std::wcscmp(lpDot, L".raw") == 0)
        return LanguageSave_Raw;
    return LanguageSave_Text;
}

Result SaveLanguageTexts(CFile_Saver* lpSaver, CLanguageFolder* lpFolder, int iMode, const wchar_t* lpPrefix)
{
    if (!lpSaver || !lpFolder)
        return Res_NullArgument;
    Result kResult = Res_Ok;
    for (unsigned long i = 0; i < lpFolder->kSubFolders.GetNumItems(); ++i)
    {
        CLanguageFolder* lpSub = lpFolder->kSubFolders[i];
        if (SaveLanguageTexts(lpSaver, lpSub, iMode, KeyPath(lpPrefix, lpSub->kName.Get()).c_str()) != Res_Ok)
            kResult = Res_Error;
    }
    for (unsigned long i = 0; i < lpFolder->kKeys.GetNumItems(); ++i)
    {
        TTree<CSys_String>::CTreeKey* lpKey = lpFolder->kKeys[i];
        if (lpKey->IsClear())
            continue;
        const std::wstring kPath = KeyPath(lpPrefix, lpKey->kKeyName.Get());
        if (iMode == LanguageSaveMode_Text)
        {
            lpSaver->Write(0, L"addkey: %s", kPath.c_str());
            lpSaver->StartBlock();
        }
        for (const wchar_t* p = lpKey->Get(); *p; ++p)
            if (!IsPlain(*p))
                LogIllegalCharacter(*p, kPath);
        for (const std::wstring& kLine : LanguageFileLines(lpKey->Get()))
            if (lpSaver->Write(0, L"%s", kLine.c_str()) != Res_Ok)
                kResult = Res_Error;
        if (iMode == LanguageSaveMode_Text && lpSaver->EndBlock() != Res_Ok)
            kResult = Res_Error;
    }
    return kResult;
}

Result SaveLanguageFile(const wchar_t* lpPath, CSys_Language* lpDatabase, int iMode)
{
    if (!lpPath || !lpDatabase)
        return Res_NullArgument;
    CFile_Saver kSaver;
    Result kResult = kSaver.SaveReplacing(lpPath, 0);
    if (kResult == Res_Ok)
    {
        kResult = SaveLanguageTexts(&kSaver, lpDatabase->GetTextTree()->GetRootFolder(), iMode);
        // Close runs also after failed writes, and its own result counts, because a save can still
        // fail here after the writes went well.
        if (kSaver.Close() != Res_Ok)
            kResult = Res_Error;
    }
    if (kResult != Res_Ok && Log)
        Log->Write(Log_Error, L"failed to save language database %s", lpPath);
    return kResult == Res_Ok ? Res_Ok : Res_Error;
}

Result FillLanguageSheet(CSpreadsheet_Sheet* lpSheet, unsigned long dwFormat, CLanguageFolder* lpFolder,
                         unsigned long& dwRow, const wchar_t* lpPrefix)
{
    if (!lpSheet || !lpFolder)
        return Res_NullArgument;
    Result kResult = Res_Ok;
    for (unsigned long i = 0; i < lpFolder->kSubFolders.GetNumItems(); ++i)
    {
        CLanguageFolder* lpSub = lpFolder->kSubFolders[i];
        if (FillLanguageSheet(lpSheet, dwFormat, lpSub, dwRow, KeyPath(lpPrefix, lpSub->kName.Get()).c_str()) !=
            Res_Ok)
            kResult = Res_Error;
    }
    // One path buffer for the folder's keys: the prefix stays, the name changes.
    std::wstring kPath = KeyPath(lpPrefix, L"");
    const size_t dwStem = kPath.size();
    // Unlike the folder loop above, this one stops at the first error and handles no key when a
    // sub-folder has failed; SaveLanguageSpreadsheet doesn't save such a sheet.
    for (unsigned long i = 0; i < lpFolder->kKeys.GetNumItems() && kResult == Res_Ok; ++i)
    {
        TTree<CSys_String>::CTreeKey* lpKey = lpFolder->kKeys[i];
        if (lpKey->IsClear())
            continue;
        kPath.resize(dwStem);
        kPath += lpKey->kKeyName.Get();
        // The path can't go through SetTextKept, because kPath is overwritten for the next key.
        // The key's text stays in the database and can be kept without a copy.
        if (lpSheet->SetText(dwRow, 0, kPath.c_str(), dwFormat) != Res_Ok ||
            lpSheet->SetTextKept(dwRow, 1, lpKey->Get(), dwFormat) != Res_Ok)
            kResult = Res_Error;
        // The recursion shares one row counter by reference, so a folder's keys go on where its
        // sub-folders ended. Skipped keys use up no row.
        ++dwRow;
    }
    return kResult;
}

Result SaveLanguageSpreadsheet(const wchar_t* lpPath, CSys_Language* lpDatabase)
{
    if (!lpPath || !lpDatabase)
        return Res_NullArgument;
    CSpreadsheet_Workbook kBook;
    kBook.New(1);
    unsigned long dwRow = 0;
    Result kResult = FillLanguageSheet(kBook.GetSheet(0), 0, lpDatabase->GetTextTree()->GetRootFolder(), dwRow);
    if (kResult == Res_Ok)
        kResult = kBook.SaveAs(lpPath);
    if (kResult != Res_Ok && Log)
        Log->Write(Log_Error, L"failed to save language spreadsheet %s", lpPath);
    return kResult;
}
