// Compiled shaders drawn on the device: every pixel is compared with the same
// expression computed here.
#include "hlsl_test_util.h"

#include <cmath>
#include <functional>

namespace
{
// Shifts the coordinate by a quarter of a pixel, and U adds the same 1/64, so the two must change
// together. With 16 pixels across, pixel 8 would sit exactly on 0.5 without the shift; with it the
// value is 0.515625 and a comparison with 0.5 is clear.
const char* const kPassVS = R"(
struct VS_OUT { float4 pos : POSITION; float2 uv : TEXCOORD0; };
VS_OUT main(float4 p : POSITION, float2 uv : TEXCOORD0)
{
    VS_OUT o;
    o.pos = p;
    o.uv = uv + 1.0 / 64;  // keeps pixels off the thresholds of the cases
    return o;
}
)";

struct Rgba
{
    float r, g, b, a;
};

// Ties pixels to shader input: U gives the coordinate that kPassVS produces in a column or row,
// and Expect passes it to the expected function. Tests with a vertex shader that adds no offset
// must allow for the 1/64 themselves.
class HlslRender : public ShaderDevice
{
  protected:
    // The texture coordinate the quad gives pixel (x, y).
    static float U(int x) { return static_cast<float>(x) / kSize + 1.0f / 64; }

    // tol is in steps of an 8-bit channel, and a pixel is bad when its worst channel is further
    // off than that. Failures do not end the test, so the caller still releases its objects.
    void Expect(const std::vector<DWORD>& px, const std::function<Rgba(float, float)>& f, int tol = 3,
                const char* what = "")
    {
        int bad = 0;
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x)
            {
                Rgba e = f(U(x), U(y));
                // Mimics a write to an 8-bit target: clamp, scale by 255 and round, so 0.25
                // becomes 63.75 and then 64. Clamping first keeps large values from overflowing
                // the conversion to int.
                auto q = [](float v) { return static_cast<int>(std::lround(std::fmin(std::fmax(v, 0.0f), 1.0f) * 255)); };
                DWORD c = px[y * kSize + x];
                int d = std::max({std::abs(Channel(c, 16) - q(e.r)), std::abs(Channel(c, 8) - q(e.g)),
                                  std::abs(Channel(c, 0) - q(e.b)), std::abs(Channel(c, 24) - q(e.a))});
                // bad++ runs only when the tolerance is exceeded, so it counts each bad pixel
                // while messages stop after the third.
                if (d > tol && bad++ < 3)
                    ADD_FAILURE() << what << " pixel " << x << "," << y << " got " << std::hex << c << " want "
                                  << std::dec << q(e.r) << "," << q(e.g) << "," << q(e.b) << "," << q(e.a);
            }
        EXPECT_EQ(bad, 0) << what;
    }
};
} // namespace

// The text matches kPassVS, so U holds for the model 3 pair too. A change to the 1/64 has to be
// made in all three places.
const char* const kPassVS3 = R"(
struct VS_OUT { float4 pos : POSITION; float2 uv : TEXCOORD0; };
VS_OUT main(float4 p : POSITION, float2 uv : TEXCOORD0)
{
    VS_OUT o;
    o.pos = p;
    o.uv = uv + 1.0 / 64;  // keeps pixels off the thresholds of the cases
    return o;
}
)";

float Sat(float x) { return std::fmin(std::fmax(x, 0.0f), 1.0f); }
float Frac(float x) { return x - std::floor(x); }
float Step(float a, float x) { return x >= a ? 1.0f : 0.0f; }

// A pixel shader and the same computation in C++. expected may return values outside 0 to 1, as
// Expect clamps them.
struct PixelCase
{
    const char* name;
    const char* source;
    std::function<Rgba(float, float)> expected;
    int tol;
};

// The whole table runs on both profile pairs, so each source must compile for ps_2_0 and ps_3_0.
// Thresholds must lie clear of the sampled coordinates x / 16 + 1 / 64: 0.25 falls between pixel 3
// at 0.203 and pixel 4 at 0.266. On a sample, rounding could flip the result.
const PixelCase kPixelCases[] = {
    {"arithmetic", "float4 main(float2 uv : TEXCOORD0) : COLOR { return float4(uv.x * 0.5 + uv.y * 0.25, (uv.x - uv.y) * 0.5 + 0.5, uv.y / 2, 1); }",
     [](float u, float v) { return Rgba{u * 0.5f + v * 0.25f, (u - v) * 0.5f + 0.5f, v / 2, 1}; }, 3},
    {"swizzles and masks",
     "float4 main(float2 uv : TEXCOORD0) : COLOR { float4 c = 0; c.zx = uv.yx; c.y = c.z * c.x; c.w = 1; return c.xyzw; }",
     [](float u, float v) { return Rgba{u, u * v, v, 1}; }, 3},
    {"saturate clamp lerp",
     "float4 main(float2 uv : TEXCOORD0) : COLOR { return float4(saturate(uv.x * 2 - 0.5), clamp(uv.y, 0.2, 0.7), lerp(0.2, 0.8, uv.x), 1); }",
     [](float u, float v) { return Rgba{Sat(u * 2 - 0.5f), std::fmin(std::fmax(v, 0.2f), 0.7f), 0.2f + 0.6f * u, 1}; }, 3},
    {"min max abs",
     "float4 main(float2 uv : TEXCOORD0) : COLOR { return float4(min(uv.x, uv.y), max(uv.x, 0.5), abs(uv.x - uv.y), 1); }",
     [](float u, float v) { return Rgba{std::fmin(u, v), std::fmax(u, 0.5f), std::fabs(u - v), 1}; }, 3},
    {"pow exp log",
     "float4 main(float2 uv : TEXCOORD0) : COLOR { return float4(pow(uv.x, 2.2), exp(-uv.y * 2), log2(1 + uv.x), exp2(-uv.x) * log(2.718 + uv.y)); }",
     [](float u, float v) { return Rgba{std::pow(u, 2.2f), std::exp(-v * 2), std::log2(1 + u), std::exp2(-u) * std::log(2.718f + v)}; }, 4},
    {"sqrt rsqrt length",
     "float4 main(float2 uv : TEXCOORD0) : COLOR { return float4(sqrt(uv.x), rsqrt(uv.y + 1), length(uv) / 1.5, length(uv.x)); }",
     [](float u, float v) { return Rgba{std::sqrt(u), 1 / std::sqrt(v + 1), std::sqrt(u * u + v * v) / 1.5f, u}; }, 3},
    {"sin cos",
     "float4 main(float2 uv : TEXCOORD0) : COLOR { return float4(sin(uv.x * 6.28) * 0.5 + 0.5, cos(uv.y * 10) * 0.5 + 0.5, sin(uv.x * 20 - 3) * 0.5 + 0.5, 1); }",
     [](float u, float v) { return Rgba{std::sin(u * 6.28f) * 0.5f + 0.5f, std::cos(v * 10) * 0.5f + 0.5f, std::sin(u * 20 - 3) * 0.5f + 0.5f, 1}; }, 4},
    {"frac floor ceil fmod",
     "float4 main(float2 uv : TEXCOORD0) : COLOR { return float4(frac(uv.x * 3.3), floor(uv.y * 4) / 4, ceil(uv.x * 4) / 4, fmod(uv.x * 5, 0.7)); }",
     [](float u, float v) { return Rgba{Frac(u * 3.3f), std::floor(v * 4) / 4, std::ceil(u * 4) / 4, std::fmod(u * 5, 0.7f)}; }, 4},
    {"step smoothstep sign",
     "float4 main(float2 uv : TEXCOORD0) : COLOR { return float4(step(0.5, uv.x), smoothstep(0.2, 0.8, uv.y), sign(uv.x - 0.5) * 0.5 + 0.5, 1); }",
     [](float u, float v) {
         // 0.6 is the width of the range 0.2 to 0.8. At v = 0.5, t is 0.5 and the cubic gives 0.25
         // * 2 = 0.5.
         float t = Sat((v - 0.2f) / 0.6f);
         return Rgba{Step(0.5f, u), t * t * (3 - 2 * t), (u > 0.5f ? 1.0f : u < 0.5f ? -1.0f : 0.0f) * 0.5f + 0.5f, 1};
     }, 3},
    {"vector intrinsics",
     R"(float4 main(float2 uv : TEXCOORD0) : COLOR
        {
            float3 n = normalize(float3(uv, 1));
            float3 cr = cross(float3(uv, 0.5), float3(0.3, 0.2, 1));
            float3 r = reflect(float3(uv.x, -0.5, 0), float3(0, 1, 0));
            return float4(n.x, dot(n, float3(0.3, 0.3, 0.3)), cr.y * 0.5 + 0.5, distance(uv, float2(0.5, 0.5)) + r.y * 0.1);
        })",
     [](float u, float v) {
         float l = std::sqrt(u * u + v * v + 1);
         float nx = u / l, ny = v / l, nz = 1 / l;
         // The y component of a cross product is a.z * b.x - a.x * b.z. It can be negative here,
         // so shader and formula both halve it and add 0.5.
         float cy = 0.5f * 0.3f - u * 1.0f;
         // The 0.05 is r.y * 0.1: reflecting (u, -0.5, 0) about (0, 1, 0) turns y from -0.5 into
         // 0.5.
         return Rgba{nx, 0.3f * (nx + ny + nz), cy * 0.5f + 0.5f, std::sqrt((u - 0.5f) * (u - 0.5f) + (v - 0.5f) * (v - 0.5f)) + 0.05f};
     }, 3},
    {"comparisons and logic",
     R"(float4 main(float2 uv : TEXCOORD0) : COLOR
        {
            float a = uv.x > 0.5 ? 1 : 0.25;
            float b = (uv.x < 0.3 && uv.y >= 0.5) ? 1 : 0;
            float c = (floor(uv.x * 4) == floor(uv.y * 4) || uv.y > 0.9) ? 1 : 0;
            return float4(a, b, c, !(uv.y < 0.5) ? 1 : 0.5);
        })",
     [](float u, float v) {
         // The floors are equal in the blocks along the diagonal of a 4 by 4 grid. The last
         // channel uses v >= 0.5 for the shader's negated v < 0.5.
         return Rgba{u > 0.5f ? 1 : 0.25f, (u < 0.3f && v >= 0.5f) ? 1.0f : 0.0f, (std::floor(u * 4) == std::floor(v * 4) || v > 0.9f) ? 1.0f : 0.0f, v >= 0.5f ? 1 : 0.5f};
     }, 2},
    {"if else and return",
     R"(float4 main(float2 uv : TEXCOORD0) : COLOR
        {
            if (uv.x < 0.25)
                return float4(1, 0, 0, 1);
            else if (uv.y > 0.5)
            {
                float4 c = float4(uv, 0, 1);
                c.b = 0.5;
                return c;
            }
            return float4(0, 0, 1, 1);
        })",
     [](float u, float v) { return u < 0.25f ? Rgba{1, 0, 0, 1} : v > 0.5f ? Rgba{u, v, 0.5f, 1} : Rgba{0, 0, 1, 1}; }, 2},
    {"unrolled loops",
     R"(float4 main(float2 uv : TEXCOORD0) : COLOR
        {
            float s = 0;
            for (int i = 0; i < 4; i++) { s += uv.x * (i + 1) * 0.05; if (i == 2) continue; s += 0.01; }
            float t = 0;
            int k = 0;
            while (k < 10) { t += 0.05; k++; if (k >= 6) break; }
            float d = 0;
            [unroll] for (int j = 0; j < 8; ++j) { if (d > uv.y) break; d += 0.125; }
            return float4(s, t, d, 1);
        })",
     [](float u, float v) {
         // d depends on the pixel, so the loop is repeated here: it stops at the first multiple of
         // 0.125 above v, for v = 0.3 at 0.375. Eighths are exact in binary, so the sums carry no
         // rounding.
         float d = 0;
         for (int j = 0; j < 8 && !(d > v); ++j)
             d += 0.125f;
         // s sums u * 0.05 * (1 + 2 + 3 + 4) = u * 0.5, plus 0.01 in three rounds, because
         // continue skips it at i = 2. The while loop breaks once k is 6, after six additions of
         // 0.05, which gives 0.3.
         return Rgba{u * 0.5f + 0.03f, 0.3f, d, 1};
     }, 2},
    {"functions with out and inout",
     R"(void f(in float2 a, out float b, inout float c) { b = a.x * a.y; c = c * 0.5; }
        float g(float x) { if (x > 0.5) return 1; return x; }
        float4 main(float2 uv : TEXCOORD0) : COLOR { float b; float c = uv.y; f(uv, b, c); return float4(b, c, g(uv.x), 1); })",
     [](float u, float v) { return Rgba{u * v, v * 0.5f, u > 0.5f ? 1 : u, 1}; }, 2},
    {"any all",
     "float4 main(float2 uv : TEXCOORD0) : COLOR { return float4(any(uv > 0.5), all(uv > 0.5), any(float2(0, 0)), 1); }",
     [](float u, float v) { return Rgba{(u > 0.5f || v > 0.5f) ? 1.0f : 0.0f, (u > 0.5f && v > 0.5f) ? 1.0f : 0.0f, 0, 1}; }, 1},
    {"local matrices",
     R"(float4 main(float2 uv : TEXCOORD0) : COLOR
        {
            float3x3 m = float3x3(0.5, 0, 0, 0, 0.25, 0, 0.1, 0.1, 0.5);
            float3 v = mul(float3(uv, 1), m);
            float3 w = mul(m, float3(uv, 1));
            float2x2 t = transpose(float2x2(uv.x, 0, uv.y, 1));
            return float4(v.xy, w.x, w.z * 0.5 + t[0][1] * 0.5);
        })",
     [](float u, float v) { return Rgba{0.5f * u + 0.1f, 0.25f * v + 0.1f, 0.5f * u, (0.1f * u + 0.1f * v + 0.5f) * 0.5f + v * 0.5f}; }, 3},
    {"statics, half, int and casts",
     R"(static const float w[3] = {0.2, 0.3, 0.5};
        static const float3 kBase = float3(0.1, 0.2, 0.3);
        float4 main(float2 uv : TEXCOORD0) : COLOR
        {
            half s = 0;
            for (int i = 0; i < 3; i++) s += w[i] * uv.x;
            int n = (int)(uv.y * 4);
            return float4(s, n / 4.0, kBase.z, (float)(n % 2));
        })",
     [](float u, float v) { int n = static_cast<int>(v * 4); return Rgba{u, n / 4.0f, 0.3f, static_cast<float>(n % 2)}; }, 2},
    {"preprocessor",
     R"(#define SCALE 0.5
        #define MIX(a, b) ((a) * 0.5 + (b) * 0.5)
        #define LEVEL 2
        #ifndef UNDEFINED_NAME
        #define HAS_GREEN
        #endif
        float4 main(float2 uv : TEXCOORD0) : COLOR
        {
        #if defined(HAS_GREEN) && LEVEL > 1
            float g = MIX(uv.x, uv.y);
        #else
            float g = 0;
        #endif
        #ifdef UNDEFINED_NAME
            return 0;
        #endif
            return float4(uv.x * SCALE, g, 0, 1);
        })",
     [](float u, float v) { return Rgba{u * 0.5f, (u + v) * 0.5f, 0, 1}; }, 2},
};

// Direct3D 9 needs model 3 in both stages or in neither, so the profiles vary as a pair.
struct PixelProfiles
{
    const char* vs;
    const char* ps;
    const char* vsSource;
};

class HlslPixelCases : public HlslRender, public ::testing::WithParamInterface<PixelProfiles>
{
};

// One vertex shader serves all rows. A row whose pixel shader does not compile is reported by name
// and skipped, so one broken feature does not hide the results of the others.
TEST_P(HlslPixelCases, MatchCpu)
{
    IDirect3DVertexShader9* vs = MakeVS(GetParam().vsSource, GetParam().vs);
    ASSERT_NE(vs, nullptr);
    for (const PixelCase& c : kPixelCases)
    {
        IDirect3DPixelShader9* ps = MakePS(c.source, GetParam().ps);
        if (!ps)
        {
            ADD_FAILURE() << c.name;
            continue;
        }
        std::vector<DWORD> px;
        EXPECT_TRUE(Draw(vs, ps, px)) << c.name;
        Expect(px, c.expected, c.tol, c.name);
        ps->Release();
    }
    vs->Release();
}

INSTANTIATE_TEST_SUITE_P(Profiles, HlslPixelCases,
                         ::testing::Values(PixelProfiles{"vs_2_0", "ps_2_0", kPassVS},
                                           PixelProfiles{"vs_3_0", "ps_3_0", kPassVS3}));

// Checks the coordinate that the other comparisons take for granted. If this fails, U no longer
// matches what the quad and kPassVS produce, and other failures say little about the compiler.
TEST_F(HlslRender, TextureCoordinatePassThrough)
{
    IDirect3DVertexShader9* vs = MakeVS(kPassVS);
    IDirect3DPixelShader9* ps = MakePS("float4 main(float2 uv : TEXCOORD0) : COLOR { return float4(uv, 0.25, 1); }");
    std::vector<DWORD> px;
    ASSERT_TRUE(Draw(vs, ps, px));
    Expect(px, [](float u, float v) { return Rgba{u, v, 0.25f, 1}; });
    vs->Release();
    ps->Release();
}

namespace
{
// A 4x4 texture whose texel (x, y) is (x * 64, y * 64, 128, 255).
IDirect3DTexture9* MakeGridTexture(IDirect3DDevice9* device)
{
    IDirect3DTexture9* tex = nullptr;
    if (FAILED(device->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &tex, nullptr)))
        return nullptr;
    D3DLOCKED_RECT r;
    // Pitch is the length of a row in bytes and may exceed 4 texels, so rows are stepped by Pitch
    // / 4 DWORDs and not by the width.
    tex->LockRect(0, &r, nullptr, 0);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            static_cast<DWORD*>(r.pBits)[y * r.Pitch / 4 + x] = D3DCOLOR_ARGB(255, x * 64, y * 64, 128);
    tex->UnlockRect(0);
    return tex;
}

// Point sampling on the CPU: at u = 0.6 the product 2.4 gives column 2, with red 128. min keeps a
// coordinate of 1 in the last column. There is no lower bound, so u and v must not be negative.
Rgba GridTexel(float u, float v)
{
    int x = std::min(3, static_cast<int>(std::floor(u * 4)));
    int y = std::min(3, static_cast<int>(std::floor(v * 4)));
    return Rgba{x * 64 / 255.0f, y * 64 / 255.0f, 128 / 255.0f, 1};
}

// Point filtering returns a texel unblended, so GridTexel can predict the colour. The W direction
// is not set, which matters for volume textures.
void PointSampling(IDirect3DDevice9* device, DWORD sampler)
{
    device->SetSamplerState(sampler, D3DSAMP_MINFILTER, D3DTEXF_POINT);
    device->SetSamplerState(sampler, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
    device->SetSamplerState(sampler, D3DSAMP_MIPFILTER, D3DTEXF_NONE);
    device->SetSamplerState(sampler, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
    device->SetSamplerState(sampler, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);
}
} // namespace

// Projection divides uv * 2 by 2 and gives uv back, and a bias or level of 0 changes nothing on a
// texture with one level, so those forms must all return the texel of a plain lookup.
TEST_F(HlslRender, TextureSampling)
{
    IDirect3DTexture9* tex = MakeGridTexture(m_device);
    ASSERT_NE(tex, nullptr);
    // the sampler gets the register the constant table reports
    const struct
    {
        const char* ps;
        const char* profile;
        // The 0.01 does not change which texel is chosen: the last coordinate below the edge at
        // 0.25 is 0.203, and 0.213 is still below it.
        std::function<Rgba(float, float)> expected;
    } cases[] = {
        {"sampler2D Texture0; float4 main(float2 uv : TEXCOORD0) : COLOR { return tex2D(Texture0, uv); }", "ps_2_0",
         [](float u, float v) { return GridTexel(u + 0.01f, v + 0.01f); }},
        {"sampler2D Texture0; float4 main(float2 uv : TEXCOORD0) : COLOR { return tex2D(Texture0, uv.yx * 0.5 + 0.25); }",
         "ps_2_0", [](float u, float v) { return GridTexel(v * 0.5f + 0.25f + 0.01f, u * 0.5f + 0.25f + 0.01f); }},
        {"sampler2D Texture0; float4 main(float2 uv : TEXCOORD0) : COLOR { return tex2Dproj(Texture0, float4(uv * 2, 0, 2)); }",
         "ps_2_0", [](float u, float v) { return GridTexel(u + 0.01f, v + 0.01f); }},
        {"sampler2D Texture0; float4 main(float2 uv : TEXCOORD0) : COLOR { return tex2Dbias(Texture0, float4(uv, 0, 0)) * 0.5; }",
         "ps_2_0", [](float u, float v) { Rgba t = GridTexel(u + 0.01f, v + 0.01f); return Rgba{t.r / 2, t.g / 2, t.b / 2, 0.5f}; }},
        {"sampler2D Texture0; float4 main(float2 uv : TEXCOORD0) : COLOR { return tex2Dlod(Texture0, float4(uv, 0, 0)); }",
         "ps_3_0", [](float u, float v) { return GridTexel(u + 0.01f, v + 0.01f); }},
        {"sampler2D s : register(s3); float4 main(float2 uv : TEXCOORD0) : COLOR { float4 a = tex2D(s, uv); float4 b = tex2D(s, float2(0.9, 0.1)); return float4(a.r, b.r, a.g * b.b * 2, 1); }",
         "ps_2_0", [](float u, float v) { Rgba a = GridTexel(u + 0.01f, v + 0.01f); return Rgba{a.r, 192 / 255.0f, a.g * (128 / 255.0f) * 2, 1}; }},
    };
    for (const auto& c : cases)
    {
        bool sm3 = c.profile[3] == '3';
        IDirect3DVertexShader9* vs = MakeVS(sm3 ? kPassVS3 : kPassVS, sm3 ? "vs_3_0" : "vs_2_0");
        ID3DXConstantTable* table = nullptr;
        IDirect3DPixelShader9* ps = MakePS(c.ps, c.profile, &table);
        ASSERT_NE(ps, nullptr) << c.ps;
        ASSERT_NE(table, nullptr);
        D3DXCONSTANTTABLE_DESC desc;
        ASSERT_EQ(table->GetDesc(&desc), D3D_OK);
        // The sampler is the only uniform of each source. The next line relies on that when it
        // takes constant 0 without checking its name.
        ASSERT_EQ(desc.Constants, 1u);
        UINT sampler = table->GetSamplerIndex(table->GetConstant(nullptr, 0));
        m_device->SetTexture(sampler, tex);
        PointSampling(m_device, sampler);
        std::vector<DWORD> px;
        ASSERT_TRUE(Draw(vs, ps, px));
        Expect(px, c.expected, 2, c.ps);
        m_device->SetTexture(sampler, nullptr);
        table->Release();
        ps->Release();
        vs->Release();
    }
    tex->Release();
}

TEST_F(HlslRender, CubeAndVolumeTextures)
{
    IDirect3DCubeTexture9* cube = nullptr;
    ASSERT_EQ(m_device->CreateCubeTexture(1, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &cube, nullptr), D3D_OK);
    // Red f * 40 and green 255 - f * 40 make the drawn colour tell which face was read. The
    // largest product is 200, which fits a channel.
    for (int f = 0; f < 6; ++f)
    {
        D3DLOCKED_RECT r;
        cube->LockRect(static_cast<D3DCUBEMAP_FACES>(f), 0, &r, nullptr, 0);
        *static_cast<DWORD*>(r.pBits) = D3DCOLOR_ARGB(255, f * 40, 255 - f * 40, 0);
        cube->UnlockRect(static_cast<D3DCUBEMAP_FACES>(f), 0);
    }
    IDirect3DVolumeTexture9* vol = nullptr;
    ASSERT_EQ(m_device->CreateVolumeTexture(1, 1, 2, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &vol, nullptr), D3D_OK);
    D3DLOCKED_BOX box;
    vol->LockBox(0, &box, nullptr, 0);
    static_cast<DWORD*>(box.pBits)[0] = D3DCOLOR_ARGB(255, 0, 0, 0);
    // SlicePitch is in bytes, so a quarter of it is the offset in DWORDs of the second slice. The
    // slices differ only in blue.
    static_cast<DWORD*>(box.pBits)[box.SlicePitch / 4] = D3DCOLOR_ARGB(255, 0, 0, 255);
    vol->UnlockBox(0);

    IDirect3DVertexShader9* vs = MakeVS(kPassVS);
    // Depths 0.25 and 0.75 are the centres of the two slices, well away from their boundary. A
    // cube lookup takes the face of the component with the largest magnitude.
    IDirect3DPixelShader9* ps = MakePS(R"(
        samplerCUBE Environment : register(s0);
        sampler3D Volume : register(s1);
        float4 main(float2 uv : TEXCOORD0) : COLOR
        {
            // +X face on the left half, -Y face on the right half
            float3 dir = uv.x < 0.5 ? float3(1, 0.1, 0.1) : float3(0.1, -1, 0.1);
            float4 c = texCUBE(Environment, dir);
            float4 v = tex3D(Volume, float3(0.5, 0.5, uv.y < 0.5 ? 0.25 : 0.75));
            return float4(c.rg, v.b, 1);
        })");
    m_device->SetTexture(0, cube);
    m_device->SetTexture(1, vol);
    PointSampling(m_device, 0);
    PointSampling(m_device, 1);
    // PointSampling sets only U and V, and the volume is addressed by depth too.
    m_device->SetSamplerState(1, D3DSAMP_ADDRESSW, D3DTADDRESS_CLAMP);
    std::vector<DWORD> px;
    ASSERT_TRUE(Draw(vs, ps, px));
    Expect(px, [](float u, float v) {
        // In the order of D3DCUBEMAP_FACES, 0 is +X and 3 is -Y, so red and green are (0, 255) on
        // the left and (120, 135) on the right.
        int f = u < 0.5f ? 0 : 3;
        return Rgba{f * 40 / 255.0f, (255 - f * 40) / 255.0f, v < 0.5f ? 0.0f : 1.0f, 1};
    }, 2);
    m_device->SetTexture(0, nullptr);
    m_device->SetTexture(1, nullptr);
    ps->Release();
    vs->Release();
    vol->Release();
    cube->Release();
}

TEST_F(HlslRender, ClipKillsPixels)
{
    IDirect3DVertexShader9* vs = MakeVS(kPassVS);
    const struct
    {
        const char* ps;
        // clip discards when any component is below zero, so the float2 case keeps a pixel only if
        // both coordinates reach 0.25. The clip inside an if counts only where the condition
        // holds.
        std::function<bool(float, float)> kept;
    } cases[] = {
        {"float4 main(float2 uv : TEXCOORD0) : COLOR { clip(uv.x - 0.5); return 1; }", [](float u, float) { return u >= 0.5f; }},
        {"float4 main(float2 uv : TEXCOORD0) : COLOR { clip(float2(uv.x, uv.y) - 0.25); return 1; }",
         [](float u, float v) { return u >= 0.25f && v >= 0.25f; }},
        {"float4 main(float2 uv : TEXCOORD0) : COLOR { if (uv.y > 0.5) clip(uv.x - 0.25); return 1; }",
         [](float u, float v) { return v <= 0.5f || u >= 0.25f; }},
        {"float4 main(float2 uv : TEXCOORD0) : COLOR { if (uv.x < 0.5) discard; return 1; }", [](float u, float) { return u >= 0.5f; }},
    };
    for (const auto& c : cases)
    {
        IDirect3DPixelShader9* ps = MakePS(c.ps);
        ASSERT_NE(ps, nullptr);
        std::vector<DWORD> px;
        ASSERT_TRUE(Draw(vs, ps, px));
        // A discarded pixel is not written, so the colour the target had before is expected there.
        Expect(px, [&](float u, float v) {
            return c.kept(u, v) ? Rgba{1, 1, 1, 1} : Rgba{0x10 / 255.0f, 0x20 / 255.0f, 0x30 / 255.0f, 0x10 / 255.0f};
        }, 1, c.ps);
        ps->Release();
    }
    vs->Release();
}

// Values are set by name only, so register numbers and matrix layout are tested together with the
// code. The channels separate the constants: green depends on rot, blue on bRenderMode, and red on
// model_matrix, diffuse_color and param_.
TEST_F(HlslRender, ConstantsThroughTheConstantTable)
{
    ID3DXConstantTable* vt = nullptr;
    ID3DXConstantTable* pt = nullptr;
    IDirect3DVertexShader9* vs = MakeVS(R"(
        float4x4 camera_matrix;
        float4x3 model_matrix;
        struct VS_OUT { float4 pos : POSITION; float2 uv : TEXCOORD0; float3 w : TEXCOORD1; };
        VS_OUT main(float4 p : POSITION, float2 uv : TEXCOORD0)
        {
            VS_OUT o;
            o.pos = mul(p, camera_matrix);
            o.w = mul(float4(uv, 0, 1), model_matrix);
            o.uv = uv;
            return o;
        })", "vs_2_0", &vt);
    IDirect3DPixelShader9* ps = MakePS(R"(
        float4 diffuse_color;
        float4 param_[3];
        bool bRenderMode;
        row_major float2x2 rot;
        float4 main(float2 uv : TEXCOORD0, float3 w : TEXCOORD1) : COLOR
        {
            float2 r = mul(uv, rot);
            float b = bRenderMode ? 1 : 0;
            return float4(w.x * diffuse_color.x + param_[2].y, r.y, b, w.z);
        })", "ps_2_0", &pt);
    ASSERT_TRUE(vs && ps && vt && pt);
    // camera: mirror x (the quad stays full screen); model: w = (u * 0.5, v, 0.25)
    D3DXMATRIX cam(-1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
    // The shader's float4x3 has no use for the fourth column. (u, v, 0, 1) times this matrix takes
    // u * 0.5 from the first row, v from the second and 0.25 from the last.
    D3DXMATRIX model(0.5f, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0.25f, 0);
    EXPECT_EQ(vt->SetMatrix(m_device, "camera_matrix", &cam), D3D_OK);
    EXPECT_EQ(vt->SetMatrix(m_device, "model_matrix", &model), D3D_OK);
    D3DXVECTOR4 diffuse(0.5f, 0, 0, 0);
    EXPECT_EQ(pt->SetVector(m_device, "diffuse_color", &diffuse), D3D_OK);
    // param_[2].y is element 2 * 4 + 1 = 9, the only one that is not zero, so a wrong stride or
    // offset would read 0.
    const float params[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0.25f, 0, 0};
    EXPECT_EQ(pt->SetFloatArray(m_device, "param_", params, 12), D3D_OK);
    EXPECT_EQ(pt->SetBool(m_device, "bRenderMode", TRUE), D3D_OK);
    D3DXMATRIX rot(0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);  // swaps u and v
    EXPECT_EQ(pt->SetMatrix(m_device, "rot", &rot), D3D_OK);
    std::vector<DWORD> px;
    ASSERT_TRUE(Draw(vs, ps, px));
    // mirrored: pixel x shows u = 1 - x/16 ... interpolated from the mirrored quad
    Expect(px, [](float u, float) {
        // Taking off the 1/64 that U includes leaves x / 16. At pixel 4, mu is 0.75 and red is
        // 0.75 * 0.25 + 0.25 = 0.4375.
        float mu = 1 - (u - 1.0f / 64);  // this vertex shader adds no offset
        return Rgba{mu * 0.5f * 0.5f + 0.25f, mu, 1, 0.25f};
    }, 3);
    vt->Release();
    pt->Release();
    vs->Release();
    ps->Release();
}

TEST_F(HlslRender, SkinningStyleIndexedConstants)
{
    // each vertex picks its bone from a computed index; bones are float4x3 in an array
    ID3DXConstantTable* vt = nullptr;
    // The index maps p.x from -1..1 to 0..1 and adds idx.x - 254. D3DCOLORtoUBYTE4 scales a
    // channel to 0..255, so a full channel gives 0 + 255 - 254 = 1 at the left edge and 2 at the
    // right. Both loop rounds read the same bone with weight 0.5, so the weights add up to 1.
    IDirect3DVertexShader9* vs = MakeVS(R"(
        float4x3 blend_matrix[4];
        struct VS_OUT { float4 pos : POSITION; float4 col : COLOR0; };
        VS_OUT main(float4 p : POSITION, float4 c : COLOR0)
        {
            VS_OUT o;
            o.pos = p;
            int4 idx = D3DCOLORtoUBYTE4(c);
            int bone = (int)(p.x * 0.5 + 0.5) + idx.x - 254;   // 1 on the left, 2 on the right
            float3 col = 0;
            for (int i = 0; i < 2; i++)
                col += mul(float4(0.5, 0.5, 0.5, 1), blend_matrix[bone + i * 0]) * 0.5;
            o.col = float4(col, 1);
            return o;
        })", "vs_2_0", &vt);
    IDirect3DPixelShader9* ps = MakePS("float4 main(float4 c : COLOR0) : COLOR { return c; }");
    ASSERT_TRUE(vs && ps && vt);
    D3DXMATRIX bones[4];
    for (int i = 0; i < 4; ++i)
    {
        D3DXMatrixIdentity(&bones[i]);
        // With the upper 3x3 part zeroed, the position (0.5, 0.5, 0.5) adds nothing, and only the
        // translation row times w = 1 reaches the colour.
        bones[i]._11 = bones[i]._22 = bones[i]._33 = 0;
        bones[i]._41 = 0.25f * i;  // translation gives the colour
        bones[i]._42 = 1 - 0.25f * i;
        bones[i]._43 = 0.5f;
    }
    // The count is in matrices. Each float4x3 takes three registers, so the compiled code has to
    // scale the bone index by 3 to find them.
    EXPECT_EQ(vt->SetMatrixArray(m_device, "blend_matrix", bones, 4), D3D_OK);
    std::vector<DWORD> px;
    ASSERT_TRUE(Draw(vs, ps, px));
    // The colour runs from bone 1 (0.25, 0.75, 0.5) on the left to bone 2 (0.5, 0.5, 0.5) on the
    // right. This vertex shader adds no 1/64, but 0.25 / 64 is only about one 8-bit step, within
    // the tolerance.
    Expect(px, [](float u, float) { return Rgba{0.25f + 0.25f * u, 0.75f - 0.25f * u, 0.5f, 1}; }, 3);
    vt->Release();
    vs->Release();
    ps->Release();
}

TEST_F(HlslRender, ShaderModel3Features)
{
    // The outputs skip from TEXCOORD0 to TEXCOORD3. Model 3 matches the stages by semantic and not
    // by register number, so the gap must survive in both declarations.
    IDirect3DVertexShader9* vs = MakeVS(R"(
        struct VS_OUT { float4 pos : POSITION; float2 uv : TEXCOORD0; float4 extra : TEXCOORD3; };
        VS_OUT main(float4 p : POSITION, float2 uv : TEXCOORD0)
        {
            VS_OUT o;
            o.pos = p;
            o.uv = uv;
            o.extra = float4(uv.yx, 0.5, 1);
            return o;
        })", "vs_3_0");
    IDirect3DPixelShader9* ps = MakePS(R"(
        float4 main(float2 uv : TEXCOORD0, float4 e : TEXCOORD3) : COLOR
        {
            float d = ddx(uv.x) * 8;     // one pixel is 1/16
            return float4(d, e.x, e.z, ddy(uv.y) * 8);
        })", "ps_3_0");
    ASSERT_TRUE(vs && ps);
    std::vector<DWORD> px;
    ASSERT_TRUE(Draw(vs, ps, px));
    // uv grows by 1/16 for each pixel to the right and downward, so both derivatives times 8 give
    // 0.5. e.x carries uv.y without the offset, hence v - 1/64.
    Expect(px, [](float, float v) { return Rgba{0.5f, v - 1.0f / 64, 0.5f, 0.5f}; }, 3);
    vs->Release();
    ps->Release();
}
