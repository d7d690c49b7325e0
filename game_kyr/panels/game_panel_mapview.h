// What the map-style panels (the world map and the passive-skill graph)
// share: the frame of controls around their view, the view rectangle inside
// the "map" control, the zoom about the view's middle and the back of their
// popup menus. Main thread only.
#pragma once

#include "core_api.h"
#include "core_math_vector.h"
#include "core_templates_matrix.h"

class CG_Popup;
class CG_Window;
class CGraphics_SpriteRenderer;
class CGraphics_Texture;
class CScene_GameWindow;

// Places "root", "x", "map", "position_parent" and "title_parent" of a
// W × H panel and lpTitle inside the title parent; missing controls are
// passed over. Returns the title parent (null when missing).
CG_Window* MapPanel_PlaceFrame(const CScene_GameWindow& kPanel, CG_Window* lpTitle, float W, float H);

// The drawing rectangle inside the "map" control (6/5 in, 10/12 smaller);
// empty without the control.
TRectangle<float> MapPanel_ViewRect(const CG_Window* lpMap);

// The point in the middle of R in units of the zoomed square (side z × M,
// M the longer side of R) under the pan.
CMath_Vector2 MapPanel_ZoomMiddle(const TRectangle<float>& R, const CMath_Vector2& kPan, float z);
// Moves the pan so that the middle found by MapPanel_ZoomMiddle at zoom z0
// stays in the middle at zoom z1.
void MapPanel_KeepMiddle(const TRectangle<float>& R, const CMath_Vector2& kMiddle, float z0, float z1,
                         CMath_Vector2& kPan);

// The back of a popup menu drawn from the GUI atlas lpGui: the arrow under
// it, the 2×2 frame, the separators and the highlighted rows of height h.
// Res_Error without popup, renderer or a loaded atlas.
Result MapPanel_RenderPopupBack(CGraphics_SpriteRenderer* lpSR, CGraphics_Texture* lpGui, CG_Popup* p, float h);
