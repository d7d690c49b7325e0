// CTestPluginHost: a stand-in for the editor program in the tests of a
// plug-in. It makes the objects the editor lends (graphics system on a
// window, audio system, console and its five-line static, timers, streamer,
// animation system, post-processor, application), writes them into a
// plug-in object's members in the order the editor's boot does, and drives
// the object's slots in the editor's order: Boot (Initialize,
// InitializeWindows), Activate, Frame (MoveTime, Render), Deactivate,
// ShutDown (DeInitialize). The plug-in's 3D page is an 800 x 600 child of a
// hidden top-level window, as in the editor.
//
// Needs the process GUI object (InitializeCore, or a guitest::CHost).
#pragma once

#include <windows.h>

#include "kyr_editor_plugin_interface.h"

#include "core_animation_system.h"
#include "core_audio_system.h"
#include "core_graphics_system.h"
#include "core_gui.h"
#include "core_system_application.h"
#include "core_system_console.h"
#include "core_system_streamer.h"
#include "core_system_timer.h"
#include "ulmex_postprocessor.h"

// A plug-in object whose slots do nothing (and answer 1).
class CTestIdlePlugin : public CPluginSystemInterface
{
public:
    Result Initialize() override { return Res_Ok; }
    Result InitializeWindows() override { return Res_Ok; }
    Result MoveTime() override { return Res_Ok; }
    Result Render() override { return Res_Ok; }
    Result Invalidate() override { return Res_Ok; }
    Result Restore() override { return Res_Ok; }
    Result Activate() override { return Res_Ok; }
    Result Deactivate() override { return Res_Ok; }
    Result ReceiveMessage(void*, unsigned long) override { return Res_Ok; }
};

class CTestPluginHost
{
public:
    class CGraphics : public CGraphics_System
    {
    public:
        Result Invalidate() override { return Res_Ok; }
        Result Restore() override { return Res_Ok; }
        Result OnChangeDisplayMode() override { return Res_Ok; }
    };
    class CAudio : public CAudio_System
    {
    public:
        Result Invalidate() override { return Res_Ok; }
        Result Restore() override { return Res_Ok; }
    };

    explicit CTestPluginHost(int iWidth = 800, int iHeight = 600)
    {
        lpMainWindow = Gui ? Gui->AddWindow(0x7E57, GWF_Popup) : nullptr;
        if (!lpMainWindow)
            return;
        SetWindowPos(lpMainWindow->GetHwnd(), HWND_TOP, 0, 0, iWidth, iHeight, SWP_SHOWWINDOW);
        lpMainWindow->RefreshSize();
        lpToolPage = lpMainWindow->AddWindow(0, 1, GWF_Child | GWF_Hidden);
        lp3DPage = lpMainWindow->AddWindow(1, 0x100000, GWF_Child);
        if (lp3DPage)
            lp3DPage->SetPosition(0, 0, iWidth, iHeight);
        lpConsoleStatic = lpMainWindow->AddStatic(2, 1, 0);
        if (lpConsoleStatic)
            for (int k = 0; k < 5; ++k)
                if (CGui_Static::SParagraph* p = lpConsoleStatic->AddParagraph())
                    p->y = 5 + 16 * k;
        if (lp3DPage)
            kGraphics.Create(1, lp3DPage->GetHwnd());
        kStreamer.Create(nullptr, nullptr);
        kPostProcessor.Create(&kGraphics);
    }
    ~CTestPluginHost()
    {
        kPostProcessor.Destroy();
        kStreamer.Destroy();
        kGraphics.Destroy();
        if (lpMainWindow && Gui)
            Gui->RemoveWindow(lpMainWindow);
    }
    CTestPluginHost(const CTestPluginHost&) = delete;
    CTestPluginHost& operator=(const CTestPluginHost&) = delete;

    // The members as the editor fills them, then Initialize and InitializeWindows.
    void Lend(CPluginSystemInterface* o)
    {
        o->lpConsoleStatic = lpConsoleStatic;
        o->lpConsole = &kConsole;
        o->lpApplication = &kApplication;
        o->lpGS = &kGraphics;
        o->lpAS = &kAudio;
        o->lpClient = nullptr;
        o->lpStreamer = &kStreamer;
        o->lpAnimationSystem = &kAnimation;
        o->lpPostProcessor = &kPostProcessor;
        o->lpFrameTimer = &kFrameTimer;
        o->lpGameTimer = &kGameTimer;
        o->lpToolWindow = lpToolPage;
        o->lpMainWindow = lp3DPage;
    }
    void Boot(CPluginSystemInterface* o)
    {
        Lend(o);
        o->Initialize();
        o->InitializeWindows();
    }
    void Activate(CPluginSystemInterface* o)
    {
        o->Activate();
        kGameTimer.SetToCurrent();
    }
    // One editor frame: an update when a tick is due, then the render.
    void Frame(CPluginSystemInterface* o)
    {
        kFrameTimer.CountFrames();
        kGameTimer.CountFrames();
        if (kGameTimer.Tick())
        {
            while (kGameTimer.Tick())
            {
            }
            o->MoveTime();
        }
        kGameTimer.SetToCurrent();
        o->Render();
    }
    void ShutDown(CPluginSystemInterface* o) { o->DeInitialize(); }

    CGraphics kGraphics;
    CAudio kAudio;
    CSys_Console kConsole;
    CSys_FrameTimer kFrameTimer;
    CSys_GameTimer kGameTimer;
    CSys_Streamer kStreamer;
    CEngine_Animation_System kAnimation;
    CEngine_PostProcessor kPostProcessor;
    CApplication kApplication;
    CGui_Window* lpMainWindow = nullptr;
    CGui_Window* lpToolPage = nullptr;
    CGui_Window* lp3DPage = nullptr;
    CGui_Static* lpConsoleStatic = nullptr;
};
