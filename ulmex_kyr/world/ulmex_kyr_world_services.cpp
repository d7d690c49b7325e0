// The world's services for scripts and panels: script events, panel
// positions, item names, the gameplay time, the object level of detail, the
// wait for the streamer, creature counts, effect materials and sectors.
#include "ulmex_kyr_world.h"
#include "ulmex_kyr_world_local.h"

#include "core_ggui_renderer.h"
#include "core_scriptsystem_system.h"
#include "core_system_language.h"
#include "core_system_text.h"
#include "ulmex_kyr_database_iteminstance.h"
#include "ulmex_kyr_database_itemtemplate.h"

#include <cmath>
#include <cwchar>

using kyrworld::CopyText;

namespace
{
// Gives scripts and panels small services that mostly read or set the world's own state. Script
// events are addressed by an index into this table, and InitializeScriptEvents must first exchange
// the names for the script system's registered numbers, since every later call reads those from
// adwScriptEvents. Panel and shop functions record where the player stood, item names are pieced
// together from language texts, and the remaining functions convert time, count creatures or hand
// out settings. The order of the names has to match the event constants.
const wchar_t* const kScriptEventNames[CKyr_World::NumScriptEvents] = {nullptr,
                                                                       L"Entity Activated",
                                                                       L"Entity Deactivated",
                                                                       L"Entity Clicked",
                                                                       L"Entity Second Ticked",
                                                                       L"Entity Notify",
                                                                       L"Region Entered",
                                                                       L"Region Left",
                                                                       L"Region Song Start",
                                                                       L"Area Entered",
                                                                       L"Area Left",
                                                                       L"Area Second Ticked",
                                                                       L"Level Loaded",
                                                                       L"Creature Created",
                                                                       L"Creature Killed",
                                                                       L"Saved Game Loaded"};

// One row for each detail level, copied whole by SetObjectLevelOfDetail. No value rises from one
// row to the next: the third column goes 70, 40, 20.
const float kLevelOfDetail[3][6] = {{30.0f, 50.0f, 70.0f, 100.0f, 100.0f, 150.0f},
                                    {20.0f, 30.0f, 40.0f, 60.0f, 60.0f, 100.0f},
                                    {20.0f, 30.0f, 20.0f, 40.0f, 40.0f, 60.0f}};

// The language text of a name key (empty for none).
const wchar_t* Text(CSys_Language* lpLanguage, const CSys_String& kKey)
{
    // The language must not be null. A key without text gives an empty string, which can go
    // straight into a "%s".
    CSys_String* lpText = lpLanguage->GetText(kKey.Get());
    return lpText ? lpText->Get() : L"";
}
} // namespace

const wchar_t* CKyr_World::GetScriptEventName(unsigned long dwIndex)
{
    // Null comes back for index 0, which has no name, as well as for an index past the end.
    return dwIndex < NumScriptEvents ? kScriptEventNames[dwIndex] : nullptr;
}

Result CKyr_World::InitializeScriptEvents()
{
    // Slot 0 stands for no event, so the loop starts at 1 and never passes the null name on.
    adwScriptEvents[0] = NoEvent;
    CEngine_ScriptSystem* lpScripts = GetScriptSystem();
    // Without a script system each slot gets 0xFFFFFFFF, the same value GetScriptEvent returns for
    // an index out of range.
    for (unsigned long i = 1; i < NumScriptEvents; ++i)
        adwScriptEvents[i] = lpScripts ? lpScripts->GetRegisteredEventIndex(kScriptEventNames[i]) : 0xFFFFFFFFul;
    return Res_Ok;
}

unsigned long CKyr_World::GetScriptEvent(unsigned long dwIndex) const
{
    return dwIndex < NumScriptEvents ? adwScriptEvents[dwIndex] : 0xFFFFFFFFul;
}

// dwEvent is an index into the table, not a registered number; it is translated here. Missing
// script data, a missing script system or an index past the end gives Res_Error.
Result CKyr_World::_ExecuteScriptEvent(CEngine_ScriptData* lpData, unsigned long dwEvent, unsigned long dwParameter)
{
    CEngine_ScriptSystem* lpScripts = GetScriptSystem();
    if (!lpData || !lpScripts || dwEvent >= NumScriptEvents)
        return Res_Error;
    return lpScripts->ExecuteFunction(*lpData, adwScriptEvents[dwEvent], dwParameter);
}

Result CKyr_World::CallScriptEvent(unsigned long dwIndex)
{
    // Only the level loaded event does anything here; any other index returns Res_Ok without
    // effect.
    if (dwIndex != ScriptEvent_LevelLoaded)
        return Res_Ok;
    if (kLevel.GetScriptData() && GetScriptSystem())
        _ExecuteScriptEvent(kLevel.GetScriptData(), ScriptEvent_LevelLoaded, 0);
    // Runs after the level's own script, so that script is done before the entities get their
    // activation event. It also runs when the level has no script.
    kLevel.ExecuteScriptEventOnAllEntities(adwScriptEvents[ScriptEvent_EntityActivated]);
    return Res_Ok;
}

Result CKyr_World::_MarkPlayerPosition(CMath_Vector3& vPosition)
{
    // Set to the origin first, so without a local player the mark is zero rather than a position
    // from an earlier call.
    vPosition = CMath_Vector3(0.0f, 0.0f, 0.0f);
    CKyr_DynamicEntity* lpPlayer = kLevel.GetDynamicEntityForLocalPlayer();
    CMath_VectorSpace* lpSpace = lpPlayer ? lpPlayer->GetVS() : nullptr;
    if (lpSpace)
        vPosition = lpSpace->kPosition;
    return Res_Ok;
}

// Each of these marks has its own vector, so marking for one purpose leaves the other positions as
// they were.
Result CKyr_World::MarkGamblingPanelPlayerPosition() { return _MarkPlayerPosition(vGamblingPanelPlayerPosition); }
Result CKyr_World::MarkTeleportPanelPlayerPosition() { return _MarkPlayerPosition(vTeleportPanelPlayerPosition); }
Result CKyr_World::MarkPlayerHousePanelPlayerPosition() { return _MarkPlayerPosition(vPlayerHousePanelPlayerPosition); }
Result CKyr_World::MarkUnlockPlayerPosition() { return _MarkPlayerPosition(vUnlockPlayerPosition); }
Result CKyr_World::SetGodsPlayerPosition() { return _MarkPlayerPosition(vGodsPlayerPosition); }

Result CKyr_World::SetCurrentStoreData(CDataBase_StoreData* lpStore)
{
    // Only the pointer is kept, so the store has to outlive its time as the current one. Passing
    // null clears it, yet the player's position is still marked.
    lpCurrentStoreData = lpStore;
    return _MarkPlayerPosition(vShopHolderPlayerPosition);
}

Result CKyr_World::SetCurrentItemHolder(CDataBase_ItemHolder* lpHolder)
{
    lpCurrentItemHolder = lpHolder;
    return _MarkPlayerPosition(vItemHolderPlayerPosition);
}

CSys_Language* CKyr_World::_GetTextLanguage() const
{
    // The language of the user interface wins over the world's own. The result can be null when
    // neither is set, which GetFullItemName checks for.
    if (lpGuiRenderer && lpGuiRenderer->GetLanguage())
        return lpGuiRenderer->GetLanguage();
    return lpLanguage;
}

Result CKyr_World::GetFullItemName(CDataBase_ItemInstance& kItem, wchar_t* lpDestination, unsigned long dwSize)
{
    if (!lpDestination || !dwSize)
        return Res_Error;
    // Emptied before the lookups, so after Res_Error the caller holds an empty string instead of
    // old text.
    lpDestination[0] = 0;
    CDataBase_ItemCategory* lpCategory = nullptr;
    CDataBase_ItemCategory::CItem* lpItem = nullptr;
    CDataBase_ItemTemplate_RacialMaterial* lpMaterial = nullptr;
    CDataBase_ItemTemplate_Special* lpSpecial = nullptr;
    CDataBase_ItemTemplate_Set* lpSet = nullptr;
    CSys_Language* lpTexts = _GetTextLanguage();
    if (!lpTexts || kRules.GetItemData(kItem, &lpCategory, &lpItem, &lpMaterial, &lpSpecial, &lpSet) != Res_Ok ||
        !lpItem)
        return Res_Error;
    // Set, material and special names appear only on identified items; an unidentified one falls
    // through to its plain name.
    const bool bIdentified = !(kItem.dwFlags & CDataBase_ItemInstance::Flag_NotIdentified);
    const wchar_t* lpName = Text(lpTexts, lpItem->kName);
    wchar_t szName[ItemNameLength];
    // The first match decides: recipe, then set, then material with or without special, then the
    // plain name, then name with special. Material M, item N and special S give "M N S", but only
    // "N" while unidentified. In the plain case a spell name, if there is one, replaces the item's
    // name.
    if (kItem.dwFlags & CDataBase_ItemInstance::Flag_Recipe)
    {
        CSys_String* lpRecipe = lpTexts->GetText(L"game\\game_ex\\itemtooltip_scroll_of_crafting_title");
        _snwprintf(szName, ItemNameLength, L"%s", lpRecipe ? lpRecipe->Get() : L"");
    }
    else if (lpSet && bIdentified)
        _snwprintf(szName, ItemNameLength, L"<color:#FF80FF80>%s<reset> ", Text(lpTexts, lpSet->kName));
    else if (lpMaterial && bIdentified && lpSpecial)
        _snwprintf(szName, ItemNameLength, L"%s %s %s", Text(lpTexts, lpMaterial->kName), lpName,
                   Text(lpTexts, lpSpecial->kName));
    else if (lpMaterial && bIdentified)
        _snwprintf(szName, ItemNameLength, L"%s %s", Text(lpTexts, lpMaterial->kName), lpName);
    else if (!lpSpecial || !bIdentified)
        _snwprintf(szName, ItemNameLength, L"%s", kItem.kSpellData.szName[0] ? kItem.kSpellData.szName : lpName);
    else
        _snwprintf(szName, ItemNameLength, L"%s %s", lpName, Text(lpTexts, lpSpecial->kName));
    // _snwprintf may leave a full buffer without terminator, and wcslen below would then read past
    // its end.
    szName[ItemNameLength - 1] = 0;
    if (lpItem->dwMaxInStack > 1)
    {
        const size_t n = std::wcslen(szName);
        // Appends behind the existing text within the space that is left: 12 pieces of at most 50
        // add " (12/50)". As n is at most ItemNameLength - 1, there is room for at least one
        // character.
        _snwprintf(szName + n, ItemNameLength - n, L" (%d/%d)", static_cast<int>(kItem.wNumItems),
                   static_cast<int>(lpItem->dwMaxInStack));
        szName[ItemNameLength - 1] = 0;
    }
    CopyText(lpDestination, dwSize, szName);
    return Res_Ok;
}

Result CKyr_World::GetGameplayTime(unsigned long dwDay, unsigned long dwMonth, unsigned long dwYear, float fHour,
                                   unsigned long& dwHours, unsigned long& dwMinutes, unsigned long& dwSeconds)
{
    // Counts the game hours since 10:00 on day 17 of month 7 in 1574, with 24 hour days, 30 day
    // months (720 hours) and 12 month years (8640 hours). Each game hour is worth 72 seconds of
    // play, so one day later is 24 * 72 = 1728 seconds, or 0:28:48. The casts to double let
    // earlier dates turn negative instead of wrapping.
    double t = ((static_cast<double>(dwYear) - 1574.0) * 8640.0 + (static_cast<double>(dwMonth) - 7.0) * 720.0 +
                (static_cast<double>(dwDay) - 17.0) * 24.0 + static_cast<double>(fHour) - 10.0) *
               72.0;
    if (!(t > 0.0)) // before the start (or not a number): no play time
        t = 0.0;
    const double h = std::floor(t / 3600.0);
    // Whole hours are taken out first so that the minutes below stay under 60.
    t -= h * 3600.0;
    const double m = std::floor(t / 60.0);
    dwHours = static_cast<unsigned long>(h);
    dwMinutes = static_cast<unsigned long>(m);
    dwSeconds = static_cast<unsigned long>(std::floor(t - m * 60.0));
    return Res_Ok;
}

Result CKyr_World::GetGameplayTime(unsigned long& dwHours, unsigned long& dwMinutes, unsigned long& dwSeconds)
{
    return GetGameplayTime(dwCurrentDay, dwCurrentMonth, dwCurrentYear, fCurrentHour, dwHours, dwMinutes, dwSeconds);
}

Result CKyr_World::SetObjectLevelOfDetail(unsigned long dwLevel)
{
    // An unknown level changes nothing and still reports success.
    if (dwLevel > 2)
        return Res_Ok;
    for (unsigned long i = 0; i < 6; ++i)
        afObjectLevelOfDetail[i] = kLevelOfDetail[dwLevel][i];
    return Res_Ok;
}

Result CKyr_World::SetMouseOverEntity(CKyr_Entity* lpEntity, CKyr_DynamicEntity* lpDynamic)
{
    // Both pointers are replaced on every call, so passing null for either clears what was there
    // before.
    lpMouseOverEntity = lpEntity;
    lpMouseOverDynamicEntity = lpDynamic;
    return Res_Ok;
}

Result CKyr_World::SetBlockUntilStreamerIsFinished(int bValue)
{
    // Stored before MoveTime is called, so that step already runs with the new setting.
    bBlockUntilStreamerIsFinished = bValue;
    // Only the value 1 looks up the player; for other values the pointer stays null and neither
    // camera nor time is moved.
    CKyr_DynamicEntity* lpPlayer = bValue == 1 ? kLevel.GetDynamicEntityForLocalPlayer() : nullptr;
    CMath_VectorSpace* lpSpace = lpPlayer ? lpPlayer->GetVS() : nullptr;
    if (lpSpace)
    {
        const CMath_Vector3 p = lpSpace->kPosition;
        kCamera.SetPosition(p);
        MoveTime(p, 0.016f, 1);
    }
    return Res_Ok;
}

// An empty handle counts as no creatures.
unsigned long CKyr_World::GetNumActiveCreatures(CDataBase_CreatureHandle& hCreature)
{
    CDataBase_Creature* lpDefinition = hCreature;
    if (!lpDefinition)
        return 0;
    unsigned long n = 0;
    for (unsigned long i = 0; i < kLevel.GetNumDynamicEntities(); ++i)
    {
        CKyr_DynamicEntity* lpEntity = kLevel.GetDynamicEntityByIndex(i);
        // Each comparison adds 0 or 1. An entity counts when it is active, has an AI and refers to
        // this very definition; two definitions with equal contents are not the same.
        n += lpEntity->IsActive() && lpEntity->GetAI() && lpEntity->hCreature == lpDefinition;
    }
    return n;
}

unsigned long CKyr_World::GetNumActiveCreaturesByName(const wchar_t* lpPath)
{
    CDataBase_CreatureHandle hCreature;
    // The path is turned into a definition through the creature manager, so asking for a count can
    // create the resource. A null path or a failed creation gives 0.
    if (!lpPath || kCreatureManager.CreateResource(hCreature, lpPath, 0, 3) != Res_Ok)
        return 0;
    return GetNumActiveCreatures(hCreature);
}

CMath_Vector3 CKyr_World::GetCreatureEmitterPositionByName(const wchar_t* lpName)
{
    // The first emitter with a matching name wins. No match gives the origin, which a caller can't
    // tell from an emitter placed there.
    for (unsigned long i = 0; i < kAISystem.GetNumEmitters(); ++i)
        if (CompareStrings(kAISystem.GetEmitter(i)->GetName(), lpName))
            return kAISystem.GetEmitter(i)->kVectorSpace.kPosition;
    return CMath_Vector3(0.0f, 0.0f, 0.0f);
}

CKyr_World::MaterialRef CKyr_World::GetShockwaveMaterial(unsigned long dwIndex)
{
    // An index out of range gives an empty reference instead of reading past the array.
    return dwIndex < NumShockwaveMaterials ? hShockwaveMaterials[dwIndex] : MaterialRef();
}

CKyr_World::MaterialRef CKyr_World::GetExplosionMaterial(unsigned long dwIndex)
{
    return dwIndex < NumExplosionMaterials ? hExplosionMaterials[dwIndex] : MaterialRef();
}

Result CKyr_World::ForceRefresh()
{
    // The same counter that sector changes set to zero, for callers who need that effect without a
    // change of sectors.
    dwLogicFrameUpdate = 0;
    return Res_Ok;
}

int CKyr_World::ResetActiveSectors()
{
    // Empties only the list and does not deactivate anything in the level. The next
    // _ProcessSectors finds no entries, so it activates each sector in the window anew and,
    // outside the editor, calls for its creatures to be spawned again.
    kActiveSectors.DeleteAll();
    return Res_Ok;
}
