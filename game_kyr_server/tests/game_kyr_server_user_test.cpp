// The account record: its reader over a table of files, the new-account
// form the game writes, cut fields, Save's lines and its report of a failed
// write, and the committed sample profile.
#include "game_kyr_server_user.h"

#include "game_kyr_server_test_accounts.h"

#include "game_kyr_common_test_characters.h"

#include "core_system_memory.h"
#include "core_test_files.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

using kyrservertest::LoadedUser;

namespace
{
// One row of the reader table. ReaderCases turns lpText into file bytes, loads them and hands the
// record to lpExpect, with lpName shown in any failure. The lambdas convert to a plain function
// pointer only because they capture nothing, so a row can check nothing but its argument.
struct SAccountCase
{
    const char* lpName;
    const wchar_t* lpText;
    void (*lpExpect)(CKyrServer_User&);
};

// Get's result is used unchecked, so a caller first asserts that GetNumItems covers dwIndex.
const wchar_t* CharacterName(CKyrServer_User& k, unsigned long dwIndex) { return k.Get(dwIndex)->GetData().szName; }
} // namespace

TEST(User, ConstructedEmpty)
{
    CKyrServer_User kUser;
    EXPECT_EQ(kUser.GetExist(), 1);
    EXPECT_STREQ(kUser.GetLogin(), L"");
    EXPECT_STREQ(kUser.GetPassword(), L"");
    EXPECT_STREQ(kUser.GetFileName(), L"");
    EXPECT_EQ(kUser.GetCurrentCharacter(), nullptr);
    EXPECT_EQ(kUser.GetNumItems(), 0u);
    // The two halves differ, so a mix-up of the low and high words would show.
    FILETIME kTime = {0x89ABCDEF, 0x01234567};
    EXPECT_EQ(kUser.SetFileTime(kTime), Res_Ok);
    EXPECT_EQ(kUser.GetFileTime().dwLowDateTime, 0x89ABCDEFu);
    EXPECT_EQ(kUser.GetFileTime().dwHighDateTime, 0x01234567u);
    EXPECT_EQ(kUser.SetExist(0), Res_Ok);
    EXPECT_EQ(kUser.GetExist(), 0);
}

TEST(User, ReaderCases)
{
    // The texts go through FileBytes, which adds the mark and turns each "\n" into CR LF. Even the
    // row with the empty text therefore loads two bytes, the mark alone.
    const SAccountCase kCases[] = {
        {"with adduser:", L"adduser:\n{\naccount: Ann\npassword: \naddcharacter:\n{\n}\n}\n",
         [](CKyrServer_User& k) {
             EXPECT_STREQ(k.GetLogin(), L"Ann");
             EXPECT_EQ(k.GetNumItems(), 1u);
         }},
        {"without adduser:", L"{\naccount: Ann\npassword: \naddcharacter:\n{\n}\n}\n",
         [](CKyrServer_User& k) {
             EXPECT_STREQ(k.GetLogin(), L"Ann");
             EXPECT_EQ(k.GetNumItems(), 1u);
         }},
        {"a name of blanks only", L"{\naccount:    \t \n}\n",
         [](CKyrServer_User& k) { EXPECT_STREQ(k.GetLogin(), L""); }},
        {"the keyword alone", L"{\naccount:\npassword:\n}\n",
         [](CKyrServer_User& k) {
             EXPECT_STREQ(k.GetLogin(), L"");
             EXPECT_STREQ(k.GetPassword(), L"");
         }},
        {"a name of two words", L"{\naccount:   Old  Tom\n}\n",
         [](CKyrServer_User& k) { EXPECT_STREQ(k.GetLogin(), L"Old  Tom"); }},
        {"two account lines", L"{\naccount: First\naccount: Second\n}\n",
         [](CKyrServer_User& k) { EXPECT_STREQ(k.GetLogin(), L"Second"); }},
        {"three characters in file order",
         L"{\naccount: A\naddcharacter:\n{\naddcreaturedata:\n{\nsetname: One\n}\n}\naddcharacter:\n{\n"
         L"addcreaturedata:\n{\nsetname: Two\n}\n}\naddfuture:\n{\nx\n}\naddcharacter:\n{\naddcreaturedata:\n{\n"
         L"setname: Three\n}\n}\n}\n",
         [](CKyrServer_User& k) {
             // A failed ASSERT leaves only this lambda: the later Get calls are not reached with a
             // bad index, and the loop goes on to the next row. The count of 3 also shows that the
             // unknown addfuture block, braces included, is passed over without ending the account
             // block or swallowing the third character.
             ASSERT_EQ(k.GetNumItems(), 3u);
             EXPECT_STREQ(CharacterName(k, 0), L"One");
             EXPECT_STREQ(CharacterName(k, 1), L"Two");
             EXPECT_STREQ(CharacterName(k, 2), L"Three");
             // Nothing in the text chooses a character, so after a load the current one is the
             // first in the file.
             EXPECT_EQ(k.GetCurrentCharacter(), k.Get(0));
         }},
        {"no characters", L"{\naccount: Nobody\n}\n",
         [](CKyrServer_User& k) { EXPECT_EQ(k.GetCurrentCharacter(), nullptr); }},
        {"cut in a character", L"{\naccount: Cut\naddcharacter:\n{\naddcreaturedata:\n{\nsetname: Half",
         [](CKyrServer_User& k) {
             // The text stops inside the name's line, with no line end and three blocks still
             // open. What was read up to there is kept, the unfinished name included.
             ASSERT_EQ(k.GetNumItems(), 1u);
             EXPECT_STREQ(CharacterName(k, 0), L"Half");
         }},
        {"an empty file", L"", [](CKyrServer_User& k) { EXPECT_STREQ(k.GetLogin(), L""); }},
    };
    for (const SAccountCase& kCase : kCases)
    {
        SCOPED_TRACE(kCase.lpName);
        // Loaded into a record that already holds an account: Load starts afresh.
        std::unique_ptr<CKyrServer_User> lpUser =
            LoadedUser(L"{\naccount: Stale\npassword: old\naddcharacter:\n{\n}\naddcharacter:\n{\n}\n}\n");
        // Declared before the parser and so destroyed after it: the memory given to AddMemory
        // stays valid for the parser's whole life.
        kyrservertest::Bytes kBytes = kyrservertest::FileBytes(kCase.lpText);
        CFile_Parser kParser;
        kParser.AddMemory(kBytes.data(), static_cast<unsigned long>(kBytes.size()));
        EXPECT_EQ(lpUser->Load(&kParser, nullptr), Res_Ok);
        // The record held the password "old" before this load. In a row without a password line
        // nothing sets it again, so an empty result shows that Load itself cleared it. The two
        // stale characters are covered in the same way by the rows that check the number of items
        // or a null current character.
        if (!std::wcsstr(kCase.lpText, L"password:"))
        {
            EXPECT_STREQ(lpUser->GetPassword(), L"");
        }
        kCase.lpExpect(*lpUser);
    }
}

TEST(User, AddUserLineChangesNothing)
{
    const wchar_t* kBody =
        L"{\naccount: Same\npassword: \naddcharacter:\n{\naddcreaturedata:\n{\nsetname: S\n}\n}\n}\n";
    std::unique_ptr<CKyrServer_User> lpWith = LoadedUser(std::wstring(L"adduser:\n") + kBody);
    std::unique_ptr<CKyrServer_User> lpWithout = LoadedUser(kBody);
    // Comparing the saved bytes covers every field that Save writes, not only those that have a
    // getter.
    EXPECT_EQ(kyrservertest::SavedBytes(*lpWith), kyrservertest::SavedBytes(*lpWithout));
}

TEST(User, SecondLoadKeepsOnlyItsCharactersAndFreesTheFirst)
{
    const std::wstring kText = L"{\naccount: Twice\naddcharacter:\n{\n}\naddcharacter:\n{\n}\n}\n";
    // Taken after kText is built, so the text's own memory cannot upset the balance checked at the
    // end.
    const int iStart = gdNumMemoryAllocations;
    {
        std::unique_ptr<CKyrServer_User> lpUser = LoadedUser(kText);
        const int iAfterFirst = gdNumMemoryAllocations;
        {
            // The inner block destroys the parser and the bytes before the counter is read, so
            // only what the record itself holds is compared.
            kyrservertest::Bytes kBytes = kyrservertest::FileBytes(kText);
            CFile_Parser kParser;
            kParser.AddMemory(kBytes.data(), static_cast<unsigned long>(kBytes.size()));
            lpUser->Load(&kParser, nullptr);
        }
        EXPECT_EQ(lpUser->GetNumItems(), 2u);
        // Two characters replace two, so the count has to equal the one after the first load. A
        // higher one would mean that the first pair was kept or leaked.
        EXPECT_EQ(gdNumMemoryAllocations, iAfterFirst);
    }
    EXPECT_EQ(gdNumMemoryAllocations, iStart);
}

TEST(User, NewAccountFormLoads)
{
    // As the game writes it when a character's creation ends.
    std::unique_ptr<CKyrServer_User> lpUser = LoadedUser(
        L"adduser:\n\t{\n\taccount: Rowan\n\tpassword: \n\taddcharacter:\n\t\t{\n\t\taddcharacterconfig:\n\t\t\t{\n"
        L"\t\t\t}\n\t\taddcreaturedata:\n\t\t\t{\n\t\t\tsetname: Rowan\n\t\t\tsetrace: danian\n\t\t\tsetgold: 0\n"
        L"\t\t\t}\n\t\taddplayerdata:\n\t\t\t{\n\t\t\tsetdifficulty: 1\n\t\t\t}\n\t\taddvs:\n\t\t\t{\n"
        L"\t\t\tdata: 1378.886963 7.171901 52.489513 -0.139543 0.000000 0.990216 0.000000 1.000000 0.000000 "
        L"-0.990216 0.000000 -0.139543\n\t\t\t}\n\t\t}\n\t}\n");
    EXPECT_STREQ(lpUser->GetLogin(), L"Rowan");
    EXPECT_STREQ(lpUser->GetPassword(), L"");
    ASSERT_EQ(lpUser->GetNumItems(), 1u);
    CKyrCommon_Character* lpCharacter = lpUser->GetCurrentCharacter();
    EXPECT_STREQ(lpCharacter->GetData().szName, L"Rowan");
    EXPECT_EQ(lpCharacter->GetData().cRace, Kyr_Race_Danian);
    EXPECT_EQ(lpCharacter->GetPlayerData().GetDifficulty(), 1u);
    // The data line has twelve numbers, three for each of the four vectors compared below. The
    // comparison is exact, without a tolerance, so the decimal text has to be read back to the
    // very same floats.
    const CMath_VectorSpace kExpected = kyrcommontest::NewCharacterPlacement();
    const CMath_VectorSpace& kVS = lpCharacter->GetVS();
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(kVS.kPosition.f[i], kExpected.kPosition.f[i]);
        EXPECT_EQ(kVS.kRight.f[i], kExpected.kRight.f[i]);
        EXPECT_EQ(kVS.kUp.f[i], kExpected.kUp.f[i]);
        EXPECT_EQ(kVS.kFront.f[i], kExpected.kFront.f[i]);
    }
    // The constant is 32 set bits in a 64-bit value (4294967295), not a 64-bit -1.
    EXPECT_EQ(lpCharacter->GetControlledEntity(), 0xFFFFFFFFull);
}

TEST(User, LongValuesAreCutToTheirFields)
{
    // Longer than both fields set below, so both setters have to cut.
    const std::wstring kLong(3000, L'n');
    CKyrServer_User kUser;
    kUser.SetLogin(kLong.c_str());
    EXPECT_EQ(std::wcslen(kUser.GetLogin()), 63u);
    kUser.SetFileName(kLong.c_str());
    EXPECT_EQ(std::wcslen(kUser.GetFileName()), 2047u);
    // The name still holds 63 characters here, so the empty result shows that null clears the
    // field and is not ignored.
    kUser.SetLogin(nullptr);
    EXPECT_STREQ(kUser.GetLogin(), L"");
    // A line longer than the reader's buffer comes in pieces: the name is
    // cut and the rest of the line is no keyword.
    std::unique_ptr<CKyrServer_User> lpLoaded = LoadedUser(L"{\naccount: " + kLong + L"\naddcharacter:\n{\n}\n}\n");
    EXPECT_EQ(std::wstring(lpLoaded->GetLogin()), std::wstring(63, L'n'));
    // The character after the overlong line is still found, so the left-over pieces of that line
    // neither end the block nor hide the next keyword.
    EXPECT_EQ(lpLoaded->GetNumItems(), 1u);
}

TEST(User, SaveWritesTheBlockWithoutAddUser)
{
    CKyrServer_User kUser;
    kUser.SetLogin(L"Lines Here");
    kUser.Add();
    const kyrservertest::Bytes kBytes = kyrservertest::SavedBytes(kUser);
    std::wstring kText;
    // Starts at 2 to step over the mark and joins each pair low byte first: 0x7B, 0x00 becomes
    // 0x007B, "{". The test on i + 1 keeps an odd last byte from being read as a pair.
    for (size_t i = 2; i + 1 < kBytes.size(); i += 2)
        kText += static_cast<wchar_t>(kBytes[i] | (kBytes[i + 1] << 8));
    EXPECT_EQ(kText.find(L"adduser:"), std::wstring::npos);
    // rfind with position 0 can match only at the start, so this asks whether the text begins with
    // these lines.
    EXPECT_EQ(kText.rfind(L"\t{\r\n\taccount: Lines Here\r\n\tpassword: \r\n\taddcharacter:\r\n\t\t{\r\n", 0), 0u)
        << testing::PrintToString(kText.substr(0, 80));
    // The ending is nine characters: two tabs, brace, CR, LF for the character, then tab, brace,
    // CR, LF for the account. On a text shorter than nine the subtraction wraps and substr throws,
    // which fails the test as well.
    EXPECT_EQ(kText.substr(kText.size() - 9), L"\t\t}\r\n\t}\r\n");
}

TEST(User, SaveReportsAFailedWrite)
{
    CKyrServer_User kUser;
    kUser.SetLogin(L"Failing");
    kUser.Add();
    kUser.Add();
    // Failures at the start, just after it and deep in the record. A failure that is never reached
    // would leave Save at Res_Ok, so the record has to be long enough for a fortieth write; a much
    // shorter format would fail the last round.
    for (unsigned long dwNth : {1ul, 2ul, 3ul, 40ul})
    {
        SCOPED_TRACE(dwNth);
        CFile_Parser kTarget;
        CFile_Saver kSaver;
        kSaver.SaveToMemory(&kTarget, 0);
        CFile_Saver::SetWriteFailureForTests(dwNth);
        EXPECT_EQ(kUser.Save(&kSaver), Res_Error);
        // The setting is static and outlives this saver, so it has to go back to 0 or later saves
        // would fail too. The check above is an EXPECT, which does not return, so this line is
        // reached even when it fails.
        CFile_Saver::SetWriteFailureForTests(0);
    }
    // Through a file: the failed save leaves the old file as it was.
    CTestFiles kFiles;
    const std::wstring kPath = kFiles.Path(L"failing.netuser");
    ASSERT_EQ(kUser.SaveToFile(kPath.c_str()), Res_Ok);
    const std::vector<unsigned char> kBefore = CTestFiles::Read(kPath);
    // Changes what a save would write. Without it the comparison at the end would pass even if the
    // old file had been overwritten.
    kUser.SetLogin(L"Changed");
    CFile_Saver::SetWriteFailureForTests(1);
    EXPECT_NE(kUser.SaveToFile(kPath.c_str()), Res_Ok);
    CFile_Saver::SetWriteFailureForTests(0);
    EXPECT_EQ(CTestFiles::Read(kPath), kBefore);
}

// The committed profile is what the game's writer makes of its record;
// KYR_WRITE_SAMPLES=1 writes it again into the source's data folder.
TEST(User, CommittedSampleProfileIsAFreshWrite)
{
    CKyrServer_User kUser;
    kUser.SetLogin(L"Mira");
    CKyrCommon_Character* lpCharacter = kUser.Add();
    ASSERT_NE(lpCharacter, nullptr);
    std::unique_ptr<CKyrCommon_Character> lpFull = kyrcommontest::SampleCharacter();
    *lpCharacter = *lpFull;
    // Made before the sample may be rewritten, so the file is always compared with bytes that came
    // through the memory saver.
    const kyrservertest::Bytes kFresh = kyrservertest::ProfileBytes(kUser);
    const std::wstring kSample = kyrservertest::SampleDir() + L"profile_07032026_090503.netuser";
    const char* lpWrite = std::getenv("KYR_WRITE_SAMPLES");
    if (lpWrite && std::strcmp(lpWrite, "1") == 0)
    {
        CFile_Saver kSaver;
        ASSERT_EQ(kSaver.SaveReplacing(kSample.c_str(), 0), Res_Ok);
        // Has to match ProfileBytes, the same first line and then the record, or the comparison
        // below fails right after a rewrite.
        kSaver.Write(0, L"adduser:");
        ASSERT_EQ(kUser.Save(&kSaver), Res_Ok);
        // Closed before the file is read back; the comparison needs the finished file.
        ASSERT_EQ(kSaver.Close(), Res_Ok);
    }
    // A whole-file comparison: any change to what Save writes, or to SampleCharacter, fails here
    // until the sample is written again.
    EXPECT_EQ(CTestFiles::Read(kSample), kFresh);
    // And it loads back into the same record.
    CKyrServer_User kLoaded;
    ASSERT_EQ(kLoaded.LoadFromFile(kSample.c_str(), nullptr), Res_Ok);
    EXPECT_STREQ(kLoaded.GetLogin(), L"Mira");
    EXPECT_STREQ(kLoaded.GetPassword(), L"");
    ASSERT_EQ(kLoaded.GetNumItems(), 1u);
    // Writing the loaded record gives the same bytes again, so the reader loses nothing that the
    // writer puts into the file.
    EXPECT_EQ(kyrservertest::ProfileBytes(kLoaded), kFresh);
}
