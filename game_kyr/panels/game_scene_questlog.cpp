// Sections: the quest record; resources and binding; messages; the list and
// the description; drawing.
#include "game_scene_questlog.h"

#include "game_gui_controls.h"

#include "game_kyr_client_gameclient.h"

#include "ulmex_kyr_database_creaturedata.h"
#include "ulmex_kyr_database_playerdata.h"
#include "ulmex_kyr_world.h"

#include "core_file_parser.h"
#include "core_file_saver.h"
#include "core_ggui_list.h"
#include "core_ggui_renderer.h"
#include "core_ggui_system.h"
#include "core_ggui_window.h"
#include "core_graphics_font.h"
#include "core_graphics_spriterenderer.h"
#include "core_graphics_system.h"
#include "core_graphics_texture.h"
#include "core_system_language.h"
#include "core_templates_graph.h"

#include <algorithm>
#include <cmath>
#include <cwchar>

namespace
{
// Sorts the player's quests by state into a list and shows the chosen one's text in a second list.
// The player data gives the states and the language texts give the words. RefreshQuestList fills
// the rows for the view in dwView and stores the quest number with each row. RefreshDescription
// reads that number back from the selected row and lays out kDescription. RenderQuestList, started
// by the quest list's render message, draws both lists. Create has to load the font and InitGui
// has to bind the controls before text can be laid out or drawn.
const wchar_t* const kLayouts[4] = {L"gamedata\\kyr\\guielements\\panels\\quest_active_button.guielement",
                                    L"gamedata\\kyr\\guielements\\panels\\quest_completed_button.guielement",
                                    L"gamedata\\kyr\\guielements\\panels\\quest_not_completed_button.guielement",
                                    L"gamedata\\kyr\\guielements\\panels\\quest_available_button.guielement"};
// The order must follow the View_ constants and kLayouts: the index of the clicked control becomes
// dwView, which is compared with the result of GetStateLayout.
const wchar_t* const kViewNames[CScene_QuestLog::NumViews] = {L"sort_active", L"sort_solved", L"sort_failed",
                                                               L"sort_available"};

// The rest of a line after its keyword.
const wchar_t* Rest(const wchar_t* lpLine, const wchar_t* lpKeyword) { return lpLine + wcslen(lpKeyword); }

// A language text, or null when the language lacks it.
const wchar_t* Text(CG_Renderer* r, const std::wstring& kKey)
{
    CSys_Language* lpLanguage = r ? r->GetLanguage() : nullptr;
    CSys_String* s = lpLanguage ? lpLanguage->GetText(kKey.c_str()) : nullptr;
    return s && s->Get() ? s->Get() : nullptr;
}
} // namespace

// ---- The quest record ----------------------------------------------------------------

Result CQuestData::Load(CFile_Parser* lpParser, CFile_IOCallback*)
{
    // The text is built by appending, so a record that is loaded twice would keep its old text
    // without this. Fields with no line in the block stay empty.
    kGiver.Clear();
    kLocation.Clear();
    kTitle.Clear();
    kText.Clear();
    kOneLineDescription.Clear();
    kText += L"<newline>";
    if (!lpParser)
        return Res_Ok;
    wchar_t szLine[Parser_LineSize];
    // Any result other than Res_Ok ends the loop, so the end of the block and a read error both
    // finish with what was read so far.
    while (lpParser->GetBlockLine(szLine) == Res_Ok)
    {
        // Rest skips just the keyword's length from the start of the line, so a blank after the
        // colon stays in the value. The text goes through "%s" so that a percent sign in it is not
        // taken as a format.
        if (RecognizeWord(L"quest_title:", szLine))
            kTitle.Write(L"%s", Rest(szLine, L"quest_title:"));
        else if (RecognizeWord(L"quest_giver:", szLine))
            kGiver.Write(L"%s", Rest(szLine, L"quest_giver:"));
        else if (RecognizeWord(L"quest_location:", szLine))
            kLocation.Write(L"%s", Rest(szLine, L"quest_location:"));
        else if (RecognizeWord(L"addtext:", szLine))
        {
            // Several lines build one text, and the blank keeps their words apart: "addtext:Go"
            // and "addtext:north" append "Go north ".
            kText += Rest(szLine, L"addtext:");
            kText += L" ";
        }
        else if (RecognizeWord(L"onelinedescription:", szLine))
            kOneLineDescription.Write(L"%s", Rest(szLine, L"onelinedescription:"));
    }
    return Res_Ok;
}

Result CQuestData::Save(CFile_Saver* lpSaver)
{
    if (!lpSaver || lpSaver->StartBlock() != Res_Ok)
        return Res_Error;
    // Reached only when StartBlock succeeded, which keeps the two calls paired.
    lpSaver->EndBlock();
    return Res_Ok;
}

// ---- Resources and binding -------------------------------------------------------

unsigned long CScene_QuestLog::GetStateLayout(int bActivated, int bSolved, int bFailed)
{
    // The order of the tests decides when several flags are set: (1, 1, 0) gives 0, (0, 1, 1)
    // gives 1 and (0, 0, 0) gives 3. Only the value 1 counts as set. The result is both a layout
    // index and a view number, so a quest falls in exactly one view.
    return bActivated == 1 ? 0 : bSolved == 1 ? 1 : bFailed == 1 ? 2 : 3;
}

std::wstring CScene_QuestLog::QuestKey(unsigned long dwQuest, const wchar_t* lpField)
{
    wchar_t sz[128];
    _snwprintf(sz, 127, L"game\\game_ex\\quests\\quest_%u\\", static_cast<unsigned>(dwQuest));
    // _snwprintf writes no terminator when the output fills the count, so the last element is set
    // by hand. Quest 12 with "title" gives "game\game_ex\quests\quest_12\title".
    sz[127] = 0;
    return std::wstring(sz) + lpField;
}

// The control pointers stay null until InitGui, and the refresh and draw methods test for that.
// The record array belongs to this object and is freed by the destructor. 0xFFFFFFFF in
// dwLastRowLayout means that no row has been drawn yet.
CScene_QuestLog::CScene_QuestLog()
    : lpQuestList(nullptr), lpDescriptionList(nullptr), lpClose(nullptr), lpGiver(nullptr), lpLocation(nullptr),
      lpTitle(nullptr), lpViews{}, lpRecords(new CQuestData[NumRecords]), dwView(View_Active),
      dwLastRowLayout(0xFFFFFFFF)
{
}

CScene_QuestLog::~CScene_QuestLog() { delete[] lpRecords; }

Result CScene_QuestLog::Create()
{
    // Without graphics or a renderer the matching part is skipped and the result is still Res_Ok.
    // The handles then stay empty, which the drawing code checks before it uses them.
    if (auto* lpTextures = GetGraphics() ? GetGraphics()->GetTextureManager() : nullptr)
        lpTextures->CreateResource(hGuiTexture, L">textures\\kyr\\gui.dds", 0, 3);
    if (auto* lpFonts = GetGraphics() ? GetGraphics()->GetFontManager() : nullptr)
    {
        lpFonts->CreateResource(hFont, L">fonts\\minion_12.txt", 0, 3);
        // This kerning is a setting of the font object itself, used for the row titles;
        // RefreshDescription changes it for a moment and must put it back.
        if (CGraphics_Font* f = hFont)
            f->SetKerning(-2);
    }
    if (CG_Renderer* r = GetGuiRenderer())
        for (unsigned long i = 0; i < 4; ++i)
            r->CreateResource(hLayouts[i], kLayouts[i], 0);
    return Res_Ok;
}

Result CScene_QuestLog::Destroy()
{
    for (CG_RendererLayoutHandle& h : hLayouts)
        h.Destroy();
    // The laid-out text goes before the font it was created with. The empty handles assigned below
    // make later tests of hFont and hGuiTexture take their null path.
    kDescription.Destroy();
    hFont = FontRef();
    hGuiTexture = TextureRef();
    return CScene_GameWindow::Destroy();
}

Result CScene_QuestLog::InitGui(CG_Window* lpNewWindow)
{
    // The base class must have the new window before FindControl can search it for the controls.
    CScene_GameWindow::InitGui(lpNewWindow);
    lpClose = FindControl<CG_Window>(L"x");
    lpGiver = FindControl<CG_Button>(L"character_name");
    lpLocation = FindControl<CG_Button>(L"location");
    lpTitle = FindControl<CG_Button>(L"quest_title");
    for (unsigned long v = 0; v < NumViews; ++v)
        lpViews[v] = FindControl<CG_Window>(kViewNames[v]);
    lpQuestList = FindControl<CG_List>(L"questlist");
    lpDescriptionList = FindControl<CG_List>(L"description");
    for (CG_Button* b : {lpGiver, lpLocation, lpTitle})
        GameGui_SetCaption(b, L"");
    if (lpQuestList)
        lpQuestList->SetLineHeight(static_cast<float>(ListLineHeight));
    if (lpDescriptionList)
    {
        // This list carries a single line that is never given text. RefreshDescription sets the
        // line's height to that of the laid-out description, so the list's scroll position can
        // move the drawn text. The height set here is only a starting value.
        lpDescriptionList->ClearList(1);
        lpDescriptionList->SetLineHeight(static_cast<float>(DescriptionLineHeight));
        lpDescriptionList->AddLine();
    }
    return Res_Ok;
}

Result CScene_QuestLog::Activate(DWORD, void*)
{
    if (lpWindow)
        lpWindow->SetWindowState(CG_Window::State_Showing);
    // Quest states may have changed while the window was closed, so the rows are rebuilt at each
    // opening. The list comes first because the description is read from its selected row.
    RefreshQuestList();
    RefreshDescription();
    return Res_Ok;
}

Result CScene_QuestLog::Deactivate(DWORD, void*)
{
    if (lpWindow)
        lpWindow->SetWindowState(CG_Window::State_Hiding);
    return Res_Ok;
}

// ---- Messages ----------------------------------------------------------------------------

GuiResult CScene_QuestLog::GuiMessageCallback(CG_Window*, CG_Window* lpControl, unsigned long dwMessage,
                                              unsigned long, void* lpData)
{
    // A click that arrives directly is answered with Processed whichever control it names; the
    // view buttons are handled only through the copied record below.
    if (dwMessage == Message_Clicked)
    {
        if (lpControl && lpControl == lpClose && lpWindow)
            lpWindow->SetWindowState(CG_Window::State_Hiding);
        return Processed;
    }
    const SG_CommandNotify* k = GameGui_CopiedRecord(dwMessage, lpData);
    if (!k || !k->control)
        return Unprocessed;
    if (k->dwMessage == Message_Clicked)
    {
        if (k->control == lpClose && lpWindow)
            lpWindow->SetWindowState(CG_Window::State_Hiding);
        for (unsigned long v = 0; v < NumViews; ++v)
            if (k->control == lpViews[v])
            {
                dwView = v;
                // The selection is a line number, and after the refill the same number could stand
                // for another quest, so it is dropped first.
                if (lpQuestList)
                    lpQuestList->ClearSelection();
                RefreshQuestList();
            }
        return Unprocessed;
    }
    if (k->dwMessage == Message_DataChanged && k->control == lpQuestList)
    {
        RefreshDescription();
        return Unprocessed;
    }
    if (k->dwMessage == Message_Render && k->control == lpQuestList)
    {
        // The list's render message can carry the post-child bit; drawing only without it keeps
        // the rows from being drawn again in that pass. Both cases return Processed.
        if (!(k->dwParam & GUIState_PostChildRender))
            RenderQuestList();
        return Processed;
    }
    // Nothing is drawn here because RenderQuestList also draws the description.
    if (k->dwMessage == Message_Render && k->control == lpDescriptionList)
        return Processed;
    return Unprocessed;
}

// ---- The list and the description --------------------------------------------------

Result CScene_QuestLog::RefreshQuestList()
{
    CKyrClient_Client* c = GetClient();
    CDataBase_PlayerData* p = c ? c->GetWorld()->GetPlayerData() : nullptr;
    if (!lpQuestList || !p)
        return Res_Error;
    lpQuestList->ClearList(1);
    CG_Renderer* r = GetGuiRenderer();
    unsigned long dwAdded = 0;
    // Quests are tried in rising number and only added rows count towards the limit. If quests 0
    // to 14 all fit the view and have titles, 0 to 9 are listed.
    for (unsigned long q = 0; q < NumQuests && dwAdded < MaxListed; ++q)
    {
        const unsigned long s = GetStateLayout(p->IsQuestActivated(q), p->IsQuestSolved(q), p->IsQuestFailed(q));
        if (s != dwView)
            continue;
        const wchar_t* t = Text(r, QuestKey(q, L"title"));
        if (!t || t[0] == L'~')
            continue;
        CSys_String* lpLine = lpQuestList->AddLine();
        if (!lpLine)
            break;
        lpLine->Write(L"%s", t);
        // Row and quest numbers differ as soon as a quest is skipped: if only 3 and 7 fit the
        // view, rows 0 and 1 store 3 and 7. The description and the drawing both depend on this
        // value.
        lpQuestList->SetLineDwordData(lpQuestList->GetNumLines() - 1, q);
        ++dwAdded;
    }
    return Res_Ok;
}

Result CScene_QuestLog::RefreshDescription()
{
    CDataBase_CreatureData* d = GetPlayerData();
    if (!d)
        return Res_Error;
    // Emptied before the remaining checks, so an early return leaves no captions of the previous
    // quest behind.
    for (CG_Button* b : {lpGiver, lpLocation, lpTitle})
        GameGui_SetCaption(b, L"");
    CGraphics_Font* lpFont = hFont;
    if (!lpQuestList || !lpDescriptionList || !lpFont)
        return Res_Error;
    const unsigned long dwLine = lpQuestList->GetSelectedLine();
    // The stored number is read only for a row that exists. Otherwise NumQuests, one past the last
    // quest, stands for "no quest" and is caught below.
    const unsigned long q = dwLine < lpQuestList->GetNumLines() ? lpQuestList->GetLineDwordData(dwLine) : NumQuests;
    kDescriptionString.Clear();
    if (q >= NumQuests)
    {
        // Having no selection is a normal state: the old layout is dropped and the result is
        // Res_Ok.
        kDescription.Destroy();
        return Res_Ok;
    }
    CG_Renderer* r = GetGuiRenderer();
    auto Field = [&](const wchar_t* f) {
        // A missing text becomes an empty string, so the captions and the appends below get a
        // valid pointer for every field.
        const wchar_t* t = Text(r, QuestKey(q, f));
        return t ? t : L"";
    };
    const wchar_t* lpGiverText = Field(L"giver");
    const wchar_t* lpLocationText = Field(L"location");
    const wchar_t* lpTitleText = Field(L"title");
    const wchar_t* lpText = Field(d->cGender == 1 ? L"description_female" : L"description");
    GameGui_SetCaption(lpGiver, lpGiverText);
    GameGui_SetCaption(lpLocation, lpLocationText);
    GameGui_SetCaption(lpTitle, lpTitleText);
    // The title is coloured and the colour reset after it, then giver and location follow in
    // brackets, as in "(Miller, Old Mill)". The pieces are appended in this order, so the string
    // must have been cleared above.
    for (const wchar_t* s : {L" <color:#FF40FF40>", lpTitleText, L" <reset>", L" <newline><newline> ", L"(",
                             lpGiverText, L", ", lpLocationText, L") <newline><newline> "})
        kDescriptionString += s;
    // The test is on the view, not on the quest's present state.
    if (dwView != View_Available)
    {
        kDescriptionString += lpText;
        kDescriptionString += L" <newline><newline> ";
    }
    SFormattedTextData kData;
    kData.dwFlags = 2;
    // No borders are needed in the layout, since RenderQuestList adds the offsets from the list's
    // corner when it draws.
    kData.fBorderLeft = kData.fBorderRight = kData.fBorderTop = kData.fBorderBottom = 0.0f;
    kData.fLineSpacing = kData.fIndent = 0.0f;
    kData.dwIndentLines = 1;
    // The description is laid out at kerning -1, but the row titles share this font object, so the
    // former value is restored right after Create. Without that the titles would change their
    // spacing once a quest was chosen.
    const int iKerning = lpFont->GetKerning();
    lpFont->SetKerning(-1);
    // The height of 1 is only a start; the real height is read back from GetRect. In a list 400
    // wide, lines wrap at 345. Drawn 20 from the left they end at 365, inside the clip width of
    // 370.
    kDescription.Create(lpFont, TRectangle<float>(0.0f, 0.0f, lpDescriptionList->GetWidth() - 55.0f, 1.0f), &kData,
                        kDescriptionString.Get() ? kDescriptionString.Get() : L"");
    lpFont->SetKerning(iKerning);
    // The list's only line gets the height of the whole text, and Resize follows so that the list
    // works with the new height.
    lpDescriptionList->SetLineHeight(kDescription.GetRect().height);
    lpDescriptionList->Resize();
    return Res_Ok;
}

// ---- Drawing -------------------------------------------------------------------------------

Result CScene_QuestLog::RenderQuestList()
{
    CGraphics_SpriteRenderer* lpSR = GetGraphics() ? GetGraphics()->GetSpriteRenderer() : nullptr;
    CKyrClient_Client* c = GetClient();
    CDataBase_PlayerData* p = c ? c->GetWorld()->GetPlayerData() : nullptr;
    CG_Renderer* r = GetGuiRenderer();
    CG_List* L = lpQuestList;
    if (!lpSR || !L || !p || !r)
        return Res_Error;
    lpSR->SetColor(CMath_Color(1.0f, 1.0f, 1.0f, 1.0f));
    const float f = GetInheritedFade(lpWindow);
    // The same four borders return as plain numbers in the row arithmetic below (6 and 30 across,
    // 7 and 11 down), so change them together.
    L->SetClientLeftBorder(6.0f);
    L->SetClientRightBorder(30.0f);
    L->SetClientTopBorder(7.0f);
    L->SetClientBottomBorder(11.0f);
    const TRectangle<float> A(L->GetScreenX(), L->GetScreenY() + 5.0f, L->GetWidth() - 30.0f, L->GetHeight() - 12.0f);
    const float t = L->GetLineHeight();
    // Must come before the divisions by the line height.
    if (t <= 0.0f)
        return Res_Error;
    const float s = static_cast<float>(L->GetTopItemIndex());
    // The scroll offset is in the same units as the line height. With height 288, offset 40 and
    // lines of 27, the first row is floor(40 / 27) = 1 and the end is ceil(310 / 27) = 12, cut to
    // the number of lines. Rounding outwards keeps rows that are only partly visible. A negative
    // end is replaced by 0 before the conversion to unsigned.
    const unsigned long dwFirst = static_cast<unsigned long>(std::floor(s / t));
    const float fEnd = std::ceil((L->GetHeight() - 7.0f - 11.0f + s) / t);
    const unsigned long dwEnd = std::min(fEnd > 0.0f ? static_cast<unsigned long>(fEnd) : 0ul, L->GetNumLines());
    const float x = A.x + L->GetClientX(), w = A.width - 6.0f - 30.0f;
    // With A.y = 105, offset 40 and lines of 27, row 1 starts at 99, so the clip rectangle cuts
    // off its top 6 units.
    auto Y = [&](unsigned long i) { return 7.0f + A.y - s + t * static_cast<float>(i); };
    SetWindowDrawStates(*lpSR);
    // A failure returns before anything needs undoing. After this there is no return until
    // EndClipRect, and a new one would have to close the clip itself.
    if (lpSR->BeginClipRect(A) != Res_Ok)
        return Res_Error;
    CGraphics_Texture* lpGui = hGuiTexture;
    for (unsigned long i = dwFirst; i < dwEnd; ++i)
    {
        oRow.SetPosition(x, Y(i), 64.0f, 32.0f);
        if (lpGui && lpGui->GetTexture())
            lpSR->SetTexture(lpGui->GetTexture(), 0);
        const unsigned long q = L->GetLineDwordData(i);
        // The state is read afresh for each draw, so a quest that changed since the last refresh
        // shows its new layout while it is still listed under the old view.
        dwLastRowLayout = GetStateLayout(p->IsQuestActivated(q), p->IsQuestSolved(q), p->IsQuestFailed(q));
        TRectangle<float> kRow(x, Y(i), w, t);
        if (!hLayouts[dwLastRowLayout].IsEmpty())
            r->RenderLayout(hLayouts[dwLastRowLayout], kRow, f, 0, L"", &oRow);
    }
    // Without a GUI the mouse stays far outside every row, so the hover test below fails.
    float mx = -1.0e9f, my = -1.0e9f;
    if (r->GetGui())
        mx = r->GetGui()->GetMouseX(), my = r->GetGui()->GetMouseY();
    const unsigned long dwSelected = L->GetSelectedLine();
    CGraphics_Font* lpFont = hFont;
    if (lpFont && lpFont->Begin() == Res_Ok)
    {
        for (unsigned long i = dwFirst; i < dwEnd; ++i)
        {
            SFontData d;
            d.bRender = 1;
            d.dwFlags = 3;
            // Selection wins over hover. The hover bounds are strict, so a mouse exactly on the
            // line between two rows lights neither.
            if (i == dwSelected)
                d.Color = CMath_Color(1.0f, 0.5f, 0.0f, f);
            else if (A.x < mx && mx < A.x + A.width && Y(i) < my && my < Y(i) + t)
                d.Color = CMath_Color(1.0f, 0.9f, 0.8f, f);
            else
                d.Color = CMath_Color(1.0f, 1.0f, 1.0f, f);
            // The title is inset by 30 on both sides of the row, hence the 60 taken from the
            // width.
            lpFont->RenderAligned(x + 30.0f, Y(i) + 8.0f, w - 60.0f, t, &d, L->GetLine(i));
        }
        lpFont->End();
    }
    lpSR->EndClipRect();
    CG_List* D = lpDescriptionList;
    // Needs a valid selected row, so a layout left over from an earlier choice is not drawn once
    // the selection is gone.
    if (dwSelected < L->GetNumLines() && D && lpFont)
    {
        const TRectangle<float> B(D->GetScreenX(), D->GetScreenY() + 5.0f, D->GetWidth() - 30.0f,
                                  D->GetHeight() - 12.0f);
        if (lpSR->BeginClipRect(B) == Res_Ok)
        {
            lpSR->SetRenderState(CGraphics_SpriteRenderer::RDS_ZWrite, 0);
            lpSR->SetRenderState(CGraphics_SpriteRenderer::RDS_AlphaBlend, 1);
            lpSR->SetRenderState(CGraphics_SpriteRenderer::RDS_BlendMode, 1);
            if (lpFont->Begin() == Res_Ok)
            {
                // Subtracting the scroll position moves the text up as the list scrolls: at 50, it
                // starts 43 above the list's top edge and the clip hides that part.
                lpFont->RenderFormattedTextFaded(D->GetScreenX() + 20.0f,
                                                 D->GetScreenY() - static_cast<float>(D->GetTopItemIndex()) + 7.0f,
                                                 &kDescription, 0.4f * f, 0);
                lpFont->End();
            }
            lpSR->EndClipRect();
        }
    }
    return Res_Ok;
}
