// The sample world of the tests: maps\kyr\level_small created under the
// test host (the shared test device, an audio system on the test sound
// device, physics, a script system with the world's 15 script events
// registered, an animation system), with a recording node object as the
// world's parent. The render and overlay tests reuse it.
//
// Tests that need a changed level folder copy the sample folder into a
// scratch folder (CopySampleFolder) and create the world from there.
#pragma once

#include "ulmex_kyr_world.h"

#include "ulmex_kyr_test_world.h"

#include "core_test_graphics.h"
#include "core_test_sounddevice.h"

#include "core_animation_system.h"
#include "core_scriptsystem_system.h"
#include "core_system_memory.h"
#include "ulmex_physics_system.h"

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

namespace kyrtest
{
inline const wchar_t* SampleFolder() { return L"maps\\kyr\\level_small"; }

// The files of the sample folder, in the order the world reads them.
inline const std::vector<std::wstring>& SampleFiles()
{
    static const std::vector<std::wstring> s_kFiles = {
        L"mapinfo.txt", L"environment.txt", L"level.terrain_height", L"level.terrain_data", L"level.terrain_chunks",
        L"level.ai",    L"level.rivers",    L"level.level_data",     L"level.locations"};
    return s_kFiles;
}

// A scratch copy of the sample folder (with its days folder), removed with
// the object. One file may be left out.
class CSampleFolderCopy
{
public:
    explicit CSampleFolderCopy(const std::wstring& kName, const std::wstring& kLeaveOut = L"")
    {
        kFolder = L"tests\\world_" + kName;
        CreateDirectoryW(L"tests", nullptr);
        Remove();
        CreateDirectoryW(kFolder.c_str(), nullptr);
        CopyTree(SampleFolder(), kFolder, kLeaveOut);
    }
    ~CSampleFolderCopy() { Remove(); }
    CSampleFolderCopy(const CSampleFolderCopy&) = delete;
    CSampleFolderCopy& operator=(const CSampleFolderCopy&) = delete;

    const std::wstring& Folder() const { return kFolder; }
    std::wstring Path(const std::wstring& kFile) const { return kFolder + L"\\" + kFile; }

private:
    static void CopyTree(const std::wstring& kFrom, const std::wstring& kTo, const std::wstring& kLeaveOut)
    {
        WIN32_FIND_DATAW kFind;
        HANDLE h = FindFirstFileW((kFrom + L"\\*").c_str(), &kFind);
        if (h == INVALID_HANDLE_VALUE)
            return;
        do
        {
            const std::wstring kName = kFind.cFileName;
            if (kName == L"." || kName == L".." || kName == kLeaveOut)
                continue;
            if (kFind.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            {
                CreateDirectoryW((kTo + L"\\" + kName).c_str(), nullptr);
                CopyTree(kFrom + L"\\" + kName, kTo + L"\\" + kName, L"");
            }
            else
                CopyFileW((kFrom + L"\\" + kName).c_str(), (kTo + L"\\" + kName).c_str(), FALSE);
        } while (FindNextFileW(h, &kFind));
        FindClose(h);
    }
    static void RemoveTree(const std::wstring& kPath)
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
    void Remove() { RemoveTree(kFolder); }

    std::wstring kFolder;
};

// The systems a world is created with. The audio system opens the test
// sound device when it can (GetAudio() null otherwise).
class CSampleWorldHost
{
public:
    CSampleWorldHost()
    {
        hAudioWindow = CreateAudioTestWindow(L"KyrSampleWorldAudio");
        lpAudio.reset(new CTestAudioSystem);
        if (lpAudio->Create(hAudioWindow) != Res_Ok)
            lpAudio.reset();
        Physics_SetApplicationId("");
        bPhysics = kPhysics.Create(CMath_Vector3(0.0f, -9.81f, 0.0f)) == Res_Ok;
        for (unsigned long i = 1; i < CKyr_World::NumScriptEvents; ++i)
            kScripts.RegisterEvent(CKyr_World::GetScriptEventName(i));
    }
    ~CSampleWorldHost()
    {
        if (bPhysics)
            kPhysics.Destroy();
        Physics_SetApplicationId(nullptr);
        lpAudio.reset();
        if (hAudioWindow)
            DestroyWindow(hAudioWindow);
    }
    CSampleWorldHost(const CSampleWorldHost&) = delete;
    CSampleWorldHost& operator=(const CSampleWorldHost&) = delete;

    CAudio_System* GetAudio() { return lpAudio.get(); }
    CPhysics_System* GetPhysics() { return bPhysics ? &kPhysics : nullptr; }

    HWND hAudioWindow = nullptr;
    std::unique_ptr<CTestAudioSystem> lpAudio;
    CPhysics_System kPhysics;
    bool bPhysics = false;
    CEngine_ScriptSystem kScripts;
    CEngine_Animation_System kAnimations;
};

// The sample world's host that a test program's suites share: one audio
// window, physics and script system for all of them.
inline CSampleWorldHost& SharedSampleWorldHost()
{
    static CSampleWorldHost s_kHost;
    return s_kHost;
}

// A world on the host (heap: the record is large), its parent recording.
class CSampleWorld
{
public:
    explicit CSampleWorld(CSampleWorldHost& kSystems) : kHost(kSystems), lpWorld(new CKyr_World)
    {
        lpWorld->SetParent(&kParent);
        lpWorld->SetPhysicsSystem(kHost.GetPhysics());
    }
    ~CSampleWorld() { lpWorld.reset(); }
    CSampleWorld(const CSampleWorld&) = delete;
    CSampleWorld& operator=(const CSampleWorld&) = delete;

    // Create from the folder with the host's systems and the graphics
    // system (null for none); the script events looked up afterwards.
    Result Create(CGraphics_System* lpGraphics, const std::wstring& kFolder = SampleFolder(),
                  CFile_IOCallback* lpCallback = nullptr)
    {
        Result r = lpWorld->Create(lpGraphics, kHost.GetAudio(), &kHost.kScripts, &kHost.kAnimations, nullptr,
                                   kFolder.c_str(), lpCallback);
        lpWorld->InitializeScriptEvents();
        return r;
    }
    CKyr_World* operator->() { return lpWorld.get(); }
    CKyr_World& World() { return *lpWorld; }

    CSampleWorldHost& kHost;
    CRecordingParent kParent;
    std::unique_ptr<CKyr_World> lpWorld;
};
} // namespace kyrtest
