// The ".guigizmo" node graph, read into a gizmo. Nodes and links (a link is
// numbered by its output slot; a link is followed only when its target has
// the expected name):
//
//   "Gizmo System"     root; every link to a "Gizmo Chain" starts a chain
//   "Gizmo Chain"      nodes, node_mass, segment_distance, start_width,
//                      end_width, flag_fixed, flag_collidescreen; link 0 the
//                      next chain of the rope, 1 "Node Icon", 2 "Constraint
//                      Icon", 3 "Alignment", 4 "Rendering" (ignored)
//   "Node Icon"        texture_x, texture_y, texture_width, texture_height,
//                      width, height, flip_hor, flip_vert; link 1 "Rendering"
//   "Constraint Icon"  texture_x, texture_y, texture_width, texture_height,
//                      flip_hor, flip_vert, start_width, end_width; link 1
//                      "Rendering"
//   "Alignment"        origin, align_x, align_y, offset_x, offset_y
//   "Rendering"        r, g, b (0..255), alpha (0..1)
//
// Values are integers but "alpha" (a float) and the flags (booleans); a
// missing value or one of another type reads 0, and every value is clamped.
#include "core_ggui_gizmo.h"

#include "core_system_datanode.h"
#include "core_system_log.h"
#include "core_templates_graph.h"

#include <cwchar>
#include <vector>

typedef TKNode<CSys_DataNode> GraphNode;

// Filled with defaults for each chain, overwritten by the linked icon and alignment nodes, then
// copied by AppendChain into every node and constraint of the chain. The alignment flags go to
// both kinds, the node and beam flags to their own.
struct CG_Gizmo::SChainData
{
    unsigned long dwNodes;
    float fMass;
    float fDistance;
    unsigned long dwNodeFlags;
    CMath_Color kNodeColor;
    float fNodeIcon[4];
    float fNodeSize[2];
    unsigned long dwBeamFlags;
    CMath_Color kBeamColor;
    float fBeamIcon[4];
    float fStartWidth;
    float fEndWidth;
    unsigned long dwAlignFlags;
    CMath_Vector2 kOffset;
};

namespace
{
int Int(GraphNode* lpNode, const wchar_t* lpName)
{
    CSys_Argument* lpArgument = lpNode->GetDataByName(lpName, 0);
    return lpArgument ? lpArgument->GetInt() : 0;
}

int Bool(GraphNode* lpNode, const wchar_t* lpName)
{
    CSys_Argument* lpArgument = lpNode->GetDataByName(lpName, 0);
    return lpArgument && lpArgument->GetBool() ? 1 : 0;
}

float Float(GraphNode* lpNode, const wchar_t* lpName)
{
    CSys_Argument* lpArgument = lpNode->GetDataByName(lpName, 0);
    return lpArgument ? lpArgument->GetFloat() : 0.0f;
}

// A missing value reads 0 before clamping, so it ends at the nearest bound: segment_distance
// becomes 2 and start_width 1, while node_mass stays 0.
float ClampedInt(GraphNode* lpNode, const wchar_t* lpName, int iLow, int iHigh)
{
    return static_cast<float>(Clamp(Int(lpNode, lpName), iLow, iHigh));
}

// The target of the node's link slot when it is a node named lpName.
GraphNode* Linked(TGraph<CSys_DataNode>* lpGraph, GraphNode* lpNode, unsigned long dwSlot, const wchar_t* lpName,
                  unsigned long* lpIndex = nullptr)
{
    // An absent slot, an empty link and a target of another name all give null, so callers treat a
    // wrongly wired link like one that is not there.
    unsigned long dwTarget = CoreGraph::EmptyLink;
    if (lpNode->GetLink(dwSlot, &dwTarget, nullptr) != Res_Ok || dwTarget == CoreGraph::EmptyLink)
        return nullptr;
    GraphNode* lpTarget = lpGraph->GetNode(dwTarget);
    if (!lpTarget || std::wcscmp(lpTarget->GetName()->Get(), lpName) != 0)
        return nullptr;
    // Written only on success; on failure the caller's index keeps its former value.
    if (lpIndex)
        *lpIndex = dwTarget;
    return lpTarget;
}

void ReadIcon(GraphNode* lpNode, float* lpIcon)
{
    lpIcon[0] = static_cast<float>(Int(lpNode, L"texture_x"));
    lpIcon[1] = static_cast<float>(Int(lpNode, L"texture_y"));
    lpIcon[2] = static_cast<float>(Int(lpNode, L"texture_width"));
    lpIcon[3] = static_cast<float>(Int(lpNode, L"texture_height"));
}

// Lets flag words be built as a single expression, an unset condition contributing no bits.
unsigned long FlagIf(int bSet, unsigned long dwFlag) { return bSet ? dwFlag : 0; }

unsigned long Flips(GraphNode* lpNode)
{
    return FlagIf(Bool(lpNode, L"flip_hor"), CG_Gizmo::Flag_FlipHorizontal) |
           FlagIf(Bool(lpNode, L"flip_vert"), CG_Gizmo::Flag_FlipVertical);
}
} // namespace

Result CG_Gizmo::CreateFromMemory(TGraph<CSys_DataNode>* lpGraph)
{
    // Done before the root is looked up, so a graph without one cannot leave the previous nodes
    // behind.
    Destroy();
    const unsigned long dwRoot = lpGraph ? lpGraph->GetFirstNamedNode(L"Gizmo System") : CoreGraph::EmptyLink;
    if (dwRoot == CoreGraph::EmptyLink)
        return Res_Error;
    GraphNode* lpRoot = lpGraph->GetNode(dwRoot);
    // Shared by all links of the root, so a chain reachable from two of them is added only once.
    // It is indexed by graph node, hence one entry for each.
    std::vector<unsigned char> kVisited(lpGraph->GetNumItems(), 0);
    for (unsigned long i = 0; i < lpRoot->GetNumItems(); ++i)
    {
        unsigned long dwChain = CoreGraph::EmptyLink;
        // The result is not checked: a rope that ends early keeps the chains already added, and
        // the root's other links are still followed.
        if (Linked(lpGraph, lpRoot, i, L"Gizmo Chain", &dwChain))
            _InitGizmoFromNode(lpGraph, dwChain, kVisited.data());
    }
    return Res_Ok;
}

Result CG_Gizmo::_InitGizmoFromNode(TGraph<CSys_DataNode>* lpGraph, unsigned long dwChain, unsigned char* lpVisited)
{
    // Linked updates dwChain together with lpNode, so the visited test below always looks at the
    // node being read.
    for (GraphNode* lpNode = lpGraph->GetNode(dwChain); lpNode;
         lpNode = Linked(lpGraph, lpNode, 0, L"Gizmo Chain", &dwChain))
    {
        // Without this stop, a loop in the links would keep appending the same chains until the
        // node limit.
        if (lpVisited[dwChain])
        {
            if (Log)
                Log->Write(Log_Warning, L"Gizmo: chain node %d is reached a second time; the rope ends there",
                           static_cast<int>(dwChain));
            return Res_Error;
        }
        lpVisited[dwChain] = 1;
        SChainData kChain;
        // At least 1, so every chain adds a node; the upper bound limits what a single chain can
        // ask for.
        kChain.dwNodes = static_cast<unsigned long>(Clamp(Int(lpNode, L"nodes"), 1, int(MaxChainNodes)));
        kChain.fMass = ClampedInt(lpNode, L"node_mass", -30000, 30000);
        kChain.fDistance = ClampedInt(lpNode, L"segment_distance", 2, 100);
        // These widths hold only until a linked "Constraint Icon" replaces them with its own.
        kChain.fStartWidth = ClampedInt(lpNode, L"start_width", 1, 500);
        kChain.fEndWidth = ClampedInt(lpNode, L"end_width", 1, 500);
        kChain.dwNodeFlags = FlagIf(Bool(lpNode, L"flag_fixed"), Flag_Static) |
                             FlagIf(Bool(lpNode, L"flag_collidescreen"), Flag_CollideScreen);
        const float kDefaultIcon[4] = {374, 391, 18, 18};
        for (int k = 0; k < 4; ++k)
            kChain.fNodeIcon[k] = kChain.fBeamIcon[k] = kDefaultIcon[k];
        kChain.fNodeSize[0] = kChain.fNodeSize[1] = 12;
        kChain.kNodeColor = kChain.kBeamColor = CMath_Color(1.0f, 1.0f, 1.0f, 1.0f);
        // Neither flag word has an icon bit at this point. A chain with no icon node linked is
        // therefore simulated but not drawn.
        kChain.dwBeamFlags = 0;
        // Without an "Alignment" node the chain is placed from the parent window's top left corner
        // with no offset.
        kChain.dwAlignFlags = Flag_RelativeToParent;
        kChain.kOffset = CMath_Vector2(0, 0);
        if (GraphNode* lpIcon = Linked(lpGraph, lpNode, 1, L"Node Icon"))
            _InitNodeIconFromNode(lpGraph, lpIcon, &kChain);
        if (GraphNode* lpBeam = Linked(lpGraph, lpNode, 2, L"Constraint Icon"))
            _InitConstraintIconFromNode(lpGraph, lpBeam, &kChain);
        if (GraphNode* lpAlignment = Linked(lpGraph, lpNode, 3, L"Alignment"))
            _InitAlignmentFromNode(lpAlignment, &kChain);
        // Chains are appended as they are read, so the order of the links is the order along the
        // rope.
        if (AppendChain(kChain) != Res_Ok)
            return Res_Error;
    }
    return Res_Ok;
}

Result CG_Gizmo::_InitNodeIconFromNode(TGraph<CSys_DataNode>* lpGraph, GraphNode* lpNode, SChainData* lpChain)
{
    ReadIcon(lpNode, lpChain->fNodeIcon);
    lpChain->fNodeSize[0] = static_cast<float>(Int(lpNode, L"width"));
    lpChain->fNodeSize[1] = static_cast<float>(Int(lpNode, L"height"));
    // Added with OR, because the chain's fixed and collision bits are already in this word.
    lpChain->dwNodeFlags |= Flag_NodeIcon | Flips(lpNode);
    if (GraphNode* lpRendering = Linked(lpGraph, lpNode, 1, L"Rendering"))
        _InitRenderingFromNode(lpRendering, &lpChain->kNodeColor);
    return Res_Ok;
}

Result CG_Gizmo::_InitConstraintIconFromNode(TGraph<CSys_DataNode>* lpGraph, GraphNode* lpNode, SChainData* lpChain)
{
    ReadIcon(lpNode, lpChain->fBeamIcon);
    lpChain->fStartWidth = ClampedInt(lpNode, L"start_width", 1, 500);
    lpChain->fEndWidth = ClampedInt(lpNode, L"end_width", 1, 500);
    lpChain->dwBeamFlags |= Flag_ConstraintIcon | Flips(lpNode);
    // Without this link the colour stays at the opaque white set by the chain.
    if (GraphNode* lpRendering = Linked(lpGraph, lpNode, 1, L"Rendering"))
        _InitRenderingFromNode(lpRendering, &lpChain->kBeamColor);
    return Res_Ok;
}

Result CG_Gizmo::_InitAlignmentFromNode(GraphNode* lpNode, SChainData* lpChain)
{
    static const unsigned long kAlignX[3] = {Flag_AlignLeft, Flag_AlignCenterX, Flag_AlignRight};
    static const unsigned long kAlignY[3] = {Flag_AlignTop, Flag_AlignCenterY, Flag_AlignBottom};
    // Assigned, not added, so it replaces the parent-relative default. An origin of 0, also read
    // when the value is missing, means the parent window; any other value means the screen.
    lpChain->dwAlignFlags = FlagIf(Int(lpNode, L"origin") == 0, Flag_RelativeToParent);
    const int iX = Int(lpNode, L"align_x"), iY = Int(lpNode, L"align_y");
    // The value picks the table entry: 0 left, 1 centre, 2 right. Outside that range no bit is
    // set, and PlaceStatic then adds nothing, the same result as left.
    if (iX >= 0 && iX < 3)
        lpChain->dwAlignFlags |= kAlignX[iX];
    if (iY >= 0 && iY < 3)
        lpChain->dwAlignFlags |= kAlignY[iY];
    // For static nodes this becomes the base position that PlaceStatic starts from; for moving
    // nodes it is merely where they begin.
    lpChain->kOffset = CMath_Vector2(static_cast<float>(Int(lpNode, L"offset_x")),
                                     static_cast<float>(Int(lpNode, L"offset_y")));
    return Res_Ok;
}

Result CG_Gizmo::_InitRenderingFromNode(GraphNode* lpNode, CMath_Color* lpColor)
{
    const float fScale = 1.0f / 255.0f;
    // Scales 0..255 to 0..1 and then clamps: 51 gives 0.2, while 300 gives about 1.18 and is cut
    // to 1.
    lpColor->r = Clamp(static_cast<float>(Int(lpNode, L"r")) * fScale, 0.0f, 1.0f);
    lpColor->g = Clamp(static_cast<float>(Int(lpNode, L"g")) * fScale, 0.0f, 1.0f);
    lpColor->b = Clamp(static_cast<float>(Int(lpNode, L"b")) * fScale, 0.0f, 1.0f);
    // A "Rendering" node that lacks alpha reads 0 here and makes the icon fully transparent,
    // unlike a chain without such a node, which keeps 1.
    lpColor->a = Clamp(Float(lpNode, L"alpha"), 0.0f, 1.0f);
    return Res_Ok;
}

// The chain's nodes and its constraints: one joining it to the end of the
// rope so far, then one between each pair of its consecutive nodes.
Result CG_Gizmo::AppendChain(const SChainData& kChain)
{
    // Taken before anything is added: it is the index of the chain's first node and tells below
    // whether a rope already exists.
    const unsigned long dwFirst = kNodes.GetNumItems();
    // Checked for the whole chain in advance, so none is cut short by the limit: with 980 nodes
    // present, a chain of 30 would make 1010 and is refused entirely.
    if (dwFirst + kChain.dwNodes > MaxNodes)
    {
        if (Log)
            Log->Write(Log_Warning, L"Gizmo: more than %d nodes; the remaining chains are left out",
                       static_cast<int>(MaxNodes));
        return Res_Error;
    }
    for (unsigned long i = 0; i < kChain.dwNodes; ++i)
    {
        SNode* lpNode = kNodes.Add();
        if (!lpNode)
            return Res_Error;
        // Equal current and previous positions mean no starting velocity. The chain's nodes all
        // begin at one point, and SolveConstraints skips a pair for as long as the two coincide.
        lpNode->kPosition = lpNode->kPrevious = kChain.kOffset;
        lpNode->kAcceleration = CMath_Vector2(0, 0);
        // The gizmo's very first node is made static whatever the file says, which gives the rope
        // an anchor. The alignment bits take effect only on static nodes, as PlaceStatic alone
        // reads them.
        lpNode->dwFlags = kChain.dwAlignFlags | kChain.dwNodeFlags | FlagIf(dwFirst + i == 0, Flag_Static);
        lpNode->fMass = kChain.fMass;
        lpNode->kColor = kChain.kNodeColor;
        for (int k = 0; k < 4; ++k)
            lpNode->fIcon[k] = kChain.fNodeIcon[k];
        lpNode->fIconSize[0] = kChain.fNodeSize[0];
        lpNode->fIconSize[1] = kChain.fNodeSize[1];
    }
    // Starts at 1 for an empty gizmo because node 0 has no predecessor. A first chain of 3 nodes
    // gives the pairs 0-1 and 1-2; a second of 2 nodes gives 2-3 and 3-4. The constraints thus
    // number one less than the nodes, as in the reserved 99 and 100.
    for (unsigned long dwSecond = dwFirst ? dwFirst : 1; dwSecond < dwFirst + kChain.dwNodes; ++dwSecond)
    {
        SConstraint* lpConstraint = kConstraints.Add();
        if (!lpConstraint)
            return Res_Error;
        lpConstraint->dwFirst = dwSecond - 1;
        lpConstraint->dwSecond = dwSecond;
        // The joint to the previous chain also takes its length and look from the new chain.
        lpConstraint->fRestDistance = kChain.fDistance;
        lpConstraint->dwFlags = kChain.dwAlignFlags | kChain.dwBeamFlags;
        lpConstraint->kColor = kChain.kBeamColor;
        lpConstraint->fStartWidth = kChain.fStartWidth;
        lpConstraint->fEndWidth = kChain.fEndWidth;
        for (int k = 0; k < 4; ++k)
            lpConstraint->fIcon[k] = kChain.fBeamIcon[k];
    }
    return Res_Ok;
}
