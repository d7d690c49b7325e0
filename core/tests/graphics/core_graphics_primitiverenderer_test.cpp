// The primitive renderer's shape table and draws, and the line renderer's
// queue, limit and draws, read back from the device.
#include <windows.h>
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "core_graphics_linerenderer.h"
#include "core_graphics_primitiverenderer.h"
#include "core_math_tables.h"
#include "core_test_graphics.h"

using namespace graphics_test;

namespace
{
typedef CGraphics_PrimitiveRenderer PR;

CMath_Matrix4x4 Matrix(const float (&f)[16]) { return CMath_Matrix4x4(f); }

// The box (-1..1) to the middle half of the view, depth 0.25..0.75.
const float kBoxMatrix[16] = {0.5f, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0, 0.25f, 0, 0, 0, 0.5f, 1};
// The grid plane (x, z from 0 to 10) seen from above onto -0.5..0.5.
const float kGridMatrix[16] = {0.1f, 0, 0, 0, 0, 0, 0.5f, 0, 0, 0.1f, 0, 0, -0.5f, -0.5f, 0.5f, 1};

class PrimitiveRenderer : public CGraphicsFixture
{
protected:
    PR* pr = nullptr;
    void SetUp() override
    {
        CGraphicsFixture::SetUp();
        pr = lpSystem->GetPrimitiveRenderer();
        ASSERT_NE(pr, nullptr);
    }
    template <class F> void DrawFrame(F kDraw)
    {
        FrameUntilDrawn(0xFF000000, 2000);
        Frame(0xFF000000, [&] {
            if (pr->Begin() != Res_Ok)
                return;
            pr->SetDefaultTexture();
            kDraw();
            pr->End();
        });
    }
    DWORD Pixel(UINT x, UINT y) { return ReadBackBufferPixel(lpDevice, x, y); }
    // 1 when a pixel within one of (x, y) has the colour.
    int NearPixel(int x, int y, DWORD c)
    {
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if (Pixel(static_cast<UINT>(x + dx), static_cast<UINT>(y + dy)) == c)
                    return 1;
        return 0;
    }
};

void ExpectVertex(const PR::PrimitiveVertex& v, float x, float y, float z, const char* lpWhat)
{
    EXPECT_NEAR(v.x, x, 1e-5f) << lpWhat;
    EXPECT_NEAR(v.y, y, 1e-5f) << lpWhat;
    EXPECT_NEAR(v.z, z, 1e-5f) << lpWhat;
}
} // namespace

TEST(PrimitiveShapes, TableFollowsTheFormulas)
{
    Math_InitLookupTables();
    std::vector<PR::PrimitiveVertex> v(PR::BufferVertices);
    unsigned long dwFirst[PR::NumPrimitives] = {};
    PR::WriteShapes(v.data(), dwFirst);
    const unsigned long kFirst[PR::NumPrimitives] = {0, 24, 48, 52, 96, 197, 298, 0, 16, 6, 399, 443, 2555};
    for (int i = 0; i < PR::NumPrimitives; ++i)
        EXPECT_EQ(dwFirst[i], kFirst[i]) << "shape " << i;
    EXPECT_EQ(2555u + 86u, static_cast<unsigned long>(PR::ShapeVertices));

    ExpectVertex(v[6], 0, 0, 1, "z axis start");
    ExpectVertex(v[7], 0, 0, 0, "z axis end");
    ExpectVertex(v[17], 0, 1, 0, "y axis end");
    ExpectVertex(v[1], 1, 0, 0, "x axis end");
    ExpectVertex(v[24], -1, 1, 1, "box first corner");
    ExpectVertex(v[47], 1, -1, -1, "box last corner");
    EXPECT_FLOAT_EQ(v[49].v, 1.0f);
    ExpectVertex(v[52 + 21], 10, 0, 10, "last grid row line end");
    ExpectVertex(v[52 + 43], 10, 0, 10, "last grid column line end");
    ExpectVertex(v[96 + 100], 0, 0, 1, "circle closes");
    ExpectVertex(v[197 + 25], Math_GetSin(250), Math_GetCos(250), 0, "circle XY");

    // Cone: centre, rim from step 1000 down, tip, rim from step 0 up.
    ExpectVertex(v[399], 0, 0, 0, "cone centre");
    ExpectVertex(v[400 + 1], -Math_GetSin(950), 0, Math_GetCos(950), "cone base rim");
    ExpectVertex(v[421], 0, 1, 0, "cone tip");
    ExpectVertex(v[422 + 5], -Math_GetSin(250), 0, Math_GetCos(250), "cone mantle rim");

    // Sphere: stack i, slice j gives the pair 2 (33 i + j).
    for (int i : {0, 7, 31})
        for (int j : {0, 5, 32})
        {
            const float a = -0.09817477f * i, a1 = -0.09817477f * (i + 1), f = -0.19634955f * j;
            const unsigned long k = 443 + 2 * (33 * i + j);
            ExpectVertex(v[k], std::sin(f) * std::sin(a), std::cos(a), std::cos(f) * std::sin(a), "sphere");
            ExpectVertex(v[k + 1], std::sin(f) * std::sin(a1), std::cos(a1), std::cos(f) * std::sin(a1), "sphere'");
        }

    // Cylinder: two discs, then the side strip.
    ExpectVertex(v[2555 + 22], 0, 1, 0, "top centre");
    ExpectVertex(v[2555 + 23 + 3], -Math_GetSin(150), 1, Math_GetCos(150), "top rim");
    ExpectVertex(v[2555 + 44 + 2], Math_GetSin(50), 0, Math_GetCos(50), "side strip");
    ExpectVertex(v[2555 + 44 + 3], Math_GetSin(50), 1, Math_GetCos(50), "side strip top");
    ExpectVertex(v[2640], Math_GetSin(0), 1, Math_GetCos(0), "last vertex");
}

TEST_F(PrimitiveRenderer, BoxGridAndWireframeDrawTheirPixels)
{
    const CMath_Color kRed(1, 0, 0, 1);
    DrawFrame([&] { pr->Render(PR::Primitive_Box, Matrix(kBoxMatrix), kRed); });
    EXPECT_EQ(Pixel(80, 60), 0xFF0000u);
    EXPECT_EQ(Pixel(41, 31), 0xFF0000u);
    EXPECT_EQ(Pixel(118, 88), 0xFF0000u);
    EXPECT_EQ(Pixel(38, 60), 0u);
    EXPECT_EQ(Pixel(80, 92), 0u);

    // Wireframe: edges only, and the fill mode is solid again afterwards.
    DWORD dwFill = 0;
    DrawFrame([&] {
        pr->Render(PR::Primitive_Box, Matrix(kBoxMatrix), kRed, 1);
        lpDevice->GetRenderState(D3DRS_FILLMODE, &dwFill);
    });
    EXPECT_EQ(dwFill, static_cast<DWORD>(D3DFILL_SOLID));
    EXPECT_EQ(Pixel(100, 60), 0u) << "inside a face";
    EXPECT_TRUE(NearPixel(40, 60, 0xFF0000)) << "left edge";

    // The grid: lines every 8 pixels across and 6 down; cells stay empty,
    // and wireframe changes nothing.
    for (int bWire = 0; bWire < 2; ++bWire)
    {
        DrawFrame([&] { pr->Render(PR::Primitive_Grid, Matrix(kGridMatrix), kRed, bWire); });
        EXPECT_TRUE(NearPixel(40, 63, 0xFF0000)) << bWire;
        EXPECT_TRUE(NearPixel(80, 63, 0xFF0000)) << bWire;
        EXPECT_EQ(Pixel(44, 63), 0u) << bWire;
        EXPECT_EQ(Pixel(20, 63), 0u) << bWire;
    }

    // Id 13 and beyond draw nothing; the line box and the z axis draw lines.
    DrawFrame([&] {
        EXPECT_EQ(pr->Render(13, Matrix(kBoxMatrix), kRed), Res_Ok);
        EXPECT_EQ(pr->Render(0xFFFFFFFF, Matrix(kBoxMatrix), kRed), Res_Ok);
    });
    EXPECT_EQ(Pixel(80, 60), 0u);
    // Looking down y: the z axis runs from (0,0,1) to (0,0,0), a vertical
    // line at x = 0 from the centre up.
    const float kAxisMatrix[16] = {0.5f, 0, 0, 0, 0, 0, 0.5f, 0, 0, 0.5f, 0, 0, 0, 0, 0.5f, 1};
    DrawFrame([&] { pr->Render(PR::Primitive_AxisZ, Matrix(kAxisMatrix), kRed); });
    EXPECT_TRUE(NearPixel(80, 45, 0xFF0000));
    EXPECT_EQ(Pixel(80, 75), 0u);
    DrawFrame([&] { pr->Render(PR::Primitive_LineBox, Matrix(kAxisMatrix), kRed); });
    EXPECT_TRUE(NearPixel(120, 45, 0xFF0000)) << "the x = 1 edge";
    EXPECT_EQ(Pixel(100, 45), 0u);
}

TEST_F(PrimitiveRenderer, LinesStopAtTheLimitAndDrawAfterAReset)
{
    CGraphics_LineRenderer lr;
    ASSERT_EQ(lr.Create(lpSystem), Res_Ok);
    const CMath_Vector3 a(-1, 0, 0.5f), b(1, 0, 0.5f);
    for (int i = 0; i < 19999; ++i)
        ASSERT_EQ(lr.AddLine(a, b), Res_Ok) << i;
    EXPECT_EQ(lr.AddLine(a, b), static_cast<Result>(0)) << "the 20000th line";
    EXPECT_EQ(lr.GetNumQueuedVertices(), 39998u);
    const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    FrameUntilDrawn(0xFF000000, 2000);
    Frame(0xFF000000, [&] { lr.Render(Matrix(kIdentity), CMath_Color(0, 1, 0, 1)); });
    EXPECT_EQ(lr.GetNumQueuedVertices(), 0u);
    EXPECT_TRUE(NearPixel(80, 60, 0x00FF00));
    EXPECT_EQ(lr.AddLine(a, b), Res_Ok);

    lpSystem->kOnInvalidate = [&] { lr.Invalidate(); };
    lpSystem->kOnRestore = [&] { lr.Restore(); };
    ASSERT_EQ(lpSystem->UpdateDevice(), Res_Ok);
    lpSystem->kOnInvalidate = nullptr;
    lpSystem->kOnRestore = nullptr;
    const CMath_Vector3 c(0, -1, 0.5f), d(0, 1, 0.5f);
    lr.AddLine(c, d);
    FrameUntilDrawn(0xFF000000, 2000);
    Frame(0xFF000000, [&] { lr.Render(Matrix(kIdentity), CMath_Color(0, 0, 1, 1)); });
    EXPECT_TRUE(NearPixel(80, 20, 0x0000FF)) << "the vertical line after the reset";
    EXPECT_TRUE(NearPixel(20, 60, 0x0000FF)) << "the line queued before the reset";

    // Fewer than two vertices draw nothing and succeed.
    EXPECT_EQ(lr.Render(Matrix(kIdentity), CMath_Color(0, 0, 1, 1)), Res_Ok);
    lr.Destroy();
}
