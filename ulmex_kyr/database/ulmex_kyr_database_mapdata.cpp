/*
 * Turns the world map's pages, locations and journal entries into text blocks and back. Each Load
 * hands a lambda to kyrdb::ForEachBlockLine, which matches a line against the record's keywords
 * and changes one member at most, while Save opens a block, writes the lines and closes it. Type
 * words and type numbers are linked by position in the two word tables. Kyr_LoadLevelLocations
 * opens a parser and passes it to Kyr_ReadLevelLocations, which lets each new record read its own
 * block from that same parser and then works out the world rectangle of each kept page.
 */
#include "ulmex_kyr_database_mapdata.h"

#include "ulmex_kyr_database_lines.h"

#include "core_file_parser.h"
#include "core_file_saver.h"
#include "core_system_text.h"

namespace
{
// The index of a word is its type number, so the order must follow the enum: "graveyard" at index
// 2 is TypeGraveyard. A type added to the enum without a word here would leave a null entry at the
// end, which FindTypeWord would hand to RecognizeWord.
const wchar_t* const s_lpLocationWords[CDataBase_MapLocation::NumTypes] = {
    L"blacksmith", L"bridge",   L"graveyard", L"fort",     L"god",     L"house",
    L"inn",        L"location", L"merchant",  L"entrance", L"bookmark"};
// Load searches this table and Save indexes it, so its order must follow the enum as well: "event"
// is 2, TypeEvent.
const wchar_t* const s_lpJournalWords[CDataBase_JournalEntry::NumTypes] = {L"queststart", L"questend", L"event",
                                                                           L"storyentry"};

// The position of the first word of the text in the list, -1 when none.
int FindTypeWord(const wchar_t* const* lpWords, int iCount, const wchar_t* lpText)
{
    if (!lpText)
        return -1;
    // The search stops at the first match, so table order decides if a text could match two words.
    for (int i = 0; i < iCount; ++i)
        if (RecognizeWord(lpWords[i], lpText))
            return i;
    return -1;
}
} // namespace

// ---------------------------------------------------------------------------
// CDataBase_MapLocation
// ---------------------------------------------------------------------------
CDataBase_MapLocation::CDataBase_MapLocation() : kPosition(0, 0, 0), iType(TypeUnknown) { szName[0] = 0; }

// The name is an array and cannot be copied in the initializer list, so SetName fills it in the
// body.
CDataBase_MapLocation::CDataBase_MapLocation(const CDataBase_MapLocation& kOther)
    : CFile_IOObject(kOther), kPosition(kOther.kPosition), kImage(kOther.kImage), iType(kOther.iType)
{
    SetName(kOther.szName);
}

CDataBase_MapLocation& CDataBase_MapLocation::operator=(const CDataBase_MapLocation& kOther)
{
    // On self-assignment, SetName would copy szName onto itself; the test avoids that.
    if (this != &kOther)
    {
        kPosition = kOther.kPosition;
        kImage = kOther.kImage;
        iType = kOther.iType;
        SetName(kOther.szName);
    }
    return *this;
}

CDataBase_MapLocation::~CDataBase_MapLocation() {}

Result CDataBase_MapLocation::SetName(const wchar_t* lpName)
{
    // Null becomes the empty text before the copy, and NameSize gives CopyText the limit of the
    // array.
    kyrdb::CopyText(szName, NameSize, lpName ? lpName : L"");
    return Res_Ok;
}

int CDataBase_MapLocation::TypeFromWord(const wchar_t* lpWord)
{
    // FindTypeWord gives -1 for null and for a word it does not find, which is the value of
    // TypeUnknown.
    return FindTypeWord(s_lpLocationWords, NumTypes, lpWord);
}

const wchar_t* CDataBase_MapLocation::WordFromType(int iType)
{
    // Both ends need the test: TypeUnknown (-1) and NumTypes (11) are values a caller can hold,
    // and neither is an index of the table.
    return iType >= 0 && iType < NumTypes ? s_lpLocationWords[iType] : nullptr;
}

Result CDataBase_MapLocation::Load(CFile_Parser* lpParser, CFile_IOCallback*)
{
    // The keys form one else-if chain, so a line is used by the first key that fits it. An unknown
    // word after "type:" overwrites the type with -1, unlike in the journal entry, where it
    // changes nothing.
    kyrdb::ForEachBlockLine(lpParser, [&](const wchar_t* szLine) {
        const wchar_t* lpRest = nullptr;
        if (kyrdb::Key(szLine, L"name:", lpRest))
            SetName(lpRest);
        else if (kyrdb::Key(szLine, L"position:", lpRest))
        {
            // The numbers go to locals first, so that a partial scan cannot leave a half-changed
            // position. "12.5 0 -3" scans three values and sets (12.5, 0, -3); "12.5 0" scans two
            // and the old position stays.
            float x = 0, y = 0, z = 0;
            if (swscanf(lpRest, L"%f %f %f", &x, &y, &z) == 3)
                kPosition = CMath_Vector3(x, y, z);
        }
        else if (kyrdb::Key(szLine, L"image:", lpRest))
            kImage = lpRest;
        else if (kyrdb::Key(szLine, L"type:", lpRest))
            iType = TypeFromWord(lpRest);
    });
    return Res_Ok;
}

Result CDataBase_MapLocation::Save(CFile_Saver* lpSaver)
{
    // Nothing is written unless the block opens, so a failed start leaves no stray lines outside a
    // block.
    if (!lpSaver || lpSaver->StartBlock() != Res_Ok)
        return Res_Error;
    lpSaver->Write(0, L"name: %s", szName);
    // %f writes six decimals, so a coordinate of 0.1234567 is stored as 0.123457.
    lpSaver->Write(0, L"position: %f %f %f", static_cast<double>(kPosition.x), static_cast<double>(kPosition.y),
                   static_cast<double>(kPosition.z));
    lpSaver->Write(0, L"image: %s", kImage.Get());
    lpSaver->EndBlock();
    return Res_Ok;
}

// ---------------------------------------------------------------------------
// CDataBase_MapData
// ---------------------------------------------------------------------------
CDataBase_MapData::CDataBase_MapData()
    : dwSectorX(0), dwSectorY(0), dwSectorSizeX(0), dwSectorSizeY(0), kWorldPosition(0, 0), kWorldSize(0, 0),
      dwPriority(0), dwMaxZoomLevel(0)
{
}

CDataBase_MapData::~CDataBase_MapData() {}

// The world rectangle is not touched here. After a reload it still belongs to the old sector
// numbers until SetWorldRectangle is called again.
Result CDataBase_MapData::Load(CFile_Parser* lpParser, CFile_IOCallback*)
{
    kyrdb::ForEachBlockLine(lpParser, [&](const wchar_t* szLine) {
        const wchar_t* lpRest = nullptr;
        // Scan targets for both pair keys. They are unsigned int because %u requires that type,
        // while the members are unsigned long.
        unsigned int a = 0, b = 0;
        if (kyrdb::Key(szLine, L"name:", lpRest))
            kName = lpRest;
        else if (kyrdb::Key(szLine, L"image:", lpRest))
            kImage = lpRest;
        else if (kyrdb::Key(szLine, L"sector:", lpRest))
        {
            // Both numbers or neither: "sector: 4" scans one value and leaves column and row as
            // they were.
            if (swscanf(lpRest, L"%u %u", &a, &b) == 2)
                dwSectorX = a, dwSectorY = b;
        }
        else if (kyrdb::Key(szLine, L"sector_size:", lpRest))
        {
            if (swscanf(lpRest, L"%u %u", &a, &b) == 2)
                dwSectorSizeX = a, dwSectorSizeY = b;
        }
        else if (kyrdb::Key(szLine, L"priority:", lpRest))
            kyrdb::ScanUnsigned(lpRest, dwPriority);
        else if (kyrdb::Key(szLine, L"maxzoomlevel:", lpRest))
            kyrdb::ScanUnsigned(lpRest, dwMaxZoomLevel);
    });
    return Res_Ok;
}

Result CDataBase_MapData::Save(CFile_Saver* lpSaver)
{
    if (!lpSaver || lpSaver->StartBlock() != Res_Ok)
        return Res_Error;
    lpSaver->Write(0, L"name: %s", kName.Get());
    lpSaver->Write(0, L"image: %s", kImage.Get());
    // The numbers pass through int to suit %d, so a value above 2147483647 is written as a
    // negative number.
    lpSaver->Write(0, L"sector: %d %d", static_cast<int>(dwSectorX), static_cast<int>(dwSectorY));
    lpSaver->Write(0, L"sector_size: %d %d", static_cast<int>(dwSectorSizeX), static_cast<int>(dwSectorSizeY));
    lpSaver->Write(0, L"priority: %d", static_cast<int>(dwPriority));
    lpSaver->Write(0, L"maxzoomlevel: %d", static_cast<int>(dwMaxZoomLevel));
    lpSaver->EndBlock();
    return Res_Ok;
}

Result CDataBase_MapData::SetWorldRectangle(float fSectorWidth, float fSectorHeight)
{
    // Uses the sector numbers that Load stored, so it must run after it. With sectors 64 wide and
    // 64 high, "sector: 3 5" and "sector_size: 2 1" give position (192, 320) and size (128, 64).
    kWorldPosition =
        CMath_Vector2(static_cast<float>(dwSectorX) * fSectorWidth, static_cast<float>(dwSectorY) * fSectorHeight);
    kWorldSize = CMath_Vector2(static_cast<float>(dwSectorSizeX) * fSectorWidth,
                               static_cast<float>(dwSectorSizeY) * fSectorHeight);
    return Res_Ok;
}

// ---------------------------------------------------------------------------
// CDataBase_JournalEntry
// ---------------------------------------------------------------------------
CDataBase_JournalEntry::CDataBase_JournalEntry() : iType(TypeUnset) {}

CDataBase_JournalEntry::~CDataBase_JournalEntry() {}

Result CDataBase_JournalEntry::Load(CFile_Parser* lpParser, CFile_IOCallback*)
{
    kyrdb::ForEachBlockLine(lpParser, [&](const wchar_t* szLine) {
        const wchar_t* lpRest = nullptr;
        if (kyrdb::Key(szLine, L"name:", lpRest))
            kName = lpRest;
        else if (kyrdb::Key(szLine, L"document:", lpRest))
            kDocument = lpRest;
        else if (kyrdb::Key(szLine, L"type:", lpRest))
        {
            // The result is held in a local so that -1 for an unknown word does not replace a type
            // set by an earlier line.
            const int iWord = FindTypeWord(s_lpJournalWords, NumTypes, lpRest);
            if (iWord >= 0)
                iType = iWord;
        }
    });
    return Res_Ok;
}

Result CDataBase_JournalEntry::Save(CFile_Saver* lpSaver)
{
    if (!lpSaver || lpSaver->StartBlock() != Res_Ok)
        return Res_Error;
    lpSaver->Write(0, L"name: %s", kName.Get());
    lpSaver->Write(0, L"document: %s", kDocument.Get());
    // The range test keeps TypeUnset (-1) from indexing the table. With no type line, a fresh
    // entry that loads the block keeps -1.
    if (iType >= 0 && iType < NumTypes)
        lpSaver->Write(0, L"type: %s", s_lpJournalWords[iType]);
    lpSaver->EndBlock();
    return Res_Ok;
}

// ---------------------------------------------------------------------------
// level.locations
// ---------------------------------------------------------------------------
Result Kyr_ReadLevelLocations(CFile_Parser* lpParser, TPArray<CDataBase_MapLocation>* lpLocations,
                              TPArray<CDataBase_MapData>* lpMaps, float fSectorWidth, float fSectorHeight)
{
    if (!lpParser)
        return Res_Error;
    // The outer walk and the Load calls share one parser. Load takes the lines of the record's
    // block, so the outer walk goes on behind it with the next keyword.
    kyrdb::ForEachBlockLine(lpParser, [&](const wchar_t* szLine) {
        if (RecognizeWord(L"addlocation:", szLine))
        {
            // Null when the caller gave no list or when Add returns null. In both cases kDropped
            // takes the block, because the parser must still move past it.
            CDataBase_MapLocation* lpLocation = lpLocations ? lpLocations->Add() : nullptr;
            CDataBase_MapLocation kDropped;
            (lpLocation ? lpLocation : &kDropped)->Load(lpParser, nullptr);
        }
        else if (RecognizeWord(L"addmap:", szLine))
        {
            CDataBase_MapData* lpMap = lpMaps ? lpMaps->Add() : nullptr;
            CDataBase_MapData kDropped;
            (lpMap ? lpMap : &kDropped)->Load(lpParser, nullptr);
            // This must follow Load, since the rectangle is computed from the sector numbers just
            // read. A dropped page needs none.
            if (lpMap)
                lpMap->SetWorldRectangle(fSectorWidth, fSectorHeight);
        }
    });
    return Res_Ok;
}

Result Kyr_LoadLevelLocations(const wchar_t* lpFileName, TPArray<CDataBase_MapLocation>* lpLocations,
                              TPArray<CDataBase_MapData>* lpMaps, float fSectorWidth, float fSectorHeight)
{
    CFile_Parser kParser;
    // A null name is caught before the parser is asked to load. On failure the function returns
    // before either list is touched.
    if (!lpFileName || kParser.Load(lpFileName, 1) != Res_Ok)
        return Res_Error;
    return Kyr_ReadLevelLocations(&kParser, lpLocations, lpMaps, fSectorWidth, fSectorHeight);
}
