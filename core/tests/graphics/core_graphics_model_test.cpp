// Models on a real device: the block form, baking order and contents,
// weights, refused meshes and buffers, material sets and the missing
// material of empty slots.
#include <windows.h>

#include "core_test_blocktext.h"
#include "core_test_graphics.h"

#include "core_file_parser.h"
#include "core_file_saver.h"
#include "core_graphics_material.h"
#include "core_graphics_model.h"
#include "core_system_init.h"
#include "core_system_streamer.h"
#include "core_templates_resourcekinds.h"

#include <cstring>
#include <vector>

using namespace graphics_test;

namespace
{
// Builds small meshes in memory, bakes them with ReCreate and compares the groups and the vertices
// read back from the buffer with values worked out by hand; other tests save and reload models, go
// through the resource manager or draw and read pixels. A baking test sets the graphics system and
// adds meshes and slots before ReCreate. The global gbEditor decides whether a bake keeps the UV
// data, so the fixture stores it before each test and puts it back afterwards; otherwise one
// test's choice would leak into the next.
class GraphicsModel : public CGraphicsFixture
{
protected:
    void SetUp() override
    {
        CGraphicsFixture::SetUp();
        iEditor = gbEditor;
    }
    void TearDown() override
    {
        gbEditor = iEditor;
        CGraphicsFixture::TearDown();
    }
    int iEditor = 0;
};

// One triangle per entry of lpMaterials, each at x = its number, with UVs
// and computed normals and tangents.
void AddTriangles(CGraphics_Model& kModel, std::vector<unsigned long> kMaterials, float fY = 0.0f)
{
    CGraphics_Mesh m;
    for (unsigned long i = 0; i < kMaterials.size(); ++i)
    {
        float x = static_cast<float>(i);
        const CMath_Vector3 p[3] = {{x, fY, 0}, {x + 1, fY, 0}, {x, fY, 1}};
        // The vertex count before this triangle is added is its base index: the second triangle
        // has b = 3 and becomes the face 3, 4, 5.
        unsigned long b = m.GetVertexList()->GetNumItems();
        for (const CMath_Vector3& v : p)
        {
            *m.GetVertexList()->Add() = v;
            *m.GetDiffuseList()->Add() = CMath_Vector3(v.x, v.z, 0);
        }
        *m.GetFaceList()->Add() = {b, b + 1, b + 2, kMaterials[i]};
        *m.GetDiffuseFaceList()->Add() = {b, b + 1, b + 2, 0};
        // Each face needs its own entry in the normal list; a mesh with fewer normals than faces
        // is refused by ReCreate.
        m.GetNormalList()->Add();
    }
    m.CalculateAABB();
    m.CalculateVertexAndPolyNormals();
    m.CalculateTangentsAndBinormals();
    // A failed ASSERT leaves only this helper, not the test that called it, and that is also why
    // the helper returns void.
    ASSERT_EQ(kModel.AddMesh(&m), Res_Ok);
}

// The slots go to set 0, whichever set was just added, so call this on a model that has no sets
// yet. Sets added later take over the number of slots.
void AddSlots(CGraphics_Model& kModel, int n)
{
    kModel.AddMaterialSet();
    for (int i = 0; i < n; ++i)
        kModel.GetMaterialSet(0)->kMaterials.Add()->kPath = L"unknown";
}

// Copies the first dwCount vertices out of the baked buffer. The buffer holds three vertices per
// baked face, so callers pass three times the number of faces they expect. If the lock gives null,
// the vertices stay default-constructed and the comparisons in the test decide.
std::vector<CGraphics_Model::ModelVertex> Baked(CGraphics_Model& kModel, unsigned long dwCount)
{
    std::vector<CGraphics_Model::ModelVertex> k(dwCount);
    void* p = kModel.GetVB()->Lock(dwCount);
    if (p)
        std::memcpy(k.data(), p, sizeof(k[0]) * dwCount);
    kModel.GetVB()->UnLock();
    return k;
}

// Writes the model through a saver into a memory parser. The saver is closed before the bytes are
// read, and they are copied because kTarget ends with this function.
std::vector<unsigned char> Saved(CGraphics_Model& kModel)
{
    CFile_Parser kTarget;
    CFile_Saver kSaver;
    kSaver.SaveToMemory(&kTarget, 0);
    kModel.Save(&kSaver);
    kSaver.Close();
    return std::vector<unsigned char>(kTarget.GetData(), kTarget.GetData() + kTarget.GetSize());
}

void LoadInto(CGraphics_Model& kModel, const std::vector<unsigned char>& k)
{
    CFile_Parser kParser;
    kParser.AddMemory(k.data(), static_cast<unsigned long>(k.size()));
    kModel.Load(&kParser, nullptr);
}
} // namespace

TEST_F(GraphicsModel, BakesByMaterialFirstThenGeometry)
{
    gbEditor = 1;
    CGraphics_Model kModel;
    kModel.SetGraphicsSystem(lpSystem);
    AddTriangles(kModel, {0, 2, 0}, 0.0f); // geometry 0: materials 0 and 2
    AddTriangles(kModel, {1}, 5.0f);       // geometry 1: material 1
    AddSlots(kModel, 3);
    ASSERT_EQ(kModel.ReCreate(), Res_Ok);
    const CGraphics_Model::CGeometry &g0 = *kModel.GetGeometry(0), &g1 = *kModel.GetGeometry(1);
    // Groups are laid out by material, then by geometry, three vertices to a face. Material 0 has
    // two faces at vertices 0 to 5, material 1 of geometry 1 follows at 6, and material 2 of
    // geometry 0 at 9, which makes 12 vertices in all.
    EXPECT_EQ(g0.iFirstVertex[0], 0);
    EXPECT_EQ(g0.iNumFaces[0], 2);
    EXPECT_EQ(g1.iFirstVertex[1], 6);
    EXPECT_EQ(g1.iNumFaces[1], 1);
    EXPECT_EQ(g0.iFirstVertex[2], 9);
    EXPECT_EQ(g0.iNumFaces[2], 1);
    // A first vertex of -1 marks a material that this geometry has no group for.
    EXPECT_EQ(g1.iFirstVertex[0], -1);
    EXPECT_EQ(kModel.DoesMaterialExistOnMesh(1, 0), 0);
    EXPECT_EQ(kModel.DoesMaterialExistOnMesh(1, 1), 1);
    std::vector<CGraphics_Model::ModelVertex> v = Baked(kModel, 12);
    // g0/m0 are the triangles at x = 0 and x = 2, g1/m1 is at y = 5, g0/m2 at x = 1.
    const float kX[4] = {0, 2, 0, 1}, kY[4] = {0, 0, 5, 0};
    for (int t = 0; t < 4; ++t)
    {
        EXPECT_EQ(v[3 * t].kPosition.x, kX[t]) << "triangle " << t;
        EXPECT_EQ(v[3 * t].kPosition.y, kY[t]) << "triangle " << t;
        // U was set to the vertex's x, so the second corner carries the triangle's x plus 1. This
        // shows that the UVs moved along with their positions when the faces were sorted.
        EXPECT_EQ(v[3 * t + 1].fU, kX[t] + 1) << "triangle " << t;
        EXPECT_NEAR(v[3 * t].kNormal.y, 1.0f, 1e-5f);
        EXPECT_NEAR(v[3 * t].kTangent.x, 1.0f, 1e-5f);
    }
    // The answers follow the order in which the faces were added, 0, 2, 0, and not the baked
    // order, where the second triangle has material 0.
    EXPECT_EQ(kModel.GetMaterialIndex(0), 0u);
    EXPECT_EQ(kModel.GetMaterialIndex(1), 2u);
}

TEST_F(GraphicsModel, FacesPastTheSlotsAreNotBakedAndWeightsFallBack)
{
    gbEditor = 1;
    CGraphics_Model kModel;
    kModel.SetGraphicsSystem(lpSystem);
    AddTriangles(kModel, {0, 3}); // material 3 is past the three slots
    AddSlots(kModel, 3);
    // GetMesh gives the model's own mesh, so these edits reach the next bake. The second vertex
    // has length 1, as 0.36 + 0.64 = 1, and expects the weight 0.5; the first is longer than 2 and
    // expects the full weight 1.
    CGraphics_Mesh& m = *kModel.GetMesh(0);
    *(*m.GetVertexList())[0] = CMath_Vector3(2, 5, 0);
    *(*m.GetVertexList())[1] = CMath_Vector3(0.6f, 0, 0.8f);
    ASSERT_EQ(kModel.ReCreate(), Res_Ok);
    EXPECT_EQ(kModel.GetGeometry(0)->iNumFaces[0], 1);
    for (int i = 1; i < CGraphics_Model::MaxMaterials; ++i)
        EXPECT_EQ(kModel.GetGeometry(0)->iNumFaces[i], -1) << i;
    std::vector<CGraphics_Model::ModelVertex> v = Baked(kModel, 3);
    EXPECT_NEAR(v[0].fWeight, 1.0f, 1e-6f);
    EXPECT_NEAR(v[1].fWeight, 0.5f, 1e-6f);
    // A stored blend weight wins.
    for (int i = 0; i < 6; ++i)
        *m.GetBlendWeights()->Add() = CMath_Vector4(0.25f, 0, 0, 0);
    // The weights are read while baking, so the buffer changes only with this second ReCreate. Six
    // were added because the mesh still has six vertices, although only one of its triangles is
    // baked.
    ASSERT_EQ(kModel.ReCreate(), Res_Ok);
    EXPECT_NEAR(Baked(kModel, 3)[0].fWeight, 0.25f, 1e-6f);
}

TEST_F(GraphicsModel, OutsideTheEditorBakingFreesTheUVData)
{
    gbEditor = 0;
    CGraphics_Model kModel;
    kModel.SetGraphicsSystem(lpSystem);
    AddTriangles(kModel, {0, 0});
    AddSlots(kModel, 1);
    ASSERT_EQ(kModel.ReCreate(), Res_Ok);
    const CGraphics_Mesh& m = *kModel.GetMesh(0);
    // Both counts are unsigned, so a sum of 0 shows that the UV faces and the UV coordinates are
    // both gone. The faces and their normals below must survive.
    EXPECT_EQ(m.GetNumDiffuseFaces() + m.GetNumDiffuseCoordinates(), 0u);
    EXPECT_EQ(m.GetNumFaces(), 2u);
    EXPECT_EQ(m.GetNumNormals(), 2u);
    // A second bake has no UV faces to write: the groups stay where they were.
    ASSERT_EQ(kModel.ReCreate(), Res_Ok);
    EXPECT_EQ(kModel.GetGeometry(0)->iFirstVertex[0], 0);
    EXPECT_EQ(kModel.GetGeometry(0)->iNumFaces[0], 2);
}

TEST_F(GraphicsModel, SaveAndLoadReproduceTheBlocks)
{
    CGraphics_Model kModel;
    AddTriangles(kModel, {0, 1});
    AddTriangles(kModel, {1}, 2.0f);
    AddSlots(kModel, 2);
    kModel.GetMaterialSet(0)->kMaterials[1]->kPath = L">materials\\editor\\white.material";
    // Set 1 is added after the two slots, so it has two of its own, which the check on the copy
    // expects.
    kModel.AddMaterialSet();
    kModel.GetScene()->fAnimationLength = 2.5f;
    *kModel.GetPosGizmos()->Add() = CMath_Vector3(1, 2, 3);
    *kModel.GetAxisGizmos()->Add() = CMath_Axis(CMath_Vector3(1, 0, 0), CMath_Vector3(0, 1, 0));
    const std::vector<unsigned char> kBytes = Saved(kModel);
    CGraphics_Model kCopy;
    LoadInto(kCopy, kBytes);
    // Comparing a second save with the first covers whatever Save writes, but would miss something
    // it leaves out. The checks that follow therefore look at the loaded values themselves.
    EXPECT_EQ(Saved(kCopy), kBytes);
    EXPECT_EQ(kCopy.GetNumMeshes(), 2u);
    EXPECT_EQ(kCopy.GetNumMaterialSets(), 2u);
    EXPECT_EQ(kCopy.GetMaterialSet(1)->kMaterials.GetNumItems(), 2u);
    EXPECT_STREQ(kCopy.GetMaterialSet(0)->kMaterials[1]->kPath.Get(), L">materials\\editor\\white.material");
    EXPECT_EQ(kCopy.GetScene()->fAnimationLength, 2.5f);
    // Reloading in place does not add to the gizmos.
    LoadInto(kCopy, kBytes);
    // A load that appended to the old lists would give 2 here.
    EXPECT_EQ(kCopy.GetAxisGizmos()->GetNumItems(), 1u);
    EXPECT_EQ(kCopy.GetPosGizmos()->GetNumItems(), 1u);
    // Bounds: box over both meshes, centre the mean of the mesh centres.
    EXPECT_NEAR(kCopy.GetAABB().kMaximum.x, 2.0f, 1e-6f);
    // The second mesh lies at y = 2 and is only 1 wide, while the first reaches x = 2 at y = 0, so
    // each maximum comes from a different mesh.
    EXPECT_NEAR(kCopy.GetAABB().kMaximum.y, 2.0f, 1e-6f);
    const CMath_Vector3 kCentre = (kCopy.GetMesh(0)->GetCentre() + kCopy.GetMesh(1)->GetCentre()) * 0.5f;
    EXPECT_NEAR(kCopy.GetCentre().y, kCentre.y, 1e-6f);
    // The radius must enclose each mesh's own sphere: the distance from the model's centre to the
    // mesh's centre plus the mesh's radius, with the larger of the two taken.
    float fExpected = 0.0f;
    for (unsigned long i = 0; i < 2; ++i)
        fExpected = Max(fExpected, Magnitude(kCopy.GetMesh(i)->GetCentre() - kCentre) + kCopy.GetMesh(i)->GetRadius());
    EXPECT_NEAR(kCopy.GetRadius(), fExpected, 1e-5f);
    // The point x = z = 0.2 is inside the first triangle of both meshes, so the ray going down
    // from y = 9 has to hit.
    EXPECT_GT(kCopy.Raycast(CMath_Vector3(0.2f, 9, 0.2f), CMath_Vector3(0, -1, 0)), 0.0f);
}

TEST_F(GraphicsModel, MaterialSetOperations)
{
    CGraphics_Model kModel;
    AddTriangles(kModel, {0, 2, 1});
    AddSlots(kModel, 3);
    // Gives the slot a path other than the default, so that the effect of ClearMaterialSet can be
    // seen.
    kModel.GetMaterialSet(0)->kMaterials[0]->kPath = L"a.material";
    EXPECT_EQ(kModel.AddMaterialSet(), Res_Ok);
    EXPECT_EQ(kModel.GetMaterialSet(1)->kMaterials.GetNumItems(), 3u);
    EXPECT_EQ(kModel.ClearMaterialSet(0), Res_Ok);
    EXPECT_STREQ(kModel.GetMaterialSet(0)->kMaterials[0]->kPath.Get(), L"unknown");
    // The model has two sets here, so index 2 is the first one out of range.
    EXPECT_NE(kModel.ClearMaterialSet(2), Res_Ok);
    EXPECT_NE(kModel.RemoveMaterialSet(2), Res_Ok);
    CFile_Parser kTarget;
    CFile_Saver kSaver;
    kSaver.SaveToMemory(&kTarget, 0);
    kModel.SaveMaterialSets(&kSaver);
    kSaver.Close();
    // The same memory file is read twice, so it is reset before each load.
    kTarget.Reset();
    // With 1 the two sets from the file are added to the two present, giving 4; with 0 below they
    // replace what is there, giving 2.
    EXPECT_EQ(kModel.LoadMaterialSets(&kTarget, 1), Res_Ok);
    EXPECT_EQ(kModel.GetNumMaterialSets(), 4u);
    kTarget.Reset();
    EXPECT_EQ(kModel.LoadMaterialSets(&kTarget, 0), Res_Ok);
    EXPECT_EQ(kModel.GetNumMaterialSets(), 2u);
    EXPECT_EQ(kModel.RemoveMaterialSet(1), Res_Ok);
    EXPECT_EQ(kModel.GetNumMaterialSets(), 1u);
    EXPECT_EQ(kModel.DoesMaterialExist(2), 1);
    EXPECT_EQ(kModel.DoesMaterialExist(3), 0);
    // Indexes above the removed one move down by one. The faces started with materials 0, 2 and 1,
    // so the last two now share index 1.
    kModel.RemoveMaterial(1);
    EXPECT_EQ((*kModel.GetMesh(0)->GetFaceList())[1]->dwMaterial, 1u); // 2 lowered
    EXPECT_EQ((*kModel.GetMesh(0)->GetFaceList())[2]->dwMaterial, 1u); // the removed index stays
}

TEST_F(GraphicsModel, UnknownSlotsLoadTheMissingMaterial)
{
    CGraphics_Model kModel;
    AddTriangles(kModel, {0});
    AddSlots(kModel, 1);
    ASSERT_EQ(lpSystem->LoadModelResources(&kModel, 0), Res_Ok);
    CGraphics_Model::SMaterial& kSlot = *kModel.GetMaterialSet(0)->kMaterials[0];
    ASSERT_TRUE(kSlot.kMaterial.IsValid());
    CSys_String kPath;
    ASSERT_EQ(lpSystem->GetMaterialManager()->GetObjectPathAndName(kSlot.kMaterial, kPath), Res_Ok);
    // Only the file name is looked for, so the folder in front of it does not matter.
    EXPECT_NE(std::wstring(kPath.Get()).find(L"missing.material"), std::wstring::npos);
    kSlot.kMaterial.Destroy();
}

TEST_F(GraphicsModel, InconsistentMeshesAndBuffersAreRefused)
{
    struct
    {
        // Each case starts from the same valid model and breaks one thing, and the log must name
        // the place. Mesh 1 has three vertices, so index 99 is out of range; mesh 0 has two faces,
        // so with one normal deleted face 1 has none; the last two leave a set without slots and a
        // model without sets.
        void (*fnBreak)(CGraphics_Model&);
        const wchar_t* lpLogged;
    } kCases[] = {
        {[](CGraphics_Model& k) { (*k.GetMesh(1)->GetFaceList())[0]->c = 99; }, L"mesh 1, face 0"},
        {[](CGraphics_Model& k) { k.GetMesh(0)->GetNormalList()->DeleteLast(); }, L"mesh 0, face 1"},
        {[](CGraphics_Model& k) { k.GetMaterialSet(0)->kMaterials.DeleteAll(); }, L"invalid material 'mdl'"},
        {[](CGraphics_Model& k) { k.RemoveMaterialSet(0); }, L"invalid material list 'mdl'"},
    };
    for (const auto& c : kCases)
    {
        CGraphics_Model kModel;
        kModel.SetGraphicsSystem(lpSystem);
        // The log texts of the last two cases quote this name.
        kModel.SetName(L"mdl");
        AddTriangles(kModel, {0, 0});
        AddTriangles(kModel, {0});
        AddSlots(kModel, 1);
        c.fnBreak(kModel);
        // Capturing starts only after the model is built and broken, so a match must come from
        // ReCreate.
        blocktext::LogCapture kLog;
        EXPECT_NE(kModel.ReCreate(), Res_Ok);
        EXPECT_TRUE(kLog.Has(c.lpLogged)) << std::string(c.lpLogged, c.lpLogged + wcslen(c.lpLogged));
    }
    // A set of more than 20 slots bakes the first 20 with one log line.
    CGraphics_Model kWide;
    kWide.SetGraphicsSystem(lpSystem);
    // Material 21 has a slot among the 25 but lies past the 20 that are baked, so only the face
    // with material 0 is expected in a group.
    AddTriangles(kWide, {0, 21});
    AddSlots(kWide, 25);
    blocktext::LogCapture kLog;
    EXPECT_EQ(kWide.ReCreate(), Res_Ok);
    EXPECT_TRUE(kLog.Has(L"25 material slots"));
    EXPECT_EQ(kWide.GetGeometry(0)->iNumFaces[0], 1);
}

TEST_F(GraphicsModel, CreateFromBufferSharesPositionsAndUVs)
{
    TArray<CGraphics_Model::ModelVertex> kVertices;
    const CMath_Vector3 n(0, 1, 0), t(1, 0, 0), b(0, 0, 1);
    const float kCorners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (const auto& c : kCorners)
        *kVertices.Add() = CGraphics_Model::ModelVertex(CMath_Vector3(c[0], 0, c[1]), n, c[0], c[1], t, b);
    TArray<unsigned long> kIndices;
    // Seven indices make two triangles and one left over. The remainder is logged and dropped, and
    // the call still succeeds.
    for (unsigned long i : {0ul, 3ul, 2ul, 0ul, 2ul, 1ul, 2ul})
        *kIndices.Add() = i;
    CGraphics_Model kModel;
    blocktext::LogCapture kLog;
    ASSERT_EQ(kModel.CreateFromBuffer(kVertices, kIndices), Res_Ok);
    EXPECT_TRUE(kLog.Has(L"not whole triangles"));
    const CGraphics_Mesh& m = *kModel.GetMesh(0);
    // The two triangles use six indices but share the corners 0 and 2, so four positions and four
    // UVs are enough.
    EXPECT_EQ(m.GetVertexList()->GetNumItems(), 4u);
    EXPECT_EQ(m.GetNumFaces(), 2u);
    EXPECT_EQ(m.GetNumDiffuseCoordinates(), 4u);
    EXPECT_EQ(m.GetNumNormals(), 2u);
    EXPECT_STREQ(kModel.GetMaterialSet(0)->kMaterials[0]->kPath.Get(), L"unknown");
    EXPECT_EQ(m.Validate(L"buffer", 0), Res_Ok);
    *kIndices[1] = 7;
    // Index 7 is now past the last vertex, 3, so the whole buffer is refused and not just that
    // triangle.
    EXPECT_NE(kModel.CreateFromBuffer(kVertices, kIndices), Res_Ok);
    EXPECT_TRUE(kLog.Has(L"past the 4 vertices"));
}

// The manager loads the sample box; streamed with flag 1 its materials are
// loaded on the streamer thread. A device reset leaves the baked static
// buffer as it was.
TEST_F(GraphicsModel, ManagerStreamsModelsWithTheirMaterialsAndKeepsThemThroughAReset)
{
    TGraphicsResourceManager<CGraphics_Model>* lpManager = lpSystem->GetModelManager();
    ASSERT_NE(lpManager, nullptr);
    TResourceManager<CGraphics_Model>::THandleR kPlain;
    ASSERT_EQ(lpManager->CreateResource(kPlain, L">models\\editor\\box.model", 0, 3), Res_Ok);
    ASSERT_TRUE(kPlain.IsValid());
    EXPECT_FALSE(kPlain->GetMaterialSet(0)->kMaterials[0]->kMaterial.IsValid()) << "flag 0 loads no materials";
    kPlain.Destroy();

    CSys_Streamer kStreamer;
    ASSERT_EQ(kStreamer.Create(nullptr, nullptr), Res_Ok);
    lpManager->SetStreamer(&kStreamer);
    TResourceManager<CGraphics_Model>::THandleR kModel;
    ASSERT_EQ(lpManager->CreateResource(kModel, L"models\\editor\\sphere.model",
                                        TResourceManager<CGraphics_Model>::Flag_Stream, 0),
              Res_Ok);
    DWORD dwStart = GetTickCount();
    // The wait is limited to ten seconds, so a stream that never completes fails at the check
    // below and does not hang. The unsigned difference stays right even when the tick count wraps.
    while (!kModel.IsValid() && GetTickCount() - dwStart < 10000)
        Frame(0xFF000000, [] {});
    ASSERT_TRUE(kModel.IsValid());
    EXPECT_TRUE(kModel->GetMaterialSet(0)->kMaterials[0]->kMaterial.IsValid());
    dwStart = GetTickCount();
    while (kStreamer.GetNumBuffersInStreamedList() != 0 && GetTickCount() - dwStart < 5000)
        Sleep(5);
    // The manager outlives this test but the streamer is a local, so the manager must let go of it
    // before it is destroyed.
    lpManager->SetStreamer(nullptr);
    EXPECT_EQ(kStreamer.Destroy(), Res_Ok);

    const unsigned long dwVertices = 3 * kModel->GetMesh(0)->GetNumFaces();
    std::vector<CGraphics_Model::ModelVertex> kBefore = Baked(*kModel, dwVertices);
    IDirect3DVertexBuffer9* lpBuffer = kModel->GetVB()->GetD3DVertexBuffer();
    ASSERT_EQ(lpSystem->UpdateDevice(), Res_Ok);
    // The same pointer shows that the buffer was not created anew; the comparison of the bytes
    // shows that its contents are unchanged too.
    EXPECT_EQ(kModel->GetVB()->GetD3DVertexBuffer(), lpBuffer);
    std::vector<CGraphics_Model::ModelVertex> kAfter = Baked(*kModel, dwVertices);
    EXPECT_EQ(std::memcmp(kBefore.data(), kAfter.data(), sizeof(kBefore[0]) * dwVertices), 0);
    kModel.Destroy();
}

// The baked groups draw where their faces are: three slots, one triangle
// each across the screen, each group drawn with its own colour through the
// fixed-function pipeline; a group left out leaves its place clear, and the
// buffer drawn again after a device reset gives the same pixels.
TEST_F(GraphicsModel, GroupsDrawTheirOwnFaces)
{
    gbEditor = 1;
    CGraphics_Model kModel;
    kModel.SetGraphicsSystem(lpSystem);
    CGraphics_Mesh m;
    for (unsigned long i = 0; i < 3; ++i)
    {
        // The triangles start at x = -0.9, -0.3 and 0.3 and have the materials 2, 1 and 0. Baking
        // by material therefore reverses their order, and a group drawn from the wrong place would
        // show the wrong colour.
        float x = -0.9f + 0.6f * i;
        const CMath_Vector3 p[3] = {{x, -0.5f, 0.5f}, {x + 0.5f, -0.5f, 0.5f}, {x, 0.5f, 0.5f}};
        for (const CMath_Vector3& v : p)
        {
            *m.GetVertexList()->Add() = v;
            *m.GetDiffuseList()->Add() = CMath_Vector3(0, 0, 0);
        }
        *m.GetFaceList()->Add() = {3 * i, 3 * i + 1, 3 * i + 2, 2 - i};
        *m.GetDiffuseFaceList()->Add() = {3 * i, 3 * i + 1, 3 * i + 2, 0};
        m.GetNormalList()->Add();
    }
    m.CalculateAABB();
    m.CalculateVertexAndPolyNormals();
    ASSERT_EQ(kModel.AddMesh(&m), Res_Ok);
    AddSlots(kModel, 3);
    ASSERT_EQ(kModel.ReCreate(), Res_Ok);
    const DWORD kColours[3] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF};
    auto Draw = [&](const int* lpMask) {
        return Frame(0x000000, [&] {
            // Null shaders select the fixed-function pipeline. With lighting off and the colour
            // taken from the texture factor alone, normals and UVs have no part in the result.
            lpDevice->SetVertexShader(nullptr);
            lpDevice->SetPixelShader(nullptr);
            lpDevice->SetTexture(0, nullptr);
            lpDevice->SetRenderState(D3DRS_LIGHTING, FALSE);
            lpDevice->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
            lpDevice->SetRenderState(D3DRS_ZENABLE, FALSE);
            lpDevice->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
            lpDevice->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TFACTOR);
            // With identity matrices the mesh positions are clip coordinates already, which the
            // pixel positions below rely on.
            D3DMATRIX kIdentity = {{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}}};
            for (D3DTRANSFORMSTATETYPE t : {D3DTS_WORLD, D3DTS_VIEW, D3DTS_PROJECTION})
                lpDevice->SetTransform(t, &kIdentity);
            ASSERT_EQ(kModel.BeginAnimated(), 1);
            for (unsigned long s = 0; s < 3; ++s)
                if (lpMask[s])
                {
                    lpDevice->SetRenderState(D3DRS_TEXTUREFACTOR, kColours[s]);
                    kModel.RenderMesh(0, s);
                }
        });
    };
    // Triangle i (material 2 - i) covers the pixel at x = 160 * (x_i + 0.15 + 1) / 2, y = 60.
    auto Pixel = [&](int i) { return ReadBackBufferPixel(lpDevice, static_cast<UINT>(80 * (0.25f + 0.6f * i)), 60); };
    const int kAll[3] = {1, 1, 1}, kOuter[3] = {1, 0, 1};
    ASSERT_EQ(Draw(kAll), 1);
    // The columns read are about 20, 68 and 116. Triangle 0 has material 2 and so the third
    // colour, blue; triangle 2 has material 0 and is red.
    EXPECT_EQ(Pixel(0), 0x0000FFu);
    EXPECT_EQ(Pixel(1), 0x00FF00u);
    EXPECT_EQ(Pixel(2), 0xFF0000u);
    ASSERT_EQ(Draw(kOuter), 1);
    EXPECT_EQ(Pixel(0), 0x0000FFu);
    EXPECT_EQ(Pixel(1), 0x000000u) << "slot 1 was left out";
    EXPECT_EQ(Pixel(2), 0xFF0000u);
    // A reset puts the device's states back to their defaults, which Draw can bear because it sets
    // the states it needs each time.
    ASSERT_EQ(lpSystem->UpdateDevice(), Res_Ok);
    ASSERT_EQ(Draw(kAll), 1);
    EXPECT_EQ(Pixel(0), 0x0000FFu);
    EXPECT_EQ(Pixel(1), 0x00FF00u);
    EXPECT_EQ(Pixel(2), 0xFF0000u);
}
