// Support of the 3D view's tests: the plug-in booted once on a copy of the
// sample level with the editor's post-processing targets, the screenshot
// folders, the back buffer as a picture and the projection of a world
// point to a view pixel.
#pragma once

#include "plugin_world_test_support.h"
#include "plugin_world_view.h"
#include "plugin_world_vscontroller.h"

#include "core_test_graphics.h"
#include "ulmex_postprocessor.h"

#include <cstdlib>
#include <functional>

namespace viewtest
{
inline int Red(DWORD c) { return static_cast<int>((c >> 16) & 0xFF); }
inline int Green(DWORD c) { return static_cast<int>((c >> 8) & 0xFF); }
inline int Blue(DWORD c) { return static_cast<int>(c & 0xFF); }
inline int ColourDistance(DWORD a, DWORD b)
{
    return std::max(std::abs(Red(a) - Red(b)), std::max(std::abs(Green(a) - Green(b)), std::abs(Blue(a) - Blue(b))));
}
inline bool IsWhite(DWORD c) { return Red(c) > 200 && Green(c) > 200 && Blue(c) > 200; }
inline bool IsPureGreen(DWORD c) { return Green(c) > 200 && Red(c) < 60 && Blue(c) < 60; }

// The back buffer as it stands, colours without alpha.
struct CPicture
{
    CPicture() { kPixels = graphics_test::ReadBackBuffer(worldtest::Host()->kGraphics.GetDevice(), &iWidth, &iHeight); }
    DWORD At(int x, int y) const
    {
        if (x < 0 || y < 0 || x >= iWidth || y >= iHeight)
            return 0;
        return kPixels[static_cast<size_t>(y) * iWidth + x];
    }
    // Pixels of the rectangle (both corners included) that pass the test.
    int Count(int x0, int y0, int x1, int y1, const std::function<bool(DWORD)>& fTest) const
    {
        int n = 0;
        for (int y = std::max(0, y0); y <= std::min(iHeight - 1, y1); ++y)
            for (int x = std::max(0, x0); x <= std::min(iWidth - 1, x1); ++x)
                n += fTest(At(x, y)) ? 1 : 0;
        return n;
    }
    std::vector<unsigned long> kPixels;
    int iWidth = 0, iHeight = 0;
};

// The view pixel of a world point, through the camera's matrix.
inline POINT Project(CGraphics_Camera& c, const CMath_Vector3& p)
{
    const CMath_Vector3 h = PushInMatrix(p, c.GetCameraMatrix());
    POINT k;
    k.x = static_cast<LONG>(std::lround((h.x + 1.0f) * 0.5f * c.GetViewportWidth()));
    k.y = static_cast<LONG>(std::lround((1.0f - h.y) * 0.5f * c.GetViewportHeight()));
    return k;
}

// The plug-in on the sample level, booted once for the program's cases;
// each case starts from a plain view looking over the level.
class ViewOnSample : public ::testing::Test
{
public:
    static void SetUpTestSuite()
    {
        CEngine_PostProcessor& pp = worldtest::Host()->kPostProcessor;
        if (pp.GetNumRT() == 0)
            CreateStandardPostprocessorRenderTargets(&pp,
                                                     static_cast<DWORD>(worldtest::Host()->kGraphics.GetViewWidth()),
                                                     static_cast<DWORD>(worldtest::Host()->kGraphics.GetViewHeight()));
        CreateDirectoryW(L"screenshots", nullptr);
        CreateDirectoryW(L"screenshots\\movie", nullptr);
        lpLevel = new worldtest::CLevelCopy(L"view");
        lpWorld = new worldtest::CWorldPlugin(lpLevel->Folder());
    }
    static void TearDownTestSuite()
    {
        delete lpWorld;
        delete lpLevel;
        lpWorld = nullptr;
        lpLevel = nullptr;
    }
    void SetUp() override
    {
        CPluginSystem* s = View();
        s->iScreenshotRequest = 0;
        s->iAnimationFrame = -1;
        s->bFullRendering = 1;
        s->bOverlay = 1;
        s->bPixelOverdraw = 0;
        s->iStatisticsMode = 0;
        Camera()->LookAt(CMath_Vector3(24.0f, 40.0f, 4.0f), CMath_Vector3(24.0f, 10.0f, 40.0f));
    }
    static CPluginSystem* View() { return lpWorld->Get(); }
    static CWorldData& World() { return lpWorld->Get()->GetWorld(); }
    static CGraphics_Camera* Camera() { return lpWorld->Camera(); }
    static inline worldtest::CLevelCopy* lpLevel = nullptr;
    static inline worldtest::CWorldPlugin* lpWorld = nullptr;
};
} // namespace viewtest
