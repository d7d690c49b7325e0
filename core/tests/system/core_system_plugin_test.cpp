/*
 * Checks the plug-in loader against small test libraries, then resource names and profiler
 * entries, which do not depend on it. A plug-in object forwards calls to its library from a
 * successful Open until Close. Before that, or after a failed Open, it holds no module, and its
 * calls answer with fixed results instead.
 */
#include "core_system_plugin.h"
#include "core_system_profiler.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cwchar>

TEST(CSys_PluginTest, OpenBindsAllEntryPointsAndForwardsCalls)
{
    CSys_Plugin plugin;
    ASSERT_EQ(plugin.Open(L"core_test_plugin.dll"), Res_Ok);
    ASSERT_NE(plugin.GetModule(), nullptr);

    unsigned long dwVersion = plugin.GetVersion();
    // One byte for each part of the version 1.2.3: 1 * 65536 + 2 * 256 + 3 = 66051.
    EXPECT_EQ(dwVersion, 66051u);
    EXPECT_EQ(dwVersion >> 16, 1u);
    EXPECT_EQ((dwVersion >> 8) & 0xFF, 2u);
    EXPECT_EQ(dwVersion & 0xFF, 3u);

    wchar_t szText[2048];
    EXPECT_EQ(plugin.GetType(szText), Res_Ok);
    EXPECT_STREQ(szText, L"resources");
    EXPECT_EQ(plugin.GetName(szText), Res_Ok);
    EXPECT_STREQ(szText, L"Test Plugin");
    EXPECT_EQ(plugin.GetDescription(szText), Res_Ok);
    EXPECT_STREQ(szText, L"Plug-in used by the loader tests");

    // Starts as null, so the check below shows that the plug-in wrote a pointer through the third
    // argument.
    void* lpSystem = nullptr;
    EXPECT_EQ(plugin.Process(0, 0, &lpSystem, nullptr), Res_Ok);
    EXPECT_NE(lpSystem, nullptr);
    // Message 5, wParam 7, lParam -2, a window: 1000 + 5 + 7 - 2 + 1. The
    // plug-in also takes a fifth value, the skip flag, which must arrive as
    // 0 (it answers -1 otherwise), whatever the four values are.
    EXPECT_EQ(plugin.ProcessWinMsg(reinterpret_cast<HWND>(16), 5, 7, -2), 1011);
    // The base rises by 1000 with each of these three calls, so the answers also show that each
    // one reached the plug-in once. With no window and only zeros, the base 2000 is all that
    // remains.
    EXPECT_EQ(plugin.ProcessWinMsg(nullptr, 0, 0, 0), 2000);
    EXPECT_EQ(plugin.ProcessWinMsg(reinterpret_cast<HWND>(16), 3, 40000, 99), 3000 + 3 + 40000 + 99 + 1);
    EXPECT_EQ(plugin.Process(1, 0, nullptr, nullptr), Res_Ok);

    EXPECT_EQ(plugin.Close(), Res_Ok);
    EXPECT_EQ(plugin.GetModule(), nullptr);
}

TEST(CSys_PluginTest, MissingEntryPointOrLibraryLeavesItClosed)
{
    CSys_Plugin plugin;
    ASSERT_EQ(plugin.Open(L"core_test_plugin.dll"), Res_Ok);
    // Kept only for the failure message below; the handle is no longer valid once the library is
    // unloaded.
    HMODULE hFirst = plugin.GetModule();

    // A failing open still unloads the library opened before.
    EXPECT_EQ(plugin.Open(L"core_test_plugin_partial.dll"), Res_Error);
    EXPECT_EQ(plugin.GetModule(), nullptr);
    // Asks Windows itself: a null handle means that the library has left the process, not just
    // that the object forgot it. This holds only while nothing else in the process has it loaded.
    EXPECT_EQ(GetModuleHandleW(L"core_test_plugin_partial.dll"), nullptr);
    EXPECT_EQ(GetModuleHandleW(L"core_test_plugin.dll"), nullptr) << hFirst;

    EXPECT_EQ(plugin.Open(L"no_such_plugin.dll"), Res_Error);
    EXPECT_EQ(plugin.Open(nullptr), Res_Error);
    EXPECT_EQ(plugin.GetModule(), nullptr);
}

TEST(CSys_PluginTest, ClosedObjectReachesNoLibrary)
{
    CSys_Plugin plugin;
    wchar_t szText[2048] = L"untouched";
    // The text getters answer Res_Ok without a library but leave the buffer alone, so a caller
    // cannot tell from the result and must fill the buffer beforehand. Process and ProcessWinMsg
    // do report an error.
    EXPECT_EQ(plugin.GetType(szText), Res_Ok);
    EXPECT_EQ(plugin.GetName(szText), Res_Ok);
    EXPECT_EQ(plugin.GetDescription(szText), Res_Ok);
    EXPECT_STREQ(szText, L"untouched");
    EXPECT_EQ(plugin.GetVersion(), 0u);
    EXPECT_EQ(plugin.Process(0, 0, nullptr, nullptr), Res_Error);
    EXPECT_EQ(plugin.ProcessWinMsg(nullptr, 0, 0, 0), Res_Error);
}

TEST(CSys_PluginTest, OpensByFullPath)
{
    wchar_t szPath[MAX_PATH];
    DWORD dwLength = GetModuleFileNameW(nullptr, szPath, MAX_PATH);
    ASSERT_GT(dwLength, 0u);
    // Replaces the program's own file name behind the last backslash, so the test library must lie
    // next to the test program.
    wcscpy(wcsrchr(szPath, L'\\') + 1, L"core_test_plugin.dll");
    CSys_Plugin plugin;
    EXPECT_EQ(plugin.Open(szPath), Res_Ok);
}

namespace
{
// Gives the four overrides empty bodies, so that the name and the flag of the base class can be
// tested alone.
class CTestResource : public CSys_Resource
{
public:
    Result Create(unsigned long) override { return Res_Ok; }
    Result Destroy() override { return Res_Ok; }
    Result Invalidate() override { return Res_Ok; }
    Result Restore() override { return Res_Ok; }
};
} // namespace

TEST(CSys_ResourceTest, NameKeeps279CharactersAndCutsLonger)
{
    CTestResource resource;
    EXPECT_STREQ(resource.GetName(), L"");
    EXPECT_EQ(resource.GetInitialized(), 0);

    // 279 characters and the terminator fill 280. A longer name is cut without an error, as the
    // Res_Ok for 600 characters shows.
    std::wstring kFits(279, L'a');
    EXPECT_EQ(resource.SetName(kFits.c_str()), Res_Ok);
    EXPECT_EQ(resource.GetName(), kFits);

    std::wstring kLong(600, L'b');
    EXPECT_EQ(resource.SetName(kLong.c_str()), Res_Ok);
    EXPECT_EQ(resource.GetName(), kLong.substr(0, 279));

    CTestResource copy;
    resource.SetInitialized(1);
    copy = resource;
    EXPECT_EQ(copy.GetName(), kLong.substr(0, 279));
    EXPECT_EQ(copy.GetInitialized(), 1);
}

TEST(CSys_ProfilerSystemTest, EntriesAreFoundByPathAndMeasure)
{
    CSys_ProfilerSystem kProfiler;
    CSys_ProfilerSystem::SProfileInfo* lpFrame = kProfiler.GetProfileInfo(L"frame\\render");
    ASSERT_NE(lpFrame, nullptr);
    // A leading > is ignored and both slashes are equal, so this is the same entry at the same
    // address. A path that ends in a separator names no entry and gives null.
    EXPECT_EQ(kProfiler.GetProfileInfo(L">frame/render"), lpFrame);
    EXPECT_NE(kProfiler.GetProfileInfo(L"frame\\update"), lpFrame);
    EXPECT_EQ(kProfiler.GetProfileInfo(L"frame\\"), nullptr);

    EXPECT_EQ(lpFrame->StartProfile(), Res_Ok);
    Sleep(20);
    EXPECT_EQ(lpFrame->EndProfile(), Res_Ok);
    // Well below the 20 ms slept, to allow for a coarse timer.
    EXPECT_GT(lpFrame->fTime, 0.01f);
    EXPECT_LT(lpFrame->fTime, 15.0f); // seconds: milliseconds would read 20 and more

    CSys_ProfilerSystem_Object kHolder;
    EXPECT_EQ(kHolder.GetProfilerSystem(), nullptr);
    kHolder.SetProfilerSystem(&kProfiler);
    EXPECT_EQ(kHolder.GetProfilerSystem(), &kProfiler);

    CSys_RefCountedObject kCount;
    kCount.AddRef();
    kCount.AddRef();
    kCount.Release();
    // Two references added and one released leave 1, so a new object starts at 0 and not at 1.
    EXPECT_EQ(kCount.GetRefCount(), 1u);
}
