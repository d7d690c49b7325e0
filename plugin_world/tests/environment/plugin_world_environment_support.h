// Support of the environment editor's tests: an editor wired as the world
// data wires it, over a world of its own (its map of w x h sectors of 48 m,
// its environment and player data), with days read from files written by
// the environment's test helpers, and the new day files that AddDay writes
// into the run folder removed afterwards.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core_file_parser.h"
#include "core_system_channelset.h"
#include "core_templates_graph.h"
#include "core_test_files.h"
#include "plugin_world_environment_editor.h"
#include "ulmex_kyr_test_environment.h"
#include "ulmex_kyr_world.h"

namespace envedit
{
// The shared run folder's day files (the levels' environments name them
// under maps\kyr\level_a\days, where AddDay writes): the folder as it was
// at construction comes back with the object, new files removed and
// overwritten ones written back, so other programs reading the sample days
// find them unchanged.
class CNewDayFiles
{
public:
    CNewDayFiles()
    {
        for (const std::wstring& k : List())
            kKept.push_back({k, ReadAll(k)});
    }
    ~CNewDayFiles()
    {
        for (const std::wstring& k : List())
        {
            bool bKept = false;
            for (const auto& f : kKept)
                bKept = bKept || _wcsicmp(f.first.c_str(), k.c_str()) == 0;
            if (!bKept)
                DeleteFileW(k.c_str());
        }
        for (const auto& f : kKept)
            if (ReadAll(f.first) != f.second)
                WriteAll(f.first, f.second);
    }
    static std::wstring Name(int a, int d)
    {
        return L"maps\\kyr\\level_a\\days\\day_" + std::to_wstring(a) + L"_" + std::to_wstring(d) + L".day";
    }

private:
    static std::vector<std::wstring> List()
    {
        std::vector<std::wstring> k;
        WIN32_FIND_DATAW f;
        HANDLE h = FindFirstFileW(L"maps\\kyr\\level_a\\days\\*", &f);
        if (h == INVALID_HANDLE_VALUE)
            return k;
        do
            if (!(f.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
                k.push_back(std::wstring(L"maps\\kyr\\level_a\\days\\") + f.cFileName);
        while (FindNextFileW(h, &f));
        FindClose(h);
        return k;
    }
    static std::vector<char> ReadAll(const std::wstring& k)
    {
        std::vector<char> b;
        HANDLE h = CreateFileW(k.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        if (h == INVALID_HANDLE_VALUE)
            return b;
        b.resize(GetFileSize(h, nullptr));
        DWORD n = 0;
        if (!b.empty())
            ReadFile(h, b.data(), static_cast<DWORD>(b.size()), &n, nullptr);
        CloseHandle(h);
        return b;
    }
    static void WriteAll(const std::wstring& k, const std::vector<char>& b)
    {
        HANDLE h = CreateFileW(k.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        if (h == INVALID_HANDLE_VALUE)
            return;
        DWORD n = 0;
        if (!b.empty())
            WriteFile(h, b.data(), static_cast<DWORD>(b.size()), &n, nullptr);
        CloseHandle(h);
    }

    std::vector<std::pair<std::wstring, std::vector<char>>> kKept;
};

struct SModel
{
    explicit SModel(int w = 3, int h = 2) : lpWorld(new CKyr_World)
    {
        envtest::MakeSectors(*lpWorld->GetWorldInitData(), w, h);
        lpWorld->GetPlayerData()->Create(lpWorld->GetWorldInitData());
        Env().Create(lpWorld->GetWorldInitData(), nullptr, nullptr);
        kEditor.SetWorldInitData(lpWorld->GetWorldInitData());
        kEditor.SetEnvironment(&Env());
    }
    CKyr_Environment& Env() { return *lpWorld->GetEnvironment(); }
    CKyr_Environment::CAmbient* Ambient(unsigned long a)
    {
        while (Env().GetNumAmbients() <= a)
            Env().AddAmbient();
        return Env().GetAmbient(a);
    }
    // A day of the standard table with these values appended to ambient a.
    CKyr_Environment::CDay* AddDay(unsigned long a, const envtest::SDayValues& v,
                                   std::vector<envtest::SGroup> kExtra = {})
    {
        std::vector<envtest::SGroup> g = envtest::StandardDay(v);
        g.insert(g.end(), kExtra.begin(), kExtra.end());
        return envtest::AddDayFromFile(*Ambient(a), envtest::WriteDay(kFiles, g));
    }
    CNewDayFiles kNewFiles;
    CTestFiles kFiles;
    std::unique_ptr<CKyr_World> lpWorld;
    CKyr_EnvironmentEditor kEditor;
};
} // namespace envedit

namespace envedit
{
// A .day file's channel-set data ("addsetdata:" and its block), as the
// sequencer reads it.
class CDayData : public CFile_IOObject
{
public:
    explicit CDayData(CSys_ChannelSetData& kData) : kData(kData) {}
    Result Load(CFile_Parser* lpParser, CFile_IOCallback* lpCallback) override
    {
        wchar_t sz[Parser_LineSize];
        while (lpParser && lpParser->GetBlockLine(sz) == Res_Ok)
            if (RecognizeWord(L"addsetdata:", sz))
                kData.Load(lpParser, lpCallback);
        return Res_Ok;
    }
    Result Save(CFile_Saver*) override { return Res_Error; }

private:
    CSys_ChannelSetData& kData;
};
inline Result LoadDayData(const std::wstring& kPath, CSys_ChannelSetData& kData)
{
    CDayData kFile(kData);
    return kFile.LoadFromFile(kPath.c_str(), nullptr);
}
} // namespace envedit
