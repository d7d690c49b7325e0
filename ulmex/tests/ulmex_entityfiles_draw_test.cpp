// The sample entity files on a real device: the prop with its composite
// part, mesh offset and axis pivot, the attachment file hung under its hand,
// the sample animation applied, drawn at once and read back; then every
// pool's free count is back. Also what needs loaded models: the gizmo
// placements, the material-set clamp and the streamed-material update.
#include "ulmex_test_entities.h"
#include "ulmex_test_graphs.h"

#include "core_animation_system.h"
#include "core_test_graphics.h"

#include "core_graphics_material.h"

#include <cstdlib>
#include <cstring>

using namespace graphics_test;
using namespace entity_test;

namespace
{
// The pixel shader returns diffuse_color with no lighting or texture, so a pixel read back can be
// compared with a plain colour.
const char* const kFlatMaterial =
    "{\r\n\taddstate:\r\n\t{\r\n\t\talphatest: 0\r\n\t\talphablend: 0\r\n\t\talpharef: 0\r\n\t}\r\n"
    "\taddvertexshader:\r\n\t{\r\n\t\tfloat4x4 model_matrix;\r\n\t\tfloat4x4 camera_matrix;\r\n"
    "\t\tvoid main(float3 p : POSITION, out float4 oP : POSITION)\r\n\t\t{\r\n"
    "\t\t\toP = mul(mul(float4(p, 1), model_matrix), camera_matrix);\r\n\t\t}\r\n\t}\r\n"
    "\taddpixelshader:\r\n\t{\r\n\t\tfloat4 diffuse_color;\r\n"
    "\t\tfloat4 main() : COLOR\r\n\t\t{\r\n\t\t\treturn diffuse_color;\r\n\t\t}\r\n\t}\r\n}\r\n";

// Allows a difference of up to 8 in a channel; 9 fails. Only channels 0 to 2 are compared, so
// expected colours can be written without alpha, as in 0xFF0000.
bool Close(DWORD a, DWORD b)
{
    for (int k = 0; k < 3; ++k)
        if (std::abs(ColourChannel(a, k) - ColourChannel(b, k)) > 8)
            return false;
    return true;
}

// Visitor for Parse: lpUser carries the SMeshes that gathers the result. The downcast is valid
// only because the code is tested first. The list holds plain pointers into the tree, so it must
// not be used after DestroyEntity.
struct SMeshes
{
    std::vector<EM::CEM_Entity_Mesh*> kList;
    static Result Collect(DWORD dwCode, EM::CEM_EntityNode* lpNode, void* lpUser)
    {
        if (dwCode == EM::Code_Mesh)
            static_cast<SMeshes*>(lpUser)->kList.push_back(static_cast<EM::CEM_Entity_Mesh*>(lpNode));
        return Res_Ok;
    }
};

// Members are destroyed in reverse order of declaration, so the material handle goes before the
// manager, and the manager before the test files and the file manager. Keep that order when adding
// members.
class EntityFilesDraw : public CGraphicsFixture
{
protected:
    CScopedFileManager kFileManager;
    CTestFiles kFiles;
    EM kManager;
    CGraphics_Camera kView;
    SSceneRenderData kScene;
    TResourceManager<CGraphics_Material>::THandleR hMaterial;
    // Holds the global streaming switch as it was before the test. TearDown puts it back, even
    // after a failed assertion, so that other tests are not affected.
    int bHeavy = 0;

    void SetUp() override
    {
        // The base fixture has to be set up first, because the manager below is created with its
        // lpSystem.
        CGraphicsFixture::SetUp();
        bHeavy = gbUseHeavyStreaming;
        // With streaming off, models are loaded by the time a tree is built, which the placement
        // and drawing tests rely on. The streaming test turns it on again for itself.
        gbUseHeavyStreaming = 0;
        kManager.Create(lpSystem, nullptr, nullptr, nullptr);
        GrowPools(kManager.GetIndustry());
        kView.SetViewport(static_cast<float>(Width), static_cast<float>(Height));
        kView.Set3D(1);
        kView.SetFOV(0.9f);
        kView.SetNearDistance(0.5f);
        kView.SetFarDistance(50.0f);
        kView.LookAt(CMath_Vector3(0, 0, -10), CMath_Vector3(0, 0, 0));
        kView.SetupCamera();
        kScene.lpCamera = &kView;
        const std::wstring kPath = kFiles.Path(L"flat.material");
        HANDLE h = CreateFileW(kPath.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        DWORD dw = 0;
        // strlen leaves out the terminating zero, so the file holds just the text.
        WriteFile(h, kFlatMaterial, static_cast<DWORD>(strlen(kFlatMaterial)), &dw, nullptr);
        // The file was opened with share mode 0, so the handle must be closed before the material
        // manager can open it by path.
        CloseHandle(h);
        ASSERT_EQ(lpSystem->GetMaterialManager()->CreateResource(hMaterial, kPath.c_str(), 0, 3), Res_Ok);
    }
    void TearDown() override { gbUseHeavyStreaming = bHeavy; }
    // The graph is a local and is gone on return; the tree lives on, and the caller must end it
    // with DestroyEntity. A failed load is only recorded here, so callers test the pointer before
    // using it.
    TNode<EM::CEM_Entity>* LoadFile(const wchar_t* lpPath)
    {
        EM::Graph kGraph;
        EXPECT_EQ(kGraph.LoadFromFile(lpPath, nullptr), Res_Ok);
        return kManager.CreateEntityFromMemory(&kGraph);
    }
    // Projects a world point to a pixel. The range -1..1 maps to the width, and y is flipped
    // because rows count downwards: x = -1, y = 1 is the top left corner and (0, 0) the middle.
    // The point must be in view, since a negative value has no valid conversion to UINT.
    DWORD PixelAt(const CMath_Vector3& v)
    {
        const CMath_Vector3 p = v * kView.GetCameraMatrix();
        const UINT x = static_cast<UINT>((p.x + 1.0f) * 0.5f * Width), y = static_cast<UINT>((1.0f - p.y) * 0.5f * Height);
        return ReadBackBufferPixel(lpDevice, x, y);
    }
};
} // namespace

TEST_F(EntityFilesDraw, GizmoPlacementsFromLoadedModels)
{
    TNode<EM::CEM_Entity>* lpTop = LoadFile(L"entities\\prop.entity");
    ASSERT_NE(lpTop, nullptr);
    EM::CEM_Entity* lpHand = lpTop->GetEntityComponentByName(L"hand");
    ASSERT_NE(lpHand, nullptr);
    EXPECT_TRUE(Near(lpHand->vsLocal.kPosition, CMath_Vector3(0, 0.5f, 0))); // the model's position gizmo 0
    EM::CEM_Entity* lpHinge = lpTop->GetEntityComponentByName(L"hinge");
    ASSERT_NE(lpHinge, nullptr);
    EXPECT_TRUE(Near(lpHinge->vsLocal.kPosition, CMath_Vector3(1, 0, 0))); // axis (1, 0, 5) along +z
    ASSERT_NE(lpHinge->lpEntities, nullptr);
    // The child's -1 cancels the hinge's +1, so the part rests where it was while the hinge can
    // turn about the axis.
    EXPECT_TRUE(Near(lpHinge->lpEntities->vsLocal.kPosition, CMath_Vector3(-1, 0, 0)));
    EXPECT_STREQ(lpHinge->lpEntities->GetName(), L"");
    EXPECT_GE(kManager.GetNumCachedFiles(), 2u); // the mesh-offset model and the composite file
    // A second tree takes its placements from the cached model: the same.
    TNode<EM::CEM_Entity>* lpAgain = LoadFile(L"entities\\prop.entity");
    ASSERT_NE(lpAgain, nullptr);
    ASSERT_NE(lpAgain->GetEntityComponentByName(L"hand"), nullptr);
    EXPECT_TRUE(Near(lpAgain->GetEntityComponentByName(L"hand")->vsLocal.kPosition, CMath_Vector3(0, 0.5f, 0)));
    kManager.DestroyEntity(lpAgain);
    kManager.DestroyEntity(lpTop);
}

TEST_F(EntityFilesDraw, MaterialSetClampAndNamedMaterials)
{
    CGraphMaker g;
    unsigned long e = g.Entity(g.Node(L"Scene Root"), L"e");
    // Index 9 is meant to lie past the model's last set, so the build has to bring it down to
    // dwSets - 1.
    g.Int(g.Mesh(e, L"models\\editor\\box.model", L"m"), L"materialsetindex", 9);
    TNode<EM::CEM_Entity>* lpTop = kManager.CreateEntityFromMemory(&g.kGraph);
    ASSERT_NE(lpTop, nullptr);
    EM::CEM_Entity_Mesh* lpMesh = lpTop->lpMeshes;
    ASSERT_TRUE(lpMesh->IsModelLoaded());
    const DWORD dwSets = lpMesh->hModel->GetNumMaterialSets();
    // The count is unsigned: with 0 sets, dwSets - 1 would wrap to a huge index.
    ASSERT_GE(dwSets, 1u);
    EXPECT_EQ(lpMesh->dwMaterialSet, dwSets - 1);
    // Writing the field directly goes round the clamp and leaves 50 stored, so the drawn index has
    // to be limited when it is asked for. SetMaterialSet below corrects the stored value itself.
    lpMesh->dwMaterialSet = 50; // as a script would
    EXPECT_EQ(lpMesh->GetDrawnMaterialSet(), dwSets - 1);
    lpMesh->SetMaterialSet(50);
    EXPECT_EQ(lpMesh->dwMaterialSet, dwSets - 1);
    kManager.DestroyEntity(lpTop);
}

TEST_F(EntityFilesDraw, StreamedMaterialsUpdateOnlyAfterANewModelOrBuild)
{
    // Must be set before the tree is built, because the build is where the model is either loaded
    // or only named.
    gbUseHeavyStreaming = 1;
    CGraphMaker g;
    unsigned long e = g.Entity(g.Node(L"Scene Root"), L"e");
    g.Mesh(e, L"models\\entities\\pivot_box.model", L"m");
    TNode<EM::CEM_Entity>* lpTop = kManager.CreateEntityFromMemory(&g.kGraph);
    ASSERT_NE(lpTop, nullptr);
    ASSERT_EQ(kManager.GetNumStreamedMaterials(), 1u);
    EM::CEM_Entity_Mesh* lpMesh = lpTop->lpMeshes;
    EXPECT_FALSE(lpMesh->IsModelLoaded()); // named, not loaded
    // Uses up the pending forced pass, so the update after the model's arrival can be put down to
    // the model alone.
    kManager.UpdateStreamedMaterials(); // the build forced this one
    // The model arrives (as the streamer would fill it); the next update names its materials.
    lpSystem->GetModelManager()->CreateResourceHandleObject(lpMesh->hModel, 0, 3);
    ASSERT_TRUE(lpMesh->IsModelLoaded());
    CGraphics_Model::SMaterial* lpSlot = lpMesh->hModel->GetMaterialSet(0)->kMaterials[0];
    // Emptying the slot makes the update visible: a handle found here afterwards can only have
    // come from it. The same trick below shows that a repeated update leaves the slot empty and a
    // forced one fills it.
    lpSlot->kMaterial.Destroy();
    EXPECT_EQ(kManager.UpdateStreamedMaterials(), Res_Ok);
    EXPECT_NE(lpSlot->kMaterial.GetHandle(), nullptr);
    lpSlot->kMaterial.Destroy();
    EXPECT_EQ(kManager.UpdateStreamedMaterials(), Res_Ok); // nothing new: nothing done
    EXPECT_EQ(lpSlot->kMaterial.GetHandle(), nullptr);
    kManager.ForceRefreshStreamedMaterials();
    kManager.UpdateStreamedMaterials();
    EXPECT_NE(lpSlot->kMaterial.GetHandle(), nullptr);
    kManager.DestroyEntity(lpTop);
    EXPECT_EQ(kManager.GetNumStreamedMaterials(), 0u);
}

TEST_F(EntityFilesDraw, SampleFilesAttachAnimateAndDraw)
{
    // Taken before any node is borrowed, so that the comparison at the end covers the prop, its
    // attachments and their meshes.
    const std::vector<unsigned long> kFree = FreeCounts(kManager.GetIndustry());
    TNode<EM::CEM_Entity>* lpTop = LoadFile(L"entities\\prop.entity");
    ASSERT_NE(lpTop, nullptr);
    EM::Graph kAnimated;
    ASSERT_EQ(kAnimated.LoadFromFile(L"entities\\prop.animatedentity", nullptr), Res_Ok);
    ASSERT_EQ(kManager.AddAttachmentsFromGraph(lpTop, &kAnimated), Res_Ok);
    EM::CEM_Entity* lpHand = lpTop->GetEntityComponentByName(L"hand");
    ASSERT_NE(lpHand, nullptr);
    ASSERT_NE(lpHand->lpEntities, nullptr);
    EXPECT_STREQ(lpHand->lpEntities->GetName(), L"part");
    ASSERT_NE(lpHand->lpEntities->lpNext, nullptr);
    EXPECT_STREQ(lpHand->lpEntities->lpNext->GetName(), L"gem");

    CEngine_Animation_System kAnimations;
    CEngine_AnimationSetRef hSet;
    ASSERT_EQ(kAnimations.CreateResource(hSet, L"animations\\prop.animation", 0, 0), Res_Ok);
    // Entity and mesh each carry their own set, and both must have it before the one
    // LinkAnimations call on the top entity.
    lpTop->hAnimationSet = hSet;
    lpTop->lpMeshes->hAnimationSet = hSet;
    lpTop->LinkAnimations();
    lpTop->UpdateAnimations(2.0f); // the last keys: the prop at x = 2
    EXPECT_TRUE(Near(lpTop->vsLocal.kPosition, CMath_Vector3(2, 0, 0)));
    CMath_VectorSpace vsWorld;
    vsWorld.Reset();
    // Runs after the animation has set the local position and before the draw, with a reset space
    // as the parent, so the prop's x = 2 is also its place in the world.
    lpTop->MoveTime(0.016f, &vsWorld);

    // Flat colours: the gem green, everything else red.
    SMeshes kMeshes;
    lpTop->Parse(&SMeshes::Collect, &kMeshes, EM::Kind_All);
    for (EM::CEM_Entity_Mesh* lpMesh : kMeshes.kList)
    {
        ASSERT_TRUE(lpMesh->IsModelLoaded());
        // All meshes share this one material, so the colour that tells the gem from the rest has
        // to be set on the mesh, not on the material.
        lpMesh->hModel->GetMaterialSet(lpMesh->dwMaterialSet)->kMaterials[0]->kMaterial = hMaterial;
        const bool bGem = std::wcscmp(lpMesh->GetName(), L"gemmesh") == 0;
        for (int k = 0; k < 6; ++k)
        {
            lpMesh->clMaterialColor[k] = bGem ? CMath_Color(0, 1, 0, 1) : CMath_Color(1, 0, 0, 1);
            lpMesh->bMaterialVisible[k] = 1;
        }
    }
    CMath_Vector3 vReference(0, 0, 0);
    CMath_Matrix4x4 mWorld = MatrixIdentity();
    ASSERT_TRUE(Frame(0xFF000040, [&] { lpTop->Render(&mWorld, &kScene, 0, nullptr, 0, nullptr, 0, vReference); }));
    // The camera looks from z = -10 towards the origin, so z = -1.2 is a point on the side facing
    // it.
    EXPECT_TRUE(Close(PixelAt(CMath_Vector3(2, 0, -1.2f)), 0xFF0000)) << std::hex << PixelAt(CMath_Vector3(2, 0, -1.2f));
    // The gem: hand at (2, 0.5, 0), the gem 2 above it.
    EXPECT_TRUE(Close(PixelAt(CMath_Vector3(2, 2.5f, -1.2f)), 0x00FF00)) << std::hex << PixelAt(CMath_Vector3(2, 2.5f, -1.2f));
    // A point away from the prop must still show the clear colour, which proves that the red and
    // green were drawn and do not fill the frame.
    EXPECT_TRUE(Close(PixelAt(CMath_Vector3(-4, 3.5f, 0)), 0x000040));

    kManager.DestroyEntity(lpTop);
    // A node that was not returned would leave its pool's count lower than at the start. The tree
    // must be destroyed first.
    EXPECT_EQ(FreeCounts(kManager.GetIndustry()), kFree);
}
