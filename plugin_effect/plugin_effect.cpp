// The effects editor's shell: construction and destruction, Initialize, the
// tool panel with its menus and commands, the designer's messages and the
// preview effect's refresh and removal.
#include "plugin_effect.h"

#include "core_file_system.h"
#include "core_graphics_font.h"
#include "core_graphics_system.h"
#include "core_gui_button.h"
#include "core_gui_popupmenu.h"
#include "core_gui_tab.h"
#include "core_gui_window.h"
#include "core_math_vector.h"
#include "core_system_console.h"
#include "ulmex_gui.h"

#include <cmath>
#include <cwchar>

namespace
{
// Both paths are relative to the working folder. The settings are read in the constructor and the
// key table in InitKeyTable, and the destructor writes both back.
const wchar_t* const SettingsFile = L"config\\plugin_effecteditor.txt";
const wchar_t* const KeyTableFile = L"config\\plugin_effecteditor_keytable.txt";
const unsigned long RequestPriority = 3;
const unsigned long NoIcon = 0xFFFFFFFF;
const unsigned long PanelBack = 0xBEBEBE;
const float Pi = 3.14159265358979f;

struct SFlaggedButton
{
    unsigned long dwID;
    const wchar_t* lpText;
    unsigned long dwIcon;
    unsigned long dwRender;
};
// The entries with ids 1 and 3 are the narrow separators after Menu and View, and the filler
// covers the rest of the bar. LayoutToolPanel positions them by these ids, so an entry added here
// needs a place there too.
const SFlaggedButton kFlaggedButtons[] = {
    {CPluginSystem::Control_Menu, L"Menu", 167, 0x1200001},  {1, L"", 217, 0x1000001},
    {CPluginSystem::Control_View, L"View", 167, 0x1200001},  {3, L"", 217, 0x1000001},
    {CPluginSystem::Control_Filler, L"", NoIcon, 0x1200001},
};
// Must keep the order of CPluginSystem::GridSizes. The button, its text and its value share the
// index k.
const wchar_t* const kGridSizeTexts[CPluginSystem::NumGridSizes] = {
    L"Grid Size 0.25", L"Grid Size 0.5", L"Grid Size 1.0", L"Grid Size 1.5", L"Grid Size 3.0", L"Grid Size 6.0"};

CPluginSystem* SystemOf(void* lpData) { return static_cast<CPluginSystem*>(lpData); }

// Plain function that leads back to the object through the data pointer given to
// SetMessageFunction. Without an object it answers Res_Error, as MessageLoop_Desktop does for
// messages it does not handle.
Result DesktopMessages(HWND hWnd, unsigned int uMessage, unsigned long long wParam, long long lParam, void* lpData)
{
    return lpData ? SystemOf(lpData)->MessageLoop_Desktop(hWnd, uMessage, wParam, lParam) : Res_Error;
}

Result PluginMessages(HWND hWnd, unsigned int uMessage, unsigned long long wParam, long long lParam, void* lpData)
{
    return lpData ? SystemOf(lpData)->MessageLoop_Plugin(hWnd, uMessage, wParam, lParam) : Res_Error;
}

// The dialog's path after the working folder and its separator; the path
// itself when it lies elsewhere.
const wchar_t* InWorkingFolder(const wchar_t* lpPath, wchar_t* lpFolder)
{
    // lpFolder is the caller's scratch buffer and must hold CFile_System::BufferSize characters.
    // With C:\work as the working folder, C:\work\effects\fire.effect becomes effects\fire.effect.
    // If the folder cannot be read, the full path is used.
    if (!GetCurrentDirectoryW(CFile_System::BufferSize, lpFolder))
        return lpPath;
    const wchar_t* lpInside = CFile_System::GetPathInFolder(lpPath, lpFolder);
    return lpInside ? lpInside : lpPath;
}

// A missing button counts as 0 wide, so the layout closes up instead of failing.
int ControlWidth(CGui_Window* lpWindow, unsigned long dwID)
{
    CGui_Button* lpButton = lpWindow->GetButton(dwID);
    return lpButton ? static_cast<int>(lpButton->GetOptimalWidth()) : 0;
}

void Place(CGui_Window* lpWindow, unsigned long dwID, int x, int y, int w, int h)
{
    // Controls that were not created are skipped, so the layout also works on a panel that is only
    // partly built.
    if (CGui_Window* lpControl = lpWindow->GetControl(dwID))
        lpControl->SetPosition(x, y, w, h);
}
} // namespace

const float CPluginSystem::GridSizes[NumGridSizes] = {0.25f, 0.5f, 1.0f, 1.5f, 3.0f, 6.0f};
const float CPluginSystem::TimeStep = 0.016f;

CPluginSystem::CPluginSystem()
    : fLastMouseX(0.0f), fLastMouseY(0.0f), fGridSize(6.0f), bShowGrid(1), lpPreviewEffect(nullptr), qwPreviewSerial(0),
      bUsePostProcessing(1), bShowPostProcessingLayers(0), bRenderWithoutHelpers(1)
{
    // The camera stands 10 up and 10 back and looks at the origin, where the preview effect is
    // placed, so it looks down at 45 degrees. The field of view is Pi / 3, or 60 degrees.
    Camera.LookAt(CMath_Vector3(0.0f, 10.0f, -10.0f), CMath_Vector3(0.0f, 0.0f, 0.0f));
    Camera.SetFOV(Pi / 3.0f);
    ModelFrame.Reset();
    GridFrame.Reset();
    PluginConfig.LoadFromFile(SettingsFile, nullptr);
}

CPluginSystem::~CPluginSystem()
{
    for (TextureHandle& h : ParticleTextures)
        h.Destroy();
    WhiteTexture.Destroy();
    BlackTexture.Destroy();
    SkyTexture.Destroy();
    for (MaterialHandle& h : Materials)
        h.Destroy();
    OverlayFont.Destroy();
    // The controls go while the dialog members still exist, since members are destroyed only after
    // this body ends. DeInitialize leaves lpToolWindow set, so it can still be used here.
    if (lpToolWindow)
        lpToolWindow->RemoveAllControls();
    PluginConfig.SaveToFile(SettingsFile);
    KeyTable.SaveToFile(KeyTableFile);
    LineRenderer.Destroy();
}

// ---------------------------------------------------------------------------
// Set-up

Result CPluginSystem::InitKeyTable()
{
    // Emptying the list first keeps a second call from adding the names twice. The names are in
    // place and attached to KeyTable before the file is loaded.
    ActionNames.DeleteAll();
    *ActionNames.Add() = L"rotatemodelcw";
    *ActionNames.Add() = L"rotatemodelccw";
    KeyTable.SetStringTable(&ActionNames);
    KeyTable.LoadFromFile(KeyTableFile, nullptr);
    return Res_Ok;
}

Result CPluginSystem::RequestTexture(TextureHandle& kHandle, const wchar_t* lpPath)
{
    // Without a graphics system or texture manager the handle stays untouched and the caller gets
    // Res_Error. Initialize ignores that result, so the editor also starts without graphics.
    if (!lpGS || !lpGS->GetTextureManager())
        return Res_Error;
    return lpGS->GetTextureManager()->CreateResource(kHandle, lpPath, 0, RequestPriority);
}

Result CPluginSystem::RequestMaterial(MaterialHandle& kHandle, const wchar_t* lpPath)
{
    if (!lpGS || !lpGS->GetMaterialManager())
        return Res_Error;
    return lpGS->GetMaterialManager()->CreateResource(kHandle, lpPath, 0, RequestPriority);
}

Result CPluginSystem::Initialize()
{
    // Set-up that needs no window. Failed requests do not stop it and the result is Res_Ok in
    // every case; the panel and the message functions follow in InitializeWindows.
    InitKeyTable();
    RequestTexture(ParticleTextures[0], L">materials\\kyr\\sfx\\particles_64x64.tga");
    RequestTexture(ParticleTextures[1], L">materials\\kyr\\sfx\\particles_64x64_b.tga");
    RequestTexture(WhiteTexture, L">textures\\white.tga");
    RequestTexture(BlackTexture, L">textures\\black.tga");
    RequestTexture(SkyTexture, L">textures\\sky_cloudy.dds");
    if (lpGS && lpGS->GetFontManager())
        lpGS->GetFontManager()->CreateResource(OverlayFont, L">fonts\\verdana_outline.txt", 0, RequestPriority);
    RequestMaterial(Materials[Material_Alpha], L"materials\\kyr\\sfx\\particles_alpha.material");
    RequestMaterial(Materials[Material_Additive], L"materials\\kyr\\sfx\\particles_additive.material");
    RequestMaterial(Materials[Material_Glow], L"materials\\kyr\\sfx\\particles_glow.material");
    RequestMaterial(Materials[Material_PostProcessing], L">materials\\kyr\\postprocessing\\default.material");
    if (lpGS)
        LineRenderer.Create(lpGS);
    // Makes this object the dialog's parent, the receiver of the refresh and rebuild messages that
    // HandleMessage acts on.
    DialogEffectDesign.SetParent(this);
    DialogEffectDesign.SetCommon(&DialogCommon);
    // In Microsoft's wide format strings %S takes a narrow string, which is what __DATE__ and
    // __TIME__ are.
    if (lpConsole)
        lpConsole->Write(0, L"Effects Editor initialized (version: %S, %S)", __DATE__, __TIME__);
    RefreshConsole();
    return Res_Ok;
}

Result CPluginSystem::BuildToolPanel()
{
    // Needs lpToolWindow, which InitializeWindows checks before the call. The controls get no
    // positions here; those come from LayoutToolPanel.
    for (const SFlaggedButton& b : kFlaggedButtons)
        if (CGui_Button* lpButton = CEngine_Gui::AddFlaggedButton(lpToolWindow, b.dwID, b.lpText, b.dwIcon, b.dwRender))
            lpButton->SetBackColor(CMath_Color(PanelBack));
    CEngine_Gui::AddTitle(lpToolWindow, Control_GridTitle, L"Grid Size", NoIcon, 2);
    // The ids run on without gaps from Control_FirstGridSize, so OnClick can get the index back by
    // subtraction.
    for (unsigned long k = 0; k < NumGridSizes; ++k)
        CEngine_Gui::AddButton(lpToolWindow, Control_FirstGridSize + k, kGridSizeTexts[k], 194, 2);
    CGui_Tab* lpTab = CEngine_Gui::AddTab(lpToolWindow, Control_Tab);
    // Without the tab the effect dialog gets no page and InitGui is not called, but the buttons
    // made so far stay usable.
    if (!lpTab)
        return Res_Ok;
    lpTab->SetRender(0x1000001);
    lpTab->SetBackColor(CMath_Color(PanelBack));
    CGui_Window* lpPage = lpTab->AddTab(L"Effects", 11, 1);
    // The dialog gets the graphics system before InitGui, so it is already there while the page is
    // built.
    DialogEffectDesign.SetGraphicsSystem(lpGS);
    DialogEffectDesign.InitGui(lpPage);
    lpTab->ActivateTab(0);
    return Res_Ok;
}

Result CPluginSystem::InitializeWindows()
{
    // The message functions are installed before the controls are built. Positions are set only in
    // answer to WM_SIZE, so the closing Resize comes after all controls exist.
    if (lpToolWindow)
        lpToolWindow->SetMessageFunction(DesktopMessages, this);
    if (lpMainWindow)
        lpMainWindow->SetMessageFunction(PluginMessages, this);
    if (!lpToolWindow)
        return Res_Ok;
    BuildToolPanel();
    RefreshControls(lpToolWindow);
    lpToolWindow->Resize();
    return Res_Ok;
}

Result CPluginSystem::DeInitialize()
{
    // The dialog lets go of its window first. Then the tool window loses its callback, so later
    // messages no longer reach this object through it.
    DialogEffectDesign.ForgetWindow();
    if (lpToolWindow)
        lpToolWindow->SetMessageFunction(nullptr, nullptr);
    lpMainWindow = nullptr;
    return Res_Ok;
}

Result CPluginSystem::HandleMessage(CSys_NodeObject* lpSender, unsigned long dwType, unsigned long, void*)
{
    // Messages from other senders are accepted and ignored. A refresh only updates the panel's
    // buttons, while a rebuild throws the preview away and makes it again from the dialog's graph.
    if (lpSender != &DialogEffectDesign)
        return Res_Ok;
    if (dwType == CDialog_EffectDesign::Message_Refresh)
        RefreshControls(lpToolWindow);
    else if (dwType == CDialog_EffectDesign::Message_Rebuild)
        _RefreshEffect();
    return Res_Ok;
}

Result CPluginSystem::Activate()
{
    // The counterpart of Deactivate, which removes the preview. The preview is rebuilt from the
    // dialog's graph, so both dialogs are activated before _RefreshEffect reads it.
    DialogEffectDesign.Activate(0, nullptr);
    DialogCommon.Activate(0, nullptr);
    _RefreshEffect();
    return Res_Ok;
}

Result CPluginSystem::Deactivate()
{
    DialogEffectDesign.Deactivate(0, nullptr);
    DialogCommon.Deactivate(0, nullptr);
    _RemoveParticles();
    return Res_Ok;
}

Result CPluginSystem::Invalidate() { return LineRenderer.Invalidate(); }
Result CPluginSystem::Restore() { return LineRenderer.Restore(); }

Result CPluginSystem::ExecuteAction(unsigned long dwAction)
{
    // Only the two rotations are known, and any other action is refused with Res_Error before the
    // frame is touched.
    if (dwAction != Action_RotateCW && dwAction != Action_RotateCCW)
        return Res_Error;
    // A quarter turn about the Y axis, positive for clockwise. All three axes are turned by the
    // same matrix, so they keep their angles to each other, and four turns one way lead back to
    // the start apart from rounding.
    const CMath_Matrix4x4 kTurn = MatrixRotateY(dwAction == Action_RotateCW ? Pi / 2.0f : -Pi / 2.0f);
    ModelFrame.kRight = ModelFrame.kRight * kTurn;
    ModelFrame.kUp = ModelFrame.kUp * kTurn;
    ModelFrame.kFront = ModelFrame.kFront * kTurn;
    return Res_Ok;
}

Result CPluginSystem::SetSwitches(int bGrid, int bPostProcessing, int bLayers, int bWithoutHelpers)
{
    // The View menu switches the other three values through Command_View; the grid is not among
    // its entries.
    bShowGrid = bGrid;
    bUsePostProcessing = bPostProcessing;
    bShowPostProcessingLayers = bLayers;
    bRenderWithoutHelpers = bWithoutHelpers;
    return Res_Ok;
}

// Null while there is no graphics system, so callers test the result before they use it.
CEffects_System* CPluginSystem::GetEffects() const { return lpGS ? lpGS->GetEffectsSystem() : nullptr; }

// ---------------------------------------------------------------------------
// The preview effect

Result CPluginSystem::_RemoveParticles()
{
    CEffects_System* lpEffects = GetEffects();
    if (!lpEffects)
        return Res_Ok;
    // The stored pointer is followed only after LivePreview agrees. Otherwise it is merely cleared
    // below, without reading the node.
    if (LivePreview())
    {
        // The node is marked dead and the effects system is moved on by one step of 0.016, so that
        // it handles the dead node while the emitters still exist. The step applies to the system
        // as a whole, not just to the preview.
        lpPreviewEffect->bAlive = 0;
        lpPreviewEffect = nullptr;
        lpEffects->Move_Time(TimeStep);
    }
    lpPreviewEffect = nullptr;
    // Particles of other layers still point at the emitters about to go:
    // a rebuild from an empty graph lets go of them and keeps the emitters.
    TGraph<CSys_DataNode> kEmpty;
    lpEffects->CreateFromMemory(&kEmpty, &EditedEffect);
    // The emitters may go only after the rebuild above has detached the particles from them. Reset
    // then leaves EditedEffect ready for the next CreateFromMemory.
    EditedEffect.RemoveAllEmitters();
    EditedEffect.Reset();
    // Layer 0 is the one that both the preview and the test ring use, so a refresh also clears the
    // ring.
    return lpEffects->Remove_Particles(lpEffects->GetLayer(0));
}

Result CPluginSystem::_RefreshEffect()
{
    // Runs before the graph is checked. When the new graph has no "Effect" node, the old preview
    // is therefore gone rather than left on screen.
    _RemoveParticles();
    CEffects_System* lpEffects = GetEffects();
    TGraph<CSys_DataNode>* lpGraph = DialogEffectDesign.GetNodeWorkspaceGraph();
    // A graph without an "Effect" node yields no game effect.
    if (!lpEffects || !lpGraph || lpGraph->GetFirstNamedNode(L"Effect") == CoreGraph::EmptyLink)
        return Res_Ok;
    lpEffects->CreateFromMemory(lpGraph, &EditedEffect);
    CEffects_System::GameEffectNode* lpNode = nullptr;
    lpEffects->Effect_Game_Add(&lpNode, &EditedEffect, lpEffects->GetLayer(0), 0);
    // Stored even when it is null, so a failed add leaves no preview recorded.
    lpPreviewEffect = lpNode;
    if (!lpNode)
        return Res_Ok;
    // The serial is kept beside the pointer, because an address alone cannot show that a node
    // still belongs to this preview.
    qwPreviewSerial = lpNode->qwSerial;
    lpEffects->Effect_Game_SetFree(lpNode);
    // Places the preview at the origin with unturned axes: right is X, up is Y and front is Z.
    lpNode->kPosition = CMath_Vector3(0.0f, 0.0f, 0.0f);
    lpNode->kRight = CMath_Vector3(1.0f, 0.0f, 0.0f);
    lpNode->kUp = CMath_Vector3(0.0f, 1.0f, 0.0f);
    lpNode->kFront = CMath_Vector3(0.0f, 0.0f, 1.0f);
    return Res_Ok;
}

Result CPluginSystem::SpawnTestRing()
{
    // Without an effects system or a layer 0 there is nothing to fill, and the call still
    // succeeds.
    CEffects_System* lpEffects = GetEffects();
    CEffects_System::CEffects_Layer* lpLayer = lpEffects ? lpEffects->GetLayer(0) : nullptr;
    if (!lpLayer)
        return Res_Ok;
    for (int i = 0; i < 60; ++i)
    {
        // The directions are 6 degrees apart. For i = 0 the velocity is (0, 0, 0.02), and for i =
        // 15 the angle is Pi / 2 and it is (0.02, 0, 0). All particles start at the origin and
        // move outward at equal speed, which forms the ring.
        const float a = static_cast<float>(i) * 2.0f * Pi / 60.0f;
        CEffects_System::ParticleNode* p = lpEffects->Add_Particle(lpLayer);
        // A particle that cannot be had leaves a gap in the ring, and the others are still tried.
        if (!p)
            continue;
        // A pooled record keeps what its last life left in it.
        p->Reset();
        // The ring belongs to no emitter, so it does not depend on those of EditedEffect.
        p->lpLibraryEmitter = nullptr;
        p->kColor = CMath_Color(1.0f, 1.0f, 1.0f, 1.0f);
        p->fOpacity = 1.0f;
        p->kPosition = CMath_Vector3(0.0f, 0.0f, 0.0f);
        p->kVelocity = CMath_Vector3(std::sin(a) * 0.02f, 0.0f, std::cos(a) * 0.02f);
        p->fRemainingLife = 3.0f;
        p->fAge = 0.0f;
        // Must stay the reciprocal of the life of 3 set above; change both together.
        p->fInverseLife = 1.0f / 3.0f;
        p->fSize = 30.0f;
        p->fSizeAddition = 1.0f;
        p->fWidthFactor = 5.0f;
        p->fHeightFactor = 0.0f;
        p->fRotationSpeed = 0.2f;
        p->fRotationAngle = 3.0f;
        p->dwRenderFlags = 0x8263;
        p->dwAtlasCell = 96;
    }
    return Res_Ok;
}

// ---------------------------------------------------------------------------
// Tool panel

HWND CPluginSystem::ToolHwnd() const { return lpToolWindow ? lpToolWindow->GetHwnd() : nullptr; }

Result CPluginSystem::LayoutToolPanel(CGui_Window* lpWindow)
{
    const int w = lpWindow->GetWidth(), h = lpWindow->GetHeight();
    // The widths follow the button texts. With 40 for Menu and 38 for View, Menu covers 0 to 40, a
    // separator 40 to 45, View 45 to 83, the second separator 83 to 88, and the filler starts at
    // 88, which is w0 + w2 + 10.
    const int w0 = ControlWidth(lpWindow, Control_Menu), w2 = ControlWidth(lpWindow, Control_View);
    Place(lpWindow, Control_Menu, 0, 0, w0, 21);
    Place(lpWindow, 1, w0, 0, 5, 21);
    Place(lpWindow, Control_View, w0 + 5, 0, w2, 21);
    Place(lpWindow, 3, w0 + 5 + w2, 0, 5, 21);
    Place(lpWindow, Control_Filler, w0 + w2 + 10, 0, w - (w0 + w2 + 10), 21);
    Place(lpWindow, Control_GridTitle, 2, 23, 130, 24);
    // Rows are 26 apart and 24 high, which leaves 2 pixels between them. The title is at 23, the
    // first size at 49 and the sixth at 179.
    for (unsigned long k = 0; k < NumGridSizes; ++k)
        Place(lpWindow, Control_FirstGridSize + k, 2, 23 + 26 * static_cast<int>(k + 1), 130, 24);
    // Starts 2 pixels right of the grid buttons, which end at 132, and leaves a margin of 2 at the
    // right and bottom edges.
    Place(lpWindow, Control_Tab, 134, 23, w - 136, h - 25);
    lpWindow->Redraw();
    return Res_Ok;
}

Result CPluginSystem::RefreshControls(CGui_Window* lpWindow)
{
    if (!lpWindow)
        return Res_Ok;
    // Highlights the button whose size equals fGridSize and resets the others, so one pass also
    // removes the previous highlight.
    for (unsigned long k = 0; k < NumGridSizes; ++k)
        CEngine_Gui::SetBackground(lpWindow, Control_FirstGridSize + k, GridSizes[k] == fGridSize ? 1 : 0, 2);
    // LayoutToolPanel does not call back into this method, so a new layout cannot start an endless
    // round of refreshes.
    lpWindow->Resize();
    return Res_Ok;
}

Result CPluginSystem::OnClick(CGui_Window* lpWindow, unsigned long dwID)
{
    // Filled in screen coordinates, which place the menus at the button's lower left corner. It
    // stays all zero when the control does not exist.
    RECT kButton = {0, 0, 0, 0};
    if (CGui_Window* lpControl = lpWindow->GetControl(dwID))
        GetWindowRect(lpControl->GetHwnd(), &kButton);
    if (dwID == Control_Menu)
        Menu_Main(lpWindow, kButton);
    else if (dwID == Control_View)
        Menu_View(lpWindow, kButton);
    else if (dwID >= Control_FirstGridSize && dwID < Control_FirstGridSize + NumGridSizes)
    {
        // The range test above keeps the index between 0 and NumGridSizes - 1.
        fGridSize = GridSizes[dwID - Control_FirstGridSize];
        RefreshControls(lpWindow);
    }
    return Res_Ok;
}

Result CPluginSystem::MessageLoop_Desktop(HWND hWnd, unsigned int uMessage, unsigned long long wParam, long long)
{
    CGui_Window* lpWindow = CGui_Window::GetWindowFromHwnd(hWnd);
    if (!lpWindow)
        return Res_Error;
    switch (uMessage)
    {
        // The panel is laid out, but the answer is Res_Error as for an unhandled message, unlike
        // the cases below that answer Res_Ok.
        case WM_SIZE: LayoutToolPanel(lpWindow); return Res_Error;
        case GWM_Click: OnClick(lpWindow, static_cast<unsigned long>(wParam)); return Res_Ok;
        case GWM_NodeActivated: RefreshControls(lpWindow); return Res_Ok;
        case GWM_Changed:
            // Switching the tab's page asks for a new layout. Changes of other controls are
            // accepted without action.
            if (wParam == Control_Tab)
                lpWindow->Resize();
            return Res_Ok;
        default: return Res_Error;
    }
}

Result CPluginSystem::Menu_Main(CGui_Window* lpWindow, const RECT& kButton)
{
    CGui_PopupMenu kMenu;
    if (kMenu.Create(lpWindow, L"MAIN MENU") != Res_Ok)
        return Res_Error;
    // The third argument is the command number that Open returns, and Command_Main switches on it:
    // 0 new, 1 load, 2 save as, 3 save.
    kMenu.AddItem(L"New", nullptr, 0, 8, 0);
    kMenu.AddSeparator();
    kMenu.AddItem(L"Load Effect...", nullptr, 1, 8, 0);
    kMenu.AddSeparator();
    kMenu.AddItem(L"Save Effect As...", nullptr, 2, 9, 0);
    kMenu.AddItem(L"Save Effect", nullptr, 3, 9, 0);
    const unsigned long dwChosen =
        kMenu.Open(static_cast<unsigned long>(kButton.left), static_cast<unsigned long>(kButton.bottom), 2);
    // The menu is destroyed before the command runs, because the command may open a message box or
    // a file dialog of its own.
    kMenu.Destroy();
    if (dwChosen != CGui_PopupMenu::Dismissed)
        Command_Main(dwChosen);
    return Res_Error;
}

Result CPluginSystem::Menu_View(CGui_Window* lpWindow, const RECT& kButton)
{
    CGui_PopupMenu kMenu;
    if (kMenu.Create(lpWindow, L"VIEW MENU") != Res_Ok)
        return Res_Error;
    // The numbers 0 to 2 are indices into kSwitches in Command_View, so both orders must match.
    // The icon shows the present state: 1 when the switch is on, another value when it is off.
    kMenu.AddItem(L"Render Without Helpers", nullptr, 0, bRenderWithoutHelpers ? 1 : NoIcon, 0);
    kMenu.AddSeparator();
    kMenu.AddItem(L"Use Postprocessing", nullptr, 1, bUsePostProcessing ? 1 : 60, 0);
    kMenu.AddItem(L"Render Postprocessing Layers", nullptr, 2, bShowPostProcessingLayers ? 1 : 60, 0);
    const unsigned long dwChosen =
        kMenu.Open(static_cast<unsigned long>(kButton.left), static_cast<unsigned long>(kButton.bottom), 2);
    kMenu.Destroy();
    if (dwChosen != CGui_PopupMenu::Dismissed)
        Command_View(dwChosen);
    return Res_Error;
}

Result CPluginSystem::Command_View(unsigned long dwCommand)
{
    // Pointers to the members, so the toggle below changes the object itself. Numbers from 3 up
    // are ignored, and any non-zero value turns to 0.
    int* kSwitches[3] = {&bRenderWithoutHelpers, &bUsePostProcessing, &bShowPostProcessingLayers};
    if (dwCommand < 3)
        *kSwitches[dwCommand] = *kSwitches[dwCommand] ? 0 : 1;
    return Res_Ok;
}

Result CPluginSystem::Command_Main(unsigned long dwCommand)
{
    switch (dwCommand)
    {
        case 0: return CommandNew();
        case 1: return CommandLoad();
        case 2: return CommandSaveAs();
        case 3: return DialogEffectDesign.SaveEffect();
        default: return Res_Ok;
    }
}

Result CPluginSystem::CommandNew()
{
    const int iAnswer = MessageBoxW(ToolHwnd(), L"Do you wish to save existing effect before proceeding?",
                                    L"WARNING!!!", MB_YESNOCANCEL | MB_ICONQUESTION);
    // Cancel leaves everything as it is, No goes straight to the new effect, and Yes saves first.
    // Only the last two reach CreateNew.
    if (iAnswer == IDCANCEL)
        return Res_Ok;
    if (iAnswer == IDYES)
    {
        wchar_t szPath[CFile_System::BufferSize] = L"", szFolder[CFile_System::BufferSize] = L"";
        // A cancelled save dialog keeps the effect, as Cancel does.
        if (CFile_System::GetSaveName(L"Effect File", L"effect", L"effects", ToolHwnd(), szPath) != Res_Ok)
            return Res_Ok;
        DialogEffectDesign.SaveToFile(InWorkingFolder(szPath, szFolder));
    }
    return DialogEffectDesign.CreateNew();
}

Result CPluginSystem::CommandLoad()
{
    wchar_t szPath[CFile_System::BufferSize] = L"", szFolder[CFile_System::BufferSize] = L"";
    // A cancelled dialog is no error: the effect being edited stays and the result is Res_Ok.
    if (CFile_System::GetLoadName(L"Effect File", L"effect", L"effects", ToolHwnd(), szPath, 1) != Res_Ok)
        return Res_Ok;
    return DialogEffectDesign.LoadFromFile(InWorkingFolder(szPath, szFolder));
}

Result CPluginSystem::CommandSaveAs()
{
    wchar_t szPath[CFile_System::BufferSize] = L"", szFolder[CFile_System::BufferSize] = L"";
    if (CFile_System::GetSaveName(L"Effect File", L"effect", L"effects", ToolHwnd(), szPath) != Res_Ok)
        return Res_Ok;
    // szFolder only lends InWorkingFolder its space. A file below the working folder is passed on
    // with a relative path, any other with its full path.
    return DialogEffectDesign.SaveEffectAs(InWorkingFolder(szPath, szFolder));
}
