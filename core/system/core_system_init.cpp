#include "core_system_init.h"

#include <objbase.h>
#include <commctrl.h>

#include <cwchar>

#include "core_file_parser.h"
#include "core_file_saver.h"
// Up to the toolkit: start-up creates the process-wide Gui object and its window classes.
#include "core_gui.h"
#include "core_gui_internal.h"
#include "core_math_tables.h"
#include "core_system_log.h"
#include "core_system_memory.h"
#include "core_system_packagemanager.h"
#include "core_system_text.h"
#include "core_system_thread.h"
#include "core_templates_resourcekinds.h"

extern "C"
{
int gbEditor = 0;
int gbUseHeavyStreaming = 1;
int gbUseMaterialTextures = 1;
}

TFileResourceManager<CFile_Parser>* FileManager = nullptr;

namespace
{
unsigned long gdwStartCount = 0;
bool gbComStarted = false;
HMODULE ghRichTextLibrary = nullptr;

// Editor mode: the rich-text control's library, taken only from the
// program's own folder (a library of that name elsewhere on the search path
// is never loaded).
void LoadRichTextLibrary()
{
    wchar_t szPath[MAX_PATH * 4];
    DWORD dwLength = GetModuleFileNameW(nullptr, szPath, MAX_PATH * 4);
    wchar_t* lpSlash = dwLength && dwLength < MAX_PATH * 4 ? wcsrchr(szPath, L'\\') : nullptr;
    const wchar_t* lpName = L"SciLexer.dll";
    if (lpSlash && static_cast<size_t>(lpSlash - szPath) + 1 + wcslen(lpName) < MAX_PATH * 4)
    {
        wcscpy(lpSlash + 1, lpName);
        ghRichTextLibrary = LoadLibraryW(szPath);
    }
    if (!ghRichTextLibrary)
        MessageBoxW(nullptr, L"The Scintilla DLL could not be loaded.", L"Error loading Scintilla", MB_OK | MB_ICONERROR);
}

// The working folder becomes the parent of the program's own folder, so
// that relative data paths work whatever folder the program was started in.
void MoveToDataFolder()
{
    wchar_t szModule[2048];
    DWORD dwLength = GetModuleFileNameW(nullptr, szModule, 2048);
    wchar_t szFolder[2048];
    if (dwLength > 0 && dwLength < 2048 && GetParentOfModuleFolder(szModule, szFolder, 2048) == Res_Ok)
        SetCurrentDirectoryW(szFolder);
    else
        SetCurrentDirectoryW(L"..\\");
    wchar_t szRoot[2048];
    DWORD dwRootLength = GetCurrentDirectoryW(2048, szRoot);
    if (dwRootLength == 0 || dwRootLength >= 2048)
        szRoot[0] = 0;
    SetRootPath(szRoot);
}

void StartCom()
{
    HRESULT hr = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    gbComStarted = SUCCEEDED(hr);
    if (!IsComInitialized(hr))
        MessageBoxW(nullptr, L"CoInitializeEx() failed", L"Error", MB_OK | MB_ICONERROR);
}

void InitializeCommonControls()
{
    INITCOMMONCONTROLSEX kControls{};
    kControls.dwSize = sizeof(kControls);
    kControls.dwICC = ICC_WIN95_CLASSES | ICC_DATE_CLASSES | ICC_USEREX_CLASSES | ICC_COOL_CLASSES |
                      ICC_INTERNET_CLASSES | ICC_PAGESCROLLER_CLASS | ICC_NATIVEFNTCTL_CLASS | ICC_STANDARD_CLASSES |
                      ICC_LINK_CLASS;
    InitCommonControlsEx(&kControls);
}

void BuildDefaultTheme()
{
    CGui_Theme* lpTheme = Gui->AddTheme();
    if (lpTheme)
        FillStandardTheme(lpTheme, gbEditor, L"textures\\icons.tga");
}
} // namespace

Result GetParentOfModuleFolder(const wchar_t* lpModulePath, wchar_t* lpBuffer, unsigned long dwSize)
{
    if (!lpModulePath || !lpBuffer || dwSize == 0)
        return Res_Error;
    size_t n = wcslen(lpModulePath);
    // Drop the file name, then the program's folder.
    for (int iCut = 0; iCut < 2; ++iCut)
    {
        while (n > 0 && lpModulePath[n - 1] != L'\\' && lpModulePath[n - 1] != L'/')
            --n;
        if (n == 0)
            return Res_Error;
        while (n > 0 && (lpModulePath[n - 1] == L'\\' || lpModulePath[n - 1] == L'/'))
            --n;
    }
    if (n == 0)
        return Res_Error;
    // A drive root keeps its backslash.
    bool bDrive = n == 2 && lpModulePath[1] == L':';
    size_t dwNeeded = n + (bDrive ? 1 : 0);
    if (dwNeeded + 1 > dwSize)
        return Res_Error;
    wmemcpy(lpBuffer, lpModulePath, n);
    if (bDrive)
        lpBuffer[n] = L'\\';
    lpBuffer[dwNeeded] = 0;
    return Res_Ok;
}

int IsComInitialized(long hResult) { return hResult == S_OK || hResult == S_FALSE ? 1 : 0; }

Result InitializeCore(HINSTANCE hInstance)
{
    if (gdwStartCount++ >= 1)
        return Res_Ok;

    MoveToDataFolder();
    StartCom();

    // Process-wide objects, each only when still missing.
    if (!lpParserSynchronizer)
        lpParserSynchronizer = new (std::nothrow) CSys_Synchronizer;
    if (!Log)
        Log = new (std::nothrow) CFile_Saver;
    if (!PackageManager)
        PackageManager = new (std::nothrow) CSys_PackageManager;
    if (!FileManager)
        FileManager = new (std::nothrow) TFileResourceManager<CFile_Parser>;

    Math_InitLookupTables();

    // A program whose data folder has no logs folder yet still gets its log.
    if (GetFileAttributesW(L"logs") == INVALID_FILE_ATTRIBUTES)
        CreateDirectoryW(L"logs", nullptr);
    if (Log)
        OpenLogFile(Log, nullptr);

    InitializeCommonControls();
    if (gbEditor == 1)
        LoadRichTextLibrary();
    RegisterGuiWindowClasses(hInstance);
    if (!Gui)
        Gui = new (std::nothrow) CGui_System;
    if (Gui)
        BuildDefaultTheme();

    if (Log)
    {
        wchar_t szRoot[2048];
        EscapeHtml(GetRootPath(), szRoot, 2048);
        WriteLogStartEntries(Log, szRoot);
    }
    return Res_Ok;
}

Result DeInitializeCore(HINSTANCE)
{
    if (FileManager)
    {
        // Deleting the manager deletes its tree of files and its lock.
        delete FileManager;
        FileManager = nullptr;
    }
    if (PackageManager)
    {
        PackageManager->Destroy();
        delete PackageManager;
        PackageManager = nullptr;
    }
    if (Gui)
    {
        Gui->Destroy();
        delete Gui;
        Gui = nullptr;
    }
    if (ghRichTextLibrary)
    {
        FreeLibrary(ghRichTextLibrary);
        ghRichTextLibrary = nullptr;
    }
    if (MM)
    {
        MM->TraceAllocations();
        delete MM;
        MM = nullptr;
    }
    if (Log)
    {
        CloseLogFile(Log);
        delete Log;
        Log = nullptr;
    }
    if (lpParserSynchronizer)
    {
        delete lpParserSynchronizer;
        lpParserSynchronizer = nullptr;
    }
    if (gbComStarted)
        CoUninitialize();
    gbComStarted = false;
    return Res_Ok;
}

// The library's entry point does nothing for any reason it is called.
BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) { return TRUE; }
