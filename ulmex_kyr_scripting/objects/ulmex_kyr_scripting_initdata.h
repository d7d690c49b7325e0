// SScriptInitData: the record a host fills once and makes its script
// system's user data; every node function and every script object created
// receives it. Any field may be null: the world editor, for one, has no GUI
// renderer (field 4), and no host writes the script entity slot (field 7)
// after set-up.
#pragma once

#include "ulmex_entitymanager.h"

class CAudio_System;
class CEngine_Animation_System;
class CG_Renderer;
class CGraphics_System;
class CKyr_Environment;
class CKyr_World;

// Eight pointers in this order; copied as a whole.
struct SScriptInitData
{
    CGraphics_System* lpGraphicsSystem;                     // 1: nodes reach the effects system through it
    CAudio_System* lpAudioSystem;                           // 2
    CEngine_Animation_System* lpAnimationSystem;            // 3
    CG_Renderer* lpGuiRenderer;                             // 4: language texts come from its language
    CKyr_Environment* lpEnvironment;                        // 5: the world's environment
    CKyr_World* lpWorld;                                    // 6
    TNode<CEngine_EntityManager::CEM_Entity>* lpScriptEntity; // 7: the world keeps this field's address
    void* lpHostData;                                       // 8: the host's own; no node reads it
};
