// CMaterialAnimation over animation sets built from channel data directly:
// the first "params" group among many, groups without lines, the vector
// controller, no set at all, and copies.
#include <gtest/gtest.h>

#include <string>

#include "plugin_material_animation.h"

#include "core_system_channelset.h"

namespace
{
typedef TChannelList<float, 4> Channel;

CSys_ChannelSetData::CGroup* AddGroup(CSys_ChannelSetData& d, const wchar_t* lpName)
{
    CSys_ChannelSetData::CGroup* g = d.GetGroups()->Add();
    g->kTitle = lpName;
    g->dwType = MaterialParamsGroupCode;
    return g;
}

// A line with two keys: values (a, b, c, d) at 0 and twice them at 1.
void AddLine(CSys_ChannelSetData::CGroup* g, const wchar_t* lpName, unsigned long dwController, float f)
{
    CSys_ChannelSetData::CLine* l = g->kLines.Add();
    l->kTitle = lpName;
    l->dwControllerType = dwController;
    for (int k = 0; k < 2; ++k)
    {
        Channel::SData* s = l->kChannel.Add();
        s->fTime = static_cast<float>(k);
        for (int i = 0; i < 4; ++i)
            s->fValue[i] = dwController == 1 ? f * (k + 1) + i : 0.0f;
        if (dwController == 0)
            s->fValue[3] = f * (k + 1);
    }
}

class MaterialAnimation : public ::testing::Test
{
protected:
    void Build()
    {
        ASSERT_EQ(Res_Ok, kSet.CreateFromChannelSetData(&kData));
        a.lpAnimationSet = &kSet;
        ASSERT_EQ(Res_Ok, a.LinkAnimations());
    }
    CSys_ChannelSetData kData;
    CEngine_AnimationSet kSet;
    CMaterialAnimation a;
};

TEST_F(MaterialAnimation, StartsAtZeroAndWithoutASetChangesNothing)
{
    for (const CMath_Vector4& v : a.Values)
        EXPECT_EQ(CMath_Vector4(0, 0, 0, 0), v);
    EXPECT_EQ(Res_Ok, a.LinkAnimations());
    EXPECT_EQ(Res_Ok, a.UpdateAnimations(1.0f));
    for (const CEngine_AnimationSet::CAnimation_Handle& h : a.Handles)
        EXPECT_FALSE(h.IsValid());
    EXPECT_EQ(CMath_Vector4(0, 0, 0, 0), a.Values[0]);
}

// Among 10,000 groups the first "params" drives the values; a later one
// with other keys does not.
TEST_F(MaterialAnimation, TheFirstParamsGroupAmongManyIsFound)
{
    for (int i = 0; i < 9999; ++i)
        AddGroup(kData, (L"group_" + std::to_wstring(i)).c_str());
    AddLine(AddGroup(kData, L"params"), L"param_0", 0, 2.0f);
    AddLine(AddGroup(kData, L"params"), L"param_0", 0, 50.0f);
    Build();
    ASSERT_TRUE(a.Handles[0].IsValid());
    a.UpdateAnimations(1.0f);
    EXPECT_EQ(CMath_Vector4(4, 4, 4, 4), a.Values[0]);
    a.UpdateAnimations(0.0f);
    EXPECT_EQ(CMath_Vector4(2, 2, 2, 2), a.Values[0]);
    for (int i = 1; i < 10; ++i)
        EXPECT_FALSE(a.Handles[i].IsValid()) << i;
}

// "params" groups without lines, or only other names: every handle stays
// empty and the values keep what they held.
TEST_F(MaterialAnimation, GroupsWithoutLinesGiveNothing)
{
    AddGroup(kData, L"params");
    AddLine(AddGroup(kData, L"Params"), L"param_1", 0, 1.0f);
    AddLine(AddGroup(kData, L"other"), L"param_1", 0, 1.0f);
    a.Values[1] = CMath_Vector4(5, 6, 7, 8);
    Build();
    for (const CEngine_AnimationSet::CAnimation_Handle& h : a.Handles)
        EXPECT_FALSE(h.IsValid());
    a.UpdateAnimations(0.5f);
    EXPECT_EQ(CMath_Vector4(5, 6, 7, 8), a.Values[1]);
}

// A vector line is written as it stands; copies share the set and take the
// handles and values.
TEST_F(MaterialAnimation, VectorLinesAndCopies)
{
    CSys_ChannelSetData::CGroup* g = AddGroup(kData, L"params");
    AddLine(g, L"param_9", 1, 10.0f);
    AddLine(g, L"param_2", 0, 1.0f);
    Build();
    a.UpdateAnimations(0.0f);
    EXPECT_EQ(CMath_Vector4(10, 11, 12, 13), a.Values[9]);
    EXPECT_EQ(CMath_Vector4(1, 1, 1, 1), a.Values[2]);
    CMaterialAnimation b(a);
    EXPECT_EQ(&kSet, b.lpAnimationSet);
    b.UpdateAnimations(1.0f);
    EXPECT_EQ(CMath_Vector4(20, 21, 22, 23), b.Values[9]);
    EXPECT_EQ(CMath_Vector4(10, 11, 12, 13), a.Values[9]) << "the original is not touched";
    EXPECT_EQ(Res_Ok, b.Destroy());
    EXPECT_FALSE(b.Handles[9].IsValid());
    EXPECT_TRUE(a.Handles[9].IsValid());
}
} // namespace
