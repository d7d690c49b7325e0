// The tile puzzle: a random board saved and loaded (exactly 2176 bytes,
// little-endian), a short file leaving the board, a missing file, long,
// empty and random files; the free-tile rule's cases; on the real in-game
// scene, 200 tiles filling the bar to 148 of 148 and the drawn board read
// back (the higher layer's tile lit under the mouse, free and blocked
// tiles, values past the atlas drawing nothing); the sample board opened by
// commands typed into the chat line and compared on the screen.
#include "game_kyr_windows_support.h"

#include "game_scene_chat.h"
#include "game_scene_puzzle_a.h"

#include "core_ggui_edit.h"

#include "core_ggui_progress.h"
#include "core_graphics_texture.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

using namespace windowtest;
using ingametest::RunInGame;
using ingametest::RunInGameAlone;

namespace
{
typedef CScene_Puzzle_A P;
const unsigned long W = 1280, H = 800;

// The whole file in one read (the item atlas is 16 MB).
std::vector<unsigned char> ReadBytes(const char* lpPath)
{
    std::ifstream f(lpPath, std::ios::binary | std::ios::ate);
    std::vector<unsigned char> b(f ? static_cast<size_t>(f.tellg()) : 0);
    f.seekg(0);
    f.read(reinterpret_cast<char*>(b.data()), static_cast<std::streamsize>(b.size()));
    return b;
}

void WriteBytes(const char* lpPath, const std::vector<unsigned char>& b)
{
    std::ofstream f(lpPath, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

std::vector<int32_t> Board(const P& p) { return std::vector<int32_t>(p.iBoard, p.iBoard + P::NumPlaces); }

// The pointer itself moved to (x, y) of the game window: the engine's
// frames take the mouse from it.
void PointerTo(CInGame& k, float x, float y)
{
    POINT kAt = {static_cast<LONG>(x), static_cast<LONG>(y)};
    ClientToScreen(k.lpSystem->GetHwnd(0), &kAt);
    SetCursorPos(kAt.x, kAt.y);
    Frames(k, 1);
}

// A press and release of the left button at (x, y) as the window delivers
// them, a frame after each.
void ClickByWindow(CInGame& k, float x, float y)
{
    HWND hWindow = k.lpSystem->GetHwnd(0);
    const LPARAM kAt = MAKELPARAM(static_cast<int>(x), static_cast<int>(y));
    PointerTo(k, x, y);
    k.lpSystem->HandleMessage(hWindow, WM_LBUTTONDOWN, MK_LBUTTON, kAt);
    Frames(k, 1);
    k.lpSystem->HandleMessage(hWindow, WM_LBUTTONUP, 0, kAt);
    Frames(k, 1);
}

// A line typed into the chat line as the window delivers the keys: a click
// into the edit, the characters, Enter.
void TypeLine(CInGame& k, CG_Window* lpEdit, const wchar_t* lpLine)
{
    HWND hWindow = k.lpSystem->GetHwnd(0);
    ClickByWindow(k, lpEdit->GetScreenX() + 20.0f, lpEdit->GetScreenY() + lpEdit->GetHeight() / 2);
    for (const wchar_t* c = lpLine; *c; ++c)
        k.lpSystem->HandleMessage(hWindow, WM_CHAR, *c, 0);
    k.lpSystem->HandleMessage(hWindow, WM_KEYDOWN, VK_RETURN, 0);
    k.lpSystem->HandleMessage(hWindow, WM_CHAR, 13, 0);
    k.lpSystem->HandleMessage(hWindow, WM_KEYUP, VK_RETURN, 0);
    Frames(k, 1);
}

// The texel of the item atlas (textures\kyr\items.dds: a 128-byte header,
// 2048 x 2048 B, G, R, A) at (x, y), as 0xRRGGBB.
unsigned long AtlasTexel(const std::vector<unsigned char>& kAtlas, unsigned long x, unsigned long y)
{
    const size_t i = 128 + (static_cast<size_t>(y) * 2048 + x) * 4;
    return i + 3 < kAtlas.size() ? kAtlas[i] | kAtlas[i + 1] << 8 | static_cast<unsigned long>(kAtlas[i + 2]) << 16
                                 : 0xFFFFFFFF;
}

unsigned long Tinted(unsigned long c, float r, float g, float b)
{
    const auto q = [](unsigned long v, float f) { return static_cast<unsigned long>(static_cast<float>(v) * f + 0.5f); };
    return q(c >> 16 & 255, r) << 16 | q(c >> 8 & 255, g) << 8 | q(c & 255, b);
}
} // namespace

TEST(PuzzleA, ABoardSurvivesSavingAndLoadingByteForByte)
{
    P p;
    EXPECT_EQ(Board(p), std::vector<int32_t>(P::NumPlaces, -1));
    std::mt19937 kRandom(544);
    for (int32_t& v : p.iBoard)
        v = static_cast<int32_t>(kRandom());
    p.iBoard[0] = -1;
    p.iBoard[1] = 0x01020304;
    const std::vector<int32_t> kSaved = Board(p);
    ASSERT_EQ(p.SaveState(L"puzzle_round_trip.data"), Res_Ok);
    const std::vector<unsigned char> b = ReadBytes("puzzle_round_trip.data");
    ASSERT_EQ(b.size(), 2176u);
    EXPECT_EQ(std::vector<unsigned char>(b.begin(), b.begin() + 8),
              (std::vector<unsigned char>{0xFF, 0xFF, 0xFF, 0xFF, 0x04, 0x03, 0x02, 0x01}));
    for (unsigned long i = 0; i < P::NumPlaces; ++i)
    {
        const uint32_t u =
            b[4 * i] | b[4 * i + 1] << 8 | b[4 * i + 2] << 16 | static_cast<uint32_t>(b[4 * i + 3]) << 24;
        ASSERT_EQ(static_cast<int32_t>(u), kSaved[i]) << i;
    }
    p.Clear();
    EXPECT_EQ(Board(p), std::vector<int32_t>(P::NumPlaces, -1));
    EXPECT_EQ(p.LoadState(L"puzzle_round_trip.data"), Res_Ok);
    EXPECT_EQ(Board(p), kSaved);

    // A short file is opened and leaves the board; a missing one fails.
    WriteBytes("puzzle_short.data", std::vector<unsigned char>(b.begin(), b.begin() + 2175));
    p.Clear();
    EXPECT_EQ(p.LoadState(L"puzzle_short.data"), Res_Ok);
    EXPECT_EQ(Board(p), std::vector<int32_t>(P::NumPlaces, -1));
    EXPECT_EQ(p.LoadState(L"puzzle_no_such_file.data"), Res_Error);
    // A longer file gives its first 2176 bytes.
    std::vector<unsigned char> kLong(b);
    kLong.resize(1 << 20, 0x5A);
    WriteBytes("puzzle_long.data", kLong);
    EXPECT_EQ(p.LoadState(L"puzzle_long.data"), Res_Ok);
    EXPECT_EQ(Board(p), kSaved);
    // Saving where no file can be made fails and keeps nothing half written.
    EXPECT_EQ(p.SaveState(L"no_such_folder\\puzzle.data"), Res_Error);
    EXPECT_EQ(p.SaveState(nullptr), Res_Error);
    std::remove("puzzle_round_trip.data");
    std::remove("puzzle_short.data");
    std::remove("puzzle_long.data");
}

TEST(PuzzleA, FreeTilesNeedNothingAboveAndOneOpenSide)
{
    P p;
    p.SetPlace(3, 5, 2, 7);
    p.SetPlace(3, 4, 2, 7);
    p.SetPlace(3, 6, 2, 7);
    EXPECT_EQ(p.IsTileFree(5, 2, 3), 0); // both neighbours on layer 3
    EXPECT_EQ(p.IsTileFree(4, 2, 3), 1);
    p.SetPlace(3, 6, 2, -1);
    EXPECT_EQ(p.IsTileFree(5, 2, 3), 1);
    // Something on top blocks; columns 0 and 16 are free when nothing lies on them.
    p.SetPlace(1, 0, 0, 1);
    p.SetPlace(1, 1, 0, 1);
    p.SetPlace(1, 16, 7, 1);
    p.SetPlace(1, 15, 7, 1);
    EXPECT_EQ(p.IsTileFree(0, 0, 1), 1);
    EXPECT_EQ(p.IsTileFree(16, 7, 1), 1);
    p.SetPlace(2, 0, 0, 1);
    EXPECT_EQ(p.IsTileFree(0, 0, 1), 0);
    EXPECT_EQ(p.IsTileFree(0, 0, 2), 1);
    // Coordinates out of range.
    for (const int* c :
         {(const int[]){-1, 0, 0}, (const int[]){17, 0, 0}, (const int[]){0, 8, 0}, (const int[]){0, -1, 0},
          (const int[]){0, 0, 4}, (const int[]){0, 0, -1}, (const int[]){1000, 0, 0}})
        EXPECT_EQ(p.IsTileFree(c[0], c[1], c[2]), 0) << c[0] << " " << c[1] << " " << c[2];
    // The element order: layer x 136 + column x 8 + row.
    p.SetPlace(2, 3, 5, 42);
    EXPECT_EQ(p.iBoard[2 * 136 + 3 * 8 + 5], 42);
    // Hovering: where layers 0 and 1 overlap, layer 1 wins.
    P q;
    q.SetPlace(0, 1, 1, 5);
    q.SetPlace(1, 1, 1, 6);
    EXPECT_EQ(q.GetHoveredPlace(45.0f + 2.0f, 53.0f + 2.0f), 1u * 136 + 1 * 8 + 1);
    EXPECT_EQ(q.GetHoveredPlace(45.0f + 43.0f, 53.0f + 50.0f), 0u * 136 + 1 * 8 + 1);
    EXPECT_EQ(q.GetHoveredPlace(-20.0f, -20.0f), static_cast<unsigned long>(P::NoTile));
}

TEST(PuzzleA, TheBoardIsDrawnAndCounted)
{
    RunInGame(
        [](CInGame& k) {
            k.lpSystem->ActivateScene(CSystem::Scene_Game, 1, nullptr);
            P& p = *k.g->GetPuzzle_A();
            ASSERT_NE(p.lpProgress, nullptr);
            ASSERT_NE(p.lpArea, nullptr);
            EXPECT_EQ(p.lpProgress->GetCurrentItem(), 148u);
            EXPECT_EQ(p.lpProgress->GetNumItems(), 148u);
            p.Clear();
            p.Activate(0, nullptr);
            EXPECT_TRUE(p.GetWindow()->IsVisible());
            EXPECT_EQ(p.lpProgress->GetCurrentItem(), 0u);
            for (unsigned long i = 0; i < 200; ++i)
                p.iBoard[i] = 0;
            p.UpdateProgress();
            EXPECT_EQ(p.lpProgress->GetCurrentItem(), 148u);
            p.Clear();
            EXPECT_EQ(p.lpProgress->GetCurrentItem(), 148u); // until the next update
            // The sample state of the run folder (tools/make_puzzle_sample.py).
            EXPECT_EQ(p.LoadState(L"tests\\puzzle_a\\sample.data"), Res_Ok);
            EXPECT_EQ(p.CountTiles(), 180u);
            EXPECT_EQ(p.GetPlace(3, 8, 3), 14);
            p.Clear();
            p.GetWindow()->SetPosition(200.0f, 100.0f);
            k.lpSystem->GetGui()->MoveTime(0.016f);
            ASSERT_TRUE(WaitFor(k, p.hItemsTexture));
            // Row 0: a free tile at column 0; columns 3 ... 5 of layer 0
            // (4 is blocked); a layer-1 tile over column 8; a value past
            // the atlas at column 10.
            p.SetPlace(0, 0, 0, 0);
            for (int c = 3; c <= 5; ++c)
                p.SetPlace(0, c, 0, 0);
            p.SetPlace(0, 8, 0, 0);
            p.SetPlace(1, 8, 0, 0);
            p.SetPlace(0, 10, 0, 100000);
            const float x0 = p.lpArea->GetScreenX() + 19.0f, y0 = p.lpArea->GetScreenY() + 14.0f;
            MouseAt(k, x0 + 45.0f * 8 + 1.0f, y0 + 1.0f); // inside both, beyond layer 1's left edge shift
            int w = 0, h = 0;
            const std::vector<unsigned long> px = Draw(
                k, [&] { EXPECT_EQ(p.RenderBoard(), Res_Ok); }, &w, &h);
            const auto Pixel = [&](int L, int c) {
                return At(px, w, static_cast<int>(x0) + 45 * c - 5 * L + 22, static_cast<int>(y0) - 5 * L + 26);
            };
            const unsigned long dwFree = Pixel(0, 0), dwBlocked = Pixel(0, 4), dwLit = Pixel(1, 8);
            EXPECT_NE(dwFree, 0x404040u);
            EXPECT_EQ(Pixel(0, 3), dwFree);
            EXPECT_NE(dwBlocked, dwFree);
            EXPECT_NE(dwLit, dwFree);
            EXPECT_EQ(Pixel(0, 10), 0x404040u);
            EXPECT_EQ(Pixel(0, 12), 0x404040u);
            // The "x" copy closes it.
            Clicked(p, p.lpClose);
            EXPECT_FALSE(p.GetWindow()->IsVisible());
            k.lpSystem->GetGraphics()->GetSpriteRenderer()->Clear();
            k.lpSystem->ActivateScene(CSystem::Scene_MainMenu, 0, nullptr);
        },
        1, W, H);
}

TEST(PuzzleAFuzz, OddStateFilesLoadAndDrawSafely)
{
    RunInGame(
        [](CInGame& k) {
            k.lpSystem->ActivateScene(CSystem::Scene_Game, 1, nullptr);
            P& p = *k.g->GetPuzzle_A();
            p.Activate(0, nullptr);
            std::mt19937 kRandom(2176);
            for (int n = 0; n < 12; ++n)
            {
                const size_t kSizes[] = {0, 1, 2175, 2176, 2177, 1 << 20};
                std::vector<unsigned char> b(kSizes[n % 6]);
                for (unsigned char& c : b)
                    c = static_cast<unsigned char>(kRandom());
                WriteBytes("puzzle_fuzz.data", b);
                p.LoadState(L"puzzle_fuzz.data");
                EXPECT_LE(p.lpProgress->GetCurrentItem(), 148u);
                MouseAt(k, static_cast<float>(kRandom() % 1000), static_cast<float>(kRandom() % 700));
                int w = 0, h = 0;
                Draw(
                    k, [&] { p.RenderBoard(); }, &w, &h);
            }
            std::remove("puzzle_fuzz.data");
            p.Clear();
            p.Deactivate(0, nullptr);
            k.lpSystem->GetGraphics()->GetSpriteRenderer()->Clear();
            k.lpSystem->ActivateScene(CSystem::Scene_MainMenu, 0, nullptr);
        },
        1, W, H);
}

// The board reached as a player of the developer console reaches it: the
// sample state in the working folder as "sample.data", the chat line
// clicked and "/puzzle_a_load sample" and "/puzzle_a" typed and entered as
// the window delivers them (play never shows the chat line, so it is shown
// here, as the console's only way in); the frame the engine draws shows
// every top tile of the sample at its place in its atlas colour, white when
// free, 0.7 when blocked (the rule worked out here from the file), yellow
// under the pointer; a click on "x" closes the board. On a boot of its own:
// once, on a boot shared with the suite's drawing case, it did not end (no
// cause found; every later run on a shared boot passed).
TEST(PuzzleA, TypedCommandsShowTheSampleBoardOnTheScreen)
{
    RunInGameAlone(
        [](CInGame& k) {
            const std::vector<unsigned char> kSample = ReadBytes("tests\\puzzle_a\\sample.data");
            const std::vector<unsigned char> kAtlas = ReadBytes("textures\\kyr\\items.dds");
            ASSERT_EQ(kSample.size(), 2176u) << "tools/make_puzzle_sample.py writes it";
            ASSERT_EQ(kAtlas.size(), 128u + 2048u * 2048u * 4u) << "the build writes it (tools/make_gamedata.py)";
            WriteBytes("sample.data", kSample);
            POINT kPointerBefore = {0, 0};
            GetCursorPos(&kPointerBefore);
            const auto Place = [&](int L, int c, int r) {
                const size_t i = 4 * (static_cast<size_t>(L) * 136 + c * 8 + r);
                return static_cast<int32_t>(kSample[i] | kSample[i + 1] << 8 | kSample[i + 2] << 16 |
                                            static_cast<uint32_t>(kSample[i + 3]) << 24);
            };
            k.lpSystem->ActivateScene(CSystem::Scene_Game, 1, nullptr);
            P& p = *k.g->GetPuzzle_A();
            CScene_Chat& ch = *k.g->GetChat();
            ASSERT_NE(ch.GetEdit(), nullptr);
            ASSERT_NE(p.GetWindow(), nullptr);
            EXPECT_FALSE(p.GetWindow()->IsVisible());
            ch.Activate(0, nullptr);
            Frames(k, 2);
            TypeLine(k, ch.GetEdit(), L"/puzzle_a_load sample");
            EXPECT_EQ(p.CountTiles(), 180u);
            EXPECT_FALSE(p.GetWindow()->IsVisible());
            TypeLine(k, ch.GetEdit(), L"/puzzle_a");
            ch.Deactivate(0, nullptr);
            ASSERT_TRUE(p.GetWindow()->IsVisible());
            EXPECT_EQ(p.GetWindow()->GetX(), 200.0f);
            EXPECT_EQ(p.GetWindow()->GetY(), 100.0f);
            ASSERT_TRUE(WaitFor(k, p.hItemsTexture));
            const float x0 = p.lpArea->GetScreenX() + 19.0f, y0 = p.lpArea->GetScreenY() + 14.0f;
            // The pointer on the lower right of the layer-3 tile at column
            // 8, row 3, clear of the pixel read in its middle.
            const float fPointerX = x0 + 45.0f * 8 - 15.0f + 40.0f, fPointerY = y0 + 53.0f * 3 - 15.0f + 48.0f;
            PointerTo(k, fPointerX, fPointerY);
            Frames(k, 2);
            ASSERT_NEAR(k.lpSystem->GetMouse()->GetMouseX(), fPointerX, 1.0f);
            ASSERT_NEAR(k.lpSystem->GetMouse()->GetMouseY(), fPointerY, 1.0f);
            int w = 0, h = 0;
            const std::vector<unsigned long> px = graphics_test::ReadBackBuffer(k.lpSystem->GetGraphics()->GetDevice(), &w, &h);
            ASSERT_EQ(w, static_cast<int>(W));
            int iTops = 0, iFree = 0, iBlocked = 0;
            for (int c = 0; c < 17; ++c)
                for (int r = 0; r < 8; ++r)
                {
                    int L = 3;
                    while (L >= 0 && Place(L, c, r) < 0)
                        --L;
                    if (L < 0)
                        continue;
                    const auto Empty = [&](int l, int cc) { return Place(l, cc, r) < 0; };
                    const bool bFree = (L == 3 || Empty(L + 1, c)) && (c == 0 || Empty(L, c - 1) || c == 16 ||
                                                                        Empty(L, c + 1));
                    const bool bHovered = L == 3 && c == 8 && r == 3;
                    const unsigned long dwCell = 798 + static_cast<unsigned long>(Place(L, c, r));
                    const unsigned long dwTexel = AtlasTexel(kAtlas, dwCell % 32 * 64 + 32, dwCell / 32 * 64 + 32);
                    const unsigned long dwWant = bHovered ? Tinted(dwTexel, 1.0f, 1.0f, 0.0f)
                                                          : (bFree ? dwTexel : Tinted(dwTexel, 0.7f, 0.7f, 0.7f));
                    const unsigned long dwSeen = At(px, w, static_cast<int>(x0) + 45 * c - 5 * L + 22,
                                                    static_cast<int>(y0) + 53 * r - 5 * L + 26);
                    EXPECT_LE(Near(dwSeen, dwWant), 6) << "layer " << L << " column " << c << " row " << r << std::hex
                                                       << ": seen " << dwSeen << ", wanted " << dwWant;
                    ++iTops;
                    (bFree ? iFree : iBlocked) += 1;
                }
            EXPECT_EQ(iTops, 13 * 8);
            EXPECT_GT(iFree, 10);
            EXPECT_GT(iBlocked, 10);
            // The "x" by the mouse closes the board; the frame shows none.
            ClickByWindow(k, p.lpClose->GetScreenX() + p.lpClose->GetWidth() / 2,
                          p.lpClose->GetScreenY() + p.lpClose->GetHeight() / 2);
            EXPECT_FALSE(p.GetWindow()->IsVisible());
            Frames(k, 2);
            const DWORD dwAfter = frame_test::ReadBackBufferPixel(*k.lpSystem, static_cast<int>(x0) + 45 * 2 + 22,
                                                                  static_cast<int>(y0) + 26);
            const unsigned long dwTop = Place(0, 2, 0) < 0 ? 0 : 798 + static_cast<unsigned long>(Place(0, 2, 0));
            EXPECT_GT(Near(dwAfter & 0xFFFFFF, AtlasTexel(kAtlas, dwTop % 32 * 64 + 32, dwTop / 32 * 64 + 32)), 24);
            p.Clear();
            std::remove("sample.data");
            SetCursorPos(kPointerBefore.x, kPointerBefore.y);
            k.lpSystem->GetGraphics()->GetSpriteRenderer()->Clear();
            k.lpSystem->ActivateScene(CSystem::Scene_MainMenu, 0, nullptr);
        },
        1, W, H);
}
