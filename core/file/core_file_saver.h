// Block text writer: UTF-16 LE lines with byte-order mark and CR LF, nested
// blocks indented by tabs, optionally scrambled, binary data between lines.
// The process-wide HTML log is a saver too (levels other than 0).
#pragma once

#include "core_api.h"

class CFile_Parser;
class CFile_Saver;

// The process-wide HTML log; null before the library start-up.
extern CORE_API CFile_Saver* Log;

// Receives warnings, errors and flagged log lines: type, text, user data.
typedef Result (*PFN_SaverWriteCallback)(unsigned long dwType, const wchar_t* lpText, void* lpUserData);

enum
{
    Saver_LineSize = 8192,
    Saver_NoBreakFlag = 0x10000,
    Saver_CallbackFlag = 0x20000,
};

class CORE_API CFile_Saver
{
public:
    CFile_Saver();
    ~CFile_Saver();
    CFile_Saver(const CFile_Saver&) = delete;
    CFile_Saver& operator=(const CFile_Saver&) = delete;

    // Creates (replaces) the file at once; Res_Error when it cannot be
    // created or is read-only. For files that grow while they are read, such
    // as logs.
    Result Save(const wchar_t* lpFileName, int bScrambled);
    // The safe way to save a user's file: writes into a temporary file in the
    // same folder, and Close replaces the target with it only after every
    // write succeeded and the data was flushed to the disk; otherwise Close
    // removes the temporary and the old file stays as it was. Res_Error when
    // the target is read-only or the temporary cannot be created.
    Result SaveReplacing(const wchar_t* lpFileName, int bScrambled);
    // Writes into the data of a parser instead of a file, appending to what
    // it holds; the bytes are those a file would get.
    Result SaveToMemory(CFile_Parser* lpTarget, int bScrambled);
    // Closes the file; Res_Error when a write since Save or the close failed
    // (or, after SaveReplacing, the target could not be replaced).
    Result Close();
    // Writes what the file output holds back. Output to a file goes out in
    // large blocks (the first write and the log's lines at once), so a failed
    // write may show at a later Write, at Flush or at Close; once a write to
    // a file failed, every further write reports Res_Error.
    Result Flush();

    // Anomaly switch for tests, off unless a test sets it: after
    // SetWriteFailureForTests(n) the nth write from then on of any saver but
    // the process log fails, once; 0 switches it off. Not for use outside
    // tests.
    static void SetWriteFailureForTests(unsigned long dwNth);

    // One line: type 0 is a plain block-format line, other types are log
    // levels. Res_NoFileOpen without file; Res_Error when the write failed.
    Result Write(unsigned long dwType, const wchar_t* lpFormat, ...);
    Result StartBlock();
    Result EndBlock();
    Result WriteBinary(const void* lpBuffer, unsigned long dwBytes);

    Result SetWriteCallback(PFN_SaverWriteCallback lpCallback, void* lpUserData);
    unsigned long GetInsetSize() const;
    Result SetInsetSize(unsigned long dwSize);
    int GetUnicode() const;
    Result SetUnicode(int bFlag);

    // Beyond the stored fields: whether the file is open, the block depth,
    // and whether a write failed since the last Save.
    int IsOpen() const;
    unsigned long GetBlockDepth() const;
    int HasWriteFailed() const;

    // HTML documents other than the log (bodies live with the log).
    Result BeginHtml(const wchar_t* lpTitle);
    Result EndHtml();

    // Raw pieces for the log markup: units as they stand (scrambled when the
    // saver is) and the line end.
    Result WriteUnits(const wchar_t* lpUnits, unsigned long dwCount);
    Result WriteLineEnd();

private:
    enum { BufferSize = 256 * 1024 };

    Result WriteBytes(const void* lpBytes, unsigned long dwBytes);
    Result WriteToFile(const void* lpBytes, unsigned long dwBytes);
    Result OpenFile(const wchar_t* lpFileName, int bScrambled);
    Result Finish();
    void ReleaseNames();
    // Log side (bodies with the log): the lock of Log, and the markup written
    // before (bOpening 1) and after the text of a log line.
    int EnterLogLock();
    void LeaveLogLock();
    Result WriteLevelMarkup(unsigned long dwType, int bOpening);

    unsigned long dwScrambled;
    void* hFile;
    unsigned long dwBlockDepth;
    wchar_t szLine[Saver_LineSize];
    unsigned long dwInsetSize;
    PFN_SaverWriteCallback lpWriteCallback;
    void* lpCallbackUserData;
    int bUnicode;
    int bWriteFailed;
    CFile_Parser* lpMemoryTarget;
    unsigned char* lpBuffer; // file output not yet written, dwBuffered bytes
    unsigned long dwBuffered;
    int bFileStarted; // the first write went out (at once, so a file that takes nothing shows there)
    wchar_t* lpTargetName; // SaveReplacing: the file Close replaces
    wchar_t* lpTempName;   // and the temporary written meanwhile
};
