// The timeline: the channel-set block (golden text, read back), the template
// file and its skins, and on one shared window real clicks, drags and keys,
// the menus and the controller switch's warning answered from a second
// thread, and the keys' pixels read back.
#include <windows.h>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "core_file_parser.h"
#include "core_gui.h"
#include "core_gui_timeline.h"
#include "core_test_blocktext.h"
#include "core_test_files.h"
#include "core_test_gui.h"
#include "core_test_snapshot.h"

using namespace guitest;

namespace
{
// These two names are shorthand for the rest of the file: CSet for the channel-set data, SKey for
// one key, which holds a time and four floats.
typedef CSys_ChannelSetData CSet;
typedef TChannelList<float, 4>::SData SKey;

// Appends a group and returns the set's own pointer, so a test can go on to fill in further fields
// or add lines. Fields not set here keep their defaults, which the golden text below shows as icon
// -1, skin -1 and flags 0.
CSet::CGroup* AddGroup(CSet* lpSet, const wchar_t* lpTitle, unsigned long dwType = 0)
{
    CSet::CGroup* g = lpSet->GetGroups()->Add();
    g->kTitle = lpTitle;
    g->dwType = dwType;
    return g;
}

// Each inner vector is one key: the time first, then up to four values. Keys are appended in the
// order given and not sorted here, so callers list them by rising time. An inner vector must hold
// at least the time, because k[0] is read unchecked.
CSet::CLine* AddLine(CSet::CGroup* g, const wchar_t* lpTitle, unsigned long dwType,
                     std::vector<std::vector<float>> kKeys = {})
{
    CSet::CLine* l = g->kLines.Add();
    l->kTitle = lpTitle;
    l->dwControllerType = dwType;
    for (const std::vector<float>& k : kKeys)
    {
        SKey* p = l->kChannel.Add();
        p->fTime = k[0];
        // Values left out become 0, and entries after the fourth value are ignored. For example
        // {0.25, 1} gives time 0.25 and values 1, 0, 0, 0. The cast keeps the comparison between
        // signed numbers.
        for (int i = 0; i < 4; ++i)
            p->fValue[i] = i + 1 < static_cast<int>(k.size()) ? k[i + 1] : 0.0f;
    }
    return l;
}

// The block read back from text through the real reader.
void LoadText(CGui_Timeline* lpTimeline, const std::wstring& kPath)
{
    // A failed ASSERT here leaves only this helper and not the calling test, which goes on with
    // the timeline as it was and fails at its own checks.
    CFile_Parser kParser;
    ASSERT_EQ(Res_Ok, kParser.Load(kPath.c_str(), 0));
    lpTimeline->Load(&kParser, nullptr);
}

// One timeline for the suite: 700 x 400, key area from x 200, rows from y 50,
// times 0 ... 1 over 480 pixels (key x = 200 + floor(480 t)).
class TimelineFixture : public ::testing::Test
{
protected:
    // The window and the timeline are built once and shared by all tests of the suite, so whatever
    // a test changes on the control outlives it unless SetUp or the test itself puts it back.
    static void SetUpTestSuite()
    {
        lpHost = new CHost(40, 40, 760, 460);
        lpTimeline = lpHost->lpWindow->AddTimeline(11, 0x7901, 3);
        lpTimeline->SetPosition(0, 0, 700, 400);
        lpTimeline->LoadInitDataFromFile(L"plugins\\plugin_world\\timelineinitdata.nwscript");
    }
    static void TearDownTestSuite()
    {
        delete lpHost;
        lpHost = nullptr;
    }
    void SetUp() override
    {
        // Puts the shared timeline back to a known state: no groups, flags 3, the view from 0 to
        // 1, nothing selected, scrolled to the top. A render callback is not reset here, so a test
        // that sets one has to remove it itself.
        lpTimeline->GetSetData()->Destroy();
        lpTimeline->SetFlags(3);
        lpTimeline->SetLower(CMath_Vector2(0, 0));
        lpTimeline->SetUpper(CMath_Vector2(1, 1));
        lpTimeline->RemoveSelection();
        lpTimeline->SetScrollbarPosition(0);
        kNotes.Clear();
        kNotes.Attach(lpHost->lpWindow);
    }
    // Two groups: "Moves" with a Bool line and a TCB line, "Looks" with a
    // TCB line of three keys; rows 50, 70, 90 and 110, 130.
    void Sample()
    {
        // The lines are written straight into the data, past the control's own editing, so the
        // scrollbar and the picture are brought up to date by hand at the end. Tests then click at
        // the middle of a row, such as y 80 for the row that starts at 70.
        CSet* s = lpTimeline->GetSetData();
        CSet::CGroup* g = AddGroup(s, L"Moves");
        AddLine(g, L"Visible", CSet::Controller_Bool, {{0.25f, 0.0f}, {0.5f, 1.0f}});
        // The TCB keys carry their distinct number in the fourth value. Later tests read fValue[3]
        // to tell which key is which after a move or an insertion.
        AddLine(g, L"Speed", CSet::Controller_FloatTCB, {{0.25f, 0, 0, 0, 7.0f}});
        g = AddGroup(s, L"Looks");
        AddLine(g, L"Fade", CSet::Controller_FloatTCB, {{0.1f, 0, 0, 0, 1}, {0.2f, 0, 0, 0, 2}, {0.3f, 0, 0, 0, 3}});
        lpTimeline->SyncScrollbar();
        lpTimeline->ForceRedraw();
        PumpIdle();
    }
    static POINT At(int x, int y) { return CHost::At(lpTimeline, x, y); }
    static void ClickAt(int x, int y)
    {
        Click(At(x, y));
        PumpIdle();
    }
    // Gives the client x at which a key of time t is centred: 0.1 gives 248, 0.25 gives 320, 0.5
    // gives 440. It holds only while the view runs from 0 to 1, which SetUp restores before each
    // test.
    static int KeyX(float t) { return 200 + static_cast<int>(std::floor(480.0f * t)); }

    static CHost* lpHost;
    static CGui_Timeline* lpTimeline;
    SNotifications kNotes;
};
CHost* TimelineFixture::lpHost = nullptr;
CGui_Timeline* TimelineFixture::lpTimeline = nullptr;
} // namespace

TEST_F(TimelineFixture, ChannelSetBlockIsWrittenAsGoldenTextAndReadBack)
{
    CSet* s = lpTimeline->GetSetData();
    s->SetLength(2.5f);
    // The type packs four letters into one number with the first letter in the highest byte. The
    // writer turns it back into text, so this value appears as "addtype: walk" below.
    CSet::CGroup* g = AddGroup(s, L"Walk", ('w' << 24) | ('a' << 16) | ('l' << 8) | 'k');
    g->kDescription = L"legs";
    g->dwIcon = 12;
    g->dwSkin = 1;
    g->dwFlags = 1;
    AddLine(g, L"Hip", CSet::Controller_FloatTCB, {{0.5f, 0.1f, 0.2f, 0.3f, 4.0f}})->dwFlags = 6;
    // Only three values are given, so the fourth is written as 0.000000 in the golden node line.
    AddLine(g, L"Tint", CSet::Controller_FloatLinear4, {{0.0f, 1.0f, 0.5f, 0.25f}});
    g = AddGroup(s, L"Logic", ('f' << 24) | ('l' << 16) | ('a' << 8) | 'g');
    AddLine(g, L"Count", CSet::Controller_Int, {{1.0f, 3.0f}, {2.0f, 4.0f}});
    AddLine(g, L"Say", CSet::Controller_String, {});
    AddLine(g, L"On", CSet::Controller_Bool, {{0.25f, 1.0f}});

    blocktext::TempFile kFile(L"timeline_golden.txt");
    blocktext::Lines kLines = blocktext::Save(*lpTimeline, kFile);
    // The text fixes the format in its edge cases too. Each node has the time and all four values
    // whatever the controller type, an empty description still writes its keyword with a trailing
    // space, a line without keys still writes an empty channel block, and unset unsigned fields
    // are printed as -1.
    const blocktext::Lines kGolden = {L"\t{",
                                      L"\taddsetdata:",
                                      L"\t\t{",
                                      L"\t\tsetlength: 2.500000",
                                      L"\t\taddgroup:",
                                      L"\t\t\t{",
                                      L"\t\t\taddtitle: Walk",
                                      L"\t\t\tadddescription: legs",
                                      L"\t\t\taddtype: walk",
                                      L"\t\t\taddicon: 12",
                                      L"\t\t\taddskin: 1",
                                      L"\t\t\taddflags: 1",
                                      L"\t\t\taddline:",
                                      L"\t\t\t\t{",
                                      L"\t\t\t\taddtitle: Hip",
                                      L"\t\t\t\taddskin: -1",
                                      L"\t\t\t\taddflags: 6",
                                      L"\t\t\t\taddcontrollertype: float_tcb",
                                      L"\t\t\t\taddchannel:",
                                      L"\t\t\t\t\t{",
                                      L"\t\t\t\t\taddnode: 0.500000 0.100000 0.200000 0.300000 4.000000",
                                      L"\t\t\t\t\t}",
                                      L"\t\t\t\t}",
                                      L"\t\t\taddline:",
                                      L"\t\t\t\t{",
                                      L"\t\t\t\taddtitle: Tint",
                                      L"\t\t\t\taddskin: -1",
                                      L"\t\t\t\taddflags: 0",
                                      L"\t\t\t\taddcontrollertype: float_linear4",
                                      L"\t\t\t\taddchannel:",
                                      L"\t\t\t\t\t{",
                                      L"\t\t\t\t\taddnode: 0.000000 1.000000 0.500000 0.250000 0.000000",
                                      L"\t\t\t\t\t}",
                                      L"\t\t\t\t}",
                                      L"\t\t\t}",
                                      L"\t\taddgroup:",
                                      L"\t\t\t{",
                                      L"\t\t\taddtitle: Logic",
                                      L"\t\t\tadddescription: ",
                                      L"\t\t\taddtype: flag",
                                      L"\t\t\taddicon: -1",
                                      L"\t\t\taddskin: -1",
                                      L"\t\t\taddflags: 0",
                                      L"\t\t\taddline:",
                                      L"\t\t\t\t{",
                                      L"\t\t\t\taddtitle: Count",
                                      L"\t\t\t\taddskin: -1",
                                      L"\t\t\t\taddflags: 0",
                                      L"\t\t\t\taddcontrollertype: int",
                                      L"\t\t\t\taddchannel:",
                                      L"\t\t\t\t\t{",
                                      L"\t\t\t\t\taddnode: 1.000000 3.000000 0.000000 0.000000 0.000000",
                                      L"\t\t\t\t\taddnode: 2.000000 4.000000 0.000000 0.000000 0.000000",
                                      L"\t\t\t\t\t}",
                                      L"\t\t\t\t}",
                                      L"\t\t\taddline:",
                                      L"\t\t\t\t{",
                                      L"\t\t\t\taddtitle: Say",
                                      L"\t\t\t\taddskin: -1",
                                      L"\t\t\t\taddflags: 0",
                                      L"\t\t\t\taddcontrollertype: string",
                                      L"\t\t\t\taddchannel:",
                                      L"\t\t\t\t\t{",
                                      L"\t\t\t\t\t}",
                                      L"\t\t\t\t}",
                                      L"\t\t\taddline:",
                                      L"\t\t\t\t{",
                                      L"\t\t\t\taddtitle: On",
                                      L"\t\t\t\taddskin: -1",
                                      L"\t\t\t\taddflags: 0",
                                      L"\t\t\t\taddcontrollertype: bool",
                                      L"\t\t\t\taddchannel:",
                                      L"\t\t\t\t\t{",
                                      L"\t\t\t\t\taddnode: 0.250000 1.000000 0.000000 0.000000 0.000000",
                                      L"\t\t\t\t\t}",
                                      L"\t\t\t\t}",
                                      L"\t\t\t}",
                                      L"\t\t}",
                                      L"\t}"};
    EXPECT_EQ(kGolden, kLines);

    // Sets the length to a wrong value first, so that finding 2.5 afterwards proves it was read
    // from the file and not merely left over from the set that was saved.
    lpTimeline->SetMaxRange(9.0f);
    LoadText(lpTimeline, kFile.Path());
    EXPECT_FLOAT_EQ(2.5f, lpTimeline->GetMaxRange());
    // The timeline still held both groups when the text was loaded, so a count of 2 and not 4
    // shows that loading replaces the old content.
    ASSERT_EQ(2u, s->GetNumGroups());
    EXPECT_STREQ(L"Walk", s->GetGroupName(0));
    EXPECT_EQ(static_cast<unsigned long>(('f' << 24) | ('l' << 16) | ('a' << 8) | 'g'), s->GetGroupType(1));
    EXPECT_EQ(1u, s->GetGroup(0)->dwFlags);
    EXPECT_EQ(12u, s->GetGroup(0)->dwIcon);
    ASSERT_EQ(3u, s->GetNumLines(1));
    // Expected controller numbers by group and line: TCB 0, Linear4 1, Int 2, String 3, Bool 4.
    // The first group has just two lines, so the 9 only fills the row and is not compared.
    const unsigned long kTypes[2][3] = {{0, 1, 9}, {2, 3, 4}};
    for (unsigned long gi = 0; gi < 2; ++gi)
        for (unsigned long li = 0; li < s->GetNumLines(gi); ++li)
            EXPECT_EQ(kTypes[gi][li], s->GetLineControllerType(gi, li));
    EXPECT_EQ(6u, s->GetLine(0, 0)->dwFlags);
    ASSERT_EQ(2u, s->GetNumLineChannelNodes(1, 0));
    // The second key of "Count" was given as {2, 4}, so its first value is 4.
    EXPECT_FLOAT_EQ(4.0f, (*s->GetLine(1, 0)->kChannel.GetData())[1]->fValue[0]);
    EXPECT_FLOAT_EQ(0.3f, (*s->GetLine(0, 0)->kChannel.GetData())[0]->fValue[2]);
    EXPECT_EQ(0u, s->GetNumLineChannelNodes(1, 1));
}

TEST(GuiTimelineTemplates, NestedBlocksSkinsAndTheHexTitleColour)
{
    // The text mixes good keywords with near misses. "iconx" begins like "icon" and must not
    // overwrite 33 with 99, "unknown" must be skipped without ending the block, and a title with
    // no space after the colon must not replace "Fov". The node template sits two levels deep to
    // exercise nesting.
    CTestFiles kFiles;
    std::wstring kPath = kFiles.WithBytes(L"timeline_templates.nwscript", Ascii(R"(addgrouptemplate:
{
	addtitle: Camera
	adddescription: shots
	icon: 33
	iconx: 99
	skin: 1
	addmaxinstances: 2
	addlinetemplate:
	{
		addtitle: Fov
		addicon: 5
		addskin: x7
		addmaxinstances: 1
		addnodetemplate:
		{
			addtitle: Cut
			addmaxnuminstances: 4
			adddefaulttime: -3
			adddefaultlength: 12
		}
		addtitle:Wrong
	}
	unknown: 1
}
addskindata:
{
	icon: 7
	length: 15
	titlecolor: 0x000000FF
}
addskindata:
{
	titlecolor: 4278190208
}
)"));
    CGui_Timeline kTimeline;
    EXPECT_EQ(Res_Ok, kTimeline.LoadInitDataFromFile(kPath.c_str()));
    EXPECT_STREQ(kPath.c_str(), kTimeline.GetInitDataFilename());
    ASSERT_EQ(1u, kTimeline.GetGroupTemplates().GetNumItems());
    CGui_Timeline::SGroupTemplate* g = kTimeline.GetGroupTemplates()[0];
    EXPECT_STREQ(L"Camera", g->kTitle.Get());
    EXPECT_STREQ(L"shots", g->kDescription.Get());
    // Still 33 although "iconx: 99" follows it, so keywords are matched whole and not by their
    // beginning.
    EXPECT_EQ(33u, g->dwIcon);
    EXPECT_EQ(1u, g->dwSkin);
    EXPECT_EQ(2u, g->dwMaxInstances);
    ASSERT_EQ(1u, g->kLines.GetNumItems());
    CGui_Timeline::SLineTemplate* l = g->kLines[0];
    EXPECT_STREQ(L"Fov", l->kTitle.Get()); // "addtitle:Wrong" is another keyword
    EXPECT_EQ(5u, l->dwIcon);
    EXPECT_EQ(0u, l->dwSkin); // unreadable: left as it was
    ASSERT_EQ(1u, l->kNodes.GetNumItems());
    EXPECT_STREQ(L"Cut", l->kNodes[0]->kTitle.Get());
    EXPECT_EQ(4u, l->kNodes[0]->dwMaxInstances);
    // The default time is signed, and a negative value survives the reading.
    EXPECT_EQ(-3, l->kNodes[0]->iDefaultTime);
    EXPECT_EQ(12, l->kNodes[0]->iDefaultLength);

    ASSERT_EQ(2u, kTimeline.GetTimelineSkins().GetNumItems());
    CGui_Timeline::STimelineSkinData* a = kTimeline.GetTimelineSkins()[0];
    CGui_Timeline::STimelineSkinData* b = kTimeline.GetTimelineSkins()[1];
    EXPECT_EQ(7u, a->dwIcon);
    EXPECT_EQ(15, a->iLength);
    // The hexadecimal value reads as 0: hue 0; 0xFF000080 has blue 128: hue 128.
    const float kRows[3][2] = {{175, 86}, {203, 83}, {231, 128}};
    // A skin's three colours are worked out from one hue, taken from the title colour, and a fixed
    // pair of numbers for each colour. The loop repeats that calculation with HLSToRGB and
    // compares single channels as fractions of 255.
    for (int k = 0; k < 3; ++k)
    {
        // The result is unpacked with red in bits 16 to 23, green in bits 8 to 15 and blue in the
        // lowest byte.
        unsigned long ca = HLSToRGB(0, kRows[k][0], kRows[k][1]), cb = HLSToRGB(128, kRows[k][0], kRows[k][1]);
        EXPECT_NEAR(((ca >> 16) & 255) / 255.0f, a->kColors[k].r, 1e-5f);
        EXPECT_NEAR((ca & 255) / 255.0f, a->kColors[k].b, 1e-5f);
        EXPECT_NEAR(((cb >> 8) & 255) / 255.0f, b->kColors[k].g, 1e-5f);
    }
    // The loop would pass even if the hue had no effect on either side of the comparison. This
    // check shows that two title colours really give two different skins.
    EXPECT_NE(a->kColors[0].r, b->kColors[0].r);
    EXPECT_FLOAT_EQ(1.0f, b->kColors[0].a);
}

TEST(GuiTimelineTemplates, AMissingFileIsReportedAndKeepsTheDefaultSkin)
{
    // The capture has to exist before the load, since the message it looks for is written during
    // that call.
    CLogCapture kLog(L"timeline_missing.log");
    CGui_Timeline kTimeline;
    EXPECT_NE(Res_Ok, kTimeline.LoadInitDataFromFile(L"no_such_folder\\timelineinitdata.nwscript"));
    EXPECT_TRUE(kLog.Contains(L"cannot read the timeline templates"));
    // After a failed load there is still one skin to draw with. It has no icon set (all bits one)
    // and a length of 10.
    ASSERT_EQ(1u, kTimeline.GetTimelineSkins().GetNumItems());
    EXPECT_EQ(0xFFFFFFFFu, kTimeline.GetTimelineSkins()[0]->dwIcon);
    EXPECT_EQ(10, kTimeline.GetTimelineSkins()[0]->iLength);
    // A second missing file adds no second default skin.
    kTimeline.LoadInitDataFromFile(L"no_such_folder\\again.nwscript");
    EXPECT_EQ(1u, kTimeline.GetTimelineSkins().GetNumItems());
}

TEST_F(TimelineFixture, ReclickingASelectedBoolKeyTogglesItButNoOtherKind)
{
    Sample();
    CSet* s = lpTimeline->GetSetData();
    SKey* lpBool = (*s->GetLine(0, 0)->kChannel.GetData())[0];
    SKey* lpTcb = (*s->GetLine(0, 1)->kChannel.GetData())[0];
    // Row 70 holds "Visible", and x 320 is its key at 0.25, whose value starts as 0.
    ClickAt(KeyX(0.25f), 80);
    EXPECT_EQ(0u, lpTimeline->GetSelectedNode());
    EXPECT_EQ(0.0f, lpBool->fValue[0]); // the first click selects only
    // Each further click on the key that is already selected flips its value, so three clicks run
    // 0 to 1, 1 to 0 and 0 to 1. Three are used so that a value which is set once and never
    // cleared would be caught.
    for (float fExpected : {1.0f, 0.0f, 1.0f})
    {
        ClickAt(KeyX(0.25f), 80);
        EXPECT_EQ(fExpected, lpBool->fValue[0]);
    }
    // A press and release on the same point must not count as a drag, so the time is unchanged.
    EXPECT_FLOAT_EQ(0.25f, lpBool->fTime);
    // The same repeated clicks on a TCB key select it but must leave its values alone.
    for (int i = 0; i < 3; ++i)
        ClickAt(KeyX(0.25f), 100);
    EXPECT_EQ(1u, lpTimeline->GetSelectedLine());
    EXPECT_EQ(0.0f, lpTcb->fValue[0]);
    EXPECT_EQ(7.0f, lpTcb->fValue[3]);
    // Seven clicks were made in all. The check is a lower bound, so it does not fix how many
    // notifications one click sends.
    EXPECT_GE(kNotes.Count(GWM_Changed), 6);
}

TEST_F(TimelineFixture, DraggingAKeyPastItsNeighboursResortsAndKeepsItSelected)
{
    Sample();
    // Moves the first key from x 248 to 392, which is 144 pixels or 0.3 in time, past the keys at
    // 296 and 344.
    LeftDrag(At(KeyX(0.1f), 140), KeyX(0.4f) - KeyX(0.1f), 0);
    PumpIdle();
    TArray<SKey>* lpKeys = lpTimeline->GetSetData()->GetLine(1, 0)->kChannel.GetData();
    ASSERT_EQ(3u, lpKeys->GetNumItems());
    // The selection is an index, so it has to change from 0 to 2 when the keys are sorted again.
    // Otherwise it would point at a different key.
    EXPECT_EQ(2u, lpTimeline->GetSelectedNode());
    EXPECT_EQ(1.0f, (*lpKeys)[2]->fValue[3]); // the dragged key
    // One pixel is 1/480, about 0.0021, so the tolerance allows for a rounding of one pixel.
    EXPECT_NEAR(0.4f, (*lpKeys)[2]->fTime, 0.003f);
    EXPECT_EQ(2.0f, (*lpKeys)[0]->fValue[3]);
    EXPECT_EQ(3.0f, (*lpKeys)[1]->fValue[3]);
    // A click on an empty place of a line adds a key there, sorted, none selected.
    ClickAt(KeyX(0.75f), 140);
    ASSERT_EQ(4u, lpKeys->GetNumItems());
    EXPECT_NEAR(0.75f, (*lpKeys)[3]->fTime, 0.003f);
    EXPECT_EQ(CGui_Timeline::None, lpTimeline->GetSelectedNode());
}

TEST_F(TimelineFixture, ACollapsedGroupShowsOnlyItsHeader)
{
    Sample();
    {
        // Icon 413 marks an expanded header and 412 a collapsed one. The inner block ends this
        // first snapshot before the second one is taken after the click.
        CSnapshot k(lpTimeline->GetHwnd());
        EXPECT_EQ(413, FindIcon(k.Dc(), 8, 48, 24, 24).iIndex);
    }
    ClickAt(20, 60); // the expand box of the first header
    // The lowest bit of the group's flags is the collapsed state.
    EXPECT_EQ(1u, lpTimeline->GetSetData()->GetGroup(0)->dwFlags & 1);
    unsigned long g = 9, l = 9;
    int bHeader = 0;
    // With its two lines hidden, the first group takes only the row at 50, so the second header
    // moves up from 110 to 70 and y 75 falls on it. The 9s show that the call really wrote its
    // results.
    ASSERT_EQ(Res_Ok, lpTimeline->GetLineOrGroupData(100, 75, &g, &l, &bHeader, nullptr, nullptr));
    EXPECT_EQ(1u, g);
    EXPECT_EQ(1, bHeader);
    EXPECT_EQ(nullptr, lpTimeline->GetNodeUnderPosition(KeyX(0.25f), 80, nullptr, nullptr, nullptr));
    // Takes the pointer off the control before the repaint, so that the pixels do not depend on
    // where the last click left it.
    SetCursorPos(1000, 900);
    lpTimeline->ForceRedraw();
    PumpIdle();
    CSnapshot k(lpTimeline->GetHwnd());
    EXPECT_EQ(412, FindIcon(k.Dc(), 8, 48, 24, 24).iIndex);
    EXPECT_EQ(413, FindIcon(k.Dc(), 8, 68, 24, 24).iIndex); // the next group's header follows at once
    // The hidden lines' keys (x 320 and 440) are not drawn; "Fade" keys stand at 248, 296 and 344.
    EXPECT_EQ(-1, FindIcon(k.Dc(), 420, 48, 50, 64).iIndex);
    // The searched strip from x 308 to 332 lies exactly between the "Fade" keys at 296 and 344,
    // whose icons are 20 pixels wide. A hit here could therefore only come from a hidden key at
    // 320.
    EXPECT_EQ(-1, FindIcon(k.Dc(), 308, 86, 24, 26).iIndex);
    EXPECT_EQ(414, FindIcon(k.Dc(), 286, 88, 24, 24).iIndex);
}

TEST_F(TimelineFixture, UpAndDownStayAmongHeadersOrAmongTheLinesOfOneGroup)
{
    Sample();
    // One key press and the selection expected after it. The presses build on each other, so the
    // order of the entries matters.
    struct SCase
    {
        WORD wKey;
        unsigned long dwGroup, dwLine;
    };
    ClickAt(100, 120); // the header of "Looks"
    ASSERT_EQ(1u, lpTimeline->GetSelectedGroup());
    ASSERT_EQ(CGui_Timeline::None, lpTimeline->GetSelectedLine());
    // Starting from the second header, each direction is pressed twice. The second press must stay
    // put, which shows that the selection does not wrap round at either end.
    const SCase kHeaders[] = {{VK_UP, 0, CGui_Timeline::None},
                              {VK_UP, 0, CGui_Timeline::None},
                              {VK_DOWN, 1, CGui_Timeline::None},
                              {VK_DOWN, 1, CGui_Timeline::None}};
    for (const SCase& c : kHeaders)
    {
        Tap(c.wKey);
        PumpIdle();
        EXPECT_EQ(c.dwGroup, lpTimeline->GetSelectedGroup());
        EXPECT_EQ(c.dwLine, lpTimeline->GetSelectedLine());
    }
    ClickAt(100, 80); // line 0 of "Moves"
    const SCase kLines[] = {{VK_UP, 0, 0}, {VK_DOWN, 0, 1}, {VK_DOWN, 0, 1}, {VK_UP, 0, 0}};
    for (const SCase& c : kLines)
    {
        Tap(c.wKey);
        PumpIdle();
        EXPECT_EQ(c.dwGroup, lpTimeline->GetSelectedGroup());
        EXPECT_EQ(c.dwLine, lpTimeline->GetSelectedLine());
    }
    // Ctrl+Down moves the line and the selection with it.
    Tap(VK_DOWN, true);
    PumpIdle();
    // Both checks are needed: the index shows that the selection moved, and the name shows that
    // the line moved along with it rather than the selection alone.
    EXPECT_EQ(1u, lpTimeline->GetSelectedLine());
    EXPECT_STREQ(L"Visible", lpTimeline->GetSetData()->GetLineName(0, 1));
}

TEST_F(TimelineFixture, LineTitlesTakeTypingOnlyWithFlagOneWhileHeadersAlwaysDo)
{
    Sample();
    // With no flags set, typing on a line title changes nothing, while the header below still
    // accepts it.
    lpTimeline->SetFlags(0);
    ClickAt(100, 80);
    Type(L"xy");
    PumpIdle();
    EXPECT_STREQ(L"Visible", lpTimeline->GetSetData()->GetLineName(0, 0));
    ClickAt(100, 60);
    // The letters go to the end of the title: "Moves" becomes "Movesxy", and Backspace then
    // removes the y.
    Type(L"xy");
    Tap(VK_BACK);
    PumpIdle();
    EXPECT_STREQ(L"Movesx", lpTimeline->GetSetData()->GetGroupName(0));
    // The value 2 alone is enough to let line titles take typing. SetUp's value of 3 includes it.
    lpTimeline->SetFlags(2);
    ClickAt(100, 100);
    Type(L"q");
    PumpIdle();
    EXPECT_STREQ(L"Speedq", lpTimeline->GetSetData()->GetLineName(0, 1));
    // A key of another line selected and deleted: what follows edits that line's title.
    ClickAt(KeyX(0.1f), 140);
    ASSERT_EQ(0u, lpTimeline->GetSelectedNode());
    // With a key selected, Delete removes that key and not a part of the title. Its line stays the
    // target of typing, so the z goes to "Fade" and not to "Speed", which was edited before.
    Tap(VK_DELETE);
    Type(L"z");
    PumpIdle();
    EXPECT_EQ(2u, lpTimeline->GetSetData()->GetNumLineChannelNodes(1, 0));
    EXPECT_STREQ(L"Fadez", lpTimeline->GetSetData()->GetLineName(1, 0));
    EXPECT_STREQ(L"Speedq", lpTimeline->GetSetData()->GetLineName(0, 1));
}

TEST_F(TimelineFixture, ScrollingMovesTheRowsAndTheCallbackSeesEveryKey)
{
    Sample();
    CSet::CGroup* g = lpTimeline->GetSetData()->GetGroup(1);
    for (int i = 0; i < 20; ++i)
        AddLine(g, L"More", CSet::Controller_Int, {{0.5f, static_cast<float>(i)}});
    // The rows were added directly to the data, so the scrollbar learns of them only through this
    // call.
    lpTimeline->SyncScrollbar();
    PumpIdle();
    // 2 headers and 23 lines of 20 pixels; a page of 400 - 50.
    EXPECT_EQ(500u, lpTimeline->GetScrollbarControl()->GetNumItems());
    EXPECT_EQ(350u, lpTimeline->GetScrollbarControl()->GetPageSize());
    // 40 pixels are two rows, the "Moves" header and "Visible", so "Speed" moves from y 90 to the
    // top of the rows at 50.
    lpTimeline->SetScrollbarPosition(40);
    unsigned long gi = 9, li = 9;
    int bHeader = 1, iTop = 0;
    ASSERT_EQ(Res_Ok, lpTimeline->GetLineOrGroupData(100, 55, &gi, &li, &bHeader, &iTop, nullptr));
    EXPECT_EQ(0u, gi);
    EXPECT_EQ(1u, li);
    EXPECT_EQ(50, iTop);
    EXPECT_EQ(50, lpTimeline->GetNodePosition(0, 1, 0).y);
    struct SSeen
    {
        int iCalls = 0, iSelected = 0, iTopOfSpeed = 0;
    } kSeen;
    lpTimeline->SelectNode(0, 1, 0);
    // The lambda captures nothing and gets its counters through the last argument, a plain pointer
    // to kSeen. It also checks that every key is offered a cell of 20 by 20 pixels.
    lpTimeline->SetRenderCallback(
        [](CGui_Theme*, int, int y, int w, int h, CGui_Timeline::STimelineNodeRenderCallback& r, void* p) -> Result {
            SSeen* s = static_cast<SSeen*>(p);
            ++s->iCalls;
            s->iSelected += r.bSelected;
            if (r.dwGroup == 0 && r.dwLine == 1)
                s->iTopOfSpeed = y;
            return (w == 20 && h == 20) ? Res_Ok : Res_Error;
        },
        &kSeen);
    lpTimeline->ForceRedraw();
    PumpIdle();
    // Has to happen before the test ends, because the timeline lives on for the suite while kSeen
    // is a local variable the callback would still write to.
    lpTimeline->SetRenderCallback(nullptr, nullptr);
    // 2 + 1 + 3 + 20 keys, once each per paint.
    ASSERT_GT(kSeen.iCalls, 0);
    // The number of paints is not fixed, so the total only has to be a multiple of 26. That count
    // includes keys in rows scrolled out of view, such as the two of "Visible".
    EXPECT_EQ(0, kSeen.iCalls % 26);
    // One key is selected, so it is reported once for each paint.
    EXPECT_EQ(kSeen.iCalls / 26, kSeen.iSelected);
    EXPECT_EQ(50, kSeen.iTopOfSpeed);
}

namespace
{
// Answers what the controller switch shows: the warning box (its text kept)
// with the given button, then the controller menu with Down x n and Return
// (n = 0: Escape).
struct SSwitchDriver
{
    SSwitchDriver(int iAnswer, int iDowns) : iButton(iAnswer), iMenuDowns(iDowns) {}
    int iButton;
    int iMenuDowns;
    std::wstring kBoxText;
    bool bBoxSeen = false;
    bool bMenuSeen = false;

    // Runs on the second thread, because the test's own thread is held inside the box or the menu
    // until it is answered. It polls for both windows and gives up after 8 seconds. The test reads
    // the results only after joining the thread.
    void Run()
    {
        DWORD dwStart = GetTickCount();
        // The unsigned subtraction gives the right elapsed time even if the tick counter wraps
        // round.
        while (GetTickCount() - dwStart < 8000)
        {
            // #32770 is the window class of standard dialogs, message boxes included. bBoxSeen
            // keeps a box that is still closing from being answered twice.
            HWND hBox = FindWindowW(L"#32770", L"WARNING!!!");
            if (hBox && IsWindowVisible(hBox) && !bBoxSeen)
            {
                wchar_t szText[512] = L"";
                // 0xFFFF is the control id of the text in a standard message box.
                GetDlgItemTextW(hBox, 0xFFFF, szText, 512);
                kBoxText = szText;
                bBoxSeen = true;
                Sleep(50);
                // Posts the command that a click on the button would produce, without waiting for
                // the box to handle it.
                PostMessageW(hBox, WM_COMMAND, static_cast<WPARAM>(iButton), 0);
                // Any answer but Yes ends the switch, so no menu will follow and waiting for one
                // would only run out the time.
                if (iButton != IDYES)
                    return;
            }
            // #32768 is the window class of popup menus.
            HWND hMenu = FindWindowW(L"#32768", nullptr);
            if (hMenu && IsWindowVisible(hMenu))
            {
                bMenuSeen = true;
                AnswerMenu(iMenuDowns, iMenuDowns ? VK_RETURN : VK_ESCAPE);
                return;
            }
            Sleep(20);
        }
    }
};
} // namespace

TEST_F(TimelineFixture, ControllerSwitchAsksOnlyWhenTheLineHasKeys)
{
    Sample();
    CSet* s = lpTimeline->GetSetData();
    // An extra line without keys, which lands in the row at 150 and gives the case in which no
    // warning should appear.
    CSet::CLine* lpEmpty = AddLine(s->GetGroup(1), L"Empty", CSet::Controller_FloatTCB);
    lpTimeline->SyncScrollbar();
    struct SCase
    {
        unsigned long g, l;
        int y, iButton, iDowns;
        bool bBox;
        unsigned long dwType, dwKeys;
    };
    // Rows: "Fade" (3 keys) at 130, "Empty" at 150. Menu items: 1 TCB, 2 Linear, 3 Int, 4 String, 5 Bool.
    const SCase kCases[] = {{1, 1, 160, IDYES, 3, false, 2, 0},
                            {1, 0, 140, IDNO, 0, true, 0, 3},
                            {1, 0, 140, IDYES, 1, true, 0, 3},
                            {1, 0, 140, IDYES, 5, true, 4, 0}};
    // The cases share the same data. "Empty" becomes Int with no question. "Fade" keeps its three
    // keys after No, and also after Yes when its present type is chosen again. Only the last case,
    // Yes and then Bool, destroys the keys, so it has to stay last.
    for (const SCase& c : kCases)
    {
        SSwitchDriver kDriver(c.iButton, c.iDowns);
        // The thread has to be running before the click, since the click does not return until the
        // box and the menu are answered.
        CDriverThread kThread([&]() { kDriver.Run(); });
        ClickAt(190, c.y);
        EXPECT_TRUE(kThread.Join());
        PumpIdle();
        EXPECT_EQ(c.bBox, kDriver.bBoxSeen) << c.y;
        if (c.bBox)
        {
            EXPECT_EQ(L"Switching controller when line has keys will force those keys to be destroy. Do you wish "
                      L"to proceed?",
                      kDriver.kBoxText);
        }
        EXPECT_EQ(c.dwType, s->GetLineControllerType(c.g, c.l));
        EXPECT_EQ(c.dwKeys, s->GetNumLineChannelNodes(c.g, c.l));
    }
    // The later cases worked on "Fade" and must not have touched this line.
    EXPECT_EQ(2u, lpEmpty->dwControllerType);
}

TEST_F(TimelineFixture, GroupMenuDeletesTheKeysOfEveryLine)
{
    Sample();
    // One Down picks the first item of the group menu. The driver starts before the right click
    // for the same reason as in the controller test.
    CDriverThread kThread([]() { AnswerMenu(1); });
    MoveTo(At(100, 60));
    SendMouse(MOUSEEVENTF_RIGHTDOWN);
    SendMouse(MOUSEEVENTF_RIGHTUP);
    // Keeps handling messages until the first line has lost its keys or 8 seconds are over.
    PumpUntil([&]() { return lpTimeline->GetSetData()->GetNumLineChannelNodes(0, 0) == 0; }, 8000);
    EXPECT_TRUE(kThread.Join());
    PumpIdle();
    // The right click was on the header of "Moves", so both of its lines are emptied while "Looks"
    // keeps its three keys.
    EXPECT_EQ(0u, lpTimeline->GetSetData()->GetNumLineChannelNodes(0, 1));
    EXPECT_EQ(3u, lpTimeline->GetSetData()->GetNumLineChannelNodes(1, 0));
    EXPECT_GE(kNotes.Count(GWM_Changed), 1);
}

TEST_F(TimelineFixture, KeysAreDrawnByTheirControllerType)
{
    CSet* s = lpTimeline->GetSetData();
    CSet::CGroup* g = AddGroup(s, L"All");
    // Only times are given here, as the picture of these keys depends on the type and the
    // selection. The second one is selected further down so that both icons can be compared.
    AddLine(g, L"Tcb", CSet::Controller_FloatTCB, {{0.25f}, {0.5f}});
    AddLine(g, L"Colour", CSet::Controller_FloatLinear4, {{0.25f, 1.0f, 0.5f, 0.0f}});
    AddLine(g, L"Flag", CSet::Controller_Bool, {{0.25f, 1.0f}, {0.5f, 0.0f}});
    // Ends the set inside the visible range, at x 560, so that the end of the Bool bar can be
    // seen.
    s->SetLength(0.75f);
    lpTimeline->SelectNode(0, 0, 1);
    SetCursorPos(1000, 900);
    lpTimeline->SyncScrollbar();
    lpTimeline->ForceRedraw();
    PumpIdle();
    CSnapshot k(lpTimeline->GetHwnd());
    const int x1 = KeyX(0.25f), x2 = KeyX(0.5f), x3 = KeyX(0.75f);
    SFoundIcon a = FindIcon(k.Dc(), x1 - 14, 68, 28, 24), b = FindIcon(k.Dc(), x2 - 14, 68, 28, 24);
    EXPECT_EQ(414, a.iIndex);
    // The icon is 20 pixels wide and centred on the key, so its left edge is 10 pixels before the
    // key's x.
    EXPECT_EQ(x1 - 10, a.x);
    EXPECT_EQ(71, a.y);
    EXPECT_EQ(416, b.iIndex); // selected
    EXPECT_EQ(x2 - 10, b.x);
    // The Linear key: a block of its colour from x - 5 to x + 5, rows 92 ... 108.
    EXPECT_EQ(Rgb(255, 127, 0), k.At(x1, 100));
    // The value 0.5 is drawn as 127, because 127.5 is cut off and not rounded up.
    EXPECT_EQ(Rgb(255, 127, 0), k.At(x1 - 4, 93));
    EXPECT_NE(Rgb(255, 127, 0), k.At(x1 + 6, 100));
    // The Bool line: true from 0 to 0.5 (no bar), false from 0.5 to the length.
    const unsigned long dwBar = Rgb(132, 200, 135);
    EXPECT_EQ(dwBar, k.At((x2 + x3) / 2 + 5, 116));
    EXPECT_EQ(dwBar, k.At(x3 - 2, 114));
    // Just past the length the bar must have stopped, although the last key is false and nothing
    // follows it.
    EXPECT_NE(dwBar, k.At(x3 + 3, 116));
    // Halfway between time 0 and the first key there is no bar either, so the time before the
    // first key takes that key's value, here true.
    EXPECT_NE(dwBar, k.At((200 + x1) / 2, 116));
    EXPECT_EQ(118, FindIcon(k.Dc(), x2 - 12, 104, 24, 24).iIndex);
}

namespace
{
// A right click at a client point whose menu is answered with Down x n and Return.
void RightClickMenu(CGui_Window* lpWindow, int x, int y, int iDowns, const std::function<bool()>& kDone)
{
    // Starts the menu driver, right clicks, and pumps messages until kDone holds or 8 seconds
    // pass. A timeout is not reported here, so the caller has to check the result itself. iDowns
    // is copied into the lambda for use on the other thread.
    CDriverThread kThread([iDowns]() { AnswerMenu(iDowns); });
    MoveTo(CHost::At(lpWindow, x, y));
    SendMouse(MOUSEEVENTF_RIGHTDOWN);
    SendMouse(MOUSEEVENTF_RIGHTUP);
    PumpUntil(kDone, 8000);
    EXPECT_TRUE(kThread.Join());
    PumpIdle();
}
} // namespace

TEST_F(TimelineFixture, KeyAreaAndLineMenusAddAKeyAndDeleteALine)
{
    Sample();
    CSet* s = lpTimeline->GetSetData();
    // The pointer is at x 400, which would be a time of about 0.42, but the new key does not take
    // its time from there.
    RightClickMenu(lpTimeline, 400, 100, 2, [&]() { return s->GetNumLineChannelNodes(0, 1) == 2; });
    ASSERT_EQ(2u, s->GetNumLineChannelNodes(0, 1)); // "Add Node": at 1.0, appended
    EXPECT_FLOAT_EQ(1.0f, (*s->GetLine(0, 1)->kChannel.GetData())[1]->fTime);
    // The line has to be selected first, because the menu item acts on the selection.
    ClickAt(100, 80);
    ASSERT_EQ(0u, lpTimeline->GetSelectedLine());
    RightClickMenu(lpTimeline, 100, 80, 2, [&]() { return s->GetNumLines(0) == 1; });
    ASSERT_EQ(1u, s->GetNumLines(0)); // "Delete Line" of the selected line
    // "Speed" moves up to index 0 when "Visible" goes. The selection is cleared, as its old index
    // would now mean another line.
    EXPECT_STREQ(L"Speed", s->GetLineName(0, 0));
    EXPECT_EQ(CGui_Timeline::None, lpTimeline->GetSelectedLine());
    EXPECT_EQ(CGui_Timeline::None, lpTimeline->GetSelectedGroup());
    // Adding the key and deleting the line each have to be reported.
    EXPECT_GE(kNotes.Count(GWM_Changed), 2);
}

// A key added by the menu goes to its place in time, so that the line still
// interpolates between neighbours: with a key at 1.5, the new one at 1.0
// comes first.
TEST_F(TimelineFixture, KeyAreaMenuAddsTheKeyInTimeOrder)
{
    Sample();
    CSet* s = lpTimeline->GetSetData();
    (*s->GetLine(0, 1)->kChannel.GetData())[0]->fTime = 1.5f;
    // The old key was just moved to 1.5, beyond the visible range, so simply appending the new key
    // at 1.0 would leave the times out of order.
    RightClickMenu(lpTimeline, 400, 100, 2, [&]() { return s->GetNumLineChannelNodes(0, 1) == 2; });
    ASSERT_EQ(2u, s->GetNumLineChannelNodes(0, 1));
    TArray<SKey>* lpKeys = s->GetLine(0, 1)->kChannel.GetData();
    EXPECT_FLOAT_EQ(1.0f, (*lpKeys)[0]->fTime);
    // The fourth value tells the keys apart: the new one has 0, and the old one still has its 7
    // and now stands second.
    EXPECT_FLOAT_EQ(0.0f, (*lpKeys)[0]->fValue[3]);
    EXPECT_FLOAT_EQ(1.5f, (*lpKeys)[1]->fTime);
    EXPECT_FLOAT_EQ(7.0f, (*lpKeys)[1]->fValue[3]);
}
