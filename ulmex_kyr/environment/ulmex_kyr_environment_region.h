// A region: a named area of the map with an optional script. The
// environment's sector table assigns every sector to a region; the world
// sends the regions' scripts "entered" and "left" as the player crosses.
#pragma once

#include "ulmex_kyr_api.h"

#include "core_scriptsystem_scriptedobject.h"
#include "core_system_string.h"

class CFile_Parser;
class CFile_Saver;
class CFile_IOCallback;

class ULMEX_KYR_API CKyr_Region : public CEngine_ScriptedObject
{
public:
    CKyr_Region();
    // Copies the scripted part (its own script reference and data) and the
    // name.
    CKyr_Region(const CKyr_Region& kOther);
    CKyr_Region& operator=(const CKyr_Region& kOther);
    ~CKyr_Region() override;

    // The region's block: "name:" takes the rest of the line; a "script:"
    // with a path, given a script system, loads the script and makes its
    // data. Res_Ok.
    Result Load(CFile_Parser* lpParser, CFile_IOCallback* lpCallback, CEngine_ScriptSystem* lpSystem);
    // "{", "name: %s", with a script "script: %s" (the path below the
    // script manager's root), "}". Res_Error when the block cannot open.
    Result Save(CFile_Saver* lpSaver);
    // Destroys the script data, then the script. Res_Ok.
    Result Destroy();

    const wchar_t* GetName() const { return kName.Get(); }
    Result SetName(const wchar_t* lpName);
    // 1 when a script resource is held.
    int HasScript() const { return kScript.GetHandle() != nullptr; }

private:
    CSys_String kName;
};
