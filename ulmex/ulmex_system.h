// The engine system: the root object of a program that runs on the engine.
// A program derives its own system from CEngine_System, fills one
// SEngineBootInfo and calls Run, which creates the main window, the audio,
// graphics, in-game GUI renderer, script and animation systems, the streamer
// thread and the post-processor, calls the program's create hook, runs the
// message loop (one frame whenever the queue is empty) and tears everything
// down again in a fixed order when the quit message arrives.
//
// Everything here runs on the thread that calls Run (named "Engine System
// Thread" by the constructor); the streamer's worker is the only other
// thread the engine starts.
#pragma once

#include <windows.h>

#include "ulmex_api.h"

#include "core_audio_system.h"
#include "core_ggui_system.h"
#include "core_graphics_font.h"
#include "core_graphics_system.h"
#include "core_graphics_texture.h"
#include "core_system_console.h"
#include "core_system_keys.h"
#include "core_system_nodeobject.h"
#include "core_system_streamer.h"
#include "core_system_timer.h"
#include "core_templates.h"
#include "core_templates_resourcekinds.h"
#include "core_templates_resourcemanager.h"

class CEngine_Animation_System;
class CEngine_PostProcessor;
class CEngine_Scene;
class CEngine_ScriptSystem;
class CG_Renderer;
class CGui_Window;

// The boot record a program fills; Run copies it whole and reads only the copy.
struct SEngineBootInfo
{
    HINSTANCE hInstance;        // stored, never read
    unsigned long dwWindowMode; // 1 windowed, 4 full screen: the toolkit's window flags and the device's switch
    unsigned long dwX;
    unsigned long dwY;
    unsigned long dwWidth;
    unsigned long dwHeight;
    wchar_t szTitle[2048];      // NUL-terminated
    int dUseGraphics;           // 1 starts the graphics system
    int dUseAudio;              // 1 starts the audio system
    int dReserved;              // not read
};

class ULMEX_API CEngine_System : public CSys_NodeObject
{
public:
    // The graphics system Run creates: device loss, reset and display
    // changes reach the post-processor and every scene through it.
    class ULMEX_API CGraphics : public CGraphics_System
    {
    public:
        CGraphics();
        ~CGraphics() override;

        // _Invalidate of the owning system when set; Res_Ok.
        Result Invalidate() override;
        // _Restore of the owning system when set, then the standard cursor; Res_Ok.
        Result Restore() override;
        // With an owning system: the GUI desktop and every scene's window
        // take the view size, then the standard cursor; Res_Ok.
        Result OnChangeDisplayMode() override;

        CEngine_System* GetEngineSystem() const { return lpEngineSystem; }
        Result SetEngineSystem(CEngine_System* lpSystem)
        {
            lpEngineSystem = lpSystem;
            return Res_Ok;
        }
        // The cursor from ">textures\kyr\cursors\cursor_move.tga" (flags 32,
        // priority 3) through a temporary handle, then shown. Res_Ok, also
        // when the texture cannot be had (the cursor then stays as it was).
        Result SetStandardCursor();

    private:
        CEngine_System* lpEngineSystem; // not owned; null until Run sets it
    };

    // The audio system Run creates; its hooks do nothing.
    class ULMEX_API CAudio : public CAudio_System
    {
    public:
        CAudio();
        ~CAudio() override;

        Result Invalidate() override { return Res_Ok; }
        Result Restore() override { return Res_Ok; }

        CEngine_System* GetEngineSystem() const { return lpEngineSystem; }
        Result SetEngineSystem(CEngine_System* lpSystem)
        {
            lpEngineSystem = lpSystem;
            return Res_Ok;
        }

    private:
        CEngine_System* lpEngineSystem; // not owned; null until Run sets it
    };

    enum
    {
        NumStats = 6,
        ConsoleBannerColor = 0xFF8080FF,
    };

    // Defaults (one graphics and one audio pass, post-processing on, scene
    // rendered and presented), no window, no systems; names the calling
    // thread "Engine System Thread".
    CEngine_System();
    // Releases the two handles, frees the pass flags and deletes the scenes
    // still listed; the systems are deleted only by Run.
    ~CEngine_System() override;
    CEngine_System(const CEngine_System&) = delete;
    CEngine_System& operator=(const CEngine_System&) = delete;

    // Res_Ok to every message: every question of the streamer is answered yes.
    Result HandleMessage(CSys_NodeObject* lpSender, unsigned long dwType, unsigned long dwParameter,
                         void* lpData) override;
    // The program's create hook: once, after the whole boot, before the
    // message loop. Its result is ignored.
    virtual Result OnCreate() = 0;
    // The program's destroy hook: on a boot failure and in the teardown
    // (after the post-processor is gone, before the scenes' Destroy).
    virtual Result OnDestroy() = 0;
    // For the program's own use; the engine never calls it.
    virtual Result OnCustom(unsigned long dwType, unsigned long dwParameter, void* lpData) = 0;

    // Boots, runs the message loop and tears down. Res_Ok after a normal
    // shutdown; Res_Error for a null record, when the main window cannot be
    // created, or when the audio or graphics system fails to start (then
    // with a log line, the destroy hook, the streamer stopped and everything
    // Run created deleted again).
    Result Run(SEngineBootInfo* lpBootInfo);
    // Run's three stages for a host that runs the system without the message
    // loop or keeps one boot for many uses (the in-game test programs). Boot:
    // everything before the message loop, the create hook last; Res_Error
    // on Run's failures, with everything it made deleted again (then no
    // ShutDown). RunLoop: the message loop until the quit message, then the
    // frame count into the log. ShutDown: the teardown after a boot that
    // succeeded. Run is Boot, RunLoop and ShutDown.
    Result Boot(SEngineBootInfo* lpBootInfo);
    void RunLoop();
    Result ShutDown();

    // One frame (ticks, animation, rendering, audio passes); Res_Ok.
    Result MoveTime();
    // The main window's message handler. 1 lets the message go on to the
    // default window procedure, 0 hands it to the window's own handler.
    Result HandleMessage(HWND hWindow, UINT uMessage, WPARAM wParam, LPARAM lParam);

    // Scenes. AddScene appends and initialises a scene with a window and
    // makes it active when none is; the list owns it from then on. Res_Error
    // and a log line for null.
    Result AddScene(CEngine_Scene* lpScene);
    // Gives the scene every service of the system, a window on the GUI
    // desktop when dCreateWindow is 1 (id: number of listed scenes - 1),
    // then calls its Create. Res_Error and a log line for null.
    Result InitalizeScene(CEngine_Scene* lpScene, int dCreateWindow);
    // Deactivates the active scene, activates scene dwIndex (0xFFFFFFFF: the
    // last one; outside the list: none), shows its window and hides every
    // other non-popup child of the GUI desktop. Res_Ok.
    Result ActivateScene(unsigned long dwIndex, unsigned long dwParam, void* lpData);
    // HandleSystemMessage of scene dwIndex (its result), or of every scene
    // for 0xFFFFFFFF (Res_Ok); Res_Error for any other index.
    Result SendMessageToScene(unsigned long dwIndex, unsigned long dwType, unsigned long dwParam, void* lpData);
    CEngine_Scene* GetActiveScene() const { return lpActiveScene; }
    unsigned long GetNumScenes() const { return kScenes.GetNumItems(); }
    // No range check.
    CEngine_Scene* GetScene(unsigned long dwIndex) const { return kScenes.Get(dwIndex); }

    // Services.
    CSys_MouseTracker* GetMouse() { return &kMouse; }
    CG_System* GetGui() { return &kGui; }
    CGraphics* GetGraphics() const { return lpGraphics; }
    TGraphicsResourceManager<CGraphics_Texture>* GetTextureManager() const;
    TGraphicsResourceManager<CGraphics_Material>* GetMaterialTextureManager() const;
    TGraphicsResourceManager<CGraphics_Model>* GetModelManager() const;
    TGraphicsResourceManager<CGraphics_Font>* GetFontManager() const;
    CAudio* GetAudio() const { return lpAudio; }
    TTreeAudio<CAudio_Sound>* GetSoundManager() const;
    CG_Renderer* GetGuiRenderer() const { return lpGuiRenderer; }
    CEngine_ScriptSystem* GetScriptSystem() const { return lpScriptSystem; }
    CEngine_Animation_System* GetAnimationSystem() const { return lpAnimationSystem; }
    CEngine_PostProcessor* GetPostProcessor() const { return lpPostProcessor; }
    CSys_Streamer* GetStreamer() { return &kStreamer; }
    CSys_FrameTimer* GetFrameTimer() { return &kFrameTimer; }
    CSys_GameTimer* GetGameTimer() { return &kGameTimer; }
    CSys_Console* GetConsole() { return &kConsole; }
    // The toolkit's window of that index (the main window is 0), or null.
    CGui_Window* GetWindow(unsigned long dwIndex) const;
    // That window's handle, or null when there is no such window.
    HWND GetHwnd(unsigned long dwIndex) const;

    // Passes. SetGraphicsRenderingPass makes exactly dwCount flag words, all
    // 0; SetGraphicsRenderingPassFlags stores one (an index past them is
    // ignored). Bit 0 runs the standard post-processing after that pass.
    unsigned long GetGraphicsRenderingPass() const { return dwGraphicsRenderingPass; }
    Result SetGraphicsRenderingPass(unsigned long dwCount);
    unsigned long GetAudioRenderingPass() const { return dwAudioRenderingPass; }
    Result SetAudioRenderingPass(unsigned long dwCount)
    {
        dwAudioRenderingPass = dwCount;
        return Res_Ok;
    }
    Result SetGraphicsRenderingPassFlags(unsigned long dwPass, unsigned long dwFlags);
    // The flag word of a pass; 0 for a pass without one.
    unsigned long GetGraphicsRenderingPassFlags(unsigned long dwPass) const;

    // Statistics of the last frame: the six section times in seconds.
    float* GetStats() { return fStats; }
    // One-frame request: cleared after every frame in which it is 1.
    int GetProfile() const { return dProfile; }
    Result SetProfile(int dValue)
    {
        dProfile = dValue;
        return Res_Ok;
    }
    int GetUsePostProcessing() const { return dUsePostProcessing; }
    Result SetUsePostProcessing(int dValue)
    {
        dUsePostProcessing = dValue;
        return Res_Ok;
    }
    // 1 (the default): the scene targets' clear and fills are left out in
    // a frame whose active scene fills them itself (FillsSceneTargets); 0
    // clears and fills them in every frame.
    int GetSkipCoveredClear() const { return dSkipCoveredClear; }
    Result SetSkipCoveredClear(int dValue)
    {
        dSkipCoveredClear = dValue;
        return Res_Ok;
    }
    // 1 (the default): the back buffer's colour clear at the start of a
    // frame is left out (depth and stencil are still cleared) when the
    // active scene covers it (CoversBackBuffer) after the chain; 0 clears it
    // in every frame.
    int GetSkipCoveredBackBufferClear() const { return dSkipCoveredBackBufferClear; }
    Result SetSkipCoveredBackBufferClear(int dValue)
    {
        dSkipCoveredBackBufferClear = dValue;
        return Res_Ok;
    }
    // 1 from the start of a frame whose back buffer kept its colour (see
    // above) to the end of its present: a pass that draws no picture over
    // it after all clears its colour then.
    int GetBackBufferColourLeft() const { return bBackBufferColourLeft; }
    int GetRenderScene() const { return dRenderScene; }
    Result SetRenderScene(int dValue)
    {
        dRenderScene = dValue;
        return Res_Ok;
    }
    int GetShouldPresentScene() const { return dShouldPresentScene; }
    Result SetShouldPresentScene(int dValue)
    {
        dShouldPresentScene = dValue;
        return Res_Ok;
    }
    const SEngineBootInfo& GetBootInfo() const { return kBootInfo; }

protected:
    SEngineBootInfo kBootInfo;
    CSys_MouseTracker kMouse;
    CG_System kGui;
    CGraphics* lpGraphics;                       // owned; null until Run
    CAudio* lpAudio;                             // owned; null until Run
    CG_Renderer* lpGuiRenderer;                  // owned
    CEngine_ScriptSystem* lpScriptSystem;        // owned
    CEngine_Animation_System* lpAnimationSystem; // owned
    CEngine_PostProcessor* lpPostProcessor;      // owned; null without graphics
    CSys_Streamer kStreamer;                     // parent: this system, id 0
    CSys_FrameTimer kFrameTimer;
    CSys_GameTimer kGameTimer;
    CSys_Console kConsole;
    TPArray<CEngine_Scene, 128> kScenes;         // owned
    CEngine_Scene* lpActiveScene;                // not owned; one of kScenes or null
    unsigned long dwGraphicsRenderingPass;
    unsigned long dwAudioRenderingPass;
    TArray<unsigned long> kPassFlags;
    CSys_Timer kSectionTimer;
    float fStats[NumStats];
    int dProfile;
    int dUsePostProcessing;
    int dSkipCoveredClear;
    int dSkipCoveredBackBufferClear;
    int bBackBufferColourLeft;
    int dRenderScene;
    int dShouldPresentScene;
    TResourceManager<CGraphics_Font>::THandleR hDebugFont;
    TResourceManager<CGraphics_Texture>::THandleR hWhiteTexture;

private:
    friend class CGraphics;

    HWND hLoopWindow = nullptr; // the main window Boot made, for RunLoop

    // Device loss: the post-processor, then every scene in list order.
    Result _Invalidate();
    // After a reset: the post-processor at the current view size, then
    // every scene in list order.
    Result _Restore();
    // The profiler overlay and, on request, its tables into the log.
    Result _RenderProfiler();
    // The standard chain on the system's post-processor; not used by the frame.
    Result _ExecutePostProcessing();

    // Boot steps 2 and 3: the main window; null when it cannot be made.
    CGui_Window* _CreateMainWindow();
    // Boot step 8's work after the device exists.
    void _WireGraphics();
    // The desktop window and every scene's window at the view size.
    void _FitWindowsToView();
    // The shared popup under the desktop window.
    void _CreateSharedPopup();
    // The "Boot Info" table.
    void _WriteBootInfo(float fAudio, float fGraphics, float fNetClient);
    // Deletes what Run created (graphics, audio, renderer, script and
    // animation systems, post-processor), in the teardown's order.
    void _DeleteSystems();
};

// The message loop's idle function: one frame of the system given as data
// (Res_Ok at once for null), then the profile request is cleared.
ULMEX_API Result EngineIdleCallback(void* lpData);
// Draws one in-game GUI control with the renderer given as data; disabled
// windows get flag 16 added.
ULMEX_API Result RenderGuiControlCallback(CG_Window* lpWindow, unsigned long dwFlags, unsigned long dwParam,
                                          void* lpData, void* lpRenderer);
// The main window's message function: the system from the window's user
// data, then its HandleMessage; 0 with no window or no system.
ULMEX_API Result EngineWindowMessageFunction(HWND hWindow, unsigned int uMessage, unsigned long long qwParam,
                                             long long qlParam, void* lpData);
