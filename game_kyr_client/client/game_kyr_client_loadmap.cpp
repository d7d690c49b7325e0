// Map loading: a level folder becomes a running world (physics, loading
// screen, the world wired to the engine's systems, its scripts and music),
// then a bounded wait for the background streamer; and the loading tip.
#include "game_kyr_client_gameclient.h"

#include "ulmex_physics_system.h"

#include "core_audio_system.h"
#include "core_file_saver.h"
#include "core_ggui_window.h"
#include "core_graphics_camera.h"
#include "core_graphics_system.h"
#include "core_scriptsystem_system.h"
#include "core_system_language.h"
#include "core_system_loglevels.h"
#include "core_system_memory.h"
#include "core_system_streamer.h"
#include "core_system_timer.h"

#include <windows.h>

#include <cstdlib>
#include <cwchar>

namespace
{
const wchar_t* const kSplashPath = L">textures\\kyr\\splashscreens\\main_load.tga";
const wchar_t* const kLoadingMusic = L"music\\kyr\\elf_funerals_fin.ogg";

CFile_Saver* Out()
{
    static CFile_Saver kNone;
    return Log ? Log : &kNone;
}

// An empty line, the text, an empty line, at the level.
void LogFramed(unsigned long dwLevel, const wchar_t* lpText)
{
    Out()->Write(dwLevel, L"");
    Out()->Write(dwLevel, L"%s", lpText);
    Out()->Write(dwLevel, L"");
}
} // namespace

unsigned long& CKyrClient_Client::GetStreamerWaitLimit()
{
    static unsigned long s_dwLimit = DefaultStreamerWaitLimit;
    return s_dwLimit;
}

Result CKyrClient_Client::LoadMap(const wchar_t* lpPath, int)
{
    CSys_MemoryProfiler kProfiler;
    kProfiler.Begin();
    // The in-game scene hands the system data's physics system over before
    // any map loads; without one there is nothing to create.
    if (!lpPhysicsSystem ||
        (!lpPhysicsSystem->GetScene() && lpPhysicsSystem->Create(CMath_Vector3(0.0f, -9.81f, 0.0f)) != Res_Ok))
    {
        Out()->Write(Log_Error, L"%s", L"...CKyrClient_Client::failed to initialize physics system");
        return Res_Error;
    }
    kProfiler.WriteCurrentToLog(L"Client -> Physics Created");
    if (GetGraphics() && GetGraphics()->GetTextureManager())
        GetGraphics()->GetTextureManager()->CreateResource(hLoadingSplash, kSplashPath, 0, 3);
    kProfiler.WriteCurrentToLog(L"Client -> Loading Screen Loaded");
    CSys_Timer kTimer;
    kTimer.GetAndReset();
    _PrepareWorld(kProfiler);
    kWorld.Create(GetGraphics(), GetAudio(), GetScriptSystem(), GetAnimationSystem(), GetGuiRenderer(), lpPath,
                  &kLoadingCallback);
    const int bWorldReady = kWorld.IsInitialized();
    _StartWorld(kProfiler);
    wchar_t szLine[128];
    _snwprintf(szLine, 127, L"map loaded in %f seconds", static_cast<double>(kTimer.GetTime()));
    szLine[127] = 0;
    LogFramed(Log_Normal, szLine);
    kWorld.SetFadeOut(1, 5.0f, CMath_Color(0.0f, 0.0f, 0.0f));
    kWorld.CallScriptEvent(CKyr_World::ScriptEvent_LevelLoaded);
    _WaitForStreamer();
    kWorld.SetBlockUntilStreamerIsFinished(1);
    kProfiler.WriteCurrentToLog(L"Client -> Loading Finished");
    kLoadingBackdrop.ReleasePicture();
    hLoadingSplash.Destroy();
    // A world that failed to load is no map: the caller must not play it.
    return bWorldReady ? Res_Ok : Res_Error;
}

// Steps 4 ... 10: the language, the script record, the engine's systems.
void CKyrClient_Client::_PrepareWorld(CSys_MemoryProfiler& kProfiler)
{
    CSys_Language* lpLanguage = GetGuiRenderer() ? GetGuiRenderer()->GetLanguage() : nullptr;
    kWorld.SetLanguage(lpLanguage);
    kWorld.GetTerrain()->SetLanguage(lpLanguage);
    kWorld.GetLevel()->SetLanguage(lpLanguage);
    kScriptInitData = SScriptInitData{
        GetGraphics(), GetAudio(), GetAnimationSystem(), GetGuiRenderer(), kWorld.GetEnvironment(), &kWorld,
        nullptr,       nullptr};
    kWorld.SetScriptEntityPointer(&kScriptInitData.lpScriptEntity);
    kProfiler.WriteCurrentToLog(L"Client -> World Prepared");
    if (GetScriptSystem())
        GetScriptSystem()->SetUserData(&kScriptInitData);
    LogFramed(Log_Header3, L"Loading World");
    kWorld.SetStreamer(GetStreamer());
    kWorld.SetConsole(GetConsole());
    kWorld.SetPostProcessor(GetPostProcessor());
    kWorld.SetPhysicsSystem(lpPhysicsSystem);
    kProfiler.WriteCurrentToLog(L"Client -> World Preprocessed");
    kLoadingCallback.iValue1 = 0;
    kLoadingCallback.iValue2 = 6;
}

// Steps 12 ... 16: after the world's creation, its scripts, window, music
// and camera.
void CKyrClient_Client::_StartWorld(CSys_MemoryProfiler& kProfiler)
{
    kWorld.SetNoControllerMoveTime(1.0f);
    kProfiler.WriteCurrentToLog(L"Client -> World Created");
    LogFramed(Log_Header3, L"World Loaded");
    kWorld.InitializeScriptEvents();
    kProfiler.WriteCurrentToLog(L"Client -> World Scripts Initialized");
    if (GetDesktop())
        GetDesktop()->Show();
    if (GetAudio())
    {
        GetAudio()->LoadMusic(kLoadingMusic);
        GetAudio()->PlayMusic();
    }
    kProfiler.WriteCurrentToLog(L"Client -> Audio Started");
    CMath_Vector3 vCamera = kWorld.GetCamera()->GetPosition();
    vCamera.y = 600.0f;
    kWorld.GetCamera()->SetPosition(vCamera);
}

// Waits until the streamer has delivered what is queued, keeping the
// window's queue alive (peeked, nothing removed); a streamer that does not
// finish within the limit (a paused one, say) is logged and left behind.
void CKyrClient_Client::_WaitForStreamer()
{
    CSys_Streamer* lpStreamer = GetStreamer();
    auto Queued = [lpStreamer] { return lpStreamer ? lpStreamer->GetNumBuffersInStreamedList() : 0ul; };
    auto Busy = [lpStreamer] { return lpStreamer ? static_cast<unsigned long>(lpStreamer->IsBusy()) : 0ul; };
    Out()->Write(Log_Normal, L"Streamer Status: %d %d", static_cast<int>(Queued()), static_cast<int>(Busy()));
    const unsigned long dwStart = Sys_GetSystemMilliseconds();
    while (Queued() || Busy())
    {
        if (Sys_GetSystemMilliseconds() - dwStart >= GetStreamerWaitLimit())
        {
            Out()->Write(Log_Error, L"...CKyrClient_Client::streamer did not finish in time: %d %d",
                         static_cast<int>(Queued()), static_cast<int>(Busy()));
            return;
        }
        MSG kMessage;
        PeekMessageW(&kMessage, nullptr, 0, 0, PM_NOREMOVE);
        Sleep(100);
    }
}

Result CKyrClient_Client::_LoadTooltip(unsigned long dwIndex)
{
    if (dwIndex == 0xFFFFFFFF)
        dwIndex = static_cast<unsigned long>(rand()) % 26;
    while (dwIndex == 15)
        dwIndex = static_cast<unsigned long>(rand()) % 20;
    wchar_t szKey[64];
    _snwprintf(szKey, 63, L"game\\game_ex\\loading_tooltip\\%u", static_cast<unsigned>(dwIndex));
    szKey[63] = 0;
    kLoadingTooltipData = SFormattedTextData();
    kLoadingTooltipData.dwFlags = 2;
    kLoadingTooltipData.fBorderLeft = kLoadingTooltipData.fBorderRight = 0.0f;
    kLoadingTooltipData.fBorderTop = kLoadingTooltipData.fBorderBottom = 0.0f;
    kLoadingTooltipData.fLineSpacing = 0.0f;
    kLoadingTooltipData.fIndent = 68.0f;
    kLoadingTooltipData.dwIndentLines = 4;
    CGraphics_Font* lpFont = hFonts[0];
    if (lpFont)
        lpFont->SetKerning(-2);
    CSys_Language* lpLanguage = GetGuiRenderer() ? GetGuiRenderer()->GetLanguage() : nullptr;
    CSys_String* lpText = lpLanguage ? lpLanguage->GetText(szKey) : nullptr;
    if (lpText && lpFont)
        kLoadingTooltip.Create(lpFont, TRectangle<float>(0.0f, 0.0f, 400.0f, 200.0f), &kLoadingTooltipData,
                               lpText->Get());
    bRenderPaths = 0;
    return Res_Error;
}
