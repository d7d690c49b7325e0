/*
 * Reads the back buffer and reduces a box of it to one number, a channel sum or a count of bright
 * pixels, for tests that compare drawn frames. Both measures go through one pixel walk, which
 * fetches the device from the shared host.
 */
#include "plugin_flare_test_support.h"

#include "core_gui_window.h"

#include <algorithm>

namespace flareeditortest
{
namespace
{
// Registered during static initialisation, ahead of the test run; the framework takes ownership of
// the object and deletes it.
const ::testing::Environment* const gpEnvironment =
    ::testing::AddGlobalTestEnvironment(new plugintest::CHostEnvironment);

// Each channel of the back buffer's pixels in the box, read back at once.
void ForEachPixel(int x0, int y0, int x1, int y1, const std::function<void(int, int, int)>& f)
{
    int iWidth = 0, iHeight = 0;
    const std::vector<unsigned long> kPixels =
        graphics_test::ReadBackBuffer(Host()->kGraphics.GetDevice(), &iWidth, &iHeight);
    // Right and bottom edges are exclusive, and clipping to the buffer keeps the index below in
    // range.
    for (int y = std::max(y0, 0); y < y1 && y < iHeight; ++y)
        for (int x = std::max(x0, 0); x < x1 && x < iWidth; ++x)
        {
            const unsigned long c = kPixels[static_cast<size_t>(y) * iWidth + x];
            f(static_cast<int>((c >> 16) & 0xFF), static_cast<int>((c >> 8) & 0xFF), static_cast<int>(c & 0xFF));
        }
}
} // namespace

CTestPluginHost* Host() { return plugintest::SharedHost(); }

unsigned long long Brightness(int x0, int y0, int x1, int y1)
{
    unsigned long long q = 0;
    ForEachPixel(x0, y0, x1, y1, [&](int r, int g, int b) { q += static_cast<unsigned long long>(r + g + b); });
    return q;
}

int BrightPixels(int x0, int y0, int x1, int y1, int iLevel)
{
    int n = 0;
    ForEachPixel(x0, y0, x1, y1, [&](int r, int g, int b) { n += r > iLevel && g > iLevel && b > iLevel ? 1 : 0; });
    return n;
}

} // namespace flareeditortest
