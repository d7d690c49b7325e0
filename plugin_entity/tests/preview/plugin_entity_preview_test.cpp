// The preview level in the booted plug-in (a real device, the fixed clock):
// building from graphs, ticking, picking, saving, the switches, the drawing
// read back from the back buffer, the beam and trail objects, the animated
// camera, the common panel's body parts and fuzzed graphs.
#include "plugin_entity_test_support.h"

#include "plugin_entity_dialogs_common.h"
#include "plugin_entity_preview_camera.h"
#include "plugin_entity_preview_level.h"

#include "core_file_saver.h"
#include "core_graphics_camera.h"
#include "core_graphics_linerenderer.h"
#include "core_graphics_spriterenderer.h"
#include "core_graphics_system.h"
#include "core_gui_window.h"
#include "core_test_blocktext.h"
#include "core_test_fuzz.h"
#include "ulmex_test_graphs.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>

using namespace entitytest;

namespace
{
typedef CEngine_EntityManager EM;
typedef CLevel::EntityNode EntityNode;

// A file that cannot be opened gives an empty vector rather than a failure, so a wrong path shows
// only in what the calling test checks afterwards.
std::vector<unsigned char> FileBytes(const char* lpPath)
{
    std::ifstream f(lpPath, std::ios::binary);
    return std::vector<unsigned char>((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

// The lines of a saved file (UTF-16 with its mark, or bytes), tabs and
// line ends taken off.
std::vector<std::wstring> SavedLines(const std::wstring& kPath)
{
    FILE* f = _wfopen(kPath.c_str(), L"rb");
    // The buffer stays empty when the file cannot be opened, and an empty buffer ends as an empty
    // list of lines. Callers therefore cannot tell a missing file from an empty one by this result
    // alone.
    std::vector<unsigned char> b;
    if (f)
    {
        // fgetc returns an int so that the byte 0xFF and EOF stay different values. With a char
        // here, the 0xFF of the UTF-16 mark could end the loop at once.
        int c;
        while ((c = std::fgetc(f)) != EOF)
            b.push_back(static_cast<unsigned char>(c));
        std::fclose(f);
    }
    std::wstring kText;
    // The mark FF FE means low byte first, so the bytes 61 00 become 0x0061, the letter a. The
    // test i + 1 < size leaves out a single byte at the end that has no partner. Without the mark
    // each byte becomes one character.
    if (b.size() >= 2 && b[0] == 0xFF && b[1] == 0xFE)
        for (size_t i = 2; i + 1 < b.size(); i += 2)
            kText += static_cast<wchar_t>(b[i] | (b[i + 1] << 8));
    else
        kText.assign(b.begin(), b.end());
    std::vector<std::wstring> kLines;
    std::wstring kLine;
    // The added line end pushes out a last line that has none of its own. Empty lines are dropped,
    // so a test that compares the whole list does not depend on blank lines or indentation in the
    // file.
    for (wchar_t c : kText + L"\n")
        if (c == L'\n')
        {
            if (!kLine.empty())
                kLines.push_back(kLine);
            kLine.clear();
        }
        else if (c != L'\r' && c != L'\t')
            kLine += c;
    return kLines;
}

void LoadEntityFile(const char* lpPath, Graph& g) { entity_test::LoadGraphFromBytes(FileBytes(lpPath), g); }

// Scene Root -> Entity "top" at p -> Mesh "box" (the editor box).
void BoxGraph(Graph& g, const CMath_Vector3& p)
{
    // Nodes are numbered in the order they are added: the root is 0, the entity 1 and the mesh 2.
    // Several tests use these numbers as literals, for instance to hang a further node on the
    // entity with 1, so a node put in between would break them.
    const unsigned long r = AddNode(g, L"Scene Root");
    const unsigned long e = AddNode(g, L"Entity", r);
    SetText(g, e, L"nodename", L"top");
    SetFloat(g, e, L"vs_position_x", p.x);
    SetFloat(g, e, L"vs_position_y", p.y);
    SetFloat(g, e, L"vs_position_z", p.z);
    // Only the diagonal is written, which makes the entity's axes the world axes: right (1, 0, 0),
    // up (0, 1, 0) and front (0, 0, 1).
    SetFloat(g, e, L"vs_right_x", 1.0f);
    SetFloat(g, e, L"vs_up_y", 1.0f);
    SetFloat(g, e, L"vs_front_z", 1.0f);
    const unsigned long m = AddNode(g, L"Mesh", e);
    SetText(g, m, L"modelfile", L"models\\editor\\box.model");
}

// Accepts a null entity and then returns null, so the result of GetEntity can be passed in
// directly. The result still has to be checked before use where the name may be absent.
EM::CEM_Entity* Child(EntityNode* e, const wchar_t* lpName) { return e ? e->GetEntityComponentByName(lpName) : nullptr; }

// A fixed camera looking along +z from (0, 2, -20) at a point.
struct CFixedView
{
    CGraphics_Camera kCamera;
    int w = 0, h = 0;
    explicit CFixedView(const CMath_Vector3& vAt)
    {
        // The back buffer is read only for its size. The viewport must have the same width and
        // height, or the pixels that At works out would not be the ones the tests read back.
        graphics_test::ReadBackBuffer(Host()->kGraphics.GetDevice(), &w, &h);
        // The angle is pi / 3, which is 60 degrees.
        kCamera.SetFOV(1.0471975f);
        kCamera.SetViewport(static_cast<float>(w), static_cast<float>(h));
        kCamera.SetNearDistance(0.1f);
        kCamera.SetFarDistance(500.0f);
        // The eye is an offset from the point looked at, not a fixed place. For the point (5, 0,
        // 0) it stands at (5, 2, -20), so the distance and the downward tilt are the same in each
        // test.
        kCamera.LookAt(vAt + CMath_Vector3(0.0f, 2.0f, -20.0f), vAt);
        kCamera.SetupCamera();
    }
    POINT At(const CMath_Vector3& p)
    {
        // Takes a world position through the camera matrix and then to screen coordinates, rounded
        // to the nearest pixel. Tests use it to find where a known point of the scene must appear
        // in the back buffer.
        const CMath_Vector3 q = PushInMatrix(p, kCamera.GetCameraMatrix());
        D3DXVECTOR3 s;
        Host()->kGraphics.HomoToScreen(s, q.x, q.y, q.z);
        return POINT{static_cast<LONG>(std::lround(s.x)), static_cast<LONG>(std::lround(s.y))};
    }
};

// Wraps one frame around the callback. A failed BeginScene returns from this function only, so the
// calling test goes on to its pixel checks with nothing drawn. An ASSERT inside the callback
// likewise leaves just the callback, and the frame is still closed by EndScene.
template <class F> void DrawFrame(F fDraw)
{
    CGraphics_System* g = &Host()->kGraphics;
    // The sprite renderer is emptied first so that sprites left from an earlier frame cannot
    // appear in this one and satisfy a pixel check by accident.
    g->GetSpriteRenderer()->Clear();
    g->Clear(0x000000);
    ASSERT_EQ(g->BeginScene(), Res_Ok);
    fDraw();
    // Sprites are rendered after the callback, so those it has added are included, and before
    // EndScene, while drawing is still allowed.
    g->GetSpriteRenderer()->Render();
    g->EndScene();
}

// Reads the colour as 0xRRGGBB. Red must be above 100 and green below 60, which leaves room for
// blending and shading; blue is not looked at, so 0xFF00FF passes as well.
bool Reddish(unsigned long c) { return ((c >> 16) & 0xFF) > 100 && ((c >> 8) & 0xFF) < 60; }
} // namespace

// ---- building ------------------------------------------------------------------

TEST(EntityPreview, NamesAreRepairedAndTheOldTreeGoesLast)
{
    CBooted s;
    CLevel* l = s->GetLevel();
    Graph g;
    BoxGraph(g, CMath_Vector3(0.0f, 0.0f, 0.0f));
    const unsigned long dwNamed = AddNode(g, L"Mesh", 1);
    SetText(g, dwNamed, L"nodename", L"keep");
    ASSERT_EQ(l->CreateFromMemory(&g), Res_Ok);
    EXPECT_STREQ(GetText(&g, 2, L"nodename"), L"") << "a mesh without a name gets an empty one";
    EXPECT_STREQ(GetText(&g, dwNamed, L"nodename"), L"keep");
    EM::CEM_Industry* p = l->GetEntityManager()->GetIndustry();
    EntityNode* lpFirst = l->GetEntity();
    // The free count is taken while one tree exists. Replacing that tree takes nodes and gives the
    // same number back, so an equal count afterwards shows that the old tree was not leaked.
    const unsigned long dwFree = p->kEntities.GetNumFree();
    ASSERT_EQ(l->CreateFromMemory(&g), Res_Ok);
    EXPECT_NE(l->GetEntity(), lpFirst) << "the second tree was built while the first still held its nodes";
    EXPECT_EQ(p->kEntities.GetNumFree(), dwFree) << "one tree taken, one given back";
    // The meshes form a linked list whose next pointer lies in the TNode wrapper, hence the cast.
    // Each mesh must refer to the level's own animation set, as must the entity itself below.
    for (EM::CEM_Entity_Mesh* m = l->GetEntity()->lpMeshes; m; m = static_cast<TNode<EM::CEM_Entity_Mesh>*>(m)->lpNext)
        EXPECT_TRUE(m->hAnimationSet == static_cast<CEngine_AnimationSet*>(l->GetAnimation()));
    EXPECT_TRUE(l->GetEntity()->hAnimationSet == static_cast<CEngine_AnimationSet*>(l->GetAnimation()));
    // A graph that builds nothing: the line, an empty preview, 0.
    Graph kEmpty;
    blocktext::LogCapture kLog;
    EXPECT_EQ(l->CreateFromMemory(&kEmpty), Res_Error);
    EXPECT_TRUE(kLog.Has(L"failed to create graphed entity"));
    EXPECT_EQ(l->GetEntity(), nullptr);
    // The same failure in the update bracket: the old tree destroyed, null.
    ASSERT_EQ(l->CreateFromMemory(&g), Res_Ok);
    const unsigned long dwBefore = p->kEntities.GetNumFree();
    // The captured lines are cleared because the same message is expected again. The line left by
    // the first failure would otherwise make the second check pass whatever BeginEntityUpdate
    // does.
    kLog.kLines.clear();
    EXPECT_EQ(l->BeginEntityUpdate(&kEmpty), nullptr);
    EXPECT_TRUE(kLog.Has(L"failed to create graphed entity"));
    EXPECT_EQ(l->GetEntity(), nullptr);
    EXPECT_GT(p->kEntities.GetNumFree(), dwBefore) << "the old tree went back to the pool";
}

TEST(EntityPreview, OnlyAFullBuildRunsTheEffects)
{
    CBooted s;
    CLevel* l = s->GetLevel();
    Graph g;
    LoadEntityFile("entities\\all_components.entity", g);
    ASSERT_EQ(l->CreateFromMemory(&g), Res_Ok);
    EM::CEM_Entity_Effect* e = Child(l->GetEntity(), L"everything")->lpEffects;
    ASSERT_NE(e, nullptr);
    // Activity is compared with the presence of an instance, so the check holds both where the
    // effect could be created and where it could not.
    EXPECT_EQ(e->IsActive(), e->GetInstance() ? 1 : 0);
    // The bracket works in two steps: BeginEntityUpdate builds the new tree and returns the
    // previous one, and EndEntityUpdate takes that one back. The effects of a tree built this way
    // stay inactive, unlike after CreateFromMemory.
    EntityNode* lpPrevious = l->BeginEntityUpdate(&g);
    EXPECT_NE(lpPrevious, nullptr);
    EXPECT_EQ(l->EndEntityUpdate(lpPrevious), Res_Ok);
    EXPECT_EQ(Child(l->GetEntity(), L"everything")->lpEffects->IsActive(), 0);
}

TEST(EntityPreview, AddEntityCases)
{
    CBooted s;
    CLevel* l = s->GetLevel();
    CLevel::ModelRef hModel;
    Host()->kGraphics.GetModelManager()->CreateResource(hModel, L"models\\editor\\crate_materials.model", 0, 3);
    ASSERT_TRUE(hModel.IsValid());
    CMath_VectorSpace vs;
    vs.Reset();
    vs.kPosition = CMath_Vector3(1.0f, 2.0f, 3.0f);
    EXPECT_EQ(l->AddEntity(nullptr, hModel, 0), Res_Error);
    EXPECT_EQ(l->GetEntity(), nullptr);
    // This creates a handle without loading the model behind it. AddEntity must refuse it just as
    // it refuses the null vector space above, while the loaded model goes through.
    CLevel::ModelRef hUnloaded;
    Host()->kGraphics.GetModelManager()->CreateResourceHandle(hUnloaded, L"models\\editor\\never_loaded.model");
    EXPECT_EQ(l->AddEntity(&vs, hUnloaded, 0), Res_Error);
    // The last argument is the material set. It is 1 here rather than 0 so that the check on the
    // mesh below can tell a value passed on from a default.
    ASSERT_EQ(l->AddEntity(&vs, hModel, 1), Res_Ok);
    ASSERT_NE(l->GetEntity(), nullptr);
    EXPECT_EQ(l->GetEntity()->vsLocal.kPosition.z, 3.0f);
    ASSERT_NE(l->GetEntity()->lpMeshes, nullptr);
    EXPECT_EQ(l->GetEntity()->lpMeshes->dwMaterialSet, 1u);
}

TEST(EntityPreview, AttachmentNodeHangsOnTheLastEqualName)
{
    CBooted s;
    CLevel* l = s->GetLevel();
    Graph g;
    const unsigned long r = AddNode(g, L"Scene Root");
    // Two siblings share the name, as nodes 1 and 2. The attachment has to land on b, the later
    // one, so a search that stopped at the first match would fail here.
    const unsigned long a = AddNode(g, L"Entity", r), b = AddNode(g, L"Entity", r);
    SetText(g, a, L"nodename", L"hand");
    SetText(g, b, L"nodename", L"hand");
    ASSERT_EQ(l->AddAttachmentToGraph(&g, L"hand", L"entities\\part.entity"), Res_Ok);
    unsigned long dwTarget = 0, dwSub = 0;
    // The attachment is appended, so its node is the last in the graph. Its link 0 names the
    // parent it hangs on.
    g.GetNode(g.GetNumItems() - 1)->GetLink(0, &dwTarget, &dwSub);
    EXPECT_EQ(dwTarget, b);
    EXPECT_STREQ(GetText(&g, g.GetNumItems() - 1, L"compositefile"), L"entities\\part.entity");
    EXPECT_EQ(l->AddAttachmentToGraph(&g, L"foot", L"x.entity"), Res_Error);
    // The workspace form takes its node from the design workspace's
    // "Composite Object" template, hung on the same last "hand".
    CGui_NodeWorkspace* w = s->GetEntityDesign()->GetNodeWorkspace();
    ShowGraph(w, g);
    // The count before the call is also the index the appended node will get, which is why n is
    // used as a node index below.
    const unsigned long n = w->GetGraph()->GetNumItems();
    EXPECT_EQ(l->AddAttachmentToGraph(w, L"hand", L"entities\\part.entity"), Res_Ok);
    ASSERT_EQ(w->GetGraph()->GetNumItems(), n + 1);
    w->GetGraph()->GetNode(n)->GetLink(0, &dwTarget, &dwSub);
    EXPECT_EQ(dwTarget, b);
    EXPECT_STREQ(GetText(w->GetGraph(), n, L"compositefile"), L"entities\\part.entity");
    // The cast picks the workspace overload. A bare nullptr would fit the graph form equally well
    // and the call would be ambiguous.
    EXPECT_EQ(l->AddAttachmentToGraph(static_cast<CGui_NodeWorkspace*>(nullptr), L"hand", L"x"), Res_Error);
}

// ---- ticking -------------------------------------------------------------------

namespace
{
// Adds one channel with its keys, given as pairs of time and value, to the group of that name. The
// group is created on first use, so two calls for "top" share one group. Channels are not looked
// up: a second call with the same channel name would add a second channel.
void AddChannel(CEngine_AnimationSet& a, const wchar_t* lpGroup, const wchar_t* lpName,
                std::initializer_list<std::pair<float, float>> kKeys)
{
    CEngine_AnimationSet::CGroup* g = nullptr;
    for (unsigned long i = 0; i < a.GetGroups()->GetNumItems(); ++i)
        if (a.GetGroups()->Get(i)->kName == lpGroup)
            g = a.GetGroups()->Get(i);
    if (!g)
    {
        g = a.GetGroups()->Add();
        g->kName = lpGroup;
    }
    CEngine_AnimationSet::CChannel* c = g->kChannels.Add();
    c->kName = lpName;
    c->dwControllerType = 0;
    for (const auto& k : kKeys)
    {
        TChannelList<float, 4>::SData* d = c->kKeys.Add();
        d->fTime = k.first;
        // A key has four floats. The value goes into the last one and the first three are zero.
        d->fValue[0] = d->fValue[1] = d->fValue[2] = 0.0f;
        d->fValue[3] = k.second;
    }
}
} // namespace

TEST(EntityPreview, AnimatedKindsFollowThePreviewTime)
{
    CBooted s;
    CLevel* l = s->GetLevel();
    CEngine_AnimationSet* a = l->GetAnimation();
    ASSERT_NE(a, nullptr);
    AddChannel(*a, L"top", L"position_x", {{0.0f, 0.0f}, {1.0f, 4.0f}});
    AddChannel(*a, L"top", L"position_y", {{0.0f, 0.0f}});
    AddChannel(*a, L"top", L"position_z", {{0.0f, 0.0f}});
    AddChannel(*a, L"lamp", L"radius", {{0.0f, 1.0f}, {1.0f, 5.0f}});
    Graph g;
    BoxGraph(g, CMath_Vector3(0.0f, 0.0f, 0.0f));
    const unsigned long dwLight = AddNode(g, L"Light", 1);
    SetText(g, dwLight, L"nodename", L"lamp");
    const unsigned long dwArea = AddNode(g, L"Area", 1);
    SetFloat(g, dwArea, L"width", 1.0f);
    ASSERT_EQ(l->CreateFromMemory(&g), Res_Ok);
    // The time is set to 1 second and then applied by a tick of length zero, so the values are
    // read exactly at the second key: 4 for position_x, which runs from 0 to 4, and 5 for the
    // radius, which runs from 1 to 5.
    l->SetCurrentTime(1.0f);
    EXPECT_EQ(l->GetTickCount(), 1.0f);
    l->MoveTime(CMath_Vector3(0.0f, 0.0f, 0.0f), 0.0f);
    EntityNode* e = l->GetEntity();
    EXPECT_NEAR(e->vsLocal.kPosition.x, 4.0f, 1e-3f) << "the entity at its channel's value";
    ASSERT_NE(e->lpLights, nullptr);
    EXPECT_NEAR(e->lpLights->fRadius, 5.0f, 1e-3f) << "the light's radius";
    ASSERT_NE(e->lpAreas, nullptr);
    EXPECT_EQ(e->lpAreas->aabbArea.kMaximum.x, 1.0f) << "areas are not animated";
    a->Destroy();
}

TEST(EntityPreview, TrailCastersSampleOncePerTick)
{
    CBooted s;
    CLevel* l = s->GetLevel();
    Graph g;
    LoadEntityFile("entities\\kyr\\tests\\preview_cases.entity", g);
    ASSERT_EQ(l->CreateFromMemory(&g), Res_Ok);
    EM::CEM_Entity_TrailCaster* t = l->GetEntity()->lpTrailCasters;
    ASSERT_NE(t, nullptr);
    // The samples sit in a ring of 50 and dwHead is the slot written next. Ticks 1 to 49 fill
    // slots 0 to 48 and leave the head at 49; the fiftieth fills slot 49 and returns it to 0. From
    // then on each tick overwrites the oldest sample.
    for (int i = 0; i < 49; ++i)
        l->MoveTime(CMath_Vector3(0.0f, 0.0f, 0.0f), 0.02f);
    EXPECT_EQ(t->dwHead, 49u);
    l->MoveTime(CMath_Vector3(0.0f, 0.0f, 0.0f), 0.02f);
    EXPECT_EQ(t->dwHead, 0u) << "the index wraps from 49 to 0";
    for (const auto& k : t->aSegments)
    {
        EXPECT_EQ(k.vFirst.y, 0.0f);
        EXPECT_NEAR(k.vSecond.y, 1.5f, 1e-5f) << "the end offset along the caster's up";
    }
    // 50 equal samples: 49 degenerate quads, v from 0.02 to 1.0.
    CGraphics_PolygonRenderer::CRenderableObject* o = Host()->kGraphics.GetPolygonRenderer()->AddRenderingObject();
    ASSERT_NE(o, nullptr);
    l->RenderTrails(nullptr, o, CLevel::MaterialRef());
    // A quad joins two neighbouring samples, so 50 samples give 49 quads of 4 vertices, 196 in
    // all. The v coordinate is the sample's number divided by 50: 1 / 50 = 0.02 at the first
    // vertex and 50 / 50 = 1 at vertex 194, a far corner of the last quad.
    ASSERT_EQ(o->GetNumVertices(), 49u * 4u);
    EXPECT_NEAR(o->GetVertex(0)->fV, 0.02f, 1e-5f);
    EXPECT_NEAR(o->GetVertex(48 * 4 + 2)->fV, 1.0f, 1e-5f);
    EXPECT_EQ(o->GetVertex(0)->kPosition.y, o->GetVertex(3)->kPosition.y) << "base(b) and base(a) are equal";
    // A moving caster: the newest sample follows it.
    l->GetEntity()->vsLocal.kPosition = CMath_Vector3(0.0f, 0.0f, 4.0f);
    // This is tick 51, which writes slot 0 again. Slot 1 still holds the sample of tick 2, taken
    // before the entity moved, so its z stays 0.
    l->MoveTime(CMath_Vector3(0.0f, 0.0f, 0.0f), 0.02f);
    EXPECT_EQ(t->aSegments[0].vFirst.z, 4.0f);
    EXPECT_EQ(t->aSegments[1].vFirst.z, 0.0f);
    // The polygon renderer belongs to the host and not to this test, so the object added above is
    // taken out again.
    Host()->kGraphics.GetPolygonRenderer()->RemoveRenderingObject(o);
}

TEST(EntityPreview, RaysFillOneBeamObject)
{
    CBooted s;
    CLevel* l = s->GetLevel();
    Graph g;
    LoadEntityFile("entities\\kyr\\tests\\preview_cases.entity", g);
    ASSERT_EQ(l->CreateFromMemory(&g), Res_Ok);
    l->MoveTime(CMath_Vector3(0.0f, 0.0f, 0.0f), 0.02f);
    SSceneRenderData kData;
    CFixedView v(CMath_Vector3(0.0f, 0.0f, 0.0f));
    kData.lpCamera = &v.kCamera;
    // An arbitrary value other than zero. RenderRays may change the record while it draws, and the
    // check after the call shows that the caller's value is put back.
    kData.dwShadowMode = 7;
    ASSERT_EQ(l->RenderRays(&kData), Res_Ok);
    EXPECT_EQ(kData.dwShadowMode, 7u) << "the record comes back whole";
    CLevel::RenderableObject* b = l->GetBeamObject();
    ASSERT_NE(b, nullptr);
    ASSERT_EQ(b->GetNumVertices(), 4u);
    // The expected corners in order, as y and z: (6, 0), (5, 0), (0, 3) and (0, 4). The beam
    // starts as an edge one unit high at z = 0 and ends as an edge one unit long on the plane y =
    // 0.
    const float kY[4] = {6.0f, 5.0f, 0.0f, 0.0f}, kZ[4] = {0.0f, 0.0f, 3.0f, 4.0f};
    for (unsigned long i = 0; i < 4; ++i)
    {
        EXPECT_EQ(b->GetVertex(i)->kPosition.y, kY[i]) << i;
        EXPECT_EQ(b->GetVertex(i)->kPosition.z, kZ[i]) << i;
        EXPECT_EQ(b->GetVertex(i)->kNormal.y, 1.0f);
        EXPECT_EQ(b->GetVertex(i)->kSecond.x, -1.0f);
    }
    // Two triangles cover the quad and share the diagonal from vertex 0 to vertex 2.
    const unsigned long kIndices[6] = {0, 1, 2, 0, 2, 3};
    ASSERT_EQ(b->GetNumIndices(), 6u);
    for (unsigned long i = 0; i < 6; ++i)
        EXPECT_EQ(*b->GetIndex(i), kIndices[i]);
}

// ---- picking and saving --------------------------------------------------------

TEST(EntityPreview, SelectComparesSourceNodes)
{
    CBooted s;
    CLevel* l = s->GetLevel();
    CGui_NodeWorkspace* w = s->GetEntityDesign()->GetNodeWorkspace();
    Graph g;
    BoxGraph(g, CMath_Vector3(0.0f, 0.0f, 10.0f));
    ShowGraph(w, g);
    ASSERT_EQ(l->CreateFromMemory(w->GetGraph()), Res_Ok);
    // The entity is turned a quarter about y and moved: the ray is taken into its frame.
    CMath_VectorSpace& vs = l->GetEntity()->vsLocal;
    // Right becomes -z and front becomes +x while up is left alone, so the axes stay
    // perpendicular. The box is centred at z = 10 and its face is hit at 9, whichever side is
    // turned to the ray.
    vs.kRight = CMath_Vector3(0.0f, 0.0f, -1.0f);
    vs.kFront = CMath_Vector3(1.0f, 0.0f, 0.0f);
    l->MoveTime(CMath_Vector3(0.0f, 0.0f, 0.0f), 0.0f);
    const CMath_Vector3 o(0.0f, 0.0f, 0.0f), d(0.0f, 0.0f, 1.0f), miss(0.0f, 1.0f, 0.0f);
    // The selection starts at the root, node 0. That is neither the entity's node nor "none", so a
    // miss that changed the selection and a hit that failed to change it would both be noticed.
    w->ActivateNode(0);
    l->Select(o, miss, w);
    EXPECT_EQ(w->GetSelectedNode(), 0u) << "a miss keeps the selection";
    CLevel::RaycastInfo kHit;
    l->Raycast(o, d, &kHit);
    EXPECT_NEAR(kHit.fDistance, 9.0f, 1e-3f) << "the box's face at z = 9";
    l->Select(o, d, w);
    EXPECT_EQ(w->GetSelectedNode(), 1u) << "the hit entity's node";
    // The entity node deleted from the workspace: the hit's node is gone and
    // only its address is compared. Select asks for no active node (-1),
    // which the workspace refuses, so its selection stays where it was.
    ASSERT_EQ(w->DeleteNode(1), Res_Ok);
    // Node 0 is activated again after the deletion, so that the final check starts from a known
    // selection and not from whatever the deletion left.
    w->ActivateNode(0);
    l->Select(o, d, w);
    EXPECT_EQ(w->GetSelectedNode(), 0u) << "no node of the graph is the stale one";
}

TEST(EntityPreview, SavingWritesEntityBlocksAndKeepsTheOldFileOnFailure)
{
    CBooted s;
    CLevel* l = s->GetLevel();
    const std::wstring kPath = Scratch(L"saved.entities");
    // Saving without any entity succeeds and still writes a file, which must then hold no entity
    // block.
    ASSERT_EQ(l->SaveEntityToFile(kPath.c_str()), Res_Ok);
    std::vector<std::wstring> kLines = SavedLines(kPath);
    for (const std::wstring& k : kLines)
        EXPECT_EQ(k.find(L"addentity:"), std::wstring::npos);
    Graph g;
    BoxGraph(g, CMath_Vector3(0.0f, 0.0f, 0.0f));
    ASSERT_EQ(l->CreateFromMemory(&g), Res_Ok);
    ASSERT_EQ(l->SaveEntityToFile(kPath.c_str()), Res_Ok);
    const std::vector<std::wstring> kGood = SavedLines(kPath);
    const std::vector<std::wstring> kExpected = {L"addentity:", L"{", L"}"};
    EXPECT_EQ(kGood, kExpected);
    ASSERT_EQ(l->CreateFromMemory(&g), Res_Ok);
    // The switch is static and so outlives this call. It has to be set back to 0 before anything
    // else is saved, or later saves would fail too.
    CFile_Saver::SetWriteFailureForTests(1);
    EXPECT_EQ(l->SaveEntityToFile(kPath.c_str()), Res_Error);
    CFile_Saver::SetWriteFailureForTests(0);
    EXPECT_EQ(SavedLines(kPath), kGood) << "the old file stays";
}

TEST(EntityPreview, VisibilityTable)
{
    CLevel l;
    // The valid indices are 0 to 12. Each switch goes from 0 to 1 by the setter and back to 0 by
    // the toggle, so the loop leaves the table as it found it.
    for (unsigned long i = 0; i < 13; ++i)
    {
        EXPECT_EQ(l.GetNodeTypeVisibility(i), 0) << i;
        EXPECT_EQ(l.SetNodeTypeVisibility(i, 1), Res_Ok) << i;
        EXPECT_EQ(l.GetNodeTypeVisibility(i), 1) << i;
        EXPECT_EQ(l.ToggleNodeTypeVisibility(i), Res_Ok);
        EXPECT_EQ(l.GetNodeTypeVisibility(i), 0);
    }
    // 13 is the first index past the table, and 0xFFFFFFFF is what -1 becomes as an unsigned long.
    // Setting and toggling report an error, but reading has no error value and returns 0, the same
    // as a switch that is off.
    for (unsigned long i : {13ul, 14ul, 0xFFFFFFFFul})
    {
        EXPECT_EQ(l.SetNodeTypeVisibility(i, 1), Res_Error);
        EXPECT_EQ(l.ToggleNodeTypeVisibility(i), Res_Error);
        EXPECT_EQ(l.GetNodeTypeVisibility(i), 0);
    }
    EXPECT_EQ(l.GetCurrentEditMode(), 0u) << "the edit mode starts at Add";
}

// ---- drawn ---------------------------------------------------------------------

TEST(EntityPreview, AreaAndLightAreDrawnWhereTheyAre)
{
    UseFixedClock();
    CBooted s;
    CLevel* l = s->GetLevel();
    Graph g;
    LoadEntityFile("entities\\kyr\\tests\\preview_cases.entity", g);
    ASSERT_EQ(l->CreateFromMemory(&g), Res_Ok);
    EM::CEM_Entity_Light* lpLight = l->GetEntity()->lpLights;
    ASSERT_NE(lpLight, nullptr);
    // The light is moved away from its entity so that its box and its icon fall on different
    // pixels. The box is expected around the origin and the icon at (5, 0, 0).
    lpLight->vsLocal.kPosition = CMath_Vector3(5.0f, 0.0f, 0.0f);
    l->MoveTime(CMath_Vector3(0.0f, 0.0f, 0.0f), 0.0f);
    CFixedView v(CMath_Vector3(5.0f, 0.0f, 0.0f));
    SSceneRenderData kData;
    kData.lpCamera = &v.kCamera;
    l->SetNodeTypeVisibility(CLevel::Show_Area, 1);
    DrawFrame([&] {
        ASSERT_EQ(l->BeginAreaRendering(), 1);
        l->RenderAreaHierarchy(&kData, nullptr);
        l->EndAreaRendering();
    });
    const POINT c = v.At(CMath_Vector3(11.0f, 0.5f, 0.0f));
    EXPECT_TRUE(Reddish(BackPixel(c.x, c.y))) << std::hex << BackPixel(c.x, c.y);
    // Both points lie 1.3 units from the area's middle at x = 11, just past its edges. They must
    // still have the black of the cleared frame, so an area drawn too wide or in the wrong place
    // fails.
    const POINT left = v.At(CMath_Vector3(9.7f, 0.5f, 0.0f)), right = v.At(CMath_Vector3(12.3f, 0.5f, 0.0f));
    EXPECT_EQ(BackPixel(left.x, left.y), 0u);
    EXPECT_EQ(BackPixel(right.x, right.y), 0u);
    // The light: its box around the entity's origin, its icon at its own place.
    l->SetShowAABB(1);
    l->SetNodeTypeVisibility(CLevel::Show_Light, 1);
    CGraphics_LineRenderer kLines;
    kLines.Create(&Host()->kGraphics);
    DrawFrame([&] {
        l->Render(&kData, nullptr);
        l->RenderHierarchy(&kData, &kLines);
    });
    // Lines are thin and their rounding can differ by a pixel, so a 5 by 5 window around each
    // projected point is searched for a near red pixel instead of testing a single one.
    const POINT e = v.At(CMath_Vector3(3.0f, 3.0f, 0.0f)), o = v.At(CMath_Vector3(0.0f, 0.0f, 0.0f));
    EXPECT_GT(PixelsNear(e.x - 2, e.y - 2, e.x + 3, e.y + 3, 0xFF0000, 40), 0) << "the box's corner at (3, 3, 0)";
    EXPECT_GT(PixelsNear(o.x - 2, o.y - 2, o.x + 3, o.y + 3, 0xFF0000, 40), 0) << "the 0.1 box at the origin";
    const POINT i = v.At(CMath_Vector3(5.0f, 0.0f, 0.0f));
    EXPECT_GT(PixelsNear(i.x - 12, i.y - 12, i.x - 7, i.y - 7, 0xC3E053, 12), 4) << "cell 3's patch";
    kLines.Destroy();
}

TEST(EntityPreview, PhysicsShapesAreDrawnAndMeshesAreNot)
{
    CBooted s;
    CLevel* l = s->GetLevel();
    CFixedView v(CMath_Vector3(0.0f, 0.0f, 0.0f));
    SSceneRenderData kData;
    kData.lpCamera = &v.kCamera;
    const struct
    {
        const wchar_t* lpShape;
        bool bDrawn;
    } kCases[] = {{L"Physics Box", true}, {L"Physics Sphere", true}, {L"Physics Capsule", true}, {L"Physics Mesh", false}};
    for (const auto& k : kCases)
    {
        Graph g;
        BoxGraph(g, CMath_Vector3(0.0f, 0.0f, 0.0f));
        const unsigned long p = AddNode(g, k.lpShape, 1);
        // The same four sizes are set on whichever shape is under test, so one loop body serves
        // the four kinds.
        SetFloat(g, p, L"width", 1.0f);
        SetFloat(g, p, L"height", 1.0f);
        SetFloat(g, p, L"length", 1.0f);
        SetFloat(g, p, L"radius", 0.5f);
        ASSERT_EQ(l->CreateFromMemory(&g), Res_Ok);
        l->MoveTime(CMath_Vector3(0.0f, 0.0f, 0.0f), 0.0f);
        for (int bOn : {0, 1})
        {
            l->SetNodeTypeVisibility(CLevel::Show_Physics, bOn);
            DrawFrame([&] {
                ASSERT_EQ(l->BeginPhysicsRendering(), 1);
                l->RenderPhysicsHierarchy(&kData, nullptr);
                l->EndPhysicsRendering();
            });
            const int iDrawn = PixelsNot(0, 0, v.w, v.h, 0x000000, 8);
            // Comparing two truth values checks both directions at once. Something must be drawn
            // only when the switch is on and the shape is a solid one; in the other cases the
            // whole frame has to stay black.
            EXPECT_EQ(iDrawn > 0, bOn == 1 && k.bDrawn) << (k.bDrawn ? "a solid shape" : "a mesh shape") << ", switch " << bOn;
        }
    }
}

TEST(EntityPreview, TheEntitySwitchKeepsTheHierarchyLines)
{
    UseFixedClock();
    CBooted s;
    CLevel* l = s->GetLevel();
    Graph g;
    LoadEntityFile("entities\\kyr\\tests\\preview_cases.entity", g);
    ASSERT_EQ(l->CreateFromMemory(&g), Res_Ok);
    l->MoveTime(CMath_Vector3(0.0f, 0.0f, 0.0f), 0.0f);
    CFixedView v(CMath_Vector3(5.0f, 0.0f, 0.0f));
    SSceneRenderData kData;
    kData.lpCamera = &v.kCamera;
    CGraphics_LineRenderer kLines;
    kLines.Create(&Host()->kGraphics);
    // The three points lie on one line: the marker at the origin, the child at x = 10, and m at x
    // = 7 between them, away from both, so that only the hierarchy line can be found there.
    const POINT o = v.At(CMath_Vector3(0.0f, 0.0f, 0.0f)), z = v.At(CMath_Vector3(10.0f, 0.0f, 0.0f));
    const POINT m = v.At(CMath_Vector3(7.0f, 0.0f, 0.0f));
    for (int bOn : {1, 0})
    {
        l->SetNodeTypeVisibility(CLevel::Show_Entity, bOn);
        DrawFrame([&] { l->RenderHierarchy(&kData, &kLines); });
        EXPECT_GT(PixelsNear(m.x - 2, m.y - 2, m.x + 3, m.y + 3, 0xFFFFFF, 40), 0) << "the line from zone to cases";
        // The window lies 7 to 12 pixels above and to the left of the child. The white line runs
        // level through the child's centre, so it stays out of the window and the count is that of
        // the icon alone.
        const int iIcon = PixelsNear(z.x - 12, z.y - 12, z.x - 7, z.y - 7, 0xC3E050, 12);
        const int iMarker = PixelsNear(o.x - 2, o.y - 2, o.x + 3, o.y + 3, 0xFF8000, 40);
        if (bOn)
        {
            EXPECT_GT(iIcon, 4) << "cell 0's patch at the child";
            EXPECT_GT(iMarker, 0) << "the orange marker";
        }
        else
        {
            EXPECT_EQ(iIcon, 0);
            EXPECT_EQ(iMarker, 0);
        }
    }
    kLines.Destroy();
}

namespace
{
// What CaptureDraw keeps from the draw calls: how many there were, and the first two material
// parameters and the world matrix of the latest one.
struct SDrawn
{
    int iCalls = 0;
    CMath_Vector4 k0, k1;
    CMath_Matrix4x4 kWorld;
};

// Stands in for the real drawing. The user pointer is the lpUserData of the scene record and must
// point to an SDrawn. The values are copied out, so the test can look at them after
// RenderProjectors has returned.
Result CaptureDraw(void* lpUser, CGraphics_Material*, CEngine_ModelRenderer::SModelRenderDataEx* d, float)
{
    SDrawn* p = static_cast<SDrawn*>(lpUser);
    ++p->iCalls;
    p->k0 = d->kMaterialData.kParams[0];
    p->k1 = d->kMaterialData.kParams[1];
    p->kWorld = d->kModelMatrix;
    return Res_Ok;
}
} // namespace

TEST(EntityPreview, ProjectorsDrawTheBoxWithTheirConstants)
{
    CBooted s;
    CLevel* l = s->GetLevel();
    Graph g;
    LoadEntityFile("entities\\kyr\\tests\\preview_cases.entity", g);
    ASSERT_EQ(l->CreateFromMemory(&g), Res_Ok);
    l->MoveTime(CMath_Vector3(0.0f, 0.0f, 0.0f), 0.0f);
    ASSERT_NE(l->GetEntity()->lpProjectors, nullptr);
    CFixedView v(CMath_Vector3(0.0f, 0.0f, 0.0f));
    SSceneRenderData kData;
    kData.lpCamera = &v.kCamera;
    SDrawn kDrawn;
    kData.lpUserData = &kDrawn;
    kData.lpDrawCallback = &CaptureDraw;
    kData.dwShadowMode = 2;
    DrawFrame([&] { l->RenderProjectors(&kData); });
    EXPECT_EQ(kData.dwShadowMode, 2u) << "the flag word restored";
    ASSERT_GT(kDrawn.iCalls, 0);
    EXPECT_EQ(kDrawn.k0.x, 2.0f);
    EXPECT_EQ(kDrawn.k0.w, 1.0f);
    EXPECT_EQ(kDrawn.k1.y, 1.0f);
    // scale(2, 4, 2) then the move to the projector relative to the camera.
    const CMath_Vector3 c = v.kCamera.GetPosition();
    // The scale sits on the diagonal and the move in elements 12 to 14. With the camera at (0, 2,
    // -20) and the projector at the origin, the move is the negated camera position: -2 in element
    // 13 and 20 in element 14.
    EXPECT_EQ(kDrawn.kWorld.f[0], 2.0f);
    EXPECT_EQ(kDrawn.kWorld.f[5], 4.0f);
    EXPECT_NEAR(kDrawn.kWorld.f[13], -c.y, 1e-4f);
    EXPECT_NEAR(kDrawn.kWorld.f[14], -c.z, 1e-4f);
}

TEST(EntityPreview, ShadowCameraCircles)
{
    UseFixedClock();
    gNow = 2500;
    CBooted s;
    SSceneRenderData kData;
    s->GetLevel()->Render(&kData, nullptr);
    // The clock is moved on before the camera is read. The position must still be the one for
    // 2500, which shows that Render fixes it and that reading it later does not work it out anew.
    gNow = 100000;
    const CMath_Vector3 p = s->GetLevel()->GetShadowRenderer()->GetCamera()->GetPosition();
    EXPECT_NEAR(p.x, 16.0f, 1e-3f);
    EXPECT_NEAR(p.y, 8.0f, 1e-5f);
    EXPECT_NEAR(p.z, 0.0f, 1e-3f);
    EXPECT_EQ(kData.lpShadowCamera, s->GetLevel()->GetShadowRenderer()->GetCamera());
}

// ---- camera --------------------------------------------------------------------


TEST(EntityPreview, AnimatedCamera)
{
    CAnimation_Camera c;
    c.LookAt(CMath_Vector3(0.0f, 1.0f, -4.0f), CMath_Vector3(0.0f, 1.0f, 0.0f));
    c.UpdateAnimations(1.0f);
    EXPECT_EQ(c.GetPosition().z, -4.0f) << "no set: untouched";
    CEngine_AnimationSet a;
    // The y channel runs from 1 to 5 over two seconds, so the update at 2 seconds must give 5. The
    // x and z of the camera have no bound channel and keep what LookAt gave them.
    AddChannel(a, L"camera_0", L"position_y", {{0.0f, 1.0f}, {2.0f, 5.0f}});
    AddChannel(a, L"camera_1", L"position_x", {{0.0f, 9.0f}});
    c.SetAnimation(&a);
    c.LinkAnimations();
    EXPECT_TRUE(c.GetHandle(CAnimation_Camera::Channel_PositionY).IsValid());
    EXPECT_FALSE(c.GetHandle(CAnimation_Camera::Channel_PositionX).IsValid()) << "camera_1 stays unbound";
    c.UpdateAnimations(2.0f);
    EXPECT_NEAR(c.GetPosition().y, 5.0f, 1e-4f);
    EXPECT_EQ(c.GetPosition().x, 0.0f);
    EXPECT_EQ(c.GetPosition().z, -4.0f);
    const CMath_Vector3 f = c.GetFront();
    // The camera turns to (0, 1.5, 0) and not to the point given to LookAt. From (0, 5, -4) the
    // direction is (0, -3.5, 4) before it is normalized, and a dot product of 1 with the front
    // vector means both point the same way.
    const CMath_Vector3 toTarget = Normalize(CMath_Vector3(0.0f, 1.5f, 0.0f) - c.GetPosition());
    EXPECT_NEAR(DotProduct(f, toTarget), 1.0f, 1e-4f) << "still looking at (0, 1.5, 0)";
    const CMath_Vector3 vRight = c.GetRight(), vUp = c.GetUp();
    AddChannel(a, L"camera_0", L"roll", {{0.0f, 0.0f}, {1.0f, 1.5707964f}});
    // A channel added after the first link is not bound yet, so the set has to be linked again
    // before roll can take effect.
    c.LinkAnimations();
    c.UpdateAnimations(0.0f);
    // At 2 seconds the roll is past its last key and holds pi / 2. The position is the same as
    // when vRight was taken, so the roll is the only difference between the two views.
    c.UpdateAnimations(2.0f);
    EXPECT_NEAR(DotProduct(c.GetRight(), vRight), 0.0f, 1e-3f) << "a quarter roll turns right";
    // The absolute value accepts a roll in either direction, since up may end along the old right
    // or against it.
    EXPECT_NEAR(std::fabs(DotProduct(c.GetUp(), vRight)), 1.0f, 1e-3f) << "up goes where right was";
    (void)vUp;
}

// ---- common panel --------------------------------------------------------------

TEST(EntityPreview, BodyAttachmentsFollowTheTable)
{
    const wchar_t* lpNode = nullptr;
    wchar_t sz[MAX_PATH];
    ASSERT_TRUE(CDialog_Common::GetBodyAttachment(4, 0, sz, MAX_PATH, &lpNode));
    EXPECT_STREQ(sz, L"entities\\kyr\\characters\\human\\male\\body\\fat\\pelvis.entity");
    // Index 15 is the last of the sixteen parts. The node name returned with the path is the bone
    // the part hangs on.
    ASSERT_TRUE(CDialog_Common::GetBodyAttachment(5, 15, sz, MAX_PATH, &lpNode));
    EXPECT_STREQ(sz, L"entities\\female_body\\eye_r.entity");
    EXPECT_STREQ(lpNode, L"eye_r");
    EXPECT_FALSE(CDialog_Common::GetBodyAttachment(6, 0, sz, MAX_PATH, &lpNode));
    CBooted s;
    CDialog_Common* c = s->GetCommon();
    Graph g;
    LoadEntityFile("entities\\kyr\\characters\\tests\\body_rig.entity", g);
    const struct
    {
        unsigned long dwKind;
        unsigned long dwAttached;
    } kCases[] = {{0, 16}, {5, 16}, {6, 0}};
    for (const auto& k : kCases)
    {
        // The rig is built afresh for each kind. Parts attached for the previous kind would
        // otherwise still hang on the bones and be counted again.
        ASSERT_EQ(c->GetLevel()->CreateFromMemory(&g), Res_Ok);
        EXPECT_EQ(c->AddBodyAttachments(k.dwKind), Res_Ok);
        unsigned long n = 0;
        for (unsigned long i = 0; i < CDialog_Common::NumBodyAttachments; ++i)
        {
            // Kind 0 is used here only to get the bone's name, whatever kind is being tested. That
            // matters for kind 6, for which the table has no entries and returns false.
            CDialog_Common::GetBodyAttachment(0, i, sz, MAX_PATH, &lpNode);
            EM::CEM_Entity* lpBone = Child(c->GetLevel()->GetEntity(), lpNode);
            ASSERT_NE(lpBone, nullptr) << lpNode;
            n += lpBone->lpEntities ? 1 : 0;
        }
        EXPECT_EQ(n, k.dwAttached) << "kind " << k.dwKind;
    }
    EXPECT_EQ(CDialog_Common().Activate(), Res_Ok) << "before InitGui";
}

TEST(EntityPreview, CommonPanelWindow)
{
    CBooted s;
    CGui_Window* w = Host()->lpMainWindow->AddWindow(77, 0, GWF_Child | GWF_Hidden);
    ASSERT_NE(w, nullptr);
    {
        CDialog_Common c;
        EXPECT_EQ(c.Activate(), Res_Ok);
        EXPECT_FALSE(IsWindowVisible(w->GetHwnd())) << "no window yet: nothing shown";
        ASSERT_EQ(c.InitGui(w), Res_Ok);
        EXPECT_EQ(c.GetWindow(), w);
        EXPECT_TRUE(IsWindowVisible(w->GetHwnd()));
        EXPECT_EQ(c.MessageLoop(w->GetHwnd(), WM_SIZE, 0, 0), Res_Ok);
        EXPECT_EQ(c.MessageLoop(w->GetHwnd(), WM_USER + 5, 0, 0), Res_Error);
        c.Deactivate();
        EXPECT_FALSE(IsWindowVisible(w->GetHwnd()));
        // The window outlives the dialog, which is destroyed at the end of this block. Its message
        // function is taken off first so that no later message is sent to a dialog that is gone.
        w->SetMessageFunction(nullptr, nullptr);
    }
}

// ---- bad input -----------------------------------------------------------------

TEST(EntityPreview, FuzzedGraphsBuildTickAndDraw)
{
    CBooted s;
    CLevel* l = s->GetLevel();
    fuzztest::CMutator kMutator(132, {FileBytes("entities\\kyr\\tests\\preview_cases.entity"),
                                      FileBytes("entities\\all_components.entity"),
                                      FileBytes("entities\\kyr\\characters\\tests\\body_rig.entity")},
                                {});
    CFixedView v(CMath_Vector3(0.0f, 0.0f, 0.0f));
    SSceneRenderData kData;
    kData.lpCamera = &v.kCamera;
    // Each switch is turned on so that the fuzzed graphs reach the drawing code of every node kind
    // that has one.
    for (unsigned long i = 0; i < CLevel::NumVisibilitySwitches; ++i)
        l->SetNodeTypeVisibility(i, 1);
    l->SetShowAABB(1);
    CGraphics_LineRenderer kLines;
    kLines.Create(&Host()->kGraphics);
    fuzztest::CBounds kBounds;
    for (int i = 0; i < 40; ++i)
    {
        kBounds.Begin();
        Graph g;
        entity_test::LoadGraphFromBytes(kMutator.Next(), g);
        // Odd rounds use the full build and even rounds the update bracket, 20 graphs each.
        // BeginEntityUpdate returns null for a graph that builds nothing, so EndEntityUpdate is
        // also run with null here.
        if (i % 2)
        {
            const Result r = l->CreateFromMemory(&g);
            EXPECT_EQ(r == Res_Ok, l->GetEntity() != nullptr) << "a preview, or 0 and none";
        }
        else
            l->EndEntityUpdate(l->BeginEntityUpdate(&g));
        // 100 ticks of 0.02 make two seconds of preview time, enough for the 50 samples of a trail
        // to go round twice before anything is drawn.
        for (int t = 0; t < 100; ++t)
            l->MoveTime(CMath_Vector3(0.0f, 0.0f, 0.0f), 0.02f);
        DrawFrame([&] {
            l->Render(&kData, nullptr);
            l->RenderSpringSystems(&kData);
            l->RenderRays(&kData);
            l->RenderProjectors(&kData);
            l->RenderHierarchy(&kData, &kLines);
            if (l->BeginPhysicsRendering() == 1)
            {
                l->RenderPhysicsHierarchy(&kData, &kLines);
                l->EndPhysicsRendering();
            }
        });
        // The loop stops at the first failure, so the messages belong to one graph and are not
        // buried under those of later rounds. The line renderer is still destroyed after the
        // break.
        if (!kBounds.End(i) || HasFailure())
            break;
    }
    kLines.Destroy();
}
