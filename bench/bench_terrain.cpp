// The terrain in four measurements:
// - FillHeights of a 32 x 32 sector beside a plain loop that builds the same
//   vertices and indices in arrays and copies them into the locked buffers
//   (target plain / ours >= 0.8);
// - Render of a 25-sector window with four layers beside raw Direct3D with
//   the same buffers and materials, one DrawIndexedPrimitive per pass
//   (target raw / ours >= 0.8), with the driver-flush switch off and on;
// - the grass rebuild of 25 slots beside a plain loop that writes the same
//   quads into a flat array and uploads it once (target plain / ours >= 0.5);
// - scattering n and 2n slots: the time ratio (target 1.8 ... 2.2).
// Best of five rounds (Render: of seven, after both sides were drawn
// untimed). The machine is shared: figures are noisy.
#include "bench_device.h"

#include "ulmex_kyr_terrain.h"

#include "core_file_parser.h"
#include "core_graphics_camera.h"
#include "core_graphics_model.h"
#include "core_graphics_vertexdeclaration.h"
#include "core_math_system.h"
#include "core_math_tables.h"
#include "core_system_init.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace
{
typedef CGraphics_Model::ModelVertex Vertex;

void LoadText(CFile_IOObject& o, const std::wstring& t)
{
    // UTF-16 with its byte-order mark, as our saver writes it.
    const std::wstring k = L"\xFEFF" + t;
    CFile_Parser p;
    p.AddMemory(k.data(), static_cast<unsigned long>(k.size() * sizeof(wchar_t)));
    o.Load(&p, nullptr);
}

void MakeMap(CKyr_WorldInitData& d, int iSectors, int iSector, int iLookups)
{
    const std::wstring n = std::to_wstring(iSectors * iSector), s = std::to_wstring(iSector);
    LoadText(d, L"{\r\naddlookuptexelspersquare: " + std::to_wstring(iLookups) + L"\r\naddmapwidth: " + n +
                    L"\r\naddmapheight: " + n + L"\r\naddsectorwidth: " + s + L"\r\naddsectorheight: " + s +
                    L"\r\naddsquaresize: 3.000000\r\n}\r\n");
}

template <class F> double Best(int iRounds, int iRepeats, F f)
{
    double t = 1e30;
    for (int r = 0; r < iRounds; ++r)
    {
        const double t0 = Now();
        for (int i = 0; i < iRepeats; ++i)
            f();
        t = std::min(t, (Now() - t0) / iRepeats);
    }
    return t;
}

// The plain fill: the same vertices and indices into arrays, then copied.
void PlainFill(CKyr_Sector& s, const CKyr_TerrainHeights& h, int x0, int z0, int w, std::vector<Vertex>& v,
               std::vector<unsigned short>& ix)
{
    const TMatrix<float>& H = h.GetHeight();
    const TMatrix<CMath_Vector3>& N = h.GetNormal();
    v.resize((w + 1) * (w + 1));
    ix.resize(w * w * 6);
    Vertex* p = v.data();
    for (int j = 0; j <= w; ++j)
        for (int k = 0; k <= w; ++k, ++p)
        {
            const CMath_Vector3 q(static_cast<float>(k), *H.GetData(x0 + k, z0 + j), static_cast<float>(j));
            *p = Vertex(q, *N.GetData(x0 + k, z0 + j), 8.0f * k / w, 8.0f * j / w, CMath_Vector3(1, 0, 0),
                        CMath_Vector3(0, 0, 1),
                        CMath_Vector2(1.0f / 128 + k / float(w) * 126 / 128, 1.0f / 128 + j / float(w) * 126 / 128));
        }
    unsigned short* i = ix.data();
    for (int j = 0; j < w; ++j)
        for (int k = 0; k < w; ++k)
        {
            const unsigned short g = static_cast<unsigned short>((w + 1) * j + k),
                                 r = static_cast<unsigned short>(w + 1);
            const unsigned short kSix[6] = {g,
                                            static_cast<unsigned short>(g + 1),
                                            static_cast<unsigned short>(g + r),
                                            static_cast<unsigned short>(g + 1),
                                            static_cast<unsigned short>(g + r + 1),
                                            static_cast<unsigned short>(g + r)};
            std::memcpy(i, kSix, sizeof(kSix));
            i += 6;
        }
    if (void* lpV = s.GetVB()->Lock(static_cast<unsigned long>(v.size())))
    {
        std::memcpy(lpV, v.data(), v.size() * sizeof(Vertex));
        s.GetVB()->UnLock();
    }
    if (void* lpI = s.GetIB()->Lock(static_cast<unsigned long>(ix.size())))
    {
        std::memcpy(lpI, ix.data(), ix.size() * 2);
        s.GetIB()->UnLock();
    }
}

void BenchFill(CGraphics_System& sys)
{
    CKyr_WorldInitData d;
    MakeMap(d, 4, 32, 2);
    CKyr_TerrainHeights h;
    h.Create(&d);
    for (unsigned long z = 0; z < h.GetHeight().GetHeight(); ++z)
        for (unsigned long x = 0; x < h.GetHeight().GetWidth(); ++x)
            *h.GetHeight().GetData(x, z) = static_cast<float>((x * 7 + z * 13) % 17) * 0.5f;
    h.CalculateNormals(0, 0, h.GetHeight().GetWidth(), h.GetHeight().GetHeight());
    CKyr_Sector s;
    if (s.Create(&sys, &d) != Res_Ok || d.GetSectorWidth() != 32)
    {
        std::printf("no 32 x 32 sector: FillHeights not measured\n");
        return;
    }
    std::vector<Vertex> v;
    std::vector<unsigned short> ix;
    // In turns, so that a busy spell of the machine does not fall on one side.
    double tOurs = 1e30, tPlain = 1e30;
    for (int r = 0; r < 7; ++r)
    {
        tOurs =
            std::min(tOurs, Best(1, 200, [&] { s.FillHeights(&h.GetHeight(), &h.GetNormal(), 32, 32, 0, 96, 96); }));
        tPlain = std::min(tPlain, Best(1, 200, [&] { PlainFill(s, h, 32, 32, 32, v, ix); }));
    }
    std::printf("FillHeights 32 x 32: ours %8.1f us   plain loop %8.1f us   plain / ours: %.2f (target 0.8)\n",
                tOurs * 1e6, tPlain * 1e6, tPlain / tOurs);
}

// A flat material whose alpha comes from the lookup texture.
const char* const kLayerMaterial =
    "{\r\naddstate:\r\n{\r\nalphablend: 1\r\nblendsrc: srcalpha\r\nblenddest: invsrcalpha\r\n}\r\n"
    "addvertexshader:\r\n{\r\nfloat4x4 model_matrix;\r\nfloat4x4 camera_matrix;\r\n"
    "void main(float3 p : POSITION, float2 uv2 : TEXCOORD3, out float4 oP : POSITION, out float2 oUV : TEXCOORD0)\r\n"
    "{\r\noP = mul(mul(float4(p, 1), model_matrix), camera_matrix);\r\noUV = uv2;\r\n}\r\n}\r\n"
    "addpixelshader:\r\n{\r\nsampler Texture4;\r\nfloat4 main(float2 uv : TEXCOORD0) : COLOR\r\n{\r\n"
    "return float4(0.5, 0.6, 0.3, tex2D(Texture4, uv).a);\r\n}\r\n}\r\n}\r\n";

std::wstring WriteMaterial(int i)
{
    wchar_t sz[MAX_PATH];
    GetTempPathW(MAX_PATH, sz);
    const std::wstring k = std::wstring(sz) + L"bench_terrain_" + std::to_wstring(i) + L".material";
    HANDLE h = CreateFileW(k.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD dw = 0;
    WriteFile(h, kLayerMaterial, static_cast<DWORD>(std::strlen(kLayerMaterial)), &dw, nullptr);
    CloseHandle(h);
    return k;
}

std::wstring Graph(const std::wstring& kMaterial, bool bGrass)
{
    std::wstring t = L"addlayer:\r\n{\r\naddnode:\r\n{\r\naddlink: 1 0\r\naddlink: " +
                     std::wstring(bGrass ? L"2 0" : L"-1 -1") +
                     L"\r\naddnodedata:\r\n{\r\nname: Layer\r\narguments: 0\r\n}\r\n}\r\n"
                     L"addnode:\r\n{\r\naddnodedata:\r\n{\r\nname: Material\r\narguments: 1\r\naddarg:\r\n{\r\n"
                     L"setname: materialfile\r\nsettype: char\r\nsetdata: " +
                     kMaterial + L"\r\n}\r\n}\r\n}\r\n";
    if (bGrass)
        t += L"addnode:\r\n{\r\naddnodedata:\r\n{\r\nname: Grass\r\narguments: 2\r\naddarg:\r\n{\r\nsetname: "
             L"index\r\nsettype: int\r\nsetdata: 3\r\n}\r\naddarg:\r\n{\r\nsetname: density\r\nsettype: int\r\n"
             L"setdata: 100\r\n}\r\n}\r\n}\r\n";
    return t + L"}\r\n";
}

struct SWorld
{
    CKyr_WorldInitData d;
    CKyr_TerrainHeights h;
    CKyr_Terrain t;
    CGraphics_Camera c;
    CKyr_Terrain::SSceneRenderData s;

    explicit SWorld(CGraphics_System& sys)
    {
        MakeMap(d, 9, 16, 4);
        h.Create(&d);
        t.Create(&sys, &d, nullptr, &h);
        std::wstring k = L"{\r\n";
        for (int i = 0; i < 4; ++i)
            k += Graph(WriteMaterial(i), i == 0);
        LoadText(t, k + L"}\r\n");
        t.LoadChunks(nullptr, nullptr);
        for (unsigned long r = 0; r < 9; ++r)
            for (unsigned long col = 0; col < 9; ++col)
                for (unsigned long l = 0; l < 4; ++l)
                {
                    CKyr_Terrain::CLayerCache* m = t.AddLayerToSector(col, r, l);
                    m->dwFlags = 1;
                    for (int i = 0; i < 4096; ++i)
                        m->aMask[i] = static_cast<unsigned char>(l == 0 ? 255 : (i * (l + 3)) & 255);
                }
        c.SetViewport(800, 600);
        c.SetFOV(1.2f);
        c.SetNearDistance(1.0f);
        c.SetFarDistance(3000);
        c.LookAt(CMath_Vector3(4 * 48 + 24, 900, 4 * 48 + 24), CMath_Vector3(4 * 48 + 24, 0, 4 * 48 + 24.01f));
        c.SetupCamera();
        s.lpCamera = &c;
    }
};

// The raw passes: per slot drawn and layer, the material's shaders and
// states, both matrices, the lookup texture, the buffers and one draw.
void RawPasses(CGraphics_System& sys, SWorld& w)
{
    IDirect3DDevice9* d = sys.GetDevice();
    for (unsigned long i = 0; i < w.t.GetRenderedSlots().GetNumItems(); ++i)
    {
        CKyr_Terrain::CSector* s = w.t.GetSlot(*w.t.GetRenderedSlots().Get(i));
        const CMath_Matrix4x4 m =
            MatrixScale(3.0f, 1.0f, 3.0f) * MatrixTranslate(s->GetX() * 48.0f, 0.0f, s->GetY() * 48.0f);
        d->SetStreamSource(0, s->GetVB()->GetD3DVertexBuffer(), 0, sizeof(Vertex));
        d->SetVertexDeclaration(s->GetVB()->GetD3DVertexDeclaration());
        d->SetIndices(s->GetIB()->GetD3DIndexBuffer());
        for (unsigned long l = 0; l < 4; ++l)
        {
            CGraphics_Material* lpM = w.t.GetMaterialData(l)->kMaterial;
            lpM->Begin();
            D3DXMATRIX kModel, kCamera;
            std::memcpy(&kModel, m.f, sizeof(kModel));
            std::memcpy(&kCamera, w.c.GetCameraMatrix().f, sizeof(kCamera));
            lpM->SetVSMatrix(lpM->GetVSConstantByName("model_matrix"), kModel);
            lpM->SetVSMatrix(lpM->GetVSConstantByName("camera_matrix"), kCamera);
            d->SetTexture(0, s->lpTextures[l] ? s->lpTextures[l]->GetTexture() : nullptr);
            sys.FlushDriverCommandBuffer();
            d->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 17 * 17, 0, 512);
            sys.FlushDriverCommandBuffer();
        }
    }
}

// The calls alone, device work excluded: the best submission time of a frame
// of each side (the device finishes between frames, untimed).
void BenchSubmission(CGraphics_System& sys, const std::function<void()>& kOurs, const std::function<void()>& kRaw)
{
    IDirect3DDevice9* d = sys.GetDevice();
    double tOurs = 1e30, tRaw = 1e30;
    for (int r = 0; r < 20; ++r)
        for (int iSide = 0; iSide < 2; ++iSide)
        {
            d->BeginScene();
            const double t0 = Now();
            (iSide ? kRaw : kOurs)();
            (iSide ? tRaw : tOurs) = std::min(iSide ? tRaw : tOurs, Now() - t0);
            d->EndScene();
            FinishDevice(d);
        }
    std::printf("Render calls alone, device work excluded: ours %8.3f ms   raw Direct3D %8.3f ms   raw / ours: "
                "%.2f\n",
                tOurs * 1e3, tRaw * 1e3, tRaw / tOurs);
}

// Both sides are first drawn untimed (the first frames that use the new
// lookup textures and shaders cost the driver far more: timed first, ours
// paid for them), then timed in turns, the best of seven rounds kept: the
// machine is shared.
void BenchRender(CGraphics_System& sys)
{
    SWorld w(sys);
    const CMath_Vector3 O(0, 0, 0);
    const std::function<void()> kOurs = [&] { w.t.Render(&w.s, nullptr, O); };
    const std::function<void()> kRaw = [&] { RawPasses(sys, w); };
    for (int iFlush = 0; iFlush < 2; ++iFlush)
    {
        sys.SetDriverFlushStatus(iFlush);
        TimeDeviceFrames(sys, 10, 5, BenchFrame_DeviceScene, kOurs);
        TimeDeviceFrames(sys, 10, 5, BenchFrame_DeviceScene, kRaw);
        double tOurs = 1e30, tRaw = 1e30;
        for (int r = 0; r < 7; ++r)
        {
            tOurs = std::min(tOurs, TimeDeviceFrames(sys, 20, 2, BenchFrame_DeviceScene, kOurs));
            tRaw = std::min(tRaw, TimeDeviceFrames(sys, 20, 2, BenchFrame_DeviceScene, kRaw));
        }
        std::printf("Render, %lu sectors x 4 layers, flush %s: ours %8.3f ms   raw Direct3D %8.3f ms   raw / ours: "
                    "%.2f (target 0.8)\n",
                    w.t.GetNumRenderedSectors(), iFlush ? "on " : "off", tOurs * 1e3, tRaw * 1e3, tRaw / tOurs);
        if (!iFlush)
            BenchSubmission(sys, kOurs, kRaw);
    }
    sys.SetDriverFlushStatus(0);
}

// The plain grass loop: the same tests and corners into a flat array,
// uploaded once.
void PlainGrass(SWorld& w, std::vector<Vertex>& v, CGraphics_VertexBuffer& b)
{
    v.clear();
    const CMath_Vector3& C = w.c.GetPosition();
    const CMath_Vector3& V = w.c.GetFront();
    const float D2 = 50.0f * 50.0f;
    for (unsigned long r = 0; r < w.t.GetRenderedSlots().GetNumItems(); ++r)
    {
        const CKyr_Terrain::CSector* s = w.t.GetSlot(*w.t.GetRenderedSlots().Get(r));
        for (unsigned long i = 0; i < s->dwNumGrass; ++i)
        {
            const CKyr_Terrain::SGrassInstance& g = s->kGrass[i];
            const CMath_Vector3 d = g.kPosition - C;
            const float d2 = DotProduct(d, d);
            if (g.fThinning > 100.0f || DotProduct(V, d) < 0 || d2 > D2 ||
                !w.c.GetFrustum()->IsSphereVisible(g.kPosition, 2.0f))
                continue;
            const float q = d2 / D2, F = q < 0.8f ? 1.0f : Clamp(1.0f - (q - 0.6f) / 0.4f, 0.0f, 1.0f);
            if (F <= 0.05f)
                continue;
            const float a = Math_GetRand(i) * 6.2831853f + 0.5235988f, S = std::sin(i / 25.0f) * 0.125f;
            const CMath_Vector3 A(std::sin(a), 0, std::cos(a)), B(-std::cos(a), 0, std::sin(a));
            const float h = F * g.fSize * 0.9375f;
            const CMath_Vector3 K0 = g.kPosition - A * h, K1 = g.kPosition + A * h, U(0, h, 0);
            const CMath_Vector3 K2 = g.kPosition + A * (h + S) + U - B * 0.5f,
                                K3 = g.kPosition + A * (S - h) + U - B * 0.5f;
            const CMath_Vector3 kQuads[8] = {K0, K1, K2, K3, K0, K1, K2 + B, K3 + B};
            for (const CMath_Vector3& k : kQuads)
                v.push_back(Vertex(k, CMath_Vector3(0, 1, 0), 0, 0, CMath_Vector3(1, 0, 0), CMath_Vector3(0, 0, 1)));
        }
    }
    if (void* p = b.Lock(static_cast<unsigned long>(v.size())))
    {
        std::memcpy(p, v.data(), v.size() * sizeof(Vertex));
        b.UnLock();
    }
}

void BenchGrass(CGraphics_System& sys)
{
    SWorld w(sys);
    IDirect3DDevice9* d = sys.GetDevice();
    d->BeginScene();
    w.t.Render(&w.s, nullptr, CMath_Vector3(0, 0, 0));
    d->EndScene();
    // Look along the ground from the middle of the window.
    w.c.LookAt(CMath_Vector3(4 * 48 + 24, 2, 3 * 48), CMath_Vector3(4 * 48 + 24, 1, 6 * 48));
    w.c.SetupCamera();
    CGraphics_VertexBuffer b;
    b.SetGraphicsSystem(&sys);
    b.Create(dwStandardModelLayout, CGraphics_VertexBuffer::Kind_Dynamic, 4);
    std::vector<Vertex> v;
    const double tOurs = Best(5, 10, [&] {
        w.t.ForceProceduralsUpdate();
        w.t.RenderProcedurals(&w.s, nullptr, 1);
    });
    const double tPlain = Best(5, 10, [&] { PlainGrass(w, v, b); });
    std::printf("grass rebuild of %lu slots (%lu quads): ours %8.3f ms   plain loop %8.3f ms   plain / ours: %.2f "
                "(target 0.5)\n",
                w.t.GetRenderedSlots().GetNumItems(), w.t.GetUsedProceduralsQuads(), tOurs * 1e3, tPlain * 1e3,
                tPlain / tOurs);
    // Scattering n and 2n slots.
    const unsigned long n = 12;
    if (w.t.GetRenderedSlots().GetNumItems() < 25)
    {
        std::printf("only %lu slots drawn: grass not measured\n", w.t.GetRenderedSlots().GetNumItems());
        return;
    }
    auto Scatter = [&](unsigned long k) {
        for (unsigned long i = 0; i < k; ++i)
            w.t._GenerateProceduralVegetation(w.t.GetSlot(*w.t.GetRenderedSlots().Get(i % 25)));
    };
    // In turns, so that a busy spell of the machine does not fall on one side.
    double t1 = 1e30, t2 = 1e30;
    for (int r = 0; r < 7; ++r)
    {
        t1 = std::min(t1, Best(1, 3, [&] { Scatter(n); }));
        t2 = std::min(t2, Best(1, 3, [&] { Scatter(2 * n); }));
    }
    std::printf("scattering %lu and %lu slots: %8.3f ms and %8.3f ms   time ratio 2n / n: %.2f (target 1.8 ... 2.2)\n",
                n, 2 * n, t1 * 1e3, t2 * 1e3, t2 / t1);
}
} // namespace

int main()
{
    Math_InitLookupTables();
    HWND hWindow = MakeWindow(L"bench_terrain", 800, 600);
    CBenchSystem s;
    if (s.Create(1, hWindow) != Res_Ok)
    {
        std::printf("no device: terrain not measured\n");
        return 1;
    }
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    BenchFill(s);
    BenchRender(s);
    BenchGrass(s);
    s.GetPolygonRenderer()->DeleteAllRenderingObjects();
    return 0;
}
