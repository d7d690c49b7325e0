#include "core_graphics_modelrenderer.h"

#include <cstring>

CEngine_ModelRenderer::SGlobalRenderData CEngine_ModelRenderer::GlobalRenderData = {};

Result CEngine_ModelRenderer::SGlobalRenderData::Reset()
{
    std::memset(this, 0, sizeof(*this));
    return Res_Ok;
}
