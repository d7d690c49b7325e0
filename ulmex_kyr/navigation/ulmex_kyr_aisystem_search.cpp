// The A* step of the AI system and the ordered lists it runs on.
#include "ulmex_kyr_aisystem_state.h"

#include "core_system_timer.h"

#include <cstring>
#include <limits>

namespace
{
const float NearlyEqual = 0.0001f;

// The one timer every search step reads and resets, so the first reading
// of a call also counts the time since the previous call's last step. A
// step reads the counter once: the reading that ends a step starts the
// next (a reset would read it a second time, and counter readings are
// costly under Wine).
CSys_Timer gkStepTimer;
long long gqwLastStep = 0; // the counter, from the timer's start, at the last step

float ReadStep()
{
    if (gkStepTimer.IsNormalTimer())
        return gkStepTimer.GetAndReset();
    const long long qwNow = gkStepTimer.GetRawTime();
    const long long qwStep = qwNow - gqwLastStep;
    gqwLastStep = qwNow;
    return gkStepTimer.FloatFromRaw(qwStep);
}

// Grows an array by doubling (from at least dwLeast items), so that a long
// search does not copy its lists once per grow step.
template <class T> T* AddDoubling(TArray<T>& kArray, unsigned long dwLeast)
{
    if (kArray.GetNumItems() + 1 >= kArray.GetCapacity())
        kArray.SetGrowStep(kArray.GetCapacity() > dwLeast ? kArray.GetCapacity() : dwLeast);
    return kArray.Add();
}

// "The entry's f (or running maximum) is at least f + 0.0001", computed as
// the plain list compares.
inline bool IsAbove(float fEntry, float f) { return fEntry - f >= NearlyEqual; }
} // namespace

void CKyr_AISystem::ResetStepTimer()
{
    gkStepTimer = CSys_Timer();
    gqwLastStep = 0;
}

void CKyr_AISystem::RestartStepTimer()
{
    gkStepTimer.Reset();
    gqwLastStep = 0;
}

// --- the ordered open list ----------------------------------------------

CKyr_AISystem::CSearchState::CSearchState()
    : lpBlocks(nullptr), dwFirstBlock(0), dwOpen(0), lpSeen(nullptr), dwGeneration(0)
{
}

Result CKyr_AISystem::CSearchState::Begin(unsigned long dwNumNodes)
{
    ClearBlocks();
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

// A new empty block at list position dwPosition.
Result CKyr_AISystem::CSearchState::NewBlockAt(unsigned long dwPosition)
{
    unsigned long dwBlock;
    if (kFree.GetNumItems())
    {
        dwBlock = *kFree.GetLast();
        kFree.DeleteLast();
    }
    else
    {
        if (!AddDoubling(kBlocks, 16))
            return Res_Error;
        lpBlocks = kBlocks.GetData();
        dwBlock = kBlocks.GetNumItems() - 1;
    }
    lpBlocks[dwBlock].dwHead = lpBlocks[dwBlock].dwCount = 0;
    if (dwPosition == 0 && dwFirstBlock > 0)
    {
        kOrder.GetData()[--dwFirstBlock] = dwBlock;
        return Res_Ok;
    }
    if (!AddDoubling(kOrder, 64))
        return Res_Error; // the block stays unused until the next search
    unsigned long* lpOrder = kOrder.GetData() + dwFirstBlock;
    const unsigned long dwBlocks = NumBlocks();
    std::memmove(lpOrder + dwPosition + 1, lpOrder + dwPosition, (dwBlocks - 1 - dwPosition) * sizeof(unsigned long));
    lpOrder[dwPosition] = dwBlock;
    return Res_Ok;
}

// Moves the upper half of a full block into a new block behind it.
Result CKyr_AISystem::CSearchState::SplitBlock(unsigned long dwBlock)
{
    if (NewBlockAt(dwBlock + 1) != Res_Ok)
        return Res_Error;
    SBlock& kFull = BlockAt(dwBlock);
    SBlock& kNew = BlockAt(dwBlock + 1);
    const unsigned long dwKept = BlockSize / 2;
    std::memcpy(kNew.kEntries, kFull.kEntries + kFull.dwHead + dwKept, (kFull.dwCount - dwKept) * sizeof(SEntry));
    kNew.dwCount = kFull.dwCount - dwKept;
    kFull.dwCount = dwKept;
    return Res_Ok;
}

// The first block whose last entry's running maximum is at least f +
// 0.0001 (the running maxima never fall), or NumBlocks() when none is.
unsigned long CKyr_AISystem::CSearchState::FindBlock(float f)
{
    unsigned long dwLow = 0, dwHigh = NumBlocks();
    while (dwLow < dwHigh)
    {
        const unsigned long dwMiddle = (dwLow + dwHigh) / 2;
        const SBlock& k = BlockAt(dwMiddle);
        if (IsAbove(k.kEntries[k.dwHead + k.dwCount - 1].fKey, f))
            dwHigh = dwMiddle;
        else
            dwLow = dwMiddle + 1;
    }
    return dwLow;
}

Result CKyr_AISystem::CSearchState::Insert(AStarNode* lpNode)
{
    const float f = lpNode->f;
    unsigned long b = FindBlock(f), r = 0;
    if (!NumBlocks())
    {
        if (NewBlockAt(0) != Res_Ok)
            return Res_Error;
    }
    else if (b == NumBlocks())
        r = BlockAt(--b).dwCount; // nothing lies above: the end
    else
    {
        const SBlock& k = BlockAt(b);
        unsigned long dwLow = 0, dwHigh = k.dwCount - 1; // the last entry is above
        while (dwLow < dwHigh)
        {
            const unsigned long dwMiddle = (dwLow + dwHigh) / 2;
            if (IsAbove(k.kEntries[k.dwHead + dwMiddle].fKey, f))
                dwHigh = dwMiddle;
            else
                dwLow = dwMiddle + 1;
        }
        r = dwLow;
    }
    if (BlockAt(b).dwCount == BlockSize)
    {
        if (SplitBlock(b) != Res_Ok)
            return Res_Error;
        if (r > BlockSize / 2)
            ++b, r -= BlockSize / 2;
    }
    SBlock& k = BlockAt(b);
    float fKey = f;
    const SEntry* lpBefore = nullptr;
    if (r > 0)
        lpBefore = &k.kEntries[k.dwHead + r - 1];
    else if (b > 0)
        lpBefore = &BlockAt(b - 1).kEntries[BlockAt(b - 1).dwHead + BlockAt(b - 1).dwCount - 1];
    if (lpBefore && !(f > lpBefore->fKey))
        fKey = lpBefore->fKey;
    if (k.dwHead + k.dwCount == BlockSize)
    {
        std::memmove(k.kEntries, k.kEntries + k.dwHead, k.dwCount * sizeof(SEntry));
        k.dwHead = 0;
    }
    SEntry* lpAt = k.kEntries + k.dwHead + r;
    std::memmove(lpAt + 1, lpAt, (k.dwCount - r) * sizeof(SEntry));
    lpAt->fKey = fKey;
    lpAt->f = f;
    lpAt->lpNode = lpNode;
    ++k.dwCount;
    ++dwOpen;
    return Res_Ok;
}

// The entries at the front whose running maximum was the taken entry's f
// get the maximum of the entries from the new front.
void CKyr_AISystem::CSearchState::RenewFrontKeys(float fTaken)
{
    float fRunning = -std::numeric_limits<float>::infinity();
    for (unsigned long b = 0; b < NumBlocks(); ++b)
    {
        SBlock& k = BlockAt(b);
        for (SEntry *e = k.kEntries + k.dwHead, *lpEnd = e + k.dwCount; e < lpEnd; ++e)
        {
            if (e->f > fRunning)
                fRunning = e->f;
            if (!(fRunning < fTaken))
                return; // from here on the keys are what they were
            e->fKey = fRunning;
        }
    }
}

CKyr_AISystem::AStarNode* CKyr_AISystem::CSearchState::TakeFirst()
{
    if (!NumBlocks())
        return nullptr;
    SBlock& k = BlockAt(0);
    const SEntry kTaken = k.kEntries[k.dwHead++];
    --dwOpen;
    if (--k.dwCount == 0)
    {
        if (unsigned long* lpFree = AddDoubling(kFree, 64))
            *lpFree = kOrder.GetData()[dwFirstBlock];
        if (++dwFirstBlock == kOrder.GetNumItems())
        {
            kOrder.Reset();
            dwFirstBlock = 0;
        }
    }
    RenewFrontKeys(kTaken.fKey);
    return kTaken.lpNode;
}

CKyr_AISystem::AStarNode* CKyr_AISystem::CSearchState::ReleaseOpen()
{
    AStarNode* lpChain = nullptr;
    for (unsigned long b = 0; b < NumBlocks(); ++b)
    {
        const SBlock& k = BlockAt(b);
        for (unsigned long i = 0; i < k.dwCount; ++i)
        {
            AStarNode* lpNode = k.kEntries[k.dwHead + i].lpNode;
            lpNode->lpNext = lpChain;
            lpChain = lpNode;
        }
    }
    ClearBlocks();
    return lpChain;
}

void CKyr_AISystem::CSearchState::ClearBlocks()
{
    kFree.Reset();
    if (kFree.AddMultiple(kBlocks.GetNumItems()) == Res_Ok)
        for (unsigned long i = 0; i < kBlocks.GetNumItems(); ++i)
            kFree.GetData()[i] = i;
    kOrder.Reset();
    dwFirstBlock = 0;
    dwOpen = 0;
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
            const float fStep = ReadStep();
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
