/*
 * Gathers text helpers used around parsing: splitting words off a line, converting results and
 * flags to words, reading typed node arguments, comparing in natural order, handling paths below a
 * root folder, listing files and packing arguments into bytes. Most functions stand alone and work
 * on buffers the caller owns. The path functions share the root text and its length, which
 * SetRootPath sets together and the others rely on. File listing takes its base from the current
 * working folder instead, not from that root.
 */
#include "core_system_text.h"

#include "core_system_datanode.h"
#include "core_system_string.h"
#include "core_templates_graph.h"

#include <windows.h>
#include <cwchar>
#include <cwctype>

namespace
{

wchar_t szRootPath[2048] = {0};
unsigned long dwRootPathLength = 0;
} // namespace

// Tests whether lpLine begins with lpText; what follows is ignored, so "str:" matches "str: x". An
// empty lpText matches only an empty line. A shorter line ends the loop at its terminator, which
// differs from the expected character.
int RecognizeString(const wchar_t* lpText, const wchar_t* lpLine)
{
    if (!lpText || !lpLine)
        return 0;
    if (!*lpText)
        return *lpLine ? 0 : 1;
    for (unsigned long i = 0; lpText[i]; ++i)
        if (lpLine[i] != lpText[i])
            return 0;
    return 1;
}

int CompareStrings(const wchar_t* lpA, const wchar_t* lpB)
{
    // Two null pointers count as equal, a null and a text do not.
    if (!lpA || !lpB)
        return lpA == lpB ? 1 : 0;
    return wcscmp(lpA, lpB) == 0 ? 1 : 0;
}

// Splits the first word off lpLine in place. lpOutput, if given, needs room for the whole line and
// its terminator, since a line without a mark is copied in full.
Result MoveStringToMark(wchar_t* lpLine, wchar_t cMark1, wchar_t cMark2, wchar_t* lpOutput)
{
    if (!lpLine)
    {
        if (lpOutput)
            lpOutput[0] = 0;
        return Res_Error;
    }
    wchar_t* lpMark = lpLine;
    while (*lpMark && *lpMark != cMark1 && *lpMark != cMark2)
        ++lpMark;
    if (lpOutput)
    {
        size_t dwCount = static_cast<size_t>(lpMark - lpLine);
        wmemmove(lpOutput, lpLine, dwCount);
        lpOutput[dwCount] = 0;
    }
    // Without a mark the line stays as it is and the result is Res_Error, yet lpOutput already
    // holds the text. A loop over words therefore gets its last word together with Res_Error.
    if (!*lpMark)
        return Res_Error;
    // Drop the word and the mark; while the rest begins with a mark, cut it
    // again up to and including its next space or tab.
    wchar_t* lpRest = lpMark + 1;
    // With blanks as marks this skips repeated ones: "move  fast" becomes "fast". With ',' as
    // mark, "a,,b c" becomes "c", because the second comma cuts up to the space.
    while (*lpRest && (*lpRest == cMark1 || *lpRest == cMark2))
    {
        wchar_t* lpBlank = lpRest;
        while (*lpBlank && *lpBlank != L' ' && *lpBlank != L'\t')
            ++lpBlank;
        if (!*lpBlank)
            break; // that cut finds no blank and leaves the line as it is
        lpRest = lpBlank + 1;
    }
    wmemmove(lpLine, lpRest, wcslen(lpRest) + 1);
    return Res_Ok;
}

Result MoveString(wchar_t* lpLine, wchar_t* lpOutput) { return MoveStringToMark(lpLine, L' ', L'\t', lpOutput); }

// Copies the first part of a path and reports where its separator stands: "maps\a.txt" gives
// "maps" and index 4. Without a separator the whole text is copied, lpIndex keeps its value and
// Res_Error returns.
Result GetFolderFromString(const wchar_t* lpPath, wchar_t* lpOutput, unsigned long* lpIndex)
{
    if (!lpOutput)
        return Res_NullDestination;
    if (!lpPath)
    {
        lpOutput[0] = 0;
        return Res_Error;
    }
    unsigned long i = 0;
    for (; lpPath[i] && lpPath[i] != L'\\' && lpPath[i] != L'/'; ++i)
        lpOutput[i] = lpPath[i];
    lpOutput[i] = 0;
    if (!lpPath[i])
        return Res_Error;
    if (lpIndex)
        *lpIndex = i;
    return Res_Ok;
}

// Every code other than Res_Ok becomes "Res_Error", so a more specific code does not survive a
// round trip through text.
const wchar_t* StringFromResult(Result kResult) { return kResult == Res_Ok ? L"Res_Ok" : L"Res_Error"; }

Result ResultFromString(const wchar_t* lpText) { return RecognizeWord(L"Res_Ok", lpText) ? Res_Ok : Res_Error; }

const wchar_t* StringFromBool(int bValue) { return bValue == 1 ? L"true" : L"false"; }

int BoolFromString(const wchar_t* lpText) { return RecognizeWord(L"true", lpText) ? 1 : 0; }

// ---------------------------------------------------------------------------
// Graph node arguments
// ---------------------------------------------------------------------------
namespace
{
// Type_None accepts an argument of any type. A missing argument and one of the wrong type both
// give null, so the numeric readers below answer 0 for either and a caller cannot tell them from a
// stored 0.
CSys_Argument* FindArgument(TKNode<CSys_DataNode>* lpNode, const wchar_t* lpName, int bLookupFlag,
                            unsigned long dwType)
{
    if (!lpNode)
        return nullptr;
    CSys_Argument* lpArgument = lpNode->GetDataByName(lpName, bLookupFlag);
    return lpArgument && (dwType == CSys_ArgumentData::Type_None || lpArgument->GetType() == dwType) ? lpArgument
                                                                                                      : nullptr;
}
} // namespace

int IsNodeOfType(TKNode<CSys_DataNode>* lpNode, const wchar_t* lpType)
{
    if (!lpNode || !lpType)
        return 0;
    return wcscmp(lpNode->GetName()->Get(), lpType) == 0 ? 1 : 0;
}

int ScanNodeArgument_Int(TKNode<CSys_DataNode>* lpNode, const wchar_t* lpName, int bLookupFlag)
{
    CSys_Argument* lpArgument = FindArgument(lpNode, lpName, bLookupFlag, CSys_ArgumentData::Type_Int);
    return lpArgument ? lpArgument->GetInt() : 0;
}

int ScanNodeArgument_Bool(TKNode<CSys_DataNode>* lpNode, const wchar_t* lpName, int bLookupFlag)
{
    CSys_Argument* lpArgument = FindArgument(lpNode, lpName, bLookupFlag, CSys_ArgumentData::Type_Bool);
    return lpArgument ? lpArgument->GetBool() : 0;
}

float ScanNodeArgument_Float(TKNode<CSys_DataNode>* lpNode, const wchar_t* lpName, int bLookupFlag)
{
    CSys_Argument* lpArgument = FindArgument(lpNode, lpName, bLookupFlag, CSys_ArgumentData::Type_Float);
    return lpArgument ? lpArgument->GetFloat() : 0.0f;
}

const wchar_t* ScanNodeArgument_String(TKNode<CSys_DataNode>* lpNode, const wchar_t* lpName, int bLookupFlag)
{
    CSys_Argument* lpArgument = FindArgument(lpNode, lpName, bLookupFlag, CSys_ArgumentData::Type_None);
    const wchar_t* lpText = lpArgument ? lpArgument->GetString() : nullptr;
    return lpText ? lpText : L"";
}

// ---------------------------------------------------------------------------
// Natural order
// ---------------------------------------------------------------------------
namespace
{
inline bool IsDigit(wchar_t c) { return c >= L'0' && c <= L'9'; }

// Digit runs with a leading zero compare like fractions: digit by digit.
int CompareLeft(const wchar_t* a, const wchar_t* b)
{
    for (;; ++a, ++b)
    {
        bool bA = IsDigit(*a), bB = IsDigit(*b);
        if (!bA && !bB)
            return 0;
        if (!bA)
            return -1;
        if (!bB)
            return 1;
        if (*a < *b)
            return -1;
        if (*a > *b)
            return 1;
    }
}

// Other runs compare like numbers: the longer run is larger, else the first
// differing digit decides.
int CompareRight(const wchar_t* a, const wchar_t* b)
{
    int iBias = 0;
    for (;; ++a, ++b)
    {
        bool bA = IsDigit(*a), bB = IsDigit(*b);
        if (!bA && !bB)
            return iBias;
        if (!bA)
            return -1;
        if (!bB)
            return 1;
        if (!iBias)
            iBias = *a < *b ? -1 : (*a > *b ? 1 : 0);
    }
}

int NaturalCompare(const wchar_t* a, const wchar_t* b, bool bFoldCase)
{
    if (!a || !b)
        return a == b ? 0 : (a ? 1 : -1);
    for (;;)
    {
        // Blanks are skipped before each comparison, so "a b" and "ab" count as equal.
        while (iswspace(*a))
            ++a;
        while (iswspace(*b))
            ++b;
        wchar_t ca = *a, cb = *b;
        if (IsDigit(ca) && IsDigit(cb))
        {
            int iResult = (ca == L'0' || cb == L'0') ? CompareLeft(a, b) : CompareRight(a, b);
            // A zero result means identical digit runs, so the loop goes on character by
            // character. "file2" and "file10" are settled here: the run "10" is longer, which
            // gives -1.
            if (iResult)
                return iResult;
        }
        if (!ca && !cb)
            return 0;
        if (bFoldCase)
        {
            ca = static_cast<wchar_t>(towupper(ca));
            cb = static_cast<wchar_t>(towupper(cb));
        }
        if (ca < cb)
            return -1;
        if (ca > cb)
            return 1;
        ++a;
        ++b;
    }
}
} // namespace

int strnatcmp(const wchar_t* lpA, const wchar_t* lpB) { return NaturalCompare(lpA, lpB, false); }
int strnatcasecmp(const wchar_t* lpA, const wchar_t* lpB) { return NaturalCompare(lpA, lpB, true); }

// ---------------------------------------------------------------------------
// Root folder
// ---------------------------------------------------------------------------
Result SetRootPath(const wchar_t* lpPath)
{
    if (!lpPath)
        return Res_Error;
    size_t dwLength = wcslen(lpPath);
    if (dwLength >= sizeof(szRootPath) / sizeof(szRootPath[0]))
        return Res_Error;
    wmemcpy(szRootPath, lpPath, dwLength + 1);
    dwRootPathLength = static_cast<unsigned long>(dwLength);
    return Res_Ok;
}

const wchar_t* GetRootPath() { return szRootPath; }
unsigned long GetRootPathLength() { return dwRootPathLength; }
// The extra 1 is for the backslash after the root, so the root has to be stored without a trailing
// one.
unsigned long GetRootPathOffset() { return dwRootPathLength + 1; }

// With the root "C:\game", length 7, "C:\game\maps\a.txt" is cut by 8 to "maps\a.txt". The start
// of the path is not compared with the root here; IsPathInRoot does that. The result points into
// lpFullPath and lives only as long as it does.
const wchar_t* GetShortPath(const wchar_t* lpFullPath)
{
    if (!lpFullPath)
        return nullptr;
    // A path shorter than the root gives its own end rather than a pointer past it.
    size_t dwLength = wcslen(lpFullPath);
    return lpFullPath + (dwLength < dwRootPathLength + 1 ? dwLength : dwRootPathLength + 1);
}

int IsPathInRoot(const wchar_t* lpPath)
{
    if (!lpPath)
        return 0;
    return wcsncmp(lpPath, szRootPath, dwRootPathLength) == 0 ? 1 : 0;
}

// ---------------------------------------------------------------------------
// File list
// ---------------------------------------------------------------------------
namespace
{
// The path size also bounds the recursion in ListFolder: each level adds at least a backslash and
// one character, so 260 units are used up after about 130 levels.
enum { FileListPathSize = 260, FileListMaxDepth = 100000 };

// Rejects names without a dot, names whose only dot comes first, such as ".cfg", and names ending
// in a dot. ListFolder leaves such files out.
bool HasExtension(const wchar_t* lpName)
{
    const wchar_t* lpDot = wcsrchr(lpName, L'.');
    return lpDot && lpDot != lpName && lpDot[1];
}

// Walks lpFolder (a full path, without trailing backslash) and lists its
// files relative to the working folder (dwSkip characters cut off).
void ListFolder(const wchar_t* lpFolder, unsigned long dwSkip, unsigned long dwDepth,
                TPArray<CSys_String, 128>* lpList)
{
    if (dwDepth > FileListMaxDepth)
        return;
    wchar_t szPattern[FileListPathSize];
    if (_snwprintf(szPattern, FileListPathSize, L"%s\\*", lpFolder) < 0)
        return;
    // _snwprintf writes no terminator when the text fills the buffer exactly.
    szPattern[FileListPathSize - 1] = 0;
    WIN32_FIND_DATAW kFind;
    HANDLE hFind = FindFirstFileW(szPattern, &kFind);
    if (hFind == INVALID_HANDLE_VALUE)
        return;
    do
    {
        // Following these two entries would walk the same folder again or climb out of it.
        if (!wcscmp(kFind.cFileName, L".") || !wcscmp(kFind.cFileName, L".."))
            continue;
        wchar_t szPath[FileListPathSize];
        int iLength = _snwprintf(szPath, FileListPathSize, L"%s\\%s", lpFolder, kFind.cFileName);
        if (iLength < 0 || iLength >= FileListPathSize)
            continue; // longer paths are skipped
        if (kFind.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            ListFolder(szPath, dwSkip, dwDepth + 1, lpList);
        else if (HasExtension(kFind.cFileName) && static_cast<unsigned long>(iLength) > dwSkip)
        {
            CSys_String* lpEntry = lpList->Add();
            if (lpEntry)
                *lpEntry = szPath + dwSkip;
        }
    } while (FindNextFileW(hFind, &kFind));
    FindClose(hFind);
}
} // namespace

// Returns Res_Ok on every way out, so only the list shows whether something was found. Entries are
// added to what it already holds, in the order Windows reports them.
Result GetFileList(const wchar_t* lpFolder, TPArray<CSys_String, 128>* lpList)
{
    if (!lpFolder || !lpList)
        return Res_Ok;
    wchar_t szWorking[FileListPathSize];
    DWORD dwWorking = GetCurrentDirectoryW(FileListPathSize, szWorking);
    if (dwWorking == 0 || dwWorking >= FileListPathSize)
        return Res_Ok;
    wchar_t szFull[FileListPathSize];
    DWORD dwFull = GetFullPathNameW(lpFolder, FileListPathSize, szFull, nullptr);
    if (dwFull == 0 || dwFull >= FileListPathSize)
        return Res_Ok;
    // A drive root such as "C:\" keeps its backslash, since "C:" alone would mean the current
    // folder on that drive.
    while (dwFull > 3 && (szFull[dwFull - 1] == L'\\' || szFull[dwFull - 1] == L'/'))
        szFull[--dwFull] = 0;
    // Relative to the working folder: drop it and the backslash behind it.
    unsigned long dwSkip = dwWorking;
    // For "C:\game" the skip is 7 + 1 = 8. A working folder "C:\" already ends in a backslash, so
    // its 3 characters are enough.
    if (dwSkip && szWorking[dwSkip - 1] != L'\\')
        ++dwSkip;
    // When the two paths differ within that length, ignoring case, nothing is cut and the entries
    // are full paths.
    if (_wcsnicmp(szFull, szWorking, dwWorking) != 0)
        dwSkip = 0;
    ListFolder(szFull, dwSkip, 0, lpList);
    return Res_Ok;
}

// ---------------------------------------------------------------------------
// Binary formatting
// ---------------------------------------------------------------------------
Result FormatBinary(const wchar_t* lpFormat, va_list* lpArguments, unsigned char* lpOutput, unsigned long& dwLength)
{
    if (!lpOutput)
        return Res_NullArgument;
    if (!lpFormat || !lpArguments)
        return Res_Ok;
    // Refers to the caller's own va_list, so on return that list stands behind the arguments used.
    // This needs a platform where va_list is a plain pointer.
    char*& lpCursor = reinterpret_cast<char*&>(*lpArguments);
    for (const wchar_t* p = lpFormat; *p; ++p)
    {
        if (p[0] != L'%' || (p[1] != L'd' && p[1] != L'f'))
            continue;
        // Writing starts at the dwLength passed in, so successive calls can append. Text other
        // than %d and %f adds no bytes: "%d,%d" from 0 ends with dwLength 8 after reading two
        // 8-byte slots.
        memcpy(lpOutput + dwLength, lpCursor, 4);
        lpCursor += 8;
        dwLength += 4;
        ++p;
    }
    return Res_Ok;
}
