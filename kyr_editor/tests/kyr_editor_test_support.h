// Shared pieces of the editor host's tests: a scratch run folder with its own
// "system" folder and settings file, copies of the test plug-ins built
// beside the test program, the recording plug-in's event file, and a host
// booted in-process on a real window and device.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "kyr_editor_system.h"

#include "core_gui.h"
#include "core_test_gui.h"
#include "core_test_packages.h"

namespace editortest
{
// The folder of the test program (where the test plug-ins are built).
inline std::wstring ProgramFolder()
{
    wchar_t szPath[MAX_PATH];
    GetModuleFileNameW(nullptr, szPath, MAX_PATH);
    *wcsrchr(szPath, L'\\') = 0;
    return szPath;
}

inline std::wstring TestPlugin(const wchar_t* lpVariant)
{
    return ProgramFolder() + L"\\kyr_editor_testplugin_" + lpVariant + L".dll";
}

inline std::string ReadFile(const std::wstring& kPath)
{
    std::string kText;
    FILE* f = _wfopen(kPath.c_str(), L"rb");
    if (!f)
        return kText;
    char szBuffer[4096];
    size_t n;
    while ((n = fread(szBuffer, 1, sizeof(szBuffer), f)) > 0)
        kText.append(szBuffer, n);
    fclose(f);
    return kText;
}

inline std::vector<std::string> Lines(const std::string& kText)
{
    std::vector<std::string> kLines;
    size_t dwStart = 0;
    while (dwStart < kText.size())
    {
        size_t dwEnd = kText.find('\n', dwStart);
        if (dwEnd == std::string::npos)
            dwEnd = kText.size();
        kLines.push_back(kText.substr(dwStart, dwEnd - dwStart));
        dwStart = dwEnd + 1;
    }
    return kLines;
}

// A scratch folder under %TEMP% with "system\" and "config\" inside; the
// recording plug-ins write their events to events.txt in it.
class CScratchRun
{
public:
    CScratchRun() : kFolder(NewName().c_str()), kRoot(kFolder.kPath)
    {
        CreateDirectoryW(System().c_str(), nullptr);
        CreateDirectoryW((kRoot + L"\\config").c_str(), nullptr);
        SetEnvironmentVariableW(L"KYR_TEST_PLUGIN_EVENTS", Events().c_str());
    }
    ~CScratchRun() { SetEnvironmentVariableW(L"KYR_TEST_PLUGIN_EVENTS", nullptr); }
    CScratchRun(const CScratchRun&) = delete;
    CScratchRun& operator=(const CScratchRun&) = delete;

    std::wstring System() const { return kRoot + L"\\system"; }
    std::wstring Config() const { return kRoot + L"\\config\\kyr_editor.txt"; }
    std::wstring Events() const { return kRoot + L"\\events.txt"; }
    std::vector<std::string> EventLines() const { return Lines(ReadFile(Events())); }
    void ClearEvents() const { DeleteFileW(Events().c_str()); }

    // Copies a test plug-in into system\<relative path>, making folders.
    void AddPlugin(const wchar_t* lpVariant, const std::wstring& kRelative) const
    {
        MakeFolders(kRelative);
        EXPECT_TRUE(CopyFileW(TestPlugin(lpVariant).c_str(), (System() + L"\\" + kRelative).c_str(), FALSE))
            << "copy " << std::string(kRelative.begin(), kRelative.end());
    }
    void AddFile(const std::wstring& kRelative, const std::string& kBytes) const
    {
        MakeFolders(kRelative);
        WriteTestFile(System() + L"\\" + kRelative, kBytes);
    }
    void WriteConfig(const std::wstring& kText) const
    {
        FILE* f = _wfopen(Config().c_str(), L"wb");
        if (!f)
            return;
        fwrite("\xFF\xFE", 1, 2, f);
        fwrite(kText.data(), sizeof(wchar_t), kText.size(), f);
        fclose(f);
    }

    ScratchFolder kFolder;
    std::wstring kRoot;

private:
    static std::wstring NewName()
    {
        static int n = 0;
        wchar_t szTemp[MAX_PATH];
        GetTempPathW(MAX_PATH, szTemp);
        return std::wstring(szTemp) + L"kyr_editor_test_" + std::to_wstring(GetCurrentProcessId()) + L"_" +
               std::to_wstring(n++);
    }
    void MakeFolders(const std::wstring& kRelative) const
    {
        for (size_t i = 0; i < kRelative.size(); ++i)
            if (kRelative[i] == L'\\')
                CreateDirectoryW((System() + L"\\" + kRelative.substr(0, i)).c_str(), nullptr);
    }
};

// The settings block of two window places, as the tree writes it.
inline std::wstring PositionsConfig(const wchar_t* lpMain, const wchar_t* lpTool)
{
    std::wstring k = L"{\r\naddfolder: windows\r\n{\r\naddfolder: positioning\r\n{\r\n";
    if (lpMain)
        k += std::wstring(L"addkey: main_window\r\n{\r\nstr: ") + lpMain + L"\r\n}\r\n";
    if (lpTool)
        k += std::wstring(L"addkey: tool_window\r\n{\r\nstr: ") + lpTool + L"\r\n}\r\n";
    return k + L"}\r\n}\r\n}\r\n";
}

// A system pointed at a scratch run, optionally booted on a real window.
class CEditor
{
public:
    explicit CEditor(const CScratchRun& kRun)
    {
        lpSystem = new CSystem;
        lpSystem->kConfigPath = kRun.Config().c_str();
        lpSystem->kPluginFolder = kRun.System().c_str();
    }
    ~CEditor()
    {
        delete lpSystem;
        guitest::PumpIdle(20, 500);
        MSG kQuit;
        PeekMessageW(&kQuit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE);
    }
    CEditor(const CEditor&) = delete;
    CEditor& operator=(const CEditor&) = delete;

    Result Start()
    {
        const Result r = EditorStart(lpSystem, GetModuleHandleW(nullptr));
        guitest::PumpIdle(30, 1000);
        return r;
    }
    CSystem* operator->() const { return lpSystem; }
    CSystem* Get() const { return lpSystem; }

    CSystem* lpSystem;
};

// True when a WM_QUIT is waiting (it is taken from the queue).
inline bool QuitPosted()
{
    MSG kQuit;
    return PeekMessageW(&kQuit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE) != 0;
}

inline std::wstring KeyText(CSystem* s, const wchar_t* lpPath)
{
    CSys_String* lpValue = s->Config.GetNamedKeyFromRoot(lpPath);
    return lpValue && lpValue->Get() ? lpValue->Get() : L"";
}
} // namespace editortest
