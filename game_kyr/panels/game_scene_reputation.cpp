// Sections: tables; resources and binding; messages; drawing.
#include "game_scene_reputation.h"

#include "game_gui_controls.h"
#include "game_panel_list.h"
#include "game_systemdata_client.h"

#include "game_kyr_client_gameclient.h"

#include "ulmex_kyr_database_playerdata.h"
#include "ulmex_kyr_world.h"

#include "core_ggui_list.h"
#include "core_ggui_renderer.h"
#include "core_ggui_window.h"
#include "core_graphics_spriterenderer.h"
#include "core_graphics_system.h"
#include "core_graphics_texture.h"

#include <cmath>

// ---- Tables ---------------------------------------------------------------------------

namespace
{
// Draws a row for each of the first factions, with a picture, a name, a word for the standing and
// a bar. Create loads the pictures, layouts and texts, and InitGui then writes the names into the
// list's lines, so Create has to come first. RenderRows, started by the list's render message,
// reads the reputation from the player data at each draw. GetBand turns that value into the index
// that picks both the bar layout and the word. One row number serves for the list line, the
// picture and the faction alike.
const wchar_t* const kFactionKeys[6] = {
    L"game\\game_ex\\reputation_type_independent_traders", L"game\\game_ex\\reputation_type_north_trade_guild",
    L"game\\game_ex\\reputation_type_elven_traders",       L"game\\game_ex\\reputation_type_sidis_tarea_traders",
    L"game\\game_ex\\reputation_type_independent_merchants", L"game\\game_ex\\reputation_type_monger_guild"};
const wchar_t* const kPictures[CScene_Reputation::NumRows] = {L">textures\\kyr\\reputation\\reputation_a.tga",
                                                              L">textures\\kyr\\reputation\\reputation_b.tga",
                                                              L">textures\\kyr\\reputation\\reputation_c.tga"};
// Runs from the lowest band to the highest, as do kBandKeys; both are indexed by the result of
// GetBand, so their order must stay the same.
const wchar_t* const kBandLayouts[CScene_Reputation::NumBands] = {
    L"gamedata\\kyr\\guielements\\progress\\hostile_progress.guielement",
    L"gamedata\\kyr\\guielements\\progress\\hated_progress.guielement",
    L"gamedata\\kyr\\guielements\\progress\\neutral_progress.guielement",
    L"gamedata\\kyr\\guielements\\progress\\friendly_progress.guielement",
    L"gamedata\\kyr\\guielements\\progress\\honored_progress.guielement"};
const wchar_t* const kBandKeys[CScene_Reputation::NumBands] = {
    L"game\\game_ex\\reputation_hostile", L"game\\game_ex\\reputation_hated", L"game\\game_ex\\reputation_neutral",
    L"game\\game_ex\\reputation_friendly", L"game\\game_ex\\reputation_honored"};
} // namespace

unsigned long CScene_Reputation::GetBand(int r)
{
    // Each upper bound belongs to the next band: 199 gives 0, 200 gives 1, 799 gives 3 and 800
    // gives 4. Negative values fall in band 0 and values above 1000 in band 4, so the result can
    // index the band tables without a check.
    return r < 200 ? 0 : r < 400 ? 1 : r < 600 ? 2 : r < 800 ? 3 : 4;
}

const wchar_t* CScene_Reputation::GetBandLayout(unsigned long b) { return b < NumBands ? kBandLayouts[b] : nullptr; }
const wchar_t* CScene_Reputation::GetBandKey(unsigned long b) { return b < NumBands ? kBandKeys[b] : nullptr; }
// Answers for all six keys, though the window lists only the first NumRows of them.
const wchar_t* CScene_Reputation::GetFactionKey(unsigned long f) { return f < 6 ? kFactionKeys[f] : nullptr; }

// ---- Resources and binding -------------------------------------------------------

CScene_Reputation::CScene_Reputation()
    : lpClose(nullptr), lpList(nullptr), lpBandTexts{L"", L"", L"", L"", L""}, lpFactionNames{L"", L"", L""}
{
    // The text pointers start as empty strings, so InitGui and RenderRows have something valid to
    // use even before Create.
    oBar.SetNumItems(MaxReputation);
}

Result CScene_Reputation::Create()
{
    auto* lpTextures = GetGraphics() ? GetGraphics()->GetTextureManager() : nullptr;
    if (lpTextures)
    {
        lpTextures->CreateResource(hWhite, L">textures\\white.tga", 0, 3);
        lpTextures->CreateResource(hGuiTexture, L">textures\\kyr\\gui.dds", 0, 3);
        for (unsigned long i = 0; i < NumRows; ++i)
            lpTextures->CreateResource(hPictures[i], kPictures[i], 0, 3);
    }
    CG_Renderer* r = GetGuiRenderer();
    if (r)
    {
        for (unsigned long i = 0; i < NumBands; ++i)
            r->CreateResource(hBars[i], kBandLayouts[i], 0);
        r->CreateResource(hNameLayout, L"gamedata\\kyr\\guielements\\button\\static_button_left.guielement", 0);
        r->CreateResource(hStandingLayout, L"gamedata\\kyr\\guielements\\button\\static_button_right.guielement", 0);
        r->CreateResource(hBackLayout, L"gamedata\\kyr\\guielements\\2x2_store_box_c.guielement", 0);
    }
    // The texts are looked up once here and kept as pointers, so RenderRows needs no lookup; new
    // texts show up only after Create runs again. This stands outside the renderer check, so
    // PanelList_Text is also called when r is null.
    for (unsigned long i = 0; i < NumBands; ++i)
        lpBandTexts[i] = PanelList_Text(r, kBandKeys[i]);
    for (unsigned long i = 0; i < NumRows; ++i)
        lpFactionNames[i] = PanelList_Text(r, kFactionKeys[i]);
    return Res_Ok;
}

Result CScene_Reputation::Destroy()
{
    // Emptying the handles makes the IsEmpty and null tests in RenderRows skip these parts from
    // now on.
    for (CG_RendererLayoutHandle& h : hBars)
        h.Destroy();
    hNameLayout.Destroy();
    hStandingLayout.Destroy();
    hBackLayout.Destroy();
    hWhite = TextureRef();
    hGuiTexture = TextureRef();
    for (TextureRef& h : hPictures)
        h = TextureRef();
    return CScene_GameWindow::Destroy();
}

Result CScene_Reputation::InitGui(CG_Window* lpNewWindow)
{
    CScene_GameWindow::InitGui(lpNewWindow);
    lpClose = FindControl<CG_Window>(L"x");
    lpList = FindControl<CG_List>(L"list");
    if (lpList)
    {
        // Clearing first keeps a second binding from doubling the rows. The lines hold the names
        // that RenderRows later fetches with GetLine, and their number limits the rows it draws.
        lpList->ClearList(1);
        lpList->SetLineHeight(static_cast<float>(LineHeight));
        for (unsigned long i = 0; i < NumRows; ++i)
            if (CSys_String* s = lpList->AddLine())
                s->Write(L"%s", lpFactionNames[i]);
    }
    return Res_Ok;
}

Result CScene_Reputation::Activate(DWORD, void*)
{
    // Nothing has to be refreshed on opening, because RenderRows reads the reputation at each
    // draw.
    if (lpWindow)
        lpWindow->SetWindowState(CG_Window::State_Showing);
    return Res_Ok;
}

Result CScene_Reputation::Deactivate(DWORD, void*)
{
    if (lpWindow)
        lpWindow->SetWindowState(CG_Window::State_Hiding);
    return Res_Ok;
}

// ---- Messages ----------------------------------------------------------------------------

GuiResult CScene_Reputation::GuiMessageCallback(CG_Window*, CG_Window*, unsigned long dwMessage, unsigned long,
                                                void* lpData)
{
    const SG_CommandNotify* k = GameGui_CopiedRecord(dwMessage, lpData);
    if (!k)
        return Unprocessed;
    // A click on the close control hides the window but still ends in Unprocessed; only the list's
    // render message is answered with Processed.
    if (k->control && k->control == lpClose && k->dwMessage == Message_Clicked && lpWindow)
        lpWindow->SetWindowState(CG_Window::State_Hiding);
    if (k->control && k->control == lpList && k->dwMessage == Message_Render)
    {
        // The pass that carries the post-child bit is skipped, so the rows are not drawn again in
        // it.
        if (!(k->dwParam & GUIState_PostChildRender))
            RenderRows(k->control);
        return Processed;
    }
    return Unprocessed;
}

// ---- Drawing -------------------------------------------------------------------------------

Result CScene_Reputation::RenderRows(CG_Window* lpControl)
{
    CGraphics_SpriteRenderer* lpSR = GetGraphics() ? GetGraphics()->GetSpriteRenderer() : nullptr;
    if (!lpSR)
        return Res_Error;
    lpSR->SetColor(CMath_Color(1.0f, 1.0f, 1.0f, 1.0f));
    CKyrClient_Client* c = GetClient();
    CDataBase_PlayerData* p = c ? c->GetWorld()->GetPlayerData() : nullptr;
    CG_Renderer* r = GetGuiRenderer();
    if (!lpList || !c || !lpControl || !p || !r)
        return Res_Error;
    TRectangle<float> R(lpList->GetScreenX() + 6.0f, lpList->GetScreenY() + 5.0f, lpList->GetWidth() - 30.0f,
                        lpList->GetHeight() - 12.0f);
    const float fFade = GetInheritedFade(lpWindow);
    // A list 500 wide gives R.width 470, w 434 and half 217. The floor keeps the split between the
    // name and the standing on a whole unit.
    const float w = R.width - 6.0f - 30.0f, half = std::floor(w * 0.5f), h = static_cast<float>(LineHeight);
    const float s = static_cast<float>(lpList->GetTopItemIndex());
    SetWindowDrawStates(*lpSR);
    // All checks that can return come before the clip is open; from here on the code runs through
    // to EndClipRect.
    if (lpSR->BeginClipRect(R) != Res_Ok)
        return Res_Error;
    const unsigned long dwLines = lpList->GetNumLines();
    // Floor keeps a row that is partly scrolled off the top, and ceil below keeps one cut by the
    // bottom edge. A negative end becomes 0 before the conversion to unsigned, and the number of
    // lines is the upper limit.
    unsigned long dwFirst = static_cast<unsigned long>(std::floor(s / h));
    const float fLast = std::ceil((lpList->GetHeight() - 7.0f - 11.0f + s) / h);
    unsigned long dwLast = fLast > 0.0f ? static_cast<unsigned long>(fLast) : 0;
    dwLast = dwLast < dwLines ? dwLast : dwLines;
    // The second bound protects the picture array, which has NumRows entries, should the list ever
    // hold more lines.
    for (unsigned long i = dwFirst; i < dwLast && i < NumRows; ++i)
    {
        const int iRep = p->GetReputation(i);
        const unsigned long b = GetBand(iRep);
        const float Y = 7.0f + R.y - s + h * i;
        TRectangle<float> kBack(R.x + 6.0f, Y, w + 26.0f, h);
        // The back goes first because the picture, bar and labels are drawn over it. With w = 434
        // it spans 6 to 466 from R.x, inside the clip width of 470.
        if (!hBackLayout.IsEmpty())
            r->RenderLayout(hBackLayout, kBack, fFade, 0, L"", &oLabel);
        CGraphics_Texture* lpPicture = hPictures[i];
        if (lpPicture && lpPicture->GetTexture())
        {
            lpSR->SetTexture(lpPicture->GetTexture(), 0);
            lpSR->AddTexturedAlphaQuad(R.x + 9.0f, Y + 3.0f, 403.0f, 81.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f);
        }
        oBar.SetNumItems(MaxReputation);
        // Clamped before the cast, since a negative value such as -50 would turn into a huge
        // unsigned number. The band comes from the unclamped value but agrees with the bar: -50
        // gives band 0 and an empty bar, 1200 gives band 4 and item 1000.
        oBar.SetCurrentItem(static_cast<unsigned long>(iRep < 0 ? 0 : iRep > 1000 ? 1000 : iRep));
        TRectangle<float> kBar(R.x + 16.0f, Y + 105.0f, w - 8.0f, 22.0f);
        if (!hBars[b].IsEmpty())
            r->RenderLayout(hBars[b], kBar, fFade, 0, L"", &oBar);
        // The labels run from 86 to 108 below the row's top and the bar from 105 to 127, so they
        // overlap by 3 and the labels, drawn later, lie on top. With half = 217 the name spans 16
        // to 228 and the standing 240 to 457, leaving a gap of 12.
        TRectangle<float> kName(R.x + 16.0f, Y + 86.0f, half - 5.0f, 22.0f);
        if (!hNameLayout.IsEmpty())
            r->RenderLayout(hNameLayout, kName, fFade, 0, lpList->GetLine(i), &oLabel);
        TRectangle<float> kStanding(R.x + half + 23.0f, Y + 86.0f, half, 22.0f);
        if (!hStandingLayout.IsEmpty())
            r->RenderLayout(hStandingLayout, kStanding, fFade, 0, lpBandTexts[b], &oLabel);
    }
    lpSR->EndClipRect();
    return Res_Ok;
}
