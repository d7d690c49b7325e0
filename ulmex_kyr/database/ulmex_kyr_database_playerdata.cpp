#include "ulmex_kyr_database_playerdata.h"

#include "ulmex_kyr_database_achievements.h"
#include "ulmex_kyr_database_lines.h"
#include "ulmex_kyr_database_steam.h"
#include "ulmex_kyr_database_worldlink.h"
// The visit table takes the size of the world's map.
#include "ulmex_kyr_terrain_worldinitdata.h"

#include "core_file_parser.h"
#include "core_file_saver.h"
#include "core_system_loglevels.h"
#include "core_system_text.h"

#include <cstring>

namespace
{
const wchar_t* const s_lpQuestWords[] = {L"canbetaken", L"activated", L"solved", L"failed"};
const wchar_t* const s_lpDifficultyWords[] = {L"easy", L"normal", L"hard", L"legendary", L"custom"};
const wchar_t* const s_lpGameTypeWords[] = {L"kyr1", L"kyr2", L"kyr3"};

// The position of the word in the list, -1 when it is none of them.
template <size_t N> int FindWord(const wchar_t* const (&lpWords)[N], const wchar_t* lpText)
{
    for (size_t i = 0; i < N; ++i)
        if (RecognizeWord(lpWords[i], lpText))
            return static_cast<int>(i);
    return -1;
}

// "%u %u" into two values; false when either does not scan.
bool ScanPair(const wchar_t* lpText, unsigned long& dwFirst, unsigned long& dwSecond)
{
    unsigned int kValues[2] = {0, 0};
    if (kyrdb::ScanUnsigneds(lpText, kValues, 2) != 2)
        return false;
    dwFirst = kValues[0];
    dwSecond = kValues[1];
    return true;
}

// The index after a keyword; 0xFFFFFFFF when it does not scan.
unsigned long ScanIndex(const wchar_t* lpText)
{
    unsigned long dwIndex = 0xFFFFFFFF;
    kyrdb::ScanUnsigned(lpText, dwIndex);
    return dwIndex;
}

unsigned long SacrificeLevel(unsigned long dwCount)
{
    return dwCount < 50 ? 0 : (dwCount < 250 ? 1 : (dwCount < 850 ? 2 : 3));
}
} // namespace

// ---------------------------------------------------------------------------
// Construction, copying, resetting
// ---------------------------------------------------------------------------
CDataBase_PlayerData::CDataBase_PlayerData()
{
    for (int& i : iReputations)
        i = InitialReputation;
    ResetProgress(0);
}

CDataBase_PlayerData::CDataBase_PlayerData(const CDataBase_PlayerData& kOther) : CFile_IOObject(kOther)
{
    ResetProgress(0);
    CopyProgress(kOther);
    CopyKillsAndLegendaryItems(kOther);
}

CDataBase_PlayerData& CDataBase_PlayerData::operator=(const CDataBase_PlayerData& kOther)
{
    if (this == &kOther)
        return *this;
    Destroy();
    CopyProgress(kOther);
    return *this;
}

CDataBase_PlayerData::~CDataBase_PlayerData() {}

void CDataBase_PlayerData::ResetProgress(int bKeepDifficulty)
{
    for (int& i : iQuestStates)
        i = QuestNone;
    std::memset(dwAmbientDays, 0, sizeof(dwAmbientDays));
    for (unsigned long y = 0; y < kSectorVisits.GetHeight(); ++y)
        for (unsigned long x = 0; x < kSectorVisits.GetWidth(); ++x)
            *kSectorVisits.GetData(x, y) = 0;
    kKilledCreatures.DeleteAll();
    std::memset(dwLegendaryItems, 0, sizeof(dwLegendaryItems));
    std::memset(dwAchievementPoints, 0, sizeof(dwAchievementPoints));
    std::memset(dwSkillUsage, 0, sizeof(dwSkillUsage));
    std::memset(dwSacrificedItems, 0, sizeof(dwSacrificedItems));
    std::memset(dwInteractionStacks, 0, sizeof(dwInteractionStacks));
    std::memset(dwPlayerHouseData, 0, sizeof(dwPlayerHouseData));
    if (!bKeepDifficulty)
    {
        dwDifficulty = DifficultyNormal;
        dwTotalMonsterHealth = dwTotalMonsterFaith = dwCreatureRespawnRate = dwMaxPlayerLevel = 1;
        dwExperienceForLevelUp = dwHealthFaithRegenerationSpeed = dwItemCostWhenBuying = 1;
    }
    dwIntroTextStatus = 1;
    fSystemTime = 0;
    kBookmarkLocations.DeleteAll();
    iFinalDungeonUnlocked = 0;
    std::memset(dwTeleportLocations, 0, sizeof(dwTeleportLocations));
    dwGameType = 0;
    kDestinationMarker = CMath_Vector3(0, 0, 0);
    iDestinationMarkerActive = 0;
    std::memset(iSharedData, 0, sizeof(iSharedData));
}

Result CDataBase_PlayerData::Destroy()
{
    ResetProgress(0);
    return Res_Ok;
}

Result CDataBase_PlayerData::ResetDataAfterSaveGameConversion()
{
    ResetProgress(1);
    for (int& i : iReputations)
        i = InitialReputation;
    return Res_Ok;
}

void CDataBase_PlayerData::CopyProgress(const CDataBase_PlayerData& kOther)
{
    std::memcpy(iQuestStates, kOther.iQuestStates, sizeof(iQuestStates));
    std::memcpy(dwAmbientDays, kOther.dwAmbientDays, sizeof(dwAmbientDays));
    std::memcpy(iReputations, kOther.iReputations, sizeof(iReputations));
    const unsigned long dwWidth = kOther.kSectorVisits.GetWidth(), dwHeight = kOther.kSectorVisits.GetHeight();
    if (kSectorVisits.Create(dwWidth, dwHeight) == Res_Ok && dwWidth && dwHeight)
        std::memcpy(kSectorVisits.GetData(0, 0), kOther.kSectorVisits.GetData(0, 0),
                    sizeof(unsigned long) * dwWidth * dwHeight);
    std::memcpy(dwAchievementPoints, kOther.dwAchievementPoints, sizeof(dwAchievementPoints));
    std::memcpy(dwSkillUsage, kOther.dwSkillUsage, sizeof(dwSkillUsage));
    std::memcpy(dwSacrificedItems, kOther.dwSacrificedItems, sizeof(dwSacrificedItems));
    std::memcpy(dwInteractionStacks, kOther.dwInteractionStacks, sizeof(dwInteractionStacks));
    std::memcpy(dwPlayerHouseData, kOther.dwPlayerHouseData, sizeof(dwPlayerHouseData));
    dwDifficulty = kOther.dwDifficulty;
    dwTotalMonsterHealth = kOther.dwTotalMonsterHealth;
    dwTotalMonsterFaith = kOther.dwTotalMonsterFaith;
    dwCreatureRespawnRate = kOther.dwCreatureRespawnRate;
    dwMaxPlayerLevel = kOther.dwMaxPlayerLevel;
    dwExperienceForLevelUp = kOther.dwExperienceForLevelUp;
    dwHealthFaithRegenerationSpeed = kOther.dwHealthFaithRegenerationSpeed;
    dwItemCostWhenBuying = kOther.dwItemCostWhenBuying;
    dwIntroTextStatus = kOther.dwIntroTextStatus;
    fSystemTime = kOther.fSystemTime;
    iFinalDungeonUnlocked = kOther.iFinalDungeonUnlocked;
    std::memcpy(dwTeleportLocations, kOther.dwTeleportLocations, sizeof(dwTeleportLocations));
    for (unsigned long i = 0; i < kOther.kBookmarkLocations.GetNumItems(); ++i)
        if (CDataBase_MapLocation* lpLocation = kBookmarkLocations.Add())
            *lpLocation = *kOther.kBookmarkLocations[i];
    dwGameType = kOther.dwGameType;
    kDestinationMarker = kOther.kDestinationMarker;
    iDestinationMarkerActive = kOther.iDestinationMarkerActive;
    std::memcpy(iSharedData, kOther.iSharedData, sizeof(iSharedData));
}

void CDataBase_PlayerData::CopyKillsAndLegendaryItems(const CDataBase_PlayerData& kOther)
{
    std::memcpy(dwLegendaryItems, kOther.dwLegendaryItems, sizeof(dwLegendaryItems));
    for (unsigned long i = 0; i < kOther.kKilledCreatures.GetNumItems(); ++i)
        if (SCreaturesKilled* lpRecord = kKilledCreatures.Add())
            *lpRecord = *kOther.kKilledCreatures[i];
}

// ---------------------------------------------------------------------------
// Quests, ambients, reputations
// ---------------------------------------------------------------------------
int CDataBase_PlayerData::GetQuestState(unsigned long dwQuest) const
{
    return dwQuest < NumQuests ? iQuestStates[dwQuest] : QuestNone;
}
int CDataBase_PlayerData::IsQuestActivated(unsigned long dwQuest) const
{
    return GetQuestState(dwQuest) == QuestActivated;
}
int CDataBase_PlayerData::IsQuestSolved(unsigned long dwQuest) const { return GetQuestState(dwQuest) == QuestSolved; }
int CDataBase_PlayerData::IsQuestFailed(unsigned long dwQuest) const { return GetQuestState(dwQuest) == QuestFailed; }

Result CDataBase_PlayerData::SetQuestState(unsigned long dwQuest, int iState)
{
    if (dwQuest >= NumQuests || iQuestStates[dwQuest] == iState)
        return 0;
    iQuestStates[dwQuest] = iState;
    return Res_Ok;
}
Result CDataBase_PlayerData::ActivateQuest(unsigned long dwQuest) { return SetQuestState(dwQuest, QuestActivated); }
Result CDataBase_PlayerData::SolveQuest(unsigned long dwQuest) { return SetQuestState(dwQuest, QuestSolved); }
Result CDataBase_PlayerData::FailQuest(unsigned long dwQuest) { return SetQuestState(dwQuest, QuestFailed); }
Result CDataBase_PlayerData::ResetQuest(unsigned long dwQuest)
{
    if (dwQuest >= NumQuests)
        return 0;
    iQuestStates[dwQuest] = QuestNone;
    return Res_Ok;
}

unsigned long CDataBase_PlayerData::GetAmbientDay(unsigned long dwAmbient) const
{
    return dwAmbient < NumAmbients ? dwAmbientDays[dwAmbient] : 0xFFFFFFFF;
}
Result CDataBase_PlayerData::SetAmbientDay(unsigned long dwAmbient, unsigned long dwDay)
{
    if (dwAmbient >= NumAmbients)
        return 0;
    dwAmbientDays[dwAmbient] = dwDay;
    return Res_Ok;
}

int CDataBase_PlayerData::GetReputation(unsigned long dwFaction) const
{
    return dwFaction < NumReputations ? iReputations[dwFaction] : 0;
}
Result CDataBase_PlayerData::SetReputation(unsigned long dwFaction, int iValue)
{
    if (dwFaction >= NumReputations)
        return 0;
    iReputations[dwFaction] = iValue < 0 ? 0 : (iValue > MaxReputation ? MaxReputation : iValue);
    return Res_Ok;
}
Result CDataBase_PlayerData::AddReputation(unsigned long dwFaction, int iDelta)
{
    if (dwFaction >= NumReputations)
        return 0;
    // In 64 bits: a loaded reputation is unclamped and the sum may overflow.
    const long long qwSum = static_cast<long long>(iReputations[dwFaction]) + iDelta;
    iReputations[dwFaction] =
        static_cast<int>(qwSum < 0 ? 0 : (qwSum > MaxReputation ? static_cast<long long>(MaxReputation) : qwSum));
    return Res_Ok;
}

// ---------------------------------------------------------------------------
// Sector visits
// ---------------------------------------------------------------------------
Result CDataBase_PlayerData::Create(CKyr_WorldInitData* lpInitData)
{
    if (!lpInitData)
        return Res_Ok;
    const int iWidth = lpInitData->GetMapWidth(), iHeight = lpInitData->GetMapHeight();
    const unsigned long dwWidth = iWidth > 0 ? static_cast<unsigned long>(iWidth) : 0;
    const unsigned long dwHeight = iHeight > 0 ? static_cast<unsigned long>(iHeight) : 0;
    if (kSectorVisits.Create(dwWidth, dwHeight) != Res_Ok)
    {
        if (Log)
            Log->Write(Log_Warning,
                       L"Kyr::CDataBase_PlayerData: no memory for a visit table of %lu x %lu; visits "
                       L"are not counted",
                       dwWidth, dwHeight);
        return Res_Ok;
    }
    if (dwWidth && dwHeight)
        std::memset(kSectorVisits.GetData(0, 0), 0, sizeof(unsigned long) * dwWidth * dwHeight);
    return Res_Ok;
}

Result CDataBase_PlayerData::VisitSector(unsigned long dwColumn, unsigned long dwRow)
{
    unsigned long* lpCounter = kSectorVisits.GetData(dwColumn, dwRow);
    if (!lpCounter)
        return 0;
    if (*lpCounter < MaxSectorVisits)
        ++*lpCounter;
    return Res_Ok;
}

unsigned long CDataBase_PlayerData::GetNumTimesSectorVisited(unsigned long dwColumn, unsigned long dwRow) const
{
    const unsigned long* lpCounter = kSectorVisits.GetData(dwColumn, dwRow);
    return lpCounter ? *lpCounter : 0;
}

// ---------------------------------------------------------------------------
// Killed creatures
// ---------------------------------------------------------------------------
Result CDataBase_PlayerData::AddKilledCreaturesOfType(const wchar_t* lpFile, const wchar_t* lpName,
                                                      unsigned long dwGroup, CKyr_World* lpWorld)
{
    if (!lpFile)
        return 0;
    const unsigned long dwCounter = Kyr_GetKillAchievementCounter(lpFile);
    if (dwCounter != 0xFFFFFFFF)
        IncreaseAchievementPoints(dwCounter, 1, lpWorld);
    const unsigned long dwIndex = GetKilledCreaturesOfFile(lpFile);
    if (dwIndex != 0xFFFFFFFF)
    {
        ++kKilledCreatures[dwIndex]->dwKillCount;
        ++kKilledCreatures[dwIndex]->dwLocalCount;
        return Res_Ok;
    }
    SCreaturesKilled* lpRecord = kKilledCreatures.Add();
    if (!lpRecord)
        return 0;
    lpRecord->kFile = lpFile;
    lpRecord->kName = lpName ? lpName : L"";
    lpRecord->dwGroup = dwGroup;
    lpRecord->dwKillCount = lpRecord->dwLocalCount = 1;
    if (lpRecord->kFile.IsClear())
    {
        kKilledCreatures.DeleteByAddress(lpRecord);
        return 0;
    }
    return Res_Ok;
}

unsigned long CDataBase_PlayerData::GetKilledCreaturesOfFile(const wchar_t* lpFile) const
{
    if (!lpFile)
        return 0;
    for (unsigned long i = 0; i < kKilledCreatures.GetNumItems(); ++i)
        if (CompareStrings(kKilledCreatures[i]->kFile.Get(), lpFile))
            return i;
    return 0xFFFFFFFF;
}

unsigned long CDataBase_PlayerData::GetNumKilledCreaturesOfType(unsigned long dwIndex) const
{
    const SCreaturesKilled* lpRecord = kKilledCreatures.Get(dwIndex);
    return lpRecord ? lpRecord->dwKillCount : 0;
}
unsigned long CDataBase_PlayerData::GetNumLocalKilledCreaturesOfType(unsigned long dwIndex) const
{
    const SCreaturesKilled* lpRecord = kKilledCreatures.Get(dwIndex);
    return lpRecord ? lpRecord->dwLocalCount : 0;
}
Result CDataBase_PlayerData::SetNumLocalKilledCreaturesOfType(unsigned long dwIndex, unsigned long dwCount)
{
    SCreaturesKilled* lpRecord = kKilledCreatures.Get(dwIndex);
    if (!lpRecord)
        return 0;
    lpRecord->dwLocalCount = dwCount;
    return Res_Ok;
}
unsigned long CDataBase_PlayerData::GetKilledCreatureTypeGroup(unsigned long dwIndex) const
{
    const SCreaturesKilled* lpRecord = kKilledCreatures.Get(dwIndex);
    return lpRecord ? lpRecord->dwGroup : 0xFFFFFFFF;
}
CSys_String* CDataBase_PlayerData::GetKilledCreatureTypeName(unsigned long dwIndex) const
{
    SCreaturesKilled* lpRecord = kKilledCreatures.Get(dwIndex);
    return lpRecord ? &lpRecord->kName : nullptr;
}
CSys_String* CDataBase_PlayerData::GetKilledCreatureTypeFile(unsigned long dwIndex) const
{
    SCreaturesKilled* lpRecord = kKilledCreatures.Get(dwIndex);
    return lpRecord ? &lpRecord->kFile : nullptr;
}

// ---------------------------------------------------------------------------
// Achievements
// ---------------------------------------------------------------------------
unsigned long CDataBase_PlayerData::GetMaxAchievementPoints(unsigned long dwCounter)
{
    return Kyr_GetMaxAchievementPoints(dwCounter);
}

Result CDataBase_PlayerData::IncreaseAchievementPoints(unsigned long dwCounter, unsigned long dwPoints,
                                                       CKyr_World* lpWorld)
{
    if (dwCounter >= NumAchievements)
        return 0;
    const unsigned long dwMax = GetMaxAchievementPoints(dwCounter);
    bool bReached = false;
    if (IsSteamActivated())
    {
        const long long qwBefore = SteamReadStat(dwCounter);
        const long long qwAfter = qwBefore + static_cast<int>(dwPoints);
        SteamWriteStat(dwCounter, static_cast<int>(qwAfter));
        bReached = qwBefore < static_cast<long long>(dwMax) && qwAfter >= static_cast<long long>(dwMax);
    }
    else
    {
        const unsigned long long qwBefore = dwAchievementPoints[dwCounter];
        const unsigned long long qwAfter = qwBefore + dwPoints;
        dwAchievementPoints[dwCounter] = static_cast<unsigned long>(qwAfter > 0xFFFFFFFFull ? 0xFFFFFFFFull : qwAfter);
        bReached = qwBefore < dwMax && qwAfter >= dwMax;
    }
    for (unsigned long i = 0; i < NumAchievements; ++i)
        if (dwAchievementPoints[i] > GetMaxAchievementPoints(i))
            dwAchievementPoints[i] = GetMaxAchievementPoints(i);
    if (bReached)
    {
        SteamSolveAchievement(dwCounter);
        if (lpWorld)
            Kyr_SendMessageToParent(lpWorld, MessageAchievementSolved, dwCounter, nullptr);
    }
    return Res_Ok;
}

unsigned long CDataBase_PlayerData::GetAchievementPoints(unsigned long dwCounter) const
{
    if (dwCounter >= NumAchievements)
        return 0;
    if (IsSteamActivated())
        return static_cast<unsigned long>(SteamReadStat(dwCounter));
    return dwAchievementPoints[dwCounter];
}

unsigned long CDataBase_PlayerData::GetOwnAchievementPoints(unsigned long dwCounter) const
{
    return dwCounter < NumAchievements ? dwAchievementPoints[dwCounter] : 0;
}

Result CDataBase_PlayerData::SetOwnAchievementPoints(unsigned long dwCounter, unsigned long dwPoints)
{
    if (dwCounter >= NumAchievements)
        return 0;
    dwAchievementPoints[dwCounter] = dwPoints;
    return Res_Ok;
}

Result CDataBase_PlayerData::SolveAchievements()
{
    if (!IsSteamActivated())
        return Res_Ok;
    for (unsigned long i = 0; i < NumAchievements; ++i)
        if (static_cast<long long>(SteamReadStat(i)) >= static_cast<long long>(GetMaxAchievementPoints(i)))
            SteamSolveAchievement(i);
    return Res_Ok;
}

Result CDataBase_PlayerData::UpdateAchievements(CDataBase_CreatureData*)
{
    unsigned long dwSolved = 0;
    for (unsigned long i = 0; i < 200; ++i)
        dwSolved += iQuestStates[i] == QuestSolved;
    dwAchievementPoints[85] = dwAchievementPoints[86] = dwAchievementPoints[87] = dwSolved;
    auto fnCount = [this](unsigned long dwFirst, unsigned long dwLast) {
        unsigned long n = 0;
        for (unsigned long i = dwFirst; i <= dwLast; ++i)
            n += dwLegendaryItems[i] == 1;
        return n;
    };
    dwAchievementPoints[88] = fnCount(5, 16);
    dwAchievementPoints[89] = fnCount(1, 4);
    dwAchievementPoints[90] = fnCount(17, 23);
    dwAchievementPoints[91] = fnCount(0, NumLegendaryItems - 1);
    for (unsigned long i = 0; i < NumAchievements; ++i)
        if (dwAchievementPoints[i] > GetMaxAchievementPoints(i))
            dwAchievementPoints[i] = GetMaxAchievementPoints(i);
    return Res_Ok;
}

Result CDataBase_PlayerData::GetAchievementCompletion(unsigned long& dwDone, unsigned long& dwTotal) const
{
    dwDone = dwTotal = 0;
    const int bSteam = IsSteamActivated();
    for (unsigned long i = 0; i < NumAchievements; ++i)
    {
        // A Steam value below 0 counts as none done.
        const long long qwPoints = bSteam ? SteamReadStat(i) : static_cast<long long>(dwAchievementPoints[i]);
        const long long qwPercent = qwPoints <= 0 ? 0 : qwPoints * 100 / GetMaxAchievementPoints(i);
        dwDone += static_cast<unsigned long>(qwPercent > 100 ? 100 : qwPercent);
        dwTotal += 100;
    }
    return Res_Ok;
}

// ---------------------------------------------------------------------------
// Legendary items, skills, sacrifices, stacks, house, teleports, shared data
// ---------------------------------------------------------------------------
int CDataBase_PlayerData::DoesLegendaryItemExist(unsigned long dwItem) const
{
    return dwItem < NumLegendaryItems ? static_cast<int>(dwLegendaryItems[dwItem]) : 0;
}
Result CDataBase_PlayerData::AddLegendaryItem(unsigned long dwItem)
{
    if (dwItem >= NumLegendaryItems)
        return 0;
    dwLegendaryItems[dwItem] = 1;
    return Res_Ok;
}
Result CDataBase_PlayerData::RemoveLegendaryItem(unsigned long dwItem)
{
    if (dwItem >= NumLegendaryItems)
        return 0;
    dwLegendaryItems[dwItem] = 0;
    return Res_Ok;
}

Result CDataBase_PlayerData::IncreaseSkillUsage(unsigned long dwSkill, unsigned long dwCount)
{
    if (dwSkill < NumSkills)
        dwSkillUsage[dwSkill] += dwCount;
    return Res_Ok;
}
unsigned long CDataBase_PlayerData::GetSkillUsage(unsigned long dwSkill) const
{
    return dwSkill < NumSkills ? dwSkillUsage[dwSkill] : 0;
}

Result CDataBase_PlayerData::AddSacrificedItems(unsigned long dwGod, unsigned long dwCount)
{
    if (dwGod >= NumGods)
        return 0;
    dwSacrificedItems[dwGod] += dwCount;
    return Res_Ok;
}
unsigned long CDataBase_PlayerData::GetSacrificedItems(unsigned long dwGod) const
{
    return dwGod < NumGods ? dwSacrificedItems[dwGod] : 0;
}
unsigned long CDataBase_PlayerData::GetSacrificeLevel(unsigned long dwGod) const
{
    return dwGod < NumGods ? SacrificeLevel(dwSacrificedItems[dwGod]) : 0;
}
Result CDataBase_PlayerData::GetSacrificeLevelData(unsigned long dwGod, unsigned long dwCount, unsigned long& dwLevel,
                                                   unsigned long& dwProgress, unsigned long& dwTarget) const
{
    static const unsigned long s_dwTargets[4] = {50, 250, 850, 2500};
    if (dwGod >= NumGods)
        return 0;
    dwLevel = SacrificeLevel(dwCount);
    dwProgress = dwLevel == 3 && dwCount > 2500 ? 2500 : dwCount;
    dwTarget = s_dwTargets[dwLevel];
    return Res_Ok;
}

Result CDataBase_PlayerData::AddDataToStack(unsigned long dwStack, unsigned long dwValue)
{
    if (dwStack >= NumStacks)
        return 0;
    unsigned long* lpStack = dwInteractionStacks[dwStack];
    std::memmove(lpStack + 1, lpStack, sizeof(unsigned long) * (StackSize - 1));
    lpStack[0] = dwValue;
    return Res_Ok;
}
int CDataBase_PlayerData::CheckStack(unsigned long dwStack, const unsigned long* lpValues, unsigned long dwNum) const
{
    if (dwStack >= NumStacks || dwNum < 1 || dwNum > StackSize || !lpValues)
        return 0;
    for (unsigned long i = 0; i < dwNum; ++i)
        if (lpValues[dwNum - 1 - i] != dwInteractionStacks[dwStack][i])
            return 0;
    return 1;
}
Result CDataBase_PlayerData::GetStack(unsigned long dwStack, unsigned long* lpDestination, unsigned long dwNum) const
{
    if (dwStack >= NumStacks || dwNum < 1 || dwNum > StackSize || !lpDestination)
        return 0;
    std::memcpy(lpDestination, dwInteractionStacks[dwStack], sizeof(unsigned long) * dwNum);
    return Res_Ok;
}

unsigned long CDataBase_PlayerData::GetPlayerHouseIndex(unsigned long dwSlot) const
{
    return dwSlot < NumHouseSlots ? dwPlayerHouseData[dwSlot] : 0xFFFFFFFF;
}
Result CDataBase_PlayerData::SetPlayerHouseIndex(unsigned long dwSlot, unsigned long dwValue)
{
    if (dwSlot >= NumHouseSlots)
        return 0;
    dwPlayerHouseData[dwSlot] = dwValue;
    return Res_Ok;
}

Result CDataBase_PlayerData::UnlockTeleportLocation(unsigned long dwIndex)
{
    if (dwIndex >= NumTeleports)
        return 0;
    dwTeleportLocations[dwIndex] = 1;
    return Res_Ok;
}
Result CDataBase_PlayerData::LockTeleportLocation(unsigned long dwIndex)
{
    if (dwIndex >= NumTeleports)
        return 0;
    dwTeleportLocations[dwIndex] = 0;
    return Res_Ok;
}
int CDataBase_PlayerData::IsTeleportLocationUnlocked(unsigned long dwIndex) const
{
    return dwIndex < NumTeleports ? static_cast<int>(dwTeleportLocations[dwIndex]) : 0;
}

int CDataBase_PlayerData::GetSharedData(unsigned long dwIndex) const
{
    return dwIndex < NumSharedData ? iSharedData[dwIndex] : 0;
}
Result CDataBase_PlayerData::SetSharedData(unsigned long dwIndex, int iValue)
{
    if (dwIndex >= NumSharedData)
        return 0;
    iSharedData[dwIndex] = iValue;
    return Res_Ok;
}

// ---------------------------------------------------------------------------
// Save
// ---------------------------------------------------------------------------
void CDataBase_PlayerData::SaveCounters(CFile_Saver* lpSaver) const
{
    for (unsigned long i = 0; i < NumQuests; ++i)
    {
        if (iQuestStates[i] == QuestNone)
            continue;
        lpSaver->Write(0, L"addquestdata: %d", static_cast<int>(i));
        lpSaver->StartBlock();
        if (iQuestStates[i] >= 0 && iQuestStates[i] <= QuestFailed)
            lpSaver->Write(0, L"queststatus: %s", s_lpQuestWords[iQuestStates[i]]);
        lpSaver->EndBlock();
    }
    for (unsigned long i = 0; i < NumAmbients; ++i)
    {
        if (!dwAmbientDays[i])
            continue;
        lpSaver->Write(0, L"addambientdata: %d", static_cast<int>(i));
        lpSaver->StartBlock();
        lpSaver->Write(0, L"currentday: %d", static_cast<int>(dwAmbientDays[i]));
        lpSaver->EndBlock();
    }
    for (unsigned long i = 0; i < NumAchievements; ++i)
        if (dwAchievementPoints[i])
            lpSaver->Write(0, L"addachievementdata: %d %d", static_cast<int>(i),
                           static_cast<int>(dwAchievementPoints[i]));
    for (unsigned long i = 0; i < NumSkills; ++i)
        if (dwSkillUsage[i])
            lpSaver->Write(0, L"addskillusagedata: %d %d", static_cast<int>(i), static_cast<int>(dwSkillUsage[i]));
    for (unsigned long i = 0; i < NumGods; ++i)
        if (dwSacrificedItems[i])
            lpSaver->Write(0, L"addsacrificedata: %d %d", static_cast<int>(i), static_cast<int>(dwSacrificedItems[i]));
    for (unsigned long i = 0; i < NumReputations; ++i)
        lpSaver->Write(0, L"addreputation: %d %d", static_cast<int>(i), iReputations[i]);
    for (unsigned long y = 0; y < kSectorVisits.GetHeight(); ++y)
        for (unsigned long x = 0; x < kSectorVisits.GetWidth(); ++x)
            if (const unsigned long dwCount = *kSectorVisits.GetData(x, y))
                lpSaver->Write(0, L"sectorvisited: %d %d %d", static_cast<int>(x), static_cast<int>(y),
                               static_cast<int>(dwCount));
}

void CDataBase_PlayerData::SaveLists(CFile_Saver* lpSaver) const
{
    for (unsigned long i = 0; i < kKilledCreatures.GetNumItems(); ++i)
    {
        const SCreaturesKilled* lpRecord = kKilledCreatures[i];
        lpSaver->Write(0, L"addkilledcreature:");
        lpSaver->StartBlock();
        lpSaver->Write(0, L"file: %s", lpRecord->kFile.Get());
        lpSaver->Write(0, L"name: %s", lpRecord->kName.Get());
        lpSaver->Write(0, L"killcount: %d", static_cast<int>(lpRecord->dwKillCount));
        lpSaver->Write(0, L"localcount: %d", static_cast<int>(lpRecord->dwLocalCount));
        lpSaver->Write(0, L"group: %d", static_cast<int>(lpRecord->dwGroup));
        lpSaver->EndBlock();
    }
    for (unsigned long i = 0; i < NumLegendaryItems; ++i)
        if (dwLegendaryItems[i] == 1)
            lpSaver->Write(0, L"addlegendaryitem: %d", static_cast<int>(i));
    for (unsigned long s = 0; s < NumStacks; ++s)
    {
        lpSaver->Write(0, L"addinteractionstack:");
        lpSaver->StartBlock();
        for (unsigned long v = 0; v < StackSize; ++v)
            lpSaver->Write(0, L"adddata: %d", static_cast<int>(dwInteractionStacks[s][v]));
        lpSaver->EndBlock();
    }
    for (unsigned long i = 0; i < NumHouseSlots; ++i)
        if (dwPlayerHouseData[i])
            lpSaver->Write(0, L"addplayerhousedata: %d %d", static_cast<int>(i),
                           static_cast<int>(dwPlayerHouseData[i]));
}

void CDataBase_PlayerData::SaveSettings(CFile_Saver* lpSaver) const
{
    if (dwDifficulty <= DifficultyCustom)
        lpSaver->Write(0, L"difficulty: %s", s_lpDifficultyWords[dwDifficulty]);
    lpSaver->Write(0, L"total_monster_health: %d", static_cast<int>(dwTotalMonsterHealth));
    lpSaver->Write(0, L"total_monster_faith: %d", static_cast<int>(dwTotalMonsterFaith));
    lpSaver->Write(0, L"creature_respawn_rate: %d", static_cast<int>(dwCreatureRespawnRate));
    lpSaver->Write(0, L"max_player_level: %d", static_cast<int>(dwMaxPlayerLevel));
    lpSaver->Write(0, L"experience_for_level_up: %d", static_cast<int>(dwExperienceForLevelUp));
    lpSaver->Write(0, L"health_faith_regeneration_speed: %d", static_cast<int>(dwHealthFaithRegenerationSpeed));
    lpSaver->Write(0, L"item_cost_when_buying: %d", static_cast<int>(dwItemCostWhenBuying));
    lpSaver->Write(0, L"introtextstatus: %d", static_cast<int>(dwIntroTextStatus));
    lpSaver->Write(0, L"systemtime: %f", static_cast<double>(fSystemTime));
    lpSaver->Write(0, L"finaldungeonunlocked: %d", iFinalDungeonUnlocked);
    for (unsigned long i = 0; i < NumTeleports; ++i)
        if (dwTeleportLocations[i] == 1)
            lpSaver->Write(0, L"unlockteleport: %d", static_cast<int>(i));
    for (unsigned long i = 0; i < kBookmarkLocations.GetNumItems(); ++i)
    {
        lpSaver->Write(0, L"addbookmarklocation:");
        kBookmarkLocations[i]->Save(lpSaver);
    }
    if (dwGameType < 3)
        lpSaver->Write(0, L"gametype: %s", s_lpGameTypeWords[dwGameType]);
    lpSaver->Write(0, L"destinationmarker: %f %f %f", static_cast<double>(kDestinationMarker.x),
                   static_cast<double>(kDestinationMarker.y), static_cast<double>(kDestinationMarker.z));
    lpSaver->Write(0, L"destinationmarkeractive: %d", iDestinationMarkerActive);
    for (unsigned long i = 0; i < NumSharedData; ++i)
        lpSaver->Write(0, L"addshareddata: %d %d", static_cast<int>(i), iSharedData[i]);
}

Result CDataBase_PlayerData::Save(CFile_Saver* lpSaver)
{
    if (!lpSaver || lpSaver->StartBlock() != Res_Ok)
        return Res_Error;
    SaveCounters(lpSaver);
    SaveLists(lpSaver);
    SaveSettings(lpSaver);
    lpSaver->EndBlock();
    return Res_Ok;
}

// ---------------------------------------------------------------------------
// Load
// ---------------------------------------------------------------------------
namespace
{
// The lines of a killed-creature block.
void LoadKilledCreature(CFile_Parser* lpParser, CDataBase_PlayerData::SCreaturesKilled& kRecord)
{
    kyrdb::ForEachBlockLine(lpParser, [&](const wchar_t* szLine) {
        const wchar_t* lpRest = nullptr;
        if (kyrdb::Key(szLine, L"file:", lpRest))
            kRecord.kFile = lpRest;
        else if (kyrdb::Key(szLine, L"name:", lpRest))
            kRecord.kName = lpRest;
        else if (kyrdb::Key(szLine, L"killcount:", lpRest))
            kyrdb::ScanUnsigned(lpRest, kRecord.dwKillCount);
        else if (kyrdb::Key(szLine, L"localcount:", lpRest))
            kyrdb::ScanUnsigned(lpRest, kRecord.dwLocalCount);
        else if (kyrdb::Key(szLine, L"group:", lpRest))
            kyrdb::ScanUnsigned(lpRest, kRecord.dwGroup);
    });
}

// The values of one "addinteractionstack:" block, newest first; at most ten.
void LoadStack(CFile_Parser* lpParser, unsigned long* lpStack)
{
    unsigned long dwNext = 0;
    kyrdb::ForEachBlockLine(lpParser, [&](const wchar_t* szLine) {
        const wchar_t* lpRest = nullptr;
        if (lpStack && dwNext < CDataBase_PlayerData::StackSize && kyrdb::Key(szLine, L"adddata:", lpRest))
            kyrdb::ScanUnsigned(lpRest, lpStack[dwNext++]);
    });
}

// Applies "%u %u" to an array entry when the index is below the bound.
template <class T> void LoadPair(const wchar_t* lpRest, T* lpArray, unsigned long dwBound)
{
    unsigned long dwIndex = 0, dwValue = 0;
    if (ScanPair(lpRest, dwIndex, dwValue) && dwIndex < dwBound)
        lpArray[dwIndex] = static_cast<T>(dwValue);
}
} // namespace

void CDataBase_PlayerData::LoadLine(CFile_Parser* lpParser, const wchar_t* szLine, unsigned long& dwNextStack)
{
    // No key matches an empty line (every CR LF of the text leaves one).
    if (!szLine[0])
        return;
    const wchar_t* lpRest = nullptr;
    // The most frequent line (1,024 of them a record) is tested first; the
    // keys are whole words, so the order picks no other branch.
    if (kyrdb::Key(szLine, L"addshareddata:", lpRest))
    {
        unsigned int dwIndex = 0;
        int iValue = 0;
        if (kyrdb::ScanUnsignedInt(lpRest, dwIndex, iValue) == 2 && dwIndex < NumSharedData)
            iSharedData[dwIndex] = iValue;
    }
    else if (kyrdb::Key(szLine, L"addquestdata:", lpRest))
    {
        // A block of an index out of range is read and dropped: left unread,
        // its "}" would end this record and the rest would be lost.
        const unsigned long dwQuest = ScanIndex(lpRest);
        kyrdb::ForEachBlockLine(lpParser, [&](const wchar_t* szInner) {
            const wchar_t* lpWord = nullptr;
            int iState = -1;
            if (dwQuest < NumQuests && kyrdb::Key(szInner, L"queststatus:", lpWord) &&
                (iState = FindWord(s_lpQuestWords, lpWord)) >= 0)
                iQuestStates[dwQuest] = iState;
        });
    }
    else if (kyrdb::Key(szLine, L"addambientdata:", lpRest))
    {
        const unsigned long dwAmbient = ScanIndex(lpRest);
        kyrdb::ForEachBlockLine(lpParser, [&](const wchar_t* szInner) {
            const wchar_t* lpValue = nullptr;
            if (dwAmbient < NumAmbients && kyrdb::Key(szInner, L"currentday:", lpValue))
                kyrdb::ScanUnsigned(lpValue, dwAmbientDays[dwAmbient]);
        });
    }
    else if (kyrdb::Key(szLine, L"addreputation:", lpRest))
    {
        unsigned int dwIndex = 0;
        int iValue = 0;
        if (kyrdb::ScanUnsignedInt(lpRest, dwIndex, iValue) == 2 && dwIndex < NumReputations)
            iReputations[dwIndex] = iValue;
    }
    else if (kyrdb::Key(szLine, L"addachievementdata:", lpRest))
        LoadPair(lpRest, dwAchievementPoints, NumAchievements);
    else if (kyrdb::Key(szLine, L"addskillusagedata:", lpRest))
        LoadPair(lpRest, dwSkillUsage, NumSkills);
    else if (kyrdb::Key(szLine, L"addsacrificedata:", lpRest))
        LoadPair(lpRest, dwSacrificedItems, NumGods);
    else if (kyrdb::Key(szLine, L"sectorvisited:", lpRest))
    {
        unsigned int v[3] = {0, 0, 0};
        if (kyrdb::ScanUnsigneds(lpRest, v, 3) == 3)
            if (unsigned long* lpCounter = kSectorVisits.GetData(v[0], v[1]))
                *lpCounter = v[2];
    }
    else if (kyrdb::Key(szLine, L"addkilledcreature:", lpRest))
    {
        SCreaturesKilled* lpRecord = kKilledCreatures.Add();
        SCreaturesKilled kDropped;
        LoadKilledCreature(lpParser, lpRecord ? *lpRecord : kDropped);
    }
    else if (kyrdb::Key(szLine, L"addlegendaryitem:", lpRest))
    {
        const unsigned long dwItem = ScanIndex(lpRest);
        if (dwItem < NumLegendaryItems)
            dwLegendaryItems[dwItem] = 1;
    }
    else if (kyrdb::Key(szLine, L"addinteractionstack:", lpRest))
    {
        LoadStack(lpParser, dwNextStack < NumStacks ? dwInteractionStacks[dwNextStack] : nullptr);
        ++dwNextStack;
    }
    else if (kyrdb::Key(szLine, L"addplayerhousedata:", lpRest))
        LoadPair(lpRest, dwPlayerHouseData, NumHouseSlots);
    else if (kyrdb::Key(szLine, L"difficulty:", lpRest))
    {
        const int iWord = FindWord(s_lpDifficultyWords, lpRest);
        dwDifficulty = iWord >= 0 ? static_cast<unsigned long>(iWord) : static_cast<unsigned long>(DifficultyNormal);
    }
    else if (kyrdb::Key(szLine, L"total_monster_health:", lpRest))
        kyrdb::ScanUnsigned(lpRest, dwTotalMonsterHealth);
    else if (kyrdb::Key(szLine, L"total_monster_faith:", lpRest))
        kyrdb::ScanUnsigned(lpRest, dwTotalMonsterFaith);
    else if (kyrdb::Key(szLine, L"creature_respawn_rate:", lpRest))
        kyrdb::ScanUnsigned(lpRest, dwCreatureRespawnRate);
    else if (kyrdb::Key(szLine, L"max_player_level:", lpRest))
        kyrdb::ScanUnsigned(lpRest, dwMaxPlayerLevel);
    else if (kyrdb::Key(szLine, L"experience_for_level_up:", lpRest))
        kyrdb::ScanUnsigned(lpRest, dwExperienceForLevelUp);
    else if (kyrdb::Key(szLine, L"health_faith_regeneration_speed:", lpRest))
        kyrdb::ScanUnsigned(lpRest, dwHealthFaithRegenerationSpeed);
    else if (kyrdb::Key(szLine, L"item_cost_when_buying:", lpRest))
        kyrdb::ScanUnsigned(lpRest, dwItemCostWhenBuying);
    else if (kyrdb::Key(szLine, L"introtextstatus:", lpRest))
        kyrdb::ScanUnsigned(lpRest, dwIntroTextStatus);
    else if (kyrdb::Key(szLine, L"systemtime:", lpRest))
        kyrdb::ScanFloat(lpRest, fSystemTime);
    else if (kyrdb::Key(szLine, L"addbookmarklocation:", lpRest))
    {
        CDataBase_MapLocation* lpLocation = kBookmarkLocations.Add();
        CDataBase_MapLocation kDropped;
        (lpLocation ? lpLocation : &kDropped)->Load(lpParser, nullptr);
        if (lpLocation)
            lpLocation->iType = CDataBase_MapLocation::TypeBookmark;
    }
    else if (kyrdb::Key(szLine, L"finaldungeonunlocked:", lpRest))
        kyrdb::ScanInt(lpRest, iFinalDungeonUnlocked);
    else if (kyrdb::Key(szLine, L"unlockteleport:", lpRest))
    {
        const unsigned long dwIndex = ScanIndex(lpRest);
        if (dwIndex < NumTeleports)
            dwTeleportLocations[dwIndex] = 1;
    }
    else if (kyrdb::Key(szLine, L"gametype:", lpRest))
    {
        const int iWord = FindWord(s_lpGameTypeWords, lpRest);
        dwGameType = iWord >= 0 ? static_cast<unsigned long>(iWord) : 0;
    }
    else if (kyrdb::Key(szLine, L"destinationmarker:", lpRest))
    {
        float x = 0, y = 0, z = 0;
        if (swscanf(lpRest, L"%f %f %f", &x, &y, &z) == 3)
            kDestinationMarker = CMath_Vector3(x, y, z);
    }
    else if (kyrdb::Key(szLine, L"destinationmarkeractive:", lpRest))
        kyrdb::ScanInt(lpRest, iDestinationMarkerActive);
}

Result CDataBase_PlayerData::Load(CFile_Parser* lpParser, CFile_IOCallback*)
{
    Destroy();
    unsigned long dwNextStack = 0;
    kyrdb::ForEachBlockLine(lpParser, [&](const wchar_t* szLine) { LoadLine(lpParser, szLine, dwNextStack); });
    return Res_Ok;
}
