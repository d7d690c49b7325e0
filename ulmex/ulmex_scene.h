// Scenes: every screen of a program that runs on the engine is a class
// derived from CEngine_Scene. The engine system keeps an owning list of
// top-level scenes, of which at most one is active and receives the frame's
// calls and the keyboard. A scene gets every engine service as a pointer when
// it is initialised (CEngine_System::AddScene or InitalizeScene), owns one
// window of the in-game GUI desktop (top-level scenes), can start child
// scenes that share its services and report to it as their parent, and can
// open the shared in-game popup menu.
#pragma once

#include <windows.h>

#include "ulmex_api.h"

#include "core_ggui_messages.h"
#include "core_system_nodeobject.h"
#include "core_templates_matrix.h"

class CAudio_System;
class CEngine_Animation_System;
class CEngine_PostProcessor;
class CEngine_ScriptSystem;
class CEngine_System;
class CG_Popup;
class CG_Renderer;
class CG_Window;
class CGraphics_System;
class CSys_Console;
class CSys_FrameTimer;
class CSys_GameTimer;
class CSys_MouseTracker;
class CSys_Streamer;

// Anything that belongs to the engine system: the system pointer and the
// calls the engine makes on a scene.
class ULMEX_API CEngine_SystemResource : public CSys_NodeObject
{
public:
    CEngine_SystemResource() : lpEngineSystem(nullptr) {}
    CEngine_SystemResource(const CEngine_SystemResource&) = default;
    CEngine_SystemResource& operator=(const CEngine_SystemResource&) = default;
    ~CEngine_SystemResource() override;

    // Once, when the scene is initialised, after its services are set.
    virtual Result Create() = 0;
    // By the teardown, for every top-level scene.
    virtual Result Destroy() = 0;
    // One fixed tick of fStep seconds; dwTick is its index within the frame.
    virtual Result MoveTime(float fStep, DWORD dwTick) = 0;
    // Never called by the engine.
    virtual Result Analyze() = 0;
    // Once per graphics pass; the engine passes flags 0 and the address of
    // the frame's GUI flag (a DWORD that is 1; another value after the
    // passes hides the in-game GUI and tooltips for that frame).
    virtual Result RenderGraphics(DWORD dwPass, DWORD dwFlags, void* lpData) = 0;
    // Once per audio pass, with flags 0 and null.
    virtual Result RenderAudio(DWORD dwPass, DWORD dwFlags, void* lpData) = 0;
    // The device is lost: release device resources.
    virtual Result Invalidate() = 0;
    // The device has been reset: recreate them.
    virtual Result Restore() = 0;
    virtual Result Activate(DWORD dwParam, void* lpData) = 0;
    virtual Result Deactivate(DWORD dwParam, void* lpData) = 0;
    // A key went down (1) or up (0); GuiResult 1 (not processed) passes it
    // on to the in-game GUI.
    virtual GuiResult ProcessKeyboardInput(HWND hWindow, DWORD dwKey, int dDown) = 0;

    CEngine_System* GetEngineSystem() const { return lpEngineSystem; }
    Result SetEngineSystem(CEngine_System* lpSystem)
    {
        lpEngineSystem = lpSystem;
        return Res_Ok;
    }

private:
    CEngine_System* lpEngineSystem; // not owned; null until initialised
};

class ULMEX_API CEngine_Scene : public CEngine_SystemResource
{
public:
    enum { NumStats = 6 };

    // Every member null or 0.
    CEngine_Scene();
    CEngine_Scene(const CEngine_Scene&) = default;
    CEngine_Scene& operator=(const CEngine_Scene&) = default;
    ~CEngine_Scene() override;

    // A message from the program through CEngine_System::SendMessageToScene.
    virtual Result HandleSystemMessage(DWORD dwType, DWORD dwParam, void* lpData) = 0;
    // Draws the tooltip of the GUI window under the mouse; fTime is the GUI
    // renderer's tooltip time.
    virtual Result RenderTooltip(CG_Window* lpWindow, float fTime) = 0;
    // 1 when this frame's first graphics pass fills every scene target of
    // the post-processor (0, 2, 3 and 4) and clears the depth before it
    // draws into them: the engine then binds them without its own clear and
    // fills. 0 here.
    virtual int FillsSceneTargets() { return 0; }
    // 1 when this frame's passes, after the post-processing chain, draw an
    // opaque picture over every pixel of the back buffer before anything
    // reads it (and clear it themselves in a frame where they do not): the
    // engine then clears only its depth and stencil. 0 here.
    virtual int CoversBackBuffer() { return 0; }

    // Gives the child this scene's user data, initialises it through the
    // system without a window (which calls the child's Create) and only
    // then becomes its parent node. The child is not listed; this scene
    // owns it. Res_Ok (Res_Error when this scene has no system).
    Result InitializeScene(CEngine_Scene& kChild);
    // The system's ActivateScene, or Res_Error without a system.
    Result ActivateScene(DWORD dwIndex, DWORD dwParam, void* lpData);
    // 1 when the mouse lies inside the rectangle, edges included; 0 also
    // without a mouse tracker.
    int IsMouseInsideRect(TRectangle<float>& kRect);
    // Opens the shared popup of the GUI desktop at (x, y) with the given
    // alignment (bit 0 left of the anchor, bit 1 above), width and line
    // height, reporting to the owner with the popup id. Null without a GUI
    // desktop or without a popup on it.
    CG_Popup* CreatePopup(CG_Window* lpOwner, DWORD dwID, float x, float y, DWORD dwAlignment, float fWidth,
                          float fItemHeight);

    CGraphics_System* GetGraphics() const { return lpGraphics; }
    CAudio_System* GetAudio() const { return lpAudio; }
    CEngine_ScriptSystem* GetScriptSystem() const { return lpScriptSystem; }
    CEngine_Animation_System* GetAnimationSystem() const { return lpAnimationSystem; }
    CSys_MouseTracker* GetMouse() const { return lpMouse; }
    CSys_Console* GetConsole() const { return lpConsole; }
    CG_Window* GetDesktop() const { return lpDesktop; }
    CG_Window* GetGuiDesktop() const { return lpGuiDesktop; }
    CSys_FrameTimer* GetFrameTimer() const { return lpFrameTimer; }
    CSys_GameTimer* GetGameTimer() const { return lpGameTimer; }
    CEngine_System* GetSystem() const { return lpSystem; }
    CG_Renderer* GetGuiRenderer() const { return lpGuiRenderer; }
    CEngine_PostProcessor* GetPostProcessor() const { return lpPostProcessor; }
    CSys_Streamer* GetStreamer() const { return lpStreamer; }
    // One of the system's six frame statistics (0..5); 0 before the scene
    // is initialised.
    float GetStats(DWORD dwIndex) const { return lpStats ? lpStats[dwIndex] : 0.0f; }
    DWORD GetUserDwordData() const { return dwUserDword; }
    Result SetUserDwordData(DWORD dwData)
    {
        dwUserDword = dwData;
        return Res_Ok;
    }
    void* GetUserVoidData() const { return lpUserVoid; }
    Result SetUserVoidData(void* lpData)
    {
        lpUserVoid = lpData;
        return Res_Ok;
    }
    Result SetUserData(DWORD dwData, void* lpData)
    {
        dwUserDword = dwData;
        lpUserVoid = lpData;
        return Res_Ok;
    }

    // While above 0.0001 the frame renders nothing; lowered by the wall
    // time of each frame's ticks.
    static float fSkipFrameTime;
    // 1 draws the profiler overlay every frame.
    static int bRenderProfiler;
    // 1 writes the profiler's tables into the log at the end of the next
    // rendered frame, then goes back to 0.
    static int bWriteProfilerToFile;

private:
    friend class CEngine_System;

    CGraphics_System* lpGraphics;
    CAudio_System* lpAudio;
    CEngine_ScriptSystem* lpScriptSystem;
    CEngine_Animation_System* lpAnimationSystem;
    CSys_MouseTracker* lpMouse;
    CSys_Console* lpConsole;
    CG_Window* lpDesktop;    // this scene's window; null for scenes without one
    CG_Window* lpGuiDesktop; // the GUI's own desktop window
    CSys_FrameTimer* lpFrameTimer;
    CSys_GameTimer* lpGameTimer;
    CEngine_System* lpSystem;
    CG_Renderer* lpGuiRenderer;
    CEngine_PostProcessor* lpPostProcessor;
    CSys_Streamer* lpStreamer;
    float* lpStats;
    DWORD dwUserDword;
    void* lpUserVoid;
};
