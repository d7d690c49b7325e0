/*
 * Checks the colour type and the conversions between RGB and HSV, CMY, CMYK and HLS, along with
 * packing into bytes. Most tests walk a table of known pairs, and the HSV and CMYK ones also
 * convert back to recover the input. Outputs start with marker values, so the tests can tell which
 * fields, alpha above all, a conversion writes or leaves alone. HSV works in 0 to 1, while the HLS
 * functions take hue, luminance and saturation in 0 to 255.
 */
#include "core_math_color.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{
// Alpha is left out because the conversions treat it differently; tests that care check it
// separately.
void ExpectRGB(const CMath_Color& c, float r, float g, float b, float tol = 1e-6f)
{
    EXPECT_NEAR(c.r, r, tol);
    EXPECT_NEAR(c.g, g, tol);
    EXPECT_NEAR(c.b, b, tol);
}
} // namespace

TEST(MathColorTest, PackingFloorsWithoutClamping)
{
    CMath_Color c(0x80FF0000ul);
    EXPECT_EQ(c.r, 1.0f);
    EXPECT_EQ(c.g, 0.0f);
    // The top byte is alpha: 0x80 is 128, and 128 / 255 is 0.50196.
    EXPECT_FLOAT_EQ(c.a, 0.50196081f);
    EXPECT_EQ(c.GetDword(), 0x80FF0000ul);

    struct Case { CMath_Color c; unsigned long dw; };
    // A red of 1.5 gives 382, or 0x17E, whose ninth bit lands in the alpha byte. Callers who need
    // a valid packed colour must clamp first.
    const Case cases[] = {
        {CMath_Color(1, 0.5f, 0), 0xFFFF7F00ul},       // 127.5 floors to 127
        {CMath_Color(0, 0, 0, 0), 0x00000000ul},
        {CMath_Color(1.5f, 0, 0, 0), 382ul << 16},     // red spills into alpha
        {CMath_Color(0x12345678ul), 0x12345678ul},     // every byte survives a round trip
    };
    for (const Case& k : cases)
        EXPECT_EQ(k.c.GetDword(), k.dw);
    EXPECT_EQ(CMath_Color(0.2f, 0.4f, 0.6f, 0.8f).GetDwordG(), 102ul);
}

TEST(MathColorTest, MembersAndOperators)
{
    CMath_Color c(0.2f, 0.5f, 0.9f, 0.7f);
    EXPECT_FLOAT_EQ(c.GetMonochrome(), 0.299f * 0.2f + 0.587f * 0.5f + 0.114f * 0.9f);
    CMath_Color inv = c.Invert();
    ExpectRGB(inv, 0.8f, 0.5f, 0.1f);
    // Alpha is neither kept at 0.7 nor inverted to 0.3, but set to 0.
    EXPECT_EQ(inv.a, 0.0f);

    CMath_Color k(2.0f, -1.0f, std::numeric_limits<float>::quiet_NaN(), 5.0f);
    EXPECT_EQ(k.Clamp(1.0f), Res_Ok);
    // Only the upper limit is applied: -1 stays, NaN becomes the limit, and alpha is not touched.
    ExpectRGB(k, 1.0f, -1.0f, 1.0f);
    EXPECT_EQ(k.a, 5.0f);

    CMath_Color d(1, 2, 3, 4);
    EXPECT_EQ(d *= 2.0f, 1);
    EXPECT_EQ(d /= 4.0f, 1);
    EXPECT_EQ(d == CMath_Color(0.5f, 1, 1.5f, 2), 1);
    EXPECT_EQ((-d).a, -2.0f);
    EXPECT_EQ((2.0f * d).a, 4.0f);
    // A difference of 0.0009 still counts as equal; the next check shows that 0.002 does not, and
    // that alpha takes part.
    EXPECT_EQ(d == CMath_Color(0.5009f, 1, 1.5f, 2), 1);
    EXPECT_EQ(d != CMath_Color(0.5f, 1, 1.5f, 2.002f), 1);
}

TEST(MathColorTest, HSVConversions)
{
    struct Case { CMath_Color rgb; float h, s, v; };
    // Hue is a fraction of a full turn, so green is 1/3. In the last row it is (0.25 - 0) / 0.5 /
    // 6 = 0.0833. Grey has no hue and reports 0.
    const Case cases[] = {
        {CMath_Color(1, 0, 0), 0, 1, 1},
        {CMath_Color(0, 1, 0), 0.33333334f, 1, 1},
        {CMath_Color(0, 0, 1), 0.6666667f, 1, 1},
        {CMath_Color(1, 0, 1), 0.8333334f, 1, 1},    // negative hue wraps
        {CMath_Color(0.5f, 0.5f, 0.5f), 0, 0, 0.5f},
        {CMath_Color(0.5f, 0.25f, 0.0f), 0.0833333f, 1, 0.5f},
    };
    for (const Case& k : cases)
    {
        // RGBToHSV has to keep this 0.25 alpha, whereas HSVToRGB overwrites it with 1.
        CMath_Color hsv(9, 9, 9, 0.25f);
        RGBToHSV(k.rgb, hsv);
        ExpectRGB(hsv, k.h, k.s, k.v, 1e-5f);
        EXPECT_EQ(hsv.a, 0.25f);
        CMath_Color back(9, 9, 9, 0.25f);
        HSVToRGB(hsv.r, hsv.g, hsv.b, back);
        ExpectRGB(back, k.rgb.r, k.rgb.g, k.rgb.b, 1e-5f);
        EXPECT_EQ(back.a, 1.0f);
    }
    CMath_Color c;
    HSVToRGB(1, 1, 1, c); // hue 1 takes the sixth case
    ExpectRGB(c, 1, 0, 0);
}

TEST(MathColorTest, CMYAndCMYK)
{
    struct Case { CMath_Color rgb; float c, m, y, k; };
    // In the third row k is 1 - 0.75 = 0.25 and cyan is (0.5 - 0.25) / 0.75 = 1/3. For black, 1 -
    // k is zero, and the other inks must come out as 0 rather than NaN.
    const Case cases[] = {
        {CMath_Color(1, 1, 1), 0, 0, 0, 0},
        {CMath_Color(0, 0, 0), 0, 0, 0, 1},
        {CMath_Color(0.5f, 0.25f, 0.75f), 0.3333333f, 0.6666667f, 0, 0.25f},
    };
    for (const Case& t : cases)
    {
        CMath_Color cmyk(9, 9, 9, 0.5f);
        float k = -1;
        RGBToCMYK(t.rgb, cmyk, k);
        EXPECT_NEAR(k, t.k, 1e-6f);
        ExpectRGB(cmyk, t.c, t.m, t.y, 1e-6f);
        EXPECT_EQ(cmyk.a, 0.5f);
        CMath_Color rgb;
        CMYKToRGB(cmyk, k, rgb);
        ExpectRGB(rgb, t.rgb.r, t.rgb.g, t.rgb.b, 1e-6f);
    }
    CMath_Color cmy;
    RGBToCMY(CMath_Color(0.25f, 0.5f, 1.0f), cmy);
    ExpectRGB(cmy, 0.75f, 0.5f, 0.0f);
    CMath_Color chroma;
    RGBToRGChromacity(CMath_Color(1, 2, 1), chroma);
    // Red and green are divided by the sum 4, and blue is set to 0.
    ExpectRGB(chroma, 0.25f, 0.5f, 0.0f);
}

TEST(MathColorTest, HLSConversions)
{
    struct Case { float h, l, s; unsigned long rgb; };
    // Hue 85 is a third of 255. With saturation 0 the hue is ignored and luminance 100 becomes the
    // grey 0x64.
    const Case cases[] = {
        {0, 255, 0, 0x00FFFFFFul},
        {0, 127.5f, 255, 0x00FF0000ul},
        {85, 127.5f, 255, 0x0000FF00ul},
        {170, 127.5f, 255, 0x000000FFul},
        {40, 0, 0, 0x00000000ul},
        {0, 100, 0, 0x00646464ul},
    };
    for (const Case& k : cases)
    {
        EXPECT_EQ(HLSToRGB(k.h, k.l, k.s), k.rgb) << k.h << " " << k.l << " " << k.s;
        CMath_Color c(0, 0, 0, 0.5f);
        c.HueLumSat(k.h, k.l, k.s);
        EXPECT_EQ(c.a, 0.5f);
        // HLSToRGB returns whole bytes, so the float version may differ by up to one step.
        EXPECT_NEAR(c.r * 255.0f, static_cast<float>((k.rgb >> 16) & 0xff), 1.0f);
        EXPECT_NEAR(c.b * 255.0f, static_cast<float>(k.rgb & 0xff), 1.0f);
    }
    // 0.0235 is 1 / 42.5, the width of the ramp. Hue 21.25 is halfway, giving 50, and the extra
    // 21.25 adds 0.5 for rounding.
    EXPECT_FLOAT_EQ(HueToRGB(0, 100, 21.25f), (100 * 21.25f + 21.25f) * 0.023529412f);
    EXPECT_EQ(HueToRGB(1, 2, 300), 2.0f); // 300 - 255 = 45 lies in the plateau
}

TEST(MathColorTest, ByteFloatConverters)
{
    // Just the low byte counts, so 0x1FF converts like 0xFF.
    EXPECT_FLOAT_EQ(FloatFromByte(0x1FF), 0.99999982f);
    EXPECT_EQ(SignedFloatFromByte(0), -1.0f);
    EXPECT_FLOAT_EQ(SignedFloatFromByte(255), 0.99999988f);
    // 255 becomes slightly less than 1 and the way back floors, so the round trip loses one step.
    EXPECT_EQ(ByteFromFloat(FloatFromByte(255)), 254ul);
    EXPECT_EQ(CMath_Color(0xFF000000ul).GetDwordA(), 255ul);
    struct Case { float x; unsigned long b, sb; };
    // Input is clamped and NaN gives 0. The signed form maps -1 to 1 onto the byte: (0.5 + 1) / 2
    // x 255 = 191.25, floored to 191.
    const Case cases[] = {
        {-3.0f, 0, 0},
        {0.5f, 127, 191},
        {1.0f, 255, 255},
        {7.0f, 255, 255},
        {std::numeric_limits<float>::quiet_NaN(), 0, 0},
    };
    for (const Case& k : cases)
    {
        EXPECT_EQ(ByteFromFloat(k.x), k.b) << k.x;
        EXPECT_EQ(ByteFromSignedFloat(k.x), k.sb) << k.x;
    }
}
