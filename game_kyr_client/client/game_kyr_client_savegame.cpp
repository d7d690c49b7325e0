// The save-game file: writing its blocks, checking a file before anything
// is changed, applying it to the client's world, and the thumbnail.
#include "game_kyr_client_savegame.h"

#include "game_kyr_client_gameclient.h"

#include "ulmex_kyr_creatureemitter.h"
#include "ulmex_kyr_database_playerdata.h"
#include "ulmex_postprocessor.h"

#include "core_file_parser.h"
#include "core_file_saver.h"
#include "core_graphics_rendertarget.h"
#include "core_graphics_system.h"
#include "core_scriptsystem_scriptdata.h"
#include "core_scriptsystem_system.h"
#include "core_system_guid.h"
#include "core_system_loglevels.h"
#include "core_system_text.h"

#include <windows.h>

#include <cwchar>
#include <cwctype>

namespace
{
// Saves the client's world as titled text blocks and applies such a text back to a client.
// WriteBlocks sends each block through one saver, and Read takes them back through one parser
// whose position is shared by every handler, so a handler must leave it just behind its own block.
// Read tests the whole text before it touches the world, then clears the dynamic entities and lets
// SReader dispatch on the block titles. The "info:" block has to come first, because it picks the
// map that the later blocks are applied to.
const wchar_t* const kDifficulties[] = {L"easy", L"normal", L"hard", L"legendary", L"custom"};
// Message numbers for an entity's script objects: 5 goes out with the saver as its data, 4 with
// the parser. Both sides of a script's block depend on them.
const unsigned long kScriptSave = 5;
const unsigned long kScriptLoad = 4;

void LogLine(unsigned long dwLevel, const wchar_t* lpFormat, const wchar_t* a, int n)
{
    // The log is optional, so a missing one drops the line without stopping the caller.
    if (Log)
        Log->Write(dwLevel, lpFormat, a, n);
}

// Moves past leading blanks only and returns a pointer into the same buffer. Trailing blanks stay,
// and a brace followed by one is not taken for a brace by IsOpen or IsClose.
wchar_t* Trim(wchar_t* s)
{
    while (*s == L' ' || *s == L'\t')
        ++s;
    return s;
}

// The value after the keyword (which must match as a word), else null.
const wchar_t* Value(const wchar_t* lpLine, const wchar_t* lpKey)
{
    if (!RecognizeWord(lpKey, lpLine))
        return nullptr;
    const wchar_t* v = lpLine + std::wcslen(lpKey);
    while (*v == L' ' || *v == L'\t')
        ++v;
    // The result points into the line buffer, so it must be used or copied before the next GetLine
    // into that buffer.
    return v;
}

// A brace counts only when it is the whole trimmed line; "{ x" is ordinary text. This lets values
// contain braces without disturbing the depth counts.
int IsOpen(const wchar_t* s) { return s[0] == L'{' && !s[1]; }
int IsClose(const wchar_t* s) { return s[0] == L'}' && !s[1]; }

// Skips one balanced block from the parser's position ("{" ... "}").
void SkipBlock(CFile_Parser& p)
{
    // Depth goes up at "{" and down at "}", and the "}" that brings it back to 0 ends the skip:
    // "{", "{", "}", "}" gives 1, 2, 1, 0. If the first line that is not empty is no brace, the
    // skip ends there with that line already consumed.
    wchar_t sz[Parser_LineSize];
    int iDepth = 0;
    while (p.GetLine(sz, Parser_LineSize) == Res_Ok)
    {
        const wchar_t* s = Trim(sz);
        if (!*s)
            continue; // the LF behind a CR
        if (IsOpen(s))
            ++iDepth;
        else if (IsClose(s) && --iDepth <= 0)
            return;
        else if (iDepth == 0)
            return; // no block followed
    }
}

// The next line of the current block (trimmed); 0 at its "}" or the end.
int BlockLine(CFile_Parser& p, wchar_t* sz, wchar_t*& s)
{
    // An opening brace is passed over without counting depth, so the first "}" ends the block,
    // even that of a nested one. A caller whose lines are followed by blocks of their own has to
    // consume those itself, as Scripts does with SkipBlock.
    while (p.GetLine(sz, Parser_LineSize) == Res_Ok)
    {
        s = Trim(sz);
        if (!*s || IsOpen(s))
            continue;
        return IsClose(s) ? 0 : 1;
    }
    return 0;
}

// Script data alone is not enough: the script handle must be valid too. The answer is taken before
// Destroy lets go of the local handle.
int IsScripted(CKyr_Entity* e)
{
    if (!e || !e->GetScriptData())
        return 0;
    CEngine_ScriptedObject::ScriptHandle h = e->GetScript();
    const int bLoaded = h.IsValid();
    h.Destroy();
    return bLoaded;
}

// Compares without regard to case and with both slashes equal, so "Maps/Kyr/Level_A" matches
// "maps\kyr\level_a". A trailing separator still makes two folders differ, since both strings must
// end together.
int SameFolder(const wchar_t* a, const wchar_t* b)
{
    for (; *a && *b; ++a, ++b)
    {
        const wchar_t x = *a == L'/' ? L'\\' : static_cast<wchar_t>(std::towlower(*a));
        const wchar_t y = *b == L'/' ? L'\\' : static_cast<wchar_t>(std::towlower(*b));
        if (x != y)
            return 0;
    }
    return *a == *b;
}
} // namespace

// ---- Writing ----------------------------------------------------------------

std::wstring CKyrClient_SaveGameFile::MakeFileName(wchar_t cKind, unsigned long dwDay, unsigned long dwMonth,
                                                   unsigned long dwYear, unsigned long dwHour, unsigned long dwMinute,
                                                   unsigned long dwSecond)
{
    // Day 5, month 3, year 2024, 09:07:00 and kind '-' give
    // "save\kyr\savegame-05032024_090700.savegame". The numbers are padded to two digits but not
    // cut, which is how the year keeps four.
    wchar_t sz[MAX_PATH];
    _snwprintf(sz, MAX_PATH, L"save\\kyr\\savegame%c%02u%02u%02u_%02u%02u%02u%s", cKind, dwDay, dwMonth, dwYear, dwHour,
               dwMinute, dwSecond, L".savegame");
    // _snwprintf writes no terminator when the text fills the buffer, so the last place is set by
    // hand.
    sz[MAX_PATH - 1] = 0;
    return sz;
}

SKyrSaveWriteOptions CKyrClient_SaveGameFile::OptionsNow(const wchar_t* lpName, int bEmitters)
{
    SYSTEMTIME t;
    GetLocalTime(&t);
    SKyrSaveWriteOptions k;
    // Only the pointer is kept, so the caller's string must live until the options have been
    // written.
    k.lpName = lpName ? lpName : L"";
    k.bEmitters = bEmitters;
    k.dwDay = t.wDay;
    k.dwMonth = t.wMonth;
    k.dwYear = t.wYear;
    k.dwHour = t.wHour;
    k.dwMinute = t.wMinute;
    k.dwSecond = t.wSecond;
    return k;
}

std::wstring CKyrClient_SaveGameFile::ThumbnailPath(const wchar_t* lpSavePath)
{
    std::wstring k = lpSavePath ? lpSavePath : L"";
    const size_t iDot = k.find_last_of(L'.');
    const size_t iSlash = k.find_last_of(L"\\/");
    // A dot counts as the start of an extension only behind the last separator: "save\a.savegame"
    // becomes "save\a.jpg", while "save.d\a" becomes "save.d\a.jpg" with its folder untouched.
    if (iDot != std::wstring::npos && (iSlash == std::wstring::npos || iDot > iSlash))
        k.erase(iDot);
    return k + L".jpg";
}

namespace
{
// Of these lines the reader applies only "mapfolder:", and CheckPlainText refuses a save in which
// that line is absent or names an unacceptable folder.
void WriteInfo(CKyrClient_Client& c, CFile_Saver& s, const SKyrSaveWriteOptions& o)
{
    s.Write(0, L"info:");
    s.StartBlock();
    s.Write(0, L"date: %d %d %d", static_cast<int>(o.dwDay), static_cast<int>(o.dwMonth), static_cast<int>(o.dwYear));
    s.Write(0, L"time: %d %d %d", static_cast<int>(o.dwHour), static_cast<int>(o.dwMinute),
            static_cast<int>(o.dwSecond));
    s.Write(0, L"name: %s", o.lpName ? o.lpName : L"");
    s.Write(0, L"mapfolder: %s", c.GetWorld()->GetFolder().Get());
    // The value indexes kDifficulties, so anything above 4 leaves the line out and the table is
    // not read past its end.
    const unsigned long d = c.GetWorld()->GetPlayerData()->GetDifficulty();
    if (d < 5)
        s.Write(0, L"difficulty: %s", kDifficulties[d]);
    s.EndBlock();
}

// Each entity is announced by a title line of its own, which SReader::Creatures looks for before
// it hands the parser to the level. Empty slots are passed over.
void WriteCreatures(CKyrClient_Client& c, CFile_Saver& s)
{
    CKyr_Level* lpLevel = c.GetWorld()->GetLevel();
    s.Write(0, L"creatures:");
    s.StartBlock();
    for (unsigned long i = 0; i < lpLevel->GetNumDynamicEntities(); ++i)
        if (CKyr_DynamicEntity* e = lpLevel->GetDynamicEntityByIndex(i))
        {
            s.Write(0, L"adddynamicentity:");
            lpLevel->SaveDynamicEntityToSaver(&s, e);
        }
    s.EndBlock();
}

void WriteScripts(CKyrClient_Client& c, CFile_Saver& s)
{
    CKyr_Level* lpLevel = c.GetWorld()->GetLevel();
    CEngine_ScriptSystem* lpScripts = c.GetScriptSystem();
    s.Write(0, L"scripts:");
    s.StartBlock();
    for (unsigned long i = 0; i < lpLevel->GetNumEntities(); ++i)
    {
        CKyr_Entity* e = lpLevel->GetIndexedEntity(i);
        // Entities without a loaded script get no entry, and the reader then sends them no load
        // message.
        if (!IsScripted(e))
            continue;
        wchar_t szGuid[64] = {};
        e->GetGuid().WriteToString(szGuid, 64);
        s.Write(0, L"// %s", e->GetName());
        s.Write(0, L"addentity: %s", szGuid);
        // The block is opened and closed even when there is no script system to fill it, since the
        // reader skips one balanced block after every "addentity:" line. What the scripts write
        // inside must keep its braces balanced as well, or CheckPlainText finds the depth wrong.
        s.StartBlock();
        if (lpScripts)
            lpScripts->SendMessageToObjects(e->GetScriptData(), kScriptSave, 0, &s);
        s.EndBlock();
    }
    s.EndBlock();
}

// An emitter is known only by its index, so the AI system must hold the emitters in the same order
// when the save is read. An empty slot writes no line but keeps its number: with slot 1 empty, the
// lines carry 0 and 2.
void WriteEmitters(CKyrClient_Client& c, CFile_Saver& s)
{
    CKyr_AISystem* lpAI = c.GetWorld()->GetAISystem();
    s.Write(0, L"emitters:");
    s.StartBlock();
    for (unsigned long i = 0; i < lpAI->GetNumEmitters(); ++i)
        if (CKyr_CreatureEmitter* e = lpAI->GetEmitter(i))
            s.Write(0, L"emitter: %d %f", static_cast<int>(i), e->fLastKillTime);
    s.EndBlock();
}

void WriteWorld(CKyrClient_Client& c, CFile_Saver& s)
{
    CKyr_World* w = c.GetWorld();
    s.Write(0, L"world:");
    s.StartBlock();
    s.Write(0, L"daytime: %f", w->GetCurrentHour());
    s.Write(0, L"date: %d %d %d", static_cast<int>(w->GetCurrentDay()), static_cast<int>(w->GetCurrentMonth()),
            static_cast<int>(w->GetCurrentYear()));
    // The position is that of the entity the client controls; without one, or without its axes,
    // the line is left out and the reader moves nobody.
    CKyr_DynamicEntity* p = w->GetLevel()->GetDynamicEntityByID(c.GetControlledEntityID());
    if (p && p->GetVS())
    {
        const CMath_VectorSpace& v = *p->GetVS();
        // Twelve numbers go out, position first and then the three axes. SReader::World reads just
        // the first three, so the position has to stay in front.
        s.Write(0, L"playerposition: %f %f %f %f %f %f %f %f %f %f %f %f", v.kPosition.x, v.kPosition.y, v.kPosition.z,
                v.kRight.x, v.kRight.y, v.kRight.z, v.kUp.x, v.kUp.y, v.kUp.z, v.kFront.x, v.kFront.y, v.kFront.z);
    }
    const CMath_Vector3 r = w->GetRespawnPoint();
    s.Write(0, L"respawn: %f %f %f", r.x, r.y, r.z);
    s.EndBlock();
}
} // namespace

Result CKyrClient_SaveGameFile::WriteBlocks(CKyrClient_Client& kClient, CFile_Saver& kSaver,
                                            const SKyrSaveWriteOptions& kOptions)
{
    // The map must be loaded before creatures and scripts can be placed in it, and the player must
    // exist before "world:" moves it. This order provides for both, because the reader applies
    // blocks as it meets them.
    WriteInfo(kClient, kSaver, kOptions);
    kSaver.Write(0, L"playerdata:");
    kClient.GetWorld()->GetPlayerData()->Save(&kSaver);
    WriteCreatures(kClient, kSaver);
    WriteScripts(kClient, kSaver);
    if (kOptions.bEmitters)
        WriteEmitters(kClient, kSaver);
    WriteWorld(kClient, kSaver);
    // The single writes are not tested one by one; the saver is asked once, after the last block.
    return kSaver.HasWriteFailed() ? Res_Error : Res_Ok;
}

Result CKyrClient_SaveGameFile::Write(CKyrClient_Client& kClient, const wchar_t* lpPath,
                                      const SKyrSaveWriteOptions& kOptions)
{
    CFile_Saver kSaver;
    if (!lpPath || kSaver.SaveReplacing(lpPath, 1) != Res_Ok)
        return Res_Error;
    // The result is held back so that Close runs in either case: it stands first in the condition
    // below, and a failed block does not bypass it.
    const Result r = WriteBlocks(kClient, kSaver, kOptions);
    // The target is replaced only when every write and the close succeeded.
    if (kSaver.Close() != Res_Ok || r != Res_Ok)
        return Res_Error;
    return Res_Ok;
}

Result CKyrClient_SaveGameFile::WriteThumbnail(CGraphics_System* lpGraphics, CEngine_PostProcessor* lpPostProcessor,
                                               const wchar_t* lpSavePath)
{
    // Render target 1 is the source, so at least two targets must exist.
    if (!lpGraphics || !lpGraphics->GetDevice() || !lpPostProcessor || lpPostProcessor->GetNumRT() < 2)
        return Res_Error;
    CEngine_PostProcessor::CGraphics_RenderTargetEx* lpSource = lpPostProcessor->GetRT(1);
    if (!lpSource || !lpSource->GetSurface())
        return Res_Error;
    CGraphics_RenderTarget kTarget;
    kTarget.SetGraphicsSystem(lpGraphics);
    if (kTarget.Create(320, 200, 0, D3DFMT_A8R8G8B8) != Res_Ok || !kTarget.GetSurface())
        return Res_Error;
    // Stays an error until both the copy and the JPEG have succeeded, while Destroy below is
    // reached on either path.
    Result r = Res_Error;
    // Null rectangles take both surfaces whole, so the picture is squeezed to 320 x 200 whatever
    // its proportions, with no filtering.
    if (SUCCEEDED(lpGraphics->GetDevice()->StretchRect(lpSource->GetSurface(), nullptr, kTarget.GetSurface(), nullptr,
                                                       D3DTEXF_NONE)))
    {
        const std::wstring kPath = ThumbnailPath(lpSavePath);
        if (SUCCEEDED(D3DXSaveSurfaceToFileW(kPath.c_str(), D3DXIFF_JPG, kTarget.GetSurface(), nullptr, nullptr)))
            r = Res_Ok;
    }
    kTarget.Destroy();
    return r;
}

// ---- Checking ---------------------------------------------------------------

int CKyrClient_SaveGameFile::IsAcceptedMapFolder(const wchar_t* lpFolder)
{
    // Six characters are the least that can hold "maps", a separator and one more. The length test
    // also makes the fixed indexes 0 to 4 below valid. A colon anywhere means a drive and is
    // refused.
    if (!lpFolder || std::wcslen(lpFolder) < 6 || std::wcschr(lpFolder, L':'))
        return 0;
    const wchar_t* kPrefix = L"maps";
    for (int i = 0; i < 4; ++i)
        if (std::towlower(lpFolder[i]) != kPrefix[i])
            return 0;
    if (lpFolder[4] != L'\\' && lpFolder[4] != L'/')
        return 0;
    // Every part of the path: none may be "..".
    const wchar_t* p = lpFolder;
    while (*p)
    {
        const wchar_t* e = p;
        while (*e && *e != L'\\' && *e != L'/')
            ++e;
        // Only a part that is exactly ".." is refused, so a name such as "a..b" passes. For
        // "maps\..\x" the parts are "maps" and then "..", which ends in 0.
        if (e - p == 2 && p[0] == L'.' && p[1] == L'.')
            return 0;
        // Steps over the separator, or stays on the terminator so that the loop ends.
        p = *e ? e + 1 : e;
    }
    return 1;
}

namespace
{
int IsScrambledSave(CFile_Parser& kRaw, std::wstring& kReason)
{
    const unsigned char* b = kRaw.GetData();
    // The plain text begins with the UTF-16 byte order mark FF FE; inverted, these bytes are 00
    // 01. The size is tested first, so a file shorter than two bytes is not read.
    if (kRaw.GetSize() >= 2 && b && b[0] == 0x00 && b[1] == 0x01)
        return 1;
    kReason = L"not a scrambled save";
    return 0;
}

// The block checks on the plain text, read from its start.
int CheckPlainText(CFile_Parser& p, std::wstring& kReason, std::wstring* lpFolder = nullptr)
{
    p.Reset();
    wchar_t sz[Parser_LineSize];
    // iOpened tells which titled block is being read: 1 for "info:", 2 for "creatures:", 0 for
    // others. bFolder is 0 until a folder line is seen, then 1 when it is acceptable or -1 when
    // not.
    int iDepth = 0, bInfo = 0, bCreatures = 0, bFolder = 0, iOpened = 0;
    const wchar_t* lpTop = nullptr;
    while (p.GetLine(sz, Parser_LineSize) == Res_Ok)
    {
        const wchar_t* s = Trim(sz);
        if (!*s)
            continue; // the LF behind a CR
        if (IsOpen(s))
            ++iDepth;
        else if (IsClose(s))
        {
            // A "}" without its "{" leaves the depth at -1, which ends the reading and is reported
            // as an unclosed block.
            if (--iDepth < 0)
                break;
            if (iDepth == 0 && lpTop)
            {
                // A block counts only once its closing brace brings the depth back to 0, so a file
                // cut off within "creatures:" does not pass.
                bInfo |= iOpened == 1;
                bCreatures |= iOpened == 2;
                lpTop = nullptr;
                iOpened = 0;
            }
        }
        else if (iDepth == 0)
        {
            // lpTop serves only as a mark that a known title is waiting for its block. It points
            // into sz, which the next line overwrites, so its text must not be read later.
            lpTop = s;
            iOpened = RecognizeWord(L"info:", s) ? 1 : (RecognizeWord(L"creatures:", s) ? 2 : 0);
            if (!iOpened)
                lpTop = nullptr;
        }
        else if (iDepth == 1 && iOpened == 1)
            if (const wchar_t* v = Value(s, L"mapfolder:"))
            {
                // The folder counts only directly inside "info:", at depth 1: the same words in
                // another block or deeper down are ignored.
                bFolder = CKyrClient_SaveGameFile::IsAcceptedMapFolder(v) ? 1 : -1;
                if (lpFolder)
                    *lpFolder = v;
            }
    }
    if (iDepth != 0)
        kReason = L"a block is not closed";
    else if (!bInfo || !bCreatures)
        kReason = L"no info or creatures block";
    else if (bFolder != 1)
        kReason = L"no acceptable map folder";
    else
        return 1;
    return 0;
}
} // namespace

int CKyrClient_SaveGameFile::IsMapPresent(const wchar_t* lpFolder)
{
    if (!lpFolder || !*lpFolder)
        return 0;
    // The level file, opened as the world opens it (packages first).
    CFile_Parser kProbe;
    // For "maps\kyr\level_a" this opens "maps\kyr\level_a\level.level_data". The whole file is
    // loaded merely to learn whether it can be, and the probe goes away on return.
    return kProbe.Load((std::wstring(lpFolder) + L"\\level.level_data").c_str(), 1) == Res_Ok;
}

// Makes the form and block tests of Read, but not its test for the map's presence. A save that
// passes here can still be refused by a reader that sets bMapMustExist.
int CKyrClient_SaveGameFile::Check(CFile_Parser& kScrambled, std::wstring& kReason)
{
    if (!IsScrambledSave(kScrambled, kReason))
        return 0;
    CFile_Parser p;
    p.AddMemory(kScrambled.GetData(), kScrambled.GetSize());
    p.Scramble();
    return CheckPlainText(p, kReason);
}

// ---- Applying ---------------------------------------------------------------

namespace
{
// Applies a text that has passed the checks. Run finds the titles and each handler reads its block
// from the shared parser. Info may set bOtherMap, and the handlers after it then hold back
// whatever belongs to the saved map.
struct SReader
{
    CKyrClient_Client& c;
    CFile_Parser& p;
    const SKyrSaveReadOptions& o;
    int bOtherMap;

    CKyr_World* W() { return c.GetWorld(); }
    CKyr_Level* L() { return c.GetWorld()->GetLevel(); }

    void Info()
    {
        wchar_t sz[Parser_LineSize];
        wchar_t* s = nullptr;
        while (BlockLine(p, sz, s))
            if (const wchar_t* v = Value(s, L"mapfolder:"))
                MapFolder(v);
    }
    void MapFolder(const wchar_t* lpSaved)
    {
        const wchar_t* lpFolder = lpSaved;
        // The requested folder wins only when it differs from the saved one and passes the same
        // test as a saved folder; otherwise the save's own map is used and everything is applied.
        if (o.lpRequestedMap && *o.lpRequestedMap && !SameFolder(o.lpRequestedMap, lpSaved) &&
            CKyrClient_SaveGameFile::IsAcceptedMapFolder(o.lpRequestedMap))
        {
            lpFolder = o.lpRequestedMap;
            bOtherMap = 1;
        }
        wchar_t szOwn[32];
        const unsigned long dwIndex = c.GetMapIndex();
        _snwprintf(szOwn, 32, L"maps\\kyr\\level_%c", dwIndex < 4 ? static_cast<wchar_t>(L'a' + dwIndex) : L'?');
        szOwn[31] = 0;
        // The map already running is not loaded again: index 2 gives "maps\kyr\level_c". This
        // comparison is exact, so another spelling of the same folder loads the map anew, as does
        // any index of 4 or more.
        if (dwIndex >= 4 || std::wcscmp(lpFolder, szOwn) != 0)
            c.LoadMap(lpFolder, 0);
        // Brings the client's index in line with the folder. A folder outside these four leaves
        // the index as it was.
        for (unsigned long i = 0; i < 4; ++i)
        {
            _snwprintf(szOwn, 32, L"maps\\kyr\\level_%c", static_cast<wchar_t>(L'a' + i));
            if (std::wcscmp(lpFolder, szOwn) == 0)
                c.SetMapIndex(i);
        }
    }
    void Creatures()
    {
        wchar_t sz[Parser_LineSize];
        wchar_t* s = nullptr;
        while (BlockLine(p, sz, s))
        {
            if (!RecognizeWord(L"adddynamicentity:", s))
                continue;
            CKyr_DynamicEntity* e = nullptr;
            // The entity is loaded even when it is removed again below, because loading is what
            // carries the parser past its record.
            L()->LoadDynamicEntityFromParser(&p, nullptr, &e);
            const int bPlayer = e && (e->GetFlags() & CKyr_Entity::Flag_LocalPlayer);
            // On another map only the entity flagged as local player stays; the rest of the saved
            // creatures belong to the old map.
            if (bOtherMap && e && !bPlayer)
                L()->RemoveDynamicEntity(e->GetID());
            else if (o.bPlayerFromFlag && bPlayer)
                c.SetControlledEntityID(e->GetID());
        }
    }
    void Scripts()
    {
        wchar_t sz[Parser_LineSize];
        wchar_t* s = nullptr;
        while (BlockLine(p, sz, s))
        {
            const wchar_t* v = Value(s, L"addentity:");
            if (!v)
                continue;
            CSys_Guid kGuid;
            CKyr_Entity* e = kGuid.CreateFromString(v, static_cast<unsigned long>(std::wcslen(v) + 1)) == Res_Ok
                                 ? L()->GetEntityByGuid(kGuid)
                                 : nullptr;
            // The start of the entity's block is remembered because a script may read any amount
            // of it. Going back and skipping the whole block puts the parser on the next entry,
            // also when the entity is gone or its script is not told.
            const unsigned long dwBlock = p.GetOffset();
            if (e && e->GetScriptData() && c.GetScriptSystem() && !bOtherMap)
                c.GetScriptSystem()->SendMessageToObjects(e->GetScriptData(), kScriptLoad, 0, &p);
            p.SetOffset(dwBlock);
            SkipBlock(p);
        }
    }
    void Emitters()
    {
        wchar_t sz[Parser_LineSize];
        wchar_t* s = nullptr;
        CKyr_AISystem* lpAI = W()->GetAISystem();
        while (BlockLine(p, sz, s))
        {
            const wchar_t* v = Value(s, L"emitter:");
            unsigned int i = 0;
            float f = 0.0f;
            // The index comes from the file, so it is tested against the emitters the map has now
            // before it is used.
            if (!v || bOtherMap || std::swscanf(v, L"%u %f", &i, &f) != 2 || i >= lpAI->GetNumEmitters())
                continue;
            if (CKyr_CreatureEmitter* e = lpAI->GetEmitter(i))
                e->fLastKillTime = f;
        }
    }
    void World()
    {
        wchar_t sz[Parser_LineSize];
        wchar_t* s = nullptr;
        while (BlockLine(p, sz, s))
        {
            const wchar_t* v = nullptr;
            float x = 0, y = 0, z = 0;
            unsigned int d = 0, m = 0, yr = 0;
            // Each test sets v anew, and a line whose numbers cannot be read changes nothing. On
            // another map the hour and the date still apply, but position and respawn point do
            // not.
            if ((v = Value(s, L"daytime:")) && std::swscanf(v, L"%f", &x) == 1)
                W()->SetCurrentHour(x);
            else if ((v = Value(s, L"date:")) && std::swscanf(v, L"%u %u %u", &d, &m, &yr) == 3)
            {
                W()->SetCurrentDay(d);
                W()->SetCurrentMonth(m);
                W()->SetCurrentYear(yr);
            }
            else if ((v = Value(s, L"playerposition:")) && !bOtherMap && std::swscanf(v, L"%f %f %f", &x, &y, &z) == 3)
            {
                if (CKyr_DynamicEntity* e = L()->GetDynamicEntityForLocalPlayer())
                    e->UpdatePosition(CMath_Vector3(x, y + 0.1f, z), 1);
            }
            else if ((v = Value(s, L"respawn:")) && !bOtherMap && std::swscanf(v, L"%f %f %f", &x, &y, &z) == 3)
                W()->SetRespawnPoint(CMath_Vector3(x, y, z));
        }
    }
    void Run()
    {
        wchar_t sz[Parser_LineSize];
        // A handler returns with its block consumed, so this loop normally sees titles. A block
        // with an unknown title is not skipped as a whole: its lines are tested here one after
        // another.
        while (p.GetLine(sz, Parser_LineSize) == Res_Ok)
        {
            const wchar_t* s = Trim(sz);
            if (RecognizeWord(L"playerdata:", s))
                W()->GetPlayerData()->Load(&p, nullptr);
            else if (RecognizeWord(L"creatures:", s))
                Creatures();
            else if (RecognizeWord(L"scripts:", s))
                Scripts();
            else if (RecognizeWord(L"emitters:", s))
                Emitters();
            else if (RecognizeWord(L"world:", s))
                World();
            else if (RecognizeWord(L"info:", s))
                Info();
        }
    }
};
} // namespace

Result CKyrClient_SaveGameFile::Read(CKyrClient_Client& kClient, const wchar_t* lpPath,
                                     const SKyrSaveReadOptions& kOptions)
{
    CFile_Parser kParser;
    if (!lpPath || kParser.Load(lpPath, 1) != Res_Ok)
    {
        LogLine(Log_Header3, L"error at %s %d", L"CKyrClient_Client::LoadGame", 241);
        return Res_Error;
    }
    // The checks read the loaded text itself, unscrambled in place: the
    // file is neither copied nor unscrambled twice.
    std::wstring kReason, kFolder;
    // The form is tested before Scramble, since that call inverts whatever it is given and would
    // turn a plain text into an unreadable one.
    int bPassed = IsScrambledSave(kParser, kReason);
    if (bPassed)
    {
        kParser.Scramble();
        bPassed = CheckPlainText(kParser, kReason, &kFolder);
    }
    if (bPassed && kOptions.bMapMustExist && !IsMapPresent(kFolder.c_str()))
    {
        kReason = L"the map folder holds no level";
        bPassed = 0;
    }
    if (!bPassed)
    {
        if (Log)
            Log->Write(Log_Error, L"...save not loaded (%s): %s", kReason.c_str(), lpPath);
        return Res_Error;
    }
    // The check has read the text through, so the parser goes back to the start before the blocks
    // are applied. From here on the world changes.
    kParser.Reset();
    if (kOptions.bRemoveScripts && kClient.GetScriptSystem())
    {
        if (Log)
            Log->Write(Log_Error, L"%s", L"destroying all scripts 2");
        kClient.GetScriptSystem()->RemoveAllActiveScripts();
    }
    CKyr_Level* lpLevel = kClient.GetWorld()->GetLevel();
    // Entity 0 is deleted until none is left. A deletion that fails leaves the count unchanged,
    // and the break keeps that from looping forever.
    while (lpLevel->GetNumDynamicEntities())
        if (lpLevel->DeleteDynamicEntity(0) != Res_Ok)
            break;
    // The date that remains when the save's "world:" block has no readable "date:" line.
    kClient.GetWorld()->SetCurrentDay(17);
    kClient.GetWorld()->SetCurrentMonth(7);
    kClient.GetWorld()->SetCurrentYear(1574);
    SReader kReader{kClient, kParser, kOptions, 0};
    kReader.Run();
    // On another map the player starts at that map's respawn point.
    if (kReader.bOtherMap)
        if (CKyr_DynamicEntity* e = lpLevel->GetDynamicEntityForLocalPlayer())
            e->UpdatePosition(kClient.GetWorld()->GetRespawnPoint() + CMath_Vector3(0.0f, 0.1f, 0.0f), 1);
    return Res_Ok;
}
