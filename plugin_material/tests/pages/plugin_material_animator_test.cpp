// The material animator: CMaterialAnimation over a set built from the
// page's sequencer, the page's "TRACK VIEW MENU" by real input, the change
// messages, and the keyed value reaching a drawn material as "param_3"
// (its constant traced, its colour read back).
#include "plugin_material_pages_fixture.h"

#include <cmath>
#include <map>

#include "../viewports/plugin_material_viewports_fixture.h"
#include "core_gui_sequencer.h"
#include "core_system_channelset.h"
#include "kyr_test_pluginfiles.h"

using namespace pagestest;

namespace
{
typedef TChannelList<float, 4> Channel;

// A TCB channel through (time, value) keys.
Channel Keys(const std::vector<std::pair<float, float>>& k)
{
    Channel c;
    for (const auto& p : k)
        if (Channel::SData* d = c.Add())
        {
            d->fTime = p.first;
            d->fValue[0] = d->fValue[1] = d->fValue[2] = 0.0f;
            d->fValue[3] = p.second;
        }
    return c;
}

class Animator : public CPagesFixture
{
protected:
    HWND PageWindow() { return Page(Page_Animator)->GetHwnd(); }
    // The sequencer's "tracks changed" notification.
    void Changed(long long lParam) { s->MessageLoop_MaterialAnimator(PageWindow(), WM_USER + 106, 0, lParam); }
    // The value the set itself gives for a channel of the first "params" group.
    float Reference(const wchar_t* lpLine, float t)
    {
        CEngine_AnimationSet::CAnimation_Handle h;
        EXPECT_EQ(Res_Ok, s->AnimationSet.GetHandle(L"params", lpLine, h));
        float v = -1.0f;
        EXPECT_EQ(Res_Ok, h.GetFloat(v, t));
        return v;
    }
    static void Record(CGraphics_Material*, const char* lpName, int, const float* v, unsigned long n, void* lpData)
    {
        static_cast<Animator*>(lpData)->kLast[lpName] = std::vector<float>(v, v + n);
    }
    std::map<std::string, std::vector<float>> kLast;
};

TEST_F(Animator, ThePageHoldsTheSequencerGivenToEveryViewport)
{
    CGui_Sequencer* q = s->lpSequencer;
    ASSERT_TRUE(q);
    EXPECT_EQ(static_cast<CGui_Window*>(q), Page(Page_Animator)->GetControl(0));
    EXPECT_EQ(0x1000001u, q->GetRender());
    EXPECT_FLOAT_EQ(5.0f, q->GetMaxRange());
    EXPECT_FLOAT_EQ(0.1f, q->GetCurrentRange());
    EXPECT_EQ(0u, q->GetNumGroups());
    for (const CViewport& v : s->Viewports)
        EXPECT_EQ(q, v.GetSequencer());
    EXPECT_EQ(&s->AnimationSet, s->MaterialAnimation.lpAnimationSet);
}

// Before "Add Param" the values keep their construction value at any time.
TEST_F(Animator, WithoutTracksTheValuesDoNotMove)
{
    Changed(0);
    for (float t : {0.0f, 0.7f, 3.0f})
    {
        s->lpSequencer->SetCurrentRange(t);
        s->MoveTime();
        for (const CMath_Vector4& v : s->MaterialAnimation.Values)
            EXPECT_EQ(CMath_Vector4(0, 0, 0, 0), v) << t;
    }
}

// Keys on "param_3": the values at two times are the channel's, as
// (v, v, v, v); a line without keys keeps its last value; a second "params"
// group does not drive the material.
TEST_F(Animator, KeyedParamFollowsItsChannel)
{
    ASSERT_EQ(Res_Ok, s->_Tracks_Create_Material(MaterialParamsGroupCode));
    ASSERT_EQ(Res_Ok, s->_Tracks_Create_Material(MaterialParamsGroupCode));
    ASSERT_EQ(Res_Ok, s->_Tracks_Create_Material(0x12345678)) << "another code adds nothing";
    CGui_Sequencer* q = s->lpSequencer;
    ASSERT_EQ(2u, q->GetNumGroups());
    for (unsigned long g = 0; g < 2; ++g)
    {
        EXPECT_STREQ(L"params", q->GetGroupName(g));
        EXPECT_EQ(static_cast<unsigned long>(MaterialParamsGroupCode), q->GetGroupType(g));
        ASSERT_EQ(10u, q->GetNumLines(g));
        for (unsigned long i = 0; i < 10; ++i)
            EXPECT_EQ(L"param_" + std::to_wstring(i), q->GetLineName(g, i));
    }
    const Channel kFirst = Keys({{0.0f, 1.0f}, {1.0f, 3.0f}, {2.0f, 2.0f}});
    const Channel kSecond = Keys({{0.0f, 50.0f}, {2.0f, 60.0f}});
    ASSERT_EQ(Res_Ok, q->SetLineChannel(0, 3, &kFirst));
    ASSERT_EQ(Res_Ok, q->SetLineChannel(1, 3, &kSecond));
    ASSERT_EQ(Res_Ok, q->SetLineChannel(1, 5, &kSecond));
    s->MaterialAnimation.Values[4] = CMath_Vector4(7, 8, 9, 10);
    Changed(0);
    for (float t : {0.5f, 1.5f})
    {
        ASSERT_EQ(Res_Ok, s->MaterialAnimation.UpdateAnimations(t));
        const float v = Reference(L"param_3", t);
        EXPECT_EQ(CMath_Vector4(v, v, v, v), s->MaterialAnimation.Values[3]) << t;
        EXPECT_GT(v, 1.0f) << t;
        EXPECT_LT(v, 4.0f) << t << ": the first group's keys, not the second's";
        EXPECT_EQ(CMath_Vector4(7, 8, 9, 10), s->MaterialAnimation.Values[4]) << "no keys: kept";
        EXPECT_EQ(CMath_Vector4(0, 0, 0, 0), s->MaterialAnimation.Values[5]) << "keys only in the second group";
    }
    EXPECT_NE(Reference(L"param_3", 0.5f), Reference(L"param_3", 1.5f));
    EXPECT_FLOAT_EQ(3.0f, Reference(L"param_3", 1.0f));

    // The shell's frame samples at the sequencer's position.
    q->SetCurrentRange(1.0f);
    s->MoveTime();
    EXPECT_NEAR(3.0f, s->MaterialAnimation.Values[3].x, 0.05f);
}

// lparam 1 (only the range moved) sets the set's length and does not
// relink: the handles still point at the channels of the last rebuild.
TEST_F(Animator, ARangeChangeSetsTheLengthWithoutRelinking)
{
    s->_Tracks_Create_Material(MaterialParamsGroupCode);
    const Channel k = Keys({{0.0f, 1.0f}, {1.0f, 2.0f}});
    s->lpSequencer->SetLineChannel(0, 0, &k);
    Changed(0);
    CEngine_AnimationSet::CChannel* lpBound = s->MaterialAnimation.Handles[0].GetChannel();
    ASSERT_TRUE(lpBound);
    s->lpSequencer->SetMaxRange(3.5f);
    s->MaterialAnimation.Handles[1].Destroy();
    Changed(1);
    EXPECT_FLOAT_EQ(3.5f, s->AnimationSet.GetLength());
    EXPECT_EQ(lpBound, s->MaterialAnimation.Handles[0].GetChannel());
    Changed(0);
    EXPECT_FLOAT_EQ(5.0f, s->AnimationSet.GetLength()) << "a rebuild takes the channel data's length";
    EXPECT_TRUE(s->MaterialAnimation.Handles[0].IsValid());
}

// "Add Param" chosen in the "TRACK VIEW MENU" that the sequencer's track
// menu button opens (a real click) adds the group; a dismissed menu adds none.
TEST_F(Animator, TheTrackMenuOpensFromTheSequencersButton)
{
    Show(Page_Animator);
    CGui_Window* lpButton = s->lpSequencer->GetControl(1); // "Track Menu"
    ASSERT_TRUE(lpButton);
    for (WORD wKey : {static_cast<WORD>(VK_ESCAPE), static_cast<WORD>(VK_RETURN)})
    {
        bool bMenu = false;
        guitest::CDriverThread kDriver([&] { bMenu = guitest::AnswerMenu(wKey == VK_RETURN ? 1 : 0, wKey); });
        guitest::Click(guitest::CHost::At(lpButton, 8, 8));
        guitest::PumpUntil([&] { return bMenu; }, 10000);
        EXPECT_TRUE(kDriver.Join(15000));
        EXPECT_TRUE(bMenu) << wKey;
        guitest::PumpIdle();
        EXPECT_EQ(wKey == VK_RETURN ? 1u : 0u, s->lpSequencer->GetNumGroups()) << wKey;
    }
    EXPECT_EQ(10u, s->lpSequencer->GetNumLines(0));
}

// The viewport's model pass hands the keyed value to a material that reads
// "param_3" and draws it as its colour.
TEST_F(Animator, TheDrawnMaterialReceivesTheKeyedParam)
{
    const std::wstring kDir = L"pm_pages_anim_" + std::to_wstring(GetCurrentProcessId());
    const std::string kMaterial =
        "{\r\n\taddvertexshader:\r\n\t{\r\n\t\tfloat4x4 model_matrix;\r\n\t\tfloat4x4 camera_matrix;\r\n"
        "\t\tvoid main(float3 p : POSITION, out float4 oP : POSITION)\r\n\t\t{\r\n"
        "\t\t\toP = mul(mul(float4(p, 1), model_matrix), camera_matrix);\r\n\t\t}\r\n\t}\r\n"
        "\taddpixelshader:\r\n\t{\r\n\t\tfloat4 param_3;\r\n"
        "\t\tfloat4 main() : COLOR\r\n\t\t{\r\n\t\t\treturn float4(param_3.xyz, 1);\r\n\t\t}\r\n\t}\r\n}\r\n";
    plugintest::WriteBytes(kDir + L"\\param3.material", std::vector<unsigned char>(kMaterial.begin(), kMaterial.end()));
    const std::wstring kPath = L">" + kDir + L"\\param3.material";
    auto lpModel = viewporttest::MakeModel(&lpHost->kGraphics, {{{-2.0f, -2.0f, 2.0f, 2.0f, 0, 0}}}, 1, kPath.c_str());
    ASSERT_TRUE(lpModel->GetMaterialSet(0)->kMaterials[0]->kMaterial.IsValid());

    s->_Tracks_Create_Material(MaterialParamsGroupCode);
    const Channel k = Keys({{0.0f, 0.25f}, {2.0f, 0.75f}});
    s->lpSequencer->SetLineChannel(0, 3, &k);
    Changed(0);
    CViewport::lpConstantTrace = Record;
    CViewport::lpConstantTraceData = this;
    CViewport& v = s->Viewports[0];
    v.bRenderGrid = 0;
    v.CameraNavigator.GetCamera()->LookAt(CMath_Vector3(0, 10, 0), CMath_Vector3(0, 0, 0.0001f));
    for (float t : {0.0f, 2.0f})
    {
        kLast.clear();
        s->MaterialAnimation.UpdateAnimations(t);
        v.Render(lpModel.get(), 0, nullptr, &s->DialogCommon);
        const float f = t == 0.0f ? 0.25f : 0.75f;
        ASSERT_EQ(1u, kLast.count("param_3")) << t;
        EXPECT_EQ(std::vector<float>({f, f, f, f}), kLast["param_3"]) << t;
        int w = 0, h = 0;
        const std::vector<unsigned long> kPixels = graphics_test::ReadBackBuffer(lpHost->kGraphics.GetDevice(), &w, &h);
        ASSERT_FALSE(kPixels.empty());
        const unsigned long c = static_cast<unsigned long>(std::lround(f * 255.0f));
        const unsigned long dwWant = (c << 16) | (c << 8) | c;
        int n = 0;
        for (unsigned long p : kPixels)
            n += viewporttest::Near(p, dwWant, 3);
        EXPECT_GT(n, 200) << t << ": the quad in the keyed grey";
    }
    CViewport::lpConstantTrace = nullptr;
    CViewport::lpConstantTraceData = nullptr;
    lpModel.reset();
    plugintest::RemoveTree(kDir);
}
} // namespace
