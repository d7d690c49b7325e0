/*
 * Keeps a region's name and its optional script, and reads and writes both as a text block. Load
 * passes the name to SetName and hands a script path to the inherited script object, which then
 * holds the script and its data. Save asks the script manager for that path again, since the
 * region keeps no path of its own. The destructor goes through Destroy, so the script data is
 * released before the script.
 */
#include "ulmex_kyr_environment_region.h"

#include "core_file_parser.h"
#include "core_file_saver.h"
#include "core_scriptsystem_system.h"
#include "core_system_text.h"

#include <cwchar>

CKyr_Region::CKyr_Region() {}

CKyr_Region::CKyr_Region(const CKyr_Region& kOther) : CEngine_ScriptedObject(kOther), kName(kOther.kName) {}

CKyr_Region& CKyr_Region::operator=(const CKyr_Region& kOther)
{
    if (this != &kOther)
    {
        CEngine_ScriptedObject::operator=(kOther);
        kName = kOther.kName;
    }
    return *this;
}

CKyr_Region::~CKyr_Region()
{
    Destroy();
    kName.Clear();
}

Result CKyr_Region::SetName(const wchar_t* lpName)
{
    kName.Write(L"%s", lpName ? lpName : L"");
    return Res_Ok;
}

Result CKyr_Region::Destroy()
{
    DestroyScriptData();
    DestroyScript();
    return Res_Ok;
}

Result CKyr_Region::Load(CFile_Parser* lpParser, CFile_IOCallback*, CEngine_ScriptSystem* lpSystem)
{
    wchar_t szLine[Parser_LineSize], szValue[Parser_LineSize];
    while (lpParser && lpParser->GetBlockLine(szLine) == Res_Ok)
    {
        const int bName = RecognizeWord(L"name:", szLine);
        if (!bName && !RecognizeWord(L"script:", szLine))
            continue;
        wcscpy(szValue, szLine);
        if (MoveString(szValue, nullptr) != Res_Ok)
            szValue[0] = 0;
        // An empty value clears the name but leaves the script as it was.
        if (bName)
            SetName(szValue);
        else if (szValue[0] && lpSystem)
        {
            CreateScript(lpSystem, szValue);
            CreateScriptData(lpSystem);
        }
    }
    return Res_Ok;
}

Result CKyr_Region::Save(CFile_Saver* lpSaver)
{
    if (!lpSaver || lpSaver->StartBlock() != Res_Ok)
        return Res_Error;
    lpSaver->Write(0, L"name: %s", kName.Get() ? kName.Get() : L"");
    CSys_String kPath;
    CEngine_ScriptSystem* lpSystem = GetScriptSystem();
    // The length test makes sure something follows the five characters of "root\": "root\a.script"
    // is written as "a.script", and a bare "root\" writes no script line.
    if (kScript.GetHandle() && lpSystem && lpSystem->GetScriptManager() &&
        lpSystem->GetScriptManager()->GetObjectPathAndName(kScript, kPath) == Res_Ok && kPath.Get() &&
        wcslen(kPath.Get()) > 5)
    {
        // The manager reports "root\" before the path the file holds.
        lpSaver->Write(0, L"script: %s", kPath.Get() + 5);
    }
    lpSaver->EndBlock();
    return Res_Ok;
}
