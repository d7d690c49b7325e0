// The world editor's level editor on the play-size sample level
// (maps\kyr\level_a, every sector active, its own sector locks):
//   - 10,000 SelectEntity picks beside the same CKyr_Level::Raycast calls;
//   - MoveEntities with 2,000 selected beside a plain loop adding the same
//     delta with the same lock test;
//   - RenderEntityInfo over a window of 500 named entities beside a plain
//     loop projecting the same points and drawing the same frames and texts.
// Ratios are peer / ours (higher is better). Best of five rounds; the
// machine is shared, so the figures are noisy.
#include "bench_device.h"

#include "core_file_parser.h"
#include "core_file_saver.h"
#include "core_graphics_camera.h"
#include "core_graphics_font.h"
#include "core_graphics_spriterenderer.h"
#include "core_system_init.h"
#include "core_system_log.h"
#include "plugin_world_editinfo.h"
#include "plugin_world_leveleditor.h"
#include "ulmex_kyr_level.h"
#include "ulmex_kyr_terrain.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace
{
const wchar_t* const Folder = L"maps\\kyr\\level_a";
const int Picks = 10000;
const unsigned long Selected = 2000;
const int Labels = 500;

// The best of iRuns timed calls of each, taking turns, so that a busy
// machine slows both alike.
template <class A, class B> void BestInTurns(int iRuns, A kFirst, B kSecond, double& dFirst, double& dSecond)
{
    // The start value is far above any real run, so the first round replaces it.
    dFirst = dSecond = 1e9;
    for (int r = 0; r < iRuns; ++r)
    {
        const double a = BestTime(1, kFirst), b = BestTime(1, kSecond);
        dFirst = a < dFirst ? a : dFirst;
        dSecond = b < dSecond ? b : dSecond;
    }
}

// The members stand in order of dependence. C++ destroys them in reverse, so the editor goes
// before the locks, the level and the map it was given pointers to. lpSystem is borrowed and must
// be set before Open.
struct SBench
{
    CBenchSystem* lpSystem = nullptr;
    CKyr_WorldInitData kMap;
    CKyr_Level kLevel;
    CKyr_WorldEditInfo kLocks;
    CKyr_LevelEditor kEditor;
};

bool Open(SBench& b)
{
    const std::wstring kFolder = Folder;
    // The tests run from left to right and stop at the first failure. The map data must be loaded
    // first because Create is given a pointer to it, and the level must be created before its
    // entities are loaded.
    if (b.kMap.LoadFromFile((kFolder + L"\\mapinfo.txt").c_str(), nullptr) != Res_Ok ||
        b.kLevel.Create(b.lpSystem, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &b.kMap, nullptr) != Res_Ok ||
        b.kLevel.LoadFromFile((kFolder + L"\\level.level_data").c_str(), nullptr) != Res_Ok)
        return false;
    for (unsigned long r = 0; r < b.kMap.GetNumSectorsPerMapHeight(); ++r)
        for (unsigned long c = 0; c < b.kMap.GetNumSectorsPerMapWidth(); ++c)
            b.kLevel.ActivateSector(c, r);
    b.kLocks.Create(&b.kMap, Folder);
    b.kEditor.SetWorldInitData(&b.kMap);
    b.kEditor.SetLevel(&b.kLevel);
    b.kEditor.SetWorldEditInfo(&b.kLocks);
    b.kEditor.Create(b.lpSystem, nullptr, nullptr, nullptr, &b.kMap);
    return true;
}

// Rays straight down onto the instances, in turn.
std::vector<CMath_Vector3> PickOrigins(CKyr_Level& kLevel)
{
    // Steps through the entities by 7919, a prime, so that successive rays land far apart in the
    // list. Unless the count is a multiple of 7919, each entity comes up once before any repeats:
    // with 10 entities the order is 0, 9, 8, 7 and so on. The largest product, 9999 * 7919, is
    // about 79 million and fits in 32 bits. An empty level gives no origins and never reaches the
    // division by n.
    std::vector<CMath_Vector3> k;
    const unsigned long n = kLevel.GetNumEntities();
    for (int i = 0; n && i < Picks; ++i)
        k.push_back(kLevel.GetIndexedEntity((static_cast<unsigned long>(i) * 7919u) % n)->vsPlacement.kPosition +
                    CMath_Vector3(0.25f, 40.0f, 0.25f));
    return k;
}

void PickFigures(SBench& b)
{
    const std::vector<CMath_Vector3> kOrigins = PickOrigins(b.kLevel);
    const CMath_Vector3 kDown(0.0f, -1.0f, 0.0f);
    int iHits = 0;
    double dOurs = 0.0, dPeer = 0.0;
    BestInTurns(
        7,
        [&] {
            for (const CMath_Vector3& o : kOrigins)
                b.kEditor.SelectEntity(o, kDown, 0);
        },
        [&] {
            // Reset in each run, so that the printed figure is the hits of one pass and not the
            // sum over the rounds.
            iHits = 0;
            for (const CMath_Vector3& o : kOrigins)
            {
                // A new record for each ray. With a shared one, an entity found by an earlier ray
                // could be counted again for a ray that hits nothing.
                CEngine_EntityManager::SEM_RaycastInfo kInfo;
                kInfo.bIgnoreNoRaycast = 0;
                b.kLevel.Raycast(o, kDown, &kInfo);
                iHits += kInfo.lpEntity ? 1 : 0;
            }
        },
        dOurs, dPeer);
    std::printf("%d picks (%d hit): SelectEntity %.4f s, Raycast %.4f s\n", Picks, iHits, dOurs, dPeer);
    std::printf("SelectEntity beside the raycasts: %.3f (target >= 0.9)\n", dPeer / dOurs);
}

void MoveFigures(SBench& b)
{
    // The picks before this may have left a selection, which would count towards the 2,000.
    b.kEditor.DeSelectEntities();
    const CMath_Vector3 kDown(0.0f, -1.0f, 0.0f);
    // The last argument 1 adds to the selection, where the picks above pass 0. A ray that adds
    // nothing just moves on to the next entity, so the loop ends at 2,000 selected or when the
    // entities run out. The number really reached is printed below.
    for (unsigned long i = 0; i < b.kLevel.GetNumEntities() && b.kEditor.GetNumSelectedEntities() < Selected; ++i)
        b.kEditor.SelectEntity(b.kLevel.GetIndexedEntity(i)->vsPlacement.kPosition + CMath_Vector3(0.25f, 40, 0.25f),
                               kDown, 1);
    // The nodes are collected before the timing starts, so the plain loop does not pay for looking
    // them up.
    std::vector<CKyr_LevelEditor::EntityNode*> kNodes;
    for (unsigned long i = 0; i < b.kEditor.GetNumSelectedEntities(); ++i)
        kNodes.push_back(b.kEditor.GetSelectedEntity(i));
    // kOurs calls back(), which needs at least one node.
    if (kNodes.empty())
        return;
    // Back and forth by 0.5 m, so that nothing drifts away.
    int iTurn = 0;
    // MoveEntities takes a target point and not a delta, so the point is worked out from the last
    // selected node's current position on each move. iTurn is shared with the plain loop, but each
    // run makes 20 moves, an even number, so every run starts with +0.5 and ends with -0.5.
    auto kOurs = [&] {
        for (int k = 0; k < 20; ++k)
        {
            const CMath_Vector3 p = kNodes.back()->GetVectorSpace()->kPosition;
            b.kEditor.MoveEntities(p + CMath_Vector3((iTurn++ & 1) ? -0.5f : 0.5f, 0.0f, 0.0f));
        }
    };
    // The plain loop, and the same loop with the transform update every
    // moved node needs before it is drawn or picked again (MoveTime with
    // step 0 under the identity).
    CMath_VectorSpace vsIdentity;
    vsIdentity.Reset();
    auto kPlain = [&](bool bUpdate) {
        for (int k = 0; k < 20; ++k)
        {
            // One delta serves the whole selection, so iTurn advances once per move and not once
            // per node.
            const CMath_Vector3 d((iTurn++ & 1) ? -0.5f : 0.5f, 0.0f, 0.0f);
            for (CKyr_LevelEditor::EntityNode* n : kNodes)
            {
                // p refers to the node's own position, so the assignment moves the node. The lock
                // is tested at the new position, and a locked target leaves that node where it is
                // while the others go on.
                CMath_Vector3& p = n->GetVectorSpace()->kPosition;
                if (!b.kEditor.IsPositionLocked(p + d))
                    p = p + d;
                if (bUpdate)
                    n->MoveTime(0.0f, &vsIdentity);
            }
        }
    };
    double dOurs = 0.0, dPeer = 0.0, dOursAgain = 0.0, dUpdated = 0.0;
    BestInTurns(
        7, kOurs, [&] { kPlain(false); }, dOurs, dPeer);
    BestInTurns(
        7, kOurs, [&] { kPlain(true); }, dOursAgain, dUpdated);
    // MoveEntities was timed in both pairings, and the better time serves both ratios.
    dOurs = dOursAgain < dOurs ? dOursAgain : dOurs;
    std::printf("20 moves of %u selected: MoveEntities %.4f s, plain loop %.4f s, with the update %.4f s\n",
                static_cast<unsigned>(kNodes.size()), dOurs, dPeer, dUpdated);
    // The peer's time is on top, so the target of 0.5 lets MoveEntities take up to twice as long
    // as the plain loop.
    std::printf("MoveEntities beside the plain loop: %.3f (target >= 0.5)\n", dPeer / dOurs);
    std::printf("MoveEntities beside the plain loop with the update: %.3f\n", dUpdated / dOurs);
    b.kEditor.DeSelectEntities();
}

// 500 named boxes in a 25 x 20 grid 5 ... 34 m in front of the camera.
void LabelFigures(SBench& b, TResourceManager<CGraphics_Font>::THandleR& hFont)
{
    // A level of its own on the same map data, so that the labels drawn are those of the 500 boxes
    // and not of the sample level's entities.
    CKyr_Level kLevel;
    kLevel.Create(b.lpSystem, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &b.kMap, nullptr);
    // The level's file form, written into memory as the level's own Save does.
    CFile_Parser kText;
    CFile_Saver kSaver;
    kSaver.SaveToMemory(&kText, 0);
    kSaver.Write(0, L"{");
    std::vector<CMath_Vector3> kPoints;
    for (int i = 0; i < Labels; ++i)
    {
        // The remainder by 25 gives the column and the quotient the row, both 1.5 m apart. Box 27
        // is in column 2 of row 1, at x = 103 and z = 106.5. The grid spans x 100 to 136, which
        // puts the camera's x of 118 in its middle.
        const CMath_Vector3 p(100.0f + (i % 25) * 1.5f, 0.0f, 105.0f + (i / 25) * 1.5f);
        // Kept in step with the names: kPoints[i] is the place of crate_i, and the plain loop
        // relies on this.
        kPoints.push_back(p);
        kSaver.Write(0, L"addcompositeinstance:");
        kSaver.Write(0, L"{");
        kSaver.Write(0, L"addvs:");
        kSaver.Write(0, L"{");
        // The position comes first, then the nine numbers of an unrotated, unscaled set of axes.
        kSaver.Write(0, L"data: %f 0 %f 1 0 0 0 1 0 0 0 1", static_cast<double>(p.x), static_cast<double>(p.z));
        kSaver.Write(0, L"}");
        kSaver.Write(0, L"addcompositefile: entities\\prop.entity");
        kSaver.Write(0, L"addname: crate_%d", i);
        kSaver.Write(0, L"}");
    }
    kSaver.Write(0, L"}");
    kSaver.Close();
    // The text was written up to its end, so reading must go back to the start before Load.
    kText.SetOffset(0);
    kLevel.Load(&kText, nullptr);
    CKyr_LevelEditor kEditor;
    // This editor is given no lock data, unlike the one in Open, since nothing is moved here.
    kEditor.SetWorldInitData(&b.kMap);
    kEditor.SetLevel(&kLevel);
    kEditor.Create(b.lpSystem, nullptr, nullptr, nullptr, &b.kMap);
    CGraphics_Camera kCamera;
    kCamera.SetViewport(640.0f, 480.0f);
    kCamera.Set3D(1);
    kCamera.SetFOV(1.2f);
    kCamera.SetNearDistance(0.1f);
    kCamera.SetFarDistance(500.0f);
    kCamera.LookAt(CMath_Vector3(118.0f, 6.0f, 100.0f), CMath_Vector3(118.0f, 0.0f, 120.0f));
    // Comes after all the settings above. The plain loop reads the finished matrix through
    // GetCameraMatrix.
    kCamera.SetupCamera();
    CKyr_LevelEditor::SSceneRenderData kScene;
    kScene.lpCamera = &kCamera;
    CGraphics_SpriteRenderer* lpSR = b.lpSystem->GetSpriteRenderer();
    CGraphics_Font* lpFont = hFont;
    TResourceManager<CGraphics_Texture>::THandleR hGui;
    // The plain loop's frames use this texture. It is loaded here, outside the timed runs.
    b.lpSystem->GetTextureManager()->CreateResource(hGui, L">textures\\kyr\\gui.dds", 0, 3);
    // 20 frames' labels per timed run, each batch begun anew.
    lpSR->Clear();
    // One untimed frame, drawn to count what it adds to the batch. dwQuads holds vertices, as the
    // printed line says, and not quads.
    kEditor.RenderEntityInfo(&kScene, lpFont);
    const unsigned long dwQuads = lpSR->GetVertices().GetNumItems();
    double dOurs = 0.0, dPeer = 0.0;
    BestInTurns(
        7,
        [&] {
            for (int f = 0; f < 20; ++f)
            {
                lpSR->Clear();
                kEditor.RenderEntityInfo(&kScene, lpFont);
            }
        },
        [&] {
            for (int f = 0; f < 20; ++f)
            {
                lpSR->Clear();
                for (int i = 0; i < Labels; ++i)
                {
                    // The label hangs 2 m above the box's position. The point is taken through the
                    // camera matrix first and then turned into screen coordinates.
                    const CMath_Vector3 h =
                        PushInMatrix(kPoints[i] + CMath_Vector3(0, 2, 0), kCamera.GetCameraMatrix());
                    D3DXVECTOR3 s;
                    b.lpSystem->HomoToScreen(s, h.x, h.y, h.z);
                    wchar_t szText[64];
                    _snwprintf(szText, 64, L"crate_%d %s", i, L"");
                    SFontData kMeasure;
                    TRectangle<float> kLast(0, 0, 0, 0);
                    // The first pass only measures: nothing is drawn and kLast receives the text's
                    // rectangle. The text starts at 0, so its right edge is the width w.
                    kMeasure.bRender = 0;
                    kMeasure.lpRect = &kLast;
                    kMeasure.dwRectIndex = 0xFFFFFFFF;
                    lpFont->RenderAligned(0, 0, 100, 20, &kMeasure, szText);
                    const float w = kLast.x + kLast.width;
                    // The frame reaches 10 units past the text on both sides. With w = 60 it
                    // starts 40 left of the point and is 80 wide, while the text starts 30 left.
                    // It is drawn before the text so that the text lies on top.
                    lpSR->RenderBitmap2x2(hGui, s.x - std::floor(w / 2) - 10, s.y - 20, w + 20, 45, 516, 580, 1, 26, 26,
                                          11, 11);
                    lpFont->Begin();
                    // Hides the outer kText, the parser that holds the level's text, inside this
                    // loop.
                    SFontData kText;
                    lpFont->Render(std::floor(s.x - w / 2), std::floor(s.y) - 7, &kText, szText);
                    lpFont->End();
                }
            }
        },
        dOurs, dPeer);
    lpSR->Clear();
    std::printf("20 frames of labels of %d entities (%lu vertices each): RenderEntityInfo %.5f s, plain loop %.5f s\n",
                Labels, dwQuads, dOurs, dPeer);
    std::printf("RenderEntityInfo beside the plain loop: %.3f (target >= 0.8)\n", dPeer / dOurs);
    // The editor holds a pointer to the level, so it must let go before the level is destroyed.
    kEditor.ForgetLevel();
    kLevel.Destroy();
}
} // namespace

int main()
{
    InitializeCore(GetModuleHandleW(nullptr));
    gbUseHeavyStreaming = 0; // models load with their trees
    HWND hWindow = MakeWindow(L"BenchLevelEditor", 640, 480);
    CBenchSystem kSystem;
    if (kSystem.Create(1, hWindow) != Res_Ok)
    {
        std::printf("no device: nothing measured\n");
        // A machine without a graphics device is not counted as a failure, so the program ends
        // with 0.
        return 0;
    }
    CFile_Saver* lpLog = Log;
    CFile_Saver kQuiet; // never opened: the level's log lines are not what is measured
    // The global Log points to a local object from here on. Every way out below has to put the old
    // pointer back before kQuiet goes out of scope.
    Log = &kQuiet;
    SBench* lpBench = new SBench;
    lpBench->lpSystem = &kSystem;
    if (!Open(*lpBench))
    {
        Log = lpLog;
        std::printf("%ls cannot be opened: run the build first\n", Folder);
        return 0;
    }
    std::printf("%lu entities\n", lpBench->kLevel.GetNumEntities());
    // The order matters little to the picks but much to the moves: picking needs the entities
    // where the file put them, and MoveFigures clears the selection that picking leaves.
    PickFigures(*lpBench);
    MoveFigures(*lpBench);
    TResourceManager<CGraphics_Font>::THandleR hFont;
    kSystem.GetFontManager()->CreateResource(hFont, L">fonts\\minion_13.txt", 0, 3);
    const int iDistance = sc_dRenderingDistance;
    // Only the label run uses this value. The old one is kept in iDistance and put back
    // afterwards.
    sc_dRenderingDistance = 2;
    // Without the font the label figures are left out, while the pick and move figures have
    // already been printed.
    if (hFont.IsValid())
        LabelFigures(*lpBench, hFont);
    sc_dRenderingDistance = iDistance;
    hFont.Destroy();
    // The same order as in LabelFigures: the editor lets go of the level, the level is destroyed,
    // and only then is the memory freed. All of it happens while kSystem still exists.
    lpBench->kEditor.ForgetLevel();
    lpBench->kLevel.Destroy();
    delete lpBench;
    Log = lpLog;
    return 0;
}
