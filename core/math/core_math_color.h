// Colours: the RGBA value type, its packed ARGB form, and conversions to and
// from the CMY, CMYK, HSV, HLS and rg-chromaticity spaces.
#pragma once

#include "core_math_vector.h"

// Four floats r, g, b, a with a nominal range of 0 to 1 that nothing enforces.
// The packed form holds alpha in bits 24-31, red 16-23, green 8-15, blue 0-7.
class CORE_API CMath_Color
{
public:
    CMath_Color() {}
    CMath_Color(float fR, float fG, float fB) : r(fR), g(fG), b(fB), a(1.0f) {}
    CMath_Color(float fR, float fG, float fB, float fA) : r(fR), g(fG), b(fB), a(fA) {}
    explicit CMath_Color(const float* p) : r(p[0]), g(p[1]), b(p[2]), a(p[3]) {}
    explicit CMath_Color(unsigned long dwARGB)
        : r(static_cast<float>((dwARGB >> 16) & 0xff) * 0.003921569f),
          g(static_cast<float>((dwARGB >> 8) & 0xff) * 0.003921569f),
          b(static_cast<float>(dwARGB & 0xff) * 0.003921569f),
          a(static_cast<float>((dwARGB >> 24) & 0xff) * 0.003921569f)
    {
    }

    // Floors each component times 255 without clamping: out-of-range
    // components spill into the neighbouring bytes.
    unsigned long GetDword() const
    {
        return (GetDwordA() << 24) | (GetDwordR() << 16) | (GetDwordG() << 8) | GetDwordB();
    }
    unsigned long GetDwordA() const { return Pack(a); }
    unsigned long GetDwordR() const { return Pack(r); }
    unsigned long GetDwordG() const { return Pack(g); }
    unsigned long GetDwordB() const { return Pack(b); }

    float GetMonochrome() const { return 0.299f * r + 0.587f * g + 0.114f * b; }
    // Lowers r, g and b above the limit (or not a number) to it; alpha kept.
    Result Clamp(float fLimit);
    CMath_Color Invert() const { return CMath_Color(1.0f - r, 1.0f - g, 1.0f - b, 0.0f); }
    // Sets r, g, b from an HLS colour on the 0-255 scale; alpha kept.
    Result HueLumSat(float fHue, float fLum, float fSat);

    CORE_MATH_ELEMENTWISE_OPERATORS(CMath_Color, 4, NearlyEqualStrict)
    int operator*=(const float& s)
    {
        MathDetail::Scale(f, f, s, 4);
        return 1;
    }
    // A true division, unlike operator/ (which multiplies by 1/s).
    int operator/=(const float& s)
    {
        for (float& e : f)
            e /= s;
        return 1;
    }

    union
    {
        struct
        {
            float r, g, b, a;
        };
        float f[4];
    };

private:
    static unsigned long Pack(float x) { return static_cast<unsigned long>(static_cast<long long>(std::floor(x * 255.0f))); }
};

inline CMath_Color operator*(float s, const CMath_Color& c) { return c * s; }

// Conversions. A colour passed by value carries a triple in r, g, b; an output
// colour receives only r, g, b unless noted. All return Res_Ok.
CORE_API Result RGBToCMY(CMath_Color kRGB, CMath_Color& kOut);
CORE_API Result CMYToRGB(CMath_Color kCMY, CMath_Color& kOut);
CORE_API Result CMYToCMYK(CMath_Color kCMY, CMath_Color& kOut, float& fK);
CORE_API Result RGBToCMYK(CMath_Color kRGB, CMath_Color& kOut, float& fK);
CORE_API Result CMYKToCMY(CMath_Color kCMY, const float& fK, CMath_Color& kOut);
CORE_API Result CMYKToRGB(CMath_Color kCMY, float fK, CMath_Color& kOut);
CORE_API Result RGBToRGChromacity(CMath_Color kRGB, CMath_Color& kOut);
CORE_API Result RGBToHSV(CMath_Color kRGB, CMath_Color& kOut);
// Also sets the output's alpha to 1.
CORE_API Result HSVToRGB(float fHue, float fSat, float fValue, CMath_Color& kOut);
// One channel of an HLS conversion, hue on the 0-255 scale.
CORE_API float HueToRGB(float fM1, float fM2, float fHue);
// Packed 0x00RRGGBB from hue, luminance and saturation on the 0-255 scale.
CORE_API unsigned long HLSToRGB(float fHue, float fLum, float fSat);

CORE_API float FloatFromByte(unsigned long v);
CORE_API float SignedFloatFromByte(unsigned long v);
CORE_API unsigned long ByteFromFloat(float x);
CORE_API unsigned long ByteFromSignedFloat(float x);
