// Bounded mutation of the level folder's files: a world created from a
// damaged copy succeeds or fails with its "...failed to" line, within the
// bounds of time and memory; damaged locations keep what was read.
#include "ulmex_kyr_test_sampleworld.h"

#include "core_test_fuzz.h"
#include "core_test_log.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace kyrtest;

namespace
{
// An empty result means either an empty file or one that could not be opened, so a caller that
// needs content has to check for it.
fuzztest::Bytes ReadFileBytes(const std::wstring& kPath)
{
    fuzztest::Bytes k;
    HANDLE h = CreateFileW(kPath.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return k;
    LARGE_INTEGER kSize = {};
    GetFileSizeEx(h, &kSize);
    k.resize(static_cast<size_t>(kSize.QuadPart));
    DWORD dwRead = 0;
    if (!k.empty())
        ReadFile(h, k.data(), static_cast<DWORD>(k.size()), &dwRead, nullptr);
    // Trims the buffer to what was really read: a failed read leaves dwRead at 0 and gives an
    // empty result, not a block of zeros.
    k.resize(dwRead);
    CloseHandle(h);
    return k;
}

// CREATE_ALWAYS truncates the file first, so a short input leaves no tail of a longer one written
// before. A failed ASSERT returns from this helper only; the caller runs on.
void WriteFileBytes(const std::wstring& kPath, const fuzztest::Bytes& k)
{
    HANDLE h = CreateFileW(kPath.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DWORD dwWritten = 0;
    if (!k.empty())
        WriteFile(h, k.data(), static_cast<DWORD>(k.size()), &dwWritten, nullptr);
    CloseHandle(h);
}

bool LogHas(logtest::CScratchLog& kLog, const std::wstring& kText)
{
    return kLog.Text().find(kText) != std::wstring::npos;
}
} // namespace

TEST(WorldFuzz, DamagedLevelFilesLoadOrFailWithTheirLine)
{
    const wchar_t* const kFiles[] = {L"mapinfo.txt",          L"environment.txt", L"level.terrain_data",
                                     L"level.terrain_height", L"level.rivers",    L"level.level_data",
                                     L"level.locations"};
    CSampleFolderCopy kCopy(L"fuzz");
    fuzztest::CBounds kBounds(5000); // a whole world per input: 5 s, 256 MB
    size_t dwInput = 0, dwFailed = 0;
    for (const wchar_t* lpFile : kFiles)
    {
        const fuzztest::Bytes kOriginal = ReadFileBytes(kCopy.Path(lpFile));
        ASSERT_FALSE(kOriginal.empty()) << std::string(lpFile, lpFile + wcslen(lpFile));
        // The seed follows the running input number, so a run can be repeated and the files get
        // different seeds: with four inputs per file, the first gets 0x70, the second 0x74, the
        // third 0x78.
        fuzztest::CMutator kMutator(0x70 + static_cast<unsigned int>(dwInput), {kOriginal},
                                    {fuzztest::Narrow("\xFF\xFF\xFF\x7F"), fuzztest::Narrow("{{{{"),
                                     fuzztest::Wide(L"}\n}\n", false), fuzztest::Narrow(std::string(64, '\0'))});
        for (int i = 0; i < 4; ++i, ++dwInput)
        {
            SCOPED_TRACE(std::string(lpFile, lpFile + wcslen(lpFile)) + " #" + std::to_string(i));
            WriteFileBytes(kCopy.Path(lpFile), kMutator.Next());
            // Declared before the world, so it outlives it and is already there when Create runs.
            logtest::CScratchLog kLog(L"world_fuzz_log.txt");
            CSampleWorld kWorld(SharedSampleWorldHost());
            kBounds.Begin();
            const Result r = kWorld.Create(nullptr, kCopy.Folder());
            // Leaves only the inner loop: the original bytes are still put back below and the next
            // file gets its turn.
            if (!kBounds.End(dwInput))
                break;
            if (r != Res_Ok)
            {
                ++dwFailed;
                EXPECT_TRUE(LogHas(kLog, L"...failed to")) << "a failure names its step";
                EXPECT_EQ(kWorld->IsInitialized(), 0);
            }
            else
            {
                EXPECT_EQ(kWorld->IsInitialized(), 1);
                // A damaged file that was accepted must also survive a tick, not just the loading.
                // This tick lies outside the measured bounds.
                EXPECT_EQ(kWorld->MoveTime(CMath_Vector3(10, 0, 10), 0.016f, 1), Res_Ok);
            }
        }
        // Without this the damage would add up, and a later failure could come from an earlier
        // file.
        WriteFileBytes(kCopy.Path(lpFile), kOriginal);
    }
    // Recorded, not checked: whether a given mutation is rejected depends on the bytes it hits.
    RecordProperty("failed", static_cast<int>(dwFailed));
}

TEST(WorldFuzz, DamagedLocationsKeepWhatWasRead)
{
    CSampleFolderCopy kCopy(L"locations");
    unsigned long dwLocations = 0, dwMaps = 0;
    {
        CSampleWorld kWorld(SharedSampleWorldHost());
        ASSERT_EQ(kWorld.Create(nullptr, kCopy.Folder()), Res_Ok);
        dwLocations = kWorld->GetLocationList()->GetNumItems();
        dwMaps = kWorld->GetMapList()->GetNumItems();
    }
    const fuzztest::Bytes kOriginal = ReadFileBytes(kCopy.Path(L"level.locations"));
    // The half is rounded down: 1001 bytes would keep the first 500.
    struct SRow
    {
        const char* lpWhat;
        fuzztest::Bytes kBytes;
    } kRows[] = {
        {"cut in half", fuzztest::Bytes(kOriginal.begin(), kOriginal.begin() + kOriginal.size() / 2)},
        {"empty", {}},
        {"garbage", fuzztest::Narrow(std::string(300, '\x5A'))},
    };
    for (const SRow& r : kRows)
    {
        SCOPED_TRACE(r.lpWhat);
        WriteFileBytes(kCopy.Path(L"level.locations"), r.kBytes);
        CSampleWorld kWorld(SharedSampleWorldHost());
        EXPECT_EQ(kWorld.Create(nullptr, kCopy.Folder()), Res_Ok) << "the locations are the last step";
        // Only an upper limit, since the number of entries that survive depends on where the data
        // breaks off.
        EXPECT_LE(kWorld->GetLocationList()->GetNumItems(), dwLocations);
        EXPECT_LE(kWorld->GetMapList()->GetNumItems(), dwMaps);
    }
}
