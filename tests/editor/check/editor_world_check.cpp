// The game's reading of a level folder the world editor saved, for the
// driven editor round trips (tests/editor): each part named on the command
// line is loaded through the game's own reader and printed, one fact a line,
// for the round trip to compare with the folder it started from.
//
//   editor_world_check.exe FOLDER PART...   (FOLDER holds mapinfo.txt)
//
//   entities  one line per instance of level.level_data, in the level's order:
//             entity I: file F; name N; flags X; vs x y z | right | up | front
//   heights   "heights W H", then one line per row of level.terrain_height:
//             row Z: h0 h1 ... (W values, %.4f)
//   layers    per sector and mask layer that has content after
//             CKyr_Terrain::LoadFromFolder: layer X Z K: min M max M sum S
//   rivers    per geometry of level.rivers: "river I: keys N; amplitude A;
//             distortion D; segments S", then its keys:
//             key I J: t T; x X; y Y; z Z; width W
//   environment  per ambient of environment.txt "ambient I: days N", per
//             day as its .day file loaded "day I J: channels B; weather W"
//             (B of the 19 channels bound, then the names of its W weather
//             effects, each after a "|"), per region "region I: NAME", per
//             sector "sector C R: ambient A; region G; zone Z"
//   ai        "ai: nodes N; edges E; node hash H; emitters M" of level.ai,
//             then per emitter its name, creature file, flags, spawn limit,
//             counts of locations and damage actions, position and path
//   graphs    the layer graphs of level.terrain_data as the game's terrain
//             reads them (editor_world_check_graphs.h): "graphs: entries N;
//             kept K", per graph "graph G: nodes N", per node
//             "node G I: NAME; links T.S ...; data NAME TYPE VALUE | ..."
//   raycast OX OY OZ DX DY DZ   the heights' ray from O along D:
//             raycast: result R; type T; distance D; point X Y Z; square C R
//
// Runs in a run folder; exit code 0 when every part loaded, 1 otherwise
// (with a line "PART: not loaded").
#include <windows.h>

#include "editor_world_check_graphs.h"
#include "ulmex_kyr_aisystem.h"
#include "ulmex_kyr_creatureemitter.h"
#include "ulmex_kyr_environment.h"
#include "ulmex_kyr_environment_region.h"
#include "ulmex_kyr_environment_weather.h"
#include "ulmex_kyr_level.h"
#include "ulmex_kyr_terrain.h"
#include "ulmex_kyr_terrain_heights.h"
#include "ulmex_kyr_terrain_rivers.h"
#include "ulmex_kyr_terrain_worldinitdata.h"

#include "core_system_init.h"

#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <string>

namespace
{
void PrintVector(const CMath_Vector3& v) { std::printf(" %.4f %.4f %.4f", v.x, v.y, v.z); }

int Entities(CKyr_WorldInitData& kMap, const std::wstring& kFolder)
{
    CKyr_Level kLevel;
    if (kLevel.Create(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &kMap, nullptr) != Res_Ok ||
        kLevel.LoadFromFile((kFolder + L"\\level.level_data").c_str(), nullptr) != Res_Ok)
        return 0;
    for (unsigned long i = 0; i < kLevel.GetNumEntities(); ++i)
    {
        CKyr_Entity* e = kLevel.GetIndexedEntity(i);
        const wchar_t* lpFile = kLevel.GetCompositeFile(static_cast<unsigned long>(e->GetCompositeIndex()));
        const CMath_VectorSpace& vs = e->vsPlacement;
        std::printf("entity %lu: file %ls; name %ls; flags %lx; vs", i, lpFile ? lpFile : L"", e->GetName(),
                    e->GetFlags());
        PrintVector(vs.kPosition);
        std::printf(" |");
        PrintVector(vs.kRight);
        std::printf(" |");
        PrintVector(vs.kUp);
        std::printf(" |");
        PrintVector(vs.kFront);
        std::printf("\n");
    }
    kLevel.Destroy();
    return 1;
}

int Heights(CKyr_WorldInitData& kMap, const std::wstring& kFolder)
{
    CKyr_TerrainHeights h;
    if (h.Create(&kMap) != Res_Ok || h.LoadFromFile((kFolder + L"\\level.terrain_height").c_str(), nullptr) != Res_Ok)
        return 0;
    TMatrix<float>& m = h.GetHeight();
    std::printf("heights %lu %lu\n", m.GetWidth(), m.GetHeight());
    for (unsigned long z = 0; z < m.GetHeight(); ++z)
    {
        std::printf("row %lu:", z);
        for (unsigned long x = 0; x < m.GetWidth(); ++x)
            std::printf(" %.4f", *m.GetData(x, z));
        std::printf("\n");
    }
    return 1;
}

int Raycast(CKyr_WorldInitData& kMap, const std::wstring& kFolder, wchar_t** lpNumbers)
{
    CKyr_TerrainHeights h;
    if (h.Create(&kMap) != Res_Ok || h.LoadFromFile((kFolder + L"\\level.terrain_height").c_str(), nullptr) != Res_Ok)
        return 0;
    float f[6];
    for (int i = 0; i < 6; ++i)
        f[i] = static_cast<float>(std::wcstod(lpNumbers[i], nullptr));
    CKyr_TerrainHeights::SRaycastInfo k;
    const Result r = h.Raycast(CMath_Vector3(f[0], f[1], f[2]), CMath_Vector3(f[3], f[4], f[5]), &k);
    std::printf("raycast: result %d; type %d; distance %.4f; point %.4f %.4f %.4f; square %d %d\n", int(r), k.iType,
                k.fDistance, k.kPosition.x, k.kPosition.y, k.kPosition.z, k.iColumn, k.iRow);
    return 1;
}

int Layers(CKyr_WorldInitData& kMap, const std::wstring& kFolder)
{
    CKyr_Terrain t;
    t.SetWorldInitData(&kMap);
    if (t.LoadFromFolder(kFolder.c_str(), nullptr) != Res_Ok)
        return 0;
    const unsigned long dwColumns = kMap.GetNumSectorsPerMapWidth(), dwRows = kMap.GetNumSectorsPerMapHeight();
    for (unsigned long z = 0; z < dwRows; ++z)
        for (unsigned long x = 0; x < dwColumns; ++x)
            for (unsigned long k = 0; k < 96; ++k)
            {
                const CKyr_Terrain::CLayerCache* l = t.GetTextureCache(x, z)->lpLayers[k];
                if (!l)
                    continue;
                unsigned long dwMin = 255, dwMax = 0, dwSum = 0;
                for (unsigned long i = 0; i < 4096; ++i)
                {
                    dwMin = l->aMask[i] < dwMin ? l->aMask[i] : dwMin;
                    dwMax = l->aMask[i] > dwMax ? l->aMask[i] : dwMax;
                    dwSum += l->aMask[i];
                }
                if (dwMax)
                    std::printf("layer %lu %lu %lu: min %lu max %lu sum %lu\n", x, z, k, dwMin, dwMax, dwSum);
            }
    return 1;
}

void PrintDay(unsigned long dwAmbient, unsigned long dwDay, CKyr_Environment::CDay* d)
{
    unsigned long dwBound = 0;
    for (unsigned long k = 0; k < CKyr_Environment::CDay::NumChannels; ++k)
        dwBound += d->GetHandle(k).IsValid() ? 1 : 0;
    std::printf("day %lu %lu: channels %lu; weather %lu", dwAmbient, dwDay, dwBound, d->GetNumWeatherEffects());
    for (unsigned long k = 0; k < d->GetNumWeatherEffects(); ++k)
    {
        const wchar_t* lpName = d->GetWeatherEffect(k)->GetName();
        std::printf(" | %ls", lpName ? lpName : L"");
    }
    std::printf("\n");
}

int Environment(CKyr_WorldInitData& kMap, const std::wstring& kFolder)
{
    CKyr_Environment e;
    if (e.Create(&kMap, nullptr, nullptr) != Res_Ok ||
        e.LoadFromFile((kFolder + L"\\environment.txt").c_str(), nullptr) != Res_Ok)
        return 0;
    for (unsigned long i = 0; i < e.GetNumAmbients(); ++i)
        std::printf("ambient %lu: days %lu\n", i, e.GetAmbient(i)->GetNumDays());
    for (unsigned long i = 0; i < e.GetNumAmbients(); ++i)
        for (unsigned long j = 0; j < e.GetAmbient(i)->GetNumDays(); ++j)
            PrintDay(i, j, e.GetDay(i, j));
    for (unsigned long i = 0; i < e.GetNumRegions(); ++i)
        std::printf("region %lu: %ls\n", i, e.GetRegion(i)->GetName());
    for (unsigned long r = 0; r < e.GetNumRows(); ++r)
        for (unsigned long c = 0; c < e.GetNumColumns(); ++c)
            std::printf("sector %lu %lu: ambient %lu; region %lu; zone %lu\n", c, r,
                        e.GetSectorAmbient(int(c), int(r)), e.GetRegionIndexForSector(int(c), int(r)),
                        e.GetZoneForSector(int(c), int(r)));
    return 1;
}

int AISystem(CKyr_WorldInitData& kMap, const std::wstring& kFolder)
{
    CKyr_AISystem a;
    if (a.Create(&kMap) != Res_Ok || a.LoadFromFile((kFolder + L"\\level.ai").c_str(), nullptr) != Res_Ok)
        return 0;
    unsigned long long qwSum = 0;
    for (unsigned long i = 0; i < a.GetNumVertices(); ++i)
    {
        const CMath_Vector3 p = a.GetVertexPosition(i);
        qwSum = qwSum * 31 + static_cast<unsigned long long>(static_cast<long long>(p.x * 100.0f + p.z * 7.0f));
    }
    std::printf("ai: nodes %lu; edges %lu; node hash %llx; emitters %lu\n", a.GetNumVertices(), a.GetNumEdges(), qwSum,
                a.GetNumEmitters());
    for (unsigned long i = 0; i < a.GetNumEmitters(); ++i)
    {
        const CKyr_CreatureEmitter* e = a.GetEmitter(i);
        std::printf("emitter %lu: name %ls; creature %ls; flags %lx; max %d; locations %lu; on damage %lu; at", i,
                    e->GetName(), e->kCreatureFile.Get() ? e->kCreatureFile.Get() : L"", e->dwFlags, e->iMaximum,
                    e->kLocations.GetNumItems(), e->kOnDamage.GetNumItems());
        PrintVector(e->kVectorSpace.kPosition);
        std::printf("; path");
        for (unsigned long k = 0; k < e->kPath.GetNumItems(); ++k)
            PrintVector(*e->kPath[k]);
        std::printf("\n");
    }
    return 1;
}

int Graphs(const std::wstring& kFolder)
{
    worldcheck::SLayerGraphs k;
    if (!worldcheck::ReadLayerGraphs((kFolder + L"\\level.terrain_data").c_str(), k))
        return 0;
    const std::string kLines = worldcheck::LayerGraphLines(k);
    std::fwrite(kLines.data(), 1, kLines.size(), stdout);
    return 1;
}

int Rivers(const std::wstring& kFolder)
{
    CKyr_RiverSystem r;
    if (r.LoadFromFile((kFolder + L"\\level.rivers").c_str(), nullptr) != Res_Ok)
        return 0;
    for (unsigned long i = 0; i < r.GetNumGeometries(); ++i)
    {
        CKyr_RiverSystem::CGeometry* g = r.GetGeometry(i);
        TArray<CKyr_RiverSystem::CGeometry::Course::SData>* k = g->GetCourse()->GetData();
        std::printf("river %lu: keys %lu; amplitude %.4f; distortion %.4f; segments %lu\n", i, k->GetNumItems(),
                    g->fWaveAmplitude, g->fWaveDistortion, g->dwSegmentsPerWidth);
        for (unsigned long j = 0; j < k->GetNumItems(); ++j)
        {
            const auto* d = (*k)[j];
            typedef CKyr_RiverSystem::CGeometry G;
            std::printf("key %lu %lu: t %.4f; x %.4f; y %.4f; z %.4f; width %.4f\n", i, j, d->fTime,
                        d->fValue[G::Key_X], d->fValue[G::Key_Y], d->fValue[G::Key_Z], d->fValue[G::Key_Width]);
        }
    }
    return 1;
}
} // namespace

int wmain(int iArgs, wchar_t** lpArgs)
{
    if (iArgs < 3)
    {
        std::printf("usage: editor_world_check FOLDER entities|heights|layers|graphs|rivers|environment|ai|raycast...\n");
        return 2;
    }
    InitializeCore(GetModuleHandleW(nullptr));
    int iCode = 0;
    {
        const std::wstring kFolder = lpArgs[1];
        CKyr_WorldInitData kMap;
        const int bMap = kMap.LoadFromFile((kFolder + L"\\mapinfo.txt").c_str(), nullptr) == Res_Ok;
        for (int i = 2; i < iArgs; ++i)
        {
            const std::wstring kPart = lpArgs[i];
            int bRead = 0;
            if (kPart == L"rivers")
                bRead = Rivers(kFolder);
            else if (kPart == L"graphs")
                bRead = Graphs(kFolder);
            else if (bMap && kPart == L"entities")
                bRead = Entities(kMap, kFolder);
            else if (bMap && kPart == L"heights")
                bRead = Heights(kMap, kFolder);
            else if (bMap && kPart == L"ai")
                bRead = AISystem(kMap, kFolder);
            else if (bMap && kPart == L"environment")
                bRead = Environment(kMap, kFolder);
            else if (bMap && kPart == L"layers")
                bRead = Layers(kMap, kFolder);
            else if (bMap && kPart == L"raycast" && i + 6 < iArgs)
            {
                bRead = Raycast(kMap, kFolder, lpArgs + i + 1);
                i += 6;
            }
            if (!bRead)
            {
                std::printf("%ls: not loaded\n", kPart.c_str());
                iCode = 1;
            }
        }
        std::fflush(stdout);
    }
    DeInitializeCore(GetModuleHandleW(nullptr));
    return iCode;
}
