#include "core_file_parser.h"
#include "core_file_saver.h"
#include "core_system_packagemanager.h"

#include "core_test_files.h"
#include "core_test_log.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// Puts the little-endian mark FF FE in front of the text, which is how the reader tells 16-bit
// text from 8-bit.
std::vector<unsigned char> WideFileBytes(const std::wstring& kText)
{
    std::vector<unsigned char> kBytes = {0xFF, 0xFE};
    std::vector<unsigned char> kUnits = CTestFiles::Units(kText);
    kBytes.insert(kBytes.end(), kUnits.begin(), kUnits.end());
    return kBytes;
}

// The same units with their bytes swapped: the big-endian form, mark first.
std::vector<unsigned char> BigEndian(std::vector<unsigned char> kBytes)
{
    // Stopping at i + 1 leaves an odd last byte where it is. The mark is swapped too, so FF FE
    // becomes FE FF.
    for (size_t i = 0; i + 1 < kBytes.size(); i += 2)
        std::swap(kBytes[i], kBytes[i + 1]);
    return kBytes;
}

// Every line GetLine gives, with a buffer of dwSize characters.
std::vector<std::wstring> AllLines(CFile_Parser& kParser, unsigned long dwSize = Parser_LineSize)
{
    std::vector<std::wstring> kLines;
    std::vector<wchar_t> kBuffer(dwSize);
    // The cap of 100 keeps a reader that does not reach its end from hanging the test. Reading
    // starts at the parser's current offset, not at the start of the data.
    while (kParser.GetLine(kBuffer.data(), dwSize) == Res_Ok && kLines.size() < 100)
        kLines.push_back(kBuffer.data());
    return kLines;
}

// Hands out the same static parser each time, so the pointer stays valid after the return, but the
// next call replaces the data behind it. Finish with one input before loading another.
CFile_Parser* LoadBytes(CTestFiles& kFiles, const std::vector<unsigned char>& kBytes)
{
    static CFile_Parser kParser;
    std::wstring kPath = kFiles.WithBytes(L"parser.txt", kBytes);
    EXPECT_EQ(kParser.Load(kPath.c_str(), 0), Res_Ok);
    return &kParser;
}
} // namespace

TEST(CFileParserTest, LineEndsOfBothEncodings)
{
    CTestFiles kFiles;
    using Lines = std::vector<std::wstring>;
    // In 16-bit text CR and LF each end a line, so a CR LF pair gives an extra empty line. In
    // 8-bit text the pair counts once: in "a\rb\nc\r\r\nd" the first CR after c ends that line,
    // and the following CR LF ends an empty one. A last line without an ending is still returned,
    // and half a 16-bit character at the end is dropped.
    struct
    {
        const char* lpName;
        std::vector<unsigned char> kBytes;
        Lines kLines;
    } kCases[] = {
        {"utf16 crlf", WideFileBytes(L"addkey:\r\n}\r\n"), Lines{L"addkey:", L"", L"}", L""}},
        {"utf16 lf", WideFileBytes(L"a\nb"), Lines{L"a", L"b"}},
        {"utf16 cr", WideFileBytes(L"a\rb\r"), Lines{L"a", L"b"}},
        {"utf16 odd byte", {0xFF, 0xFE, 'a', 0, 'b'}, Lines{L"a"}},
        {"utf16 mark only", {0xFF, 0xFE}, Lines{}},
        // The big-endian form reads the same (é and a character beyond Latin-1 included).
        {"utf16 big-endian crlf", BigEndian(WideFileBytes(L"addkey:\r\n\x00E9\x4E2D}\r\n")), Lines{L"addkey:", L"", L"\x00E9\x4E2D}", L""}},
        {"utf16 big-endian odd byte", {0xFE, 0xFF, 0, 'a', 0}, Lines{L"a"}},
        {"utf16 big-endian mark only", {0xFE, 0xFF}, Lines{}},
        {"8-bit crlf", Ascii("addkey:\r\n}\r\n"), Lines{L"addkey:", L"}"}},
        {"8-bit mixed", Ascii("a\rb\nc\r\r\nd"), Lines{L"a", L"b", L"c", L"", L"d"}},
        {"8-bit high bytes", {'x', 0xE9, 0xFF, '\n'}, Lines{L"x\x00E9\x00FF"}},
        {"empty file", {}, Lines{}},
    };
    for (auto& kCase : kCases)
    {
        CFile_Parser* lpParser = LoadBytes(kFiles, kCase.kBytes);
        // The size includes the mark, and the offset is still 0 after loading: the mark is passed
        // over when the first line is read.
        EXPECT_EQ(lpParser->GetSize(), kCase.kBytes.size()) << kCase.lpName;
        EXPECT_EQ(lpParser->GetOffset(), 0u) << kCase.lpName;
        EXPECT_EQ(AllLines(*lpParser), kCase.kLines) << kCase.lpName;
    }
}

TEST(CFileParserTest, LongLinesComeInPieces)
{
    CTestFiles kFiles;
    std::wstring kLong(3000, L'w');
    for (bool bWide : {true, false})
    {
        // Two tabs and 3000 letters do not fit one buffer. The first piece takes 2047 characters,
        // of which the tabs are then stripped, leaving 2045 letters; the second holds the other
        // 955.
        CFile_Parser* lpParser = LoadBytes(kFiles, bWide ? WideFileBytes(L"\t\t" + kLong + L"\r\n}") : Ascii("\t\t" + std::string(3000, 'w') + "\r\n}"));
        wchar_t szLine[Parser_LineSize];
        ASSERT_EQ(lpParser->GetBlockLine(szLine), Res_Ok);
        EXPECT_EQ(wcslen(szLine), 2045u); // the two tabs count towards the 2047
        ASSERT_EQ(lpParser->GetBlockLine(szLine), Res_Ok);
        EXPECT_EQ(wcslen(szLine), 955u);
        if (bWide)
        {
            ASSERT_EQ(lpParser->GetBlockLine(szLine), Res_Ok); // the LF behind the CR
        }
        // The closing brace returns Res_Error like the end of the data, but leaves "}" in the
        // buffer, which is how a caller can tell the two apart here.
        EXPECT_EQ(lpParser->GetBlockLine(szLine), Res_Error);
        EXPECT_STREQ(szLine, L"}");
        EXPECT_EQ(lpParser->GetBlockLine(szLine), Res_Error);

        // A small caller buffer is never overrun.
        lpParser->Reset();
        // One character longer than the size passed below, so that a write past the limit would
        // change the last '#'. A size of 4 gives three characters and the terminator; a size of 1
        // has no room for text and is refused.
        wchar_t szSmall[5] = {L'#', L'#', L'#', L'#', L'#'};
        wchar_t cGuard = L'#';
        ASSERT_EQ(lpParser->GetLine(szSmall, 4), Res_Ok);
        EXPECT_STREQ(szSmall, L"\t\tw");
        EXPECT_EQ(szSmall[4], cGuard);
        EXPECT_EQ(lpParser->GetLine(szSmall, 1), Res_Error);
        EXPECT_EQ(lpParser->GetLine(nullptr, 10), Res_Error);
    }
}

TEST(CFileParserTest, BlockLinesStopAtTheClosingBrace)
{
    CTestFiles kFiles;
    // Two braces open but the first "}" already ends the loop: GetBlockLine does not count
    // nesting, so callers must handle inner blocks themselves. Leading spaces and tabs are both
    // stripped.
    CFile_Parser* lpParser = LoadBytes(kFiles, WideFileBytes(L"\t{\r\n\t\tunknown: 1\r\n\t\t{\r\n \t}\r\nafter\r\n"));
    std::vector<std::wstring> kSeen;
    wchar_t szLine[Parser_LineSize];
    while (lpParser->GetBlockLine(szLine))
        kSeen.push_back(szLine);
    EXPECT_EQ(kSeen, (std::vector<std::wstring>{L"{", L"", L"unknown: 1", L"", L"{", L""}));
    EXPECT_STREQ(szLine, L"}");
    // This call returns the empty line between the CR and the LF behind the brace; the next one
    // reaches the text.
    ASSERT_EQ(lpParser->GetBlockLine(szLine), Res_Ok);
    ASSERT_EQ(lpParser->GetBlockLine(szLine), Res_Ok);
    EXPECT_STREQ(szLine, L"after");

    // A missing "}" ends the block at the end of the data.
    lpParser = LoadBytes(kFiles, Ascii("{\nkey: 1"));
    int iLines = 0;
    while (lpParser->GetBlockLine(szLine))
        ++iLines;
    EXPECT_EQ(iLines, 2);
}

TEST(CFileParserTest, MissingFilesAndRefusedNames)
{
    CFile_Parser kParser;
    // Gives the parser old contents, to show that a failed Load drops them instead of leaving them
    // readable.
    kParser.AddMemory("data", 4);
    EXPECT_EQ(kParser.Load(L"no_such_folder\\no_such_file.txt", 1), Res_Error);
    EXPECT_EQ(kParser.GetSize(), 0u);
    EXPECT_EQ(kParser.Load(nullptr, 1), Res_Error);
    // The global counter goes up for an attempted load as well, even though this file does not
    // exist.
    int iLoads = gdNumLoadedParserFiles;
    kParser.Load(L"no_such_file.txt", 1);
    EXPECT_EQ(gdNumLoadedParserFiles, iLoads + 1);

    // Outside the editor the editor's dummy model is refused even when it exists.
    CreateDirectoryW(L"models", nullptr);
    CreateDirectoryW(L"models\\editor", nullptr);
    // Remembers whether the file was there before. Only a file made here may be deleted at the
    // end.
    bool bOwnFile = GetFileAttributesW(L"models\\editor\\dummy.model") == INVALID_FILE_ATTRIBUTES;
    if (bOwnFile)
    {
        HANDLE h = CreateFileW(L"models\\editor\\dummy.model", GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
        DWORD dw;
        WriteFile(h, "x", 1, &dw, nullptr);
        CloseHandle(h);
    }
    EXPECT_EQ(kParser.Load(L"models\\editor\\dummy.model", 0), Res_Error);
    // The refusal compares the name with its exact case, while Windows finds the file in either
    // spelling, so the upper-case form loads.
    EXPECT_EQ(kParser.Load(L"models\\editor\\DUMMY.model", 0), Res_Ok);
    if (bOwnFile)
    {
        // The file goes first, then the inner and the outer folder, because RemoveDirectoryW
        // removes only empty folders. Folders that hold anything else therefore stay.
        DeleteFileW(L"models\\editor\\dummy.model");
        RemoveDirectoryW(L"models\\editor");
        RemoveDirectoryW(L"models");
    }
}

namespace
{
int iPackageCalls = 0;
// Counts before looking at the name, so the counter shows whether packages were asked at all, not
// whether they had the file. Any name but the one packed file is refused, which sends Load on to
// the disk.
Result FakePackageRead(const wchar_t* lpName, CFile_Parser* lpParser)
{
    ++iPackageCalls;
    if (wcscmp(lpName, L"packed\\file.txt") != 0)
        return Res_Error;
    static const unsigned char kPacked[] = {0xFF, 0xFE, 'p', 0};
    return lpParser->AddMemory(kPacked, sizeof(kPacked));
}
} // namespace

TEST(CFileParserTest, PackagesServeFirstExceptForDiskOnlyNames)
{
    CTestFiles kFiles;
    std::wstring kLoose = kFiles.WithBytes(L"loose.txt", Ascii("disk"));
    // A manager with nothing mounted stands for "packages exist"; the lookup is the fake.
    PFN_ParserPackageRead lpSavedHook = gfnParserPackageRead;
    // Both globals are saved here and restored at the end. Keep the checks in between as EXPECT: a
    // failing ASSERT would leave the test early, with PackageManager possibly still pointing at
    // the local manager below.
    CSys_PackageManager* lpSavedManager = PackageManager;
    CSys_PackageManager kManager;
    if (!PackageManager)
        PackageManager = &kManager;
    gfnParserPackageRead = FakePackageRead;
    iPackageCalls = 0;
    CFile_Parser kParser;
    EXPECT_EQ(kParser.Load(L"packed\\file.txt", 1), Res_Ok);
    EXPECT_EQ(kParser.GetUnicode(), 1);
    EXPECT_STREQ(kParser.GetFilename(), L"packed\\file.txt");
    EXPECT_EQ(AllLines(kParser), std::vector<std::wstring>{L"p"});
    EXPECT_EQ(kParser.Load(L"packed\\file.txt", 0), Res_Error); // packages not asked
    EXPECT_EQ(iPackageCalls, 1);
    EXPECT_EQ(kParser.Load(kLoose.c_str(), 1), Res_Ok); // not packed: the disk
    EXPECT_EQ(iPackageCalls, 2);
    EXPECT_EQ(kParser.GetUnicode(), 0);
    // This name is one of those looked up on disk only, so the call count stays at 2.
    EXPECT_EQ(kParser.Load(L"materials\\kyr\\water\\water_map_a.material", 1), Res_Error);
    EXPECT_EQ(iPackageCalls, 2);
    gfnParserPackageRead = nullptr;
    EXPECT_EQ(kParser.Load(L"packed\\file.txt", 1), Res_Error); // no lookup: the disk
    PackageManager = nullptr;
    gfnParserPackageRead = FakePackageRead;
    EXPECT_EQ(kParser.Load(L"packed\\file.txt", 1), Res_Error); // no manager: the disk
    EXPECT_EQ(iPackageCalls, 2);
    gfnParserPackageRead = lpSavedHook;
    PackageManager = lpSavedManager;
}

TEST(CFileParserTest, InMemoryWriterBuildsBlockText)
{
    CFile_Parser kParser;
    // A request for 0 bytes still reserves a starting block of 65536.
    kParser.Allocate(0);
    EXPECT_EQ(kParser.GetAllocatedSize(), 65536u);
    EXPECT_EQ(kParser.Write(L"addkey: %s", L"k"), Res_Ok);
    kParser.StartBlock();
    kParser.Write(L"v: %d", 7);
    kParser.EndBlock();
    kParser.EndBlock(); // one too many: the depth stays 0
    EXPECT_EQ(kParser.GetBlockDepth(), 0u);
    EXPECT_EQ(kParser.GetUnicode(), 1);
    std::vector<unsigned char> kBytes(kParser.GetData(), kParser.GetData() + kParser.GetSize());
    // The closing brace is written at the inset of its block, then the depth drops. The surplus
    // EndBlock therefore still writes a brace, but without a tab.
    EXPECT_EQ(kBytes, WideFileBytes(L"addkey: k\r\n\t{\r\n\tv: 7\r\n\t}\r\n}\r\n"));
    kParser.SetOffset(0);
    EXPECT_EQ(AllLines(kParser).size(), 10u);
    EXPECT_EQ(kParser.GetLineThatStartsWith(L"v:", 1), 4u);
    EXPECT_EQ(kParser.GetLineThatStartsWith(L"v:", 0), 0xFFFFFFFFu);

    CFile_Parser kAscii;
    kAscii.WriteAscii(L"%s", std::wstring(3000, L'a').c_str());
    EXPECT_EQ(kAscii.GetSize(), 2047u + 2u); // cut at 2047 characters
    EXPECT_EQ(kAscii.GetUnicode(), 0);
}

TEST(CFileParserTest, ReadOffsetsAndAppending)
{
    CFile_Parser kParser;
    unsigned char kBytes[4] = {};
    EXPECT_EQ(kParser.Read(kBytes, 1), Res_Error);
    EXPECT_EQ(kParser.SetOffset(5), Res_Error);
    EXPECT_EQ(kParser.GetOffset(), 0u);
    EXPECT_EQ(kParser.AddMemory(nullptr, 3), Res_Error);
    kParser.AddMemory("abcdef", 6);
    // An offset past the end is accepted but moved to the last byte, here 5 of 6 bytes. With no
    // data there is no such byte, so the call above fails.
    EXPECT_EQ(kParser.SetOffset(100), Res_Ok);
    EXPECT_EQ(kParser.GetOffset(), 5u);
    kParser.SetOffset(2);
    // Bytes 2 to 5 end exactly at the end of the data, which is allowed; one more byte is not.
    EXPECT_EQ(kParser.Read(kBytes, 4), Res_Ok);
    EXPECT_EQ(memcmp(kBytes, "cdef", 4), 0);
    EXPECT_EQ(kParser.Read(kBytes, 1), Res_Error);

    // Appending: the other's byte-order mark is kept once at the front.
    CFile_Parser kA, kB, kC;
    kA.Write(L"one");
    kB.Write(L"two");
    EXPECT_EQ(kC.Add(&kA), Res_Ok);
    EXPECT_EQ(kC.Add(&kB), Res_Ok);
    EXPECT_EQ(kC.Add(nullptr), Res_Ok);
    EXPECT_EQ(kC.GetUnicode(), 1);
    EXPECT_EQ(std::vector<unsigned char>(kC.GetData(), kC.GetData() + kC.GetSize()), WideFileBytes(L"one\r\ntwo\r\n"));
    EXPECT_EQ(kC.AddFile(L"no_such_file.txt"), Res_Error);

    // Close forgets the contents but keeps the block for reuse, while DestroyData gives the memory
    // back as well.
    kC.Close();
    EXPECT_EQ(kC.GetSize(), 0u);
    EXPECT_GE(kC.GetAllocatedSize(), 16u); // memory kept
    kC.DestroyData();
    EXPECT_EQ(kC.GetAllocatedSize(), 0u);
}

TEST(CFileParserTest, ScrambledFileReadsAfterScramble)
{
    CTestFiles kFiles;
    std::wstring kPath = kFiles.Path(L"scrambled.sav");
    {
        // The inner scope destroys the saver, which finishes the file before the parser opens it.
        CFile_Saver kSaver;
        ASSERT_EQ(kSaver.Save(kPath.c_str(), 1), Res_Ok);
        kSaver.Write(0, L"savegame: %d", 3);
    }
    CFile_Parser kParser;
    ASSERT_EQ(kParser.Load(kPath.c_str(), 1), Res_Ok);
    // The mark is scrambled along with the text, so the file passes for 8-bit until Scramble
    // restores the bytes, recognises the mark and places the offset behind it.
    EXPECT_EQ(kParser.GetUnicode(), 0);
    EXPECT_EQ(kParser.Scramble(), Res_Ok);
    EXPECT_EQ(kParser.GetUnicode(), 1);
    EXPECT_EQ(kParser.GetOffset(), 2u);
    wchar_t szLine[Parser_LineSize];
    ASSERT_EQ(kParser.GetLine(szLine, Parser_LineSize), Res_Ok);
    EXPECT_STREQ(szLine, L"savegame: 3");
}

// File names in the reader's log lines cannot open markup in the HTML log.
TEST(CFileParserTest, LoggedFileNamesAreEscaped)
{
    logtest::CScratchLog kLog(L"parser_escape_log.htm");
    CFile_Parser p;
    EXPECT_EQ(p.Load(L"no_such_<b>&name.txt", 0), Res_Error);
    std::wstring kText = kLog.Text();
    EXPECT_NE(kText.find(L"no_such_&lt;b&gt;&amp;name.txt"), std::wstring::npos) << kText;
    EXPECT_EQ(kText.find(L"<b>&name"), std::wstring::npos);
}
