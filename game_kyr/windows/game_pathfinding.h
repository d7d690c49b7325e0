// CPathFinding_System: the rune lock's grid A* search over a small map of
// cells (0 blocked, any other value open), with side neighbours only, in
// the order (-1, 0), (0, -1), (1, 0), (0, 1), each at cost 10, and the
// estimate h = 10 x the Manhattan distance to the goal.
//
// The open list is a singly linked list kept sorted by f ascending: a new
// node goes to the front when the list is empty or its first f is not
// smaller, else right after the last node whose f is smaller (so it comes
// before the nodes of equal f). A new node is dropped when either list
// holds a node of its cell whose f is not greater; a node of the same cell
// with a greater f stays. The goal is tested when a neighbour is made, and
// the path runs from the start to the goal. Nodes come from a pool that
// grows by 100 and are handed back on every search.
//
// PathHandle is the result: cells {x, y}, start first; an empty path means
// no connection. Main thread only; no outside input.
#pragma once

#include "core_templates.h"
#include "core_templates_matrix.h"

class PathHandle
{
public:
    struct SNode
    {
        int x, y;
    };
    PathHandle() { kNodes.SetGrowStep(128); }

    // Empties the path.
    void Destroy() { kNodes.DeleteAll(); }
    unsigned long GetNumNodes() const { return kNodes.GetNumItems(); }
    // Cell i; false when i is not below the node count.
    bool GetNodeIndex(unsigned long i, int& x, int& y) const;

    TArray<SNode> kNodes;
};

class CPathFinding_System
{
public:
    struct SNeighbour
    {
        int dx, dy;
        unsigned long dwCost;
    };
    class CAStarNode
    {
    public:
        int x = 0, y = 0;
        unsigned long g = 0, h = 0, f = 0;
        const CAStarNode* lpParent = nullptr;
        // The pool's link (TNode::lpNext) is the link of the list the node
        // lies in.
        Result Remove() { return Res_Ok; }
    };
    typedef TNode<CAStarNode> Node;

    CPathFinding_System();
    ~CPathFinding_System();
    CPathFinding_System(const CPathFinding_System&) = delete;
    CPathFinding_System& operator=(const CPathFinding_System&) = delete;

    // A 5 x 5 map of blocked cells (any earlier map freed); false when the
    // map cannot be made.
    bool Create();
    // A w x h map of blocked cells; false when it cannot be made.
    bool CreateMap(unsigned long w, unsigned long h);
    void DestroyMap();
    // Gives every node of both lists back to the pool.
    void ReleaseNodes();
    // false outside the map.
    bool SetCell(int x, int y, int iValue);
    int GetCell(int x, int y) const;
    unsigned long GetWidth() const { return dwWidth; }
    unsigned long GetHeight() const { return dwHeight; }
    // Fills the path from (sx, sy) to (ex, ey); false (and an empty path)
    // when a cell lies outside, the start or the goal is blocked, or no
    // path joins them.
    bool FindPath(PathHandle& kPath, int sx, int sy, int ex, int ey);

    // The open list as it stands (front first), for tests and inspection.
    const Node* GetOpenList() const { return lpOpen; }
    const Node* GetClosedList() const { return lpClosed; }
    // Puts a pooled node into the open list by the insertion rule above.
    void InsertOpen(Node* lpNode);
    Node* NewNode() { return kPool.GetObjectW(); }

private:
    static bool HoldsBetter(const Node* lpList, int x, int y, unsigned long f);
    void FillPath(PathHandle& kPath, const CAStarNode* lpGoal);

    SNeighbour kNeighbours[4];
    TMatrix<int> kMap;
    unsigned long dwWidth, dwHeight;
    Node* lpOpen;
    Node* lpClosed;
    TFactory<CAStarNode> kPool;
};
