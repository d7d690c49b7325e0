// The engine's frame (CEngine_System::MoveTime) and the main window's message
// handler. One frame runs the due 16 ms ticks, steps the animation system by
// the game time they stand for, renders the active scene's passes with the
// standard post-processing, the in-game GUI, tooltips and the profiler
// overlay when the device lock is free, and then runs the audio passes.
#include "ulmex_system.h"

#include <vector>

#include "ulmex_postprocessor.h"
#include "ulmex_scene.h"

#include "core_animation_system.h"
#include "core_effects_system.h"
#include "core_file_saver.h"
#include "core_ggui_popup.h"
#include "core_ggui_renderer.h"
#include "core_graphics_rendertarget.h"
#include "core_graphics_spriterenderer.h"
#include "core_gui_window.h"
#include "core_scriptsystem_system.h"
#include "core_system_profiler.h"

namespace
{
const float TickStep = 0.016f;
// Once the ticks of one frame have taken this much wall time, the rest of
// the due ticks are dropped.
const float TickWallLimit = 0.048f;
const float SkipFrameEpsilon = 0.0001f;
const float PopupHighlightRise = 0.16f;
const float PopupHighlightFall = 0.048f;
const float ProfilerPanelWidth = 900.0f;
const float ProfilerPanelAlpha = 0.8f;
const unsigned long ProfilerFontFlags = 0x102;

// The post-processor's standard targets bound as colour targets 0..3 while
// the passes draw.
const DWORD SceneTargets[4] = {0, 2, 3, 4};

// Measures the wall time of each tick; one for the process.
CSys_Timer& TickWallTimer()
{
    static CSys_Timer kTimer;
    return kTimer;
}

void UpdateScriptSystemTick(CEngine_ScriptSystem* lpScripts)
{
    if (lpScripts)
        lpScripts->MoveTime(TickStep);
}

// Fades the item under the mouse in and the others out.
void HighlightPopupItems(CG_Popup* lpPopup, float fMouseX, float fMouseY)
{
    if (!lpPopup || !lpPopup->IsVisible() || !lpPopup->IsEnabled())
        return;
    const float fItemHeight = lpPopup->GetLineHeight();
    const float x = lpPopup->GetX(), y = lpPopup->GetY(), w = lpPopup->GetWidth();
    for (unsigned long i = 0; i < lpPopup->GetNumItems(); ++i)
    {
        CG_Popup::SPopupItem* lpItem = lpPopup->GetItem(i);
        if (!lpItem)
            continue;
        const float fTop = y + static_cast<float>(i) * fItemHeight;
        const int bHovered = fMouseX >= x && fMouseX < x + w && fMouseY >= fTop && fMouseY < fTop + fItemHeight;
        lpItem->fHighlight =
            Clamp(lpItem->fHighlight + (bHovered ? PopupHighlightRise : -PopupHighlightFall), 0.0f, 1.0f);
    }
}

int HasToolTip(CG_Window* lpWindow)
{
    return lpWindow && (lpWindow->GetToolTipID() != 0xFFFFFFFF || lpWindow->GetToolTipText() != nullptr);
}

// The text of a profiler table, read into a buffer sized to it.
std::vector<char> ProfilerTable(unsigned long (CSys_ProfilerSystem::*lpGet)(char*, unsigned long) const)
{
    CSys_ProfilerSystem* lpProfiler = Sys_GetProfiler();
    const unsigned long dwLength = (lpProfiler->*lpGet)(nullptr, 0);
    std::vector<char> aText(dwLength + 1, 0);
    (lpProfiler->*lpGet)(aText.data(), dwLength + 1);
    return aText;
}

std::vector<wchar_t> Widen(const std::vector<char>& aText)
{
    std::vector<wchar_t> aWide(aText.size(), 0);
    for (size_t i = 0; i < aText.size(); ++i)
        aWide[i] = static_cast<unsigned char>(aText[i]);
    return aWide;
}
// The post-processor takes the passes when it is made, has its targets and
// post-processing is on.
int UsesPostProcessor(CEngine_System* lpSystem)
{
    CEngine_PostProcessor* lpPost = lpSystem->GetPostProcessor();
    return lpPost && lpSystem->GetUsePostProcessing() == 1 && lpPost->GetGraphicsSystem() &&
           lpPost->GetNumRT() > SceneTargets[3];
}

// The scene targets bound; cleared and filled unless the scene's first pass
// covers them itself (bCovered).
void BeginSceneTargets(CEngine_PostProcessor* lpPost, CGraphics_System* lpGraphics, int bCovered)
{
    for (DWORD i = 0; i < 4; ++i)
        lpPost->GetRT(SceneTargets[i])->Begin(i);
    if (bCovered)
        return;
    lpGraphics->Clear(0xFF000000);
    IDirect3DDevice9* lpDevice = lpGraphics->GetDevice();
    const D3DCOLOR aFill[2] = {0x808080, 0x000000};
    for (DWORD i = 0; i < 2; ++i)
        if (IDirect3DSurface9* lpSurface = lpPost->GetRT(SceneTargets[2 + i])->GetSurface())
            lpDevice->ColorFill(lpSurface, nullptr, aFill[i]);
}

// 1 when the back buffer's colour clear at the start of this frame can be
// left out: the active scene covers every pixel of it after the chain, so
// its colour would be drawn over before anything reads it.
int BackBufferCovered(CEngine_System* lpSystem)
{
    CGraphics_System* lpGraphics = lpSystem->GetGraphics();
    CEngine_Scene* lpScene = lpSystem->GetActiveScene();
    return lpSystem->GetSkipCoveredBackBufferClear() == 1 && !lpGraphics->IsDeviceLost() && lpGraphics->GetDevice() &&
           lpScene && lpSystem->GetShouldPresentScene() == 1 && UsesPostProcessor(lpSystem) &&
           lpScene->CoversBackBuffer();
}

void EndSceneTargets(CEngine_PostProcessor* lpPost)
{
    for (DWORD i = 0; i < 4; ++i)
        lpPost->GetRT(SceneTargets[i])->End();
}

// The scene's passes with the standard post-processing after the flagged
// ones, then the in-game GUI and the tooltip unless a pass hid them.
void RenderPasses(CEngine_System* lpSystem)
{
    CGraphics_System* lpGraphics = lpSystem->GetGraphics();
    CEngine_PostProcessor* lpPost = lpSystem->GetPostProcessor();
    CEngine_Scene* lpScene = lpSystem->GetActiveScene();
    CGraphics_SpriteRenderer* lpSprites = lpGraphics->GetSpriteRenderer();
    if (lpSprites)
        lpSprites->Clear();
    const int bPostProcess = UsesPostProcessor(lpSystem);
    int bTargetsBound = 0;
    if (bPostProcess)
    {
        BeginSceneTargets(lpPost, lpGraphics,
                          lpSystem->GetSkipCoveredClear() == 1 && lpScene && lpScene->FillsSceneTargets());
        bTargetsBound = 1;
    }

    DWORD dwGuiFlag = 1;
    for (unsigned long p = 0; p < lpSystem->GetGraphicsRenderingPass(); ++p)
    {
        if (lpScene)
            lpScene->RenderGraphics(p, 0, &dwGuiFlag);
        if (bPostProcess && (lpSystem->GetGraphicsRenderingPassFlags(p) & 1))
        {
            EndSceneTargets(lpPost);
            bTargetsBound = 0;
            ExecuteStandardPostprocessing(lpPost, lpGraphics);
        }
    }
    // Without a flagged pass the targets would stay bound for the GUI, the
    // present and every later frame: the screen would stay black.
    if (bTargetsBound)
        EndSceneTargets(lpPost);
    if (dwGuiFlag != 1)
        return;
    if (lpSprites)
    {
        lpSprites->SetRenderState(CGraphics_SpriteRenderer::RDS_ZWrite, 0);
        lpSprites->SetRenderState(CGraphics_SpriteRenderer::RDS_AlphaBlend, 1);
        lpSprites->SetRenderState(CGraphics_SpriteRenderer::RDS_BlendMode, 1);
    }
    lpSystem->GetGui()->Render();
    CG_Window* lpOver = CG_Window::GetMouseOverWindow();
    CG_Renderer* lpRenderer = lpSystem->GetGuiRenderer();
    if (lpScene && HasToolTip(lpOver))
        lpScene->RenderTooltip(lpOver, lpRenderer ? lpRenderer->GetToolTipTime() : 0.0f);
}
bool IsButtonMessage(UINT uMessage)
{
    switch (uMessage)
    {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP:
    case WM_XBUTTONDOWN:
    case WM_XBUTTONUP:
        return true;
    default:
        return false;
    }
}

// The scoped zones of the scenes, the world and the level are timed only in
// frames whose tables are shown or written: a zone left out costs next to
// nothing. The profiler's recording state outside frames is given back.
class CFrameRecording
{
public:
    explicit CFrameRecording(CSys_ProfilerSystem* lpOf) : lpProfiler(lpOf), bBefore(lpOf->IsRecording())
    {
        lpProfiler->SetRecording(CEngine_Scene::bRenderProfiler == 1 || CEngine_Scene::bWriteProfilerToFile == 1);
    }
    ~CFrameRecording() { lpProfiler->SetRecording(bBefore); }
    CFrameRecording(const CFrameRecording&) = delete;
    CFrameRecording& operator=(const CFrameRecording&) = delete;

private:
    CSys_ProfilerSystem* lpProfiler;
    int bBefore;
};
} // namespace

Result CEngine_System::MoveTime()
{
    CSys_ProfilerSystem* lpProfiler = Sys_GetProfiler();
    fStats[5] = kSectionTimer.GetAndReset();
    HWND hMain = GetHwnd(0);
    if (hMain && IsIconic(hMain))
        return Res_Ok;

    CFrameRecording kRecording(lpProfiler);
    lpProfiler->BeginZone("Frame");
    lpProfiler->BeginZone("SystemPreprocess");
    kFrameTimer.CountFrames();
    kGameTimer.CountFrames();
    kMouse.UpdateFromHwnd(hMain);
    fStats[0] = kSectionTimer.GetAndReset();
    CG_Popup* lpPopup = kGui.GetDesktopWindow()->GetPopup(0);
    CSys_Timer& kTickWall = TickWallTimer();
    kTickWall.Reset();
    float fTickWallTime = 0.0f;
    unsigned long dwTicks = 0;

    lpProfiler->EndZone("SystemPreprocess");
    lpProfiler->BeginZone("SystemCounter");
    while (kGameTimer.Tick() == Res_Ok)
        ++dwTicks;
    const float fGameTime = static_cast<float>(dwTicks) * TickStep;

    lpProfiler->EndZone("SystemCounter");
    lpProfiler->BeginZone("SystemMainLoop");
    CEffects_System* lpEffects = lpGraphics ? lpGraphics->GetEffectsSystem() : nullptr;
    for (unsigned long k = 0; k < dwTicks; ++k)
    {
        UpdateScriptSystemTick(lpScriptSystem);
        if (lpEffects)
            lpEffects->Move_Time(TickStep);
        if (lpActiveScene)
            lpActiveScene->MoveTime(TickStep, k);
        kGui.MoveTime(TickStep);
        kGui.SetMousePos(kMouse.GetMouseX(), kMouse.GetMouseY());
        if (lpGuiRenderer)
            lpGuiRenderer->MoveTime(TickStep);
        HighlightPopupItems(lpPopup, kMouse.GetMouseX(), kMouse.GetMouseY());
        fTickWallTime += kTickWall.GetAndReset();
        if (fTickWallTime > TickWallLimit)
            break;
    }

    lpProfiler->EndZone("SystemMainLoop");
    lpProfiler->BeginZone("SystemAnimationUpdate");
    fStats[1] = kSectionTimer.GetAndReset();
    if (fGameTime > 0.015f && lpAnimationSystem)
        lpAnimationSystem->MoveTime(fGameTime);
    lpProfiler->EndZone("SystemAnimationUpdate");
    fStats[2] = kSectionTimer.GetAndReset();

    if (CEngine_Scene::fSkipFrameTime > SkipFrameEpsilon)
        CEngine_Scene::fSkipFrameTime -= fTickWallTime;
    else
        CEngine_Scene::fSkipFrameTime = 0.0f;

    if (dRenderScene == 1 && CEngine_Scene::fSkipFrameTime < SkipFrameEpsilon && lpGraphics &&
        lpGraphics->GetDevice() && lpGraphics->TryExclusiveDeviceAccess())
    {
        // A device whose reset was refused stays lost even when Clear goes
        // through; nothing is drawn on it until a reset succeeds.
        // A covered back buffer has only its depth and stencil cleared; a
        // lost device goes through the graphics system's clear, which resets
        // it.
        bBackBufferColourLeft = BackBufferCovered(this);
        Result rClear = Res_Ok;
        if (bBackBufferColourLeft)
            lpGraphics->GetDevice()->Clear(0, nullptr, D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0, 1.0f, 0);
        else
            rClear = lpGraphics->Clear(0);
        if (rClear == Res_Ok && !lpGraphics->IsDeviceLost() && dShouldPresentScene == 1)
        {
            if (lpGraphics->BeginScene() == Res_Ok)
            {
                lpProfiler->BeginZone("GraphicsRendering");
                RenderPasses(this);
                lpProfiler->EndZone("GraphicsRendering");
                _RenderProfiler();
                if (CGraphics_SpriteRenderer* lpSprites = lpGraphics->GetSpriteRenderer())
                    lpSprites->Render();
                lpGraphics->EndScene();
            }
            lpGraphics->Present();
        }
        bBackBufferColourLeft = 0;
        lpGraphics->ReleaseExclusiveDeviceAccess();
    }
    fStats[3] = kSectionTimer.GetAndReset();

    if (lpActiveScene)
        for (unsigned long a = 0; a < dwAudioRenderingPass; ++a)
            lpActiveScene->RenderAudio(a, 0, nullptr);
    fStats[4] = kSectionTimer.GetAndReset();
    lpProfiler->EndZone("Frame");
    lpProfiler->UpdateZones();
    return Res_Ok;
}

Result CEngine_System::_RenderProfiler()
{
    CSys_ProfilerSystem* lpProfiler = Sys_GetProfiler();
    if (lpGraphics && CEngine_Scene::bRenderProfiler == 1)
    {
        if (!lpProfiler->HasZoneData())
            return Res_Error;
        CGraphics_SpriteRenderer* lpSprites = lpGraphics->GetSpriteRenderer();
        if (lpSprites)
        {
            CGraphics_Texture* lpWhite = hWhiteTexture;
            lpSprites->SetTexture(lpWhite ? lpWhite->GetTexture() : nullptr, 0);
            lpSprites->AddTexturedAlphaQuad(0.0f, 0.0f, ProfilerPanelWidth, lpGraphics->GetViewHeight(), 0.0f, 0.0f,
                                            1.0f, 1.0f, ProfilerPanelAlpha, CMath_Color(0.0f, 0.0f, 0.0f, 1.0f));
        }
        CGraphics_Font* lpFont = hDebugFont;
        if (lpFont && lpFont->Begin() == Res_Ok)
        {
            std::vector<wchar_t> aText = Widen(ProfilerTable(&CSys_ProfilerSystem::GetNodeTable));
            SFontData kData;
            kData.dwFlags = ProfilerFontFlags;
            kData.Color = CMath_Color(1.0f, 1.0f, 1.0f, 1.0f);
            lpFont->Render(10.0f, 10.0f, &kData, aText.data());
            lpFont->End();
        }
    }
    // Tables of a frame that left scoped zones out (nothing asked for them
    // then) are not written: the flag stays, so the next frame records them
    // and the one after writes them.
    if (CEngine_Scene::bWriteProfilerToFile == 1 && lpProfiler->GetNumSkippedZones() == 0)
    {
        CEngine_Scene::bWriteProfilerToFile = 0;
        if (Log)
        {
            std::vector<wchar_t> aZones = Widen(ProfilerTable(&CSys_ProfilerSystem::GetZoneTable));
            std::vector<char> aNodes = ProfilerTable(&CSys_ProfilerSystem::GetNodeTable);
            std::vector<wchar_t> aWideNodes = Widen(aNodes);
            const wchar_t* aHead[] = {L"<br>", L"<h3></hr>", L"<h3>Profile Data:</hr>", L"<hr>", L"<pre>"};
            for (const wchar_t* lpLine : aHead)
                Log->Write(Log_Plain, lpLine);
            Log->Write(Log_Plain, L"%s<br>", aZones.data());
            Log->Write(Log_Plain, L"<br>");
            Log->Write(Log_Plain, L"<br>");
            Log->Write(Log_Plain, L"len = %d<br>", static_cast<int>(aNodes.size() - 1));
            Log->WriteBinary(aWideNodes.data(), static_cast<unsigned long>(aWideNodes.size() * sizeof(wchar_t)));
            const wchar_t* aTail[] = {L"<br>", L"</pre>", L"<hr>", L"<br>"};
            for (const wchar_t* lpLine : aTail)
                Log->Write(Log_Plain, lpLine);
        }
    }
    return Res_Ok;
}

Result CEngine_System::HandleMessage(HWND hWindow, UINT uMessage, WPARAM wParam, LPARAM lParam)
{
    // A button goes where it happened (the message's client place): the
    // pointer may have moved on since the last tick took its place.
    if (IsButtonMessage(uMessage))
    {
        const float x = static_cast<float>(static_cast<short>(LOWORD(lParam)));
        const float y = static_cast<float>(static_cast<short>(HIWORD(lParam)));
        kMouse.SetMousePos(x, y);
        kGui.SetButtonPos(x, y);
    }
    switch (uMessage)
    {
    case WM_DESTROY:
        PostQuitMessage(0);
        return 1;
    case WM_SIZE:
    {
        if (CGui_Window* lpWindow = CGui_Window::GetWindowFromHwnd(hWindow))
            lpWindow->ForceRedraw();
        if (!lpGraphics || !lpGraphics->GetDevice())
            return 0;
        HWND hMain = GetHwnd(0);
        if (hMain && !IsIconic(hMain) && lpGraphics->GetPP().Windowed)
            lpGraphics->ChangeWindowedModeSize();
        lpGraphics->SetStandardCursor();
        return 0;
    }
    case WM_PAINT:
        return 1;
    case WM_KEYDOWN:
    case WM_KEYUP:
    {
        const int bDown = uMessage == WM_KEYDOWN;
        const DWORD dwKey = static_cast<DWORD>(wParam);
        if (lpActiveScene && lpActiveScene->ProcessKeyboardInput(hWindow, dwKey, bDown) == Unprocessed)
            kGui.ProcessKeyboardInput(hWindow, dwKey, bDown);
        return 1;
    }
    case WM_CHAR:
        if (wParam != 13 && wParam != 8)
            kGui.ProcessKeyboardCharacter(hWindow, static_cast<unsigned long>(wParam));
        return 1;
    case WM_SYSKEYDOWN:
        if (wParam == VK_RETURN && (lParam & (1 << 29)))
        {
            if (lpGraphics)
                lpGraphics->ToggleWindowedMode(0, 0);
            return 1;
        }
        return 0;
    case WM_LBUTTONDOWN:
        kGui.PressLMB();
        kMouse.PressLMB();
        return 0;
    case WM_LBUTTONUP:
        kGui.ReleaseLMB();
        kMouse.ReleaseLMB();
        return 0;
    case WM_RBUTTONDOWN:
        kGui.PressRMB();
        kMouse.PressRMB();
        return 0;
    case WM_RBUTTONUP:
        kGui.ReleaseRMB();
        kMouse.ReleaseRMB();
        return 0;
    case WM_MBUTTONDOWN:
        kGui.PressMMB();
        kMouse.PressMMB();
        return 0;
    case WM_MBUTTONUP:
        kGui.ReleaseMMB();
        kMouse.ReleaseMMB();
        return 0;
    case WM_MOUSEWHEEL:
    {
        const float fSteps = static_cast<float>(static_cast<short>(HIWORD(wParam))) * (1.0f / 120.0f);
        if (fSteps < 0.0f)
            kGui.ScrollMouseDown();
        else if (fSteps > 0.0f)
            kGui.ScrollMouseUp();
        return 0;
    }
    case WM_XBUTTONDOWN:
    case WM_XBUTTONUP:
    {
        const int bDown = uMessage == WM_XBUTTONDOWN;
        switch (HIWORD(wParam))
        {
        case 1:
            bDown ? kGui.PressButton4() : kGui.ReleaseButton4();
            bDown ? kMouse.PressButton4() : kMouse.ReleaseButton4();
            break;
        case 2:
            bDown ? kGui.PressButton5() : kGui.ReleaseButton5();
            bDown ? kMouse.PressButton5() : kMouse.ReleaseButton5();
            break;
        }
        return 0;
    }
    default:
        return 0;
    }
}

Result EngineWindowMessageFunction(HWND hWindow, unsigned int uMessage, unsigned long long qwParam, long long qlParam,
                                   void*)
{
    CGui_Window* lpWindow = CGui_Window::GetWindowFromHwnd(hWindow);
    if (!lpWindow)
        return 0;
    CEngine_System* lpSystem = static_cast<CEngine_System*>(lpWindow->GetUserData());
    if (!lpSystem)
        return 0;
    return lpSystem->HandleMessage(hWindow, uMessage, static_cast<WPARAM>(qwParam), static_cast<LPARAM>(qlParam));
}
