// Drawing 5,000 particles per frame on the device through both paths, each
// beside the same work issued straight to the renderer it uses: the sprite
// path beside the same 10,000 triangles copied into the sprite renderer with
// GetVertex, and the material path beside the same 5,000 quads added to a
// rendering object of our own, refreshed and drawn with the same material.
#include "bench_device.h"
#include "core_effects_system.h"
#include "core_graphics_camera.h"
#include "core_graphics_polygonrenderer.h"
#include "core_graphics_spriterenderer.h"
#include "core_graphics_texture.h"
#include "core_math_tables.h"
#include "core_system_init.h"
#include "core_templates_resourcekinds.h"

#include <d3d9.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace
{
const int kFrames = 40;
const int kParticles = 5000;

// Wraps kFrame in a full frame, from Clear to Present, so both sides of a comparison carry the
// same fixed cost. kFrame must only draw; calling BeginScene inside it would nest the scenes.
template <class F> double FramesPerSecond(CGraphics_System& s, F kFrame)
{
    IDirect3DDevice9* d = s.GetDevice();
    auto One = [&] {
        d->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
        d->BeginScene();
        kFrame();
        d->EndScene();
        d->Present(nullptr, nullptr, nullptr, nullptr);
    };
    // Five frames outside the timing, so that first-use work such as creating buffers does not
    // count against whichever side runs first.
    for (int i = 0; i < 5; ++i)
        One();
    const double t0 = Now();
    for (int i = 0; i < kFrames; ++i)
        One();
    return kFrames / (Now() - t0);
}

void Print(const char* lpWhat, double fOurs, double fDirect)
{
    // These are rates, so a higher figure is better, unlike a ratio of times: 60 fps beside 80 fps
    // prints 0.75x.
    std::printf("%-36s ours %8.1f fps  direct %8.1f fps  speed %.2fx the direct path (target >= 0.50x)\n", lpWhat,
                fOurs, fDirect, fOurs / fDirect);
}

// Fills the layer with the same particles on each run, as the seed is fixed. It stops early when
// Add_Particle returns null, which is why main prints the number of active particles instead of
// trusting kParticles.
void FillLayer(CEffects_System* fx, CEffects_System::CEffects_Layer* lpLayer)
{
    srand(1);
    for (int i = 0; i < kParticles; ++i)
    {
        CEffects_System::ParticleNode* p = fx->Add_Particle(lpLayer);
        if (!p)
            break;
        p->Reset();
        p->kPosition = CMath_Vector3(Math_GetNegRand() * 0.9f, Math_GetNegRand() * 0.9f, 0.5f);
        p->fSize = 0.05f;
        p->fWidthFactor = p->fHeightFactor = 1.0f;
        p->fInverseLife = 0.1f;
        p->fRemainingLife = 2.0f + 8.0f * Math_GetRand();
        p->fOpacity = 1.0f;
        p->kColor = CMath_Color(1.0f, 0.8f, 0.5f, 1.0f);
        // Odd particles are additive and even ones are not, 2,500 of each when all are added, so
        // both kinds of blending get an equal share of the work.
        p->dwRenderFlags =
            ERF_FadeIn | ERF_FadeOut | ERF_Rotateable | (i % 2 ? static_cast<unsigned long>(ERF_AdditiveBlend) : 0ul);
        p->fRotationAngle = static_cast<float>(i % 1000);
        // Cells run from 0 to 1023 and then start again, so the last particle, 4999, takes cell
        // 903.
        p->dwAtlasCell = static_cast<unsigned long>(i % 1024);
    }
}

// Vertices of a finished sprite batch, to be issued again straight.
std::vector<SpriteVertex> Captured(CGraphics_SpriteRenderer* sr)
{
    // A copy, because the direct run clears and refills the same renderer while it reads these
    // vertices.
    return std::vector<SpriteVertex>(sr->GetVertices().GetData(),
                                     sr->GetVertices().GetData() + sr->GetVertices().GetNumItems());
}

// The arguments of one AddQuad call, kept so that the quads can be added again without the effects
// system working them out.
struct SQuad
{
    CMath_Vector3 p[4];
    CMath_Vector3 kColor, kAlpha;
    CMath_Vector2 t[4];
    float fAlpha;
};

std::vector<SQuad> CapturedQuads(CGraphics_PolygonRenderer::CRenderableObject* o)
{
    std::vector<SQuad> k;
    // Four vertices make one quad. Writing the test as i + 3 < count avoids subtracting from an
    // unsigned number, so an empty object gives no quads, and 10 vertices would give two with the
    // last two left out.
    for (unsigned long i = 0; i + 3 < o->GetNumVertices(); i += 4)
    {
        SQuad q;
        for (int c = 0; c < 4; ++c)
        {
            const CGraphics_Model::ModelVertex& v = *o->GetVertex(i + c);
            q.p[c] = v.kPosition;
            q.t[c] = CMath_Vector2(v.fU, v.fV);
        }
        // Colour, alpha and weight are read from the first corner only, out of the normal, tangent
        // and weight fields, on the footing that all four corners of a quad share them.
        q.kColor = o->GetVertex(i)->kNormal;
        q.kAlpha = o->GetVertex(i)->kTangent;
        q.fAlpha = o->GetVertex(i)->fWeight;
        k.push_back(q);
    }
    return k;
}

void AddQuads(CGraphics_PolygonRenderer::CRenderableObject* o, const std::vector<SQuad>& kQuads)
{
    const CMath_Vector3 kZero(0.0f, 0.0f, 0.0f);
    for (const SQuad& q : kQuads)
        o->AddQuad(q.p[0], q.p[1], q.p[2], q.p[3], q.kColor, q.kAlpha, kZero, q.t[0], q.t[1], q.t[2], q.t[3], q.fAlpha);
}
} // namespace

int main()
{
    InitializeCore(GetModuleHandleW(nullptr));
    HWND hWindow = MakeWindow(L"BenchParticles", 400, 300);
    CBenchSystem s;
    if (s.Create(1, hWindow) != Res_Ok)
    {
        std::printf("no device\n");
        return 1;
    }
    CEffects_System* fx = s.GetEffectsSystem();
    CGraphics_SpriteRenderer* sr = s.GetSpriteRenderer();
    CGraphics_PolygonRenderer* pr = s.GetPolygonRenderer();
    CEffects_System::CEffects_Layer* lpLayer = fx->GetLayer(0);
    FillLayer(fx, lpLayer);
    CGraphics_Camera kCamera;
    kCamera.SetViewport(400, 300);
    kCamera.GetCameraMatrix() = MatrixIdentity();
    CGraphics_Texture kAtlas;
    s.CreateTexture(&kAtlas, L"materials\\kyr\\sfx\\particles_64x64.dds", 0);
    std::printf("%lu particles, averages of %d frames\n", fx->GetNumActiveParticles(), kFrames);

    // Clears the batch each frame, or the triangles of earlier frames would pile up. The texture
    // and blend state are set before fx->Render adds triangles to the batch, and sr->Render then
    // draws them.
    auto Sprites = [&] {
        sr->Clear();
        sr->SetTexture(kAtlas.GetTexture(), 0);
        sr->SetRenderState(CGraphics_SpriteRenderer::RDS_AlphaBlend, 1);
        fx->Render(&kCamera, lpLayer);
        sr->Render();
    };
    const double fSprites = FramesPerSecond(s, Sprites);
    const unsigned long dwDrawn = fx->GetNumRenderedParticlesInThisFrame();
    // Relies on the last frame's triangles still being in the renderer after its Render call, so
    // it has to come before the direct run, whose first step is Clear.
    const std::vector<SpriteVertex> kVertices = Captured(sr);
    // Uses the same texture, blend state and triangles as the run above, so the difference between
    // the two rates is the cost of turning particles into vertices. The three pointers are written
    // only when GetVertex returned Res_Ok.
    const double fDirectSprites = FramesPerSecond(s, [&] {
        sr->Clear();
        sr->SetTexture(kAtlas.GetTexture(), 0);
        sr->SetRenderState(CGraphics_SpriteRenderer::RDS_AlphaBlend, 1);
        SpriteVertex *a, *b, *c;
        for (size_t i = 0; i + 2 < kVertices.size(); i += 3)
            if (sr->GetVertex(&a, &b, &c) == Res_Ok)
            {
                *a = kVertices[i];
                *b = kVertices[i + 1];
                *c = kVertices[i + 2];
            }
        sr->Render();
    });
    std::printf("sprite path: %lu particles, %zu triangles\n", dwDrawn, kVertices.size() / 3);
    Print("sprite path", fSprites, fDirectSprites);

    s.SetMaterialCreationData(SMaterialCreationData{0, 0, 0, 0, 0}, 0);
    s.InitShaderFragments(L"shaders\\fragments");
    CGraphics_PolygonRenderer::MaterialRef kNormal, kAdditive;
    s.GetMaterialManager()->CreateResource(kNormal, L">materials\\particles.material", 0, 3);
    s.GetMaterialManager()->CreateResource(kAdditive, L">materials\\particles_additive.material", 0, 3);
    // Without both materials and the first render object there is nothing to compare, so the run
    // ends with code 1 after the sprite figures have been printed.
    if (!kNormal.IsValid() || !kAdditive.IsValid() || !fx->GetRenderObject(0))
    {
        std::printf("no particle materials\n");
        return 1;
    }
    CGraphics_PolygonRenderer::SSceneRenderData kScene;
    kScene.lpCamera = &kCamera;
    // Quads of the size the world draws (world half-axes size x 0.03).
    for (CEffects_System::ParticleNode* p = lpLayer->lpParticles; p; p = p->lpNext)
        p->fSize = 2.0f;
    // Only two materials are loaded, so kNormal is passed for the third one as well.
    const double fMaterials =
        FramesPerSecond(s, [&] { fx->RenderWithMaterials(&kScene, lpLayer, kNormal, kAdditive, kNormal); });
    // Copied out after the timed frames: object 0 holds the quads drawn with kNormal and object 1
    // those drawn with kAdditive. The direct run below keeps the same pairing.
    const std::vector<SQuad> kNormalQuads = CapturedQuads(fx->GetRenderObject(0));
    const std::vector<SQuad> kAdditiveQuads = CapturedQuads(fx->GetRenderObject(1));
    CGraphics_PolygonRenderer::CRenderableObject* lpNormal = pr->AddRenderingObject();
    CGraphics_PolygonRenderer::CRenderableObject* lpAdditive = pr->AddRenderingObject();
    const double fDirectObjects = FramesPerSecond(s, [&] {
        CGraphics_PolygonRenderer::CRenderableObject* kObjects[2] = {lpNormal, lpAdditive};
        const std::vector<SQuad>* kLists[2] = {&kNormalQuads, &kAdditiveQuads};
        CGraphics_PolygonRenderer::MaterialRef* kMaterials[2] = {&kNormal, &kAdditive};
        for (int i = 0; i < 2; ++i)
        {
            // The order counts: old quads out, new ones in, then the vertex buffer refreshed, and
            // only then the draw, which would otherwise show an earlier frame's buffer.
            kObjects[i]->Clear();
            AddQuads(kObjects[i], *kLists[i]);
            kObjects[i]->SetMaterial(*kMaterials[i]);
            kObjects[i]->RefreshVertexBuffer();
            pr->RenderObject(&kScene, kObjects[i], 0, nullptr, 0);
        }
    });
    // The direct run never calls the effects system, so its counter still belongs to the last
    // frame of the material path.
    std::printf("material path: %lu particles, %zu quads\n", fx->GetNumRenderedParticlesInThisFrame(),
                kNormalQuads.size() + kAdditiveQuads.size());
    Print("material path", fMaterials, fDirectObjects);
    // The two objects were added to the shared renderer for this test only, so they are taken out
    // again before the end.
    pr->RemoveRenderingObject(lpNormal);
    pr->RemoveRenderingObject(lpAdditive);
    return 0;
}
