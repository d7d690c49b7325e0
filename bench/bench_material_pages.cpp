// The material editor's pages beside the least the same work can cost, in
// one run:
// - UpdatePixelShaderData with a 2,000-line message text and a 20,000-line
//   listing beside CGui_Grid::AddRow of the same cells (split beforehand)
//   plus LoadFromParser of the same texts (target >= 0.8);
// - CMaterialAnimation::UpdateAnimations with ten keyed channels, 100,000
//   calls, beside ten direct GetFloat calls each (target >= 0.8);
// - one vegetation regeneration with 10,000 and with 20,000 billboards:
//   linear (the time ratio of the two, target <= 2.5).
// Run from build/run: bench_material_pages.exe
#include "bench_device.h"

#include <cstdio>
#include <string>
#include <vector>

#include "plugin_material.h"
#include "plugin_material_shaderviews.h"

#include "core_file_parser.h"
#include "core_gui.h"
#include "core_gui_nodeworkspace.h"
#include "core_system_channelset.h"
#include "core_system_init.h"

namespace
{
const int kRounds = 5;
const wchar_t* const kFolder = L"bench_pages";

// Returns a path relative to the current directory. The string is a temporary, so a c_str() taken
// from it is valid only until the end of the full expression that calls In.
std::wstring In(const wchar_t* lpName) { return std::wstring(kFolder) + L"\\" + lpName; }

// Hands over a pointer and a length, with no terminating zero counted. The callers' strings are
// declared before the parsers, so the text outlives the parser that was given it.
void Fill(CFile_Parser& p, const std::string& k) { p.AddMemory(k.data(), static_cast<unsigned long>(k.size())); }

// Times the plug-in's update first, then fills the same two panes and a separate grid on
// lpPeerPage by hand. Both sides get identical texts, so the difference is what the plug-in adds
// around the text loads and rows.
void MeasureShaderViews(CPluginSystem& s, CGui_Window* lpPage, CGui_Window* lpPeerPage)
{
    // The message text starts with two filler bytes; the direct SplitShaderMessages calls below
    // skip them with + 2 and - 2. Changing the prefix means changing those offsets too.
    std::string kMessages = "xx", kListing, kHlsl;
    // Even numbers become errors and odd ones warnings: i = 3 gives "memory(3,5): warning X3004:
    // message 3".
    for (int i = 0; i < 2000; ++i)
        kMessages += "memory(" + std::to_string(i) + ",5): " + (i % 2 ? "warning" : "error") + " X3004: message " +
                     std::to_string(i) + "\n";
    for (int i = 0; i < 20000; ++i)
        kListing += "    mad r" + std::to_string(i % 32) + ", r1, c" + std::to_string(i % 200) + ", r2\n";
    for (int i = 0; i < 300; ++i)
        kHlsl += "float4 value_" + std::to_string(i) + " = mul(a, b);\n";
    CFile_Parser kH, kA, kM;
    Fill(kH, kHlsl), Fill(kA, kListing), Fill(kM, kMessages);
    s.InitWindow_PixelShader(lpPage);
    // The controls are looked at only after InitWindow_PixelShader; if either of these two is
    // null, the comparison is skipped and the other measurements still run.
    if (!s.lpShaderControls[ShaderControl_PixelHlsl] || !s.lpShaderControls[ShaderControl_PixelDebug])
    {
        std::printf("no code component: shader views not measured\n");
        return;
    }
    const double dOurs = BestTime(kRounds, [&] { s.UpdatePixelShaderData(&kH, &kA, &kM); });

    // The same two panes (their lexers and keywords are the component's
    // work either way) and a grid of the same columns.
    CGui_RichEdit* lpHlsl = static_cast<CGui_RichEdit*>(s.lpShaderControls[ShaderControl_PixelHlsl]);
    CGui_RichEdit* lpAsm = static_cast<CGui_RichEdit*>(s.lpShaderControls[ShaderControl_PixelAsm]);
    CGui_Grid* lpGrid = lpPeerPage->AddGrid(3, 0x1007901, 0);
    for (const wchar_t* lpTitle : {L"line", L"type", L"description"})
        lpGrid->AddColumn(0xFFFFFFFF, lpTitle, 100);
    // Splitting stays outside the peer's timed body, so the peer pays only for rows and text
    // loads, while UpdatePixelShaderData starts from the raw text. The split's own cost is timed
    // separately below.
    const std::vector<SShaderMessageRow> kRows =
        SplitShaderMessages(kM.GetData() + 2, kM.GetSize() - 2); // the cells, split beforehand
    const double dPeer = BestTime(kRounds, [&] {
        lpHlsl->LoadFromParser(&kH);
        lpAsm->LoadFromParser(&kA);
        // Clearing belongs to each round: without it the second round would end with 4,000 rows
        // instead of 2,000.
        lpGrid->Clear();
        for (const SShaderMessageRow& r : kRows)
        {
            CGui_Grid::SRow* lpRow = lpGrid->AddRow();
            lpRow->dwColor = r.dwColor;
            for (const std::wstring& c : r.kCells)
                lpRow->kCells.Add()->kText = c.c_str();
        }
        lpGrid->Redraw();
    });
    const double dSplit = BestTime(kRounds, [&] { SplitShaderMessages(kM.GetData() + 2, kM.GetSize() - 2); });
    std::printf("  of which the message reader: %.2f ms\n", dSplit * 1e3);
    // The ratio is peer time over plug-in time, so higher is better: 10 ms against 12.5 ms gives
    // exactly 0.8.
    std::printf("UpdatePixelShaderData (2,000 messages, 20,000-line listing): %.2f ms, AddRow + LoadFromParser "
                "%.2f ms, ratio %.3f (target >= 0.8)\n",
                dOurs * 1e3, dPeer * 1e3, dPeer / dOurs);
}

// Works on a channel set built in memory, so it needs neither the device nor the plug-in system.
// Both sides read the same animation set at the same times.
void MeasureAnimation()
{
    CSys_ChannelSetData kData;
    CSys_ChannelSetData::CGroup* g = kData.GetGroups()->Add();
    g->kTitle = L"params";
    for (int i = 0; i < MaterialParams; ++i)
    {
        CSys_ChannelSetData::CLine* l = g->kLines.Add();
        l->kTitle = (L"param_" + std::to_wstring(i)).c_str();
        l->dwControllerType = 0;
        for (int k = 0; k < 20; ++k)
        {
            TChannelList<float, 4>::SData* d = l->kChannel.Add();
            d->fTime = k * 0.25f;
            d->fValue[0] = d->fValue[1] = d->fValue[2] = 0.0f;
            d->fValue[3] = static_cast<float>((k * 7 + i) % 5);
        }
    }
    CEngine_AnimationSet kSet;
    kSet.CreateFromChannelSetData(&kData);
    CMaterialAnimation a;
    // The set has to be filled and assigned before LinkAnimations, which takes no argument and
    // works from the object's own members.
    a.lpAnimationSet = &kSet;
    a.LinkAnimations();
    const int n = 100000;
    // Both loops add into this sum and the final printf tests it, so the optimizer cannot discard
    // the measured reads as unused.
    float fSink = 0.0f;
    const double dOurs = BestTime(kRounds, [&] {
        // The sample times cycle from 0 to 4.99 s, so the last few of every 500 fall after the
        // last key at 4.75 s.
        for (int i = 0; i < n; ++i)
            a.UpdateAnimations((i % 500) * 0.01f);
        fSink += a.Values[3].x;
    });
    // Handles are looked up by name once, before timing, so the peer loop measures GetFloat alone.
    // The names must match the group and line titles given above.
    CEngine_AnimationSet::CAnimation_Handle h[MaterialParams];
    for (int i = 0; i < MaterialParams; ++i)
        kSet.GetHandle(L"params", (L"param_" + std::to_wstring(i)).c_str(), h[i]);
    const double dPeer = BestTime(kRounds, [&] {
        for (int i = 0; i < n; ++i)
            for (int k = 0; k < MaterialParams; ++k)
            {
                float v = 0.0f;
                h[k].GetFloat(v, (i % 500) * 0.01f);
                fSink += v;
            }
    });
    std::printf("UpdateAnimations x %d (ten keyed channels): %.2f ms, ten GetFloat each %.2f ms, ratio %.3f "
                "(target >= 0.8)%s\n",
                n, dOurs * 1e3, dPeer * 1e3, dPeer / dOurs, fSink == -1.0f ? " " : "");
}

// Rebuilds the graph for one billboard count and times only the regeneration, not the graph
// building.
double Regrow(CPluginSystem& s, CGui_NodeWorkspace& w, int iCount)
{
    CDialog_Common::DataGraph* g = w.GetGraph();
    // Emptying the graph first makes the box node 0 and the billboard node 1 on every call.
    // Otherwise the link to node 0 below would still point at the box of the previous call.
    g->Destroy();
    TKNode<CSys_DataNode>* p = g->Add();
    *p->GetName() = L"Veg_Box";
    for (const wchar_t* k : {L"scale_x", L"scale_y", L"scale_z"})
        p->GetDataByName(k, 1)->SetFloat(1.0f);
    TKNode<CSys_DataNode>* b = g->Add();
    *b->GetName() = L"Billboard";
    b->AddLink(0, 0, 0);
    b->GetDataByName(L"num_billboards", 1)->SetInt(iCount);
    b->GetDataByName(L"size_min", 1)->SetFloat(0.1f);
    b->GetDataByName(L"size_max", 1)->SetFloat(0.2f);
    return BestTime(kRounds, [&] { s.RegrowVegetation(); });
}

// Saves a one-triangle model and loads it back through the dialog, so the surface stays constant
// and only the billboard count changes between the two timings.
void MeasureVegetation(CBenchSystem& kSystem, CPluginSystem& s)
{
    CGraphics_Model kModel;
    CGraphics_Mesh kMesh;
    // The corners are (0,0,0), (1,0,1) and (2,0,0): a flat triangle of area 1, not a degenerate
    // one.
    for (int i = 0; i < 3; ++i)
        *kMesh.GetVertexList()->Add() = CMath_Vector3(static_cast<float>(i), 0.0f, static_cast<float>(i % 2));
    *kMesh.GetFaceList()->Add() = SGraphics_Face{0, 1, 2, 0};
    kModel.AddMesh(&kMesh);
    kModel.AddMaterialSet();
    kModel.GetMaterialSet(0)->kMaterials.Add()->kPath = L"unknown";
    kModel.SaveToFile(In(L"one.model").c_str());
    CGui_NodeWorkspace kWorkspace;
    s.DialogCommon.SetGS(&kSystem);
    s.DialogCommon.SetNodeWorkspaceVegetation(&kWorkspace);
    if (s.DialogCommon.LoadModel(In(L"one.model").c_str(), 1) != Res_Ok || !s.DialogCommon.GetModel())
    {
        std::printf("the model did not load: vegetation not measured\n");
        return;
    }
    // Twice the billboards should take about twice the time; quadratic work would come near 4,
    // well beyond the 2.5 target.
    const double d1 = Regrow(s, kWorkspace, 10000), d2 = Regrow(s, kWorkspace, 20000);
    std::printf("vegetation regeneration: 10000 billboards in %.2f ms, 20000 in %.2f ms, time ratio %.3f "
                "(linear: target <= 2.5)\n",
                d1 * 1e3, d2 * 1e3, d2 / d1);
    // kWorkspace ends with this function while s lives on in main, so s has to let go of the
    // pointer here.
    s.DialogCommon.SetNodeWorkspaceVegetation(nullptr);
    s.DialogCommon.Model.Destroy();
}
} // namespace

int main()
{
    gbEditor = 1;
    InitializeCore(GetModuleHandleW(nullptr));
    // The folder must exist before the model is saved into it. If it is left from an earlier run,
    // the call fails harmlessly and the folder is reused.
    CreateDirectoryW(kFolder, nullptr);
    PluginMaterialSetConfigPath(In(L"plugin_material.txt").c_str());
    {
        HWND hWindow = MakeWindow(L"BenchPages", 160, 120);
        CBenchSystem kSystem;
        if (kSystem.Create(1, hWindow) != Res_Ok)
        {
            std::printf("no device\n");
            return 0;
        }
        // Declared after kSystem and therefore destroyed before it, which matters because
        // MeasureVegetation stores kSystem's address in s.
        CPluginSystem s;
        CGui_Window* lpPage = Gui ? Gui->AddWindow(1, GWF_Popup) : nullptr;
        CGui_Window* lpPeer = Gui ? Gui->AddWindow(2, GWF_Popup) : nullptr;
        if (lpPage && lpPeer)
        {
            lpPage->SetPosition(0, 0, 1400, 800);
            lpPeer->SetPosition(0, 0, 1400, 800);
            MeasureShaderViews(s, lpPage, lpPeer);
        }
        MeasureAnimation();
        MeasureVegetation(kSystem, s);
        if (Gui && lpPage)
            Gui->RemoveWindow(lpPage);
        if (Gui && lpPeer)
            Gui->RemoveWindow(lpPeer);
        DestroyWindow(hWindow);
    }
    // RemoveDirectoryW removes only an empty folder, so the files go first; deleting one that was
    // not written simply fails.
    for (const wchar_t* lpName : {L"one.model", L"plugin_material.txt"})
        DeleteFileW(In(lpName).c_str());
    RemoveDirectoryW(kFolder);
    PluginMaterialSetConfigPath(nullptr);
    DeInitializeCore(GetModuleHandleW(nullptr));
    return 0;
}
