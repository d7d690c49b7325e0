// The client's drawing of a frame: the view of every pass (waiting picture,
// splash picture, world view), the world view's 3D pass in pass 0 and its
// 2D pass in pass 2.
#include "game_kyr_client_render.h"
#include "game_kyr_client_gameclient.h"
#include "game_kyr_client_picture.h"

#include "ulmex_postprocessor.h"

#include "ulmex_kyr_level_entity_dynamic.h"

#include "core_effects_system.h"
#include "core_graphics_spriterenderer.h"
#include "core_graphics_system.h"
#include "core_system_streamer.h"
#include "core_system_timer.h"

#include <d3d9.h>

#include <cmath>

namespace
{
// Chooses what a frame shows and draws it in passes. RenderGraphics picks the waiting picture, the
// splash picture or the world view from the world's state; pictures appear in pass 2 only, while
// the world view uses pass 0 for 3D and pass 2 for 2D. The 3D pass sets up the camera and
// kSceneRenderData, which the 2D pass then reads, so pass 0 has to come first. FillsSceneTargets
// repeats the same decisions without drawing and must stay in step with them.
typedef CGraphics_SpriteRenderer SR;

const float kSplashThreshold = 0.01f;
// Compared with a squared length, which saves the square root: 50 x 50 = 2500.
const float kTeleportSquared = 2500.0f;
const unsigned long kTeleportCopies = 20;
const unsigned long kStreamerLimit = 100;

// A named profiling event of the frame (answers 0 where no tool listens).
struct SProfileEvent
{
    // The destructor closes the event, so begin and end stay paired on early returns too.
    explicit SProfileEvent(const wchar_t* lpName) { D3DPERF_BeginEvent(0xFF000000, lpName); }
    ~SProfileEvent() { D3DPERF_EndEvent(); }
};

void LinearFilters(SR* lpSR)
{
    lpSR->SetRenderState(SR::RDS_MagFilter, 10);
    lpSR->SetRenderState(SR::RDS_MinFilter, 10);
    lpSR->SetRenderState(SR::RDS_MipFilter, 10);
}

// The sprite states of the full-view pictures.
void PictureStates(SR* lpSR)
{
    LinearFilters(lpSR);
    lpSR->SetRenderState(SR::RDS_ZWrite, 0);
    lpSR->SetRenderState(SR::RDS_ZWrite, 0);
    lpSR->SetRenderState(SR::RDS_BlendMode, 1);
}

// Adds the streamed list to every priority queue. Without a streamer the answer is 0, which also
// lets a waiting world view start.
unsigned long OutstandingBuffers(CSys_Streamer* lpStreamer)
{
    if (!lpStreamer)
        return 0;
    unsigned long n = lpStreamer->GetNumBuffersInStreamedList();
    for (unsigned long q = 0; q < CSys_Streamer::NumQueues; ++q)
        n += lpStreamer->GetNumBuffersInPriorityList(q);
    return n;
}
} // namespace

Result CKyrClient_Client::RenderGraphics(DWORD dwPass, DWORD dwFlags, void* lpData)
{
    // The order matters: an uninitialized world is ruled out before its splash state is asked for,
    // and a running splash wins over a pending load file. The load file brings up the waiting
    // picture only while an entity is controlled.
    if (kWorld.IsInitialized() != 1)
        _RenderGraphics_Uninitialized(dwPass, dwFlags, lpData);
    else if (kWorld.GetSplashCutsceneTimeout() > kSplashThreshold)
        _RenderGraphics_InitializedSplashCutscene(dwPass, dwFlags, lpData);
    else if (qwControlledEntityID != NoEntity && !kLoadGameFile.IsClear())
        _RenderGraphics_Uninitialized(dwPass, dwFlags, lpData);
    else
        _RenderGraphics_Initialized(dwPass, dwFlags, lpData);
    // Cleared after pass 0 whichever branch ran, so a block on the cursor has to be set again for
    // each frame.
    if (dwPass == 0)
        bCursorBlocked = 0;
    return Res_Ok;
}

// Answers 1 only when pass 0 would reach the 3D drawing and targets 0 to 4 all have surfaces. A
// condition added to either drawing function must be added here as well, or the answer no longer
// matches the frame.
int CKyrClient_Client::FillsSceneTargets()
{
    // The branches of RenderGraphics and _RenderGraphics_Initialized that
    // lead to _RenderGraphics_3D.
    if (kWorld.IsInitialized() != 1 || kWorld.GetSplashCutsceneTimeout() > kSplashThreshold ||
        qwControlledEntityID == NoEntity || !kLoadGameFile.IsClear() || !GetGraphics())
        return 0;
    // Same test as in _RenderGraphics_Initialized, but the flag is left alone here; only the
    // drawing itself lifts the block.
    if (kWorld.GetBlockUntilStreamerIsFinished() == 1 && OutstandingBuffers(GetStreamer()) > kStreamerLimit)
        return 0;
    CEngine_PostProcessor* lpPost = GetPostProcessor();
    // The world has to draw through the same post-processor whose targets get filled. Index 4 is
    // used below, so at least five targets are needed.
    if (!lpPost || kWorld.GetPostProcessor() != lpPost || lpPost->GetNumRT() <= 4)
        return 0;
    for (DWORD i = 0; i <= 4; ++i)
        if (!lpPost->GetRT(i) || !lpPost->GetRT(i)->GetSurface())
            return 0;
    return 1;
}

Result CKyrClient_Client::_RenderGraphics_Uninitialized(DWORD dwPass, DWORD, void*)
{
    CGraphics_System* lpGraphics = GetGraphics();
    SR* lpSR = lpGraphics ? lpGraphics->GetSpriteRenderer() : nullptr;
    CGraphics_Texture* lpSplash = hLoadingSplash;
    if (dwPass != 2 || !lpSR || !lpSplash || !lpSplash->GetTexture())
        return Res_Ok;
    PictureStates(lpSR);
    KyrClient_AddPicture(lpSR, lpSplash, lpGraphics->GetViewWidth(), lpGraphics->GetViewHeight(), 1.0f);
    return Res_Ok;
}

Result CKyrClient_Client::_RenderGraphics_InitializedSplashCutscene(DWORD dwPass, DWORD, void*)
{
    CGraphics_System* lpGraphics = GetGraphics();
    SR* lpSR = lpGraphics ? lpGraphics->GetSpriteRenderer() : nullptr;
    CGraphics_Texture* lpSplash = kWorld.GetSplashCutsceneTexture();
    if (dwPass != 2 || !lpSR || !lpSplash || !lpSplash->GetTexture())
        return Res_Ok;
    PictureStates(lpSR);
    const float w = lpGraphics->GetViewWidth(), h = lpGraphics->GetViewHeight();
    KyrClient_AddPicture(lpSR, lpSplash, w, h, 1.0f);
    const float g = KyrClient_SplashGrey(kWorld.GetSplashCutsceneTimeout(), kWorld.GetSplashCutsceneTimeoutTotal());
    const TRectangle<float> r = KyrClient_PictureRect(w, h);
    // The second quad covers the first exactly, tinted with the grey level. It relies on the
    // texture that KyrClient_AddPicture left selected.
    lpSR->AddTexturedAlphaQuad(r.x, r.y, r.width, r.height, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f, CMath_Color(g, g, g, 1.0f));
    return Res_Ok;
}

Result CKyrClient_Client::_RenderGraphics_Initialized(DWORD dwPass, DWORD, void*)
{
    SProfileEvent kEvent(L"Client::RenderInitialized()");
    if (kWorld.GetBlockUntilStreamerIsFinished() == 1)
    {
        // Neither pass draws while more than 100 buffers are outstanding; exactly 100 is enough to
        // go on. The flag is then cleared, so later streaming does not blank the view again.
        if (OutstandingBuffers(GetStreamer()) > kStreamerLimit)
            return Res_Ok;
        kWorld.SetBlockUntilStreamerIsFinished(0);
    }
    // The 3D pass is built around the controlled entity's position and is skipped without one; the
    // 2D pass runs either way.
    if (dwPass == 0 && qwControlledEntityID != NoEntity)
        _RenderGraphics_3D();
    else if (dwPass == 2)
        _RenderGraphics_2D();
    return Res_Ok;
}

namespace
{
// The focus of the pass: smoothed, or after a jump of 50 m the raw position
// with the history refilled.
CMath_Vector3 PlayerFocus(CKyr_World& kWorld, const CMath_Vector3& vRaw)
{
    CKyr_Level* lpLevel = kWorld.GetLevel();
    // Both positions are raw ones. A move of 30 m gives 900 and is smoothed; 60 m gives 3600 and
    // counts as a jump.
    const CMath_Vector3 d = vRaw - kWorld.GetPlayerInPreviousFrame();
    if (DotProduct(d, d) < kTeleportSquared)
    {
        lpLevel->AddCurrentPlayerPosition(vRaw);
        return lpLevel->GetSmoothedPlayerPosition();
    }
    // Filling the history with the new place keeps the following frames from averaging in
    // positions from before the jump.
    for (unsigned long i = 0; i < kTeleportCopies; ++i)
        lpLevel->AddCurrentPlayerPosition(vRaw);
    return vRaw;
}

} // namespace

int KyrClient_FillSceneTargets(CEngine_PostProcessor* lpPost, CGraphics_System* lpGraphics, const float kFog[3])
{
    if (!lpPost || !lpGraphics || !lpGraphics->GetDevice() || lpPost->GetNumRT() < 2 || !lpPost->GetRT(1) ||
        !lpPost->GetRT(1)->GetSurface())
        return 0;
    const D3DCOLOR dwFog = KyrClient_OpaqueColor(kFog);
    // Paired by index with kColours, so the two arrays must be changed together.
    const DWORD kTargets[4] = {1, 0, 3, 4};
    const D3DCOLOR kColours[4] = {dwFog, dwFog, 0x808080, 0};
    for (int i = 0; i < 4; ++i)
    {
        CGraphics_RenderTarget* lpTarget = kTargets[i] < lpPost->GetNumRT() ? lpPost->GetRT(kTargets[i]) : nullptr;
        // ColorFill writes to the surface directly, so no target has to be bound for it.
        if (lpTarget && lpTarget->GetSurface())
            lpGraphics->GetDevice()->ColorFill(lpTarget->GetSurface(), nullptr, kColours[i]);
    }
    return 1;
}

Result CKyrClient_Client::_RenderGraphics_3D()
{
    SProfileEvent kEvent(L"Client::Render3D()");
    CGraphics_System* lpGraphics = GetGraphics();
    if (!lpGraphics)
        return Res_Ok;
    // Fractions are cut off once here, so the device viewport and the camera get the same whole
    // size.
    const DWORD w = static_cast<DWORD>(lpGraphics->GetViewWidth()), h = static_cast<DWORD>(lpGraphics->GetViewHeight());
    lpGraphics->SetViewport(0, 0, w, h);
    // The raw position serves the jump test and the history; the smoothed focus P drives the
    // camera, terrain, light and shadows.
    const CMath_Vector3 vRaw = kControlledEntityVS.kPosition;
    const CMath_Vector3 P = PlayerFocus(kWorld, vRaw);
    // Position and viewport are set before SetupCamera so that it works with this frame's values.
    _PlaceCamera(P);
    CGraphics_Camera* lpCamera = kWorld.GetCamera();
    lpCamera->SetViewport(static_cast<float>(w), static_cast<float>(h));
    lpCamera->SetupCamera();
    kWorld.SetShadowMapAdaptiveDistance(fShadowDivider);
    kWorld.GetTerrain()->SetInflectionPoint(P);
    kWorld.SetLightPosition(CMath_Vector4(P.x, P.y + 5.0f, P.z, 10.0f));
    kWorld.SetLightColor(CMath_Vector4(1.0f, 0.6f, 0.2f, 1.0f));
    // Runs from 0 to 0.9999 every 10 s: a clock of 12345 ms leaves 2345 and gives 0.2345. Taking
    // the remainder as an integer first keeps the precision a large clock value would lose as a
    // float.
    const float t = static_cast<float>(Sys_GetTimerMilliseconds() % 10000) * 0.0001f;
    // The cutscene's own camera is used only while it is animated; other cutscenes keep the follow
    // camera.
    CGraphics_Camera* lpView = kWorld.GetInCutscene() && kWorld.GetAnimatedCameraInCutscene() == 1
                                   ? static_cast<CGraphics_Camera*>(kWorld.GetCutsceneCamera())
                                   : lpCamera;
    kWorld.Render_SetupScene(kSceneRenderData, t, -1.0f, hSkyTexture, lpView);
    _ModifySceneSetupForPostProcessing();
    // In a cutscene without conversation the shadows centre on the scene's camera, as the action
    // may be far from the player. Otherwise they stay with the player's focus.
    const int bCutsceneFocus = kWorld.GetInCutscene() && kWorld.GetConversationInCutscene() == 0;
    kWorld.SetOptimalShadowFocus(bCutsceneFocus && kSceneRenderData.lpCamera ? kSceneRenderData.lpCamera->GetPosition()
                                                                             : P);
    kSceneRenderData.dwRenderMode = dwRenderMode;
    // Comes after the scene setup, which supplies the fog colour, and before the world is drawn
    // over the filled targets.
    KyrClient_FillSceneTargets(GetPostProcessor(), lpGraphics, kSceneRenderData.fFogColor);
    kWorld.Render(kSceneRenderData);
    if (bRenderPaths == 1)
        _RenderDebugPaths();
    // Stored last and unsmoothed, so the next frame measures the real movement; a smoothed value
    // would add its lag to the distance.
    kWorld.SetPlayerInPreviousFrame(vRaw);
    return Res_Ok;
}

Result CKyrClient_Client::_RenderGraphics_2D()
{
    SProfileEvent kEvent(L"Client::Render2D()");
    CGraphics_System* lpGraphics = GetGraphics();
    SR* lpSR = lpGraphics ? lpGraphics->GetSpriteRenderer() : nullptr;
    if (!lpSR)
        return Res_Ok;
    LinearFilters(lpSR);
    lpSR->SetRenderState(SR::RDS_ZWrite, 0);
    CGraphics_Texture* lpAtlas = hParticleAtlas;
    CEffects_System* lpEffects = lpGraphics->GetEffectsSystem();
    if (kWorld.GetUseSRForParticles() == 1 && lpEffects)
    {
        lpSR->SetRenderState(SR::RDS_ZWrite, 0);
        lpSR->SetRenderState(SR::RDS_BlendMode, 2);
        lpSR->SetTexture(lpAtlas ? lpAtlas->GetTexture() : nullptr, 0);
        lpSR->SetRenderState(SR::RDS_AlphaBlend, 1);
        lpSR->SetRenderState(SR::RDS_AlphaTest, 0);
        lpSR->SetRenderState(SR::RDS_AlphaRef, 0);
        // The particles' ambient light is the first diffuse colour held in the scene data, which
        // the 3D pass has set up.
        const CMath_Vector3& c = kSceneRenderData.kDiffuseColor[0];
        lpEffects->SetAmbientColor(CMath_Color(c.x, c.y, c.z, 1.0f));
        lpEffects->Render(kWorld.GetCamera(), lpEffects->GetLayer(0));
        lpSR->SetRenderState(SR::RDS_AlphaTest, 0);
    }
    _RenderGraphics_SelectionAura(2, 0, nullptr);
    if (!kWorld.GetInCutscene())
    {
        kWorld.RenderMessages(&kSceneRenderData);
        kWorld.RenderSimpleMessages(&kSceneRenderData);
    }
    // The particle branch switches to blend mode 2, so mode 1 is restored before the cutscene or
    // the creature bars are drawn.
    lpSR->SetRenderState(SR::RDS_BlendMode, 1);
    if (kWorld.GetInCutscene())
        _RenderGraphics_Cutscene(2, 0, nullptr);
    else
        _RenderGraphics_CreatureBars(2, 0, nullptr);
    if (kWorld.GetRenderAIData() == 1)
        _RenderDebugOverlay();
    return Res_Ok;
}
