/*
 * Loads and saves an object through a file and keeps a stack of progress steps. Begin pushes a
 * step, Write puts text in the newest one and then calls the report function, and End pops it, so
 * every Begin needs its End.
 */
#include "core_file_ioobject.h"

#include "core_file_parser.h"
#include "core_file_saver.h"
#include "core_system_format.h"
#include "core_system_loglevels.h"

#include <cstdarg>

CFile_IOObject::~CFile_IOObject() {}

Result CFile_IOObject::LoadFromFile(const wchar_t* lpFileName, CFile_IOCallback* lpCallback)
{
    CFile_Parser kParser;
    // On failure the object's own Load never runs, so its state is untouched.
    if (!kParser.Load(lpFileName, 1))
        return Res_Error;
    Load(&kParser, lpCallback);
    return Res_Ok;
}

Result CFile_IOObject::SaveToFile(const wchar_t* lpFileName)
{
    CFile_Saver kSaver;
    if (!kSaver.SaveReplacing(lpFileName, 0))
        return Res_Error;
    Save(&kSaver);
    // A write that failed on the way (full disk) leaves the old file as it was.
    return kSaver.Close();
}

CFile_IOCallback::CFile_IOCallback() : lpReportFunction(nullptr), fProgress(0.0f), iValue1(0), iValue2(0)
{
    kSteps.SetGrowStep(128);
}

CFile_IOCallback::~CFile_IOCallback() { kSteps.DeleteAll(); }

Result CFile_IOCallback::Begin()
{
    SIONode* lpStep = kSteps.Add();
    if (!lpStep)
    {
        if (Log)
            Log->Write(Log_Error, L"failed to add callback node (%s %d)", L"CFile_IOCallback::Begin", 75);
        return Res_Error;
    }
    // After two Begins and one Write only the inner step has text; the outer one must still read
    // as an empty string.
    lpStep->szStatus[0] = 0;
    return Res_Ok;
}

Result CFile_IOCallback::End() { return kSteps.DeleteLast(); }

Result CFile_IOCallback::Write(const wchar_t* lpFormat, ...)
{
    SIONode* lpStep = kSteps.GetLast();
    // With no step open the text is dropped, but the report function still runs.
    if (lpStep)
    {
        va_list kArgs;
        va_start(kArgs, lpFormat);
        FormatBounded(lpStep->szStatus, 2048, lpFormat, kArgs);
        va_end(kArgs);
    }
    if (lpReportFunction)
        lpReportFunction(this);
    return Res_Ok;
}
