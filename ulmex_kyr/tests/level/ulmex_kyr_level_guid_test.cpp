// Instance guids: a level file's guids are read as written; a record whose
// block has none gets a new one (also when its pool slot held an instance
// of an earlier load); an instance placed at run time gets a new one.
#include "ulmex_kyr_test_level.h"

using namespace kyrtest;

namespace
{
std::wstring GuidText(CSys_Guid& kGuid)
{
    wchar_t sz[64] = {};
    kGuid.WriteToString(sz, 64);
    return sz;
}

bool IsZero(const CSys_Guid& k)
{
    int iSum = static_cast<int>(k.dwData1 | k.wData2 | k.wData3 | k.wData4);
    for (unsigned char b : k.bData5)
        iSum |= b;
    return iSum == 0;
}

// The instance block without its "addguid:" line.
std::wstring WithoutGuid(const SInstance& k)
{
    std::wstring t = InstanceBlock(k);
    const size_t i = t.find(L"\t\taddguid:");
    return t.erase(i, t.find(L'\n', i) + 1 - i);
}
} // namespace

TEST_F(LevelFixture, GuidsAreReadOrMadeNewNeverKeptFromAnEarlierRecord)
{
    const SInstance kWith = {Prop(), 10.0f, 10.0f, L"", L"", {}};
    ASSERT_EQ(Load(L"\t{\n" + InstanceBlock(kWith) + WithoutGuid(kWith) + WithoutGuid(kWith) + L"\t}\n"), Res_Ok);
    ASSERT_EQ(kLevel.GetNumEntities(), 3u);
    EXPECT_EQ(GuidText(Instance(0)->GetGuid()), L"00000000-0000-0000-0000-000000000000");
    EXPECT_FALSE(IsZero(Instance(1)->GetGuid()));
    EXPECT_NE(GuidText(Instance(1)->GetGuid()), GuidText(Instance(2)->GetGuid()));

    // The pool's records are reused by the next load: a missing guid is a
    // new one there too, not the record's old one.
    const std::wstring kOld = GuidText(Instance(1)->GetGuid()), kOldThird = GuidText(Instance(2)->GetGuid());
    ASSERT_EQ(Load(L"\t{\n" + InstanceBlock(kWith) + WithoutGuid(kWith) + L"\t}\n"), Res_Ok);
    EXPECT_NE(GuidText(Instance(1)->GetGuid()), kOld);

    // A run-time placement takes the third slot again and gives it a new guid.
    CMath_VectorSpace vs;
    vs.Reset();
    vs.kPosition = CMath_Vector3(20.0f, 0.0f, 20.0f);
    ASSERT_EQ(kLevel.AddCompositeEntity(vs, Prop()), Res_Ok);
    ASSERT_EQ(kLevel.GetNumEntities(), 3u);
    EXPECT_FALSE(IsZero(Instance(2)->GetGuid()));
    EXPECT_NE(GuidText(Instance(2)->GetGuid()), kOldThird);
    EXPECT_NE(GuidText(Instance(2)->GetGuid()), GuidText(Instance(1)->GetGuid()));
}
