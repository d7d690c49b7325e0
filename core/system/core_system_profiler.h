// A small tree of named timers.
#pragma once

#include "core_api.h"
#include "core_file_parser.h"
#include "core_file_saver.h"
#include "core_system_string.h"
#include "core_system_timer.h"
#include "core_templates.h"
#include "core_templates_tree.h"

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

    // The entry at lpPath below the current folder, created with any missing
    // folders; its timer is reset. Null when it cannot be created.
    SProfileInfo* GetProfileInfo(const wchar_t* lpPath);
    TTree<SProfileInfo>* GetTree() { return &kTree; }

private:
    TTree<SProfileInfo> kTree;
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
