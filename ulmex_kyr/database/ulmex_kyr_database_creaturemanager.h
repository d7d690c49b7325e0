// The creature-template manager: templates by .creature path, shared and
// reference counted (TResourceManager). The world owns one, sets its rules,
// audio system, animation system and player data before it loads a level,
// and requests templates for immediate loading when it spawns creatures.
//
// A request of a path already loaded shares its template; an unreadable
// path logs "failed to load resource: %s" and fails. The manager's lock
// guards its tree of handles: two threads requesting one path together get
// one template (the later build is dropped), and the count of created
// templates counts both builds.
#pragma once

#include "ulmex_kyr_api.h"

#include "ulmex_kyr_database_creature.h"

#include "core_templates_resourcemanager.h"

#include <atomic>

template <class T> class TDataBaseResourceManager;

template <> class ULMEX_KYR_API TDataBaseResourceManager<CDataBase_Creature>
    : public TResourceManager<CDataBase_Creature>,
      public CEngine_Animation_System_Object,
      public CAudio_System_Object,
      public CDataBase_Rules_Object
{
public:
    // An empty tree, no player data, count 0.
    TDataBaseResourceManager();
    ~TDataBaseResourceManager() override;

    Result SetPlayerData(CDataBase_PlayerData* lpData)
    {
        lpPlayerData = lpData;
        return Res_Ok;
    }
    CDataBase_PlayerData* GetPlayerData() const { return lpPlayerData; }
    // Templates built so far.
    unsigned long GetNumCreatedTemplates() const { return dwNumTemplates.load(); }

    // Gives the new template the manager's rules, audio system and player
    // data, reads it with the manager's animation system and counts it.
    // Res_Ok.
    Result InitializeObject(CDataBase_Creature* lpObject, CFile_Parser* lpParser, unsigned long dwFlags) override;

private:
    CDataBase_PlayerData* lpPlayerData;
    std::atomic<unsigned long> dwNumTemplates;
};

typedef TDataBaseResourceManager<CDataBase_Creature> CDataBase_CreatureManager;
