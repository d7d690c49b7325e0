// Block text throughput: writes a 64 MB file of nested blocks with
// CFile_Saver, reads it back line by line with CFile_Parser, and compares the
// reading with a plain line splitter over the same bytes.
//
//   bench_file_parser.exe [output file]
//
// Without an argument the file goes to a memory-backed folder when there is
// one (the Unix shared-memory folder seen through drive Z:), else to %TEMP%.
#include "bench_clock.h"
#include "core_file_parser.h"
#include "core_file_saver.h"
#include "core_system_text.h"

#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

namespace
{
const unsigned long kTargetBytes = 64ul << 20;

double MBps(double dBytes, double dSeconds) { return dBytes / (1024.0 * 1024.0) / (dSeconds > 0 ? dSeconds : 1e-9); }

// One folder: a few keys with a string each, then nested folders.
template <class Writer> void WriteFolder(Writer& kOut, unsigned long dwDepth, unsigned long& dwSerial)
{
    kOut.StartBlock();
    for (int k = 0; k < 6; ++k)
    {
        kOut.Line(L"addkey: key number %lu", dwSerial++);
        kOut.StartBlock();
        kOut.Line(L"str: textures\\kyr\\world\\stone_%lu.dds", dwSerial);
        kOut.Line(L"value: %d %d %d", k, static_cast<int>(dwSerial & 255), 1000 + k);
        kOut.EndBlock();
    }
    if (dwDepth < 3)
        for (int f = 0; f < 3; ++f)
        {
            kOut.Line(L"addfolder: folder %lu", dwSerial++);
            WriteFolder(kOut, dwDepth + 1, dwSerial);
        }
    kOut.EndBlock();
}

struct SSaverWriter
{
    CFile_Saver kSaver;
    template <class... A> void Line(const wchar_t* lpFormat, A... kArgs) { kSaver.Write(0, lpFormat, kArgs...); }
    void StartBlock() { kSaver.StartBlock(); }
    void EndBlock() { kSaver.EndBlock(); }
};

struct SBuilderWriter
{
    CFile_Parser kParser;
    template <class... A> void Line(const wchar_t* lpFormat, A... kArgs) { kParser.Write(lpFormat, kArgs...); }
    void StartBlock() { kParser.StartBlock(); }
    void EndBlock() { kParser.EndBlock(); }
};

template <class Writer> void WriteRoot(Writer& kOut, unsigned long& dwSerial)
{
    kOut.Line(L"addfolder: root %lu", dwSerial++);
    WriteFolder(kOut, 0, dwSerial);
}

// The loader side: folders and keys recurse into their blocks.
struct SCounts
{
    unsigned long long qwLines = 0, qwKeys = 0, qwFolders = 0, qwChars = 0;
};

void ReadBlock(CFile_Parser& kParser, SCounts& kCounts, wchar_t* lpLine)
{
    while (kParser.GetBlockLine(lpLine))
    {
        ++kCounts.qwLines;
        if (!lpLine[0])
            continue; // the empty line behind every line of UTF-16 text
        if (RecognizeWord(L"addfolder:", lpLine))
        {
            ++kCounts.qwFolders;
            ReadBlock(kParser, kCounts, lpLine);
        }
        else if (RecognizeWord(L"addkey:", lpLine))
        {
            ++kCounts.qwKeys;
            ReadBlock(kParser, kCounts, lpLine);
        }
        else if (RecognizeWord(L"str:", lpLine) || RecognizeWord(L"value:", lpLine))
            kCounts.qwChars += lpLine[0]; // the value is there; the baseline looks at one character too
    }
}

std::wstring DefaultPath()
{
    DWORD dwShm = GetFileAttributesW(L"Z:\\dev\\shm");
    if (dwShm != INVALID_FILE_ATTRIBUTES && (dwShm & FILE_ATTRIBUTE_DIRECTORY))
        return L"Z:\\dev\\shm\\bench_file_parser.txt";
    wchar_t szTemp[MAX_PATH];
    GetTempPathW(MAX_PATH, szTemp);
    return std::wstring(szTemp) + L"bench_file_parser.txt";
}
} // namespace

int main(int argc, char** argv)
{
    std::wstring kPath = DefaultPath();
    if (argc > 1)
    {
        wchar_t szArgument[MAX_PATH];
        if (MultiByteToWideChar(CP_ACP, 0, argv[1], -1, szArgument, MAX_PATH))
            kPath = szArgument;
    }
    wprintf(L"file: %ls\n", kPath.c_str());

    // The text built in memory by the parser's writer, up to 64 MB; then
    // once more into the memory the first round left (Close keeps it): the
    // first round pays for fresh pages, the second is the steady state.
    unsigned long long qwBuilt = 0;
    unsigned long dwRoots = 0;
    double dBuilderCold = 0, dBuilderWarm = 0;
    {
        SBuilderWriter kOut;
        kOut.kParser.Allocate(0);
        for (int iRound = 0; iRound < 2; ++iRound)
        {
            kOut.kParser.Close();
            double t0 = Now();
            unsigned long dwSerial = 0, dwCount = 0;
            for (; iRound ? dwCount < dwRoots : kOut.kParser.GetSize() < kTargetBytes; ++dwCount)
                WriteRoot(kOut, dwSerial);
            (iRound ? dBuilderWarm : dBuilderCold) = Now() - t0;
            dwRoots = dwCount;
            qwBuilt = kOut.kParser.GetSize();
        }
    }

    // The saver into memory, cold and warm likewise.
    double dMemoryCold = 0, dMemoryWarm = 0;
    unsigned long long qwSavedToMemory = 0;
    {
        CFile_Parser kTarget;
        for (int iRound = 0; iRound < 2; ++iRound)
        {
            kTarget.Close();
            SSaverWriter kOut;
            double t0 = Now();
            kOut.kSaver.SaveToMemory(&kTarget, 0);
            unsigned long dwSerial = 0;
            for (unsigned long i = 0; i < dwRoots; ++i)
                WriteRoot(kOut, dwSerial);
            kOut.kSaver.Close();
            (iRound ? dMemoryWarm : dMemoryCold) = Now() - t0;
            qwSavedToMemory = kTarget.GetSize();
        }
    }

    // The same text written through the saver to the file.
    double t0 = Now();
    {
        SSaverWriter kOut;
        if (!kOut.kSaver.Save(kPath.c_str(), 0))
        {
            wprintf(L"cannot create %ls\n", kPath.c_str());
            return 1;
        }
        unsigned long dwSerial = 0;
        for (unsigned long i = 0; i < dwRoots; ++i)
            WriteRoot(kOut, dwSerial);
        if (kOut.kSaver.Close() != Res_Ok)
        {
            wprintf(L"writing failed\n");
            return 1;
        }
    }
    double dSaver = Now() - t0;
    WIN32_FILE_ATTRIBUTE_DATA kInfo;
    unsigned long long qwWritten = 0;
    if (GetFileAttributesExW(kPath.c_str(), GetFileExInfoStandard, &kInfo))
        qwWritten = (static_cast<unsigned long long>(kInfo.nFileSizeHigh) << 32) | kInfo.nFileSizeLow;

    // Reading: Load, then block lines with keyword recognition.
    CFile_Parser kParser;
    t0 = Now();
    if (!kParser.Load(kPath.c_str(), 0))
    {
        wprintf(L"cannot load %ls\n", kPath.c_str());
        return 1;
    }
    double dLoad = Now() - t0;
    unsigned long long qwBytes = kParser.GetSize();
    std::vector<wchar_t> kLine(Parser_LineSize);
    SCounts kCounts;
    double dParse = 1e30, dBaseline = 1e30;
    for (int iRound = 0; iRound < 3; ++iRound)
    {
        kCounts = SCounts();
        kParser.SetOffset(0);
        t0 = Now();
        ReadBlock(kParser, kCounts, kLine.data());
        dParse = Min(dParse, Now() - t0);

        // Baseline: split the same UTF-16 text at LF with wmemchr and copy each line.
        t0 = Now();
        const wchar_t* p = reinterpret_cast<const wchar_t*>(kParser.GetData() + 2);
        const wchar_t* lpEnd = p + (qwBytes - 2) / 2;
        unsigned long long qwBaseLines = 0, qwBaseChars = 0;
        while (p < lpEnd)
        {
            const wchar_t* lpLF = wmemchr(p, L'\n', static_cast<size_t>(lpEnd - p));
            if (!lpLF)
                lpLF = lpEnd;
            size_t dwCount = static_cast<size_t>(lpLF - p);
            if (dwCount > Parser_LineSize - 1)
                dwCount = Parser_LineSize - 1;
            wmemcpy(kLine.data(), p, dwCount);
            kLine[dwCount] = 0;
            qwBaseChars += kLine[0];
            ++qwBaseLines;
            p = lpLF + 1;
        }
        dBaseline = Min(dBaseline, Now() - t0);
        if (iRound == 0)
            wprintf(L"baseline lines: %llu (checksum %llu)\n", qwBaseLines, qwBaseChars);
    }
    DeleteFileW(kPath.c_str());

    auto fnRate = [](unsigned long long qwSize, double dSeconds) { return MBps(static_cast<double>(qwSize), dSeconds); };
    wprintf(L"bytes: %llu to file, %llu saved to memory, %llu built in memory, %llu read\n", qwWritten,
            qwSavedToMemory, qwBuilt, qwBytes);
    wprintf(L"lines read: %llu (folders %llu, keys %llu)\n", kCounts.qwLines, kCounts.qwFolders, kCounts.qwKeys);
    wprintf(L"CFile_Saver to file (256 KB blocks):       %8.1f MB/s\n", fnRate(qwWritten, dSaver));
    wprintf(L"CFile_Saver to memory, fresh pages:        %8.1f MB/s\n", fnRate(qwSavedToMemory, dMemoryCold));
    wprintf(L"CFile_Saver to memory, reused memory:      %8.1f MB/s\n", fnRate(qwSavedToMemory, dMemoryWarm));
    wprintf(L"CFile_Parser Write, fresh pages:           %8.1f MB/s\n", fnRate(qwBuilt, dBuilderCold));
    wprintf(L"CFile_Parser Write, reused memory:         %8.1f MB/s\n", fnRate(qwBuilt, dBuilderWarm));
    wprintf(L"CFile_Parser Load:                         %8.1f MB/s\n", fnRate(qwBytes, dLoad));
    wprintf(L"CFile_Parser GetBlockLine + RecognizeWord: %8.1f MB/s\n", fnRate(qwBytes, dParse));
    wprintf(L"baseline wmemchr + copy:                   %8.1f MB/s\n", fnRate(qwBytes, dBaseline));
    wprintf(L"parser / baseline:                         %8.2f\n", dBaseline / dParse);
    wprintf(L"saver to file / saver to reused memory:    %8.2f\n",
            fnRate(qwWritten, dSaver) / fnRate(qwSavedToMemory, dMemoryWarm));
    wprintf(L"Load + read lines:                         %8.1f MB/s\n", fnRate(qwBytes, dLoad + dParse));
    return 0;
}
