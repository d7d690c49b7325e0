/*
 * Mounts package archives and hands the files inside them to the parser straight from memory. A
 * static object installs ReadFromPackages as the parser's lookup hook, which passes each request
 * to the global manager once one is set. Mounting checks an archive's trailer and directory and
 * builds a tree keyed by path; a read then searches the trees in mount order, and the first hit
 * wins. One lock guards the list of packages while mounting and reading, and the hook takes the
 * parser's lock before it.
 */
#include "core_system_packagemanager.h"

#include "core_file_parser.h"
#include "core_file_report.h"
#include "core_system_scoped.h"
#include "core_system_text.h"
#include "core_templates_tree.h"

#include <windows.h>

#include <cstring>
#include <cwchar>

CORE_API CSys_PackageManager* PackageManager = nullptr;

namespace
{
// Collects package files below a folder as paths relative to the working
// folder when they lie below it, else as full paths.
class CPackageTree : public CFile_TreeParser
{
public:
    // lpUserData must be the TPArray<CSys_String> that AddPackagesFromFolder hands to
    // StartParsing, since the cast from void* cannot check it. An overlong path gives Res_Error
    // and adds nothing.
    Result OnFile(const wchar_t* lpFolder, const wchar_t* lpName, const wchar_t* lpExtension, void* lpUserData) override
    {
        // ".package" and its shorter leading forms such as ".pack".
        if (!RecognizeString(lpExtension, L".package"))
            return Res_Ok;
        wchar_t szPath[MAX_PATH];
        int n = _snwprintf(szPath, MAX_PATH, L"%s\\%s", lpFolder, lpName);
        // _snwprintf gives a negative number when the text does not fit, and exactly MAX_PATH when
        // it fits without its closing zero. Both are refused, so szPath is a terminated string
        // below this point.
        if (n < 0 || n >= MAX_PATH)
        {
            FileReport(Log_Error, L"Core::CSys_PackageManager: path too long, package skipped (%s\\%s)", lpFolder, lpName);
            return Res_Error;
        }
        const wchar_t* lpRelative = szPath;
        size_t dwWork = wcslen(szWorkFolder);
        // The backslash test keeps sibling folders apart. With the working folder "C:\Game" (7
        // characters), "C:\Game\data\a.package" becomes "data\a.package", while
        // "C:\Game2\a.package" has '2' at index 7 and keeps its full path.
        if (dwWork && _wcsnicmp(szPath, szWorkFolder, dwWork) == 0 && szPath[dwWork] == L'\\')
            lpRelative = szPath + dwWork + 1;
        CSys_String* lpEntry = static_cast<TPArray<CSys_String>*>(lpUserData)->Add();
        if (lpEntry)
            *lpEntry = lpRelative;
        return Res_Ok;
    }

    // Must be filled before StartParsing, without a closing backslash. An empty string makes
    // OnFile keep full paths.
    wchar_t szWorkFolder[2048];
};

// The parser's package lookup: the parser lock first, then the manager's.
Result ReadFromPackages(const wchar_t* lpFileName, CFile_Parser* lpParser)
{
    if (!PackageManager)
        return Res_Error;
    // The parser lock is optional: while the pointer is null, the read runs under the manager's
    // lock alone.
    if (lpParserSynchronizer)
        lpParserSynchronizer->Begin();
    Result eResult = PackageManager->ReadFile(lpFileName, lpParser);
    if (lpParserSynchronizer)
        lpParserSynchronizer->End();
    return eResult;
}

// The constructor runs during static initialization, so the hook is in place without a call from
// the program. Until PackageManager is set, the hook answers Res_Error.
struct SInstallPackageRead
{
    SInstallPackageRead() { gfnParserPackageRead = &ReadFromPackages; }
} gInstallPackageRead;

// Divisions round down and each limit belongs to the smaller unit: 1024 stays "1024 bytes", 1536
// becomes "1 kb", 1048576 becomes "1024 kb" and 3000000 becomes "2 mb".
void SizeText(unsigned long dwSize, unsigned long& dwValue, const wchar_t*& lpUnit)
{
    if (dwSize <= 1024)
    {
        dwValue = dwSize;
        lpUnit = L"bytes";
    }
    else if (dwSize / 1024 <= 1024)
    {
        dwValue = dwSize / 1024;
        lpUnit = L"kb";
    }
    else
    {
        dwValue = dwSize / 1048576;
        lpUnit = L"mb";
    }
}

} // namespace

CSys_PackageManager::CSys_PackageManager() : dwSkippedEntries(0) {}

CSys_PackageManager::~CSys_PackageManager() { kPackages.DeleteAll(); }

Result CSys_PackageManager::Destroy()
{
    CSys_ScopedLock kHold(kLock);
    kPackages.DeleteAll();
    return Res_Ok;
}

// The lock is held for the whole mount, so a lookup on another thread cannot meet a package whose
// tree is half built.
Result CSys_PackageManager::AddPackage(const wchar_t* lpPath)
{
    if (!lpPath)
        return Res_Error;
    CSys_ScopedLock kHold(kLock);
    // Compare gives nonzero for equal strings here, so a name already in the list ends the call
    // before the file is opened again.
    for (unsigned long i = 0; i < kPackages.GetNumItems(); ++i)
        if (kPackages[i]->kName.Compare(lpPath))
            return Res_Ok;

    CPackage* lpPackage = kPackages.Add();
    if (!lpPackage)
        return Res_Error;
    lpPackage->kName = lpPath;
    // Read-only with shared reading: a read-only install mounts, and other
    // programs may read the same packages at the same time.
    if (lpPackage->kFile.LoadReadOnly(lpPath) != Res_Ok || _ReadDirectory(lpPackage, lpPath) != Res_Ok)
    {
        // The package was put in the list before it was read, so a refused one has to be taken out
        // again or lookups would search it.
        kPackages.DeleteByAddress(lpPackage);
        return Res_Error;
    }
    return Res_Ok;
}

// Expects the lock held and kFile open. The last 8 bytes give the directory's offset and its entry
// count, and the directory is an array of 536-byte entries.
Result CSys_PackageManager::_ReadDirectory(CPackage* lpPackage, const wchar_t* lpPath)
{
    CFile_VirtualMemory& kFile = lpPackage->kFile;
    unsigned long dwFileSize = kFile.GetSize();
    // The size test comes before the subtraction below, which would wrap around for a file shorter
    // than 8 bytes.
    if (dwFileSize == 0xFFFFFFFFul || dwFileSize < TrailerSize)
    {
        FileReport(Log_Error, L"Core::CSys_PackageManager: package refused, file too short for its trailer (%s)", lpPath);
        return Res_Error;
    }
    if (kFile.MapMemory(dwFileSize - TrailerSize, TrailerSize) != Res_Ok)
        return Res_Error;
    unsigned long kTrailer[2];
    memcpy(kTrailer, kFile.GetData(), sizeof(kTrailer));
    const unsigned long dwDirectory = kTrailer[0], dwCount = kTrailer[1];
    // Summed in 64 bits because a 32-bit product can wrap: 8100000 entries need 4341600000 bytes,
    // which would shrink to 46632704 and could pass the test. Once the test has passed, dwCount *
    // EntrySize fits 32 bits and can be used for the mapping below.
    unsigned long long qwDirectoryEnd = dwDirectory + static_cast<unsigned long long>(dwCount) * EntrySize;
    if (qwDirectoryEnd > dwFileSize - TrailerSize)
    {
        kFile.UnMapMemory();
        FileReport(Log_Error,
                   L"Core::CSys_PackageManager: package refused, directory (offset %u, %u entries) runs past the "
                   L"end of the file (%s)",
                   dwDirectory, dwCount, lpPath);
        return Res_Error;
    }

    unsigned long dwValue;
    const wchar_t* lpUnit;
    SizeText(dwFileSize, dwValue, lpUnit);
    // The number of files is the trailer's count, logged before the entries are looked at, so it
    // includes those skipped below.
    FileReport(Log_Normal,
               L"Package loaded: <font color=\"#%06x\"><strong>%s</strong></font>, size: <font "
               L"color=\"#%06x\"><strong>%d %s</strong></font> in <font color=\"#%06x\"><strong>%d</strong></font> "
               L"files",
               0x006000, lpPath, 0xff6000, dwValue, lpUnit, 0xff6000, dwCount);

    // The directory is read through one view.
    if (dwCount && kFile.MapMemory(dwDirectory, dwCount * EntrySize) != Res_Ok)
        return Res_Error;
    // With a count of 0 no directory view is mapped, and this pointer is not read because the loop
    // does not run.
    const unsigned char* lpDirectory = static_cast<const unsigned char*>(kFile.GetData());
    TTree<CPackageEntry>& kTree = lpPackage->kTree;
    for (unsigned long i = 0; i < dwCount; ++i)
    {
        CPackageEntry kEntry;
        // Copied out because the directory may start at any byte offset, so the mapped entry need
        // not be aligned for direct access.
        memcpy(&kEntry, lpDirectory + static_cast<size_t>(i) * EntrySize, EntrySize);
        // This test has to come before szPath is logged or used as a key, as both read up to the
        // closing zero.
        if (!wmemchr(kEntry.szPath, 0, MaxEntryPath))
        {
            FileReport(Log_Error, L"Core::CSys_PackageManager: entry %u skipped, its path has no end (%s)", i, lpPath);
            ++dwSkippedEntries;
            continue;
        }
        // Also summed in 64 bits: offset 4294967000 plus size 1000 would wrap to 704. ReadFile
        // relies on this test when it adds dwOffset to the whole view without checking again.
        if (static_cast<unsigned long long>(kEntry.dwOffset) + kEntry.dwSize > dwFileSize)
        {
            FileReport(Log_Error, L"Core::CSys_PackageManager: entry %u skipped, its data runs past the end of the file (%s: %s)",
                       i, lpPath, kEntry.szPath);
            ++dwSkippedEntries;
            continue;
        }
        // Entry paths count from the root, so the cursor is put back there before each key is
        // made.
        kTree.GoToRootFolder();
        CPackageEntry* lpKey = kTree.CreateKey(kEntry.szPath, 1, nullptr);
        if (!lpKey)
        {
            FileReport(Log_Error, L"Core::CSys_PackageManager: entry %u skipped, its path cannot be stored (%s: %s)", i,
                       lpPath, kEntry.szPath);
            ++dwSkippedEntries;
            continue;
        }
        memcpy(lpKey->szPath, kEntry.szPath, sizeof(kEntry.szPath));
        lpKey->dwSize = kEntry.dwSize;
        lpKey->dwOffset = kEntry.dwOffset;
        lpKey->dwReserved1 = kEntry.dwReserved1;
    }
    kTree.GoToRootFolder();
    // Failing to map the whole file does not refuse the package: lpWhole stays null and ReadFile
    // maps one range for each read.
    lpPackage->lpWhole = nullptr;
    if (kFile.MapMemory(0, dwFileSize) == Res_Ok)
        lpPackage->lpWhole = static_cast<const unsigned char*>(kFile.GetData());
    return Res_Ok;
}

// The caller must hold kLock. lpFound is written only on a hit, and the entry returned belongs to
// the package's tree, so it must not be used after the package is unmounted.
CSys_PackageManager::CPackageEntry* CSys_PackageManager::_Find(const wchar_t* lpPath, CPackage** lpFound)
{
    if (!lpPath)
        return nullptr;
    for (unsigned long i = 0; i < kPackages.GetNumItems(); ++i)
    {
        CPackage* lpPackage = kPackages[i];
        if (CPackageEntry* lpEntry = lpPackage->kTree.GetNamedKeyFromRoot(lpPath))
        {
            *lpFound = lpPackage;
            return lpEntry;
        }
    }
    return nullptr;
}

// A path that is not found returns before Close, so the parser keeps its old bytes. An empty
// packed file succeeds and leaves the parser closed, with nothing added.
Result CSys_PackageManager::ReadFile(const wchar_t* lpPath, CFile_Parser* lpParser)
{
    if (!lpParser)
        return Res_Error;
    CSys_ScopedLock kHold(kLock);
    CPackage* lpPackage = nullptr;
    CPackageEntry* lpEntry = _Find(lpPath, &lpPackage);
    if (!lpEntry)
        return Res_Error;
    lpParser->Close();
    if (lpEntry->dwSize == 0)
        return Res_Ok;
    if (lpPackage->lpWhole)
        return lpParser->AddMemory(lpPackage->lpWhole + lpEntry->dwOffset, lpEntry->dwSize);
    if (lpPackage->kFile.MapMemory(lpEntry->dwOffset, lpEntry->dwSize) != Res_Ok || !lpPackage->kFile.GetData())
        return Res_Error;
    // The view is unmapped right after this call, so AddMemory must have taken its own copy of the
    // bytes by then.
    Result eResult = lpParser->AddMemory(lpPackage->kFile.GetData(), lpEntry->dwSize);
    lpPackage->kFile.UnMapMemory();
    return eResult;
}

int CSys_PackageManager::DoesFileExist(const wchar_t* lpPath)
{
    CSys_ScopedLock kHold(kLock);
    CPackage* lpPackage = nullptr;
    return _Find(lpPath, &lpPackage) ? 1 : 0;
}

// dwIndex follows mount order. The tree belongs to the package, so the pointer must not be kept
// across Destroy.
TTree<CSys_PackageManager::CPackageEntry>* CSys_PackageManager::GetPackageTree(unsigned long dwIndex)
{
    CPackage* lpPackage = kPackages.Get(dwIndex);
    return lpPackage ? &lpPackage->kTree : nullptr;
}

// Collects all paths first and mounts them afterwards, in the order found, which becomes their
// lookup priority. The result tells whether files were found, not whether they mounted: a folder
// whose one package is refused still gives Res_Ok.
Result CSys_PackageManager::AddPackagesFromFolder(const wchar_t* lpFolder)
{
    CPackageTree kWalk;
    DWORD dwLength = GetCurrentDirectoryW(2048, kWalk.szWorkFolder);
    // A result of 2048 or more is the size needed, not a length, and the buffer is then unusable.
    // The closing backslash is cut because OnFile expects the separator just after the folder, but
    // a drive root such as "C:\" (3 characters) keeps it.
    if (dwLength == 0 || dwLength >= 2048)
        kWalk.szWorkFolder[0] = 0;
    else if (dwLength > 3 && kWalk.szWorkFolder[dwLength - 1] == L'\\')
        kWalk.szWorkFolder[dwLength - 1] = 0;

    TPArray<CSys_String> kFound;
    unsigned long dwCount = 0;
    kWalk.StartParsing(lpFolder, CFile_TreeParser::Flag_Files, &dwCount, &kFound);
    for (unsigned long i = 0; i < kFound.GetNumItems(); ++i)
        AddPackage(kFound[i]->Get());
    return kFound.GetNumItems() ? Res_Ok : Res_Error;
}
