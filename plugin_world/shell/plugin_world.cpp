// The world plug-in's shell: construction and destruction, the settings and
// the key table, Initialize, the tool window and the slots around device
// resets and plug-in switches.
#include "plugin_world.h"

#include "core_audio_system.h"
#include "core_graphics_system.h"
#include "core_gui_button.h"
#include "core_gui_tab.h"
#include "core_gui_window.h"
#include "core_system_log.h"
#include "core_system_loglevels.h"
#include "core_system_memory.h"
#include "core_system_streamer.h"
#include "ulmex_gui.h"
#include "ulmex_kyr_scripting.h"

namespace
{
// Read in the constructor and written back in the destructor, so changed settings last from one
// run to the next.
const wchar_t* const SettingsFile = L"config\\plugin_world.txt";
const wchar_t* const KeyTableFile = L"config\\plugin_world_keytable.txt";
const wchar_t* const DefaultMapFolder = L"maps\\kyr\\level_a";
const wchar_t* const ReferenceTexts = L"languages\\kyr\\english\\language_reference.txt";
const unsigned long Priority = 3;
const unsigned long PanelBack = 0xBEBEBE;
// Given to the filler button, the one menu entry that shows no icon.
const unsigned long NoIcon = 0xFFFFFFFF;

// The position of a name is its action number, counted from 0: "undo" is 0,
// "deleteselectedrivernode" is 26 and "deleteselectedrivergeometry" is 27, the two values the
// river tool switches on. A name put in the middle would shift those after it and send their keys
// to the wrong actions, so add new ones at the end and raise NumActions with them.
const wchar_t* const kActionNames[CPluginSystem::NumActions] = {
    L"undo",
    L"redo",
    L"wiredrender",
    L"fullrender",
    L"togglesinglesectorrender",
    L"togglewaterrender",
    L"brush_raise",
    L"brush_lower",
    L"brush_raise_to_absolute",
    L"brush_smooth",
    L"brush_noise",
    L"brush_pick_height",
    L"brush_paint",
    L"brush_erase",
    L"brush_fill_all",
    L"brush_erase_all",
    L"brush_erase_all_layers",
    L"brush_paint_erase",
    L"deleteselectedentities",
    L"rotateentitycw",
    L"rotateentityccw",
    L"cyclepreviousentity",
    L"cyclenextentity",
    L"deleteselectedainode",
    L"deleteselectedaicreatureemitter",
    L"deleteselectedaicreatureemitterpath",
    L"deleteselectedrivernode",
    L"deleteselectedrivergeometry",
};

// One button of the tool window's menu row. BuildToolWindow walks the table and creates the
// buttons in its order.
struct SMenuButton
{
    // Menus take the even numbers 0 to 8 and separators the odd ones 1 to 9; the filler has its
    // own constant.
    unsigned long dwID;
    const wchar_t* lpText;
    unsigned long dwIcon;
};
// In creation order: the five menus, their separators, the filler.
const SMenuButton kMenuButtons[] = {
    {0, L"File", 167},
    {2, L"Edit", 167},
    {4, L"View", 167},
    {6, L"Shadows", 167},
    {8, L"Statistics", 167},
    {1, L"", 217},
    {3, L"", 217},
    {5, L"", 217},
    {7, L"", 217},
    {9, L"", 217},
    {CPluginSystem::Control_Filler, L"", NoIcon},
};

// One page of the tool window. The index in the table is the tab number, so the order has to agree
// with the Tab_ constants and with the list of handlers in the constructor.
struct STab
{
    const wchar_t* lpCaption;
    unsigned long dwIcon;
    // Null for the scripts page alone: BuildTabs then lets the script dialog fill the page.
    Result (CPluginSystem::*fBuild)(CGui_Window*);
};
// Entry 9, "Rivers", pairs with entry 9 of TabHandlers, MessageLoop_Rivers_Plugin. Moving a row
// here without moving the handler would send a page's view messages to another tool.
const STab kTabs[CPluginSystem::NumTabs] = {
    {L"Terrain Editing", 196, &CPluginSystem::InitWindow_Terrain},
    {L"Entity Management", 252, &CPluginSystem::InitWindow_Models},
    {L"Ambient Editor", 47, &CPluginSystem::InitWindow_Ambient},
    {L"Map Display", 367, &CPluginSystem::InitWindow_Map},
    {L"Entity Set Manager", 199, &CPluginSystem::InitWindow_Sets},
    {L"Scripts and Languages", 74, nullptr},
    {L"Debugging", 38, &CPluginSystem::InitWindow_Bugs},
    {L"Region", 74, &CPluginSystem::InitWindow_Region},
    {L"AI System", 11, &CPluginSystem::InitWindow_Creatures},
    {L"Rivers", 120, &CPluginSystem::InitWindow_Rivers},
};

// The cast is unchecked, so the pointer registered with a window must be a CPluginSystem, as
// InitializeWindows passes it.
CPluginSystem* SystemOf(void* lpData) { return static_cast<CPluginSystem*>(lpData); }

// A plain function, since a window takes a function and a data pointer and not a member. With null
// data the message is answered with Res_Error and no object is touched.
Result DesktopMessages(HWND hWnd, unsigned int uMessage, unsigned long long wParam, long long lParam, void* lpData)
{
    return lpData ? SystemOf(lpData)->MessageLoop_Desktop(hWnd, uMessage, wParam, lParam) : Res_Error;
}

// The same bridge for the 3D view's window, leading to MessageLoop_Plugin.
Result ViewMessages(HWND hWnd, unsigned int uMessage, unsigned long long wParam, long long lParam, void* lpData)
{
    return lpData ? SystemOf(lpData)->MessageLoop_Plugin(hWnd, uMessage, wParam, lParam) : Res_Error;
}
} // namespace

const float CPluginSystem::TimeStep = 0.016f;
const float CPluginSystem::BoxLife = 20.0f;
const float CPluginSystem::LockedHeight = 11.0f;

CPluginSystem::CPluginSystem()
    : bGridPlacement(0), bEntityPlacement(0), bThirdPlacement(0), bShiftHeld(0), iScreenshotRequest(0),
      iAnimationFrame(-1), lpLockToTerrain(nullptr), lpCameraEdits{nullptr, nullptr, nullptr},
      lpWeatherSequencer(nullptr), dwLayerSectorX(0xFFFFFFFF), dwLayerSectorY(0xFFFFFFFF), bFullRendering(1),
      bPixelOverdraw(0), bOverlay(1), bLightOverMouse(0), bShowCutsceneCamera(0),
      iStatisticsMode(0), bFog(1), lpRenderWaterPlane(nullptr), lpTab(nullptr), lpModelTree(nullptr),
      dwCameraMatrixConstant(0), dwDiffuseColorConstant(0), dwTextureConstant(0), fLastMouseX(0.0f), fLastMouseY(0.0f),
      lpModelPreview(nullptr), fGridSize(6.0f), fWeatherTime(0.0f), fMoveTimeDuration(0.0f), ScriptInitData{},
      iAnimationFrameCount(30), bInitialized(0), TabHandlers{&CPluginSystem::MessageLoop_Terrain_Plugin,
                                                             &CPluginSystem::MessageLoop_Models_Plugin,
                                                             nullptr,
                                                             nullptr,
                                                             &CPluginSystem::MessageLoop_Sets_Plugin,
                                                             &CPluginSystem::MessageLoop_EntityScript_Plugin,
                                                             nullptr,
                                                             nullptr,
                                                             &CPluginSystem::MessageLoop_Creatures_Plugin,
                                                             &CPluginSystem::MessageLoop_Rivers_Plugin},
      lpController(nullptr), dwClearColor(0x00C4D6EE), lpRenderCamera(nullptr), afRenderTimings{},
      lpLastPostMaterial(nullptr), dwMemoryRefreshTime(0), kBaselineMemory{}, kCurrentMemory{}
{
    // Both navigators work on one camera, the one CameraNavigator owns or holds, so a move made
    // through either shows in the other.
    ModelNavigator.SetCamera(CameraNavigator.GetCamera());
    CompositePlacement.Reset();
    GridPlane.Reset();
    KeyNavigator.SetAccelerator(0.25f);
    KeyNavigator.SetDeaccelerator(0.06f);
    KeyNavigator.SetMaxAcceleration(2.0f);
    // Must come before ReadMapFolder, which looks the map folder up in these settings.
    PluginConfig.LoadFromFile(SettingsFile, nullptr);
    ReadMapFolder();
    strCreatureFile = L"gamedata\\kyr\\creatures\\moesmin_a.creature";
}

// The world is destroyed before the physics system because it was given a pointer to it in
// Initialize. The settings and the key table are saved on the way, from members that still exist
// at that point.
CPluginSystem::~CPluginSystem()
{
    DestroyView();
    DialogScripts.Destroy();
    DialogCommon.Destroy();
    Boxes.DeleteAll();
    GetWorld().Destroy();
    PhysicsSystem.Destroy();
    if (lpToolWindow)
    {
        // The message function goes first, so that nothing raised while the controls are removed
        // can reach an object that is half torn down.
        lpToolWindow->SetMessageFunction(nullptr, nullptr);
        lpToolWindow->RemoveAllControls();
    }
    PluginConfig.SaveToFile(SettingsFile);
    KeyTable.SaveToFile(KeyTableFile);
    LineRenderer.Destroy();
    StateBlock.Destroy();
    OverlayFont.Destroy();
    OverdrawTexture.Destroy();
}

// Three outcomes: a key with text gives that text, a key whose text is null gives an empty folder,
// and DefaultMapFolder is used only when no key object comes back.
Result CPluginSystem::ReadMapFolder()
{
    CSys_String* lpKey = PluginConfig.CreateKey(L">files\\map", 0, nullptr);
    strMapFolder = lpKey ? (lpKey->Get() ? lpKey->Get() : L"") : DefaultMapFolder;
    return Res_Ok;
}

// The remainder keeps the index inside the array: with ten tabs, 12 gives slot 2. The slot may
// hold null, as those of the ambient, map, debugging and region pages do at first, so test it
// before calling. It is returned by reference and can be replaced through the result.
CPluginSystem::ViewHandler& CPluginSystem::TabHandler(unsigned long dwTab) { return TabHandlers[dwTab % NumTabs]; }

// ---------------------------------------------------------------------------
// Initialize

Result CPluginSystem::InitKeyTable()
{
    // Emptied first so that a second call does not append the names again and shift the action
    // numbers.
    ActionNames.DeleteAll();
    for (const wchar_t* lpName : kActionNames)
        if (CSys_String* lpEntry = ActionNames.Add())
            *lpEntry = lpName;
    // The names are handed over before the file is read, so they are there when the table loads.
    // The table gets a pointer, so ActionNames must stay in place.
    KeyTable.SetStringTable(&ActionNames);
    KeyTable.LoadFromFile(KeyTableFile, nullptr);
    return Res_Ok;
}

Result CPluginSystem::InitScripts()
{
    CWorldData& kWorld = GetWorld();
    // Clears what an earlier run left behind; fields not set below stay zero or null.
    ScriptInitData = SScriptInitData{};
    ScriptInitData.lpGraphicsSystem = lpGS;
    ScriptInitData.lpAudioSystem = lpAS;
    ScriptInitData.lpAnimationSystem = lpAnimationSystem;
    ScriptInitData.lpEnvironment = kWorld.GetEnvironment();
    ScriptInitData.lpWorld = &kWorld;
    // Only the address is taken here. Popups itself is created later, in InitResources.
    ScriptInitData.lpHostData = &Popups;
    // The world gets the address of the field, not its value, so the struct must not move while
    // the world lives.
    kWorld.SetScriptEntityPointer(&ScriptInitData.lpScriptEntity);
    CEngine_ScriptSystem* lpScripts = DialogScripts.GetScriptSystem();
    // The script system keeps a pointer to this member, which is why it is no local variable.
    lpScripts->SetUserData(&ScriptInitData);
    return RegisterScriptSystemObjects(*lpScripts, nullptr, 1);
}

Result CPluginSystem::InitLanguage()
{
    // The result is not looked at, so a failed load does not stop Initialize. World, terrain and
    // level share this one table by pointer.
    Language.LoadFromFile(ReferenceTexts, 1);
    GetWorld().SetLanguage(&Language);
    GetWorld().GetTerrain()->SetLanguage(&Language);
    GetWorld().GetLevel()->SetLanguage(&Language);
    return Res_Ok;
}

namespace
{
// Built on the first call, so the folder can be set before any CPluginSystem exists.
std::wstring& ResourceFolder()
{
    static std::wstring kFolder;
    return kFolder;
}
} // namespace

void PluginWorld_SetResourceFolder(const wchar_t* lpFolder) { ResourceFolder() = lpFolder ? lpFolder : L""; }

// The parts are joined with no separator, so the folder must end in one: "data\" and
// "textures\white.tga" give ">data\textures\white.tga", while "data" would give
// ">datatextures\white.tga". A null path gives the prefix and folder alone.
std::wstring PluginWorld_ResourcePath(const wchar_t* lpPath)
{
    return L">" + ResourceFolder() + (lpPath ? lpPath : L"");
}

// Gives Res_Error without touching the handle when there is no graphics system or texture manager.
// InitResources ignores the result, so one failed texture does not hold up the rest.
Result CPluginSystem::RequestTexture(TextureHandle& kHandle, const wchar_t* lpPath, unsigned long dwFlags)
{
    if (!lpGS || !lpGS->GetTextureManager())
        return Res_Error;
    return lpGS->GetTextureManager()->CreateResource(kHandle, lpPath, dwFlags, Priority);
}

Result CPluginSystem::RequestMaterial(MaterialHandle& kHandle, const wchar_t* lpPath)
{
    if (!lpGS || !lpGS->GetMaterialManager())
        return Res_Error;
    return lpGS->GetMaterialManager()->CreateResource(kHandle, lpPath, 0, Priority);
}

// Steps 15 to 18: what the 3D view draws with.
Result CPluginSystem::InitResources()
{
    // Having no graphics system is not an error: Initialize goes on without these resources.
    if (!lpGS)
        return Res_Ok;
    // The path is a temporary string that ends with this statement, so its pointer must not be
    // kept beyond the call. The same holds for the requests below.
    RequestTexture(AmbientCubeMap,
                   PluginWorld_ResourcePath(L"materials\\kyr\\ambients\\cubemap_overcast.dds").c_str());
    if (lpGS->GetFontManager())
    {
        lpGS->GetFontManager()->CreateResource(
            OverlayFont, PluginWorld_ResourcePath(L"fonts\\verdana_outline.txt").c_str(), 0, Priority);
        lpGS->GetFontManager()->CreateResource(SmallFont, PluginWorld_ResourcePath(L"fonts\\verdana_7.txt").c_str(),
                                               0, Priority);
    }
    RequestTexture(WhiteTexture, PluginWorld_ResourcePath(L"textures\\white.tga").c_str());
    RequestMaterial(SimpleMaterial, PluginWorld_ResourcePath(L"shaders\\material_simple.fx").c_str());
    LineRenderer.Create(lpGS);
    StateBlock.Create(lpGS);
    // The tests run left to right, so the model's own resources are loaded only once the handle is
    // known to be valid.
    if (lpGS->GetModelManager() &&
        lpGS->GetModelManager()->CreateResource(SphereModel,
                                                PluginWorld_ResourcePath(L"models\\editor\\sphere_2.model").c_str(),
                                                0, Priority) == Res_Ok &&
        SphereModel.IsValid())
        lpGS->LoadModelResources(SphereModel, 0);
    // The same file as WhiteTexture under a handle of its own, which the destructor gives back
    // separately.
    RequestTexture(OverdrawTexture, PluginWorld_ResourcePath(L"textures\\white.tga").c_str());
    RequestTexture(BlackTexture, PluginWorld_ResourcePath(L"textures\\black.tga").c_str());
    RequestTexture(ParticleTexture, PluginWorld_ResourcePath(L"materials\\kyr\\sfx\\particles_64x64.dds").c_str(),
                   1024);
    RequestMaterial(PostProcessingMaterials[0],
                    PluginWorld_ResourcePath(L"materials\\kyr\\postprocessing\\default.material").c_str());
    RequestMaterial(PostProcessingMaterials[1],
                    PluginWorld_ResourcePath(L"materials\\kyr\\postprocessing\\underwater.material").c_str());
    FrameRateGraph.Create(lpGS);
    FrameRateGraph.GetTitle() = L"FPS";
    Popups.Create(lpGS);
    return Res_Ok;
}

// The order matters: scripts, physics and language are handed to the world before its Create, and
// whatever reads the map's data comes after it. Only a failed physics system ends the call early.
Result CPluginSystem::Initialize()
{
    if (MM)
        MM->CalculateFreeMemory(); // the statistics overlay's first memory figures
    InitKeyTable();
    if (PhysicsSystem.Create(CMath_Vector3(0.0f, -9.81f, 0.0f)) != Res_Ok)
    {
        if (Log)
            Log->Write(Log_Error, L"%s", L"...failed to initialize physics system");
        // Leaves before the streamer is paused and with bInitialized still 0.
        return Res_Error;
    }
    // Held until the world is created and lifted further down. An early return added in between
    // would leave the streamer paused.
    if (lpStreamer)
        lpStreamer->SetPause(1);
    CWorldData& kWorld = GetWorld();
    InitScripts();
    kWorld.SetPhysicsSystem(&PhysicsSystem);
    InitLanguage();
    kWorld.SetParent(this);
    kWorld.SetPostProcessor(lpPostProcessor);
    kWorld.Create(lpGS, lpAS, DialogScripts.GetScriptSystem(), lpAnimationSystem, nullptr, strMapFolder.Get(), nullptr);
    // The two points differ by 5 in height and 5 in depth, so the first view looks along a line
    // tilted by 45 degrees.
    kWorld.GetCamera()->LookAt(CMath_Vector3(0.0f, 26.0f, -5.0f), CMath_Vector3(0.0f, 21.0f, 0.0f));
    // A third of pi: 60 degrees in radians.
    kWorld.GetCamera()->SetFOV(1.0471975f);
    kWorld.InitializeScriptEvents();
    // The editors get the address before WorldEditInfo is filled. Its Create has to wait for the
    // world's map data, which is ready only after kWorld.Create.
    kWorld.GetTerrainEditor()->SetWorldEditInfo(&WorldEditInfo);
    kWorld.GetLevelEditor()->SetWorldEditInfo(&WorldEditInfo);
    kWorld.GetRiverSystemEditor()->SetWorldEditInfo(&WorldEditInfo);
    WorldEditInfo.Create(kWorld.GetWorldInitData(), strMapFolder.Get());
    if (lpAS)
        lpAS->DeactivateMusic();
    if (lpStreamer)
        lpStreamer->SetPause(0);
    CKyr_WorldInitData* lpMap = kWorld.GetWorldInitData();
    dwNumSectorsX = lpMap->GetNumSectorsPerMapWidth();
    dwNumSectorsY = lpMap->GetNumSectorsPerMapHeight();
    SectorSelection.Create(dwNumSectorsX, dwNumSectorsY);
    // Starts with no sector selected, cell by cell over the size the grid reports.
    for (unsigned long y = 0; y < SectorSelection.GetHeight(); ++y)
        for (unsigned long x = 0; x < SectorSelection.GetWidth(); ++x)
            *SectorSelection.GetData(x, y) = 0;
    InitResources();
    DialogCommon.SetConfig(&PluginConfig);
    DialogCommon.SetGraphicsSystem(lpGS);
    DialogCommon.SetAudioSystem(lpAS);
    DialogCommon.Create();
    DialogScripts.SetParent(this);
    DialogScripts.SetCommon(&DialogCommon);
    CreateView();
    // Set last, so the flag is never 1 while a step above is still to run.
    bInitialized = 1;
    return Res_Ok;
}

// ---------------------------------------------------------------------------
// The tool window

Result CPluginSystem::BuildTabs()
{
    lpTab = CEngine_Gui::AddTab(lpToolWindow, Control_Tab);
    if (!lpTab)
        return Res_Ok;
    lpTab->SetRender(0x1000001);
    lpTab->SetBackColor(CMath_Color(PanelBack));
    for (unsigned long k = 0; k < NumTabs; ++k)
    {
        const STab& t = kTabs[k];
        // The scripts page alone is made with a third argument; the other pages take the default.
        CGui_Window* lpPage =
            k == Tab_Scripts ? lpTab->AddTab(t.lpCaption, t.dwIcon, 1) : lpTab->AddTab(t.lpCaption, t.dwIcon);
        if (!lpPage)
            continue;
        // A pointer to a member function, called on this object with the new page.
        if (t.fBuild)
            (this->*t.fBuild)(lpPage);
        else
        {
            DialogScripts.SetGraphicsSystem(lpGS);
            DialogScripts.InitGui(lpPage);
        }
    }
    // Done after the loop, when the pages have been built, so the terrain page is in front at the
    // start.
    lpTab->ActivateTab(Tab_Terrain);
    return Res_Ok;
}

// Needs a tool window; InitializeWindows checks for one before calling. A button that cannot be
// made is passed over.
Result CPluginSystem::BuildToolWindow()
{
    lpToolWindow->SetBackColor(CMath_Color(PanelBack));
    for (const SMenuButton& b : kMenuButtons)
        if (CGui_Button* lpButton = CEngine_Gui::AddFlaggedButton(lpToolWindow, b.dwID, b.lpText, b.dwIcon, 0x1200001))
            lpButton->SetBackColor(CMath_Color(PanelBack));
    return BuildTabs();
}

Result CPluginSystem::InitializeWindows()
{
    // The window now holds a bare pointer to this object. DeInitialize and the destructor each
    // take it back.
    if (lpToolWindow)
        lpToolWindow->SetMessageFunction(DesktopMessages, this);
    if (lpMainWindow)
        lpMainWindow->SetMessageFunction(ViewMessages, this);
    AttachViewWindow();
    if (!lpToolWindow)
        return Res_Ok;
    BuildToolWindow();
    // Comes after the build, so the new controls take part in the layout.
    lpToolWindow->Resize();
    return Res_Ok;
}

// The host has removed its 3D pages (this one among them) before this call:
// the page is only forgotten. The tool page lives on until the object goes,
// so its message function is taken back.
Result CPluginSystem::DeInitialize()
{
    // The destructor calls this too, so Destroy has to stand a second call.
    DialogScripts.Destroy();
    if (lpToolWindow)
        lpToolWindow->SetMessageFunction(nullptr, nullptr);
    lpMainWindow = nullptr;
    return Res_Ok;
}

// ---------------------------------------------------------------------------
// Slots

Result CPluginSystem::Invalidate()
{
    // Restore handles the same five members in the same order. A new member that holds device
    // resources needs a line in both.
    DialogCommon.Invalidate();
    GetWorld().Invalidate();
    StateBlock.Invalidate();
    FrameRateGraph.Invalidate();
    LineRenderer.Invalidate();
    return Res_Ok;
}

Result CPluginSystem::Restore()
{
    DialogCommon.Restore();
    GetWorld().Restore();
    StateBlock.Restore();
    FrameRateGraph.Restore();
    LineRenderer.Restore();
    return Res_Ok;
}

Result CPluginSystem::Activate()
{
    DialogScripts.Activate(0, nullptr);
    DialogCommon.Activate(0, nullptr);
    // Null until a tree exists, so the plug-in can be activated without one.
    if (lpModelTree)
        UpdateTree_Models(lpModelTree);
    return Res_Ok;
}

Result CPluginSystem::Deactivate()
{
    DialogScripts.Deactivate(0, nullptr);
    DialogCommon.Deactivate(0, nullptr);
    return Res_Ok;
}
