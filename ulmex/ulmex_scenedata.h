// What the engine reads of a scene pass's render data, in one place. The
// camera, time, scene matrix and the opacity factor (the record's last float,
// 1.0 by default) have their own fields; the engine's own values ride in the
// record's spare fields, read and written only through these functions:
// - the optional second camera that clip boxes must also be seen by: the
//   pointer-sized value after the two spare words (dwReserved4);
// - the override pointer, which turns sorting off when set (dwReserved5);
// - the sort switch, 1 when entity meshes are queued in the sort renderer
//   (dwReserved6);
// - the override material handed to every draw (the record's
//   lpOverrideMaterial).
#pragma once

#include "ulmex_api.h"

#include "core_graphics_modelrenderer.h"

typedef CEngine_ModelRenderer::SSceneRenderData SSceneRenderData;

inline CGraphics_Camera* SceneCamera(const SSceneRenderData* lpScene) { return lpScene->lpCamera; }
inline CGraphics_Camera* SceneSecondCamera(const SSceneRenderData* lpScene)
{
    return reinterpret_cast<CGraphics_Camera*>(lpScene->dwReserved4);
}
inline void SceneSetSecondCamera(SSceneRenderData* lpScene, CGraphics_Camera* lpCamera)
{
    lpScene->dwReserved4 = reinterpret_cast<UINT_PTR>(lpCamera);
}
inline int SceneSortsMeshes(const SSceneRenderData* lpScene)
{
    return lpScene->dwReserved6 == 1 && !lpScene->dwReserved5;
}
inline void SceneSetSorting(SSceneRenderData* lpScene, int bSort) { lpScene->dwReserved6 = bSort ? 1 : 0; }
inline void SceneSetOverride(SSceneRenderData* lpScene, void* lpOverride)
{
    lpScene->dwReserved5 = reinterpret_cast<UINT_PTR>(lpOverride);
}
inline CGraphics_Material* SceneOverrideMaterial(const SSceneRenderData* lpScene)
{
    return lpScene->lpOverrideMaterial;
}
inline void SceneSetOverrideMaterial(SSceneRenderData* lpScene, CGraphics_Material* lpMaterial)
{
    lpScene->lpOverrideMaterial = lpMaterial;
}
inline float SceneOpacity(const SSceneRenderData* lpScene) { return lpScene->fReserved8; }
inline float SceneTime(const SSceneRenderData* lpScene) { return lpScene->fTime; }

// Copies the scene-wide values (camera, wireframe and render mode, textures,
// fog, the four colour vectors as colours with alpha 1, ambient, specular,
// the eight point lights, shadows, callbacks) into a model render record.
ULMEX_API Result FillRenderDataFromScene(CEngine_ModelRenderer::SModelRenderDataEx& kData, SSceneRenderData* lpScene);
