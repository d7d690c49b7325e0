// CScene_PassiveSkills: an editor of the passive-skill graph
// ("gamedata\kyr\game_rules\passive.txt"): nodes on a hexagonal grid of
// 256 x 256 points inside a graph square of 8192 units, links between
// nodes, a zoomable and pannable view ("map"), a fixed tooltip beside the
// mouse and a menu ("Load Graph", "Save Graph"). Nothing in the game creates
// it; whoever does binds it with InitGui (controls "x", "map", "title",
// "menu", "width", "zoomslider").
//
// Mouse on the view: left down starts panning (follows the mouse while the
// button stays down); right or middle down picks the node under the mouse
// (the last in array order); right up over a grid point adds a node (none
// picked), deletes the picked node (released over it) or toggles the link
// between the picked node and the one there; middle up over the picked
// node cycles its type 0 ... 2. A node added here gets type 0 and id 0.
//
// The file (block text, plain): "addnode:" blocks with "position: x y z",
// "type: t", "id: i", then "addlink:" blocks with "link: a b". Unknown lines
// are skipped, missing keys keep the defaults; links naming nodes outside
// the array are dropped with a log line. Saving replaces the file only
// after a complete write. Main thread only.
#pragma once

#include "game_scene_gamewindow.h"

#include "core_ggui_button.h"
#include "core_ggui_renderer_layout.h"
#include "core_math_vector.h"
#include "core_templates.h"
#include "core_templates_resourcemanager.h"

#include <string>

class CG_Popup;
class CG_Slider;
class CGraphics_Font;
class CGraphics_FormattedText;
class CGraphics_Texture;

class CScene_PassiveSkills : public CScene_GameWindow
{
public:
    typedef TResourceManager<CGraphics_Texture>::THandleR TextureRef;
    typedef TResourceManager<CGraphics_Font>::THandleR FontRef;
    struct SNode
    {
        float x, y, z;
        unsigned long dwType;
        int iID;
    };
    struct SLink
    {
        unsigned long dwA, dwB;
    };
    enum : unsigned long
    {
        GridSize = 256,
        GraphSize = 8192,
        PopupID = 1778,
        NoNode = 0xFFFFFFFF,
        NumTypes = 3,
        TooltipWidth = 320,
    };

    CScene_PassiveSkills();
    ~CScene_PassiveSkills() override;

    Result Create() override;
    Result Destroy() override;
    // Binds the tree and finds the controls. Res_Ok.
    Result InitGui(CG_Window* lpNewWindow) override;
    // Timed show, Layout with the parent's size, placed at (25, 25).
    Result Activate(DWORD dwParam, void* lpData) override;
    Result Deactivate(DWORD dwParam, void* lpData) override;
    // Pans while the left button holds the view.
    Result MoveTime(float fStep, DWORD dwTicks) override;
    GuiResult GuiMessageCallback(CG_Window* lpReceiver, CG_Window* lpControl, unsigned long dwMessage,
                                 unsigned long dwParam, void* lpData) override;

    // ---- The graph ----------------------------------------------------------------------
    // Empties the graph, then reads the file (a missing one leaves it empty).
    Result LoadGraph(const wchar_t* lpPath);
    // Res_Error (logged, the old file kept) when the file cannot be written.
    Result SaveGraph(const wchar_t* lpPath);
    static CMath_Vector3 GridPoint(unsigned long c, unsigned long r);
    // The last node at the grid point (squared distance below 1), or NoNode.
    unsigned long NodeAt(const CMath_Vector3& p) const;
    // Picking and editing at the mouse.
    void Pick(float mx, float my);
    void EditRight(float mx, float my);
    void EditMiddle(float mx, float my);
    void DeleteNode(unsigned long dwNode);
    void ToggleLink(unsigned long a, unsigned long b);
    // The number of grid points under the mouse (every one of the 65536 is
    // tested), the first in lpFirst.
    unsigned long CountPointsUnderMouse(float mx, float my, unsigned long* lpFirst = nullptr) const;

    // ---- The view -------------------------------------------------------------------------
    // The view's client rectangle (the map control's, or 0 without it).
    TRectangle<float> ViewRect() const;
    float GraphScreenSize() const;
    CMath_Vector2 ToScreen(float x, float z) const;
    float HalfSize() const;
    int IsUnderMouse(const CMath_Vector2& s, float mx, float my) const;
    void ClampPan();
    // The zoom from the slider about the view centre.
    void Zoom();
    Result Layout(float fWidth, float fHeight, int bPlace);
    Result RenderGraph();
    Result RenderNodeTooltip(float x, float y, float fWidth);
    Result RenderPopupMenu(CG_Popup* lpPopup);
    static Result PopupRenderCallback(CG_Window* lpWindow, unsigned long dwFlags, unsigned long dwPhase, void* lpNull,
                                      void* lpData);
    static const wchar_t* TooltipTitle();
    static const std::wstring& TooltipBody();

    TArray<SNode> kNodes;
    TArray<SLink> kLinks;
    unsigned long dwPicked;
    float fZoom;
    int bWide;
    CMath_Vector2 kPan;
    float fLastMouseX, fLastMouseY;
    int bPanning;

    TextureRef hGuiTexture, hWhiteTexture, hSplashTexture, hParticlesTexture, hIconsTexture, hGlowTexture;
    TextureRef hSeparatorVertical, hSeparatorHorizontal;
    CG_RendererLayoutHandle hButtonLayout, hPopupLayout, hBoxLayout;
    FontRef hMenuFont, hFont14, hBodyFont, hTitleFont;
    CG_Window* lpClose;
    CG_Window* lpMap;
    CG_Window* lpTitle;
    CG_Window* lpMenu;
    CG_Window* lpWidth;
    CG_Slider* lpZoomSlider;
    CG_Button oButton;

private:
    CGraphics_FormattedText* lpTooltipTitle;
    CGraphics_FormattedText* lpTooltipBody;
    float fTitleHeight, fBodyHeight;
    void DrawIcon(unsigned long dwType, const CMath_Vector2& s, float h, float a);
    void OnMouse(unsigned long dwMouseMessage);
};

static_assert(sizeof(CScene_PassiveSkills::SNode) == 20, "a node is 20 bytes");
static_assert(sizeof(CScene_PassiveSkills::SLink) == 8, "a link is 8 bytes");
