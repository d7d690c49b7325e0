// The shadow renderer on the real device: a new map reads back as cleared
// to 1.0, Begin with a caller's target clears and binds that one only, the
// map comes back after a device reset, and a map that cannot be made is
// reported.
#include "ulmex_shadowrenderer.h"

#include "core_test_graphics.h"
#include "core_test_log.h"
#include "ulmex_test_surfaces.h"

#include <vector>

using namespace graphics_test;
using namespace surface_test;

namespace
{
class ShadowRenderer : public CGraphicsFixture
{
protected:
    CEngine_ShadowRenderer kShadows;

    void TearDown() override
    {
        lpSystem->kOnInvalidate = nullptr;
        lpSystem->kOnRestore = nullptr;
    }
    std::vector<float> Map() { return ReadSurface<float>(lpDevice, kShadows.GetShadowMap()->GetSurface()); }
    IDirect3DSurface9* BoundTarget() { return surface_test::BoundTarget(lpDevice); }
    // Every texel of the map equals f.
    bool MapIs(float f)
    {
        const std::vector<float> k = Map();
        if (k.size() != size_t(kShadows.GetWidth()) * kShadows.GetHeight())
            return false;
        for (float v : k)
            if (v != f)
                return false;
        return true;
    }
};
} // namespace

TEST_F(ShadowRenderer, FreshMapReadsBackOne)
{
    ASSERT_EQ(kShadows.Create(lpSystem), Res_Ok);
    EXPECT_EQ(kShadows.GetWidth(), 2048u);
    EXPECT_EQ(kShadows.GetHeight(), 1024u);
    EXPECT_EQ(kShadows.GetShadowMap()->GetFormat(), D3DFMT_R32F);
    EXPECT_NE(kShadows.GetShadowMap()->GetDepthSurface(), nullptr);
    EXPECT_EQ(kShadows.GetTexture(), kShadows.GetShadowMap()->GetTexture());
    EXPECT_TRUE(MapIs(1.0f));

    // Casters drawn as depth values; Begin clears them away again.
    ASSERT_TRUE(WriteSurface(lpDevice, kShadows.GetShadowMap()->GetSurface(), std::vector<float>(2048 * 1024, 0.25f)));
    ASSERT_TRUE(MapIs(0.25f));
    ASSERT_EQ(Frame(0,
                    [&] {
                        ASSERT_EQ(kShadows.Begin(), Res_Ok);
                        EXPECT_EQ(BoundTarget(), kShadows.GetShadowMap()->GetSurface());
                        EXPECT_EQ(lpSystem->GetViewWidth(), 2048.0f);
                        kShadows.End();
                    }),
              1);
    EXPECT_TRUE(MapIs(1.0f));
    EXPECT_EQ(lpSystem->GetViewWidth(), static_cast<float>(Width));

    // Another size, then a device reset: the map keeps its size and format.
    ASSERT_EQ(kShadows.SetDimensions(512, 256), Res_Ok);
    EXPECT_EQ(kShadows.GetWidth(), 512u);
    lpSystem->kOnInvalidate = [&] { kShadows.Invalidate(); };
    lpSystem->kOnRestore = [&] { kShadows.Restore(); };
    ASSERT_EQ(lpSystem->UpdateDevice(), Res_Ok);
    EXPECT_EQ(kShadows.GetWidth(), 512u);
    EXPECT_EQ(kShadows.GetHeight(), 256u);
    EXPECT_EQ(kShadows.GetShadowMap()->GetFormat(), D3DFMT_R32F);
    EXPECT_NE(kShadows.GetTexture(), nullptr);
}

// A caller's target is cleared to white and bound, End ends it, and the own
// map keeps what it held.
TEST_F(ShadowRenderer, BeginWithACallersTarget)
{
    ASSERT_EQ(kShadows.Create(lpSystem), Res_Ok);
    ASSERT_EQ(kShadows.SetDimensions(64, 32), Res_Ok);
    ASSERT_TRUE(WriteSurface(lpDevice, kShadows.GetShadowMap()->GetSurface(), std::vector<float>(64 * 32, 0.5f)));
    CGraphics_RenderTarget kOwn;
    kOwn.SetGraphicsSystem(lpSystem);
    ASSERT_EQ(kOwn.Create(40, 30, 0, D3DFMT_A8R8G8B8), Res_Ok);
    ASSERT_TRUE(WriteSurface(lpDevice, kOwn.GetSurface(), std::vector<DWORD>(40 * 30, 0xFF102030)));
    IDirect3DSurface9* lpBefore = nullptr;
    ASSERT_EQ(Frame(0,
                    [&] {
                        lpBefore = BoundTarget();
                        ASSERT_EQ(kShadows.Begin(&kOwn), Res_Ok);
                        EXPECT_EQ(BoundTarget(), kOwn.GetSurface());
                        EXPECT_EQ(kShadows.End(), Res_Ok);
                        EXPECT_EQ(BoundTarget(), lpBefore);
                    }),
              1);
    for (DWORD c : ReadSurface<DWORD>(lpDevice, kOwn.GetSurface()))
        ASSERT_EQ(c, 0xFFFFFFFFu);
    EXPECT_TRUE(MapIs(0.5f));

    // With no depth surface bound the colour is still cleared.
    ASSERT_TRUE(WriteSurface(lpDevice, kOwn.GetSurface(), std::vector<DWORD>(40 * 30, 0xFF102030)));
    IDirect3DSurface9* lpDepth = nullptr;
    lpDevice->GetDepthStencilSurface(&lpDepth);
    lpDevice->SetDepthStencilSurface(nullptr);
    ASSERT_EQ(Frame(0,
                    [&] {
                        ASSERT_EQ(kShadows.Begin(&kOwn), Res_Ok);
                        kShadows.End();
                    }),
              1);
    lpDevice->SetDepthStencilSurface(lpDepth);
    if (lpDepth)
        lpDepth->Release();
    for (DWORD c : ReadSurface<DWORD>(lpDevice, kOwn.GetSurface()))
        ASSERT_EQ(c, 0xFFFFFFFFu);
}

// Create answers 0 with a log line when the map cannot be made (here: a
// system without a device); Begin then binds nothing. The drawing forms and
// the callback draw nothing.
TEST_F(ShadowRenderer, MapThatCannotBeMadeIsReported)
{
    CTestSystem kNoDevice;
    CEngine_ShadowRenderer kFailed;
    {
        logtest::CScratchLog kLog(L"shadow_log.htm");
        EXPECT_EQ(kFailed.Create(&kNoDevice), Res_Error);
        EXPECT_NE(kLog.Text().find(L"CEngine_ShadowRenderer:: failed to create the 2048x1024 shadow map"),
                  std::wstring::npos);
    }
    EXPECT_EQ(kFailed.GetTexture(), nullptr);
    EXPECT_EQ(kFailed.Begin(), Res_Error);
    EXPECT_EQ(kFailed.End(), Res_Ok);
    EXPECT_EQ(kFailed._InitStateBlock(), Res_Ok);
    CEngine_ShadowRenderer kBare;
    EXPECT_EQ(kBare._InitStateBlock(), Res_Error);

    ASSERT_EQ(kShadows.Create(lpSystem), Res_Ok);
    EXPECT_EQ(ShadowRenderCallback(nullptr, nullptr, nullptr, 0.0f), Res_Error);
    EXPECT_EQ(ShadowRenderCallback(&kShadows, nullptr, nullptr, 0.0f), Res_Ok);
}
