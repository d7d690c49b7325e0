// CWorldData: the level the world editor works on, the game's world with
// the five editing models of the tools wired to its parts, so that every
// tool edits the data the game loads.
//
// Create wires the models, loads the level folder through the world and
// then reads the layer graphs of "<folder>\level.terrain_data" into the
// terrain editor (a folder without the file leaves none). It answers 1 even
// when the level did not load: the world then stays uninitialised and draws
// and moves nothing.
//
// SaveToFolder writes the eight files the world reads back, in this order:
// mapinfo.txt, environment.txt, level.terrain_height, level.terrain_data,
// level.terrain_chunks, level.ai, level.rivers, level.level_data. Each file
// replaces the old one only after a complete write. Every file is tried; a
// writer that fails is logged at level 3 with its path and makes the answer
// 0. An uninitialised world (a failed load, CreateNew) is not saved at all,
// so that no empty world overwrites a level (level-3 line, 0).
// "level.locations", the day files and "editinfo.txt" are not written here.
//
// Main thread only. Not copyable.
#pragma once

#include "plugin_world_ai_editor.h"
#include "plugin_world_environmenteditor.h"
#include "plugin_world_leveleditor.h"
#include "plugin_world_rivers_editor.h"
#include "plugin_world_terraineditor.h"

#include "ulmex_kyr_world.h"

class CWorldData : public CKyr_World
{
public:
    // The world, then the models in the order of the members.
    CWorldData() = default;
    // The models in reverse order, then the world.
    ~CWorldData() override = default;

    // Advances the world by the step while it is initialised (the time is
    // not used). 1.
    virtual Result MoveTime(CMath_Vector3 vPosition, float fStep, float fTime);
    // Discards the loaded level. 1.
    virtual Result CreateNew();
    // The level editor lets go of the level's entities (its selection, the
    // composite being placed, the set members), then the world goes.
    Result Destroy();

    Result Create(CGraphics_System* lpGraphics, CAudio_System* lpAudio, CEngine_ScriptSystem* lpScripts,
                  CEngine_Animation_System* lpAnimation, CG_Renderer* lpGui, const wchar_t* lpFolder,
                  CFile_IOCallback* lpCallback);
    // The terrain, level, AI and river editors, then the world. 1.
    Result Invalidate();
    Result Restore();
    // With a folder, the level's folder becomes it first. See the top.
    Result SaveToFolder(const wchar_t* lpFolder);

    CKyr_EnvironmentEditor* GetEnvironmentEditor() { return &kEnvironmentEditor; }
    CKyr_TerrainEditor* GetTerrainEditor() { return &kTerrainEditor; }
    CKyr_LevelEditor* GetLevelEditor() { return &kLevelEditor; }
    CKyr_AISystemEditor* GetAISystemEditor() { return &kAISystemEditor; }
    CKyr_RiverSystemEditor* GetRiverSystemEditor() { return &kRiverSystemEditor; }

private:
    int SaveFile(const wchar_t* lpName, int bWritten);

    CKyr_EnvironmentEditor kEnvironmentEditor;
    CKyr_TerrainEditor kTerrainEditor;
    CKyr_LevelEditor kLevelEditor;
    CKyr_AISystemEditor kAISystemEditor;
    CKyr_RiverSystemEditor kRiverSystemEditor;
};
