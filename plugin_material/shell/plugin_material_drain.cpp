// The main thread's side of the folder watcher: the names the watcher
// queued are taken out in MoveTime and turned into texture reloads and
// image conversions. The image library and the device are used here only.
#include "plugin_material.h"

#include <cwchar>

#include "devil_images.h"

#include "core_file_system.h"
#include "core_graphics_system.h"
#include "core_system_log.h"

namespace
{
const unsigned long ReloadFlag = 0x100;
const unsigned long ReloadPriority = 3;
// The conversion writes here first; the extension ".TGA" is one the drain
// ignores (the test is case-sensitive), so its own file queues no reload.
const wchar_t* const ConvertSuffix = L".converting~.TGA";

bool BeginsWith(const wchar_t* lpText, const wchar_t* lpStart)
{
    return wcsncmp(lpText, lpStart, wcslen(lpStart)) == 0;
}
} // namespace

Result CPluginSystem::DrainNotifyQueue()
{
    SString kName;
    while (NotifyQueue.Pop(kName) == Res_Ok)
        HandleChangedFile(kName.szText);
    return Res_Ok;
}

void CPluginSystem::HandleChangedFile(const wchar_t* lpName)
{
    wchar_t szExtension[CFile_System::BufferSize];
    if (CFile_System::PathFromString(CFile_System::Path_Extension, lpName, szExtension) != Res_Ok)
        return;
    if (BeginsWith(szExtension, L".tga"))
    {
        wchar_t szPath[NotifyNameSize + 16];
        _snwprintf(szPath, NotifyNameSize + 16, L">materials\\%s", lpName);
        szPath[NotifyNameSize + 15] = 0;
        ReloadTexture(szPath, 0);
    }
    else if (BeginsWith(szExtension, L".psd") && DialogMaterialTree.IsAutoConverting())
        ConvertImage(lpName);
}

// The texture of lpPath (a resource name) made to load itself again from its
// file; nothing without a device.
void CPluginSystem::ReloadTexture(const wchar_t* lpPath, unsigned long dwFlags)
{
    TGraphicsResourceManager<CGraphics_Texture>* lpTextures = lpGS ? lpGS->GetTextureManager() : nullptr;
    if (!lpTextures || !lpGS->GetDevice())
        return;
    TResourceManager<CGraphics_Texture>::THandleR kTexture;
    lpTextures->CreateResource(kTexture, lpPath, dwFlags, ReloadPriority);
    if (kTexture.IsValid())
        static_cast<CGraphics_Texture*>(kTexture)->Create(ReloadFlag);
    kTexture.Destroy();
}

// "name.psd" into "name.tga" beside it. The image is saved into a temporary
// file, which replaces the old texture only once it is complete, so a
// failed save keeps the old one.
void CPluginSystem::ConvertImage(const wchar_t* lpName)
{
    wchar_t szSource[NotifyNameSize + 16];
    _snwprintf(szSource, NotifyNameSize + 16, L"materials\\%s", lpName);
    szSource[NotifyNameSize + 15] = 0;
    const size_t dwLength = wcslen(szSource);
    if (dwLength <= 3 || wcschr(szSource, L'~'))
        return;
    ilBindImage(dwImage); // the library's binding is process-wide
    if (!ilLoadImage(szSource))
        return;
    wchar_t szTarget[NotifyNameSize + 16];
    wcscpy(szTarget, szSource);
    wcscpy(szTarget + dwLength - 3, L"tga");
    wchar_t szTemporary[NotifyNameSize + 32];
    _snwprintf(szTemporary, NotifyNameSize + 32, L"%.*s%s", static_cast<int>(dwLength - 4), szSource, ConvertSuffix);
    szTemporary[NotifyNameSize + 31] = 0;
    DeleteFileW(szTemporary); // a leftover of an earlier failure
    const bool bSaved = ilSaveImage(szTemporary);
    if (!bSaved || !MoveFileExW(szTemporary, szTarget, MOVEFILE_REPLACE_EXISTING))
    {
        DeleteFileW(szTemporary);
        if (Log)
            Log->Write(Log_Error, L"Material Editor: failed to convert '%s' into '%s'", szSource, szTarget);
        return;
    }
    wchar_t szResource[NotifyNameSize + 16];
    _snwprintf(szResource, NotifyNameSize + 16, L">%s", szTarget);
    szResource[NotifyNameSize + 15] = 0;
    ReloadTexture(szResource, ReloadFlag);
}
