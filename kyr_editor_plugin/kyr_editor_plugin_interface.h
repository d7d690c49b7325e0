// CPluginSystemInterface: the base of every editor plug-in's system object.
//
// The editor program does not link this library. It knows the class only by
// this header: it writes the lent objects straight into the members below
// (in the order the boot gives) and calls the eleven virtual slots, so the
// member layout and the slot order are part of the contract between the
// program and every plug-in library and must not change.
//
// Slots, in order: destructor, Initialize, InitializeWindows, DeInitialize
// (answers 1 unless overridden), MoveTime, Render, Invalidate, Restore,
// Activate, Deactivate, ReceiveMessage (never called by the host).
//
// Everything runs on the editor's main thread.
#pragma once

#include "kyr_editor_plugin_api.h"

#include "core_graphics_camera.h"
#include "core_graphics_font.h"
#include "core_graphics_texture.h"
#include "core_system_string.h"
#include "core_templates_resourcemanager.h"
#include "core_templates_tree.h"

class CApplication;
class CAudio_System;
class CEngine_Animation_System;
class CEngine_PostProcessor;
class CGraphics_System;
class CGui_Static;
class CGui_Window;
class CNet_SocketClient;
class CSys_Console;
class CSys_FrameTimer;
class CSys_GameTimer;
class CSys_Streamer;

class KYR_EDITOR_PLUGIN_API CPluginSystemInterface
{
public:
    // Every pointer and handle null, an empty settings tree, the overdraw
    // camera built, bMoveTime 1; nothing is loaded.
    CPluginSystemInterface();
    // Releases both handles and drops the settings tree unsaved.
    virtual ~CPluginSystemInterface();
    CPluginSystemInterface(const CPluginSystemInterface&) = delete;
    CPluginSystemInterface& operator=(const CPluginSystemInterface&) = delete;

    virtual Result Initialize() = 0;
    virtual Result InitializeWindows() = 0;
    virtual Result DeInitialize() { return Res_Ok; }
    virtual Result MoveTime() = 0;
    virtual Result Render() = 0;
    virtual Result Invalidate() = 0;
    virtual Result Restore() = 0;
    virtual Result Activate() = 0;
    virtual Result Deactivate() = 0;
    virtual Result ReceiveMessage(void* lpData, unsigned long dwType) = 0;

    // Setters store and answer 1; the host writes the members directly.
    Result SetFrameTimer(CSys_FrameTimer* lpTimer);
    Result SetGameTimer(CSys_GameTimer* lpTimer);
    Result SetToolWindow(CGui_Window* lpWindow);
    Result SetMainWindow(CGui_Window* lpWindow);
    Result SetGS(CGraphics_System* lpSystem);
    Result SetAS(CAudio_System* lpSystem);
    Result SetClient(CNet_SocketClient* lpNewClient);
    Result SetConsole(CSys_Console* lpNewConsole);
    Result SetConsoleStatic(CGui_Static* lpStatic);
    Result SetStreamer(CSys_Streamer* lpNewStreamer);
    Result SetAnimationSystem(CEngine_Animation_System* lpSystem);
    Result SetPostProcessor(CEngine_PostProcessor* lpNewPostProcessor);
    Result SetApplication(CApplication* lpNewApplication);
    Result SetMoveTime(int bValue);
    Result SetStats_MoveTime(float fValue);
    Result SetStats_Render(float fValue);
    CApplication* GetApplication() const { return lpApplication; }
    int GetMoveTime() const { return bMoveTime; }
    float GetStats_MoveTime() const { return fStats_MoveTime; }
    float GetStats_Render() const { return fStats_Render; }

    // Filled by the host (except the three the plug-in owns).
    CSys_FrameTimer* lpFrameTimer;
    CSys_GameTimer* lpGameTimer;
    CGui_Window* lpToolWindow;  // the plug-in's page in the tool window
    CGui_Window* lpMainWindow;  // its 3D page in "3D View"; may be null
    CGraphics_System* lpGS;
    CAudio_System* lpAS;
    CNet_SocketClient* lpClient; // always null
    TResourceManager<CGraphics_Font>::THandleR OverlayFont;        // the plug-in's
    TTree<CSys_String> PluginConfig;                               // the plug-in's; never saved here
    TResourceManager<CGraphics_Texture>::THandleR OverdrawTexture; // the plug-in's
    CSys_Console* lpConsole;
    CGui_Static* lpConsoleStatic;
    CSys_Streamer* lpStreamer;
    CEngine_Animation_System* lpAnimationSystem;
    CEngine_PostProcessor* lpPostProcessor;
    float fStats_MoveTime; // seconds of the last frame's update step
    float fStats_Render;   // seconds of the last frame's render step
    int bMoveTime;         // 1 after construction; the host never reads it
    CGraphics_Camera OverdrawCamera;
    CApplication* lpApplication;

protected:
    // The console static's paragraphs 0..4 get console lines 4..0 (newest at
    // the bottom), then the static is redrawn. 0 without console or static.
    Result RefreshConsole();

    // Overdraw view, inside one scene with a cleared stencil buffer:
    // BeginOverdraw, draw, EndOverdraw, then RenderOverdraw (a pixel drawn k
    // times shows level min(k, 6) of green (0, 1, 0) ... red (1, 0, 0)) or
    // RenderSingleOverdraw (every drawn pixel green). Pixels never drawn keep
    // the scene. Both render passes answer 1 without drawing when the
    // primitive renderer cannot begin, and without a texture in
    // OverdrawTexture (logged once at level 2).
    Result BeginOverdraw();
    Result EndOverdraw();
    Result RenderOverdraw();
    Result RenderSingleOverdraw();

private:
    Result _RenderOverdrawLevels(unsigned long dwLevels);
};
