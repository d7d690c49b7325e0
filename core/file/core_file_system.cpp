/*
 * Runs the Windows open and save dialogs and takes paths apart. The dialog methods end in
 * RunDialog, which builds the filter, picks the start folder, shows the dialog and checks the
 * chosen file against the root. The methods around it add a type list or make the result relative.
 * GetPathInFolder is the one test behind both the root check and the relative paths. RunDialog
 * also sets the current directory of the process, which GetWorkingFolderName reads afterwards.
 * PathFromString works without a dialog, on the spans that SplitPath finds.
 */
#include "core_file_system.h"

#include "core_file_saver.h"
#include "core_system_loglevels.h"
#include "core_system_text.h"

#include <windows.h>
#include <commdlg.h>

#include <cwchar>

namespace
{
bool IsSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

// CharUpperW takes a single character in place of a string pointer when the upper bits are zero,
// and gives the result back the same way, hence the casts.
wchar_t FoldChar(wchar_t c)
{
    if (c == L'/')
        return L'\\';
    // Ordinal upper case, as the file system compares names.
    return static_cast<wchar_t>(reinterpret_cast<ULONG_PTR>(CharUpperW(reinterpret_cast<LPWSTR>(static_cast<ULONG_PTR>(c)))));
}

// Appends text to the filter at *lpUsed, keeping room for the final empty
// pair; false when it does not fit.
bool AppendFilterText(wchar_t* lpFilter, unsigned long dwSize, unsigned long& dwUsed, const wchar_t* lpFormat,
                      const wchar_t* a, const wchar_t* b)
{
    // Two terminators of the empty pair must always fit behind the text.
    if (dwUsed + 2 >= dwSize)
        return false;
    // With dwSize 20 and nothing used the room is 18: at most 17 characters and their terminator,
    // which leaves places 18 and 19 for the empty pair.
    unsigned long dwRoom = dwSize - dwUsed - 2;
    int n = b ? _snwprintf(lpFilter + dwUsed, dwRoom, lpFormat, a, b) : _snwprintf(lpFilter + dwUsed, dwRoom, lpFormat, a);
    // _snwprintf gives a negative value when the text is cut, and exactly dwRoom when it fits
    // without its terminator. Both are refused, and dwUsed stays as it was, so the caller can
    // overwrite the partial text.
    if (n < 0 || static_cast<unsigned long>(n) >= dwRoom)
        return false;
    dwUsed += static_cast<unsigned long>(n) + 1; // the text and its terminator
    return true;
}

// lpTypes must have room for two entries. Null texts become empty ones, and longer texts are cut
// to the buffer with a terminator. The second entry becomes "All Files (*.*)" with the pattern
// "*.*".
void MakeTypePair(const wchar_t* lpDescription, const wchar_t* lpExtension, CFile_System::STypeData* lpTypes)
{
    lstrcpynW(lpTypes[0].szDescription, lpDescription ? lpDescription : L"", CFile_System::BufferSize);
    lstrcpynW(lpTypes[0].szExtension, lpExtension ? lpExtension : L"", CFile_System::BufferSize);
    lstrcpynW(lpTypes[1].szDescription, L"All Files", CFile_System::BufferSize);
    lstrcpynW(lpTypes[1].szExtension, L"*", CFile_System::BufferSize);
}

// The folder the dialog opens in: the caller's folder below the root when
// it exists, else the root.
void StartFolder(const wchar_t* lpRoot, const wchar_t* lpFolder, wchar_t* lpOut)
{
    // The root goes in first, so each early return below leaves a usable folder.
    lstrcpynW(lpOut, lpRoot, CFile_System::BufferSize);
    if (!lpFolder || !*lpFolder)
        return;
    wchar_t szCandidate[CFile_System::BufferSize];
    int n = _snwprintf(szCandidate, CFile_System::BufferSize, L"%s\\%s", lpRoot, lpFolder);
    if (n < 0 || n >= CFile_System::BufferSize)
        return;
    // A missing path and a plain file both fail this test and leave the root in place.
    DWORD dwAttributes = GetFileAttributesW(szCandidate);
    if (dwAttributes != INVALID_FILE_ATTRIBUTES && (dwAttributes & FILE_ATTRIBUTE_DIRECTORY))
        lstrcpynW(lpOut, szCandidate, CFile_System::BufferSize);
}

// A path cut into drive ("C:"), folder (up to and with the last separator),
// name and extension (from the last dot of the file name on), as the
// system's splitter does. Each part is a span of the path.
struct SPathParts
{
    // Spans point into the caller's path and have no terminator of their own, so the path must
    // outlive them.
    struct SSpan
    {
        const wchar_t* lpStart;
        size_t dwLength;
    };
    SSpan kDrive, kFolder, kName, kExtension;

    // Writes one or two spans and a terminator. With the limits of SplitPath the longest result is
    // 1023 + 1023 characters and the terminator, 2047 of the 2048 in an out buffer. The output
    // must not overlap the path, since wmemcpy does not allow it.
    static void Copy(wchar_t* lpOut, SSpan a, SSpan b = SSpan{L"", 0})
    {
        std::wmemcpy(lpOut, a.lpStart, a.dwLength);
        std::wmemcpy(lpOut + a.dwLength, b.lpStart, b.dwLength);
        lpOut[a.dwLength + b.dwLength] = 0;
    }
};

// Drive parts hold at most 31 characters, the others at most 1023; a path
// with a longer part is refused.
bool SplitPath(const wchar_t* lpPath, SPathParts& kParts)
{
    // "C:\maps.old\a.txt" gives drive "C:", folder "\maps.old\", name "a" and extension ".txt".
    if (!lpPath)
        return false;
    const wchar_t* p = lpPath;
    kParts.kDrive = {p, 0};
    if (p[0] && p[1] == L':')
    {
        kParts.kDrive.dwLength = 2;
        p += 2;
    }
    // Ends up behind the last separator. Without a separator it stays at the start, and the folder
    // is empty.
    const wchar_t* lpFile = p;
    for (const wchar_t* q = p; *q; ++q)
        if (IsSeparator(*q))
            lpFile = q + 1;
    kParts.kFolder = {p, static_cast<size_t>(lpFile - p)};
    // The search starts at the file name, so the dot in a folder such as "maps.old" is not taken
    // for an extension.
    const wchar_t* lpDot = std::wcsrchr(lpFile, L'.');
    size_t dwFileLength = std::wcslen(lpFile);
    if (lpDot)
    {
        kParts.kName = {lpFile, static_cast<size_t>(lpDot - lpFile)};
        kParts.kExtension = {lpDot, dwFileLength - kParts.kName.dwLength};
    }
    else
    {
        kParts.kName = {lpFile, dwFileLength};
        kParts.kExtension = {lpFile + dwFileLength, 0};
    }
    return kParts.kFolder.dwLength <= 1023 && kParts.kName.dwLength <= 1023 && kParts.kExtension.dwLength <= 1023;
}

// Shows the dialog and writes lpOutPath on success alone. Saves must lie in the root whatever
// bRestrict says; loads must when bRestrict is 1.
Result RunDialog(bool bSave, const CFile_System::STypeData* lpTypes, unsigned long dwNumTypes, const wchar_t* lpFolder,
                 HWND hOwner, wchar_t* lpOutPath, int bRestrict)
{
    if (!lpOutPath)
        return Res_Error;
    const wchar_t* lpRoot = GetRootPath();
    // Holds for the whole process and outlasts this call.
    SetCurrentDirectoryW(lpRoot);

    wchar_t szResult[CFile_System::BufferSize];
    // The dialog takes the initial content of this buffer as the proposed file name, so it must
    // start out empty.
    szResult[0] = 0;
    wchar_t szFilter[CFile_System::BufferSize];
    CFile_System::BuildFilter(lpTypes, dwNumTypes, szFilter, CFile_System::BufferSize);
    wchar_t szStart[CFile_System::BufferSize];
    StartFolder(lpRoot, lpFolder, szStart);

    OPENFILENAMEW kDialog;
    ZeroMemory(&kDialog, sizeof(kDialog));
    kDialog.lStructSize = sizeof(kDialog);
    kDialog.hwndOwner = hOwner;
    kDialog.lpstrFilter = szFilter;
    // The index counts from 1, so the first entry of the type list is preselected.
    kDialog.nFilterIndex = 1;
    kDialog.lpstrFile = szResult;
    kDialog.nMaxFile = CFile_System::BufferSize;
    kDialog.lpstrInitialDir = szStart;
    kDialog.lpstrTitle = bSave ? L"Save File" : L"Open File";
    kDialog.lpstrDefExt = L"";
    kDialog.Flags = bSave ? (OFN_PATHMUSTEXIST | OFN_NOCHANGEDIR | OFN_OVERWRITEPROMPT)
                          : (OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_NOCHANGEDIR);
    BOOL bChosen = bSave ? GetSaveFileNameW(&kDialog) : GetOpenFileNameW(&kDialog);
    // Cancelling and a dialog that fails look the same to the caller.
    if (!bChosen)
        return Res_Error;

    // The start folder is just a suggestion: the user can browse anywhere, so the result has to be
    // checked afterwards.
    if ((bSave || bRestrict == 1) && !CFile_System::IsPathInFolder(szResult, lpRoot))
    {
        MessageBoxW(nullptr,
                    bSave ? L"You cannot save files outside the root folder."
                          : L"You cannot load files that are not in root folder.",
                    L"Error", MB_OK | MB_ICONERROR);
        return Res_Error;
    }
    lstrcpynW(lpOutPath, szResult, CFile_System::BufferSize);
    return Res_Ok;
}
} // namespace

// One entry "Text" with "txt" takes 13 characters for "Text (*.txt)" and 6 for "*.txt",
// terminators included; with the empty pair the result is 21.
unsigned long CFile_System::BuildFilter(const STypeData* lpTypes, unsigned long dwNumTypes, wchar_t* lpFilter,
                                        unsigned long dwSize)
{
    if (!lpFilter || dwSize < 2)
        return 0;
    unsigned long dwUsed = 0;
    for (unsigned long i = 0; lpTypes && i < dwNumTypes; ++i)
    {
        unsigned long dwEntryStart = dwUsed;
        if (!AppendFilterText(lpFilter, dwSize, dwUsed, L"%s (*.%s)", lpTypes[i].szDescription, lpTypes[i].szExtension) ||
            !AppendFilterText(lpFilter, dwSize, dwUsed, L"*.%s", lpTypes[i].szExtension, nullptr))
        {
            // Going back also drops a description whose pattern did not fit. The entries after
            // this one are left out too, even shorter ones.
            dwUsed = dwEntryStart; // a pair goes in whole or not at all
            break;
        }
    }
    // AppendFilterText kept these two places free. Without entries they are the whole filter, and
    // the result is 2.
    lpFilter[dwUsed] = 0;
    lpFilter[dwUsed + 1] = 0;
    return dwUsed + 2;
}

// Gives a pointer into lpPath, not a copy. "C:\data\x.txt" in "C:\data" matches 7 characters,
// finds the separator at index 7 and gives "x.txt". The folder's own path without a separator
// behind it gives null.
const wchar_t* CFile_System::GetPathInFolder(const wchar_t* lpPath, const wchar_t* lpFolder)
{
    if (!lpPath || !lpFolder || !*lpFolder)
        return nullptr;
    size_t i = 0;
    for (; lpFolder[i]; ++i)
        if (!lpPath[i] || FoldChar(lpPath[i]) != FoldChar(lpFolder[i]))
            return nullptr;
    // The index is at least 1 here, because an empty folder was refused above.
    if (IsSeparator(lpFolder[i - 1]))
        return lpPath + i; // the folder was given with its separator ("C:\")
    if (!IsSeparator(lpPath[i]))
        return nullptr;
    return lpPath + i + 1;
}

Result CFile_System::GetLoadName(const STypeData* lpTypes, unsigned long dwNumTypes, const wchar_t* lpFolder,
                                 HWND hOwner, wchar_t* lpOutPath, int bRestrict)
{
    return RunDialog(false, lpTypes, dwNumTypes, lpFolder, hOwner, lpOutPath, bRestrict);
}

Result CFile_System::GetLoadName(const wchar_t* lpDescription, const wchar_t* lpExtension, const wchar_t* lpFolder,
                                 HWND hOwner, wchar_t* lpOutPath, int bRestrict)
{
    // Two entries of 2 x 2048 two-byte characters take 16 KB of stack, on top of the buffers in
    // RunDialog.
    STypeData kTypes[2];
    MakeTypePair(lpDescription, lpExtension, kTypes);
    return GetLoadName(kTypes, 2, lpFolder, hOwner, lpOutPath, bRestrict);
}

Result CFile_System::GetSaveName(const STypeData* lpTypes, unsigned long dwNumTypes, const wchar_t* lpFolder,
                                 HWND hOwner, wchar_t* lpOutPath)
{
    return RunDialog(true, lpTypes, dwNumTypes, lpFolder, hOwner, lpOutPath, 1);
}

Result CFile_System::GetSaveName(const wchar_t* lpDescription, const wchar_t* lpExtension, const wchar_t* lpFolder,
                                 HWND hOwner, wchar_t* lpOutPath)
{
    STypeData kTypes[2];
    MakeTypePair(lpDescription, lpExtension, kTypes);
    return GetSaveName(kTypes, 2, lpFolder, hOwner, lpOutPath);
}

// The file must pass two tests: inside the root, made by the dialog step, and inside lpBaseFolder,
// made here. lpOutPath is written after both.
Result CFile_System::GetRelativeLoadName(const wchar_t* lpBaseFolder, const wchar_t* lpDescription,
                                         const wchar_t* lpExtension, const wchar_t* lpFolder, HWND hOwner,
                                         wchar_t* lpOutPath)
{
    wchar_t szChosen[BufferSize];
    if (!lpOutPath || !GetLoadName(lpDescription, lpExtension, lpFolder, hOwner, szChosen, 1))
        return Res_Error;
    const wchar_t* lpRelative = GetPathInFolder(szChosen, lpBaseFolder);
    if (!lpRelative)
    {
        if (Log)
            Log->Write(Log_Normal, L"recognize failed");
        return Res_Error;
    }
    lstrcpynW(lpOutPath, lpRelative, BufferSize);
    return Res_Ok;
}

Result CFile_System::GetWorkingFolderName(bool bSave, const wchar_t* lpDescription, const wchar_t* lpExtension,
                                          const wchar_t* lpFolder, HWND hOwner, wchar_t* lpOutPath, int* lpInside)
{
    // Cleared before anything can fail, so a cancelled dialog leaves 0 here.
    if (lpInside)
        *lpInside = 0;
    if (!lpOutPath)
        return Res_Error;
    wchar_t szPath[BufferSize] = L"";
    Result r = bSave ? GetSaveName(lpDescription, lpExtension, lpFolder, hOwner, szPath)
                     : GetLoadName(lpDescription, lpExtension, lpFolder, hOwner, szPath, 0);
    if (r != Res_Ok || !szPath[0])
        return Res_Error;
    wchar_t szFolder[BufferSize] = L"";
    // This is the root, which RunDialog made the current directory during the call above.
    GetCurrentDirectoryW(BufferSize, szFolder);
    const wchar_t* lpRelative = GetPathInFolder(szPath, szFolder);
    if (lpInside)
        *lpInside = lpRelative ? 1 : 0;
    lstrcpynW(lpOutPath, lpRelative ? lpRelative : szPath, BufferSize);
    return Res_Ok;
}

Result CFile_System::PathFromString(unsigned long dwType, const wchar_t* lpFullPath, wchar_t* lpOutText)
{
    if (!lpOutText)
        return Res_Error;
    SPathParts kParts;
    if (!SplitPath(lpFullPath, kParts))
    {
        // A caller that ignores the result finds an empty text instead of old content.
        lpOutText[0] = 0;
        if (Log)
            Log->Write(Log_Warning, L"Core::CFile_System: path cannot be split (missing, or a part is too long): %s",
                       lpFullPath ? lpFullPath : L"(null)");
        return Res_Error;
    }
    switch (dwType)
    {
    case Path_Drive: kParts.Copy(lpOutText, kParts.kDrive); break;
    // The folder keeps its last separator: "C:\data\a.txt" gives "C:\data\".
    case Path_DriveAndFolder: kParts.Copy(lpOutText, kParts.kDrive, kParts.kFolder); break;
    case Path_Folder: kParts.Copy(lpOutText, kParts.kFolder); break;
    case Path_NameAndExtension: kParts.Copy(lpOutText, kParts.kName, kParts.kExtension); break;
    // The extension comes with its dot, ".txt", unlike the extensions in STypeData.
    case Path_Extension: kParts.Copy(lpOutText, kParts.kExtension); break;
    case Path_Name: kParts.Copy(lpOutText, kParts.kName); break;
    default: break;
    }
    return Res_Ok;
}
