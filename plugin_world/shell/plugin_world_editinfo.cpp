/*
 * Keeps two flags, marked and locked, for the sectors of a map's grid and carries them between
 * memory and a block-text file. Create takes the map's size, builds the grid and opens the file;
 * Load then walks the entries and hands the block of an entry to the sector it names. Save goes
 * the other way, sector by sector. The queries and changes look the sector up by column and row
 * first, so a position outside the grid changes nothing.
 */
#include "plugin_world_editinfo.h"

#include "core_file_parser.h"
#include "core_file_saver.h"
#include "core_system_string.h"
#include "core_system_text.h"
#include "ulmex_kyr_terrain_worldinitdata.h"

#include <cwchar>

namespace
{
// The rest of the line after its first word and the blanks that follow it;
// an empty text when the line has one word only.
const wchar_t* AfterFirstWord(const wchar_t* p)
{
    // "flag: locked" gives "locked", but "flag:locked" is a single word and gives an empty text.
    // Blanks after the last word stay in the result.
    while (*p && *p != L' ' && *p != L'\t')
        ++p;
    while (*p == L' ' || *p == L'\t')
        ++p;
    return p;
}

// Reads the lines of the current block up to its "}".
void SkipBlock(CFile_Parser* lpParser)
{
    wchar_t szLine[Parser_LineSize];
    // The closing brace has to be read here; left in place, it would end the loop in Load and drop
    // the entries after it.
    while (lpParser->GetBlockLine(szLine) == Res_Ok)
    {
    }
}
} // namespace

// ---------------------------------------------------------------------------
// One sector

Result CKyr_WorldEditInfo::CSectorInfo::Destroy()
{
    dwFlags = 0;
    return Res_Ok;
}

Result CKyr_WorldEditInfo::CSectorInfo::MarkForLocking()
{
    dwFlags |= Flag_MarkedForLocking;
    return Res_Ok;
}

Result CKyr_WorldEditInfo::CSectorInfo::UnMarkForLocking()
{
    dwFlags &= ~static_cast<unsigned long>(Flag_MarkedForLocking);
    return Res_Ok;
}

Result CKyr_WorldEditInfo::CSectorInfo::Lock()
{
    dwFlags |= Flag_Locked;
    return Res_Ok;
}

Result CKyr_WorldEditInfo::CSectorInfo::UnLock()
{
    // Clears the locked bit only: flags 3 become 1, so an unlocked sector that was also marked
    // still answers as marked.
    dwFlags &= ~static_cast<unsigned long>(Flag_Locked);
    return Res_Ok;
}

Result CKyr_WorldEditInfo::CSectorInfo::Load(CFile_Parser* lpParser, CFile_IOCallback*)
{
    dwFlags = 0;
    wchar_t szLine[Parser_LineSize];
    while (lpParser && lpParser->GetBlockLine(szLine) == Res_Ok)
    {
        if (std::wcsncmp(szLine, L"flag:", 5) != 0)
            continue;
        const wchar_t* lpWord = AfterFirstWord(szLine);
        if (std::wcscmp(lpWord, L"markedforlocking") == 0)
            dwFlags |= Flag_MarkedForLocking;
        else if (std::wcscmp(lpWord, L"locked") == 0)
            dwFlags |= Flag_Locked;
    }
    return Res_Ok;
}

Result CKyr_WorldEditInfo::CSectorInfo::Save(CFile_Saver* lpSaver)
{
    // The block is written even for flags 0, because Load expects one after an entry.
    if (lpSaver->StartBlock() != Res_Ok)
        return Res_Error;
    if (dwFlags & Flag_MarkedForLocking)
        lpSaver->Write(0, L"flag: markedforlocking");
    if (dwFlags & Flag_Locked)
        lpSaver->Write(0, L"flag: locked");
    return lpSaver->EndBlock();
}

// ---------------------------------------------------------------------------
// The grid

Result CKyr_WorldEditInfo::ResetGrid()
{
    if (!lpWorldInitData)
        return Res_Ok;
    return kSectors.Create(lpWorldInitData->GetNumSectorsPerMapWidth(), lpWorldInitData->GetNumSectorsPerMapHeight());
}

Result CKyr_WorldEditInfo::Create(CKyr_WorldInitData* lpData, const wchar_t* lpFolder)
{
    lpWorldInitData = lpData;
    // The grid is sized before the file is opened, so with map data a folder without the file
    // still leaves a grid of free sectors, although the answer is Res_Error.
    ResetGrid();
    CSys_String kPath;
    kPath.Write(L"%s\\editinfo.txt", lpFolder ? lpFolder : L"");
    CFile_Parser kParser;
    if (kParser.Load(kPath.Get(), 1) != Res_Ok)
        return Res_Error;
    Load(&kParser, nullptr);
    return Res_Ok;
}

Result CKyr_WorldEditInfo::Load(CFile_Parser* lpParser, CFile_IOCallback* lpCallback)
{
    Destroy();
    // With map data set the grid starts again all free, so a sector the file leaves out keeps no
    // flag from an earlier load.
    ResetGrid();
    wchar_t szLine[Parser_LineSize];
    while (lpParser && lpParser->GetBlockLine(szLine) == Res_Ok)
    {
        if (!RecognizeWord(L"addsectorinfo:", szLine))
            continue;
        // "addsectorinfo: 3" leaves y at 0xFFFFFFFF, outside the grid, so the entry is skipped
        // instead of landing in row 0.
        unsigned int x = 0xFFFFFFFFu, y = 0xFFFFFFFFu;
        std::swscanf(AfterFirstWord(szLine), L"%u %u", &x, &y);
        if (CSectorInfo* lpSector = kSectors.GetData(x, y))
            lpSector->Load(lpParser, lpCallback);
        else
            SkipBlock(lpParser);
    }
    return Res_Ok;
}

Result CKyr_WorldEditInfo::Save(CFile_Saver* lpSaver)
{
    if (!lpSaver || lpSaver->StartBlock() != Res_Ok)
        return Res_Error;
    for (unsigned long y = 0; y < kSectors.GetHeight(); ++y)
        for (unsigned long x = 0; x < kSectors.GetWidth(); ++x)
        {
            lpSaver->Write(0, L"addsectorinfo: %d %d", static_cast<int>(x), static_cast<int>(y));
            kSectors.GetData(x, y)->Save(lpSaver);
        }
    lpSaver->EndBlock();
    return Res_Ok;
}

int CKyr_WorldEditInfo::IsSectorFree(unsigned long x, unsigned long y) const
{
    // A sector that is only marked still counts as free: flags 1 answer 1, flags 2 or 3 answer 0.
    const CSectorInfo* lpSector = kSectors.GetData(x, y);
    return lpSector && lpSector->IsFree() ? 1 : 0;
}

int CKyr_WorldEditInfo::IsSectorLocked(unsigned long x, unsigned long y) const { return IsSectorFree(x, y) ? 0 : 1; }

int CKyr_WorldEditInfo::IsSectorMarkedForLocking(unsigned long x, unsigned long y) const
{
    const CSectorInfo* lpSector = kSectors.GetData(x, y);
    return lpSector && (lpSector->IsMarkedForLocking() || lpSector->IsLocked()) ? 1 : 0;
}

Result CKyr_WorldEditInfo::MarkForLocking(unsigned long x, unsigned long y)
{
    CSectorInfo* lpSector = kSectors.GetData(x, y);
    return lpSector ? lpSector->MarkForLocking() : Res_Error;
}

Result CKyr_WorldEditInfo::UnMarkForLocking(unsigned long x, unsigned long y)
{
    CSectorInfo* lpSector = kSectors.GetData(x, y);
    return lpSector ? lpSector->UnMarkForLocking() : Res_Error;
}

Result CKyr_WorldEditInfo::LockSector(unsigned long x, unsigned long y)
{
    CSectorInfo* lpSector = kSectors.GetData(x, y);
    return lpSector ? lpSector->Lock() : Res_Error;
}
