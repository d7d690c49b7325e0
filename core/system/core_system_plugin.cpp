/*
 * Loads a plug-in library, finds its entry points by name and forwards calls to them; it also
 * holds the name and the initialized flag of the resource base. Open drops whatever was loaded
 * before, and undoes itself when an entry point is missing, so forwarding reaches a library only
 * between a successful Open and the next Close.
 */
#include "core_system_plugin.h"

#include <windows.h>

#include <cwchar>

namespace
{
// Full path of a library beside the running program, for a bare file name.
// Gives 0 when the name has a folder part or the result would not fit.
int BesideProgram(const wchar_t* lpName, wchar_t* lpOut, unsigned long dwSize)
{
    if (wcschr(lpName, L'\\') || wcschr(lpName, L'/') || wcschr(lpName, L':'))
        return 0;
    // A null module means the running program. A length equal to dwSize means the path was cut, so
    // it is refused.
    DWORD dwLength = GetModuleFileNameW(nullptr, lpOut, dwSize);
    if (dwLength == 0 || dwLength >= dwSize)
        return 0;
    wchar_t* lpSlash = wcsrchr(lpOut, L'\\');
    if (!lpSlash)
        return 0;
    // The count includes the backslash. For "C:\App\run.exe" it is 7, so "a.dll" needs 7 + 5 + 1 =
    // 13 characters with the closing zero.
    size_t dwFolder = static_cast<size_t>(lpSlash - lpOut) + 1;
    if (dwFolder + wcslen(lpName) + 1 > dwSize)
        return 0;
    wcscpy(lpOut + dwFolder, lpName);
    // When nothing exists at that path, the 0 sends Open back to the bare name and the system's
    // search.
    return GetFileAttributesW(lpOut) != INVALID_FILE_ATTRIBUTES;
}

// Gives null for a missing export, which Open tests for. The signature F is not checked, so it
// must match what the library exports.
template <class F> F Bind(HMODULE hModule, const char* lpName)
{
    return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(hModule, lpName)));
}
} // namespace

CSys_Plugin::CSys_Plugin()
    : hModule(nullptr), lpGetVersion(nullptr), lpGetType(nullptr), lpGetName(nullptr), lpGetDescription(nullptr),
      lpProcess(nullptr), lpProcessWinMsg(nullptr)
{
}

CSys_Plugin::~CSys_Plugin() { Close(); }

Result CSys_Plugin::Open(const wchar_t* lpPath)
{
    Close();
    if (!lpPath || !*lpPath)
        return Res_Error;

    // A bare name is taken from the programs' folder when it is there, so a
    // same-named library elsewhere on the search path cannot stand in for it.
    wchar_t szFull[MAX_PATH * 4];
    HMODULE hLib = LoadLibraryW(BesideProgram(lpPath, szFull, MAX_PATH * 4) ? szFull : lpPath);
    if (!hLib)
        return Res_Error;
    // Stored before the binding so that Close can free the library when an entry point is missing.
    hModule = hLib;

    lpGetVersion = Bind<PluginGetVersionFunc>(hLib, "PluginGetVersion");
    lpGetType = Bind<PluginGetTextFunc>(hLib, "PluginGetType");
    lpGetName = Bind<PluginGetTextFunc>(hLib, "PluginGetName");
    lpGetDescription = Bind<PluginGetTextFunc>(hLib, "PluginGetDescription");
    lpProcess = Bind<PluginProcessFunc>(hLib, "PluginProcess");
    lpProcessWinMsg = Bind<PluginProcessWinMsgFunc>(hLib, "PluginProcessWinMsg");
    if (!lpGetVersion || !lpGetType || !lpGetName || !lpGetDescription || !lpProcess || !lpProcessWinMsg)
    {
        Close();
        return Res_Error;
    }
    return Res_Ok;
}

// May be called repeatedly. The pointers lead into the library's code, so they are cleared along
// with it and later calls take their fallback.
Result CSys_Plugin::Close()
{
    if (hModule)
        FreeLibrary(hModule);
    hModule = nullptr;
    lpGetVersion = nullptr;
    lpGetType = lpGetName = lpGetDescription = nullptr;
    lpProcess = nullptr;
    lpProcessWinMsg = nullptr;
    return Res_Ok;
}

unsigned long CSys_Plugin::GetVersion() { return lpGetVersion ? lpGetVersion() : 0; }
// On a closed plug-in the three text calls give Res_Ok and leave the buffer untouched, so the
// result alone does not show that text was written.
Result CSys_Plugin::GetType(wchar_t* lpBuffer) { return lpGetType ? lpGetType(lpBuffer) : Res_Ok; }
Result CSys_Plugin::GetName(wchar_t* lpBuffer) { return lpGetName ? lpGetName(lpBuffer) : Res_Ok; }
Result CSys_Plugin::GetDescription(wchar_t* lpBuffer) { return lpGetDescription ? lpGetDescription(lpBuffer) : Res_Ok; }

Result CSys_Plugin::Process(unsigned long dwOperation, unsigned long dwParameter, void* lpData, void* lpData2)
{
    return lpProcess ? lpProcess(dwOperation, dwParameter, lpData, lpData2) : Res_Error;
}

Result CSys_Plugin::ProcessWinMsg(HWND__* hWnd, unsigned long dwMessage, uintptr_t wParam, intptr_t lParam)
{
    return lpProcessWinMsg ? lpProcessWinMsg(hWnd, dwMessage, wParam, lParam, 0) : Res_Error;
}

CSys_Resource::CSys_Resource() : bInitialized(0) { szName[0] = 0; }
CSys_Resource::~CSys_Resource() {}

// A null name is stored as an empty one. The loop stops at index 279 at the latest, which leaves
// room for the closing zero.
Result CSys_Resource::SetName(const wchar_t* lpName)
{
    if (!lpName)
        lpName = L"";
    size_t i = 0;
    for (; i < MaxNameLength - 1 && lpName[i]; ++i)
        szName[i] = lpName[i];
    szName[i] = 0;
    return Res_Ok;
}

Result CSys_Resource::SetInitialized(int bValue)
{
    bInitialized = bValue;
    return Res_Ok;
}
