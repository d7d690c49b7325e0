/*
 * Keeps the objects the host lends a plug-in, mirrors the newest console lines into a static, and
 * measures overdraw with the device's stencil buffer. The overdraw calls pass their data to one
 * another only through that buffer and the device's render states: between BeginOverdraw and
 * EndOverdraw each fragment that passes raises its pixel's count, and a render pass then compares
 * the counts with rising reference values and paints a colour per level.
 */
#include "kyr_editor_plugin_interface.h"

#include <d3d9.h>

#include "core_graphics_primitiverenderer.h"
#include "core_graphics_system.h"
#include "core_gui_static.h"
#include "core_system_console.h"
#include "core_system_log.h"

namespace
{
const unsigned long NumConsoleLines = 5;
// The colour moves by 0.2 per level, so levels 0 to 5 run exactly from green to red; a seventh
// would ask for red 1.2 and green -0.2.
const unsigned long NumOverdrawLevels = 6;
const unsigned long OverdrawQuad = 2; // the primitive renderer's horizontal unit quad
} // namespace

CPluginSystemInterface::CPluginSystemInterface()
    : lpFrameTimer(nullptr), lpGameTimer(nullptr), lpToolWindow(nullptr), lpMainWindow(nullptr), lpGS(nullptr),
      lpAS(nullptr), lpClient(nullptr), lpConsole(nullptr), lpConsoleStatic(nullptr), lpStreamer(nullptr),
      lpAnimationSystem(nullptr), lpPostProcessor(nullptr), fStats_MoveTime(0.0f), fStats_Render(0.0f),
      bMoveTime(1), lpApplication(nullptr)
{
}

// The lent pointers are not deleted here, because the objects behind them belong to the host.
CPluginSystemInterface::~CPluginSystemInterface()
{
    OverdrawTexture.Destroy();
    PluginConfig.DeleteAll();
    OverlayFont.Destroy();
}

// Each setter overwrites the bare pointer without releasing the old one or checking the new one
// for null, so a lent object must live as long as the plug-in uses it.
Result CPluginSystemInterface::SetFrameTimer(CSys_FrameTimer* p) { lpFrameTimer = p; return Res_Ok; }
Result CPluginSystemInterface::SetGameTimer(CSys_GameTimer* p) { lpGameTimer = p; return Res_Ok; }
Result CPluginSystemInterface::SetToolWindow(CGui_Window* p) { lpToolWindow = p; return Res_Ok; }
Result CPluginSystemInterface::SetMainWindow(CGui_Window* p) { lpMainWindow = p; return Res_Ok; }
Result CPluginSystemInterface::SetGS(CGraphics_System* p) { lpGS = p; return Res_Ok; }
Result CPluginSystemInterface::SetAS(CAudio_System* p) { lpAS = p; return Res_Ok; }
Result CPluginSystemInterface::SetClient(CNet_SocketClient* p) { lpClient = p; return Res_Ok; }
Result CPluginSystemInterface::SetConsole(CSys_Console* p) { lpConsole = p; return Res_Ok; }
Result CPluginSystemInterface::SetConsoleStatic(CGui_Static* p) { lpConsoleStatic = p; return Res_Ok; }
Result CPluginSystemInterface::SetStreamer(CSys_Streamer* p) { lpStreamer = p; return Res_Ok; }
Result CPluginSystemInterface::SetAnimationSystem(CEngine_Animation_System* p) { lpAnimationSystem = p; return Res_Ok; }
Result CPluginSystemInterface::SetPostProcessor(CEngine_PostProcessor* p) { lpPostProcessor = p; return Res_Ok; }
Result CPluginSystemInterface::SetApplication(CApplication* p) { lpApplication = p; return Res_Ok; }
Result CPluginSystemInterface::SetMoveTime(int b) { bMoveTime = b; return Res_Ok; }
Result CPluginSystemInterface::SetStats_MoveTime(float f) { fStats_MoveTime = f; return Res_Ok; }
Result CPluginSystemInterface::SetStats_Render(float f) { fStats_Render = f; return Res_Ok; }

Result CPluginSystemInterface::RefreshConsole()
{
    if (!lpConsoleStatic || !lpConsole)
        return Res_Error;
    // The line goes in as an argument to "%s", so a percent sign in console text is not read as a
    // format. A paragraph the static lacks is skipped.
    for (unsigned long k = 0; k < NumConsoleLines; ++k)
        if (CGui_Static::SParagraph* lpParagraph = lpConsoleStatic->GetParagraph(k))
            lpParagraph->kText.Write(L"%s", lpConsole->GetLine(NumConsoleLines - 1 - k));
    lpConsoleStatic->Redraw();
    return Res_Ok;
}

Result CPluginSystemInterface::BeginOverdraw()
{
    // Having no device counts as success, so callers can draw on without a special case.
    IDirect3DDevice9* d = lpGS ? lpGS->GetDevice() : nullptr;
    if (!d)
        return Res_Ok;
    d->SetRenderState(D3DRS_STENCILENABLE, TRUE);
    d->SetRenderState(D3DRS_STENCILFAIL, D3DSTENCILOP_KEEP);
    // Fragments hidden by the depth test leave the count alone: what is measured is pixels
    // written, not triangles submitted.
    d->SetRenderState(D3DRS_STENCILZFAIL, D3DSTENCILOP_KEEP);
    // The saturating increment stops at the buffer's maximum; a wrapping one would bring a heavily
    // overdrawn pixel back to 0 and make it look untouched.
    d->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_INCRSAT);
    d->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_ALWAYS);
    d->SetRenderState(D3DRS_STENCILREF, 0);
    // _RenderOverdrawLevels does not set this read mask itself, so its comparison uses the value
    // given here.
    d->SetRenderState(D3DRS_STENCILMASK, 0xFFFFFFFF);
    d->SetRenderState(D3DRS_STENCILWRITEMASK, 0xFFFFFFFF);
    return Res_Ok;
}

Result CPluginSystemInterface::EndOverdraw()
{
    // Only the counting stops; the counts stay in the stencil buffer for the render pass.
    if (IDirect3DDevice9* d = lpGS ? lpGS->GetDevice() : nullptr)
        d->SetRenderState(D3DRS_STENCILENABLE, FALSE);
    return Res_Ok;
}

Result CPluginSystemInterface::RenderOverdraw() { return _RenderOverdrawLevels(NumOverdrawLevels); }

Result CPluginSystemInterface::RenderSingleOverdraw() { return _RenderOverdrawLevels(1); }

// Level i draws the screen-filling quad where the stencil count is above i,
// in (0.2 i, 1 - 0.2 i, 0): each level paints over the one below.
Result CPluginSystemInterface::_RenderOverdrawLevels(unsigned long dwLevels)
{
    CGraphics_PrimitiveRenderer* lpRenderer = lpGS ? lpGS->GetPrimitiveRenderer() : nullptr;
    IDirect3DDevice9* d = lpGS ? lpGS->GetDevice() : nullptr;
    // Begin is tried last, so a missing renderer or device returns with nothing begun. Past this
    // line each way out has to call End.
    if (!lpRenderer || !d || lpRenderer->Begin() != Res_Ok)
        return Res_Ok;
    CGraphics_Texture* lpTexture = OverdrawTexture;
    if (!lpTexture || !lpTexture->GetTexture())
    {
        // Static, so one warning covers both render passes, every frame and every object in the
        // process.
        static int bReported = 0;
        if (!bReported && Log)
            Log->Write(Log_Warning, L"CPluginSystemInterface: overdraw view without a texture");
        bReported = 1;
        lpRenderer->End();
        return Res_Ok;
    }
    lpRenderer->SetTexture(lpTexture->GetTexture());

    // The camera stands one unit above the quad's centre, shifted 0.02 in z so that it does not
    // look exactly straight down; the 1 x 1 viewport matches the unit quad.
    OverdrawCamera.LookAt(CMath_Vector3(0.5f, 1.0f, 0.48f), CMath_Vector3(0.5f, 0.0f, 0.5f));
    OverdrawCamera.Set3D(0);
    OverdrawCamera.SetViewport(1.0f, 1.0f);
    OverdrawCamera.SetupCamera();

    d->SetRenderState(D3DRS_STENCILENABLE, TRUE);
    d->SetRenderState(D3DRS_STENCILFAIL, D3DSTENCILOP_KEEP);
    d->SetRenderState(D3DRS_STENCILZFAIL, D3DSTENCILOP_KEEP);
    // The counts must survive each quad, since the next level compares against them again.
    d->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_KEEP);
    // Direct3D tests reference < stencil. A pixel with count 3 passes for references 0, 1 and 2
    // and fails from 3 on, so it ends in level 2's colour, (0.4, 0.6, 0).
    d->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_LESS);
    for (unsigned long i = 0; i < dwLevels; ++i)
    {
        const float f = 0.2f * static_cast<float>(i);
        d->SetRenderState(D3DRS_STENCILREF, i);
        d->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
        // With depth testing off, the scene's own depth values cannot hide the quad.
        d->SetRenderState(D3DRS_ZENABLE, FALSE);
        lpRenderer->Render(OverdrawQuad, OverdrawCamera.GetCameraMatrix(), CMath_Color(f, 1.0f - f, 0.0f));
    }
    d->SetRenderState(D3DRS_STENCILENABLE, FALSE);
    lpRenderer->End();
    return Res_Ok;
}
