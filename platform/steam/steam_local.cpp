// The stand-in's state: switched on by config\steam_local.txt or by
// SteamLocal_Configure; values in memory, persisted to the stats file at
// every successful store (a temporary file, then renamed over the old one).
// Everything runs on the caller's thread; callbacks wait in a queue until
// SteamAPI_RunCallbacks.
#include "steam_local.h"

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace
{
struct SState
{
    bool bConfigured = false; // by a test
    bool bRunning = false;    // between Init and Shutdown
    AppId_t dwAppId = 0;
    bool bLoggedOn = false;
    std::wstring kStatsFile; // empty: memory only
    int iStoreResult = k_EResultOK;
    std::map<std::string, int32_t> kInts;
    std::map<std::string, float> kFloats;
    std::map<std::string, bool> kAchieved;
    std::vector<std::string> kNewlyAchieved; // set since the last store
    std::vector<std::pair<int, std::vector<unsigned char>>> kQueue;
    std::vector<CCallbackBase*> kRegistered;
    int iRequests = 0, iSetStats = 0, iSetAchievements = 0, iStores = 0;
};

SState& State()
{
    static SState s_kState;
    return s_kState;
}

void Note(const char* lpText, const std::wstring& kFile)
{
    char szLine[600];
    _snprintf(szLine, sizeof(szLine) - 1, "steam_local: %s (%ls)\n", lpText, kFile.c_str());
    szLine[sizeof(szLine) - 1] = 0;
    OutputDebugStringA(szLine);
}

// The file's bytes as text: UTF-16 with a byte-order mark is narrowed
// (the names are plain ASCII), anything else is taken as it is.
bool ReadText(const std::wstring& kFile, std::string& kText)
{
    FILE* lpFile = _wfopen(kFile.c_str(), L"rb");
    if (!lpFile)
        return false;
    std::string kBytes;
    char szBuffer[4096];
    size_t n;
    while ((n = fread(szBuffer, 1, sizeof(szBuffer), lpFile)) > 0 && kBytes.size() < (16u << 20))
        kBytes.append(szBuffer, n);
    fclose(lpFile);
    if (kBytes.size() >= 2 && static_cast<unsigned char>(kBytes[0]) == 0xFF &&
        static_cast<unsigned char>(kBytes[1]) == 0xFE)
    {
        for (size_t i = 2; i + 1 < kBytes.size(); i += 2)
            kText += kBytes[i + 1] ? '?' : kBytes[i];
    }
    else
        kText = kBytes;
    return true;
}

// Calls fnLine with every line of the text (without its line end).
template <class F> void ForEachLine(const std::string& kText, F fnLine)
{
    size_t dwStart = 0;
    while (dwStart < kText.size())
    {
        size_t dwEnd = kText.find('\n', dwStart);
        if (dwEnd == std::string::npos)
            dwEnd = kText.size();
        std::string kLine = kText.substr(dwStart, dwEnd - dwStart);
        while (!kLine.empty() && (kLine.back() == '\r' || kLine.back() == ' '))
            kLine.pop_back();
        fnLine(kLine);
        dwStart = dwEnd + 1;
    }
}

// The values of the stats file: "stat: name value", "statf: name value",
// "achievement: name 0|1". A line that does not read, or a missing file,
// starts every value at 0, with a note on the debugger output.
void LoadStats()
{
    SState& s = State();
    s.kInts.clear();
    s.kFloats.clear();
    s.kAchieved.clear();
    std::string kText;
    if (s.kStatsFile.empty() || !ReadText(s.kStatsFile, kText))
        return;
    bool bBroken = false;
    ForEachLine(kText, [&](const std::string& kLine) {
        char szName[128] = {0};
        int iValue = 0;
        float fValue = 0;
        if (kLine.empty())
            return;
        if (sscanf(kLine.c_str(), "stat: %127s %d", szName, &iValue) == 2)
            s.kInts[szName] = iValue;
        else if (sscanf(kLine.c_str(), "statf: %127s %f", szName, &fValue) == 2)
            s.kFloats[szName] = fValue;
        else if (sscanf(kLine.c_str(), "achievement: %127s %d", szName, &iValue) == 2)
            s.kAchieved[szName] = iValue != 0;
        else
            bBroken = true;
    });
    if (bBroken)
    {
        s.kInts.clear();
        s.kFloats.clear();
        s.kAchieved.clear();
        Note("the stats file does not read; every value starts at 0", s.kStatsFile);
    }
}

bool SaveStats()
{
    SState& s = State();
    if (s.kStatsFile.empty())
        return true;
    const std::wstring kTemporary = s.kStatsFile + L".tmp";
    FILE* lpFile = _wfopen(kTemporary.c_str(), L"wb");
    if (!lpFile)
        return false;
    bool bOk = true;
    for (const auto& k : s.kInts)
        bOk &= fprintf(lpFile, "stat: %s %d\r\n", k.first.c_str(), k.second) > 0;
    for (const auto& k : s.kFloats)
        bOk &= fprintf(lpFile, "statf: %s %.9g\r\n", k.first.c_str(), static_cast<double>(k.second)) > 0;
    for (const auto& k : s.kAchieved)
        bOk &= fprintf(lpFile, "achievement: %s %d\r\n", k.first.c_str(), k.second ? 1 : 0) > 0;
    bOk &= fclose(lpFile) == 0;
    if (!bOk || !MoveFileExW(kTemporary.c_str(), s.kStatsFile.c_str(), MOVEFILE_REPLACE_EXISTING))
    {
        DeleteFileW(kTemporary.c_str());
        Note("the stats file could not be written", s.kStatsFile);
        return false;
    }
    return true;
}

template <class P> void Queue(const P& kRecord)
{
    const unsigned char* p = reinterpret_cast<const unsigned char*>(&kRecord);
    State().kQueue.emplace_back(static_cast<int>(P::k_iCallback), std::vector<unsigned char>(p, p + sizeof(P)));
}

// config\steam_local.txt: "appid: n", "loggedon: 0|1", "statsfile: path".
bool ReadConfiguration()
{
    std::string kText;
    if (!ReadText(L"config\\steam_local.txt", kText))
        return false;
    SState& s = State();
    s.dwAppId = 0;
    s.bLoggedOn = false;
    s.kStatsFile.clear();
    ForEachLine(kText, [&](const std::string& kLine) {
        unsigned int dwValue = 0;
        if (sscanf(kLine.c_str(), "appid: %u", &dwValue) == 1)
            s.dwAppId = dwValue;
        else if (sscanf(kLine.c_str(), "loggedon: %u", &dwValue) == 1)
            s.bLoggedOn = dwValue != 0;
        else if (kLine.compare(0, 10, "statsfile:") == 0)
        {
            size_t i = 10;
            while (i < kLine.size() && kLine[i] == ' ')
                ++i;
            s.kStatsFile.assign(kLine.begin() + static_cast<std::ptrdiff_t>(i), kLine.end());
        }
    });
    return true;
}

class CUserStats : public ISteamUserStats
{
public:
    bool RequestCurrentStats() override
    {
        SState& s = State();
        ++s.iRequests;
        if (!s.bLoggedOn)
            return false;
        LoadStats();
        UserStatsReceived_t k = {};
        k.m_nGameID = s.dwAppId;
        k.m_eResult = k_EResultOK;
        Queue(k);
        return true;
    }
    bool GetStat(const char* lpName, int32_t* lpValue) override
    {
        if (!lpName || !lpValue)
            return false;
        auto it = State().kInts.find(lpName);
        *lpValue = it == State().kInts.end() ? 0 : it->second;
        return true;
    }
    bool GetStat(const char* lpName, float* lpValue) override
    {
        if (!lpName || !lpValue)
            return false;
        auto it = State().kFloats.find(lpName);
        *lpValue = it == State().kFloats.end() ? 0.0f : it->second;
        return true;
    }
    bool SetStat(const char* lpName, int32_t iValue) override
    {
        if (!lpName)
            return false;
        ++State().iSetStats;
        State().kInts[lpName] = iValue;
        return true;
    }
    bool SetStat(const char* lpName, float fValue) override
    {
        if (!lpName)
            return false;
        ++State().iSetStats;
        State().kFloats[lpName] = fValue;
        return true;
    }
    bool UpdateAvgRateStat(const char* lpName, float fCount, double dLength) override
    {
        if (!lpName || dLength <= 0)
            return false;
        ++State().iSetStats;
        State().kFloats[lpName] = static_cast<float>(fCount / dLength);
        return true;
    }
    bool GetAchievement(const char* lpName, bool* lpAchieved) override
    {
        if (!lpName || !lpAchieved)
            return false;
        auto it = State().kAchieved.find(lpName);
        *lpAchieved = it != State().kAchieved.end() && it->second;
        return true;
    }
    bool SetAchievement(const char* lpName) override
    {
        if (!lpName)
            return false;
        SState& s = State();
        ++s.iSetAchievements;
        if (!s.kAchieved[lpName])
            s.kNewlyAchieved.push_back(lpName);
        s.kAchieved[lpName] = true;
        return true;
    }
    const char* GetAchievementDisplayAttribute(const char* lpName, const char* lpKey) override
    {
        // The stand-in has no texts of its own: the name is the API name.
        if (lpName && lpKey && std::strcmp(lpKey, "name") == 0)
            return lpName;
        return "";
    }
    bool StoreStats() override;
};

bool CUserStats::StoreStats()
{
    SState& s = State();
    ++s.iStores;
    UserStatsStored_t k = {};
    k.m_nGameID = s.dwAppId;
    k.m_eResult = static_cast<EResult>(s.iStoreResult);
    if (s.iStoreResult == k_EResultOK && !SaveStats())
        k.m_eResult = k_EResultFail;
    if (k.m_eResult != k_EResultOK)
        LoadStats(); // the server keeps what it had
    Queue(k);
    if (k.m_eResult == k_EResultOK)
        for (const std::string& kName : s.kNewlyAchieved)
        {
            UserAchievementStored_t kStored = {};
            kStored.m_nGameID = s.dwAppId;
            std::strncpy(kStored.m_rgchAchievementName, kName.c_str(), sizeof(kStored.m_rgchAchievementName) - 1);
            Queue(kStored);
        }
    s.kNewlyAchieved.clear();
    return true;
}

class CUser : public ISteamUser
{
public:
    bool BLoggedOn() override { return State().bLoggedOn; }
};

class CUtils : public ISteamUtils
{
public:
    AppId_t GetAppID() override { return State().dwAppId; }
};

CUserStats s_kUserStats;
CUser s_kUser;
CUtils s_kUtils;
} // namespace

bool SteamAPI_Init()
{
    SState& s = State();
    if (!s.bConfigured && !ReadConfiguration())
        return false;
    s.bRunning = true;
    return true;
}

void SteamAPI_Shutdown()
{
    State().bRunning = false;
    State().kQueue.clear();
}

void SteamAPI_RunCallbacks()
{
    SState& s = State();
    // Callbacks queued by the handlers wait for the next call.
    std::vector<std::pair<int, std::vector<unsigned char>>> kBatch;
    kBatch.swap(s.kQueue);
    for (auto& kEntry : kBatch)
    {
        const std::vector<CCallbackBase*> kReceivers = s.kRegistered;
        for (CCallbackBase* lpCallback : kReceivers)
        {
            bool bStill = false;
            for (CCallbackBase* lp : s.kRegistered)
                bStill |= lp == lpCallback;
            if (bStill && lpCallback->GetICallback() == kEntry.first &&
                lpCallback->GetCallbackSizeBytes() <= static_cast<int>(kEntry.second.size()))
                lpCallback->Run(kEntry.second.data());
        }
    }
}

void SteamAPI_RegisterCallback(CCallbackBase* lpCallback, int)
{
    if (lpCallback)
        State().kRegistered.push_back(lpCallback);
}

void SteamAPI_UnregisterCallback(CCallbackBase* lpCallback)
{
    std::vector<CCallbackBase*>& k = State().kRegistered;
    for (size_t i = 0; i < k.size();)
        if (k[i] == lpCallback)
            k.erase(k.begin() + static_cast<std::ptrdiff_t>(i));
        else
            ++i;
}

ISteamUserStats* SteamUserStats() { return State().bRunning ? &s_kUserStats : nullptr; }
ISteamUser* SteamUser() { return State().bRunning ? &s_kUser : nullptr; }
ISteamUtils* SteamUtils() { return State().bRunning ? &s_kUtils : nullptr; }

void SteamLocal_Configure(AppId_t dwAppId, int bLoggedOn, const wchar_t* lpStatsFile)
{
    SteamLocal_Reset();
    SState& s = State();
    s.bConfigured = true;
    s.dwAppId = dwAppId;
    s.bLoggedOn = bLoggedOn != 0;
    s.kStatsFile = lpStatsFile ? lpStatsFile : L"";
}

void SteamLocal_Reset()
{
    std::vector<CCallbackBase*> kRegistered;
    kRegistered.swap(State().kRegistered);
    State() = SState();
    // Receivers stay registered: their owners unregister them.
    State().kRegistered.swap(kRegistered);
}

void SteamLocal_QueueCallback(int iCallback, const void* lpData, int iSize)
{
    if (!lpData || iSize <= 0)
        return;
    const unsigned char* p = static_cast<const unsigned char*>(lpData);
    State().kQueue.emplace_back(iCallback, std::vector<unsigned char>(p, p + iSize));
}

void SteamLocal_SetStoreResult(int iResult) { State().iStoreResult = iResult; }
int SteamLocal_GetNumRequestCalls() { return State().iRequests; }
int SteamLocal_GetNumSetStatCalls() { return State().iSetStats; }
int SteamLocal_GetNumSetAchievementCalls() { return State().iSetAchievements; }
int SteamLocal_GetNumStoreCalls() { return State().iStores; }
