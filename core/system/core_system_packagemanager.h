// Mounted .package archives: many data files in one file under their
// relative paths, stored raw. Mount order is lookup priority.
#pragma once

#include "core_api.h"
#include "core_file_parser.h"
#include "core_file_saver.h"
#include "core_file_virtualmemory.h"
#include "core_system_string.h"
#include "core_system_thread.h"
#include "core_templates.h"
#include "core_templates_tree.h"

class CFile_Parser;

class CORE_API CSys_PackageManager
{
public:
    enum
    {
        EntrySize = 536,
        TrailerSize = 8,
        MaxEntryPath = 260,
    };

    // One directory entry, with the layout it has in the file.
    struct CPackageEntry
    {
        unsigned long dwReserved0;
        wchar_t szPath[MaxEntryPath];
        unsigned long dwSize;
        unsigned long dwOffset;
        unsigned long dwReserved1;
    };

    class CPackage
    {
    public:
        CPackage() : lpWhole(nullptr) {}
        CFile_VirtualMemory kFile;
        CSys_String kName;
        TTree<CPackageEntry> kTree;
        // The whole file's read-only view, kept while mounted so a read is
        // one copy; null when it could not be mapped (ranges are mapped then).
        const unsigned char* lpWhole;
    };

    CSys_PackageManager();
    ~CSys_PackageManager();
    CSys_PackageManager(const CSys_PackageManager&) = delete;
    CSys_PackageManager& operator=(const CSys_PackageManager&) = delete;

    // Mounts one package; a path mounted before answers Res_Ok at once.
    // A package whose trailer, directory or size does not hold together is
    // refused with a log line; a broken entry is skipped with a log line.
    Result AddPackage(const wchar_t* lpPath);
    // Mounts every package file found below lpFolder; Res_Error when none.
    Result AddPackagesFromFolder(const wchar_t* lpFolder);
    // Replaces the parser's bytes with those of the packed file. Lookups
    // leave the cursor of every package tree where it was.
    Result ReadFile(const wchar_t* lpPath, CFile_Parser* lpParser);
    int DoesFileExist(const wchar_t* lpPath);
    // Entries skipped as broken by every mount so far.
    unsigned long GetNumSkippedEntries() const { return dwSkippedEntries; }
    // Takes no lock: for single-threaded tools.
    TTree<CPackageEntry>* GetPackageTree(unsigned long dwIndex);
    unsigned long GetNumPackages() const { return kPackages.GetNumItems(); }
    Result Destroy();

protected:
    CPackageEntry* _Find(const wchar_t* lpPath, CPackage** lpFound);
    Result _ReadDirectory(CPackage* lpPackage, const wchar_t* lpPath);

    CSys_Synchronizer kLock;
    TPArray<CPackage, 128> kPackages;
    unsigned long dwSkippedEntries;
};

static_assert(sizeof(CSys_PackageManager::CPackageEntry) == CSys_PackageManager::EntrySize,
              "a directory entry is 536 bytes");

extern CORE_API CSys_PackageManager* PackageManager;
