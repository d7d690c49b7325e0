// Sections: the groups' table; resources and binding; slots and messages;
// completion; drawing an entry.
#include "game_scene_journal.h"

#include "game_gui_controls.h"
#include "game_panel_list.h"
#include "game_systemdata_client.h"

#include "game_kyr_client_gameclient.h"

#include "ulmex_kyr_database_creaturedata.h"
#include "ulmex_kyr_database_playerdata.h"
#include "ulmex_kyr_world.h"

#include "core_ggui_controlholder.h"
#include "core_ggui_renderer.h"
#include "core_ggui_window.h"
#include "core_graphics_spriterenderer.h"
#include "core_graphics_system.h"
#include "core_graphics_texture.h"

#include <cmath>
#include <cstdio>

// ---- The groups' table -----------------------------------------------------------------

namespace
{
// Achievements per group, in group order; achievements are numbered in
// that order, so the table gives both the panels and the icon of each.
const unsigned long kGroupCounts[CScene_Journal::NumGroups] = {4, 3, 7, 11, 6, 7, 5, 7, 10, 7, 5,
                                                              3, 1, 9, 7, 15, 6, 5, 11, 7, 7};
// The counts are written out again because the elements of a const, non-constexpr array cannot be
// read in a constant expression. A change to kGroupCounts must therefore be repeated here, or the
// check tests the old figures. BuildGroups and GetGroup rely on the sum: the running number must
// end exactly at NumAchievements.
static_assert(4 + 3 + 7 + 11 + 6 + 7 + 5 + 7 + 10 + 7 + 5 + 3 + 1 + 9 + 7 + 15 + 6 + 5 + 11 + 7 + 7 ==
                  CScene_Journal::NumAchievements,
              "the groups hold every achievement");
const wchar_t* const kGuiFolder = L"gamedata\\kyr\\guielements\\";
} // namespace

// Adds up the counts of the groups before g, so group 3 starts at 4 + 3 + 7 = 14. A g of NumGroups
// or more gives the total, one past the last achievement.
unsigned long CScene_Journal::GetGroupFirst(unsigned long g)
{
    unsigned long n = 0;
    for (unsigned long i = 0; i < g && i < NumGroups; ++i)
        n += kGroupCounts[i];
    return n;
}

unsigned long CScene_Journal::GetGroupCount(unsigned long g) { return g < NumGroups ? kGroupCounts[g] : 0; }

// Inverse of GetGroupFirst: the first group whose end lies above n. For n = 7 the ends run 4, 7,
// 14; 7 is not below 7, so the answer is group 2. A number past the last group gives 0xFFFFFFFF,
// which must not be used as an index.
unsigned long CScene_Journal::GetGroup(unsigned long n)
{
    unsigned long dwEnd = 0;
    for (unsigned long g = 0; g < NumGroups; ++g)
    {
        dwEnd += kGroupCounts[g];
        if (n < dwEnd)
            return g;
    }
    return 0xFFFFFFFF;
}

std::wstring CScene_Journal::ComposeEntry(const wchar_t* lpTitle, const wchar_t* lpDescription,
                                          unsigned long dwMaximum)
{
    // Title and description are joined before the conversions are looked up, so a placeholder in
    // either of them receives the maximum.
    std::wstring kFormat = std::wstring(lpTitle ? lpTitle : L"") + L" (" + (lpDescription ? lpDescription : L"") + L")";
    wchar_t szLetters[8] = L"";
    GetConversions(kFormat.c_str(), szLetters, 8);
    wchar_t szOut[TextLength];
    const std::wstring kLetters = szLetters;
    wchar_t szMaximum[16];
    _snwprintf(szMaximum, 15, L"%u", static_cast<unsigned>(dwMaximum));
    szMaximum[15] = 0;
    // The argument has to match the conversion in the translated text: a maximum of 50 goes in as
    // the string "50" for s and as the number 50 for u. Any other set of conversions, including
    // none, is formatted without an argument.
    if (kLetters == L"s")
        FormatLanguageText(szOut, TextLength, L"achievement", kFormat.c_str(), L"s", szMaximum);
    else if (kLetters == L"u")
        FormatLanguageText(szOut, TextLength, L"achievement", kFormat.c_str(), L"u", static_cast<unsigned>(dwMaximum));
    else
        FormatLanguageText(szOut, TextLength, L"achievement", kFormat.c_str(), L"");
    return szOut;
}

// ---- Resources and binding -------------------------------------------------------

CScene_Journal::CScene_Journal()
    : lpClose(nullptr), lpTitle(nullptr), lpBack(nullptr), lpHolder(nullptr), lpAchPoints(nullptr), lpGroupTitles{},
      lpTitles{}, lpDescriptions{}, lpToggles{}, lpEntries{}
{
    // Empty strings instead of null let the texts be read before Create has filled them.
    for (unsigned long i = 0; i < NumAchievements; ++i)
        lpTitles[i] = lpDescriptions[i] = L"";
    for (const wchar_t*& t : lpGroupTitles)
        t = L"";
}

// Loads fonts, textures and layouts, then the texts. A missing manager or renderer only skips its
// own resources, and the result is still Res_Ok, so the drawing code tests each texture and layout
// before use. It has to run before InitGui, since BuildGroups hands lpGroupTitles to the group
// headers.
Result CScene_Journal::Create()
{
    auto* lpFonts = GetGraphics() ? GetGraphics()->GetFontManager() : nullptr;
    auto* lpTextures = GetGraphics() ? GetGraphics()->GetTextureManager() : nullptr;
    if (lpFonts)
    {
        lpFonts->CreateResource(hFont12, L">fonts\\minion_12.txt", 0, 3);
        lpFonts->CreateResource(hFont13, L">fonts\\minion_13.txt", 0, 3);
    }
    if (lpTextures)
    {
        lpTextures->CreateResource(hItemsTexture, L">textures\\kyr\\items.dds", 0, 3);
        lpTextures->CreateResource(hGuiTexture, L">textures\\kyr\\gui.dds", 0, 3);
        lpTextures->CreateResource(hAchievementsTexture, L">textures\\kyr\\achievements.dds", 0, 3);
    }
    CG_Renderer* r = GetGuiRenderer();
    if (r)
    {
        // Paths and handles are paired by index, so both arrays must keep the same order.
        const wchar_t* const kLayouts[4] = {L"button\\static_button_left.guielement",
                                            L"progress\\neutral_progress.guielement",
                                            L"progress\\friendly_progress.guielement", L"2x2_store_box_c.guielement"};
        CG_RendererLayoutHandle* lpHandles[4] = {&hTitleLayout, &hNeutralLayout, &hFriendlyLayout, &hBackLayout};
        for (unsigned long i = 0; i < 4; ++i)
            r->CreateResource(*lpHandles[i], (std::wstring(kGuiFolder) + kLayouts[i]).c_str(), 0);
    }
    wchar_t szKey[256];
    for (unsigned long g = 0; g < NumGroups; ++g)
    {
        _snwprintf(szKey, 255, L"game\\game_ex\\achievements_panel\\group_%u", static_cast<unsigned>(g));
        szKey[255] = 0;
        lpGroupTitles[g] = PanelList_Text(r, szKey);
    }
    for (unsigned long n = 0; n < NumAchievements; ++n)
    {
        // The language keys use the number from GetTextKey, while the results are stored under the
        // achievement number n.
        const unsigned k = static_cast<unsigned>(GetTextKey(n));
        _snwprintf(szKey, 255, L"game\\game_ex\\achievements_panel\\achievement_title_%u", k);
        szKey[255] = 0;
        lpTitles[n] = PanelList_Text(r, szKey);
        _snwprintf(szKey, 255, L"game\\game_ex\\achievements_panel\\achievement_desc_%u", k);
        szKey[255] = 0;
        lpDescriptions[n] = PanelList_Text(r, szKey);
        kEntryTexts[n] = ComposeEntry(lpTitles[n], lpDescriptions[n], CDataBase_PlayerData::GetMaxAchievementPoints(n));
    }
    return Res_Ok;
}

Result CScene_Journal::Destroy()
{
    for (CG_RendererLayoutHandle* h : {&hTitleLayout, &hNeutralLayout, &hFriendlyLayout, &hBackLayout})
        h->Destroy();
    hFont12 = FontRef();
    hFont13 = FontRef();
    for (TextureRef* h : {&hItemsTexture, &hGuiTexture, &hAchievementsTexture})
        *h = TextureRef();
    return CScene_GameWindow::Destroy();
}

// Controls that are not found stay null, and later code tests for that. Without "back" no list is
// built and lpEntries stays empty.
Result CScene_Journal::InitGui(CG_Window* lpNewWindow)
{
    CScene_GameWindow::InitGui(lpNewWindow);
    lpClose = FindControl<CG_Window>(L"x");
    lpTitle = FindControl<CG_Window>(L"title");
    lpBack = FindControl<CG_Window>(L"back");
    lpAchPoints = FindControl<CG_Progress>(L"achpoints");
    if (lpBack)
        BuildGroups(lpBack);
    return Res_Ok;
}

// Builds one group header per group with its achievement rows below. The host receives the rows'
// messages through the static callback, which finds the panel again through the private data, so
// both are set before any row exists.
void CScene_Journal::BuildGroups(CG_Window* lpHost)
{
    lpHost->SetMessageCallback(&CScene_Journal::StaticBackMessageCallback);
    lpHost->SetPrivateData(this);
    CG_Renderer* r = GetGuiRenderer();
    lpHolder = PanelList_CreateHolder(r, lpHost);
    if (!lpHolder)
        return;
    // n runs on across the groups and is at once the row's control ID, its index in lpEntries and
    // the achievement number: the first row of group 1 gets 4. BackMessageCallback and
    // RenderAchievement depend on this match.
    unsigned long n = 0;
    for (unsigned long g = 0; g < NumGroups; ++g)
    {
        CG_Window* lpGroup = PanelList_AddGroup(r, lpHolder, lpGroupTitles[g], &lpToggles[g]);
        for (unsigned long i = 0; i < kGroupCounts[g]; ++i, ++n)
            lpEntries[n] = PanelList_AddRow(lpHolder, lpGroup, L"achievement", n, lpHost);
        PanelList_SetOpen(lpToggles[g], 0);
    }
    PanelList_Finish(lpHolder, this);
}

// ---- Slots and messages ----------------------------------------------------------

Result CScene_Journal::MoveTime(float, DWORD)
{
    // Completion is recomputed on each call while the panel is visible, and a hidden panel skips
    // the work.
    if (lpWindow && lpWindow->IsVisible())
        RefreshCompletion();
    return Res_Ok;
}

Result CScene_Journal::Activate(DWORD, void*)
{
    if (lpWindow)
        lpWindow->SetWindowState(CG_Window::State_Showing);
    return Res_Ok;
}

Result CScene_Journal::Deactivate(DWORD, void*)
{
    if (lpWindow)
        lpWindow->SetWindowState(CG_Window::State_Hiding);
    return Res_Ok;
}

GuiResult CScene_Journal::GuiMessageCallback(CG_Window*, CG_Window*, unsigned long dwMessage, unsigned long,
                                             void* lpData)
{
    if (const SG_CommandNotify* k = GameGui_CopiedRecord(dwMessage, lpData))
    {
        // Testing k->control first keeps a record without a control from matching a null lpClose.
        // The close button starts the same hide animation as Deactivate.
        if (k->dwMessage == Message_Clicked && k->control && k->control == lpClose && lpWindow)
            lpWindow->SetWindowState(CG_Window::State_Hiding);
        return Processed;
    }
    return dwMessage == Message_Render ? Processed : Unprocessed;
}

GuiResult CScene_Journal::StaticBackMessageCallback(CG_Window* lpReceiver, CG_Window* lpControl,
                                                    unsigned long dwMessage, unsigned long dwParam, void* lpData)
{
    CScene_Journal* lpThis = lpReceiver ? static_cast<CScene_Journal*>(lpReceiver->GetPrivateData()) : nullptr;
    return lpThis ? lpThis->BackMessageCallback(lpReceiver, lpControl, dwMessage, dwParam, lpData) : Unprocessed;
}

GuiResult CScene_Journal::BackMessageCallback(CG_Window*, CG_Window*, unsigned long dwMessage, unsigned long,
                                              void* lpData)
{
    if (dwMessage == Message_Clicked)
        return Processed;
    const SG_CommandNotify* k = GameGui_CopiedRecord(dwMessage, lpData);
    if (!k || k->dwMessage != Message_Render)
        return Unprocessed;
    // The order of the tests matters: the ID is checked against NumAchievements before it indexes
    // lpEntries. The pointer comparison then rejects other controls, such as headers, whose ID
    // happens to lie in the same range.
    if (IsPreChildRenderCopy(dwMessage, lpData) && k->control && k->control->GetID() < NumAchievements &&
        lpEntries[k->control->GetID()] == k->control)
        RenderAchievement(k->control);
    return Processed;
}

// ---- Completion ----------------------------------------------------------------------------

Result CScene_Journal::RefreshCompletion()
{
    CKyrClient_Client* c = GetClient();
    CDataBase_CreatureData* d = GetPlayerData();
    CDataBase_PlayerData* p = c ? c->GetWorld()->GetPlayerData() : nullptr;
    // When anything is missing, the progress bar keeps its last values.
    if (!GetGuiRenderer() || !GetGuiRenderer()->GetLanguage() || !d || !p)
        return Res_Error;
    // The player's achievements are brought up to date from the creature data first, so that the
    // totals read below count the current state.
    p->UpdateAchievements(d);
    if (lpAchPoints)
    {
        unsigned long dwDone = 0, dwTotal = 0;
        p->GetAchievementCompletion(dwDone, dwTotal);
        lpAchPoints->SetNumItems(dwTotal);
        lpAchPoints->SetCurrentItem(dwDone);
    }
    return Res_Ok;
}

// ---- Drawing an entry ----------------------------------------------------------------------

Result CScene_Journal::RenderAchievement(CG_Window* lpButton)
{
    CGraphics_SpriteRenderer* lpSR = GetGraphics() ? GetGraphics()->GetSpriteRenderer() : nullptr;
    CG_Renderer* r = GetGuiRenderer();
    if (!lpSR || !r || !lpButton)
        return Res_Error;
    SetWindowDrawStates(*lpSR);
    lpSR->SetRenderState(CGraphics_SpriteRenderer::RDS_BlendMode, 1);
    CGraphics_Texture* lpGui = hGuiTexture;
    if (lpGui && lpGui->GetTexture())
        lpSR->SetTexture(lpGui->GetTexture(), 0);
    // The panel's fade is applied to each part of the row, so rows fade together with the window.
    const float a = GetInheritedFade(lpWindow);
    CKyrClient_Client* c = GetClient();
    CKyr_DynamicEntity* e = GetPlayerEntity();
    CDataBase_PlayerData* p = c ? c->GetWorld()->GetPlayerData() : nullptr;
    const unsigned long n = lpButton->GetID();
    if (!e || !p || n >= NumAchievements)
        return Res_Error;
    const float x = lpButton->GetScreenX(), y = lpButton->GetScreenY(), W = lpButton->GetWidth(),
                H = lpButton->GetHeight();
    const unsigned long dwMax = CDataBase_PlayerData::GetMaxAchievementPoints(n);
    const unsigned long dwPoints = p->GetAchievementPoints(n);
    // Points are capped at the maximum: 14 of 10 is shown as 10 and counts as complete. A maximum
    // of 0 is complete from the start.
    const unsigned long dwCur = dwPoints < dwMax ? dwPoints : dwMax;
    const int bComplete = dwCur >= dwMax;
    // oBar is shared by all rows, so its item count and current item must be set anew for each
    // entry before its bar is drawn.
    oBar.SetNumItems(dwMax);
    TRectangle<float> kBack(x, y, W - 10.0f, H);
    if (!hBackLayout.IsEmpty())
        r->RenderLayout(hBackLayout, kBack, a, 0, L"", &oLabel);
    // Cleared before the parts are drawn, so a return without creature data leaves no text from
    // the previous row in the record.
    kLast = SLastEntry();
    kLast.dwAchievement = n;
    kLast.bComplete = bComplete;
    CGraphics_Texture* lpIcons = hAchievementsTexture;
    // The size test also guards the divisions by width and height below.
    if (lpIcons && lpIcons->GetTexture() && lpIcons->GetWidth() && lpIcons->GetHeight())
    {
        const unsigned long g = GetGroup(n);
        const float tw = static_cast<float>(lpIcons->GetWidth()), th = static_cast<float>(lpIcons->GetHeight());
        // Each group has one icon, and its achievements share it. Cells run left to right, then
        // down: group IconCells is the first cell of the second row. Dividing by the texture size
        // turns texels into 0 ... 1 coordinates.
        kLast.u0 = (g % IconCells) * IconTexels / tw;
        kLast.v0 = (g / IconCells) * IconTexels / th;
        lpSR->SetTexture(lpIcons->GetTexture(), 0);
        lpSR->AddTexturedAlphaQuad(x + 6.0f, y + 5.0f, 44.0f, 44.0f, kLast.u0, kLast.v0, IconTexels / tw,
                                   IconTexels / th, a);
        // The icon quad switched the texture, so the gui texture is set again for what follows.
        if (lpGui && lpGui->GetTexture())
            lpSR->SetTexture(lpGui->GetTexture(), 0);
    }
    // Without creature data the row shows only its background and icon.
    if (!e->GetCreatureData())
        return Res_Ok;
    // For W = 300 this is 230 - 19 = 211, so text and bar reach from x + 60 to x + 271, inside the
    // background's end at x + 290.
    const float fWidth = std::floor(W - 70.0f) - 19.0f;
    // Composed once in Create: titles, descriptions and maxima are fixed.
    kLast.lpText = kEntryTexts[n].c_str();
    // A completed entry has its text at half strength, 0.4 for a fade of 0.8, while its bar keeps
    // the full fade.
    kLast.fTextAlpha = bComplete ? a * 0.5f : a;
    TRectangle<float> kText(x + 60.0f, y + 3.0f, fWidth, 22.0f);
    if (!hTitleLayout.IsEmpty())
        r->RenderLayout(hTitleLayout, kText, kLast.fTextAlpha, 0, kLast.lpText, &oLabel);
    oBar.SetCurrentItem(dwCur);
    // The bar starts at y + 22 and the text box ends at y + 25, so they overlap by 3 and the bar,
    // drawn later, lies on top.
    TRectangle<float> kBar(x + 60.0f, y + 22.0f, fWidth, 22.0f);
    CG_RendererLayoutHandle& hBar = bComplete ? hFriendlyLayout : hNeutralLayout;
    if (!hBar.IsEmpty())
        r->RenderLayout(hBar, kBar, a, 0, L"", &oBar);
    return Res_Ok;
}
