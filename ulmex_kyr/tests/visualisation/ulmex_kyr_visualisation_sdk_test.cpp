// The keyboard-display visualisation with our stand-in SDK library (from
// bin/testlibs/, added with AddDllDirectory for the test): the calls Create
// and Destroy make with their targets and sizes, a start that fails or is
// missing, events reaching a callback object, and a library that lies only
// in the working folder, which is not loaded.
#include "ulmex_kyr_visualisation_system.h"

#include "core_graphics_framebuffer.h"
#include "core_test_log.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace
{
// Signatures of the two functions fetched by name below. GetProcAddress returns an untyped
// address, so nothing but these declarations keeps the calls in step with the library.
typedef unsigned long (*PFN_Report)(char*, unsigned long);
typedef long (*PFN_Request)(unsigned long, unsigned long, unsigned long);

// Takes the running program's own path and cuts it before the last separator. The result does not
// depend on the working folder and has no trailing backslash, so callers add one.
std::wstring BinFolder()
{
    wchar_t sz[MAX_PATH];
    GetModuleFileNameW(nullptr, sz, MAX_PATH);
    std::wstring k(sz);
    return k.substr(0, k.find_last_of(L"\\/"));
}

// One line of the library's report. The sum stays text because the tests only compare it for
// equality.
struct SCall
{
    std::string kName;
    unsigned long dwTarget, dwSize;
    std::string kSum;
};

// Holds the stand-in library loaded from one of its folders, with that
// folder added to the search path for the visualisation's own load.
class CTestLibrary
{
public:
    // Loads the library by its full path and keeps that reference, so the report can be read while
    // the visualisation loads and frees its own. Failures are not reported here: Ready has to be
    // asserted before Request or Calls, which call through the fetched pointers.
    explicit CTestLibrary(const wchar_t* lpVariant)
    {
        const std::wstring kFolder = BinFolder() + L"\\testlibs\\" + lpVariant;
        lpCookie = AddDllDirectory(kFolder.c_str());
        hModule = LoadLibraryExW((kFolder + L"\\RzSwitchbladeSDK2.dll").c_str(), nullptr, 0);
        lpReport = reinterpret_cast<PFN_Report>(
            reinterpret_cast<void*>(GetProcAddress(hModule, "KeyboardDisplayTest_Report")));
        lpRequest = reinterpret_cast<PFN_Request>(
            reinterpret_cast<void*>(GetProcAddress(hModule, "KeyboardDisplayTest_Request")));
    }
    // The tests declare this object before the visualisation system, so it is destroyed after it
    // and the module stays loaded until the system has finished with it.
    ~CTestLibrary()
    {
        if (hModule)
            FreeLibrary(hModule);
        if (lpCookie)
            RemoveDllDirectory(lpCookie);
    }
    bool Ready() const { return lpCookie && hModule && lpReport && lpRequest; }
    // As the tests use it, request 0 empties the report and request 1 sets whether the start
    // fails. Requests 2 to 5 raise a dynamic key, an application event, a gesture and a keyboard
    // capture.
    long Request(unsigned long r, unsigned long a = 0, unsigned long b = 0) { return lpRequest(r, a, b); }
    std::vector<SCall> Calls()
    {
        // The first call, without a buffer, asks for the length; one more element makes room for
        // the terminator. The second call fills the buffer.
        std::string k(lpReport(nullptr, 0) + 1, '\0');
        lpReport(&k[0], static_cast<unsigned long>(k.size()));
        std::istringstream s(k.c_str());
        std::vector<SCall> v;
        SCall c;
        // Targets are printed in hexadecimal and sizes in decimal. The number base sticks to the
        // stream, so it has to be set back before the size is read.
        while (s >> c.kName >> std::hex >> c.dwTarget >> std::dec >> c.dwSize >> c.kSum)
            v.push_back(c);
        return v;
    }
    std::vector<std::string> Names()
    {
        std::vector<std::string> v;
        for (const SCall& c : Calls())
            v.push_back(c.kName);
        return v;
    }

private:
    DLL_DIRECTORY_COOKIE lpCookie = nullptr;
    HMODULE hModule = nullptr;
    PFN_Report lpReport = nullptr;
    PFN_Request lpRequest = nullptr;
};

// Records the events it gets.
class CRecordingCallback : public IVisualisationCallback
{
public:
    // One row per event. Its first number tells the method: 1 application event, 2 dynamic key, 3
    // gesture, 4 keyboard capture. The arguments follow, widened to one type so that all rows
    // compare alike.
    std::vector<std::vector<unsigned long long>> kEvents;
    void OnApplicationEvent(unsigned long t, unsigned long a, unsigned long b) override
    {
        kEvents.push_back({1, t, a, b});
    }
    void OnDynamicKey(unsigned long k, unsigned long s) override { kEvents.push_back({2, k, s}); }
    void OnGesture(unsigned long t, unsigned long p, unsigned short x, unsigned short y, unsigned short z) override
    {
        kEvents.push_back({3, t, p, x, y, z});
    }
    void OnKeyboardCapture(unsigned long m, unsigned long long a, unsigned long long b) override
    {
        kEvents.push_back({4, m, a, b});
    }
};

// Neither of the first two texts contains the other, because of the "not", so a search for one
// cannot match the other.
const wchar_t* const kFound = L"Razer Switchblade software and/or hardware found.";
const wchar_t* const kNotFound = L"Razer Switchblade software and/or hardware not found.";
const wchar_t* const kFailed = L"failed to initialize razer synapse";
using logtest::Contains;
} // namespace

TEST(VisualisationSDK, CreateStartsRegistersAndSendsTheScreenAndTenKeys)
{
    CTestLibrary kLibrary(L"keyboard_display");
    ASSERT_TRUE(kLibrary.Ready());
    logtest::CScratchLog kLog(L"visualisation_sdk.log");
    {
        CVisualisationSystem v;
        EXPECT_EQ(v.Create(nullptr), 1);
        EXPECT_EQ(v.IsLibraryLoaded(), 1);
        const std::vector<SCall> k = kLibrary.Calls();
        // One start, four callback registrations, one screen image and ten key images make 16
        // calls.
        ASSERT_EQ(k.size(), 16u);
        const char* const kFirst[5] = {"RzSBStart", "RzSBAppEventSetCallback", "RzSBDynamicKeySetCallback",
                                       "RzSBGestureSetCallback", "RzSBKeyboardCaptureSetCallback"};
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(k[i].kName, kFirst[i]);
        EXPECT_EQ(k[5].kName, "RzSBRenderBuffer");
        EXPECT_EQ(k[5].dwTarget, 0x10000u);
        // 800 x 480 pixels of two bytes make 768000 bytes; a key of 115 x 115 pixels makes 26450.
        EXPECT_EQ(k[5].dwSize, 768000u);
        for (unsigned long n = 0; n < 10; ++n)
        {
            EXPECT_EQ(k[6 + n].dwTarget, 0x10001u + n);
            EXPECT_EQ(k[6 + n].dwSize, 26450u);
            EXPECT_EQ(k[6 + n].kSum, k[6].kSum) << "the same icon on every key";
        }
        EXPECT_NE(k[5].kSum, k[6].kSum);
        // Empties the report, so that the next one shows just what Destroy calls.
        kLibrary.Request(0);
        EXPECT_EQ(v.Destroy(), 1);
        EXPECT_EQ(kLibrary.Names(), (std::vector<std::string>{"RzSBStop"}));
        EXPECT_EQ(v.IsLibraryLoaded(), 0);
        kLibrary.Request(0);
        unsigned short kPixels[115 * 115] = {};
        // The image is accepted with 1 although the library is gone; the empty report below is
        // what shows that nothing went out.
        EXPECT_EQ(v.UpdateRawRazerKeyImage(kPixels, 2), 1);
        EXPECT_TRUE(kLibrary.Names().empty()) << "nothing is sent after Destroy";
    }
    const std::wstring kText = kLog.Text();
    EXPECT_TRUE(Contains(kText, kFound));
    EXPECT_FALSE(Contains(kText, kFailed));
}

TEST(VisualisationSDK, AFailedOrMissingStartSendsNothing)
{
    for (const wchar_t* lpVariant : {L"keyboard_display", L"keyboard_display_partial"})
    {
        CTestLibrary kLibrary(lpVariant);
        ASSERT_TRUE(kLibrary.Ready());
        kLibrary.Request(1, 1); // the complete library fails its start
        logtest::CScratchLog kLog(L"visualisation_start.log");
        CVisualisationSystem v;
        EXPECT_EQ(v.Create(nullptr), 1);
        EXPECT_EQ(v.IsLibraryLoaded(), 0);
        CGraphics_FrameBuffer kKey;
        kKey.Create(115, 115);
        EXPECT_EQ(v.UpdateRazerKeyImage(kKey, 0), 1);
        const std::vector<std::string> k = kLibrary.Names();
        // At most the start itself may have been called. A callback registration, an image or a
        // stop in the report would mean that the failed start was ignored.
        EXPECT_TRUE(k.empty() || k == std::vector<std::string>{"RzSBStart"}) << k.size();
        EXPECT_EQ(kLibrary.Request(2, 1, 1), -1) << "no callback registered";
        const std::wstring kText = kLog.Text();
        // Both lines are expected: the library was found, and starting it then failed.
        EXPECT_TRUE(Contains(kText, kFound));
        EXPECT_TRUE(Contains(kText, kFailed));
    }
}

TEST(VisualisationSDK, EventsReachTheCallbackObjectOrAreDropped)
{
    CTestLibrary kLibrary(L"keyboard_display");
    ASSERT_TRUE(kLibrary.Ready());
    CVisualisationSystem v;
    v.Create(nullptr);
    EXPECT_EQ(kLibrary.Request(2, 4, 1), 0) << "dropped without a callback object, 0 all the same";
    CRecordingCallback kCallback;
    EXPECT_EQ(v.SetVisualisationCallback(&kCallback), 1);
    EXPECT_EQ(kLibrary.Request(2, 4, 1), 0);
    EXPECT_EQ(kLibrary.Request(3, 7, 8), 0);
    EXPECT_EQ(kLibrary.Request(4, 5, 6), 0);
    EXPECT_EQ(kLibrary.Request(5, 0x100, 9), 0);
    // The event raised before the callback object was set is missing, so it is dropped and not
    // delivered later. The values 15, 1, 2, 3 and 0x109 are not passed in by the requests above
    // but supplied by the library.
    const std::vector<std::vector<unsigned long long>> kExpected = {
        {2, 4, 1}, {1, 7, 8, 15}, {3, 5, 6, 1, 2, 3}, {4, 0x100, 9, 0x109}};
    EXPECT_EQ(kCallback.kEvents, kExpected);
    // The callback object is declared after the system and so destroyed before it. Taking it out
    // here keeps the system from holding a dangling pointer.
    v.SetVisualisationCallback(nullptr);
}

TEST(VisualisationSDK, ALibraryOnlyInTheWorkingFolderIsNotLoaded)
{
    // A module already in the process would be returned for a load by bare name, whatever the
    // search path, and the test would prove nothing.
    ASSERT_EQ(GetModuleHandleW(L"RzSwitchbladeSDK2.dll"), nullptr);
    wchar_t szTemp[MAX_PATH];
    GetTempPathW(MAX_PATH, szTemp);
    // The process id keeps test runs at the same time from sharing a folder.
    const std::wstring kFolder = std::wstring(szTemp) + L"kyr_visualisation_" + std::to_wstring(GetCurrentProcessId());
    const std::wstring kCopy = kFolder + L"\\RzSwitchbladeSDK2.dll";
    CreateDirectoryW(kFolder.c_str(), nullptr);
    ASSERT_TRUE(CopyFileW((BinFolder() + L"\\testlibs\\keyboard_display\\RzSwitchbladeSDK2.dll").c_str(), kCopy.c_str(),
                          FALSE));
    wchar_t szWorking[MAX_PATH];
    GetCurrentDirectoryW(MAX_PATH, szWorking);
    {
        logtest::CScratchLog kLog(L"visualisation_working.log");
        ASSERT_TRUE(SetCurrentDirectoryW(kFolder.c_str()));
        {
            CVisualisationSystem v;
            v.Create(nullptr);
            EXPECT_EQ(v.IsLibraryLoaded(), 0);
        }
        // Windows does not remove a folder that is a process's working folder, so the old one has
        // to be restored before the clean-up below.
        SetCurrentDirectoryW(szWorking);
        EXPECT_TRUE(Contains(kLog.Text(), kNotFound));
    }
    EXPECT_EQ(GetModuleHandleW(L"RzSwitchbladeSDK2.dll"), nullptr);
    DeleteFileW(kCopy.c_str());
    RemoveDirectoryW(kFolder.c_str());
}
