// The node material editor beside the least the same work can cost, in one
// run:
// - a material edit until recompiled and redrawn: one node argument changed
//   and reported as the workspace does (WM_USER+106: UpdateCurrentMaterial,
//   UpdateTree (0)), then the plug-in's frame of the primary viewport until
//   presented, beside a bare CreateFromMemory of the same graph, one
//   RenderModel draw and one present (target: bare / ours >= 0.6);
// - a workspace paint of 30 nodes with every preview beside the same paint
//   without the callback, with the material preview rendered in the paint
//   and with the last picture copied (target <= 1.3);
// - the post-processing translation of a chain of 1,000 and of 2,000 nodes
//   (linear: the time ratio of the two, target <= 2.5), and of 4,000.
// Run from build/run: bench_material_editor.exe
#include "bench_device.h"

#include <cstdio>

#include "kyr_test_pluginhost.h"
#include "plugin_material.h"

#include "core_graphics_modelrenderer.h"
#include "core_gui_nodeworkspace.h"
#include "core_system_init.h"

namespace
{
const int kRounds = 5;
typedef TGraph<CSys_DataNode> Graph;
typedef TKNode<CSys_DataNode> Node;

CGraphics_Material* Current(CPluginSystem& s) { return s.CurrentMaterial(); }

void EditFigures(CTestPluginHost& kHost, CPluginSystem& s)
{
    CGui_NodeWorkspace* w = s.lpNodeWorkspace;
    CGraphics_Material* m = Current(s);
    if (!w || !m || !w->GetGraph()->GetNumItems())
    {
        std::printf("no workspace or material: the edit not measured\n");
        return;
    }
    // A constant colour into the pixel root's base, as a user links it.
    Node* c = w->GetGraph()->Add();
    *c->GetName() = L"generator_constant.fx";
    for (const wchar_t* k : {L"r", L"g", L"b", L"a"})
        c->GetDataByName(k, 1)->SetFloat(1.0f);
    w->GetGraph()->GetNode(0)->SetLink(0, w->GetGraph()->GetNumItems() - 1, 0);
    w->Update();
    HWND hPage = s.lpEditorTabs->GetControl(0)->GetHwnd();
    IDirect3DDevice9* d = kHost.kGraphics.GetDevice();
    float f = 0.0f;
    const double dOurs = BestTime(kRounds, [&] {
        f = f > 0.9f ? 0.0f : f + 0.1f;
        c->GetDataByName(L"r", 0)->SetFloat(f);
        s.MessageLoop_NodeWorkspace(hPage, WM_USER + 106, 0, 0);
        s.Render();
        FinishDevice(d);
    });
    const double dUpdate = BestTime(kRounds, [&] { s.DialogCommon.UpdateCurrentMaterial(); });
    const double dTree = BestTime(kRounds, [&] { s.DialogMaterialTree.UpdateTree(0); });
    const double dFrame = BestTime(kRounds, [&] {
        s.Render();
        FinishDevice(d);
    });
    std::printf("  of which UpdateCurrentMaterial %.2f ms, UpdateTree (0) %.2f ms, the viewport frame %.2f ms\n",
                dUpdate * 1e3, dTree * 1e3, dFrame * 1e3);
    CGraphics_Model* lpModel = s.DialogCommon.GetModel();
    CGraphics_Camera kCamera;
    kCamera.LookAt(CMath_Vector3(2.0f, 2.0f, -2.0f), CMath_Vector3(0.0f, 0.0f, 0.0f));
    kCamera.SetViewport(400.0f, 300.0f);
    kCamera.SetupCamera();
    const double dBare = BestTime(kRounds, [&] {
        m->CreateFromMemory(w->GetGraph(), nullptr);
        d->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
        d->BeginScene();
        CEngine_ModelRenderer::SModelRenderData r;
        r.lpCamera = &kCamera;
        r.lpVertexBuffer = lpModel->GetVB();
        r.lpMaterial = m;
        r.dwNumTriangles = lpModel->GetMesh(0)->GetNumFaces();
        CEngine_ModelRenderer::RenderModel(&r);
        d->EndScene();
        d->Present(nullptr, nullptr, nullptr, nullptr);
        FinishDevice(d);
    });
    std::printf("a material edit until redrawn: %.2f ms; CreateFromMemory + RenderModel + present %.2f ms; "
                "bare / ours %.3f (target >= 0.6)\n",
                dOurs * 1e3, dBare * 1e3, dBare / dOurs);
}

void PaintFigures(CPluginSystem& s)
{
    CGui_NodeWorkspace* w = s.lpNodeWorkspace;
    if (!w || !Current(s))
        return;
    Current(s)->SetTexture(0, L"materials\\kyr\\samples\\crate_wood.tga");
    Graph g;
    const wchar_t* const kNames[3] = {L"generator_constant.fx", L"sampler_texture_0.fx", L"ps_lit.fx"};
    for (int i = 0; i < 30; ++i)
    {
        Node* n = g.Add();
        *n->GetName() = kNames[i % 3];
        n->GetDataByName(L"panel_posx", 1)->SetInt(40 + (i % 6) * 220);
        n->GetDataByName(L"panel_posy", 1)->SetInt(40 + (i / 6) * 160);
    }
    w->CreateFromGraph(&g);
    w->Update();
    const double dRendered = BestTime(kRounds, [&] {
        s.dwShaderPreviewTime = GetTickCount() - 5000;
        w->Paint();
        GdiFlush();
    });
    const double dCopied = BestTime(kRounds, [&] {
        s.dwShaderPreviewTime = GetTickCount();
        w->Paint();
        GdiFlush();
    });
    w->SetRenderCallback(nullptr, nullptr);
    const double dBare = BestTime(kRounds, [&] {
        w->Paint();
        GdiFlush();
    });
    std::printf("workspace paint of 30 nodes: with the preview rendered %.2f ms (%.3fx), with the picture copied "
                "%.2f ms (%.3fx), without the callback %.2f ms (target <= 1.3)\n",
                dRendered * 1e3, dRendered / dBare, dCopied * 1e3, dCopied / dBare, dBare * 1e3);
}

double Chain(CPluginSystem& s, unsigned long dwPairs)
{
    Graph g;
    for (unsigned long i = 0; i < dwPairs; ++i)
    {
        Node* t = g.Add();
        *t->GetName() = i == 0 ? L"Output" : L"Texture";
        t->GetDataByName(L"resource", 1)->SetInt(static_cast<int>(i % 8));
        t->AddLink(2 * i + 1, 0, 0);
        Node* o = g.Add();
        *o->GetName() = L"Operator";
        o->GetDataByName(L"operator", 1)->SetInt(static_cast<int>(i % 14));
        o->AddLink(2 * i + 2, 0, 0);
    }
    Node* t = g.Add();
    *t->GetName() = L"Texture";
    return BestTime(50, [&] { s._CreatePPDataFromMemory(&g); });
}

void TranslationFigures(CPluginSystem& s)
{
    const double d1 = Chain(s, 500), d2 = Chain(s, 1000), d4 = Chain(s, 2000);
    std::printf("post-processing translation: a chain of 1,000 nodes %.3f ms, of 2,000 %.3f ms, time ratio %.3f "
                "(linear: target <= 2.5); of 4,000 %.3f ms (4,000 / 2,000: %.3f)\n",
                d1 * 1e3, d2 * 1e3, d2 / d1, d4 * 1e3, d4 / d2);
}
} // namespace

int main()
{
    gbEditor = 1;
    InitializeCore(GetModuleHandleW(nullptr));
    {
        CTestPluginHost kHost(1400, 800);
        if (kHost.lpToolPage)
        {
            kHost.lpToolPage->SetPosition(0, 0, 1400, 800);
            kHost.lpToolPage->Show();
        }
        CPluginSystem s;
        kHost.Boot(&s);
        s.Restore();
        if (s.DialogCommon.LoadModel(L"models\\editor\\crate_materials.model", 0) != Res_Ok ||
            !s.DialogCommon.GetModel())
            std::printf("the crate did not load\n");
        else
        {
            EditFigures(kHost, s);
            PaintFigures(s);
        }
        TranslationFigures(s);
        kHost.ShutDown(&s);
    }
    DeInitializeCore(GetModuleHandleW(nullptr));
    return 0;
}
