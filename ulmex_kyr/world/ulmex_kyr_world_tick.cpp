// The world tick, in its 32 steps: timers (2-8), springs (9), the clock
// (10), the cutscene camera and the camera shake (11-12), path searches
// (13), physics (14), sectors (15), the level (16), weather (17), the lists
// (18-20), creature AI (21), the cutscene title time (22), entity activity
// (23), the player's sector with exploration and region events (24-26),
// music (27), the second tick (28), the title times (29), trails (30) and
// the fade (31). Each step group runs in its own profiler zone.
#include "ulmex_kyr_world.h"
#include "ulmex_kyr_world_local.h"

#include "core_audio_system.h"
#include "core_math_tables.h"
#include "core_scriptsystem_system.h"
#include "core_system_console.h"
#include "core_system_profiler.h"
#include "ulmex_kyr_database_steam.h"
#include "ulmex_kyr_environment_region.h"
#include "ulmex_physics_system.h"

#include <cmath>
#include <cstring>
#include <cwchar>

namespace
{
// The sector index of a coordinate as CKyr_WorldInitData::GetVectorInfo
// gives it (floor of the quotient clamped to 0..n-1, 0 without sectors),
// truncating instead of flooring where they agree; 0xFFFFFFFF for a
// quotient that is not a number.
unsigned long SectorIndex(float fValue, float fSize, unsigned long dwCount)
{
    // Leaves before dwCount - 1 below could wrap round to the largest unsigned long.
    if (!dwCount)
        return 0;
    const float q = fValue / fSize;
    // Not-a-number is the one value unequal to itself. It has to leave here, because the negated
    // test below would otherwise turn it into sector 0.
    if (q != q)
        return 0xFFFFFFFFul;
    // Negative quotients end here as well, so the cast at the end never sees a value below 1. With
    // a size of 64 and 10 sectors, -5 gives 0, 130 gives 2 (2.03 truncated) and 700 gives 9 (10.9
    // held to the last index).
    if (!(q >= 1.0f))
        return 0;
    // Also catches infinity and quotients too large for the cast.
    if (q >= static_cast<float>(dwCount - 1))
        return dwCount - 1;
    return static_cast<unsigned long>(q);
}

// Shared by every world of the process.
unsigned long s_dwSpringTickCounter = 0;
// Seconds that _UpdateMusic has not used up yet. It adds each step and takes 1.0 off per pass.
float s_fMusicAccumulator = 0.0f;

// Every path starts with the ten characters of "music\kyr\", which puts the 'c' of "combat" at
// index 10. IsCombatSongPath looks at that one character, so a combat song stored under another
// prefix would not be recognised.
const wchar_t* const kCombatSongs[CKyr_World::NumCombatSongs] = {
    L"music\\kyr\\combat\\crystal_cavern.ogg", L"music\\kyr\\combat\\down_the_river.ogg",
    L"music\\kyr\\combat\\eeriness.ogg",       L"music\\kyr\\combat\\for_the_king.ogg",
    L"music\\kyr\\combat\\marching.ogg",       L"music\\kyr\\combat\\onslaught.ogg",
    L"music\\kyr\\combat\\out_of_time.ogg",    L"music\\kyr\\combat\\second_wave.ogg",
    L"music\\kyr\\combat\\spooky_things.ogg",  L"music\\kyr\\combat\\temple_of_fear.ogg",
    L"music\\kyr\\combat\\the_call.ogg",       L"music\\kyr\\combat\\the_horde.ogg",
    L"music\\kyr\\combat\\the_hunting.ogg"};

void ClampAtZero(float& f)
{
    if (f < 0.0f)
        f = 0.0f;
}

float Clamp(float f, float fMin, float fMax) { return f < fMin ? fMin : (f > fMax ? fMax : f); }

// Ages an owning list: an item with step < life keeps life - step, any other
// goes; a kept item (bKeep) does not age.
template <class T, class Keep> void AgeList(TPArray<T>& kList, float fStep, Keep kKeep)
{
    // The index only advances past items that stay. After a Delete the same index is looked at
    // again, since the next item now stands there.
    for (unsigned long i = 0; i < kList.GetNumItems();)
    {
        T* lpItem = kList[i];
        if (kKeep(*lpItem))
            ++i;
        else if (fStep < lpItem->fLife)
        {
            // The life left is always above zero. With a step of 0.016 a life of 0.05 goes to
            // 0.034, 0.018 and 0.002, and the item is deleted on the fourth tick.
            lpItem->fLife -= fStep;
            ++i;
        }
        else
            kList.Delete(i);
    }
}

// The zone of a step group, closed when the group ends.
typedef CSys_ProfileZone SZone;
} // namespace

// Affects all worlds at once. After it, the springs next move on the fourth tick, when the counter
// comes round to 0 again.
void CKyr_World::ResetProcessWideTickState()
{
    s_dwSpringTickCounter = 0;
    s_fMusicAccumulator = 0.0f;
}

unsigned long CKyr_World::GetSpringTickCounter() { return s_dwSpringTickCounter; }

float CKyr_World::GetMusicAccumulator() { return s_fMusicAccumulator; }

const wchar_t* CKyr_World::GetCombatSongPath(unsigned long dwIndex)
{
    // The unsigned compare is the whole range check; an index past the table gives null.
    return dwIndex < NumCombatSongs ? kCombatSongs[dwIndex] : nullptr;
}

// Tests for the 'c' at index 10 only, not for the whole folder name. The length test comes first
// so that a short path is not read past its end; a null path gives 0.
int CKyr_World::IsCombatSongPath(const wchar_t* lpPath)
{
    return lpPath && std::wcslen(lpPath) > 10 && lpPath[10] == L'c' ? 1 : 0;
}

// Maps a region index to the achievement for exploring it: regions 1 to 12 give 92 to 103, and
// three single regions continue with 104 to 106. 0xFFFFFFFF means the region has none, which
// _MoveTime_PlayerSector tests before adding points.
unsigned long CKyr_World::GetExplorationAchievement(unsigned long dwRegion)
{
    if (dwRegion >= 1 && dwRegion <= 12)
        return 91 + dwRegion;
    switch (dwRegion)
    {
        case 15: return 104;
        case 16: return 105;
        case 22: return 106;
        default: return 0xFFFFFFFF;
    }
}

// Adds the time since the last reset to a running total. A step has to call kStepTimer.Reset()
// before its work, or the time spent since the previous measurement is charged to it too.
void CKyr_World::_AddStat(float& fStat) { fStat += kStepTimer.GetAndReset(); }

// Falls back to the camera when there is no local player or he has no vector space, so the
// destination marker, the player's sector and the music then follow the camera.
CMath_Vector3 CKyr_World::_GetPlayerPosition()
{
    CKyr_DynamicEntity* lpPlayer = kLevel.GetDynamicEntityForLocalPlayer();
    CMath_VectorSpace* lpSpace = lpPlayer ? lpPlayer->GetVS() : nullptr;
    return lpSpace ? lpSpace->kPosition : kCamera.GetPosition();
}

// Steps 2 to 9; the splash and achievement timers, the spring counter.
int CKyr_World::_MoveTime_Timers(float fStep)
{
    kPlayerData.SetSystemTime(kPlayerData.GetSystemTime() + fStep);
    if (kPlayerData.GetDestinationMarkerActive() == 1)
    {
        const CMath_Vector3 d = _GetPlayerPosition() - kPlayerData.GetDestinationMarker();
        // Compares squared lengths, which saves the root: the marker goes out once the player is
        // closer than 10 units, height included. An offset of (6, 0, 8) gives exactly 100 and
        // leaves it active.
        if (d.x * d.x + d.y * d.y + d.z * d.z < 100.0f)
            kPlayerData.SetDestinationMarkerActive(0);
    }
    fRestTimeout -= fStep;
    ClampAtZero(fRestTimeout);
    // Counts up, and only while no combat music is due. _UpdateCombatMusic sets its timer to -1
    // when the combat ends, which lets this count go on.
    if (fCombatMusicTimer < 0.01f)
        fAutosaveTimeout += fStep;
    // Taken before the subtraction, so that bInCutscene is cleared only on the tick in which the
    // splash runs out. Clearing it whenever the timer is zero would end every other cutscene at
    // once.
    const int bSplashRunning = fSplashCutsceneTimeout >= 0.01f;
    fSplashCutsceneTimeout -= fStep;
    if (fSplashCutsceneTimeout < 0.01f)
    {
        fSplashCutsceneTimeout = 0.0f;
        if (bSplashRunning)
            bInCutscene = 0;
    }
    fAchievementTimer += fStep;
    if (fAchievementTimer > 300.0f)
    {
        fAchievementTimer = 0.0f;
        kPlayerData.SolveAchievements();
        SteamStoreStats();
    }
    fFishingTimeout -= fStep;
    ClampAtZero(fFishingTimeout);
    // Runs through 1, 2, 3, 0, so the springs move on one tick in four.
    s_dwSpringTickCounter = (s_dwSpringTickCounter + 1) % 4;
    if (s_dwSpringTickCounter == 0)
        kSpringSystem.MoveTime(fStep);
    return 1;
}

// Step 10: 1 when the hour changed.
int CKyr_World::_MoveTime_Clock()
{
    kStepTimer.Reset();
    // The hour before the advance, kept for comparison: 7.99 going to 8.01 changes the floor from
    // 7 to 8 and reports a new hour.
    const float fBefore = std::floor(fCurrentHour);
    // Advances by a fixed amount per tick, scaled by the multiplier; the step's length plays no
    // part.
    fCurrentHour += fTimeAdvanceMultiplier * HourPerTick;
    int bChanged = std::floor(fCurrentHour) != fBefore;
    if (fCurrentHour > 24.0f)
    {
        kPlayerData.IncreaseAchievementPoints(112, 1, this);
        fCurrentHour -= 24.0f;
        // Needed when the clock stood at exactly 24.0: the floor is 24 before and after the
        // advance, so the comparison above sees no change although the day wraps.
        bChanged = 1;
        // Every month has 30 days and every year 12 months. Day 30 of month 12 is followed by day
        // 1 of month 1 in the next year.
        if (++dwCurrentDay > 30)
        {
            dwCurrentDay = 1;
            if (++dwCurrentMonth > 12)
            {
                dwCurrentMonth = 1;
                ++dwCurrentYear;
            }
        }
    }
    _AddStat(fStats_HourUpdate);
    return bChanged;
}

Result CKyr_World::_AgeMessages(float fStep)
{
    kStepTimer.Reset();
    // An empty list in place of the decals, because Kyr_AgeEffects takes all three kinds.
    // Shockwaves and explosions age here, before the events run; MoveTime ages the decals after
    // them with the other two lists empty.
    static TPArray<SDecal> s_kNoDecals;
    AgeList(kMessages, fStep, [](const SMessage& k) { return k.bKeep == 1; });
    Kyr_AgeEffects(s_kNoDecals, kShockwaves, kExplosions, fStep);
    AgeList(kSimpleMessages, fStep, [](const SSimpleMessage&) { return false; });
    _AddStat(fStats_MessagesProcessing);
    return Res_Ok;
}

// Walked by index, so that an event added by a running one runs in this
// walk as well.
Result CKyr_World::_RunEvents(float fStep)
{
    kStepTimer.Reset();
    for (unsigned long i = 0; i < kEvents.GetNumItems();)
    {
        SEvent* lpEvent = kEvents[i];
        // A delay equal to the step counts as due, and so does a delay of zero.
        if (fStep < lpEvent->fDelay)
        {
            lpEvent->fDelay -= fStep;
            ++i;
            continue;
        }
        // The event stays in the list while it runs, and running it may change that list. Its slot
        // is therefore checked again afterwards: if it still holds this event it is deleted by
        // index, otherwise the event is looked up by its address. The index does not advance,
        // since another event may now stand there.
        _ExecuteEvent(lpEvent);
        if (kEvents.Get(i) == lpEvent)
            kEvents.Delete(i);
        else
            kEvents.DeleteByAddress(lpEvent);
    }
    _AddStat(fStats_EventsProcessing);
    return Res_Ok;
}

Result CKyr_World::_MoveTime_DynamicEntityActivity(float fStep)
{
    // The active sectors as a flat table over their bounding window: the
    // list is read once, not once per creature (the list when the window
    // is too large for the table).
    enum
    {
        TableSize = 4096
    };
    unsigned char aTable[TableSize];
    // The minimums start at the largest value and the maximums at 0, so the first sector sets all
    // four.
    unsigned long c0 = 0xFFFFFFFFul, c1 = 0, r0 = 0xFFFFFFFFul, r1 = 0;
    const unsigned long dwActive = kActiveSectors.GetNumItems();
    for (unsigned long i = 0; i < dwActive; ++i)
    {
        const SActiveSector* lpSector = kActiveSectors[i];
        c0 = lpSector->dwColumn < c0 ? lpSector->dwColumn : c0;
        c1 = lpSector->dwColumn > c1 ? lpSector->dwColumn : c1;
        r0 = lpSector->dwRow < r0 ? lpSector->dwRow : r0;
        r1 = lpSector->dwRow > r1 ? lpSector->dwRow : r1;
    }
    // Widened before the 1 is added, so that neither the sum nor the product below can overflow
    // and let an oversized window pass the table test.
    const unsigned long long qwWidth = dwActive ? static_cast<unsigned long long>(c1 - c0) + 1 : 0;
    const unsigned long long qwHeight = dwActive ? static_cast<unsigned long long>(r1 - r0) + 1 : 0;
    const bool bTable = dwActive && qwWidth * qwHeight <= TableSize;
    if (bTable)
    {
        // The table is not initialised when declared, so the part in use is cleared first.
        std::memset(aTable, 0, static_cast<size_t>(qwWidth * qwHeight));
        for (unsigned long i = 0; i < dwActive; ++i)
        {
            const SActiveSector* lpSector = kActiveSectors[i];
            // Row by row from the window's corner. With columns 10 to 14 and rows 3 to 5 the width
            // is 5, and sector (12, 4) lands at 1 * 5 + 2 = 7.
            aTable[(lpSector->dwRow - r0) * qwWidth + (lpSector->dwColumn - c0)] = 1;
        }
    }
    const float fSectorWidth = kWorldInitData.GetSectorFloatWidth();
    const float fSectorHeight = kWorldInitData.GetSectorFloatHeight();
    const unsigned long dwColumns = kWorldInitData.GetNumSectorsPerMapWidth();
    const unsigned long dwRows = kWorldInitData.GetNumSectorsPerMapHeight();
    for (unsigned long i = 0; i < kLevel.GetNumDynamicEntities(); ++i)
    {
        CKyr_DynamicEntity* lpEntity = kLevel.GetDynamicEntityByIndex(i);
        CMath_VectorSpace* lpSpace = lpEntity->GetVS();
        if (!lpEntity->GetCreatureData() || !lpSpace)
            continue;
        // GetVectorInfo's clamped sector, without its floor calls (a
        // quotient that is not a number lies in no sector).
        const unsigned long c = SectorIndex(lpSpace->kPosition.x, fSectorWidth, dwColumns);
        const unsigned long r = SectorIndex(lpSpace->kPosition.z, fSectorHeight, dwRows);
        // Stays 0 when no sector is active. An active creature gets its 5 seconds of grace afresh
        // on every tick; outside the active sectors they run down, and Deactivate follows once
        // nothing is left. In the table test the four window compares must come before the lookup,
        // as the unsigned subtractions would wrap for a sector outside the window.
        int bActive = 0;
        if (bTable)
            bActive = c >= c0 && c <= c1 && r >= r0 && r <= r1 && aTable[(r - r0) * qwWidth + (c - c0)];
        else if (dwActive)
            bActive = IsSectorActive(c, r);
        // The local player is never taken out of play: the sectors follow
        // the camera, and a cutscene's camera (which the world's camera
        // copies while it runs) may stand far from him for longer than the
        // grace time.
        if (bActive || (lpEntity->GetFlags() & CKyr_Entity::Flag_LocalPlayer))
            lpEntity->SetDeactivationTime(5.0f);
        else if (lpEntity->GetDeactivationTime() > 0.0f)
            lpEntity->SetDeactivationTime(lpEntity->GetDeactivationTime() - fStep);
        else
            lpEntity->Deactivate();
    }
    return Res_Ok;
}

// Writes to the console and runs the region's script event. Both texts are formats that take the
// region's name; the first is written only when there is a script to run.
Result CKyr_World::_RegionEvent(CKyr_Region* lpRegion, unsigned long dwEvent, const wchar_t* lpScriptLine,
                                const wchar_t* lpLine)
{
    // Callers pass null for a sector without a region or a place off the map, and ignore this
    // result.
    if (!lpRegion)
        return Res_Error;
    if (lpRegion->GetScriptData() && GetScriptSystem())
    {
        if (lpConsole)
            lpConsole->Write(0xFFFFFFFFul, lpScriptLine, lpRegion->GetName());
        _ExecuteScriptEvent(lpRegion->GetScriptData(), dwEvent, 0);
    }
    if (lpConsole)
        lpConsole->Write(0xFFFFFFFFul, lpLine, lpRegion->GetName());
    return Res_Ok;
}

// Steps 24 and 25: the player's sector, -1 off the map.
Result CKyr_World::_MoveTime_PlayerSector(int bHourChanged, int& iColumn, int& iRow)
{
    // -1 in both means off the map. The bounds are tested before GetVectorInfo because it clamps,
    // and would report an edge sector for a position outside. A coordinate that is not a number
    // fails the tests as well.
    iColumn = iRow = -1;
    const CMath_Vector3 p = _GetPlayerPosition();
    if (p.x >= 0.0f && p.z >= 0.0f && p.x < kWorldInitData.GetMapFloatWidth() &&
        p.z < kWorldInitData.GetMapFloatHeight())
        kWorldInitData.GetVectorInfo(p, iColumn, iRow);
    // Points come with the change of hour, not with entering a region: whoever stands in the
    // region at that moment gets one.
    if (bHourChanged && iColumn >= 0)
    {
        const unsigned long dwAchievement =
            GetExplorationAchievement(kEnvironment.GetRegionIndexForSector(iColumn, iRow));
        if (dwAchievement != 0xFFFFFFFF)
            kPlayerData.IncreaseAchievementPoints(dwAchievement, 1, this);
    }
    return Res_Ok;
}

// Step 26: the region events when the player's sector changed.
Result CKyr_World::_MoveTime_RegionChange(int iColumn, int iRow)
{
    if (iColumn == iLastPlayerSectorColumn && iRow == iLastPlayerSectorRow)
        return Res_Ok;
    // Dropped at every sector change, even within one region.
    lpMouseOverEntity = nullptr;
    lpMouseOverDynamicEntity = nullptr;
    // A known last sector allows a comparison of old and new region. Stepping off the map makes
    // the new one null, so only the left event runs; coming back from -1 takes the other branch,
    // which only enters.
    if (iLastPlayerSectorColumn != -1 && iLastPlayerSectorRow != -1)
    {
        CKyr_Region* lpOld = kEnvironment.GetRegionForSector(iLastPlayerSectorColumn, iLastPlayerSectorRow);
        CKyr_Region* lpNew = iColumn >= 0 ? kEnvironment.GetRegionForSector(iColumn, iRow) : nullptr;
        // Compared by address, so moving between two sectors of the same region runs nothing.
        if (lpOld != lpNew)
        {
            _RegionEvent(lpOld, ScriptEvent_RegionLeft, L"region left 1 scr (%s)", L"region left 1 (%s)");
            _RegionEvent(lpNew, ScriptEvent_RegionEntered, L"region entered 2 scr (%s)", L"region entered 2 (%s)");
        }
    }
    else if (iColumn >= 0)
        _RegionEvent(kEnvironment.GetRegionForSector(iColumn, iRow), ScriptEvent_RegionEntered,
                     L"region entered 1 scr (%s)", L"region entered 1 (%s)");
    iLastPlayerSectorColumn = iColumn;
    iLastPlayerSectorRow = iRow;
    return Res_Ok;
}

// Does its work about once a second: steps add up until they reach 1.0, and earlier calls return
// at once.
Result CKyr_World::_UpdateMusic(float fStep, CMath_Vector3 vPosition)
{
    s_fMusicAccumulator += fStep;
    if (s_fMusicAccumulator < 1.0f)
        return Res_Ok;
    CAudio_System* lpAudio = GetAudioSystem();
    // A missing audio system counts as having no songs, so the region's script event still runs.
    const unsigned long n = lpAudio ? lpAudio->GetNumSongs() : 0;
    if (n == 0)
    {
        fRegionSongTimer += s_fMusicAccumulator;
        // After more than 2 seconds without a song the region's script is told to start one.
        if (fRegionSongTimer > 2.0f)
        {
            int iColumn = 0, iRow = 0;
            // Used without a bounds test, so a position off the map takes the region of the
            // nearest edge sector.
            kWorldInitData.GetVectorInfo(vPosition, iColumn, iRow);
            CKyr_Region* lpRegion = kEnvironment.GetRegionForSector(iColumn, iRow);
            if (lpRegion && lpRegion->GetScriptData())
                _ExecuteScriptEvent(lpRegion->GetScriptData(), ScriptEvent_RegionSongStart, 0);
            fRegionSongTimer = 0.0f;
        }
    }
    if (fCombatMusicTimer > 0.0f)
        _UpdateCombatMusic(lpAudio, n);
    // Subtracts instead of clearing, so the remainder counts towards the next pass: 1.2 leaves
    // 0.2.
    s_fMusicAccumulator -= 1.0f;
    return Res_Ok;
}

// Steers the combat music by the time left. Below 1.1 every combat song is faded with flag 1 and
// the timer ends; from there to 5 the song found is faded with 1, and above that with 0. If no
// combat song is loaded and more than 5.001 remains, a random one is loaded, so none is started
// for a short rest. lpAudio may be null, but then dwSongs is 0 and the loop does not touch it.
void CKyr_World::_UpdateCombatMusic(CAudio_System* lpAudio, unsigned long dwSongs)
{
    fCombatMusicTimer -= s_fMusicAccumulator;
    long iCombat = -1;
    for (unsigned long i = 0; i < dwSongs; ++i)
    {
        // Emptied for each song, so a path that is not filled in counts as no combat song.
        wchar_t szPath[MAX_PATH * 4] = L"";
        lpAudio->GetSongFile(i, szPath, MAX_PATH * 4);
        if (IsCombatSongPath(szPath))
        {
            iCombat = static_cast<long>(i);
            if (fCombatMusicTimer < 1.1f)
                lpAudio->FadeSong(i, 1);
        }
    }
    // Below zero, not zero, and _UpdateMusic calls this only for a timer above zero, so nothing
    // more happens until the timer is set again.
    if (fCombatMusicTimer < 1.1f)
        fCombatMusicTimer = -1.0f;
    else if (iCombat >= 0)
        lpAudio->FadeSong(static_cast<unsigned long>(iCombat), fCombatMusicTimer < 5.0f ? 1 : 0);
    else if (fCombatMusicTimer > 5.001f && lpAudio)
        lpAudio->LoadMusic(kCombatSongs[rand() % NumCombatSongs]);
}

// Runs the second event of entities in active sectors only. The script system is part of the loop
// condition, so without one no sector is visited.
Result CKyr_World::_MoveTime_EntitySecondTick()
{
    CEngine_ScriptSystem* lpScripts = GetScriptSystem();
    for (unsigned long i = 0; i < kActiveSectors.GetNumItems() && lpScripts; ++i)
    {
        const SActiveSector* lpActive = kActiveSectors.Get(i);
        CKyr_Level::CKyrLevel_Sector* lpSector = kLevel.GetSector(lpActive->dwColumn, lpActive->dwRow);
        for (EntityNode* lpRoot = lpSector ? lpSector->lpEntities : nullptr; lpRoot; lpRoot = lpRoot->lpNext)
        {
            CKyr_Entity* lpOwner = CKyr_Level::GetRootOwner(lpRoot);
            if (lpOwner && lpOwner->GetScriptData())
                _ExecuteScriptEvent(lpOwner->GetScriptData(), ScriptEvent_EntitySecondTicked, 0);
        }
    }
    return Res_Ok;
}

// Runs the second event of every cached area that the local player's feet are in; overlapping
// areas each get theirs.
Result CKyr_World::_MoveTime_DynamicEntityAreas()
{
    TArray<CKyr_Level::CCachedArea>& kAreas = kLevel.GetCachedAreas();
    for (unsigned long i = 0; i < kLevel.GetNumDynamicEntities(); ++i)
    {
        CKyr_DynamicEntity* lpEntity = kLevel.GetDynamicEntityByIndex(i);
        if (!lpEntity->GetCreatureData() || !(lpEntity->GetFlags() & CKyr_Entity::Flag_LocalPlayer) ||
            !lpEntity->GetController().IsValid())
            continue;
        CPhysics_Controller* lpController = lpEntity->GetController();
        // The lowest point of the controller, whose position is its middle: with radius 0.5 and
        // height 1.0 it lies 1.0 below.
        const CMath_Vector3 vFoot =
            lpController->GetPosition() -
            CMath_Vector3(0.0f, lpController->GetRadius() + lpController->GetHeight() * 0.5f, 0.0f);
        for (unsigned long a = 0; a < kAreas.GetNumItems(); ++a)
        {
            const CKyr_Level::CCachedArea* lpArea = kAreas.Get(a);
            // The point is brought into the area's own space, so a turned area can still be tested
            // with a plain box.
            const CMath_Vector3 p = lpArea->vsSpace.GetLocalPosition(vFoot);
            const CMath_Vector3& lo = lpArea->kAABB.kMinimum;
            const CMath_Vector3& hi = lpArea->kAABB.kMaximum;
            // The lower bound is excluded and the upper included, so two boxes that share a face
            // in the same space never both hold a point on it.
            if (!(p.x > lo.x && p.x <= hi.x && p.y > lo.y && p.y <= hi.y && p.z > lo.z && p.z <= hi.z))
                continue;
            CKyr_Entity* lpOwner = CKyr_Level::GetRootOwner(lpArea->lpRoot);
            if (lpOwner && lpOwner->GetScriptData())
                _ExecuteScriptEvent(lpOwner->GetScriptData(), ScriptEvent_AreaSecondTicked, 0);
        }
    }
    return Res_Ok;
}

// Steps 12 to 17.
void CKyr_World::_MoveTime_Scene(CMath_Vector3 vFocus, float fStep, int bAnimate)
{
    {
        SZone kZone("WorldMoveTimeAISystem");
        // The shake dies down by 1 per second and stops at 0.
        fCameraShakeRadius = Clamp(fCameraShakeRadius - fStep, 0.0f, 10000.0f);
        vCameraShakeOffset = Math_GetRandVector();
        kStepTimer.Reset();
        kAISystem.MoveTime(fStep);
        _AddStat(fStats_AISystemUpdate);
    }
    {
        SZone kZone("WorldMoveTimePhysics");
        // While this time runs, the physics step gets 0 as its last argument; once it has run out,
        // it gets 1.
        fNoControllerMoveTime -= fStep;
        ClampAtZero(fNoControllerMoveTime);
        kStepTimer.Reset();
        if (GetPhysicsSystem())
            GetPhysicsSystem()->MoveTime(fStep, 1, fNoControllerMoveTime < 0.001f ? 1 : 0);
        _AddStat(fStats_PhysicsSystemUpdate);
    }
    int bChanged = 0;
    {
        SZone kZone("WorldMoveTimeProcessSectors");
        kStepTimer.Reset();
        // Sets bChanged, which the level's step below needs, so the sectors must be processed
        // before the level moves.
        _ProcessSectors(vFocus, fStep, bChanged);
        if (bChanged)
            dwLogicFrameUpdate = 0;
        _AddStat(fStats_SectorProcessing);
    }
    {
        SZone kZone("WorldMoveTimeLevel");
        kStepTimer.Reset();
        kLevel.MoveTime(bChanged, fStep, kCamera, kPlayerData, bAnimate);
        _AddStat(fStats_LevelMoveTime);
    }
    SZone kZone("WorldMoveTimeG");
    kStepTimer.Reset();
    kEnvironment.RefreshWeather(GetGraphicsSystem(), &kCamera, &kWorldInitData, &kTerrainHeights, kPlayerData,
                                fCurrentHour);
    _AddStat(fStats_EnvironmentProcessing);
}

// Runs one tick in a fixed order. The clock comes early because its hour change is used by the
// player's sector, and that sector in turn feeds the region change. Nothing happens before the
// world is initialised.
Result CKyr_World::MoveTime(CMath_Vector3 vFocus, float fStep, int bAnimate)
{
    if (!bInitialized)
        return Res_Error;
    int bHourChanged = 0;
    {
        SZone kZone("WorldMoveTimeA");
        _MoveTime_Timers(fStep);
        bHourChanged = _MoveTime_Clock();
        if (bAnimatedCameraInCutscene)
        {
            fAnimatedCameraAnimationTime += fStep;
            kCutsceneCamera.UpdateAnimations(fAnimatedCameraAnimationTime);
        }
    }
    _MoveTime_Scene(vFocus, fStep, bAnimate);
    {
        SZone kZone("WorldMoveTimeH");
        _AgeMessages(fStep);
        _RunEvents(fStep);
        // The counterpart of the empty decal list in _AgeMessages: only the decals age here.
        static TPArray<SShockwave> s_kNoShockwaves;
        static TArray<SExplosion> s_kNoExplosions;
        Kyr_AgeEffects(kDecals, s_kNoShockwaves, s_kNoExplosions, fStep);
    }
    {
        SZone kZone("WorldMoveTimeAI");
        kStepTimer.Reset();
        MoveTime_AI(vFocus, fStep);
        _AddStat(fStats_MoveTimeAI);
        if (bInCutscene == 1)
            fTitleTime += fStep;
    }
    int iColumn = -1, iRow = -1;
    {
        SZone kZone("WorldMoveTimeI");
        _MoveTime_DynamicEntityActivity(fStep);
        _MoveTime_PlayerSector(bHourChanged, iColumn, iRow);
    }
    {
        SZone kZone("WorldMoveTimeJ");
        _MoveTime_RegionChange(iColumn, iRow);
    }
    _MoveTime_Finish(fStep);
    return Res_Ok;
}

// Steps 27 to 31.
void CKyr_World::_MoveTime_Finish(float fStep)
{
    {
        SZone kZone("WorldMoveTimeMusic");
        _UpdateMusic(fStep, _GetPlayerPosition());
    }
    {
        SZone kZone("WorldMoveTimeK");
        fSecondTick += fStep;
        // At most one second tick per call. The remainder is kept, so 1.01 leaves 0.01 and the
        // average rate stays at one per second.
        if (fSecondTick > 1.0f)
        {
            _MoveTime_DynamicEntityAreas();
            _MoveTime_EntitySecondTick();
            fSecondTick -= 1.0f;
        }
        // Falls by a fixed 0.016 per tick, whatever the step: a title time of 1.6 lasts about 100
        // ticks.
        fTitleDisplayTime = Clamp(fTitleDisplayTime - 0.016f, 0.0f, 1000.0f);
        fSmallTitleDisplayTime = Clamp(fSmallTitleDisplayTime - 0.016f, 0.0f, 1000.0f);
    }
    SZone kZone("WorldMoveTimeL");
    _UpdateTrailCasters(fStep);
    // The rate is applied per tick, not per second. The fade ends only once the value has gone
    // past its limit: from 0 with a rate of 0.25 it reaches 1.0 on the fourth tick and stops at
    // 1.25 on the fifth.
    if (dwFadeMode == Fade_Rising)
    {
        fFadeValue += fFadeRate;
        if (fFadeValue > 1.0f)
            dwFadeMode = Fade_None;
    }
    else if (dwFadeMode == Fade_Falling)
    {
        fFadeValue -= fFadeRate;
        if (fFadeValue < 0.0f)
            dwFadeMode = Fade_None;
    }
}

Result CKyr_World::RespawnPlayer(int bForce)
{
    CKyr_DynamicEntity* lpPlayer = kLevel.GetDynamicEntityForLocalPlayer();
    CDataBase_CreatureData* lpData = lpPlayer ? lpPlayer->GetCreatureData() : nullptr;
    // Health below 1 counts as dead; a living player is moved only when bForce is exactly 1.
    // Having no player or no creature data is not an error.
    if (!lpData || (lpData->GetHealth() >= 1 && bForce != 1))
        return Res_Ok;
    lpPlayer->SetLastVerticalHeight(-50.0f);
    // Placed 2 units above the respawn point.
    const CMath_Vector3 p = vRespawnPoint + CMath_Vector3(0.0f, 2.0f, 0.0f);
    lpPlayer->UpdatePosition(p, 1);
    // A negative maximum gives a health of 0.
    lpData->iHealth = lpData->iHealthMax < 0 ? 0 : lpData->iHealthMax;
    lpPlayer->SetAnimationState(0, 0);
    return Res_Ok;
}

Result CKyr_World::AddDecal(const SDecal& kDecal)
{
    // The list makes the item and the caller's decal is copied into it, so the caller keeps its
    // own.
    SDecal* lpDecal = kDecals.Add();
    if (!lpDecal)
        return Res_Error;
    *lpDecal = kDecal;
    return Res_Ok;
}

Result CKyr_World::AddExplosion(const SExplosion& kExplosion)
{
    SExplosion* lpExplosion = kExplosions.Add();
    if (!lpExplosion)
        return Res_Error;
    *lpExplosion = kExplosion;
    return Res_Ok;
}

Result CKyr_World::AddShockwave(const SShockwave& kShockwave)
{
    SShockwave* lpShockwave = kShockwaves.Add();
    if (!lpShockwave)
        return Res_Error;
    *lpShockwave = kShockwave;
    return Res_Ok;
}

// Queues an event for _RunEvents, which runs it once its delay is used up. For an attack result,
// lpData passes to this call even when it fails.
Result CKyr_World::ScheduleEvent(unsigned long dwKind, float fDelay, unsigned long long qwEntity,
                                 unsigned long dwParameter2, unsigned long dwParameter3, unsigned long dwParameter4,
                                 void* lpData)
{
    SEvent* lpEvent = kEvents.Add();
    if (!lpEvent)
    {
        // Without an event nothing would hold the attack result, so it is freed here. For other
        // kinds lpData is left untouched.
        if (dwKind == Event_AttackResult)
            delete static_cast<SKyr_AttackResult*>(lpData);
        return Res_Error;
    }
    lpEvent->fDelay = fDelay;
    lpEvent->dwKind = dwKind;
    lpEvent->qwEntity = qwEntity;
    lpEvent->dwParameter2 = dwParameter2;
    lpEvent->dwParameter3 = dwParameter3;
    lpEvent->dwParameter4 = dwParameter4;
    lpEvent->lpData = lpData;
    return Res_Ok;
}
