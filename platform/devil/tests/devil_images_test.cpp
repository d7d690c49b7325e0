// The image library: every fixture decodes to the known pattern, the TGA it
// writes reads back through the engine's own reader, names live and die as
// generated, failures keep what was loaded, and damaged files are refused
// without a crash.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "devil_images.h"
#include "devil_images_test.h"

#include "core_graphics_framebuffer.h"

namespace
{
// Checks the image library against fixture files that hold one small computed pattern. Expected
// gives the pattern's pixel, and ExpectPattern compares the bound image with it, so a test loads a
// file and then states the variant it should hold. The fixture class gives each test its own
// bound, empty image and deletes it afterwards. Paths are relative, so the tests must run from the
// folder that contains tests\devil, and several of them write and delete scratch files there.
const wchar_t* const Fixtures = L"tests\\devil\\";
// With 16 by 8 pixels each formula in Expected stays within a byte: the grey maximum is 15 * 16 +
// 7 = 247.
const unsigned W = 16, H = 8;

std::wstring Fixture(const wchar_t* lpName) { return std::wstring(Fixtures) + lpName; }

// The pattern's pixel as RGBA; grey files hold 16x + y in every channel.
void Expected(unsigned x, unsigned y, bool bGrey, bool bAlpha, unsigned char c[4])
{
    if (bGrey)
        c[0] = c[1] = c[2] = static_cast<unsigned char>(x * 16 + y);
    else
        c[0] = static_cast<unsigned char>(x * 16), c[1] = static_cast<unsigned char>(y * 32),
        c[2] = static_cast<unsigned char>(255 - x * 16);
    // Only the top-left block of 4 by 2 pixels is transparent, which makes a flipped or mirrored
    // image show up in the alpha check.
    c[3] = (bAlpha && x < 4 && y < 2) ? 0 : 255;
}

class DevilImages : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ilInit();
        ilGenImages(1, &uImage);
        ilBindImage(uImage);
    }
    void TearDown() override { ilDeleteImages(1, &uImage); }

    // Compares the bound image with the pattern within a tolerance.
    void ExpectPattern(bool bGrey, bool bAlpha, int iTolerance, const char* lpWhat)
    {
        unsigned w = 0, h = 0;
        const unsigned char* p = DevilTestPixels(&w, &h);
        ASSERT_TRUE(p) << lpWhat;
        ASSERT_EQ(W, w) << lpWhat;
        ASSERT_EQ(H, h) << lpWhat;
        // Collects the largest colour difference, so that an image with many wrong pixels reports
        // it once; alpha is compared exactly, whatever the tolerance.
        int iWorst = 0;
        for (unsigned y = 0; y < H; ++y)
            for (unsigned x = 0; x < W; ++x)
            {
                unsigned char c[4];
                Expected(x, y, bGrey, bAlpha, c);
                const unsigned char* q = p + (y * W + x) * 4;
                EXPECT_EQ(c[3], q[3]) << lpWhat << " alpha at " << x << "," << y;
                if (c[3] == 0)
                    continue; // the colour of a transparent pixel is not kept by every writer
                for (int k = 0; k < 3; ++k)
                    iWorst = std::max(iWorst, std::abs(int(c[k]) - int(q[k])));
            }
        EXPECT_LE(iWorst, iTolerance) << lpWhat;
    }

    unsigned int uImage = 0;
};

TEST_F(DevilImages, EveryFixtureDecodesToThePattern)
{
    struct SCase
    {
        const wchar_t* lpFile;
        bool bGrey, bAlpha;
        // Largest allowed difference per colour channel; only the JPG needs one, as its
        // compression is lossy.
        int iTolerance;
    } kCases[] = {
        {L"rgb8_raw.psd", false, false, 0}, {L"rgb8_rle.psd", false, false, 0},  {L"rgba8_raw.psd", false, true, 0},
        {L"rgba8_rle.psd", false, true, 0}, {L"rgb16_raw.psd", false, false, 0}, {L"rgb16_rle.psd", false, false, 0},
        {L"grey8_raw.psd", true, false, 0}, {L"grey8_rle.psd", true, false, 0},  {L"pattern.png", false, true, 0},
        {L"pattern.tga", false, true, 0},   {L"pattern.bmp", false, false, 0},   {L"pattern.jpg", false, false, 40},
    };
    for (const SCase& c : kCases)
    {
        char szWhat[64];
        std::snprintf(szWhat, sizeof szWhat, "%ls", c.lpFile);
        ASSERT_TRUE(ilLoadImage(Fixture(c.lpFile).c_str())) << szWhat;
        ExpectPattern(c.bGrey, c.bAlpha, c.iTolerance, szWhat);
    }
}

TEST_F(DevilImages, SavedTgaReadsBackThroughTheEngineReader)
{
    ASSERT_TRUE(ilLoadImage(Fixture(L"rgba8_rle.psd").c_str()));
    // The upper-case extension also checks that the letter case does not matter. A file left from
    // an earlier run is deleted first, because ilSaveImage never replaces one.
    const std::wstring kOut = L"tests\\devil\\written.TGA";
    DeleteFileW(kOut.c_str());
    ASSERT_TRUE(ilSaveImage(kOut.c_str()));

    FILE* f = _wfopen(kOut.c_str(), L"rb");
    ASSERT_TRUE(f);
    unsigned char kHeader[18];
    ASSERT_EQ(18u, fread(kHeader, 1, 18, f));
    fseek(f, 0, SEEK_END);
    const long lSize = ftell(f);
    fclose(f);
    // Type 2 is uncompressed true colour, the size is stored low byte first, and 0x28 combines 8
    // alpha bits (0x08) with the top-left origin (0x20).
    const unsigned char kExpected[18] = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, W, 0, H, 0, 32, 0x28};
    for (int i = 0; i < 18; ++i)
        EXPECT_EQ(kExpected[i], kHeader[i]) << "header byte " << i;
    // 18 + 16 * 8 * 4 = 530 bytes: nothing may follow the pixels.
    EXPECT_EQ(long(18 + W * H * 4), lSize);

    CGraphics_FrameBuffer kBuffer;
    ASSERT_EQ(Res_Ok, kBuffer.LoadFile(kOut.c_str(), FrameBuffer_FormatTGA));
    ASSERT_EQ(W, kBuffer.GetWidth());
    ASSERT_EQ(H, kBuffer.GetHeight());
    for (unsigned y = 0; y < H; ++y)
        for (unsigned x = 0; x < W; ++x)
        {
            unsigned char c[4];
            Expected(x, y, false, true, c);
            // GetColor is expected to answer alpha, red, green and blue from the top byte down:
            // pixel (4, 1) is 0xFF4020BF.
            const unsigned long dwWant = (unsigned long)c[3] << 24 | c[0] << 16 | c[1] << 8 | c[2];
            const unsigned long dwGot = kBuffer.GetColor(x, y);
            if (c[3])
                EXPECT_EQ(dwWant, dwGot) << x << "," << y;
            else
                EXPECT_EQ(0u, dwGot >> 24) << x << "," << y;
        }

    // The same image loads again through this library.
    ASSERT_TRUE(ilLoadImage(kOut.c_str()));
    ExpectPattern(false, true, 0, "written.TGA");
    DeleteFileW(kOut.c_str());
}

TEST_F(DevilImages, SavingRefusesExistingFilesOtherFormatsAndEmptyImages)
{
    const std::wstring kOut = L"tests\\devil\\refused.tga";
    DeleteFileW(kOut.c_str());
    EXPECT_FALSE(ilSaveImage(kOut.c_str())) << "empty image";
    ASSERT_TRUE(ilLoadImage(Fixture(L"pattern.png").c_str()));
    EXPECT_FALSE(ilSaveImage(L"tests\\devil\\refused.png"));
    // This extension begins with the accepted one, so a mere prefix match would let it through.
    EXPECT_FALSE(ilSaveImage(L"tests\\devil\\refused.tgax"));
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(L"tests\\devil\\refused.png"));

    ASSERT_TRUE(ilSaveImage(kOut.c_str()));
    // An existing file is never replaced.
    ASSERT_TRUE(ilLoadImage(Fixture(L"grey8_raw.psd").c_str()));
    // The bound image is now the grey one while the file holds the pattern with alpha. Reloading
    // the file shows which of the two it contains, so a save that answered false but still wrote
    // would be caught.
    EXPECT_FALSE(ilSaveImage(kOut.c_str()));
    ASSERT_TRUE(ilLoadImage(kOut.c_str()));
    ExpectPattern(false, true, 0, "kept file");
    DeleteFileW(kOut.c_str());

    // A write that fails leaves no file behind.
    DevilTestFailNextSave();
    // The path is free again here, so the refusal comes from the forced failure and not from an
    // existing file.
    EXPECT_FALSE(ilSaveImage(kOut.c_str()));
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(kOut.c_str()));
}

TEST_F(DevilImages, NamesAreFreshAndCountedAndBindingFollowsThem)
{
    // Counts are compared with this start value, because the image made by SetUp is already alive.
    const unsigned uBefore = DevilTestLiveImages();
    unsigned kNames[3] = {};
    ilGenImages(3, kNames);
    EXPECT_EQ(uBefore + 3, DevilTestLiveImages());
    for (unsigned u : kNames)
    {
        EXPECT_NE(0u, u);
        EXPECT_NE(uImage, u);
    }
    EXPECT_NE(kNames[0], kNames[1]);
    EXPECT_NE(kNames[1], kNames[2]);

    ilBindImage(kNames[1]);
    EXPECT_FALSE(DevilTestPixels(nullptr, nullptr)) << "a fresh image is empty";
    ASSERT_TRUE(ilLoadImage(Fixture(L"rgb8_raw.psd").c_str()));
    // kNames[1] is bound at this point, so deleting it must unbind it as well; the load that
    // follows then has no target.
    ilDeleteImages(3, kNames);
    EXPECT_EQ(uBefore, DevilTestLiveImages());
    EXPECT_FALSE(ilLoadImage(Fixture(L"rgb8_raw.psd").c_str())) << "the bound image was deleted";
    ilBindImage(kNames[1]);
    EXPECT_FALSE(DevilTestPixels(nullptr, nullptr)) << "a deleted name binds nothing";

    unsigned uNext = 0;
    ilGenImages(1, &uNext);
    EXPECT_GT(uNext, kNames[2]) << "names are not reused";
    ilDeleteImages(1, &uNext);
    ilInit(); // again: harmless
    ilBindImage(uImage);
}

TEST_F(DevilImages, FailedLoadKeepsThePreviousPixels)
{
    ASSERT_TRUE(ilLoadImage(Fixture(L"rgb8_rle.psd").c_str()));
    EXPECT_FALSE(ilLoadImage(L"tests\\devil\\no_such_file.psd"));
    EXPECT_FALSE(ilLoadImage(Fixture(L"pattern.rgba").c_str())) << "raw bytes are no image";
    EXPECT_FALSE(ilLoadImage(L"tests\\devil")) << "a folder";
    ExpectPattern(false, false, 0, "after failed loads");
}

// A PSD cut anywhere in its image data is refused (stb alone would fill the
// missing end with black and succeed); the whole file still loads.
TEST_F(DevilImages, PsdsCutShortAreRefused)
{
    for (const wchar_t* lpName : {L"rgb8_rle.psd", L"rgba8_raw.psd", L"rgb8_raw.psd", L"rgb16_rle.psd",
                                  L"rgb16_raw.psd", L"grey8_rle.psd", L"grey8_raw.psd"})
    {
        FILE* f = _wfopen(Fixture(lpName).c_str(), L"rb");
        ASSERT_TRUE(f);
        std::vector<unsigned char> kWhole(1 << 20);
        kWhole.resize(fread(kWhole.data(), 1, kWhole.size(), f));
        fclose(f);
        const std::wstring kPath = Fixture(L"cut.psd");
        // The cut of 0 is the control that must load; the cut of 1 catches a length check that is
        // off by one byte.
        for (size_t dwCut : {size_t(0), size_t(1), size_t(17), kWhole.size() / 3})
        {
            f = _wfopen(kPath.c_str(), L"wb");
            ASSERT_TRUE(f);
            fwrite(kWhole.data(), 1, kWhole.size() - dwCut, f);
            fclose(f);
            EXPECT_EQ(dwCut == 0, ilLoadImage(kPath.c_str())) << lpName << " cut " << dwCut;
        }
        DeleteFileW(kPath.c_str());
    }
}

// A header announcing more than the caps is refused before decoding.
TEST_F(DevilImages, OversizedHeadersAreRefused)
{
    struct SCase
    {
        // Not a fixture: the loop writes this file from rgb8_rle.psd with a changed header and
        // deletes it again.
        const wchar_t* lpFile;
        // Each size breaks one cap only: 20000 and 16385 exceed the side of 16384 with few pixels,
        // while 9000 by 9000 is within it but needs 324,000,000 bytes, above 256 MiB
        // (268,435,456).
        unsigned w, h;
    } kCases[] = {{L"huge_side.psd", 20000, 4}, {L"huge_area.psd", 9000, 9000}, {L"huge_side_rle.psd", 4, 16385}};
    for (const SCase& c : kCases)
    {
        FILE* f = _wfopen(Fixture(L"rgb8_rle.psd").c_str(), L"rb");
        ASSERT_TRUE(f);
        std::vector<unsigned char> k(4096);
        k.resize(fread(k.data(), 1, k.size(), f));
        fclose(f);
        for (int i = 0; i < 4; ++i)
        {
            // The PSD header keeps the height at byte 14 and the width at byte 18, high byte
            // first: 20000 is 0x4E20 and becomes 00 00 4E 20.
            k[14 + i] = static_cast<unsigned char>(c.h >> (24 - 8 * i));
            k[18 + i] = static_cast<unsigned char>(c.w >> (24 - 8 * i));
        }
        const std::wstring kPath = Fixture(c.lpFile);
        f = _wfopen(kPath.c_str(), L"wb");
        fwrite(k.data(), 1, k.size(), f);
        fclose(f);
        EXPECT_FALSE(ilLoadImage(kPath.c_str()));
        DeleteFileW(kPath.c_str());
    }
}

// Seeded mutations and cuts of every format: an image or false, never a
// crash, never an image above the caps.
TEST_F(DevilImages, DamagedFilesNeverCrash)
{
    const wchar_t* kSeeds[] = {L"rgb8_rle.psd", L"rgba8_raw.psd", L"rgb16_rle.psd", L"grey8_rle.psd",
                               L"pattern.tga",  L"pattern.png",   L"pattern.jpg"};
    // The fixed seed repeats the same damage on every run, so a failing round can be reproduced.
    std::mt19937 kRandom(107);
    const std::wstring kPath = Fixture(L"fuzz.bin");
    int iLoaded = 0;
    for (int iRound = 0; iRound < 2000; ++iRound)
    {
        FILE* f = _wfopen(Fixture(kSeeds[iRound % 7]).c_str(), L"rb");
        ASSERT_TRUE(f);
        std::vector<unsigned char> k(8192);
        k.resize(fread(k.data(), 1, k.size(), f));
        fclose(f);
        const int iEdits = 1 + kRandom() % 8;
        for (int e = 0; e < iEdits; ++e)
            k[kRandom() % k.size()] = static_cast<unsigned char>(kRandom());
        // Cuts come after the edits, because the edits take a remainder by the size and an empty
        // vector would divide by zero; a cut may leave 0 bytes.
        if (kRandom() % 3 == 0)
            k.resize(kRandom() % k.size());
        f = _wfopen(kPath.c_str(), L"wb");
        ASSERT_TRUE(f);
        if (!k.empty())
            fwrite(k.data(), 1, k.size(), f);
        fclose(f);
        if (ilLoadImage(kPath.c_str()))
        {
            ++iLoaded;
            unsigned w = 0, h = 0;
            ASSERT_TRUE(DevilTestPixels(&w, &h));
            ASSERT_TRUE(w <= 16384 && h <= 16384 && 4ull * w * h <= (256ull << 20));
        }
    }
    DeleteFileW(kPath.c_str());
    // Without this check a loader that refused every file would pass the test.
    EXPECT_GT(iLoaded, 0) << "some mutations leave a readable image";
}
} // namespace
