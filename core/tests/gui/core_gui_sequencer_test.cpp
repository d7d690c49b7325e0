// The sequencer on one shared window, used as a host would: playing, tracks
// made through the API and chosen by clicks in the timeline, the editor
// shown for each controller type at each layout's split, edits flowing back
// into the set, the range editor changing the saved length, track-set files
// (a failed import keeps the current file) and moving all keys to the start.
#include <windows.h>

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "core_gui.h"
#include "core_gui_floatworkspace.h"
#include "core_gui_gradienteditor.h"
#include "core_gui_sequencer.h"
#include "core_gui_spliner.h"
#include "core_gui_timeline.h"
#include "core_test_files.h"
#include "core_test_gui.h"
#include "core_test_snapshot.h"

using namespace guitest;

namespace
{
typedef TChannelList<float, 4>::SData SKey;

void AddKeys(TChannelList<float, 4>& c, std::initializer_list<float> kTimes)
{
    for (float t : kTimes)
    {
        SKey* k = c.Add();
        k->fTime = t;
        k->fValue[0] = k->fValue[1] = k->fValue[2] = 0.0f;
        k->fValue[3] = t;
    }
}

// 1000 x 600: the timeline's rows start at its top (y 71 in the sequencer).
class SequencerFixture : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        lpHost = new CHost(20, 20, 1010, 610);
        lpSequencer = lpHost->lpWindow->AddSequencer(5, 0xF801, 0);
        lpSequencer->SetPosition(0, 0, 1000, 600);
    }
    static void TearDownTestSuite()
    {
        delete lpHost;
        lpHost = nullptr;
    }
    // The host's recorder points at this test's list only while the test runs.
    void TearDown() override { lpHost->lpWindow->SetMessageFunction(nullptr, nullptr); }
    void SetUp() override
    {
        kNotes.Attach(lpHost->lpWindow);
        lpSequencer->Clear();
        lpSequencer->SetLayout(0);
        lpSequencer->SetMaxRange(5.0f);
        lpSequencer->SetCurrentRange(0.0f);
        unsigned long g = lpSequencer->CreateGroup(L"Camera", L"the camera", 0, 0, 0x63616d31);
        lpSequencer->CreateLine(g, L"Height", CSys_ChannelSetData::Controller_FloatTCB, 0);
        lpSequencer->CreateLine(g, L"Tint", CSys_ChannelSetData::Controller_FloatLinear4, 0);
        lpSequencer->CreateLine(g, L"Cut", CSys_ChannelSetData::Controller_Int, 0);
        TChannelList<float, 4> c;
        AddKeys(c, {1.0f, 2.0f, 4.0f});
        for (unsigned long l = 0; l < 3; ++l)
            lpSequencer->SetLineChannel(g, l, &c);
        lpSequencer->Resize();
        SetForegroundWindow(lpHost->Hwnd());
        PumpIdle();
        kNotes.Clear();
        kNotes.Attach(lpHost->lpWindow);
    }
    static void SelectLine(unsigned long l)
    {
        CGui_Timeline* t = lpSequencer->GetTimelineView();
        int y = t->GetGroupHeight() + static_cast<int>(l) * t->GetLineHeight() + t->GetLineHeight() / 2;
        Click(CHost::At(t, 100, y));
        PumpIdle();
    }
    static RECT InSequencer(CGui_Window* w)
    {
        RECT r{0, 0, 0, 0};
        GetWindowRect(w->GetHwnd(), &r);
        MapWindowPoints(HWND_DESKTOP, lpSequencer->GetHwnd(), reinterpret_cast<POINT*>(&r), 2);
        return r;
    }
    static CHost* lpHost;
    static CGui_Sequencer* lpSequencer;
    SNotifications kNotes;
};
CHost* SequencerFixture::lpHost = nullptr;
CGui_Sequencer* SequencerFixture::lpSequencer = nullptr;
} // namespace

TEST_F(SequencerFixture, PlayingNormalMirrorBackwardPauseStopAndSpeedStayInsideTheSet)
{
    struct SCase
    {
        unsigned long dwButton; // transport button pressed first
        float fStart, fStep;
        float fAfter1, fAfter2;
    };
    // Buttons: 4 Play, 5 Pause, 6 Stop, 8 Normal, 9 Mirror, 10 Backward.
    const SCase kCases[] = {
        {8, 4.5f, 0.6f, 0.0f, 0.6f},  // past 5 restarts at exactly 0
        {9, 4.5f, 0.6f, 5.0f, 4.4f},  // held at the end, then backward
        {10, 0.3f, 0.6f, 5.0f, 4.4f}, // below 0 jumps to the end
        {5, 2.0f, 0.6f, 2.0f, 2.0f},  // paused
        {6, 2.0f, 0.6f, 0.0f, 0.0f},  // stopped
        {8, 2.0f, -3.0f, 0.0f, 0.0f}, // a negative step stays inside
        {8, 2.0f, 1e30f, 0.0f, 0.0f}, // so does a huge one
    };
    for (const SCase& c : kCases)
    {
        SendMessageW(lpSequencer->GetHwnd(), GWM_Click, 4, 0);
        SendMessageW(lpSequencer->GetHwnd(), GWM_Click, 8, 0);
        SendMessageW(lpSequencer->GetHwnd(), GWM_Click, c.dwButton, 0);
        lpSequencer->SetCurrentRange(c.fStart);
        lpSequencer->MoveTime(c.fStep);
        EXPECT_NEAR(c.fAfter1, lpSequencer->GetCurrentRange(), 1e-5f) << c.dwButton << " " << c.fStep;
        lpSequencer->MoveTime(c.fStep);
        EXPECT_NEAR(c.fAfter2, lpSequencer->GetCurrentRange(), 1e-5f) << c.dwButton << " " << c.fStep;
    }
    // Mirror below 0 runs forward again.
    SendMessageW(lpSequencer->GetHwnd(), GWM_Click, 4, 0);
    SendMessageW(lpSequencer->GetHwnd(), GWM_Click, 9, 0);
    lpSequencer->SetCurrentRange(4.8f);
    lpSequencer->MoveTime(0.5f);
    lpSequencer->SetCurrentRange(0.2f);
    lpSequencer->MoveTime(0.5f);
    EXPECT_EQ(0.0f, lpSequencer->GetCurrentRange());
    lpSequencer->MoveTime(0.5f);
    EXPECT_NEAR(0.5f, lpSequencer->GetCurrentRange(), 1e-6f);
    // A maximum range of 0 keeps the position at 0.
    lpSequencer->SetMaxRange(0.0f);
    SendMessageW(lpSequencer->GetHwnd(), GWM_Click, 10, 0);
    lpSequencer->MoveTime(3.0f);
    EXPECT_EQ(0.0f, lpSequencer->GetCurrentRange());
    // Every view holds the same position.
    lpSequencer->SetMaxRange(5.0f);
    lpSequencer->SetCurrentRange(1.25f);
    EXPECT_EQ(1.25f, lpSequencer->GetSplinerView()->GetCurrentRange());
    EXPECT_EQ(1.25f, lpSequencer->GetGradientView()->GetCurrentRange());
    EXPECT_EQ(1.25f, lpSequencer->GetRangeView()->GetCurrentRange());
}

TEST_F(SequencerFixture, TheLayoutMenuSpeedsScaleTheStep)
{
    // "Speed 200%" is the eighth entry (five layouts, then 1000%, 500%, 200%).
    CDriverThread kDriver([]() {
        AnswerMenu(8);
    });
    Click(CHost::At(lpSequencer->GetButton(2), 50, 10));
    PumpUntil([]() { return lpSequencer->GetSpeed() != 1.0f; }, 8000);
    EXPECT_TRUE(kDriver.Join());
    EXPECT_EQ(2.0f, lpSequencer->GetSpeed());
    SendMessageW(lpSequencer->GetHwnd(), GWM_Click, 4, 0);
    SendMessageW(lpSequencer->GetHwnd(), GWM_Click, 8, 0);
    lpSequencer->SetCurrentRange(1.0f);
    lpSequencer->MoveTime(0.5f);
    EXPECT_FLOAT_EQ(2.0f, lpSequencer->GetCurrentRange());
}

// The TCB line shows the spline editor at each layout's split, the Linear
// line the gradient editor, the Int line neither.
TEST_F(SequencerFixture, ChosenLinesShowTheirEditorAtTheSplitOfEachLayout)
{
    SelectLine(0);
    ASSERT_EQ(0u, lpSequencer->GetTimelineView()->GetSelectedLine());
    const int H = 600;
    const int kSplits[5] = {(H - 24) / 2, (H - 24) / 3, (2 * H - 48) / 3, (H - 24) / 4, (3 * H - 72) / 4};
    for (unsigned long dwLayout = 0; dwLayout < 5; ++dwLayout)
    {
        lpSequencer->SetLayout(dwLayout);
        PumpIdle();
        ASSERT_TRUE(IsWindowVisible(lpSequencer->GetSplinerView()->GetHwnd()));
        RECT s = InSequencer(lpSequencer->GetSplinerView()), t = InSequencer(lpSequencer->GetTimelineView());
        EXPECT_EQ(kSplits[dwLayout] + 70, s.top) << dwLayout;
        EXPECT_EQ(H - 3, s.bottom) << dwLayout;
        EXPECT_EQ(71 + kSplits[dwLayout], t.bottom) << dwLayout;
        EXPECT_FALSE(IsWindowVisible(lpSequencer->GetGradientView()->GetHwnd()));
    }
    // The spline editor holds the line's keys.
    EXPECT_EQ(3u, lpSequencer->GetSplinerView()->GetSplineData(0)->GetData()->GetNumItems());
    lpSequencer->SetLayout(0);
    SelectLine(1);
    EXPECT_TRUE(IsWindowVisible(lpSequencer->GetGradientView()->GetHwnd()));
    EXPECT_FALSE(IsWindowVisible(lpSequencer->GetSplinerView()->GetHwnd()));
    RECT g = InSequencer(lpSequencer->GetGradientView());
    EXPECT_EQ(H - 104, g.top);
    EXPECT_EQ(3u, lpSequencer->GetGradientView()->GetGradient()->GetData()->GetNumItems());
    SelectLine(2);
    EXPECT_FALSE(IsWindowVisible(lpSequencer->GetGradientView()->GetHwnd()));
    EXPECT_FALSE(IsWindowVisible(lpSequencer->GetSplinerView()->GetHwnd()));
    EXPECT_EQ(H - 2, InSequencer(lpSequencer->GetTimelineView()).bottom);
}

// A key dragged in the spline editor changes the line; the host hears of it.
TEST_F(SequencerFixture, SplineEditsReachTheLineAndTheHost)
{
    SelectLine(0);
    CGui_Spliner* s = lpSequencer->GetSplinerView();
    ASSERT_TRUE(IsWindowVisible(s->GetHwnd()));
    kNotes.Clear();
    POINT p = s->KeyPixel(*(*s->GetSplineData(0)->GetData())[1]);
    LeftDrag(CHost::At(s, p.x, p.y), 0, -30);
    PumpIdle();
    TChannelList<float, 4> c;
    ASSERT_EQ(Res_Ok, lpSequencer->GetLineChannel(0, 0, &c));
    EXPECT_GT((*c.GetData())[1]->fValue[3], 2.0f);
    EXPECT_EQ((*s->GetSplineData(0)->GetData())[1]->fValue[3], (*c.GetData())[1]->fValue[3]);
    bool bChanged = false;
    for (const auto& e : kNotes.kEntries)
        bChanged = bChanged || (e.uMessage == GWM_Changed && e.qwParam == 5 && e.qlParam == 0);
    EXPECT_TRUE(bChanged);
}

TEST_F(SequencerFixture, TheRangeEditorsMaximumMarkerSetsTheSavedLength)
{
    CTestFiles kFiles;
    lpSequencer->SetMaxRange(4.0f);
    lpSequencer->GetTimelineView()->GetSetData()->SetLength(4.0f);
    CGui_RangeEditor* r = lpSequencer->GetRangeView();
    int x = r->ColumnOf(r->GetWidth(), r->GetHeight(), 4.0f);
    LeftDrag(CHost::At(r, x, 40), -80, 0);
    PumpIdle();
    const float fLength = lpSequencer->GetSetData()->GetLength();
    EXPECT_LT(fLength, 3.8f);
    EXPECT_GT(fLength, 2.5f);
    EXPECT_EQ(fLength, lpSequencer->GetMaxRange());
    EXPECT_EQ(fLength, lpSequencer->GetGradientView()->GetMaxRange());
    std::wstring kPath = kFiles.Path(L"length.animation");
    ASSERT_EQ(Res_Ok, lpSequencer->SaveToFile(kPath.c_str()));
    CGui_Timeline kRead;
    ASSERT_EQ(Res_Ok, kRead.LoadFromFile(kPath.c_str(), nullptr));
    EXPECT_EQ(fLength, kRead.GetSetData()->GetLength());
}

TEST_F(SequencerFixture, TrackFilesRoundTripAndAFailedImportKeepsTheCurrentFile)
{
    CTestFiles kFiles;
    const wchar_t* lpPath = L"animations\\test_round.animation";
    ASSERT_EQ(Res_Ok, lpSequencer->ExportTrackTo(lpPath));
    EXPECT_EQ(std::wstring(lpPath), lpSequencer->GetCurrentFile());
    std::vector<unsigned char> kSaved = CTestFiles::Read(lpPath);
    // The sample track set is this one (KYR_WRITE_SAMPLES=1 makes it anew in build/run).
    if (GetEnvironmentVariableW(L"KYR_WRITE_SAMPLES", nullptr, 0))
        CopyFileW(lpPath, L"animations\\sequencer_sample.animation", FALSE);
    EXPECT_EQ(CTestFiles::Read(L"animations\\sequencer_sample.animation"), kSaved);
    lpSequencer->Clear();
    EXPECT_EQ(0u, lpSequencer->GetNumGroups());
    ASSERT_EQ(Res_Ok, lpSequencer->ImportTrackFrom(lpPath));
    EXPECT_EQ(1u, lpSequencer->GetNumGroups());
    EXPECT_EQ(3u, lpSequencer->GetNumLines(0));
    EXPECT_EQ(0x63616d31u, lpSequencer->GetGroupType(0));
    EXPECT_EQ(std::wstring(L"Tint"), lpSequencer->GetLineName(0, 1));
    // Export after the import writes the same file again, without a dialog.
    DeleteFileW(lpPath);
    ASSERT_EQ(Res_Ok, lpSequencer->ExportTrack());
    EXPECT_EQ(kSaved, CTestFiles::Read(lpPath));
    {
        CLogCapture kLog(L"sequencer_import_log.txt");
        EXPECT_EQ(Res_Error, lpSequencer->ImportTrackFrom(L"animations\\no such set.animation"));
        EXPECT_TRUE(kLog.Contains(L"cannot read the track set"));
    }
    EXPECT_EQ(std::wstring(lpPath), lpSequencer->GetCurrentFile());
    DeleteFileW(lpPath);
    // Bad indexes.
    TChannelList<float, 4> c;
    EXPECT_EQ(0xFFFFFFFFu, lpSequencer->GetNumLines(7));
    EXPECT_EQ(0xFFFFFFFFu, lpSequencer->GetGroupType(7));
    EXPECT_EQ(0xFFFFFFFFu, lpSequencer->GetNumLineChannelNodes(0, 9));
    EXPECT_EQ(nullptr, lpSequencer->GetGroupName(7));
    EXPECT_EQ(nullptr, lpSequencer->GetLineName(0, 9));
    EXPECT_EQ(0xFFFFFFFFu, lpSequencer->CreateLine(7, L"x", 0, 0));
    EXPECT_NE(Res_Ok, lpSequencer->GetLineChannel(0, 9, &c));
    EXPECT_NE(Res_Ok, lpSequencer->SetLineChannel(0, 0, nullptr));
}

TEST_F(SequencerFixture, MoveAllKeysToStartAnsweredYes)
{
    bool bSeen = false;
    CDriverThread kDriver([&bSeen]() {
        HWND hBox = nullptr;
        WaitUntil([&]() { return (hBox = FindWindowW(L"#32770", L"WARNING!!!")) != nullptr; }, 8000);
        if (!hBox)
            return;
        bSeen = true;
        Sleep(100);
        PostMessageW(hBox, WM_COMMAND, IDYES, 0);
    });
    EXPECT_EQ(Res_Ok, lpSequencer->MoveAllKeysToStart());
    EXPECT_TRUE(kDriver.Join());
    EXPECT_TRUE(bSeen);
    TChannelList<float, 4> c;
    ASSERT_EQ(Res_Ok, lpSequencer->GetLineChannel(0, 2, &c));
    EXPECT_EQ(0.0f, (*c.GetData())[0]->fTime);
    EXPECT_EQ(3.0f, (*c.GetData())[2]->fTime);
    EXPECT_EQ(3.0f, lpSequencer->GetMaxRange());
    EXPECT_EQ(3.0f, lpSequencer->GetSetData()->GetLength());
}

// A play step repaints only around the old and new position: what it leaves
// on the screen there is what a full repaint draws (the old line gone, the
// keys it crossed whole, the new line drawn).
TEST_F(SequencerFixture, APlayStepLeavesTheViewsAsAFullRepaintDraws)
{
    SendMessageW(lpSequencer->GetHwnd(), GWM_Click, 4, 0);
    SendMessageW(lpSequencer->GetHwnd(), GWM_Click, 8, 0);
    const float fOld = 0.98f; // on the marks of the keys at 1
    lpSequencer->SetCurrentRange(fOld);
    lpSequencer->Redraw();
    PumpIdle();
    lpSequencer->MoveTime(1.0f);
    const float fNew = lpSequencer->GetCurrentRange();
    ASSERT_GT(fNew, fOld + 0.5f);
    PumpIdle();
    CGui_Window* lpViews[2] = {lpSequencer->GetTimelineView(), lpSequencer->GetRangeView()};
    for (CGui_Window* v : lpViews)
    {
        RECT r{0, 0, 0, 0};
        GetClientRect(v->GetHwnd(), &r);
        CGui_FloatWorkspace* lpSpace = dynamic_cast<CGui_FloatWorkspace*>(v);
        const int xOld = lpSpace->ColumnOf(r.right, r.bottom, fOld);
        const int xNew = lpSpace->ColumnOf(r.right, r.bottom, fNew);
        CSnapshot kStep(v->GetHwnd());
        v->Redraw();
        PumpIdle();
        CSnapshot kFull(v->GetHwnd());
        EXPECT_GT(kFull.Count(Rgb(0, 255, 0), xNew - 2, 0, xNew + 3, r.bottom), 10) << v->GetID();
        EXPECT_EQ(0, kFull.Count(Rgb(0, 255, 0), xOld - 2, 0, xOld + 3, r.bottom)) << v->GetID();
        int iDiffering = 0;
        for (int x0 : {xOld, xNew})
            for (int y = 0; y < r.bottom; ++y)
                for (int x = x0 - 15; x <= x0 + 15; ++x)
                    iDiffering += kStep.At(x, y) != kFull.At(x, y) ? 1 : 0;
        EXPECT_EQ(0, iDiffering) << v->GetID();
    }
}
