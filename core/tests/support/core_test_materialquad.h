// A material drawn on a quad that fills the render target, set up as the
// model renderer sets it: identity matrices, a grey ambient, a light along
// +z. For the tests and checkers that compare what a material draws (the
// editor's live material, the file as the game reads it); the caller has
// begun the scene and chosen the target and its states.
#pragma once

#include <d3d9.h>
#include <d3dx9.h>

#include "core_graphics_material.h"

namespace graphics_test
{
// Res_Error when the material cannot begin or the draw fails.
inline Result DrawMaterialQuad(IDirect3DDevice9* lpDevice, CGraphics_Material& kMaterial)
{
    struct SVertex
    {
        float x, y, z, nx, ny, nz, u, v;
    };
    const SVertex q[6] = {{-1, 1, 0.5f, 0, 0, -1, 0, 0},  {1, 1, 0.5f, 0, 0, -1, 1, 0}, {-1, -1, 0.5f, 0, 0, -1, 0, 1},
                          {-1, -1, 0.5f, 0, 0, -1, 0, 1}, {1, 1, 0.5f, 0, 0, -1, 1, 0}, {1, -1, 0.5f, 0, 0, -1, 1, 1}};
    if (!lpDevice || kMaterial.Begin() != Res_Ok)
        return Res_Error;
    CGraphics_MaterialConstantBlock* b = kMaterial.GetMaterialConstantBlock();
    D3DXMATRIX I;
    D3DXMatrixIdentity(&I);
    kMaterial.SetVSMatrix(b->Get(0) ? b->Get(0) : kMaterial.GetVSConstantByName("model_matrix"), I);
    kMaterial.SetVSMatrix(b->Get(1) ? b->Get(1) : kMaterial.GetVSConstantByName("camera_matrix"), I);
    kMaterial.SetPSVector4(b->Get(15), CMath_Vector4(0.5f, 0.5f, 0.5f, 1), nullptr);
    kMaterial.SetPSVector4(b->Get(19), CMath_Vector4(0, 0, 1, 0), nullptr);
    kMaterial.SetPSVector4(b->Get(57), CMath_Vector4(0.25f, 0.25f, 0.25f, 1), nullptr);
    lpDevice->SetFVF(D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1);
    lpDevice->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    return SUCCEEDED(lpDevice->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, q, sizeof(SVertex))) ? Res_Ok : Res_Error;
}
} // namespace graphics_test
