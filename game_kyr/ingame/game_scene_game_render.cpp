// The in-game scene's graphics passes: the forwarding to the client and the
// nine windows that draw outside the GUI, the streamer wait, the final
// post-processing pass (pass 1), and pass 2's hit overlay, mouse-over glow,
// render-target view, effect icons, debug display and the world's 2D layer;
// the console lines and the tip box.
//
// Sections:
//   helpers            colours, the text buffer, sprite states
//   RenderGraphics     the passes and the streamer wait
//   pass 2             overlay, glow, targets, icons
//   debug display      the position block, statistics, counters, streamer
//   console lines      the scene console's last 60 lines
//   tip box            RenderTooltip
#include "game_scene_game.h"
#include "game_scene_creaturedisplay.h"
#include "game_scene_options.h"
#include "game_scene_portraitbar.h"
#include "game_systemdata_client.h"

#include "game_kyr_client_gameclient.h"

#include "ulmex_kyr_level.h"
#include "ulmex_kyr_level_entity_dynamic.h"
#include "ulmex_kyr_visualisation_system.h"

#include "ulmex_postprocessor.h"
#include "ulmex_sortrenderer.h"
#include "ulmex_system.h"

#include "core_animation_system.h"
#include "core_audio_system.h"
#include "core_effects_system.h"
#include "core_file_ioobject.h"
#include "core_ggui_window.h"
#include "core_graphics_font.h"
#include "core_graphics_model.h"
#include "core_graphics_texture.h"
#include "core_graphics_formattedtext.h"
#include "core_graphics_spriterenderer.h"
#include "core_graphics_system.h"
#include "core_file_parser.h"
#include "core_system_memory.h"
#include "core_scriptsystem_system.h"
#include "core_system_console.h"
#include "core_system_timer.h"
#include "core_system_streamer.h"

#include <windows.h>
#include <psapi.h>

#include <cmath>
#include <cstdarg>
#include <cwchar>

namespace
{
typedef CGraphics_SpriteRenderer SR;

// ---- helpers -------------------------------------------------------------------

const unsigned long kWaitTotal = 500;
// Counted in wchar_t, not bytes. It sizes both the shared format buffer and the song file name
// buffer.
const unsigned long kTextSize = 2048;

CMath_Color Yellow() { return CMath_Color(1.0f, 1.0f, 0.0f, 1.0f); }
CMath_Color Black() { return CMath_Color(0.0f, 0.0f, 0.0f, 1.0f); }

// The one buffer every text of the display is formatted into.
wchar_t* TextBuffer()
{
    // Each call to Format overwrites the text of the call before, so a result has to be drawn
    // before the next one is formatted. The static buffer also ties these helpers to one thread at
    // a time.
    static wchar_t s_szText[kTextSize];
    return s_szText;
}

// The result points into the shared buffer and belongs to nobody: it must not be freed or kept. It
// must not be passed back in as a %s argument either, since source and target would then overlap.
const wchar_t* Format(const wchar_t* lpFormat, ...)
{
    wchar_t* lpText = TextBuffer();
    va_list args;
    va_start(args, lpFormat);
    _vsnwprintf(lpText, kTextSize - 1, lpFormat, args);
    va_end(args);
    // _vsnwprintf writes no terminator when the text fills the count, so the last element is set
    // to zero by hand. Text that is too long is cut to 2047 characters.
    lpText[kTextSize - 1] = 0;
    return lpText;
}

// Packs a colour as 0xAARRGGBB, the byte order _RenderConsoleLines unpacks. Components are clamped
// first, so a value above 1 cannot spill into the neighbouring byte. Adding 0.5 rounds to nearest:
// 0.5 becomes 128.0 and is stored as 128.
unsigned long Pack(const CMath_Color& c)
{
    auto Byte = [](float f) {
        return static_cast<unsigned long>(f <= 0.0f ? 0.0f : f >= 1.0f ? 255.0f : f * 255.0f + 0.5f);
    };
    return Byte(c.a) << 24 | Byte(c.r) << 16 | Byte(c.g) << 8 | Byte(c.b);
}

// Returns 0 and leaves the previously set texture in place when there is nothing to bind. Callers
// must then skip their quad, or it would be drawn with whatever texture came before.
int UseTexture(SR* lpSR, CGraphics_Texture* lpTexture)
{
    if (!lpTexture || !lpTexture->GetTexture())
        return 0;
    lpSR->SetTexture(lpTexture->GetTexture(), 0);
    return 1;
}

// One render target of the post-processor as a full quad at (x, y, w, h).
void AddTargetQuad(SR* lpSR, CEngine_PostProcessor* lpPost, DWORD dwTarget, float x, float y, float w, float h)
{
    // The index is checked against the target count before GetRT is called with it. A target that
    // has no texture is skipped as well, so a missing target leaves a gap and not a quad of
    // another image.
    if (dwTarget >= lpPost->GetNumRT() || !lpPost->GetRT(dwTarget)->GetTexture())
        return;
    lpSR->SetTexture(lpPost->GetRT(dwTarget)->GetTexture(), 0);
    lpSR->AddTexturedAlphaQuad(x, y, w, h, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f);
}

// The low 32 bits of an object's identity, for the "%x" values.
unsigned Identity(const void* p) { return static_cast<unsigned>(reinterpret_cast<uintptr_t>(p) & 0xFFFFFFFFu); }

// The height of the last hit taken: entities keep none yet, so 0.
float LastHitHeight(const CKyr_DynamicEntity*) { return 0.0f; }

// Hands back the post-processor only if it has a graphics system and at least dwCount targets.
// Callers pass their highest target index plus one: 13 to use target 12, 2 to use target 1. The
// null result lets them test one pointer instead of three conditions.
CEngine_PostProcessor* PostProcessorWithTargets(CEngine_PostProcessor* lpPost, DWORD dwCount)
{
    return lpPost && lpPost->GetGraphicsSystem() && lpPost->GetNumRT() >= dwCount ? lpPost : nullptr;
}
} // namespace

// ---- RenderGraphics ---------------------------------------------------------------

void CScene_Game::GetStreamerBacklog(CSys_Streamer* lpStreamer, unsigned long& dwQueued, unsigned long& dwStreamed)
{
    // Both results are cleared before the null test, so a caller without a streamer reads an empty
    // backlog and not uninitialised values.
    dwQueued = dwStreamed = 0;
    if (!lpStreamer)
        return;
    for (unsigned long q = 0; q < CSys_Streamer::NumQueues; ++q)
        dwQueued += lpStreamer->GetNumBuffersInPriorityList(q);
    dwStreamed = lpStreamer->GetNumBuffersInStreamedList();
}

// Turns the outstanding buffer count into progress out of a fixed 500. With 120 outstanding, d is
// 380, the text reads "380/500" and the progress is 380 * 0.002 = 0.76. The method calls Begin on
// the callback but not End, which is left to the caller once the values have been used.
void CScene_Game::FillStreamerWait(CFile_IOCallback& kCallback, unsigned long dwOutstanding)
{
    // The comparison comes before the subtraction because the values are unsigned: with 600
    // outstanding, 500 - 600 would wrap to a huge number. From 500 upwards the progress stays at
    // 0.
    const unsigned long d = dwOutstanding >= kWaitTotal ? 0 : kWaitTotal - dwOutstanding;
    kCallback.Begin();
    kCallback.Write(L"%d/%d", static_cast<int>(d), static_cast<int>(kWaitTotal));
    kCallback.fProgress = static_cast<float>(d) * 0.002f;
    kCallback.iValue1 = 5;
    kCallback.iValue2 = 0;
}

Result CScene_Game::RenderGraphics(DWORD dwPass, DWORD dwFlags, void* lpData)
{
    // The client and then the windows get the call before the streamer wait is looked at, so they
    // see each pass even in a frame where the scene's own drawing is dropped.
    CKyrClient_Client* c = GetClient();
    if (c)
        c->RenderGraphics(dwPass, dwFlags, lpData);
    for (unsigned long w : {Win_Map, Win_Journal, Win_BugReport, Win_Character, Win_Spellbook, Win_Chat, Win_Toolbar,
                            Win_MiniMap, Win_PortraitBar})
        if (lpWindowScenes[w])
            lpWindowScenes[w]->RenderGraphics(dwPass, dwFlags, lpData);
    if (_RenderStreamerWait(dwPass, lpData))
    {
        // Returning here skips the final pass. If the engine counted on that pass to cover the
        // back buffer, the view has to be blackened now, or the old contents would show through.
        if (dwPass == 1)
            _ClearViewWithoutFinalPass();
        return Res_Ok;
    }
    // Passes other than 1 and 2 end here with nothing more than the forwarding above.
    if (dwPass == 1 && lpSystemData)
        _RenderPostProcessing();
    else if (dwPass == 2)
        _RenderPass2();
    return Res_Ok;
}

int CScene_Game::FillsSceneTargets()
{
    CKyrClient_Client* c = GetClient();
    return c ? c->FillsSceneTargets() : 0;
}

// Tells whether the final pass can be relied on to overwrite the whole view. That takes a client
// that fills the scene targets and post-processing materials that are ready to draw.
int CScene_Game::CoversBackBuffer()
{
    if (!FillsSceneTargets())
        return 0;
    // Each material has to have both shaders, not just the one in use now. Which one gets drawn is
    // decided in _RenderPostProcessing from the controlled entity's height, so either may be
    // needed.
    for (auto& h : hPostProcessMaterials)
    {
        CGraphics_Material* m = h;
        if (!m || !m->GetVS() || !m->GetPS())
            return 0;
    }
    return 1;
}

// Pass 1 of a frame whose back buffer the engine left uncleared for the
// final pass (CoversBackBuffer), when it draws no final pass after all: the
// view gets the black of the engine's clear (nothing has drawn onto the back
// buffer yet in the frame).
void CScene_Game::_ClearViewWithoutFinalPass()
{
    CGraphics_System* lpGraphics = GetGraphics();
    CEngine_System* lpSystem = GetSystem();
    IDirect3DDevice9* d = lpGraphics ? lpGraphics->GetDevice() : nullptr;
    // The clear happens only when the system reports the colour as left uncleared; otherwise the
    // engine has already done it. D3DCLEAR_TARGET limits it to the colour, so the depth and
    // stencil arguments have no effect.
    if (d && lpSystem && lpSystem->GetBackBufferColourLeft() == 1)
        d->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
}

// 1 while the world waits for the streamer: the GUI is hidden for the frame
// and pass 2 shows the loading progress instead of the scene's drawing.
int CScene_Game::_RenderStreamerWait(DWORD dwPass, void* lpData)
{
    CKyrClient_Client* c = GetClient();
    // The world's flag alone is not enough. The wait also needs buffers outstanding, so with an
    // empty backlog the method returns 0 and the frame is drawn normally although the flag is
    // still set.
    if (!c || c->GetWorld()->GetBlockUntilStreamerIsFinished() != 1)
        return 0;
    unsigned long dwQueued = 0, dwStreamed = 0;
    GetStreamerBacklog(GetStreamer(), dwQueued, dwStreamed);
    if (dwQueued + dwStreamed == 0)
        return 0;
    // lpData is read as a pointer to a DWORD that switches the GUI. It is written in any pass that
    // supplies it, before the pass number is tested, so a caller must not hand another kind of
    // data through this parameter.
    if (lpData)
        *static_cast<DWORD*>(lpData) = 0;
    // Other passes still report the wait, which makes RenderGraphics drop their scene drawing, but
    // the progress itself is drawn once per frame, in pass 2.
    if (dwPass != 2)
        return 1;
    // No file is being loaded through this callback. It only carries the text and progress into
    // the loading screen, and the End call below closes the Begin made in FillStreamerWait.
    CFile_IOCallback kCallback;
    FillStreamerWait(kCallback, dwQueued + dwStreamed);
    c->RenderLoadingScreenInterior(&kCallback);
    kCallback.End();
    return 1;
}

// Pass 1: the scene colour the engine's chain left in its targets drawn over
// the whole view, under water with the underwater material.
void CScene_Game::_RenderPostProcessing()
{
    CEngine_PostProcessor* lpPost = GetPostProcessor();
    CKyrClient_Client* c = GetClient();
    if (!lpPost || !lpPost->GetGraphicsSystem())
        return;
    // A sawtooth that climbs from 0 to 0.9999 over ten seconds and then starts again: at 12345 ms
    // the remainder is 2345 and t is 0.2345. Taking the remainder first keeps the float precise
    // however long the timer has run.
    const float t = static_cast<float>(Sys_GetTimerMilliseconds() % 10000) * 0.0001f;
    const CMath_Color kBlack(0.0f, 0.0f, 0.0f, 1.0f), kWhite(1.0f, 1.0f, 1.0f, 1.0f);
    // Height 0 is the water surface here, and exactly 0 counts as under water. This branch passes
    // no exposure and gamma constant, so the options have no influence on the underwater picture.
    if (c && c->GetControlledEntityVS().kPosition.y <= 0.0f)
    {
        if (CGraphics_Material* m = hPostProcessMaterials[1])
            lpPost->Render(m, t, kBlack, kWhite);
        else
            _ClearViewWithoutFinalPass();
        return;
    }
    CGraphics_Material* m = hPostProcessMaterials[0];
    if (!m)
    {
        _ClearViewWithoutFinalPass();
        return;
    }
    CScene_Options* o = GetOptions();
    // Without an options scene the constant is all ones, so the material still gets a defined
    // value in its one extra vector.
    const CMath_Vector4 kGamma = o ? o->GetExposureGamma() : CMath_Vector4(1.0f, 1.0f, 1.0f, 1.0f);
    lpPost->Render(m, t, kBlack, kWhite, &kGamma, 1);
}

// ---- pass 2 -------------------------------------------------------------------------

void CScene_Game::_RenderPass2()
{
    CGraphics_System* lpGraphics = GetGraphics();
    SR* lpSR = lpGraphics ? lpGraphics->GetSpriteRenderer() : nullptr;
    if (!lpSR)
        return;
    // The sprite states are set here in full because the renderer is shared and may still hold
    // what an earlier user left in it.
    const float V = lpGraphics->GetViewWidth(), H = lpGraphics->GetViewHeight();
    lpSR->SetRenderState(SR::RDS_MagFilter, 10);
    lpSR->SetRenderState(SR::RDS_MinFilter, 10);
    lpSR->SetRenderState(SR::RDS_MipFilter, 10);
    lpSR->SetRenderState(SR::RDS_AlphaBlend, 1);
    lpSR->SetRenderState(SR::RDS_BlendMode, 1);
    lpSR->SetRenderState(SR::RDS_ZWrite, 0);
    // The opacity is half the remaining time value, so the overlay fades as that value falls: 1.0
    // gives 0.5. Below the 0.01 threshold the quad would be practically invisible and is not
    // drawn. This needs no client, so it comes before the client test.
    if (fBloodOverlayTime > 0.01f && UseTexture(lpSR, hBloodOverlayTexture))
        lpSR->AddTexturedAlphaQuad(0.0f, 0.0f, V, H, 0.0f, 0.0f, 1.0f, 1.0f, fBloodOverlayTime * 0.5f);
    lpSR->SetRenderState(SR::RDS_AlphaBlend, 1);
    lpSR->SetRenderState(SR::RDS_AlphaTest, 0);
    lpSR->SetRenderState(SR::RDS_AlphaRef, 0);
    lpSR->SetRenderState(SR::RDS_ZWrite, 0);
    lpSR->SetRenderState(SR::RDS_BlendMode, 1);
    CKyrClient_Client* c = GetClient();
    if (!c)
        return;
    CKyr_World* w = c->GetWorld();
    // Half the side of a centred square that leaves 200 pixels above and below. For a 1920x1080
    // view s is 340, so the square starts at (620, 200) and is 680 wide. The floor keeps the side
    // a whole, even number of pixels.
    const float s = std::floor((H - 400.0f) * 0.5f);
    w->GetVisualisationSystem()->RenderSimulator(V * 0.5f - s, H * 0.5f - s, 2.0f * s);
    // Target 12 is the highest one used below and by _RenderHelperTargets, hence 13.
    CEngine_PostProcessor* lpPost = PostProcessorWithTargets(GetPostProcessor(), 13);
    if (lpPost && w->GetMouseOverEntity())
    {
        // The glow needs its own blend mode. It is put back to 1 straight afterwards because the
        // helper targets and the icons are drawn with the same renderer.
        lpSR->SetRenderState(SR::RDS_BlendMode, 2);
        AddTargetQuad(lpSR, lpPost, 12, 0.0f, 0.0f, V, H);
        lpSR->SetRenderState(SR::RDS_BlendMode, 1);
    }
    // _RenderHelperTargets fetches the sprite renderer and post-processor again without testing
    // them. This condition, together with the early return above, is what guarantees that they
    // exist.
    if (lpPost && w->IsInitialized() && c->GetShowHelpers() == 1 && bStatistics == 1)
        _RenderHelperTargets();
    _RenderIcons();
    if (c->GetShowHelpers() == 1)
        _RenderDebugDisplay();
    // The world's 2D layer comes last and so lands on top of the icons and the debug text.
    w->Render2D(nullptr);
}

// Eight render targets in black frames, two columns of four.
void CScene_Game::_RenderHelperTargets()
{
    SR* lpSR = GetGraphics()->GetSpriteRenderer();
    CEngine_PostProcessor* lpPost = GetPostProcessor();
    // Each frame is 322x202 and each picture 320x200, set one pixel in, which leaves a one-pixel
    // black border. The steps of 330 and 210 leave 8 pixels between frames: the first column ends
    // at 99 + 322 = 421 and the second begins at 429.
    const float kX[2] = {99.0f, 429.0f}, kY[4] = {99.0f, 309.0f, 519.0f, 729.0f};
    // The frames are drawn as one batch first, so the white texture is bound once. Drawn after the
    // pictures they would cover them.
    if (UseTexture(lpSR, hWhiteTexture))
        for (float x : kX)
            for (float y : kY)
                lpSR->AddTexturedAlphaQuad(x, y, 322.0f, 202.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f, Black());
    // Target indices by column, top to bottom. An index added here must stay below the 13 that
    // _RenderPass2 checks for.
    const DWORD kTargets[2][4] = {{1, 2, 3, 4}, {0, 6, 11, 12}};
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 4; ++j)
            AddTargetQuad(lpSR, lpPost, kTargets[i][j], kX[i] + 1.0f, kY[j] + 1.0f, 320.0f, 200.0f);
}

// The player's effects under the portrait bar, its equipment's curse icons
// after them, and the target's effects under the enemy bar.
void CScene_Game::_RenderIcons()
{
    CKyrClient_Client* c = GetClient();
    CScene_PortraitBar* lpBar = GetPortraitBar();
    CScene_CreatureDisplay* lpEnemy = GetCreatureDisplay();
    CG_Window* W = lpBar ? lpBar->GetWindow() : nullptr;
    if (!W || !lpEnemy)
        return;
    const unsigned long long qwPlayer = c->GetControlledEntityID();
    const float y = W->GetScreenY() + W->GetHeight();
    // The first RenderActiveEffects call reports through these where its icons ended, and
    // RenderCurses continues from that point. The two calls therefore have to stay in this order.
    float x1 = 0.0f, y1 = 0.0f;
    lpEnemy->RenderActiveEffects(qwPlayer, W->GetScreenX() + 80.0f, y, &x1, &y1);
    lpBar->RenderCurses(qwPlayer, x1, y1, nullptr, nullptr);
    CKyr_DynamicEntity* lpPlayer = GetPlayerEntity();
    CG_Window* E = lpEnemy->GetWindow();
    // The reference ID names the player's current target, and NoID means there is none. The icons
    // take their x from the enemy window but keep the portrait bar's y, so both rows sit at the
    // same height.
    if (lpPlayer && E && lpPlayer->GetReferenceID() != CKyr_DynamicEntity::NoID)
        lpEnemy->RenderActiveEffects(lpPlayer->GetReferenceID(), E->GetScreenX() + 80.0f, y, nullptr, nullptr);
}

// ---- debug display -------------------------------------------------------------------

void CScene_Game::_DrawText(CGraphics_Font* lpFont, float x, float y, unsigned long dwFlags,
                            const CMath_Color& kColour, const wchar_t* lpText)
{
    SFontData kData;
    kData.dwFlags = dwFlags;
    kData.Color = kColour;
    lpFont->Render(x, y, &kData, lpText);
    // When a record list is attached, the text is stored with its position, flags and packed
    // colour as well as drawn. Shadowed text makes two entries, the black one first.
    if (lpTextRecord)
        lpTextRecord->push_back(SDrawnText{x, y, dwFlags, Pack(kColour), lpText});
}

// The shadow is drawn first so that the yellow text lies over it. d is the shadow's offset on both
// axes, and a negative value puts it up and to the left. Both draws use the same pointer, so
// nothing may call Format between them.
void CScene_Game::_DrawShadowed(CGraphics_Font* lpFont, float x, float y, float d, unsigned long dwFlags,
                                const wchar_t* lpText)
{
    _DrawText(lpFont, x + d, y + d, dwFlags, Black(), lpText);
    _DrawText(lpFont, x, y, dwFlags, Yellow(), lpText);
}

void CScene_Game::_RenderDebugDisplay()
{
    CGraphics_Font* lpFont = hConsoleFont;
    // The console lines use a different font, so they are drawn even when this one is missing or
    // cannot begin.
    if (!lpFont || lpFont->Begin() != Res_Ok)
    {
        _RenderConsoleLines();
        return;
    }
    _RenderConsoleLines();
    CKyrClient_Client* c = GetClient();
    CKyr_World* w = c->GetWorld();
    CGraphics_System* lpGraphics = GetGraphics();
    const float V = lpGraphics->GetViewWidth(), H = lpGraphics->GetViewHeight();
    const CMath_Vector3 p = c->GetControlledEntityVS().kPosition;
    const float x = V - 10.0f;
    // Floor is used because a plain cast rounds towards zero: x = -0.5 has to read -1, not 0, or
    // two neighbouring cells would share a number.
    _DrawShadowed(lpFont, x, H - 120.0f, 1.0f, FDF_Right,
                  Format(L"Pos: %d %d", static_cast<int>(std::floor(p.x)), static_cast<int>(std::floor(p.z))));
    // A sector is 48 units wide: x = 100 gives 2 and x = -10 gives -1.
    _DrawShadowed(lpFont, x, H - 100.0f, 1.0f, FDF_Right,
                  Format(L"Sector: %d %d", static_cast<int>(std::floor(p.x / 48.0f)),
                         static_cast<int>(std::floor(p.z / 48.0f))));
    const float fHour = w->GetCurrentHour();
    // The whole part is the hour and the fraction times 60 the minutes: 13.75 shows as 13:45.
    // Minutes are not padded, so 9.0625 shows as 9:3.
    const float h = std::floor(fHour);
    _DrawShadowed(lpFont, x, H - 80.0f, 1.0f, FDF_Right,
                  Format(L"Time: %d:%d", static_cast<int>(h), static_cast<int>(std::floor((fHour - h) * 60.0f))));
    unsigned long dwH = 0, dwM = 0, dwS = 0;
    w->GetGameplayTime(dwH, dwM, dwS);
    _DrawShadowed(lpFont, x, H - 60.0f, 1.0f, FDF_Right,
                  Format(L"Gameplay Time: %u:%u:%u", static_cast<unsigned>(dwH), static_cast<unsigned>(dwM),
                         static_cast<unsigned>(dwS)));
    CEffects_System* lpEffects = lpGraphics->GetEffectsSystem();
    _DrawShadowed(lpFont, x, H - 40.0f, 1.0f, FDF_Right,
                  Format(L"Particle Cull Size: %f", lpEffects ? lpEffects->GetMinCullSize() : 0.0f));
    _RenderDebugStatistics(lpFont, V, H);
    // _RenderDebugCounters sets y0 to the top of its column and _RenderDebugStreamer places its
    // backlog line from it, so the counters have to run first.
    float y0 = 500.0f;
    _RenderDebugCounters(lpFont, V, H, y0);
    _RenderDebugStreamer(lpFont, V, H, y0);
    CSys_String* lpFps = GetText(Text_Fps);
    CSys_FrameTimer* lpTimer = GetFrameTimer();
    _DrawShadowed(lpFont, 10.0f, H - 20.0f, -1.0f, FDF_Left,
                  Format(L"%s: %u", lpFps ? lpFps->Get() : L"",
                         static_cast<unsigned>(lpTimer ? lpTimer->GetFrameRate() : 0)));
    _DrawShadowed(lpFont, 10.0f, H - 50.0f, -1.0f, FDF_Left,
                  Format(L"Models: %u", static_cast<unsigned>(w->GetLevel()->GetSortRenderer()->GetNumRenderedModels())));
    CGraphics_Texture* lpGui = hGuiTexture;
    // A missing handle is printed as a reference count of 4294967295, which keeps it apart from a
    // handle whose count is 0.
    const auto* lpHandle = hGuiTexture.GetHandle();
    _DrawShadowed(lpFont, 10.0f, H - 150.0f, -1.0f, FDF_Left,
                  Format(L"Windows: KF[%x] MF[%x] MO[%x], GUI[%u][%x]", Identity(CG_Window::GetFocusKeyWindow()),
                         Identity(CG_Window::GetFocusMouseWindow()), Identity(CG_Window::GetMouseOverWindow()),
                         static_cast<unsigned>(lpHandle ? lpHandle->GetRefCount() : 0xFFFFFFFFu),
                         Identity(lpGui ? lpGui->GetTexture() : nullptr)));
    if (bStatistics == 1)
        _RenderDebugDisplays();
    lpFont->End();
}

void CScene_Game::_RenderDebugStatistics(CGraphics_Font* lpFont, float V, float H)
{
    // The labels are matched to the engine's statistics by index, so their order has to follow the
    // order of the values in GetStats.
    static const wchar_t* const kEngine[6] = {L"preprocessing: %f", L"move time: %f",  L"analyze: %f",
                                              L"rendering: %f",     L"audio: %f",      L"postprocessing: %f"};
    // Entry k labels the world's GetTiming(k). A new timing needs its label at the same index and
    // a change to both the array size and the loop bound of 27.
    static const wchar_t* const kWorld[27] = {
        L"clear dynamics: %f",     L"preprocess scene: %f",   L"render statics: %f",
        L"render dynamics: %f",    L"render shadows: %f",     L"render opaque: %f",
        L"render transparent: %f", L"render terrain: %f",     L"procedurals fill: %f",
        L"render procedurals: %f", L"weather effects: %f",    L"flares: %f",
        L"spring system update: %f", L"animations update: %f", L"AABB precalculate: %f",
        L"prepost setup: %f",      L"create pvs: %f",         L"render skydome: %f",
        L"render springs: %f",     L"render auras and projectors: %f", L"post models: %f",
        L"glow for entities: %f",  L"water rendering: %f",    L"river rendering: %f",
        L"special effects: %f",    L"particle effects: %f",   L"lens flares: %f"};
    CKyr_World* w = GetClient()->GetWorld();
    const float* lpStats = lpSystemData && GetSystem() ? GetSystem()->GetStats() : nullptr;
    if (bStatistics == 1 && lpStats)
    {
        float y = 100.0f;
        // Draws one line and moves y down by 20. Each text is drawn before the next Format call
        // reuses the buffer.
        auto Line = [&](const wchar_t* lpText) {
            _DrawText(lpFont, 660.0f, y, FDF_Right, Yellow(), lpText);
            y += 20.0f;
        };
        for (int i = 0; i < 6; ++i)
            Line(Format(kEngine[i], lpStats[i]));
        Line(Format(L"allocations: %d", MM ? static_cast<int>(MM->GetNumAllocations()) : 0));
        Line(Format(L"opened files: %d", gdNumLoadedParserFiles));
        CKyr_AISystem* lpAI = w->GetAISystem();
        Line(Format(L"canceled io operations: %u", static_cast<unsigned>(lpAI->GetNumCanceledOperations())));
        Line(Format(L"ai tick time: %f", w->GetfStats_AISystemUpdate()));
        // Cleared after being shown, so the next draw shows only what has been written since and
        // not an old time again.
        w->SetfStats_AISystemUpdate(0.0f);
        Line(Format(L"num searches: %u", static_cast<unsigned>(lpAI->GetNumAsyncSearches())));
        for (unsigned long k = 0; k < 27; ++k)
            Line(Format(kWorld[k], w->GetTiming(k)));
        Line(Format(L"controller timeout: %f", w->GetNoControllerMoveTime()));
        // The world keeps no virtual position of its own: its origin.
        Line(Format(L"virtualpos: %.3f %.3f %.3f", 0.0, 0.0, 0.0));
    }
    CEffects_System* lpEffects = GetGraphics()->GetEffectsSystem();
    const float x = V - 60.0f;
    _DrawText(lpFont, x, 100.0f, FDF_Right, Yellow(),
              Format(L"particles: active %u rendered %u",
                     static_cast<unsigned>(lpEffects ? lpEffects->GetNumActiveParticles() : 0),
                     static_cast<unsigned>(lpEffects ? lpEffects->GetNumRenderedParticlesInThisFrame() : 0)));
    _DrawText(lpFont, x, 120.0f, FDF_Right, Yellow(),
              Format(L"explosions: %u", static_cast<unsigned>(w->GetNumExplosions())));
    _DrawText(lpFont, x, 140.0f, FDF_Right, Yellow(), Format(L"combat music time: %f", w->GetCombatMusicTimer()));
    _DrawText(lpFont, x, 160.0f, FDF_Right, Yellow(), Format(L"autosave time: %f", w->GetAutoSaveTimeout()));
    CAudio_System* lpAudio = GetAudio();
    const unsigned long n = lpAudio ? lpAudio->GetNumSongs() : 0;
    float y = 180.0f;
    // The file name needs a buffer of its own because it is a %s argument to Format, whose output
    // goes to the shared text buffer.
    static wchar_t s_szFile[kTextSize];
    for (unsigned long i = 0; i < n; ++i)
    {
        s_szFile[0] = 0;
        // A song whose file cannot be read is left out without moving y, so the list has no holes.
        // The printed number remains the song's real index.
        if (lpAudio->GetSongFile(i, s_szFile, kTextSize) != Res_Ok)
            continue;
        _DrawText(lpFont, x, y, FDF_Right, Yellow(),
                  Format(L"song %u: %s [%f]", static_cast<unsigned>(i), s_szFile, lpAudio->GetSongVolume(i)));
        y += 20.0f;
    }
    (void)H;
}

void CScene_Game::_RenderDebugCounters(CGraphics_Font* lpFont, float V, float H, float& y0)
{
    CKyrClient_Client* c = GetClient();
    CKyr_DynamicEntity* lpPlayer = GetPlayerEntity();
    const float x = V - 10.0f;
    // The column starts at 500, or at 520 when a player exists, because the hit height line then
    // takes the first row.
    y0 = 500.0f;
    if (lpPlayer)
    {
        _DrawText(lpFont, x, 500.0f, FDF_Right, Yellow(), Format(L"Last Hit Height: %f", LastHitHeight(lpPlayer)));
        y0 = 520.0f;
    }
    float y = y0;
    auto Line = [&](const wchar_t* lpText) {
        _DrawText(lpFont, x, y, FDF_Right, Yellow(), lpText);
        y += 20.0f;
    };
    // Slots 1, 3 and 4 are the ones labelled move time, rendering and audio in kEngine.
    Line(Format(L"Move Time: %f", GetStats(1)));
    Line(Format(L"Rendering: %f", GetStats(3)));
    Line(Format(L"Audio Processing: %f", GetStats(4)));
    CEffects_System* lpEffects = GetGraphics()->GetEffectsSystem();
    Line(Format(L"Particles: %u", static_cast<unsigned>(lpEffects ? lpEffects->GetNumActiveParticles() : 0)));
    Line(Format(L"Effects: %u/%u", static_cast<unsigned>(lpEffects ? lpEffects->GetNumActiveEffects() : 0),
                static_cast<unsigned>(lpEffects ? lpEffects->GetNumInactiveEffects() : 0)));
    CEngine_Animation_System* lpAnimations = GetAnimationSystem();
    Line(Format(L"Animations: %u",
                static_cast<unsigned>(lpAnimations ? lpAnimations->GetNumRegisteredAnimationInstances() : 0)));
    CEngine_ScriptSystem* lpScripts = GetScriptSystem();
    Line(Format(L"Scripts: %u/%u", static_cast<unsigned>(lpScripts ? lpScripts->GetNumExecutableContexts() : 0),
                static_cast<unsigned>(lpScripts ? lpScripts->GetNumActiveScriptData() : 0)));
    // The bracketed size is that of target 1, so two targets are enough. Without them it reads 0x0
    // beside the view's own size.
    CEngine_PostProcessor* lpPost = PostProcessorWithTargets(GetPostProcessor(), 2);
    Line(Format(L"Res: %ux%u [%ux%u]", static_cast<unsigned>(V), static_cast<unsigned>(H),
                static_cast<unsigned>(lpPost ? lpPost->GetRT(1)->GetWidth() : 0),
                static_cast<unsigned>(lpPost ? lpPost->GetRT(1)->GetHeight() : 0)));
    Line(Format(L"DynEntities: %u", static_cast<unsigned>(c->GetWorld()->GetLevel()->GetNumDynamicEntities())));
    Line(Format(L"Zoom Distance: %f", c->fCameraDistance));
    CDataBase_CreatureData* d = lpPlayer ? lpPlayer->GetCreatureData() : nullptr;
    if (d)
    {
        Line(Format(L"Health: %d/%d", static_cast<int>(d->GetHealth()), d->iHealthMax));
        Line(Format(L"Mana: %d/%d", static_cast<int>(d->GetMana()), d->GetManaMax()));
    }
    (void)H;
}

void CScene_Game::_RenderDebugStreamer(CGraphics_Font* lpFont, float V, float H, float y0)
{
    CSys_Streamer* s = GetStreamer();
    if (!s)
        return;
    unsigned long dwQueued = 0, dwStreamed = 0;
    GetStreamerBacklog(s, dwQueued, dwStreamed);
    // The column above holds at most twelve lines of 20 pixels, so y0 + 240 is the first row below
    // it: with a player 520 + 240 = 760. The streamed count is printed before the queued one.
    if (dwQueued || dwStreamed)
        _DrawShadowed(lpFont, V - 10.0f, y0 + 240.0f, 1.0f, FDF_Right,
                      Format(L"%u:%u", static_cast<unsigned>(dwStreamed), static_cast<unsigned>(dwQueued)));
    // Cutscenes hide only the table per priority; the backlog line above has already been drawn.
    if (GetClient()->GetWorld()->GetInCutscene())
        return;
    // Label k belongs to priority list k, so the labels must follow the streamer's queue order.
    static const wchar_t* const kLabels[6] = {L"Instant:", L"Very High:", L"High:", L"Normal:", L"Low:", L"Idle:"};
    for (unsigned long k = 0; k < 6; ++k)
    {
        const float y = H - 150.0f + 20.0f * static_cast<float>(k);
        _DrawText(lpFont, 10.0f, y, FDF_Left, Yellow(), kLabels[k]);
        _DrawText(lpFont, 200.0f, y, FDF_Left, Yellow(),
                  Format(L"%u", static_cast<unsigned>(s->GetNumBuffersInPriorityList(k))));
    }
}

// ---- parameter displays ------------------------------------------------------------

namespace
{
// Test switch. While it is set, UpdateMemoryDisplay fails at once and _RenderDebugDisplays reads
// again each frame instead of every 250 ms.
int s_bFailMemoryCounters = 0;

// Running totals that the Enumerate callbacks below receive through their void pointer.
struct SCount
{
    unsigned long dwCount;
    unsigned long long qwBytes;
};

Result CountTexture(TResourceManager<CGraphics_Texture>::THandleR& r, void* lpData)
{
    SCount& k = *static_cast<SCount*>(lpData);
    CGraphics_Texture* t = r;
    if (t)
    {
        ++k.dwCount;
        // An estimate of 4 bytes per texel of the full-size image, without mip levels or
        // compression: 1024x1024 counts as 4 MB. The 4ull makes the whole product 64 bits wide, so
        // large textures do not overflow.
        k.qwBytes += 4ull * t->GetWidth() * t->GetHeight();
    }
    return Res_Ok;
}

Result CountModel(TResourceManager<CGraphics_Model>::THandleR& r, void* lpData)
{
    if (static_cast<CGraphics_Model*>(r))
        ++static_cast<SCount*>(lpData)->dwCount;
    return Res_Ok;
}

void SetRow(CGraphics_ParamDisplay& kDisplay, unsigned long dwRow, int iMaximum, unsigned long long qwValue)
{
    CGraphics_ParamDisplay::SData* r = kDisplay.GetRow(dwRow);
    // A row that is missing or not an integer row is ignored silently, so the layout of a display
    // can change without breaking the update.
    if (!r || r->dType != CGraphics_ParamDisplay::Row_Integer)
        return;
    r->iMaximum = iMaximum;
    // The value is narrowed to int, which is why callers shift byte counts down to megabytes
    // before passing them.
    r->iValue = static_cast<int>(qwValue);
}
} // namespace

void CScene_Game::SetMemoryCountersFailForTests(int bFail) { s_bFailMemoryCounters = bFail; }

void CScene_Game::UpdateResourceCounters()
{
    CGraphics_System* g = GetGraphics();
    SCount kTextures = {0, 0}, kModels = {0, 0};
    if (g && g->GetTextureManager())
        g->GetTextureManager()->Enumerate(&CountTexture, &kTextures);
    if (g && g->GetModelManager())
        g->GetModelManager()->Enumerate(&CountModel, &kModels);
    // Written even when a manager is missing, so the counters then fall to 0 and do not keep old
    // figures.
    dwActiveTextures = kTextures.dwCount;
    qwTextureMemory = kTextures.qwBytes;
    dwActiveModels = kModels.dwCount;
    qwModelMemory = kModels.qwBytes;
}

// Returns 1 if the process counters were read and 0 otherwise. All failing paths leave before the
// first SetRow, so a failed read changes none of the rows.
int CScene_Game::UpdateMemoryDisplay()
{
    if (s_bFailMemoryCounters)
        return 0;
    HANDLE hProcess = OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, GetCurrentProcessId());
    if (!hProcess)
        return 0;
    PROCESS_MEMORY_COUNTERS k = {};
    // Windows requires the structure's size to be filled in before the call; the same goes for
    // dwLength further down.
    k.cb = sizeof(k);
    const BOOL bRead = K32GetProcessMemoryInfo(hProcess, &k, sizeof(k));
    // Closed before the result is tested, so the failure path does not leak the handle.
    CloseHandle(hProcess);
    if (!bRead)
        return 0;
    CGraphics_ParamDisplay& d = kMemoryDisplay;
    // Shown in thousands: 48,500 page faults read 48.
    SetRow(d, 0, 1000, k.PageFaultCount / 1000);
    // The order sets the rows: entry i goes to row i + 1, because row 0 holds the page faults.
    // Shifting by 20 turns bytes into megabytes, so 314,572,800 becomes 300.
    const unsigned long long kValues[8] = {k.PeakWorkingSetSize,       k.WorkingSetSize,      k.QuotaPeakPagedPoolUsage,
                                           k.QuotaPagedPoolUsage,      k.QuotaPeakNonPagedPoolUsage,
                                           k.QuotaNonPagedPoolUsage,   k.PagefileUsage,       k.PeakPagefileUsage};
    for (unsigned long i = 0; i < 8; ++i)
        SetRow(d, i + 1, 1024, kValues[i] >> 20);
    MEMORYSTATUSEX m = {};
    m.dwLength = sizeof(m);
    // Row 9 uses the total virtual space as its maximum. If this call fails the row keeps its
    // earlier value and the method still reports success.
    if (GlobalMemoryStatusEx(&m))
        SetRow(d, 9, static_cast<int>(m.ullTotalVirtual >> 20), m.ullAvailVirtual >> 20);
    return 1;
}

void CScene_Game::_RenderDebugDisplays()
{
    // The counters cost system calls and a walk of the managers: read again
    // at most every 250 ms.
    const unsigned long dwNow = Sys_GetTimerMilliseconds();
    // The unsigned subtraction survives the timer's wrap: a read at 4294967200 and a present time
    // of 100 give 196, which is under 250, so the old figures are kept.
    if (!bCountersRead || dwNow - dwCountersReadAt >= 250 || s_bFailMemoryCounters)
    {
        UpdateResourceCounters();
        // The result is kept between reads, so after a failure the memory display stays hidden
        // until a later read succeeds.
        bMemoryRead = UpdateMemoryDisplay();
        dwCountersReadAt = dwNow;
        // Stays 0 while the test switch is on, so the first frame after it is turned off reads the
        // counters at once.
        bCountersRead = !s_bFailMemoryCounters;
    }
    SetRow(kResourcesDisplay, 0, 1000, dwActiveTextures);
    SetRow(kResourcesDisplay, 1, 1024, qwTextureMemory >> 20);
    SetRow(kResourcesDisplay, 2, 1000, dwActiveModels);
    SetRow(kResourcesDisplay, 3, 1024, qwModelMemory >> 20);
    float y = 100.0f;
    kResourcesDisplay.Render(760.0f, y);
    y += 10.0f;
    if (bMemoryRead)
        kMemoryDisplay.Render(760.0f, y);
}

// ---- console lines ---------------------------------------------------------------------

Result CScene_Game::_RenderConsoleLines()
{
    CGraphics_Font* lpFont = hTextFont;
    CSys_Console* lpConsole = CEngine_Scene::GetConsole();
    if (!lpFont || !lpConsole || !GetGraphics() || lpFont->Begin() != Res_Ok)
        return Res_Ok;
    const float H = GetGraphics()->GetViewHeight();
    for (unsigned long i = 0; i < 60; ++i)
    {
        const wchar_t* lpLine = lpConsole->GetLine(i);
        // An empty line is skipped but keeps its slot, since the position below depends on i and
        // not on the number of lines drawn.
        if (!lpLine || !*lpLine)
            continue;
        const unsigned long dwColour = lpConsole->GetLineColor(i);
        // The console stores 0xAARRGGBB, while the colour takes red, green, blue, alpha:
        // 0xFFFF8000 becomes (1, 0.502, 0, 1).
        const CMath_Color kColour(static_cast<float>((dwColour >> 16) & 0xFF) / 255.0f,
                                  static_cast<float>((dwColour >> 8) & 0xFF) / 255.0f,
                                  static_cast<float>(dwColour & 0xFF) / 255.0f,
                                  static_cast<float>((dwColour >> 24) & 0xFF) / 255.0f);
        _DrawText(lpFont, 100.0f, H - 200.0f - 12.0f * static_cast<float>(i), FDF_Left, kColour, lpLine);
    }
    return Res_Ok;
}

// ---- tip box ----------------------------------------------------------------------------

Result CScene_Game::RenderTooltip(CG_Window* lpWindow, float fTime)
{
    CGraphics_System* lpGraphics = GetGraphics();
    SR* lpSR = lpGraphics ? lpGraphics->GetSpriteRenderer() : nullptr;
    CGraphics_Font* lpFont = hConsoleFont;
    if (!lpSR || !lpWindow)
        return Res_Ok;
    // The text is laid out only when the window differs from the last one, and the later frames
    // reuse kFormattedText. To lay out the same window again, lpTooltipWindow has to be reset
    // first.
    if (lpWindow != lpTooltipWindow)
    {
        SFormattedTextData kData;
        kData.dwFlags = FDF_Left;
        // Makes room for the icon. Text starts at X + 20, so indented lines begin at X + 88, while
        // the icon drawn below spans X + 25 to X + 73.
        kData.fIndent = 68.0f;
        kData.dwIndentLines = 4;
        if (lpFont)
        {
            // The tighter kerning is meant for this layout alone. The debug display draws with the
            // same font, so the old value is saved and put back.
            const int iKerning = lpFont->GetKerning();
            lpFont->SetKerning(-1);
            if (lpWindow->GetToolTipText())
                kFormattedText.Create(lpFont, TRectangle<float>(0.0f, 0.0f, 400.0f, 300.0f), &kData,
                                      lpWindow->GetToolTipText());
            lpFont->SetKerning(iKerning);
        }
        lpTooltipWindow = lpWindow;
    }
    const TRectangle<float> R = kFormattedText.GetRect();
    // The box must be at least as high as the 48-pixel icon, even for a single line of text.
    const float h = R.height < 48.0f ? 48.0f : R.height;
    const float X = R.x + lpGraphics->GetViewWidth() - 460.0f;
    // The bottom edge is fixed and the box grows upwards: Y + h + 40 is the view height minus 110.
    // At 1080 with h = 48, Y is 882 and the bottom 970. The 40 is 20 pixels of padding on each
    // side, and the widest box, 440, ends 20 pixels from the right edge.
    const float Y = R.y + lpGraphics->GetViewHeight() - 110.0f - h - 40.0f;
    CGraphics_Texture* lpGui = hGuiTexture;
    if (UseTexture(lpSR, lpGui))
    {
        lpSR->RenderBitmap2x2(lpGui, X, Y, R.width + 40.0f, h + 40.0f, 256.0f, 24.0f, 0.9f, 30.0f, 30.0f, 12.0f,
                              12.0f);
        const float tw = static_cast<float>(lpGui->GetWidth()), th = static_cast<float>(lpGui->GetHeight());
        // The icon is for windows whose custom flags are 0. The size tests protect the divisions
        // that turn texel positions into texture coordinates: in a texture 1024 wide, 720 becomes
        // about 0.703. fTime is the icon's opacity, so it fades with the text.
        if (lpWindow->GetCustomFlags() == 0 && tw > 0.0f && th > 0.0f)
            lpSR->AddTexturedAlphaQuad(X + 25.0f, Y + 25.0f, 48.0f, 48.0f, 720.0f / tw, 144.0f / th, 48.0f / tw,
                                       48.0f / th, fTime);
    }
    if (lpFont && lpFont->Begin() == Res_Ok)
    {
        // An empty layout draws no text, though the box above is still shown. End stays outside
        // this test because it has to match the Begin that succeeded.
        if (R.width > 0.0f && R.height > 0.0f)
            lpFont->RenderFormattedTextFaded(X + 20.0f, Y + 20.0f, &kFormattedText, fTime, 1);
        lpFont->End();
    }
    return Res_Ok;
}
