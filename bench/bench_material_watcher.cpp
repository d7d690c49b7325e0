// The material plug-in's folder watcher drain and physics export beside the
// least the same work can cost, in one run:
// - a 2048 x 2048 PSD converted to TGA through the drain (load, save into a
//   temporary file, replace) beside reading the file, stb_image's decode and
//   one fwrite of its pixels (target >= 0.8);
// - draining 10,000 queued ".tga" names of loaded textures beside
//   CGraphics_Texture::Create (0x100) on the same textures directly
//   (overhead target <= 10 %);
// - welding and cooking at 5,000 and 10,000 vertices beside the cooker on
//   arrays welded beforehand; the weld is a linear search, so the two sizes
//   differ by about 4 (target: 10,000 vertices under 1 s).
// Run from build/run (the PSD is one of the image library's test images):
// bench_material_watcher.exe [convert | reload | export]
#include "bench_clock.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include <stb_image.h>

#include "kyr_test_pluginhost.h"
#include "plugin_material.h"

#include "core_graphics_mesh.h"
#include "core_graphics_model.h"
#include "core_graphics_system.h"
#include "core_system_init.h"
#include "ulmex_physics_stream.h"
#include "ulmex_physics_system.h"

namespace
{
const int kRounds = 5;

void Push(CPluginSystem& s, const std::wstring& kName)
{
    s.NotifyQueue.Push(kName.c_str(), static_cast<unsigned long>(kName.size()), 0);
}

void MeasureConversion(CPluginSystem& s)
{
    const wchar_t* lpSource = L"tests\\devil\\large.psd";
    if (!CopyFileW(lpSource, L"materials\\bench_watch.psd", FALSE))
    {
        std::printf("no %ls: conversion not measured (build the image library's tests)\n", lpSource);
        return;
    }
    s.DialogMaterialTree.bAutoConvert = 1;
    const double dOurs = BestTime(kRounds, [&] {
        Push(s, L"bench_watch.psd");
        s.DrainNotifyQueue();
    });
    const double dPeer = BestTime(kRounds, [&] {
        int w = 0, h = 0, n = 0;
        std::vector<unsigned char> kBytes;
        if (FILE* f = _wfopen(L"materials\\bench_watch.psd", L"rb"))
        {
            fseek(f, 0, SEEK_END);
            kBytes.resize(static_cast<size_t>(ftell(f)));
            fseek(f, 0, SEEK_SET);
            kBytes.resize(fread(kBytes.data(), 1, kBytes.size(), f));
            fclose(f);
        }
        unsigned char* p = stbi_load_from_memory(kBytes.data(), static_cast<int>(kBytes.size()), &w, &h, &n, 4);
        if (FILE* o = _wfopen(L"materials\\bench_watch_peer.raw", L"wb"))
        {
            if (p)
                fwrite(p, 4, static_cast<size_t>(w) * h, o);
            fclose(o);
        }
        stbi_image_free(p);
    });
    std::printf("PSD to TGA of a 2048x2048 image through the drain: %.1f ms, stb_image + fwrite %.1f ms, "
                "ratio %.3f (target >= 0.8)\n",
                dOurs * 1e3, dPeer * 1e3, dPeer / dOurs);
    DeleteFileW(L"materials\\bench_watch.psd");
    DeleteFileW(L"materials\\bench_watch.tga");
    DeleteFileW(L"materials\\bench_watch_peer.raw");
}

// An 8 x 8 grey TGA, so that the reloads measure the path to the texture
// more than the pixels.
bool WriteSmallTga(const std::wstring& kPath)
{
    unsigned char kFile[18 + 8 * 8 * 4] = {0, 0, 2};
    kFile[12] = kFile[14] = 8;
    kFile[16] = 32;
    kFile[17] = 0x28;
    std::fill(kFile + 18, kFile + sizeof(kFile), 0x80);
    FILE* f = _wfopen(kPath.c_str(), L"wb");
    if (!f)
        return false;
    const bool bOk = fwrite(kFile, 1, sizeof(kFile), f) == sizeof(kFile);
    fclose(f);
    return bOk;
}

void MeasureReloads(CPluginSystem& s, CGraphics_System& g)
{
    const int iTextures = 100, iNames = 10000;
    std::vector<TResourceManager<CGraphics_Texture>::THandleR> kHandles(iTextures);
    std::vector<std::wstring> kNames;
    for (int i = 0; i < iTextures; ++i)
    {
        kNames.push_back(L"bench_reload_" + std::to_wstring(i) + L".tga");
        if (!WriteSmallTga(L"materials\\" + kNames.back()))
        {
            std::printf("cannot write into materials: reloads not measured\n");
            return;
        }
        g.GetTextureManager()->CreateResource(kHandles[i], (L">materials\\" + kNames.back()).c_str(), 0, 3);
    }
    // Each reload takes milliseconds under Wine: two rounds, taken in turn
    // so that a busy machine weighs on both sides alike.
    double dOurs = 1e9, dPeer = 1e9;
    for (int r = 0; r < 2; ++r)
    {
        dOurs = std::min(dOurs, BestTime(1, [&] {
                             for (int i = 0; i < iNames; ++i)
                                 Push(s, kNames[i % iTextures]);
                             s.DrainNotifyQueue();
                         }));
        dPeer = std::min(dPeer, BestTime(1, [&] {
                             for (int i = 0; i < iNames; ++i)
                                 static_cast<CGraphics_Texture*>(kHandles[i % iTextures])->Create(0x100);
                         }));
    }
    std::printf("drain of 10000 .tga names: %.1f ms, Create (0x100) directly %.1f ms, overhead %.1f %% "
                "(target <= 10)\n",
                dOurs * 1e3, dPeer * 1e3, (dOurs / dPeer - 1.0) * 100.0);
    for (int i = 0; i < iTextures; ++i)
    {
        kHandles[i].Destroy();
        DeleteFileW((L"materials\\" + kNames[i]).c_str());
    }
}

// A grid of quads with about dwVertices distinct corners, each quad's corners
// repeated per triangle (six mesh vertices per quad).
void MakeGrid(CGraphics_Model& kModel, unsigned long dwVertices, std::vector<float>& kWelded,
              std::vector<NxU32>& kIndices)
{
    const unsigned long n = static_cast<unsigned long>(std::sqrt(static_cast<double>(dwVertices)));
    CGraphics_Mesh kMesh;
    auto Corner = [n](unsigned long x, unsigned long z) { return z * n + x; };
    for (unsigned long z = 0; z < n; ++z)
        for (unsigned long x = 0; x < n; ++x)
            kWelded.insert(kWelded.end(), {x * 0.5f, 0.01f * ((x * 7 + z * 3) % 11), z * 0.5f});
    for (unsigned long z = 0; z + 1 < n; ++z)
        for (unsigned long x = 0; x + 1 < n; ++x)
        {
            const unsigned long c[6] = {Corner(x, z),     Corner(x + 1, z),     Corner(x, z + 1),
                                        Corner(x + 1, z), Corner(x + 1, z + 1), Corner(x, z + 1)};
            for (int t = 0; t < 2; ++t)
            {
                const unsigned long b = kMesh.GetVertexList()->GetNumItems();
                for (int k = 0; k < 3; ++k)
                {
                    const float* p = &kWelded[c[t * 3 + k] * 3];
                    *kMesh.GetVertexList()->Add() = CMath_Vector3(p[0], p[1], p[2]);
                }
                *kMesh.GetFaceList()->Add() = SGraphics_Face{b, b + 1, b + 2, 0};
                kIndices.insert(kIndices.end(), {static_cast<NxU32>(c[t * 3]), static_cast<NxU32>(c[t * 3 + 2]),
                                                 static_cast<NxU32>(c[t * 3 + 1])});
            }
        }
    kModel.AddMesh(&kMesh);
}

double MeasureExport(CPluginSystem& s, CPhysics_System& kPhysics, unsigned long dwVertices)
{
    CGraphics_Model kModel;
    std::vector<float> kWelded;
    std::vector<NxU32> kIndices;
    MakeGrid(kModel, dwVertices, kWelded, kIndices);
    const double dOurs = BestTime(3, [&] { s.ExportPhysicsMesh(&kModel, L"bench_watch.cooked", 0); });
    const double dPeer = BestTime(3, [&] {
        NxTriangleMeshDesc kDesc;
        kDesc.numVertices = static_cast<NxU32>(kWelded.size() / 3);
        kDesc.numTriangles = static_cast<NxU32>(kIndices.size() / 3);
        kDesc.points = kWelded.data();
        kDesc.triangles = kIndices.data();
        UserStream kStream;
        kPhysics.GetCooking()->NxCookTriangleMesh(kDesc, kStream);
    });
    std::printf("weld and cook at %lu vertices: %.1f ms, cooker on welded arrays %.2f ms\n",
                static_cast<unsigned long>(kWelded.size() / 3), dOurs * 1e3, dPeer * 1e3);
    DeleteFileW(L"bench_watch.cooked");
    return dOurs;
}
} // namespace

int main(int iArgs, char** lpArgs)
{
    // One part only: convert, reload or export.
    const std::string kOnly = iArgs > 1 ? lpArgs[1] : "";
    auto Wanted = [&kOnly](const char* lpPart) { return kOnly.empty() || kOnly == lpPart; };
    gbEditor = 1;
    InitializeCore(GetModuleHandleW(nullptr));
    wchar_t szTemp[MAX_PATH];
    GetTempPathW(MAX_PATH, szTemp);
    const std::wstring kConfig = std::wstring(szTemp) + L"bench_material_watcher.txt";
    PluginMaterialSetConfigPath(kConfig.c_str());
    CreateDirectoryW(L"materials", nullptr);
    {
        // The conversion alone: without a device nothing is reloaded.
        CPluginSystem kNoDevice;
        if (Wanted("convert"))
            MeasureConversion(kNoDevice);
    }
    {
        CTestPluginHost kHost;
        CPluginSystem s;
        kHost.Lend(&s);
        if (Wanted("reload") && kHost.kGraphics.GetDevice())
            MeasureReloads(s, kHost.kGraphics);
        else if (Wanted("reload"))
            std::printf("no device: reloads not measured\n");
        CPhysics_System kPhysics;
        if (Wanted("export") && kPhysics.Create(CMath_Vector3(0, -9.81f, 0)) == Res_Ok)
        {
            const double d5 = MeasureExport(s, kPhysics, 5000);
            const double d10 = MeasureExport(s, kPhysics, 10000);
            std::printf("weld and cook, 10000 beside 5000 vertices: ratio %.2f (about 4)\n", d10 / d5);
            std::printf("weld and cook of 10000 vertices: %.3f s (target <= 1)\n", d10);
        }
        kPhysics.Destroy();
    }
    DeleteFileW(kConfig.c_str());
    DeInitializeCore(GetModuleHandleW(nullptr));
    return 0;
}
