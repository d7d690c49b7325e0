// The shaded map layer images: tiles shaded from the ground's height at
// their places, sectors off the map and the skip flag; the map shot pasted
// at the camera's sector, a missing layer image made blank, one of another
// kind or one that will not take the tile kept.
#include "plugin_world_panels_support.h"

#include "core_graphics_framebuffer.h"
#include "core_system_init.h"
#include "ulmex_kyr_terrain_heights.h"

using namespace panelstest;

namespace
{
typedef CPluginSystem P;

std::wstring LayerImage(CPanelsWorld& w) { return w.Level().Folder() + L"\\map_layers\\terrain_shade.tga"; }

void MakeBlankLayers(CPanelsWorld& w)
{
    CreateDirectoryW((w.Level().Folder() + L"\\map_layers").c_str(), nullptr);
    ASSERT_EQ(w->ExecuteMenuCommand(P::Menu_Edit, 24), Res_Ok);
}

unsigned long Grey(unsigned long p) { return p & 0xFF; }
} // namespace

TEST(WorldMapLayers, TilesAreShadedByHeightAtTheirPlaces)
{
    CPanelsWorld kWorld(L"layers_shade");
    MakeBlankLayers(kWorld);
    CKyr_TerrainEditor* lpTerrain = kWorld.World().GetTerrainEditor();
    lpTerrain->Edit_SetHeightsTo(20.0f);
    TMatrix<int> kOne;
    kOne.Create(3, 2);
    for (unsigned long y = 0; y < 2; ++y)
        for (unsigned long x = 0; x < 3; ++x)
            *kOne.GetData(x, y) = x == 2 && y == 0 ? 1 : 0;
    lpTerrain->Edit_SetHeightsToInSelectedSectors(40.0f, &kOne);
    const std::vector<unsigned char> kBlank = ReadBytes(LayerImage(kWorld));
    EXPECT_EQ(kWorld->UpdateMapImageFile(LayerImage(kWorld).c_str(), 1, 0, 0), Res_Ok);
    EXPECT_EQ(ReadBytes(LayerImage(kWorld)), kBlank); // skipped
    // Around sector (0, 0): the whole 3 x 2 map lies within reach, the
    // sectors beyond it are skipped.
    EXPECT_EQ(kWorld->UpdateMapImageFile(LayerImage(kWorld).c_str(), 0, 0, 0), Res_Ok);
    const STga t = ReadTga(LayerImage(kWorld));
    ASSERT_EQ(t.w, 768u);
    ASSERT_EQ(t.h, 512u);
    // Sector (0, 0) is the lower left tile: flat at 20, grey 0.5 in all four
    // channels.
    const unsigned long p = t.At(100, 356);
    EXPECT_NEAR(double(Grey(p)), 127.5, 1.0);
    EXPECT_EQ(p, Grey(p) * 0x01010101u);
    // Sector (2, 0) at (512, 256): 40 m, white; sector (2, 1) above it grey.
    EXPECT_EQ(t.At(600, 400), 0xFFFFFFFFu);
    EXPECT_NEAR(double(Grey(t.At(600, 100))), 127.5, 1.0);
}

// A layer image of another kind is refused with log lines and left as it
// was; one smaller than the map takes the tiles that lie in it.
TEST(WorldMapLayers, LayerImagesOfTheWrongKindOrSizeAreNotDamaged)
{
    CPanelsWorld kWorld(L"layers_kinds");
    CreateDirectoryW((kWorld.Level().Folder() + L"\\map_layers").c_str(), nullptr);
    const std::wstring kImage = LayerImage(kWorld);
    CGraphics_FrameBuffer kSmall;
    ASSERT_EQ(kSmall.Create(256, 256), Res_Ok);
    kSmall.Clear(1, 0x00000000, 1.0f, 0);
    // 24 bits, as an image tool may save it.
    ASSERT_EQ(kSmall.SaveToFile(kImage.c_str(), FrameBuffer_FormatTGA), Res_Ok);
    std::vector<unsigned char> kBytes = ReadBytes(kImage);
    ASSERT_GE(kBytes.size(), 18u);
    {
        std::vector<unsigned char> k24(kBytes.begin(), kBytes.begin() + 18);
        k24[16] = 24;
        k24[17] = 0x20;
        k24.resize(18 + 256 * 256 * 3, 0x40);
        plugintest::WriteBytes(kImage, k24);
        guitest::CLogCapture kLog(L"tests\\plugin_world_layerkinds_log.html");
        EXPECT_EQ(kWorld->UpdateMapImageFile(kImage.c_str(), 0, 0, 0), Res_Ok);
        EXPECT_TRUE(kLog.Contains(L"is not an uncompressed 32-bit TGA"));
        EXPECT_TRUE(kLog.Contains(L"failed to write a tile into"));
        EXPECT_EQ(ReadBytes(kImage), k24);
    }
    // One tile's size on a 3 x 2 map: only sector (0, 1) (the top left tile)
    // lies inside; the others are refused, the file keeps its size.
    ASSERT_EQ(kSmall.CreateLargeImageFile(kImage.c_str(), FrameBuffer_FormatTGA, 256, 256), Res_Ok);
    kWorld.World().GetTerrainEditor()->Edit_SetHeightsTo(20.0f);
    const size_t dwSize = ReadBytes(kImage).size();
    {
        guitest::CLogCapture kLog(L"tests\\plugin_world_layersize_log.html");
        EXPECT_EQ(kWorld->UpdateMapImageFile(kImage.c_str(), 0, 0, 0), Res_Ok);
        EXPECT_TRUE(kLog.Contains(L"lies outside"));
    }
    EXPECT_EQ(ReadBytes(kImage).size(), dwSize);
    const STga t = ReadTga(kImage);
    ASSERT_EQ(t.w, 256u);
    EXPECT_NEAR(double(Grey(t.At(100, 100))), 127.5, 1.0); // shaded at 20 m
}

TEST(WorldMapLayers, TheMapShotGoesIntoTheCamerasTileAndAnUnwritableImageIsKept)
{
    // The editor's mode, in which the back buffer is saved as TGA.
    const int iKeptEditor = gbEditor;
    gbEditor = 1;
    CPanelsWorld kWorld(L"layers_shot");
    MakeBlankLayers(kWorld);
    const std::wstring kImage = LayerImage(kWorld);
    // The camera above the middle of sector (1, 0), looking down.
    kWorld.World().GetCamera()->LookAt(CMath_Vector3(72.0f, 80.0f, 24.0f), CMath_Vector3(72.0f, 0.0f, 24.01f));
    EXPECT_EQ(kWorld->_RenderMapShot(), Res_Ok);
    const STga t = ReadTga(kImage);
    ASSERT_EQ(t.w, 768u);
    ASSERT_EQ(t.h, 512u);
    // Only the lower middle tile holds the shot (opaque pixels); the rest
    // stays blank.
    for (unsigned long y = 0; y < 512; y += 16)
        for (unsigned long x = 0; x < 768; x += 16)
        {
            const bool bTile = x >= 256 && x < 512 && y >= 256;
            ASSERT_EQ(t.At(x, y) >> 24, bTile ? 0xFFu : 0u) << x << ", " << y;
        }
    EXPECT_EQ(ReadTga(L"test_top3.tga").w, 256u);
    // An existing layer image that cannot be written is left as it was.
    MakeBlankLayers(kWorld);
    const std::vector<unsigned char> kBlank = ReadBytes(kImage);
    // Held open without sharing: the tile cannot be written.
    const HANDLE hHeld = CreateFileW(kImage.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(hHeld, INVALID_HANDLE_VALUE);
    {
        guitest::CLogCapture kLog(L"tests\\plugin_world_mapshot_log.html");
        EXPECT_EQ(kWorld->_RenderMapShot(), Res_Ok);
        EXPECT_TRUE(kLog.Contains(L"the map shot could not be written into"));
    }
    CloseHandle(hHeld);
    EXPECT_EQ(ReadBytes(kImage), kBlank);
    DeleteFileW(L"test_top2.tga");
    DeleteFileW(L"test_top3.tga");
    gbEditor = iKeptEditor;
}

// Without a layer image the map shot makes the blank 8192 x 8192 one
// (256 MB, written a row at a time) and pastes the tile at its place; the
// file is read back where it matters, not whole.
TEST(WorldMapLayers, TheMapShotMakesAMissingLayerImage)
{
    const int iKeptEditor = gbEditor;
    gbEditor = 1;
    CPanelsWorld kWorld(L"layers_missing");
    CreateDirectoryW((kWorld.Level().Folder() + L"\\map_layers").c_str(), nullptr);
    const std::wstring kImage = LayerImage(kWorld);
    DeleteFileW(kImage.c_str());
    kWorld.World().GetCamera()->LookAt(CMath_Vector3(72.0f, 80.0f, 24.0f), CMath_Vector3(72.0f, 0.0f, 24.01f));
    EXPECT_EQ(kWorld->_RenderMapShot(), Res_Ok);
    const HANDLE h = CreateFileW(kImage.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    LARGE_INTEGER kSize{};
    GetFileSizeEx(h, &kSize);
    const auto PixelAt = [&](unsigned long x, unsigned long y) {
        LARGE_INTEGER kAt;
        kAt.QuadPart = 18 + 4 * (static_cast<LONGLONG>(y) * 8192 + x);
        unsigned long p = 0xDEADBEEF;
        DWORD dwRead = 0;
        SetFilePointerEx(h, kAt, nullptr, FILE_BEGIN);
        ReadFile(h, &p, 4, &dwRead, nullptr);
        return p;
    };
    unsigned char cHeader[18] = {};
    DWORD dwRead = 0;
    ReadFile(h, cHeader, 18, &dwRead, nullptr);
    EXPECT_EQ(kSize.QuadPart, 18 + 4LL * 8192 * 8192);
    EXPECT_EQ(cHeader[12] | cHeader[13] << 8, 8192);
    EXPECT_EQ(cHeader[14] | cHeader[15] << 8, 8192);
    // Sector (1, 0) of the 2-row map: the tile at (256, 256).
    EXPECT_EQ(PixelAt(300, 300) >> 24, 0xFFu);
    EXPECT_EQ(PixelAt(100, 100), 0u);
    EXPECT_EQ(PixelAt(8191, 8191), 0u);
    CloseHandle(h);
    DeleteFileW(kImage.c_str());
    DeleteFileW(L"test_top2.tga");
    DeleteFileW(L"test_top3.tga");
    gbEditor = iKeptEditor;
}
