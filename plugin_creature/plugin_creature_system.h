// CPluginSystem of the creature designer plug-in ("Creature Designer
// PlugIn"). A creature is edited as four node graphs, one per tab page of
// the tool window (design, logic, animation tree, destruction tree; a fifth
// page is left for the item database viewer), and stored as a ".creature"
// file of four keyword blocks that the game's creature reader loads. After
// every change the game's creature definition is rebuilt from the graphs and
// the 3D view shows it in the preview level (CLevel), standing on a grey
// grid and playing "idle" with its sounds, with the viewport size, the frame
// rate and the creature's name written on top.
//
// Sections of the code: plugin_creature_system.cpp (construction,
// Initialize, the tool window, the 3D view's input, MoveTime and Render),
// plugin_creature_file.cpp (load, save, rebuild, UpdateCreature, "Pick Style
// Color"), plugin_creature_pages.cpp (the four graph pages, icons, drops,
// node upgrades, "Generate Bones"), plugin_creature_localize.cpp ("Localize
// Creature Strings"), plugin_creature_items.cpp (the item database viewer's
// page, menus, item table, painter, counts and spreadsheet export),
// plugin_creature_droptable.cpp (its modifier and creature drop tables).
//
// Files: "config\plugin_creature.txt" (the settings tree: read at
// construction, never used, written back byte for byte at destruction), the
// page templates "plugins\plugin_creature\nwinitdata_*.nwscript", the item
// atlas "textures\kyr\items.tga" (cells of 64 x 64, 32 to a row when drawn on
// nodes).
//
// Everything runs on the editor's main thread. Not copyable.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "kyr_editor_plugin_interface.h"
#include "plugin_creature_level.h"

#include "ulmex_kyr_environment.h"
#include "ulmex_kyr_render_flares.h"
#include "ulmex_kyr_render_lightmapper.h"
#include "ulmex_kyr_rules.h"

#include "core_graphics_camera.h"
#include "core_graphics_navigator.h"
#include "core_gui_bitmap.h"
#include "core_gui_grid.h"
#include "core_gui_nodeworkspace.h"
#include "core_math_vectorspace.h"
#include "core_system_keys.h"
#include "core_system_language.h"
#include "core_system_string.h"

class CGui_Grid;
class CGui_PopupMenu;
class CGui_Tab;
class CGui_Theme;
class CFile_Parser;
class CFile_Saver;

class CPluginSystem : public CPluginSystemInterface
{
public:
    typedef TResourceManager<CGraphics_Texture>::THandleR TextureHandle;
    typedef CGui_NodeWorkspace::Graph Graph;
    typedef CGui_NodeWorkspace::Node GraphNode;

    enum : unsigned long
    {
        // Tool window controls.
        Control_Load = 0,
        Control_SaveAs = 1,
        Control_Save = 2,
        Control_ReloadRules = 3,
        Control_PickStyleColor = 4,
        Control_GenerateBones = 5,
        Control_Localize = 6,
        Control_Tab = 7,
        // Page controls.
        Control_Workspace = 0,
        Control_Grid = 1,
        // Item database viewer controls: the button bar, then the grids.
        Control_ItemFile = 0,
        Control_ItemItems = 2,
        Control_ItemFilter = 4,
        Control_ItemBarEnd = 6,
        Control_ItemGrid = 7,
        Control_RacialGrid = 8,
        Control_SpecialGrid = 9,
        Control_CreatureDropGrid = 10,
        NumItemControls = 11,
        NumItemColumns = 26,
        ItemRowHeight = 20,
        ItemBarHeight = 21,
        // Menu ids ("ITEMS MENU" lists categories 0 ... n - 1 by index).
        ItemMenu_AllTypes = 1000,
        FilterMenu_CountItems = 0,
        FilterMenu_ShowFlags = 1,
        FilterMenu_ShowData = 2,
        FilterMenu_ShowCrafting = 3,
        FilterMenu_Lines20 = 4,
        FilterMenu_Lines40 = 5,
        FilterMenu_Lines64 = 6,
        FilterMenu_RacialTable = 7,
        FilterMenu_SpecialTable = 8,
        FilterMenu_CountCraftable = 9,
        FilterMenu_CreatureDropTable = 10,
        FileMenu_Export = 0,
        // Tab pages.
        Page_Design = 0,
        Page_Logic = 1,
        Page_AnimTree = 2,
        Page_DestructionTree = 3,
        Page_ItemDataBase = 4,
        NumGraphPages = 4,
        NumPages = 5,
        PageFlags = 33583361,
        WorkspaceFlags = 0x100F901,
        GridFlags = 16808193,
        IconUserParam = 201,
        IconSize = 64,
        NumIcons = 1024,
        NumIconsPerMenu = 64,
        NodeIconColumns = 32,
        MaxItemCategories = 37,
        PathSize = 2048,
    };
    // What a dropped file does on a page.
    enum : unsigned long
    {
        Drop_None = 0,
        Drop_Creature = 1,
        Drop_Animation = 2,
        Drop_Sound = 3,
        Drop_Entity = 4,
    };

    CPluginSystem();
    ~CPluginSystem() override;

    Result Initialize() override;
    Result InitializeWindows() override;
    // The host has removed the 3D page before this call: the tool page's
    // controls go with its message function, and the pointers into them
    // are dropped.
    Result DeInitialize() override;
    Result MoveTime() override;
    Result Render() override;
    Result Invalidate() override;
    Result Restore() override;
    Result Activate() override { return Res_Ok; }
    Result Deactivate() override { return Res_Ok; }
    Result ReceiveMessage(void*, unsigned long) override { return Res_Error; }

    // ---- Tool window and 3D view (plugin_creature_system.cpp) -------------
    Result MessageLoop_Desktop(HWND hWnd, unsigned int uMessage, unsigned long long wParam, long long lParam);
    // Always 0.
    Result MessageLoop_Plugin(HWND hWnd, unsigned int uMessage, unsigned long long wParam, long long lParam);
    // The shown tab page; 0 without a tab control.
    unsigned long GetCurrentTab() const;
    // The scene record of a preview frame (fixed fog, light and arrays).
    Result _Render_SetupScene(CGraphics_Camera* lpCamera, SSceneRenderData& kData, float fTime);
    Result _Render_Grid();
    // The camera from (0, 2, 3) at (0, 1.2, 0), the placement reset.
    Result ResetCamera();
    // The clock the frame's time value comes from (ms); tests fix it.
    typedef unsigned long (*ClockFunction)();
    static Result SetClock(ClockFunction lpFunction);
    static float GetTimeValue();

    // ---- Creature file and rebuild (plugin_creature_file.cpp) --------------
    // Writes the four keyword blocks; 0 when the block cannot be started.
    Result SaveCreature(CFile_Saver* lpSaver);
    // Reads the block: each keyword loads its workspace (again when it
    // repeats); other lines are skipped. 1.
    Result LoadCreature(CFile_Parser* lpParser, CFile_IOCallback* lpCallback);
    // Parses the file (the path adopted only then), then, parsed or not,
    // redraws and marks (unless bExport), upgrades the animation nodes,
    // rebuilds the three trees and updates the preview. 1 when the file was
    // parsed.
    Result LoadCreatureFile(const wchar_t* lpPath, int bExport);
    // The file replaced only when every write succeeded; 0 (logged) on
    // failure, the old file then unchanged.
    Result SaveCreatureFile(const wchar_t* lpPath);
    Result CommandLoad();
    Result CommandSaveAs();
    Result CommandSave();
    Result CommandReloadRules();
    Result CommandPickStyleColor();
    // The design, animation or destruction tree rebuilt from its graph.
    Result RebuildTree(unsigned long dwPage);
    Result UpdateCreature();
    static Result AnimationCallback(CAnimation_Instance* lpInstance, void* lpData, unsigned long dwEvent,
                                    void* lpReserved);

    // ---- Pages (plugin_creature_pages.cpp) ---------------------------------
    Result InitWindow_CreatureDesign(CGui_Window* lpPage);
    Result InitWindow_CreatureLogic(CGui_Window* lpPage);
    Result InitWindow_CreatureAnimTree(CGui_Window* lpPage);
    Result InitWindow_CreatureDestructionTree(CGui_Window* lpPage);
    Result MessageLoop_CreatureDesign(HWND hWnd, unsigned int uMessage, unsigned long long wParam, long long lParam);
    Result MessageLoop_CreatureLogic(HWND hWnd, unsigned int uMessage, unsigned long long wParam, long long lParam);
    Result MessageLoop_CreatureAnimTree(HWND hWnd, unsigned int uMessage, unsigned long long wParam, long long lParam);
    Result MessageLoop_CreatureDestructionTree(HWND hWnd, unsigned int uMessage, unsigned long long wParam,
                                               long long lParam);
    Result NodeWorkspaceRenderCallback(CGui_Theme* lpTheme, int x, int y, int iWidth, int iHeight);
    Result _Design_AddNodeArgumentParameters();
    Result UpdateAnimationNodes(Graph* lpGraph);
    Result AddAnimationNode(const wchar_t* lpPath);
    Result AddSoundNode(const wchar_t* lpPath);
    Result AddEntityNode(const wchar_t* lpPath);
    Result AddDetachablePartNode(const wchar_t* lpName, int x, int y);
    Result AddDetachableParts();
    // The icon a design node shows (-1 none) by the rules described above.
    int GetNodeIcon(GraphNode* lpNode);
    // Opens the icon menu at the cursor; the chosen icon, or -1.
    int OpenIconMenu(CGui_Window* lpOwner, const wchar_t* lpTitle);
    // The first dropped file's path in the working folder into kPath; 0
    // when nothing was dropped or the file lies outside (logged).
    static int GetDroppedPath(HDROP hDrop, CSys_String& kPath);
    // What the page does with a file of that name (extensions compared
    // exactly).
    static unsigned long GetDropAction(unsigned long dwPage, const wchar_t* lpPath);
    Result OnDrop(unsigned long dwPage, HDROP hDrop);

    // ---- Localisation export (plugin_creature_localize.cpp) ---------------
    // "Localize Creature Strings": every ".creature" file below
    // gamedata\kyr\creatures\level_a, then gamedata\kyr2\creatures\level_a
    // (sub-folders included, in the file system's order), is loaded; the
    // texts of its design nodes "Name", "Creature Effects" and "Special
    // Attack" go as keyed entries into "localized_creature_names.txt" in the
    // working folder, are replaced by their keys, and the creature is saved
    // back. Keys: the path without "gamedata\kyr\" (13 characters) and
    // ".creature", then "_" + letter, "_effect_" + letter or "_attack_" +
    // letter; each kind's letter starts at "a" per file and moves on by one
    // character code per use (past "z" too).
    // Guards: other files and files that cannot be read as a creature (no
    // parse, or none of the four keywords) give no entry and stay as they
    // are; a path past 260 characters is refused; when the output cannot be
    // created no creature is touched. Each refusal logs level 3 with the path;
    // a last level-1 line gives the counts. Re-saves replace a file only
    // when every write succeeded. Res_Error when the output could not be
    // created, else Res_Ok.
    struct SLocalizationWalk
    {
        wchar_t szWorkingFolder[PathSize];
        CPluginSystem* lpSystem;
        CFile_Saver* lpSaver;
        unsigned long dwFiles;     // files reported by the walk
        unsigned long dwConverted; // creatures written with their keys
        unsigned long dwRefused;   // creature files left as they were
    };
    Result ParseCreatureFiles();
    // One file of the walk; Res_Error without a record or its saver.
    static Result LocalizationParseCallback(const wchar_t* lpFolder, const wchar_t* lpName,
                                            const wchar_t* lpExtension, SLocalizationWalk* lpWalk);
    // Keyword blocks met by the last LoadCreature.
    unsigned long GetKeywordsRead() const { return dwKeywordsRead; }

    // ---- Item database viewer (plugin_creature_items.cpp) -----------------
    // The fifth page: buttons 0-6 ("File", "Items", "Filter" with 5-pixel
    // separators and a filler) over grids 7 (item templates), 8 (racial
    // modifiers), 9 (special modifiers) and 10 (creature drops), of which
    // only the current table's is shown. The viewer only reads the rules.
    Result InitWindow_ItemDataBase(CGui_Window* lpPage);
    // Res_Ok for WM_SIZE (the layout), else Res_Error; button clicks open
    // their menus at the button's lower-left corner and run the choice.
    Result MessageLoop_ItemDataBase(HWND hWnd, unsigned int uMessage, unsigned long long wParam, long long lParam);
    // The 26 item columns (titles, widths, no icons); columns 3-13 hidden.
    static Result AddItemColumns(CGui_Grid* lpGrid);
    // Appends one row per template of category dwCategory (26 cells: flag
    // cells 3-13 have no text and icon 1 when the bit is set). A name,
    // skill, cooldown group, effect type or component the tables do not
    // hold shows "?". Res_Error without a grid or such a category.
    Result RefreshItemGrid(CGui_Grid* lpGrid, unsigned long dwCategory);
    // The item grid's painter: the standard one, except that the "icon"
    // column of data rows shows the atlas cell (n mod 32, n div 32) of
    // "textures\kyr\items.tga" in a square of the row height, its number
    // right-aligned. lpData is the plug-in object.
    static Result GridRowRenderCallback(CGui_Grid::SRow* lpRow, TPArray<CGui_Grid::SColumn, 128>& kColumns,
                                        const CGui_Grid::SRowRenderData& kData, void* lpData);
    // The column views: flags (3-13), data (14-22), crafting (19, 23-25);
    // columns 0-2 always shown. Res_Error without a grid.
    static Result ToggleGridItemVisibility_Flags(CGui_Grid* lpGrid);
    static Result ToggleGridItemVisibility_Data(CGui_Grid* lpGrid);
    static Result ToggleGridItemVisibility_Crafting(CGui_Grid* lpGrid);
    // One sheet: the titles in row 0 (hidden columns too), row 1 empty, grid
    // row r in row r + 2. Res_Error (level-3 line with the path, the old
    // file kept) when the sheet cannot be written.
    static Result SaveTableToFile(CGui_Grid* lpGrid, const wchar_t* lpPath);
    // The three menus as opened ("FILE MENU", "ITEMS MENU", "FILTER MENU").
    Result BuildFileMenu(CGui_PopupMenu& kMenu, CGui_Window* lpOwner);
    Result BuildItemsMenu(CGui_PopupMenu& kMenu, CGui_Window* lpOwner);
    Result BuildFilterMenu(CGui_PopupMenu& kMenu, CGui_Window* lpOwner);
    // What a menu choice does (ids above the menu's own do nothing).
    Result OnFileMenu(unsigned long dwChoice);
    Result OnItemsMenu(unsigned long dwChoice);
    Result OnFilterMenu(unsigned long dwChoice);
    // The two count texts, and the message boxes that show them.
    std::wstring GetItemCountText();
    std::wstring GetCraftableCountText();
    Result ShowCount(unsigned long dwChoice);
    // Grid 7 ... 10 of the page (null before the page is built).
    CGui_Grid* GetItemViewerGrid(unsigned long dwControl) const
    {
        return dwControl >= Control_ItemGrid && dwControl < NumItemControls ? lpItemGrids[dwControl - Control_ItemGrid]
                                                                             : nullptr;
    }
    CGui_Window* GetItemPage() const { return lpItemPage; }
    unsigned long GetCurrentTable() const { return dwCurrentTable; }

    // ---- Modifier and drop tables (plugin_creature_droptable.cpp) ---------
    // The columns of the three tables (titles and widths, no icons).
    static Result AddRacialColumns(CGui_Grid* lpGrid);
    static Result AddSpecialColumns(CGui_Grid* lpGrid);
    static Result AddCreatureDropColumns(CGui_Grid* lpGrid);
    // Append one row per racial or special modifier of the rules: id, the
    // name's text, the categories it applies to ("helms, boots"), the values
    // (empty for 0), the levels ("5", "3-8"). Res_Error without a grid.
    Result RefreshRacialGrid(CGui_Grid* lpGrid);
    Result RefreshSpecialGrid(CGui_Grid* lpGrid);
    // Appends the fixed drop table: 96 creature rows, each followed by its
    // drop rows (337 in all), whatever the rules hold.
    Result RefreshCreatureDropGrid(CGui_Grid* lpGrid);
    // A creature row: "%d" of the id, the text, an empty drop cell.
    static Result AddCreatureRow(CGui_Grid* lpGrid, int iId, const wchar_t* lpText);
    // A drop row: two empty cells, then "--- unknown type ---" when no
    // category name begins the word, else "<chance>% chance to drop <count>
    // <name> (<word> <index>)", the name "?" when the category has no such
    // template. Res_Error without a grid.
    static Result AddDropRow(CGui_Grid* lpGrid, CDataBase_Rules* lpRules, CSys_Language* lpLanguage,
                             unsigned long dwChance, const wchar_t* lpWord, unsigned long dwTemplate,
                             unsigned long dwLower, unsigned long dwUpper);
    // Rows of the fixed table (creature rows and drop rows).
    static unsigned long GetNumDropTableEntries();

    // For the tests, the checker and the benchmark.
    CGui_NodeWorkspace* GetWorkspace(unsigned long dwPage) const
    {
        return dwPage < NumGraphPages ? lpWorkspaces[dwPage] : nullptr;
    }
    CGui_Tab* GetTab() const { return lpTab; }
    CLevel* GetLevel() { return &Level; }
    CDataBase_Creature* GetCreature() { return Level.GetCreature(); }
    CDataBase_Rules* GetRules() { return &Rules; }
    CGraphics_Camera* GetCamera() { return CameraNavigator.GetCamera(); }
    CGraphics_ModelNavigator* GetModelNavigator() { return &ModelNavigator; }
    const wchar_t* GetCreaturePath() const { return CreaturePath.Get(); }
    CDataBase_Creature::CSound* GetCurrentAnimationSound() const { return lpAnimationSound; }
    CGui_Bitmap* GetNodeIcons() { return &NodeIcons; }
    CGui_Bitmap* GetMenuIcons() { return &MenuIcons; }
    CSys_Language* GetLanguage() { return &Language; }
    CKyr_Environment* GetEnvironment() { return &Environment; }
    const SSceneRenderData& GetLastScene() const { return LastScene; }
    // The grid's place: the world matrix of a frame.
    CMath_Matrix4x4 GetGridMatrix();

private:
    Result LayoutItemPage(CGui_Window* lpPage);
    Result ShowTable(unsigned long dwControl);
    unsigned long OpenItemMenu(unsigned long dwButton);
    Result LayoutToolWindow(CGui_Window* lpWindow);
    Result LayoutGraphPage(CGui_Window* lpPage, unsigned long dwPage);
    Result OnGraphPageMessage(unsigned long dwPage, HWND hWnd, unsigned int uMessage, unsigned long long wParam,
                              long long lParam);
    Result BuildGraphPage(CGui_Window* lpPage, unsigned long dwPage);
    Result BuildLogicGrid(CGui_Window* lpPage);
    Result OnButton(unsigned long dwButton);
    Result OnIconArgument(CGui_Window* lpPage, long long lParam);
    Result AddPathNode(unsigned long dwPage, const wchar_t* lpTitle, const wchar_t* lpArgument,
                       const wchar_t* lpPath);
    Result RenderScene();
    Result RenderOverlay();
    HWND ToolHwnd() const;
    float ViewWidth() const;
    float ViewHeight() const;

    // Members in the order of construction (the overlay font is the base's
    // OverlayFont).
    CGui_NodeWorkspace* lpWorkspaces[NumGraphPages];
    CGui_Tab* lpTab;
    TextureHandle ParticleTexture;
    TextureHandle SkyTexture;
    CSys_MouseTracker MouseTracker;
    CGraphics_KeyNavigator KeyNavigator;
    CGraphics_CameraNavigator CameraNavigator;
    CGraphics_ModelNavigator ModelNavigator;
    CGraphics_ModelNavigator SecondNavigator;
    float fGridSize;
    CMath_VectorSpace GridPlacement;
    CKyr_Environment Environment;
    CLevel Level;
    CKyr_Lightmapper Lightmapper;
    CKyr_FlareRenderer FlareRenderer;
    CDataBase_Rules Rules;
    CGui_Bitmap NodeIcons;
    HDC hMemoryDC;
    CGui_Bitmap MenuIcons;
    CSys_String CreaturePath;
    unsigned long dwKeywordsRead = 0;
    CDataBase_Creature::CSound* lpAnimationSound;
    CSys_Language Language;
    TextureHandle WhiteTexture;
    SSceneRenderData LastScene;
    std::vector<unsigned char> SettingsBytes; // the settings file as read
    CGui_Window* lpItemPage = nullptr;
    CGui_Grid* lpItemGrids[4] = {};
    unsigned long dwCurrentTable = Control_ItemGrid; // the grid shown, 7 ... 10

    static ClockFunction slpClock;
};
