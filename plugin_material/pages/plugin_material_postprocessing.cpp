// The "PostProcessing Editor" page: a node workspace of texture nodes
// (render targets, "resource"), operator nodes (one full-screen pass,
// "operator" and "x", "y", "z") and one "Output". Every change translates the
// graph into the flat list of operations the viewports keep
// (PostProcessingData) and compiles it into the post-processing material.
//
// The translation is a post-order walk from "Output": the operations that
// fill an operator's first source, then its second's, then its own. It runs
// on an explicit stack, so a long chain cannot exhaust the thread's stack; a
// node met again on its own path (a cycle) ends that branch with a log line,
// and the list and the walk are capped, since a texture shared by two paths
// is translated once per path.
#include "plugin_material.h"

#include <vector>

#include "core_file_saver.h"
#include "core_graphics_system.h"
#include "core_gui_nodeworkspace.h"
#include "core_gui_window.h"
#include "core_system_loglevels.h"
#include "core_system_text.h"

const wchar_t* const PPOperatorFiles[PPOperatorMaterials] = {
    L"material_pp_stretchblit.material",
    L"material_pp_displace.material",
    L"material_pp_downsample.material",
    L"material_pp_blur_horizontal.material",
    L"material_pp_blur_vertical.material",
    L"material_pp_add.material",
    L"material_pp_tonemapping.material",
    L"material_pp_brightpass.material",
    L"material_pp_blur.material",
    L"material_pp_refraction.material",
    L"material_pp_edge_detect_positive.material",
    L"material_pp_blur_narrow.material",
    L"material_pp_ripple.material",
    L"material_pp_antialiasing.material",
};

namespace
{
typedef TGraph<CSys_DataNode> Graph;
typedef TKNode<CSys_DataNode> Node;

const wchar_t* const NodeTemplates = L"plugins\\plugin_material\\nwinitdata.nwscript";
const wchar_t* const PPMaterialName = L">materials\\test.material";
const unsigned long None = 0xFFFFFFFF;
// Nodes visited by one translation at most (shared inputs repeat per path).
const unsigned long MaxPPVisits = 16 * MaxPPOperations;

void LogLine(const wchar_t* lpFormat, const wchar_t* lpName)
{
    if (Log)
        Log->Write(Log_Warning, lpFormat, lpName ? lpName : L"");
}

const wchar_t* NameOf(Node* n) { return n && n->GetName()->Get() ? n->GetName()->Get() : L""; }

// A texture node: "Texture", or the "Output" that names its render target.
int IsTextureNode(Node* n)
{
    if (IsNodeOfType(n, L"Texture"))
        return 1;
    return IsNodeOfType(n, L"Output") && n->GetDataByName(L"resource", 0) != nullptr;
}

unsigned long Resource(Node* n) { return static_cast<unsigned long>(ScanNodeArgument_Int(n, L"resource", 0)); }

// Input pin of node n, when both its fields are set and it names a node.
unsigned long Input(Graph* g, Node* n, unsigned long dwPin)
{
    unsigned long dwTarget = None, dwSub = None;
    if (!n || dwPin >= n->GetNumItems() || n->GetLink(dwPin, &dwTarget, &dwSub) != Res_Ok)
        return None;
    if (dwTarget == None || dwSub == None || !g->GetNode(dwTarget))
        return None;
    return dwTarget;
}
} // namespace

// ---------------------------------------------------------------------------
// The page

Result CPluginSystem::InitWindow_PostProcessing(CGui_Window* lpPage)
{
    return InitWorkspacePage(lpPage, ForwardPageMessage<&CPluginSystem::MessageLoop_PostProcessing>, lpPPNodeWorkspace,
                             &CDialog_Common::SetPPNodeWorkspace, NodeTemplates, nullptr);
}

Result CPluginSystem::MessageLoop_PostProcessing(HWND hWnd, unsigned int uMessage, unsigned long long wParam, long long)
{
    Result rAnswer = Res_Error;
    if (SizeWorkspacePage(hWnd, uMessage, rAnswer))
        return rAnswer;
    if (uMessage == GWM_Changed && wParam == 0 && lpPPNodeWorkspace)
    {
        _CreatePPDataFromMemory(lpPPNodeWorkspace->GetGraph());
        if (CGraphics_Material* lpMaterial = PostProcessingMaterial)
            lpMaterial->CreateFromMemory(lpPPNodeWorkspace->GetGraph(), nullptr);
        else if (lpGS && lpGS->GetMaterialManager())
        {
            lpGS->GetMaterialManager()->CreateResource(PostProcessingMaterial, PPMaterialName, 0, 3);
            if (CGraphics_Material* lpCreated = PostProcessingMaterial)
                lpCreated->CreateFromMemory(lpPPNodeWorkspace->GetGraph(), nullptr);
        }
    }
    return Res_Error;
}

// ---------------------------------------------------------------------------
// The translation

Result CPluginSystem::_CreatePPDataFromMemory(TGraph<CSys_DataNode>* lpGraph)
{
    PostProcessingData.Reset();
    if (!lpGraph)
        return Res_Error;
    for (unsigned long i = 0; i < lpGraph->GetNumItems(); ++i)
        if (IsNodeOfType(lpGraph->GetNode(i), L"Output"))
            return _CreatePPDataNodeFromMemory(lpGraph, i);
    return Res_Ok;
}

Result CPluginSystem::_CreatePPDataNodeFromMemory(TGraph<CSys_DataNode>* lpGraph, unsigned long dwNode)
{
    if (!lpGraph || !lpGraph->GetNode(dwNode))
        return Res_Error;
    return TranslatePPNode(lpGraph, dwNode);
}

Result CPluginSystem::TranslatePPNode(TGraph<CSys_DataNode>* g, unsigned long dwStart)
{
    std::vector<unsigned char>& kOnPath = kPPOnPath;
    std::vector<SPPFrame>& kStack = kPPStack;
    kOnPath.assign(g->GetNumItems(), 0);
    kStack.clear();
    unsigned long dwVisits = 0;
    bPPCapLogged = 0;
    auto Enter = [&](unsigned long n) {
        if (kOnPath[n])
        {
            LogLine(L"Material Editor: the post-processing graph loops through \"%s\"; that branch is left out",
                    NameOf(g->GetNode(n)));
            return;
        }
        kOnPath[n] = 1;
        ++dwVisits;
        kStack.push_back(SPPFrame{n, 0, nullptr, SPPOpCodeData()});
    };
    Enter(dwStart);
    while (!kStack.empty())
    {
        if (dwVisits > MaxPPVisits || PostProcessingData.GetNumItems() >= MaxPPOperations)
        {
            if (!bPPCapLogged)
                LogLine(L"Material Editor: the post-processing list is cut at its limit%s", L"");
            bPPCapLogged = 1;
            break;
        }
        SPPFrame& f = kStack.back();
        Node* n = g->GetNode(f.dwNode);
        if (f.iStage == 0)
        {
            const unsigned long dwOperator = Input(g, n, 0);
            Node* o = dwOperator != None ? g->GetNode(dwOperator) : nullptr;
            if (!IsNodeOfType(o, L"Operator"))
            {
                kOnPath[f.dwNode] = 0;
                kStack.pop_back();
                continue;
            }
            f.lpOperator = o;
            f.kOperation.dwTarget = IsTextureNode(n) ? Resource(n) : None;
            f.kOperation.dwOperator = static_cast<unsigned long>(ScanNodeArgument_Int(o, L"operator", 0));
            f.kOperation.vParameters =
                CMath_Vector3(ScanNodeArgument_Float(o, L"x", 0), ScanNodeArgument_Float(o, L"y", 0),
                              ScanNodeArgument_Float(o, L"z", 0));
            f.iStage = 1;
            continue;
        }
        if (f.iStage == 1 || f.iStage == 2)
        {
            const unsigned long dwPin = static_cast<unsigned long>(f.iStage - 1);
            const unsigned long dwSource = Input(g, f.lpOperator, dwPin);
            ++f.iStage;
            if (dwSource == None)
                continue;
            (dwPin == 0 ? f.kOperation.dwSourceA : f.kOperation.dwSourceB) = Resource(g->GetNode(dwSource));
            Enter(dwSource); // f may move: nothing of it is used after this
            continue;
        }
        const SPPOpCodeData& k = f.kOperation;
        if ((k.dwSourceA != None || k.dwSourceB != None) && k.dwOperator < PPOperatorLimit)
        {
            // Past its first 128 the list grows by its size, so a long chain
            // is not copied over and over.
            if (PostProcessingData.GetNumItems() >= PostProcessingData.GetGrowStep())
                PostProcessingData.SetGrowStep(PostProcessingData.GetNumItems());
            if (SPPOpCodeData* lpAdded = PostProcessingData.Add())
                *lpAdded = k;
        }
        kOnPath[f.dwNode] = 0;
        kStack.pop_back();
    }
    return Res_Ok;
}
