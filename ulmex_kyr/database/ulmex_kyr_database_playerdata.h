// Everything the player has achieved in one game that is not part of the
// character's statistics: quest states, the current day of every ambient,
// reputations, visited sectors, the bestiary of killed creatures, found
// legendary items, achievement counters, skill use, sacrifices to the gods,
// the input stacks of puzzles, the player's house, the difficulty settings,
// teleport locations, map bookmarks, the destination marker and free script
// values. The world owns one; the character of a user account holds another.
// Both store it as one block (Save and Load below).
//
// Index-taking operations check their index: out of range, setters give 0
// and change nothing, getters give their fixed value (0, 0xFFFFFFFF or
// null, as each call says). The record is about 30 KB: make it on the heap.
#pragma once

#include "ulmex_kyr_api.h"

#include "ulmex_kyr_database_mapdata.h"

#include "core_file_ioobject.h"
#include "core_math_vector.h"
#include "core_system_string.h"
#include "core_templates.h"
#include "core_templates_matrix.h"

class CKyr_World;
class CKyr_WorldInitData;
class CDataBase_CreatureData;

class ULMEX_KYR_API CDataBase_PlayerData : public CFile_IOObject
{
public:
    enum
    {
        NumQuests = 1024,
        NumAmbients = 1024,
        NumReputations = 6,
        NumLegendaryItems = 101,
        NumAchievements = 143, // counters 0 ... 142, shared with the Steam statistics
        NumSkills = 37,
        NumGods = 3,
        NumStacks = 200,
        StackSize = 10,
        NumHouseSlots = 128,
        NumTeleports = 32,
        NumSharedData = 1024,
        MaxSectorVisits = 5000,
        InitialReputation = 410,
        MaxReputation = 1000,
        // Quest states.
        QuestNone = -1,
        QuestCanBeTaken = 0,
        QuestActivated = 1,
        QuestSolved = 2,
        QuestFailed = 3,
        // Difficulties.
        DifficultyEasy = 0,
        DifficultyNormal = 1,
        DifficultyHard = 2,
        DifficultyLegendary = 3,
        DifficultyCustom = 4,
        // The message the world's parent gets when an achievement counter
        // reaches its maximum (parameter the counter, no data).
        MessageAchievementSolved = 24,
    };

    // One creature template the player has killed (the bestiary).
    struct SCreaturesKilled
    {
        SCreaturesKilled() : dwKillCount(0), dwLocalCount(0), dwGroup(0) {}
        CSys_String kFile;          // the template's path
        CSys_String kName;          // the creature's display name
        unsigned long dwKillCount;  // every kill
        unsigned long dwLocalCount; // a second counter that scripts may set
        unsigned long dwGroup;      // the bestiary group
    };

    // Quests none, ambients 0, reputations 410, no visit table, no kills,
    // every counter 0, difficulty normal with the custom settings and the
    // intro text status 1, system time 0, no bookmarks, game type 0, marker
    // (0, 0, 0) and not active, shared data 0.
    CDataBase_PlayerData();
    // Copies every member; owned lists and the visit table are independent.
    CDataBase_PlayerData(const CDataBase_PlayerData& kOther);
    // Resets as Destroy does, then copies everything except the legendary
    // flags and the killed-creature records, which stay empty; the visit
    // table takes the source's size.
    CDataBase_PlayerData& operator=(const CDataBase_PlayerData& kOther);
    ~CDataBase_PlayerData() override;

    // Destroy, then the block's lines in any order (see the .cpp for the
    // keys). Reputations are stored as read, without clamping; a bookmark
    // gets type 10; a "sectorvisited:" outside the table made by Create is
    // dropped. A quest or ambient index of 1024 or more, and stacks past
    // the 200th, have their blocks read and dropped. Res_Ok.
    Result Load(CFile_Parser* lpParser, CFile_IOCallback* lpCallback) override;
    // The block: quests, ambients, achievement, skill and sacrifice counters
    // that are set; all 6 reputations; visits; kills; legendary items; all
    // 200 stacks; house slots that are set; the difficulty block; teleports;
    // bookmarks; game type; destination marker; all 1024 shared values.
    // Res_Error when the block cannot be opened.
    Result Save(CFile_Saver* lpSaver) override;

    // Everything to its initial value except the reputations (untouched);
    // the visit table keeps its size with every counter 0. Res_Ok.
    Result Destroy();
    // As Destroy, but the reputations become 410 and the difficulty with
    // its seven custom settings keeps its values. Res_Ok.
    Result ResetDataAfterSaveGameConversion();

    // Quests 0 ... 1023.
    int IsQuestActivated(unsigned long dwQuest) const;
    int IsQuestSolved(unsigned long dwQuest) const;
    int IsQuestFailed(unsigned long dwQuest) const;
    // The state -1 ... 3; -1 out of range.
    int GetQuestState(unsigned long dwQuest) const;
    // 0 out of range or when the quest already holds the state, else 1.
    Result ActivateQuest(unsigned long dwQuest);
    Result SolveQuest(unsigned long dwQuest);
    Result FailQuest(unsigned long dwQuest);
    // State -1; 0 out of range.
    Result ResetQuest(unsigned long dwQuest);

    // Ambient days: 0xFFFFFFFF (get) or 0 (set) for an ambient above 1023.
    unsigned long GetAmbientDay(unsigned long dwAmbient) const;
    Result SetAmbientDay(unsigned long dwAmbient, unsigned long dwDay);

    // Reputations 0 ... 5: 0 out of range. Set and Add clamp to 0 ... 1000.
    int GetReputation(unsigned long dwFaction) const;
    Result SetReputation(unsigned long dwFaction, int iValue);
    Result AddReputation(unsigned long dwFaction, int iDelta);

    // The visit table with the map's size in squares, every counter 0. A
    // null argument does nothing; a table too large to allocate stays empty
    // (VisitSector then answers 0). Res_Ok.
    Result Create(CKyr_WorldInitData* lpInitData);
    // Adds 1, capped at 5000; 0 outside the table.
    Result VisitSector(unsigned long dwColumn, unsigned long dwRow);
    // 0 outside the table.
    unsigned long GetNumTimesSectorVisited(unsigned long dwColumn, unsigned long dwRow) const;
    unsigned long GetSectorVisitWidth() const { return kSectorVisits.GetWidth(); }
    unsigned long GetSectorVisitHeight() const { return kSectorVisits.GetHeight(); }

    // The bestiary. A template of the kill-counter table first adds a point
    // to its counter; then the record of the file (compared with
    // CompareStrings) grows both counts by 1, or a new record starts with 1.
    // 0 for a null or empty file (no record stays), else 1.
    Result AddKilledCreaturesOfType(const wchar_t* lpFile, const wchar_t* lpName, unsigned long dwGroup,
                                    CKyr_World* lpWorld);
    // The record index of the file, 0xFFFFFFFF when none, 0 for null.
    unsigned long GetKilledCreaturesOfFile(const wchar_t* lpFile) const;
    unsigned long GetNumKilledCreatureTypes() const { return kKilledCreatures.GetNumItems(); }
    // By record index: 0 (counts), 0xFFFFFFFF (group) or null (texts) out
    // of range; the setter gives 0 out of range.
    unsigned long GetNumKilledCreaturesOfType(unsigned long dwIndex) const;
    unsigned long GetNumLocalKilledCreaturesOfType(unsigned long dwIndex) const;
    Result SetNumLocalKilledCreaturesOfType(unsigned long dwIndex, unsigned long dwCount);
    unsigned long GetKilledCreatureTypeGroup(unsigned long dwIndex) const;
    CSys_String* GetKilledCreatureTypeName(unsigned long dwIndex) const;
    CSys_String* GetKilledCreatureTypeFile(unsigned long dwIndex) const;

    // Achievement counters 0 ... 142. While the Steam statistics are active
    // the points live there, else in the record. Reaching the maximum
    // unlocks the Steam achievement and sends message 24 to the world's
    // parent (when a world is given). 0 above 142, else 1.
    Result IncreaseAchievementPoints(unsigned long dwCounter, unsigned long dwPoints, CKyr_World* lpWorld);
    // 0 above 142.
    unsigned long GetAchievementPoints(unsigned long dwCounter) const;
    // The record's own counter, whatever holds the points; 0 above 142.
    unsigned long GetOwnAchievementPoints(unsigned long dwCounter) const;
    // Sets the record's own counter (not clamped); 0 above 142.
    Result SetOwnAchievementPoints(unsigned long dwCounter, unsigned long dwPoints);
    // The counter's maximum; 1 for a counter without one.
    static unsigned long GetMaxAchievementPoints(unsigned long dwCounter);
    // While Steam is active, unlocks every counter at its maximum. Res_Ok.
    Result SolveAchievements();
    // Own counters 85 ... 91 from solved quests and legendary items, then
    // every own counter clamped. The argument is not used. Res_Ok.
    Result UpdateAchievements(CDataBase_CreatureData* lpCreatureData);
    // Percent per counter (at most 100) summed into dwDone; dwTotal 14300.
    Result GetAchievementCompletion(unsigned long& dwDone, unsigned long& dwTotal) const;

    // Legendary items 0 ... 100: 0 out of range.
    int DoesLegendaryItemExist(unsigned long dwItem) const;
    Result AddLegendaryItem(unsigned long dwItem);
    Result RemoveLegendaryItem(unsigned long dwItem);

    // Skills 0 ... 36: Increase always gives 1 (adds only in range); Get 0
    // out of range.
    Result IncreaseSkillUsage(unsigned long dwSkill, unsigned long dwCount);
    unsigned long GetSkillUsage(unsigned long dwSkill) const;

    // Sacrifices to gods 0 ... 2: 0 out of range. Levels: 0 below 50, 1
    // below 250, 2 below 850, else 3. GetSacrificeLevelData takes the count
    // from the caller: progress = count (capped at 2500 on level 3), target
    // 50, 250, 850 or 2500.
    Result AddSacrificedItems(unsigned long dwGod, unsigned long dwCount);
    unsigned long GetSacrificedItems(unsigned long dwGod) const;
    unsigned long GetSacrificeLevel(unsigned long dwGod) const;
    Result GetSacrificeLevelData(unsigned long dwGod, unsigned long dwCount, unsigned long& dwLevel,
                                 unsigned long& dwProgress, unsigned long& dwTarget) const;

    // Interaction stacks 0 ... 199 of ten values, newest first.
    // AddDataToStack pushes (the oldest falls out); 0 out of range.
    Result AddDataToStack(unsigned long dwStack, unsigned long dwValue);
    // 1 when the last n values added were lpValues[0] ... lpValues[n - 1]
    // in that order; 0 out of range, for n outside 1 ... 10 or null values.
    int CheckStack(unsigned long dwStack, const unsigned long* lpValues, unsigned long dwNum) const;
    // Copies the n newest values; 0 out of range, n outside 1 ... 10 or a
    // null destination.
    Result GetStack(unsigned long dwStack, unsigned long* lpDestination, unsigned long dwNum) const;

    // House slots 0 ... 127: 0xFFFFFFFF (get) or 0 (set) out of range.
    unsigned long GetPlayerHouseIndex(unsigned long dwSlot) const;
    Result SetPlayerHouseIndex(unsigned long dwSlot, unsigned long dwValue);

    // Teleport locations 0 ... 31: 0 out of range.
    Result UnlockTeleportLocation(unsigned long dwIndex);
    Result LockTeleportLocation(unsigned long dwIndex);
    int IsTeleportLocationUnlocked(unsigned long dwIndex) const;

    // Shared script values 0 ... 1023: 0 out of range.
    int GetSharedData(unsigned long dwIndex) const;
    Result SetSharedData(unsigned long dwIndex, int iValue);

    // Plain values; the setters give 1 and check nothing.
    unsigned long GetDifficulty() const { return dwDifficulty; }
    Result SetDifficulty(unsigned long dwValue) { return Set(dwDifficulty, dwValue); }
    unsigned long GetTotalMonsterHealth() const { return dwTotalMonsterHealth; }
    Result SetTotalMonsterHealth(unsigned long dwValue) { return Set(dwTotalMonsterHealth, dwValue); }
    unsigned long GetTotalMonsterFaith() const { return dwTotalMonsterFaith; }
    Result SetTotalMonsterFaith(unsigned long dwValue) { return Set(dwTotalMonsterFaith, dwValue); }
    unsigned long GetCreatureRespawnRate() const { return dwCreatureRespawnRate; }
    Result SetCreatureRespawnRate(unsigned long dwValue) { return Set(dwCreatureRespawnRate, dwValue); }
    unsigned long GetMaxPlayerLevel() const { return dwMaxPlayerLevel; }
    Result SetMaxPlayerLevel(unsigned long dwValue) { return Set(dwMaxPlayerLevel, dwValue); }
    unsigned long GetExperienceForLevelUp() const { return dwExperienceForLevelUp; }
    Result SetExperienceForLevelUp(unsigned long dwValue) { return Set(dwExperienceForLevelUp, dwValue); }
    unsigned long GetHealthFaithRegenerationSpeed() const { return dwHealthFaithRegenerationSpeed; }
    Result SetHealthFaithRegenerationSpeed(unsigned long dwValue)
    {
        return Set(dwHealthFaithRegenerationSpeed, dwValue);
    }
    unsigned long GetItemCostWhenBuying() const { return dwItemCostWhenBuying; }
    Result SetItemCostWhenBuying(unsigned long dwValue) { return Set(dwItemCostWhenBuying, dwValue); }
    unsigned long GetIntroTextStatus() const { return dwIntroTextStatus; }
    int IsIntroTextEnabled() const { return dwIntroTextStatus == 1; }
    Result EnableIntroText() { return Set(dwIntroTextStatus, 1); }
    Result DisableIntroText() { return Set(dwIntroTextStatus, 0); }
    float GetSystemTime() const { return fSystemTime; }
    Result SetSystemTime(float fValue)
    {
        fSystemTime = fValue;
        return Res_Ok;
    }
    int GetFinalDungeonUnlocked() const { return iFinalDungeonUnlocked; }
    Result SetFinalDungeonUnlocked(int iValue)
    {
        iFinalDungeonUnlocked = iValue;
        return Res_Ok;
    }
    unsigned long GetGameType() const { return dwGameType; }
    Result SetGameType(unsigned long dwValue) { return Set(dwGameType, dwValue); }
    CMath_Vector3 GetDestinationMarker() const { return kDestinationMarker; }
    Result SetDestinationMarker(const CMath_Vector3& kPosition)
    {
        kDestinationMarker = kPosition;
        return Res_Ok;
    }
    int GetDestinationMarkerActive() const { return iDestinationMarkerActive; }
    Result SetDestinationMarkerActive(int iValue)
    {
        iDestinationMarkerActive = iValue;
        return Res_Ok;
    }
    // The bookmarks themselves (owned by the record).
    TPArray<CDataBase_MapLocation>* GetLocationList() { return &kBookmarkLocations; }
    const TPArray<CDataBase_MapLocation>* GetLocationList() const { return &kBookmarkLocations; }

private:
    static Result Set(unsigned long& dwMember, unsigned long dwValue)
    {
        dwMember = dwValue;
        return Res_Ok;
    }
    Result SetQuestState(unsigned long dwQuest, int iState);
    // Destroy's work; bKeepDifficulty keeps the difficulty block.
    void ResetProgress(int bKeepDifficulty);
    // Copies what assignment and copy construction share.
    void CopyProgress(const CDataBase_PlayerData& kOther);
    void CopyKillsAndLegendaryItems(const CDataBase_PlayerData& kOther);
    void LoadLine(CFile_Parser* lpParser, const wchar_t* lpLine, unsigned long& dwNextStack);
    void SaveCounters(CFile_Saver* lpSaver) const;
    void SaveLists(CFile_Saver* lpSaver) const;
    void SaveSettings(CFile_Saver* lpSaver) const;

    int iQuestStates[NumQuests];
    unsigned long dwAmbientDays[NumAmbients];
    int iReputations[NumReputations];
    TMatrix<unsigned long> kSectorVisits;
    TPArray<SCreaturesKilled, 128> kKilledCreatures;
    unsigned long dwLegendaryItems[NumLegendaryItems];
    unsigned long dwAchievementPoints[NumAchievements];
    unsigned long dwSkillUsage[NumSkills];
    unsigned long dwSacrificedItems[NumGods];
    unsigned long dwInteractionStacks[NumStacks][StackSize];
    unsigned long dwPlayerHouseData[NumHouseSlots];
    unsigned long dwDifficulty;
    unsigned long dwTotalMonsterHealth;
    unsigned long dwTotalMonsterFaith;
    unsigned long dwCreatureRespawnRate;
    unsigned long dwMaxPlayerLevel;
    unsigned long dwExperienceForLevelUp;
    unsigned long dwHealthFaithRegenerationSpeed;
    unsigned long dwItemCostWhenBuying;
    unsigned long dwIntroTextStatus;
    float fSystemTime;
    TPArray<CDataBase_MapLocation, 128> kBookmarkLocations;
    int iFinalDungeonUnlocked;
    unsigned long dwTeleportLocations[NumTeleports];
    unsigned long dwGameType;
    CMath_Vector3 kDestinationMarker;
    int iDestinationMarkerActive;
    int iSharedData[NumSharedData];
};
