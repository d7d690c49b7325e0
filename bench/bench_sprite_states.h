#pragma once
// The sampler and blend states of the editors' particle and flare passes,
// so that a benchmark's plain side draws the same pixels the same way.
#include "core_graphics_spriterenderer.h"

inline void SetEditorSamplerStates(CGraphics_SpriteRenderer* sr)
{
    sr->SetRenderState(CGraphics_SpriteRenderer::RDS_MagFilter, 10);
    sr->SetRenderState(CGraphics_SpriteRenderer::RDS_MinFilter, 10);
    sr->SetRenderState(CGraphics_SpriteRenderer::RDS_MipFilter, 10);
}

inline void SetEditorBlendStates(CGraphics_SpriteRenderer* sr)
{
    sr->SetRenderState(CGraphics_SpriteRenderer::RDS_ZWrite, 0);
    sr->SetRenderState(CGraphics_SpriteRenderer::RDS_BlendMode, 2);
    sr->SetRenderState(CGraphics_SpriteRenderer::RDS_AlphaBlend, 1);
    sr->SetRenderState(CGraphics_SpriteRenderer::RDS_AlphaTest, 0);
}
