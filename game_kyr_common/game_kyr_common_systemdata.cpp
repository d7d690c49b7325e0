/*
 * Holds one untyped pointer that assignment shares between records and destruction leaves alone.
 */
#include "game_kyr_common_systemdata.h"

CKyrCommon_SystemData::CKyrCommon_SystemData() : lpData(nullptr) {}

CKyrCommon_SystemData::~CKyrCommon_SystemData() {}

CKyrCommon_SystemData& CKyrCommon_SystemData::operator=(const CKyrCommon_SystemData& kOther)
{
    lpData = kOther.lpData;
    return *this;
}
