// The fast lists of one running path search (internal to the navigation
// area).
//
// The open list of the search is only nearly sorted: an entry goes before
// the first entry whose f is at least 0.0001 above its own, so entries of
// nearly equal f keep the order they came in, and a heap would reorder
// them. "The first entry whose f is at least x + 0.0001" is also the first
// entry whose running maximum of f (the largest f from the front up to it)
// is, and the running maximum never falls along the list. So each entry
// carries its running maximum as a sort key: the place of a new entry is
// found by binary search, and the keys behind it stay as they are. The
// list is kept in blocks of 64 entries. Taking the first entry can only
// lower the keys of the entries at the front whose running maximum it
// was; those are walked once and renewed.
//
// Entries only ever move from the open to the closed list, so "does either
// list hold this graph node with an f at least 0.0001 lower" is decided by
// the lowest f seen per graph node, kept in a generation-stamped array.
#pragma once

#include "ulmex_kyr_aisystem.h"

class CKyr_AISystem::CSearchState
{
public:
    CSearchState();

    // A new search over dwNumNodes graph nodes: the open list is empty and
    // no node has been seen.
    Result Begin(unsigned long dwNumNodes);

    // The lowest f of an entry made for the graph node in this search.
    bool GetBest(unsigned long dwNode, float& fBest) const
    {
        const SSeen& k = lpSeen[dwNode];
        if (k.dwStamp != dwGeneration)
            return false;
        fBest = k.fBest;
        return true;
    }
    void NoteBest(unsigned long dwNode, float f)
    {
        SSeen& k = lpSeen[dwNode];
        if (k.dwStamp != dwGeneration || f < k.fBest)
            k.fBest = f;
        k.dwStamp = dwGeneration;
    }

    // Res_Error (the node stays the caller's) when no memory is left.
    Result Insert(AStarNode* lpNode);
    // The first entry, or null for an empty list.
    AStarNode* TakeFirst();
    // Every entry still open, chained through lpNext; the list is empty.
    AStarNode* ReleaseOpen();

private:
    enum
    {
        BlockSize = 64
    };
    struct SSeen
    {
        unsigned long dwStamp;
        float fBest;
    };
    struct SEntry
    {
        float fKey; // the running maximum of f up to this entry
        float f;
        AStarNode* lpNode;
    };
    // Entries dwHead .. dwHead + dwCount - 1 are in use.
    struct SBlock
    {
        unsigned long dwHead, dwCount;
        SEntry kEntries[BlockSize];
    };

    unsigned long NumBlocks() const { return kOrder.GetNumItems() - dwFirstBlock; }
    SBlock& BlockAt(unsigned long i) { return lpBlocks[kOrder.GetData()[dwFirstBlock + i]]; }
    unsigned long FindBlock(float f);
    Result NewBlockAt(unsigned long dwPosition);
    Result SplitBlock(unsigned long dwBlock);
    void RenewFrontKeys(float fTaken);
    // Every block free, the list empty (the entries are not handed back).
    void ClearBlocks();

    TArray<SBlock> kBlocks; // every block made, in use or free
    SBlock* lpBlocks;
    TArray<unsigned long> kOrder; // blocks in list order from dwFirstBlock
    unsigned long dwFirstBlock;
    TArray<unsigned long> kFree; // blocks not in use
    unsigned long dwOpen;
    TArray<SSeen> kSeen;
    SSeen* lpSeen;
    unsigned long dwGeneration;
};
