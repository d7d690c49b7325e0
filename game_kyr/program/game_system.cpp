/*
 * Brings the game's scenes and shared resources up in the engine's create hook, takes them down in
 * its destroy hook, and turns a close of the main window into a quit. OnCreate allocates the
 * system data first, because the later steps and the scenes use it. Others borrow pointers from
 * here: the GUI renderer holds the language texts inside the system data, and the window's
 * properties hold the system itself. OnDestroy therefore takes these back before it deletes the
 * data. GlobalConfig is read on the way up and written at the quit and in the destroy hook.
 */
#include "game_system.h"

#include "game_scene_credits.h"
#include "game_scene_intro.h"
// The system object creates the top-level scenes of the areas above it.
#include "game_scene_game.h"
// The system object creates the top-level scenes of the areas above it.
#include "game_scene_mainmenu.h"

#include "game_kyr_client_gameclient.h"

#include "ulmex_kyr_database_config.h"

#include "core_audio_sound.h"
#include "core_file_saver.h"
#include "core_ggui_renderer.h"
#include "core_ggui_window.h"
#include "core_system_memory.h"

#include <new>

namespace
{
const wchar_t kGuiTexturePath[] = L">textures\\kyr\\gui.dds";
const wchar_t kMenuSoundPath[] = L">sounds\\kyr\\gui\\menu_02.wav";
const wchar_t kCursorPath[] = L">textures\\kyr\\cursors\\cursor_move.tga";

// new with the allocation tracker's entry and the memory count; null when
// the allocation fails.
template <class T> T* NewTracked(const wchar_t* lpSource, int dLine)
{
    T* lpObject = new (std::nothrow) T;
    if (!lpObject)
        return nullptr;
    // For the system data, this entry and the count are undone by RemoveAllocation and
    // DecreaseMemoryCount in CSystem::OnDestroy.
    if (MM)
        MM->AddAllocation(lpObject, lpSource, static_cast<unsigned long>(sizeof(T)), dLine, 1, L"");
    IncreaseMemoryCount();
    return lpObject;
}

// The graphics system's hardware-cursor switch, which it keeps for its
// derived classes only.
struct CHardwareCursorSwitch : CGraphics_System
{
    static void Set(CGraphics_System* lpGraphics, int dValue)
    {
        // Naming the member through the derived struct satisfies the protected access, yet the
        // resulting member pointer belongs to CGraphics_System. It can thus be applied to a plain
        // graphics system without a cast to this struct.
        lpGraphics->*(&CHardwareCursorSwitch::m_dHardwareCursor) = dValue;
    }
    static int Get(CGraphics_System* lpGraphics) { return lpGraphics->*(&CHardwareCursorSwitch::m_dHardwareCursor); }
};

// The main window's procedure before the close hook, and the system whose
// graphics the quit reads, kept on the window.
const wchar_t kPreviousProcProperty[] = L"KyrGamePreviousProc";
const wchar_t kSystemProperty[] = L"KyrGameSystem";

int IsCloseMessage(UINT uMessage, WPARAM wParam)
{
    // Windows uses the low four bits of a system command itself, so they are masked off before the
    // comparison: 0xF063 becomes 0xF060, which is SC_CLOSE.
    return uMessage == WM_CLOSE || (uMessage == WM_SYSCOMMAND && (wParam & 0xFFF0) == SC_CLOSE);
}

void UnhookWindow(HWND hWindow)
{
    // RemovePropW returns the value it removes. A second call gets null here and leaves the
    // window's procedure as it is.
    WNDPROC lpPrevious = reinterpret_cast<WNDPROC>(RemovePropW(hWindow, kPreviousProcProperty));
    RemovePropW(hWindow, kSystemProperty);
    if (lpPrevious)
        SetWindowLongPtrW(hWindow, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(lpPrevious));
}

LRESULT CALLBACK MainWindowCloseProc(HWND hWindow, UINT uMessage, WPARAM wParam, LPARAM lParam)
{
    // Read before anything else, because UnhookWindow removes the property during WM_NCDESTROY and
    // that message must still be passed on below.
    WNDPROC lpPrevious = reinterpret_cast<WNDPROC>(GetPropW(hWindow, kPreviousProcProperty));
    if (IsCloseMessage(uMessage, wParam))
    {
        CSystem* lpSystem = static_cast<CSystem*>(GetPropW(hWindow, kSystemProperty));
        // With no system on the window, the quit gets null graphics: the configuration is left as
        // it is, but the quit message is still posted.
        QuitGame(lpSystem ? lpSystem->GetGraphics() : nullptr);
        // The close is not forwarded, since the default handling would destroy the window while
        // the engine still uses it.
        return 0;
    }
    // WM_NCDESTROY is the last message a window gets, so the properties have to go here if the
    // system has not removed them yet.
    if (uMessage == WM_NCDESTROY)
        UnhookWindow(hWindow);
    return lpPrevious ? CallWindowProcW(lpPrevious, hWindow, uMessage, wParam, lParam)
                      : DefWindowProcW(hWindow, uMessage, wParam, lParam);
}
} // namespace

void QuitGame(CGraphics_System* lpGraphics)
{
    if (GlobalConfig && lpGraphics)
        GlobalConfig->bUseHardwareMouseCursor = CHardwareCursorSwitch::Get(lpGraphics);
    PostQuitMessage(0);
}

CSystem::CSystem() : lpSystemData(nullptr) {}

CSystem::~CSystem() { hGuiTexture.Destroy(); }

Result CSystem::HandleMessage(CSys_NodeObject* lpSender, unsigned long dwType, unsigned long, void*)
{
    // The test for a client is needed as well: without it, a null sender would match a null
    // lpClient and switch the scene.
    if (lpSystemData && lpSystemData->lpClient && lpSender == lpSystemData->lpClient && dwType == 1)
        ActivateScene(Scene_MainMenu, 0, nullptr);
    return Res_Ok;
}

Result CSystem::OnCreate()
{
    lpSystemData = NewTracked<CSystemData>(L"game_system", __LINE__);
    if (!lpSystemData)
        return Res_Error;
    if (Log)
        Log->Write(Log_Normal, L"Version (release build %S %S)", __DATE__, __TIME__);
    lpSystemData->lpStats = GetStats();
    lpSystemData->lpSystem = this;
    // The renderer keeps this address, which lies inside the system data; OnDestroy resets it
    // before the data is deleted.
    if (lpGuiRenderer)
        lpGuiRenderer->SetLanguage(&lpSystemData->kLanguage);
    // The configured size applies to a full-screen device only; a windowed one keeps its size.
    if (lpGraphics && !lpGraphics->GetPP().Windowed && GlobalConfig)
        lpGraphics->ChangeDisplayMode(GlobalConfig->dwDisplayWidth, GlobalConfig->dwDisplayHeight);
    if (lpGraphics)
        lpGraphics->InitShaderFragments(L"shaders\\fragments", 1, 0);
    // The streamer stays paused while the scenes are built. The two calls belong together: a
    // return between them would leave it paused.
    kStreamer.SetPause(1);
    AddScenes();
    kStreamer.SetPause(0);
    kGui.GetDesktopWindow()->SendMessage(kGui.GetDesktopWindow(), Message_Broadcast, 4, nullptr);
    SetGraphicsRenderingPass(3);
    SetGraphicsRenderingPassFlags(0, 1);
    SetGraphicsRenderingPassFlags(1, 2);
    SetAudioRenderingPass(1);
    LoadSharedResources();
    SetUpCursorAndVolumes();
    HookMainWindowClose();
    return Res_Ok;
}

void CSystem::HookMainWindowClose()
{
    // A window that is already hooked is left alone. Hooking it twice would store
    // MainWindowCloseProc as its own predecessor, and each forwarded message would then call
    // itself without end.
    HWND hWindow = GetHwnd(0);
    if (!hWindow || GetPropW(hWindow, kPreviousProcProperty))
        return;
    // Set before the procedure is replaced, so the hook can find the system from its first message
    // on.
    SetPropW(hWindow, kSystemProperty, this);
    const LONG_PTR lpPrevious =
        SetWindowLongPtrW(hWindow, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(MainWindowCloseProc));
    SetPropW(hWindow, kPreviousProcProperty, reinterpret_cast<HANDLE>(lpPrevious));
}

void CSystem::ReleaseMainWindowClose()
{
    HWND hWindow = GetHwnd(0);
    // The comparison with this leaves alone a window that another system object has hooked.
    if (hWindow && GetPropW(hWindow, kSystemProperty) == this)
        UnhookWindow(hWindow);
}

void CSystem::AddScenes()
{
    // The scenes must be added in the order of the Scene_ enum, because the code later addresses
    // them by those indices.
    AddScene(NewTracked<CScene_Intro>(L"game_system", __LINE__));
    ActivateScene(0xFFFFFFFFul, 0, nullptr);
    AddScene(NewTracked<CScene_MainMenu>(L"game_system", __LINE__));
    AddScene(NewTracked<CScene_Game>(L"game_system", __LINE__));
    AddScene(NewTracked<CScene_Credits>(L"game_system", __LINE__));
    if (GlobalConfig && lpGraphics)
    {
        CHardwareCursorSwitch::Set(lpGraphics, GlobalConfig->bUseHardwareMouseCursor);
        if (!GlobalConfig->bUseHardwareMouseCursor)
            ::SetCursor(LoadCursorW(nullptr, IDC_ARROW));
    }
    ActivateScene(Scene_MainMenu, 0, nullptr);
    // Sent after the last AddScene, since a scene added later would miss the system data.
    SendMessageToScene(0xFFFFFFFFul, 0, 0, lpSystemData);
}

void CSystem::LoadSharedResources()
{
    TGraphicsResourceManager<CGraphics_Texture>* lpTextures = GetTextureManager();
    if (lpTextures)
        lpTextures->CreateResource(hGuiTexture, kGuiTexturePath, 0, 3);
    if (lpGuiRenderer)
        lpGuiRenderer->SetDefaultTexture(static_cast<CGraphics_Texture*>(hGuiTexture));
    TTreeAudio<CAudio_Sound>* lpSounds = GetSoundManager();
    // The sound stays null without a sound manager, so users of lpMenuSound must allow for that.
    lpSystemData->lpMenuSound = lpSounds ? lpSounds->CreateResource(kMenuSoundPath, 0) : nullptr;
    if (lpSystemData->lpMenuSound)
        lpSystemData->lpMenuSound->SetVolume(0.93f);
}

void CSystem::SetUpCursorAndVolumes()
{
    ::SetCursor(LoadCursorW(nullptr, IDC_ARROW));
    TGraphicsResourceManager<CGraphics_Texture>* lpTextures = GetTextureManager();
    TResourceManager<CGraphics_Texture>::THandleR hCursor;
    if (lpTextures && lpGraphics)
    {
        lpTextures->CreateResource(hCursor, kCursorPath, 32, 3);
        lpGraphics->SetCursor(hCursor, 0);
        lpGraphics->ShowCursor();
    }
    if (lpAudio)
        lpAudio->SetGlobalSoundVolume(1.0f);
    // The configuration holds a percentage: 50 becomes 0.5. Without a configuration the volume is
    // full.
    CAudio_Sound::SetGlobalSoundVolume(GlobalConfig ? GlobalConfig->fSoundVolume * 0.01f : 1.0f);
    hCursor.Destroy();
}

Result CSystem::OnDestroy()
{
    // Comes first because the window's property points to this object, which is deleted after the
    // run.
    ReleaseMainWindowClose();
    if (lpGraphics && GlobalConfig)
    {
        // ShutDownGame saves these values to the file later, and the next full-screen start passes
        // them to ChangeDisplayMode.
        GlobalConfig->dwDisplayWidth = static_cast<unsigned long>(lpGraphics->GetViewWidth());
        GlobalConfig->dwDisplayHeight = static_cast<unsigned long>(lpGraphics->GetViewHeight());
    }
    if (lpSystemData)
    {
        // The scenes are destroyed after this: what their windows hold of the
        // world goes first.
        if (CScene_Game* g = dynamic_cast<CScene_Game*>(GetScene(Scene_Game)))
            g->ReleaseWorldResources();
        // Cleared only if the renderer still points to these texts; a language set by someone else
        // stays.
        if (lpGuiRenderer && lpGuiRenderer->GetLanguage() == &lpSystemData->kLanguage)
            lpGuiRenderer->SetLanguage(nullptr);
        if (MM)
            MM->RemoveAllocation(lpSystemData);
        delete lpSystemData;
        DecreaseMemoryCount();
        // With the null, a late HandleMessage does nothing and a second destroy hook skips this
        // block.
        lpSystemData = nullptr;
    }
    hGuiTexture.Destroy();
    return Res_Ok;
}

Result CSystem::OnCustom(unsigned long, unsigned long, void*) { return Res_Ok; }
