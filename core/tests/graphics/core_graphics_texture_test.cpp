// Textures on a real device: files written by the frame buffer and by hand
// become 2D, cube and volume textures that draw, shrink by their flags,
// survive device resets, and bad files that give no texture; dynamic
// textures filled from memory and from a frame buffer.
#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "core_test_graphics.h"
#include "core_test_log.h"
#include "core_test_blocktext.h"
#include "core_test_files.h"

#include "core_file_parser.h"
#include "core_graphics_framebuffer.h"
#include "core_graphics_lockcheck.h"
#include "core_graphics_texture.h"
#include "core_system_streamer.h"

using namespace graphics_test;

namespace
{
// Makes textures through the graphics system, the texture manager or a parser, then judges them by
// what can be read back: sizes, interface pointers, locked texels and back-buffer pixels. The
// helpers write pictures whose colours can be computed again at another size, so a test compares
// with a formula and needs no stored image. The reset tests share one order: create, check the
// released state while the device is being reset or is lost, bring the device back, check again.
// Managed resources are followed through the manager, while dynamic textures have to be
// invalidated and restored by the test's own hooks.
const unsigned long Red = 0xFFFF0000, Green = 0xFF00FF00, Blue = 0xFF0000FF, White = 0xFFFFFFFF;

// Four quarters: red top left, green top right, blue bottom left, white
// bottom right.
unsigned long QuarterColor(unsigned long x, unsigned long y, unsigned long w, unsigned long h)
{
    // The halves use integer division, so at width 8 columns 0 to 3 are left and 4 to 7 are right.
    // At width 1 the half is 0 and the lone column counts as right.
    const bool bRight = x >= w / 2, bBottom = y >= h / 2;
    return bBottom ? (bRight ? White : Blue) : (bRight ? Green : Red);
}

std::wstring WriteQuarters(CTestFiles& kFiles, const wchar_t* lpName, unsigned long w, unsigned long h,
                           unsigned long dwFormat)
{
    CGraphics_FrameBuffer kImage;
    kImage.Create(w, h);
    for (unsigned long y = 0; y < h; ++y)
        for (unsigned long x = 0; x < w; ++x)
            kImage.SetColor(x, y, QuarterColor(x, y, w, h));
    std::wstring kPath = kFiles.Path(lpName);
    // EXPECT is used because this function returns a value, and GoogleTest's ASSERT macros compile
    // only in functions returning void. A failed save is reported here, but the caller still gets
    // the path.
    EXPECT_EQ(kImage.SaveToFile(kPath.c_str(), dwFormat), Res_Ok);
    return kPath;
}

void PutU32(std::vector<unsigned char>& kBytes, size_t dwAt, unsigned long dwValue)
{
    // Copying bytes avoids any demand on alignment. It relies on Windows having a 4-byte unsigned
    // long in little-endian order, as DDS stores it, and the vector must already reach dwAt + 4.
    std::memcpy(&kBytes[dwAt], &dwValue, 4);
}

enum DdsKind
{
    Dds_Cube,
    Dds_Volume,
    Dds_UnknownFormat
};

// A 32-bit DDS file: six faces of a cube, a volume of dwDepth slices with
// its whole mip chain (this platform's image library makes no volume mips of
// its own), or a 2D image of a compression nobody knows. Each face, slice
// and level is filled with one colour.
std::vector<unsigned char> DdsBytes(DdsKind eKind, unsigned long w, unsigned long h, unsigned long dwDepth)
{
    // One entry for each run of texels that gets its own colour: a face for a cube, a mip level
    // with all its slices for a volume, the whole image otherwise.
    std::vector<unsigned long> kLevelTexels;
    // Each edge halves but stops at 1, and the loop ends after the 1x1x1 level has been stored.
    // For 8x8x4 the levels are 8x8x4, 4x4x2, 2x2x1 and 1x1x1, so the entries are 256, 32, 4 and 1.
    if (eKind == Dds_Volume)
        for (unsigned long lw = w, lh = h, ld = dwDepth;; lw = lw > 1 ? lw / 2 : 1, lh = lh > 1 ? lh / 2 : 1,
                           ld = ld > 1 ? ld / 2 : 1)
        {
            kLevelTexels.push_back(lw * lh * ld);
            if (lw == 1 && lh == 1 && ld == 1)
                break;
        }
    else
        kLevelTexels.assign(eKind == Dds_Cube ? 6 : 1, w * h);
    unsigned long dwTexels = 0;
    for (unsigned long n : kLevelTexels)
        dwTexels += n;
    // 128 bytes are the magic word plus the 124-byte header. The 8x8x4 volume has 293 texels and
    // so takes 128 + 1172 = 1300 bytes. Fields that are not set below stay zero.
    std::vector<unsigned char> kBytes(128 + dwTexels * 4, 0);
    std::memcpy(&kBytes[0], "DDS ", 4);
    // Offsets count from the start of the file, so each one is 4 more than the field's place
    // inside the header structure.
    PutU32(kBytes, 4, 124);
    // The volume adds the flags that declare its depth and mip count valid. They must agree with
    // the two fields written at 24 and 28.
    PutU32(kBytes, 8, 0x1 | 0x2 | 0x4 | 0x1000 | (eKind == Dds_Volume ? 0x800000 | 0x20000 : 0));
    PutU32(kBytes, 12, h);
    PutU32(kBytes, 16, w);
    PutU32(kBytes, 20, w * 4);
    PutU32(kBytes, 24, eKind == Dds_Volume ? dwDepth : 0);
    PutU32(kBytes, 28, eKind == Dds_Volume ? static_cast<unsigned long>(kLevelTexels.size()) : 1);
    PutU32(kBytes, 76, 32);
    // The unknown image declares a four-character code in place of bit masks. Its header is
    // otherwise well formed, so the code is what the loader has to stumble on.
    if (eKind == Dds_UnknownFormat)
    {
        PutU32(kBytes, 80, 0x4);
        std::memcpy(&kBytes[84], "QQQQ", 4);
    }
    else
    {
        PutU32(kBytes, 80, 0x40 | 0x1);
        PutU32(kBytes, 88, 32);
        // The masks match D3DFMT_A8R8G8B8: a texel written as 0xAARRGGBB needs no swapping of
        // channels.
        PutU32(kBytes, 92, 0x00FF0000);
        PutU32(kBytes, 96, 0x0000FF00);
        PutU32(kBytes, 100, 0x000000FF);
        PutU32(kBytes, 104, 0xFF000000);
    }
    PutU32(kBytes, 108, 0x1000 | (eKind == Dds_UnknownFormat ? 0 : 0x8) | (eKind == Dds_Volume ? 0x400000 : 0));
    PutU32(kBytes, 112, eKind == Dds_Cube ? 0x200 | 0xFC00 : eKind == Dds_Volume ? 0x200000 : 0);
    size_t dwAt = 128;
    // Runs follow each other without gaps, as DDS lays out faces and levels. Only blue differs
    // between them: run 0 gets 20, run 1 gets 60, and the sixth cube face gets 220, still within
    // one byte.
    for (size_t s = 0; s < kLevelTexels.size(); ++s)
        for (unsigned long i = 0; i < kLevelTexels[s]; ++i, dwAt += 4)
            PutU32(kBytes, dwAt, 0xFF000000 | static_cast<unsigned long>(s * 40 + 20));
    return kBytes;
}

// The member order is the one D3DFVF_XYZRHW | D3DFVF_TEX1 prescribes. Reordering or adding members
// without changing the vertex format in DrawTexturedQuad would make the device misread the
// vertices.
struct STexturedVertex
{
    float x, y, z, rhw, u, v;
};

// Draws the texture over the screen rectangle with point sampling.
void DrawTexturedQuad(IDirect3DDevice9* lpDevice, IDirect3DBaseTexture9* lpTexture, float x0, float y0, float x1,
                      float y1)
{
    // Direct3D 9 puts pixel centres at whole coordinates, so the half-pixel shift lines texel
    // edges up with pixel edges. Without it point sampling could pick the neighbouring texel along
    // the borders. With rhw given, the positions are already in screen space and no matrices
    // apply.
    const STexturedVertex kQuad[4] = {{x0 - 0.5f, y0 - 0.5f, 0.5f, 1, 0, 0},
                                      {x1 - 0.5f, y0 - 0.5f, 0.5f, 1, 1, 0},
                                      {x1 - 0.5f, y1 - 0.5f, 0.5f, 1, 1, 1},
                                      {x0 - 0.5f, y1 - 0.5f, 0.5f, 1, 0, 1}};
    // Both triangles run counter-clockwise on screen, for example top left, bottom left, bottom
    // right. Direct3D's default cull mode drops that winding, and this function sets no cull mode,
    // so it depends on the state the device already has.
    const WORD kIndices[6] = {0, 3, 2, 0, 2, 1};
    lpDevice->SetVertexShader(nullptr);
    lpDevice->SetPixelShader(nullptr);
    lpDevice->SetFVF(D3DFVF_XYZRHW | D3DFVF_TEX1);
    lpDevice->SetTexture(0, lpTexture);
    lpDevice->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_POINT);
    lpDevice->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
    lpDevice->SetSamplerState(0, D3DSAMP_MIPFILTER, D3DTEXF_NONE);
    // The stage passes the texture colour through alone. The vertices carry no diffuse colour, and
    // with modulation the result would depend on a value not given here.
    lpDevice->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    lpDevice->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    lpDevice->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, 4, 2, kIndices, D3DFMT_INDEX16, kQuad,
                                     sizeof(STexturedVertex));
    // The device holds a reference to a bound texture. Unbinding ends it, so a later release
    // really frees the texture and a default-pool one does not block a reset.
    lpDevice->SetTexture(0, nullptr);
}

// The texels of level 0 of a lockable 2D texture, row after row.
std::vector<DWORD> ReadTexels(IDirect3DTexture9* lpTexture)
{
    // Stays empty when the texture is null, has no description or cannot be locked, so a caller
    // that compares sizes or contents sees the failure. The caller must pass a format of 4 bytes
    // per texel, which is not checked here.
    std::vector<DWORD> kTexels;
    D3DSURFACE_DESC kDesc;
    D3DLOCKED_RECT kLocked;
    if (!lpTexture || FAILED(lpTexture->GetLevelDesc(0, &kDesc)) ||
        FAILED(lpTexture->LockRect(0, &kLocked, nullptr, D3DLOCK_READONLY)))
        return kTexels;
    for (UINT y = 0; y < kDesc.Height; ++y)
    {
        // Rows are stepped by the pitch the lock returned, since the driver may pad them beyond
        // Width * 4 bytes.
        const DWORD* lpRow = reinterpret_cast<const DWORD*>(static_cast<const unsigned char*>(kLocked.pBits) +
                                                            y * kLocked.Pitch);
        kTexels.insert(kTexels.end(), lpRow, lpRow + kDesc.Width);
    }
    lpTexture->UnlockRect(0);
    return kTexels;
}

class GraphicsTexture : public CGraphicsFixture
{
protected:
    CTestFiles kFiles;

    Result CreateFrom(CGraphics_Texture& kTexture, const std::wstring& kPath, unsigned long dwFlags)
    {
        return lpSystem->CreateTexture(&kTexture, kPath.c_str(), dwFlags);
    }
};
} // namespace

TEST_F(GraphicsTexture, TgaAndDdsFilesOfTheFrameBufferDrawOnAQuad)
{
    const struct
    {
        const wchar_t* lpName;
        unsigned long dwFormat;
    } kFormats[] = {{L"quarters.tga", FrameBuffer_FormatTGA}, {L"quarters.dds", FrameBuffer_FormatDDS}};
    for (const auto& kFormat : kFormats)
    {
        SCOPED_TRACE(testing::Message() << kFormat.dwFormat);
        const std::wstring kPath = WriteQuarters(kFiles, kFormat.lpName, 8, 8, kFormat.dwFormat);
        CGraphics_Texture kTexture;
        ASSERT_EQ(CreateFrom(kTexture, kPath, 0), Res_Ok);
        // The type number is 0 for a 2D texture. The cube and volume test expects 2 for a cube and
        // 1 for a volume, and in each case the getters of the other kinds give null.
        EXPECT_EQ(kTexture.GetType(), 0u);
        EXPECT_EQ(kTexture.GetWidth(), 8u);
        EXPECT_EQ(kTexture.GetHeight(), 8u);
        EXPECT_EQ(kTexture.GetDepth(), 0u);
        EXPECT_STREQ(kTexture.GetName(), kPath.c_str());
        ASSERT_NE(kTexture.GetTexture(), nullptr);
        EXPECT_EQ(kTexture.GetVolume(), nullptr);
        EXPECT_EQ(kTexture.GetCube(), nullptr);
        EXPECT_NE(kTexture.GetSurface(0), nullptr);

        ASSERT_EQ(Frame(0x000000, [&] { DrawTexturedQuad(lpDevice, kTexture.GetTexture(), 0, 0, 80, 80); }), 1);
        // The 8x8 texture covers 80x80 pixels, so each texel is a 10x10 block and the steps 5, 15,
        // 25 and so on hit every block once near its middle. The mask removes alpha, which the
        // read-back colour does not carry.
        for (unsigned long y = 5; y < 80; y += 10)
            for (unsigned long x = 5; x < 80; x += 10)
                ASSERT_EQ(ReadBackBufferPixel(lpDevice, x, y), QuarterColor(x, y, 80, 80) & 0xFFFFFF)
                    << x << "," << y;
        // A pixel outside the quad must keep the clear colour, which shows that the drawing was
        // confined to the rectangle.
        EXPECT_EQ(ReadBackBufferPixel(lpDevice, 100, 100), 0u);
    }
}

TEST_F(GraphicsTexture, SizeFlagsShrinkTwoDimensionalTexturesWholly)
{
    // The expected sizes fix how the flags combine. Alone, 0x4 halves each edge and 0x8 quarters
    // it, so 16x8 becomes 4x2. Adding 0x2 to 0x4 leaves 8x8 as it is, and 0x8 together with 0x10
    // gives the same 4x2 as 0x8 alone.
    const struct
    {
        unsigned long w, h, dwFlags, dwWidth, dwHeight;
    } kCases[] = {
        {1024, 512, 0x4, 512, 256}, {8, 8, 0x10, 1, 1},  {8, 8, 0x6, 8, 8},  {8, 8, 0, 8, 8},
        {16, 8, 0x8, 4, 2},         {16, 8, 0x18, 4, 2}, {8, 8, 0x20, 8, 8},
    };
    for (const auto& k : kCases)
    {
        SCOPED_TRACE(testing::Message() << k.w << "x" << k.h << " flags " << k.dwFlags);
        const std::wstring kPath = WriteQuarters(kFiles, L"shrink.tga", k.w, k.h, FrameBuffer_FormatTGA);
        CFile_Parser kParser;
        ASSERT_EQ(kParser.Load(kPath.c_str(), 0), Res_Ok);
        CGraphics_Texture kTexture;
        // CreateFromParser is called directly here, without the system's CreateTexture in between,
        // so the texture must be given its system first. Without one it returns Res_Error.
        kTexture.SetGraphicsSystem(lpSystem);
        ASSERT_EQ(kTexture.CreateFromParser(&kParser, k.dwFlags), Res_Ok);
        EXPECT_EQ(kTexture.GetWidth(), k.dwWidth);
        EXPECT_EQ(kTexture.GetHeight(), k.dwHeight);
        // A smaller texture shows the whole picture, not a corner of it.
        const std::vector<DWORD> kTexels = ReadTexels(kTexture.GetTexture());
        ASSERT_EQ(kTexels.size(), k.dwWidth * k.dwHeight);
        // Below two texels an edge has no halves to tell apart: the single texel of a 1x1 result
        // stands for all four colours, so no quarter can be compared.
        if (k.dwWidth < 2 || k.dwHeight < 2)
            continue;
        for (unsigned long y = 0; y < k.dwHeight; ++y)
            for (unsigned long x = 0; x < k.dwWidth; ++x)
                ASSERT_EQ(kTexels[y * k.dwWidth + x], QuarterColor(x, y, k.dwWidth, k.dwHeight)) << x << "," << y;
    }
}

TEST_F(GraphicsTexture, CubeAndVolumeTexturesAreReadAgainAtFullSizeAfterAReset)
{
    const std::wstring kCube = kFiles.WithBytes(L"sky.dds", DdsBytes(Dds_Cube, 8, 8, 0));
    const std::wstring kVolume = kFiles.WithBytes(L"fog.dds", DdsBytes(Dds_Volume, 8, 8, 4));
    const std::wstring kFlat = WriteQuarters(kFiles, L"flat.tga", 8, 8, FrameBuffer_FormatTGA);

    // Through the texture manager, which invalidates and restores them.
    TGraphicsResourceManager<CGraphics_Texture>* lpManager = lpSystem->GetTextureManager();
    ASSERT_NE(lpManager, nullptr);
    // The handles stay in scope for the whole test, and the raw pointers taken from them below
    // rely on that. The same texture objects are looked at before and after the reset.
    TResourceManager<CGraphics_Texture>::THandleR kCubeHandle, kVolumeHandle, kFlatHandle;
    ASSERT_EQ(lpManager->CreateResource(kCubeHandle, kCube.c_str(), 0x4, 0), Res_Ok);
    ASSERT_EQ(lpManager->CreateResource(kVolumeHandle, kVolume.c_str(), 0x4, 0), Res_Ok);
    ASSERT_EQ(lpManager->CreateResource(kFlatHandle, kFlat.c_str(), 0x4, 0), Res_Ok);

    CGraphics_Texture* lpCube = kCubeHandle;
    ASSERT_NE(lpCube, nullptr);
    EXPECT_EQ(lpCube->GetType(), 2u);
    EXPECT_EQ(lpCube->GetWidth(), 8u) << "a cube keeps its file's edge whatever the flags";
    ASSERT_NE(lpCube->GetCube(), nullptr);
    EXPECT_EQ(lpCube->GetTexture(), nullptr);
    EXPECT_EQ(lpCube->GetSurface(0), nullptr);

    CGraphics_Texture* lpVolume = kVolumeHandle;
    ASSERT_NE(lpVolume, nullptr);
    EXPECT_EQ(lpVolume->GetType(), 1u);
    EXPECT_EQ(lpVolume->GetWidth(), 4u);
    EXPECT_EQ(lpVolume->GetHeight(), 4u);
    ASSERT_NE(lpVolume->GetVolume(), nullptr);
    EXPECT_EQ(lpVolume->GetDepth(), lpVolume->GetVolume()->GetLevelCount()) << "depth counts the mip levels";
    EXPECT_GE(lpVolume->GetDepth(), 1u);
    EXPECT_EQ(lpVolume->GetSurface(0), nullptr);

    CGraphics_Texture* lpFlat = kFlatHandle;
    ASSERT_NE(lpFlat, nullptr);
    IDirect3DTexture9* lpFlatBefore = lpFlat->GetTexture();
    ASSERT_NE(lpFlatBefore, nullptr);

    // The reset only succeeds when the default-pool cube and volume were
    // released; afterwards they are read again from their files.
    lpSystem->kOnInvalidate = [&] {
        // This hook runs inside UpdateDevice. The checks require the manager to have released both
        // interfaces by then, while the CGraphics_Texture objects themselves live on.
        EXPECT_EQ(lpCube->GetCube(), nullptr);
        EXPECT_EQ(lpVolume->GetVolume(), nullptr);
    };
    ASSERT_EQ(lpSystem->UpdateDevice(), Res_Ok);
    EXPECT_EQ(lpSystem->IsDeviceRestored(), 1);
    ASSERT_NE(lpCube->GetCube(), nullptr);
    EXPECT_EQ(lpCube->GetWidth(), 8u);
    ASSERT_NE(lpVolume->GetVolume(), nullptr);
    EXPECT_EQ(lpVolume->GetWidth(), 8u) << "read again at full size";
    // The full chain of 8, 4, 2 and 1 has 4 levels, which is what the depth counts. The file's 4
    // slices happen to give the same number.
    EXPECT_EQ(lpVolume->GetDepth(), 4u);
    EXPECT_EQ(lpFlat->GetTexture(), lpFlatBefore) << "managed textures survive a reset unchanged";
    EXPECT_EQ(lpFlat->GetWidth(), 4u);

    ASSERT_EQ(Frame(0x000000, [&] { DrawTexturedQuad(lpDevice, lpFlat->GetTexture(), 0, 0, 40, 40); }), 1);
    // The flat texture still has 4x4 texels, each 10 pixels wide here. Pixel (30, 30) falls in
    // texel (3, 3), the white quarter, and (5, 30) in texel (0, 3), the blue one.
    EXPECT_EQ(ReadBackBufferPixel(lpDevice, 30, 30), 0xFFFFFFu);
    EXPECT_EQ(ReadBackBufferPixel(lpDevice, 5, 30), 0x0000FFu);
}

TEST_F(GraphicsTexture, BadFilesGiveALogLineAndNoTexture)
{
    std::vector<unsigned char> kGood;
    {
        const std::wstring kPath = WriteQuarters(kFiles, L"good.tga", 8, 8, FrameBuffer_FormatTGA);
        // The damaged files are cut from or patched into bytes that do load: the same bytes are
        // written out as valid.tga further down and give an 8x8 texture.
        kGood = CTestFiles::Read(kPath);
        ASSERT_GT(kGood.size(), 18u);
    }
    std::vector<unsigned char> kHuge(kGood.begin(), kGood.begin() + 18 + 64);
    // In a TGA header bytes 12 to 15 hold width and height as 16-bit values, so the file claims
    // 65535 by 65535 pixels with only 64 bytes behind its 18-byte header.
    kHuge[12] = kHuge[13] = kHuge[14] = kHuge[15] = 0xFF;
    std::vector<unsigned char> kDdsHeader = DdsBytes(Dds_Cube, 8, 8, 0);
    // Cutting at 60 bytes ends the file inside the 128 bytes of magic and header, before the pixel
    // format at 76.
    kDdsHeader.resize(60);
    std::vector<unsigned char> kGarbage(300);
    // The bytes come from a formula rather than a random source, so every run feeds the loader the
    // same garbage.
    for (size_t i = 0; i < kGarbage.size(); ++i)
        kGarbage[i] = static_cast<unsigned char>(i * 37 + 11);

    const struct
    {
        const wchar_t* lpName;
        std::vector<unsigned char> kBytes;
        const wchar_t* lpLogLine;
    } kCases[] = {
        {L"truncated_header.tga", std::vector<unsigned char>(kGood.begin(), kGood.begin() + 10),
         L"Core::CGraphics_Texture: failed to create texture "},
        {L"truncated_header.dds", kDdsHeader, L"Core::CGraphics_Texture: failed to create texture "},
        {L"unknown_format.dds", DdsBytes(Dds_UnknownFormat, 8, 8, 0),
         L"Core::CGraphics_Texture: failed to create texture "},
        {L"huge_size.tga", kHuge, L"Core::CGraphics_Texture: failed to create texture "},
        {L"garbage.tga", kGarbage, L"Core::CGraphics_Texture: failed to create texture "},
        {L"empty.dds", {}, L"Core::CGraphics_Texture: failed to create texture "},
        {nullptr, {}, L"Core::CGraphics_Texture: failed to load texture"},
    };
    for (const auto& k : kCases)
    {
        // The entry without a name stands for a file that is never written. It expects a different
        // log line: loading fails there, while an empty file does load and fails only when the
        // texture is created.
        const std::wstring kPath = k.lpName ? kFiles.WithBytes(k.lpName, k.kBytes) : kFiles.Path(L"missing.dds");
        SCOPED_TRACE(std::string(kPath.begin(), kPath.end()));
        logtest::CScratchLog kLog(L"texture_bad_file_log.htm");
        CGraphics_Texture kTexture;
        EXPECT_EQ(CreateFrom(kTexture, kPath, 0), Res_Error);
        EXPECT_EQ(kTexture.GetTexture(), nullptr);
        EXPECT_EQ(kTexture.GetVolume(), nullptr);
        EXPECT_EQ(kTexture.GetCube(), nullptr);
        EXPECT_EQ(kTexture.GetWidth(), 0u);
        EXPECT_NE(kLog.Text().find(k.lpLogLine), std::wstring::npos);
    }
    // A texture that failed can be created again.
    CGraphics_Texture kTexture;
    const std::wstring kPath = kFiles.WithBytes(L"garbage2.tga", kGarbage);
    // The same object is used for the failure and the success after it, so a failed creation must
    // leave nothing behind that hinders the next one.
    EXPECT_EQ(CreateFrom(kTexture, kPath, 0), Res_Error);
    const std::wstring kValid = kFiles.WithBytes(L"valid.tga", kGood);
    EXPECT_EQ(CreateFrom(kTexture, kValid, 0), Res_Ok);
    EXPECT_EQ(kTexture.GetWidth(), 8u);
    EXPECT_EQ(lpSystem->CreateTexture(nullptr, kValid.c_str(), 0), Res_Error);
    CGraphics_Texture kNoSystem;
    CFile_Parser kParser;
    ASSERT_EQ(kParser.Load(kValid.c_str(), 0), Res_Ok);
    // The parser holds a valid file here, so the refusal can only come from the missing system.
    // The next call lacks both.
    EXPECT_EQ(kNoSystem.CreateFromParser(&kParser, 0), Res_Error);
    EXPECT_EQ(kNoSystem.CreateFromParser(nullptr, 0), Res_Error);
}

TEST_F(GraphicsTexture, CursorComesFromATextureHandleAndIsReloadedAfterALostDevice)
{
    const std::wstring kPath = WriteQuarters(kFiles, L"cursor.tga", 32, 32, FrameBuffer_FormatTGA);
    TResourceManager<CGraphics_Texture>::THandleR kHandle;
    ASSERT_EQ(lpSystem->GetTextureManager()->CreateResource(kHandle, kPath.c_str(), 0, 0), Res_Ok);
    CGraphics_Texture* lpTexture = kHandle;
    ASSERT_NE(lpTexture, nullptr);
    ASSERT_EQ(lpSystem->SetCursor(kHandle, 0), Res_Ok);
    EXPECT_EQ(lpSystem->GetCursorTexture(), lpTexture->GetTexture());
    EXPECT_EQ(lpSystem->SetCursor(kHandle, 0), Res_Ok);
    // An empty handle is refused without clearing the cursor: the texture set before is still
    // there at the check after kHandle.Destroy().
    EXPECT_EQ(lpSystem->SetCursor(TResourceManager<CGraphics_Texture>::THandleR(), 0), Res_Error);
    kHandle.Destroy();
    EXPECT_NE(lpSystem->GetCursorTexture(), nullptr) << "the system's own handle keeps the cursor";

    // After a lost device the frame resets it and loads the standard cursor
    // from the sample data.
    LoseDevice();
    EXPECT_EQ(lpSystem->GetCursorTexture(), nullptr);
    // Drawing frames is what brings the device back, so the cursor can be expected again only
    // after a frame has succeeded.
    ASSERT_EQ(FrameUntilDrawn(0x000000, 2000), 1);
    IDirect3DTexture9* lpCursor = lpSystem->GetCursorTexture();
    ASSERT_NE(lpCursor, nullptr);
    D3DSURFACE_DESC kDesc;
    ASSERT_EQ(lpCursor->GetLevelDesc(0, &kDesc), D3D_OK);
    EXPECT_EQ(kDesc.Width, 32u);
    EXPECT_EQ(kDesc.Height, 32u);
}

TEST_F(GraphicsTexture, DynamicTextureTakesRgbBytesAndFrameBufferPixels)
{
    CGraphics_DynamicTexture kTexture;
    EXPECT_EQ(kTexture.Create(2, 1, 1, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT), Res_Error) << "no system";
    kTexture.SetGraphicsSystem(lpSystem);
    ASSERT_EQ(kTexture.Create(2, 1, 1, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT), Res_Ok);
    EXPECT_EQ(kTexture.GetWidth(), 2u);
    ASSERT_NE(kTexture.GetSurface(), nullptr);
    const unsigned char kBytes[6] = {1, 2, 3, 4, 5, 6};
    ASSERT_EQ(kTexture.UpdateFromMemory(kBytes), Res_Ok);
    // Input is three bytes per pixel with red first, and alpha becomes 0: the bytes 1, 2, 3 turn
    // into 0x00010203. A texture of w by h therefore reads w * h * 3 bytes.
    EXPECT_EQ(ReadTexels(kTexture.GetTexture()), (std::vector<DWORD>{0x00010203, 0x00040506}));
    EXPECT_EQ(kTexture.UpdateFromMemory(nullptr), Res_Error);

    // The top-left corner of a larger frame buffer, row by row.
    ASSERT_EQ(kTexture.Create(3, 2, 1, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT), Res_Ok);
    CGraphics_FrameBuffer kFrame;
    kFrame.Create(5, 4);
    for (unsigned long y = 0; y < 4; ++y)
        for (unsigned long x = 0; x < 5; ++x)
            kFrame.SetColor(x, y, 0xFF000000 | (y << 8) | x);
    ASSERT_EQ(kTexture.UpdateFromFrameBuffer(&kFrame), Res_Ok);
    EXPECT_EQ(ReadTexels(kTexture.GetTexture()),
              (std::vector<DWORD>{0xFF000000, 0xFF000001, 0xFF000002, 0xFF000100, 0xFF000101, 0xFF000102}));
    CGraphics_FrameBuffer kSmall;
    // The 2x8 buffer has 16 pixels, more than the 6 the texture needs, so it is the width that
    // decides and not the total.
    kSmall.Create(2, 8);
    EXPECT_EQ(kTexture.UpdateFromFrameBuffer(&kSmall), Res_Error) << "a narrower frame buffer is refused";
    CGraphics_FrameBuffer kEmpty;
    EXPECT_EQ(kTexture.UpdateFromFrameBuffer(&kEmpty), Res_Error);

    // A default-pool texture is made again, empty and of the same size,
    // around a reset; a managed one is left alone.
    CGraphics_DynamicTexture kManaged;
    kManaged.SetGraphicsSystem(lpSystem);
    // The third argument is 0 because Direct3D 9 does not allow dynamic usage in the managed pool.
    ASSERT_EQ(kManaged.Create(4, 4, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED), Res_Ok);
    IDirect3DTexture9* lpManaged = kManaged.GetTexture();
    // No manager looks after these textures, so the hooks must release and remake them. The
    // surface has to go together with the texture, since one default-pool reference left over
    // makes the reset fail.
    lpSystem->kOnInvalidate = [&] {
        kTexture.Invalidate();
        kManaged.Invalidate();
        EXPECT_EQ(kTexture.GetTexture(), nullptr);
        EXPECT_EQ(kTexture.GetSurface(), nullptr);
    };
    lpSystem->kOnRestore = [&] {
        kTexture.Restore();
        kManaged.Restore();
    };
    ASSERT_EQ(lpSystem->UpdateDevice(), Res_Ok);
    ASSERT_NE(kTexture.GetTexture(), nullptr);
    EXPECT_EQ(kTexture.GetWidth(), 3u);
    EXPECT_EQ(kTexture.GetHeight(), 2u);
    EXPECT_EQ(kManaged.GetTexture(), lpManaged);
    // The remade texture has its size but not its old pixels, so it must be filled again before it
    // is read. Index 5 is row 1, column 2 of the 3-wide texture.
    ASSERT_EQ(kTexture.UpdateFromFrameBuffer(&kFrame), Res_Ok);
    EXPECT_EQ(ReadTexels(kTexture.GetTexture())[5], 0xFF000102u);

    // The updates write 32-bit pixels: a texture of 16-bit ones is refused
    // and keeps its texels, instead of being written past its rows and its
    // surface.
    CGraphics_DynamicTexture kNarrow;
    kNarrow.SetGraphicsSystem(lpSystem);
    ASSERT_EQ(kNarrow.Create(3, 2, 1, D3DFMT_R5G6B5, D3DPOOL_DEFAULT), Res_Ok);
    auto NarrowTexels = [&] {
        std::vector<WORD> k;
        D3DLOCKED_RECT r;
        // The lock passes no discard flag, because discarding would allow fresh memory in place of
        // the texels being checked. If the lock fails the vector stays empty and cannot equal the
        // six expected values.
        if (SUCCEEDED(kNarrow.GetTexture()->LockRect(0, &r, nullptr, 0)))
        {
            for (int y = 0; y < 2; ++y)
                for (int x = 0; x < 3; ++x)
                    k.push_back(reinterpret_cast<const WORD*>(static_cast<const BYTE*>(r.pBits) + y * r.Pitch)[x]);
            kNarrow.GetTexture()->UnlockRect(0);
        }
        return k;
    };
    D3DLOCKED_RECT kRect;
    ASSERT_EQ(kNarrow.GetTexture()->LockRect(0, &kRect, nullptr, 0), D3D_OK);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            reinterpret_cast<WORD*>(static_cast<BYTE*>(kRect.pBits) + y * kRect.Pitch)[x] = 0xA55A;
    kNarrow.GetTexture()->UnlockRect(0);
    const unsigned char kSix[18] = {};
    EXPECT_EQ(kNarrow.UpdateFromMemory(kSix), Res_Error);
    EXPECT_EQ(kNarrow.UpdateFromFrameBuffer(&kFrame), Res_Error);
    EXPECT_EQ(NarrowTexels(), std::vector<WORD>(6, 0xA55A));

    // A static default-pool texture cannot be locked: nothing is written.
    CGraphics_DynamicTexture kStatic;
    kStatic.SetGraphicsSystem(lpSystem);
    ASSERT_EQ(kStatic.Create(2, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT), Res_Ok);
    // The update reports Res_Ok even though the lock is impossible, so its result alone does not
    // tell a caller that pixels arrived.
    EXPECT_EQ(kStatic.UpdateFromMemory(kBytes), Res_Ok);
    kStatic.Destroy();
    EXPECT_EQ(kStatic.GetWidth(), 0u);
    EXPECT_EQ(kStatic.GetTexture(), nullptr);
}

// With the lock check on, a dynamic texture's rows are written into a
// guarded copy of its lock and copied into the texture at the unlock:
// every update keeps its pixels, and none writes past the lock.
TEST_F(GraphicsTexture, DynamicTextureUpdatesGoThroughTheLockCheck)
{
    // The switch and the overrun counter are shared by the whole process. The old setting is put
    // back at the end, and the counter is compared with its value before the test, not with zero.
    const int bWasEnabled = CGraphics_LockCheck::IsEnabled();
    CGraphics_LockCheck::SetEnabled(1);
    const unsigned long dwBefore = CGraphics_LockCheck::GetNumOverruns();
    CGraphics_DynamicTexture kTexture;
    kTexture.SetGraphicsSystem(lpSystem);
    ASSERT_EQ(kTexture.Create(3, 2, 1, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT), Res_Ok);
    // The last two values have mixed channels, and one has an alpha of 0x80, so a swapped channel
    // or a forced alpha would show.
    const DWORD kPixels[6] = {Red, Green, Blue, White, 0xFF123456, 0x80654321};
    ASSERT_EQ(kTexture.UpdateFromPixels(kPixels), Res_Ok);
    EXPECT_EQ(ReadTexels(kTexture.GetTexture()), std::vector<DWORD>(kPixels, kPixels + 6));
    EXPECT_EQ(kTexture.UpdateFromPixels(nullptr), Res_Error);
    const unsigned char kBytes[18] = {1, 2, 3};
    ASSERT_EQ(kTexture.UpdateFromMemory(kBytes), Res_Ok);
    EXPECT_EQ(ReadTexels(kTexture.GetTexture())[0], 0x00010203u);
    // This texel held 0x80654321 from the previous update. Zero shows that the new data reached
    // the last pixel of the last row.
    EXPECT_EQ(ReadTexels(kTexture.GetTexture())[5], 0u);
    EXPECT_EQ(CGraphics_LockCheck::GetNumOverruns(), dwBefore);
    CGraphics_LockCheck::SetEnabled(bWasEnabled);
}

TEST_F(GraphicsTexture, StreamedTexturesWaitForALostDeviceOnTheStreamerThread)
{
    const std::wstring kPath = WriteQuarters(kFiles, L"streamed.tga", 16, 8, FrameBuffer_FormatTGA);
    TGraphicsResourceManager<CGraphics_Texture>* lpManager = lpSystem->GetTextureManager();
    CSys_Streamer kStreamer;
    ASSERT_EQ(kStreamer.Create(nullptr, nullptr), Res_Ok);
    lpManager->SetStreamer(&kStreamer);
    auto WaitUntil = [](auto kDone, DWORD dwMilliseconds) {
        const DWORD dwStart = GetTickCount();
        // The unsigned subtraction stays correct when the tick count wraps around. The condition
        // is asked once more after the loop, so work that finishes during the last sleep still
        // counts.
        while (!kDone() && GetTickCount() - dwStart < dwMilliseconds)
            Sleep(5);
        return kDone();
    };

    // The device is lost before the request is made, so the streamer cannot finish the texture
    // early. For a streamed resource Res_Ok means only that the request was accepted, and the
    // handle becomes valid later.
    LoseDevice();
    TResourceManager<CGraphics_Texture>::THandleR kHandle;
    ASSERT_EQ(lpManager->CreateResource(kHandle, kPath.c_str(), TResourceManager<CGraphics_Texture>::Flag_Stream | 0x4,
                                        0),
              Res_Ok);
    // The pause gives the streamer's thread time to reach the texture. Without it the handle could
    // be invalid merely because the thread had not started on it.
    Sleep(300);
    EXPECT_FALSE(kHandle.IsValid()) << "no texture is made against a lost device";
    // The frame on this thread resets the device, and only then can the waiting thread go on. The
    // 16x8 file then arrives as 8x4 through flag 0x4.
    ASSERT_EQ(FrameUntilDrawn(0x000000, 2000), 1);
    EXPECT_TRUE(WaitUntil([&] { return kHandle.IsValid() != 0; }, 5000));
    ASSERT_TRUE(kHandle.IsValid());
    EXPECT_EQ(kHandle->GetWidth(), 8u);
    EXPECT_EQ(kHandle->GetHeight(), 4u);
    EXPECT_NE(kHandle->GetTexture(), nullptr);

    // The order matters: wait until the streamer's list is empty, detach it from the manager, then
    // destroy it. The streamer is a local object, and the manager must not be left pointing to it.
    EXPECT_TRUE(WaitUntil([&] { return kStreamer.GetNumBuffersInStreamedList() == 0; }, 5000));
    lpManager->SetStreamer(nullptr);
    EXPECT_EQ(kStreamer.Destroy(), Res_Ok);
}

// The thread whose frame resets a lost device cannot wait for the reset: a
// texture it makes meanwhile (a map loaded between two frames) fails at once
// with a log line, where it waited for good; after the reset it is made.
TEST_F(GraphicsTexture, OnTheDevicesOwnThreadALostDeviceFailsTheTextureAtOnce)
{
    const std::wstring kPath = WriteQuarters(kFiles, L"own_thread.tga", 16, 8, FrameBuffer_FormatTGA);
    LoseDevice();
    {
        logtest::CScratchLog kLog(L"texture_lost_device_log.htm");
        CGraphics_Texture kTexture;
        const DWORD dwStart = GetTickCount();
        EXPECT_EQ(CreateFrom(kTexture, kPath, 0), Res_Error);
        // The generous bound separates an immediate failure from a wait without demanding exact
        // timing. No frame is drawn in this block, so waiting here could never end by itself.
        EXPECT_LT(GetTickCount() - dwStart, 2000u);
        EXPECT_EQ(kTexture.GetTexture(), nullptr);
        EXPECT_NE(kLog.Text().find(L"not made: the device is lost"), std::wstring::npos);
    }
    ASSERT_EQ(FrameUntilDrawn(0x000000, 2000), 1);
    CGraphics_Texture kTexture;
    // The same file and flags now succeed at the full width of 16, so the lost device was the sole
    // reason for the earlier failure.
    ASSERT_EQ(CreateFrom(kTexture, kPath, 0), Res_Ok);
    EXPECT_EQ(kTexture.GetWidth(), 16u);
    EXPECT_NE(kTexture.GetTexture(), nullptr);
}

// A plain TEST without the fixture, since storing and loading the text form needs neither a device
// nor a graphics system.
TEST(GraphicsTextureText, StoredFormIsThePathAloneInOneBlock)
{
    CGraphics_Texture kTexture;
    kTexture.SetName(L"textures\\kyr\\stone.dds");
    blocktext::TempFile kFile(L"texture_block.txt");
    EXPECT_EQ(blocktext::Stripped(blocktext::Save(kTexture, kFile)),
              (blocktext::Lines{L"{", L"textures\\kyr\\stone.dds", L"}"}));

    // Load reads its block and no further.
    blocktext::WriteLines(kFile, {L"{", L"\ttextures\\kyr\\other.dds", L"}", L"next: 1"});
    CFile_Parser kParser;
    ASSERT_EQ(kParser.Load(kFile.Path(), 0), Res_Ok);
    EXPECT_EQ(kTexture.Load(&kParser, nullptr), Res_Ok);
    // The name is still stone.dds although the block held other.dds: Load moves the parser past
    // the block but does not take over the path in it.
    EXPECT_STREQ(kTexture.GetName(), L"textures\\kyr\\stone.dds");
    wchar_t szLine[Parser_LineSize] = L"";
    // Blank lines left after the closing brace are skipped. The loop also ends when the parser has
    // no more lines, and the comparison below then fails instead of looping forever.
    while (kParser.GetBlockLine(szLine) == Res_Ok && !szLine[0])
    {
    }
    EXPECT_STREQ(szLine, L"next: 1");
}
