// The spreadsheet writer: the files of SpreadsheetFiles are read back by the
// host's spreadsheet reader (spreadsheet_read_back.py, which runs these cases
// first); the cases here check the limits, the refusals and the replacing
// save, and that the compound document's tables point where they should.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "spreadsheet_workbook.h"

namespace
{
const std::wstring Folder = L"tests\\spreadsheet\\";

std::wstring Path(const wchar_t* lpName) { return Folder + lpName; }

bool Exists(const std::wstring& kPath) { return GetFileAttributesW(kPath.c_str()) != INVALID_FILE_ATTRIBUTES; }

std::vector<unsigned char> ReadAll(const std::wstring& kPath)
{
    std::vector<unsigned char> k;
    FILE* f = _wfopen(kPath.c_str(), L"rb");
    if (!f)
        return k;
    unsigned char b[65536];
    size_t n;
    while ((n = fread(b, 1, sizeof b, f)) > 0)
        k.insert(k.end(), b, b + n);
    fclose(f);
    return k;
}

unsigned long U32(const std::vector<unsigned char>& k, size_t at)
{
    return k[at] | (k[at + 1] << 8) | (k[at + 2] << 16) | (static_cast<unsigned long>(k[at + 3]) << 24);
}

// The text of row r of the big table: lengths 0 to 599, with non-ASCII.
std::wstring BigText(unsigned long r)
{
    std::wstring k = L"row " + std::to_wstring(r) + L" \u00e4\u4e2d ";
    k.resize(r % 600, static_cast<wchar_t>(L'a' + r % 26));
    return k;
}

class SpreadsheetFiles : public ::testing::Test
{
protected:
    void SetUp() override { CreateDirectoryW(L"tests", nullptr), CreateDirectoryW(Folder.c_str(), nullptr); }
};

// basic.xls: three rows of two columns, an empty text, non-ASCII, a gap row.
TEST_F(SpreadsheetFiles, WritesTheBasicTable)
{
    CSpreadsheet_Workbook kBook;
    kBook.New(1);
    CSpreadsheet_Sheet* s = kBook.GetSheet(0);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(kBook.GetSheet(1), nullptr);
    EXPECT_EQ(s->SetText(0, 0, L"menu\\title", 0), Res_Ok);
    EXPECT_EQ(s->SetText(0, 1, L"Start", 0), Res_Ok);
    EXPECT_EQ(s->SetText(1, 0, L"menu\\empty", 0), Res_Ok);
    EXPECT_EQ(s->SetText(1, 1, L"", 0), Res_Ok);
    EXPECT_EQ(s->SetText(3, 0, L"gr\u00fc\u00dfe", 0), Res_Ok);
    EXPECT_EQ(s->SetText(3, 1, L"\u65e5\u672c\u8a9e text", 7), Res_Ok);
    EXPECT_EQ(s->SetText(0, 1, L"Begin", 0), Res_Ok) << "a cell set twice keeps the last text";
    EXPECT_EQ(kBook.SaveAs(Path(L"basic.xls").c_str()), Res_Ok);
    EXPECT_FALSE(Exists(Path(L"basic.xls.saving")));
}

// big.xls: 20,000 rows; the string table runs over many CONTINUE records
// and strings are cut at their boundaries.
TEST_F(SpreadsheetFiles, WritesTwentyThousandRows)
{
    CSpreadsheet_Workbook kBook;
    kBook.New(1);
    for (unsigned long r = 0; r < 20000; ++r)
    {
        ASSERT_EQ(kBook.GetSheet(0)->SetText(r, 0, (L"key" + std::to_wstring(r)).c_str(), 0), Res_Ok);
        ASSERT_EQ(kBook.GetSheet(0)->SetText(r, 1, BigText(r).c_str(), 0), Res_Ok);
    }
    EXPECT_EQ(kBook.SaveAs(Path(L"big.xls").c_str()), Res_Ok);
    EXPECT_GT(ReadAll(Path(L"big.xls")).size(), 109u * 128 * 512) << "the file needs the extra FAT table sectors";
}

// long.xls: a 40,000-character text is cut at 32,767; the sheets are named.
TEST_F(SpreadsheetFiles, CutsLongTextsAndNamesTheSheets)
{
    CSpreadsheet_Workbook kBook;
    kBook.New(2);
    EXPECT_EQ(kBook.GetSheet(0)->SetText(0, 0, std::wstring(40000, L'x').c_str(), 0), Res_Ok);
    EXPECT_EQ(std::wstring(kBook.GetSheet(0)->GetText(0, 0)).size(), 32767u);
    EXPECT_EQ(kBook.GetSheet(1)->SetText(255, 255, L"corner", 0), Res_Ok);
    EXPECT_EQ(kBook.GetSheet(1)->GetName(), L"Sheet2");
    EXPECT_EQ(kBook.SaveAs(Path(L"long.xls").c_str()), Res_Ok);
}

// A file name outside the narrow character set.
TEST_F(SpreadsheetFiles, SavesUnderAWideName)
{
    CSpreadsheet_Workbook kBook;
    kBook.New(1);
    kBook.GetSheet(0)->SetText(0, 0, L"wide", 0);
    EXPECT_EQ(kBook.SaveAs(Path(L"t\u00e4ble_\u8868.xls").c_str()), Res_Ok);
    EXPECT_TRUE(Exists(Path(L"t\u00e4ble_\u8868.xls")));
}

TEST(SpreadsheetLimits, RefusesCellsOutsideTheFormatAndLeavesTheOldFile)
{
    CreateDirectoryW(L"tests", nullptr), CreateDirectoryW(Folder.c_str(), nullptr);
    const std::wstring kPath = Path(L"refused.xls");
    DeleteFileW(kPath.c_str());
    CSpreadsheet_Workbook kBook;
    kBook.New(1);
    for (unsigned long r = 0; r < 65536; ++r)
        ASSERT_EQ(kBook.GetSheet(0)->SetText(r, 0, L"k", 0), Res_Ok);
    EXPECT_EQ(kBook.GetSheet(0)->SetText(65536, 0, L"one too many", 0), Res_Error);
    EXPECT_EQ(kBook.SaveAs(kPath.c_str()), Res_Error);
    EXPECT_FALSE(Exists(kPath));
    EXPECT_FALSE(Exists(kPath + L".saving"));

    CSpreadsheet_Workbook kOld;
    kOld.New(1);
    kOld.GetSheet(0)->SetText(0, 0, L"old", 0);
    ASSERT_EQ(kOld.SaveAs(kPath.c_str()), Res_Ok);
    const std::vector<unsigned char> kBefore = ReadAll(kPath);
    CSpreadsheet_Workbook kWide;
    kWide.New(1);
    EXPECT_EQ(kWide.GetSheet(0)->SetText(0, 256, L"column 257", 0), Res_Error);
    EXPECT_EQ(kWide.SaveAs(kPath.c_str()), Res_Error);
    EXPECT_EQ(ReadAll(kPath), kBefore);
    EXPECT_EQ(kOld.SaveAs(L"tests\\spreadsheet\\no such folder\\x.xls"), Res_Error) << "a failed save says so";
    EXPECT_EQ(kOld.SaveAs(nullptr), Res_NullArgument);
}

// The compound document: the header's FAT sectors are marked as such in the
// FAT, the workbook's chain runs to the directory's start, and the
// directory names the stream with its size. Checked for table sizes around
// the point where the header's 109 FAT entries run out.
TEST(SpreadsheetLimits, CompoundTablesPointWhereTheyShould)
{
    std::mt19937 kRandom(119);
    for (unsigned long dwRows : {0ul, 1ul, 3000ul, 27000ul})
    {
        CSpreadsheet_Workbook kBook;
        kBook.New(1);
        for (unsigned long r = 0; r < dwRows; ++r)
            kBook.GetSheet(0)->SetText(r, 0, std::wstring(100 + kRandom() % 200, L'q').c_str(), 0);
        std::vector<unsigned char> k;
        ASSERT_EQ(kBook.Build(k), Res_Ok);
        ASSERT_EQ(k.size() % 512, 0u);
        const unsigned long dwSectors = static_cast<unsigned long>(k.size() / 512 - 1);
        const unsigned long dwFats = U32(k, 0x2C), dwDir = U32(k, 0x30);
        std::vector<unsigned long> kFatSectors;
        for (unsigned long i = 0; i < dwFats && i < 109; ++i)
            kFatSectors.push_back(U32(k, 0x4C + 4 * i));
        for (unsigned long x = U32(k, 0x44); x != 0xFFFFFFFE && kFatSectors.size() < dwFats;)
        {
            ASSERT_LT(x, dwSectors);
            for (unsigned long i = 0; i < 127 && kFatSectors.size() < dwFats; ++i)
                kFatSectors.push_back(U32(k, 512 + 512 * x + 4 * i));
            x = U32(k, 512 + 512 * x + 508);
        }
        ASSERT_EQ(kFatSectors.size(), dwFats) << dwRows;
        auto Fat = [&](unsigned long s) { return U32(k, 512 + 512 * kFatSectors[s / 128] + 4 * (s % 128)); };
        for (unsigned long f : kFatSectors)
            EXPECT_EQ(Fat(f), 0xFFFFFFFDul);
        const size_t dwEntry = 512 + 512 * static_cast<size_t>(dwDir) + 128;
        const unsigned long dwSize = U32(k, dwEntry + 0x78);
        EXPECT_GE(dwSize, 4096u);
        unsigned long dwChain = 0;
        for (unsigned long s = U32(k, dwEntry + 0x74); s != 0xFFFFFFFE; s = Fat(s))
            ASSERT_LT(++dwChain, dwSectors);
        EXPECT_EQ(dwChain, (dwSize + 511) / 512) << dwRows;
        EXPECT_EQ(Fat(dwDir), 0xFFFFFFFEul);
    }
}

// The bytes of a few workbooks, pinned by size and FNV-1a hash: readers were
// checked against exactly these files, so the writer may get faster but not
// different. Cells are given out of order, twice, empty, cut and non-ASCII;
// the big table runs the string table over CONTINUE records and the FAT
// past the header's 109 entries. SaveAs writes the file a block at a time
// and sets the header and the sheets' offsets last: the saved file must be
// Build's bytes.
TEST(SpreadsheetLimits, WritesTheSameBytesAsBefore)
{
    CreateDirectoryW(L"tests", nullptr), CreateDirectoryW(Folder.c_str(), nullptr);
    struct Case
    {
        const char* lpName;
        void (*fFill)(CSpreadsheet_Workbook& kBook);
        size_t dwSize;
        unsigned long long qwHash;
    };
    const Case Cases[] = {
        {"empty", [](CSpreadsheet_Workbook& k) { k.New(1); }, 5632, 7335505905801936071ull},
        {"mixed order, two sheets",
         [](CSpreadsheet_Workbook& k) {
             k.New(2);
             k.GetSheet(0)->SetText(3, 1, L"\u65e5\u672c\u8a9e text", 7);
             k.GetSheet(0)->SetText(0, 0, L"menu\\title", 0);
             k.GetSheet(0)->SetText(3, 0, L"gr\u00fc\u00dfe", 0);
             k.GetSheet(0)->SetTextKept(1, 1, L"", 0);
             k.GetSheet(0)->SetText(0, 0, L"menu\\again", 0);
             // A kept text past the limit is copied, cut: changing it after
             // changes nothing.
             static std::wstring kLong;
             kLong.assign(40000, L'x');
             k.GetSheet(1)->SetTextKept(255, 255, kLong.c_str(), 0);
             kLong.assign(40000, L'y');
             k.GetSheet(1)->SetText(2, 3, L"second", 0);
         },
         68608, 8061231199439715524ull},
        {"20,000 rows",
         [](CSpreadsheet_Workbook& k) {
             k.New(1);
             for (unsigned long r = 0; r < 20000; ++r)
             {
                 k.GetSheet(0)->SetText(r, 0, (L"key" + std::to_wstring(r)).c_str(), 0);
                 k.GetSheet(0)->SetText(r, 1, BigText(r).c_str(), 0);
             }
         },
         12989440, 11477002569437291009ull},
        {"20,000 rows, texts kept",
         [](CSpreadsheet_Workbook& k) {
             static std::vector<std::wstring> kTexts;
             k.New(1);
             for (unsigned long r = 0; r < 20000; ++r)
                 kTexts.push_back(BigText(r));
             for (unsigned long r = 0; r < 20000; ++r)
             {
                 k.GetSheet(0)->SetText(r, 0, (L"key" + std::to_wstring(r)).c_str(), 0);
                 k.GetSheet(0)->SetTextKept(r, 1, kTexts[r].c_str(), 0);
             }
         },
         12989440, 11477002569437291009ull},
    };
    for (const Case& c : Cases)
    {
        CSpreadsheet_Workbook kBook;
        c.fFill(kBook);
        std::vector<unsigned char> k;
        ASSERT_EQ(kBook.Build(k), Res_Ok) << c.lpName;
        unsigned long long qwHash = 14695981039346656037ull;
        for (unsigned char b : k)
            qwHash = (qwHash ^ b) * 1099511628211ull;
        EXPECT_EQ(k.size(), c.dwSize) << c.lpName;
        EXPECT_EQ(qwHash, c.qwHash) << c.lpName;
        ASSERT_EQ(kBook.SaveAs(Path(L"pinned.xls").c_str()), Res_Ok) << c.lpName;
        EXPECT_TRUE(ReadAll(Path(L"pinned.xls")) == k) << c.lpName << ": the saved file differs from Build's bytes";
    }
}
} // namespace
