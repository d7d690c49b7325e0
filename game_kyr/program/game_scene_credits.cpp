/*
 * Runs the credits as a chain of phases: logo, text blocks, scrolling text, pictures, then the
 * main menu. Create loads the resources and hands the graphics system to the four parts, and
 * Activate rewinds them all. On each tick MoveTime advances just the part of the current phase,
 * whose nonzero result starts the next phase, while RenderGraphics draws the part that dwPhase
 * names over the splash picture. Escape leaves for the main menu from any phase.
 */
#include "game_scene_credits.h"

#include "game_scene_intro.h"
#include "game_system.h"

#include "game_kyr_client_gameclient.h"

#include "ulmex_kyr_database_steam.h"

#include "core_audio_system.h"
#include "core_ggui_renderer.h"
#include "core_ggui_window.h"
#include "core_graphics_font.h"
#include "core_graphics_spriterenderer.h"
#include "core_graphics_system.h"
#include "core_graphics_texture.h"
#include "core_system_timer.h"

#include <cmath>

namespace
{
typedef CGraphics_SpriteRenderer SR;

const wchar_t kBlocksFile[] = L"gamedata\\kyr\\credits\\credits_a_blocks.txt";
const wchar_t kScrollableFile[] = L"gamedata\\kyr\\credits\\credits_a_scrollable.txt";
const wchar_t kMusicFile[] = L"music\\kyr\\credits\\the_ember.ogg";
} // namespace

CScene_Credits::CScene_Credits() : dwPhase(Phase_Logo) {}

CScene_Credits::~CScene_Credits() = default;

Result CScene_Credits::Create()
{
    CGraphics_System* lpGraphics = GetGraphics();
    if (lpGraphics && lpGraphics->GetFontManager())
    {
        lpGraphics->GetFontManager()->CreateResource(hFont14, L">fonts\\minion_14.txt", 0, 3);
        lpGraphics->GetFontManager()->CreateResource(hFont48, L">fonts\\minion_48.txt", 0, 3);
        // Loading may have failed, so each handle is tested before its font is changed.
        for (CGraphics_Font* lpFont : {static_cast<CGraphics_Font*>(hFont14), static_cast<CGraphics_Font*>(hFont48)})
            if (lpFont)
                lpFont->SetKerning(-2);
    }
    if (lpGraphics && lpGraphics->GetTextureManager())
    {
        lpGraphics->GetTextureManager()->CreateResource(hGui, L">textures\\kyr\\gui.dds", 0, 3);
        lpGraphics->GetTextureManager()->CreateResource(hSplash, L">textures\\kyr\\splashscreens\\main.dds", 0, 3);
    }
    kLogo.Setup(lpGraphics);
    kBlocks.Setup(lpGraphics);
    kBlocks.ReadFile(kBlocksFile);
    kScrolling.Setup(lpGraphics);
    kScrolling.ReadFile(kScrollableFile);
    // Without a GUI renderer the pictures part is given a null language.
    kSequel.Setup(lpGraphics, GetGuiRenderer() ? GetGuiRenderer()->GetLanguage() : nullptr);
    lpWindow = GetDesktop();
    if (lpWindow)
    {
        lpWindow->SetPrivateData(this);
        lpWindow->SetMessageCallback(&CScene_Window::MessageCallback);
    }
    return Res_Ok;
}

Result CScene_Credits::Destroy()
{
    kSequel.ReleasePictures();
    return Res_Ok;
}

// Clicks and resizes are reported as handled although nothing is done with them; other messages
// are left to the caller.
GuiResult CScene_Credits::GuiMessageCallback(CG_Window*, CG_Window*, unsigned long dwMessage, unsigned long, void*)
{
    return dwMessage == Message_Clicked || dwMessage == Message_Resize ? Processed : Unprocessed;
}

// The parts keep their timers and positions between visits, so each is set back here along with
// the phase. Without this a second visit would go on where the last one stopped.
Result CScene_Credits::Activate(DWORD, void*)
{
    dwPhase = Phase_Logo;
    kLogo.fTimer = -3.0f;
    kBlocks.fTimer = -3.0f;
    kBlocks.dwBlock = 0;
    kScrolling.fOffset = -20.0f;
    kScrolling.dwFirstLine = 0;
    kSequel.fTimer = -3.0f;
    kSequel.dwPicture = 0;
    if (lpWindow)
        lpWindow->Hide();
    if (GetGameTimer())
        GetGameTimer()->ResetTime();
    if (CAudio_System* lpAudio = GetAudio())
    {
        lpAudio->SetMusicVolume(0.2f);
        // The list is emptied before loading, so the song loaded here is number 0, the one made to
        // loop below.
        lpAudio->RemoveAllSongs();
        lpAudio->LoadMusic(kMusicFile);
        lpAudio->PlayMusic();
        lpAudio->SetSongLoopable(0, 1);
    }
    return Res_Ok;
}

Result CScene_Credits::Deactivate(DWORD, void*)
{
    if (GetAudio())
        GetAudio()->RemoveAllSongs();
    return Res_Ok;
}

Result CScene_Credits::MoveTime(float fStep, DWORD dwTick)
{
    SteamMoveTime();
    // The else chain allows one phase change a tick and calls Move for the current part only; the
    // next part first moves on the following tick. The pictures are requested once, at the moment
    // the scrolling ends.
    if (dwPhase == Phase_Logo && kLogo.Move(fStep))
        dwPhase = Phase_Blocks;
    else if (dwPhase == Phase_Blocks && kBlocks.Move(fStep))
        dwPhase = Phase_Scrolling;
    else if (dwPhase == Phase_Scrolling && kScrolling.Move())
    {
        dwPhase = Phase_Pictures;
        kSequel.RequestPictures();
    }
    else if (dwPhase == Phase_Pictures && kSequel.Move(fStep))
        dwPhase = Phase_Done;
    // A separate test, so the tick on which the last picture ends also switches to the main menu.
    if (dwPhase == Phase_Done)
        ActivateScene(CSystem::Scene_MainMenu, 0, nullptr);
    if (lpSystemData && lpSystemData->lpClient)
        lpSystemData->lpClient->MoveTime(fStep, dwTick);
    return Res_Ok;
}

// Relies on RenderGraphics having checked the graphics system and the sprite renderer; only the
// texture is tested here.
void CScene_Credits::RenderSplash()
{
    CGraphics_System* lpGraphics = GetGraphics();
    SR* lpSR = lpGraphics->GetSpriteRenderer();
    CGraphics_Texture* lpSplash = hSplash;
    if (!lpSplash || !lpSplash->GetTexture())
        return;
    // The picture keeps a 4:3 shape at full view width and is centred vertically. For a view of
    // 1920 x 1080, h is 1440 and y is 540 - 720 = -180, so 180 units are cut off at the top and at
    // the bottom. Rounding down keeps y a whole number.
    const float w = lpGraphics->GetViewWidth(), h = w * 0.75f;
    const float y = std::floor(lpGraphics->GetViewHeight() / 2.0f) - std::floor(h / 2.0f);
    lpSR->SetTexture(lpSplash->GetTexture(), 0);
    lpSR->AddTexturedAlphaQuad(0.0f, y, w, h, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f);
}

Result CScene_Credits::RenderGraphics(DWORD dwPass, DWORD, void*)
{
    CGraphics_System* lpGraphics = GetGraphics();
    SR* lpSR = lpGraphics ? lpGraphics->GetSpriteRenderer() : nullptr;
    if (dwPass != 2 || !lpSR)
        return Res_Ok;
    // These states are set before the splash, so it and the part drawn after it start from the
    // same filtering and blending.
    lpSR->SetRenderState(SR::RDS_MagFilter, 10);
    lpSR->SetRenderState(SR::RDS_MinFilter, 10);
    lpSR->SetRenderState(SR::RDS_MipFilter, 10);
    lpSR->SetRenderState(SR::RDS_AlphaBlend, 1);
    lpSR->SetRenderState(SR::RDS_BlendMode, 1);
    lpSR->SetRenderState(SR::RDS_ZWrite, 0);
    RenderSplash();
    if (dwPhase == Phase_Logo)
        kLogo.Render();
    else if (dwPhase == Phase_Blocks)
        kBlocks.Render();
    else if (dwPhase == Phase_Scrolling)
        kScrolling.Render();
    else if (dwPhase == Phase_Pictures)
        kSequel.Render();
    return Res_Ok;
}

GuiResult CScene_Credits::ProcessKeyboardInput(HWND, DWORD dwKey, int)
{
    // While an edit field holds the key focus, Escape is not taken here and stays unprocessed.
    if (dwKey != VK_ESCAPE || IsEditHoldingKeyFocus())
        return Unprocessed;
    ActivateScene(CSystem::Scene_MainMenu, 0, nullptr);
    return Processed;
}

// The client's result is passed on; without a client there is nothing to do and Res_Ok is
// returned. Restore follows the same rule.
Result CScene_Credits::Invalidate()
{
    return lpSystemData && lpSystemData->lpClient ? lpSystemData->lpClient->Invalidate() : Res_Ok;
}

Result CScene_Credits::Restore()
{
    return lpSystemData && lpSystemData->lpClient ? lpSystemData->lpClient->Restore() : Res_Ok;
}
