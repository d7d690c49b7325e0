#include <windows.h>

#include "core_system_language.h"
#include "core_test_files.h"
#include "core_test_log.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace
{
// Writes a UTF-16 text file with byte-order mark and CR LF line ends.
std::wstring WriteText(CTestFiles& kFiles, const wchar_t* lpName, const std::wstring& kText)
{
    std::vector<unsigned char> kBytes = {0xFF, 0xFE};
    for (wchar_t c : kText)
    {
        if (c == L'\n')
        {
            kBytes.push_back('\r');
            kBytes.push_back(0);
        }
        kBytes.push_back(static_cast<unsigned char>(c & 0xFF));
        kBytes.push_back(static_cast<unsigned char>(c >> 8));
    }
    return kFiles.WithBytes(lpName, kBytes);
}

// The same at a path taken before (files that name each other).
void WriteTextAt(const std::wstring& kPath, const std::wstring& kText)
{
    std::vector<unsigned char> kBytes = {0xFF, 0xFE};
    for (wchar_t c : kText)
    {
        kBytes.push_back(static_cast<unsigned char>(c & 0xFF));
        kBytes.push_back(static_cast<unsigned char>(c >> 8));
    }
    HANDLE h = CreateFileW(kPath.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD dwWritten;
    WriteFile(h, kBytes.data(), static_cast<DWORD>(kBytes.size()), &dwWritten, nullptr);
    CloseHandle(h);
}
} // namespace

TEST(LanguageTest, ReferenceThenLanguageOverridesAndFallsBack)
{
    // The sample data holds the English reference file.
    CTestFiles kFiles;
    std::wstring kGerman = WriteText(kFiles, L"german.txt",
                                     L"addkey: game\\game_ex\\mainmenu_newgame\n{\nNeues Spiel\n}\n");
    auto* lpLanguage = new CSys_Language;
    EXPECT_EQ(lpLanguage->LoadFromFile(kGerman.c_str(), 0), Res_Ok);
    EXPECT_STREQ(lpLanguage->GetText(L"game\\game_ex\\mainmenu_newgame")->Get(), L"Neues Spiel");
    EXPECT_STREQ(lpLanguage->GetText(L"game/game_ex/mainmenu_exit")->Get(), L"Exit");
    EXPECT_STREQ(lpLanguage->GetText(L"game\\game_ex\\client_loading")->Get(), L"Loading the world, please wait...");
    EXPECT_STREQ(lpLanguage->GetText(L"game\\game_ex\\no_such_key")->Get(), L"~missing~");
    delete lpLanguage;
}

TEST(LanguageTest, FileRulesIncludesAndRepeats)
{
    CTestFiles kFiles;
    std::wstring kInner = WriteText(kFiles, L"inner.txt", L"addkey: a\\included\n{\n\tfrom include\n}\n");
    std::wstring kMain = WriteText(kFiles, L"main.txt",
                                   L"   #include " + kInner +
                                       L"\naddkey: a\\b\n{\n   first   line  \n/path/lost\n  second\n}\n"
                                       L"addkey: a\\twice\n{\nold\n}\n"
                                       L"stray line outside\n"
                                       L"addkey: a\\twice\n{\nnew\n}\n");
    auto* lpLanguage = new CSys_Language;
    EXPECT_EQ(lpLanguage->AppendFromFile(kMain.c_str(), 0), Res_Ok);
    EXPECT_STREQ(lpLanguage->GetText(L"a\\b")->Get(), L"first   line   second");
    EXPECT_STREQ(lpLanguage->GetText(L"a\\twice")->Get(), L"new");
    EXPECT_STREQ(lpLanguage->GetText(L"a\\included")->Get(), L"from include");
    delete lpLanguage;
}

TEST(LanguageTest, SelfIncludeIsBounded)
{
    CTestFiles kFiles;
    std::wstring kPath = kFiles.Path(L"self.txt");
    std::wstring kText = L"#include " + kPath + L"\naddkey: loop\\key\n{\nonce\n}\n";
    std::vector<unsigned char> kBytes = {0xFF, 0xFE};
    for (wchar_t c : kText)
    {
        kBytes.push_back(static_cast<unsigned char>(c & 0xFF));
        kBytes.push_back(static_cast<unsigned char>(c >> 8));
    }
    HANDLE h = CreateFileW(kPath.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD dwWritten;
    WriteFile(h, kBytes.data(), static_cast<DWORD>(kBytes.size()), &dwWritten, nullptr);
    CloseHandle(h);
    auto* lpLanguage = new CSys_Language;
    EXPECT_EQ(lpLanguage->AppendFromFile(kPath.c_str(), 0), Res_Ok);
    EXPECT_STREQ(lpLanguage->GetText(L"loop\\key")->Get(), L"once");
    delete lpLanguage;
}

// A file that includes itself two or three times once took minutes or never
// ended (each include loaded the whole tree of includes again); a file on the
// include chain is skipped with a log line, and a count of files ends
// anything wider.
TEST(LanguageTest, IncludesOnTheChainAreSkippedAndCounted)
{
    CTestFiles kFiles;
    logtest::CScratchLog kLog(L"core_language_includes_log.txt");
    std::wstring kSelf = kFiles.Path(L"self3.txt");
    WriteTextAt(kSelf, L"#include " + kSelf + L"\n#include " + kSelf + L"\n#include " + kSelf +
                                        L"\naddkey: loop\\key\n{\nonce\n}\n");
    // Two files that include each other and a third file many times over.
    std::wstring kLeaf = WriteText(kFiles, L"leaf.txt", L"addkey: leaf\n{\nleaf text\n}\n");
    std::wstring kA = kFiles.Path(L"ping.txt"), kB = kFiles.Path(L"pong.txt");
    std::wstring kLeafs;
    for (int i = 0; i < 40; ++i)
        kLeafs += L"#include " + kLeaf + L"\n";
    WriteTextAt(kA, L"#include " + kB + L"\n" + kLeafs + L"#include " + kB + L"\naddkey: ping\n{\na\n}\n");
    WriteTextAt(kB, L"#include " + kA + L"\n#include " + kA + L"\n" + kLeafs + L"addkey: pong\n{\nb\n}\n");
    for (const std::wstring* lpPath : {&kSelf, &kA})
    {
        const DWORD dwStart = GetTickCount();
        CSys_Language kLanguage;
        EXPECT_EQ(kLanguage.AppendFromFile(lpPath->c_str(), 0), Res_Ok);
        EXPECT_LT(GetTickCount() - dwStart, 60000u);
        if (lpPath == &kSelf)
        {
            EXPECT_STREQ(kLanguage.GetText(L"loop\\key")->Get(), L"once");
        }
        else
        {
            EXPECT_STREQ(kLanguage.GetText(L"ping")->Get(), L"a");
            EXPECT_STREQ(kLanguage.GetText(L"pong")->Get(), L"b");
            EXPECT_STREQ(kLanguage.GetText(L"leaf")->Get(), L"leaf text");
        }
    }
    const std::wstring kText = kLog.Text();
    EXPECT_NE(kText.find(L"skipped an include of a file that is including it"), std::wstring::npos);

    // A wide tree of includes (each of 8 files includes the next 40 times)
    // stops at the file count.
    std::wstring kWide[8];
    for (int i = 0; i < 8; ++i)
        kWide[i] = kFiles.Path((L"wide" + std::to_wstring(i) + L".txt").c_str());
    for (int i = 0; i < 8; ++i)
    {
        std::wstring kBody = L"addkey: wide\\k" + std::to_wstring(i) + L"\n{\nw\n}\n";
        for (int n = 0; i + 1 < 8 && n < 40; ++n)
            kBody += L"#include " + kWide[i + 1] + L"\n";
        WriteTextAt(kWide[i], kBody);
    }
    const DWORD dwStart = GetTickCount();
    CSys_Language kWideLanguage;
    EXPECT_EQ(kWideLanguage.AppendFromFile(kWide[0].c_str(), 0), Res_Ok);
    EXPECT_LT(GetTickCount() - dwStart, 60000u);
    EXPECT_STREQ(kWideLanguage.GetText(L"wide\\k7")->Get(), L"w");
}

// Loads are linear in the keys of a folder: 30,000 keys once took seconds
// (every new key searched its folder); now a load stays near a plain tree
// load of the same file. The index keeps the tree's rules: a later key
// replaces an earlier one, keys keep their order, and a key whose name is the
// leading word of the path is the one found.
TEST(LanguageTest, ManyKeysLoadFastAndKeepTheRules)
{
    CTestFiles kFiles;
    std::wstring kText;
    const unsigned long dwKeys = 30000;
    for (unsigned long i = 0; i < dwKeys; ++i)
        kText += L"addkey: many\\key_" + std::to_wstring(i) + L"\n{\nt" + std::to_wstring(i) + L"\n}\n";
    kText += L"addkey: many\\key_7\n{\nlater\n}\naddkey: many\\word\n{\nw\n}\naddkey: many\\word tail\n{\nwt\n}\n"
             L"addkey: >many/slash\n{\ns\n}\n";
    std::wstring kPath = WriteText(kFiles, L"many.txt", kText);
    // The quickest of three loads each, so that a busy machine taking the
    // processor away in one of them does not decide; a load searching its
    // folder for every key is a hundred times and more slower than the plain one.
    DWORD dwPlain = 0xFFFFFFFFu, dwIndexed = 0xFFFFFFFFu;
    for (int i = 0; i < 3; ++i)
    {
        DWORD dwStart = GetTickCount();
        {
            CFile_Parser kParser;
            TTree<CSys_String> kPlain;
            ASSERT_EQ(kParser.Load(kPath.c_str(), 0), Res_Ok);
            kPlain.Load(&kParser, nullptr);
        }
        dwPlain = std::min<DWORD>(dwPlain, GetTickCount() - dwStart);
        dwStart = GetTickCount();
        CSys_Language kTimed;
        ASSERT_EQ(kTimed.AppendFromFile(kPath.c_str(), 0), Res_Ok);
        dwIndexed = std::min<DWORD>(dwIndexed, GetTickCount() - dwStart);
    }
    EXPECT_LT(dwIndexed, 10 * dwPlain + 2000) << "a plain tree load took " << dwPlain << " ms";
    CSys_Language kLanguage;
    ASSERT_EQ(kLanguage.AppendFromFile(kPath.c_str(), 0), Res_Ok);
    EXPECT_STREQ(kLanguage.GetText(L"many\\key_7")->Get(), L"later");
    EXPECT_STREQ(kLanguage.GetText(L"many\\key_29999")->Get(), L"t29999");
    EXPECT_STREQ(kLanguage.GetText(L"many\\word")->Get(), L"wt");
    EXPECT_STREQ(kLanguage.GetText(L"many\\slash")->Get(), L"s");
    TTree<CSys_String>* lpTree = kLanguage.GetTextTree();
    lpTree->GoToRootFolder();
    ASSERT_EQ(lpTree->GoToNamedSubFolder(L"many"), Res_Ok);
    ASSERT_EQ(lpTree->GetNumKeys(), dwKeys + 2);
    EXPECT_STREQ(lpTree->GetKeyName(3)->Get(), L"key_3");
    EXPECT_STREQ(lpTree->GetKeyName(dwKeys)->Get(), L"word");
    // A second file over the first finds the keys already there.
    std::wstring kOver = WriteText(kFiles, L"over.txt", L"addkey: many\\key_3\n{\nover\n}\n");
    ASSERT_EQ(kLanguage.AppendFromFile(kOver.c_str(), 0), Res_Ok);
    EXPECT_STREQ(kLanguage.GetText(L"many\\key_3")->Get(), L"over");
    lpTree->GoToRootFolder();
    lpTree->GoToNamedSubFolder(L"many");
    EXPECT_EQ(lpTree->GetNumKeys(), dwKeys + 2);
}

TEST(LanguageTest, LanguageTable)
{
    struct { unsigned long index; const wchar_t *name, *code, *alias; } cases[] = {
        {0, L"English", L"en", L"english"},         {20, L"Divehi; Dhivehi; Maldivian", L"dv", L"divehi"},
        {24, L"Farsi - Persian", L"fa", L"farsi"}, {58, L"Norwegian - Bokml", L"nb", L"norwegian_b"},
        {70, L"Sinhala; Sinhalese", L"si", L"sinhala"}, {94, L"Zulu", L"zu", L"zulu"},
        {200, L"English", L"en", L"english"},
    };
    for (const auto& c : cases)
    {
        EXPECT_STREQ(CSys_Language::GetLanguageName(c.index), c.name);
        EXPECT_STREQ(CSys_Language::GetLanguageCode(c.index), c.code);
        EXPECT_STREQ(CSys_Language::GetLanguageAlias(c.index), c.alias);
    }
    EXPECT_EQ(CSys_Language::DoesLanguageExist(0), 0);
}

TEST(TextTest, LoadJoinsLinesAndDropsComments)
{
    CTestFiles kFiles;
    std::wstring kPath = WriteText(kFiles, L"shader.txt", L"float a;\n  // note\n   float b;\n");
    CSys_Text kText;
    EXPECT_STREQ(kText.Get(), L"-=missing=-");
    CFile_Parser kParser;
    ASSERT_EQ(kParser.Load(kPath.c_str(), 0), Res_Ok);
    kText.Load(&kParser, nullptr);
    EXPECT_STREQ(kText.Get(), L"float a;float b;");

    CSys_TextHolder kHolder;
    EXPECT_STREQ(kHolder.GetText(L"not\\loaded")->Get(), L"-=missing=-");
}
