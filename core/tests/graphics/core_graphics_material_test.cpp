// Materials on a real device: each load path draws a quad with a known 2 x 2
// texture and colour, and the pixels read back equal the values worked out
// here; device resets, the rebuild with new creation data, precompiled
// blocks that are refused, texture lists and parameter animation.
#include "core_test_files.h"
#include "core_test_graphics.h"
#include "core_test_log.h"

#include "core_animation_system.h"
#include "core_file_parser.h"
#include "core_file_saver.h"
#include "core_graphics_framebuffer.h"
#include "core_graphics_material.h"
#include "core_graphics_system.h"
#include "core_system_init.h"
#include "core_system_streamer.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

using namespace graphics_test;

namespace
{
// Texels: top left, top right, bottom left, bottom right.
const DWORD kTexels[4] = {0xFF4080C0, 0xFFFF0000, 0xFF00FF00, 0xFF102030};

// Eight floats, 32 bytes in all; Draw passes this size as the stride, so a new member also needs a
// matching change in VertexFVF.
struct SVertex
{
    float x, y, z, nx, ny, nz, u, v;
};
// Direct3D 9 fixes the order of the parts as position, normal, texture coordinates, and SVertex
// has to keep to it.
const DWORD VertexFVF = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1;

D3DXMATRIX Identity()
{
    D3DXMATRIX m;
    D3DXMatrixIdentity(&m);
    return m;
}

// One channel of texel * light, as the device rounds it.
DWORD Lit(DWORD dwTexel, float fLight)
{
    DWORD dwOut = 0;
    for (int s = 0; s < 24; s += 8)
    {
        // The product is cut off at 1 before rounding. With light 0.75 the texel 0x4080C0 gives
        // 48, 96 and 144 for red, green and blue, that is 0x306090. Alpha is not computed and
        // stays 0.
        float c = static_cast<float>((dwTexel >> s) & 0xFF) / 255.0f * fLight;
        dwOut |= static_cast<DWORD>(std::lround((c > 1 ? 1 : c) * 255.0f)) << s;
    }
    return dwOut;
}

// Lets each colour channel differ by one step, for rounding on the device, and ignores the top
// byte, so alpha has no part in the comparison.
bool Near(DWORD a, DWORD b)
{
    for (int s = 0; s < 24; s += 8)
        if (std::abs(static_cast<int>((a >> s) & 0xFF) - static_cast<int>((b >> s) & 0xFF)) > 1)
            return false;
    return true;
}

// The tests share a path from text to pixels: LitText puts the path of the texture saved in SetUp
// into the sample, FromText builds a material from it, Draw fills the screen and ExpectQuarters
// compares one pixel for each texel. SetUp also sets all creation data to 0, which the expected
// light values rely on.
class Materials : public CGraphicsFixture
{
protected:
    CTestFiles kFiles;
    std::wstring kTexture;
    int iEditor = 0;

    void SetUp() override
    {
        CGraphicsFixture::SetUp();
        iEditor = gbEditor;
        CGraphics_FrameBuffer kImage;
        kImage.Create(2, 2);
        // i % 2 is the column and i / 2 the row, the same order in which ExpectQuarters walks the
        // screen.
        for (int i = 0; i < 4; ++i)
            kImage.SetColor(i % 2, i / 2, kTexels[i]);
        kTexture = kFiles.Path(L"material_2x2.tga");
        ASSERT_EQ(kImage.SaveToFile(kTexture.c_str(), 0), Res_Ok);
        lpSystem->SetMaterialCreationData(SMaterialCreationData{0, 0, 0, 0, 0}, 0);
        ASSERT_EQ(lpSystem->InitShaderFragments(L"shaders\\fragments"), Res_Ok);
    }
    void TearDown() override { gbEditor = iEditor; }

    // The lit graph of the sample material, with point sampling and the
    // test's texture in slot 0.
    std::string LitText(const std::string& kPrecompiled = "")
    {
        std::vector<unsigned char> kBytes = CTestFiles::Read(L"materials\\lit.material");
        std::string s(kBytes.begin(), kBytes.end());
        size_t p;
        // Only text behind the sampler node's name is changed. The replacement is also 10
        // characters long and leaves the line end alone, so the search no longer matches that
        // place and the loop moves on to the next one and ends.
        while ((p = s.find("setdata: 2\r\n", s.find("state_sampler.fx"))) != std::string::npos)
            s.replace(p, 10, "setdata: 1");
        // The path is narrowed character by character, which keeps its meaning for ASCII
        // characters.
        std::string kName(kTexture.begin(), kTexture.end());
        // 18 is the length of textures\white.tga. The sample has to contain that name, since
        // replace throws when its position is npos.
        s.replace(s.find("textures\\white.tga"), 18, kName);
        // Placed before the last closing brace, the block still lies inside the outermost braces
        // of the material.
        if (!kPrecompiled.empty())
            s.insert(s.rfind('}'), kPrecompiled);
        return s;
    }

    // The graphics system is set before creation, and the name given to the parser is the one a
    // test can look for in the log. The text needs to live only until the call returns.
    Result FromText(CGraphics_Material& m, const std::string& kText, const wchar_t* lpName = L"test.material")
    {
        CFile_Parser p;
        p.AddMemory(kText.data(), static_cast<unsigned long>(kText.size()));
        p.SetFilename(lpName);
        m.SetGraphicsSystem(lpSystem);
        return m.CreateFromParser(&p, 0);
    }

    // Draws a full-screen quad with the material. The light shines along +z:
    // light = ambient 0.25 + diffuse 0.5 for the normal (0, 0, -1), 0.25 for
    // (1, 0, 0), plus 0.25 of backlight there when it is on.
    int Draw(CGraphics_Material& m, float nx = 0, float nz = -1)
    {
        int bBegun = 0;
        FrameUntilDrawn(0xFF000000, 2000);
        Frame(0xFF000000, [&] {
            // A material that refuses to begin draws nothing and makes Draw return 0, which the
            // callers check before they read pixels.
            if (m.Begin() != Res_Ok)
                return;
            bBegun = 1;
            CGraphics_MaterialConstantBlock* c = m.GetMaterialConstantBlock();
            D3DXMATRIX I = Identity();
            // Where the constant block has no handle for a matrix, the constant is looked up by
            // its name. Shaders written out in the material text can thus be drawn by the same
            // function as linked ones.
            m.SetVSMatrix(c->Get(0) ? c->Get(0) : m.GetVSConstantByName("model_matrix"), I);
            m.SetVSMatrix(c->Get(1) ? c->Get(1) : m.GetVSConstantByName("camera_matrix"), I);
            // Slot 19 gets the direction +z, slot 15 the 0.5 and slot 57 the 0.25 of the light
            // sum. No cache is passed, so no value from an earlier draw is involved.
            m.SetPSVector4(c->Get(15), CMath_Vector4(0.5f, 0.5f, 0.5f, 1), nullptr);
            m.SetPSVector4(c->Get(19), CMath_Vector4(0, 0, 1, 0), nullptr);
            m.SetPSVector4(c->Get(57), CMath_Vector4(0.25f, 0.25f, 0.25f, 1), nullptr);
            // With both matrices set to identity these are clip-space positions: the corners at -1
            // and 1 reach the edges of the viewport, and 0.5 lies inside the depth range of 0 to
            // 1.
            const SVertex q[4] = {{-1, 1, 0.5f, nx, 0, nz, 0, 0},
                                  {1, 1, 0.5f, nx, 0, nz, 1, 0},
                                  {-1, -1, 0.5f, nx, 0, nz, 0, 1},
                                  {1, -1, 0.5f, nx, 0, nz, 1, 1}};
            // The first six vertices are the two triangles of the quad and the last six are the
            // same triangles with the opposite winding. One pair therefore faces the viewer
            // whichever side the material culls.
            const SVertex kBoth[12] = {q[0], q[1], q[2], q[2], q[1], q[3], q[0], q[2], q[1], q[2], q[3], q[1]};
            lpDevice->SetFVF(VertexFVF);
            lpDevice->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 4, kBoth, sizeof(SVertex));
        });
        return bBegun;
    }

    // The points (40, 30), (120, 30), (40, 90) and (120, 90) are the centres of the four quarters
    // of a 160 x 120 picture. They lie far from the borders between texels, so with point sampling
    // each shows a single texel. Another back-buffer size needs other points.
    void ExpectQuarters(float fLight)
    {
        const UINT kX[2] = {40, 120}, kY[2] = {30, 90};
        for (int i = 0; i < 4; ++i)
        {
            DWORD dwPixel = ReadBackBufferPixel(lpDevice, kX[i % 2], kY[i / 2]);
            EXPECT_TRUE(Near(dwPixel, Lit(kTexels[i], fLight)))
                << std::hex << dwPixel << " expected " << Lit(kTexels[i], fLight) << " at quarter " << i;
        }
    }

    // The "addcode:" form of compiled bytes, 64 bytes a line.
    static std::string CodeBlock(const char* lpKeyword, const unsigned char* b, size_t n)
    {
        std::string s = std::string("\t") + lpKeyword + "\r\n\t{\r\n";
        // The inner loop stops at n as well, so the last line may be shorter: 100 bytes give a
        // line of 64 and one of 36.
        for (size_t i = 0; i < n; i += 64)
        {
            s += "\t\taddcode: ";
            for (size_t k = i; k < n && k < i + 64; ++k)
            {
                // Room for two hexadecimal digits and the terminating null that snprintf writes.
                char h[3];
                std::snprintf(h, sizeof(h), "%02x", b[k]);
                s += h;
            }
            s += "\r\n";
        }
        return s + "\t}\r\n";
    }
};
} // namespace

TEST_F(Materials, PlainMaterialDrawsItsColour)
{
    CGraphics_Material m;
    m.SetGraphicsSystem(lpSystem);
    // The name doubles as the path that Create loads from, so it has to be set first.
    m.SetName(L"materials\\editor\\missing.material");
    ASSERT_EQ(m.Create(0), Res_Ok);
    EXPECT_STREQ(m.GetName(), L"materials\\editor\\missing.material");
    ASSERT_TRUE(Draw(m));
    EXPECT_EQ(ReadBackBufferPixel(lpDevice, 80, 60), 0x00FF00FFu);

    // The same after a device reset; Begin between Invalidate and Restore
    // gives 0.
    lpSystem->kOnInvalidate = [&] {
        // UpdateDevice calls the two hooks around the reset, which makes this the moment when the
        // material has given up its device objects and not yet got them back.
        m.Invalidate();
        EXPECT_EQ(m.Begin(), Res_Error);
    };
    lpSystem->kOnRestore = [&] { m.Restore(); };
    ASSERT_EQ(lpSystem->UpdateDevice(), Res_Ok);
    // The hooks refer to the local material, so they are cleared before it goes out of scope; a
    // later reset would otherwise call into a dead object.
    lpSystem->kOnInvalidate = nullptr;
    lpSystem->kOnRestore = nullptr;
    ASSERT_TRUE(Draw(m));
    EXPECT_EQ(ReadBackBufferPixel(lpDevice, 80, 60), 0x00FF00FFu);

    CGraphics_Material missing;
    missing.SetGraphicsSystem(lpSystem);
    missing.SetName(L"materials\\no_such.material");
    // Opened only now, so the text searched below comes from the failed load and not from the
    // steps above.
    logtest::CScratchLog kLog(L"material_log.htm");
    EXPECT_EQ(missing.Create(0), Res_Error);
    EXPECT_NE(kLog.Text().find(L"Core::CGraphics_Material: failed to load material file materials\\no_such.material"),
              std::wstring::npos);
}

// A second vertex-shader block replaces the first vertex shader and leaves
// the pixel shader that came between them.
TEST_F(Materials, SecondVertexShaderBlockKeepsThePixelShader)
{
    // The two matrices carry the names that Draw falls back to when the constant block has no
    // handle for them.
    const std::string kVS = "\taddvertexshader:\r\n\t{\r\n\t\tfloat4x4 model_matrix;\r\n\t\tfloat4x4 camera_matrix;\r\n"
                            "\t\tfloat4 main(float3 p : POSITION) : POSITION\r\n\t\t{\r\n"
                            "\t\t\treturn mul(mul(float4(p, 1), model_matrix), camera_matrix);\r\n\t\t}\r\n\t}\r\n";
    // Red and blue at 1 and green at 0 read back as 0x00FF00FF, so the pixel shows that this very
    // shader was kept.
    const std::string kPS = "\taddpixelshader:\r\n\t{\r\n\t\tfloat4 main() : COLOR\r\n\t\t{\r\n"
                            "\t\t\treturn float4(1, 0, 1, 1);\r\n\t\t}\r\n\t}\r\n";
    CGraphics_Material m;
    ASSERT_EQ(FromText(m, "{\r\n" + kVS + kPS + kVS + "}\r\n"), Res_Ok);
    ASSERT_NE(m.GetVS(), nullptr);
    ASSERT_NE(m.GetPS(), nullptr);
    ASSERT_TRUE(Draw(m));
    EXPECT_EQ(ReadBackBufferPixel(lpDevice, 80, 60), 0x00FF00FFu);
}

// A shader block that does not compile leaves that shader out with the
// compiler's text in the log, keeps the other one, and Begin fails.
TEST_F(Materials, ShaderBlocksThatDoNotCompileAreLogged)
{
    const std::string kVS = "\taddvertexshader:\r\n\t{\r\n\t\tfloat4 main(float3 p : POSITION) : POSITION\r\n\t\t{\r\n"
                            "\t\t\treturn float4(p, 1);\r\n\t\t}\r\n\t}\r\n";
    const std::string kPS = "\taddpixelshader:\r\n\t{\r\n\t\tfloat4 main() : COLOR\r\n\t\t{\r\n"
                            "\t\t\treturn float4(1, 0, 1, 1);\r\n\t\t}\r\n\t}\r\n";
    const std::string kBroken = "\t{\r\n\t\tfloat4 main() : COLOR\r\n\t\t{\r\n\t\t\treturn undeclared_name;\r\n\t\t}\r\n\t}\r\n";
    struct SCase
    {
        std::string kText;
        int bVS, bPS;
        std::wstring kLine;
    };
    // The vertex shader message contains the profile in use, which depends on the device, so the
    // expected line is put together at run time from the widened profile name.
    const std::wstring kProfile(lpSystem->GetVertexShaderProfile(),
                                lpSystem->GetVertexShaderProfile() + strlen(lpSystem->GetVertexShaderProfile()));
    const SCase kCases[] = {
        {"\taddvertexshader:\r\n" + kBroken + kPS, 0, 1,
         L"Core::CGraphics_Material: could not compile material vertex shader (" + kProfile + L")"},
        {kVS + "\taddpixelshader:\r\n" + kBroken, 1, 0,
         L"Core::CGraphics_Material: could not compile material pixel shader [pixel shader]"},
    };
    for (const SCase& c : kCases)
    {
        logtest::CScratchLog kLog(L"material_compile_log.htm");
        CGraphics_Material m;
        // Creation reports success although a shader is missing. A caller learns of the failure
        // from the null shader or from Begin.
        ASSERT_EQ(FromText(m, "{\r\n" + c.kText + "}\r\n"), Res_Ok);
        EXPECT_EQ(m.GetVS() != nullptr, c.bVS != 0);
        EXPECT_EQ(m.GetPS() != nullptr, c.bPS != 0);
        EXPECT_EQ(m.Begin(), Res_Error);
        const std::wstring kText = kLog.Text();
        // The position of the message is the start of the next search, so the compiler's text has
        // to come after it.
        const size_t p = kText.find(c.kLine);
        ASSERT_NE(p, std::wstring::npos) << c.kText;
        EXPECT_NE(kText.find(L"undeclared_name", p), std::wstring::npos); // the compiler's text follows
    }
}

TEST_F(Materials, FragmentLinkedMaterialDrawsTextureTimesLight)
{
    gbEditor = 1;
    CGraphics_Material m;
    ASSERT_EQ(FromText(m, LitText()), Res_Ok);
    ASSERT_NE(m.GetVS(), nullptr);
    ASSERT_NE(m.GetPS(), nullptr);
    // Slot 0 holds the sample's texture. Slots run from 0 to 7, so 8 is out of range and gives -1,
    // while an unused slot such as 1 has no texture and the name "unknown".
    EXPECT_EQ(m.GetSamplerIndex(0), 0);
    EXPECT_EQ(m.GetSamplerIndex(8), -1);
    ASSERT_NE(m.GetTexture(0), nullptr);
    EXPECT_EQ(m.GetTexture(1), nullptr);
    EXPECT_STREQ(m.GetTextureName(1), L"unknown");
    ASSERT_TRUE(Draw(m));
    // The default normal (0, 0, -1) faces the light, so ambient 0.25 and diffuse 0.5 add up to
    // 0.75; the red texel, for example, drops from 255 to 191.
    ExpectQuarters(0.75f);

    // After a reset through the manager's turn the pixels are the same.
    lpSystem->kOnInvalidate = [&] { m.Invalidate(); };
    // Both hooks are needed: without Restore the material would have no device objects left for
    // the second draw.
    lpSystem->kOnRestore = [&] { m.Restore(); };
    ASSERT_EQ(lpSystem->UpdateDevice(), Res_Ok);
    lpSystem->kOnInvalidate = nullptr;
    lpSystem->kOnRestore = nullptr;
    ASSERT_TRUE(Draw(m));
    ExpectQuarters(0.75f);
}

TEST_F(Materials, PrecompiledPixelShaderDrawsTheSame)
{
    // The editor's way: link with an information record, then write the
    // texture list and the compiled bytes.
    gbEditor = 1;
    CGraphics_Material kEditor;
    ASSERT_EQ(FromText(kEditor, LitText()), Res_Ok);
    CFile_Parser kCode, kPixelText, kDisassembly;
    SGraphics_ShaderInformation kInfo;
    // The record holds only pointers, so the three parsers that receive the results have to
    // outlive the call to CreateFromMemory.
    kInfo.lpPixelCode = &kCode;
    kInfo.lpPixelText = &kPixelText;
    kInfo.lpPixelDisassembly = &kDisassembly;
    CGraphics_MaterialGraph kGraph;
    {
        std::string s = LitText();
        CFile_Parser p;
        p.AddMemory(s.data(), static_cast<unsigned long>(s.size()));
        p.GetLineThatStartsWith(L"addgraph:", 1);
        wchar_t szLine[Parser_LineSize];
        // The loop also consumes the "addgraph:" line itself, so that Load starts at the block
        // behind it.
        while (p.GetLine(szLine, Parser_LineSize) && wcsstr(szLine, L"addgraph:") == nullptr)
        {
        }
        kGraph.Load(&p, nullptr);
    }
    // A count of six shows that the graph was really found and read; with an empty graph the steps
    // below would test nothing.
    ASSERT_EQ(kGraph.GetNumItems(), 6u);
    ASSERT_EQ(kEditor.CreateFromMemory(&kGraph, &kInfo), Res_Ok);
    ASSERT_GT(kCode.GetSize(), 16u);
    // The 26 characters are the length of the expected first define, which follows from shadow
    // type 0 in the creation data set by SetUp.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(kPixelText.GetData()), 26), "#define Def_ShadowType_Off");
    const std::string kListing(reinterpret_cast<const char*>(kDisassembly.GetData()), kDisassembly.GetSize());
    EXPECT_GT(kInfo.dwTextureInstructions, 0u) << kListing;
    EXPECT_GT(kInfo.dwArithmeticInstructions, 0u) << kListing;
    // The record gives 7 for ps_3_0 and 5 for the lower profile, so the expected value follows the
    // device the test runs on.
    EXPECT_EQ(kInfo.dwShaderModel, std::string(lpSystem->GetPixelShaderProfile()) == "ps_3_0" ? 7u : 5u);
    std::string kBlock = CodeBlock("addprecompiledshader_pixelshader_noshadows:", kCode.GetData(), kCode.GetSize());

    // The editor switch was on while the block was made and is off for loading it, as when a
    // finished material is used.
    gbEditor = 0;
    CGraphics_Material m;
    ASSERT_EQ(FromText(m, LitText(kBlock)), Res_Ok);
    ASSERT_NE(m.GetPS(), nullptr);
    ASSERT_TRUE(Draw(m));
    ExpectQuarters(0.75f);

    // Blocks that are refused: the pixel shader is linked from the graph.
    std::string kOdd = kBlock, kBadDigit = kBlock, kCut = kBlock;
    // "addcode: " has 9 characters, so the extra digit lands at the front of the first line and
    // leaves it with an odd number of digits, which cannot be split into bytes.
    kOdd.insert(kOdd.find("addcode: ") + 9, "a");
    // Offset 12 is the fourth digit of the line, the low half of the second byte; g is no
    // hexadecimal digit.
    kBadDigit[kBadDigit.find("addcode: ") + 12] = 'g';
    // Here the digits are all valid, but the last four bytes, one DWORD of the shader code, are
    // left out.
    kCut = CodeBlock("addprecompiledshader_pixelshader_noshadows:", kCode.GetData(), kCode.GetSize() - 4);
    for (const std::string* lpBlock : {&kOdd, &kBadDigit, &kCut})
    {
        logtest::CScratchLog kLog(L"precompiled_log.htm");
        CGraphics_Material r;
        // The load still succeeds and draws the right picture, so only the log tells that the
        // block was refused. That is why the file name is looked for there.
        ASSERT_EQ(FromText(r, LitText(*lpBlock), L"refused.material"), Res_Ok);
        EXPECT_NE(r.GetPS(), nullptr);
        ASSERT_TRUE(Draw(r));
        ExpectQuarters(0.75f);
        std::wstring kText = kLog.Text();
        EXPECT_NE(kText.find(L"refused.material"), std::wstring::npos) << kText.substr(0, 400);
    }
}

TEST_F(Materials, RebuildWithNewCreationDataKeepsTheTextures)
{
    gbEditor = 1;
    TGraphicsResourceManager<CGraphics_Material>* lpManager = lpSystem->GetMaterialManager();
    ASSERT_NE(lpManager, nullptr);
    CTestFiles kMore;
    std::wstring kPath = kMore.Path(L"lit_rebuild.material");
    {
        std::string s = LitText();
        // The manager loads by path, so the changed sample has to exist as a file before the
        // resource is created.
        HANDLE h = CreateFileW(kPath.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        DWORD dw = 0;
        WriteFile(h, s.data(), static_cast<DWORD>(s.size()), &dw, nullptr);
        CloseHandle(h);
    }
    TResourceManager<CGraphics_Material>::THandleR kMaterial;
    ASSERT_EQ(lpManager->CreateResource(kMaterial, kPath.c_str(), 0, 3), Res_Ok);
    ASSERT_TRUE(kMaterial.IsValid());
    // A normal across the view: no diffuse light, only the backlight.
    ASSERT_TRUE(Draw(*kMaterial, 1, 0));
    ExpectQuarters(0.25f);
    // Counted before the rebuild: an equal count afterwards shows that the textures were neither
    // released nor loaded a second time.
    unsigned long dwTextures = lpSystem->GetTextureManager()->GetNumInitializedObjects();
    // The fourth value turns on the backlight, and the second argument of 1 has the materials
    // already loaded built again. The same handle then draws with 0.25 + 0.25 = 0.5 without being
    // created anew.
    lpSystem->SetMaterialCreationData(SMaterialCreationData{0, 0, 0, 1, 0}, 1);
    EXPECT_EQ(lpSystem->GetTextureManager()->GetNumInitializedObjects(), dwTextures);
    ASSERT_TRUE(Draw(*kMaterial, 1, 0));
    ExpectQuarters(0.5f);
    // Goes back to the plain settings while the material is still held, so this rebuild runs
    // through the manager too.
    lpSystem->SetMaterialCreationData(SMaterialCreationData{0, 0, 0, 0, 0}, 1);
    kMaterial.Destroy();
}

TEST_F(Materials, TextureListsAndSlots)
{
    struct SCase
    {
        // The index in the list may be too large: 12 ends up in slot 7, the last one. Each case is
        // therefore checked in slot 7.
        const char* lpList;
        // One bit for each slot: 0x80 is bit 7, so the name of slot 7 is recorded but its texture
        // is not loaded.
        unsigned long dwFlags;
        // With 0 the slot keeps the name from the list and still gets a texture, even though no
        // file of that name exists.
        int iUseTextures;
        const wchar_t* lpSlot7;
        bool bLoaded7;
    } kCases[] = {
        {"addtexture: 12 NAME\r\n", 0, 1, L"NAME", true},
        {"addtexture: 7 unknown\r\n", 0, 1, L"unknown", false},
        {"addtexture: 7 NAME\r\n", 0x80, 1, L"NAME", false},
        {"addtexture: 7 no_such_texture.tga\r\n", 0, 0, L"no_such_texture.tga", true},
    };
    std::string kName(kTexture.begin(), kTexture.end());
    for (const SCase& c : kCases)
    {
        std::string kList = std::string("{\r\n") + c.lpList + "}\r\n";
        size_t p = kList.find("NAME");
        if (p != std::string::npos)
            kList.replace(p, 4, kName);
        CFile_Parser q;
        q.AddMemory(kList.data(), static_cast<unsigned long>(kList.size()));
        // This switch is global, so it is put back right after the load and before any check.
        int iSaved = gbUseMaterialTextures;
        gbUseMaterialTextures = c.iUseTextures;
        CGraphics_Material m;
        m.SetGraphicsSystem(lpSystem);
        EXPECT_EQ(m.LoadTextureList(&q, c.dwFlags), Res_Ok);
        gbUseMaterialTextures = iSaved;
        std::wstring kExpected = c.lpSlot7;
        if (kExpected == L"NAME")
            kExpected = kTexture;
        EXPECT_EQ(std::wstring(m.GetTextureName(7)), kExpected) << c.lpList;
        EXPECT_EQ(m.GetTexture(7) != nullptr, c.bLoaded7) << c.lpList;
    }
    CGraphics_Material m;
    m.SetGraphicsSystem(lpSystem);
    // Slot 8 is one past the end and is refused whatever the name is.
    EXPECT_EQ(m.SetTexture(8, L"x"), Res_Error);
    EXPECT_EQ(m.SetTexture(2, kTexture.c_str()), Res_Ok);
    EXPECT_NE(m.GetTexture(2), nullptr);
    EXPECT_EQ(m.RefreshTexture(2), Res_Ok);
    // Slot 3 was never set, so there is nothing to refresh and the call fails; slot 2 has a
    // texture and succeeds.
    EXPECT_EQ(m.RefreshTexture(3), Res_Error);
    EXPECT_EQ(m.RemoveTexture(2), Res_Ok);
    EXPECT_STREQ(m.GetTextureName(2), L"unknown");
}

TEST_F(Materials, CachedPixelConstants)
{
    gbEditor = 1;
    CGraphics_Material m;
    ASSERT_EQ(FromText(m, LitText()), Res_Ok);
    // Slot 57 is the ambient colour that Draw sets too. The lit sample uses it, so the handle has
    // to be there.
    D3DXHANDLE h = m.GetMaterialConstantBlock()->Get(57);
    ASSERT_NE(h, nullptr);
    SShader_3_0_CachedUsage* lpCache = new SShader_3_0_CachedUsage();
    EXPECT_EQ(m.SetPSVector4(h, CMath_Vector4(1, 2, 3, 4), lpCache), D3D_OK);
    EXPECT_EQ(m.SetPSVector4(h, CMath_Vector4(1, 2, 3, 4), lpCache), 0); // skipped
    EXPECT_EQ(m.SetPSVector3(h, CMath_Vector3(1, 2, 3), lpCache), 0);     // x, y, z only
    // Only the fourth component differs from the value sent before, so a comparison of x, y and z
    // alone would miss the change.
    EXPECT_EQ(m.SetPSVector4(h, CMath_Color(1, 2, 3, 5), lpCache), D3D_OK);
    EXPECT_EQ(m.SetPSVector4(h, CMath_Vector4(1, 2, 3, 5), nullptr), D3D_OK);
    delete lpCache;
}

// Parameter animation: a set whose "param_3" rises; handles that are not
// bound leave their values.
TEST_F(Materials, ParameterAnimation)
{
    CEngine_Animation_System kAnimation;
    CGraphics_Material m;
    ASSERT_EQ(kAnimation.CreateResource(m.GetAnimationSet(), L"animations\\sample.animation", 0, 0), Res_Ok);
    m.SetParameter(4, 9.0f);
    EXPECT_EQ(m.LinkAnimations(), Res_Ok);
    EXPECT_EQ(m.GetParameter(4), 0.0f); // linking zeroes all ten
    // Linking has just cleared the value, so it is set again to show that an update leaves a
    // parameter alone when the animation has no handle for it.
    m.SetParameter(4, 9.0f);
    EXPECT_EQ(m.UpdateAnimations(0.5f), Res_Ok);
    EXPECT_NEAR(m.GetParameter(3), 0.3125f, 1e-5f);
    EXPECT_EQ(m.GetParameter(4), 9.0f);
    m.UpdateAnimations(1.5f);
    EXPECT_NEAR(m.GetParameter(3), 2.5625f, 1e-5f);
    // Gives the set back while the animation system that made it still exists.
    m.GetAnimationSet().Destroy();
}

// The sample graph links under every creation-data combination (four
// switches, four shadow types) for both profile pairs.
TEST_F(Materials, SampleGraphLinksInEveryCombination)
{
    gbEditor = 1;
    // The profile getters return the system's own buffers, which the loop overwrites, so the
    // device's names are copied first and written back at the end.
    char szVS[128], szPS[128];
    std::snprintf(szVS, sizeof(szVS), "%s", lpSystem->GetVertexShaderProfile());
    std::snprintf(szPS, sizeof(szPS), "%s", lpSystem->GetPixelShaderProfile());
    const char* const kProfiles[2][2] = {{"vs_3_0", "ps_3_0"}, {"vs_2_0", "ps_2_0"}};
    std::string kText = LitText();
    int iLinked = 0;
    for (const auto& p : kProfiles)
    {
        std::snprintf(lpSystem->GetVertexShaderProfile(), 128, "%s", p[0]);
        std::snprintf(lpSystem->GetPixelShaderProfile(), 128, "%s", p[1]);
        // Bits 0 to 3 of c are the four switches and the bits above them the shadow type. For
        // example c = 37 gives switches 1, 0, 1, 0 and shadow type 2.
        for (int c = 0; c < 64; ++c)
        {
            lpSystem->SetMaterialCreationData(
                SMaterialCreationData{c & 1, (c >> 1) & 1, (c >> 2) & 1, (c >> 3) & 1, c >> 4}, 0);
            CGraphics_Material m;
            FromText(m, kText);
            EXPECT_NE(m.GetVS(), nullptr) << p[0] << " " << c;
            EXPECT_NE(m.GetPS(), nullptr) << p[1] << " " << c;
            iLinked += m.GetPS() != nullptr;
        }
    }
    std::snprintf(lpSystem->GetVertexShaderProfile(), 128, "%s", szVS);
    std::snprintf(lpSystem->GetPixelShaderProfile(), 128, "%s", szPS);
    lpSystem->SetMaterialCreationData(SMaterialCreationData{0, 0, 0, 0, 0}, 0);
    // Two profile pairs times 64 combinations make 128 links.
    EXPECT_EQ(iLinked, 128);
}

// Streamed materials: one linked on the streamer thread while frames run
// draws correctly; with the device lock held by the main thread (which
// meanwhile takes the manager's lock) the load still ends within seconds,
// and the state blocks are recorded at the first Begin.
TEST_F(Materials, StreamedMaterials)
{
    gbEditor = 1;
    TGraphicsResourceManager<CGraphics_Material>* lpManager = lpSystem->GetMaterialManager();
    CSys_Streamer kStreamer;
    ASSERT_EQ(kStreamer.Create(nullptr, nullptr), Res_Ok);
    // From here on the manager uses a local streamer, which has to be detached again before that
    // object is destroyed.
    lpManager->SetStreamer(&kStreamer);
    CTestFiles kMore;
    std::wstring kPaths[2] = {kMore.Path(L"streamed_a.material"), kMore.Path(L"streamed_b.material")};
    for (const std::wstring& kPath : kPaths)
    {
        std::string s = LitText();
        HANDLE h = CreateFileW(kPath.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        DWORD dw = 0;
        WriteFile(h, s.data(), static_cast<DWORD>(s.size()), &dw, nullptr);
        CloseHandle(h);
    }
    const unsigned long dwStream = TResourceManager<CGraphics_Material>::Flag_Stream;

    TResourceManager<CGraphics_Material>::THandleR kA;
    ASSERT_EQ(lpManager->CreateResource(kA, kPaths[0].c_str(), dwStream, 0), Res_Ok);
    DWORD dwStart = GetTickCount();
    // A streamed resource becomes valid some time after CreateResource has returned. The unsigned
    // difference of the tick counts stays right when the counter wraps, and the limit of 10
    // seconds turns a hang into a failure.
    while (!kA.IsValid() && GetTickCount() - dwStart < 10000)
        Frame(0xFF000000, [] {});
    ASSERT_TRUE(kA.IsValid());
    ASSERT_TRUE(Draw(*kA));
    ExpectQuarters(0.75f);

    TResourceManager<CGraphics_Material>::THandleR kB;
    // The device lock is held across the whole load. A loader that waited for the device would
    // make no progress until the loop gives up.
    lpSystem->GetExclusiveDeviceAccess();
    dwStart = GetTickCount();
    ASSERT_EQ(lpManager->CreateResource(kB, kPaths[1].c_str(), dwStream, 0), Res_Ok);
    while (!kB.IsValid() && GetTickCount() - dwStart < 10000)
    {
        // Taking and releasing the manager's lock in every round would bring a deadlock to light
        // if the loading thread held this lock while it waited for the device.
        lpManager->GetSynchronizer()->Begin();
        lpManager->GetSynchronizer()->End();
        Sleep(5);
    }
    DWORD dwTaken = GetTickCount() - dwStart;
    // Released before the checks, because a failed ASSERT leaves the function at once and would
    // keep the device locked. The time is taken just before, so it covers only the locked period.
    lpSystem->ReleaseExclusiveDeviceAccess();
    ASSERT_TRUE(kB.IsValid());
    EXPECT_LT(dwTaken, 5000u);
    EXPECT_EQ(kB->GetStateBlock(0), nullptr); // left to the first Begin
    ASSERT_TRUE(Draw(*kB));
    EXPECT_NE(kB->GetStateBlock(0), nullptr);
    ExpectQuarters(0.75f);

    // The streamer may still have buffers in its list after the materials are valid, so the list
    // is given time to empty before the streamer is detached and destroyed.
    dwStart = GetTickCount();
    while (kStreamer.GetNumBuffersInStreamedList() != 0 && GetTickCount() - dwStart < 5000)
        Sleep(5);
    lpManager->SetStreamer(nullptr);
    EXPECT_EQ(kStreamer.Destroy(), Res_Ok);
    kA.Destroy();
    kB.Destroy();
}

// The sample with both precompiled blocks, as the material editor writes
// it (texture list and "addcode:" lines of the links with shadow types 0 and
// 1). With KYR_WRITE_SAMPLE_MATERIAL set to a path the file is written
// there; the copy in data/materials was made this way. It draws like the
// linked material.
TEST_F(Materials, PrecompiledSampleFile)
{
    gbEditor = 1;
    std::vector<unsigned char> kBytes = CTestFiles::Read(L"materials\\lit.material");
    std::string kLit(kBytes.begin(), kBytes.end());
    CGraphics_MaterialGraph kGraph;
    {
        CFile_Parser p;
        p.AddMemory(kLit.data(), static_cast<unsigned long>(kLit.size()));
        wchar_t szLine[Parser_LineSize];
        // Reads up to and including the "addgraph:" line, which leaves the parser at the start of
        // the graph's block.
        while (p.GetLine(szLine, Parser_LineSize) && wcsstr(szLine, L"addgraph:") == nullptr)
        {
        }
        kGraph.Load(&p, nullptr);
    }
    std::string kBlocks;
    const char* const kKeywords[2] = {"addprecompiledshader_pixelshader_noshadows:",
                                      "addprecompiledshader_pixelshader_shadows:"};
    for (int iShadow = 0; iShadow < 2; ++iShadow)
    {
        // The fifth value picks the shadow type for the link, and the same index picks the
        // keyword: 0 goes with the block without shadows, 1 with the one with shadows.
        lpSystem->SetMaterialCreationData(SMaterialCreationData{0, 0, 0, 0, iShadow}, 0);
        CGraphics_Material kEditor;
        kEditor.SetGraphicsSystem(lpSystem);
        CFile_Parser kCode;
        SGraphics_ShaderInformation kInfo;
        kInfo.lpPixelCode = &kCode;
        ASSERT_EQ(kEditor.CreateFromMemory(&kGraph, &kInfo), Res_Ok);
        ASSERT_GT(kCode.GetSize(), 16u);
        kBlocks += CodeBlock(kKeywords[iShadow], kCode.GetData(), kCode.GetSize());
    }
    lpSystem->SetMaterialCreationData(SMaterialCreationData{0, 0, 0, 0, 0}, 0);
    std::string kFile = kLit;
    kFile.insert(kFile.rfind('}'), kBlocks);
    // Writing is optional and does not affect the checks: the material drawn below comes from the
    // stored file, not from the text put together above.
    if (const char* lpOut = getenv("KYR_WRITE_SAMPLE_MATERIAL"))
    {
        FILE* f = fopen(lpOut, "wb");
        ASSERT_NE(f, nullptr);
        fwrite(kFile.data(), 1, kFile.size(), f);
        fclose(f);
    }
    std::vector<unsigned char> kSample = CTestFiles::Read(L"materials\\lit_precompiled.material");
    ASSERT_FALSE(kSample.empty());
    std::string kSampleText(kSample.begin(), kSample.end());
    std::string kName(kTexture.begin(), kTexture.end());
    // The stored file gets the same two changes as in LitText, this test's texture and point
    // sampling; without them the quarters would not show the known texels.
    kSampleText.replace(kSampleText.find("textures\\white.tga"), 18, kName);
    size_t p;
    while ((p = kSampleText.find("setdata: 2\r\n", kSampleText.find("state_sampler.fx"))) != std::string::npos)
        kSampleText.replace(p, 10, "setdata: 1");
    gbEditor = 0;
    logtest::CScratchLog kLog(L"precompiled_sample_log.htm");
    CGraphics_Material m;
    ASSERT_EQ(FromText(m, kSampleText), Res_Ok);
    ASSERT_NE(m.GetPS(), nullptr);
    ASSERT_TRUE(Draw(m));
    ExpectQuarters(0.75f);
}

TEST(MaterialReportTest, WriteInfoLines)
{
    logtest::CScratchSaver kSaver(L"material_info.htm");
    // A material that was never created or given a graphics system must still be able to write its
    // report, with null pointers shown as 0x0 and unused textures as "unknown".
    CGraphics_Material m;
    m.WriteInfo(L"material", &kSaver.kSaver, 0);
    m.GetMaterialConstantBlock()->WriteInfo(L"constants", &kSaver.kSaver, 1);
    std::wstring kText = kSaver.Text();
    const wchar_t* const kLines[] = {
        L"Compiled Shaders", L"lpVS: <font color=\"#ff6000\"><strong>0x0</strong></font>",
        L"lpPS: <font color=\"#ff6000\"><strong>0x0</strong></font>", L"Shader Tables",
        L"lpConstTable[CT_VertexShaderTable]: <font color=\"#ff6000\"><strong>0x0</strong></font>",
        L"lpConstTable[CT_PixelShaderTable]: <font color=\"#ff6000\"><strong>0x0</strong></font>", L"State Blocks",
        L"lpState[0]: <font color=\"#ff6000\"><strong>0x0</strong></font>",
        L"lpState[1]: <font color=\"#ff6000\"><strong>0x0</strong></font>",
        L"texture 7: <font color=\"#ff6000\"><strong>unknown</strong></font> [0x0]", L"Vertex Constants",
        L"vBlendUp: <font color=\"#ff6000\"><strong>0x0</strong></font>", L"Pixel Constants",
        L"pointlight_attenuation: <font color=\"#ff6000\"><strong>0x0</strong></font>"};
    size_t dwAt = 0;
    for (const wchar_t* l : kLines)
    {
        size_t p = kText.find(l, dwAt);
        ASSERT_NE(p, std::wstring::npos) << l;
        // Each search starts at the previous hit, so the lines have to appear in the order of the
        // list and not just somewhere in the text.
        dwAt = p;
    }
}

// A reload of the library waits for the links that are reading it.
TEST_F(Materials, FragmentReloadWaitsForLinksInProgress)
{
    struct SHold
    {
        CGraphics_System* s;
        // The event is created as manual-reset and not signalled, so it stays set once the thread
        // has reported.
        HANDLE hHeld;
    } kHold{lpSystem, CreateEventW(nullptr, TRUE, FALSE, nullptr)};
    HANDLE hThread = CreateThread(
        nullptr, 0,
        [](void* p) -> DWORD {
            SHold* h = static_cast<SHold*>(p);
            // The reader object marks a link in progress from its construction until the thread
            // function returns, so it covers the whole sleep.
            CGraphics_System::CFragmentReader kReading(h->s);
            SetEvent(h->hHeld);
            Sleep(400);
            return 0;
        },
        &kHold, 0, nullptr);
    // Without this wait the reload could run before the thread has begun to read, and there would
    // be nothing to wait for.
    WaitForSingleObject(kHold.hHeld, 5000);
    DWORD dwStart = GetTickCount();
    ASSERT_EQ(lpSystem->InitShaderFragments(L"shaders\\fragments"), Res_Ok);
    // The limit is below the thread's 400 ms because the clock starts only after the event was set
    // and GetTickCount advances in coarse steps.
    EXPECT_GE(GetTickCount() - dwStart, 300u);
    EXPECT_GT(lpSystem->GetFragmentList()->GetNumItems(), 10u);
    // The thread works on kHold, which lives on this stack, so it has to end before the function
    // does and before the handles are closed.
    WaitForSingleObject(hThread, 5000);
    CloseHandle(hThread);
    CloseHandle(kHold.hHeld);
}

// The shutdown report lists the materials still referenced; the device is
// made again by the next test.
TEST_F(Materials, ShutdownListsUnreleasedMaterials)
{
    gbEditor = 1;
    TResourceManager<CGraphics_Material>::THandleR kKept;
    // This handle is kept on purpose, so that the shutdown finds one material with a reference
    // count of 1.
    ASSERT_EQ(lpSystem->GetMaterialManager()->CreateResource(kKept, L"materials\\editor\\white.material", 0, 3), Res_Ok);
    ASSERT_TRUE(kKept.IsValid());
    logtest::CScratchLog kLog(L"material_shutdown_log.htm");
    lpSystem->Destroy();
    std::wstring kText = kLog.Text();
    size_t a = kText.find(L"Unreleased Materials:");
    ASSERT_NE(a, std::wstring::npos);
    // Searched from the heading on, so a mention of the file earlier in the log does not count.
    EXPECT_NE(kText.find(L"white.material', ref: 1, valid = true", a), std::wstring::npos) << kText;
    // The shutdown takes the material away from under the handle. The handle then reports itself
    // invalid, and it still has to accept Destroy afterwards.
    EXPECT_FALSE(kKept.IsValid());
    kKept.Destroy();
}
