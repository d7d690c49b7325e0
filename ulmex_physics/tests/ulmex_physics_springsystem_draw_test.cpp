// What a spring mesh draws: its render vertices and triangle list handed to
// the device as they are (68-byte vertices in the standard model layout,
// 32-bit indices), kind 10 seen from above, the covered pixels read back.
#include "core_test_graphics.h"
#include "ulmex_physics_springsystem.h"

#include <algorithm>
#include <vector>

using graphics_test::CGraphicsFixture;

namespace
{
// position, normal, then texture coordinates of 2, 3, 3, 2 and 1 values.
const DWORD ModelVertexFVF = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX5 | D3DFVF_TEXCOORDSIZE2(0) |
                             D3DFVF_TEXCOORDSIZE3(1) | D3DFVF_TEXCOORDSIZE3(2) | D3DFVF_TEXCOORDSIZE2(3) |
                             D3DFVF_TEXCOORDSIZE1(4);
// At this scale the 160 x 120 view spans 4 x 3 metres, so a sheet 2.8125 metres on a side fits
// inside it.
const float PixelsPerMetre = 40.0f;

// Keeps what the mesh handed over for the draw.
class CDeviceObject : public CSpringSystem_RenderObject
{
public:
    Result Clear() override
    {
        kVertices.clear();
        kIndices.clear();
        return Res_Ok;
    }
    Result AddIndexedList(unsigned long dwVertices, const SpringModelVertex* lpVertices, unsigned long dwIndices,
                          const unsigned long* lpIndices, unsigned long dwPrimitives) override
    {
        // The lists are copied, so the draw can run after Update has returned without relying on
        // the mesh's own arrays; assign also drops the previous pass's list.
        kVertices.assign(lpVertices, lpVertices + dwVertices);
        kIndices.assign(lpIndices, lpIndices + dwIndices);
        dwTriangles = dwPrimitives;
        return Res_Ok;
    }
    Result RefreshVertexBuffer() override { return Res_Ok; }

    std::vector<SpringModelVertex> kVertices;
    std::vector<unsigned long> kIndices;
    unsigned long dwTriangles = 0;
};

class CDeviceRenderer : public CSpringSystem_Renderer
{
public:
    // The same member is handed out on each call, so this renderer serves one mesh at a time and
    // giving the object back frees nothing.
    CSpringSystem_RenderObject* AddRenderingObject() override { return &kObject; }
    Result DeleteRenderingObject(CSpringSystem_RenderObject*) override { return Res_Ok; }
    CDeviceObject kObject;
};

// Looking down the -y axis at (cx, cz), screen up = +z, orthographic.
void SetTopView(IDirect3DDevice9* lpDevice, float cx, float cz, float fWidth, float fHeight)
{
    D3DMATRIX kIdentity = {{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}}};
    // With row vectors a point becomes (x - cx, z - cz, 10 - y): higher nodes lie nearer, and the
    // 1/20 in the projection keeps heights from -10 to 10 inside the depth range 0 to 1.
    D3DMATRIX kView = {{{1, 0, 0, 0, 0, 0, -1, 0, 0, 1, 0, 0, -cx, -cz, 10, 1}}};
    D3DMATRIX kProjection = {{{2 / fWidth, 0, 0, 0, 0, 2 / fHeight, 0, 0, 0, 0, 1.0f / 20, 0, 0, 0, 0, 1}}};
    lpDevice->SetTransform(D3DTS_WORLD, &kIdentity);
    lpDevice->SetTransform(D3DTS_VIEW, &kView);
    lpDevice->SetTransform(D3DTS_PROJECTION, &kProjection);
}

void Draw(IDirect3DDevice9* lpDevice, const CDeviceObject& o)
{
    lpDevice->SetVertexShader(nullptr);
    lpDevice->SetPixelShader(nullptr);
    lpDevice->SetTexture(0, nullptr);
    lpDevice->SetRenderState(D3DRS_LIGHTING, FALSE);
    // The sheet is seen from above here, so the coverage must not depend on which way its
    // triangles wind.
    lpDevice->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    lpDevice->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
    // The vertices carry no colour and lighting is off, so Direct3D 9 takes the diffuse colour as
    // opaque white, which is what ReadCoverage counts.
    lpDevice->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    lpDevice->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
    lpDevice->SetFVF(ModelVertexFVF);
    lpDevice->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, static_cast<UINT>(o.kVertices.size()), o.dwTriangles,
                                     o.kIndices.data(), D3DFMT_INDEX32, o.kVertices.data(), sizeof(SpringModelVertex));
}

struct SCoverage
{
    // The bounds start inside out, so the first white pixel sets all four through min and max;
    // with no white pixel lRight and lBottom stay at -1.
    long lPixels = 0, lLeft = 100000, lRight = -1, lTop = 100000, lBottom = -1;
};

// Copies the back buffer into a system memory surface of the same size and format, as
// GetRenderTargetData requires, and scans that. If a step fails the coverage stays empty, which
// the caller's checks then report.
SCoverage ReadCoverage(IDirect3DDevice9* lpDevice)
{
    SCoverage c;
    IDirect3DSurface9 *lpBack = nullptr, *lpCopy = nullptr;
    if (FAILED(lpDevice->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &lpBack)))
        return c;
    D3DSURFACE_DESC d;
    lpBack->GetDesc(&d);
    D3DLOCKED_RECT r;
    if (SUCCEEDED(
            lpDevice->CreateOffscreenPlainSurface(d.Width, d.Height, d.Format, D3DPOOL_SYSTEMMEM, &lpCopy, nullptr)) &&
        SUCCEEDED(lpDevice->GetRenderTargetData(lpBack, lpCopy)) &&
        SUCCEEDED(lpCopy->LockRect(&r, nullptr, D3DLOCK_READONLY)))
    {
        // Pitch counts bytes and may exceed the visible row, so rows are stepped by Pitch / 4
        // DWORDs, which takes a 32-bit format for granted. The mask drops the top byte.
        for (long y = 0; y < static_cast<long>(d.Height); ++y)
            for (long x = 0; x < static_cast<long>(d.Width); ++x)
                if ((static_cast<const DWORD*>(r.pBits)[y * (r.Pitch / 4) + x] & 0xFFFFFF) == 0xFFFFFF)
                {
                    ++c.lPixels;
                    c.lLeft = std::min(c.lLeft, x), c.lRight = std::max(c.lRight, x);
                    c.lTop = std::min(c.lTop, y), c.lBottom = std::max(c.lBottom, y);
                }
        lpCopy->UnlockRect();
    }
    // The copy can exist even though a later call in the chain failed, so it is released outside
    // the block.
    if (lpCopy)
        lpCopy->Release();
    lpBack->Release();
    return c;
}
} // namespace

class SpringDrawFixture : public CGraphicsFixture
{
};

// The flat sheet of kind 10 spans x 0 .. 2.8125 and z 0.1875 .. 3; at 40
// pixels a metre, centred on (1.40625, 1.59375), that is 112.5 pixels square
// in the middle of the 160 x 120 view. After a sag under gravity the
// footprint stays inside the box the mesh reports.
TEST_F(SpringDrawFixture, FlatSheetFromAbove)
{
    CDeviceRenderer kRenderer;
    CPhysics_SpringSystem_Mesh m;
    m.SetRenderer(&kRenderer);
    ASSERT_EQ(m.InitializeMesh(10, 16, 16), Res_Ok);
    // Pass 0 draws the flat sheet. The force and the 300 steps (4.8 seconds) at the end of the
    // body come after the checks, so pass 1 draws the sagged one.
    for (int iPass = 0; iPass < 2; ++iPass)
    {
        SCOPED_TRACE(iPass);
        ASSERT_EQ(m.Update(), Res_Ok);
        ASSERT_EQ(kRenderer.kObject.dwTriangles, 450u);
        float cx = 1.40625f, cz = 1.59375f;
        int bDrawn = Frame(0x00000000, [&] {
            SetTopView(lpDevice, cx, cz, Width / PixelsPerMetre, Height / PixelsPerMetre);
            Draw(lpDevice, kRenderer.kObject);
        });
        ASSERT_TRUE(bDrawn);
        SCoverage c = ReadCoverage(lpDevice);
        const CMath_AABB& b = m.GetAABB();
        // The reported box is turned into pixels: for the flat sheet the left edge is 80 + (0 -
        // 1.40625) * 40 = 23.75. Screen y runs downwards, so the largest z gives the top edge.
        float fLeft = Width / 2 + (b.kMinimum.x - cx) * PixelsPerMetre;
        float fRight = Width / 2 + (b.kMaximum.x - cx) * PixelsPerMetre;
        float fTop = Height / 2 - (b.kMaximum.z - cz) * PixelsPerMetre;
        float fBottom = Height / 2 - (b.kMinimum.z - cz) * PixelsPerMetre;
        EXPECT_NEAR(c.lLeft, fLeft, 1.0f);
        // lRight is the index of the last white column, so one is added to get its outer edge.
        EXPECT_NEAR(c.lRight + 1, fRight, 1.0f);
        EXPECT_NEAR(c.lTop, fTop, 1.0f);
        EXPECT_NEAR(c.lBottom + 1, fBottom, 1.0f);
        // The slack of 450 pixels is about one pixel along each of the four sides. The sagged
        // sheet need only fill 90 percent of its box.
        if (iPass == 0)
            EXPECT_NEAR(c.lPixels, 112.5 * 112.5, 112.5 * 4); // the whole square, no holes
        else
            EXPECT_GT(c.lPixels, 0.9 * (fRight - fLeft) * (fBottom - fTop));
        m.SetForce(CMath_Vector3(0, -9.8f, 0));
        for (int t = 0; t < 300; ++t)
            m.MoveTime(0.016f);
    }
}
