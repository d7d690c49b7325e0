// tool_modelconv: scene exports into engine models (.model).
//   tool_modelconv              every .ase and .x file under _models into the
//                               output folder (config\tool_modelconv_init.txt,
//                               "addoutputpath: <folder>", default models)
//   tool_modelconv -convert f   the one .ase file f into a .model beside it
//   tool_modelconv -i           registers the .ase file type with a convert
//                               verb (HKEY_CLASSES_ROOT)
// The working folder is the parent of the program's folder. Exit code 0 when
// every file was converted, 1 when one could not be read or written.

#include "ulmex_tools_ase.h"
#include "ulmex_tools_envelope.h"
#include "ulmex_tools_model.h"
#include "ulmex_tools_x.h"

#include "core_file_parser.h"
#include "core_file_saver.h"
#include "core_file_system.h"
#include "core_file_virtualmemory.h"
#include "core_graphics_model.h"
#include "core_system_init.h"
#include "core_system_loglevels.h"
#include "core_system_text.h"

#include <shlobj.h>
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <map>
#include <string>

namespace
{
enum
{
    PathSize = 2048,
    PauseMilliseconds = 10000,
};

const wchar_t* const kSettingsFile = L"config\\tool_modelconv_init.txt";

struct SProgram
{
    wchar_t szWorking[PathSize];
    wchar_t szOutputRoot[PathSize];
    unsigned long dwFailed = 0;
    // Output paths of this run (lower case) and the source that made each.
    std::map<std::wstring, std::wstring> kOutputs;
};

void PrintBanner()
{
    wprintf(L"================================================\n");
    wprintf(L"\n");
    wprintf(L" ase to model converter\n");
    wprintf(L"\n");
    wprintf(L"================================================\n");
}

// The last "addoutputpath:" line of the settings file names the output root.
void ReadSettings(SProgram& kProgram)
{
    CFile_Parser kParser;
    if (kParser.Load(kSettingsFile, 1) != Res_Ok)
    {
        wprintf(L"init file not found [%ls]\n", kProgram.szWorking);
        return;
    }
    wchar_t szLine[Parser_LineSize];
    while (kParser.GetLine(szLine, Parser_LineSize) == Res_Ok)
        if (RecognizeString(L"addoutputpath:", szLine) && MoveString(szLine, nullptr) == Res_Ok)
            wcscpy(kProgram.szOutputRoot, szLine);
}

// Joins the non-empty parts with "\"; false when the path would not fit.
bool JoinPath(wchar_t* lpOut, const wchar_t* a, const wchar_t* b, const wchar_t* c)
{
    std::wstring kPath;
    for (const wchar_t* lpPart : {a, b, c})
        if (lpPart && *lpPart)
            kPath += (kPath.empty() ? L"" : L"\\") + std::wstring(lpPart);
    if (kPath.size() >= PathSize)
        return false;
    wcscpy(lpOut, kPath.c_str());
    return true;
}

// The output path of a source file: its name with ".model" for its extension.
bool OutputPath(wchar_t* lpOut, const wchar_t* lpFolder, const wchar_t* lpRoot, const wchar_t* lpName)
{
    std::wstring kName = lpName;
    size_t dwDot = kName.find_last_of(L'.');
    if (dwDot != std::wstring::npos && dwDot > 0)
        kName.erase(dwDot);
    kName += L".model";
    return JoinPath(lpOut, lpFolder, lpRoot, kName.c_str());
}

// Two sources of one walk that land on the same output: the later wins, and
// the user is told.
void NoteOutput(SProgram& kProgram, const wchar_t* lpOutput, const wchar_t* lpSource)
{
    std::wstring kKey = lpOutput;
    for (wchar_t& c : kKey)
        c = towlower(c);
    auto kFound = kProgram.kOutputs.find(kKey);
    if (kFound != kProgram.kOutputs.end())
    {
        wprintf(L"warning: %ls overwrites the conversion of %ls (same output %ls)\n", lpSource, kFound->second.c_str(),
                lpOutput);
        if (Log)
            Log->Write(Log_Warning, L"tool_modelconv: %s overwrites the conversion of %s (same output %s)", lpSource,
                       kFound->second.c_str(), lpOutput);
    }
    kProgram.kOutputs[kKey] = lpSource;
}

void ReportOpenFailure(const wchar_t* lpSource)
{
    wprintf(L"failed to open file \"%ls\"\n", lpSource);
    if (Log)
        Log->Write(Log_Error, L"tool_modelconv: failed to open file \"%s\"", lpSource);
}

bool OpenOutput(CFile_Saver& kFile, const wchar_t* lpPath, bool bPathFits)
{
    if (bPathFits && kFile.Save(lpPath, 0) == Res_Ok)
        return true;
    wprintf(L"failed to save file \"%ls\"\n", lpPath);
    return false;
}

void ReportSaveFailure(const wchar_t* lpPath, const wchar_t* lpFolder, const wchar_t* lpRoot, const wchar_t* lpName)
{
    wprintf(L"...%ls\n", lpFolder);
    wprintf(L"...%ls\n", lpRoot);
    wprintf(L"...%ls\n", lpName);
    if (Log)
        Log->Write(Log_Normal, L"failed to save file \"%s\"", lpPath);
}

// A source file into its model; false when it could not be read or written.
bool ConvertAse(SProgram& kProgram, const wchar_t* lpSourceFolder, const wchar_t* lpName, const wchar_t* lpOutFolder,
                const wchar_t* lpRoot)
{
    wchar_t szSource[PathSize], szOutput[PathSize];
    CFileFormat_Ase kScene;
    if (!JoinPath(szSource, lpSourceFolder, lpName, nullptr) || kScene.LoadFromFile(szSource, nullptr) != Res_Ok)
    {
        ReportOpenFailure(szSource);
        return false;
    }
    bool bFits = OutputPath(szOutput, lpOutFolder, lpRoot, lpName);
    wprintf(L"converting ase model: %ls [", lpName);
    CFile_Saver kFile;
    if (!OpenOutput(kFile, szOutput, bFits))
    {
        ReportSaveFailure(szOutput, lpOutFolder, lpRoot, lpName);
        return false;
    }
    NoteOutput(kProgram, szOutput, szSource);
    kFile.Write(0, L"addmodel:");
    CGraphics_Model kModel;
    SAseModelOptions kOptions = {0.01f, 1, 1, lpName};
    CreateModelFromASE(kModel, kScene, kOptions);
    if (kModel.GetNumMeshes())
        kModel.Save(&kFile);
    else
    {
        // Not an error (a scene may hold only helpers), but never silent.
        wprintf(L"warning: %ls holds no geometry\n", szSource);
        if (Log)
            Log->Write(Log_Warning, L"tool_modelconv: %s holds no geometry", szSource);
    }
    if (kFile.Close() != Res_Ok)
    {
        wprintf(L"failed to save file \"%ls\"\n", szOutput);
        return false;
    }
    return true;
}

bool ConvertX(SProgram& kProgram, const wchar_t* lpSourceFolder, const wchar_t* lpName, const wchar_t* lpOutFolder,
              const wchar_t* lpRoot)
{
    wchar_t szSource[PathSize], szOutput[PathSize];
    CFileFormat_X kMeshes;
    if (!JoinPath(szSource, lpSourceFolder, lpName, nullptr) || kMeshes.LoadFromFile(szSource, nullptr) != Res_Ok)
    {
        ReportOpenFailure(szSource);
        return false;
    }
    bool bFits = OutputPath(szOutput, lpOutFolder, lpRoot, lpName);
    wprintf(L"converting x model: %ls", lpName);
    CFile_Saver kFile;
    if (!OpenOutput(kFile, szOutput, bFits))
    {
        if (Log)
            Log->Write(Log_Normal, L"failed to save file \"%s\"", szOutput);
        return false;
    }
    NoteOutput(kProgram, szOutput, szSource);
    kFile.Write(0, L"addmodel:");
    CGraphics_Model kModel;
    CreateModelFromX(kModel, kMeshes, 1);
    wprintf(L"\n");
    kModel.Save(&kFile);
    if (kFile.Close() != Res_Ok)
    {
        wprintf(L"failed to save file \"%ls\"\n", szOutput);
        return false;
    }
    return true;
}

// The envelope beside a scene: hero.ase gives hero.envASCII. Only reported.
void LoadEnvelope(const wchar_t* lpFolder, const wchar_t* lpName, const wchar_t* lpExtension)
{
    wprintf(L"folder:    %ls\n", lpFolder);
    wprintf(L"file:      %ls\n", lpName);
    wprintf(L"extension: %ls\n", lpExtension);
    size_t dwLength = wcslen(lpName);
    if (dwLength < 3)
    {
        wprintf(L"...no envelope file looked for (name too short)...\n");
        return;
    }
    std::wstring kEnvelope = std::wstring(lpName, dwLength - 3) + L"envASCII";
    wprintf(L"envelope:  %ls\n", kEnvelope.c_str());
    wchar_t szPath[PathSize];
    CFileFormat_Envelope kBones;
    if (JoinPath(szPath, lpFolder, kEnvelope.c_str(), nullptr) && kBones.LoadFromFile(szPath, nullptr) == Res_Ok)
        wprintf(L"...envelope file found and loaded...\n");
    else
        wprintf(L"...envelope file not found (%ls\\%ls)...\n", lpFolder, kEnvelope.c_str());
}

bool IsX(const wchar_t* lpExtension)
{
    return RecognizeString(lpExtension, L".x") || RecognizeString(lpExtension, L".X");
}

bool IsAse(const wchar_t* lpExtension)
{
    return RecognizeString(lpExtension, L".ase") || RecognizeString(lpExtension, L".ASE");
}

class CModelWalker : public CFile_TreeParser
{
public:
    explicit CModelWalker(SProgram& kProgram) : kProgram(kProgram) {}

    Result OnFile(const wchar_t* lpFolder, const wchar_t* lpName, const wchar_t* lpExtension, void*) override
    {
        bool bConverted = true;
        if (IsX(lpExtension))
            bConverted = ConvertX(kProgram, lpFolder, lpName, kProgram.szWorking, kProgram.szOutputRoot);
        else if (IsAse(lpExtension))
        {
            LoadEnvelope(lpFolder, lpName, lpExtension);
            bConverted = ConvertAse(kProgram, lpFolder, lpName, kProgram.szWorking, kProgram.szOutputRoot);
        }
        if (!bConverted)
            ++kProgram.dwFailed;
        return Res_Ok;
    }

private:
    SProgram& kProgram;
};

void WalkModels(SProgram& kProgram)
{
    wchar_t szRoot[PathSize], szModels[PathSize];
    if (JoinPath(szRoot, kProgram.szWorking, kProgram.szOutputRoot, nullptr) &&
        GetFileAttributesW(szRoot) == INVALID_FILE_ATTRIBUTES &&
        SHCreateDirectoryExW(nullptr, szRoot, nullptr) == ERROR_SUCCESS)
        wprintf(L"created output folder: %ls\n", szRoot);
    if (!JoinPath(szModels, kProgram.szWorking, L"_models", nullptr))
        return;
    CModelWalker kWalker(kProgram);
    unsigned long dwCount = 0;
    kWalker.StartParsing(szModels, CFile_TreeParser::Flag_Files, &dwCount, kProgram.szWorking);
}

// Started from Explorer the program has a console window of its own, which
// closes with it: the pause lets the user read it. Not with redirected output.
bool HasOwnConsole()
{
    DWORD dwProcesses[2];
    HANDLE hOut = GetStdHandle(STD_OUTPUT_HANDLE);
    return GetConsoleWindow() && GetConsoleProcessList(dwProcesses, 2) == 1 && hOut &&
           GetFileType(hOut) == FILE_TYPE_CHAR;
}

void ConvertSingleFile(SProgram& kProgram, const wchar_t* lpFile)
{
    wchar_t szFolder[CFile_System::BufferSize], szName[CFile_System::BufferSize];
    wchar_t szExtension[CFile_System::BufferSize];
    if (CFile_System::PathFromString(CFile_System::Path_DriveAndFolder, lpFile, szFolder) != Res_Ok ||
        CFile_System::PathFromString(CFile_System::Path_NameAndExtension, lpFile, szName) != Res_Ok ||
        CFile_System::PathFromString(CFile_System::Path_Extension, lpFile, szExtension) != Res_Ok)
    {
        ReportOpenFailure(lpFile);
        ++kProgram.dwFailed;
        return;
    }
    size_t n = wcslen(szFolder);
    while (n && (szFolder[n - 1] == L'\\' || szFolder[n - 1] == L'/'))
        szFolder[--n] = 0;
    // A bare file name is taken from the working folder.
    if (!n)
        wcscpy(szFolder, kProgram.szWorking);
    if (*szExtension && IsAse(szExtension) && !ConvertAse(kProgram, szFolder, szName, szFolder, L""))
        ++kProgram.dwFailed;
    if (HasOwnConsole())
        Sleep(PauseMilliseconds);
}

HKEY CreateKey(HKEY hParent, const wchar_t* lpName)
{
    HKEY hKey = nullptr;
    if (!hParent ||
        RegCreateKeyExW(hParent, lpName, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &hKey, nullptr) != ERROR_SUCCESS)
        return nullptr;
    return hKey;
}

// The default value of the key, the string with its terminating null.
LONG SetText(HKEY hKey, DWORD dwType, const wchar_t* lpText)
{
    return RegSetValueExW(hKey, nullptr, 0, dwType, reinterpret_cast<const BYTE*>(lpText),
                          static_cast<DWORD>((wcslen(lpText) + 1) * sizeof(wchar_t)));
}

void CloseKey(HKEY hKey)
{
    if (hKey)
        RegCloseKey(hKey);
}

// A key below the parent with its default value; the key stays open for its
// own sub-keys (null when it could not be created).
HKEY CreateKeyWithText(HKEY hParent, const wchar_t* lpName, const wchar_t* lpText)
{
    HKEY hKey = CreateKey(hParent, lpName);
    if (hKey)
        SetText(hKey, REG_EXPAND_SZ, lpText);
    return hKey;
}

void Register()
{
    if (HKEY hExtension = CreateKey(HKEY_CLASSES_ROOT, L".ase"))
    {
        if (SetText(hExtension, REG_SZ, L"Selvane_AseConverter") != ERROR_SUCCESS)
            wprintf(L"failed to set key\n");
        CloseKey(hExtension);
    }
    wchar_t szModule[PathSize], szCommand[2 * PathSize + 32];
    DWORD dwLength = GetModuleFileNameW(nullptr, szModule, PathSize);
    if (!dwLength || dwLength >= PathSize)
        szModule[0] = 0;
    _snwprintf(szCommand, 2 * PathSize + 32, L"\"%s\" -convert \"%%1\"", szModule);
    szCommand[2 * PathSize + 31] = 0;
    wchar_t szEditor[256];
    _snwprintf(szEditor, 256, L"\"%%ProgramFiles%%\\Windows NT\\Accessories\\WORDPAD.EXE\" \"%%1\"");
    szEditor[255] = 0;

    HKEY hClass = CreateKeyWithText(HKEY_CLASSES_ROOT, L"Selvane_AseConverter", L"ASE File");
    HKEY hShell = CreateKey(hClass, L"shell");
    if (hShell)
    {
        HKEY hOpen = CreateKey(hShell, L"open");
        CloseKey(CreateKeyWithText(hOpen, L"command", szEditor));
        CloseKey(hOpen);
        HKEY hConvert = CreateKeyWithText(hShell, L"convert", L"&Convert to .model");
        CloseKey(CreateKeyWithText(hConvert, L"command", szCommand));
        CloseKey(hConvert);
    }
    CloseKey(hShell);
    CloseKey(hClass);
}

int Run(int argc, wchar_t** argv)
{
    PrintBanner();
    bool bRegister = false, bConvert = false;
    for (int i = 0; i < argc; ++i)
    {
        bRegister = bRegister || CompareStrings(argv[i], L"-i");
        bConvert = bConvert || CompareStrings(argv[i], L"-convert");
    }
    SProgram kProgram;
    DWORD dwWorking = GetCurrentDirectoryW(PathSize, kProgram.szWorking);
    if (!dwWorking || dwWorking >= PathSize)
        kProgram.szWorking[0] = 0;
    wcscpy(kProgram.szOutputRoot, L"models");
    ReadSettings(kProgram);
    wprintf(L"output folder: %ls\n", kProgram.szOutputRoot);

    if (bRegister)
        Register();
    else if (!bConvert)
        WalkModels(kProgram);
    else if (argc >= 3)
        ConvertSingleFile(kProgram, argv[2]);
    return kProgram.dwFailed ? 1 : 0;
}
} // namespace

int wmain(int argc, wchar_t** argv) { return RunConsoleProgram(Run, argc, argv); }
