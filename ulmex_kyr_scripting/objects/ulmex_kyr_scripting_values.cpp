// The value types: scanning of the initial text, the log lines, and the
// stored form in a saved script section.
#include "ulmex_kyr_scripting_values.h"

#include "core_ggui_renderer.h"
#include "core_system_language.h"
#include "core_system_memory.h"
#include "core_system_text.h"

#include <cmath>
#include <cstdarg>
#include <cstdlib>
#include <cwchar>

// Holds the plain values a script can carry and moves them between text and memory: Init scans the
// object node's text, Load scans the "setdata:" lines of a saved block, Save writes such a block
// and Write sends a line to the log. ReadSetData and SaveBlock hold the block layout, so a type
// adds only its scan and its format, and those two must match. A scan that finds no number leaves
// the field as it was. String and ObjectName save no value and regain theirs through Init.
unsigned long CScript_Int::dwTypeID = 0xFFFFFFFFUL;
unsigned long CScript_Bool::dwTypeID = 0xFFFFFFFFUL;
unsigned long CScript_Float::dwTypeID = 0xFFFFFFFFUL;
unsigned long CScript_FloatInterval::dwTypeID = 0xFFFFFFFFUL;
unsigned long CScript_String::dwTypeID = 0xFFFFFFFFUL;
unsigned long CScript_ObjectName::dwTypeID = 0xFFFFFFFFUL;
unsigned long CScript_Vector3::dwTypeID = 0xFFFFFFFFUL;
unsigned long CScript_Color::dwTypeID = 0xFFFFFFFFUL;

void ScriptObject_CountCreated(const void* lpObject, unsigned long dwSize)
{
    // The plain counter moves even without MM, and ScriptObject_CountDestroyed does the same in
    // reverse, so the two stay balanced as long as an object passes through both once, with the
    // same address.
    if (MM)
        MM->AddAllocation(lpObject, L"ulmex_kyr_scripting\\ulmex_kyr_scripting", dwSize, __LINE__, 0, L"");
    IncreaseMemoryCount();
}

void ScriptObject_CountDestroyed(const void* lpObject)
{
    if (MM)
        MM->RemoveAllocation(lpObject);
    DecreaseMemoryCount();
}

namespace
{
// Calls kScan with the value of every "setdata:" line up to the "}" that
// closes the object's block; every other line is skipped.
template <class F> void ReadSetData(CFile_Parser& kParser, F&& kScan)
{
    wchar_t szLine[Parser_LineSize];
    // The keyword is cut off the front of szLine before the scan, so "setdata: 5" reaches kScan as
    // "5". If a block has several such lines they are scanned in turn, and a later value replaces
    // an earlier one.
    while (kParser.GetBlockLine(szLine) == Res_Ok)
        if (RecognizeWord(L"setdata:", szLine) && MoveString(szLine, nullptr) == Res_Ok)
            kScan(static_cast<const wchar_t*>(szLine));
}

// "addobject: <word>" and a block holding one "setdata:" line (none for a
// null format).
Result SaveBlock(CFile_Saver& kSaver, const wchar_t* lpWord, const wchar_t* lpFormat, ...)
{
    // An Int of 5 becomes "addobject: int" followed by a block with the line "setdata: 5".
    // ReadSetData looks for exactly that keyword when the block is loaded.
    kSaver.Write(0, L"addobject: %s", lpWord);
    kSaver.StartBlock();
    if (lpFormat)
    {
        wchar_t szValue[256];
        va_list kArgs;
        va_start(kArgs, lpFormat);
        // _vsnwprintf writes no terminator when the text has 255 characters or more, so the zero
        // at index 255 closes it. Longer text is cut.
        _vsnwprintf(szValue, 255, lpFormat, kArgs);
        va_end(kArgs);
        szValue[255] = 0;
        kSaver.Write(0, L"setdata: %s", szValue);
    }
    return kSaver.EndBlock();
}

void WriteLog(const wchar_t* lpFormat, ...)
{
    if (!Log)
        return;
    wchar_t szLine[256];
    va_list kArgs;
    va_start(kArgs, lpFormat);
    _vsnwprintf(szLine, 255, lpFormat, kArgs);
    va_end(kArgs);
    szLine[255] = 0;
    // The finished line goes in as an argument of "%s", so a percent sign in it is not read as a
    // format a second time.
    Log->Write(Log_Normal, L"%s", szLine);
}

void ScanFloats(const wchar_t* lpText, float* a, float* b, float* c)
{
    // Scanning stops at the first number that cannot be read and leaves the remaining targets
    // alone: "1 2" sets a and b and keeps c.
    swscanf(lpText, L"%f %f %f", a, b, c);
}

// The floor has to come before the cast, which alone would cut towards zero: -0.5 gives -1 here,
// not 0.
int FloorToInt(float f) { return static_cast<int>(floorf(f)); }
} // namespace

// ---------------------------------------------------------------------------
// Int, Bool, Float
// ---------------------------------------------------------------------------
Result CScript_Int::Init(CEngine_ScriptSystem::SObjectInit* lpInit)
{
    // The scan ends at the first character that does not belong to a whole number: "12.7" gives
    // 12, and "abc" keeps iValue.
    swscanf(ScriptInitText(lpInit), L"%d", &iValue);
    return Res_Ok;
}

Result CScript_Int::Load(CFile_Parser& kParser)
{
    ReadSetData(kParser, [this](const wchar_t* lpValue) { swscanf(lpValue, L"%d", &iValue); });
    return Res_Ok;
}

Result CScript_Int::Save(CFile_Saver& kSaver) { return SaveBlock(kSaver, L"int", L"%d", iValue); }

Result CScript_Int::Write()
{
    WriteLog(L"...int:   %d", iValue);
    return Res_Ok;
}

Result CScript_Bool::Init(CEngine_ScriptSystem::SObjectInit* lpInit)
{
    // The text must be a number: "1" sets the flag, while the word "true" scans nothing and keeps
    // bValue. The number is not reduced to 0 or 1, so "2" is stored as 2.
    swscanf(ScriptInitText(lpInit), L"%d", &bValue);
    return Res_Ok;
}

Result CScript_Bool::Load(CFile_Parser& kParser)
{
    ReadSetData(kParser, [this](const wchar_t* lpValue) { swscanf(lpValue, L"%d", &bValue); });
    return Res_Ok;
}

Result CScript_Bool::Save(CFile_Saver& kSaver) { return SaveBlock(kSaver, L"bool", L"%d", bValue); }

Result CScript_Bool::Write()
{
    WriteLog(L"...bool:  %d", bValue);
    return Res_Ok;
}

Result CScript_Float::Init(CEngine_ScriptSystem::SObjectInit* lpInit)
{
    swscanf(ScriptInitText(lpInit), L"%f", &fValue);
    return Res_Ok;
}

Result CScript_Float::Load(CFile_Parser& kParser)
{
    ReadSetData(kParser, [this](const wchar_t* lpValue) { swscanf(lpValue, L"%f", &fValue); });
    return Res_Ok;
}

Result CScript_Float::Save(CFile_Saver& kSaver)
{
    // The format writes six decimals, so a tiny value is lost in a saved game: 0.0000004 comes
    // back as 0.
    return SaveBlock(kSaver, L"float", L"%f", static_cast<double>(fValue));
}

Result CScript_Float::Write()
{
    WriteLog(L"...float: %f", static_cast<double>(fValue));
    return Res_Ok;
}

int CScript_Float::GetInt() const { return FloorToInt(fValue); }

// ---------------------------------------------------------------------------
// Float_Interval
// ---------------------------------------------------------------------------
Result CScript_FloatInterval::Init(CEngine_ScriptSystem::SObjectInit* lpInit)
{
    // Scanning starts from the present bounds, so a text with one number replaces only the low
    // end. With bounds 0 and 1, "5" leads to Set(5, 1), which moves the high end to 5.01.
    float fNewLow = fLow, fNewHigh = fHigh;
    swscanf(ScriptInitText(lpInit), L"%f %f", &fNewLow, &fNewHigh);
    return Set(fNewLow, fNewHigh);
}

Result CScript_FloatInterval::Set(float fNewLow, float fNewHigh)
{
    fLow = fNewLow;
    // A high end that does not lie more than 0.01 above the low end is replaced, which also covers
    // reversed bounds: Set(3, 1) gives 3 to 3.01, while Set(1, 4) is kept as it is.
    fHigh = fNewHigh > fNewLow + 0.01f ? fNewHigh : fNewLow + 0.01f;
    return Res_Ok;
}

// A saved interval comes back as it was stored: the gap is not applied.
Result CScript_FloatInterval::Load(CFile_Parser& kParser)
{
    ReadSetData(kParser, [this](const wchar_t* lpValue) { swscanf(lpValue, L"%f %f", &fLow, &fHigh); });
    return Res_Ok;
}

Result CScript_FloatInterval::Save(CFile_Saver& kSaver)
{
    return SaveBlock(kSaver, L"floatinterval", L"%f %f", static_cast<double>(fLow), static_cast<double>(fHigh));
}

Result CScript_FloatInterval::Write()
{
    WriteLog(L"...float: %f %f", static_cast<double>(fLow), static_cast<double>(fHigh));
    return Res_Ok;
}

float CScript_FloatInterval::GetFloat() const
{
    double r = static_cast<double>(rand());
    // A draw of 0 gives fLow and a draw of RandMax gives fHigh; for 2 to 6, half of RandMax gives
    // 4. Dividing as double keeps the fraction that an integer division would drop.
    return static_cast<float>(fLow + r / static_cast<double>(RandMax) * (fHigh - fLow));
}

// Draws anew on each call and floors the result: an interval of 1 to 4 gives 1, 2 or 3, and 4 only
// when the draw comes out at the high end itself.
int CScript_FloatInterval::GetInt() const { return FloorToInt(GetFloat()); }

CMath_Vector3 CScript_FloatInterval::GetVector3() const
{
    // The draw is kept in a local because three calls of GetFloat would give three different
    // components.
    float f = GetFloat();
    return CMath_Vector3(f, f, f);
}

// ---------------------------------------------------------------------------
// String, ObjectName
// ---------------------------------------------------------------------------
Result CScript_String::Init(CEngine_ScriptSystem::SObjectInit* lpInit)
{
    return Set(ScriptInitText(lpInit), ScriptInitRecord(lpInit));
}

Result CScript_String::Set(const wchar_t* lpKey, SScriptInitData* lpInitData)
{
    // Cleared before the checks, so a Set that cannot look up its key leaves no text or key from
    // an earlier one.
    szKey[0] = 0;
    lpText = nullptr;
    CSys_Language* lpLanguage =
        lpInitData && lpInitData->lpGuiRenderer ? lpInitData->lpGuiRenderer->GetLanguage() : nullptr;
    if (!lpLanguage || !lpKey || !*lpKey)
        return Res_Ok;
    lpText = lpLanguage->GetText(lpKey);
    // wcsncpy adds no terminator when the key has MaxKey characters or more, so the last slot is
    // closed by hand. Only this copy is cut; the lookup above used the whole key.
    wcsncpy(szKey, lpKey, MaxKey);
    szKey[MaxKey] = 0;
    return Res_Ok;
}

// Nothing was stored: the lines of the block are passed over.
Result CScript_String::Load(CFile_Parser& kParser)
{
    ReadSetData(kParser, [](const wchar_t*) {});
    return Res_Ok;
}

Result CScript_String::Save(CFile_Saver& kSaver) { return SaveBlock(kSaver, L"objectname", nullptr); }

Result CScript_ObjectName::Init(CEngine_ScriptSystem::SObjectInit* lpInit) { return Set(ScriptInitText(lpInit)); }

Result CScript_ObjectName::Set(const wchar_t* lpName)
{
    kName = lpName ? lpName : L"";
    return Res_Ok;
}

Result CScript_ObjectName::Load(CFile_Parser& kParser)
{
    // Save writes no "setdata:" line for this type, so for its own blocks this scans nothing and
    // the name from Init stands. A block that does carry a value replaces the name.
    ReadSetData(kParser, [this](const wchar_t* lpValue) { Set(lpValue); });
    return Res_Ok;
}

// The name is not stored: it comes back from the object node's text.
Result CScript_ObjectName::Save(CFile_Saver& kSaver) { return SaveBlock(kSaver, L"objectname", nullptr); }

// ---------------------------------------------------------------------------
// Vector3, Color
// ---------------------------------------------------------------------------
Result CScript_Vector3::Init(CEngine_ScriptSystem::SObjectInit* lpInit)
{
    ScanFloats(ScriptInitText(lpInit), &kValue.x, &kValue.y, &kValue.z);
    return Res_Ok;
}

Result CScript_Vector3::Load(CFile_Parser& kParser)
{
    ReadSetData(kParser, [this](const wchar_t* lpValue) { ScanFloats(lpValue, &kValue.x, &kValue.y, &kValue.z); });
    return Res_Ok;
}

Result CScript_Vector3::Save(CFile_Saver& kSaver)
{
    return SaveBlock(kSaver, L"vector3", L"%f %f %f", static_cast<double>(kValue.x), static_cast<double>(kValue.y),
                     static_cast<double>(kValue.z));
}

Result CScript_Vector3::Write()
{
    WriteLog(L"...vector3: %f %f %f", static_cast<double>(kValue.x), static_cast<double>(kValue.y),
             static_cast<double>(kValue.z));
    return Res_Ok;
}

// Only x counts: (2.7, 9, 9) gives 2.
int CScript_Vector3::GetInt() const { return FloorToInt(kValue.x); }

Result CScript_Color::Init(CEngine_ScriptSystem::SObjectInit* lpInit)
{
    // Alpha is not scanned here either, and a text with fewer than three numbers leaves the
    // remaining channels unchanged.
    ScanFloats(ScriptInitText(lpInit), &kValue.r, &kValue.g, &kValue.b);
    return Res_Ok;
}

// Red, green and blue only: the alpha the colour has stays.
Result CScript_Color::Load(CFile_Parser& kParser)
{
    ReadSetData(kParser, [this](const wchar_t* lpValue) { ScanFloats(lpValue, &kValue.r, &kValue.g, &kValue.b); });
    return Res_Ok;
}

Result CScript_Color::Save(CFile_Saver& kSaver)
{
    return SaveBlock(kSaver, L"color", L"%f %f %f", static_cast<double>(kValue.r), static_cast<double>(kValue.g),
                     static_cast<double>(kValue.b));
}

Result CScript_Color::Write()
{
    WriteLog(L"...Color: %f %f %f", static_cast<double>(kValue.r), static_cast<double>(kValue.g),
             static_cast<double>(kValue.b));
    return Res_Ok;
}

// Only red counts, and it is floored: a red of 0.8 gives 0, whatever green and blue are.
int CScript_Color::GetInt() const { return FloorToInt(kValue.r); }
