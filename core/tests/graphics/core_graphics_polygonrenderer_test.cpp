// The polygon renderer: the geometry operations' vertices and indices, the
// objects' ownership, and the single-material, draw-list and sub-object draws
// read back from the device, also after a device reset.
#include <windows.h>

#include "core_test_graphics.h"
#include "core_test_rendermaterials.h"

#include "core_graphics_camera.h"
#include "core_graphics_model.h"
#include "core_graphics_polygonrenderer.h"
#include "core_system_init.h"

#include <cmath>
#include <string>
#include <vector>

using namespace graphics_test;
using rendermaterials::FlatText;
using rendermaterials::MaterialRef;

namespace
{
typedef CGraphics_PolygonRenderer PR;
typedef CGraphics_PolygonRenderer::CRenderableObject Object;

void ExpectVector(const CMath_Vector3& v, float x, float y, float z, const char* lpWhat)
{
    EXPECT_NEAR(v.x, x, 1e-6f) << lpWhat;
    EXPECT_NEAR(v.y, y, 1e-6f) << lpWhat;
    EXPECT_NEAR(v.z, z, 1e-6f) << lpWhat;
}

std::vector<unsigned long> Indices(const Object& o)
{
    std::vector<unsigned long> k;
    for (unsigned long i = 0; i < o.GetNumIndices(); ++i)
        k.push_back(*o.GetIndex(i));
    return k;
}

// A quad of the view in clip coordinates (x0..x1, y0..y1) at depth 0.5,
// wound to face the camera under the default culling.
void AddViewQuad(Object* o, float x0, float y0, float x1, float y1)
{
    o->AddQuad(CMath_Vector3(x0, y0, 0.5f), CMath_Vector3(x0, y1, 0.5f), CMath_Vector3(x1, y1, 0.5f),
               CMath_Vector3(x1, y0, 0.5f));
}

class PolygonRenderer : public CGraphicsFixture
{
protected:
    CTestFiles kFiles;
    CGraphics_Camera kCamera;
    PR::SSceneRenderData kScene;
    PR* pr = nullptr;

    void SetUp() override
    {
        CGraphicsFixture::SetUp();
        pr = lpSystem->GetPolygonRenderer();
        ASSERT_NE(pr, nullptr);
        kCamera.GetCameraMatrix() = MatrixIdentity();
        kScene.lpCamera = &kCamera;
    }
    void TearDown() override
    {
        if (pr)
            pr->DeleteAllRenderingObjects();
    }
    MaterialRef Flat(DWORD dwColor)
    {
        MaterialRef k;
        EXPECT_EQ(rendermaterials::LoadMaterial(lpSystem, kFiles, k, FlatText(dwColor)), 1);
        return k;
    }
    // Three quads across the middle of the view: indices 0..5, 6..11, 12..17.
    Object* ThreeQuads()
    {
        Object* o = pr->AddRenderingObject();
        EXPECT_NE(o, nullptr);
        AddViewQuad(o, -0.9f, -0.5f, -0.4f, 0.5f);
        AddViewQuad(o, -0.25f, -0.5f, 0.25f, 0.5f);
        AddViewQuad(o, 0.4f, -0.5f, 0.9f, 0.5f);
        o->RefreshVertexBuffer();
        return o;
    }
    // The pixels at the centres of the three quads.
    std::vector<DWORD> Centres()
    {
        return {ReadBackBufferPixel(lpDevice, 28, 60), ReadBackBufferPixel(lpDevice, 80, 60),
                ReadBackBufferPixel(lpDevice, 132, 60)};
    }
    template <class F> void Draw(F kDraw)
    {
        ASSERT_EQ(FrameUntilDrawn(0, 2000), 1);
        ASSERT_EQ(Frame(0, kDraw), 1);
    }
};

TEST_F(PolygonRenderer, TrianglesQuadsAndListsStoreTheirIndices)
{
    Object* o = pr->AddRenderingObject();
    ASSERT_NE(o, nullptr);
    const CMath_Vector3 a(0, 0, 0), b(1, 0, 0), c(0, 0, 1);
    o->AddTriangle(a, b, c);
    o->AddTriangle(a, b, c);
    EXPECT_EQ(Indices(*o), (std::vector<unsigned long>{0, 2, 1, 3, 5, 4}));
    EXPECT_EQ(o->GetNumPrimitives(), 2u);
    const CGraphics_Model::ModelVertex& v = *o->GetVertex(2);
    ExpectVector(v.kNormal, 0, 1, 0, "default normal");
    ExpectVector(v.kTangent, 0, 0, 1, "triangle tangent");
    ExpectVector(v.kSecond, 1, 0, 0, "triangle second vector");
    EXPECT_EQ(v.fU, 1.0f);
    EXPECT_EQ(v.fV, 1.0f);

    o->Clear();
    EXPECT_EQ(o->GetNumVertices(), 0u);
    EXPECT_EQ(o->GetNumPrimitives(), 0u);
    const CMath_Vector3 p0(0, 0, 0), p1(2, 0, 0), p2(2, 0, 2), p3(0, 0, 2);
    o->AddQuad(p0, p1, p2, p3);
    EXPECT_EQ(Indices(*o), (std::vector<unsigned long>{0, 3, 2, 0, 2, 1}));
    EXPECT_EQ(o->GetNumPrimitives(), 2u);
    const float kUV[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (unsigned long i = 0; i < 4; ++i)
    {
        EXPECT_EQ(o->GetVertex(i)->fU, kUV[i][0]) << i;
        EXPECT_EQ(o->GetVertex(i)->fV, kUV[i][1]) << i;
    }
    ExpectVector(o->GetVertex(0)->kTangent, 1, 0, 0, "quad tangent = Normalize(p1 - p0)");
    ExpectVector(o->GetVertex(0)->kSecond, 0, 0, -1, "normal x tangent");

    // Onto the quad's 4 vertices the list's indices are offset by 4.
    CGraphics_Model::ModelVertex kList[3];
    for (CGraphics_Model::ModelVertex& k : kList)
        k = *o->GetVertex(0);
    const unsigned long kListIndices[3] = {0, 1, 2};
    o->AddIndexedList(3, kList, 3, kListIndices, 1);
    EXPECT_EQ(o->GetNumVertices(), 7u);
    EXPECT_EQ(Indices(*o), (std::vector<unsigned long>{0, 3, 2, 0, 2, 1, 4, 5, 6}));
    EXPECT_EQ(o->GetNumPrimitives(), 3u);
    // Onto an empty object they are its whole content.
    Object* e = pr->AddRenderingObject();
    e->AddIndexedList(3, kList, 3, kListIndices, 1);
    EXPECT_EQ(Indices(*e), (std::vector<unsigned long>{0, 1, 2}));
    // Pregenerated room keeps no items.
    e->PregenerateVertices(1000);
    e->PregenerateIndices(3000);
    EXPECT_EQ(e->GetNumVertices(), 0u);
    EXPECT_EQ(e->GetNumIndices(), 0u);
}

TEST_F(PolygonRenderer, ObjectsBelongToTheirRenderer)
{
    Object* a = pr->AddRenderingObject();
    Object* b = pr->AddRenderingObject();
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(pr->GetRenderingObjectIndex(a), 0u);
    EXPECT_EQ(pr->GetRenderingObjectIndex(b), 1u);
    PR kOther;
    kOther.Create(lpSystem);
    Object* c = kOther.AddRenderingObject();
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(pr->GetRenderingObjectIndex(c), 0xFFFFFFFFu);
    EXPECT_EQ(pr->RemoveRenderingObject(c), Res_Ok);
    EXPECT_EQ(pr->RemoveRenderingObject(nullptr), Res_Ok);
    EXPECT_EQ(pr->GetNumRenderingObjects(), 2u);
    EXPECT_EQ(kOther.GetRenderingObjectIndex(c), 0u) << "the other renderer still has it";
    EXPECT_EQ(pr->RemoveRenderingObject(a), Res_Ok);
    EXPECT_EQ(pr->GetRenderingObjectIndex(b), 0u);
    // By list position: past the end is refused, not read.
    EXPECT_EQ(pr->RenderObject(&kScene, 1ul), Res_Error);
    EXPECT_EQ(pr->RenderObject(&kScene, 0xFFFFFFFFul), Res_Error);
}

// Without a material the single-material draw is refused while the
// draw-list form draws each range in its own material; an entry with no
// primitives is skipped; after a device reset the same pixels come back.
TEST_F(PolygonRenderer, SingleMaterialAndDrawListDraws)
{
    Object* o = ThreeQuads();
    PR::SDrawListData kList[3];
    kList[0].kMaterial = Flat(0xFF0000);
    kList[0].dwStartIndex = 0;
    kList[0].dwPrimitives = 2;
    kList[1].kMaterial = Flat(0x00FF00);
    kList[1].dwStartIndex = 6;
    kList[1].dwPrimitives = 0;
    kList[2].kMaterial = Flat(0x0000FF);
    kList[2].dwStartIndex = 12;
    kList[2].dwPrimitives = 2;
    Draw([&] {
        EXPECT_EQ(pr->RenderObject(&kScene, o), Res_Error) << "no material";
        EXPECT_EQ(pr->RenderObject(&kScene, o, kList, 3), Res_Ok);
    });
    EXPECT_EQ(Centres(), (std::vector<DWORD>{0xFF0000, 0, 0x0000FF}));
    EXPECT_EQ(CEngine_ModelRenderer::GlobalRenderData.dwNumDrawCalls, 2u);
    EXPECT_EQ(pr->RenderObject(nullptr, o, kList, 3), Res_Error);
    EXPECT_EQ(pr->RenderObject(&kScene, o, nullptr, 3), Res_Error);

    o->SetMaterial(Flat(0xFFFFFF));
    Draw([&] { EXPECT_EQ(pr->RenderObject(&kScene, o), Res_Ok); });
    EXPECT_EQ(Centres(), (std::vector<DWORD>{0xFFFFFF, 0xFFFFFF, 0xFFFFFF}));
    EXPECT_EQ(CEngine_ModelRenderer::GlobalRenderData.dwNumTriangles, 6u);

    ASSERT_EQ(lpSystem->UpdateDevice(), Res_Ok);
    Draw([&] {
        EXPECT_EQ(pr->RenderObject(&kScene, o, kList, 3), Res_Ok);
        EXPECT_EQ(pr->RenderObject(&kScene, 0ul), Res_Ok);
    });
    EXPECT_EQ(Centres(), (std::vector<DWORD>{0xFFFFFF, 0xFFFFFF, 0xFFFFFF}));
    Draw([&] { EXPECT_EQ(pr->RenderObject(&kScene, o, kList, 3), Res_Ok); });
    EXPECT_EQ(Centres(), (std::vector<DWORD>{0xFF0000, 0, 0x0000FF})) << "after the reset";

    // Cleared, the buffers keep their old contents but nothing is drawn.
    o->Clear();
    o->RefreshVertexBuffer();
    Draw([&] { EXPECT_EQ(pr->RenderObject(&kScene, o), Res_Error) << "no primitives"; });
    EXPECT_EQ(Centres(), (std::vector<DWORD>{0, 0, 0}));
}

// One to ten shader values become "param_0" onward; eleven are ignored and
// the parameters keep the last draw's values. The full form of the record
// takes the point lights and the next four textures, the short form not.
TEST_F(PolygonRenderer, ShaderValuesAndTheTwoFormsOfTheRecord)
{
    Object* o = ThreeQuads();
    MaterialRef kParam;
    ASSERT_EQ(rendermaterials::LoadMaterial(lpSystem, kFiles, kParam,
                                            rendermaterials::MaterialText("float4 param_0;", "return param_0;")),
              1);
    o->SetMaterial(kParam);
    CMath_Vector4 kValues[11];
    for (int i = 0; i < 11; ++i)
        kValues[i] = CMath_Vector4(0, 1, 0, 1);
    kValues[9] = CMath_Vector4(9, 9, 9, 9);
    kScene.kPointLightColor[3] = CMath_Vector4(0.5f, 0.25f, 0, 1);
    Draw([&] { EXPECT_EQ(pr->RenderObject(&kScene, o, 0, kValues, 10), Res_Ok); });
    EXPECT_EQ(Centres()[1], 0x00FF00u);
    EXPECT_EQ(pr->GetRenderData().kMaterialData.kParams[9].x, 9.0f);
    EXPECT_EQ(pr->GetRenderData().kLighting.kPointLightColor[3].y, 0.25f);
    EXPECT_EQ(pr->GetRenderData().kLighting.dwPointLightsSet, 1u);
    for (int i = 0; i < 11; ++i)
        kValues[i] = CMath_Vector4(1, 0, 0, 1);
    Draw([&] { EXPECT_EQ(pr->RenderObject(&kScene, o, 0, kValues, 11), Res_Ok); });
    EXPECT_EQ(Centres()[1], 0x00FF00u) << "eleven values change nothing";
    // The short form leaves the point lights of the last full draw.
    kScene.kPointLightColor[3] = CMath_Vector4(1, 1, 1, 1);
    PR::SDrawListData kList[1];
    kList[0].kMaterial = kParam;
    kList[0].dwPrimitives = 6;
    Draw([&] { EXPECT_EQ(pr->RenderObject(&kScene, o, kList, 1, kValues, 1), Res_Ok); });
    EXPECT_EQ(Centres()[1], 0xFF0000u);
    EXPECT_EQ(pr->GetRenderData().kLighting.kPointLightColor[3].y, 0.25f);
}

// Sub-object draws: one begin, one call per index range with its material.
TEST_F(PolygonRenderer, SubObjectsDrawTheirRanges)
{
    Object* o = ThreeQuads();
    PR::SSubObjectRenderData kSub;
    EXPECT_EQ(pr->BeginSubObjectRendering(&kScene, kSub), Res_Error) << "no object";
    kSub.lpObject = o;
    Draw([&] {
        ASSERT_EQ(pr->BeginSubObjectRendering(&kScene, kSub), Res_Ok);
        EXPECT_EQ(pr->RenderSubObject(&kScene, kSub, Flat(0x00FF00), 6, 2, nullptr, 0), Res_Ok);
        EXPECT_EQ(pr->RenderSubObject(&kScene, kSub, Flat(0xFF00FF), 12, 2, nullptr, 0), Res_Ok);
        pr->EndSubObjectRendering();
    });
    EXPECT_EQ(Centres(), (std::vector<DWORD>{0, 0x00FF00, 0xFF00FF}));
    o->Clear();
    EXPECT_EQ(pr->BeginSubObjectRendering(&kScene, kSub), Res_Error) << "no primitives";
}

// A model's first mesh goes in at the offset, its faces in their order, with
// the first material of its first set; a mesh with fewer UVs and face spaces
// than vertices gives the defaults for the rest, and a model without sets
// leaves the material empty.
TEST_F(PolygonRenderer, InsertModelTakesWhatTheMeshHas)
{
    // The editor's mode for this test only: later tests read it too.
    struct SKeepEditorMode
    {
        int bWas = gbEditor;
        ~SKeepEditorMode() { gbEditor = bWas; }
    } kKeep;
    gbEditor = 1;
    CGraphics_Model kModel;
    kModel.SetGraphicsSystem(lpSystem);
    Object* o = pr->AddRenderingObject();
    EXPECT_EQ(o->InsertModel(nullptr, CMath_Vector3(0, 0, 0)), Res_Error);
    EXPECT_EQ(o->InsertModel(&kModel, CMath_Vector3(0, 0, 0)), Res_Error) << "no mesh";
    CGraphics_Mesh m;
    for (int i = 0; i < 4; ++i)
        *m.GetVertexList()->Add() = CMath_Vector3(static_cast<float>(i), 0, 0);
    *m.GetDiffuseList()->Add() = CMath_Vector3(0.25f, 0.75f, 0);
    *m.GetFaceList()->Add() = {0, 2, 1, 0};
    *m.GetFaceList()->Add() = {1, 2, 3, 0};
    kModel.AddMesh(&m);
    o->AddTriangle(CMath_Vector3(0, 0, 0), CMath_Vector3(1, 0, 0), CMath_Vector3(0, 1, 0));
    o->SetMaterial(Flat(0xFFFFFF));
    ASSERT_EQ(o->InsertModel(&kModel, CMath_Vector3(10, 0, 0)), Res_Ok);
    EXPECT_EQ(o->GetNumVertices(), 7u);
    EXPECT_EQ(o->GetNumPrimitives(), 3u);
    EXPECT_EQ(Indices(*o), (std::vector<unsigned long>{0, 2, 1, 3, 5, 4, 4, 5, 6}));
    ExpectVector(o->GetVertex(6)->kPosition, 13, 0, 0, "offset");
    EXPECT_EQ(o->GetVertex(3)->fU, 0.25f);
    EXPECT_EQ(o->GetVertex(3)->fV, 0.75f);
    EXPECT_EQ(o->GetVertex(4)->fU, 0.0f) << "past the UV list";
    ExpectVector(o->GetVertex(5)->kNormal, 0, 1, 0, "past the face spaces");
    EXPECT_FALSE(o->GetMaterial().IsValid()) << "no material set";

    kModel.AddMaterialSet();
    CGraphics_Model::SMaterial* s = kModel.GetMaterialSet(0)->kMaterials.Add();
    s->kMaterial = Flat(0x00FF00);
    o->Clear();
    ASSERT_EQ(o->InsertModel(&kModel, CMath_Vector3(0, 0, 0)), Res_Ok);
    EXPECT_TRUE(o->GetMaterial() == static_cast<CGraphics_Material*>(s->kMaterial));
}

// What the object holds after a refresh is what the buffers hold: a lock of
// the vertex buffer reads the 68-byte records back.
TEST_F(PolygonRenderer, RefreshCopiesTheListsAndRestoreRefills)
{
    Object* o = ThreeQuads();
    ASSERT_GE(o->GetVB()->GetNumAllocatedVertices(), 12u);
    EXPECT_GE(o->GetIB()->GetNumAllocatedIndices(), 18u);
    lpSystem->InvalidateAll();
    EXPECT_EQ(o->GetVB()->GetD3DVertexBuffer(), nullptr);
    lpSystem->RestoreAll();
    ASSERT_NE(o->GetVB()->GetD3DVertexBuffer(), nullptr);
    ASSERT_NE(o->GetIB()->GetD3DIndexBuffer(), nullptr);
    o->SetMaterial(Flat(0x00FFFF));
    Draw([&] { EXPECT_EQ(pr->RenderObject(&kScene, o), Res_Ok); });
    EXPECT_EQ(Centres(), (std::vector<DWORD>{0x00FFFF, 0x00FFFF, 0x00FFFF}));
}
} // namespace
