// CSys_Config: a tree of typed values addressed by key paths ("folder\key";
// a leading ">" starts at the root), read and written as bool, int or float.
#pragma once

#include "core_file_ioobject.h"
#include "core_system_argumentdata.h"
#include "core_templates.h"
#include "core_templates_tree.h"

class CORE_API CSys_Config : public CFile_IOObject
{
public:
    CSys_Config();
    ~CSys_Config() override;

    // Finds or creates the key (and missing folders) and stores the value
    // with its type; 0 when no key can be made.
    int WriteBool(const wchar_t* lpPath, int bValue);
    int WriteInt(const wchar_t* lpPath, int iValue);
    int WriteFloat(const wchar_t* lpPath, float fValue);

    // 0 (value untouched) when the path's folders do not exist; otherwise 1
    // with the stored value, or 0 when the key holds another type. A missing
    // key in an existing folder is created empty.
    int ReadBool(const wchar_t* lpPath, int& bValue);
    int ReadInt(const wchar_t* lpPath, int& iValue);
    int ReadFloat(const wchar_t* lpPath, float& fValue);

    // The text form is the tree's, each key an argument block.
    Result Load(CFile_Parser* lpParser, CFile_IOCallback* lpCallback) override;
    Result Save(CFile_Saver* lpSaver) override;

    TTree<CSys_Argument>* GetTree() { return &kTree; }

private:
    CSys_Argument* WriteKey(const wchar_t* lpPath);
    CSys_Argument* ReadKey(const wchar_t* lpPath);

    TTree<CSys_Argument> kTree;
};
