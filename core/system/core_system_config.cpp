// Configuration tree.
#include "core_system_config.h"

CSys_Config::CSys_Config() {}
CSys_Config::~CSys_Config() {}

// The 1 asks the tree to create what the path lacks, while ReadKey passes 0. ReadKey can still add
// an empty key to an existing folder, so reading may change the tree.
CSys_Argument* CSys_Config::WriteKey(const wchar_t* lpPath) { return kTree.CreateKey(lpPath, 1, nullptr); }
CSys_Argument* CSys_Config::ReadKey(const wchar_t* lpPath) { return kTree.CreateKey(lpPath, 0, nullptr); }

namespace
{
// Stores through the argument's setter; 0 without a key.
template <class V> int Store(CSys_Argument* lpKey, Result (CSys_ArgumentData::*fnSet)(V), V kValue)
{
    // A null key means the path gave no place to store the value.
    if (!lpKey)
        return 0;
    (lpKey->*fnSet)(kValue);
    return 1;
}

// The stored value when the key holds the type, else 0; 0 without a key.
template <class V>
int Fetch(const CSys_Argument* lpKey, unsigned long dwType, V (CSys_ArgumentData::*fnGet)() const, V& kValue)
{
    if (!lpKey)
        return 0;
    // The types must match exactly, with no conversion: an int 3 read through ReadFloat gives 0.0.
    // The result is still 1, so it tells that a key was found, not that its type fitted.
    kValue = lpKey->GetType() == dwType ? (lpKey->*fnGet)() : V(0);
    return 1;
}
} // namespace

int CSys_Config::WriteBool(const wchar_t* lpPath, int bValue)
{
    // The setter chosen here decides the type that Fetch later compares, so each Write method
    // pairs with the Read method of the same type.
    return Store(WriteKey(lpPath), &CSys_ArgumentData::SetBool, bValue);
}
int CSys_Config::WriteInt(const wchar_t* lpPath, int iValue)
{
    return Store(WriteKey(lpPath), &CSys_ArgumentData::SetInt, iValue);
}
int CSys_Config::WriteFloat(const wchar_t* lpPath, float fValue)
{
    return Store(WriteKey(lpPath), &CSys_ArgumentData::SetFloat, fValue);
}

int CSys_Config::ReadBool(const wchar_t* lpPath, int& bValue)
{
    return Fetch(ReadKey(lpPath), CSys_ArgumentData::Type_Bool, &CSys_ArgumentData::GetBool, bValue);
}
int CSys_Config::ReadInt(const wchar_t* lpPath, int& iValue)
{
    return Fetch(ReadKey(lpPath), CSys_ArgumentData::Type_Int, &CSys_ArgumentData::GetInt, iValue);
}
int CSys_Config::ReadFloat(const wchar_t* lpPath, float& fValue)
{
    return Fetch(ReadKey(lpPath), CSys_ArgumentData::Type_Float, &CSys_ArgumentData::GetFloat, fValue);
}

// The tree reads and writes its own text, so this class adds nothing to the format.
Result CSys_Config::Load(CFile_Parser* lpParser, CFile_IOCallback* lpCallback)
{
    return kTree.Load(lpParser, lpCallback);
}

Result CSys_Config::Save(CFile_Saver* lpSaver) { return kTree.Save(lpSaver); }
