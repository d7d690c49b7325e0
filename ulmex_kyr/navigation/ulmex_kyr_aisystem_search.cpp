// The A* step of the AI system and the ordered lists it runs on.
#include "ulmex_kyr_aisystem_state.h"

#include "core_system_timer.h"

namespace
{
const float NearlyEqual = 0.0001f;

// The one timer every search step reads and resets, so the first reading
// of a call also counts the time since the previous call's last step.
CSys_Timer gkStepTimer;

// Grows an array by doubling, so that a long search does not copy its
// lists once per grow step.
template <class T> T* AddDoubling(TArray<T>& kArray)
{
    if (kArray.GetNumItems() + 1 >= kArray.GetCapacity())
        kArray.SetGrowStep(kArray.GetCapacity() > 1024 ? kArray.GetCapacity() : 1024);
    return kArray.Add();
}
} // namespace

void CKyr_AISystem::ResetStepTimer() { gkStepTimer = CSys_Timer(); }

void CKyr_AISystem::RestartStepTimer() { gkStepTimer.Reset(); }

// --- the ordered open list ----------------------------------------------

CKyr_AISystem::CSearchState::CSearchState()
    : lpTree(nullptr), dwRoot(Nil), dwOpen(0), lpSeen(nullptr), dwGeneration(0), dwSeed(0x9E3779B9u)
{
}

Result CKyr_AISystem::CSearchState::Begin(unsigned long dwNumNodes)
{
    kTree.Reset();
    lpTree = kTree.GetData();
    dwRoot = Nil;
    dwOpen = 0;
    if (kSeen.GetNumItems() < dwNumNodes)
    {
        unsigned long dwOld = kSeen.GetNumItems();
        kSeen.SetGrowStep(dwNumNodes);
        if (kSeen.AddMultiple(dwNumNodes - dwOld) != Res_Ok)
            return Res_Error;
        for (unsigned long i = dwOld; i < kSeen.GetNumItems(); ++i)
            kSeen.GetData()[i].dwStamp = 0;
    }
    lpSeen = kSeen.GetData();
    if (++dwGeneration == 0)
    {
        for (unsigned long i = 0; i < kSeen.GetNumItems(); ++i)
            lpSeen[i].dwStamp = 0;
        dwGeneration = 1;
    }
    return Res_Ok;
}

void CKyr_AISystem::CSearchState::Update(unsigned long t)
{
    STreeNode& k = lpTree[t];
    float f = k.lpNode->f;
    if (k.dwLeft != Nil && lpTree[k.dwLeft].fMax > f)
        f = lpTree[k.dwLeft].fMax;
    if (k.dwRight != Nil && lpTree[k.dwRight].fMax > f)
        f = lpTree[k.dwRight].fMax;
    k.fMax = f;
}

// l gets the entries before the first one whose f is at least f + 0.0001,
// r that entry and those after it.
void CKyr_AISystem::CSearchState::Split(unsigned long t, float f, unsigned long& l, unsigned long& r)
{
    if (t == Nil)
    {
        l = r = Nil;
        return;
    }
    STreeNode& k = lpTree[t];
    if (k.dwLeft != Nil && lpTree[k.dwLeft].fMax - f >= NearlyEqual)
    {
        Split(k.dwLeft, f, l, k.dwLeft);
        r = t;
    }
    else if (k.lpNode->f - f >= NearlyEqual)
    {
        l = k.dwLeft;
        k.dwLeft = Nil;
        r = t;
    }
    else
    {
        Split(k.dwRight, f, k.dwRight, r);
        l = t;
    }
    Update(t);
}

unsigned long CKyr_AISystem::CSearchState::Merge(unsigned long a, unsigned long b)
{
    if (a == Nil)
        return b;
    if (b == Nil)
        return a;
    if (lpTree[a].dwPriority > lpTree[b].dwPriority)
    {
        lpTree[a].dwRight = Merge(lpTree[a].dwRight, b);
        Update(a);
        return a;
    }
    lpTree[b].dwLeft = Merge(a, lpTree[b].dwLeft);
    Update(b);
    return b;
}

Result CKyr_AISystem::CSearchState::Insert(AStarNode* lpNode)
{
    STreeNode* lpSlot = AddDoubling(kTree);
    if (!lpSlot)
        return Res_Error;
    lpTree = kTree.GetData();
    dwSeed ^= dwSeed << 13;
    dwSeed ^= dwSeed >> 17;
    dwSeed ^= dwSeed << 5;
    lpSlot->lpNode = lpNode;
    lpSlot->fMax = lpNode->f;
    lpSlot->dwLeft = lpSlot->dwRight = Nil;
    lpSlot->dwPriority = dwSeed;
    unsigned long l, r;
    Split(dwRoot, lpNode->f, l, r);
    dwRoot = Merge(Merge(l, kTree.GetNumItems() - 1), r);
    ++dwOpen;
    return Res_Ok;
}

unsigned long CKyr_AISystem::CSearchState::TakeLeftmost(unsigned long t, unsigned long& dwTaken)
{
    if (lpTree[t].dwLeft == Nil)
    {
        dwTaken = t;
        return lpTree[t].dwRight;
    }
    lpTree[t].dwLeft = TakeLeftmost(lpTree[t].dwLeft, dwTaken);
    Update(t);
    return t;
}

CKyr_AISystem::AStarNode* CKyr_AISystem::CSearchState::TakeFirst()
{
    if (dwRoot == Nil)
        return nullptr;
    unsigned long dwTaken = Nil;
    dwRoot = TakeLeftmost(dwRoot, dwTaken);
    AStarNode* lpNode = lpTree[dwTaken].lpNode;
    lpTree[dwTaken].lpNode = nullptr;
    --dwOpen;
    return lpNode;
}

CKyr_AISystem::AStarNode* CKyr_AISystem::CSearchState::ReleaseOpen()
{
    AStarNode* lpChain = nullptr;
    for (unsigned long i = 0; i < kTree.GetNumItems(); ++i)
        if (AStarNode* lpNode = lpTree[i].lpNode)
        {
            lpNode->lpNext = lpChain;
            lpChain = lpNode;
            lpTree[i].lpNode = nullptr;
        }
    kTree.Reset();
    dwRoot = Nil;
    dwOpen = 0;
    return lpChain;
}

// --- the search ------------------------------------------------------------

CKyr_AISystem::CSearchState& CKyr_AISystem::StateOf(SSearchJob* lpJob)
{
    return lpJob == &kSyncJob ? *lpSyncState : *lpJobState;
}

float CKyr_AISystem::SquaredDistance(unsigned long a, unsigned long b) const
{
    const CNavigationNode* lpNodes = kNodes.GetData();
    CMath_Vector3 d = lpNodes[a].kPosition - lpNodes[b].kPosition;
    return d.x * d.x + d.y * d.y + d.z * d.z;
}

void CKyr_AISystem::BeginSearch(SSearchJob* lpJob, CSearchState& kState)
{
    AStarNode* lpStart = lpJob->lpOpen;
    lpJob->lpOpen = nullptr;
    if (!lpStart)
        return;
    if (kState.Begin(kNodes.GetNumItems()) != Res_Ok || kState.Insert(lpStart) != Res_Ok)
    {
        kAStarPool.AddObject(lpStart); // no memory: the search finds nothing
        return;
    }
    kState.NoteBest(lpStart->dwIndex, lpStart->f);
}

void CKyr_AISystem::BuildPath(SSearchJob* lpJob, AStarNode* lpGoal)
{
    KyrPathHandle* lpHandle = lpJob->lpHandle;
    unsigned long dwLength = 0;
    for (AStarNode* p = lpGoal; p; p = p->lpParent)
        ++dwLength;
    lpHandle->kNodes.Reset();
    if (lpHandle->kNodes.AddMultiple(dwLength) == Res_Ok)
    {
        unsigned long* lpOut = lpHandle->kNodes.GetData() + dwLength;
        for (AStarNode* p = lpGoal; p; p = p->lpParent)
            *--lpOut = p->dwIndex;
    }
    lpHandle->dwPending = 0;
}

// Makes the A* node of one neighbour of the expanded node: 1 when it is the
// goal (the path is built), else 0 with the node in the open list or back
// in the pool.
int CKyr_AISystem::MakeNeighbour(SSearchJob* lpJob, CSearchState& kState, unsigned long dwNeighbour)
{
    AStarNode* lpParent = lpJob->lpExpanded;
    AStarNode* lpNode = kAStarPool.GetObjectW();
    if (!lpNode)
        return 0;
    lpJob->lpMade = lpNode;
    lpNode->dwIndex = dwNeighbour;
    lpNode->g = lpParent->g + SquaredDistance(lpParent->dwIndex, dwNeighbour);
    lpNode->h = SquaredDistance(dwNeighbour, lpJob->dwGoal);
    lpNode->f = lpNode->g + lpNode->h;
    lpNode->lpParent = lpParent;
    if (dwNeighbour == lpJob->dwGoal)
    {
        lpNode->lpNext = lpJob->lpClosed;
        lpJob->lpClosed = lpNode;
        BuildPath(lpJob, lpNode);
        return 1;
    }
    float fBest;
    if (kState.GetBest(dwNeighbour, fBest))
    {
        // Dropped when its f is at least 0.0001 above the best seen; an f
        // that cannot be compared (infinite costs of far-off nodes) drops
        // it too, or every way to every node would be kept.
        bool bDrop = !(lpNode->f - fBest < NearlyEqual);
        // A node made again at no extra cost along its own parents (nodes
        // at one place, or costs lost in the float) would circle for ever:
        // it is dropped too. Any other cycle costs at least 0.0001 and is
        // dropped by the rule above.
        for (AStarNode* p = lpParent; !bDrop && p && !(p->g < lpNode->g); p = p->lpParent)
            bDrop = p->dwIndex == dwNeighbour;
        if (bDrop)
        {
            kAStarPool.AddObject(lpNode);
            return 0;
        }
    }
    if (kState.Insert(lpNode) != Res_Ok)
    {
        kAStarPool.AddObject(lpNode);
        return 0;
    }
    kState.NoteBest(dwNeighbour, lpNode->f);
    return 0;
}

Result CKyr_AISystem::_ProcessSearch(SSearchJob* lpJob, unsigned long dwBudget, unsigned long* lpState)
{
    unsigned long dwDummy;
    unsigned long& dwState = lpState ? *lpState : dwDummy;
    dwState = Search_NoPath;
    if (!lpJob || !lpJob->lpHandle)
        return Res_Error;
    CSearchState& kState = StateOf(lpJob);
    const bool bBudget = dwBudget != Budget_Unlimited;
    const bool bAsync = (lpJob->dwFlags & Search_Async) != 0;
    // Only a search with a budget or a queued one uses the step times; an
    // unlimited one leaves the timer alone and restarts it once at its end
    // (FindPath), as its last step would have.
    const bool bTimed = bBudget || bAsync;
    float fCallTime = 0.0f;
    for (unsigned long dwExpanded = 0;;)
    {
        AStarNode* lpNode = kState.TakeFirst();
        if (!lpNode)
            return Res_Error;
        lpNode->lpNext = lpJob->lpClosed;
        lpJob->lpClosed = lpJob->lpExpanded = lpNode;
        ++qwNumExpansions;
        const CNavigationEdge* lpEdge = kEdges.Get(lpNode->dwIndex);
        const unsigned long dwCount = lpEdge ? lpEdge->dwCount : 0;
        for (unsigned long i = 0; i < dwCount; ++i)
            if (MakeNeighbour(lpJob, kState, lpEdge->dwNeighbours[i]))
            {
                dwState = Search_Found;
                return Res_Ok;
            }
        if (bTimed)
        {
            float fStep = gkStepTimer.GetAndReset();
            if (lpJob == lpCurrentJob)
                fCurrentJobTime += fStep;
            if (bBudget && fCurrentJobTime > 2.0f)
                return Res_Error;
            fCallTime += fStep;
            if (bAsync && fCallTime > 0.002f)
                break;
        }
        if (!dwCount)
            return Res_Error;
        if (bBudget && ++dwExpanded >= dwBudget)
            break;
    }
    dwState = Search_Running;
    return Res_Ok;
}
