// Game database records in memory: what a record's Save writes, as lines,
// and loading a record from hand-written text, without files.
#pragma once

#include "core_file_parser.h"
#include "core_file_saver.h"

#include <string>
#include <vector>

namespace kyrtest
{
typedef std::vector<std::wstring> Lines;

// The UTF-16 text of parser data with a byte-order mark, split at CR LF.
inline Lines SplitLines(CFile_Parser& kParser)
{
    Lines kLines;
    const unsigned char* p = kParser.GetData();
    const unsigned long n = kParser.GetSize();
    if (n < 2 || p[0] != 0xFF || p[1] != 0xFE)
        return kLines;
    std::wstring kText;
    for (unsigned long i = 2; i + 1 < n; i += 2)
        kText += static_cast<wchar_t>(p[i] | (p[i + 1] << 8));
    size_t dwStart = 0, dwEnd;
    while ((dwEnd = kText.find(L"\r\n", dwStart)) != std::wstring::npos)
    {
        kLines.push_back(kText.substr(dwStart, dwEnd - dwStart));
        dwStart = dwEnd + 2;
    }
    if (dwStart < kText.size())
        kLines.push_back(kText.substr(dwStart));
    return kLines;
}

// Saves the record at depth 0 into kTarget (appending) and gives Save's result.
template <class O> Result SaveInto(O& kRecord, CFile_Parser& kTarget)
{
    CFile_Saver kSaver;
    kSaver.SaveToMemory(&kTarget, 0);
    const Result kResult = kRecord.Save(&kSaver);
    kSaver.Close();
    return kResult;
}

// The lines the record's Save writes.
template <class O> Lines SavedLines(O& kRecord)
{
    CFile_Parser kTarget;
    SaveInto(kRecord, kTarget);
    return SplitLines(kTarget);
}

// Loads the record from text ("\n" between lines), given as UTF-16 with a
// byte-order mark as the saver writes it.
template <class O> Result LoadText(O& kRecord, const std::wstring& kText)
{
    std::vector<unsigned char> kBytes = {0xFF, 0xFE};
    for (wchar_t c : kText)
    {
        if (c == L'\n')
        {
            kBytes.push_back('\r');
            kBytes.push_back(0);
        }
        kBytes.push_back(static_cast<unsigned char>(c & 0xFF));
        kBytes.push_back(static_cast<unsigned char>(c >> 8));
    }
    CFile_Parser kParser;
    kParser.AddMemory(kBytes.data(), static_cast<unsigned long>(kBytes.size()));
    return kRecord.Load(&kParser, nullptr);
}

// Saves one record and loads what it wrote into another; gives the lines.
template <class O, class P> Lines RoundTrip(O& kFrom, P& kTo)
{
    CFile_Parser kTarget;
    SaveInto(kFrom, kTarget);
    Lines kLines = SplitLines(kTarget);
    kTarget.SetOffset(0);
    kTo.Load(&kTarget, nullptr);
    return kLines;
}

// Lines joined for failure messages.
inline std::wstring Joined(const Lines& kLines)
{
    std::wstring k;
    for (const std::wstring& kLine : kLines)
        k += kLine + L"\n";
    return k;
}
} // namespace kyrtest
