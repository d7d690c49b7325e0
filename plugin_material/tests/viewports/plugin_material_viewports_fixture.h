// Shared pieces of the viewport tests: a stand-in host whose 3D page holds
// one viewport pane, test models built from quads, and the drawn picture
// read back from the back buffer (the drawing area starts at its (0, 0)).
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "core_graphics_linerenderer.h"
#include "core_graphics_material.h"
#include "core_graphics_query.h"
#include "core_graphics_system.h"
#include "core_gui_window.h"
#include "core_test_graphics.h"
#include "kyr_test_pluginhost.h"
#include "plugin_material_document.h"
#include "plugin_material_viewport.h"

namespace viewporttest
{
typedef TResourceManager<CGraphics_Material>::THandleR MaterialHandle;

inline int Near(unsigned long a, unsigned long b, int iTolerance = 3)
{
    for (int s = 0; s < 24; s += 8)
    {
        const int d = static_cast<int>((a >> s) & 0xFF) - static_cast<int>((b >> s) & 0xFF);
        if (d > iTolerance || d < -iTolerance)
            return 0;
    }
    return 1;
}

// Quads lying in y = fHeight, each (x0, z0) .. (x1, z1), facing up, all of
// material 0 unless lpMaterials gives one per quad.
struct SQuad
{
    float x0, z0, x1, z1, y;
    unsigned long dwMaterial;
};

inline void AddQuad(CGraphics_Mesh& m, const SQuad& q)
{
    TArray<CMath_Vector3>& p = *m.GetVertexList();
    const unsigned long b = p.GetNumItems();
    const float kCorners[4][2] = {{q.x0, q.z0}, {q.x1, q.z0}, {q.x1, q.z1}, {q.x0, q.z1}};
    for (const auto& c : kCorners)
        *p.Add() = CMath_Vector3(c[0], q.y, c[1]);
    const unsigned long kFaces[2][3] = {{b, b + 2, b + 3}, {b, b + 1, b + 2}};
    for (const auto& f : kFaces)
    {
        *m.GetFaceList()->Add() = SGraphics_Face{f[0], f[1], f[2], q.dwMaterial};
        *m.GetDiffuseFaceList()->Add() = SGraphics_Face{0, 0, 0, 0};
        CGraphics_FaceSpace* s = m.GetNormalList()->Add();
        s->kFaceNormal = CMath_Vector3(0, 1, 0);
        for (int k = 0; k < 3; ++k)
        {
            s->kNormal[k] = CMath_Vector3(0, 1, 0);
            s->kTangent[k] = CMath_Vector3(1, 0, 0);
            s->kBinormal[k] = CMath_Vector3(0, 0, 1);
        }
    }
    if (m.GetDiffuseList()->GetNumItems() == 0)
        *m.GetDiffuseList()->Add() = CMath_Vector3(0, 0, 0);
}

// A model of one mesh per entry of kMeshes (each a list of quads) and one
// material set whose slots all hold lpMaterialPath (dwMaterials slots). The
// first mesh is built from a vertex buffer, so the model's bounds are those
// of the first mesh.
inline std::unique_ptr<CGraphics_Model> MakeModel(CGraphics_System* gs, const std::vector<std::vector<SQuad>>& kMeshes,
                                                  unsigned long dwMaterials, const wchar_t* lpMaterialPath)
{
    std::unique_ptr<CGraphics_Model> m(new CGraphics_Model);
    m->SetGraphicsSystem(gs);
    TArray<CGraphics_Model::ModelVertex> kVertices;
    TArray<unsigned long> kIndices;
    const CMath_Vector3 n(0, 1, 0), t(1, 0, 0), b(0, 0, 1);
    for (const SQuad& q : kMeshes.empty() ? std::vector<SQuad>() : kMeshes[0])
    {
        const unsigned long v = kVertices.GetNumItems();
        const float kCorners[4][2] = {{q.x0, q.z0}, {q.x1, q.z0}, {q.x1, q.z1}, {q.x0, q.z1}};
        for (const auto& c : kCorners)
            *kVertices.Add() =
                CGraphics_Model::ModelVertex(CMath_Vector3(c[0], q.y, c[1]), n, (c[0] - q.x0) / (q.x1 - q.x0 + 1e-6f),
                                             (c[1] - q.z0) / (q.z1 - q.z0 + 1e-6f), t, b);
        for (unsigned long i : {0ul, 2ul, 3ul, 0ul, 1ul, 2ul})
            *kIndices.Add() = v + i;
    }
    m->CreateFromBuffer(kVertices, kIndices);
    if (!kMeshes.empty())
        for (unsigned long f = 0; f < m->GetMesh(0)->GetNumFaces(); ++f)
            m->GetMesh(0)->GetFaceList()->Get(f)->dwMaterial = kMeshes[0][f / 2].dwMaterial;
    for (size_t k = 1; k < kMeshes.size(); ++k)
    {
        CGraphics_Mesh kMesh;
        for (const SQuad& q : kMeshes[k])
            AddQuad(kMesh, q);
        kMesh.CalculateAABB();
        m->AddMesh(&kMesh);
    }
    CGraphics_Model::CMaterialList* s = m->GetMaterialSet(0);
    if (s)
        s->kMaterials.DeleteAll();
    for (unsigned long i = 0; s && i < dwMaterials; ++i)
    {
        CGraphics_Model::SMaterial* e = s->kMaterials.Add();
        e->kPath = lpMaterialPath ? lpMaterialPath : L"unknown";
        if (lpMaterialPath && gs->GetMaterialManager())
            gs->GetMaterialManager()->CreateResource(e->kMaterial, lpMaterialPath, 0, 3);
    }
    m->ReCreate();
    return m;
}

// One pane on the host's 3D page, wired to its own line renderer and query.
class CViewportFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CGui_Viewport::SetViewportState(1);
        CGui_Viewport::SetViewportConfiguration(0);
        CGui_Viewport::dwPrimaryView = 0;
        CViewport::dwEditMode = 0;
        CViewport::bControl = 0;
        lpHost.reset(new CTestPluginHost(iHostWidth, iHostHeight));
        ASSERT_TRUE(lpHost->lp3DPage);
        gs = &lpHost->kGraphics;
        ASSERT_TRUE(gs->GetDevice());
        // The copying swap effect keeps the back buffer as it was presented.
        gs->GetPP().SwapEffect = D3DSWAPEFFECT_COPY;
        gs->UpdateDevice();
        Lines.Create(gs);
        Query.Create(gs);
        lpView.reset(new CViewport);
        CGui_Window* lpPane = lpHost->lp3DPage->AddWindow(0, 0x100000, 2);
        ASSERT_TRUE(lpPane);
        lpPane->SetPosition(0, 0, iHostWidth, iHostHeight);
        lpView->lpWindow = lpPane;
        lpView->Create(gs, 0);
        lpView->InitializeWindows();
        lpView->SetLineRenderer(&Lines);
        lpView->SetQuery(&Query);
        lpView->SetFrameTimer(&lpHost->kFrameTimer);
        ASSERT_TRUE(lpView->lpDrawWindow);
    }
    void TearDown() override
    {
        lpView.reset();
        Query.Destroy();
        Lines.Destroy();
        lpHost.reset();
        CViewport::lpClock = nullptr;
        CViewport::lpConstantTrace = nullptr;
        CViewport::lpConstantTraceData = nullptr;
    }
    // Draws one frame and reads it back; false when nothing was presented.
    bool Draw(CGraphics_Model* lpModel, CDialog_Common* lpDocument = nullptr, CGui_TreeEx* lpTree = nullptr)
    {
        const unsigned long n = lpView->GetNumPresented();
        lpView->Render(lpModel, 0, lpTree, lpDocument);
        kPixels = graphics_test::ReadBackBuffer(gs->GetDevice(), &iWidth, &iHeight);
        return lpView->GetNumPresented() == n + 1 && !kPixels.empty();
    }
    unsigned long At(int x, int y) const
    {
        return x >= 0 && y >= 0 && x < iWidth && y < iHeight ? kPixels[static_cast<size_t>(y) * iWidth + x]
                                                             : 0xDEADBEEF;
    }
    int Count(int x0, int y0, int x1, int y1, unsigned long dwColor, int iTolerance = 3) const
    {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                n += Near(At(x, y), dwColor, iTolerance);
        return n;
    }
    int AreaWidth() const { return lpView->lpDrawWindow->GetWidth(); }
    int AreaHeight() const { return lpView->lpDrawWindow->GetHeight(); }
    // A camera straight above the origin, orthographic (zoom 0.01: 100 pixels a metre).
    void TopCamera(float fHeight = 10.0f)
    {
        CGraphics_Camera* c = lpView->CameraNavigator.GetCamera();
        c->LookAt(CMath_Vector3(0, fHeight, 0), CMath_Vector3(0, 0, 0.0001f));
        c->Set3D(0);
        c->SetZoom(0.01f);
    }
    // The pixel a model-space point lands on in the last frame's camera.
    POINT Pixel(const CMath_Vector3& p)
    {
        CGraphics_Camera* c = lpView->CameraNavigator.GetCamera();
        const CMath_Vector3 h = PushInMatrix(p, c->GetCameraMatrix());
        D3DXVECTOR3 s;
        gs->HomoToScreen(s, h.x, h.y, h.z);
        return POINT{static_cast<LONG>(std::floor(s.x)), static_cast<LONG>(std::floor(s.y))};
    }

    int iHostWidth = 400, iHostHeight = 321;
    std::unique_ptr<CTestPluginHost> lpHost;
    CGraphics_System* gs = nullptr;
    CGraphics_LineRenderer Lines;
    CGraphics_Query Query;
    std::unique_ptr<CViewport> lpView;
    std::vector<unsigned long> kPixels;
    int iWidth = 0, iHeight = 0;
};
} // namespace viewporttest
