// The editor's system object: construction, the program entry, the boot of
// the device resources, the frame, the log queue, the device hooks and the
// shutdown.
#include "kyr_editor_system.h"

#include <cstdio>
#include <new>
#include <utility>

#include "kyr_editor_plugin_interface.h"

#include "core_effects_system.h"
#include "core_gui.h"
#include "core_net_socket.h"
#include "core_system_diagnostics.h"
#include "core_system_info.h"
#include "core_system_init.h"
#include "core_system_log.h"
#include "core_system_memory.h"

namespace
{
// The audio and effects systems are moved by this fixed step, at most once per frame, whatever
// time has really passed since the last frame.
const float UpdateStep = 0.016f;
const wchar_t* const kConfigFile = L"config\\kyr_editor.txt";
const wchar_t* const kPluginFolderName = L"system";
const wchar_t* const kModelMaterial = L">shaders\\material_models.fx";
const wchar_t* const kParticleTexture = L">materials\\kyr\\sfx\\particles_64x64.dds";
const wchar_t* const kTrayTip = L"Kyr Editor. Right-click for the system menu.";

// The one system of the program, read by the idle callback.
CSystem* gpSystem = nullptr;

// A plug-in record may lack a system object, so both pointers are tested before anything is
// reached through lpSystem.
int HasObject(CPlugin* lpPlugin) { return lpPlugin && lpPlugin->lpSystem; }
} // namespace

CSystem::CSystem()
    : lpCurrentPlugin(nullptr), lpMainWindow(nullptr), lpToolWindow(nullptr), lpToolPages(nullptr),
      lpSplashWindow(nullptr), lpLoginWindow(nullptr), lpConsoleStatic(nullptr), lpMainTab(nullptr),
      lp3DView(nullptr), dwCurrentTab(0), lpDescriptionStatic(nullptr), lpProgress(nullptr),
      lpSplashImage(nullptr), lpLogGrid(nullptr), dwQueuedLines(0), dwPluginRow(0), lpCallbackLog(nullptr)
{
    kConfigPath = kConfigFile;
    kPluginFolder = kPluginFolderName;
}

CSystem::~CSystem()
{
    // Shutdown comes first: it takes the write callback off the log, so the queue emptied next
    // gets no new lines from it, and it saves the settings while lpMainWindow is still set.
    EditorShutdown(this);
    LogLines.DeleteAll();
    dwQueuedLines = 0;
    // The top-level windows hold this object as their message functions'
    // data: they are detached and destroyed before it goes.
    CGui_Window* lpWindows[4] = {lpLoginWindow, lpSplashWindow, lpToolWindow, lpMainWindow};
    for (CGui_Window* lpWindow : lpWindows)
    {
        if (!lpWindow)
            continue;
        // Detaching before the removal keeps WM_DESTROY from reaching the main window's function,
        // which would post another quit message.
        lpWindow->SetMessageFunction(nullptr, nullptr);
        if (Gui)
            Gui->RemoveWindow(lpWindow);
    }
    lpMainWindow = lpToolWindow = lpSplashWindow = lpLoginWindow = nullptr;
}

Result CSystem::Invalidate()
{
    // The system's own parts are told first, then each plug-in that has a system object. No result
    // is checked, so one failure does not keep the others from being told.
    Audio.Invalidate();
    PrimitiveRenderer.Invalidate();
    PostProcessor.Invalidate();
    for (unsigned long i = 0; i < Plugins.GetNumItems(); ++i)
        if (HasObject(Plugins[i]))
            Plugins[i]->lpSystem->Invalidate();
    return Res_Ok;
}

Result CSystem::Restore()
{
    Audio.Restore();
    PrimitiveRenderer.Restore();
    PostProcessor.Restore();
    for (unsigned long i = 0; i < Plugins.GetNumItems(); ++i)
        if (HasObject(Plugins[i]))
            Plugins[i]->lpSystem->Restore();
    return Res_Ok;
}

Result CSystem::OnChangeDisplayMode()
{
    GetViewWidth();
    GetViewHeight();
    return Res_Ok;
}

Result CSystem::HandleMessage(CSys_NodeObject* lpSender, unsigned long, unsigned long, void*)
{
    return lpSender ? Res_Ok : Res_Error;
}

// ---------------------------------------------------------------------------
// Program entry

Result EditorIdleCallback(void*)
{
    // gpSystem is set before EditorStart and cleared before the object is deleted, so outside that
    // span an idle pass does nothing.
    if (!gpSystem)
        return Res_Ok;
    // The sign looks at the queue first, while the loop has just found it
    // empty: after a slow frame a periodic timer (a graph, a caret) is due
    // at almost every look, and its messages are taken before the next one.
    EditorIdleSignFrame(gpSystem);
    return EditorFrame(gpSystem);
}

Result EditorStart(CSystem* lpSystem, HINSTANCE hInstance)
{
    // Application.Create reports only a result, so the new window is found through the window
    // list: the list must grow by exactly one, and the new entry then sits at the old count. With
    // 2 windows before, 3 are expected after and index 2 is taken.
    const unsigned long dwWindows = Gui ? Gui->GetNumWindows() : 0;
    if (!Gui || lpSystem->Application.Create(hInstance, 33) != Res_Ok || Gui->GetNumWindows() != dwWindows + 1 ||
        !Gui->GetWindow(dwWindows)->GetHwnd())
        return Res_Error;
    lpSystem->lpMainWindow = Gui->GetWindow(dwWindows);
    ShowWindow(lpSystem->lpMainWindow->GetHwnd(), SW_HIDE);
    // The device is made on the main window's handle before EditorSystemInit, whose textures,
    // materials and render targets need it.
    lpSystem->Create(1, lpSystem->lpMainWindow->GetHwnd());
    EditorSystemInit(lpSystem);
    SetCursor(LoadCursorW(nullptr, IDC_ARROW));
    return Res_Ok;
}

int EditorRun(HINSTANCE hInstance)
{
    gbEditor = 1;
    InitializeCore(hInstance);
    SetThreadName(0xFFFFFFFFul, "Main Editor Thread");
    InitializeSockets();

    CSystem* lpSystem = new (std::nothrow) CSystem;
    if (lpSystem)
    {
        if (MM)
            MM->AddAllocation(lpSystem, L"kyr_editor", static_cast<unsigned long>(sizeof(CSystem)), __LINE__, 1, L"");
        IncreaseMemoryCount();
        gpSystem = lpSystem;
        if (EditorStart(lpSystem, hInstance) == Res_Ok)
        {
            EditorIdleSignStart(lpSystem);
            RunMessageLoop(lpSystem->lpMainWindow->GetHwnd(), EditorIdleCallback, nullptr);
            EditorIdleSignStop();
            // The sounds are deleted while the audio system is still alive; its own Destroy
            // follows later, inside EditorShutdown.
            if (TTreeAudio<CAudio_Sound>* lpSounds = lpSystem->Audio.GetSoundManager())
                lpSounds->DeleteAll();
            if (MM)
                MM->RemoveAllocation(lpSystem);
            // Cleared before the delete, so the idle callback cannot reach an object that is being
            // destroyed. The destructor then does the teardown through EditorShutdown.
            gpSystem = nullptr;
            delete lpSystem;
            DecreaseMemoryCount();
        }
        // Without a main window the system object is left as it is: nothing
        // of it was started and the settings file stays untouched.
    }

    DeInitializeSockets();
    DeInitializeCore(hInstance);
    return 0;
}

// ---------------------------------------------------------------------------
// Boot

Result EditorSystemInit(CSystem* s)
{
    // The streamer is set up and handed to the managers before the first CreateResource below, so
    // those resources are already requested with it in place. A manager that does not exist is
    // passed over.
    s->Streamer.SetParent(s);
    s->Streamer.SetID(0);
    s->Streamer.Create(nullptr, s);
    if (s->GetTextureManager())
        s->GetTextureManager()->SetStreamer(&s->Streamer);
    if (s->GetMaterialManager())
        s->GetMaterialManager()->SetStreamer(&s->Streamer);
    if (s->GetModelManager())
        s->GetModelManager()->SetStreamer(&s->Streamer);
    if (s->GetFontManager())
        s->GetFontManager()->SetStreamer(&s->Streamer);
    s->InitShaderFragments(L"shaders\\fragments");

    // The settings must be loaded before EditorCreateWindows, which reads the window positions and
    // login texts from them.
    s->Config.LoadFromFile(s->kConfigPath.Get(), nullptr);

    if (s->GetMaterialManager())
        s->GetMaterialManager()->CreateResource(s->ModelMaterial, kModelMaterial, 0, 3);
    if (s->GetTextureManager())
        s->GetTextureManager()->CreateResource(s->ParticleTexture, kParticleTexture, 1024, 3);

    s->PostProcessor.Create(s);
    CreateStandardPostprocessorRenderTargets(&s->PostProcessor, static_cast<DWORD>(s->GetViewWidth()),
                                             static_cast<DWORD>(s->GetViewHeight()));

    s->Audio.Create(s->lpMainWindow ? s->lpMainWindow->GetHwnd() : nullptr);
    s->PrimitiveRenderer.Create(s);

    {
        CSys_Info kInfo;
        kInfo.LogAll(Log);
    }
    if (Log)
        Log->Write(Log_Header1, L"Graphics Info");
    s->WriteInfo(L"Graphics Info", Log);

    // This call also boots the plug-ins, which draw with this system, so the streamer, the audio,
    // the renderer and the post-processor are made before it.
    EditorCreateWindows(s);

    s->SysTray.Create(0, 1, s->lpMainWindow ? s->lpMainWindow->GetHwnd() : nullptr, kTrayTip);
    // Done last, so the time spent on the boot is not counted as game time by the first frame.
    s->GameTimer.ResetZeroTimer();
    return Res_Ok;
}

// ---------------------------------------------------------------------------
// Frame

unsigned long EditorLogRowColor(unsigned long dwLevel)
{
    // Flags above the low 16 bits would make every case miss, so they are masked off: Log_Warning
    // combined with 0x20000 still gives 0xF1E0C5.
    switch (dwLevel & 0xFFFF)
    {
    case Log_Error:
        return 0xF1C7C5;
    case Log_Warning:
        return 0xF1E0C5;
    case Log_Header1:
    case Log_Header2:
    case Log_Header3:
        return 0xC5F1CC;
    case Log_Const:
        return 0xC5CCF1;
    default:
        return 0;
    }
}

Result EditorMoveLogLines(CSystem* s)
{
    // The atomic count is read without the lock, so a frame with nothing queued does not hold up
    // threads that write to the log. When the lock is not obtained, the lines stay queued for a
    // later frame.
    if (!s->lpLogGrid || s->dwQueuedLines.load() == 0 || s->LogSynchronizer.Begin() != Res_Ok)
        return Res_Ok;
    // The queue is taken whole under the lock, so writers wait only for the
    // hand-over, not for the grid; lines queued meanwhile go next frame.
    TPArray<CSystem::SLogLine, 128> kLines(std::move(s->LogLines));
    s->dwQueuedLines = 0;
    s->LogSynchronizer.End();

    SYSTEMTIME kTime;
    GetLocalTime(&kTime);
    CSys_String kStamp;
    // One stamp serves the whole batch. It is the time of the move into the grid, not the time at
    // which a line was written.
    kStamp.Write(L"%02u:%02u:%02u:", kTime.wHour, kTime.wMinute, kTime.wSecond);
    for (unsigned long i = 0; i < kLines.GetNumItems(); ++i)
    {
        CSystem::SLogLine* lpLine = kLines[i];
        CGui_Grid::SRow* lpRow = s->lpLogGrid->AddRow();
        if (!lpRow)
            break;
        lpRow->dwColor = EditorLogRowColor(lpLine->dwLevel);
        if (CGui_Grid::SCell* lpTime = lpRow->kCells.Add())
            lpTime->kText = kStamp;
        if (CGui_Grid::SCell* lpText = lpRow->kCells.Add())
            lpText->kText = lpLine->kText;
    }
    s->lpLogGrid->Redraw();
    return Res_Ok;
}

Result EditorFrame(CSystem* s)
{
    s->FrameTimer.CountFrames();
    s->GameTimer.CountFrames();
    // The time up to here is thrown away, so the next reading measures the update alone.
    s->StatsTimer.GetAndReset();

    CPlugin* lpPlugin = s->lpCurrentPlugin;
    // The first Tick decides whether an update is due and the loop uses up the rest. With three
    // ticks due, the condition takes one, the loop takes two, and MoveTime runs once.
    if (HasObject(lpPlugin) && s->GameTimer.Tick())
    {
        // At most one update per frame, however late the frame is.
        while (s->GameTimer.Tick())
        {
        }
        s->Audio.MoveTime(UpdateStep);
        lpPlugin->lpSystem->MoveTime();
        if (CEffects_System* lpEffects = s->GetEffectsSystem())
            lpEffects->Move_Time(UpdateStep);
    }
    if (HasObject(lpPlugin))
        lpPlugin->lpSystem->fStats_MoveTime = s->StatsTimer.GetAndReset();
    s->GameTimer.SetToCurrent();

    HWND hMain = s->lpMainWindow ? s->lpMainWindow->GetHwnd() : nullptr;
    if (!hMain)
        return Res_Ok;

    // Tab 0 is the 3D view. Nothing is drawn while another page is in front or the window is
    // minimised or hidden, but the log lines are still moved below.
    if (s->dwCurrentTab == 0 && !IsIconic(hMain) && IsWindowVisible(hMain))
    {
        if (lpPlugin)
        {
            if (lpPlugin->lpSystem)
                lpPlugin->lpSystem->Render();
        }
        else
        {
            // With no plug-in chosen the view is cleared and presented empty. EndScene is called
            // only after a BeginScene that succeeded.
            if (s->Clear(0) == Res_Ok && s->BeginScene() == Res_Ok)
                s->EndScene();
            RECT kView{};
            if (s->lp3DView && GetClientRect(s->lp3DView->GetHwnd(), &kView))
                s->Present(static_cast<UINT>(kView.right), static_cast<UINT>(kView.bottom), s->lp3DView->GetHwnd());
        }
    }
    if (HasObject(lpPlugin))
        lpPlugin->lpSystem->fStats_Render = s->StatsTimer.GetAndReset();

    EditorMoveLogLines(s);
    return Res_Ok;
}

// ---------------------------------------------------------------------------
// Log path

Result EditorLogWriteCallback(unsigned long dwLevel, const wchar_t* lpText, void* lpData)
{
    return EditorQueueLogLine(static_cast<CSystem*>(lpData), dwLevel, lpText);
}

Result EditorQueueLogLine(CSystem* s, unsigned long dwLevel, const wchar_t* lpText)
{
    // Without a grid EditorMoveLogLines would not empty the queue, so the line is refused instead
    // of piling up.
    if (!s || !s->lpLogGrid)
        return Res_Error;
    if (s->LogSynchronizer.Begin() != Res_Ok)
        return Res_Ok;
    if (CSystem::SLogLine* lpLine = s->LogLines.Add())
    {
        lpLine->dwLevel = dwLevel;
        lpLine->kText = lpText ? lpText : L"";
        // The count is raised after the line is filled and still under the lock, so a frame that
        // sees it has to wait for the lock and then finds a complete line.
        s->dwQueuedLines = s->LogLines.GetNumItems();
    }
    s->LogSynchronizer.End();
    return Res_Ok;
}

// ---------------------------------------------------------------------------
// Settings

namespace
{
// The key's text, or null when a folder of the path is missing (nothing is
// created then); a missing key in existing folders is created empty.
CSys_String* ReadKey(CSystem* s, const wchar_t* lpPath) { return s->Config.CreateKey(lpPath, 0, nullptr); }
} // namespace

void EditorReadPosition(CSystem* s, const wchar_t* lpKey, int iDefault[4], int iOut[4])
{
    // The defaults go in first, so iOut is complete on every path, including a missing folder and
    // unreadable text.
    for (int i = 0; i < 4; ++i)
        iOut[i] = iDefault[i];
    CSys_String* lpValue = ReadKey(s, lpKey);
    if (!lpValue || !lpValue->Get())
        return;
    // Unsigned reading still keeps negative edges: %u accepts "-5" as 4294967291, and the cast to
    // int turns it back into -5.
    unsigned int u[4];
    // Four numbers, or the defaults stand.
    if (swscanf(lpValue->Get(), L"%u %u %u %u", &u[0], &u[1], &u[2], &u[3]) == 4)
        for (int i = 0; i < 4; ++i)
            iOut[i] = static_cast<int>(u[i]);
}

void EditorWritePosition(CSystem* s, const wchar_t* lpKey, const RECT& kRect)
{
    // Width and height are stored, not right and bottom: a window from 100,100 to 1000,700 becomes
    // "100 100 900 600", the form EditorReadPosition returns.
    if (CSys_String* lpValue = s->Config.CreateKey(lpKey, 1, nullptr))
        lpValue->Write(L"%d %d %d %d", static_cast<int>(kRect.left), static_cast<int>(kRect.top),
                       static_cast<int>(kRect.right - kRect.left), static_cast<int>(kRect.bottom - kRect.top));
}

CSys_String EditorReadLoginText(CSystem* s, const wchar_t* lpKey, const wchar_t* lpDefault)
{
    CSys_String kText;
    int bFolder = 0;
    // A missing folder and an empty text are kept apart. Without a top-level "login" folder the
    // default is returned; with one the stored text counts even when empty, so a cleared server
    // name does not turn back into the default.
    if (TTree<CSys_String>::CTreeFolder* lpRoot = s->Config.GetRootFolder())
        for (unsigned long i = 0; i < lpRoot->kSubFolders.GetNumItems(); ++i)
            if (lpRoot->kSubFolders[i]->kName.Get() && wcscmp(lpRoot->kSubFolders[i]->kName.Get(), L"login") == 0)
                bFolder = 1;
    if (!bFolder)
    {
        kText = lpDefault ? lpDefault : L"";
        return kText;
    }
    if (CSys_String* lpValue = ReadKey(s, lpKey))
        kText = lpValue->Get() ? lpValue->Get() : L"";
    return kText;
}

Result EditorSaveConfig(CSystem* s) { return s->Config.SaveToFile(s->kConfigPath.Get()); }

// ---------------------------------------------------------------------------
// Shutdown

Result EditorShutdown(CSystem* s)
{
    // The callback is taken off the same log it was installed on, before anything else, because
    // later steps may write log lines while the system is being taken apart.
    if (s->lpCallbackLog)
        s->lpCallbackLog->SetWriteCallback(nullptr, nullptr);
    s->lpCallbackLog = nullptr;
    s->SysTray.Destroy();
    // The settings are loaded only after the main window exists. Saving without one would replace
    // the file with a tree that was never filled from it.
    if (s->lpMainWindow)
        EditorSaveConfig(s);
    // The plug-ins go before the resources, the renderer and the device they draw with.
    EditorDeInitializePlugins(s);
    s->ParticleTexture.Destroy();
    s->ModelMaterial.Destroy();
    s->PrimitiveRenderer.Destroy();
    s->PostProcessor.Destroy();
    s->Destroy();
    // The managers were given this streamer's address, so it is destroyed only after the graphics
    // system's own Destroy.
    s->Streamer.Destroy();
    s->Audio.Destroy();
    s->AnimationSystem.Destroy();
    return Res_Ok;
}
