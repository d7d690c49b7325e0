/*
 * Maps files into memory and, separately, walks folder trees. Loading or creating opens the file,
 * and _MapFile then makes the mapping and a view of the whole file; MapMemory can replace that
 * view with one of a part. An object holds one view at a time, so a pointer from GetData ends with
 * the next MapMemory, load, create or Close. In CFile_TreeParser, StartParsing sets the flags,
 * user data and counter that the recursive _ListFolder works with, and OnFile receives the entries
 * found.
 */
#include "core_file_virtualmemory.h"

#include "core_file_report.h"

#include <windows.h>

#include <cwchar>

namespace
{
enum { Access_Read = 1, Access_ReadWrite = 2 };

// MapViewOfFile accepts offsets that are multiples of this value alone; MapMemory rounds down to
// it.
unsigned long SystemGranularity()
{
    SYSTEM_INFO kInfo;
    GetSystemInfo(&kInfo);
    return kInfo.dwAllocationGranularity ? kInfo.dwAllocationGranularity : 65536;
}
} // namespace

CFile_VirtualMemory::CFile_VirtualMemory()
    : hFile(nullptr), hMapping(nullptr), lpView(nullptr), dwGranularity(SystemGranularity()), dwViewOffset(0),
      bReadOnly(0)
{
}

CFile_VirtualMemory::~CFile_VirtualMemory() { Close(); }

Result CFile_VirtualMemory::Load(const wchar_t* lpPath) { return _Load(lpPath, Access_ReadWrite); }
Result CFile_VirtualMemory::LoadReadOnly(const wchar_t* lpPath) { return _Load(lpPath, Access_Read); }
Result CFile_VirtualMemory::Create(const wchar_t* lpPath, unsigned long dwSize) { return _Create(lpPath, dwSize, Access_ReadWrite); }
Result CFile_VirtualMemory::CreateReadOnly(const wchar_t* lpPath, unsigned long dwSize) { return _Create(lpPath, dwSize, Access_Read); }

// Closes what the object held, so it can be used again for another file. The result tells whether
// the file was opened; GetData is null when there is no view.
Result CFile_VirtualMemory::_Load(const wchar_t* lpPath, unsigned long dwAccess)
{
    Close();
    if (!lpPath)
        lpPath = L"";
    // Must be set before _MapFile, which picks the page protection from it. A writable mapping
    // needs a handle opened for writing, so the two have to agree.
    bReadOnly = dwAccess == Access_Read;
    // Read-only access shares reading, so several programs (or a read-only
    // install) can map the same file at once.
    HANDLE h = CreateFileW(lpPath, bReadOnly ? GENERIC_READ : GENERIC_READ | GENERIC_WRITE,
                           bReadOnly ? FILE_SHARE_READ : 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
    {
        FileReport(Log_Error, L"Core::CFile_VirtualMemory: invalid file handle (%s)", lpPath);
        return Res_Error;
    }
    hFile = h;
    _MapFile(lpPath);
    return Res_Ok;
}

Result CFile_VirtualMemory::_Create(const wchar_t* lpPath, unsigned long dwSize, unsigned long)
{
    Close();
    if (!lpPath)
        lpPath = L"";
    bReadOnly = 0;
    // CREATE_ALWAYS empties a file that already exists, and share mode 0 keeps others from opening
    // it meanwhile.
    HANDLE h = CreateFileW(lpPath, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
    {
        FileReport(Log_Error, L"Core::CFile_VirtualMemory: invalid file handle (%s)", lpPath);
        return Res_Error;
    }
    hFile = h;
    kName = lpPath;

    // The mapping takes its size from the file, so the file is filled before it is mapped. A size
    // of 150000 is written as 65536, 65536 and 18928 bytes.
    static const unsigned char kZeros[65536] = {};
    for (unsigned long dwLeft = dwSize; dwLeft;)
    {
        DWORD dwChunk = dwLeft < sizeof(kZeros) ? dwLeft : sizeof(kZeros), dwWritten = 0;
        if (!WriteFile(h, kZeros, dwChunk, &dwWritten, nullptr) || dwWritten != dwChunk)
            break;
        dwLeft -= dwChunk;
    }
    _MapFile(lpPath);
    return Res_Ok;
}

void CFile_VirtualMemory::_UnMapView()
{
    if (!lpView)
        return;
    // The view's base is dwViewOffset bytes before the data.
    if (!UnmapViewOfFile(lpView))
        FileReport(Log_Error, L"Core::CFile_VirtualMemory:: could not unmap memory (%d)", static_cast<int>(GetLastError()));
    // Cleared even when unmapping failed, so the same address is not unmapped again.
    lpView = nullptr;
}

Result CFile_VirtualMemory::_MapFile(const wchar_t* lpPath)
{
    // A maximum size of 0 stands for the current size of the file. Windows refuses this for an
    // empty file, so a file of 0 bytes gets no mapping.
    HANDLE hMap = CreateFileMappingW(hFile, nullptr, bReadOnly ? PAGE_READONLY : PAGE_READWRITE, 0, 0, nullptr);
    if (!hMap)
    {
        FileReport(Log_Error, L"Core::CFile_VirtualMemory: failed to map file (%d)", static_cast<int>(GetLastError()));
        return Res_Error;
    }
    // Stored before the view is made: if the view fails, for instance for lack of address space,
    // MapMemory can still map a smaller part, and Close frees the handle.
    hMapping = hMap;
    FileReport(Log_Normal, L"Core::CFile_VirtualMemory: added '%s'", lpPath);

    _UnMapView();
    lpView = MapViewOfFile(hMap, bReadOnly ? FILE_MAP_READ : FILE_MAP_ALL_ACCESS, 0, 0, 0);
    dwViewOffset = 0;
    if (!lpView)
    {
        FileReport(Log_Error, L"Core::CFile_VirtualMemory: failed to view mapped file (%d)", static_cast<int>(GetLastError()));
        return Res_Error;
    }
    return Res_Ok;
}

// Replaces the view with one of dwSize bytes from dwOffset. With a granularity of 65536, offset
// 70000 and size 1000 map from 65536 with a length of 5464, and GetData points 4464 bytes into the
// view.
Result CFile_VirtualMemory::MapMemory(unsigned long dwOffset, unsigned long dwSize)
{
    // The old view goes first, so after a failure there is no view and GetData gives null.
    _UnMapView();
    dwViewOffset = 0;
    // Zero for both is the way to release the view and keep the file open.
    if (dwOffset == 0 && dwSize == 0)
        return Res_Ok;

    unsigned long dwPaged = dwOffset - dwOffset % dwGranularity;
    unsigned long dwInside = dwOffset - dwPaged;
    // Added in 64 bits, because the sum can pass 32 bits and would wrap to a small length.
    unsigned long long qwLength = static_cast<unsigned long long>(dwInside) + dwSize;
    // A range past the end of the file is refused here: the system would map
    // it on a writable mapping by growing the file.
    unsigned long dwFileSize = GetSize();
    // hMapping is tested as well, because GetSize gives 0xFFFFFFFF without a file and nearly any
    // range would pass. A range that ends exactly at the end of the file is accepted.
    bool bInside = hMapping && static_cast<unsigned long long>(dwOffset) + dwSize <= dwFileSize;
    void* lpBase = nullptr;
    if (bInside && qwLength <= 0xFFFFFFFFull)
        lpBase = MapViewOfFile(hMapping, bReadOnly ? FILE_MAP_READ : FILE_MAP_ALL_ACCESS, 0, dwPaged,
                               static_cast<SIZE_T>(qwLength));
    if (!lpBase)
    {
        // A range refused by the check made no mapping call, so GetLastError would tell of
        // something older.
        DWORD dwError = bInside ? GetLastError() : ERROR_HANDLE_EOF;
        FileReport(Log_Error,
                   L"Core::CFile_VirtualMemory: failed to view mapped file (%d, paged offset: %d, alloc offset: %d, "
                   L"alloc size: %d, %d/%d)",
                   static_cast<int>(dwError), static_cast<int>(dwPaged), static_cast<int>(dwInside),
                   static_cast<int>(qwLength), static_cast<int>(dwOffset), static_cast<int>(dwGranularity));
        return Res_Error;
    }
    lpView = lpBase;
    dwViewOffset = dwInside;
    return Res_Ok;
}

void* CFile_VirtualMemory::GetData() const
{
    return lpView ? static_cast<unsigned char*>(lpView) + dwViewOffset : nullptr;
}

unsigned long CFile_VirtualMemory::GetSize() const
{
    if (!hFile)
        return 0xFFFFFFFFul;
    return GetFileSize(static_cast<HANDLE>(hFile), nullptr);
}

Result CFile_VirtualMemory::Close()
{
    // A view exists only together with a mapping, so it is released in this branch, before the
    // handles. Clearing each handle lets Close run repeatedly, as it does before each load and in
    // the destructor.
    if (hMapping)
    {
        _UnMapView();
        CloseHandle(static_cast<HANDLE>(hMapping));
        hMapping = nullptr;
    }
    if (hFile)
    {
        CloseHandle(static_cast<HANDLE>(hFile));
        hFile = nullptr;
    }
    dwViewOffset = 0;
    kName.Clear();
    return Res_Ok;
}

CFile_TreeParser::CFile_TreeParser() : dwFlags(0xFFFFFFFFul), dwCounter(0), lpUserData(nullptr) {}

Result CFile_TreeParser::StartParsing(const wchar_t* lpFolder, unsigned long dwNewFlags, unsigned long* lpCount,
                                      void* lpData)
{
    // The other overload takes the depth by reference and changes it during the walk, so it needs
    // a variable.
    unsigned long dwDepth = DefaultDepth;
    return StartParsing(lpFolder, dwNewFlags, lpCount, lpData, dwDepth);
}

// dwDepth counts folder levels, the start folder included, and has its old value again on return.
// Depth 1 gives the files of the start folder; depth 2 adds its subfolders and their files.
Result CFile_TreeParser::StartParsing(const wchar_t* lpFolder, unsigned long dwNewFlags, unsigned long* lpCount,
                                      void* lpData, unsigned long& dwDepth)
{
    if (dwDepth == 0 || !lpCount || !(dwNewFlags & (Flag_Files | Flag_Folders)))
        return Res_Error;
    dwFlags = dwNewFlags;
    lpUserData = lpData;
    *lpCount = 0;
    dwCounter = 0;

    wchar_t szFolder[MaxPath];
    // A null or empty folder means the current directory. When the buffer is too small the call
    // gives the size needed instead of the length, hence the upper limit in the next test.
    DWORD dwLength = GetFullPathNameW(lpFolder && *lpFolder ? lpFolder : L".", MaxPath, szFolder, nullptr);
    if (dwLength > 0 && dwLength < MaxPath)
    {
        // No trailing separator, except on a drive root ("C:\").
        while (dwLength > 3 && (szFolder[dwLength - 1] == L'\\' || szFolder[dwLength - 1] == L'/'))
            szFolder[--dwLength] = 0;
        --dwDepth;
        _ListFolder(szFolder, dwDepth);
        ++dwDepth;
    }
    *lpCount = dwCounter;
    return Res_Ok;
}

// Lists one folder and calls itself for subfolders. dwDepth is the number of levels still allowed
// below this one, shared by reference along the recursion.
void CFile_TreeParser::_ListFolder(const wchar_t* lpFolder, unsigned long& dwDepth)
{
    wchar_t szPattern[MaxPath];
    size_t dwFolderLength = wcslen(lpFolder);
    // A drive root already ends in its separator, and a second one would give "C:\\*".
    bool bRoot = dwFolderLength && lpFolder[dwFolderLength - 1] == L'\\';
    const wchar_t* lpSeparator = bRoot ? L"" : L"\\";
    int n = _snwprintf(szPattern, MaxPath, L"%s%s*", lpFolder, lpSeparator);
    if (n < 0 || n >= static_cast<int>(MaxPath))
        return;

    WIN32_FIND_DATAW kFind;
    HANDLE hFind = FindFirstFileExW(szPattern, FindExInfoBasic, &kFind, FindExSearchNameMatch, nullptr, 0);
    if (hFind == INVALID_HANDLE_VALUE)
        return;
    do
    {
        // Points into kFind, which the next FindNextFileW overwrites, so OnFile gets a name that
        // lasts for the call.
        const wchar_t* lpName = kFind.cFileName;
        if (kFind.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        {
            // These entries stand for the folder itself and its parent; entering them would lead
            // the walk in circles. The continue still runs FindNextFileW in the loop condition.
            if (lpName[0] == L'.' && (lpName[1] == 0 || lpName[1] == L'.'))
                continue;
            if (wcscmp(lpName, L".svn") == 0 || dwDepth == 0)
                continue;
            // Paired with the increment below, so the next subfolder starts with the same
            // allowance.
            --dwDepth;
            if (dwFlags & Flag_Folders)
            {
                // A folder is reported before its contents, with an empty extension.
                OnFile(lpFolder, lpName, L"", lpUserData);
                ++dwCounter;
            }
            if (!(dwFlags & Flag_NoRecursion))
            {
                wchar_t szSub[MaxPath];
                int m = _snwprintf(szSub, MaxPath, L"%s%s%s", lpFolder, lpSeparator, lpName);
                // A subfolder whose path does not fit is reported but not entered.
                if (m > 0 && m < static_cast<int>(MaxPath))
                    _ListFolder(szSub, dwDepth);
            }
            ++dwDepth;
        }
        else if (dwFlags & Flag_Files)
        {
            // The extension starts at the last dot and includes it: "a.tar.gz" gives ".gz".
            const wchar_t* lpDot = wcsrchr(lpName, L'.');
            if (lpDot)
                OnFile(lpFolder, lpName, lpDot, lpUserData);
            ++dwCounter;
        }
    } while (FindNextFileW(hFind, &kFind));
    FindClose(hFind);
}
