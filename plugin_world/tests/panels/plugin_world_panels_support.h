// Support of the panels' tests: a plug-in booted on a scratch copy of the
// small sample level, with its tool window shown over the 3D page (so real
// input reaches the map display), a map description of another size, a
// modal box or menu answered from a driver thread, and bitmap and TGA
// read-back.
#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core_gui_bitmap.h"
#include "core_gui_tab.h"
#include "core_gui_window.h"
#include "core_test_gui.h"
#include "plugin_world_test_support.h"
#include "ulmex_kyr_terrain_worldinitdata.h"
#include "ulmex_kyr_world.h"

namespace panelstest
{
using namespace worldtest;

// Every boot on a copy of the sample level loads the same shared resources
// (the data folders' textures, models, materials and shaders) and its
// shut-down lets them go again. A program that asks for it keeps a game
// world on the sample level beside its boots, from the first boot until its
// host goes, so that a boot finds them loaded. What a case edits is its own
// level copy, whose files have names of their own, so no edit reaches the
// world kept.
inline bool& KeepSharedResources()
{
    static bool s_bKeep = false;
    return s_bKeep;
}

class CResidentWorld
{
public:
    CResidentWorld()
    {
        kPhysics.Create(CMath_Vector3(0.0f, -9.81f, 0.0f));
        kWorld.SetPhysicsSystem(&kPhysics);
        CTestPluginHost* h = Host();
        kWorld.Create(&h->kGraphics, &h->kAudio, &kScripts, &h->kAnimation, nullptr, SampleFolder(), nullptr);
    }
    ~CResidentWorld()
    {
        kWorld.Destroy();
        kPhysics.Destroy();
    }
    CResidentWorld(const CResidentWorld&) = delete;
    CResidentWorld& operator=(const CResidentWorld&) = delete;

    // Made at the first call of a program that keeps the resources, unless
    // KYR_TEST_FRESH_RESOURCES is set (each boot then loads its own, to
    // measure the difference or to rule it out).
    static bool Hold()
    {
        static CResidentWorld* s_lpWorld = nullptr;
        if (!KeepSharedResources() || s_lpWorld || GetEnvironmentVariableW(L"KYR_TEST_FRESH_RESOURCES", nullptr, 0))
            return true;
        s_lpWorld = new CResidentWorld;
        plugintest::BeforeHostGoes().push_back([] {
            delete s_lpWorld;
            s_lpWorld = nullptr;
        });
        return true;
    }

private:
    CPhysics_System kPhysics;
    CKyr_World kWorld;
    CEngine_ScriptSystem kScripts;
};

// A booted plug-in on its own level copy, the tool page shown at (0, 0)
// with the given tab in front. The plug-in writes its key table back when
// it shuts down; cases rebind keys freely, so the file is put back once the
// plug-in has gone (settings carry over from one world to the next, as in
// the editor).
class CPanelsWorld
{
public:
    explicit CPanelsWorld(const std::wstring& kName, unsigned long dwTab = CPluginSystem::Tab_Terrain)
        : bResident(CResidentWorld::Hold()), kLevel(kName), kWorld(kLevel.Folder())
    {
        CGui_Window* lpTool = Host()->lpToolPage;
        SetWindowPos(lpTool->GetHwnd(), HWND_TOP, 0, 0, 1400, 580, SWP_SHOWWINDOW);
        lpTool->RefreshSize();
        lpTool->Resize();
        if (kWorld->GetTabControl())
            kWorld->GetTabControl()->ActivateTab(dwTab);
        guitest::PumpIdle(30);
    }
    ~CPanelsWorld() { ShowWindow(Host()->lpToolPage->GetHwnd(), SW_HIDE); }
    CPluginSystem* operator->() const { return kWorld.Get(); }
    CPluginSystem* Get() const { return kWorld.Get(); }
    const CLevelCopy& Level() const { return kLevel; }
    CWorldData& World() const { return kWorld->GetWorld(); }

private:
    CKeptFile kKeys{KeyTableFile()}; // first in, last out: after the shut-down
    bool bResident;
    CLevelCopy kLevel;
    CWorldPlugin kWorld;
};

// The plug-in's four key tables as read, to be bound back (cases rebind
// keys freely).
struct SKeyTables
{
    unsigned long dwKeys[4][CSys_KeyAliasTable::NumKeys];
    void Read(CPluginSystem* p)
    {
        for (int t = 0; t < 4; ++t)
            for (unsigned long k = 0; k < CSys_KeyAliasTable::NumKeys; ++k)
                dwKeys[t][k] = p->GetKeyTable()->GetKeyAlias(t & 1, t >> 1, k);
    }
    void BindBack(CPluginSystem* p) const
    {
        for (int t = 0; t < 4; ++t)
            for (unsigned long k = 0; k < CSys_KeyAliasTable::NumKeys; ++k)
                p->GetKeyTable()->BindKey(t & 1, t >> 1, k, dwKeys[t][k]);
    }
};

// The plug-in's map of w x h sectors, with a cleared selection of that size.
inline void SetSectorsAndClearSelection(CPluginSystem* lpSystem, unsigned long w, unsigned long h)
{
    lpSystem->dwNumSectorsX = w;
    lpSystem->dwNumSectorsY = h;
    TMatrix<int>* s = lpSystem->GetSectorSelection();
    s->Create(w, h);
    for (unsigned long y = 0; y < h; ++y)
        for (unsigned long x = 0; x < w; ++x)
            *s->GetData(x, y) = 0;
}

// Gives the world a map description of w x h sectors of 16 squares of 3 m
// (only the description: the level's own data keep their size) and a
// cleared selection of that size.
inline void ResizeMap(CPluginSystem* lpSystem, unsigned long w, unsigned long h)
{
    const std::wstring kPath = L"tests\\plugin_world_panels_mapinfo.txt";
    WriteWideFile(kPath,
                  L"\t{\r\n\taddlookuptexelspersquare: 4\r\n\taddmapwidth: " + std::to_wstring(w * 16) +
                      L"\r\n\taddmapheight: " + std::to_wstring(h * 16) +
                      L"\r\n\taddsectorwidth: 16\r\n\taddsectorheight: 16\r\n\taddsquaresize: 3.000000\r\n\t}\r\n");
    lpSystem->GetWorld().GetWorldInitData()->LoadFromFile(kPath.c_str(), nullptr);
    DeleteFileW(kPath.c_str());
    SetSectorsAndClearSelection(lpSystem, w, h);
}

inline unsigned long CountSelected(CPluginSystem* lpSystem)
{
    unsigned long n = 0;
    TMatrix<int>* s = lpSystem->GetSectorSelection();
    for (unsigned long y = 0; y < s->GetHeight(); ++y)
        for (unsigned long x = 0; x < s->GetWidth(); ++x)
            n += *s->GetData(x, y) == 1 ? 1 : 0;
    return n;
}

// Bound of the waits for a box or a menu: a loaded machine may take many
// seconds to bring one up.
const DWORD AnswerWait = 60000;

// Runs the call while a driver thread does the answer (a box, a menu). The
// driver ends before its captures go (an answer that outlasts the call
// must not write into a later case).
inline void WithAnswer(const std::function<void()>& fAnswer, const std::function<void()>& fCall)
{
    guitest::CDriverThread kDriver(fAnswer);
    fCall();
    EXPECT_TRUE(kDriver.Join(3 * AnswerWait)) << "the answering thread did not end";
}

// The box titled "WARNING!!!" answered with the button; its text. The
// driver waits for the box until the call has returned without one.
inline std::wstring AnswerWarning(int iButton, const std::function<void()>& fCall)
{
    std::wstring kText;
    volatile LONG bReturned = 0;
    const auto Shown = [] {
        HWND h = FindWindowW(L"#32770", L"WARNING!!!");
        return h && IsWindowVisible(h);
    };
    WithAnswer(
        [&] {
            guitest::WaitUntil([&] { return Shown() || InterlockedCompareExchange(&bReturned, 0, 0); }, AnswerWait);
            if (Shown())
                guitest::AnswerMessageBox(L"WARNING!!!", iButton, &kText, AnswerWait);
        },
        [&] {
            fCall();
            InterlockedExchange(&bReturned, 1);
        });
    return kText;
}

// 0xRRGGBB of a bitmap's pixel.
inline unsigned long BitmapPixel(CGui_Bitmap& kBitmap, int x, int y)
{
    HDC hDC = CreateCompatibleDC(nullptr);
    HBITMAP hOld = kBitmap.Activate(hDC);
    const unsigned long p = guitest::PixelOf(hDC, x, y);
    kBitmap.Deactivate(hDC, hOld);
    DeleteDC(hDC);
    return p;
}

// An uncompressed 32-bit TGA read back: size and pixels (0xAARRGGBB, first
// row on top); empty when the file is not one.
struct STga
{
    unsigned long w = 0, h = 0;
    std::vector<unsigned long> kPixels;
    unsigned long At(unsigned long x, unsigned long y) const { return kPixels[y * w + x]; }
};

inline STga ReadTga(const std::wstring& kPath)
{
    STga t;
    const std::vector<unsigned char> b = ReadBytes(kPath);
    if (b.size() < 18 || b[2] != 2 || b[16] != 32)
        return t;
    const unsigned long w = b[12] | (b[13] << 8), h = b[14] | (b[15] << 8);
    const size_t o = 18 + b[0];
    if (b.size() < o + size_t(w) * h * 4)
        return t;
    const bool bTopDown = (b[17] & 0x20) != 0;
    t.w = w;
    t.h = h;
    t.kPixels.resize(size_t(w) * h);
    for (unsigned long y = 0; y < h; ++y)
        for (unsigned long x = 0; x < w; ++x)
        {
            const size_t i = o + (size_t(bTopDown ? y : h - 1 - y) * w + x) * 4;
            t.kPixels[size_t(y) * w + x] = b[i] | (b[i + 1] << 8) | (b[i + 2] << 16) | (unsigned long)(b[i + 3]) << 24;
        }
    return t;
}
} // namespace panelstest
