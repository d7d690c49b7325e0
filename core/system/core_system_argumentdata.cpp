/*
 * Holds one typed value and writes and reads it as keyword lines in a block. dwType tells which
 * union member is in use, and the value setters call Destroy first so that an owned text is freed
 * before the member changes. CSys_Argument adds a name and shares the copying, saving and loading
 * of the value. When loading, "settype:" has to come before "setdata:", which is read by the type
 * then in place.
 */
#include "core_system_argumentdata.h"

#include "core_file_parser.h"
#include "core_file_saver.h"
#include "core_system_loglevels.h"
#include "core_system_memory.h"
#include "core_system_text.h"
#include "core_system_textvalues.h"

#include <cwchar>
#include <cwctype>
#include <new>

namespace
{
using CoreText::ValueAfter;

bool ReadUnsigned(const wchar_t* p, unsigned long& dwValue) { return CoreText::ReadUnsigned(p, dwValue); }

// The value is read as unsigned and cast, so 4294967295 becomes -1; iValue stays as it was when
// the read fails.
bool ReadInt(const wchar_t* p, int& iValue)
{
    unsigned long v;
    if (!ReadUnsigned(p, v))
        return false;
    iValue = static_cast<int>(v);
    return true;
}

// wcstod leaves lpEnd at p when it finds no number, and fValue then stays as it was. Text behind a
// number is ignored: "1.5abc" gives 1.5.
bool ReadFloat(const wchar_t* p, float& fValue)
{
    wchar_t* lpEnd = nullptr;
    double d = std::wcstod(p, &lpEnd);
    if (lpEnd == p)
        return false;
    fValue = static_cast<float>(d);
    return true;
}

// Gives null when there is no room for the string object. DeleteString takes back the allocation
// record and the count made here, so the two have to change together.
CSys_String* NewString(const wchar_t* lpText)
{
    CSys_String* lpString = new (std::nothrow) CSys_String(lpText);
    if (!lpString)
        return nullptr;
    if (MM)
        MM->AddAllocation(lpString, L"core_system_argumentdata", sizeof(CSys_String), 103, 1, L"");
    IncreaseMemoryCount();
    return lpString;
}

void DeleteString(CSys_String* lpString)
{
    if (!lpString)
        return;
    if (MM)
        MM->RemoveAllocation(lpString);
    DecreaseMemoryCount();
    delete lpString;
}

// Indexed by dwType, so the order has to follow the enum. The pointer types 5 to 7 lie past the
// end, which is why SaveValue checks the range first.
const wchar_t* const gTypeWords[] = {nullptr, L"float", L"int", L"bool", L"char"};
} // namespace

// ---------------------------------------------------------------------------
// CSys_ArgumentData
// ---------------------------------------------------------------------------
CSys_ArgumentData::CSys_ArgumentData() : dwType(Type_None), dwUserData(0xFFFFFFFFUL), dwUserParam(0xFFFFFFFFUL)
{
    kValue.lpAny = nullptr;
}

CSys_ArgumentData::CSys_ArgumentData(const CSys_ArgumentData& kOther)
    : CFile_IOObject(kOther), dwType(Type_None), dwUserData(0xFFFFFFFFUL), dwUserParam(0xFFFFFFFFUL)
{
    // CopyValue starts with Destroy, which looks at dwType; without the empty state set first it
    // could delete a garbage pointer.
    kValue.lpAny = nullptr;
    CopyValue(kOther);
}

CSys_ArgumentData::~CSys_ArgumentData() { Destroy(); }

int CSys_ArgumentData::operator=(const CSys_ArgumentData& kOther)
{
    // On self-assignment, Destroy would free the text before it could be copied.
    if (this != &kOther)
        CopyValue(kOther);
    return 1;
}

// Each object frees its own text, but for the pointer types just the address is copied, so both
// objects then refer to the same variable of the caller.
void CSys_ArgumentData::CopyValue(const CSys_ArgumentData& kOther)
{
    Destroy();
    dwType = kOther.dwType;
    if (dwType == Type_String)
    {
        // The text is duplicated; when that fails the value stays the empty text.
        kValue.lpString = kOther.kValue.lpString ? NewString(kOther.kValue.lpString->Get()) : nullptr;
    }
    else
        kValue = kOther.kValue;
    dwUserData = kOther.dwUserData;
    dwUserParam = kOther.dwUserParam;
}

// Leaves the empty state, so a second call frees nothing twice. Variables behind the pointer types
// belong to the caller and are not touched. dwUserData and dwUserParam also stay, and so survive a
// change of value.
Result CSys_ArgumentData::Destroy()
{
    if (dwType == Type_String)
        DeleteString(kValue.lpString);
    dwType = Type_None;
    kValue.lpAny = nullptr;
    return 1;
}

Result CSys_ArgumentData::SetFloat(float fValue)
{
    Destroy();
    dwType = Type_Float;
    kValue.fValue = fValue;
    return 1;
}

Result CSys_ArgumentData::SetInt(int iValue)
{
    Destroy();
    dwType = Type_Int;
    kValue.iValue = iValue;
    return 1;
}

Result CSys_ArgumentData::SetBool(int bValue)
{
    Destroy();
    dwType = Type_Bool;
    kValue.iValue = bValue;
    return 1;
}

// Null gives 0 and leaves Type_None. Empty text becomes Type_String with a null pointer, without
// an allocation, and GetString turns that back into an empty text. The old text is freed first, so
// lpText has to point outside it.
Result CSys_ArgumentData::SetString(const wchar_t* lpText)
{
    Destroy();
    if (!lpText)
        return 0;
    if (*lpText)
    {
        CSys_String* lpString = NewString(lpText);
        if (!lpString)
            return 0;
        kValue.lpString = lpString;
    }
    dwType = Type_String;
    return 1;
}

Result CSys_ArgumentData::SetFloatPtr(float* lpValue)
{
    Destroy();
    dwType = Type_FloatPtr;
    kValue.lpFloat = lpValue;
    return 1;
}

Result CSys_ArgumentData::SetIntPtr(int* lpValue)
{
    Destroy();
    dwType = Type_IntPtr;
    kValue.lpInt = lpValue;
    return 1;
}

Result CSys_ArgumentData::SetBoolPtr(int* lpValue)
{
    Destroy();
    dwType = Type_BoolPtr;
    kValue.lpInt = lpValue;
    return 1;
}

// The getters don't convert: after SetInt(3), GetInt gives 3, but GetFloat gives 0.0 and GetBool
// gives 0.
float CSys_ArgumentData::GetFloat() const { return dwType == Type_Float ? kValue.fValue : 0.0f; }
int CSys_ArgumentData::GetInt() const { return dwType == Type_Int ? kValue.iValue : 0; }
int CSys_ArgumentData::GetBool() const { return dwType == Type_Bool ? kValue.iValue : 0; }

const wchar_t* CSys_ArgumentData::GetString() const
{
    if (dwType != Type_String)
        return nullptr;
    return kValue.lpString ? kValue.lpString->Get() : L"";
}

float* CSys_ArgumentData::GetFloatPtr() const { return dwType == Type_FloatPtr ? kValue.lpFloat : nullptr; }
int* CSys_ArgumentData::GetIntPtr() const { return dwType == Type_IntPtr ? kValue.lpInt : nullptr; }
int* CSys_ArgumentData::GetBoolPtr() const { return dwType == Type_BoolPtr ? kValue.lpInt : nullptr; }

Result CSys_ArgumentData::SetUserData(unsigned long dwValue)
{
    dwUserData = dwValue;
    return 1;
}

Result CSys_ArgumentData::SetUserParam(unsigned long dwValue)
{
    dwUserParam = dwValue;
    return 1;
}

void CSys_ArgumentData::SaveValue(CFile_Saver* lpSaver)
{
    // Type_None and the pointer types write neither a type nor a data line, just the two user
    // lines below.
    if (dwType >= Type_Float && dwType <= Type_String)
        lpSaver->Write(0, L"settype: %s", gTypeWords[dwType]);
    switch (dwType)
    {
    case Type_Float:
        lpSaver->Write(0, L"setdata: %f", static_cast<double>(kValue.fValue));
        break;
    case Type_Int:
    case Type_Bool:
        lpSaver->Write(0, L"setdata: %d", kValue.iValue);
        break;
    case Type_String:
        lpSaver->Write(0, L"setdata: %s", GetString());
        break;
    default:
        break;
    }
    // Written as signed, so the unset 0xFFFFFFFF appears as -1.
    lpSaver->Write(0, L"adduserdata: %d", static_cast<int>(dwUserData));
    lpSaver->Write(0, L"adduserparam: %d", static_cast<int>(dwUserParam));
}

int CSys_ArgumentData::LoadValueLine(const wchar_t* lpLine, CFile_Parser* lpParser)
{
    if (RecognizeWord(L"settype:", lpLine))
    {
        // 8 is the length of "settype:"; the offsets 8, 12 and 13 below match their keywords in
        // the same way and have to change with them.
        const wchar_t* lpWord = ValueAfter(lpLine, 8);
        unsigned long dwNew = Type_None;
        for (unsigned long t = Type_Float; t <= Type_String; ++t)
            if (RecognizeWord(gTypeWords[t], lpWord))
                dwNew = t;
        // The setters start from zero or empty text, so a known type without a readable "setdata:"
        // line still has a defined value.
        switch (dwNew)
        {
        case Type_Float: SetFloat(0.0f); break;
        case Type_Int: SetInt(0); break;
        case Type_Bool: SetBool(0); break;
        case Type_String: SetString(L""); break;
        default:
            if (Log)
                Log->Write(Log_Warning, L"Core::CSys_ArgumentData: unknown value type '%s' in (%s), value left empty", lpWord,
                           lpParser->GetFilename());
            break;
        }
        return 1;
    }
    if (RecognizeWord(L"setdata:", lpLine))
    {
        // Without a type the line counts as handled but sets nothing.
        const wchar_t* lpValue = ValueAfter(lpLine, 8);
        switch (dwType)
        {
        case Type_Float: ReadFloat(lpValue, kValue.fValue); break;
        case Type_Int:
        case Type_Bool: ReadInt(lpValue, kValue.iValue); break;
        case Type_String: SetString(lpValue); break;
        default: break;
        }
        return 1;
    }
    if (RecognizeWord(L"adduserdata:", lpLine))
    {
        ReadUnsigned(lpLine + 12, dwUserData);
        return 1;
    }
    if (RecognizeWord(L"adduserparam:", lpLine))
    {
        ReadUnsigned(lpLine + 13, dwUserParam);
        return 1;
    }
    return 0;
}

// A block without user lines keeps the object's earlier user numbers. Lines that LoadValueLine
// doesn't know are skipped without a log line.
Result CSys_ArgumentData::Load(CFile_Parser* lpParser, CFile_IOCallback*)
{
    Destroy();
    wchar_t szLine[2048];
    while (lpParser->GetBlockLine(szLine) == Res_Ok)
        LoadValueLine(szLine, lpParser);
    return 1;
}

Result CSys_ArgumentData::Save(CFile_Saver* lpSaver)
{
    lpSaver->StartBlock();
    SaveValue(lpSaver);
    lpSaver->EndBlock();
    return 1;
}

// ---------------------------------------------------------------------------
// CSys_Argument
// ---------------------------------------------------------------------------
CSys_Argument::CSys_Argument() { szName[0] = 0; }

CSys_Argument::CSys_Argument(const CSys_Argument& kOther) : CSys_ArgumentData(kOther)
{
    std::wmemcpy(szName, kOther.szName, NameSize);
}

CSys_Argument::~CSys_Argument() {}

int CSys_Argument::operator=(const CSys_Argument& kOther)
{
    if (this != &kOther)
    {
        std::wmemcpy(szName, kOther.szName, NameSize);
        CopyValue(kOther);
    }
    return 1;
}

Result CSys_Argument::SetName(const wchar_t* lpName)
{
    // The closing null needs a place too: length 31 passes, 32 is refused before szName is
    // written.
    if (!lpName || std::wcslen(lpName) >= NameSize)
        return 0;
    std::wcscpy(szName, lpName);
    return 1;
}

// Reads the lines itself, because the base Load would use up the block and skip "setname:".
// Without such a line the earlier name stays, as Destroy clears only the value.
Result CSys_Argument::Load(CFile_Parser* lpParser, CFile_IOCallback*)
{
    Destroy();
    wchar_t szLine[2048];
    while (lpParser->GetBlockLine(szLine) == Res_Ok)
    {
        if (RecognizeWord(L"setname:", szLine))
        {
            const wchar_t* lpName = ValueAfter(szLine, 8);
            if (!SetName(lpName) && Log)
                Log->Write(Log_Warning, L"Core::CSys_Argument: argument name longer than %d characters ignored in (%s): %s",
                           NameSize - 1, lpParser->GetFilename(), lpName);
        }
        else
            LoadValueLine(szLine, lpParser);
    }
    return 1;
}

Result CSys_Argument::Save(CFile_Saver* lpSaver)
{
    lpSaver->StartBlock();
    lpSaver->Write(0, L"setname: %s", szName);
    SaveValue(lpSaver);
    lpSaver->EndBlock();
    return 1;
}
