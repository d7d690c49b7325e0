// The line renderer: a queue of end points drawn in one line list.
#include <windows.h>
#include <cstring>
#include <d3dx9.h>

#include "core_graphics_linerenderer.h"
#include "core_graphics_system.h"
#include "core_graphics_texture.h"
#include "core_templates_resourcekinds.h"

namespace
{
const unsigned long LineDescription[] = {4, 0, 2, 5, 0, 0};
} // namespace

CGraphics_LineRenderer::CGraphics_LineRenderer() : hCameraMatrix(nullptr), hDiffuseColor(nullptr), hTexture0(nullptr)
{
}

CGraphics_LineRenderer::~CGraphics_LineRenderer()
{
    // Destroy leaves the queue alone, so its memory is freed separately.
    Destroy();
    kVertices.DeleteAll();
}

Result CGraphics_LineRenderer::Create(CGraphics_System* lpSystem)
{
    SetGraphicsSystem(lpSystem);
    kVertices.Reset();
    // Runs the queue up to its full size once and empties it again. If that fails, the first Reset
    // has already left it empty.
    if (kVertices.AddMultiple(MaxVertices) == Res_Ok)
        kVertices.Reset();
    kVB.SetGraphicsSystem(lpSystem);
    kVB.Create(LineDescription, CGraphics_VertexBuffer::Kind_Dynamic, MaxVertices);
    kMaterial.SetGraphicsSystem(lpSystem);
    kMaterial.SetName(L"shaders\\material_primitiverenderer.fx");
    kMaterial.Create(0);
    // The handles come from the constant tables, which exist only once the material is created;
    // without a table they are null.
    hCameraMatrix = kMaterial.GetVSConstantByName("camera_matrix");
    hDiffuseColor = kMaterial.GetVSConstantByName("diffuse_color");
    hTexture0 = kMaterial.GetPSConstantByName("Texture0");
    if (lpSystem && lpSystem->GetTextureManager())
        lpSystem->GetTextureManager()->CreateResource(kWhite, L">textures\\white.tga", 0, 3);
    return Res_Ok;
}

Result CGraphics_LineRenderer::AddLine(const CMath_Vector3& a, const CMath_Vector3& b)
{
    // n is the index of the first new vertex. At 39,996 queued vertices a line still fits and
    // makes 39,998; the next one is refused, so the queue stays below MaxVertices.
    const unsigned long n = kVertices.GetNumItems();
    if (n >= RefuseAt || kVertices.AddMultiple(2) != Res_Ok)
        return static_cast<Result>(0);
    PrimitiveVertex* p = kVertices.GetData() + n;
    // Both ends carry texture coordinates 0,0, so the whole line samples one point of the texture.
    p[0] = PrimitiveVertex{a.x, a.y, a.z, 0.0f, 0.0f};
    p[1] = PrimitiveVertex{b.x, b.y, b.z, 0.0f, 0.0f};
    return Res_Ok;
}

Result CGraphics_LineRenderer::Render(const CMath_Matrix4x4& kMatrix, const CMath_Color& kColor)
{
    const unsigned long n = kVertices.GetNumItems();
    IDirect3DDevice9* d = m_lpGraphicsSystem ? m_lpGraphicsSystem->GetDevice() : nullptr;
    // Leaving here also keeps a count of 0 away from the vertex buffer's lock.
    if (!m_lpGraphicsSystem || n < 2)
        return Res_Ok;
    if (void* lpMemory = kVB.Lock(n))
    {
        memcpy(lpMemory, kVertices.GetData(), n * sizeof(PrimitiveVertex));
        // The buffer has to be unlocked before the draw call may read from it.
        kVB.UnLock();
        // The device is tested only here, as the system can exist without one. The material's
        // Begin applies its state block, so the texture and constants are set after it.
        if (d && kVB.Begin(1) == Res_Ok && kMaterial.Begin() == Res_Ok)
        {
            ID3DXConstantTable* lpTable = kMaterial.GetPSTable();
            CGraphics_Texture* lpWhite = kWhite;
            if (lpTable && hTexture0)
                d->SetTexture(lpTable->GetSamplerIndex(hTexture0), lpWhite ? lpWhite->GetTexture() : nullptr);
            // The cast relies on both matrix types having the same layout in memory.
            kMaterial.SetVSMatrix(hCameraMatrix, *reinterpret_cast<const D3DXMATRIX*>(&kMatrix));
            kMaterial.SetVSVector(hDiffuseColor, CMath_Vector4(kColor.r, kColor.g, kColor.b, kColor.a));
            // Two vertices make one segment: 6 queued vertices draw 3 lines. AddLine adds them in
            // pairs, so n is even.
            d->DrawPrimitive(D3DPT_LINELIST, 0, n / 2);
        }
    }
    // Stands outside the lock test, so a failed lock drops the lines too and they do not pile up
    // until AddLine refuses.
    kVertices.Reset();
    return Res_Ok;
}

Result CGraphics_LineRenderer::Invalidate()
{
    // The dynamic buffer and the material's state blocks must be released before a device reset.
    // Queued lines are kept in system memory and can be drawn after Restore.
    kVB.Invalidate();
    kMaterial.Invalidate();
    return Res_Ok;
}

Result CGraphics_LineRenderer::Restore()
{
    kVB.Restore();
    kMaterial.Restore();
    return Res_Ok;
}

Result CGraphics_LineRenderer::Destroy()
{
    kVB.Destroy();
    kMaterial.Destroy();
    kWhite.Destroy();
    return Res_Ok;
}
