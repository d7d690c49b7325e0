// Mapped files and folder walks.
#pragma once

#include "core_api.h"
#include "core_system_string.h"

// A file kept open with a mapping of the whole file; views of any part are
// mapped on demand. Copying copies the handles: only one copy may close them.
class CORE_API CFile_VirtualMemory
{
public:
    CFile_VirtualMemory();
    ~CFile_VirtualMemory();

    // Read and write access, no sharing.
    Result Load(const wchar_t* lpPath);
    // Read access, shared for reading; the mapping and its views are read-only.
    Result LoadReadOnly(const wchar_t* lpPath);
    Result Create(const wchar_t* lpPath, unsigned long dwSize);
    Result CreateReadOnly(const wchar_t* lpPath, unsigned long dwSize);
    Result Close();

    // Maps dwSize bytes from dwOffset; (0, 0) only unmaps.
    Result MapMemory(unsigned long dwOffset, unsigned long dwSize);
    Result UnMapMemory() { return MapMemory(0, 0); }
    void* GetData() const;
    // The file's size (low 32 bits), 0xFFFFFFFF when no file is open.
    unsigned long GetSize() const;

protected:
    Result _Load(const wchar_t* lpPath, unsigned long dwAccess);
    Result _Create(const wchar_t* lpPath, unsigned long dwSize, unsigned long dwAccess);
    Result _MapFile(const wchar_t* lpPath);
    void _UnMapView();

    void* hFile;
    void* hMapping;
    void* lpView;
    CSys_String kName;
    unsigned long dwGranularity;
    unsigned long dwViewOffset;
    int bReadOnly;
};

// Walks a folder and its subfolders and reports files (and on request
// folders) to OnFile. Folders are reached by absolute paths: a walk never
// changes the process's current folder.
class CORE_API CFile_TreeParser
{
public:
    enum
    {
        Flag_Files = 0x1,
        Flag_Folders = 0x2,
        Flag_NoRecursion = 0x80000000,
        DefaultDepth = 100000,
        MaxPath = 2048,
    };

    CFile_TreeParser();

    // lpFolder: the absolute path of the folder holding the entry; lpName:
    // its name with extension; lpExtension: its extension with the dot, or
    // empty for a folder. The result is not looked at.
    virtual Result OnFile(const wchar_t* lpFolder, const wchar_t* lpName, const wchar_t* lpExtension,
                          void* lpUserData) = 0;

    Result StartParsing(const wchar_t* lpFolder, unsigned long dwFlags, unsigned long* lpCount, void* lpUserData,
                        unsigned long& dwDepth);
    Result StartParsing(const wchar_t* lpFolder, unsigned long dwFlags, unsigned long* lpCount, void* lpUserData);

protected:
    ~CFile_TreeParser() {}
    void _ListFolder(const wchar_t* lpFolder, unsigned long& dwDepth);

    unsigned long dwFlags;
    unsigned long dwCounter;
    void* lpUserData;
};
