// Typed values (float, int, bool, text or a reference to a caller's value)
// and named values, with their block text forms.
#pragma once

#include "core_api.h"
#include "core_system_string.h"

class CFile_Parser;
class CFile_Saver;
class CFile_IOCallback;

class CORE_API CSys_ArgumentData : public CFile_IOObject
{
public:
    enum : unsigned long
    {
        Type_None = 0,
        Type_Float = 1,
        Type_Int = 2,
        Type_Bool = 3,
        Type_String = 4,
        Type_FloatPtr = 5,
        Type_IntPtr = 6,
        Type_BoolPtr = 7,
    };

    CSys_ArgumentData();
    CSys_ArgumentData(const CSys_ArgumentData& kOther);
    ~CSys_ArgumentData() override;
    int operator=(const CSys_ArgumentData& kOther);

    Result Load(CFile_Parser* lpParser, CFile_IOCallback* lpCallback) override;
    Result Save(CFile_Saver* lpSaver) override;

    Result Destroy();
    Result SetFloat(float fValue);
    Result SetInt(int iValue);
    Result SetBool(int bValue);
    Result SetString(const wchar_t* lpText);
    Result SetFloatPtr(float* lpValue);
    Result SetIntPtr(int* lpValue);
    Result SetBoolPtr(int* lpValue);

    float GetFloat() const;
    int GetInt() const;
    int GetBool() const;
    const wchar_t* GetString() const;
    float* GetFloatPtr() const;
    int* GetIntPtr() const;
    int* GetBoolPtr() const;

    unsigned long GetType() const { return dwType; }
    unsigned long GetUserData() const { return dwUserData; }
    unsigned long GetUserParam() const { return dwUserParam; }
    Result SetUserData(unsigned long dwValue);
    Result SetUserParam(unsigned long dwValue);

protected:
    // The value lines of the block, shared by the named form.
    void SaveValue(CFile_Saver* lpSaver);
    // Handles one value line; gives 0 for a line that is not one.
    int LoadValueLine(const wchar_t* lpLine, CFile_Parser* lpParser);
    void CopyValue(const CSys_ArgumentData& kOther);

    unsigned long dwType;
    union
    {
        float fValue;
        int iValue;
        CSys_String* lpString;
        float* lpFloat;
        int* lpInt;
        void* lpAny;
    } kValue;
    unsigned long dwUserData;
    unsigned long dwUserParam;
};

class CORE_API CSys_Argument : public CSys_ArgumentData
{
public:
    enum { NameSize = 32 };

    CSys_Argument();
    CSys_Argument(const CSys_Argument& kOther);
    ~CSys_Argument() override;
    int operator=(const CSys_Argument& kOther);

    Result Load(CFile_Parser* lpParser, CFile_IOCallback* lpCallback) override;
    Result Save(CFile_Saver* lpSaver) override;

    // Names hold at most 31 characters; a longer or null name is refused
    // (0) and the name stays as it was.
    Result SetName(const wchar_t* lpName);
    const wchar_t* GetName() const { return szName; }

protected:
    wchar_t szName[NameSize];
};
