// CSys_DataNode: a named node carrying a list of named, typed values; the
// data of every graph node.
#pragma once

#include "core_api.h"
#include "core_system_argumentdata.h"
#include "core_system_string.h"
#include "core_templates.h"

class CORE_API CSys_DataNode : public CFile_IOObject
{
public:
    CSys_DataNode();
    CSys_DataNode(const CSys_DataNode& kOther);
    ~CSys_DataNode() override;
    // Name and a copy of every argument; the node type stays.
    CSys_DataNode& operator=(const CSys_DataNode& kOther);

    Result Load(CFile_Parser* lpParser, CFile_IOCallback* lpCallback) override;
    Result Save(CFile_Saver* lpSaver) override;

    CSys_String* GetName() { return &kName; }
    const CSys_String* GetName() const { return &kName; }
    unsigned long GetNumData() const { return kArguments.GetNumItems(); }
    CSys_Argument* AddData();
    CSys_Argument* GetDataByIndex(unsigned long dwIndex);
    CSys_Argument* GetDataByName(const wchar_t* lpName, int bCreate);
    Result DeleteDataByName(const wchar_t* lpName);
    unsigned long GetType() const { return dwType; }
    Result SetType(unsigned long dwValue);

    // Data nodes alive now, and the most that were ever alive at once.
    static unsigned long dwNumInstances;
    static unsigned long dwMaxInstances;

protected:
    void CountInstance();

    CSys_String kName;
    TArray<CSys_Argument> kArguments;
    unsigned long dwType;
};
