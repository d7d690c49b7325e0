// KyrPathHandle: one creature's path over the navigation graph, as node
// indices from the start node to the goal node, and the flag of a search
// for it that is still queued or running.
#pragma once

#include "core_templates.h"

class KyrPathHandle
{
public:
    KyrPathHandle() : dwPending(0) { kNodes.SetGrowStep(128); }

    unsigned long GetNumNodes() const { return kNodes.GetNumItems(); }
    // 0 (and dwNode unchanged) when i is not below the count.
    Result GetNodeIndex(unsigned long i, unsigned long& dwNode) const
    {
        if (i >= kNodes.GetNumItems())
            return Res_Error;
        dwNode = *kNodes[i];
        return Res_Ok;
    }
    // 0xFFFFFFFF for an empty path.
    unsigned long GetLastNode() const
    {
        const unsigned long n = kNodes.GetNumItems();
        return n ? *kNodes[n - 1] : 0xFFFFFFFF;
    }
    // 0 for an empty path; the others move up by one.
    Result RemoveFirstNode()
    {
        if (!kNodes.GetNumItems())
            return Res_Error;
        return kNodes.DeleteOrdered(0);
    }
    int IsPending() const { return dwPending ? 1 : 0; }
    Result SetPending(int bPending)
    {
        dwPending = bPending ? 1 : 0;
        return Res_Ok;
    }
    // Empties the path (the list keeps its storage) and clears pending.
    Result Destroy()
    {
        kNodes.Reset();
        dwPending = 0;
        return Res_Ok;
    }

    TArray<unsigned long> kNodes;
    unsigned long dwPending;
};
