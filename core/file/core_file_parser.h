// Block text reader: holds a whole file as bytes and hands it out line by
// line; also an in-memory text builder and a byte source for binary data.
#pragma once

#include "core_api.h"
#include "core_templates.h"

#include <cstdarg>

class CSys_Synchronizer;
class CFile_Parser;

// Longest line a block reader returns, terminator included.
enum { Parser_LineSize = 2048 };

// Counts the Load calls that got a file name.
extern "C" CORE_API int gdNumLoadedParserFiles;
// Serialises package reads made by Load; created by the library start-up.
extern CORE_API CSys_Synchronizer* lpParserSynchronizer;

// Package lookup that Load asks before the disk. Installed by the package
// layer; it reads `lpFileName` into the parser's data and gives Res_Ok, or
// Res_Error when no mounted package holds the path. The hook takes
// lpParserSynchronizer (before the package manager's own lock) itself.
typedef Result (*PFN_ParserPackageRead)(const wchar_t* lpFileName, CFile_Parser* lpParser);
extern CORE_API PFN_ParserPackageRead gfnParserPackageRead;

class CORE_API CFile_Parser
{
public:
    CFile_Parser();
    ~CFile_Parser();

    Result Load(const wchar_t* lpFileName, int bUsePackages);
    Result Close();
    Result DestroyData();

    // Next line into lpBuffer (dwSize characters, terminator included); a line
    // longer than dwSize - 1 comes in pieces.
    Result GetLine(wchar_t* lpBuffer, unsigned long dwSize);
    // Next line of the current block with its indentation removed; lpBuffer
    // holds at least Parser_LineSize characters. Res_Error at "}" or the end.
    Result GetBlockLine(wchar_t* lpBuffer);
    unsigned long GetLineThatStartsWith(const wchar_t* lpText, int bSkipIndentation);

    Result Read(void* lpDestination, unsigned long dwBytes) const;
    Result Reset();
    Result SetOffset(unsigned long dwOffset);
    unsigned long GetOffset() const;
    unsigned long GetSize() const;
    unsigned long GetAllocatedSize() const;
    unsigned char* GetData();
    const unsigned char* GetData() const;

    const wchar_t* GetFilename() const;
    Result SetFilename(const wchar_t* lpFileName);
    int GetUnicode() const;
    Result SetUnicode(int bUnicode);
    unsigned long GetBlockDepth() const;

    Result SetAllocSize(unsigned long dwGrowStep);
    Result Allocate(unsigned long dwSize);
    Result AddMemory(const void* lpSource, unsigned long dwBytes);
    Result Add(CFile_Parser* lpOther);
    Result AddFile(const wchar_t* lpFileName);
    Result Scramble();

    // Appends one formatted line (UTF-16, or 8-bit for WriteAscii) indented
    // by the block depth; a line holds at most 2047 characters, longer text
    // is cut.
    Result Write(const wchar_t* lpFormat, ...);
    Result WriteAscii(const wchar_t* lpFormat, ...);
    Result StartBlock();
    Result EndBlock();

    static Result SetOpenedFilesLogging(int bFlag);
    static Result SetFailedToOpenFilesLogging(int bFlag);

    static int bLogOpenedFiles;
    static int bLogFailedToOpenFiles;

private:
    Result ReadLine(wchar_t* lpBuffer, unsigned long dwSize, int bSkipIndentation);
    Result AppendLine(const wchar_t* lpFormat, va_list kArgs, int bWide);
    Result ReadFromDisk(const wchar_t* lpFileName);
    void DetectMark();
    unsigned long ClampedOffset(unsigned long dwOffset) const;

    TArray<unsigned char> kData;
    mutable unsigned long dwPosition;
    unsigned long dwBlockDepth;
    wchar_t szFileName[2048];
    int bUnicode;
};
