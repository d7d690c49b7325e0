// Material states: the "addstate:" reader and writer, the graph's state
// nodes, and the states a material's Begin leaves on the device; the
// constant block's handles.
#include "core_test_blocktext.h"
#include "core_test_graphics.h"

#include "core_file_parser.h"
#include "core_graphics_material.h"
#include "core_graphics_materialconstants.h"
#include "core_graphics_materialstate.h"
#include "hlsl.h"

#include <cstring>
#include <string>

using namespace graphics_test;

namespace
{
// The size is passed explicitly and counts no terminator, so the parser sees the bytes of the text
// and nothing behind them.
void Feed(CFile_Parser& p, const std::string& kText)
{
    p.AddMemory(kText.data(), static_cast<unsigned long>(kText.size()));
}

// Load reads a braced block, so the lines are wrapped in one here. Each line in lpLines must bring
// its own "\r\n", or the closing brace would end up on the last state line. Reading starts from a
// freshly constructed state, so a field that no line names comes back with its default.
CGraphics_MaterialState Read(const char* lpLines)
{
    CGraphics_MaterialState s;
    CFile_Parser p;
    Feed(p, std::string("{\r\n") + lpLines + "}\r\n");
    s.Load(&p, nullptr);
    return s;
}

// CreateFromGraph tells the state nodes apart by this name, so it has to be the full effect file
// name, extension included.
TKNode<CSys_DataNode>* AddNode(CGraphics_MaterialGraph& g, const wchar_t* lpName)
{
    TKNode<CSys_DataNode>* n = g.Add();
    *n->GetName() = lpName;
    return n;
}
// The 1 makes GetDataByName deliver an entry even for a name the new node does not hold yet; the
// result is used without a null check. Setting the same name again replaces the value, which the
// second build in StateNodes depends on.
void IntArg(TKNode<CSys_DataNode>* n, const wchar_t* lpName, int v) { n->GetDataByName(lpName, 1)->SetInt(v); }
void BoolArg(TKNode<CSys_DataNode>* n, const wchar_t* lpName, int v) { n->GetDataByName(lpName, 1)->SetBool(v); }
} // namespace

TEST(MaterialStateTest, ReaderCases)
{
    // Blend and address values are stored as the Direct3D 9 enumerator less one:
    // D3DBLEND_INVSRCCOLOR is 4 and stored as 3, D3DTADDRESS_MIRRORONCE is 5 and stored as 4.
    // Filters equal their D3DTEXF value up to anisotropic, 3. An unknown blend word leaves the
    // default, 4 for srcalpha.
    struct SCase
    {
        const char* lpLines;
        // Lambdas without captures convert to this plain pointer. The last case packs two fields
        // into one number: write_red 0 and fog 1 give 0 * 10 + 1 = 1, where the defaults would
        // give 10.
        unsigned long (*fnField)(const CGraphics_MaterialState&);
        // Sampler numbers run from 0 to 7 and one outside is dropped, not clamped: "addressv: 8
        // clamp" leaves slot 7 at wrap, and 99 leaves slot 0 at linear. Flag lines add up, so noz
        // (4) and flatshade (1) give 5, while nozwrite alone sets 2 and 4. The reader takes an
        // alpharef of 300 as written.
        unsigned long dwExpected;
    } kCases[] = {
        {"blendsrc: srcalphasat\r\n", [](const CGraphics_MaterialState& s) { return s.dwBlendSrc; }, 10},
        {"blenddest: invsrccolor\r\n", [](const CGraphics_MaterialState& s) { return s.dwBlendDest; }, 3},
        {"blendsrc: nothing\r\n", [](const CGraphics_MaterialState& s) { return s.dwBlendSrc; }, 4},
        {"addressu: 3 mirroronce\r\n", [](const CGraphics_MaterialState& s) { return s.dwAddressU[3]; }, 4},
        {"addressv: 8 clamp\r\n", [](const CGraphics_MaterialState& s) { return s.dwAddressV[7]; }, 0},
        {"minfilter: 2 anisotropic\r\n", [](const CGraphics_MaterialState& s) { return s.dwMinFilter[2]; }, 3},
        {"mipfilter: 99 none\r\n", [](const CGraphics_MaterialState& s) { return s.dwMipFilter[0]; }, 2},
        {"flags: nozwrite\r\n", [](const CGraphics_MaterialState& s) { return s.dwFlags; }, 6},
        {"flags: noz\r\nflags: flatshade\r\n", [](const CGraphics_MaterialState& s) { return s.dwFlags; }, 5},
        {"alpharef: 300\r\n", [](const CGraphics_MaterialState& s) { return s.dwAlphaRef; }, 300},
        {"write_red: 0\r\nfog: 1\r\n", [](const CGraphics_MaterialState& s) { return s.dwWriteRed * 10 + s.dwFog; }, 1},
    };
    for (const SCase& c : kCases)
        EXPECT_EQ(c.fnField(Read(c.lpLines)), c.dwExpected) << c.lpLines;
}

TEST(MaterialStateTest, WriterOrderAndRoundTrip)
{
    CGraphics_MaterialState s;
    // NoZ is left out on purpose: the writer must not invent a "noz" line, yet the reader will set
    // that bit from "nozwrite". DoubleSided is set to show that it leaves no line between the
    // other two flags.
    s.dwFlags = CGraphics_MaterialState::Flag_NoZWrite | CGraphics_MaterialState::Flag_DoubleSided |
                CGraphics_MaterialState::Flag_AlphaBlend;
    s.dwBlendSrc = 10;
    s.dwBlendDest = 1;
    s.dwAlphaTest = 1;
    s.dwAlphaRef = 77;
    // Sampler 1 mixes two filter values, point (1) for mag and mip and gaussian (5) for min, which
    // makes the writer's grouping visible in the expected text.
    s.dwMagFilter[1] = 1;
    s.dwMipFilter[1] = 1;
    s.dwMinFilter[1] = 5;
    s.dwMagFilter[2] = 0;
    s.dwAddressU[3] = 4;
    s.dwAddressW[3] = 2;
    s.dwWriteGreen = 0;
    blocktext::TempFile kFile(L"state.txt");
    ASSERT_EQ(s.SaveToFile(kFile.Path()), Res_Ok);
    blocktext::Lines kLines = blocktext::ReadLines(kFile);
    // Indentation is stripped and the lines are joined with "|", so one search checks neighbouring
    // lines and their order. The loop variable is a copy because erase changes it; a line of
    // nothing but tabs becomes empty.
    std::wstring kText;
    for (std::wstring l : kLines)
        kText += l.erase(0, l.find_first_not_of(L'\t')) + L"|";
    // Position 0 ties the match to the start of the file. Within a sampler the lines go by
    // ascending filter value, not by field: sampler 1 gives mag and mip as point first and min as
    // gaussian last. Sampler 2 goes straight to its min line, since its mag filter is 0.
    EXPECT_EQ(kText.find(L"{|flags: nozwrite|flags: alphablendenable|blendsrc: srcalphasat|blenddest: one|alphatest: 1|"
                         L"alphablend: 0|alpharef: 77|magfilter: 0 linear|minfilter: 0 linear|mipfilter: 0 linear|"
                         L"magfilter: 1 point|mipfilter: 1 point|minfilter: 1 gaussian|minfilter: 2 linear|"),
              0u)
        << kText;
    EXPECT_NE(kText.find(L"|addressu: 3 mirroronce|"), std::wstring::npos);
    // Address lines follow the same grouping by value: wrap (0) for v, clamp (2) for w, mirroronce
    // (4) for u, although u was set first.
    EXPECT_NE(kText.find(L"|addressv: 3 wrap|addressw: 3 clamp|addressu: 3 mirroronce|"), std::wstring::npos);
    EXPECT_NE(kText.find(L"|write_alpha: 1|write_red: 1|write_green: 0|write_blue: 1|fog: 0|}|"), std::wstring::npos);

    CGraphics_MaterialState back;
    ASSERT_EQ(back.LoadFromFile(kFile.Path(), nullptr), Res_Ok);
    // "nozwrite" also sets "noz"; the double-sided bit is not stored.
    EXPECT_EQ(back.dwFlags, static_cast<unsigned long>(CGraphics_MaterialState::Flag_NoZWrite |
                                                       CGraphics_MaterialState::Flag_NoZ |
                                                       CGraphics_MaterialState::Flag_AlphaBlend));
    // The flag differences have been checked above, so they are levelled here and cannot hide a
    // real loss in the comparison that follows.
    s.dwFlags = back.dwFlags;
    EXPECT_EQ(back.dwMagFilter[2], 2u); // filter 0 writes no line
    s.dwMagFilter[2] = 2;
    // Compares the raw memory from dwBlendSrc up to and including dwFog, so it relies on the
    // declaration order of the members. A new field placed outside that span is not covered and
    // needs a check of its own.
    EXPECT_EQ(0, std::memcmp(&s.dwBlendSrc, &back.dwBlendSrc,
                             reinterpret_cast<const char*>(&s.dwFog + 1) - reinterpret_cast<const char*>(&s.dwBlendSrc)));
}

TEST(MaterialStateTest, StateNodes)
{
    CGraphics_MaterialGraph g;
    TKNode<CSys_DataNode>* m = AddNode(g, L"state_material.fx");
    // Both ends of the range are tried on the graph's route: 300 must come out as 255, and -5
    // later as 0. The text reader, by contrast, keeps 300.
    IntArg(m, L"alpha_ref", 300);
    BoolArg(m, L"alpha_blend", 1);
    TKNode<CSys_DataNode>* w = AddNode(g, L"state_writemask.fx");
    BoolArg(w, L"write_blue", 0);
    // Sampler 8 is one past the last slot, so the whole node has to be ignored. Were the number
    // clamped, slot 7 would receive the 1 and the loop below would fail.
    TKNode<CSys_DataNode>* s8 = AddNode(g, L"state_sampler.fx");
    IntArg(s8, L"sampler", 8);
    IntArg(s8, L"min_filter", 1);
    TKNode<CSys_DataNode>* s2 = AddNode(g, L"state_sampler.fx");
    IntArg(s2, L"sampler", 2);
    IntArg(s2, L"min_filter", 3);
    IntArg(s2, L"anisotropy_factor", 4);
    BoolArg(s2, L"address_u", 1); // of the wrong type: reads as 0
    TKNode<CSys_DataNode>* z = AddNode(g, L"state_z.fx");
    BoolArg(z, L"doublesided", 1);
    AddNode(g, L"state_z.fx ");    // not the name exactly
    // A node that is no state node must be passed over without making CreateFromGraph fail.
    AddNode(g, L"sampler_texture.fx");

    CGraphics_MaterialState s;
    // A flag from before the build, to show that CreateFromGraph starts afresh: afterwards only
    // DoubleSided, from the state_z node, may remain.
    s.dwFlags = CGraphics_MaterialState::Flag_FlatShade;
    ASSERT_EQ(s.CreateFromGraph(&g), Res_Ok);
    EXPECT_EQ(s.dwAlphaRef, 255u);
    EXPECT_EQ(s.dwAlphaBlend, 1u);
    EXPECT_EQ(s.dwWriteBlue, 0u);
    EXPECT_EQ(s.dwMinFilter[2], 3u);
    EXPECT_EQ(s.dwAnisotropy[2], 4u);
    EXPECT_EQ(s.dwAddressU[2], 0u);
    for (int i = 0; i < 8; ++i)
        if (i != 2)
        {
            EXPECT_EQ(s.dwMinFilter[i], 2u) << i; // sampler 8 changed nothing
        }
    EXPECT_EQ(s.dwFlags, static_cast<unsigned long>(CGraphics_MaterialState::Flag_DoubleSided));

    // Builds again into the same object with a negative value. It has to be limited while still
    // signed; taken as a 32-bit unsigned number, -5 would be 4294967291 and end up as 255 instead
    // of 0.
    IntArg(m, L"alpha_ref", -5);
    s.CreateFromGraph(&g);
    EXPECT_EQ(s.dwAlphaRef, 0u);
}

TEST(MaterialConstantBlockTest, HandlesByName)
{
    // Set and Get address handles by position in this table, so the positions are pinned here.
    // Inserting a name in the middle shifts the handles behind it. In dwShader, 0 stands for the
    // vertex shader and 1 for the pixel shader.
    const SShaderConstantName* n = GetShaderConstantNames();
    EXPECT_STREQ(n[0].szName, "model_matrix");
    EXPECT_STREQ(n[21].szName, "fTime");
    EXPECT_EQ(n[21].dwShader, 1u);
    EXPECT_STREQ(n[28].szName, "param_4");
    EXPECT_STREQ(n[36].szName, "Texture2");
    EXPECT_STREQ(n[49].szName, "PostProcessing_RT7");
    EXPECT_STREQ(n[61].szName, "pointlight_attenuation");

    // All three uniforms contribute to the returned colour, because the compiler leaves unused
    // ones out of the constant table. unused_name is absent from the name table, so the first pass
    // gives it no handle; the resolver below looks it up.
    const char* lpSource = "sampler2D Texture2; float4 param_4; float4 unused_name;\n"
                           "float4 main(float2 uv : TEXCOORD0) : COLOR { return tex2D(Texture2, uv) * param_4 + unused_name; }";
    ID3DXBuffer *lpCode = nullptr, *lpErrors = nullptr;
    ID3DXConstantTable* lpTable = nullptr;
    ASSERT_EQ(HlslCompileShader(lpSource, static_cast<UINT>(strlen(lpSource)), nullptr, nullptr, "main", "ps_3_0", 0,
                                &lpCode, &lpErrors, &lpTable),
              D3D_OK);
    CGraphics_MaterialConstantBlock b;
    // A made-up value that is only stored and compared as a pointer, never handed to a constant
    // table.
    D3DXHANDLE hKept = reinterpret_cast<D3DXHANDLE>(0x1234);
    for (unsigned long i = 0; i < 15; ++i)
        b.Set(i, hKept);
    ASSERT_EQ(b.InitializeConstants(nullptr, lpTable), Res_Ok);
    // Runs past the named entries up to MCB_NumHandles: with no callback installed, the extra
    // entries must be null too.
    for (unsigned long i = 0; i < MCB_NumHandles; ++i)
    {
        if (i < 15)
            EXPECT_EQ(b.Get(i), hKept) << i; // no vertex table: left as they were
        else if (i == 28 || i == 36)
            EXPECT_NE(b.Get(i), nullptr) << i;
        else
            EXPECT_EQ(b.Get(i), nullptr) << i;
    }

    // A resolver for the entries past the table.
    static int iCalls;
    // The counter is static so that the lambda can reach it without a capture, which would prevent
    // its conversion to a function pointer. Setting it to 0 here keeps the count right when the
    // test is repeated in one process.
    iCalls = 0;
    CGraphics_MaterialConstantBlock::SetInitializationCallback(
        [](CGraphics_MaterialConstantBlock* k, unsigned long i, ID3DXConstantTable*, ID3DXConstantTable* t, void* c) -> Result {
            ++iCalls;
            // Only entry 70 is resolved, by the name that arrives through the context pointer. The
            // other entries are set to null, so the check on 70 shows that index and context both
            // got through.
            k->Set(i, i == 70 ? t->GetConstantByName(nullptr, static_cast<const char*>(c)) : nullptr);
            return Res_Ok;
        },
        const_cast<char*>("unused_name"));
    b.InitializeConstants(nullptr, lpTable);
    // The callback belongs to the class, not to this block, so it would still run for blocks in
    // later tests if it were left in place.
    CGraphics_MaterialConstantBlock::SetInitializationCallback(nullptr, nullptr);
    EXPECT_EQ(iCalls, 50);
    EXPECT_NE(b.Get(70), nullptr);
    EXPECT_EQ(b.Destroy(), Res_Ok);
    // Destroy drops the handles, while the constant table is the test's own to release. It goes
    // last, as the handles belong to it.
    EXPECT_EQ(b.Get(36), nullptr);
    lpTable->Release();
    lpCode->Release();
    if (lpErrors)
        lpErrors->Release();
}

// Every entry holds what a lookup of its name in its shader's table gives:
// names declared or not, one the other shader uses, one differing only in
// case, a structure and an array among them.
TEST(MaterialConstantBlockTest, HandlesMatchTheLookupByName)
{
    struct SCase
    {
        const char* lpProfile;
        const char* lpSource;
    };
    // fTime and model_matrix appear in both shaders and have an entry for each. camera_matrix has
    // a vertex entry only, so its pixel declaration must not be picked up, and Texture1x must not
    // pass for a table name it merely begins with.
    const SCase kCases[] = {
        {"vs_3_0", "float4x4 model_matrix; float4x4 camera_matrix; float fTime; float4 Fog; float4 diffuse_color;\n"
                   "struct SBlend { float4 a; float4 b; }; SBlend blend_matrix; float4 vBlendUp[3];\n"
                   "float4 main(float3 p : POSITION) : POSITION { return mul(mul(float4(p, 1), model_matrix), camera_matrix)"
                   " * fTime + Fog + diffuse_color + blend_matrix.a + blend_matrix.b + vBlendUp[2]; }"},
        {"ps_3_0", "sampler2D Texture0; sampler2D Texture7; float4 param_9; float4 fTime; float4 model_matrix;\n"
                   "float4 camera_matrix; float4 Texture1x; float4 pointlight_attenuation;\n"
                   "float4 main(float2 uv : TEXCOORD0) : COLOR { return tex2D(Texture0, uv) * tex2D(Texture7, uv) * param_9"
                   " + fTime + model_matrix + camera_matrix + Texture1x + pointlight_attenuation; }"},
    };
    // Index 0 is the vertex table and index 1 the pixel table, matching dwShader, which selects
    // the table in the comparison below.
    ID3DXConstantTable* lpTables[2] = {};
    for (int k = 0; k < 2; ++k)
    {
        ID3DXBuffer *lpCode = nullptr, *lpErrors = nullptr;
        ASSERT_EQ(HlslCompileShader(kCases[k].lpSource, static_cast<UINT>(strlen(kCases[k].lpSource)), nullptr, nullptr,
                                    "main", kCases[k].lpProfile, 0, &lpCode, &lpErrors, &lpTables[k]),
                  D3D_OK)
            << (lpErrors ? static_cast<const char*>(lpErrors->GetBufferPointer()) : "");
        lpCode->Release();
        if (lpErrors)
            lpErrors->Release();
    }
    CGraphics_MaterialConstantBlock b;
    // With both tables given, a name that is not found must overwrite the old handle with null.
    // That differs from a null table, which leaves its entries alone.
    for (unsigned long i = 0; i < MCB_NumNamed; ++i)
        b.Set(i, reinterpret_cast<D3DXHANDLE>(0x1234)); // stale handles of an earlier link
    ASSERT_EQ(b.InitializeConstants(lpTables[0], lpTables[1]), Res_Ok);
    const SShaderConstantName* n = GetShaderConstantNames();
    int iFound = 0;
    for (unsigned long i = 0; i < MCB_NumNamed; ++i)
    {
        EXPECT_EQ(b.Get(i), lpTables[n[i].dwShader]->GetConstantByName(nullptr, n[i].szName)) << n[i].szName;
        iFound += b.Get(i) != nullptr;
    }
    // Guards the comparison above against passing with null on both sides throughout.
    EXPECT_EQ(iFound, 11); // 5 vertex (not "Fog" nor "diffuse_color"), 6 pixel (not "camera_matrix" nor "Texture1x")
    for (ID3DXConstantTable* t : lpTables)
        t->Release();
}

namespace
{
class MaterialStates : public CGraphicsFixture
{
protected:
    // A plain material with the given state lines and trivial shaders.
    void Build(CGraphics_Material& m, const char* lpStates)
    {
        // The state lines go in as they are, so each must end in "\r\n". Both shaders are there
        // because Begin fails without them.
        std::string kText = std::string("{\r\naddstate:\r\n{\r\n") + lpStates +
                            "}\r\naddvertexshader:\r\n{\r\nfloat4 main(float4 p : POSITION) : POSITION\r\n{\r\n"
                            "return p;\r\n}\r\n}\r\naddpixelshader:\r\n{\r\nfloat4 main() : COLOR\r\n{\r\n"
                            "return float4(1, 0, 0, 1);\r\n}\r\n}\r\n}\r\n";
        CFile_Parser p;
        Feed(p, kText);
        m.SetGraphicsSystem(lpSystem);
        // ASSERT_EQ leaves only this helper when it fails; the calling test carries on with the
        // unfinished material.
        ASSERT_EQ(m.CreateFromParser(&p, 0), Res_Ok);
    }
    DWORD RS(D3DRENDERSTATETYPE k)
    {
        // If the query fails, this value stays in place and matches none of the expected states,
        // so the check fails instead of passing by chance.
        DWORD v = 0xDEAD;
        lpDevice->GetRenderState(k, &v);
        return v;
    }
    DWORD SS(DWORD s, D3DSAMPLERSTATETYPE k)
    {
        DWORD v = 0xDEAD;
        lpDevice->GetSamplerState(s, k, &v);
        return v;
    }
};
} // namespace

TEST_F(MaterialStates, BeginLeavesTheRecordedStates)
{
    CGraphics_Material m;
    Build(m, "");
    // Something else first, so that Begin has to change it.
    lpDevice->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    lpDevice->SetRenderState(D3DRS_ZFUNC, D3DCMP_ALWAYS);
    lpDevice->SetSamplerState(5, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
    ASSERT_EQ(m.Begin(), Res_Ok);
    // What a material without state lines leaves on the device. The colour mask 15 is red 1, green
    // 2, blue 4 and alpha 8 together.
    struct
    {
        D3DRENDERSTATETYPE k;
        DWORD v;
    } kReset[] = {{D3DRS_SHADEMODE, D3DSHADE_GOURAUD}, {D3DRS_ZENABLE, TRUE},
                  {D3DRS_ZFUNC, D3DCMP_LESSEQUAL},      {D3DRS_ZWRITEENABLE, TRUE},
                  {D3DRS_ALPHABLENDENABLE, FALSE},      {D3DRS_SRCBLEND, D3DBLEND_SRCALPHA},
                  {D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA}, {D3DRS_ALPHATESTENABLE, FALSE},
                  {D3DRS_ALPHAFUNC, D3DCMP_GREATER},    {D3DRS_ALPHAREF, 0},
                  {D3DRS_CULLMODE, D3DCULL_CW},         {D3DRS_FILLMODE, D3DFILL_SOLID},
                  {D3DRS_COLORWRITEENABLE, 15},         {D3DRS_FOGENABLE, FALSE},
                  {D3DRS_FOGVERTEXMODE, D3DFOG_LINEAR}};
    for (auto& c : kReset)
        EXPECT_EQ(RS(c.k), c.v) << c.k;
    for (DWORD s = 0; s < 8; ++s)
    {
        EXPECT_EQ(SS(s, D3DSAMP_MAGFILTER), DWORD(D3DTEXF_LINEAR));
        EXPECT_EQ(SS(s, D3DSAMP_MINFILTER), DWORD(D3DTEXF_LINEAR));
        EXPECT_EQ(SS(s, D3DSAMP_MIPFILTER), DWORD(D3DTEXF_LINEAR));
        EXPECT_EQ(SS(s, D3DSAMP_ADDRESSU), DWORD(D3DTADDRESS_WRAP));
        EXPECT_EQ(SS(s, D3DSAMP_ADDRESSV), DWORD(D3DTADDRESS_WRAP));
        EXPECT_EQ(SS(s, D3DSAMP_ADDRESSW), DWORD(D3DTADDRESS_WRAP));
    }

    CGraphics_Material n;
    Build(n, "flags: nozwrite\r\nblendsrc: one\r\nminfilter: 1 anisotropic\r\nmagfilter: 1 pyramidal\r\n"
             "addressv: 6 mirroronce\r\nwrite_green: 0\r\nalphatest: 1\r\nalpharef: 99\r\nfog: 1\r\n");
    // These two are set on the state object directly, after the material has been created.
    n.GetMaterialState()->dwAnisotropy[1] = 4;
    n.GetMaterialState()->dwFlags |= CGraphics_MaterialState::Flag_DoubleSided;
    // Restore builds the state block again, this time from the edited fields, so that Begin can
    // apply them.
    ASSERT_EQ(n.Restore(), Res_Ok);
    ASSERT_EQ(n.Begin(), Res_Ok);
    EXPECT_EQ(RS(D3DRS_ZWRITEENABLE), DWORD(FALSE));
    EXPECT_EQ(RS(D3DRS_ZENABLE), DWORD(TRUE)); // the no-depth-test flag is not applied
    EXPECT_EQ(RS(D3DRS_SRCBLEND), DWORD(D3DBLEND_ONE));
    EXPECT_EQ(RS(D3DRS_CULLMODE), DWORD(D3DCULL_NONE));
    // With green off the mask is 15 - 2 = 13.
    EXPECT_EQ(RS(D3DRS_COLORWRITEENABLE), DWORD(D3DCOLORWRITEENABLE_RED | D3DCOLORWRITEENABLE_BLUE |
                                               D3DCOLORWRITEENABLE_ALPHA));
    EXPECT_EQ(RS(D3DRS_ALPHATESTENABLE), DWORD(TRUE));
    EXPECT_EQ(RS(D3DRS_ALPHAREF), 99u);
    EXPECT_EQ(RS(D3DRS_FOGENABLE), DWORD(TRUE));
    EXPECT_EQ(SS(1, D3DSAMP_MINFILTER), DWORD(D3DTEXF_ANISOTROPIC));
    EXPECT_EQ(SS(1, D3DSAMP_MAXANISOTROPY), 4u);
    EXPECT_EQ(SS(1, D3DSAMP_MAGFILTER), DWORD(D3DTEXF_LINEAR)); // pyramidal: linear
    EXPECT_EQ(SS(6, D3DSAMP_ADDRESSV), DWORD(D3DTADDRESS_MIRRORONCE));

    // No state block between Invalidate and Restore.
    n.Invalidate();
    EXPECT_EQ(n.Begin(), Res_Error);
    n.Restore();
    EXPECT_EQ(n.Begin(), Res_Ok);

    // Shaders missing: loads, but Begin fails.
    CGraphics_Material e;
    CFile_Parser p;
    Feed(p, "{\r\naddstate:\r\n{\r\n}\r\n}\r\n");
    e.SetGraphicsSystem(lpSystem);
    // Loading succeeds without shaders, so a caller learns only from Begin that the material
    // cannot be used.
    EXPECT_EQ(e.CreateFromParser(&p, 0), Res_Ok);
    EXPECT_EQ(e.Begin(), Res_Error);
}
