// The world's short-lived effects and the keyboard display, each beside a
// plain peer in the same run:
// - 500 shockwaves and 500 explosions a frame through Kyr_RenderShockwaves
//   and Kyr_RenderExplosions, beside raw Direct3D: the same quads written
//   into a locked buffer and one DrawIndexedPrimitive per item with its
//   material begun (target raw / ours >= 0.7);
// - 1,000 lights into the 8 nearest (Kyr_InsertNearestLights) beside
//   std::partial_sort of the same distances (target >= 0.5);
// - Update with 100 lights beside a plain loop, and RGB565 of an 800 x 480
//   frame buffer beside a plain pixel loop (targets >= 0.8);
// - 200 flares through CKyr_FlareRenderer beside calling the three flare
//   draws directly (target >= 0.9).
// The machine is shared: each figure is the best of five rounds.
#include "bench_device.h"

#include "ulmex_kyr_render_effects.h"
#include "ulmex_kyr_render_flares.h"
#include "ulmex_kyr_visualisation_system.h"

#include "core_graphics_camera.h"
#include "core_graphics_framebuffer.h"
#include "core_graphics_material.h"
#include "core_graphics_spriterenderer.h"
#include "core_graphics_texture.h"
#include "core_system_init.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace
{
typedef CGraphics_PolygonRenderer PR;
typedef CGraphics_Model::ModelVertex Vertex;
// Counts one kind of effect. The frame holds kItems shockwaves and kItems explosions, so buffers
// and draw loops are sized with 2 * kItems, which is 1,000 quads.
const int kItems = 500;
const int kFrames = 20;

// The vertex shader takes just the position and TEXCOORD2, the float3 that the raw declaration
// puts at offset 44. Its x goes out as red and param_0.x as green, so both per-vertex and per-draw
// data reach the pixel.
const char* const kEffectMaterial =
    "{\r\n\taddstate:\r\n\t{\r\n\t\tflags: 16\r\n\t\talphatest: 0\r\n\t}\r\n\taddvertexshader:\r\n\t{\r\n"
    "\t\tfloat4x4 model_matrix;\r\n\t\tfloat4x4 camera_matrix;\r\n"
    "\t\tvoid main(float3 p : POSITION, float3 s : TEXCOORD2, out float4 oP : POSITION, out float3 oS : TEXCOORD0)"
    "\r\n\t\t{\r\n\t\t\toP = mul(mul(float4(p, 1), model_matrix), camera_matrix);\r\n\t\t\toS = s;\r\n\t\t}\r\n\t}\r\n"
    "\taddpixelshader:\r\n\t{\r\n\t\tfloat4 param_0;\r\n"
    "\t\tfloat4 main(float3 s : TEXCOORD0) : COLOR\r\n\t\t{\r\n\t\t\treturn float4(s.x, param_0.x, 0.5, 1);\r\n"
    "\t\t}\r\n\t}\r\n}\r\n";

// The best of seven rounds of each, taken in turn so that the load of the
// shared machine falls on both alike.
template <class F, class G> void BestPair(F kOurs, G kPeer, double& fOurs, double& fPeer)
{
    // The seed is larger than any real timing, so the first round replaces it. Taking the minimum
    // drops rounds slowed by other work, which an average would keep. Both callables must return
    // double, because std::min needs two arguments of one type.
    fOurs = fPeer = 1e9;
    for (int r = 0; r < 7; ++r)
    {
        fOurs = std::min(fOurs, kOurs());
        fPeer = std::min(fPeer, kPeer());
    }
}

// Returns the mean seconds per call. The clock is read only before and after the whole loop, so
// its own cost is spread over n calls. n must be above zero because it is the divisor.
template <class F> double TimeLoop(int n, F kBody)
{
    const double t0 = Now();
    for (int i = 0; i < n; ++i)
        kBody(i);
    return (Now() - t0) / n;
}

// Takes seconds and prints milliseconds. The ratio is peer time over our time, so a higher figure
// is better for us: 2 ms for ours against 1.6 ms for the peer prints 0.80x. The target is only
// printed, not enforced.
void Report(const char* lpLabel, double fOurs, double fPeer, const char* lpPeer, double fTarget)
{
    std::printf("%s: ours %9.4f ms   %s %9.4f ms   ratio %.2fx (target >= %.1fx)\n", lpLabel, fOurs * 1e3, lpPeer,
                fPeer * 1e3, fPeer / fOurs, fTarget);
}

// The raw path's buffers: the model layout, 4 vertices and 6 indices a quad.
struct SRawBuffers
{
    // The pointers start as null so that the destructor can tell which objects exist when Create
    // stops halfway. The struct owns one reference to each, so it must not be copied, and Create
    // may be called just once per object.
    IDirect3DVertexBuffer9* lpVB = nullptr;
    IDirect3DIndexBuffer9* lpIB = nullptr;
    IDirect3DVertexDeclaration9* lpDecl = nullptr;
    // Makes room for n quads: for n = 1,000 that is 4,000 vertices and 6,000 four-byte indices.
    // The && chain stops at the first failure, and whatever was already made is left for the
    // destructor to release.
    bool Create(IDirect3DDevice9* d, int n)
    {
        // The offsets must match the memory layout of ModelVertex, since the stream is bound with
        // sizeof(Vertex) as its stride. A change to that struct has to be repeated here, or the
        // shader would read the wrong bytes.
        const D3DVERTEXELEMENT9 k[] = {{0, 0, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0},
                                       {0, 12, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_NORMAL, 0},
                                       {0, 24, D3DDECLTYPE_FLOAT2, 0, D3DDECLUSAGE_TEXCOORD, 0},
                                       {0, 32, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_TEXCOORD, 1},
                                       {0, 44, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_TEXCOORD, 2},
                                       {0, 56, D3DDECLTYPE_FLOAT2, 0, D3DDECLUSAGE_TEXCOORD, 3},
                                       {0, 64, D3DDECLTYPE_FLOAT1, 0, D3DDECLUSAGE_TEXCOORD, 4},
                                       D3DDECL_END()};
        return SUCCEEDED(d->CreateVertexBuffer(4 * n * sizeof(Vertex), D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY, 0,
                                               D3DPOOL_DEFAULT, &lpVB, nullptr)) &&
               SUCCEEDED(d->CreateIndexBuffer(6 * n * 4, D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY, D3DFMT_INDEX32,
                                              D3DPOOL_DEFAULT, &lpIB, nullptr)) &&
               SUCCEEDED(d->CreateVertexDeclaration(k, &lpDecl));
    }
    ~SRawBuffers()
    {
        if (lpVB)
            lpVB->Release();
        if (lpIB)
            lpIB->Release();
        if (lpDecl)
            lpDecl->Release();
    }
};

// What the raw frame writes: the same quads the helpers make.
void WriteQuads(Vertex* v, unsigned long* i, const TPArray<SShockwave>& kShockwaves,
                const TArray<SExplosion>& kExplosions, const CMath_Vector3& R, const CMath_Vector3& U)
{
    // Counts quads across both lists, so explosions follow the shockwaves without a gap. The
    // caller must supply buffers with room for the sum of both counts, as nothing here checks the
    // bounds.
    unsigned long n = 0;
    auto Quad = [&](const CMath_Vector3* p, float t) {
        // Corners run around the quad with texture coordinates (0,0), (1,0), (1,1), (0,1). The
        // progress t goes into all three components of the last vector.
        for (int c = 0; c < 4; ++c)
            v[4 * n + c] = Vertex(p[c], CMath_Vector3(0, 1, 0), static_cast<float>(c == 1 || c == 2),
                                  static_cast<float>(c >= 2), CMath_Vector3(0, 0, 1), CMath_Vector3(t, t, t));
        // Two triangles share the diagonal from corner 0 to corner 2. The indices are absolute,
        // not relative to the quad: for n = 1, b is 4 and the six values are 4, 7, 6, 4, 6, 5.
        const unsigned long b = 4 * n, k[6] = {b, b + 3, b + 2, b, b + 2, b + 1};
        std::memcpy(i + 6 * n, k, sizeof(k));
        ++n;
    };
    for (unsigned long j = 0; j < kShockwaves.GetNumItems(); ++j)
    {
        const SShockwave* s = kShockwaves.Get(j);
        const float t = Kyr_GetEffectProgress(s->fLife, s->fDuration);
        // The radius moves linearly from start to end with progress: with radii 0.1 and 0.4, t =
        // 0.5 gives 0.25. The quad lies flat in the XZ plane, and u is half its side.
        const float u = s->fStartRadius + (s->fEndRadius - s->fStartRadius) * t;
        const CMath_Vector3 p[4] = {s->kPosition + CMath_Vector3(-u, 0, u), s->kPosition + CMath_Vector3(u, 0, u),
                                    s->kPosition + CMath_Vector3(u, 0, -u), s->kPosition + CMath_Vector3(-u, 0, -u)};
        Quad(p, t);
    }
    for (unsigned long j = 0; j < kExplosions.GetNumItems(); ++j)
    {
        const SExplosion* e = kExplosions.Get(j);
        // R and U are the camera's right and up vectors, so the quad faces the viewer. fSize
        // scales them as a half extent: with unit vectors, a size of 0.3 makes a quad 0.6 wide.
        const CMath_Vector3 r = R * e->fSize, u = U * e->fSize, &c = e->kPosition;
        const CMath_Vector3 p[4] = {c - r + u, c + r + u, c + r - u, c - r - u};
        Quad(p, Kyr_GetEffectProgress(e->fLife, e->fDuration));
    }
}

void BenchEffects(CGraphics_System& s, const std::wstring& kMaterialPath)
{
    TResourceManager<CGraphics_Material>::THandleR kMaterial;
    s.GetMaterialManager()->CreateResource(kMaterial, kMaterialPath.c_str(), 0, 3);
    if (!kMaterial.IsValid())
    {
        std::printf("effect material not loaded: effects not measured\n");
        return;
    }
    CGraphics_Camera kCamera;
    kCamera.SetViewport(200, 160);
    kCamera.LookAt(CMath_Vector3(0, 30, -30), CMath_Vector3(0, 0, 0));
    kCamera.SetupCamera();
    PR::SSceneRenderData kScene;
    kScene.lpCamera = &kCamera;
    TPArray<SShockwave> kShockwaves;
    TArray<SExplosion> kExplosions;
    // Lays the items out in 25 columns and 20 rows, x from -12 to 12 and z from -10 to 9, with the
    // explosion one unit above its shockwave. Lives run from 0.2 to 0.699 of a duration of 1, so
    // the items are at different stages and none has run out.
    for (int i = 0; i < kItems; ++i)
    {
        SShockwave* w = kShockwaves.Add();
        w->kMaterial = kMaterial;
        w->kPosition = CMath_Vector3(static_cast<float>(i % 25) - 12.0f, 0, static_cast<float>(i / 25) - 10.0f);
        w->fLife = 0.2f + 0.001f * i;
        w->fDuration = 1.0f;
        w->fStartRadius = 0.1f;
        w->fEndRadius = 0.4f;
        SExplosion* e = kExplosions.Add();
        e->kMaterial = kMaterial;
        e->kPosition = w->kPosition + CMath_Vector3(0, 1, 0);
        e->fLife = w->fLife;
        e->fDuration = 1.0f;
        e->fSize = 0.3f;
    }
    // The two kinds use separate rendering objects. The lambda below holds both pointers by
    // reference, so they can be removed only after the last timed frame.
    PR* lpRenderer = s.GetPolygonRenderer();
    PR::CRenderableObject* lpShock = lpRenderer->AddRenderingObject();
    PR::CRenderableObject* lpExplo = lpRenderer->AddRenderingObject();
    const CMath_Vector3 R = kCamera.GetRight(), U = kCamera.GetUp();
    auto Ours = [&] {
        Kyr_RenderShockwaves(&kScene, kShockwaves, lpRenderer, lpShock);
        Kyr_RenderExplosions(&kScene, kExplosions, lpRenderer, lpExplo, R, U);
    };
    IDirect3DDevice9* d = s.GetDevice();
    SRawBuffers kRaw;
    if (!kRaw.Create(d, 2 * kItems))
    {
        std::printf("raw buffers not made: effects not measured\n");
        return;
    }
    // HLSL packs matrices by column by default, so a register holds one column for mul(vector,
    // matrix). The transpose turns the rows in memory into those columns. It is computed once,
    // outside the timed code, because the camera does not move.
    CMath_Matrix4x4 kCameraT = MatrixTranspose(kCamera.GetCameraMatrix());
    auto Raw = [&] {
        void *v = nullptr, *ix = nullptr;
        // Discarding hands out fresh memory, so the processor need not wait while the GPU still
        // reads the previous frame. The old contents are lost, which is why WriteQuads fills in
        // all 1,000 quads again every frame. The flag requires buffers created as dynamic.
        kRaw.lpVB->Lock(0, 0, &v, D3DLOCK_DISCARD);
        kRaw.lpIB->Lock(0, 0, &ix, D3DLOCK_DISCARD);
        WriteQuads(static_cast<Vertex*>(v), static_cast<unsigned long*>(ix), kShockwaves, kExplosions, R, U);
        kRaw.lpVB->Unlock();
        kRaw.lpIB->Unlock();
        d->SetVertexDeclaration(kRaw.lpDecl);
        d->SetStreamSource(0, kRaw.lpVB, 0, sizeof(Vertex));
        d->SetIndices(kRaw.lpIB);
        // Draws quad by quad, although all quads share one material, so that the peer pays for a
        // material start and a draw call per item.
        for (int n = 0; n < 2 * kItems; ++n)
        {
            kMaterial->Begin();
            d->SetVertexShaderConstantF(0, kCameraT.f, 4);
            const float f[4] = {0.5f, 0.5f, 0.5f, 0.5f};
            d->SetPixelShaderConstantF(0, f, 1);
            // The base vertex is 0 because the indices are already absolute, and the vertex range
            // covers all 4,000 vertices. Only the start index moves: quad 1 starts at index 6 and
            // draws two triangles.
            d->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 8 * kItems, 6 * n, 2);
        }
    };
    double fOurs = 0, fRaw = 0;
    BestPair([&] { return TimeDeviceFrames(s, kFrames, 3, BenchFrame_SystemScene, Ours); },
             [&] { return TimeDeviceFrames(s, kFrames, 3, BenchFrame_SystemScene, Raw); }, fOurs, fRaw);
    Report("500 shockwaves + 500 explosions a frame", fOurs, fRaw, "raw Direct3D", 0.7);
    lpRenderer->RemoveRenderingObject(lpShock);
    lpRenderer->RemoveRenderingObject(lpExplo);
}

void BenchLights()
{
    std::vector<SLight> kLights(1000);
    for (int i = 0; i < 1000; ++i)
    {
        // Gives the fields that are not set below the same zero value in all lights. The cast to
        // void* tells the compiler that overwriting the raw bytes of a class type is intended.
        std::memset(static_cast<void*>(&kLights[i]), 0, sizeof(SLight));
        // The unsigned product wraps modulo 2^32, which scatters the lights yet repeats exactly
        // from run to run. For i = 1, h is 2654435761, so x is 1761 * 0.1 - 100 = 76.1 and z is
        // 1217 * 0.1 - 100 = 21.7. Both coordinates stay between -100 and 99.9.
        const unsigned int h = i * 2654435761u;
        kLights[i].kPosition = CMath_Vector3(static_cast<float>(h % 2000) * 0.1f - 100.0f, 0.0f,
                                             static_cast<float>((h / 2000) % 2000) * 0.1f - 100.0f);
    }
    const CMath_Vector3 P(1, 0, 2);
    TArray<SLight> kList;
    // Collects a value from the results of both sides. The comparison after the report reads it,
    // so the compiler cannot discard the work as unused.
    float fSink = 0;
    std::vector<std::pair<float, int>> kDistances(kLights.size());
    std::vector<SLight> kNearest(8);
    double fOurs = 0, fPeer = 0;
    BestPair(
        [&] {
            return TimeLoop(200, [&](int) {
                // Without the reset, later passes would insert into a list that still holds the
                // lights of the pass before, and would measure different work.
                kList.Reset();
                Kyr_InsertNearestLights(kList, kLights.data(), static_cast<unsigned long>(kLights.size()), P);
                fSink += kList.Get(0)->kPosition.x;
            });
        },
        [&] {
            return TimeLoop(200, [&](int) {
                // The distances are rebuilt on every pass because the partial sort has reordered
                // them. Pairs compare by distance first and then by index, so equal distances
                // still have a fixed order.
                for (size_t i = 0; i < kLights.size(); ++i)
                    kDistances[i] = {Magnitude(kLights[i].kPosition - P), static_cast<int>(i)};
                std::partial_sort(kDistances.begin(), kDistances.begin() + 8, kDistances.end());
                // Copies the chosen lights out, so the peer also ends with a list of lights and
                // not just their indices.
                for (int k = 0; k < 8; ++k)
                    kNearest[k] = kLights[kDistances[k].second];
                fSink += kNearest[0].kPosition.x;
            });
        },
        fOurs, fPeer);
    Report("1,000 lights into the 8 nearest", fOurs, fPeer, "std::partial_sort", 0.5);
    if (fSink == 12345.0f)
        std::printf(" ");
}

void BenchVisualisation()
{
    CVisualisationSystem v;
    std::vector<CVisualisationLightSource> kPlain;
    for (int i = 0; i < 100; ++i)
    {
        CVisualisationLightSource* l = v.AddLight();
        l->SetPosition(CMath_Vector3(std::sin(i * 0.7f) * 3, 0, std::cos(i * 0.3f) * 3));
        l->SetColor(CMath_Color(0.01f * i, 0.5f, 1.0f - 0.01f * i));
        l->SetRadius(1.0f + 0.02f * i);
        // The copy is taken after the setters, so the plain loop works on the same positions,
        // colours and radii as the system.
        kPlain.push_back(*l);
    }
    // The axes are the unit axes and O is the origin, so the plain loop need only subtract O and
    // has no rotation to apply.
    const CMath_Vector3 O(0, 0, 0), X(1, 0, 0), Y(0, 1, 0), Z(0, 0, 1);
    CMath_Color kKeys[9];
    double fOurs = 0, fPlain = 0;
    BestPair([&] { return TimeLoop(2000, [&](int) { v.Update(O, X, Y, Z); }); },
             [&] {
                 return TimeLoop(2000, [&](int) {
                     // The keys must go back to black before each pass, because the loop below
                     // only ever raises a channel.
                     for (CMath_Color& c : kKeys)
                         c = CMath_Color(0, 0, 0, 1);
                     for (const CVisualisationLightSource& l : kPlain)
                         for (int k = 0; k < 9; ++k)
                         {
                             const CMath_Vector3 p = l.GetPosition() - O;
                             // The weight falls linearly from 1 at the light to 0 at its radius:
                             // at distance 0.5 with radius 2 it is 0.75. The clamp stops lights
                             // beyond their radius from giving negative weights.
                             const float w =
                                 Clamp(1.0f - Magnitude(v.GetKeyDirection(k) - p) / l.GetRadius(), 0.0f, 1.0f);
                             // Overlapping lights combine by the larger value per channel, not by
                             // a sum, so the order of the lights does not matter.
                             kKeys[k].r = std::max(kKeys[k].r, w * l.GetColor().r);
                             kKeys[k].g = std::max(kKeys[k].g, w * l.GetColor().g);
                             kKeys[k].b = std::max(kKeys[k].b, w * l.GetColor().b);
                         }
                 });
             },
             fOurs, fPlain);
    Report("Update with 100 lights", fOurs, fPlain, "plain loop", 0.8);

    CGraphics_FrameBuffer kImage;
    kImage.Create(800, 480);
    for (unsigned long y = 0; y < 480; ++y)
        for (unsigned long x = 0; x < 800; ++x)
            kImage.SetColor(x, y, 0xFF000000 | (x * 2654435761u + y * 40503u));
    std::vector<unsigned short> kOut(800 * 480);
    double fConvert = 0, fLoop = 0;
    BestPair([&] { return TimeLoop(50, [&](int) { v.UpdateRazerTouchscreenImage(kImage); }); },
             [&] {
                 return TimeLoop(50, [&](int) {
                     // Walks the image as one run of 384,000 pixels, which relies on rows
                     // following one another without padding.
                     const unsigned long* p = static_cast<const unsigned long*>(kImage.GetColorAddress());
                     for (size_t i = 0; i < kOut.size(); ++i)
                     {
                         const unsigned long c = p[i];
                         // Scales the channels to 31, 63 and 31 with truncating division, then
                         // packs red on top. Full 255 maps exactly to the maximum, while 128 gives
                         // 15 in five bits and 31 in six. So 0xFF8000 becomes 31 << 11 | 31 << 5 |
                         // 0, which is 0xFBE0.
                         kOut[i] =
                             static_cast<unsigned short>(((c >> 16 & 0xFF) * 31 / 255) << 11 |
                                                         ((c >> 8 & 0xFF) * 63 / 255) << 5 | (c & 0xFF) * 31 / 255);
                     }
                 });
             },
             fConvert, fLoop);
    Report("RGB565 of an 800 x 480 frame buffer", fConvert, fLoop, "plain pixel loop", 0.8);
}

void BenchFlares(CGraphics_System& s)
{
    CEffects_System::CEffects_Flare kFlare;
    // The graphics system and the name are set first, so that both are in place when Create runs.
    kFlare.SetGraphicsSystem(&s);
    kFlare.SetName(L"effects\\flares\\sample.flare");
    kFlare.Create(0);
    TResourceManager<CGraphics_Texture>::THandleR kTexture;
    s.GetTextureManager()->CreateResource(kTexture, L">textures\\lens_flares\\lens_glows.tga", 0, 3);
    // A flare without components would leave nothing to draw, and the timings would then compare
    // empty loops. The paths are relative, so the result depends on the working directory.
    if (!kFlare.kComponents.GetNumItems() || !kTexture.IsValid())
    {
        std::printf("sample flare not loaded: flares not measured (run from the run folder's bin)\n");
        return;
    }
    CGraphics_Camera kCamera;
    kCamera.SetViewport(200, 160);
    // The camera looks along +Z, and the flares stand 30 units ahead in a grid of 20 by 10, x from
    // -10 to 9 and y from -5 to 4.
    kCamera.LookAt(CMath_Vector3(0, 0, 0), CMath_Vector3(0, 0, 1));
    kCamera.SetupCamera();
    CKyr_FlareRenderer kRenderer;
    kRenderer.Create(&s);
    std::vector<CMath_Vector3> kPositions;
    for (int i = 0; i < 200; ++i)
        kPositions.push_back(
            CMath_Vector3(static_cast<float>(i % 20) - 10.0f, static_cast<float>(i / 20) - 5.0f, 30.0f));
    CGraphics_SpriteRenderer* sr = s.GetSpriteRenderer();
    // The level fills the list during its preprocessing: not timed here.
    for (const CMath_Vector3& p : kPositions)
        kRenderer.AddFlare(p, &kFlare, 1.0f);
    double fOurs = 0, fDirect = 0;
    BestPair(
        [&] {
            return TimeLoop(100, [&](int) {
                // Both sides empty the sprite renderer first. Otherwise sprites would pile up from
                // pass to pass, and later passes would carry the load of earlier ones.
                sr->Clear();
                kRenderer.Render(&kCamera, kTexture, kTexture, kTexture);
            });
        },
        [&] {
            return TimeLoop(100, [&](int) {
                sr->Clear();
                // Draws all glows, then all streaks, then all flares, setting the texture once per
                // group instead of once per flare. The same handle serves all three groups here,
                // as it does in the call to Render.
                sr->SetTexture(kTexture->GetTexture(), 0);
                for (const CMath_Vector3& p : kPositions)
                    kFlare.RenderGlow(sr, &kCamera, p, 1.0f);
                sr->SetTexture(kTexture->GetTexture(), 0);
                for (const CMath_Vector3& p : kPositions)
                    kFlare.RenderStreak(sr, &kCamera, p, 1.0f);
                sr->SetTexture(kTexture->GetTexture(), 0);
                for (const CMath_Vector3& p : kPositions)
                    kFlare.RenderFlare(sr, &kCamera, p, 1.0f);
            });
        },
        fOurs, fDirect);
    Report("200 flares", fOurs, fDirect, "the three draws directly", 0.9);
    // Leaves no sprites of the last timed pass behind in the renderer, which belongs to the
    // caller's system.
    sr->Clear();
}
} // namespace

int main()
{
    InitializeCore(GetModuleHandleW(nullptr));
    // These two benchmarks need no device, so they run before the window is made and still report
    // when device creation fails.
    BenchLights();
    BenchVisualisation();
    HWND hWindow = MakeWindow(L"BenchWorldEffects", 200, 160);
    CBenchSystem s;
    if (s.Create(1, hWindow) != Res_Ok)
    {
        std::printf("no device: effects and flares not measured\n");
        // A machine without a usable device ends with a message and exit code 0, so a script does
        // not take it for a failed run.
        return 0;
    }
    wchar_t szFolder[MAX_PATH];
    GetTempPathW(MAX_PATH, szFolder);
    const std::wstring kPath = std::wstring(szFolder) + L"bench_world_effects.material";
    // The material is loaded by path, so the text has to go to disk first. CREATE_ALWAYS replaces
    // the file left by an earlier run.
    HANDLE h = CreateFileW(kPath.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD dw = 0;
    WriteFile(h, kEffectMaterial, static_cast<DWORD>(std::strlen(kEffectMaterial)), &dw, nullptr);
    // The file was opened with share mode 0, so it must be closed before BenchEffects loads it; an
    // open handle would block a second open.
    CloseHandle(h);
    BenchEffects(s, kPath);
    BenchFlares(s);
    return 0;
}
