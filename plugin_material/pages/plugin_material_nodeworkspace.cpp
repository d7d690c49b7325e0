// The "Node Material Editor" page: the material's node workspace, the files
// dropped on it and the previews drawn over its nodes (texture thumbnails
// of sampler nodes, the material on a sphere for pixel-shader nodes, colour
// swatches of constant nodes).
#include "plugin_material.h"

#include <shellapi.h>

#include <cmath>
#include <cwchar>

#include "core_file_saver.h"
#include "core_file_system.h"
#include "core_graphics_modelrenderer.h"
#include "core_graphics_system.h"
#include "core_gui_nodeworkspace.h"
#include "core_gui_theme.h"
#include "core_gui_window.h"
#include "core_system_loglevels.h"
#include "core_system_text.h"

namespace
{
// Puts a node workspace on a page, passes its changes and file drops to the material document, and
// paints previews over the nodes. Painting enters through NodeWorkspaceRenderFunction and runs
// thumbnails, sphere previews and swatches in that order, each under its own CPlanePass. Pictures
// go through bitmaps selected into the shared hMemoryDC, so an Activate is paired with its
// Deactivate before the next one. The sphere is rendered on the device only when the interval has
// passed; other paints reuse PreviewBitmap.
const unsigned long WorkspaceStyle = 0x100F801;
const wchar_t* const NodeTemplates = L"plugins\\plugin_material\\nwinitdata.nwscript";
const unsigned long PreviewInterval = 1000; // ms between two material previews
const unsigned long ThumbnailBorder = 0xF800;

// The constant nodes with a swatch and the arguments of red, green, blue.
struct SSwatch
{
    // Compared up to and including the dot, so "generator_constant.fx" does not catch
    // "generator_constant1.fx" and at most one row fits a node.
    const wchar_t* lpPrefix;
    // A repeated name reads the same argument again: c, c, c gives a grey, and r, g, r shows the
    // first value in blue as well.
    const wchar_t* kChannels[3];
};
const SSwatch Swatches[4] = {
    {L"generator_constant.fx", {L"r", L"g", L"b"}},
    {L"generator_constant1.fx", {L"c", L"c", L"c"}},
    {L"generator_constant2.fx", {L"r", L"g", L"r"}},
    {L"generator_constant3.fx", {L"r", L"g", L"b"}},
};

// Case-sensitive. A null text matches nothing, which lets callers pass NodeName's result
// unchecked; the prefix must not be null.
int StartsWith(const wchar_t* lpText, const wchar_t* lpPrefix)
{
    return lpText && wcsncmp(lpText, lpPrefix, wcslen(lpPrefix)) == 0;
}

const wchar_t* NodeName(CGui_NodeWorkspace::Node* n) { return n && n->GetName() ? n->GetName()->Get() : nullptr; }

// The texture slot of a sampler node "sampler_texture_<0..7>...", else -1.
int SamplerSlot(const wchar_t* lpName)
{
    const wchar_t* const Prefix = L"sampler_texture_";
    if (!StartsWith(lpName, Prefix))
        return -1;
    // The prefix has 16 characters, so this is the one at index 16: "sampler_texture_3.fx" gives
    // 3. A name that ends there yields the terminator, which fails the range test.
    const wchar_t c = lpName[wcslen(Prefix)];
    return c >= L'0' && c <= L'7' ? c - L'0' : -1;
}

// floor(v * 255) of the value clamped to 0..1.
int Channel(float v)
{
    // Written as a negation so that NaN, which fails every comparison, also becomes 0 and never
    // reaches the cast to int.
    if (!(v > 0.0f))
        v = 0.0f;
    if (v > 1.0f)
        v = 1.0f;
    // 0.5 gives floor(127.5) = 127, and only 1.0 reaches 255.
    const int c = static_cast<int>(std::floor(v * 255.0f));
    return c < 0 ? 0 : (c > 255 ? 255 : c);
}

Result NodeWorkspaceRenderFunction(CGui_Theme* lpTheme, int x, int y, int w, int h, void* lpData)
{
    // lpData is the plugin that InitWorkspacePage passed as this to SetRenderCallback.
    return lpData ? static_cast<CPluginSystem*>(lpData)->NodeWorkspaceRenderCallback(lpTheme, x, y, w, h) : Res_Error;
}

// Draws in the workspace's plane for one pass; the DC state comes back after.
class CPlanePass
{
public:
    // The state is saved while the members are initialised, before the constructor's body changes
    // the transform.
    CPlanePass(CGui_NodeWorkspace* w, HDC h) : hDC(h), iSaved(SaveDC(h))
    {
        w->SetGraphicsTransform(hDC, w->GetWidth(), w->GetHeight());
    }
    // Runs on early returns too, so a pass that gives up halfway leaves no transform behind for
    // the next one.
    ~CPlanePass() { RestoreDC(hDC, iSaved); }
    CPlanePass(const CPlanePass&) = delete;
    CPlanePass& operator=(const CPlanePass&) = delete;

private:
    HDC hDC;
    int iSaved;
};
} // namespace

// ---------------------------------------------------------------------------
// The workspace pages

Result CPluginSystem::InitWorkspacePage(CGui_Window* lpPage, GuiMessageFunction fMessages, CGui_NodeWorkspace*& rKept,
                                        Result (CDialog_Common::*fHandOver)(CGui_NodeWorkspace*),
                                        const wchar_t* lpTemplates, CGui_RenderCallback::RenderFunction fRender)
{
    if (!lpPage)
        return Res_Error;
    lpPage->SetMessageFunction(fMessages, this);
    if (CGui_NodeWorkspace* w = lpPage->AddNodeWorkspace(0, WorkspaceStyle, 0))
    {
        w->SetTextColor(CMath_Color(0.0f, 0.0f, 0.0f, 1.0f));
        w->SetBackColor(CMath_Color(0xCB / 255.0f, 0xCD / 255.0f, 0xD2 / 255.0f, 1.0f));
        // Kept before the render callback is set, because the callback reads this member and
        // answers Res_Error while it is null.
        rKept = w;
        (DialogCommon.*fHandOver)(w);
        if (fRender)
            w->SetRenderCallback(fRender, this);
        w->LoadInitDataFromFile(lpTemplates);
    }
    lpPage->Resize();
    return Res_Ok;
}

// Nonzero means the message is finished and rAnswer is the reply. A window without a page also
// counts as finished, with Res_Error, so callers go on only with a known page and a message other
// than WM_SIZE.
int CPluginSystem::SizeWorkspacePage(HWND hWnd, unsigned int uMessage, Result& rAnswer)
{
    CGui_Window* lpPage = CGui_Window::GetWindowFromHwnd(hWnd);
    rAnswer = lpPage && uMessage == WM_SIZE ? FitPageToFirstControl(lpPage) : Res_Error;
    return !lpPage || uMessage == WM_SIZE;
}

// ---------------------------------------------------------------------------
// The page

Result CPluginSystem::InitWindow_NodeWorkspace(CGui_Window* lpPage)
{
    return InitWorkspacePage(lpPage, ForwardPageMessage<&CPluginSystem::MessageLoop_NodeWorkspace>, lpNodeWorkspace,
                             &CDialog_Common::SetNodeWorkspace, NodeTemplates, NodeWorkspaceRenderFunction);
}

Result CPluginSystem::MessageLoop_NodeWorkspace(HWND hWnd, unsigned int uMessage, unsigned long long wParam,
                                                long long lParam)
{
    Result rAnswer = Res_Error;
    if (SizeWorkspacePage(hWnd, uMessage, rAnswer))
        return rAnswer;
    if (uMessage == GWM_Changed && wParam == 0)
    {
        // The tree's update begins with the material's own; the material is
        // compiled once per edit, by this page only when the tree has no
        // document.
        if (DialogMaterialTree.lpDocument != &DialogCommon)
            DialogCommon.UpdateCurrentMaterial();
        DialogMaterialTree.UpdateTree(0);
    }
    if (uMessage == GWM_Dropped && wParam == 0 && lParam)
        DropFile(reinterpret_cast<HDROP>(lParam));
    return Res_Error;
}

Result CPluginSystem::DropFile(HDROP hDrop)
{
    // The index 0xFFFFFFFF asks for the number of dropped files instead of a name.
    if (DragQueryFileW(hDrop, 0xFFFFFFFF, nullptr, 0) == 0)
        return Res_Error;
    wchar_t szFull[MAX_PATH];
    // Only the first file of a drop is used.
    if (!DragQueryFileW(hDrop, 0, szFull, MAX_PATH))
        return Res_Error;
    wchar_t szFolder[MAX_PATH];
    if (!GetCurrentDirectoryW(MAX_PATH, szFolder))
        szFolder[0] = 0;
    const wchar_t* lpRelative = CFile_System::GetPathInFolder(szFull, szFolder);
    if (!lpRelative)
    {
        if (Log)
            Log->Write(Log_Warning, L"Material Editor: \"%s\" lies outside the working folder and is ignored", szFull);
        return Res_Error;
    }
    const wchar_t* lpDot = wcsrchr(lpRelative, L'.');
    const wchar_t* lpSlash = wcsrchr(lpRelative, L'\\');
    // A dot counts only after the last backslash: "a.b\rock" has no extension, while
    // "a.b\rock.model" gives ".model".
    const wchar_t* lpExtension = lpDot && (!lpSlash || lpDot > lpSlash) ? lpDot : L"";
    // The comparisons are case-sensitive, and an extension that matches none of them is ignored
    // with Res_Ok.
    if (wcscmp(lpExtension, L".model") == 0)
        DialogCommon.LoadModel(lpRelative, 0);
    else if (wcscmp(lpExtension, L".materialsets") == 0)
    {
        DialogCommon.ImportMaterialLists(lpRelative);
        DialogMaterialTree.UpdateTree(1);
    }
    else if (wcscmp(lpExtension, L".material") == 0)
    {
        // The dropped material goes into the slot that is current at this moment.
        const SMaterialAddress a = DialogCommon.GetCurrentAddress();
        DialogCommon.LoadMaterial(lpRelative, a.dwSet, a.dwMaterial, 1, 1);
        DialogCommon.GetRecentMaterials().AddToList(lpRelative);
        if (DialogCommon.GetConfig())
            DialogCommon.GetRecentMaterials().SaveToConfig(DialogCommon.GetConfig(), L"recent_materials");
    }
    return Res_Ok;
}

// ---------------------------------------------------------------------------
// The previews

CGraphics_Material* CPluginSystem::CurrentMaterial() const
{
    // Null when the current address names no entry, so callers test the result before drawing.
    const SMaterialAddress a = DialogCommon.GetCurrentAddress();
    CGraphics_Model::SMaterial* e = DialogCommon.GetMaterialWithIndices(a.dwSet, a.dwMaterial);
    return e ? static_cast<CGraphics_Material*>(e->kMaterial) : nullptr;
}

Result CPluginSystem::NodeWorkspaceRenderCallback(CGui_Theme* lpTheme, int, int, int, int)
{
    CGui_NodeWorkspace* w = lpNodeWorkspace;
    HDC hDC = lpTheme ? lpTheme->GetBackDC() : nullptr;
    if (!w || !hDC)
        return Res_Error;
    // While the workspace holds the mouse capture, the texture and sphere passes are skipped and
    // only the swatches are drawn.
    if (GetCapture() != w->GetHwnd())
    {
        CGraphics_Model* lpModel = DialogCommon.GetModel();
        const SMaterialAddress a = DialogCommon.GetCurrentAddress();
        CGraphics_Model::CMaterialList* lpSet = lpModel ? lpModel->GetMaterialSet(a.dwSet) : nullptr;
        if (!lpSet || !lpSet->kMaterials.GetNumItems())
            return Res_Error;
        RenderThumbnails(lpTheme, hDC);
        RenderShaderPreviews(hDC);
    }
    RenderSwatches(lpTheme, hDC);
    return Res_Ok;
}

void CPluginSystem::RenderThumbnails(CGui_Theme* lpTheme, HDC hDC)
{
    CGui_NodeWorkspace* w = lpNodeWorkspace;
    CPlanePass kPass(w, hDC);
    CGraphics_Material* lpMaterial = CurrentMaterial();
    TPArray<CGraphics_FragmentData>* lpList = lpGS ? lpGS->GetFragmentList() : nullptr;
    if (!lpMaterial || !lpList)
        return;
    // Held for the whole loop, since f is used after the lookup and comes from the shared fragment
    // list.
    CGraphics_System::CFragmentReader kHold(lpGS);
    for (unsigned long i = 0; i < w->GetGraph()->GetNumItems(); ++i)
    {
        CGraphics_FragmentData* f = FindFragmentByName(lpList, NodeName(w->GetGraph()->GetNode(i)));
        // The slot is read from the fragment's file name, and only for sampler fragments; others
        // get -1 and are skipped.
        const int iSlot =
            f && f->kFragment.dwType == CGraphics_FragmentData::Type_Sampler ? SamplerSlot(f->kFileName.Get()) : -1;
        // The slot indexes both the material's textures and Thumbnails, so nodes of the same slot
        // share one bitmap, renewed here before each is drawn.
        if (iSlot < 0 || CreateBitmapFromTexture(lpMaterial->GetTexture(iSlot), iSlot) != Res_Ok)
            continue;
        const POINT p = w->GetNodePosition(i);
        // The bitmap previously selected in hMemoryDC is kept and handed back to Deactivate,
        // because the other previews use the same DC.
        HBITMAP hPrevious = Thumbnails[iSlot].Bitmap.Activate(hMemoryDC);
        BitBlt(hDC, p.x + 112, p.y + 36, MaterialThumbnailSize, MaterialThumbnailSize, hMemoryDC, 0, 0, SRCCOPY);
        Thumbnails[iSlot].Bitmap.Deactivate(hMemoryDC, hPrevious);
        lpTheme->RenderBorder(hDC, ThumbnailBorder, p.x + 112, p.y + 36, MaterialThumbnailSize, MaterialThumbnailSize);
    }
}

void CPluginSystem::RenderShaderPreviews(HDC hDC)
{
    CGui_NodeWorkspace* w = lpNodeWorkspace;
    TPArray<CGraphics_FragmentData>* lpList = lpGS ? lpGS->GetFragmentList() : nullptr;
    if (bRenderShaderPreview != 1 || !lpShaderPreviewSurface || !lpList)
        return;
    CPlanePass kPass(w, hDC);
    CGraphics_System::CFragmentReader kHold(lpGS);
    for (unsigned long i = 0; i < w->GetGraph()->GetNumItems(); ++i)
    {
        CGraphics_FragmentData* f = FindFragmentByName(lpList, NodeName(w->GetGraph()->GetNode(i)));
        if (!f || f->kFragment.dwType != CGraphics_FragmentData::Type_PShader)
            continue;
        const unsigned long dwNow = GetTickCount();
        // The unsigned difference stays right when the tick count wraps: from 0xFFFFFF00 to 0x400
        // it is 0x500, or 1280 ms, and a new picture is due.
        if (dwNow - dwShaderPreviewTime > PreviewInterval)
        {
            // Stamped before rendering, so a failed attempt waits a full interval as well. Further
            // shader nodes in the same paint normally find the timer fresh and reuse the bitmap.
            dwShaderPreviewTime = dwNow;
            ++dwShaderPreviewRenders;
            // A failure leaves this node without a picture for this paint only; later paints
            // within the interval blit what PreviewBitmap holds.
            if (Gui_RenderPixelShaderPreview(lpShaderPreviewSurface) != Res_Ok)
                continue;
        }
        const POINT p = w->GetNodePosition(i);
        HBITMAP hPrevious = PreviewBitmap.Activate(hMemoryDC);
        BitBlt(hDC, p.x + 7, p.y + 36, MaterialPreviewSize, MaterialPreviewSize, hMemoryDC, 0, 0, SRCCOPY);
        PreviewBitmap.Deactivate(hMemoryDC, hPrevious);
    }
}

void CPluginSystem::RenderSwatches(CGui_Theme* lpTheme, HDC hDC)
{
    CGui_NodeWorkspace* w = lpNodeWorkspace;
    CPlanePass kPass(w, hDC);
    for (unsigned long i = 0; i < w->GetGraph()->GetNumItems(); ++i)
    {
        CGui_NodeWorkspace::Node* n = w->GetGraph()->GetNode(i);
        for (const SSwatch& s : Swatches)
        {
            if (!StartsWith(NodeName(n), s.lpPrefix))
                continue;
            int c[3];
            for (int k = 0; k < 3; ++k)
                c[k] = Channel(ScanNodeArgument_Float(n, s.kChannels[k], 0));
            const POINT p = w->GetNodePosition(i);
            // This brush is owned here and deleted below, unlike the pen, which belongs to the
            // theme or is a stock object.
            HBRUSH hBrush = CreateSolidBrush(RGB(c[0], c[1], c[2]));
            HGDIOBJ hOldBrush = SelectObject(hDC, hBrush);
            HGDIOBJ hOldPen =
                SelectObject(hDC, lpTheme->GetPen(3) ? lpTheme->GetPen(3)->GetPen() : GetStockObject(BLACK_PEN));
            // Fills a 66 by 14 box with the brush and outlines it with the pen, in plane units
            // relative to the node.
            RoundRect(hDC, p.x + 82, p.y + 23, p.x + 148, p.y + 37, 8, 8);
            SelectObject(hDC, hOldPen);
            // The old brush goes back first, since GDI does not delete a brush that is still
            // selected into a DC.
            SelectObject(hDC, hOldBrush);
            DeleteObject(hBrush);
            break;
        }
    }
}

Result CPluginSystem::Gui_RenderPixelShaderPreview(IDirect3DSurface9* lpSurface)
{
    CGraphics_Material* lpMaterial = CurrentMaterial();
    IDirect3DDevice9* lpDevice = lpGS ? lpGS->GetDevice() : nullptr;
    if (!lpSurface || !lpMaterial || !lpDevice)
        return Res_Error;
    // Without a state block the viewports' device state could not be put back, so nothing is
    // drawn. Res_Ok lets the caller show the last picture.
    if (StateBlock.Begin() != Res_Ok)
        return Res_Ok;
    // The picture is drawn into the back buffer's corner, whatever target the
    // viewports left bound, and read back from there.
    IDirect3DSurface9* lpBack = nullptr;
    // The bound target is fetched before it is replaced below. Each of these getters adds a
    // reference, which the loop at the end releases.
    IDirect3DSurface9* lpTarget = nullptr;
    IDirect3DSurface9* lpDepth = nullptr;
    lpDevice->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &lpBack);
    lpDevice->GetRenderTarget(0, &lpTarget);
    lpDevice->GetDepthStencilSurface(&lpDepth);
    Result r = Res_Error;
    if (lpBack)
    {
        lpDevice->SetRenderTarget(0, lpBack);
        // Set after the target, because SetRenderTarget resets the viewport to the whole surface.
        // It also confines the Clear to the corner.
        D3DVIEWPORT9 kViewport = {0, 0, MaterialPreviewSize, MaterialPreviewSize, 0.0f, 1.0f};
        lpDevice->SetViewport(&kViewport);
        SetUpPreviewCamera();
        // The depth flag is given only with a depth surface bound; Direct3D fails the whole Clear
        // otherwise.
        lpDevice->Clear(0, nullptr, D3DCLEAR_TARGET | (lpDepth ? D3DCLEAR_ZBUFFER : 0), 0, 1.0f, 0);
        if (SUCCEEDED(lpDevice->BeginScene()))
        {
            DrawPreviewSphere(lpMaterial);
            lpDevice->EndScene();
        }
        r = CopyPreview(lpDevice, lpBack, lpSurface);
        // Target 0 may not be null, so the back buffer stays bound when no earlier target was
        // obtained.
        lpDevice->SetRenderTarget(0, lpTarget ? lpTarget : lpBack);
    }
    // A back buffer reference left open would make a later device Reset fail.
    for (IDirect3DSurface9* p : {lpBack, lpTarget, lpDepth})
        if (p)
            p->Release();
    // Ended after the target is put back, since that call resets the viewport and would overwrite
    // one restored earlier.
    StateBlock.End();
    return r;
}

// The back buffer cannot be locked: its corner goes through a render target
// of the preview's size into the system-memory surface.
Result CPluginSystem::CopyPreview(IDirect3DDevice9* lpDevice, IDirect3DSurface9* lpBack, IDirect3DSurface9* lpSurface)
{
    IDirect3DSurface9* lpCorner = nullptr;
    // GetRenderTargetData needs equal size and format on both sides and no multisampling, so
    // lpSurface must be X8R8G8B8 of MaterialPreviewSize as well.
    if (FAILED(lpDevice->CreateRenderTarget(MaterialPreviewSize, MaterialPreviewSize, D3DFMT_X8R8G8B8,
                                            D3DMULTISAMPLE_NONE, 0, FALSE, &lpCorner, nullptr)) ||
        !lpCorner)
        return Res_Error;
    RECT k = {0, 0, MaterialPreviewSize, MaterialPreviewSize};
    const bool bCopied = SUCCEEDED(lpDevice->StretchRect(lpBack, &k, lpCorner, &k, D3DTEXF_NONE)) &&
                         SUCCEEDED(lpDevice->GetRenderTargetData(lpCorner, lpSurface));
    lpCorner->Release();
    // The picture is kept in a bitmap as well: GDI copies from a surface's
    // DC into a window's back DC do not arrive under every driver.
    HDC hSurface = nullptr;
    if (bCopied && SUCCEEDED(lpSurface->GetDC(&hSurface)) && hSurface)
    {
        HBITMAP hPrevious = PreviewBitmap.Activate(hMemoryDC);
        BitBlt(hMemoryDC, 0, 0, MaterialPreviewSize, MaterialPreviewSize, hSurface, 0, 0, SRCCOPY);
        PreviewBitmap.Deactivate(hMemoryDC, hPrevious);
        lpSurface->ReleaseDC(hSurface);
    }
    // Tells only whether the surface was filled; a failure to get its DC leaves the bitmap as it
    // was and is not reported.
    return bCopied ? Res_Ok : Res_Error;
}

void CPluginSystem::SetUpPreviewCamera()
{
    PreviewCamera.SetFOV(1.0367256f);
    // (1, 1, -1) has length sqrt(3), so the scaling puts the eye 1.3 from the origin, about 0.75
    // along each axis.
    const CMath_Vector3 kEye = CMath_Vector3(1.0f, 1.0f, -1.0f) * (1.3f / std::sqrt(3.0f));
    PreviewCamera.LookAt(kEye, CMath_Vector3(0.0f, 0.0f, 0.0f));
    // Square like the device viewport in Gui_RenderPixelShaderPreview; the two must agree or the
    // sphere is stretched.
    PreviewCamera.SetViewport(static_cast<float>(MaterialPreviewSize), static_cast<float>(MaterialPreviewSize));
    PreviewCamera.SetupCamera();
}

void CPluginSystem::DrawPreviewSphere(CGraphics_Material* lpMaterial)
{
    CGraphics_Model* lpSphere = SphereModel;
    // Without a sphere mesh nothing is drawn and the preview stays the cleared background.
    CGraphics_Mesh* lpMesh = lpSphere && lpSphere->GetNumMeshes() ? lpSphere->GetMesh(0) : nullptr;
    if (!lpMesh)
        return;
    CEngine_ModelRenderer::SModelRenderData d;
    d.lpCamera = &PreviewCamera;
    d.lpVertexBuffer = lpSphere->GetVB();
    d.lpMaterial = lpMaterial;
    d.dwFirstVertex = 0;
    // Only mesh 0 is drawn, starting at vertex 0, so its faces must lie at the start of the
    // sphere's vertex buffer.
    d.dwNumTriangles = lpMesh->GetNumFaces();
    // Runs from 0 to 0.9999 and starts over every ten seconds: tick 12500 gives 0.25.
    d.fTime = static_cast<float>(GetTickCount() % 10000) / 10000.0f;
    d.kFogColor = CMath_Vector4(0.7f, 0.35f, 0.1f, 1000.0f);
    d.kDiffuseDirection = CMath_Vector3(1.0f, -1.0f, -1.0f) * (1.0f / std::sqrt(3.0f));
    d.kDiffuseColor = CMath_Vector3(1.0f, 1.0f, 1.0f);
    CGraphics_Texture* lpWhite = OverdrawTexture;
    d.dwUseTexture4 = 1;
    d.lpTexture4 = lpWhite;
    d.dwUseTexture5 = 1;
    // The same texture as lpTexture4, passed here as the object GetTexture returns, or null when
    // there is none.
    d.lpTexture5 = lpWhite ? lpWhite->GetTexture() : nullptr;
    d.lpEnvironment = SkyTexture;
    d.dwWireframe = 0;
    CEngine_ModelRenderer::RenderModel(&d);
}
