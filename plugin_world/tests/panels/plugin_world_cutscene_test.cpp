// The camera recorder on a test clock (sampling, playback refusal, frames
// inside and past the recording) and the cutscene panel built on a test
// window of a booted plug-in: the camera group, the track menu chosen for
// real, keys in insertion order, the compiled camera, and F11's refusal.
#include "plugin_world_panels_support.h"

#include "core_graphics_camera.h"
#include "core_gui_sequencer.h"
#include "core_templates_channel.h"
#include "plugin_world_camerarecorder.h"
#include "ulmex_kyr_environment_camera.h"

using namespace panelstest;

namespace
{
unsigned long gdwNow = 0;
unsigned long TestClock() { return gdwNow; }

class CTestClock
{
public:
    explicit CTestClock(unsigned long dwStart)
    {
        gdwNow = dwStart;
        CCameraRecorder::SetClockForTests(&TestClock);
    }
    ~CTestClock() { CCameraRecorder::SetClockForTests(nullptr); }
};

CGraphics_Camera MakeCamera(const CMath_Vector3& p)
{
    CGraphics_Camera c;
    c.SetPosition(p);
    c.SetRight(CMath_Vector3(1, 0, 0));
    c.SetUp(CMath_Vector3(0, 1, 0));
    c.SetFront(CMath_Vector3(0, 0, 1));
    return c;
}

// One call of RecordFrame at each given clock value.
void Record(CCameraRecorder& r, CGraphics_Camera& c, std::initializer_list<unsigned long> kTimes)
{
    for (unsigned long t : kTimes)
    {
        gdwNow = t;
        r.RecordFrame(&c);
    }
}

std::vector<float> KeyTimes(CCameraRecorder& r)
{
    std::vector<float> k;
    for (unsigned long i = 0; i < r.GetNumKeys(); ++i)
        k.push_back((*r.GetChannel(0)->GetData())[i]->fTime);
    return k;
}
} // namespace

TEST(CameraRecorder, SamplesEveryFifteenthCallAtFiftyMillisecondsOrMore)
{
    CTestClock kClock(1000);
    CGraphics_Camera c = MakeCamera(CMath_Vector3(1, 2, 3));
    struct SCase
    {
        std::vector<unsigned long> kCalls; // clock per call
        std::vector<float> kKeys;
    } kCases[] = {
        // The first call at the start: too early; the 16th is the next chance.
        {std::vector<unsigned long>(31, 1000), {}},
        {{1060}, {0.06f}},
        {[] { std::vector<unsigned long> k(16, 1040); k[15] = 1090; return k; }(), {0.09f}},
        // Call 16 within 50 ms of the sample of call 1: skipped; call 31 samples.
        {[] { std::vector<unsigned long> k(31, 1060); k[15] = 1100; k[30] = 1200; return k; }(), {0.06f, 0.2f}},
    };
    for (const SCase& s : kCases)
    {
        CCameraRecorder r;
        gdwNow = 1000;
        r.StartRecording();
        for (unsigned long t : s.kCalls)
        {
            gdwNow = t;
            r.RecordFrame(&c);
        }
        const std::vector<float> k = KeyTimes(r);
        ASSERT_EQ(k.size(), s.kKeys.size());
        for (size_t i = 0; i < k.size(); ++i)
        {
            EXPECT_NEAR(k[i], s.kKeys[i], 1e-5f);
            EXPECT_GE(k[i], 0.05f);
        }
        for (unsigned long ch = 0; ch < CCameraRecorder::Channels; ++ch)
            EXPECT_EQ(r.GetChannel(ch)->GetData()->GetNumItems(), k.size());
        if (!k.empty())
        {
            EXPECT_EQ((*r.GetChannel(2)->GetData())[0]->fValue, 3.0f); // position z
            EXPECT_EQ((*r.GetChannel(7)->GetData())[0]->fValue, 1.0f); // up y
        }
    }
}

TEST(CameraRecorder, PlaysBackFourKeysAndAimsAlongRightCrossUp)
{
    CTestClock kClock(0);
    CCameraRecorder r;
    CGraphics_Camera c = MakeCamera(CMath_Vector3(0, 0, 0));
    r.StartRecording();
    for (int k = 0; k < 3; ++k)
    {
        c.SetPosition(CMath_Vector3(static_cast<float>(k) * 10.0f, 5, 0));
        for (int i = 0; i < 15; ++i)
            Record(r, c, {100ul + 100ul * k});
    }
    r.EndRecording();
    ASSERT_EQ(r.GetNumKeys(), 3u);
    guitest::CLogCapture kLog(L"tests\\plugin_world_recorder_log.html");
    EXPECT_EQ(r.StartPlayback(), Res_Error);
    EXPECT_TRUE(kLog.Contains(L"failed to start playback"));
    EXPECT_EQ(r.GetPlaying(), 0);

    CCameraRecorder p;
    gdwNow = 0;
    p.StartRecording();
    for (int k = 0; k < 4; ++k)
    {
        c.SetPosition(CMath_Vector3(static_cast<float>(k) * 10.0f, 5, 0));
        for (int i = 0; i < 15; ++i)
            Record(p, c, {100ul + 100ul * k});
    }
    p.EndRecording();
    ASSERT_EQ(p.GetNumKeys(), 4u);
    gdwNow = 5000;
    ASSERT_EQ(p.StartPlayback(), Res_Ok);
    EXPECT_EQ(p.GetPlaying(), 1);

    // Inside: at the position, looking along normalize(right x up), whatever
    // front the recorded camera had.
    CGraphics_Camera v = MakeCamera(CMath_Vector3(-50, -50, -50));
    float t = 0.25f;
    EXPECT_EQ(p.GetFrame(t, &v, 1), Res_Ok);
    EXPECT_TRUE(Near(v.GetPosition(), CMath_Vector3(15, 5, 0), 0.5f)) << v.GetPosition().x;
    const CMath_Vector3 kFront = NormalizedCrossProduct(CMath_Vector3(1, 0, 0), CMath_Vector3(0, 1, 0));
    EXPECT_TRUE(Near(v.GetFront(), kFront, 1e-3f));
    // Its own clock: 150 ms after the start of playback.
    gdwNow = 5150;
    float fClock = -1.0f;
    p.GetFrame(fClock, &v, 0);
    EXPECT_NEAR(fClock, 0.15f, 1e-5f);
    // Past the last key: playback ends and the camera stays.
    const CMath_Vector3 kBefore = v.GetPosition();
    t = 0.5f;
    EXPECT_EQ(p.GetFrame(t, &v, 1), Res_Ok);
    EXPECT_EQ(p.GetPlaying(), 0);
    EXPECT_TRUE(Near(v.GetPosition(), kBefore));

    // Playback asked during a recording: both flags set, nothing happens.
    gdwNow = 0;
    p.StartRecording();
    for (int i = 0; i < 4; ++i)
        for (int k = 0; k < 15; ++k)
            Record(p, c, {100ul + 100ul * i});
    EXPECT_EQ(p.StartPlayback(), Res_Ok);
    EXPECT_EQ(p.GetRecording(), 1);
    EXPECT_EQ(p.GetPlaying(), 1);
    const unsigned long dwKeys = p.GetNumKeys();
    for (int k = 0; k < 30; ++k)
        Record(p, c, {10000ul + 100ul * k});
    EXPECT_EQ(p.GetNumKeys(), dwKeys);
    CGraphics_Camera u = MakeCamera(CMath_Vector3(7, 7, 7));
    t = 0.2f;
    p.GetFrame(t, &u, 1);
    EXPECT_TRUE(Near(u.GetPosition(), CMath_Vector3(7, 7, 7)));
}

TEST(CutscenePanel, TracksKeysAndTheCompiledCamera)
{
    CPanelsWorld kWorld(L"cutscene_panel");
    CPluginSystem* s = kWorld.Get();
    EXPECT_EQ(s->GetCutsceneSequencer(), nullptr) << "nothing in the window set builds it";
    CGui_Window* lpWindow = Host()->lpToolPage->AddWindow(77, 1, 0);
    ASSERT_NE(lpWindow, nullptr);
    lpWindow->SetPosition(0, 0, 800, 300);
    ASSERT_EQ(s->InitWindow_Cutscene(lpWindow), Res_Ok);
    CGui_Sequencer* q = s->GetCutsceneSequencer();
    ASSERT_NE(q, nullptr);
    EXPECT_FLOAT_EQ(q->GetMaxRange(), 5.0f);
    EXPECT_FLOAT_EQ(q->GetCurrentRange(), 0.1f);

    // The track menu, chosen with real keys: "Add Camera Group".
    RECT kButton{10, 10, 60, 30};
    auto ChooseItem = [&](int iDowns) {
        WithAnswer([&] { guitest::AnswerMenu(iDowns, VK_RETURN, AnswerWait); },
                   [&] { s->MessageLoop_Cutscene(lpWindow->GetHwnd(), WM_USER + 100, 0, reinterpret_cast<long long>(&kButton)); });
    };
    ChooseItem(1);
    ASSERT_EQ(q->GetNumGroups(), 1u);
    EXPECT_STREQ(q->GetGroupName(0), L"Camera");
    EXPECT_EQ(q->GetGroupType(0), 0x4743414Dul);
    const wchar_t* const kLines[] = {L"fov_angle", L"shake",    L"position_x", L"position_y", L"position_z",
                                     L"target_x",  L"target_y", L"target_z",   L"roll"};
    ASSERT_EQ(q->GetNumLines(0), 9u);
    for (unsigned long i = 0; i < 9; ++i)
        EXPECT_STREQ(q->GetLineName(0, i), kLines[i]);
    EXPECT_EQ(s->_Tracks_Create(7), Res_Ok);
    EXPECT_EQ(q->GetNumGroups(), 1u) << "other types add nothing";

    // "Show Animation Camera" toggles.
    ChooseItem(2);
    EXPECT_EQ(s->bShowCutsceneCamera, 1);
    ChooseItem(2);
    EXPECT_EQ(s->bShowCutsceneCamera, 0);

    // Orientation keys hold the view camera's front; two at one time keep
    // their order.
    CGraphics_Camera* c = kWorld.World().GetCamera();
    c->SetFront(CMath_Vector3(0.6f, 0, 0.8f));
    ChooseItem(5);
    c->SetFront(CMath_Vector3(0, 0, 1));
    ChooseItem(5);
    TChannelList<float, 4> kTarget;
    q->GetLineChannel(0, 5, &kTarget);
    ASSERT_EQ(kTarget.GetData()->GetNumItems(), 2u);
    EXPECT_FLOAT_EQ((*kTarget.GetData())[0]->fValue[3], 0.6f);
    EXPECT_FLOAT_EQ((*kTarget.GetData())[1]->fValue[3], 0.0f);
    EXPECT_FLOAT_EQ((*kTarget.GetData())[0]->fTime, 0.1f);

    // Position keys at 0.1 s and 2 s; compiled, the cutscene camera stands
    // at the keyed position at a key's time.
    c->SetPosition(CMath_Vector3(10, 20, 30));
    ChooseItem(4);
    q->SetCurrentRange(2.0f);
    c->SetPosition(CMath_Vector3(50, 20, 30));
    ChooseItem(4);
    CKyr_Camera* k = kWorld.World().GetCutsceneCamera();
    k->UpdateAnimations(0.1f);
    EXPECT_TRUE(Near(k->GetPosition(), CMath_Vector3(10, 20, 30), 0.01f)) << k->GetPosition().x;
    k->UpdateAnimations(2.0f);
    EXPECT_TRUE(Near(k->GetPosition(), CMath_Vector3(50, 20, 30), 0.01f)) << k->GetPosition().x;
    Host()->lpToolPage->RemoveControlByID(77);
}

TEST(CutscenePanel, F11WithoutKeysLogsAndStillCaptures)
{
    CPanelsWorld kWorld(L"cutscene_f11");
    guitest::CLogCapture kLog(L"tests\\plugin_world_f11_log.html");
    kWorld->iAnimationFrame = -1;
    kWorld.Get()->MessageLoop_Plugin(Host()->lp3DPage->GetHwnd(), WM_KEYDOWN, VK_F11, 0);
    EXPECT_TRUE(kLog.Contains(L"failed to start playback"));
    EXPECT_EQ(kWorld->iAnimationFrame, 0);
    EXPECT_EQ(kWorld->iScreenshotRequest, 1);
    EXPECT_EQ(kWorld->GetCameraRecorder()->GetPlaying(), 0);
    kWorld->iAnimationFrame = -1;
    kWorld->iScreenshotRequest = 0;
}
