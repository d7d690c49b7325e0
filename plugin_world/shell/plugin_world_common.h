// CDialog_Common: the world plug-in's holder of the shared editing state,
// through which every panel and tool reaches the world being edited, the
// in-game GUI system and renderer, the language database the renderer
// draws its texts from (the object's own: the scripts panel edits the same
// texts the renderer shows) and the plug-in's settings tree.
//
// Calling order: constructed with the plug-in; SetConfig, the two systems
// and Create in the plug-in's Initialize; MoveTime every tick; Invalidate /
// Restore around a device reset; Destroy in the plug-in's destructor, after
// which the plug-in destroys the world's content.
//
// The plug-in attaches no window (InitGui exists for the panels that do).
// Main thread only. Not copyable.
#pragma once

#include <windows.h>

#include "plugin_world_data.h"

#include "core_audio_object.h"
#include "core_ggui_renderer.h"
#include "core_ggui_system.h"
#include "core_graphics_system_object.h"
#include "core_system_language.h"
#include "core_system_nodeobject.h"
#include "core_system_string.h"
#include "core_templates_tree.h"

class CGui_Window;

class CDialog_Common : public CSys_NodeObject, public CGraphics_System_Object, public CAudio_System_Object
{
public:
    // The renderer's language is the object's own database.
    CDialog_Common();
    ~CDialog_Common() override = default;
    CDialog_Common(const CDialog_Common&) = delete;
    CDialog_Common& operator=(const CDialog_Common&) = delete;

    Result HandleMessage(CSys_NodeObject*, unsigned long, unsigned long, void*) override { return Res_Ok; }
    virtual CWorldData& GetWorld() { return kWorld; }
    virtual CG_System& GetGuiSystem() { return kGuiSystem; }
    virtual CG_Renderer& GetGuiRenderer() { return kGuiRenderer; }

    TTree<CSys_String>* GetConfig() const { return lpConfig; }
    Result SetConfig(TTree<CSys_String>* lpTree);
    CGui_Window* GetWindow() const { return lpWindow; }

    // Loads the reference texts (the English language reference file,
    // quietly) and creates the renderer over the GUI system with the
    // holders' systems. 1 whatever either reports.
    Result Create();
    Result Destroy();
    Result Invalidate();
    Result Restore();
    // The GUI system, then the renderer. 1.
    Result MoveTime(float fStep);
    // Show / hide the attached window; 1 (also without one).
    Result Activate(unsigned long dwParameter, void* lpData);
    Result Deactivate(unsigned long dwParameter, void* lpData);
    // Attaches the window: on WM_SIZE it repaints (1; 0 for other
    // messages); it is shown and laid out. 1.
    Result InitGui(CGui_Window* lpNewWindow);
    Result Analyze() { return Res_Ok; }
    Result RenderGraphics() { return Res_Ok; }
    Result RenderAudio() { return Res_Ok; }
    // For a 3D view: key presses and releases go to ProcessKeyboardInput, a
    // left press takes the keyboard focus. 0.
    Result GuiMessageCallback3D(void* lpData, HWND hWnd, unsigned int uMessage, unsigned long long wParam);
    // F9 posts the quit message and answers 0; any other key 1.
    Result ProcessKeyboardInput(CGui_Window* lpWindow, unsigned long dwKey, int bDown);

private:
    CGui_Window* lpWindow;
    CWorldData kWorld;
    CG_System kGuiSystem;
    CG_Renderer kGuiRenderer;
    CSys_Language kLanguage;
    TTree<CSys_String>* lpConfig;
};
