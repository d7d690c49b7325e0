// Compile-time benchmark: a material-like pixel shader (about 300 lines) and
// vertex shader (about 200 lines), 100 compiles each. Prints the time per
// compile and the instruction count beside the count of a straightforward
// hand translation of the same text.
#include <windows.h>

#include "hlsl.h"

#include <chrono>
#include <cstdio>
#include <string>

namespace
{
// Joins fixed text with generated parts: declarations and helpers, one function per light, then
// main with one call per light. The order matters, since HLSL wants a function declared before it
// is called.
std::string PixelShader()
{
    // Attenuate falls off in a straight line: with att.x = 0.1, a light at distance 4 keeps 0.6 of
    // att.y, and from distance 10 on it gives nothing.
    std::string s = R"(
float4 diffuse_color;
float4 diffuse_color_2;
float4 diffuse_direction;
float4 camera_position;
float4 ambient_color;
float4 specular_color;
float4 pointlight_position[4];
float4 pointlight_color[4];
float4 pointlight_attenuation[4];
float4 param_0;
float4 param_1;
float4 fTime;
sampler2D Texture0;
sampler2D Texture1;
sampler2D Texture2;
samplerCUBE Environment;

struct PS_IN
{
    float2 uv : TEXCOORD0;
    float3 world : TEXCOORD1;
    float3 normal : TEXCOORD2;
    float3 tangent : TEXCOORD3;
    float3 binormal : TEXCOORD4;
    float4 fog : TEXCOORD5;
};

float3 UnpackNormal(float4 t)
{
    return t.xyz * 2 - 1;
}

float Attenuate(float3 d, float4 att)
{
    float dist = length(d);
    return saturate(1 - dist * att.x) * att.y;
}

float Specular(float3 n, float3 l, float3 v, float power)
{
    float3 h = normalize(l + v);
    return pow(saturate(dot(n, h)), power);
}
)";
    // one function per light with its own tweak, as the fragment generator writes them
    for (int i = 0; i < 4; ++i)
    {
        // The index goes into the function's name and into the array subscripts, so PointLight_2
        // reads pointlight_position[2]. The loop bound must not pass the array size of 4 declared
        // above.
        std::string n = std::to_string(i);
        s += "\nfloat3 PointLight_" + n + "(float3 world, float3 n, float3 v, float gloss)\n{\n";
        s += "    float3 d = pointlight_position[" + n + "].xyz - world;\n";
        // d keeps its length because Attenuate measures the distance from it; the dot products
        // need the unit vector l.
        s += "    float3 l = normalize(d);\n";
        s += "    float a = Attenuate(d, pointlight_attenuation[" + n + "]);\n";
        s += "    float diff = saturate(dot(n, l));\n";
        s += "    float highlight = Specular(n, l, v, 16) * gloss;\n";
        s += "    // light " + n + " contributes diffuse and specular\n";
        s += "    float3 c = pointlight_color[" + n + "].rgb * a;\n";
        s += "    c *= diff + highlight;\n";
        s += "    return c;\n}\n";
    }
    // This piece leaves main open so that the light calls can be added inside its body. Of the two
    // sun terms at most one is above zero: ndl = 0.4 gives 0.4 and 0, while ndl = -0.4 gives 0 and
    // 0.2 after the halving.
    s += R"(
float4 main(PS_IN i) : COLOR
{
    // base layers
    float4 base = tex2D(Texture0, i.uv);
    float4 detail = tex2D(Texture1, i.uv * 4);
    float4 bump = tex2D(Texture2, i.uv);
    base.rgb = lerp(base.rgb, base.rgb * detail.rgb * 2, param_0.x);

    // tangent space normal
    float3 tn = UnpackNormal(bump);
    float3 n = normalize(tn.x * i.tangent + tn.y * i.binormal + tn.z * i.normal);
    float3 v = normalize(camera_position.xyz - i.world);
    float gloss = bump.a * param_0.y;

    // sun
    float3 l = -diffuse_direction.xyz;
    float ndl = dot(n, l);
    float3 light = ambient_color.rgb;
    light += diffuse_color.rgb * saturate(ndl);
    light += diffuse_color_2.rgb * saturate(-ndl) * 0.5;
    float3 highlight = specular_color.rgb * Specular(n, l, v, 32) * gloss;

    // point lights
)";
    // Has to run over the same indices as the loop that wrote the functions, or main would call
    // one that does not exist.
    for (int i = 0; i < 4; ++i)
        s += "    light += PointLight_" + std::to_string(i) + "(i.world, n, v, gloss);\n";
    // Closes main. The small loop's weights are 1/6, 2/6 and 3/6, which add up to 1, so acc equals
    // color apart from rounding. The loop gives the compiler work without changing the picture.
    s += R"(
    // environment
    float3 r = reflect(-v, n);
    float4 env = texCUBE(Environment, r);
    float fresnel = pow(1 - saturate(dot(n, v)), 4);
    float3 color = base.rgb * light + highlight + env.rgb * fresnel * param_1.x;

    // animated rim
    float rim = saturate(1 - dot(n, v)) * (sin(fTime.x * 3) * 0.5 + 0.5);
    color += rim * param_1.yzw;

    // blend the layers in a small loop
    float3 acc = 0;
    for (int k = 0; k < 3; k++)
    {
        float w = (k + 1) / 6.0;
        acc += color * w;
    }
    color = lerp(color, acc, param_0.z);

    // fog
    color = lerp(color, i.fog.rgb, saturate(i.fog.a));
    if (param_0.w > 0.5)
        color = dot(color, float3(0.299, 0.587, 0.114));
    return float4(color, base.a * diffuse_color.a);
}
)";
    // comment lines as the generated texts carry them between fragments
    for (int i = 0; i < 150; ++i)
        s += "//===============================================================================\n";
    return s;
}

// Blends position, normal and tangent over four matrices, then applies the model and camera
// matrices. Its outputs use the semantics TEXCOORD0 to TEXCOORD5 that the pixel shader reads,
// though each text is compiled separately.
std::string VertexShader()
{
    // FogFactor multiplies a distance part by a height part. With fog.x = 100 and fog.y = 0.01, a
    // distance of 150 gives 0.5; a height part of 0.4 then leaves 0.5 * 0.6 = 0.3.
    std::string s = R"(
float4x4 camera_matrix;
float4x4 model_matrix;
float4x3 blend_matrix[20];
float4 fog;
float4 fog_color;
float4 fogvertical_data;
float4 fTime;
float4 camera_position;

struct VS_IN
{
    float4 pos : POSITION;
    float3 normal : NORMAL;
    float3 tangent : TANGENT;
    float4 weights : BLENDWEIGHT;
    float4 indices : BLENDINDICES;
    float2 uv : TEXCOORD0;
};

struct VS_OUT
{
    float4 pos : POSITION;
    float2 uv : TEXCOORD0;
    float3 world : TEXCOORD1;
    float3 normal : TEXCOORD2;
    float3 tangent : TEXCOORD3;
    float3 binormal : TEXCOORD4;
    float4 fog : TEXCOORD5;
};

float FogFactor(float3 world)
{
    float d = distance(world, camera_position.xyz);
    float f = saturate((d - fog.x) * fog.y);
    float h = saturate((world.y - fogvertical_data.x) * fogvertical_data.y);
    return f * (1 - h);
}

VS_OUT main(VS_IN v)
{
    VS_OUT o;
    int4 idx = D3DCOLORtoUBYTE4(v.indices);
    float3 p = 0;
    float3 n = 0;
    float3 t = 0;
    for (int i = 0; i < 4; i++)
    {
        float w = v.weights[i];
        p += mul(v.pos, blend_matrix[idx[i]]) * w;
        n += mul(v.normal, (float3x3)blend_matrix[idx[i]]) * w;
        t += mul(v.tangent, (float3x3)blend_matrix[idx[i]]) * w;
    }
    float4 world = mul(float4(p, 1), model_matrix);
    o.pos = mul(world, camera_matrix);
    o.world = world.xyz;
    o.normal = normalize(mul(n, (float3x3)model_matrix));
    o.tangent = normalize(mul(t, (float3x3)model_matrix));
    o.binormal = cross(o.normal, o.tangent);
    float wave = sin(fTime.x + world.x * 0.1) * 0.01;
    o.uv = v.uv + wave;
    o.fog = float4(fog_color.rgb, FogFactor(world.xyz));
    return o;
}
)";
    // Comment lines give the compiler more text to read and raise the printed line count, but add
    // no instructions.
    for (int i = 0; i < 136; ++i)
        s += "// ------------------------------------------------------------------------\n";
    return s;
}

// Counts newline characters, so a last line without one would not count. Both texts end in a
// newline.
int Lines(const std::string& s)
{
    int n = 0;
    for (char c : s)
        n += c == '\n';
    return n;
}

// Compiles one text 100 times and prints the mean. The first failure ends the run with false and
// no timing line. hand is a divisor and must not be 0.
bool Run(const char* name, const std::string& src, const char* profile, int hand)
{
    const int kRuns = 100;
    int count = 0;
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kRuns; ++i)
    {
        // Declared inside the loop so that each compile starts with null pointers and the error
        // branch can tell whether a message was returned.
        ID3DXBuffer* code = nullptr;
        ID3DXBuffer* errors = nullptr;
        HRESULT hr = HlslCompileShader(src.c_str(), static_cast<UINT>(src.size()), nullptr, nullptr, "main", profile,
                                       0, &code, &errors, nullptr);
        if (FAILED(hr))
        {
            // A failure may come without a message buffer, and the plain word is printed then.
            printf("%s: %s\n", name, errors ? static_cast<const char*>(errors->GetBufferPointer()) : "failed");
            if (errors)
                errors->Release();
            return false;
        }
        // The buffer size is in bytes and the count is taken over DWORDs, so 400 bytes are passed
        // as 100. This has to come before the release, as it reads the buffer.
        count = static_cast<int>(HlslCountInstructions(static_cast<const DWORD*>(code->GetBufferPointer()), code->GetBufferSize() / 4));
        code->Release();
    }
    // The mean also includes counting the instructions and releasing the buffer. Building the text
    // is left out, because the caller did that before the clock started.
    double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() / kRuns;
    // The percentage is the difference from the hand count: 120 instructions against 114 print
    // +5.3%, and a minus sign means fewer than by hand. The factor 100.0 makes the division a
    // floating-point one.
    printf("%-14s %s, %d lines: %.3f ms per compile; %d instructions, hand translation %d (%+.1f%%)\n", name, profile,
           Lines(src), ms, count, hand, 100.0 * (count - hand) / hand);
    return true;
}
} // namespace

int main(int argc, char** argv)
{
    // argc is tested first, so argv[1] is read only when it exists. The std::string makes ==
    // compare characters instead of pointers.
    if (argc > 1 && std::string(argv[1]) == "--dump")
    {
        // writes the two texts for inspection
        FILE* f = fopen("bench_ps.hlsl", "wb");
        // fopen returns null if the file cannot be created; that text is then skipped and the
        // other is still tried.
        if (f)
        {
            fputs(PixelShader().c_str(), f);
            fclose(f);
        }
        f = fopen("bench_vs.hlsl", "wb");
        if (f)
        {
            fputs(VertexShader().c_str(), f);
            fclose(f);
        }
        return 0;
    }
    // Hand counts: the instructions a person writes for the same text (see
    // platform/hlsl/README.md for how they were counted).
    bool ok = Run("pixel shader", PixelShader(), "ps_3_0", 114);
    // Run stands left of && so that the vertex shader is measured even when the pixel shader
    // failed; the other way round it would be skipped.
    ok = Run("vertex shader", VertexShader(), "vs_3_0", 91) && ok;
    return ok ? 0 : 1;
}
