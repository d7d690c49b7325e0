/*
 * Renders compiled shaders on a Direct3D 9 device behind a window that is never shown, so that
 * tests can check the resulting pixels. SetUp creates the surfaces and vertex declaration that
 * Draw relies on, and TearDown releases them. MakeVS and MakePS turn source text into shader
 * objects, which Draw binds to a quad, renders into the target and copies out through a second
 * surface. The returned shaders belong to the caller, as TearDown releases only the fixture's own
 * objects.
 */
#include "hlsl_test_util.h"

namespace
{
LRESULT CALLBACK TestProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcW(hWnd, uMsg, wParam, lParam);
}

struct QuadVertex
{
    // The members sit at byte offsets 0, 16 and 24, which kElements in SetUp repeats, so the two
    // must change together.
    float x, y, z, w;
    float u, v;
    DWORD color;
};
} // namespace

void ShaderDevice::SetUp()
{
    WNDCLASSW kClass{};
    kClass.lpfnWndProc = TestProc;
    kClass.hInstance = GetModuleHandleW(nullptr);
    kClass.lpszClassName = L"HlslTestWindow";
    // In a later test of the same process the class already exists; this call then fails and
    // CreateWindowW uses the earlier registration.
    RegisterClassW(&kClass);
    m_hWnd = CreateWindowW(L"HlslTestWindow", L"hlsl", WS_OVERLAPPEDWINDOW, 0, 0, 64, 64, nullptr, nullptr,
                           kClass.hInstance, nullptr);
    ASSERT_NE(m_hWnd, nullptr);
    m_d3d = Direct3DCreate9(D3D_SDK_VERSION);
    ASSERT_NE(m_d3d, nullptr);
    D3DPRESENT_PARAMETERS kParams{};
    kParams.Windowed = TRUE;
    kParams.SwapEffect = D3DSWAPEFFECT_DISCARD;
    kParams.BackBufferFormat = D3DFMT_X8R8G8B8;
    kParams.BackBufferWidth = kSize;
    kParams.BackBufferHeight = kSize;
    kParams.hDeviceWindow = m_hWnd;
    ASSERT_EQ(m_d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, m_hWnd, D3DCREATE_HARDWARE_VERTEXPROCESSING,
                                  &kParams, &m_device),
              D3D_OK);
    ASSERT_EQ(m_device->CreateRenderTarget(kSize, kSize, D3DFMT_A8R8G8B8, D3DMULTISAMPLE_NONE, 0, FALSE, &m_target,
                                           nullptr),
              D3D_OK);
    // GetRenderTargetData needs a system-memory surface of the target's size and format; the
    // target itself is created non-lockable.
    ASSERT_EQ(m_device->CreateOffscreenPlainSurface(kSize, kSize, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &m_copy, nullptr),
              D3D_OK);
    const D3DVERTEXELEMENT9 kElements[] = {
        {0, 0, D3DDECLTYPE_FLOAT4, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0},
        {0, 16, D3DDECLTYPE_FLOAT2, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 0},
        {0, 24, D3DDECLTYPE_D3DCOLOR, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_COLOR, 0},
        D3DDECL_END()};
    ASSERT_EQ(m_device->CreateVertexDeclaration(kElements, &m_decl), D3D_OK);
}

void ShaderDevice::TearDown()
{
    // This also runs after an ASSERT has cut SetUp short, so later pointers may still be null.
    if (m_decl)
        m_decl->Release();
    if (m_copy)
        m_copy->Release();
    if (m_target)
        m_target->Release();
    if (m_device)
        m_device->Release();
    if (m_d3d)
        m_d3d->Release();
    if (m_hWnd)
        DestroyWindow(m_hWnd);
}

bool ShaderDevice::Draw(IDirect3DVertexShader9* vs, IDirect3DPixelShader9* ps, std::vector<DWORD>& pixels, bool clear)
{
    if (!vs || !ps)
        return false;
    m_device->SetRenderTarget(0, m_target);
    // With clear false the earlier pixels stay, so draws can build on one another.
    if (clear)
        m_device->Clear(0, nullptr, D3DCLEAR_TARGET, D3DCOLOR_ARGB(0x10, 0x10, 0x20, 0x30), 1.0f, 0);
    m_device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    m_device->SetRenderState(D3DRS_ZENABLE, FALSE);
    m_device->SetRenderState(D3DRS_LIGHTING, FALSE);
    m_device->SetVertexDeclaration(m_decl);
    m_device->SetVertexShader(vs);
    m_device->SetPixelShader(ps);
    // Direct3D 9 puts pixel centres on whole coordinates, so with positions passed through
    // unchanged pixel x gets u = x / 16; column 8 sees 0.5.
    const QuadVertex kQuad[4] = {{-1, 1, 0.5f, 1, 0, 0, 0xFFFFFFFF},
                                 {1, 1, 0.5f, 1, 1, 0, 0xFFFFFFFF},
                                 {-1, -1, 0.5f, 1, 0, 1, 0xFFFFFFFF},
                                 {1, -1, 0.5f, 1, 1, 1, 0xFFFFFFFF}};
    bool ok = SUCCEEDED(m_device->BeginScene());
    ok = ok && SUCCEEDED(m_device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, kQuad, sizeof(QuadVertex)));
    m_device->EndScene();
    ok = ok && SUCCEEDED(m_device->GetRenderTargetData(m_target, m_copy));
    D3DLOCKED_RECT kLocked;
    if (!ok || FAILED(m_copy->LockRect(&kLocked, nullptr, D3DLOCK_READONLY)))
        return false;
    pixels.resize(kSize * kSize);
    // Pitch counts bytes and may exceed the row's own width, hence the division: with Pitch 64,
    // row 2 starts at DWORD 32.
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x)
            pixels[y * kSize + x] = static_cast<const DWORD*>(kLocked.pBits)[y * kLocked.Pitch / 4 + x];
    m_copy->UnlockRect();
    return true;
}

IDirect3DVertexShader9* ShaderDevice::MakeVS(const std::string& src, const char* profile, ID3DXConstantTable** table)
{
    CompileResult r;
    Compile(r, src, profile);
    EXPECT_EQ(r.hr, D3D_OK) << r.errors;
    IDirect3DVertexShader9* vs = nullptr;
    if (SUCCEEDED(r.hr))
    {
        EXPECT_EQ(m_device->CreateVertexShader(r.code.data(), &vs), D3D_OK) << Disassemble(r.code);
    }
    // Taking the table moves its reference to the caller; clearing r.table keeps the CompileResult
    // destructor from releasing it. Without a table argument, that destructor frees it.
    if (table)
    {
        *table = r.table;
        r.table = nullptr;
    }
    return vs;
}

IDirect3DPixelShader9* ShaderDevice::MakePS(const std::string& src, const char* profile, ID3DXConstantTable** table)
{
    CompileResult r;
    Compile(r, src, profile);
    EXPECT_EQ(r.hr, D3D_OK) << r.errors;
    IDirect3DPixelShader9* ps = nullptr;
    if (SUCCEEDED(r.hr))
    {
        EXPECT_EQ(m_device->CreatePixelShader(r.code.data(), &ps), D3D_OK) << Disassemble(r.code);
    }
    if (table)
    {
        *table = r.table;
        r.table = nullptr;
    }
    return ps;
}
