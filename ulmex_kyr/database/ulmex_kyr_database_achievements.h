// The achievement counters 0 ... 142 (one index space for the player's
// progress record, the Steam statistics and the Steam achievements): the
// maximum of every counter and the creature templates whose kills feed
// counters 7 ... 75.
#pragma once

#include "ulmex_kyr_api.h"

enum
{
    Kyr_NumAchievementCounters = 143,
    Kyr_FirstKillCounter = 7,
    Kyr_NumKillCounters = 69, // counters 7 ... 75
};

// The counter's maximum (200 for the kill counters, 1000000 for 141, ...);
// 1 for a counter the table does not list, also past 142.
ULMEX_KYR_API unsigned long Kyr_GetMaxAchievementPoints(unsigned long dwCounter);
// The kill counter whose template has exactly this path (CompareStrings);
// 0xFFFFFFFF for any other path and for null.
ULMEX_KYR_API unsigned long Kyr_GetKillAchievementCounter(const wchar_t* lpFile);
// The full path of kill counter 7 ... 75; null for any other counter.
ULMEX_KYR_API const wchar_t* Kyr_GetKillAchievementPath(unsigned long dwCounter);
