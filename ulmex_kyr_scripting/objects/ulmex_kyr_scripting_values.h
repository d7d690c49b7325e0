// The script value types: numbers, a flag, a random interval, a language
// text, a name, a vector and a colour. Each is built from the text of its
// object node ("value"), changed in place by nodes, written to the log on
// request and stored in a saved script section:
//
//   class                   registered      Init from the text        Save (a block after "addobject: <word>")
//   CScript_Int             Int             "%d"                      int: "setdata: %d"
//   CScript_Bool            Bool            "%d"                      bool: "setdata: %d"
//   CScript_Float           Float           "%f"                      float: "setdata: %f"
//   CScript_FloatInterval   Float_Interval  "%f %f", gap >= 0.01      floatinterval: "setdata: %f %f" (no gap on load)
//   CScript_String          String          language key              objectname: empty block, nothing read back
//   CScript_ObjectName      ObjectName      the whole text            objectname: empty block; "setdata:" sets the name
//   CScript_Vector3         Vector3         "%f %f %f"                vector3: "setdata: %f %f %f"
//   CScript_Color           Color           "%f %f %f", alpha kept    color: "setdata: %f %f %f", alpha kept
//
// A field the text does not supply keeps its initial value (shown in each
// class). Load reads its block line by line up to the closing "}" and
// ignores every line but "setdata:".
#pragma once

#include "ulmex_kyr_scripting_initdata.h"
#include "ulmex_kyr_scripting_object.h"

#include "core_math_color.h"
#include "core_math_vector.h"
#include "core_system_string.h"

// The type id of one class: set at registration, shared by its objects.
#define KYR_SCRIPT_OBJECT_TYPE                                                                                     \
    static unsigned long dwTypeID;                                                                                 \
    Result SetTypeID(unsigned long dwType) override                                                                \
    {                                                                                                              \
        dwTypeID = dwType;                                                                                         \
        return Res_Ok;                                                                                             \
    }                                                                                                              \
    unsigned long GetTypeID() override { return dwTypeID; }

class ULMEX_KYR_SCRIPTING_API CScript_Int final : public CEngine_ScriptObjectType, public CKyrScriptObject
{
public:
    KYR_SCRIPT_OBJECT_TYPE
    CScript_Int() : iValue(0) {}

    Result Init(CEngine_ScriptSystem::SObjectInit* lpInit) override;
    Result Load(CFile_Parser& kParser) override;
    Result Save(CFile_Saver& kSaver) override;
    Result Write();

    Result Set(int iNewValue)
    {
        iValue = iNewValue;
        return Res_Ok;
    }
    int GetInt() const { return iValue; }
    float GetFloat() const { return static_cast<float>(iValue); }
    CMath_Vector3 GetVector3() const { return CMath_Vector3(GetFloat(), GetFloat(), GetFloat()); }
    Result Increase() { return Set(iValue + 1); }
    Result Decrease() { return Set(iValue - 1); }

private:
    int iValue; // 0
};

class ULMEX_KYR_SCRIPTING_API CScript_Bool final : public CEngine_ScriptObjectType, public CKyrScriptObject
{
public:
    KYR_SCRIPT_OBJECT_TYPE
    CScript_Bool() : bValue(0) {}

    Result Init(CEngine_ScriptSystem::SObjectInit* lpInit) override;
    Result Load(CFile_Parser& kParser) override;
    Result Save(CFile_Saver& kSaver) override;
    Result Write();

    // Nodes write 0 or 1; the text may hold any number.
    Result Set(int bNewValue)
    {
        bValue = bNewValue;
        return Res_Ok;
    }
    int Get() const { return bValue; }

private:
    int bValue; // 0
};

class ULMEX_KYR_SCRIPTING_API CScript_Float final : public CEngine_ScriptObjectType, public CKyrScriptObject
{
public:
    KYR_SCRIPT_OBJECT_TYPE
    CScript_Float() : fValue(0.0f) {}

    Result Init(CEngine_ScriptSystem::SObjectInit* lpInit) override;
    Result Load(CFile_Parser& kParser) override;
    Result Save(CFile_Saver& kSaver) override;
    Result Write();

    Result Set(float fNewValue)
    {
        fValue = fNewValue;
        return Res_Ok;
    }
    float GetFloat() const { return fValue; }
    // Rounded down (floorf), then converted.
    int GetInt() const;
    CMath_Vector3 GetVector3() const { return CMath_Vector3(fValue, fValue, fValue); }
    Result Increase() { return Set(fValue + 1.0f); }
    Result Decrease() { return Set(fValue - 1.0f); }

private:
    float fValue; // 0
};

// Every Get draws anew: low + rand() / 32767.0 * (high - low), one call of
// the runtime's rand, so both bounds can come out.
class ULMEX_KYR_SCRIPTING_API CScript_FloatInterval final : public CEngine_ScriptObjectType, public CKyrScriptObject
{
public:
    enum { RandMax = 32767 };
    KYR_SCRIPT_OBJECT_TYPE
    CScript_FloatInterval() : fLow(0.0f), fHigh(1.0f) {}

    Result Init(CEngine_ScriptSystem::SObjectInit* lpInit) override;
    Result Load(CFile_Parser& kParser) override;
    Result Save(CFile_Saver& kSaver) override;
    Result Write();

    // High becomes low + 0.01 unless it is greater than that.
    Result Set(float fNewLow, float fNewHigh);
    float GetFloat() const;
    int GetInt() const;
    CMath_Vector3 GetVector3() const;
    float GetLow() const { return fLow; }
    float GetHigh() const { return fHigh; }

private:
    float fLow;  // 0
    float fHigh; // 1
};

// A language text by key. The key field holds at most MaxKey characters; a
// longer key is cut there, but its text is looked up with the whole key.
class ULMEX_KYR_SCRIPTING_API CScript_String final : public CEngine_ScriptObjectType, public CKyrScriptObject
{
public:
    enum { KeySize = 128, MaxKey = KeySize - 1 };
    KYR_SCRIPT_OBJECT_TYPE
    CScript_String() : lpText(nullptr) { szKey[0] = 0; }

    Result Init(CEngine_ScriptSystem::SObjectInit* lpInit) override;
    Result Load(CFile_Parser& kParser) override;
    Result Save(CFile_Saver& kSaver) override;
    Result Write() { return Res_Ok; }

    // Empties text and key; then, when the record, its GUI renderer, the
    // renderer's language and a key are all there, keeps the key's text
    // (the language's "missing" text for an unknown key) and the key.
    Result Set(const wchar_t* lpKey, SScriptInitData* lpInitData);
    // The text, null when there is none.
    CSys_String* Get() const { return lpText; }
    const wchar_t* GetKey() const { return szKey; }

private:
    CSys_String* lpText; // owned by the language
    wchar_t szKey[KeySize];
};

class ULMEX_KYR_SCRIPTING_API CScript_ObjectName final : public CEngine_ScriptObjectType, public CKyrScriptObject
{
public:
    KYR_SCRIPT_OBJECT_TYPE

    Result Init(CEngine_ScriptSystem::SObjectInit* lpInit) override;
    Result Load(CFile_Parser& kParser) override;
    Result Save(CFile_Saver& kSaver) override;
    Result Write() { return Res_Ok; }

    Result Set(const wchar_t* lpName);
    const wchar_t* Get() const { return kName.Get(); }

private:
    CSys_String kName; // empty
};

class ULMEX_KYR_SCRIPTING_API CScript_Vector3 final : public CEngine_ScriptObjectType, public CKyrScriptObject
{
public:
    KYR_SCRIPT_OBJECT_TYPE
    CScript_Vector3() : kValue(0.0f, 0.0f, 0.0f) {}

    Result Init(CEngine_ScriptSystem::SObjectInit* lpInit) override;
    Result Load(CFile_Parser& kParser) override;
    Result Save(CFile_Saver& kSaver) override;
    Result Write();

    Result Set(const CMath_Vector3& kNewValue)
    {
        kValue = kNewValue;
        return Res_Ok;
    }
    CMath_Vector3 GetVector3() const { return kValue; }
    float GetFloat() const { return kValue.x; }
    int GetInt() const;

private:
    CMath_Vector3 kValue; // 0, 0, 0
};

class ULMEX_KYR_SCRIPTING_API CScript_Color final : public CEngine_ScriptObjectType, public CKyrScriptObject
{
public:
    KYR_SCRIPT_OBJECT_TYPE
    CScript_Color() : kValue(0.0f, 0.0f, 0.0f, 1.0f) {}

    Result Init(CEngine_ScriptSystem::SObjectInit* lpInit) override;
    Result Load(CFile_Parser& kParser) override;
    Result Save(CFile_Saver& kSaver) override;
    Result Write();

    // All four components.
    Result Set(const CMath_Color& kNewValue)
    {
        kValue = kNewValue;
        return Res_Ok;
    }
    CMath_Color GetColor() const { return kValue; }
    CMath_Vector3 GetVector3() const { return CMath_Vector3(kValue.r, kValue.g, kValue.b); }
    float GetFloat() const { return kValue.r; }
    int GetInt() const;

private:
    CMath_Color kValue; // 0, 0, 0, 1
};
