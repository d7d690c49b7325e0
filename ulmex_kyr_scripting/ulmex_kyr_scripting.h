// The game's script node library: every event, object type and function
// node that the game's scripts use, handed to the script runtime (which
// compiles and runs the graphs) and to the script editor's palette.
//
// A declaration is a null-terminated array of wide lines "key:<tab>value":
// "name:" and "path:" (the palette folder, '/' between folders) first, then
// "flowin:", one "flowout:" per flow output (in the order of the output
// numbers a node function returns), one "input:" per parameter ("Label -
// Type"), "enum:" choices and "file:" pickers ("folder extension") of the
// input before them. Both consumers copy what they keep.
//
// Every function here returns Res_Ok: refusals of the runtime (a name that
// is registered already) are ignored, so a second registration leaves the
// first in force while the palette receives every node again. The runtime
// is called only when the register flag is exactly 1, the palette only when
// an editor is given (kinds: 0 event, 1 object type, 2 function, 3 system).
#pragma once

#include "ulmex_kyr_scripting_api.h"
#include "ulmex_kyr_scripting_holders.h"
#include "ulmex_kyr_scripting_initdata.h"
#include "ulmex_kyr_scripting_nodes_animation.h"
#include "ulmex_kyr_scripting_object.h"
#include "ulmex_kyr_scripting_readers.h"
#include "ulmex_kyr_scripting_resources.h"
#include "ulmex_kyr_scripting_values.h"

#include "core_scriptsystem_system.h"

class CGui_ScriptEditor;

// Everything, in this order: the events, the object types (their order fixes
// the type ids, Int 0 ... Sound_List 15), the function groups, and with an
// editor the palette's "System_CallFunction" and "System_Function".
ULMEX_KYR_SCRIPTING_API Result RegisterScriptSystemObjects(CEngine_ScriptSystem& kSystem, CGui_ScriptEditor* lpEditor,
                                                           int bRegister);

ULMEX_KYR_SCRIPTING_API Result RegisterScriptSystemFunction(CEngine_ScriptSystem& kSystem, CGui_ScriptEditor* lpEditor,
                                                            PFN_ScriptFunction lpFunction,
                                                            const wchar_t** lpDeclaration, int bRegister);
ULMEX_KYR_SCRIPTING_API Result RegisterScriptSystemObject(CEngine_ScriptSystem& kSystem, CGui_ScriptEditor* lpEditor,
                                                          PFN_ScriptObjectCallback lpCallback,
                                                          const wchar_t** lpDeclaration, int bRegister);
ULMEX_KYR_SCRIPTING_API Result RegisterScriptSystemEvent(CEngine_ScriptSystem& kSystem, CGui_ScriptEditor* lpEditor,
                                                         const wchar_t** lpDeclaration, int bRegister);
// Palette only; the flag is not read.
ULMEX_KYR_SCRIPTING_API Result RegisterScriptSystemSystemCalls(CEngine_ScriptSystem& kSystem,
                                                               CGui_ScriptEditor* lpEditor,
                                                               const wchar_t** lpDeclaration, int bRegister);

// The groups, with the arguments of RegisterScriptSystemObjects.
ULMEX_KYR_SCRIPTING_API Result RegisterScriptSystemObjects_Events(CEngine_ScriptSystem&, CGui_ScriptEditor*, int);
ULMEX_KYR_SCRIPTING_API Result RegisterScriptSystemObjects_Objects(CEngine_ScriptSystem&, CGui_ScriptEditor*, int);
// The function groups below, in their order.
ULMEX_KYR_SCRIPTING_API Result RegisterScriptSystemObjects_Functions(CEngine_ScriptSystem&, CGui_ScriptEditor*, int);
// Register nothing; nothing calls them.
ULMEX_KYR_SCRIPTING_API Result RegisterScriptSystemObjects_MathFunctions(CEngine_ScriptSystem&, CGui_ScriptEditor*,
                                                                         int);
ULMEX_KYR_SCRIPTING_API Result RegisterScriptSystemObjects_StringFunctions(CEngine_ScriptSystem&, CGui_ScriptEditor*,
                                                                           int);

ULMEX_KYR_SCRIPTING_API Result RegisterScriptSystemObjects_IntFunctions(CEngine_ScriptSystem&, CGui_ScriptEditor*, int);
ULMEX_KYR_SCRIPTING_API Result RegisterScriptSystemObjects_FloatFunctions(CEngine_ScriptSystem&, CGui_ScriptEditor*,
                                                                          int);
ULMEX_KYR_SCRIPTING_API Result RegisterScriptSystemObjects_BooleanFunctions(CEngine_ScriptSystem&, CGui_ScriptEditor*,
                                                                            int);
ULMEX_KYR_SCRIPTING_API Result RegisterScriptSystemObjects_AnimationFunctions(CEngine_ScriptSystem&,
                                                                              CGui_ScriptEditor*, int);
ULMEX_KYR_SCRIPTING_API Result RegisterScriptSystemObjects_DocumentFunctions(CEngine_ScriptSystem&, CGui_ScriptEditor*,
                                                                             int);
ULMEX_KYR_SCRIPTING_API Result RegisterScriptSystemObjects_EntityFunctions(CEngine_ScriptSystem&, CGui_ScriptEditor*,
                                                                           int);
ULMEX_KYR_SCRIPTING_API Result RegisterScriptSystemObjects_EntityEffectFunctions(CEngine_ScriptSystem&,
                                                                                 CGui_ScriptEditor*, int);
ULMEX_KYR_SCRIPTING_API Result RegisterScriptSystemObjects_EntityLightFunctions(CEngine_ScriptSystem&,
                                                                                CGui_ScriptEditor*, int);
ULMEX_KYR_SCRIPTING_API Result RegisterScriptSystemObjects_EntityPhysicsFunctions(CEngine_ScriptSystem&,
                                                                                  CGui_ScriptEditor*, int);
ULMEX_KYR_SCRIPTING_API Result RegisterScriptSystemObjects_EntityModelFunctions(CEngine_ScriptSystem&,
                                                                                CGui_ScriptEditor*, int);
ULMEX_KYR_SCRIPTING_API Result RegisterScriptSystemObjects_MusicFunctions(CEngine_ScriptSystem&, CGui_ScriptEditor*,
                                                                          int);
ULMEX_KYR_SCRIPTING_API Result RegisterScriptSystemObjects_SoundFunctions(CEngine_ScriptSystem&, CGui_ScriptEditor*,
                                                                          int);
ULMEX_KYR_SCRIPTING_API Result RegisterScriptSystemObjects_CameraFunctions(CEngine_ScriptSystem&, CGui_ScriptEditor*,
                                                                           int);
ULMEX_KYR_SCRIPTING_API Result RegisterScriptSystemObjects_CreatureEmitterFunctions(CEngine_ScriptSystem&,
                                                                                    CGui_ScriptEditor*, int);
ULMEX_KYR_SCRIPTING_API Result RegisterScriptSystemObjects_CutsceneFunctions(CEngine_ScriptSystem&, CGui_ScriptEditor*,
                                                                             int);
ULMEX_KYR_SCRIPTING_API Result RegisterScriptSystemObjects_DecalsFunctions(CEngine_ScriptSystem&, CGui_ScriptEditor*,
                                                                           int);
ULMEX_KYR_SCRIPTING_API Result RegisterScriptSystemObjects_GodsFunctions(CEngine_ScriptSystem&, CGui_ScriptEditor*,
                                                                         int);
ULMEX_KYR_SCRIPTING_API Result RegisterScriptSystemObjects_GuiFunctions(CEngine_ScriptSystem&, CGui_ScriptEditor*, int);
ULMEX_KYR_SCRIPTING_API Result RegisterScriptSystemObjects_ItemHolderFunctions(CEngine_ScriptSystem&,
                                                                               CGui_ScriptEditor*, int);
ULMEX_KYR_SCRIPTING_API Result RegisterScriptSystemObjects_PlayerFunctions(CEngine_ScriptSystem&, CGui_ScriptEditor*,
                                                                           int);
ULMEX_KYR_SCRIPTING_API Result RegisterScriptSystemObjects_QuestFunctions(CEngine_ScriptSystem&, CGui_ScriptEditor*,
                                                                          int);
ULMEX_KYR_SCRIPTING_API Result RegisterScriptSystemObjects_SFXFunctions(CEngine_ScriptSystem&, CGui_ScriptEditor*, int);
ULMEX_KYR_SCRIPTING_API Result RegisterScriptSystemObjects_ShopHolderFunctions(CEngine_ScriptSystem&,
                                                                               CGui_ScriptEditor*, int);
ULMEX_KYR_SCRIPTING_API Result RegisterScriptSystemObjects_WorldFunctions(CEngine_ScriptSystem&, CGui_ScriptEditor*,
                                                                          int);
ULMEX_KYR_SCRIPTING_API Result RegisterScriptSystemObjects_TimingFunctions(CEngine_ScriptSystem&, CGui_ScriptEditor*,
                                                                           int);
ULMEX_KYR_SCRIPTING_API Result RegisterScriptSystemObjects_ThreadingFunctions(CEngine_ScriptSystem&,
                                                                              CGui_ScriptEditor*, int);
ULMEX_KYR_SCRIPTING_API Result RegisterScriptSystemObjects_MiscFunctions(CEngine_ScriptSystem&, CGui_ScriptEditor*,
                                                                         int);
