/*
 * Couples the game world with the editors that change its parts, and writes the edited world back
 * to its folder. Create points each editor at the world's own objects, so edits land directly in
 * what SaveToFolder later writes. The terrain layer graphs are the exception: they are loaded and
 * saved through the terrain editor. Device resets and teardown reach the editors before the base
 * world.
 */
#include "plugin_world_data.h"

#include "core_system_log.h"
#include "core_system_loglevels.h"
#include "core_system_string.h"

#include <windows.h>

namespace
{
CSys_String FolderFile(CSys_String& kFolder, const wchar_t* lpName)
{
    CSys_String kPath;
    kPath.Write(L"%s\\%s", kFolder.Get(), lpName);
    return kPath;
}
} // namespace

Result CWorldData::MoveTime(CMath_Vector3 vPosition, float fStep, float)
{
    // The caller's last float is ignored; the base world gets a constant 1 instead.
    if (IsInitialized())
        CKyr_World::MoveTime(vPosition, fStep, 1);
    return Res_Ok;
}

Result CWorldData::CreateNew()
{
    Destroy();
    return Res_Ok;
}

Result CWorldData::Destroy()
{
    // The level editor holds a pointer to the level, so it has to let go before the base class
    // destroys the world.
    kLevelEditor.ForgetLevel();
    return CKyr_World::Destroy();
}

Result CWorldData::Create(CGraphics_System* lpGraphics, CAudio_System* lpAudio, CEngine_ScriptSystem* lpScripts,
                          CEngine_Animation_System* lpAnimation, CG_Renderer* lpGui, const wchar_t* lpFolder,
                          CFile_IOCallback* lpCallback)
{
    kEnvironmentEditor.SetWorldInitData(GetWorldInitData());
    kEnvironmentEditor.SetEnvironment(GetEnvironment());
    GetTerrain()->SetUseOptimizedTextureLookups(0);
    kTerrainEditor.SetWorldInitData(GetWorldInitData());
    kTerrainEditor.SetTerrain(GetTerrain());
    kLevelEditor.ForgetLevel(); // the world's Create replaces the level
    kLevelEditor.SetWorldInitData(GetWorldInitData());
    kLevelEditor.SetLevel(GetLevel());
    kLevelEditor.Create(lpGraphics, lpAudio, lpScripts, GetEnvironment(), GetWorldInitData());
    kAISystemEditor.SetWorldInitData(GetWorldInitData());
    kAISystemEditor.SetAISystem(GetAISystem());
    kAISystemEditor.Create(lpGraphics, GetWorldInitData(), this, GetPhysicsSystem());
    kRiverSystemEditor.SetWorldInitData(GetWorldInitData());
    kRiverSystemEditor.SetRiverSystem(GetRiverSystem());
    kRiverSystemEditor.Create(lpGraphics, GetWorldInitData());
    // The editors above already have their pointers when the world is created; the terrain
    // editor's own Create and its layer graphs follow afterwards. No result is checked, so Res_Ok
    // here does not tell whether loading succeeded.
    CKyr_World::Create(lpGraphics, lpAudio, lpScripts, lpAnimation, lpGui, lpFolder, lpCallback);
    kTerrainEditor.Create(lpGraphics, GetWorldInitData(), GetEnvironment(), GetTerrainHeights());
    CSys_String kPath;
    // A null folder becomes an empty string, because %s must not receive a null pointer.
    kPath.Write(L"%s\\level.terrain_data", lpFolder ? lpFolder : L"");
    kTerrainEditor.LoadLayerGraphsFromFile(kPath.Get());
    return Res_Ok;
}

Result CWorldData::Invalidate()
{
    kTerrainEditor.Invalidate();
    kLevelEditor.Invalidate();
    kAISystemEditor.Invalidate();
    kRiverSystemEditor.Invalidate();
    // Only the base world's result is passed on; those of the editors are dropped. Restore does
    // the same.
    return CKyr_World::Invalidate();
}

Result CWorldData::Restore()
{
    kTerrainEditor.Restore();
    kLevelEditor.Restore();
    kAISystemEditor.Restore();
    kRiverSystemEditor.Restore();
    return CKyr_World::Restore();
}

// Logs a writer that failed; 1 when the file was written.
int CWorldData::SaveFile(const wchar_t* lpName, int bWritten)
{
    // Writes nothing itself: the caller has already run the writer and passes its outcome, which
    // is logged by file name and handed back for the running total.
    if (!bWritten && Log)
        Log->Write(Log_Error, L"...failed to write %s", FolderFile(GetFolder(), lpName).Get());
    return bWritten;
}

Result CWorldData::SaveToFolder(const wchar_t* lpFolder)
{
    if (!IsInitialized())
    {
        if (Log)
            Log->Write(Log_Error, L"...no level loaded, nothing saved to '%s'",
                       lpFolder ? lpFolder : GetFolder().Get());
        return Res_Error;
    }
    // This changes the world's own folder, so a later call with null saves to the same place. With
    // null now, the current folder is kept.
    if (lpFolder)
        GetFolder().Write(L"%s", lpFolder);
    // The result is ignored because the call also fails when the folder already exists. It creates
    // only the last path component; with a missing parent, the writers below fail and are logged.
    CreateDirectoryW(GetFolder().Get(), nullptr);
    CSys_String& kFolder = GetFolder();
    int bAll = 1;
    // The temporary path lives until the end of the full statement, so the pointer from Get stays
    // valid while the writer runs. Using &= rather than && lets every writer run after a failure,
    // while a single 0 keeps bAll at 0.
    bAll &= SaveFile(L"mapinfo.txt",
                     GetWorldInitData()->SaveToFile(FolderFile(kFolder, L"mapinfo.txt").Get()) == Res_Ok);
    bAll &= SaveFile(L"environment.txt",
                     GetEnvironment()->SaveToFile(FolderFile(kFolder, L"environment.txt").Get()) == Res_Ok);
    bAll &= SaveFile(L"level.terrain_height",
                     GetTerrainHeights()->SaveToFile(FolderFile(kFolder, L"level.terrain_height").Get()) == Res_Ok);
    // The same file name that Create reads, so the layer graphs return when this folder is opened
    // again.
    bAll &= SaveFile(L"level.terrain_data",
                     kTerrainEditor.SaveLayerGraphsToFile(FolderFile(kFolder, L"level.terrain_data").Get()) == Res_Ok);
    bAll &= SaveFile(L"level.terrain_chunks",
                     GetTerrain()->SaveToFile(FolderFile(kFolder, L"level.terrain_chunks").Get()) == Res_Ok);
    bAll &= SaveFile(L"level.ai", GetAISystem()->SaveToFile(FolderFile(kFolder, L"level.ai").Get()) == Res_Ok);
    bAll &= SaveFile(L"level.rivers",
                     GetRiverSystem()->SaveToFile(FolderFile(kFolder, L"level.rivers").Get()) == Res_Ok);
    bAll &= SaveFile(L"level.level_data",
                     GetLevel()->SaveToFile(FolderFile(kFolder, L"level.level_data").Get()) == Res_Ok);
    // A failure does not undo the files already written, so the folder may then hold a mix of new
    // and old files.
    return bAll ? Res_Ok : Res_Error;
}
