/*
 * Finds four-way paths on a grid of integers with A*, where a cell of 0 blocks and other values
 * are passable at equal cost. Nodes come from a pool and move from the open list, sorted by f, to
 * the closed list. Both lists outlive a search and go back to the pool at the next FindPath or in
 * the destructor. The map must be created and its cells set before a search can succeed.
 */
#include "game_pathfinding.h"

#include <cstdlib>

bool PathHandle::GetNodeIndex(unsigned long i, int& x, int& y) const
{
    const SNode* n = kNodes.Get(i);
    if (!n)
        return false;
    x = n->x;
    y = n->y;
    return true;
}

CPathFinding_System::CPathFinding_System()
    : kNeighbours{{-1, 0, 10}, {0, -1, 10}, {1, 0, 10}, {0, 1, 10}}, dwWidth(0), dwHeight(0), lpOpen(nullptr),
      lpClosed(nullptr)
{
}

CPathFinding_System::~CPathFinding_System()
{
    ReleaseNodes();
    DestroyMap();
    kPool.DeleteAll();
}

bool CPathFinding_System::Create() { return CreateMap(5, 5); }

bool CPathFinding_System::CreateMap(unsigned long w, unsigned long h)
{
    DestroyMap();
    if (kMap.Create(w, h) != Res_Ok)
        return false;
    dwWidth = w;
    dwHeight = h;
    // Every cell starts blocked, so no path exists until SetCell opens some.
    for (unsigned long y = 0; y < h; ++y)
        for (unsigned long x = 0; x < w; ++x)
            *kMap.GetData(x, y) = 0;
    return true;
}

void CPathFinding_System::DestroyMap()
{
    kMap.Destroy();
    dwWidth = dwHeight = 0;
}

void CPathFinding_System::ReleaseNodes()
{
    if (lpOpen)
        kPool.AddObject(lpOpen);
    if (lpClosed)
        kPool.AddObject(lpClosed);
    // With the heads cleared, a second call does nothing and no new search links to returned
    // nodes.
    lpOpen = lpClosed = nullptr;
}

bool CPathFinding_System::SetCell(int x, int y, int iValue)
{
    int* c = x < 0 || y < 0 ? nullptr : kMap.GetData(static_cast<unsigned long>(x), static_cast<unsigned long>(y));
    if (!c)
        return false;
    *c = iValue;
    return true;
}

int CPathFinding_System::GetCell(int x, int y) const
{
    // Negative values are caught before the cast would make them huge. A missing cell reads as
    // blocked, which spares the search its own bounds test.
    const int* c =
        x < 0 || y < 0 ? nullptr : kMap.GetData(static_cast<unsigned long>(x), static_cast<unsigned long>(y));
    return c ? *c : 0;
}

void CPathFinding_System::InsertOpen(Node* m)
{
    // Equal f goes in front: a new 40 put into 30, 40, 50 lands directly after the 30, so the
    // newest of equals is expanded first.
    if (!lpOpen || lpOpen->f >= m->f)
    {
        m->lpNext = lpOpen;
        lpOpen = m;
        return;
    }
    Node* lpAfter = lpOpen;
    while (lpAfter->lpNext && lpAfter->lpNext->f < m->f)
        lpAfter = lpAfter->lpNext;
    m->lpNext = lpAfter->lpNext;
    lpAfter->lpNext = m;
}

bool CPathFinding_System::HoldsBetter(const Node* l, int x, int y, unsigned long f)
{
    // Equal f counts as better, so stepping back onto a visited cell adds nothing and a search
    // without a route runs out of nodes.
    for (; l; l = l->lpNext)
        if (l->x == x && l->y == y && l->f <= f)
            return true;
    return false;
}

void CPathFinding_System::FillPath(PathHandle& kPath, const CAStarNode* lpGoal)
{
    unsigned long n = 0;
    for (const CAStarNode* p = lpGoal; p; p = p->lpParent)
        ++n;
    if (kPath.kNodes.AddMultiple(n) != Res_Ok)
        return;
    // Parents lead from goal to start, so filling from the last index down leaves the start at
    // index 0.
    for (const CAStarNode* p = lpGoal; p; p = p->lpParent)
        *kPath.kNodes.Get(--n) = PathHandle::SNode{p->x, p->y};
}

bool CPathFinding_System::FindPath(PathHandle& kPath, int sx, int sy, int ex, int ey)
{
    kPath.Destroy();
    ReleaseNodes();
    if (!GetCell(sx, sy) || !GetCell(ex, ey))
        return false;
    const auto H = [ex, ey](int x, int y) {
        // Manhattan distance times the step cost of 10, which never overestimates: (1,1) to (4,3)
        // gives 50.
        return 10ul * static_cast<unsigned long>(std::abs(ex - x) + std::abs(ey - y));
    };
    Node* s = kPool.GetObjectW();
    if (!s)
        return false;
    s->x = sx;
    s->y = sy;
    s->g = 0;
    s->h = s->f = H(sx, sy);
    s->lpParent = nullptr;
    lpOpen = s;
    while (lpOpen)
    {
        Node* n = lpOpen;
        lpOpen = n->lpNext;
        // Closed nodes stay allocated because later nodes point to them as parents.
        n->lpNext = lpClosed;
        lpClosed = n;
        for (const SNeighbour& d : kNeighbours)
        {
            const int x = n->x + d.dx, y = n->y + d.dy;
            if (!GetCell(x, y))
                continue;
            Node* m = kPool.GetObjectW();
            if (!m)
                continue;
            m->x = x;
            m->y = y;
            m->g = n->g + d.dwCost;
            m->h = H(x, y);
            m->f = m->g + m->h;
            m->lpParent = n;
            if (x == ex && y == ey)
            {
                // The goal joins the closed list so that ReleaseNodes returns it too.
                m->lpNext = lpClosed;
                lpClosed = m;
                FillPath(kPath, m);
                return true;
            }
            if (HoldsBetter(lpOpen, x, y, m->f) || HoldsBetter(lpClosed, x, y, m->f))
                kPool.AddObject(m);
            else
                InsertOpen(m);
        }
    }
    return false;
}
