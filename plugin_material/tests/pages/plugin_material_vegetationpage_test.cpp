// The "Vegetation" page on the booted plug-in: its workspace and templates,
// a graph change regrowing the billboards (read back from the meshes) on
// one- and two-geometry models, the log line, the ignored drops, and the
// primitives drawn by a viewport.
#include "plugin_material_pages_fixture.h"

#include "../viewports/plugin_material_viewports_fixture.h"
#include <algorithm>

#include "core_file_saver.h"
#include "core_gui_nodeworkspace.h"
#include "kyr_test_pluginfiles.h"

using namespace pagestest;

namespace
{
typedef CDialog_Common::DataGraph Graph;
typedef TKNode<CSys_DataNode> Node;

Node* AddNode(Graph& g, const wchar_t* lpName)
{
    Node* n = g.Add();
    *n->GetName() = lpName;
    return n;
}

// A box primitive with one billboard set of iCount billboards.
void BoxWithBillboards(Graph& g, int iCount)
{
    g.Destroy();
    Node* p = AddNode(g, L"Veg_Box");
    for (const wchar_t* k : {L"scale_x", L"scale_y", L"scale_z"})
        p->GetDataByName(k, 1)->SetFloat(1.0f);
    Node* b = AddNode(g, L"Billboard");
    b->AddLink(0, 0, 0);
    b->GetDataByName(L"num_billboards", 1)->SetInt(iCount);
    b->GetDataByName(L"size_min", 1)->SetFloat(0.1f);
    b->GetDataByName(L"size_max", 1)->SetFloat(0.1f);
}

class VegetationPage : public CPagesFixture
{
protected:
    void TearDown() override
    {
        CPagesFixture::TearDown();
        plugintest::RemoveTree(kDir);
    }
    HWND PageWindow() { return Page(Page_Vegetation)->GetHwnd(); }
    Result Changed() { return s->MessageLoop_Vegetation(PageWindow(), WM_USER + 106, 0, 0); }
    // A model of one quad per geometry saved and loaded as the document's.
    void UseModel(unsigned long dwGeometries)
    {
        std::vector<std::vector<viewporttest::SQuad>> kMeshes;
        for (unsigned long i = 0; i < dwGeometries; ++i)
            kMeshes.push_back({{-1.0f + i, -1.0f, 0.0f + i, 0.0f, 0.0f, 0}});
        auto m = viewporttest::MakeModel(&lpHost->kGraphics, kMeshes, 1, nullptr);
        CreateDirectoryW(kDir.c_str(), nullptr);
        const std::wstring kPath = kDir + L"\\veg" + std::to_wstring(dwGeometries) + L".model";
        ASSERT_EQ(Res_Ok, m->SaveToFile(kPath.c_str()));
        ASSERT_EQ(Res_Ok, s->DialogCommon.LoadModel(kPath.c_str(), 1));
        ASSERT_TRUE(s->DialogCommon.GetModel());
        ASSERT_EQ(dwGeometries, s->DialogCommon.GetModel()->GetNumMeshes());
    }
    unsigned long Vertices(unsigned long dwMesh)
    {
        return s->DialogCommon.GetModel()->GetMesh(dwMesh)->GetVertexList()->GetNumItems();
    }
    const std::wstring kDir = L"pm_pages_veg_" + std::to_wstring(GetCurrentProcessId());
};

TEST_F(VegetationPage, TheWorkspaceHoldsTheVegetationTemplates)
{
    CGui_NodeWorkspace* w = s->lpNodeWorkspaceVegetation;
    ASSERT_TRUE(w);
    EXPECT_EQ(static_cast<CGui_Window*>(w), Page(Page_Vegetation)->GetControl(0));
    EXPECT_EQ(w, s->DialogCommon.GetNodeWorkspaceVegetation());
    EXPECT_EQ(0x100F801u, w->GetRender());
    std::vector<std::wstring> kTitles;
    for (unsigned long i = 0; i < w->GetFragment()->GetNumItems(); ++i)
        kTitles.push_back((*w->GetFragment())[i]->kTitle.Get());
    EXPECT_EQ((std::vector<std::wstring>{L"Veg_Sphere", L"Veg_Box", L"Veg_Cylinder", L"Veg_Cone", L"Veg_Torus",
                                         L"Billboard"}),
              kTitles);
}

// Each change puts every mesh back to its copy from load time before the
// billboards of the graph are added: two changes in a row leave only the
// second graph's billboards, on every geometry.
TEST_F(VegetationPage, TwoChangesLeaveOnlyTheSecondGraphsBillboards)
{
    for (unsigned long dwGeometries : {1ul, 2ul})
    {
        UseModel(dwGeometries);
        Graph* g = s->lpNodeWorkspaceVegetation->GetGraph();
        std::vector<unsigned long> kBare;
        for (unsigned long m = 0; m < dwGeometries; ++m)
            kBare.push_back(Vertices(m));
        COwnLog kLog;
        BoxWithBillboards(*g, 5);
        EXPECT_EQ(Res_Error, Changed());
        for (unsigned long m = 0; m < dwGeometries; ++m)
            EXPECT_EQ(kBare[m] + 4 * 5, Vertices(m)) << dwGeometries << " mesh " << m;
        BoxWithBillboards(*g, 3);
        Changed();
        for (unsigned long m = 0; m < dwGeometries; ++m)
        {
            EXPECT_EQ(kBare[m] + 4 * 3, Vertices(m)) << dwGeometries << " mesh " << m;
            const CMath_AABB& b = s->DialogCommon.GetModel()->GetMesh(m)->GetAABB();
            EXPECT_GE(b.kMaximum.y, 0.05f) << "the box is recomputed over the billboards";
        }
        const std::wstring kLine = std::wstring(L"reloading: [") + s->DialogCommon.GetModel()->GetName() + L"]";
        EXPECT_EQ(2u, kLog.Occurrences(kLine)) << dwGeometries;
        g->Destroy();
        Changed();
        for (unsigned long m = 0; m < dwGeometries; ++m)
            EXPECT_EQ(kBare[m], Vertices(m)) << "an empty graph restores the meshes";
    }
}

// Without a model a change does nothing and logs nothing; drops and other
// messages are not handled.
TEST_F(VegetationPage, WithoutAModelNothingHappens)
{
    s->DialogCommon.Model.Destroy();
    ASSERT_FALSE(s->DialogCommon.GetModel());
    BoxWithBillboards(*s->lpNodeWorkspaceVegetation->GetGraph(), 5);
    {
        COwnLog kLog;
        EXPECT_EQ(Res_Error, Changed());
        EXPECT_EQ(0u, kLog.Occurrences(L"reloading")) << "nothing logged";
    }
    UseModel(1);
    const unsigned long n = Vertices(0);
    EXPECT_EQ(Res_Error, s->MessageLoop_Vegetation(PageWindow(), WM_USER + 112, 0, 0));
    EXPECT_EQ(Res_Error, s->MessageLoop_Vegetation(PageWindow(), WM_USER + 106, 3, 0)) << "another control";
    EXPECT_EQ(n, Vertices(0));
    EXPECT_EQ(Res_Error, s->MessageLoop_Vegetation(nullptr, WM_USER + 106, 0, 0));
    EXPECT_EQ(Res_Ok, s->MessageLoop_Vegetation(PageWindow(), WM_SIZE, 0, 0));
}

// With "Render Vegetation Primitives" a viewport draws the regrown box's
// outline (orange); without it none of that colour is drawn.
TEST_F(VegetationPage, APrimitiveShowsInAViewport)
{
    UseModel(1);
    BoxWithBillboards(*s->lpNodeWorkspaceVegetation->GetGraph(), 2);
    Changed();
    ASSERT_EQ(1u, s->DialogCommon.GetNumBillboards());
    CViewport& v = s->Viewports[0];
    v.bRenderGrid = 0;
    v.CameraNavigator.GetCamera()->LookAt(CMath_Vector3(3, 4, 5), CMath_Vector3(0, 0, 0));
    int iOrange[2] = {0, 0};
    for (unsigned long dwMode : {0ul, 1ul})
    {
        v.dwVegetationMode = dwMode;
        v.Render(s->DialogCommon.GetModel(), 0, nullptr, &s->DialogCommon);
        int w = 0, h = 0;
        for (unsigned long p : graphics_test::ReadBackBuffer(lpHost->kGraphics.GetDevice(), &w, &h))
            iOrange[dwMode] += viewporttest::Near(p, 0xFF4000, 24);
    }
    EXPECT_EQ(0, iOrange[0]);
    EXPECT_GT(iOrange[1], 20);
}
} // namespace
