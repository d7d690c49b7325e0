/*
 * Checks keyframe lists: interpolation between keys, editing and sorting, and the text and binary
 * forms they are read from. Small helpers build a list from rows of numbers and turn its times
 * back into a vector for comparison. Lookups pass a cursor, the index of the interval found last,
 * which the calls check, correct and hand back; Channel_NoCursor means there is none. The reader
 * tests feed a parser from a file or from memory and rewind it before loading.
 */
#include "core_file_parser.h"
#include "core_file_saver.h"
#include "core_templates.h"
#include "core_test_files.h"
#include "core_templates_channel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace
{
typedef TChannelList<float, 4> CList4;

// Each row needs five numbers, the time and then the four values; the length is not checked. Keys
// are added in the order given, so unsorted input stays unsorted.
CList4 Make(std::initializer_list<std::vector<float>> keys)
{
    CList4 c;
    for (const auto& k : keys)
    {
        CList4::SData* d = c.Add();
        d->fTime = k[0];
        for (int i = 0; i < 4; ++i)
            d->fValue[i] = k[1 + i];
    }
    return c;
}

std::vector<float> Times(CList4& c)
{
    std::vector<float> v;
    for (unsigned long i = 0; i < c.GetData()->GetNumItems(); ++i)
        v.push_back((*c.GetData())[i]->fTime);
    return v;
}

// Reads a saved file back as the parser sees it.
std::wstring ReadText(const std::wstring& kPath)
{
    CFile_Parser p;
    p.Load(kPath.c_str(), 0);
    std::wstring s;
    wchar_t szLine[Parser_LineSize];
    // Empty lines are left out and the others joined with a bar, so a whole file compares with one
    // literal. Leading tabs are kept.
    while (p.GetLine(szLine, Parser_LineSize))
        if (szLine[0])
            s += std::wstring(szLine) + L"|";
    return s;
}
} // namespace

TEST(TChannelListTest, TCBLookUpAndEnds)
{
    CList4 c = Make({{0, 0, 0, 0, 0}, {1, 0, 0, 0, 10}});
    struct Case { float t; float v; unsigned long cursor; };
    // Midway, with zero parameters and equal tangents at both ends, the tangent terms cancel and
    // leave (0 + 10) / 2 = 5. Outside the keys the nearest key's value is held, and at or past the
    // last key the cursor is that key's index.
    for (const Case& k : {Case{0.5f, 5, 0}, Case{-1, 0, 0}, Case{2, 10, 1}, Case{1, 10, 1}, Case{0, 0, 0}})
    {
        unsigned long cursor = 77;
        EXPECT_FLOAT_EQ(c.GetTCBInterpolation(k.t, 3, cursor), k.v) << k.t;
        EXPECT_EQ(cursor, k.cursor) << k.t;
    }
    // Values 0 to 2 hold tension, continuity and bias and cannot be animated, and 4 is past the
    // end. Both cases give 0 and clear the cursor.
    for (unsigned long ch : {0ul, 1ul, 2ul, 4ul})
    {
        unsigned long cursor = 0;
        EXPECT_EQ(c.GetTCBInterpolation(0.5f, ch, cursor), 0.0f);
        EXPECT_EQ(cursor, Channel_NoCursor);
    }
    CList4 empty;
    unsigned long cursor = 0;
    CList4::SData out;
    EXPECT_EQ(empty.GetTCBInterpolation(0.5f, 3, cursor), 0.0f);
    EXPECT_EQ(empty.GetTCBInterpolationAll(0.5f, out, cursor), Res_Error);
    EXPECT_EQ(cursor, Channel_NoCursor);
    EXPECT_EQ(empty._GetInterval(0), Channel_NoCursor);
}

TEST(TChannelListTest, TCBTakesStartAndEndParametersFromTheirKeys)
{
    // Key values: tension, continuity, bias, animated value.
    CList4 c = Make({{0, 0, 0, 0, 0}, {1, 0.5f, 0.3f, -0.2f, 4}, {3, -0.4f, 0.1f, 0.6f, 1}, {4, 0, 0, 0, 2}});
    // Time 1.5 lies between the keys at 1 and 3, so s = 0.5 / 2 = 0.25. P0 to P3 are the four key
    // values and d0 to d2 the time gaps between them.
    const float P0 = 0, P1 = 4, P2 = 1, P3 = 2, d0 = 1, d1 = 2, d2 = 1, s = 0.25f;
    const float Ts = 0.5f, Cs = 0.3f, Bs = -0.2f, Te = -0.4f, Ce = 0.1f, Be = 0.6f;
    // The outgoing tangent uses the parameters of the key at 1, the incoming one those of the key
    // at 3. Both are scaled for uneven gaps by 2 * 2 / 3. That gives about 0.547 and -3.621, and
    // the curve value is about 3.778.
    double out = 0.5 * ((1 - Ts) * (1 + Cs) * (1 + Bs) * (P1 - P0) + (1 - Ts) * (1 - Cs) * (1 - Bs) * (P2 - P1)) *
                 (2 * d1 / (d0 + d1));
    double in = 0.5 * ((1 - Te) * (1 - Ce) * (1 + Be) * (P2 - P1) + (1 - Te) * (1 + Ce) * (1 - Be) * (P3 - P2)) *
                (2 * d1 / (d1 + d2));
    double expect = (2 * s * s * s - 3 * s * s + 1) * P1 + (3 * s * s - 2 * s * s * s) * P2 +
                    (s * s * s - 2 * s * s + s) * out + (s * s * s - s * s) * in;
    unsigned long cursor = Channel_NoCursor;
    EXPECT_NEAR(c.GetTCBInterpolation(1.5f, 3, cursor), expect, 1e-5);
    EXPECT_EQ(cursor, 1u);

    // The seven-value list animates channels 3 to 6 with the same keys.
    TChannelList<float, 7> c7;
    for (float t : {0.0f, 1.0f, 3.0f})
    {
        TChannelList<float, 7>::SData* d = c7.Add();
        d->fTime = t;
        for (int i = 0; i < 7; ++i)
            d->fValue[i] = i < 3 ? 0.0f : t * static_cast<float>(i);
    }
    TChannelList<float, 7>::SData all;
    // A marker: the call for all channels must leave the three parameter values of the output
    // untouched.
    all.fValue[0] = 42;
    EXPECT_EQ(c7.GetTCBInterpolationAll(2.0f, all, cursor), Res_Ok);
    EXPECT_EQ(all.fValue[0], 42.0f);
    for (unsigned long ch = 3; ch < 7; ++ch)
        EXPECT_FLOAT_EQ(all.fValue[ch], c7.GetTCBInterpolation(2.0f, ch, cursor));
}

TEST(TChannelListTest, LinearStepAndCursor)
{
    CList4 c = Make({{0, 0, 0, 0, 0}, {1, 4, 8, 12, 16}, {2, 0, 0, 0, 0}});
    CList4::SData out;
    unsigned long cursor = Channel_NoCursor;
    EXPECT_EQ(c.GetLinearInterpolationAll(0.25f, out, cursor), Res_Ok);
    EXPECT_EQ(out.fTime, 0.25f);
    // A quarter of the way from 0 to 4, 8, 12 and 16 gives 1, 2, 3 and 4.
    for (int i = 0; i < 4; ++i)
        EXPECT_FLOAT_EQ(out.fValue[i], static_cast<float>(i + 1));
    EXPECT_EQ(cursor, 0u);

    EXPECT_EQ(c._GetInterval(1.0f), 0u); // an inner key belongs to the interval ending there
    cursor = 5;                           // rejected and replaced by the searched interval
    // Step interpolation holds the value of the key that starts the interval: 8 from the key at
    // time 1, with no blend towards 0.
    EXPECT_EQ(c.GetStepInterpolation(1.5f, 1, cursor), 8.0f);
    EXPECT_EQ(cursor, 1u);
    EXPECT_EQ(c._ValidateCachedIndex(1.7f, cursor), Res_Ok);
    // A cursor that does not fit the time is not only refused but also cleared, so the next lookup
    // searches again.
    EXPECT_EQ(c._ValidateCachedIndex(0.5f, cursor), Res_Error);
    EXPECT_EQ(cursor, Channel_NoCursor);
    EXPECT_EQ(c.GetStepInterpolation(0.5f, 4, cursor), 0.0f);

    // A single key holds at any time, before or after it, and the stale cursor 9 is replaced by 0.
    CList4 one = Make({{3, 1, 2, 3, 4}});
    cursor = 9;
    EXPECT_EQ(one.GetStepInterpolation(-50, 2, cursor), 3.0f);
    EXPECT_EQ(cursor, 0u);
    cursor = 9;
    EXPECT_EQ(one.GetTCBInterpolation(50, 3, cursor), 4.0f);
    EXPECT_EQ(cursor, 0u);
    EXPECT_EQ(one.GetLinearInterpolationAll(7, out, cursor), Res_Ok);
    EXPECT_EQ(out.fValue[1], 2.0f);

    CList4 empty;
    out.fValue[2] = 9;
    // Unlike the TCB call, which returns Res_Error, the linear one succeeds on an empty list and
    // writes zeros over the old output.
    EXPECT_EQ(empty.GetLinearInterpolationAll(1, out, cursor), Res_Ok);
    EXPECT_EQ(out.fValue[2], 0.0f);
    EXPECT_EQ(cursor, Channel_NoCursor);
}

TEST(TChannelListTest, EditingSortingAndControlPoints)
{
    CList4 c = Make({{3, 0, 0, 0, 3}, {1, 0, 0, 0, 1}, {2, 0, 0, 0, 2}});
    unsigned long tracked = 0;
    EXPECT_EQ(c.SortData(&tracked), Res_Ok);
    EXPECT_EQ(Times(c), (std::vector<float>{1, 2, 3}));
    // The tracked index follows its key: the one with time 3 moves from place 0 to place 2.
    EXPECT_EQ(tracked, 2u);
    EXPECT_EQ((*c.GetData())[2]->fValue[3], 3.0f);

    EXPECT_EQ(c.Delete(0), Res_Ok);
    // The last key fills the gap, so deleting does not keep the order; sort again before relying
    // on it.
    EXPECT_EQ(Times(c), (std::vector<float>{3, 2}));
    EXPECT_EQ(c.Delete(2), Res_Error);
    EXPECT_EQ(c.GetNumChannels(), 4u);

    // A time that is not a number sorts last and the sort ends.
    CList4 n = Make({{std::numeric_limits<float>::quiet_NaN(), 0, 0, 0, 0}, {2, 0, 0, 0, 0}, {1, 0, 0, 0, 0}});
    n.SortData(nullptr);
    EXPECT_EQ((*n.GetData())[0]->fTime, 1.0f);
    EXPECT_TRUE(std::isnan((*n.GetData())[2]->fTime));

    // Indices outside the list give an extra point one time unit beyond the end key, with that
    // key's values: -1 gives 2 - 1 = 1, and 7 gives 5 + 1 = 6.
    CList4 k = Make({{2, 1, 1, 1, 1}, {5, 7, 7, 7, 7}});
    CList4::SData p;
    EXPECT_EQ(k.GetControlPoint(-1, p), Res_Ok);
    EXPECT_EQ(p.fTime, 1.0f);
    EXPECT_EQ(p.fValue[0], 1.0f);
    EXPECT_EQ(k.GetControlPoint(7, p), Res_Ok);
    EXPECT_EQ(p.fTime, 6.0f);
    EXPECT_EQ(p.fValue[3], 7.0f);
    EXPECT_EQ(k.GetControlPoint(1, p), Res_Ok);
    EXPECT_EQ(p.fTime, 5.0f);
    CList4 empty;
    EXPECT_EQ(empty.GetControlPoint(0, p), Res_Error);

    CList4 copy;
    EXPECT_EQ(copy = k, 1);
    EXPECT_EQ(Times(copy), (std::vector<float>{2, 5}));
    EXPECT_EQ(k.DeleteAll(), Res_Ok);
    // DeleteAll gives up the storage as well, and the copy keeps its two keys because it owns its
    // own.
    EXPECT_EQ(k.GetData()->GetCapacity(), 0u);
    EXPECT_EQ(copy.GetData()->GetNumItems(), 2u);
}

TEST(TChannelListTest, TextFormRoundTrip)
{
    CTestFiles files;
    std::wstring path = files.Path(L"channel.txt");
    CList4 c = Make({{0.5f, 0, 0, 0, 1}, {1.25f, 0.1f, -0.2f, 0.3f, 123.456789f}});
    {
        CFile_Saver s;
        ASSERT_EQ(s.Save(path.c_str(), 0), Res_Ok);
        // The caller writes the heading; the list writes only the block in braces.
        s.Write(0, L"addchannel:");
        EXPECT_EQ(c.Save(&s), Res_Ok);
        s.Close();
    }
    // Six decimals are written. 123.456789 has no exact float, and the nearest one prints as
    // 123.456787, hence the tolerances below.
    EXPECT_EQ(ReadText(path), L"addchannel:|\t{|\taddnode: 0.500000 0.000000 0.000000 0.000000 1.000000|"
                              L"\taddnode: 1.250000 0.100000 -0.200000 0.300000 123.456787|\t}|");
    CFile_Parser p;
    ASSERT_EQ(p.Load(path.c_str(), 0), Res_Ok);
    wchar_t szLine[Parser_LineSize];
    // Takes the heading line, so that Load starts at the opening brace.
    p.GetBlockLine(szLine);
    // Starts with a key of its own to show that loading replaces old content.
    CList4 back = Make({{9, 9, 9, 9, 9}});
    EXPECT_EQ(back.Load(&p, nullptr), Res_Ok);
    ASSERT_EQ(back.GetData()->GetNumItems(), 2u);
    for (unsigned long k = 0; k < 2; ++k)
    {
        EXPECT_NEAR((*back.GetData())[k]->fTime, (*c.GetData())[k]->fTime, 1e-6);
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR((*back.GetData())[k]->fValue[i], (*c.GetData())[k]->fValue[i], 1e-5);
    }
}

TEST(TChannelListTest, ReaderForms)
{
    const float raw[10] = {0, 1, 2, 3, 4, 1, 5, 6, 7, 8};
    struct Case { const char* name; unsigned long count; unsigned long bytes; std::vector<float> times; };
    const Case cases[] = {
        {"two binary keys, then a text key", 2, 40, {0, 1, 9}},
        {"count 0 keeps the keys read before", 0, 0, {7, 9}},
        {"announced keys missing: nothing replaced", 5, 40, {7}},
        {"absurd count", 0xFFFFFFFFul, 40, {7}},
    };
    // A binary key takes 20 bytes. Two of them need the 40 present and replace the text key read
    // before; five would need 100, so the list stays with the key at 7.
    for (const Case& k : cases)
    {
        SCOPED_TRACE(k.name);
        CFile_Parser p;
        p.StartBlock();
        p.Write(L"addnode: 7 0 0 0 0");
        if (k.count == 0xFFFFFFFFul)
            p.Write(L"addbnodes: -1");
        else
            p.Write(L"addbnodes: %u", k.count);
        p.AddMemory(raw, k.bytes);
        // The closing text key is written only if the announced keys are really there. The huge
        // count, times 20, wraps in 32 bits to 4294967276, still more than 40, so it is left out
        // there too.
        if (k.bytes == 0 || k.count * 20 <= k.bytes)
            p.Write(L"addnode: 9 1");
        p.EndBlock();
        // Back to the start: the parser has only been written to so far.
        p.Reset();
        CList4 c;
        EXPECT_EQ(c.Load(&p, nullptr), Res_Ok);
        EXPECT_EQ(Times(c), k.times);
        if (k.times.size() == 3)
        {
            EXPECT_EQ((*c.GetData())[1]->fValue[3], 8.0f);
            EXPECT_EQ((*c.GetData())[2]->fValue[0], 1.0f);
            EXPECT_EQ((*c.GetData())[2]->fValue[1], 0.0f); // fields the line does not give
        }
    }

    // The three-value list knows only the text form.
    CFile_Parser p;
    p.Write(L"addnode: 1 2 3 4");
    p.Write(L"addbnodes: 1");
    // The binary heading before this line is passed over, and the text key after it is still read.
    p.Write(L"addnode: 2 5 6 7");
    p.Reset();
    TChannelList<float, 3> c3;
    c3.Load(&p, nullptr);
    ASSERT_EQ(c3.GetData()->GetNumItems(), 2u);
    EXPECT_EQ((*c3.GetData())[1]->fValue[2], 7.0f);
}

// The binary keys start right after the "addbnodes:" line's end in every
// text form; they were once read two bytes off in 8-bit text and with LF
// line ends (garbage keys and a lost text key, reported as success).
TEST(TChannelListTest, BinaryKeysAfterEveryLineEnd)
{
    const float raw[10] = {0, 1, 2, 3, 4, 1, 5, 6, 7, 8};
    struct Case { const char* name; bool bWide; const char* lpEnd; } cases[] = {
        {"UTF-16, CR LF", true, "\r\n"}, {"UTF-16, LF", true, "\n"}, {"UTF-16, CR", true, "\r"},
        {"8-bit, CR LF", false, "\r\n"}, {"8-bit, LF", false, "\n"}, {"8-bit, CR", false, "\r"},
    };
    for (const Case& k : cases)
    {
        SCOPED_TRACE(k.name);
        std::vector<unsigned char> kBytes;
        // FF FE is the byte order mark of little-endian UTF-16; the 8-bit forms have none.
        if (k.bWide)
            kBytes = {0xFF, 0xFE};
        auto fnText = [&](const std::string& kText) {
            for (char c : kText)
            {
                kBytes.push_back(static_cast<unsigned char>(c));
                // The high byte, zero for these ASCII characters.
                if (k.bWide)
                    kBytes.push_back(0);
            }
        };
        const std::string kEnd = k.lpEnd;
        fnText("{" + kEnd + "addbnodes: 2" + kEnd);
        const unsigned char* lpRaw = reinterpret_cast<const unsigned char*>(raw);
        // The floats go in as they are, without widening or padding, so a start that is off by
        // even one byte would change the values checked below.
        kBytes.insert(kBytes.end(), lpRaw, lpRaw + sizeof(raw));
        fnText(kEnd + "addnode: 9 1" + kEnd + "}" + kEnd);
        CFile_Parser p;
        p.AddMemory(kBytes.data(), static_cast<unsigned long>(kBytes.size()));
        p.Reset();
        CList4 c;
        EXPECT_EQ(c.Load(&p, nullptr), Res_Ok);
        // Two binary keys and the text key after them; its time of 9 shows that reading went on at
        // the right place.
        ASSERT_EQ(c.GetData()->GetNumItems(), 3u);
        EXPECT_EQ((*c.GetData())[0]->fTime, 0.0f);
        EXPECT_EQ((*c.GetData())[0]->fValue[3], 4.0f);
        EXPECT_EQ((*c.GetData())[1]->fTime, 1.0f);
        EXPECT_EQ((*c.GetData())[1]->fValue[3], 8.0f);
        EXPECT_EQ((*c.GetData())[2]->fTime, 9.0f);
    }
}
