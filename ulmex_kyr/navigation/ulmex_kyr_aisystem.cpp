// The AI system: the graph, its file form, the nearest-node query and the
// job queue of path searches (the search step is in _search.cpp).
#include "ulmex_kyr_aisystem_state.h"

#include "core_file_parser.h"
#include "core_file_saver.h"
#include "core_system_text.h"

#include <cmath>
#include <cstdio>

namespace
{
// The window holds for x and y only, so height never rules a node out: one 300 straight above a
// position still passes it.
const float NearWindow = 100.1f;

// Leaves out the square root, as the nearest-node query only compares lengths: 9 and 16 sort the
// same way as 3 and 4.
float SquaredLength(const CMath_Vector3& a, const CMath_Vector3& b)
{
    CMath_Vector3 d = a - b;
    return d.x * d.x + d.y * d.y + d.z * d.z;
}

const wchar_t* AfterKeyword(const wchar_t* lpLine, const wchar_t* lpKeyword)
{
    // The keyword's length is skipped without looking at the text, so a caller must have matched
    // the keyword on this line first.
    const wchar_t* p = lpLine + wcslen(lpKeyword);
    while (*p == L' ' || *p == L'\t')
        ++p;
    return p;
}
} // namespace

// --- nodes and neighbour lists ----------------------------------------------

Result CKyr_AISystem::CNavigationNode::Load(CFile_Parser* lpParser, CFile_IOCallback*)
{
    wchar_t szLine[Parser_LineSize];
    // A null parser or an empty block leaves the node's values as they were and still gives
    // Res_Ok.
    while (lpParser && lpParser->GetBlockLine(szLine) == Res_Ok)
    {
        if (RecognizeWord(L"addposition:", szLine))
        {
            float x, y, z;
            // The numbers go through locals, so a line with fewer than three readable ones leaves
            // the old position whole instead of changing part of it.
            if (swscanf(AfterKeyword(szLine, L"addposition:"), L"%f %f %f", &x, &y, &z) == 3)
                kPosition = CMath_Vector3(x, y, z);
        }
        else if (RecognizeWord(L"addflags:", szLine))
        {
            unsigned int u;
            if (swscanf(AfterKeyword(szLine, L"addflags:"), L"%u", &u) == 1)
                dwFlags = u;
        }
    }
    return Res_Ok;
}

Result CKyr_AISystem::CNavigationNode::Save(CFile_Saver* lpSaver)
{
    if (!lpSaver || lpSaver->StartBlock() != Res_Ok)
        return Res_Error;
    lpSaver->Write(0, L"addposition: %f %f %f", static_cast<double>(kPosition.x), static_cast<double>(kPosition.y),
                   static_cast<double>(kPosition.z));
    // The flags are written signed and read back with %u, which takes a minus sign and wraps:
    // 4294967295 is stored as -1 and loads as 4294967295 again.
    lpSaver->Write(0, L"addflags: %d", static_cast<int>(dwFlags));
    return lpSaver->EndBlock();
}

Result CKyr_AISystem::CNavigationEdge::Load(CFile_Parser* lpParser, CFile_IOCallback*)
{
    wchar_t szLine[Parser_LineSize];
    while (lpParser && lpParser->GetBlockLine(szLine) == Res_Ok)
    {
        int i;
        // The count is tested first, so lines past the limit are still read up to the block's end
        // but not stored. An index of -1 becomes 4294967295, which RepairGraph drops because it is
        // not below the node count. Entries are appended, so the list must start with a count of
        // zero.
        if (dwCount < MaxNeighbours && RecognizeWord(L"addedge:", szLine) &&
            swscanf(AfterKeyword(szLine, L"addedge:"), L"%d", &i) == 1)
            dwNeighbours[dwCount++] = static_cast<unsigned long>(static_cast<unsigned int>(i));
    }
    return Res_Ok;
}

Result CKyr_AISystem::CNavigationEdge::Save(CFile_Saver* lpSaver)
{
    if (!lpSaver || lpSaver->StartBlock() != Res_Ok)
        return Res_Error;
    for (unsigned long i = 0; i < dwCount; ++i)
        lpSaver->Write(0, L"addedge: %d", static_cast<int>(dwNeighbours[i]));
    return lpSaver->EndBlock();
}

// --- the system -------------------------------------------------------------

CKyr_AISystem::CKyr_AISystem()
    : lpInitData(nullptr), dwNumJobs(0), lpCurrentJob(nullptr), fCurrentJobTime(0.0f), dwNumCanceled(0),
      lpSyncState(new CSearchState), lpJobState(new CSearchState), qwNumExpansions(0)
{
    kNodes.SetGrowStep(128);
    kEdges.SetGrowStep(128);
    // With a null handle StartJob takes no node from the pool and only clears the record, so the
    // synchronous job has empty chains before its first search.
    StartJob(&kSyncJob, nullptr, 0, 0, 0);
}

CKyr_AISystem::~CKyr_AISystem()
{
    // Must come before the deletes: ending the current job empties the ordered list held in
    // lpJobState.
    Destroy();
    delete lpSyncState;
    delete lpJobState;
}

void CKyr_AISystem::StartJob(SSearchJob* lpJob, KyrPathHandle* lpHandle, unsigned long dwStart, unsigned long dwGoal,
                             unsigned long dwFlags)
{
    lpJob->lpHandle = lpHandle;
    lpJob->dwStart = dwStart;
    lpJob->dwGoal = dwGoal;
    lpJob->dwFlags = dwFlags;
    // Cleared ahead of the early returns, so EndJob can be called on the job however StartJob
    // ended.
    lpJob->lpOpen = lpJob->lpClosed = lpJob->lpExpanded = lpJob->lpMade = lpJob->lpScratch = nullptr;
    if (!lpHandle)
        return;
    AStarNode* lpStart = kAStarPool.GetObjectW();
    if (!lpStart)
        return; // no memory: the job ends at its first step with no path
    lpStart->dwIndex = dwStart;
    lpStart->g = 0.0f;
    // SquaredDistance indexes the node array unchecked, so both indices must already be known as
    // nodes; FindPath tests them before it starts a job.
    lpStart->h = SquaredDistance(dwStart, dwGoal);
    lpStart->f = lpStart->g + lpStart->h;
    lpStart->lpParent = nullptr;
    lpJob->lpOpen = lpStart;
}

// Gives every A* node of the job back to the pool.
void CKyr_AISystem::EndJob(SSearchJob* lpJob)
{
    // A job's nodes sit in up to three places: the start node of a job still queued, the expanded
    // nodes, and the ordered open list of a running search. They are given back only here because
    // BuildPath follows lpParent through expanded nodes until the search is over.
    AStarNode* lpChains[3] = {lpJob->lpOpen, lpJob->lpClosed, nullptr};
    // Only the synchronous and the current job have an ordered list. For a queued job StateOf
    // would give lpJobState, and releasing that would take the open nodes of the search now
    // running.
    if (lpJob == &kSyncJob || lpJob == lpCurrentJob)
        lpChains[2] = StateOf(lpJob).ReleaseOpen();
    for (AStarNode* lpChain : lpChains)
        if (lpChain)
            kAStarPool.AddObject(lpChain);
    lpJob->lpOpen = lpJob->lpClosed = lpJob->lpExpanded = lpJob->lpMade = lpJob->lpScratch = nullptr;
    lpJob->lpHandle = nullptr;
}

void CKyr_AISystem::ClearGraph()
{
    // Jobs hold node indices, so they all end before the arrays are emptied.
    if (lpCurrentJob)
    {
        // Called while lpCurrentJob still points at the job, since EndJob compares against it to
        // decide whether to release the open list.
        EndJob(lpCurrentJob);
        kJobs.ReturnToFactory(lpCurrentJob);
        lpCurrentJob = nullptr;
    }
    while (TNode<SSearchJob>* lpJob = kJobs.GetAndRemove())
    {
        EndJob(lpJob);
        kJobs.ReturnToFactory(lpJob);
    }
    dwNumJobs = 0;
    kNodes.Reset(); // the room stays for the next graph
    kEdges.Reset();
    kEmitters.DeleteAll();
}

void CKyr_AISystem::MakeRoom()
{
    // Adding the items and then resetting the count leaves only the capacity behind. The reset
    // would also discard real items, so this may run only on an emptied graph, as both callers
    // ensure. A failed AddMultiple is passed over.
    if (kNodes.GetCapacity() <= NodeRoom && kNodes.AddMultiple(NodeRoom) == Res_Ok)
        kNodes.Reset();
    if (kEdges.GetCapacity() <= NodeRoom && kEdges.AddMultiple(NodeRoom) == Res_Ok)
        kEdges.Reset();
}

Result CKyr_AISystem::Create(CKyr_WorldInitData* lpData)
{
    Destroy();
    lpInitData = lpData;
    MakeRoom();
    return Res_Ok;
}

Result CKyr_AISystem::Destroy()
{
    ClearGraph();
    return Res_Ok;
}

// Drops neighbours that are no nodes and adds the missing lists, so that
// no search reads outside the arrays.
void CKyr_AISystem::RepairGraph()
{
    const unsigned long dwNodes = kNodes.GetNumItems();
    unsigned long dwDropped = 0;
    for (unsigned long i = 0; i < kEdges.GetNumItems(); ++i)
    {
        // Compacts the list in place and keeps its order; dwKept never passes j, so no entry is
        // overwritten before it is read. With 3 nodes, the list 1, 7, 2 becomes 1, 2 and one entry
        // counts as dropped.
        CNavigationEdge& kEdge = *kEdges[i];
        unsigned long dwKept = 0;
        for (unsigned long j = 0; j < kEdge.dwCount; ++j)
            if (kEdge.dwNeighbours[j] < dwNodes)
                kEdge.dwNeighbours[dwKept++] = kEdge.dwNeighbours[j];
        dwDropped += kEdge.dwCount - dwKept;
        kEdge.dwCount = dwKept;
    }
    if (dwDropped && Log)
        Log->Write(Log_Warning, L"Kyr::CKyr_AISystem: %u neighbours that are no nodes (of %u) were dropped",
                   static_cast<unsigned int>(dwDropped), static_cast<unsigned int>(dwNodes));
    const unsigned long dwLists = kEdges.GetNumItems();
    if (dwLists < dwNodes && Log)
        Log->Write(Log_Warning, L"Kyr::CKyr_AISystem: %u nodes have no neighbour list; empty ones were added",
                   static_cast<unsigned int>(dwNodes - dwLists));
    // Only missing lists are added. Lists beyond the node count stay, and Save writes them out
    // again.
    while (kEdges.GetNumItems() < dwNodes)
        if (CNavigationEdge* lpEdge = kEdges.Add())
            *lpEdge = CNavigationEdge();
        else
        {
            kNodes.Reset(); // no memory for the lists: no graph rather than a broken one
            break;
        }
}

Result CKyr_AISystem::Load(CFile_Parser* lpParser, CFile_IOCallback* lpCallback)
{
    ClearGraph();
    MakeRoom();
    if (lpCallback)
        lpCallback->Begin();
    wchar_t szLine[Parser_LineSize];
    while (lpParser && lpParser->GetBlockLine(szLine) == Res_Ok)
    {
        // The item loaders read on from the same parser through their own blocks, so this loop
        // sees only the labels between the items.
        if (RecognizeWord(L"addnode:", szLine))
        {
            if (CNavigationNode* lpNode = kNodes.Add())
                *lpNode = CNavigationNode(), lpNode->Load(lpParser, lpCallback);
        }
        else if (RecognizeWord(L"addedge:", szLine))
        {
            // Nodes and lists are paired by order alone: the first list belongs to node 0, the
            // second to node 1. The fresh value gives the count of zero that the appending Load
            // needs. Inside the block the same keyword names a single neighbour.
            if (CNavigationEdge* lpEdge = kEdges.Add())
                *lpEdge = CNavigationEdge(), lpEdge->Load(lpParser, lpCallback);
        }
        else if (RecognizeWord(L"addcreatureemitter:", szLine))
        {
            if (CKyr_CreatureEmitter* lpEmitter = kEmitters.Add())
                lpEmitter->Load(lpParser, lpCallback);
        }
    }
    // Runs after the whole block because a list may name nodes that come later in the file.
    RepairGraph();
    if (lpCallback)
        lpCallback->End();
    return Res_Ok;
}

Result CKyr_AISystem::Save(CFile_Saver* lpSaver)
{
    if (!lpSaver || lpSaver->StartBlock() != Res_Ok)
        return Res_Error;
    // Written in index order, since the file holds no indices and a loaded item's place is its
    // index.
    for (unsigned long i = 0; i < kNodes.GetNumItems(); ++i)
    {
        lpSaver->Write(0, L"addnode:");
        kNodes[i]->Save(lpSaver);
    }
    for (unsigned long i = 0; i < kEdges.GetNumItems(); ++i)
    {
        lpSaver->Write(0, L"addedge:");
        kEdges[i]->Save(lpSaver);
    }
    for (unsigned long i = 0; i < kEmitters.GetNumItems(); ++i)
    {
        lpSaver->Write(0, L"addcreatureemitter:");
        kEmitters[i]->Save(lpSaver);
    }
    return lpSaver->EndBlock();
}

Result CKyr_AISystem::AddEdge(unsigned long dwFrom, unsigned long dwTo)
{
    const unsigned long dwNodes = kNodes.GetNumItems();
    // The source is tested against the nodes and not the lists, as a loaded graph may have more
    // lists than nodes.
    CNavigationEdge* lpEdge = dwFrom < dwNodes ? kEdges.Get(dwFrom) : nullptr;
    if (!lpEdge || dwTo >= dwNodes || lpEdge->dwCount >= MaxNeighbours)
        return Res_Error;
    // The link goes one way; a way back needs a second call with the indices swapped. Duplicates
    // are not looked for.
    lpEdge->dwNeighbours[lpEdge->dwCount++] = dwTo;
    return Res_Ok;
}

Result CKyr_AISystem::SetVertex(unsigned long dwIndex, const CMath_Vector3& kPosition)
{
    CNavigationNode* lpNode = kNodes.Get(dwIndex);
    if (!lpNode)
        return Res_Error;
    // A search under way keeps the costs it has already worked out; only nodes it makes afterwards
    // use the new position.
    lpNode->kPosition = kPosition;
    return Res_Ok;
}

CMath_Vector3 CKyr_AISystem::GetVertexPosition(unsigned long dwIndex) const
{
    const CNavigationNode* lpNode = kNodes.Get(dwIndex);
    return lpNode ? lpNode->kPosition : CMath_Vector3(0.0f, 0.0f, 0.0f);
}

// --- queries ------------------------------------------------------------------

Result CKyr_AISystem::GetStartAndDestinationNearestIndices(const CMath_Vector3& kStart, const CMath_Vector3& kGoal,
                                                           unsigned long& dwStartIndex,
                                                           unsigned long& dwGoalIndex) const
{
    const unsigned long dwCount = kNodes.GetNumItems();
    if (!dwCount)
        return Res_Error;
    const CNavigationNode* lpNodes = kNodes.GetData();
    unsigned long dwS = 0, dwG = 0;
    // Node 0 is taken without the window test, so there is an answer even when nothing passes it.
    // For a start at the origin and nodes at (500, 0, 0), (200, 0, 0) and (90, 90, 0), node 1 is
    // nearer but fails on x, and node 2 wins with 16200 against 250000.
    float fS = SquaredLength(lpNodes[0].kPosition, kStart), fG = SquaredLength(lpNodes[0].kPosition, kGoal);
    // A nearer node is rare: the distance is tested first, the window only
    // then (both must hold, so the answer is the same).
    const float sx = kStart.x, sy = kStart.y, sz = kStart.z, gx = kGoal.x, gy = kGoal.y, gz = kGoal.z;
    for (unsigned long i = 1; i < dwCount; ++i)
    {
        const CMath_Vector3& p = lpNodes[i].kPosition;
        const float ax = p.x - sx, ay = p.y - sy, az = p.z - sz;
        const float bx = p.x - gx, by = p.y - gy, bz = p.z - gz;
        const float dS = ax * ax + ay * ay + az * az, dG = bx * bx + by * by + bz * bz;
        // The best distance drops only when the window holds too, so a near node outside it does
        // not shut out a later one inside.
        if (dS < fS && std::fabs(ax) < NearWindow && std::fabs(ay) < NearWindow)
            fS = dS, dwS = i;
        if (dG < fG && std::fabs(bx) < NearWindow && std::fabs(by) < NearWindow)
            fG = dG, dwG = i;
    }
    dwStartIndex = dwS;
    dwGoalIndex = dwG;
    return Res_Ok;
}

// --- searches -------------------------------------------------------------------

void CKyr_AISystem::CancelJobsOf(KyrPathHandle* lpHandle)
{
    // Cancelled jobs stay linked and counted in dwNumJobs. When MoveTime reaches one,
    // _ProcessSearch stops at the null handle with Search_NoPath, and the job is recycled like a
    // finished one.
    for (TNode<SSearchJob>* lpJob = kJobs.GetNext(); lpJob; lpJob = lpJob->lpNext)
        if (lpJob->lpHandle == lpHandle)
            lpJob->lpHandle = nullptr;
    if (lpCurrentJob && lpCurrentJob->lpHandle == lpHandle)
        lpCurrentJob->lpHandle = nullptr;
}

Result CKyr_AISystem::FindPath(KyrPathHandle& kHandle, unsigned long dwStart, unsigned long dwGoal,
                               unsigned long dwFlags)
{
    const unsigned long dwNodes = kNodes.GetNumItems();
    // Refused before the handle is touched, so a bad index leaves its old path and its running
    // search alone.
    if (dwStart >= dwNodes || dwGoal >= dwNodes)
        return Res_Error;
    kHandle.Destroy();
    // Comes before the new job is made, or that job would be cancelled with the old ones.
    CancelJobsOf(&kHandle);
    if (dwFlags & Search_Async)
    {
        TNode<SSearchJob>* lpJob = kJobs.Add();
        if (!lpJob)
            return Res_Error;
        // The job keeps the handle's address, so the handle must live until the job ends or is
        // cancelled.
        StartJob(lpJob, &kHandle, dwStart, dwGoal, dwFlags);
        ++dwNumJobs;
        kHandle.dwPending = 1;
        return Res_Ok;
    }
    StartJob(&kSyncJob, &kHandle, dwStart, dwGoal, dwFlags);
    // Uses its own lists, so a queued search that is half done goes on undisturbed at the next
    // MoveTime.
    BeginSearch(&kSyncJob, *lpSyncState);
    unsigned long dwState = Search_NoPath;
    _ProcessSearch(&kSyncJob, Budget_Unlimited, &dwState);
    // The unlimited search does not read the timer. Without the restart its whole length would be
    // charged to the next queued step and could push that job over its time limit.
    RestartStepTimer();
    // The path is already copied into the handle by BuildPath, so the nodes can go back to the
    // pool.
    EndJob(&kSyncJob);
    return dwState == Search_Found ? Res_Ok : Res_Error;
}

Result CKyr_AISystem::CancelAsyncOperation(KyrPathHandle& kHandle)
{
    CancelJobsOf(&kHandle);
    ++dwNumCanceled;
    return Res_Ok;
}

// The step length is ignored; expansions and measured time limit the work.
Result CKyr_AISystem::MoveTime(float)
{
    if (!lpCurrentJob)
    {
        lpCurrentJob = kJobs.GetAndRemove();
        if (!lpCurrentJob)
            return Res_Ok;
        --dwNumJobs;
        // The time adds up over all steps of one job, and a job past 2 seconds ends without a
        // path, so each job must start from zero.
        fCurrentJobTime = 0.0f;
        BeginSearch(lpCurrentJob, *lpJobState);
    }
    unsigned long dwState = Search_NoPath;
    _ProcessSearch(lpCurrentJob, AsyncBudget, &dwState);
    // The job stays current and its lists are kept, so the next call goes on where this one
    // stopped. If time allows, a search of 250 expansions takes three calls: 100, 100 and 50.
    if (dwState == Search_Running)
        return Res_Error;
    // Needed for a search that ends without a path, as BuildPath clears the mark only on success.
    // A cancelled job has no handle left to tell.
    if (lpCurrentJob->lpHandle)
        lpCurrentJob->lpHandle->dwPending = 0;
    // EndJob needs lpCurrentJob still set to release the open list, so the pointer is cleared
    // last.
    EndJob(lpCurrentJob);
    kJobs.ReturnToFactory(lpCurrentJob);
    lpCurrentJob = nullptr;
    return Res_Error;
}
