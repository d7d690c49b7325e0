// CDialog_MaterialTree: the "Materials" page of the plug-in's panel tabs.
// It shows the document's model as a tree (model, material sets,
// materials, their eight texture slots, flags and shader statistics, and
// the model's counts), with the toggles "Auto-Convert PSD to TGA" and
// "Show Config", a "Trace" button, 26 shader and material toggles (shown
// with "Show Config" on) and twelve meters of the current material's
// pixel-shader instruction counts and estimated frame rates (shown with it
// off). Right-clicks on tree folders open the model, set, material and
// texture menus; double-clicks make a set or a material current.
//
// Tree shape (titles exact; index paths from the root):
//   [0]                     "MODEL: <file>"
//   [0, s]                  "MATERIAL SET s:"
//   [0, s, m]               "MATERIAL m: <file>"
//   [0, s, m, 0..7]         "TEXTURE k: <file>" / "TEXTURE k: unknown"
//   [0, s, m, 8]            "MATERIAL FLAGS:" (key "render", check box)
//   [0, s, m, 9]            "SHADER INFORMATION:" (eight version folders)
//   [0, sets]               "MODEL INFORMATION:"
// Folders are matched by name and kept between updates, so their flags
// (collapsed, checked "render") survive a refresh. Everything not on the
// path to the current material is drawn grey. Main thread only.
#pragma once

#include <windows.h>

#include "plugin_material_document.h"
#include "plugin_material_panels.h"

#include "core_graphics_model.h"
#include "core_gui_tree.h"

class CGui_Button;
class CGui_Meter;
class CGui_PopupMenu;
class CGui_Progress;
class CGui_Theme;
class CGraphics_Material;
class CGraphics_Texture;
struct SGui_TreeClickInfoEx;

class CDialog_MaterialTree : public CMaterialPanel
{
public:
    // Control ids of the page.
    enum : unsigned long
    {
        Control_Tree = 0,
        Control_AutoConvert = 1,
        Control_ShowConfig = 2,
        Control_Trace = 3,
        Control_FirstMeter = 4, // 4..7 frame rates, 8..11 texture, 12..15 arithmetic
        Control_FirstToggle = 16,
        Control_FirstFlagToggle = 25,
        Control_LastToggle = 41,
        Control_Progress = 42,
        NumMeters = 12,
        NumTextureSlots = 8,
    };
    // Tree folder flags used here.
    enum : unsigned long
    {
        Flag_Collapsed = 64,
        Flag_Grey = 128,
    };
    // The four right-click menus, by the depth of the clicked folder.
    enum : unsigned long
    {
        Menu_Model = 1,
        Menu_MaterialSet = 2,
        Menu_Material = 3,
        Menu_Texture = 4,
    };

    CDialog_MaterialTree() = default;

    // Answers Res_Ok and does nothing.
    Result HandleMessage(CSys_NodeObject*, unsigned long, unsigned long, void*) override { return Res_Ok; }

    // Stores the page, installs the message function and creates the
    // controls in this order: tree, progress, 1, 2, 16..41, the toggles
    // 25..41 from the compile flags, 3, meters 4..15; fills the tree, shows
    // and lays out the page. Res_Ok (nothing without a page).
    Result InitGui(CGui_Window* lpPage) override;
    // The page's messages: WM_SIZE lays out (1); clicks, right-clicks and
    // double-clicks of the tree act (0); everything else 0.
    Result GuiMessageCallback(HWND hWnd, unsigned int uMessage, unsigned long long wParam, long long lParam);
    // The controls' rectangles (x, y, width, height) for a page of W x H,
    // by control id 0..41; with bShowConfig the toggles, else the meters,
    // hold places; the others (and 42) are zero.
    static void Layout(int W, int H, int bShowConfig, RECT kRects[Control_Progress + 1]);
    Result LayoutPage();

    // Rebuilds the current material (UpdateCurrentMaterial), then builds the
    // tree (bRebuild 1: from an empty tree) or brings it up to date, and
    // fills the meters from that rebuild's counts. Res_Error without a tree
    // or without a model.
    Result UpdateTree(int bRebuild);
    CGui_TreeEx* GetTree() const { return lpTree; }

    // Toggles 25..41 from CGraphics_Material::dwShaderCompileFlags (on when
    // the flags share a bit with the toggle's), and back: the OR of the bits
    // of every toggle on, then one rebuild of the current material with its
    // time on the console. Res_Error without a window.
    Result _SetControlsFromShaderCompilerFlags(CGui_Window* lpPage);
    Result _GetShaderCompilerFlagsFromControls(CGui_Window* lpPage);
    // The compile-flag bits of toggle id (0 for ids without bits).
    static unsigned long ToggleFlagBits(unsigned long dwID);

    // "Auto-Convert PSD to TGA": the toggle's state, or bAutoConvert when
    // there is no toggle (or it is set by hand).
    int IsAutoConverting() const;

    // The menu of a clicked folder (depth 1..4 and its index path, indices
    // in range), filled into a created popup menu: Res_Error when that
    // folder opens no menu. RunTreeCommand carries out a chosen command.
    Result BuildTreeMenu(unsigned long dwDepth, const unsigned long* lpPath, CGui_PopupMenu* lpMenu);
    Result RunTreeCommand(unsigned long dwDepth, const unsigned long* lpPath, unsigned long dwCommand);
    // The title of that menu; null when none opens.
    const wchar_t* TreeMenuTitle(unsigned long dwDepth, const unsigned long* lpPath) const;
    // A double-click on a set (depth 2) or a material (3) makes it current.
    Result ActivateFromTree(unsigned long dwDepth, const unsigned long* lpPath);

    // Draws the UV layout of the material (0xFFFFFFFF: all) into a
    // 1024 x 1024 image at lpPath: white edges between corners inside the
    // image. Res_Error without a model or when the file cannot be written.
    Result ExportUVWMap(const wchar_t* lpPath, unsigned long dwMaterial);

    // The picture of an "image: " key: the texture's top level (the +Z face
    // of a cube) stretched into the line; volumes draw nothing. Res_Ok.
    Result RenderTextureGDICallback(CGui_Theme* lpTheme, int x, int y, int iWidth, int iHeight, POINT kPoint,
                                    CGraphics_Texture* lpTexture);

    // The tree's steps (the cursor folder of each is the tree's current one).
    Result UpdateTree_Model();
    Result UpdateTree_MaterialSets();
    Result UpdateTree_Materials(unsigned long dwSet);
    Result UpdateTree_Textures(unsigned long dwSet, unsigned long dwMaterial);
    Result UpdateTree_Texture_Info(CGraphics_Texture* lpTexture);
    Result UpdateTree_Material_Flags(unsigned long dwSet, unsigned long dwMaterial);
    Result UpdateTree_Material_ShaderInfo(unsigned long dwSet, unsigned long dwMaterial);
    Result UpdateTree_ModelInformation();

    // The meters' values for instruction counts (test seam of the
    // shader-information step): 8..11 texture, 12..15 arithmetic, 4..7 the
    // frame-rate estimates.
    Result SetMeters(unsigned long dwTexture, unsigned long dwArithmetic);
    // The eight "PIXEL SHADER ..." folders of a "SHADER INFORMATION:"
    // folder with these counts over each version's limits.
    void FillShaderKeys(TTree<SGui_TreeData>::CTreeFolder* lpInfo, unsigned long dwTexture, unsigned long dwArithmetic);

    CDialog_Common*& lpCommon = lpDocument; // the document
    CGui_TreeEx* lpTree = nullptr;
    CGui_Progress* lpProgress = nullptr;
    CGui_Button* lpAutoConvertButton = nullptr;
    CGui_Button* lpShowConfigButton = nullptr;
    CGui_Meter* lpMeters[NumMeters] = {};

    int bAutoConvert = 0;              // the toggle's state without a toggle
    unsigned long dwTreeUpdates = 0;   // UpdateTree calls so far
    unsigned long dwFlagRebuilds = 0;  // rebuilds from the flag toggles so far
    // The instruction counts the shader-information step found for the
    // current material (0 when it is not rebuilt from a workspace).
    unsigned long dwCurrentTextureInstructions = 0, dwCurrentArithmeticInstructions = 0;

private:
    void OnClick(unsigned long dwID);
    void OnTreeMenu(const SGui_TreeClickInfoEx* lpInfo);
    void Trace();
    CGraphics_Material* MaterialAt(unsigned long dwSet, unsigned long dwMaterial) const;
    Result RunModelCommand(unsigned long c);
    Result RunSetCommand(unsigned long dwSet, unsigned long c);
    Result RunMaterialCommand(unsigned long dwSet, unsigned long dwMaterial, unsigned long c);
    Result RunTextureCommand(unsigned long dwSet, unsigned long dwMaterial, unsigned long dwSlot, unsigned long c);
    Result CreateMaterial(unsigned long dwSet, unsigned long dwMaterial, const wchar_t* lpRelative);
    Result MakeCurrent(unsigned long dwSet, unsigned long dwMaterial);
    void GreyMarking();
    void RememberRecent(CSys_RecentList& kList, const wchar_t* lpPath, const wchar_t* lpKey);

    TTree<SGui_TreeData>::CTreeFolder* lpCursor = nullptr;
};
