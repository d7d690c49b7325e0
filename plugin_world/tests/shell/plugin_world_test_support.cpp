// The shared parts of the world plug-in's test program: the host's
// environment and the level copies.
#include "plugin_world_test_support.h"

// Initialized before main runs, so the environment is registered in time for RUN_ALL_TESTS.
// GoogleTest owns the object; it must not be deleted here.
const ::testing::Environment* const gpEnvironment =
    ::testing::AddGlobalTestEnvironment(new plugintest::CHostEnvironment);

namespace worldtest
{
void CopyTree(const std::wstring& kFrom, const std::wstring& kTo)
{
    CreateDirectoryW(kTo.c_str(), nullptr);
    WIN32_FIND_DATAW kFind;
    HANDLE h = FindFirstFileW((kFrom + L"\\*").c_str(), &kFind);
    if (h == INVALID_HANDLE_VALUE)
        return;
    do
    {
        const std::wstring kName = kFind.cFileName;
        // Following these two entries would make the recursion endless.
        if (kName == L"." || kName == L"..")
            continue;
        if (kFind.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            CopyTree(kFrom + L"\\" + kName, kTo + L"\\" + kName);
        else
            CopyFileW((kFrom + L"\\" + kName).c_str(), (kTo + L"\\" + kName).c_str(), FALSE);
    } while (FindNextFileW(h, &kFind));
    FindClose(h);
}

CLevelCopy::CLevelCopy(const std::wstring& kName, const std::wstring& kFile, long iKeepBytes)
    : kFolder(L"tests\\plugin_world_" + kName)
{
    CreateDirectoryW(L"tests", nullptr);
    // CopyTree adds and overwrites but never deletes, so leftovers of an interrupted run have to
    // go first.
    RemoveTree(kFolder);
    CopyTree(SampleFolder(), kFolder);
    if (kFile.empty())
        return;
    if (iKeepBytes < 0)
        DeleteFileW(Path(kFile).c_str());
    else
    {
        std::vector<unsigned char> kBytes = ReadBytes(Path(kFile));
        // The minimum keeps resize from padding a short file with zeros: keeping 500 of 100 bytes
        // leaves 100, keeping 0 leaves an empty file.
        kBytes.resize(std::min<size_t>(kBytes.size(), static_cast<size_t>(iKeepBytes)));
        WriteBytes(Path(kFile), kBytes);
    }
}

CWorldPlugin::CWorldPlugin(const std::wstring& kFolder, bool bHost) : lpSystem(new CPluginSystem), bBooted(bHost)
{
    lpSystem->GetMapFolder() = kFolder.c_str();
    if (!bHost)
    {
        // Runs without the host, so bBooted is false and the destructor skips Deactivate and
        // ShutDown.
        lpSystem->Initialize();
        return;
    }
    Host()->Boot(lpSystem);
    Host()->Activate(lpSystem);
}

CWorldPlugin::~CWorldPlugin()
{
    if (bBooted)
    {
        lpSystem->Deactivate();
        Host()->ShutDown(lpSystem);
    }
    // The host's page outlives the plug-in, so its message function is cleared before the object
    // is deleted.
    ReleasePage();
    delete lpSystem;
}
} // namespace worldtest
