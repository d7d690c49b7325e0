// A small tree of named timers, and the zone profiler the frame and the
// world time their work with.
#pragma once

#include "core_api.h"
#include "core_file_parser.h"
#include "core_file_saver.h"
#include "core_system_string.h"
#include "core_system_timer.h"
#include "core_templates.h"
#include "core_templates_tree.h"

class CSys_ProfilerZones;

class CORE_API CSys_ProfilerSystem
{
public:
    struct CORE_API SProfileInfo
    {
        SProfileInfo() : fTime(0) {}
        Result StartProfile();
        // Stores the seconds since StartProfile as the entry's time.
        Result EndProfile();
        Result Load(CFile_Parser*, CFile_IOCallback*) { return Res_Ok; }
        Result Save(CFile_Saver*) { return Res_Ok; }
        Result LoadFromFile(const wchar_t*) { return Res_Ok; }
        Result SaveToFile(const wchar_t*) { return Res_Ok; }

        float fTime;
        CSys_Timer kTimer;
    };

    // What one zone (all its calls, wherever they nest) or one node (the zone
    // at one place of the call tree) measured. The "last" values are those of
    // the frame closed by the latest UpdateZones; fAverage is a running
    // average of the total over the updates.
    struct SZoneStatistics
    {
        unsigned long dwCalls;
        float fSelf;  // seconds spent in the zone but not in zones nested in it
        float fTotal; // seconds from begin to end, nested zones included
        float fAverage;
    };

    CSys_ProfilerSystem();
    ~CSys_ProfilerSystem();
    CSys_ProfilerSystem(const CSys_ProfilerSystem&) = delete;
    CSys_ProfilerSystem& operator=(const CSys_ProfilerSystem&) = delete;

    // The entry at lpPath below the current folder, created with any missing
    // folders; its timer is reset. Null when it cannot be created.
    SProfileInfo* GetProfileInfo(const wchar_t* lpPath);
    TTree<SProfileInfo>* GetTree() { return &kTree; }

    // --- Zones ---------------------------------------------------------------
    // Zones are named timers that nest: BeginZone opens the zone as a child of
    // the zone open now (the call tree has one node per zone and place), and
    // EndZone closes it. Zone names are ASCII; the profiler keeps its own copy.
    // One thread only (the main thread). Timings never feed back into callers.
    //
    // BeginZone: Res_Error for a null or empty name, and when 256 zones are
    // already open (that begin is then counted as an overflow, and the next
    // EndZone takes it back without closing anything).
    Result BeginZone(const char* lpName);
    // Closes the innermost open zone. With a name, the zone of that name is
    // closed together with every zone opened inside it and left open (ends that
    // were forgotten); Res_Error and nothing closed when no open zone has that
    // name or none is open.
    Result EndZone(const char* lpName = nullptr);
    // The per-frame update: what the zones measured since the last update
    // becomes their "last" values, and the counting starts again. Zones still
    // open go on and are counted in the frame in which they end.
    Result UpdateZones();
    // 1 when an update has run and some zone ran in the frame it closed.
    int HasZoneData() const;
    // Forgets every zone, node and update (open zones too).
    Result ResetZones();

    // The tables as ASCII text, one line per zone or node, each line ended by
    // '\n'. The zone table lists the zones in order of first use, the node
    // table the call tree depth first, children indented two spaces per level.
    // Both write at most dwSize characters including the terminating NUL
    // (nothing for a null buffer) and return the length of the whole text
    // without the NUL, so a caller can size its buffer with a first call.
    unsigned long GetZoneTable(char* lpBuffer, unsigned long dwSize) const;
    unsigned long GetNodeTable(char* lpBuffer, unsigned long dwSize) const;

    // The statistics of the zone of that name, or of the node at the path of
    // zone names separated by '/' from the top ("Frame/SystemMainLoop").
    // Res_Error when there is no such zone or node.
    Result GetZoneStatistics(const char* lpName, SZoneStatistics* lpStatistics) const;
    Result GetNodeStatistics(const char* lpPath, SZoneStatistics* lpStatistics) const;
    unsigned long GetNumZones() const;
    unsigned long GetNumNodes() const;
    unsigned long GetOpenDepth() const;
    unsigned long GetNumUpdates() const;

    // --- Recording -----------------------------------------------------------
    // While the profiler is not recording, a scoped zone (CSys_ProfileZone) is
    // neither timed nor listed: it costs a test and a count, where a timed
    // zone costs two clock reads and its bookkeeping. Zones begun with
    // BeginZone are timed either way. The count of the scoped zones left out
    // in the frame closed by the latest UpdateZones tells whether that frame's
    // tables are complete. A profiler records from its construction.
    Result SetRecording(int bOn)
    {
        bRecording = bOn ? 1 : 0;
        return Res_Ok;
    }
    int IsRecording() const { return bRecording; }
    void CountSkippedZone() { ++dwSkippedZones; }
    unsigned long GetNumSkippedZones() const { return dwLastSkippedZones; }

private:
    TTree<SProfileInfo> kTree;
    CSys_ProfilerZones* lpZones; // made at the first zone call
    int bRecording;
    unsigned long dwSkippedZones;     // since the latest update
    unsigned long dwLastSkippedZones; // in the frame the latest update closed
};

// The process-wide zone profiler of the engine's frame and the world.
CORE_API CSys_ProfilerSystem* Sys_GetProfiler();

// Opens a zone of a profiler (the process-wide one unless given) for the
// lifetime of the object, when the profiler is recording; otherwise only
// counts the zone as left out. A zone that was opened is closed even when
// the recording stops inside it.
class CSys_ProfileZone
{
public:
    explicit CSys_ProfileZone(const char* lpName, CSys_ProfilerSystem* lpOf = Sys_GetProfiler())
        : lpProfiler(lpOf), lpZoneName(lpName)
    {
        if (lpProfiler->IsRecording())
            lpProfiler->BeginZone(lpName);
        else
        {
            lpProfiler->CountSkippedZone();
            lpProfiler = nullptr;
        }
    }
    ~CSys_ProfileZone()
    {
        if (lpProfiler)
            lpProfiler->EndZone(lpZoneName);
    }
    CSys_ProfileZone(const CSys_ProfileZone&) = delete;
    CSys_ProfileZone& operator=(const CSys_ProfileZone&) = delete;

private:
    CSys_ProfilerSystem* lpProfiler; // null when the zone was left out
    const char* lpZoneName;
};

class CORE_API CSys_ProfilerSystem_Object
{
public:
    CSys_ProfilerSystem_Object() : lpProfilerSystem(nullptr) {}
    Result SetProfilerSystem(CSys_ProfilerSystem* lp)
    {
        lpProfilerSystem = lp;
        return Res_Ok;
    }
    CSys_ProfilerSystem* GetProfilerSystem() const { return lpProfilerSystem; }

protected:
    CSys_ProfilerSystem* lpProfilerSystem;
};
