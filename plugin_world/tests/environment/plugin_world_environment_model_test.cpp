// The environment editor model: ambients and days with their files, the
// sector maps' outside rule, a sector's light and fog (clamps, lightning,
// refusals), the four-sector blend at the camera, the day animation's
// channels and the sector map bitmaps read back with GetDIBits.
#include "plugin_world_environment_support.h"

#include "core_graphics_camera.h"
#include "core_gui_bitmap.h"
#include "core_math_tables.h"
#include "core_test_gui.h"
#include "ulmex_kyr_environment_region.h"

using namespace envedit;

namespace
{
// Each case builds an SModel, gives its ambients days through AddDay, and drives the model's
// CKyr_EnvironmentEditor directly, checking return codes, stored sectors and files. Light and fog
// go into an SView: the calculation finds a sector's ambient, takes the day the world's player
// data picks for it, and writes the record only when both exist. The camera cases blend four such
// records. The bitmap case paints into a CGui_Bitmap, reads it back with Pixels, and uses Near to
// compare samples with the colour from Expected.
typedef CKyr_EnvironmentEditor::SSceneRenderData SView;
} // namespace

TEST(EnvironmentModel, AmbientsAndDaysAreNamedAfterTheirIndicesAndGettersRefuseOutOfRange)
{
    SModel m;
    // This gives ambient 0 its day 0, so the editor's own AddDay below makes day 1 and names the
    // file after (0, 1).
    m.AddDay(0, {});
    CKyr_EnvironmentEditor& e = m.kEditor;
    CKyr_Environment::CDay* lpDay = e.AddDay(0);
    ASSERT_NE(lpDay, nullptr);
    EXPECT_EQ(std::wstring(lpDay->GetFileName()), CNewDayFiles::Name(0, 1));
    EXPECT_EQ(e.GetAmbient(0)->GetNumDays(), 2u);
    // Only ambient 0 exists yet, so index 1 is one past the list: a day is refused, not given a
    // new ambient to live in.
    EXPECT_EQ(e.AddDay(1), nullptr);

    CKyr_Environment::CAmbient* lpNew = e.AddAmbient();
    ASSERT_NE(lpNew, nullptr);
    EXPECT_EQ(e.GetNumAmbients(), 2u);
    // A new ambient is never empty: it arrives with day 0, whose file is already on disk when
    // AddAmbient returns.
    ASSERT_EQ(lpNew->GetNumDays(), 1u);
    EXPECT_EQ(std::wstring(lpNew->GetDay(0)->GetFileName()), CNewDayFiles::Name(1, 0));
    EXPECT_NE(GetFileAttributesW(CNewDayFiles::Name(1, 0).c_str()), INVALID_FILE_ATTRIBUTES);

    EXPECT_EQ(e.GetAmbient(2), nullptr);
    EXPECT_EQ(e.GetDay(0, 2), nullptr);
    EXPECT_EQ(e.GetDay(5, 0), nullptr);
    EXPECT_EQ(e.DeleteDay(0, 2), Res_Error);
    EXPECT_EQ(e.DeleteAmbient(2), Res_Error);
    // The setter reports nothing for a bad index; the caller learns of it from the null current
    // ambient.
    e.SetCurrentAmbient(7);
    EXPECT_EQ(e.GetCurrentAmbientPointer(), nullptr);
    e.SetCurrentAmbient(1);
    EXPECT_EQ(e.GetCurrentAmbientPointer(), lpNew);

    // The remaining day slides from index 1 to 0 but keeps the file named (0, 1). Names follow the
    // index at creation and are not renumbered, so an index can't be worked out from a file name.
    EXPECT_EQ(e.DeleteDay(0, 0), Res_Ok);
    EXPECT_EQ(std::wstring(e.GetDay(0, 0)->GetFileName()), CNewDayFiles::Name(0, 1));
    // The second ambient moves down to index 0 as the same object, so pointers to the ambients
    // that remain stay valid.
    EXPECT_EQ(e.DeleteAmbient(0), Res_Ok);
    EXPECT_EQ(e.GetAmbient(0), lpNew);

    // Without an environment every answer is empty.
    CKyr_EnvironmentEditor kEmpty;
    EXPECT_EQ(kEmpty.GetNumAmbients(), 0u);
    EXPECT_EQ(kEmpty.AddAmbient(), nullptr);
    EXPECT_EQ(kEmpty.AddRegion(), nullptr);
    // Zero is also a real ambient index, so this answer alone doesn't tell a caller that there is
    // no environment.
    EXPECT_EQ(kEmpty.GetSectorAmbient(0, 0), 0u);
}

TEST(EnvironmentModel, ANewDayNeverTakesTheFileOfADayThatMovedDown)
{
    SModel m;
    m.AddDay(0, {});
    CKyr_EnvironmentEditor& e = m.kEditor;
    ASSERT_NE(e.AddDay(0), nullptr); // day_0_1
    ASSERT_NE(e.AddDay(0), nullptr); // day_0_2
    // Two days are left and day_0_2 now sits at index 1. The next new day gets index 2, whose
    // plain name would be day_0_2 again, a file still in use.
    ASSERT_EQ(e.DeleteDay(0, 1), Res_Ok);
    const std::wstring kMoved = CNewDayFiles::Name(0, 2);
    ASSERT_EQ(std::wstring(e.GetDay(0, 1)->GetFileName()), kMoved);
    // The bytes are kept because comparing names alone would miss a new day written over the moved
    // day's file.
    const fuzztest::Bytes kKept = CTestFiles::Read(kMoved);
    CKyr_Environment::CDay* lpNew = e.AddDay(0); // position 2 again
    ASSERT_NE(lpNew, nullptr);
    const std::wstring kNew = lpNew->GetFileName();
    EXPECT_NE(kNew, kMoved);
    EXPECT_EQ(CTestFiles::Read(kMoved), kKept);
    EXPECT_EQ(std::wstring(e.GetDay(0, 1)->GetFileName()), kMoved);
    EXPECT_NE(GetFileAttributesW(kNew.c_str()), INVALID_FILE_ATTRIBUTES);
    // The new file's name is known only after the call, so the case deletes it itself.
    DeleteFileW(kNew.c_str());
}

TEST(EnvironmentModel, SectorMapsOutsideTheMatrixReadSectorZeroAmbientAndChangeNothing)
{
    // Three columns by two rows: (2, 1) is the last valid sector, while (3, 0) and (0, 2) each lie
    // just past one edge.
    SModel m(3, 2);
    CKyr_EnvironmentEditor& e = m.kEditor;
    *m.Env().GetSector(0, 0) = {4, 2, 37};
    ASSERT_EQ(e.SetSectorAmbient(2, 1, 1), Res_Ok);
    ASSERT_EQ(e.SetSectorRegion(2, 1, 3), Res_Ok);
    ASSERT_EQ(e.SetSectorZone(2, 1, 45), Res_Ok);
    EXPECT_EQ(m.Env().GetSector(2, 1)->dwAmbient, 1u);
    EXPECT_EQ(e.GetSectorRegion(2, 1), 3u);
    EXPECT_EQ(e.GetSectorZone(2, 1), 45u);

    // As a signed number 0xFFFFFFFF is -1, which would pass a test against the upper bound alone.
    const unsigned long kOutside[][2] = {{3, 0}, {0, 2}, {0xFFFFFFFFul, 0}, {100000, 100000}};
    for (const auto& p : kOutside)
    {
        // Writes outside the matrix return Res_Ok although they store nothing, so the result can't
        // be used as a bounds check.
        EXPECT_EQ(e.SetSectorAmbient(p[0], p[1], 9), Res_Ok);
        EXPECT_EQ(e.SetSectorRegion(p[0], p[1], 9), Res_Ok);
        EXPECT_EQ(e.SetSectorZone(p[0], p[1], 9), Res_Ok);
        // Only the ambient is borrowed from sector (0, 0), which holds 4, 2 and 37: the region and
        // zone read 0, not that sector's own values.
        EXPECT_EQ(e.GetSectorAmbient(p[0], p[1]), 4u) << p[0];
        EXPECT_EQ(e.GetSectorRegion(p[0], p[1]), 0u) << p[0];
        EXPECT_EQ(e.GetSectorZone(p[0], p[1]), 0u) << p[0];
    }
    // Nothing inside the matrix was given zone 9, so finding it here would mean an outside write
    // had landed in another cell.
    for (unsigned long r = 0; r < 2; ++r)
        for (unsigned long c = 0; c < 3; ++c)
            EXPECT_NE(e.GetSectorZone(c, r), 9u);

    // An empty matrix reads ambient 0.
    CKyr_Environment kNone;
    CKyr_EnvironmentEditor kEmpty;
    // Here an environment is attached but has no sectors, so the fallback to sector (0, 0) has
    // nothing to read either.
    kEmpty.SetEnvironment(&kNone);
    EXPECT_EQ(kEmpty.GetSectorAmbient(0, 0), 0u);
    EXPECT_EQ(kEmpty.SetSectorZone(0, 0, 3), Res_Ok);
}

TEST(EnvironmentModel, RegionsForwardAndDeletingOneRenumbersTheSectors)
{
    SModel m(3, 1);
    CKyr_EnvironmentEditor& e = m.kEditor;
    for (const wchar_t* n : {L"a", L"b", L"c"})
        e.AddRegion()->SetName(n);
    for (unsigned long c = 0; c < 3; ++c)
        e.SetSectorRegion(c, 0, c);
    // Sectors 0, 1 and 2 held regions 0, 1 and 2. Those above the deleted index drop by one (1 to
    // 0, 2 to 1), and the sector on the deleted region stays at 0, so it now shares "b" with
    // sector 1.
    ASSERT_EQ(e.DeleteRegion(0), Res_Ok);
    ASSERT_EQ(e.GetNumRegions(), 2u);
    EXPECT_STREQ(e.GetRegion(0)->GetName(), L"b");
    EXPECT_EQ(e.GetSectorRegion(0, 0), 0u);
    EXPECT_EQ(e.GetSectorRegion(1, 0), 0u);
    EXPECT_EQ(e.GetSectorRegion(2, 0), 1u);
    EXPECT_EQ(e.DeleteRegion(2), Res_Error);
    EXPECT_EQ(e.GetRegion(2), nullptr);
}

TEST(EnvironmentModel, ASectorsLightAndFogAreClampedAndLightningWhitensThem)
{
    // Light is colour times power, with power held to 0..1 first and the product then capped at 1:
    // 0.5 x 1.5 gives 0.5, not 0.75, and 3.0 x 0.5 = 1.5 gives 1.0. A power of -2 counts as 0.
    struct
    {
        const char* lpName;
        envtest::SDayValues v;
        int bLightning;
        // Far is near plus distance, and upper is lower plus height, each part clamped to 0..100
        // before adding: 10 + 20 = 30, 30 + -10 stays 30, and 150 with 500 gives 100 and 200. The
        // blends are percentages: 50 becomes 0.5, 250 becomes 1.0 and -40 becomes 0.
        float fLight, fNear, fFar, fLower, fUpper, fBlendLower, fBlendUpper;
    } kCases[] = {
        {"power above 1", {0.5f, 1.5f, 1, 1, 10, 20, 5, 1, 50, 20}, 0, 0.5f, 10, 30, 1, 6, 0.5f, 0.2f},
        {"colour x power past 1", {3.0f, 0.5f, 1, 1, 10, 20, 5, 1, 50, 20}, 0, 1.0f, 10, 30, 1, 6, 0.5f, 0.2f},
        {"negative distance", {0.5f, 1, 1, 1, 30, -10, 5, 1, 50, 20}, 0, 0.5f, 30, 30, 1, 6, 0.5f, 0.2f},
        {"past 100", {0.5f, -2, 1, 1, 150, 500, 500, 300, 250, -40}, 0, 0.0f, 100, 200, 100, 200, 1.0f, 0.0f},
        {"lightning", {0.2f, 1, 1, 1, 10, 20, 5, 1, 50, 20}, 1, 1.0f, 10, 30, 1, 6, 0.5f, 0.2f},
    };
    for (const auto& c : kCases)
    {
        SModel m(2, 1);
        // A fresh model per case keeps the case's values at day 0; on a shared one AddDay would
        // append them behind the earlier days.
        m.AddDay(0, c.v);
        m.Env().SetLightningActive(c.bLightning);
        SView k;
        ASSERT_EQ(m.kEditor.CalculateAmbientForSector(k, 12.0f, 0, 0, m.lpWorld.get()), Res_Ok) << c.lpName;
        for (int i = 0; i < 3; ++i)
            EXPECT_FLOAT_EQ(k.kDiffuseColor[0].f[i], c.fLight) << c.lpName;
        // The second light is black without lightning, so this shows that the flash reaches more
        // than the first light.
        EXPECT_FLOAT_EQ(k.kDiffuseColor[1].x, c.bLightning ? 1.0f : 0.0f) << c.lpName;
        EXPECT_FLOAT_EQ(k.fFogColor[0], c.bLightning ? 1.0f : 0.25f) << c.lpName;
        EXPECT_FLOAT_EQ(k.fFogColor[2], c.bLightning ? 1.0f : 0.75f) << c.lpName;
        EXPECT_FLOAT_EQ(k.fFogStart, c.fNear) << c.lpName;
        EXPECT_FLOAT_EQ(k.fFogEnd, c.fFar) << c.lpName;
        EXPECT_FLOAT_EQ(k.kFogVerticalData.x, c.fLower) << c.lpName;
        EXPECT_FLOAT_EQ(k.kFogVerticalData.y, c.fUpper) << c.lpName;
        EXPECT_FLOAT_EQ(k.kFogVerticalData.z, c.fBlendLower) << c.lpName;
        EXPECT_FLOAT_EQ(k.kFogVerticalData.w, c.fBlendUpper) << c.lpName;
        // 0.57735 is 1 / sqrt(3), the size of each component of a unit vector along a diagonal.
        EXPECT_NEAR(k.kDiffuseDirection.x, -0.57735f, 1e-4f) << c.lpName;
    }
}

TEST(EnvironmentModel, ASectorWithoutAUsableDayIsRefusedAndLeavesTheRecord)
{
    SModel m(3, 1);
    m.AddDay(0, {});
    // Naming ambient 1 without adding a day makes it exist but stay empty, which is a different
    // refusal from an index past the list.
    m.Ambient(1); // no days
    m.kEditor.SetSectorAmbient(1, 0, 1);
    m.kEditor.SetSectorAmbient(2, 0, 0xFFFFFFFFul);
    SView k;
    // A marker value checked once after all the refusals: any failing call that had written its
    // fog start would have replaced it.
    k.fFogStart = 77.0f;
    EXPECT_EQ(m.kEditor.CalculateAmbientForSector(k, 1.0f, 0, 0, nullptr), Res_Error);       // no world
    EXPECT_EQ(m.kEditor.CalculateAmbientForSector(k, 1.0f, 1, 0, m.lpWorld.get()), Res_Error); // no days
    EXPECT_EQ(m.kEditor.CalculateAmbientForSector(k, 1.0f, 2, 0, m.lpWorld.get()), Res_Error); // 0xFFFFFFFF
    m.kEditor.SetSectorAmbient(2, 0, 5);
    EXPECT_EQ(m.kEditor.CalculateAmbientForSector(k, 1.0f, 2, 0, m.lpWorld.get()), Res_Error); // past the list
    // Ambient 0 has only day 0, so picking day 1 for it makes sector (0, 0) fail too, even with a
    // world given.
    m.lpWorld->GetPlayerData()->SetAmbientDay(0, 1);
    EXPECT_EQ(m.kEditor.CalculateAmbientForSector(k, 1.0f, 0, 0, m.lpWorld.get()), Res_Error); // day missing
    EXPECT_FLOAT_EQ(k.fFogStart, 77.0f);
}

TEST(EnvironmentModel, TheCameraBlendGivesTheCornerSectorTheMeanAtTheMiddleAndTheOutsideRuleAtTheEdge)
{
    SModel m(3, 2);
    // Ambient a lights light 1 with 0.1 (a + 1) and puts fog near at 10 (a + 1).
    for (unsigned long a = 0; a < 4; ++a)
    {
        envtest::SDayValues v;
        v.fColor = 0.1f * float(a + 1);
        v.fFogNear = 10.0f * float(a + 1);
        m.AddDay(a, v);
    }
    m.kEditor.SetSectorAmbient(0, 0, 0);
    m.kEditor.SetSectorAmbient(1, 0, 1);
    m.kEditor.SetSectorAmbient(0, 1, 2);
    m.kEditor.SetSectorAmbient(1, 1, 3);
    m.kEditor.SetSectorAmbient(2, 0, 3);
    m.kEditor.SetSectorAmbient(2, 1, 1);
    CGraphics_Camera kCamera;
    SView k;
    k.lpCamera = &kCamera;
    k.kDiffuseDirection = CMath_Vector3(0, 1, 0);
    // A sector is 48 units wide and has full weight at its low corner, not at its centre. At (24,
    // 24) all four weigh a quarter: (0.1 + 0.2 + 0.3 + 0.4) / 4 = 0.25. At x = 120 the camera is
    // halfway through column 2, so column 3 is needed and falls back to ambient 0: fog near is (40
    // + 10 + 20 + 10) / 4 = 20.
    struct
    {
        float x, z, fLight, fNear;
    } kCases[] = {
        {0.0f, 0.0f, 0.1f, 10.0f},                                   // sector (0, 0)'s low corner
        {48.0f, 48.0f, 0.4f, 40.0f},                                 // sector (1, 1)'s
        {24.0f, 24.0f, 0.25f, 25.0f},                                // the middle of (0, 0): the mean of the four
        {48.0f * 2.5f, 24.0f, (0.4f + 0.1f + 0.2f + 0.1f) / 4, 20.0f}, // last column: (3, r) read (0, 0)'s
    };
    for (const auto& c : kCases)
    {
        kCamera.SetPosition(CMath_Vector3(c.x, 5.0f, c.z));
        ASSERT_EQ(m.kEditor.CalculateEnvironmentForTime(k, 12.0f, m.lpWorld.get()), Res_Ok);
        EXPECT_NEAR(k.kDiffuseColor[0].x, c.fLight, 1e-5f) << c.x << " " << c.z;
        EXPECT_NEAR(k.fFogStart, c.fNear, 1e-4f) << c.x << " " << c.z;
    }
    // The direction is the caller's.
    EXPECT_EQ(k.kDiffuseDirection, CMath_Vector3(0, 1, 0));
    // A sector that fails contributes zero: with day 1 of ambient 0 (which
    // has one day) sector (0, 0) fails, and its corner gives zero.
    m.lpWorld->GetPlayerData()->SetAmbientDay(0, 1);
    // At the exact corner the other three sectors weigh nothing, so the failed one shows alone:
    // fog start drops from 10 to 0 while the call still returns Res_Ok.
    kCamera.SetPosition(CMath_Vector3(0.0f, 5.0f, 0.0f));
    ASSERT_EQ(m.kEditor.CalculateEnvironmentForTime(k, 12.0f, m.lpWorld.get()), Res_Ok);
    EXPECT_FLOAT_EQ(k.fFogStart, 0.0f);
    EXPECT_FLOAT_EQ(k.fFogColor[0], 0.0f);
    k.lpCamera = nullptr;
    EXPECT_EQ(m.kEditor.CalculateEnvironmentForTime(k, 12.0f, m.lpWorld.get()), Res_Error);
}

TEST(EnvironmentModel, LerpAmbientLeavesTheDirectionAndMixesEachField)
{
    SModel m;
    SView a, b, c, d, out;
    // With every input cleared and one field set in each of b, c and d, each checked output has a
    // single contributor and exposes that input's weight.
    for (SView* p : {&a, &b, &c, &d})
        CKyr_EnvironmentEditor::ClearAmbient(*p);
    b.fFogEnd = 4.0f;
    c.kFogVerticalData.w = 8.0f;
    d.kDiffuseColor[3].z = 16.0f;
    out.kDiffuseDirection = CMath_Vector3(1, 2, 3);
    ASSERT_EQ(m.kEditor.LerpAmbient(0.25f, 0.5f, &a, &b, &c, &d, &out), Res_Ok);
    // With x = 0.25 and y = 0.5, b weighs x(1 - y), c weighs (1 - x)y and d weighs xy: 4 gives
    // 0.5, 8 gives 3 and 16 gives 2. Swapping b and c would change the first two.
    EXPECT_FLOAT_EQ(out.fFogEnd, 4.0f * 0.25f * 0.5f);
    EXPECT_FLOAT_EQ(out.kFogVerticalData.w, 8.0f * 0.75f * 0.5f);
    EXPECT_FLOAT_EQ(out.kDiffuseColor[3].z, 16.0f * 0.25f * 0.5f);
    EXPECT_EQ(out.kDiffuseDirection, CMath_Vector3(1, 2, 3));
    EXPECT_EQ(m.kEditor.LerpAmbient(0, 0, &a, nullptr, &c, &d, &out), Res_Error);
}

TEST(EnvironmentModel, TheDayAnimationBindsItsChannelsByNameAndKeepsAnUnboundValue)
{
    SModel m;
    CKyr_EnvironmentEditor& e = m.kEditor;
    CEnvironmentAnimation* lpAnimation = e.GetEnvironmentAnimation();
    EXPECT_EQ(lpAnimation->GetAnimation(), e.GetDayAnimation());
    // Channel indices start at 0 but the colour names count from 1, so index 3 is "Directional
    // color 4".
    EXPECT_STREQ(CEnvironmentAnimation::GetChannelName(3), L"Directional color 4");
    EXPECT_STREQ(CEnvironmentAnimation::GetChannelName(4), L"Dir power");
    EXPECT_STREQ(CEnvironmentAnimation::GetGroupName(18), L"Fog");
    // Index 18 is the last channel; one past it gives null, which callers must check before using
    // the name.
    EXPECT_EQ(CEnvironmentAnimation::GetGroupName(19), nullptr);

    // A day without "Fog near": its handle stays unbound.
    std::vector<envtest::SGroup> g = envtest::StandardDay({});
    // Erases the second channel of the second group; the handle loop below confirms that this is
    // the one bound as FogNear.
    g[1].kChannels.erase(g[1].kChannels.begin() + 1);
    CSys_ChannelSetData kData;
    ASSERT_EQ(LoadDayData(envtest::WriteDay(m.kFiles, g), kData), Res_Ok);
    ASSERT_EQ(e.CreateAnimationFromMemory(&kData), Res_Ok);
    for (unsigned long i = 0; i < CEnvironmentAnimation::NumChannels; ++i)
        EXPECT_EQ(lpAnimation->GetHandle(i).IsValid() != 0, i != CEnvironmentAnimation::FogNear) << i;
    // Values are refreshed by MoveTime, not by the binding, so the reads come after it. FogNear
    // has no handle and keeps its 0.
    ASSERT_EQ(e.MoveTime(0.016f, 12.0f), Res_Ok);
    EXPECT_FLOAT_EQ(lpAnimation->GetValue(CEnvironmentAnimation::DirPower).x, 1.0f);
    EXPECT_FLOAT_EQ(lpAnimation->GetValue(CEnvironmentAnimation::FogColor).z, 0.75f);
    EXPECT_FLOAT_EQ(lpAnimation->GetValue(CEnvironmentAnimation::FogDistance).x, 20.0f);
    EXPECT_FLOAT_EQ(lpAnimation->GetValue(CEnvironmentAnimation::FogNear).x, 0.0f);
    // Destroy drops the handles but not the last values, so a later MoveTime has nothing to sample
    // and the 20 and 1 remain.
    ASSERT_EQ(lpAnimation->Destroy(), Res_Ok);
    EXPECT_FALSE(lpAnimation->GetHandle(0).IsValid());
    // Unbound now: the values stay.
    e.MoveTime(0.016f, 3.0f);
    EXPECT_FLOAT_EQ(lpAnimation->GetValue(CEnvironmentAnimation::FogDistance).x, 20.0f);
    EXPECT_FLOAT_EQ(lpAnimation->GetValue(CEnvironmentAnimation::DirPower).x, 1.0f);
}

namespace
{
// The bitmap's pixels as 0xRRGGBB, first row on top, through GetDIBits.
std::vector<unsigned long> Pixels(CGui_Bitmap& b)
{
    // The size is fixed at 512 x 512, so the bitmap passed in must have been created with those
    // dimensions.
    std::vector<unsigned long> k(512 * 512);
    BITMAPINFO kInfo = {};
    kInfo.bmiHeader.biSize = sizeof(kInfo.bmiHeader);
    kInfo.bmiHeader.biWidth = 512;
    // A negative height asks for top-down rows; a positive one would return the bottom row first
    // and flip every y used by the caller.
    kInfo.bmiHeader.biHeight = -512;
    kInfo.bmiHeader.biPlanes = 1;
    kInfo.bmiHeader.biBitCount = 32;
    kInfo.bmiHeader.biCompression = BI_RGB;
    HDC hDC = GetDC(nullptr);
    GetDIBits(hDC, b.GetHandle(), 0, 512, k.data(), &kInfo, DIB_RGB_COLORS);
    ReleaseDC(nullptr, hDC);
    // The top byte of a 32-bit BI_RGB pixel carries no colour, so it is masked off before whole
    // values are compared.
    for (unsigned long& p : k)
        p &= 0xFFFFFF;
    return k;
}

bool Near(unsigned long a, unsigned long b)
{
    // Each channel may differ by 1 to allow for rounding: 0x804020 is near 0x814020 but not
    // 0x824020. The casts to int keep the difference signed.
    for (int s = 0; s <= 16; s += 8)
        if (std::abs(int((a >> s) & 255) - int((b >> s) & 255)) > 1)
            return false;
    return true;
}

// The colour the formula gives: Math_GetSeedRandDword read as 0xAARRGGBB.
unsigned long Expected(unsigned long v, float fScale, float fBias)
{
    // Each byte is scaled, biased and rounded: with 0.75 and 0.25 a byte of 0 becomes 63.75 + 0.5,
    // cut to 64, and 255 stays 255. Scale and bias must not add up to more than 1, or a channel
    // would spill into the next byte.
    const unsigned long d = Math_GetSeedRandDword(v);
    unsigned long k = 0;
    for (int s = 0; s <= 16; s += 8)
        k |= (unsigned long)(((float((d >> s) & 255) / 255.0f) * fScale + fBias) * 255.0f + 0.5f) << s;
    return k;
}
} // namespace

TEST(EnvironmentModel, TheSectorMapsPaintEachCellInItsSeededColourWithItsValueInWhite)
{
    guitest::CHost kGui; // the editor's theme
    SModel m(4, 3);
    // Ambient, region and zone follow different patterns (0 to 11, the row, 20 plus the column),
    // so painting from the wrong field gives other values.
    for (unsigned long r = 0; r < 3; ++r)
        for (unsigned long c = 0; c < 4; ++c)
            *m.Env().GetSector(int(c), int(r)) = {c + 4 * r, r, 20 + c};
    CGui_Bitmap b;
    ASSERT_EQ(b.Create(512, 512, 32), Res_Ok);
    const struct
    {
        unsigned long dwMap;
        float fScale, fBias;
    } kMaps[] = {{0, 0.75f, 0.25f}, {1, 0.5f, 0.5f}, {2, 0.5f, 0.5f}};
    for (const auto& k : kMaps)
    {
        // The window starts at column 1, so its fourth cell is already past the map's last column.
        ASSERT_EQ(m.kEditor.Environment_CreateBitmap(&b, k.dwMap, 1, 0), Res_Ok);
        const std::vector<unsigned long> p = Pixels(b);
        auto At = [&](int x, int y) { return p[size_t(y) * 512 + size_t(x)]; };
        for (unsigned long j = 0; j < 3; ++j)
            for (unsigned long i = 0; i < 4; ++i)
            {
                // Window sector (i, j) is map sector (1 + i, j); past column 3 the outside rule.
                const unsigned long c = 1 + i;
                // For i = 3 the column is 4, outside the map. Ambient then reads sector (0, 0),
                // which holds 0 here, and region and zone read 0 by rule, so all three maps expect
                // 0.
                const unsigned long v = k.dwMap == 0 ? (c < 4 ? c + 4 * j : 0)
                                        : k.dwMap == 1 ? (c < 4 ? j : 0)
                                                       : (c < 4 ? 20 + c : 0);
                const unsigned long dwWant = Expected(v, k.fScale, k.fBias);
                // The cell's corner inside the outline, clear of the text.
                EXPECT_TRUE(Near(At(int(16 * i + 1), int(510 - 16 * j)), dwWant))
                    << k.dwMap << " " << i << " " << j << " " << std::hex << At(int(16 * i + 1), int(510 - 16 * j));
                // Somewhere in the cell the value's text shows white.
                bool bWhite = false;
                // Row 0 is at the bottom of the image: cell (i, j) spans y from 496 - 16j to 511 -
                // 16j, hence the subtraction.
                for (int y = 0; y < 16; ++y)
                    for (int x = 0; x < 16; ++x)
                        bWhite = bWhite || At(int(16 * i) + x, int(496 - 16 * j) + y) == 0xFFFFFFu;
                EXPECT_TRUE(bWhite) << k.dwMap << " " << i << " " << j;
            }
        // The rectangles' outline is the default pen (black).
        EXPECT_EQ(At(16, 505), 0u);
    }
    // Map 3: the background only.
    ASSERT_EQ(m.kEditor.Environment_CreateBitmap(&b, 3, 0, 0), Res_Ok);
    // The bitmap still held map 2's cells before this call, so a single colour also proves that
    // the whole surface was painted over.
    const std::vector<unsigned long> p = Pixels(b);
    for (unsigned long q : p)
        ASSERT_EQ(q, p[0]);
    EXPECT_NE(p[0], 0xFFFFFFu);
}
