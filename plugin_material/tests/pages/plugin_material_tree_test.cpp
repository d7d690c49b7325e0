// The materials tree's pages: updates in place, sets that go away, the
// shader statistics and meters, the texture pictures read back from the
// window, the routing of the document's reports, the UV map export read
// back from its file, and seeded fuzz of the models the tree shows.
#include "plugin_material_tree_fixture.h"

#include <d3dx9.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <limits>
#include <random>

#include "core_graphics_framebuffer.h"
#include "core_graphics_material.h"
#include "core_graphics_mesh.h"
#include "core_graphics_texture.h"
#include "core_test_fuzz.h"
#include "plugin_material_test_folder.h"

namespace
{
using namespace pagestest;
using namespace fuzztest;
const ::testing::Environment* const gpEnvironment = ::testing::AddGlobalTestEnvironment(new materialtest::CEnvironment);

const wchar_t* const Label = L"materials\\kyr\\samples\\crate_label.material";

TEST_F(MaterialPanel, AnotherFileAtAnAddressRenamesAndEmptiesItsFolderInPlace)
{
    Folder* f = At({0, 0, 1});
    ASSERT_TRUE(f);
    EXPECT_EQ(L"MATERIAL 1: crate_metal.material", Name({0, 0, 1}));
    ASSERT_TRUE(f->AppendKey(L"left over"));
    f->dwUserData = 0; // opened by the user
    ASSERT_EQ(Res_Ok, Doc().LoadMaterial(Label, 0, 1, 0, 1)); // reports (1, 0): an update without rebuild
    EXPECT_EQ(f, At({0, 0, 1})) << "the same folder";
    EXPECT_EQ(L"MATERIAL 1: crate_label.material", Name({0, 0, 1}));
    EXPECT_EQ(0u, f->kKeys.GetNumItems()) << "emptied before it was filled again";
    EXPECT_EQ(L"TEXTURE 0: crate_label.tga", Name({0, 0, 1, 0}));
    EXPECT_EQ(0ul, f->dwUserData & CDialog_MaterialTree::Flag_Grey) << "the current material is black";
    EXPECT_EQ(L"MATERIAL 0: crate_wood.material", Name({0, 0, 0})) << "the others stay";
}

TEST_F(MaterialPanel, ASetThatGoesLeavesTheInformationRightAfterTheSets)
{
    CGraphics_Model* m = Doc().GetModel();
    ASSERT_EQ(Res_Ok, m->AddMaterialSet());
    ASSERT_EQ(3u, m->GetNumMaterialSets());
    ASSERT_EQ(Res_Ok, Panel().UpdateTree(1));
    EXPECT_EQ(L"MATERIAL SET 2:", Name({0, 2}));
    EXPECT_EQ(L"MATERIAL 0: unknown", Name({0, 2, 0}));
    EXPECT_EQ(L"MODEL INFORMATION:", Name({0, 3}));
    ASSERT_EQ(Res_Ok, m->RemoveMaterialSet(2));
    ASSERT_EQ(Res_Ok, Panel().UpdateTree(0));
    ASSERT_EQ(3u, At({0})->kSubFolders.GetNumItems());
    EXPECT_EQ(L"MATERIAL SET 1:", Name({0, 1}));
    EXPECT_EQ(L"MODEL INFORMATION:", Name({0, 2}));
    EXPECT_EQ(L"SCENE INFORMATION:", Name({0, 2, 0}));
    EXPECT_EQ(L"GEOMETRY 0 INFORMATION:", Name({0, 2, 1}));
}

TEST_F(MaterialPanel, ShaderKeysTakeTheirIconFromTheRatio)
{
    Folder* lpInfo = Root()->AppendFolder(L"SHADER INFORMATION:");
    ASSERT_TRUE(lpInfo);
    const struct
    {
        unsigned long dwTexture, dwArithmetic;
        unsigned long dwVersion; // folder index
        const wchar_t* lpTexture;
        int iTextureIcon;
        const wchar_t* lpArithmetic;
        int iArithmeticIcon;
    } kCases[] = {
        {33, 0, 4, L"33/32", 415, L"0/64", 416},   // 2_0: over the limit
        {33, 0, 5, L"33/96", 416, L"0/96", 416},   // 2_X
        {30, 58, 4, L"30/32", 420, L"58/64", 420}, // above 0.9
        {27, 52, 4, L"27/32", 417, L"52/64", 417}, // above 0.8
        {4, 8, 0, L"4/4", 420, L"8/8", 420},       // exactly the limit: 1.0 is not above 1.0
        {0, 0, 7, L"0/65536", 416, L"0/65536", 416},
    };
    for (const auto& c : kCases)
    {
        Panel().FillShaderKeys(lpInfo, c.dwTexture, c.dwArithmetic);
        ASSERT_EQ(8u, lpInfo->kSubFolders.GetNumItems());
        Folder* v = lpInfo->kSubFolders[c.dwVersion];
        ASSERT_EQ(2u, v->kKeys.GetNumItems()) << "updated in place, never added twice";
        EXPECT_STREQ(c.lpTexture, v->kKeys[0]->kText.Get());
        EXPECT_EQ(c.iTextureIcon, v->kKeys[0]->iIcon) << c.lpTexture;
        EXPECT_STREQ(c.lpArithmetic, v->kKeys[1]->kText.Get());
        EXPECT_EQ(c.iArithmeticIcon, v->kKeys[1]->iIcon) << c.lpArithmetic;
        EXPECT_EQ(8ul, v->kKeys[1]->dwFlags);
    }
    EXPECT_STREQ(L"PIXEL SHADER 2_X:", lpInfo->kSubFolders[5]->kName.Get());
}

TEST_F(MaterialPanel, MetersShowTheCountsAndTheFrameRateEstimates)
{
    const struct
    {
        unsigned long dwTexture, dwArithmetic;
        int kFps[4];
    } kCases[] = {{0, 0, {0, 0, 0, 0}}, {7, 100, {63, 38, 28, 12}}, {1, 1, {6358, 3858, 2834, 1221}}};
    for (const auto& c : kCases)
    {
        Panel().SetMeters(c.dwTexture, c.dwArithmetic);
        for (int i = 0; i < 4; ++i)
        {
            EXPECT_EQ(c.kFps[i], Panel().lpMeters[i]->GetCurrent()) << c.dwArithmetic << " meter " << i + 4;
            EXPECT_EQ(static_cast<int>(c.dwTexture), Panel().lpMeters[4 + i]->GetCurrent());
            EXPECT_EQ(static_cast<int>(c.dwArithmetic), Panel().lpMeters[8 + i]->GetCurrent());
        }
    }
    const int kMax[12] = {200, 200, 200, 200, 32, 96, 512, 65536, 64, 96, 512, 65536};
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(kMax[i], Panel().lpMeters[i]->GetMaxRange()) << i + 4;
    // The update shows the current material as the workspace compiles it:
    // the crate's one texture read.
    Panel().SetMeters(5, 5);
    ASSERT_EQ(Res_Ok, Panel().UpdateTree(0));
    EXPECT_EQ(1, Panel().lpMeters[4]->GetCurrent());
}

// The window's pixels near a colour inside a rectangle of the tree.
int CountNear(HWND hWnd, int x0, int y0, int x1, int y1, int r, int g, int b)
{
    HDC hDC = GetDC(hWnd);
    int n = 0;
    for (int y = y0; y < y1; y += 2)
        for (int x = x0; x < x1; x += 2)
        {
            const COLORREF c = GetPixel(hDC, x, y);
            if (c != CLR_INVALID && std::abs(GetRValue(c) - r) < 20 && std::abs(GetGValue(c) - g) < 20 &&
                std::abs(GetBValue(c) - b) < 20)
                ++n;
        }
    ReleaseDC(hWnd, hDC);
    return n;
}

// The client top of the line that holds a key of a folder (by folder path
// and key name), scanning the tree's hit test; -1 when not shown.
int KeyLineTop(CGui_TreeEx* t, const std::vector<unsigned long>& kFolder, unsigned long dwKey)
{
    for (int y = 0; y < t->GetHeight(); ++y)
    {
        SGui_TreeClickInfoEx k;
        if (t->GetClickedItem(60, y, &k) != Res_Ok || k.dwKind != SGui_TreeClickInfoEx::KindKey ||
            k.dwDepth != kFolder.size() + 1)
            continue;
        if (std::equal(kFolder.begin(), kFolder.end(), k.dwPath) && k.dwPath[kFolder.size()] == dwKey)
            return k.y;
    }
    return -1;
}

// The crate's texture (a checker of 8-texel cells in its tint and half the
// tint) drawn into the "image: " line; a cube shows its +Z face.
TEST_F(MaterialPanel, TheImageKeyDrawsTheTextureIntoTheTree)
{
    CGui_TreeEx* t = Panel().lpTree;
    for (Folder* f : {At({0}), At({0, 0}), At({0, 0, 0}), At({0, 0, 0, 0})})
        f->dwUserData &= ~CDialog_MaterialTree::Flag_Collapsed;
    t->Resize();
    t->SetScrollbarPosition(80);
    t->ForceRedraw();
    guitest::PumpIdle();
    const int y = KeyLineTop(t, {0, 0, 0, 0}, 0);
    ASSERT_GE(y, 0) << "the image line is on screen";
    const int x1 = t->GetWidth() - 20, y1 = std::min(t->GetHeight(), y + 252);
    EXPECT_GT(CountNear(t->GetHwnd(), 0, y, x1, y1, 170, 110, 60), 40) << "the light cells";
    EXPECT_GT(CountNear(t->GetHwnd(), 0, y, x1, y1, 85, 55, 30), 40) << "the dark cells";

    // A cube texture in slot 0 instead: its +Z face's colour.
    CGraphics_Material* lpMaterial = static_cast<CGraphics_Material*>(Doc().GetMaterialWithIndices(0, 0)->kMaterial);
    ASSERT_EQ(Res_Ok, lpMaterial->SetTexture(0, L"materials\\kyr\\ambients\\cubemap_overcast.dds"));
    CGraphics_Texture* lpCube = lpMaterial->GetTexture(0);
    ASSERT_TRUE(lpCube && lpCube->GetCube());
    ASSERT_EQ(Res_Ok, Panel().UpdateTree(0));
    EXPECT_EQ(L"TEXTURE 0: cubemap_overcast.dds", Name({0, 0, 0, 0}));
    IDirect3DSurface9 *lpFace = nullptr, *lpCopy = nullptr;
    ASSERT_TRUE(SUCCEEDED(lpCube->GetCube()->GetCubeMapSurface(D3DCUBEMAP_FACE_POSITIVE_Z, 0, &lpFace)));
    ASSERT_TRUE(SUCCEEDED(lpSystem->lpGS->GetDevice()->CreateOffscreenPlainSurface(1, 1, D3DFMT_X8R8G8B8,
                                                                                   D3DPOOL_SYSTEMMEM, &lpCopy, nullptr)));
    ASSERT_TRUE(SUCCEEDED(D3DXLoadSurfaceFromSurface(lpCopy, nullptr, nullptr, lpFace, nullptr, nullptr, D3DX_FILTER_BOX, 0)));
    D3DLOCKED_RECT kLock;
    ASSERT_TRUE(SUCCEEDED(lpCopy->LockRect(&kLock, nullptr, D3DLOCK_READONLY)));
    const unsigned long dwFace = *static_cast<unsigned long*>(kLock.pBits);
    lpCopy->UnlockRect();
    lpCopy->Release();
    lpFace->Release();
    t->ForceRedraw();
    guitest::PumpIdle();
    const int yCube = KeyLineTop(t, {0, 0, 0, 0}, 0);
    ASSERT_GE(yCube, 0);
    const int n = CountNear(t->GetHwnd(), 0, yCube, x1, std::min(t->GetHeight(), yCube + 252), (dwFace >> 16) & 0xFF,
                            (dwFace >> 8) & 0xFF, dwFace & 0xFF);
    EXPECT_GT(n, 100) << std::hex << dwFace;
    EXPECT_EQ(0, CountNear(t->GetHwnd(), 0, yCube, x1, std::min(t->GetHeight(), yCube + 252), 170, 110, 60))
        << "the crate's picture is gone";
}

// The document's (1, 1) rebuilds the tree from nothing, (1, 0) keeps what
// is there; the nodes panel's reports do the same; other senders nothing.
TEST_F(MaterialPanel, ReportsOfTheDocumentAndTheNodesPanelReachTheTree)
{
    CSys_NodeObject kStranger;
    const struct
    {
        CSys_NodeObject* lpSender;
        unsigned long dwType, dwParameter;
        bool bUpdated, bRebuilt;
    } kCases[] = {
        {&Doc(), 1, 1, true, true},
        {&Doc(), 1, 0, true, false},
        {&lpSystem->DialogMaterialNodes, 1, 1, true, true},
        {&lpSystem->DialogMaterialNodes, 1, 0, true, false},
        {&Doc(), 2, 1, false, false},
        {&Panel(), 1, 1, false, false},
        {&kStranger, 1, 1, false, false},
    };
    for (const auto& c : kCases)
    {
        ASSERT_TRUE(Root()->AppendFolder(L"marker"));
        const unsigned long n = Panel().dwTreeUpdates;
        lpSystem->HandleMessage(c.lpSender, c.dwType, c.dwParameter, nullptr);
        EXPECT_EQ(c.bUpdated ? n + 1 : n, Panel().dwTreeUpdates) << c.dwType << " " << c.dwParameter;
        EXPECT_EQ(c.bRebuilt, Root()->FindFolder(L"marker") == nullptr) << c.dwType << " " << c.dwParameter;
        if (Folder* f = Root()->FindFolder(L"marker"))
            Root()->kSubFolders.DeleteByAddress(f);
        EXPECT_EQ(L"MODEL: crate_materials.model", Name({0}));
    }
}

// ---------------------------------------------------------------------------
// UV map

// The first mesh of the model replaced by faces of the given UV corners
// (material of each face: its index mod 2).
void SetUVFaces(CGraphics_Model* m, const std::vector<std::array<CMath_Vector3, 3>>& kFaces)
{
    CGraphics_Mesh& k = *m->GetMesh(0);
    k.GetDiffuseList()->DeleteAll();
    k.GetDiffuseFaceList()->DeleteAll();
    k.GetFaceList()->DeleteAll();
    for (size_t f = 0; f < kFaces.size(); ++f)
    {
        const unsigned long b = k.GetDiffuseList()->GetNumItems();
        for (const CMath_Vector3& p : kFaces[f])
            *k.GetDiffuseList()->Add() = p;
        *k.GetDiffuseFaceList()->Add() = SGraphics_Face{b, b + 1, b + 2, 0};
        *k.GetFaceList()->Add() = SGraphics_Face{0, 1, 2, static_cast<unsigned long>(f % 2)};
    }
}

unsigned long PixelAt(CGraphics_FrameBuffer& k, int x, int y) { return k.GetColor(x, y) & 0xFFFFFF; }

TEST_F(MaterialPanel, UVMapDrawsOnlyEdgesBetweenInsideCorners)
{
    materialtest::CWorkingFolder kScratch(L"uvmap");
    CGraphics_Model* m = Doc().GetModel();
    std::vector<std::array<CMath_Vector3, 3>> kFaces;
    // Face 0: A (256, 256), B (768, 256) inside, C (1536, 768) outside.
    kFaces.push_back({CMath_Vector3(0.25f, 0.25f, 0), CMath_Vector3(0.75f, 0.25f, 0), CMath_Vector3(1.5f, 0.75f, 0)});
    // Face 1 (material 1): a triangle at the bottom left.
    kFaces.push_back({CMath_Vector3(0.1f, 0.8f, 0), CMath_Vector3(0.3f, 0.8f, 0), CMath_Vector3(0.1f, 0.95f, 0)});
    for (int i = 2; i < 21; ++i)
        kFaces.push_back({CMath_Vector3(0.9f, 0.9f, 0), CMath_Vector3(0.95f, 0.9f, 0), CMath_Vector3(0.9f, 0.95f, 0)});
    SetUVFaces(m, kFaces);
    lpHost->kConsole.Clear();
    ASSERT_EQ(Res_Ok, Panel().ExportUVWMap(L"all.tga", 0xFFFFFFFF));
    // Newest first: faces 20, 10, 0 of mesh 0.
    for (int i = 0; i < 3; ++i)
    {
        const wchar_t* lpLine = lpHost->kConsole.GetLine(i);
        EXPECT_STREQ((L"mesh: 0 face: " + std::to_wstring(20 - 10 * i)).c_str(), lpLine ? lpLine : L"");
    }
    CGraphics_FrameBuffer k;
    ASSERT_EQ(Res_Ok, k.LoadFile(L"all.tga", 0));
    ASSERT_EQ(1024u, k.GetWidth());
    ASSERT_EQ(1024u, k.GetHeight());
    EXPECT_EQ(0xFFFFFFul, PixelAt(k, 512, 256)) << "A-B, v not flipped";
    EXPECT_EQ(0ul, PixelAt(k, 576, 384)) << "A-C is not drawn";
    EXPECT_EQ(0ul, PixelAt(k, 900, 600));
    EXPECT_EQ(0xFFFFFFul, PixelAt(k, 204, 819)) << "face 1's edge";
    // One material: face 1 (material 1) is left out.
    ASSERT_EQ(Res_Ok, Panel().ExportUVWMap(L"one.tga", 0));
    CGraphics_FrameBuffer k0;
    ASSERT_EQ(Res_Ok, k0.LoadFile(L"one.tga", 0));
    EXPECT_EQ(0xFFFFFFul, PixelAt(k0, 512, 256));
    EXPECT_EQ(0ul, PixelAt(k0, 204, 819));
    // Without a model: nothing.
    Doc().Model.Destroy();
    EXPECT_EQ(Res_Error, Panel().ExportUVWMap(L"none.tga", 0xFFFFFFFF));
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(L"none.tga"));
}

// Extreme coordinates, NaN, UV faces without faces, corners past the UV
// list and a large mesh: no crash, nothing but white or black, and only
// inside edges drawn.
TEST_F(MaterialPanel, UVMapSurvivesHostileCoordinates)
{
    materialtest::CWorkingFolder kScratch(L"uvfuzz");
    CGraphics_Model* m = Doc().GetModel();
    const float NaN = std::numeric_limits<float>::quiet_NaN(), Inf = std::numeric_limits<float>::infinity();
    std::mt19937 kRandom(Seeded(111));
    const float kValues[] = {1e9f, -1e9f, NaN, Inf, -Inf, 0.0f, 0.999f, 1.0f, -0.0001f, 0.5f};
    std::vector<std::array<CMath_Vector3, 3>> kFaces;
    for (int f = 0; f < 60000; ++f)
    {
        std::array<CMath_Vector3, 3> t;
        for (CMath_Vector3& p : t)
            p = CMath_Vector3(kValues[kRandom() % 10], kValues[kRandom() % 10], 0);
        kFaces.push_back(t);
    }
    SetUVFaces(m, kFaces);
    CGraphics_Mesh& k = *m->GetMesh(0);
    // More UV faces than faces, and a UV face pointing past the UVs.
    for (int i = 0; i < 50; ++i)
        *k.GetDiffuseFaceList()->Add() = SGraphics_Face{0, 1, 2, 0};
    k.GetDiffuseFaceList()->Get(7)->c = 0xFFFFFFF0;
    ASSERT_EQ(Res_Ok, Panel().ExportUVWMap(L"fuzz.tga", 0xFFFFFFFF));
    CGraphics_FrameBuffer kImage;
    ASSERT_EQ(Res_Ok, kImage.LoadFile(L"fuzz.tga", 0));
    ASSERT_EQ(1024u, kImage.GetWidth());
    unsigned long dwWhite = 0;
    for (int y = 0; y < 1024; y += 3)
        for (int x = 0; x < 1024; x += 3)
        {
            const unsigned long c = PixelAt(kImage, x, y);
            ASSERT_TRUE(c == 0 || c == 0xFFFFFF) << x << " " << y;
            dwWhite += c != 0;
        }
    EXPECT_GT(dwWhite, 0u) << "edges between (0, 0), (0.5, 0.5) and the others were drawn";
    EXPECT_EQ(0xFFFFFFul, PixelAt(kImage, 0, 0) | PixelAt(kImage, 512, 512) | PixelAt(kImage, 1, 1));
}

// ---------------------------------------------------------------------------
// Fuzz

// Cut and mutated copies of the crate sample: the tree is built from the
// model that loads, or stays as it was; the process survives.
TEST_F(MaterialPanel, MutatedModelsNeverBreakTheTree)
{
    const std::wstring kSource = std::wstring(L"models\\editor\\crate_materials.model");
    FILE* f = _wfopen(kSource.c_str(), L"rb");
    ASSERT_TRUE(f);
    Bytes kSeed;
    for (int c = fgetc(f); c != EOF; c = fgetc(f))
        kSeed.push_back(static_cast<unsigned char>(c));
    fclose(f);
    ASSERT_GT(kSeed.size(), 100u);
    CMutator kMutator(0x111, {kSeed}, {Wide(L"addmaterialset:", false), Wide(L"}", false), Wide(L"{", false),
                                       Wide(L"numvertices: 99999999", false), Wide(L"addmaterial: ", false)});
    const std::wstring kName = L"models\\editor\\fuzz_" + std::to_wstring(GetCurrentProcessId()) + L".model";
    int iBuilt = 0;
    for (int i = 0; i < 40; ++i)
    {
        const Bytes k = i == 0 ? Bytes(kSeed.begin(), kSeed.begin() + kSeed.size() / 2) : kMutator.Next();
        ASSERT_TRUE(materialtest::WriteBytes(kName, k));
        const std::vector<std::wstring> kBefore = Dump();
        Doc().LoadModel(kName.c_str(), 0);
        const std::vector<std::wstring> kAfter = Dump();
        if (Doc().GetModel() && kAfter != kBefore)
        {
            ++iBuilt;
            ASSERT_FALSE(kAfter.empty());
            EXPECT_EQ(0u, kAfter[0].find(L"MODEL: ")) << i;
        }
        EXPECT_EQ(Res_Ok, Panel().UpdateTree(0)) << i;
    }
    DeleteFileW(kName.c_str());
    EXPECT_GT(iBuilt, 0) << "some inputs still gave a model";
}
} // namespace
