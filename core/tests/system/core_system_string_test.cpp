/*
 * Checks the wide string class: formatted writing, growth up to its length limit, comparing,
 * cutting, saving and loading, and then the two UTF-8 conversion functions. Refused operations
 * return Res_Error and leave the text as it was, so many checks look at both the result and the
 * text. The length is stored beside the characters and has to stay in step with them. Several
 * tests use the global allocation count or the capacity to see whether a buffer was taken, kept or
 * released.
 */
#include "core_file_parser.h"
#include "core_file_saver.h"
#include "core_system_memory.h"
#include "core_system_string.h"

#include "core_test_files.h"

#include <gtest/gtest.h>

#include <string>

TEST(CSysStringTest, EmptyStringReadsAsEmptyText)
{
    CSys_String kString;
    EXPECT_STREQ(kString.Get(), L"");
    EXPECT_EQ(kString.StrLen(), 0u);
    EXPECT_EQ(kString.IsClear(), 1);
    // The index 0xFFFFFFFF means the last character when passed in, and "not found" when FindChar
    // returns it. An empty text has no last character, so 0 comes back.
    EXPECT_EQ(kString.GetChar(0xFFFFFFFF), 0);
    EXPECT_EQ(kString.GetLastChar(), 0);
    EXPECT_EQ(kString.FindChar(L'a'), 0xFFFFFFFFu);
    EXPECT_EQ(kString.RemoveChar(0), Res_Error);
    EXPECT_EQ(kString.RemoveLastWord(), Res_Error);
    EXPECT_EQ(kString.RemovePath(), Res_Error);
    EXPECT_EQ(kString.RemoveExtension(), Res_Error);
    EXPECT_EQ(kString.Clear(), Res_Ok);
    EXPECT_EQ(kString.GetCapacity(), 0u); // Clear allocates nothing
}

TEST(CSysStringTest, WriteAppendAndAssign)
{
    CSys_String kString;
    EXPECT_EQ(kString.Write(nullptr), Res_Error);
    EXPECT_EQ(kString.Write(L"%s-%d", L"abc", 42), Res_Ok);
    EXPECT_STREQ(kString.Get(), L"abc-42");
    EXPECT_EQ(kString.Append(L"|%S", "narrow"), Res_Ok);
    EXPECT_STREQ(kString.Get(), L"abc-42|narrow");
    // The += operator adds the text as it stands, while Append treats its argument as a format.
    kString += L"+";
    kString += CSys_String(L"tail");
    EXPECT_STREQ(kString.Get(), L"abc-42|narrow+tail");
    EXPECT_EQ(kString.StrLen(), 18u);

    // Assignment never interprets a format.
    EXPECT_EQ(kString = L"100% %s", 1);
    EXPECT_STREQ(kString.Get(), L"100% %s");

    // An empty result empties the text and keeps the buffer.
    unsigned long dwCapacity = kString.GetCapacity();
    EXPECT_EQ(kString.Write(L""), Res_Ok);
    EXPECT_STREQ(kString.Get(), L"");
    EXPECT_EQ(kString.GetCapacity(), dwCapacity);

    // Self-append and assignment from itself.
    kString = L"ab";
    // The source lies in the string's own buffer, which growing may replace, so the old text has
    // to be read before that buffer is released. The second append starts inside it: "abab" plus
    // "bab" gives "ababbab".
    kString += kString;
    EXPECT_STREQ(kString.Get(), L"abab");
    kString += kString.Get() + 1;
    EXPECT_STREQ(kString.Get(), L"ababbab");
    kString = kString;
    EXPECT_STREQ(kString.Get(), L"ababbab");
}

TEST(CSysStringTest, FormattedTextIsCutAt4095Characters)
{
    std::wstring kLong(5000, L'x');
    CSys_String kString;
    EXPECT_EQ(kString.Write(L"%s", kLong.c_str()), Res_Ok);
    // The limit holds for the text formatted by one call and not for the string: the cut still
    // returns Res_Ok, and a second call adds another 4095, giving 8190.
    EXPECT_EQ(kString.StrLen(), 4095u);
    EXPECT_EQ(kString.Append(L"%s", kLong.c_str()), Res_Ok);
    EXPECT_EQ(kString.StrLen(), 8190u);
}

TEST(CSysStringTest, RefusesToGrowPastItsLength)
{
    std::wstring kBlock(4000, L'y');
    CSys_String kString;
    for (int i = 0; i < 8; ++i)
        kString += kBlock.c_str();
    ASSERT_EQ(kString.StrLen(), 32000u);
    // 32000 + 4000 would not fit the 16-bit length: refused, text kept.
    EXPECT_EQ(kString.Append(L"%s", kBlock.c_str()), Res_Error);
    // The operator gives no result to check here, so the refusal shows only in the unchanged
    // length.
    kString += kBlock.c_str();
    EXPECT_EQ(kString.StrLen(), 32000u);
    EXPECT_EQ(kString.GetChar(31999), L'y');
    // Up to exactly 32767 characters is fine, one more is not.
    kString += std::wstring(767, L'z').c_str();
    EXPECT_EQ(kString.StrLen(), 32767u);
    EXPECT_EQ(kString.AddChar(L'!'), Res_Error);
    EXPECT_EQ(kString.StrLen(), 32767u);
    EXPECT_EQ(kString.GetLastChar(), L'z');

    CSys_String kTooLong(std::wstring(40000, L'q').c_str());
    // A constructor can't return an error; text that is too long leaves the string empty.
    EXPECT_EQ(kTooLong.StrLen(), 0u);
    EXPECT_EQ(kString.ResizeFree(70000), Res_Error);
    // The text has 32767 characters and needs one more place for its terminator, so this size is
    // one short.
    EXPECT_EQ(kString.ResizeCopy(32767), Res_Error); // smaller than the text
    EXPECT_EQ(kString.StrLen(), 32767u);
}

TEST(CSysStringTest, ComparisonsAndPrefixes)
{
    CSys_String kAbc(L"abc"), kOther(L"abc"), kLonger(L"abcd");
    EXPECT_EQ(kAbc == kOther, 1);
    EXPECT_EQ(kAbc != kLonger, 1);
    EXPECT_EQ(kAbc.Compare(L"abc"), 1);
    EXPECT_EQ(kAbc.Compare(L"ABC"), 0);
    EXPECT_EQ(CSys_String().Compare(L""), 1);

    // A word match needs the prefix to be followed by the end of the text, a blank, a tab or a
    // line feed. A carriage return does not count. With the empty prefix the next character is the
    // first one, "a", so the start matches but not the word.
    struct
    {
        const wchar_t* lpText;
        const wchar_t* lpPrefix;
        int bStarts;
        int bStartsWord;
    } kCases[] = {
        {L"addkey: name", L"addkey:", 1, 1}, {L"addkey:", L"addkey:", 1, 1},   {L"addkey:x", L"addkey:", 1, 0},
        {L"addkey:\tx", L"addkey:", 1, 1},   {L"addkey:\nx", L"addkey:", 1, 1}, {L"addkey:\rx", L"addkey:", 1, 0},
        {L"add", L"addkey:", 0, 0},          {L"abc", L"", 1, 0},
    };
    for (const auto& kCase : kCases)
    {
        CSys_String kString(kCase.lpText);
        EXPECT_EQ(kString.DoesStartWith(kCase.lpPrefix), kCase.bStarts) << kCase.lpText;
        EXPECT_EQ(kString.DoesStartWithWord(kCase.lpPrefix), kCase.bStartsWord) << kCase.lpText;
        EXPECT_EQ(kString.DoesStartWith(CSys_String(kCase.lpPrefix)), kCase.bStarts) << kCase.lpText;
    }
}

TEST(CSysStringTest, CharacterEditing)
{
    CSys_String kString(L"held");
    EXPECT_EQ(kString.GetChar(0xFFFFFFFF), L'd');
    EXPECT_EQ(kString.GetChar(4), 0);
    EXPECT_EQ(kString.FindChar(L'l'), 2u);
    EXPECT_EQ(kString.AddChar(L'l', 0), Res_Ok);
    EXPECT_STREQ(kString.Get(), L"lheld");
    // The position may be at most the length: in "lheld" 5 would append, 6 is refused.
    EXPECT_EQ(kString.AddChar(L'x', 6), Res_Error);
    EXPECT_EQ(kString.AddChar(L'!'), Res_Ok);
    EXPECT_STREQ(kString.Get(), L"lheld!");
    EXPECT_EQ(kString.RemoveChar(0), Res_Ok);
    EXPECT_EQ(kString.RemoveChar(0xFFFFFFFF), Res_Ok);
    // An index past the end takes the last character and is no error. "lheld!" loses its first
    // "l", then "!" and now "d", which leaves "hel".
    EXPECT_EQ(kString.RemoveChar(100), Res_Ok);
    EXPECT_STREQ(kString.Get(), L"hel");
}

TEST(CSysStringTest, WordPathAndExtensionCuts)
{
    // RemovePath cuts after the last backslash; it does not see forward slashes, nor a backslash
    // at the very start. RemoveExtension cuts at the last dot, even one in a folder name, so
    // "a.b/file" becomes "a". RemoveLastWord cuts at the last blank, and without one, or with one
    // only at the start, it empties the text and still succeeds.
    struct
    {
        const wchar_t* lpText;
        Result kPath;
        const wchar_t* lpAfterPath;
        Result kExtension;
        const wchar_t* lpAfterExtension;
        const wchar_t* lpAfterLastWord;
    } kCases[] = {
        {L"textures\\kyr\\stone.dds", Res_Ok, L"stone.dds", Res_Ok, L"textures\\kyr\\stone", L""},
        {L"data/models/a.b/file", Res_Error, L"data/models/a.b/file", Res_Ok, L"data/models/a", L""},
        {L"\\root", Res_Error, L"\\root", Res_Error, L"\\root", L""},
        {L"one two three", Res_Error, L"one two three", Res_Error, L"one two three", L"one two"},
        {L" lead", Res_Error, L" lead", Res_Error, L" lead", L""},
        {L"x", Res_Error, L"x", Res_Error, L"x", L""},
    };
    for (const auto& kCase : kCases)
    {
        CSys_String kPath(kCase.lpText), kExtension(kCase.lpText), kWord(kCase.lpText);
        EXPECT_EQ(kPath.RemovePath(), kCase.kPath) << kCase.lpText;
        EXPECT_STREQ(kPath.Get(), kCase.lpAfterPath);
        // Checks the stored length against the real one, since a cut has to change both.
        EXPECT_EQ(kPath.StrLen(), wcslen(kCase.lpAfterPath));
        EXPECT_EQ(kExtension.RemoveExtension(), kCase.kExtension) << kCase.lpText;
        EXPECT_STREQ(kExtension.Get(), kCase.lpAfterExtension);
        EXPECT_EQ(kWord.RemoveLastWord(), Res_Ok);
        EXPECT_STREQ(kWord.Get(), kCase.lpAfterLastWord) << kCase.lpText;
    }
}

TEST(CSysStringTest, BuffersAreCounted)
{
    // Other strings may be alive at this point, so the test compares with the count found here.
    int iBefore = gdNumMemoryAllocations;
    {
        CSys_String kString(L"abc");
        EXPECT_EQ(gdNumMemoryAllocations, iBefore + 1);
        kString += std::wstring(100, L'a').c_str(); // replaces the buffer
        // The new buffer adds one and the released old one takes it away, so the count stays one
        // above the start.
        EXPECT_EQ(gdNumMemoryAllocations, iBefore + 1);
        EXPECT_EQ(kString.ResizeFree(0), Res_Error);
        // ResizeFree drops the text, unlike ResizeCopy, which refuses a size that would lose it.
        EXPECT_EQ(kString.ResizeFree(10), Res_Ok);
        EXPECT_STREQ(kString.Get(), L"");
        EXPECT_EQ(kString.GetCapacity(), 10u);
    }
    EXPECT_EQ(gdNumMemoryAllocations, iBefore);
}

TEST(CSysStringTest, SavesAndLoadsItsBlock)
{
    CTestFiles kFiles;
    struct
    {
        const wchar_t* lpText;
        // An empty string still writes its keyword and the blank after it, so the file has a line
        // to load.
        const wchar_t* lpLine;
    } kCases[] = {{nullptr, L"\t\tstr: "}, {L"two words\tand tab", L"\t\tstr: two words\tand tab"}};
    for (const auto& kCase : kCases)
    {
        std::wstring kPath = kFiles.Path(L"string.txt");
        CSys_String kString;
        if (kCase.lpText)
            kString = kCase.lpText;
        {
            // The saver lives only in this scope, so it is gone before the file is read back.
            CFile_Saver kSaver;
            ASSERT_EQ(kSaver.Save(kPath.c_str(), 0), Res_Ok);
            kSaver.StartBlock(); // the caller's own block: the string sits one deeper
            EXPECT_EQ(kString.Save(&kSaver), Res_Ok);
            kSaver.EndBlock();
        }
        // The file starts with a byte order mark, and its lines end in carriage return and line
        // feed. The caller's braces stand at one tab, the string's own block at two.
        std::wstring kExpected = std::wstring(L"\xFEFF") + L"\t{\r\n\t\t{\r\n" + kCase.lpLine + L"\r\n\t\t}\r\n\t}\r\n";
        EXPECT_EQ(CTestFiles::Read(kPath), CTestFiles::Units(kExpected));

        CFile_Parser kParser;
        ASSERT_EQ(kParser.Load(kPath.c_str(), 1), Res_Ok);
        wchar_t szLine[Parser_LineSize];
        ASSERT_EQ(kParser.GetBlockLine(szLine), Res_Ok); // the outer "{"
        // Starts with other text, so the empty case proves that loading replaces it.
        CSys_String kLoaded(L"old");
        EXPECT_EQ(kLoaded.Load(&kParser, nullptr), Res_Ok);
        EXPECT_STREQ(kLoaded.Get(), kString.Get());
    }
}

TEST(CSysStringTest, LastStrLineWinsAndKeywordAloneGivesEmptyText)
{
    CFile_Parser kParser;
    // Only "str:" as a whole keyword counts, with blanks before it allowed, so "strange:" is
    // passed over. The closing brace ends the search, which keeps the last line out.
    kParser.WriteAscii(L"{");
    kParser.WriteAscii(L"  str: first");
    kParser.WriteAscii(L"strange: ignored");
    kParser.WriteAscii(L"str:");
    kParser.WriteAscii(L"}");
    kParser.WriteAscii(L"str: behind the block");
    // Writing moved the offset to the end, so it has to go back before the block can be read.
    kParser.SetOffset(0);
    CSys_String kString(L"old");
    EXPECT_EQ(kString.Load(&kParser, nullptr), Res_Ok);
    EXPECT_STREQ(kString.Get(), L"");
}

TEST(CSysStringTest, Utf8Conversions)
{
    const char szUtf8[] = "a\xC3\xA9\xE2\x82\xAC"; // a, e acute, euro sign
    wchar_t szWide[8];
    // The count goes in as the room in the buffer. If that is too small, it comes back as the size
    // needed with the terminator, and after success as the characters written without it.
    unsigned long dwCount = 2;
    EXPECT_EQ(UTF8ToWide(szUtf8, 6, szWide, dwCount), Res_Error);
    EXPECT_EQ(dwCount, 4u); // three characters and the terminator
    dwCount = 8;
    EXPECT_EQ(UTF8ToWide(szUtf8, 6, szWide, dwCount), Res_Ok);
    EXPECT_EQ(dwCount, 3u);
    EXPECT_STREQ(szWide, L"a\x00E9\x20AC");

    char szBack[8];
    dwCount = 3;
    EXPECT_EQ(WideToUTF8(szWide, 3, szBack, dwCount), Res_Error);
    // Six bytes and the terminator; after the successful call below the count is 6.
    EXPECT_EQ(dwCount, 7u);
    dwCount = 8;
    EXPECT_EQ(WideToUTF8(szWide, 3, szBack, dwCount), Res_Ok);
    EXPECT_EQ(dwCount, 6u);
    EXPECT_STREQ(szBack, szUtf8);

    dwCount = 8;
    // 0xC3 must be followed by a continuation byte, and 0x28 is none. The count of 0 tells
    // malformed input from a buffer that is too small, which reports the size it needs.
    EXPECT_EQ(UTF8ToWide("\xC3\x28", 2, szWide, dwCount), Res_Error);
    EXPECT_EQ(dwCount, 0u);
    dwCount = 8;
    EXPECT_EQ(UTF8ToWide("", 0, szWide, dwCount), Res_Ok);
    EXPECT_EQ(dwCount, 0u);
    EXPECT_STREQ(szWide, L"");
}
