// Random and mutated shader texts: the compiler either gives code that the
// disassembler reads or an error text, and never crashes.
#include "hlsl_test_util.h"
#include "core_test_fuzz.h"

#include <random>

namespace
{
// The first seed is a vertex shader with an indexed matrix array and a loop with break, the second
// a pixel shader with an out parameter and early returns, the third depends on the preprocessor.
const char* const kSeeds[] = {
    R"(float4x4 m; float4x3 bones[8]; struct O { float4 p : POSITION; float2 uv : TEXCOORD0; };
O main(float4 p : POSITION, float2 uv : TEXCOORD0, float4 w : BLENDWEIGHT) { O o; o.p = mul(p, m);
o.uv = uv + mul(p, bones[(int)w.x]).xy; for (int i = 0; i < 3; i++) { if (p.x > i) o.uv += 0.1; else break; } return o; })",
    R"(sampler2D s; float4 c[4]; float f(float x, out float y) { y = x * 2; if (x > 0.5) return sin(x); return cos(x); }
float4 main(float2 uv : TEXCOORD0) : COLOR { float y; float a = f(uv.x, y); clip(a - 0.1); float4 t = tex2D(s, uv) * c[1];
return lerp(t, float4(a, y, 0, 1), saturate(uv.y)) + (uv.x > uv.y ? 1 : 0); })",
    R"(#define X(a) ((a)*2)
#ifdef Y
#else
float4 main(float3 n : TEXCOORD1) : COLOR { float3 m = normalize(n); float3x3 r = float3x3(m, m.yzx, m.zxy);
return float4(mul(m, r) + cross(m, n) + reflect(m, n), X(length(n))); }
#endif
)",
};
// Besides ordinary tokens the list has openings without an end (a quote, a comment), malformed or
// huge numbers, an include that cannot be resolved, and semantic indices beyond the valid range.
const char* const kPieces[] = {" ", "(", ")", "{", "}", ";", ",", "[", "]", ".", "x", "float4", "if", "for", "return",
                               "=", "+", "*", "?", ":", "#", "#if", "\n#define A B\n", "1e39", "0x", "\"", "/*", "//",
                               "int", "struct", "s", "tex2D", "mul", "i", "break", "while(1)", "-", "!", "<", "uv",
                               "p", "9999999", "\n#include \"x\"\n", "sampler2D", "float4x4", "out", "discard",
                               ": TEXCOORD16", ": TEXCOORD4294967297", ": COLOR9999999999", "7"};
} // namespace

TEST(HlslFuzz, MutatedShadersNeverCrash)
{
    std::mt19937 rng(fuzztest::Seeded(12345));
    const char* profiles[] = {"vs_2_0", "ps_2_0", "vs_3_0", "ps_3_0"};
    int compiled = 0;
    for (int it = 0; it < 3000; ++it)
    {
        std::string s = kSeeds[rng() % 3];
        // Zero to four mutations, so about one round in five, some 600 of 3000, compiles a seed as
        // it stands. That carries the minimum of 100 successes checked at the end.
        int muts = static_cast<int>(rng() % 5);
        for (int m = 0; m < muts; ++m)
        {
            // Mutations can erase the whole text, and a modulo by zero would be undefined.
            // Position 0 is still valid for erase and insert on an empty string.
            size_t pos = s.empty() ? 0 : rng() % s.size();
            switch (rng() % 4)
            {
            case 0: s.erase(pos, 1 + rng() % 8); break;
            case 1: s.insert(pos, kPieces[rng() % (sizeof(kPieces) / sizeof(kPieces[0]))]); break;
            case 2:
                if (!s.empty())
                    s[pos] = static_cast<char>(rng() % 128);
                break;
            default:
            {
                // b may equal the size, in which case substr gives an empty string. It returns a
                // copy, so inserting into s does not disturb the source of the insertion.
                size_t b = rng() % (s.size() + 1);
                s.insert(pos, s.substr(b, rng() % 30));
            }
            }
        }
        // Every third round picks index 0 or 2, a vertex profile, and the others 1 or 3, a pixel
        // profile. The seed is drawn independently, so shaders also meet profiles of the wrong
        // stage.
        const char* profile = profiles[it % 3 == 0 ? (rng() % 2) * 2 : 1 + (rng() % 2) * 2];
        CompileResult r;
        Compile(r, s, profile);
        if (r.hr == D3D_OK)
        {
            ++compiled;
            ASSERT_FALSE(r.code.empty());
            ASSERT_FALSE(Disassemble(r.code).empty()) << s;
        }
        else
        {
            ASSERT_TRUE(r.code.empty()) << s;
            ASSERT_NE(r.errors.find("error"), std::string::npos) << s;
        }
    }
    EXPECT_GT(compiled, 100);  // the unmutated seeds and harmless mutations compile
}

TEST(HlslFuzz, RandomTokenSoupAndDeepNesting)
{
    std::mt19937 rng(fuzztest::Seeded(777));
    for (int it = 0; it < 1000; ++it)
    {
        std::string s;
        int n = static_cast<int>(rng() % 60);
        for (int k = 0; k < n; ++k)
        {
            s += kPieces[rng() % (sizeof(kPieces) / sizeof(kPieces[0]))];
            s += ' ';
        }
        CompileResult r;
        Compile(r, s, "ps_2_0");
        // No piece is the word main, and the spaces keep pieces from joining into it, so no entry
        // point can arise. The empty text that n = 0 gives must fail as well.
        EXPECT_NE(r.hr, D3D_OK);
    }
    // deep nesting and long chains are refused, not overflowing the stack
    for (const std::string& deep : {std::string(100000, '('), "float4 main() : COLOR { return " + std::string(50000, '-') + "1; }",
                                    [] {
                                        std::string s = "float4 main() : COLOR { return 1";
                                        // This sum has no brackets, but a left-associative chain
                                        // still makes an expression tree about 50000 levels deep.
                                        for (int i = 0; i < 50000; ++i)
                                            s += "+1";
                                        return s + "; }";
                                    }(),
                                    "float4 main() : COLOR { " + std::string(50000, '{') + " return 1; }"})
    {
        CompileResult r;
        Compile(r, deep, "ps_2_0");
        EXPECT_NE(r.hr, D3D_OK);
        EXPECT_NE(r.errors.find("error"), std::string::npos);
    }
}
