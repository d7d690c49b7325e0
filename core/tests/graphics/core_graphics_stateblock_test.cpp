// State blocks and occlusion queries on a real device.
#include "core_test_graphics.h"
#include "core_graphics_query.h"
#include "core_graphics_stateblock.h"

using namespace graphics_test;

namespace
{
class GraphicsStateBlock : public CGraphicsFixture
{
};
} // namespace

TEST_F(GraphicsStateBlock, CapturedStatesAreAppliedBack)
{
    // Until Create has been given a system there is nothing to record with, so Begin and
    // Create(nullptr) must both report an error.
    CGraphics_StateBlock kBlock;
    EXPECT_EQ(kBlock.Begin(), Res_Error);
    EXPECT_EQ(kBlock.Create(nullptr), Res_Error);
    ASSERT_EQ(kBlock.Create(lpSystem), Res_Ok);
    // These three values differ from the ones recorded between Begin and End, so the reads after
    // End tell which set the device was left with.
    lpDevice->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    lpDevice->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    lpDevice->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    ASSERT_EQ(kBlock.Begin(), Res_Ok);
    lpDevice->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
    lpDevice->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    lpDevice->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_ADD);
    ASSERT_EQ(kBlock.End(), Res_Ok);
    DWORD dwValue = 0;
    lpDevice->GetRenderState(D3DRS_CULLMODE, &dwValue);
    EXPECT_EQ(dwValue, DWORD(D3DCULL_NONE));
    lpDevice->GetRenderState(D3DRS_ALPHABLENDENABLE, &dwValue);
    EXPECT_EQ(dwValue, DWORD(TRUE));
    lpDevice->GetTextureStageState(0, D3DTSS_COLOROP, &dwValue);
    EXPECT_EQ(dwValue, DWORD(D3DTOP_SELECTARG1));

    // The block survives a device reset through Invalidate and Restore.
    lpSystem->kOnInvalidate = [&] { kBlock.Invalidate(); };
    lpSystem->kOnRestore = [&] { kBlock.Restore(); };
    ASSERT_EQ(lpSystem->UpdateDevice(), Res_Ok);
    ASSERT_NE(kBlock.GetD3DStateBlock(), nullptr);
    // Both hooks capture the local kBlock by reference; they are cleared here because a later
    // device loss would otherwise call into a destroyed block.
    lpSystem->kOnInvalidate = nullptr;
    lpSystem->kOnRestore = nullptr;
}

TEST_F(GraphicsStateBlock, OcclusionQueryCountsTheVisiblePixelsOfAQuad)
{
    CGraphics_Query kQuery;
    EXPECT_EQ(kQuery.GetQueryType(), D3DQUERYTYPE_OCCLUSION);
    EXPECT_EQ(kQuery.GetResults(), 0u);
    EXPECT_EQ(kQuery.Restore(), Res_Error);
    ASSERT_EQ(kQuery.Create(lpSystem), Res_Ok);
    ASSERT_NE(kQuery.GetD3DQuery(), nullptr);

    struct SCase
    {
        // Right edge of the occluder, which starts at x 0; the value 0 draws none.
        float fOccluderRight;
        DWORD dwVisible;
    };
    // A 16 x 8 quad at depth 0.5, partly behind a nearer occluder.
    const SCase kCases[] = {{0, 128}, {28, 64}, {40, 0}};
    // The quad covers x 20 to 36 and y 10 to 18, so 16 * 8 = 128 pixels. An occluder up to x 28
    // hides 8 columns and leaves 8 * 8 = 64; one up to x 40 hides them all.
    for (const SCase& kCase : kCases)
    {
        ASSERT_EQ(Frame(0, [&] {
                      if (kCase.fOccluderRight > 0)
                          DrawQuad(lpDevice, 0, 0, kCase.fOccluderRight, 40, 0.1f, 0xFF0000FF);
                      // The occluder is drawn before Begin, so its own pixels stay out of the
                      // count.
                      kQuery.Begin();
                      DrawQuad(lpDevice, 20, 10, 36, 18, 0.5f, 0xFFFFFFFF);
                      kQuery.End();
                  }),
                  1);
        EXPECT_EQ(kQuery.WaitResults(nullptr), Res_Ok);
        EXPECT_EQ(kQuery.GetResults(), kCase.dwVisible) << "occluder to " << kCase.fOccluderRight;
    }
    // The last case stored a count of 0, and that is the value expected after the D3D query is
    // gone; Begin and WaitResults still answer Res_Ok then.
    kQuery.Invalidate();
    EXPECT_EQ(kQuery.GetD3DQuery(), nullptr);
    EXPECT_EQ(kQuery.Begin(), Res_Ok);
    EXPECT_EQ(kQuery.WaitResults(nullptr), Res_Ok);
    EXPECT_EQ(kQuery.GetResults(), 0u) << "the last stored count stays";
}

TEST_F(GraphicsStateBlock, WaitOnAQueryThatNeverEndsIsBounded)
{
    CGraphics_Query kQuery;
    ASSERT_EQ(kQuery.Create(lpSystem), Res_Ok);
    // End is left out on purpose, so the wait has to stop at its own limit. The unsigned tick
    // difference stays right even if the counter wraps.
    kQuery.Begin();
    const DWORD dwStart = GetTickCount();
    EXPECT_EQ(kQuery.WaitResults(nullptr), Res_Ok);
    EXPECT_LT(GetTickCount() - dwStart, DWORD(CGraphics_Query::MaxWaitMilliseconds) + 10000);
}
