/*
 * Lists the saved games as drawn rows and hands the path of the chosen one to the parent window.
 * CScene_SaveListWindow owns the entries (kList), binds the controls and paints the rows;
 * CScene_LoadGame fills the list, tracks the large screenshot and reacts to clicks. The list
 * control supplies only scrolling, selection and line count, so its line i must stand for entry i
 * of kList. Activate rebuilds entries and lines before choosing the screenshot, and Deactivate
 * drops the entries again.
 */
#include "game_scene_loadgame.h"

#include "game_gui_controls.h"

#include "core_ggui_renderer.h"
#include "core_ggui_system.h"
#include "core_graphics_font.h"
#include "core_graphics_spriterenderer.h"
#include "core_graphics_system.h"
#include "core_system_language.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace
{
typedef CGraphics_SpriteRenderer SR;

const wchar_t* const kLevelText = L"game\\profile\\level";
// The row background cut of gui.dds and the first difficulty icon cell.
const float kRowCut[4] = {0.0f, 1940.0f, 484.0f, 63.0f};
const unsigned long kDifficultyCell = 948;

const CMath_Color kTextSelected(1.0f, 1.0f, 0.2745f, 1.0f);
const CMath_Color kTextHover(1.0f, 1.0f, 0.8235f, 1.0f);
const CMath_Color kTextPlain(1.0f, 1.0f, 0.6667f, 0.3f);

// The size test matters as well: the row drawing divides by width and height to get texture
// coordinates.
int IsTextureReady(CGraphics_Texture* lp) { return lp && lp->GetTexture() && lp->GetWidth() > 0 && lp->GetHeight() > 0; }
} // namespace

// ---------------------------------------------------------------------------
// The shared list window
// ---------------------------------------------------------------------------
CScene_SaveListWindow::CScene_SaveListWindow()
    : fHoverTint{0.7f, 0.35f, 0.0f}, fDetailsCut(80.0f), bSkipNewSaveDetails(0), lpList(nullptr), lpX(nullptr),
      lpTitle(nullptr), lpScreenshot(nullptr), lpLocation(nullptr), lpCancel(nullptr)
{
}

// Requests the pictures and fonts of the rows. The drawing code tests each one when it needs it,
// so a missing item picture, for example, costs only the difficulty icons.
Result CScene_SaveListWindow::Create()
{
    if (CGraphics_System* g = GetGraphics())
    {
        if (g->GetTextureManager())
        {
            g->GetTextureManager()->CreateResource(hGui, L">textures\\kyr\\gui.dds", 0, 3);
            g->GetTextureManager()->CreateResource(hWhite, L">textures\\white.tga", 0, 3);
            g->GetTextureManager()->CreateResource(hItems, L">textures\\kyr\\items.dds", 0, 3);
        }
        if (g->GetFontManager())
        {
            g->GetFontManager()->CreateResource(hNameFont, L">fonts\\minion_14.txt", 0, 3);
            g->GetFontManager()->CreateResource(hDetailFont, L">fonts\\minion_13.txt", 0, 3);
        }
    }
    return Res_Ok;
}

Result CScene_SaveListWindow::Deactivate(DWORD dwParam, void* lpData)
{
    CScene_Window::Deactivate(dwParam, lpData);
    // The entries go, but the lines of the list control stay, so a line number alone does not
    // prove that an entry exists.
    kList.DeleteAll();
    return Res_Ok;
}

Result CScene_SaveListWindow::InitGui(CG_Window* lpNewWindow)
{
    CScene_Window::InitGui(lpNewWindow);
    lpX = GameGui_BindControl(lpWindow, L"x");
    lpTitle = GameGui_BindControl(lpWindow, L"title");
    lpScreenshot = GameGui_BindControl(lpWindow, L"screenshot");
    lpLocation = GameGui_BindControl(lpWindow, L"location");
    lpCancel = GameGui_BindControl(lpWindow, L"cancel");
    CG_Window* lp = GameGui_BindControl(lpWindow, L"list");
    lpList = lp && lp->GetType() == GuiType_List ? static_cast<CG_List*>(lp) : nullptr;
    if (lpList)
    {
        lpList->SetLineHeight(static_cast<float>(LineHeight));
        // This line has no entry behind it; it stands until FillLines clears the control.
        lpList->AddLine();
    }
    if (lpWindow)
        lpWindow->SetStyle(CGWS_CanChangeZ);
    return Res_Ok;
}

unsigned long CScene_SaveListWindow::GetSelectedEntry() const
{
    if (!lpList)
        return 0xFFFFFFFF;
    const unsigned long n = lpList->GetSelectedLine();
    // Both limits are needed because lines and entries can differ in number, as after InitGui or
    // Deactivate. Callers test for 0xFFFFFFFF before they index kList.
    return n < lpList->GetNumLines() && n < kList.GetNumItems() ? n : 0xFFFFFFFF;
}

void CScene_SaveListWindow::FillLines()
{
    if (!lpList)
        return;
    // Lines are added in the order of kList, which keeps line and entry numbers equal for
    // selection and drawing.
    lpList->ClearList(1);
    for (unsigned long i = 0; i < kList.GetNumItems(); ++i)
        if (CSys_String* lpLine = lpList->AddLine())
            lpLine->Write(L"[%s]", kList[i]->kThumbnail.Get());
}

const wchar_t* CScene_SaveListWindow::Text(const wchar_t* lpKey) const
{
    CSys_Language* lpLanguage = GetGuiRenderer() ? GetGuiRenderer()->GetLanguage() : nullptr;
    CSys_String* lpText = lpLanguage ? lpLanguage->GetText(lpKey) : nullptr;
    // A missing language or text falls back to the key itself, so the caller gets a printable
    // string for any valid key.
    return lpText && lpText->Get() ? lpText->Get() : lpKey;
}

// Gives 1 for a draw notification, whether or not something was drawn for it, and 0 for other
// messages, which the caller then handles itself.
int CScene_SaveListWindow::HandleRender(const SG_CommandNotify* lpRecord)
{
    if (!lpRecord || lpRecord->dwMessage != Message_Render)
        return 0;
    // The notification that follows the children is consumed without drawing; otherwise the rows
    // would be painted a second time, over the children.
    if (lpRecord->dwParam & GUIState_PostChildRender)
        return 1;
    if (lpList && lpRecord->control == lpList)
        RenderRows();
    else if (lpScreenshot && lpRecord->control == lpScreenshot)
        RenderScreenshot();
    return 1;
}

void CScene_SaveListWindow::RenderFramed(IDirect3DTexture9* lpPicture, float x, float y, float w, float h)
{
    SR* lpSR = GetGraphics() ? GetGraphics()->GetSpriteRenderer() : nullptr;
    CGraphics_Texture* lpWhite = hWhite;
    // Without the white texture nothing is drawn, not even the picture.
    if (!lpSR || !IsTextureReady(lpWhite))
        return;
    lpSR->SetTexture(lpWhite->GetTexture(), 0);
    lpSR->AddTexturedAlphaQuad(x, y, w, h, 0.0f, 0.0f, 1.0f, 1.0f, 0.0f, CMath_Color(0.0f, 0.0f, 0.0f, 0.0f));
    if (!lpPicture)
        return;
    lpSR->SetTexture(lpPicture, 0);
    // The picture is inset by one pixel on each side, so the quad below remains visible as a
    // border: a frame of 66 x 50 holds a picture of 64 x 48.
    lpSR->AddTexturedAlphaQuad(x + 1.0f, y + 1.0f, w - 2.0f, h - 2.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f,
                               CMath_Color(1.0f, 1.0f, 1.0f, 1.0f));
}

// Paints the visible rows in passes: backgrounds, difficulty icons, names, details, thumbnails.
// Grouping by texture and font means that each is set up once per pass; only the thumbnails switch
// the texture from row to row.
void CScene_SaveListWindow::RenderRows()
{
    SR* lpSR = GetGraphics() ? GetGraphics()->GetSpriteRenderer() : nullptr;
    if (!lpSR || !lpList)
        return;
    const float x = lpList->GetScreenX(), y = lpList->GetScreenY(), w = lpList->GetWidth(), h = lpList->GetHeight();
    lpList->SetClientLeftBorder(6.0f);
    lpList->SetClientRightBorder(1.0f);
    lpList->SetClientTopBorder(7.0f);
    lpList->SetClientBottomBorder(11.0f);
    const float fLine = lpList->GetLineHeight();
    if (fLine <= 0.0f)
        return;
    // Despite the getter's name the value is used as a scroll offset in pixels: it is divided by
    // the line height for the first row and subtracted from the row positions.
    const float fScroll = static_cast<float>(lpList->GetTopItemIndex());
    const unsigned long dwFirst = static_cast<unsigned long>(std::floor(fScroll / fLine));
    // One past the last row that is at least partly visible. With a height of 418, a scroll of 100
    // and lines of 70, the first row is 1 and the end is ceil(500 / 70) = 8, so rows 1 to 7 are
    // drawn if the list has that many. The 7 and 11 repeat the borders set above and must change
    // with them.
    const unsigned long dwEnd =
        std::min(lpList->GetNumLines(), static_cast<unsigned long>(std::ceil((h - 7.0f - 11.0f + fScroll) / fLine)));
    // The usable row width, without 29 pixels at the right edge and the side borders: a list 520
    // wide leaves 484.
    const float fInner = (w - 29.0f) - 6.0f - 1.0f;
    // Far outside the screen, so no row counts as hovered when there is no GUI to ask for the
    // mouse.
    float mx = -1.0e9f, my = -1.0e9f;
    if (GetGuiRenderer() && GetGuiRenderer()->GetGui())
        mx = GetGuiRenderer()->GetGui()->GetMouseX(), my = GetGuiRenderer()->GetGui()->GetMouseY();
    // The first visible row may start above the list: with y 100, scroll 100 and lines of 70, row
    // 1 starts at 82, and the clip rectangle, which begins at 105, cuts off its upper 23 pixels.
    auto Top = [&](unsigned long i) { return y + 5.0f + 7.0f - fScroll + static_cast<float>(i) * fLine; };
    auto Hover = [&](unsigned long i) { return mx >= x && mx < x + fInner && my >= Top(i) && my < Top(i) + fLine; };
    const unsigned long dwSelected = lpList->GetSelectedLine();
    const TRectangle<float> kClip(x, y + 5.0f, w - 29.0f, h - 12.0f);
    lpSR->BeginClipRect(kClip);
    CGraphics_Texture* lpGui = hGui;
    if (IsTextureReady(lpGui))
    {
        lpSR->SetTexture(lpGui->GetTexture(), 0);
        const float tw = static_cast<float>(lpGui->GetWidth()), th = static_cast<float>(lpGui->GetHeight());
        // Backgrounds need no entry and are drawn for lines alone; the later passes read kList and
        // therefore also stop at its end.
        for (unsigned long i = dwFirst; i < dwEnd; ++i)
        {
            CMath_Color c(0.3f, 0.3f, 0.3f, 1.0f);
            // Selection is tested before hover, so the selected row keeps its look under the
            // mouse; the text colours follow the same order.
            if (i == dwSelected)
                c = CMath_Color(0.75f, 0.75f, 0.75f, 1.0f);
            else if (Hover(i))
                c = CMath_Color(fHoverTint[0], fHoverTint[1], fHoverTint[2], 1.0f);
            // The cut is given as start and extent, both divided by the texture size, not as two
            // corners.
            lpSR->AddTexturedAlphaQuad(x + 5.0f, Top(i) + 1.0f, fInner - 5.0f, fLine - 1.0f, kRowCut[0] / tw,
                                       kRowCut[1] / th, kRowCut[2] / tw, kRowCut[3] / th, 1.0f, c);
        }
    }
    CGraphics_Texture* lpItems = hItems;
    if (IsTextureReady(lpItems))
    {
        lpSR->SetTexture(lpItems->GetTexture(), 0);
        const float tw = static_cast<float>(lpItems->GetWidth()), th = static_cast<float>(lpItems->GetHeight());
        for (unsigned long i = dwFirst; i < dwEnd && i < kList.GetNumItems(); ++i)
        {
            // Cells are 64 pixels square, 32 to a row. Difficulty 2 gives cell 950, which is
            // column 22 in row 29, so the icon starts at pixel 1408, 1856.
            const unsigned long n = kDifficultyCell + static_cast<unsigned long>(kList[i]->iDifficulty);
            lpSR->AddTexturedAlphaQuad(x + fInner - 50.0f, Top(i) + 10.0f, fLine - 20.0f, fLine - 20.0f,
                                       static_cast<float>(n % 32) * 64.0f / tw, static_cast<float>(n / 32) * 64.0f / th,
                                       64.0f / tw, 64.0f / th, 1.0f, CMath_Color(1.0f, 1.0f, 1.0f, 1.0f));
        }
    }
    auto Colour = [&](unsigned long i) { return i == dwSelected ? kTextSelected : (Hover(i) ? kTextHover : kTextPlain); };
    CGraphics_Font* lpNames = hNameFont;
    if (lpNames && lpNames->Begin() == Res_Ok)
    {
        // The kerning is a setting of the font object and outlives this call, so the old value is
        // put back before End.
        const int k = lpNames->GetKerning();
        lpNames->SetKerning(-2);
        for (unsigned long i = dwFirst; i < dwEnd && i < kList.GetNumItems(); ++i)
        {
            SFontData d;
            d.dwFlags = FDF_Left | FDF_Top;
            d.Color = Colour(i);
            lpNames->RenderAligned(x + 78.0f, Top(i) + 12.0f, fInner - 30.0f, fLine, &d, kList[i]->kName.Get());
        }
        lpNames->SetKerning(k);
        lpNames->End();
    }
    CGraphics_Font* lpDetails = hDetailFont;
    if (lpDetails && lpDetails->Begin() == Res_Ok)
    {
        const int k = lpDetails->GetKerning();
        lpDetails->SetKerning(-2);
        for (unsigned long i = dwFirst; i < dwEnd && i < kList.GetNumItems(); ++i)
        {
            const SSaveGame* e = kList[i];
            // The new-save entry has no character to describe, and its level of -1 would be
            // printed as 4294967295 by the unsigned format.
            if (bSkipNewSaveDetails && e->iLevel == -1)
                continue;
            wchar_t szLine[512];
            SFontData d;
            d.dwFlags = FDF_Left | FDF_Top;
            d.Color = Colour(i);
            _snwprintf(szLine, 511, L"%s, %s %u", e->kCharacterName.Get(), Text(kLevelText),
                       static_cast<unsigned>(e->iLevel));
            // _snwprintf writes no terminator when the text is cut at the given count, so the last
            // element is set by hand.
            szLine[511] = 0;
            lpDetails->Render(x + 78.0f, Top(i) + 35.0f, &d, szLine);
            // Numbers are printed without leading zeros: 5 March 2009, 9:07:02 appears as
            // "5.3.2009, 9:7:2".
            _snwprintf(szLine, 511, L"%u.%u.%u, %u:%u:%u", unsigned(e->dwDate[0]), unsigned(e->dwDate[1]),
                       unsigned(e->dwDate[2]), unsigned(e->dwTime[0]), unsigned(e->dwTime[1]), unsigned(e->dwTime[2]));
            szLine[511] = 0;
            d.dwFlags = FDF_Right | FDF_Top;
            // The cut decides where the right-aligned date ends: with the default 80 that is x +
            // fInner - 60, ten pixels before the difficulty icon.
            lpDetails->RenderAligned(x + 20.0f, Top(i) + 35.0f, fInner - fDetailsCut, fLine, &d, szLine);
        }
        lpDetails->SetKerning(k);
        lpDetails->End();
    }
    for (unsigned long i = dwFirst; i < dwEnd && i < kList.GetNumItems(); ++i)
    {
        CGraphics_Texture* lpThumb = kList[i]->hThumbnail;
        if (!lpThumb || !lpThumb->GetTexture())
            continue;
        // Thumbnails are framed at 4:3 and leave ten pixels free above and below: a line of 70
        // gives a height of 50 and a width of 66.
        const float fH = fLine - 20.0f;
        RenderFramed(lpThumb->GetTexture(), x + 13.0f, Top(i) + 10.0f, std::floor(fH * 4.0f / 3.0f), fH);
    }
    // Must stay paired with BeginClipRect; the early returns all lie before that call, so add none
    // in between.
    lpSR->EndClipRect();
}

// ---------------------------------------------------------------------------
// The load window
// ---------------------------------------------------------------------------
CScene_LoadGame::CScene_LoadGame() : lpLoad(nullptr) {}

Result CScene_LoadGame::InitGui(CG_Window* lpNewWindow)
{
    CScene_SaveListWindow::InitGui(lpNewWindow);
    lpLoad = GameGui_BindControl(lpWindow, L"load");
    return Res_Ok;
}

Result CScene_LoadGame::Activate(DWORD dwParam, void* lpData)
{
    // The selection is set to the first line, which holds the newest save after the refresh.
    if (lpList)
        lpList->SetSelectedLine(0);
    RefreshList();
    // Has to follow RefreshList, which drops the shown picture and replaces the entries it is
    // taken from.
    UpdateScreenshot();
    return CScene_Window::Activate(dwParam, lpData);
}

Result CScene_LoadGame::RefreshList()
{
    BuildSaveGameList(&kList, GetStreamer(), GetGraphics());
    // The old picture is released here, so that an empty new list does not leave the screenshot of
    // an earlier one on display.
    hShown.Destroy();
    FillLines();
    return Res_Ok;
}

Result CScene_LoadGame::UpdateScreenshot()
{
    const unsigned long n = GetSelectedEntry();
    // Without a selected entry the picture shown so far stays.
    if (n != 0xFFFFFFFF)
        hShown = kList[n]->hThumbnail;
    return Res_Ok;
}

void CScene_LoadGame::Load()
{
    const unsigned long n = GetSelectedEntry();
    // The message carries a pointer to the entry's own path text. The text goes away when
    // Deactivate or a refresh empties the list, so a receiver that needs it longer has to copy it
    // first.
    if (n != 0xFFFFFFFF)
        SendMessageToParent(Code_Load, 0, const_cast<wchar_t*>(kList[n]->kPath.Get()));
}

void CScene_LoadGame::RenderScreenshot()
{
    // A thumbnail handle that is valid but has no texture yet draws just the empty frame.
    if (lpScreenshot && hShown.IsValid())
        RenderFramed(hShown->GetTexture(), lpScreenshot->GetScreenX(), lpScreenshot->GetScreenY(), lpScreenshot->GetWidth(),
                     lpScreenshot->GetHeight());
}

GuiResult CScene_LoadGame::GuiMessageCallback(CG_Window*, CG_Window*, unsigned long dwMessage,
                                              unsigned long, void* lpData)
{
    const SG_CommandNotify* lpRecord = GameGui_CopiedRecord(dwMessage, lpData);
    if (!lpRecord)
        return Unprocessed;
    // Drawing is dealt with first, so the code below sees only input and change notifications.
    if (HandleRender(lpRecord))
        return Processed;
    CG_Window* lpFrom = lpRecord->control;
    if (lpRecord->dwMessage == Message_Clicked && lpFrom)
    {
        // The window does not hide itself; closing is left to the parent that receives the code.
        if (lpFrom == lpX || lpFrom == lpCancel)
            SendMessageToParent(Code_Close, 0, nullptr);
        else if (lpFrom == lpLoad)
            Load();
        // Clicks on the list end here as well: the screenshot follows the list's change
        // notification, not the click.
        return Processed;
    }
    if (lpList && lpFrom == lpList)
    {
        if (lpRecord->dwMessage == Message_DataChanged)
            UpdateScreenshot();
        else if (GameGui_NotifiedMouseMessage(lpRecord) == Message_LButtonDblClk)
            Load();
    }
    return Processed;
}
