// The in-game scene's save-game writer and reader, on the client's save-game
// file (its blocks, checks and thumbnail): the writer adds the emitters'
// block, the log lines and the thumbnail after the file is in place; the
// reader checks the player first, then applies the file (the entity flagged
// as the local player becomes the controlled one), puts the world's camera
// at the loaded player, restarts the player's mana countdown, reloads the
// five creatures a new game preloads and calls the world's script event 12.
#include "game_scene_game.h"

#include "game_scene_playerhouse.h"
#include "game_systemdata_client.h"

#include "game_kyr_client_gameclient.h"
#include "game_kyr_client_savegame.h"

#include "ulmex_kyr_database_creaturemanager.h"

#include "core_file_saver.h"
#include "core_system_loglevels.h"
#include "core_system_logtext.h"

namespace
{
const wchar_t* const kPreloadedCreatures[] = {
    L"gamedata\\kyr\\creatures\\level_a\\monsters\\kolpia\\kolpia.creature",
    L"gamedata\\kyr\\creatures\\level_a\\monsters\\zombie\\crumbling_zombie.creature",
    L"gamedata\\kyr\\creatures\\level_a\\monsters\\zombie\\crumbling_zombie_b.creature",
    L"gamedata\\kyr\\creatures\\level_a\\monsters\\zombie\\fire_zombie.creature",
    L"gamedata\\kyr\\creatures\\level_a\\monsters\\archlich\\archlich_a.creature",
};
const float kManaUpdateTime = 5.0f;
const unsigned long kLoadedEvent = 12;

// The save's name and path in one log line, both escaped for the HTML log.
void LogSave(unsigned long dwLevel, const wchar_t* lpFormat, const wchar_t* lpName, const wchar_t* lpPath)
{
    if (!Log)
        return;
    wchar_t szName[512], szPath[1024];
    EscapeHtml(lpName ? lpName : L"", szName, 512);
    EscapeHtml(lpPath ? lpPath : L"", szPath, 1024);
    Log->Write(dwLevel, lpFormat, szName, szPath);
}
} // namespace

int CScene_Game::_SaveGame(const wchar_t* lpName, const wchar_t* lpPath)
{
    CKyrClient_Client* c = GetClient();
    if (!c || !c->GetWorld()->IsInitialized())
    {
        LogSave(Log_Error, L"failed to save game: [%s][%s]", lpName, lpPath);
        return 0;
    }
    c->GetWorld()->SetAutoSaveTimeout(0.0f);
    // The local time, taken once.
    const SKyrSaveWriteOptions kOptions = CKyrClient_SaveGameFile::OptionsNow(lpName, 1);
    if (CKyrClient_SaveGameFile::Write(*c, lpPath, kOptions) != Res_Ok)
    {
        LogSave(Log_Error, L"failed to save game: [%s][%s]", lpName, lpPath);
        return 0;
    }
    LogSave(Log_Normal, L"saved game: [%s][%s]", lpName, lpPath);
    CKyrClient_SaveGameFile::WriteThumbnail(GetGraphics(), GetPostProcessor(), lpPath);
    return 1;
}

int CScene_Game::_LoadGame(const wchar_t* lpPath)
{
    CKyrClient_Client* c = GetClient();
    CKyr_DynamicEntity* lpPlayer = GetPlayerEntity();
    if (!c || !lpPlayer || !lpPlayer->GetCreatureData())
        return 0;
    SKyrSaveReadOptions kOptions;
    kOptions.bRemoveScripts = 1;
    kOptions.bMapMustExist = 1;
    // The saved entity flagged as the local player becomes the controlled
    // one: every dynamic entity is made anew from the file, so the old
    // identifier may name no entity, or another creature, afterwards.
    kOptions.bPlayerFromFlag = 1;
    if (CKyrClient_SaveGameFile::Read(*c, lpPath, kOptions) != Res_Ok)
        return 0;
    CKyr_World* w = c->GetWorld();
    lpPlayer = GetPlayerEntity();
    // The next tick keeps the sectors around the camera active and takes
    // every creature outside them out of play: the camera goes to the
    // loaded player first, so that a save made far from here keeps him.
    if (lpPlayer && lpPlayer->GetVS())
        w->GetCamera()->SetPosition(lpPlayer->GetVS()->kPosition);
    if (lpPlayer && lpPlayer->GetCreatureData())
        lpPlayer->GetCreatureData()->fManaUpdateTime = kManaUpdateTime;
    for (const wchar_t* lpCreature : kPreloadedCreatures)
    {
        CDataBase_CreatureHandle h;
        w->GetCreatureManager()->CreateResource(h, lpCreature, Flag_Reload, Priority);
        h.Destroy();
    }
    CScene_PlayerHouse::ShowBoughtUpgrades(*w);
    w->CallScriptEvent(kLoadedEvent);
    return 1;
}
