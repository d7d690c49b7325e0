// Starting play with the selected account: the in-game scene, the world's
// map, the player's creature from the account's character (a new character
// gets its starting equipment), the character's progress handed to the
// world, and the creature cache warmed for the first monsters.
//
// A level that already holds the local player: when that entity has
// identifier 0 it is reused (a second one with identifier 0 could never be
// reached, lookups return the first match); otherwise the template is added
// as for a fresh level.
#include "game_scene_chooseaccount.h"

#include "game_log.h"
#include "game_scene_chooseserver.h"
#include "game_systemdata_client.h"

#include "game_kyr_client_gameclient.h"

#include "ulmex_kyr_level_entity_dynamic.h"
#include "ulmex_kyr_world.h"

#include "core_math_vectorspace.h"
#include "core_system_timer.h"

namespace
{
// The player templates, which AddPlayer picks between by the character's gender value.
const wchar_t kFemale[] = L"gamedata\\kyr\\creatures\\templates\\female_normal.creature";
const wchar_t kMale[] = L"gamedata\\kyr\\creatures\\templates\\male_normal.creature";
// The client is told to control this identifier, the template is added under it and AddPlayer
// looks it up again, so the three uses must agree.
const unsigned long long kPlayerID = 0;
// A character whose active item in slot 5 has this variation counts as new and gets the starting
// equipment.
const unsigned long kNewCharacterSubtype = 92;
const unsigned long kNoValue = 0xFFFFFFFFul;

// One starting item. The slot is an index into the active items, not into the carried ones.
struct SStartItem
{
    unsigned long dwSlot, dwCategory, dwSubtype;
};
// The entry {5, 3, 19} puts an item of category 3 and subtype 19 into active slot 5, the same slot
// whose variation marks a new character.
const SStartItem kStartItems[] = {
    {5, 3, 19}, {6, 2, 13}, {9, 1, 0}, {11, 4, 11}, {7, 7, 1}, {8, 18, 1}, {1, 0, 1},
};

const wchar_t* const kWarmCreatures[] = {
    L"gamedata\\kyr\\creatures\\level_a\\monsters\\kolpia\\kolpia.creature",
    L"gamedata\\kyr\\creatures\\level_a\\monsters\\zombie\\crumbling_zombie.creature",
    L"gamedata\\kyr\\creatures\\level_a\\monsters\\zombie\\crumbling_zombie_b.creature",
    L"gamedata\\kyr\\creatures\\level_a\\monsters\\zombie\\fire_zombie.creature",
    L"gamedata\\kyr\\creatures\\level_a\\monsters\\archlich\\archlich_a.creature",
};

// Narrows the world's item generator to the values that differ here. The item is written straight
// into kInto, and the callers below ignore the result.
Result Generate(CKyr_World& kWorld, unsigned long dwCategory, unsigned long dwFlags, unsigned long dwSubtype,
                CDataBase_ItemInstance& kInto)
{
    return kWorld.GenerateSpecifiedItem(dwCategory, dwFlags, 1, 1, 1, 1, kNoValue, dwSubtype, kNoValue, kNoValue,
                                        kInto);
}

// A new character's equipment, then its items made known and uncursed.
void EquipNewCharacter(CKyr_World& kWorld, CDataBase_CreatureData& kData)
{
    // kData is the entity's copy of the character, so the account's own character is not changed
    // by this.
    for (const SStartItem& k : kStartItems)
        Generate(kWorld, k.dwCategory, 2, k.dwSubtype, kData.kActiveItems[k.dwSlot]);
    // Carried items lose only the not-identified bit. Active items below also lose the recipe bit
    // and both curse bits.
    for (CDataBase_ItemInstance& kItem : kData.kItems)
        kItem.dwFlags &= ~static_cast<unsigned long>(CDataBase_ItemInstance::Flag_NotIdentified);
    const unsigned long dwClear = CDataBase_ItemInstance::Flag_NotIdentified | CDataBase_ItemInstance::Flag_Recipe |
                                  CDataBase_ItemInstance::Flag_ItemCursed |
                                  CDataBase_ItemInstance::Flag_CursedNotIdentified;
    for (CDataBase_ItemInstance& kItem : kData.kActiveItems)
        kItem.dwFlags &= ~dwClear;
}

// The player entity made ready from the character.
void PreparePlayer(CKyr_World& kWorld, CKyrClient_Client& kClient, CKyr_DynamicEntity& kPlayer,
                   const CKyrCommon_Character& kCharacter)
{
    // The entity gets its physics, group, activation and name first. The character's data replaces
    // the template's data only after that.
    CKyr_Level* lpLevel = kWorld.GetLevel();
    kPlayer.dwFlags |= CKyr_Entity::Flag_LocalPlayer;
    kPlayer.CreatePhysicsController(lpLevel, 0.5f, 1.0f);
    kPlayer.SetAIGroup(0);
    kWorld.UpdateDynamicEntityAttachments(kClient.GetControlledEntityID());
    lpLevel->ActivateEntity(kPlayer.GetEntity(), 0, nullptr);
    kPlayer.SetNameEx(kCharacter.GetData().szName);
    CDataBase_CreatureData* lpData = kPlayer.GetCreatureData();
    // An entity without creature data is still activated and named, but gets neither the
    // character's data nor items.
    if (lpData)
    {
        *lpData = kCharacter.GetData();
        // Tested on the copy just made. Any other variation in slot 5 keeps the equipment the
        // character came with.
        if (lpData->kActiveItems[5].wVariation == kNewCharacterSubtype)
            EquipNewCharacter(kWorld, *lpData);
        // Written to carried slot 0 on each start, whether the character is new or not. It comes
        // after EquipNewCharacter, so the flag clearing there does not touch this item.
        Generate(kWorld, 31, 0, 82, lpData->kItems[0]);
    }
    // Repeated because the first call ran while the entity still had its template's data and
    // items.
    kWorld.UpdateDynamicEntityAttachments(kClient.GetControlledEntityID());
}

CKyr_DynamicEntity* AddPlayer(CKyr_Level& kLevel, const CKyrCommon_Character& kCharacter, const CMath_Vector3& vStart)
{
    CMath_VectorSpace kPlacement;
    kPlacement.Reset();
    // The creature is placed one unit above the start: (10, 0, 5) becomes (10, 1, 5).
    kPlacement.kPosition = vStart + CMath_Vector3(0.0f, 1.0f, 0.0f);
    const unsigned char cGender = kCharacter.GetData().cGender;
    // A gender other than 0 or 1 selects no template, so nothing is added and the lookup below
    // decides the result.
    const wchar_t* lpTemplate = cGender == 1 ? kFemale : (cGender == 0 ? kMale : nullptr);
    if (lpTemplate)
        kLevel.AddDynamicEntityFromDataBase(lpTemplate, kPlayerID, kPlacement);
    // The entity is fetched by identifier instead of from the add call, and the caller tests it
    // for null.
    return kLevel.GetDynamicEntityByID(kPlayerID);
}

void WarmCreatureCache(CKyr_World& kWorld)
{
    for (const wchar_t* lpPath : kWarmCreatures)
    {
        // The handle lives for one turn of the loop, so nothing here holds a definition once it
        // has been requested.
        CDataBase_CreatureHandle hCreature;
        kWorld.GetCreatureManager()->CreateResource(hCreature, lpPath, 256, 3);
        hCreature.Destroy();
    }
}
} // namespace

// Runs in a fixed order: scene, map, controlled identifier, player entity, progress, sectors,
// creature cache and timer. Each early exit returns the value 0 and skips the rest.
Result CScene_ChooseAccount::StartGameWithAccount(const wchar_t* lpWorldFolder, const CMath_Vector3& vStart)
{
    if (lpServers)
        lpServers->Deactivate(0, nullptr);
    // Checked before the scene changes, so without a selected account no game scene is activated
    // and no map is loaded.
    CKyrServer_User* lpAccount = GetSelectedAccount();
    if (!lpAccount)
        return static_cast<Result>(0);
    ActivateScene(2, 1, nullptr);
    CKyrClient_Client* lpClient = lpSystemData ? lpSystemData->lpClient : nullptr;
    if (!lpClient)
        return static_cast<Result>(0);
    // The level reference below is taken only after this load, so it names the level that is
    // current once the map is in.
    lpClient->LoadMap(lpWorldFolder, 1);
    // Must precede PreparePlayer, which reads this identifier back from the client for the
    // attachment updates.
    lpClient->SetControlledEntityID(kPlayerID);
    CKyrCommon_Character* lpCharacter = lpAccount->GetCurrentCharacter();
    if (!lpCharacter)
        return static_cast<Result>(0);
    CKyr_World& kWorld = *lpClient->GetWorld();
    CKyr_Level& kLevel = *kWorld.GetLevel();
    CKyr_DynamicEntity* lpPlayer = kLevel.GetDynamicEntityForLocalPlayer();
    if (lpPlayer)
        GameLog()->Write(Log_Normal, L"...player dynamic entity exists, do not generate new player...");
    // With no local player, or with one under another identifier such as 7, the template is added
    // and lpPlayer is replaced by the entity found under identifier 0.
    if (!lpPlayer || lpPlayer->GetID() != kPlayerID)
        lpPlayer = AddPlayer(kLevel, *lpCharacter, vStart);
    if (lpPlayer)
        PreparePlayer(kWorld, *lpClient, *lpPlayer, *lpCharacter);
    *kWorld.GetPlayerData() = lpCharacter->GetPlayerData();
    // Works on the progress assigned on the line before, so the two must keep this order.
    kWorld.GetPlayerData()->Create(kWorld.GetWorldInitData());
    kWorld.ResetActiveSectors();
    WarmCreatureCache(kWorld);
    // Reset after the map and creatures have loaded, so that play is not timed from before the
    // loading.
    if (GetGameTimer())
        GetGameTimer()->ResetTime();
    kWorld.SetBlockUntilStreamerIsFinished(1);
    // Reached only on the complete path. The early exits above leave this scene as it is.
    Deactivate(0, nullptr);
    return Res_Ok;
}
