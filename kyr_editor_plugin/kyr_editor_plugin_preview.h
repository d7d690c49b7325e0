// Drawing helpers the editor plug-ins share (plug-ins cannot link one
// another, so they live in the plug-in base).
#pragma once

#include <d3d9.h>

#include "kyr_editor_plugin_api.h"

class CGraphics_SpriteRenderer;

// Queues a render-target preview: a dark opaque frame at (x - 1, y - 1) of
// (width + 2) x (height + 24 + 2) with lpFrame (the caption band is the
// frame's top 24 pixels), then lpPicture at (x, y + 24), width x height.
// The sprite renderer's states are left as the caller set them. 0 when the
// sprite renderer is null, else 1.
KYR_EDITOR_PLUGIN_API Result RenderLayerPreviewQuad(CGraphics_SpriteRenderer* lpSprites, IDirect3DTexture9* lpFrame,
                                                    IDirect3DTexture9* lpPicture, float x, float y, float fWidth,
                                                    float fHeight);
