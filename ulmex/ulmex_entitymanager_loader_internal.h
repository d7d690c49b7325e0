// What the entity-graph loader's files share: the graph being built with its
// index of incoming links, and the readers of node arguments (a missing
// argument reads as 0, false or null).
//
// Private to the loader's .cpp files.
#pragma once

#include "ulmex_entitymanager.h"

#include "core_system_init.h"

#include <cwchar>
#include <vector>

// The graph being built and its index of incoming links.
struct CEngine_EntityManager::SLoad
{
    struct SIncoming
    {
        unsigned long dwSource;
        unsigned long dwSubLink;
    };

    Graph* lpGraph;
    unsigned long dwRoot;
    std::vector<unsigned long> kFirst;  // per node: its first entry in kIncoming; one more at the end
    std::vector<SIncoming> kIncoming;   // grouped by target; sources in index order, links in order
    std::vector<unsigned char> kOnPath; // entity nodes whose build is under way

    CSys_DataNode* Node(unsigned long i) { return lpGraph->GetNode(i); }
    unsigned long Type(unsigned long i)
    {
        CSys_DataNode* lpNode = Node(i);
        return lpNode ? lpNode->GetType() : Node_Unknown;
    }
    int IsNamed(unsigned long i, const wchar_t* lpName)
    {
        CSys_DataNode* lpNode = Node(i);
        return lpNode && std::wcscmp(lpNode->GetName()->Get(), lpName) == 0;
    }
    const SIncoming* Begin(unsigned long dwTarget) { return kIncoming.data() + kFirst[dwTarget]; }
    const SIncoming* End(unsigned long dwTarget) { return kIncoming.data() + kFirst[dwTarget + 1]; }
    // The first node of that name linking to dwTarget with that sub-link.
    unsigned long FirstNamedLink(const wchar_t* lpName, unsigned long dwTarget, unsigned long dwSubLink)
    {
        for (const SIncoming* p = Begin(dwTarget); p != End(dwTarget); ++p)
            if (p->dwSource != dwTarget && p->dwSubLink == dwSubLink && IsNamed(p->dwSource, lpName))
                return p->dwSource;
        return CoreGraph::EmptyLink;
    }
    // Every node of that type linking to dwTarget, in index order, link by
    // link: calls fn(source); a false answer ends the scan.
    template <typename F> void ForEachLinked(unsigned long dwTarget, unsigned long dwType, F fn)
    {
        for (const SIncoming* p = Begin(dwTarget); p != End(dwTarget); ++p)
            if (p->dwSource != dwTarget && Type(p->dwSource) == dwType && !fn(p->dwSource))
                return;
    }
    // The same for kinds whose nodes name a file: calls fn(source, path) for
    // each node of the kind; a node without the path argument ends the scan.
    template <typename F>
    void ForEachWithPath(unsigned long dwTarget, unsigned long dwType, const wchar_t* lpArgument, F fn)
    {
        ForEachLinked(dwTarget, dwType, [&](unsigned long dwSource) {
            CSys_Argument* lpPath = Node(dwSource)->GetDataByName(lpArgument, 0);
            const wchar_t* lpText = lpPath ? lpPath->GetString() : nullptr;
            if (!lpText)
                return false;
            fn(dwSource, lpText);
            return true;
        });
    }
    void BuildIndex();
};

namespace EntityLoad
{
// A line of the process log, when there is one.
inline void LoaderLog(unsigned long dwLevel, const wchar_t* lpFormat, const wchar_t* lpText, int iValue)
{
    if (!Log)
        return;
    if (lpText)
        Log->Write(dwLevel, lpFormat, lpText);
    else
        Log->Write(dwLevel, lpFormat, iValue);
}

inline CSys_Argument* Arg(CSys_DataNode* lpNode, const wchar_t* lpName) { return lpNode->GetDataByName(lpName, 0); }
inline float ArgFloat(CSys_DataNode* lpNode, const wchar_t* lpName)
{
    CSys_Argument* lpArg = Arg(lpNode, lpName);
    return lpArg ? lpArg->GetFloat() : 0.0f;
}
// The argument, or fDefault when the node does not have it.
inline float ArgFloatOr(CSys_DataNode* lpNode, const wchar_t* lpName, float fDefault)
{
    return Arg(lpNode, lpName) ? ArgFloat(lpNode, lpName) : fDefault;
}
// A size of a physics shape or area: clamped to 0.05..2000.
inline float ArgSize(CSys_DataNode* lpNode, const wchar_t* lpName)
{
    return Clamp(ArgFloat(lpNode, lpName), 0.05f, 2000.0f);
}
// "offset_x", "offset_y", "offset_z" as a vector.
inline CMath_Vector3 ArgOffset(CSys_DataNode* lpNode)
{
    return CMath_Vector3(ArgFloat(lpNode, L"offset_x"), ArgFloat(lpNode, L"offset_y"), ArgFloat(lpNode, L"offset_z"));
}
inline int ArgInt(CSys_DataNode* lpNode, const wchar_t* lpName)
{
    CSys_Argument* lpArg = Arg(lpNode, lpName);
    return lpArg ? lpArg->GetInt() : 0;
}
inline int ArgBool(CSys_DataNode* lpNode, const wchar_t* lpName)
{
    CSys_Argument* lpArg = Arg(lpNode, lpName);
    return lpArg ? lpArg->GetBool() : 0;
}
// Null when the argument is missing or not a text.
inline const wchar_t* ArgText(CSys_DataNode* lpNode, const wchar_t* lpName)
{
    CSys_Argument* lpArg = Arg(lpNode, lpName);
    return lpArg ? lpArg->GetString() : nullptr;
}

// A path from the resource manager's root, cut to the 2048-character buffer.
inline void RootPath(wchar_t (&szPath)[TResourceManager<CGraphics_Model>::MaxPath], const wchar_t* lpPath)
{
    _snwprintf(szPath, TResourceManager<CGraphics_Model>::MaxPath - 1, L">%s", lpPath);
    szPath[TResourceManager<CGraphics_Model>::MaxPath - 1] = 0;
}

// One item per node of dwType linked to dwTarget (index order, link by
// link): kTake() counts the item and gives it from its pool (null skips the
// node), kFill(item, node) sets it from the node.
template <typename Load, typename Take, typename Fill>
void BuildLinked(Load& kLoad, unsigned long dwTarget, unsigned long dwType, Take kTake, Fill kFill)
{
    kLoad.ForEachLinked(dwTarget, dwType, [&](unsigned long dwSource) {
        if (auto* lpItem = kTake())
            kFill(lpItem, kLoad.Node(dwSource));
        return true;
    });
}

// Loads a root-relative material at once (priority 3) into hMaterial; nothing
// without a path or a material manager. A material that is not found leaves
// the handle naming it, unloaded.
inline void LoadRootMaterial(TGraphicsResourceManager<CGraphics_Material>* lpMaterials,
                             TResourceManager<CGraphics_Material>::THandleR& hMaterial, const wchar_t* lpPath)
{
    if (!lpMaterials || !lpPath)
        return;
    wchar_t szPath[TResourceManager<CGraphics_Model>::MaxPath];
    RootPath(szPath, lpPath);
    lpMaterials->CreateResource(hMaterial, szPath, 0, 3);
}

} // namespace EntityLoad
