// The "Materials" page: its controls and layout, the toggles and the
// shader compile flags, clicks, and the UV map export. The tree's menus are
// in plugin_material_materialtree_menus.cpp, its pages in
// plugin_material_treepages.cpp.
#include "plugin_material_materialtree.h"

#include <cmath>

#include "plugin_material_document.h"

#include "core_graphics_framebuffer.h"
#include "core_graphics_material.h"
#include "core_graphics_mesh.h"
#include "core_graphics_model.h"
#include "core_gui_button.h"
#include "core_gui_progress.h"
#include "core_gui_treeex.h"
#include "core_gui_window.h"
#include "core_system_console.h"
#include "core_system_timer.h"
#include "ulmex_gui.h"

namespace
{
const unsigned long PanelRender = 0x100F801;
const unsigned long ToggleBack = 0xDFD0B5;
const unsigned long MeterBack = 0xE1E1E1;
const int UVMapSize = 1024;

// Splits 0xRRGGBB into channels from 0 to 1 and sets alpha to 1; bits above the low 24 are masked
// off. For example, 0xDFD0B5 gives 223/255, 208/255 and 181/255, about 0.875, 0.816 and 0.710.
CMath_Color Rgb(unsigned long dwColor)
{
    return CMath_Color(((dwColor >> 16) & 0xFF) / 255.0f, ((dwColor >> 8) & 0xFF) / 255.0f, (dwColor & 0xFF) / 255.0f,
                       1.0f);
}

// One entry per toggle, found by position: control id minus 16. dwBits of 0 marks a toggle that
// adds nothing to the compile flags.
struct SToggle
{
    const wchar_t* lpText;
    unsigned long dwBits;
};
// Toggles 16..41; the bits are those of the D3DX compile flags of the names.
const SToggle Toggles[26] = {
    {L"Use ClipMask", 0},
    {L"Use Specular Highlights", 0},
    {L"Use Ambient Lookup", 0},
    {L"Use Lightmap Lookup", 0},
    {L"Use Occlusion Map", 0},
    {L"Use Reflections", 0},
    {L"Use Shadows", 0},
    {L"Use Emissive", 0},
    {L"Use Fog", 0},
    {L"Pack Column Major", 0x10},
    {L"Pack Row Major", 0x8},
    {L"Avoid Flow Control", 0x200},
    {L"Debug", 0x1},
    {L"Force PS Software No Opt", 0x80},
    {L"Force VS Software No Opt", 0x40},
    {L"IEEE Strictness", 0x2000},
    {L"No Preshader", 0x100},
    {L"Optimization Lvl0", 0x4000},
    {L"Optimization Lvl1", 0},
    {L"Optimization Lvl2", 0xC000},
    {L"Optimization Lvl3", 0x8000},
    {L"Partial Precision", 0x20},
    {L"Prefer Flow Control", 0x400},
    {L"Skip Optimization", 0x4},
    {L"Skip Validation", 0x2},
    {L"Use Legacy 31 dll", 0x10000},
};

struct SMeter
{
    const wchar_t* lpTitle;
    int iMax;
};
// In control id order: entry i belongs to control 4 + i, so reordering the rows would put titles
// and ranges on the wrong meters.
const SMeter Meters[12] = {
    {L"Approx. FPS for 1024x768 Resolution:", 200},
    {L"Approx. FPS for 1440x900 Resolution:", 200},
    {L"Approx. FPS for 1680x1050 Resolution:", 200},
    {L"Approx. FPS for 2560x1600 Resolution:", 200},
    {L"PS 2.0 Texture", 32},
    {L"PS 2.X Texture", 96},
    {L"PS 3.0 Texture", 512},
    {L"PS 4.0 Texture", 65536},
    {L"PS 2.0 Algorithmic", 64},
    {L"PS 2.X Algorithmic", 96},
    {L"PS 3.0 Algorithmic", 512},
    {L"PS 4.0 Algorithmic", 65536},
};

// Bridges the window's plain function pointer to the object: lpData is the panel pointer that
// InitGui registers with SetMessageFunction, so the panel must outlive the page's messages.
Result MaterialTreeMessageFunction(HWND hWnd, unsigned int uMessage, unsigned long long qwParam, long long qlParam,
                                   void* lpData)
{
    CDialog_MaterialTree* lpPanel = static_cast<CDialog_MaterialTree*>(lpData);
    return lpPanel ? lpPanel->GuiMessageCallback(hWnd, uMessage, qwParam, qlParam) : Res_Error;
}

// A missing page, a missing control and a control that is not a button all end as null, so callers
// need a single test.
CGui_Button* Toggle(CGui_Window* lpPage, unsigned long dwID)
{
    CGui_Window* c = lpPage ? lpPage->GetControl(dwID) : nullptr;
    return dynamic_cast<CGui_Button*>(c);
}

// The RECT here carries x, y, width and height, not edges: right and bottom are sizes. Showing the
// control as well undoes an earlier Hide when the "Show Config" state changes.
void Place(CGui_Window* c, const RECT& r)
{
    if (!c)
        return;
    c->SetPosition(r.left, r.top, r.right, r.bottom);
    c->Show();
}
} // namespace

// ---------------------------------------------------------------------------
// Controls

Result CDialog_MaterialTree::InitGui(CGui_Window* lpPage)
{
    // Set before the message function is installed, because GuiMessageCallback turns away messages
    // while lpWindow is null.
    lpPageWindow = lpWindow = lpPage;
    if (!lpPage)
        return Res_Ok;
    lpPage->SetMessageFunction(MaterialTreeMessageFunction, this);
    lpTree = lpPage->AddTreeEx(Control_Tree, PanelRender, 0);
    if (lpTree)
    {
        lpTree->SetTextColor(Rgb(0));
        lpTree->SetBackColor(Rgb(0xFFFFFF));
        // Runs before the meters are created, so on a first call UpdateTree has to cope with null
        // entries in lpMeters.
        UpdateTree(1);
    }
    lpProgress = lpPage->AddProgress(Control_Progress, PanelRender, 0);
    if (lpProgress)
    {
        lpProgress->SetText(L"Loading model...");
        lpProgress->SetTextColor(Rgb(0));
        lpProgress->SetBackColor(Rgb(0xAAAAAA));
        lpProgress->SetPercentage(0.0f);
    }
    const wchar_t* kToggleTexts[2] = {L"Auto-Convert PSD to TGA", L"Show Config"};
    CGui_Button** kToggles[2] = {&lpAutoConvertButton, &lpShowConfigButton};
    // The assignment inside the condition also stores a null when creation fails, which LayoutPage
    // and IsAutoConverting test for. Both toggles start released, so the page opens with the
    // meters showing.
    for (int i = 0; i < 2; ++i)
        if ((*kToggles[i] = CEngine_Gui::AddButton(lpPage, Control_AutoConvert + i, kToggleTexts[i], 0xFFFFFFFF, 2)))
            (*kToggles[i])->SetCheckBoxActive(1), (*kToggles[i])->SetPressed(0);
    // The 26 toggles start pressed. Ids 16..24 keep that state, while 25..41 are corrected from
    // the compile flags right after the loop.
    for (unsigned long i = 0; i < 26; ++i)
        if (CGui_Button* b = CEngine_Gui::AddButton(lpPage, Control_FirstToggle + i, Toggles[i].lpText, 0xFFFFFFFF, 2))
        {
            b->SetTextColor(Rgb(0));
            b->SetBackColor(Rgb(ToggleBack));
            b->SetCheckBoxActive(1);
            b->SetPressed(1);
        }
    // Has to follow the loop above, since it looks the buttons up by id and skips those it cannot
    // find.
    _SetControlsFromShaderCompilerFlags(lpPage);
    CEngine_Gui::AddButton(lpPage, Control_Trace, L"Trace", 0xFFFFFFFF, 2);
    for (unsigned long i = 0; i < NumMeters; ++i)
        if ((lpMeters[i] = lpPage->AddMeter(Control_FirstMeter + i, PanelRender, 0)))
        {
            lpMeters[i]->SetTextColor(Rgb(0));
            lpMeters[i]->SetBackColor(Rgb(MeterBack));
            lpMeters[i]->SetTitle(Meters[i].lpTitle);
            lpMeters[i]->SetMinRange(0);
            lpMeters[i]->SetMaxRange(Meters[i].iMax);
        }
    lpPage->Show();
    // Comes last so that the controls exist when the page is laid out; InitGui does not call
    // LayoutPage itself and relies on the size message.
    lpPage->Resize();
    return Res_Ok;
}

int CDialog_MaterialTree::IsAutoConverting() const
{
    // Either source is enough: a nonzero bAutoConvert counts as on even while the toggle is
    // released.
    return bAutoConvert || (lpAutoConvertButton && lpAutoConvertButton->GetPressed());
}

// ---------------------------------------------------------------------------
// Layout

void CDialog_MaterialTree::Layout(int W, int H, int bShowConfig, RECT r[Control_Progress + 1])
{
    // Clears all 43 entries first, so the group that gets no place in this mode has an empty
    // rectangle instead of stale values.
    for (unsigned long i = 0; i <= Control_Progress; ++i)
        r[i] = RECT{0, 0, 0, 0};
    // Two columns with a 2-pixel gap: W = 402 gives h = 200, and the right column starts at x =
    // 202.
    const int h = (W - 2) / 2;
    r[Control_Trace] = RECT{0, 2, W, 24};
    // The lower controls hang from the page's bottom edge and the tree takes the rest: its top of
    // 28 plus H - 386 ends at H - 358, 2 pixels above the two toggles at H - 356.
    r[Control_Tree] = RECT{0, 28, W, H - 386};
    r[Control_AutoConvert] = RECT{0, H - 356, h, 22};
    r[Control_ShowConfig] = RECT{h + 2, H - 356, h, 22};
    const int y = H - 332;
    if (bShowConfig)
    {
        // Rows of (16, 17) .. (22, 23), 24 alone, (25, 26) .. (39, 40), 41 alone.
        int iRow = 0;
        // Steps by row, not by id. Id 24 stands alone so that the compile flags start a fresh row
        // at 25. That makes 14 rows; the last, for id 41, starts at y + 286 and ends at y + 306,
        // which is H - 26.
        for (unsigned long id = Control_FirstToggle; id <= Control_LastToggle; ++iRow)
        {
            const int yRow = y + 22 * iRow;
            r[id] = RECT{0, yRow, h, 20};
            const bool bAlone = id == 24 || id == Control_LastToggle;
            if (!bAlone)
                r[id + 1] = RECT{h + 2, yRow, h, 20};
            id += bAlone ? 1 : 2;
        }
        return;
    }
    // Texture counts go left and arithmetic counts right, so each row pairs the same shader
    // version. The fourth row ends at y + 166, just above the first frame-rate meter at y + 168.
    for (int k = 0; k < 4; ++k)
    {
        r[8 + k] = RECT{0, y + 42 * k, h, 40};
        r[12 + k] = RECT{h + 2, y + 42 * k, h, 40};
    }
    const int kFps[4] = {168, 209, 250, 291};
    for (int k = 0; k < 4; ++k)
        r[4 + k] = RECT{0, y + kFps[k], W, 40};
}

// Can be run again at any time: it reads the "Show Config" state and the page size afresh, places
// the four fixed controls, then shows one group and hides the other. The progress control is left
// alone.
Result CDialog_MaterialTree::LayoutPage()
{
    CGui_Window* p = lpWindow;
    if (!p)
        return Res_Error;
    // Without the button the page counts as having "Show Config" off.
    const int bConfig = lpShowConfigButton && lpShowConfigButton->GetPressed();
    RECT r[Control_Progress + 1];
    Layout(p->GetWidth(), p->GetHeight(), bConfig, r);
    const unsigned long kFixed[4] = {Control_Trace, Control_Tree, Control_AutoConvert, Control_ShowConfig};
    for (unsigned long id : kFixed)
        Place(p->GetControl(id), r[id]);
    for (unsigned long id = Control_FirstMeter; id < Control_FirstMeter + NumMeters; ++id)
        if (CGui_Window* c = p->GetControl(id))
        {
            if (bConfig)
                c->Hide();
            else
                Place(c, r[id]);
        }
    for (unsigned long id = Control_FirstToggle; id <= Control_LastToggle; ++id)
        if (CGui_Window* c = p->GetControl(id))
        {
            if (bConfig)
                Place(c, r[id]);
            else
                c->Hide();
        }
    p->Redraw();
    return Res_Ok;
}

// ---------------------------------------------------------------------------
// Messages

Result CDialog_MaterialTree::GuiMessageCallback(HWND hWnd, unsigned int uMessage, unsigned long long wParam,
                                                long long lParam)
{
    // Messages count only when they come from the page's own window.
    if (!lpWindow || hWnd != lpWindow->GetHwnd())
        return Res_Error;
    // The cast means something only for tree clicks; for other messages lParam holds other data,
    // so lpInfo must not be read before the message and control id are checked.
    const SGui_TreeClickInfoEx* lpInfo = reinterpret_cast<const SGui_TreeClickInfoEx*>(lParam);
    switch (uMessage)
    {
        case WM_SIZE: return LayoutPage();
        case GWM_Click: OnClick(static_cast<unsigned long>(wParam)); break;
        case GWM_RightClick:
            if (wParam == Control_Tree && lpInfo)
                OnTreeMenu(lpInfo);
            break;
        case GWM_DoubleClick:
            // Double-clicks on keys are dropped here, whereas right-clicks on them still reach
            // OnTreeMenu.
            if (wParam == Control_Tree && lpInfo && lpInfo->dwKind != SGui_TreeClickInfoEx::KindKey)
                ActivateFromTree(lpInfo->dwDepth, lpInfo->dwPath);
            break;
        default: break;
    }
    // Reached after handled clicks too: in this callback Res_Error does not signal a failure.
    // WM_SIZE alone returns the result of its handler.
    return Res_Error;
}

// Both LayoutPage and the flag collection read the pressed states themselves, so a button must
// have changed state before its click arrives. Ids 16..24 and "Auto-Convert PSD to TGA" trigger
// nothing here.
void CDialog_MaterialTree::OnClick(unsigned long dwID)
{
    if (dwID == Control_ShowConfig)
        LayoutPage();
    else if (dwID == Control_Trace)
        Trace();
    else if (dwID >= Control_FirstFlagToggle && dwID <= Control_LastToggle)
        _GetShaderCompilerFlagsFromControls(lpWindow);
}

void CDialog_MaterialTree::Trace()
{
    if (!lpTree)
        return;
    // Greys first and then clears the mark along one path; in the reverse order the path would
    // turn grey again.
    lpTree->ModifyTreeFlags(Flag_Grey, 1, 1, 1);
    const unsigned long kPath[3] = {0, 0, 0};
    // n is the path length: 0 is the root, 1 the model, 2 the first set and 3 its first material.
    // Masking out just Flag_Grey keeps the other flags, so 192 (collapsed and grey) becomes 64.
    for (unsigned long n = 0; n <= 3; ++n)
        lpTree->SetFolderUserData(n, kPath, lpTree->GetFolderUserData(n, kPath) & ~static_cast<unsigned long>(Flag_Grey));
    lpTree->Resize();
}

// ---------------------------------------------------------------------------
// Shader compile flags

unsigned long CDialog_MaterialTree::ToggleFlagBits(unsigned long dwID)
{
    // Guards the table index. Id 28 reads entry 12, "Debug", and returns 0x1.
    if (dwID < Control_FirstToggle || dwID > Control_LastToggle)
        return 0;
    return Toggles[dwID - Control_FirstToggle].dwBits;
}

Result CDialog_MaterialTree::_SetControlsFromShaderCompilerFlags(CGui_Window* lpPage)
{
    if (!lpPage)
        return Res_Error;
    const unsigned long dwFlags = CGraphics_Material::dwShaderCompileFlags;
    // Flags of 0x201, for example, press 27 (0x200) and 28 (0x1). A toggle without bits, such as
    // 34, is always released here.
    for (unsigned long id = Control_FirstFlagToggle; id <= Control_LastToggle; ++id)
        if (CGui_Button* b = Toggle(lpPage, id))
            b->SetPressed((dwFlags & ToggleFlagBits(id)) != 0);
    lpPage->Redraw();
    return Res_Ok;
}

Result CDialog_MaterialTree::_GetShaderCompilerFlagsFromControls(CGui_Window* lpPage)
{
    if (!lpPage)
        return Res_Error;
    // Built from zero, so the stored value is replaced as a whole: bits that no pressed toggle
    // supplies are lost, and a missing button counts as released.
    unsigned long dwFlags = 0;
    for (unsigned long id = Control_FirstFlagToggle; id <= Control_LastToggle; ++id)
        if (CGui_Button* b = Toggle(lpPage, id))
            if (b->GetPressed())
                dwFlags |= ToggleFlagBits(id);
    // Stored before UpdateCurrentMaterial is called, so that the rebuild finds the new flags.
    CGraphics_Material::dwShaderCompileFlags = dwFlags;
    CSys_Timer kTimer;
    kTimer.Reset();
    if (lpCommon)
        lpCommon->UpdateCurrentMaterial();
    const float fSeconds = kTimer.GetTime();
    // Counts passes through this method, including those without a document, where nothing is
    // rebuilt.
    ++dwFlagRebuilds;
    if (lpCommon && lpCommon->GetConsole())
        lpCommon->GetConsole()->Write(0, L"...material recompiled in %f seconds", fSeconds);
    return Res_Ok;
}

// ---------------------------------------------------------------------------
// UV map

Result CDialog_MaterialTree::ExportUVWMap(const wchar_t* lpPath, unsigned long dwMaterial)
{
    CGraphics_Model* lpModel = lpCommon ? lpCommon->GetModel() : nullptr;
    if (!lpModel)
        return Res_Error;
    CGraphics_FrameBuffer kImage;
    if (kImage.Create(UVMapSize, UVMapSize) != Res_Ok)
        return Res_Error;
    kImage.RemoveClipArea();
    kImage.SetClipArea(TRectangle<int>(0, 0, UVMapSize, UVMapSize));
    const float fWidth = static_cast<float>(kImage.GetWidth()), fHeight = static_cast<float>(kImage.GetHeight());
    CSys_Console* lpConsole = lpCommon->GetConsole();
    // The upper bound is exclusive: a coordinate of exactly 1.0 maps to pixel 1024 and counts as
    // outside.
    auto Inside = [](const CMath_Vector3& p) { return p.x >= 0.0f && p.x < UVMapSize && p.y >= 0.0f && p.y < UVMapSize; };
    for (unsigned long g = 0; g < lpModel->GetNumMeshes(); ++g)
    {
        CGraphics_Mesh& m = *lpModel->GetMesh(g);
        const TArray<SGraphics_Face>& kUVFaces = *m.GetDiffuseFaceList();
        const TArray<SGraphics_Face>& kFaces = *m.GetFaceList();
        const TArray<CMath_Vector3>& kUV = *m.GetDiffuseList();
        // A UV face without a face of its index has no material: the
        // walk ends at the smaller count.
        const unsigned long n = kUVFaces.GetNumItems() < kFaces.GetNumItems() ? kUVFaces.GetNumItems()
                                                                               : kFaces.GetNumItems();
        for (unsigned long f = 0; f < n; ++f)
        {
            // The two face lists run in parallel: face f of the ordinary list supplies the
            // material, face f of the UV list the corner indices.
            if (dwMaterial != 0xFFFFFFFF && kFaces.Get(f)->dwMaterial != dwMaterial)
                continue;
            const SGraphics_Face& t = *kUVFaces.Get(f);
            // A face with a corner index beyond the UV list is skipped whole, before Point would
            // read that entry.
            if (t.a >= kUV.GetNumItems() || t.b >= kUV.GetNumItems() || t.c >= kUV.GetNumItems())
                continue;
            // Scales without wrapping or flipping: (0.5, 0.25) becomes pixel (512, 256), and tiled
            // coordinates above 1 land outside the image.
            auto Point = [&](unsigned long i) {
                const CMath_Vector3& uv = *kUV.Get(i);
                return CMath_Vector3(uv.x * fWidth, uv.y * fHeight, 0.0f);
            };
            const CMath_Vector3 A = Point(t.a), B = Point(t.b), C = Point(t.c);
            // Progress goes out for face indices divisible by 10, unless that face was skipped
            // above.
            if (f % 10 == 0 && lpConsole)
                lpConsole->Write(0, L"mesh: %d face: %d", static_cast<int>(g), static_cast<int>(f));
            // Edges are tested one by one and not cut at the border: with one corner outside, just
            // the edge between the other two is drawn.
            if (Inside(A) && Inside(B))
                kImage.DrawLine(A, B, 0xFFFFFF);
            if (Inside(A) && Inside(C))
                kImage.DrawLine(A, C, 0xFFFFFF);
            if (Inside(B) && Inside(C))
                kImage.DrawLine(B, C, 0xFFFFFF);
        }
    }
    // Also reached when no face matched, in which case the image is saved without lines.
    return kImage.SaveToFile(lpPath, 0);
}
