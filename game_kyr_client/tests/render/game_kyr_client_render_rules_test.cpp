// The drawing rules without a device: the follow and first-person camera,
// the camera's pull-in, the opaque fog colour, the splash fade, the
// letterbox, the label colours, the aura turn and the item-glow cells.
#include "game_kyr_client_picture.h"
#include "game_kyr_client_render.h"

#include "ulmex_kyr_database_iteminstance.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
// Several tests pass this in to pin a defined result for a NaN input: the camera distance becomes
// D, a colour channel becomes 0 and the letterbox fraction becomes 0.
const float kQuietNaN = std::numeric_limits<float>::quiet_NaN();
typedef CDataBase_ItemInstance I;
} // namespace

TEST(ClientCamera, FollowRigByDistance)
{
    struct SCase
    {
        float D, fFull, fAngle, fLookAhead;
    };
    // The expected rig reaches D / sqrt(2) back and D * D / 35.3553 up. For D = 20 that is 14.14
    // and 11.31, so the full length is 18.11 and the angle 38.66 degrees. The look-ahead falls
    // linearly from 2 at D = 14.5 to 0 at 23.5: (23.5 - 20) / 9 * 2 = 0.778.
    const SCase kCases[] = {
        {20.0f, 18.11f, 38.66f, 0.778f}, {14.5f, 11.853f, 30.11f, 2.0f}, {23.5f, 22.806f, 43.23f, 0.0f}};
    for (const SCase& k : kCases)
    {
        // Looking along +z: the camera sits behind (-z) and above.
        const KyrClient_CameraRig r = KyrClient_FollowRig(CMath_Vector3(0.0f, -0.3f, 1.0f), k.D);
        EXPECT_NEAR(r.fFull, k.fFull, 0.01f) << k.D;
        // The angle must come from D alone. The front vector passed in dips by only about 17
        // degrees, so a rig that kept its pitch would fail here.
        const float fAngle = std::atan2(r.vDir.y, -r.vDir.z) * 57.29578f;
        EXPECT_NEAR(fAngle, k.fAngle, 0.1f) << k.D;
        EXPECT_NEAR(r.vDir.x, 0.0f, 1e-5f);
        EXPECT_NEAR(r.fLookAhead, k.fLookAhead, 0.002f) << k.D;
        // The 1.5 is the head height, from which the lift is measured.
        EXPECT_NEAR(r.vOffset.y - 1.5f, k.D * k.D / 35.3553f, 0.01f) << "the lift is D squared over K";
    }
    // With no horizontal part in the front vector, normalising it would divide zero by zero.
    const KyrClient_CameraRig r = KyrClient_FollowRig(CMath_Vector3(0.0f, -1.0f, 0.0f), 20.0f);
    EXPECT_FALSE(std::isnan(r.vDir.y)) << "straight down leaves no back direction, and no NaN";
}

TEST(ClientCamera, PullInByHitDistance)
{
    struct SCase
    {
        float h, fFull, D, fExpected;
    };
    // A hit nearer than fFull leaves half a metre of clearance, so 5.0 gives 4.5. At 0.3 the
    // result would be negative and is held at 0.01. The clearance comes off before the limit to D:
    // 19.0 gives 18.5, then 18.0.
    const SCase kCases[] = {
        {5.0f, 18.11f, 20.0f, 4.5f},     // a wall 5 m behind the head
        {0.3f, 18.11f, 20.0f, 0.01f},    // right behind it
        {-1.0f, 18.11f, 20.0f, 18.11f},  // nothing hit
        {18.11f, 18.11f, 20.0f, 18.11f}, // a hit at the full distance
        {30.0f, 18.11f, 20.0f, 18.11f},  // beyond it
        {19.0f, 25.0f, 18.0f, 18.0f},    // held to D
        {kQuietNaN, kQuietNaN, 20.0f, 20.0f},      // not a number
    };
    for (const SCase& k : kCases)
        EXPECT_NEAR(KyrClient_CameraTargetDistance(k.h, k.fFull, k.D), k.fExpected, 1e-4f) << k.h << " " << k.fFull;
}

TEST(ClientCamera, FirstPersonEyeBehindTheHead)
{
    // F has length 2 on purpose: the target must still land one metre ahead, so the direction has
    // to be normalised.
    const CMath_Vector3 P(10.0f, 2.0f, 5.0f), F(0.0f, 0.0f, 2.0f);
    struct SCase
    {
        float D, fBob, fBehind;
    };
    // The distance behind the head grows linearly from 1.1 at D = 14.5 to 5.1 at 23.5 and stays
    // there beyond. D = 19 is halfway, hence 3.1; its bob of a quarter turn raises the head by the
    // full 0.03.
    const SCase kCases[] = {{14.5f, 0.0f, 1.1f}, {23.5f, 0.0f, 5.1f}, {30.0f, 0.0f, 5.1f}, {19.0f, 1.5707963f, 3.1f}};
    for (const SCase& k : kCases)
    {
        CMath_Vector3 vEye, vTarget;
        KyrClient_FirstPerson(P, F, k.D, k.fBob, vEye, vTarget);
        const float fHead = 2.0f + 1.9f + std::sin(k.fBob) * 0.03f;
        EXPECT_NEAR(vTarget.z, 6.0f, 1e-5f) << "one metre ahead of the head";
        EXPECT_NEAR(vTarget.y, fHead, 1e-5f);
        EXPECT_NEAR(vEye.z, 5.0f - k.fBehind, 1e-4f) << k.D;
        EXPECT_NEAR(vEye.y, fHead, 1e-5f);
    }
}

TEST(ClientRenderRules, OpaqueFogColourRounding)
{
    // Channels are clamped, scaled by 255 and rounded to nearest: 0.5 gives 127.5 and so 0x80,
    // 0.25 gives 63.75 and so 0x40, and 1.2 ends at 0xFF.
    const float kFog[3] = {0.5f, 0.25f, 1.2f};
    EXPECT_EQ(KyrClient_OpaqueColor(kFog), 0xFF8040FFul);
    const float kEdges[3] = {1.0f, 0.0f, -0.5f};
    EXPECT_EQ(KyrClient_OpaqueColor(kEdges), 0xFFFF0000ul);
    // These values tell rounding from truncation: 0.998 * 255 = 254.49 stays at 0xFE, while 0.002
    // * 255 = 0.51 goes up to 1.
    const float kOdd[3] = {kQuietNaN, 0.998f, 0.002f};
    EXPECT_EQ(KyrClient_OpaqueColor(kOdd), 0xFF00FE01ul);
}

TEST(ClientRenderRules, SplashFadeAndPictureRectangle)
{
    // A splash of 5 s: 0.5 s after its start, the middle, 0.5 s before its end.
    EXPECT_FLOAT_EQ(KyrClient_SplashGrey(4.5f, 5.0f), 0.5f);
    EXPECT_FLOAT_EQ(KyrClient_SplashGrey(2.5f, 5.0f), 1.0f);
    EXPECT_FLOAT_EQ(KyrClient_SplashGrey(0.5f, 5.0f), 0.5f);
    EXPECT_FLOAT_EQ(KyrClient_SplashGrey(0.0f, 0.0f), 0.0f) << "a splash of duration 0";
    // The picture keeps a 4:3 shape at full view width and is centred vertically. At 1680 wide it
    // is 1260 high, so (1050 - 1260) / 2 = -105 cuts equal strips off top and bottom.
    const TRectangle<float> a = KyrClient_PictureRect(1680.0f, 1050.0f), b = KyrClient_PictureRect(1024.0f, 768.0f);
    EXPECT_FLOAT_EQ(a.y, -105.0f);
    EXPECT_FLOAT_EQ(a.height, 1260.0f);
    EXPECT_FLOAT_EQ(b.y, 0.0f);
    EXPECT_FLOAT_EQ(b.height, 768.0f);
}

TEST(ClientRenderRules, LetterboxLabelColoursAndAuraTurn)
{
    EXPECT_FLOAT_EQ(KyrClient_LetterboxFraction(0.5f), 0.5f);
    EXPECT_FLOAT_EQ(KyrClient_LetterboxFraction(3.0f), 1.0f);
    EXPECT_FLOAT_EQ(KyrClient_LetterboxFraction(-1.0f), 0.0f);
    EXPECT_FLOAT_EQ(KyrClient_LetterboxFraction(kQuietNaN), 0.0f);
    EXPECT_FLOAT_EQ(KyrClient_LabelColor(5).r, 255.0f / 256.0f) << "divided by 256";
    EXPECT_FLOAT_EQ(KyrClient_LabelColor(-2).g, 99.0f / 256.0f);
    EXPECT_FLOAT_EQ(KyrClient_LabelColor(-10).b, 255.0f / 256.0f);
    EXPECT_FLOAT_EQ(KyrClient_LabelColor(0).g, 202.0f / 256.0f);
    EXPECT_FLOAT_EQ(KyrClient_LabelColor(0).a, 1.0f);
    // 2500 ms: a quarter turn; a = (1, 0, 0) and b = (0, 0, 1).
    CMath_Vector3 k[4];
    // A full turn takes 10000 ms, so 12500 ms must match 2500 ms.
    KyrClient_AuraCorners(CMath_Vector3(0.0f, 0.0f, 0.0f), KyrClient_AuraAngle(12500), k);
    // Columns are x and z. The corners run -a+b, -a-b, a-b, a+b, which walks around the square's
    // edge; another order would cross the quad.
    const float kExpected[4][2] = {{-1, 1}, {-1, -1}, {1, -1}, {1, 1}};
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_NEAR(k[i].x, kExpected[i][0], 1e-5f) << i;
        EXPECT_NEAR(k[i].z, kExpected[i][1], 1e-5f) << i;
    }
}

TEST(ClientItemGlow, CellRulesAloneAndInOrder)
{
    struct SCase
    {
        unsigned long dwFlags;
        int bRacial, bSpecial, bSet;
        unsigned long dwCharge, dwRelic, dwCell;
        const char* lpWhat;
    };
    // Stands for both "no relic" as an input and "no glow" as the expected cell.
    const unsigned long N = 0xFFFFFFFF;
    // The single-rule rows fix each cell, and the combined rows fix which rule wins. For an
    // identified item the relic beats charges, and both a known curse and a set beat those two. An
    // unidentified item ignores charges and relic, and shows 67 when racial, special and set are
    // all present.
    const SCase kCases[] = {
        {0, 0, 0, 0, 0, N, N, "a plain item"},
        {I::Flag_NotIdentified, 0, 0, 0, 0, N, N, "a plain unidentified item"},
        {0, 1, 0, 0, 0, N, 72, "racial material"},
        {0, 0, 1, 0, 0, N, 645, "special modifier"},
        {I::Flag_NotIdentified, 1, 1, 1, 0, N, 67, "unidentified with all three"},
        {0, 0, 0, 0, 5, N, 78, "charges"},
        {0, 0, 0, 0, 0, 3, 134, "a relic"},
        {I::Flag_ItemCursed, 1, 0, 0, 0, N, 466, "cursed and identified"},
        {I::Flag_ItemCursed | I::Flag_CursedNotIdentified, 1, 0, 0, 0, N, 72, "a curse not yet known"},
        {0, 0, 0, 1, 0, N, 463, "a set"},
        {I::Flag_Recipe, 0, 0, 1, 0, N, N, "a recipe of a set"},
        {I::Flag_NotIdentified, 0, 0, 0, 5, 3, N, "charges and relic need identification"},
        {0, 1, 1, 1, 5, 3, 463, "the set rule replaces the others"},
        {I::Flag_ItemCursed, 0, 0, 0, 5, 3, 466, "the curse replaces charges and relic"},
        {0, 0, 0, 0, 5, 3, 134, "the relic replaces charges"},
    };
    for (const SCase& k : kCases)
        EXPECT_EQ(KyrClient_ItemGlowCell(k.dwFlags, k.bRacial, k.bSpecial, k.bSet, k.dwCharge, k.dwRelic), k.dwCell)
            << k.lpWhat;
}

TEST(ClientItemGlow, PulseAndSparkleSizes)
{
    // The pulse has a period of one second, so 0.25 s adds a quarter turn. Each step of the first
    // argument shifts the phase by 0.732 radians, and the size swings between 20 and 40.
    EXPECT_NEAR(KyrClient_GlowPulse(3, 0.25f), std::sin(3 * 0.732f + 1.5707963f) * 10.0f + 30.0f, 1e-4f);
    EXPECT_NEAR(KyrClient_GlowPulse(0, 0.0f), 30.0f, 1e-5f);
    // Sparkles run at double speed: half a period later they are mirrored.
    EXPECT_NEAR(KyrClient_SparkleSize(2, 1, 0.25f) - 10.0f, -(KyrClient_SparkleSize(2, 1, 0.0f) - 10.0f), 1e-4f);
    EXPECT_NEAR(KyrClient_SparkleSize(0, 0, 0.0f), 10.0f, 1e-5f);
}
