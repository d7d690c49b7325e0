// The generator of the particle and flare sample content in data/: the
// particle atlas (32 x 32 cells of 8 x 8 texels, a soft dot per cell whose
// colour names the cell), the three flare textures (glows 4 x 4, flare
// components 8 x 8, streaks 2 x 16 cells) and a sample flare graph. Drawn
// with the software frame buffer. The content test compares the committed
// files with what this writes, and writes them again into the folder named
// by KYR_WRITE_EFFECT_CONTENT.
#pragma once

#include "core_effects_system.h"
#include "core_graphics_framebuffer.h"
#include "core_test_effects.h"

#include <cmath>
#include <string>

namespace effectcontent
{
const wchar_t* const kAtlas = L"materials\\kyr\\sfx\\particles_64x64.dds";
const wchar_t* const kGlows = L"textures\\lens_flares\\lens_glows.tga";
const wchar_t* const kComponents = L"textures\\lens_flares\\lens_mansec.tga";
const wchar_t* const kStreaks = L"textures\\lens_flares\\lens_streaks.tga";
const wchar_t* const kSampleFlare = L"effects\\flares\\sample.flare";

inline unsigned long Argb(float a, float r, float g, float b)
{
    auto q = [](float f) { return static_cast<unsigned long>(f <= 0.0f ? 0 : (f >= 1.0f ? 255 : f * 255.0f + 0.5f)); };
    return (q(a) << 24) | (q(r) << 16) | (q(g) << 8) | q(b);
}

// The colour of atlas cell n: red from its column, green from its row.
inline void AtlasCellColor(unsigned long n, float& r, float& g, float& b)
{
    r = static_cast<float>(n & 31) / 31.0f;
    g = static_cast<float>(n >> 5) / 31.0f;
    b = 0.5f;
}

// Cells of cw x ch texels in a grid; each texel gets f(cell, u, v) with u, v
// from -1 to 1 across the cell.
template <class F> void DrawGrid(CGraphics_FrameBuffer& kImage, unsigned long dwCols, unsigned long dwRows,
                                 unsigned long cw, unsigned long ch, F f)
{
    kImage.Create(dwCols * cw, dwRows * ch);
    for (unsigned long y = 0; y < dwRows * ch; ++y)
        for (unsigned long x = 0; x < dwCols * cw; ++x)
        {
            const unsigned long dwCell = (y / ch) * dwCols + x / cw;
            const float u = (static_cast<float>(x % cw) + 0.5f) / static_cast<float>(cw) * 2.0f - 1.0f;
            const float v = (static_cast<float>(y % ch) + 0.5f) / static_cast<float>(ch) * 2.0f - 1.0f;
            kImage.SetColor(x, y, f(dwCell, u, v));
        }
}

// A soft dot in the cell's colour: the centre opaque, the corners clear.
inline void MakeAtlas(CGraphics_FrameBuffer& kImage)
{
    DrawGrid(kImage, 32, 32, 8, 8, [](unsigned long n, float u, float v) {
        float r, g, b;
        AtlasCellColor(n, r, g, b);
        const float d = std::sqrt(u * u + v * v);
        return Argb(d < 0.5f ? 1.0f : 1.0f - (d - 0.5f) * 2.0f, r, g, b);
    });
}

// Glows: radial falloffs, sharper in later cells, white to warm.
inline void MakeGlows(CGraphics_FrameBuffer& kImage)
{
    DrawGrid(kImage, 4, 4, 16, 16, [](unsigned long n, float u, float v) {
        const float d = std::sqrt(u * u + v * v);
        const float i = std::pow(d < 1.0f ? 1.0f - d : 0.0f, 1.0f + static_cast<float>(n) * 0.25f);
        return Argb(1.0f, i, i * (1.0f - static_cast<float>(n) * 0.02f), i * (1.0f - static_cast<float>(n) * 0.04f));
    });
}

// Flare components: discs (even cells) and rings (odd cells).
inline void MakeComponents(CGraphics_FrameBuffer& kImage)
{
    DrawGrid(kImage, 8, 8, 8, 8, [](unsigned long n, float u, float v) {
        const float d = std::sqrt(u * u + v * v);
        float i = (n & 1) ? 1.0f - std::fabs(d - 0.7f) * 4.0f : 1.0f - d;
        i = i < 0.0f ? 0.0f : i;
        return Argb(1.0f, i * 0.6f, i * 0.8f, i);
    });
}

// Streaks: a bright line along the cell, fading to its ends and edges.
inline void MakeStreaks(CGraphics_FrameBuffer& kImage)
{
    DrawGrid(kImage, 2, 16, 32, 8, [](unsigned long, float u, float v) {
        float i = (1.0f - std::fabs(u)) * (1.0f - std::fabs(v));
        i = i < 0.0f ? 0.0f : i;
        return Argb(1.0f, i, i, i);
    });
}

// The sample flare: one glow (cell 0), one centred streak of 6 rays, and
// three discs (cells 0, 2, 4) strung towards and past the screen centre.
inline void MakeSampleFlare(effects_test::CGraphBuilder& b)
{
    unsigned long r = b.Node(L"Lens Flare");
    unsigned long g = b.Node(L"Glow");
    b.Float(g, L"width", 0.2f).Float(g, L"height", 0.2f).Float(g, L"opacity", 1.0f).Int(g, L"image", 0);
    b.Link(r, 0, g);
    unsigned long s = b.Node(L"Streak");
    b.Float(s, L"width", 0.3f).Float(s, L"height", 0.03f).Float(s, L"opacity", 0.5f).Int(s, L"image", 0);
    b.Float(s, L"randomness", 0.0f).Int(s, L"number", 6).Bool(s, L"centered");
    b.Link(r, 1, s);
    const float kPositions[3] = {0.5f, 1.0f, 1.5f};
    for (int i = 0; i < 3; ++i)
    {
        unsigned long c = b.Node(L"Component");
        b.Float(c, L"width", 0.05f).Float(c, L"height", 0.05f).Float(c, L"opacity", 0.6f).Int(c, L"image", 2 * i);
        b.Float(c, L"sizemultiplier", 1.0f + static_cast<float>(i)).Int(c, L"angle", 30 * i);
        b.Float(c, L"position", kPositions[i]);
        b.Link(r, 2 + i, c);
    }
}
} // namespace effectcontent
