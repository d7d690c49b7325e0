// The record readers' number scanners read short numbers by hand and hand
// everything else to swscanf: both ways must give what swscanf gives.
#include "ulmex_kyr_database_lines.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace
{
// Fixed texts at the edges of the hand-read form, then seeded random ones
// built from digits, blanks, signs and a letter.
std::vector<std::wstring> Texts()
{
    std::vector<std::wstring> k = {L"",           L"5 -3",        L"5\t12",         L"5  7",        L"5 +9",
                                   L"+5 9",       L"-5 9",        L"5 - 3",         L"5x 3",        L"5 x",
                                   L"5",          L"5 ",          L"123456789 -987654321",          L"1234567890 2",
                                   L"2 1234567890", L"4294967295 1", L"7 -2147483648", L"0 0",       L"00012 0009",
                                   L"5\r\n3",     L"5 3 9",       L"5 3 x",         L"1 2 3 4",     L"9 8 -7"};
    std::mt19937 kRandom(20261220);
    const wchar_t kAlphabet[] = L"0123456789  \t-+x";
    for (int i = 0; i < 3000; ++i)
    {
        std::wstring s;
        const int n = static_cast<int>(kRandom() % 16);
        for (int j = 0; j < n; ++j)
            s += kAlphabet[kRandom() % (sizeof(kAlphabet) / sizeof(kAlphabet[0]) - 1)];
        k.push_back(s);
    }
    return k;
}
} // namespace

TEST(RecordLines, NumberPairsAndTriplesScanAsSwscanfDoes)
{
    for (const std::wstring& s : Texts())
    {
        SCOPED_TRACE(testing::Message() << "text \"" << std::string(s.begin(), s.end()) << "\"");
        unsigned int a = 0, b = 0;
        int i = 0, j = 0;
        const int nOurs = kyrdb::ScanUnsignedInt(s.c_str(), a, i);
        const int nPeer = swscanf(s.c_str(), L"%u %d", &b, &j);
        ASSERT_EQ(nOurs, nPeer);
        if (nPeer == 2)
        {
            EXPECT_EQ(a, b);
            EXPECT_EQ(i, j);
        }
        for (int iCount = 2; iCount <= 3; ++iCount)
        {
            unsigned int kOurs[3] = {0, 0, 0}, kPeer[3] = {0, 0, 0};
            const int nValues = kyrdb::ScanUnsigneds(s.c_str(), kOurs, iCount);
            const int nExpected = iCount == 2 ? swscanf(s.c_str(), L"%u %u", &kPeer[0], &kPeer[1])
                                              : swscanf(s.c_str(), L"%u %u %u", &kPeer[0], &kPeer[1], &kPeer[2]);
            ASSERT_EQ(nValues, nExpected) << iCount;
            for (int v = 0; nExpected == iCount && v < iCount; ++v)
                EXPECT_EQ(kOurs[v], kPeer[v]) << iCount << " " << v;
        }
    }
}
