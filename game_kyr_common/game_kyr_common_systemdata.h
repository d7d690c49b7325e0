// The game-wide record of the shared library: one untyped pointer, null
// after construction, which the record neither owns nor reads.
#pragma once

#include "game_kyr_common_api.h"

class GAME_KYR_COMMON_API CKyrCommon_SystemData
{
public:
    CKyrCommon_SystemData();
    ~CKyrCommon_SystemData();
    CKyrCommon_SystemData(const CKyrCommon_SystemData& kOther) = default;
    // Copies the pointer.
    CKyrCommon_SystemData& operator=(const CKyrCommon_SystemData& kOther);

    void* GetData() const { return lpData; }
    void SetData(void* lpValue) { lpData = lpValue; }

private:
    void* lpData;
};
