// The fast lists of one running path search (internal to the navigation
// area).
//
// The open list of the search is only nearly sorted: an entry goes before
// the first entry whose f is at least 0.0001 above its own, so entries of
// nearly equal f keep the order they came in, and a heap would reorder
// them. It is kept as a treap ordered by position whose nodes carry the
// largest f of their subtree: "the first entry whose f is at least f +
// 0.0001" is found by one descent, and the first entry is taken in
// logarithmic time, in exactly the list's order.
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
        Nil = 0xFFFFFFFF
    };
    struct SSeen
    {
        unsigned long dwStamp;
        float fBest;
    };
    struct STreeNode
    {
        AStarNode* lpNode; // null once taken
        float fMax;        // largest f of the subtree
        unsigned long dwLeft, dwRight, dwPriority;
    };

    void Update(unsigned long t);
    void Split(unsigned long t, float f, unsigned long& l, unsigned long& r);
    unsigned long Merge(unsigned long a, unsigned long b);
    unsigned long TakeLeftmost(unsigned long t, unsigned long& dwTaken);

    TArray<STreeNode> kTree;
    STreeNode* lpTree;
    unsigned long dwRoot;
    unsigned long dwOpen;
    TArray<SSeen> kSeen;
    SSeen* lpSeen;
    unsigned long dwGeneration;
    unsigned long dwSeed;
};
