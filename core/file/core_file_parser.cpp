/*
 * Reads a whole file into one byte array, from a package through the installed hook or from the
 * disk, and hands it out as lines or raw bytes. Loading first brings UTF-16 data into
 * little-endian order and then sets bUnicode, which decides how wide a character is when lines are
 * read. The line and byte readers share dwPosition, so each continues where the last one stopped.
 * The same array also serves as a text builder: formatted lines pass through AppendLine, and
 * appended text, memory and other parsers end up in AddMemory, which controls growth and the size
 * limit.
 */
#include "core_file_parser.h"

#include "core_file_report.h"
#include "core_file_saver.h"
#include "core_system_format.h"
#include "core_system_init.h"
#include "core_system_logtext.h"
#include "core_system_packagemanager.h"
#include "core_system_scoped.h"
#include "core_system_text.h"

#include <windows.h>
#include <emmintrin.h>
#include <cstring>
#include <cwchar>

// Failed loads count too, because Load raises it before it looks for the file.
int gdNumLoadedParserFiles = 0;
CSys_Synchronizer* lpParserSynchronizer = nullptr;
// While this is null, Load goes straight to the disk.
PFN_ParserPackageRead gfnParserPackageRead = nullptr;

// Load and ReadFromDisk compare these flags with 1, so another nonzero value leaves the messages
// off.
int CFile_Parser::bLogOpenedFiles = 0;
int CFile_Parser::bLogFailedToOpenFiles = 1;

namespace
{
// A file name as it may stand in a log line: markup characters escaped.
struct SLogName
{
    // A null name becomes an empty text. Used as a temporary in a FileReport call, the object
    // lives until the call ends, so szText stays valid as an argument.
    explicit SLogName(const wchar_t* lpName) { EscapeHtml(lpName ? lpName : L"", szText, 2048); }
    wchar_t szText[2048];
};
} // namespace

namespace
{
// Sizes are 32-bit here. The limit lies 65536 below the point where they wrap, so a sum held to it
// cannot overflow.
enum { BuilderGrowStep = 65536, MaxFileSize = 0xFFFF0000u };

// Paths that are always read from the disk, even when a package holds them.
const wchar_t* const kDiskOnlyPaths[] = {
    L"materials\\kyr\\skydomes\\skydome_a.material",
    L"materials\\kyr\\skydomes\\skydome_b.material",
    L"gamedata\\kyr\\game_rules\\items\\basic_items_scrolls.txt",
    L"gamedata\\kyr\\guiscripts\\game\\equipment_new.guiscript",
    L"gamedata\\kyr\\guiscripts\\game\\store.guiscript",
    L"materials\\kyr\\water\\water_map_a.material",
};

// The comparison is exact: a path with other letter case or forward slashes does not match and may
// still come from a package.
bool IsDiskOnly(const wchar_t* lpName)
{
    for (const wchar_t* lpPath : kDiskOnlyPaths)
        if (!wcscmp(lpName, lpPath))
            return true;
    return false;
}

// Load uses this only to log a warning; the file is read either way. The extension must be all
// lower or all upper case, so ".Tga" does not count.
bool IsTgaTexturePath(const wchar_t* lpName)
{
    if (lpName[0] != L'm' && lpName[0] != L'M')
        return false;
    const wchar_t* lpFile = lpName;
    for (const wchar_t* p = lpName; *p; ++p)
        if (*p == L'\\' || *p == L'/')
            lpFile = p + 1;
    // The dot is searched behind the last separator, so a folder name such as "m\a.tga\b" gives
    // false.
    const wchar_t* lpDot = wcsrchr(lpFile, L'.');
    return lpDot && (!wcscmp(lpDot, L".tga") || !wcscmp(lpDot, L".TGA"));
}

inline bool HasMark(const unsigned char* lpData, unsigned long dwSize)
{
    // The size is tested first, so empty data is not dereferenced.
    return dwSize >= 2 && lpData[0] == 0xFF && lpData[1] == 0xFE;
}

// A loaded file in UTF-16 with the big-endian mark becomes the little-endian
// form the reader works in (the mark included); other bytes stay as they are.
void ToLittleEndian(unsigned char* lpData, unsigned long dwSize)
{
    if (dwSize < 2 || lpData[0] != 0xFE || lpData[1] != 0xFF)
        return;
    // Swaps byte pairs in place: FE FF 00 41 becomes FF FE 41 00. An odd last byte has no partner
    // and stays as it is.
    for (unsigned long i = 0; i + 1 < dwSize; i += 2)
    {
        const unsigned char c = lpData[i];
        lpData[i] = lpData[i + 1];
        lpData[i + 1] = c;
    }
}

inline bool IsBlank(unsigned c) { return c == L' ' || c == L'\t'; }

// Puts the unit together from single bytes, low byte first, because the read position may be odd
// after binary reads.
inline unsigned Unit16(const unsigned char* p) { return static_cast<unsigned>(p[0]) | (static_cast<unsigned>(p[1]) << 8); }

// Copies 16-bit units from p (any alignment) to lpOut up to the first CR
// or LF, at most dwCount of them; gives the number copied.
unsigned long CopyToLineEnd16(const unsigned char* p, unsigned long dwCount, wchar_t* lpOut)
{
    const __m128i kCR = _mm_set1_epi16(13), kLF = _mm_set1_epi16(10);
    unsigned long i = 0;
    for (; i + 8 <= dwCount; i += 8)
    {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 2 * i));
        // All eight units are stored before the mask is looked at, so characters behind the line
        // end can land in lpOut as well. The terminator ReadLine sets at the returned count cuts
        // them off.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(lpOut + i), v); // within dwCount: the caller's room
        // The mask holds two bits per 16-bit unit. A LF in unit 3 sets bits 6 and 7; the lowest
        // set bit is 6, and halved that gives 3.
        int iMask = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi16(v, kCR), _mm_cmpeq_epi16(v, kLF)));
        if (iMask)
            return i + (static_cast<unsigned long>(__builtin_ctz(iMask)) >> 1);
    }
    // The last units, fewer than eight, go one by one so that nothing behind dwCount is read or
    // written.
    for (; i < dwCount; ++i)
    {
        unsigned c = Unit16(p + 2 * i);
        if (c == 13 || c == 10)
            return i;
        lpOut[i] = static_cast<wchar_t>(c);
    }
    return dwCount;
}

// Number of leading spaces and tabs among dwCount 16-bit units at p.
unsigned long SkipBlanks16(const unsigned char* p, unsigned long dwCount)
{
    const __m128i kTab = _mm_set1_epi16(9), kSpace = _mm_set1_epi16(32);
    unsigned long i = 0;
    for (; i + 8 <= dwCount; i += 8)
    {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 2 * i));
        int iMask = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi16(v, kTab), _mm_cmpeq_epi16(v, kSpace)));
        // 0xFFFF means that all eight units are blank. With two blanks and then a letter the mask
        // is 0x000F when no blank follows; inverted it is 0xFFF0, whose lowest set bit 4, halved,
        // gives 2.
        if (iMask != 0xFFFF)
            return i + (static_cast<unsigned long>(__builtin_ctz(~iMask & 0xFFFF)) >> 1);
    }
    while (i < dwCount && IsBlank(Unit16(p + 2 * i)))
        ++i;
    return i;
}

// The same for 8-bit text.
unsigned long FindLineEnd8(const unsigned char* p, unsigned long dwCount)
{
    // Finds the first CR or LF and gives its index, or dwCount when there is none. Nothing is
    // copied, as ReadLine still has to widen the bytes. The mask has one bit per byte, so the bit
    // number is the index without halving.
    const __m128i kCR = _mm_set1_epi8(13), kLF = _mm_set1_epi8(10);
    unsigned long i = 0;
    for (; i + 16 <= dwCount; i += 16)
    {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        int iMask = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, kCR), _mm_cmpeq_epi8(v, kLF)));
        if (iMask)
            return i + static_cast<unsigned long>(__builtin_ctz(iMask));
    }
    for (; i < dwCount; ++i)
        if (p[i] == 13 || p[i] == 10)
            return i;
    return dwCount;
}

} // namespace

CFile_Parser::CFile_Parser() : dwPosition(0), dwBlockDepth(0), bUnicode(0)
{
    kData.SetGrowStep(128);
    szFileName[0] = 0;
}

CFile_Parser::~CFile_Parser()
{
    Close();
    kData.DeleteAll();
}

// Leaves bUnicode as it was; Load clears it separately.
Result CFile_Parser::Close()
{
    kData.Reset();
    dwPosition = 0;
    dwBlockDepth = 0;
    szFileName[0] = 0;
    return Res_Ok;
}

// Unlike Close, this keeps the file name and the block depth.
Result CFile_Parser::DestroyData()
{
    kData.DeleteAll();
    dwPosition = 0;
    return Res_Ok;
}

// Tries the package hook first and falls back to the disk when the hook does not deliver. The old
// content is dropped at the start, so it is gone even when the load then fails. Packages are asked
// only when bUsePackages is exactly 1 and the path is not in kDiskOnlyPaths.
Result CFile_Parser::Load(const wchar_t* lpFileName, int bUsePackages)
{
    Close();
    if (!lpFileName)
        return Res_Error;
    ++gdNumLoadedParserFiles;
    if (bLogOpenedFiles == 1)
        FileReport(Saver_CallbackFlag | 1, L">>> Core::CFile_Parser: loading file (%s) from thread %d",
                   SLogName(lpFileName).szText, GetCurrentThreadId());
    // Outside the editor this one model is reported as missing without a look at packages or disk,
    // though the load has been counted.
    if (gbEditor != 1 && !wcscmp(lpFileName, L"models\\editor\\dummy.model"))
        return Res_Error;
    // DetectMark only sets the flag, so without this a plain 8-bit file loaded after a UTF-16 one
    // would be read two bytes at a time.
    bUnicode = 0;
    if (bUsePackages == 0)
        FileReport(Log_Warning, L"loading file from file '%s'", SLogName(lpFileName).szText);
    bool bDiskOnly = IsDiskOnly(lpFileName);
    if (IsTgaTexturePath(lpFileName))
        FileReport(Log_Warning, L"loading tga texture instead of dds [%s]", SLogName(lpFileName).szText);
    if (PackageManager && gfnParserPackageRead && bUsePackages == 1 && !bDiskOnly)
    {
        wchar_t szName[2048];
        wcsncpy(szName, lpFileName, 2047);
        // wcsncpy writes no terminator when the name fills all 2047 characters. The hook gets this
        // cut copy, while the disk read gets the full name.
        szName[2047] = 0;
        if (gfnParserPackageRead(szName, this) == Res_Ok)
        {
            // The byte order comes first: DetectMark knows only FF FE and would miss a big-endian
            // file that has not been swapped yet.
            ToLittleEndian(GetData(), GetSize());
            DetectMark();
            SetFilename(lpFileName);
            dwPosition = 0;
            return Res_Ok;
        }
    }
    else
        FileReport(Log_Warning, L"loading file from file '%s'...", SLogName(lpFileName).szText);
    return ReadFromDisk(lpFileName);
}

// Replaces the data with the file's bytes. The scoped handle closes the file on every return path.
// The name is set as soon as the file is open, so a read that fails later still leaves it in
// place.
Result CFile_Parser::ReadFromDisk(const wchar_t* lpFileName)
{
    kData.Reset();
    // Other readers may have the file open at the same time, but opening fails while someone holds
    // it for writing.
    CSys_ScopedHandle kFile(CreateFileW(lpFileName, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                        FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    HANDLE hFile = kFile.Get();
    if (!kFile.IsValid())
    {
        if (bLogFailedToOpenFiles == 1)
        {
            DWORD dwError = GetLastError();
            FileReport(Log_Error, L"Core::CFile_Parser: invalid file handle (%s) error [%d]", SLogName(lpFileName).szText,
                       static_cast<int>(dwError));
        }
        return Res_Error;
    }
    SetFilename(lpFileName);
    LARGE_INTEGER kSize;
    // Checked in 64 bits before the cast below, which would otherwise cut a size of 4 GB or more
    // down to a small number.
    if (!GetFileSizeEx(hFile, &kSize) || kSize.QuadPart >= MaxFileSize)
    {
        DWORD dwError = GetLastError();
        FileReport(Log_Error, L"Core::CFile_Parser: failed to read from file (%s, error %d)", SLogName(lpFileName).szText,
                   static_cast<int>(dwError));
        return Res_Error;
    }
    unsigned long dwSize = static_cast<unsigned long>(kSize.QuadPart);
    // An empty file is a successful load without data; the first line read from it gives
    // Res_Error.
    if (dwSize == 0)
    {
        return Res_Ok;
    }
    if (!kData.AddMultiple(dwSize))
    {
        FileReport(Log_Error, L"Core::CFile_Parser: failed to read from file (%s, error %d)", SLogName(lpFileName).szText,
                   ERROR_OUTOFMEMORY);
        return Res_Error;
    }
    dwPosition = 0;
    DWORD dwRead = 0;
    BOOL bRead = ReadFile(hFile, kData.GetData(), dwSize, &dwRead, nullptr);
    // A short read counts as a failure, because the array already has the full size and its tail
    // would hold no file content.
    if (!bRead || dwRead != dwSize)
    {
        DWORD dwError = GetLastError();
        FileReport(Log_Error, L"Core::CFile_Parser: failed to read from file (%s, error %d)", SLogName(lpFileName).szText,
                   static_cast<int>(dwError));
        return Res_Error;
    }
    ToLittleEndian(GetData(), GetSize());
    DetectMark();
    return Res_Ok;
}

void CFile_Parser::DetectMark()
{
    if (HasMark(kData.GetData(), kData.GetNumItems()))
        bUnicode = 1;
}

// Reads one line from dwPosition and moves behind it. At position 0 a mark is skipped and switches
// the reader to UTF-16. Res_Error means no data left or an unusable buffer. In UTF-16 text CR and
// LF each end a line, so "a", CR, LF, "b" gives "a", an empty line and "b"; in 8-bit text CR LF
// ends one line and gives "a" and "b".
Result CFile_Parser::ReadLine(wchar_t* lpBuffer, unsigned long dwSize, int bSkipIndentation)
{
    const unsigned char* lpData = kData.GetData();
    unsigned long dwDataSize = kData.GetNumItems();
    if (dwPosition == 0 && HasMark(lpData, dwDataSize))
    {
        bUnicode = 1;
        dwPosition = 2;
    }
    // A buffer of one character has room for the terminator only, so the position could not move
    // on and a reading loop would not end.
    if (!lpBuffer || dwSize < 2)
        return Res_Error;
    if (dwPosition >= dwDataSize)
        return Res_Error;
    // The line ends at CR, LF, the end of the data or after dwSize - 1
    // characters; skipped indentation counts towards that bound.
    unsigned long dwLimit = dwSize - 1;
    unsigned long dwStored = 0;
    const unsigned char* p = lpData + dwPosition;
    if (bUnicode)
    {
        // An odd last byte is not a character. When only that is left, the read ends with
        // Res_Error.
        unsigned long dwUnits = (dwDataSize - dwPosition) / 2;
        if (dwUnits == 0)
            return Res_Error;
        if (p[0] == 10 && p[1] == 0)
        {
            // The LF left behind a CR: an empty line.
            dwPosition += 2;
            lpBuffer[0] = 0;
            return Res_Ok;
        }
        // The skip is held to dwLimit, so the subtraction for dwRoom cannot wrap. With dwSize 8
        // the limit is 7, and three tabs leave room for four characters.
        unsigned long i = bSkipIndentation ? SkipBlanks16(p, Min(dwUnits, dwLimit)) : 0;
        unsigned long dwRoom = Min(dwUnits - i, dwLimit - i);
        unsigned long dwEnd = CopyToLineEnd16(p + 2 * i, dwRoom, lpBuffer);
        dwStored = dwEnd;
        i += dwEnd;
        // dwEnd equal to dwRoom means the line was cut or the data ended, and nothing more is
        // consumed. A line that fills the buffer exactly therefore leaves its CR, and the next
        // call gives an empty line for it.
        if (dwEnd < dwRoom)
            ++i; // the CR or LF that ended the line; a LF behind a CR stays
        dwPosition += 2 * i;
    }
    else
    {
        unsigned long dwBytes = dwDataSize - dwPosition;
        unsigned long i = 0;
        if (bSkipIndentation)
            while (i < dwBytes && i < dwLimit && IsBlank(p[i]))
                ++i;
        unsigned long dwRoom = Min(dwBytes - i, dwLimit - i);
        unsigned long dwEnd = FindLineEnd8(p + i, dwRoom);
        for (unsigned long k = 0; k < dwEnd; ++k)
            lpBuffer[k] = static_cast<wchar_t>(p[i + k]);
        dwStored = dwEnd;
        i += dwEnd;
        if (dwEnd < dwRoom)
        {
            bool bCR = p[i] == 13;
            ++i;
            // The bound is tested first because the CR may be the last byte of the data.
            if (bCR && i < dwBytes && p[i] == 10)
                ++i;
        }
        dwPosition += i;
    }
    // dwStored is at most dwSize - 1, so the terminator fits.
    lpBuffer[dwStored] = 0;
    return Res_Ok;
}

Result CFile_Parser::GetLine(wchar_t* lpBuffer, unsigned long dwSize) { return ReadLine(lpBuffer, dwSize, 0); }

// The line with "}" is consumed before Res_Error is given, so the caller's next read starts behind
// the block. Only the first character is tested, and an opening "{" comes back as an ordinary
// line.
Result CFile_Parser::GetBlockLine(wchar_t* lpBuffer)
{
    // The LF behind a CR in UTF-16 text, every other line there: the empty
    // line ReadLine gives for it, without the call.
    const unsigned long dwDataSize = kData.GetNumItems();
    // Position 0 is left to ReadLine, which has to look for the mark there. The last two tests
    // make sure that two whole bytes can be read.
    if (bUnicode && lpBuffer && dwPosition != 0 && dwPosition < dwDataSize && dwDataSize - dwPosition >= 2)
    {
        const unsigned char* p = kData.GetData() + dwPosition;
        if (p[0] == 10 && p[1] == 0)
        {
            dwPosition += 2;
            lpBuffer[0] = 0;
            return Res_Ok;
        }
    }
    if (!ReadLine(lpBuffer, Parser_LineSize, 1))
        return Res_Error;
    return lpBuffer[0] == L'}' ? Res_Error : Res_Ok;
}

// Scans from the start of the text and gives the zero-based index of the first line
// RecognizeString accepts, or 0xFFFFFFFF. The index counts ReadLine results: in UTF-16 text with
// CR LF the second text line has index 2, in 8-bit text index 1. A line longer than the buffer
// counts once per piece.
unsigned long CFile_Parser::GetLineThatStartsWith(const wchar_t* lpText, int bSkipIndentation)
{
    unsigned long dwSaved = dwPosition;
    dwPosition = bUnicode ? 2 : 0;
    unsigned long dwFound = 0xFFFFFFFF;
    wchar_t szLine[Parser_LineSize];
    // Indentation is skipped only when the argument is exactly 1.
    for (unsigned long dwIndex = 0; ReadLine(szLine, Parser_LineSize, bSkipIndentation == 1); ++dwIndex)
        if (RecognizeString(lpText, szLine))
        {
            dwFound = dwIndex;
            break;
        }
    dwPosition = ClampedOffset(dwSaved);
    return dwFound;
}

// Keeps an offset on an existing byte: 12 in data of 10 bytes gives 9. Empty data is handled
// apart, since dwSize - 1 would wrap.
unsigned long CFile_Parser::ClampedOffset(unsigned long dwOffset) const
{
    unsigned long dwSize = kData.GetNumItems();
    if (dwSize == 0)
        return 0;
    return dwOffset < dwSize ? dwOffset : dwSize - 1;
}

// Copies all the bytes asked for or none. It is const because dwPosition is mutable, yet it does
// move the shared position.
Result CFile_Parser::Read(void* lpDestination, unsigned long dwBytes) const
{
    unsigned long dwSize = kData.GetNumItems();
    // The position is compared with the size before the subtraction, which could otherwise wrap. A
    // null destination is accepted only for zero bytes, and empty data fails even then.
    if (dwSize == 0 || dwPosition > dwSize || dwSize - dwPosition < dwBytes || (!lpDestination && dwBytes))
        return Res_Error;
    if (dwBytes)
        memcpy(lpDestination, kData.GetData() + dwPosition, dwBytes);
    dwPosition += dwBytes;
    return Res_Ok;
}

// Goes back to the first character, which in UTF-16 text lies behind the two-byte mark.
Result CFile_Parser::Reset()
{
    dwPosition = bUnicode ? 2 : 0;
    return Res_Ok;
}

// An offset behind the end is moved to the last byte and still gives Res_Ok; only empty data gives
// Res_Error.
Result CFile_Parser::SetOffset(unsigned long dwOffset)
{
    dwPosition = ClampedOffset(dwOffset);
    return kData.GetNumItems() ? Res_Ok : Res_Error;
}

unsigned long CFile_Parser::GetOffset() const { return dwPosition; }
unsigned long CFile_Parser::GetSize() const { return kData.GetNumItems(); }
unsigned long CFile_Parser::GetAllocatedSize() const { return kData.GetCapacity(); }
// The pointer holds only until the data grows, since AddMemory may move the block.
unsigned char* CFile_Parser::GetData() { return kData.GetData(); }
const unsigned char* CFile_Parser::GetData() const { return kData.GetData(); }
const wchar_t* CFile_Parser::GetFilename() const { return szFileName; }

Result CFile_Parser::SetFilename(const wchar_t* lpFileName)
{
    if (!lpFileName)
        lpFileName = L"";
    // Only the name and its terminator are written: every parser and every
    // shader text buffer is named, and padding the rest of the field with
    // zeros cost more than the name.
    size_t dwLength = 0;
    // The bound is tested before the character, so a longer name is cut at 2047 and the terminator
    // fits.
    while (dwLength < 2047 && lpFileName[dwLength])
        ++dwLength;
    wmemcpy(szFileName, lpFileName, dwLength);
    szFileName[dwLength] = 0;
    return Res_Ok;
}

int CFile_Parser::GetUnicode() const { return bUnicode; }

// Changes only how the bytes are read from now on; the data is not converted.
Result CFile_Parser::SetUnicode(int bFlag)
{
    bUnicode = bFlag;
    return Res_Ok;
}

unsigned long CFile_Parser::GetBlockDepth() const { return dwBlockDepth; }

Result CFile_Parser::SetAllocSize(unsigned long dwGrowStep)
{
    kData.SetGrowStep(dwGrowStep);
    return Res_Ok;
}

// The size argument has no effect: the builder starts with 65536 bytes and grows in steps of the
// same size. Existing content is dropped.
Result CFile_Parser::Allocate(unsigned long)
{
    kData.SetGrowStep(BuilderGrowStep);
    if (!kData.CreateMultiple(BuilderGrowStep))
        return Res_Error;
    kData.Reset();
    return Res_Ok;
}

// Appends a copy of the bytes. The source must not lie in this parser's own data, because growing
// may move that block before the copy is made.
Result CFile_Parser::AddMemory(const void* lpSource, unsigned long dwBytes)
{
    if (!lpSource)
        return Res_Error;
    if (dwBytes == 0)
        return Res_Ok;
    unsigned long dwOld = kData.GetNumItems();
    // Written as a subtraction because dwOld + dwBytes could wrap.
    if (dwBytes > MaxFileSize - dwOld)
        return Res_Error;
    // Large data grows by half its size at least, so that appending many
    // small pieces stays linear.
    unsigned long dwStep = kData.GetGrowStep();
    // With 1,000,000 bytes held and a step of 128, this call grows by 500,000. The outer Min keeps
    // the extra room within MaxFileSize.
    if (dwOld + dwBytes >= kData.GetCapacity())
        kData.SetGrowStep(Min<unsigned long>(Max<unsigned long>(dwStep, dwOld / 2), MaxFileSize - dwOld - dwBytes));
    Result kResult = kData.AddMultiple(dwBytes);
    // Put back before the result is tested, so a failed growth does not leave the enlarged step
    // behind.
    kData.SetGrowStep(dwStep);
    if (!kResult)
        return Res_Error;
    // The data pointer is fetched only now, as the growth may have moved the block.
    memcpy(kData.GetData() + dwOld, lpSource, dwBytes);
    return Res_Ok;
}

// Appends the other parser's bytes; a null or empty one changes nothing and gives Res_Ok.
Result CFile_Parser::Add(CFile_Parser* lpOther)
{
    if (!lpOther || lpOther->GetSize() == 0)
        return Res_Ok;
    if (lpOther == this)
        return Res_Error; // appending to itself would read a moved block
    const unsigned char* lpSource = lpOther->GetData();
    unsigned long dwBytes = lpOther->GetSize();
    // The source's mark is dropped, since in the middle of the text it would be read as a
    // character. An empty target gets its own mark first: two marked files of 10 and 20 bytes
    // added in turn give 28 bytes.
    if (HasMark(lpSource, dwBytes))
    {
        lpSource += 2;
        dwBytes -= 2;
        if (kData.GetNumItems() == 0)
        {
            static const unsigned char kMark[2] = {0xFF, 0xFE};
            if (!AddMemory(kMark, 2))
                return Res_Error;
            bUnicode = 1;
        }
    }
    return dwBytes ? AddMemory(lpSource, dwBytes) : Res_Ok;
}

// The file is loaded into a local parser, so this parser's content and position stay untouched
// when the load fails.
Result CFile_Parser::AddFile(const wchar_t* lpFileName)
{
    CFile_Parser kFile;
    if (!kFile.Load(lpFileName, 1))
    {
        if (Log)
            Log->Write(Log_Error, L"Core::CFile_Parser: failed to add file to parser");
        return Res_Error;
    }
    return Add(&kFile);
}

// Inverts every byte in place, so a second call restores the data. It undoes what CFile_Saver
// writes in a scrambled save, where the mark is inverted too; that is why the mark is looked for
// again here, and the position set behind it.
Result CFile_Parser::Scramble()
{
    unsigned char* lpData = kData.GetData();
    unsigned long dwSize = kData.GetNumItems();
    for (unsigned long i = 0; i < dwSize; ++i)
        lpData[i] = static_cast<unsigned char>(~lpData[i]);
    DetectMark();
    dwPosition = ClampedOffset(bUnicode ? 2 : 0);
    return Res_Ok;
}

Result CFile_Parser::AppendLine(const wchar_t* lpFormat, va_list kArgs, int bWide)
{
    // Indentation, text (at most 2047 characters together) and CR LF.
    wchar_t szLine[Parser_LineSize + 2];
    // Leaves at least one character for the formatter's terminator, however deep the block is.
    unsigned long dwDepth = Min<unsigned long>(dwBlockDepth, Parser_LineSize - 1);
    wmemset(szLine, L'\t', dwDepth);
    unsigned long dwCount = dwDepth + FormatBounded(szLine + dwDepth, Parser_LineSize - dwDepth, lpFormat, kArgs);
    // CR LF goes over the terminator. The array has two extra characters for this, and the line is
    // stored by count.
    szLine[dwCount++] = L'\r';
    szLine[dwCount++] = L'\n';

    unsigned long dwStep = kData.GetGrowStep();
    // Larger steps while lines are built; the caller's own step is put back below, on failure too.
    kData.SetGrowStep(BuilderGrowStep);
    Result kResult = Res_Ok;
    if (bWide)
    {
        // The first wide line of an empty parser brings the mark with it, so that the finished
        // text is recognised as UTF-16.
        if (kData.GetNumItems() == 0)
        {
            static const unsigned char kMark[2] = {0xFF, 0xFE};
            kResult = AddMemory(kMark, 2);
            bUnicode = 1;
        }
        if (kResult)
            kResult = AddMemory(szLine, dwCount * 2);
    }
    else
    {
        unsigned char szBytes[Parser_LineSize + 2];
        // Keeps the low byte of each character, which is the whole character up to 0xFF.
        for (unsigned long i = 0; i < dwCount; ++i)
            szBytes[i] = static_cast<unsigned char>(szLine[i]);
        kResult = AddMemory(szBytes, dwCount);
    }
    kData.SetGrowStep(dwStep);
    return kResult;
}

Result CFile_Parser::Write(const wchar_t* lpFormat, ...)
{
    va_list kArgs;
    va_start(kArgs, lpFormat);
    Result kResult = AppendLine(lpFormat, kArgs, 1);
    va_end(kArgs);
    return kResult;
}

// Writes no mark and leaves bUnicode alone. Text meant to be read back should use either this or
// Write throughout, because ReadLine reads with one character width.
Result CFile_Parser::WriteAscii(const wchar_t* lpFormat, ...)
{
    va_list kArgs;
    va_start(kArgs, lpFormat);
    Result kResult = AppendLine(lpFormat, kArgs, 0);
    va_end(kArgs);
    return kResult;
}

// The depth rises before the brace is written and falls after the closing one, so both braces
// stand at the same indentation as the lines between them: one tab for an outermost block.
Result CFile_Parser::StartBlock()
{
    ++dwBlockDepth;
    return Write(L"{");
}

Result CFile_Parser::EndBlock()
{
    Result kResult = Write(L"}");
    // An EndBlock too many leaves the depth at 0 instead of wrapping it to a huge indentation.
    if (dwBlockDepth)
        --dwBlockDepth;
    return kResult;
}

// Static: it applies to all parsers of the process.
Result CFile_Parser::SetOpenedFilesLogging(int bFlag)
{
    bLogOpenedFiles = bFlag;
    return Res_Ok;
}

Result CFile_Parser::SetFailedToOpenFilesLogging(int bFlag)
{
    bLogFailedToOpenFiles = bFlag;
    return Res_Ok;
}
