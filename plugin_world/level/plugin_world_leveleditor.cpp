#include "plugin_world_leveleditor.h"

#include "ulmex_kyr_level.h"

CKyr_LevelEditor::CKyr_LevelEditor()
    : lpGraphics(nullptr), lpAudioSystem(nullptr), lpScriptSystem(nullptr), lpEnvironment(nullptr),
      lpWorldInitData(nullptr), lpLevel(nullptr), lpEditInfo(nullptr)
{
}

Result CKyr_LevelEditor::SetWorldInitData(CKyr_WorldInitData* lpData)
{
    lpWorldInitData = lpData;
    return Res_Ok;
}

Result CKyr_LevelEditor::SetLevel(CKyr_Level* lpNewLevel)
{
    lpLevel = lpNewLevel;
    return Res_Ok;
}

Result CKyr_LevelEditor::SetWorldEditInfo(CKyr_WorldEditInfo* lpInfo)
{
    lpEditInfo = lpInfo;
    return Res_Ok;
}

Result CKyr_LevelEditor::Create(CGraphics_System* lpSystem, CAudio_System* lpAudio, CEngine_ScriptSystem* lpScripts,
                                CKyr_Environment* lpEnv, CKyr_WorldInitData* lpData)
{
    lpGraphics = lpSystem;
    lpAudioSystem = lpAudio;
    lpScriptSystem = lpScripts;
    lpEnvironment = lpEnv;
    lpWorldInitData = lpData;
    return Res_Ok;
}

float CKyr_LevelEditor::GetRaycastDistance(const CMath_Vector3& kOrigin, const CMath_Vector3& kDirection)
{
    if (!lpLevel)
        return -1.0f;
    CEngine_EntityManager::SEM_RaycastInfo kInfo;
    if (lpLevel->Raycast(kOrigin, kDirection, &kInfo) != Res_Ok || !kInfo.lpEntity)
        return -1.0f;
    return kInfo.fDistance;
}
