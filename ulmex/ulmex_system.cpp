// Boot, shutdown and device changes of the engine system.
#include "ulmex_system.h"

#include <new>

#include "ulmex_framepacer.h"
#include "ulmex_scene.h"
#include "ulmex_postprocessor.h"

#include "core_animation_system.h"
#include "core_file_report.h"
#include "core_file_saver.h"
#include "core_ggui_popup.h"
#include "core_ggui_renderer.h"
#include "core_gui_dialog.h"
#include "core_gui_system.h"
#include "core_scriptsystem_system.h"
#include "core_system_diagnostics.h"
#include "core_system_info.h"
#include "core_system_log.h"
#include "core_system_memory.h"

namespace
{
const wchar_t* const kCursorPath = L">textures\\kyr\\cursors\\cursor_move.tga";
const wchar_t* const kDebugFontPath = L">fonts\\courier_new_10_white.txt";
const wchar_t* const kWhiteTexturePath = L">textures\\white.tga";

// The constructor runs through a non-throwing new, so a failed allocation comes back as null and
// leaves the memory count alone. Callers must test the result, as Boot does for all its systems at
// once. What is made here must go through DeleteCounted, or the count no longer balances.
template <class T> T* NewCounted()
{
    T* lpObject = new (std::nothrow) T;
    if (lpObject)
        IncreaseMemoryCount();
    return lpObject;
}

// Takes the pointer by reference and clears it, so a second call on the same field does nothing.
// _DeleteSystems relies on this when ShutDown has already deleted the post-processor, and when a
// failed boot left some systems null.
template <class T> void DeleteCounted(T*& lpObject)
{
    if (!lpObject)
        return;
    delete lpObject;
    lpObject = nullptr;
    DecreaseMemoryCount();
}

// The view size in whole pixels.
unsigned long ViewWidth(CGraphics_System* lpGraphics)
{
    return lpGraphics ? static_cast<unsigned long>(lpGraphics->GetViewWidth()) : 0;
}
unsigned long ViewHeight(CGraphics_System* lpGraphics)
{
    return lpGraphics ? static_cast<unsigned long>(lpGraphics->GetViewHeight()) : 0;
}

// With a frame limit, the frames the loop drew and their rate (test runs
// measure their cost by it).
void WriteFrameCount(unsigned long dwFrames, ULONGLONG qwMilliseconds)
{
    // No line is written without a log, without a frame limit, or for a run of zero milliseconds,
    // which would divide by zero below. With a limit set, 600 frames in 10000 ms give 10.0 s and
    // 60.0 a second.
    const unsigned long dwLimit = EngineFramePacer().GetLimit();
    if (!Log || !dwLimit || !qwMilliseconds)
        return;
    const double dSeconds = static_cast<double>(qwMilliseconds) / 1000.0;
    Log->Write(Log_Normal, L"Frames drawn: %lu in %.1f s, %.1f a second (limit %lu)", dwFrames, dSeconds,
               static_cast<double>(dwFrames) / dSeconds, dwLimit);
}
} // namespace

// ---------------------------------------------------------------------------
// CEngine_System::CGraphics and CEngine_System::CAudio

CEngine_System::CGraphics::CGraphics() : lpEngineSystem(nullptr) {}

CEngine_System::CGraphics::~CGraphics() {}

// The back pointer is null until _WireGraphics sets it, so a device event that arrives earlier,
// while the graphics system is still being created, passes without touching the engine.
Result CEngine_System::CGraphics::Invalidate()
{
    if (lpEngineSystem)
        lpEngineSystem->_Invalidate();
    return Res_Ok;
}

Result CEngine_System::CGraphics::Restore()
{
    // The engine's own resources come back first and the cursor after them. The cursor is set
    // again even when no engine is attached yet.
    if (lpEngineSystem)
        lpEngineSystem->_Restore();
    SetStandardCursor();
    return Res_Ok;
}

Result CEngine_System::CGraphics::OnChangeDisplayMode()
{
    if (!lpEngineSystem)
        return Res_Ok;
    lpEngineSystem->_FitWindowsToView();
    SetStandardCursor();
    return Res_Ok;
}

// The texture handle lives just for this call: it is filled by the texture manager, handed to
// SetCursor and destroyed only after the cursor is shown. With no engine or graphics system there
// is no manager, and the call succeeds without changing the cursor.
Result CEngine_System::CGraphics::SetStandardCursor()
{
    TGraphicsResourceManager<CGraphics_Texture>* lpTextures = GetTextureManager();
    if (!lpTextures)
        return Res_Ok;
    TResourceManager<CGraphics_Texture>::THandleR hCursor;
    lpTextures->CreateResource(hCursor, kCursorPath, 32, 3);
    SetCursor(hCursor, 0);
    ShowCursor();
    hCursor.Destroy();
    return Res_Ok;
}

CEngine_System::CAudio::CAudio() : lpEngineSystem(nullptr) {}

CEngine_System::CAudio::~CAudio() {}

// ---------------------------------------------------------------------------
// CEngine_System: construction and accessors

CEngine_System::CEngine_System()
    : kBootInfo{}, lpGraphics(nullptr), lpAudio(nullptr), lpGuiRenderer(nullptr), lpScriptSystem(nullptr),
      lpAnimationSystem(nullptr), lpPostProcessor(nullptr), lpActiveScene(nullptr), dwGraphicsRenderingPass(1),
      dwAudioRenderingPass(1), fStats{}, dProfile(0), dUsePostProcessing(1), dSkipCoveredClear(1),
      dSkipCoveredBackBufferClear(1), bBackBufferColourLeft(0), dRenderScene(1),
      dShouldPresentScene(1)
{
    kPassFlags.SetGrowStep(128);
    // The one pass there is before a program sets its own has flags 0.
    if (unsigned long* lpFlags = kPassFlags.Add())
        *lpFlags = 0;
    SetThreadName(0xFFFFFFFFul, "Engine System Thread");
}

// Gives up the handles, pass flags and scene list, but not the systems created by Boot. Those are
// deleted by _DeleteSystems, so a successful Boot has to be followed by ShutDown before the object
// goes.
CEngine_System::~CEngine_System()
{
    hWhiteTexture.Destroy();
    hDebugFont.Destroy();
    kPassFlags.DeleteAll();
    kScenes.DeleteAll();
    lpActiveScene = nullptr;
}

Result CEngine_System::HandleMessage(CSys_NodeObject*, unsigned long, unsigned long, void*) { return Res_Ok; }

// Like the manager getters below, this gives null while there is no graphics system, which is the
// case before Boot and after ShutDown, so callers have to test the result.
TGraphicsResourceManager<CGraphics_Texture>* CEngine_System::GetTextureManager() const
{
    return lpGraphics ? lpGraphics->GetTextureManager() : nullptr;
}

TGraphicsResourceManager<CGraphics_Material>* CEngine_System::GetMaterialTextureManager() const
{
    return lpGraphics ? lpGraphics->GetMaterialManager() : nullptr;
}

TGraphicsResourceManager<CGraphics_Model>* CEngine_System::GetModelManager() const
{
    return lpGraphics ? lpGraphics->GetModelManager() : nullptr;
}

TGraphicsResourceManager<CGraphics_Font>* CEngine_System::GetFontManager() const
{
    return lpGraphics ? lpGraphics->GetFontManager() : nullptr;
}

TTreeAudio<CAudio_Sound>* CEngine_System::GetSoundManager() const
{
    return lpAudio ? lpAudio->GetSoundManager() : nullptr;
}

CGui_Window* CEngine_System::GetWindow(unsigned long dwIndex) const
{
    return Gui ? Gui->GetWindow(dwIndex) : nullptr;
}

HWND CEngine_System::GetHwnd(unsigned long dwIndex) const
{
    CGui_Window* lpWindow = GetWindow(dwIndex);
    return lpWindow ? lpWindow->GetHwnd() : nullptr;
}

// Changing the number of passes throws away the flags of every pass, even those that remain: after
// a call with 3 there are three entries of 0, whatever was set before. Set the count first and the
// flags of each pass afterwards.
Result CEngine_System::SetGraphicsRenderingPass(unsigned long dwCount)
{
    dwGraphicsRenderingPass = dwCount;
    kPassFlags.DeleteAll();
    for (unsigned long i = 0; i < dwCount; ++i)
    {
        unsigned long* lpFlags = kPassFlags.Add();
        // If the list cannot grow, the passes beyond this point have no entry, and
        // GetGraphicsRenderingPassFlags reports 0 for a missing entry, the same value a new pass
        // starts with.
        if (!lpFlags)
            break;
        *lpFlags = 0;
    }
    return Res_Ok;
}

Result CEngine_System::SetGraphicsRenderingPassFlags(unsigned long dwPass, unsigned long dwFlags)
{
    if (unsigned long* lpFlags = kPassFlags.Get(dwPass))
        *lpFlags = dwFlags;
    return Res_Ok;
}

unsigned long CEngine_System::GetGraphicsRenderingPassFlags(unsigned long dwPass) const
{
    const unsigned long* lpFlags = kPassFlags.Get(dwPass);
    return lpFlags ? *lpFlags : 0;
}

// ---------------------------------------------------------------------------
// Boot and teardown

CGui_Window* CEngine_System::_CreateMainWindow()
{
    if (!Gui)
        return nullptr;
    CGui_Window* lpWindow = Gui->AddWindow(0, kBootInfo.dwWindowMode);
    if (!lpWindow)
        return nullptr;
    // A window object without a system window is of no use to the audio, the graphics or the
    // message loop, so it is taken out again and the caller sees the same null as for a failed
    // AddWindow.
    if (!lpWindow->GetHwnd())
    {
        Gui->RemoveWindow(lpWindow);
        return nullptr;
    }
    lpWindow->SetRender(2);
    // The engine pointer is stored before the message function is installed, so messages caused by
    // the positioning and redraw below already find it on the window.
    lpWindow->SetUserData(this);
    lpWindow->SetMessageFunction(EngineWindowMessageFunction, nullptr);
    lpWindow->SetPosition(static_cast<int>(kBootInfo.dwX), static_cast<int>(kBootInfo.dwY),
                          static_cast<int>(kBootInfo.dwWidth), static_cast<int>(kBootInfo.dwHeight));
    lpWindow->ForceRedraw();
    lpWindow->SetWindowTextW(kBootInfo.szTitle);
    return lpWindow;
}

// Needs a graphics system whose Create has succeeded. The engine pointer goes in first because
// UpdateDevice at the end runs the Invalidate and Restore hooks, which do nothing without it.
void CEngine_System::_WireGraphics()
{
    lpGraphics->SetEngineSystem(this);
    lpGuiRenderer->Create(lpGraphics, lpAudio, &kGui);

    // A generic lambda, since the four managers are of different types. Each gets its graphics
    // system and the streamer before the font and the white texture are requested from them below.
    auto Wire = [this](auto* lpManager) {
        if (!lpManager)
            return;
        lpManager->SetGraphicsSystem(lpGraphics);
        lpManager->SetStreamer(&kStreamer);
    };
    Wire(lpGraphics->GetTextureManager());
    Wire(lpGraphics->GetMaterialManager());
    Wire(lpGraphics->GetModelManager());
    Wire(lpGraphics->GetFontManager());

    if (lpGraphics->GetFontManager())
        lpGraphics->GetFontManager()->CreateResource(hDebugFont, kDebugFontPath, 0, 3);
    if (lpGraphics->GetTextureManager())
        lpGraphics->GetTextureManager()->CreateResource(hWhiteTexture, kWhiteTexturePath, 0, 3);

    const unsigned long dwWidth = ViewWidth(lpGraphics);
    const unsigned long dwHeight = ViewHeight(lpGraphics);
    lpPostProcessor = NewCounted<CEngine_PostProcessor>();
    if (lpPostProcessor)
    {
        lpPostProcessor->Create(lpGraphics);
        CreateStandardPostprocessorRenderTargets(lpPostProcessor, dwWidth, dwHeight);
    }

    // Resets the device and runs the hooks once, so the post-processor
    // gets the screen size and the cursor is set before the first frame.
    lpGraphics->UpdateDevice();
    lpGraphics->WriteInfo(L"Graphics System", Log);
}

// Stretches the shared desktop window and the desktop of each scene that has one over the whole
// view. Without a graphics system the size is 0 by 0.
void CEngine_System::_FitWindowsToView()
{
    const float fWidth = lpGraphics ? lpGraphics->GetViewWidth() : 0.0f;
    const float fHeight = lpGraphics ? lpGraphics->GetViewHeight() : 0.0f;
    kGui.GetDesktopWindow()->SetPosition(0.0f, 0.0f, fWidth, fHeight);
    for (unsigned long i = 0; i < kScenes.GetNumItems(); ++i)
        if (CG_Window* lpDesktop = kScenes[i]->GetDesktop())
            lpDesktop->SetPosition(0.0f, 0.0f, fWidth, fHeight);
}

// The popup starts hidden and no pointer to it is kept here, so later code has to reach it through
// the desktop window.
void CEngine_System::_CreateSharedPopup()
{
    CG_Popup* lpPopup = kGui.GetDesktopWindow()->AddPopup(0);
    if (!lpPopup)
        return;
    lpPopup->SetPosition(10.0f, 10.0f, 320.0f, 480.0f);
    lpPopup->SetWindowState(1);
    lpPopup->Hide();
}

void CEngine_System::_WriteBootInfo(float fAudio, float fGraphics, float fNetClient)
{
    if (!Log)
        return;
    Log->Write(Log_Header1, L"Boot Info");
    // The rows are written only inside a table that was opened; if opening fails, the log keeps
    // just the header.
    if (WriteHtmlTableStart(Log, L"Boot Info:", 0xEEEEEE, 95, 0, 0, 3) != Res_Ok)
        return;
    WriteHtmlRowStandardStart(Log, 0xEEEEEE);
    Log->Write(Log_Normal, L"Audio Boot time: %f seconds", fAudio);
    Log->Write(Log_Normal, L"Graphics Boot time: %f seconds", fGraphics);
    Log->Write(Log_Normal, L"NetClient Boot time: %f seconds", fNetClient);
    WriteHtmlRowStandardEnd(Log);
    WriteHtmlTableEnd(Log, 0);
}

// Deletes users before what they use: the post-processor and the GUI renderer were both created
// with the graphics system, so that goes last. The controls are removed while their renderer still
// exists. Each step tolerates null, so a half-finished boot can end here too.
void CEngine_System::_DeleteSystems()
{
    if (lpPostProcessor)
    {
        lpPostProcessor->Destroy();
        DeleteCounted(lpPostProcessor);
    }
    kGui.GetDesktopWindow()->RemoveAllControls();
    if (lpGuiRenderer)
        lpGuiRenderer->Destroy();
    DeleteCounted(lpAnimationSystem);
    DeleteCounted(lpScriptSystem);
    DeleteCounted(lpGuiRenderer);
    DeleteCounted(lpAudio);
    DeleteCounted(lpGraphics);
}

// A failed Boot has already cleaned up after itself, so ShutDown must not follow it; ShutDown uses
// the animation system, which is gone by then.
Result CEngine_System::Run(SEngineBootInfo* lpBootInfo)
{
    if (Boot(lpBootInfo) != Res_Ok)
        return Res_Error;
    RunLoop();
    return ShutDown();
}

Result CEngine_System::Boot(SEngineBootInfo* lpBootInfo)
{
    if (!lpBootInfo)
    {
        FileReport(Log_Error, L"CEngine_System::Run: no boot information");
        return Res_Error;
    }
    kBootInfo = *lpBootInfo;
    // Forces an end to the copied title, so a caller's text without a terminator cannot run past
    // the field when it is set on the window.
    kBootInfo.szTitle[2047] = 0;

    CGui_Window* lpMainWindow = _CreateMainWindow();
    if (!lpMainWindow)
    {
        FileReport(Log_Error, L"CEngine_System::failed to create main window");
        return Res_Error;
    }
    HWND hMainWindow = lpMainWindow->GetHwnd();
    hLoopWindow = hMainWindow;

    lpAudio = NewCounted<CAudio>();
    lpGraphics = NewCounted<CGraphics>();
    lpGuiRenderer = NewCounted<CG_Renderer>();
    lpScriptSystem = NewCounted<CEngine_ScriptSystem>();
    lpAnimationSystem = NewCounted<CEngine_Animation_System>();

    // The first failure is kept as a text rather than returned at once, so that every failure
    // after the window exists leaves through the single clean-up block below.
    const wchar_t* lpFailure = nullptr;
    int bStreamerStarted = 0;
    float fAudioTime = 0.0f, fGraphicsTime = 0.0f, fNetClientTime = 0.0f;
    if (!lpAudio || !lpGraphics || !lpGuiRenderer || !lpScriptSystem || !lpAnimationSystem)
        lpFailure = L"CEngine_System::failed to create the engine systems";

    if (!lpFailure)
    {
        if (CSys_Info* lpInfo = NewCounted<CSys_Info>())
        {
            lpInfo->LogAll(Log);
            DeleteCounted(lpInfo);
        }

        CSys_Timer kBootTimer;
        // The timer starts before the streamer is created, so the audio time in the log includes
        // starting the streamer, even when audio is switched off.
        kBootTimer.Reset();
        kStreamer.SetParent(this);
        kStreamer.SetID(0);
        kStreamer.Create(nullptr, this);
        bStreamerStarted = 1;
        lpAnimationSystem->GetAnimationManager()->SetStreamer(&kStreamer);

        if (kBootInfo.dUseAudio == 1)
        {
            if (lpAudio->Create(hMainWindow) != Res_Ok)
                lpFailure = L"CEngine_System::failed to initialize audio system";
            else
                lpAudio->SetEngineSystem(this);
        }
        fAudioTime = kBootTimer.GetAndReset();

        if (!lpFailure && kBootInfo.dUseGraphics == 1)
        {
            // Window mode 1 is passed on as 1 and any other mode as 0, so a mode of 2 creates the
            // graphics system with 0.
            if (lpGraphics->Create(kBootInfo.dwWindowMode == 1 ? 1 : 0, hMainWindow) != Res_Ok)
                lpFailure = L"CEngine_System::failed to initialize graphics system";
            else
                _WireGraphics();
        }
        if (!lpFailure)
        {
            fGraphicsTime = kBootTimer.GetAndReset();
            fNetClientTime = kBootTimer.GetAndReset();
        }
    }

    if (lpFailure)
    {
        FileReport(Log_Error, L"%s", lpFailure);
        // OnDestroy runs here although OnCreate has not been called, so an override has to cope
        // with things it never created.
        OnDestroy();
        // What this call started and created goes again, so a failed boot
        // leaves no thread running and no window without a message loop.
        if (bStreamerStarted)
        {
            // The animation manager lets go of the streamer before the streamer is destroyed;
            // ShutDown keeps the same order.
            lpAnimationSystem->GetAnimationManager()->SetStreamer(nullptr);
            kStreamer.Destroy();
        }
        // Both handles come from managers of the graphics system, so they are released before
        // _DeleteSystems deletes it.
        hWhiteTexture.Destroy();
        hDebugFont.Destroy();
        _DeleteSystems();
        // The message function and the engine pointer are detached first, so messages sent while
        // the window is being removed no longer reach this engine.
        lpMainWindow->SetMessageFunction(nullptr, nullptr);
        lpMainWindow->SetUserData(nullptr);
        Gui->RemoveWindow(lpMainWindow);
        return Res_Error;
    }

    kConsole.Write(ConsoleBannerColor, L"===============");
    kConsole.Write(ConsoleBannerColor, L"Selvane Console");
    kConsole.Write(ConsoleBannerColor, L"===============");

    const float fViewWidth = lpGraphics->GetViewWidth();
    const float fViewHeight = lpGraphics->GetViewHeight();
    CG_Window* lpDesktop = kGui.GetDesktopWindow();
    lpDesktop->SetAnimationLength(0.25f);
    // The GUI renderer travels as the callback's last argument, and RenderGuiControlCallback casts
    // it back to CG_Renderer, so no other type may be passed here.
    lpDesktop->SetRenderCallback(RenderGuiControlCallback, lpGuiRenderer);
    lpDesktop->SetPosition(0.0f, 0.0f, fViewWidth, fViewHeight);

    _WriteBootInfo(fAudioTime, fGraphicsTime, fNetClientTime);
    _CreateSharedPopup();

    // Runs once the systems, the console and the desktop are ready, so an override may use them.
    // Scenes it adds get their desktops sized by the loop that follows.
    OnCreate();
    for (unsigned long i = 0; i < kScenes.GetNumItems(); ++i)
        if (CG_Window* lpSceneWindow = kScenes[i]->GetDesktop())
            lpSceneWindow->SetPosition(0.0f, 0.0f, lpGraphics->GetViewWidth(), lpGraphics->GetViewHeight());
    FileReport(Log_Normal, L"System gdNumMemoryAllocations = %d", gdNumMemoryAllocations);
    return Res_Ok;
}

void CEngine_System::RunLoop()
{
    kGameTimer.ResetZeroTimer();
    const ULONGLONG qwLoopStart = GetTickCount64();
    // The pacer's counter may already hold frames from before this loop, so the difference is
    // reported: from 40 to 640 counts as 600.
    const unsigned long dwFramesBefore = EngineFramePacer().GetNumFrames();
    RunMessageLoop(hLoopWindow, EngineIdleCallback, this);
    WriteFrameCount(EngineFramePacer().GetNumFrames() - dwFramesBefore, GetTickCount64() - qwLoopStart);
}

// Expects a successful Boot, since the animation system is used without a test. The streamer stops
// first, so nothing is still being loaded while the resources go.
Result CEngine_System::ShutDown()
{
    lpAnimationSystem->GetAnimationManager()->SetStreamer(nullptr);
    kStreamer.Destroy();
    if (lpGraphics)
    {
        hWhiteTexture.Destroy();
        hDebugFont.Destroy();
        lpGraphics->SetFinished(1);
    }
    // Scenes and post-processor drop their device resources while the graphics system still
    // exists.
    _Invalidate();
    if (lpPostProcessor)
    {
        lpPostProcessor->Destroy();
        DeleteCounted(lpPostProcessor);
    }
    // The program's own clean-up comes while the scenes are still alive; only afterwards is each
    // one destroyed and the list emptied, and the active scene pointer cleared with it.
    OnDestroy();
    for (unsigned long i = 0; i < kScenes.GetNumItems(); ++i)
        kScenes[i]->Destroy();
    kScenes.DeleteAll();
    lpActiveScene = nullptr;
    _DeleteSystems();
    return Res_Ok;
}

// ---------------------------------------------------------------------------
// Device loss and reset

Result CEngine_System::_Invalidate()
{
    if (lpPostProcessor)
        lpPostProcessor->Invalidate();
    for (unsigned long i = 0; i < kScenes.GetNumItems(); ++i)
        kScenes[i]->Invalidate();
    return Res_Ok;
}

Result CEngine_System::_Restore()
{
    if (lpGraphics && lpPostProcessor)
    {
        // The new view size is set before Restore, so that the post-processor comes back at the
        // size of the reset device rather than the old one.
        lpPostProcessor->SetWidth(lpGraphics->GetViewWidth());
        lpPostProcessor->SetHeight(lpGraphics->GetViewHeight());
        lpPostProcessor->Restore();
    }
    for (unsigned long i = 0; i < kScenes.GetNumItems(); ++i)
        kScenes[i]->Restore();
    return Res_Ok;
}

Result CEngine_System::_ExecutePostProcessing()
{
    return ExecuteStandardPostprocessing(lpPostProcessor, lpGraphics);
}

// ---------------------------------------------------------------------------
// Free functions

Result EngineIdleCallback(void* lpData)
{
    CEngine_System* lpSystem = static_cast<CEngine_System*>(lpData);
    // When the pacer says no frame is due, the idle call ends successfully without moving time,
    // and the message loop simply carries on.
    if (!lpSystem || !EngineFramePacer().WaitForFrame())
        return Res_Ok;
    Result r = lpSystem->MoveTime();
    // A profile request of 1 lasts for a single MoveTime and is then switched off, so it has to be
    // set again for each frame to be profiled.
    if (lpSystem->GetProfile() == 1)
        lpSystem->SetProfile(0);
    return r;
}

Result RenderGuiControlCallback(CG_Window* lpWindow, unsigned long dwFlags, unsigned long dwParam, void* lpData,
                                void* lpRenderer)
{
    CG_Renderer* lpGuiRenderer = static_cast<CG_Renderer*>(lpRenderer);
    if (!lpGuiRenderer)
        return Res_Ok;
    // A disabled control is marked by adding 16 to its flags, so 3 becomes 19. This is an
    // addition, not an OR, and counts on the caller not having included 16 already.
    if (lpWindow && !lpWindow->IsEnabled())
        dwFlags += 16;
    return lpGuiRenderer->RenderControl(lpWindow, dwFlags, dwParam, lpData);
}
