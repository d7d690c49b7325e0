/*
 * Checks an image buffer with colour, depth and stencil planes: clipping, TGA, DDS and Photoshop
 * files, filter kernels, and the drawing of lines, triangles and charts. Colours are 32-bit values
 * with alpha in the top byte, then red, green and blue. Image bytes are built by hand and reach
 * the loader through a parser in memory or a temporary file, and written files are compared as raw
 * bytes so that a reader and a writer cannot hide each other's mistakes. One test hands the
 * written files to D3DX as an independent reader and needs a device from its fixture.
 */
#include <windows.h>
#include <d3dx9.h>

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <utility>
#include <vector>

#include "core_file_parser.h"
#include "core_graphics_framebuffer.h"
#include "core_test_blocktext.h"
#include "core_test_graphics.h"
#include "core_test_files.h"

namespace
{
// Gives an empty vector for a file that cannot be opened as well as for an empty one, so tests
// compare with expected bytes or a size to tell them apart.
std::vector<unsigned char> ReadBytes(const std::wstring& kPath)
{
    std::vector<unsigned char> kBytes;
    HANDLE h = CreateFileW(kPath.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return kBytes;
    kBytes.resize(GetFileSize(h, nullptr));
    DWORD dwRead = 0;
    if (!kBytes.empty())
        ReadFile(h, kBytes.data(), static_cast<DWORD>(kBytes.size()), &dwRead, nullptr);
    CloseHandle(h);
    return kBytes;
}

// Reads four bytes, lowest first; i + 3 must lie inside the vector. The top byte is widened to
// unsigned before the shift, as a value of 0x80 or more would otherwise reach the sign bit of an
// int.
unsigned long Dword(const std::vector<unsigned char>& b, size_t i)
{
    return b[i] | b[i + 1] << 8 | b[i + 2] << 16 | static_cast<unsigned long>(b[i + 3]) << 24;
}

// A small image with distinct channels in every pixel.
void FillPattern(CGraphics_FrameBuffer& kBuffer, unsigned long w, unsigned long h)
{
    // A failed ASSERT leaves only this helper and not the test that called it.
    ASSERT_TRUE(kBuffer.Create(w, h));
    // Pixel (2, 1) gets alpha 0x12, red 0x47, green 0x86 and blue 0x1B, that is 0x1247861B. Each
    // channel grows by its own step in x or y, so swapped channels, rows or columns show up. The
    // images must stay small enough for each channel to fit in its byte.
    for (unsigned long y = 0; y < h; ++y)
        for (unsigned long x = 0; x < w; ++x)
            kBuffer.SetColor(x, y, (0x10 + x) << 24 | (0x40 + y * 7) << 16 | (0x80 + x * 3) << 8 | (x * 11 + y * 5));
}

// Loads through a parser in memory and compares the exact result code. The buffer is not cleared
// first, so a test can also see what a failed load leaves behind.
void LoadBytes(CGraphics_FrameBuffer& kBuffer, const std::vector<unsigned char>& kBytes, unsigned long dwFormat,
               Result dwExpected = Res_Ok)
{
    CFile_Parser kParser;
    // For empty input the parser is left without any memory, which is the case of a file with no
    // content.
    if (!kBytes.empty())
        kParser.AddMemory(kBytes.data(), static_cast<unsigned long>(kBytes.size()));
    EXPECT_EQ(kBuffer.LoadFromParser(kParser, dwFormat), dwExpected);
}

// The 18 header bytes of an uncompressed true-colour TGA (type 2). Width and height are stored low
// byte first, so a width of 300 becomes 44, 1. In desc, 0x20 means rows from the top and the low
// four bits give the alpha depth, so 0x28 is top-down with 8 alpha bits.
std::vector<unsigned char> TgaHeader(unsigned short w, unsigned short h, unsigned char bits, unsigned char desc,
                                     unsigned char idLength = 0)
{
    return {idLength, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, static_cast<unsigned char>(w), static_cast<unsigned char>(w >> 8),
            static_cast<unsigned char>(h), static_cast<unsigned char>(h >> 8), bits, desc};
}
} // namespace

TEST(FrameBuffer, ConstructionCreateAndPlanes)
{
    CGraphics_FrameBuffer kBuffer;
    EXPECT_EQ(kBuffer.GetWidth(), 0u);
    EXPECT_EQ(kBuffer.GetColorAddress(), nullptr);
    EXPECT_EQ(kBuffer.GetDepthAddress(), nullptr);
    ASSERT_TRUE(kBuffer.Create(4, 3));
    EXPECT_EQ(kBuffer.GetClipArea().width, 4);
    EXPECT_EQ(kBuffer.GetClipArea().height, 3);
    EXPECT_NE(kBuffer.GetStencilAddress(), nullptr);
    kBuffer.Clear(FrameBuffer_ClearColor | FrameBuffer_ClearStencil, 0x11223344, 9.0f, 7);
    // Clears depth alone. The zero colour and zero stencil passed here must be ignored, which the
    // next two checks show by still finding 0x11223344 and 7.
    kBuffer.Clear(FrameBuffer_ClearDepth, 0, 0.5f, 0);
    EXPECT_EQ(kBuffer.GetColor(3, 2), 0x11223344u);
    EXPECT_EQ(kBuffer.GetStencil(0, 0), 7u);
    EXPECT_EQ(kBuffer.GetZ(1, 1), 0.5f);
    // The plane is 4 wide and 3 high, so column 4 and row 3 are the first ones outside. Reads
    // there give 0 and writes report failure.
    EXPECT_EQ(kBuffer.GetColor(4, 0), 0u);
    EXPECT_FALSE(kBuffer.SetZ(0, 3, 1.0f));
    EXPECT_FALSE(kBuffer.SetStencil(4, 0, 1));
    EXPECT_EQ(kBuffer.GetZ(9, 9), 0.0f);
    kBuffer.Destroy();
    EXPECT_EQ(kBuffer.GetHeight(), 0u);
    // After Destroy there are no pixels, and Filter has to refuse instead of touching freed
    // planes.
    EXPECT_FALSE(kBuffer.Filter(0));
}

TEST(FrameBuffer, SetColorClipArea)
{
    CGraphics_FrameBuffer kBuffer;
    ASSERT_TRUE(kBuffer.Create(20, 20));
    kBuffer.Clear(FrameBuffer_ClearColor, 0, 0, 0);
    // The far edges of the clip area count as inside: with an origin of 0 and a width of 10,
    // column 10 is still written and column 11 is not.
    kBuffer.SetClipArea(TRectangle<int>(0, 0, 10, 10));
    struct
    {
        unsigned long x, y;
        Result dwResult;
        bool bWritten;
    } kCases[] = {
        {10, 10, Res_Ok, true}, {11, 5, Res_Ok, false}, {5, 11, Res_Ok, false}, {0xFFFFFFFF, 0, Res_Ok, false}, {0, 0, Res_Ok, true}};
    // A clipped write is skipped but still returns Res_Ok. The coordinate 0xFFFFFFFF stands for -1
    // turned unsigned and must be clipped in the same way.
    for (const auto& c : kCases)
    {
        EXPECT_EQ(kBuffer.SetColor(c.x, c.y, 0xABCDEF), c.dwResult) << c.x << "," << c.y;
        EXPECT_EQ(kBuffer.GetColor(c.x, c.y) == 0xABCDEF, c.bWritten) << c.x << "," << c.y;
    }
    // Inside the clip area but off the plane.
    kBuffer.SetClipArea(TRectangle<int>(0, 0, 100, 100));
    // Unlike a clipped pixel, one that passes the clip area but misses the plane is an error.
    EXPECT_FALSE(kBuffer.SetColor(20, 3, 1));
    // Without a clip area the whole plane counts again, so the width is back to 20.
    kBuffer.RemoveClipArea();
    EXPECT_EQ(kBuffer.GetClipArea().width, 20);
}

TEST(FrameBuffer, TgaWriteIsExactAndReadsBack)
{
    CTestFiles kFiles;
    CGraphics_FrameBuffer kBuffer;
    ASSERT_TRUE(kBuffer.Create(2, 1));
    kBuffer.SetColor(0, 0, 0x80112233);
    kBuffer.SetColor(1, 0, 0x01FFEE00);
    std::wstring kPath = kFiles.Path(L"two.tga");
    ASSERT_TRUE(kBuffer.SaveToFile(kPath.c_str(), FrameBuffer_FormatTGA));
    std::vector<unsigned char> kBytes = ReadBytes(kPath);
    // Pixels follow the header as blue, green, red, alpha: 0x80112233 is stored as 33 22 11 80.
    std::vector<unsigned char> kExpected = TgaHeader(2, 1, 32, 0x28);
    for (unsigned char c : {0x33, 0x22, 0x11, 0x80, 0x00, 0xEE, 0xFF, 0x01})
        kExpected.push_back(c);
    EXPECT_EQ(kBytes, kExpected);

    CGraphics_FrameBuffer kPattern, kLoaded;
    // The sides differ and are both odd, so exchanging width and height or assuming padded rows
    // would not go unnoticed.
    FillPattern(kPattern, 7, 5);
    std::wstring kPatternPath = kFiles.Path(L"pattern.tga");
    ASSERT_TRUE(kPattern.SaveToFile(kPatternPath.c_str(), FrameBuffer_FormatTGA));
    ASSERT_TRUE(kLoaded.LoadFile(kPatternPath.c_str(), FrameBuffer_FormatTGA));
    ASSERT_EQ(kLoaded.GetWidth(), 7u);
    ASSERT_EQ(kLoaded.GetHeight(), 5u);
    for (unsigned long y = 0; y < 5; ++y)
        for (unsigned long x = 0; x < 7; ++x)
            EXPECT_EQ(kLoaded.GetColor(x, y), kPattern.GetColor(x, y));

    EXPECT_FALSE(kLoaded.LoadFile(kFiles.Path(L"missing.tga").c_str(), FrameBuffer_FormatTGA));
    EXPECT_FALSE(kLoaded.LoadFile(nullptr, FrameBuffer_FormatTGA));
    // Unknown formats do nothing.
    EXPECT_TRUE(kLoaded.SaveToFile(kFiles.Path(L"x.bin").c_str(), 7));
}

TEST(FrameBuffer, FailedWritesAreReported)
{
    CGraphics_FrameBuffer kBuffer, kEmpty;
    ASSERT_TRUE(kBuffer.Create(2, 2));
    // A folder that does not exist makes opening the file fail, for whole images and for large
    // image files alike.
    const wchar_t* lpBad = L"Z:\\no\\such\\folder\\out.tga";
    EXPECT_FALSE(kBuffer.SaveToFile(lpBad, FrameBuffer_FormatTGA));
    EXPECT_FALSE(kBuffer.SaveToFile(lpBad, FrameBuffer_FormatDDS));
    EXPECT_FALSE(kBuffer.SaveToFile(nullptr, FrameBuffer_FormatTGA));
    // A buffer without pixels has no image to write, so saving it is refused.
    EXPECT_FALSE(kEmpty.SaveToFile(L"empty.tga", FrameBuffer_FormatTGA));
    EXPECT_FALSE(kBuffer.CreateLargeImageFile(lpBad, FrameBuffer_FormatTGA, 4, 4));
    EXPECT_FALSE(kBuffer.CopyToLargeImageFile(lpBad, FrameBuffer_FormatTGA, 0, 0));
}

TEST(FrameBuffer, TgaVariantsAndBadHeaders)
{
    CGraphics_FrameBuffer kBuffer;
    // 24-bit, bottom-up, with an identification field of 2 bytes.
    std::vector<unsigned char> kTga = TgaHeader(2, 2, 24, 0, 2);
    // The two 0xEE bytes are the identification field and must be skipped. Rows start at the
    // bottom, so the first pixel 1, 2, 3 lands at (0, 1) as 0xFF030201: blue comes first, and
    // alpha is filled with 0xFF because 24-bit files have none. The third pixel 7, 8, 9 starts the
    // upper row.
    for (unsigned char c : {0xEE, 0xEE, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12})
        kTga.push_back(c);
    LoadBytes(kBuffer, kTga, FrameBuffer_FormatTGA);
    ASSERT_EQ(kBuffer.GetWidth(), 2u);
    EXPECT_EQ(kBuffer.GetColor(0, 1), 0xFF030201u);
    EXPECT_EQ(kBuffer.GetColor(1, 1), 0xFF060504u);
    EXPECT_EQ(kBuffer.GetColor(0, 0), 0xFF090807u);

    // Truncated pixel data: what is there is read, the rest stays black.
    std::vector<unsigned char> kShort = TgaHeader(3, 2, 32, 0x20);
    // The image needs 3 * 2 * 4 = 24 bytes and gets 8, which is two pixels. The second row is
    // missing entirely, so (0, 1) reads as 0.
    for (unsigned char c : {1, 2, 3, 4, 5, 6, 7, 8})
        kShort.push_back(c);
    LoadBytes(kBuffer, kShort, FrameBuffer_FormatTGA);
    EXPECT_EQ(kBuffer.GetWidth(), 3u);
    EXPECT_EQ(kBuffer.GetColor(0, 1), 0u);

    // A header cut before width and height gives a 1 x 1 image; empty input too.
    LoadBytes(kBuffer, {0, 0, 2, 0, 0}, FrameBuffer_FormatTGA);
    EXPECT_EQ(kBuffer.GetWidth(), 1u);
    EXPECT_EQ(kBuffer.GetHeight(), 1u);
    LoadBytes(kBuffer, {}, FrameBuffer_FormatTGA);
    EXPECT_EQ(kBuffer.GetWidth(), 1u);
}

TEST(FrameBuffer, PhotoshopHeader)
{
    // Builds a 26-byte header with 3 channels, height 16, width 32, depth 8 and the given colour
    // mode. Behind it come an empty colour section (length 0), a resource section of length 2
    // holding 9, 9, and one more byte, 7.
    auto Psd = [](unsigned char cMode) {
        std::vector<unsigned char> k = {'8', 'B', 'P', 'S', 0, 1, 0, 0, 0, 0, 0, 0, 0, 3, 0, 0, 0, 16, 0, 0, 0, 32, 0, 8, 0, cMode};
        for (unsigned char c : {0, 0, 0, 0, 0, 0, 0, 2, 9, 9, 7})
            k.push_back(c);
        return k;
    };
    CGraphics_FrameBuffer kBuffer;
    CFile_Parser kParser;
    std::vector<unsigned char> kRgb = Psd(3);
    kParser.AddMemory(kRgb.data(), static_cast<unsigned long>(kRgb.size()));
    EXPECT_TRUE(kBuffer.LoadFromParser(kParser, FrameBuffer_FormatPSD));
    // Reading stops right before the final 7, which proves that both sections were skipped by
    // their stored lengths.
    EXPECT_EQ(kParser.GetOffset(), kRgb.size() - 1);
    // Only the header is read here. No image is created, so the width stays 0 although the call
    // succeeds.
    EXPECT_EQ(kBuffer.GetWidth(), 0u);
    // Mode 3 is RGB and is accepted; mode 4 is CMYK and is refused. The two-byte input ends inside
    // the signature.
    LoadBytes(kBuffer, Psd(4), FrameBuffer_FormatPSD, Res_Error);
    LoadBytes(kBuffer, {'8', 'B'}, FrameBuffer_FormatPSD, Res_Error);
}

TEST(FrameBuffer, LargeImageFile)
{
    CTestFiles kFiles;
    std::wstring kPath = kFiles.Path(L"large.tga");
    CGraphics_FrameBuffer kTile;
    // Works on a buffer that has no image yet, since the size of the file comes from the
    // arguments.
    ASSERT_TRUE(kTile.CreateLargeImageFile(kPath.c_str(), FrameBuffer_FormatTGA, 5, 4));
    std::vector<unsigned char> kBytes = ReadBytes(kPath);
    // 18 header bytes and 5 * 4 pixels of 4 bytes make 98 bytes, so the file has its full size
    // before any tile is copied in.
    ASSERT_EQ(kBytes.size(), 18u + 5 * 4 * 4);
    EXPECT_EQ(std::vector<unsigned char>(kBytes.begin(), kBytes.begin() + 18), TgaHeader(5, 4, 32, 0x28));

    FillPattern(kTile, 3, 2);
    // The 3 x 2 tile covers columns 1 to 3 and rows 1 to 2. The second copy starts in the last
    // corner of the 5 x 4 image, so only its pixel (0, 0) fits and the rest must be cut off
    // without wrapping into another row.
    ASSERT_TRUE(kTile.CopyToLargeImageFile(kPath.c_str(), FrameBuffer_FormatTGA, 1, 1));
    ASSERT_TRUE(kTile.CopyToLargeImageFile(kPath.c_str(), FrameBuffer_FormatTGA, 4, 3)); // one column, one row
    CGraphics_FrameBuffer kResult;
    ASSERT_TRUE(kResult.LoadFile(kPath.c_str(), FrameBuffer_FormatTGA));
    for (unsigned long y = 0; y < 4; ++y)
        for (unsigned long x = 0; x < 5; ++x)
        {
            // Pixels under neither tile must still be 0, as the file was created.
            unsigned long dwExpected = 0;
            if (x >= 1 && x < 4 && y >= 1 && y < 3)
                dwExpected = kTile.GetColor(x - 1, y - 1);
            if (x == 4 && y == 3)
                dwExpected = kTile.GetColor(0, 0);
            EXPECT_EQ(kResult.GetColor(x, y), dwExpected) << x << "," << y;
        }
    // Tiles are written in place; one that hangs over the edge must not make the file longer.
    EXPECT_EQ(ReadBytes(kPath).size(), kBytes.size());
    // Sides beyond 16 bits cannot be stored in the header.
    EXPECT_FALSE(kTile.CreateLargeImageFile(kFiles.Path(L"huge.tga").c_str(), FrameBuffer_FormatTGA, 70000, 2));
    // The limit of 16 bits per side belongs to the TGA header, so the same sides are not refused
    // for format 1.
    EXPECT_TRUE(kTile.CreateLargeImageFile(kFiles.Path(L"other.tga").c_str(), 1, 70000, 2));
}

namespace
{
// CREATE_ALWAYS empties a file left by the case before, so the file holds exactly these bytes. The
// handle is closed before returning because it is opened without sharing, and the buffer could not
// open the file otherwise.
void WriteBytes(const std::wstring& kPath, const std::vector<unsigned char>& kBytes)
{
    HANDLE h = CreateFileW(kPath.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD dwWritten = 0;
    if (!kBytes.empty())
        WriteFile(h, kBytes.data(), static_cast<DWORD>(kBytes.size()), &dwWritten, nullptr);
    CloseHandle(h);
}

// A 4 x 3 layer file of the given header and pixel bytes (all 0x5A).
std::vector<unsigned char> LayerFile(std::vector<unsigned char> kHeader, size_t dwPixelBytes)
{
    // The header is a copy, and resize fills only the bytes added behind it.
    kHeader.resize(kHeader.size() + dwPixelBytes, 0x5A);
    return kHeader;
}
} // namespace

// Files the tiles cannot go into as they are laid out are left untouched,
// with a log line: other bit depths, compressed or colour-mapped images,
// an identification field, rows stored from the bottom, pixels past the
// end of the file, a file that is no TGA at all.
TEST(FrameBuffer, LargeImageFilesOfAnotherKindAreLeftAlone)
{
    CTestFiles kFiles;
    const std::wstring kPath = kFiles.Path(L"layer.tga");
    CGraphics_FrameBuffer kTile;
    FillPattern(kTile, 2, 2);
    // Both start as the accepted header. Type 10 is run-length coding and byte 1 announces a
    // colour map, so each copy differs in just one field.
    std::vector<unsigned char> kRle = TgaHeader(4, 3, 32, 0x28), kMapped = TgaHeader(4, 3, 32, 0x28);
    kRle[2] = 10;
    kMapped[1] = 1;
    // Nearly all rows carry as many pixel bytes as their header calls for, so the named property
    // is the only reason to refuse them. The "cut short" row lacks a single byte, and the last row
    // is one byte shorter than a TGA header.
    const struct
    {
        const char* lpWhat;
        std::vector<unsigned char> kBytes;
    } kCases[] = {
        {"24 bits", LayerFile(TgaHeader(4, 3, 24, 0x20), 4 * 3 * 3)},
        {"run-length", LayerFile(kRle, 4 * 3 * 4)},
        {"colour map", LayerFile(kMapped, 4 * 3 * 4)},
        {"identification field", LayerFile(TgaHeader(4, 3, 32, 0x28, 2), 2 + 4 * 3 * 4)},
        {"bottom-up rows", LayerFile(TgaHeader(4, 3, 32, 0x08), 4 * 3 * 4)},
        {"cut short", LayerFile(TgaHeader(4, 3, 32, 0x28), 4 * 3 * 4 - 1)},
        {"no size", LayerFile(TgaHeader(0, 3, 32, 0x28), 16)},
        {"text", std::vector<unsigned char>(40, 'a')},
        {"header only in part", std::vector<unsigned char>(17, 0)},
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.lpWhat);
        WriteBytes(kPath, c.kBytes);
        blocktext::LogCapture kLog;
        EXPECT_FALSE(kTile.CopyToLargeImageFile(kPath.c_str(), FrameBuffer_FormatTGA, 1, 1));
        EXPECT_EQ(ReadBytes(kPath), c.kBytes);
        // The message is expected only where a complete 18-byte header could be read and judged.
        if (c.kBytes.size() >= 18)
            EXPECT_TRUE(kLog.Has(L"layer.tga\" is not an uncompressed 32-bit TGA"));
    }
    // The same file as CreateLargeImageFile makes it takes the tile.
    const std::vector<unsigned char> kGood = LayerFile(TgaHeader(4, 3, 32, 0x28), 4 * 3 * 4);
    WriteBytes(kPath, kGood);
    EXPECT_TRUE(kTile.CopyToLargeImageFile(kPath.c_str(), FrameBuffer_FormatTGA, 1, 1));
    EXPECT_EQ(ReadBytes(kPath).size(), kGood.size());
    // The tile's pattern differs from the 0x5A filling, so an accepted copy must change the bytes
    // while the size stays the same.
    EXPECT_NE(ReadBytes(kPath), kGood);
    // A tile wholly outside the file: refused and logged.
    WriteBytes(kPath, kGood);
    blocktext::LogCapture kLog;
    // In a 4 x 3 image, column 4 and row 3 are the first ones outside, so not one pixel of the
    // tile would fit.
    EXPECT_FALSE(kTile.CopyToLargeImageFile(kPath.c_str(), FrameBuffer_FormatTGA, 4, 0));
    EXPECT_FALSE(kTile.CopyToLargeImageFile(kPath.c_str(), FrameBuffer_FormatTGA, 0, 3));
    EXPECT_TRUE(kLog.Has(L"lies outside"));
    EXPECT_EQ(ReadBytes(kPath), kGood);
}

// Seeded random headers and lengths: a file is only ever written in place
// (never longer), and only when its header is one the tiles fit.
TEST(FrameBuffer, LargeImageFileHeadersFuzz)
{
    CTestFiles kFiles;
    const std::wstring kPath = kFiles.Path(L"fuzz.tga");
    CGraphics_FrameBuffer kTile;
    FillPattern(kTile, 3, 3);
    // A fixed seed lets a failure be repeated, and the loop index in the messages tells which file
    // caused it.
    unsigned int dwSeed = 20261219;
    // A linear congruential generator that relies on unsigned wrap-around. The low bits of such a
    // generator repeat quickly, so the result is taken from the upper half and lies in 0 to 32767.
    const auto Next = [&]() {
        dwSeed = dwSeed * 1103515245u + 12345u;
        return (dwSeed >> 16) & 0x7FFF;
    };
    for (int i = 0; i < 300; ++i)
    {
        // Sides run from 0 to 8. Depth and descriptor take the accepted values 32 and 0x28 in
        // about half of the files each; purely random bytes would rarely get past the header
        // check, and the copying itself would hardly be tested.
        std::vector<unsigned char> kHeader = TgaHeader(static_cast<unsigned short>(Next() % 9),
                                                       static_cast<unsigned short>(Next() % 9),
                                                       Next() % 2 ? 32 : static_cast<unsigned char>(Next()),
                                                       Next() % 2 ? 0x28 : static_cast<unsigned char>(Next()));
        // Up to two header bytes are overwritten at random, which also reaches the fields that
        // TgaHeader leaves at 0.
        for (int k = Next() % 3; k > 0; --k)
            kHeader[Next() % 18] = static_cast<unsigned char>(Next());
        // The largest image, 8 x 8, needs 256 pixel bytes. With 0 to 299 of them, files come out
        // too short, exact and too long.
        const std::vector<unsigned char> kBytes = LayerFile(kHeader, Next() % 300);
        WriteBytes(kPath, kBytes);
        blocktext::LogCapture kLog;
        const Result r = kTile.CopyToLargeImageFile(kPath.c_str(), FrameBuffer_FormatTGA, Next() % 9, Next() % 9);
        const std::vector<unsigned char> kAfter = ReadBytes(kPath);
        ASSERT_EQ(kAfter.size(), kBytes.size()) << i;
        // A refused file must be unchanged to the last byte. An accepted one must have no
        // identification field, no colour map, type 2, 32 bits and the top-down bit; its alpha
        // bits may have any value.
        if (r != Res_Ok)
            ASSERT_EQ(kAfter, kBytes) << i;
        else
            ASSERT_TRUE(kBytes[0] == 0 && kBytes[1] == 0 && kBytes[2] == 2 && kBytes[16] == 32 && (kBytes[17] & 0x20))
                << i;
    }
}

TEST(FrameBuffer, FilterMatrixTable)
{
    // A new matrix is the identity: weight 12 is the centre of the 5 x 5 kernel, and scale 1 with
    // bias 0 changes nothing.
    CGraphics_FilterMatrix k;
    EXPECT_EQ(k.fWeights[12], 1.0f);
    EXPECT_EQ(k.fScale, 1.0f);
    k.CreateFilter(16);
    // Weight 2 is the middle of the top row, two rows above the centre.
    EXPECT_EQ(k.fWeights[2], -3.0f);
    EXPECT_EQ(k.fWeights[12], 10.0f);
    EXPECT_FLOAT_EQ(k.fScale, 1.0f / 3.0f);
    EXPECT_EQ(k.fBias, 64.0f);
    k.CreateFilter(100); // unknown: unchanged
    EXPECT_EQ(k.fBias, 64.0f);
    CGraphics_FilterMatrix k9, k13;
    k9.CreateFilter(9);
    k13.CreateFilter(13);
    // Only the weights of kernels 9 and 13 are compared, as scale and bias are not part of this
    // check.
    EXPECT_EQ(memcmp(k9.fWeights, k13.fWeights, sizeof(k9.fWeights)), 0);
    // Going back to the identity must also reset what kernel 16 left behind: the -3 at weight 2
    // and the bias of 64.
    k.CreateFilter(FrameBuffer_FilterIdentity);
    EXPECT_EQ(k.fWeights[2], 0.0f);
    EXPECT_EQ(k.fBias, 0.0f);
}

TEST(FrameBuffer, FilterAgainstHandValues)
{
    // 1 x 1: every neighbour wraps onto the pixel, kernel 0 gives it back.
    CGraphics_FrameBuffer kOne;
    ASSERT_TRUE(kOne.Create(1, 1));
    kOne.SetColor(0, 0, 0x7F102030);
    // With a single argument the kernel applies to all four channels, so alpha 0x7F has to survive
    // as well.
    ASSERT_TRUE(kOne.Filter(0));
    EXPECT_EQ(kOne.GetColor(0, 0), 0x7F102030u);

    // 3 x 3 with one bright pixel: kernel 8 (Laplacian) by hand.
    CGraphics_FrameBuffer kBuffer;
    ASSERT_TRUE(kBuffer.Create(5, 5));
    kBuffer.Clear(FrameBuffer_ClearColor, 0x10101010, 0, 0);
    kBuffer.SetColor(2, 2, 0x20202020);
    ASSERT_TRUE(kBuffer.Filter(8));
    // Centre: 8 * 32 - 8 * 16 = 128; its neighbours: 8 * 16 - 7 * 16 - 32 = -16 -> 0; far corner: 0.
    EXPECT_EQ(kBuffer.GetColor(2, 2), 0x80808080u);
    EXPECT_EQ(kBuffer.GetColor(1, 1), 0u);
    EXPECT_EQ(kBuffer.GetColor(0, 0), 0u);

    // Channels apart: alpha identity, red cleared, green inverted, blue kept (40).
    CGraphics_FrameBuffer kMixed;
    FillPattern(kMixed, 4, 3);
    // Filter changes the buffer in place, so the old pixels have to be saved first.
    std::vector<unsigned long> kBefore;
    for (unsigned long i = 0; i < 12; ++i)
        kBefore.push_back(kMixed.GetColor(i % 4, i / 4));
    // The arguments are the kernels for alpha, red, green and blue, in this order.
    ASSERT_TRUE(kMixed.Filter(FrameBuffer_FilterIdentity, 25, 28, 40));
    for (unsigned long i = 0; i < 12; ++i)
    {
        unsigned long p = kBefore[i];
        // Red is left out because it must become 0. Pixel (0, 0) goes from 0x10408000 to
        // 0x10007F00, its green 128 turning into 255 - 128 = 127.
        unsigned long dwExpected = (p & 0xFF000000) | (255 - ((p >> 8) & 0xFF)) << 8 | (p & 0xFF);
        EXPECT_EQ(kMixed.GetColor(i % 4, i / 4), dwExpected) << i;
    }

    // Kernel 14 (emboss with bias 128) on a horizontal ramp 0, 10, 20, 30 in
    // red: sum = -p(x-1,y-1) - p(x,y-1) - p(x-1,y) + p(x+1,y) + p(x,y+1) + p(x+1,y+1),
    // columns wrapping; rows are equal so the sum is 2 * (p(x+1) - p(x-1)).
    CGraphics_FrameBuffer kRamp;
    ASSERT_TRUE(kRamp.Create(4, 3));
    for (unsigned long y = 0; y < 3; ++y)
        for (unsigned long x = 0; x < 4; ++x)
            kRamp.SetColor(x, y, (x * 10) << 16);
    ASSERT_TRUE(kRamp.Filter(FrameBuffer_FilterIdentity, 14, FrameBuffer_FilterIdentity, FrameBuffer_FilterIdentity));
    // Gives 88, 168, 168 and 88. The outer columns use the wrapped neighbours: column 0 has 30 on
    // its left, and column 3 has 0 on its right.
    const unsigned long dwRed[4] = {128 + 2 * (10 - 30), 128 + 2 * (20 - 0), 128 + 2 * (30 - 10), 128 + 2 * (0 - 20)};
    for (unsigned long x = 0; x < 4; ++x)
        EXPECT_EQ(kRamp.GetColor(x, 1), dwRed[x] << 16) << x;

    // Grey (26) from red, green and blue, threshold (29), posterise (30).
    CGraphics_FrameBuffer kPoint;
    ASSERT_TRUE(kPoint.Create(1, 2));
    kPoint.SetColor(0, 0, 0xFF306090);
    kPoint.SetColor(0, 1, 0x00C8FF37);
    // Four point operations at once, one per channel. The grey in red must be taken from the
    // unfiltered pixel: it uses blue 0x90, not the 0x48 that kernel 34 leaves in the same pass.
    ASSERT_TRUE(kPoint.Filter(29, 26, 30, 34));
    // Row 0: alpha 255 > 128 kept; red (48+96+144)/3 = 96 (floored 95.99); green 96 -> 96; blue halved 72.
    unsigned long dwRed0 = static_cast<unsigned long>(std::floor((0x60 + 0x30 + 0x90) * 0.3333333f));
    EXPECT_EQ(kPoint.GetColor(0, 0), 0xFF000000u | dwRed0 << 16 | 0x60u << 8 | 0x48u);
    // Row 1 (odd): alpha 0, green 255 -> 240, blue 0x37 unchanged.
    unsigned long dwRed1 = static_cast<unsigned long>(std::floor((0xC8 + 0xFF + 0x37) * 0.3333333f));
    // Kernel 34 halves blue on row 0 only. Alpha 0 lies below the threshold and stays 0.
    EXPECT_EQ(kPoint.GetColor(0, 1), dwRed1 << 16 | 0xF0u << 8 | 0x37u);
}

TEST(FrameBuffer, DrawRectangleAndCopy)
{
    CGraphics_FrameBuffer kBuffer, kOther;
    ASSERT_TRUE(kBuffer.Create(6, 6));
    kBuffer.Clear(FrameBuffer_ClearColor, 0, 0, 0);
    // The rectangle is given as x, y, width and height: columns 1 to 3 and rows 2 to 3, six pixels
    // in all.
    kBuffer.DrawRectangle(TRectangle<int>(1, 2, 3, 2), 5);
    kBuffer.DrawRectangle(TRectangle<int>(0, 0, 0, 4), 9); // nothing
    int dCount = 0;
    for (unsigned long y = 0; y < 6; ++y)
        for (unsigned long x = 0; x < 6; ++x)
            if (kBuffer.GetColor(x, y) == 5)
            {
                ++dCount;
                EXPECT_TRUE(x >= 1 && x <= 3 && y >= 2 && y <= 3);
            }
    EXPECT_EQ(dCount, 6);
    ASSERT_TRUE(kOther.Create(3, 3));
    // Filled with 1 so that a pixel the copy misses can be told from a copied 0.
    kOther.Clear(FrameBuffer_ClearColor, 1, 0, 0);
    // Takes a 3 x 3 block starting at (1, 2) and puts it at (0, 0). Target (2, 1) thus comes from
    // (3, 3), inside the rectangle, and (0, 2) from (1, 4), just below it.
    kOther.Copy(kBuffer, 1, 2, 3, 3, 0, 0);
    EXPECT_EQ(kOther.GetColor(2, 1), 5u);
    EXPECT_EQ(kOther.GetColor(0, 2), 0u);
}

TEST(FrameBuffer, DrawLineIsConnectedAndHitsEnds)
{
    // Flat, upright, shallow, steep and falling lines, one drawn from right to left, and a line
    // whose two ends are the same pixel.
    const int kLines[][4] = {{0, 0, 20, 0}, {0, 0, 0, 13}, {2, 3, 27, 9}, {27, 9, 2, 3}, {1, 1, 8, 29},
                             {30, 0, 0, 30}, {5, 5, 6, 7}, {0, 10, 31, 24}, {3, 3, 3, 3}, {0, 0, 9, 4}};
    for (const auto& l : kLines)
    {
        CGraphics_FrameBuffer kBuffer;
        ASSERT_TRUE(kBuffer.Create(32, 32));
        kBuffer.Clear(FrameBuffer_ClearColor, 0, 0, 0);
        // The start has fractions of 0.7 and 0.2 that must be cut off. Rounding would move the
        // start one pixel to the right and fail the check of the end points.
        kBuffer.DrawLine(CMath_Vector3(l[0] + 0.7f, l[1] + 0.2f, 0), CMath_Vector3(float(l[2]), float(l[3]), 0), 1);
        const int dx = std::abs(l[2] - l[0]), dy = std::abs(l[3] - l[1]);
        // The major axis is the one with the longer distance; a tie goes to x. The line must
        // advance by one pixel per step along it.
        const bool bXMajor = dx >= dy;
        std::vector<int> kPerMajor(32, 0);
        int dCount = 0;
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x)
                if (kBuffer.GetColor(x, y))
                {
                    ++dCount;
                    ++kPerMajor[bXMajor ? x : y];
                    // Close to the ideal line.
                    double fDist = std::fabs(double(l[3] - l[1]) * (x - l[0]) - double(l[2] - l[0]) * (y - l[1])) /
                                   std::max(1.0, std::hypot(dx, dy));
                    // The distance is the cross product divided by the length of the line. The
                    // lower bound of 1 on that length avoids dividing by zero for the line that is
                    // a single point.
                    EXPECT_LE(fDist, 1.0) << x << "," << y;
                }
        EXPECT_TRUE(kBuffer.GetColor(l[0], l[1]) && kBuffer.GetColor(l[2], l[3]));
        // One pixel per major step and both ends included: the line from (2, 3) to (27, 9) has 25
        // + 1 = 26 pixels.
        EXPECT_EQ(dCount, std::max(dx, dy) + 1) << l[0] << "," << l[1] << "-" << l[2] << "," << l[3];
        // Lines may run backwards, so counting starts at the smaller end. Exactly one pixel in
        // each major position rules out both gaps and doubled pixels.
        const int dLow = bXMajor ? std::min(l[0], l[2]) : std::min(l[1], l[3]);
        for (int i = dLow; i <= dLow + std::max(dx, dy); ++i)
            EXPECT_EQ(kPerMajor[i], 1) << "major " << i;
    }
}

TEST(FrameBuffer, DrawPrimitiveCoversWithoutGapsOrOverlap)
{
    // Two triangles sharing a diagonal fill the 20 x 12 rectangle exactly.
    CGraphics_FrameBuffer kA, kB;
    ASSERT_TRUE(kA.Create(32, 24));
    ASSERT_TRUE(kB.Create(32, 24));
    kA.Clear(FrameBuffer_ClearColor, 0, 0, 0);
    kB.Clear(FrameBuffer_ClearColor, 0, 0, 0);
    CMath_Vector3 p0(3, 2, 0), p1(23, 2, 0), p2(23, 14, 0), p3(3, 14, 0);
    // Each triangle goes into its own buffer, because in a shared one a pixel drawn twice along
    // the diagonal could not be seen.
    kA.DrawPrimitive(p0, p2, p1);
    kB.DrawPrimitive(p0, p3, p2);
    // The other winding is not filled.
    kA.DrawPrimitive(CMath_Vector3(0, 20, 0), CMath_Vector3(10, 20, 0), CMath_Vector3(0, 23, 0));
    int dCount = 0;
    for (unsigned long y = 0; y < 24; ++y)
        for (unsigned long x = 0; x < 32; ++x)
        {
            const bool a = kA.GetColor(x, y) == 0x00FF0000, b = kB.GetColor(x, y) == 0x00FF0000;
            EXPECT_FALSE(a && b) << x << "," << y;
            // Left and top edges belong to the shape, right and bottom edges do not. This rule
            // lets neighbouring triangles share an edge without drawing it twice, and gives 20 *
            // 12 = 240 pixels.
            const bool bInside = x >= 3 && x < 23 && y >= 2 && y < 14;
            EXPECT_EQ(a || b, bInside) << x << "," << y;
            dCount += a || b;
        }
    EXPECT_EQ(dCount, 240);
    // Off the plane: clipped, no crash.
    kA.DrawPrimitive(CMath_Vector3(-40, -40, 0), CMath_Vector3(-40, 100, 0), CMath_Vector3(100, -40, 0));
    // The long edge runs along x + y = 60, so the top right corner (31, 0) is inside the part that
    // remains.
    EXPECT_EQ(kA.GetColor(31, 0), 0x00FF0000u);
}

TEST(FrameBuffer, ChartDataZeroBarIsALine)
{
    CGraphics_FrameBuffer kBuffer;
    ASSERT_TRUE(kBuffer.Create(40, 30));
    kBuffer.Clear(FrameBuffer_ClearColor, 0, 0, 0);
    const unsigned long dwColors[2] = {0x11, 0x22};
    const float fValues[2] = {0.0f, 0.5f};
    // Gap 2 and bar width 5: bar 0 spans columns 2 to 7, and bar 1 starts after another gap at 9
    // and ends at 14. Values are fractions of the height 20 measured up from row 20, so 0.5 puts
    // the top at row 10.
    kBuffer.DrawChartData(TRectangle<int>(0, 0, 40, 20), 2, 5, dwColors, 0xFF, fValues, 2);
    for (int x = 0; x < 40; ++x)
        for (int y = 0; y < 30; ++y)
        {
            unsigned long c = kBuffer.GetColor(x, y);
            // Columns 0 to 8 hold bar 0 and the gaps beside it. Its top and bottom fall on the
            // same row, so just the outline colour remains, with no fill.
            if (x < 9) // bar 0: columns 2..7, only row 20
            {
                EXPECT_EQ(c, (y == 20 && x >= 2 && x <= 7) ? 0xFFu : 0u) << x << "," << y;
            }
        }
    // Bar 1: left 9, right 14, top 10; filled inside, outlined.
    EXPECT_EQ(kBuffer.GetColor(11, 15), 0x22u);
    EXPECT_EQ(kBuffer.GetColor(9, 15), 0xFFu);
    EXPECT_EQ(kBuffer.GetColor(14, 12), 0xFFu);
    EXPECT_EQ(kBuffer.GetColor(12, 10), 0xFFu);
    EXPECT_EQ(kBuffer.GetColor(12, 9), 0u);

    // The area is 30 wide on a plane of 40. Column 0 shows the edge colour and (5, 5) the filling,
    // while column 31 must stay untouched.
    kBuffer.DrawChartBackground(TRectangle<int>(0, 0, 30, 20), 1, 1, 0xA, 0xB, 0xC);
    EXPECT_EQ(kBuffer.GetColor(5, 5), 0xBu);
    EXPECT_EQ(kBuffer.GetColor(0, 5), 0xCu);
    EXPECT_EQ(kBuffer.GetColor(31, 5), 0u);
    // Drawing the background must leave the clip area as it was, covering the full width.
    EXPECT_EQ(kBuffer.GetClipArea().width, 40);
}

// D3DX reads the written files with the same pixels.
class FrameBufferD3DX : public graphics_test::CGraphicsFixture
{
};

// Uses its own fixture because D3DX needs a device to create the surface; the other tests run
// without one.
TEST_F(FrameBufferD3DX, WrittenFilesLoadWithSamePixels)
{
    ASSERT_NE(lpDevice, nullptr);
    CTestFiles kFiles;
    CGraphics_FrameBuffer kBuffer;
    FillPattern(kBuffer, 6, 4);
    // Both formats go through the same checks. FrameBuffer_FormatTGA is 0, so dwFormat can serve
    // directly as the test for DDS.
    for (unsigned long dwFormat : {FrameBuffer_FormatTGA, FrameBuffer_FormatDDS})
    {
        std::wstring kPath = kFiles.Path(dwFormat ? L"d3dx.dds" : L"d3dx.tga");
        ASSERT_TRUE(kBuffer.SaveToFile(kPath.c_str(), dwFormat));
        std::vector<unsigned char> kBytes = ReadBytes(kPath);
        D3DXIMAGE_INFO kInfo;
        ASSERT_EQ(D3DXGetImageInfoFromFileInMemory(kBytes.data(), static_cast<UINT>(kBytes.size()), &kInfo), D3D_OK);
        EXPECT_EQ(kInfo.Width, 6u);
        EXPECT_EQ(kInfo.Height, 4u);
        EXPECT_EQ(kInfo.ImageFileFormat, dwFormat ? D3DXIFF_DDS : D3DXIFF_TGA);
        if (dwFormat == FrameBuffer_FormatDDS)
        {
            // The red mask of the DDS pixel format: 4 bytes of magic, 72 bytes of header before
            // the pixel format, and 16 bytes into it.
            EXPECT_EQ(Dword(kBytes, 4 + 72 + 16), 0x00FF0000u);
            // A DDS file has 128 bytes before the pixels, so this image takes 128 + 96 = 224.
            EXPECT_EQ(kBytes.size(), 128u + 6 * 4 * 4);
        }
        IDirect3DSurface9* lpSurface = nullptr;
        // A surface in the scratch pool can be locked and is not bound by what the device
        // supports. The size and format match the file, and with no filter and no colour key D3DX
        // has no reason to alter a pixel.
        ASSERT_EQ(lpDevice->CreateOffscreenPlainSurface(6, 4, D3DFMT_A8R8G8B8, D3DPOOL_SCRATCH, &lpSurface, nullptr),
                  D3D_OK);
        ASSERT_EQ(D3DXLoadSurfaceFromFileInMemory(lpSurface, nullptr, nullptr, kBytes.data(),
                                                  static_cast<UINT>(kBytes.size()), nullptr, D3DX_FILTER_NONE, 0,
                                                  nullptr),
                  D3D_OK);
        D3DLOCKED_RECT kLocked;
        ASSERT_EQ(lpSurface->LockRect(&kLocked, nullptr, D3DLOCK_READONLY), D3D_OK);
        for (unsigned long y = 0; y < 4; ++y)
            for (unsigned long x = 0; x < 6; ++x)
            {
                // Rows are found through Pitch, in bytes, because a locked row may be longer than
                // its 6 * 4 bytes of pixels.
                unsigned long dwPixel =
                    reinterpret_cast<const DWORD*>(static_cast<const unsigned char*>(kLocked.pBits) + y * kLocked.Pitch)[x];
                // The alpha of the DDS file is expected to read back as opaque, while the TGA
                // keeps the alpha of the pattern.
                unsigned long dwExpected = kBuffer.GetColor(x, y) | (dwFormat ? 0xFF000000 : 0);
                EXPECT_EQ(dwPixel, dwExpected) << dwFormat << ": " << x << "," << y;
            }
        lpSurface->UnlockRect();
        lpSurface->Release();
    }
}

namespace
{
// The pixels of FillPattern as a TGA of the given depth, row order and coding
// (run-length files alternate repeat and raw packets).
std::vector<unsigned char> PatternTga(const CGraphics_FrameBuffer& kImage, unsigned char cBits, bool bTopDown,
                                      bool bRle)
{
    const unsigned long w = kImage.GetWidth(), h = kImage.GetHeight();
    std::vector<unsigned char> k = TgaHeader(static_cast<unsigned short>(w), static_cast<unsigned short>(h), cBits,
                                             bTopDown ? 0x20 : 0);
    k[2] = bRle ? 10 : 2;
    // Writes the low bytes first, that is blue, green, red. At 24 bits the loop ends before alpha,
    // which is lost.
    auto Pixel = [&](unsigned long p) {
        for (int b = 0; b < cBits / 8; ++b)
            k.push_back(static_cast<unsigned char>(p >> (8 * b)));
    };
    for (unsigned long r = 0; r < h; ++r)
    {
        // Bottom-up files begin with the last row of the image.
        const unsigned long y = bTopDown ? r : h - 1 - r;
        for (unsigned long x = 0; x < w;)
        {
            unsigned long n = 1;
            // Runs are counted within one row, so no packet crosses a row end. The images are far
            // narrower than the 128 pixels a packet can hold.
            while (x + n < w && kImage.GetColor(x + n, y) == kImage.GetColor(x, y))
                ++n;
            // Three equal pixels become the byte 0x82 followed by one pixel. A single pixel
            // becomes a raw packet with count byte 0, since the stored count is one less than the
            // real one.
            if (bRle && n > 1)
                k.push_back(static_cast<unsigned char>(0x80 | (n - 1)));
            else if (bRle)
                k.push_back(0);
            Pixel(kImage.GetColor(x, y));
            // Without run-length coding equal pixels are still written one by one, so the length
            // found above must not be skipped.
            x += bRle ? n : 1;
        }
    }
    return k;
}
} // namespace

TEST(FrameBuffer, TgaRunLengthAndRowOrders)
{
    CGraphics_FrameBuffer kPattern;
    FillPattern(kPattern, 6, 4);
    // Columns 0 to 2 of row 2 become equal, which gives one run of three; the pattern alone has no
    // equal neighbours and would never produce a repeat packet.
    kPattern.SetColor(1, 2, kPattern.GetColor(0, 2)); // a repeat packet
    kPattern.SetColor(2, 2, kPattern.GetColor(0, 2));
    for (unsigned char cBits : {24, 32})
        for (bool bTopDown : {false, true})
            for (bool bRle : {false, true})
            {
                CGraphics_FrameBuffer kLoaded;
                // All eight combinations must give the same image. Only alpha differs: files of 24
                // bits have none and are read as 0xFF.
                LoadBytes(kLoaded, PatternTga(kPattern, cBits, bTopDown, bRle), FrameBuffer_FormatTGA);
                ASSERT_EQ(kLoaded.GetWidth(), 6u);
                ASSERT_EQ(kLoaded.GetHeight(), 4u);
                for (unsigned long y = 0; y < 4; ++y)
                    for (unsigned long x = 0; x < 6; ++x)
                        EXPECT_EQ(kLoaded.GetColor(x, y), kPattern.GetColor(x, y) | (cBits == 24 ? 0xFF000000 : 0))
                            << int(cBits) << " top-down " << bTopDown << " rle " << bRle << " at " << x << "," << y;
            }
}

TEST(FrameBuffer, TgaFilesItCannotReadAreRefused)
{
    CGraphics_FrameBuffer kPattern;
    FillPattern(kPattern, 3, 2);
    const std::vector<unsigned char> kGood = PatternTga(kPattern, 32, true, false);
    // Changes one byte of a valid file, so a refusal can only come from that byte.
    auto With = [&](size_t i, unsigned char c) {
        std::vector<unsigned char> k = kGood;
        k[i] = c;
        return k;
    };
    std::vector<unsigned char> kRle = PatternTga(kPattern, 32, true, true);
    std::vector<unsigned char> kRunPastImage = kRle;
    // Byte 18 is the first one after the header and so the first packet. 0x86 is a repeat with
    // count 6 + 1.
    kRunPastImage[18] = 0x86; // a repeat of 7 pixels in an image of 6
    // Cutting two bytes leaves the last pixel incomplete. Run-length data that ends early is an
    // error, unlike the uncompressed shortfall loaded at the end of this test.
    std::vector<unsigned char> kRunPastFile(kRle.begin(), kRle.end() - 2);
    // 32767 x 32767 from a 16-byte header: 4 GB it does not hold.
    const std::vector<unsigned char> kHuge = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0x7f, 0xff, 0x7f};
    std::vector<unsigned char> kHalfMissing = kGood;
    kHalfMissing.resize(18 + 8);
    const std::vector<unsigned char>* lpCases[] = {&kHuge, &kRunPastImage, &kRunPastFile};
    // Each entry has one wrong header byte: an image type that is not 2 or 10, a colour map, or a
    // depth other than 24 or 32.
    std::vector<std::vector<unsigned char>> kTyped = {With(2, 0), With(2, 1), With(2, 3), With(2, 9), With(2, 11),
                                                      With(1, 1), With(16, 16), With(16, 8), With(16, 0)};
    CGraphics_FrameBuffer kBuffer;
    // An image of known size, so that a failed load which had already resized the buffer would be
    // noticed.
    ASSERT_TRUE(kBuffer.Create(5, 5));
    for (const std::vector<unsigned char>* lpCase : lpCases)
        kTyped.push_back(*lpCase);
    // Cases 0 to 8 are the changed headers; 9 is the huge image, 10 the run past the image and 11
    // the run past the file.
    for (size_t i = 0; i < kTyped.size(); ++i)
    {
        const DWORD dwStart = GetTickCount();
        CFile_Parser kParser;
        kParser.AddMemory(kTyped[i].data(), static_cast<unsigned long>(kTyped[i].size()));
        EXPECT_EQ(kBuffer.LoadFromParser(kParser, FrameBuffer_FormatTGA), Res_Error) << "case " << i;
        // A generous limit that catches a loader working through all pixels of the huge size
        // before it finds the data missing. The unsigned difference stays right when the tick
        // counter wraps.
        EXPECT_LT(GetTickCount() - dwStart, 10000u) << "case " << i;
        EXPECT_EQ(kBuffer.GetWidth(), 5u) << "case " << i; // the old image stays
    }
    // A 3 x 2 image with 2 of 6 pixels is within the tolerated shortfall.
    LoadBytes(kBuffer, kHalfMissing, FrameBuffer_FormatTGA);
    EXPECT_EQ(kBuffer.GetWidth(), 3u);
}

TEST(FrameBuffer, FormatsWithoutAReaderAreErrors)
{
    CTestFiles kFiles;
    CGraphics_FrameBuffer kBuffer;
    FillPattern(kBuffer, 2, 2);
    std::wstring kPath = kFiles.Path(L"two.dds");
    ASSERT_TRUE(kBuffer.SaveToFile(kPath.c_str(), FrameBuffer_FormatDDS));
    // DDS can be written but not read, so even the buffer's own valid file has to give an error.
    EXPECT_EQ(kBuffer.LoadFile(kPath.c_str(), FrameBuffer_FormatDDS), Res_Error);
    // Loading an unknown format fails, while saving in one does nothing and reports success.
    EXPECT_EQ(kBuffer.LoadFile(kPath.c_str(), 7), Res_Error);
    // A Photoshop header needs its signature.
    std::vector<unsigned char> kPsd = {'8', 'B', 'P', 'T', 0, 1, 0, 0, 0, 0, 0, 0, 0, 3, 0, 0, 0, 16, 0, 0, 0, 32, 0,
                                       8, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0};
    LoadBytes(kBuffer, kPsd, FrameBuffer_FormatPSD, Res_Error);
    // With the signature put right the same bytes load, so the refusal before came from the
    // signature alone.
    kPsd[3] = 'S';
    LoadBytes(kBuffer, kPsd, FrameBuffer_FormatPSD, Res_Ok);
}
