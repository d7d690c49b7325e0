// The model renderer on a real device, read back: the sample box lit as
// computed here, slot masks, override materials, state blocks, texture
// compares, colour multipliers, callbacks, the frame counters, raw indexed
// draws, and the null members and set indexes that are refused or skipped.
#include <windows.h>

#include "core_test_blocktext.h"
#include "core_test_files.h"
#include "core_test_graphics.h"
#include "core_test_rendermaterials.h"

#include "core_graphics_camera.h"
#include "core_graphics_material.h"
#include "core_graphics_model.h"
#include "core_graphics_modelrenderer.h"
#include "core_graphics_vertexdeclaration.h"
#include "core_system_init.h"
#include "core_templates_resourcekinds.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

using namespace graphics_test;

namespace
{
typedef CEngine_ModelRenderer MR;
using rendermaterials::FlatText;
using rendermaterials::MaterialRef;
using rendermaterials::MaterialText;

const std::string kDiffuseText = MaterialText("float4 diffuse_color;", "return diffuse_color;");
const std::string kTextureText = MaterialText("sampler Texture0;", "return tex2D(Texture0, float2(0.5, 0.5));");
const std::string kLambertText =
    MaterialText("float3 diffuse_direction;\r\n\t\tfloat4 diffuse_color;",
                 "return float4(diffuse_color.xyz * saturate(dot(normalize(n), -diffuse_direction)), 1);");
const std::string kShadowText = MaterialText("float4x4 shadowcamera_matrix;\r\n\t\tfloat3 shadowcamera_origin;\r\n"
                                             "\t\tsampler Texture4;\r\n\t\tfloat4 diffuse_color;",
                                             "return diffuse_color + 0 * tex2D(Texture4, uv) + "
                                             "0 * shadowcamera_matrix[0] + 0 * shadowcamera_origin.x;");

struct STriangle
{
    float x;
    unsigned long dwMaterial;
};

// One geometry of triangles across the view at depth 0.5, in clip
// coordinates, wound to face the camera under the default culling. Triangle
// i covers the pixel PixelOf(x).
void AddGeometry(CGraphics_Model& kModel, const std::vector<STriangle>& kTriangles)
{
    CGraphics_Mesh m;
    for (const STriangle& t : kTriangles)
    {
        const CMath_Vector3 p[3] = {{t.x, -0.5f, 0.5f}, {t.x + 0.5f, -0.5f, 0.5f}, {t.x, 0.5f, 0.5f}};
        const unsigned long b = m.GetVertexList()->GetNumItems();
        for (const CMath_Vector3& v : p)
        {
            *m.GetVertexList()->Add() = v;
            *m.GetDiffuseList()->Add() = CMath_Vector3(0.5f, 0.5f, 0);
        }
        *m.GetFaceList()->Add() = {b, b + 1, b + 2, t.dwMaterial};
        *m.GetDiffuseFaceList()->Add() = {b, b + 1, b + 2, 0};
        m.GetNormalList()->Add();
    }
    m.CalculateAABB();
    m.CalculateVertexAndPolyNormals();
    ASSERT_EQ(kModel.AddMesh(&m), Res_Ok);
}

UINT PixelOf(float x) { return static_cast<UINT>(80.0f * (x + 0.15f + 1.0f)); }

class ModelRenderer : public CGraphicsFixture
{
protected:
    CTestFiles kFiles;
    CGraphics_Camera kCamera;
    int iEditor = 0;

    void SetUp() override
    {
        CGraphicsFixture::SetUp();
        iEditor = gbEditor;
        gbEditor = 1;
        // Clip coordinates in, clip coordinates out.
        kCamera.GetCameraMatrix() = MatrixIdentity();
        kCamera.SetPosition(CMath_Vector3(0, 0, -1));
    }
    void TearDown() override { gbEditor = iEditor; }

    // A material through the material manager, from a file of that text.
    void LoadMaterial(MaterialRef& kRef, const std::string& kText)
    {
        ASSERT_EQ(rendermaterials::LoadMaterial(lpSystem, kFiles, kRef, kText), 1);
    }
    // A model of the geometries with one slot per colour, each slot's
    // material drawing its own flat colour.
    void MakeModel(CGraphics_Model& kModel, const std::vector<std::vector<STriangle>>& kGeometries,
                   const std::vector<DWORD>& kColours)
    {
        kModel.SetGraphicsSystem(lpSystem);
        for (const auto& g : kGeometries)
            AddGeometry(kModel, g);
        kModel.AddMaterialSet();
        for (DWORD c : kColours)
        {
            CGraphics_Model::SMaterial* s = kModel.GetMaterialSet(0)->kMaterials.Add();
            s->kPath = L"test";
            LoadMaterial(s->kMaterial, FlatText(c));
        }
        ASSERT_EQ(kModel.ReCreate(), Res_Ok);
    }
    void ExData(MR::SModelRenderDataEx& d)
    {
        d.lpCamera = &kCamera;
        d.kModelMatrix = MatrixIdentity();
    }
    DWORD Pixel(float x) { return ReadBackBufferPixel(lpDevice, PixelOf(x), 60); }
    template <class F> void Draw(F kDraw)
    {
        ASSERT_EQ(FrameUntilDrawn(0, 2000), 1);
        ASSERT_EQ(Frame(0, kDraw), 1);
    }
};

const std::vector<STriangle> kThree = {{-0.9f, 0}, {-0.3f, 1}, {0.3f, 2}};
const std::vector<DWORD> kRGB = {0xFF0000, 0x00FF00, 0x0000FF};

// The shared values for a known time: the time vector's fractions of 30, 60
// and 180 seconds, the fog vector, and a blend matrix that is a rotation.
TEST(ModelRendererValues, SharedValuesFollowTheTimeAndTheFog)
{
    MR::SLighting l;
    l.fFogStart = 10.0f;
    l.fFogEnd = 50.0f;
    MR::ComputeSharedValues(0.25f, 45000, l);
    const CMath_Vector4 t = MR::GetTimeVector();
    EXPECT_FLOAT_EQ(t.x, 0.25f);
    EXPECT_FLOAT_EQ(t.y, 0.5f);
    EXPECT_FLOAT_EQ(t.z, 0.75f);
    EXPECT_FLOAT_EQ(t.w, 0.025f);
    EXPECT_FLOAT_EQ(MR::GetFogVector().x, 10.0f);
    EXPECT_FLOAT_EQ(MR::GetFogVector().y, 1.0f / 40.0f);
    const float a = 6.2831853f * 0.25f;
    EXPECT_NEAR(MR::GetWobbleAxis().x, 0.1f * std::sin(a + 1.5f), 1e-6f);
    EXPECT_NEAR(MR::GetWobbleAxis().y, 0.1f * std::cos(a + 1.6f), 1e-6f);
    const CMath_Matrix4x4& m = MR::GetBlendMatrix();
    // Rows of a rotation have unit length; the axis stays where it is.
    for (int r = 0; r < 3; ++r)
        EXPECT_NEAR(m.f[4 * r] * m.f[4 * r] + m.f[4 * r + 1] * m.f[4 * r + 1] + m.f[4 * r + 2] * m.f[4 * r + 2], 1.0f,
                    1e-5f);
    const CMath_Vector3 n = Normalize(MR::GetWobbleAxis());
    const CMath_Vector3 k = n * m;
    EXPECT_NEAR(k.x, n.x, 1e-5f);
    EXPECT_NEAR(k.z, n.z, 1e-5f);
    // An empty fog range gives no division by zero.
    l.fFogEnd = l.fFogStart;
    MR::ComputeSharedValues(0.0f, 0, l);
    EXPECT_EQ(MR::GetFogVector().y, 0.0f);
}

TEST(ModelRendererValues, RecordsHoldTheirDefaults)
{
    MR::SModelRenderDataEx d;
    EXPECT_FLOAT_EQ(d.kLighting.fFogColor[1], 0.87f);
    EXPECT_FLOAT_EQ(d.kLighting.fFogEnd, 100.0f);
    EXPECT_FLOAT_EQ(d.kLighting.kDiffuseDirection.y, -1.0f);
    EXPECT_FLOAT_EQ(d.kLighting.kDiffuseColor[0].w, 1.0f);
    EXPECT_FLOAT_EQ(d.kLighting.kDiffuseColor[1].x, 0.0f);
    EXPECT_FLOAT_EQ(d.kLighting.kAmbientColor.w, 1.0f);
    EXPECT_FLOAT_EQ(d.kMaterialData.fAlpha, 1.0f);
    EXPECT_EQ(d.kOptimizationData.dwBeginMode, 1u);
    EXPECT_EQ(d.kOptimizationData.dwUseStateBlocks, 0u);
    EXPECT_EQ(d.kOptimizationData.lpStateBlocks[19], nullptr);
    d.kOptimizationData.kCachedRegisters.kFloat[7] = CMath_Vector4(1, 2, 3, 4);
    d.kOptimizationData.kCachedRegisters.iBool[3] = 1;
    d.kOptimizationData.InvalidateCachedRegisters();
    EXPECT_FLOAT_EQ(d.kOptimizationData.kCachedRegisters.kFloat[7].z, -1.0f);
    EXPECT_EQ(d.kOptimizationData.kCachedRegisters.iInt[63], -1);
    EXPECT_EQ(d.kOptimizationData.kCachedRegisters.iBool[3], 0);
    MR::SSceneRenderData s;
    EXPECT_FLOAT_EQ(s.kPointLightColor[7].y, 1.0f);
    EXPECT_FLOAT_EQ(s.kDiffuseColor[0].z, 1.0f);
    EXPECT_FLOAT_EQ(s.kDiffuseColor[3].z, 0.0f);
    EXPECT_FLOAT_EQ(s.fReserved8, 1.0f);
    EXPECT_EQ(s.lpRenderCallback, nullptr);
    // The world passes' members start cleared: all layers, no override.
    EXPECT_EQ(s.dwLayerMode, 0u);
    EXPECT_EQ(s.dwShadowMode, 0u);
    EXPECT_EQ(s.dwUseLightArray, 0u);
    EXPECT_EQ(s.lpViewCamera, nullptr);
    EXPECT_EQ(s.lpOverrideMaterial, nullptr);
    EXPECT_EQ(s.lpMaterialSlots[1], nullptr);
    EXPECT_FLOAT_EQ(s.kLightColor.w, 0.0f);
}

// The sample box from a camera that sees three of its sides, under one
// light: the centre of each side is diffuse colour x max(0, n . -l).
TEST_F(ModelRenderer, SampleBoxIsLitAsComputedHere)
{
    CGraphics_Model kBox;
    kBox.SetGraphicsSystem(lpSystem);
    kBox.SetName(L"models\\editor\\box.model");
    blocktext::LogCapture kLog;
    ASSERT_EQ(kBox.Create(0), Res_Ok) << [&] {
        std::string k;
        for (const std::wstring& l : kLog.kLines)
            k += std::string(l.begin(), l.end()) + "\n";
        return k;
    }();
    LoadMaterial(kBox.GetMaterialSet(0)->kMaterials[0]->kMaterial, kLambertText);
    CGraphics_Camera kView;
    kView.SetViewport(static_cast<float>(Width), static_cast<float>(Height));
    kView.Set3D(1);
    kView.SetFOV(0.9f);
    kView.SetNearDistance(0.5f);
    kView.SetFarDistance(50.0f);
    kView.LookAt(CMath_Vector3(3.0f, 4.0f, -5.0f), CMath_Vector3(0, 0, 0));
    kView.SetupCamera();
    MR::SModelRenderData d;
    d.lpCamera = &kView;
    d.kDiffuseColor = CMath_Vector3(1.0f, 0.8f, 0.6f);
    d.kDiffuseDirection = Normalize(CMath_Vector3(-0.3f, -0.8f, 0.5f));
    Draw([&] { EXPECT_EQ(MR::RenderDefModel(&kBox, &d), Res_Ok); });
    const CMath_Vector3 kSides[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, -1}};
    for (const CMath_Vector3& n : kSides)
    {
        const CMath_Vector3 p = n * kView.GetCameraMatrix();
        const UINT x = static_cast<UINT>((p.x + 1.0f) * 0.5f * Width),
                   y = static_cast<UINT>((1.0f - p.y) * 0.5f * Height);
        const float l = std::fmax(0.0f, -DotProduct(n, d.kDiffuseDirection));
        const DWORD c = ReadBackBufferPixel(lpDevice, x, y);
        const float kExpected[3] = {d.kDiffuseColor.z * l, d.kDiffuseColor.y * l, d.kDiffuseColor.x * l};
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(static_cast<int>((c >> (8 * k)) & 0xFF), std::lround(kExpected[k] * 255.0f), 2)
                << "side " << n.x << " " << n.y << " " << n.z << " channel " << k;
    }
    EXPECT_EQ(ReadBackBufferPixel(lpDevice, 2, 2), 0u) << "outside the box";
}

// A mask {1, 0, 1} on a three-slot model draws slots 0 and 2 only, through
// both model paths; the counters show one group and one draw per slot drawn.
TEST_F(ModelRenderer, SlotMaskLeavesSlotsOut)
{
    CGraphics_Model kModel;
    MakeModel(kModel, {kThree}, kRGB);
    int kMask[3] = {1, 0, 1};
    MR::SModelRenderData d;
    d.lpCamera = &kCamera;
    d.lpSlotMask = kMask;
    Draw([&] { EXPECT_EQ(MR::RenderDefModel(&kModel, &d), Res_Ok); });
    EXPECT_EQ(Pixel(-0.9f), 0xFF0000u);
    EXPECT_EQ(Pixel(-0.3f), 0u);
    EXPECT_EQ(Pixel(0.3f), 0x0000FFu);
    EXPECT_EQ(MR::GlobalRenderData.dwNumDrawCalls, 2u);
    EXPECT_EQ(MR::GlobalRenderData.dwNumTriangles, 2u);

    MR::SModelRenderDataEx e;
    ExData(e);
    e.kMaterialData.lpSlotMask = kMask;
    e.kMaterialData.dwSlotMaskLength = 3;
    Draw([&] { EXPECT_EQ(MR::RenderModelEx(&kModel, &e, 0.0f), Res_Ok); });
    EXPECT_EQ(Pixel(-0.9f), 0xFF0000u);
    EXPECT_EQ(Pixel(-0.3f), 0u);
    EXPECT_EQ(Pixel(0.3f), 0x0000FFu);
    EXPECT_EQ(MR::GlobalRenderData.dwNumDrawCalls, 2u);
    EXPECT_EQ(MR::GlobalRenderData.dwNumMaterials, 2u);
    EXPECT_EQ(MR::GlobalRenderData.dwNumVertexBuffers, 1u);
    EXPECT_GE(MR::GlobalRenderData.dwNumSharedValues, 1u);
    // Past the mask's length every slot draws.
    e.kMaterialData.dwSlotMaskLength = 1;
    Draw([&] { EXPECT_EQ(MR::RenderModelEx(&kModel, &e, 0.0f), Res_Ok); });
    EXPECT_EQ(Pixel(-0.3f), 0x00FF00u);
}

// An override material draws every geometry's material-0 group and nothing
// else; the counters equal the groups and faces drawn.
TEST_F(ModelRenderer, OverrideMaterialDrawsTheMaterialZeroGroups)
{
    CGraphics_Model kModel;
    MakeModel(kModel, {{{-0.9f, 0}, {-0.3f, 1}}, {{0.3f, 0}}}, {0xFF0000, 0x00FF00});
    CGraphics_Material kOverride;
    kOverride.SetGraphicsSystem(lpSystem);
    {
        CFile_Parser p;
        const std::string s = FlatText(0xFFFFFF);
        p.AddMemory(s.data(), static_cast<unsigned long>(s.size()));
        ASSERT_EQ(kOverride.CreateFromParser(&p, 0), Res_Ok);
    }
    MR::SModelRenderDataEx e;
    ExData(e);
    e.kMaterialData.lpOverrideMaterial = &kOverride;
    Draw([&] { EXPECT_EQ(MR::RenderModelEx(&kModel, &e, 0.0f), Res_Ok); });
    EXPECT_EQ(Pixel(-0.9f), 0xFFFFFFu);
    EXPECT_EQ(Pixel(-0.3f), 0u) << "material 1 is not drawn with an override";
    EXPECT_EQ(Pixel(0.3f), 0xFFFFFFu) << "the second geometry's material-0 group";
    EXPECT_EQ(MR::GlobalRenderData.dwNumDrawCalls, 2u);
    EXPECT_EQ(MR::GlobalRenderData.dwNumTriangles, 2u);
    kOverride.Destroy();
}

// State blocks: the first frame records one block per slot drawn, the next
// frames apply them and record none, with the same pixels; after a reset
// the caller's released blocks are recorded again.
TEST_F(ModelRenderer, StateBlocksAreRecordedOncePerSlot)
{
    CGraphics_Model kModel;
    MakeModel(kModel, {kThree}, kRGB);
    int kMask[3] = {1, 0, 1};
    MR::SModelRenderDataEx e;
    ExData(e);
    e.kOptimizationData.dwUseStateBlocks = 1;
    e.kMaterialData.lpSlotMask = kMask;
    e.kMaterialData.dwSlotMaskLength = 3;
    DWORD dwRecorded[3] = {};
    for (int f = 0; f < 3; ++f)
    {
        if (f == 2)
        {
            e.kOptimizationData.ReleaseStateBlocks();
            ASSERT_EQ(lpSystem->UpdateDevice(), Res_Ok);
            e.kOptimizationData.InvalidateCachedRegisters();
        }
        Draw([&] {
            EXPECT_EQ(MR::RenderModelEx(&kModel, &e, 0.0f), Res_Ok);
            dwRecorded[f] = MR::GlobalRenderData.dwNumStateBlocks;
        });
        EXPECT_EQ(Pixel(-0.9f), 0xFF0000u) << f;
        EXPECT_EQ(Pixel(-0.3f), 0u) << f;
        EXPECT_EQ(Pixel(0.3f), 0x0000FFu) << f;
    }
    EXPECT_EQ(dwRecorded[0], 2u);
    EXPECT_EQ(dwRecorded[1], 0u);
    EXPECT_EQ(dwRecorded[2], 2u);
    EXPECT_NE(e.kOptimizationData.lpStateBlocks[0], nullptr);
    EXPECT_EQ(e.kOptimizationData.lpStateBlocks[1], nullptr);
    EXPECT_NE(e.kOptimizationData.lpStateBlocks[2], nullptr);
    e.kOptimizationData.ReleaseStateBlocks();
}

// A texture already bound to its sampler is not set again: the second draw
// adds nothing to the textures-set counter, and both show the texel.
TEST_F(ModelRenderer, BoundTexturesAreNotSetAgain)
{
    CGraphics_Model kModel;
    MakeModel(kModel, {{{-0.3f, 0}}}, {0});
    LoadMaterial(kModel.GetMaterialSet(0)->kMaterials[0]->kMaterial, kTextureText);
    IDirect3DTexture9* lpTexture = nullptr;
    ASSERT_TRUE(SUCCEEDED(lpDevice->CreateTexture(1, 1, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &lpTexture, nullptr)));
    D3DLOCKED_RECT r;
    ASSERT_TRUE(SUCCEEDED(lpTexture->LockRect(0, &r, nullptr, 0)));
    *static_cast<DWORD*>(r.pBits) = 0xFF336699;
    lpTexture->UnlockRect(0);
    MR::SModelRenderDataEx e;
    ExData(e);
    e.kAdditionalTextures.lpTextures[8] = lpTexture;
    DWORD dwFirst = 0, dwSecond = 0;
    Draw([&] {
        lpDevice->SetTexture(0, nullptr);
        MR::RenderModelEx(&kModel, &e, 0.0f);
        dwFirst = MR::GlobalRenderData.dwNumTextures;
        MR::RenderModelEx(&kModel, &e, 0.0f);
        dwSecond = MR::GlobalRenderData.dwNumTextures - dwFirst;
    });
    EXPECT_EQ(Pixel(-0.3f), 0x336699u);
    EXPECT_EQ(dwFirst, 1u);
    EXPECT_EQ(dwSecond, 0u);
    EXPECT_EQ(e.kOptimizationData.lpLastTextures[0], lpTexture);
    lpDevice->SetTexture(0, nullptr);
    lpTexture->Release();
}

// Two colour multipliers: slot s uses multiplier s mod 2, so slot 5 uses
// multiplier 1; a count of 0 uses none.
TEST_F(ModelRenderer, ColourMultipliersWrapBySlot)
{
    CGraphics_Model kModel;
    MakeModel(kModel, {{{-0.3f, 5}}}, {0, 0, 0, 0, 0, 0});
    LoadMaterial(kModel.GetMaterialSet(0)->kMaterials[5]->kMaterial, kDiffuseText);
    CMath_Vector4 kMultipliers[2] = {{1, 0, 0, 1}, {0, 0.5f, 1, 1}};
    MR::SModelRenderDataEx e;
    ExData(e);
    e.kLighting.kDiffuseColor[0] = CMath_Vector4(1, 1, 1, 1);
    e.kMaterialData.lpColorMultipliers = kMultipliers;
    e.kMaterialData.dwNumColorMultipliers = 2;
    Draw([&] { MR::RenderModelEx(&kModel, &e, 0.0f); });
    // Only what the shaders declare is set and counted: two VS matrices and
    // the one PS colour of the one group.
    EXPECT_EQ(MR::GlobalRenderData.dwNumVSMatrices, 2u);
    EXPECT_EQ(MR::GlobalRenderData.dwNumPSVectors4, 1u);
    EXPECT_EQ(MR::GlobalRenderData.dwNumPSVectors3, 0u);
    EXPECT_EQ(MR::GlobalRenderData.dwNumVSVectors, 0u);
    const DWORD c = Pixel(-0.3f);
    EXPECT_EQ(c >> 16, 0u);
    EXPECT_NEAR(static_cast<int>((c >> 8) & 0xFF), 128, 1);
    EXPECT_EQ(c & 0xFF, 0xFFu);
    e.kMaterialData.dwNumColorMultipliers = 0;
    Draw([&] { MR::RenderModelEx(&kModel, &e, 0.0f); });
    EXPECT_EQ(Pixel(-0.3f), 0xFFFFFFu);
}

struct SCallbackLog
{
    int dCalls = 0;
    CGraphics_Model* lpModel = nullptr;
};

Result CountingCallback(void* lpUser, CGraphics_Model* lpModel, MR::SModelRenderDataEx*, float)
{
    SCallbackLog* l = static_cast<SCallbackLog*>(lpUser);
    ++l->dCalls;
    l->lpModel = lpModel;
    return static_cast<Result>(5);
}

Result CountDraws(void* lpUser, CGraphics_Material*, MR::SModelRenderDataEx*, float)
{
    ++static_cast<SCallbackLog*>(lpUser)->dCalls;
    return Res_Ok;
}

// A render callback replaces all drawing, is counted once per call and
// gives its own result; a per-draw callback runs once per group.
TEST_F(ModelRenderer, CallbacksReplaceOrPrecedeTheDraws)
{
    CGraphics_Model kModel;
    MakeModel(kModel, {kThree}, kRGB);
    SCallbackLog kLog;
    MR::SModelRenderDataEx e;
    ExData(e);
    e.kUserData.lpUserData = &kLog;
    e.kUserData.lpRenderCallback = &CountingCallback;
    Draw([&] { EXPECT_EQ(MR::RenderModelEx(&kModel, &e, 0.0f), static_cast<Result>(5)); });
    EXPECT_EQ(kLog.dCalls, 1);
    EXPECT_EQ(kLog.lpModel, &kModel);
    EXPECT_EQ(MR::GlobalRenderData.dwNumRenderCallbacks, 1u);
    EXPECT_EQ(MR::GlobalRenderData.dwNumDrawCalls, 0u);
    EXPECT_EQ(Pixel(-0.9f), 0u);
    kLog.dCalls = 0;
    e.kUserData.lpRenderCallback = nullptr;
    e.kUserData.lpDrawCallback = &CountDraws;
    Draw([&] { EXPECT_EQ(MR::RenderModelEx(&kModel, &e, 0.0f), Res_Ok); });
    EXPECT_EQ(kLog.dCalls, 3);
    EXPECT_EQ(Pixel(-0.3f), 0x00FF00u);
}

struct SStates
{
    IDirect3DDevice9* lpDevice = nullptr;
    DWORD dwAntialias = 7, dwCull = 7, dwBlend = 7, dwDestBlend = 7;
};

Result ReadStates(void* lpUser, CGraphics_Material*, MR::SModelRenderDataEx*, float)
{
    SStates* s = static_cast<SStates*>(lpUser);
    s->lpDevice->GetRenderState(D3DRS_MULTISAMPLEANTIALIAS, &s->dwAntialias);
    s->lpDevice->GetRenderState(D3DRS_CULLMODE, &s->dwCull);
    s->lpDevice->GetRenderState(D3DRS_ALPHABLENDENABLE, &s->dwBlend);
    s->lpDevice->GetRenderState(D3DRS_DESTBLEND, &s->dwDestBlend);
    return Res_Ok;
}

// The optimization flags hold around the draw: antialiasing off (and on
// again after it), no culling, and the opaque blend states.
TEST_F(ModelRenderer, OptimizationFlagsHoldAroundTheDraw)
{
    CGraphics_Model kModel;
    MakeModel(kModel, {{{-0.3f, 0}}}, {0xFFFFFF});
    SStates kStates;
    kStates.lpDevice = lpDevice;
    MR::SModelRenderDataEx e;
    ExData(e);
    e.kUserData.lpUserData = &kStates;
    e.kUserData.lpDrawCallback = &ReadStates;
    e.kOptimizationData.dwNoMultiSampling = 1;
    e.kOptimizationData.dwNoCulling = 1;
    e.kOptimizationData.dwOpaque = 1;
    DWORD dwAfter = 7;
    Draw([&] {
        lpDevice->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
        EXPECT_EQ(MR::RenderModelEx(&kModel, &e, 0.0f), Res_Ok);
        lpDevice->GetRenderState(D3DRS_MULTISAMPLEANTIALIAS, &dwAfter);
    });
    EXPECT_EQ(kStates.dwAntialias, static_cast<DWORD>(FALSE));
    EXPECT_EQ(kStates.dwCull, static_cast<DWORD>(D3DCULL_NONE));
    EXPECT_EQ(kStates.dwBlend, static_cast<DWORD>(FALSE));
    EXPECT_EQ(kStates.dwDestBlend, static_cast<DWORD>(D3DBLEND_ZERO));
    EXPECT_EQ(dwAfter, static_cast<DWORD>(TRUE));
    EXPECT_EQ(Pixel(-0.3f), 0xFFFFFFu);
}

// Raw mode: the data's own buffer with an index buffer and an override
// material, from the start index; the counters count its one draw.
TEST_F(ModelRenderer, RawModeDrawsTheIndexedRange)
{
    CGraphics_VertexBuffer kBuffer;
    kBuffer.SetGraphicsSystem(lpSystem);
    ASSERT_EQ(kBuffer.Create(dwStandardModelLayout, CGraphics_VertexBuffer::Kind_Dynamic, 6), Res_Ok);
    CGraphics_Model::ModelVertex* v = static_cast<CGraphics_Model::ModelVertex*>(kBuffer.Lock(6));
    ASSERT_NE(v, nullptr);
    const CMath_Vector3 n(0, 0, -1), t(1, 0, 0);
    for (int i = 0; i < 2; ++i)
    {
        const float x = i ? 0.3f : -0.9f;
        v[3 * i + 0] = CGraphics_Model::ModelVertex(CMath_Vector3(x, -0.5f, 0.5f), n, 0, 0, t, t);
        v[3 * i + 1] = CGraphics_Model::ModelVertex(CMath_Vector3(x + 0.5f, -0.5f, 0.5f), n, 0, 0, t, t);
        v[3 * i + 2] = CGraphics_Model::ModelVertex(CMath_Vector3(x, 0.5f, 0.5f), n, 0, 0, t, t);
    }
    kBuffer.UnLock();
    CGraphics_IndexBuffer kIndices;
    ASSERT_EQ(lpSystem->CreateIndexBuffer(&kIndices, 32, CGraphics_IndexBuffer::Kind_Dynamic, 6), Res_Ok);
    unsigned long* lpIndex = static_cast<unsigned long*>(kIndices.Lock(6));
    ASSERT_NE(lpIndex, nullptr);
    for (unsigned long i = 0; i < 6; ++i)
        lpIndex[i] = i;
    kIndices.UnLock();
    MaterialRef kWhite;
    LoadMaterial(kWhite, FlatText(0xFFFFFF));
    MR::SModelRenderDataEx e;
    ExData(e);
    e.kVBRenderData.lpVertexBuffer = &kBuffer;
    e.kVBRenderData.dwNumTriangles = 1;
    e.kVBRenderData.dwStartIndex = 3;
    e.kVBRenderData.dwIndexed = 1;
    e.kMaterialData.lpOverrideMaterial = kWhite;
    Draw([&] {
        kIndices.Begin();
        EXPECT_EQ(MR::RenderModelEx(nullptr, &e, 0.0f), Res_Ok);
        kIndices.End();
    });
    EXPECT_EQ(Pixel(-0.9f), 0u) << "before the start index";
    EXPECT_EQ(Pixel(0.3f), 0xFFFFFFu);
    EXPECT_EQ(MR::GlobalRenderData.dwNumDrawCalls, 1u);
    EXPECT_EQ(MR::GlobalRenderData.dwNumTriangles, 1u);
    // Without an override material raw mode draws nothing.
    e.kMaterialData.lpOverrideMaterial = nullptr;
    Draw([&] { EXPECT_EQ(MR::RenderModelEx(nullptr, &e, 0.0f), Res_Ok); });
    EXPECT_EQ(Pixel(0.3f), 0u);
    // RenderModel: one range of the buffer from its first vertex.
    MR::SModelRenderData d;
    d.lpCamera = &kCamera;
    d.lpVertexBuffer = &kBuffer;
    d.lpMaterial = kWhite;
    d.dwFirstVertex = 3;
    d.dwNumTriangles = 1;
    Draw([&] { EXPECT_EQ(MR::RenderModel(&d), Res_Ok); });
    EXPECT_EQ(Pixel(-0.9f), 0u);
    EXPECT_EQ(Pixel(0.3f), 0xFFFFFFu);
    EXPECT_EQ(MR::GlobalRenderData.dwNumDrawCalls, 1u);
}

// Members that would be dereferenced while null, a set index past the sets
// and wireframe: refused with 0, skipped, or set back to solid.
TEST_F(ModelRenderer, NullMembersAreRefusedOrSkipped)
{
    CGraphics_Model kModel;
    MakeModel(kModel, {kThree}, kRGB);
    LoadMaterial(kModel.GetMaterialSet(0)->kMaterials[1]->kMaterial, kShadowText);
    MR::SModelRenderData d;
    MR::SModelRenderDataEx e;
    e.kModelMatrix = MatrixIdentity();
    Draw([&] {
        EXPECT_EQ(MR::RenderModelEx(&kModel, nullptr, 0.0f), Res_Error);
        EXPECT_EQ(MR::RenderModelEx(&kModel, &e, 0.0f), Res_Error) << "no camera";
        EXPECT_EQ(MR::RenderDefModel(&kModel, &d), Res_Error) << "no camera";
        EXPECT_EQ(MR::RenderModel(&d), Res_Error);
        EXPECT_EQ(MR::RenderDefModel(nullptr, &d), Res_Error);
    });
    EXPECT_EQ(MR::GlobalRenderData.dwNumDrawCalls, 0u);
    ExData(e);
    d.lpCamera = &kCamera;
    d.dwMaterialSet = 1;
    e.kMaterialData.dwMaterialSet = 1;
    Draw([&] {
        EXPECT_EQ(MR::RenderDefModel(&kModel, &d), Res_Error) << "set 1 of 1";
        EXPECT_EQ(MR::RenderModelEx(&kModel, &e, 0.0f), Res_Ok);
    });
    EXPECT_EQ(MR::GlobalRenderData.dwNumDrawCalls, 0u);
    // No shadow camera, no vector space, texture 4 from a missing render
    // target, multipliers with a count of 0, wireframe.
    d.dwMaterialSet = 0;
    d.dwUseTexture4 = 1;
    d.dwTexture4FromRenderTarget = 1;
    d.dwWireframe = 1;
    e.kMaterialData.dwMaterialSet = 0;
    CMath_Vector4 kMultiplier(1, 1, 1, 1);
    e.kMaterialData.lpColorMultipliers = &kMultiplier;
    e.kMaterialData.dwNumColorMultipliers = 0;
    e.dwWireframe = 1;
    DWORD dwFill[2] = {};
    Draw([&] {
        EXPECT_EQ(MR::RenderDefModel(&kModel, &d), Res_Ok);
        lpDevice->GetRenderState(D3DRS_FILLMODE, &dwFill[0]);
        EXPECT_EQ(MR::RenderModelEx(&kModel, &e, 0.0f), Res_Ok);
        lpDevice->GetRenderState(D3DRS_FILLMODE, &dwFill[1]);
    });
    EXPECT_EQ(dwFill[0], static_cast<DWORD>(D3DFILL_SOLID));
    EXPECT_EQ(dwFill[1], static_cast<DWORD>(D3DFILL_SOLID));
    EXPECT_EQ(MR::GlobalRenderData.dwNumDrawCalls, 6u);
}
} // namespace
