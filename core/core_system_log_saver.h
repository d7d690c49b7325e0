// The writer the log code uses. TEMPORARY: until the block text writer is in
// the library, a minimal writer with the same interface stands in for it;
// once core_file_saver.h exists this header only forwards to it.
#pragma once

#if __has_include("core_file_saver.h")
#include "core_file_saver.h"
#else
#include "core_api.h"

typedef Result (*SaverWriteCallback)(unsigned long dwType, const wchar_t* lpText, void* lpUserData);

class CORE_API CFile_Saver
{
public:
    CFile_Saver();
    ~CFile_Saver();
    CFile_Saver(const CFile_Saver&) = delete;
    CFile_Saver& operator=(const CFile_Saver&) = delete;

    Result Save(const wchar_t* lpFileName, int bScrambled);
    Result Close();
    Result Write(unsigned long dwType, const wchar_t* lpFormat, ...);
    Result WriteBinary(const void* lpBuffer, unsigned long dwSize);
    Result SetWriteCallback(SaverWriteCallback lpCallback, void* lpUserData);
    int GetUnicode() { return bUnicode; }
    Result SetUnicode(int bFlag)
    {
        bUnicode = bFlag;
        return Res_Ok;
    }

private:
    void* hFile;
    wchar_t szLine[8192];
    SaverWriteCallback lpCallback;
    void* lpUserData;
    int bUnicode;
};
#endif
