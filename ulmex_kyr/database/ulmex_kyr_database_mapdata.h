// The small records of the world map: a map page (a drawn map covering a
// rectangle of sectors), a map location (a named, typed point of interest,
// or one of the player's bookmarks) and a journal entry (a document and the
// kind of event it records). The level folder's level.locations holds the
// pages and locations of a level, one "addmap:" or "addlocation:" block
// each; Kyr_LoadLevelLocations reads it.
//
// Each record loads as one block: Load tests every line against its
// keywords (unknown lines skipped, a repeat takes its last value, a value
// that does not scan leaves the member) and does not reset first; the
// constructors give the defaults. Save writes a fixed order.
#pragma once

#include "ulmex_kyr_api.h"

#include "core_file_ioobject.h"
#include "core_math_vector.h"
#include "core_system_string.h"
#include "core_templates.h"

class ULMEX_KYR_API CDataBase_MapLocation : public CFile_IOObject
{
public:
    enum
    {
        NameSize = 128, // 127 characters and the terminator
        // The type words, in type order; any other word is TypeUnknown.
        TypeBlacksmith = 0,
        TypeBridge,
        TypeGraveyard,
        TypeFort,
        TypeGod,
        TypeHouse,
        TypeInn,
        TypeLocation,
        TypeMerchant,
        TypeEntrance,
        TypeBookmark, // 10
        NumTypes,
        TypeUnknown = -1,
    };

    // Position (0, 0, 0), name and image empty, type -1.
    CDataBase_MapLocation();
    CDataBase_MapLocation(const CDataBase_MapLocation& kOther);
    CDataBase_MapLocation& operator=(const CDataBase_MapLocation& kOther);
    ~CDataBase_MapLocation() override;

    // "name:" (the rest of the line, cut to 127 characters), "position:"
    // three floats, "image:" the rest of the line, "type:" one of the type
    // words (any other word -1). A block without "type:" keeps the type it
    // had (-1 when fresh). Res_Ok.
    Result Load(CFile_Parser* lpParser, CFile_IOCallback* lpCallback) override;
    // "name:", "position:", "image:"; no type line, so a location saved and
    // loaded again comes back with type -1. Res_Error when the block cannot
    // be opened.
    Result Save(CFile_Saver* lpSaver) override;
    // Nothing to free. Res_Ok.
    Result Destroy() { return Res_Ok; }

    // The type of a word: 0 ... 10, -1 for any other word or null.
    static int TypeFromWord(const wchar_t* lpWord);
    // The word of a type 0 ... 10, null for any other.
    static const wchar_t* WordFromType(int iType);

    const wchar_t* GetName() const { return szName; }
    // Cut to 127 characters; null gives the empty name.
    Result SetName(const wchar_t* lpName);

    CMath_Vector3 kPosition;
    CSys_String kImage;
    int iType;

private:
    wchar_t szName[NameSize];
};

class ULMEX_KYR_API CDataBase_MapData : public CFile_IOObject
{
public:
    // Texts empty, every number 0, world position and size (0, 0).
    CDataBase_MapData();
    ~CDataBase_MapData() override;

    // "name:", "image:" (rest of the line), "sector:" and "sector_size:" two
    // unsigned numbers, "priority:" and "maxzoomlevel:" unsigned. The world
    // position and size are not read. Res_Ok.
    Result Load(CFile_Parser* lpParser, CFile_IOCallback* lpCallback) override;
    // The six stored keys; no world position or size. Res_Error when the
    // block cannot be opened.
    Result Save(CFile_Saver* lpSaver) override;
    Result Destroy() { return Res_Ok; }

    // The page's rectangle in world metres from the sector size in metres:
    // position = sector x sector size, size = sector size (count) x sector
    // size (metres). The world calls it after loading. Res_Ok.
    Result SetWorldRectangle(float fSectorWidth, float fSectorHeight);

    CSys_String kName;
    CSys_String kImage;
    unsigned long dwSectorX;      // column of the first sector
    unsigned long dwSectorY;      // row of the first sector
    unsigned long dwSectorSizeX;  // sector columns covered
    unsigned long dwSectorSizeY;  // sector rows covered
    CMath_Vector2 kWorldPosition; // not stored
    CMath_Vector2 kWorldSize;     // not stored
    unsigned long dwPriority;
    unsigned long dwMaxZoomLevel;
};

class ULMEX_KYR_API CDataBase_JournalEntry : public CFile_IOObject
{
public:
    enum
    {
        TypeQuestStart = 0,
        TypeQuestEnd,
        TypeEvent,
        TypeStoryEntry,
        NumTypes,
        TypeUnset = -1,
    };

    // Texts empty, type -1.
    CDataBase_JournalEntry();
    ~CDataBase_JournalEntry() override;

    // "name:", "document:" (rest of the line), "type:" with "queststart",
    // "questend", "event" or "storyentry"; another word leaves the type.
    // Res_Ok.
    Result Load(CFile_Parser* lpParser, CFile_IOCallback* lpCallback) override;
    // "name:", "document:" and the type line (none for a type outside 0 ...
    // 3). Res_Error when the block cannot be opened.
    Result Save(CFile_Saver* lpSaver) override;

    CSys_String kDocument;
    CSys_String kName;
    int iType;
};

// Reads a level's level.locations: every "addlocation:" block appends a
// location to lpLocations, every "addmap:" block a page to lpMaps (either
// list may be null: its blocks are then read and dropped). Pages get their
// world rectangle from the sector size in metres. Lines of other keywords
// are skipped. A missing file appends nothing and gives Res_Error; Res_Ok
// otherwise.
ULMEX_KYR_API Result Kyr_LoadLevelLocations(const wchar_t* lpFileName, TPArray<CDataBase_MapLocation>* lpLocations,
                                            TPArray<CDataBase_MapData>* lpMaps, float fSectorWidth,
                                            float fSectorHeight);
// The same from a parser at the start of the file's text.
ULMEX_KYR_API Result Kyr_ReadLevelLocations(CFile_Parser* lpParser, TPArray<CDataBase_MapLocation>* lpLocations,
                                            TPArray<CDataBase_MapData>* lpMaps, float fSectorWidth,
                                            float fSectorHeight);
