/*
 * Measures named, nested zones and reports calls, self time, total time and a running average for
 * the last finished period. Zone calls pass through CSys_ProfilerSystem to CSys_ProfilerZones,
 * which keeps a stack of open zones, a flat list of zones by name and a tree with one node for
 * each call path. Closing a zone adds to the running counters; Update turns these into the shown
 * figures and clears them, so tables and statistics change only at an update. Nothing here takes a
 * lock, so calls on one profiler must not overlap.
 */
#include "core_system_profiler.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

// Works in a pair with EndProfile, which stores the time since this reset. Each pair overwrites
// fTime rather than adding to it.
Result CSys_ProfilerSystem::SProfileInfo::StartProfile()
{
    kTimer.Reset();
    return Res_Ok;
}

Result CSys_ProfilerSystem::SProfileInfo::EndProfile()
{
    fTime = kTimer.GetTime();
    return Res_Ok;
}

// --- Zone bookkeeping -------------------------------------------------------

namespace
{
const unsigned long MaxOpenZones = 256;
const unsigned long NoNode = 0xFFFFFFFF;
const unsigned long MaxCachedNames = 4096; // name addresses FindZoneOfCall keeps
const float AverageWeight = 0.1f;

// Raw counters of the period now running, cleared at each update. In a zone qwChildren stays 0, as
// its self time is summed from its nodes.
struct SCounting
{
    SCounting() : dwCalls(0), qwTotal(0), qwChildren(0) {}
    unsigned long dwCalls;
    long long qwTotal;    // raw ticks from begin to end
    long long qwChildren; // raw ticks of nodes nested directly inside (nodes only)
};

// The figures of the last finished period, in seconds.
struct SShown
{
    SShown() : dwCalls(0), fSelf(0), fTotal(0), fAverage(0), bAveraged(0) {}
    unsigned long dwCalls;
    float fSelf;
    float fTotal;
    float fAverage;
    int bAveraged;

    // The first value seeds the average, so it does not climb up from 0. Later ones move it a
    // tenth of the way: after 10 ms, a period of 20 ms gives 11 ms. Periods without calls count
    // too and pull it down.
    void Take(unsigned long dwNewCalls, float fNewSelf, float fNewTotal)
    {
        dwCalls = dwNewCalls;
        fSelf = fNewSelf;
        fTotal = fNewTotal;
        fAverage = bAveraged ? fAverage + (fTotal - fAverage) * AverageWeight : fTotal;
        bAveraged = 1;
    }
};

struct SZone
{
    std::string kName;
    SCounting kNow;
    long long qwSelf; // self ticks gathered from the nodes at the update
    SShown kLast;
};

// One zone below one particular parent: "draw" called from "menu" and from "game" is one zone but
// two nodes. Links are indexes, not pointers, because the vectors move their elements when they
// grow.
struct SNode
{
    unsigned long dwZone;
    unsigned long dwParent;
    std::vector<unsigned long> aChildren; // in order of first use
    SCounting kNow;
    SShown kLast;
};

struct SOpen
{
    unsigned long dwNode;
    long long qwStart;
};

void Append(std::string& kText, const char* lpFormat, ...) __attribute__((format(printf, 2, 3)));
void Append(std::string& kText, const char* lpFormat, ...)
{
    char szLine[512];
    va_list kArgs;
    va_start(kArgs, lpFormat);
    int iLength = vsnprintf(szLine, sizeof(szLine), lpFormat, kArgs);
    va_end(kArgs);
    // vsnprintf returns the length the full text would have, so a longer line is cut to the 511
    // characters that were written. A negative result adds nothing.
    if (iLength > 0)
        kText.append(szLine, static_cast<size_t>(iLength) < sizeof(szLine) ? iLength : sizeof(szLine) - 1);
}

// Seconds are shown as milliseconds. The label is cut at 200 characters so the row with its
// numbers fits Append's line buffer; one longer than 40 pushes the columns to the right.
void AppendRow(std::string& kText, const std::string& kLabel, const SShown& kShown)
{
    Append(kText, "%-40.200s %8lu %10.3f %10.3f %10.3f\n", kLabel.c_str(), kShown.dwCalls, kShown.fSelf * 1000.0f,
           kShown.fTotal * 1000.0f, kShown.fAverage * 1000.0f);
}

// Returns the full text length without the closing zero, even when the copy is cut: 100 characters
// into a buffer of 50 copies 49 and returns 100. A caller can pass a null buffer first and then
// allocate the result plus one.
unsigned long CopyText(const std::string& kText, char* lpBuffer, unsigned long dwSize)
{
    if (lpBuffer && dwSize)
    {
        size_t uCopy = kText.size() < dwSize - 1 ? kText.size() : dwSize - 1;
        memcpy(lpBuffer, kText.data(), uCopy);
        lpBuffer[uCopy] = 0;
    }
    return static_cast<unsigned long>(kText.size());
}

void Fill(CSys_ProfilerSystem::SZoneStatistics* lpStatistics, const SShown& kShown)
{
    lpStatistics->dwCalls = kShown.dwCalls;
    lpStatistics->fSelf = kShown.fSelf;
    lpStatistics->fTotal = kShown.fTotal;
    lpStatistics->fAverage = kShown.fAverage;
}
} // namespace

class CSys_ProfilerZones
{
public:
    CSys_ProfilerZones() : dwOverflow(0), dwUpdates(0), bLastHadZones(0)
    {
        // The root node stands for "no zone open"; it is never shown.
        SNode kRoot;
        // The root has index 0, which CurrentNode returns for an empty stack and CloseTop tests
        // for. It belongs to no zone, so loops that look up a node's zone must leave it out.
        kRoot.dwZone = NoNode;
        kRoot.dwParent = NoNode;
        aNodes.push_back(kRoot);
    }

    // Ticks are either raw clock units or milliseconds. Seconds makes the same choice, so the two
    // must be changed together.
    long long Now()
    {
        if (!kClock.IsNormalTimer())
            return kClock.GetRawTime();
        return static_cast<long long>(Sys_GetTimerMilliseconds());
    }

    float Seconds(long long qwTicks)
    {
        if (!kClock.IsNormalTimer())
            return kClock.FloatFromRaw(qwTicks);
        return static_cast<float>(qwTicks) * 0.001f;
    }

    // Compares the names one by one. The index found stays valid until the bookkeeping is deleted,
    // because zones are only ever appended.
    unsigned long FindZone(const char* lpName) const
    {
        for (unsigned long i = 0; i < aZones.size(); ++i)
            if (aZones[i].kName == lpName)
                return i;
        return NoNode;
    }

    // FindZone for the zone calls, whose names are nearly always literals:
    // the zone last found for a name's address is taken when its name still
    // matches (a caller may reuse a buffer), so that a begin and an end cost
    // one comparison, not one per zone. Callers that pass ever new buffers
    // would only fill the cache: it starts again past MaxCachedNames.
    unsigned long FindZoneOfCall(const char* lpName)
    {
        const std::unordered_map<const char*, unsigned long>::const_iterator it = kZoneOfName.find(lpName);
        if (it != kZoneOfName.end() && aZones[it->second].kName == lpName)
            return it->second;
        const unsigned long dwZone = FindZone(lpName);
        // An unknown name is not cached. Begin adds the zone afterwards, and the next call with
        // that address stores it.
        if (dwZone != NoNode)
        {
            if (kZoneOfName.size() >= MaxCachedNames)
                kZoneOfName.clear();
            kZoneOfName[lpName] = dwZone;
        }
        return dwZone;
    }

    unsigned long FindChild(unsigned long dwNode, unsigned long dwZone) const
    {
        for (unsigned long dwChild : aNodes[dwNode].aChildren)
            if (aNodes[dwChild].dwZone == dwZone)
                return dwChild;
        return NoNode;
    }

    unsigned long CurrentNode() const { return aOpen.empty() ? 0 : aOpen.back().dwNode; }

    Result Begin(const char* lpName)
    {
        // Refused begins are counted so that the ends belonging to them do not close real zones.
        // With 256 zones open, the next Begin fails and sets dwOverflow to 1, and the next End
        // only takes it back to 0.
        if (aOpen.size() >= MaxOpenZones)
        {
            ++dwOverflow;
            return Res_Error;
        }
        unsigned long dwZone = FindZoneOfCall(lpName);
        if (dwZone == NoNode)
        {
            SZone kZone;
            kZone.kName = lpName;
            kZone.qwSelf = 0;
            aZones.push_back(kZone);
            dwZone = static_cast<unsigned long>(aZones.size() - 1);
        }
        unsigned long dwParent = CurrentNode();
        unsigned long dwNode = FindChild(dwParent, dwZone);
        if (dwNode == NoNode)
        {
            SNode kNode;
            kNode.dwZone = dwZone;
            kNode.dwParent = dwParent;
            aNodes.push_back(kNode);
            dwNode = static_cast<unsigned long>(aNodes.size() - 1);
            // The parent is reached by index after the push_back, which may have moved all nodes;
            // a reference taken earlier could dangle.
            aNodes[dwParent].aChildren.push_back(dwNode);
        }
        SOpen kOpen;
        kOpen.dwNode = dwNode;
        // Read after the lookups, so their cost stays out of this zone's time.
        kOpen.qwStart = Now();
        aOpen.push_back(kOpen);
        return Res_Ok;
    }

    // The stack must not be empty. The entry is popped first, so the search for an outer call of
    // the same zone further down does not find the call being closed.
    void CloseTop(long long qwNow)
    {
        SOpen kOpen = aOpen.back();
        aOpen.pop_back();
        long long qwElapsed = qwNow - kOpen.qwStart;
        // A clock that steps back counts as no time instead of lowering the totals.
        if (qwElapsed < 0)
            qwElapsed = 0;
        SNode& kNode = aNodes[kOpen.dwNode];
        ++kNode.kNow.dwCalls;
        kNode.kNow.qwTotal += qwElapsed;
        // Only the direct parent is charged. If A takes 10 ms, B inside it 4 ms and C inside B 1
        // ms, A gets 4 ms of child time and B gets 1 ms, which leaves self times of 6, 3 and 1 ms.
        // Nothing is added to the root.
        if (kNode.dwParent != 0)
            aNodes[kNode.dwParent].kNow.qwChildren += qwElapsed;

        // A zone that calls itself (directly or further down) counts its
        // outermost call only in its total, so the total stays wall time.
        SZone& kZone = aZones[kNode.dwZone];
        ++kZone.kNow.dwCalls;
        int bNested = 0;
        for (const SOpen& kOuter : aOpen)
            if (aNodes[kOuter.dwNode].dwZone == kNode.dwZone)
                bNested = 1;
        // If A runs 10 ms and calls itself for 6 ms of that, the zone shows 2 calls and a total of
        // 10 ms, not 16. The two nodes still keep 10 and 6 ms.
        if (!bNested)
            kZone.kNow.qwTotal += qwElapsed;
    }

    // Without a name it closes the innermost zone. With a name it closes the innermost open zone
    // of that name and everything still open inside it. A name that is not open gives Res_Error
    // and closes nothing.
    Result End(const char* lpName)
    {
        // Comes first, whatever the name, because the latest begins are the ones that were
        // refused.
        if (dwOverflow)
        {
            --dwOverflow;
            return Res_Ok;
        }
        if (aOpen.empty())
            return Res_Error;
        size_t uDepth = aOpen.size(); // zones to close
        if (lpName)
        {
            unsigned long dwZone = FindZoneOfCall(lpName);
            uDepth = 0;
            for (size_t i = aOpen.size(); i > 0 && dwZone != NoNode; --i)
                if (aNodes[aOpen[i - 1].dwNode].dwZone == dwZone)
                {
                    uDepth = i;
                    break;
                }
            if (!uDepth)
                return Res_Error;
        }
        long long qwNow = Now();
        // uDepth is the position of the target counted from the bottom of the stack. With 5 zones
        // open and the target at 2, four are closed and one stays. All share one end time, so
        // forgotten inner zones end together with the target.
        while (aOpen.size() >= uDepth && !aOpen.empty())
            CloseTop(qwNow);
        return Res_Ok;
    }

    // Ends the period: the counters move into the shown figures and start again from zero. Open
    // zones stay on the stack, and their time counts in the period in which they close.
    Result Update()
    {
        int bAnyZone = 0;
        for (SZone& kZone : aZones)
            kZone.qwSelf = 0;
        // Starts at 1 to leave out the root, whose dwZone is not a valid index.
        for (size_t i = 1; i < aNodes.size(); ++i)
        {
            SNode& kNode = aNodes[i];
            long long qwSelf = kNode.kNow.qwTotal - kNode.kNow.qwChildren;
            // A node still open may already hold child time without a total of its own: total 0
            // and children 4 ms would give -4 ms, which is shown as 0.
            if (qwSelf < 0)
                qwSelf = 0;
            kNode.kLast.Take(kNode.kNow.dwCalls, Seconds(qwSelf), Seconds(kNode.kNow.qwTotal));
            aZones[kNode.dwZone].qwSelf += qwSelf;
            kNode.kNow = SCounting();
        }
        for (SZone& kZone : aZones)
        {
            if (kZone.kNow.dwCalls)
                bAnyZone = 1;
            // Taken for zones without calls too, so they stay in the table with zeros and their
            // average fades.
            kZone.kLast.Take(kZone.kNow.dwCalls, Seconds(kZone.qwSelf), Seconds(kZone.kNow.qwTotal));
            kZone.kNow = SCounting();
        }
        ++dwUpdates;
        bLastHadZones = bAnyZone;
        return Res_Ok;
    }

    std::string ZoneTable() const
    {
        std::string kText;
        Append(kText, "%-40s %8s %10s %10s %10s\n", "zone", "calls", "self ms", "total ms", "avg ms");
        for (const SZone& kZone : aZones)
            AppendRow(kText, kZone.kName, kZone.kLast);
        return kText;
    }

    // Writes the nodes depth first, with two spaces of indent for each level, and children in
    // order of first use.
    void NodeRows(std::string& kText, unsigned long dwNode, unsigned long dwDepth) const
    {
        for (unsigned long dwChild : aNodes[dwNode].aChildren)
        {
            const SNode& kNode = aNodes[dwChild];
            std::string kLabel(dwDepth * 2, ' ');
            kLabel += aZones[kNode.dwZone].kName;
            AppendRow(kText, kLabel, kNode.kLast);
            // Begin refuses to go deeper than MaxOpenZones, so this test bounds the recursion
            // without hiding rows.
            if (dwDepth < MaxOpenZones)
                NodeRows(kText, dwChild, dwDepth + 1);
        }
    }

    std::string NodeTable() const
    {
        std::string kText;
        Append(kText, "%-40s %8s %10s %10s %10s\n", "call tree", "calls", "self ms", "total ms", "avg ms");
        NodeRows(kText, 0, 0);
        return kText;
    }

    // Walks from the root, one part at a time: "frame/draw" finds the zone "frame" below the root,
    // then "draw" below that node. The path must start at an outermost zone. A closing slash is
    // ignored, and an empty path gives NoNode because the root is not a result.
    unsigned long FindNode(const char* lpPath) const
    {
        unsigned long dwNode = 0;
        const char* lpPart = lpPath;
        while (*lpPart)
        {
            const char* lpSlash = strchr(lpPart, '/');
            std::string kName = lpSlash ? std::string(lpPart, lpSlash - lpPart) : std::string(lpPart);
            unsigned long dwZone = FindZone(kName.c_str());
            if (dwZone == NoNode)
                return NoNode;
            dwNode = FindChild(dwNode, dwZone);
            if (dwNode == NoNode)
                return NoNode;
            if (!lpSlash)
                break;
            lpPart = lpSlash + 1;
        }
        return dwNode == 0 ? NoNode : dwNode;
    }

    CSys_Timer kClock;
    // Only grows: nodes and the name cache hold indexes into it, so removing or reordering zones
    // would make them point to the wrong ones.
    std::vector<SZone> aZones;
    std::unordered_map<const char*, unsigned long> kZoneOfName; // see FindZoneOfCall
    std::vector<SNode> aNodes;
    std::vector<SOpen> aOpen;
    unsigned long dwOverflow;
    unsigned long dwUpdates;
    int bLastHadZones;
};

// --- CSys_ProfilerSystem ------------------------------------------------------

// The zone bookkeeping is made at the first zone call. It holds only standard
// containers and, for the process-wide profiler, lives as long as the process,
// so it is not one of the counted engine objects.
CSys_ProfilerSystem::CSys_ProfilerSystem()
    : lpZones(nullptr), bRecording(1), dwSkippedZones(0), dwLastSkippedZones(0)
{
}

CSys_ProfilerSystem::~CSys_ProfilerSystem() { delete lpZones; }

// The timer restarts at each successful call, so a time taken without StartProfile runs from the
// moment the entry was fetched.
CSys_ProfilerSystem::SProfileInfo* CSys_ProfilerSystem::GetProfileInfo(const wchar_t* lpPath)
{
    SProfileInfo* lpInfo = kTree.CreateKey(lpPath, 1, nullptr);
    if (lpInfo)
        lpInfo->kTimer.Reset();
    return lpInfo;
}

// Empty names are refused here, before the bookkeeping is made.
Result CSys_ProfilerSystem::BeginZone(const char* lpName)
{
    if (!lpName || !*lpName)
        return Res_Error;
    if (!lpZones)
        lpZones = new CSys_ProfilerZones;
    return lpZones->Begin(lpName);
}

Result CSys_ProfilerSystem::EndZone(const char* lpName)
{
    if (!lpZones)
        return Res_Error;
    return lpZones->End(lpName);
}

// Makes the bookkeeping even if no zone was ever begun, so the update count also covers periods
// without zones. The skipped count moves to the last period and starts again.
Result CSys_ProfilerSystem::UpdateZones()
{
    dwLastSkippedZones = dwSkippedZones;
    dwSkippedZones = 0;
    if (!lpZones)
        lpZones = new CSys_ProfilerZones;
    return lpZones->Update();
}

// True only when at least one zone was closed in the last finished period; zones that are still
// open do not count.
int CSys_ProfilerSystem::HasZoneData() const { return lpZones && lpZones->dwUpdates && lpZones->bLastHadZones; }

// Open zones are dropped as well, so an EndZone that belongs to one of them gives Res_Error as
// long as no new zone is open.
Result CSys_ProfilerSystem::ResetZones()
{
    delete lpZones;
    lpZones = nullptr;
    dwSkippedZones = dwLastSkippedZones = 0;
    return Res_Ok;
}

unsigned long CSys_ProfilerSystem::GetZoneTable(char* lpBuffer, unsigned long dwSize) const
{
    // Stands in while no bookkeeping exists, so the caller gets the heading line and no rows.
    CSys_ProfilerZones kEmpty;
    return CopyText((lpZones ? lpZones : &kEmpty)->ZoneTable(), lpBuffer, dwSize);
}

unsigned long CSys_ProfilerSystem::GetNodeTable(char* lpBuffer, unsigned long dwSize) const
{
    CSys_ProfilerZones kEmpty;
    return CopyText((lpZones ? lpZones : &kEmpty)->NodeTable(), lpBuffer, dwSize);
}

// Reads the last finished period, so a zone begun since then is found but shows zeros until the
// next update. On Res_Error the output is left untouched.
Result CSys_ProfilerSystem::GetZoneStatistics(const char* lpName, SZoneStatistics* lpStatistics) const
{
    if (!lpZones || !lpName || !lpStatistics)
        return Res_Error;
    unsigned long dwZone = lpZones->FindZone(lpName);
    if (dwZone == NoNode)
        return Res_Error;
    Fill(lpStatistics, lpZones->aZones[dwZone].kLast);
    return Res_Ok;
}

Result CSys_ProfilerSystem::GetNodeStatistics(const char* lpPath, SZoneStatistics* lpStatistics) const
{
    if (!lpZones || !lpPath || !lpStatistics)
        return Res_Error;
    unsigned long dwNode = lpZones->FindNode(lpPath);
    if (dwNode == NoNode)
        return Res_Error;
    Fill(lpStatistics, lpZones->aNodes[dwNode].kLast);
    return Res_Ok;
}

unsigned long CSys_ProfilerSystem::GetNumZones() const
{
    return lpZones ? static_cast<unsigned long>(lpZones->aZones.size()) : 0;
}

// Leaves out the root, which the constructor always adds, so the subtraction cannot wrap.
unsigned long CSys_ProfilerSystem::GetNumNodes() const
{
    return lpZones ? static_cast<unsigned long>(lpZones->aNodes.size() - 1) : 0;
}

// Begins refused at the limit are not included, so the result never exceeds 256.
unsigned long CSys_ProfilerSystem::GetOpenDepth() const
{
    return lpZones ? static_cast<unsigned long>(lpZones->aOpen.size()) : 0;
}

unsigned long CSys_ProfilerSystem::GetNumUpdates() const { return lpZones ? lpZones->dwUpdates : 0; }

// The object is made at the first call and shared by all callers, who must not delete it.
CSys_ProfilerSystem* Sys_GetProfiler()
{
    static CSys_ProfilerSystem kProfiler;
    return &kProfiler;
}
