// The compiler-message reader of the shader views: the cells of a message
// line, the line ends, the tints, the long-line cut, and random bytes.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "plugin_material_shaderviews.h"

namespace
{
// The size is passed along with the data, so NUL bytes inside the string reach the reader and do
// not end the input.
std::vector<SShaderMessageRow> Split(const std::string& k)
{
    return SplitShaderMessages(reinterpret_cast<const unsigned char*>(k.data()), static_cast<unsigned long>(k.size()));
}

TEST(ShaderMessages, CellsLineEndsAndTints)
{
    struct SCase
    {
        const char* lpName;
        // A std::string with an explicit length can hold NULs. The length of 30 counts 14 + 1 + 14
        // characters plus the literal's own terminator, which ends the last line without adding a
        // row.
        std::string kBytes;
        // The first two colons split a line and are dropped, while spaces and line ends stay in
        // the cells. A NUL that ends a line is not kept.
        std::vector<std::vector<std::wstring>> kCells;
        // The tint follows how the second cell begins, leading space included: " warnings" is
        // tinted like " warning", but "error" without the space is not.
        std::vector<unsigned long> kColors;
    } kCases[] = {
        {"error line",
         "memory(12,5): error X3004: undeclared identifier 'q'\n",
         {{L"memory(12,5)", L" error X3004", L" undeclared identifier 'q'\n"}},
         {ShaderErrorColor}},
        {"warning, then a line without colon at the end",
         "a(1): warning X3206: implicit truncation\r\nno colon here",
         {{L"a(1)", L" warning X3206", L" implicit truncation\r\n"}, {L"no colon here"}},
         {ShaderWarningColor, 0}},
        {"one colon, NUL ends the line",
         std::string("pos: note only\0next: error: x", 30),
         {{L"pos", L" note only"}, {L"next", L" error", L" x"}},
         {0, ShaderErrorColor}},
        {"a line starting with NUL gives no row",
         std::string("\0\0x:y\n\n", 7),
         {{L"x", L"y\n"}, {L"\n"}},
         {0, 0}},
        {"more colons stay in the description",
         "p: type: a: b: c",
         {{L"p", L" type", L" a: b: c"}},
         {0}},
        {"an error word elsewhere does not tint",
         "p:error: x\np: warnings: y",
         {{L"p", L"error", L" x\n"}, {L"p", L" warnings", L" y"}},
         {0, ShaderWarningColor}},
    };
    for (const SCase& c : kCases)
    {
        const std::vector<SShaderMessageRow> k = Split(c.kBytes);
        // The row count has to match first, as the loop indexes the expected cells and colors by
        // row.
        ASSERT_EQ(c.kCells.size(), k.size()) << c.lpName;
        for (size_t i = 0; i < k.size(); ++i)
        {
            EXPECT_EQ(c.kCells[i], k[i].kCells) << c.lpName << " row " << i;
            EXPECT_EQ(c.kColors[i], k[i].dwColor) << c.lpName << " row " << i;
        }
    }
}

TEST(ShaderMessages, EmptyAndNullGiveNoRow)
{
    EXPECT_TRUE(Split("").empty());
    // A lone NUL ends an empty line and gives no row, unlike a lone line feed, which gives a row
    // holding just itself.
    EXPECT_TRUE(Split(std::string(1, '\0')).empty());
    EXPECT_TRUE(SplitShaderMessages(nullptr, 100).empty());
}

TEST(ShaderMessages, LongLinesAreCutAt2047AndTheirRestDropped)
{
    for (size_t n : {2046u, 2047u, 2048u, 5000u})
    {
        const std::string k = std::string(n, 'a') + "\nb:c";
        const std::vector<SShaderMessageRow> r = Split(k);
        ASSERT_EQ(2u, r.size()) << n;
        ASSERT_EQ(1u, r[0].kCells.size()) << n;
        // The line feed counts towards the limit. With 2046 letters, 2046 + 1 = 2047 characters
        // fit; with 2047 letters the line feed is already cut off, and 5000 letters keep 2047.
        const size_t dwKept = n + 1 <= ShaderMessageMaxLine ? n + 1 : ShaderMessageMaxLine;
        EXPECT_EQ(dwKept, r[0].kCells[0].size()) << n;
        EXPECT_EQ((std::vector<std::wstring>{L"b", L"c"}), r[1].kCells) << n << ": the next line is whole";
    }
}

TEST(ShaderMessages, BytesAbove127AreCharactersOfTheirValue)
{
    // Where char is signed, widening it directly would turn 0xE9 into 0xFFE9. Split hands the
    // bytes over as unsigned, so they keep their value.
    const std::vector<SShaderMessageRow> r = Split("\xE9:\xFF");
    ASSERT_EQ(1u, r.size());
    EXPECT_EQ((std::vector<std::wstring>{std::wstring(1, L'\xE9'), std::wstring(1, L'\xFF')}), r[0].kCells);
}

// Random bytes with NULs, line feeds and colons, with and without line ends:
// every row has one to three cells, no cell is longer than the cut, and
// the rows never hold more characters than the input.
TEST(ShaderMessages, FuzzRandomBytes)
{
    std::mt19937 kRandom(0x5EED113);
    for (int iRound = 0; iRound < 400; ++iRound)
    {
        // Every tenth round may reach 8999 bytes, enough to run into the long-line cut; the others
        // stay below 300.
        const size_t n = kRandom() % (iRound % 10 == 0 ? 9000 : 300);
        std::string k(n, '\0');
        for (char& c : k)
        {
            const unsigned v = kRandom() % 16;
            c = v == 0 ? '\0' : v == 1 ? '\n' : v == 2 ? ':' : static_cast<char>(kRandom() & 0xFF);
        }
        // Without line ends the whole input is one line. Every thirtieth round is of the long kind
        // as well, so there the cut is likely to apply.
        if (iRound % 3 == 0)
            for (char& c : k)
                if (c == '\n' || c == '\0')
                    c = 'x';
        const std::vector<SShaderMessageRow> r = Split(k);
        size_t dwTotal = 0;
        for (const SShaderMessageRow& row : r)
        {
            ASSERT_GE(row.kCells.size(), 1u);
            ASSERT_LE(row.kCells.size(), 3u);
            // One colon was dropped between neighbouring cells, so three cells stand for two more
            // characters of the line.
            size_t dwRow = row.kCells.size() - 1;
            for (const std::wstring& c : row.kCells)
                dwRow += c.size();
            ASSERT_LE(dwRow, static_cast<size_t>(ShaderMessageMaxLine)) << iRound;
            dwTotal += dwRow;
        }
        // This is an upper bound and not an equality, because NULs and the cut-off rests of long
        // lines are in no row.
        ASSERT_LE(dwTotal, n) << iRound;
    }
}
} // namespace
