// Shared pieces of the engine system tests: an ordered call record, a
// recording scene, a recording system, boot records, and the process-wide
// window toolkit and log the engine expects.
#pragma once

#include <windows.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ulmex_scene.h"
#include "ulmex_system.h"

#include "core_file_saver.h"
#include "core_ggui_window.h"
#include "core_gui_system.h"
#include "core_gui_theme.h"
#include "core_gui_window.h"
#include "core_test_log.h"

namespace engine_test
{
// Calls in the order they happened, as "who:what".
struct CCallLog
{
    std::vector<std::string> kCalls;

    void Add(const std::string& kCall) { kCalls.push_back(kCall); }
    // Position of the first such call, -1 when it never happened.
    int IndexOf(const std::string& kCall) const
    {
        auto it = std::find(kCalls.begin(), kCalls.end(), kCall);
        return it == kCalls.end() ? -1 : static_cast<int>(it - kCalls.begin());
    }
    size_t Count(const std::string& kCall) const { return std::count(kCalls.begin(), kCalls.end(), kCall); }
    // 1 when every call of the list happened, in this order.
    bool InOrder(const std::vector<std::string>& kOrder) const
    {
        int iLast = -1;
        for (const std::string& k : kOrder)
        {
            int i = IndexOf(k);
            if (i <= iLast)
                return false;
            iLast = i;
        }
        return true;
    }
    std::string Text() const
    {
        std::string s;
        for (const std::string& k : kCalls)
            s += k + " ";
        return s;
    }
};

// A scene that records its calls. The frequent calls (ticks, passes) go
// into their own lists; every other call goes into the shared record.
class CTestScene : public CEngine_Scene
{
public:
    CTestScene(CCallLog* lpRecord, const std::string& kSceneName) : lpLog(lpRecord), kName(kSceneName) {}
    ~CTestScene() override { Note("deleted"); }

    Result Create() override
    {
        Note("Create");
        bParentAtCreate = GetParent() != nullptr;
        if (kOnCreate)
            kOnCreate(*this);
        return Res_Ok;
    }
    Result Destroy() override
    {
        Note("Destroy");
        return Res_Ok;
    }
    Result MoveTime(float fStep, DWORD dwTick) override
    {
        kTicks.push_back(dwTick);
        fStepSum += fStep;
        if (kOnMoveTime)
            kOnMoveTime(*this, fStep, dwTick);
        if (dQuitAfterTicks > 0 && static_cast<int>(kTicks.size()) == dQuitAfterTicks)
            PostQuitMessage(0);
        return Res_Ok;
    }
    Result Analyze() override { return Res_Ok; }
    Result RenderGraphics(DWORD dwPass, DWORD dwFlags, void* lpData) override
    {
        kPasses.push_back(dwPass);
        if (kOnRenderGraphics)
            kOnRenderGraphics(*this, dwPass, dwFlags, static_cast<DWORD*>(lpData));
        return Res_Ok;
    }
    Result RenderAudio(DWORD dwPass, DWORD, void*) override
    {
        kAudioPasses.push_back(dwPass);
        return Res_Ok;
    }
    Result Invalidate() override
    {
        Note("Invalidate");
        return Res_Ok;
    }
    Result Restore() override
    {
        Note("Restore");
        if (kOnRestore)
            kOnRestore(*this);
        return Res_Ok;
    }
    Result Activate(DWORD dwParam, void*) override
    {
        Note("Activate");
        dwActivateParam = dwParam;
        return Res_Ok;
    }
    Result Deactivate(DWORD, void*) override
    {
        Note("Deactivate");
        return Res_Ok;
    }
    GuiResult ProcessKeyboardInput(HWND, DWORD dwKey, int dDown) override
    {
        kKeys.push_back({dwKey, dDown});
        return eKeyResult;
    }
    Result HandleSystemMessage(DWORD dwType, DWORD dwParam, void*) override
    {
        kSystemMessages.push_back({dwType, dwParam});
        return eSystemMessageResult;
    }
    Result RenderTooltip(CG_Window*, float) override
    {
        ++dTooltips;
        return Res_Ok;
    }
    Result HandleMessage(CSys_NodeObject*, unsigned long dwType, unsigned long, void*) override
    {
        kNodeMessages.push_back(dwType);
        return Res_Ok;
    }

    void Note(const std::string& kWhat)
    {
        if (lpLog)
            lpLog->Add(kName + ":" + kWhat);
    }

    CCallLog* lpLog;
    std::string kName;
    int dQuitAfterTicks = 0; // posts the quit message at that tick; 0 never
    std::function<void(CTestScene&)> kOnCreate;
    std::function<void(CTestScene&)> kOnRestore;
    std::function<void(CTestScene&, float, DWORD)> kOnMoveTime;
    std::function<void(CTestScene&, DWORD, DWORD, DWORD*)> kOnRenderGraphics;
    GuiResult eKeyResult = static_cast<GuiResult>(1);
    Result eSystemMessageResult = Res_Ok;
    bool bParentAtCreate = false;
    DWORD dwActivateParam = 0;
    float fStepSum = 0.0f;
    int dTooltips = 0;
    std::vector<DWORD> kTicks;
    std::vector<DWORD> kPasses;
    std::vector<DWORD> kAudioPasses;
    std::vector<std::pair<DWORD, int>> kKeys;
    std::vector<std::pair<DWORD, DWORD>> kSystemMessages;
    std::vector<unsigned long> kNodeMessages;
};

// A system that records its hooks and the streamer's start and stop, and
// opens its protected members to the tests.
class CTestSystem : public CEngine_System
{
public:
    explicit CTestSystem(CCallLog* lpRecord) : lpLog(lpRecord) {}

    Result OnCreate() override
    {
        Note("OnCreate");
        bPopupAtCreate = kGui.GetDesktopWindow()->GetPopup(0) != nullptr;
        if (kOnCreate)
            kOnCreate(*this);
        return Res_Ok;
    }
    Result OnDestroy() override
    {
        Note("OnDestroy");
        bPostProcessorAtDestroy = lpPostProcessor != nullptr;
        if (kOnDestroy)
            kOnDestroy(*this);
        return Res_Ok;
    }
    Result OnCustom(unsigned long, unsigned long, void*) override { return Res_Ok; }
    Result HandleMessage(CSys_NodeObject* lpSender, unsigned long dwType, unsigned long dwParameter,
                         void* lpData) override
    {
        if (lpSender == &kStreamer && dwType == CSys_Streamer::Msg_Created)
        {
            Note("streamer started");
            dwStreamerThread = GetThreadId(StreamerThread());
        }
        if (lpSender == &kStreamer && dwType == CSys_Streamer::Msg_Destroyed)
            Note("streamer stopped");
        return CEngine_System::HandleMessage(lpSender, dwType, dwParameter, lpData);
    }
    using CEngine_System::HandleMessage;

    void Note(const std::string& kWhat)
    {
        if (lpLog)
            lpLog->Add("system:" + kWhat);
    }
    // The streamer's worker handle (null when it is not running).
    HANDLE StreamerThread()
    {
        struct CPeek : CSys_Streamer
        {
            static void* CSys_Streamer::*Member() { return &CPeek::hThread; }
        };
        return static_cast<HANDLE>(kStreamer.*CPeek::Member());
    }
    // 1 while the streamer's worker thread (seen at its start) still runs.
    bool StreamerThreadRuns() const
    {
        if (!dwStreamerThread)
            return false;
        HANDLE h = OpenThread(SYNCHRONIZE, FALSE, dwStreamerThread);
        if (!h)
            return false;
        bool bRuns = WaitForSingleObject(h, 0) == WAIT_TIMEOUT;
        CloseHandle(h);
        return bRuns;
    }
    const TArray<unsigned long>& PassFlags() const { return kPassFlags; }

    CCallLog* lpLog;
    std::function<void(CTestSystem&)> kOnCreate;
    std::function<void(CTestSystem&)> kOnDestroy;
    bool bPopupAtCreate = false;
    bool bPostProcessorAtDestroy = true;
    DWORD dwStreamerThread = 0;
};

// A boot record: windowed at (0, 0) with a client area of the given size.
inline SEngineBootInfo MakeBootInfo(unsigned long dwClientWidth, unsigned long dwClientHeight, int dUseGraphics = 1,
                                    int dUseAudio = 1, unsigned long dwMode = 1)
{
    SEngineBootInfo kInfo{};
    kInfo.hInstance = GetModuleHandleW(nullptr);
    kInfo.dwWindowMode = dwMode;
    RECT kRect{0, 0, static_cast<LONG>(dwClientWidth), static_cast<LONG>(dwClientHeight)};
    if (dwMode == 1)
        AdjustWindowRect(&kRect, WS_OVERLAPPEDWINDOW, FALSE);
    kInfo.dwX = 0;
    kInfo.dwY = 0;
    kInfo.dwWidth = static_cast<unsigned long>(kRect.right - kRect.left);
    kInfo.dwHeight = static_cast<unsigned long>(kRect.bottom - kRect.top);
    wcscpy(kInfo.szTitle, L"engine test");
    kInfo.dUseGraphics = dUseGraphics;
    kInfo.dUseAudio = dUseAudio;
    kInfo.dReserved = 1;
    return kInfo;
}

// Takes the thread's queued messages (a stray quit message among them).
inline void DrainMessages()
{
    MSG kMessage;
    while (PeekMessageW(&kMessage, nullptr, 0, 0, PM_REMOVE))
    {
        if (kMessage.message != WM_QUIT)
        {
            TranslateMessage(&kMessage);
            DispatchMessageW(&kMessage);
        }
    }
}

// The process-wide window toolkit (window classes and one theme) for the
// engine's main window, and a scratch log for the life of the object.
// The windows a run leaves behind are removed without reaching the engine
// (whose handler would post a quit message).
class CEngineHost
{
public:
    explicit CEngineHost(const wchar_t* lpLogName) : kLog(lpLogName), lpPrevious(Gui)
    {
        static bool bRegistered = false;
        if (!bRegistered)
            RegisterGuiWindowClasses(GetModuleHandleW(nullptr));
        bRegistered = true;
        lpSystem = new CGui_System;
        Gui = lpSystem;
        if (CGui_Theme* lpTheme = lpSystem->AddTheme())
            FillStandardTheme(lpTheme, 0, L"textures\\icons.tga");
        DrainMessages();
    }
    ~CEngineHost()
    {
        RemoveWindows();
        delete lpSystem;
        Gui = lpPrevious;
        DrainMessages();
    }
    CEngineHost(const CEngineHost&) = delete;
    CEngineHost& operator=(const CEngineHost&) = delete;

    void RemoveWindows()
    {
        while (lpSystem->GetNumWindows())
        {
            CGui_Window* lpWindow = lpSystem->GetWindow(0);
            lpWindow->SetMessageFunction(nullptr, nullptr);
            lpWindow->SetUserData(nullptr);
            lpSystem->RemoveWindow(lpWindow);
        }
        DrainMessages();
    }
    std::wstring LogText() { return kLog.Text(); }
    static size_t Count(const std::wstring& kText, const std::wstring& kWhat)
    {
        size_t n = 0;
        for (size_t i = kText.find(kWhat); i != std::wstring::npos; i = kText.find(kWhat, i + 1))
            ++n;
        return n;
    }

    logtest::CScratchLog kLog;
    CGui_System* lpSystem;

private:
    CGui_System* lpPrevious;
};
} // namespace engine_test
