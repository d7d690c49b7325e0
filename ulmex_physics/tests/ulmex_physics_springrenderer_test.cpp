// The spring meshes through the polygon renderer: each mesh's render object
// is a renderable object of the graphics system's polygon renderer, filled by
// Update with the mesh's vertices and triangles, given back when the mesh
// goes, and drawn like any other object: kind 10 lying flat, seen from below,
// covers its square.
#include "core_test_graphics.h"
#include "core_test_rendermaterials.h"

#include "core_graphics_camera.h"
#include "core_graphics_polygonrenderer.h"
#include "ulmex_physics_springrenderer.h"
#include "ulmex_physics_springsystem.h"

#include <cstring>

using graphics_test::CGraphicsFixture;

namespace
{
class SpringPolygonFixture : public CGraphicsFixture
{
protected:
    void TearDown() override { lpSystem->GetPolygonRenderer()->DeleteAllRenderingObjects(); }

    // White pixels of the back buffer and their bounds.
    long WhitePixels(long& lLeft, long& lRight, long& lTop, long& lBottom)
    {
        long n = 0;
        lLeft = lTop = 100000;
        lRight = lBottom = -1;
        for (long y = 0; y < Height; ++y)
            for (long x = 0; x < Width; ++x)
                if (graphics_test::ReadBackBufferPixel(lpDevice, static_cast<UINT>(x), static_cast<UINT>(y)) ==
                    0xFFFFFF)
                {
                    ++n;
                    lLeft = x < lLeft ? x : lLeft, lRight = x > lRight ? x : lRight;
                    lTop = y < lTop ? y : lTop, lBottom = y > lBottom ? y : lBottom;
                }
        return n;
    }
};

TEST_F(SpringPolygonFixture, MeshesFillAndGiveBackPolygonObjects)
{
    CGraphics_PolygonRenderer* pr = lpSystem->GetPolygonRenderer();
    CPhysics_SpringSystem_PolygonRenderer kAdapter(pr);
    const unsigned long dwBefore = pr->GetNumRenderingObjects();
    {
        CPhysics_SpringSystem_Mesh m;
        m.SetRenderer(&kAdapter);
        ASSERT_EQ(m.InitializeMesh(10, 16, 16), Res_Ok);
        EXPECT_EQ(pr->GetNumRenderingObjects(), dwBefore + 1);
        ASSERT_EQ(m.Update(), Res_Ok);
        CGraphics_PolygonRenderer::CRenderableObject* o = kAdapter.GetRenderableObject(m.lpRenderable);
        ASSERT_NE(o, nullptr);
        EXPECT_EQ(o->GetNumVertices(), 256u);
        EXPECT_EQ(o->GetNumPrimitives(), 450u);
        EXPECT_EQ(o->GetNumIndices(), 1350u);
        EXPECT_EQ(std::memcmp(o->GetVertex(0), m.aModelVertices.GetData(), 256 * sizeof(SpringModelVertex)), 0);
        // A second Update replaces the lists instead of adding to them.
        ASSERT_EQ(m.Update(), Res_Ok);
        EXPECT_EQ(o->GetNumVertices(), 256u);
        EXPECT_EQ(o->GetNumPrimitives(), 450u);
        EXPECT_EQ(kAdapter.GetRenderableObject(nullptr), nullptr);
        EXPECT_EQ(kAdapter.DeleteRenderingObject(nullptr), Res_Ok);
    }
    EXPECT_EQ(pr->GetNumRenderingObjects(), dwBefore) << "the mesh gave its object back";
    EXPECT_EQ(kAdapter.GetNumObjects(), 0u);
    CPhysics_SpringSystem_PolygonRenderer kNone(nullptr);
    EXPECT_EQ(kNone.AddRenderingObject(), nullptr);
}

// The flat sheet of kind 10 spans x 0 .. 2.8125 and z 0.1875 .. 3; at 40
// pixels a metre, centred on (1.40625, 1.59375), that is 112.5 pixels square
// in the middle of the 160 x 120 view.
TEST_F(SpringPolygonFixture, FlatSheetDrawsThroughThePolygonRenderer)
{
    CGraphics_PolygonRenderer* pr = lpSystem->GetPolygonRenderer();
    CPhysics_SpringSystem_PolygonRenderer kAdapter(pr);
    CPhysics_SpringSystem_Mesh m;
    m.SetRenderer(&kAdapter);
    ASSERT_EQ(m.InitializeMesh(10, 16, 16), Res_Ok);
    ASSERT_EQ(m.Update(), Res_Ok);
    CGraphics_PolygonRenderer::CRenderableObject* o = kAdapter.GetRenderableObject(m.lpRenderable);
    ASSERT_NE(o, nullptr);
    CTestFiles kFiles;
    rendermaterials::MaterialRef kWhite;
    ASSERT_EQ(rendermaterials::LoadMaterial(lpSystem, kFiles, kWhite, rendermaterials::FlatText(0xFFFFFF)), 1);
    o->SetMaterial(kWhite);
    // Looking up the +y axis at the sheet's centre (its front faces point
    // down), screen up = +z, screen right = -x.
    const float cx = 1.40625f, cz = 1.59375f, w = Width / 40.0f, h = Height / 40.0f;
    const CMath_Matrix4x4 kView(-1, 0, 0, 0, 0, 0, 1, 0, 0, 1, 0, 0, cx, -cz, 10, 1);
    const CMath_Matrix4x4 kProjection(2 / w, 0, 0, 0, 0, 2 / h, 0, 0, 0, 0, 1.0f / 20, 0, 0, 0, 0, 1);
    CGraphics_Camera kCamera;
    kCamera.GetCameraMatrix() = kView * kProjection;
    CGraphics_PolygonRenderer::SSceneRenderData kScene;
    kScene.lpCamera = &kCamera;
    ASSERT_EQ(FrameUntilDrawn(0, 2000), 1);
    ASSERT_EQ(Frame(0, [&] { EXPECT_EQ(pr->RenderObject(&kScene, o), Res_Ok); }), 1);
    long l, r, t, b;
    const long n = WhitePixels(l, r, t, b);
    EXPECT_NEAR(n, 112.5 * 112.5, 112.5 * 4) << "the whole square, no holes";
    EXPECT_NEAR(l, Width / 2 - 56.25, 1.0);
    EXPECT_NEAR(r + 1, Width / 2 + 56.25, 1.0);
    EXPECT_NEAR(t, Height / 2 - 56.25, 1.0);
    EXPECT_NEAR(b + 1, Height / 2 + 56.25, 1.0);
    m.SetRenderer(nullptr);
}
} // namespace
