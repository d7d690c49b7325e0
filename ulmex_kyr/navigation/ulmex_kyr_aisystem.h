// The navigation graph of a level and its path searches, and the level's
// creature emitters; stored together as the level file level.ai.
//
// The graph is a list of nodes (positions) and, per node, a one-way list of
// at most 20 neighbours. Paths are found by A* with squared distances as
// both the step cost and the estimate, either at once (FindPath without
// Search_Async) or as queued jobs that MoveTime advances by 100 expansions
// per world tick, one job at a time in queue order. The goal is tested when
// a node is made, so a found path is not always the cheapest.
//
// Edges of the calls: node indices not below the node count are refused
// (AddEdge, SetVertex, FindPath give Res_Error; GetVertexPosition gives the
// origin); a loaded neighbour index past the nodes is dropped with a log
// line, and missing neighbour lists are added empty, so no search reads
// outside the arrays.
#pragma once

#include "ulmex_kyr_api.h"

#include "core_file_ioobject.h"
#include "core_math_vector.h"
#include "core_system_nodeobject.h"
#include "core_templates.h"
#include "ulmex_kyr_creatureemitter.h"
#include "ulmex_kyr_navigation_pathhandle.h"

class CKyr_WorldInitData;

class ULMEX_KYR_API CKyr_AISystem : public CFile_IOObject, public CSys_NodeObject
{
public:
    enum
    {
        MaxNeighbours = 20,
        NodeRoom = 150000, // room Create and Load make for nodes and lists
        Search_Async = 1,  // FindPath flag: queue the search
        AsyncBudget = 100, // expansions per MoveTime
        Budget_Unlimited = 0xFFFFFFFF
    };
    // How a search step left its job.
    enum
    {
        Search_Running = 0,
        Search_Found = 1,
        Search_NoPath = 2
    };

    class ULMEX_KYR_API CNavigationNode : public CFile_IOObject
    {
    public:
        CNavigationNode() : kPosition(0.0f, 0.0f, 0.0f), dwFlags(0) {}
        Result Load(CFile_Parser* lpParser, CFile_IOCallback* lpCallback) override;
        Result Save(CFile_Saver* lpSaver) override;

        CMath_Vector3 kPosition;
        unsigned long dwFlags; // stored and loaded, not used by the search
    };

    // The nodes node i reaches.
    class ULMEX_KYR_API CNavigationEdge : public CFile_IOObject
    {
    public:
        CNavigationEdge() : dwCount(0) {}
        // Keeps the first 20 "addedge:" lines of the block.
        Result Load(CFile_Parser* lpParser, CFile_IOCallback* lpCallback) override;
        Result Save(CFile_Saver* lpSaver) override;

        unsigned long dwNeighbours[MaxNeighbours];
        unsigned long dwCount;
    };

    struct CAStarNode
    {
        Result Remove() { return Res_Ok; }

        unsigned long dwIndex;       // graph node
        float g;                     // cost so far
        float h;                     // estimate to the goal
        float f;                     // g + h
        TNode<CAStarNode>* lpParent; // the node it was made from
        // The list link is the pool node's lpNext.
    };
    typedef TNode<CAStarNode> AStarNode;

    struct SSearchJob
    {
        Result Remove() { return Res_Ok; }

        KyrPathHandle* lpHandle; // null once cancelled
        unsigned long dwStart;
        unsigned long dwGoal;
        unsigned long dwFlags; // bit 0: asynchronous
        AStarNode* lpOpen;     // the start node while queued (the running search orders it)
        AStarNode* lpClosed;   // expanded nodes, the latest first
        AStarNode* lpExpanded; // the node being expanded
        AStarNode* lpMade;     // the node being made
        AStarNode* lpScratch;
        // The queue link is the queue node's lpNext.
    };

    CKyr_AISystem();
    ~CKyr_AISystem() override;
    CKyr_AISystem(const CKyr_AISystem&) = delete;
    CKyr_AISystem& operator=(const CKyr_AISystem&) = delete;

    // Clears everything, stores the map description and makes room for
    // NodeRoom nodes and lists with none used.
    Result Create(CKyr_WorldInitData* lpInitData);
    // Deletes the nodes, lists and emitters and ends every search (queued
    // handles are left as they are).
    Result Destroy();

    // Replaces the graph and the emitters with the block: "addnode:",
    // "addedge:" and "addcreatureemitter:" items in any order, appended as
    // they come. The callback, when given, is told the begin and end.
    Result Load(CFile_Parser* lpParser, CFile_IOCallback* lpCallback) override;
    // Every node, then every neighbour list, then every emitter; Res_Error
    // when the block cannot be opened.
    Result Save(CFile_Saver* lpSaver) override;

    // Res_Error when the list of from is full or either index is not a node.
    Result AddEdge(unsigned long dwFrom, unsigned long dwTo);
    Result SetVertex(unsigned long dwIndex, const CMath_Vector3& kPosition);
    CMath_Vector3 GetVertexPosition(unsigned long dwIndex) const;
    unsigned long GetNumVertices() const { return kNodes.GetNumItems(); }
    unsigned long GetNumEdges() const { return kEdges.GetNumItems(); }
    // Jobs waiting in the queue (the running one not counted).
    unsigned long GetNumAsyncSearches() const { return dwNumJobs; }
    unsigned long GetNumCanceledOperations() const { return dwNumCanceled; }

    // The nearest node to each position: from node 0, a node replaces the
    // answer when its squared distance is strictly smaller and its x and y
    // lie strictly within 100.1 of the position's (ties keep the lower
    // index). Res_Error, outputs untouched, for an empty graph.
    Result GetStartAndDestinationNearestIndices(const CMath_Vector3& kStart, const CMath_Vector3& kGoal,
                                                unsigned long& dwStartIndex, unsigned long& dwGoalIndex) const;

    // Empties the handle and cancels its jobs, then queues an asynchronous
    // search (pending 1, Res_Ok) or runs a synchronous one (Res_Ok with the
    // path, Res_Error without). Res_Error for a start or goal that is no
    // node (0xFFFFFFFF included).
    Result FindPath(KyrPathHandle& kHandle, unsigned long dwStart, unsigned long dwGoal, unsigned long dwFlags);
    // Every job for the handle ends at its next step without touching it;
    // the cancel count rises on every call.
    Result CancelAsyncOperation(KyrPathHandle& kHandle);
    // One step of 100 expansions of the current job (the first queued one
    // when none runs). Res_Ok when there was no job, else Res_Error.
    Result MoveTime(float fStep);

    // Runs the job: up to dwBudget expansions (Budget_Unlimited: to its
    // end); *lpState gets Search_Running, Search_Found or Search_NoPath.
    Result _ProcessSearch(SSearchJob* lpJob, unsigned long dwBudget, unsigned long* lpState);

    // The node array and the neighbour lists themselves, for the world
    // editor's in-place edits (it keeps one list per node, as Load does).
    TArray<CNavigationNode>& GetNodes() { return kNodes; }
    TArray<CNavigationEdge>& GetNeighbourLists() { return kEdges; }

    unsigned long GetNumEmitters() const { return kEmitters.GetNumItems(); }
    CKyr_CreatureEmitter* GetEmitter(unsigned long dwIndex) const { return kEmitters.Get(dwIndex); }
    TPArray<CKyr_CreatureEmitter>& GetEmitters() { return kEmitters; }
    CKyr_WorldInitData* GetWorldInitData() const { return lpInitData; }

    // Node expansions of every search so far (statistics and tests).
    unsigned long long GetNumExpansions() const { return qwNumExpansions; }
    // Restarts the process-wide step timer from the timer sources in force
    // (tests call it after SetTimerCounter).
    static void ResetStepTimer();
    // Restarts the step timer's count (the end of a synchronous search).
    static void RestartStepTimer();

    class CSearchState; // the fast lists of one running search (private)

private:
    void ClearGraph();
    void MakeRoom();
    void RepairGraph();
    void EndJob(SSearchJob* lpJob);
    void StartJob(SSearchJob* lpJob, KyrPathHandle* lpHandle, unsigned long dwStart, unsigned long dwGoal,
                  unsigned long dwFlags);
    void CancelJobsOf(KyrPathHandle* lpHandle);
    void BeginSearch(SSearchJob* lpJob, CSearchState& kState);
    int MakeNeighbour(SSearchJob* lpJob, CSearchState& kState, unsigned long dwNeighbour);
    void BuildPath(SSearchJob* lpJob, AStarNode* lpGoal);
    CSearchState& StateOf(SSearchJob* lpJob);
    float SquaredDistance(unsigned long a, unsigned long b) const;

    CKyr_WorldInitData* lpInitData;
    TPArray<CKyr_CreatureEmitter> kEmitters;
    TArray<CNavigationNode> kNodes;
    TArray<CNavigationEdge> kEdges;
    TFactory<CAStarNode> kAStarPool;
    TQueue<SSearchJob> kJobs;
    unsigned long dwNumJobs;
    TNode<SSearchJob>* lpCurrentJob;
    TNode<SSearchJob> kSyncJob;
    float fCurrentJobTime;
    unsigned long dwNumCanceled;

    // Beyond the stored fields: the fast lists of the two searches that can
    // run (the synchronous record and the current job) and the statistics.
    CSearchState* lpSyncState;
    CSearchState* lpJobState;
    unsigned long long qwNumExpansions;
};
