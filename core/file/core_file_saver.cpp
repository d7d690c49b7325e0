/*
 * Writes UTF-16 lines and raw bytes to a file or into a CFile_Parser, bit-inverted for scrambled
 * text. One of the Save calls opens the target, and Close ends it and reports whether any write
 * failed. Every piece passes through WriteBytes, which sends it to memory, to the gathered log
 * line, to the block buffer or straight to the file. A replacing save works on a temporary file
 * that takes the target's place only after everything succeeded. The process log differs from
 * other savers: its typed lines gather in one shared buffer that its lock protects.
 */
#include "core_file_saver.h"

#include "core_file_parser.h"
#include "core_system_format.h"
#include "core_templates.h"

#include <cstdarg>
#include <cstring>
#include <cwchar>
#include <new>
#include <windows.h>

namespace
{
enum : wchar_t
{
    // Stored low byte first this gives FF FE, the mark CFile_Parser looks for.
    Unit_Mark = 0xFEFF,
    Unit_Tab = 0x0009
};

inline wchar_t Invert(wchar_t c) { return static_cast<wchar_t>(~c); }

void InvertUnits(wchar_t* lpUnits, unsigned long dwCount)
{
    for (unsigned long i = 0; i < dwCount; ++i)
        lpUnits[i] = Invert(lpUnits[i]);
}

// Holds the log's lock for the length of one Write.
class CLogLockScope
{
public:
    // Takes over a lock the caller has already tried to enter; bEntered tells whether there is
    // anything to leave. The destructor then covers every return path of Write.
    CLogLockScope(int bEntered, CFile_Saver* lpSaver, void (CFile_Saver::*fnLeave)())
        : bHeld(bEntered), lpOwner(lpSaver), fnRelease(fnLeave)
    {
    }
    ~CLogLockScope()
    {
        if (bHeld)
            (lpOwner->*fnRelease)();
    }

private:
    int bHeld;
    CFile_Saver* lpOwner;
    void (CFile_Saver::*fnRelease)();
};

// A log line (its markup, text and line end) gathers here and goes to the
// file in one write: the file stays whole line by line, at a fifth of the
// system calls. One thread gathers at a time, inside the log's lock; a write
// the line's callback makes to the log nests in the line, other threads'
// writes outside the lock go out directly. (No thread_local: its destructors
// would outlive this library at unload.)
struct SLineGather
{
    // Room for the longest text and 512 more units for markup and line end. What does not fit
    // makes WriteBytes send the gathered part out early.
    unsigned char kBytes[(Saver_LineSize + 512) * sizeof(wchar_t)];
    unsigned long dwCount = 0;
    unsigned long dwDepth = 0;
    DWORD dwOwner = 0; // the gathering thread
};
SLineGather glGather;

// The depth is tested as well because dwOwner keeps the last thread's number after its line has
// ended.
bool GatheringHere() { return glGather.dwDepth && glGather.dwOwner == GetCurrentThreadId(); }

// The gathered line to the file; a failed write marks the saver failed.
Result WriteGatheredLine(void* hFile, int* lpFailed)
{
    const DWORD dwBytes = glGather.dwCount;
    // Cleared before the write, so a failed line is not sent again and the next one starts empty.
    glGather.dwCount = 0;
    DWORD dwWritten = 0;
    if (!WriteFile(static_cast<HANDLE>(hFile), glGather.kBytes, dwBytes, &dwWritten, nullptr) || dwWritten != dwBytes)
    {
        *lpFailed = 1;
        return Res_Error;
    }
    return Res_Ok;
}

// Gathers the line of one typed log Write on this thread.
class CLineGatherScope
{
public:
    // Starts a line when no thread is gathering, or nests in this thread's own line. While another
    // thread gathers, the scope stays inactive and changes nothing.
    explicit CLineGatherScope(bool bGather) : bActive(bGather && (!glGather.dwDepth || GatheringHere()))
    {
        if (!bActive)
            return;
        glGather.dwOwner = GetCurrentThreadId();
        ++glGather.dwDepth;
    }
    ~CLineGatherScope()
    {
        if (bActive)
            --glGather.dwDepth;
    }
    CLineGatherScope(const CLineGatherScope&) = delete;
    CLineGatherScope& operator=(const CLineGatherScope&) = delete;
    // The outermost line takes what was gathered.
    bool Outermost() const { return bActive && glGather.dwDepth == 1; }

private:
    bool bActive;
};
} // namespace

namespace
{
// 0 means that no failure is arranged.
LONG glWriteFailureCountdown = 0;

// Counts one write down; true for the one that is to fail.
bool WriteFailsForTests()
{
    LONG lSeen = glWriteFailureCountdown;
    while (lSeen > 0)
    {
        // Another thread may have counted down in between; then the loop goes on with the value it
        // left. From 3, the calls give false, false and true, and the counter rests at 0.
        LONG lPrevious = InterlockedCompareExchange(&glWriteFailureCountdown, lSeen - 1, lSeen);
        if (lPrevious == lSeen)
            return lSeen == 1;
        lSeen = lPrevious;
    }
    return false;
}

// The caller owns the copy and frees it with delete[]; null when memory runs out.
wchar_t* CopyName(const wchar_t* lpName)
{
    const size_t dwLength = wcslen(lpName) + 1;
    wchar_t* lpCopy = new (std::nothrow) wchar_t[dwLength];
    if (lpCopy)
        wmemcpy(lpCopy, lpName, dwLength);
    return lpCopy;
}
} // namespace

// 1 makes the next WriteBytes call fail, 0 switches this off. Writes to the process log are not
// counted.
void CFile_Saver::SetWriteFailureForTests(unsigned long dwNth)
{
    InterlockedExchange(&glWriteFailureCountdown, static_cast<LONG>(dwNth));
}

CFile_Saver::CFile_Saver()
    : dwScrambled(0), hFile(nullptr), dwBlockDepth(0), dwInsetSize(3), lpWriteCallback(nullptr),
      lpCallbackUserData(nullptr), bUnicode(0), bWriteFailed(0), lpMemoryTarget(nullptr), lpBuffer(nullptr),
      dwBuffered(0), bFileStarted(0), lpTargetName(nullptr), lpTempName(nullptr)
{
    szLine[0] = 0;
}

// Close comes first because it still flushes lpBuffer. Its result is lost here, so a caller who
// needs to know whether the save succeeded must call Close itself.
CFile_Saver::~CFile_Saver()
{
    Close();
    delete[] lpBuffer;
}

// A read-only file is never replaced (also where the process could override
// the protection).
Result CFile_Saver::OpenFile(const wchar_t* lpFileName, int bScrambled)
{
    // Share mode 0 keeps others from opening the file during the save. An existing file is emptied
    // at once, which is why SaveReplacing passes a temporary name.
    HANDLE hNew = CreateFileW(lpFileName, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (hNew == INVALID_HANDLE_VALUE)
        return Res_Error;
    hFile = hNew;
    dwScrambled = bScrambled ? 1 : 0;
    bWriteFailed = 0;
    dwBuffered = 0;
    bFileStarted = 0;
    // The buffer is kept from one file to the next until the destructor frees it.
    if (!lpBuffer)
        lpBuffer = new (std::nothrow) unsigned char[BufferSize]; // without it every write goes out at once
    return Res_Ok;
}

// Ends a save still in progress first; its result is not passed on. The old content is lost as
// soon as the file opens.
Result CFile_Saver::Save(const wchar_t* lpFileName, int bScrambled)
{
    Close();
    if (!lpFileName)
        return Res_Error;
    DWORD dwAttributes = GetFileAttributesW(lpFileName);
    if (dwAttributes != INVALID_FILE_ATTRIBUTES && (dwAttributes & FILE_ATTRIBUTE_READONLY))
        return Res_Error;
    return OpenFile(lpFileName, bScrambled);
}

// Prepares a temporary file next to the target; Finish moves it into place. Lying in the same
// folder, it can be renamed without a copy between volumes.
Result CFile_Saver::SaveReplacing(const wchar_t* lpFileName, int bScrambled)
{
    Close();
    if (!lpFileName || !lpFileName[0])
        return Res_Error;
    DWORD dwAttributes = GetFileAttributesW(lpFileName);
    if (dwAttributes != INVALID_FILE_ATTRIBUTES &&
        (dwAttributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY)))
        return Res_Error;
    static LONG slSerial = 0;
    wchar_t szSuffix[48];
    // Process number and serial keep parallel saves apart: the first save of "a.txt" in process
    // 1234 uses "a.txt.1234_1.saving".
    _snwprintf(szSuffix, 48, L".%lu_%ld.saving", GetCurrentProcessId(), InterlockedIncrement(&slSerial));
    szSuffix[47] = 0;
    lpTargetName = CopyName(lpFileName);
    // 48 covers the longest suffix with its terminator.
    lpTempName = new (std::nothrow) wchar_t[wcslen(lpFileName) + 48];
    if (!lpTargetName || !lpTempName)
    {
        ReleaseNames();
        return Res_Error;
    }
    wcscpy(lpTempName, lpFileName);
    wcscat(lpTempName, szSuffix);
    if (OpenFile(lpTempName, bScrambled) != Res_Ok)
    {
        // The names must go here: Finish takes a set lpTempName as the sign of a replacing save,
        // also for a later plain one.
        ReleaseNames();
        return Res_Error;
    }
    return Res_Ok;
}

void CFile_Saver::ReleaseNames()
{
    delete[] lpTargetName;
    delete[] lpTempName;
    lpTargetName = lpTempName = nullptr;
}

// Gives the state of the whole save, so an earlier failure is reported even when nothing is
// buffered.
Result CFile_Saver::Flush()
{
    if (!hFile || !dwBuffered)
        return bWriteFailed ? Res_Error : Res_Ok;
    const unsigned long dwBytes = dwBuffered;
    // Cleared before the write, so that a failed block is not written a second time.
    dwBuffered = 0;
    DWORD dwWritten = 0;
    if (!WriteFile(static_cast<HANDLE>(hFile), lpBuffer, dwBytes, &dwWritten, nullptr) || dwWritten != dwBytes)
        bWriteFailed = 1;
    return bWriteFailed ? Res_Error : Res_Ok;
}

// Closes the file; a replacing save then puts the temporary in the target's
// place, or removes it when anything failed.
Result CFile_Saver::Finish()
{
    // The result can be ignored because Flush records a failure in bWriteFailed.
    Flush();
    // The content must have reached the disk before the name changes over, or a crash could leave
    // an incomplete file under the target's name.
    if (lpTempName && !bWriteFailed && !FlushFileBuffers(static_cast<HANDLE>(hFile)))
        bWriteFailed = 1;
    // The handle must be closed before the move, since the file was opened without sharing. A
    // failed close counts as a failed save.
    if (!CloseHandle(static_cast<HANDLE>(hFile)))
        bWriteFailed = 1;
    hFile = nullptr;
    if (lpTempName)
    {
        if (!bWriteFailed && !MoveFileExW(lpTempName, lpTargetName, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
            bWriteFailed = 1;
        // After any failure the temporary is removed and the target keeps its old content.
        if (bWriteFailed)
            DeleteFileW(lpTempName);
        ReleaseNames();
    }
    return bWriteFailed ? Res_Error : Res_Ok;
}

// A memory target is only let go; it belongs to the caller. With nothing open this gives Res_Ok,
// so only the first Close after a save tells its outcome; HasWriteFailed keeps it longer.
Result CFile_Saver::Close()
{
    if (lpMemoryTarget)
    {
        lpMemoryTarget = nullptr;
        dwBlockDepth = 0;
        return bWriteFailed ? Res_Error : Res_Ok;
    }
    dwBlockDepth = 0;
    if (hFile)
        return Finish();
    return Res_Ok;
}

// Appends to what the parser already holds. The parser must stay alive until Close.
Result CFile_Saver::SaveToMemory(CFile_Parser* lpTarget, int bScrambled)
{
    Close();
    if (!lpTarget)
        return Res_Error;
    lpMemoryTarget = lpTarget;
    dwScrambled = bScrambled ? 1 : 0;
    bWriteFailed = 0;
    return Res_Ok;
}

Result CFile_Saver::WriteBytes(const void* lpBytes, unsigned long dwBytes)
{
    if (glWriteFailureCountdown && this != Log && WriteFailsForTests())
    {
        bWriteFailed = 1;
        return Res_Error;
    }
    if (lpMemoryTarget)
    {
        if (lpMemoryTarget->AddMemory(lpBytes, dwBytes))
            return Res_Ok;
        bWriteFailed = 1;
        return Res_Error;
    }
    // The process log goes out line by line, so that it is complete when the
    // process ends unexpectedly; other files in blocks.
    if (bWriteFailed)
        return Res_Error;
    // The file's very first write is not gathered. Later pieces of a typed log line collect here
    // while they fit.
    if (this == Log && GatheringHere() && bFileStarted && dwBytes <= sizeof(glGather.kBytes) - glGather.dwCount)
    {
        memcpy(glGather.kBytes + glGather.dwCount, lpBytes, dwBytes);
        glGather.dwCount += dwBytes;
        return Res_Ok;
    }
    // The piece no longer fits: the gathered part goes out first to keep the order, then the piece
    // itself is written directly below.
    if (this == Log && GatheringHere() && glGather.dwCount && WriteGatheredLine(hFile, &bWriteFailed) != Res_Ok)
        return Res_Error;
    if (!lpBuffer || this == Log || dwBytes >= BufferSize || !bFileStarted)
    {
        bFileStarted = 1;
        // Buffered bytes are older and must reach the file before this piece.
        if (dwBuffered && Flush() != Res_Ok)
            return Res_Error;
        return WriteToFile(lpBytes, dwBytes);
    }
    // dwBytes is below BufferSize here, so the piece fits once the buffer is empty.
    if (dwBuffered + dwBytes > BufferSize && Flush() != Res_Ok)
        return Res_Error;
    memcpy(lpBuffer + dwBuffered, lpBytes, dwBytes);
    dwBuffered += dwBytes;
    return Res_Ok;
}

Result CFile_Saver::WriteToFile(const void* lpBytes, unsigned long dwBytes)
{
    DWORD dwWritten = 0;
    if (!WriteFile(static_cast<HANDLE>(hFile), lpBytes, dwBytes, &dwWritten, nullptr) || dwWritten != dwBytes)
    {
        bWriteFailed = 1;
        return Res_Error;
    }
    return Res_Ok;
}

// Scrambled units are inverted in a local copy, because the caller's text must not change. 1300
// units go out as 512, 512 and 276. A failed part does not end the loop, but the error is kept for
// the result.
Result CFile_Saver::WriteUnits(const wchar_t* lpUnits, unsigned long dwCount)
{
    if (!IsOpen())
        return Res_NoFileOpen;
    if (!dwCount)
        return Res_Ok;
    if (!dwScrambled)
        return WriteBytes(lpUnits, dwCount * sizeof(wchar_t));
    wchar_t szChunk[512];
    Result kResult = Res_Ok;
    while (dwCount)
    {
        unsigned long dwPart = Min<unsigned long>(dwCount, 512);
        for (unsigned long i = 0; i < dwPart; ++i)
            szChunk[i] = Invert(lpUnits[i]);
        if (!WriteBytes(szChunk, dwPart * sizeof(wchar_t)))
            kResult = Res_Error;
        lpUnits += dwPart;
        dwCount -= dwPart;
    }
    return kResult;
}

Result CFile_Saver::WriteLineEnd()
{
    static const wchar_t kLineEnd[2] = {L'\r', L'\n'};
    return WriteUnits(kLineEnd, 2);
}

// Type 0 writes a plain line indented by the block depth. Other types write a log line: level
// markup, text, closing markup and line end, without indentation. Text is built in the member
// szLine, so for the log the lock has to be held until the line is done.
Result CFile_Saver::Write(unsigned long dwType, const wchar_t* lpFormat, ...)
{
    if (!IsOpen())
        return Res_NoFileOpen;
    const int bLocked = EnterLogLock();
    CLogLockScope kLock(bLocked, this, &CFile_Saver::LeaveLogLock);
    int bFailed = 0;
    // The mark goes out before gathering begins and before any text.
    if (!bUnicode)
    {
        wchar_t cMark = Unit_Mark;
        bFailed |= !WriteUnits(&cMark, 1);
        bUnicode = 1;
    }
    // Declared after kLock and so destroyed before it: the shared gather state is released while
    // the lock is still held.
    CLineGatherScope kGather(bLocked && this == Log && dwType != 0);
    if (dwType != 0)
        bFailed |= !WriteLevelMarkup(dwType, 1);

    // Indentation (plain lines only) and text share the line buffer; a line
    // holds at most Saver_LineSize - 1 characters, longer text is cut.
    unsigned long dwIndent = 0;
    if (dwType == 0)
    {
        dwIndent = Min<unsigned long>(dwBlockDepth, Saver_LineSize - 1);
        wmemset(szLine, Unit_Tab, dwIndent);
    }
    va_list kArgs;
    va_start(kArgs, lpFormat);
    unsigned long dwCount = FormatBounded(szLine + dwIndent, Saver_LineSize - dwIndent, lpFormat, kArgs);
    va_end(kArgs);

    if (dwType == 0)
    {
        // One write per plain line: indentation, text and line end.
        const wchar_t szLineEnd[2] = {L'\r', L'\n'};
        unsigned long dwTotal = dwIndent + dwCount;
        // A line within two characters of the limit has no room for CR LF in szLine and goes out
        // in two writes.
        if (dwTotal + 2 <= Saver_LineSize)
        {
            szLine[dwTotal] = szLineEnd[0];
            szLine[dwTotal + 1] = szLineEnd[1];
            // The line is inverted in place together with its line end and then handed to
            // WriteBytes, as WriteUnits would invert it back.
            if (dwScrambled)
                InvertUnits(szLine, dwTotal + 2);
            bFailed |= !WriteBytes(szLine, (dwTotal + 2) * sizeof(wchar_t));
        }
        else
        {
            bFailed |= !WriteUnits(szLine, dwTotal);
            bFailed |= !WriteLineEnd();
        }
        return bFailed ? Res_Error : Res_Ok;
    }

    wchar_t* lpText = szLine;
    if (dwScrambled == 1)
        InvertUnits(lpText, dwCount);
    bFailed |= !WriteBytes(lpText, dwCount * sizeof(wchar_t));
    // Levels 2 and 3 in the low 16 bits call back, others only with Saver_CallbackFlag. The text
    // has been handed on before, because a Write to this saver from inside the callback reuses
    // szLine.
    if (lpWriteCallback && ((dwType & 0xFFFF) == 2 || (dwType & 0xFFFF) == 3 || (dwType & Saver_CallbackFlag)))
        lpWriteCallback(dwType, lpText, lpCallbackUserData);
    bFailed |= !WriteLevelMarkup(dwType, 0);
    bFailed |= !WriteLineEnd();
    // A nested line leaves its bytes in the buffer, and the outermost one writes everything in one
    // go.
    if (kGather.Outermost() && glGather.dwCount)
        bFailed |= !WriteGatheredLine(hFile, &bWriteFailed);
    return bFailed ? Res_Error : Res_Ok;
}

// The depth rises first and EndBlock lowers it last, so both braces are indented like the lines
// between them.
Result CFile_Saver::StartBlock()
{
    ++dwBlockDepth;
    return Write(0, L"{");
}

Result CFile_Saver::EndBlock()
{
    Result kResult = Write(0, L"}");
    // An unmatched EndBlock must not wrap the depth below 0.
    if (dwBlockDepth)
        --dwBlockDepth;
    return kResult;
}

// The bytes go out as they are, without mark or inversion, even in a scrambled save. The parameter
// hides the member buffer of the same name.
Result CFile_Saver::WriteBinary(const void* lpBuffer, unsigned long dwBytes)
{
    if (!lpBuffer)
        return Res_NullArgument;
    if (!dwBytes)
        return Res_ZeroLength;
    if (!IsOpen())
        return Res_NoFileOpen;
    return WriteBytes(lpBuffer, dwBytes);
}

// A null callback switches the calls off.
Result CFile_Saver::SetWriteCallback(PFN_SaverWriteCallback lpCallback, void* lpUserData)
{
    lpWriteCallback = lpCallback;
    lpCallbackUserData = lpUserData;
    return Res_Ok;
}

unsigned long CFile_Saver::GetInsetSize() const { return dwInsetSize; }

Result CFile_Saver::SetInsetSize(unsigned long dwSize)
{
    dwInsetSize = dwSize;
    return Res_Ok;
}

int CFile_Saver::GetUnicode() const { return bUnicode; }

// A nonzero flag keeps Write from putting out a mark.
Result CFile_Saver::SetUnicode(int bFlag)
{
    bUnicode = bFlag;
    return Res_Ok;
}

int CFile_Saver::IsOpen() const { return hFile || lpMemoryTarget ? 1 : 0; }
unsigned long CFile_Saver::GetBlockDepth() const { return dwBlockDepth; }
// Stays set after Close; the next successful open clears it.
int CFile_Saver::HasWriteFailed() const { return bWriteFailed; }
