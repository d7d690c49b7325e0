/*
 * Computes the layout, pan correction and popup background for panels that show a view which can
 * be moved and zoomed. The frame is placed from the panel's size, and the view rectangle is then
 * derived from the placed map control. For a zoom, the caller takes the middle at the old zoom and
 * then has the pan corrected for the new one, using the same rectangle both times. No state is
 * kept here: pan and zoom belong to the caller.
 */
#include "game_panel_mapview.h"

#include "game_scene_gamewindow.h"

#include "core_ggui_popup.h"
#include "core_ggui_window.h"
#include "core_graphics_spriterenderer.h"
#include "core_graphics_texture.h"

#include <algorithm>
#include <cmath>

// For a panel of 800 by 600 the map control gets 754 by 500 and the title parent a width of 687,
// which leaves the title 635.
CG_Window* MapPanel_PlaceFrame(const CScene_GameWindow& kPanel, CG_Window* lpTitle, float W, float H)
{
    auto place = [&kPanel](const wchar_t* lpName, float x, float y, float w, float h) {
        CG_Window* c = kPanel.FindControl<CG_Window>(lpName);
        if (c)
            c->SetPosition(x, y, w, h);
        return c;
    };
    place(L"root", 0.0f, 0.0f, W, H);
    place(L"x", W - 53.0f, 16.0f, 28.0f, 28.0f);
    place(L"map", 23.0f, 48.0f, W - 46.0f, H - 100.0f);
    place(L"position_parent", 119.0f, H - 39.0f, 125.0f, 16.0f);
    CG_Window* lpTitleParent = place(L"title_parent", 28.0f, 17.0f, W - 113.0f, 32.0f);
    if (lpTitleParent && lpTitle)
        lpTitle->SetPosition(10.0f, 5.0f, lpTitleParent->GetWidth() - 52.0f, 17.0f);
    return lpTitleParent;
}

TRectangle<float> MapPanel_ViewRect(const CG_Window* lpMap)
{
    if (!lpMap)
        return TRectangle<float>(0.0f, 0.0f, 0.0f, 0.0f);
    // A map control at (100, 100) of 754 by 500 gives a view at (106, 105) of 744 by 488.
    return TRectangle<float>(lpMap->GetScreenX() + 6.0f, lpMap->GetScreenY() + 5.0f, lpMap->GetWidth() - 10.0f,
                             lpMap->GetHeight() - 12.0f);
}

CMath_Vector2 MapPanel_ZoomMiddle(const TRectangle<float>& R, const CMath_Vector2& kPan, float z)
{
    // The zoom z must not be zero. With R 800 by 600, pan (-400, -300) and z 2, M is 800 and the
    // middle is (800 / 1600, 600 / 1600) = (0.5, 0.375).
    const float M = std::max(R.width, R.height);
    return CMath_Vector2((R.width * 0.5f - kPan.x) / (z * M), (R.height * 0.5f - kPan.y) / (z * M));
}

void MapPanel_KeepMiddle(const TRectangle<float>& R, const CMath_Vector2& kMiddle, float z0, float z1,
                         CMath_Vector2& kPan)
{
    const float M = std::max(R.width, R.height);
    // Going on from that example to zoom 3, the pan becomes (-800, -600), and the middle is still
    // (1200 / 2400, 900 / 2400) = (0.5, 0.375).
    kPan.x -= (z1 - z0) * kMiddle.x * M;
    kPan.y -= (z1 - z0) * kMiddle.y * M;
}

Result MapPanel_RenderPopupBack(CGraphics_SpriteRenderer* lpSR, CGraphics_Texture* lpGui, CG_Popup* p, float h)
{
    if (!p || !lpSR || !lpGui || !lpGui->GetTexture() || !lpGui->GetWidth() || !lpGui->GetHeight())
        return Res_Error;
    // The atlas positions below are in pixels and are divided by these sizes, which were checked
    // to be nonzero above.
    const float tw = static_cast<float>(lpGui->GetWidth()), th = static_cast<float>(lpGui->GetHeight());
    const float X = p->GetScreenX(), Y = p->GetScreenY(), W = p->GetWidth(), H = p->GetHeight();
    lpSR->SetTexture(lpGui->GetTexture(), 0);
    lpSR->AddTexturedAlphaQuad(X + std::floor(W / 2.0f) - 40.0f, Y + H - 1.0f, 80.0f, 80.0f, 720.0f / tw, 352.0f / th,
                               80.0f / tw, 80.0f / th, 1.0f);
    lpSR->RenderBitmap2x2(lpGui, X, Y - 3.0f, W, H + 6.0f, 87.0f, 2024.0f, 1.0f, 27.0f, 27.0f, 12.0f, 12.0f);
    for (unsigned long i = 0; i < p->GetNumItems(); ++i)
    {
        const CG_Popup::SPopupItem& k = *p->GetItem(i);
        // Rows are placed by item index, so a separator takes a full row of height h as well.
        const float y = Y + h * i;
        if (k.dwType == CG_Popup::ItemType_Separator)
        {
            lpSR->AddTexturedAlphaQuad(X + std::floor(W / 2.0f) - 90.0f, y + 12.0f, 180.0f, 1.0f, 304.0f / tw,
                                       14.0f / th, 1.0f / tw, 1.0f / th, 1.0f);
            continue;
        }
        // Highlights this faint are skipped. Stronger ones use their value as the opacity of both
        // the fill and the frame.
        if (k.fHighlight > 0.01f)
        {
            lpSR->AddTexturedAlphaQuad(X + 7.0f, y, W - 10.0f, h, 304.0f / tw, 14.0f / th, 1.0f / tw, 1.0f / th,
                                       k.fHighlight);
            lpSR->RenderBitmap2x2(lpGui, X + 2.0f, y, W - 4.0f, h, 436.0f, 48.0f, k.fHighlight, 30.0f, 30.0f, 12.0f,
                                  12.0f);
        }
    }
    return Res_Ok;
}
