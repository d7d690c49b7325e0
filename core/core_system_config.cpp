// Configuration tree.
#include "core_system_config.h"

CSys_Config::CSys_Config() {}
CSys_Config::~CSys_Config() {}

CSys_Argument* CSys_Config::WriteKey(const wchar_t* lpPath) { return kTree.CreateKey(lpPath, 1, nullptr); }
CSys_Argument* CSys_Config::ReadKey(const wchar_t* lpPath) { return kTree.CreateKey(lpPath, 0, nullptr); }

// Returns 1 once the value is stored and 0 when no key could be had; the other two writers work
// the same way.
int CSys_Config::WriteBool(const wchar_t* lpPath, int bValue)
{
    CSys_Argument* lpKey = WriteKey(lpPath);
    return lpKey ? (lpKey->SetBool(bValue), 1) : 0;
}

int CSys_Config::WriteInt(const wchar_t* lpPath, int iValue)
{
    CSys_Argument* lpKey = WriteKey(lpPath);
    return lpKey ? (lpKey->SetInt(iValue), 1) : 0;
}

int CSys_Config::WriteFloat(const wchar_t* lpPath, float fValue)
{
    CSys_Argument* lpKey = WriteKey(lpPath);
    return lpKey ? (lpKey->SetFloat(fValue), 1) : 0;
}

// Without a key the result is 0 and bValue keeps its old content, so a default set by the caller
// survives. The other two readers follow the same rule.
int CSys_Config::ReadBool(const wchar_t* lpPath, int& bValue)
{
    CSys_Argument* lpKey = ReadKey(lpPath);
    if (!lpKey)
        return 0;
    // Nothing is converted between types: a key of another type reads as 0, yet the call still
    // returns 1.
    bValue = lpKey->GetType() == CSys_ArgumentData::Type_Bool ? lpKey->GetBool() : 0;
    return 1;
}

int CSys_Config::ReadInt(const wchar_t* lpPath, int& iValue)
{
    CSys_Argument* lpKey = ReadKey(lpPath);
    if (!lpKey)
        return 0;
    // A key holding the float 2.5 gives 0 here, not 2, and the return value is 1.
    iValue = lpKey->GetType() == CSys_ArgumentData::Type_Int ? lpKey->GetInt() : 0;
    return 1;
}

int CSys_Config::ReadFloat(const wchar_t* lpPath, float& fValue)
{
    CSys_Argument* lpKey = ReadKey(lpPath);
    if (!lpKey)
        return 0;
    fValue = lpKey->GetType() == CSys_ArgumentData::Type_Float ? lpKey->GetFloat() : 0.0f;
    return 1;
}

Result CSys_Config::Load(CFile_Parser* lpParser, CFile_IOCallback* lpCallback)
{
    return kTree.Load(lpParser, lpCallback);
}

Result CSys_Config::Save(CFile_Saver* lpSaver) { return kTree.Save(lpSaver); }
