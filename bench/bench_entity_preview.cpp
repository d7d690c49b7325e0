// The entity editor's preview level beside the engine calls it wraps, in one
// run on one device (the test host's 800 x 600 view):
// - CreateFromMemory and 100 ticks of a 2,000-component graph (400 entities,
//   each with a mesh, a light, an area and a trail caster), beside the
//   engine's bare CreateEntityFromMemory, UpdateAnimations and MoveTime of the
//   same graph (target bare / preview >= 0.8);
// - the hierarchy, physics and area drawing of 1,000 components (200
//   entities, each with a physics box, a physics sphere, an area and a ray),
//   beside the same shapes, lines and icons sent straight to the primitive,
//   line and sprite renderers (target >= 0.7);
// - 1,000 rays into the one beam object, beside a plain vertex fill of the
//   same quads and one draw (target >= 0.7).
#include "bench_clock.h"
#include "bench_entity_host.h"

#include "core_graphics_linerenderer.h"
#include "core_graphics_primitiverenderer.h"
#include "core_graphics_spriterenderer.h"
#include "core_system_init.h"

#include <d3d9.h>

#include <cstdio>
#include <vector>

namespace
{
typedef CDialog_WorkspacePanel::Graph Graph;
typedef CEngine_EntityManager EM;
typedef CGraphics_PrimitiveRenderer PR;

// The result is in seconds per step, which is why the prints in main multiply by 1e3 to show
// milliseconds.
template <class F> double Seconds(int n, F&& fStep) { return SecondsPerStep(n, fStep, 2, 5); }

// Appends a node and returns its index, which is the item count less one because the new node is
// the last. A dwParent of 0xFFFFFFFF leaves the node without a link, as the root needs; another
// value must be the index of a node already in the graph.
unsigned long Node(Graph& g, const wchar_t* lpName, unsigned long dwParent)
{
    Graph::Node* n = g.Add();
    *n->GetName() = lpName;
    if (dwParent != 0xFFFFFFFF)
        n->AddLink(dwParent, 0, 0);
    return g.GetNumItems() - 1;
}

// n is an index returned by Node. It stays good while the graph is built, because FillGraph
// appends nodes and removes none.
void Set(Graph& g, unsigned long n, const wchar_t* lpArgument, float f)
{
    g.GetNode(n)->GetDataByName(lpArgument, 1)->SetFloat(f);
}

// n entities in a row along x under the root (bNested: under one top
// entity at the origin), each with the four kinds.
void FillGraph(Graph& g, unsigned long n, const wchar_t* const (&kKinds)[4], int bNested)
{
    unsigned long r = Node(g, L"Scene Root", 0xFFFFFFFF);
    // The top entity gets unit axes and no position, and r then names it, so the n entities become
    // its children. The direct drawing and the plain ray fill in main walk the children of the
    // level's entities, so their graphs are built with bNested set.
    if (bNested)
    {
        r = Node(g, L"Entity", r);
        Set(g, r, L"vs_right_x", 1.0f);
        Set(g, r, L"vs_up_y", 1.0f);
        Set(g, r, L"vs_front_z", 1.0f);
    }
    for (unsigned long i = 0; i < n; ++i)
    {
        const unsigned long e = Node(g, L"Entity", r);
        wchar_t sz[16];
        _snwprintf(sz, 16, L"e%lu", i);
        g.GetNode(e)->GetDataByName(L"nodename", 1)->SetString(sz);
        // The entities stand in rows of 20. Entity 45 gets x = 45 % 20 - 10 = -5 and z = 45 / 20 =
        // 2, by integer division.
        Set(g, e, L"vs_position_x", static_cast<float>(i % 20) - 10.0f);
        Set(g, e, L"vs_position_z", static_cast<float>(i / 20));
        Set(g, e, L"vs_right_x", 1.0f);
        Set(g, e, L"vs_up_y", 1.0f);
        Set(g, e, L"vs_front_z", 1.0f);
        for (const wchar_t* k : kKinds)
        {
            const unsigned long c = Node(g, k, e);
            // The first letter is enough to pick out a mesh, as no other kind passed in by main
            // starts with M. A new kind that does would be given the model file too.
            if (k[0] == L'M')
                g.GetNode(c)->GetDataByName(L"modelfile", 1)->SetString(L"models\\editor\\box.model");
            // The same sizes are written to the component whatever its kind, so the loop needs no
            // case per kind.
            Set(g, c, L"width", 0.5f);
            Set(g, c, L"height", 0.5f);
            Set(g, c, L"length", 0.5f);
            Set(g, c, L"radius", 0.25f);
            Set(g, c, L"end_y", 1.0f);
        }
    }
}

// The factors apply from left to right: the axes turn the shape about its own origin, then the
// position moves it. Swapped, the axes would turn the position as well.
CMath_Matrix4x4 Place(const CMath_VectorSpace& vs) { return vs.GetModelMatrix() * MatrixTranslate(vs.kPosition); }

// The link is read through the TNode<T> base, so one helper steps through the physics, area and
// ray lists.
template <class T> T* Next(T* p) { return static_cast<TNode<T>*>(p)->lpNext; }

// Both sides of a drawing comparison run through this frame, so the clearing, the scene calls and
// the sprite pass are part of both times. The sprite renderer is cleared first, so icons of the
// last step do not add up, and rendered after fDraw but before the scene ends. When BeginScene
// fails, fDraw is not called.
template <class F> void InFrame(CGraphics_System* gs, F&& fDraw)
{
    gs->GetSpriteRenderer()->Clear();
    gs->Clear(0);
    if (gs->BeginScene() != Res_Ok)
        return;
    fDraw();
    gs->GetSpriteRenderer()->Render();
    gs->EndScene();
}
} // namespace

int main()
{
    return RunWithEntityEditor([](CTestPluginHost& kHost, CPluginSystem* s) {
        CGraphics_System* gs = &kHost.kGraphics;
        // Without a device the run ends with a message and returns 0, so a machine that cannot
        // draw does not report an error.
        if (!gs->GetDevice())
        {
            std::printf("no device: entity preview not measured\n");
            return 0;
        }
        CLevel* l = s->GetLevel();
        EM* lpManager = l->GetEntityManager();
        const CMath_Vector3 vZero(0.0f, 0.0f, 0.0f);

        // ---- building and ticking ----
        static const wchar_t* const kBuild[4] = {L"Mesh", L"Light", L"Area", L"Trail Caster"};
        Graph kGraph;
        FillGraph(kGraph, 400, kBuild, 0);
        // One step is a whole build followed by 100 ticks of 0.016 s, which is 1.6 s of preview
        // time.
        const double dOurs = Seconds(3, [&] {
            l->CreateFromMemory(&kGraph);
            for (int t = 0; t < 100; ++t)
                l->MoveTime(vZero, 0.016f);
        });
        // The level is cleared before the bare side starts, because that side builds the same
        // graph through this level's own entity manager.
        l->Clear();
        const double dBare = Seconds(3, [&] {
            CLevel::EntityNode* e = lpManager->CreateEntityFromMemory(&kGraph);
            // The bare side calls LinkAnimations itself on each entity of the new list, once and
            // before the first tick.
            for (CLevel::EntityNode* n = e; n; n = n->lpNext)
                n->LinkAnimations();
            CMath_VectorSpace vs;
            vs.Reset();
            for (int t = 0; t < 100; ++t)
                for (CLevel::EntityNode* n = e; n; n = n->lpNext)
                {
                    n->UpdateAnimations(0.0f);
                    n->MoveTime(0.016f, &vs);
                }
            // Destroying inside the step keeps entities from piling up from one step to the next,
            // and it puts the teardown into the bare time.
            lpManager->DestroyEntity(e);
        });
        // Building and ticking are timed once more on their own to split the total. The ticks run
        // on the level that the last CreateFromMemory step leaves behind, so these two
        // measurements must stay in this order.
        const double dCreate = Seconds(3, [&] { l->CreateFromMemory(&kGraph); });
        const double dTicks = Seconds(3, [&] {
            for (int t = 0; t < 100; ++t)
                l->MoveTime(vZero, 0.016f);
        });
        l->Clear();
        const double dBareCreate = Seconds(3, [&] {
            CLevel::EntityNode* e = lpManager->CreateEntityFromMemory(&kGraph);
            for (CLevel::EntityNode* n = e; n; n = n->lpNext)
                n->LinkAnimations();
            lpManager->DestroyEntity(e);
        });
        std::printf("  of which CreateFromMemory %.2f ms (bare with destroy %.2f ms), 100 ticks %.2f ms\n",
                    dCreate * 1e3, dBareCreate * 1e3, dTicks * 1e3);
        // A ratio above 1 means the preview is the faster side. A preview of 120 ms against 100 ms
        // bare gives 0.83 and meets the target. The ratio is printed only; it does not change the
        // return value.
        std::printf("CreateFromMemory and 100 ticks, 2000 components %.2f ms, bare engine %.2f ms; bare / preview "
                    "%.2f (target >= 0.8)\n",
                    dOurs * 1e3, dBare * 1e3, dBare / dOurs);

        // ---- hierarchy, physics and areas ----
        static const wchar_t* const kDraw[4] = {L"Physics Box", L"Physics Sphere", L"Area", L"Ray"};
        Graph kShapes;
        FillGraph(kShapes, 200, kDraw, 1);
        l->CreateFromMemory(&kShapes);
        // A tick of zero seconds runs the level's update once before the first drawing, without
        // moving time on.
        l->MoveTime(vZero, 0.0f);
        // Every visibility switch is turned on, so that no kind of component is left out of the
        // preview's time.
        for (unsigned long i = 0; i < CLevel::NumVisibilitySwitches; ++i)
            l->SetNodeTypeVisibility(i, 1);
        CGraphics_Camera kCamera;
        // 1.0471975 radians are 60 degrees.
        kCamera.SetFOV(1.0471975f);
        kCamera.SetViewport(800.0f, 600.0f);
        kCamera.SetNearDistance(0.1f);
        kCamera.SetFarDistance(500.0f);
        kCamera.LookAt(CMath_Vector3(0.0f, 10.0f, -15.0f), CMath_Vector3(0.0f, 0.0f, 5.0f));
        // This comes after the lens, viewport and position are set, because both sides draw
        // through this camera from here on.
        kCamera.SetupCamera();
        SSceneRenderData kData;
        kData.lpCamera = &kCamera;
        CGraphics_LineRenderer kLines;
        kLines.Create(gs);
        const int n = 30;
        const double dDraw = Seconds(n, [&] {
            InFrame(gs, [&] {
                l->RenderHierarchy(&kData, &kLines);
                // An end call belongs to a begin call that returned 1. With another result the
                // drawing and the end call are both left out; the area block keeps the same rule.
                if (l->BeginPhysicsRendering() == 1)
                {
                    l->RenderPhysicsHierarchy(&kData, &kLines);
                    l->EndPhysicsRendering();
                }
                if (l->BeginAreaRendering() == 1)
                {
                    l->RenderAreaHierarchy(&kData, &kLines);
                    l->EndAreaRendering();
                }
            });
        });
        PR* pr = gs->GetPrimitiveRenderer();
        CGraphics_SpriteRenderer* sr = gs->GetSpriteRenderer();
        const CMath_Color c(1.0f, 0.0f, 0.0f, 1.0f);
        const double dDirect = Seconds(n, [&] {
            InFrame(gs, [&] {
                const CMath_Matrix4x4& m = kCamera.GetCameraMatrix();
                pr->Begin();
                pr->SetDefaultTexture();
                for (CLevel::EntityNode* e = l->GetEntity(); e; e = e->lpNext)
                {
                    // Shapes are drawn for the children k, 200 in this graph. The outer entity e
                    // adds no shape of its own and only gives the far end of the hierarchy line.
                    for (CLevel::EntityNode* k = e->lpEntities; k; k = k->lpNext)
                    {
                        const CMath_Matrix4x4 w = Place(k->vsGlobal) * m;
                        // The three cones share one matrix and so fall on the same spot. This side
                        // matches the number of shapes sent, not the picture.
                        for (int a = 0; a < 3; ++a)
                            pr->Render(PR::Primitive_Cone, MatrixScale(0.01f, 0.15f, 0.01f) * w, c);
                        // The quads sit at the middle of the 800 x 600 view instead of being
                        // projected. With 200 entities that makes 800 quads a frame.
                        for (int q = 0; q < 4; ++q) // entity, two physics and ray icons
                            sr->AddTexturedAlphaQuad(400.0f, 300.0f, 32.0f, 32.0f, 0.0f, 0.0f, 0.125f, 1.0f, 1.0f, c);
                        kLines.AddLine(k->vsGlobal.kPosition, e->vsGlobal.kPosition);
                        for (EM::CEM_Entity_Physics* p = k->lpPhysics; p; p = Next(p))
                        {
                            // Scale comes first, then the component's place in the world, then the
                            // camera. A scale applied after the placing would shrink the position
                            // too.
                            const CMath_Matrix4x4 w = MatrixScale(0.5f) * Place(p->vsGlobal) * m;
                            if (p->wShape == 2)
                            {
                                pr->Render(PR::Primitive_LineBox, w, c);
                                pr->Render(PR::Primitive_Box, w, c);
                                continue;
                            }
                            // The sphere is drawn twice by switching the fill mode. Solid comes
                            // last, so the device is back in solid mode for the shapes that
                            // follow.
                            for (DWORD f : {DWORD(D3DFILL_WIREFRAME), DWORD(D3DFILL_SOLID)})
                            {
                                gs->GetDevice()->SetRenderState(D3DRS_FILLMODE, f);
                                pr->Render(PR::Primitive_Sphere, w, c);
                            }
                        }
                        for (EM::CEM_Entity_Area* a = k->lpAreas; a; a = Next(a))
                        {
                            pr->Render(PR::Primitive_LineBox, Place(a->vsGlobal) * m, c);
                            pr->Render(PR::Primitive_Box, Place(a->vsGlobal) * m, c);
                        }
                    }
                }
                pr->End();
                // The lines gathered in the loop go out in one call after the primitive renderer
                // has ended its batch.
                kLines.Render(m, c);
            });
        });
        std::printf("hierarchy, physics and areas of 1000 components %.3f ms, the same shapes direct %.3f ms; "
                    "direct / preview %.2f (target >= 0.7)\n",
                    dDraw * 1e3, dDirect * 1e3, dDirect / dDraw);

        // ---- rays ----
        static const wchar_t* const kRays[4] = {L"Ray", L"Ray", L"Ray", L"Ray"};
        Graph kBeams;
        FillGraph(kBeams, 250, kRays, 1);
        l->CreateFromMemory(&kBeams);
        l->MoveTime(vZero, 0.0f);
        const int r = 60;
        const double dRays = Seconds(r, [&] { InFrame(gs, [&] { l->RenderRays(&kData); }); });
        CGraphics_PolygonRenderer kPlain;
        kPlain.Create(gs);
        CGraphics_PolygonRenderer::CRenderableObject* o = kPlain.AddRenderingObject();
        // Sized for 250 entities with four rays each: 1000 quads of 4 vertices and 6 indices. The
        // v < 4000 test in the loop below keeps the writes inside both arrays.
        std::vector<CGraphics_Model::ModelVertex> kVertices(4000);
        std::vector<unsigned long> kIndices(6000);
        const double dFill = Seconds(r, [&] {
            InFrame(gs, [&] {
                o->Clear();
                unsigned long v = 0;
                for (CLevel::EntityNode* e = l->GetEntity(); e; e = e->lpNext)
                    for (CLevel::EntityNode* k = e->lpEntities; k; k = k->lpNext)
                        for (EM::CEM_Entity_Ray* y = k->lpRays; y && v < 4000; y = Next(y), v += 4)
                        {
                            const CMath_Vector3 p = y->vsGlobal.kPosition;
                            const CMath_Vector3 n(0.0f, 1.0f, 0.0f), t(0.0f, 0.0f, 1.0f), b(-1.0f, 0.0f, 0.0f);
                            kVertices[v] = CGraphics_Model::ModelVertex(p + CMath_Vector3(0, y->fHeight, 0), n, 0, 0, t, b);
                            kVertices[v + 1] = CGraphics_Model::ModelVertex(p, n, 1, 0, t, b);
                            kVertices[v + 2] = CGraphics_Model::ModelVertex(p, n, 1, 1, t, b);
                            kVertices[v + 3] = CGraphics_Model::ModelVertex(p + CMath_Vector3(0, 0, y->fLength), n, 0, 1, t, b);
                            const unsigned long q[6] = {v, v + 1, v + 2, v, v + 2, v + 3};
                            // v / 4 is the number of the quad, so v = 8 is quad 2 and fills
                            // indices 12 to 17.
                            for (int i = 0; i < 6; ++i)
                                kIndices[v / 4 * 6 + i] = q[i];
                        }
                // The counts follow from v: 4000 vertices give 6000 indices and 2000 triangles.
                o->AddIndexedList(v, kVertices.data(), v / 4 * 6, kIndices.data(), v / 2);
                // The beam object's material is used when there is one, so both sides draw with
                // the same material. The rays were rendered above, before this is asked.
                o->SetMaterial(l->GetBeamObject() ? l->GetBeamObject()->GetMaterial() : CLevel::MaterialRef());
                // The refresh has to follow the new list and come before the draw, which reads the
                // buffer.
                o->RefreshVertexBuffer();
                kPlain.RenderObject(&kData, o);
            });
        });
        std::printf("1000 rays into the beam object %.3f ms, plain vertex fill and one draw %.3f ms; plain / preview "
                    "%.2f (target >= 0.7)\n",
                    dRays * 1e3, dFill * 1e3, dFill / dRays);
        // Both renderers were created on the host's graphics system, so they are released here,
        // while it still exists.
        kPlain.Destroy();
        kLines.Destroy();
        return 0;
    });
}
