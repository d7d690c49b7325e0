// The lens-flare editor: the exports, the node pictures (which cell of which
// atlas, read back from the workspace with fixture atlases of the real
// grids), saving without a workspace, the flare in the 3D view from the next
// frame after a load, a missing component texture, and the view's messages.
#include "plugin_flare_test_support.h"

#include "core_gui_bitmap.h"
#include "core_gui_window.h"

using namespace flareeditortest;

namespace
{
const wchar_t* const Sample = L"effects\\flares\\sample.flare";
typedef CPluginSystem::GraphNode GraphNode;
// GetProcAddress carries no type information, so these signatures must be kept in step with the
// exports by hand; the compiler cannot notice a mismatch.
typedef Result (*TextFunction)(wchar_t*);
typedef Result (*ProcessFunction)(unsigned long, unsigned long, void*, void*);
typedef Result (*NoArgument)();

// The returned node belongs to g and is valid only as long as g is. bInt chooses the stored type,
// which matters because a float "image" must give no picture.
GraphNode* AddNode(Graph& g, const wchar_t* lpName, const wchar_t* lpArgument, int bInt, int iValue)
{
    GraphNode* lpNode = g.Add();
    *lpNode->GetName() = lpName;
    CSys_Argument* a = lpNode->GetDataByName(lpArgument, 1);
    if (bInt)
        a->SetInt(iValue);
    else
        a->SetFloat(static_cast<float>(iValue));
    return lpNode;
}

// The fixture colour of cell n of an atlas kind.
unsigned long CellColour(unsigned long dwAtlas, int n)
{
    // Red carries the cell, blue the atlas and green is constant. Glow cell 5 gives red 40 + 50 =
    // 0x5A and blue 0x30, so 0x5A4D30; streak cell 3 gives 0x464DB0. Red fits its byte while n is
    // at most 21.
    return (static_cast<unsigned long>(40 + 10 * n) << 16) | (0x4D << 8) | (0x30 + 0x40 * dwAtlas);
}

// An atlas of flat cells in the real grid, as a TGA.
void WriteFixture(const std::wstring& kPath, unsigned long dwAtlas, int iColumns, int iRows, int w, int h)
{
    std::vector<unsigned long> kPixels(static_cast<size_t>(iColumns * w) * iRows * h);
    // Integer division maps a pixel to its cell, row by row. In the glow grid the pixel x = 300, y
    // = 260 lies in column 1 of row 1, so it takes the colour of cell 1 * 4 + 1 = 5.
    for (int y = 0; y < iRows * h; ++y)
        for (int x = 0; x < iColumns * w; ++x)
            kPixels[static_cast<size_t>(y) * iColumns * w + x] =
                0xFF000000 | CellColour(dwAtlas, (y / h) * iColumns + x / w);
    ASSERT_EQ(SaveTgaImage(kPath.c_str(), static_cast<unsigned long>(iColumns * w),
                           static_cast<unsigned long>(iRows * h), kPixels.data()),
              Res_Ok);
}

// A plug-in object made in a scratch working folder that holds fixture
// atlases of the real grids (the committed ones have smaller cells).
CPluginSystem* MadeWithFixtures()
{
    wchar_t szTemp[MAX_PATH] = L"";
    GetTempPathW(MAX_PATH, szTemp);
    const std::wstring kFolder = std::wstring(szTemp) + L"kyr_flare_fixtures";
    const std::wstring kAtlases = kFolder + L"\\textures\\lens_flares\\";
    // Written first so that the folder exists before the images are saved into it.
    WriteBytes(kAtlases + L"placeholder", {});
    WriteFixture(kAtlases + L"lens_glows.tga", CPluginSystem::Atlas_Glow, 4, 4, 256, 256);
    WriteFixture(kAtlases + L"lens_mansec.tga", CPluginSystem::Atlas_Component, 8, 4, 128, 128);
    WriteFixture(kAtlases + L"lens_streaks.tga", CPluginSystem::Atlas_Streak, 2, 8, 512, 64);
    const std::wstring kRun = RunFolder();
    // The atlas names are relative paths, so the working folder decides which images the
    // constructor finds. It is switched around the constructor alone and put back at once, because
    // the tests' other paths are relative to the run folder. The caller receives a plug-in made
    // with new.
    SetCurrentDirectoryW(kFolder.c_str());
    CPluginSystem* lpSystem = new CPluginSystem;
    SetCurrentDirectoryW(kRun.c_str());
    return lpSystem;
}

// Reads the pixel dx, dy of the first node's picture, whose top left corner lies 138 = 128 + 10 in
// from the node's right and bottom edges. It needs a graph with at least one node and a finished
// Paint, as both the node's cached rectangle and the back buffer are read here.
COLORREF PicturePixel(CGui_NodeWorkspace* w, int dx, int dy)
{
    const CGui_NodeWorkspace::CNodeRenderCache* c = w->GetNodeRenderCache(0);
    const CMath_Vector2 p = w->LogicalToWindow(static_cast<float>(c->x + c->iWidth - 138 + dx),
                                               static_cast<float>(c->y + c->iHeight - 138 + dy), 0.0f);
    return GetPixel(w->GetTheme()->GetBackDC(), static_cast<int>(p.x), static_cast<int>(p.y));
}

// A COLORREF keeps red in its lowest byte, while CellColour keeps it in the third: 0x304D5A
// becomes 0x5A4D30.
unsigned long Rgb(COLORREF c) { return (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c); }
} // namespace

TEST(FlareEditor, ExportsNameThePlugin)
{
    HMODULE h = LoadLibraryW(L"system\\plugin_flare.dll");
    ASSERT_NE(h, nullptr);
    wchar_t sz[2048] = L"";
    const struct
    {
        const char* lpExport;
        const wchar_t* lpText;
    } kTexts[] = {{"PluginGetType", L"resources"},
                  {"PluginGetName", L"Flare Editor PlugIn"},
                  {"PluginGetDescription", L"Flare Editor used to edit lens flares."}};
    for (const auto& t : kTexts)
    {
        auto f = reinterpret_cast<TextFunction>(GetProcAddress(h, t.lpExport));
        ASSERT_NE(f, nullptr) << t.lpExport;
        EXPECT_EQ(f(sz), Res_Ok);
        EXPECT_EQ(std::wstring(sz), t.lpText);
    }
    auto fRefresh = reinterpret_cast<NoArgument>(GetProcAddress(h, "_RefreshFlare"));
    ASSERT_NE(fRefresh, nullptr);
    EXPECT_EQ(fRefresh(), Res_Ok);
    auto fProcess = reinterpret_cast<ProcessFunction>(GetProcAddress(h, "PluginProcess"));
    ASSERT_NE(fProcess, nullptr);
    // A second request still answers Res_Ok but yields no object, so a host has to test the
    // pointer and not the result.
    CPluginSystemInterface *lpFirst = nullptr, *lpSecond = nullptr;
    EXPECT_EQ(fProcess(0, 0, &lpFirst, nullptr), Res_Ok);
    EXPECT_NE(lpFirst, nullptr);
    EXPECT_EQ(fProcess(0, 0, &lpSecond, nullptr), Res_Ok);
    EXPECT_EQ(lpSecond, nullptr);
    EXPECT_EQ(fProcess(1, 0, nullptr, nullptr), Res_Ok);
}

TEST(FlareEditor, AtlasCellsOfTheThreeNodeKinds)
{
    // The column is n modulo the atlas's columns and the row is n divided by them. Glow 5 of 4
    // columns is column 1, row 1, so 256, 256; streak 255 of 2 columns is column 1, row 127, so y
    // is 127 * 64. The rows 256 and -1 lie just outside the accepted range on either side.
    const struct
    {
        const char* lpCase;
        const wchar_t* lpName;
        int bInt, n, bPicture;
        unsigned long dwAtlas;
        int x, y, w, h;
    } kCases[] = {
        {"glow 5", L"Glow", 1, 5, 1, CPluginSystem::Atlas_Glow, 256, 256, 256, 256},
        {"glow 256", L"Glow", 1, 256, 0, 0, 0, 0, 0, 0},
        {"glow -1", L"Glow", 1, -1, 0, 0, 0, 0, 0, 0},
        {"component 9", L"Component", 1, 9, 1, CPluginSystem::Atlas_Component, 128, 128, 128, 128},
        {"streak 3", L"Streak", 1, 3, 1, CPluginSystem::Atlas_Streak, 512, 64, 512, 64},
        {"streak 255", L"Streak", 1, 255, 1, CPluginSystem::Atlas_Streak, 512, 127 * 64, 512, 64},
        {"a float image", L"Glow", 0, 5, 0, 0, 0, 0, 0, 0},
        {"another node", L"Lens Flare", 1, 5, 0, 0, 0, 0, 0, 0},
        {"lower case", L"glow", 1, 5, 0, 0, 0, 0, 0, 0},
    };
    for (const auto& c : kCases)
    {
        Graph g;
        // Starts from values that no expected cell has, so a field left unwritten fails the
        // comparison.
        CPluginSystem::SAtlasCell k = {99, -1, -1, -1, -1};
        EXPECT_EQ(CPluginSystem::GetAtlasCell(AddNode(g, c.lpName, L"image", c.bInt, c.n), &k), c.bPicture) << c.lpCase;
        if (!c.bPicture)
            continue;
        EXPECT_EQ(k.dwAtlas, c.dwAtlas) << c.lpCase;
        EXPECT_EQ(k.x, c.x) << c.lpCase;
        EXPECT_EQ(k.y, c.y) << c.lpCase;
        EXPECT_EQ(k.iWidth, c.w) << c.lpCase;
        EXPECT_EQ(k.iHeight, c.h) << c.lpCase;
    }
}

TEST(FlareEditor, NodePicturesShowTheirCellStretchedTo128)
{
    CBooted b(MadeWithFixtures());
    EXPECT_EQ(std::wstring(b->GetAtlasName(CPluginSystem::Atlas_Streak)), L"textures\\lens_flares\\lens_streaks.tga");
    // Two columns of 512 make 1024, which shows that the fixture was loaded and not the committed
    // atlas with its smaller cells.
    ASSERT_EQ(b->GetAtlas(CPluginSystem::Atlas_Streak)->GetWidth(), 1024u);
    CGui_NodeWorkspace* w = b->GetNodeWorkspace();
    ASSERT_NE(w, nullptr);
    const struct
    {
        const wchar_t* lpName;
        int n;
        unsigned long dwAtlas;
    } kCases[] = {{L"Glow", 5, CPluginSystem::Atlas_Glow}, {L"Streak", 3, CPluginSystem::Atlas_Streak}};
    for (const auto& c : kCases)
    {
        Graph g;
        // Placed low enough for the whole picture to lie inside the view.
        AddNode(g, c.lpName, L"image", 1, c.n)->GetDataByName(L"panel_posy", 1)->SetInt(200);
        ASSERT_EQ(w->CreateFromGraph(&g), Res_Ok);
        // Must follow CreateFromGraph and precede PicturePixel, which reads what this call
        // painted.
        ASSERT_EQ(w->Paint(), Res_Ok);
        // The whole cell fills the 128 x 128 picture: its colour at the top,
        // the middle and the bottom.
        for (int dy : {4, 64, 123})
            EXPECT_EQ(Rgb(PicturePixel(w, 64, dy)), CellColour(c.dwAtlas, c.n)) << c.n << " at " << dy;
    }
    // Out of range: no picture.
    Graph g;
    AddNode(g, L"Glow", L"image", 1, 256)->GetDataByName(L"panel_posy", 1)->SetInt(200);
    ASSERT_EQ(w->CreateFromGraph(&g), Res_Ok);
    ASSERT_EQ(w->Paint(), Res_Ok);
    const COLORREF kNone = PicturePixel(w, 64, 64);
    // GetPixel answers CLR_INVALID outside the drawing area, and that value would pass the next
    // check without proving anything.
    EXPECT_NE(kNone, CLR_INVALID);
    // The mask drops red, the part that differs between cells, so this rules out every glow cell
    // at once and not just cell 0.
    EXPECT_NE(Rgb(kNone) & 0xFFFF, CellColour(CPluginSystem::Atlas_Glow, 0) & 0xFFFF);
}

TEST(FlareEditor, SavingWithoutAWorkspaceWritesNoFile)
{
    const std::wstring kPath = L"test_scratch\\plugin_flare\\nothing.flare";
    WriteBytes(L"test_scratch\\plugin_flare\\placeholder", {});
    // Removes a leftover of an earlier run, which would otherwise look like a file written by
    // SaveFlare.
    DeleteFileW(kPath.c_str());
    // Only constructed, without any window set up, so it has no workspace.
    CPluginSystem kBare;
    EXPECT_EQ(kBare.SaveFlare(kPath.c_str()), Res_Error);
    EXPECT_EQ(kBare.LoadFlare(Sample), Res_Error);
    EXPECT_EQ(GetFileAttributesW(kPath.c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST(FlareEditor, LoadedFlareShowsFromTheNextFrame)
{
    CBooted b;
    b.Frame();
    // Taken as the baseline because the grid already lights the view before a flare is loaded.
    const unsigned long long qwEmpty = Brightness(380, 280, 420, 320);
    ASSERT_EQ(b->LoadFlare(Sample), Res_Ok);
    EXPECT_GT(b->GetEditedFlare()->kGlows.GetNumItems(), 0u);
    b.Frame();
    const unsigned long long qwLoaded = Brightness(380, 280, 420, 320);
    // The square is 40 x 40 pixels, so the sum must grow by 96000, an average of 60 per pixel. The
    // later check without the component texture allows at most 10 per pixel.
    EXPECT_GT(qwLoaded, qwEmpty + 40 * 40 * 60);
    // Without the component texture the renderer draws nothing.
    b->GetFlareTexture(CPluginSystem::Atlas_Component).Destroy();
    b.Frame();
    EXPECT_LT(Brightness(380, 280, 420, 320), qwEmpty + 40 * 40 * 10);
    // The workspace's change message rebuilds the flare.
    b->GetNodeWorkspace()->Clear();
    // Res_Error is the plain 0 of a handled message here; the emptied glow list below shows that
    // the rebuild took place.
    EXPECT_EQ(b->MessageLoop_Desktop(b.Tool(), GWM_Changed, 0, 0), Res_Error);
    EXPECT_EQ(b->GetEditedFlare()->kGlows.GetNumItems(), 0u);
}

TEST(FlareEditor, ViewMessagesMoveTheCameraAndAnswerZero)
{
    CBooted b;
    CGraphics_Camera* c = b->GetCamera();
    const CMath_Vector3 kStart = c->GetPosition(), kFront = c->GetFront();
    // The wheel distance sits in the high word of wParam. 240 is two notches of 120, and each
    // notch moves the camera one unit along its front, hence the factor 2 below.
    EXPECT_EQ(b->MessageLoop_Plugin(b.View(), WM_MOUSEWHEEL, MAKEWPARAM(0, 240), 0), Res_Error);
    EXPECT_NEAR(c->GetPosition().y, kStart.y + 2.0f * kFront.y, 1e-4f);
    EXPECT_EQ(b->MessageLoop_Plugin(b.View(), WM_KEYDOWN, VK_NEXT, 0), Res_Error);
    EXPECT_EQ(b->GetKeyNavigator()->GetRotateRight(), 1);
    // The key press only sets the flag; the rotation speed builds up when a frame advances the
    // time, so the frame has to come before the key is released.
    b.Frame();
    EXPECT_GT(b->GetKeyNavigator()->GetSpeedRotate(), 0.0f);
    EXPECT_EQ(b->MessageLoop_Plugin(b.View(), WM_KEYUP, VK_NEXT, 0), Res_Error);
    EXPECT_EQ(b->GetKeyNavigator()->GetRotateRight(), 0);
    EXPECT_EQ(b->MessageLoop_Plugin(b.View(), WM_KEYDOWN, VK_F5, 0), Res_Error);
    EXPECT_EQ(b->MessageLoop_Plugin(b.View(), WM_LBUTTONDOWN, 0, 0), Res_Error);
    EXPECT_EQ(b->MessageLoop_Desktop(b.Tool(), WM_SIZE, 0, 0), Res_Ok);
    EXPECT_EQ(b->MessageLoop_Desktop(nullptr, WM_SIZE, 0, 0), Res_Error);
}
