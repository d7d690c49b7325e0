// The material plug-in's shell beside the least the same work can cost, in
// one run:
// - Initialize plus InitializeWindows with the sample fragment library,
//   beside the bare resource loads and fragment loads they make (overhead
//   target <= 15 %);
// - ilLoadImage of a 2048 x 2048 PSD beside stb_image's decode of the same
//   bytes in memory (target >= 0.9);
// - 10,000 AddToList calls on a full recent list beside the same dedupe and
//   trim on a std::deque of std::wstring (target >= 0.5).
// Run from build/run (the PSD is one of the image library's test images):
// bench_material_shell.exe
#include "bench_clock.h"

#include <algorithm>
#include <cstdio>
#include <deque>
#include <string>
#include <vector>

#include <stb_image.h>

#include "devil_images.h"
#include "kyr_test_pluginhost.h"
#include "plugin_material.h"

#include "core_graphics_system.h"
#include "core_system_init.h"

namespace
{
const int kRounds = 5;

// Seconds of Initialize plus InitializeWindows on a fresh system object
// (its construction and destruction not counted).
double ShellStart(CTestPluginHost& kHost)
{
    CPluginSystem* s = new CPluginSystem;
    const double d0 = Now();
    kHost.Boot(s);
    const double d = Now() - d0;
    kHost.ShutDown(s);
    delete s;
    return d;
}

// What the shell's start loads, without the shell.
void BareLoads(CTestPluginHost& kHost)
{
    CGraphics_System& g = kHost.kGraphics;
    TResourceManager<CGraphics_Texture>::THandleR t[4];
    const wchar_t* kTextures[4] = {L">plugins\\plugin_material\\light.tga", L">textures\\white.tga",
                                   L">textures\\sky_cloudy.dds", L">textures\\noise.tga"};
    for (int i = 0; i < 4; ++i)
        g.GetTextureManager()->CreateResource(t[i], kTextures[i], 0, 3);
    TResourceManager<CGraphics_Font>::THandleR f;
    g.GetFontManager()->CreateResource(f, L">fonts\\verdana_outline.txt", 0, 3);
    TResourceManager<CGraphics_Material>::THandleR m;
    g.GetMaterialManager()->CreateResource(m, L">materials\\test.material", 0, 3);
    TResourceManager<CGraphics_Model>::THandleR o;
    g.GetModelManager()->CreateResource(o, L">models\\editor\\sphere.model", 0, 3);
    g.InitShaderFragments(L"shaders\\fragments");
}

std::vector<unsigned char> ReadAll(const wchar_t* lpPath)
{
    std::vector<unsigned char> k;
    FILE* f = _wfopen(lpPath, L"rb");
    if (!f)
        return k;
    fseek(f, 0, SEEK_END);
    k.resize(static_cast<size_t>(ftell(f)));
    fseek(f, 0, SEEK_SET);
    k.resize(fread(k.data(), 1, k.size(), f));
    fclose(f);
    return k;
}

void MeasureShell()
{
    CTestPluginHost kHost;
    if (!kHost.kGraphics.GetDevice())
    {
        std::printf("no device: shell start not measured\n");
        return;
    }
    ShellStart(kHost);
    BareLoads(kHost);
    double dShell = 1e9;
    for (int r = 0; r < kRounds; ++r)
        dShell = std::min(dShell, ShellStart(kHost));
    const double dBare = BestTime(kRounds, [&] { BareLoads(kHost); });
    std::printf("Initialize + InitializeWindows: %.2f ms, bare loads %.2f ms, overhead %.1f %% (target <= 15)\n",
                dShell * 1e3, dBare * 1e3, (dShell / dBare - 1.0) * 100.0);
}

void MeasureImages()
{
    const wchar_t* lpPath = L"tests\\devil\\large.psd";
    const std::vector<unsigned char> kBytes = ReadAll(lpPath);
    if (kBytes.empty())
    {
        std::printf("no %ls: image load not measured (build the image library's tests)\n", lpPath);
        return;
    }
    unsigned int uImage = 0;
    ilInit();
    ilGenImages(1, &uImage);
    ilBindImage(uImage);
    ilLoadImage(lpPath);
    const double dOurs = BestTime(kRounds, [&] { ilLoadImage(lpPath); });
    const double dStb = BestTime(kRounds, [&] {
        int w, h, n;
        stbi_image_free(stbi_load_from_memory(kBytes.data(), static_cast<int>(kBytes.size()), &w, &h, &n, 4));
    });
    ilDeleteImages(1, &uImage);
    std::printf("ilLoadImage of a 2048x2048 PSD: %.1f ms, stb_image in memory %.1f ms, ratio %.3f (target >= 0.9)\n",
                dOurs * 1e3, dStb * 1e3, dStb / dOurs);
}

void MeasureRecentList()
{
    const int n = 10000;
    std::vector<std::wstring> kNames;
    for (int i = 0; i < 25; ++i)
        kNames.push_back(L"models\\editor\\recent_model_" + std::to_wstring(i) + L".model");
    const double dOurs = BestTime(kRounds, [&] {
        CSys_RecentList k;
        for (int i = 0; i < n; ++i)
            k.AddToList(kNames[(i * 7) % kNames.size()].c_str());
    });
    const double dDeque = BestTime(kRounds, [&] {
        std::deque<std::wstring> k;
        for (int i = 0; i < n; ++i)
        {
            const std::wstring& s = kNames[(i * 7) % kNames.size()];
            auto it = std::find(k.begin(), k.end(), s);
            if (it != k.end())
                k.erase(it);
            k.push_back(s);
            if (k.size() > 10)
                k.pop_front();
        }
    });
    std::printf("10000 AddToList on a full list: %.2f ms, std::deque %.2f ms, ratio %.3f (target >= 0.5)\n",
                dOurs * 1e3, dDeque * 1e3, dDeque / dOurs);
}
} // namespace

int main()
{
    gbEditor = 1;
    InitializeCore(GetModuleHandleW(nullptr));
    wchar_t szTemp[MAX_PATH];
    GetTempPathW(MAX_PATH, szTemp);
    const std::wstring kConfig = std::wstring(szTemp) + L"bench_material_shell.txt";
    PluginMaterialSetConfigPath(kConfig.c_str());
    MeasureShell();
    MeasureImages();
    MeasureRecentList();
    DeleteFileW(kConfig.c_str());
    DeInitializeCore(GetModuleHandleW(nullptr));
    return 0;
}
