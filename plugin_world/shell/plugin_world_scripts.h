// CDialog_Scripts: the "Scripts and Languages" panel of the world plug-in.
// Its script system runs the level's scripts (the plug-in registers the
// game's script nodes with it and makes its script user data the plug-in's
// record). This holds what the shell uses: the script system, the common
// object, the tab page and the panel's showing and hiding; the page's
// contents (scriptable objects, script editor, language pages) are built
// by the panel's own code on top of these members.
//
// Main thread only. Not copyable.
#pragma once

#include "core_graphics_system_object.h"
#include "core_scriptsystem_system.h"
#include "core_system_nodeobject.h"
#include "core_system_string.h"

class CDialog_Common;
class CGui_PanelHolder;
class CGui_RichEdit;
class CGui_ScriptEditor;
class CGui_TreeEx;
class CGui_Window;

class CDialog_Scripts : public CSys_NodeObject, public CGraphics_System_Object
{
public:
    CDialog_Scripts();
    ~CDialog_Scripts() override = default;
    CDialog_Scripts(const CDialog_Scripts&) = delete;
    CDialog_Scripts& operator=(const CDialog_Scripts&) = delete;

    Result HandleMessage(CSys_NodeObject*, unsigned long, unsigned long, void*) override { return Res_Ok; }

    // Keeps the tab page. 1.
    Result InitGui(CGui_Window* lpPage);
    // Show / hide the tab page when it exists (shown only while its tab is
    // the current one). 1.
    Result Activate(unsigned long dwParameter, void* lpData);
    Result Deactivate(unsigned long dwParameter, void* lpData);
    // Forgets the common object (a panel layout, once the panel has one, is
    // stored in the settings first); a second call does nothing. 1.
    Result Destroy();

    Result SetCommon(CDialog_Common* lpNewCommon);
    CDialog_Common* GetCommon() const { return lpCommon; }
    CEngine_ScriptSystem* GetScriptSystem() { return &kScriptSystem; }
    CGui_Window* GetWindow() const { return lpWindow; }

    Result Create() { return Res_Ok; }
    Result Analyze() { return Res_Ok; }
    Result Invalidate() { return Res_Ok; }
    Result Restore() { return Res_Ok; }
    Result MoveTime(float) { return Res_Ok; }
    Result RenderGraphics() { return Res_Ok; }
    Result RenderAudio() { return Res_Ok; }

private:
    CDialog_Common* lpCommon;
    CGui_Window* lpWindow;
    CGui_PanelHolder* lpPanelHolder;
    CGui_TreeEx* lpScriptObjects;
    CGui_ScriptEditor* lpScriptEditor;
    CGui_TreeEx* lpLanguageTree;
    CGui_RichEdit* lpRichEdit;
    CEngine_ScriptSystem kScriptSystem;
    CSys_String strEditedKey;
};
