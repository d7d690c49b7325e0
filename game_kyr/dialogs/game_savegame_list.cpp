/*
 * Builds the list of saved games shown to the player from the files below save\kyr in the working
 * folder. The folder walk hands each file to _CTree::OnFile, which adds an entry, takes its time
 * from the file name and reads the remaining details from the save's text. The list is then sorted
 * newest first, older autosaves are removed from it and from the disk, and thumbnails are loaded
 * for what is left. The streamer stays paused during all of this.
 */
#include "game_savegame_list.h"

#include "game_log.h"

#include "ulmex_kyr_database_creaturedata.h"

#include "core_file_parser.h"
#include "core_graphics_system.h"
#include "core_system_streamer.h"

#include <cstdio>
#include <cwchar>
#include <cwctype>

namespace
{
const wchar_t* const kDefaultName = L"- save game name -";
const wchar_t* const kFolder = L"save\\kyr";
// The longest full path a save may have; a longer one cannot be named.
const size_t kMaxPath = 260;
// The last digit of the time stands at index 23, so a name needs at least 24 characters.
const size_t kNameTimeLength = 24;

// The rest of the line after the keyword, or null when the line does not
// begin with it; blanks after the keyword are skipped.
const wchar_t* After(const wchar_t* lpLine, const wchar_t* lpKey)
{
    const size_t n = std::wcslen(lpKey);
    if (std::wcsncmp(lpLine, lpKey, n) != 0)
        return nullptr;
    lpLine += n;
    while (*lpLine == L' ' || *lpLine == L'\t')
        ++lpLine;
    return lpLine;
}

// The line without its leading blanks and tabs.
const wchar_t* Trimmed(const wchar_t* lpLine)
{
    while (*lpLine == L' ' || *lpLine == L'\t')
        ++lpLine;
    return lpLine;
}

// The position in the table is the difficulty number, so the order of the words matters. Only the
// beginning is compared, which tolerates trailing text; an unknown word gives -1.
int DifficultyOf(const wchar_t* lpWord)
{
    static const wchar_t* const kWords[] = {L"easy", L"normal", L"hard", L"legendary", L"custom"};
    for (int i = 0; i < 5; ++i)
        if (std::wcsncmp(lpWord, kWords[i], std::wcslen(kWords[i])) == 0)
            return i;
    return -1;
}

// Expects the parser to stand just behind "info:" and reads until the block ends, so that the
// caller's loop carries on after it.
void ReadInfo(CFile_Parser& kParser, SSaveGame& e)
{
    wchar_t szLine[Parser_LineSize];
    while (kParser.GetBlockLine(szLine) == Res_Ok)
    {
        const wchar_t* s = Trimmed(szLine);
        const wchar_t* v = nullptr;
        unsigned int a = 0, b = 0, c = 0;
        // All three numbers must be present; a line such as "date: 12 5" leaves the stored date as
        // it was.
        if ((v = After(s, L"date:")) && std::swscanf(v, L"%u %u %u", &a, &b, &c) == 3)
            e.dwDate[0] = a, e.dwDate[1] = b, e.dwDate[2] = c;
        else if ((v = After(s, L"time:")) && std::swscanf(v, L"%u %u %u", &a, &b, &c) == 3)
            e.dwTime[0] = a, e.dwTime[1] = b, e.dwTime[2] = c;
        else if ((v = After(s, L"name:")))
            e.kName.Write(L"%s", v);
        else if ((v = After(s, L"difficulty:")) && DifficultyOf(v) >= 0)
            e.iDifficulty = DifficultyOf(v);
    }
}

// The path relative to the working folder when it lies under it.
const wchar_t* Relative(const wchar_t* lpFull, const wchar_t* lpWorking)
{
    const size_t n = std::wcslen(lpWorking);
    // The separator check keeps a working folder C:\game from matching C:\game2\x, where the
    // character after the prefix is '2'.
    if (n && _wcsnicmp(lpFull, lpWorking, n) == 0 && (lpFull[n] == L'\\' || lpFull[n] == L'/'))
        return lpFull + n + 1;
    return lpFull;
}

// The path with ".jpg" in place of its extension (or appended without one).
void JpgPath(const wchar_t* lpPath, CSys_String& kOut)
{
    std::wstring k(lpPath);
    const size_t dwDot = k.find_last_of(L'.');
    const size_t dwSlash = k.find_last_of(L"\\/");
    // A dot counts as the start of an extension only behind the last separator: "save.old\game"
    // becomes "save.old\game.jpg" and keeps its folder name.
    if (dwDot != std::wstring::npos && (dwSlash == std::wstring::npos || dwDot > dwSlash))
        k.erase(dwDot);
    k += L".jpg";
    kOut.Write(L"%s", k.c_str());
}
} // namespace

namespace savegame_list
{
// Reads day, month, year and time from fixed positions and ignores the characters between them.
// For "xxxxxxxx-05032024-142530" that gives 5 March 2024, 14:25:30. A short name, a missing digit
// or an impossible date such as month 13 returns 0 with bValid at 0.
unsigned long long FileTimeFromName(const wchar_t* lpName, int& bValid)
{
    bValid = 0;
    if (!lpName || std::wcslen(lpName) < kNameTimeLength)
        return 0;
    static const int kDigits[] = {9, 10, 11, 12, 13, 14, 15, 16, 18, 19, 20, 21, 22, 23};
    for (int i : kDigits)
        if (!std::iswdigit(lpName[i]))
            return 0;
    // "dd mm yyyy hh mm ss" from the fixed positions.
    wchar_t szTime[20];
    // The precisions cut each field to its width. The result has 19 characters, which with the
    // terminator fills szTime exactly.
    std::swprintf(szTime, 20, L"%.2ls %.2ls %.4ls %.2ls %.2ls %.2ls", lpName + 9, lpName + 11, lpName + 13, lpName + 18,
                  lpName + 20, lpName + 22);
    int d = 0, m = 0, y = 0, h = 0, mi = 0, s = 0;
    if (std::swscanf(szTime, L"%d %d %d %d %d %d", &d, &m, &y, &h, &mi, &s) != 6)
        return 0;
    SYSTEMTIME t = {};
    t.wDay = static_cast<WORD>(d);
    t.wMonth = static_cast<WORD>(m);
    t.wYear = static_cast<WORD>(y);
    t.wHour = static_cast<WORD>(h);
    t.wMinute = static_cast<WORD>(mi);
    t.wSecond = static_cast<WORD>(s);
    FILETIME f = {};
    if (!SystemTimeToFileTime(&t, &f))
        return 0;
    bValid = 1;
    return (static_cast<unsigned long long>(f.dwHighDateTime) << 32) | f.dwLowDateTime;
}

// The flag "localplayer" marks the next creature node as the player's. Every node is loaded into
// the same object, but name and level are taken from the marked one, and the mark is then cleared
// so that later creatures do not overwrite them.
void ReadSaveText(CFile_Parser& kParser, SSaveGame& e)
{
    CDataBase_CreatureData* lpCreature = new CDataBase_CreatureData;
    int bPlayerNext = 0;
    wchar_t szLine[Parser_LineSize];
    while (kParser.GetLine(szLine, Parser_LineSize))
    {
        const wchar_t* s = Trimmed(szLine);
        const wchar_t* v = nullptr;
        if (After(s, L"info:"))
            ReadInfo(kParser, e);
        else if ((v = After(s, L"addflag:")) && std::wcsncmp(v, L"localplayer", 11) == 0)
            bPlayerNext = 1;
        else if (After(s, L"addcreaturenode:"))
        {
            lpCreature->Load(&kParser, nullptr);
            if (bPlayerNext)
            {
                e.kCharacterName.Write(L"%s", lpCreature->szName);
                e.iLevel = lpCreature->iLevel;
                bPlayerNext = 0;
            }
        }
    }
    delete lpCreature;
}

// Swaps neighbours until a pass changes nothing. The strict comparison leaves equal times alone,
// without which the loop would not end; entries without a valid time hold 0 and sink to the end.
void SortNewestFirst(CSaveGameList& kList)
{
    for (int bSwapped = 1; bSwapped;)
    {
        bSwapped = 0;
        // Written as i + 1 < count because the count is unsigned: count - 1 would wrap around on
        // an empty list.
        for (unsigned long i = 0; i + 1 < kList.GetNumItems(); ++i)
            if (kList[i]->qwFileTime < kList[i + 1]->qwFileTime)
            {
                kList.Switch(i, i + 1);
                bSwapped = 1;
            }
    }
}

// Needs the list sorted newest first, since it keeps the first autosave it meets.
void PruneAutoSaves(CSaveGameList& kList)
{
    unsigned long dwSeen = 0;
    for (unsigned long i = 0; i < kList.GetNumItems();)
    {
        SSaveGame* e = kList[i];
        // The counter advances for autosaves alone, because the left side already decides for
        // ordinary saves.
        if (!e->bAutoSave || dwSeen++ == 0)
        {
            ++i;
            continue;
        }
        DeleteFileW(e->kPath.Get());
        DeleteFileW(e->kThumbnail.Get());
        GameLog()->Write(Log_Normal, L"Game::BuildSaveGameList: removed the older autosave %s", e->kPath.Get());
        // The index stays where it is, since another entry now occupies this position. The log
        // line above has to come first because it still reads e.
        kList.Delete(i);
    }
}
} // namespace savegame_list

Result _CTree::OnFile(const wchar_t* lpFolder, const wchar_t* lpName, const wchar_t* lpExtension, void* lpUserData)
{
    if (!lpExtension || std::wcscmp(lpExtension, L".savegame") != 0)
        return Res_Ok;
    SSaveGameWalk* lpWalk = static_cast<SSaveGameWalk*>(lpUserData);
    if (!lpWalk || !lpWalk->lpList || !lpFolder || !lpName)
        return Res_Error;
    // Leaves room for the separator and the terminator in szPath: at most 259 characters pass.
    if (std::wcslen(lpFolder) + 1 + std::wcslen(lpName) >= kMaxPath)
    {
        GameLog()->Write(Log_Warning, L"Game::BuildSaveGameList: path too long, save skipped: %s", lpName);
        return Res_Ok;
    }
    wchar_t szPath[kMaxPath];
    std::swprintf(szPath, kMaxPath, L"%ls\\%ls", lpFolder, lpName);
    SSaveGame* e = lpWalk->lpList->Add();
    if (!e)
        return Res_Error;
    int bTimed = 0;
    e->qwFileTime = savegame_list::FileTimeFromName(lpName, bTimed);
    if (!bTimed)
        GameLog()->Write(Log_Warning, L"Game::BuildSaveGameList: no time in the save's name %s", lpName);
    // A valid time guarantees at least 24 characters, so index 8 may be read. A '-' there marks an
    // autosave.
    e->bAutoSave = bTimed && lpName[8] == L'-' ? 1 : 0;
    // Stands until ReadInfo finds a "name:" line.
    e->kName.Write(L"%s", kDefaultName);
    e->kPath.Write(L"%s", Relative(szPath, lpWalk->szWorkingFolder));
    JpgPath(e->kPath.Get(), e->kThumbnail);
    CFile_Parser kParser;
    if (kParser.Load(szPath, 1) != Res_Ok)
    {
        GameLog()->Write(Log_Warning, L"Game::BuildSaveGameList: cannot read %s", szPath);
        return Res_Error;
    }
    kParser.Scramble();
    savegame_list::ReadSaveText(kParser, *e);
    return Res_Ok;
}

Result BuildSaveGameList(CSaveGameList* lpList, CSys_Streamer* lpStreamer, CGraphics_System* lpGraphics)
{
    if (!lpList)
        return Res_Error;
    lpList->DeleteAll();
    if (lpStreamer)
    {
        lpStreamer->SetPause(1);
        // Waits, without a time limit, until the paused streamer's loaded list has drained,
        // looking again every 100 ms.
        while (lpStreamer->GetNumBuffersInLoadedList() != 0)
            Sleep(100);
    }
    SSaveGameWalk* lpWalk = new SSaveGameWalk;
    lpWalk->lpList = lpList;
    // If the folder cannot be read, the text stays empty and Relative returns paths unchanged.
    lpWalk->szWorkingFolder[0] = 0;
    GetCurrentDirectoryW(2048, lpWalk->szWorkingFolder);
    wchar_t szFull[2048];
    std::swprintf(szFull, 2048, L"%ls\\%ls", lpWalk->szWorkingFolder, kFolder);
    if (GetFileAttributesW(szFull) != INVALID_FILE_ATTRIBUTES)
    {
        _CTree kTree;
        unsigned long dwFiles = 0;
        kTree.StartParsing(szFull, CFile_TreeParser::Flag_Files, &dwFiles, lpWalk);
    }
    // Restores the working folder before pruning, because the paths stored under it are relative
    // and DeleteFileW resolves them against the current folder.
    SetCurrentDirectoryW(lpWalk->szWorkingFolder);
    delete lpWalk;
    // Sorting has to precede pruning, or a newer autosave could be deleted in favour of an older
    // one. The second sort makes the final order independent of how Delete closes its gaps.
    savegame_list::SortNewestFirst(*lpList);
    savegame_list::PruneAutoSaves(*lpList);
    savegame_list::SortNewestFirst(*lpList);
    if (lpGraphics && lpGraphics->GetTextureManager())
        for (unsigned long i = 0; i < lpList->GetNumItems(); ++i)
        {
            SSaveGame* e = (*lpList)[i];
            lpGraphics->GetTextureManager()->CreateResource(e->hThumbnail, e->kThumbnail.Get(), 0, 3);
            // A missing or broken picture leaves no handle: nothing is drawn.
            CGraphics_Texture* lpPicture = e->hThumbnail;
            if (!lpPicture || !lpPicture->GetTexture())
                e->hThumbnail.Destroy();
        }
    // Each path that paused the streamer must reach this line; a return added in between would
    // leave it paused.
    if (lpStreamer)
        lpStreamer->SetPause(0);
    return Res_Ok;
}
