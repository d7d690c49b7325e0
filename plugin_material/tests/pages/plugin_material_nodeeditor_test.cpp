// The "Node Material Editor" page and its "Nodes" and "Templates" panels on
// the booted plug-in with the crate sample loaded: files dropped on the
// workspace (a drop handle built in memory), the previews read back from
// the workspace window, and keys dragged from the panels' trees onto the
// workspaces with the real mouse.
#include "plugin_material_pages_fixture.h"

#include <algorithm>
#include <set>

#include "core_gui_nodeworkspace.h"
#include "core_gui_treeex.h"
#include "core_system_text.h"

using namespace pagestest;

namespace
{
typedef TGraph<CSys_DataNode> Graph;
typedef TKNode<CSys_DataNode> Node;

const wchar_t* const CrateModel = L"models\\editor\\crate_materials.model";
const wchar_t* const CrateWood = L"materials\\kyr\\samples\\crate_wood.material";
const wchar_t* const CrateMetal = L"materials\\kyr\\samples\\crate_metal.material";
const wchar_t* const CrateLabel = L"materials\\kyr\\samples\\crate_label.material";

std::wstring Full(const std::wstring& kRelative)
{
    wchar_t sz[MAX_PATH];
    GetFullPathNameW(kRelative.c_str(), MAX_PATH, sz, nullptr);
    return sz;
}

std::string Narrow(const std::wstring& k) { return std::string(k.begin(), k.end()); }

class NodeEditor : public CPagesFixture
{
protected:
    void SetUp() override
    {
        CPagesFixture::SetUp();
        if (HasFatalFailure())
            return;
        SetWindowPos(lpHost->lpToolPage->GetHwnd(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
        ASSERT_TRUE(s->lpNodeWorkspace);
        s->Restore(); // as the editor does once its device is made: the preview surfaces
        ASSERT_EQ(Res_Ok, Doc().LoadModel(CrateModel, 0));
        ASSERT_TRUE(Doc().GetModel());
        guitest::PumpIdle();
    }
    void TearDown() override
    {
        for (const std::wstring& k : kRemove)
            DeleteFileW(k.c_str());
        CPagesFixture::TearDown();
    }
    CDialog_Common& Doc() { return s->DialogCommon; }
    CGui_NodeWorkspace* W() { return s->lpNodeWorkspace; }
    HWND EditorPage() { return Page(0)->GetHwnd(); }
    CGraphics_Model::SMaterial* Slot()
    {
        const SMaterialAddress a = Doc().GetCurrentAddress();
        return Doc().GetMaterialWithIndices(a.dwSet, a.dwMaterial);
    }
    std::wstring SlotPath() { return Slot() && Slot()->kPath.Get() ? Slot()->kPath.Get() : L""; }
    std::wstring ModelName() { return Doc().GetModel() ? Doc().GetModel()->GetName() : L""; }

    void Drop(const std::vector<std::wstring>& kPaths)
    {
        HGLOBAL h = guitest::MakeDrop(kPaths);
        SendMessageW(EditorPage(), WM_USER + 112, 0, reinterpret_cast<LPARAM>(h));
        GlobalFree(h);
    }
    // A copy of a sample material under a name of this test, made current.
    std::wstring OwnMaterial(const wchar_t* lpFrom)
    {
        const std::wstring k = L"materials\\nm_test_" + std::to_wstring(GetCurrentProcessId()) + L".material";
        EXPECT_TRUE(CopyFileW(lpFrom, k.c_str(), FALSE));
        kRemove.push_back(k);
        Doc().LoadMaterial(k.c_str(), 0, 0, 0, 1);
        return k;
    }

    // The workspace's graph replaced by nodes of the given names, each at
    // its own place; arguments set afterwards through Arg.
    void Nodes(std::initializer_list<const wchar_t*> kNames)
    {
        Graph g;
        int x = 40;
        for (const wchar_t* lpName : kNames)
        {
            Node* n = g.Add();
            *n->GetName() = lpName;
            n->GetDataByName(L"panel_posx", 1)->SetInt(x);
            n->GetDataByName(L"panel_posy", 1)->SetInt(60);
            x += 300;
        }
        W()->CreateFromGraph(&g);
        W()->Update();
    }
    void Arg(unsigned long dwNode, const wchar_t* lpName, float f)
    {
        W()->GetGraph()->GetNode(dwNode)->GetDataByName(lpName, 1)->SetFloat(f);
    }
    // The workspace painted, then a pixel at a logical offset from node i.
    unsigned long PixelAt(unsigned long dwNode, int dx, int dy)
    {
        const POINT p = W()->GetNodePosition(dwNode);
        const CMath_Vector2 k = W()->LogicalToWindow(static_cast<float>(p.x + dx), static_cast<float>(p.y + dy),
                                                     static_cast<float>(W()->GetHeight()));
        return guitest::WindowPixel(W()->GetHwnd(), static_cast<int>(k.x), static_cast<int>(k.y));
    }
    void Paint()
    {
        W()->Paint();
        GdiFlush();
    }

    std::vector<std::wstring> kRemove;
};

bool Near(unsigned long a, unsigned long b, int iTolerance = 6)
{
    for (int s = 0; s < 24; s += 8)
        if (std::abs(static_cast<int>((a >> s) & 0xFF) - static_cast<int>((b >> s) & 0xFF)) > iTolerance)
            return false;
    return true;
}

// ---------------------------------------------------------------------------
// The page

TEST_F(NodeEditor, ThePageHoldsTheWorkspaceWithTheNodeTemplatesAndTheFragments)
{
    EXPECT_EQ(static_cast<CGui_Window*>(W()), Page(0)->GetControl(0));
    EXPECT_EQ(W(), Doc().GetNodeWorkspace());
    EXPECT_EQ(0x100F801u, W()->GetRender());
    TPArray<CGui_Workspace2::CFragmentItem, 128>* t = W()->GetFragment();
    ASSERT_GE(t->GetNumItems(), 3u);
    EXPECT_STREQ(L"Texture", (*t)[0]->kTitle.Get());
    EXPECT_STREQ(L"Output", (*t)[2]->kTitle.Get());
    TPArray<CGraphics_FragmentData>* f = lpHost->kGraphics.GetFragmentList();
    ASSERT_TRUE(f);
    EXPECT_EQ(3u + f->GetNumItems(), t->GetNumItems()) << "the file's three, then one per fragment";
    CGraphics_FragmentData* c = FindFragmentByName(f, L"generator_constant2.fx");
    ASSERT_TRUE(c);
    EXPECT_STREQ(L"Constants", c->kFragment.kFolder.Get());
    EXPECT_EQ(nullptr, FindFragmentByName(f, L"generator_constant2")) << "the exact name only";
    EXPECT_EQ(Res_Ok, s->MessageLoop_NodeWorkspace(EditorPage(), WM_SIZE, 0, 0));
    EXPECT_EQ(Res_Error, s->MessageLoop_NodeWorkspace(EditorPage(), WM_USER + 110, 0, 0));
}

// ---------------------------------------------------------------------------
// Drops

TEST_F(NodeEditor, EachKindOfDroppedFileActsByItsExactExtension)
{
    // ".model": loaded.
    ASSERT_EQ(Res_Ok, Doc().LoadModel(L"models\\editor\\box.model", 0));
    Drop({Full(CrateModel)});
    EXPECT_NE(std::wstring::npos, ModelName().find(L"crate_materials.model"));
    // In capitals: nothing.
    Drop({Full(L"models\\editor\\box.MODEL")});
    EXPECT_NE(std::wstring::npos, ModelName().find(L"crate_materials.model"));

    // ".material": the current address gets it and it is the newest recent one.
    OwnMaterial(CrateWood);
    Drop({Full(CrateMetal), Full(CrateLabel)});
    EXPECT_EQ(CrateMetal, SlotPath()) << "of two, the first";
    EXPECT_EQ(CrateMetal, std::wstring(Doc().GetRecentMaterials().GetEntry(0)));

    // ".materialsets": the sets of the file replace the model's.
    const std::wstring kSets = L"materials\\nm_sets_" + std::to_wstring(GetCurrentProcessId()) + L".materialsets";
    kRemove.push_back(kSets);
    ASSERT_EQ(Res_Ok, Doc().ExportMaterialLists(kSets.c_str()));
    ASSERT_EQ(Res_Ok, Doc().LoadModel(L"models\\editor\\box.model", 0));
    ASSERT_EQ(1u, Doc().GetModel()->GetNumMaterialSets());
    Drop({Full(kSets)});
    EXPECT_EQ(2u, Doc().GetModel()->GetNumMaterialSets());
}

TEST_F(NodeEditor, AFileOutsideTheWorkingFolderIsRefusedWithALogLine)
{
    const std::wstring kOutside = materialtest::TempFolder() + L"nm_outside.model";
    ASSERT_TRUE(CopyFileW(Full(L"models\\editor\\box.model").c_str(), kOutside.c_str(), FALSE));
    kRemove.push_back(kOutside);
    COwnLog kLog;
    Drop({kOutside});
    EXPECT_NE(std::wstring::npos, ModelName().find(L"crate_materials.model"));
    EXPECT_EQ(1u, kLog.Occurrences(L"lies outside the working folder"));
}

// ---------------------------------------------------------------------------
// Previews

TEST_F(NodeEditor, ConstantSwatchesShowTheirClampedColours)
{
    struct SCase
    {
        const wchar_t* lpNode;
        std::vector<std::pair<const wchar_t*, float>> kArgs;
        unsigned long dwColor;
    };
    const std::vector<SCase> kCases = {
        {L"generator_constant2.fx", {{L"r", 1.0f}, {L"g", 0.0f}}, guitest::Rgb(255, 0, 255)},
        {L"generator_constant1.fx", {{L"c", 1.7f}}, guitest::Rgb(255, 255, 255)},
        {L"generator_constant1.fx", {{L"c", -0.2f}}, guitest::Rgb(0, 0, 0)},
        {L"generator_constant.fx", {{L"r", 0.5f}, {L"g", 0.25f}, {L"b", 1.0f}}, guitest::Rgb(127, 63, 255)},
        {L"generator_constant3.fx", {{L"r", 0.0f}, {L"g", 1.0f}, {L"b", 0.0f}}, guitest::Rgb(0, 255, 0)},
    };
    for (const SCase& c : kCases)
    {
        Nodes({c.lpNode});
        for (auto& a : c.kArgs)
            Arg(0, a.first, a.second);
        Paint();
        EXPECT_TRUE(Near(c.dwColor, PixelAt(0, 115, 30), 1))
            << Narrow(c.lpNode) << " " << std::hex << PixelAt(0, 115, 30);
    }
}

TEST_F(NodeEditor, SamplerNodesShowTheirSlotsTexture)
{
    CGraphics_Material* m = s->CurrentMaterial();
    ASSERT_TRUE(m);
    ASSERT_EQ(Res_Ok, m->SetTexture(3, L"materials\\kyr\\samples\\crate_label.tga"));
    Nodes({L"sampler_texture_3.fx", L"sampler_texture_9.fx"});
    Paint();
    // Texel (20, 20) of the 32 x 32 checker: a light cell, the full tint.
    const unsigned long dwTint = guitest::Rgb(220, 200, 80);
    EXPECT_TRUE(Near(dwTint, PixelAt(0, 112 + 50, 36 + 50), 12)) << std::hex << PixelAt(0, 112 + 50, 36 + 50);
    EXPECT_FALSE(Near(dwTint, PixelAt(1, 112 + 50, 36 + 50), 12)) << "a 9 after the prefix names no slot";
}

TEST_F(NodeEditor, TheShaderPreviewIsRenderedAtMostOnceASecond)
{
    ASSERT_TRUE(s->lpShaderPreviewSurface);
    Nodes({L"ps_lit.fx"});
    s->dwShaderPreviewTime = GetTickCount() - 5000;
    s->dwShaderPreviewRenders = 0;
    Paint();
    EXPECT_EQ(1u, s->dwShaderPreviewRenders);
    // The window shows the rendered picture: the surface's pixels.
    const auto Surface = [&](int x, int y) {
        HDC h = nullptr;
        unsigned long k = 0xFFFFFFFF;
        if (SUCCEEDED(s->lpShaderPreviewSurface->GetDC(&h)) && h)
        {
            k = guitest::PixelOf(h, x, y);
            s->lpShaderPreviewSurface->ReleaseDC(h);
        }
        return k;
    };
    for (int d : {2, 64, 125})
        EXPECT_TRUE(Near(Surface(d, d), PixelAt(0, 7 + d, 36 + d), 2))
            << d << " " << std::hex << Surface(d, d) << " " << PixelAt(0, 7 + d, 36 + d);
    const unsigned long dwShown = PixelAt(0, 7 + 64, 36 + 64);
    // Half a second after the render (the time stamp put that far back; a
    // loaded machine may have spent more than that on the checks above):
    // the picture is copied again, not rendered.
    s->dwShaderPreviewTime = GetTickCount() - 500;
    Paint();
    EXPECT_EQ(1u, s->dwShaderPreviewRenders);
    EXPECT_EQ(dwShown, PixelAt(0, 7 + 64, 36 + 64)) << "the last picture again";
    s->dwShaderPreviewTime -= 600;
    Paint();
    EXPECT_EQ(2u, s->dwShaderPreviewRenders);

    s->bRenderShaderPreview = 0;
    s->dwShaderPreviewTime = GetTickCount() - 5000;
    Paint();
    EXPECT_EQ(2u, s->dwShaderPreviewRenders) << "\"gui\\render_shader_preview\" 0";
}

// While a node is dragged (the workspace holds the capture) only the
// swatches are drawn: no thumbnail, no shader preview.
TEST_F(NodeEditor, DuringANodeDragOnlyTheSwatchesAreDrawn)
{
    CGraphics_Material* m = s->CurrentMaterial();
    ASSERT_TRUE(m);
    ASSERT_EQ(Res_Ok, m->SetTexture(3, L"materials\\kyr\\samples\\crate_label.tga"));
    Nodes({L"generator_constant2.fx", L"sampler_texture_3.fx", L"ps_lit.fx"});
    Arg(0, L"r", 1.0f);
    Arg(0, L"g", 0.0f);
    const unsigned long dwTint = guitest::Rgb(220, 200, 80);
    const POINT p = W()->GetNodePosition(1);
    const CMath_Vector2 k = W()->LogicalToWindow(static_cast<float>(p.x + 20), static_cast<float>(p.y + 8),
                                                 static_cast<float>(W()->GetHeight()));
    const POINT kTitle = guitest::ClientToScreenPoint(W()->GetHwnd(), static_cast<int>(k.x), static_cast<int>(k.y));
    guitest::Press(kTitle);
    ASSERT_TRUE(guitest::PumpUntil([&] { return GetCapture() == W()->GetHwnd(); }));
    // Counted from here: a paint the wait pumped came before the capture.
    s->dwShaderPreviewRenders = 0;
    s->dwShaderPreviewTime = GetTickCount() - 5000;
    Paint();
    EXPECT_TRUE(Near(guitest::Rgb(255, 0, 255), PixelAt(0, 115, 30), 1));
    EXPECT_FALSE(Near(dwTint, PixelAt(1, 112 + 50, 36 + 50), 12));
    EXPECT_EQ(0u, s->dwShaderPreviewRenders);
    guitest::Release(kTitle);
    guitest::PumpUntil([&] { return GetCapture() != W()->GetHwnd(); });
    Paint();
    EXPECT_TRUE(Near(dwTint, PixelAt(1, 112 + 50, 36 + 50), 12)) << "after the drag";
}

TEST_F(NodeEditor, WithoutACurrentModelNothingIsDrawn)
{
    Nodes({L"generator_constant2.fx"});
    Arg(0, L"r", 1.0f);
    Doc().Model.Destroy();
    Paint();
    EXPECT_FALSE(Near(guitest::Rgb(255, 0, 255), PixelAt(0, 115, 30), 1));
    EXPECT_EQ(Res_Error, s->NodeWorkspaceRenderCallback(nullptr, 0, 0, 0, 0));
}
} // namespace
