// The editor host's frame and log path, each beside the least the same work
// can cost, in one run on one window and device:
// - the host frame without a plug-in (clear, present, timers, log check)
//   beside a bare Clear / BeginScene / EndScene / Present loop on the same
//   graphics system and window (target host rate / bare rate >= 0.95);
// - the host frame with a plug-in whose slots do nothing: the host's own
//   cost per frame in microseconds;
// - 40,000 warnings written by four threads through Log, the host's write
//   callback and queue into the log grid, beside CGui_Grid::AddRow of the
//   same texts (target >= 0.5), and the same at twice the count (linear);
//   each after an untimed pass of both, best of three, with the time of the
//   log file's writes alone beside it.
// Run from build/run: bench_editor_host.exe
#include "bench_clock.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "kyr_editor_plugin_interface.h"
#include "kyr_editor_system.h"
#include "kyr_test_pluginhost.h"

#include "core_gui.h"
#include "core_system_init.h"
#include "core_system_log.h"

namespace
{
const int kFrames = 600;
const int kRounds = 6;

struct SWriters
{
    static DWORD WINAPI Run(void* lpData)
    {
        const unsigned long dwCount = static_cast<unsigned long>(reinterpret_cast<uintptr_t>(lpData));
        for (unsigned long i = 0; i < dwCount; ++i)
            Log->Write(Log_Warning, L"bench warning number %lu of a writer thread", i);
        return 0;
    }
};

// Seconds until n warnings from four threads are rows of the host's grid.
double ThroughTheLog(CSystem* s, unsigned long n)
{
    s->lpLogGrid->Clear();
    const double dStart = Now();
    HANDLE hThreads[4];
    for (HANDLE& h : hThreads)
        h = CreateThread(nullptr, 0, SWriters::Run, reinterpret_cast<void*>(static_cast<uintptr_t>(n / 4)), 0, nullptr);
    while (WaitForMultipleObjects(4, hThreads, TRUE, 0) == WAIT_TIMEOUT)
        EditorMoveLogLines(s);
    EditorMoveLogLines(s);
    const double d = Now() - dStart;
    for (HANDLE h : hThreads)
        CloseHandle(h);
    if (s->lpLogGrid->GetNumRows() != n)
        std::printf("  (grid holds %lu of %lu rows)\n", s->lpLogGrid->GetNumRows(), n);
    return d;
}

// Seconds for n warnings from four threads written to the log file alone
// (no write callback): what the log path costs before the grid.
double LogFileAlone(CSystem* s, unsigned long n)
{
    Log->SetWriteCallback(nullptr, nullptr);
    const double dStart = Now();
    HANDLE hThreads[4];
    for (HANDLE& h : hThreads)
        h = CreateThread(nullptr, 0, SWriters::Run, reinterpret_cast<void*>(static_cast<uintptr_t>(n / 4)), 0, nullptr);
    WaitForMultipleObjects(4, hThreads, TRUE, INFINITE);
    const double d = Now() - dStart;
    for (HANDLE h : hThreads)
        CloseHandle(h);
    Log->SetWriteCallback(EditorLogWriteCallback, s);
    return d;
}

// Seconds for n rows of the same texts added to a grid directly.
double DirectRows(CGui_Grid* lpGrid, unsigned long n)
{
    lpGrid->Clear();
    wchar_t szText[128];
    const double dStart = Now();
    for (unsigned long i = 0; i < n; ++i)
    {
        CGui_Grid::SRow* lpRow = lpGrid->AddRow();
        if (CGui_Grid::SCell* c = lpRow->kCells.Add())
            c->kText.Write(L"%02u:%02u:%02u:", 12u, 0u, 0u);
        _snwprintf(szText, 128, L"bench warning number %lu of a writer thread", i / 4);
        if (CGui_Grid::SCell* c = lpRow->kCells.Add())
            c->kText = szText;
    }
    return Now() - dStart;
}
} // namespace

int main()
{
    InitializeCore(GetModuleHandleW(nullptr));
    wchar_t szTemp[MAX_PATH];
    GetTempPathW(MAX_PATH, szTemp);
    const std::wstring kFolder = std::wstring(szTemp) + L"bench_editor_host";
    CreateDirectoryW(kFolder.c_str(), nullptr);
    CreateDirectoryW((kFolder + L"\\system").c_str(), nullptr);

    CSystem* s = new CSystem;
    s->kConfigPath = (kFolder + L"\\kyr_editor.txt").c_str();
    s->kPluginFolder = (kFolder + L"\\system").c_str();
    if (EditorStart(s, GetModuleHandleW(nullptr)) != Res_Ok || !s->GetDevice() || !s->lp3DView)
    {
        std::printf("no device: editor host not measured\n");
        delete s;
        DeInitializeCore(GetModuleHandleW(nullptr));
        return 1;
    }
    Pump();

    HWND hView = s->lp3DView->GetHwnd();
    const UINT w = static_cast<UINT>(s->lp3DView->GetWidth()), h = static_cast<UINT>(s->lp3DView->GetHeight());
    double dHost = 0, dBare = 0;
    BestOfRounds([&] { EditorFrame(s); },
                 [&] {
                     if (s->Clear(0) == Res_Ok && s->BeginScene() == Res_Ok)
                         s->EndScene();
                     s->Present(w, h, hView);
                 },
                 &dHost, &dBare, kFrames, 30, kRounds);
    std::printf("frame without plug-in (%ux%u): host %.1f us, bare loop %.1f us, rate ratio %.3f (target >= 0.95)\n", w,
                h, dHost * 1e6, dBare * 1e6, dBare / dHost);

    CTestIdlePlugin kIdle;
    CPlugin* lpRecord = s->Plugins.Add();
    lpRecord->lpSystem = &kIdle;
    s->lpCurrentPlugin = lpRecord;
    double dIdle = 1e9;
    for (int r = 0; r < kRounds; ++r)
        dIdle = std::min(dIdle, SecondsPerFrame(kFrames / kRounds, [&] { EditorFrame(s); }));
    std::printf("frame with a plug-in that does nothing: host overhead %.2f us per frame\n", dIdle * 1e6);
    s->lpCurrentPlugin = nullptr;
    lpRecord->lpSystem = nullptr;
    s->Plugins.DeleteAll();

    CGui_Window* lpWindow = Gui->AddWindow(0xBE, GWF_Popup | GWF_Hidden);
    CGui_Grid* lpDirect = lpWindow->AddGrid(0, 0x1007901, 0);
    for (unsigned long n : {40000ul, 80000ul})
    {
        // One untimed pass of each first: the first grid to grow pays the
        // heap's growth, which is not the log path's cost. Then the best of
        // three alternating passes.
        ThroughTheLog(s, n);
        DirectRows(lpDirect, n);
        double dLog = 1e9, dDirect = 1e9;
        for (int r = 0; r < 3; ++r)
        {
            dLog = std::min(dLog, ThroughTheLog(s, n));
            dDirect = std::min(dDirect, DirectRows(lpDirect, n));
        }
        std::printf("%lu warnings, 4 threads: through Log and the queue %.1f ms, AddRow alone %.1f ms, ratio %.3f "
                    "(target >= 0.5); the log file alone %.1f ms\n",
                    n, dLog * 1e3, dDirect * 1e3, dDirect / dLog, LogFileAlone(s, n) * 1e3);
    }
    Gui->RemoveWindow(lpWindow);

    delete s;
    DeInitializeCore(GetModuleHandleW(nullptr));
    return 0;
}
