// The sprite renderer: the recorded batch (records, vertices, clip lists)
// and what the batch draws, read back from the device.
#include <windows.h>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core_effects_system.h"
#include "core_graphics_camera.h"
#include "core_graphics_primitiverenderer.h"
#include "core_graphics_polygonrenderer.h"
#include "core_graphics_spriterenderer.h"
#include "core_graphics_texture.h"
#include "core_test_graphics.h"
#include "core_test_log.h"

using namespace graphics_test;

namespace
{
// An uncompressed 32-bit top-down TGA of the given pixels (ARGB).
std::string MakeTga(int w, int h, const std::vector<DWORD>& kPixels)
{
    // The 18 header bytes start as zero, which means no id field, no colour map and an origin of
    // 0; only the fields that differ are set below.
    std::string s(18, '\0');
    // Type 2 is uncompressed true colour.
    s[2] = 2;
    // Sizes are stored low byte first.
    s[12] = static_cast<char>(w);
    s[13] = static_cast<char>(w >> 8);
    s[14] = static_cast<char>(h);
    s[15] = static_cast<char>(h >> 8);
    s[16] = 32;
    // The low four bits give 8 alpha bits, and 0x20 puts the first row at the top, so kPixels is
    // read row by row from the top left.
    s[17] = 0x28;
    // Low byte first turns ARGB into the B, G, R, A order of the format: 0xFFFF0000 is written as
    // 00 00 FF FF. The caller must pass w * h pixels, since the count is not checked against the
    // header.
    for (DWORD p : kPixels)
        for (int k = 0; k < 4; ++k)
            s += static_cast<char>((p >> (8 * k)) & 0xFF);
    return s;
}

int WriteFileBytes(const wchar_t* lpPath, const std::string& s)
{
    // Binary mode matters: text mode would write a 0x0A byte as two bytes and shift all the pixels
    // after it.
    FILE* f = _wfopen(lpPath, L"wb");
    if (!f)
        return 0;
    fwrite(s.data(), 1, s.size(), f);
    fclose(f);
    return 1;
}

DWORD AlphaOf(const SpriteVertex& v) { return v.dwDiffuse >> 24; }

// Fixture around the system's own sprite renderer. The pointer is borrowed from lpSystem, so a
// test must neither delete it nor use it after the system is gone.
class SpriteRenderer : public CGraphicsFixture
{
protected:
    CGraphics_SpriteRenderer* sr = nullptr;
    void SetUp() override
    {
        CGraphicsFixture::SetUp();
        sr = lpSystem->GetSpriteRenderer();
        ASSERT_NE(sr, nullptr);
        // Starts with an empty batch, so the tests can count records and vertices from 0.
        ASSERT_EQ(sr->Clear(), Res_Ok);
    }
    // One frame on black drawing what kAdd records.
    template <class F> void DrawBatch(F kAdd)
    {
        // A frame must have reached the device before the one that is read back. The batch is then
        // cleared, recorded and rendered within a single frame; Render keeps the records, so tests
        // can still inspect the lists afterwards.
        FrameUntilDrawn(0xFF000000, 2000);
        Frame(0xFF000000, [&] {
            sr->Clear();
            kAdd();
            sr->Render();
        });
    }
    int LoadWhite(CGraphics_Texture& kTexture)
    {
        // System and name have to be set before Create, which loads the file by that name.
        kTexture.SetGraphicsSystem(lpSystem);
        kTexture.SetName(L"textures\\white.tga");
        return kTexture.Create(0) == Res_Ok && kTexture.GetTexture();
    }
    DWORD Pixel(UINT x, UINT y) { return ReadBackBufferPixel(lpDevice, x, y); }
    // 1 when exactly the pixels of [x0, x1) x [y0, y1) have colour c, the
    // others black, on a sample grid including the edges.
    ::testing::AssertionResult CoversExactly(int x0, int y0, int x1, int y1, DWORD c)
    {
        // Reading every pixel back would be slow, so each axis is sampled just outside and just
        // inside both edges, in the middle and at the ends of the view. For x from 10 to 40 that
        // is 0, 9, 10, 25, 39, 40 and Width - 1.
        const int kXs[] = {0, x0 - 1, x0, (x0 + x1) / 2, x1 - 1, x1, Width - 1};
        const int kYs[] = {0, y0 - 1, y0, (y0 + y1) / 2, y1 - 1, y1, Height - 1};
        for (int x : kXs)
            for (int y : kYs)
            {
                // A rectangle touching the border of the view gives samples such as -1 or Width,
                // which have no pixel.
                if (x < 0 || y < 0 || x >= Width || y >= Height)
                    continue;
                const DWORD dwWant = (x >= x0 && x < x1 && y >= y0 && y < y1) ? c : 0;
                const DWORD dwGot = Pixel(static_cast<UINT>(x), static_cast<UINT>(y));
                if (dwGot != dwWant)
                    return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is " << std::hex << dwGot
                                                         << ", expected " << dwWant;
            }
        return ::testing::AssertionSuccess();
    }
};
} // namespace

TEST_F(SpriteRenderer, RecordsTakeTheirPrimitivesAndVertices)
{
    // The first quad opens a record by itself, although no state was set before it.
    ASSERT_EQ(sr->AddQuad(0, 0, 10, 10), Res_Ok);
    ASSERT_EQ(sr->GetCommands().GetNumItems(), 1u);
    EXPECT_EQ(sr->GetCommands()[0]->dwKind, 0u);
    EXPECT_EQ(sr->GetCommands()[0]->dwValue, 0xFFFFFFFFu);
    EXPECT_EQ(sr->GetCommands()[0]->dwPrimitives, 2u);
    // Setting a texture starts a new record, so the next quad is counted there and the first
    // record keeps its 2 primitives. Each quad appends 6 vertices, 12 in all.
    ASSERT_EQ(sr->SetTexture(nullptr, 0), Res_Ok);
    ASSERT_EQ(sr->AddQuad(0, 0, 10, 10), Res_Ok);
    EXPECT_EQ(sr->GetCommands()[0]->dwPrimitives, 2u);
    EXPECT_EQ(sr->GetCommands()[1]->dwPrimitives, 2u);
    EXPECT_EQ(sr->GetVertices().GetNumItems(), 12u);

    // A line takes 2 vertices and 1 primitive whatever the primitive type.
    ASSERT_EQ(sr->SetRenderState(CGraphics_SpriteRenderer::RDS_PrimitiveType, 11), Res_Ok);
    ASSERT_EQ(sr->AddLine(0, 0, 5, 5, 1, CMath_Color(1, 1, 1, 1)), Res_Ok);
    // The state change opened record 2 and the line is counted in that same record; 12 + 2
    // vertices make 14.
    EXPECT_EQ(sr->GetCommands()[2]->dwPrimitives, 1u);
    EXPECT_EQ(sr->GetVertices().GetNumItems(), 14u);

    EXPECT_EQ(sr->SetTexture(nullptr, 2), Res_Error) << "stage above 1";
    // The refused call must not leave an empty record behind.
    EXPECT_EQ(sr->GetCommands().GetNumItems(), 3u);

    // Triangles keep the colour's alpha; beams of no length are refused;
    // GetVertex hands out three appended vertices.
    sr->Clear();
    ASSERT_EQ(sr->AddTriangle(0, 0, 10, 0, 0, 10, CMath_Color(0, 0, 1, 0.5f)), Res_Ok);
    // 0.5 * 255 = 127.5 is cut to 127, or 0x7F, rather than rounded up.
    EXPECT_EQ(sr->GetVertices()[0]->dwDiffuse, 0x7F0000FFu);
    // With equal end points there is no direction to widen the beam across.
    EXPECT_EQ(sr->AddTexturedBeam(CMath_Vector2(5, 5), CMath_Vector2(5, 5), 1, 1, 0, 0, 1, 1, 1,
                                  CMath_Color(1, 1, 1, 1), 0, 0),
              Res_Error);
    ASSERT_EQ(sr->AddTexturedBeam(CMath_Vector2(0, 0), CMath_Vector2(100, 0), 2, 4, 0, 0, 1, 1, 0.5f,
                                  CMath_Color(1, 1, 1, 1), 0, 0),
              Res_Ok);
    EXPECT_EQ(sr->GetVertices().GetNumItems(), 9u);
    EXPECT_EQ(AlphaOf(*sr->GetVertices()[3]), 127u);
    SpriteVertex *a = nullptr, *b = nullptr, *c = nullptr;
    ASSERT_EQ(sr->GetVertex(&a, &b, &c), Res_Ok);
    // The batch held 3 triangle and 6 beam vertices, so the three new ones are 9 to 11, and the
    // pointer leads straight into the batch's own array.
    EXPECT_EQ(c, sr->GetVertices()[11]);
    // No state changed since Clear, so all shapes share one record: 1 + 2 + 1 primitives.
    EXPECT_EQ(sr->GetCommands()[0]->dwPrimitives, 4u);

    CGraphics_SRData d;
    d.Reset();
    EXPECT_EQ(sizeof(SpriteVertex), 32u);
    EXPECT_EQ(sizeof(CGraphics_SRData), 48u);
    EXPECT_EQ(d.dReserved, -1);
    EXPECT_EQ(d.lpTexture, nullptr);
}

TEST_F(SpriteRenderer, AlphaIsClampedAndPositionsAreShiftedHalfAPixel)
{
    const struct
    {
        float fAlpha;
        DWORD dwByte;
    } kCases[] = {{2.0f, 255}, {-1.0f, 0}, {0.5f, 127}, {std::numeric_limits<float>::quiet_NaN(), 0}};
    for (const auto& c : kCases)
    {
        sr->Clear();
        // The separate alpha argument decides the byte, not the colour's own alpha: 0.5 gives 127
        // although the colour carries 0.25. Values outside 0..1 are clamped. NaN fails every
        // ordered comparison, so a clamp has to treat it on purpose to end at 0.
        ASSERT_EQ(sr->AddTexturedAlphaQuad(0, 0, 4, 4, 0, 0, 1, 1, c.fAlpha, CMath_Color(1, 0, 0, 0.25f)), Res_Ok);
        EXPECT_EQ(AlphaOf(*sr->GetVertices()[0]), c.dwByte) << c.fAlpha;
        EXPECT_EQ(sr->GetVertices()[0]->dwDiffuse & 0xFFFFFF, 0xFF0000u);
    }

    // The view size is used while recording, not while drawing: the old viewport is back before
    // the vertex is read, yet its position still follows 1000 x 500.
    lpSystem->SetViewport(0, 0, 1000, 500);
    sr->Clear();
    sr->AddQuad(10, 20, 100, 50);
    lpSystem->SetViewport(0, 0, Width, Height);
    const SpriteVertex& v = *sr->GetVertices()[0];
    // Direct3D 9 puts pixel centres on whole coordinates, so 10 becomes 9.5 before scaling: x =
    // -0.981 and y = 1 - 39 / 500 = 0.922.
    EXPECT_FLOAT_EQ(v.x, 2 * 9.5f / 1000 - 1);
    EXPECT_FLOAT_EQ(v.y, 1 - 2 * 19.5f / 500);
    EXPECT_FLOAT_EQ(v.z, 0.0f);

    // Flipped texture coordinates, and the rotation taken modulo 1000.
    sr->Clear();
    sr->AddTexturedAlphaQuad(0, 0, 4, 4, 0.25f, 0.5f, 0.5f, 0.25f, 1, CMath_Color(1, 1, 1, 1), 1, 1);
    // The texture part starts at (0.25, 0.5) and is 0.5 wide and 0.25 high, so its far corner is
    // (0.75, 0.75). Flipped both ways, the first vertex takes that corner, and vertex 5 gets the
    // near u of 0.25.
    EXPECT_FLOAT_EQ(sr->GetVertices()[0]->u, 0.75f);
    EXPECT_FLOAT_EQ(sr->GetVertices()[0]->v, 0.75f);
    EXPECT_FLOAT_EQ(sr->GetVertices()[5]->u, 0.25f);
    sr->AddRotatedTexturedAlphaQuad(50, 50, 10, 5, 0, 0, 1, 1, 1, 250u);
    sr->AddRotatedTexturedAlphaQuad(50, 50, 10, 5, 0, 0, 1, 1, 1, 1250u);
    for (int i = 0; i < 6; ++i)
    {
        // Vertices 0 to 5 belong to the flipped quad, 6 to 11 to the quad turned by 250 and 12 to
        // 17 to the one turned by 1250, which has to match.
        EXPECT_FLOAT_EQ(sr->GetVertices()[6 + i]->x, sr->GetVertices()[12 + i]->x);
        EXPECT_FLOAT_EQ(sr->GetVertices()[6 + i]->y, sr->GetVertices()[12 + i]->y);
    }
}

TEST_F(SpriteRenderer, QuadsCoverExactlyTheirPixels)
{
    CGraphics_Texture kWhite;
    ASSERT_TRUE(LoadWhite(kWhite));
    DrawBatch([&] {
        sr->SetTexture(kWhite.GetTexture(), 0);
        sr->AddTexturedAlphaQuad(10, 20, 30, 40, 0, 0, 1, 1, 1, CMath_Color(0, 1, 0, 1));
    });
    // The quad is given as position and size, while the check takes corners: 10 + 30 = 40 and 20 +
    // 40 = 60.
    EXPECT_TRUE(CoversExactly(10, 20, 40, 60, 0x00FF00));

    // Additive blending adds; each RenderMode changes the colour its way.
    const struct
    {
        DWORD dwMode;
        DWORD dwExpected;
    } kModes[] = {{1, 0x804000}, {2, 0xBF8000}, {3, 0x4B4B4B}, {4, 0x804000}, {5, 0x80BFFF}};
    for (const auto& m : kModes)
    {
        DrawBatch([&] {
            sr->SetTexture(kWhite.GetTexture(), 0);
            sr->AddTexturedAlphaQuad(0, 0, 20, 20, 0, 0, 1, 1, 1, CMath_Color(0.25f, 0.25f, 0, 1));
            sr->SetRenderState(CGraphics_SpriteRenderer::RDS_BlendMode, m.dwMode);
            sr->AddTexturedAlphaQuad(0, 0, 20, 20, 0, 0, 1, 1, 1, CMath_Color(0.5f, 0.25f, 0, 1));
        });
        const DWORD p = Pixel(10, 10);
        for (int k = 0; k < 3; ++k)
        {
            // Channels are compared one by one, as a rounding difference of 1 in red would be a
            // huge difference in the packed value.
            const int dGot = static_cast<int>((p >> (8 * k)) & 0xFF), dWant = (m.dwExpected >> (8 * k)) & 0xFF;
            EXPECT_NEAR(dGot, dWant, 2) << "mode " << m.dwMode << " channel " << k;
        }
    }
    kWhite.Destroy();
}

TEST_F(SpriteRenderer, NestedClipRectanglesReplaceAndEndAtTheWholeView)
{
    CGraphics_Texture kWhite;
    ASSERT_TRUE(LoadWhite(kWhite));
    const TRectangle<float> kOuter(20, 10, 100, 80), kInner(40, 30, 20, 20);
    // The quad of step i (covering the whole view) is drawn alone.
    for (int dStep = 0; dStep < 4; ++dStep)
    {
        DrawBatch([&] {
            sr->SetTexture(kWhite.GetTexture(), 0);
            sr->BeginClipRect(kOuter);
            if (dStep == 0)
                sr->AddQuad(0, 0, Width, Height);
            sr->BeginClipRect(kInner);
            if (dStep == 1)
                sr->AddQuad(0, 0, Width, Height);
            sr->EndClipRect();
            if (dStep == 2)
                sr->AddQuad(0, 0, Width, Height);
            sr->EndClipRect();
            if (dStep == 3)
                sr->AddQuad(0, 0, Width, Height);
        });
        // Ending the inner rectangle brings the outer one back, so step 2 expects the same pixels
        // as step 0.
        const TRectangle<float> kWant =
            dStep == 1 ? kInner : (dStep == 3 ? TRectangle<float>(0, 0, Width, Height) : kOuter);
        EXPECT_TRUE(CoversExactly(static_cast<int>(kWant.x), static_cast<int>(kWant.y),
                                  static_cast<int>(kWant.x + kWant.width), static_cast<int>(kWant.y + kWant.height),
                                  0xFFFFFF))
            << "step " << dStep;
    }
    // Ending a rectangle appends the one that applies next instead of removing an entry, so two
    // begins and two ends make four.
    EXPECT_EQ(sr->GetClipSequence().GetNumItems(), 4u) << "outer, inner, outer, whole view";

    // An unmatched end right after Clear empties the stack: the whole view.
    DrawBatch([&] {
        sr->SetTexture(kWhite.GetTexture(), 0);
        sr->EndClipRect();
        sr->AddQuad(0, 0, Width, Height);
    });
    // The extra end must leave the depth at 0, or later begins and ends would no longer pair up.
    EXPECT_EQ(sr->GetClipStackDepth(), 0u);
    EXPECT_TRUE(CoversExactly(0, 0, Width, Height, 0xFFFFFF));
    kWhite.Destroy();
}

namespace
{
// Changes the cull mode directly on the device, past the renderer's own state tracking. The device
// arrives as the user data.
Result CullingCallback(void* lpUserData, void*)
{
    static_cast<IDirect3DDevice9*>(lpUserData)->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
    return Res_Ok;
}
} // namespace

TEST_F(SpriteRenderer, CallbackStateDoesNotLeakAndUnknownValuesChangeNothing)
{
    DWORD dwBefore = 0, dwAfter = 0;
    DWORD dwMag = 0;
    DrawBatch([&] {
        sr->AddQuad(0, 0, 4, 4);
        sr->SetRenderState(CGraphics_SpriteRenderer::RDS_Cull, 5);
        sr->SetRenderState(CGraphics_SpriteRenderer::RDS_MagFilter, 3);
        sr->AddQuad(0, 0, 4, 4);
        lpDevice->GetRenderState(D3DRS_CULLMODE, &dwBefore);
        sr->Render();
        // This is the cull mode a batch without a callback leaves behind, the baseline for the
        // comparison after the frame.
        lpDevice->GetRenderState(D3DRS_CULLMODE, &dwBefore);
        lpDevice->GetSamplerState(0, D3DSAMP_MAGFILTER, &dwMag);
        // From here a second batch is recorded. DrawBatch renders it after this lambda returns, so
        // the callback runs only then.
        sr->Clear();
        sr->AddQuad(0, 0, 4, 4);
        sr->Callback(CullingCallback, lpDevice, nullptr);
        sr->AddQuad(0, 0, 4, 4);
    });
    lpDevice->GetRenderState(D3DRS_CULLMODE, &dwAfter);
    EXPECT_EQ(dwAfter, dwBefore) << "the callback's cull mode is undone";
    // The baseline must differ from what the callback sets, or the equality above would prove
    // nothing.
    EXPECT_NE(dwAfter, static_cast<DWORD>(D3DCULL_CCW));
    EXPECT_EQ(dwMag, static_cast<DWORD>(D3DTEXF_LINEAR)) << "filter value 3 is ignored";
}

// Records that change nothing (the bound texture again, the blend mode in
// effect, the colour the shader holds) leave the quads around them one draw;
// a record that changes a state ends the draw. The pixels are the ones each
// quad gives under its own states.
TEST_F(SpriteRenderer, RecordsThatChangeNothingLeaveTheirQuadsOneDraw)
{
    typedef CGraphics_SpriteRenderer SR;
    CGraphics_Texture kWhite;
    ASSERT_TRUE(LoadWhite(kWhite));
    const CMath_Color kQuarterRed(0.25f, 0.0f, 0.0f, 1.0f);
    const struct
    {
        const char* lpCase;
        DWORD dwSecondMode; // the blend mode set again before the second quad
        int bCallback;      // a callback between the quads
        unsigned long dwDraws;
        DWORD dwPixel;
    } kCases[] = {
        {"the same states again", 2, 0, 1, 0x800000},
        {"another blend mode", 1, 0, 2, 0x400000},
        {"a callback between", 2, 1, 2, 0x800000},
    };
    for (const auto& k : kCases)
    {
        DrawBatch([&] {
            sr->SetTexture(kWhite.GetTexture(), 0);
            sr->SetRenderState(SR::RDS_BlendMode, 2);
            sr->AddTexturedAlphaQuad(0, 0, 20, 20, 0, 0, 1, 1, 1, kQuarterRed);
            sr->SetTexture(kWhite.GetTexture(), 0);
            sr->SetColor(CMath_Color(1.0f, 1.0f, 1.0f, 1.0f));
            sr->SetRenderState(SR::RDS_BlendMode, k.dwSecondMode);
            if (k.bCallback)
                sr->Callback(CullingCallback, lpDevice, nullptr);
            sr->AddTexturedAlphaQuad(0, 0, 20, 20, 0, 0, 1, 1, 1, kQuarterRed);
        });
        EXPECT_EQ(sr->GetLastDrawCalls(), k.dwDraws) << k.lpCase;
        const int dRed = static_cast<int>((Pixel(10, 10) >> 16) & 0xFF);
        EXPECT_NEAR(dRed, static_cast<int>(k.dwPixel >> 16), 2) << k.lpCase;
        // The low 16 bits are green and blue, which no quad here writes.
        EXPECT_EQ(Pixel(10, 10) & 0xFFFF, 0u) << k.lpCase;
        EXPECT_EQ(Pixel(30, 30), 0u) << k.lpCase;
    }
    kWhite.Destroy();
}

TEST_F(SpriteRenderer, NineSliceAndBandDrawTheirParts)
{
    // A 2 x 2 texture, a colour per texel: the right and bottom parts start
    // at the boundary texel, which the middles stretch.
    const std::vector<DWORD> kTexels = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFF00};
    // The file has to exist before Create, which reads it by name.
    ASSERT_TRUE(WriteFileBytes(L"textures\\sprite_test_nine.tga", MakeTga(2, 2, kTexels)));
    CGraphics_Texture kTexture;
    kTexture.SetGraphicsSystem(lpSystem);
    kTexture.SetName(L"textures\\sprite_test_nine.tga");
    ASSERT_EQ(kTexture.Create(0), Res_Ok);
    ASSERT_EQ(kTexture.GetWidth(), 2u);
    DrawBatch([&] {
        sr->SetRenderState(CGraphics_SpriteRenderer::RDS_MagFilter, 9);
        sr->SetRenderState(CGraphics_SpriteRenderer::RDS_MinFilter, 9);
        ASSERT_EQ(sr->RenderBitmap2x2(&kTexture, 10, 10, 90, 60, 0, 0, 1, 1, 1, 1, 1), Res_Ok);
    });
    // The bitmap covers x from 10 to 99 and y from 10 to 69 with margins of 1 pixel, so (50, 40)
    // lies in the stretched middle. The last three points are just outside its bottom, right and
    // left edges.
    const DWORD kWant[][3] = {{10, 10, 0xFF0000}, {50, 10, 0x00FF00}, {99, 10, 0x00FF00}, {10, 40, 0x0000FF},
                              {50, 40, 0xFFFF00}, {99, 69, 0xFFFF00}, {10, 69, 0x0000FF}, {50, 70, 0},
                              {100, 40, 0},       {9, 40, 0}};
    for (const auto& w : kWant)
        EXPECT_EQ(Pixel(w[0], w[1]), w[2]) << w[0] << ", " << w[1];

    // Top plus bottom equal to the height: no middle row.
    sr->Clear();
    sr->RenderBitmap2x2(&kTexture, 0, 0, 30, 2, 0, 0, 1, 1, 1, 1, 1);
    // Three columns by two rows are 6 quads, or 12 primitives; a middle row of no height adds
    // none.
    EXPECT_EQ(sr->GetCommands()[0]->dwPrimitives, 12u);
    sr->Clear();
    EXPECT_EQ(sr->RenderBitmap2x2(nullptr, 0, 0, 30, 2, 0, 0, 1, 1, 1, 1, 1), Res_Error);
    EXPECT_EQ(sr->RenderBitmap1x2(nullptr, 0, 0, 30, 2, 0, 0, 1, 1, 1, 1), Res_Error);
    EXPECT_EQ(sr->RenderBitmap2x1(nullptr, 0, 0, 30, 2, 0, 0, 1, 1, 1, 1), Res_Error);
    // All three calls must refuse a null texture before they record anything.
    EXPECT_EQ(sr->GetCommands().GetNumItems(), 0u);
    sr->RenderBitmap1x2(&kTexture, 0, 0, 2, 10, 0, 0, 1, 2, 1, 1);
    // A top, a middle and a bottom part of 6 vertices each.
    EXPECT_EQ(sr->GetVertices().GetNumItems(), 18u);
    sr->Clear();
    sr->RenderBitmap2x1(&kTexture, 0, 0, 2, 2, 0, 0, 1, 1, 1, 2);
    EXPECT_EQ(sr->GetVertices().GetNumItems(), 12u) << "no middle column";

    // A band across the view from a camera looking down +z.
    CGraphics_Camera kCamera;
    // The view size and the look-at are set before SetupCamera, which prepares the camera for
    // Add3DQuad.
    kCamera.SetViewport(static_cast<float>(Width), static_cast<float>(Height));
    kCamera.LookAt(CMath_Vector3(0, 0, -5), CMath_Vector3(0, 0, 0));
    kCamera.SetupCamera();
    CGraphics_Texture kWhite;
    ASSERT_TRUE(LoadWhite(kWhite));
    DrawBatch([&] {
        sr->SetTexture(kWhite.GetTexture(), 0);
        sr->SetRenderState(CGraphics_SpriteRenderer::RDS_Cull, 8);
        // The band runs far past both sides of the view but is only 0.2 high, so seen from 5 units
        // away it crosses the centre and leaves the top and bottom black.
        sr->Add3DQuad(&kCamera, CMath_Vector3(-100, 0, 0), CMath_Vector3(100, 0, 0), 0.2f);
    });
    EXPECT_EQ(Pixel(Width / 2, Height / 2), 0xFFFFFFu);
    EXPECT_EQ(Pixel(Width / 2, 5), 0u);
    EXPECT_EQ(Pixel(Width / 2, Height - 5), 0u);
    kWhite.Destroy();
    kTexture.Destroy();
    DeleteFileW(L"textures\\sprite_test_nine.tga");
}

TEST_F(SpriteRenderer, LargeFramesGrowAndDeviceResetsKeepDrawing)
{
    // The system's renderers exist from its construction; the effects
    // system draws through the same sprite renderer.
    ASSERT_NE(lpSystem->GetEffectsSystem(), nullptr);
    EXPECT_EQ(lpSystem->GetEffectsSystem()->GetSpriteRenderer(), sr);
    EXPECT_NE(lpSystem->GetPrimitiveRenderer(), nullptr);
    ASSERT_NE(lpSystem->GetPolygonRenderer(), nullptr);
    EXPECT_EQ(lpSystem->GetPolygonRenderer()->GetGraphicsSystem(), lpSystem);
    EXPECT_EQ(sr->GetGraphicsSystem(), lpSystem);
    EXPECT_NE(sr->GetMaterial()->GetPS(), nullptr) << "shaders\\material_spriterenderer.fx loads";

    for (int i = 0; i < 20001; ++i)
        ASSERT_EQ(sr->AddQuad(0, 0, 1, 1), Res_Ok);
    // 20001 quads of 6 vertices each: none may be dropped as the batch grows.
    EXPECT_EQ(sr->GetVertices().GetNumItems(), 120006u);
    // Resets the device while the large batch is still recorded; the renderer has to draw again
    // afterwards without being created anew.
    ASSERT_EQ(lpSystem->UpdateDevice(), Res_Ok);
    CGraphics_Texture kWhite;
    ASSERT_TRUE(LoadWhite(kWhite));
    DrawBatch([&] {
        sr->SetTexture(kWhite.GetTexture(), 0);
        for (int i = 0; i < 20001; ++i)
            sr->AddQuad(0, 0, 8, 8);
        // The quads before this one all overlap, so their pixels would look right even if most
        // were lost. This last one stands apart, and its pixel shows that the end of the vertex
        // data was drawn too.
        sr->AddQuad(20, 20, 8, 8);
    });
    EXPECT_EQ(Pixel(24, 24), 0xFFFFFFu);
    EXPECT_EQ(Pixel(4, 4), 0xFFFFFFu);
    kWhite.Destroy();
}
