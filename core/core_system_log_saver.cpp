// TEMPORARY stand-in writer, see core_system_log_saver.h.
#include "core_system_log_saver.h"

#if !__has_include("core_file_saver.h")
#include "core_system_log.h"
#include "core_system_thread.h"

#include <windows.h>
#include <cstdarg>
#include <cstdio>

CFile_Saver::CFile_Saver() : hFile(nullptr), szLine{}, lpCallback(nullptr), lpUserData(nullptr), bUnicode(0) {}
CFile_Saver::~CFile_Saver() { Close(); }

Result CFile_Saver::Save(const wchar_t* lpFileName, int)
{
    // The previous file is closed first, so after a failed open the writer has no file at all.
    Close();
    HANDLE h = CreateFileW(lpFileName, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return Res_Error;
    // Only a valid handle is stored; the other methods test hFile against null, which
    // INVALID_HANDLE_VALUE would pass.
    hFile = h;
    return Res_Ok;
}

Result CFile_Saver::Close()
{
    if (hFile)
        CloseHandle(hFile);
    // Cleared so that a second Close, or the destructor after it, does not close the handle twice.
    hFile = nullptr;
    return Res_Ok;
}

Result CFile_Saver::WriteBinary(const void* lpBuffer, unsigned long dwSize)
{
    if (!lpBuffer)
        return Res_NullArgument;
    if (!dwSize)
        return Res_ZeroLength;
    if (!hFile)
        return Res_NoFileOpen;
    DWORD dwWritten = 0;
    WriteFile(hFile, lpBuffer, dwSize, &dwWritten, nullptr);
    return Res_Ok;
}

Result CFile_Saver::SetWriteCallback(SaverWriteCallback lpNewCallback, void* lpNewUserData)
{
    lpCallback = lpNewCallback;
    lpUserData = lpNewUserData;
    return Res_Ok;
}

Result CFile_Saver::Write(unsigned long dwType, const wchar_t* lpFormat, ...)
{
    if (!hFile)
        return Res_NoFileOpen;
    // Only the process log is locked; other writers skip the lock.
    CSys_Synchronizer* lpLock = this == Log ? GetLogSynchronizer() : nullptr;
    if (lpLock)
        lpLock->Begin();
    // The byte order mark goes out once, before the first text, unless bUnicode was already set.
    if (!bUnicode)
    {
        wchar_t wMark = 0xFEFF;
        WriteBinary(&wMark, 2);
        bUnicode = 1;
    }
    if (dwType)
        WriteHtmlTag(this, dwType, 1);
    va_list kArgs;
    va_start(kArgs, lpFormat);
    int iLength = _vsnwprintf(szLine, 8191, lpFormat, kArgs);
    va_end(kArgs);
    // A negative count covers text that did not fit; the cut leaves room for the terminator in the
    // 8192 characters.
    if (iLength < 0 || iLength > 8191)
        iLength = 8191;
    szLine[iLength] = 0;
    if (iLength)
        WriteBinary(szLine, iLength * 2);
    unsigned long dwLevel = dwType & 0xFFFF;
    // Levels 2 and 3 reach the callback, as does any type with bit 0x20000: 0x20001 has level 1
    // but is still reported. The callback runs before the log lock is released.
    if (lpCallback && (dwLevel == 2 || dwLevel == 3 || (dwType & 0x20000)))
        lpCallback(dwType, szLine, lpUserData);
    if (dwType)
        WriteHtmlTag(this, dwType, 0);
    // Two wide characters of two bytes each, hence 4.
    WriteBinary(L"\r\n", 4);
    if (lpLock)
        lpLock->End();
    return Res_Ok;
}
#endif
