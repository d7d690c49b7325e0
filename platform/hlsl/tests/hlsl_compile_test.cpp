// Compiling: bytecode through the disassembler, constant tables, errors.
#include "hlsl_test_util.h"

#include <fstream>
#include <sstream>

// Prints the code of the shader in the file named by HLSL_DUMP (profile in HLSL_PROFILE).
TEST(HlslCompile, DumpFromEnvironment)
{
    // Without HLSL_DUMP the test skips itself, so a normal run is unaffected. Nothing is asserted:
    // result code, error text and disassembly are printed whether or not the compile succeeds.
    const char* path = getenv("HLSL_DUMP");
    if (!path)
        GTEST_SKIP();
    std::ifstream f(path);
    std::stringstream ss;
    ss << f.rdbuf();
    CompileResult r;
    Compile(r, ss.str(), getenv("HLSL_PROFILE") ? getenv("HLSL_PROFILE") : "ps_2_0");
    printf("hr %lx\n%s\n%s\n", r.hr, r.errors.c_str(), Disassemble(r.code).c_str());
}

namespace
{
// One expected row of the constant table. index and count are in registers, while rows, columns
// and elements describe the declared type, so a matrix can have a count that differs from its
// rows.
struct ConstantExpect
{
    const char* name;
    D3DXREGISTER_SET set;
    UINT index, count;
    D3DXPARAMETER_CLASS cls;
    D3DXPARAMETER_TYPE type;
    UINT rows, columns, elements;
};

class IncludeFromMemory : public ID3DXInclude
{
  public:
    STDMETHOD(Open)(D3DXINCLUDE_TYPE, LPCSTR name, LPCVOID, LPCVOID* data, UINT* bytes) override
    {
        if (std::string(name) != "common.h")
            return E_FAIL;
        // Static storage keeps the text valid after Open returns, which is why Close has nothing
        // to free. The byte count leaves out the terminating zero.
        static const char kText[] = "#define TINT float4(0.25, 0.5, 0.75, 1)\nfloat4 Scale(float4 c) { return c * 2; }\n";
        *data = kText;
        *bytes = sizeof(kText) - 1;
        return S_OK;
    }
    STDMETHOD(Close)(LPCVOID) override { return S_OK; }
};
} // namespace

// The shader mixes pinned and automatic registers, both matrix layouts, an array, a bool and a
// uniform that is not read, so a change in register allocation or in the dropping of unused
// uniforms shows up here.
TEST(HlslCompile, ConstantTableDescribesUsedUniforms)
{
    const char* src = R"(
        float4x4 camera_matrix;
        row_major float4x3 rows;
        float4x3 cols;
        float4 param_[3];
        float fTime : register(c20);
        bool bRenderMode;
        float4 unused_value;
        sampler2D Texture2 : register(s3);
        samplerCUBE Environment;
        float4 main(float2 uv : TEXCOORD0, float4 p : TEXCOORD1) : COLOR
        {
            float4 a = mul(p, camera_matrix);
            float3 b = mul(p, rows) + mul(p, cols);
            float4 t = tex2D(Texture2, uv) + texCUBE(Environment, b);
            return a + float4(b, 1) * param_[2] * fTime + t * (bRenderMode ? 1 : 0);
        })";
    CompileResult r;
    Compile(r, src, "ps_3_0");
    ASSERT_EQ(r.hr, D3D_OK) << r.errors;
    ASSERT_NE(r.table, nullptr);
    // Uniforms without a register are packed from c0 in declaration order: camera_matrix takes c0
    // to c3, rows one register for each of its 4 rows (c4 to c7), cols one for each of its 3
    // columns (c8 to c10) and param_ c11 to c13. Pinning fTime to c20 does not move that count on,
    // so bRenderMode follows at c14, in a float register although its type is bool.
    const ConstantExpect expected[] = {
        {"camera_matrix", D3DXRS_FLOAT4, 0, 4, D3DXPC_MATRIX_COLUMNS, D3DXPT_FLOAT, 4, 4, 1},
        {"rows", D3DXRS_FLOAT4, 4, 4, D3DXPC_MATRIX_ROWS, D3DXPT_FLOAT, 4, 3, 1},
        {"cols", D3DXRS_FLOAT4, 8, 3, D3DXPC_MATRIX_COLUMNS, D3DXPT_FLOAT, 4, 3, 1},
        {"param_", D3DXRS_FLOAT4, 11, 3, D3DXPC_VECTOR, D3DXPT_FLOAT, 1, 4, 3},
        {"fTime", D3DXRS_FLOAT4, 20, 1, D3DXPC_SCALAR, D3DXPT_FLOAT, 1, 1, 1},
        {"bRenderMode", D3DXRS_FLOAT4, 14, 1, D3DXPC_SCALAR, D3DXPT_BOOL, 1, 1, 1},
        {"Texture2", D3DXRS_SAMPLER, 3, 1, D3DXPC_OBJECT, D3DXPT_SAMPLER2D, 1, 1, 1},
        {"Environment", D3DXRS_SAMPLER, 0, 1, D3DXPC_OBJECT, D3DXPT_SAMPLERCUBE, 1, 1, 1},
    };
    D3DXCONSTANTTABLE_DESC desc;
    ASSERT_EQ(r.table->GetDesc(&desc), D3D_OK);
    EXPECT_EQ(desc.Constants, sizeof(expected) / sizeof(expected[0]));
    for (const ConstantExpect& e : expected)
    {
        D3DXHANDLE h = r.table->GetConstantByName(nullptr, e.name);
        ASSERT_NE(h, nullptr) << e.name;
        D3DXCONSTANT_DESC c;
        // GetConstantDesc reads n as the room in the output array and writes back how many
        // descriptions there are, so it is set anew for each call.
        UINT n = 1;
        ASSERT_EQ(r.table->GetConstantDesc(h, &c, &n), D3D_OK);
        EXPECT_EQ(c.RegisterSet, e.set) << e.name;
        EXPECT_EQ(c.RegisterIndex, e.index) << e.name;
        EXPECT_EQ(c.RegisterCount, e.count) << e.name;
        EXPECT_EQ(c.Class, e.cls) << e.name;
        EXPECT_EQ(c.Type, e.type) << e.name;
        EXPECT_EQ(c.Rows, e.rows) << e.name;
        EXPECT_EQ(c.Columns, e.columns) << e.name;
        EXPECT_EQ(c.Elements, e.elements) << e.name;
    }
    EXPECT_EQ(r.table->GetConstantByName(nullptr, "unused_value"), nullptr);
    EXPECT_EQ(r.table->GetSamplerIndex(r.table->GetConstantByName(nullptr, "Texture2")), 3u);
}

TEST(HlslCompile, DisassemblyOfEachProfile)
{
    const struct
    {
        const char* profile;
        const char* src;
        // Each entry is searched from the start of the text, so their order is not checked.
        // TEXCOORD2 must become t2 in ps_2_0, whereas ps_3_0 numbers inputs as they are declared,
        // so COLOR1 lands in v1. ps_2_0 can write oC0 only with mov, hence the separate mov after
        // the texture read.
        std::vector<const char*> lines;
    } cases[] = {
        {"vs_2_0", "float4 main(float4 p : POSITION, float3 n : NORMAL) : POSITION { return p * n.x; }",
         {"vs_2_0", "dcl_position", "dcl_normal", "mul oPos"}},
        {"vs_3_0",
         "struct O { float4 p : POSITION; float4 c : COLOR0; }; O main(float4 p : POSITION) { O o; o.p = p; o.c = sin(p); return o; }",
         {"vs_3_0", "dcl_position0 o0", "dcl_color o1", "sincos"}},
        {"ps_2_0", "sampler2D s; float4 main(float4 uv : TEXCOORD2) : COLOR { clip(uv.x); return tex2Dproj(s, uv); }",
         {"ps_2_0", "dcl t2", "dcl_2d s0", "texkill", "texldp", "mov oC0"}},
        {"ps_3_0", "float4 main(float2 uv : TEXCOORD0, float4 c : COLOR1) : COLOR { return ddx(uv.x) + c; }",
         {"ps_3_0", "dcl_texture0 v0", "v1", "dsx"}},
    };
    for (const auto& c : cases)
    {
        CompileResult r;
        Compile(r, c.src, c.profile);
        ASSERT_EQ(r.hr, D3D_OK) << r.errors;
        std::string text = Disassemble(r.code);
        for (const char* line : c.lines)
            EXPECT_NE(text.find(line), std::string::npos) << c.profile << ": no '" << line << "' in\n" << text;
        // the stream starts with the version and ends with the end token
        EXPECT_EQ(r.code.back(), 0x0000FFFFu);
    }
}

TEST(HlslCompile, DefinesAndIncludes)
{
    const char* src = "#include \"common.h\"\n"
                      "float4 main() : COLOR {\n"
                      "#ifdef Def_UseNormalMaps\n"
                      "  return Scale(TINT) * LEVEL;\n"
                      "#else\n"
                      "  return 0;\n"
                      "#endif\n"
                      "}\n";
    // A null definition defines the name with no text, which is enough for #ifdef. The pair of
    // nulls ends the array, as no length is passed.
    const D3DXMACRO defines[] = {{"Def_UseNormalMaps", nullptr}, {"LEVEL", "0.25"}, {nullptr, nullptr}};
    IncludeFromMemory include;
    CompileResult r;
    // Scale doubles TINT from (0.25, 0.5, 0.75, 1) to (0.5, 1, 1.5, 2), and LEVEL takes a quarter
    // of that. The product can appear as one constant only if the header, the macros and the
    // folding all work.
    Compile(r, src, "ps_2_0", "main", defines, &include);
    ASSERT_EQ(r.hr, D3D_OK) << r.errors;
    std::string text = Disassemble(r.code);
    // Scale(TINT) * 0.25 folds to (0.125, 0.25, 0.375, 0.5)
    EXPECT_NE(text.find("1.25000000e-01, 2.50000000e-01, 3.75000000e-01, 5.00000000e-01"), std::string::npos) << text;
    // The same text without an include handler must fail with a message that names the header.
    CompileResult missing;
    Compile(missing, src, "ps_2_0", "main", defines, nullptr);
    EXPECT_NE(missing.hr, D3D_OK);
    EXPECT_NE(missing.errors.find("common.h"), std::string::npos);
}

TEST(HlslCompile, ErrorsGiveLocationAndNoCode)
{
    const struct
    {
        const char* src;
        const char* profile;
        // A prefix such as "(3,") fixes the line and leaves the column open. Null is used for
        // faults of the whole shader, such as a bad profile, a missing entry point or an exceeded
        // limit.
        const char* where;  // "(line,column)" expected in the text, or null
        // The last two rows are well-formed code that breaks limits of ps_2_0. The 40 sines have
        // different arguments, so the unrolled sum outgrows 64 instructions. Each product a[j] *
        // a[13 - j] comes up twice, at j and at 13 - j, so halfway through the loop all 14 texels
        // are still needed, while ps_2_0 has 12 temporary registers.
        const char* what;
    } cases[] = {
        {"float4 main() : COLOR\n{\n  return 1 +;\n}", "ps_2_0", "(3,", "syntax error"},
        {"float4 main() : COLOR { return foo; }", "ps_2_0", "(1,", "undeclared identifier 'foo'"},
        {"float4 main() : COLOR { return bar(1); }", "ps_2_0", "(1,", "unknown function 'bar'"},
        {"float4 main() : COLOR { return float4(1, 2); }", "ps_2_0", "(1,", "constructor"},
        {"sampler2D s; float4 main() : COLOR { float3 v = s; return 1; }", "ps_2_0", "(1,", "cannot convert"},
        {"float4 main() : COLOR { return 1; }", "ps_1_1", nullptr, "unsupported profile"},
        {"float4 other() : COLOR { return 1; }", "ps_2_0", nullptr, "entry point 'main' not found"},
        {"sampler2D s; float4 main(float4 p : POSITION) : POSITION { return tex2D(s, p.xy); }", "vs_2_0", "(1,", "pixel shader"},
        {"float4 main(float2 uv : TEXCOORD0) : COLOR { return ddx(uv.x); }", "ps_2_0", "(1,", "ps_3_0"},
        {"float4 k; float4 main() : COLOR { float s = 0; for (int i = 0; i < k.x; i++) s += 1; return s; }", "ps_2_0", "(1,",
         "compile time"},
        {"float f(float x) { return f(x); } float4 main() : COLOR { return f(1); }", "ps_2_0", "(1,", "recursive"},
        {"float4 main(float4 p : POSITION) : COLOR { return p; }", "ps_2_0", "(1,", "not a ps_2_0 input"},
        {"float4 main() : COLOR {\n#if 1\n return 1; }", "ps_2_0", nullptr, "missing #endif"},
        {"float4 main() : COLOR { float4 v = 1; v.xx = 2; return v; }", "ps_2_0", "(1,", "repeats"},
        {"float4 k[4]; float4 main(float i : TEXCOORD0) : COLOR { return k[i]; }", "ps_2_0", "(1,", "computed index"},
        {"float4 main(float2 uv : TEXCOORD0) : COLOR { float4 s = 0; for (int i = 0; i < 40; i++) s += sin(uv.x * i); return s; }",
         "ps_2_0", nullptr, "ps_2_0 allows 64"},
        {R"(sampler2D s;
            float4 main(float2 uv : TEXCOORD0) : COLOR
            {
                float4 a[14];
                for (int i = 0; i < 14; i++) a[i] = tex2D(s, uv * (i + 1));
                float4 r = 0;
                for (int j = 13; j >= 0; j--) r = r * 0.5 + a[j] * a[13 - j];
                return r;
            })",
         "ps_2_0", nullptr, "temporary registers"},
    };
    for (const auto& c : cases)
    {
        CompileResult r;
        Compile(r, c.src, c.profile);
        EXPECT_NE(r.hr, D3D_OK) << c.src;
        EXPECT_TRUE(r.code.empty()) << c.src;
        EXPECT_NE(r.errors.find("error"), std::string::npos) << c.src << "\n" << r.errors;
        EXPECT_NE(r.errors.find(c.what), std::string::npos) << c.src << "\n" << r.errors;
        if (c.where)
        {
            // Source compiled from a buffer has no file name, so its messages carry the name
            // memory directly before the location.
            EXPECT_NE(r.errors.find(std::string("memory") + c.where), std::string::npos) << r.errors;
        }
    }
}

// Semantic indices past what a declaration holds once compiled into wrong or
// invalid declarations (an unmasked shift, a wrapped atoi); they are errors
// at the parameter, and the largest valid index still compiles.
TEST(HlslCompile, SemanticIndicesOutOfRange)
{
    // A declaration token has four bits for the usage index, so 16 would be masked to 0.
    // 4294967297 is 2 to the power 32 plus 1 and would wrap to 1 in 32 bits, which looks like a
    // valid TEXCOORD1.
    const struct
    {
        const char* src;
        const char* profile;
        // ps_2_0 has a fixed set of texture coordinate registers, so there the large index is
        // reported as an input the profile lacks.
        const char* what;
    } cases[] = {
        {"float4 main(float4 p : POSITION, float2 t : TEXCOORD16) : POSITION { return p + t.x; }", "vs_3_0", "out of range"},
        {"float4 main(float4 p : POSITION, float2 t : TEXCOORD4294967297) : POSITION { return p + t.x; }", "vs_2_0",
         "out of range"},
        {"float4 main(float4 p : POSITION, float2 t : TEXCOORD9999999999) : POSITION { return p + t.x; }", "vs_3_0",
         "out of range"},
        {"float4 main(float2 t : TEXCOORD16) : COLOR { return t.x; }", "ps_3_0", "out of range"},
        {"float4 main(float2 t : TEXCOORD4294967297) : COLOR { return t.x; }", "ps_2_0", "not a ps_2_0 input"},
        {"struct O { float4 p : POSITION; float4 t : TEXCOORD16; }; O main(float4 p : POSITION) { O o; o.p = p; o.t = p; "
         "return o; }",
         "vs_3_0", "out of range"},
    };
    for (const auto& c : cases)
    {
        CompileResult r;
        Compile(r, c.src, c.profile);
        EXPECT_NE(r.hr, D3D_OK) << c.src;
        EXPECT_TRUE(r.code.empty()) << c.src;
        EXPECT_NE(r.errors.find("memory(1,"), std::string::npos) << c.src << "\n" << r.errors;
        EXPECT_NE(r.errors.find("error"), std::string::npos) << c.src << "\n" << r.errors;
        EXPECT_NE(r.errors.find(c.what), std::string::npos) << c.src << "\n" << r.errors;
    }
    // 15 is the largest index that fits in four bits. The parameter is the second input, so it
    // takes v1 while its usage keeps the index 15.
    CompileResult r;
    Compile(r, "float4 main(float4 p : POSITION, float2 t : TEXCOORD15) : POSITION { return p + t.x; }", "vs_3_0");
    ASSERT_EQ(r.hr, D3D_OK) << r.errors;
    EXPECT_NE(Disassemble(r.code).find("dcl_texture15 v1"), std::string::npos) << Disassemble(r.code);
}

// Exact counts make a lost optimisation fail here, such as a mul and an add no longer merged into
// mad, even though the rendered picture would stay the same.
TEST(HlslCompile, InstructionCountsOfCommonForms)
{
    const struct
    {
        const char* profile;
        const char* src;
        // Declarations and constant definitions are not counted. The mov that ps_2_0 needs for oC0
        // is: the saturated mad takes 2 there, whereas the saturated mul in ps_3_0 writes the
        // output directly and takes 1.
        UINT count;
    } cases[] = {
        {"vs_2_0", "float4x4 m; float4 main(float4 p : POSITION) : POSITION { return mul(p, m); }", 4},      // 4 dp4
        {"vs_2_0", "float4x4 m; float4 main(float4 p : POSITION) : POSITION { return mul(m, p); }", 4},      // mul + 3 mad
        {"vs_3_0", "float4x3 m; float4 main(float4 p : POSITION) : POSITION { return float4(mul(p, m), 1); }", 4},
        {"ps_2_0", "float4 a; float4 b; float4 main(float4 c : COLOR0) : COLOR { return saturate(c * a + b); }", 2},
        {"ps_3_0", "float4 a; float4 main(float4 c : COLOR0) : COLOR { return saturate(c * a); }", 1},
        {"ps_2_0", "sampler2D s; float4 main(float2 uv : TEXCOORD0) : COLOR { float4 t = tex2D(s, uv); return t * t.a; }", 3},
        {"ps_2_0", "float4 main(float2 uv : TEXCOORD0) : COLOR { return uv.x > 0.5 ? 1 : 0.25; }", 3},  // add, cmp, mov
    };
    for (const auto& c : cases)
    {
        CompileResult r;
        Compile(r, c.src, c.profile);
        ASSERT_EQ(r.hr, D3D_OK) << r.errors;
        EXPECT_EQ(HlslCountInstructions(r.code.data(), static_cast<UINT>(r.code.size())), c.count)
            << c.src << "\n" << Disassemble(r.code);
    }
}
