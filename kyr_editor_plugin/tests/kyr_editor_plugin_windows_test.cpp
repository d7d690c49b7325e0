// Every plug-in library of the system folder, loaded as the editor loads it,
// booted on the test host's pages and shut down (DeInitialize, then the
// library's delete operation): no window it made may outlive it. Windows are
// counted with a CBT hook on this thread, so a leftover is named by its
// class, its id and the host page it hangs under.
#include <windows.h>

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "kyr_editor_plugin_interface.h"
#include "kyr_editor_plugin_library.h"
#include "kyr_test_pluginhost.h"

#include "core_gui_window.h"
#include "core_system_init.h"

namespace
{
typedef Result (*ProcessFunction)(unsigned long, unsigned long, void*, void*);

// The windows created on this thread while it lives, less those destroyed.
class CWindowCount
{
public:
    CWindowCount()
    {
        lpCurrent = this;
        hHook = SetWindowsHookExW(WH_CBT, Hook, nullptr, GetCurrentThreadId());
    }
    ~CWindowCount()
    {
        if (hHook)
            UnhookWindowsHookEx(hHook);
        lpCurrent = nullptr;
    }
    CWindowCount(const CWindowCount&) = delete;
    CWindowCount& operator=(const CWindowCount&) = delete;

    bool Hooked() const { return hHook != nullptr; }
    unsigned long Made() const { return dwMade; }
    // The windows made that still exist, one line each.
    std::map<HWND, std::string> Left(const CTestPluginHost& kHost) const
    {
        std::map<HWND, std::string> kLeft;
        for (const auto& k : kLive)
            if (IsWindow(k.first))
                kLeft[k.first] = Describe(k.first, kHost);
        return kLeft;
    }

private:
    static LRESULT CALLBACK Hook(int iCode, WPARAM wParam, LPARAM lParam)
    {
        if (lpCurrent && iCode == HCBT_CREATEWND)
        {
            lpCurrent->kLive[reinterpret_cast<HWND>(wParam)] = 1;
            ++lpCurrent->dwMade;
        }
        else if (lpCurrent && iCode == HCBT_DESTROYWND)
            lpCurrent->kLive.erase(reinterpret_cast<HWND>(wParam));
        return CallNextHookEx(nullptr, iCode, wParam, lParam);
    }

    static std::string Describe(HWND hWnd, const CTestPluginHost& kHost)
    {
        char szClass[64] = {};
        GetClassNameA(hWnd, szClass, 63);
        std::string k = szClass;
        if (CGui_Window* w = CGui_Window::GetWindowFromHwnd(hWnd))
            k += " id " + std::to_string(w->GetID());
        const char* lpPage = "no host page";
        for (HWND h = GetParent(hWnd); h; h = GetParent(h))
            if (kHost.lpToolPage && h == kHost.lpToolPage->GetHwnd())
                lpPage = "the tool page";
            else if (kHost.lp3DPage && h == kHost.lp3DPage->GetHwnd())
                lpPage = "the 3D page";
        return k + " under " + lpPage;
    }

    static inline CWindowCount* lpCurrent = nullptr;
    HHOOK hHook = nullptr;
    std::map<HWND, int> kLive;
    unsigned long dwMade = 0;
};

struct SPluginCase
{
    const wchar_t* lpLibrary; // below the run folder
    const char* lpName;
};

class PluginWindows : public ::testing::TestWithParam<SPluginCase>
{
protected:
    void SetUp() override
    {
        iEditor = gbEditor;
        gbEditor = 1;
    }
    void TearDown() override { gbEditor = iEditor; }
    int iEditor = 0;
};

TEST_P(PluginWindows, ShutDownDestroysEveryWindowTheBootMade)
{
    HMODULE hLibrary = LoadLibraryW(GetParam().lpLibrary);
    ASSERT_NE(hLibrary, nullptr) << "cannot load " << GetParam().lpName;
    ProcessFunction Process = reinterpret_cast<ProcessFunction>(GetProcAddress(hLibrary, "PluginProcess"));
    ASSERT_NE(Process, nullptr);
    {
        CTestPluginHost kHost;
        ASSERT_NE(kHost.lp3DPage, nullptr);
        CWindowCount kCount;
        ASSERT_TRUE(kCount.Hooked());
        CPluginSystemInterface* o = nullptr;
        Process(PluginProcess_Create, 0, &o, nullptr);
        ASSERT_NE(o, nullptr);
        kHost.Boot(o);
        const unsigned long dwMade = kCount.Made();
        kHost.ShutDown(o);
        Process(PluginProcess_Delete, 0, nullptr, nullptr);

        EXPECT_GT(dwMade, 0ul) << "the boot made no window: the count sees nothing";
        std::string kList;
        const std::map<HWND, std::string> kLeft = kCount.Left(kHost);
        std::map<std::string, int> kKinds;
        for (const auto& k : kLeft)
            ++kKinds[k.second];
        for (const auto& k : kKinds)
            kList += "  " + std::to_string(k.second) + " x " + k.first + "\n";
        EXPECT_TRUE(kLeft.empty()) << kLeft.size() << " of the " << dwMade << " windows " << GetParam().lpName
                                   << " made outlive it:\n"
                                   << kList;
    }
    // Kept loaded, as the editor keeps its plug-in libraries to the end.
}

const SPluginCase Plugins[] = {
    {L"system\\plugin_material.dll", "material"}, {L"system\\plugin_gui.dll", "gui"},
    {L"system\\plugin_effect.dll", "effect"},     {L"system\\plugin_flare.dll", "flare"},
    {L"system\\plugin_world.dll", "world"},       {L"system\\plugin_creature.dll", "creature"},
    {L"system\\plugin_entity.dll", "entity"},
};
INSTANTIATE_TEST_SUITE_P(EveryLibrary, PluginWindows, ::testing::ValuesIn(Plugins),
                         [](const ::testing::TestParamInfo<SPluginCase>& k) { return std::string(k.param.lpName); });
} // namespace
