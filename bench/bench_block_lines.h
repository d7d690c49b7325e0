// The bare block reader that the record benchmarks set beside a record's
// Load: GetBlockLine, one RecognizeWord of the given key and one scan per
// line, over the same text.
#pragma once

#include "bench_clock.h"

#include "core_file_parser.h"
#include "core_system_text.h"

#include <cwchar>

// Seconds for dwLines lines from the start of kSource. GetBlockLine also
// stops at every "}", so the loop takes the known number of lines.
inline double BareReadBlockLines(CFile_Parser& kSource, size_t dwLines, const wchar_t* szKey, long long& qwSink)
{
    kSource.SetOffset(0);
    const double t0 = Now();
    wchar_t szLine[Parser_LineSize];
    for (size_t i = 0; i < dwLines; ++i)
    {
        if (kSource.GetBlockLine(szLine) != Res_Ok)
            continue;
        int iValue = 0;
        if (RecognizeWord(szKey, szLine))
            ++qwSink;
        if (swscanf(szLine + std::wcscspn(szLine, L" "), L"%d", &iValue) == 1)
            qwSink += iValue;
    }
    return Now() - t0;
}
