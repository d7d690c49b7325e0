// The sort renderer on a real device, read back: sample models in layers 0
// and 1 drawn front to back and back to front, a half-faded draw blended at
// about half, the debug boxes in their colours, and the same picture after
// a device reset.
#include "ulmex_sortrenderer.h"

#include "core_test_files.h"
#include "core_test_graphics.h"
#include "ulmex_test_entities.h"

#include "core_graphics_material.h"
#include "core_templates_resourcekinds.h"

#include <cstdlib>
#include <string>

using namespace graphics_test;
using namespace entity_test;

namespace
{
typedef CEngine_SortRenderer SR;

// Alpha-blended flat colour: the renderer's diffuse colour, whose fourth
// component is the draw's alpha.
const char* const kBlendedMaterial =
    "{\r\n\taddstate:\r\n\t{\r\n\t\talphatest: 0\r\n\t\talphablend: 1\r\n\t\talpharef: 0\r\n\t}\r\n"
    "\taddvertexshader:\r\n\t{\r\n\t\tfloat4x4 model_matrix;\r\n\t\tfloat4x4 camera_matrix;\r\n"
    "\t\tvoid main(float3 p : POSITION, out float4 oP : POSITION)\r\n\t\t{\r\n"
    "\t\t\toP = mul(mul(float4(p, 1), model_matrix), camera_matrix);\r\n\t\t}\r\n\t}\r\n"
    "\taddpixelshader:\r\n\t{\r\n\t\tfloat4 diffuse_color;\r\n"
    "\t\tfloat4 main() : COLOR\r\n\t\t{\r\n\t\t\treturn diffuse_color;\r\n\t\t}\r\n\t}\r\n}\r\n";


class SortRendererDraw : public CGraphicsFixture
{
protected:
    SClock kClock;
    CTestFiles kFiles;
    EM::CEM_Industry kIndustry;
    SR kSorter;
    CGraphics_Camera kView;
    SSceneRenderData kScene;
    TResourceManager<CGraphics_Material>::THandleR hMaterial;
    std::vector<TNode<EM::CEM_Entity_Mesh>*> kMeshes;

    void SetUp() override
    {
        CGraphicsFixture::SetUp();
        SClock::dwNow = 200000;
        kView.SetViewport(static_cast<float>(Width), static_cast<float>(Height));
        kView.Set3D(1);
        kView.SetFOV(0.9f);
        kView.SetNearDistance(0.5f);
        kView.SetFarDistance(50.0f);
        kView.LookAt(CMath_Vector3(0, 0, -10), CMath_Vector3(0, 0, 0));
        kView.SetupCamera();
        kScene.lpCamera = &kView;
        const std::wstring kPath = kFiles.Path(L"sorted.material");
        HANDLE h = CreateFileW(kPath.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        DWORD dw = 0;
        WriteFile(h, kBlendedMaterial, static_cast<DWORD>(strlen(kBlendedMaterial)), &dw, nullptr);
        CloseHandle(h);
        ASSERT_EQ(lpSystem->GetMaterialManager()->CreateResource(hMaterial, kPath.c_str(), 0, 3), Res_Ok);
        ASSERT_TRUE(hMaterial.IsValid());
    }
    void TearDown() override
    {
        kSorter.ClearAllLayers(3);
        for (TNode<EM::CEM_Entity_Mesh>* lpMesh : kMeshes)
            kIndustry.kMeshes.AddObject(lpMesh);
        lpSystem->kOnInvalidate = nullptr;
    }
    // A mesh of a sample model that became available dwAge ms ago, drawn
    // with the blended material in one colour.
    TNode<EM::CEM_Entity_Mesh>* Mesh(const wchar_t* lpModel, unsigned long dwAge, const CMath_Color& clColor)
    {
        TNode<EM::CEM_Entity_Mesh>* lpMesh = kIndustry.kMeshes.GetObjectW();
        kMeshes.push_back(lpMesh);
        const unsigned long dwNow = SClock::dwNow;
        SClock::dwNow -= dwAge;
        lpSystem->GetModelManager()->CreateResource(lpMesh->hModel, lpModel, 0, 3);
        SClock::dwNow = dwNow;
        EXPECT_TRUE(lpMesh->IsModelLoaded());
        if (lpMesh->IsModelLoaded())
            lpMesh->hModel->GetMaterialSet(0)->kMaterials[0]->kMaterial = hMaterial;
        lpMesh->clMaterialColor[0] = clColor;
        lpMesh->CalculateObjectAABB();
        return lpMesh;
    }
    void Add(DWORD dwFlags, DWORD dwLayer, TNode<EM::CEM_Entity_Mesh>* lpMesh, const CMath_Vector3& vAt)
    {
        SR::CRenderObject kTemplate;
        kTemplate.lpMesh = lpMesh;
        kTemplate.vsObject.kPosition = vAt;
        ASSERT_NE(kSorter.AddModelToLayer(dwFlags, dwLayer, Magnitude(vAt - kView.GetPosition()), kTemplate), nullptr);
    }
    // The world's order: layer 0 both ways, layer 1 back to front.
    void DrawLayers()
    {
        kSorter.Begin();
        kSorter.CreatePVS(&kScene);
        EXPECT_EQ(kSorter.Render(lpSystem, &kScene, 0, 0, 3), Res_Ok);
        EXPECT_EQ(kSorter.Render(lpSystem, &kScene, 0, 1, 3), Res_Ok);
        EXPECT_EQ(kSorter.Render(lpSystem, &kScene, 1, 1, 1), Res_Ok);
        EXPECT_EQ(kSorter.Render(lpSystem, &kScene, 1, 1, 2), Res_Ok);
    }
    DWORD PixelAt(const CMath_Vector3& v)
    {
        const CMath_Vector3 p = v * kView.GetCameraMatrix();
        const UINT x = static_cast<UINT>((p.x + 1.0f) * 0.5f * Width), y = static_cast<UINT>((1.0f - p.y) * 0.5f * Height);
        return ReadBackBufferPixel(lpDevice, x, y);
    }
    int RowHas(const CMath_Vector3& v, DWORD dwColor)
    {
        const CMath_Vector3 p = v * kView.GetCameraMatrix();
        const UINT y = static_cast<UINT>((1.0f - p.y) * 0.5f * Height);
        for (UINT x = 0; x < Width; ++x)
            if (ColoursNear(ReadBackBufferPixel(lpDevice, x, y), dwColor, 8))
                return 1;
        return 0;
    }
};

const CMath_Vector3 kLeft(-3, 0, 0), kMiddle(0, 0, 0), kRight(3, 0, 0);
} // namespace

TEST_F(SortRendererDraw, LayersFadeDebugBoxesAndDeviceReset)
{
    Add(SR::Draw_Cached, 0, Mesh(kBoxModel, 5000, CMath_Color(1, 0, 0, 1)), kLeft);
    Add(SR::Draw_Dynamic, 0, Mesh(kSphereModel, 500, CMath_Color(0, 1, 0, 1)), kMiddle);
    Add(SR::Draw_Dynamic, 1, Mesh(kBoxModel, 5000, CMath_Color(0, 0, 1, 1)), kRight);

    ASSERT_EQ(FrameUntilDrawn(0, 2000), 1);
    ASSERT_EQ(Frame(0, [&] { DrawLayers(); }), 1);
    const DWORD dwLeft = PixelAt(kLeft), dwMiddle = PixelAt(kMiddle), dwRight = PixelAt(kRight);
    EXPECT_TRUE(ColoursNear(dwLeft, 0xFF0000, 2)) << std::hex << dwLeft;
    EXPECT_TRUE(ColoursNear(dwMiddle, 0x008000, 10)) << std::hex << dwMiddle << " (half faded in)";
    EXPECT_TRUE(ColoursNear(dwRight, 0x0000FF, 2)) << std::hex << dwRight;
    EXPECT_EQ(ReadBackBufferPixel(lpDevice, 2, 2), 0u) << "outside every draw";
    EXPECT_EQ(kSorter.GetNumRenderedModels(), 3u);
    // Every layer in both directions (the two-argument form): the same picture.
    ASSERT_EQ(Frame(0, [&] {
                  kSorter.Begin();
                  kSorter.CreatePVS(&kScene);
                  EXPECT_EQ(kSorter.Render(lpSystem, &kScene), Res_Ok);
              }),
              1);
    EXPECT_EQ(PixelAt(kLeft), dwLeft);
    EXPECT_EQ(PixelAt(kMiddle), dwMiddle);
    EXPECT_EQ(PixelAt(kRight), dwRight);
    // Bounding boxes of the draws reached back to front: the wire frame in orange.
    kSorter.SetRenderBoundingBoxes(1);
    ASSERT_EQ(Frame(0, [&] {
                  kSorter.Begin();
                  kSorter.Render(lpSystem, &kScene, 1, 1, 3);
              }),
              1);
    kSorter.SetRenderBoundingBoxes(0);
    EXPECT_TRUE(RowHas(kRight, 0xFF8000));

    // The debug boxes of the dynamic draws: filled red, wire frame orange.
    ASSERT_EQ(Frame(0, [&] { kSorter.RenderObjectClipBoxes(lpSystem, &kScene, TResourceManager<CGraphics_Texture>::THandleR()); }), 1);
    EXPECT_TRUE(ColoursNear(PixelAt(kMiddle), 0xFF0000, 2)) << std::hex << PixelAt(kMiddle);
    EXPECT_TRUE(RowHas(kRight, 0xFF8000));
    EXPECT_EQ(PixelAt(kLeft), 0u) << "a cached draw has no object box drawn";
    // The fine clip box that holds the cached draw, in its fill colour.
    kSorter.SetRenderClipBoxHierarchy(1);
    kSorter.SetActiveClipBoxLevel(1);
    ASSERT_EQ(Frame(0, [&] { kSorter.RenderClipBoxes(lpSystem, &kScene, TResourceManager<CGraphics_Texture>::THandleR()); }), 1);
    EXPECT_TRUE(ColoursNear(PixelAt(kLeft), 0xFFFF40, 3)) << std::hex << PixelAt(kLeft);
    EXPECT_EQ(PixelAt(kRight), 0u);

    // A device reset: the draws lose their device state and come back.
    lpSystem->kOnInvalidate = [&] { kSorter.Invalidate(); };
    ASSERT_EQ(lpSystem->UpdateDevice(), Res_Ok);
    ASSERT_EQ(FrameUntilDrawn(0, 2000), 1);
    ASSERT_EQ(Frame(0, [&] { DrawLayers(); }), 1);
    EXPECT_EQ(PixelAt(kLeft), dwLeft);
    EXPECT_EQ(PixelAt(kMiddle), dwMiddle);
    EXPECT_EQ(PixelAt(kRight), dwRight);
}
