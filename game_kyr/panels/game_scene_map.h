// CScene_Map: the world map (tree "map_b.guiscript"). It shows the picture
// of the map region the player stands in, scrolled and zoomed, with the fog
// of war over every unvisited sector, the world's location icons, the
// player's bookmarks with their titles, the player's arrow, the destination
// marker with a route of pulsing dots, and an information box for the
// location under the mouse. The player places named bookmarks with the
// right button and the edit-line box, removes them the same way, and
// filters the icons per location type with the "filter" popup.
//
// Geometry: R = ("map".x + 6, "map".y + 5, "map".w - 10, "map".h - 12) on
// the screen; S = zoom x max(R.w, R.h) is the side of the square picture;
// world (x, z) -> screen px = R.x + sx + (x - r.x) S / r.w, py = R.y + sy +
// S - (z - r.z) S / r.d for the region r and the scroll (sx, sy) <= 0.
//
// Sectors are 48 units; a sector with visit count 0 is under the fog. A
// zoom slider without items counts as no slider (zoom 1, icon half size
// 24). The fog walks only the sectors of the level's grid, whatever the
// region's file claims. Everything is drawn in the pre-child render copy of
// "map"; without the player, the world or a region nothing is drawn.
//
// Process-wide (shared by every map): the background-dim switch, the last
// right-click point, the hovered bookmark (-1) and the next bookmark's
// position ((0, 0, 0) at start). Main thread only.
#pragma once

#include "game_scene_gamewindow.h"

#include "ulmex_kyr_navigation_pathhandle.h"

#include "core_ggui_button.h"
#include "core_ggui_renderer_layout.h"
#include "core_math_vector.h"
#include "core_templates_resourcemanager.h"

class CDataBase_MapData;
class CG_Popup;
class CG_Slider;
class CGraphics_Font;
class CGraphics_Texture;
class CScene_ConfirmEx;

class CScene_Map : public CScene_GameWindow
{
public:
    typedef TResourceManager<CGraphics_Texture>::THandleR TextureRef;
    typedef TResourceManager<CGraphics_Font>::THandleR FontRef;
    enum : unsigned long
    {
        NumFilters = 11,
        BookmarkPopupID = 1777,
        FilterPopupID = 1778,
        Item_SelectAll = 1000,
        Item_DeselectAll = 1001,
        Item_ToggleBackground = 1002,
        Item_Add = 1,
        Item_Delete = 2,
        SliderItems = 100000,
    };
    // The fixed ends of the route the map asks the navigation for.
    struct SRoutePoints
    {
        CMath_Vector3 kStart;
        CMath_Vector3 kGoal;
    };
    static const SRoutePoints kRoutePoints;
    static constexpr float SectorSize = 48.0f;

    CScene_Map();
    ~CScene_Map() override;

    Result Create() override;
    Result Destroy() override;
    // Binds the tree: slider 100,000 items at 100,000 (zoom 3), the two
    // bookmark captions, all filters on, hidden. Res_Ok.
    Result InitGui(CG_Window* lpNewWindow) override;
    // Fades in, lays out (placed at (25, 25), centred on the player), clamps
    // and asks the navigation for the fixed route. Res_Ok.
    Result Activate(DWORD dwParam, void* lpData) override;
    Result Deactivate(DWORD dwParam, void* lpData) override;
    // Drags the map while "map" holds the mouse focus.
    Result MoveTime(float fTime, DWORD dwParam) override;
    GuiResult GuiMessageCallback(CG_Window* lpReceiver, CG_Window* lpControl, unsigned long dwMessage,
                                 unsigned long dwParam, void* lpData) override;

    // ---- Geometry ------------------------------------------------------------------
    // The region holding the player strictly, highest priority first, the
    // earlier on a tie; null (index -1) without one.
    CDataBase_MapData* GetCurrentRegion(long* lpIndex = nullptr) const;
    // The same for any position over a list (null list: none).
    static long FindRegion(const TPArray<CDataBase_MapData>* lpMaps, const CMath_Vector3& p);
    TRectangle<float> GetMapRect() const;
    float GetPictureSize(const TRectangle<float>& R) const { return fZoom * (R.width > R.height ? R.width : R.height); }
    CMath_Vector2 WorldToScreen(const CDataBase_MapData& r, const TRectangle<float>& R, float x, float z) const;
    static int IsOnMap(const CDataBase_MapData& r, float x, float z);
    // The world position under (u, v), clamped to the region; y unchanged.
    static Result ScreenToMapPosition(const CDataBase_MapData& r, const TRectangle<float>& R, float fZoom,
                                      const CMath_Vector2& kScroll, float u, float v, CMath_Vector3& kOut);
    Result ClickToMapPosition(const CDataBase_MapData& r, const TRectangle<float>& R, CMath_Vector3& kOut) const;
    // Keeps the picture over the view. 0 without "map" or the window.
    Result ClampScroll();
    Result UpdateLayout(float fViewWidth, float fViewHeight, int bFirst);
    // The zoom change of the slider, about the middle of R.
    void ChangeZoom();
    // The zoom slider one item down when above 0, the zoom following it.
    void ZoomOutOneStep();
    // Half size of an icon: 12 ... 24 with the slider, 24 without.
    float GetIconHalfSize() const;

    // ---- Drawing -------------------------------------------------------------------
    Result RenderMap(const TRectangle<float>& R);
    void RenderLocationIcon(const CDataBase_MapData& r, const TRectangle<float>& R, const CMath_Vector3& p, int iType,
                            float fFade);
    void RenderBookmarkTitle(const CDataBase_MapData& r, const TRectangle<float>& R, const CMath_Vector3& p, int iType,
                             float fFade, const wchar_t* lpName);
    void RenderPlayerArrow(const CDataBase_MapData& r, const TRectangle<float>& R, float fFade);
    void RenderFog(const CDataBase_MapData& r, const TRectangle<float>& R);
    void RenderDestination(const CDataBase_MapData& r, const TRectangle<float>& R, const CMath_Vector3& p);
    // The hovered location's index (-1 none) as the info box picks it.
    long GetHoveredLocation(const CDataBase_MapData& r, const TRectangle<float>& R) const;
    Result RenderLocationInfo(const TRectangle<float>& R);
    Result RefreshTitle();
    static Result FilterPopupRenderCallback(CG_Window* lpWindow, unsigned long dwFlags, unsigned long dwPhase,
                                            void* lpNull, void* lpData);
    Result RenderFilterPopup(CG_Popup* p);
    float GetFade() const { return GetAncestorFade(lpWindow); }

    // ---- Bookmarks and filters --------------------------------------------------
    void OnRightClick(float x, float y);
    // The first bookmark whose point lies within 12 px (left edge in, right
    // edge out), or -1.
    long FindBookmarkAt(float x, float y) const;
    void OnBookmarkChoice(unsigned long dwItem);
    void OpenNameBox();
    void OnNameBoxAnswer(unsigned long dwAnswer);
    GuiResult OnFilterChoice(unsigned long dwItem);
    void OpenFilterPopup();
    static const wchar_t* GetFilterKey(unsigned long dwType);

    void SetConfirmEx(CScene_ConfirmEx* lpBox) { lpConfirmEx = lpBox; }
    CScene_ConfirmEx* GetConfirmEx() const { return lpConfirmEx; }
    float GetZoom() const { return fZoom; }
    int IsLarge() const { return bLarge; }

    static int& BackgroundDim();
    static CMath_Vector2& LastRightClick();
    static long& HoveredBookmark();
    static CMath_Vector3& NextBookmarkPosition();

    // Textures and controls, in this order.
    TextureRef hGuiTexture, hFogTexture, hWhiteTexture;
    CG_Window *lpClose, *lpMap, *lpTitle, *lpPosition, *lpResize, *lpBookmark, *lpBookmarkErase;
    CMath_Vector2 kScroll;
    CMath_Vector2 kDragAnchor;
    TextureRef hRegionPicture, hRegionPictureOld;
    long iPictureRegion;
    CG_RendererLayoutHandle hButtonLayout, hPopupLayout, hBoxLayout;
    TextureRef hLocationPicture, hLocationPictureOld;
    long iPictureLocation;
    TextureRef hIconsTexture;
    CScene_ConfirmEx* lpConfirmEx; // not owned
    const wchar_t* lpBoxTop;
    const wchar_t* lpBoxBottom;
    CG_Button oLayoutButton;
    KyrPathHandle kRoute;
    TextureRef hDotTexture, hMarkerTexture;
    CG_Window* lpFilter;
    CG_Window* lpSize;
    CG_Slider* lpZoomSlider;
    int bFilters[NumFilters];
    FontRef hFont;
    float fZoom;
    int bLarge;
};
