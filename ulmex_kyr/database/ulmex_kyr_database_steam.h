// The Steam statistics and achievements: 143 statistics and 143
// achievements, one per achievement counter, and the free functions through
// which the game reaches the Steamworks client library.
//
// steam_api64.dll is loaded by InitializeSteam from the program's own folder
// or the system folder (never the working folder) and its entry points are
// looked up by name. Without it, or when its start-up fails, no statistics
// object exists: every function below answers its "no objects" value and
// the counters live in the player's progress record. Callbacks run on the
// calling thread inside SteamMoveTime; everything here is main-thread only.
//
// The callback handlers report to the debugger output (OutputDebugStringW),
// not to the log: "Received stats and achievements from Steam\n",
// "RequestStats - failed, %d\n", "StoreStats - success\n", "StoreStats -
// some failed to validate\n" (then the table is read back), "StoreStats -
// failed, %d\n", "Stored stats for Steam\n", "StatsStored - failed, %d\n",
// "Stored Achievement for Steam\n". Callbacks of another game id are
// ignored.
#pragma once

#include "ulmex_kyr_api.h"

// Statistic kinds.
enum
{
    Kyr_SteamStatInt = 0,
    Kyr_SteamStatFloat = 1,
    Kyr_SteamStatAverageRate = 2,
};

struct SKyr_SteamStat
{
    int iId;
    int iType; // Kyr_SteamStat...
    const char* lpApiName;
    int iValue;
    float fValue;
    float fRateCount;    // the count gathered since the game started
    float fRateDuration; // the play time the count covers
};

struct SKyr_SteamAchievement
{
    int iId;
    const char* lpApiName; // the id's digits
    char szName[128];      // the unlock name until Steam gives its display name
    char szDescription[256];
    unsigned char bAchieved;
};

// The process's two tables, indexed by counter 0 ... 142.
ULMEX_KYR_API SKyr_SteamStat* Kyr_GetSteamStats();
ULMEX_KYR_API SKyr_SteamAchievement* Kyr_GetSteamAchievements();
// The name under which counter 0 ... 142 unlocks its achievement ("Ach" and
// the statistic's name, with a few exceptions); null past 142.
ULMEX_KYR_API const char* Kyr_GetSteamUnlockName(unsigned long dwCounter);

// 1 when steam_api64.dll was found and SteamAPI_Init succeeded, else 0.
ULMEX_KYR_API Result InitializeSteam();
// Creates the statistics and achievements objects (each asks Steam for the
// current statistics when the user is logged on). Res_Ok.
ULMEX_KYR_API Result InitializeSteamStats();
// Delivers pending callbacks. Res_Ok.
ULMEX_KYR_API Result SteamMoveTime();
// 1 when the statistics object exists and the request was issued.
ULMEX_KYR_API Result SteamRequestStats();
// 1 when the statistics object exists, the statistics were received and
// Steam stored them; 0 otherwise (values set before Steam answered are not
// sent).
ULMEX_KYR_API Result SteamStoreStats();
// The integer value; -1 past 142.
ULMEX_KYR_API int SteamReadStat(unsigned long dwCounter);
// Sets the integer value in the table (sent at the next store); 0 past 142.
ULMEX_KYR_API Result SteamWriteStat(unsigned long dwCounter, int iValue);
// Unlocks the counter's achievement unless Steam has it already (then
// nothing is set or stored); 0 without the achievements object, else 1.
ULMEX_KYR_API Result SteamSolveAchievement(unsigned long dwCounter);
// One log line per statistic: "stat %2d: %30S, value: %d". Res_Ok.
ULMEX_KYR_API Result SteamOutputStats();
// 1 when the statistics object exists.
ULMEX_KYR_API int IsSteamActivated();
// Deletes both objects (their callbacks unregistered). Res_Ok.
ULMEX_KYR_API Result DeInitializeSteamStats();
// Shuts Steamworks down (the library stays loaded: the game deletes the
// statistics objects after this call). Res_Ok.
ULMEX_KYR_API Result DeInitializeSteam();
