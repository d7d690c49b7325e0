// The rune lock:
//  - CPathFinding_System::FindPath on 10,000 seeded 5 x 5 boards (cells
//    open at 70 %, start and goal open) beside a textbook A* (a
//    std::priority_queue of f with a cost array) on the same boards, both
//    checked to agree on which boards connect. Target: textbook / ours
//    >= 0.5. The same on 40 seeded 64 x 64 maps, the ratio only printed:
//    the lock's sorted open list is linear per insert.
//  - RenderLock of a full board (every slot filled, so the lock's path)
//    beside the same quads added in a plain loop (the links as the 2 x 2
//    bitmaps their layouts draw): the batch filled, ms per
//    frame. Target: plain / lock >= 0.5.
// Best of five rounds.
#include "bench_clock.h"
#include "bench_engine_boot.h"
#include "bench_ingame_start.h"
#include "bench_save_entities.h"

#include "game_pathfinding.h"
#include "game_scene_game.h"
#include "game_scene_unlock.h"

#include "ulmex_kyr_database_creaturedata.h"
#include "ulmex_kyr_world.h"

#include "core_ggui_renderer.h"
#include "core_ggui_system.h"
#include "core_graphics_spriterenderer.h"
#include "core_graphics_system.h"
#include "core_graphics_texture.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <queue>
#include <random>
#include <vector>

namespace
{
const wchar_t* const kLevel = L"maps\\kyr\\level_a";
const int kRounds = 5;
const int kFrames = 500;

// Returns the difference of two Now() readings, in seconds; the callers multiply by 1000 to print
// milliseconds.
double Timed(const std::function<void()>& f)
{
    const double t = Now();
    f();
    return Now() - t;
}
// Keeps the shortest round, because other work on the machine can only lengthen a run. The start
// value of 1e9 seconds is above any real round, so the first one always replaces it.
double Best(const std::function<void()>& f)
{
    double d = 1e9;
    for (int r = 0; r < kRounds; ++r)
        d = std::min(d, Timed(f));
    return d;
}

// One map with its start (sx, sy) and goal (ex, ey). Cells are stored row by row, so (x, y) lies
// at y * w + x; 1 is open and 0 is blocked.
struct SBoard
{
    int w, h, sx, sy, ex, ey;
    std::vector<int> kCells;
};

// The same seed gives the same boards on every run: the mt19937 sequence is fixed by the C++
// standard, and plain remainders are used instead of the library's distributions, whose results
// may differ between implementations.
std::vector<SBoard> MakeBoards(int n, int w, int h, unsigned seed)
{
    std::mt19937 r(seed);
    std::vector<SBoard> v;
    for (int i = 0; i < n; ++i)
    {
        SBoard b{w, h, 0, 0, 0, 0, std::vector<int>(static_cast<size_t>(w * h))};
        // The remainder is 0 to 9 and seven of those values are below 7, which gives the 70 % of
        // open cells.
        for (int& c : b.kCells)
            c = r() % 10 < 7;
        b.sx = r() % w, b.sy = r() % h, b.ex = r() % w, b.ey = r() % h;
        // A goal that falls on the start moves one column right and wraps at the edge: with w = 5,
        // column 4 becomes column 0. This needs a board at least two cells wide.
        if (b.sx == b.ex && b.sy == b.ey)
            b.ex = (b.ex + 1) % w;
        // Done after the goal may have moved, so that the final goal cell is the one opened.
        b.kCells[b.sy * w + b.sx] = b.kCells[b.ey * w + b.ex] = 1;
        v.push_back(b);
    }
    return v;
}

// The textbook search: 4 neighbours of cost 10, h = 10 x Manhattan.
bool Textbook(const SBoard& b, std::vector<unsigned>& g, std::vector<char>& closed, int& iLength)
{
    const int n = b.w * b.h;
    // 0xFFFFFFFF marks a cell not reached yet, so any real cost is lower. The caller owns both
    // arrays and passes them again for each board; assign clears the old contents but can reuse
    // the memory.
    g.assign(static_cast<size_t>(n), 0xFFFFFFFFu);
    closed.assign(static_cast<size_t>(n), 0);
    // Pairs compare by f first and then by cell index, and std::greater turns the queue into a
    // min-heap, so equal f values pop the lower cell first.
    typedef std::pair<unsigned, int> Entry; // f, cell
    std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>> q;
    // With four-way steps of cost 10 this never exceeds the true remaining cost, so a cell's cost
    // is final once it is closed. From (0, 0) to (4, 4) it gives 10 * (4 + 4) = 80.
    const auto H = [&](int c) {
        return 10u * static_cast<unsigned>(std::abs(c % b.w - b.ex) + std::abs(c / b.w - b.ey));
    };
    const int s = b.sy * b.w + b.sx, e = b.ey * b.w + b.ex;
    g[s] = 0;
    q.push({H(s), s});
    const int dx[4] = {-1, 0, 1, 0}, dy[4] = {0, -1, 0, 1};
    while (!q.empty())
    {
        const int c = q.top().second;
        q.pop();
        // The queue cannot lower an entry's f, so a cell reached more cheaply is pushed again. The
        // cheapest entry pops first and closes the cell; the older ones are dropped here.
        if (closed[c])
            continue;
        // The goal is tested when popped, not when pushed, since only then is its cost known to be
        // the lowest.
        if (c == e)
        {
            // The length counts cells, both ends included: a cost of 80 is 8 steps and so 9 cells.
            iLength = static_cast<int>(g[c] / 10) + 1;
            return true;
        }
        closed[c] = 1;
        for (int k = 0; k < 4; ++k)
        {
            const int x = c % b.w + dx[k], y = c / b.w + dy[k];
            // The bounds are tested before the cell is read; without that order a neighbour off
            // the board would index outside kCells or into the next row.
            if (x < 0 || y < 0 || x >= b.w || y >= b.h || !b.kCells[y * b.w + x])
                continue;
            const int m = y * b.w + x;
            // A popped cell has a real cost, never the 0xFFFFFFFF mark, so adding 10 does not wrap
            // round to a small number.
            if (g[c] + 10 < g[m])
            {
                g[m] = g[c] + 10;
                q.push({g[m] + H(m), m});
            }
        }
    }
    return false;
}

// Creates the map again only when the size changes. Every cell is written each time, so nothing of
// the previous board is left in a reused map.
void LoadBoard(CPathFinding_System& f, const SBoard& b)
{
    if (f.GetWidth() != static_cast<unsigned long>(b.w) || f.GetHeight() != static_cast<unsigned long>(b.h))
        f.CreateMap(b.w, b.h);
    for (int y = 0; y < b.h; ++y)
        for (int x = 0; x < b.w; ++x)
            f.SetCell(x, y, b.kCells[y * b.w + x]);
}

// Runs both searches over all boards once to count agreement, then times them in separate passes
// so that the counting is not in the figures.
void ComparePaths(const char* lpLabel, const std::vector<SBoard>& kBoards, const char* lpTarget)
{
    CPathFinding_System f;
    PathHandle p;
    std::vector<unsigned> g;
    std::vector<char> closed;
    int iAgree = 0, iFound = 0;
    for (const SBoard& b : kBoards)
    {
        LoadBoard(f, b);
        int n = 0;
        const bool a = f.FindPath(p, b.sx, b.sy, b.ex, b.ey), t = Textbook(b, g, closed, n);
        // Only the two yes or no answers are compared, not the path lengths. A disagreement lowers
        // the printed count but does not stop the run.
        iAgree += a == t;
        iFound += a;
    }
    // The maps' loading is timed apart and taken off; only the searches count.
    const double dOurs = Best([&] {
        // The finder holds one map at a time, so each search needs its board loaded again within
        // the timed pass. The textbook search reads the board directly and has no such cost to
        // take off.
        for (const SBoard& b : kBoards)
        {
            LoadBoard(f, b);
            f.FindPath(p, b.sx, b.sy, b.ex, b.ey);
        }
    });
    const double dLoads = Best([&] {
        for (const SBoard& b : kBoards)
            LoadBoard(f, b);
    });
    const double dTextbook = Best([&] {
        int n = 0;
        for (const SBoard& b : kBoards)
            Textbook(b, g, closed, n);
    });
    // Both times are measured, so noise could make the difference zero or negative; the lower
    // bound keeps the ratio below from dividing by that.
    const double dSearch = std::max(1e-9, dOurs - dLoads);
    std::printf("%s: %zu boards, %d connected, %d agree; lock %.3f ms, textbook %.3f ms\n", lpLabel, kBoards.size(),
                iFound, iAgree, dSearch * 1000.0, dTextbook * 1000.0);
    std::printf("%s, textbook / lock: %8.2f%s\n", lpLabel, dTextbook / dSearch, lpTarget);
}

class CBenchRuneLock : public CSystem
{
public:
    Result OnCreate() override
    {
        // The path comparison uses only its own CPathFinding_System and can run before the base
        // class's OnCreate, which is called below as an argument of MeasureInPlay. The render part
        // waits for the scene that the last callback receives.
        ComparePaths("path finder 5 x 5", MakeBoards(10000, 5, 5, 105), "  (target >= 0.5)");
        ComparePaths("path finder 64 x 64", MakeBoards(40, 64, 64, 64), "");
        return MeasureInPlay(
            *this, CSystem::OnCreate(), kLevel, [](CKyrClient_Client& c) { FillWithMarauders(c, 1); },
            [this](CScene_Game& g, CKyrClient_Client&) { MeasureRender(g); });
    }

private:
    // The quads RenderLock adds, each in a plain call.
    void PlainQuads(CScene_Unlock& u)
    {
        CGraphics_SpriteRenderer* sr = GetGraphics()->GetSpriteRenderer();
        CGraphics_Texture* e = u.hEmblems[0];
        CGraphics_Texture* t = u.hItemsTexture;
        CGraphics_Texture* gui = u.hGuiTexture;
        CGraphics_Texture* p = u.hParticleTexture;
        sr->SetTexture(e->GetTexture(), 0);
        sr->AddTexturedAlphaQuad(300, 30, 96, 48, 0, 0, 1, 1, 1.0f);
        // Each link as its layout draws it: a 2 x 2 bitmap of the 24-texel cell.
        for (int k = 0; k < 40; ++k)
            sr->RenderBitmap2x2(gui, 100.0f + 10 * k, 100, k % 2 ? 31.0f : 15.0f, k % 2 ? 15.0f : 31.0f, 1952, 160,
                                1.0f, 12, 12, 12, 12);
        // Texture coordinates are fractions of the sheet, so the 64-texel cell positions below are
        // divided by its size.
        const float tw = static_cast<float>(t->GetWidth()), th = static_cast<float>(t->GetHeight());
        for (int k = 0; k < 25; ++k)
        {
            // Cells are numbered 32 to a row. Item 798 is column 30 of row 24, and 800 starts row
            // 25 at column 0; k % 9 cycles through 798 to 806.
            const int n = 798 + k % 9;
            sr->SetRenderState(CGraphics_SpriteRenderer::RDS_BlendMode, 1);
            sr->SetTexture(t->GetTexture(), 0);
            sr->AddTexturedAlphaQuad(100.0f + 83 * (k % 5), 100.0f + 85 * (k / 5), 40, 42, (n % 32) * 64.0f / tw,
                                     (n / 32) * 64.0f / th, 64.0f / tw, 64.0f / th, 1.0f);
        }
        sr->SetRenderState(CGraphics_SpriteRenderer::RDS_BlendMode, 2);
        sr->SetTexture(p->GetTexture(), 0);
        for (int k = 0; k < 9; ++k)
            sr->AddTexturedAlphaQuad(100.0f, 100.0f + 20 * k, 110, 110, 0, 0, 0.25f, 0.25f, 1.0f);
    }

    void MeasureRender(CScene_Game& g)
    {
        CScene_Unlock& u = *g.GetUnlock();
        CDataBase_CreatureData* d = u.GetPlayerData();
        if (!d)
        {
            std::printf("no player: RenderLock not measured\n");
            return;
        }
        const float pos[3] = {0.0f, 0.0f, 0.0f};
        u.Activate(0, const_cast<float*>(pos));
        // Keeps the engine running until the four textures are valid and have a width. The limit
        // of 600 passes ends the wait if one never arrives.
        for (int i = 0;
             i < 600 && !(u.hItemsTexture.IsValid() && u.hItemsTexture->GetWidth() && u.hEmblems[0].IsValid() &&
                          u.hEmblems[0]->GetWidth() && u.hParticleTexture.IsValid() && u.hParticleTexture->GetWidth() &&
                          u.hGuiTexture.IsValid() && u.hGuiTexture->GetWidth());
             ++i)
        {
            MoveTime();
            Pump();
        }
        if (!u.hItemsTexture->GetWidth() || !u.hEmblems[0]->GetWidth())
        {
            std::printf("textures did not stream in: RenderLock not measured\n");
            return;
        }
        // All 25 slots are filled before UpdatePath runs, so that it works on the full board.
        for (unsigned long k = 0; k < 25; ++k)
            u.kSlots[k] = SDataBase_Shortcut(k, 0);
        u.UpdatePath();
        CGraphics_SpriteRenderer* sr = GetGraphics()->GetSpriteRenderer();
        double dOurs = 1e9, dPlain = 1e9;
        // The two versions alternate within each round, so a slow spell of the machine tends to
        // touch both and not just one.
        for (int r = 0; r < kRounds; ++r)
        {
            dOurs = std::min(dOurs, Timed([&] {
                                        for (int i = 0; i < kFrames; ++i)
                                        {
                                            // Each frame starts from an empty batch; otherwise the
                                            // quads of 500 frames would pile up and later frames
                                            // would cost more than the first.
                                            sr->Clear();
                                            u.RenderLock();
                                        }
                                    }) / kFrames);
            dPlain = std::min(dPlain, Timed([&] {
                                          for (int i = 0; i < kFrames; ++i)
                                          {
                                              sr->Clear();
                                              PlainQuads(u);
                                          }
                                      }) / kFrames);
        }
        // One more untimed fill of each version gives the batch sizes. The lock's counts are
        // copied out before the next Clear empties the batch.
        sr->Clear();
        u.RenderLock();
        const unsigned long dwOursV = sr->GetVertices().GetNumItems(), dwOursC = sr->GetCommands().GetNumItems();
        sr->Clear();
        PlainQuads(u);
        std::printf("batch: lock %lu vertices %lu commands, plain %lu vertices %lu commands\n", dwOursV, dwOursC,
                    sr->GetVertices().GetNumItems(), sr->GetCommands().GetNumItems());
        sr->Clear();
        std::printf("RenderLock, full board and a path of %lu cells: %.4f ms, plain quads %.4f ms\n",
                    u.kPath.GetNumNodes(), dOurs * 1000.0, dPlain * 1000.0);
        std::printf("rune lock frame, batch filled: plain / lock %8.2f  (target >= 0.5)\n", dPlain / dOurs);
        u.Deactivate(0, nullptr);
    }
};
} // namespace

int main() { return BenchRunEngine<CBenchRuneLock>(L"bench_rune_lock", 800, 600, "the rune lock"); }
