// Sections: process-wide state and tables; resources and binding; messages;
// geometry and layout; drawing the map; the information box and the title;
// bookmarks; filters.
#include "game_scene_map.h"

#include "game_gui_controls.h"
#include "game_log.h"
#include "game_panel_list.h"
#include "game_panel_mapview.h"
#include "game_scene_confirm.h"
#include "game_systemdata_client.h"

#include "game_kyr_client_gameclient.h"

#include "ulmex_kyr_aisystem.h"
#include "ulmex_kyr_database_mapdata.h"
#include "ulmex_kyr_database_playerdata.h"
#include "ulmex_kyr_level_entity_dynamic.h"
#include "ulmex_kyr_world.h"

#include "core_ggui_popup.h"
#include "core_ggui_renderer.h"
#include "core_ggui_slider.h"
#include "core_ggui_window.h"
#include "core_graphics_font.h"
#include "core_graphics_spriterenderer.h"
#include "core_graphics_system.h"
#include "core_graphics_texture.h"
#include "core_system_console.h"
#include "core_system_keys.h"

#include <algorithm>
#include <cmath>

#include <mmsystem.h>

// ---- Process-wide state and tables ---------------------------------------------------

const CScene_Map::SRoutePoints CScene_Map::kRoutePoints = {CMath_Vector3(629.9f, 3.7f, 614.6f),
                                                           CMath_Vector3(765.4f, 2.4f, 613.6f)};

// Held in a function-local static, so the choice belongs to the process and not to one scene
// object. OnFilterChoice flips it and RenderMap reads it on its next draw.
int& CScene_Map::BackgroundDim()
{
    static int b = 0;
    return b;
}
// Screen position of the last right click. It has to be kept because the mouse has moved onto the
// popup by the time "add" is chosen, and ClickToMapPosition needs the spot that was clicked.
CMath_Vector2& CScene_Map::LastRightClick()
{
    static CMath_Vector2 k(0.0f, 0.0f);
    return k;
}
// Index into the player's own bookmark list, not the world's location list, with -1 for none.
// OnRightClick sets it and OnBookmarkChoice uses it for the deletion.
long& CScene_Map::HoveredBookmark()
{
    static long i = -1;
    return i;
}
// World position that waits between the "add" choice and the answer of the name box:
// OnBookmarkChoice writes it, OnNameBoxAnswer copies it into the new entry.
CMath_Vector3& CScene_Map::NextBookmarkPosition()
{
    static CMath_Vector3 k(0.0f, 0.0f, 0.0f);
    return k;
}

namespace
{
// The order is fixed: the index is at once the location type, the slot in bFilters, the icon cell
// and the popup item id. Moving one entry would give a filter the wrong text.
const wchar_t* const kFilterKeys[CScene_Map::NumFilters] = {
    L"game\\maps\\filtertype_blacksmith", L"game\\maps\\filtertype_bridge",   L"game\\maps\\filtertype_cemetery",
    L"game\\maps\\filtertype_fortress",   L"game\\maps\\filtertype_statue",   L"game\\maps\\filtertype_house",
    L"game\\maps\\filtertype_inn",        L"game\\maps\\filtertype_location", L"game\\maps\\filtertype_merchant",
    L"game\\maps\\filtertype_underground", L"game\\maps\\filtertype_bookmark"};

// Both sizes must be above zero because callers divide texel positions by them to get texture
// coordinates.
int IsReady(CGraphics_Texture* t) { return t && t->GetTexture() && t->GetWidth() > 0 && t->GetHeight() > 0; }

// The 48 texel cell of a location type in the icon sheet (10 to a row).
void IconQuad(CGraphics_SpriteRenderer& kSR, CGraphics_Texture* t, float x, float y, float w, float h,
              unsigned long dwType, float a, const CMath_Color& kColor)
{
    // Type 7 falls in column 7 of row 0, so u starts at 336 / tw; type 10 wraps to column 0 of row
    // 1, so v starts at 48 / th.
    const float tw = static_cast<float>(t->GetWidth()), th = static_cast<float>(t->GetHeight());
    kSR.SetTexture(t->GetTexture(), 0);
    kSR.AddTexturedAlphaQuad(x, y, w, h, (dwType % 10) * 48.0f / tw, (dwType / 10) * 48.0f / th, 48.0f / tw,
                             48.0f / th, a, kColor);
}
} // namespace

const wchar_t* CScene_Map::GetFilterKey(unsigned long t) { return t < NumFilters ? kFilterKeys[t] : nullptr; }

// ---- Resources and binding -------------------------------------------------------

CScene_Map::CScene_Map()
    : lpClose(nullptr), lpMap(nullptr), lpTitle(nullptr), lpPosition(nullptr), lpResize(nullptr),
      lpBookmark(nullptr), lpBookmarkErase(nullptr), kScroll(0.0f, 0.0f), kDragAnchor(0.0f, 0.0f),
      iPictureRegion(-1), iPictureLocation(-1), lpConfirmEx(nullptr), lpBoxTop(L""), lpBoxBottom(L""),
      lpFilter(nullptr), lpSize(nullptr), lpZoomSlider(nullptr), fZoom(1.0f), bLarge(1)
{
    // Everything is visible at first. InitGui does the same again, so binding a new window also
    // resets the filters.
    for (int& b : bFilters)
        b = 1;
}

CScene_Map::~CScene_Map() = default;

// Missing managers are tolerated: their handles stay empty and Res_Ok is still returned. The
// drawing methods therefore test each texture and layout before they use it.
Result CScene_Map::Create()
{
    auto* t = GetGraphics() ? GetGraphics()->GetTextureManager() : nullptr;
    if (t)
    {
        t->CreateResource(hGuiTexture, L">textures\\kyr\\gui.dds", 0, 3);
        t->CreateResource(hFogTexture, L">textures\\kyr\\fogofwar.tga", 1024, 3);
        t->CreateResource(hWhiteTexture, L">textures\\white.tga", 0, 3);
        t->CreateResource(hIconsTexture, L">textures\\kyr\\map_icons_48.tga", 1024, 3);
        t->CreateResource(hDotTexture, L">textures\\kyr\\map_dot.dds", 1024, 3);
        t->CreateResource(hMarkerTexture, L">textures\\kyr\\map_x.dds", 1024, 3);
    }
    CG_Renderer* r = GetGuiRenderer();
    if (r)
    {
        r->CreateResource(hButtonLayout, L"gamedata\\kyr\\guielements\\button\\static_button.guielement", 0);
        r->CreateResource(hPopupLayout, L"gamedata\\kyr\\guielements\\windows\\window_popup_background.guielement", 0);
        r->CreateResource(hBoxLayout, L"gamedata\\kyr\\guielements\\2x2_store_box_c.guielement", 0);
    }
    // Looked up once here and kept as pointers; OpenNameBox passes them to the confirmation box
    // each time it opens.
    lpBoxTop = PanelList_Text(r, L"game\\game_ex\\maps_bookmark_box_title_top");
    lpBoxBottom = PanelList_Text(r, L"game\\game_ex\\maps_bookmark_box_title_bottom");
    if (GetGraphics() && GetGraphics()->GetFontManager())
        GetGraphics()->GetFontManager()->CreateResource(hFont, L">fonts\\minion_13.txt", 0, 3);
    return Res_Ok;
}

// Lets go of the scene's own resources and the route first and leaves the base class to the end.
Result CScene_Map::Destroy()
{
    // Assigning an empty handle gives up the old one. A texture member added to the class belongs
    // in this list too.
    for (TextureRef* h : {&hGuiTexture, &hFogTexture, &hWhiteTexture, &hRegionPicture, &hRegionPictureOld,
                          &hLocationPicture, &hLocationPictureOld, &hIconsTexture, &hDotTexture, &hMarkerTexture})
        *h = TextureRef();
    for (CG_RendererLayoutHandle* h : {&hButtonLayout, &hPopupLayout, &hBoxLayout})
        h->Destroy();
    hFont = FontRef();
    kRoute.Destroy();
    return CScene_GameWindow::Destroy();
}

// Binds the controls by name. A name that is absent from the tree leaves a null pointer, so users
// of these members check them, and GuiMessageCallback identifies senders by comparing with them.
Result CScene_Map::InitGui(CG_Window* lpNewWindow)
{
    CScene_GameWindow::InitGui(lpNewWindow);
    lpClose = FindControl<CG_Window>(L"x");
    lpMap = FindControl<CG_Window>(L"map");
    lpTitle = FindControl<CG_Button>(L"title");
    lpPosition = FindControl<CG_Button>(L"position");
    lpResize = FindControl<CG_Window>(L"resize");
    lpBookmark = FindControl<CG_Button>(L"bookmark");
    lpBookmarkErase = FindControl<CG_Button>(L"bookmark_erase");
    lpFilter = FindControl<CG_Window>(L"filter");
    lpSize = FindControl<CG_Button>(L"size");
    lpZoomSlider = FindControl<CG_Slider>(L"zoomslider");
    // The slider starts at its far end and fZoom is set to the value ChangeZoom would compute
    // there: SliderItems * 2 / SliderItems + 1 = 3. The two must agree, or the first slider move
    // would jump.
    if (lpZoomSlider)
    {
        lpZoomSlider->SetNumItems(SliderItems);
        lpZoomSlider->SetCurrent(SliderItems);
        fZoom = 3.0f;
    }
    CG_Renderer* r = GetGuiRenderer();
    GameGui_SetCaption(lpBookmark, PanelList_Text(r, L"game\\map\\addbookmark"));
    GameGui_SetCaption(lpBookmarkErase, PanelList_Text(r, L"game\\map\\deletebookmark"));
    for (int& b : bFilters)
        b = 1;
    return Res_Ok;
}

// Shows the window, lays it out for the present view size and computes the route anew. Without a
// window nothing happens, and without a client only the route is left out.
Result CScene_Map::Activate(DWORD, void*)
{
    if (!lpWindow)
        return Res_Ok;
    lpWindow->SetWindowState(CG_Window::State_Showing);
    CG_Window* p = lpWindow->GetParent();
    CGraphics_System* g = GetGraphics();
    // The parent's size counts; a window without a parent takes the back buffer, and without
    // graphics the size is zero.
    const float w = p ? p->GetWidth() : g ? static_cast<float>(g->GetPP().BackBufferWidth) : 0.0f;
    const float h = p ? p->GetHeight() : g ? static_cast<float>(g->GetPP().BackBufferHeight) : 0.0f;
    // The last argument puts the window at its starting corner. The call also scrolls the map to
    // the player, which needs the new size of the map control.
    UpdateLayout(w, h, 1);
    if (GetCurrentRegion())
        ClampScroll();
    CKyrClient_Client* c = GetClient();
    if (!c)
        return Res_Ok;
    // The old route is dropped before the search, so a failed search leaves an empty route and
    // RenderDestination draws no dots.
    kRoute.Destroy();
    CKyr_AISystem* ai = c->GetWorld()->GetAISystem();
    // 0xFFFFFFFF stands for "no vertex found". Both ends are tested besides the result code, since
    // FindPath takes them as vertex indices.
    unsigned long a = 0xFFFFFFFF, b = 0xFFFFFFFF;
    if (ai && ai->GetStartAndDestinationNearestIndices(kRoutePoints.kStart, kRoutePoints.kGoal, a, b) == Res_Ok &&
        a != 0xFFFFFFFF && b != 0xFFFFFFFF)
        ai->FindPath(kRoute, a, b, 0);
    return Res_Ok;
}

// Only starts the hiding; textures, route, scroll and zoom stay as they are for the next Activate.
Result CScene_Map::Deactivate(DWORD, void*)
{
    if (lpWindow)
        lpWindow->SetWindowState(CG_Window::State_Hiding);
    return Res_Ok;
}

// Drags the map. As long as the map control holds the mouse focus, the scroll moves by the
// distance the mouse went since the last call.
Result CScene_Map::MoveTime(float, DWORD)
{
    if (!lpMap || !GetMouse() || CG_Window::GetFocusMouseWindow() != lpMap)
        return Res_Ok;
    const float mx = GetMouse()->GetMouseX(), my = GetMouse()->GetMouseY();
    // With the anchor at 100 and the mouse at 112 the picture moves 12 pixels to the right.
    kScroll.x += mx - kDragAnchor.x;
    kScroll.y += my - kDragAnchor.y;
    // The anchor follows the mouse even if ClampScroll then cuts the movement, so dragging back
    // from an edge takes effect at once and no surplus has to be undone.
    kDragAnchor = CMath_Vector2(mx, my);
    ClampScroll();
    return Res_Ok;
}

// ---- Messages ----------------------------------------------------------------------------

GuiResult CScene_Map::GuiMessageCallback(CG_Window*, CG_Window* lpControl, unsigned long dwMessage,
                                         unsigned long dwParam, void* lpData)
{
    // Popup choices come directly and not as a copied control record, so they are handled first.
    // dwParam is the popup's id and lpData the chosen item.
    if (dwMessage == Message_PopupItemSelected)
    {
        const CG_Popup::SPopupItem* i = static_cast<const CG_Popup::SPopupItem*>(lpData);
        if (dwParam == BookmarkPopupID && i)
        {
            OnBookmarkChoice(i->dwID);
            return Unprocessed;
        }
        if (dwParam == FilterPopupID && i)
            return OnFilterChoice(i->dwID);
        return Unprocessed;
    }
    if (dwMessage == Message_Clicked)
    {
        // The confirmation box reports its answer as a plain click from its own window, with the
        // answer in dwParam. Comparing with that window keeps other clicks away from the bookmark
        // code.
        if (lpConfirmEx && lpControl && lpControl == lpConfirmEx->GetWindow())
            OnNameBoxAnswer(dwParam);
        return Unprocessed;
    }
    // From here on only notifications of child controls matter; the record tells which control
    // sent which message. All other messages are left unprocessed.
    const SG_CommandNotify* k = GameGui_CopiedRecord(dwMessage, lpData);
    if (!k || !k->control)
        return Unprocessed;
    CG_Window* c = k->control;
    const unsigned long m = k->dwMessage;
    if (c == lpClose && m == Message_Clicked && lpWindow)
        lpWindow->SetWindowState(CG_Window::State_Hiding);
    if (c == lpZoomSlider && m == Message_DataChanged)
    {
        // ChangeZoom alters the scroll, which has a meaning only while the player stands in a
        // region. Outside one, the slider moves but fZoom keeps its value.
        if (GetCurrentRegion())
            ChangeZoom();
        return Processed;
    }
    if (c == lpTitle && m == Message_Render)
    {
        // Render notifications with the post-child flag are skipped, so the captions are not
        // refreshed a second time after the children.
        if (!(k->dwParam & GUIState_PostChildRender))
            RefreshTitle();
        return Processed;
    }
    if (c == lpSize && m == Message_Clicked && lpWindow)
    {
        // Passing 0 as the last argument keeps the window where the user put it; only its size
        // changes, and the map is centred on the player again.
        bLarge = !bLarge;
        if (CG_Window* p = lpWindow->GetParent())
            UpdateLayout(p->GetWidth(), p->GetHeight(), 0);
    }
    if (c == lpFilter && m == Message_Clicked)
        OpenFilterPopup();
    if (c == lpMap && m == Message_Notify)
    {
        // A left press sets the anchor from which MoveTime measures the drag, so the picture does
        // not jump by the distance from an earlier drag. The release of the right button opens the
        // bookmark menu.
        const unsigned long n = GameGui_NotifiedMouseMessage(k);
        if (n == Message_MouseWheelUp || n == Message_MouseWheelDown)
            ClampScroll();
        else if (n == Message_LButtonDown && GetMouse())
            kDragAnchor = CMath_Vector2(GetMouse()->GetMouseX(), GetMouse()->GetMouseY());
        else if (n == Message_RButtonUp && GetMouse())
            OnRightClick(GetMouse()->GetMouseX(), GetMouse()->GetMouseY());
        return Processed;
    }
    if (c == lpMap && m == Message_Render)
    {
        if (!(k->dwParam & GUIState_PostChildRender))
        {
            // The rectangle is taken once so both passes agree on it, and the information box
            // comes second to lie above map, icons and fog.
            const TRectangle<float> R = GetMapRect();
            RenderMap(R);
            RenderLocationInfo(R);
        }
        return Processed;
    }
    if (c == lpBookmark && m == Message_Clicked)
        OpenNameBox();
    return Unprocessed;
}

// ---- Geometry and layout ------------------------------------------------------------

long CScene_Map::FindRegion(const TPArray<CDataBase_MapData>* lpMaps, const CMath_Vector3& p)
{
    // The region with the highest priority wins, and the first one on a tie: with matches of
    // priority 1, 3 and 3 the second is returned. The test for b < 0 lets a region of priority 0
    // win when it is the first match. No match, or a null list, gives -1.
    long b = -1;
    unsigned long dwBest = 0;
    for (unsigned long i = 0; lpMaps && i < lpMaps->GetNumItems(); ++i)
    {
        const CDataBase_MapData* r = (*lpMaps)[i];
        if (!r)
            continue;
        // The y members of kWorldPosition and kWorldSize hold the world's z axis. The borders are
        // exclusive, so a point exactly on an edge is not inside that region.
        const float x0 = r->kWorldPosition.x, z0 = r->kWorldPosition.y;
        if (!(x0 < p.x && p.x < x0 + r->kWorldSize.x && z0 < p.z && p.z < z0 + r->kWorldSize.y))
            continue;
        if (b < 0 || r->dwPriority > dwBest)
        {
            b = static_cast<long>(i);
            dwBest = r->dwPriority;
        }
    }
    return b;
}

// The region under the player, looked up afresh on each call. Null is an ordinary result, for
// instance before the player exists or outside all regions, so callers have to test it.
CDataBase_MapData* CScene_Map::GetCurrentRegion(long* lpIndex) const
{
    // Written before the early returns, so the caller's index is valid on each path. RenderMap
    // compares it to notice a change of region.
    if (lpIndex)
        *lpIndex = -1;
    CKyrClient_Client* c = GetClient();
    CKyr_DynamicEntity* e = GetPlayerEntity();
    if (!c || !e || !e->GetVS())
        return nullptr;
    TPArray<CDataBase_MapData>* lpMaps = c->GetWorld()->GetMapList();
    const long i = FindRegion(lpMaps, e->GetVS()->kPosition);
    if (lpIndex)
        *lpIndex = i;
    return i < 0 ? nullptr : (*lpMaps)[static_cast<unsigned long>(i)];
}

TRectangle<float> CScene_Map::GetMapRect() const
{
    return MapPanel_ViewRect(lpMap);
}

CMath_Vector2 CScene_Map::WorldToScreen(const CDataBase_MapData& r, const TRectangle<float>& R, float x,
                                        float z) const
{
    // The picture is a square of edge S, moved by the scroll. World z grows upwards but screen y
    // downwards, hence S minus the z part. With R and scroll at 0, a region from 0 of size 1000
    // and S = 2000, the point (250, 250) lands at (500, 1500). The world size is a divisor and
    // must not be zero.
    const float S = GetPictureSize(R);
    return CMath_Vector2(R.x + kScroll.x + (x - r.kWorldPosition.x) * S / r.kWorldSize.x,
                         R.y + kScroll.y + S - (z - r.kWorldPosition.y) * S / r.kWorldSize.y);
}

int CScene_Map::IsOnMap(const CDataBase_MapData& r, float x, float z)
{
    // Here the borders belong to the region, unlike in FindRegion, so a marker clamped to the edge
    // by ScreenToMapPosition is still drawn.
    return r.kWorldPosition.x <= x && x <= r.kWorldPosition.x + r.kWorldSize.x && r.kWorldPosition.y <= z &&
           z <= r.kWorldPosition.y + r.kWorldSize.y;
}

// The inverse of WorldToScreen, with zoom and scroll passed in. It writes only x and z of kOut and
// leaves y to the caller.
Result CScene_Map::ScreenToMapPosition(const CDataBase_MapData& r, const TRectangle<float>& R, float fZ,
                                       const CMath_Vector2& s, float u, float v, CMath_Vector3& kOut)
{
    const float S = fZ * std::max(R.width, R.height);
    // Written as a negated comparison so that NaN is refused along with zero. kOut is untouched
    // then, which is why callers give it a value beforehand.
    if (!(S > 0.0f))
        return Res_Error;
    const float x = (u - R.x - s.x) * r.kWorldSize.x / S + r.kWorldPosition.x;
    // Dividing by -S undoes the flipped axis: with R.y and scroll at 0, S = 2000 and a region from
    // 0 of size 1000, v = 1500 gives (1500 - 2000) * 1000 / -2000 = 250.
    const float z = (v - R.y - s.y - S) * r.kWorldSize.y / (-S) + r.kWorldPosition.y;
    // A point beside the picture is pulled to the nearest edge, so the result lies within the
    // region.
    kOut.x = std::min(std::max(x, r.kWorldPosition.x), r.kWorldPosition.x + r.kWorldSize.x);
    kOut.z = std::min(std::max(z, r.kWorldPosition.y), r.kWorldPosition.y + r.kWorldSize.y);
    return Res_Ok;
}

Result CScene_Map::ClickToMapPosition(const CDataBase_MapData& r, const TRectangle<float>& R,
                                      CMath_Vector3& kOut) const
{
    ScreenToMapPosition(r, R, fZoom, kScroll, LastRightClick().x, LastRightClick().y, kOut);
    return Res_Ok;
}

// Keeps the picture covering the view. It has to run after each change of scroll, zoom or window
// size.
Result CScene_Map::ClampScroll()
{
    if (!lpMap || !lpWindow)
        return Res_Error;
    const TRectangle<float> R = GetMapRect();
    // A and B are the width and height to be covered, a little less than the control itself. With
    // A = 500 and S = 1500, kScroll.x may run from -1000 to 0, and -1200 is brought back to -1000.
    const float S = GetPictureSize(R), A = lpMap->GetWidth() - 10.0f, B = lpMap->GetHeight() - 12.0f;
    kScroll.x = std::min(kScroll.x, 0.0f);
    kScroll.y = std::min(kScroll.y, 0.0f);
    // Tested after the upper limit of 0, so for a picture smaller than the view this rule wins and
    // its right edge is aligned to A.
    if (S + kScroll.x < A)
        kScroll.x = A - S;
    if (S + kScroll.y < B)
        kScroll.y = B - S;
    return Res_Ok;
}

// Icons grow with the slider: half of 24 pixels at position 0, 18 at the middle and the full 24 at
// the end. Without a usable slider they have full size.
float CScene_Map::GetIconHalfSize() const
{
    if (!lpZoomSlider || lpZoomSlider->GetNumItems() == 0)
        return 24.0f;
    return (lpZoomSlider->GetCurrent() * 0.5f / lpZoomSlider->GetNumItems() + 0.5f) * 24.0f;
}

void CScene_Map::ChangeZoom()
{
    const TRectangle<float> R = GetMapRect();
    const float f0 = fZoom;
    if (!(std::max(R.width, R.height) > 0.0f))
        return;
    // Must be taken before fZoom changes, since it describes the middle of the view under the old
    // zoom and scroll.
    const CMath_Vector2 c = MapPanel_ZoomMiddle(R, kScroll, f0);
    // A slider without items counts as none: the zoom stays.
    if (!lpZoomSlider || lpZoomSlider->GetNumItems() == 0)
        return;
    // Maps the slider linearly to a zoom from 1 to 3; the middle position gives 2.
    const float f1 = lpZoomSlider->GetCurrent() * 2.0f / lpZoomSlider->GetNumItems() + 1.0f;
    fZoom = f1;
    ClampScroll();
    // Gets both zooms to carry the old middle over to the new picture size. The clamp after it is
    // needed because the shifted scroll may uncover an edge, above all when zooming out.
    MapPanel_KeepMiddle(R, c, f0, f1, kScroll);
    ClampScroll();
}

void CScene_Map::ZoomOutOneStep()
{
    // Stops at position 0, from which no further step down exists.
    if (!lpZoomSlider || lpZoomSlider->GetCurrent() == 0)
        return;
    lpZoomSlider->SetCurrent(lpZoomSlider->GetCurrent() - 1);
    ChangeZoom();
}

// Sizes the window, places its children and then scrolls to the player. The order matters: the map
// rectangle used for centring depends on the new layout.
Result CScene_Map::UpdateLayout(float fViewWidth, float fViewHeight, int bFirst)
{
    if (!lpWindow)
        return Res_Error;
    // A view 1920 wide gives 1870 for the large form and floor(1870 / 3) = 623 for the small one.
    // The height is the same in both.
    const float W = bLarge ? fViewWidth - 50.0f : std::floor((fViewWidth - 50.0f) / 3.0f), H = fViewHeight - 50.0f;
    // With the 50 pixels taken off above, a start at 25 leaves equal margins around the large
    // form.
    lpWindow->SetPosition(bFirst ? 25.0f : lpWindow->GetX(), bFirst ? 25.0f : lpWindow->GetY(), W, H);
    // Places a child by name and passes back null if the tree lacks it, so an absent control is
    // simply skipped.
    auto place = [this](const wchar_t* lpName, float x, float y, float w, float h) {
        CG_Window* c = FindControl<CG_Window>(lpName);
        if (c)
            c->SetPosition(x, y, w, h);
        return c;
    };
    MapPanel_PlaceFrame(*this, lpTitle, W, H);
    // The caption points to what a click will do: "<" to shrink the large form, ">" to widen the
    // small one.
    if (place(L"size", W - 85.0f, 16.0f, 28.0f, 28.0f))
        GameGui_SetCaption(lpSize, bLarge ? L"<" : L">");
    place(L"filter", W - 176.0f, H - 46.0f, 150.0f, 29.0f);
    place(L"zoomslider", 245.0f, H - 48.0f, W - 455.0f, 36.0f);
    CDataBase_MapData* r = GetCurrentRegion();
    CKyr_DynamicEntity* e = GetPlayerEntity();
    if (lpMap && r && e && e->GetVS())
    {
        const TRectangle<float> R = GetMapRect();
        CMath_Vector3 m(0.0f, 0.0f, 0.0f);
        // Finds the world point now in the middle of the view. m starts at zero because an empty
        // rectangle leaves it unwritten.
        ScreenToMapPosition(*r, R, fZoom, kScroll, R.x + R.width / 2.0f, R.y + R.height / 2.0f, m);
        const CMath_Vector2 a = WorldToScreen(*r, R, m.x, m.z);
        const CMath_Vector2 b = WorldToScreen(*r, R, e->GetVS()->kPosition.x, e->GetVS()->kPosition.z);
        // The scroll moves by the distance from the player to the middle: a player at 900 with the
        // middle at 600 shifts the picture by -300. Near a region's edge the clamp wins and the
        // player is off centre.
        kScroll.x -= b.x - a.x;
        kScroll.y -= b.y - a.y;
        ClampScroll();
    }
    return Res_Ok;
}

// ---- Drawing the map ---------------------------------------------------------------------

Result CScene_Map::RenderMap(const TRectangle<float>& R)
{
    CGraphics_SpriteRenderer* lpSR = GetGraphics() ? GetGraphics()->GetSpriteRenderer() : nullptr;
    long iRegion = -1;
    CDataBase_MapData* r = GetCurrentRegion(&iRegion);
    CKyrClient_Client* c = GetClient();
    // The world sizes are tested once here for all helpers below, because WorldToScreen divides by
    // them.
    if (!lpMap || !lpSR || !r || !c || !(r->kWorldSize.x > 0.0f) || !(r->kWorldSize.y > 0.0f))
        return Res_Error;
    // The picture is requested only when the region index changes, not on each draw. The index is
    // stored even when the region names no image, so that case is not tried again each frame.
    if (iRegion != iPictureRegion && GetGraphics()->GetTextureManager())
    {
        // The second handle holds the previous picture until the new one has been requested and is
        // emptied right after.
        hRegionPictureOld = hRegionPicture;
        hRegionPicture = TextureRef();
        const std::wstring kPath = std::wstring(L">") + (r->kImage.Get() ? r->kImage.Get() : L"");
        if (r->kImage.Get() && *r->kImage.Get())
            GetGraphics()->GetTextureManager()->CreateResource(hRegionPicture, kPath.c_str(), 0, 3);
        hRegionPictureOld = TextureRef();
        iPictureRegion = iRegion;
    }
    const float fFade = GetFade(), S = GetPictureSize(R);
    SetWindowDrawStates(*lpSR);
    lpSR->SetColor(CMath_Color(1.0f, 1.0f, 1.0f, 1.0f));
    // The picture is usually larger than the view, so without the clip it and the icons would
    // spill over the frame.
    lpSR->BeginClipRect(R);
    CGraphics_Texture* lpPicture = hRegionPicture;
    if (IsReady(lpPicture))
    {
        // The dimming scales the colour and not the alpha, so the picture turns darker without
        // letting the background through.
        const float d = BackgroundDim() ? 0.4f : 1.0f;
        lpSR->SetTexture(lpPicture->GetTexture(), 0);
        lpSR->AddTexturedAlphaQuad(R.x + kScroll.x, R.y + kScroll.y, S, S, 0.0f, 0.0f, 1.0f, 1.0f, fFade,
                                   CMath_Color(d, d, d, 1.0f));
    }
    TPArray<CDataBase_MapLocation>* lpLocations = c->GetWorld()->GetLocationList();
    TPArray<CDataBase_MapLocation>* lpBookmarks = c->GetWorld()->GetPlayerData()->GetLocationList();
    for (unsigned long i = 0; i < lpLocations->GetNumItems(); ++i)
        if (const CDataBase_MapLocation* l = (*lpLocations)[i])
            RenderLocationIcon(*r, R, l->kPosition, l->iType, fFade);
    for (unsigned long i = 0; i < lpBookmarks->GetNumItems(); ++i)
        if (const CDataBase_MapLocation* l = (*lpBookmarks)[i])
            RenderLocationIcon(*r, R, l->kPosition, l->iType, fFade);
    // A separate pass after both icon passes, so that no icon covers a bookmark's name.
    for (unsigned long i = 0; i < lpBookmarks->GetNumItems(); ++i)
        if (const CDataBase_MapLocation* l = (*lpBookmarks)[i])
            RenderBookmarkTitle(*r, R, l->kPosition, l->iType, fFade, l->GetName());
    RenderPlayerArrow(*r, R, fFade);
    lpSR->EndClipRect();
    // This clip reaches one pixel further to the left and top only; the right and bottom edges
    // stay at those of R, since the extra width and height make up for the shifted origin.
    lpSR->BeginClipRect(TRectangle<float>(R.x - 1.0f, R.y - 1.0f, R.width + 1.0f, R.height + 1.0f));
    // Drawn after icons and arrow so that unvisited sectors hide what lies in them. The
    // destination follows later and stays visible above the fog.
    RenderFog(*r, R);
    CDataBase_PlayerData* p = c->GetWorld()->GetPlayerData();
    if (p->GetDestinationMarkerActive() == 1)
        RenderDestination(*r, R, p->GetDestinationMarker());
    lpSR->EndClipRect();
    return Res_Ok;
}

void CScene_Map::RenderLocationIcon(const CDataBase_MapData& r, const TRectangle<float>& R, const CMath_Vector3& p,
                                    int iType, float fFade)
{
    CGraphics_SpriteRenderer* lpSR = GetGraphics()->GetSpriteRenderer();
    CGraphics_Texture* t = hIconsTexture;
    // The range test of iType has to come before bFilters[iType], which has slots for 0 to 10
    // only.
    if (!IsOnMap(r, p.x, p.z) || iType < 0 || iType > 10 || !bFilters[iType] || !IsReady(t))
        return;
    const CMath_Vector2 s = WorldToScreen(r, R, p.x, p.z);
    const float h = GetIconHalfSize();
    // A black copy drawn first as a shadow, 4 pixels to the right and down and 2 pixels larger.
    // For h = 24 the shadow measures 50 pixels and the icon 48.
    IconQuad(*lpSR, t, s.x - h + 4.0f, s.y - h + 4.0f, 2.0f * h + 2.0f, 2.0f * h + 2.0f, iType, fFade * 0.6f,
             CMath_Color(0.0f, 0.0f, 0.0f, 1.0f));
    IconQuad(*lpSR, t, s.x - h, s.y - h, 2.0f * h, 2.0f * h, iType, fFade, CMath_Color(1.0f, 1.0f, 1.0f, 1.0f));
}

void CScene_Map::RenderBookmarkTitle(const CDataBase_MapData& r, const TRectangle<float>& R, const CMath_Vector3& p,
                                     int iType, float fFade, const wchar_t* lpName)
{
    CG_Renderer* lpRenderer = GetGuiRenderer();
    // Names are shown for type 10 alone and vanish together with the bookmark filter.
    if (!lpRenderer || hButtonLayout.IsEmpty() || !IsOnMap(r, p.x, p.z) || iType != 10 || !bFilters[10])
        return;
    const CMath_Vector2 s = WorldToScreen(r, R, p.x, p.z);
    // Centred on the point horizontally; the label starts 32 pixels above it and is 24 high, so 8
    // pixels remain between text and point.
    TRectangle<float> kRect(s.x - 128.0f, s.y - 32.0f, 256.0f, 24.0f);
    // The button is the window handed to RenderLayout, so it gets the same rectangle as the label.
    oLayoutButton.SetPosition(kRect.x, kRect.y, kRect.width, kRect.height);
    lpRenderer->RenderLayout(hButtonLayout, kRect, fFade, 0, lpName ? lpName : L"", &oLayoutButton);
}

void CScene_Map::RenderPlayerArrow(const CDataBase_MapData& r, const TRectangle<float>& R, float fFade)
{
    CKyr_DynamicEntity* e = GetPlayerEntity();
    CGraphics_Texture* t = hGuiTexture;
    if (!e || !e->GetVS() || !IsReady(t))
        return;
    const CMath_VectorSpace& vs = *e->GetVS();
    if (!IsOnMap(r, vs.kPosition.x, vs.kPosition.z))
        return;
    // A zero front vector has no direction and would divide by zero below, so no arrow is drawn.
    const float m = Magnitude(vs.kFront);
    if (!(m > 0.0f))
        return;
    // d is the unit vector against the view direction. Facing +z gives d = (0, 0, -1), so the
    // first axis passed below is (0, 10.5), down the screen and away from the heading.
    const CMath_Vector3 d = vs.kFront * (-1.0f / m);
    const CMath_Vector3 k = CrossProduct(d, CMath_Vector3(0.0f, 1.0f, 0.0f));
    const float km = Magnitude(k);
    // Looking straight up or down makes the cross product zero; a fixed side vector avoids the
    // division.
    const CMath_Vector3 sd = km > 0.0f ? k * (1.0f / km) : CMath_Vector3(1.0f, 0.0f, 0.0f);
    const CMath_Vector2 s = WorldToScreen(r, R, vs.kPosition.x, vs.kPosition.z);
    const float tw = static_cast<float>(t->GetWidth()), th = static_cast<float>(t->GetHeight());
    CGraphics_SpriteRenderer* lpSR = GetGraphics()->GetSpriteRenderer();
    lpSR->SetTexture(t->GetTexture(), 0);
    // The z parts change sign against the x parts for the same reason as in WorldToScreen: the
    // screen's y axis runs downwards.
    lpSR->AddRotatedTexturedAlphaQuad(s.x, s.y, 9.5f, 7.5f, 606.0f / tw, 1248.0f / th, 19.0f / tw, 15.0f / th, fFade,
                                      CMath_Vector3(10.5f * d.x, -10.5f * d.z, 0.0f),
                                      CMath_Vector3(-7.5f * sd.x, 7.5f * sd.z, 0.0f));
}

// Covers each unvisited sector of the region with one soft-edged or plain patch of the fog
// texture, according to that texture. Visited sectors are left open.
void CScene_Map::RenderFog(const CDataBase_MapData& r, const TRectangle<float>& R)
{
    CKyrClient_Client* c = GetClient();
    CGraphics_Texture* t = hFogTexture;
    // The sector counts are divisors further down, so a region without sectors gets no fog.
    if (!c || !IsReady(t) || !r.dwSectorSizeX || !r.dwSectorSizeY)
        return;
    CDataBase_PlayerData* p = c->GetWorld()->GetPlayerData();
    CKyr_WorldInitData* w = c->GetWorld()->GetWorldInitData();
    // Only the sectors the level's grid has: a region claiming more draws no
    // more patches than the grid holds.
    const unsigned long dwCols = w->GetNumSectorsPerMapWidth(), dwRows = w->GetNumSectorsPerMapHeight();
    // The leading 0ull makes the sum 64 bits wide, so a large start plus size cannot wrap round to
    // a small number. A start of 10 and a size of 20 on a grid of 25 columns end at 25.
    const unsigned long c1 = std::min<unsigned long long>(dwCols, 0ull + r.dwSectorX + r.dwSectorSizeX);
    const unsigned long r1 = std::min<unsigned long long>(dwRows, 0ull + r.dwSectorY + r.dwSectorSizeY);
    // Half the patch size, which must grow with the zoom to keep the sectors covered. Zoom 2 with
    // 16 sectors gives 64.
    float hx = fZoom * 512.0f / r.dwSectorSizeX, hy = fZoom * 512.0f / r.dwSectorSizeY;
    if (lpMap)
    {
        // The factor is about 1 for a map control 456 wide and follows its width, so the patches
        // scale with the window.
        hx *= lpMap->GetWidth() * 0.0021929825f;
        hy *= lpMap->GetWidth() * 0.0021929825f;
    }
    CGraphics_SpriteRenderer* lpSR = GetGraphics()->GetSpriteRenderer();
    lpSR->SetTexture(t->GetTexture(), 0);
    for (unsigned long row = r.dwSectorY; row < r1; ++row)
        for (unsigned long col = r.dwSectorX; col < c1; ++col)
        {
            if (p->GetNumTimesSectorVisited(col, row) != 0)
                continue;
            // The patch is centred 24 world units in from the sector's corner on both axes.
            const CMath_Vector2 s = WorldToScreen(r, R, col * SectorSize + 24.0f, row * SectorSize + 24.0f);
            lpSR->AddTexturedAlphaQuad(s.x - hx, s.y - hy, 2.0f * hx, 2.0f * hy, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f,
                                       CMath_Color(1.0f, 1.0f, 1.0f, 1.0f));
        }
}

void CScene_Map::RenderDestination(const CDataBase_MapData& r, const TRectangle<float>& R, const CMath_Vector3& p)
{
    // A destination outside this region hides the route as well, because the dots are drawn
    // further down in this method.
    if (!IsOnMap(r, p.x, p.z))
        return;
    CGraphics_SpriteRenderer* lpSR = GetGraphics()->GetSpriteRenderer();
    const CMath_Vector2 s = WorldToScreen(r, R, p.x, p.z);
    if (CGraphics_Texture* t = hMarkerTexture)
        if (IsReady(t))
        {
            lpSR->SetTexture(t->GetTexture(), 0);
            lpSR->AddTexturedAlphaQuad(s.x - 20.0f, s.y - 24.0f, 40.0f, 48.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f,
                                       CMath_Color(1.0f, 1.0f, 1.0f, 1.0f));
        }
    CGraphics_Texture* lpDot = hDotTexture;
    CKyrClient_Client* c = GetClient();
    // The route comes from the last Activate; an empty one leaves only the marker. This test also
    // keeps n from being zero where it divides below.
    const unsigned long n = kRoute.GetNumNodes();
    if (!n || !IsReady(lpDot) || !c || !c->GetWorld()->GetAISystem())
        return;
    CKyr_AISystem* ai = c->GetWorld()->GetAISystem();
    // Falls from 1 towards 0 every 5 seconds: 2500 milliseconds into the cycle it is 0.5. The
    // bright spot therefore travels from the route's end to its start.
    const float phase = 1.0f - (timeGetTime() % 5000) * 0.0002f;
    lpSR->SetTexture(lpDot->GetTexture(), 0);
    CMath_Vector2 kLast(-500.0f, -500.0f);
    for (unsigned long i = 0; i < n; ++i)
    {
        unsigned long dwNode = 0;
        if (kRoute.GetNodeIndex(i, dwNode) != Res_Ok)
            continue;
        const CMath_Vector3 v = ai->GetVertexPosition(dwNode);
        const CMath_Vector2 b = WorldToScreen(r, R, v.x, v.z);
        const float dx = b.x - kLast.x, dy = b.y - kLast.y;
        // Skips a node less than 5 pixels from the last drawn dot, comparing squares to save the
        // root. The distance is taken to the last dot drawn, so a run of close nodes still yields
        // a dot once it has gone far enough.
        if (dx * dx + dy * dy < 25.0f)
            continue;
        kLast = b;
        // e is 0 at the bright spot and 1 from a tenth of the route away. With phase 0.5 and 40
        // nodes, node 20 gets a size of 23 and alpha 1, node 22 gets 17 and 0.8, and node 24 gets
        // 11 and 0.6.
        const float e = std::min(1.0f, std::max(0.0f, std::fabs(phase - static_cast<float>(i) / n) * 10.0f));
        const float J = (1.0f - e) * 6.0f, a = 1.0f - 0.4f * e;
        lpSR->AddTexturedAlphaQuad(b.x - 6.0f - J, b.y - 6.0f - J, 2.0f * J + 11.0f, 2.0f * J + 11.0f, 0.0f, 0.0f,
                                   1.0f, 1.0f, a, CMath_Color(1.0f, 1.0f, 1.0f, a));
    }
}

// ---- The information box and the title ---------------------------------------------

long CScene_Map::GetHoveredLocation(const CDataBase_MapData& r, const TRectangle<float>& R) const
{
    CKyrClient_Client* c = GetClient();
    if (!c || !GetMouse())
        return -1;
    const float mx = GetMouse()->GetMouseX(), my = GetMouse()->GetMouseY();
    // Outside the view nothing is hovered, even if a location's scrolled position happens to lie
    // under the mouse there.
    if (!(mx >= R.x && mx < R.x + R.width && my >= R.y && my < R.y + R.height))
        return -1;
    TPArray<CDataBase_MapLocation>* lpLocations = c->GetWorld()->GetLocationList();
    CDataBase_PlayerData* p = c->GetWorld()->GetPlayerData();
    CKyr_WorldInitData* w = c->GetWorld()->GetWorldInitData();
    long b = -1;
    for (unsigned long i = 0; i < lpLocations->GetNumItems(); ++i)
    {
        const CDataBase_MapLocation* l = (*lpLocations)[i];
        // Hidden types are skipped as in RenderLocationIcon, so only icons that can be seen
        // respond.
        if (!l || l->iType < 0 || l->iType > 10 || !bFilters[l->iType])
            continue;
        int col = 0, row = 0;
        w->GetVectorInfo(l->kPosition, col, row);
        // A location in an unvisited sector lies under the fog and must not reveal its name and
        // picture.
        if (p->GetNumTimesSectorVisited(static_cast<unsigned long>(col), static_cast<unsigned long>(row)) == 0)
            continue;
        const CMath_Vector2 s = WorldToScreen(r, R, l->kPosition.x, l->kPosition.z);
        // The search goes on after a hit, so the last match wins. RenderMap draws in the same
        // order, which makes it the icon on top.
        if (s.x - 10.0f < mx && mx < s.x + 10.0f && s.y - 10.0f < my && my < s.y + 10.0f)
            b = static_cast<long>(i);
    }
    return b;
}

Result CScene_Map::RenderLocationInfo(const TRectangle<float>& R)
{
    CGraphics_SpriteRenderer* lpSR = GetGraphics() ? GetGraphics()->GetSpriteRenderer() : nullptr;
    CDataBase_MapData* r = GetCurrentRegion();
    CKyrClient_Client* c = GetClient();
    CG_Renderer* lpRenderer = GetGuiRenderer();
    if (!lpMap || !lpSR || !r || !c || !lpRenderer || !(r->kWorldSize.x > 0.0f) || !(r->kWorldSize.y > 0.0f))
        return Res_Error;
    // Only the world's locations have a box; the player's bookmarks are not searched.
    const long h = GetHoveredLocation(*r, R);
    if (h < 0)
        return Res_Ok;
    const CDataBase_MapLocation& l = *(*c->GetWorld()->GetLocationList())[static_cast<unsigned long>(h)];
    const CMath_Vector2 s = WorldToScreen(*r, R, l.kPosition.x, l.kPosition.z);
    const float vw = static_cast<float>(GetGraphics()->GetPP().BackBufferWidth);
    const float vh = static_cast<float>(GetGraphics()->GetPP().BackBufferHeight);
    // The box hangs beside the point and is pushed back in at the right and bottom. On a back
    // buffer 1920 wide, a location at x = 1700 would reach 2050, so x becomes 1570.
    float x = s.x, y = s.y - 32.0f;
    if (x + 350.0f > vw)
        x = vw - 350.0f;
    if (y + 260.0f > vh)
        y = vh - 260.0f;
    const float f = GetFade();
    TRectangle<float> kBack(x - 24.0f, y - 24.0f, 370.0f, 281.0f), kHead(x + 4.0f, y - 4.0f, 314.0f, 32.0f);
    TRectangle<float> kName(x, y, 320.0f, 24.0f);
    if (!hPopupLayout.IsEmpty())
        lpRenderer->RenderLayout(hPopupLayout, kBack, f, 0, L"", &oLayoutButton);
    if (!hBoxLayout.IsEmpty())
        lpRenderer->RenderLayout(hBoxLayout, kHead, f, 0, L"", &oLayoutButton);
    if (CGraphics_Texture* t = hWhiteTexture)
        if (IsReady(t))
        {
            lpSR->SetTexture(t->GetTexture(), 0);
            // One pixel larger than the picture on each side, so a thin dark border remains around
            // it. Until the picture is ready the dark area stands alone.
            lpSR->AddTexturedAlphaQuad(x, y + 28.0f, 322.0f, 202.0f, 0.0f, 0.0f, 1.0f, 1.0f, f * 0.9f,
                                       CMath_Color(0.0f, 0.0f, 0.0f, 1.0f));
        }
    if (!hButtonLayout.IsEmpty())
        lpRenderer->RenderLayout(hButtonLayout, kName, f, 0,
                                 PanelList_Text(lpRenderer, l.GetName()), &oLayoutButton);
    // Works like the region picture in RenderMap: it is requested only when another location is
    // hovered, and the index is kept even if there is no image.
    if (h != iPictureLocation)
    {
        hLocationPictureOld = hLocationPicture;
        hLocationPicture = TextureRef();
        if (l.kImage.Get() && *l.kImage.Get() && GetGraphics()->GetTextureManager())
        {
            const std::wstring kPath = std::wstring(L">") + l.kImage.Get();
            GetGraphics()->GetTextureManager()->CreateResource(hLocationPicture, kPath.c_str(), 0, 3);
        }
        hLocationPictureOld = TextureRef();
        iPictureLocation = h;
    }
    CGraphics_Texture* lpPicture = hLocationPicture;
    if (IsReady(lpPicture))
    {
        lpSR->SetTexture(lpPicture->GetTexture(), 0);
        lpSR->AddTexturedAlphaQuad(x + 1.0f, y + 29.0f, 320.0f, 200.0f, 0.0f, 0.0f, 1.0f, 1.0f, f,
                                   CMath_Color(1.0f, 1.0f, 1.0f, 1.0f));
    }
    return Res_Ok;
}

// Runs whenever the title is about to be drawn, so the coordinates follow the player without a
// timer.
Result CScene_Map::RefreshTitle()
{
    CKyrClient_Client* c = GetClient();
    if (!c || !GetCurrentRegion())
        return Res_Ok;
    // Only title type 0 sets the caption here; for other types it keeps what it had.
    if (c->GetWorld()->GetTitleType() == 0)
        GameGui_SetCaption(lpTitle, c->GetWorld()->GetTitle().Get() ? c->GetWorld()->GetTitle().Get() : L"");
    CKyr_DynamicEntity* e = GetPlayerEntity();
    if (e && e->GetVS() && lpPosition)
    {
        wchar_t sz[64];
        // Rounded down before the cast, which alone would round towards zero: -0.5 shows as -1 and
        // 629.9 as 629.
        swprintf(sz, 64, L"%d, %d", static_cast<int>(std::floor(e->GetVS()->kPosition.x)),
                 static_cast<int>(std::floor(e->GetVS()->kPosition.z)));
        GameGui_SetCaption(lpPosition, sz);
    }
    return Res_Ok;
}

// ---- Bookmarks -------------------------------------------------------------------------------

long CScene_Map::FindBookmarkAt(float x, float y) const
{
    CDataBase_MapData* r = GetCurrentRegion();
    CKyrClient_Client* c = GetClient();
    if (!r || !c)
        return -1;
    const TRectangle<float> R = GetMapRect();
    TPArray<CDataBase_MapLocation>* lpBookmarks = c->GetWorld()->GetPlayerData()->GetLocationList();
    for (unsigned long i = 0; i < lpBookmarks->GetNumItems(); ++i)
    {
        const CDataBase_MapLocation* l = (*lpBookmarks)[i];
        if (!l)
            continue;
        const CMath_Vector2 s = WorldToScreen(*r, R, l->kPosition.x, l->kPosition.z);
        // A square of 24 pixels around the bookmark. The first match in list order is returned,
        // and the index is valid only until the list changes.
        if (s.x - 12.0f <= x && x < s.x + 12.0f && s.y - 12.0f <= y && y < s.y + 12.0f)
            return static_cast<long>(i);
    }
    return -1;
}

void CScene_Map::OnRightClick(float x, float y)
{
    // Stored before the popup opens, because the choice arrives later in OnBookmarkChoice with no
    // position of its own.
    LastRightClick() = CMath_Vector2(x, y);
    HoveredBookmark() = FindBookmarkAt(x, y);
    CG_Popup* p = CreatePopup(lpWindow, BookmarkPopupID, x, y, 0, 320.0f, 24.0f);
    if (!p)
        return;
    p->SetRenderCallback(&CKyrClient_Client::PopupRenderCallback, GetClient());
    CG_Renderer* r = GetGuiRenderer();
    // The menu has a single entry: delete on a bookmark, add elsewhere. OnBookmarkChoice relies on
    // the index stored above to know which one was meant.
    if (HoveredBookmark() >= 0)
        p->AddPopupItem(Item_Delete, PanelList_Text(r, L"game\\map\\deletebookmark"), 0xFFFFFFFF,
                        CG_Popup::ItemType_Normal);
    else
        p->AddPopupItem(Item_Add, PanelList_Text(r, L"game\\map\\addbookmark"), 0xFFFFFFFF,
                        CG_Popup::ItemType_Normal);
}

void CScene_Map::OnBookmarkChoice(unsigned long dwItem)
{
    CKyrClient_Client* c = GetClient();
    if (!c || !GetPlayerEntity())
        return;
    if (dwItem == Item_Add)
    {
        CDataBase_MapData* r = GetCurrentRegion();
        if (!r)
            return;
        // The click becomes a world position now, so scrolling or zooming while the name box is
        // open does not move the future bookmark. The old value is loaded first because the
        // conversion may leave it unwritten.
        CMath_Vector3 k = NextBookmarkPosition();
        ClickToMapPosition(*r, GetMapRect(), k);
        k.y = 0.0f;
        NextBookmarkPosition() = k;
        OpenNameBox();
    }
    else if (dwItem == Item_Delete)
    {
        TPArray<CDataBase_MapLocation>* lpBookmarks = c->GetWorld()->GetPlayerData()->GetLocationList();
        const long i = HoveredBookmark();
        // The index dates from the right click, so it is checked against the list's present length
        // before the deletion.
        if (i >= 0 && static_cast<unsigned long>(i) < lpBookmarks->GetNumItems())
            lpBookmarks->Delete(static_cast<unsigned long>(i));
        // After a deletion the following entries move up, so the old index would now mean another
        // bookmark.
        HoveredBookmark() = -1;
    }
}

// Opens the box that asks for a name. The answer comes back later through GuiMessageCallback, so
// nothing is added here.
void CScene_Map::OpenNameBox()
{
    if (!lpConfirmEx)
        return;
    lpConfirmEx->Activate(0, lpWindow);
    lpConfirmEx->SetTexts(lpBoxTop, lpBoxBottom);
}

void CScene_Map::OnNameBoxAnswer(unsigned long dwAnswer)
{
    if (dwAnswer == CScene_Confirm::Answer_Yes)
    {
        if (GetConsole())
            GetConsole()->Write(0xFFFFFFFF, L"Add bookmark");
        CKyrClient_Client* c = GetClient();
        if (c && GetPlayerEntity())
        {
            TPArray<CDataBase_MapLocation>* lpBookmarks = c->GetWorld()->GetPlayerData()->GetLocationList();
            // The list creates the entry and keeps it; only its fields are filled in here. If no
            // entry is made, the answer has no further effect on the list.
            if (CDataBase_MapLocation* l = lpBookmarks->Add())
            {
                l->kPosition = NextBookmarkPosition();
                l->SetName(lpConfirmEx ? lpConfirmEx->GetInput() : L"");
                l->kImage.Clear();
                l->iType = CDataBase_MapLocation::TypeBookmark;
            }
        }
        // Must follow SetName, which reads the same input. Clearing it keeps this name from
        // appearing in the next box.
        if (lpConfirmEx)
            lpConfirmEx->ClearInput();
    }
    else if (dwAnswer == CScene_Confirm::Answer_No && GetConsole())
        GetConsole()->Write(0xFFFFFFFF, L"Cancel");
}

// ---- Filters ----------------------------------------------------------------------------------

void CScene_Map::OpenFilterPopup()
{
    if (!lpFilter)
        return;
    // Opens at the top right corner of the filter button, in screen coordinates.
    CG_Popup* p = CreatePopup(lpWindow, FilterPopupID, lpFilter->GetScreenX() + lpFilter->GetWidth(),
                              lpFilter->GetScreenY(), 3, 320.0f, 32.0f);
    if (!p)
        return;
    // The popup holds a bare pointer to this scene for its drawing, so the scene has to live as
    // long as the popup does.
    p->SetRenderCallback(&CScene_Map::FilterPopupRenderCallback, this);
    CG_Renderer* r = GetGuiRenderer();
    // The type serves as the item id, which lets OnFilterChoice and RenderFilterPopup use it
    // directly as an index.
    for (unsigned long t = 0; t < NumFilters; ++t)
        p->AddPopupItem(t, PanelList_Text(r, kFilterKeys[t]), t, CG_Popup::ItemType_Normal);
    // Separators carry the id 0xFFFFFFFF, which OnFilterChoice ignores and which lies outside the
    // filter range when the icons are drawn.
    p->AddPopupItem(0xFFFFFFFF, L"", 0xFFFFFFFF, CG_Popup::ItemType_Separator);
    p->AddPopupItem(Item_SelectAll, PanelList_Text(r, L"game\\maps\\filtertype_selectall"), 0xFFFFFFFF,
                    CG_Popup::ItemType_Normal);
    p->AddPopupItem(Item_DeselectAll, PanelList_Text(r, L"game\\maps\\filtertype_deselectall"), 0xFFFFFFFF,
                    CG_Popup::ItemType_Normal);
    p->AddPopupItem(0xFFFFFFFF, L"", 0xFFFFFFFF, CG_Popup::ItemType_Separator);
    p->AddPopupItem(Item_ToggleBackground, PanelList_Text(r, L"game\\maps\\filtertype_togglebackground"), 0xFFFFFFFF,
                    CG_Popup::ItemType_Normal);
}

GuiResult CScene_Map::OnFilterChoice(unsigned long dwItem)
{
    if (dwItem == 0xFFFFFFFF)
        return Processed;
    // The special ids are tested before the plain filters, so they must lie outside 0 to 10 or
    // they would shadow a filter.
    if (dwItem == Item_SelectAll || dwItem == Item_DeselectAll)
        for (int& b : bFilters)
            b = dwItem == Item_SelectAll;
    else if (dwItem == Item_ToggleBackground)
        BackgroundDim() = !BackgroundDim();
    else if (dwItem < NumFilters)
        bFilters[dwItem] = !bFilters[dwItem];
    CKyrClient_Client* c = GetClient();
    // Any choice except the bookmark filter also removes locations of unknown type from the
    // world's list, so this method changes more than the display.
    if (dwItem != 10 && c)
    {
        TPArray<CDataBase_MapLocation>* lpLocations = c->GetWorld()->GetLocationList();
        // Runs backwards because a deletion moves later entries up; going forwards would skip the
        // one after each deleted entry. The test before the decrement ends the loop at 0 without
        // wrapping, also for an empty list.
        for (unsigned long i = lpLocations->GetNumItems(); i-- > 0;)
        {
            const CDataBase_MapLocation* l = (*lpLocations)[i];
            // The cast turns a negative type into a very large number, so one comparison catches
            // both ends of the range.
            if (l && static_cast<unsigned long>(l->iType) > 10)
                lpLocations->Delete(i);
        }
    }
    return Unprocessed;
}

Result CScene_Map::FilterPopupRenderCallback(CG_Window* lpWindow, unsigned long, unsigned long dwPhase, void*,
                                             void* lpData)
{
    // The callback is static, so the scene comes in through the data pointer given in
    // OpenFilterPopup. The type is checked before the window is cast to a popup.
    CScene_Map* lpThis = static_cast<CScene_Map*>(lpData);
    if (lpThis && lpWindow && dwPhase == 0 && lpWindow->GetType() == GuiType_Popup)
        lpThis->RenderFilterPopup(static_cast<CG_Popup*>(lpWindow));
    return 1;
}

Result CScene_Map::RenderFilterPopup(CG_Popup* p)
{
    CGraphics_SpriteRenderer* lpSR = GetGraphics() ? GetGraphics()->GetSpriteRenderer() : nullptr;
    const float h = p ? p->GetLineHeight() : 0.0f;
    if (MapPanel_RenderPopupBack(lpSR, hGuiTexture, p, h) != Res_Ok)
        return Res_Error;
    const float X = p->GetScreenX(), Y = p->GetScreenY(), W = p->GetWidth();
    CGraphics_Texture* lpIcons = hIconsTexture;
    // Without the icon texture the loop ends at once, but the texts below are still drawn.
    for (unsigned long i = 0; IsReady(lpIcons) && i < p->GetNumItems(); ++i)
    {
        const CG_Popup::SPopupItem& k = *p->GetItem(i);
        // Only real filters have an icon. The row still counts for the position, since i and not
        // the id sets the height.
        if (k.dwType == CG_Popup::ItemType_Separator || k.dwID >= NumFilters)
            continue;
        const int bOn = bFilters[k.dwID];
        // A filter that is off is told apart by another blend mode and a lower alpha.
        lpSR->SetRenderState(CGraphics_SpriteRenderer::RDS_BlendMode, bOn ? 1 : 4);
        IconQuad(*lpSR, lpIcons, X + 13.0f, Y + h * i + 1.0f, 30.0f, 30.0f, k.dwID, bOn ? 1.0f : 0.6f,
                 CMath_Color(1.0f, 1.0f, 1.0f, 1.0f));
    }
    // Puts the usual mode back, since the last filter drawn may have been one that is off.
    lpSR->SetRenderState(CGraphics_SpriteRenderer::RDS_BlendMode, 1);
    CGraphics_Font* f = hFont;
    // The height of this glyph serves to centre the lines: with a line height of 32 and a glyph of
    // 13 the text moves down by 9.
    CGraphics_Glyph* g = f ? f->GetGlyph(L'!') : nullptr;
    if (!f || !g || f->Begin() != Res_Ok)
        return Res_Ok;
    // The font comes from the shared font manager, so the kerning is remembered and put back after
    // the loop for its other users.
    const int k0 = f->GetKerning();
    f->SetKerning(-1);
    const float a = std::floor((h - g->h) * 0.5f);
    for (unsigned long i = 0; i < p->GetNumItems(); ++i)
    {
        const CG_Popup::SPopupItem& k = *p->GetItem(i);
        SFontData d;
        d.bRender = 1;
        d.dwFlags = 2;
        // The highlight takes away blue only, so an entry goes from white at 0 to yellow at 1.
        d.Color = CMath_Color(1.0f, 1.0f, 1.0f - k.fHighlight, 1.0f);
        // The text starts at 50, clear of the icon, which ends at 43.
        f->RenderAligned(X + 50.0f, Y + h * i + a + 1.0f, W - 50.0f, h, &d, k.szText);
    }
    f->SetKerning(k0);
    f->End();
    return Res_Ok;
}
