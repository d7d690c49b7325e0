// CSys_String: the wide (UTF-16) string of the system, stored in block text
// as a "str:" block; plus the UTF-8 conversions.
#pragma once

#include "core_api.h"
#include "core_file_ioobject.h"

class CORE_API CSys_String : public CFile_IOObject
{
public:
    // The 16-bit length caps the text; growth beyond it is refused.
    enum { MaxLength = 32767, FormatSize = 4096 };

    CSys_String();
    CSys_String(const wchar_t* lpText);
    CSys_String(const CSys_String* lpOther);
    CSys_String(const CSys_String& kOther);
    ~CSys_String() override;

    Result Write(const wchar_t* lpFormat, ...);
    Result Append(const wchar_t* lpFormat, ...);

    int operator=(const wchar_t* lpText);
    int operator=(const CSys_String& kOther);
    CSys_String& operator+=(const wchar_t* lpText);
    CSys_String& operator+=(const CSys_String& kOther);
    int operator==(const CSys_String& kOther) const;
    int operator!=(const CSys_String& kOther) const;

    int Compare(const wchar_t* lpText) const;
    int Compare(const CSys_String& kOther) const;
    int DoesStartWith(const wchar_t* lpText) const;
    int DoesStartWith(const CSys_String& kOther) const;
    int DoesStartWithWord(const wchar_t* lpText) const;
    int DoesStartWithWord(const CSys_String& kOther) const;

    const wchar_t* Get() const;
    wchar_t* Get();
    wchar_t GetChar(unsigned long dwIndex) const;
    wchar_t GetLastChar() const;
    unsigned long FindChar(wchar_t cChar) const;
    unsigned long StrLen() const;
    int IsClear() const;

    Result Clear();
    Result AddChar(wchar_t cChar);
    Result AddChar(wchar_t cChar, unsigned long dwIndex);
    Result RemoveChar(unsigned long dwIndex);
    Result RemoveLastWord();
    Result RemovePath();
    Result RemoveExtension();
    Result ResizeFree(unsigned long dwSize);
    Result ResizeCopy(unsigned long dwSize);

    Result Load(CFile_Parser* lpParser, CFile_IOCallback* lpCallback) override;
    Result Save(CFile_Saver* lpSaver) override;

    unsigned long GetCapacity() const { return dwCapacity; }

private:
    Result Assign(const wchar_t* lpText, unsigned long dwLength);
    Result AppendText(const wchar_t* lpText, unsigned long dwLength);
    Result EnsureCapacity(unsigned long dwNeeded);

    wchar_t* lpText;
    unsigned short dwCapacity;
    short dwLength;
};

// UTF-8 <-> wide text. dwCount: capacity of the output on entry; on success
// the characters (bytes) written without terminator; when the output is too
// small the size needed with terminator (Res_Error); 0 for bad input.
CORE_API Result UTF8ToWide(const char* lpUTF8, unsigned long dwLength, wchar_t* lpWide, unsigned long& dwCount);
CORE_API Result WideToUTF8(const wchar_t* lpWide, unsigned long dwLength, char* lpUTF8, unsigned long& dwCount);
