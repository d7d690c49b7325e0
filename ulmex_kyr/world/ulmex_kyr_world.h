// CKyr_World: the game world. It owns everything a loaded map needs and
// advances it once per game tick. This is the world's first form: the map
// description, the level, the player's progress and the window of active
// sectors around the player; creation, the tick, messages and services
// complete it.
//
// The window: with d = sc_dRenderingDistance, the sectors from
// max(0, min(c - d, across - 1)) up to, not including, max(1, min(c + d + 1,
// across)) (rows likewise) are kept active around the focus sector (c, r).
// A newly activated sector gets 10 s of grace, kept only until the window
// holds it again; a sector outside the window whose grace has run out is
// deactivated.
#pragma once

#include "ulmex_kyr_api.h"

#include "core_animation_object.h"
#include "core_audio_object.h"
#include "core_graphics_system_object.h"
#include "core_math_vector.h"
#include "core_scriptsystem_object.h"
#include "core_system_nodeobject.h"
#include "core_system_string.h"
#include "core_templates.h"
#include "ulmex_kyr_database_playerdata.h"
#include "ulmex_kyr_level.h"
#include "ulmex_kyr_terrain_worldinitdata.h"
#include "ulmex_physics_api.h"

class ULMEX_KYR_API CKyr_World : public CGraphics_System_Object,
                                 public CAudio_System_Object,
                                 public CEngine_Script_System_Object,
                                 public CEngine_Animation_System_Object,
                                 public CPhysics_System_Object,
                                 public CSys_NodeObject
{
public:
    enum
    {
        NoSector = -10000
    };
    static constexpr float SectorGraceTime = 10.0f;

    // One entry of the world's active-sector list.
    struct SActiveSector
    {
        unsigned long dwColumn;
        unsigned long dwRow;
        float fGraceTime;
    };

    // Binds the records' world link (once per process) and gives the level
    // its world.
    CKyr_World();
    ~CKyr_World() override;
    CKyr_World(const CKyr_World&) = delete;
    CKyr_World& operator=(const CKyr_World&) = delete;

    int IsInitialized() const { return bInitialized; }
    int GetMaster() const { return bMaster; }
    Result SetMaster(int bValue)
    {
        bMaster = bValue;
        return Res_Ok;
    }
    CSys_String& GetFolder() { return strFolder; }
    CKyr_WorldInitData* GetWorldInitData() { return &kWorldInitData; }
    CKyr_Level* GetLevel() { return &kLevel; }
    CDataBase_PlayerData* GetPlayerData() { return &kPlayerData; }
    unsigned long GetLogicFrameUpdate() const { return dwLogicFrameUpdate; }
    Result SetLogicFrameUpdate(unsigned long dwValue)
    {
        dwLogicFrameUpdate = dwValue;
        return Res_Ok;
    }

    // ---- Sectors -----------------------------------------------------------
    // The window around the position; bChanged 1 when a sector was activated
    // or deactivated. 0 (with the sectors processed so far) when the list
    // cannot grow, else 1.
    Result _ProcessSectors(const CMath_Vector3& vPosition, float fStep, int& bChanged);
    // The player data counts a visit, then the level activates the sector.
    Result _ActivateSector(unsigned long dwColumn, unsigned long dwRow);
    Result _DeactivateSector(unsigned long dwColumn, unsigned long dwRow);
    Result _DeactivateAllSectors();
    int IsSectorActive(unsigned long dwColumn, unsigned long dwRow) const;
    unsigned long GetNumActiveSectors() const { return kActiveSectors.GetNumItems(); }
    const SActiveSector* GetActiveSector(unsigned long dwIndex) const { return kActiveSectors.Get(dwIndex); }
    int GetProcessedSectorColumn() const { return iProcessedColumn; }
    int GetProcessedSectorRow() const { return iProcessedRow; }

    // The window's first and one-past-last index along one axis of n
    // sectors around c, for a distance d; never empty, never past n (for n
    // at least 1).
    static void GetSectorWindow(long long c, long long d, unsigned long n, unsigned long& dwFirst,
                                unsigned long& dwEnd);

    // ---- Services (ulmex_kyr_world_attachments.cpp) ------------------------
    // Rebuilds the entity's tree from its creature data and resets its
    // animation blending, whose result it gives; 0 without the entity, a
    // loaded template, creature data or a tree.
    Result UpdateDynamicEntityAttachments(const unsigned long long& qwID);

protected:
    int bInitialized;
    int bMaster;
    CSys_String strFolder;
    CKyr_WorldInitData kWorldInitData;
    CKyr_Level kLevel;
    CDataBase_PlayerData kPlayerData;
    TArray<SActiveSector> kActiveSectors;
    int iProcessedColumn;
    int iProcessedRow;
    unsigned long dwLogicFrameUpdate;
};
