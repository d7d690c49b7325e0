// "Localize Creature Strings": the player-visible texts of every creature
// move into "localized_creature_names.txt" as keyed entries, and the
// creatures are saved back with the keys in their place.
#include "plugin_creature_system.h"

#include "core_file_report.h"
#include "core_file_saver.h"
#include "core_file_system.h"
#include "core_file_virtualmemory.h"
#include "core_gui_nodeworkspace.h"
#include "core_system_loglevels.h"

#include <cwchar>

namespace
{
const wchar_t* const kOutputFile = L"localized_creature_names.txt";
// Walked in this order, each with its sub-folders.
const wchar_t* const kRoots[] = {L"gamedata\\kyr\\creatures\\level_a", L"gamedata\\kyr2\\creatures\\level_a"};
const wchar_t* const kCreatureExtension = L".creature";
// "gamedata\kyr\" and ".creature": what a key stem leaves out of the path.
const size_t kStemPrefix = 13;
const size_t kStemSuffix = 9;
// The longest full path of a creature file the export takes.
const size_t kMaxPath = 260;

// The design node kinds that carry a text, their argument and key infix.
struct SKeyedKind
{
    const wchar_t* lpNode;
    const wchar_t* lpArgument;
    const wchar_t* lpInfix;
};
const SKeyedKind kKinds[] = {
    {L"Name", L"name", L"_"},
    {L"Creature Effects", L"effect_name", L"_effect_"},
    {L"Special Attack", L"attack_name", L"_attack_"},
};
const size_t kNumKinds = sizeof(kKinds) / sizeof(kKinds[0]);

class CTree : public CFile_TreeParser
{
public:
    Result OnFile(const wchar_t* lpFolder, const wchar_t* lpName, const wchar_t* lpExtension,
                  void* lpUserData) override
    {
        CPluginSystem::SLocalizationWalk* lpWalk = static_cast<CPluginSystem::SLocalizationWalk*>(lpUserData);
        if (lpWalk && lpWalk->lpSystem)
            return CPluginSystem::LocalizationParseCallback(lpFolder, lpName, lpExtension, lpWalk);
        return Res_Ok;
    }
};

// Writes the entries of the design graph's keyed nodes and puts the keys in
// place of their texts.
void LocalizeDesignGraph(CPluginSystem::Graph* lpGraph, const wchar_t* lpStem, CFile_Saver* lpSaver)
{
    wchar_t cLetters[kNumKinds] = {L'a', L'a', L'a'};
    for (unsigned long i = 0; lpGraph && i < lpGraph->GetNumItems(); ++i)
    {
        CPluginSystem::GraphNode* lpNode = lpGraph->GetNode(i);
        if (!lpNode || !lpNode->GetName())
            continue;
        for (size_t k = 0; k < kNumKinds; ++k)
        {
            if (std::wcscmp(lpNode->GetName()->Get(), kKinds[k].lpNode) != 0)
                continue;
            wchar_t szKey[CPluginSystem::PathSize];
            _snwprintf(szKey, CPluginSystem::PathSize, L"%s%s%c", lpStem, kKinds[k].lpInfix, cLetters[k]);
            szKey[CPluginSystem::PathSize - 1] = 0;
            CSys_Argument* lpArgument = lpNode->GetDataByName(kKinds[k].lpArgument, 0);
            const wchar_t* lpText = lpArgument && lpArgument->GetString() ? lpArgument->GetString() : L"";
            lpSaver->Write(0, L"addkey: %s", szKey);
            lpSaver->Write(0, L"\t{");
            lpSaver->Write(0, L"\t%s", lpText);
            lpSaver->Write(0, L"\t}");
            if (lpArgument)
                lpArgument->SetString(szKey);
            ++cLetters[k];
            break;
        }
    }
}
} // namespace

Result CPluginSystem::ParseCreatureFiles()
{
    SLocalizationWalk kWalk = {};
    if (!GetCurrentDirectoryW(PathSize, kWalk.szWorkingFolder))
        kWalk.szWorkingFolder[0] = 0;
    CFile_Saver kSaver;
    // Opened before anything else: without it the texts replaced by keys
    // would be stored nowhere.
    if (kSaver.Save(kOutputFile, 0) != Res_Ok)
    {
        FileReport(Log_Error, L"Localize Creature Strings: cannot create %s\\%s; no creature was changed",
                   kWalk.szWorkingFolder, kOutputFile);
        return Res_Error;
    }
    kWalk.lpSystem = this;
    kWalk.lpSaver = &kSaver;
    for (const wchar_t* lpRoot : kRoots)
    {
        wchar_t szRoot[PathSize];
        _snwprintf(szRoot, PathSize, L"%s\\%s", kWalk.szWorkingFolder, lpRoot);
        szRoot[PathSize - 1] = 0;
        if (GetFileAttributesW(szRoot) == INVALID_FILE_ATTRIBUTES)
            continue;
        CTree kTree;
        unsigned long dwCount = 0;
        kTree.StartParsing(szRoot, CFile_TreeParser::Flag_Files, &dwCount, &kWalk);
    }
    if (kSaver.Close() != Res_Ok)
        FileReport(Log_Error, L"Localize Creature Strings: writing %s\\%s failed", kWalk.szWorkingFolder,
                   kOutputFile);
    FileReport(Log_Normal, L"Localize Creature Strings: %lu creatures converted, %lu refused", kWalk.dwConverted,
               kWalk.dwRefused);
    return Res_Ok;
}

Result CPluginSystem::LocalizationParseCallback(const wchar_t* lpFolder, const wchar_t* lpName,
                                                const wchar_t* lpExtension, SLocalizationWalk* lpWalk)
{
    if (!lpWalk || !lpWalk->lpSaver || !lpWalk->lpSystem)
        return Res_Error;
    ++lpWalk->dwFiles;
    // Only creature files: anything else would be taken for the previous
    // creature and written over.
    if (!lpExtension || std::wcscmp(lpExtension, kCreatureExtension) != 0)
        return Res_Ok;
    CPluginSystem* s = lpWalk->lpSystem;
    wchar_t szPath[PathSize];
    const int n = _snwprintf(szPath, PathSize, L"%s\\%s", lpFolder ? lpFolder : L"", lpName ? lpName : L"");
    if (n < 0 || static_cast<size_t>(n) >= kMaxPath)
    {
        ++lpWalk->dwRefused;
        FileReport(Log_Error, L"Localize Creature Strings: path too long, left as it is: %s\\%s", lpFolder, lpName);
        return Res_Ok;
    }
    const wchar_t* lpRelative = CFile_System::GetPathInFolder(szPath, lpWalk->szWorkingFolder);
    if (!lpRelative)
        lpRelative = szPath;
    const size_t dwLength = std::wcslen(lpRelative);
    const wchar_t* lpStem = dwLength > kStemPrefix ? lpRelative + kStemPrefix : L"";
    FileReport(Log_Normal, L"%s", lpRelative);
    FileReport(Log_Normal, L"[%s]", lpStem);
    if (dwLength < kStemPrefix + kStemSuffix)
    {
        ++lpWalk->dwRefused;
        FileReport(Log_Error, L"Localize Creature Strings: no key can be formed for %s", szPath);
        return Res_Ok;
    }

    CSys_String kPrevious;
    kPrevious.Write(L"%s", s->CreaturePath.Get() ? s->CreaturePath.Get() : L"");
    if (s->LoadCreatureFile(szPath, 1) != Res_Ok || s->GetKeywordsRead() == 0)
    {
        // The graphs still hold the previous creature: no entries, no save.
        s->CreaturePath.Write(L"%s", kPrevious.Get());
        ++lpWalk->dwRefused;
        FileReport(Log_Error, L"Localize Creature Strings: not a readable creature, left as it is: %s", szPath);
        return Res_Ok;
    }

    wchar_t szStem[PathSize];
    _snwprintf(szStem, PathSize, L"%s", lpStem);
    szStem[PathSize - 1] = 0;
    szStem[std::wcslen(szStem) - kStemSuffix] = 0;
    CGui_NodeWorkspace* lpDesign = s->lpWorkspaces[Page_Design];
    LocalizeDesignGraph(lpDesign ? lpDesign->GetGraph() : nullptr, szStem, lpWalk->lpSaver);
    lpWalk->lpSaver->Write(0, L"");
    if (s->CreaturePath.Get() && *s->CreaturePath.Get() && s->SaveCreatureFile(s->CreaturePath.Get()) == Res_Ok)
        ++lpWalk->dwConverted;
    else
        ++lpWalk->dwRefused;
    return Res_Ok;
}
