// The ASE model import on the design panel: axes and units, texture
// coordinates, material ids, file names, the parent rule, and the files read
// back by the engine.
#include "plugin_entity_import_scenes.h"

using namespace entitytest;
using namespace importtest;

namespace
{
void EmptyGraph(CPluginSystem* s)
{
    Graph g;
    ShowGraph(s->GetEntityDesign()->GetNodeWorkspace(), g);
}

const wchar_t* const kRock = L"materials\\kyr\\nature\\rock_tiles_a\\rock_a.material";
} // namespace

TEST(EntityImportModels, AxesUnitsAndTextureCoordinates)
{
    CBooted s;
    EmptyGraph(s.Get());
    Ase kScene;
    Ase::CASEGeomObject* o = AddQuad(kScene, L"\"Moved\"", CMath_Vector3(100, 200, 300));
    *o->Mesh.aVertices[0] = CMath_Vector3(101, 200, 300);
    *o->Mesh.aVertices[1] = CMath_Vector3(100, 201, 300);
    *o->Mesh.aTVertices[0] = CMath_Vector3(0.25f, 0.25f, 0.0f);
    // A normal record turned by nothing: +z of the file is +y here, unscaled.
    o->Mesh.aFaceNormals[0]->vVertexNormals[1] = CMath_Vector3(0, 2, 0);
    const std::wstring kFolder = Folder(L"axes");
    TPArray<CSys_String> kWritten;
    EXPECT_EQ(s->GetEntityDesign()->ImportModelsFromAse(kScene, kFolder.c_str(), 0, &kWritten), Res_Ok);
    ASSERT_EQ(kWritten.GetNumItems(), 1u);
    EXPECT_EQ(std::wstring(kWritten[0]->Get()), kFolder + L"\\Moved.model");

    CGraphics_Model kModel;
    ASSERT_TRUE(LoadsBack(kModel, kFolder + L"\\Moved.model"));
    ASSERT_EQ(kModel.GetNumMeshes(), 1u);
    CGraphics_Mesh* m = kModel.GetMesh(0);
    EXPECT_TRUE(Near(*(*m->GetVertexList())[0], 0.01f, 0.0f, 0.0f));
    EXPECT_TRUE(Near(*(*m->GetVertexList())[1], 0.0f, 0.0f, 0.01f));
    EXPECT_TRUE(Near(*(*m->GetDiffuseList())[0], 0.25f, 0.75f, 0.0f));
    EXPECT_TRUE(Near(*(*m->GetDiffuseList())[3], 1.0f, 0.0f, 0.0f));
    const CGraphics_FaceSpace& n = *(*m->GetNormalList())[0];
    EXPECT_TRUE(Near(n.kFaceNormal, 0, 1, 0));
    EXPECT_TRUE(Near(n.kNormal[1], 0, 0, 2));
    // Tangents were computed.
    EXPECT_GT(std::fabs(n.kTangent[0].x) + std::fabs(n.kTangent[0].y) + std::fabs(n.kTangent[0].z), 0.5f);
    EXPECT_TRUE(Exists(kFolder + L"\\Moved.cooked"));
}

TEST(EntityImportModels, SmoothingRecomputesTheNormals)
{
    CBooted s;
    EmptyGraph(s.Get());
    Ase kScene;
    Ase::CASEGeomObject* o = AddQuad(kScene, L"Smooth", CMath_Vector3(0, 0, 0));
    o->Mesh.aFaceNormals[0]->vNormal = CMath_Vector3(1, 0, 0);
    const std::wstring kFolder = Folder(L"smooth");
    s->GetEntityDesign()->ImportModelsFromAse(kScene, kFolder.c_str(), 1, nullptr);
    CGraphics_Model kModel;
    ASSERT_TRUE(LoadsBack(kModel, kFolder + L"\\Smooth.model"));
    // The quad lies in the engine's x-z plane: its normal is +-y, whatever the record said.
    const CMath_Vector3 f = (*kModel.GetMesh(0)->GetNormalList())[0]->kFaceNormal;
    EXPECT_NEAR(std::fabs(f.y), 1.0f, 1e-5f);
}

TEST(EntityImportModels, MaterialIdsByRankAndNamedRock)
{
    CBooted s;
    EmptyGraph(s.Get());
    Ase kScene;
    Ase::CASEGeomObject* o = AddQuad(kScene, L"\"Box01\"", CMath_Vector3(0, 0, 0));
    for (int i = 0; i < 2; ++i)
        *o->Mesh.aFaces.Add() = *o->Mesh.aFaces[i], *o->Mesh.aTFaces.Add() = *o->Mesh.aTFaces[i],
                               *o->Mesh.aFaceNormals.Add() = *o->Mesh.aFaceNormals[i];
    const unsigned long kIds[4] = {3, 5, 5, 7};
    for (int i = 0; i < 4; ++i)
        o->Mesh.aFaces[i]->dwMaterialId = kIds[i];
    const std::wstring kFolder = Folder(L"materials");
    s->GetEntityDesign()->ImportModelsFromAse(kScene, kFolder.c_str(), 0, nullptr);
    EXPECT_TRUE(Exists(kFolder + L"\\Box01.model"));
    EXPECT_TRUE(Exists(kFolder + L"\\Box01.cooked"));
    CGraphics_Model kModel;
    ASSERT_TRUE(LoadsBack(kModel, kFolder + L"\\Box01.model"));
    const unsigned long kRanks[4] = {0, 1, 1, 2};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ((*kModel.GetMesh(0)->GetFaceList())[i]->dwMaterial, kRanks[i]) << i;
    ASSERT_EQ(kModel.GetNumMaterialSets(), 1u);
    ASSERT_EQ(kModel.GetMaterialSet(0)->kMaterials.GetNumItems(), 3u);
    for (unsigned long i = 0; i < 3; ++i)
        EXPECT_EQ(std::wstring(kModel.GetMaterialSet(0)->kMaterials[i]->kPath.Get()), kRock);
}

TEST(EntityImportModels, ObjectsWithoutTextureFacesWriteNothing)
{
    CBooted s;
    EmptyGraph(s.Get());
    Ase kScene;
    Ase::CASEGeomObject* o = AddQuad(kScene, L"Plain", CMath_Vector3(0, 0, 0));
    o->Mesh.aTFaces.DeleteAll();
    AddQuad(kScene, L"NoVertices", CMath_Vector3(0, 0, 0))->Mesh.aTVertices.DeleteAll();
    const std::wstring kFolder = Folder(L"untextured");
    logtest::CScratchLog kLog(Scratch(L"untextured.log").c_str());
    TPArray<CSys_String> kWritten;
    EXPECT_EQ(s->GetEntityDesign()->ImportModelsFromAse(kScene, kFolder.c_str(), 0, &kWritten), Res_Ok);
    EXPECT_EQ(CountFiles(kFolder), 0);
    EXPECT_EQ(kWritten.GetNumItems(), 0u);
    const std::wstring kText = kLog.Text();
    EXPECT_TRUE(Contains(kText, L"Converting ASE Hierarchy models"));
    EXPECT_FALSE(Contains(kText, L"saving model"));
}

// A parent counts only when its index is below the design graph's node
// count: then the child's pivot and axes are taken in the parent's frame.
TEST(EntityImportModels, ParentRuleBoundByTheGraph)
{
    CBooted s;
    Ase kScene;
    AddQuad(kScene, L"\"Base\"", CMath_Vector3(0, 0, 50))->Node.fRotAngle = 1.5707964f; // 90 degrees about z
    AddQuad(kScene, L"\"Top\"", CMath_Vector3(0, 0, 100), L"\"Base\"");
    struct
    {
        int bHierarchyFirst;
        float fY;  // the child's first vertex (ASE -50, -50, 100): engine y
        float fXZ; // x times z: the quarter turn of the parent swaps the sign
    } kCases[] = {{0, 0.0f, 0.25f}, {1, 0.5f, -0.25f}};
    for (const auto& c : kCases)
    {
        EmptyGraph(s.Get());
        if (c.bHierarchyFirst)
            s->GetEntityDesign()->ImportHierarchyFromAse(kScene);
        const std::wstring kFolder = Folder(L"parents");
        s->GetEntityDesign()->ImportModelsFromAse(kScene, kFolder.c_str(), 0, nullptr);
        CGraphics_Model kModel;
        ASSERT_TRUE(LoadsBack(kModel, kFolder + L"\\Top.model"));
        const CMath_Vector3 v = *(*kModel.GetMesh(0)->GetVertexList())[0];
        EXPECT_NEAR(v.y, c.fY, 1e-5f) << c.bHierarchyFirst;
        EXPECT_NEAR(v.x * v.z, c.fXZ, 1e-5f) << c.bHierarchyFirst;
        EXPECT_NEAR(std::fabs(v.x), 0.5f, 1e-5f) << c.bHierarchyFirst;
    }
}

// Names that are no single file-name component are skipped with a line;
// faces whose corners lie past the vertices are dropped with a line; a
// folder that does not exist loses the models with a line, the answer stays 1.
TEST(EntityImportModels, UnsafeNamesBrokenFacesAndMissingFolders)
{
    CBooted s;
    EmptyGraph(s.Get());
    Ase kScene;
    for (const wchar_t* lpName : {L"\"..\\escape\"", L"\"sub\\dir\"", L"\"a/b\"", L"\"c:x\"", L"\"\"", L"\"..\""})
        AddQuad(kScene, lpName, CMath_Vector3(0, 0, 0));
    Ase::CASEGeomObject* o = AddQuad(kScene, L"\"Broken\"", CMath_Vector3(0, 0, 0));
    o->Mesh.aFaces[0]->dwC = 9;
    const std::wstring kFolder = Folder(L"unsafe");
    logtest::CScratchLog kLog(Scratch(L"unsafe.log").c_str());
    EXPECT_EQ(s->GetEntityDesign()->ImportModelsFromAse(kScene, kFolder.c_str(), 0, nullptr), Res_Ok);
    EXPECT_EQ(CountFiles(kFolder), 2); // Broken.model and Broken.cooked only
    EXPECT_FALSE(Exists(entitytest::Scratch(L"escape.model")));
    CGraphics_Model kModel;
    ASSERT_TRUE(LoadsBack(kModel, kFolder + L"\\Broken.model"));
    EXPECT_EQ(kModel.GetMesh(0)->GetNumFaces(), 1u);
    EXPECT_EQ(kModel.GetMesh(0)->GetNumDiffuseFaces(), 1u);
    EXPECT_EQ(kModel.GetMesh(0)->GetNumNormals(), 1u);

    EXPECT_EQ(s->GetEntityDesign()->ImportModelsFromAse(kScene, (kFolder + L"\\no\\such").c_str(), 0, nullptr),
              Res_Ok);
    const std::wstring kText = kLog.Text();
    EXPECT_TRUE(Contains(kText, L"its name is no file name")) << std::string(kText.begin(), kText.end());
    EXPECT_TRUE(Contains(kText, L"1 of 2 faces dropped"));
    EXPECT_TRUE(Contains(kText, L"could not save the model"));
}
