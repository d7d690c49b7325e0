// The profiler graph: the ring of clamped values, the timing statistics,
// and the graph drawn into a render target and read back bar by bar.
#include "ulmex_profiler.h"

#include "core_test_blocktext.h"
#include "core_test_graphics.h"

#include "core_graphics_rendertarget.h"
#include "core_graphics_spriterenderer.h"

#include <cmath>
#include <cstdlib>
#include <limits>
#include <vector>

using namespace graphics_test;

// Checks the profiler's sample ring, its timing statistics and its drawn graph. The plain tests
// need no device: they feed values in and compare what the getters return. The drawing tests push
// samples into a graph held by a fixture, render it through the sprite renderer into an offscreen
// target, copy that to system memory and measure bars pixel by pixel. The expected numbers rest on
// a ring of 100 slots, a default scale of 100 and a graph area inset 10 pixels left, right and
// below and 30 above.
TEST(ProfilerData, ValuesAreClampedIntoTheRing)
{
    const float kInf = std::numeric_limits<float>::infinity();
    const struct
    {
        float fIn, fWant;
    } kCases[] = {{-5.0f, 0.0f}, {0.0f, 0.0f}, {0.25f, 0.25f}, {99.5f, 99.5f}, {100.0f, 100.0f},
                  {250.0f, 100.0f}, {kInf, 100.0f}, {-kInf, 0.0f}, {std::nanf(""), 0.0f}};
    CEngine_ProfilerData k;
    for (const auto& c : kCases)
        EXPECT_EQ(k.AddData(c.fIn), Res_Ok);
    // Nine values do not wrap the ring, so slot i still holds case i. NaN must come out as 0,
    // though it compares false with both limits.
    for (unsigned long i = 0; i < sizeof(kCases) / sizeof(kCases[0]); ++i)
        EXPECT_EQ(k.GetSample(i), kCases[i].fWant) << "value " << i;
    EXPECT_EQ(k.GetNumData(), 9u);
}

TEST(ProfilerData, TheRingKeepsTheLastHundredAndClearEmptiesIt)
{
    CEngine_ProfilerData k;
    // Value 51 is the oldest survivor of 150 and sits in slot 50. The check below finds it at (150
    // + 0) % 100, so the count must not stop at 100 when the ring is full.
    for (int v = 1; v <= 150; ++v)
        k.AddData(static_cast<float>(v) * 0.5f);
    // Oldest first: sample (count + i) mod 100 holds value 51 + i.
    for (unsigned long i = 0; i < 100; ++i)
        EXPECT_EQ(k.GetSample((k.GetNumData() + i) % 100), (51.0f + static_cast<float>(i)) * 0.5f) << i;
    EXPECT_EQ(k.SetScale(20.0f), Res_Ok);
    EXPECT_EQ(k.SetScale(0.0f), Res_Error);
    EXPECT_EQ(k.SetScale(-1.0f), Res_Error);
    // NaN is not <= 0, so it needs a rejection of its own. The three refused calls must leave the
    // scale at 20.
    EXPECT_EQ(k.SetScale(std::nanf("")), Res_Error);
    EXPECT_EQ(k.GetScale(), 20.0f);
    EXPECT_EQ(k.ClearData(), Res_Ok);
    EXPECT_EQ(k.GetScale(), 100.0f);
    EXPECT_EQ(k.GetNumData(), 0u);
    for (unsigned long i = 0; i < 100; ++i)
        ASSERT_EQ(k.GetSample(i), 0.0f);
    // Clearing also rewinds the write position: the next value lands in slot 0.
    k.AddData(42.0f);
    EXPECT_EQ(k.GetSample(0), 42.0f);
    EXPECT_EQ(k.Render(0, 0, 200, 100), Res_Error) << "no graphics system";
}

TEST(NodeStatistics, CountTotalAndAverage)
{
    SNodeStatistics k;
    EXPECT_EQ(k.GetNumItems(), 0u);
    // A plain division would give 0 / 0, a NaN, which equals nothing and would fail here.
    EXPECT_EQ(k.GetAverageTime(), 0.0f) << "no items";
    for (float f : {1.0f, 2.0f, 3.0f})
        EXPECT_EQ(k.AddData(f), Res_Ok);
    EXPECT_EQ(k.GetNumItems(), 3u);
    EXPECT_EQ(k.GetTotalTime(), 6.0f);
    EXPECT_EQ(k.GetAverageTime(), 2.0f);
    EXPECT_EQ(k.Clear(), Res_Ok);
    EXPECT_EQ(k.GetNumItems(), 0u);
    EXPECT_EQ(k.GetTotalTime(), 0.0f);
    EXPECT_EQ(k.GetAverageTime(), 0.0f);
}

namespace
{
// No alpha byte, to match the pixels Draw stores after masking them with 0xFFFFFF.
const DWORD BarColor = 0x408040;

class ProfilerDraw : public CGraphicsFixture
{
protected:
    enum { TargetWidth = 256, TargetHeight = 160 };
    CGraphics_RenderTarget kTarget;
    CEngine_ProfilerData kGraph;
    std::vector<DWORD> kPixels;

    void SetUp() override
    {
        CGraphicsFixture::SetUp();
        // The target gets its graphics system before Create, which has no parameter for it.
        kTarget.SetGraphicsSystem(lpSystem);
        ASSERT_EQ(kTarget.Create(TargetWidth, TargetHeight, 0, D3DFMT_A8R8G8B8), Res_Ok);
        ASSERT_EQ(kGraph.Create(lpSystem), Res_Ok);
    }
    void TearDown() override { kTarget.Destroy(); }
    // Draws the graph at x, y, w, h into the cleared target and reads it back.
    void Draw(float x, float y, float w, float h)
    {
        CGraphics_SpriteRenderer* sr = lpSystem->GetSpriteRenderer();
        ASSERT_TRUE(FrameUntilDrawn(0xFF000000, 2000));
        ASSERT_TRUE(Frame(0xFF000000, [&] {
            // A failed ASSERT in here leaves only the lambda; Draw itself goes on to the
            // read-back.
            ASSERT_EQ(kTarget.Begin(), Res_Ok);
            lpDevice->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
            sr->Clear();
            // The graph is rendered between the sprite renderer's Clear and Render, and all of it
            // before End, so that the bars land in kTarget.
            EXPECT_EQ(kGraph.Render(x, y, w, h), Res_Ok);
            sr->Render();
            kTarget.End();
        }));
        // If a step of the copy fails, this marker stays instead of the previous picture.
        kPixels.assign(TargetWidth * TargetHeight, 0xDEADBEEF);
        IDirect3DSurface9* lpCopy = nullptr;
        D3DLOCKED_RECT r;
        // GetRenderTargetData needs a system memory surface of the target's size and format. The
        // chain stops at the first failure, so the copy may exist without being locked; that is
        // why it is released separately below.
        if (SUCCEEDED(lpDevice->CreateOffscreenPlainSurface(TargetWidth, TargetHeight, D3DFMT_A8R8G8B8,
                                                            D3DPOOL_SYSTEMMEM, &lpCopy, nullptr)) &&
            SUCCEEDED(lpDevice->GetRenderTargetData(kTarget.GetSurface(), lpCopy)) &&
            SUCCEEDED(lpCopy->LockRect(&r, nullptr, D3DLOCK_READONLY)))
        {
            // Pitch is in bytes and may exceed the width times 4, so rows are stepped by Pitch / 4
            // DWORDs.
            for (int y = 0; y < TargetHeight; ++y)
                for (int x = 0; x < TargetWidth; ++x)
                    kPixels[y * TargetWidth + x] = static_cast<const DWORD*>(r.pBits)[y * (r.Pitch / 4) + x] & 0xFFFFFF;
            lpCopy->UnlockRect();
        }
        if (lpCopy)
            lpCopy->Release();
    }
    DWORD At(int x, int y) const { return kPixels[y * TargetWidth + x]; }
    // Bar-coloured pixels in column x counted up from row dwBottom - 1.
    int BarHeight(int x, int dBottom) const
    {
        // Stops at the first pixel of another colour or at the top row, so a gap ends the bar.
        int n = 0;
        while (dBottom - 1 - n >= 0 && ColoursNear(At(x, dBottom - 1 - n), BarColor, 3))
            ++n;
        return n;
    }
    int CountBarPixels() const
    {
        int n = 0;
        for (DWORD c : kPixels)
            n += ColoursNear(c, BarColor, 3);
        return n;
    }
};
} // namespace

TEST_F(ProfilerDraw, ARampShowsOldestLeftWithFlooredHeights)
{
    // 120 values: the first 20 are pushed out, the ring shows 20 .. 119.
    for (int i = 0; i < 120; ++i)
        kGraph.AddData(static_cast<float>(i) * 0.73f);
    kGraph.GetTitle().Write(L"%s", L"Frame");
    // Graph area 200 x 100 at (13, 37): bars 2 wide standing on row 137.
    const float x = 3.0f, y = 7.0f, w = 220.0f, h = 140.0f;
    Draw(x, y, w, h);
    const int dBottom = static_cast<int>(y + h - 10.0f);
    for (int i = 0; i < 100; ++i)
    {
        // Bar 50 shows value 70 * 0.73 = 51.1, so it should be 51 pixels high with its left edge
        // at 100 + 13 = 113.
        const float v = static_cast<float>(20 + i) * 0.73f;
        const int dWant = static_cast<int>(std::floor(100.0f * v / 100.0f));
        const int dLeft = static_cast<int>(std::floor(static_cast<float>(i) * 200.0f * 0.01f) + x + 10.0f);
        for (int dx : {0, 1})
            EXPECT_NEAR(BarHeight(dLeft + dx, dBottom), dWant, 1) << "bar " << i << " column " << dx;
        if (dWant > 2)
        {
            EXPECT_TRUE(ColoursNear(At(dLeft, dBottom - 1), BarColor, 3)) << std::hex << At(dLeft, dBottom - 1);
        }
    }
    // Nothing of the bars left of the graph area or below its floor.
    EXPECT_EQ(BarHeight(static_cast<int>(x) + 9, dBottom), 0);
    // Row 137 is the first one below the bars, and columns 13 to 212 span the 200 pixel graph
    // area.
    for (int c = 13; c < 213; ++c)
        ASSERT_FALSE(ColoursNear(At(c, dBottom), BarColor, 3)) << c;
    // The panels: darker grey outside the graph area than inside, black outside.
    const DWORD dwPanel = At(5, 100), dwArea = At(14, 40), dwOutside = At(240, 100);
    // Column 240 lies beyond the panel's right edge at 223. The area sample at (14, 40) is above
    // bar 0, which is only 14 pixels high, so it reads background.
    EXPECT_EQ(dwOutside, 0u);
    EXPECT_GT(ColourChannel(dwPanel, 0), 15);
    EXPECT_GT(ColourChannel(dwArea, 0), ColourChannel(dwPanel, 0) + 5);
    EXPECT_EQ(ColourChannel(dwArea, 0), ColourChannel(dwArea, 1));
    // The title in white somewhere in its row above the graph area.
    int dWhite = 0;
    // Rows 17 to 36 lie between the panel's top inset and the graph area's top at 37.
    for (int ty = 17; ty < 37; ++ty)
        for (int tx = 13; tx < 80; ++tx)
            dWhite += ColourChannel(At(tx, ty), 1) > 200;
    EXPECT_GT(dWhite, 10) << "title pixels";
}

TEST_F(ProfilerDraw, NarrowGraphsHaveEmptyBarsAndClearedGraphsNone)
{
    for (int i = 0; i < 100; ++i)
        kGraph.AddData(100.0f);
    Draw(0.0f, 0.0f, 220.0f, 140.0f);
    // Full-scale samples fill the area: 100 bars, each 2 wide and 100 high, make 20000 pixels.
    EXPECT_EQ(CountBarPixels(), 200 * 100);
    // The area is 119 - 20 = 99 wide, so a bar gets 0.99 pixels, floored to 0.
    Draw(0.0f, 0.0f, 119.0f, 140.0f);
    EXPECT_EQ(CountBarPixels(), 0) << "bars of width 0";
    // Back at width 220 the bars are 2 wide again, so only the zeroed samples can account for an
    // empty graph.
    kGraph.ClearData();
    Draw(0.0f, 0.0f, 220.0f, 140.0f);
    EXPECT_EQ(CountBarPixels(), 0) << "all bars of height 0";
}
