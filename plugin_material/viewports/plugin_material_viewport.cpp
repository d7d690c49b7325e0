// CViewport: its state, creation, pane, time step and small helpers.
#include "plugin_material_viewport.h"

#include "core_graphics_linerenderer.h"
#include "core_graphics_material.h"
#include "core_graphics_system.h"
#include "core_gui_window.h"
#include "core_system_timer.h"

// Sets up a model pane and supplies small helpers for its drawing and input. Create stores the
// graphics system and requests the resources; InitializeWindows builds the button bar through the
// base class and then routes the drawing area's messages to this object. lpWindow must be set
// before InitializeWindows, or no drawing area is made. Edit mode, Ctrl state, refresh flag, clock
// and trace are shared by all panes.
unsigned long CViewport::dwEditMode = 0;
int CViewport::bControl = 0;
int CViewport::bRefreshAll = 0;
unsigned long (*CViewport::lpClock)() = nullptr;
CViewport::ConstantTrace CViewport::lpConstantTrace = nullptr;
void* CViewport::lpConstantTraceData = nullptr;

namespace
{
int ViewMessages(HWND hWnd, unsigned int uMessage, unsigned long long wParam, long long lParam, void* lpData)
{
    if (!lpData)
        return 0;
    return static_cast<CViewport*>(lpData)->MessageLoop_Window_View(hWnd, uMessage, static_cast<WPARAM>(wParam),
                                                                    static_cast<LPARAM>(lParam));
}

template <class T>
void Ask(TGraphicsResourceManager<T>* lpManager, typename TResourceManager<T>::THandleR& kHandle, const wchar_t* lpPath)
{
    // Without a manager the handle stays as it was. The call's result is not passed on, so users
    // of a handle must expect it to be empty, as White does.
    if (lpManager)
        lpManager->CreateResource(kHandle, lpPath, 0, 3);
}
} // namespace

CViewport::CViewport()
    : BackgroundColor(0xBB / 255.0f, 0xBB / 255.0f, 0xBB / 255.0f, 0.0f), lpGraphicsSystem(nullptr), lpConsole(nullptr),
      bRefresh(0), bWireframe(0), bRenderGrid(1), bRotateModel(0), fGridSize(6.0f), bWhiteLight(1), dwNormalsMode(0),
      dwAABBMode(0), dwDimensionsMode(0), dwSpecialMaterialsMode(0), dwVegetationMode(0), bPixelOverdraw(0),
      bStatistics(0), lpLineRenderer(nullptr), lpPolygonRenderer(nullptr), lpFrameTimer(nullptr),
      lpPostProcessor(nullptr), bUsePostprocessing(0), bRenderPostprocessingLayers(0), lpPPData(nullptr),
      lpPPMaterial(nullptr), lpMaterialAnimation(nullptr), lpQuery(nullptr), SelectionStart{0, 0}, bSelecting(0),
      lpModel(nullptr), bRotateAroundOrigin(1), dwPresented(0)
{
    ModelNavigator.SetCamera(CameraNavigator.GetCamera());
    LightNavigator.SetCamera(CameraNavigator.GetCamera());
    Selection.SetGrowStep(128);
    SelectionCenter.Reset();
    // The edit mode is static, so constructing another pane puts the existing ones back to mode 0
    // as well.
    dwEditMode = 0;
}

CViewport::~CViewport()
{
    hTextureWhite.Destroy();
    hTextureSky.Destroy();
    hFont.Destroy();
}

Result CViewport::Create(CGraphics_System* lpSystem, unsigned long dwNewIndex)
{
    lpGraphicsSystem = lpSystem;
    dwIndex = dwNewIndex;
    if (!lpSystem)
        return Res_Ok;
    auto* t = lpSystem->GetTextureManager();
    auto* m = lpSystem->GetMaterialManager();
    Ask(t, hTextureWhite, L">textures\\white.tga");
    Ask(t, hTextureBlack, L">textures\\black.tga");
    Ask(t, hTextureSky, L">textures\\sky_cloudy.dds");
    Ask(lpSystem->GetFontManager(), hFont, L">fonts\\courier_new_10_white.txt");
    Ask(m, hMaterialWhite, L">materials\\editor\\white.material");
    Ask(m, hMaterialMapping, L">materials\\editor\\mapping.material");
    Ask(t, hTextureMapping, L">materials\\editor\\mapping.tga");
    Ask(m, hMaterialGrid, L">materials\\editor\\grid_a.material");
    return Res_Ok;
}

Result CViewport::InitializeWindows()
{
    TPArray<SViewportButtonInitData, 128> kButtons;
    // The order gives the button ids 0, 1 and 2, the same numbers BuildMenu takes for its menus.
    const wchar_t* const kCaptions[3] = {L"Rendering", L"Grid", L"Camera"};
    for (const wchar_t* c : kCaptions)
        if (SViewportButtonInitData* e = kButtons.Add())
            e->Text = c;
    InitializeViewport(lpWindow, &kButtons);
    if (lpDrawWindow)
        lpDrawWindow->SetMessageFunction(ViewMessages, this);
    // Repeats the resize because the one inside InitializeViewport ran before the drawing area had
    // its message function.
    if (lpWindow)
        lpWindow->Resize();
    kButtons.DeleteAll();
    return Res_Ok;
}

Result CViewport::MoveTime(float)
{
    // The angle is in radians, half a degree, and adds up in the navigator: 720 calls make a full
    // turn. The speed thus follows the call rate, not the time passed in.
    if (bRotateModel == 1)
        *ModelNavigator.GetVectorSpace() *= MatrixRotateY(0.008726646f);
    return Res_Ok;
}

Result CViewport::LinkAnimations(CGraphics_Model*) { return Res_Ok; }

unsigned long CViewport::Now() const { return lpClock ? lpClock() : Sys_GetTimerMilliseconds(); }

CMath_Matrix4x4 CViewport::ModelCamera()
{
    return ModelNavigator.GetVectorSpace()->GetModelMatrix() * CameraNavigator.GetCamera()->GetCameraMatrix();
}

POINT CViewport::CursorInDrawArea() const
{
    POINT p = {-1, -1};
    GetCursorPos(&p);
    // The result may be negative or past the area's size when the cursor is outside it. Without a
    // drawing window the point stays in screen coordinates.
    if (lpDrawWindow && lpDrawWindow->GetHwnd())
        ScreenToClient(lpDrawWindow->GetHwnd(), &p);
    return p;
}

IDirect3DTexture9* CViewport::White() const
{
    CGraphics_Texture* t = hTextureWhite;
    return t ? t->GetTexture() : nullptr;
}
