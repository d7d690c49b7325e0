// The level's passes over trees with loaded models and sounds: Render seen
// through the draw recorder (the window, the static and dynamic passes, the
// frustum test of dynamic roots) and through the sort renderer's layers
// (the draw flags and layer 1 for alpha-blended roots); a window drawn into
// a render target and read back; the raycast filters, nearest hit and tag
// on box models; the model cache refreshed by a second request; and the
// volume and pan the sound pass leaves in the sound buffers.
#include "ulmex_kyr_test_filemanager.h"
#include "ulmex_kyr_test_level.h"
#include "ulmex_kyr_test_pixels.h"

#include "core_graphics_camera.h"
#include "core_graphics_rendertarget.h"
#include "core_test_files.h"
#include "core_test_graphics.h"
#include "core_test_rendermaterials.h"
#include "core_test_sounddevice.h"
#include "ulmex_scenedata.h"
#include "ulmex_sortrenderer.h"

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

using namespace kyrtest;

namespace
{
typedef CEngine_EntityManager EM;
typedef CKyr_Level::EntityNode EntityNode;

// One node of a composite graph: its parent's index (-1 for the root), its
// type and its arguments (name, type, data).
struct SGraphArg
{
    std::wstring kName;
    const wchar_t* lpType;
    std::wstring kData;
};
struct SGraphNode
{
    // GraphText writes this number as the first operand of addlink, and writes no addlink at all
    // for a negative one.
    int iParent;
    const wchar_t* lpType;
    std::vector<SGraphArg> kArgs;
};

// A node's index is its place in kNodes, because the blocks are written in that order. Inserting a
// node before others therefore shifts the iParent values that the later ones need.
std::wstring GraphText(const std::vector<SGraphNode>& kNodes)
{
    std::wstring t = L"{\r\n";
    for (const SGraphNode& n : kNodes)
    {
        t += L"addnode:\r\n{\r\n";
        if (n.iParent >= 0)
            t += L"addlink: " + std::to_wstring(n.iParent) + L" 0\r\n";
        // The argument count goes ahead of the addarg blocks, so it is taken from kArgs itself and
        // cannot disagree with the loop below.
        t += L"addnodedata:\r\n{\r\nname: " + std::wstring(n.lpType) + L"\r\narguments: " +
             std::to_wstring(n.kArgs.size()) + L"\r\n";
        for (const SGraphArg& a : n.kArgs)
            t += L"addarg:\r\n{\r\nsetname: " + a.kName + L"\r\nsettype: " + a.lpType + L"\r\nsetdata: " + a.kData +
                 L"\r\n}\r\n";
        t += L"}\r\n}\r\n";
    }
    return t + L"}\r\n";
}


// A root, an entity named "body" with unit axes at the root's origin, and
// one component under it.
std::wstring OneComponent(const SGraphNode& kComponent)
{
    // The parent is node 0, the scene root. The twelve axis values are appended to the name
    // argument below.
    SGraphNode kEntity = {0, L"Entity", {{L"nodename", L"char", L"body"}}};
    const wchar_t* const kAxes[] = {L"vs_position", L"vs_right", L"vs_up", L"vs_front"};
    for (int a = 0; a < 4; ++a)
        for (int k = 0; k < 3; ++k)
        {
            static const wchar_t* const kSuffix[] = {L"_x", L"_y", L"_z"};
            // The first row (a = 0) is the position and stays zero, since k + 1 is never 0. The
            // others get a single 1: a = 1 sets vs_right_x, a = 2 vs_up_y and a = 3 vs_front_z.
            kEntity.kArgs.push_back(
                {std::wstring(kAxes[a]) + kSuffix[k], L"float", a == k + 1 ? L"1.000000" : L"0.000000"});
        }
    // The component lands at index 2 and must name 1, the entity, as its parent. Both callers pass
    // 1.
    return GraphText({{-1, L"Scene Root", {{L"scriptfile", L"char", L""}}}, kEntity, kComponent});
}

// The mesh sits at the entity's origin with no offset, so a box is drawn exactly where its
// instance is placed. Drew relies on that.
std::wstring BoxComposite()
{
    return OneComponent({1, L"Mesh", {{L"modelfile", L"char", L"models\\editor\\box.model"}}});
}

// The radii and the volume here are the source of the expected values in the sound test; change
// them together.
std::wstring SoundComposite()
{
    return OneComponent({1,
                         L"Sound",
                         {{L"soundfile", L"char", L"sounds\\entities\\hum.wav"},
                          {L"minradius", L"float", L"2.000000"},
                          {L"maxradius", L"float", L"20.000000"},
                          {L"volume", L"float", L"0.800000"}}});
}

// Callback for EntityNode::Parse. The user pointer is cast without a check, so it must be a vector
// of exactly this pair type, as ComponentsOf passes.
Result Collect(DWORD dwCode, EM::CEM_EntityNode* lpNode, void* lpUser)
{
    auto* lpList = static_cast<std::vector<std::pair<DWORD, EM::CEM_EntityNode*>>*>(lpUser);
    lpList->push_back({dwCode, lpNode});
    return Res_Ok;
}

// The components of one kind in the instance's tree.
template <class T> std::vector<T*> ComponentsOf(CKyr_Level& kLevel, unsigned long dwInstance, DWORD dwCode)
{
    std::vector<std::pair<DWORD, EM::CEM_EntityNode*>> kAll;
    std::vector<T*> kFound;
    // An instance without a root gives an empty list, not a failure; callers check the size.
    EntityNode* lpRoot = RootOf(kLevel, kLevel.GetIndexedEntity(dwInstance));
    if (lpRoot)
        lpRoot->Parse(&Collect, &kAll, EM::Kind_All);
    // The cast to T rests on the code alone, so the caller must pair them correctly, such as
    // Code_Mesh with CEM_Entity_Mesh.
    for (auto& k : kAll)
        if (k.first == dwCode)
            kFound.push_back(static_cast<T*>(k.second));
    return kFound;
}

// Five 8 m sectors each way (a map of 40 squares of 1 m). The camera stands
// at (12, 3, 10), in sector (1, 1), looking down +z: the window is columns
// and rows 0 to 2, that is x and z below 24.
const CMath_Vector3 kEye(12.0f, 3.0f, 10.0f);
// Same x as the eye, 20 m further along z and 3 m lower: the view runs straight up the rows and
// tilts slightly down, and this point falls in the middle of the picture.
const CMath_Vector3 kTarget(12.0f, 0.0f, 30.0f);

// The values index the list from WindowInstances and, once that list is loaded, the level's
// entities as well. Their order must match the order of that list.
enum
{
    Static,     // in the window, seen
    Alpha,      // in the window, alpha-blended, casts no shadow
    Dynamic,    // in the window, seen, receives no shadow
    Behind,     // in the window, dynamic, behind the camera
    OutOfWindow // seen, but in row 3
};

// With 8 m sectors, z = 30 falls in row 3 (30 / 8 = 3.75), just past the window, while z = 4 is in
// row 0, inside the window but behind the eye at z = 10. The tests depend on these two being left
// out for different reasons.
std::vector<SInstance> WindowInstances(const std::wstring& kBox)
{
    return {{kBox, 12.0f, 16.0f, L"", L"", {}},
            {kBox, 6.0f, 14.0f, L"", L"", {L"alphablended", L"nocastshadows"}},
            {kBox, 15.0f, 20.0f, L"", L"", {L"dynamic", L"noreceiveshadows"}},
            {kBox, 12.0f, 4.0f, L"", L"", {L"dynamic"}},
            {kBox, 8.0f, 30.0f, L"", L"", {}}};
}

// A level over the test device, its composites written to temporary files.
class LevelDraw : public graphics_test::CGraphicsFixture
{
protected:
    void SetUp() override
    {
        graphics_test::CGraphicsFixture::SetUp();
        // A fatal assertion in the base SetUp only returns from that function, so it is checked
        // here before lpSystem is used.
        if (HasFatalFailure())
            return;
        bHeavy = gbUseHeavyStreaming;
        gbUseHeavyStreaming = 0; // models load with their trees
        kBox = kFiles.WithBytes(L"box.entity", Utf16FileBytes(BoxComposite()));
        terraintest::MakeMap(kMap, 40, 40, 1.0f, 8);
        kLevel.SetParent(&kParent);
        ASSERT_EQ(kLevel.Create(lpSystem, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &kMap, nullptr),
                  Res_Ok);
        // The viewport has the size that PixelOf scales by and that the render target is created
        // with, so projected points and pixels read back agree.
        kView.SetViewport(static_cast<float>(Width), static_cast<float>(Height));
        kView.Set3D(1);
        kView.SetFOV(0.9f);
        kView.SetNearDistance(0.5f);
        kView.SetFarDistance(100.0f);
        kView.LookAt(kEye, kTarget);
        kView.SetupCamera();
        // The scene keeps a pointer to the fixture's camera, so a test that moves kView changes
        // what the next Render sees.
        kScene.lpCamera = &kView;
    }
    void TearDown() override
    {
        // lpBoxMaterial points into the model's material set, so the original handle goes back
        // while the level, and with it the model, still exists. It is null when PaintBoxes was not
        // used.
        if (lpBoxMaterial)
            lpBoxMaterial->kMaterial = hOriginal;
        hOriginal.Destroy();
        hFlat.Destroy();
        kLevel.Destroy();
        gbUseHeavyStreaming = bHeavy;
    }
    // Activates the whole 5 by 5 map, not just the window. A root missing from a Render is then
    // left out by the window or the frustum test, not because its sector was asleep.
    void LoadAndActivate(const std::vector<SInstance>& kInstances)
    {
        ASSERT_EQ(LoadText(kLevel, LevelText(kInstances)), Res_Ok);
        for (unsigned long r = 0; r < 5; ++r)
            for (unsigned long c = 0; c < 5; ++c)
                kLevel.ActivateSector(c, r);
    }
    // Gives null unless the instance has exactly one mesh, so a composite with several is not
    // silently represented by its first.
    EM::CEM_Entity_Mesh* MeshOf(unsigned long dwInstance)
    {
        std::vector<EM::CEM_Entity_Mesh*> k = ComponentsOf<EM::CEM_Entity_Mesh>(kLevel, dwInstance, EM::Code_Mesh);
        return k.size() == 1 ? k[0] : nullptr;
    }
    // The box model draws one flat colour until the test ends.
    void PaintBoxes(DWORD dwColor)
    {
        EM::CEM_Entity_Mesh* lpMesh = MeshOf(0);
        ASSERT_NE(lpMesh, nullptr);
        ASSERT_TRUE(lpMesh->IsModelLoaded());
        ASSERT_EQ(rendermaterials::LoadMaterial(lpSystem, kFiles, hFlat, rendermaterials::FlatText(dwColor)), 1);
        // The material belongs to the model that all the boxes share, so replacing it once through
        // instance 0 recolours every box.
        lpBoxMaterial = lpMesh->hModel->GetMaterialSet(lpMesh->dwMaterialSet)->kMaterials[0];
        // The old handle must be kept before the next line overwrites it; TearDown puts it back.
        hOriginal = lpBoxMaterial->kMaterial;
        lpBoxMaterial->kMaterial = hFlat;
        // Visibility is stored per mesh, unlike the material, so it has to be set on each
        // instance. Instances without a single mesh are skipped.
        for (unsigned long i = 0; i < kLevel.GetNumEntities(); ++i)
            if (EM::CEM_Entity_Mesh* lpOther = MeshOf(i))
                for (int k = 0; k < EM::CEM_Entity_Mesh::NumMaterialSlots; ++k)
                    lpOther->bMaterialVisible[k] = 1;
    }
    CMath_Vector3 PixelOf(const CMath_Vector3& v)
    {
        // The product is used as coordinates from -1 to 1. Pixel rows count downwards, so y is
        // flipped: (0, 0) becomes the middle, (-1, 1) the top left corner.
        const CMath_Vector3 p = v * kView.GetCameraMatrix();
        return CMath_Vector3((p.x + 1.0f) * 0.5f * Width, (1.0f - p.y) * 0.5f * Height, 0.0f);
    }

    // Members are destroyed in reverse order, so the file manager, declared first, outlives the
    // files, the map and the level declared after it.
    CScopedFileManager kFileManager;
    CTestFiles kFiles;
    std::wstring kBox;
    CKyr_WorldInitData kMap;
    CKyr_Level kLevel;
    CRecordingParent kParent;
    CGraphics_Camera kView;
    SSceneRenderData kScene;
    // hFlat is the flat material that PaintBoxes loads; hOriginal holds the one it replaced until
    // TearDown.
    TResourceManager<CGraphics_Material>::THandleR hFlat, hOriginal;
    CGraphics_Model::SMaterial* lpBoxMaterial = nullptr;
    // The value of gbUseHeavyStreaming before the test. The flag is global, so leaving it changed
    // would affect later tests.
    int bHeavy = 0;
};

// What one Render call hands to the model renderer: the drawn positions.
struct CDrawRecorder
{
    std::vector<CMath_Vector3> kDrawn;
    // The user pointer is the scene's lpUserData and is cast without a check: a scene that uses
    // this callback must point lpUserData at a CDrawRecorder.
    static Result Record(void* lpUser, CGraphics_Model*, CEngine_ModelRenderer::SModelRenderDataEx* lpData, float)
    {
        // Pushing the origin through the model matrix leaves just its translation, so a box placed
        // at x = 12, z = 16 is recorded as (12, 0, 16).
        static_cast<CDrawRecorder*>(lpUser)->kDrawn.push_back(
            PushInMatrix(CMath_Vector3(0, 0, 0), lpData->kModelMatrix));
        return Res_Ok;
    }
};

// Matches within a millimetre, at height 0. It finds a position but does not count how often it
// was drawn; the caller compares the sizes for that.
bool Drew(const std::vector<CMath_Vector3>& kDrawn, const SInstance& k)
{
    for (const CMath_Vector3& v : kDrawn)
        if (std::fabs(v.x - k.x) < 1e-3f && std::fabs(v.y) < 1e-3f && std::fabs(v.z - k.z) < 1e-3f)
            return true;
    return false;
}

// One queued draw of the sort renderer (static draws are kept in the cached
// lists, the others in the frame lists): its layer and its flags.
struct SQueued
{
    DWORD dwLayer;
    DWORD dwFlags;
};

// Searches both the cached and the frame list of each bucket, so one call serves static and
// dynamic meshes. The result has one entry per queued draw, and is empty when the mesh was not
// queued.
std::vector<SQueued> QueuedDrawsOf(CEngine_SortRenderer& kSorter, const EM::CEM_Entity_Mesh* lpMesh)
{
    std::vector<SQueued> kFound;
    for (DWORD l = 0; l < kSorter.GetNumLayers(); ++l)
        for (const auto& kBucket : kSorter.GetLayer(l)->aBuckets)
            for (CEngine_SortRenderer::RenderNode* lpList : {kBucket.lpCached, kBucket.lpFrame})
                for (CEngine_SortRenderer::RenderNode* n = lpList; n; n = n->lpNext)
                    if (n->lpMesh == lpMesh)
                        kFound.push_back({l, n->dwFlags});
    return kFound;
}

} // namespace

TEST_F(LevelDraw, RenderHandsTheWindowsRootsToTheModelRendererByPass)
{
    const std::vector<SInstance> kInstances = WindowInstances(kBox);
    LoadAndActivate(kInstances);
    CDrawRecorder kRecorder;
    kScene.lpUserData = &kRecorder;
    kScene.lpRenderCallback = &CDrawRecorder::Record;
    struct SCase
    {
        const char* lpName;
        unsigned long dwFlags;
        // Behind appears in no case: it is dynamic and in the window, but fails the frustum test.
        std::vector<int> kDrawn;
    } kCases[] = {
        {"static pass", 1, {Static, Alpha}},
        {"dynamic pass: seen dynamic roots only", 2, {Dynamic}},
        {"both passes", 3, {Static, Alpha, Dynamic}},
    };
    for (const SCase& c : kCases)
    {
        SCOPED_TRACE(c.lpName);
        // One recorder serves all the passes, so the positions of the pass before must go first.
        kRecorder.kDrawn.clear();
        SLevelRenderStats kStats;
        ASSERT_EQ(kLevel.Render(&kScene, &kStats, c.dwFlags), Res_Ok);
        EXPECT_EQ(kStats.dwNumSectors, 9u);
        // The count is of roots in the window, not of draws: it is 4 in each pass, and includes
        // Behind, which is never drawn.
        EXPECT_EQ(kStats.dwNumRoots, 4u); // the fifth lies outside the window
        // The boxes stand at distinct places, so an equal count together with a match for each
        // expected one means that exactly these were drawn.
        ASSERT_EQ(kRecorder.kDrawn.size(), c.kDrawn.size());
        for (int i : c.kDrawn)
            EXPECT_TRUE(Drew(kRecorder.kDrawn, kInstances[i])) << "instance " << i;
    }
}

TEST_F(LevelDraw, SortedDrawsCarryTheFlagsAndTheAlphaLayer)
{
    LoadAndActivate(WindowInstances(kBox));
    SceneSetSorting(&kScene, 1);
    CEngine_SortRenderer& kSorter = *kLevel.GetSortRenderer();
    // Emptied first, so that the draws found below come from the single Render that follows.
    kSorter.ClearAllLayers(0xFFFFFFFF);
    ASSERT_EQ(kLevel.Render(&kScene, nullptr, 3), Res_Ok);
    struct SCase
    {
        int iInstance;
        DWORD dwLayer, dwFlags;
    } kCases[] = {
        {Static, 0, 0x01},
        {Alpha, 1, 0x01 | 0x20},   // "alphastuff", no shadow cast
        {Dynamic, 0, 0x82 | 0x40}, // no shadow received
    };
    for (const SCase& c : kCases)
    {
        SCOPED_TRACE(c.iInstance);
        const std::vector<SQueued> kQueued = QueuedDrawsOf(kSorter, MeshOf(c.iInstance));
        // Exactly one draw per mesh: this catches a root queued by both passes, and makes reading
        // element 0 valid.
        ASSERT_EQ(kQueued.size(), 1u);
        EXPECT_EQ(kQueued[0].dwLayer, c.dwLayer);
        // Compared as whole values, so an extra flag fails as well as a missing one: 0x21 for
        // Alpha, 0xC2 for Dynamic.
        EXPECT_EQ(kQueued[0].dwFlags, c.dwFlags);
    }
    EXPECT_TRUE(QueuedDrawsOf(kSorter, MeshOf(Behind)).empty());
    EXPECT_TRUE(QueuedDrawsOf(kSorter, MeshOf(OutOfWindow)).empty());
    kSorter.ClearAllLayers(0xFFFFFFFF);
}

TEST_F(LevelDraw, TheWindowDrawnIntoARenderTarget)
{
    const std::vector<SInstance> kInstances = WindowInstances(kBox);
    LoadAndActivate(kInstances);
    PaintBoxes(0x00FF00);
    CGraphics_RenderTarget kRenderTarget;
    kRenderTarget.SetGraphicsSystem(lpSystem);
    ASSERT_EQ(kRenderTarget.Create(Width, Height, 1), Res_Ok);
    // Blue, while the frame around it is cleared to red. Reading this blue back shows that the
    // pixels came from the render target and not from the back buffer.
    const DWORD dwClear = 0xFF000040;
    // The target is bound, cleared, drawn into and released inside one frame. The clear comes
    // after Begin so that it reaches the target, and it resets depth to 1, the farthest value, so
    // that the boxes pass the depth test.
    ASSERT_TRUE(Frame(0xFF400000, [&] {
        ASSERT_EQ(kRenderTarget.Begin(), Res_Ok);
        lpDevice->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, dwClear, 1.0f, 0);
        EXPECT_EQ(kLevel.Render(&kScene, nullptr, 3), Res_Ok);
        kRenderTarget.End();
    }));
    // Takes a world point, projects it with the test camera and reads the target there; the cast
    // drops the fraction of a pixel.
    auto PixelAt = [&](const CMath_Vector3& v) {
        const CMath_Vector3 p = PixelOf(v);
        return graphics_test::ReadPixel(lpDevice, kRenderTarget.GetSurface(), static_cast<UINT>(p.x),
                                        static_cast<UINT>(p.y));
    };
    auto Centre = [&](int i) { return CMath_Vector3(kInstances[i].x, 0.0f, kInstances[i].z); };
    EXPECT_TRUE(ColorClose(PixelAt(Centre(Static)), 0x00FF00)) << std::hex << PixelAt(Centre(Static));
    EXPECT_TRUE(ColorClose(PixelAt(Centre(Dynamic)), 0x00FF00)) << std::hex << PixelAt(Centre(Dynamic));
    // The line of sight to this box passes clear of the other boxes, so background colour here
    // means that the box itself was not drawn.
    EXPECT_TRUE(ColorClose(PixelAt(Centre(OutOfWindow)), 0x000040)) << std::hex << PixelAt(Centre(OutOfWindow));
    EXPECT_TRUE(ColorClose(PixelAt(CMath_Vector3(20.0f, 0.0f, 40.0f)), 0x000040)); // beside them
    kRenderTarget.Destroy();
}

TEST_F(LevelDraw, RaycastFiltersTheNearestHitAndTagsItsRoot)
{
    // Boxes of 2 m along the ray x = 12, y = 0, from z = 0.5 up.
    LoadAndActivate({{kBox, 12.0f, 7.0f, L"", L"", {L"donotraycastunlessscripted"}},
                     {kBox, 12.0f, 9.0f, L"", L"", {L"noraycast"}},
                     {kBox, 12.0f, 12.0f, L"", L"", {}},
                     {kBox, 12.0f, 15.0f, L"", L"", {L"colider"}},
                     {kBox, 30.0f, 10.5f, L"", L"", {}}}); // two sectors aside
    // Distances run to the near face, 1 m before a box's centre. From z = 0.5 the box at 12 is hit
    // after 12 - 1 - 0.5 = 10.5 m, the one at 7 after 5.5 and the one at 15 after 13.5. From z =
    // -5 the distance counts from the map's edge at z = 0, so it is 11 and not 16. Going backwards
    // from z = 20, the face at z = 16 is 4 m away.
    struct SCase
    {
        const char* lpName;
        // The ray along x at z = 10.5 slips between the boxes at z = 9 and z = 12, which end at 10
        // and begin at 11. It points straight at the box at x = 30, but that lies in column 3,
        // beyond columns 0 to 2 around the origin.
        CMath_Vector3 vOrigin, vDirection;
        int bIgnoreNoRaycast, bOnlyColliders, bOnlyScripted;
        Result eResult;
        float fDistance;
        // Index into the instances loaded above, in their order.
        int iHit; // -1: none
    } kCases[] = {
        {"plain: the flagged boxes are skipped", {12, 0, 0.5f}, {0, 0, 1}, 0, 0, 0, Res_Ok, 10.5f, 2},
        {"ignoring the no-raycast flags: the nearest", {12, 0, 0.5f}, {0, 0, 1}, 1, 0, 0, Res_Ok, 5.5f, 0},
        {"colliders only", {12, 0, 0.5f}, {0, 0, 1}, 0, 1, 0, Res_Ok, 13.5f, 3},
        {"scripted only: none is", {12, 0, 0.5f}, {0, 0, 1}, 1, 0, 1, Res_Ok, -1.0f, -1},
        {"from off the map: clipped onto its edge", {12, 0, -5}, {0, 0, 1}, 0, 0, 0, Res_Ok, 11.0f, 2},
        {"off the map, pointing away", {12, 0, -5}, {0, 0, -1}, 1, 0, 0, Res_Error, -1.0f, -1},
        {"a sector too far: outside the 3 x 3", {12, 0, 10.5f}, {1, 0, 0}, 0, 0, 0, Res_Ok, -1.0f, -1},
        {"backwards from inside a box's sector", {12, 0, 20}, {0, 0, -1}, 0, 0, 0, Res_Ok, 4.0f, 3},
    };
    for (const SCase& c : kCases)
    {
        SCOPED_TRACE(c.lpName);
        // A new record for each ray, so that no distance, tag or mesh is left over from the case
        // before.
        EM::SEM_RaycastInfo kInfo;
        kInfo.bIgnoreNoRaycast = c.bIgnoreNoRaycast;
        kInfo.bOnlyColliders = c.bOnlyColliders;
        kInfo.bOnlyScripted = c.bOnlyScripted;
        // In these cases a ray that crosses the map and hits nothing still returns Res_Ok, with
        // distance -1; the error comes from the ray that never meets the map. The result alone
        // does not tell a hit from a miss.
        EXPECT_EQ(kLevel.Raycast(c.vOrigin, c.vDirection, &kInfo), c.eResult);
        EXPECT_NEAR(kInfo.fDistance, c.fDistance, 1e-3f);
        if (c.iHit < 0)
            continue;
        EntityNode* lpRoot = RootOf(kLevel, kLevel.GetIndexedEntity(static_cast<unsigned long>(c.iHit)));
        ASSERT_NE(lpRoot, nullptr);
        // The tag carries the root node of the entity that was hit, so it is compared by address
        // with the root found through the instance's index.
        EXPECT_EQ(reinterpret_cast<EntityNode*>(kInfo.lpTag), lpRoot);
        EXPECT_EQ(kInfo.lpMesh, MeshOf(static_cast<unsigned long>(c.iHit)));
    }
}

TEST_F(LevelDraw, AModelCachedTwiceKeepsOneEntryAtSeventeenSeconds)
{
    LoadAndActivate({{kBox, 12.0f, 12.0f, L"", L"", {}}, {kBox, 14.0f, 12.0f, L"", L"", {}}});
    EM::CEM_Entity_Mesh* lpMesh = MeshOf(0);
    ASSERT_NE(lpMesh, nullptr);
    ASSERT_TRUE(lpMesh->IsModelLoaded());
    // The first request, made directly for the model, gives the entry 60 s. The later one goes
    // through an entity and sets the same entry to 17 s.
    ASSERT_EQ(kLevel.CacheModelResources(lpMesh->hModel, lpMesh->dwMaterialSet), Res_Ok);
    ASSERT_EQ(kLevel.GetNumCachedModelHandles(), 1u);
    EXPECT_FLOAT_EQ(kLevel.GetCachedModelHandle(0)->fTimeToLive, 60.0f);
    CGraphics_Model::CMaterialList* lpSet = lpMesh->hModel->GetMaterialSet(lpMesh->dwMaterialSet);
    ASSERT_NE(lpSet, nullptr);
    // Slots of the set without a valid material get no cache entry, so they are left out of the
    // expected count.
    unsigned long dwMaterials = 0; // the loaded ones
    for (unsigned long m = 0; m < lpSet->kMaterials.GetNumItems(); ++m)
        dwMaterials += lpSet->kMaterials[m]->kMaterial.IsValid() ? 1 : 0;
    EXPECT_EQ(kLevel.GetNumCachedMaterialHandles(), dwMaterials);
    // The second instance's mesh holds the same model.
    ASSERT_EQ(kLevel.CacheEntityResources(RootOf(kLevel, kLevel.GetIndexedEntity(1))), Res_Ok);
    ASSERT_EQ(kLevel.GetNumCachedModelHandles(), 1u);
    // The second request changes the existing entry instead of adding one, and shortens its time
    // from 60 s to 17 s. The materials are not duplicated either, and still stand at 60 s.
    EXPECT_FLOAT_EQ(kLevel.GetCachedModelHandle(0)->fTimeToLive, 17.0f);
    EXPECT_EQ(kLevel.GetNumCachedMaterialHandles(), dwMaterials);
    for (unsigned long m = 0; m < kLevel.GetNumCachedMaterialHandles(); ++m)
        EXPECT_FLOAT_EQ(kLevel.GetCachedMaterialHandle(m)->fTimeToLive, 60.0f);
    // Ageing lets the model go first; the materials keep 60 s less the step.
    kLevel.AgeCachedResources(17.5f);
    // 17 - 17.5 is below zero, so the model's entry is dropped, while each material is left with
    // 60 - 17.5 = 42.5 s.
    EXPECT_EQ(kLevel.GetNumCachedModelHandles(), 0u);
    EXPECT_EQ(kLevel.GetNumCachedMaterialHandles(), dwMaterials);
    for (unsigned long m = 0; m < kLevel.GetNumCachedMaterialHandles(); ++m)
        EXPECT_FLOAT_EQ(kLevel.GetCachedMaterialHandle(m)->fTimeToLive, 42.5f);
    EXPECT_TRUE(lpMesh->IsModelLoaded()); // the tree still holds its own reference
}

// ---------------------------------------------------------------------------
// The sound pass on the test machine's sound device
// ---------------------------------------------------------------------------
namespace
{
// The window and the audio system are made once and shared by the suite, while each test gets its
// own level, created with sound but without a graphics system.
class LevelSound : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        shWindow = CreateAudioTestWindow(L"LevelSoundTestWindow");
        slpAudio = new CTestAudioSystem;
        // The result is only stored here; SetUp asserts it, so that a machine without a usable
        // device shows up as a failed test with a message.
        sResult = slpAudio->Create(shWindow);
    }
    static void TearDownTestSuite()
    {
        // The audio system was created on the window, so it goes before the window does.
        delete slpAudio;
        slpAudio = nullptr;
        DestroyWindow(shWindow);
    }
    void SetUp() override
    {
        ASSERT_EQ(sResult, Res_Ok) << "DirectSound needs the ALSA null device";
        fGlobal = CAudio_Sound::GetGlobalSoundVolume();
        // The global volume is set to 1 so that the volumes read back depend on the sound's own
        // volume and the distance. TearDown restores the old value.
        CAudio_Sound::SetGlobalSoundVolume(1.0f);
        kComposite = kFiles.WithBytes(L"sound.entity", Utf16FileBytes(SoundComposite()));
        terraintest::MakeMap(kMap, 40, 40, 1.0f, 8);
        ASSERT_EQ(kLevel.Create(nullptr, slpAudio, nullptr, nullptr, nullptr, nullptr, nullptr, &kMap, nullptr),
                  Res_Ok);
    }
    void TearDown() override
    {
        // The level goes while the shared audio system that its sounds play on is still alive.
        kLevel.Destroy();
        CAudio_Sound::SetGlobalSoundVolume(fGlobal);
    }

    static HWND shWindow;
    static CTestAudioSystem* slpAudio;
    static Result sResult;
    CScopedFileManager kFileManager;
    CTestFiles kFiles;
    std::wstring kComposite;
    CKyr_WorldInitData kMap;
    CKyr_Level kLevel;
    // Starts at 1 because TearDown runs even if SetUp stops at its first assertion, and then
    // writes this value back.
    float fGlobal = 1.0f;
};
HWND LevelSound::shWindow = nullptr;
CTestAudioSystem* LevelSound::slpAudio = nullptr;
// An error until SetUpTestSuite has run, so SetUp cannot pass without a created audio system.
Result LevelSound::sResult = Res_Error;
} // namespace

TEST_F(LevelSound, ThePassLeavesVolumeAndPanInTheSoundBuffers)
{
    // The listener is the camera at (20, 1, 20) facing +z; the sounds reach
    // from 2 m (full volume 0.8) to 20 m (silence).
    struct SCase
    {
        const char* lpName;
        float x, z;
        // Volume falls linearly between the radii: 0.8 * (20 - d) / 18, so 11 m gives 0.4 and 15.5
        // m gives 0.2. Pan is the sideways part of the unit direction and does not depend on
        // distance: the last sound is silent, yet 19.5 m right and 19.5 m ahead gives 0.7071.
        float fVolume, fPan;
    } kCases[] = {
        {"11 m to the right: half way out", 31.0f, 20.0f, 0.4f, 1.0f},
        {"2 m ahead: the near radius", 20.0f, 22.0f, 0.8f, 0.0f},
        {"15.5 m to the left", 4.5f, 20.0f, 0.2f, -1.0f},
        {"beyond the far radius", 39.5f, 39.5f, 0.0f, 0.70710678f},
    };
    std::vector<SInstance> kInstances;
    // One instance per case in the same order, so that index i below means the same thing in both
    // lists.
    for (const SCase& c : kCases)
        kInstances.push_back({kComposite, c.x, c.z, L"", L"", {}});
    ASSERT_EQ(LoadText(kLevel, LevelText(kInstances)), Res_Ok);
    for (unsigned long r = 0; r < 5; ++r)
        for (unsigned long c = 0; c < 5; ++c)
            kLevel.ActivateSector(c, r);
    CGraphics_Camera kCamera;
    kCamera.SetViewport(100.0f, 100.0f);
    kCamera.LookAt(CMath_Vector3(20.0f, 0.0f, 20.0f), CMath_Vector3(20.0f, 0.0f, 30.0f));
    kCamera.SetupCamera();
    // The signs of the expected pans hold only if the camera's right is +x, so that is checked
    // before the pass runs.
    ASSERT_NEAR(kCamera.GetRight().x, 1.0f, 1e-5f);
    ASSERT_EQ(kLevel.PreprocessScene(&kCamera, nullptr, nullptr), Res_Ok);
    for (unsigned long i = 0; i < kInstances.size(); ++i)
    {
        SCOPED_TRACE(kCases[i].lpName);
        std::vector<EM::CEM_Entity_Sound*> kSounds = ComponentsOf<EM::CEM_Entity_Sound>(kLevel, i, EM::Code_Sound);
        ASSERT_EQ(kSounds.size(), 1u);
        CAudio_Sound& kSound = kSounds[0]->sound;
        ASSERT_NE(kSound.GetSound(), nullptr);
        // This holds for the silent sound too: beyond the far radius it plays on at volume 0
        // instead of being stopped.
        EXPECT_TRUE(kSound.IsPlaying());
        EXPECT_NEAR(kSound.GetVolume(), kCases[i].fVolume, 0.01f);
        // Outside DirectSound's pan range of -10000 to 10000, so a value that was never written
        // cannot pass for a real one.
        LONG iPan = 12345;
        ASSERT_TRUE(SUCCEEDED(kSound.GetSound()->GetPan(&iPan)));
        // DirectSound's whole range is scaled to -1 to 1; the tolerance amounts to 10 of its
        // units.
        EXPECT_NEAR(iPan / 10000.0f, kCases[i].fPan, 1e-3f);
    }
}
