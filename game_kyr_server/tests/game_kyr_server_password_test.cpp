// Stored passwords: the token's form, fresh salts, the hash recomputed
// independently through CNG, old clear passwords hashed on load and never
// written or logged again.
#include "game_kyr_server_password.h"
#include "game_kyr_server_user.h"

#include "game_kyr_server_test_accounts.h"

#include "core_test_files.h"
#include "core_test_log.h"

#include <windows.h>

#include <bcrypt.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace
{
// The salt and hash bytes of a token (the form is checked first).
bool SplitToken(const std::wstring& kToken, std::vector<unsigned char>& kSalt, std::vector<unsigned char>& kHash)
{
    // Spelled out here instead of using the header's macro, so a changed macro makes the split
    // fail. The full length is 21 + 32 + 1 + 64 = 118.
    const std::wstring kPrefix = L"pbkdf2-sha256$100000$";
    if (kToken.size() != kPrefix.size() + 32 + 1 + 64 || kToken.compare(0, kPrefix.size(), kPrefix) != 0 ||
        kToken[kPrefix.size() + 32] != L'$')
        return false;
    // Turns each pair of digits into one byte, "1f" into 31. stoul would also accept upper case,
    // so the search at the end is what holds the digits to lower case.
    auto Decode = [](const std::wstring& kHex, std::vector<unsigned char>& kOut) {
        kOut.clear();
        for (size_t i = 0; i + 1 < kHex.size(); i += 2)
            kOut.push_back(static_cast<unsigned char>(std::stoul(kHex.substr(i, 2), nullptr, 16)));
        return kHex.find_first_not_of(L"0123456789abcdef") == std::wstring::npos;
    };
    // The hash starts 33 characters after the prefix: 32 of salt and the "$", which is index 54 of
    // the token.
    return Decode(kToken.substr(kPrefix.size(), 32), kSalt) && Decode(kToken.substr(kPrefix.size() + 33), kHash);
}

// Calls CNG directly and not the library's own function, so a wrong count, salt or encoding there
// shows up as a different key. The iteration count is a parameter because the published vector
// uses 1.
std::vector<unsigned char> Pbkdf2(const std::string& kPassword, const std::vector<unsigned char>& kSalt,
                                  unsigned long dwIterations)
{
    BCRYPT_ALG_HANDLE hAlgorithm = nullptr;
    std::vector<unsigned char> kKey(32);
    // EXPECT and not ASSERT, since a fatal assertion returns without a value and so cannot stand
    // in a function that returns one.
    EXPECT_EQ(BCryptOpenAlgorithmProvider(&hAlgorithm, BCRYPT_SHA256_ALGORITHM, nullptr, BCRYPT_ALG_HANDLE_HMAC_FLAG),
              0);
    EXPECT_EQ(BCryptDeriveKeyPBKDF2(hAlgorithm, (PUCHAR)kPassword.data(), (ULONG)kPassword.size(), (PUCHAR)kSalt.data(),
                                    (ULONG)kSalt.size(), dwIterations, kKey.data(), 32, 0),
              0);
    BCryptCloseAlgorithmProvider(hAlgorithm, 0);
    return kKey;
}

// Searches the raw file for the text as UTF-16 with the low byte first, so "p" becomes 0x70 0x00.
// No decoding is needed, and a match anywhere in the file counts.
bool Contains(const std::vector<unsigned char>& kBytes, const std::wstring& kWide)
{
    std::vector<unsigned char> kNeedle;
    for (wchar_t c : kWide)
    {
        kNeedle.push_back(static_cast<unsigned char>(c & 0xFF));
        kNeedle.push_back(static_cast<unsigned char>(c >> 8));
    }
    return std::search(kBytes.begin(), kBytes.end(), kNeedle.begin(), kNeedle.end()) != kBytes.end();
}
} // namespace

TEST(Password, CngMatchesThePublishedVector)
{
    // The published PBKDF2-HMAC-SHA-256 vector: "password", "salt", 1 iteration.
    const std::vector<unsigned char> kKey = Pbkdf2("password", {'s', 'a', 'l', 't'}, 1);
    // The first four bytes are enough to tell a wrong setup from a right one. This proves the
    // helper that the other tests compare against.
    const unsigned char kExpected[4] = {0x12, 0x0f, 0xb6, 0xcf};
    EXPECT_TRUE(std::equal(kExpected, kExpected + 4, kKey.begin()));
}

TEST(Password, EmptyStaysEmptyAndTextGetsASaltedToken)
{
    CKyrServer_User kUser;
    EXPECT_EQ(kUser.SetPassword(L""), Res_Ok);
    EXPECT_STREQ(kUser.GetPassword(), L"");
    EXPECT_EQ(kUser.SetPassword(nullptr), Res_Ok);
    EXPECT_STREQ(kUser.GetPassword(), L"");

    ASSERT_EQ(kUser.SetPassword(L"secret"), Res_Ok);
    // Copied into a string because GetPassword returns a pointer to the record's own buffer, which
    // the next SetPassword overwrites.
    const std::wstring kFirst = kUser.GetPassword();
    EXPECT_TRUE(KyrServer_IsPasswordHash(kFirst.c_str())) << testing::PrintToString(kFirst);
    ASSERT_EQ(kUser.SetPassword(L"secret"), Res_Ok);
    const std::wstring kSecond = kUser.GetPassword();
    std::vector<unsigned char> kSalt1, kHash1, kSalt2, kHash2;
    ASSERT_TRUE(SplitToken(kFirst, kSalt1, kHash1));
    ASSERT_TRUE(SplitToken(kSecond, kSalt2, kHash2));
    EXPECT_NE(kSalt1, kSalt2) << "two calls, two salts";
    // The text is the same both times, so the hashes can differ only through the salt.
    EXPECT_NE(kHash1, kHash2);
    // Recomputing with the salt taken from the token shows that the salt stored is the one that
    // was used, and that the count written is the count applied.
    EXPECT_EQ(Pbkdf2("secret", kSalt1, 100000), kHash1);
    EXPECT_EQ(Pbkdf2("secret", kSalt2, 100000), kHash2);
}

TEST(Password, NonAsciiTextIsHashedAsUtf8)
{
    // A fixed salt makes the token repeatable and lets the test compare the salt that comes back
    // byte for byte.
    const unsigned char kSalt[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    wchar_t szToken[KyrServer_PasswordTokenLength];
    // The buffer has exactly KyrServer_PasswordTokenLength characters, the smallest size that is
    // accepted, so this also checks that the terminator is counted.
    ASSERT_EQ(KyrServer_HashPasswordWithSalt(L"f\u00fcr", kSalt, szToken, KyrServer_PasswordTokenLength), Res_Ok);
    std::vector<unsigned char> kSaltBack, kHash;
    ASSERT_TRUE(SplitToken(szToken, kSaltBack, kHash));
    EXPECT_EQ(kSaltBack, std::vector<unsigned char>(kSalt, kSalt + 16));
    // U+00FC is the two bytes C3 BC in UTF-8, so three characters are hashed as four bytes.
    // Hashing the wide characters or a code page's bytes would give another key.
    EXPECT_EQ(Pbkdf2("f\xc3\xbcr", kSaltBack, 100000), kHash);
    // An output too small for a token is refused and left empty.
    wchar_t szSmall[64] = L"x";
    // The buffer starts as "x", so the test can see that the refusal empties it: 64 characters are
    // fewer than the 119 needed.
    EXPECT_EQ(KyrServer_HashPasswordWithSalt(L"a", kSalt, szSmall, 64), Res_Error);
    EXPECT_STREQ(szSmall, L"");
}

TEST(Password, TokenFormsAndOldClearValues)
{
    const std::wstring kSalt(32, L'a'), kHash(64, L'0');
    const std::wstring kGood = L"pbkdf2-sha256$100000$" + kSalt + L"$" + kHash;
    // Several of the bad forms keep the right total length of 118, so a check of the length alone
    // would pass them. The short salt has 31 digits and a hash field of 65, which puts the "$"
    // where the last salt digit belongs.
    struct SForm
    {
        std::wstring kValue;
        int bHash;
    } kForms[] = {
        {kGood, 1},
        {L"", 0},
        {L"secret", 0},
        {kGood.substr(0, kGood.size() - 1), 0},                                // short hash
        {kGood + L"0", 0},                                                     // long hash
        {L"pbkdf2-sha256$100000$" + kSalt.substr(1) + L"$" + kHash + L"0", 0}, // short salt
        {L"pbkdf2-sha256$100000$" + kSalt + L"$" + kHash.substr(1) + L"g", 0}, // bad hex
        {L"pbkdf2-sha256$100000$" + kSalt + L"$" + kHash.substr(1) + L"A", 0}, // upper case
        {L"pbkdf2-sha512$100000$" + kSalt + L"$" + kHash, 0},                  // another prefix
        {L"pbkdf2-sha256$10000$" + kSalt + L"0$" + kHash, 0},                  // another count
        {L"pbkdf2-sha256$100000$" + kSalt + L"#" + kHash, 0},                  // another separator
    };
    for (const SForm& kForm : kForms)
    {
        SCOPED_TRACE(testing::PrintToString(kForm.kValue));
        EXPECT_EQ(KyrServer_IsPasswordHash(kForm.kValue.c_str()), kForm.bHash);
        // Loaded from a file: a token is kept as it stands, anything else is
        // an old clear password and comes back hashed.
        std::unique_ptr<CKyrServer_User> lpUser =
            kyrservertest::LoadedUser(L"{\naccount: A\npassword: " + kForm.kValue + L"\n}\n");
        // Equality with the value in the file shows that a token is neither cut nor hashed a
        // second time.
        if (kForm.bHash)
            EXPECT_EQ(std::wstring(lpUser->GetPassword()), kForm.kValue);
        else if (kForm.kValue.empty())
            EXPECT_STREQ(lpUser->GetPassword(), L"");
        else
        {
            std::vector<unsigned char> kSaltBytes, kHashBytes;
            // On failure this leaves the whole test, so the remaining forms are not tried; the
            // trace above names the form at fault.
            ASSERT_TRUE(SplitToken(lpUser->GetPassword(), kSaltBytes, kHashBytes));
            // Copying character by character is correct only because each form is plain ASCII,
            // where the UTF-8 bytes equal the character codes.
            const std::string kNarrow(kForm.kValue.begin(), kForm.kValue.end());
            // The keys match only if the parser passed on the complete value, with its "$" and "#"
            // signs and its last digit.
            EXPECT_EQ(Pbkdf2(kNarrow, kSaltBytes, 100000), kHashBytes);
        }
    }
}

TEST(Password, OldClearSampleLoadsHashedAndIsNeverWrittenOrLogged)
{
    // Created before the load, since the report about the old password is written during it.
    logtest::CScratchLog kLog(L"game_kyr_server_password_log.htm");
    const std::wstring kSample = kyrservertest::SampleDir() + L"old_clear_password.netuser";
    // Without this check the later searches for "secret" could succeed merely because the sample
    // never held it, or held it in another encoding.
    ASSERT_TRUE(Contains(CTestFiles::Read(kSample), L"password: secret")) << "the sample holds the clear text";
    CKyrServer_User kUser;
    ASSERT_EQ(kUser.LoadFromFile(kSample.c_str(), nullptr), Res_Ok);
    EXPECT_STREQ(kUser.GetLogin(), L"Old Timer");
    EXPECT_EQ(kUser.GetNumItems(), 2u);
    std::vector<unsigned char> kSalt, kHash;
    ASSERT_TRUE(SplitToken(kUser.GetPassword(), kSalt, kHash));
    // The record must hold the hash of exactly "secret", without blanks or a line end taken from
    // the file.
    EXPECT_EQ(Pbkdf2("secret", kSalt, 100000), kHash);

    CTestFiles kFiles;
    const std::wstring kPath = kFiles.Path(L"resaved.netuser");
    ASSERT_EQ(kUser.SaveToFile(kPath.c_str()), Res_Ok);
    const std::vector<unsigned char> kSaved = CTestFiles::Read(kPath);
    // Searches the whole file, not just the password line. The search for the token after it shows
    // that such text can be found in this file at all.
    EXPECT_FALSE(Contains(kSaved, L"secret"));
    EXPECT_TRUE(Contains(kSaved, std::wstring(L"password: ") + kUser.GetPassword()));
    // Hashing again would draw a fresh salt and give another token, so equal strings prove that
    // the second load left the value alone.
    CKyrServer_User kAgain;
    ASSERT_EQ(kAgain.LoadFromFile(kPath.c_str(), nullptr), Res_Ok);
    EXPECT_STREQ(kAgain.GetPassword(), kUser.GetPassword()) << "a token loads as it stands";

    // Read last, so the log covers the first load, the save and the second load.
    const std::wstring kLogText = kLog.Text();
    EXPECT_NE(kLogText.find(L"old clear password"), std::wstring::npos) << "the upgrade is reported";
    EXPECT_EQ(kLogText.find(L"secret"), std::wstring::npos);
}
