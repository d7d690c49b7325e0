// The console's media player, diagnostics and bug reports on the in-game
// host: the commands the helper player receives and the chat's entries,
// with and without a player and with one that does not answer; the log and
// console lines byte for byte; the entity manager's statistics; the
// player's debug file; the bug report's file and its failure.
#include "game_test_console.h"

#include "game_mediaplayer.h"
#include "game_scene_chat.h"
#include "game_scene_console.h"

#include "ulmex_kyr_database_playerdata.h"
#include "ulmex_kyr_level.h"
#include "ulmex_kyr_world.h"

#include "ulmex_entitymanager.h"

#include "core_audio_system.h"
#include "core_system_console.h"
#include "core_system_datanode.h"
#include "core_system_memory.h"
#include "core_test_process.h"
#include "core_test_sounddevice.h"

#include <shlobj.h>
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <string>
#include <thread>
#include <vector>

using consoletest::CInGame;
using consoletest::RunInGame;
using consoletest::RunInGameAlone;

namespace
{
// The helper player: started with its output file, waited for until its
// window exists; closed (or, when stalled, ended) at the end.
struct CPlayerHelper
{
    // Zeroed, so a null hProcess marks a helper that did not start; Running and the destructor
    // both test for it.
    PROCESS_INFORMATION kProcess = {};
    std::wstring kFile = L"console_mediaplayer.txt";
    bool bStall;
    explicit CPlayerHelper(bool bStalled) : bStall(bStalled)
    {
        // Removes the file of an earlier run, so that Commands cannot read numbers this helper did
        // not write.
        DeleteFileW(kFile.c_str());
        const std::wstring kProgram = ProgramBesideTest(L"game_test_mediaplayer.exe");
        // Kept in a string of its own because CreateProcessW may write to the command line it is
        // given.
        std::wstring kLine = QuoteArgument(kProgram) + L" " + kFile + (bStall ? L" stall" : L"");
        STARTUPINFOW kStart = {};
        kStart.cb = sizeof(kStart);
        if (!CreateProcessW(kProgram.c_str(), &kLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &kStart,
                            &kProcess))
            return;
        // Waits at most 600 times 50 ms, about 30 seconds. Running out of time is not reported
        // here; the tests find out by asserting Running.
        for (int i = 0; i < 600 && !FindWindowW(CMediaPlayer::WindowClass(), nullptr); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // Ends the helper in rising steps: a posted close, a wait, then termination. Nothing is done
    // when the process did not start.
    ~CPlayerHelper()
    {
        if (!kProcess.hProcess)
            return;
        // Posted rather than sent, because a send would wait for a stalled helper that does not
        // answer.
        if (HWND h = FindWindowW(CMediaPlayer::WindowClass(), nullptr))
            PostMessageW(h, WM_CLOSE, 0, 0);
        // A stalled helper is ended at once, without the wait; a normal one gets 20 seconds to
        // close by itself.
        if (bStall || WaitForSingleObject(kProcess.hProcess, 20000) != WAIT_OBJECT_0)
            TerminateProcess(kProcess.hProcess, 1);
        // TerminateProcess returns before the process is gone. Waiting here makes sure its window
        // has disappeared and its output file is closed before the file is deleted.
        WaitForSingleObject(kProcess.hProcess, 20000);
        CloseHandle(kProcess.hThread);
        CloseHandle(kProcess.hProcess);
        DeleteFileW(kFile.c_str());
    }
    bool Running() const { return kProcess.hProcess && FindWindowW(CMediaPlayer::WindowClass(), nullptr); }
    // Reads the helper's file afresh on each call, so the list holds what has been written so far.
    // It stops at the end or at the first text that is not a number; a missing file gives an empty
    // list.
    std::vector<unsigned long> Commands() const
    {
        std::vector<unsigned long> k;
        FILE* f = _wfopen(kFile.c_str(), L"r");
        unsigned long v = 0;
        while (f && fscanf(f, "%lu", &v) == 1)
            k.push_back(v);
        if (f)
            fclose(f);
        return k;
    }
};

// The order matters: the test pairs these lines with the command numbers 40044 to 40048, so
// "/amp_prev" is expected to send 40044 and "/amp_next" 40048.
const wchar_t* const kAmp[5] = {L"/amp_prev", L"/amp_play", L"/amp_pause", L"/amp_stop", L"/amp_next"};

// Reduces a file to its plain ASCII characters. Dropping the zero bytes turns two-byte text into
// single characters, dropping bytes from 0x80 up also removes a byte order mark, and dropping '\r'
// leaves bare '\n' line ends. A missing file gives an empty string, so the callers' searches fail
// in the ordinary way.
std::string ReadText(const wchar_t* lpPath)
{
    std::string s;
    FILE* f = _wfopen(lpPath, L"rb");
    if (!f)
        return s;
    // An int, so that EOF stays distinct from the byte 0xFF.
    int c;
    while ((c = fgetc(f)) != EOF)
        if (c != 0 && c != '\r' && c < 0x80)
            s += static_cast<char>(c);
    fclose(f);
    return s;
}

// Returns bare file names, because cFileName carries no folder; callers must put the folder in
// front before they open or delete a file. No match gives an empty list.
std::vector<std::wstring> FindFiles(const std::wstring& kPattern)
{
    std::vector<std::wstring> k;
    WIN32_FIND_DATAW d;
    HANDLE h = FindFirstFileW(kPattern.c_str(), &d);
    if (h == INVALID_HANDLE_VALUE)
        return k;
    do
        k.emplace_back(d.cFileName);
    while (FindNextFileW(h, &d));
    FindClose(h);
    return k;
}

// The offsets of the lines in the text, in order; npos for a missing one.
bool InOrder(const std::wstring& t, const std::vector<std::wstring>& kLines, std::wstring* lpMissing)
{
    // Each search begins where the previous match ended, so other text may stand between the lines
    // but their order must hold. A line of 8 characters found at 10 makes the next search start at
    // 18. The same line listed twice must therefore occur twice.
    size_t at = 0;
    for (const std::wstring& l : kLines)
    {
        const size_t p = t.find(l, at);
        if (p == std::wstring::npos)
        {
            *lpMissing = l;
            return false;
        }
        at = p + l.size();
    }
    return true;
}
} // namespace

// On a boot of its own: it counts the chat's entries from none, and the chat
// keeps the entries of every media-player line an earlier case typed (its
// list has no way back to empty).
TEST(ConsoleMediaPlayer, TheCommandsReachThePlayerInOrderAndTheChatKeepsTenEntries)
{
    RunInGameAlone(
        [](CInGame& k) {
            CScene_Chat* ch = k.g->GetChat();
            {
                // The inner block ends this helper before the part without a player, which asserts
                // that the window is gone.
                CPlayerHelper kPlayer(false);
                ASSERT_TRUE(kPlayer.Running());
                for (const wchar_t* lpLine : kAmp)
                    EXPECT_EQ(consoletest::Run(k, lpLine), Res_Ok);
                EXPECT_EQ(kPlayer.Commands(), (std::vector<unsigned long>{40044, 40045, 40046, 40047, 40048}));
                EXPECT_EQ(ch->GetEntries().size(), 5u);
                EXPECT_EQ(ch->GetEntries().back(), L"/amp_next");
                EXPECT_EQ(ch->GetDisplayTime(), 30.0f);
                // Five lines came before, so 12 have been typed in all. The chat stops at 10
                // entries while the player receives all 12 commands. The remainder by 5 starts the
                // list again, so the last two lines are "/amp_prev" and "/amp_play".
                for (int i = 0; i < 7; ++i)
                    consoletest::Run(k, kAmp[i % 5]);
                EXPECT_EQ(ch->GetEntries().size(), 10u);
                EXPECT_EQ(kPlayer.Commands().size(), 12u);
            }
            // Without a player nothing is sent and the entries still come.
            ASSERT_EQ(FindWindowW(CMediaPlayer::WindowClass(), nullptr), nullptr);
            // The direct call shows the error for a missing player.
            EXPECT_EQ(CMediaPlayer::SendCommand(CMediaPlayer::Command_Play), Res_Error);
            // The extra word shows that the chat keeps the whole typed line and not just the
            // command. The list is already full, so its size stays 10 and the new line appears at
            // the back.
            consoletest::Run(k, L"/amp_stop now");
            EXPECT_EQ(ch->GetEntries().size(), 10u);
            EXPECT_EQ(ch->GetEntries().back(), L"/amp_stop now");
            // A player that does not pump: every command still returns (the
            // send is bounded at 100 ms; the bound here leaves room for a
            // loaded machine).
            CPlayerHelper kStalled(true);
            ASSERT_TRUE(kStalled.Running());
            for (const wchar_t* lpLine : kAmp)
            {
                // Timed for each command separately, so one slow command cannot hide behind four
                // quick ones. The steady clock is not moved by changes to the system time.
                const auto t0 = std::chrono::steady_clock::now();
                EXPECT_EQ(consoletest::Run(k, lpLine), Res_Ok);
                EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(10)) << lpLine;
            }
            // An empty list shows that the stalled helper recorded none of the five commands,
            // although each console line returned Res_Ok.
            EXPECT_TRUE(kStalled.Commands().empty());
        },
        0);
}

// The checks share one world and one log, and they run in sequence. Each command's log text is
// fetched before or along with the next check, and several checks put the console or the world
// into a known state first. Moving one of them means checking what it relies on.
TEST(ConsoleDiagnostics, TheLinesStandAsWritten)
{
    RunInGame([](CInGame& k) {
        CKyr_World* w = k.World();
        std::wstring kMissing;
        // Quests in number order, the three states in order.
        CDataBase_PlayerData* p = w->GetPlayerData();
        // The quests cover the three states, and 511 and 512 lie on either side of the limit: 511
        // must be listed and 512 must not, although it was solved the same way as 9.
        p->ActivateQuest(3);
        p->SolveQuest(9);
        p->FailQuest(511);
        p->SolveQuest(512);
        // The result is dropped on purpose: the call uses up what was logged so far, so the next
        // one returns the text of "/logquests".
        consoletest::NewLog(k);
        consoletest::Run(k, L"/logquests");
        std::wstring t = consoletest::NewLog(k);
        EXPECT_TRUE(InOrder(
            t, {L"Logging Quest Data:", L"quest 3: activated", L"quest 9: solved", L"quest 511: failed"}, &kMissing))
            << kMissing;
        EXPECT_EQ(t.find(L"quest 512"), std::wstring::npos);
        // "/reload" and "/update" reply on the scene console.
        consoletest::Run(k, L"/reload");
        EXPECT_EQ(consoletest::NewestLine(k), L"CScene_Game::ExecuteConsoleCommand 520");
        EXPECT_EQ(k.g->CEngine_Scene::GetConsole()->GetLineColor(0), 0xFFFFFFFFu);
        // Set to a value other than 0 first, so the 0 found afterwards must come from "/update".
        w->SetLogicFrameUpdate(5);
        consoletest::Run(k, L"/update");
        EXPECT_EQ(w->GetLogicFrameUpdate(), 0u);
        EXPECT_EQ(consoletest::NewestLine(k),
                  L"streamed materials: " +
                      std::to_wstring(w->GetLevel()->GetEntityManager()->GetNumStreamedMaterials()));
        // "/mem": the log and the message console window.
        CScene_Console* lpWindow = k.g->GetConsole();
        consoletest::Run(k, L"/mem");
        // Must be an assertion that stops the test: with fewer than three lines, n - 3 below would
        // wrap around to a huge index.
        ASSERT_GE(lpWindow->GetLines().size(), 3u);
        const size_t n = lpWindow->GetLines().size();
        // rfind from position 0 tests for a prefix. The number that follows is left out of the
        // comparison.
        EXPECT_EQ(lpWindow->GetLines()[n - 3].rfind(L"Number of allocations: ", 0), 0u);
        // Compared with the live counter, so no data node may be made or freed between the command
        // and this line.
        EXPECT_EQ(lpWindow->GetLines()[n - 2],
                  L"CSys_DataNode::dwNumInstances: " + std::to_wstring(CSys_DataNode::dwNumInstances));
        EXPECT_EQ(lpWindow->GetLines()[n - 1],
                  L"CSys_DataNode::dwMaxInstances: " + std::to_wstring(CSys_DataNode::dwMaxInstances));
        t = consoletest::NewLog(k);
        EXPECT_TRUE(InOrder(
            t, {L"Number of allocations: ", L"CSys_DataNode::dwNumInstances: ", L"CSys_DataNode::dwMaxInstances: "},
            &kMissing))
            << kMissing;
        // "/logscripts" in its order.
        consoletest::Run(k, L"/logscripts");
        t = consoletest::NewLog(k);
        EXPECT_TRUE(InOrder(t,
                            {L"Script System::Registered Events", L"Script System::Registered Object Types",
                             L"Script System::Registered Functions", L"Script System::Additional Data",
                             L"executable contexts: ", L"active script data: "},
                            &kMissing))
            << kMissing;
        // "/logconsole": oldest first, numbered from 0, escaped.
        CSys_Console* c = k.g->CEngine_Scene::GetConsole();
        // Clearing comes first, as the expected numbers 0 and 1 count from the oldest line in the
        // console; earlier replies would shift them.
        c->Clear();
        c->Write(0xFFFFFFFF, L"first <b>");
        c->Write(0xFFFFFFFF, L"second");
        consoletest::Run(k, L"/logconsole");
        t = consoletest::NewLog(k);
        EXPECT_TRUE(InOrder(t, {L"0: first &lt;b&gt;", L"1: second"}, &kMissing)) << kMissing;
        // Two lines were written, so a number 2 would mean that something else, such as the typed
        // command, got into the listing.
        EXPECT_EQ(t.find(L"2: "), std::wstring::npos);
        // "/cls" empties the scene console.
        consoletest::Run(k, L"/cls");
        // An empty console gives an empty newest line.
        EXPECT_EQ(consoletest::NewestLine(k), L"");
        // "/mark" escapes the typed text.
        consoletest::Run(k, L"/mark <here>");
        t = consoletest::NewLog(k);
        EXPECT_NE(t.find(L"marked position: "), std::wstring::npos);
        // Checks the typed text without the command, with both angle brackets escaped and the
        // square brackets around it.
        EXPECT_NE(t.find(L"[&lt;here&gt;]"), std::wstring::npos);
        // "/heap" writes its four lines.
        consoletest::Run(k, L"/heap");
        EXPECT_TRUE(InOrder(consoletest::NewLog(k),
                            {L"Used: Total Allocations: ", L"Region: Total Allocations: ",
                             L"Uncommited: Total Allocations: ", L"Commited: Total Allocations: "},
                            &kMissing))
            << kMissing;
        // "/logmaterial": no object gives -1.
        consoletest::Run(k, L"/logmaterial");
        EXPECT_EQ(consoletest::NewestLines(k, 2),
                  (std::vector<std::wstring>{L"hWell refcount a = -1", L"hWell refcount b = -1"}));
        // "/music" with the song list of "/playmusic".
        CAudio_System* a = k.g->GetAudio();
        ASSERT_NE(a, nullptr);
        consoletest::Run(k, L"/playmusic");
        consoletest::Run(k, L"/music");
        // The newest block is one heading and one line per song. With 2 songs, 3 lines are fetched
        // and the heading is the first of them.
        const unsigned long dwSongs = a->GetNumSongs();
        EXPECT_EQ(consoletest::NewestLines(k, dwSongs + 1)[0], L"songs active: " + std::to_wstring(dwSongs));
        // "/loglights" writes one line per light with a whole radius.
        SLight* lpLight = w->GetLightList()->Add();
        // Stops the test if no light could be added, since the fields are written through this
        // pointer next.
        ASSERT_NE(lpLight, nullptr);
        lpLight->kPosition = CMath_Vector3(1.0f, 2.0f, 3.0f);
        lpLight->kColor = CMath_Color(1.0f, 1.0f, 1.0f, 1.0f);
        // The fraction shows that the radius is cut and not rounded: 7.75 must appear as 7, where
        // rounding would give 8.
        lpLight->fRadius = 7.75f;
        lpLight->kAttenuation = CMath_Vector4(1.0f, 0.0f, 0.0f, 0.0f);
        consoletest::Run(k, L"/loglights");
        t = consoletest::NewLog(k);
        // The text on both sides of the 7 is part of the search, so "7.75" would not match.
        EXPECT_NE(t.find(L", radius 7, attenuation "), std::wstring::npos);
    });
}

TEST(ConsoleDiagnostics, PlayMusicAddsTheSongAndItIsHeard)
{
    // It listens to the sound capture, so it boots alone.
    RunInGameAlone(
        [](CInGame& k) {
            CAudio_System* a = k.g->GetAudio();
            ASSERT_NE(a, nullptr);
            // Counted first, because the checks compare with the songs already there and do not
            // assume an empty list.
            const unsigned long dwBefore = a->GetNumSongs();
            const std::wstring kCapture = CapturePath();
            consoletest::Run(k, L"/playmusic");
            EXPECT_EQ(a->GetNumSongs(), dwBefore + 1);
            consoletest::Run(k, L"/music");
            // Fetches the heading and dwBefore + 1 song lines. With no song before, that is 2
            // lines: "songs active: 1" comes first, and the newest one starts with "song 0, volume
            // ", as the songs are numbered from 0.
            EXPECT_EQ(consoletest::NewestLines(k, dwBefore + 2)[0], L"songs active: " + std::to_wstring(dwBefore + 1));
            EXPECT_EQ(consoletest::NewestLine(k).rfind(L"song " + std::to_wstring(dwBefore) + L", volume ", 0), 0u);
            // Without a capture path there is nothing to listen to, and the test rests on the song
            // count and the console lines.
            if (!kCapture.empty())
            {
                bool bHeard = false;
                // Listens up to 25 times for 200 ms, about 5 seconds in all, and stops at the
                // first sound, since the song need not be heard at once.
                for (int i = 0; i < 25 && !bHeard; ++i)
                    bHeard = HasSound(ListenToCapture(kCapture, 200));
                EXPECT_TRUE(bHeard);
            }
            a->StopMusic();
        },
        0);
}

TEST(ConsoleDiagnostics, TheEntityManagerStatisticsListNineRecordsInOrder)
{
    RunInGame([](CInGame& k) {
        // The names must stand in the order of CounterKind, because the loops use one index for
        // both the name and the counter.
        static const wchar_t* const kNames[9] = {L"Entity",       L"Entity_Mesh",   L"Entity_Sound",
                                                 L"Entity_Light", L"Entity_Effect", L"Entity_SpringSystem",
                                                 L"Entity_Flare", L"Entity_Area",   L"Entity_Physics"};
        CSys_Console* c = k.g->CEngine_Scene::GetConsole();
        consoletest::NewLog(k);
        consoletest::Run(k, L"/emclearstats");
        // Twelve lines are three heading lines, the first of them empty, and nine records. They
        // come oldest first.
        std::vector<std::wstring> kLines = consoletest::NewestLines(k, 12);
        EXPECT_EQ(kLines[0], L"");
        EXPECT_EQ(kLines[1], L"Entity Manager Statistics");
        EXPECT_EQ(kLines[2], L"=========================");
        // GetLineColor counts from the newest line while kLines counts from the oldest. Of twelve
        // lines, kLines[0] has colour index 11, so the headings are at 11 to 9 and the records at
        // 8 to 0.
        for (unsigned long i = 0; i < 3; ++i)
            EXPECT_EQ(c->GetLineColor(11 - i), 0xFFFF0000u);
        CEngine_EntityManager* m = k.Level()->GetEntityManager();
        for (unsigned long i = 0; i < 9; ++i)
        {
            wchar_t sz[256];
            // The expected line holds the address of the counter itself, so each record must refer
            // to the right counter and not just show the right name. The cast keeps the low 32
            // bits, which is what %x prints.
            _snwprintf(sz, 256, L"stats: 0.000000 [0] %s at [0x%x]", kNames[i],
                       static_cast<unsigned>(reinterpret_cast<uintptr_t>(
                           &m->GetCreationCounter(static_cast<CEngine_EntityManager::CounterKind>(i)))));
            EXPECT_EQ(kLines[3 + i], sz) << i;
            EXPECT_EQ(c->GetLineColor(8 - i), 0xFFFFFFFFu);
        }
        // Holds the text logged since the NewLog call at the top, so the same statistics must have
        // reached the log as well as the console.
        const std::wstring t = consoletest::NewLog(k);
        EXPECT_NE(t.find(L"stats: 0.000000 [0] Entity_Physics [0x"), std::wstring::npos);
        EXPECT_NE(t.find(L"Entity Manager Statistics"), std::wstring::npos);
        // "/emtest" adds one to each count.
        consoletest::Run(k, L"/emtest");
        // Nine lines this time, without headings, so the index fits the names directly. The counts
        // were cleared before, so adding one gives [1]. The figure in front of the count is not
        // compared.
        kLines = consoletest::NewestLines(k, 9);
        for (unsigned long i = 0; i < 9; ++i)
            EXPECT_NE(kLines[i].find(L" [1] " + std::wstring(kNames[i]) + L" at [0x"), std::wstring::npos) << i;
    });
}

TEST(ConsoleDiagnostics, ThePlayerDebugFileHoldsTheEntityAndInstanceLines)
{
    RunInGame([](CInGame& k) {
        // An old file could satisfy the checks below even if the command wrote nothing.
        DeleteFileW(L"player_debug.txt");
        consoletest::NewLog(k);
        ASSERT_EQ(consoletest::Run(k, L"/destate"), Res_Ok);
        const std::string s = ReadText(L"player_debug.txt");
        CKyr_Level* l = k.Level();
        // The expected lines come from the level's current entities, numbered from 0. The loop
        // checks as many lines as there are entities, and none when the level has none.
        for (unsigned long i = 0; i < l->GetNumDynamicEntities(); ++i)
        {
            const std::string kLine = "dynamic entity " + std::to_string(i) + ": id " +
                                      std::to_string(static_cast<int>(l->GetDynamicEntityByIndex(i)->GetID()));
            EXPECT_NE(s.find(kLine), std::string::npos) << kLine;
        }
        const std::wstring t = consoletest::NewLog(k);
        std::wstring kMissing;
        EXPECT_TRUE(InOrder(t, {L"writing animation tick data", L"animation list:"}, &kMissing)) << kMissing;
        // Removed again so that the working folder is left without the test's output.
        DeleteFileW(L"player_debug.txt");
    });
}

TEST(ConsoleBugReport, TheReportFileHoldsTheBlockAndAFailedOpenKeepsTheReplies)
{
    RunInGame([](CInGame& k) {
        // Copied into a string of its own, because the world's folder is replaced near the end and
        // has to be put back from this copy.
        const std::wstring kFolder = k.World()->GetFolder().Get();
        // Clears old reports, so that finding exactly one file below proves that this command
        // wrote it.
        for (const std::wstring& f : FindFiles(kFolder + L"\\bug_*.bug"))
            DeleteFileW((kFolder + L"\\" + f).c_str());
        struct SCase
        {
            const wchar_t* lpLine;
            const char* lpText;
        };
        // The first case reports the words after the command. The second has no words, and then
        // the typed line "/bug" itself becomes the text.
        for (const SCase& c : {SCase{L"/bug the gate is stuck", "the gate is stuck"}, SCase{L"/bug", "/bug"}})
        {
            ASSERT_EQ(consoletest::Run(k, c.lpLine), Res_Ok);
            // The reply is three lines with the text in the middle. The narrow text is widened
            // character by character, which is enough for plain ASCII.
            EXPECT_EQ(consoletest::NewestLines(k, 3),
                      (std::vector<std::wstring>{L"...bug reported...",
                                                 L"[" + std::wstring(c.lpText, c.lpText + strlen(c.lpText)) + L"]",
                                                 L"world: [" + kFolder + L"]"}));
            const std::vector<std::wstring> kFiles = FindFiles(kFolder + L"\\bug_*.bug");
            // Must stop the test on failure, since kFiles[0] is used right after it.
            ASSERT_EQ(kFiles.size(), 1u);
            // The parts are "bug_", an identifier of 36 characters and ".bug", 44 characters
            // together.
            EXPECT_EQ(kFiles[0].size(), 4u + 36u + 4u) << "bug_<identifier>.bug";
            const std::string s = ReadText((kFolder + L"\\" + kFiles[0]).c_str());
            SYSTEMTIME t;
            GetLocalTime(&t);
            // Month, day and year without leading zeros: the fifth of March 2021 gives "date:
            // 3.5.2021".
            const std::string kDate =
                "date: " + std::to_string(t.wMonth) + "." + std::to_string(t.wDay) + "." + std::to_string(t.wYear);
            // Position 0 means that the block opens the file, with nothing readable before it.
            EXPECT_EQ(s.find("addbug:"), 0u) << s;
            EXPECT_NE(s.find("position: "), std::string::npos) << s;
            // The line end belongs to the search, so the text must finish there. It matches a
            // "\r\n" in the file too, because ReadText drops the '\r'.
            EXPECT_NE(s.find(std::string("addtext: ") + c.lpText + "\n"), std::string::npos) << s;
            EXPECT_NE(s.find(kDate), std::string::npos) << s;
            EXPECT_NE(s.find("time: "), std::string::npos) << s;
            // Deleted within the loop, so the second case again starts with no report and can
            // expect exactly one.
            DeleteFileW((kFolder + L"\\" + kFiles[0]).c_str());
        }
        // A world folder that cannot take the file: the replies, no file.
        k.World()->GetFolder() = L"maps\\kyr\\no_such_folder";
        consoletest::Run(k, L"/bug lost");
        // The middle one of the three reply lines: the text is still echoed although no file could
        // be written.
        EXPECT_EQ(consoletest::NewestLines(k, 3)[1], L"[lost]");
        EXPECT_TRUE(FindFiles(L"maps\\kyr\\no_such_folder\\bug_*.bug").empty());
        // The real folder goes back because RunInGame's world is shared with other tests, which
        // would otherwise inherit a folder that does not exist.
        k.World()->GetFolder() = kFolder.c_str();
    });
}
