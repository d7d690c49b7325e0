// The "Vertex Shader" and "Pixel Shader" pages on the booted plug-in: their
// panels and controls, the size handlers, the texts and message rows a
// rebuild delivers (read back from the panes, the grid and its pixels) and
// a real material rebuild through the document.
#include "plugin_material_pages_fixture.h"

#include "core_graphics_fragment.h"
#include "core_graphics_system.h"
#include "core_gui_nodeworkspace.h"
#include "core_gui_panelholder.h"

using namespace pagestest;

namespace
{
const char* const ErrorLine = "memory(12,5): error X3004: undeclared identifier 'q'\n";

struct SPageCase
{
    unsigned long dwPage;
    const wchar_t* lpTitle;
    unsigned long dwHlsl, dwAsm, dwDebug;
};
const SPageCase kPages[2] = {
    {Page_Vertex, L"Vertex Shader", ShaderControl_VertexHlsl, ShaderControl_VertexAsm, ShaderControl_VertexDebug},
    {Page_Pixel, L"Pixel Shader", ShaderControl_PixelHlsl, ShaderControl_PixelAsm, ShaderControl_PixelDebug},
};

class ShaderViews : public CPagesFixture
{
protected:
    // Vertex (0) or pixel (1) data.
    void Update(int bPixel, CFile_Parser* h, CFile_Parser* a, CFile_Parser* m)
    {
        if (bPixel)
            s->UpdatePixelShaderData(h, a, m);
        else
            s->UpdateVertexShaderData(h, a, m);
    }
};

TEST_F(ShaderViews, BothPagesHoldTheirPanelsAndControls)
{
    for (const SPageCase& c : kPages)
    {
        const std::wstring t = c.lpTitle;
        CGui_PanelHolder* h = dynamic_cast<CGui_PanelHolder*>(Page(c.dwPage)->GetControl(0));
        ASSERT_TRUE(h) << c.dwPage;
        EXPECT_EQ(0x27801u, h->GetRender());
        CGui_PanelHolder::Node* r = h->GetRootNode();
        ASSERT_TRUE(r && r->lpFirst && r->lpSecond);
        EXPECT_EQ(500, r->iDistance);
        EXPECT_EQ(0u, r->dwDirection);
        EXPECT_EQ(L"Debug", std::wstring(r->lpSecond->szName)) << "a split node's own name is cleared";
        CGui_PanelHolder::Node* code = r->lpFirst;
        ASSERT_TRUE(code->lpFirst && code->lpSecond);
        EXPECT_EQ(600, code->iDistance);
        EXPECT_EQ(1u, code->dwDirection);
        EXPECT_EQ(t + L" HLSL Code", code->lpFirst->szName);
        EXPECT_EQ(t + L" Assembler Code", code->lpSecond->szName);
        for (CGui_PanelHolder::Node* n : {r, code, code->lpFirst, code->lpSecond, r->lpSecond})
            EXPECT_EQ(static_cast<unsigned long>(CGui_PanelHolder::Panel_TitleBar), n->dwFlags);

        CGui_RichEdit* e = Edit(c.dwHlsl);
        CGui_RichEdit* a = Edit(c.dwAsm);
        CGui_Grid* g = Grid(c.dwDebug);
        ASSERT_TRUE(e && a && g) << c.dwPage;
        EXPECT_EQ(code->lpFirst->lpWindow->GetControl(1), static_cast<CGui_Window*>(e));
        EXPECT_EQ(code->lpSecond->lpWindow->GetControl(2), static_cast<CGui_Window*>(a));
        EXPECT_EQ(r->lpSecond->lpWindow->GetControl(3), static_cast<CGui_Window*>(g));
        EXPECT_EQ(0x100F801u, e->GetRender());
        EXPECT_EQ(0x1007901u, g->GetRender());
        EXPECT_EQ(20u, g->GetRowHeight());
        const std::pair<const wchar_t*, unsigned long> kColumns[3] = {{L"line", 60}, {L"type", 120}, {L"description", 600}};
        ASSERT_EQ(3u, g->GetNumColumns());
        for (unsigned long i = 0; i < 3; ++i)
        {
            EXPECT_STREQ(kColumns[i].first, g->GetColumnTitle(i));
            EXPECT_EQ(kColumns[i].second, g->GetColumn(i)->dwWidth);
        }
    }
}

// The page puts its holder 2 pixels in, each pane its control at
// (0, 0, width - 1, height - 1); other messages are not handled.
TEST_F(ShaderViews, SizeHandlersPlaceTheControls)
{
    CGui_Window* p = Show(Page_Vertex);
    const RECT kPage = {0, 0, p->GetWidth(), p->GetHeight()};
    CGui_Window* h = p->GetControl(0);
    RECT r;
    GetWindowRect(h->GetHwnd(), &r);
    POINT o = {r.left, r.top};
    ScreenToClient(p->GetHwnd(), &o);
    EXPECT_EQ(2, o.x);
    EXPECT_EQ(2, o.y);
    EXPECT_EQ(kPage.right - 4, h->GetWidth());
    EXPECT_EQ(kPage.bottom - 4, h->GetHeight());
    for (unsigned long dwSlot : {ShaderControl_VertexHlsl, ShaderControl_VertexAsm, ShaderControl_VertexDebug})
    {
        CGui_Window* c = s->lpShaderControls[dwSlot];
        CGui_Window* pane = c->GetParent();
        ASSERT_TRUE(pane);
        EXPECT_EQ(pane->GetWidth() - 1, c->GetWidth()) << dwSlot;
        EXPECT_EQ(pane->GetHeight() - 1, c->GetHeight()) << dwSlot;
        EXPECT_EQ(Res_Error, s->MessageLoop_PixelShader_HLSL(pane->GetHwnd(), WM_MOVE, 0, 0));
    }
    EXPECT_EQ(Res_Ok, s->MessageLoop_PixelShader(p->GetHwnd(), WM_SIZE, 0, 0));
    EXPECT_EQ(Res_Error, s->MessageLoop_PixelShader(p->GetHwnd(), WM_PAINT, 0, 0));
    EXPECT_EQ(Res_Error, s->MessageLoop_PixelShader(nullptr, WM_SIZE, 0, 0)) << "no toolkit window";
}

// The message line gives position, " error" with its code and the text with
// its line end, tinted; as the pixel page's first line it loses two characters.
TEST_F(ShaderViews, AMessageLineFillsOneTintedRow)
{
    for (int bPixel = 0; bPixel < 2; ++bPixel)
    {
        auto m = Bytes(ErrorLine);
        Update(bPixel, nullptr, nullptr, m.get());
        CGui_Grid* g = Grid(bPixel ? ShaderControl_PixelDebug : ShaderControl_VertexDebug);
        const std::vector<std::vector<std::wstring>> kWant = {
            {bPixel ? L"mory(12,5)" : L"memory(12,5)", L" error X3004", L" undeclared identifier 'q'\n"}};
        EXPECT_EQ(kWant, Rows(g)) << bPixel;
        ASSERT_EQ(1u, g->GetNumRows());
        EXPECT_EQ(static_cast<unsigned long>(ShaderErrorColor), g->GetRow(0)->dwColor);
        for (unsigned long c = 0; c < 3; ++c)
            EXPECT_EQ(0xFFFFFFFFu, g->GetRow(0)->kCells[c]->dwIcon);
    }
}

// The grid is cleared by every update: an empty text (or fewer than three
// bytes on the pixel page) leaves no row; a 5,000-character line is one row
// cut at 2047.
TEST_F(ShaderViews, EmptyAndLongMessageTexts)
{
    struct
    {
        int bPixel;
        std::string kBytes;
        unsigned long dwRows;
    } kCases[] = {{0, "", 0}, {1, "", 0}, {1, "ab", 0}, {1, "abc", 1}, {0, std::string(5000, 'x'), 1},
                  {0, std::string("\0\0\0", 3), 0}};
    for (const auto& c : kCases)
    {
        auto full = Bytes("a: warning X1: one\nb: error X2: two\n");
        Update(c.bPixel, nullptr, nullptr, full.get());
        CGui_Grid* g = Grid(c.bPixel ? ShaderControl_PixelDebug : ShaderControl_VertexDebug);
        ASSERT_EQ(2u, g->GetNumRows());
        auto m = Bytes(c.kBytes);
        Update(c.bPixel, nullptr, nullptr, m.get());
        EXPECT_EQ(c.dwRows, g->GetNumRows()) << c.kBytes.size();
        Update(c.bPixel, nullptr, nullptr, full.get());
        Update(c.bPixel, nullptr, nullptr, nullptr);
        EXPECT_EQ(0u, g->GetNumRows()) << "null messages clear too";
    }
    auto k = Bytes(std::string(5000, 'x'));
    s->UpdateVertexShaderData(nullptr, nullptr, k.get());
    ASSERT_EQ(1u, Grid(ShaderControl_VertexDebug)->GetNumRows());
    EXPECT_EQ(std::wstring(2047, L'x'), Grid(ShaderControl_VertexDebug)->GetCell(0, 0));
}

// A null parser keeps the pane's text; a given one replaces it; the shell
// routes the document's records.
TEST_F(ShaderViews, NullTextsKeepThePanes)
{
    for (int bPixel = 0; bPixel < 2; ++bPixel)
    {
        auto h = Bytes("float4 main() : COLOR { return 1; }\n");
        auto a = Bytes("ps_2_0\nmov oC0, c0\n");
        Update(bPixel, h.get(), a.get(), nullptr);
        CGui_RichEdit* e = Edit(bPixel ? ShaderControl_PixelHlsl : ShaderControl_VertexHlsl);
        CGui_RichEdit* x = Edit(bPixel ? ShaderControl_PixelAsm : ShaderControl_VertexAsm);
        EXPECT_EQ(L"float4 main() : COLOR { return 1; }\n", Text(e));
        EXPECT_EQ(L"ps_2_0\nmov oC0, c0\n", Text(x));
        Update(bPixel, nullptr, nullptr, nullptr);
        EXPECT_EQ(L"float4 main() : COLOR { return 1; }\n", Text(e)) << bPixel;
        EXPECT_EQ(L"ps_2_0\nmov oC0, c0\n", Text(x)) << bPixel;
        auto h2 = Bytes("void other() {}");
        Update(bPixel, h2.get(), nullptr, nullptr);
        EXPECT_EQ(L"void other() {}", Text(e));
        EXPECT_EQ(L"ps_2_0\nmov oC0, c0\n", Text(x));
    }
    // The shell passes only the document's records on; a null record is skipped.
    auto m = Bytes(ErrorLine);
    SGraphics_ShaderInformation kInfo;
    kInfo.lpVertexErrors = m.get();
    s->HandleMessage(&s->DialogMaterialNodes, 2, 0, &kInfo);
    s->HandleMessage(&s->DialogCommon, 2, 0, nullptr);
    s->HandleMessage(&s->DialogCommon, 3, 0, &kInfo);
    EXPECT_EQ(0u, Grid(ShaderControl_VertexDebug)->GetNumRows());
    s->HandleMessage(&s->DialogCommon, 2, 0, &kInfo);
    EXPECT_EQ(1u, Grid(ShaderControl_VertexDebug)->GetNumRows());
    EXPECT_EQ(L"void other() {}", Text(Edit(ShaderControl_VertexHlsl))) << "the record's null texts keep the panes";
}

// Pixels: the error row shows its tint in the grid, and a keyword of the
// HLSL pane is drawn in the keyword style's colour of hlsl_styling.txt
// (0x0000C0), an instruction of the listing in the assembler's (0x0000C0).
TEST_F(ShaderViews, TintAndSyntaxColoursAreDrawn)
{
    CGui_Window* p = Show(Page_Vertex);
    ASSERT_TRUE(p);
    auto m = Bytes(std::string(ErrorLine) + "plain line\n");
    auto h = Bytes("float4 float4 float4 float4 float4 float4\n");
    auto a = Bytes("mov mov mov mov mov mov mov mov\n");
    s->UpdateVertexShaderData(h.get(), a.get(), m.get());
    CGui_Grid* g = Grid(ShaderControl_VertexDebug);
    auto Count = [](HWND hWnd, unsigned long dwColor, int x0, int y0, int x1, int y1) {
        HDC hDC = GetDC(hWnd);
        int n = 0;
        for (int y = y0; y < y1; y += 1)
            for (int x = x0; x < x1; x += 2)
                n += guitest::PixelOf(hDC, x, y) == dwColor ? 1 : 0;
        ReleaseDC(hWnd, hDC);
        return n;
    };
    const int iRowsTop = g->GetTitleHeight();
    EXPECT_TRUE(guitest::PumpUntil([&] { return Count(g->GetHwnd(), 0xFBEBEB, 0, iRowsTop, 400, iRowsTop + 20) > 50; }, 15000))
        << "the error row's tint";
    EXPECT_EQ(0, Count(g->GetHwnd(), 0xFBEBEB, 0, iRowsTop + 21, 400, iRowsTop + 40)) << "the plain row is not tinted";
    CGui_RichEdit* e = Edit(ShaderControl_VertexHlsl);
    CGui_RichEdit* x = Edit(ShaderControl_VertexAsm);
    EXPECT_TRUE(guitest::PumpUntil([&] { return Count(e->GetEditorHwnd(), 0x0000C0, 0, 0, 400, 30) > 10; }, 15000))
        << "keyword ink";
    EXPECT_TRUE(guitest::PumpUntil([&] { return Count(x->GetEditorHwnd(), 0x0000C0, 0, 0, 150, 30) > 10; }, 15000))
        << "instruction ink";
}

// Through the document: a rebuild of the crate's material fills both pages
// (the HLSL, the listing and, for a clean compile, an empty grid); with the
// fragments broken the rebuild gives error rows.
TEST_F(ShaderViews, AMaterialRebuildFillsBothPages)
{
    HostChanged(); // the device's fragments are broken below
    CGui_NodeWorkspace* w = Page(0)->AddNodeWorkspace(5, 0, 0);
    ASSERT_TRUE(w);
    s->lpNodeWorkspace = w;
    s->DialogCommon.SetNodeWorkspace(w);
    ASSERT_EQ(Res_Ok, s->DialogCommon.LoadModel(L"models\\editor\\crate_materials.model", 0));
    ASSERT_TRUE(s->DialogCommon.GetModel());
    ASSERT_GT(w->GetGraph()->GetNumItems(), 0u);
    ASSERT_EQ(Res_Ok, s->DialogCommon.UpdateCurrentMaterial());
    for (const SPageCase& c : kPages)
    {
        const std::wstring kHlsl = Text(Edit(c.dwHlsl)), kAsm = Text(Edit(c.dwAsm));
        EXPECT_NE(std::wstring::npos, kHlsl.find(L"float4")) << c.dwPage;
        EXPECT_NE(std::wstring::npos, kAsm.find(c.dwPage == Page_Pixel ? L"ps_" : L"vs_")) << c.dwPage;
        EXPECT_EQ(0u, Grid(c.dwDebug)->GetNumRows()) << c.dwPage;
    }
    TPArray<CGraphics_FragmentData>* lpList = lpHost->kGraphics.GetFragmentList();
    ASSERT_TRUE(lpList && lpList->GetNumItems());
    for (unsigned long i = 0; i < lpList->GetNumItems(); ++i)
        (*lpList)[i]->kCode.AddMemory("\n#error broken\n", 15);
    ASSERT_EQ(Res_Ok, s->DialogCommon.UpdateCurrentMaterial());
    bool bError = false;
    for (const SPageCase& c : kPages)
        for (unsigned long r = 0; r < Grid(c.dwDebug)->GetNumRows(); ++r)
            bError = bError || Grid(c.dwDebug)->GetRow(r)->dwColor == ShaderErrorColor;
    EXPECT_TRUE(bError) << "an error row";
    s->InitFragments();
}
} // namespace
