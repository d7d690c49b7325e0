// Mutated images and glyph tables: the frame buffer's TGA and Photoshop
// readers, the toolkit's TGA decoder and the glyph reader either give a
// valid result or an error with a log line, never a crash, never more than a
// bounded time or memory per input.
#include "core_file_parser.h"
#include "core_file_saver.h"
#include "core_graphics_framebuffer.h"
#include "core_graphics_glyph.h"
#include "core_gui_bitmap.h"

#include "core_test_files.h"
#include "core_test_fuzz.h"
#include "core_test_packages.h"

#include <gtest/gtest.h>

namespace
{
// The TGA files our writer makes (bottom-up and run-length variants made by
// hand beside them), a Photoshop header, and fragments of headers.
std::vector<fuzztest::Bytes> ImageSeeds()
{
    CTestFiles kFiles;
    std::vector<fuzztest::Bytes> kSeeds;
    CGraphics_FrameBuffer kImage;
    kImage.Create(5, 3);
    // The first two pixels of each row are equal and the others vary, so the picture holds both
    // repeated and changing colours. At x = 4, y = 2 the value is 0x80A0008C.
    for (unsigned long y = 0; y < 3; ++y)
        for (unsigned long x = 0; x < 5; ++x)
            kImage.SetColor(x, y, x < 2 ? 0xFF112233 : 0x80000000 | (x * 40) << 16 | y * 70);
    std::wstring kPath = kFiles.Path(L"fuzz_seed.tga");
    kImage.SaveToFile(kPath.c_str(), FrameBuffer_FormatTGA);
    fuzztest::Bytes kTga = CTestFiles::Read(kPath);
    kSeeds.push_back(kTga);
    // Keeps the 18-byte TGA header, and with it the 5 x 3 size, then changes the image type to
    // run-length true colour, the depth to 24 bits and the descriptor to bottom-up without alpha
    // bits.
    fuzztest::Bytes kRle(kTga.begin(), kTga.begin() + 18);
    kRle[2] = 10;
    kRle[16] = 24;
    kRle[17] = 0;
    // A packet byte with the high bit set repeats one pixel, otherwise raw pixels follow; the low
    // seven bits hold the count less one. So 0x84 repeats 1, 2, 3 five times, and 0x02 introduces
    // three raw pixels, the nine bytes 4 to 12.
    for (unsigned char c : {0x84, 1, 2, 3, 0x02, 4, 5, 6, 7, 8, 9, 10, 11, 12, 0x8A, 13, 14, 15})
        kRle.push_back(c);
    kSeeds.push_back(kRle);
    // Photoshop numbers are big-endian: version 1, six reserved bytes, 3 channels, height 16,
    // width 32, depth 8, mode 3. An empty colour section and a two-byte resource section follow,
    // and the data ends there, before any pixels.
    kSeeds.push_back({'8', 'B', 'P', 'S', 0, 1, 0, 0, 0, 0, 0, 0, 0, 3, 0, 0, 0, 16, 0, 0, 0, 32, 0, 8, 0, 3,
                      0, 0, 0, 0, 0, 0, 0, 2, 9, 9});
    return kSeeds;
}
} // namespace

TEST(ImageFuzz, MutatedImagesLoadOrFailWithALogLine)
{
    // Pieces that matter in a header: two little-endian sizes of 32767, image types, bit depths,
    // the top-down flag, run-length packet bytes and the Photoshop signature.
    std::vector<fuzztest::Bytes> kFragments = {{0xFF, 0x7F, 0xFF, 0x7F}, {0, 0}, {10}, {1}, {32}, {24}, {0x20},
                                               {0xFF}, {0x80}, {'8', 'B', 'P', 'S'}};
    fuzztest::CMutator kMutator(20260117, ImageSeeds(), kFragments);
    fuzztest::CBounds kBounds;
    unsigned long dwLoaded = 0;
    CLogCapture kLog;
    for (size_t i = 0; i < 3000; ++i)
    {
        const fuzztest::Bytes kInput = kMutator.Next();
        // Every third input goes to the Photoshop reader, the other 2000 to the TGA reader. The
        // toolkit's decoder gets all of them as TGA.
        const unsigned long dwFormat = static_cast<unsigned long>(i % 3 == 2 ? FrameBuffer_FormatPSD : FrameBuffer_FormatTGA);
        // Emptied for each input, or a line logged for an earlier one would satisfy the check
        // below.
        kLog.kErrors.clear();
        kBounds.Begin();
        CFile_Parser kParser;
        kParser.AddMemory(kInput.data(), static_cast<unsigned long>(kInput.size()));
        CGraphics_FrameBuffer kBuffer;
        const Result eBuffer = kBuffer.LoadFromParser(kParser, dwFormat);
        // Starts as null so that the delete[] below is harmless when decoding fails without
        // setting it.
        unsigned long dwWidth = 0, dwHeight = 0, *lpPixels = nullptr;
        const Result eDecoded = DecodeTgaImage(kInput.data(), static_cast<unsigned long>(kInput.size()), &dwWidth,
                                               &dwHeight, &lpPixels);
        delete[] lpPixels;
        if (!kBounds.End(i))
            break;
        // The decoder may refuse an empty input silently; the frame buffer must log even then.
        if (eBuffer != Res_Ok || (eDecoded != Res_Ok && kInput.size()))
        {
            ASSERT_FALSE(kLog.kErrors.empty()) << "input " << i << ": an error without a log line";
        }
        if (eBuffer == Res_Ok && dwFormat == FrameBuffer_FormatTGA)
        {
            ++dwLoaded;
            // The picture may only grow with the input: an 18-byte file may give at most 4 * 18 +
            // 65536 = 65608 pixels. The product is taken in 64 bits so that a huge size can't wrap
            // round to a small one.
            ASSERT_LE(static_cast<unsigned long long>(kBuffer.GetWidth()) * kBuffer.GetHeight(),
                      4ull * kInput.size() + 65536) << "input " << i;
        }
    }
    // Without this the test would also pass with a reader that refuses everything.
    EXPECT_GT(dwLoaded, 100u); // the seeds and harmless mutations still load
}

// The memory bound sees what a reader fills (a 4 GB image once passed
// unnoticed as a black picture).
TEST(ImageFuzz, TheMemoryBoundSeesCommittedMemory)
{
    const unsigned long long qwBefore = fuzztest::PeakCommit();
    void* lpBlock = VirtualAlloc(nullptr, 96u << 20, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
    ASSERT_NE(lpBlock, nullptr);
    memset(lpBlock, 1, 96u << 20);
    // Asks for 90 of the 96 MB, which leaves some slack in the measurement.
    EXPECT_GE(fuzztest::PeakCommit() - qwBefore, 90ull << 20);
    VirtualFree(lpBlock, 0, MEM_RELEASE);
}

TEST(ImageFuzz, MutatedGlyphTablesNeverCrash)
{
    CGraphics_Glyph kGlyphs[Glyph_TableSize], kGlow[Glyph_TableSize];
    // Lays the glyphs out in a 16 x 16 grid of 16-unit cells; glyph 17 lands at x = 16, y = 16.
    for (int i = 0; i < Glyph_TableSize; ++i)
    {
        kGlyphs[i].x = static_cast<float>(i % 16) * 16;
        kGlyphs[i].y = static_cast<float>(i / 16) * 16;
        kGlyphs[i].w = kGlyphs[i].h = 15;
        kGlow[i] = kGlyphs[i];
    }
    // The parser is the saver's target, so it is declared first and outlives it; the saver is
    // closed before the data is read.
    CFile_Parser kTable;
    CFile_Saver kSaver;
    kSaver.SaveToMemory(&kTable, 0);
    SaveGlyphTable(&kSaver, kGlyphs, 2.0f, kGlow, 3);
    kSaver.Close();
    // Seeds: the first glyphs of the table as written, and one glyph block.
    fuzztest::Bytes kWhole(kTable.GetData(), kTable.GetData() + std::min<unsigned long>(kTable.GetSize(), 1200));
    std::vector<fuzztest::Bytes> kSeeds = {kWhole, fuzztest::Wide(L"{\r\nx: 1\r\ny: 2\r\nw: 3\r\nh: 4\r\nleading: 1\r\n"
                                                                 L"codepoint: 65\r\npos: 1 2 3 4\r\n}\r\n")};
    // Among the fragments, 1e39 is beyond the largest float and 99999999999 is beyond 32 bits.
    std::vector<fuzztest::Bytes> kFragments = {fuzztest::Wide(L"pos: ", false), fuzztest::Wide(L"codepoint: 99999999999", false),
                                               fuzztest::Wide(L"{", false), fuzztest::Wide(L"}", false),
                                               fuzztest::Wide(L"\r\n", false), fuzztest::Wide(L"1e39", false),
                                               fuzztest::Wide(L"nan", false), fuzztest::Wide(L"-", false)};
    fuzztest::CMutator kMutator(4242, kSeeds, kFragments);
    fuzztest::CBounds kBounds;
    for (size_t i = 0; i < 3000; ++i)
    {
        const fuzztest::Bytes kInput = kMutator.Next();
        kBounds.Begin();
        CFile_Parser kParser;
        kParser.AddMemory(kInput.data(), static_cast<unsigned long>(kInput.size()));
        wchar_t szLine[Parser_LineSize];
        CGraphics_Glyph kGlyph;
        // Load runs after every line, whatever it says, so it also starts in places where no glyph
        // block begins. One glyph takes all the results, and the loop relies on the parser moving
        // forward to its end.
        while (kParser.GetBlockLine(szLine) == Res_Ok)
            kGlyph.Load(&kParser);
        // The texture size is valid, so the mapping works on whatever numbers were parsed. Its
        // result and the saved text go unchecked, as only crashes and the bounds count here.
        kGlyph.MapOnTexture(256, 256);
        CFile_Parser kOut;
        CFile_Saver kWriter;
        kWriter.SaveToMemory(&kOut, 0);
        kGlyph.Save(&kWriter);
        if (!kBounds.End(i))
            break;
    }
}
