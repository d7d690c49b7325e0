// A 5 x 5 filter kernel over a 2048 x 2048 frame buffer, beside a plain loop
// doing the same arithmetic (wrapped neighbours, scale, bias, clamp).
#include <windows.h>

#include <cmath>
#include <cstdio>
#include <vector>

#include "core_graphics_framebuffer.h"

namespace
{
// Counter ticks divided by ticks per second; the start point is arbitrary, so use the difference
// of two calls.
double Seconds()
{
    LARGE_INTEGER f, c;
    QueryPerformanceFrequency(&f);
    QueryPerformanceCounter(&c);
    return double(c.QuadPart) / double(f.QuadPart);
}

// Filters all four bytes of each packed pixel, the top one included. kOut must already hold w * h
// pixels, and w and h must be at least 2 for the pixel returned at the end.
unsigned long PlainFilter(const std::vector<unsigned long>& kIn, std::vector<unsigned long>& kOut, long w, long h,
                          const CGraphics_FilterMatrix& m)
{
    for (long y = 0; y < h; ++y)
        for (long x = 0; x < w; ++x)
        {
            unsigned long dwPixel = 0;
            for (int ch = 0; ch < 4; ++ch)
            {
                const int iShift = 24 - 8 * ch;
                float fSum = 0.0f;
                for (int r = 0; r < 5; ++r)
                    for (int c = 0; c < 5; ++c)
                    {
                        // The second % undoes C++'s negative remainder: at x = 0, r = 0 and w =
                        // 2048, -2 becomes 2046. r walks along x and c along y.
                        long sx = ((x + r - 2) % w + w) % w, sy = ((y + c - 2) % h + h) % h;
                        fSum += m.fWeights[r * 5 + c] * float((kIn[sx + sy * w] >> iShift) & 0xff);
                    }
                float f = m.fScale * fSum + m.fBias;
                // Clamped before packing, since a value above 255 would spill into the next
                // channel's bits.
                f = f < 0 ? 0 : (f > 255 ? 255 : f);
                dwPixel |= static_cast<unsigned long>(std::floor(f)) << iShift;
            }
            kOut[x + y * w] = dwPixel;
        }
    return kOut[w + 1];
}
} // namespace

int main()
{
    const unsigned long N = 2048, dwFilter = 2;
    CGraphics_FrameBuffer kBuffer;
    if (!kBuffer.Create(N, N))
        return 1;
    std::vector<unsigned long> kIn(N * N), kOut(N * N);
    // Unsigned wrap-around is intended; the odd multiplier gives each index a different pixel.
    for (unsigned long i = 0; i < N * N; ++i)
        kIn[i] = i * 2654435761u;
    for (unsigned long y = 0; y < N; ++y)
        for (unsigned long x = 0; x < N; ++x)
            kBuffer.SetColor(x, y, kIn[x + y * N]);
    CGraphics_FilterMatrix kMatrix;
    // The same filter number feeds both sides, so the weights, scale and bias agree.
    kMatrix.CreateFilter(dwFilter);

    double t0 = Seconds();
    // Filters in place; kIn keeps the unfiltered pixels for the plain loop.
    kBuffer.Filter(dwFilter);
    double t1 = Seconds();
    PlainFilter(kIn, kOut, N, N, kMatrix);
    double t2 = Seconds();
    const double fMegapixels = double(N) * N / 1e6;
    // Differences are reported but do not change the exit code.
    unsigned long dwDiffer = 0;
    for (unsigned long y = 0; y < N; ++y)
        for (unsigned long x = 0; x < N; ++x)
            dwDiffer += kBuffer.GetColor(x, y) != kOut[x + y * N];
    printf("Filter 5x5 (kernel %lu) on %lux%lu: frame buffer %.1f Mpixel/s, plain loop %.1f Mpixel/s, %lu pixels differ\n",
           dwFilter, N, N, fMegapixels / (t1 - t0), fMegapixels / (t2 - t1), dwDiffer);
    return 0;
}
