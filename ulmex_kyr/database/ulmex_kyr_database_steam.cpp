// The Steam statistics: the two tables, the statistics and achievements
// objects with their callback handlers, and the free functions. The client
// library is loaded at InitializeSteam; its callbacks run inside
// SteamMoveTime on the main thread, which alone touches the tables.
#include "ulmex_kyr_database_steam.h"

#include "ulmex_kyr_database_achievements.h"

#include "core_file_saver.h"
#include "core_system_loglevels.h"

#include "steam_local.h"

#include <windows.h>

#include <cstdio>
#include <cstring>

namespace
{
// Length of the name list and of the arrays in STables. It has to match the number of names below:
// a larger value would leave null pointers at the end of the list, which the table constructor
// passes to snprintf.
const int s_iNumRecords = Kyr_NumAchievementCounters;

// The position in this list is the counter number, so the order is part of the contract: the index
// cases in FillUnlockName and the ranges in s_kIdRanges both rely on it. Inserting a name in the
// middle shifts the names of the counters after it.
const char* const s_lpStatNames[s_iNumRecords] = {
    "CombatMasterOfBlades",
    "CombatMasterOfMaces",
    "CombatMasterOfAxes",
    "CombatMasterOfPolearms",
    "CombatKiller",
    "CombatSurvivor",
    "CombatDestroyer",
    "SpiderHVanquisherOfDarkness",
    "SpiderHConquerorOfDarkness",
    "SpiderHDestroyerOfTheDeep",
    "SpiderHCaveBrood",
    "SpiderHTormentorsDoom",
    "SpiderHRareBreed",
    "SpiderHTormentorsOfTheDeep",
    "ElementHTheyBurrow",
    "ElementHSkinHardAsStone",
    "ElementHCousinsOfStoneAndEarth",
    "ElementHUnbreakable",
    "ElementHInTheDarkOfTheColdNight",
    "ElementHDeathToFrost",
    "ElementHIceRunsThroughTheirVeins",
    "ElementHFireRunsThroughTheirVeins",
    "ElementHTheyGlowInTheDark",
    "ElementHOneWithTheFire",
    "ElementHVolcanoDwellers",
    "DeertHDeertHunter",
    "DeertHCorruption",
    "DeertHEvenSmallOnesAreDangerous",
    "DeertHMorningInTheMountains",
    "DeertHMountainEqualsDeath",
    "DeertHMountainHordes",
    "AnimalHTheWayOfTheWolf",
    "AnimalHTheWayOfTheBear",
    "AnimalHYounglings",
    "AnimalHBlackDeath",
    "AnimalHOneWithTheNature",
    "AnimalHAndMoreYounglings",
    "AnimalHSoulOfTheBear",
    "AnantaHTheEyeOfAnanta",
    "AnantaHDistantCousins",
    "AnantaHKillThemFromDistance",
    "AnantaHSkinMadeOfIron",
    "AnantaHEvenInPeacefulPlaces",
    "NRHNightHuntForNightriders",
    "NRHBloodsuckers",
    "NRHChildrenOfTheNight",
    "NRHGreatestEnemies",
    "NRHHordesOfDarkness",
    "NRHChildrenOfDarkness",
    "NRHVampires",
    "RakheanHSimpleEnoughI",
    "RakheanHSimpleEnoughII",
    "RakheanHHungryHorde",
    "RakheanHStinkyAndSmellyToo",
    "RakheanHDerelictDerilicts",
    "RakheanHFoesFromForests",
    "RakheanHHuntForRakheans",
    "RakheanHRavenousBeasts",
    "RakheanHCorruptionRunsThroughThem",
    "RakheanHDomesticatedNot",
    "SkittlerHEvenYoungAreDangerous",
    "SkittlerHTheyHaveSpines",
    "SkittlerHMostDangerousFoes",
    "SkittlerHCannonFodder",
    "SkittlerHWanderersFoes",
    "SkittlerHArrowInTheKneeKillsThem",
    "SkittlerHYoungSkittlersEverywhere",
    "VarrHWarsOfVarrs",
    "VarrHHuntForVarcas",
    "VarrHVarrlusesEverywhere",
    "VarrHAncientMonsterHunt",
    "VarrHSmallerButStillBig",
    "ZombieHDeadMenWalking",
    "ZombieHCrumblingOrNot",
    "ZombieHNowTheyHaveFire",
    "KolpiaHKolpiaHunter",
    "VanquisherMasterArcher",
    "VanquisherSafariForEveryone",
    "VanquisherWizardsFoes",
    "VanquisherPredators",
    "VanquisherDeadliestOfEnemies",
    "VanquisherCaveDwellers",
    "VanquisherTidesComeToLife",
    "VanquisherFastAndFurious",
    "VanquisherHuntForTheLivingDead",
    "ExplorationProtectorOfNorth",
    "ExplorationProtectorOfWest",
    "ExplorationGuardian",
    "ExplorationOracle",
    "ExplorationSeer",
    "ExplorationProphet",
    "ExplorationHistorian",
    "ExplorerOfFeronI",
    "ExplorerOfFeronII",
    "ExplorerOfSuraia",
    "ExplorerOfKorovia",
    "ExplorerOfArdan",
    "ExplorerOfFarau",
    "ExplorerOfGerota",
    "ExplorerOfMyndra",
    "ExplorerOfSuramarI",
    "ExplorerOfSuramarII",
    "ExplorerOfKoshk",
    "ExplorerOfUngoras",
    "ExplorerOfSilistra",
    "ExplorerOfTharn",
    "ExplorerOfRecea",
    "SeekerOfKnowledge",
    "DeadButKicking",
    "HeavyDrinker",
    "Eater",
    "Faithless",
    "PersistentAdventurer",
    "StrongestAmongUs",
    "FastestManAlive",
    "HealthiestOfAll",
    "SmartestPersonInTheRoom",
    "PersuasionIsEasy",
    "PHCarpetMaster",
    "PHNotEnoughTables",
    "PHWeaponsForAll",
    "PHWeNeedMoreStorage",
    "PHShelfThis",
    "PHStatueOfStone",
    "PHHuntersTrophies",
    "PHSomethingToRead",
    "PHAndSomeplaceToRest",
    "PHToMakeItPrettier",
    "PHLeaderOfThePack",
    "CraftsmanshipArmorer",
    "CraftsmanshipCook",
    "CraftsmanshipHerbalist",
    "CraftsmanshipJewelcrafter",
    "CraftsmanshipLeatherworker",
    "CraftsmanshipMetalworker",
    "CraftsmanshipWeaponsmith",
    "MiscAcolyteOfPerun",
    "MiscAcolyteOfSvarog",
    "MiscAcolyteOfVeles",
    "MiscMerchant",
    "MiscLocksmith",
    "MiscRichGuy",
    "MiscSpellcrafter",
};

// Counter ranges and the id of their first counter (no counter has id 117).
struct SIdRange
{
    int iFirst;
    // Inclusive, as the <= in IdOfCounter shows.
    int iLast;
    int iFirstId;
};
// Sorted by counter, without gaps from 0 to 142; the ids do not rise in step. Counters 7 ... 84
// take ids 22 ... 99, while 85 ... 91 go back to 8 ... 14.
const SIdRange s_kIdRanges[] = {{0, 6, 1},       {7, 84, 22},     {85, 91, 8},    {92, 108, 100}, {109, 110, 118},
                                {111, 111, 144}, {112, 128, 120}, {129, 135, 15}, {136, 142, 137}};

// The id is the range's first id plus the distance from the range's first counter. Counter 90
// falls in {85, 91, 8} and gives 8 + 90 - 85 = 13; counter 130 falls in {129, 135, 15} and gives
// 16.
int IdOfCounter(int iCounter)
{
    for (const SIdRange& k : s_kIdRanges)
        if (iCounter >= k.iFirst && iCounter <= k.iLast)
            return k.iFirstId + iCounter - k.iFirst;
    // Reached only for a counter outside the ranges, below 0 or above 142.
    return 0;
}

// The tables, filled once on first use.
struct STables
{
    // Holds the values last read from Steam or written by SteamWriteStat; StoreStats sends them
    // from here.
    SKyr_SteamStat kStats[s_iNumRecords];
    SKyr_SteamAchievement kAchievements[s_iNumRecords];
    // The ids as decimal text. Three digits and the terminator fit in 8 characters. The
    // achievement records point into this array, so the structure must stay where it was built; a
    // copy would still point into the first one.
    char szApiNames[s_iNumRecords][8];
    char szUnlockNames[s_iNumRecords][96];

    // Fills both tables in one pass, so record i of each belongs to counter i. A statistic is
    // keyed by its name from the list, an achievement record by its id as text. Values start at 0
    // until Steam answers.
    STables()
    {
        for (int i = 0; i < s_iNumRecords; ++i)
        {
            const int iId = IdOfCounter(i);
            kStats[i] = {iId, Kyr_SteamStatInt, s_lpStatNames[i], 0, 0.0f, 0.0f, 0.0f};
            std::snprintf(szApiNames[i], sizeof(szApiNames[i]), "%d", iId);
            FillUnlockName(i);
            SKyr_SteamAchievement& k = kAchievements[i];
            // Clears the flag and the description, so the record reads as not achieved with an
            // empty text until the first answer from Steam.
            std::memset(&k, 0, sizeof(k));
            k.iId = iId;
            k.lpApiName = szApiNames[i];
            // A placeholder: the display name from Steam replaces it in
            // CSteamAchievements::OnUserStatsReceived.
            std::snprintf(k.szName, sizeof(k.szName), "%s", szUnlockNames[i]);
        }
    }
    // Builds the name that SetAchievement passes to Steam. Normally it is "Ach" and the
    // statistic's name, so counter 0 gives "AchCombatMasterOfBlades". Counters 41, 85 and 86 have
    // fixed names that differ from their statistic's name.
    void FillUnlockName(int i)
    {
        const char* lpFormat = "Ach%s";
        // The three fixed names contain no %s; snprintf ignores the extra argument.
        if (i == 41)
            lpFormat = "AchAnantaSkinMadeOfIron";
        else if (i == 85)
            lpFormat = "AchExplorationProtectorOfTheNorth";
        else if (i == 86)
            lpFormat = "AchExplorationProtectorOfTheWest";
        else if (i >= 92 && i <= 106)
            lpFormat = "AchExplorer%s";
        // For counters 92 ... 106 the word Explorer appears twice, since the statistic's name
        // already starts with it: counter 92 gives "AchExplorerExplorerOfFeronI". Counter 107 is
        // back to the plain form, "AchSeekerOfKnowledge".
        std::snprintf(szUnlockNames[i], sizeof(szUnlockNames[i]), lpFormat, s_lpStatNames[i]);
    }
};

// Built on the first call, so the tables can be read and written even when Steam was not started.
STables& Tables()
{
    static STables s_kTables;
    return s_kTables;
}

// The client library's entry points, looked up by name.
struct SSteamApi
{
    HMODULE hModule;
    bool (*Init)();
    void (*Shutdown)();
    void (*RunCallbacks)();
    void (*RegisterCallback)(CCallbackBase*, int);
    void (*UnregisterCallback)(CCallbackBase*);
    ISteamUserStats* (*UserStats)();
    ISteamUser* (*User)();
    ISteamUtils* (*Utils)();
};
// Zeroed at start, so each entry is null until Bind sets it. The helpers below test the entry
// before calling it and so work without the library.
SSteamApi s_kApi = {};

// A name the library does not export leaves the entry null. The type F comes from the member, so
// the member's declared signature must match the exported function; the cast checks nothing.
template <class F> void Bind(F& fnEntry, const char* lpName)
{
    fnEntry = reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(s_kApi.hModule, lpName)));
}

// Asks the library for the interface at each use instead of keeping the pointer, so the callers
// have to test for null each time.
ISteamUserStats* UserStats() { return s_kApi.UserStats ? s_kApi.UserStats() : nullptr; }
ISteamUser* User() { return s_kApi.User ? s_kApi.User() : nullptr; }
// 0 when the library or its utilities interface is not available.
AppId_t AppId()
{
    ISteamUtils* lpUtils = s_kApi.Utils ? s_kApi.Utils() : nullptr;
    return lpUtils ? lpUtils->GetAppID() : 0;
}

void DebugLine(const wchar_t* lpFormat, int iValue = 0)
{
    wchar_t szLine[128];
    _snwprintf(szLine, 127, lpFormat, iValue);
    // _snwprintf writes no terminator when the text fills the 127 characters, so the last one is
    // set here.
    szLine[127] = 0;
    OutputDebugStringW(szLine);
}

// Asks for the current statistics when the user is logged on.
bool RequestStats()
{
    ISteamUserStats* lpStats = UserStats();
    ISteamUser* lpUser = User();
    if (!lpStats || !lpUser || !lpUser->BLoggedOn())
        return false;
    // True means only that the request was accepted. The values come later, in the
    // OnUserStatsReceived handlers during SteamMoveTime.
    return lpStats->RequestCurrentStats();
}

// Ties the object to the callback number of its parameter type P. The library keeps the address,
// so the owner has to call Unregister before the callback object goes away.
template <class T, class P> void Register(CCallback<T, P>& kCallback)
{
    if (s_kApi.RegisterCallback)
        s_kApi.RegisterCallback(&kCallback, P::k_iCallback);
}
void Unregister(CCallbackBase& kCallback)
{
    if (s_kApi.UnregisterCallback)
        s_kApi.UnregisterCallback(&kCallback);
}
} // namespace

// ---------------------------------------------------------------------------
// The statistics object
// ---------------------------------------------------------------------------
class CSteamStats
{
public:
    // Registers before requesting, so that the answer finds its handler. The application id is
    // read once here; it is 0 if the library was not initialized before, and the handlers then
    // drop answers for the real game.
    CSteamStats()
        : kReceived(this, &CSteamStats::OnUserStatsReceived), kStored(this, &CSteamStats::OnUserStatsStored),
          dwAppId(AppId()), lpStats(Tables().kStats), iNumStats(s_iNumRecords), bInitialized(false)
    {
        Register(kReceived);
        Register(kStored);
        RequestStats();
    }
    // Must run while the library is still usable, because it unregisters through it; hence
    // DeInitializeSteamStats before DeInitializeSteam.
    ~CSteamStats()
    {
        Unregister(kReceived);
        Unregister(kStored);
    }
    CSteamStats(const CSteamStats&) = delete;
    CSteamStats& operator=(const CSteamStats&) = delete;

    bool StoreStats();
    void OnUserStatsReceived(UserStatsReceived_t* lpCallback);
    void OnUserStatsStored(UserStatsStored_t* lpCallback);

private:
    CCallback<CSteamStats, UserStatsReceived_t> kReceived;
    CCallback<CSteamStats, UserStatsStored_t> kStored;
    AppId_t dwAppId;
    // Points into the shared table and is not owned.
    SKyr_SteamStat* lpStats;
    int iNumStats;
    // Set once the table has been filled from Steam. StoreStats refuses to work before that,
    // otherwise the initial zeros could replace the player's real values.
    bool bInitialized; // the statistics were received
};

// Copies Steam's values into the table. This replaces what SteamWriteStat put there and StoreStats
// has not yet handed over, so new values should be written after the answer has come.
void CSteamStats::OnUserStatsReceived(UserStatsReceived_t* lpCallback)
{
    ISteamUserStats* lpUserStats = UserStats();
    // Answers about another application id are ignored.
    if (!lpUserStats || lpCallback->m_nGameID != dwAppId)
        return;
    if (lpCallback->m_eResult != k_EResultOK)
    {
        DebugLine(L"RequestStats - failed, %d\n", lpCallback->m_eResult);
        return;
    }
    DebugLine(L"Received stats and achievements from Steam\n");
    for (int i = 0; i < iNumStats; ++i)
    {
        SKyr_SteamStat& k = lpStats[i];
        if (k.iType == Kyr_SteamStatInt)
        {
            // Starts from the table's value, so that a GetStat that writes nothing leaves the
            // record as it was.
            int32_t iValue = k.iValue;
            lpUserStats->GetStat(k.lpApiName, &iValue);
            k.iValue = iValue;
        }
        else
            lpUserStats->GetStat(k.lpApiName, &k.fValue);
    }
    bInitialized = true;
}

void CSteamStats::OnUserStatsStored(UserStatsStored_t* lpCallback)
{
    if (lpCallback->m_nGameID != dwAppId)
        return;
    if (lpCallback->m_eResult == k_EResultOK)
        DebugLine(L"StoreStats - success\n");
    else if (lpCallback->m_eResult == k_EResultInvalidParam)
    {
        // Some values were refused: read the table back from Steam.
        DebugLine(L"StoreStats - some failed to validate\n");
        // Passes a made-up successful answer to the normal handler. The game id has to be filled
        // in, or the handler would drop it as another game's.
        UserStatsReceived_t kReadBack = {};
        kReadBack.m_nGameID = dwAppId;
        kReadBack.m_eResult = k_EResultOK;
        OnUserStatsReceived(&kReadBack);
    }
    else
        DebugLine(L"StoreStats - failed, %d\n", lpCallback->m_eResult);
}

// Hands the whole table to the client, then asks it to upload. The result true means the upload
// was started; whether Steam took the values is reported later to OnUserStatsStored. False when no
// answer was received yet.
bool CSteamStats::StoreStats()
{
    ISteamUserStats* lpUserStats = UserStats();
    if (!bInitialized || !lpUserStats)
        return false;
    for (int i = 0; i < iNumStats; ++i)
    {
        SKyr_SteamStat& k = lpStats[i];
        if (k.iType == Kyr_SteamStatInt)
            lpUserStats->SetStat(k.lpApiName, static_cast<int32_t>(k.iValue));
        else if (k.iType == Kyr_SteamStatFloat)
            lpUserStats->SetStat(k.lpApiName, k.fValue);
        else
        {
            // For an average rate Steam gets the count and the duration and works out the average
            // itself; the next line reads that result back into the record.
            lpUserStats->UpdateAvgRateStat(k.lpApiName, k.fRateCount, static_cast<double>(k.fRateDuration));
            lpUserStats->GetStat(k.lpApiName, &k.fValue);
        }
    }
    return lpUserStats->StoreStats();
}

// ---------------------------------------------------------------------------
// The achievements object
// ---------------------------------------------------------------------------
class CSteamAchievements
{
public:
    // Registers for the same two answers as CSteamStats, so one successful request refreshes both
    // tables, each object handling its own.
    CSteamAchievements()
        : kReceived(this, &CSteamAchievements::OnUserStatsReceived),
          kStored(this, &CSteamAchievements::OnUserStatsStored),
          kAchievementStored(this, &CSteamAchievements::OnAchievementStored), dwAppId(AppId()),
          lpAchievements(Tables().kAchievements), iNumAchievements(s_iNumRecords), bInitialized(false)
    {
        Register(kReceived);
        Register(kStored);
        Register(kAchievementStored);
        RequestStats();
    }
    ~CSteamAchievements()
    {
        Unregister(kReceived);
        Unregister(kStored);
        Unregister(kAchievementStored);
    }
    CSteamAchievements(const CSteamAchievements&) = delete;
    CSteamAchievements& operator=(const CSteamAchievements&) = delete;

    bool SetAchievement(const char* lpUnlockName);
    void OnUserStatsReceived(UserStatsReceived_t* lpCallback);
    void OnUserStatsStored(UserStatsStored_t* lpCallback);
    void OnAchievementStored(UserAchievementStored_t* lpCallback);

private:
    CCallback<CSteamAchievements, UserStatsReceived_t> kReceived;
    CCallback<CSteamAchievements, UserStatsStored_t> kStored;
    CCallback<CSteamAchievements, UserAchievementStored_t> kAchievementStored;
    AppId_t dwAppId;
    SKyr_SteamAchievement* lpAchievements;
    int iNumAchievements;
    bool bInitialized;
};

void CSteamAchievements::OnUserStatsReceived(UserStatsReceived_t* lpCallback)
{
    ISteamUserStats* lpUserStats = UserStats();
    if (!lpUserStats || lpCallback->m_nGameID != dwAppId)
        return;
    if (lpCallback->m_eResult != k_EResultOK)
    {
        DebugLine(L"RequestStats - failed, %d\n", lpCallback->m_eResult);
        return;
    }
    DebugLine(L"Received stats and achievements from Steam\n");
    bInitialized = true;
    for (int i = 0; i < iNumAchievements; ++i)
    {
        SKyr_SteamAchievement& k = lpAchievements[i];
        bool bAchieved = false;
        // bAchieved is set to false for each record, so a failed query counts as not achieved.
        lpUserStats->GetAchievement(k.lpApiName, &bAchieved);
        k.bAchieved = bAchieved ? 1 : 0;
        const char* lpName = lpUserStats->GetAchievementDisplayAttribute(k.lpApiName, "name");
        const char* lpDescription = lpUserStats->GetAchievementDisplayAttribute(k.lpApiName, "desc");
        // The display attributes may be null, which becomes an empty text; longer texts are cut to
        // the size of the field.
        std::snprintf(k.szName, sizeof(k.szName), "%s", lpName ? lpName : "");
        std::snprintf(k.szDescription, sizeof(k.szDescription), "%s", lpDescription ? lpDescription : "");
    }
}

void CSteamAchievements::OnUserStatsStored(UserStatsStored_t* lpCallback)
{
    if (lpCallback->m_nGameID != dwAppId)
        return;
    if (lpCallback->m_eResult == k_EResultOK)
        DebugLine(L"Stored stats for Steam\n");
    else
        DebugLine(L"StatsStored - failed, %d\n", lpCallback->m_eResult);
}

void CSteamAchievements::OnAchievementStored(UserAchievementStored_t* lpCallback)
{
    if (lpCallback->m_nGameID == dwAppId)
        DebugLine(L"Stored Achievement for Steam\n");
}

// Unlocks and uploads at once. False covers several cases: no answer received yet, already
// unlocked, or the upload not started. The table's bAchieved is not changed here; it follows with
// the next received answer.
bool CSteamAchievements::SetAchievement(const char* lpUnlockName)
{
    ISteamUserStats* lpUserStats = UserStats();
    if (!bInitialized || !lpUserStats)
        return false;
    // Asks Steam rather than the table, so that an achievement already unlocked causes no further
    // upload.
    bool bAchieved = false;
    lpUserStats->GetAchievement(lpUnlockName, &bAchieved);
    if (bAchieved)
        return false;
    lpUserStats->SetAchievement(lpUnlockName);
    return lpUserStats->StoreStats();
}

// ---------------------------------------------------------------------------
// The free functions
// ---------------------------------------------------------------------------
namespace
{
// Created by InitializeSteamStats and deleted by DeInitializeSteamStats. Whether this pointer is
// set is what IsSteamActivated reports.
CSteamStats* s_lpSteamStats = nullptr;
CSteamAchievements* s_lpSteamAchievements = nullptr;
} // namespace

// The live table, not a copy: changes made through the pointer go out with the next
// SteamStoreStats. It has one record per counter and stays valid while the process runs.
SKyr_SteamStat* Kyr_GetSteamStats() { return Tables().kStats; }
SKyr_SteamAchievement* Kyr_GetSteamAchievements() { return Tables().kAchievements; }

const char* Kyr_GetSteamUnlockName(unsigned long dwCounter)
{
    return dwCounter < static_cast<unsigned long>(s_iNumRecords) ? Tables().szUnlockNames[dwCounter] : nullptr;
}

// Loads and binds on the first successful load only; after a failed load the handle stays null and
// the next call tries again. Init is called each time, so Steam can be started again after
// DeInitializeSteam.
Result InitializeSteam()
{
    if (!s_kApi.hModule)
    {
        // Never from the working folder: only beside the program or from
        // the system folder.
        s_kApi.hModule = LoadLibraryExW(L"steam_api64.dll", nullptr,
                                        LOAD_LIBRARY_SEARCH_APPLICATION_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32);
        if (!s_kApi.hModule)
            return 0;
        Bind(s_kApi.Init, "SteamAPI_Init");
        Bind(s_kApi.Shutdown, "SteamAPI_Shutdown");
        Bind(s_kApi.RunCallbacks, "SteamAPI_RunCallbacks");
        Bind(s_kApi.RegisterCallback, "SteamAPI_RegisterCallback");
        Bind(s_kApi.UnregisterCallback, "SteamAPI_UnregisterCallback");
        Bind(s_kApi.UserStats, "SteamUserStats");
        Bind(s_kApi.User, "SteamUser");
        Bind(s_kApi.Utils, "SteamUtils");
    }
    // Without these three nothing can work. The other entries may be missing, since their users
    // test for null.
    if (!s_kApi.Init || !s_kApi.RegisterCallback || !s_kApi.UnregisterCallback)
        return 0;
    return s_kApi.Init() ? Res_Ok : 0;
}

// Call after InitializeSteam has succeeded: the constructors register their callbacks and read the
// application id at once. A second call keeps the existing objects and so does not repeat either
// step.
Result InitializeSteamStats()
{
    if (!s_lpSteamStats)
        s_lpSteamStats = new CSteamStats;
    if (!s_lpSteamAchievements)
        s_lpSteamAchievements = new CSteamAchievements;
    return Res_Ok;
}

// Has to be called regularly; without it no answer reaches the handlers, the tables stay at their
// initial values and storing stays refused.
Result SteamMoveTime()
{
    if (s_kApi.RunCallbacks)
        s_kApi.RunCallbacks();
    return Res_Ok;
}

Result SteamRequestStats() { return s_lpSteamStats && RequestStats() ? Res_Ok : 0; }

Result SteamStoreStats() { return s_lpSteamStats && s_lpSteamStats->StoreStats() ? Res_Ok : 0; }

// Reads the table and does not ask Steam, so before the first answer it gives 0 or what was
// written locally. -1 marks a counter above 142.
int SteamReadStat(unsigned long dwCounter)
{
    return dwCounter < static_cast<unsigned long>(s_iNumRecords) ? Tables().kStats[dwCounter].iValue : -1;
}

// Changes only the table; SteamStoreStats is needed to send it.
Result SteamWriteStat(unsigned long dwCounter, int iValue)
{
    if (dwCounter >= static_cast<unsigned long>(s_iNumRecords))
        return 0;
    Tables().kStats[dwCounter].iValue = iValue;
    return Res_Ok;
}

// 0 only when the achievements object does not exist. Res_Ok does not tell that something was
// unlocked: the result of SetAchievement is dropped, and a counter above 142 has no name and is
// passed over.
Result SteamSolveAchievement(unsigned long dwCounter)
{
    if (!s_lpSteamAchievements)
        return 0;
    if (const char* lpName = Kyr_GetSteamUnlockName(dwCounter))
        s_lpSteamAchievements->SetAchievement(lpName);
    return Res_Ok;
}

Result SteamOutputStats()
{
    if (!Log)
        return Res_Ok;
    for (int i = 0; i < s_iNumRecords; ++i)
    {
        const SKyr_SteamStat& k = Tables().kStats[i];
        // In a wide format string of the Microsoft library, %S takes a narrow string, which the
        // statistic names are.
        Log->Write(Log_Normal, L"stat %2d: %30S, value: %d", k.iId, k.lpApiName, k.iValue);
    }
    return Res_Ok;
}

// Tells that the statistics object exists, not that values have arrived from Steam.
int IsSteamActivated() { return s_lpSteamStats ? 1 : 0; }

// The pointers are cleared so that the other functions answer 0 again and a later
// InitializeSteamStats makes new objects. Calling it twice does no harm, as deleting null does
// nothing.
Result DeInitializeSteamStats()
{
    delete s_lpSteamStats;
    s_lpSteamStats = nullptr;
    delete s_lpSteamAchievements;
    s_lpSteamAchievements = nullptr;
    return Res_Ok;
}

// The library stays loaded and its entries stay bound, so InitializeSteam can start it again
// without looking them up.
Result DeInitializeSteam()
{
    if (s_kApi.Shutdown)
        s_kApi.Shutdown();
    return Res_Ok;
}
