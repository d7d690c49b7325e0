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
// The day file names AddDay and AddAmbient make for ambients below 8 and
// days below 8 that did not exist before; removed with the object.
class CNewDayFiles
{
public:
    CNewDayFiles()
    {
        for (int a = 0; a < 8; ++a)
            for (int d = 0; d < 8; ++d)
            {
                const std::wstring k = Name(a, d);
                if (GetFileAttributesW(k.c_str()) == INVALID_FILE_ATTRIBUTES)
                    kNew.push_back(k);
            }
    }
    ~CNewDayFiles()
    {
        for (const std::wstring& k : kNew)
            DeleteFileW(k.c_str());
    }
    static std::wstring Name(int a, int d)
    {
        return L"maps\\kyr\\level_a\\days\\day_" + std::to_wstring(a) + L"_" + std::to_wstring(d) + L".day";
    }

private:
    std::vector<std::wstring> kNew;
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
