// The language texts of the scripts panel: the editor's line breaking and
// joining, the text, raw and spreadsheet writers, and their files read back
// with the game's own reader (the spreadsheet with the host's reader:
// spreadsheet_read_back.py runs LanguageFiles.* and checks language.xls).
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core_file_saver.h"
#include "core_system_language.h"
#include "core_test_gui.h"
#include "core_test_log.h"
#include "plugin_world_language.h"

namespace
{
// Checks how language texts are split, joined and saved, in two stages. The LanguageText cases
// call the line functions directly with tables of input and expected lines, while the
// LanguageFiles cases save a filled database and compare the files, the log and what a second
// database loads. Both stages compare whole vectors of lines, so a missing, extra or misplaced
// line fails a case.
typedef std::vector<std::wstring> Lines;

// The two lengths on either side of the breaking rule: a blank after 70 characters stays in the
// line, a blank after 71 ends it.
const std::wstring A70(70, L'a'), A71(71, L'a');
const wchar_t* const Umlauts = L"gr\u00fc\u00dfe \u65e5\u672c";

// The database the file cases share: nested folders, an empty key, a key in
// the root, a 71-character line, a non-ASCII text.
void FillDatabase(CSys_Language& kLanguage)
{
    // The long text breaks at its only usable blank, after the 71 letters, so it fills two file
    // lines. The two blanks leading zz_rootkey tell the writers apart: the text and raw files drop
    // them, the spreadsheet keeps them.
    TTree<CSys_String>* t = kLanguage.GetTextTree();
    *t->CreateKey(L"zz_panel\\menu\\title", 1, nullptr) = L"Start Game";
    *t->CreateKey(L"zz_panel\\menu\\empty", 1, nullptr) = L"";
    *t->CreateKey(L"zz_panel\\menu\\deep\\long", 1, nullptr) = (A71 + L" second line").c_str();
    *t->CreateKey(L"zz_panel\\greeting", 1, nullptr) = Umlauts;
    *t->CreateKey(L"zz_rootkey", 1, nullptr) = L"  lead <&> tail";
}

// The byte order mark is removed if there is one, otherwise it would stick to the first line and
// spoil the comparison.
Lines FileLines(const std::wstring& kPath)
{
    std::wstring kText = logtest::ReadText(kPath.c_str());
    if (!kText.empty() && kText[0] == 0xFEFF)
        kText.erase(0, 1);
    return logtest::SplitLines(kText);
}

// A key that does not exist gives "<missing>", which keeps it distinct from a key that exists with
// an empty text.
std::wstring TextOf(CSys_Language& kLanguage, const wchar_t* lpPath)
{
    const CSys_String* lpText = kLanguage.GetTextTree()->GetNamedKeyFromRoot(lpPath);
    return lpText ? lpText->Get() : L"<missing>";
}

void WriteUtf8(const std::wstring& kPath, const std::wstring& kText)
{
    // The first call only measures. The length is passed explicitly, so no terminating zero is
    // counted or written.
    int n = WideCharToMultiByte(CP_UTF8, 0, kText.c_str(), static_cast<int>(kText.size()), nullptr, 0, nullptr, nullptr);
    std::string k(n, 0);
    WideCharToMultiByte(CP_UTF8, 0, kText.c_str(), static_cast<int>(kText.size()), &k[0], n, nullptr, nullptr);
    // Binary mode keeps each line feed a single byte; text mode would write CR LF.
    FILE* f = _wfopen(kPath.c_str(), L"wb");
    // ASSERT_NE leaves only this helper: the calling test is marked failed but runs on.
    ASSERT_NE(f, nullptr);
    fwrite(k.data(), 1, k.size(), f);
    fclose(f);
}

TEST(LanguageText, EditorLinesBreakAfterSeventyCharacters)
{
    // At a break the blank or tab is replaced by a line feed that stays at the end of the line, so
    // 71 letters, a blank and b become the letters with a line feed, then b.
    struct SCase
    {
        std::wstring kText;
        Lines kLines;
    } kCases[] = {
        {L"", {}},
        {A70 + L" b", {A70 + L" b"}},                        // 70 held: the blank stays
        {A71 + L" b", {A71 + L"\n", L"b"}},                  // 71 held: the blank breaks and goes
        {A71 + L"\tb", {A71 + L"\n", L"b"}},
        {A71 + L"\nb", {A71 + L"\n", L"b"}},
        {std::wstring(300, L'x'), {std::wstring(300, L'x')}}, // no blank: one line
        {L"\nfirst", {L"\nfirst"}},                          // a short line keeps its line feed
        {Umlauts, {Umlauts}},                                // shown as it stands
    };
    for (const SCase& c : kCases)
        EXPECT_EQ(LanguageEditorLines(c.kText.c_str()), c.kLines) << c.kText.size();
    EXPECT_EQ(IsPlainLanguageText(L"tab\tand\nfeed ~"), 1);
    EXPECT_EQ(IsPlainLanguageText(Umlauts), 0);
    EXPECT_EQ(IsPlainLanguageText(L"\r"), 0);
}

TEST(LanguageText, JoiningTheEditorsLines)
{
    // Line ends vanish and one blank stands between lines. An empty line in the middle adds no
    // second blank: "one", "" and "two" give "one two".
    struct SCase
    {
        Lines kLines;
        std::wstring kText;
    } kCases[] = {
        {{}, L""},
        {{L"abc\n", L"def"}, L"abc def"},
        {{L"\n", L"abc"}, L" abc"}, // an empty first line still puts a blank before the second
        {{L"ab\r\n", L"\r\n", L"cd\r\n"}, L"ab cd"},
        {{L"x\ry\n"}, L"xy"},
        {{L"one\n", L"", L"two"}, L"one two"},
    };
    for (const SCase& c : kCases)
        EXPECT_EQ(LanguageJoinLines(c.kLines), c.kText) << c.kText;
    // What the editor shows joins back to the text (single blanks, no
    // line feeds), however long.
    std::wstring kLong;
    // Words run from word0 to word96 and start again until the text reaches a million characters.
    // Single blanks matter, because joining puts back exactly one blank for each break.
    for (int i = 0; kLong.size() < 1000000; ++i)
        kLong += (i ? L" word" : L"word") + std::to_wstring(i % 97);
    EXPECT_EQ(LanguageJoinLines(LanguageEditorLines(kLong.c_str())), kLong);
    EXPECT_EQ(LanguageJoinLines(LanguageEditorLines(Umlauts)), Umlauts);
}

TEST(LanguageText, FileLinesAndSaveKinds)
{
    EXPECT_EQ(LanguageFileLines(L"  \t\n lead"), Lines{L"lead"});
    // All three blanks at the break go, so the next line starts with b.
    EXPECT_EQ(LanguageFileLines((A71 + L"   b").c_str()), (Lines{A71, L"b"}));
    // Unlike the editor's lines, a run without blanks is cut for a file: 4500 characters give
    // 2000, 2000 and 500.
    const Lines kRun = LanguageFileLines(std::wstring(4500, L'r').c_str());
    EXPECT_EQ(kRun, (Lines{std::wstring(2000, L'r'), std::wstring(2000, L'r'), std::wstring(500, L'r')}));
    // Only the ending of the last path component counts, and case matters: .XLS and a folder named
    // a.xls both give a text save.
    struct SKind
    {
        const wchar_t* lpPath;
        ELanguageSaveKind eKind;
    } kKinds[] = {
        {L"languages\\out.xls", LanguageSave_Spreadsheet}, {L"languages\\out.XLS", LanguageSave_Text},
        {L"languages\\out.raw", LanguageSave_Raw},         {L"languages\\out.RAW", LanguageSave_Text},
        {L"languages\\out", LanguageSave_Text},            {L"languages\\a.xls\\out", LanguageSave_Text},
        {L"out.txt", LanguageSave_Text},
    };
    for (const SKind& k : kKinds)
        EXPECT_EQ(LanguageSaveKindOfPath(k.lpPath), k.eKind) << k.lpPath;
}

class LanguageFiles : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The parent must come before the child. The results are ignored because the folders may
        // be left from an earlier run.
        CreateDirectoryW(L"tests", nullptr);
        CreateDirectoryW(L"tests\\spreadsheet", nullptr);
        FillDatabase(kLanguage);
    }
    // GoogleTest builds a new fixture for each case, so keys added or changed in one case do not
    // reach the next.
    CSys_Language kLanguage;
};

TEST_F(LanguageFiles, TextFileIsGoldenAndReadsBackThroughTheGame)
{
    const std::wstring kPath = L"tests\\plugin_world_language.txt";
    {
        // The capture is limited to the save, so the later load adds nothing to the log text
        // checked here.
        guitest::CLogCapture kLog(L"tests\\plugin_world_language_log.html");
        ASSERT_EQ(SaveLanguageFile(kPath.c_str(), &kLanguage, LanguageSaveMode_Text), Res_Ok);
        const std::wstring kLogText = kLog.Text();
        EXPECT_NE(kLogText.find(L"found illegal character <strong>'\u00fc'</strong> in key zz_panel\\greeting"),
                  std::wstring::npos);
        EXPECT_EQ(kLogText.find(L"in key zz_rootkey"), std::wstring::npos);
    }
    // Subfolders come before a folder's own keys, which is why deep\\long precedes title and
    // zz_rootkey comes last, although it is not the order of creation.
    const Lines kGolden = {
        L"addkey: zz_panel\\menu\\deep\\long", L"\t{", L"\t" + A71, L"\tsecond line", L"\t}",
        L"addkey: zz_panel\\menu\\title",      L"\t{", L"\tStart Game", L"\t}",
        L"addkey: zz_panel\\greeting",         L"\t{", std::wstring(L"\t") + Umlauts, L"\t}",
        L"addkey: zz_rootkey",                 L"\t{", L"\tlead <&> tail", L"\t}",
    };
    EXPECT_EQ(FileLines(kPath), kGolden);

    // A separate database, so each text found must have come from the file.
    CSys_Language kRead;
    ASSERT_EQ(kRead.LoadFromFile(kPath.c_str(), 0), Res_Ok);
    EXPECT_EQ(TextOf(kRead, L"zz_panel\\menu\\title"), L"Start Game");
    EXPECT_EQ(TextOf(kRead, L"zz_panel\\menu\\deep\\long"), A71 + L" second line");
    EXPECT_EQ(TextOf(kRead, L"zz_panel\\greeting"), Umlauts);
    EXPECT_EQ(TextOf(kRead, L"zz_rootkey"), L"lead <&> tail") << "leading blanks are not written";
    EXPECT_EQ(TextOf(kRead, L"zz_panel\\menu\\empty"), L"<missing>") << "keys without text are not written";
    DeleteFileW(kPath.c_str());
}

TEST_F(LanguageFiles, RawFileHoldsTheLinesAlone)
{
    const std::wstring kPath = L"tests\\plugin_world_language.raw";
    ASSERT_EQ(SaveLanguageFile(kPath.c_str(), &kLanguage, LanguageSaveMode_Raw), Res_Ok);
    // The same order as the text file, without key names, braces or tabs, so nothing marks where
    // one key ends.
    EXPECT_EQ(FileLines(kPath), (Lines{A71, L"second line", L"Start Game", Umlauts, L"lead <&> tail"}));
    DeleteFileW(kPath.c_str());
}

TEST_F(LanguageFiles, FailedSavesSaySoAndKeepTheOldFile)
{
    const std::wstring kPath = L"tests\\plugin_world_language_kept.txt";
    ASSERT_EQ(SaveLanguageFile(kPath.c_str(), &kLanguage, LanguageSaveMode_Text), Res_Ok);
    const Lines kBefore = FileLines(kPath);
    *kLanguage.GetTextTree()->CreateKey(L"zz_panel\\menu\\title", 1, nullptr) = L"changed";
    // The title was changed after the first save, so an overwritten file would differ from
    // kBefore.
    guitest::CLogCapture kLog(L"tests\\plugin_world_language_log2.html");
    CFile_Saver::SetWriteFailureForTests(2);
    EXPECT_EQ(SaveLanguageFile(kPath.c_str(), &kLanguage, LanguageSaveMode_Text), Res_Error);
    // Reset before the next saves, so their errors come from the missing folder and later cases
    // are not affected.
    CFile_Saver::SetWriteFailureForTests(0);
    EXPECT_EQ(FileLines(kPath), kBefore);
    EXPECT_EQ(SaveLanguageFile(L"tests\\no such folder\\x.txt", &kLanguage, LanguageSaveMode_Raw), Res_Error);
    EXPECT_EQ(SaveLanguageSpreadsheet(L"tests\\no such folder\\x.xls", &kLanguage), Res_Error);
    const std::wstring kLogText = kLog.Text();
    EXPECT_NE(kLogText.find(L"failed to save language database tests\\plugin_world_language_kept.txt"),
              std::wstring::npos);
    EXPECT_NE(kLogText.find(L"failed to save language database tests\\no such folder\\x.txt"), std::wstring::npos);
    EXPECT_NE(kLogText.find(L"failed to save language spreadsheet tests\\no such folder\\x.xls"),
              std::wstring::npos);
    DeleteFileW(kPath.c_str());
}

// The longest text a key holds (the database's strings end at 32,767
// characters): saved, read back by the game, the same text.
TEST_F(LanguageFiles, TheLongestTextReadsBack)
{
    std::wstring kLong;
    // The rising numbers make each word unique, so a lost or swapped piece shows in the
    // comparison.
    for (int i = 0; kLong.size() < CSys_String::MaxLength; ++i)
        kLong += (i ? L" w" : L"w") + std::to_wstring(i);
    kLong.resize(CSys_String::MaxLength);
    // The cut can fall right after a blank; a letter there keeps the result independent of how
    // trailing blanks are handled.
    if (kLong.back() == L' ')
        kLong.back() = L'x';
    CSys_String* lpKey = kLanguage.GetTextTree()->CreateKey(L"zz_panel\\huge", 1, nullptr);
    *lpKey = kLong.c_str();
    // Confirms that the key took the whole text before the file is judged.
    ASSERT_EQ(lpKey->StrLen(), kLong.size());
    const std::wstring kPath = L"tests\plugin_world_language_huge.txt";
    ASSERT_EQ(SaveLanguageFile(kPath.c_str(), &kLanguage, LanguageSaveMode_Text), Res_Ok);
    CSys_Language kRead;
    kRead.AppendFromFile(kPath.c_str(), 0);
    const std::wstring kBack = TextOf(kRead, L"zz_panel\\huge");
    EXPECT_EQ(kBack.size(), kLong.size());
    EXPECT_TRUE(kBack == kLong) << "the text differs";
    DeleteFileW(kPath.c_str());
}

// language.xls for the host's reader, with the rows it must find.
TEST_F(LanguageFiles, SpreadsheetForTheHostsReader)
{
    ASSERT_EQ(SaveLanguageSpreadsheet(L"tests\\spreadsheet\\language.xls", &kLanguage), Res_Ok);
    // One row per key with text: path, tab, text, line feed. Both files stay on disk, as the host
    // reads them after the run.
    WriteUtf8(L"tests\\spreadsheet\\language_expected.txt",
              L"zz_panel\\menu\\deep\\long\t" + A71 + L" second line\n" + L"zz_panel\\menu\\title\tStart Game\n" +
                  L"zz_panel\\greeting\t" + Umlauts + L"\n" + L"zz_rootkey\t  lead <&> tail\n");
}

TEST_F(LanguageFiles, TooManyKeysForASheetLeaveNoFile)
{
    const std::wstring kPath = L"tests\\plugin_world_language_many.xls";
    // A file left by an earlier run would make the check for no file fail.
    DeleteFileW(kPath.c_str());
    TTree<CSys_String>::CTreeFolder* lpFolder = kLanguage.GetTextTree()->GetRootFolder();
    // One key more than the 65536 rows, besides those of FillDatabase. Each gets a text, since
    // keys without one are not written.
    for (unsigned long i = 0; i < 65537; ++i)
        *static_cast<CSys_String*>(lpFolder->AppendKey((L"k" + std::to_wstring(i)).c_str())) = L"t";
    guitest::CLogCapture kLog(L"tests\\plugin_world_language_log3.html");
    EXPECT_EQ(SaveLanguageSpreadsheet(kPath.c_str(), &kLanguage), Res_Error);
    EXPECT_EQ(GetFileAttributesW(kPath.c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_NE(kLog.Text().find(L"outside 65536 rows"), std::wstring::npos);
}
} // namespace
