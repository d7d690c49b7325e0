// The creature designer: construction and destruction, Initialize, the tool
// window with its tab pages and command buttons, the 3D view's camera input
// and the frame that draws the preview level.
#include "plugin_creature_system.h"

#include "core_effects_system.h"
#include "core_file_parser.h"
#include "core_file_saver.h"
#include "core_graphics_font.h"
#include "core_graphics_primitiverenderer.h"
#include "core_graphics_spriterenderer.h"
#include "core_graphics_system.h"
#include "core_gui_tab.h"
#include "core_gui_window.h"
#include "core_system_timer.h"
#include "kyr_editor_plugin_pages.h"
#include "ulmex_gui.h"
#include "ulmex_scenedata.h"
#include "ulmex_sortrenderer.h"

#include <cmath>
#include <cwchar>
#include <vector>

// Runs a creature preview: a tool window with tab pages and buttons, and a 3D view that draws one
// level holding the creature. Initialize loads resources, rules and the environment and then
// creates the level; InitializeWindows hooks both windows up to the message handlers and builds
// the pages. After that, MoveTime advances the simulation by a fixed step, and Render sets up the
// camera and draws a frame through RenderScene. The level, the camera navigators and the scene
// data in LastScene are shared by these steps. The clock here is static, so one replacement serves
// all instances, and null means the system tick count.
CPluginSystem::ClockFunction CPluginSystem::slpClock = nullptr;

namespace
{
typedef CGraphics_SpriteRenderer SR;
const wchar_t* const SettingsFile = L"config\\plugin_creature.txt";
const wchar_t* const ItemAtlasFile = L"textures\\kyr\\items.tga";
const wchar_t* const RulesFolder = L"gamedata\\kyr\\game_rules";
const wchar_t* const EnvironmentFile = L"maps\\environment_editor_neutral.txt";
const wchar_t* const LanguageFile = L"languages\\kyr\\english\\language_reference.txt";
const unsigned long RequestPriority = 3;
const unsigned long BackgroundColor = 0xBBBBBB;
const float TimeStep = 0.016f;

// One tab page: its caption, its icon and the member function that fills the new page window with
// controls.
struct SPage
{
    const wchar_t* lpCaption;
    unsigned long dwIcon;
    Result (CPluginSystem::*fBuild)(CGui_Window*);
};
// The order is part of the contract: tabs are added in this order, and the tab index from
// GetCurrentTab is compared with the Page_ constants. A page moved here without its constant would
// break the test for the destruction-tree page in LayoutToolWindow.
const SPage kPages[CPluginSystem::NumPages] = {
    {L"Creature Designer", 11, &CPluginSystem::InitWindow_CreatureDesign},
    {L"Creature Logic", 11, &CPluginSystem::InitWindow_CreatureLogic},
    {L"Creature Animation Tree", 11, &CPluginSystem::InitWindow_CreatureAnimTree},
    {L"Creature Destruction Tree", 11, &CPluginSystem::InitWindow_CreatureDestructionTree},
    {L"Item DataBase Viewer", 119, &CPluginSystem::InitWindow_ItemDataBase},
};

// One command button. The ID serves three places: creating the control, finding it again in
// LayoutToolWindow and choosing the command in OnButton.
struct SButton
{
    unsigned long dwID;
    const wchar_t* lpCaption;
    unsigned long dwIcon;
};
// LayoutToolWindow pairs this table with kButtonY by index, so a button added, removed or moved
// here needs the same change there.
const SButton kButtons[] = {
    {CPluginSystem::Control_Load, L"Load...", 8},
    {CPluginSystem::Control_SaveAs, L"Save As...", 9},
    {CPluginSystem::Control_Save, L"Save...", 10},
    {CPluginSystem::Control_ReloadRules, L"Reload Rules", 0xFFFFFFFF},
    {CPluginSystem::Control_PickStyleColor, L"Pick Style Color", 0xFFFFFFFF},
    {CPluginSystem::Control_GenerateBones, L"Generate Bones", 0xFFFFFFFF},
    {CPluginSystem::Control_Localize, L"Localize Creature Strings", 0xFFFFFFFF},
};
// The y of buttons 0 .. 6 (button 5 only on the destruction-tree page).
const int kButtonY[] = {2, 27, 52, 81, 110, 168, 139};

CPluginSystem* SystemOf(void* lpData) { return static_cast<CPluginSystem*>(lpData); }

// Windows take a plain function plus a data pointer, so this forwards to the instance passed as
// lpData in InitializeWindows. Without an instance it answers Res_Error, the same value the
// handler gives for most messages.
Result DesktopMessages(HWND hWnd, unsigned int uMessage, unsigned long long wParam, long long lParam, void* lpData)
{
    return lpData ? SystemOf(lpData)->MessageLoop_Desktop(hWnd, uMessage, wParam, lParam) : Res_Error;
}

Result PluginMessages(HWND hWnd, unsigned int uMessage, unsigned long long wParam, long long lParam, void* lpData)
{
    return lpData ? SystemOf(lpData)->MessageLoop_Plugin(hWnd, uMessage, wParam, lParam) : Res_Error;
}

// Makes a memory DC that matches the screen. The caller owns the result and must free it with
// DeleteDC; it is null when either DC cannot be had.
HDC DesktopCompatibleDC()
{
    HDC hDesktop = GetDC(nullptr);
    if (!hDesktop)
        return nullptr;
    HDC hMemory = CreateCompatibleDC(hDesktop);
    // The screen DC was needed only as a model. It is given back on this path whether or not the
    // memory DC was created.
    ReleaseDC(nullptr, hDesktop);
    return hMemory;
}

unsigned long SystemClock() { return GetTickCount(); }

// The game layer's library stays loaded until the process ends: the creature
// reader keeps its files in core's shared file manager, whose entries carry
// code of that library and are released only when core shuts down, after
// the editor has unloaded this plug-in.
void PinGameLibrary()
{
    HMODULE h = nullptr;
    // With the FROM_ADDRESS flag the second argument is not a name but an address inside the
    // wanted module, hence the cast of a function pointer. The PIN flag makes later FreeLibrary
    // calls unable to unload it. The handle is only a required output.
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_PIN | GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS,
                       reinterpret_cast<LPCWSTR>(&CDataBase_Creature::GetAnimationKind), &h);
}

// The file's bytes; empty when it cannot be read.
std::vector<unsigned char> ReadFileBytes(const wchar_t* lpPath)
{
    // A missing file, a failed or short read, a file of 64 MiB (67108864 bytes) or more and a file
    // of zero length all give the same empty result, so callers cannot tell them apart.
    std::vector<unsigned char> kBytes;
    HANDLE h = CreateFileW(lpPath, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return kBytes;
    const DWORD dwSize = GetFileSize(h, nullptr);
    DWORD dwRead = 0;
    if (dwSize != INVALID_FILE_SIZE && dwSize < (64u << 20))
    {
        kBytes.resize(dwSize);
        // A partial read is discarded whole, so that SaveSettings can never write a truncated copy
        // back over the settings.
        if (!ReadFile(h, kBytes.data(), dwSize, &dwRead, nullptr) || dwRead != dwSize)
            kBytes.clear();
    }
    CloseHandle(h);
    return kBytes;
}

// The settings go back as they were read: the tree is never changed, so its
// file's own bytes are its saved form (also for text the tree reader would
// not write again the same way).
void SaveSettings(TTree<CSys_String>& kTree, const std::vector<unsigned char>& kBytes)
{
    // Without the original bytes the parsed tree is the only source left, so it is written in the
    // tree's own format.
    if (kBytes.empty())
    {
        kTree.SaveToFile(SettingsFile);
        return;
    }
    CFile_Saver kSaver;
    // Nothing is written when the saver cannot be opened.
    if (kSaver.SaveReplacing(SettingsFile, 0) != Res_Ok)
        return;
    // The narrowing cast loses nothing, because ReadFileBytes refuses sizes of 64 MiB and above.
    kSaver.WriteBinary(kBytes.data(), static_cast<unsigned long>(kBytes.size()));
    kSaver.Close();
}

// Lets callers pass a texture resource without testing it first: no texture object gives a null
// Direct3D texture.
IDirect3DTexture9* TextureOf(CGraphics_Texture* lpTexture) { return lpTexture ? lpTexture->GetTexture() : nullptr; }

// Black one pixel right and down, then white.
void ShadowedText(CGraphics_Font* lpFont, float x, float y, unsigned long dwFlags, const wchar_t* lpText)
{
    SFontData kData;
    kData.dwFlags = dwFlags;
    kData.Color = CMath_Color(0.0f, 0.0f, 0.0f, 1.0f);
    lpFont->Render(x + 1.0f, y + 1.0f, &kData, lpText);
    kData.Color = CMath_Color(1.0f, 1.0f, 1.0f, 1.0f);
    lpFont->Render(x, y, &kData, lpText);
}
} // namespace

// ---------------------------------------------------------------------------
// Life

CPluginSystem::CPluginSystem()
    : lpWorkspaces{}, lpTab(nullptr), fGridSize(6.0f), hMemoryDC(nullptr), lpAnimationSound(nullptr)
{
    PinGameLibrary();
    // Both model navigators work with the camera owned by CameraNavigator, so there is one view
    // and moving it affects all three.
    ModelNavigator.SetCamera(CameraNavigator.GetCamera());
    SecondNavigator.SetCamera(CameraNavigator.GetCamera());
    GridPlacement.Reset();
    PluginConfig.LoadFromFile(SettingsFile, nullptr);
    // The same file is read twice on purpose: PluginConfig holds the parsed values, SettingsBytes
    // the exact bytes that the destructor writes back.
    SettingsBytes = ReadFileBytes(SettingsFile);
    hMemoryDC = DesktopCompatibleDC();
    // Without the atlas file both icon sets are simply not created, and construction goes on.
    if (GetFileAttributesW(ItemAtlasFile) != INVALID_FILE_ATTRIBUTES)
    {
        NodeIcons.CreateFromFile(ItemAtlasFile);
        MenuIcons.CreateFromFile(ItemAtlasFile);
    }
}

CPluginSystem::~CPluginSystem()
{
    // The level goes first, while the rules, the environment and the flare renderer it was given
    // are still there.
    Level.Destroy();
    SaveSettings(PluginConfig, SettingsBytes);
    // Frees the memory DC made in the constructor, which may have failed and left null.
    if (hMemoryDC)
        DeleteDC(hMemoryDC);
    WhiteTexture.Destroy();
    FlareRenderer.Destroy();
    SkyTexture.Destroy();
    ParticleTexture.Destroy();
    OverlayFont.Destroy();
}

// Replaces the time source of GetTimeValue for all instances; passing null brings back the system
// tick count.
Result CPluginSystem::SetClock(ClockFunction lpFunction)
{
    slpClock = lpFunction;
    return Res_Ok;
}

float CPluginSystem::GetTimeValue()
{
    // The time is folded into the range from 0 up to but not including 1 and starts again after
    // 10000 ticks. A tick count of 123456 leaves 3456 and gives 0.3456. The remainder is taken on
    // the integer, before the conversion, so a large count costs no float precision.
    const unsigned long dwNow = slpClock ? slpClock() : SystemClock();
    return static_cast<float>(dwNow % 10000) / 10000.0f;
}

Result CPluginSystem::Initialize()
{
    // The managers are tested because a graphics system may be absent; the loads are then skipped
    // and the rest of the setup continues.
    if (lpGS && lpGS->GetFontManager())
        lpGS->GetFontManager()->CreateResource(OverlayFont, L">fonts\\verdana_outline.txt", 0, RequestPriority);
    if (lpGS && lpGS->GetTextureManager())
    {
        lpGS->GetTextureManager()->CreateResource(ParticleTexture, L">materials\\kyr\\sfx\\particles_64x64.tga", 0,
                                                  RequestPriority);
        lpGS->GetTextureManager()->CreateResource(WhiteTexture, L">textures\\white.tga", 0, RequestPriority);
        lpGS->GetTextureManager()->CreateResource(SkyTexture, L">textures\\sky_cloudy.dds", 0, RequestPriority);
    }
    Rules.Create(RulesFolder);
    // The level receives a pointer to the Rules member, so the rules are set before Level.Create
    // runs.
    Level.SetRules(&Rules);
    Lightmapper.Create(lpGS);
    FlareRenderer.Create(lpGS);
    CFile_Parser kEnvironment;
    // A missing or unreadable environment file is not an error: Environment keeps its constructed
    // state and is still handed to the level below.
    if (kEnvironment.Load(EnvironmentFile, 1) == Res_Ok)
        Environment.Load(&kEnvironment, nullptr);
    Level.Create(lpGS, lpAS, &Environment, lpAnimationSystem);
    GetCreature()->SetAnimationSystem(lpAnimationSystem);
    Language.LoadFromFile(LanguageFile, 1);
    return Res_Ok;
}

// Counterpart of Restore. Both go through the same three objects in the same order, so an object
// added to one belongs in the other as well.
Result CPluginSystem::Invalidate()
{
    Level.Invalidate();
    Lightmapper.Invalidate();
    FlareRenderer.Invalidate();
    return Res_Ok;
}

Result CPluginSystem::Restore()
{
    Level.Restore();
    Lightmapper.Restore();
    FlareRenderer.Restore();
    return Res_Ok;
}

// ---------------------------------------------------------------------------
// The tool window

Result CPluginSystem::InitializeWindows()
{
    // The message functions are set before any control is added, so messages raised while the
    // pages are built already reach this instance.
    if (lpToolWindow)
        lpToolWindow->SetMessageFunction(DesktopMessages, this);
    if (lpMainWindow)
        lpMainWindow->SetMessageFunction(PluginMessages, this);
    if (lpToolWindow)
    {
        lpTab = CEngine_Gui::AddTab(lpToolWindow, Control_Tab);
        if (lpTab)
        {
            lpTab->SetBackColor(CMath_Color(0xBEBEBE));
            for (const SPage& p : kPages)
            {
                CGui_Window* lpPage = lpTab->AddTab(p.lpCaption, p.dwIcon, PageFlags);
                // The builder is a pointer to a member function from kPages, called on this
                // instance with the page just created.
                if (lpPage && p.fBuild)
                    (this->*p.fBuild)(lpPage);
            }
            lpTab->ActivateTab(Page_Design);
        }
        for (const SButton& b : kButtons)
            CEngine_Gui::AddButton(lpToolWindow, b.dwID, b.lpCaption, b.dwIcon, 2);
        // The buttons were added without positions; LayoutToolWindow assigns them on WM_SIZE. The
        // resize therefore comes after the last control exists.
        lpToolWindow->Resize();
    }
    return ResetCamera();
}

Result CPluginSystem::DeInitialize()
{
    ReleaseHostPages(lpToolWindow, nullptr, nullptr);
    // After the pages are released these pointers would dangle. Null is a state the other methods
    // handle: GetCurrentTab answers 0, OnButton skips the redraw and Render returns at once.
    for (CGui_NodeWorkspace*& lpWorkspace : lpWorkspaces)
        lpWorkspace = nullptr;
    for (CGui_Grid*& lpGrid : lpItemGrids)
        lpGrid = nullptr;
    lpTab = nullptr;
    lpItemPage = nullptr;
    lpMainWindow = nullptr;
    return Res_Ok;
}

unsigned long CPluginSystem::GetCurrentTab() const
{
    if (!lpTab)
        return 0;
    const unsigned long dwTab = lpTab->GetCurrentTab();
    // The tab control can report 0xFFFFFFFF instead of an index; that becomes 0, the first page,
    // so the result can be used as a page number.
    return dwTab == 0xFFFFFFFF ? 0 : dwTab;
}

HWND CPluginSystem::ToolHwnd() const { return lpToolWindow ? lpToolWindow->GetHwnd() : nullptr; }

Result CPluginSystem::LayoutToolWindow(CGui_Window* lpWindow)
{
    for (unsigned long k = 0; k < sizeof(kButtons) / sizeof(kButtons[0]); ++k)
    {
        CGui_Window* c = lpWindow->GetControl(kButtons[k].dwID);
        // Layout can run before all the buttons have been added, so a control that is not found is
        // passed over.
        if (!c)
            continue;
        // Generating bones applies to the destruction tree alone. Its y of 168 is the lowest in
        // the column, below Localize at 139, so hiding it leaves no gap between the others.
        if (kButtons[k].dwID == Control_GenerateBones && GetCurrentTab() != Page_DestructionTree)
        {
            c->Hide();
            continue;
        }
        c->SetPosition(2, kButtonY[k], 130, 24);
        c->Show();
    }
    if (CGui_Window* c = lpWindow->GetControl(Control_Tab))
        c->SetPosition(132, 2, lpWindow->GetWidth() - 134, lpWindow->GetHeight() - 4);
    return lpWindow->Redraw();
}

Result CPluginSystem::OnButton(unsigned long dwButton)
{
    switch (dwButton)
    {
        case Control_Load: return CommandLoad();
        case Control_SaveAs: return CommandSaveAs();
        case Control_Save: return CommandSave();
        case Control_ReloadRules: return CommandReloadRules();
        case Control_PickStyleColor: return CommandPickStyleColor();
        case Control_GenerateBones:
            // The parts change the creature's data, so the workspace that shows the destruction
            // tree is redrawn, if that page has one.
            AddDetachableParts();
            if (CGui_NodeWorkspace* w = lpWorkspaces[Page_DestructionTree])
                w->ForceRedraw();
            return Res_Ok;
        case Control_Localize: return ParseCreatureFiles();
        default: return Res_Ok;
    }
}

Result CPluginSystem::MessageLoop_Desktop(HWND hWnd, unsigned int uMessage, unsigned long long wParam, long long)
{
    CGui_Window* lpWindow = CGui_Window::GetWindowFromHwnd(hWnd);
    if (!lpWindow)
        return Res_Error;
    if (uMessage == WM_SIZE)
    {
        LayoutToolWindow(lpWindow);
        return Res_Ok;
    }
    // A change of tab runs the layout path again, because the Generate Bones button is shown on
    // one page and hidden on the others.
    if (uMessage == GWM_Changed && wParam == Control_Tab)
        lpWindow->Resize();
    else if (uMessage == GWM_Click && wParam <= Control_Localize)
        OnButton(static_cast<unsigned long>(wParam));
    // Only WM_SIZE returns Res_Ok. Tab changes and clicks end here too, even after they were acted
    // on.
    return Res_Error;
}

// ---------------------------------------------------------------------------
// The 3D view

Result CPluginSystem::ResetCamera()
{
    // Serves as both the starting view and the Escape key's reset, so the camera and the model's
    // own transform are put back together.
    CameraNavigator.GetCamera()->LookAt(CMath_Vector3(0.0f, 2.0f, 3.0f), CMath_Vector3(0.0f, 1.2f, 0.0f));
    return ModelNavigator.Reset();
}

Result CPluginSystem::MessageLoop_Plugin(HWND hWnd, unsigned int uMessage, unsigned long long wParam, long long)
{
    switch (uMessage)
    {
        case WM_RBUTTONDOWN:
        case WM_MBUTTONDOWN:
            // Keyboard messages go to the window with the focus, so a click in the view is what
            // lets it receive the Escape key below.
            SetFocus(hWnd);
            // A second button pressed during a drag does not start a new one, because a window of
            // this thread already holds the mouse. The last argument selects the drag mode: 0 for
            // the right button, 2 for the middle one.
            if (!GetCapture())
                CameraNavigator.StartCapture(hWnd, uMessage == WM_RBUTTONDOWN ? 0 : 2);
            break;
        case WM_RBUTTONUP:
        // Releasing either button ends the capture, whichever of the two started it.
        case WM_MBUTTONUP: CameraNavigator.EndCapture(); break;
        case WM_MOUSEMOVE:
            CameraNavigator.Update();
            ModelNavigator.Update();
            break;
        case WM_KEYUP:
            if ((wParam & 0xFF) == VK_ESCAPE)
                ResetCamera();
            break;
        default: break;
    }
    return Res_Error;
}

Result CPluginSystem::MoveTime()
{
    if (lpGS && lpGS->GetEffectsSystem())
        lpGS->GetEffectsSystem()->SetFadeOrigin(CMath_Vector3(0.0f, 0.0f, 0.0f));
    // The animation system advances before the level, and both get the same step, so they stay in
    // pace.
    if (lpAnimationSystem)
        lpAnimationSystem->MoveTime(TimeStep);
    KeyNavigator.MoveTime();
    Level.MoveTime(GetCamera()->GetPosition(), TimeStep);
    return Res_Ok;
}

float CPluginSystem::ViewWidth() const { return lpGS ? lpGS->GetViewWidth() : 0.0f; }
float CPluginSystem::ViewHeight() const { return lpGS ? lpGS->GetViewHeight() : 0.0f; }

Result CPluginSystem::_Render_SetupScene(CGraphics_Camera* lpCamera, SSceneRenderData& kData, float fTime)
{
    // Starting from a fresh structure keeps values of the previous frame out of fields that are
    // not set below.
    kData = SSceneRenderData();
    kData.kModelMatrix = ModelNavigator.GetVectorSpace()->GetModelMatrix();
    kData.lpCamera = lpCamera;
    kData.lpEnvironment = SkyTexture;
    kData.lpTexture4 = Lightmapper.GetTexture();
    kData.dwWireframe = 0;
    kData.fTime = fTime;
    // There is no real shadow pass here: a plain white texture stands in as the shadow map, with
    // the view camera as its camera.
    kData.lpShadowMap = TextureOf(WhiteTexture);
    kData.lpShadowCamera = lpCamera;
    kData.lpReserved0 = nullptr;
    kData.dwUseLightArray = 1;
    SceneSetSorting(&kData, 1); // the entity's meshes queue in the level's sort renderer
    kData.fFogColor[0] = kData.fFogColor[1] = kData.fFogColor[2] = 0.0f;
    kData.fFogStart = 1000.0f;
    kData.fFogEnd = 1100.0f;
    kData.fFogReserved = 0.0f;
    kData.kFogVerticalData = CMath_Vector4(0.0f, 0.0f, 1.0f, 0.0f);
    kData.kDiffuseDirection = Normalize(CMath_Vector3(0.0f, -0.1f, -1.0f));
    kData.kDiffuseColor[0] = CMath_Vector3(1.0f, 1.0f, 1.0f);
    kData.kAmbientColor = CMath_Vector4(0.3f, 0.3f, 0.3f, 1.0f);
    kData.kSpecularColor = CMath_Vector4(1.0f, 1.0f, 1.0f, 2.0f);
    // All the light slots are filled, since light arrays are switched on above. Each gets a black
    // colour and a position far from the model.
    for (unsigned long i = 0; i < CEngine_ModelRenderer::NumPointLights; ++i)
    {
        kData.kPointLightPosition[i] = CMath_Vector4(1000.0f, 1000.0f, 1000.0f, 1.0f);
        kData.kPointLightColor[i] = CMath_Vector4(0.0f, 0.0f, 0.0f, 0.0f);
        kData.kPointLightAttenuation[i] = CMath_Vector4(1.0f, 1.0f, 1.0f, 1.0f);
    }
    Lightmapper.SetAmbient(CMath_Color(0.0f, 0.0f, 0.0f, 1.0f));
    return Res_Ok;
}

CMath_Matrix4x4 CPluginSystem::GetGridMatrix()
{
    // The factors apply from left to right: scale, shift, the grid's placement, the model's
    // transform, then the camera. With the initial size of 6 the shift is -30 in x and z, so grid
    // coordinate 5 scales to 30 and lands on 0. The 0.01 lifts the grid slightly above y = 0.
    const float g = fGridSize;
    return MatrixScale(g, 1.0f, g) * MatrixTranslate(-5.0f * g, 0.01f, -5.0f * g) * GridPlacement.GetModelMatrix() *
           MatrixTranslate(GridPlacement.kPosition) * ModelNavigator.GetVectorSpace()->GetModelMatrix() *
           GetCamera()->GetCameraMatrix();
}

Result CPluginSystem::_Render_Grid()
{
    CGraphics_PrimitiveRenderer* pr = lpGS ? lpGS->GetPrimitiveRenderer() : nullptr;
    // A grid that cannot be drawn is not treated as a failure, and End is reached only after a
    // successful Begin.
    if (!pr || pr->Begin() != Res_Ok)
        return Res_Ok;
    pr->SetTexture(TextureOf(WhiteTexture));
    pr->Render(CGraphics_PrimitiveRenderer::Primitive_Grid, GetGridMatrix(), CMath_Color(0.6f, 0.6f, 0.6f, 1.0f));
    pr->End();
    return Res_Ok;
}

Result CPluginSystem::RenderOverlay()
{
    CGraphics_Font* lpFont = OverlayFont;
    // The overlay is left out of the frame while the font is absent or cannot begin.
    if (!lpFont || lpFont->Begin() != Res_Ok)
        return Res_Ok;
    const float w = ViewWidth();
    wchar_t szText[PathSize];
    _snwprintf(szText, PathSize, L"Viewport: %dx%d", static_cast<int>(w), static_cast<int>(ViewHeight()));
    // _snwprintf writes no terminator when the text fills the buffer, so the last element is set
    // by hand after each call.
    szText[PathSize - 1] = 0;
    ShadowedText(lpFont, w - 10.0f, 5.0f, FDF_Right, szText);
    _snwprintf(szText, PathSize, L"FPS: %d", lpFrameTimer ? static_cast<int>(lpFrameTimer->GetFrameRate()) : 0);
    szText[PathSize - 1] = 0;
    ShadowedText(lpFont, w - 10.0f, 25.0f, FDF_Right, szText);
    // The creature stores a key, not display text; the loaded language table translates it. A key
    // without an entry draws an empty string.
    CSys_String* lpName = Language.GetText(GetCreature()->GetCreatureData().szName);
    _snwprintf(szText, PathSize, L"%s", lpName ? lpName->Get() : L"");
    szText[PathSize - 1] = 0;
    ShadowedText(lpFont, w * 0.5f - 100.0f, 30.0f, FDF_CenterX, szText);
    return lpFont->End();
}

Result CPluginSystem::RenderScene()
{
    SR* sr = lpGS->GetSpriteRenderer();
    if (sr)
        sr->Clear();
    // Fills LastScene, which the level, the sort renderer and the clip boxes below all read, so it
    // must come before them.
    _Render_SetupScene(GetCamera(), LastScene, GetTimeValue());
    CEngine_SortRenderer* lpSorter = Level.GetSortRenderer();
    lpSorter->SetOrigin(CMath_Vector3(0.0f, 0.0f, 0.0f));
    // Old entries have to go before Level.Render, which queues the meshes of this frame; clearing
    // later would drop them.
    lpSorter->ClearAllLayers(2);
    Level.Preprocess(GetCamera(), &Lightmapper, &FlareRenderer);
    Level.Render(&LastScene);
    // The meshes queued by Level.Render are drawn here, so this block must follow it. The visible
    // set is created first and then drawn in the four passes (0,0), (0,1), (1,0) and (1,1).
    if (lpSorter->Begin() == Res_Ok)
    {
        lpSorter->CreatePVS(&LastScene);
        static const unsigned long kPasses[4][2] = {{0, 0}, {0, 1}, {1, 0}, {1, 1}};
        for (const auto& p : kPasses)
            lpSorter->Render(lpGS, &LastScene, p[0], static_cast<int>(p[1]), 3);
        lpSorter->RenderClipBoxes(lpGS, &LastScene, WhiteTexture);
        lpSorter->End();
    }
    _Render_Grid();
    if (sr)
    {
        CEffects_System* lpEffects = lpGS->GetEffectsSystem();
        // The states and the texture are set before the effects layer is rendered, and the blend
        // mode is changed from 2 to 1 before the overlay follows.
        sr->SetRenderState(SR::RDS_ZWrite, 0);
        sr->SetRenderState(SR::RDS_BlendMode, 2);
        sr->SetRenderState(SR::RDS_AlphaBlend, 1);
        sr->SetRenderState(SR::RDS_AlphaTest, 0);
        sr->SetTexture(TextureOf(ParticleTexture), 0);
        if (lpEffects && lpEffects->GetLayer(0))
            lpEffects->Render(GetCamera(), lpEffects->GetLayer(0));
        sr->SetRenderState(SR::RDS_ZWrite, 0);
        sr->SetRenderState(SR::RDS_AlphaBlend, 1);
        sr->SetRenderState(SR::RDS_BlendMode, 1);
    }
    RenderOverlay();
    // The sprite renderer was cleared at the top of the frame and is rendered last, after the
    // effects and the overlay have had their turn.
    if (sr)
        sr->Render();
    return Res_Ok;
}

Result CPluginSystem::Render()
{
    // RenderScene uses lpGS without testing it, so this check must stay ahead of it.
    if (!lpGS || !lpMainWindow)
        return Res_Ok;
    HWND hView = lpMainWindow->GetHwnd();
    // A child window is not itself iconic when its host is minimized, so the top-level window is
    // tested as well.
    if (IsIconic(hView) || IsIconic(GetAncestor(hView, GA_ROOT)))
        return Res_Ok;
    const float w = static_cast<float>(lpMainWindow->GetWidth()), h = static_cast<float>(lpMainWindow->GetHeight());
    // Two sizes are in play: the device viewport takes the view size of the graphics system, while
    // the camera takes the window's size, which is also what Present receives.
    lpGS->SetViewport(0, 0, static_cast<DWORD>(ViewWidth()), static_cast<DWORD>(ViewHeight()));
    CameraNavigator.Update();
    GetCamera()->SetViewport(w, h);
    GetCamera()->SetupCamera();
    ModelNavigator.Update();
    SecondNavigator.Update();
    // When the clear fails the whole frame is dropped, with no drawing and no Present.
    if (lpGS->Clear(BackgroundColor) != Res_Ok)
        return Res_Ok;
    // EndScene is paired with a successful BeginScene only; Present is called in either case.
    if (lpGS->BeginScene() == Res_Ok)
    {
        RenderScene();
        lpGS->EndScene();
    }
    lpGS->Present(static_cast<UINT>(w), static_cast<UINT>(h), hView);
    return Res_Ok;
}
