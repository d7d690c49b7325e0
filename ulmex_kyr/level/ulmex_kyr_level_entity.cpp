/*
 * Reads, keeps and writes the text record of one placed object, and finds composite paths in a
 * list shared by many records. Load resets the record, then walks its block line by line, turning
 * composite and script lines into indices in the caller's lists and flag words into bits. Save
 * does not follow those indices: the caller hands it the matching composite, and the script path
 * comes from the script the object holds. Because records keep plain indices, the lists must not
 * be reordered while records refer to them.
 */
#include "ulmex_kyr_level_entity.h"

#include "core_file_parser.h"
#include "core_file_saver.h"
#include "core_scriptsystem_system.h"
#include "core_system_init.h"
#include "core_system_log.h"
#include "core_system_loglevels.h"
#include "core_system_text.h"
#include "ulmex_kyr_level_blocks.h"

#include <cwchar>

namespace
{
// Both tables below use this pair. A word in the saving table must also stand in the reading table
// with the same bit, or a saved flag is lost on the next load.
struct SFlagWord
{
    const wchar_t* lpWord;
    unsigned long dwBit;
};

// The reading table, in its order: the first matching word wins.
const SFlagWord kFlagWords[] = {
    {L"dynamic", CKyr_Entity::Flag_Dynamic},
    {L"moveable", CKyr_Entity::Flag_Moveable},
    {L"temporary", CKyr_Entity::Flag_Temporary},
    {L"timed", CKyr_Entity::Flag_Timed},
    {L"destroyonanimend", CKyr_Entity::Flag_DestroyOnAnimEnd},
    {L"localplayer", CKyr_Entity::Flag_LocalPlayer},
    {L"noraycast", CKyr_Entity::Flag_NoRaycast},
    {L"nocastshadows", CKyr_Entity::Flag_NoCastShadows},
    {L"noreceiveshadows", CKyr_Entity::Flag_NoReceiveShadows},
    {L"doesnotglow", CKyr_Entity::Flag_DoesNotGlow},
    {L"colider", CKyr_Entity::Flag_Colider},
    {L"alphablended", CKyr_Entity::Flag_AlphaBlended},
    {L"manualactivation", CKyr_Entity::Flag_ManualActivation},
    {L"editorhelper", CKyr_Entity::Flag_EditorHelper},
    {L"donotraycastunlessscripted", CKyr_Entity::Flag_DoNotRaycastUnlessScripted},
};

// The writing order; timed, destroyonanimend and localplayer are run-time
// flags and never written.
const SFlagWord kSavedFlags[] = {
    {L"dynamic", CKyr_Entity::Flag_Dynamic},
    {L"moveable", CKyr_Entity::Flag_Moveable},
    {L"temporary", CKyr_Entity::Flag_Temporary},
    {L"editorhelper", CKyr_Entity::Flag_EditorHelper},
    {L"noraycast", CKyr_Entity::Flag_NoRaycast},
    {L"nocastshadows", CKyr_Entity::Flag_NoCastShadows},
    {L"noreceiveshadows", CKyr_Entity::Flag_NoReceiveShadows},
    {L"doesnotglow", CKyr_Entity::Flag_DoesNotGlow},
    {L"colider", CKyr_Entity::Flag_Colider},
    {L"alphablended", CKyr_Entity::Flag_AlphaBlended},
    {L"manualactivation", CKyr_Entity::Flag_ManualActivation},
    {L"donotraycastunlessscripted", CKyr_Entity::Flag_DoNotRaycastUnlessScripted},
};

// The "scriptfile" text of the graph's "Scene Root" node, or null.
const wchar_t* SceneRootScript(SCompositeFile* lpComposite)
{
    if (!lpComposite)
        return nullptr;
    TGraph<CSys_DataNode>& kGraph = lpComposite->kGraph;
    for (unsigned long i = 0; i < kGraph.GetNumItems(); ++i)
    {
        // The first node of that name decides: when it has no script text the answer is null, and
        // later nodes are not tried.
        TGraph<CSys_DataNode>::Node* lpNode = kGraph.GetNode(i);
        if (!lpNode || !CompareStrings(lpNode->GetName()->Get(), L"Scene Root"))
            continue;
        const wchar_t* lpText = ScanNodeArgument_String(lpNode, L"scriptfile", 0);
        return lpText && lpText[0] ? lpText : nullptr;
    }
    return nullptr;
}
} // namespace

// ---- The composite lookup ---------------------------------------------------

void CKyr_CompositeLookup::_Follow(TPArray<SCompositeFile>& kList)
{
    const unsigned long dwCount = kList.GetNumItems();
    // Only a smaller count is noticed. If entries are replaced or their paths changed without the
    // list shrinking, the old keys stay until Clear is called.
    if (dwCount < dwIndexed)
        Clear();
    // emplace leaves an existing key alone, so a repeated path keeps its lowest index: for a, b, a
    // the map holds a = 0 and b = 1, while dwIndexed ends at 3.
    for (; dwIndexed < dwCount; ++dwIndexed)
        kIndex.emplace(std::wstring(kList[dwIndexed]->strPath.Get()), dwIndexed); // the first stays
}

unsigned long CKyr_CompositeLookup::Find(TPArray<SCompositeFile>& kList, const wchar_t* lpPath)
{
    if (!lpPath)
        return 0xFFFFFFFF;
    _Follow(kList);
    // The match is exact wstring equality, so paths that differ only in case are different keys.
    auto it = kIndex.find(lpPath);
    return it == kIndex.end() ? 0xFFFFFFFF : it->second;
}

unsigned long CKyr_CompositeLookup::FindOrAdd(TPArray<SCompositeFile>& kList, const wchar_t* lpPath)
{
    if (!lpPath)
        return 0xFFFFFFFF;
    const unsigned long dwFound = Find(kList, lpPath);
    if (dwFound != 0xFFFFFFFF)
        return dwFound;
    SCompositeFile* lpFile = kList.Add();
    if (!lpFile)
        return 0xFFFFFFFF;
    // The path must be set before _Follow runs, because the map copies it as the key at that
    // moment. Find has already indexed the older entries, so only this one is added.
    lpFile->strPath = lpPath;
    _Follow(kList);
    return kList.GetNumItems() - 1;
}

Result CKyr_CompositeLookup::Clear()
{
    // The map and the count go together: with the count left standing, _Follow would skip the
    // entries just dropped from the map.
    kIndex.clear();
    dwIndexed = 0;
    return Res_Ok;
}

// ---- The record ---------------------------------------------------------------

namespace
{
// The guid a record starts with: all zero, copied (a default-constructed
// guid asks the system for a new one, a costly call for each of the
// thousands of records a level file gives a guid of their own anyway).
const CSys_Guid& ZeroGuid()
{
    // Built once, on first use; every field of this one default-constructed guid is then
    // overwritten.
    static const CSys_Guid kZero = [] {
        CSys_Guid k;
        k.dwData1 = 0;
        k.wData2 = k.wData3 = k.wData4 = 0;
        for (unsigned char& b : k.bData5)
            b = 0;
        return k;
    }();
    return kZero;
}
} // namespace

CKyr_Entity::CKyr_Entity()
    : kGuid(ZeroGuid()), iCompositeFile(-1), dwFlags(0), iScriptFile(-1), lpEntity(nullptr), bActivatedByHand(0)
{
    szName[0] = 0;
    vsPlacement.Reset();
}

CKyr_Entity::~CKyr_Entity() {}

int CKyr_Entity::IsWaitingForActivation() const
{
    return IsManuallyActivated() && bActivatedByHand != 1 && gbEditor != 1 ? 1 : 0;
}

Result CKyr_Entity::Destroy()
{
    iCompositeFile = -1;
    vsPlacement.Reset();
    szName[0] = 0;
    // The node is only forgotten here, not released. kGuid is left untouched as well, which is why
    // Load has to deal with a record that brings no guid.
    lpEntity = nullptr;
    dwFlags = 0;
    iScriptFile = -1;
    DestroyScriptData();
    DestroyScript();
    return Res_Ok;
}

Result CKyr_Entity::SetName(const wchar_t* lpName)
{
    szName[0] = 0;
    if (lpName)
    {
        // wcsncpy writes no terminator when the source fills the whole count, so the next line
        // sets one: a name of 70 characters keeps its first 63. lpName must not be this record's
        // own szName, whose first character has just been cleared.
        std::wcsncpy(szName, lpName, NameLength - 1);
        szName[NameLength - 1] = 0;
    }
    return Res_Ok;
}

unsigned long CKyr_Entity::GetFlagForWord(const wchar_t* lpWord)
{
    if (!lpWord)
        return 0;
    for (const SFlagWord& kWord : kFlagWords)
        if (CompareStrings(kWord.lpWord, lpWord))
            return kWord.dwBit;
    // With 0 for an unknown word, Load can OR the result in without a check.
    return 0;
}

const wchar_t* CKyr_Entity::GetSavedScriptPath(const wchar_t* lpPath)
{
    if (!lpPath || std::wcslen(lpPath) <= 5)
        return nullptr;
    // The result points into lpPath and lives only as long as that string. A path of 12 characters
    // gives its last 7.
    return lpPath + 5;
}

Result CKyr_Entity::ExecuteScriptEvent(unsigned long dwEvent, unsigned long dwParameter)
{
    CEngine_ScriptData* lpData = GetScriptData();
    CEngine_ScriptSystem* lpSystem = GetScriptSystem();
    if (!lpData || !lpSystem)
        return Res_Error;
    // The outcome of the call is not looked at; Res_Ok means only that the event was handed on.
    lpSystem->ExecuteFunction(*lpData, dwEvent, dwParameter);
    return Res_Ok;
}

Result CKyr_Entity::Load(CFile_Parser* lpParser, CFile_IOCallback*, TPArray<SCompositeFile>& kComposites,
                         TPArray<CSys_String>& kScripts, CKyr_CompositeLookup* lpLookup)
{
    Destroy();
    if (!lpParser)
        return Res_Error;
    wchar_t szLine[Parser_LineSize];
    int bOpened = 0, bGuid = 0;
    while (lpParser->GetBlockLine(szLine) == Res_Ok)
    {
        if (!szLine[0])
            continue; // a blank line
        if (kyrlevel::IsOpen(szLine))
        {
            // The first opening line is the record's own. A later one belongs to a line not
            // recognised here, and its block must be consumed whole, or its lines would be read as
            // the record's.
            if (bOpened)
                kyrlevel::SkipOpenedBlock(lpParser); // a block of an unknown line
            bOpened = 1;
            continue;
        }
        // A content line before any opening line shows that the block is already open, so the next
        // opening line counts as nested.
        bOpened = 1;
        if (RecognizeWord(L"addvs:", szLine))
            kyrlevel::LoadVectorSpace(lpParser, vsPlacement);
        else if (RecognizeWord(L"addcompositefile:", szLine))
        {
            const wchar_t* lpPath = kyrlevel::Rest(szLine, L"addcompositefile:");
            // Without a shared lookup this empty one indexes the whole list again for each
            // composite line.
            CKyr_CompositeLookup kLocal;
            unsigned long dwIndex = (lpLookup ? lpLookup : &kLocal)->FindOrAdd(kComposites, lpPath);
            iCompositeFile = dwIndex == 0xFFFFFFFF ? -1 : static_cast<int>(dwIndex);
        }
        else if (RecognizeWord(L"addguid:", szLine))
        {
            const wchar_t* lpText = kyrlevel::Rest(szLine, L"addguid:");
            kyrlevel::ReadGuid(kGuid, lpText);
            bGuid = 1;
        }
        else if (RecognizeWord(L"addname:", szLine))
            SetName(kyrlevel::Rest(szLine, L"addname:"));
        else if (RecognizeWord(L"addscript:", szLine))
        {
            // Paths are not compared here, unlike composites: two records with the same script get
            // two entries. When the list cannot grow, the index stays as it was.
            CSys_String* lpScript = kScripts.Add();
            if (lpScript)
            {
                *lpScript = kyrlevel::Rest(szLine, L"addscript:");
                iScriptFile = static_cast<int>(kScripts.GetNumItems() - 1);
            }
        }
        else if (RecognizeWord(L"addflag:", szLine))
            dwFlags |= GetFlagForWord(kyrlevel::Rest(szLine, L"addflag:"));
    }
    if (!bGuid)
        kGuid.Create(); // a record without one gets a new guid, not a reused record's old one
    return Res_Ok;
}

Result CKyr_Entity::_SaveScriptLine(CFile_Saver* lpSaver, SCompositeFile* lpComposite,
                                    CEngine_ScriptSystem* lpScriptSystem)
{
    ScriptHandle hScript = GetScript();
    if (hScript.IsValid() && lpScriptSystem && lpScriptSystem->GetScriptManager())
    {
        CSys_String kPath;
        if (lpScriptSystem->GetScriptManager()->GetObjectPathAndName(hScript, kPath) == Res_Ok)
        {
            const wchar_t* lpSaved = GetSavedScriptPath(kPath.Get());
            if (lpSaved)
                lpSaver->Write(0, L"addscript: %s", lpSaved);
        }
        // A loaded script ends the matter even when its path was too short or could not be found;
        // the composite's text is not used in its place.
        return Res_Ok;
    }
    // This text is written whole, without the cut of five characters.
    const wchar_t* lpFallback = SceneRootScript(lpComposite);
    if (lpFallback)
        lpSaver->Write(0, L"addscript: %s", lpFallback);
    return Res_Ok;
}

Result CKyr_Entity::Save(CFile_Saver* lpSaver, SCompositeFile* lpComposite, CEngine_ScriptSystem* lpScriptSystem)
{
    if (!lpSaver || lpSaver->StartBlock() != Res_Ok)
        return Res_Error;
    lpSaver->Write(0, L"addvs:");
    vsPlacement.Save(lpSaver);
    lpSaver->Write(0, L"addcompositefile: %s", lpComposite ? lpComposite->strPath.Get() : L"");
    lpSaver->Write(0, L"addname: %s", szName);
    wchar_t szGuid[64];
    // Keeps the buffer a valid string for the line below even if WriteToString puts nothing in it.
    szGuid[0] = 0;
    kGuid.WriteToString(szGuid, 64);
    lpSaver->Write(0, L"addguid: %s", szGuid);
    _SaveScriptLine(lpSaver, lpComposite, lpScriptSystem);
    // Two words share the bit 0x4000, so flags 0x4001 give three lines: dynamic, editorhelper and
    // donotraycastunlessscripted. Reading them back ORs the same bit twice and yields 0x4001
    // again.
    for (const SFlagWord& kWord : kSavedFlags)
        if (dwFlags & kWord.dwBit)
            lpSaver->Write(0, L"addflag: %s", kWord.lpWord);
    lpSaver->EndBlock();
    return Res_Ok;
}
