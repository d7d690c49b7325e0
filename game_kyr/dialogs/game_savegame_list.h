// The save-game list: every ".savegame" file under "save\kyr" with what the
// load and save windows show of it (name, date and time of its info block,
// the player character's name and level, the difficulty, the thumbnail).
//
// BuildSaveGameList empties the list and walks the folder (subfolders too),
// reading each save whole; it sorts newest first by the time written in the
// file name (day, month, year at characters 9 ... 16, hour, minute, second at
// 18 ... 23; not the file system's time) and deletes every autosave
// ("savegame-" names) but the newest, with its ".jpg". The background
// streamer, when given, is paused for the walk (after its loaded buffers were
// handed over) and resumed afterwards; thumbnails are requested from the
// graphics system's texture manager.
//
// Names that do not follow the pattern (shorter than 24 characters, or with
// non-digits in the time positions) get file time 0, so they sort last, and
// are never taken for autosaves. Files whose full path would not fit 260
// characters are skipped with a log line. A save that cannot be opened or
// parsed is listed with the defaults.
//
// Main thread only (the walk changes nothing of the current folder, which
// is restored anyway).
#pragma once

#include "core_file_virtualmemory.h"
#include "core_graphics_texture.h"
#include "core_system_string.h"
#include "core_templates.h"
#include "core_templates_resourcemanager.h"

#include <windows.h>

class CGraphics_System;
class CSys_Streamer;

struct SSaveGame
{
    typedef TResourceManager<CGraphics_Texture>::THandleR TextureRef;

    CSys_String kPath;       // relative to the working folder
    CSys_String kThumbnail;  // kPath with ".jpg" as extension
    CSys_String kName;       // "- save game name -" without a "name:" line
    unsigned long dwDate[3] = {0, 0, 0}; // the "date:" line (day, month, year)
    unsigned long dwTime[3] = {0, 0, 0}; // the "time:" line (hour, minute, second)
    CSys_String kCharacterName;
    int iLevel = 1;          // -1: the save window's new-save entry
    int iDifficulty = 1;     // 0 easy ... 4 custom
    TextureRef hThumbnail;
    unsigned long long qwFileTime = 0; // from the file name; 0 when it has none
    int bAutoSave = 0;
};

typedef TPArray<SSaveGame, 128> CSaveGameList;

// Empties and fills the list as above. Res_Ok.
Result BuildSaveGameList(CSaveGameList* lpList, CSys_Streamer* lpStreamer, CGraphics_System* lpGraphics);

// Reads one save file into the list: OnFile gives Res_Ok for a file that is
// not a save or a save that was read, Res_Error without user data or list,
// when no entry can be added or when the file cannot be loaded (the entry
// then stays with its defaults). The user data is an SSaveGameWalk.
struct SSaveGameWalk
{
    wchar_t szWorkingFolder[2048];
    CSaveGameList* lpList;
};

class _CTree : public CFile_TreeParser
{
public:
    Result OnFile(const wchar_t* lpFolder, const wchar_t* lpName, const wchar_t* lpExtension,
                  void* lpUserData) override;
    virtual ~_CTree() = default;
};

namespace savegame_list
{
// The time in a save's file name as a file time; 0 with bValid 0 when the
// name is shorter than 24 characters or a time position holds a non-digit.
unsigned long long FileTimeFromName(const wchar_t* lpName, int& bValid);
// Reads the info block and the player's creature from save text that is
// already unscrambled into the entry.
void ReadSaveText(CFile_Parser& kParser, SSaveGame& kEntry);
// The stable newest-first sort of the list (neighbour swaps).
void SortNewestFirst(CSaveGameList& kList);
// Deletes every autosave but the first (newest) one, files and entries.
void PruneAutoSaves(CSaveGameList& kList);
} // namespace savegame_list
