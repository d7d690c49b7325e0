// The library exports of plugin_world.dll (the plug-in contract of the editor).
#include <windows.h>

#include "kyr_editor_plugin_library.h"
#include "plugin_world.h"

KYR_EDITOR_PLUGIN_EXPORTS(CPluginSystem, L"resources", L"World Editor PlugIn",
                          L"World editor plugin used to create/edit world data: levels.")

// The game libraries stay loaded until the process ends, as they do in the
// game: parser resources they load are kept by the core's resource manager
// (its tree keys carry these libraries' code), which the editor tears down
// only after it has let the plug-in go.
BOOL WINAPI DllMain(HINSTANCE, DWORD dwReason, LPVOID)
{
    if (dwReason == DLL_PROCESS_ATTACH)
        for (const wchar_t* lpName : {L"ulmex_kyr.dll", L"ulmex_kyr_scripting.dll"})
        {
            HMODULE hModule = nullptr;
            GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_PIN, lpName, &hModule);
        }
    return TRUE;
}
