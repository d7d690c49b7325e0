// The lens-flare editor: construction and destruction, the tool window with
// its workspace, "Load..." and "Save...", the node pictures, the free camera
// of the 3D view and the frame that draws the edited flare.
#include "plugin_flare.h"

#include "core_file_report.h"
#include "core_file_system.h"
#include "core_graphics_font.h"
#include "core_graphics_primitiverenderer.h"
#include "core_graphics_spriterenderer.h"
#include "core_graphics_system.h"
#include "core_gui_window.h"
#include "core_system_loglevels.h"
#include "core_system_timer.h"
#include "kyr_editor_plugin_pages.h"
#include "kyr_editor_plugin_view.h"
#include "ulmex_gui.h"

#include <cmath>
#include <cwchar>

namespace
{
typedef CGraphics_SpriteRenderer SR;
const wchar_t* const SettingsFile = L"config\\plugin_flare.txt";
const wchar_t* const TemplateFile = L"plugins\\plugin_flare\\nwinitdata.nwscript";
const unsigned long RequestPriority = 3;
const float Pi = 3.14159265358979f;

// One kind of node that shows a picture. lpFile is loaded as a bitmap for the workspace, lpTexture
// is requested for the 3D view, and iWidth and iHeight measure one cell, not the whole atlas.
struct SAtlasKind
{
    const wchar_t* lpNode;
    const wchar_t* lpFile;
    const wchar_t* lpTexture;
    int iColumns, iWidth, iHeight;
};
// Indexed by the Atlas_ values, so the rows must stay in that order. Columns times cell width
// gives 1024 in each row: 4 x 256, 8 x 128 and 2 x 512.
const SAtlasKind kAtlasKinds[CPluginSystem::NumAtlases] = {
    {L"Glow", L"textures\\lens_flares\\lens_glows.tga", L">textures\\lens_flares\\lens_glows.tga", 4, 256, 256},
    {L"Component", L"textures\\lens_flares\\lens_mansec.tga", L">textures\\lens_flares\\lens_mansec.tga", 8, 128, 128},
    {L"Streak", L"textures\\lens_flares\\lens_streaks.tga", L">textures\\lens_flares\\lens_streaks.tga", 2, 512, 64},
};

CPluginSystem* SystemOf(void* lpData) { return static_cast<CPluginSystem*>(lpData); }

// The window calls a plain function, so the object travels in lpData, as handed to
// SetMessageFunction in InitializeWindows.
Result DesktopMessages(HWND hWnd, unsigned int uMessage, unsigned long long wParam, long long lParam, void* lpData)
{
    return lpData ? SystemOf(lpData)->MessageLoop_Desktop(hWnd, uMessage, wParam, lParam) : Res_Error;
}

Result PluginMessages(HWND hWnd, unsigned int uMessage, unsigned long long wParam, long long lParam, void* lpData)
{
    return lpData ? SystemOf(lpData)->MessageLoop_Plugin(hWnd, uMessage, wParam, lParam) : Res_Error;
}

Result WorkspaceDrawing(CGui_Theme* lpTheme, int x, int y, int iWidth, int iHeight, void* lpData)
{
    return SystemOf(lpData)->NodeWorkspaceRenderCallback(lpTheme, x, y, iWidth, iHeight);
}

// The desktop's DC is needed only as a model and is released at once. The caller owns the memory
// DC and must end it with DeleteDC; null means that none could be made.
HDC DesktopCompatibleDC()
{
    HDC hDesktop = GetDC(nullptr);
    if (!hDesktop)
        return nullptr;
    HDC hMemory = CreateCompatibleDC(hDesktop);
    ReleaseDC(nullptr, hDesktop);
    return hMemory;
}

// Shortens a path below the working folder to the part inside it and otherwise answers lpPath
// itself, so lpPath must outlive the result. lpFolder is the caller's buffer of
// CFile_System::BufferSize characters.
const wchar_t* InWorkingFolder(const wchar_t* lpPath, wchar_t* lpFolder)
{
    if (!GetCurrentDirectoryW(CFile_System::BufferSize, lpFolder))
        return lpPath;
    const wchar_t* lpInside = CFile_System::GetPathInFolder(lpPath, lpFolder);
    return lpInside ? lpInside : lpPath;
}

IDirect3DTexture9* TextureOf(CGraphics_Texture* lpTexture) { return lpTexture ? lpTexture->GetTexture() : nullptr; }

// The black copy goes first, one pixel right and down, so the white text lies over its own shadow.
void ShadowedText(CGraphics_Font* lpFont, float x, float y, const wchar_t* lpText)
{
    SFontData kData;
    kData.dwFlags = FDF_Right;
    kData.Color = CMath_Color(0.0f, 0.0f, 0.0f, 1.0f);
    lpFont->Render(x + 1.0f, y + 1.0f, &kData, lpText);
    kData.Color = CMath_Color(1.0f, 1.0f, 1.0f, 1.0f);
    lpFont->Render(x, y, &kData, lpText);
}
} // namespace

CPluginSystem::CPluginSystem()
    : lpNodeWorkspace(nullptr), fLastMouseX(0.0f), fLastMouseY(0.0f), fGridSize(6.0f), hMemoryDC(nullptr)
{
    PluginConfig.LoadFromFile(SettingsFile, nullptr);
    Camera.LookAt(CMath_Vector3(0.0f, 10.0f, -10.0f), CMath_Vector3(0.0f, 0.0f, 0.0f));
    Camera.SetFOV(Pi / 3.0f);
    GridFrame.Reset();
    hMemoryDC = DesktopCompatibleDC();
    for (unsigned long k = 0; k < NumAtlases; ++k)
    {
        _snwprintf(Atlases[k].szName, NameSize, L"%s", kAtlasKinds[k].lpFile);
        // _snwprintf writes no terminator when the text fills the buffer, so the last character is
        // set by hand.
        Atlases[k].szName[NameSize - 1] = 0;
        // A missing picture file is no error: the bitmap stays without a handle, and the workspace
        // drawing skips its nodes.
        if (GetFileAttributesW(Atlases[k].szName) != INVALID_FILE_ATTRIBUTES)
            Atlases[k].kBitmap.CreateFromFile(Atlases[k].szName);
    }
}

// Saves the settings, then gives back what the object holds. The memory DC has no atlas selected
// at this point, because the drawing callback deselects each bitmap right after use. The flare
// renderer goes before the textures that were passed to it.
CPluginSystem::~CPluginSystem()
{
    PluginConfig.SaveToFile(SettingsFile);
    if (hMemoryDC)
        DeleteDC(hMemoryDC);
    FlareRenderer.Destroy();
    for (TextureHandle& h : FlareTextures)
        h.Destroy();
    WhiteTexture.Destroy();
    OverlayFont.Destroy();
}

// Requests the textures and the font. A missing graphics system or manager just leaves the handles
// empty, and the answer is Res_Ok in either case.
Result CPluginSystem::Initialize()
{
    if (lpGS && lpGS->GetTextureManager())
    {
        lpGS->GetTextureManager()->CreateResource(WhiteTexture, L">textures\\white.tga", 0, RequestPriority);
        // In the renderer's order: components, streaks, glows.
        const unsigned long kOrder[NumAtlases] = {Atlas_Component, Atlas_Streak, Atlas_Glow};
        for (unsigned long k : kOrder)
            lpGS->GetTextureManager()->CreateResource(FlareTextures[k], kAtlasKinds[k].lpTexture, 1024,
                                                      RequestPriority);
    }
    if (lpGS && lpGS->GetFontManager())
        lpGS->GetFontManager()->CreateResource(OverlayFont, L">fonts\\verdana_outline.txt", 0, RequestPriority);
    FlareRenderer.Create(lpGS);
    return Res_Ok;
}

Result CPluginSystem::InitializeWindows()
{
    // Both message functions are set before the early return below, so the 3D view gets its
    // messages even without a tool window.
    if (lpToolWindow)
        lpToolWindow->SetMessageFunction(DesktopMessages, this);
    if (lpMainWindow)
        lpMainWindow->SetMessageFunction(PluginMessages, this);
    if (!lpToolWindow)
        return Res_Ok;
    lpNodeWorkspace = lpToolWindow->AddNodeWorkspace(Control_Workspace, 0x100F901, 0);
    if (lpNodeWorkspace)
    {
        lpNodeWorkspace->SetTextColor(CMath_Color(0.0f, 0.0f, 0.0f, 1.0f));
        lpNodeWorkspace->SetBackColor(CMath_Color(0xCBCDD2));
        lpNodeWorkspace->SetRenderCallback(WorkspaceDrawing, this);
        lpNodeWorkspace->LoadInitDataFromFile(TemplateFile);
    }
    CEngine_Gui::AddButton(lpToolWindow, Control_Load, L"Load...", 8, 2);
    CEngine_Gui::AddButton(lpToolWindow, Control_Save, L"Save...", 9, 2);
    // Comes after the controls are added, because the layout places only those that GetControl
    // finds.
    lpToolWindow->Resize();
    return Res_Ok;
}

Result CPluginSystem::DeInitialize()
{
    ReleaseHostPages(lpToolWindow, nullptr, nullptr);
    // The workspace came from the tool window, so the pointer is dropped with the pages. Load,
    // save, rebuild and drawing all test it and return early; Render does the same with
    // lpMainWindow.
    lpNodeWorkspace = nullptr;
    lpMainWindow = nullptr;
    return Res_Ok;
}

// ---------------------------------------------------------------------------
// Tool window

HWND CPluginSystem::ToolHwnd() const { return lpToolWindow ? lpToolWindow->GetHwnd() : nullptr; }

// The buttons take a column on the left and the workspace gets the rest. In a window of 700 x 500
// it starts at x 132 and is 564 wide, which ends at 696, and 496 high with 2 pixels left above and
// below.
Result CPluginSystem::LayoutToolWindow(CGui_Window* lpWindow)
{
    if (CGui_Window* c = lpWindow->GetControl(Control_Workspace))
        c->SetPosition(132, 2, lpWindow->GetWidth() - 136, lpWindow->GetHeight() - 4);
    if (CGui_Window* c = lpWindow->GetControl(Control_Load))
        c->SetPosition(2, 2, 130, 24);
    if (CGui_Window* c = lpWindow->GetControl(Control_Save))
        c->SetPosition(2, 28, 130, 24);
    return lpWindow->Redraw();
}

// Only WM_SIZE passes on a result. Clicks and changes run their command, drop its result and
// answer Res_Error like messages that aren't used here.
Result CPluginSystem::MessageLoop_Desktop(HWND hWnd, unsigned int uMessage, unsigned long long wParam, long long)
{
    CGui_Window* lpWindow = CGui_Window::GetWindowFromHwnd(hWnd);
    if (!lpWindow)
        return Res_Error;
    if (uMessage == WM_SIZE)
        return LayoutToolWindow(lpWindow);
    if (uMessage == GWM_Click && wParam == Control_Load)
        CommandLoad();
    else if (uMessage == GWM_Click && wParam == Control_Save)
        CommandSave();
    else if (uMessage == GWM_Changed && wParam == Control_Workspace)
        _RebuildFlare();
    return Res_Error;
}

// Turns the workspace's graph into EditedFlare, which RenderScene draws, so an edit shows in the
// next frame.
Result CPluginSystem::_RebuildFlare()
{
    if (!lpNodeWorkspace)
        return Res_Error;
    return EditedFlare.CreateFromMemory(lpNodeWorkspace->GetGraph());
}

// Tries the workspace's own file form first and the plain graph form second. The result tells
// about loading only; that of the rebuild is not passed on.
Result CPluginSystem::LoadFlare(const wchar_t* lpPath)
{
    if (!lpNodeWorkspace || !lpPath)
        return Res_Error;
    Result r = lpNodeWorkspace->LoadFromFile(lpPath, nullptr);
    // A file that was read but gave no nodes counts as failed too, so that the second form gets
    // its chance.
    if (r != Res_Ok || lpNodeWorkspace->GetGraph()->GetNumItems() == 0)
    {
        // The plain graph form the content tools write.
        CGui_NodeWorkspace::Graph kPlain;
        r = kPlain.LoadFromFile(lpPath, nullptr) == Res_Ok && kPlain.GetNumItems() > 0
                ? lpNodeWorkspace->CreateFromGraph(&kPlain)
                : Res_Error;
    }
    if (r != Res_Ok)
        FileReport(Log_Error, L"Flare Editor: could not load \"%s\"", lpPath);
    // Runs after a failure as well, since the attempts may have changed the workspace. The picture
    // and the flare then still match the graph it holds.
    lpNodeWorkspace->ForceRedraw();
    _RebuildFlare();
    return r;
}

Result CPluginSystem::SaveFlare(const wchar_t* lpPath)
{
    if (!lpNodeWorkspace || !lpPath)
        return Res_Error;
    const Result r = lpNodeWorkspace->SaveToFile(lpPath);
    if (r != Res_Ok)
        FileReport(Log_Error, L"Flare Editor: could not save \"%s\"", lpPath);
    return r;
}

// Cancelling the dialog is not an error and answers Res_Ok. Both buffers live in this function
// because the path passed on may point into them.
Result CPluginSystem::CommandLoad()
{
    wchar_t szPath[CFile_System::BufferSize] = L"", szFolder[CFile_System::BufferSize] = L"";
    if (CFile_System::GetLoadName(L"Flare File", L"flare", L"effects", ToolHwnd(), szPath, 1) != Res_Ok ||
        !lpNodeWorkspace)
        return Res_Ok;
    return LoadFlare(InWorkingFolder(szPath, szFolder));
}

Result CPluginSystem::CommandSave()
{
    wchar_t szPath[CFile_System::BufferSize] = L"", szFolder[CFile_System::BufferSize] = L"";
    if (CFile_System::GetSaveName(L"Flare File", L"flare", L"effects", ToolHwnd(), szPath) != Res_Ok ||
        !lpNodeWorkspace)
        return Res_Ok;
    return SaveFlare(InWorkingFolder(szPath, szFolder));
}

// Finds the atlas rectangle for a node's image number, counted row by row. Glow image 6 gives
// column 6 % 4 = 2 and row 6 / 4 = 1, so the cell starts at 512, 256. The answer is 0, with lpCell
// untouched, for other nodes and for a missing or non-integer image.
int CPluginSystem::GetAtlasCell(GraphNode* lpNode, SAtlasCell* lpCell)
{
    if (!lpNode || !lpCell)
        return 0;
    for (unsigned long k = 0; k < NumAtlases; ++k)
    {
        const SAtlasKind& a = kAtlasKinds[k];
        if (std::wcscmp(lpNode->GetName()->Get(), a.lpNode) != 0)
            continue;
        CSys_Argument* lpArgument = lpNode->GetDataByName(L"image", 0);
        if (!lpArgument || lpArgument->GetType() != CSys_ArgumentData::Type_Int)
            return 0;
        const int n = lpArgument->GetInt();
        // Negative numbers are refused because % and / would give cells left of or above the
        // atlas.
        if (n < 0 || n >= static_cast<int>(NumImages))
            return 0;
        *lpCell = {k, (n % a.iColumns) * a.iWidth, (n / a.iColumns) * a.iHeight, a.iWidth, a.iHeight};
        return 1;
    }
    return 0;
}

Result CPluginSystem::NodeWorkspaceRenderCallback(CGui_Theme* lpTheme, int, int, int, int)
{
    HDC hDC = lpTheme ? lpTheme->GetBackDC() : nullptr;
    if (!hDC || !lpNodeWorkspace)
        return Res_Ok;
    // The transform and the stretch mode set below change the theme's DC, so its state is saved
    // here and restored at the end. Without a saved state nothing is drawn.
    const int iSaved = SaveDC(hDC);
    if (!iSaved)
        return Res_Ok;
    lpNodeWorkspace->SetGraphicsTransform(hDC, lpNodeWorkspace->GetWidth(), lpNodeWorkspace->GetHeight());
    SetStretchBltMode(hDC, HALFTONE);
    CGui_NodeWorkspace::Graph* lpGraph = lpNodeWorkspace->GetGraph();
    for (unsigned long i = 0; i < lpGraph->GetNumItems(); ++i)
    {
        const CGui_NodeWorkspace::CNodeRenderCache* lpCache = lpNodeWorkspace->GetNodeRenderCache(i);
        SAtlasCell c;
        // The order of the tests matters: GetAtlasCell has to fill c before c.dwAtlas is used as
        // an index.
        if (!lpCache || !hMemoryDC || !GetAtlasCell(lpGraph->GetNode(i), &c) || !Atlases[c.dwAtlas].kBitmap.GetHandle())
            continue;
        HBITMAP hPrevious = Atlases[c.dwAtlas].kBitmap.Activate(hMemoryDC);
        // The picture starts 138 units in from the node's right and lower edges. A node at x 50
        // with width 200 gets it at 50 + 200 - 138 = 112.
        StretchBlt(hDC, lpCache->x + lpCache->iWidth - 138, lpCache->y + lpCache->iHeight - 138, PictureSize,
                   PictureSize, hMemoryDC, c.x, c.y, c.iWidth, c.iHeight, SRCCOPY);
        // Puts the previous bitmap back at once, so the memory DC is free for the next node's
        // atlas.
        Atlases[c.dwAtlas].kBitmap.Deactivate(hMemoryDC, hPrevious);
    }
    RestoreDC(hDC, iSaved);
    return Res_Ok;
}

// ---------------------------------------------------------------------------
// 3D view

float CPluginSystem::ViewWidth() const { return lpGS ? lpGS->GetViewWidth() : 0.0f; }
float CPluginSystem::ViewHeight() const { return lpGS ? lpGS->GetViewHeight() : 0.0f; }

CMath_Vector3 CPluginSystem::FlatFront() const { return PluginFlatFront(Camera); }

Result CPluginSystem::MoveCamera(const CMath_Vector3& kStep) { return PluginMoveCamera(Camera, kStep); }

Result CPluginSystem::MoveTime()
{
    PluginMoveTimeByKeys(Camera, KeyNavigator);
    return Res_Ok;
}

Result CPluginSystem::OnKey(unsigned long dwKey, int bDown)
{
    Result r = Res_Ok;
    // Navigation keys are taken first, on press and on release, and their result is returned. F8
    // is looked at only when the key was not one of them, and then only on the press.
    if (PluginNavigationKey(KeyNavigator, dwKey, bDown, &r))
        return r;
    if (bDown && dwKey == VK_F8)
        PluginToggleFullScreen(lpGS, L"Flare Editor");
    return Res_Ok;
}

Result CPluginSystem::OnMouseMove(HWND hWnd)
{
    PluginFlyByMouse(Camera, MouseTracker, hWnd, fLastMouseX, fLastMouseY);
    return Res_Ok;
}

Result CPluginSystem::OnButton(HWND hWnd, unsigned int uMessage)
{
    return PluginTrackButton(MouseTracker, hWnd, uMessage, 0, fLastMouseX, fLastMouseY);
}

// Passes each message to its handler and answers Res_Error whether or not it was used. Whatever
// has no case of its own goes to OnButton.
Result CPluginSystem::MessageLoop_Plugin(HWND hWnd, unsigned int uMessage, unsigned long long wParam, long long)
{
    switch (uMessage)
    {
        case WM_KEYDOWN: OnKey(static_cast<unsigned long>(wParam & 0xFF), 1); break;
        case WM_KEYUP: OnKey(static_cast<unsigned long>(wParam & 0xFF), 0); break;
        case WM_MOUSEMOVE: OnMouseMove(hWnd); break;
        case WM_MOUSEWHEEL: {
            // The wheel distance is the signed high word, so the cast to short matters: 0xFF88
            // becomes -120. Divided by 120 this is -1, one camera front vector backwards.
            const short iDelta = static_cast<short>(HIWORD(static_cast<DWORD>(wParam)));
            MoveCamera(Camera.GetFront() * (static_cast<float>(iDelta) / 120.0f));
            break;
        }
        default: OnButton(hWnd, uMessage); break;
    }
    return Res_Error;
}

Result CPluginSystem::_Render_Grid()
{
    CGraphics_PrimitiveRenderer* pr = lpGS ? lpGS->GetPrimitiveRenderer() : nullptr;
    if (!pr || pr->Begin() != Res_Ok)
        return Res_Ok;
    pr->SetTexture(TextureOf(WhiteTexture));
    const float g = fGridSize;
    // The factors apply from left to right: scale, shift, the grid's own frame, then the camera.
    // The shift comes after the scale, so it is in world units; with the grid size 6 it is -30 in
    // x and z, and 0.01 up.
    const CMath_Matrix4x4 kGrid = MatrixScale(g, 1.0f, g) * MatrixTranslate(-5.0f * g, 0.01f, -5.0f * g) *
                                  GridFrame.GetModelMatrix() * MatrixTranslate(GridFrame.kPosition) *
                                  Camera.GetCameraMatrix();
    pr->Render(CGraphics_PrimitiveRenderer::Primitive_Grid, kGrid, CMath_Color(0.0f, 1.0f, 0.0f, 1.0f));
    return pr->End();
}

// Adds a black bar 100 high at the top and one at the bottom; in a view 600 high the lower one
// starts at 500. The caller must have checked lpGS and the sprite renderer, as neither is tested
// here.
Result CPluginSystem::RenderLetterbox()
{
    SR* sr = lpGS->GetSpriteRenderer();
    sr->SetRenderState(SR::RDS_AlphaBlend, 1);
    sr->SetRenderState(SR::RDS_AlphaTest, 0);
    sr->SetRenderState(SR::RDS_BlendMode, 1);
    sr->SetRenderState(SR::RDS_ZWrite, 0);
    sr->SetTexture(TextureOf(WhiteTexture), 0);
    const CMath_Color kBlack(0.0f, 0.0f, 0.0f, 1.0f);
    const float w = ViewWidth(), h = ViewHeight();
    sr->AddTexturedAlphaQuad(0.0f, 0.0f, w, 100.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.25f, kBlack);
    return sr->AddTexturedAlphaQuad(0.0f, h - 100.0f, w, 100.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.25f, kBlack);
}

Result CPluginSystem::RenderOverlay()
{
    CGraphics_Font* lpFont = OverlayFont;
    // The font may not be there yet, in which case the frame goes on without text. End is reached
    // only after a Begin that worked.
    if (!lpFont || lpFont->Begin() != Res_Ok)
        return Res_Ok;
    const float x = ViewWidth() - 10.0f;
    wchar_t szText[2048];
    _snwprintf(szText, 2048, L"Viewport: %dx%d", static_cast<int>(ViewWidth()), static_cast<int>(ViewHeight()));
    ShadowedText(lpFont, x, 5.0f, szText);
    _snwprintf(szText, 2048, L"FPS: %d", lpFrameTimer ? static_cast<int>(lpFrameTimer->GetFrameRate()) : 0);
    ShadowedText(lpFont, x, 25.0f, szText);
    return lpFont->End();
}

// Draws the grid, sets the sprite states, adds the flare, the bars and the text, and ends with the
// sprite renderer's Render. The flare needs blend mode 2 and the bars switch to 1, so the states
// are set anew in each frame.
Result CPluginSystem::RenderScene()
{
    SR* sr = lpGS->GetSpriteRenderer();
    if (!sr)
        return Res_Ok;
    _Render_Grid();
    sr->Clear();
    sr->SetRenderState(SR::RDS_MagFilter, 10);
    sr->SetRenderState(SR::RDS_MinFilter, 10);
    sr->SetRenderState(SR::RDS_MipFilter, 10);
    sr->SetRenderState(SR::RDS_AlphaBlend, 1);
    sr->SetRenderState(SR::RDS_AlphaTest, 0);
    sr->SetRenderState(SR::RDS_BlendMode, 2);
    sr->SetRenderState(SR::RDS_ZWrite, 0);
    // Cleared before AddFlare, which runs every frame; otherwise the flares of earlier frames
    // would pile up.
    FlareRenderer.Clear();
    FlareRenderer.AddFlare(CMath_Vector3(0.0f, 0.0f, 0.0f), &EditedFlare, 1.0f);
    FlareRenderer.Render(&Camera, FlareTextures[Atlas_Component], FlareTextures[Atlas_Streak],
                         FlareTextures[Atlas_Glow]);
    RenderLetterbox();
    RenderOverlay();
    return sr->Render();
}

Result CPluginSystem::Render()
{
    if (!lpGS || !lpMainWindow)
        return Res_Ok;
    HWND hView = lpMainWindow->GetHwnd();
    // IsIconic answers for the one window it is given. The view can sit inside the editor's main
    // window, so the topmost parent is asked too.
    if (IsIconic(hView) || IsIconic(GetAncestor(hView, GA_ROOT)))
        return Res_Ok;
    const float w = ViewWidth(), h = ViewHeight();
    lpGS->SetViewport(0, 0, static_cast<DWORD>(w), static_cast<DWORD>(h));
    // Looks from the camera's own position along its own front, which keeps the view direction
    // while the look-at is set up again. The viewport must be known before SetupCamera.
    Camera.LookAt(Camera.GetPosition(), Camera.GetPosition() + Camera.GetFront());
    Camera.SetViewport(w, h);
    Camera.SetupCamera();
    if (lpGS->Clear(0x222222) != Res_Ok)
        return Res_Ok;
    // EndScene is paired with a BeginScene that worked. Present follows in either case and shows
    // at least the cleared background.
    if (lpGS->BeginScene() == Res_Ok)
    {
        RenderScene();
        lpGS->EndScene();
    }
    lpGS->Present(static_cast<UINT>(lpMainWindow->GetWidth()), static_cast<UINT>(lpMainWindow->GetHeight()), hView);
    return Res_Ok;
}
