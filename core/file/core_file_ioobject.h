// Storable objects: the base of everything that loads itself from block text
// and saves itself to it, and the progress channel that travels with a load.
#pragma once

#include "core_api.h"
#include "core_templates.h"

class CFile_Parser;
class CFile_Saver;

// Progress of a long load: a stack of nested steps with a status text each.
class CORE_API CFile_IOCallback
{
public:
    struct SIONode
    {
        wchar_t szStatus[2048];
    };

    CFile_IOCallback();
    ~CFile_IOCallback();
    CFile_IOCallback(const CFile_IOCallback&) = delete;
    CFile_IOCallback& operator=(const CFile_IOCallback&) = delete;

    // Opens a new current step.
    Result Begin();
    // Drops the current step (Res_Ok also when there is none).
    Result End();
    // Formats the status of the current step (at most 2047 characters, longer
    // text is cut), then calls the report function.
    Result Write(const wchar_t* lpFormat, ...);

    TArray<SIONode> kSteps;
    void (*lpReportFunction)(CFile_IOCallback* lpCallback);
    float fProgress;
    int iValue1;
    int iValue2;
};

class CORE_API CFile_IOObject
{
public:
    CFile_IOObject() {}
    CFile_IOObject(const CFile_IOObject&) {}
    CFile_IOObject& operator=(const CFile_IOObject&) { return *this; }
    virtual ~CFile_IOObject();

    // Reads the object's block; stops at its closing "}".
    virtual Result Load(CFile_Parser* lpParser, CFile_IOCallback* lpCallback) = 0;
    // Writes "{", the object's lines and "}" one level deeper than the caller.
    virtual Result Save(CFile_Saver* lpSaver) = 0;

    // Res_Error when the file cannot be read; then Load is not called.
    Result LoadFromFile(const wchar_t* lpFileName, CFile_IOCallback* lpCallback);
    // Res_Error when the file cannot be created or a write to it failed. The
    // file is replaced only by a complete, flushed save
    // (CFile_Saver::SaveReplacing): on failure the old file stays unchanged.
    Result SaveToFile(const wchar_t* lpFileName);
};
