#include <windows.h>

#include "core_system_language.h"
#include "core_test_files.h"

#include <gtest/gtest.h>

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
