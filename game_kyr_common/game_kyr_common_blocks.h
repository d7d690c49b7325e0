// Block reading shared by the records' readers. In the block text format a
// "{" line is an ordinary line and "}" ends the block being read; a reader
// that meets the "{" of a block it does not know reads that block to its own
// "}" (counting nested ones), so the "}" does not end the block around it.
#pragma once

#include "game_kyr_common_api.h"

class CFile_Parser;

// 1 for a line that is exactly "{".
GAME_KYR_COMMON_API int KyrCommon_IsOpenLine(const wchar_t* lpLine);
// Reads the lines of a block whose "{" was just read, up to its matching "}"
// or the end of the data, and drops them.
GAME_KYR_COMMON_API void KyrCommon_SkipOpenedBlock(CFile_Parser* lpParser);

// Tracks the "{" lines of one block while its reader walks it: the first is
// the block's own opening, every later one opens a block of an unknown line,
// which Skip reads away.
class GAME_KYR_COMMON_API CKyrCommon_BlockReader
{
public:
    explicit CKyrCommon_BlockReader(CFile_Parser* lpParserIn) : lpParser(lpParserIn), bOpened(0) {}
    // The next line of the block into lpLine (Parser_LineSize characters)
    // with "{" lines handled as above: 0 at the block's "}" or the end of the
    // data.
    int Next(wchar_t* lpLine);

private:
    CFile_Parser* lpParser;
    int bOpened;
};
