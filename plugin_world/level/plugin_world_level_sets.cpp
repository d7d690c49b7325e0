// The level editor's entity set: the members built from the set's graph and
// rebuilt on a new level.
#include "plugin_world_leveleditor.h"

#include "core_system_datanode.h"
#include "core_system_log.h"
#include "core_system_loglevels.h"
#include "core_system_text.h"
#include "core_templates_graph.h"
#include "ulmex_kyr_level.h"

namespace
{
typedef TGraph<CSys_DataNode> SetGraph;

float Clamp01(float f) { return f < 0.0f ? 0.0f : f > 1.0f ? 1.0f : f; }

// Scans the node's links by index and stops at the first whose target is dwTarget, a node index in
// the same graph; a node without links gives 0.
int LinksTo(SetGraph::Node* lpNode, unsigned long dwTarget)
{
    for (unsigned long j = 0; j < lpNode->GetNumItems(); ++j)
    {
        unsigned long dwTo = 0;
        lpNode->GetLink(j, &dwTo, nullptr);
        if (dwTo == dwTarget)
            return 1;
    }
    return 0;
}

int Has(SetGraph::Node* lpNode, const wchar_t* lpName) { return lpNode->GetDataByName(lpName, 0) != nullptr; }

// The member's hints; an argument the node lacks keeps the default.
void ReadHints(SetGraph::Node* lpNode, CKyr_LevelEditor::SEntityData* lpMember)
{
    // Each hint is read only if the node has it, as a plain read could not tell a missing argument
    // from a stored one. The two angles are clamped, so 1.5 is kept as 1 and -0.2 as 0; the radius
    // is taken as it stands.
    if (Has(lpNode, L"min_terrain_angle"))
        lpMember->fMinTerrainAngle = Clamp01(ScanNodeArgument_Float(lpNode, L"min_terrain_angle", 0));
    if (Has(lpNode, L"max_terrain_angle"))
        lpMember->fMaxTerrainAngle = Clamp01(ScanNodeArgument_Float(lpNode, L"max_terrain_angle", 0));
    if (Has(lpNode, L"can_intersect"))
        lpMember->bCanIntersect = ScanNodeArgument_Bool(lpNode, L"can_intersect", 0);
    if (Has(lpNode, L"radius"))
        lpMember->fRadius = ScanNodeArgument_Float(lpNode, L"radius", 0);
}
} // namespace

// Does nothing without a level, without a file, or when the member already has its chain, so a
// repeated call never builds a second chain over the first.
void CKyr_LevelEditor::_BuildMember(SEntityData* lpMember)
{
    if (!lpLevel || lpMember->lpEntity || lpMember->strFile.IsClear())
        return;
    lpMember->lpManager = lpLevel->GetEntityManager();
    SetGraph kGraph;
    kGraph.LoadFromFile(lpMember->strFile.Get(), nullptr);
    lpMember->lpEntity = lpMember->lpManager->CreateEntityFromMemory(&kGraph);
    for (EntityNode* p = lpMember->lpEntity; p; p = p->lpNext)
        p->CalculateAABB();
}

Result CKyr_LevelEditor::CreateEntitySetFromMemory(void* lpData)
{
    // The old members go before the input is checked, so a null graph or one without an "Entity
    // Set" node leaves the set empty.
    kEntitySet.DeleteAll();
    SetGraph* lpGraph = static_cast<SetGraph*>(lpData);
    if (!lpGraph)
        return Res_Error;
    unsigned long dwSet = CoreGraph::EmptyLink;
    for (unsigned long i = 0; i < lpGraph->GetNumItems() && dwSet == CoreGraph::EmptyLink; ++i)
    {
        SetGraph::Node* lpNode = lpGraph->GetNode(i);
        if (lpNode && CompareStrings(lpNode->GetName()->Get(), L"Entity Set"))
            dwSet = i;
    }
    if (dwSet == CoreGraph::EmptyLink)
        return Res_Error;
    for (unsigned long i = 0; i < lpGraph->GetNumItems(); ++i)
    {
        SetGraph::Node* lpNode = lpGraph->GetNode(i);
        // A member is an "Entity" node that links to the set node. The set's index had to be found
        // first, because members may stand before it in the graph.
        if (i == dwSet || !lpNode || !CompareStrings(lpNode->GetName()->Get(), L"Entity") || !LinksTo(lpNode, dwSet))
            continue;
        SEntityData* lpMember = kEntitySet.Add();
        if (!lpMember)
            break;
        lpMember->lpManager = lpLevel ? lpLevel->GetEntityManager() : nullptr;
        if (Has(lpNode, L"entity_file"))
        {
            const wchar_t* lpFile = ScanNodeArgument_String(lpNode, L"entity_file", 0);
            lpMember->strFile = lpFile ? lpFile : L"";
            _BuildMember(lpMember);
        }
        ReadHints(lpNode, lpMember);
    }
    return Res_Ok;
}

Result CKyr_LevelEditor::CreateEntitySetFromMemory(const wchar_t* lpPath)
{
    if (!lpPath)
        return Res_Error;
    SetGraph kGraph;
    if (kGraph.LoadFromFile(lpPath, nullptr) != Res_Ok && Log)
        Log->Write(Log_Error, L"CKyr_LevelEditor: cannot read the entity set %s", lpPath);
    CreateEntitySetFromMemory(static_cast<void*>(&kGraph));
    return Res_Ok;
}

// Works after ForgetLevel, which nulls the members' chains but keeps their file names: just those
// members pass the guards of _BuildMember. The new level must already be in lpLevel.
Result CKyr_LevelEditor::RebuildEntitySet()
{
    for (unsigned long i = 0; i < kEntitySet.GetNumItems(); ++i)
        _BuildMember(kEntitySet[i]);
    return Res_Ok;
}
