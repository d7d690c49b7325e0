// CKyr_EnvironmentEditor: the ambient tool's model, wired to the world's map
// description and environment before the world loads. This holds what the
// shell wires; the ambient and region tools add their editing.
//
// Main thread only. Not copyable.
#pragma once

#include "core_api.h"

class CKyr_Environment;
class CKyr_WorldInitData;

class CKyr_EnvironmentEditor
{
public:
    CKyr_EnvironmentEditor() = default;
    ~CKyr_EnvironmentEditor() = default;
    CKyr_EnvironmentEditor(const CKyr_EnvironmentEditor&) = delete;
    CKyr_EnvironmentEditor& operator=(const CKyr_EnvironmentEditor&) = delete;

    Result SetWorldInitData(CKyr_WorldInitData* lpData)
    {
        lpWorldInitData = lpData;
        return Res_Ok;
    }
    Result SetEnvironment(CKyr_Environment* lpNewEnvironment)
    {
        lpEnvironment = lpNewEnvironment;
        return Res_Ok;
    }
    CKyr_Environment* GetEnvironment() const { return lpEnvironment; }

private:
    CKyr_WorldInitData* lpWorldInitData = nullptr;
    CKyr_Environment* lpEnvironment = nullptr;
};
