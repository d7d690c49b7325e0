// The world's frame (Render_SetupScene and Render), each figure beside a
// named peer in the same run:
// - a frame with every switchable pass off but the terrain (no sky model),
//   beside CKyr_Terrain::Render called directly with the same scene record:
//   the pipeline's own cost (target terrain / frame >= 0.9); the spring
//   update is switched off too; the frame's slots are printed as submitted
//   and with the device finishing each pass;
// - the full frame on the play-size level (maps\kyr\level_a) with 100 and
//   with 200 creatures, the timing slots of both printed (target 200 / 100
//   <= 2.2);
// - gathering 1,000 lightmapper lights into the 8 light slots beside
//   std::partial_sort of the same distances (target >= 0.5);
// - ten trail casters updated and drawn (the ribbon's quads into the trail
//   object) beside a plain ring loop writing the same quads (target >= 0.7).
// The machine is shared: each figure is the best of seven rounds, taken in
// turn.
#include "bench_device.h"

#include "ulmex_kyr_render_pipeline.h"
#include "ulmex_kyr_world.h"

#include "core_animation_system.h"
#include "core_graphics_camera.h"
#include "core_scriptsystem_system.h"
#include "core_system_init.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <utility>
#include <vector>

namespace
{
typedef CEngine_EntityManager::CEM_Entity_TrailCaster TrailCaster;
const wchar_t* const kWolf = L"gamedata\\kyr\\creatures\\level_a\\monsters\\forest_wolf\\male_a.creature";

// Adds no behaviour; the using declarations open inherited members so that the bench can call
// single steps of the frame and set the fade directly.
class CBenchWorld : public CKyr_World
{
public:
    using CKyr_World::_GatherLights;
    using CKyr_World::_RenderTrailCasters;
    using CKyr_World::dwFadeMode;
    using CKyr_World::fFadeValue;
    using CKyr_World::lpBeamObjects;
};

// Shared by the worlds of the whole run. They are handed pointers to these two systems, so the
// host has to outlive them; main keeps it, while each bench function frees its own world before
// returning.
struct SHost
{
    SHost()
    {
        // Registration starts at 1, so event 0 is left out. It is done in the constructor so that
        // the names exist before MakeWorld initialises the script events of a world.
        for (unsigned long i = 1; i < CKyr_World::NumScriptEvents; ++i)
            kScripts.RegisterEvent(CKyr_World::GetScriptEventName(i));
    }
    CEngine_ScriptSystem kScripts;
    CEngine_Animation_System kAnimations;
};

// Each round times ours and then the peer and keeps the lower value for each, so a passing load on
// the machine does not favour one side. Both callables return seconds.
template <class F, class G> void BestPair(F kOurs, G kPeer, double& fOurs, double& fPeer)
{
    fOurs = fPeer = 1e9;
    for (int r = 0; r < 7; ++r)
    {
        fOurs = std::min(fOurs, kOurs());
        fPeer = std::min(fPeer, kPeer());
    }
}

// Creates a world from a level folder and returns null if that fails, which the callers use to
// skip their measurement.
std::unique_ptr<CBenchWorld> MakeWorld(SHost& kHost, CGraphics_System& s, const wchar_t* lpFolder)
{
    std::unique_ptr<CBenchWorld> w(new CBenchWorld);
    if (w->Create(&s, nullptr, &kHost.kScripts, &kHost.kAnimations, nullptr, lpFolder, nullptr) != Res_Ok)
        return nullptr;
    w->InitializeScriptEvents();
    // Sets the fade to none at full value, so that a fade in progress cannot alter the frames
    // being timed.
    w->dwFadeMode = CKyr_World::Fade_None;
    w->fFadeValue = 1.0f;
    return w;
}

// SetupCamera comes last because it has to take in the viewport, lens and position set before it.
void Look(CGraphics_Camera& c, CGraphics_System& s, const CMath_Vector3& e, const CMath_Vector3& t)
{
    c.SetViewport(s.GetViewWidth(), s.GetViewHeight());
    c.Set3D(1);
    c.SetFOV(1.2f);
    c.SetNearDistance(0.1f);
    c.SetFarDistance(500.0f);
    c.LookAt(e, t);
    c.SetupCamera();
}

// Prints the timings the world holds at the moment of the call, converted from seconds to
// milliseconds. They come from the latest rendering, not from the best round.
void PrintSlots(const char* lpTitle, CKyr_World& w)
{
    std::printf("%s", lpTitle);
    for (unsigned long i = 0; i < Kyr_NumRenderTimings; ++i)
        std::printf(" %lu:%.3f", i, w.GetTiming(i) * 1e3);
    std::printf("\n");
}

template <class F> double FrameTime(CGraphics_System& s, int n, F kDraw)
{
    return TimeDeviceFrames(s, n, 2, BenchFrame_SystemScene, kDraw);
}

// The world's frame beside the terrain drawn directly, both best of seven
// rounds taken in turn: {ours, peer} in seconds.
std::pair<double, double> TerrainOnlyFrames(CGraphics_System& s, CBenchWorld& w, CGraphics_Camera& kViewer)
{
    // Both sides use this one scene record and both call Render_SetupScene inside the timing, so
    // the set-up cost is in both figures and the difference lies in what follows it.
    CGraphics_PolygonRenderer::SSceneRenderData kScene;
    double fOurs = 0.0, fPeer = 0.0;
    BestPair(
        [&] {
            return FrameTime(s, 30, [&] {
                w.Render_SetupScene(kScene, 0.5f, -1.0f, nullptr, &kViewer);
                w.Render(kScene);
            });
        },
        [&] {
            return FrameTime(s, 30, [&] {
                w.Render_SetupScene(kScene, 0.5f, -1.0f, nullptr, &kViewer);
                // The depth and stencil as the frame leaves them for its
                // terrain: the harness clears the depth alone, which on a
                // depth-stencil buffer keeps the stencil and drew this side's
                // terrain about 1 ms slower than after the frame's own clear.
                s.GetDevice()->Clear(0, nullptr, D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0, 1.0f, 0);
                // The terrain is drawn relative to the render origin, so the camera is moved by
                // the same amount. With the camera at x = 70 and an origin at x = 48 it would draw
                // from x = 22. SetupCamera must follow each move for the change to take effect.
                const CMath_Vector3 o = w.GetWorldInitData()->GetRenderOrigin();
                CGraphics_Camera* c = kScene.lpCamera;
                const CMath_Vector3 p = c->GetPosition();
                c->SetPosition(p - o);
                c->SetupCamera();
                w.GetTerrain()->Render(&kScene, w.GetTerrainStats(), o);
                // Puts the camera back where it was, so the shift does not carry over into later
                // use of the same camera.
                c->SetPosition(p);
                c->SetupCamera();
            });
        },
        fOurs, fPeer);
    return {fOurs, fPeer};
}

// Where the device's time goes: the slots of a few frames with the device
// finishing each pass before its slot is read (slot 12 then also holds what
// the frame queued before Render: its clear and the scene set-up).
void PrintFlushedSlots(CGraphics_System& s, CBenchWorld& w, CGraphics_Camera& kViewer)
{
    CGraphics_PolygonRenderer::SSceneRenderData kScene;
    s.SetDriverFlushStatus(1);
    // The time returned is ignored; the frames are run just to fill the slots that are printed
    // below.
    FrameTime(s, 5, [&] {
        w.Render_SetupScene(kScene, 0.5f, -1.0f, nullptr, &kViewer);
        w.Render(kScene);
    });
    // Switched off again before returning, as waiting for the device in each pass would distort
    // the benches that follow.
    s.SetDriverFlushStatus(0);
    PrintSlots("  its slots with the device flushed (ms):", w);
}

void BenchPipeline(SHost& kHost, CGraphics_System& s)
{
    std::unique_ptr<CBenchWorld> w = MakeWorld(kHost, s, L"maps\\kyr\\level_small");
    if (!w)
    {
        std::printf("no small level: pipeline cost not measured\n");
        return;
    }
    CGraphics_Camera kViewer;
    Look(kViewer, s, CMath_Vector3(70.0f, 30.0f, 10.0f), CMath_Vector3(70.0f, 0.0f, 50.0f));
    // Strips the frame down to the terrain before timing. The sky is removed by destroying its
    // model, so this world cannot be used for a full frame afterwards; it is freed when the
    // function ends.
    w->SetRenderEntities(0);
    w->SetRenderWater(0);
    w->SetRenderProcedurals(0);
    w->SetRenderSelections(0);
    w->SetRenderShadows(0);
    w->SetUseSpringSystems(0);
    w->SetShadowType(1);
    w->GetSkydomeModel().Destroy();
    const std::pair<double, double> t = TerrainOnlyFrames(s, *w, kViewer);
    // The ratio is terrain over frame. At 0.9 the frame takes about 1.11 times as long as the
    // terrain alone.
    std::printf("frame with only the terrain: ours %8.3f ms   terrain alone %8.3f ms   ratio %.2fx (target >= 0.9)\n",
                t.first * 1e3, t.second * 1e3, t.second / t.first);
    // Has to come before PrintFlushedSlots, which renders more frames and so replaces the timings.
    PrintSlots("  its slots as submitted (ms):", *w);
    PrintFlushedSlots(s, *w, kViewer);
}

// Builds a world of its own for the given number of creatures and frees it on return, so the run
// with 200 does not inherit the 100 from before. Returns seconds per frame, or 0 if the level did
// not load.
double FullFrame(SHost& kHost, CGraphics_System& s, int iCreatures)
{
    std::unique_ptr<CBenchWorld> w = MakeWorld(kHost, s, L"maps\\kyr\\level_a");
    if (!w)
        return 0.0;
    const CMath_Vector3 kFocus(1094.22f, 6.56f, 75.04f);
    for (int i = 0; i < iCreatures; ++i)
    {
        CMath_VectorSpace vs;
        vs.Reset();
        // Creatures stand 20 to a row, 2 units apart, in front of the camera. For i = 45 the
        // column is 5 and the row 2, an offset of (-10, 0, 9). 200 creatures make ten rows,
        // reaching 23 units ahead of the focus.
        vs.kPosition = kFocus + CMath_Vector3(-20.0f + (i % 20) * 2.0f, 0.0f, 5.0f + (i / 20) * 2.0f);
        w->GetLevel()->AddDynamicEntityFromDataBase(kWolf, 1000 + i, vs);
    }
    CGraphics_Camera kViewer;
    Look(kViewer, s, kFocus + CMath_Vector3(0.0f, 12.0f, -10.0f), kFocus + CMath_Vector3(0.0f, 0.0f, 15.0f));
    CGraphics_PolygonRenderer::SSceneRenderData kScene;
    auto kFrame = [&] {
        w->Render_SetupScene(kScene, 0.5f, -1.0f, nullptr, &kViewer);
        w->Render(kScene);
    };
    double fBest = 1e9;
    // There is no peer to alternate with here, so this simply takes the best of five rounds of ten
    // frames.
    for (int r = 0; r < 5; ++r)
        fBest = std::min(fBest, FrameTime(s, 10, kFrame));
    char szTitle[64];
    std::snprintf(szTitle, sizeof(szTitle), "%d creatures: %.3f ms a frame; slots (ms):", iCreatures, fBest * 1e3);
    PrintSlots(szTitle, *w);
    return fBest;
}

void BenchFullFrames(SHost& kHost, CGraphics_System& s)
{
    const double f100 = FullFrame(kHost, s, 100);
    const double f200 = FullFrame(kHost, s, 200);
    // Catches the 0 that stands for a failed load before it is used as a divisor.
    if (f100 <= 0.0 || f200 <= 0.0)
    {
        std::printf("no play-size level: full frames not measured\n");
        return;
    }
    std::printf("full frame, 200 creatures beside 100: %.2fx (target <= 2.2)\n", f200 / f100);
}

void BenchLights(SHost& kHost, CGraphics_System& s)
{
    std::unique_ptr<CBenchWorld> w = MakeWorld(kHost, s, L"maps\\kyr\\level_small");
    if (!w)
        return;
    CKyr_Lightmapper* m = w->GetLightmapper();
    // Removes the lights that came with the level, leaving the 1,000 added below. The kOrder array
    // is sized for that number and is indexed by light, so the two have to stay equal.
    m->Clear();
    unsigned int dwSeed = 73;
    // A small generator with its own fixed seed, so the lights are the same on each run. The
    // unsigned arithmetic wraps by definition, and 16 bits of the state are scaled to the range 0
    // to 1.
    auto kRandom = [&] {
        dwSeed = dwSeed * 1103515245u + 12345u;
        return static_cast<float>((dwSeed >> 8) & 0xFFFF) / 65535.0f;
    };
    for (int i = 0; i < 1000; ++i)
        m->AddLight(CMath_Vector3(kRandom() * 144.0f, kRandom() * 10.0f, kRandom() * 96.0f),
                    CMath_Color(1.0f, 0.8f, 0.6f, 1.0f), 5.0f + kRandom() * 5.0f, 0.0f, 0, 0, 1.0f, 0.0f,
                    CMath_Vector4(1.0f, 0.0f, 0.0f, 0.0f));
    // The peer measures its distances from the same point (70, 5, 50); changing one without the
    // other would make the sides pick different lights.
    w->SetLightPosition(CMath_Vector4(70.0f, 5.0f, 50.0f, 1.0f));
    CGraphics_PolygonRenderer::SSceneRenderData kScene;
    kScene.lpCamera = w->GetCamera();
    const int kRounds = 200;
    std::vector<std::pair<float, unsigned long>> kOrder(1000);
    double fOurs = 0.0, fPeer = 0.0;
    BestPair(
        [&] {
            const double t0 = Now();
            for (int r = 0; r < kRounds; ++r)
                w->_GatherLights(kScene);
            return (Now() - t0) / kRounds;
        },
        [&] {
            const double t0 = Now();
            const CMath_Vector3 p(70.0f, 5.0f, 50.0f);
            for (int r = 0; r < kRounds; ++r)
            {
                for (unsigned long i = 0; i < m->GetNumLights(); ++i)
                {
                    const CMath_Vector3 d = m->GetLightPosition(i) - p;
                    // Squared distance orders the lights as well as the distance itself and saves
                    // a square root per light. It comes first in the pair, so it decides the
                    // order, with the index settling ties.
                    kOrder[i] = {d.x * d.x + d.y * d.y + d.z * d.z, i};
                }
                // Just the first eight entries come out sorted, which is all that the eight slots
                // need.
                std::partial_sort(kOrder.begin(), kOrder.begin() + 8, kOrder.end());
                for (unsigned long k = 0; k < 8; ++k)
                {
                    const CMath_Vector3 q = m->GetLightPosition(kOrder[k].second);
                    // The light's position goes into x, y and z, and its radius into w.
                    kScene.kPointLightPosition[k] = CMath_Vector4(q.x, q.y, q.z, m->GetLightRadius(kOrder[k].second));
                }
            }
            return (Now() - t0) / kRounds;
        },
        fOurs, fPeer);
    std::printf("1,000 lightmapper lights gathered: ours %8.4f ms   partial_sort %8.4f ms   ratio %.2fx (target >= "
                "0.5)\n",
                fOurs * 1e3, fPeer * 1e3, fPeer / fOurs);
}

void BenchTrails(SHost& kHost, CGraphics_System& s)
{
    std::unique_ptr<CBenchWorld> w = MakeWorld(kHost, s, L"maps\\kyr\\level_small");
    if (!w)
        return;
    CMath_VectorSpace vs;
    vs.Reset();
    vs.kPosition = CMath_Vector3(70.0f, 0.0f, 50.0f);
    w->GetLevel()->AddDynamicEntityFromDataBase(kWolf, 900, vs);
    CKyr_DynamicEntity* e = w->GetLevel()->GetDynamicEntityByID(900);
    if (!e || !e->GetEntity() || !e->GetCreatureData())
    {
        std::printf("no creature: trails not measured\n");
        return;
    }
    e->dwFlags |= CKyr_Entity::Flag_LocalPlayer;
    e->GetCreatureData()->kActiveItems[7].wItemTemplate = 7;
    e->GetCreatureData()->kActiveItems[7].wVariation = 0;
    std::vector<TNode<TrailCaster>*> kCasters;
    for (int i = 0; i < 10; ++i)
        if (TNode<TrailCaster>* t = e->GetEntity()->AddTrailCasterComponent())
        {
            // The ribbons are 1.0 to 1.9 units long, one step of 0.1 per caster. The peer reads
            // the same y value for the height of its quads.
            t->vEnd = CMath_Vector3(0.0f, 1.0f + i * 0.1f, 0.0f);
            kCasters.push_back(t);
        }
    w->GetLevel()->SetTrailCasterFade(1.0f);
    CGraphics_PolygonRenderer::SSceneRenderData kScene;
    CGraphics_Camera kViewer;
    Look(kViewer, s, CMath_Vector3(70.0f, 5.0f, 40.0f), CMath_Vector3(70.0f, 0.0f, 50.0f));
    w->Render_SetupScene(kScene, 0.5f, -1.0f, nullptr, &kViewer);
    // Both sides fill and draw this same object, so they share its vertex buffer and material
    // handling.
    CGraphics_PolygonRenderer::CRenderableObject* o = w->lpBeamObjects[1];
    const int kRounds = 50;
    double fOurs = 0.0, fPeer = 0.0;
    int iStep = 0;
    // Moves the casters sideways by up to one unit around x = 70, so each frame adds a new place
    // to the trail. The step counter is shared by both sides and runs on, so neither starts the
    // path again. Reset makes the up axis vertical before the position is set.
    auto kMove = [&] {
        ++iStep;
        for (TNode<TrailCaster>* t : kCasters)
        {
            t->GetGlobalVectorSpace()->Reset();
            t->GetGlobalVectorSpace()->kPosition = CMath_Vector3(70.0f + std::sin(iStep * 0.1f), 1.0f, 50.0f);
        }
    };
    BestPair(
        [&] {
            return FrameTime(s, kRounds, [&] {
                kMove();
                w->_UpdateTrailCasters(0.016f);
                w->_RenderTrailCasters(kScene, o, w->GetBeamMaterial());
            });
        },
        [&] {
            return FrameTime(s, kRounds, [&] {
                kMove();
                // Drops the quads of the previous frame, which would otherwise pile up in the
                // object.
                o->Clear();
                const CMath_Vector3 kUp(0.0f, 1.0f, 0.0f);
                for (TNode<TrailCaster>* t : kCasters)
                {
                    const CMath_VectorSpace& g = *t->GetGlobalVectorSpace();
                    // The newest segment is written at the head and the head then moves on, so the
                    // oldest entry of the 50 is overwritten next.
                    t->aSegments[t->dwHead].vFirst = g.kPosition;
                    t->aSegments[t->dwHead].vSecond = g.kPosition + g.kUp * t->vEnd.y;
                    t->dwHead = (t->dwHead + 1) % 50;
                    for (unsigned long a = 1; a < 50; ++a)
                    {
                        // Walks back from the newest segment, with c the newer and d the older end
                        // of a quad. After writing slot 0 the head is 1: a = 1 joins 0 to 49, and
                        // a = 49 joins 2 to 1. Adding 50 before subtracting keeps the unsigned
                        // value from wrapping below zero.
                        const unsigned long c = (t->dwHead + 50 - a) % 50, d = (c + 49) % 50;
                        // The second texture coordinate follows the age, from 0.02 at the newest
                        // edge to 1.0 at the oldest. Fifty segments give 49 quads, so ten casters
                        // write 490.
                        o->AddQuad(t->aSegments[c].vFirst, t->aSegments[c].vSecond, t->aSegments[d].vSecond,
                                   t->aSegments[d].vFirst, kUp, CMath_Vector2(1.0f, a / 50.0f),
                                   CMath_Vector2(0.0f, a / 50.0f), CMath_Vector2(0.0f, (a + 1) / 50.0f),
                                   CMath_Vector2(1.0f, (a + 1) / 50.0f));
                    }
                }
                // The buffer is refreshed once, after the quads of all casters are in and before
                // the object is drawn.
                o->RefreshVertexBuffer();
                s.GetPolygonRenderer()->RenderObject(&kScene, o);
            });
        },
        fOurs, fPeer);
    std::printf("ten trail casters updated and drawn: ours %8.4f ms   plain ring %8.4f ms   ratio %.2fx (target >= "
                "0.7)\n",
                fOurs * 1e3, fPeer * 1e3, fPeer / fOurs);
}
} // namespace

int main()
{
    InitializeCore(GetModuleHandleW(nullptr));
    HWND hWindow = MakeWindow(L"BenchWorldRender", 640, 480);
    CBenchSystem s;
    if (s.Create(1, hWindow) != Res_Ok)
    {
        std::printf("no device: the world frame not measured\n");
        return 0;
    }
    // Created after the device and before the benches, so it stays valid through each world that
    // uses its systems.
    SHost kHost;
    BenchPipeline(kHost, s);
    BenchLights(kHost, s);
    BenchTrails(kHost, s);
    BenchFullFrames(kHost, s);
    return 0;
}
