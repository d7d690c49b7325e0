// The library exports of plugin_effect.dll (the plug-in contract of the editor).
#include <windows.h>

#include "kyr_editor_plugin_library.h"
#include "plugin_effect.h"

namespace
{
typedef TPluginLibrary<CPluginSystem> CLibrary;
}

extern "C" __declspec(dllexport) unsigned long PluginGetVersion() { return 1; }
extern "C" __declspec(dllexport) Result PluginGetType(wchar_t* lpBuffer)
{
    return PluginWriteText(lpBuffer, L"resources");
}
extern "C" __declspec(dllexport) Result PluginGetName(wchar_t* lpBuffer)
{
    return PluginWriteText(lpBuffer, L"Effects PlugIn");
}
extern "C" __declspec(dllexport) Result PluginGetDescription(wchar_t* lpBuffer)
{
    return PluginWriteText(lpBuffer, L"Effects plugin used to edit particle systems, effects, beams and flares.");
}
extern "C" __declspec(dllexport) Result PluginProcess(unsigned long dwOperation, unsigned long, void* lpSlot, void*)
{
    return CLibrary::Process(dwOperation, lpSlot);
}
extern "C" __declspec(dllexport) Result
    PluginProcessWinMsg(HWND hWnd, unsigned long dwMessage, uintptr_t wParam, intptr_t lParam, int dSkip)
{
    CPluginSystem* lpSystem = CLibrary::Get();
    if (dSkip != 0 || !lpSystem)
        return Res_Ok;
    lpSystem->MessageLoop_Plugin(hWnd, dwMessage, wParam, lParam);
    return Res_Ok;
}

