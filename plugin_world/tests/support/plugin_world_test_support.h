// Support of the world plug-in's tests: the one editor stand-in of the
// program, the run folder's two config files kept as they were, scratch
// copies of the small sample level (maps\kyr\level_small) with a file left
// out or cut, and a plug-in object booted on a level folder, with the host
// (Initialize, InitializeWindows, Activate) or without one (Initialize only:
// no graphics, so the level does not load; quick, for the key table, the
// tick and the boxes).
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cmath>
#include <string>
#include <vector>

#include "kyr_test_pluginfiles.h"
#include "kyr_test_pluginhost.h"
#include "plugin_world.h"

namespace worldtest
{
using plugintest::FileExists;
using plugintest::ReadBytes;
using plugintest::WriteBytes;
using plugintest::WriteWideFile;

inline const wchar_t* SettingsFile() { return L"config\\plugin_world.txt"; }
inline const wchar_t* KeyTableFile() { return L"config\\plugin_world_keytable.txt"; }
inline const wchar_t* SampleFolder() { return L"maps\\kyr\\level_small"; }

// The eight files SaveToFolder writes, in its order.
inline const std::vector<std::wstring>& LevelFiles()
{
    static const std::vector<std::wstring> s_kFiles = {
        L"mapinfo.txt", L"environment.txt", L"level.terrain_height", L"level.terrain_data",
        L"level.terrain_chunks", L"level.ai", L"level.rivers", L"level.level_data"};
    return s_kFiles;
}

inline CTestPluginHost* Host() { return plugintest::SharedHost(); }

// The editor removes its 3D pages before it deinitializes a plug-in; the
// shared host keeps its page, so the page's message function is taken back
// here once the plug-in has gone.
inline void ReleasePage()
{
    if (Host()->lp3DPage)
        Host()->lp3DPage->SetMessageFunction(nullptr, nullptr);
}

// A file as it was when the object was made; put back when it goes.
class CKeptFile
{
public:
    explicit CKeptFile(const wchar_t* lpPath) : kPath(lpPath), kBytes(ReadBytes(lpPath)) {}
    ~CKeptFile() { WriteBytes(kPath, kBytes); }
    CKeptFile(const CKeptFile&) = delete;
    CKeptFile& operator=(const CKeptFile&) = delete;

private:
    std::wstring kPath;
    std::vector<unsigned char> kBytes;
};

// Both config files as they were before the case; put back afterwards.
class CConfigFiles
{
public:
    CConfigFiles() : kSettings(SettingsFile()), kKeys(KeyTableFile()) {}

private:
    CKeptFile kSettings, kKeys;
};

using plugintest::RemoveTree;
void CopyTree(const std::wstring& kFrom, const std::wstring& kTo);

// A scratch copy of the sample level below tests\, removed with the object;
// one file may be left out or cut to its first bytes.
class CLevelCopy
{
public:
    explicit CLevelCopy(const std::wstring& kName, const std::wstring& kFile = L"", long iKeepBytes = -1);
    ~CLevelCopy() { RemoveTree(kFolder); }
    CLevelCopy(const CLevelCopy&) = delete;
    CLevelCopy& operator=(const CLevelCopy&) = delete;
    const std::wstring& Folder() const { return kFolder; }
    std::wstring Path(const std::wstring& kFile) const { return kFolder + L"\\" + kFile; }

private:
    std::wstring kFolder;
};

// A plug-in object on a level folder, as the editor boots it (bHost) or
// with Initialize alone; shut down and deleted with the object.
class CWorldPlugin
{
public:
    explicit CWorldPlugin(const std::wstring& kFolder, bool bHost = true);
    ~CWorldPlugin();
    CWorldPlugin(const CWorldPlugin&) = delete;
    CWorldPlugin& operator=(const CWorldPlugin&) = delete;
    CPluginSystem* operator->() const { return lpSystem; }
    CPluginSystem* Get() const { return lpSystem; }
    CGraphics_Camera* Camera() const { return lpSystem->GetWorld().GetCamera(); }
    // One editor frame (MoveTime when a tick is due, then Render).
    void Frame() { Host()->Frame(lpSystem); }
    HWND View() const { return Host()->lp3DPage ? Host()->lp3DPage->GetHwnd() : nullptr; }
    Result Send(unsigned int uMessage, unsigned long long wParam = 0, long long lParam = 0)
    {
        return lpSystem->MessageLoop_Plugin(View(), uMessage, wParam, lParam);
    }

private:
    CPluginSystem* lpSystem;
    bool bBooted;
};

// Near within the slack, per component.
inline bool Near(const CMath_Vector3& a, const CMath_Vector3& b, float fSlack = 1e-4f)
{
    return std::fabs(a.x - b.x) <= fSlack && std::fabs(a.y - b.y) <= fSlack && std::fabs(a.z - b.z) <= fSlack;
}
// A suite whose cases share one booted plug-in. Each case starts as a boot
// leaves it: Suite::PutBack(world) sets back what a case may change and says
// whether the state the suite compares then equals the boot's; a case that
// finds it different gets a boot of its own, as does the case after one that
// stopped half-way. Suite gives Name(), Boot() (a new world) and Booted(world)
// (what PutBack sets back to, read from a fresh boot). A case that needs a
// plug-in of its own calls OwnBoot() first.
template <class Suite, class World>
class TSharedBootSuite : public ::testing::Test
{
protected:
    static void TearDownTestSuite() { OwnBoot(); }
    void TearDown() override
    {
        if (::testing::Test::HasFatalFailure())
            OwnBoot(); // a case stopped half-way: nothing is known of what it left
    }
    static void OwnBoot()
    {
        delete lpShared;
        lpShared = nullptr;
    }
    // The suite's plug-in, as a boot leaves it.
    static World& W()
    {
        if (lpShared && !Suite::PutBack(*lpShared))
        {
            std::printf("%s: what the last case left, put back, differs from a boot's; this case boots anew\n",
                        Suite::Name());
            OwnBoot();
        }
        if (!lpShared)
        {
            lpShared = Suite::Boot();
            Suite::Booted(*lpShared);
        }
        return *lpShared;
    }

private:
    static inline World* lpShared = nullptr;
};
} // namespace worldtest
