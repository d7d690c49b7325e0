// The spline editor on one shared window: Ctrl-drags stopped by the key
// proximity, the value boxes clamped, zoom boxes, Space, the files (lists
// that name more splines than exist, files without keys or sorted keys), and
// the curve, tangent handles and toolbar read back as pixels.
#include <windows.h>

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "core_gui.h"
#include "core_gui_spliner.h"
#include "core_test_files.h"
#include "core_test_gui.h"
#include "core_test_snapshot.h"

using namespace guitest;

namespace
{
// fValue[0] to fValue[2] hold tension, continuity and bias, and fValue[3] holds the value that the
// curve shows.
typedef CGui_Spliner::Key SKey;

// 700 x 500 with the default insets: the work area is 500 x 400 from (100, 40);
// key pixel (100 + floor(500 t), 440 - floor(400 v)).
class SplinerFixture : public ::testing::Test
{
protected:
    // One host and one spliner serve the whole suite, so whatever a test changes on them is still
    // there when the next test starts; SetUp has to undo it.
    static void SetUpTestSuite()
    {
        lpHost = new CHost(40, 300, 760, 560);
        lpSpliner = lpHost->lpWindow->AddSpliner(12, 0x7901, 0);
        // This size fixes the pixel numbers in the tests: the toolbar row at y 475, the value
        // boxes below y 448 and the work area used by Px and Py.
        lpSpliner->SetPosition(0, 0, 700, 500);
    }
    static void TearDownTestSuite()
    {
        // The spliner is a child of the host's window and goes with it, so it must not be deleted
        // separately.
        delete lpHost;
        lpHost = nullptr;
    }
    // Brings the shared spliner back to a known state: no splines, a range of 0 to 1 on both axes,
    // and Move mode. The zoom test leaves another range and the Add mode test another mode, so a
    // setting that a new test changes belongs here too.
    void SetUp() override
    {
        lpSpliner->DeleteAll();
        lpSpliner->SetLower(CMath_Vector2(0, 0));
        lpSpliner->SetUpper(CMath_Vector2(1, 1));
        lpSpliner->SetEditMode(CGui_Spliner::Mode_Move);
        // Small enough to be out of the way; the drag test raises it to 0.01 to see the stop.
        lpSpliner->SetMaxKeyProximity(0.000001f);
        lpSpliner->SetFlags(0);
        kNotes.Clear();
        kNotes.Attach(lpHost->lpWindow);
    }
    // One spline of the given keys (time, value), red, without a name.
    TChannelList<float, 4>* Spline(std::vector<std::pair<float, float>> kKeys, CMath_Color c = CMath_Color(1, 0, 0, 1))
    {
        // CreateSpline makes the first key itself from the value given, so kKeys must not be empty
        // and the loop below starts at 1. That key's time is set after the loop.
        lpSpliner->CreateSpline(c, L"", kKeys[0].second);
        TChannelList<float, 4>* lpChannel = lpSpliner->GetSplineData(lpSpliner->GetNumSplines() - 1);
        for (size_t i = 1; i < kKeys.size(); ++i)
        {
            SKey* k = lpChannel->Add();
            k->fTime = kKeys[i].first;
            k->fValue[0] = k->fValue[1] = k->fValue[2] = 0.0f;
            k->fValue[3] = kKeys[i].second;
        }
        (*lpChannel->GetData())[0]->fTime = kKeys[0].first;
        // The times were written straight into the keys, so the channel has to be sorted before
        // anything looks up neighbours or interpolates.
        lpChannel->SortData(nullptr);
        return lpChannel;
    }
    // Time to a column of the control: 0.5 gives 100 + 250 = 350.
    static int Px(float t) { return 100 + static_cast<int>(std::floor(500.0f * t)); }
    // Rows grow downwards while values grow upwards, hence the subtraction: 0.5 gives 440 - 200 =
    // 240.
    static int Py(float v) { return 440 - static_cast<int>(std::floor(400.0f * v)); }
    static POINT At(int x, int y) { return CHost::At(lpSpliner, x, y); }
    static void ClickAt(int x, int y)
    {
        Click(At(x, y));
        PumpIdle();
    }
    // Parks the cursor at a fixed screen point first, so that a key or button under the mouse does
    // not change the pixels read afterwards.
    static void Repaint()
    {
        SetCursorPos(1600, 100);
        lpSpliner->ForceRedraw();
        PumpIdle();
    }

    static CHost* lpHost;
    static CGui_Spliner* lpSpliner;
    SNotifications kNotes;
};
CHost* SplinerFixture::lpHost = nullptr;
CGui_Spliner* SplinerFixture::lpSpliner = nullptr;
} // namespace

TEST_F(SplinerFixture, CtrlDragStopsAtTheNeighbourPlusTheProximity)
{
    TChannelList<float, 4>* c = Spline({{0.0f, 0.5f}, {0.4f, 0.5f}, {0.8f, 0.5f}});
    lpSpliner->SetMaxKeyProximity(0.01f);
    // 300 pixels left is 0.6 in time, which would take the key from 0.4 to -0.2, past its
    // neighbour at 0. It stops at 0 + 0.01.
    LeftDrag(At(Px(0.4f), Py(0.5f)), -300, 0, true);
    ASSERT_EQ(1u, lpSpliner->GetNumSelected());
    EXPECT_FLOAT_EQ(0.01f, (*c->GetData())[1]->fTime);
    EXPECT_FLOAT_EQ(0.5f, (*c->GetData())[1]->fValue[3]); // Ctrl moves the time only
    // The drag starts where the first one left the key. 600 pixels right is 1.2 in time, so the
    // key stops below the neighbour at 0.8, at 0.8 - 0.01.
    LeftDrag(At(Px(0.01f), Py(0.5f)), 600, 0, true);
    EXPECT_FLOAT_EQ(0.79f, (*c->GetData())[1]->fTime);
    // Without Ctrl the value follows: 40 pixels up is 0.1.
    LeftDrag(At(Px(0.79f), Py(0.5f)), 0, -40, false, 2);
    // One pixel is 1/400 = 0.0025 in value, so the tolerance allows for one pixel of rounding.
    EXPECT_NEAR(0.6f, (*c->GetData())[1]->fValue[3], 0.003f);
    EXPECT_FLOAT_EQ(0.79f, (*c->GetData())[1]->fTime);
    EXPECT_GE(kNotes.Count(GWM_Changed), 3);
}

TEST_F(SplinerFixture, TheBiasBoxDraggedUpSixHundredPixelsStopsAtOne)
{
    TChannelList<float, 4>* c = Spline({{0.2f, 0.5f}, {0.6f, 0.5f}});
    ClickAt(Px(0.6f), Py(0.5f));
    ASSERT_EQ(1u, lpSpliner->GetNumSelected());
    // Box 2 (bias) covers x 385 ... 524 between y 448 and 470.
    LeftDrag(At(450, 460), 0, -600, false, 6);
    EXPECT_FLOAT_EQ(1.0f, lpSpliner->GetCurrentBias());
    EXPECT_FLOAT_EQ(1.0f, (*c->GetData())[1]->fValue[2]);
    EXPECT_EQ(0.0f, (*c->GetData())[1]->fValue[0]);
    EXPECT_EQ(0.0f, (*c->GetData())[0]->fValue[2]); // not selected
    // The mouse ends at y -140 after crossing the work area, yet the key stays put: the drag
    // belongs to the box in which it began.
    EXPECT_FLOAT_EQ(0.6f, (*c->GetData())[1]->fTime);
}

TEST_F(SplinerFixture, ZoomBoxesOfOnePixelDoNotZoom)
{
    Spline({{0.0f, 0.5f}});
    // Toolbar buttons stand 21 pixels apart from x 101, and adding 10 hits the middle of one: here
    // x 195, y 485.
    ClickAt(100 + 1 + 21 * 4 + 10, 500 - 15); // toolbar button 4
    ASSERT_EQ(CGui_Spliner::Mode_ZoomBox, lpSpliner->GetEditMode());
    // One box is a single pixel wide and the other a single pixel high, so that each axis is tried
    // alone.
    LeftDrag(At(300, 200), 1, 40);
    LeftDrag(At(300, 200), 40, 1);
    EXPECT_FLOAT_EQ(0.0f, lpSpliner->GetLower().x);
    EXPECT_FLOAT_EQ(1.0f, lpSpliner->GetUpper().y);
    // (300, 200) to (400, 300): times 0.4 ... 0.6, values 0.35 ... 0.6.
    LeftDrag(At(300, 200), 100, 100);
    // (300 - 100) / 500 = 0.4 and (440 - 200) / 400 = 0.6 for the first corner, 0.6 and 0.35 for
    // the second. The top row of the box gives the upper value.
    EXPECT_NEAR(0.4f, lpSpliner->GetLower().x, 1e-4f);
    EXPECT_NEAR(0.6f, lpSpliner->GetUpper().x, 1e-4f);
    EXPECT_NEAR(0.35f, lpSpliner->GetLower().y, 1e-4f);
    EXPECT_NEAR(0.6f, lpSpliner->GetUpper().y, 1e-4f);
}

TEST_F(SplinerFixture, SpaceSelectsAllThenNoneAndAddModeAddsAndDeletes)
{
    TChannelList<float, 4>* c = Spline({{0.1f, 0.2f}, {0.5f, 0.5f}, {0.9f, 0.7f}});
    ClickAt(Px(0.5f), Py(0.5f));
    // Backspace drops the selection but not the key: Space finds all three again below.
    Tap(VK_BACK);
    PumpIdle();
    EXPECT_EQ(0u, lpSpliner->GetNumSelected());
    Tap(VK_SPACE);
    PumpIdle();
    EXPECT_EQ(3u, lpSpliner->GetNumSelected());
    Tap(VK_SPACE);
    PumpIdle();
    EXPECT_EQ(0u, lpSpliner->GetNumSelected());
    lpSpliner->SetEditMode(CGui_Spliner::Mode_Add);
    // A click on an empty spot in Add mode inserts a key there. It lands at index 1 because the
    // keys stay in order of time, between 0.1 and 0.5.
    ClickAt(Px(0.3f), Py(0.25f));
    ASSERT_EQ(4u, c->GetData()->GetNumItems());
    EXPECT_NEAR(0.3f, (*c->GetData())[1]->fTime, 0.003f);
    EXPECT_NEAR(0.25f, (*c->GetData())[1]->fValue[3], 0.003f);
    // The move is handled before the button goes down, so the control already knows which key lies
    // under the cursor. Ctrl with a click on a key in Add mode deletes it; false presses the Ctrl
    // key and true releases it.
    MoveTo(At(Px(0.9f), Py(0.7f)));
    PumpIdle(30);
    Key(VK_CONTROL, false);
    SendMouse(MOUSEEVENTF_LEFTDOWN);
    SendMouse(MOUSEEVENTF_LEFTUP);
    Key(VK_CONTROL, true);
    PumpIdle();
    // The keys left are 0.1, 0.3 and 0.5, so index 2 is now the former middle key.
    ASSERT_EQ(3u, c->GetData()->GetNumItems());
    EXPECT_NEAR(0.5f, (*c->GetData())[2]->fTime, 1e-5f);
}

TEST_F(SplinerFixture, ListsLoadOnlyAsManySplinesAsExistAndFilesAreTidied)
{
    CTestFiles kFiles;
    // An addnode line gives the time first and the value last, with tension, continuity and bias
    // between them. The list holds three splines for the two that exist; the third is passed over
    // and the load still succeeds.
    std::wstring kList =
        kFiles.WithBytes(L"three.splinelist", Ascii("addspline:\r\n\t{\r\n\taddnode: 0.5 0 0 0 1\r\n\t}\r\n"
                                                    "addspline:\r\n\t{\r\n\taddnode: 0.25 0 0 0 2\r\n"
                                                    "\taddnode: 0.75 0 0 0 3\r\n\t}\r\n"
                                                    "addspline:\r\n\t{\r\n\taddnode: 0.1 0 0 0 9\r\n\t}\r\n"));
    Spline({{0.0f, 0.0f}});
    Spline({{0.0f, 0.0f}});
    ASSERT_EQ(Res_Ok, lpSpliner->LoadSplineList(kList.c_str()));
    EXPECT_EQ(2u, lpSpliner->GetNumSplines());
    EXPECT_EQ(1u, lpSpliner->GetSplineData(0)->GetData()->GetNumItems());
    ASSERT_EQ(2u, lpSpliner->GetSplineData(1)->GetData()->GetNumItems());
    EXPECT_EQ(3.0f, (*lpSpliner->GetSplineData(1)->GetData())[1]->fValue[3]);

    // Written and read back as they stand.
    std::wstring kOut = kFiles.Path(L"out.splinelist");
    ASSERT_EQ(Res_Ok, lpSpliner->SaveSplineList(kOut.c_str()));
    // Emptied so that the two keys counted after the reload can only come from the saved file.
    lpSpliner->GetSplineData(1)->DeleteAll();
    ASSERT_EQ(Res_Ok, lpSpliner->LoadSplineList(kOut.c_str()));
    EXPECT_EQ(2u, lpSpliner->GetSplineData(1)->GetData()->GetNumItems());

    // A spline file of unsorted keys and a time that is not a number.
    CLogCapture kLog(L"spliner_files.log");
    std::wstring kOne =
        kFiles.WithBytes(L"one.spline", Ascii("\t{\r\n\taddnode: 0.9 0 0 0 1\r\n\taddnode: nan 0 0 0 5\r\n"
                                              "\taddnode: 0.2 0 0 0 2\r\n\t}\r\n"));
    // LoadSpline replaces the keys of the current spline, so the choice made here decides where
    // one.spline and empty.spline go.
    lpSpliner->SetCurrentSpline(0);
    ASSERT_EQ(Res_Ok, lpSpliner->LoadSpline(kOne.c_str()));
    TArray<SKey>* k = lpSpliner->GetSplineData(0)->GetData();
    // Three nodes went in; the one whose time is nan is dropped and the other two come back sorted
    // by time.
    ASSERT_EQ(2u, k->GetNumItems());
    EXPECT_FLOAT_EQ(0.2f, (*k)[0]->fTime);
    EXPECT_FLOAT_EQ(0.9f, (*k)[1]->fTime);
    std::wstring kEmpty = kFiles.WithBytes(L"empty.spline", Ascii("\t{\r\n\t}\r\n"));
    // A file without keys counts as loaded; the log lines checked below are its sole complaint.
    ASSERT_EQ(Res_Ok, lpSpliner->LoadSpline(kEmpty.c_str()));
    // (Reading the log closes it: every line is looked for after the loads.)
    std::wstring kText = kLog.Text();
    EXPECT_NE(std::wstring::npos, kText.find(L"without a finite time dropped from"));
    EXPECT_NE(std::wstring::npos, kText.find(L"no keys in"));
    EXPECT_NE(std::wstring::npos, kText.find(L"empty.spline"));
    Repaint(); // a spline without keys draws
    EXPECT_NE(Res_Ok, lpSpliner->LoadSpline(kFiles.Path(L"missing.spline").c_str()));
}

TEST_F(SplinerFixture, CurvePixelsLieAtTheirTcbValues)
{
    TChannelList<float, 4>* c = Spline({{0.0f, 0.2f}, {0.5f, 0.8f}, {1.0f, 0.3f}});
    Repaint();
    CSnapshot s(lpSpliner->GetHwnd());
    unsigned long dwCursor = Channel_NoCursor;
    int iChecked = 0;
    for (int px = 10; px < 500; px += 10)
    {
        // Leaves out px 240, 250, 260 and 490. That keeps 45 of the 49 columns, so the count
        // checked after the loop proves that the scan really ran.
        if (std::abs(px - 250) < 15 || std::abs(px - 500) < 15)
            continue; // the keys' icons
        float v = c->GetTCBInterpolation(static_cast<float>(px) / 500.0f, 3, dwCursor);
        EXPECT_EQ(Rgb(255, 0, 0), s.At(100 + px, Py(v))) << px;
        ++iChecked;
    }
    EXPECT_GT(iChecked, 40);
    // The key's icon is looked for in a 24 x 24 cell that begins 12 pixels left of the key and 11
    // above it.
    EXPECT_EQ(414, FindIcon(s.Dc(), Px(0.5f) - 12, Py(0.8f) - 11, 24, 24).iIndex);
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(160 + i, FindIcon(s.Dc(), 100 + 1 + 21 * i, 475, 20, 20).iIndex);
}

TEST_F(SplinerFixture, TangentBoxesStandAtTheEndsOfTheFormula)
{
    TChannelList<float, 4>* c = Spline({{0.0f, 0.2f}, {0.5f, 0.5f}, {0.8f, 0.9f}});
    SKey* k = (*c->GetData())[1];
    k->fValue[0] = 0.2f; // tension
    k->fValue[1] = -0.3f;
    k->fValue[2] = 0.4f;
    ClickAt(Px(0.5f), Py(0.5f));
    ASSERT_EQ(1u, lpSpliner->GetNumSelected());
    Repaint();
    // u and r are the time and value of the middle key, A and P those of the key before it, N and
    // Q those of the key after it.
    const float T = 0.2f, C = -0.3f, B = 0.4f, u = 0.5f, r = 0.5f, A = 0.0f, P = 0.2f, N = 0.8f, Q = 0.9f;
    float d0 = (r - P) * (1 - T), d1 = (Q - r) * (1 - T);
    // The outgoing slope is weighted by the gap to the next key: d0 = 0.24 and d1 = 0.32 give D =
    // 0.4848 * 0.3 / 0.8 / 30, about 0.006. G uses the gap to the previous key and comes to about
    // 0.012.
    float D = ((1 + C) * (1 + B) * d0 + (1 - C) * (1 - B) * d1) * 0.5f * 2 * (N - u) / (N - A) / 30;
    float G = ((1 - C) * (1 + B) * d0 + (1 + C) * (1 - B) * d1) * 0.5f * 2 * (u - A) / (N - A) / 30;
    int x = Px(0.5f), y = Py(0.5f);
    POINT kRight, kLeft;
    ASSERT_EQ(Res_Ok, lpSpliner->GetTangentEnds(0, 1, kRight, kLeft));
    EXPECT_EQ(x + 30, kRight.x);
    EXPECT_EQ(y - static_cast<int>(std::floor(D)), kRight.y);
    EXPECT_EQ(x - 30, kLeft.x);
    EXPECT_EQ(y + static_cast<int>(std::floor(G)), kLeft.y);
    CSnapshot s(lpSpliner->GetHwnd());
    const unsigned long dwHandle = Rgb(47, 80, 75);
    // Count leaves out the right and bottom edges, so -2 to +3 is a 5 x 5 square, and 25 hits mean
    // that it is filled.
    EXPECT_EQ(25, s.Count(dwHandle, kRight.x - 2, kRight.y - 2, kRight.x + 3, kRight.y + 3));
    EXPECT_EQ(25, s.Count(dwHandle, kLeft.x - 2, kLeft.y - 2, kLeft.x + 3, kLeft.y + 3));

    // Three keys at one time (as Add mode can make them): the middle one's handles are flat.
    lpSpliner->DeleteAll();
    // N - A is 0 for these keys, so the formula above would divide by zero; the ends are expected
    // level with the key instead.
    Spline({{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}});
    // Selected by index, because a click could not tell apart three keys on one pixel.
    lpSpliner->Select(0, 1);
    ASSERT_EQ(Res_Ok, lpSpliner->GetTangentEnds(0, 1, kRight, kLeft));
    EXPECT_EQ(y, kRight.y);
    EXPECT_EQ(y, kLeft.y);
    Repaint();
}

TEST_F(SplinerFixture, TheSampleFilesLoad)
{
    // A list fills existing splines and creates none, so three have to stand ready.
    for (int i = 0; i < 3; ++i)
        Spline({{0.0f, 0.0f}});
    ASSERT_EQ(Res_Ok, lpSpliner->LoadSplineList(L"gamedata\\sample.splinelist"));
    const unsigned long kCounts[3] = {3, 3, 4};
    for (unsigned long i = 0; i < 3; ++i)
        EXPECT_EQ(kCounts[i], lpSpliner->GetSplineData(i)->GetData()->GetNumItems());
    lpSpliner->SetCurrentSpline(1);
    ASSERT_EQ(Res_Ok, lpSpliner->LoadSpline(L"gamedata\\sample.spline"));
    ASSERT_EQ(5u, lpSpliner->GetSplineData(1)->GetData()->GetNumItems());
    EXPECT_FLOAT_EQ(1.0f, (*lpSpliner->GetSplineData(1)->GetData())[2]->fValue[3]);
    Repaint();
}

namespace
{
// Opens a toolbar menu with a click and answers it with Down x n and Return.
void ChooseFromToolbarMenu(CGui_Spliner* lpSpliner, int iButton, int iDowns)
{
    // An open menu runs its own message loop inside the click's handling and holds this thread up,
    // so a second thread has to press the keys.
    CDriverThread kThread([iDowns]() {
        AnswerMenu(iDowns);
    });
    Click(CHost::At(lpSpliner, 100 + 1 + 21 * iButton + 10, 500 - 15));
    // #32768 is the window class of Windows menus; pumping goes on until no such window is left or
    // 8 seconds have passed.
    PumpUntil([&]() { return !FindWindowW(L"#32768", nullptr); }, 8000);
    EXPECT_TRUE(kThread.Join());
    PumpIdle();
}
} // namespace

TEST_F(SplinerFixture, OptionsSwitchTheOtherSplinesAndChannelsChooseTheCurrentOne)
{
    Spline({{0.0f, 0.2f}, {1.0f, 0.2f}}, CMath_Color(1, 0, 0, 1));
    Spline({{0.0f, 0.7f}, {1.0f, 0.7f}}, CMath_Color(0, 0, 1, 1));
    ClickAt(Px(0.0f), Py(0.2f));
    ASSERT_EQ(1u, lpSpliner->GetNumSelected());
    ChooseFromToolbarMenu(lpSpliner, 5, 6); // "Only Render Current Spline"
    EXPECT_EQ(0, lpSpliner->GetRenderAllSplines());
    Repaint();
    {
        CSnapshot s(lpSpliner->GetHwnd());
        // The strip is three rows high around the curve's row, and the columns keep clear of the
        // key icons at both ends.
        EXPECT_EQ(0, s.Count(Rgb(0, 0, 127), 120, Py(0.7f) - 1, 580, Py(0.7f) + 2)); // the other curve is gone
        EXPECT_GT(s.Count(Rgb(255, 0, 0), 120, Py(0.2f) - 1, 580, Py(0.2f) + 2), 400);
    }
    ChooseFromToolbarMenu(lpSpliner, 5, 5); // "Render All Splines"
    EXPECT_EQ(1, lpSpliner->GetRenderAllSplines());
    Repaint();
    {
        CSnapshot s(lpSpliner->GetHwnd());
        EXPECT_GT(s.Count(Rgb(0, 0, 127), 120, Py(0.7f) - 1, 580, Py(0.7f) + 2), 400); // half its colour
    }
    // Choosing another channel also drops the selection, which still held a key of the first
    // spline.
    ChooseFromToolbarMenu(lpSpliner, 6, 2);
    EXPECT_EQ(1u, lpSpliner->GetCurrentSpline());
    EXPECT_EQ(0u, lpSpliner->GetNumSelected());
}

TEST_F(SplinerFixture, LoadSplineFromTheOptionsMenuThroughTheFileDialog)
{
    TChannelList<float, 4>* c = Spline({{0.0f, 0.0f}});
    wchar_t szFull[MAX_PATH] = L"";
    // The path is made absolute so that the dialog finds the file whatever folder it opens in.
    GetFullPathNameW(L"gamedata\\sample.spline", MAX_PATH, szFull, nullptr);
    SFileDialogAnswerer kAnswer;
    kAnswer.lpTitle = L"Open File";
    kAnswer.kChoice = szFull;
    // The thread uses kAnswer by reference, so it has to be joined before kAnswer goes out of
    // scope. The file dialog is answered only if the menu was.
    CDriverThread kThread([&kAnswer]() {
        if (AnswerMenu(1)) // "Load Spline..."
            SFileDialogAnswerer::Run(&kAnswer);
    });
    Click(CHost::At(lpSpliner, 100 + 1 + 21 * 5 + 10, 500 - 15));
    PumpUntil([&]() { return c->GetData()->GetNumItems() == 5; }, 20000);
    // Tells the answerer to stop, so that Join does not wait for a dialog that never came up.
    InterlockedExchange(&kAnswer.bDone, 1);
    EXPECT_TRUE(kThread.Join(40000));
    PumpIdle();
    EXPECT_TRUE(kAnswer.bTyped);
    ASSERT_EQ(5u, c->GetData()->GetNumItems());
    EXPECT_FLOAT_EQ(0.6f, (*c->GetData())[1]->fValue[3]);
    EXPECT_GE(kNotes.Count(GWM_Changed), 1);
}
