// The shell: construction and destruction, Initialize, the per-frame
// MoveTime and Render, and the page model that decides what the preview
// holds (_GenerateGui).
#include "plugin_gui_system.h"

#include "core_ggui_progress.h"
#include "core_graphics_font.h"
#include "core_graphics_spriterenderer.h"
#include "core_graphics_system.h"
#include "core_gui_system.h"
#include "core_system_console.h"
#include "core_system_timer.h"

#include <cmath>
#include <cwchar>

namespace
{
// The path a null argument puts back in PluginGuiSetSettingsPath.
const wchar_t* const DefaultSettingsFile = L"config\\plugin_gui.txt";
// Starts with the default text, so a CPluginSystem built before any call to
// PluginGuiSetSettingsPath still has a file to read.
wchar_t gszSettingsFile[MAX_PATH] = L"config\\plugin_gui.txt";
// Passed with each texture and font request made here.
const unsigned long RequestPriority = 3;
// Milliseconds for one sweep of the demo progress bar that MoveTime drives.
const unsigned long DemoProgressPeriod = 10000;

// Bridges the GUI runtime's plain function pointer to the member function. lpData is the system
// pointer that Initialize hands to SetRenderCallback, so the cast holds just for callbacks
// registered that way.
Result PreviewRenderCallback(CG_Window* lpWindow, unsigned long dwFlags, unsigned long dwPhase, void* lpNull,
                             void* lpData)
{
    return static_cast<CPluginSystem*>(lpData)->RenderControl(lpWindow, dwFlags, dwPhase, lpNull);
}
} // namespace

// The constructor reads this path and the destructor writes to it. A call made while a system
// exists therefore leaves its loaded settings alone but changes where they are saved.
void PluginGuiSetSettingsPath(const wchar_t* lpPath)
{
    // The path goes through "%s" rather than serving as the format itself, so a percent sign in a
    // folder name stays plain text.
    _snwprintf(gszSettingsFile, MAX_PATH, L"%s", lpPath ? lpPath : DefaultSettingsFile);
    // _snwprintf writes no terminator when the text fills the buffer, so the last element is set
    // by hand. A path of MAX_PATH characters or more is cut to MAX_PATH - 1.
    gszSettingsFile[MAX_PATH - 1] = 0;
}

// Seconds added per MoveTime call, whatever time has really passed. The preview's speed thus
// follows the call rate: 62.5 calls make one second of animation.
const float CPluginSystem::TimeStep = 0.016f;

// Indexed by Page_Controls to Page_Gizmo, so the rows must keep the order of that enum.
// Page_Tracks (4) has no row, which is why the load and save commands turn away pages from 4 up
// before they index the table.
const CPluginSystem::SPageKind CPluginSystem::kPageKinds[4] = {
    {L"Controls", L"plugins\\plugin_gui\\nwinitdata.nwscript", L"GuiScript", L"guiscript", 1, 1},
    {L"Elements/Styles", L"plugins\\plugin_gui\\nwinitdata_element.nwscript", L"GuiElement", L"guielement", 0, 0},
    {L"Desktop Layout Editor", L"plugins\\plugin_gui\\nwinitdata_desktoplayout.nwscript", L"GuiLayout", L"guilayout", 1,
     1},
    {L"Gizmo Editor", L"plugins\\plugin_gui\\nwinitdata_gizmo.nwscript", L"GuiGizmo", L"guigizmo", 1, 1},
};

CPluginSystem::CPluginSystem()
    : lpControlsWorkspace(nullptr), lpElementsWorkspace(nullptr), lpDesktopLayoutWorkspace(nullptr),
      lpGizmoWorkspace(nullptr), lpTrackSequencer(nullptr), lpTab(nullptr), kBackColor(0.0f, 0.0f, 0.0f, 1.0f),
      dDragState(0), dwDragNode(0xFFFFFFFF), iDragStartX(0), iDragStartY(0), iDragStartMouseX(0), iDragStartMouseY(0),
      bShiftDown(0), bShowBackground(0), bShowHelpers(0), bShowNames(0), fLastMouseX(0.0f), fLastMouseY(0.0f),
      kMouseStep(0.0f, 0.0f)
{
    // Uses the path as it stands now; a later change of path does not reload anything.
    PluginConfig.LoadFromFile(gszSettingsFile, nullptr);
}

// Empties the preview while the renderer and the resource handles still exist, saves the settings,
// then releases the handles. Focus is taken away before the controls are removed, so the desktop
// is not left with a focus window that has just gone.
CPluginSystem::~CPluginSystem()
{
    CG_Window* lpDesktop = kPreview.GetDesktopWindow();
    lpDesktop->RemoveFocusKeyWindow();
    lpDesktop->RemoveFocusMouseWindow();
    lpDesktop->RemoveAllControls();
    PluginConfig.SaveToFile(gszSettingsFile);
    kBackgroundTexture.Destroy();
    kLabelFont.Destroy();
    kNamesFont.Destroy();
    kParticleTexture.Destroy();
    kGuiTexture.Destroy();
}

// Without a graphics system or a texture manager the handle is left as it was and Res_Error comes
// back. Initialize ignores that result, so starting without graphics is not treated as a failure
// there.
Result CPluginSystem::RequestTexture(TextureHandle& kHandle, const wchar_t* lpPath, unsigned long dwFlags)
{
    if (!lpGS || !lpGS->GetTextureManager())
        return Res_Error;
    return lpGS->GetTextureManager()->CreateResource(kHandle, lpPath, dwFlags, RequestPriority);
}

// Sets up the renderer and the preview desktop, then requests the shared textures and fonts. The
// font and texture results are not checked and the return value is Res_Ok in every case, so
// drawing code has to test its handles before use.
Result CPluginSystem::Initialize()
{
    if (lpGS && lpGS->GetFontManager())
    {
        lpGS->GetFontManager()->CreateResource(OverlayFont, L">fonts\\verdana_outline.txt", 0, RequestPriority);
        lpGS->GetFontManager()->CreateResource(kLabelFont, L">fonts\\verdana_7.txt", 0, RequestPriority);
    }
    kRenderer.LoadLanguageFile(L"languages\\kyr\\english\\language_reference.txt");
    kRenderer.Create(lpGS, lpAS, &kPreview, lpAnimationSystem);
    CG_Window* lpDesktop = kPreview.GetDesktopWindow();
    lpDesktop->SetAnimationLength(0.25f);
    // The system passes itself as callback data. The preview is a member of the same object, so
    // the pointer stays good for as long as the preview's desktop can call back.
    lpDesktop->SetRenderCallback(PreviewRenderCallback, this);
    lpDesktop->SetPosition(0.0f, 0.0f, ViewWidth(), ViewHeight());
    RequestTexture(kGuiTexture, L">textures\\kyr\\gui.tga", 0);
    RequestTexture(OverdrawTexture, L">textures\\white.tga", 0);
    RequestTexture(kParticleTexture, L">materials\\kyr\\sfx\\particles_64x64.dds", 1024);
    if (lpGS && lpGS->GetFontManager())
        lpGS->GetFontManager()->CreateResource(kNamesFont, L">fonts\\verdana_7.txt", 0, RequestPriority);
    // Must follow the request for kGuiTexture above, which is what fills the handle.
    kRenderer.SetDefaultTexture(kGuiTexture);
    // __DATE__ and __TIME__ are narrow literals inside a wide format, hence %S rather than %s.
    if (lpConsole)
        lpConsole->Write(0, L"Gui Editor initialized (version: %S, %S)", __DATE__, __TIME__);
    RefreshConsole();
    return Res_Ok;
}

// Both a missing tab control and the tab's 0xFFFFFFFF answer are turned into 0, which is also
// Page_Controls. Callers cannot tell these cases apart by the index, so they also check that the
// page's workspace exists.
unsigned long CPluginSystem::GetCurrentTab() const
{
    if (!lpTab)
        return 0;
    const unsigned long dwTab = lpTab->GetCurrentTab();
    return dwTab == 0xFFFFFFFF ? 0 : dwTab;
}

// Returns null for Page_Tracks and for numbers out of range, and also for a real page before
// InitWindow_Page has run or after DeInitialize. Callers use the null as their test for a usable
// page.
CGui_NodeWorkspace* CPluginSystem::GetWorkspace(unsigned long dwPage) const
{
    switch (dwPage)
    {
        case Page_Controls: return lpControlsWorkspace;
        case Page_Elements: return lpElementsWorkspace;
        case Page_DesktopLayout: return lpDesktopLayoutWorkspace;
        case Page_Gizmo: return lpGizmoWorkspace;
        default: return nullptr;
    }
}

// Reports Res_Ok to the runtime whatever the renderer's own call returned.
Result CPluginSystem::RenderControl(CG_Window* lpWindow, unsigned long dwFlags, unsigned long dwPhase, void* lpData)
{
    kRenderer.RenderControl(lpWindow, dwFlags, dwPhase, lpData);
    return Res_Ok;
}

// Accepts the call and changes nothing. InitWindow_Page installs it on the Elements workspace.
Result CPluginSystem::NodeWorkspaceCallback(CGui_NodeWorkspace*, GraphNode*, unsigned long, unsigned long, void*, void*)
{
    return Res_Ok;
}

// Sets the flags without touching the check boxes. A later click goes through CommandToggle, which
// copies the state of the clicked box over its flag.
Result CPluginSystem::SetToggles(int bBackground, int bHelpers, int bNames)
{
    bShowBackground = bBackground;
    bShowHelpers = bHelpers;
    bShowNames = bNames;
    return Res_Ok;
}

// A null workspace counts as done, because _GenerateGui calls this for pages that may not have
// been built yet.
Result CPluginSystem::ClearLinks(CGui_NodeWorkspace* lpWorkspace)
{
    if (!lpWorkspace)
        return Res_Ok;
    Graph* lpGraph = lpWorkspace->GetGraph();
    for (unsigned long i = 0; i < lpGraph->GetNumItems(); ++i)
        if (GraphNode* lpNode = lpGraph->GetNode(i))
            lpNode->SetUserData(nullptr);
    return Res_Ok;
}

// Rebuilds the preview from nothing for the current tab. The links of two graphs are cleared
// whichever page is current, since the windows just removed may belong to the page that was left:
// after a switch from Controls to Gizmo, the Controls nodes would otherwise still point at removed
// windows.
Result CPluginSystem::_GenerateGui()
{
    CG_Window* lpDesktop = kPreview.GetDesktopWindow();
    lpDesktop->RemoveFocusKeyWindow();
    lpDesktop->RemoveFocusMouseWindow();
    lpDesktop->RemoveAllControls();
    ClearLinks(lpControlsWorkspace);
    ClearLinks(lpDesktopLayoutWorkspace);
    switch (GetCurrentTab())
    {
        case Page_Controls:
            return lpControlsWorkspace ? kRenderer.CreateControlTree(lpDesktop, lpControlsWorkspace->GetGraph())
                                       : Res_Error;
        case Page_Elements:
            return lpElementsWorkspace ? kRenderer.CreateTemporaryControl(lpDesktop, lpElementsWorkspace->GetGraph())
                                       : Res_Error;
        case Page_DesktopLayout:
            return lpDesktopLayoutWorkspace
                       ? kRenderer.CreateDesktopLayout(lpDesktop, lpDesktopLayoutWorkspace->GetGraph())
                       : Res_Error;
        // This page puts no control on the desktop. The graph fills kEditedGizmo instead, and
        // MoveTime advances it while the page is current.
        case Page_Gizmo:
            if (lpGizmoWorkspace)
                kEditedGizmo.CreateFromMemory(lpGizmoWorkspace->GetGraph());
            return Res_Ok;
        // Builds the same control as the Elements page, then applies the animation, which needs
        // the new control to be in place. The result returned is that of the control, not of the
        // animation.
        case Page_Tracks: {
            Result r = lpElementsWorkspace
                           ? kRenderer.CreateTemporaryControl(lpDesktop, lpElementsWorkspace->GetGraph())
                           : Res_Error;
            _InitGuiElementAnimation();
            return r;
        }
        default: return Res_Ok;
    }
}

float CPluginSystem::ViewWidth() const { return lpGS ? lpGS->GetViewWidth() : 0.0f; }
float CPluginSystem::ViewHeight() const { return lpGS ? lpGS->GetViewHeight() : 0.0f; }

// Advances one frame by TimeStep. The mouse is read first and handed to the preview before its
// MoveTime, so the preview works with this frame's position and not the last one.
Result CPluginSystem::MoveTime()
{
    HWND hMouseWindow = lpMainWindow ? lpMainWindow->GetHwnd() : nullptr;
    // Without a main window the first window of the GUI system supplies the mouse coordinates. If
    // that is missing too, the tracker is not updated and keeps its earlier position.
    if (!hMouseWindow && Gui && Gui->GetWindow(0))
        hMouseWindow = Gui->GetWindow(0)->GetHwnd();
    if (hMouseWindow)
        kMouse.UpdateFromHwnd(hMouseWindow);
    const float fMouseX = kMouse.GetMouseX(), fMouseY = kMouse.GetMouseY();
    kPreview.SetMousePos(fMouseX, fMouseY);
    kPreview.MoveTime(TimeStep);
    kRenderer.MoveTime(TimeStep);
    const unsigned long dwPage = GetCurrentTab();
    // The two pages that show a single element. A progress bar there is moved by the clock so its
    // look can be judged at each fill level.
    if (dwPage == Page_Elements || dwPage == Page_Tracks)
    {
        CG_Window* lpControl = kPreview.GetDesktopWindow()->GetControl(0);
        // The type test must come before the static_cast below, because the first control can be
        // of another kind.
        if (lpControl && lpControl->GetType() == GuiType_Progress)
        {
            CG_Progress* lpBar = static_cast<CG_Progress*>(lpControl);
            // Turns the clock into an item from 0 to 99. At 12345 ms the remainder is 2345, which
            // gives item 23; one item lasts 100 ms.
            const unsigned long dwItem = (Sys_GetTimerMilliseconds() % DemoProgressPeriod) / 100;
            lpBar->SetNumItems(100);
            lpBar->SetCurrentItem(dwItem > 99 ? 99 : dwItem);
        }
    }
    if (lpTrackSequencer)
    {
        lpTrackSequencer->MoveTime(TimeStep);
        // Set after the renderer's own MoveTime above, so the frame ends on the sequencer's
        // position.
        kRenderer.SetCurrentTime(lpTrackSequencer->GetCurrentRange());
    }
    // Half the distance moved since the last call: from x 100 to x 110 gives a step of 5. It has
    // to be worked out before the last position is overwritten below.
    kMouseStep = CMath_Vector2((fMouseX - fLastMouseX) * 0.5f, (fMouseY - fLastMouseY) * 0.5f);
    fLastMouseX = fMouseX;
    fLastMouseY = fMouseY;
    if (dwPage == Page_Gizmo)
        kEditedGizmo.MoveTime(TimeStep, CMath_Vector2(-kMouseStep.x, -kMouseStep.y), CMath_Vector2(fMouseX, fMouseY),
                              CMath_Vector2(ViewWidth(), ViewHeight()));
    kGizmoSystem.MoveTime(TimeStep, ViewWidth(), ViewHeight());
    return Res_Ok;
}

// Uses lpGS without a test, relying on Render having checked it. A missing texture or a toggle
// that is off counts as success, so the frame goes on.
Result CPluginSystem::RenderBackground()
{
    CGraphics_SpriteRenderer* sr = lpGS->GetSpriteRenderer();
    CGraphics_Texture* lpTexture = kBackgroundTexture;
    if (!bShowBackground || !lpTexture || !sr)
        return Res_Ok;
    sr->SetTexture(lpTexture->GetTexture(), 0);
    // Stretches the picture over the whole view; its own proportions are not kept.
    return sr->AddTexturedAlphaQuad(0.0f, 0.0f, ViewWidth(), ViewHeight(), 0.0f, 0.0f, 1.0f, 1.0f, 1.0f);
}

Result CPluginSystem::RenderStatistics()
{
    CGraphics_Font* lpFont = OverlayFont;
    // With no font yet, or when Begin fails, the text is skipped and the frame is not affected.
    // End is reached just when Begin succeeded.
    if (!lpFont || lpFont->Begin() != Res_Ok)
        return Res_Ok;
    const int W = static_cast<int>(ViewWidth()), H = static_cast<int>(ViewHeight());
    wchar_t szLine[2048];
    SFontData kData;
    kData.dwFlags = FDF_Right;
    // Prints whatever szLine holds at the time of the call, so the line must be formatted first.
    // The black copy goes down before the white one and one pixel to its right: in a view 800
    // wide, black at x 791 and white at x 790.
    auto fPrint = [&](float fBlackY, float fWhiteY) {
        kData.Color = CMath_Color(0.0f, 0.0f, 0.0f, 1.0f);
        lpFont->Render(static_cast<float>(W - 9), fBlackY, &kData, szLine);
        kData.Color = CMath_Color(1.0f, 1.0f, 1.0f, 1.0f);
        lpFont->Render(static_cast<float>(W - 10), fWhiteY, &kData, szLine);
    };
    _snwprintf(szLine, 2048, L"Viewport: %dx%d", W, H);
    fPrint(6.0f, 5.0f);
    _snwprintf(szLine, 2048, L"FPS: %d", lpFrameTimer ? static_cast<int>(lpFrameTimer->GetFrameRate()) : 0);
    fPrint(26.0f, 25.0f);
    // floor rounds downwards where a plain cast would drop the fraction: -0.5 shows as -1 and not
    // as 0.
    _snwprintf(szLine, 2048, L"Mouse: %d %d", static_cast<int>(std::floor(kMouse.GetMouseX())),
               static_cast<int>(std::floor(kMouse.GetMouseY())));
    fPrint(44.0f, 45.0f);
    _snwprintf(szLine, 2048, L"Time: %f", static_cast<double>(kRenderer.GetToolTipTime()));
    fPrint(64.0f, 65.0f);
    return lpFont->End();
}

Result CPluginSystem::Render()
{
    if (!lpGS || !lpMainWindow)
        return Res_Ok;
    HWND hView = lpMainWindow->GetHwnd();
    // IsIconic tells about one window alone. The view may be a child of a minimised frame, so the
    // root window is asked as well.
    if (IsIconic(hView) || IsIconic(GetAncestor(hView, GA_ROOT)))
        return Res_Ok;
    lpGS->SetViewport(0, 0, static_cast<DWORD>(ViewWidth()), static_cast<DWORD>(ViewHeight()));
    if (lpGS->Clear(kBackColor.GetDword()) != Res_Ok)
        return Res_Ok;
    CGraphics_SpriteRenderer* sr = lpGS->GetSpriteRenderer();
    if (sr && lpGS->BeginScene() == Res_Ok)
    {
        // Applied twice per frame, since the preview and the tooltip draw in between and may leave
        // other states behind.
        auto fStates = [sr]() {
            sr->SetRenderState(CGraphics_SpriteRenderer::RDS_ZWrite, 0);
            sr->SetRenderState(CGraphics_SpriteRenderer::RDS_AlphaBlend, 1);
            sr->SetRenderState(CGraphics_SpriteRenderer::RDS_BlendMode, 1);
        };
        sr->Clear();
        fStates();
        // From here to the statistics the order of calls is the order of painting, with depth
        // writes off: later calls land on top of earlier ones.
        RenderBackground();
        kPreview.Render();
        _RenderControlNames();
        CG_Window* lpOver = CG_Window::GetMouseOverWindow();
        // A tooltip number of 0xFFFFFFFF marks a window without one.
        if (lpOver && lpOver->GetToolTipID() != 0xFFFFFFFF)
            RenderTooltip(lpOver, kRenderer.GetToolTipTime());
        fStates();
        RenderPageExtras();
        RenderStatistics();
        // Sprites gathered by the renderer have to go out before EndScene closes the scene.
        sr->Render();
        lpGS->EndScene();
    }
    // Runs even when the scene could not be begun, so the view then shows the plain back colour.
    lpGS->Present(static_cast<UINT>(lpMainWindow->GetWidth()), static_cast<UINT>(lpMainWindow->GetHeight()), hView);
    return Res_Ok;
}
