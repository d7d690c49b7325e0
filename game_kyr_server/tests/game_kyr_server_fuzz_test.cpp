// Mutated and hostile account files: every input loads into a fresh record
// that saves again, with no crash or hang and within the fuzz helper's
// bounds (fixed seeds). Seeds: our writer's output and the two samples.
#include "game_kyr_server_password.h"
#include "game_kyr_server_user.h"

#include "game_kyr_server_test_accounts.h"

#include "game_kyr_common_test_characters.h"

#include "core_test_files.h"
#include "core_test_fuzz_blocktext.h"
#include "core_test_log.h"

#include <gtest/gtest.h>

#include <memory>

using kyrservertest::FileBytes;

namespace
{
// Built on the heap, since the three text fields alone take 2,240 wide characters, about 4.4 KB.
// FuzzBlockText receives this function and calls it for its records.
std::unique_ptr<CKyrServer_User> Fresh() { return std::unique_ptr<CKyrServer_User>(new CKyrServer_User); }

// Loads within the bounds; the record saves again.
void ExpectBoundedLoad(const kyrservertest::Bytes& kBytes, void (*lpCheck)(CKyrServer_User&) = nullptr)
{
    fuzztest::CBounds kBounds(20000);
    kBounds.Begin();
    {
        // The inner scope destroys the record before End is called, so the cost of its destructor
        // counts towards the bounds and its memory is back by then.
        std::unique_ptr<CKyrServer_User> lpUser = kyrservertest::LoadedUser(kBytes);
        kyrservertest::SavedBytes(*lpUser);
        // The check runs after the save, so it also sees whether saving changed the record. It is
        // a plain function pointer, so a lambda passed here cannot capture anything.
        if (lpCheck)
            lpCheck(*lpUser);
    }
    EXPECT_TRUE(kBounds.End(0));
}

kyrservertest::Bytes Sample(const wchar_t* lpName) { return CTestFiles::Read(kyrservertest::SampleDir() + lpName); }
} // namespace

TEST(AccountFuzz, MutatedAccountsLoadAndSaveAgain)
{
    CKyrServer_User kWritten;
    kWritten.SetLogin(L"Fuzz Seed");
    // The written seed holds one character left empty and one copied from the sample, so mutations
    // start from both shapes.
    kWritten.Add();
    *kWritten.Add() = *kyrcommontest::SampleCharacter();
    std::vector<fuzztest::Bytes> kSeeds = {kyrservertest::ProfileBytes(kWritten), Sample(L"old_clear_password.netuser"),
                                           Sample(L"profile_07032026_090503.netuser")};
    // The words cover the account's keywords and those of nested blocks. The bare token prefix is
    // not a full token, so a line made of it alone takes the path of an old clear password.
    EXPECT_TRUE(fuzztest::FuzzBlockText(8101, kSeeds,
                                        {L"adduser:", L"account: ", L"password: ", L"password: pbkdf2-sha256$100000$",
                                         L"addcharacter:", L"addcharacterconfig:", L"addcreaturedata:",
                                         L"addplayerdata:", L"addvs:", L"additem: 3"},
                                        400, Fresh));
}

TEST(AccountFuzz, FilesCutAtEveryLine)
{
    const kyrservertest::Bytes kFull = Sample(L"old_clear_password.netuser");
    ASSERT_GT(kFull.size(), 100u);
    // The file is UTF-16 with the low byte first, so the loop visits low bytes only. The bound i +
    // 1 keeps the high byte, and with it the end of the cut at i + 2, inside the data.
    for (size_t i = 2; i + 1 < kFull.size(); i += 2)
    {
        if (kFull[i] != '\n')
            continue;
        const kyrservertest::Bytes kCut(kFull.begin(), kFull.begin() + static_cast<long>(i) + 2);
        std::unique_ptr<CKyrServer_User> lpUser = kyrservertest::LoadedUser(kCut);
        kyrservertest::SavedBytes(*lpUser);
        // The whole sample holds two characters; a cut may lose some but must not add one.
        ASSERT_LE(lpUser->GetNumItems(), 2u) << "cut after byte " << i;
    }
}

TEST(AccountFuzz, LongLinesInEveryField)
{
    const std::wstring kLine(2048, L'w');
    std::wstring kLongFields = L"adduser:" + kLine + L"\n{\naccount: " + kLine + L"\npassword: " + kLine +
                               L"\naddcharacter:" + kLine + L"\n{\naddcreaturedata:\n{\nsetname: " + kLine +
                               L"\n}\naddvs:\n{\ndata: " + kLine + L"\n}\n}\n}\n";
    // The login is cut to LoginLength - 1 = 63. The password is not cut: it is hashed into a token
    // of 118 characters or dropped, so no other length may appear.
    ExpectBoundedLoad(FileBytes(kLongFields), [](CKyrServer_User& k) {
        EXPECT_EQ(std::wcslen(k.GetLogin()), 63u);
        EXPECT_TRUE(k.GetPassword()[0] == 0 || std::wcslen(k.GetPassword()) == KyrServer_PasswordTokenLength - 1);
    });
}

TEST(AccountFuzz, TenThousandCharacterBlocks)
{
    std::wstring kMany = L"{\naccount: Many\n";
    for (int i = 0; i < 10000; ++i)
        kMany += L"addcharacter:\n{\n}\n";
    // A second name after the last block shows that each dropped block was consumed exactly. If
    // skipping ran too far, the login would still be "Many".
    kMany += L"account: After\n}\n";
    // Must exist before the load, because the warning is written while loading.
    logtest::CScratchLog kLog(L"game_kyr_server_fuzz_log.htm");
    ExpectBoundedLoad(FileBytes(kMany), [](CKyrServer_User& k) {
        EXPECT_EQ(k.GetNumItems(), static_cast<unsigned long>(CKyrServer_User::MaxLoadedCharacters));
        EXPECT_STREQ(k.GetLogin(), L"After");
    });
    // 256 blocks are kept and 9,744 dropped; bWarnedFull keeps the warning from being repeated for
    // each of them.
    EXPECT_NE(kLog.Text().find(L"holds more than 256 characters; the rest are skipped"), std::wstring::npos);
}

TEST(AccountFuzz, DeepNesting)
{
    // Folders 2,000 deep: saving again writes each line indented by its
    // depth, so the text grows with the square of the depth.
    std::wstring kDeep = L"{\naccount: Deep\naddcharacter:\n";
    // Each pass opens two blocks and nothing closes them: 1 + 2 * 2,000 = 4,001 are open when the
    // data ends, and the load must still finish.
    for (int i = 0; i < 2000; ++i)
        kDeep += L"{\naddcharacterconfig:\n{\naddfolder: f\n";
    ExpectBoundedLoad(FileBytes(kDeep));
    std::wstring kBraces = L"{\naccount: Braces\n" + std::wstring(60000, L'{') + L"\n";
    for (int i = 0; i < 20000; ++i)
        kBraces += L"{\n";
    // This name lies inside blocks that belong to no keyword and are never closed, so it must be
    // skipped and the outer name must stay.
    kBraces += L"account: Inner\n";
    ExpectBoundedLoad(FileBytes(kBraces), [](CKyrServer_User& k) { EXPECT_STREQ(k.GetLogin(), L"Braces"); });
}
