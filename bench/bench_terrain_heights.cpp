// The height field's queries on the play-size grid (384 x 128 squares of
// 3 m, from maps\kyr\level_a\ when the build made it, else a generated grid
// of the same size): 1,000,000 height queries beside a plain function with
// the same clamp and diagonal split over a std::vector<float>; 100,000 rays
// beside a plain grid walk with the same triangle tests over flat arrays;
// and rays over n and 2n squares, whose times should grow linearly. Best of
// five rounds taken in turn.
#include "bench_clock.h"
#include "ulmex_kyr_terrain_heights.h"

#include "core_file_parser.h"
#include "core_math_system.h"
#include "core_system_init.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

namespace
{
// Carries a query both ways: the benchmark sets fMaxDistance before a raycast and reads fDistance
// or kPosition back afterwards.
typedef CKyr_TerrainHeights::SRaycastInfo SInfo;

struct SPlainGrid
{
    // Row by row along x, (W + 1) * (H + 1) values, because W squares have W + 1 corner points.
    // 384 x 128 squares need 385 * 129 = 49,665 heights.
    std::vector<float> h;
    int W, H;
    float s;
    float At(int x, int z) const { return h[x + z * (W + 1)]; }
    CMath_Vector3 P(int x, int z) const { return CMath_Vector3(x * s, At(x, z), z * s); }
};

float PlainHeight(const SPlainGrid& g, float x, float z)
{
    // Clamping in world units before dividing gives a point outside the map the height of the
    // nearest border point.
    const float gx = std::min(std::max(x, 0.0f), g.W * g.s) / g.s;
    const float gz = std::min(std::max(z, 0.0f), g.H * g.s) / g.s;
    // At the far border gx equals W, so the cell is held at W - 1 and fx becomes 1; otherwise cx +
    // 1 would index past the last corner.
    const int cx = std::min(std::max(static_cast<int>(std::floor(gx)), 0), g.W - 1);
    const int cz = std::min(std::max(static_cast<int>(std::floor(gz)), 0), g.H - 1);
    const float fx = gx - cx, fz = gz - cz;
    const float h00 = g.At(cx, cz), h10 = g.At(cx + 1, cz), h01 = g.At(cx, cz + 1), h11 = g.At(cx + 1, cz + 1);
    // The diagonal runs from h10 to h01, and each half interpolates from its own right-angled
    // corner. With s = 3, the point (7, 4) gives cell (2, 1) and fx = fz = 0.33; the sum 0.67 is
    // below 1, so h00 is the base.
    return fx + fz < 1.0f ? h00 + fx * (h10 - h00) + fz * (h01 - h00)
                          : h11 + (1.0f - fx) * (h01 - h11) + (1.0f - fz) * (h10 - h11);
}

// The same walk over the flat array: the ray parameter of the hit, or -1.
float PlainRay(const SPlainGrid& g, const CMath_Vector3& O, const CMath_Vector3& D, float fMax)
{
    // An origin outside the map starts in the nearest border cell.
    int cx = std::min(std::max(static_cast<int>(std::floor(O.x / g.s)), 0), g.W - 1);
    int cz = std::min(std::max(static_cast<int>(std::floor(O.z / g.s)), 0), g.H - 1);
    for (;;)
    {
        // P1 and P3 span the same diagonal that PlainHeight splits on, so both triangles match its
        // surface.
        const CMath_Vector3 P1 = g.P(cx, cz + 1), P2 = g.P(cx, cz), P3 = g.P(cx + 1, cz), P4 = g.P(cx + 1, cz + 1);
        float t = CMath_System::DistanceToTriangle(O, D, P1, P2, P3);
        if (t > 0.0f)
            return t;
        t = CMath_System::DistanceToTriangle(O, D, P1, P3, P4);
        if (t > 0.0f)
            return t;
        // Finds the edge through which the ray leaves the cell: the smallest parameter among the
        // edges it moves towards, measured from O and not from the previous cell. With s = 3, O.x
        // = 4 and D.x = 1, cell 1 is left at (2 * 3 - 4) / 1 = 2. -1 means no candidate yet.
        float fBest = -1.0f;
        int nx = cx, nz = cz;
        if (D.z > 0.0f)
            fBest = ((cz + 1) * g.s - O.z) / D.z, nz = cz + 1;
        if (D.x > 0.0f)
        {
            const float d = ((cx + 1) * g.s - O.x) / D.x;
            // The strict comparison lets the z step win a tie at a corner, so the walk passes
            // through the z neighbour before stepping in x.
            if (d < fBest || fBest < 0.0f)
                fBest = d, nx = cx + 1, nz = cz;
        }
        if (D.z < 0.0f)
        {
            const float d = (cz * g.s - O.z) / D.z;
            if (d < fBest || fBest < 0.0f)
                fBest = d, nx = cx, nz = cz - 1;
        }
        if (D.x < 0.0f)
        {
            const float d = (cx * g.s - O.x) / D.x;
            if (d < fBest || fBest < 0.0f)
                fBest = d, nx = cx - 1, nz = cz;
        }
        // A vertical ray has no exit edge, leaves fBest at -1 and ends here after one cell. A
        // negative fMax means no limit; otherwise the walk stops once the exit lies at or beyond
        // it.
        if (!(fBest > 0.0f) || (fMax >= 0.0f && fBest >= fMax))
            return -1.0f;
        if (nx < 0 || nz < 0 || nx >= g.W || nz >= g.H || (nx == cx && nz == cz))
            return -1.0f;
        cx = nx;
        cz = nz;
    }
}

struct SRay
{
    // D need not have unit length; ray parameters and limits count in multiples of it.
    CMath_Vector3 O, D;
};

// Runs five rounds back to back and keeps the shortest, which suppresses interruptions by other
// work. Adding each result to dSink keeps the optimiser from discarding the measured loops.
template <class F> double Best(F fnRound, double& dSink)
{
    double dBest = 1e9;
    for (int r = 0; r < 5; ++r)
    {
        const double t0 = Now();
        dSink += fnRound();
        dBest = std::min(dBest, Now() - t0);
    }
    return dBest;
}
} // namespace

int main()
{
    InitializeCore(GetModuleHandleW(nullptr));
    CKyr_WorldInitData kData;
    CKyr_TerrainHeights kHeights;
    // The order matters: the heights are created from the loaded map data before their file is
    // read. A failure at any step selects the generated grid.
    const bool bLevel = kData.LoadFromFile(L"maps\\kyr\\level_a\\mapinfo.txt", nullptr) == Res_Ok &&
                        kHeights.Create(&kData) == Res_Ok &&
                        kHeights.LoadFromFile(L"maps\\kyr\\level_a\\level.terrain_height", nullptr) == Res_Ok;
    if (!bLevel)
    {
        CFile_Parser kParser;
        const wchar_t kText[] = L"\xFEFF{\r\naddlookuptexelspersquare: 4\r\naddmapwidth: 384\r\naddmapheight: "
                                L"128\r\naddsectorwidth: 16\r\naddsectorheight: 16\r\naddsquaresize: 3.0\r\n}\r\n";
        // The size is in bytes and leaves out the terminating zero.
        kParser.AddMemory(kText, sizeof(kText) - sizeof(wchar_t));
        kData.Load(&kParser, nullptr);
        kHeights.Create(&kData);
        TMatrix<float>& h = kHeights.GetHeight();
        for (unsigned long z = 0; z < h.GetHeight(); ++z)
            for (unsigned long x = 0; x < h.GetWidth(); ++x)
                *h.GetData(x, z) = 20.0f * std::sin(x * 0.05f) * std::cos(z * 0.07f);
    }
    SPlainGrid g;
    g.W = kData.GetMapWidth();
    g.H = kData.GetMapHeight();
    g.s = kData.GetSquareSize();
    // A snapshot taken after the heights are final; it relies on the matrix being contiguous with
    // rows of W + 1.
    g.h.assign(kHeights.GetHeight().GetData(0, 0), kHeights.GetHeight().GetData(0, 0) + (g.W + 1) * (g.H + 1));
    std::printf("grid: %d x %d squares of %.1f m (%s)\n", g.W, g.H, g.s,
                bLevel ? "maps\\kyr\\level_a" : "generated; run the build for the sample level");

    // The fixed seed repeats the same random sequence on each run.
    std::mt19937 kRandom(57);
    // Points reach 10 m past each border so that the clamping is exercised too. On the generated
    // 1152 x 384 m grid about 7% of them fall outside.
    std::uniform_real_distribution<float> kX(-10.0f, g.W * g.s + 10.0f), kZ(-10.0f, g.H * g.s + 10.0f),
        kUnit(-1.0f, 1.0f);
    std::vector<CMath_Vector3> kPoints(1000000);
    for (CMath_Vector3& p : kPoints)
        p = CMath_Vector3(kX(kRandom), 0.0f, kZ(kRandom));
    double dSink = 0.0;
    const double dOurHeights = Best(
        [&] {
            double d = 0.0;
            SInfo kInfo;
            for (const CMath_Vector3& p : kPoints)
            {
                kHeights.GetHeightAtPosition(p, &kInfo);
                d += kInfo.kPosition.y;
            }
            return d;
        },
        dSink);
    const double dPlainHeights = Best(
        [&] {
            double d = 0.0;
            for (const CMath_Vector3& p : kPoints)
                d += PlainHeight(g, p.x, p.z);
            return d;
        },
        dSink);
    std::printf("1,000,000 height queries: ours %.2f ms, plain %.2f ms; plain / ours = %.2f (target >= 0.7)\n",
                dOurHeights * 1e3, dPlainHeights * 1e3, dPlainHeights / dOurHeights);

    // Rays from 60 to 95 m above the map, slanting down onto it.
    std::uniform_real_distribution<float> kOnX(0.0f, g.W * g.s), kOnZ(0.0f, g.H * g.s), kY(60.0f, 95.0f);
    std::vector<SRay> kRays(100000);
    // D.y = -0.5 drops half a metre per unit of parameter, so from 60 m the ray reaches height 0
    // at 120, having moved up to 120 m, or 40 squares of 3 m, along each axis.
    for (SRay& r : kRays)
        r = {CMath_Vector3(kOnX(kRandom), kY(kRandom), kOnZ(kRandom)),
             CMath_Vector3(kUnit(kRandom), -0.5f, kUnit(kRandom))};
    auto OurRays = [&](const std::vector<SRay>& kSet, float fMax) {
        double d = 0.0;
        SInfo kInfo;
        // Set once per round, as the same kInfo serves the whole set.
        kInfo.fMaxDistance = fMax;
        for (const SRay& r : kSet)
        {
            kHeights.Raycast(r.O, r.D, &kInfo);
            d += kInfo.fDistance;
        }
        return d;
    };
    auto PlainRays = [&](const std::vector<SRay>& kSet, float fMax) {
        double d = 0.0;
        for (const SRay& r : kSet)
            d += PlainRay(g, r.O, r.D, fMax);
        return d;
    };
    const double dOurRays = Best([&] { return OurRays(kRays, -1.0f); }, dSink);
    const double dPlainRays = Best([&] { return PlainRays(kRays, -1.0f); }, dSink);
    std::printf("100,000 rays: ours %.2f ms, plain %.2f ms; plain / ours = %.2f (target >= 0.7)\n", dOurRays * 1e3,
                dPlainRays * 1e3, dPlainRays / dOurRays);

    // Level rays above every hill, stopped after n and 2n squares.
    const int n = 64;
    std::vector<SRay> kLevel(20000);
    // Starting mid-square and moving along +x, a ray crosses one square per g.s of distance. The
    // longer limit, 128 * 3 = 384 m, still fits in the generated map's 1152 m, so the limit and
    // not the border ends the walk.
    for (SRay& r : kLevel)
        r = {CMath_Vector3(0.5f * g.s, 95.0f, kOnZ(kRandom)), CMath_Vector3(1.0f, 0.0f, 0.0f)};
    const double dN = Best([&] { return OurRays(kLevel, n * g.s); }, dSink);
    const double d2N = Best([&] { return OurRays(kLevel, 2 * n * g.s); }, dSink);
    std::printf("20,000 rays over %d squares: %.2f ms, over %d: %.2f ms; ratio %.2f (target 1.8 to 2.2)\n", n, dN * 1e3,
                2 * n, d2N * 1e3, d2N / dN);
    // Printing the sum makes the results observable, which is what keeps the timed work alive.
    std::printf("(checksum %.0f)\n", dSink);
    DeInitializeCore(GetModuleHandleW(nullptr));
    return 0;
}
