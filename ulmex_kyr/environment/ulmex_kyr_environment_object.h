// The mix-in through which the parts of a level reach the level's
// environment (its sector table, ambients, days and weather). It holds a
// pointer it does not own; the level sets it once the environment exists.
#pragma once

#include "core_api.h"

class CKyr_Environment;

class CKyr_EnvironmentObject
{
public:
    CKyr_EnvironmentObject() : lpEnvironment(nullptr) {}

    Result SetEnvironment(CKyr_Environment* lpEnv)
    {
        lpEnvironment = lpEnv;
        return Res_Ok;
    }
    CKyr_Environment* GetEnvironment() const { return lpEnvironment; }

protected:
    CKyr_Environment* lpEnvironment;
};
