/*
 * Keeps twelve numbers in memory and takes part in file loading and saving without storing them:
 * the reader skips its block and the writer emits an empty one.
 */
#include "plugin_world_workstatistics.h"

#include "core_file_parser.h"
#include "core_file_saver.h"

CKyr_WorkStatistics::CKyr_WorkStatistics() { Destroy(); }

CKyr_WorkStatistics::CKyr_WorkStatistics(const CKyr_WorkStatistics& kOther) : CFile_IOObject(kOther)
{
    for (unsigned long i = 0; i < NumValues; ++i)
        dwValues[i] = kOther.dwValues[i];
}

CKyr_WorkStatistics& CKyr_WorkStatistics::operator=(const CKyr_WorkStatistics& kOther)
{
    for (unsigned long i = 0; i < NumValues; ++i)
        dwValues[i] = kOther.dwValues[i];
    return *this;
}

CKyr_WorkStatistics::~CKyr_WorkStatistics() { Destroy(); }

Result CKyr_WorkStatistics::Destroy()
{
    for (unsigned long& v : dwValues)
        v = 0;
    return Res_Ok;
}

Result CKyr_WorkStatistics::Load(CFile_Parser* lpParser, CFile_IOCallback*)
{
    Destroy();
    if (!lpParser)
        return Res_Ok;
    // The block's own "{" opens depth 1; nested blocks are read through.
    wchar_t szLine[Parser_LineSize];
    for (unsigned long dwDepth = 0;;)
    {
        // Cleared first, so that a read that fails without text is not taken for the "}" of the
        // previous line.
        szLine[0] = 0;
        if (lpParser->GetBlockLine(szLine) != Res_Ok)
        {
            // A "}" arrives as a failed read. For "{", "{", "}", "}" the depth goes 1, 2, 1, and
            // the last "}" ends the load.
            if (szLine[0] == L'}' && dwDepth > 1)
            {
                --dwDepth;
                continue;
            }
            return Res_Ok;
        }
        if (szLine[0] == L'{')
            ++dwDepth;
    }
}

Result CKyr_WorkStatistics::Save(CFile_Saver* lpSaver)
{
    if (!lpSaver || lpSaver->StartBlock() != Res_Ok)
        return Res_Error;
    lpSaver->EndBlock();
    return Res_Ok;
}
