// The developer console of the in-game scene: one fixed, ordered table of
// 170 command words with their handlers, and the dispatch that runs one
// line against it (CScene_Game::ExecuteConsoleCommand).
//
// Dispatch: the line is copied with "%s" into a work buffer of 2,048
// characters (FormatBounded, so a longer line is cut) and only the copy is
// edited. The words are tested in table order with RecognizeWord (whole
// word, case-sensitive; a blank, tab or line feed ends a word, a carriage
// return does not); the first match runs and ends the call. A line that
// matches nothing does nothing, writes nothing and gives Res_Ok.
//
// Arguments: a handler drops its word with MoveString and scans the rest
// ("%d", "%u", "%f" ...). A value that cannot be read keeps the default or
// the current value; a bare command word fails its own scan (MoveString
// leaves a line without blank unchanged). A number that is not finite
// ("nan", "inf") counts as unreadable.
//
// Results: Res_Ok, Res_Error when the client, its world or the player's
// entity that a command needs is missing (then nothing is done and nothing
// written), and the nested result for the lines a command runs itself.
//
// Replies go to the scene console in opaque white (0xFFFFFFFF; the
// "/emstats" heading in red 0xFFFF0000), to the message console window
// only for "/mem", and to the HTML log; typed text and console text go
// into log lines escaped (EscapeHtml).
//
// Handlers: game_scene_game_console.cpp (program, media player, switches,
// tuning, diagnostics, bug reports) and game_scene_game_console_gameplay.cpp
// (player state, quests, items, movement, spawning, effects, windows,
// activation, maps).
//
// Main thread only.
#pragma once

#include "core_templates.h"

// Pointers to these four classes are all this header needs, so declaring them keeps the scene,
// client and world headers out of the files that include it. A source file that calls into the
// classes has to include their full definitions itself, as game_console_commands.cpp does.
class CScene_Game;
class CKyrClient_Client;
class CKyr_World;
class CKyr_DynamicEntity;

// X (word, handler name), in the test order.
#define KYR_CONSOLE_COMMANDS(X)                                                                                        \
    X(L"/exit", Exit)                                                                                                  \
    X(L"/quit", Quit)                                                                                                  \
    X(L"/new", New)                                                                                                    \
    X(L"/amp_next", AmpNext)                                                                                           \
    X(L"/amp_prev", AmpPrev)                                                                                           \
    X(L"/amp_play", AmpPlay)                                                                                           \
    X(L"/amp_pause", AmpPause)                                                                                         \
    X(L"/amp_stop", AmpStop)                                                                                           \
    X(L"/splash", Splash)                                                                                              \
    X(L"/noflush", Noflush)                                                                                            \
    X(L"/flush", Flush)                                                                                                \
    X(L"/noshadows", Noshadows)                                                                                        \
    X(L"/shadows", Shadows)                                                                                            \
    X(L"/noentities", Noentities)                                                                                      \
    X(L"/entities", Entities)                                                                                          \
    X(L"/noai", Noai)                                                                                                  \
    X(L"/ai", Ai)                                                                                                      \
    X(L"/nowater", Nowater)                                                                                            \
    X(L"/water", Water)                                                                                                \
    X(L"/noterrain", Noterrain)                                                                                        \
    X(L"/terrain", Terrain)                                                                                            \
    X(L"/nopaths", Nopaths)                                                                                            \
    X(L"/paths", Paths)                                                                                                \
    X(L"/noambx", Noambx)                                                                                              \
    X(L"/ambx", Ambx)                                                                                                  \
    X(L"/ambxsize", Ambxsize)                                                                                          \
    X(L"/particle", Particle)                                                                                          \
    X(L"/renderdistance", Renderdistance)                                                                              \
    X(L"/nograss", Nograss)                                                                                            \
    X(L"/grass", Grass)                                                                                                \
    X(L"/noanimatedgrass", Noanimatedgrass)                                                                            \
    X(L"/animatedgrass", Animatedgrass)                                                                                \
    X(L"/blockgrass", Blockgrass)                                                                                      \
    X(L"/unblockgrass", Unblockgrass)                                                                                  \
    X(L"/noriver", Noriver)                                                                                            \
    X(L"/river", River)                                                                                                \
    X(L"/updateshadows", Updateshadows)                                                                                \
    X(L"/fov", Fov)                                                                                                    \
    X(L"/logquests", Logquests)                                                                                        \
    X(L"/destate", Destate)                                                                                            \
    X(L"/reload", Reload)                                                                                              \
    X(L"/ferrow", Ferrow)                                                                                              \
    X(L"/setlod", Setlod)                                                                                              \
    X(L"/setshadows", Setshadows)                                                                                      \
    X(L"/bug", Bug)                                                                                                    \
    X(L"/damage", Damage)                                                                                              \
    X(L"/stats", Stats)                                                                                                \
    X(L"/heap", Heap)                                                                                                  \
    X(L"/pt", Pt)                                                                                                      \
    X(L"/teleportloc", Teleportloc)                                                                                    \
    X(L"/puzzle_a", PuzzleA)                                                                                           \
    X(L"/puzzle_a_clear", PuzzleAClear)                                                                                \
    X(L"/puzzle_a_save", PuzzleASave)                                                                                  \
    X(L"/puzzle_a_load", PuzzleALoad)                                                                                  \
    X(L"/puzzle_b", PuzzleB)                                                                                           \
    X(L"/logres", Logres)                                                                                              \
    X(L"/nostats", Nostats)                                                                                            \
    X(L"/nostreamer", Nostreamer)                                                                                      \
    X(L"/streamer", Streamer)                                                                                          \
    X(L"/logstreamer", Logstreamer)                                                                                    \
    X(L"/update", Update)                                                                                              \
    X(L"/calc", Calc)                                                                                                  \
    X(L"/cls", Cls)                                                                                                    \
    X(L"/mark", Mark)                                                                                                  \
    X(L"/dir", Dir)                                                                                                    \
    X(L"/wave", Wave)                                                                                                  \
    X(L"/x1", X1)                                                                                                      \
    X(L"/x2", X2)                                                                                                      \
    X(L"/x3", X3)                                                                                                      \
    X(L"/x4", X4)                                                                                                      \
    X(L"/x5", X5)                                                                                                      \
    X(L"/x6", X6)                                                                                                      \
    X(L"/x7", X7)                                                                                                      \
    X(L"/x8", X8)                                                                                                      \
    X(L"/x9", X9)                                                                                                      \
    X(L"/x10", X10)                                                                                                    \
    X(L"/x0", X0)                                                                                                      \
    X(L"/decal", Decal)                                                                                                \
    X(L"/spawn", Spawn)                                                                                                \
    X(L"/combaton", Combaton)                                                                                          \
    X(L"/combatoff", Combatoff)                                                                                        \
    X(L"/physics", Physics)                                                                                            \
    X(L"/nophysics", Nophysics)                                                                                        \
    X(L"/unlock", Unlock)                                                                                              \
    X(L"/lock", Lock)                                                                                                  \
    X(L"/mem", Mem)                                                                                                    \
    X(L"/logmm", Logmm)                                                                                                \
    X(L"/mapa", Mapa)                                                                                                  \
    X(L"/mapb", Mapb)                                                                                                  \
    X(L"/mapc", Mapc)                                                                                                  \
    X(L"/mapd", Mapd)                                                                                                  \
    X(L"/identify", Identify)                                                                                          \
    X(L"/litems", Litems)                                                                                              \
    X(L"/legitem", Legitem)                                                                                            \
    X(L"/showmap", Showmap)                                                                                            \
    X(L"/quest", Quest)                                                                                                \
    X(L"/allquest", Allquest)                                                                                          \
    X(L"/ambient", Ambient)                                                                                            \
    X(L"/clearlocations", Clearlocations)                                                                              \
    X(L"/time", Time)                                                                                                  \
    X(L"/sleep", Sleep)                                                                                                \
    X(L"/spell", Spell)                                                                                                \
    X(L"/skill", Skill)                                                                                                \
    X(L"/bag", Bag)                                                                                                    \
    X(L"/nomana", Nomana)                                                                                              \
    X(L"/mana", Mana)                                                                                                  \
    X(L"/health", Health)                                                                                              \
    X(L"/exp", Exp)                                                                                                    \
    X(L"/exp2", Exp2)                                                                                                  \
    X(L"/boost", Boost)                                                                                                \
    X(L"/megaboost", Megaboost)                                                                                        \
    X(L"/hit", Hit)                                                                                                    \
    X(L"/activate_c1", ActivateC1)                                                                                     \
    X(L"/activate_c2", ActivateC2)                                                                                     \
    X(L"/activate_c3", ActivateC3)                                                                                     \
    X(L"/activate_c4", ActivateC4)                                                                                     \
    X(L"/activate_c5", ActivateC5)                                                                                     \
    X(L"/activate_c6", ActivateC6)                                                                                     \
    X(L"/activate_l1", ActivateL1)                                                                                     \
    X(L"/activate_l2", ActivateL2)                                                                                     \
    X(L"/activate_l3", ActivateL3)                                                                                     \
    X(L"/activate_l4", ActivateL4)                                                                                     \
    X(L"/activate_l5", ActivateL5)                                                                                     \
    X(L"/activate_l6", ActivateL6)                                                                                     \
    X(L"/activate_t1", ActivateT1)                                                                                     \
    X(L"/activate_h1", ActivateH1)                                                                                     \
    X(L"/activate_h2", ActivateH2)                                                                                     \
    X(L"/activate_h3", ActivateH3)                                                                                     \
    X(L"/activate_w1", ActivateW1)                                                                                     \
    X(L"/activate_w2", ActivateW2)                                                                                     \
    X(L"/activate_w3", ActivateW3)                                                                                     \
    X(L"/activate_w4", ActivateW4)                                                                                     \
    X(L"/activateall", Activateall)                                                                                    \
    X(L"/phoff", Phoff)                                                                                                \
    X(L"/phon", Phon)                                                                                                  \
    X(L"/activate", Activate)                                                                                          \
    X(L"/m1", M1)                                                                                                      \
    X(L"/m2", M2)                                                                                                      \
    X(L"/ac1", Ac1)                                                                                                    \
    X(L"/ac2", Ac2)                                                                                                    \
    X(L"/particlecullsize", Particlecullsize)                                                                          \
    X(L"/taunt", Taunt)                                                                                                \
    X(L"/money", Money)                                                                                                \
    X(L"/logscripts", Logscripts)                                                                                      \
    X(L"/sl", Sl)                                                                                                      \
    X(L"/sh", Sh)                                                                                                      \
    X(L"/fpson", Fpson)                                                                                                \
    X(L"/fpsoff", Fpsoff)                                                                                              \
    X(L"/tornado", Tornado)                                                                                            \
    X(L"/item", Item)                                                                                                  \
    X(L"/fade", Fade)                                                                                                  \
    X(L"/logconsole", Logconsole)                                                                                      \
    X(L"/playmusic", Playmusic)                                                                                        \
    X(L"/music", Music)                                                                                                \
    X(L"/emstats", Emstats)                                                                                            \
    X(L"/emtest", Emtest)                                                                                              \
    X(L"/emclearstats", Emclearstats)                                                                                  \
    X(L"/log", Log)                                                                                                    \
    X(L"/nolog", Nolog)                                                                                                \
    X(L"/end", End)                                                                                                    \
    X(L"/die", Die)                                                                                                    \
    X(L"/timestats", Timestats)                                                                                        \
    X(L"/c1", C1)                                                                                                      \
    X(L"/teleport", Teleport)                                                                                          \
    X(L"/logmaterial", Logmaterial)                                                                                    \
    X(L"/loglights", Loglights)                                                                                        \
    X(L"/change1", Change1)                                                                                            \
    X(L"/change2", Change2)                                                                                            \
    X(L"/change3", Change3)                                                                                            \
    X(L"/change4", Change4)

// One call of the console: the scene and the work line (editable).
struct SConsoleCall
{
    // The scene the command acts on. Dispatch passes it on untested, so it can be null: Client,
    // World and Player then give null and Reply writes nothing. A handler that uses g directly
    // needs its own test, or a non-null result from one of those three calls, which already proves
    // that the scene exists.
    CScene_Game* g;
    // Points into the local buffer of the Dispatch call that runs the handler, so it is valid only
    // until that handler returns and must not be stored. Edits stay in place for the rest of the
    // call: after one DropWord "/fov 60 70" reads "60 70", and after a second one it reads "70",
    // so dropping the word twice loses the first argument.
    wchar_t* lpLine;
    // Size of the buffer behind lpLine, counted in characters and not in bytes, with the closing
    // null included: a capacity of 2048 leaves room for 2047 characters of text. Code that writes
    // a new line into lpLine has to stay within it, since sizeof on the pointer does not give the
    // size.
    unsigned long dwCapacity;
};
// A plain function pointer, which is why the handlers are static members: there is no object to
// call them on, and what belongs to one call travels in k. Dispatch returns the handler's Result
// unchanged, so it reaches the caller of Execute and of CScene_Game::ExecuteConsoleCommand as it
// is.
typedef Result (*ConsoleHandler)(SConsoleCall& k);

// One row of a command table. It is a plain aggregate filled by brace lists, so the order of its
// two fields has to match the {word, handler} order of the row macro in game_console_commands.cpp.
// Dispatch takes any such table with its length, not only the console's own.
struct SConsoleCommand
{
    // The word with its leading slash, exactly as it is typed. The table keeps only the pointer,
    // so the text has to live as long as the table, which string literals do. The search stops at
    // the first match, so a second row with the same word would not be reached.
    const wchar_t* lpWord;
    // May be null in a table given to Dispatch: the row then matches and its index is reported,
    // but nothing runs and the result is Res_Ok. The rows built from KYR_CONSOLE_COMMANDS each
    // name a handler.
    ConsoleHandler lpHandler;
};

// Groups the table, the dispatch, the handlers and their helpers; its functions are all static, so
// no object is needed. Because the handlers are members, they can use the private helpers at the
// end of the class. A new command needs a row in KYR_CONSOLE_COMMANDS, a definition of its On
// function and a higher NumCommands; the declaration and the table row follow from the list.
class CGameConsole
{
public:
    // The fixed underlying type lets 0xFFFFFFFF fit and gives the constants the same type as the
    // lengths and indexes they are compared with. Being enumerators they need no definition in a
    // source file.
    enum : unsigned long
    {
        // Has to equal the number of rows in KYR_CONSOLE_COMMANDS. Execute uses it as the bound of
        // the search, so a larger number would read past the table and a smaller one would hide
        // the last words; the static_assert beside the table stops the build in both cases.
        NumCommands = 170,
        // Counted in characters, for the work line as well as for the text of one Reply. Both are
        // local arrays, and with the two-byte wchar_t of Windows each takes 4096 bytes of stack. A
        // command that runs another line adds a further work buffer for every level of nesting,
        // which is the cost to weigh before raising this number.
        LineCapacity = 2048,
        // Cannot collide with a real index. A match is reported only for an index below dwNum, so
        // even the largest possible 32-bit length would give 0xFFFFFFFE at most, and the console's
        // own table ends at index 169.
        NoMatch = 0xFFFFFFFF,
        MaxSleep = 30000,
        // Opacity is in the top byte and red in the next one, as a comparison with Red shows:
        // 0xFFFF0000 keeps those two bytes full and clears the others. The value is the same as
        // that of NoMatch, which is allowed for enumerators, but the two could not both be case
        // labels of one switch.
        White = 0xFFFFFFFF,
        Red = 0xFFFF0000,
        // Length of the array that GetPlayerHouseNames returns. That function gives a bare pointer
        // without a size, so a loop over the names has to take its bound from here, and the number
        // has to change together with the list.
        NumPlayerHouseNames = 48,
    };

    // The 170 commands in test order.
    static const SConsoleCommand* GetCommands();
    // Copies the line into the work buffer and runs the first word of the
    // table that matches (its index in lpMatched, NoMatch for none). Res_Ok
    // for no match or a null line.
    static Result Dispatch(CScene_Game* g, const SConsoleCommand* lpTable, unsigned long dwNum, const wchar_t* lpLine,
                           unsigned long* lpMatched = nullptr);
    // The scene's console: Dispatch over the table.
    static Result Execute(CScene_Game* g, const wchar_t* lpLine);

    // The 48 player-house entities of "/activateall", in its order.
    static const wchar_t* const* GetPlayerHouseNames();

    // The sleep of "/sleep" (Sleep; tests put a recorder in its place).
    typedef void (*SleepFunction)(unsigned long dwMilliseconds);
    // Returns a reference to the stored pointer, so the same call reads it and replaces it:
    // Sleeper() = &Other takes effect for the whole program until something else is assigned. It
    // starts as a function that calls the Windows Sleep, which blocks the calling thread for the
    // given time. The variable is local to the function, so it is set up on first use, whatever
    // the order in which other globals are initialised.
    static SleepFunction& Sleeper();
    // Told of every line Dispatch runs, nested ones too, with the index of
    // the word that matched (NoMatch for none); null (the default) for none.
    typedef void (*LineObserver)(const wchar_t* lpLine, unsigned long dwMatched);
    // Works like Sleeper: assign through the reference to install an observer, assign null to
    // remove it. Dispatch calls it after the search and before the handler, so an outer line is
    // reported ahead of the lines it runs, with its command word still in place. The text is the
    // work copy, already cut to the capacity, and the handler may edit it next, so an observer
    // that wants to keep it has to copy it. A null line or a null table returns earlier and is not
    // reported.
    static LineObserver& Observer();

    // ---- Argument helpers ---------------------------------------------------------
    // Drops the command word (MoveString) of the work line.
    static void DropWord(SConsoleCall& k);
    // Scan the front of the work line; 1 when read (and finite), else 0
    // with the value untouched.
    static int ScanInt(const wchar_t* lpText, int& iValue);
    // Scans into a local first and stores only on success, which is what keeps dwValue untouched
    // otherwise. Reading stops at the first character that does not belong to the number, so
    // "25abc" gives 25 and returns 1. The "%u" format also accepts a sign: "-1" is read as
    // 4294967295, so a successful read says nothing about the range.
    static int ScanUnsigned(const wchar_t* lpText, unsigned long& dwValue);
    // Adds a test for a finite value to the scan, because swscanf itself reports "nan" and "inf"
    // as read. Without it such a value would replace the caller's default or current setting. Text
    // after the number is ignored, so "1.5x" gives 1.5.
    static int ScanFloat(const wchar_t* lpText, float& fValue);
    // Drops the command word and reads "%f": the value, or the default.
    static float FloatArgument(SConsoleCall& k, float fDefault);
    // Two floats "%f %f": each read one is stored. The number read.
    static int ScanTwoFloats(const wchar_t* lpText, float& fA, float& fB);

    // ---- Reach into the game -----------------------------------------------------
    static CKyrClient_Client* Client(SConsoleCall& k);
    // Walks from the scene to the client to the world and gives null at the first link that is
    // absent. A non-null result therefore proves that the scene and the client exist too. Nothing
    // is cached: each call asks the client again, so a handler that may have changed the world
    // should call this again and not keep an older pointer.
    static CKyr_World* World(SConsoleCall& k); // null without client or initialised world
    // Asks World first, so the result is null while the world is not initialised, whatever entity
    // the scene may hold. With a world present it passes on what the scene's GetPlayerEntity
    // returns.
    static CKyr_DynamicEntity* Player(SConsoleCall& k);
    // A white line on the scene console.
    static void Reply(SConsoleCall& k, const wchar_t* lpFormat, ...);

// Uses only the name and ignores the word: X(L"/fov", Fov) becomes static Result
// OnFov(SConsoleCall& k);. The name therefore has to be a valid end of an identifier and has to
// differ from row to row.
#define KYR_CONSOLE_HANDLER(word, name) static Result On##name(SConsoleCall& k);
    // Expands the same list that fills the table in game_console_commands.cpp, so a row cannot
    // have a table entry without a declaration. The table takes the address of each function, so a
    // handler that is declared here but defined nowhere fails at link time and not when its word
    // is typed.
    KYR_CONSOLE_COMMANDS(KYR_CONSOLE_HANDLER)
#undef KYR_CONSOLE_HANDLER

private:
    // This and the private functions after it take the same SConsoleCall as the handlers and so
    // share its editable line: a word the handler has already dropped is gone for them as well.
    // They return a Result, which lets a handler return their outcome directly.
    static Result _Explosions(SConsoleCall& k, int iMaterial);
    static Result _Change(SConsoleCall& k, const wchar_t* lpCreature);
    static Result _Activate(SConsoleCall& k, const wchar_t* lpName);
    static Result _Shortcut(SConsoleCall& k, const wchar_t* lpName);
    static Result _MediaPlayer(SConsoleCall& k, unsigned long dwCommand);
    static Result _LevelUp(SConsoleCall& k, int iExperience, int bBoost);
    static Result _LoadMap(SConsoleCall& k, const wchar_t* lpFolder);
};
