// The terrain editor on the play-size sample terrain (maps\kyr\level_a\;
// a generated grid of the same size when the build has not made it):
// - 10,000 height strokes of radius 10 along a path beside a plain loop over
//   a std::vector<float> of the same grid doing the same rectangle,
//   falloff, clamp, patch copy and rectangle normals;
// - strokes of radius r and r sqrt 2 (twice the area): their time ratio;
// - paint strokes beside a plain loop over the same 64 x 64 byte masks
//   (weights, maximum and the sector's layer statistics);
// - SaveLayerGraphsToFile of the sample's 96 graphs beside the bare block
//   writer writing the same lines.
// Best of five rounds taken in turn; ratios are plain / ours (speed) or
// ours / ours (time).
#include "bench_sample_terrain.h"
#include "plugin_world_terraineditor.h"

#include "core_file_parser.h"
#include "core_file_saver.h"
#include "core_system_init.h"
#include "plugin_world_editinfo.h"
#include "ulmex_kyr_terrain.h"
#include "ulmex_kyr_terrain_heights.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace
{
using sampleterrain::BestInTurn;
using sampleterrain::LevelFile;

// The plain height field: heights, normals and one patch buffer.
struct SPlain
{
    std::vector<float> h, kPatch;
    std::vector<CMath_Vector3> n;
    long W, H;
    float s;
    float& At(long x, long z) { return h[size_t(x + z * (W + 1))]; }

    void Normals(long x0, long z0, long x1, long z1)
    {
        for (long z = std::max(0L, z0); z < std::min(z1, H + 1); ++z)
            for (long x = std::max(0L, x0); x < std::min(x1, W + 1); ++x)
            {
                const float l = At(x > 0 ? x - 1 : x, z), r = At(x < W ? x + 1 : x, z);
                const float u = At(x, z > 0 ? z - 1 : z), d = At(x, z < H ? z + 1 : z);
                CMath_Vector3 v((l - r) * s, 4.0f * s * s, (u - d) * s);
                const float f = 1.0f / std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
                n[size_t(x + z * (W + 1))] = CMath_Vector3(v.x * f, v.y * f, v.z * f);
            }
    }

    void Stroke(const CMath_Vector3& p, float r, float B)
    {
        const long x0 = std::max(0L, long(std::floor((p.x - r) / s))), z0 = std::max(0L, long(std::floor((p.z - r) / s)));
        const long x1 = std::min(W, long(std::ceil((p.x + r) / s)) + 1), z1 = std::min(H, long(std::ceil((p.z + r) / s)) + 1);
        if (x0 >= x1 || z0 >= z1)
            return;
        kPatch.resize(size_t((x1 - x0) * (z1 - z0)));
        for (long z = z0; z < z1; ++z)
            std::copy(&At(x0, z), &At(x0, z) + (x1 - x0), kPatch.begin() + (z - z0) * (x1 - x0));
        for (long z = z0; z < z1; ++z)
            for (long x = x0; x < x1; ++x)
            {
                float& v = At(x, z);
                const float dx = p.x - x * s, dy = p.y - v, dz = p.z - z * s;
                const float d = (dx * dx + dy * dy + dz * dz) / (r * r);
                const float a = d < 1.0f ? 0.5f * std::cos(3.14159265f * d) + 0.5f : 0.0f;
                v = std::min(40.0f, std::max(-15.0f, v + a * B));
            }
        Normals(x0, z0, x1, z1);
    }
};

// The plain paint of one stroke over masks [sector][layer] of 4096 bytes.
struct SPlainMasks
{
    std::vector<std::vector<unsigned char>> kMasks; // per sector, 96 x 4096 or empty layers
    std::vector<std::vector<int>> kUsed, kActive;
    unsigned long nsx, nsz;
    float ssx, ssz;

    void Paint(const CMath_Vector3& p, float r, unsigned long c)
    {
        const long x0 = std::max(0L, long(std::floor((p.x - r) / ssx))), z0 = std::max(0L, long(std::floor((p.z - r) / ssz)));
        const long x1 = std::min(long(nsx), long(std::ceil((p.x + r) / ssx))),
                   z1 = std::min(long(nsz), long(std::ceil((p.z + r) / ssz)));
        for (long z = z0; z < z1; ++z)
            for (long x = x0; x < x1; ++x)
            {
                const size_t i = size_t(x + z * long(nsx));
                kUsed[i][c] = 1;
                unsigned char* m = &kMasks[i][c * 4096];
                for (int u = 0; u < 64; ++u)
                    for (int v = 0; v < 64; ++v)
                    {
                        const float dx = x * ssx + 0.75f * u + 0.375f - p.x, dz = z * ssz + 0.75f * v + 0.375f - p.z;
                        const float d = (dx * dx + dz * dz) / (r * r);
                        const float f = d < 1.0f ? (1.0f - d) * 255.0f : 0.0f;
                        const unsigned char w = static_cast<unsigned char>(f);
                        m[v + 64 * u] = std::max(m[v + 64 * u], w);
                    }
                for (int k = 0; k < 96; ++k)
                {
                    if (!kUsed[i][k])
                        continue;
                    const unsigned char* q = &kMasks[i][k * 4096];
                    unsigned char lo = 255, hi = 0;
                    unsigned long sum = 0;
                    for (int t = 0; t < 4096; ++t)
                        lo = std::min(lo, q[t]), hi = std::max(hi, q[t]), sum += q[t];
                    if (hi >= 20 && sum / 4096 >= lo)
                        kActive[i][k] = 1;
                }
            }
    }
};

std::vector<CMath_Vector3> Path(int n, float fW, float fH)
{
    std::vector<CMath_Vector3> k;
    for (int i = 0; i < n; ++i)
    {
        const float t = float(i) / float(n);
        k.push_back(CMath_Vector3(0.5f * fW + 0.45f * fW * std::sin(6.28318f * 3.0f * t), 0.0f,
                                  0.5f * fH + 0.4f * fH * std::cos(6.28318f * 2.0f * t)));
    }
    return k;
}
} // namespace

int main()
{
    InitializeCore(GetModuleHandleW(nullptr));
    CKyr_WorldInitData kData;
    CKyr_TerrainHeights kHeights;
    const bool bLevel = sampleterrain::Load(kData, kHeights);
    CKyr_Terrain kTerrain;
    kTerrain.Create(nullptr, &kData, nullptr, &kHeights);
    kTerrain.LoadChunks(nullptr, nullptr);
    CKyr_WorldEditInfo kInfo;
    kInfo.Create(&kData, L"");
    CKyr_TerrainEditor e;
    e.SetWorldInitData(&kData);
    e.SetTerrain(&kTerrain);
    e.Create(nullptr, &kData, nullptr, &kHeights);
    e.SetWorldEditInfo(&kInfo);
    e.LoadLayerGraphsFromFile(LevelFile(L"level.terrain_data").c_str());
    const float fW = kData.GetMapFloatWidth(), fH = kData.GetMapFloatHeight();
    std::printf("grid: %d x %d squares of %.1f m (%s)\n", kData.GetMapWidth(), kData.GetMapHeight(),
                kData.GetSquareSize(), bLevel ? "maps\\kyr\\level_a" : "generated; run the build for the sample level");

    SPlain g;
    g.W = kData.GetMapWidth();
    g.H = kData.GetMapHeight();
    g.s = kData.GetSquareSize();
    g.h.assign(kHeights.GetHeight().GetData(0, 0), kHeights.GetHeight().GetData(0, 0) + (g.W + 1) * (g.H + 1));
    g.n.resize(g.h.size());

    // Height strokes: raising and lowering in turn, so nothing saturates.
    const std::vector<CMath_Vector3> kPath = Path(10000, fW, fH);
    auto OurStrokes = [&](float r, int n) {
        e.SetTerrainBrushSize(r);
        for (int i = 0; i < n; ++i)
        {
            e.SetTerrainBrushType(i & 1 ? CKyr_TerrainEditor::Brush_Lower : CKyr_TerrainEditor::Brush_Raise);
            e.Edit_Modify(kPath[size_t(i)]);
        }
    };
    double dOurs, dPlain;
    BestInTurn([&] { OurStrokes(10.0f, 10000); },
               [&] {
                   for (int i = 0; i < 10000; ++i)
                       g.Stroke(kPath[size_t(i)], 10.0f, i & 1 ? -1.0f : 1.0f);
               },
               dOurs, dPlain);
    std::printf("10,000 height strokes of radius 10: ours %.2f ms, plain %.2f ms; plain / ours = %.2f (target >= 0.7)\n",
                dOurs * 1e3, dPlain * 1e3, dPlain / dOurs);
    // Twice the area, on the sample's hills and then on flat ground: the
    // falloff's distance includes the height difference, so on hills the
    // share of points inside the brush grows with the radius.
    const std::vector<float> kKept(kHeights.GetHeight().GetData(0, 0),
                                   kHeights.GetHeight().GetData(0, 0) + (g.W + 1) * (g.H + 1));
    for (int iFlat = 0; iFlat < 2; ++iFlat)
    {
        if (iFlat)
            e.Edit_SetHeightsTo(0.0f);
        double dSmall, dLarge;
        BestInTurn([&] { OurStrokes(30.0f, 2000); }, [&] { OurStrokes(30.0f * std::sqrt(2.0f), 2000); }, dSmall,
                   dLarge);
        std::printf("strokes of radius 30 and 42.4 (twice the area, %s): %.2f ms, %.2f ms; time ratio = %.2f (target "
                    "1.8 ... 2.2)\n",
                    iFlat ? "flat ground" : "sample terrain", dSmall * 1e3, dLarge * 1e3, dLarge / dSmall);
    }
    std::copy(kKept.begin(), kKept.end(), kHeights.GetHeight().GetData(0, 0));

    // Paint strokes on layer 3, sharpness 0, opacity 1.
    SPlainMasks m;
    m.nsx = kData.GetNumSectorsPerMapWidth();
    m.nsz = kData.GetNumSectorsPerMapHeight();
    m.ssx = kData.GetSectorFloatWidth();
    m.ssz = kData.GetSectorFloatHeight();
    m.kMasks.assign(m.nsx * m.nsz, std::vector<unsigned char>(96 * 4096, 0));
    m.kUsed.assign(m.nsx * m.nsz, std::vector<int>(96, 0));
    m.kActive = m.kUsed;
    e.SetTerrainBrushType(CKyr_TerrainEditor::Brush_Paint);
    e.SetTerrainBrushSize(10.0f);
    e.SetMaterial(3, nullptr);
    double dPaint, dPlainPaint;
    BestInTurn(
        [&] {
            for (int i = 0; i < 2000; ++i)
                e.Edit_Modify(kPath[size_t(i)]);
        },
        [&] {
            for (int i = 0; i < 2000; ++i)
                m.Paint(kPath[size_t(i)], 10.0f, 3);
        },
        dPaint, dPlainPaint);
    std::printf("2,000 paint strokes of radius 10: ours %.2f ms, plain %.2f ms; plain / ours = %.2f (target >= 0.7)\n",
                dPaint * 1e3, dPlainPaint * 1e3, dPlainPaint / dPaint);

    // The layer graphs: our save beside the bare writer of the same lines.
    wchar_t szTemp[MAX_PATH];
    GetTempPathW(MAX_PATH, szTemp);
    const std::wstring kOurs = std::wstring(szTemp) + L"bench_terrain_editor_ours.terrain_data";
    const std::wstring kBare = std::wstring(szTemp) + L"bench_terrain_editor_bare.terrain_data";
    e.SaveLayerGraphsToFile(kOurs.c_str());
    const std::vector<std::wstring> kLines = sampleterrain::FileLines(kOurs);
    double dSave, dBareSave;
    BestInTurn(
        [&] {
            for (int i = 0; i < 20; ++i)
                e.SaveLayerGraphsToFile(kOurs.c_str());
        },
        [&] {
        for (int i = 0; i < 20; ++i)
            sampleterrain::BareWrite(kBare, kLines);
    },
        dSave, dBareSave);
    std::printf("SaveLayerGraphsToFile of %lu graphs (%zu lines), 20 times: ours %.2f ms, bare writer %.2f ms; bare / "
                "ours = %.2f (target >= 0.7)\n",
                e.GetNumLayerGraphs(), kLines.size(), dSave * 1e3, dBareSave * 1e3, dBareSave / dSave);
    DeleteFileW(kOurs.c_str());
    DeleteFileW(kBare.c_str());
    return 0;
}
