// Our local stand-in for the Steamworks client library (steam_api64.dll):
// the user statistics, the user's log-on state, the application id and the
// callback delivery that the game's statistics and achievements use, and no
// more. Statistics and achievements are kept in a text file of our own; see
// README.md for the calls, the files and how to switch the stand-in on.
//
// The interfaces are abstract classes reached through the exported
// accessors; both sides are built by the same compiler, so their virtual
// tables agree. Callbacks are queued and delivered by SteamAPI_RunCallbacks
// on the calling thread. Unlike the client library's own holders, CCallback
// does not register itself: its owner registers it with
// SteamAPI_RegisterCallback (the game loads the library at run time and
// only then has the entry point).
#pragma once

#include <cstdint>

#ifdef STEAM_LOCAL_EXPORTS
#define STEAM_LOCAL_API extern "C" __declspec(dllexport)
#else
#define STEAM_LOCAL_API extern "C" __declspec(dllimport)
#endif

typedef uint32_t AppId_t;
typedef uint64_t SteamAPICall_t;

// Result codes of the callbacks (others mean failures too).
enum EResult
{
    k_EResultOK = 1,
    k_EResultFail = 2,
    k_EResultInvalidParam = 8, // some values failed validation
};

// The three callback records and their numbers.
struct UserStatsReceived_t
{
    enum
    {
        k_iCallback = 1101
    };
    uint64_t m_nGameID;
    EResult m_eResult;
    uint64_t m_steamIDUser;
};

struct UserStatsStored_t
{
    enum
    {
        k_iCallback = 1102
    };
    uint64_t m_nGameID;
    EResult m_eResult;
};

struct UserAchievementStored_t
{
    enum
    {
        k_iCallback = 1103
    };
    uint64_t m_nGameID;
    bool m_bGroupAchievement;
    char m_rgchAchievementName[128];
    uint32_t m_nCurProgress;
    uint32_t m_nMaxProgress;
};

class ISteamUserStats
{
public:
    // Asks for the user's current values; a UserStatsReceived_t follows.
    // False when the user is not logged on.
    virtual bool RequestCurrentStats() = 0;
    // Values by API name; false for a null name.
    virtual bool GetStat(const char* lpName, int32_t* lpValue) = 0;
    virtual bool GetStat(const char* lpName, float* lpValue) = 0;
    virtual bool SetStat(const char* lpName, int32_t iValue) = 0;
    virtual bool SetStat(const char* lpName, float fValue) = 0;
    // Adds a count over a duration to an average-rate statistic.
    virtual bool UpdateAvgRateStat(const char* lpName, float fCountThisSession, double dSessionLength) = 0;
    virtual bool GetAchievement(const char* lpName, bool* lpAchieved) = 0;
    virtual bool SetAchievement(const char* lpName) = 0;
    // "name" or "desc" of an achievement; "" when unknown, never null.
    virtual const char* GetAchievementDisplayAttribute(const char* lpName, const char* lpKey) = 0;
    // Sends the set values; a UserStatsStored_t follows (and a
    // UserAchievementStored_t per newly set achievement on success).
    virtual bool StoreStats() = 0;

protected:
    ~ISteamUserStats() {}
};

class ISteamUser
{
public:
    virtual bool BLoggedOn() = 0;

protected:
    ~ISteamUser() {}
};

class ISteamUtils
{
public:
    virtual AppId_t GetAppID() = 0;

protected:
    ~ISteamUtils() {}
};

// A registered receiver of one callback number.
class CCallbackBase
{
public:
    CCallbackBase() : m_nCallbackFlags(0), m_iCallback(0) {}
    virtual void Run(void* lpParam) = 0;
    virtual int GetCallbackSizeBytes() = 0;
    int GetICallback() const { return m_iCallback; }

protected:
    ~CCallbackBase() {}
    uint8_t m_nCallbackFlags;
    int m_iCallback;
};

// Calls (lpObject->*fnHandler)(record) for callbacks of P's number.
template <class T, class P> class CCallback : public CCallbackBase
{
public:
    typedef void (T::*Handler)(P*);
    CCallback(T* lpObject, Handler fnHandler) : m_lpObject(lpObject), m_fnHandler(fnHandler)
    {
        m_iCallback = P::k_iCallback;
    }
    virtual ~CCallback() {}
    void Run(void* lpParam) override { (m_lpObject->*m_fnHandler)(static_cast<P*>(lpParam)); }
    int GetCallbackSizeBytes() override { return static_cast<int>(sizeof(P)); }

private:
    T* m_lpObject;
    Handler m_fnHandler;
};

// The client library's entry points (looked up by name by the game).
STEAM_LOCAL_API bool SteamAPI_Init();
STEAM_LOCAL_API void SteamAPI_Shutdown();
STEAM_LOCAL_API void SteamAPI_RunCallbacks();
STEAM_LOCAL_API void SteamAPI_RegisterCallback(CCallbackBase* lpCallback, int iCallback);
STEAM_LOCAL_API void SteamAPI_UnregisterCallback(CCallbackBase* lpCallback);
// Null before SteamAPI_Init succeeded and after SteamAPI_Shutdown.
STEAM_LOCAL_API ISteamUserStats* SteamUserStats();
STEAM_LOCAL_API ISteamUser* SteamUser();
STEAM_LOCAL_API ISteamUtils* SteamUtils();

// The stand-in's own switches, for tests. Configure switches the stand-in on
// without config\steam_local.txt (a null stats file keeps values in memory
// only); Reset switches it off again and forgets everything.
STEAM_LOCAL_API void SteamLocal_Configure(AppId_t dwAppId, int bLoggedOn, const wchar_t* lpStatsFile);
STEAM_LOCAL_API void SteamLocal_Reset();
// Queues a callback record as if Steam had sent it.
STEAM_LOCAL_API void SteamLocal_QueueCallback(int iCallback, const void* lpData, int iSize);
// The result the next stores report (1 by default): 8 keeps the stats file
// as it is and reloads its values, as when the server refused some values.
STEAM_LOCAL_API void SteamLocal_SetStoreResult(int iResult);
// Calls made since the last Configure or Reset.
STEAM_LOCAL_API int SteamLocal_GetNumRequestCalls();
STEAM_LOCAL_API int SteamLocal_GetNumSetStatCalls();
STEAM_LOCAL_API int SteamLocal_GetNumSetAchievementCalls();
STEAM_LOCAL_API int SteamLocal_GetNumStoreCalls();
