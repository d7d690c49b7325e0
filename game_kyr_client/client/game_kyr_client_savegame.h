// The save-game file, shared by the client's own pair (SaveGame, LoadGame)
// and the in-game scene's: its blocks, its checks and its thumbnail.
//
// A save is block text in the scrambled form (every 16-bit unit inverted, so
// the file starts 00 01), in this order: "info:" (date, time, name,
// "mapfolder:", difficulty), "playerdata:", "creatures:" (one
// "adddynamicentity:" per dynamic entity), "scripts:" ("// name",
// "addentity: <guid>" and the block its script objects write), "emitters:"
// (optional, "emitter: <index> <value>"), "world:" ("daytime:", "date:",
// "playerposition:" with 12 numbers, "respawn:"). The thumbnail is a 320 x
// 200 JPEG beside the save, its extension ".jpg".
//
// Reading refuses, with a log line and nothing changed, a file that is not
// in the scrambled form, lacks a closed "info:" or "creatures:" block, or
// names a map folder other than a relative one under "maps\" (no drive,
// no leading separator, no ".." part). Only a file that passes is applied.
#pragma once

#include "game_kyr_client_api.h"

#include "core_api.h"

#include <string>

class CFile_Parser;
class CFile_Saver;
class CKyrClient_Client;
class CGraphics_System;
class CEngine_PostProcessor;

// What a writer puts in.
struct SKyrSaveWriteOptions
{
    const wchar_t* lpName = L""; // the "name:" line
    int bEmitters = 1;           // the "emitters:" block
    // The local date and time of the "info:" block.
    unsigned long dwDay = 1, dwMonth = 1, dwYear = 2000, dwHour = 0, dwMinute = 0, dwSecond = 0;
};

// How a reader applies a save.
struct SKyrSaveReadOptions
{
    // 1: the loaded entity flagged as the local player (0x20) becomes the
    // client's ControlledEntityID (the client's reader).
    int bPlayerFromFlag = 0;
    // A map change to another map: this folder is loaded instead of the
    // save's; only the player's own record comes over (player data, the
    // flagged player entity, time of day and date); the new map's entities,
    // scripts, emitters and respawn point stay. Null or the save's own
    // folder (case-insensitive) applies everything.
    const wchar_t* lpRequestedMap = nullptr;
    // 1: once the file passed the checks, and before anything else changes,
    // the client's script system removes every active script (log line
    // "destroying all scripts 2"; the in-game scene's reader).
    int bRemoveScripts = 0;
    // 1: a save whose map folder holds no level file is refused like a
    // damaged one (the in-game scene's reader, which must not lose the
    // running world to a map that cannot load).
    int bMapMustExist = 0;
};

class GAME_KYR_CLIENT_API CKyrClient_SaveGameFile
{
public:
    // The name, the emitters switch and the local date and time of now.
    static SKyrSaveWriteOptions OptionsNow(const wchar_t* lpName, int bEmitters);
    // Writes the save through a replacing saver: 0 when the file cannot be
    // created or a write or the close failed (the old file then stays).
    static Result Write(CKyrClient_Client& kClient, const wchar_t* lpPath, const SKyrSaveWriteOptions& kOptions);
    // The blocks into an open saver (what Write writes); 0 when a write
    // failed.
    static Result WriteBlocks(CKyrClient_Client& kClient, CFile_Saver& kSaver, const SKyrSaveWriteOptions& kOptions);
    // The thumbnail from the post-processor's render target 1 (when it
    // exists and has a surface): 1 when the JPEG was written.
    static Result WriteThumbnail(CGraphics_System* lpGraphics, CEngine_PostProcessor* lpPostProcessor,
                                 const wchar_t* lpSavePath);
    // The save path with its extension replaced by ".jpg".
    static std::wstring ThumbnailPath(const wchar_t* lpSavePath);
    // "save\kyr\savegame" + cKind ('-', 'q', '_') + DDMMYYYY_HHMMSS
    // ".savegame".
    static std::wstring MakeFileName(wchar_t cKind, unsigned long dwDay, unsigned long dwMonth, unsigned long dwYear,
                                     unsigned long dwHour, unsigned long dwMinute, unsigned long dwSecond);

    // Loads, checks and applies a save. 0 with a log line (and nothing
    // changed) when the file cannot be read or fails the checks; else 1.
    // Before applying, every dynamic entity is deleted and the date set to
    // 17 7 1574.
    static Result Read(CKyrClient_Client& kClient, const wchar_t* lpPath, const SKyrSaveReadOptions& kOptions);
    // The checks of Read on raw file bytes (still scrambled): 1 when they
    // pass; the reason otherwise into kReason.
    static int Check(CFile_Parser& kScrambled, std::wstring& kReason);
    // A folder a save may name: relative, under "maps\" (either slash, any
    // case), no ".." part, no drive.
    static int IsAcceptedMapFolder(const wchar_t* lpFolder);
    // 1 when the folder's "level.level_data" opens as the world opens it
    // (mounted packages first, then the disk).
    static int IsMapPresent(const wchar_t* lpFolder);
};
