// tool_unpacker: copies every file of one .package archive out to loose
// files, rebuilding the archive's folder hierarchy below a starting folder.
//   tool_unpacker packagename -r startingfolder
// Exit code 0 when everything was unpacked, 1 when the package could not be
// mounted, an argument was wrong, an entry could not be unpacked or the mount
// skipped a broken entry.

#include "core_file_parser.h"
#include "core_file_saver.h"
#include "core_file_system.h"
#include "core_system_init.h"
#include "core_system_loglevels.h"
#include "core_system_packagemanager.h"
#include "core_system_text.h"
#include "core_templates.h"
#include "core_templates_tree.h"

#include <windows.h>
#include <shlobj.h>

#include <cstdio>
#include <cwchar>

namespace
{

const wchar_t* const Rule = L"====================================================================\n";

enum
{
    MaxStartFolder = 2048,
    MaxEntryPath = CSys_PackageManager::MaxEntryPath,
};

// One file of the archive: its path inside it, beginning with "\".
struct SEntry
{
    SEntry() { szPath[0] = 0; }
    wchar_t szPath[MaxEntryPath];
};

typedef TTree<CSys_PackageManager::CPackageEntry> PackageTree;

void PrintUsage()
{
    wprintf(L"%ls\n executing unpack\n\n%ls\n", Rule, Rule);
    wprintf(L"usage:\n");
    wprintf(L"  tool_unpacker packagename -r startingfolder\n\n");
    wprintf(L"    packagename - package path+name+extension\n\n");
    wprintf(L"    startingfolder - optional, folder in which to unpack files\n\n");
    wprintf(L"%ls\n", Rule);
    wprintf(L"unpack example:\n\n");
    wprintf(L"tool_unpacker packages\\fonts_a.package -r unpacked\n");
    wprintf(L"\n");
    wprintf(L"This unpacks files from fonts_a.package and creates files and folder\n");
    wprintf(L"hierarchy for entire package starting from 'unpacked' folder. Make sure\n");
    wprintf(L"you have enough free drive space.\n");
    wprintf(L"Also note that any file that exists in unpacked folder will be overwritten\n");
    wprintf(L"with file with same name from package. Due to the various patches, some of\n");
    wprintf(L"the files in the packages are older than ones used by the game. This\n");
    wprintf(L"is especially important for language and localization files.\n");
    wprintf(L"%ls\n", Rule);
    wprintf(L"\n");
}

// Lists the files of the cursor's folder: the files of its sub-folders
// first, then its own. Paths that do not fit an entry are counted, not listed.
void CollectEntries(PackageTree* lpTree, const wchar_t* lpPrefix, TPArray<SEntry, 128>& kList,
                    unsigned long& dwTooLong)
{
    wchar_t szPath[2 * MaxEntryPath];
    for (unsigned long i = 0; i < lpTree->GetNumSubFolders(); ++i)
    {
        CSys_String* lpName = lpTree->GetSubFolderName(i);
        if (!lpName || lpTree->GoToSubFolder(i) != Res_Ok)
            continue;
        int n = _snwprintf(szPath, MaxEntryPath, L"%s\\%s", lpPrefix, lpName->Get());
        if (n < 0 || n >= MaxEntryPath)
        {
            // The folder's own path is already too long: so is every file in it.
            wprintf(L">>> path too long, folder skipped: %ls\\%ls\n", lpPrefix, lpName->Get());
            ++dwTooLong;
        }
        else
            CollectEntries(lpTree, szPath, kList, dwTooLong);
        lpTree->GoToParentFolder();
    }
    for (unsigned long i = 0; i < lpTree->GetNumKeys(); ++i)
    {
        CSys_String* lpName = lpTree->GetKeyName(i);
        if (!lpName)
            continue;
        int n = _snwprintf(szPath, MaxEntryPath, L"%s\\%s", lpPrefix, lpName->Get());
        if (n < 0 || n >= MaxEntryPath)
        {
            wprintf(L">>> path too long, file skipped: %ls\\%ls\n", lpPrefix, lpName->Get());
            ++dwTooLong;
            continue;
        }
        SEntry* lpEntry = kList.Add();
        if (lpEntry)
            wcscpy(lpEntry->szPath, szPath);
    }
}

// 1 when one name of the path could lead out of the folder the path is
// written below: an empty name (a leading root or a doubled separator), a
// name of only dots and blanks (".." and what Windows reads as it), or a
// name with a colon (a drive or a stream).
int LeavesFolder(const wchar_t* lpPath)
{
    const wchar_t* p = lpPath;
    for (;;)
    {
        size_t n = wcscspn(p, L"\\/");
        if (n == 0 || wcsspn(p, L". ") >= n)
            return 1;
        for (size_t i = 0; i < n; ++i)
            if (p[i] == L':')
                return 1;
        if (!p[n])
            return 0;
        p += n + 1;
    }
}

int IsFileOnDisk(const wchar_t* lpPath)
{
    DWORD dwAttributes = GetFileAttributesW(lpPath);
    return dwAttributes != INVALID_FILE_ATTRIBUTES && !(dwAttributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Writes one entry below the starting folder; 1 when it was written or
// left out on purpose, 0 on a failure (already reported).
int UnpackEntry(CSys_PackageManager& kPackages, const wchar_t* lpStart, const wchar_t* lpEntry)
{
    const wchar_t* lpInside = lpEntry + 1;
    if (CompareStrings(lpInside, L"textures\\icons.tga"))
        return 1;
    if (LeavesFolder(lpInside))
    {
        wprintf(L">>> refused, path leaves the starting folder: %ls\n", lpEntry);
        if (Log)
            Log->Write(Log_Error, L"tool_unpacker: entry refused, its path leaves the starting folder: %s", lpEntry);
        return 0;
    }

    enum { Size = CFile_System::BufferSize };
    wchar_t szFull[Size], szFolder[Size], szName[Size], szExtension[Size];
    int n = _snwprintf(szFull, Size, L"%s%s", lpStart, lpEntry);
    if (n < 0 || n >= Size || CFile_System::PathFromString(CFile_System::Path_Folder, szFull, szFolder) != Res_Ok ||
        CFile_System::PathFromString(CFile_System::Path_Name, szFull, szName) != Res_Ok ||
        CFile_System::PathFromString(CFile_System::Path_Extension, szFull, szExtension) != Res_Ok)
    {
        wprintf(L">>> path too long: %ls%ls\n", lpStart, lpEntry);
        return 0;
    }
    size_t dwFolder = wcslen(szFolder);
    if (dwFolder && (szFolder[dwFolder - 1] == L'\\' || szFolder[dwFolder - 1] == L'/'))
        szFolder[--dwFolder] = 0;
    wprintf(L"%ls\n", lpEntry);
    wprintf(L">: %ls\n", szFolder);
    if (Log)
        Log->Write(Log_Const, L"%s", lpEntry);

    // The folder is always taken below the working folder.
    const wchar_t* lpFolder = szFolder;
    while (*lpFolder == L'\\' || *lpFolder == L'/')
        ++lpFolder;
    wchar_t szWorking[Size], szCreate[2 * Size];
    DWORD dwWorking = GetCurrentDirectoryW(Size, szWorking);
    if (dwWorking && dwWorking < Size)
    {
        while (dwWorking && szWorking[dwWorking - 1] == L'\\')
            szWorking[--dwWorking] = 0;
        _snwprintf(szCreate, 2 * Size, L"%s\\%s", szWorking, lpFolder);
        szCreate[2 * Size - 1] = 0;
        if (*lpFolder)
            SHCreateDirectoryExW(nullptr, szCreate, nullptr);
    }

    CFile_Parser kData;
    if (kPackages.ReadFile(lpInside, &kData) != Res_Ok)
    {
        wprintf(L">>> failed to read from package: %ls\n", lpEntry);
        return 0;
    }

    wchar_t szOutput[2 * Size];
    _snwprintf(szOutput, 2 * Size, L"%s\\%s%s", szFolder, szName, szExtension);
    szOutput[2 * Size - 1] = 0;
    wprintf(L"|: %ls\n", szOutput);
    const wchar_t* lpOutput = szOutput[0] == L'\\' ? szOutput + 1 : szOutput;

    if (IsFileOnDisk(lpInside))
    {
        wprintf(L"...kept existing file: %ls\n", lpInside);
        return 1;
    }
    CFile_Saver kFile;
    if (kFile.SaveReplacing(lpOutput, 0) != Res_Ok)
    {
        wprintf(L">>> failed to create file: %ls\n", lpOutput);
        return 0;
    }
    if (kData.GetSize())
        kFile.WriteBinary(kData.GetData(), kData.GetSize());
    // Output goes out in blocks: a failed write may show only at Close.
    if (kFile.Close() != Res_Ok)
    {
        wprintf(L">>> failed to write file: %ls\n", lpOutput);
        return 0;
    }
    return 1;
}

int Run(int argc, wchar_t** argv)
{
    PrintUsage();
    if (argc < 2)
        return 0;

    const wchar_t* lpPackage = argv[1];
    const wchar_t* lpStart = L"";
    // "-r" only counts as the second argument; without a folder after it it
    // is ignored.
    int dwKnown = 2;
    if (argc >= 3 && CompareStrings(argv[2], L"-r"))
    {
        dwKnown = argc >= 4 ? 4 : 3;
        if (argc >= 4)
            lpStart = argv[3];
    }
    if (argc > dwKnown)
    {
        wprintf(L">>> unknown argument: '%ls'\n", argv[dwKnown]);
        return 1;
    }
    if (wcslen(lpStart) >= MaxStartFolder)
    {
        wprintf(L">>> starting folder too long\n");
        return 1;
    }

    wprintf(L"...unpacking '%ls' to '%ls'\n", lpPackage, lpStart);
    wprintf(L"\n%ls\n", Rule);

    CSys_PackageManager kPackages;
    if (kPackages.AddPackage(lpPackage) != Res_Ok)
    {
        wprintf(L"...failed to load package\n");
        return 1;
    }
    PackageTree* lpTree = kPackages.GetPackageTree(0);
    if (!lpTree)
    {
        wprintf(L"...failed to load package\n");
        return 1;
    }

    TPArray<SEntry, 128> kList;
    // Entries the mount dropped as broken are files not unpacked too.
    unsigned long dwFailed = kPackages.GetNumSkippedEntries();
    if (dwFailed)
        wprintf(L">>> %lu broken entries of the package were skipped (see the log)\n", dwFailed);
    lpTree->GoToRootFolder();
    CollectEntries(lpTree, L"", kList, dwFailed);
    lpTree->GoToRootFolder();

    for (unsigned long i = 0; i < kList.GetNumItems(); ++i)
        if (!UnpackEntry(kPackages, lpStart, kList[i]->szPath))
            ++dwFailed;

    kList.DeleteAll();
    kPackages.Destroy();
    if (dwFailed)
    {
        wprintf(L">>> %lu of the package's files were not unpacked\n", dwFailed);
        return 1;
    }
    return 0;
}

} // namespace

int wmain(int argc, wchar_t** argv) { return RunConsoleProgram(Run, argc, argv); }
