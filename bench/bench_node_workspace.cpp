// Node workspace speed: 1,000 nodes of the three looks (half of them with
// their argument rows shown) and 2,000 links.
//   (a) one paint of the whole view against a plain loop that draws the same
//       rectangles, gradients, texts, polylines and icons into the same back
//       buffer (what GDI itself costs);
//   (b) loading the graph file against the block reader loading the same
//       file into a bare TGraph<CSys_DataNode>.
#include "bench_clock.h"
#include <windows.h>

#include <cstdio>
#include <string>

#include "core_gui.h"
#include "core_gui_nodeworkspace.h"
#include "core_test_gui.h"

namespace
{
const char* const kTemplates = "{\naddfragment:\n{\ntitle: Mix\ntype: 0\n"
                               "addout:\n{\ntext: Result\nicon: 5\n}\naddout:\n{\ntext: Alpha\nicon: 6\n}\n"
                               "addin:\n{\ntext: First\nicon: 45\n}\naddin:\n{\ntext: Second\nicon: 46\n}\n"
                               "addarg:\n{\nsetname: factor\nsettype: float\nsetdata: 0.5\n}\n"
                               "addarg:\n{\nsetname: count\nsettype: int\nsetdata: 3\n}\n}\n"
                               "addfragment:\n{\ntitle: Note\ntype: 1\n"
                               "addarg:\n{\nsetname: text\nsettype: char\nsetdata: a short note\n}\n}\n"
                               "addfragment:\n{\ntitle: Ball\ntype: 2\naddout:\n{\ntext: Out\nicon: 5\n}\n"
                               "addin:\n{\ntext: In\nicon: 45\n}\naddin:\n{\ntext: In2\nicon: 45\n}\n}\n}\n";

std::wstring TempPath(const wchar_t* lpName)
{
    wchar_t szFolder[MAX_PATH];
    GetTempPathW(MAX_PATH, szFolder);
    return std::wstring(szFolder) + lpName;
}

// The same primitives a paint draws, drawn directly: per node its boxes, a
// gradient, its title and pin texts and icons; per link a polyline and two icons.
void PlainLoop(CGui_NodeWorkspace* lpWs, CGui_Theme* lpTheme)
{
    HDC hDC = lpTheme->GetBackDC();
    int iSaved = SaveDC(hDC);
    lpWs->SetGraphicsTransform(hDC, lpWs->GetWidth(), lpWs->GetHeight());
    CGui_Font* F = lpWs->GetNodeFont(0);
    HBRUSH hBrush = CreateSolidBrush(RGB(200, 180, 120));
    HGDIOBJ hOld = SelectObject(hDC, hBrush);
    for (unsigned long i = 0; i < lpWs->GetNumRenderCaches(); ++i)
    {
        const CGui_NodeWorkspace::CNodeRenderCache* c = lpWs->GetNodeRenderCache(i);
        for (int k = 0; k < 4; ++k)
            Rectangle(hDC, c->x, c->y + 5 * k, c->x + c->iWidth, c->y + c->iHeight);
        CGui_NodeWorkspace::CNodeTypeTemplate::RenderPolyGradient(hDC, CMath_Color(1, 0, 0, 1), CMath_Color(0, 0, 1, 1),
                                                                  c->x, c->y, c->iWidth - 26, 20);
        F->Write(hDC, L"Mix", GRF_AlignLeft, c->x + 10, c->y, c->iWidth - 68, 20);
        for (unsigned long r = 0; r < c->dwNumRows + (c->bExtruded ? c->dwNumArgs : 0); ++r)
        {
            F->Write(hDC, L"Second", GRF_AlignLeft, c->x + 30, c->y + 20 + 20 * r, 70, 20);
            lpTheme->RenderIcon(hDC, 45, c->x + 5, c->y + 20 + 20 * r);
        }
        for (int k = 0; k < 3; ++k)
            lpTheme->RenderIcon(hDC, 24, c->x + c->iWidth - 25, c->y + 2);
        for (int l = 0; l < 2; ++l)
        {
            POINT p[4] = {{c->x, c->y}, {c->x + 20, c->y}, {c->x + 300, c->y + 40}, {c->x + 320, c->y + 40}};
            Polyline(hDC, p, 4);
            lpTheme->RenderIcon(hDC, 400, c->x, c->y - 10);
            lpTheme->RenderIcon(hDC, 401, c->x + 300, c->y + 30);
        }
    }
    SelectObject(hDC, hOld);
    DeleteObject(hBrush);
    RestoreDC(hDC, iSaved);
}
} // namespace

int main()
{
    guitest::CHost kHost(0, 0, 1000, 700);
    CGui_NodeWorkspace* lpWs = kHost.lpWindow->AddNodeWorkspace(5, 0, 0);
    lpWs->SetPosition(0, 0, 1000, 700);
    std::wstring kTemplatePath = TempPath(L"bench_node_workspace.nwscript");
    HANDLE h = CreateFileW(kTemplatePath.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD dwWritten = 0;
    WriteFile(h, kTemplates, static_cast<DWORD>(strlen(kTemplates)), &dwWritten, nullptr);
    CloseHandle(h);
    lpWs->LoadInitDataFromFile(kTemplatePath.c_str());
    lpWs->SetZoom(CMath_Vector2(0.1f, 20.0f));
    lpWs->SetUnitsPerPixel(12.0f, 12.0f);
    for (int i = 0; i < 1000; ++i)
    {
        int x = (i % 40) * 300, y = (i / 40) * 300;
        CMath_Vector2 u = lpWs->GetUnitsPerPixel();
        lpWs->AddFragmentToNodeWorkspace(static_cast<unsigned long>(i % 3), static_cast<int>(x / u.x),
                                         static_cast<int>(y / u.y), (i / 3) % 2);
    }
    CGui_NodeWorkspace::Graph* g = lpWs->GetGraph();
    for (unsigned long i = 0; i + 1 < g->GetNumItems(); ++i)
    {
        // Mix (3n) and Ball (3n + 2) have two inputs each: 2,000 links in all.
        if (i % 3 == 1 || g->GetNode(i)->GetNumItems() < 2)
            continue;
        g->GetNode(i)->SetLink(0, (i + 1) % 1000, 0);
        g->GetNode(i)->SetLink(1, (i + 4) % 1000, 0);
    }
    SetCursorPos(5, 5);
    lpWs->Paint();
    PlainLoop(lpWs, kHost.lpTheme);
    const int kRounds = 5;
    double t0 = Now();
    for (int r = 0; r < kRounds; ++r)
        lpWs->Paint();
    double dPaint = (Now() - t0) / kRounds;
    t0 = Now();
    for (int r = 0; r < kRounds; ++r)
        PlainLoop(lpWs, kHost.lpTheme);
    double dPlain = (Now() - t0) / kRounds;
    std::printf("paint of %lu nodes: %.2f ms, plain GDI loop %.2f ms, ratio %.2f (target <= 2)\n", g->GetNumItems(),
                dPaint * 1000.0, dPlain * 1000.0, dPaint / dPlain);

    std::wstring kGraphPath = TempPath(L"bench_node_workspace.graph");
    lpWs->SaveAs(kGraphPath.c_str());
    t0 = Now();
    for (int r = 0; r < kRounds; ++r)
        lpWs->LoadFromFile(kGraphPath.c_str(), nullptr);
    double dLoad = (Now() - t0) / kRounds;
    t0 = Now();
    for (int r = 0; r < kRounds; ++r)
    {
        // The file's graph block, read by the block reader into a bare graph.
        CFile_Parser kParser;
        kParser.Load(kGraphPath.c_str(), 1); // as LoadFromFile reads it
        wchar_t szLine[Parser_LineSize];
        CGui_NodeWorkspace::Graph kBare;
        while (kParser.GetBlockLine(szLine) == Res_Ok)
            if (wcsncmp(szLine, L"addgraph:", 9) == 0)
                kBare.Load(&kParser, nullptr);
    }
    double dBare = (Now() - t0) / kRounds;
    std::printf("graph file load: %.2f ms, bare TGraph %.2f ms, ratio %.2f (target <= 1.5)\n", dLoad * 1000.0,
                dBare * 1000.0, dLoad / dBare);
    DeleteFileW(kGraphPath.c_str());
    DeleteFileW(kTemplatePath.c_str());
    return 0;
}
