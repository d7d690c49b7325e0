// Reads 2,000 files of 4 to 64 KB through CFile_Parser::Load, once loose from
// the disk and once from a mounted package holding the same paths, and prints
// both rates.
#include "core_file_parser.h"
#include "core_system_packagemanager.h"
#include "core_test_packages.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>

namespace
{
const int NumFiles = 2000;

// Spreads the files over 20 folders by the remainder, so file 23 becomes dir03\file0023.bin. The
// first part of the path must match the scratch folder in main, and the 20 must match the loop
// there that makes the folders.
std::wstring FileName(int i)
{
    wchar_t szName[64];
    _snwprintf(szName, 64, L"bench_packages_data\\dir%02d\\file%04d.bin", i % 20, i);
    return szName;
}

double Seconds(LARGE_INTEGER kFrom, LARGE_INTEGER kTo)
{
    LARGE_INTEGER kFrequency;
    QueryPerformanceFrequency(&kFrequency);
    return double(kTo.QuadPart - kFrom.QuadPart) / double(kFrequency.QuadPart);
}

// Loads every file once; gives the seconds taken, or a negative value when a
// file did not arrive whole.
double ReadAll(const std::vector<STestPackedFile>& kFiles, unsigned long long& qwBytes)
{
    CFile_Parser kParser;
    LARGE_INTEGER kStart, kEnd;
    QueryPerformanceCounter(&kStart);
    qwBytes = 0;
    for (const STestPackedFile& f : kFiles)
    {
        // Only the result and the size are checked, not the bytes. One bad file ends the pass with
        // -1.0, and qwBytes then holds the sum up to that file.
        if (kParser.Load(f.kPath.c_str(), 1) != Res_Ok || kParser.GetSize() != f.kBytes.size())
            return -1.0;
        qwBytes += kParser.GetSize();
    }
    QueryPerformanceCounter(&kEnd);
    return Seconds(kStart, kEnd);
}
} // namespace

int main()
{
    // A fixed seed gives the same file sizes on each run, so rates can be compared between runs.
    srand(7);
    std::vector<STestPackedFile> kFiles;
    unsigned long long qwTotal = 0;
    for (int i = 0; i < NumFiles; ++i)
    {
        // Maps rand's 0 to 32767 onto 4096 to 65536 bytes: 16384 gives 4096 + 30720 = 34816. The
        // largest product, 32767 * 61440, still fits in 32 unsigned bits.
        size_t dwSize = 4096 + (static_cast<size_t>(rand()) * 61440u) / 32767u;
        std::string kBytes(dwSize, 0);
        for (size_t b = 0; b < dwSize; ++b)
            kBytes[b] = static_cast<char>(b * 31 + i);
        kFiles.push_back({FileName(i), kBytes});
        qwTotal += dwSize;
    }

    ScratchFolder kScratch(L"bench_packages_data");
    for (int d = 0; d < 20; ++d)
    {
        wchar_t szFolder[32];
        _snwprintf(szFolder, 32, L"dir%02d", d);
        kScratch.MakeFolder(szFolder);
    }
    for (const STestPackedFile& f : kFiles)
        if (!WriteTestFile(f.kPath, f.kBytes))
        {
            fprintf(stderr, "cannot write the loose files\n");
            return 1;
        }
    if (!WriteTestFile(kScratch.Path(L"bench.package"), BuildTestPackage(kFiles)))
    {
        fprintf(stderr, "cannot write the package\n");
        return 1;
    }

    // A manager that already exists is used and left alive; only one made here is deleted at the
    // end.
    bool bOwnManager = !PackageManager;
    if (bOwnManager)
        PackageManager = new CSys_PackageManager;

    unsigned long long qwBytes = 0;
    ReadAll(kFiles, qwBytes); // warm the file cache for both runs
    // Has to be timed before AddPackage, because the same paths are asked for in both runs.
    double fLoose = ReadAll(kFiles, qwBytes);

    if (PackageManager->AddPackage(kScratch.Path(L"bench.package").c_str()) != Res_Ok)
    {
        fprintf(stderr, "cannot mount the package\n");
        return 1;
    }
    // An untimed pass through the package, to match the one the loose files had.
    ReadAll(kFiles, qwBytes);
    double fPacked = ReadAll(kFiles, qwBytes);
    PackageManager->Destroy();
    if (bOwnManager)
    {
        delete PackageManager;
        PackageManager = nullptr;
    }

    if (fLoose < 0 || fPacked < 0)
    {
        fprintf(stderr, "a file did not load whole\n");
        return 1;
    }
    double fMB = double(qwTotal) / 1048576.0;
    printf("%d files, %.1f MB\n", NumFiles, fMB);
    printf("loose files: %.3f s, %.0f files/s, %.1f MB/s\n", fLoose, NumFiles / fLoose, fMB / fLoose);
    printf("package:     %.3f s, %.0f files/s, %.1f MB/s\n", fPacked, NumFiles / fPacked, fMB / fPacked);
    printf("package / loose speed: %.2f\n", fLoose / fPacked);
    // Exit code 0 allows the package to be up to 5% slower: 1.04 s beside 1.00 s passes, 1.10 s
    // gives 2. Code 1 is kept for runs that could not be measured.
    return fPacked <= fLoose * 1.05 ? 0 : 2;
}
