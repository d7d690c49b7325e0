// The sector locks: reading editinfo.txt (entries outside the grid,
// duplicates, letter case, missing numbers), the saved form byte for byte,
// the changes and their limits, and a map without the file.
#include "plugin_world_test_support.h"

#include "core_file_parser.h"
#include "core_file_saver.h"
#include "ulmex_kyr_terrain_worldinitdata.h"

using namespace worldtest;

namespace
{
// A map description of w x h sectors of 16 squares, read from its file.
class CMap
{
public:
    // The description counts in squares, so the sector counts are multiplied by 16: CMap(3, 2)
    // writes a width of 48 and a height of 32. The file is needed only while it is loaded.
    CMap(int w, int h)
    {
        const std::wstring kText = L"\t{\r\n\taddlookuptexelspersquare: 4\r\n\taddmapwidth: " + std::to_wstring(16 * w) +
                                   L"\r\n\taddmapheight: " + std::to_wstring(16 * h) +
                                   L"\r\n\taddsectorwidth: 16\r\n\taddsectorheight: 16\r\n\taddsquaresize: 3.0\r\n\t}\r\n";
        WriteWideFile(kPath, kText);
        kData.LoadFromFile(kPath.c_str(), nullptr);
        DeleteFileW(kPath.c_str());
    }
    // Points into this object, so the CMap has to outlive every use of the pointer.
    CKyr_WorldInitData* Get() { return &kData; }

private:
    std::wstring kPath = L"tests\\plugin_world_mapinfo.txt";
    CKyr_WorldInitData kData;
};

// The flags of every sector, row by row.
std::vector<unsigned long> Flags(const CKyr_WorldEditInfo& kInfo)
{
    // Sector (x, y) lands at index y * width + x, so on a 2 x 2 grid {0, 0, 2, 0} means flags 2 on
    // sector (0, 1).
    std::vector<unsigned long> k;
    for (unsigned long y = 0; y < kInfo.GetHeight(); ++y)
        for (unsigned long x = 0; x < kInfo.GetWidth(); ++x)
            k.push_back(kInfo.GetSector(x, y)->GetFlags());
    return k;
}

// Creates the locks of the map from a folder holding the text as editinfo.txt.
Result CreateFrom(CKyr_WorldEditInfo& kInfo, CKyr_WorldInitData* lpMap, const std::wstring& kText)
{
    // CreateDirectoryW makes one level per call, so the parent comes first. The results are
    // ignored because the folders may already exist.
    CreateDirectoryW(L"tests", nullptr);
    CreateDirectoryW(L"tests\\plugin_world_locks", nullptr);
    WriteWideFile(L"tests\\plugin_world_locks\\editinfo.txt", kText);
    const Result r = kInfo.Create(lpMap, L"tests\\plugin_world_locks");
    RemoveTree(L"tests\\plugin_world_locks");
    return r;
}

// lpFlags must bring its own tabs and line ends; an empty string gives an entry with an empty
// block.
std::wstring Entry(const wchar_t* lpNumbers, const wchar_t* lpFlags)
{
    return std::wstring(L"\taddsectorinfo: ") + lpNumbers + L"\r\n\t\t{\r\n" + lpFlags + L"\t\t}\r\n";
}
} // namespace

// Marked is flag 1 and locked is flag 2, so both give 3. An entry outside the grid is skipped
// together with its block. A later entry replaces the flags instead of adding to them, so 3
// becomes 2. In the last case "1" leaves the row at 0xFFFFFFFF, which is outside the grid, so only
// the complete entry for (1, 1) counts.
TEST(WorldSectorLocks, LoadReadsTheGridAndSkipsWhatLiesOutside)
{
    CMap kMap(2, 2);
    struct
    {
        const char* lpName;
        std::wstring kBody;
        std::vector<unsigned long> kFlags;
    } kCases[] = {
        {"outside the grid, with its block",
         Entry(L"5 0", L"\t\tflag: locked\r\n") + Entry(L"1 0", L"\t\tflag: markedforlocking\r\n") +
             Entry(L"0 7", L"\t\tflag: locked\r\n"),
         {0, 1, 0, 0}},
        {"the later entry wins",
         Entry(L"0 1", L"\t\tflag: locked\r\n\t\tflag: markedforlocking\r\n") + Entry(L"0 1", L"\t\tflag: locked\r\n"),
         {0, 0, 2, 0}},
        {"flag words compared exactly", Entry(L"1 1", L"\t\tflag: Locked\r\n\t\tflag: locked now\r\n\t\tflag:\r\n"),
         {0, 0, 0, 0}},
        {"missing numbers count as 0xFFFFFFFF", Entry(L"1", L"\t\tflag: locked\r\n") + Entry(L"", L"\t\tflag: locked\r\n") +
                                                    Entry(L"1 1", L"\t\tflag: locked\r\n"),
         {0, 0, 0, 2}},
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.lpName);
        CKyr_WorldEditInfo kInfo;
        // Skipped entries and unknown flag words are no error; the result is still Res_Ok.
        EXPECT_EQ(CreateFrom(kInfo, kMap.Get(), L"\t{\r\n" + c.kBody + L"\t}\r\n"), Res_Ok);
        EXPECT_EQ(Flags(kInfo), c.kFlags);
    }
}

TEST(WorldSectorLocks, SaveWritesEverySectorInRowOrder)
{
    CMap kMap(2, 2);
    CKyr_WorldEditInfo kInfo;
    EXPECT_EQ(CreateFrom(kInfo, kMap.Get(), L"\t{\r\n\t}\r\n"), Res_Ok);
    EXPECT_EQ(kInfo.MarkForLocking(1, 0), Res_Ok);
    EXPECT_EQ(kInfo.LockSector(0, 1), Res_Ok);
    EXPECT_EQ(kInfo.MarkForLocking(1, 1), Res_Ok);
    EXPECT_EQ(kInfo.LockSector(1, 1), Res_Ok);
    const std::wstring kPath = L"tests\\plugin_world_editinfo_golden.txt";
    ASSERT_EQ(kInfo.SaveToFile(kPath.c_str()), Res_Ok);
    const std::vector<unsigned char> kSaved = ReadBytes(kPath);
    DeleteFileW(kPath.c_str());
    // A sector without flags still gets its entry and an empty block. The column is written before
    // the row, and the mark before the lock.
    const std::wstring kExpected = L"\t{\r\n"
                                   L"\taddsectorinfo: 0 0\r\n\t\t{\r\n\t\t}\r\n"
                                   L"\taddsectorinfo: 1 0\r\n\t\t{\r\n\t\tflag: markedforlocking\r\n\t\t}\r\n"
                                   L"\taddsectorinfo: 0 1\r\n\t\t{\r\n\t\tflag: locked\r\n\t\t}\r\n"
                                   L"\taddsectorinfo: 1 1\r\n\t\t{\r\n\t\tflag: markedforlocking\r\n"
                                   L"\t\tflag: locked\r\n\t\t}\r\n"
                                   L"\t}\r\n";
    // The file is UTF-16 with the low byte first, so it opens with the byte order mark FF FE and
    // each character below adds its low byte, then its high byte.
    std::vector<unsigned char> kBytes = {0xFF, 0xFE};
    for (wchar_t c : kExpected)
        kBytes.push_back(static_cast<unsigned char>(c)), kBytes.push_back(static_cast<unsigned char>(c >> 8));
    EXPECT_EQ(kSaved, kBytes);
}

TEST(WorldSectorLocks, StatesAndTheirLimits)
{
    CMap kMap(2, 2);
    CKyr_WorldEditInfo kInfo;
    CreateFrom(kInfo, kMap.Get(), L"\t{\r\n" + Entry(L"0 0", L"\t\tflag: locked\r\n") + L"\t}\r\n");
    // Taking the mark off a locked sector succeeds but leaves the lock, and a locked sector still
    // answers as marked.
    EXPECT_EQ(kInfo.UnMarkForLocking(0, 0), Res_Ok);
    EXPECT_EQ(kInfo.IsSectorLocked(0, 0), 1);
    EXPECT_EQ(kInfo.IsSectorMarkedForLocking(0, 0), 1);
    EXPECT_EQ(kInfo.MarkForLocking(1, 0), Res_Ok);
    EXPECT_EQ(kInfo.LockSector(1, 0), Res_Ok);
    EXPECT_EQ(kInfo.GetSector(1, 0)->GetFlags(), 3u);
    EXPECT_EQ(kInfo.IsSectorFree(1, 1), 1);
    EXPECT_EQ(kInfo.IsSectorMarkedForLocking(1, 1), 0);
    // 2 is the first index past the grid; 0xFFFFFFFF would pass a bounds check done on signed
    // numbers.
    for (unsigned long x : {2ul, 0xFFFFFFFFul})
    {
        // Outside the grid a sector reads as locked and not free, yet not as marked, unlike a
        // locked sector inside. Changes there are refused.
        EXPECT_EQ(kInfo.IsSectorLocked(x, 0), 1);
        EXPECT_EQ(kInfo.IsSectorFree(x, 0), 0);
        EXPECT_EQ(kInfo.IsSectorMarkedForLocking(x, 0), 0);
        EXPECT_EQ(kInfo.MarkForLocking(x, 0), Res_Error);
        EXPECT_EQ(kInfo.UnMarkForLocking(0, x), Res_Error);
        EXPECT_EQ(kInfo.LockSector(x, x), Res_Error);
    }
}

TEST(WorldSectorLocks, AMapWithoutTheFileSavesAnEmptyBlockPerSector)
{
    CMap kMap(3, 2);
    CKyr_WorldEditInfo kInfo;
    // Res_Error here does not leave the object empty: the grid has already taken its size from the
    // map, so the save below writes 3 * 2 = 6 entries.
    EXPECT_EQ(kInfo.Create(kMap.Get(), L"tests\\plugin_world_no_such_map"), Res_Error);
    CFile_Parser kParser;
    CFile_Saver kSaver;
    ASSERT_EQ(kSaver.SaveToMemory(&kParser, 0), Res_Ok);
    ASSERT_EQ(kInfo.Save(&kSaver), Res_Ok);
    kSaver.Close();
    // Back to the start, so that GetLine reads what the saver has just written into the parser.
    kParser.Reset();
    wchar_t sz[Parser_LineSize];
    std::vector<std::wstring> kEntries;
    int iFlags = 0;
    while (kParser.GetLine(sz, Parser_LineSize) == Res_Ok)
    {
        const std::wstring kLine = sz;
        if (kLine.find(L"addsectorinfo:") != std::wstring::npos)
            kEntries.push_back(kLine);
        iFlags += kLine.find(L"flag:") != std::wstring::npos;
    }
    EXPECT_EQ(kEntries, (std::vector<std::wstring>{L"\taddsectorinfo: 0 0", L"\taddsectorinfo: 1 0",
                                                   L"\taddsectorinfo: 2 0", L"\taddsectorinfo: 0 1",
                                                   L"\taddsectorinfo: 1 1", L"\taddsectorinfo: 2 1"}));
    EXPECT_EQ(iFlags, 0);
}

TEST(WorldSectorLocks, TheSampleLevelHoldsAMarkedALockedAndABothSector)
{
    CMap kMap(3, 2);
    CKyr_WorldEditInfo kInfo;
    ASSERT_EQ(kInfo.Create(kMap.Get(), SampleFolder()), Res_Ok);
    // Three sectors to a row: (0, 0) is marked, (1, 0) is locked and (2, 1), the last, is both.
    EXPECT_EQ(Flags(kInfo), (std::vector<unsigned long>{1, 2, 0, 0, 0, 3}));
}
