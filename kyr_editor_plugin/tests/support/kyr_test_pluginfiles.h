// Shared support of the preview plug-ins' test programs: the one editor
// stand-in of a program (made at first use, deleted with core after the last
// test), files below the run folder, and the system file dialog answered
// from a second thread.
//
// A program registers the host's environment once, in one of its sources:
//   const ::testing::Environment* const gpEnvironment =
//       ::testing::AddGlobalTestEnvironment(new plugintest::CHostEnvironment);
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core_gui_window.h"
#include "core_system_init.h"
#include "kyr_test_pluginhost.h"

namespace plugintest
{
inline CTestPluginHost*& HostSlot()
{
    static CTestPluginHost* slpHost = nullptr;
    return slpHost;
}

// What a program keeps on the host for all its tests (a world holding
// resources on the host's systems), dropped before the host goes, last kept
// first.
inline std::vector<std::function<void()>>& BeforeHostGoes()
{
    static std::vector<std::function<void()>> s_kCalls;
    return s_kCalls;
}

// Core starts before the first test; the host and core go after the last.
class CHostEnvironment : public ::testing::Environment
{
public:
    void SetUp() override { InitializeCore(GetModuleHandleW(nullptr)); }
    void TearDown() override
    {
        for (auto i = BeforeHostGoes().rbegin(); i != BeforeHostGoes().rend(); ++i)
            (*i)();
        BeforeHostGoes().clear();
        delete HostSlot();
        HostSlot() = nullptr;
        DeInitializeCore(GetModuleHandleW(nullptr));
    }
};

// The program's host, made once (a device takes seconds): an 800 x 600 view
// whose back buffer keeps what was presented (so tests read it back), the
// tool page at 700 x 600 and shown. fPrepare adds what the plug-in's editor
// boot would (before the tool page is placed).
inline CTestPluginHost* SharedHost(void (*fPrepare)(CTestPluginHost&) = nullptr)
{
    if (!HostSlot())
    {
        CTestPluginHost* h = new CTestPluginHost(800, 600);
        h->kGraphics.GetPP().SwapEffect = D3DSWAPEFFECT_COPY;
        h->kGraphics.UpdateDevice();
        if (fPrepare)
            fPrepare(*h);
        if (h->lpToolPage)
        {
            h->lpToolPage->SetPosition(0, 0, 700, 600);
            h->lpToolPage->Show();
        }
        HostSlot() = h;
    }
    return HostSlot();
}

inline std::wstring RunFolder()
{
    wchar_t sz[MAX_PATH] = L"";
    GetCurrentDirectoryW(MAX_PATH, sz);
    return sz;
}

// Writes the bytes, making the folders of the path first; answers the path.
inline std::wstring WriteBytes(const std::wstring& kPath, const std::vector<unsigned char>& kBytes)
{
    for (size_t i = 0; (i = kPath.find(L'\\', i)) != std::wstring::npos; ++i)
        CreateDirectoryW(kPath.substr(0, i).c_str(), nullptr);
    HANDLE h = CreateFileW(kPath.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return kPath;
    DWORD dw = 0;
    if (!kBytes.empty())
        ::WriteFile(h, kBytes.data(), static_cast<DWORD>(kBytes.size()), &dw, nullptr);
    CloseHandle(h);
    return kPath;
}

// The text as UTF-16 with its byte-order mark, as the editors' files are.
inline std::wstring WriteWideFile(const std::wstring& kPath, const std::wstring& kText)
{
    std::vector<unsigned char> kBytes = {0xFF, 0xFE};
    for (wchar_t c : kText)
    {
        kBytes.push_back(static_cast<unsigned char>(c & 0xFF));
        kBytes.push_back(static_cast<unsigned char>(c >> 8));
    }
    return WriteBytes(kPath, kBytes);
}

// The file's bytes; none when it cannot be opened.
inline std::vector<unsigned char> ReadBytes(const std::wstring& kPath)
{
    HANDLE h = CreateFileW(kPath.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return {};
    std::vector<unsigned char> kBytes(GetFileSize(h, nullptr));
    DWORD dw = 0;
    if (!kBytes.empty())
        ::ReadFile(h, kBytes.data(), static_cast<DWORD>(kBytes.size()), &dw, nullptr);
    CloseHandle(h);
    return kBytes;
}

// Removes the folder with everything below it.
inline void RemoveTree(const std::wstring& kPath)
{
    WIN32_FIND_DATAW kFind;
    HANDLE h = FindFirstFileW((kPath + L"\\*").c_str(), &kFind);
    if (h != INVALID_HANDLE_VALUE)
    {
        do
        {
            const std::wstring kName = kFind.cFileName;
            if (kName == L"." || kName == L"..")
                continue;
            const std::wstring kChild = kPath + L"\\" + kName;
            if (kFind.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                RemoveTree(kChild);
            else
                DeleteFileW(kChild.c_str());
        } while (FindNextFileW(h, &kFind));
        FindClose(h);
    }
    RemoveDirectoryW(kPath.c_str());
}

inline bool FileExists(const std::wstring& kPath)
{
    return GetFileAttributesW(kPath.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Answers the next system file dialog from a second thread: types the full
// path into its name field and presses OK, or cancels it when the name is
// empty. The same dialog still open RepeatAfter after the answer (a loaded
// machine lost it, or the dialog was not yet reading its input) gets the
// answer again; another dialog open OtherAfter after the answer (a message
// box that followed it) is cancelled, and so is any dialog at CancelAt, so
// that no modal loop holds the test; the thread gives up at GiveUpAt.
struct SFileDialog
{
    enum : DWORD { RepeatAfter = 20000, OtherAfter = 15000, CancelAt = 75000, GiveUpAt = 90000 };
    std::wstring kName;
    // The dialog's first file type as it showed it (its type box, cmb1).
    std::wstring kFirstType;
    volatile LONG bDone = 0;

    static HWND NameBox(HWND hDialog)
    {
        HWND hName = GetDlgItem(hDialog, 0x47c);
        return hName ? hName : GetDlgItem(hDialog, 0x480);
    }
    // The answer: the name typed and OK, or Cancel.
    void Give(HWND hDialog)
    {
        if (HWND hTypes = GetDlgItem(hDialog, 0x470))
        {
            wchar_t sz[512] = L"";
            if (SendMessageW(hTypes, CB_GETLBTEXTLEN, 0, 0) < 512)
                SendMessageW(hTypes, CB_GETLBTEXT, 0, reinterpret_cast<LPARAM>(sz));
            kFirstType = sz;
        }
        HWND hName = NameBox(hDialog);
        if (kName.empty() || !hName)
            PostMessageW(hDialog, WM_COMMAND, IDCANCEL, 0);
        else
        {
            SetWindowTextW(hName, kName.c_str());
            PostMessageW(hDialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        }
    }
    static DWORD WINAPI Run(void* lpSelf)
    {
        SFileDialog* d = static_cast<SFileDialog*>(lpSelf);
        const DWORD dwStart = GetTickCount();
        HWND hAnswered = nullptr;
        DWORD dwAnswered = 0;
        while (!InterlockedCompareExchange(&d->bDone, 0, 0) && GetTickCount() - dwStart < GiveUpAt)
        {
            HWND hDialog = FindWindowW(L"#32770", nullptr);
            const DWORD dwNow = GetTickCount();
            if (hDialog && IsWindowVisible(hDialog))
            {
                if (dwNow - dwStart > CancelAt)
                    PostMessageW(hDialog, WM_COMMAND, IDCANCEL, 0);
                else if (!hAnswered || (hDialog == hAnswered && dwNow - dwAnswered > RepeatAfter))
                {
                    d->Give(hDialog);
                    hAnswered = hDialog;
                    dwAnswered = dwNow;
                }
                else if (hDialog != hAnswered && dwNow - dwAnswered > OtherAfter)
                    PostMessageW(hDialog, WM_COMMAND, IDCANCEL, 0);
            }
            Sleep(30);
        }
        return 0;
    }

    // Runs the call (which opens the dialog) with the answering thread beside it.
    void Answer(const std::function<void()>& fCall)
    {
        HANDLE h = CreateThread(nullptr, 0, Run, this, 0, nullptr);
        fCall();
        InterlockedExchange(&bDone, 1);
        WaitForSingleObject(h, GiveUpAt + 5000);
        CloseHandle(h);
    }
};

// Types a full path into the next file dialog and presses OK (bounded).
inline void AnswerFileDialog(const std::wstring& kPath, const std::function<void()>& fCall)
{
    SFileDialog d;
    d.kName = kPath;
    d.Answer(fCall);
}

// A booted plug-in object of the program's host (Lend, Initialize,
// InitializeWindows, Activate), torn down as the editor does: deactivated,
// shut down, the pages' message functions and tool controls taken back.
template <class TSystem, CTestPluginHost* (*HostOf)()>
class TBootedPlugin
{
public:
    TBootedPlugin() : TBootedPlugin(new TSystem) {}
    // Boots an object made by the caller (which it then owns).
    explicit TBootedPlugin(TSystem* lpMade) : lpSystem(lpMade)
    {
        HostOf()->Boot(lpSystem);
        HostOf()->Activate(lpSystem);
    }
    ~TBootedPlugin()
    {
        CTestPluginHost* h = HostOf();
        lpSystem->Deactivate();
        h->ShutDown(lpSystem);
        h->lp3DPage->SetMessageFunction(nullptr, nullptr);
        h->lpToolPage->RemoveAllControls();
        h->lpToolPage->SetMessageFunction(nullptr, nullptr);
        delete lpSystem;
    }
    TBootedPlugin(const TBootedPlugin&) = delete;
    TBootedPlugin& operator=(const TBootedPlugin&) = delete;
    TSystem* operator->() { return lpSystem; }
    TSystem* Get() { return lpSystem; }
    // One frame: the object's time, then its drawing.
    void Frame()
    {
        lpSystem->MoveTime();
        lpSystem->Render();
    }
    HWND Tool() const { return HostOf()->lpToolPage->GetHwnd(); }
    HWND View() const { return HostOf()->lp3DPage->GetHwnd(); }

private:
    TSystem* lpSystem;
};
} // namespace plugintest
