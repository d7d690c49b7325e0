/*
 * Keeps a growable wide string in one heap buffer with its length and capacity, and converts text
 * between UTF-8 and UTF-16. Assign and AppendText are the core: constructors, assignment, Write,
 * Append and Load pass their text through them. Either lpText is null with capacity 0, or it
 * points to a terminated buffer whose capacity exceeds dwLength, so the readers can index by
 * length alone. Operations that grow the text build the new buffer before they release the old
 * one, so a failed allocation leaves the text as it was. The UTF-8 functions share one template
 * and do not touch the class.
 */
#include "core_system_string.h"

#include "core_file_parser.h"
#include "core_file_saver.h"
#include "core_system_format.h"
#include "core_system_memory.h"
#include "core_system_text.h"

#include <windows.h>
#include <cstring>
#include <cwchar>
#include <new>

namespace
{
// Stands in for the text of strings without a buffer, so Get() returns a readable pointer even
// then. All such strings share it.
wchar_t szEmpty[1] = {0};

// Pairs with DeleteBuffer: both update the tracker MM, when there is one, and the allocation
// counter. A buffer made or freed by other means would leave those records out of step.
wchar_t* NewBuffer(unsigned long dwSize)
{
    wchar_t* lpBuffer = new (std::nothrow) wchar_t[dwSize];
    if (!lpBuffer)
        return nullptr;
    if (MM)
        MM->AddAllocation(lpBuffer, L"core_system_string", dwSize * sizeof(wchar_t), __LINE__, 1, L"");
    ++gdNumMemoryAllocations;
    return lpBuffer;
}

void DeleteBuffer(wchar_t* lpBuffer)
{
    if (!lpBuffer)
        return;
    if (MM)
        MM->RemoveAllocation(lpBuffer);
    --gdNumMemoryAllocations;
    delete[] lpBuffer;
}

unsigned long TextLength(const wchar_t* lpText) { return lpText ? static_cast<unsigned long>(wcslen(lpText)) : 0; }

int StartsWith(const wchar_t* lpText, unsigned long dwLength, const wchar_t* lpPrefix, unsigned long dwPrefix)
{
    return dwPrefix <= dwLength && wmemcmp(lpText, lpPrefix, dwPrefix) == 0;
}

// The prefix must end where a word ends: at the end of the text, a space, a tab or a newline. With
// the word "str", the text "str x" matches, but "strip" does not, because 'i' follows.
int StartsWithWord(const wchar_t* lpText, unsigned long dwLength, const wchar_t* lpWord, unsigned long dwWord)
{
    if (!StartsWith(lpText, dwLength, lpWord, dwWord))
        return 0;
    wchar_t c = dwWord < dwLength ? lpText[dwWord] : 0;
    return c == 0 || c == L' ' || c == L'\t' || c == L'\n';
}
} // namespace

CSys_String::CSys_String() : lpText(nullptr), dwCapacity(0), dwLength(0) {}

CSys_String::CSys_String(const wchar_t* lpSource) : lpText(nullptr), dwCapacity(0), dwLength(0)
{
    Assign(lpSource, TextLength(lpSource));
}

CSys_String::CSys_String(const CSys_String* lpOther) : lpText(nullptr), dwCapacity(0), dwLength(0)
{
    if (lpOther)
        Assign(lpOther->Get(), lpOther->StrLen());
}

CSys_String::CSys_String(const CSys_String& kOther) : CFile_IOObject(kOther), lpText(nullptr), dwCapacity(0), dwLength(0)
{
    Assign(kOther.Get(), kOther.StrLen());
}

CSys_String::~CSys_String()
{
    DeleteBuffer(lpText);
    lpText = nullptr;
    dwCapacity = 0;
    dwLength = 0;
}

Result CSys_String::ResizeFree(unsigned long dwSize)
{
    // The largest size accepted is 32767 + 1 = 32768, which still fits the unsigned short
    // capacity.
    if (dwSize == 0 || dwSize > MaxLength + 1)
        return Res_Error;
    wchar_t* lpBuffer = NewBuffer(dwSize);
    if (!lpBuffer)
        return Res_Error;
    lpBuffer[0] = 0;
    DeleteBuffer(lpText);
    lpText = lpBuffer;
    dwCapacity = static_cast<unsigned short>(dwSize);
    dwLength = 0;
    return Res_Ok;
}

// Changes the capacity in either direction as long as text and terminator fit: a text of 5
// characters accepts size 6 and refuses 5.
Result CSys_String::ResizeCopy(unsigned long dwSize)
{
    if (dwSize == 0 || dwSize > MaxLength + 1 || dwSize <= StrLen())
        return Res_Error;
    wchar_t* lpBuffer = NewBuffer(dwSize);
    if (!lpBuffer)
        return Res_Error;
    wmemcpy(lpBuffer, Get(), StrLen());
    lpBuffer[StrLen()] = 0;
    DeleteBuffer(lpText);
    lpText = lpBuffer;
    dwCapacity = static_cast<unsigned short>(dwSize);
    return Res_Ok;
}

// Makes room for dwNeeded characters plus the terminator, keeping the text.
Result CSys_String::EnsureCapacity(unsigned long dwNeeded)
{
    if (dwNeeded > MaxLength)
        return Res_Error;
    if (dwNeeded + 1 <= dwCapacity)
        return Res_Ok;
    return ResizeCopy(dwNeeded + 1);
}

Result CSys_String::Assign(const wchar_t* lpSource, unsigned long dwCount)
{
    if (dwCount > MaxLength)
        return Res_Error;
    // A null source arrives here with a count of 0, so it empties the string and is not read. The
    // buffer stays for reuse.
    if (dwCount == 0)
    {
        Clear();
        return Res_Ok;
    }
    // This test must come before any resizing, since ResizeFree deletes the buffer that such a
    // source points into. With no buffer yet, the range is empty and the other branch runs.
    if (lpSource >= lpText && lpSource < lpText + dwCapacity)
    {
        // Own text (or part of it): it moves within the buffer.
        wmemmove(lpText, lpSource, dwCount);
    }
    else
    {
        // A count equal to the capacity also needs a new buffer, because the terminator takes one
        // more place: 10 characters in a capacity of 10 lead to a buffer of 11.
        if (dwCount >= dwCapacity && !ResizeFree(dwCount + 1))
            return Res_Error;
        wmemcpy(lpText, lpSource, dwCount);
    }
    lpText[dwCount] = 0;
    dwLength = static_cast<short>(dwCount);
    return Res_Ok;
}

Result CSys_String::AppendText(const wchar_t* lpSource, unsigned long dwCount)
{
    if (dwCount == 0)
        return Res_Ok;
    unsigned long dwOld = StrLen();
    // Subtracting from the limit, rather than adding the two counts, keeps a huge dwCount from
    // wrapping round and passing the test.
    if (dwCount > MaxLength - dwOld)
        return Res_Error;
    if (dwOld + dwCount + 1 > dwCapacity)
    {
        // The source may be this very text: keep it alive over the move.
        bool bOwn = lpText && lpSource >= lpText && lpSource < lpText + dwCapacity;
        unsigned long dwOffset = bOwn ? static_cast<unsigned long>(lpSource - lpText) : 0;
        wchar_t* lpOldBuffer = lpText;
        wchar_t* lpBuffer = NewBuffer(dwOld + dwCount + 1);
        if (!lpBuffer)
            return Res_Error;
        wmemcpy(lpBuffer, Get(), dwOld);
        // An own source is read from the new buffer, where the line above has just put the old
        // text. Appending "abc" to itself gives dwOld 3, offset 0 and a buffer of 7, and
        // characters 0 to 2 are copied to 3 to 5.
        wmemcpy(lpBuffer + dwOld, bOwn ? lpBuffer + dwOffset : lpSource, dwCount);
        lpText = lpBuffer;
        dwCapacity = static_cast<unsigned short>(dwOld + dwCount + 1);
        DeleteBuffer(lpOldBuffer);
    }
    else
        wmemmove(lpText + dwOld, lpSource, dwCount);
    lpText[dwOld + dwCount] = 0;
    dwLength = static_cast<short>(dwOld + dwCount);
    return Res_Ok;
}

Result CSys_String::Write(const wchar_t* lpFormat, ...)
{
    if (!lpFormat)
        return Res_Error;
    // Formatting goes to a local buffer first, so an argument may be this string's own Get(): the
    // old text stays readable until Assign replaces it.
    wchar_t szBuffer[FormatSize];
    va_list kArgs;
    va_start(kArgs, lpFormat);
    unsigned long dwCount = FormatBounded(szBuffer, FormatSize, lpFormat, kArgs);
    va_end(kArgs);
    if (dwCount == 0)
    {
        Clear();
        return Res_Ok;
    }
    return Assign(szBuffer, dwCount);
}

Result CSys_String::Append(const wchar_t* lpFormat, ...)
{
    if (!lpFormat)
        return Res_Error;
    wchar_t szBuffer[FormatSize];
    va_list kArgs;
    va_start(kArgs, lpFormat);
    unsigned long dwCount = FormatBounded(szBuffer, FormatSize, lpFormat, kArgs);
    va_end(kArgs);
    return AppendText(szBuffer, dwCount);
}

int CSys_String::operator=(const wchar_t* lpSource)
{
    Assign(lpSource, TextLength(lpSource));
    return 1;
}

int CSys_String::operator=(const CSys_String& kOther)
{
    if (&kOther != this)
        Assign(kOther.Get(), kOther.StrLen());
    return 1;
}

CSys_String& CSys_String::operator+=(const wchar_t* lpSource)
{
    AppendText(lpSource, TextLength(lpSource));
    return *this;
}

CSys_String& CSys_String::operator+=(const CSys_String& kOther)
{
    AppendText(kOther.Get(), kOther.StrLen());
    return *this;
}

int CSys_String::operator==(const CSys_String& kOther) const { return Compare(kOther); }
int CSys_String::operator!=(const CSys_String& kOther) const { return !Compare(kOther); }

// Returns nonzero for equal texts, the opposite of wcscmp. Lengths are compared first, so wmemcmp
// stays within both texts; null counts as empty.
int CSys_String::Compare(const wchar_t* lpOther) const
{
    unsigned long dwOther = TextLength(lpOther);
    return dwOther == StrLen() && wmemcmp(Get(), lpOther ? lpOther : szEmpty, dwOther) == 0;
}

int CSys_String::Compare(const CSys_String& kOther) const
{
    return kOther.StrLen() == StrLen() && wmemcmp(Get(), kOther.Get(), StrLen()) == 0;
}

int CSys_String::DoesStartWith(const wchar_t* lpPrefix) const
{
    return StartsWith(Get(), StrLen(), lpPrefix ? lpPrefix : szEmpty, TextLength(lpPrefix));
}

int CSys_String::DoesStartWith(const CSys_String& kOther) const
{
    return StartsWith(Get(), StrLen(), kOther.Get(), kOther.StrLen());
}

int CSys_String::DoesStartWithWord(const wchar_t* lpWord) const
{
    return StartsWithWord(Get(), StrLen(), lpWord ? lpWord : szEmpty, TextLength(lpWord));
}

int CSys_String::DoesStartWithWord(const CSys_String& kOther) const
{
    return StartsWithWord(Get(), StrLen(), kOther.Get(), kOther.StrLen());
}

const wchar_t* CSys_String::Get() const { return lpText ? lpText : szEmpty; }

// Text written through this pointer does not update dwLength, so StrLen() and the editing methods
// go on using the old length.
wchar_t* CSys_String::Get()
{
    if (lpText)
        return lpText;
    szEmpty[0] = 0; // a caller may have written into the shared empty text
    return szEmpty;
}

wchar_t CSys_String::GetChar(unsigned long dwIndex) const
{
    if (dwLength <= 0)
        return 0;
    // Index 0xFFFFFFFF asks for the last character; other indexes beyond the text give 0.
    if (dwIndex == 0xFFFFFFFF)
        return lpText[dwLength - 1];
    return dwIndex < StrLen() ? lpText[dwIndex] : 0;
}

wchar_t CSys_String::GetLastChar() const { return dwLength > 0 ? lpText[dwLength - 1] : 0; }

unsigned long CSys_String::FindChar(wchar_t cChar) const
{
    for (unsigned long i = 0; i < StrLen(); ++i)
        if (lpText[i] == cChar)
            return i;
    // Test for this value before passing the result on: GetChar and RemoveChar would both take it
    // as the last character.
    return 0xFFFFFFFF;
}

unsigned long CSys_String::StrLen() const { return dwLength > 0 ? static_cast<unsigned long>(dwLength) : 0; }

int CSys_String::IsClear() const { return dwLength <= 0; }

Result CSys_String::Clear()
{
    if (lpText)
    {
        lpText[0] = 0;
        dwLength = 0;
    }
    return Res_Ok;
}

Result CSys_String::AddChar(wchar_t cChar) { return AddChar(cChar, StrLen()); }

Result CSys_String::AddChar(wchar_t cChar, unsigned long dwIndex)
{
    unsigned long dwOld = StrLen();
    // Growth is by exactly one place, so a run of AddChar calls on a full buffer reallocates each
    // time. Reserving room with ResizeCopy beforehand avoids that.
    if (dwIndex > dwOld || !EnsureCapacity(dwOld + 1))
        return Res_Error;
    // The extra 1 carries the terminator along. Inserting 'X' at 1 in "abc" moves 3 - 1 + 1 = 3
    // units, "bc" and its terminator, which gives "aXbc".
    wmemmove(lpText + dwIndex + 1, lpText + dwIndex, dwOld - dwIndex + 1);
    lpText[dwIndex] = cChar;
    dwLength = static_cast<short>(dwOld + 1);
    return Res_Ok;
}

Result CSys_String::RemoveChar(unsigned long dwIndex)
{
    unsigned long dwOld = StrLen();
    if (dwOld == 0)
        return Res_Error;
    if (dwIndex >= dwOld)
        dwIndex = dwOld - 1;
    wmemmove(lpText + dwIndex, lpText + dwIndex + 1, dwOld - dwIndex);
    dwLength = static_cast<short>(dwOld - 1);
    return Res_Ok;
}

Result CSys_String::RemoveLastWord()
{
    unsigned long dwOld = StrLen();
    if (dwOld == 0)
        return Res_Error;
    // Stays 0 when no space is found from index 1 on, so a single word is removed entirely.
    unsigned long dwCut = 0;
    for (unsigned long i = dwOld - 1; i >= 1; --i)
        if (lpText[i] == L' ')
        {
            dwCut = i;
            break;
        }
    lpText[dwCut] = 0;
    dwLength = static_cast<short>(dwCut);
    return Res_Ok;
}

Result CSys_String::RemovePath()
{
    unsigned long dwOld = StrLen();
    if (dwOld < 2)
        return Res_Error;
    for (unsigned long i = dwOld - 1; i >= 1; --i)
        if (lpText[i] == L'\\')
        {
            // The count includes the terminator. In "data\maps\a.txt", 15 characters long, the
            // last backslash is at 9, so 15 - 9 = 6 units move: "a.txt" and its end.
            wmemmove(lpText, lpText + i + 1, dwOld - i);
            dwLength = static_cast<short>(wcslen(lpText));
            return Res_Ok;
        }
    return Res_Error;
}

Result CSys_String::RemoveExtension()
{
    unsigned long dwOld = StrLen();
    if (dwOld < 2)
        return Res_Error;
    // Stopping at index 1 leaves a name such as ".cfg" unchanged, with Res_Error, and keeps the
    // unsigned index from wrapping below zero.
    for (unsigned long i = dwOld - 1; i >= 1; --i)
        if (lpText[i] == L'.')
        {
            lpText[i] = 0;
            dwLength = static_cast<short>(i);
            return Res_Ok;
        }
    return Res_Error;
}

Result CSys_String::Load(CFile_Parser* lpParser, CFile_IOCallback*)
{
    if (!lpParser)
        return Res_Ok;
    wchar_t szLine[Parser_LineSize];
    // Reads the block to its end, so that the parser is past it afterwards. If "str:" occurs more
    // than once, the last line wins.
    while (lpParser->GetBlockLine(szLine))
    {
        if (!RecognizeWord(L"str:", szLine))
            continue;
        const wchar_t* lpValue = szLine + 4;
        while (*lpValue == L' ' || *lpValue == L'\t')
            ++lpValue;
        Assign(lpValue, TextLength(lpValue));
    }
    return Res_Ok;
}

Result CSys_String::Save(CFile_Saver* lpSaver)
{
    if (!lpSaver)
        return Res_Error;
    lpSaver->StartBlock();
    Result kResult = lpSaver->Write(0, L"str: %s", Get());
    lpSaver->EndBlock();
    return kResult == Res_Ok ? Res_Ok : Res_Error;
}

// ---------------------------------------------------------------------------
// UTF-8 conversions
// ---------------------------------------------------------------------------
namespace
{
// Converts dwLength units plus a terminator, the way both directions share.
template <class From, class To, class Convert>
Result ConvertWithTerminator(const From* lpInput, unsigned long dwLength, To* lpOutput, unsigned long& dwCount,
                             Convert fnConvert)
{
    if (!lpInput && dwLength)
    {
        dwCount = 0;
        return Res_Error;
    }
    // The first call only measures. Empty input skips both calls, because the Windows functions
    // treat a length of 0 as an error; the output is then just a terminator and the count 0.
    int iNeeded = dwLength ? fnConvert(lpInput, static_cast<int>(dwLength), nullptr, 0) : 0;
    if (dwLength && iNeeded <= 0)
    {
        dwCount = 0;
        return Res_Error;
    }
    // The two bytes C3 A9 need 1 wide unit, so dwNeeded is 2. A caller with room for 1 gets 2 back
    // and can retry; with room for 2 it gets the character and a count of 1.
    unsigned long dwNeeded = static_cast<unsigned long>(iNeeded) + 1;
    if (!lpOutput || dwCount < dwNeeded)
    {
        dwCount = dwNeeded;
        return Res_Error;
    }
    int iWritten = dwLength ? fnConvert(lpInput, static_cast<int>(dwLength), lpOutput, iNeeded) : 0;
    if (dwLength && iWritten <= 0)
    {
        dwCount = 0;
        return Res_Error;
    }
    lpOutput[iWritten] = 0;
    dwCount = static_cast<unsigned long>(iWritten);
    return Res_Ok;
}
} // namespace

Result UTF8ToWide(const char* lpUTF8, unsigned long dwLength, wchar_t* lpWide, unsigned long& dwCount)
{
    return ConvertWithTerminator(lpUTF8, dwLength, lpWide, dwCount,
                                 [](const char* lpIn, int iIn, wchar_t* lpOut, int iOut) {
                                     // The flag makes malformed UTF-8 fail with 0 instead of being
                                     // replaced, which the template reports as bad input.
                                     return MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, lpIn, iIn, lpOut, iOut);
                                 });
}

Result WideToUTF8(const wchar_t* lpWide, unsigned long dwLength, char* lpUTF8, unsigned long& dwCount)
{
    return ConvertWithTerminator(lpWide, dwLength, lpUTF8, dwCount,
                                 [](const wchar_t* lpIn, int iIn, char* lpOut, int iOut) {
                                     // Unpaired surrogates fail here in the same way. For CP_UTF8
                                     // the last two arguments must be null.
                                     return WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, lpIn, iIn, lpOut, iOut,
                                                                nullptr, nullptr);
                                 });
}
