// The terrain tab's right page "Layers": 96 layer previews (the layer's
// material on the sphere preview model, over a colour that marks the current
// layer and the layers active in the camera's sector) above the node
// workspace in which the current layer's graph is edited. A preview draws
// only when the graphics device is free at once; the previews are drawn
// again whenever the camera enters another sector.
#include <windows.h>

#include <d3d9.h>

#include <cmath>
#include <cwchar>

#include "core_graphics_camera.h"
#include "core_graphics_modelrenderer.h"
#include "core_graphics_system.h"
#include "core_gui_iconworkspace.h"
#include "core_gui_nodeworkspace.h"
#include "core_gui_tree.h"
#include "core_gui_window.h"
#include "core_system_timer.h"
#include "plugin_world.h" // the pages are members of the shell's system object
#include "plugin_world_terraineditor.h"
#include "ulmex_gui.h"
#include "ulmex_kyr_terrain.h"

namespace
{
typedef CPluginSystem P;
const unsigned long PageBack = 0xBEBEBE;
const wchar_t* const TemplateFile = L"plugins\\plugin_world\\nwinitdata_terrainmaterials.nwscript";
enum : unsigned long
{
    // Notifications that the controls send to the page; wParam then carries the id of the sending
    // control.
    GuiClick = WM_USER + 100,
    GuiChange = WM_USER + 106,
    NumPreviews = 96,
    // Lies outside the preview ids, which run from 0 to 95 with dwPreviewBase at 0, so a message
    // from the workspace is not taken for one from a layer.
    Control_Workspace = 97,
    // Colours are 0xRRGGBB, the order Clear expects once the alpha byte is added: light blue for
    // the current layer, dark red for an active one.
    Current = 0x8080FF,
    Active = 0x800000,
};

// Bridge from the window's plain callback to the member function: lpData is the this pointer
// handed to SetMessageFunction, so the system object has to outlive the page.
Result LayerPageMessages(HWND hWnd, unsigned int uMessage, unsigned long long wParam, long long lParam, void* lpData)
{
    return lpData ? static_cast<P*>(lpData)->MessageLoop_Terrain_Layers(hWnd, uMessage, wParam, lParam) : Res_Error;
}

Result PreviewMessages(HWND hWnd, unsigned int uMessage, unsigned long long wParam, long long lParam, void* lpData)
{
    return lpData ? static_cast<P*>(lpData)->MessageLoop_Terrain_Preview(hWnd, uMessage, wParam, lParam) : Res_Error;
}

// An id without a control is passed over, because InitWindow_Terrain_Layers carries on when a
// holder could not be added.
void Place(CGui_Window* lpPage, unsigned long dwID, int x, int y, int w, int h)
{
    if (CGui_Window* c = lpPage->GetControl(dwID))
        c->SetPosition(x, y, w, h);
}
} // namespace

// Creates the controls and keeps the page and workspace pointers that the redraw and graph members
// use later. It sets no positions; the WM_SIZE branch of MessageLoop_Terrain_Layers does the
// layout.
Result CPluginSystem::InitWindow_Terrain_Layers(CGui_Window* lpPage)
{
    lpPage->SetBackColor(CMath_Color(PageBack));
    lpPage->SetMessageFunction(LayerPageMessages, this);
    lpTerrainPreviewPage = lpPage;
    // Control id minus this base is the layer index; clicks, paints and redraws convert with it,
    // so the ids must stay consecutive.
    dwPreviewBase = 0;
    for (unsigned long k = 0; k < NumPreviews; ++k)
    {
        CGui_ImageHolder* h = lpPage->AddImageHolder(dwPreviewBase + k, 0x100000, 0);
        if (!h)
            continue;
        h->SetBackColor(CMath_Color(0x000000ul));
        h->SetTextColor(CMath_Color(0xA5B0B5)); // the frame
        h->SetMessageFunction(PreviewMessages, this);
    }
    lpTerrainWorkspace = lpPage->AddNodeWorkspace(Control_Workspace, 0x100FB01, 0);
    if (lpTerrainWorkspace)
    {
        lpTerrainWorkspace->SetBackColor(CMath_Color(0x000000ul));
        lpTerrainWorkspace->SetTextColor(CMath_Color(0xCBCDD2));
        lpTerrainWorkspace->SetLeftIcon(407);
        lpTerrainWorkspace->SetRightIcon(408);
        lpTerrainWorkspace->LoadInitDataFromFile(TemplateFile);
        GetWorld().GetTerrainEditor()->CreateNodeWorkspaceFromGraph(0, lpTerrainWorkspace);
    }
    lpPage->Resize();
    return Res_Ok;
}

Result CPluginSystem::MessageLoop_Terrain_Layers(HWND hWnd, unsigned int uMessage, unsigned long long wParam,
                                                 long long)
{
    CGui_Window* lpPage = CGui_Window::GetWindowFromHwnd(hWnd);
    if (!lpPage)
        return Res_Error;
    CKyr_TerrainEditor* e = GetWorld().GetTerrainEditor();
    const unsigned long dwID = static_cast<unsigned long>(wParam);
    if (uMessage == WM_SIZE)
    {
        // 16 columns of 6 previews: 5 pixels at the left plus 15 gaps of 2 make the 35 taken off.
        // A width of 835 gives c = 50, and the last column runs from 785 to 835. A page narrower
        // than that margin gives sizes of zero or less, which DrawTerrainPreview refuses.
        const int w = lpPage->GetWidth(), h = lpPage->GetHeight(), c = (w - 35) / 16;
        // Layers run down the columns: n / 6 is the column and n % 6 the row. With c = 50, layer 7
        // sits in column 1, row 1, at (57, 54).
        for (unsigned long n = 0; n < NumPreviews; ++n)
            Place(lpPage, dwPreviewBase + n, 5 + static_cast<int>(n / 6) * (c + 2),
                  2 + static_cast<int>(n % 6) * (c + 2), c, c);
        // The workspace takes what is left below the six rows; with c = 50 it starts at y = 314.
        const int y = 6 * (c + 2) + 2;
        Place(lpPage, Control_Workspace, 5, y, w - 5, h - y);
        lpPage->Redraw();
        return Res_Ok;
    }
    if (uMessage == GuiClick && dwID >= dwPreviewBase && dwID < dwPreviewBase + NumPreviews)
    {
        // SetMaterial first stores the workspace in the old layer's graph and then loads the new
        // one, so edits survive the change. The previews are redrawn together because the mark
        // moves from one to another.
        e->SetMaterial(dwID - dwPreviewBase, lpTerrainWorkspace);
        RefreshControls(lpTerrainModifyPage);
        RedrawTerrainPreviews();
        lpPage->Redraw();
        return Res_Ok;
    }
    if (uMessage == GuiChange && dwID == Control_Workspace)
        OnTerrainGraphChanged();
    return Res_Error;
}

// The workspace into the current graph, the terrain's layer rebuilt from
// it, its preview drawn again.
Result CPluginSystem::OnTerrainGraphChanged()
{
    // The order matters: CreateLayerFromGraph reads the graph, so the workspace has to be written
    // into it first, and the procedurals are refreshed once the layer has been rebuilt.
    CKyr_TerrainEditor* e = GetWorld().GetTerrainEditor();
    CKyr_Terrain* t = GetWorld().GetTerrain();
    const unsigned long k = e->GetMaterial();
    if (lpTerrainWorkspace)
        e->CreateGraphFromNodeWorkspace(k, lpTerrainWorkspace);
    if (CKyr_TerrainEditor::LayerGraph* g = e->GetLayerGraph(k))
        t->CreateLayerFromGraph(g, k);
    t->RefreshAllSectorsProcedurals();
    t->ForceProceduralsUpdate();
    if (lpTerrainPreviewPage)
        if (CGui_Window* p = lpTerrainPreviewPage->GetControl(dwPreviewBase + k))
            p->ForceRedraw();
    return RefreshControls(lpTerrainModifyPage);
}

// Does not draw by itself: ForceRedraw makes the preview windows paint, and
// MessageLoop_Terrain_Preview does the drawing. Before the page exists this returns Res_Error.
Result CPluginSystem::RedrawTerrainPreviews()
{
    if (!lpTerrainPreviewPage)
        return Res_Error;
    for (unsigned long k = 0; k < NumPreviews; ++k)
        if (CGui_Window* p = lpTerrainPreviewPage->GetControl(dwPreviewBase + k))
            p->ForceRedraw();
    return Res_Ok;
}

// The current layer's colour wins over the active one, so a layer that is both shows as current.
unsigned long CPluginSystem::GetPreviewClearColor(unsigned long k)
{
    CKyr_TerrainEditor* e = GetWorld().GetTerrainEditor();
    if (k == e->GetMaterial())
        return Current;
    int x = -1, z = -1;
    // The signs are tested before the casts, since -1 would turn into a huge unsigned sector
    // number.
    if (GetWorld().GetWorldInitData()->GetVectorInfo(GetWorld().GetCamera()->GetPosition(), x, z) == Res_Ok && x >= 0 &&
        z >= 0 && e->IsLayerActive(static_cast<unsigned long>(x), static_cast<unsigned long>(z), k))
        return Active;
    return 0x000000;
}

// The caller must hold exclusive device access and have begun the state block, as
// MessageLoop_Terrain_Preview does, because viewport and render states change here.
Result CPluginSystem::DrawTerrainPreview(CGui_Window* lpPreview, unsigned long k)
{
    IDirect3DDevice9* d = lpGS->GetDevice();
    const int w = lpPreview->GetWidth(), h = lpPreview->GetHeight();
    if (!d || w <= 0 || h <= 0)
        return Res_Error;
    // Through the system, which keeps the viewport the 3D view's next frame
    // reads its size from: it is put back the same way.
    const D3DVIEWPORT9 kOld = lpGS->GetViewport();
    lpGS->SetViewport(static_cast<DWORD>(w), static_cast<DWORD>(h));
    const unsigned long dwColor = GetPreviewClearColor(k);
    // Clear without rectangles is limited to the viewport, so the w x h viewport must be set
    // before it. The alpha is forced to opaque: the current layer clears to 0xFF8080FF.
    d->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000 | dwColor, 1.0f, 0);
    // The result is not needed: a layer without a material still gets its plain colour presented,
    // which keeps the marks visible.
    DrawTerrainPreviewSphere(w, h, k);
    // Straight through the swap chain: the system's Present would also
    // write a screenshot the 3D view has asked for from this picture.
    RECT kRect = {0, 0, w, h};
    // Source and target rectangle are the same, so the picture is copied unscaled, and the window
    // argument sends it to the preview instead of the device's own window.
    if (IDirect3DSwapChain9* lpChain = lpGS->GetSwapChain())
        lpChain->Present(&kRect, &kRect, lpPreview->GetHwnd(), nullptr, 0);
    else
        d->Present(&kRect, &kRect, lpPreview->GetHwnd(), nullptr);
    lpGS->SetViewport(kOld.X, kOld.Y, kOld.Width, kOld.Height);
    // Counts pictures that got as far as a Present; paints that were skipped do not add to it.
    ++dwPreviewPaints;
    return Res_Ok;
}

// The sphere preview model in layer k's material, seen from
// normalize(1, 1, 1) x 2.3, lit from the eye; nothing without either.
Result CPluginSystem::DrawTerrainPreviewSphere(int w, int h, unsigned long k)
{
    CGraphics_Material* lpMaterial = GetWorld().GetTerrainEditor()->GetIndexedMaterial(k);
    CGraphics_Model* lpSphere = SphereModel;
    // BeginScene stands last so that no scene is opened when the material or the model is absent;
    // EndScene below is its one counterpart.
    if (!lpMaterial || !lpSphere || lpGS->BeginScene() != Res_Ok)
        return Res_Error;
    CGraphics_Camera c;
    c.SetViewport(static_cast<float>(w), static_cast<float>(h));
    c.SetFOV(0.33f * 3.14159265f);
    c.LookAt(Normalize(CMath_Vector3(1.0f, 1.0f, 1.0f)) * 2.3f, CMath_Vector3(0.0f, 0.0f, 0.0f));
    c.SetupCamera();
    CEngine_ModelRenderer::SModelRenderDataEx r;
    CMath_VectorSpace kIdentity;
    kIdentity.Reset();
    // The render data points at the locals c and kIdentity, so both must live until RenderModelEx
    // returns.
    r.lpCamera = &c;
    r.lpVectorSpace = &kIdentity;
    r.lpEnvironment = AmbientCubeMap;
    r.kMaterialData.lpOverrideMaterial = lpMaterial;
    r.kLighting.kDiffuseDirection = c.GetFront();
    r.kLighting.kDiffuseColor[0] = CMath_Vector4(1.0f, 1.0f, 1.0f, 1.0f);
    r.kModelMatrix = MatrixScale(1.0f);
    // Runs from 0 to just below 1 every ten seconds: 12345 ms gives 0.2345. The modulo is done on
    // the integer, as a large millisecond count would lose its low digits in a float.
    const float fPhase = static_cast<float>(Sys_GetTimerMilliseconds() % 10000) / 10000.0f;
    CEngine_ModelRenderer::RenderModelEx(lpSphere, &r, fPhase);
    lpGS->EndScene();
    return Res_Ok;
}

Result CPluginSystem::MessageLoop_Terrain_Preview(HWND hWnd, unsigned int uMessage, unsigned long long, long long)
{
    if (uMessage != WM_PAINT)
        return Res_Error;
    // The paint is taken here (the window's own painting would cover the
    // picture), whether it draws or not.
    PAINTSTRUCT ps;
    // This pair validates the update region; without it Windows would keep sending WM_PAINT for
    // the same area.
    BeginPaint(hWnd, &ps);
    EndPaint(hWnd, &ps);
    CGui_Window* lpPreview = CGui_Window::GetWindowFromHwnd(hWnd);
    // The access attempt comes last, so there is nothing to release when an earlier test fails. A
    // preview refused here is not queued for another try; it waits for its next paint.
    if (!lpPreview || !lpGS || !lpGS->GetDevice() || !lpGS->TryExclusiveDeviceAccess())
        return Res_Ok;
    if (StateBlock.Begin() != Res_Ok)
    {
        lpGS->ReleaseExclusiveDeviceAccess();
        return Res_Ok;
    }
    // From here on things are undone in reverse: the state block ends while the device is still
    // held, then the access is given up.
    DrawTerrainPreview(lpPreview, lpPreview->GetID() - dwPreviewBase);
    StateBlock.End();
    lpGS->ReleaseExclusiveDeviceAccess();
    return Res_Ok;
}

// Compares the camera's sector with the one remembered from the last call, so moving from (3, 4)
// to (3, 5) redraws once and further calls inside (3, 5) return at once. When the lookup fails the
// remembered sector stays as it was.
Result CPluginSystem::RefreshTerrainPreviewSector()
{
    int x = -1, z = -1;
    if (GetWorld().GetWorldInitData()->GetVectorInfo(GetWorld().GetCamera()->GetPosition(), x, z) != Res_Ok)
        return Res_Error;
    if (x == iPreviewSectorX && z == iPreviewSectorZ)
        return Res_Ok;
    iPreviewSectorX = x;
    iPreviewSectorZ = z;
    return RedrawTerrainPreviews();
}

// ---------------------------------------------------------------------------
// The layer tree and its inspector window (members no window of the plug-in
// uses at present).

namespace
{
Result InspectorMessages(HWND hWnd, unsigned int uMessage, unsigned long long wParam, long long lParam, void* lpData)
{
    return lpData ? static_cast<P*>(lpData)->MessageLoop_Terrain_LayerInspector(hWnd, uMessage, wParam, lParam)
                  : Res_Error;
}
} // namespace

// Rebuilds the tree from nothing, so pointers to its earlier folders or keys must not be kept
// across a call.
Result CPluginSystem::UpdateTree_Layers(CGui_Tree* lpTree)
{
    if (!lpTree)
        return Res_Error;
    TTree<SGui_TreeData>* t = lpTree->GetTree();
    t->DeleteAll();
    CKyr_TerrainEditor* e = GetWorld().GetTerrainEditor();
    // Counts from 95 down to 0, which puts the highest layer first. The test comes before the
    // decrement, so the unsigned counter ends the loop properly at 0.
    for (unsigned long k = NumPreviews; k-- > 0;)
    {
        wchar_t szName[32];
        _snwprintf(szName, 32, L"Layer %u", static_cast<unsigned>(k));
        TTree<SGui_TreeData>::CTreeFolder* f = t->GetRootFolder()->AppendFolder(szName);
        if (!f)
            continue;
        if (TTree<SGui_TreeData>::CTreeKey* m = f->AppendKey(L"Material: "))
        {
            m->iIcon = -1;
            const wchar_t* lpName = e->Edit_GetMaterialName(k);
            // The name is passed as an argument, not as the format, so a percent sign in a path
            // stays text. Edit_GetMaterialName returns null without a terrain or table entry,
            // shown as empty.
            m->kText.Write(L"%s", lpName ? lpName : L"");
        }
        if (TTree<SGui_TreeData>::CTreeKey* v = f->AppendKey(L"Visible: "))
            v->iIcon = -1;
    }
    lpTree->Resize();
    return Res_Ok;
}

Result CPluginSystem::InitWindow_Terrain_LayerInspector(CGui_Window* lpWindow)
{
    return lpWindow ? lpWindow->SetMessageFunction(InspectorMessages, this) : Res_Error;
}

Result CPluginSystem::MessageLoop_Terrain_LayerInspector(HWND hWnd, unsigned int uMessage, unsigned long long,
                                                         long long)
{
    CGui_Window* lpWindow = CGui_Window::GetWindowFromHwnd(hWnd);
    if (lpWindow && uMessage == WM_SIZE)
        lpWindow->Redraw();
    return Res_Error;
}
