// CScene_Game: top-level scene 2 of the game, the screen of play. It owns the
// 38 window scenes of play (panels and HUD pieces, each bound to one tree of
// "gamedata\kyr\guiscripts\game\" on the scene's desktop window), forwards the
// engine's calls to them, drives the game client (which owns the world)
// through the system data, and owns the resources its own handlers use.
//
// Sources:
//   game_scene_game.cpp           construction, Create, the window table,
//                                 binding, Activate, keys, the forwarded slots
//   game_scene_game_save.cpp      the save-game file (_SaveGame, _LoadGame)
//   game_scene_game_movetime.cpp  the frame (MoveTime, _ThrottleStreaming)
//   game_scene_game_input.cpp     the desktop's messages and the key actions
//   game_scene_game_quicksave.cpp quick save and quick load
//   game_scene_game_messages.cpp  HandleMessage (the windows' and the client's)
//   game_scene_game_items.cpp     the held item, placement, equipment, take-all
//   game_scene_game_crafting.cpp  crafting from recipes
//   game_scene_game_itemuse.cpp   item use and the item functions
//   game_scene_game_tooltips.cpp  item tooltips and the streaming indicator
//   (game_scene_game_items.h holds the helpers these four share)
//   game_scene_game_render.cpp    the graphics passes, the hit overlay, the
//                                 icons, the debug display and the tip box
//   game_scene_game_console*.cpp  the developer console (game_console_commands.h)
//
// The window table (KYR_GAME_WINDOWS below) is the one list of the windows:
// construction order, the owning pointers, the layouts with the identifiers
// of their root windows, the typed accessors. "Every window" means the 38 in
// table order. A window is shown by its Activate (0, null) and hidden by its
// Deactivate (0, null). Trees are loaded in identifier order 0 ... 35; a tree
// that does not load leaves its window unbound (InitGui with null).
//
// Lifetime: constructed by the system object with the other top-level
// scenes; Create when the engine adds it; the system data with system
// message 0; Destroy at the engine's teardown, after the system data is gone
// (so Destroy and the destructor touch no system data). The scene's
// operations of input, messages, items, spells, drawing and the console are
// declared here and answer their "nothing done" value until their own
// sources hold them.
//
// Main thread only.
#pragma once

#include "game_paramdisplay.h"
#include "game_scene_window.h"
#include "game_spell_visuals.h"

#include "game_audio_ambient.h"

#include "ulmex_physics_system.h"

#include "core_audio_sound.h"
#include "core_graphics_formattedtext.h"
#include "core_graphics_material.h"
#include "core_math_vectorspace.h"
#include "core_templates.h"
#include "core_templates_resourcemanager.h"

#include <string>
#include <vector>

class CDataBase_CreatureData;
class CDataBase_Effect;
class CDataBase_Rules;
class CKyr_Entity_Effect;
class CSys_DataNode;
struct SDestructionData;
template <class T> class TGraph;
template <class T> class TNode;
class CDataBase_ItemInstance;
class CFile_IOCallback;
class CG_Window;
struct SMouseInput;
class CKyrClient_Client;
class CKyr_DynamicEntity;
class CKyr_World;
class CSys_String;
class CSys_Streamer;
class CMath_Color;
struct SDynamicEntityMoveTimeData;
struct SKyr_AttackResult;

class CScene_BugReport;
class CScene_Bestiary;
class CScene_Character;
class CScene_Chat;
class CScene_Confirm;
class CScene_ConfirmEx;
class CScene_Console;
class CScene_Conversation;
class CScene_CreatureDisplay;
class CScene_Defeated;
class CScene_Gods;
class CScene_Inventory;
class CScene_ItemTooltip;
class CScene_Journal;
class CScene_LegendaryItems;
class CScene_LoadGame;
class CScene_Map;
class CScene_MiniMap;
class CScene_Options;
class CScene_PickUp;
class CScene_PlayerHouse;
class CScene_PortraitBar;
class CScene_Puzzle_A;
class CScene_Puzzle_B;
class CScene_QuestLog;
class CScene_Reputation;
class CScene_SaveGame;
class CScene_Skillbar;
class CScene_Skills;
class CScene_Spellbook;
class CScene_Store;
class CScene_Teleport;
class CScene_TextDisplay;
class CScene_Time;
class CScene_Toolbar;
class CScene_Tooltip;
class CScene_TooltipWindow;
class CScene_Unlock;

// The window table: X (name, class, layout under the game's tree folder or
// null, identifier of the layout's root window or NoTree).
#define KYR_GAME_WINDOWS(X)                                                                                            \
    X(Map, CScene_Map, L"map_b.guiscript", 9)                                                                          \
    X(Journal, CScene_Journal, L"achievements.guiscript", 10)                                                          \
    X(BugReport, CScene_BugReport, L"bug_report.guiscript", 5)                                                         \
    X(Character, CScene_Character, L"character_new.guiscript", 6)                                                      \
    X(Inventory, CScene_Inventory, L"equipment_new.guiscript", 7)                                                      \
    X(PickUp, CScene_PickUp, L"pick_up.guiscript", 8)                                                                  \
    X(Spellbook, CScene_Spellbook, L"spellbook\\spellbook.guiscript", 18)                                              \
    X(Chat, CScene_Chat, L"chat.guiscript", 4)                                                                         \
    X(Toolbar, CScene_Toolbar, L"toolbar.guiscript", 0)                                                                \
    X(MiniMap, CScene_MiniMap, L"minimap_toolbar.guiscript", 3)                                                        \
    X(PortraitBar, CScene_PortraitBar, L"portrait_bar.guiscript", 1)                                                   \
    X(Tooltip, CScene_Tooltip, L"tooltip_button.guiscript", 11)                                                        \
    X(TooltipWindow, CScene_TooltipWindow, L"tooltip_window.guiscript", 12)                                            \
    X(Options, CScene_Options, L"options_b.guiscript", 13)                                                             \
    X(Reputation, CScene_Reputation, L"reputation.guiscript", 14)                                                      \
    X(Store, CScene_Store, L"store.guiscript", 15)                                                                     \
    X(Skills, CScene_Skills, L"skills.guiscript", 2)                                                                   \
    X(TextDisplay, CScene_TextDisplay, L"text_display.guiscript", 16)                                                  \
    X(Skillbar, CScene_Skillbar, L"skill_bar.guiscript", 17)                                                           \
    X(Console, CScene_Console, L"console.guiscript", 19)                                                               \
    X(QuestLog, CScene_QuestLog, L"quest_log.guiscript", 20)                                                           \
    X(Conversation, CScene_Conversation, L"conversation_ex.guiscript", 21)                                             \
    X(Bestiary, CScene_Bestiary, L"bestiary.guiscript", 22)                                                            \
    X(Confirm, CScene_Confirm, L"confirm_panel.guiscript", 23)                                                         \
    X(ConfirmEx, CScene_ConfirmEx, L"confirm_edit.guiscript", 24)                                                      \
    X(LoadGame, CScene_LoadGame, L"load_game.guiscript", 25)                                                           \
    X(SaveGame, CScene_SaveGame, L"save_game.guiscript", 26)                                                           \
    X(Time, CScene_Time, L"watch.guiscript", 27)                                                                       \
    X(LegendaryItems, CScene_LegendaryItems, L"legendary_items.guiscript", 28)                                         \
    X(Defeated, CScene_Defeated, L"defeated.guiscript", 29)                                                            \
    X(CreatureDisplay, CScene_CreatureDisplay, L"enemy_bar.guiscript", 30)                                             \
    X(Gods, CScene_Gods, L"gods.guiscript", 31)                                                                        \
    X(Puzzle_A, CScene_Puzzle_A, L"puzzle_a.guiscript", 32)                                                            \
    X(Puzzle_B, CScene_Puzzle_B, nullptr, CScene_Game::NoTree)                                                         \
    X(Unlock, CScene_Unlock, L"unlock.guiscript", 33)                                                                  \
    X(PlayerHouse, CScene_PlayerHouse, L"playerhouse.guiscript", 34)                                                   \
    X(Teleport, CScene_Teleport, L"teleport.guiscript", 35)                                                            \
    X(ItemTooltip, CScene_ItemTooltip, nullptr, CScene_Game::NoTree)

class CScene_Game : public CScene_Window
{
    friend class CGameConsole; // the developer console (game_console_commands.h)

public:
    typedef TResourceManager<CGraphics_Texture>::THandleR TextureRef;
    typedef TResourceManager<CGraphics_Font>::THandleR FontRef;
    typedef TResourceManager<CGraphics_Material>::THandleR MaterialRef;

    enum : unsigned long
    {
        NoTree = 0xFFFFFFFF,
        NoSlot = 0xFFFFFFFF,
        NumTrees = 36,
        NumExplosionMaterials = 10,
        NumShockwaveMaterials = 7,
        NumSpellSchools = 7,
        NumSpellVariants = 5,
        NumSpellSounds = NumSpellSchools * NumSpellVariants,
        NumWardEndSounds = 6,
        NumFemaleMoans = 16,
        NumMaleMoans = 19,
        NumMoans = NumFemaleMoans + NumMaleMoans,
        NumTexts = 13,
        NumSkillNames = 37,
        Priority = 3,
        // Texture request flags.
        Flag_KeepInMemory = 1024,
        Flag_Cursor = 32,
        // Creature request flag: load even when present.
        Flag_Reload = 256,
    };

    // The windows' indices in table order.
    enum EWindow : unsigned long
    {
#define KYR_GAME_WINDOW_INDEX(name, cls, layout, id) Win_##name,
        KYR_GAME_WINDOWS(KYR_GAME_WINDOW_INDEX)
#undef KYR_GAME_WINDOW_INDEX
            NumWindows
    };

    // One row of the window table (without the class).
    struct SWindowInfo
    {
        const wchar_t* lpName;   // the class name
        const wchar_t* lpLayout; // under "gamedata\kyr\guiscripts\game\", or null
        unsigned long dwTreeID;  // the root window's identifier, or NoTree
    };
    static const SWindowInfo& GetWindowInfo(unsigned long dwWindow);
    // The layout's full path (the tree folder + layout).
    static std::wstring GetLayoutPath(unsigned long dwWindow);
    // The folder of the trees, "gamedata\kyr\guiscripts\game\"; tests
    // point it at a folder of their own (null: back to the game's).
    static const wchar_t* GetTreeFolder();
    static void SetTreeFolderForTests(const wchar_t* lpFolder);
    // The window whose tree has that identifier, or NumWindows.
    static unsigned long GetWindowOfTree(unsigned long dwTreeID);

    // The language keys Create looks up under "game\game_ex\", in order.
    enum ETexts : unsigned long
    {
        Text_GainedExperience,
        Text_GainedLevel,
        Text_AttackSuccessful,
        Text_AttackFailed,
        Text_AttackCalculations,
        Text_CombatKill,
        Text_LoadingMap,
        Text_LoadingSaveGame,
        Text_SavingSaveGame,
        Text_Fps,
        Text_Streaming,
        Text_Streamed,
        Text_File,
    };
    static const wchar_t* GetTextKey(unsigned long dwText);

    // The members at their initial values, then the 38 windows in table order
    // (each announced to the allocation tracker under "game_scene_game" and
    // counted). Touches no engine service.
    CScene_Game();
    // Deletes the windows in table order (withdrawn and uncounted), then the
    // members (sound arrays, physics, ambient sets, displays, handles).
    ~CScene_Game() override;

    // ---- Scene slots (game_scene_game.cpp) -----------------------------------
    // The resources, the windows' initialisation and links, the trees, the
    // displays, the ambient sets and the moans, in that order. Always 1.
    Result Create() override;
    // Empties the ambient sets, every window's Destroy, the physics system. 1.
    Result Destroy() override;
    // Lets go of what the windows hold of the world (the bestiary's page):
    // the program deletes the world before it destroys its scenes.
    void ReleaseWorldResources();
    // data: the path of a save to load, or null; param 1 enters play (the HUD
    // shown, the settings applied). Starts with no key held
    // (ReleaseHeldInput). 1.
    Result Activate(DWORD dwParam, void* lpData) override;
    // No mouse button, movement or camera key held, the camera still, the
    // streaming throttle open.
    void ReleaseHeldInput();
    Result Deactivate(DWORD, void*) override { return Res_Ok; }
    // Type 0: the system data, forwarded to every window, then the scene's
    // physics system to the system data. Other types: 0, nothing changed.
    Result HandleSystemMessage(DWORD dwType, DWORD dwParam, void* lpData) override;
    // 0 when the key was consumed, 1 when it may go on (see the source).
    GuiResult ProcessKeyboardInput(HWND hWindow, DWORD dwKey, int dDown) override;
    Result Analyze() override;
    Result RenderAudio(DWORD dwPass, DWORD dwFlags, void* lpData) override;
    // The client first (when the system data holds one), then every window.
    Result Invalidate() override;
    Result Restore() override;
    // The client's world view, then the windows that draw themselves.
    Result RenderGraphics(DWORD dwPass, DWORD dwFlags, void* lpData) override;
    // The client's answer: its world view comes first in pass 0.
    int FillsSceneTargets() override;
    // In play, with both final-pass materials ready: pass 1 draws the
    // chain's picture, opaque, over the whole view (and clears the view's
    // colour itself should it draw no final pass in that frame after all).
    int CoversBackBuffer() override;
    Result RenderTooltip(CG_Window* lpWindow, float fTime) override;
    // The client's and the windows' messages (nothing done yet). 1.
    Result HandleMessage(CSys_NodeObject* lpSender, unsigned long dwType, unsigned long dwParam, void* lpData) override;
    using CScene_Window::HandleMessage;

    // ---- Frame (game_scene_game_movetime.cpp) --------------------------------
    // One 16 ms tick of play. Always 1.
    Result MoveTime(float fStep, DWORD dwTick) override;
    // The streaming throttle of the tick's end with its loading callback and
    // state (0 running, 1 throttled): paints the loading screen and waits
    // 200 ms while throttled. The backlog it saw (capped at 1500).
    unsigned long _ThrottleStreaming(CFile_IOCallback& kCallback, unsigned long& dwState);
    // The ambient set for a camera x and hour: 2 dungeon (x > 1536), else 0
    // day (5 <= hour <= 20) or 1 night.
    static unsigned long ChooseAmbientSet(float fCameraX, float fHour);
    // The autosave threshold in seconds for an "autosave_interval" value.
    static float GetAutosaveThreshold(unsigned long dwInterval);
    // The defeated screen was shown for the current death (one value for the
    // process); tests reset it.
    static int& DefeatedShown();

    // ---- Windows and binding (game_scene_game.cpp) ---------------------------
    // Installs the desktop callback, makes the desktop the default keyboard
    // window, loads the trees in identifier order and binds every window. 1.
    Result _LoadWindowScripts(CG_Window* lpDesktopWindow);
    // Hides the 38 windows in table order. 1.
    Result _DeactivateAllWindows();
    // Hides the desktop children with the identifiers 2 ... 36 that exist;
    // 0 without a desktop, else 1.
    Result _CloseAllPanels();
    // The desktop's messages (the desktop's callback finds the scene as its
    // private data). Unprocessed until the desktop's input is built.
    GuiResult GuiMessageCallback(CG_Window* lpReceiver, CG_Window* lpControl, unsigned long dwMessage,
                                 unsigned long dwParam, void* lpData) override;
    // 1 for a button press or release that came up to the desktop from one
    // of its own windows (a panel or a HUD window under the pointer took
    // it): it takes no mouse focus and never reaches the world.
    int IsButtonTakenByGui(CG_Window* lpControl, unsigned long dwMessage) const;

    // ---- Save-game file (game_scene_game_save.cpp) ---------------------------
    // Writes the running game to lpPath (replacing it only when every write
    // and the close succeeded) and then its thumbnail. 1 on success; 0
    // without system data or client, or when the file could not be written
    // (the old file and thumbnail stay).
    int _SaveGame(const wchar_t* lpName, const wchar_t* lpPath);
    // Applies a save to the running world. 0 with the game untouched without
    // system data, client, player entity or creature data, or when the file
    // cannot be read or fails the save checks; else 1.
    int _LoadGame(const wchar_t* lpPath);

    // ---- Desktop input and key actions (game_scene_game_input.cpp) ---------
    // Places the HUD's children for a view of w x h (halves floored; a
    // missing child is skipped).
    void LayoutHud(float w, float h);
    // Toggles a panel: hidden when visible; else brought to the front, shown
    // and (bPlace) placed at (x, y). 1 shown, 0 hidden, -1 without window.
    int TogglePanel(unsigned long dwWindow, int bPlace, float x, float y);
    // "screenshots\screenshot_HH_MM_SS__DD_MM_YYYY.png" of the names' time.
    static std::wstring MakeScreenshotPath();

    // ---- Messages (game_scene_game_messages.cpp) -----------------------------
    // The skill's key under "game\game_ex\skillspanel_" (0 ... 36), or null.
    static const wchar_t* GetSkillKey(unsigned long dwSkill);
    // The language's text of the key, or "" without one.
    const wchar_t* LanguageText(const wchar_t* lpKey) const;

    // ---- World reports (game_scene_game_reports.cpp) --------------------------
    // Fills lpBuffer from the language text lpText as a format only when its
    // conversions are exactly lpExpected ("s" a string, "u" an integer, in
    // order; "%%" none); else the text as it stands ("%%" as "%") with one
    // log line per key. The characters written (cut at dwCapacity - 1).
    static unsigned long FormatChecked(wchar_t* lpBuffer, unsigned long dwCapacity, const wchar_t* lpKey,
                                       const wchar_t* lpText, const wchar_t* lpExpected, ...);
    // The creature's name through the language (the raw name when the key's
    // text starts with "~"); "" without creature data.
    std::wstring CreatureName(CKyr_DynamicEntity* lpEntity) const;
    // The casting flash at the vector space; the effect entity or null.
    CKyr_DynamicEntity* _SpawnCastingFlash(CKyr_World* lpWorld, const CMath_VectorSpace& kAt);
    // The kill counter of a creature type 0 ... 7, of a main-hand item
    // template, and the title of an achievement; NoSlot for none.
    static unsigned long GetKillAchievement(int iCreatureType);
    static unsigned long GetWeaponAchievement(unsigned long dwItemTemplate);
    static unsigned long GetAchievementTitle(unsigned long dwAchievement);

    // ---- Quick save and load (game_scene_game_quicksave.cpp) ---------------
    // The quick saves kept for a "numquicksaves" value (1 ... 5: 3, 5, 10,
    // 15, 20; any other: 100000).
    static unsigned long GetQuickSavesKept(unsigned long dwSetting);
    // The quick saves under "save\kyr", newest first (paths relative to the
    // working folder); the sort's comparisons when asked for.
    static std::vector<std::wstring> ListQuickSaves(unsigned long* lpComparisons);
    // The local time that the autosave, quick-save and screenshot names
    // carry; tests fix it (null: the clock again).
    static SYSTEMTIME GetLocalTimeForNames();
    static void SetLocalTimeForTests(const SYSTEMTIME* lpTime);

    // ---- Scene rendering (game_scene_game_render.cpp) --------------------------
    // One text of the debug display or the console lines as drawn: position,
    // font flag word, packed colour and the text.
    struct SDrawnText
    {
        float x, y;
        unsigned long dwFlags;
        unsigned long dwColour;
        std::wstring kText;
    };
    // The streamer's outstanding work as the wait counts it: queued requests
    // (every priority list) and streamed-list buffers.
    static void GetStreamerBacklog(CSys_Streamer* lpStreamer, unsigned long& dwQueued, unsigned long& dwStreamed);
    // The loading screen's record while the world waits for the streamer:
    // begun, with d = max(0, 500 - outstanding) as "%d/%d" of d and 500,
    // the step progress d x 0.002, current step 5 and no step count.
    static void FillStreamerWait(CFile_IOCallback& kCallback, unsigned long dwOutstanding);
    // The memory display's rows from the current process; 0 when the process
    // or its counters cannot be read (the display is then left out).
    int UpdateMemoryDisplay();
    // Tests: the process counters fail (1) or are read again (0).
    static void SetMemoryCountersFailForTests(int bFail);
    // The resources display's four counters from the texture and model
    // managers (live entries and their known byte sizes).
    void UpdateResourceCounters();

    // ---- Spell casting (game_scene_game_spells.cpp) -----------------------------
    // Casts the spell item (category 30): 0 with nothing paid or changed
    // without player or creature data, when the rules cannot resolve it, for
    // an area above 2, without the faith, cursed with curse 5, while the
    // global or the area's cooldown runs, or (area 1) without a target in
    // reach (20); else pays, raises the use count, plays the casting visuals
    // and delivers the spell: on the caster (aura and effect), six missiles
    // at the target, or a ward. Res_Ok when cast.
    Result _CastSpell(CDataBase_ItemInstance* lpSpell);
    // The faith a spell costs at a level: its rune links (category 33, not
    // 0xFFFFFFFF) summed through the rules' multipliers.
    static float GetSpellFaithCost(CDataBase_Rules& kRules, const CDataBase_ItemInstance& kSpell,
                                   unsigned long dwLevel);
    // 1 when the player may cast a spell of the area at the cost now.
    int CanCastSpell(CKyr_DynamicEntity* lpPlayer, unsigned long dwArea, int iCost);
    // A copy of the effect on the entity (its destruction flag cleared); a
    // fear sub-effect (type 38) adds the effect's time to the AI attack
    // timer. Res_Error without a record.
    Result _ApplySpellEffect(CKyr_World* lpWorld, unsigned long long qwID, CDataBase_Effect* lpEffect);
    // Six missiles from the graph at i x 2 pi / 6 around the vertical, 1.5
    // above the vector space; only the first carries the effect. The number
    // is CSpellVisuals::MakeMissileNumber (level, row). 0 without a target.
    int _LaunchSpellMissiles(unsigned long long qwTarget, TGraph<CSys_DataNode>& kGraph, CKyr_World* lpWorld,
                             const CMath_VectorSpace& kSpace, CDataBase_Effect* lpEffect,
                             const SDestructionData& kData, unsigned long dwNumber);
    // The ward entity at the vector space for the life, its number the row.
    Result _CreateSpellWard(TGraph<CSys_DataNode>& kGraph, CKyr_World* lpWorld, const CMath_VectorSpace& kSpace,
                            CDataBase_Effect* lpEffect, float fLife, unsigned long dwRow);
    // Turns the missile's axes towards the point; Res_Error with the axes
    // kept when the point is the missile's position or straight above or
    // below it.
    Result _AimSpellMissile(CMath_VectorSpace& kMissile, const CMath_Vector3& vPoint);
    // One tick of a missile's flight (see the source); 1, 0 without client.
    int _MoveSpellMissile(SDynamicEntityMoveTimeData& kData);
    // The impact visuals of a missile: awareness, onhit, the explosion
    // sound, the burst (level 9 and above), debris, explosions, shockwave.
    Result _OnSpellMissileImpact(SDynamicEntityMoveTimeData& kData);
    // 24 entities of the row's missile flying out flat from the position.
    Result _SpawnSpellBurst(CKyr_World* lpWorld, const CMath_Vector3& vPosition, unsigned long dwRow);
    // The ward-end sound of the ward's row (a ... f); Res_Error for none.
    Result _PlayWardEndSound(CKyr_DynamicEntity* lpWard);

    // ---- Built by the later in-game sources (nothing done yet) ---------------
    int ExecuteKeyAction(unsigned long dwAction, void* lpData);
    Result ExecuteConsoleCommand(const wchar_t* lpLine);
    int _CloseTopPanel();
    Result _QuickSaveGame();
    Result _QuickLoadGame();
    Result _PickOrPlaceItem(unsigned long dwIndex, unsigned long dwKind);
    Result _UseItem(unsigned long dwIndex, unsigned long dwKind);
    Result _EquipItem(unsigned long dwIndex, unsigned long dwKind, unsigned long dwSlot);
    Result _TakeAllLoot();
    Result _UpdateMouseOverItem();
    int _CanPlaceItem(CDataBase_ItemInstance* lpItem, unsigned long dwIndex, unsigned long dwKind);
    unsigned long _FindFreeBagSlot();
    unsigned long _FindStackSlot(unsigned long dwTemplate, unsigned long dwVariation, unsigned long dwMaterial,
                                 unsigned long dwSpecial);
    Result _ExecuteItemFunction(CDataBase_ItemInstance* lpItem);
    int _CraftItem(CDataBase_ItemInstance* lpRecipe, unsigned long dwVariation);
    Result _RenderConsoleLines();
    int _RenderItemTooltip();
    int _RenderStreamingIndicator();

    // ---- Accessors -------------------------------------------------------------
    CScene_Window* GetWindowScene(unsigned long dwWindow) const
    {
        return dwWindow < NumWindows ? lpWindowScenes[dwWindow] : nullptr;
    }
#define KYR_GAME_WINDOW_ACCESSOR(name, cls, layout, id) cls* Get##name() const;
    KYR_GAME_WINDOWS(KYR_GAME_WINDOW_ACCESSOR)
#undef KYR_GAME_WINDOW_ACCESSOR
    // The system data's client, or null.
    CKyrClient_Client* GetClient() const;
    // The player's dynamic entity (ControlledEntityID in the level), or null.
    CKyr_DynamicEntity* GetPlayerEntity() const;
    CPhysics_System* GetPhysics() { return &kPhysics; }
    CAudio_Ambient* GetAmbient(unsigned long dwSet) { return dwSet < 3 ? &kAmbients[dwSet] : nullptr; }
    CSys_String* GetText(unsigned long dwText) const { return dwText < NumTexts ? lpTexts[dwText] : nullptr; }
    CAudio_Sound* GetMoan(unsigned long dwIndex) const { return dwIndex < NumMoans ? lpMoans[dwIndex] : nullptr; }
    CGraphics_ParamDisplay& GetResourcesDisplay() { return kResourcesDisplay; }
    CGraphics_ParamDisplay& GetMemoryDisplay() { return kMemoryDisplay; }

    // ---- Members, in the scene's order ------------------------------------------
    FontRef hConsoleFont;
    FontRef hTextFont;
    TextureRef hGuiTexture;
    TextureRef hItemsTexture;
    TextureRef hWhiteTexture;
    TextureRef hSkyTexture;
    TextureRef hParticleAtlas;
    TextureRef hCooldownTexture;
    TextureRef hBloodOverlayTexture;
    float fBloodOverlayTime;
    MaterialRef hPostProcessMaterials[2]; // default, underwater
    MaterialRef hExplosionMaterials[NumExplosionMaterials];
    MaterialRef hShockwaveMaterials[NumShockwaveMaterials];
    int bMovementFlags[6]; // left, right, forward, backward, up, down
    CScene_Window* lpWindowScenes[NumWindows]; // owned
    CGraphics_FormattedText kFormattedText;
    unsigned long dwHeldItemIndex;
    unsigned long dwHeldItemKind;
    unsigned long dwMouseOverItemIndex;
    unsigned long dwMouseOverItemKind;
    TextureRef hMoveCursor;
    CAudio_Sound* lpPickUpClick; // the sound tree's
    CAudio_Sound* lpCraftSound;  // the sound tree's
    CGraphics_ParamDisplay kResourcesDisplay;
    CGraphics_ParamDisplay kMemoryDisplay;
    float fDefeatedDelay;
    int bCameraKeys[6]; // zoom in, zoom out, rotate left, rotate right, roll left, roll right
    float fCameraZoomSpeed;
    float fCameraYawSpeed;
    float fCameraRollSpeed;
    CAudio_Ambient kAmbients[3]; // day, night, dungeon
    CPhysics_System kPhysics;
    TArray<CAudio_Sound> kCastingSounds;   // 5 x school + variant
    TArray<CAudio_Sound> kExplosionSounds; // 5 x school + variant
    CSys_String* lpTexts[NumTexts];        // the language's; null when missing
    unsigned long dwStreamingThrottle;
    CAudio_Sound* lpMoans[NumMoans]; // 16 female, then 19 male; the sound tree's
    TArray<CAudio_Sound> kWardEndSounds;
    int bLeftButtonDown;
    int bRightButtonDown;
    // The last left press the view took (it walks the player), told in the
    // log line of a panel that closed because he moved away.
    wchar_t szLastViewPress[192];
    int bHudHiddenForCutscene;
    // Scene rendering: the statistics switch ("/stats", "/nostats"), the
    // resources display's counters, the window the tip box was laid out for
    // (the cache key) and, for tests, a recorder of every drawn debug text.
    int bStatistics;
    unsigned long dwActiveTextures;
    unsigned long long qwTextureMemory;
    unsigned long dwActiveModels;
    unsigned long long qwModelMemory;
    CG_Window* lpTooltipWindow;
    std::vector<SDrawnText>* lpTextRecord;
    // When the displays' counters were last read (at most every 250 ms) and
    // whether the memory counters could be read then.
    unsigned long dwCountersReadAt;
    int bCountersRead;
    int bMemoryRead;

protected:
    // Create's steps.
    void _CreateFonts();
    void _CreateTextures();
    void _CreateMaterials();
    void _CreateSounds();
    void _CreateTexts();
    void _CreateSpellSounds();
    void _InitializeWindows();
    void _LinkWindows();
    void _CreateDisplays();
    void _CreateMoans();
    // The passes' steps (game_scene_game_render.cpp).
    int _RenderStreamerWait(DWORD dwPass, void* lpData);
    void _RenderPostProcessing();
    void _ClearViewWithoutFinalPass();
    void _RenderPass2();
    void _RenderHelperTargets();
    void _RenderIcons();
    void _RenderDebugDisplay();
    void _RenderDebugStatistics(CGraphics_Font* lpFont, float V, float H);
    void _RenderDebugCounters(CGraphics_Font* lpFont, float V, float H, float& y0);
    void _RenderDebugStreamer(CGraphics_Font* lpFont, float V, float H, float y0);
    void _RenderDebugDisplays();
    // One text with the font (begun) at (x, y) in the flag word and colour;
    // recorded when a recorder is set.
    void _DrawText(CGraphics_Font* lpFont, float x, float y, unsigned long dwFlags, const CMath_Color& kColour,
                   const wchar_t* lpText);
    // The same text black at (x + d, y + d), then yellow at (x, y).
    void _DrawShadowed(CGraphics_Font* lpFont, float x, float y, float d, unsigned long dwFlags, const wchar_t* lpText);
    // The cast's steps (game_scene_game_spells.cpp).
    void _CastSpellVisuals(CKyr_DynamicEntity* lpPlayer, const CSpellVisuals::SChoice& k, unsigned long dwLevel);
    void _CastAtTarget(CKyr_DynamicEntity* lpPlayer, unsigned long dwRow, unsigned long dwLevel,
                       CDataBase_Effect& kEffect);
    void _CastWard(CKyr_DynamicEntity* lpPlayer, unsigned long dwRow, CDataBase_Effect& kEffect);
    TNode<CKyr_Entity_Effect>* _AddSpellEffectRecord(CKyr_World* lpWorld, unsigned long long qwID,
                                                     const CDataBase_Effect& kEffect);
    void _MissileImpact(CKyr_DynamicEntity* m, CKyr_DynamicEntity* t, const CMath_Vector3& vAim, int bWall,
                        SDynamicEntityMoveTimeData& kData);
    void _KnockBack(CKyr_DynamicEntity* t, unsigned long dwLevel);
    unsigned long _SpawnDebris(CKyr_DynamicEntity* m, const CMath_VectorSpace& vsRoot, unsigned long dwRow);
    // Binds the skill bar's window as the scene does it itself.
    void _BindSkillbar(CG_Window* lpTree);
    // The HUD that play starts with (toolbar, portrait bar, mini-map, text
    // display, console, tip button).
    void _ShowPlayHud();
    // The tick's steps (game_scene_game_movetime.cpp).
    void _MoveTime_Autosave();
    int _MoveTime_Remote(float fStep);
    void _MoveTime_Camera();
    void _MoveTime_Panels(CKyr_DynamicEntity* lpPlayer);
    void _MoveTime_Death(float fStep, CKyr_DynamicEntity* lpPlayer);
    void _MoveTime_Cutscene();
    // The desktop's input steps (game_scene_game_input.cpp).
    GuiResult _PassMouse(CG_Window* lpReceiver, CG_Window* lpControl, unsigned long dwMessage, unsigned long dwParam,
                         void* lpData);
    GuiResult _OnDesktopKey(unsigned long dwKey);
    // Keeps szLastViewPress: the press's place, its sender, the window the
    // GUI has under the pointer and the mouse focus.
    void _NoteViewPress(const CG_Window* lpControl, const SMouseInput* lpMouse);
    // "the view" (the desktop), "nothing" or the window's type and box, for
    // a log line; always terminated.
    void _DescribeWindow(const CG_Window* w, wchar_t* lpText, size_t dwSize) const;
    void _DrawWeapon(CDataBase_CreatureData* lpData, const int* lpWanted);
    int _Taunt(CKyr_DynamicEntity* lpPlayer, CDataBase_CreatureData* lpData);
    void _Regenerate();
    void _ToggleOptions();
    void _TogglePanelAction(unsigned long dwAction);
    void _ToolbarAction(unsigned long dwAction);
    // The message handler's steps (game_scene_game_messages.cpp).
    void WriteConsole(const wchar_t* lpFormat, const wchar_t* lpFirst, const wchar_t* lpSecond = nullptr);
    void _ShowTips();
    void _OpenAt(unsigned long dwWindow, unsigned long dwParam, void* lpData, float x, float y);
    void _OpenBesideInventory(unsigned long dwWindow, unsigned long dwParam, void* lpData, int bOnlyHidden);
    void _OnItemClick(void* lpData);
    void _OnLoadChosen(const wchar_t* lpPath);
    void _OnSaveChosen(const wchar_t* lpData);
    void _OnDefeatedChoice(unsigned long dwType);
    void _OnWindowMessage(CSys_NodeObject* lpSender, unsigned long t, unsigned long p, void* lpData);
    void _OnDialogMessage(CSys_NodeObject* lpSender, unsigned long t, unsigned long p, void* lpData);
    void _OnMapChange(const wchar_t* lpMap);
    void _OnClientMessage(unsigned long t, unsigned long p, void* lpData);
    void _OnExperience(unsigned long dwGained);
    // The two names (given) coloured by who attacks.
    void _NamesOf(const SKyr_AttackResult& r, CKyr_DynamicEntity* lpColourBy, std::wstring& kAttacker,
                  std::wstring& kDefender) const;
    void _PlayMoan(CKyr_DynamicEntity* lpDefender);
    void _OnCombatLog(const SKyr_AttackResult& r);
    void _OnKill(const SKyr_AttackResult& r);
    void _SpawnDeathVisuals(CKyr_DynamicEntity* lpVictim);
    void _OnAchievement(unsigned long dwAchievement);
    void _OnItemName(const wchar_t* lpFormat, const wchar_t* lpKey, void* lpItem);
    // 1 when the window's GUI window exists and is not visible.
    int IsWindowHidden(unsigned long dwWindow) const;
    // Shows or hides a window of the table (nothing without the scene).
    void ShowWindow(unsigned long dwWindow);
    void HideWindow(unsigned long dwWindow);
    // 1 when the window's GUI window exists and is visible.
    int IsWindowVisible(unsigned long dwWindow) const;
};
