// Drawing an entity tree: meshes queued in the sort renderer or drawn at once
// through the model renderer, then the children under the entity's matrix.
#include "ulmex_entitymanager.h"

#include "ulmex_sortrenderer.h"

#include "core_graphics_camera.h"

// Draws an entity and then its children by recursion. The scene decides how meshes are drawn:
// either each is queued with a copy of its placement, or it is drawn on the spot through one
// shared block of render data. The parent matrix, the fade and the skin flag are worked out anew
// at each level and passed down, while the scene, flags, layer and pre-matrix go through
// unchanged.
typedef CEngine_EntityManager EM;

// There is one block for all callers, overwritten by each immediate draw, so it has to be filled
// and used before the next draw begins.
CEngine_ModelRenderer::SModelRenderDataEx* EM::GetSharedRenderData()
{
    static CEngine_ModelRenderer::SModelRenderDataEx kShared;
    return &kShared;
}

// Gives the address and not the value. A queued draw keeps this pointer, so the area has to stay
// alive until the queue is done with it.
float* EM::CEM_Entity::_AreaFade() const { return lpAreas ? &lpAreas->fFade : nullptr; }

int EM::CEM_Entity::_FindSkin()
{
    CEM_Entity_Mesh::SSkinSearch kSearch;
    kSearch.bFound = 0;
    Parse(CEM_Entity_Mesh::FindSkinnedMeshCallback, &kSearch, Kind_Entity | Kind_Mesh);
    // A skinned mesh whose model handle is not valid counts as not found.
    return kSearch.bFound && kSearch.hModel.IsValid();
}

Result EM::CEM_Entity::_DrawImmediate(CEM_Entity_Mesh* lpMesh, const CMath_Matrix4x4* lpParent,
                                      SSceneRenderData* lpScene, const CMath_Matrix4x4* lpPreMatrix, int bIdentity)
{
    CEngine_ModelRenderer::SModelRenderDataEx* lpData = GetSharedRenderData();
    // Comes first, so that the settings for this mesh below are laid over what the scene supplies.
    FillRenderDataFromScene(*lpData, lpScene);
    CMath_Matrix4x4 mWorld = MatrixTranslate(vsLocal.kPosition) * (lpParent ? *lpParent : MatrixIdentity());
    if (lpPreMatrix)
        mWorld = *lpPreMatrix * mWorld;
    // With bIdentity set, the parent, the position and the pre-matrix all drop out of the model
    // matrix.
    lpData->kModelMatrix = bIdentity ? MatrixIdentity() : mWorld;
    lpData->lpVectorSpace = &vsLocal;
    lpData->kMaterialData.dwMaterialSet = lpMesh->GetDrawnMaterialSet();
    // The mesh has six slots; a longer count would read past its tables.
    lpData->kMaterialData.lpSlotMask = lpMesh->bMaterialVisible;
    lpData->kMaterialData.dwSlotMaskLength = CEM_Entity_Mesh::NumMaterialSlots;
    // The cast needs the colours to lie in memory as four floats each, one after another for all
    // slots.
    lpData->kMaterialData.lpColorMultipliers = reinterpret_cast<CMath_Vector4*>(lpMesh->clMaterialColor);
    lpData->kMaterialData.dwNumColorMultipliers = CEM_Entity_Mesh::NumMaterialSlots;
    return CEngine_ModelRenderer::RenderModelEx(lpMesh->hModel, lpData, SceneTime(lpScene));
}

int EM::CEM_Entity::_RenderMeshes(const CMath_Matrix4x4* lpParent, SSceneRenderData* lpScene, DWORD dwDrawFlags,
                                  float* lpFade, DWORD dwLayer, const CMath_Matrix4x4* lpPreMatrix, int bSkin)
{
    int bDrewImmediately = 0;
    const int bSorted = SceneSortsMeshes(lpScene);
    CEngine_SortRenderer* lpSorter = lpIndustry ? lpIndustry->lpSortRenderer : nullptr;
    for (TNode<CEM_Entity_Mesh>* lpMesh = lpMeshes; lpMesh; lpMesh = lpMesh->lpNext)
    {
        const int bSkinFound = bSkin == 1 && _FindSkin();
        if (bSorted)
        {
            CGraphics_Camera* lpCamera = SceneCamera(lpScene);
            // There is no fallback to immediate drawing: in a sorting scene without a sorter or
            // camera the mesh is left out.
            if (!lpSorter || !lpCamera)
                continue;
            CEngine_SortRenderer::CRenderObject kDraw;
            kDraw.lpMesh = lpMesh;
            kDraw.vsObject = vsLocal;
            // The parent matrix is copied because lpParent may point at mChildren, a local of the
            // calling Render that is gone by the time the queue is drawn.
            kDraw.mParent = lpParent ? *lpParent : MatrixIdentity();
            float* lpAreaFade = _AreaFade();
            // The entity's own area fade takes precedence over the one handed in.
            kDraw.lpOpacity = lpAreaFade ? lpAreaFade : lpFade;
            kDraw.dwNumTransforms = 0;
            float fDistance = Magnitude(lpCamera->GetPosition() - vsLocal.kPosition);
            // A layer of 0xFFFFFFFF stands for none given and becomes layer 0.
            lpSorter->AddModelToLayer(dwDrawFlags, dwLayer == 0xFFFFFFFF ? 0 : dwLayer, fDistance, kDraw);
        }
        else if (lpMesh->IsModelLoaded())
        {
            _DrawImmediate(lpMesh, lpParent, lpScene, lpPreMatrix, bSkinFound);
            bDrewImmediately = 1;
        }
    }
    return bDrewImmediately;
}

Result EM::CEM_Entity::Render(const CMath_Matrix4x4* lpParent, SSceneRenderData* lpScene, DWORD dwDrawFlags,
                              float* lpFade, DWORD dwLayer, const CMath_Matrix4x4* lpPreMatrix, int bSkin,
                              CMath_Vector3& vReference)
{
    if (!lpScene)
        return Res_Error;
    int bDrewImmediately = _RenderMeshes(lpParent, lpScene, dwDrawFlags, lpFade, dwLayer, lpPreMatrix, bSkin);
    CMath_Matrix4x4 mChildren =
        (vsLocal.GetModelMatrix() * MatrixTranslate(vsLocal.kPosition)) * (lpParent ? *lpParent : MatrixIdentity());
    float* lpChildFade = _AreaFade();
    // The skin test goes on to the children only while nothing was drawn at once here. Any
    // non-zero bSkin becomes 1, but _RenderMeshes acts only on exactly 1, so a value of 2 skips
    // this entity and starts with its children.
    const int bChildSkin = bSkin != 0 && !bDrewImmediately ? 1 : 0;
    for (TNode<CEM_Entity>* lpChild = lpEntities; lpChild; lpChild = lpChild->lpNext)
        lpChild->Render(&mChildren, lpScene, dwDrawFlags, lpChildFade, dwLayer, lpPreMatrix, bChildSkin, vReference);
    return Res_Ok;
}
