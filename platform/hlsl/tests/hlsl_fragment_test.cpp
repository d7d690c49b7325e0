// Fragment gathering and linking, rendered on the device.
#include "hlsl_test_util.h"

namespace
{
// Text in the form the material code generates from a node graph: a sampler
// node (1) feeding a modifier node (2) feeding the pixel root (0).
const char* const kPixelFragments = R"(#define Def_ShadowType_Off

float4 diffuse_color;
sampler2D Texture0;

//===============================================================================
// fragment type: pixelfragment
void sampler_texture_1(
		in float2 uv : TEXCOORD0,
		out float4 color : r_frag_1_0
		)
	{
	color = tex2D(Texture0, uv);
	}
pixelfragment Frag_1 = compile_fragment ps_2_0 sampler_texture_1();

void modifier_scale_2(
		in float4 value : r_frag_1_0,
		out float4 scaled : r_frag_2_0
		)
	{
	#define Def_value
	const float amount = 0.5;

	scaled = value * amount;
	}
pixelfragment Frag_2 = compile_fragment ps_2_0 modifier_scale_2();

void pshader_final_0(
		in float4 base : r_frag_2_0,
		out float4 result : COLOR
		)
	{
	#ifdef Def_ShadowType_Off
	result = base + diffuse_color;
	#else
	result = 0;
	#endif
	}
pixelfragment Frag_0 = compile_fragment ps_2_0 pshader_final_0();
)";

// Its fragment is named Frag_0 like the root of the pixel text, which works because each text goes
// to its own linker. The TEXCOORD0 it writes is what the first pixel fragment reads as uv.
const char* const kVertexFragments = R"(
float4x4 camera_matrix;
void vshader_base_0(
		in float4 pos : POSITION,
		in float2 uv : TEXCOORD0,
		out float4 opos : POSITION,
		out float2 ouv : TEXCOORD0
		)
	{
	opos = mul(pos, camera_matrix);
	ouv = uv;
	}
vertexfragment Frag_0 = compile_fragment vs_2_0 vshader_base_0();
)";

// Copies the error buffer into a string and releases it, so the caller has only the fragment
// buffer to release. errors is overwritten by each call, so one string can serve several calls.
HRESULT Gather(const char* text, ID3DXBuffer** frags, std::string& errors)
{
    ID3DXBuffer* err = nullptr;
    HRESULT hr = HlslGatherFragments(text, static_cast<UINT>(strlen(text)), nullptr, nullptr, 0, frags, &err);
    errors = BufferText(err);
    if (err)
        err->Release();
    return hr;
}

class HlslFragments : public ShaderDevice
{
};
} // namespace

// Follows the full path: gather text into a buffer, add it to a linker, look up handles by name,
// link them to bytecode, then create shaders and draw. Each stage is asserted because the next
// uses its result.
TEST_F(HlslFragments, LinkedChainRenders)
{
    ID3DXBuffer* pf = nullptr;
    ID3DXBuffer* vf = nullptr;
    std::string errors;
    ASSERT_EQ(Gather(kPixelFragments, &pf, errors), D3D_OK) << errors;
    ASSERT_EQ(Gather(kVertexFragments, &vf, errors), D3D_OK) << errors;
    CHlsl_FragmentLinker* pl = nullptr;
    CHlsl_FragmentLinker* vl = nullptr;
    ASSERT_EQ(HlslCreateFragmentLinker(m_device, 0, &pl), D3D_OK);
    ASSERT_EQ(HlslCreateFragmentLinker(m_device, 0, &vl), D3D_OK);
    ASSERT_EQ(pl->AddFragments(static_cast<const DWORD*>(pf->GetBufferPointer())), D3D_OK);
    ASSERT_EQ(vl->AddFragments(static_cast<const DWORD*>(vf->GetBufferPointer())), D3D_OK);
    EXPECT_EQ(pl->GetNumberOfFragments(), 3u);
    // An unknown name gives a null handle, which is why the handles below are checked before they
    // are linked.
    EXPECT_EQ(pl->GetFragmentHandleByName("Frag_9"), nullptr);

    // dependencies first, as the generated text lists them
    HLSLFRAGMENTHANDLE ph[3] = {pl->GetFragmentHandleByName("Frag_1"), pl->GetFragmentHandleByName("Frag_2"),
                                pl->GetFragmentHandleByName("Frag_0")};
    // The pixel fragments are joined by semantic: Frag_1 writes r_frag_1_0, Frag_2 reads it and
    // writes r_frag_2_0, and Frag_0 reads that and writes COLOR.
    HLSLFRAGMENTHANDLE vh[1] = {vl->GetFragmentHandleByName("Frag_0")};
    ASSERT_TRUE(ph[0] && ph[1] && ph[2] && vh[0]);
    ID3DXBuffer* pcode = nullptr;
    ID3DXBuffer* vcode = nullptr;
    ID3DXBuffer* err = nullptr;
    ASSERT_EQ(pl->LinkShader("ps_2_0", 0, ph, 3, &pcode, &err), D3D_OK) << BufferText(err);
    ASSERT_EQ(vl->LinkShader("vs_2_0", 0, vh, 1, &vcode, &err), D3D_OK) << BufferText(err);
    const DWORD* pbytes = static_cast<const DWORD*>(pcode->GetBufferPointer());
    const DWORD* vbytes = static_cast<const DWORD*>(vcode->GetBufferPointer());

    ID3DXConstantTable* pt = nullptr;
    ID3DXConstantTable* vt = nullptr;
    // The tables come from the linked bytecode. Texture0 belongs to Frag_1 and diffuse_color to
    // Frag_0, so finding both shows that linking merges the uniforms of several fragments into one
    // table.
    ASSERT_EQ(D3DXGetShaderConstantTable(pbytes, &pt), D3D_OK);
    ASSERT_EQ(D3DXGetShaderConstantTable(vbytes, &vt), D3D_OK);
    ASSERT_NE(pt->GetConstantByName(nullptr, "Texture0"), nullptr);
    ASSERT_NE(pt->GetConstantByName(nullptr, "diffuse_color"), nullptr);
    ASSERT_NE(vt->GetConstantByName(nullptr, "camera_matrix"), nullptr);

    IDirect3DPixelShader9* ps = nullptr;
    IDirect3DVertexShader9* vs = nullptr;
    ASSERT_EQ(m_device->CreatePixelShader(pbytes, &ps), D3D_OK);
    ASSERT_EQ(m_device->CreateVertexShader(vbytes, &vs), D3D_OK);

    IDirect3DTexture9* tex = nullptr;
    // With a single texel every coordinate reads the same colour, so the result does not depend on
    // filtering or on the interpolated uv.
    ASSERT_EQ(m_device->CreateTexture(1, 1, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &tex, nullptr), D3D_OK);
    D3DLOCKED_RECT r;
    tex->LockRect(0, &r, nullptr, 0);
    *static_cast<DWORD*>(r.pBits) = D3DCOLOR_ARGB(255, 200, 100, 0);
    tex->UnlockRect(0);
    m_device->SetTexture(pt->GetSamplerIndex(pt->GetConstantByName(nullptr, "Texture0")), tex);
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    vt->SetMatrix(m_device, "camera_matrix", &identity);
    D3DXVECTOR4 diffuse(0.1f, 0.2f, 0.3f, 0);
    pt->SetVector(m_device, "diffuse_color", &diffuse);
    std::vector<DWORD> px;
    ASSERT_TRUE(Draw(vs, ps, px));
    // texel * 0.5 + diffuse
    DWORD c = px[5 * kSize + 7];
    // Red is 200 * 0.5 = 100 from the texel plus 0.1 * 255, about 26. Alpha is 255 * 0.5, about
    // 128, because diffuse has alpha 0. The tolerance of 2 covers rounding.
    EXPECT_NEAR(Channel(c, 16), 100 + 26, 2);
    EXPECT_NEAR(Channel(c, 8), 50 + 51, 2);
    EXPECT_NEAR(Channel(c, 0), 0 + 77, 2);
    EXPECT_NEAR(Channel(c, 24), 128, 2);

    // one texture read: every fragment was inlined into one shader
    std::string text = Disassemble(std::vector<DWORD>(pbytes, pbytes + pcode->GetBufferSize() / 4));
    EXPECT_EQ(text.find("texld"), text.rfind("texld")) << text;

    // The device holds a reference to a bound texture, so it is unbound before the test gives up
    // its own.
    m_device->SetTexture(0, nullptr);
    tex->Release();
    ps->Release();
    vs->Release();
    pt->Release();
    vt->Release();
    pcode->Release();
    vcode->Release();
    pf->Release();
    vf->Release();
    // Release returns the references that remain, so zero shows that nothing else still holds the
    // linker.
    EXPECT_EQ(pl->Release(), 0u);
    EXPECT_EQ(vl->Release(), 0u);
}

TEST_F(HlslFragments, LinkAndGatherErrors)
{
    std::string errors;
    // Starts as null so that the check after the failed call shows that no buffer is handed out
    // along with an error.
    ID3DXBuffer* bad = nullptr;
    EXPECT_NE(Gather("void f(in float4 a : COLOR0, out float4 b : COLOR) { b = a +; }\n"
                     "pixelfragment F = compile_fragment ps_2_0 f();",
                     &bad, errors),
              D3D_OK);
    EXPECT_EQ(bad, nullptr);
    EXPECT_NE(errors.find("memory(1,"), std::string::npos) << errors;
    // Here the function body is valid and the fault is in the compile_fragment line, which names a
    // function that does not exist.
    EXPECT_NE(Gather("void f(in float4 a : COLOR0, out float4 b : COLOR) { b = a; }\n"
                     "pixelfragment F = compile_fragment ps_2_0 missing();",
                     &bad, errors),
              D3D_OK);
    EXPECT_NE(errors.find("missing"), std::string::npos) << errors;

    ID3DXBuffer* pf = nullptr;
    ASSERT_EQ(Gather(kPixelFragments, &pf, errors), D3D_OK) << errors;
    CHlsl_FragmentLinker* linker = nullptr;
    ASSERT_EQ(HlslCreateFragmentLinker(m_device, 0, &linker), D3D_OK);
    ASSERT_EQ(linker->AddFragments(static_cast<const DWORD*>(pf->GetBufferPointer())), D3D_OK);
    HLSLFRAGMENTHANDLE h[2] = {linker->GetFragmentHandleByName("Frag_1"), linker->GetFragmentHandleByName("Frag_2")};
    ID3DXBuffer* code = nullptr;
    ID3DXBuffer* err = nullptr;
    // no fragment writes COLOR
    EXPECT_NE(linker->LinkShader("ps_2_0", 0, h, 2, &code, &err), D3D_OK);
    EXPECT_EQ(code, nullptr);
    EXPECT_NE(BufferText(err).find("COLOR"), std::string::npos) << BufferText(err);
    if (err)
        err->Release();
    // pixel fragments cannot make a vertex shader
    err = nullptr;
    EXPECT_NE(linker->LinkShader("vs_2_0", 0, h, 2, &code, &err), D3D_OK);
    if (err)
        err->Release();
    // the final fragment alone reads r_frag_2_0, which is no pixel input
    HLSLFRAGMENTHANDLE last = linker->GetFragmentHandleByName("Frag_0");
    // The buffer from the previous link has been released, so err is reset. Otherwise a link that
    // reported nothing would leave the old pointer to be read and released again.
    err = nullptr;
    EXPECT_NE(linker->LinkShader("ps_2_0", 0, &last, 1, &code, &err), D3D_OK);
    // The message gives the semantic in upper case, unlike the r_frag_2_0 of the source.
    EXPECT_NE(BufferText(err).find("R_FRAG_2_0"), std::string::npos) << BufferText(err);
    if (err)
        err->Release();
    EXPECT_EQ(linker->AddFragments(reinterpret_cast<const DWORD*>("not fragments")), D3DERR_INVALIDCALL);
    linker->Release();
    pf->Release();
}
