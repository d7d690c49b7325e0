// The world's first form: construction and the records' world link.
#include "ulmex_kyr_world.h"

#include "ulmex_kyr_database_worldlink.h"

namespace
{
Result WorldSendMessageToParent(CKyr_World* lpWorld, unsigned long dwType, unsigned long dwParameter, void* lpData)
{
    return lpWorld->SendMessageToParent(dwType, dwParameter, lpData);
}

Result WorldCreatureHealthChanged(CKyr_World* lpWorld, CKyr_DynamicEntity* lpEntity, int iOld, int iNew)
{
    return lpWorld->CreatureHealthChanged(lpEntity, iOld, iNew);
}

CDataBase_Rules* WorldGetRules(CKyr_World* lpWorld) { return lpWorld->GetRules(); }

Result WorldSpawnCreature(CKyr_World* lpWorld, unsigned long dwEmitter, const unsigned long long& qwID,
                          CKyr_DynamicEntity** lppOut)
{
    return lpWorld->_SpawnCreature(dwEmitter, qwID, lppOut);
}

Result WorldUpdateAttachments(CKyr_World* lpWorld, const unsigned long long& qwID)
{
    return lpWorld->UpdateDynamicEntityAttachments(qwID);
}

// The records reach the world through the link; bound once, before the
// first world exists.
void BindWorldLink()
{
    static bool bBound = false;
    if (bBound)
        return;
    bBound = true;
    Kyr_GetWorldLink()->SendMessageToParent = &WorldSendMessageToParent;
    Kyr_GetWorldLink()->CreatureHealthChanged = &WorldCreatureHealthChanged;
    Kyr_GetWorldLink()->GetRules = &WorldGetRules;
    Kyr_GetWorldLink()->SpawnCreature = &WorldSpawnCreature;
    Kyr_GetWorldLink()->UpdateDynamicEntityAttachments = &WorldUpdateAttachments;
}
} // namespace

CKyr_World::CKyr_World()
    : lpConsole(nullptr), fCurrentHour(10.0f), bInitialized(0), bMaster(0), iProcessedColumn(NoSector),
      iProcessedRow(NoSector), dwLogicFrameUpdate(0)
{
    BindWorldLink();
    kActiveSectors.SetGrowStep(128);
    kLevel.SetWorld(this);
}

CKyr_World::~CKyr_World()
{
    kLevel.Destroy();
    // The emitters hold creature definitions: they go before the manager.
    kAISystem.Destroy();
}
