// Colour conversions.
#include "core_math_color.h"

namespace
{
// Converts colours between RGB, CMY, CMYK, HSV, HLS and rg chromaticity, and single channels
// between bytes and floats. Conversions that read a colour take it by value, so source and output
// may be the same object. SetRGB writes three channels and leaves alpha alone. The HLS path runs
// on a 0-255 scale: HLSChannels gets each channel from HueToRGB, then HueLumSat scales the result
// to 0-1 and HLSToRGB packs it.
const float kInv255 = 0.003921569f;

float Floor(float x) { return std::floor(x); }

// Channels of an HLS colour before packing, each on the 0-255 scale.
void HLSChannels(float h, float l, float s, float* lpOut)
{
    if (s == 0.0f)
    {
        lpOut[0] = lpOut[1] = lpOut[2] = l * 255.0f * kInv255;
        return;
    }
    // m2 is the high and m1 the low channel level. Hue 0, luminance 127.5 and saturation 255 give
    // about 255.5 and -0.5; after the rounding terms red reaches about 256, so both callers cap at
    // 255.
    float m2 = l <= 127.5f ? ((s + 255.0f) * l + 127.5f) * kInv255 : l + s - (l * s + 127.5f) * kInv255;
    float m1 = 2.0f * l - m2;
    lpOut[0] = (HueToRGB(m1, m2, h + 85.0f) * 255.0f + 127.5f) * kInv255;
    lpOut[1] = (HueToRGB(m1, m2, h) * 255.0f + 127.5f) * kInv255;
    lpOut[2] = (HueToRGB(m1, m2, h - 85.0f) * 255.0f + 127.5f) * kInv255;
}

void SetRGB(CMath_Color& kOut, float r, float g, float b)
{
    kOut.r = r;
    kOut.g = g;
    kOut.b = b;
}
} // namespace

Result CMath_Color::Clamp(float fLimit)
{
    for (int i = 0; i < 3; ++i)
        if (!(f[i] <= fLimit))
            f[i] = fLimit;
    return Res_Ok;
}

Result CMath_Color::HueLumSat(float fHue, float fLum, float fSat)
{
    HLSChannels(fHue, fLum, fSat, f);
    for (int i = 0; i < 3; ++i)
    {
        // The cap comes before scaling, while the channels are still on the 0-255 scale.
        if (!(f[i] <= 255.0f))
            f[i] = 255.0f;
        f[i] *= kInv255;
    }
    return Res_Ok;
}

Result RGBToCMY(CMath_Color kRGB, CMath_Color& kOut)
{
    SetRGB(kOut, 1.0f - kRGB.r, 1.0f - kRGB.g, 1.0f - kRGB.b);
    return Res_Ok;
}

// The complement is its own inverse.
Result CMYToRGB(CMath_Color kCMY, CMath_Color& kOut) { return RGBToCMY(kCMY, kOut); }

Result CMYToCMYK(CMath_Color kCMY, CMath_Color& kOut, float& fK)
{
    fK = kCMY.r;
    if (kCMY.g < fK)
        fK = kCMY.g;
    if (kCMY.b < fK)
        fK = kCMY.b;
    // Pure black would divide zero by zero below. Otherwise (0.2, 0.5, 0.6) gives K 0.2 and (0,
    // 0.375, 0.5).
    if (fK == 1.0f)
    {
        SetRGB(kOut, 0.0f, 0.0f, 0.0f);
        return Res_Ok;
    }
    float fD = 1.0f - fK;
    SetRGB(kOut, (kCMY.r - fK) / fD, (kCMY.g - fK) / fD, (kCMY.b - fK) / fD);
    return Res_Ok;
}

Result RGBToCMYK(CMath_Color kRGB, CMath_Color& kOut, float& fK)
{
    CMath_Color kCMY = kRGB;
    RGBToCMY(kRGB, kCMY);
    return CMYToCMYK(kCMY, kOut, fK);
}

Result CMYKToCMY(CMath_Color kCMY, const float& fK, CMath_Color& kOut)
{
    float k = fK;
    SetRGB(kOut, (1.0f - k) * kCMY.r + k, (1.0f - k) * kCMY.g + k, (1.0f - k) * kCMY.b + k);
    return Res_Ok;
}

Result CMYKToRGB(CMath_Color kCMY, float fK, CMath_Color& kOut)
{
    CMYKToCMY(kCMY, fK, kOut);
    SetRGB(kOut, 1.0f - kOut.r, 1.0f - kOut.g, 1.0f - kOut.b);
    return Res_Ok;
}

Result RGBToRGChromacity(CMath_Color kRGB, CMath_Color& kOut)
{
    // Dividing by the sum removes brightness: (0.2, 0.2, 0.4) and (0.1, 0.1, 0.2) both give (0.25,
    // 0.25).
    float fSum = kRGB.r + kRGB.g + kRGB.b;
    SetRGB(kOut, kRGB.r / fSum, kRGB.g / fSum, 0.0f);
    return Res_Ok;
}

Result RGBToHSV(CMath_Color kRGB, CMath_Color& kOut)
{
    float r = kRGB.r, g = kRGB.g, b = kRGB.b;
    float fMax = r, fMin = r;
    if (g > fMax) fMax = g;
    if (b > fMax) fMax = b;
    if (g < fMin) fMin = g;
    if (b < fMin) fMin = b;
    float d = fMax - fMin;
    if (d == 0.0f)
    {
        SetRGB(kOut, 0.0f, 0.0f, fMax);
        return Res_Ok;
    }
    float h;
    // The largest channel picks a third of the hue circle. For (0.2, 0.4, 0.8), h is -0.2 / 0.6 +
    // 4 = 3.667, so hue 0.611, saturation 0.75, value 0.8.
    if (fMax == r)
        h = (g - b) / d;
    else if (fMax == g)
        h = (b - r) / d + 2.0f;
    else
        h = (r - g) / d + 4.0f;
    h *= 0.16666667f;
    if (h < 0.0f)
        h += 1.0f;
    SetRGB(kOut, h, d / fMax, fMax);
    return Res_Ok;
}

Result HSVToRGB(float h, float s, float v, CMath_Color& kOut)
{
    kOut.a = 1.0f;
    if (s == 0.0f)
    {
        SetRGB(kOut, v, v, v);
        return Res_Ok;
    }
    float hc = h < 0.0f ? 0.0f : (h > 1.0f ? 1.0f : h);
    // Hue 1 gives sector 6 with fraction 0, which yields the same colour as hue 0.
    int i = static_cast<int>(Floor(6.0f * hc));
    float fr = 6.0f * h - static_cast<float>(i);
    float p = v * (1.0f - s), q = v * (1.0f - s * fr), t = v * (1.0f - s * (1.0f - fr));
    switch (i)
    {
    case 1: SetRGB(kOut, q, v, p); break;
    case 2: SetRGB(kOut, p, v, t); break;
    case 3: SetRGB(kOut, p, q, v); break;
    case 4: SetRGB(kOut, t, p, v); break;
    case 5: SetRGB(kOut, v, p, q); break;
    default: SetRGB(kOut, v, t, p); break; // 0 and 6
    }
    return Res_Ok;
}

float HueToRGB(float fM1, float fM2, float fHue)
{
    // One wrap is enough for the 85-unit shifts HLSChannels applies to a hue within 0-255.
    if (fHue < 0.0f)
        fHue += 255.0f;
    if (fHue > 255.0f)
        fHue -= 255.0f;
    // The ramps are 42.5 wide, a sixth of the circle; 21.25 / 42.5 adds half a unit for rounding.
    if (fHue < 42.5f)
        return fM1 + ((fM2 - fM1) * fHue + 21.25f) * 0.023529412f;
    if (fHue < 127.5f)
        return fM2;
    if (fHue < 170.0f)
        return fM1 + ((fM2 - fM1) * (170.0f - fHue) + 21.25f) * 0.023529412f;
    return fM1;
}

unsigned long HLSToRGB(float fHue, float fLum, float fSat)
{
    float c[3];
    HLSChannels(fHue, fLum, fSat, c);
    unsigned long dwResult = 0;
    for (float x : c)
    {
        // Without these limits a channel of 256 would carry into its neighbour's byte. NaN becomes
        // 0.
        if (!(x >= 0.0f))
            x = 0.0f;
        if (x > 255.0f)
            x = 255.0f;
        dwResult = (dwResult << 8) | static_cast<unsigned long>(Floor(x));
    }
    return dwResult;
}

float FloatFromByte(unsigned long v) { return static_cast<float>(v & 0xff) * 0.003921568f; }
float SignedFloatFromByte(unsigned long v) { return static_cast<float>(v & 0xff) * 0.007843137f - 1.0f; }

unsigned long ByteFromFloat(float x)
{
    // Negative input and NaN give 0. The product is floored, so 0.5 gives 127.
    if (!(x >= 0.0f))
        return 0;
    if (x > 1.0f)
        x = 1.0f;
    return static_cast<unsigned long>(Floor(x * 255.0f));
}

unsigned long ByteFromSignedFloat(float x) { return ByteFromFloat((x + 1.0f) * 0.5f); }
