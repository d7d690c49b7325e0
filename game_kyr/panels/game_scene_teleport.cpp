// Sections: the stones; resources and binding; messages; the list and the
// teleport; drawing.
#include "game_scene_teleport.h"

#include "game_gui_controls.h"
#include "game_panel_list.h"

#include "game_kyr_client_gameclient.h"

#include "ulmex_kyr_database_playerdata.h"
#include "ulmex_kyr_level.h"
#include "ulmex_kyr_level_entity.h"
#include "ulmex_kyr_level_entity_dynamic.h"
#include "ulmex_kyr_world.h"

#include "core_ggui_list.h"
#include "core_ggui_renderer.h"
#include "core_ggui_system.h"
#include "core_ggui_window.h"
#include "core_graphics_font.h"
#include "core_graphics_spriterenderer.h"
#include "core_graphics_system.h"
#include "core_graphics_texture.h"

#include <algorithm>
#include <cmath>

// ---- The stones ------------------------------------------------------------------------

namespace
{
// Ties a stone's region text key to the name of its arrival entity. Create resolves the key into a
// display name once, while Teleport looks the entity up in the level at the moment of travel.
struct SStone
{
    const wchar_t* lpRegionKey;
    const wchar_t* lpArrival;
};
// The position in this table is the stone number. The same number indexes lpRegions, is stored as
// a list line's dword data and is passed to the player data's unlock calls, so reordering or
// inserting entries would attach existing unlocks to other regions. Stone 1, for example, is
// kordensfall and arrives at teleport\korden_dest.
const SStone kStones[CScene_Teleport::NumStones] = {
    {L"map_a\\regions\\castle_arenboa", L"teleport\\arenboa_dest"},
    {L"map_a\\regions\\kordensfall", L"teleport\\korden_dest"},
    {L"map_a\\regions\\kordensfall_cemetary", L"teleport\\kordencemetery_dest"},
    {L"map_a\\regions\\southern_feron_plains", L"teleport\\sferon_dest"},
    {L"map_a\\regions\\northern_feron_plains", L"teleport\\nferon_dest"},
    {L"map_a\\regions\\suraia_hills", L"teleport\\suraia_dest"},
    {L"map_a\\regions\\korovia_forest", L"teleport\\korovia_dest"},
    {L"map_a\\regions\\ardan_mountain_range", L"teleport\\ardan_dest"},
    {L"map_a\\regions\\lake_farau", L"teleport\\lakefarau_dest"},
    {L"map_a\\regions\\myndra_forest", L"teleport\\myndra_dest"},
    {L"map_a\\regions\\suramar_plateau", L"teleport\\suramar_dest"},
    {L"map_a\\regions\\koshk", L"teleport\\koshk_dest"},
    {L"map_a\\regions\\ungoras_wastes", L"teleport\\ungoras_dest"},
    {L"map_a\\regions\\river_tharn", L"teleport\\tharn_dest"},
    {L"map_a\\regions\\city_of_recea", L"teleport\\recea_dest"},
    {L"map_a\\regions\\martuk_bridge", L"teleport\\martuk_dest"},
    {L"map_a\\regions\\ruins_of_dinez", L"teleport\\dinez_dest"},
    {L"map_a\\regions\\ruins_of_beloren", L"teleport\\beloren_dest"},
    {L"map_a\\regions\\oderin_passage", L"teleport\\oderin_dest"},
};
// The row bar's cut of gui.dds.
const float kBarCut[4] = {0.0f, 1940.0f, 484.0f, 63.0f};
} // namespace

// The index is unsigned, so one comparison covers the whole range: 18 gives the last entry, 19
// gives null.
const wchar_t* CScene_Teleport::GetRegionKey(unsigned long s) { return s < NumStones ? kStones[s].lpRegionKey : nullptr; }
const wchar_t* CScene_Teleport::GetArrivalEntity(unsigned long s) { return s < NumStones ? kStones[s].lpArrival : nullptr; }

// ---- Resources and binding -------------------------------------------------------

CScene_Teleport::CScene_Teleport()
    : lpList(nullptr), lpClose(nullptr), lpTitle(nullptr), lpTeleport(nullptr), lpCancel(nullptr), lpRegions{}
{
    // Empty strings instead of null keep the %s in FillList and the result of GetRegionName usable
    // before Create has run.
    for (const wchar_t*& s : lpRegions)
        s = L"";
}

// A missing graphics system or manager is not an error here: the handles stay empty and RenderList
// later skips the part that needs them.
Result CScene_Teleport::Create()
{
    if (auto* lpFonts = GetGraphics() ? GetGraphics()->GetFontManager() : nullptr)
    {
        lpFonts->CreateResource(hListFont, L">fonts\\minion_14.txt", 0, 3);
        lpFonts->CreateResource(hSmallFont, L">fonts\\minion_13.txt", 0, 3);
    }
    if (auto* lpTextures = GetGraphics() ? GetGraphics()->GetTextureManager() : nullptr)
    {
        lpTextures->CreateResource(hGuiTexture, L">textures\\kyr\\gui.dds", 0, 3);
        lpTextures->CreateResource(hWhite, L">textures\\white.tga", 0, 3);
    }
    // Keeps the returned pointers, not copies, so the texts must outlive this scene. FillList
    // writes these names into the lines, so this has to run before the window is first opened.
    for (unsigned long i = 0; i < NumStones; ++i)
        lpRegions[i] = PanelList_Text(GetGuiRenderer(), kStones[i].lpRegionKey);
    return Res_Ok;
}

// Replaces the handles with empty ones first and tears down the base class last.
Result CScene_Teleport::Destroy()
{
    hListFont = FontRef();
    hSmallFont = FontRef();
    hGuiTexture = TextureRef();
    hWhite = TextureRef();
    return CScene_GameWindow::Destroy();
}

// The base class goes first because lpWindow, which the other methods test, belongs to it. The
// controls found here may be null, and the code that uses them checks for that.
Result CScene_Teleport::InitGui(CG_Window* lpNewWindow)
{
    CScene_GameWindow::InitGui(lpNewWindow);
    lpList = FindControl<CG_List>(L"list");
    lpClose = FindControl<CG_Window>(L"x");
    lpTitle = FindControl<CG_Window>(L"title");
    lpTeleport = FindControl<CG_Window>(L"teleport");
    lpCancel = FindControl<CG_Window>(L"cancel");
    if (lpList)
    {
        // RenderList reads this height back as its row step and refuses to draw when it is not
        // positive.
        lpList->SetLineHeight(static_cast<float>(LineHeight));
        lpList->AddLine();
    }
    return Res_Ok;
}

// The list is filled before Show, so the window does not come up with the rows of an earlier
// visit. The result of FillList is ignored: without player data the window still opens, with an
// empty list.
Result CScene_Teleport::Activate(DWORD dwParam, void*)
{
    if (lpWindow)
        lpWindow->SetWindowState(CG_Window::State_Showing);
    FillList(dwParam);
    if (lpWindow)
        lpWindow->Show();
    return Res_Ok;
}

// Starts the hiding state and leaves the list and its selection alone; the next Activate refills
// the list.
Result CScene_Teleport::Deactivate(DWORD, void*)
{
    if (lpWindow)
        lpWindow->SetWindowState(CG_Window::State_Hiding);
    return Res_Ok;
}

// ---- Messages ----------------------------------------------------------------------------

GuiResult CScene_Teleport::GuiMessageCallback(CG_Window*, CG_Window* lpControl, unsigned long dwMessage,
                                              unsigned long, void* lpData)
{
    // Clicks that arrive directly end here whichever control was hit. Closing is left to the
    // receiver of the report; the window state is not touched on this path.
    if (dwMessage == Message_Clicked)
    {
        if (lpControl && lpControl == lpClose)
            SendMessageToParent(Report_Closed, 0, nullptr);
        return Processed;
    }
    // Null means that the message is not a copied record, so it is passed on as unprocessed.
    const SG_CommandNotify* k = GameGui_CopiedRecord(dwMessage, lpData);
    if (!k)
        return Unprocessed;
    // The null test on the control matters because an unbound member is null as well, and two
    // nulls would compare as a match. The render branch below takes the pass before the list's
    // children are drawn, so the rows lie beneath them.
    if (k->control && k->dwMessage == Message_Clicked)
    {
        if ((k->control == lpClose || k->control == lpCancel) && lpWindow)
            lpWindow->SetWindowState(CG_Window::State_Hiding);
        else if (k->control == lpTeleport)
            Teleport();
    }
    else if (k->control && k->control == lpList && k->dwMessage == Message_Render &&
             !(k->dwParam & GUIState_PostChildRender))
        RenderList(k->control);
    return Processed;
}

// ---- The list and the teleport -------------------------------------------------------

Result CScene_Teleport::FillList(unsigned long dwStone)
{
    if (!lpList)
        return Res_Error;
    // Clearing comes before the player data is looked up, so a failure below cannot leave old
    // destinations to choose from.
    lpList->ClearList(1);
    CKyrClient_Client* c = GetClient();
    CDataBase_PlayerData* p = c ? c->GetWorld()->GetPlayerData() : nullptr;
    if (!p)
        return Res_Error;
    // Unlocks before listing, although the stone itself is skipped below: it then shows up when
    // the list is opened at another stone. With 0 and 7 unlocked, opening at 3 lists 0 and 7;
    // opening at 7 afterwards lists 0 and 3.
    p->UnlockTeleportLocation(dwStone);
    for (unsigned long i = 0; i < NumStones; ++i)
    {
        if (i == dwStone || p->IsTeleportLocationUnlocked(i) != 1)
            continue;
        if (CSys_String* s = lpList->AddLine())
            s->Write(L"%s", lpRegions[i]);
        lpList->SetLineDwordData(lpList->GetNumLines() - 1, i);
    }
    return Res_Ok;
}

Result CScene_Teleport::Teleport()
{
    CKyrClient_Client* c = GetClient();
    CKyr_World* w = c ? c->GetWorld() : nullptr;
    CKyr_Level* l = w ? w->GetLevel() : nullptr;
    // The comparison with the line count also covers an empty list, where no index is valid.
    if (!lpList || !l || lpList->GetSelectedLine() >= lpList->GetNumLines())
        return Res_Error;
    CKyr_DynamicEntity* e = l->GetDynamicEntityForLocalPlayer();
    const unsigned long dwStone = lpList->GetLineDwordData(lpList->GetSelectedLine());
    // The stored number indexes kStones next, so it is checked against the table size first.
    if (!e || dwStone >= NumStones)
        return Res_Error;
    // The last thing that can fail. Nothing has been changed up to here, so an error leaves the
    // player where he was.
    CKyr_Entity* lpArrival = l->GetCompositeEntityByname(kStones[dwStone].lpArrival);
    if (!lpArrival)
        return Res_Error;
    e->SetLastVerticalHeight(-50.0f);
    // The offset goes on the y axis: an arrival entity at height 10 puts the player at 12.
    e->UpdatePosition(lpArrival->GetVS()->kPosition + CMath_Vector3(0.0f, 2.0f, 0.0f), 1);
    w->SetBlockUntilStreamerIsFinished(1);
    w->SetLogicFrameUpdate(0);
    return Res_Ok;
}

// ---- Drawing -------------------------------------------------------------------------------

Result CScene_Teleport::RenderList(CG_Window* lpControl)
{
    CGraphics_SpriteRenderer* lpSR = GetGraphics() ? GetGraphics()->GetSpriteRenderer() : nullptr;
    // A control other than the bound list yields null and ends in Res_Error.
    CG_List* L = lpControl == lpList ? lpList : nullptr;
    if (!lpSR || !L)
        return Res_Error;
    lpSR->SetColor(CMath_Color(1.0f, 1.0f, 1.0f, 1.0f));
    // The clip area is smaller than the control. A list of 400 by 300 at (100, 50) gives x 100, y
    // 55, width 371 and height 288.
    const TRectangle<float> R(L->GetScreenX(), L->GetScreenY() + 5.0f, L->GetWidth() - 29.0f, L->GetHeight() - 12.0f);
    // The border values 6, 1, 7 and 11 appear again as plain numbers in xL, wL, Y and the end row
    // below, so they have to be changed together.
    L->SetClientLeftBorder(6.0f);
    L->SetClientRightBorder(1.0f);
    L->SetClientTopBorder(7.0f);
    L->SetClientBottomBorder(11.0f);
    const float xL = R.x + 6.0f, wL = R.width - 6.0f - 1.0f, t = L->GetLineHeight();
    // The row height is a divisor below, so zero must not get past this point.
    if (t <= 0.0f)
        return Res_Error;
    SetWindowDrawStates(*lpSR);
    // From here to EndClipRect there is no early return; one added in between would leave the clip
    // area open.
    if (lpSR->BeginClipRect(R) != Res_Ok)
        return Res_Error;
    // The top item index is used as a scroll offset in the units of the line height, not as a row
    // number. With s 100 and t 64 the first row is 1, which is partly scrolled out and cut by the
    // clip area.
    const float s = static_cast<float>(L->GetTopItemIndex());
    const unsigned long dwFirst = static_cast<unsigned long>(std::floor(s / t));
    // Rounds up so that a partly visible last row is drawn. Height 300 and s 100 give 382 / 64, so
    // the end is 6 and rows 1 to 5 are drawn if the list has that many. A small control can make
    // this negative, and the test below keeps a negative float from being converted to unsigned.
    const float fEnd = std::ceil((L->GetHeight() - 7.0f - 11.0f + s) / t);
    const unsigned long dwEnd = std::min(fEnd > 0.0f ? static_cast<unsigned long>(fEnd) : 0ul, L->GetNumLines());
    auto Y = [&](unsigned long i) { return R.y + 7.0f - s + t * static_cast<float>(i); };
    // Far outside the screen, so no row counts as hovered when there is no GUI to ask.
    float mx = -1.0e9f, my = -1.0e9f;
    if (GetGuiRenderer() && GetGuiRenderer()->GetGui())
        mx = GetGuiRenderer()->GetGui()->GetMouseX(), my = GetGuiRenderer()->GetGui()->GetMouseY();
    const unsigned long dwSelected = L->GetSelectedLine();
    CGraphics_Texture* lpGui = hGuiTexture;
    // The texture size is tested because the cut is divided by it below.
    if (lpGui && lpGui->GetTexture() && lpGui->GetWidth() && lpGui->GetHeight())
    {
        lpSR->SetTexture(lpGui->GetTexture(), 0);
        const float tw = static_cast<float>(lpGui->GetWidth()), th = static_cast<float>(lpGui->GetHeight());
        for (unsigned long i = dwFirst; i < dwEnd; ++i)
        {
            CMath_Color c(0.3f, 0.3f, 0.3f, 1.0f);
            // The selected colour wins over the hover colour. The hover test is strict on both
            // sides, so a pointer exactly between two rows lights neither.
            if (i == dwSelected)
                c = CMath_Color(0.75f, 0.75f, 0.75f, 1.0f);
            else if (xL < mx && mx < xL + wL && Y(i) < my && my < Y(i) + t)
                c = CMath_Color(0.7f, 0.35f, 0.0f, 1.0f);
            // The cut is in texels and is scaled to texture coordinates here. At line height 64
            // the bar is 63 high, the height of its cut, which leaves a gap of one unit between
            // rows.
            lpSR->AddTexturedAlphaQuad(xL + 5.0f, Y(i) + 1.0f, wL - 5.0f, t - 1.0f, kBarCut[0] / tw, kBarCut[1] / th,
                                       kBarCut[2] / tw, kBarCut[3] / th, 1.0f, c);
        }
    }
    CGraphics_Font* lpFont = hListFont;
    if (lpFont && lpFont->Begin() == Res_Ok)
    {
        // The font comes from the shared resource manager, so its kerning is saved here and put
        // back before End.
        const int k = lpFont->GetKerning();
        lpFont->SetKerning(-2);
        for (unsigned long i = dwFirst; i < dwEnd; ++i)
        {
            SFontData d;
            d.bRender = 1;
            d.dwFlags = 17;
            // The text tests the pointer against the full clip width, while the bar uses the inset
            // width. In the left 6 units the text lights up alone.
            if (i == dwSelected)
                d.Color = CMath_Color(1.0f, 1.0f, 70.0f / 255.0f, 1.0f);
            else if (R.x < mx && mx < R.x + R.width && Y(i) < my && my < Y(i) + t)
                d.Color = CMath_Color(1.0f, 1.0f, 210.0f / 255.0f, 1.0f);
            else
                d.Color = CMath_Color(1.0f, 1.0f, 170.0f / 255.0f, 0.3f);
            lpFont->RenderAligned(xL + 2.0f, Y(i) + 22.0f, wL - 4.0f, t, &d, L->GetLine(i));
        }
        lpFont->SetKerning(k);
        lpFont->End();
    }
    lpSR->EndClipRect();
    return Res_Ok;
}
