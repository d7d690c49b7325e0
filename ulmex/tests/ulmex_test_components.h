// The fixture of the component loader tests: a graph with a root and one
// entity "e" that the test hangs component nodes on, the manager that
// builds it, and the built tree returned to the pools at the end.
#pragma once

#include "ulmex_test_entities.h"
#include "ulmex_test_graphs.h"

#include <vector>

namespace entity_test
{
class CComponentLoaderTest : public ::testing::Test
{
protected:
    CScopedFileManager kFileManager;
    CGraphMaker g;
    EM kManager;
    TNode<EM::CEM_Entity>* lpTop = nullptr;
    unsigned long dwEntity = 0;

    // The manager takes these systems (either may be null).
    void Start(CGraphics_System* lpGraphics, CAudio_System* lpAudio)
    {
        kManager.Create(lpGraphics, lpAudio, nullptr, nullptr);
        dwEntity = g.Entity(g.Node(L"Scene Root"), L"e");
    }
    void TearDown() override
    {
        if (lpTop)
            kManager.DestroyEntity(lpTop);
        lpTop = nullptr;
    }
    // A node of the kind linked to the entity; the path argument and the
    // name are set when given.
    unsigned long AddNode(const wchar_t* lpKind, const wchar_t* lpPathArgument, const wchar_t* lpPath,
                          const wchar_t* lpName = nullptr)
    {
        unsigned long n = g.Node(lpKind, {{dwEntity, 0}});
        if (lpPath)
            g.Text(n, lpPathArgument, lpPath);
        if (lpName)
            g.Text(n, L"nodename", lpName);
        return n;
    }
    // Builds lpGraph (the fixture's graph when null) into lpTop.
    TNode<EM::CEM_Entity>* Build(CGraphMaker* lpGraph = nullptr)
    {
        lpTop = kManager.CreateEntityFromMemory(lpGraph ? &lpGraph->kGraph : &g.kGraph);
        return lpTop;
    }
    // Returns lpTop to the pools now.
    void DestroyTop()
    {
        kManager.DestroyEntity(lpTop);
        lpTop = nullptr;
    }
};

// A component list in graph order (lists hold their items newest first).
template <class T> std::vector<T*> InGraphOrder(TNode<T>* lpList)
{
    std::vector<T*> kItems;
    for (; lpList; lpList = lpList->lpNext)
        kItems.insert(kItems.begin(), lpList);
    return kItems;
}
} // namespace entity_test
