// ASE reader throughput: writes a grid scene of about 200,000 faces (about
// 80 MB, bench_ase_scene.h), reads it with CFileFormat_Ase and compares the
// reading with the core's plain line split of the same bytes
// (CFile_Parser::GetLine over every line), the floor no line reader beats.
//
//   bench_ase_reader.exe [scene file] [--keep]
//
// Without a file name the scene goes to a memory-backed folder when there is
// one (the Unix shared-memory folder seen through drive Z:), else to %TEMP%;
// --keep leaves it there, for bench/bench_ase_reader.sh, which times another
// importer on the same file. The last line gives the seconds of a whole
// import (file read and reader) for that script.
#include "bench_clock.h"
#include "bench_ase_scene.h"

#include "ulmex_tools_ase.h"

#include "core_file_parser.h"

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

namespace
{
const unsigned kGridCells = 316; // 2 x 316 x 316 = 199,712 faces

double MBps(double dBytes, double dSeconds) { return dBytes / (1024.0 * 1024.0) / (dSeconds > 0 ? dSeconds : 1e-9); }

std::string DefaultPath()
{
    DWORD dwShm = GetFileAttributesA("Z:\\dev\\shm");
    if (dwShm != INVALID_FILE_ATTRIBUTES && (dwShm & FILE_ATTRIBUTE_DIRECTORY))
        return "Z:\\dev\\shm\\bench_ase_reader.ase";
    char szTemp[MAX_PATH];
    GetTempPathA(MAX_PATH, szTemp);
    return std::string(szTemp) + "bench_ase_reader.ase";
}

std::wstring Widen(const std::string& k)
{
    wchar_t szWide[MAX_PATH];
    if (!MultiByteToWideChar(CP_ACP, 0, k.c_str(), -1, szWide, MAX_PATH))
        return std::wstring();
    return szWide;
}

// The floor: every line of the data split off and copied, nothing more.
double TimeLineSplit(CFile_Parser& kParser, unsigned long long& qwLines)
{
    std::vector<wchar_t> kLine(Parser_LineSize);
    double dBest = 1e30;
    for (int iRound = 0; iRound < 3; ++iRound)
    {
        kParser.SetOffset(0);
        qwLines = 0;
        double t0 = Now();
        while (kParser.GetLine(kLine.data(), Parser_LineSize))
            qwLines += kLine[0] != 0;
        dBest = Min(dBest, Now() - t0);
    }
    return dBest;
}

double TimeReader(CFile_Parser& kParser, unsigned long& dwFaces)
{
    double dBest = 1e30;
    for (int iRound = 0; iRound < 3; ++iRound)
    {
        CFileFormat_Ase kScene;
        kParser.SetOffset(0);
        double t0 = Now();
        kScene.Load(&kParser, nullptr);
        dBest = Min(dBest, Now() - t0);
        dwFaces = kScene.aGeomObjects.GetNumItems() ? kScene.aGeomObjects[0]->Mesh.aFaces.GetNumItems() : 0;
    }
    return dBest;
}

// A whole import as a program does it: the file read and the reader.
double TimeImport(const std::wstring& kPath)
{
    double dBest = 1e30;
    for (int iRound = 0; iRound < 3; ++iRound)
    {
        CFileFormat_Ase kScene;
        double t0 = Now();
        kScene.LoadFromFile(kPath.c_str(), nullptr);
        dBest = Min(dBest, Now() - t0);
    }
    return dBest;
}
} // namespace

int main(int argc, char** argv)
{
    std::string kPath = DefaultPath();
    bool bKeep = false;
    for (int i = 1; i < argc; ++i)
        if (!std::strcmp(argv[i], "--keep"))
            bKeep = true;
        else
            kPath = argv[i];
    std::wstring kWidePath = Widen(kPath);
    std::wprintf(L"scene: %ls\n", kWidePath.c_str());
    double t0 = Now();
    if (!benchase::WriteAseGrid(kPath.c_str(), kGridCells))
    {
        std::wprintf(L"cannot write %ls\n", kWidePath.c_str());
        return 1;
    }
    double dWrite = Now() - t0;

    CFile_Parser kParser;
    t0 = Now();
    if (!kParser.Load(kWidePath.c_str(), 0))
    {
        std::wprintf(L"cannot read %ls\n", kWidePath.c_str());
        return 1;
    }
    double dLoad = Now() - t0;
    double dBytes = static_cast<double>(kParser.GetSize());
    unsigned long long qwLines = 0;
    unsigned long dwFaces = 0;
    double dSplit = TimeLineSplit(kParser, qwLines);
    double dReader = TimeReader(kParser, dwFaces);
    double dImport = TimeImport(kWidePath);
    if (!bKeep)
        DeleteFileW(kWidePath.c_str());

    std::wprintf(L"bytes: %.0f (%.1f MB), lines: %llu, faces read: %lu\n", dBytes, dBytes / 1048576.0, qwLines,
                 dwFaces);
    std::wprintf(L"generator (bench_ase_scene.h):        %7.3f s\n", dWrite);
    std::wprintf(L"CFile_Parser Load (file read):        %7.3f s %8.1f MB/s\n", dLoad, MBps(dBytes, dLoad));
    std::wprintf(L"line split (CFile_Parser::GetLine):   %7.3f s %8.1f MB/s\n", dSplit, MBps(dBytes, dSplit));
    std::wprintf(L"ASE reader (CFileFormat_Ase::Load):   %7.3f s %8.1f MB/s\n", dReader, MBps(dBytes, dReader));
    std::wprintf(L"reader / line split (time):           %7.2f\n", dReader / dSplit);
    std::wprintf(L"import (LoadFromFile) seconds:        %7.3f\n", dImport);
    return 0;
}
