// CFile_System: the open and save dialogs of the editor, restricted to the
// root folder, and the path splitter.
#pragma once

#include "core_api.h"

struct HWND__;
typedef HWND__* HWND;

class CORE_API CFile_System
{
public:
    enum { BufferSize = 2048 };

    // One entry of a dialog's type list: a description and an extension
    // without dot or star (txt).
    struct STypeData
    {
        wchar_t szDescription[BufferSize];
        wchar_t szExtension[BufferSize];
    };

    // Parts that PathFromString gives.
    enum : unsigned long
    {
        Path_Drive = 0,
        Path_DriveAndFolder = 1,
        Path_Folder = 2,
        Path_NameAndExtension = 3,
        Path_Extension = 4,
        Path_Name = 5,
    };

    CFile_System() {}
    ~CFile_System() {}

    // All out buffers hold BufferSize characters.
    static Result GetLoadName(const STypeData* lpTypes, unsigned long dwNumTypes, const wchar_t* lpFolder, HWND hOwner,
                              wchar_t* lpOutPath, int bRestrict);
    static Result GetLoadName(const wchar_t* lpDescription, const wchar_t* lpExtension, const wchar_t* lpFolder,
                              HWND hOwner, wchar_t* lpOutPath, int bRestrict);
    static Result GetSaveName(const STypeData* lpTypes, unsigned long dwNumTypes, const wchar_t* lpFolder, HWND hOwner,
                              wchar_t* lpOutPath);
    static Result GetSaveName(const wchar_t* lpDescription, const wchar_t* lpExtension, const wchar_t* lpFolder,
                              HWND hOwner, wchar_t* lpOutPath);
    // The chosen file's path relative to the base folder.
    static Result GetRelativeLoadName(const wchar_t* lpBaseFolder, const wchar_t* lpDescription,
                                      const wchar_t* lpExtension, const wchar_t* lpFolder, HWND hOwner,
                                      wchar_t* lpOutPath);

    // The save or load dialog's file ("desc" files and all files, starting in
    // lpFolder, loading not restricted to the root), relative to the working
    // folder when it lies inside it, else as chosen; *lpInside (optional)
    // tells which. Res_Error when the dialog was cancelled.
    static Result GetWorkingFolderName(bool bSave, const wchar_t* lpDescription, const wchar_t* lpExtension,
                                       const wchar_t* lpFolder, HWND hOwner, wchar_t* lpOutPath, int* lpInside);

    static Result PathFromString(unsigned long dwType, const wchar_t* lpFullPath, wchar_t* lpOutText);

    // The dialog's filter: "desc (*.ext)", "*.ext" for every entry, ended by
    // an empty pair, in at most dwSize characters. Entries that do not fit
    // are left out. Gives the characters used, the final terminator included.
    static unsigned long BuildFilter(const STypeData* lpTypes, unsigned long dwNumTypes, wchar_t* lpFilter,
                                     unsigned long dwSize);

    // The part of the path inside the folder (what follows the folder and
    // its separator), or null when the path is not inside it. The folder
    // must end at a separator of the path ("C:\data2\x" is not inside
    // "C:\data"); letter case does not matter, and "\" and "/" are the same
    // separator. An empty or null folder holds nothing.
    static const wchar_t* GetPathInFolder(const wchar_t* lpPath, const wchar_t* lpFolder);
    static int IsPathInFolder(const wchar_t* lpPath, const wchar_t* lpFolder)
    {
        return GetPathInFolder(lpPath, lpFolder) ? 1 : 0;
    }
};
