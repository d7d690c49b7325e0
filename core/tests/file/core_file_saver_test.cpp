/*
 * Writes block text through the saver and compares the result byte for byte, in a file, in a
 * parser used as memory target, or both. A saver is opened by Save, SaveReplacing or SaveToMemory,
 * takes lines and raw bytes, and gives its final result at Close. The two kinds of target are
 * checked against each other, so their output has to stay identical, scrambled or not. Other tests
 * cover the line callback, over-long lines and writes that fail.
 */
#include "core_file_parser.h"
#include "core_file_saver.h"
#include "core_system_string.h"

#include "core_test_files.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// Joins the parts in order, so that the mark, which stands outside the text, can be put in front
// of it.
std::vector<unsigned char> Cat(std::initializer_list<std::vector<unsigned char>> kParts)
{
    std::vector<unsigned char> kAll;
    for (const auto& kPart : kParts)
        kAll.insert(kAll.end(), kPart.begin(), kPart.end());
    return kAll;
}

// Flips all bits of each byte, which is what scrambling does to the output. Doing it twice gives
// the original back.
std::vector<unsigned char> Inverted(std::vector<unsigned char> kBytes)
{
    for (unsigned char& c : kBytes)
        c = static_cast<unsigned char>(~c);
    return kBytes;
}
} // namespace

TEST(CFileSaverTest, PlainAndScrambledBytes)
{
    CTestFiles kFiles;
    for (int bScrambled : {0, 1})
    {
        std::wstring kPath = kFiles.Path(L"saver.txt");
        CFile_Saver kSaver;
        ASSERT_EQ(kSaver.Save(kPath.c_str(), bScrambled), Res_Ok);
        kSaver.StartBlock();
        kSaver.Write(0, L"str: %s", L"abc");
        EXPECT_EQ(kSaver.EndBlock(), Res_Ok);
        EXPECT_EQ(kSaver.GetBlockDepth(), 0u);
        EXPECT_EQ(kSaver.Close(), Res_Ok);
        // StartBlock raises the depth before it writes its brace, so both braces and the line
        // between them have one tab.
        std::vector<unsigned char> kPlain =
            Cat({{0xFF, 0xFE}, CTestFiles::Units(L"\t{\r\n\tstr: abc\r\n\t}\r\n")});
        std::vector<unsigned char> kExpected = bScrambled ? Inverted(kPlain) : kPlain;
        EXPECT_EQ(CTestFiles::Read(kPath), kExpected) << bScrambled;
        if (bScrambled)
        {
            // The flipped mark, FF FE turned into 00 01, is what a scrambled file begins with.
            EXPECT_EQ(kExpected[0], 0x00);
            EXPECT_EQ(kExpected[1], 0x01);
        }
    }
}

TEST(CFileSaverTest, MemoryTargetGetsTheBytesOfAFile)
{
    CTestFiles kFiles;
    std::wstring kPath = kFiles.Path(L"memory.txt");
    CFile_Parser kTarget;
    for (int bScrambled : {0, 1})
    {
        CFile_Saver kToFile, kToMemory;
        ASSERT_EQ(kToFile.Save(kPath.c_str(), bScrambled), Res_Ok);
        ASSERT_EQ(kToMemory.SaveToMemory(&kTarget, bScrambled), Res_Ok);
        // Both savers get the same calls, so any difference in the bytes comes from the target
        // alone.
        for (CFile_Saver* lpSaver : {&kToFile, &kToMemory})
        {
            lpSaver->StartBlock();
            lpSaver->Write(0, L"key: %d", 12);
            lpSaver->WriteBinary("\x01\x02", 2);
            lpSaver->EndBlock();
            EXPECT_EQ(lpSaver->Close(), Res_Ok);
        }
        EXPECT_EQ(std::vector<unsigned char>(kTarget.GetData(), kTarget.GetData() + kTarget.GetSize()),
                  CTestFiles::Read(kPath));
        EXPECT_EQ(kToMemory.Write(0, L"closed"), Res_NoFileOpen);
        // Empties the shared target, so that the scrambled pass does not find the plain bytes in
        // it.
        kTarget.Close();
    }
    CFile_Saver kSaver;
    EXPECT_EQ(kSaver.SaveToMemory(nullptr, 0), Res_Error);
}

TEST(CFileSaverTest, ClosedSaverRefusesAndMarkIsWrittenOnce)
{
    CTestFiles kFiles;
    CFile_Saver kSaver;
    EXPECT_EQ(kSaver.Write(0, L"x"), Res_NoFileOpen);
    EXPECT_EQ(kSaver.GetUnicode(), 0);
    EXPECT_EQ(kSaver.GetInsetSize(), 3u);
    // The arguments are checked before the open state: a null pointer and a zero length have their
    // own results even on a closed saver, and only a valid call gets as far as Res_NoFileOpen.
    EXPECT_EQ(kSaver.WriteBinary(nullptr, 1), Res_NullArgument);
    EXPECT_EQ(kSaver.WriteBinary("x", 0), Res_ZeroLength);
    EXPECT_EQ(kSaver.WriteBinary("x", 1), Res_NoFileOpen);
    EXPECT_EQ(kSaver.Save(L"no_such_folder\\file.txt", 0), Res_Error);
    // A Save that failed leaves the saver closed, not half open.
    EXPECT_EQ(kSaver.Write(0, L"x"), Res_NoFileOpen);

    std::wstring kFirst = kFiles.Path(L"first.txt"), kSecond = kFiles.Path(L"second.txt");
    ASSERT_EQ(kSaver.Save(kFirst.c_str(), 0), Res_Ok);
    kSaver.Write(0, L"a");
    // Opens the second file without a Close in between. The saver has already written its mark to
    // the first file and does not repeat it, so a file that needs a mark needs a fresh saver here.
    ASSERT_EQ(kSaver.Save(kSecond.c_str(), 0), Res_Ok);
    kSaver.Write(0, L"b");
    kSaver.Close();
    EXPECT_EQ(CTestFiles::Read(kSecond), CTestFiles::Units(L"b\r\n")); // no second mark

    // A saver with no Write leaves an empty file.
    std::wstring kEmpty = kFiles.Path(L"empty.txt");
    CFile_Saver kUnused;
    kUnused.Save(kEmpty.c_str(), 0);
    kUnused.Close();
    // The mark goes out with the first Write, not with Save, so not even those two bytes are in
    // the file.
    EXPECT_TRUE(CTestFiles::Read(kEmpty).empty());
}

TEST(CFileSaverTest, LongLinesAreCutAt8191Characters)
{
    CTestFiles kFiles;
    std::wstring kPath = kFiles.Path(L"long.txt");
    std::wstring kLong(9000, L'q');
    CFile_Saver kSaver;
    ASSERT_EQ(kSaver.Save(kPath.c_str(), 0), Res_Ok);
    kSaver.StartBlock();
    kSaver.StartBlock();
    EXPECT_EQ(kSaver.Write(0, L"%s", kLong.c_str()), Res_Ok);
    kSaver.Close();
    std::vector<unsigned char> kBytes = CTestFiles::Read(kPath);
    // The limit of 8191 includes the inset: two tabs leave room for 8189 of the 9000 letters. The
    // line ending is added after the cut, and Write still reports Res_Ok.
    std::vector<unsigned char> kExpected =
        Cat({{0xFF, 0xFE}, CTestFiles::Units(L"\t{\r\n\t\t{\r\n\t\t" + std::wstring(8189, L'q') + L"\r\n")});
    EXPECT_EQ(kBytes, kExpected);
}

TEST(CFileSaverTest, BinaryDataBetweenLinesReadsBack)
{
    CTestFiles kFiles;
    std::wstring kPath = kFiles.Path(L"binary.txt");
    // Contains a zero and the CR and LF bytes on purpose: raw data is written unchanged and can be
    // read back only by its length, not by looking for a line end.
    const unsigned char kBlob[5] = {0x00, 0x0D, 0x0A, 0xFF, 0x7F};
    {
        CFile_Saver kSaver;
        ASSERT_EQ(kSaver.Save(kPath.c_str(), 0), Res_Ok);
        kSaver.Write(0, L"data: %d", 5);
        EXPECT_EQ(kSaver.WriteBinary(kBlob, 5), Res_Ok);
        // Ends the raw data with a CR LF of its own, so that the next line does not run on from
        // it.
        kSaver.Write(0, L"");
        kSaver.Write(0, L"after");
    }
    CFile_Parser kParser;
    ASSERT_EQ(kParser.Load(kPath.c_str(), 1), Res_Ok);
    wchar_t szLine[Parser_LineSize];
    ASSERT_EQ(kParser.GetLine(szLine, Parser_LineSize), Res_Ok);
    EXPECT_STREQ(szLine, L"data: 5");
    // GetLine stops behind the CR, and the LF takes two bytes in 16-bit text. Without this step
    // the read would begin with the LF instead of the data.
    kParser.SetOffset(kParser.GetOffset() + 2); // past the LF
    unsigned char kRead[5];
    ASSERT_EQ(kParser.Read(kRead, 5), Res_Ok);
    EXPECT_EQ(memcmp(kRead, kBlob, 5), 0);
    std::vector<std::wstring> kRest;
    while (kParser.GetBlockLine(szLine))
        kRest.push_back(szLine);
    // The five raw bytes leave the offset at 25 (2 for the mark, 18 for the first line, 5 of
    // data), so the rest is 16-bit text at an odd offset and must still read correctly. The empty
    // lines come from the CR and LF after the data and the LF after "after".
    EXPECT_EQ(kRest, (std::vector<std::wstring>{L"", L"", L"after", L""}));
}

namespace
{
struct SCallbackLog
{
    std::vector<unsigned long> kTypes;
    std::vector<std::wstring> kTexts;
};
// Gets back the pointer that was given to SetWriteCallback, which must be an SCallbackLog.
Result RecordLine(unsigned long dwType, const wchar_t* lpText, void* lpUser)
{
    auto* lpLog = static_cast<SCallbackLog*>(lpUser);
    lpLog->kTypes.push_back(dwType);
    lpLog->kTexts.push_back(lpText);
    return Res_Ok;
}
} // namespace

TEST(CFileSaverTest, CallbackReceivesWarningsErrorsAndFlaggedLines)
{
    CTestFiles kFiles;
    std::wstring kPath = kFiles.Path(L"callback.htm");
    // Declared before the saver and so destroyed after it, since the saver keeps its address.
    SCallbackLog kLog;
    CFile_Saver kSaver;
    kSaver.SetWriteCallback(RecordLine, &kLog);
    ASSERT_EQ(kSaver.Save(kPath.c_str(), 0), Res_Ok);
    kSaver.StartBlock(); // indentation is for plain lines only
    for (unsigned long dwType : {0ul, 1ul, 2ul, 3ul, 0x10002ul, 0x20001ul, 9ul})
        EXPECT_EQ(kSaver.Write(dwType, L"m%lu", dwType), Res_Ok);
    // Types 0, 1 and 9 go to the file but not to the callback. 0x20001 shows that a flag in the
    // upper half gets a line through even when its lower half is 1, which alone would not be
    // passed on.
    EXPECT_EQ(kLog.kTypes, (std::vector<unsigned long>{2, 3, 0x10002, 0x20001}));
    EXPECT_EQ(kLog.kTexts, (std::vector<std::wstring>{L"m2", L"m3", L"m65538", L"m131073"}));
    kSaver.Close();
    std::vector<unsigned char> kBytes = CTestFiles::Read(kPath);
    // Only the tail is compared. The last line has no tab although a block is open.
    std::vector<unsigned char> kEnd = CTestFiles::Units(L"\r\nm9\r\n");
    ASSERT_GT(kBytes.size(), kEnd.size());
    EXPECT_TRUE(std::equal(kEnd.begin(), kEnd.end(), kBytes.end() - kEnd.size()));
}

TEST(CFileSaverTest, FailedWritesReportFailure)
{
    // A full disk: the null device that is always full, reachable where the
    // Unix root is mapped to a drive.
    CFile_Saver kSaver;
    if (kSaver.Save(L"Z:\\dev\\full", 0) != Res_Ok)
        GTEST_SKIP() << "no always-full device here";
    // The failure shows at the Write itself, is remembered by HasWriteFailed and is reported once
    // more by Close, so a caller that checks only Close still learns of it.
    EXPECT_EQ(kSaver.Write(0, L"line"), Res_Error);
    EXPECT_EQ(kSaver.HasWriteFailed(), 1);
    EXPECT_EQ(kSaver.WriteBinary("abc", 3), Res_Error);
    EXPECT_EQ(kSaver.Close(), Res_Error);

    CSys_String kString(L"text");
    EXPECT_EQ(kString.SaveToFile(L"Z:\\dev\\full"), Res_Error);
}

// File output goes out in blocks: a file of several blocks, lines and binary
// data mixed, scrambled or not, holds exactly the bytes a memory target gets.
TEST(CFileSaverTest, BlockedFileOutputKeepsTheExactBytes)
{
    CTestFiles kFiles;
    std::vector<unsigned char> kBinary(300000);
    // The factor 7 is odd, so 256 bytes in a row hold all 256 values, and a piece lost or moved at
    // a block border shows up in the comparison.
    for (size_t i = 0; i < kBinary.size(); ++i)
        kBinary[i] = static_cast<unsigned char>(i * 7);
    for (int bScrambled : {0, 1})
    {
        std::wstring kPath = kFiles.Path(L"blocks.txt");
        CFile_Parser kMemory;
        CFile_Saver kToFile, kToMemory;
        ASSERT_EQ(kToFile.SaveReplacing(kPath.c_str(), bScrambled), Res_Ok);
        ASSERT_EQ(kToMemory.SaveToMemory(&kMemory, bScrambled), Res_Ok);
        for (CFile_Saver* lpSaver : {&kToFile, &kToMemory})
        {
            // These lines alone come to about 1.9 million bytes, so the output has to cross block
            // borders many times, mostly in the middle of a line.
            for (int i = 0; i < 40000; ++i)
                lpSaver->Write(0, L"line %d of the file", i);
            lpSaver->WriteBinary(kBinary.data(), 1000);
            // A small piece and then a very large one, to cover raw data that joins a partly
            // filled block as well as data that is far longer than the lines around it.
            lpSaver->WriteBinary(kBinary.data(), static_cast<unsigned long>(kBinary.size()));
            lpSaver->Write(0, L"end");
            EXPECT_EQ(lpSaver->Close(), Res_Ok);
        }
        std::vector<unsigned char> kExpected(kMemory.GetData(), kMemory.GetData() + kMemory.GetSize());
        // Compared only after Close, when output still held back has been written out.
        EXPECT_EQ(CTestFiles::Read(kPath), kExpected) << bScrambled;
    }
}
