/*
 * Keeps an image as three planes of the same size: 32-bit colour with alpha in the top byte, float
 * depth and 32-bit stencil. Create has to give the planes their memory before pixels can be
 * stored. Lines, rectangles and charts reach the colour plane through SetColor and so obey the
 * clip area, while Clear, Copy, Filter, DrawPrimitive and the TGA loader write it without that
 * test. Filter builds its result in a second buffer and copies it back at the end. Loading and
 * saving choose a format from the caller's number, and the large-image methods write tiles
 * straight into a TGA file on disk without holding the whole picture in memory.
 */
#include "core_graphics_framebuffer.h"

#include "core_file_report.h"
#include "core_graphics_tga.h"

#include "core_file_parser.h"
#include "core_file_saver.h"
#include "core_math_color.h"
#include "core_math_tables.h"
#include "core_system_log.h"

#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

// ---------------------------------------------------------------------------
// Filter kernels

namespace
{
// One 5 x 5 convolution: the output channel is the weighted sum times fScale plus fBias, clamped
// to 0..255.
struct SFilterKernel
{
    // Weight i belongs to the source pixel at x + i / 5 - 2, y + i % 5 - 2, so each group of five
    // runs down a column of the image, not along a row. Transposing the table would turn the
    // directional kernels by 90 degrees.
    signed char cWeights[25];
    // For the smoothing kernels this is one over the sum of the weights, which keeps flat areas
    // unchanged: five weights of 1 times 0.2 give 1.
    float fScale;
    // Kernels whose weights add up to 0 and whose bias is 128 show flat areas as mid-grey, so
    // negative sums stay visible as darker values instead of being clamped to 0.
    float fBias;
};

// The index is the filter number callers pass to Filter, so entries must keep their places. The
// next two to last entries show the layout: entry 23 compares the rows above and below the pixel,
// entry 24 the columns left and right of it.
const SFilterKernel gkFilterKernels[25] = {
    {{0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 1, 1, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0}, 0.2f, 0.0f},
    {{0, 0, 1, 0, 0, 0, 1, 1, 1, 0, 1, 1, 1, 1, 1, 0, 1, 1, 1, 0, 0, 0, 1, 0, 0}, 1.0f / 13.0f, 0.0f},
    {{0, 1, 2, 1, 0, 1, 2, 3, 2, 1, 2, 3, 5, 3, 2, 1, 2, 3, 2, 1, 0, 1, 2, 1, 0}, 1.0f / 41.0f, 0.0f},
    {{1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1}, 0.2f, 0.0f},
    {{0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 1, 5, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0}, 1.0f / 9.0f, 0.0f},
    {{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, -1, -1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 1.0f, 0.0f},
    {{0, 0, -1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 3, 0, 0, 0, 0, -1, 0, 0, 0, 0, -1, 0, 0}, 1.0f, 0.0f},
    {{-1, 0, 0, 0, 0, 0, -2, 0, 0, 0, 0, 0, 6, 0, 0, 0, 0, 0, -2, 0, 0, 0, 0, 0, -1}, 1.0f, 0.0f},
    {{0, 0, 0, 0, 0, 0, -1, -1, -1, 0, 0, -1, 8, -1, 0, 0, -1, -1, -1, 0, 0, 0, 0, 0, 0}, 1.0f, 0.0f},
    {{0, 0, 0, 0, 0, 0, 1, 1, 1, 0, 0, 1, -7, 1, 0, 0, 1, 1, 1, 0, 0, 0, 0, 0, 0}, 1.0f, 0.0f},
    {{0, 0, 0, 0, 0, 0, -1, -1, -1, 0, 0, -1, 9, -1, 0, 0, -1, -1, -1, 0, 0, 0, 0, 0, 0}, 1.0f, 0.0f},
    {{-1, -1, -1, -1, -1, -1, 2, 2, 2, -1, -1, 2, 8, 2, -1, -1, 2, 2, 2, -1, -1, -1, -1, -1, -1}, 0.125f, 0.0f},
    {{0, 0, 0, 0, 0, 0, -1, 1, -1, 0, 0, 1, 1, 1, 0, 0, -1, 1, -1, 0, 0, 0, 0, 0, 0}, 1.0f, 0.0f},
    {{0, 0, 0, 0, 0, 0, 1, 1, 1, 0, 0, 1, -7, 1, 0, 0, 1, 1, 1, 0, 0, 0, 0, 0, 0}, 1.0f, 0.0f},
    {{0, 0, 0, 0, 0, 0, -1, -1, 0, 0, 0, -1, 0, 1, 0, 0, 0, 1, 1, 0, 0, 0, 0, 0, 0}, 1.0f, 128.0f},
    {{-1, -1, -1, -1, 0, -1, -1, -1, 0, 1, -1, -1, 0, 1, 1, -1, 0, 1, 1, 1, 0, 1, 1, 1, 1}, 1.0f, 128.0f},
    {{0, 0, -3, -2, 0, 0, -1, 0, 0, 0, 0, 0, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 1.0f / 3.0f, 64.0f},
    {{0, 0, 0, 0, 0, 0, 0, -1, 1, 0, 0, -4, 0, 0, 0, 0, 0, 4, 0, 0, 0, 0, 0, 0, 0}, 1.0f, 0.0f},
    {{0, 0, 0, 0, 0, 0, 0, -5, 0, 0, 0, -5, 10, -5, 0, 0, 0, -5, 0, 0, 0, 0, 0, 0, 0}, 0.2f, 128.0f},
    {{0, -5, 4, -5, 0, 5, -3, -2, 3, -5, -4, 2, 1, 2, -4, 5, 3, -2, -3, 5, 0, 0, 4, 0, 0}, 1.0f / 15.0f, 0.0f},
    {{0, 0, 0, 0, 0, 0, 2, 5, 8, 0, 0, 7, -35, 3, 0, 0, 4, 1, 6, 0, 0, 0, 0, 0, 0}, 1.0f, 0.0f},
    {{2, 0, 0, 0, 0, 0, 3, 0, 0, 0, 0, 0, 4, 0, 0, 0, 0, 0, 5, 0, 0, 0, 0, 0, 6}, 1.0f / 15.0f, 0.0f},
    {{0, 0, 0, 0, 0, 0, 0, -2, -2, 0, 0, 0, 1, 0, 0, 0, 4, 0, 0, 0, 0, 0, 0, 0, 0}, 1.0f, 0.0f},
    {{0, 0, 0, 0, 0, 0, -1, 0, 1, 0, 0, -2, 0, 2, 0, 0, -1, 0, 1, 0, 0, 0, 0, 0, 0}, 1.0f, 0.0f},
    {{0, 0, 0, 0, 0, 0, -1, -2, -1, 0, 0, 0, 0, 0, 0, 0, 1, 2, 1, 0, 0, 0, 0, 0, 0}, 1.0f, 0.0f},
};

// Sums can leave the byte range on both sides, since kernels hold negative weights and scales of
// 1.
inline float ClampChannel(float f)
{
    return f < 0.0f ? 0.0f : (f > 255.0f ? 255.0f : f);
}

// The clamp has to come before the cast, because converting a negative float to an unsigned type
// is undefined. Fractions are dropped, not rounded: 254.9 gives 254.
inline unsigned long ToChannel(float f)
{
    return static_cast<unsigned long>(std::floor(ClampChannel(f)));
}

// Maps any coordinate into 0..n-1 as if the image were tiled. The remainder in C++ takes the sign
// of the dividend, so -1 with n = 640 first gives -1 and needs n added to become 639. n must not
// be 0.
inline long Wrap(long long v, unsigned long n)
{
    long long r = v % static_cast<long long>(n);
    return static_cast<long>(r < 0 ? r + n : r);
}

// Stores the low 16 bits with the low byte first, whatever the byte order or alignment of p;
// higher bits of v are dropped.
inline void PutWord(unsigned char* p, unsigned long v)
{
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
}

// Low word first, so 0x1007 is stored as the bytes 07 10 00 00.
inline void PutDword(unsigned char* p, unsigned long v)
{
    PutWord(p, v);
    PutWord(p + 2, v >> 16);
}

// The 18-byte header of an uncompressed 32-bit top-down true-colour TGA;
// the descriptor declares the 8 alpha bits each pixel carries.
void MakeTGAHeader(unsigned char* p, unsigned long dwWidth, unsigned long dwHeight)
{
    // Fields not set below must read as 0: no identification text, no colour map and an origin of
    // 0, 0. The pixels can then begin right after byte 18.
    memset(p, 0, 18);
    p[2] = 2;
    PutWord(p + 12, dwWidth);
    PutWord(p + 14, dwHeight);
    p[16] = 32;
    // 0x20 puts the first row at the top, matching the order of the colour plane, and the low four
    // bits hold the count of alpha bits, 8.
    p[17] = 0x28;
}

// A header of CreateLargeImageFile's kind: no identification field or
// colour map, uncompressed true colour, 32 bits, the first row on top, and
// every pixel inside a file of qwFileSize bytes.
bool IsLargeImageHeader(const unsigned char* p, unsigned long long qwFileSize)
{
    // The sizes are widened to 64 bits here because 4 * w * h reaches about 17 GB for the largest
    // TGA and would wrap in 32 bits.
    const unsigned long long w = p[12] | p[13] << 8, h = p[14] | p[15] << 8;
    return p[0] == 0 && p[1] == 0 && p[2] == 2 && p[16] == 32 && (p[17] & 0x20) && w && h &&
           qwFileSize >= 18 + 4 * w * h;
}

// Reads a number of dwBytes bytes, at most 4, with the high byte first: the bytes 00 03 give 3. A
// failed read gives 0, which the caller cannot tell from a stored 0.
unsigned long ReadBigEndian(CFile_Parser& kParser, unsigned long dwBytes)
{
    unsigned char b[4] = {0, 0, 0, 0};
    if (!kParser.Read(b, dwBytes))
        return 0;
    unsigned long v = 0;
    for (unsigned long i = 0; i < dwBytes; ++i)
        v = (v << 8) | b[i];
    return v;
}

// Channels by index: 0 alpha, 1 red, 2 green, 3 blue.
inline unsigned long GetChannel(unsigned long dwPixel, int c)
{
    // Alpha is shifted down by 24 bits, red by 16, green by 8 and blue by 0. Filter relies on the
    // same order for its four filter numbers.
    return (dwPixel >> (24 - 8 * c)) & 0xff;
}
} // namespace

// Makes the matrix pass a channel through unchanged.
Result CGraphics_FilterMatrix::Default()
{
    for (float& f : fWeights)
        f = 0.0f;
    // Index 12 is the centre of the window, as 12 / 5 and 12 % 5 are both 2.
    fWeights[12] = 1.0f;
    fBias = 0.0f;
    fScale = 1.0f;
    return Res_Ok;
}

// Loads the kernel of that number. Numbers from 25 up have no entry in the table; they leave the
// matrix as it is and still count as success, because Filter computes those effects by formula.
Result CGraphics_FilterMatrix::CreateFilter(unsigned long dwFilter)
{
    // This test must stay ahead of the range check, or an identity number of 25 or more would
    // leave the matrix unset.
    if (dwFilter == FrameBuffer_FilterIdentity)
        return Default();
    if (dwFilter >= 25)
        return Res_Ok;
    const SFilterKernel& k = gkFilterKernels[dwFilter];
    for (int i = 0; i < 25; ++i)
        fWeights[i] = static_cast<float>(k.cWeights[i]);
    fScale = k.fScale;
    fBias = k.fBias;
    return Res_Ok;
}

// ---------------------------------------------------------------------------
// Planes and pixels

CGraphics_FrameBuffer::CGraphics_FrameBuffer() : kClipArea(0, 0, 0, 0) {}

CGraphics_FrameBuffer::~CGraphics_FrameBuffer()
{
    Destroy();
}

// Makes all planes or none: when one allocation fails, the ones already made are freed again, so
// the planes never differ in size.
Result CGraphics_FrameBuffer::Create(unsigned long dwWidth, unsigned long dwHeight)
{
    if (!kColor.Create(dwWidth, dwHeight) || !kDepth.Create(dwWidth, dwHeight) ||
        !kStencil.Create(dwWidth, dwHeight))
    {
        if (Log)
            Log->Write(Log_Normal, L"Frame buffer: cannot allocate %u x %u pixels", dwWidth, dwHeight);
        Destroy();
        return Res_Error;
    }
    // A clip area left from an earlier image size would cut or misplace the drawing in the new
    // one.
    return RemoveClipArea();
}

// Frees the planes but leaves the clip area as it was; the next successful Create resets it.
Result CGraphics_FrameBuffer::Destroy()
{
    kColor.Destroy();
    kDepth.Destroy();
    kStencil.Destroy();
    return Res_Ok;
}

// Stores one colour if the clip area lets it through. A clipped pixel is normal while drawing and
// gives Res_Ok; only a position without a pixel in the plane gives Res_Error.
Result CGraphics_FrameBuffer::SetColor(unsigned long x, unsigned long y, unsigned long dwColor)
{
    // The drawing methods cast negative coordinates to unsigned. Going back to int restores them,
    // so -1 fails the left or top test instead of looking like a huge position.
    int sx = static_cast<int>(x), sy = static_cast<int>(y);
    // The far edges count as inside: an area at x = 10 with width 5 lets 10 to 15 through.
    // DrawChartBackground needs this to draw its border at x + width and y + height.
    if (sx < kClipArea.x || sx > kClipArea.x + kClipArea.width || sy < kClipArea.y ||
        sy > kClipArea.y + kClipArea.height)
        return Res_Ok;
    // Passing the clip test does not prove that the pixel exists, since SetClipArea accepts areas
    // larger than the image and the far edge lies one past the last column.
    unsigned long* p = kColor.GetData(x, y);
    if (!p)
        return Res_Error;
    *p = dwColor;
    return Res_Ok;
}

// A position without a pixel reads as 0, the same as a stored black pixel with zero alpha.
unsigned long CGraphics_FrameBuffer::GetColor(unsigned long x, unsigned long y) const
{
    const unsigned long* p = kColor.GetData(x, y);
    return p ? *p : 0;
}

// Depth is written without the clip test that SetColor makes; the stencil plane is treated the
// same way.
Result CGraphics_FrameBuffer::SetZ(unsigned long x, unsigned long y, float fDepth)
{
    float* p = kDepth.GetData(x, y);
    if (!p)
        return Res_Error;
    *p = fDepth;
    return Res_Ok;
}

// 0.0 stands for a missing pixel as well as for a stored depth of 0.
float CGraphics_FrameBuffer::GetZ(unsigned long x, unsigned long y) const
{
    const float* p = kDepth.GetData(x, y);
    return p ? *p : 0.0f;
}

Result CGraphics_FrameBuffer::SetStencil(unsigned long x, unsigned long y, unsigned long dwValue)
{
    unsigned long* p = kStencil.GetData(x, y);
    if (!p)
        return Res_Error;
    *p = dwValue;
    return Res_Ok;
}

unsigned long CGraphics_FrameBuffer::GetStencil(unsigned long x, unsigned long y) const
{
    const unsigned long* p = kStencil.GetData(x, y);
    return p ? *p : 0;
}

// Fills the chosen planes in full; the clip area plays no part.
Result CGraphics_FrameBuffer::Clear(unsigned long dwFlags, unsigned long dwColor, float fDepth, unsigned long dwStencil)
{
    // Widened before multiplying, so that the pixel count of a large image is not cut to 32 bits
    // in a 64-bit build.
    size_t n = static_cast<size_t>(GetWidth()) * GetHeight();
    // An empty buffer has no pixel 0, 0 to start filling from, so it is done at once and counts as
    // success.
    if (!n)
        return Res_Ok;
    // Each fill starts at pixel 0, 0 and runs over all n pixels, which relies on the rows of a
    // plane lying one after another without gaps.
    if (dwFlags & FrameBuffer_ClearColor)
        std::fill_n(kColor.GetData(0, 0), n, dwColor);
    if (dwFlags & FrameBuffer_ClearDepth)
        std::fill_n(kDepth.GetData(0, 0), n, fDepth);
    if (dwFlags & FrameBuffer_ClearStencil)
        std::fill_n(kStencil.GetData(0, 0), n, dwStencil);
    return Res_Ok;
}

// Takes the rectangle unchecked. It may reach beyond the image, in which case SetColor still tests
// each pixel's address.
Result CGraphics_FrameBuffer::SetClipArea(const TRectangle<int>& kArea)
{
    kClipArea = kArea;
    return Res_Ok;
}

// Sets the area to the whole image as it is now, so it has to run after the planes have their new
// size.
Result CGraphics_FrameBuffer::RemoveClipArea()
{
    kClipArea = TRectangle<int>(0, 0, static_cast<int>(GetWidth()), static_cast<int>(GetHeight()));
    return Res_Ok;
}

// Copies the colour plane only. Depth and stencil keep their values, and the clip area is not
// consulted.
Result CGraphics_FrameBuffer::Copy(const CGraphics_FrameBuffer& kSource, unsigned long dwSourceX,
                                   unsigned long dwSourceY, unsigned long dwWidth, unsigned long dwHeight,
                                   unsigned long dwTargetX, unsigned long dwTargetY)
{
    return kColor.Copy(kSource.kColor, dwSourceX, dwSourceY, dwWidth, dwHeight, dwTargetX, dwTargetY);
}

// ---------------------------------------------------------------------------
// Drawing

Result CGraphics_FrameBuffer::DrawRectangle(const TRectangle<int>& kRect, unsigned long dwColor)
{
    // Columns and rows run up to but not including x + width and y + height, so a width or height
    // of 0 or less draws nothing. Results of SetColor are ignored because parts outside the clip
    // area are expected.
    for (int y = kRect.y; y < kRect.y + kRect.height; ++y)
        for (int x = kRect.x; x < kRect.x + kRect.width; ++x)
            SetColor(static_cast<unsigned long>(x), static_cast<unsigned long>(y), dwColor);
    return Res_Ok;
}

// Symmetric double-step line: plots from both ends towards the middle, two
// pixels per end and step, along the major axis.
Result CGraphics_FrameBuffer::DrawLine(CMath_Vector3 kStart, CMath_Vector3 kEnd, unsigned long dwColor)
{
    // floor keeps the rounding direction the same on both sides of 0: -0.5 goes to -1, where a
    // plain cast would give 0 and bend lines crossing the edge.
    long x0 = static_cast<long>(std::floor(kStart.x)), y0 = static_cast<long>(std::floor(kStart.y));
    long x1 = static_cast<long>(std::floor(kEnd.x)), y1 = static_cast<long>(std::floor(kEnd.y));
    // Both end pixels are set here, so the loops below handle just the da - 1 pixels between them.
    SetColor(static_cast<unsigned long>(x0), static_cast<unsigned long>(y0), dwColor);
    SetColor(static_cast<unsigned long>(x1), static_cast<unsigned long>(y1), dwColor);

    long dx = std::labs(x1 - x0), dy = std::labs(y1 - y0);
    // Exchanging the axes leaves a slope of at most 1 to handle; Plot exchanges them back.
    const bool bSwap = dy > dx; // y is the major axis: work in (y, x)
    long a0 = bSwap ? y0 : x0, b0 = bSwap ? x0 : y0, a1 = bSwap ? y1 : x1, b1 = bSwap ? x1 : y1;
    // a must grow from the first end to the second. The b values change places with it, so the
    // line stays the same.
    if (a0 > a1)
    {
        std::swap(a0, a1);
        std::swap(b0, b1);
    }
    const long da = a1 - a0;
    long db = b1 - b0;
    // The direction of b is kept in step, which lets the decision values below work with a db that
    // is not negative.
    const long step = db < 0 ? -1 : 1;
    db = std::labs(db);
    // With da of 0 or 1 the two end pixels are the whole line.
    if (da < 2)
        return Res_Ok;
    auto Plot = [&](long a, long b) {
        if (bSwap)
            SetColor(static_cast<unsigned long>(b), static_cast<unsigned long>(a), dwColor);
        else
            SetColor(static_cast<unsigned long>(a), static_cast<unsigned long>(b), dwColor);
    };

    // Each pass sets four pixels, two from each end, and dwLeft holds the 0 to 3 left in the
    // middle. For da = 10 there are 9 inner pixels: two passes and one left over.
    const long dwEnd = (da - 1) / 4, dwLeft = (da - 1) % 4;
    // Negative exactly when db is less than half of da. Then two steps along a change b by at most
    // one, which is why the two cases use different pixel patterns.
    const long incr2 = 4 * db - 2 * da;
    if (incr2 < 0) // slope below one half
    {
        // Example with da = 10 and db = 3: c = 6, incr1 = 12, incr2 = -8 and d starts at 2. The
        // first pass steps b on its second pixel and d becomes -6, the second stays level and d
        // becomes 6, and the last pixel steps. From a = 0 to 10, b reads 0 0 1 1 1 2 2 2 2 3 3.
        const long c = 2 * db, incr1 = 2 * c;
        long d = incr1 - da;
        for (long i = 0; i < dwEnd; ++i)
        {
            ++a0;
            --a1;
            // d picks the pattern for two pixels: below 0 both keep their row, below c the second
            // one steps, otherwise the first one steps. The far end mirrors it with the opposite
            // sign of step.
            if (d < 0)
            {
                // The comma operator runs these calls from left to right. Each ++a0 and --a1 must
                // take effect after the Plot before it, so the order cannot be changed.
                Plot(a0, b0), Plot(++a0, b0), Plot(a1, b1), Plot(--a1, b1);
                d += incr1;
            }
            else
            {
                if (d < c)
                {
                    Plot(a0, b0), Plot(++a0, b0 += step), Plot(a1, b1), Plot(--a1, b1 -= step);
                }
                else
                {
                    Plot(a0, b0 += step), Plot(++a0, b0), Plot(a1, b1 -= step), Plot(--a1, b1);
                }
                d += incr2;
            }
        }
        // The rest follows the same three patterns. The first two pixels are taken from the start
        // and the third from the far end, so the two sides meet without a gap or a pixel set
        // twice.
        if (dwLeft)
        {
            if (d < 0)
            {
                Plot(++a0, b0);
                if (dwLeft > 1)
                    Plot(++a0, b0);
                if (dwLeft > 2)
                    Plot(--a1, b1);
            }
            else if (d < c)
            {
                Plot(++a0, b0);
                if (dwLeft > 1)
                    Plot(++a0, b0 += step);
                if (dwLeft > 2)
                    Plot(--a1, b1);
            }
            else
            {
                Plot(++a0, b0 += step);
                if (dwLeft > 1)
                    Plot(++a0, b0);
                if (dwLeft > 2)
                    Plot(--a1, b1 -= step);
            }
        }
    }
    else // slope of one half or more
    {
        // Here two steps along change b by one or two. With da = 7 and db = 5: c = -4, incr1 = -8,
        // incr2 = 6 and d starts at -1, so the first pass steps once per end and d becomes 5. The
        // two pixels left then step both times, and b reads 0 1 1 2 3 4 4 5.
        const long c = 2 * (db - da), incr1 = 2 * c;
        long d = incr1 + da;
        for (long i = 0; i < dwEnd; ++i)
        {
            ++a0;
            --a1;
            // Above 0 both pixels step. Otherwise one of them does: the second when d is below c,
            // the first when it is not.
            if (d > 0)
            {
                Plot(a0, b0 += step), Plot(++a0, b0 += step), Plot(a1, b1 -= step), Plot(--a1, b1 -= step);
                d += incr1;
            }
            else
            {
                if (d < c)
                {
                    Plot(a0, b0), Plot(++a0, b0 += step), Plot(a1, b1), Plot(--a1, b1 -= step);
                }
                else
                {
                    Plot(a0, b0 += step), Plot(++a0, b0), Plot(a1, b1 -= step), Plot(--a1, b1);
                }
                d += incr2;
            }
        }
        if (dwLeft)
        {
            if (d > 0)
            {
                Plot(++a0, b0 += step);
                if (dwLeft > 1)
                    Plot(++a0, b0 += step);
                if (dwLeft > 2)
                    Plot(--a1, b1 -= step);
            }
            else if (d < c)
            {
                Plot(++a0, b0);
                if (dwLeft > 1)
                    Plot(++a0, b0 += step);
                if (dwLeft > 2)
                    Plot(--a1, b1);
            }
            else
            {
                Plot(++a0, b0 += step);
                if (dwLeft > 1)
                    Plot(++a0, b0);
                if (dwLeft > 2)
                {
                    // When d equals c the exact line passes midway between two rows; the pixel at
                    // the far end then keeps its row.
                    if (d > c)
                        Plot(--a1, b1 -= step);
                    else
                        Plot(--a1, b1);
                }
            }
        }
    }
    return Res_Ok;
}

// Half-space rasteriser in 8 x 8 blocks, 4 fraction bits, top-left rule.
// Fills triangles whose corners run counter-clockwise on screen (y down).
Result CGraphics_FrameBuffer::DrawPrimitive(CMath_Vector3 kA, CMath_Vector3 kB, CMath_Vector3 kC)
{
    // Corners become whole sixteenths of a pixel, so 10.5 is stored as 168. The edge tests are
    // then exact integer sums, and neighbouring triangles get the same result along a shared edge.
    const long long X1 = static_cast<long long>(std::floor(kA.x * 16.0f)),
                    Y1 = static_cast<long long>(std::floor(kA.y * 16.0f));
    const long long X2 = static_cast<long long>(std::floor(kB.x * 16.0f)),
                    Y2 = static_cast<long long>(std::floor(kB.y * 16.0f));
    const long long X3 = static_cast<long long>(std::floor(kC.x * 16.0f)),
                    Y3 = static_cast<long long>(std::floor(kC.y * 16.0f));
    const long long DX12 = X1 - X2, DX23 = X2 - X3, DX31 = X3 - X1;
    const long long DY12 = Y1 - Y2, DY23 = Y2 - Y3, DY31 = Y3 - Y1;
    // Moving one whole pixel means 16 units, so these are the amounts by which an edge value
    // changes per pixel.
    const long long FDX12 = DX12 << 4, FDX23 = DX23 << 4, FDX31 = DX31 << 4;
    const long long FDY12 = DY12 << 4, FDY23 = DY23 << 4, FDY31 = DY31 << 4;

    // Adding 15 before the shift rounds up to the next whole pixel: 168 gives 183 >> 4 = 11, the
    // first pixel at or right of 10.5. The maximum is rounded in the same way and serves as an
    // exclusive end.
    long long minx = (std::min({X1, X2, X3}) + 15) >> 4, maxx = (std::max({X1, X2, X3}) + 15) >> 4;
    long long miny = (std::min({Y1, Y2, Y3}) + 15) >> 4, maxy = (std::max({Y1, Y2, Y3}) + 15) >> 4;
    const long long q = 8;
    // Starts on a multiple of 8, so 11 goes back to 8. The mask only works while q is a power of
    // two.
    minx &= ~(q - 1);
    miny &= ~(q - 1);

    // For each edge, C + DX * y - DY * x is positive on the inner side, zero on the edge and
    // negative beyond it.
    long long C1 = DY12 * X1 - DX12 * Y1, C2 = DY23 * X2 - DX23 * Y2, C3 = DY31 * X3 - DX31 * Y3;
    // Pixels count as covered when the value is above 0. Adding 1 on top and left edges lets
    // pixels exactly on those edges pass, so an edge shared by two triangles is drawn by one of
    // them and not by both.
    if (DY12 < 0 || (DY12 == 0 && DX12 > 0))
        ++C1;
    if (DY23 < 0 || (DY23 == 0 && DX23 > 0))
        ++C2;
    if (DY31 < 0 || (DY31 == 0 && DX31 > 0))
        ++C3;

    // Held as signed 64-bit values so that the comparisons with negative positions in Put work.
    const long long W = GetWidth(), H = GetHeight();
    // Tests the image bounds itself, since the blocks reach past the triangle and possibly past
    // the image. The clip area is not applied, and the colour is a fixed red with zero alpha.
    auto Put = [&](long long x, long long y) {
        if (x >= 0 && y >= 0 && x < W && y < H)
            *kColor.GetData(static_cast<unsigned long>(x), static_cast<unsigned long>(y)) = 0x00FF0000;
    };
    for (long long y = miny; y < maxy; y += q)
    {
        for (long long x = minx; x < maxx; x += q)
        {
            // The far corner is the last pixel of the block, x + 7, not the start of the next
            // block.
            const long long x0 = x << 4, x1 = (x + q - 1) << 4, y0 = y << 4, y1 = (y + q - 1) << 4;
            // Gives one bit per corner on the inner side of the edge: 1 top left, 2 top right, 4
            // bottom left, 8 bottom right.
            auto Corners = [&](long long C, long long DX, long long DY) {
                return (C + DX * y0 - DY * x0 > 0) + ((C + DX * y0 - DY * x1 > 0) << 1) +
                       ((C + DX * y1 - DY * x0 > 0) << 2) + ((C + DX * y1 - DY * x1 > 0) << 3);
            };
            const int a = Corners(C1, DX12, DY12), b = Corners(C2, DX23, DY23), c = Corners(C3, DX31, DY31);
            // An edge value changes linearly, so when all four corners lie outside one edge the
            // whole block does.
            if (a == 0 || b == 0 || c == 0)
                continue;
            // For the same reason, a block with every corner inside all three edges is covered
            // completely and needs no test per pixel.
            if (a == 0xF && b == 0xF && c == 0xF)
            {
                for (long long iy = y; iy < y + q; ++iy)
                    for (long long ix = x; ix < x + q; ++ix)
                        Put(ix, iy);
                continue;
            }
            // The edge values at the top left pixel of a partly covered block; from here on
            // additions replace the multiplications.
            long long CY1 = C1 + DX12 * y0 - DY12 * x0, CY2 = C2 + DX23 * y0 - DY23 * x0,
                      CY3 = C3 + DX31 * y0 - DY31 * x0;
            for (long long iy = y; iy < y + q; ++iy)
            {
                // Each row works on copies, so that the row start can be moved down from an
                // unchanged value.
                long long CX1 = CY1, CX2 = CY2, CX3 = CY3;
                for (long long ix = x; ix < x + q; ++ix)
                {
                    if (CX1 > 0 && CX2 > 0 && CX3 > 0)
                        Put(ix, iy);
                    // One pixel to the right lowers the value by 16 * DY, and one row down, after
                    // the inner loop, raises it by 16 * DX.
                    CX1 -= FDY12;
                    CX2 -= FDY23;
                    CX3 -= FDY31;
                }
                CY1 += FDX12;
                CY2 += FDX23;
                CY3 += FDX31;
            }
        }
    }
    return Res_Ok;
}

// Paints horizontal stripes of 50 rows in turn of dwColor2 and dwColor1, then a border.
Result CGraphics_FrameBuffer::DrawChartBackground(const TRectangle<int>& kRect, int dwInsetX, int dwInsetY,
                                                  unsigned long dwColor1, unsigned long dwColor2,
                                                  unsigned long dwLineColor)
{
    const int x = kRect.x, y = kRect.y, w = kRect.width, h = kRect.height;
    // The stripes below are much larger than the area and count on the clip area to cut them.
    SetClipArea(kRect);
    // For an area at positions of 0 or more, each rectangle runs on past the bottom and the next
    // one, 50 rows lower, paints over its lower part. The order therefore matters. The last stripe
    // starts 650 rows below the inset top, so anything below that keeps dwColor1.
    for (int k = 0; k <= 600; k += 100)
    {
        DrawRectangle(TRectangle<int>(x + dwInsetX, y + k + dwInsetY, w - dwInsetX + x, h - dwInsetY + k + y + 50),
                      dwColor2);
        DrawRectangle(
            TRectangle<int>(x + dwInsetX, y + k + dwInsetY + 50, w - dwInsetX + x, h - dwInsetY + k + y + 100),
            dwColor1);
    }
    auto V = [](int px, int py) { return CMath_Vector3(static_cast<float>(px), static_cast<float>(py), 0.0f); };
    // Drawn while the clip area is still set: the right and bottom sides lie on its far edges,
    // which SetColor lets through.
    DrawLine(V(x, y), V(x, y + h), dwLineColor);
    DrawLine(V(x, y + h), V(x + w, y + h), dwLineColor);
    DrawLine(V(x + w, y + h), V(x + w, y), dwLineColor);
    DrawLine(V(x + w, y), V(x, y), dwLineColor);
    // Leaves the clip area at the whole image; an area the caller had set before is not brought
    // back.
    return RemoveClipArea();
}

// Draws one outlined bar per value, standing on the bottom of kRect. lpColors and lpValues must
// both hold dwCount entries. No clip area is set here, so the caller's applies.
Result CGraphics_FrameBuffer::DrawChartData(const TRectangle<int>& kRect, int dwGap, int dwBarWidth,
                                            const unsigned long* lpColors, unsigned long dwLineColor,
                                            const float* lpValues, unsigned long dwCount)
{
    auto V = [](int px, int py) { return CMath_Vector3(static_cast<float>(px), static_cast<float>(py), 0.0f); };
    for (unsigned long k = 0; k < dwCount; ++k)
    {
        // A gap comes before each bar: with a gap of 10 and bars 20 wide, bar 2 starts 10 + 2 * 30
        // = 70 pixels right of the area.
        const int left = kRect.x + dwGap + static_cast<int>(k) * (dwGap + dwBarWidth);
        const int right = left + dwBarWidth;
        // Values are fractions of the height: 0.25 in an area 200 high gives a bar of 50 rows that
        // starts at row 150. A value above 1 rises over the top of the area, and a negative one
        // gets no fill, only an outline below the base.
        const int v = static_cast<int>(std::floor(static_cast<float>(kRect.height) * lpValues[k]));
        const int top = kRect.y + kRect.height - v, bottom = kRect.y + kRect.height;
        DrawRectangle(TRectangle<int>(left, top, dwBarWidth, v), lpColors[k]);
        DrawLine(V(left, top), V(left, bottom), dwLineColor);
        DrawLine(V(left, bottom), V(right, bottom), dwLineColor);
        DrawLine(V(right, bottom), V(right, top), dwLineColor);
        DrawLine(V(right, top), V(left, top), dwLineColor);
    }
    return Res_Ok;
}

// ---------------------------------------------------------------------------
// Filters

Result CGraphics_FrameBuffer::Filter(unsigned long dwAlpha, unsigned long dwRed, unsigned long dwGreen,
                                     unsigned long dwBlue)
{
    const unsigned long W = GetWidth(), H = GetHeight();
    if (!W || !H)
        return Res_Error;
    // The place in this array is the channel index GetChannel uses, so alpha must stay first.
    const unsigned long dwNumbers[4] = {dwAlpha, dwRed, dwGreen, dwBlue};
    CGraphics_FilterMatrix kMatrix[4];
    for (int c = 0; c < 4; ++c)
        kMatrix[c].CreateFilter(dwNumbers[c]);

    // The result needs its own buffer, because windows and displaced lookups read source pixels
    // that an in-place pass would already have changed.
    CGraphics_FrameBuffer kTarget;
    if (!kTarget.Create(W, H))
        return Res_Error;
    const unsigned long* lpSource = kColor.GetData(0, 0);
    unsigned long* lpTarget = kTarget.kColor.GetData(0, 0);

    // Each convolved channel as its own byte plane with two wrapped columns
    // on either side, so the 5 x 5 window needs no index arithmetic.
    const size_t dwPadded = static_cast<size_t>(W) + 4;
    std::vector<unsigned char> kPlanes[4];
    // One weight that is not 0: r is the offset along x and c the offset along y, both 0..4 with 2
    // as the centre.
    struct STap
    {
        int r, c;
        float w;
    };
    std::vector<STap> kTaps[4];
    long lWrap[5];
    for (int c = 0; c < 4; ++c)
    {
        if (dwNumbers[c] >= 25)
            continue;
        // Dropping zero weights shortens the inner loop: kernel 0 keeps 5 taps of 25.
        for (int i = 0; i < 25; ++i)
            if (kMatrix[c].fWeights[i] != 0.0f)
                kTaps[c].push_back({i / 5, i % 5, kMatrix[c].fWeights[i]});
        kPlanes[c].resize(dwPadded * H);
        const int iShift = 24 - 8 * c;
        for (unsigned long y = 0; y < H; ++y)
        {
            const unsigned long* lpRow = lpSource + static_cast<size_t>(y) * W;
            unsigned char* lpPlane = &kPlanes[c][dwPadded * y];
            // Pixel x sits at index x + 2, which leaves room for the two columns before it.
            for (unsigned long x = 0; x < W; ++x)
                lpPlane[x + 2] = static_cast<unsigned char>(lpRow[x] >> iShift);
            // Copies the opposite edge into the margins: indices 0 and 1 take pixels W - 2 and W -
            // 1, indices W + 2 and W + 3 take pixels 0 and 1. Wrap also covers images one pixel
            // wide, where all four margins repeat the same pixel.
            for (long k = 0; k < 2; ++k)
            {
                lpPlane[k] = static_cast<unsigned char>(lpRow[Wrap(k - 2, W)] >> iShift);
                lpPlane[W + 2 + k] = static_cast<unsigned char>(lpRow[Wrap(static_cast<long long>(W) + k, W)] >> iShift);
            }
        }
    }

    // The distance from the centre at which effect 33 reaches black.
    const float fHalfMin = 0.5f * static_cast<float>(Min(W, H));
    std::vector<float> kSums[4];
    for (int c = 0; c < 4; ++c)
        if (dwNumbers[c] < 25)
            kSums[c].resize(W);
    for (unsigned long y = 0; y < H; ++y)
    {
        // Convolution sums of the row (weight row r runs along the columns).
        for (int c = 0; c < 4; ++c)
        {
            if (dwNumbers[c] >= 25)
                continue;
            // The rows two above to two below, tiled as well: row 0 of 480 uses 478, 479, 0, 1 and
            // 2.
            for (int k = 0; k < 5; ++k)
                lWrap[k] = Wrap(static_cast<long long>(y) + k - 2, H);
            float* lpSum = kSums[c].data();
            std::fill(lpSum, lpSum + W, 0.0f);
            for (const STap& t : kTaps[c])
            {
                // Starting t.r bytes into the padded row makes lpRow[x] the pixel at x + t.r - 2,
                // so the loop below needs no edge test.
                const unsigned char* lpRow = &kPlanes[c][dwPadded * lWrap[t.c] + t.r];
                const float w = t.w;
                for (unsigned long x = 0; x < W; ++x)
                    lpSum[x] += w * static_cast<float>(lpRow[x]);
            }
        }
        const unsigned long* lpRow = lpSource + static_cast<size_t>(y) * W;
        unsigned long* lpOut = lpTarget + static_cast<size_t>(y) * W;
        for (unsigned long x = 0; x < W; ++x)
        {
            const unsigned long dwPixel = lpRow[x];
            float fS[4];
            unsigned long dwOut[4];
            // The values of all four channels are collected first, because some of the formulas in
            // the next loop mix red, green and blue.
            for (int c = 0; c < 4; ++c)
            {
                const unsigned long n = dwNumbers[c];
                if (n < 25)
                {
                    // Kept without scale and bias; this is the value a formula on another channel
                    // reads.
                    fS[c] = kSums[c][x];
                    dwOut[c] = ToChannel(kMatrix[c].fScale * fS[c] + kMatrix[c].fBias);
                }
                else
                {
                    // Number 25 blanks the channel, both in the output and for formulas that read
                    // it.
                    fS[c] = n == 25 ? 0.0f : static_cast<float>(GetChannel(dwPixel, c));
                    dwOut[c] = 0;
                }
            }
            for (int c = 0; c < 4; ++c)
            {
                const unsigned long n = dwNumbers[c];
                // Kernels and the blanked channel already have their output from the loop above.
                if (n <= 25)
                    continue;
                const float S = fS[c], Sa = fS[0], Sr = fS[1], Sg = fS[2], Sb = fS[3];
                float f = S;
                switch (n)
                {
                case 26: f = (Sg + Sr + Sb) * 0.3333333f; break;
                // The weights add up to 1, so a grey pixel keeps its brightness.
                case 27: f = Sg * 0.67f + Sr * 0.27f + Sb * 0.06f; break;
                case 28: f = 255.0f - S; break;
                // 128 itself counts as dark and becomes 0.
                case 29: f = S > 128.0f ? S : 0.0f; break;
                // This and the next two cut the channel down to multiples of 16, 48 and 96: 150
                // becomes 144, 144 and 96.
                case 30: f = std::floor(S * 0.0625f) * 16.0f; break;
                case 31: f = std::floor(S * 0.020833334f) * 48.0f; break;
                case 32: f = std::floor(S * 0.010416667f) * 96.0f; break;
                case 33:
                {
                    const float fx = static_cast<float>(x) - static_cast<float>(W) * 0.5f;
                    const float fy = static_cast<float>(y) - static_cast<float>(H) * 0.5f;
                    // Fades linearly towards the edge. In a 640 x 480 image fHalfMin is 240, so a
                    // pixel 120 away from the centre keeps half its value. The factor turns
                    // negative in the corners, and ToChannel brings that to 0.
                    f = (1.0f - std::sqrt(fx * fx + fy * fy) / fHalfMin) * S;
                    break;
                }
                // Halves the even rows, which gives a scan-line look.
                case 34: f = (y & 1) ? S : S * 0.5f; break;
                case 35:
                {
                    // Scales the column to a table index of 0..999; the 64-bit product avoids an
                    // overflow at large x.
                    const unsigned long dwIndex =
                        static_cast<unsigned long>((static_cast<unsigned long long>(x) * 1000 / W) % 1000);
                    const long long o = static_cast<long long>(std::floor(25.0f * Math_GetSin(dwIndex)));
                    // The same offset moves the lookup along x and y, and Wrap brings it back in
                    // when it leaves the image. It reads the source, not the rows already
                    // filtered.
                    const unsigned long dwOther =
                        lpSource[Wrap(x + o, W) + static_cast<size_t>(Wrap(y + o, H)) * W];
                    f = static_cast<float>(GetChannel(dwOther, c));
                    break;
                }
                case 36:
                    // Channel 0 is left out so that alpha keeps its value instead of the alpha of
                    // the converted colour.
                    if (c)
                        f = static_cast<float>(GetChannel(HLSToRGB(Sr, Sg, Sb), c));
                    break;
                case 37:
                    if (c)
                        f = HueToRGB(S, 255.0f, Sg * 0.67f + Sr * 0.27f + Sb * 0.06f);
                    break;
                // Numbers above 37 leave the channel as it was.
                default: break;
                }
                (void)Sa;
                dwOut[c] = ToChannel(f);
            }
            lpOut[x] = dwOut[0] << 24 | dwOut[1] << 16 | dwOut[2] << 8 | dwOut[3];
        }
    }
    // Only the colour plane goes back; depth, stencil and the clip area of this buffer stay as
    // they were.
    kColor.Copy(kTarget.kColor, 0, 0, W, H, 0, 0);
    return Res_Ok;
}

// ---------------------------------------------------------------------------
// Files

Result CGraphics_FrameBuffer::LoadFile(const wchar_t* lpFileName, unsigned long dwFormat)
{
    if (!lpFileName)
        return Res_Error;
    CFile_Parser kParser;
    if (!kParser.Load(lpFileName, 1))
        return Res_Error;
    return LoadFromParser(kParser, dwFormat);
}

// The format is what the caller names, not what the data looks like. Reading starts at the
// parser's current position.
Result CGraphics_FrameBuffer::LoadFromParser(CFile_Parser& kParser, unsigned long dwFormat)
{
    if (dwFormat == FrameBuffer_FormatTGA)
        return LoadTGA(kParser);
    if (dwFormat == FrameBuffer_FormatPSD)
        return LoadPSD(kParser);
    if (Log)
        Log->Write(Log_Error, L"Cannot read \"%s\": the frame buffer reads TGA and Photoshop headers only (format %u)",
                   kParser.GetFilename(), dwFormat);
    return Res_Error;
}

// The header's sizes are checked against the file before the planes are made
// (Graphics_DecodeTga); a file short by a little keeps its missing pixels 0.
Result CGraphics_FrameBuffer::LoadTGA(CFile_Parser& kParser)
{
    // Limiting the offset to the size keeps the subtraction below from wrapping to a huge length.
    const unsigned long dwOffset = kParser.GetOffset() < kParser.GetSize() ? kParser.GetOffset() : kParser.GetSize();
    unsigned long dwWidth = 0, dwHeight = 0;
    std::vector<unsigned long> kPixels;
    // Decodes into a separate vector, so a file that cannot be decoded leaves the present image
    // untouched.
    if (Graphics_DecodeTga(kParser.GetData() + dwOffset, kParser.GetSize() - dwOffset, TgaDecode_Lenient,
                           kParser.GetFilename(), &dwWidth, &dwHeight, kPixels) != Res_Ok)
        return Res_Error;
    // From here on the old image is gone, and a failure leaves the buffer empty.
    if (!Create(dwWidth, dwHeight))
        return Res_Error;
    RemoveClipArea();
    for (unsigned long y = 0; y < dwHeight; ++y)
        memcpy(kColor.GetData(0, y), kPixels.data() + static_cast<size_t>(y) * dwWidth, dwWidth * 4);
    // Marks the data as used up for whoever goes on reading with the same parser.
    kParser.SetOffset(kParser.GetSize());
    return Res_Ok;
}

// Checks and reports the header fields and steps over the two blocks that follow. The planes keep
// what they held, so Res_Ok here does not mean a new image. The reads have to follow the field
// order of the file, as each one moves the parser on.
Result CGraphics_FrameBuffer::LoadPSD(CFile_Parser& kParser)
{
    if (ReadBigEndian(kParser, 4) != 0x38425053) // "8BPS"
    {
        if (Log)
            Log->Write(Log_Error, L"\"%s\" is not a Photoshop file: no 8BPS signature", kParser.GetFilename());
        return Res_Error;
    }
    const unsigned long dwVersion = ReadBigEndian(kParser, 2);
    // These six bytes have to be consumed, or every later field would be read from the wrong
    // place.
    unsigned char cReserved[6];
    kParser.Read(cReserved, 6);
    const unsigned long dwChannels = ReadBigEndian(kParser, 2);
    const unsigned long dwHeight = ReadBigEndian(kParser, 4);
    const unsigned long dwWidth = ReadBigEndian(kParser, 4);
    const unsigned long dwBits = ReadBigEndian(kParser, 2);
    const unsigned long dwMode = ReadBigEndian(kParser, 2);
    FileReport(Log_Normal, L"_version: %d", dwVersion);
    FileReport(Log_Normal, L"_channels: %d", dwChannels);
    FileReport(Log_Normal, L"_dimension: %d x %d", dwWidth, dwHeight);
    FileReport(Log_Normal, L"_bpc: %d", dwBits);
    FileReport(Log_Normal, L"_mode: %d", dwMode);
    if (dwMode != 3)
    {
        if (Log)
            Log->Write(Log_Error, L"\"%s\": Photoshop colour mode %u is not RGB", kParser.GetFilename(), dwMode);
        return Res_Error;
    }
    // Each of these blocks starts with its own length, which must be read before the block can be
    // skipped.
    const unsigned long dwColorData = ReadBigEndian(kParser, 4);
    kParser.SetOffset(kParser.GetOffset() + dwColorData);
    const unsigned long dwBlockSize = ReadBigEndian(kParser, 4);
    FileReport(Log_Normal, L"_blocksize: %d", dwBlockSize);
    kParser.SetOffset(kParser.GetOffset() + dwBlockSize);
    return Res_Ok;
}

// An empty image is an error, while a format other than TGA or DDS writes nothing and gives
// Res_Ok.
Result CGraphics_FrameBuffer::SaveToFile(const wchar_t* lpFileName, unsigned long dwFormat)
{
    if (!GetWidth() || !GetHeight())
        return Res_Error;
    if (dwFormat == FrameBuffer_FormatTGA)
        return SaveTGA(lpFileName);
    if (dwFormat == FrameBuffer_FormatDDS)
        return SaveDDS(lpFileName);
    return Res_Ok;
}

namespace
{
// Writes a header and the pixel rows; Res_Error (with a log line) when the
// file cannot be created or a write fails.
Result WriteImageFile(const wchar_t* lpFileName, const unsigned char* lpHeader, unsigned long dwHeaderBytes,
                      const unsigned long* lpPixels, unsigned long dwWidth, unsigned long dwHeight, bool bOpaque)
{
    CFile_Saver kSaver;
    Result r = lpFileName ? kSaver.SaveReplacing(lpFileName, 0) : Res_Error;
    if (r)
    {
        r = kSaver.WriteBinary(lpHeader, dwHeaderBytes);
        // Needed only when alpha is changed: the source pixels are const and must keep their own
        // alpha.
        std::vector<unsigned long> kRow(bOpaque ? dwWidth : 0);
        // r in the condition ends the loop at the first failed write.
        for (unsigned long y = 0; r && y < dwHeight; ++y)
        {
            const unsigned long* lpRow = lpPixels + static_cast<size_t>(y) * dwWidth;
            if (bOpaque)
            {
                for (unsigned long x = 0; x < dwWidth; ++x)
                    kRow[x] = lpRow[x] | 0xFF000000;
                lpRow = kRow.data();
            }
            r = kSaver.WriteBinary(lpRow, dwWidth * 4);
        }
        // Close runs after a failed write too, and its own failure makes the whole save fail.
        if (!kSaver.Close())
            r = Res_Error;
    }
    if (!r && Log)
        Log->Write(Log_Normal, L"Cannot write the image file \"%s\"", lpFileName ? lpFileName : L"");
    return r ? Res_Ok : Res_Error;
}
} // namespace

// Alpha is written as stored, unlike in SaveDDS.
Result CGraphics_FrameBuffer::SaveTGA(const wchar_t* lpFileName)
{
    unsigned char cHeader[18];
    MakeTGAHeader(cHeader, GetWidth(), GetHeight());
    return WriteImageFile(lpFileName, cHeader, 18, kColor.GetData(0, 0), GetWidth(), GetHeight(), false);
}

// Pixels go out as stored (blue, green, red, alpha bytes), which is what the
// header's masks declare, with alpha forced to 255.
Result CGraphics_FrameBuffer::SaveDDS(const wchar_t* lpFileName)
{
    unsigned char cHeader[128];
    // Fields that are not set, such as pitch and mipmap count, have to be 0.
    memset(cHeader, 0, sizeof(cHeader));
    memcpy(cHeader, "DDS ", 4);
    unsigned char* h = cHeader + 4;
    // The size of the header without the four signature bytes: 4 + 124 makes the 128 bytes
    // written.
    PutDword(h + 0, 124);
    // Declares which fields are valid: caps (1), height (2), width (4) and pixel format (0x1000).
    PutDword(h + 4, 0x1007);
    PutDword(h + 8, GetHeight());
    PutDword(h + 12, GetWidth());
    unsigned char* pf = h + 72;
    PutDword(pf + 0, 32);
    // 0x40 for uncompressed RGB plus 0x1 for valid alpha; without the second flag the alpha mask
    // below would not count.
    PutDword(pf + 4, 0x41);
    PutDword(pf + 12, 32);
    PutDword(pf + 16, 0x00FF0000);
    PutDword(pf + 20, 0x0000FF00);
    PutDword(pf + 24, 0x000000FF);
    PutDword(pf + 28, 0xFF000000);
    PutDword(h + 104, 0x1000);
    return WriteImageFile(lpFileName, cHeader, 128, kColor.GetData(0, 0), GetWidth(), GetHeight(), true);
}

namespace
{
// Win32 file writes of any size (WriteFile takes 32-bit counts).
bool WriteAll(HANDLE h, const void* lpData, unsigned long long qwBytes)
{
    const unsigned char* p = static_cast<const unsigned char*>(lpData);
    while (qwBytes)
    {
        // Pieces of at most 1 GiB fit the 32-bit count: 2.5 GiB goes out as 1, 1 and 0.5. A short
        // write counts as a failure.
        DWORD dwChunk = static_cast<DWORD>(qwBytes > (1u << 30) ? (1u << 30) : qwBytes), dwDone = 0;
        if (!WriteFile(h, p, dwChunk, &dwDone, nullptr) || dwDone != dwChunk)
            return false;
        p += dwChunk;
        qwBytes -= dwChunk;
    }
    return true;
}
} // namespace

// The file may pass 2 GB and 4 GB: positions are 64-bit throughout. A TGA
// holds at most 65535 x 65535 pixels; larger sizes are refused.
Result CGraphics_FrameBuffer::CreateLargeImageFile(const wchar_t* lpFileName, unsigned long dwFormat,
                                                   unsigned long dwWidth, unsigned long dwHeight)
{
    // Other formats create no file and still give Res_Ok.
    if (dwFormat != FrameBuffer_FormatTGA)
        return Res_Ok;
    if (!lpFileName || dwWidth > 0xFFFF || dwHeight > 0xFFFF)
    {
        if (Log)
            Log->Write(Log_Normal, L"Large image file: %u x %u pixels do not fit a TGA file", dwWidth, dwHeight);
        return Res_Error;
    }
    // An existing file of that name is emptied, and nobody else can open the file while it is
    // being filled.
    HANDLE h = CreateFileW(lpFileName, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
    {
        if (Log)
            Log->Write(Log_Normal, L"Large image file: cannot create \"%s\"", lpFileName);
        return Res_Error;
    }
    unsigned char cHeader[18];
    MakeTGAHeader(cHeader, dwWidth, dwHeight);
    bool bOk = WriteAll(h, cHeader, 18);
    const unsigned long long qwRow = static_cast<unsigned long long>(dwWidth) * 4;
    // One row of zeros is written again for each line, so memory stays at no more than 262140
    // bytes however large the file is. Giving the file its full size now lets CopyToLargeImageFile
    // seek to any pixel later.
    std::vector<unsigned char> kZeros(static_cast<size_t>(qwRow), 0);
    for (unsigned long y = 0; bOk && y < dwHeight; ++y)
        bOk = WriteAll(h, kZeros.data(), qwRow);
    // CloseHandle stands first so that it also runs after a failed write. The incomplete file
    // stays on disk in that case.
    bOk = CloseHandle(h) && bOk;
    if (!bOk && Log)
        Log->Write(Log_Normal, L"Large image file: cannot write \"%s\"", lpFileName);
    return bOk ? Res_Ok : Res_Error;
}

// Writes this buffer's colours into an existing file with its top left pixel at x, y. Parts beyond
// the right or bottom edge are left out, and the rest of the file keeps its contents.
Result CGraphics_FrameBuffer::CopyToLargeImageFile(const wchar_t* lpFileName, unsigned long dwFormat, unsigned long x,
                                                   unsigned long y)
{
    if (dwFormat != FrameBuffer_FormatTGA)
        return Res_Ok;
    if (!lpFileName)
        return Res_Error;
    // The header is checked through a read-only handle, so a refused file is not altered.
    HANDLE h = CreateFileW(lpFileName, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return Res_Error;
    unsigned char cHeader[18];
    DWORD dwRead = 0;
    LARGE_INTEGER kSize{};
    const BOOL bRead = ReadFile(h, cHeader, 18, &dwRead, nullptr) && GetFileSizeEx(h, &kSize);
    // Closed before the result is looked at, so no path below leaks the handle, and before the
    // file is opened again for writing.
    CloseHandle(h);
    if (!bRead || dwRead != 18)
        return Res_Error;
    const unsigned long dwFileWidth = cHeader[12] | cHeader[13] << 8;
    const unsigned long dwFileHeight = cHeader[14] | cHeader[15] << 8;
    // The rows are written in place as CreateLargeImageFile lays them out:
    // any other kind of file would be damaged, so it is left alone.
    if (!IsLargeImageHeader(cHeader, static_cast<unsigned long long>(kSize.QuadPart)))
    {
        if (Log)
            Log->Write(Log_Error,
                       L"Large image file: \"%s\" is not an uncompressed 32-bit TGA stored from the top (%u x %u, "
                       L"type %u, %u bits, %llu bytes): nothing written",
                       lpFileName, dwFileWidth, dwFileHeight, cHeader[2], cHeader[16],
                       static_cast<unsigned long long>(kSize.QuadPart));
        return Res_Error;
    }
    if (x >= dwFileWidth || y >= dwFileHeight)
    {
        if (Log)
            Log->Write(Log_Error, L"Large image file: the tile at %u, %u lies outside \"%s\" (%u x %u): nothing written",
                       x, y, lpFileName, dwFileWidth, dwFileHeight);
        return Res_Error;
    }
    // OPEN_EXISTING keeps the contents, so tiles written earlier survive.
    h = CreateFileW(lpFileName, GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return Res_Error;
    bool bOk = true;
    // One write per row run that lies inside the file.
    for (unsigned long i = 0; bOk && i < GetHeight(); ++i)
    {
        const unsigned long long qwRow = static_cast<unsigned long long>(y) + i;
        if (qwRow >= dwFileHeight || x >= dwFileWidth)
            break;
        // A tile 256 wide placed at x = 900 of a file 1000 wide writes 100 pixels per row. The
        // subtraction cannot wrap, because x was checked against the width above.
        const unsigned long dwCount = Min(GetWidth(), dwFileWidth - x);
        LARGE_INTEGER kPos;
        // 18 header bytes, then 4 per pixel: row 2, x = 900 in a file 1000 wide lies at 18 + 4 *
        // 2900 = 11618. qwRow makes the sum 64-bit, as needed past 4 GB.
        kPos.QuadPart = static_cast<LONGLONG>(18 + 4 * (qwRow * dwFileWidth + x));
        bOk = SetFilePointerEx(h, kPos, nullptr, FILE_BEGIN) && WriteAll(h, kColor.GetData(0, i), 4ull * dwCount);
    }
    bOk = CloseHandle(h) && bOk;
    return bOk ? Res_Ok : Res_Error;
}

// Writes size and clip area as HTML to lpSaver, or to the log when none is given. The surrounding
// table is written only when bTable is exactly 1.
Result CGraphics_FrameBuffer::WriteInfo(const wchar_t* lpTitle, CFile_Saver* lpSaver, int bTable)
{
    CFile_Saver* s = lpSaver ? lpSaver : Log;
    if (bTable == 1)
        WriteHtmlTableStart(s, lpTitle, 0xEEEEEE, 95, 3, 1, 3);
    if (s)
    {
        s->Write(6, L"Buffer Data");
        s->Write(1, L"Dimensions: <font color=\"#%06x\"><strong>%dx%d</strong></font>", 0xFF6000, GetWidth(),
                 GetHeight());
        // Shows the corner, then the far corner as position plus size, and the size itself in
        // brackets.
        s->Write(1, L"Clip Rect: <font color=\"#%06x\"><strong>%d, %d - %d, %d (%d %d)</strong></font>", 0xFF6000,
                 kClipArea.x, kClipArea.y, kClipArea.x + kClipArea.width, kClipArea.y + kClipArea.height,
                 kClipArea.width, kClipArea.height);
    }
    if (bTable == 1)
        WriteHtmlTableEnd(s, 1);
    return Res_Ok;
}
