// The world's first form: construction and the records' world link.
#include "ulmex_kyr_world.h"

#include "ulmex_kyr_database_worldlink.h"

namespace
{
Result WorldSendMessageToParent(CKyr_World* lpWorld, unsigned long dwType, unsigned long dwParameter, void* lpData)
{
    return lpWorld->SendMessageToParent(dwType, dwParameter, lpData);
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
}
} // namespace

CKyr_World::CKyr_World()
    : bInitialized(0), bMaster(0), iProcessedColumn(NoSector), iProcessedRow(NoSector), dwLogicFrameUpdate(0)
{
    BindWorldLink();
    kActiveSectors.SetGrowStep(128);
    kLevel.SetWorld(this);
}

CKyr_World::~CKyr_World() { kLevel.Destroy(); }
