/*
 * Builds channel sets in memory, saves them as text, loads them into another set and compares the
 * two, then checks bad indices, key shifting and the byte buffer. A set holds groups, a group
 * holds lines, and a line holds a channel of timed keys with four floats each. The round trip
 * needs the saver closed before the parser opens the same path. The buffer test stands apart and
 * also compares the global allocation count before and after.
 */
#include "core_file_parser.h"
#include "core_file_saver.h"
#include "core_system_buffer.h"
#include "core_system_channelset.h"
#include "core_test_files.h"
#include "core_templates_channel.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
typedef CSys_ChannelSetData CSet;

// Derives the four values of a key from its time as t * 0 to t * 3, so time 0.5 gives 0, 0.5, 1
// and 1.5. A reloaded key can thus be checked from its time alone. An empty list of times leaves a
// line without keys.
CSet::CLine* AddLine(CSet::CGroup* g, const wchar_t* lpTitle, unsigned long dwType, std::vector<float> times)
{
    CSet::CLine* l = g->kLines.Add();
    l->kTitle = lpTitle;
    l->dwControllerType = dwType;
    for (float t : times)
    {
        TChannelList<float, 4>::SData* k = l->kChannel.Add();
        k->fTime = t;
        for (int i = 0; i < 4; ++i)
            k->fValue[i] = t * static_cast<float>(i);
    }
    return l;
}

// Saves the set into a file and loads it back into another.
void RoundTrip(CSet& kSet, CSet& kBack, std::wstring* lpText = nullptr)
{
    // The ASSERT macros leave only this helper when they fail, and the calling test then carries
    // on with its own checks.
    CTestFiles files;
    std::wstring path = files.Path(L"set.txt");
    {
        CFile_Saver s;
        ASSERT_EQ(s.Save(path.c_str(), 0), Res_Ok);
        kSet.Save(&s);
        // The same path is opened for reading next, so the text must be written out and the file
        // released first.
        s.Close();
    }
    CFile_Parser p;
    ASSERT_EQ(p.Load(path.c_str(), 0), Res_Ok);
    if (lpText)
    {
        wchar_t szLine[Parser_LineSize];
        while (p.GetLine(szLine, Parser_LineSize))
        {
            std::wstring kLine(szLine);
            // A line of tabs alone gives npos here, which erases it whole, and the check below
            // then drops it. Joining with bars lets a caller search for "|word|" and so match a
            // complete line, not a part of one.
            kLine.erase(0, kLine.find_first_not_of(L'\t'));
            if (!kLine.empty())
                *lpText += kLine + L"|";
        }
        // Reading the lines has moved the parser to the end, so it must go back to the start or
        // the load would find nothing.
        p.Reset();
    }
    EXPECT_EQ(kBack.Load(&p, nullptr), Res_Ok);
}
} // namespace

TEST(CSysChannelSetTest, TextFormRoundTrip)
{
    CSet set;
    EXPECT_EQ(set.GetLength(), 5.0f);
    set.SetLength(2.5f);
    CSet::CGroup* g = set.GetGroups()->Add();
    g->kTitle = L"Walk %s cycle"; // taken literally, never as a format
    g->kDescription = L"legs";
    // Four characters packed with the first in the highest byte. The file shows them as the word
    // MESH, and loading must give back the same number.
    g->dwType = ('M' << 24) | ('E' << 16) | ('S' << 8) | 'H';
    g->dwIcon = 3;
    g->dwFlags = 5;
    AddLine(g, L"hip", CSet::Controller_FloatLinear4, {0, 0.5f, 1});
    AddLine(g, L"knee", CSet::Controller_Bool, {});
    // This group sets neither title nor type, to show what unset fields look like after a reload.
    CSet::CGroup* h = set.GetGroups()->Add();
    // Controller type 7 has no word in the text form, so no controller line is written for it.
    AddLine(h, L"odd", 7, {2});

    CSet back;
    back.GetGroups()->Add(); // replaced by the load
    std::wstring text;
    RoundTrip(set, back, &text);
    EXPECT_NE(text.find(L"|addtype: MESH|"), std::wstring::npos);
    EXPECT_NE(text.find(L"|addtitle: Walk %s cycle|"), std::wstring::npos);
    EXPECT_NE(text.find(L"|addcontrollertype: float_linear4|"), std::wstring::npos);
    EXPECT_EQ(text.find(L"addcontrollertype: 7"), std::wstring::npos);

    EXPECT_FLOAT_EQ(back.GetLength(), 2.5f);
    ASSERT_EQ(back.GetNumGroups(), 2u);
    EXPECT_STREQ(back.GetGroupName(0), L"Walk %s cycle");
    EXPECT_EQ(back.GetGroupType(0), g->dwType);
    EXPECT_EQ(back.GetGroup(0)->dwIcon, 3u);
    // The skin was never set on the saved group, so the unset mark has to come through the text
    // unchanged.
    EXPECT_EQ(back.GetGroup(0)->dwSkin, ChannelSet_None);
    EXPECT_EQ(back.GetGroup(0)->dwFlags, 5u);
    EXPECT_STREQ(back.GetGroup(0)->kDescription.Get(), L"legs");
    EXPECT_EQ(back.GetGroupType(1), ChannelSet_None); // unset type survives as 0xFFFFFFFF
    EXPECT_STREQ(back.GetGroupName(1), L"");
    ASSERT_EQ(back.GetNumLines(0), 2u);
    EXPECT_STREQ(back.GetLineName(0, 1), L"knee");
    EXPECT_EQ(back.GetLineControllerType(0, 0), static_cast<unsigned long>(CSet::Controller_FloatLinear4));
    EXPECT_EQ(back.GetLineControllerType(0, 1), static_cast<unsigned long>(CSet::Controller_Bool));
    EXPECT_EQ(back.GetNumLineChannelNodes(0, 0), 3u);
    EXPECT_EQ(back.GetNumLineChannelNodes(0, 1), 0u);
    // No controller line for type 7: the new line keeps its constructed type.
    EXPECT_EQ(back.GetLineControllerType(1, 0), static_cast<unsigned long>(CSet::Controller_FloatTCB));
    EXPECT_EQ(back.GetLine(0, 0)->dwSkin, ChannelSet_None);

    // GetLineChannel fills a channel supplied by the caller. The third key has time 1, so its last
    // value is 1 * 3 = 3.
    TChannelList<float, 4> c;
    EXPECT_EQ(back.GetLineChannel(0, 0, &c), 1);
    ASSERT_EQ(c.GetData()->GetNumItems(), 3u);
    EXPECT_FLOAT_EQ((*c.GetData())[2]->fValue[3], 3.0f);
}

TEST(CSysChannelSetTest, IndexErrorsAndChannelCopies)
{
    CSet set;
    CSet::CGroup* g = set.GetGroups()->Add();
    AddLine(g, L"a", 0, {1, 2});
    // There is one group with one line, so index 1 is the first one out of range. Getters that
    // return a pointer answer with null, and those that return a number answer with
    // ChannelSet_None, not 0.
    EXPECT_EQ(set.GetGroupName(1), nullptr);
    EXPECT_EQ(set.GetGroupType(1), ChannelSet_None);
    EXPECT_EQ(set.GetNumLines(1), ChannelSet_None);
    EXPECT_EQ(set.GetLineName(0, 1), nullptr);
    EXPECT_EQ(set.GetLineControllerType(0, 1), ChannelSet_None);
    EXPECT_EQ(set.GetNumLineChannelNodes(1, 0), ChannelSet_None);

    TChannelList<float, 4> c;
    // The channel calls report failure as 0, for a null channel as well as for a bad line index.
    EXPECT_EQ(set.GetLineChannel(0, 0, nullptr), 0);
    EXPECT_EQ(set.SetLineChannel(0, 3, &c), 0);
    EXPECT_EQ(set.SetLineChannel(0, 0, nullptr), 0);
    EXPECT_EQ(set.SetLineChannel(0, 0, &c), 1); // an empty channel replaces the keys
    EXPECT_EQ(set.GetNumLineChannelNodes(0, 0), 0u);
    EXPECT_EQ(set.Destroy(), 1);
    EXPECT_EQ(set.GetNumGroups(), 0u);
}

TEST(CSysChannelSetTest, KeysMoveToStart)
{
    CSet set;
    CSet::CGroup* g = set.GetGroups()->Add();
    AddLine(g, L"a", 0, {2.0f, 6.0f});
    AddLine(set.GetGroups()->Add(), L"b", 0, {3.5f});
    // One offset is used for the whole set: the earliest key, 2.0, is in the first group, so 2, 6
    // and 3.5 become 0, 4 and 1.5. Shifting each line by its own first key would lose the timing
    // between lines. The length becomes the last key time, 4.
    EXPECT_EQ(set.Keys_MoveToStart(), 1);
    EXPECT_EQ((*set.GetLine(0, 0)->kChannel.GetData())[0]->fTime, 0.0f);
    EXPECT_EQ((*set.GetLine(0, 0)->kChannel.GetData())[1]->fTime, 4.0f);
    EXPECT_EQ((*set.GetLine(1, 0)->kChannel.GetData())[0]->fTime, 1.5f);
    EXPECT_EQ(set.GetLength(), 4.0f);

    // With no keys there is nothing to measure, so the call still succeeds and the default length
    // of 5 stays.
    CSet empty;
    AddLine(empty.GetGroups()->Add(), L"none", 0, {});
    EXPECT_EQ(empty.Keys_MoveToStart(), 1);
    EXPECT_EQ(empty.GetLength(), 5.0f);

    // Both keys sit at 3 and move to 0. Keys do exist here, so the length becomes 0 and does not
    // stay at the default.
    CSet zero;
    AddLine(zero.GetGroups()->Add(), L"z", 0, {3, 3});
    zero.Keys_MoveToStart();
    EXPECT_EQ(zero.GetLength(), 0.0f);
}

TEST(CSysBufferTest, ResizeAndAppend)
{
    // The buffer lives in the inner block, so its destructor has run by the time the count is
    // compared.
    int before = gdNumMemoryAllocations;
    {
        CSys_Buffer b;
        EXPECT_EQ(b.GetData(), nullptr);
        EXPECT_EQ(b.GetSize(), 0u);
        EXPECT_EQ(b.Append("abc", 3), Res_Ok);
        // Growing from 3 to 5 keeps "abc" and fills the two new bytes with zero. The next append
        // goes after them, at offset 5.
        EXPECT_EQ(b.Resize(5), Res_Ok);
        EXPECT_EQ(b.Append("d", 1), Res_Ok);
        ASSERT_EQ(b.GetSize(), 6u);
        // Compared as raw bytes, since a string compare would stop at the first embedded zero.
        EXPECT_EQ(0, memcmp(b.GetData(), "abc\0\0d", 6));
        EXPECT_EQ(b.Append(nullptr, 2), Res_Error);
        EXPECT_EQ(b.Resize(2), Res_Ok);
        EXPECT_EQ(b.GetSize(), 2u);
    }
    EXPECT_EQ(gdNumMemoryAllocations, before);
}
