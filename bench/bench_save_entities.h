// The save benchmarks' level content: n marauders on a grid in the open
// part of the play-size level, the first flagged as the local player and
// made the client's ControlledEntityID; every dynamic entity before them
// is deleted.
#pragma once

#include "game_kyr_client_gameclient.h"

inline void FillWithMarauders(CKyrClient_Client& c, unsigned long n)
{
    static const wchar_t* const kCreature = L"gamedata\\kyr\\creatures\\level_a\\monsters\\combat\\marauder.creature";
    CKyr_Level* lpLevel = c.GetWorld()->GetLevel();
    while (lpLevel->GetNumDynamicEntities())
        lpLevel->DeleteDynamicEntity(0);
    for (unsigned long i = 0; i < n; ++i)
    {
        CMath_VectorSpace vs;
        vs.Reset();
        vs.kPosition = CMath_Vector3(1000.0f + (i % 20) * 3.0f, 6.0f, 60.0f + (i / 20) * 3.0f);
        const unsigned long long qwID = lpLevel->GetUniqueDynamicEntityID();
        lpLevel->AddDynamicEntityFromDataBase(kCreature, qwID, vs);
        if (i == 0)
            if (CKyr_DynamicEntity* e = lpLevel->GetDynamicEntityByID(qwID))
            {
                e->SetFlags(e->GetFlags() | CKyr_Entity::Flag_LocalPlayer);
                c.SetControlledEntityID(qwID);
            }
    }
}
