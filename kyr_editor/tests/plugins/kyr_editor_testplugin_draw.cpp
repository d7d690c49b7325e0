// A plug-in that clears its 3D page to one colour every frame and writes a
// warning for every key that reaches the main window. At Initialize it
// loads a font and a texture through the host's managers, as the real
// plug-ins do: the managers' entries for them are made by this library's
// code, so the host must keep the library loaded until its graphics system
// is gone.
#include <windows.h>

#include "kyr_editor_plugin_library.h"

#include "core_graphics_system.h"
#include "core_gui_window.h"
#include "core_system_log.h"

namespace
{
const unsigned long DrawColor = 0xFF2080C0;

class CPluginSystem : public CPluginSystemInterface
{
public:
    Result Initialize() override
    {
        if (!lpGS)
            return Res_Ok;
        if (lpGS->GetFontManager())
            lpGS->GetFontManager()->CreateResource(OverlayFont, L">fonts\\verdana_7.txt", 0, 3);
        if (lpGS->GetTextureManager())
            lpGS->GetTextureManager()->CreateResource(OverdrawTexture, L">textures\\editor\\pattern_grip.tga", 0, 3);
        return Res_Ok;
    }
    Result InitializeWindows() override { return Res_Ok; }
    Result MoveTime() override { return Res_Ok; }
    Result Render() override
    {
        if (!lpGS || !lpMainWindow)
            return Res_Ok;
        if (lpGS->Clear(DrawColor) == Res_Ok && lpGS->BeginScene() == Res_Ok)
            lpGS->EndScene();
        lpGS->Present(static_cast<UINT>(lpMainWindow->GetWidth()), static_cast<UINT>(lpMainWindow->GetHeight()),
                      lpMainWindow->GetHwnd());
        return Res_Ok;
    }
    Result Invalidate() override { return Res_Ok; }
    Result Restore() override { return Res_Ok; }
    Result Activate() override { return Res_Ok; }
    Result Deactivate() override { return Res_Ok; }
    Result ReceiveMessage(void*, unsigned long) override { return Res_Ok; }
};

typedef TPluginLibrary<CPluginSystem> CLibrary;
} // namespace

extern "C" __declspec(dllexport) unsigned long PluginGetVersion() { return 1; }
extern "C" __declspec(dllexport) Result PluginGetType(wchar_t* lpBuffer) { return PluginWriteText(lpBuffer, L"resources"); }
extern "C" __declspec(dllexport) Result PluginGetName(wchar_t* lpBuffer) { return PluginWriteText(lpBuffer, L"Drawing Plugin"); }
extern "C" __declspec(dllexport) Result PluginGetDescription(wchar_t* lpBuffer)
{
    return PluginWriteText(lpBuffer, L"Fills the 3D view with one colour");
}
extern "C" __declspec(dllexport) Result PluginProcess(unsigned long dwOperation, unsigned long, void* lpSlot, void*)
{
    return CLibrary::Process(dwOperation, lpSlot);
}
extern "C" __declspec(dllexport) Result PluginProcessWinMsg(HWND, unsigned long dwMessage, uintptr_t wParam, intptr_t,
                                                            int dSkip)
{
    if (dSkip == 0 && CLibrary::Get() && dwMessage == WM_KEYDOWN && Log)
        Log->Write(Log_Warning, L"Drawing Plugin: key %u", static_cast<unsigned>(wParam));
    return Res_Ok;
}
