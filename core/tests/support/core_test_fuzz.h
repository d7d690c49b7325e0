// Bounded mutation fuzzing for the readers of outside data: a fixed seed,
// seed inputs made by our own writers plus fragments, and per input a bound
// on time and on the memory the process commits, so that a reader that
// allocates what a header claims or loops on its input fails the test.
#pragma once

#include <windows.h>
#include <psapi.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace fuzztest
{
typedef std::vector<unsigned char> Bytes;

// UTF-16 LE with a byte-order mark (as our writers make block text).
inline Bytes Wide(const std::wstring& kText, bool bMark = true)
{
    Bytes k;
    if (bMark)
        k = {0xFF, 0xFE};
    for (wchar_t c : kText)
    {
        k.push_back(static_cast<unsigned char>(c & 0xFF));
        k.push_back(static_cast<unsigned char>(c >> 8));
    }
    return k;
}

inline Bytes Narrow(const std::string& kText) { return Bytes(kText.begin(), kText.end()); }

// A test's fixed seed, moved by KYR_FUZZ_SEED when it is set: the runs of
// tools/fuzz_reruns.sh draw fresh inputs through every fuzz test without
// touching it; unset (as in CI), each test keeps its own seed.
inline unsigned int Seeded(unsigned int dwSeed)
{
    char szValue[32];
    const DWORD dwLength = GetEnvironmentVariableA("KYR_FUZZ_SEED", szValue, sizeof(szValue));
    if (dwLength == 0 || dwLength >= sizeof(szValue))
        return dwSeed;
    return dwSeed + 7919u * static_cast<unsigned int>(strtoul(szValue, nullptr, 10));
}

// Seeds with 0 to 5 mutations each: bytes erased, a fragment inserted, a byte
// replaced, a stretch of the input repeated, the input cut, a number field
// set to an extreme.
class CMutator
{
public:
    CMutator(unsigned int dwSeed, std::vector<Bytes> kSeedInputs, std::vector<Bytes> kFragments)
        : kRandom(Seeded(dwSeed)), kSeeds(std::move(kSeedInputs)), kPieces(std::move(kFragments))
    {
    }

    Bytes Next()
    {
        Bytes k = kSeeds[kRandom() % kSeeds.size()];
        const unsigned int dwMutations = kRandom() % 6;
        for (unsigned int m = 0; m < dwMutations; ++m)
            Mutate(k);
        return k;
    }

private:
    void Mutate(Bytes& k)
    {
        const size_t dwAt = k.empty() ? 0 : kRandom() % k.size();
        switch (kRandom() % 6)
        {
        case 0:
            k.erase(k.begin() + dwAt, k.begin() + std::min(k.size(), dwAt + 1 + kRandom() % 16));
            break;
        case 1:
            if (!kPieces.empty())
            {
                const Bytes& kPiece = kPieces[kRandom() % kPieces.size()];
                k.insert(k.begin() + dwAt, kPiece.begin(), kPiece.end());
            }
            break;
        case 2:
            if (!k.empty())
                k[dwAt] = static_cast<unsigned char>(kRandom());
            break;
        case 3:
        {
            const size_t dwFrom = kRandom() % (k.size() + 1);
            const size_t dwCount = std::min<size_t>(k.size() - dwFrom, kRandom() % 64);
            Bytes kCopy(k.begin() + dwFrom, k.begin() + dwFrom + dwCount);
            k.insert(k.begin() + dwAt, kCopy.begin(), kCopy.end());
            break;
        }
        case 4:
            k.resize(dwAt);
            break;
        default:
        {
            static const unsigned char kExtremes[][4] = {
                {0xFF, 0xFF, 0xFF, 0xFF}, {0xFF, 0x7F, 0, 0}, {0, 0, 0, 0x80}, {0, 0, 0, 0}, {0xFF, 0xFF, 0, 0}};
            const unsigned char* p = kExtremes[kRandom() % 5];
            for (size_t i = 0; i < 4 && dwAt + i < k.size(); ++i)
                k[dwAt + i] = p[i];
        }
        }
    }

    std::mt19937 kRandom;
    std::vector<Bytes> kSeeds;
    std::vector<Bytes> kPieces;
};

// Memory the process has committed at its peak so far (under Wine: the
// pages it has touched, which is what a reader that fills a buffer does).
inline unsigned long long PeakCommit()
{
    PROCESS_MEMORY_COUNTERS kCounters = {};
    kCounters.cb = sizeof(kCounters);
    K32GetProcessMemoryInfo(GetCurrentProcess(), &kCounters, sizeof(kCounters));
    return kCounters.PeakPagefileUsage;
}

// Milliseconds of processor time the calling thread has used (user and
// kernel).
inline double ThreadMilliseconds()
{
    FILETIME kCreated, kExited, kKernel, kUser;
    if (!GetThreadTimes(GetCurrentThread(), &kCreated, &kExited, &kKernel, &kUser))
        return 0.0;
    const unsigned long long qwKernel =
        (static_cast<unsigned long long>(kKernel.dwHighDateTime) << 32) | kKernel.dwLowDateTime;
    const unsigned long long qwUser = (static_cast<unsigned long long>(kUser.dwHighDateTime) << 32) | kUser.dwLowDateTime;
    return static_cast<double>(qwKernel + qwUser) / 10000.0;
}

// The bounds of one input: at most dwMilliseconds of the fuzzing thread's
// processor time (the work bound: a loaded machine that makes the thread
// wait does not count); on the wall clock ten times that and at least a
// minute (a hang that waits instead of working); and the process's peak
// commit at most qwBytes above what it was when the fuzz run began.
class CBounds
{
public:
    explicit CBounds(unsigned long dwMilliseconds = 2000, unsigned long long qwBytes = 256ull << 20)
        : dwLimit(dwMilliseconds), qwMemoryLimit(qwBytes), qwBase(PeakCommit())
    {
        QueryPerformanceFrequency(&kFrequency);
    }
    void Begin()
    {
        dStartWork = ThreadMilliseconds();
        QueryPerformanceCounter(&kStart);
    }
    // False (with a test failure naming the input) when a bound was passed.
    bool End(size_t dwInput)
    {
        const double dWork = ThreadMilliseconds() - dStartWork;
        LARGE_INTEGER kEnd;
        QueryPerformanceCounter(&kEnd);
        const double dWall = 1000.0 * static_cast<double>(kEnd.QuadPart - kStart.QuadPart) /
                             static_cast<double>(kFrequency.QuadPart);
        const double dWallLimit = std::max(10.0 * dwLimit, 60000.0);
        // Under Wine the reported peak can fall when freed pages are given
        // back: a peak below the base is no growth.
        const unsigned long long qwPeak = PeakCommit();
        const unsigned long long qwGrowth = qwPeak > qwBase ? qwPeak - qwBase : 0;
        EXPECT_LE(dWork, static_cast<double>(dwLimit)) << "input " << dwInput << " worked too long";
        EXPECT_LE(dWall, dWallLimit) << "input " << dwInput << " took too long";
        EXPECT_LE(qwGrowth, qwMemoryLimit) << "input " << dwInput << " committed too much memory";
        return dWork <= dwLimit && dWall <= dWallLimit && qwGrowth <= qwMemoryLimit;
    }

private:
    unsigned long dwLimit;
    unsigned long long qwMemoryLimit, qwBase;
    LARGE_INTEGER kFrequency, kStart;
    double dStartWork = 0.0;
};
} // namespace fuzztest
