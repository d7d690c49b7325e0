/*
 * Takes one console line, finds the command whose word opens it and runs that command's handler.
 * Control passes from the scene's ExecuteConsoleCommand through Execute to Dispatch, which copies
 * the line, walks the table and hands the handler an SConsoleCall holding the scene and the copy.
 * The helpers then serve the handler: the command word has to be dropped before an argument can be
 * scanned, the client, world and player are reached through calls that give null when a link is
 * absent, and Reply writes the answer. The sleep function and the line observer are kept between
 * calls and shared by all of them.
 */
#include "game_console_commands.h"

#include "game_scene_game.h"

#include "game_kyr_client_gameclient.h"

#include "ulmex_kyr_world.h"

#include "core_system_console.h"
#include "core_system_format.h"
#include "core_system_text.h"

#include <windows.h>

#include <cmath>
#include <cstdarg>
#include <cwchar>

namespace
{
// The row macro pastes the handler name onto "On": X(L"/fov", Fov) becomes {L"/fov",
// &CGameConsole::OnFov}. The order of the list in the header is therefore the order in which
// Dispatch tests the words.
const SConsoleCommand kCommands[] = {
#define KYR_CONSOLE_ROW(word, name) {word, &CGameConsole::On##name},
    KYR_CONSOLE_COMMANDS(KYR_CONSOLE_ROW)
#undef KYR_CONSOLE_ROW
};
static_assert(sizeof(kCommands) / sizeof(kCommands[0]) == CGameConsole::NumCommands, "the console has 170 words");

unsigned long CopyLine(wchar_t* lpBuffer, unsigned long dwCapacity, const wchar_t* lpFormat, ...)
{
    va_list a;
    va_start(a, lpFormat);
    const unsigned long n = FormatBounded(lpBuffer, dwCapacity, lpFormat, a);
    va_end(a);
    return n;
}

// ::Sleep has the Windows API calling convention, which on 32-bit x86 differs from that of a plain
// SleepFunction, so this wrapper is stored instead of its address.
void SleepForReal(unsigned long dwMilliseconds) { ::Sleep(dwMilliseconds); }
} // namespace

const SConsoleCommand* CGameConsole::GetCommands() { return kCommands; }

CGameConsole::SleepFunction& CGameConsole::Sleeper()
{
    static SleepFunction s_lpSleep = &SleepForReal;
    return s_lpSleep;
}

CGameConsole::LineObserver& CGameConsole::Observer()
{
    static LineObserver s_lpObserver = nullptr;
    return s_lpObserver;
}

Result CGameConsole::Dispatch(CScene_Game* g, const SConsoleCommand* lpTable, unsigned long dwNum,
                              const wchar_t* lpLine, unsigned long* lpMatched)
{
    // Set before the early return, so a caller that passes lpMatched reads NoMatch, not an old
    // value, after a null line or table.
    if (lpMatched)
        *lpMatched = NoMatch;
    if (!lpLine || !lpTable)
        return Res_Ok;
    // Each call owns its buffer: the nested lines of the shortcuts run
    // inside their caller's call.
    wchar_t szLine[LineCapacity];
    // The typed line is an argument and not the format, so a percent sign in it stays plain text.
    CopyLine(szLine, LineCapacity, L"%s", lpLine);
    unsigned long i = 0;
    while (i < dwNum && !RecognizeWord(lpTable[i].lpWord, szLine))
        ++i;
    const unsigned long dwFound = i < dwNum ? i : static_cast<unsigned long>(NoMatch);
    if (lpMatched)
        *lpMatched = dwFound;
    if (Observer())
        Observer()(szLine, dwFound);
    // A row without a handler still counts as found for lpMatched and the observer; it just runs
    // nothing.
    if (dwFound == NoMatch || !lpTable[i].lpHandler)
        return Res_Ok;
    SConsoleCall k = {g, szLine, LineCapacity};
    return lpTable[i].lpHandler(k);
}

Result CGameConsole::Execute(CScene_Game* g, const wchar_t* lpLine)
{
    return Dispatch(g, kCommands, NumCommands, lpLine, nullptr);
}

Result CScene_Game::ExecuteConsoleCommand(const wchar_t* lpLine) { return CGameConsole::Execute(this, lpLine); }

// ---- Arguments ---------------------------------------------------------------------

void CGameConsole::DropWord(SConsoleCall& k) { MoveString(k.lpLine, nullptr); }

int CGameConsole::ScanInt(const wchar_t* lpText, int& iValue)
{
    int i = 0;
    // swscanf gives 0 for text that is no number and EOF for an empty string, so the test is for
    // exactly 1.
    if (!lpText || swscanf(lpText, L"%d", &i) != 1)
        return 0;
    iValue = i;
    return 1;
}

int CGameConsole::ScanUnsigned(const wchar_t* lpText, unsigned long& dwValue)
{
    unsigned int u = 0;
    if (!lpText || swscanf(lpText, L"%u", &u) != 1)
        return 0;
    dwValue = u;
    return 1;
}

int CGameConsole::ScanFloat(const wchar_t* lpText, float& fValue)
{
    float f = 0.0f;
    if (!lpText || swscanf(lpText, L"%f", &f) != 1 || !std::isfinite(f))
        return 0;
    fValue = f;
    return 1;
}

// "/fov 60" becomes "60" and gives 60. A bare "/fov" keeps its slash, fails the scan and gives
// fDefault.
float CGameConsole::FloatArgument(SConsoleCall& k, float fDefault)
{
    float f = fDefault;
    DropWord(k);
    ScanFloat(k.lpLine, f);
    return f;
}

int CGameConsole::ScanTwoFloats(const wchar_t* lpText, float& fA, float& fB)
{
    float a = 0.0f, b = 0.0f;
    const int n = lpText ? swscanf(lpText, L"%f %f", &a, &b) : 0;
    int iRead = 0;
    if (n >= 1 && std::isfinite(a))
    {
        fA = a;
        ++iRead;
    }
    // Checked apart from the first value: "nan 5" leaves fA alone, stores 5 in fB and returns 1,
    // so a result of 1 does not tell which of the two was read.
    if (n >= 2 && std::isfinite(b))
    {
        fB = b;
        ++iRead;
    }
    return iRead;
}

// ---- Reach -------------------------------------------------------------------------

CKyrClient_Client* CGameConsole::Client(SConsoleCall& k) { return k.g ? k.g->GetClient() : nullptr; }

CKyr_World* CGameConsole::World(SConsoleCall& k)
{
    CKyrClient_Client* c = Client(k);
    return c && c->GetWorld()->IsInitialized() ? c->GetWorld() : nullptr;
}

// The World test comes first because a world implies a scene, which makes the use of k.g valid.
CKyr_DynamicEntity* CGameConsole::Player(SConsoleCall& k) { return World(k) ? k.g->GetPlayerEntity() : nullptr; }

void CGameConsole::Reply(SConsoleCall& k, const wchar_t* lpFormat, ...)
{
    CSys_Console* lpConsole = k.g ? k.g->CEngine_Scene::GetConsole() : nullptr;
    if (!lpConsole)
        return;
    wchar_t sz[LineCapacity];
    va_list a;
    va_start(a, lpFormat);
    FormatBounded(sz, LineCapacity, lpFormat, a);
    va_end(a);
    // The text is already formatted, so it goes through "%s" to keep percent signs in it from
    // being read as a second format.
    lpConsole->Write(White, L"%s", sz);
}
