// Support of the console tests: the command list as it must stand, lines
// run on the in-game host's scene, the scene console's newest lines and
// recorders for the sleep seam and the dispatched lines.
#pragma once

#include "game_console_commands.h"
#include "game_test_ingame.h"

#include "core_system_console.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace consoletest
{
using ingametest::CInGame;
using ingametest::RunInGame;
using ingametest::RunInGameAlone;

// The 170 words in their order of test.
inline const wchar_t* const* ExpectedWords()
{
    // A word's position here is its number: "/exit" is 0, "/quit" 1, "/new" 2 and "/change4" 169.
    // IndexOf returns these positions, so a word inserted in the middle moves each later one up by
    // one. The table is a static local of an inline function, so all test sources that include the
    // header share one copy. The explicit size makes a 171st word a compile error, while a word
    // removed without lowering the 170 leaves a null pointer at the end, from which IndexOf must
    // not build a string. Change the size and the list together.
    static const wchar_t* const kWords[170] = {L"/exit",
                                               L"/quit",
                                               L"/new",
                                               L"/amp_next",
                                               L"/amp_prev",
                                               L"/amp_play",
                                               L"/amp_pause",
                                               L"/amp_stop",
                                               L"/splash",
                                               L"/noflush",
                                               L"/flush",
                                               L"/noshadows",
                                               L"/shadows",
                                               L"/noentities",
                                               L"/entities",
                                               L"/noai",
                                               L"/ai",
                                               L"/nowater",
                                               L"/water",
                                               L"/noterrain",
                                               L"/terrain",
                                               L"/nopaths",
                                               L"/paths",
                                               L"/noambx",
                                               L"/ambx",
                                               L"/ambxsize",
                                               L"/particle",
                                               L"/renderdistance",
                                               L"/nograss",
                                               L"/grass",
                                               L"/noanimatedgrass",
                                               L"/animatedgrass",
                                               L"/blockgrass",
                                               L"/unblockgrass",
                                               L"/noriver",
                                               L"/river",
                                               L"/updateshadows",
                                               L"/fov",
                                               L"/logquests",
                                               L"/destate",
                                               L"/reload",
                                               L"/ferrow",
                                               L"/setlod",
                                               L"/setshadows",
                                               L"/bug",
                                               L"/damage",
                                               L"/stats",
                                               L"/heap",
                                               L"/pt",
                                               L"/teleportloc",
                                               L"/puzzle_a",
                                               L"/puzzle_a_clear",
                                               L"/puzzle_a_save",
                                               L"/puzzle_a_load",
                                               L"/puzzle_b",
                                               L"/logres",
                                               L"/nostats",
                                               L"/nostreamer",
                                               L"/streamer",
                                               L"/logstreamer",
                                               L"/update",
                                               L"/calc",
                                               L"/cls",
                                               L"/mark",
                                               L"/dir",
                                               L"/wave",
                                               L"/x1",
                                               L"/x2",
                                               L"/x3",
                                               L"/x4",
                                               L"/x5",
                                               L"/x6",
                                               L"/x7",
                                               L"/x8",
                                               L"/x9",
                                               L"/x10",
                                               L"/x0",
                                               L"/decal",
                                               L"/spawn",
                                               L"/combaton",
                                               L"/combatoff",
                                               L"/physics",
                                               L"/nophysics",
                                               L"/unlock",
                                               L"/lock",
                                               L"/mem",
                                               L"/logmm",
                                               L"/mapa",
                                               L"/mapb",
                                               L"/mapc",
                                               L"/mapd",
                                               L"/identify",
                                               L"/litems",
                                               L"/legitem",
                                               L"/showmap",
                                               L"/quest",
                                               L"/allquest",
                                               L"/ambient",
                                               L"/clearlocations",
                                               L"/time",
                                               L"/sleep",
                                               L"/spell",
                                               L"/skill",
                                               L"/bag",
                                               L"/nomana",
                                               L"/mana",
                                               L"/health",
                                               L"/exp",
                                               L"/exp2",
                                               L"/boost",
                                               L"/megaboost",
                                               L"/hit",
                                               L"/activate_c1",
                                               L"/activate_c2",
                                               L"/activate_c3",
                                               L"/activate_c4",
                                               L"/activate_c5",
                                               L"/activate_c6",
                                               L"/activate_l1",
                                               L"/activate_l2",
                                               L"/activate_l3",
                                               L"/activate_l4",
                                               L"/activate_l5",
                                               L"/activate_l6",
                                               L"/activate_t1",
                                               L"/activate_h1",
                                               L"/activate_h2",
                                               L"/activate_h3",
                                               L"/activate_w1",
                                               L"/activate_w2",
                                               L"/activate_w3",
                                               L"/activate_w4",
                                               L"/activateall",
                                               L"/phoff",
                                               L"/phon",
                                               L"/activate",
                                               L"/m1",
                                               L"/m2",
                                               L"/ac1",
                                               L"/ac2",
                                               L"/particlecullsize",
                                               L"/taunt",
                                               L"/money",
                                               L"/logscripts",
                                               L"/sl",
                                               L"/sh",
                                               L"/fpson",
                                               L"/fpsoff",
                                               L"/tornado",
                                               L"/item",
                                               L"/fade",
                                               L"/logconsole",
                                               L"/playmusic",
                                               L"/music",
                                               L"/emstats",
                                               L"/emtest",
                                               L"/emclearstats",
                                               L"/log",
                                               L"/nolog",
                                               L"/end",
                                               L"/die",
                                               L"/timestats",
                                               L"/c1",
                                               L"/teleport",
                                               L"/logmaterial",
                                               L"/loglights",
                                               L"/change1",
                                               L"/change2",
                                               L"/change3",
                                               L"/change4"};
    // The array decays to a pointer here and its length is lost to the caller. Loops over the
    // result need their own bound, as IndexOf takes CGameConsole::NumCommands, and that bound may
    // not go past the 170 entries.
    return kWords;
}

// The line goes straight to the game's ExecuteConsoleCommand and its Result comes back unchanged,
// so a test can check the outcome of the call itself next to what NewLog and NewestLines show of
// its effects.
inline Result Run(CInGame& k, const wchar_t* lpLine) { return k.g->ExecuteConsoleCommand(lpLine); }

// What the run's log gained since the last call.
inline std::wstring NewLog(CInGame& k)
{
    // The length already seen is taken in a statement of its own before LogText() runs, because
    // the new part starts where the previous reading ended. With 120 characters seen and a log
    // that now has 150, the result is the last 30.
    const size_t n = k.kLogSoFar.size();
    // An unchanged log gives an empty string, since substr accepts a start equal to the length. A
    // start beyond the length throws std::out_of_range, so the text may grow between calls but
    // must not get shorter than kLogSoFar.
    return k.LogText().substr(n);
}

// The scene console's lines from the oldest of the last n to the newest.
inline std::vector<std::wstring> NewestLines(CInGame& k, unsigned long n)
{
    // The result has exactly n entries, whatever the console holds, so a test may index it without
    // asking for its size first. An n of 0 gives an empty vector.
    std::vector<std::wstring> kLines;
    // The qualified name picks the GetConsole of CEngine_Scene even where a class derived from it
    // declares its own, so the lines read are those of the scene's console.
    CSys_Console* c = k.g->CEngine_Scene::GetConsole();
    for (unsigned long i = n; i-- > 0;)
        kLines.emplace_back(c->GetLine(i) ? c->GetLine(i) : L"");
    return kLines;
}
// Element 0 exists even when the console has no line yet, because NewestLines fills a missing line
// with an empty string. A test therefore sees L"" both for no line and for a blank one.
inline std::wstring NewestLine(CInGame& k) { return NewestLines(k, 1)[0]; }

// The sleep seam's calls while it lives.
struct CSleepRecorder
{
    // Record is static and has no object to write to, so the list it fills is static as well. It
    // outlives the recorder: the durations can still be read after the destructor has run, until
    // the next recorder clears them.
    static std::vector<unsigned long>& Calls()
    {
        static std::vector<unsigned long> s_kCalls;
        return s_kCalls;
    }
    // The duration is only noted and control returns at once, without a call to the function that
    // was replaced. A line that sleeps through the seam therefore costs the test no time, and the
    // entries stand in the order of the calls.
    static void Record(unsigned long dw) { Calls().push_back(dw); }
    // Holds the sleeper found at construction, so that the destructor can put back exactly that
    // one, be it the default or another replacement.
    CGameConsole::SleepFunction lpOld;
    // The initializer list runs before the body, so the old function is saved before it is
    // overwritten. Saved afterwards, lpOld would be Record itself and the destructor would leave
    // the recording in place for later tests.
    CSleepRecorder() : lpOld(CGameConsole::Sleeper())
    {
        // Emptied first, since the shared list may still hold the calls of an earlier recorder. A
        // recorder nested in another one clears the outer one's entries too.
        Calls().clear();
        CGameConsole::Sleeper() = &Record;
    }
    // Runs at the end of the scope, also when a failed ASSERT leaves the test early, so a replaced
    // sleeper does not leak into the next test.
    ~CSleepRecorder() { CGameConsole::Sleeper() = lpOld; }
};

// Every dispatched line (nested ones too) while it lives.
struct CLineRecorder
{
    // The text is copied into a string of its own, so an entry stays readable after the buffer
    // behind the dispatched line has changed or gone. The number is kept just as the observer
    // received it.
    struct SLine
    {
        std::wstring kLine;
        unsigned long dwMatched;
    };
    // Static for the same reason as the list of CSleepRecorder: the callback has no object. Read
    // it after the run; the entries stay until another recorder is constructed.
    static std::vector<SLine>& Lines()
    {
        static std::vector<SLine> s_kLines;
        return s_kLines;
    }
    // Entries are appended in the order in which the observer is called, so a test can check the
    // sequence of nested lines as well as their text. The line must be a terminated, non-null
    // string, since a std::wstring is built from it.
    static void Record(const wchar_t* lpLine, unsigned long dwMatched) { Lines().push_back({lpLine, dwMatched}); }
    CLineRecorder()
    {
        // Cleared before the observer is set, so that the first entry belongs to this recorder.
        Lines().clear();
        CGameConsole::Observer() = &Record;
    }
    // The observer is set to null and no earlier one is put back, unlike the sleeper above. Keep
    // one line recorder alive at a time: the end of an inner one also ends the recording of the
    // outer.
    ~CLineRecorder() { CGameConsole::Observer() = nullptr; }
};

// Finds a word's number by its text, so tests need not spell out positions that shift when the
// table changes.
inline unsigned long IndexOf(const wchar_t* lpWord)
{
    // The std::wstring makes == compare characters, not pointers. The whole word must agree, case
    // included: "/ambx" gives 24 and is not confused with "/ambxsize" at 25. A word that is not in
    // the table gives NoMatch.
    for (unsigned long i = 0; i < CGameConsole::NumCommands; ++i)
        if (std::wstring(ExpectedWords()[i]) == lpWord)
            return i;
    return CGameConsole::NoMatch;
}
} // namespace consoletest
