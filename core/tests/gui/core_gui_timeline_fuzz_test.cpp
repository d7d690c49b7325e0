// Property: whatever a channel-set block or a timeline template file holds
// (mutated seeds written by our own writers, truncated blocks, bad numbers),
// reading gives a usable timeline (keys sorted, finite times, a skin) or
// leaves a log line, and never crashes, hangs or reads past the data; the
// result also paints; spline lists fill only the splines that exist.
// Seeded and bounded.
#include <windows.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>

#include "core_file_parser.h"
#include "core_gui.h"
#include "core_gui_spliner.h"
#include "core_gui_timeline.h"
#include "core_test_files.h"
#include "core_test_fuzz.h"
#include "core_test_fuzz_blocktext.h"
#include "core_test_gui.h"

using namespace guitest;

namespace
{
// The set data is a tree: groups hold lines, and a line holds one channel of keys, each a time
// with four floats. Tidy walks that tree after a read, both for the hand-written bad blocks and,
// through an overridden Load, for the mutated ones. The template and spline tests check their own
// results, because they load through other entry points.
typedef CSys_ChannelSetData CSet;

// Keys of every line are in time order and finite.
bool Tidy(CGui_Timeline& kTimeline)
{
    CSet* s = kTimeline.GetSetData();
    for (unsigned long g = 0; g < s->GetNumGroups(); ++g)
        for (unsigned long l = 0; l < s->GetNumLines(g); ++l)
        {
            TArray<TChannelList<float, 4>::SData>* k = s->GetLine(g, l)->kChannel.GetData();
            for (unsigned long i = 0; i < k->GetNumItems(); ++i)
                if (!std::isfinite((*k)[i]->fTime) || (i > 0 && (*k)[i]->fTime < (*k)[i - 1]->fTime))
                    return false;
        }
    return std::isfinite(kTimeline.GetMaxRange());
}

// Wraps the given text as the body of one line in one group. The text has to end in a line break
// and close its own braces, since the four closing braces here match only the four opened here.
std::string Block(const std::string& kLines)
{
    return "{\r\naddsetdata:\r\n{\r\nsetlength: 3\r\naddgroup:\r\n{\r\naddtitle: G\r\naddline:\r\n{\r\n" + kLines +
           "}\r\n}\r\n}\r\n}\r\n";
}
} // namespace

TEST(GuiTimelineBadInput, ChannelSetBlocks)
{
    CTestFiles kFiles;
    CHost kHost(40, 40, 500, 300);
    CGui_Timeline* lpTimeline = kHost.lpWindow->AddTimeline(11, 0x7901, 3);
    lpTimeline->SetPosition(0, 0, 500, 300);
    struct SCase
    {
        const char* lpName;
        std::string kText;
        unsigned long dwKeys;
        unsigned long dwType;
        const wchar_t* lpLog;
    };
    // Forty bytes are two keys of five floats each, while the block announces 1000 keys, far more
    // than the whole file holds. No key may be taken from it. A std::string with an explicit
    // length is needed because the bytes include zeros, which would end a C string.
    std::string kTwoKeys(40, '\0');
    // Expected are the key count, the controller type and a piece of the log text, or null where
    // no log line is demanded. "unsorted" must keep all three keys and have them as 0.1, 0.5, 0.9;
    // "nan" loses two of its three. The names in "controller" match no type, one by its spelling
    // and one by its capital, so the type stays 0, while "int" gives 2. "cut" keeps 120 of 123
    // characters and so loses the last brace; with the channel never closed either, two blocks are
    // still open at the end, yet the key read before stays.
    const SCase kCases[] = {
        {"bnodes", Block("addchannel:\r\n{\r\naddbnodes: 1000\r\n" + kTwoKeys + "\r\n}\r\n"), 0, 0, L"binary keys"},
        {"unsorted",
         Block("addchannel:\r\n{\r\naddnode: 0.9 1 0 0 0\r\naddnode: 0.1 2 0 0 0\r\naddnode: 0.5 3 0 0 0\r\n}\r\n"), 3,
         0, nullptr},
        {"nan",
         Block("addchannel:\r\n{\r\naddnode: nan 1 0 0 0\r\naddnode: inf 1 0 0 0\r\naddnode: 0.5 3 0 0 0\r\n}\r\n"), 1,
         0, L"without a finite time"},
        {"controller", Block("addcontrollertype: float_tcbx\r\naddcontrollertype: Bool\r\n"), 0, 0, nullptr},
        {"controllerok", Block("addcontrollertype: int\r\n"), 0, 2, nullptr},
        {"cut", Block("addchannel:\r\n{\r\naddnode: 0.5 3 0 0 0\r\n").substr(0, 120), 1, 0, nullptr},
        {"length", "{\r\naddsetdata:\r\n{\r\nsetlength: nan\r\n}\r\n}\r\n", 0, 0, L"is not finite"},
    };
    for (const SCase& c : kCases)
    {
        std::wstring kName(c.lpName, c.lpName + std::strlen(c.lpName));
        std::wstring kPath = kFiles.WithBytes((L"bad_" + kName + L".txt").c_str(), Ascii(c.kText));
        // The capture has to exist before Load runs, and a fresh one for each case keeps the
        // messages of an earlier case from satisfying this one.
        CLogCapture kLog(L"timeline_bad.log");
        CFile_Parser kParser;
        ASSERT_EQ(Res_Ok, kParser.Load(kPath.c_str(), 0));
        // One timeline takes all the cases, so the exact counts below hold only if Load replaces
        // what the previous case left behind.
        lpTimeline->Load(&kParser, nullptr);
        std::wstring kText = kLog.Text();
        EXPECT_TRUE(Tidy(*lpTimeline)) << c.lpName;
        CSet* s = lpTimeline->GetSetData();
        // The "length" block has no group, so there is no line to look at and only its log text
        // and the range are checked.
        if (s->GetLine(0, 0))
        {
            EXPECT_EQ(c.dwKeys, s->GetNumLineChannelNodes(0, 0)) << c.lpName;
            EXPECT_EQ(c.dwType, s->GetLineControllerType(0, 0)) << c.lpName;
        }
        if (c.lpLog)
        {
            EXPECT_NE(std::wstring::npos, kText.find(c.lpLog)) << c.lpName;
            // The message must also name the file, so that a user can find the bad one.
            EXPECT_NE(std::wstring::npos, kText.find(L"bad_" + kName)) << c.lpName;
        }
        // Painting right after each load runs the drawing code on whatever the bad block left in
        // the timeline.
        lpTimeline->ForceRedraw();
        PumpIdle(20);
    }
    // "addtype:" of fewer than four characters fills the low bytes with 0.
    std::wstring kPath = kFiles.WithBytes(
        L"bad_type.txt", Ascii("{\r\naddsetdata:\r\n{\r\naddgroup:\r\n{\r\naddtype: ab\r\n}\r\n}\r\n}\r\n"));
    CFile_Parser kParser;
    ASSERT_EQ(Res_Ok, kParser.Load(kPath.c_str(), 0));
    lpTimeline->Load(&kParser, nullptr);
    // The first character goes into the top byte, so "ab" gives 0x61620000.
    EXPECT_EQ(static_cast<unsigned long>(('a' << 24) | ('b' << 16)), lpTimeline->GetSetData()->GetGroupType(0));
}

TEST(GuiTimelineBadInput, TemplateFiles)
{
    CTestFiles kFiles;
    const char* const kTexts[] = {
        // unclosed nested blocks: what was read stays
        "addgrouptemplate:\r\n{\r\naddtitle: A\r\naddlinetemplate:\r\n{\r\naddtitle: L\r\naddnodetemplate:\r\n{\r\n",
        // unknown keys, unreadable numbers, a stray "}" at the top
        "}\r\nwhat: 1\r\naddgrouptemplate:\r\n{\r\nicon: many\r\naddmaxinstances: -\r\n}\r\naddskindata:\r\n{\r\n"
        "length: x\r\ntitlecolor: 0x\r\n}\r\n",
        "",
    };
    for (const char* lpText : kTexts)
    {
        std::wstring kPath = kFiles.WithBytes(L"bad_templates.nwscript", Ascii(lpText));
        CGui_Timeline kTimeline;
        // Damaged text is not a load error: the reader keeps what it could use and still reports
        // success.
        EXPECT_EQ(Res_Ok, kTimeline.LoadInitDataFromFile(kPath.c_str()));
        // The first text defines no skin at all, so a skin has to be there without help from the
        // file.
        EXPECT_GE(kTimeline.GetTimelineSkins().GetNumItems(), 1u);
    }
    // A new timeline, so that the counts below come from the first text alone.
    CGui_Timeline kTimeline;
    std::wstring kPath = kFiles.WithBytes(L"bad_templates.nwscript", Ascii(kTexts[0]));
    kTimeline.LoadInitDataFromFile(kPath.c_str());
    ASSERT_EQ(1u, kTimeline.GetGroupTemplates().GetNumItems());
    EXPECT_STREQ(L"A", kTimeline.GetGroupTemplates()[0]->kTitle.Get());
    ASSERT_EQ(1u, kTimeline.GetGroupTemplates()[0]->kLines.GetNumItems());
    // The node template counts although the text ends right after its opening brace.
    EXPECT_EQ(1u, kTimeline.GetGroupTemplates()[0]->kLines[0]->kNodes.GetNumItems());
}

TEST(GuiTimelineFuzz, MutatedChannelSetBlocks)
{
    CGui_Timeline kSeedTimeline;
    CSet* s = kSeedTimeline.GetSetData();
    CSet::CGroup* g = s->GetGroups()->Add();
    g->kTitle = L"walk";
    g->dwType = 0x77616c6b;
    // One line for each controller type from 0 to 4, so the written seed holds all five for the
    // mutations to start from.
    for (unsigned long dwType = 0; dwType < 5; ++dwType)
    {
        CSet::CLine* l = g->kLines.Add();
        l->kTitle = L"line";
        l->dwControllerType = dwType;
        for (float t : {0.0f, 0.5f, 1.0f})
        {
            TChannelList<float, 4>::SData* k = l->kChannel.Add();
            k->fTime = t;
            k->fValue[0] = k->fValue[3] = t;
            k->fValue[1] = k->fValue[2] = 0.0f;
        }
    }
    // Starts true and can only turn false: one untidy read among all the inputs fails the test at
    // the end. It must outlive the fuzz run, since the timelines made there hold its address.
    bool bTidy = true;
    EXPECT_TRUE(
        fuzztest::FuzzBlockText(3801, {fuzztest::Written(kSeedTimeline)},
                                {L"addsetdata:", L"setlength: ", L"addgroup:", L"addline:", L"addchannel:",
                                 L"addcontrollertype: bool", L"addcontrollertype: ", L"addtype: a",
                                 L"addnode: nan 1 2 3 4", L"addnode: -inf", L"addbnodes: 2\r\n", L"addflags: -"},
                                1500, [&bTidy] {
                                    struct STimeline : CGui_Timeline
                                    {
                                        // A local class cannot use the variables of the function
                                        // around it, so the flag comes in as a pointer through the
                                        // constructor.
                                        bool* lpTidy;
                                        explicit STimeline(bool* p) : lpTidy(p) {}
                                        // The check sits inside Load so that it sees the timeline
                                        // straight after each read. The result of the base class
                                        // is passed on unchanged.
                                        Result Load(CFile_Parser* lpParser, CFile_IOCallback* lpCallback) override
                                        {
                                            Result r = CGui_Timeline::Load(lpParser, lpCallback);
                                            *lpTidy = *lpTidy && Tidy(*this);
                                            return r;
                                        }
                                    };
                                    return std::make_unique<STimeline>(&bTidy);
                                }));
    EXPECT_TRUE(bTidy);
}

TEST(GuiTimelineFuzz, MutatedTemplateFiles)
{
    CTestFiles kFiles;
    std::vector<fuzztest::Bytes> kSeeds = {CTestFiles::Read(L"plugins\\plugin_world\\timelineinitdata.nwscript")};
    // Without this a seed that could not be read would leave nothing real to mutate, and the test
    // would prove little.
    ASSERT_FALSE(kSeeds[0].empty());
    std::vector<fuzztest::Bytes> kFragments;
    for (const char* p :
         {"{\r\n", "}\r\n", "addgrouptemplate:\r\n", "addlinetemplate:\r\n", "addnodetemplate:\r\n", "addskindata:\r\n",
          "titlecolor: 0x", "titlecolor: 99999999999", "length: -", "icon:", "addtitle:\t", "\r\n", "\t"})
        kFragments.push_back(Ascii(p));
    fuzztest::CMutator kMutator(3802, kSeeds, kFragments);
    fuzztest::CBounds kBounds;
    // The path is worked out once, and each round writes its input over the same file name.
    std::wstring kPath = kFiles.Path(L"fuzz_timeline.nwscript");
    for (size_t i = 0; i < 400; ++i)
    {
        fuzztest::Bytes kInput = kMutator.Next();
        kFiles.WithBytes(L"fuzz_timeline.nwscript", kInput);
        kBounds.Begin();
        {
            // The inner scope destroys the timeline before End, so its cleanup falls within the
            // measured part too. The load result is ignored here; only the skin is required.
            CGui_Timeline kTimeline;
            kTimeline.LoadInitDataFromFile(kPath.c_str());
            EXPECT_GE(kTimeline.GetTimelineSkins().GetNumItems(), 1u);
        }
        if (!kBounds.End(i))
            break;
    }
}

// Spline lists and spline files, mutated from what the spline editor writes:
// they read into the existing splines only, keys sorted and finite.
TEST(GuiSplinerFuzz, MutatedSplineLists)
{
    CTestFiles kFiles;
    CGui_Spliner kSeed;
    // Three splines go into the seed but the readers below have two, so even an unchanged list
    // holds more than there is room for.
    for (int i = 0; i < 3; ++i)
        kSeed.CreateSpline(CMath_Color(1, 0, 0, 1), L"s", 0.5f * static_cast<float>(i));
    std::wstring kPath = kFiles.Path(L"fuzz_seed.splinelist");
    ASSERT_EQ(Res_Ok, kSeed.SaveSplineList(kPath.c_str()));
    std::vector<fuzztest::Bytes> kSeeds = {CTestFiles::Read(kPath.c_str())};
    std::vector<fuzztest::Bytes> kFragments;
    // The fragments are wide text, unlike the Ascii ones of the template test. "-1e39" is a valid
    // number but beyond the range of a float, and "addbnodes: 99" announces keys that need not
    // follow.
    for (const wchar_t* p : {L"addspline:\r\n", L"{\r\n", L"}\r\n", L"addnode: nan 0 0 0 1\r\n", L"addnode: -1e39\r\n",
                             L"addbnodes: 99\r\n", L"addnode: 0.5 0 0 0 1\r\n"})
        kFragments.push_back(fuzztest::Wide(p, false));
    fuzztest::CMutator kMutator(3803, kSeeds, kFragments);
    fuzztest::CBounds kBounds;
    std::wstring kInputPath = kFiles.Path(L"fuzz.splinelist");
    for (size_t i = 0; i < 300; ++i)
    {
        kFiles.WithBytes(L"fuzz.splinelist", kMutator.Next());
        kBounds.Begin();
        {
            CGui_Spliner kSpliner;
            kSpliner.CreateSpline(CMath_Color(1, 0, 0, 1), L"a", 0.0f);
            kSpliner.CreateSpline(CMath_Color(1, 0, 0, 1), L"b", 0.0f);
            // The same file is read as a list and then as a single spline, the second on top of
            // what the first left, so the checks below judge both together.
            kSpliner.LoadSplineList(kInputPath.c_str());
            kSpliner.LoadSpline(kInputPath.c_str());
            // Neither call may add or remove a spline, whatever number of "addspline:" blocks the
            // input has.
            EXPECT_EQ(2u, kSpliner.GetNumSplines());
            for (unsigned long s = 0; s < 2; ++s)
            {
                TArray<TChannelList<float, 4>::SData>* k = kSpliner.GetSplineData(s)->GetData();
                for (unsigned long j = 0; j < k->GetNumItems(); ++j)
                    EXPECT_TRUE(std::isfinite((*k)[j]->fTime) && (j == 0 || (*k)[j - 1]->fTime <= (*k)[j]->fTime));
            }
        }
        if (!kBounds.End(i))
            break;
    }
}
