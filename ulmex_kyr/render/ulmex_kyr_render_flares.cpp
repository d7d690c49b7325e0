/*
 * Collects flare entries for a frame and draws them through the sprite renderer in three passes.
 * AddFlare stores a position, a flare pointer and an opacity; Render sets the sprite states once
 * and runs RenderPass for glows, streaks and flares over the same list. Render does not empty the
 * list, so Clear has to be called before the next frame's entries are added.
 */
#include "ulmex_kyr_render_flares.h"

#include "core_graphics_spriterenderer.h"
#include "core_graphics_system.h"
#include "core_graphics_texture.h"

typedef CGraphics_SpriteRenderer SR;

CKyr_FlareRenderer::CKyr_FlareRenderer() { kFlares.SetGrowStep(128); }

CKyr_FlareRenderer::~CKyr_FlareRenderer() { kFlares.DeleteAll(); }

Result CKyr_FlareRenderer::Create(CGraphics_System* lpSystem)
{
    kFlares.DeleteAll();
    return SetGraphicsSystem(lpSystem);
}

// The list keeps its storage from frame to frame.
Result CKyr_FlareRenderer::Clear() { return kFlares.Reset(); }

// Only the pointer is stored, so the flare has to stay alive until the list has been drawn for the
// last time or emptied.
Result CKyr_FlareRenderer::AddFlare(const CMath_Vector3& kPosition, CEffects_System::CEffects_Flare* lpFlare,
                                    float fOpacity, int dVisibility)
{
    SFlareData* p = kFlares.Add();
    if (!p)
        return Res_Ok;
    // All four fields are written, so nothing from an earlier entry can remain in a reused slot.
    p->kPosition = kPosition;
    p->lpFlare = lpFlare;
    p->fOpacity = fOpacity;
    p->dVisibility = dVisibility;
    return Res_Ok;
}

// The texture is set once per pass, not per flare: ten flares need three texture changes for up to
// thirty draws. lpPass selects which of the flare's draw methods is called.
void CKyr_FlareRenderer::RenderPass(SR* lpSR, CGraphics_Camera* lpCamera, CGraphics_Texture* lpTexture,
                                    PassFunction lpPass)
{
    lpSR->SetTexture(lpTexture ? lpTexture->GetTexture() : nullptr, 0);
    for (unsigned long i = 0; i < kFlares.GetNumItems(); ++i)
    {
        const SFlareData* p = kFlares.Get(i);
        if (p->lpFlare)
            (p->lpFlare->*lpPass)(lpSR, lpCamera, p->kPosition, p->fOpacity);
    }
}

Result CKyr_FlareRenderer::Render(CGraphics_Camera* lpCamera, CGraphics_Texture* lpFlareTexture,
                                  CGraphics_Texture* lpStreakTexture, CGraphics_Texture* lpGlowTexture)
{
    SR* lpSR = m_lpGraphicsSystem ? m_lpGraphicsSystem->GetSpriteRenderer() : nullptr;
    // Only the flare texture is required; without a glow or streak texture that pass still runs,
    // with a null texture set.
    if (!lpSR || !lpFlareTexture)
        return Res_Error;
    if (!kFlares.GetNumItems())
        return Res_Ok;
    // These states hold for all three passes and are still set when Render returns.
    lpSR->SetRenderState(SR::RDS_MagFilter, 10);
    lpSR->SetRenderState(SR::RDS_MinFilter, 10);
    lpSR->SetRenderState(SR::RDS_MipFilter, 10);
    lpSR->SetRenderState(SR::RDS_AlphaBlend, 1);
    lpSR->SetRenderState(SR::RDS_AlphaTest, 0);
    lpSR->SetRenderState(SR::RDS_BlendMode, 2);
    lpSR->SetRenderState(SR::RDS_ZWrite, 0);
    typedef CEffects_System::CEffects_Flare Flare;
    RenderPass(lpSR, lpCamera, lpGlowTexture, &Flare::RenderGlow);
    RenderPass(lpSR, lpCamera, lpStreakTexture, &Flare::RenderStreak);
    RenderPass(lpSR, lpCamera, lpFlareTexture, &Flare::RenderFlare);
    return Res_Ok;
}
