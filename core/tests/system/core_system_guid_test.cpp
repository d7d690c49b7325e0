/*
 * Checks the identifier's text form in both directions and the string hash with its replaceable
 * multiplier. Known bytes or texts go in, and the results are compared with values worked out by
 * hand.
 */
#include "core_system_guid.h"

#include <gtest/gtest.h>

#include <cstring>
#include <cwchar>

TEST(SysGuid, TextFormRoundTripsTheBytes)
{
    CSys_Guid kGuid;
    unsigned char kBytes[16];
    for (int i = 0; i < 16; ++i)
        kBytes[i] = static_cast<unsigned char>(i);
    std::memcpy(&kGuid, kBytes, 16);

    wchar_t szText[64];
    // The first four groups print as little-endian integers, so bytes 08 09 give 0908, while the
    // last six bytes print in memory order.
    ASSERT_EQ(kGuid.WriteToString(szText, 64), 1);
    EXPECT_STREQ(szText, L"03020100-0504-0706-0908-0a0b0c0d0e0f");

    CSys_Guid kRead;
    // Without a difference beforehand, the equality below would prove nothing about the parsing.
    ASSERT_NE(kRead, kGuid);
    EXPECT_EQ(kRead.CreateFromString(szText, 64), 1);
    EXPECT_EQ(std::memcmp(&kRead, kBytes, 16), 0);
    EXPECT_EQ(kRead, kGuid);
}

TEST(SysGuid, NewIdentifiersDifferAndSmallBufferStaysTerminated)
{
    CSys_Guid kA, kB;
    EXPECT_TRUE(kA != kB);
    EXPECT_FALSE(kA == kB);

    wchar_t szText[10];
    // The filler keeps leftover zeros from passing as the terminator.
    std::wmemset(szText, L'#', 10);
    kA.WriteToString(szText, 10);
    EXPECT_EQ(std::wcslen(szText), 9u);
}

TEST(SysGuid, MalformedTextKeepsGroupsItDoesNotSupply)
{
    CSys_Guid kGuid;
    CSys_Guid kBefore = kGuid;
    kGuid.CreateFromString(L"0000abcd-zz", 11);
    EXPECT_EQ(kGuid.dwData1, 0xabcdu);
    EXPECT_EQ(kGuid.wData2, kBefore.wData2);
    EXPECT_EQ(std::memcmp(kGuid.bData5, kBefore.bData5, 6), 0);
}

TEST(SysHash, ValuesOfKnownTexts)
{
    CSys_Hash kHash;
    EXPECT_EQ(kHash.GetConstant(), 65599u);
    // The sum wraps at 32 bits before the remainder: 417419622498 becomes 807794786, and that
    // modulo 383 is 294.
    EXPECT_EQ(kHash.GetValue("abc"), 294u);
    EXPECT_EQ(kHash.GetValue(""), 0u);
    // bytes above 0x7f count as negative values
    unsigned long dwExpected = static_cast<unsigned long>(-16) % 383; // 0xF0 as signed
    EXPECT_EQ(kHash.GetValue("\xF0"), dwExpected);
    EXPECT_EQ(kHash.SetConstant(31), 1);
    EXPECT_EQ(kHash.GetValue("ab"), (97u * 31 + 98) % 383);
}
