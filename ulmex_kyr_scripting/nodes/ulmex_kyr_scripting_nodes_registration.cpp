// Registration: the four helpers that hand one declaration to the runtime
// and the palette, the whole library in its order, and the palette's two
// system nodes.
#include "ulmex_kyr_scripting.h"

#include "core_gui_scripteditor.h"

namespace
{
// Compiled by the runtime itself: the library only offers them in the palette.
const wchar_t* kSystemCallFunction[] = {L"name:\t\tSystem_CallFunction", L"path:\t\tSystem/System_CallFunction",
                                        L"flowin:\tIn", nullptr};
// Has a flow output and no flow input, the reverse of System_CallFunction. The closing nullptr
// ends the list, which carries no length of its own.
const wchar_t* kSystemFunction[] = {L"name:\t\tSystem_Function", L"path:\t\tSystem/System_Function",
                                    L"flowout:\tOut", nullptr};

// Does nothing without an editor, so the register helpers below pass their editor on untested and
// also work where only the runtime is present.
void AddToPalette(CGui_ScriptEditor* lpEditor, const wchar_t** lpDeclaration, unsigned long dwKind)
{
    if (lpEditor)
        lpEditor->AddNode(lpDeclaration, dwKind);
}
} // namespace

// Serves two receivers from one declaration, and they are independent: bRegister decides about the
// runtime, lpEditor about the palette. With bRegister 0 and an editor the node is only listed;
// with bRegister 1 and no editor it is only registered.
Result RegisterScriptSystemFunction(CEngine_ScriptSystem& kSystem, CGui_ScriptEditor* lpEditor,
                                    PFN_ScriptFunction lpFunction, const wchar_t** lpDeclaration, int bRegister)
{
    // Only the value 1 registers. Another non-zero value, say 2, counts as no.
    if (bRegister == 1)
        kSystem.RegisterFunctionByParams(lpFunction, lpDeclaration);
    AddToPalette(lpEditor, lpDeclaration, CGui_ScriptEditor::Kind_Function);
    return Res_Ok;
}

// Works as the function helper does, but the runtime gets a callback for the object type instead
// of a node function.
Result RegisterScriptSystemObject(CEngine_ScriptSystem& kSystem, CGui_ScriptEditor* lpEditor,
                                  PFN_ScriptObjectCallback lpCallback, const wchar_t** lpDeclaration, int bRegister)
{
    if (bRegister == 1)
        kSystem.RegisterObjectTypeByParams(lpCallback, lpDeclaration);
    AddToPalette(lpEditor, lpDeclaration, CGui_ScriptEditor::Kind_ObjectType);
    return Res_Ok;
}

// An event has no function or callback to hand over: the declaration alone describes it to the
// runtime.
Result RegisterScriptSystemEvent(CEngine_ScriptSystem& kSystem, CGui_ScriptEditor* lpEditor,
                                 const wchar_t** lpDeclaration, int bRegister)
{
    if (bRegister == 1)
        kSystem.RegisterEventByParams(lpDeclaration);
    AddToPalette(lpEditor, lpDeclaration, CGui_ScriptEditor::Kind_Event);
    return Res_Ok;
}

// Leaves the runtime out altogether, so bRegister has no effect here. The unnamed parameters keep
// the signature in line with the other helpers.
Result RegisterScriptSystemSystemCalls(CEngine_ScriptSystem&, CGui_ScriptEditor* lpEditor,
                                       const wchar_t** lpDeclaration, int)
{
    AddToPalette(lpEditor, lpDeclaration, CGui_ScriptEditor::Kind_System);
    return Res_Ok;
}

// Passes the same editor and bRegister to each group: events first, then object types, then
// functions. The groups' results are dropped, so the return value says nothing about a single
// node.
Result RegisterScriptSystemObjects(CEngine_ScriptSystem& kSystem, CGui_ScriptEditor* lpEditor, int bRegister)
{
    RegisterScriptSystemObjects_Events(kSystem, lpEditor, bRegister);
    RegisterScriptSystemObjects_Objects(kSystem, lpEditor, bRegister);
    RegisterScriptSystemObjects_Functions(kSystem, lpEditor, bRegister);
    if (lpEditor)
    {
        RegisterScriptSystemSystemCalls(kSystem, lpEditor, kSystemCallFunction, bRegister);
        RegisterScriptSystemSystemCalls(kSystem, lpEditor, kSystemFunction, bRegister);
    }
    return Res_Ok;
}

// Walks a table of group functions that share one signature. A new group takes part once it is
// added to the table.
Result RegisterScriptSystemObjects_Functions(CEngine_ScriptSystem& kSystem, CGui_ScriptEditor* lpEditor, int bRegister)
{
    typedef Result (*PFN_Group)(CEngine_ScriptSystem&, CGui_ScriptEditor*, int);
    // The order of the rows is the order in which the nodes reach the runtime and the palette, so
    // moving a row changes both.
    static const PFN_Group kGroups[] = {
        RegisterScriptSystemObjects_IntFunctions,
        RegisterScriptSystemObjects_FloatFunctions,
        RegisterScriptSystemObjects_BooleanFunctions,
        RegisterScriptSystemObjects_AnimationFunctions,
        RegisterScriptSystemObjects_DocumentFunctions,
        RegisterScriptSystemObjects_EntityFunctions,
        RegisterScriptSystemObjects_EntityEffectFunctions,
        RegisterScriptSystemObjects_EntityLightFunctions,
        RegisterScriptSystemObjects_EntityPhysicsFunctions,
        RegisterScriptSystemObjects_EntityModelFunctions,
        RegisterScriptSystemObjects_MusicFunctions,
        RegisterScriptSystemObjects_SoundFunctions,
        RegisterScriptSystemObjects_CameraFunctions,
        RegisterScriptSystemObjects_CreatureEmitterFunctions,
        RegisterScriptSystemObjects_CutsceneFunctions,
        RegisterScriptSystemObjects_DecalsFunctions,
        RegisterScriptSystemObjects_GodsFunctions,
        RegisterScriptSystemObjects_GuiFunctions,
        RegisterScriptSystemObjects_ItemHolderFunctions,
        RegisterScriptSystemObjects_PlayerFunctions,
        RegisterScriptSystemObjects_QuestFunctions,
        RegisterScriptSystemObjects_SFXFunctions,
        RegisterScriptSystemObjects_ShopHolderFunctions,
        RegisterScriptSystemObjects_WorldFunctions,
        RegisterScriptSystemObjects_TimingFunctions,
        RegisterScriptSystemObjects_ThreadingFunctions,
        RegisterScriptSystemObjects_MiscFunctions,
    };
    // The result of a group is not looked at, so one that reports an error does not keep the later
    // ones from running.
    for (PFN_Group lpGroup : kGroups)
        lpGroup(kSystem, lpEditor, bRegister);
    return Res_Ok;
}

Result RegisterScriptSystemObjects_MathFunctions(CEngine_ScriptSystem&, CGui_ScriptEditor*, int) { return Res_Ok; }

Result RegisterScriptSystemObjects_StringFunctions(CEngine_ScriptSystem&, CGui_ScriptEditor*, int) { return Res_Ok; }
