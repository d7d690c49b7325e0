/*
 * Provides what the creature tests share: the prepared host, a plug-in object built against a
 * generated icon atlas, and helpers that read the rendered picture back. Host passes PrepareHost
 * to the shared host as its set-up step, and the pixel helpers read that host's back buffer, so a
 * test draws its frame before calling them. AtlasCellColour is the common rule between the atlas
 * that MadeWithAtlas writes and the colours a test can expect on screen.
 */
#include "plugin_creature_test_support.h"

#include "core_gui_bitmap.h"
#include "core_gui_window.h"

#include <algorithm>
#include <cstdlib>

namespace creaturetest
{
namespace
{
// The pointer exists only so that its initializer registers the environment before main runs.
// Google Test owns the object and deletes it.
const ::testing::Environment* const gpEnvironment =
    ::testing::AddGlobalTestEnvironment(new plugintest::CHostEnvironment);

// What the editor's boot adds: the audio system, the streamer behind the
// texture, material, model and font managers (an entity's models and their
// materials are asked for as streamed loads, which fail without one) and
// the shader fragments (the sample models' materials are fragment graphs).
void PrepareHost(CTestPluginHost& h)
{
    if (h.lpMainWindow)
        h.kAudio.Create(h.lpMainWindow->GetHwnd());
    auto& g = h.kGraphics;
    if (g.GetTextureManager())
        g.GetTextureManager()->SetStreamer(&h.kStreamer);
    if (g.GetMaterialManager())
        g.GetMaterialManager()->SetStreamer(&h.kStreamer);
    if (g.GetModelManager())
        g.GetModelManager()->SetStreamer(&h.kStreamer);
    if (g.GetFontManager())
        g.GetFontManager()->SetStreamer(&h.kStreamer);
    g.InitShaderFragments(L"shaders\\fragments");
}
} // namespace

const wchar_t* const SampleCreature = L"gamedata\\kyr\\creatures\\level_a\\tests\\editor_sample.creature";

CTestPluginHost* Host() { return plugintest::SharedHost(&PrepareHost); }

std::wstring Scratch(const wchar_t* lpName)
{
    // CreateDirectoryW makes one level at a time, so the parent comes first. It fails harmlessly
    // when the folder exists, which is why the results are ignored.
    CreateDirectoryW(L"tests", nullptr);
    CreateDirectoryW(L"tests\\creature_editor", nullptr);
    return std::wstring(L"tests\\creature_editor\\") + lpName;
}

unsigned long BackPixel(int x, int y)
{
    int iWidth = 0, iHeight = 0;
    const std::vector<unsigned long> kPixels =
        graphics_test::ReadBackBuffer(Host()->kGraphics.GetDevice(), &iWidth, &iHeight);
    // Outside the buffer the answer has its top byte set. No real pixel can equal it, as those are
    // masked to 24 bits.
    if (x < 0 || y < 0 || x >= iWidth || y >= iHeight)
        return 0xFFFFFFFF;
    return kPixels[static_cast<size_t>(y) * iWidth + x] & 0xFFFFFF;
}

int PixelsNot(int x0, int y0, int x1, int y1, unsigned long c, int iTolerance)
{
    int iWidth = 0, iHeight = 0, n = 0;
    const std::vector<unsigned long> kPixels =
        graphics_test::ReadBackBuffer(Host()->kGraphics.GetDevice(), &iWidth, &iHeight);
    // The box excludes x1 and y1 and is clipped to the buffer, so parts outside it count as
    // nothing.
    for (int y = std::max(y0, 0); y < y1 && y < iHeight; ++y)
        for (int x = std::max(x0, 0); x < x1 && x < iWidth; ++x)
        {
            const unsigned long p = kPixels[static_cast<size_t>(y) * iWidth + x];
            for (int s = 0; s < 24; s += 8)
                if (std::abs(static_cast<int>((p >> s) & 0xFF) - static_cast<int>((c >> s) & 0xFF)) > iTolerance)
                {
                    ++n;
                    // Leaves the channel loop, so a pixel differing in several channels counts
                    // once.
                    break;
                }
        }
    return n;
}

unsigned long AtlasCellColour(int iColumn, int iRow)
{
    // Cells are numbered row by row. Cell 0 gives red 40, green 10, blue 255, that is 0x280AFF.
    // From cell 20 on the blue subtraction wraps, and the mask brings it back into a byte: 255 -
    // 260 becomes 251.
    const unsigned long i = static_cast<unsigned long>(iRow * AtlasColumns + iColumn);
    return ((i * 37u + 40u) & 0xFF) << 16 | ((i * 91u + 10u) & 0xFF) << 8 | ((255u - i * 13u) & 0xFF);
}

CPluginSystem* MadeWithAtlas()
{
    wchar_t szTemp[MAX_PATH] = L"";
    GetTempPathW(MAX_PATH, szTemp);
    const std::wstring kFolder = std::wstring(szTemp) + L"kyr_creature_fixtures";
    const std::wstring kAtlas = kFolder + L"\\textures\\kyr\\items.tga";
    WriteBytes(kAtlas, {});
    // Each cell is 64 pixels square, so pixel (130, 70) lies in column 2, row 1.
    const int w = AtlasColumns * 64, h = AtlasRows * 64;
    std::vector<unsigned long> kPixels(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            kPixels[static_cast<size_t>(y) * w + x] = 0xFF000000 | AtlasCellColour(x / 64, y / 64);
    SaveTgaImage(kAtlas.c_str(), w, h, kPixels.data());
    const std::wstring kRun = RunFolder();
    // The working folder is the fixture folder only while the constructor runs, so relative paths
    // it opens resolve there. The caller owns the returned object.
    SetCurrentDirectoryW(kFolder.c_str());
    CPluginSystem* lpSystem = new CPluginSystem;
    SetCurrentDirectoryW(kRun.c_str());
    return lpSystem;
}

unsigned long CountNodes(Graph* lpGraph, const wchar_t* lpName)
{
    unsigned long n = 0;
    // A null graph ends the loop at once and gives 0.
    for (unsigned long i = 0; lpGraph && i < lpGraph->GetNumItems(); ++i)
        n += std::wcscmp(lpGraph->GetNode(i)->GetName()->Get(), lpName) == 0 ? 1 : 0;
    return n;
}

} // namespace creaturetest
