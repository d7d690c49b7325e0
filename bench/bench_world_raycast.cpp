// The world raycast and the world's texts on the small level, each beside
// the same steps called straight in the same run:
// - the client's mouse ray (flags 0x18) through CKyr_World::Raycast with
//   2,000 static crates and 200 creatures, beside a plain loop over the
//   three steps it is made of: the level's ray, the 200 box tests and the
//   terrain ray (target plain / ours >= 0.9);
// - 200 floating texts and 50 speech boxes a frame through
//   RenderSimpleMessages and RenderMessages, beside the same font and
//   sprite calls issued straight with the places worked out beforehand
//   (target straight / ours >= 0.8).
// Run in the run folder (it reads maps\kyr\level_small and the fonts). The
// machine is shared: each figure is the best of seven rounds taken in turn.
#include "bench_device.h"

#include "ulmex_kyr_world.h"

#include "ulmex_kyr_test_creatures.h"

#include "core_file_parser.h"
#include "core_graphics_font.h"
#include "core_graphics_formattedtext.h"
#include "core_graphics_spriterenderer.h"
#include "core_graphics_texture.h"
#include "core_math_system.h"
#include "core_system_init.h"
#include "ulmex_physics_system.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace
{
const int kStatics = 2000;
const int kCreatures = 200;
// Serves both as the number of rays made and as the divisor of the timings, so the figures are per
// ray.
const int kRays = 2000;
const int kFloating = 200;
const int kSpeech = 50;
const int kFrames = 20;

// Times both sides in alternation and keeps the minimum of each. A slow spell of the machine then
// tends to hit both, and one quiet round is enough for a good figure. Both callables must return
// seconds per ray or per frame.
template <class F, class G> void BestPair(F kOurs, G kPeer, double& fOurs, double& fPeer)
{
    fOurs = fPeer = 1e9;
    for (int r = 0; r < 7; ++r)
    {
        fOurs = std::min(fOurs, kOurs());
        fPeer = std::min(fPeer, kPeer());
    }
}

// The ratio is peer time over our time, so above 1 means ours is faster. With ours at 0.010 ms and
// the peer at 0.009 ms it prints 0.90x.
void Report(const char* lpLabel, double fOurs, double fPeer, const char* lpPeer, double fTarget)
{
    std::printf("%s: ours %9.4f ms   %s %9.4f ms   ratio %.2fx (target >= %.1fx)\n", lpLabel, fOurs * 1e3, lpPeer,
                fPeer * 1e3, fPeer / fOurs, fTarget);
}

// Draws from the shared std::rand sequence that PlaceEntities seeds. Adding or removing a call
// shifts every later position, which changes the scene and makes figures hard to compare with
// earlier runs.
float Random(float a, float b) { return a + (b - a) * static_cast<float>(std::rand()) / RAND_MAX; }

// The crate: an entity with the sample crate's mesh.
kyrtest::CCreatureGraph CrateGraph()
{
    // Builds a chain of three nodes, root, entity and mesh, each linked to the one before through
    // the id that Node returned. Of the entity's axes just the diagonal is written, with ones.
    kyrtest::CCreatureGraph g;
    const unsigned long r = g.Node(L"Scene Root");
    g.Text(r, L"scriptfile", L"");
    const unsigned long e = g.Node(L"Entity", {{0, r}});
    g.Text(e, L"nodename", L"crate").Float(e, L"vs_right_x", 1).Float(e, L"vs_up_y", 1).Float(e, L"vs_front_z", 1);
    const unsigned long m = g.Node(L"Mesh", {{0, e}});
    g.Text(m, L"modelfile", L"models\\crate.model").Text(m, L"nodename", L"body");
    return g;
}

// Turns the text into the bytes of a UTF-16 little-endian file in memory and loads the object from
// that, so the level text needs no file on disk.
Result LoadWide(CFile_IOObject& kObject, const std::wstring& kText)
{
    std::vector<unsigned char> kBytes = {0xFF, 0xFE};
    for (wchar_t c : kText)
    {
        // Line ends become CR LF, as in a Windows text file: a newline is stored as 0D 00 0A 00,
        // and the letter A as 41 00.
        if (c == L'\n')
            kBytes.insert(kBytes.end(), {'\r', 0});
        kBytes.push_back(static_cast<unsigned char>(c & 0xFF));
        kBytes.push_back(static_cast<unsigned char>(c >> 8));
    }
    CFile_Parser kParser;
    // The byte vector stays alive until Load has returned, so the parser can read from it
    // throughout.
    kParser.AddMemory(kBytes.data(), static_cast<unsigned long>(kBytes.size()));
    return kObject.Load(&kParser, nullptr);
}

class CBenchWorld : public CKyr_World
{
public:
    using CKyr_World::lpGuiRenderer;
};

// Holds the level and what it depends on. The world is declared after the physics and animation
// systems because members are destroyed in reverse order, so the world goes before the systems it
// was given pointers to.
struct SScene
{
    CBenchSystem* lpSystem = nullptr;
    CPhysics_System kPhysics;
    CEngine_Animation_System kAnimations;
    std::unique_ptr<CBenchWorld> lpWorld;
    // Plain pointers to entities made by the level; they are not to be used once lpWorld has been
    // reset.
    std::vector<CKyr_DynamicEntity*> kCreatureList;

    // Reads the terrain height under a point; the y passed in is just a placeholder. The height
    // data must have been loaded, so Create does that before anything is placed.
    float Ground(float x, float z)
    {
        CKyr_TerrainHeights::SRaycastInfo k;
        lpWorld->GetTerrainHeights()->GetHeightAtPosition(CMath_Vector3(x, 0, z), &k);
        return k.kPosition.y;
    }
    bool Create(CBenchSystem& s)
    {
        lpSystem = &s;
        gbUseHeavyStreaming = 0;
        Physics_SetApplicationId("");
        kPhysics.Create(CMath_Vector3(0, -9.81f, 0));
        lpWorld.reset(new CBenchWorld);
        lpWorld->SetGraphicsSystem(&s);
        lpWorld->SetPhysicsSystem(&kPhysics);
        CKyr_WorldInitData* lpInit = lpWorld->GetWorldInitData();
        // The order matters: the map info is read first, the height field is created from it, and
        // then its values are loaded. The chain stops at the first failure, and main then reports
        // that the level did not load.
        if (lpInit->LoadFromFile(L"maps\\kyr\\level_small\\mapinfo.txt", nullptr) != Res_Ok ||
            lpWorld->GetTerrainHeights()->Create(lpInit) != Res_Ok ||
            lpWorld->GetTerrainHeights()->LoadFromFile(L"maps\\kyr\\level_small\\level.terrain_height", nullptr) !=
                Res_Ok)
            return false;
        lpWorld->GetLevel()->Create(&s, nullptr, &kPhysics, nullptr, nullptr, &kAnimations, nullptr, lpInit,
                                    lpWorld->GetCreatureManager());
        return PlaceEntities();
    }
    // Places the crates and creatures on the terrain. The crate graph is used twice: written to a
    // temporary file that the statics name, and passed directly from memory for the creatures.
    bool PlaceEntities()
    {
        kyrtest::CCreatureGraph g = CrateGraph();
        wchar_t szFolder[MAX_PATH];
        GetTempPathW(MAX_PATH, szFolder);
        const std::wstring kFile = std::wstring(szFolder) + L"bench_world_raycast.entity";
        kyrtest::CCreatureFile::SaveText(kFile, g.Written(L""));
        const float w = lpWorld->GetWorldInitData()->GetMapFloatWidth(),
                    h = lpWorld->GetWorldInitData()->GetMapFloatHeight();
        // A fixed seed gives the same crates, creatures, rays and texts on each run with the same
        // runtime library.
        std::srand(114);
        std::wstring t = L"\t{\n";
        wchar_t szLine[256];
        for (int i = 0; i < kStatics; ++i)
        {
            // Positions stay one unit inside the map's edge, so the height lookup has terrain
            // beneath it.
            const float x = Random(1, w - 1), z = Random(1, h - 1);
            _snwprintf(szLine, 256, L"%f %f %f", x, Ground(x, z), z);
            // Each crate is one text block: its position followed by nine numbers for unrotated
            // axes. Every fifth one gets the flag line, which makes 400 of the 2,000.
            t += L"\taddcompositeinstance:\n\t\t{\n\t\taddvs:\n\t\t\t{\n\t\t\tdata: " + std::wstring(szLine) +
                 L" 1 0 0 0 1 0 0 0 1\n\t\t\t}\n\t\taddcompositefile: " + kFile + L"\n\t\taddname: \n" +
                 (i % 5 == 0 ? L"\t\taddflag: colider\n" : L"") + L"\t\t}\n";
        }
        // The crates are loaded in one go from the finished text, before the sectors are activated
        // below.
        if (LoadWide(*lpWorld->GetLevel(), t + L"\t}\n") != Res_Ok)
            return false;
        const CKyr_WorldInitData* lpInit = lpWorld->GetWorldInitData();
        // Activates the whole map by hand, column first in the call, so that the rays meet loaded
        // sectors wherever they fall.
        for (unsigned long r = 0; r < lpInit->GetNumSectorsPerMapHeight(); ++r)
            for (unsigned long c = 0; c < lpInit->GetNumSectorsPerMapWidth(); ++c)
                lpWorld->GetLevel()->ActivateSector(c, r);
        for (int i = 0; i < kCreatures; ++i)
        {
            CMath_VectorSpace vs;
            vs.Reset();
            const float x = Random(1, w - 1), z = Random(1, h - 1);
            vs.kPosition = CMath_Vector3(x, Ground(x, z), z);
            // The ids run from 1000 to 1199, one per creature, so the lookup by id below finds the
            // entity just added.
            CKyr_DynamicEntity* e = lpWorld->GetLevel()->AddDynamicEntity(g.kGraph, 1000 + i, vs, 0);
            if (!e)
                return false;
            CKyr_DynamicEntity::CreatureNode* n = lpWorld->GetLevel()->CreateDynamicEntityCreatureData(e->GetID());
            // Gives the creature 10 of 10 health, so that it counts as living.
            if (n)
                n->kCreatureData.iHealth = n->kCreatureData.iHealthMax = 10;
            kCreatureList.push_back(e);
        }
        return true;
    }
};

// Mouse rays: from a camera 12 m above the ground through random points
// near it, as the client casts them every frame.
struct SRay
{
    // The direction has length 1, so a hit distance along it is in world units and can be compared
    // with the limit of 50.
    CMath_Vector3 o, d;
};

// Makes the rays once so that both sides cast the same ones, and so that the height lookups stay
// out of the timing.
std::vector<SRay> MouseRays(SScene& s)
{
    std::vector<SRay> k;
    for (int i = 0; i < kRays; ++i)
    {
        const float x = Random(20, 120), z = Random(20, 76);
        // The eye is 12 above the ground and 8 back in z, and the target lies up to 6 to either
        // side of the centre. With flat ground at 0, centre (50, 40) and no offset, the eye is
        // (50, 12, 32), the target (50, 0, 40) and the direction about (0, -0.83, 0.55).
        const CMath_Vector3 o(x, s.Ground(x, z) + 12.0f, z - 8.0f);
        const CMath_Vector3 t(x + Random(-6, 6), s.Ground(x, z), z + Random(-6, 6));
        k.push_back({o, Normalize(t - o)});
    }
    return k;
}

// The three steps straight: the level's ray with the scripted switch, the
// boxes of every living creature, the terrain with the caller's limit.
float PlainRay(SScene& s, const SRay& r, bool bMeshes = false)
{
    CEngine_EntityManager::SEM_RaycastInfo kLevel;
    kLevel.bOnlyScripted = 1;
    s.lpWorld->GetLevel()->Raycast(r.o, r.d, &kLevel);
    // A negative value stands for no hit yet, which is why the comparisons below also accept a
    // distance when fBest < 0. Say the level gives nothing, a box is hit at 14 and the ground at
    // 13.2: fBest goes from -1 to 14 to 13.2.
    float fBest = kLevel.lpEntity ? kLevel.fDistance : -1.0f;
    for (CKyr_DynamicEntity* e : s.kCreatureList)
    {
        // The box is 1 wide and 2 high, with the creature's position at the centre of its base.
        const CMath_Vector3 p = e->GetEntity()->GetVectorSpace()->kPosition;
        const CMath_AABB kBox(p - CMath_Vector3(0.5f, 0, 0.5f), p + CMath_Vector3(0.5f, 2, 0.5f));
        float d = CMath_System::DistanceToAABB(r.o, r.d, kBox, nullptr);
        // The mesh is tried whenever the box does not improve on the best hit so far, which
        // includes a box hit farther away. With fBest at 10 and the box at 12, the mesh test still
        // runs.
        if (bMeshes && !(d > 0 && (d < fBest || fBest < 0)))
        {
            // The mesh test the world makes when the box gives nothing.
            CKyr_Level::EntityNode* n = e->GetEntity();
            const CMath_VectorSpace& vs = *n->GetVectorSpace();
            // The mesh test works in the entity's own space. The direction is found by
            // transforming two points of the ray and subtracting them, so the entity's position
            // cancels out and just its rotation acts on the direction.
            const CMath_Vector3 o = vs.GetLocalPosition(r.o);
            CEngine_EntityManager::SEM_RaycastInfo kMesh;
            n->Raycast(o, vs.GetLocalPosition(r.o + r.d) - o, &kMesh, nullptr);
            d = kMesh.fDistance;
        }
        if (d > 0 && (d < fBest || fBest < 0))
            fBest = d;
    }
    CKyr_TerrainHeights::SRaycastInfo kGround;
    // Must equal the fMaxLength that BenchRaycast gives the world, or the two sides would search
    // different lengths of terrain.
    kGround.fMaxDistance = 50.0f;
    s.lpWorld->GetTerrainHeights()->Raycast(r.o, r.d, &kGround);
    if (kGround.fDistance > 0 && (kGround.fDistance < fBest || fBest < 0))
        fBest = kGround.fDistance;
    return fBest;
}

void BenchRaycast(SScene& s)
{
    const std::vector<SRay> kRayList = MouseRays(s);
    // Collects the distances from both sides and is printed at the end, so the compiler cannot
    // discard the raycasts as unused work.
    double fSum = 0;
    auto kOurs = [&] {
        const double t0 = Now();
        for (const SRay& r : kRayList)
        {
            CKyr_World::SRaycastInfo k;
            k.fMaxLength = 50.0f;
            s.lpWorld->Raycast(r.o, r.d, k, CKyr_World::Raycast_MouseRay);
            fSum += k.fDistance;
        }
        return (Now() - t0) / kRays;
    };
    auto kPeer = [&] {
        const double t0 = Now();
        for (const SRay& r : kRayList)
            fSum += PlainRay(s, r);
        return (Now() - t0) / kRays;
    };
    double fOurs = 0, fPeer = 0;
    BestPair(kOurs, kPeer, fOurs, fPeer);
    Report("mouse ray (0x18), 2,000 statics and 200 creatures", fOurs, fPeer, "three steps", 0.9);
    // The same with the mesh test of every creature whose box gives no hit,
    // which the world makes and the three steps leave out (no target).
    auto kPeerMeshes = [&] {
        const double t0 = Now();
        for (const SRay& r : kRayList)
            fSum += PlainRay(s, r, true);
        return (Now() - t0) / kRays;
    };
    // Our side is timed again and not reused from above, so that both figures of this ratio come
    // from rounds taken side by side.
    BestPair(kOurs, kPeerMeshes, fOurs, fPeer);
    std::printf("mouse ray, beside the three steps with the mesh fallback: ours %9.4f ms   plain %9.4f ms   ratio "
                "%.2fx\n",
                fOurs * 1e3, fPeer * 1e3, fPeer / fOurs);
    std::printf("   (checksum %.1f)\n", fSum);
}

// ---- Texts -----------------------------------------------------------------

struct STexts
{
    // Owns the speech texts. The world receives raw pointers to them in FillTexts, so this object
    // has to outlive the frames being drawn.
    std::vector<std::unique_ptr<CGraphics_FormattedText>> kFormatted;
    // What the straight path issues: the places of the floating texts and
    // the boxes of the speech boxes.
    std::vector<CMath_Vector3> kFloatingPlaces;
    // Runs parallel to kFloatingPlaces: the same index belongs to the same message.
    std::vector<float> kFloatingAlpha;
    std::vector<CKyr_World::SMessageBox> kBoxes;
};

// Adds the texts to the world, then works out where the visible ones land on the screen. This is
// done once and outside the timing, so the straight path pays for drawing alone.
void FillTexts(SScene& s, CGraphics_Camera& kCamera, STexts& t)
{
    CKyr_World& w = *s.lpWorld;
    const CMath_Vector3 e = kCamera.GetPosition();
    for (int i = 0; i < kFloating; ++i)
    {
        // The camera in BenchTexts looks along +z, so offsets of 6 to 40 in z put the texts in
        // front of it.
        const CMath_Vector3 p = e + CMath_Vector3(Random(-8, 8), Random(-2, 2), Random(6, 40));
        // Every seventh message has the longer word, 29 of 200, and every ninth is passed 1 as its
        // last argument, 23 of 200.
        w.AddSimpleMessage(i % 7 ? L"123" : L"Critical!", 2.0f, p, i % 9 == 0 ? 1 : 0);
        // The message just added is the last in the list. Its life is spread over 0.2 to 1.8 of
        // the 2.0 seconds given, so the texts do not all sit at the same stage.
        CKyr_World::SSimpleMessage* m = w.GetSimpleMessages()->Get(w.GetSimpleMessages()->GetNumItems() - 1);
        m->fLife = Random(0.2f, 1.8f);
    }
    for (int i = 0; i < kSpeech; ++i)
    {
        t.kFormatted.emplace_back(new CGraphics_FormattedText);
        // Every speech text has the same sentence in the same 120 by 200 area, so their layout
        // cost is alike.
        t.kFormatted.back()->Create(w.GetDocumentFont(), TRectangle<float>(0, 0, 120, 200), nullptr,
                                    L"Well met, traveller. The road north is closed.");
        w.AddMessage(t.kFormatted.back().get(), 5.0f, e + CMath_Vector3(Random(-8, 8), Random(-1, 2), Random(6, 40)));
    }
    for (unsigned long i = 0; i < w.GetSimpleMessages()->GetNumItems(); ++i)
    {
        float x = 0, y = 0, a = 0;
        if (w.GetSimpleMessagePlacement(*w.GetSimpleMessages()->Get(i), &kCamera, x, y, a))
        {
            // The z component carries the message's index and not a depth. StraightTexts casts it
            // back to find the text; whole numbers this small are exact in a float.
            t.kFloatingPlaces.push_back(CMath_Vector3(x, y, static_cast<float>(i)));
            t.kFloatingAlpha.push_back(a);
        }
    }
    for (unsigned long i = 0; i < w.GetMessages()->GetNumItems(); ++i)
    {
        CKyr_World::SMessageBox b;
        if (w.GetMessageBox(*w.GetMessages()->Get(i), &kCamera, b))
            t.kBoxes.push_back(b);
    }
}

// Issues the drawing calls directly from the stored places: first the speech boxes with their
// text, then the floating texts in two passes, one per font.
void StraightTexts(SScene& s, STexts& t)
{
    CKyr_World& w = *s.lpWorld;
    CGraphics_SpriteRenderer* sr = s.lpSystem->GetSpriteRenderer();
    sr->SetRenderState(CGraphics_SpriteRenderer::RDS_BlendMode, 1);
    for (size_t i = 0; i < t.kBoxes.size(); ++i)
    {
        const CKyr_World::SMessageBox& b = t.kBoxes[i];
        sr->RenderBitmap2x2(w.GetGuiTexture(), b.kBox.x, b.kBox.y, b.kBox.width, b.kBox.height, 256, 24, b.fAlpha, 30,
                            30, 12, 12);
        CGraphics_Font* f = w.GetDocumentFont();
        f->Begin();
        f->RenderFormattedTextFaded(b.fTextX, b.fTextY, t.kFormatted[i].get(), b.fAlpha, 0);
        f->End();
    }
    SFontData kFont;
    kFont.dwFlags = FDF_CenterX;
    // Going through the list once per font means Begin and End are called once for the small texts
    // and once for the large ones, instead of switching fonts from message to message.
    for (int bLarge = 0; bLarge < 2; ++bLarge)
    {
        CGraphics_Font* f = bLarge ? w.GetTitleFont() : w.GetMessageFont();
        f->Begin();
        for (size_t i = 0; i < t.kFloatingPlaces.size(); ++i)
        {
            const CKyr_World::SSimpleMessage* m =
                w.GetSimpleMessages()->Get(static_cast<unsigned long>(t.kFloatingPlaces[i].z));
            if ((m->bLarge == 1) != (bLarge == 1))
                continue;
            // Large messages are red and the others white; the alpha is the one worked out in
            // FillTexts.
            kFont.Color =
                bLarge ? CMath_Color(1, 0.1f, 0.1f, t.kFloatingAlpha[i]) : CMath_Color(1, 1, 1, t.kFloatingAlpha[i]);
            f->Render(t.kFloatingPlaces[i].x, t.kFloatingPlaces[i].y, &kFont, m->szText);
        }
        f->End();
    }
}

void BenchTexts(SScene& s)
{
    CKyr_World& w = *s.lpWorld;
    CGraphics_System& g = *s.lpSystem;
    g.GetFontManager()->CreateResource(w.GetDocumentFont(), L">fonts\\minion_13.txt", 0, 3);
    g.GetFontManager()->CreateResource(w.GetMessageFont(), L">fonts\\minion_14.txt", 0, 3);
    g.GetFontManager()->CreateResource(w.GetTitleFont(), L">fonts\\minion_48.txt", 0, 3);
    g.GetTextureManager()->CreateResource(w.GetGuiTexture(), L">textures\\kyr\\gui.dds", 0, 3);
    // Without these resources the texts could not be drawn as intended, so the function leaves
    // before anything is timed.
    if (!w.GetDocumentFont().IsValid() || !w.GetGuiTexture().IsValid())
    {
        std::printf("fonts or GUI texture missing: texts not measured (run in the run folder)\n");
        return;
    }
    CGraphics_Camera kCamera;
    kCamera.SetViewport(g.GetViewWidth(), g.GetViewHeight());
    kCamera.Set3D(1);
    kCamera.SetFOV(1.2f);
    kCamera.SetNearDistance(0.1f);
    kCamera.SetFarDistance(500.0f);
    // The eye stands 2 above the ground and looks straight along +z, the direction in which
    // FillTexts spreads the texts. SetupCamera has to follow the settings, because the placements
    // are computed from this camera.
    const CMath_Vector3 e(40.0f, s.Ground(40.0f, 10.0f) + 2.0f, 10.0f);
    kCamera.LookAt(e, e + CMath_Vector3(0, 0, 10));
    kCamera.SetupCamera();
    int bChanged = 0;
    w._ProcessSectors(e, 0.016f, bChanged);
    STexts t;
    FillTexts(s, kCamera, t);
    SSceneRenderData kScene;
    kScene.lpCamera = &kCamera;
    CGraphics_SpriteRenderer* sr = g.GetSpriteRenderer();
    auto kFrame = [&](bool bOurs) {
        const double t0 = Now();
        for (int f = 0; f < kFrames; ++f)
        {
            // Empties the batch so that a frame does not carry the sprites of the one before.
            // There is no clear after the last frame, so the vertex count printed below belongs to
            // the last straight frame, the side BestPair calls second.
            sr->Clear();
            if (bOurs)
            {
                w.RenderMessages(&kScene);
                w.RenderSimpleMessages(&kScene);
            }
            else
                StraightTexts(s, t);
        }
        return (Now() - t0) / kFrames;
    };
    double fOurs = 0, fPeer = 0;
    BestPair([&] { return kFrame(true); }, [&] { return kFrame(false); }, fOurs, fPeer);
    Report("200 floating texts + 50 speech boxes a frame", fOurs, fPeer, "straight", 0.8);
    std::printf("   (%u floating and %u boxes in view, %lu sprite vertices)\n",
                static_cast<unsigned>(t.kFloatingPlaces.size()), static_cast<unsigned>(t.kBoxes.size()),
                sr->GetVertices().GetNumItems());
}
} // namespace

int main()
{
    InitializeCore(GetModuleHandleW(nullptr));
    HWND hWindow = MakeWindow(L"BenchWorldRaycast", 640, 480);
    CBenchSystem s;
    if (s.Create(1, hWindow) != Res_Ok)
    {
        // A missing device or level is reported and still exits with 0, so a machine that cannot
        // run the bench does not count as a failure.
        std::printf("no device: not measured\n");
        return 0;
    }
    SScene kScene;
    if (!kScene.Create(s))
    {
        std::printf("the small level did not load: run in the run folder\n");
        return 0;
    }
    BenchRaycast(kScene);
    BenchTexts(kScene);
    // The world was given a pointer to the physics system, so it is released before that system is
    // destroyed.
    kScene.lpWorld.reset();
    kScene.kPhysics.Destroy();
    return 0;
}
