// Sections: texts and rules; resources and binding; messages; the table of
// contents; the creature page.
#include "game_scene_bestiary.h"

#include "game_gui_controls.h"
#include "game_log.h"
#include "game_panel_list.h"
#include "game_systemdata_client.h"

#include "game_kyr_client_gameclient.h"

#include "ulmex_kyr_database_creature.h"
#include "ulmex_kyr_database_creaturedata.h"
#include "ulmex_kyr_database_creaturemanager.h"
#include "ulmex_kyr_database_playerdata.h"
#include "ulmex_kyr_world.h"

#include "core_ggui_list.h"
#include "core_ggui_renderer.h"
#include "core_ggui_window.h"
#include "core_graphics_font.h"
#include "core_graphics_formattedtext.h"
#include "core_graphics_spriterenderer.h"
#include "core_graphics_system.h"
#include "core_graphics_texture.h"
#include "core_system_keys.h"

#include <cstdio>
#include <cwchar>

// ---- Texts and rules -----------------------------------------------------------------------

namespace
{
// The position is the text's index, so the order must match the enumeration: the 24 statistic
// labels, then eight types, five sizes and the back link.
const wchar_t* const kTextKeys[CScene_Bestiary::NumTexts] = {
    L"game_bestiary_level", L"game_bestiary_experience", L"game_bestiary_strength", L"game_bestiary_dexterity",
    L"game_bestiary_vitality", L"game_bestiary_intelligence", L"game_bestiary_charisma", L"game_bestiary_health",
    L"game_bestiary_faith", L"game_bestiary_type", L"game_bestiary_size", L"game_bestiary_attack",
    L"game_bestiary_armor", L"game_bestiary_defense", L"game_bestiary_damage", L"game_bestiary_attackspeed",
    L"game_bestiary_movementspeed", L"game_bestiary_coldresistance", L"game_bestiary_fireresistance",
    L"game_bestiary_electricityresistance", L"game_bestiary_acidresistance", L"game_bestiary_poisonresistance",
    L"game_bestiary_diseaseresistance", L"game_bestiary_magicresistance", L"game_bestiary_type_humanoid",
    L"game_bestiary_type_animal", L"game_bestiary_type_elemental", L"game_bestiary_type_reptile",
    L"game_bestiary_type_arachnid", L"game_bestiary_type_ancient_beast", L"game_bestiary_type_insect",
    L"game_bestiary_type_undead", L"game_bestiary_size_tiny", L"game_bestiary_size_small",
    L"game_bestiary_size_normal", L"game_bestiary_size_big", L"game_bestiary_size_very_big",
    L"legendaryitems\\back_line"};

// Reveal offsets of the 24 statistics in label order (the level has none).
const unsigned long kNoOffset = 0xFFFFFFFF;
// The 23 offsets are the numbers 0 to 22, each used once. The thresholds of one creature are
// therefore 3, 5, 7 and so on up to 47 kills, one statistic at each, as long as the sum with the
// seed does not wrap.
const unsigned long kOffsets[CScene_Bestiary::NumStatLabels] = {
    kNoOffset, 4, 19, 17, 16, 5, 6, 12, 21, 3, 22, 11, 13, 9, 1, 8, 18, 15, 14, 7, 10, 0, 2, 20};

const CMath_Color kTextColour(206.0f / 255.0f, 194.0f / 255.0f, 172.0f / 255.0f, 1.0f);
const CMath_Color kHoverColour(1.0f, 97.0f / 255.0f, 86.0f / 255.0f, 1.0f);

float PageFade(const CG_Window* w)
{
    return CScene_GameWindow::GetStateFade(w ? w->GetInherited() : nullptr);
}
} // namespace

// One flag shared by every instance of the scene. A click on the back link sets it, and the list's
// next render message acts on it and clears it.
int& CScene_Bestiary::BackRequested()
{
    static int b = 0;
    return b;
}

// Adds 3 times the position and 7 times the character code, wrapping at 32 bits. "AB" gives 455 +
// (3 + 462) = 920, and a null or empty path gives 0. The case of letters counts, so a different
// spelling of the same path changes which statistics show first.
unsigned long CScene_Bestiary::ComputeSeed(const wchar_t* lpPath)
{
    uint32_t s = 0;
    for (uint32_t i = 0; lpPath && lpPath[i]; ++i)
        s += 3u * i + 7u * static_cast<uint16_t>(lpPath[i]);
    return s;
}

int CScene_Bestiary::IsRevealed(unsigned long dwSeed, unsigned long k, unsigned long dwKills)
{
    if (k == kNoOffset)
        return 1;
    // With seed 920 and offset 4 the remainder of 924 by 23 is 4, so the statistic shows from 4 *
    // 2 + 3 = 11 kills on.
    return dwKills >= ((static_cast<uint32_t>(dwSeed) + static_cast<uint32_t>(k)) % 23u) * 2u + 3u;
}

// Accepts only relative paths that end in ".creature", in any letter case. A colon or two dots in
// a row rule a path out wherever they stand, even inside a file name.
int CScene_Bestiary::IsCreaturePathAllowed(const wchar_t* p)
{
    if (!p || !*p || p[0] == L'\\' || p[0] == L'/' || p[0] == L'>' || wcschr(p, L':') || wcsstr(p, L".."))
        return 0;
    const size_t n = wcslen(p), e = wcslen(L".creature");
    // The strict comparison refuses a path that is nothing but the extension.
    return n > e && _wcsicmp(p + n - e, L".creature") == 0;
}

// Setting 0 halves the health, 2 gives 150 percent and 3 gives 250 percent; any other setting
// leaves it unchanged. Fractions are cut off, so 75 becomes 37 at setting 0, and a result of 0 is
// raised to 1.
unsigned long CScene_Bestiary::ScaleHealth(unsigned long h, unsigned long s)
{
    const unsigned long v = s == 0 ? h * 50 / 100 : s == 2 ? h * 150 / 100 : s == 3 ? h * 250 / 100 : h;
    return v ? v : 1;
}

// The same scheme with 75, 125 and 150 percent: 10 becomes 7 at setting 0 and 12 at setting 2.
unsigned long CScene_Bestiary::ScaleFaith(unsigned long f, unsigned long s)
{
    const unsigned long v = s == 0 ? f * 75 / 100 : s == 2 ? f * 125 / 100 : s == 3 ? f * 150 / 100 : f;
    return v ? v : 1;
}

// ---- Resources and binding -------------------------------------------------------

CScene_Bestiary::CScene_Bestiary()
    : lpClose(nullptr), lpList(nullptr), lpBackLink(new CGraphics_FormattedText), dwPage(Page_Contents),
      dwSeed(0), dwKills(0)
{
    // Gives each text a valid empty string, so GetText's users do not meet an unset pointer before
    // Create has run.
    for (const wchar_t*& t : lpTexts)
        t = L"";
    // Room for 1024 lines, then steps of 128.
    kContents.SetGrowStep(1024);
    // This entry exists only to make the array allocate at the large step. Reset drops it again
    // before the small step is set.
    kContents.Add();
    kContents.Reset();
    kContents.SetGrowStep(128);
}

// The link object lives from constructor to destructor. Destroy empties it but does not delete it,
// so the pointer stays valid in between.
CScene_Bestiary::~CScene_Bestiary() { delete lpBackLink; }

// The fonts and texts must be ready before the back link is built, because the link is laid out
// with the small font and contains one of the texts.
Result CScene_Bestiary::Create()
{
    auto* t = GetGraphics() ? GetGraphics()->GetTextureManager() : nullptr;
    auto* f = GetGraphics() ? GetGraphics()->GetFontManager() : nullptr;
    if (f)
    {
        f->CreateResource(hSmallFont, L">fonts\\minion_12.txt", 0, 3);
        f->CreateResource(hTitleFont, L">fonts\\minion_14.txt", 0, 3);
        // The kerning is set on the font objects themselves, so it applies to whatever is drawn
        // with them afterwards. A font that did not load is passed over.
        for (FontRef* h : {&hSmallFont, &hTitleFont})
            if (CGraphics_Font* lpFont = *h)
                lpFont->SetKerning(-2);
    }
    if (t)
    {
        t->CreateResource(hCursorMove, L">textures\\kyr\\cursors\\cursor_move.tga", 32, 3);
        t->CreateResource(hCursorUse, L">textures\\kyr\\cursors\\cursor_use.tga", 32, 3);
    }
    CG_Renderer* r = GetGuiRenderer();
    for (unsigned long i = 0; i < NumTexts; ++i)
    {
        const std::wstring kKey = std::wstring(L"game\\game_ex\\") + kTextKeys[i];
        // Only the pointer is kept, not a copy, so these texts depend on the language's strings
        // staying in place. A missing key leaves an empty text.
        lpTexts[i] = PanelList_Text(r, kKey.c_str());
    }
    BuildBackLink();
    return Res_Ok;
}

// Lets go of the page's creature and picture first, then of the cursors and fonts, and leaves the
// window to the base class at the end.
Result CScene_Bestiary::Destroy()
{
    ReleasePage();
    hCursorMove = TextureRef();
    hCursorUse = TextureRef();
    hSmallFont = FontRef();
    hTitleFont = FontRef();
    lpBackLink->Destroy();
    return CScene_GameWindow::Destroy();
}

Result CScene_Bestiary::BuildBackLink()
{
    CGraphics_Font* f = hSmallFont;
    if (!f)
        return Res_Error;
    wchar_t sz[512];
    swprintf(sz, 512, L"<color:#80CEC2AC> <link:start>%ls<endlink> ", lpTexts[Text_Back]);
    SFormattedTextData d;
    d.dwFlags = 2;
    d.fBorderLeft = d.fBorderRight = d.fBorderTop = 0.0f;
    d.fBorderBottom = 10.0f;
    d.fLineSpacing = d.fIndent = 0.0f;
    d.dwIndentLines = 4;
    d.Color = CMath_Color(1.0f, 0.4f, 0.4f, 1.0f);
    // The link alone is laid out with kerning -1. The old value is put back because the list rows
    // and statistics use the same font.
    const int k0 = f->GetKerning();
    f->SetKerning(-1);
    lpBackLink->Create(f, TRectangle<float>(0.0f, 0.0f, 360.0f, 200.0f), &d, sz);
    f->SetKerning(k0);
    return Res_Ok;
}

Result CScene_Bestiary::InitGui(CG_Window* lpNewWindow)
{
    // The base class takes the window first, so that the control lookups below can search it.
    CScene_GameWindow::InitGui(lpNewWindow);
    lpClose = FindControl<CG_Window>(L"x");
    lpList = FindControl<CG_List>(L"list");
    if (lpList)
    {
        // The list holds a single tall line and serves only as a scrolling surface. The pages
        // paint themselves over it, and its line height sets how far it can scroll.
        lpList->ClearList(1);
        lpList->SetLineHeight(static_cast<float>(MinContentsHeight));
        lpList->AddLine();
        lpList->SendMessage(lpList, Message_DataChanged, 0, nullptr);
    }
    return Res_Ok;
}

Result CScene_Bestiary::Activate(DWORD, void*)
{
    // Without a client there are no kills to list, so the contents stay as they were, but the
    // window is shown all the same.
    if (GetClient())
        ShowContents();
    if (lpWindow)
        lpWindow->SetWindowState(CG_Window::State_Showing);
    return Res_Ok;
}

void CScene_Bestiary::ShowContents()
{
    // Rebuilt each time, so kills made since the last visit appear, and the list gets the height
    // of the contents back after a creature page.
    BuildContents();
    dwPage = Page_Contents;
    ReleasePage();
}

void CScene_Bestiary::ReleasePage()
{
    // The definition belongs to the world's creature manager: held past the
    // page it would be released into a manager the world has already
    // destroyed when the game ends.
    hCreature = CDataBase_CreatureHandle();
    hPicture = TextureRef();
}

Result CScene_Bestiary::Deactivate(DWORD, void*)
{
    ReleasePage();
    // The page's creature was just released, so the scene falls back to the contents instead of
    // staying on a page with nothing to show.
    dwPage = Page_Contents;
    if (lpWindow)
        lpWindow->SetWindowState(CG_Window::State_Hiding);
    return Res_Ok;
}

// ---- Messages ----------------------------------------------------------------------------

TRectangle<float> CScene_Bestiary::GetBackLinkOrigin() const
{
    if (!lpList)
        return TRectangle<float>(0.0f, 0.0f, 0.0f, 0.0f);
    // The scroll position is left out on purpose of this sum: the link stays at a fixed place in
    // the list while the statistics move. Only x and y are used by the callers.
    return TRectangle<float>(lpList->GetScreenX() + 20.0f, lpList->GetScreenY() + 435.0f, 0.0f, 0.0f);
}

// Handles clicks that arrive directly as well as notifications that arrive as copied records. The
// close button works through either way, while the list is served through the records only.
GuiResult CScene_Bestiary::GuiMessageCallback(CG_Window*, CG_Window* lpControl, unsigned long dwMessage,
                                              unsigned long, void* lpData)
{
    if (dwMessage == Message_Clicked)
    {
        if (lpControl && lpControl == lpClose && lpWindow)
            lpWindow->SetWindowState(CG_Window::State_Hiding);
        // A direct click counts as processed even when it did not hit the close button.
        return Processed;
    }
    // Messages that carry no copied record are left to others.
    const SG_CommandNotify* k = GameGui_CopiedRecord(dwMessage, lpData);
    if (!k)
        return Unprocessed;
    CG_Window* c = k->control;
    if (c && c == lpClose && k->dwMessage == Message_Clicked && lpWindow)
        lpWindow->SetWindowState(CG_Window::State_Hiding);
    else if (c && c == lpList && k->dwMessage == Message_Render && !(k->dwParam & GUIState_PostChildRender))
    {
        // Handled before the page is chosen, so this same render already draws the contents.
        // Switching here keeps the click handler from replacing the page itself.
        if (BackRequested())
        {
            ShowContents();
            BackRequested() = 0;
        }
        if (dwPage == Page_Contents)
            RenderContents();
        else
            RenderCreaturePage();
    }
    else if (c && c == lpList && k->dwMessage == Message_DataChanged)
    {
        if (dwPage == Page_Contents)
        {
            // The result is the creature's type index in the player's data, not the row number; -1
            // means that no row was hit.
            const long i = GetContentsEntryUnderMouse();
            if (i >= 0)
                OpenCreaturePage(static_cast<unsigned long>(i));
        }
        else if (GetMouse())
        {
            // The link was laid out from (0, 0), so the mouse position is made relative to the
            // link's place on screen. The value 0xFFFFFFFF means that no link is there.
            const TRectangle<float> o = GetBackLinkOrigin();
            if (lpBackLink->GetHyperLinkFromPosition(GetMouse()->GetMouseX() - o.x,
                                                     GetMouse()->GetMouseY() - o.y) != 0xFFFFFFFF)
            {
                // Only a request: the page and its creature stay until the next render message.
                BackRequested() = 1;
                if (GetClient())
                    GetClient()->SetCursorBlocked(1);
                if (GetGraphics())
                    GetGraphics()->SetCursor(hCursorMove, 0);
            }
        }
    }
    return Processed;
}

// ---- The table of contents --------------------------------------------------------------

float CScene_Bestiary::GetRowHeight() const
{
    // The height of one glyph plus 5 serves as the row height for layout, drawing and hit testing
    // alike. Without the font or the glyph it is just 5.
    CGraphics_Font* f = hSmallFont;
    CGraphics_Glyph* g = f ? f->GetGlyph(L'!') : nullptr;
    return (g ? static_cast<float>(g->h) : 0.0f) + 5.0f;
}

// Fills the contents from the kinds of creature the player has killed and sets the scroll height
// to match.
Result CScene_Bestiary::BuildContents()
{
    CKyrClient_Client* c = GetClient();
    if (!c)
        return Res_Error;
    CDataBase_PlayerData* p = c->GetWorld()->GetPlayerData();
    kContents.Reset();
    const float r = GetRowHeight();
    float fTotal = 0.0f;
    for (unsigned long i = 0; i < p->GetNumKilledCreatureTypes(); ++i)
    {
        // Kinds outside groups 1 to 11 get no row. Entries keep their original index, so groups 3,
        // 0 and 5 give two rows with the indices 0 and 2.
        const unsigned long g = p->GetKilledCreatureTypeGroup(i);
        if (g < 1 || g > 11)
            continue;
        if (STOCEntry* e = kContents.Add())
            *e = STOCEntry{i, 0};
        fTotal += r;
    }
    if (lpList)
    {
        // A short table still gets the minimum height, and a longer one exactly the height of its
        // rows.
        lpList->SetLineHeight(fTotal > MinContentsHeight ? fTotal : static_cast<float>(MinContentsHeight));
        lpList->SendMessage(lpList, Message_DataChanged, 0, nullptr);
    }
    return Res_Ok;
}

// Repeats the row positions of RenderContents, so the offsets 20, 40 and 19 must be changed in
// both places together.
long CScene_Bestiary::GetContentsEntryUnderMouse() const
{
    if (!lpList || !GetClient() || !GetMouse())
        return -1;
    const float mx = GetMouse()->GetMouseX(), my = GetMouse()->GetMouseY(), r = GetRowHeight();
    const float x = lpList->GetScreenX() + 20.0f, w = lpList->GetWidth() - 40.0f;
    // The list's top index is used as a scroll distance in pixels. With the list at 100, scrolled
    // by 40 and rows of 17, the first row starts at 79, so a mouse at height 100 is on the second
    // row.
    float y = lpList->GetScreenY() - static_cast<float>(const_cast<CG_List*>(lpList)->GetTopItemIndex()) + 19.0f;
    for (unsigned long i = 0; i < kContents.GetNumItems(); ++i, y += r)
        if (mx >= x && mx < x + w && my >= y && my < y + r)
            return static_cast<long>(kContents.Get(i)->dwIndex);
    return -1;
}

// Opens the page of the kind with index t in the player's data, which is the index kept in the
// contents entry.
Result CScene_Bestiary::OpenCreaturePage(unsigned long t)
{
    dwPage = Page_Creature;
    if (lpList)
    {
        // The page has its own height and starts at the top, whatever the scroll position of the
        // contents was.
        lpList->SetLineHeight(static_cast<float>(PageHeight));
        lpList->SendMessage(lpList, Message_DataChanged, 0, nullptr);
        lpList->ScrollToTop();
    }
    CKyrClient_Client* c = GetClient();
    if (!c)
        return Res_Error;
    CDataBase_PlayerData* p = c->GetWorld()->GetPlayerData();
    // Read once on opening, so kills made while the page is open do not reveal more until it is
    // opened again.
    dwKills = p->GetNumKilledCreaturesOfType(t);
    // The previous creature and picture are dropped before anything below can fail, so they never
    // appear on the page of another creature.
    hCreature = CDataBase_CreatureHandle();
    hPicture = TextureRef();
    CSys_String* lpFile = p->GetKilledCreatureTypeFile(t);
    const wchar_t* lpPath = lpFile ? lpFile->Get() : nullptr;
    if (!lpPath)
        return Res_Ok;
    // The seed comes from the path exactly as stored, which gives each creature file its own order
    // of reveals.
    dwSeed = ComputeSeed(lpPath);
    // The path comes from the player's data, so it is checked before the creature manager is asked
    // to load it.
    if (!IsCreaturePathAllowed(lpPath))
    {
        GameLog()->Write(Log_Warning, L"Game::CScene_Bestiary: the killed-creature file %.200s is not a creature file",
                         lpPath);
        return Res_Error;
    }
    c->GetWorld()->GetCreatureManager()->CreateResource(hCreature, lpPath, 0, 3);
    CDataBase_Creature* lpCreature = hCreature;
    if (!lpCreature)
    {
        hCreature = CDataBase_CreatureHandle();
        GameLog()->Write(Log_Warning, L"Game::CScene_Bestiary: the creature file %.200s does not load", lpPath);
        return Res_Error;
    }
    const wchar_t* lpImage = lpCreature->GetImageFile().Get();
    // An empty name or one starting with a line break counts as no picture. A picture that does
    // not load only leaves its place empty, because the drawing code tests the texture.
    if (lpImage && *lpImage && *lpImage != L'\n' && GetGraphics() && GetGraphics()->GetTextureManager())
    {
        // Resource paths of the run folder start with ">".
        const std::wstring kPath = (*lpImage == L'>' ? L"" : L">") + std::wstring(lpImage);
        GetGraphics()->GetTextureManager()->CreateResource(hPicture, kPath.c_str(), 0, 3);
    }
    return Res_Ok;
}

// On Res_Ok a clip rectangle is open and the caller must end it; on Res_Error there is none to
// end. The callers check lpList beforehand, as it is used here without a test.
Result CScene_Bestiary::BeginPage(CGraphics_SpriteRenderer& kSR, int bAlphaBlend)
{
    kSR.SetColor(CMath_Color(1.0f, 1.0f, 1.0f, 1.0f));
    if (kSR.BeginClipRect(TRectangle<float>(lpList->GetScreenX(), lpList->GetScreenY() + 5.0f,
                                            lpList->GetWidth() - 30.0f, lpList->GetHeight() - 12.0f)) != Res_Ok)
        return Res_Error;
    SetWindowDrawStates(kSR);
    // Set after the window's draw states, so that the page's own blending choice is the one that
    // holds.
    kSR.SetRenderState(CGraphics_SpriteRenderer::RDS_AlphaBlend, bAlphaBlend ? 1 : 0);
    kSR.SetRenderState(CGraphics_SpriteRenderer::RDS_BlendMode, 1);
    return Res_Ok;
}

// Draws one row for each entry of the contents, with the name and the number of kills.
Result CScene_Bestiary::RenderContents()
{
    CGraphics_SpriteRenderer* lpSR = GetGraphics() ? GetGraphics()->GetSpriteRenderer() : nullptr;
    CKyrClient_Client* c = GetClient();
    CGraphics_Font* f = hSmallFont;
    if (!lpList || !lpSR || !c || !f)
        return Res_Error;
    if (BeginPage(*lpSR, 0) != Res_Ok)
        return Res_Error;
    const float fFade = PageFade(lpWindow), r = GetRowHeight();
    const float x0 = lpList->GetScreenX() + 20.0f;
    float y = lpList->GetScreenY() - static_cast<float>(lpList->GetTopItemIndex()) + 19.0f;
    // Found once before the loop. It is a type index, so it is compared with the entry's index and
    // not with the row.
    const long iHover = GetContentsEntryUnderMouse();
    CDataBase_PlayerData* p = c->GetWorld()->GetPlayerData();
    if (f->Begin() == Res_Ok)
    {
        for (unsigned long i = 0; i < kContents.GetNumItems(); ++i, y += r)
        {
            const unsigned long t = kContents.Get(i)->dwIndex;
            SFontData d;
            d.bRender = 1;
            d.Color = static_cast<long>(t) == iHover ? kHoverColour : kTextColour;
            // Text is drawn at half opacity times the window's fade, so it comes and goes with the
            // window.
            d.Color.a = 0.5f * fFade;
            d.dwFlags = 3;
            CSys_String* lpName = p->GetKilledCreatureTypeName(t);
            // The name and the kill count share the row but have their own widths, the list's
            // width less 40 and a fixed 360.
            f->RenderAligned(x0, y, lpList->GetWidth() - 40.0f, r, &d, lpName && lpName->Get() ? lpName->Get() : L"");
            wchar_t sz[16];
            swprintf(sz, 16, L"%u", static_cast<unsigned>(p->GetNumKilledCreaturesOfType(t)));
            d.dwFlags = 5;
            f->RenderAligned(x0, y, 360.0f, r, &d, sz);
        }
        f->End();
    }
    // Outside the font's block, because the clip was opened by BeginPage and must end even if the
    // font could not begin.
    lpSR->EndClipRect();
    return Res_Ok;
}

// ---- The creature page ----------------------------------------------------------------------

unsigned long CScene_Bestiary::BuildStatLines(const CDataBase_CreatureData& d, float y1, float r, SStatLine* L,
                                              wchar_t (*v)[32]) const
{
    // Without a client the setting is 1, which both scaling functions leave at the plain value.
    const unsigned long dwHealthSetting = GetClient() ? GetClient()->GetWorld()->GetPlayerData()->GetTotalMonsterHealth() : 1;
    const unsigned long dwFaithSetting = GetClient() ? GetClient()->GetWorld()->GetPlayerData()->GetTotalMonsterFaith() : 1;
    auto shown = [&](unsigned long i) { return IsRevealed(dwSeed, kOffsets[i], dwKills); };
    // Texts are stored by label index, while lines are stored in drawing order. A label that takes
    // no line therefore leaves its text slot unused.
    auto num = [&](unsigned long i, int n) {
        if (shown(i))
            swprintf(v[i], 32, L"%d", n);
        else
            wcscpy(v[i], L"?");
    };
    // A level of 0 is shown as 1.
    num(0, d.iLevel ? d.iLevel : 1);
    num(1, d.iExperience);
    num(2, d.iStrength);
    num(3, d.iDexterity);
    num(4, d.iVitality);
    num(5, d.iIntelligence);
    num(6, d.iCharisma);
    num(7, static_cast<int>(ScaleHealth(static_cast<unsigned long>(d.iHealth), dwHealthSetting)));
    num(8, static_cast<int>(ScaleFaith(static_cast<unsigned long>(d.iMana), dwFaithSetting)));
    unsigned long n = 0;
    // Three groups with gaps of 10 between them. With y1 = 0 and r = 17 the rows lie at 0, 17,
    // then 44 to 112, then 139 and 156, and the type row follows at 183.
    const float kLeftY[9] = {y1,          y1 + r,          y1 + 2 * r + 10, y1 + 3 * r + 10, y1 + 4 * r + 10,
                             y1 + 5 * r + 10, y1 + 6 * r + 10, y1 + 7 * r + 20, y1 + 8 * r + 20};
    for (unsigned long i = 0; i < 9; ++i)
        L[n++] = SStatLine{i, v[i], 0, kLeftY[i]};
    float y = y1 + 9 * r + 30;
    // Type and size take a row only when drawn.
    const int bFamily = d.iFamily >= 0 && d.iFamily <= 8, bSize = d.iSize >= 0 && d.iSize <= 4;
    for (unsigned long i : {9ul, 10ul})
    {
        const int bKnown = i == 9 ? bFamily : bSize;
        // Only a revealed value outside its range loses its row. A hidden one keeps it and shows
        // "?", and family 8 keeps it with an empty text.
        if (shown(i) && !bKnown)
            continue;
        if (!shown(i))
            wcscpy(v[i], L"?");
        else if (i == 9)
            swprintf(v[i], 32, L"%ls", d.iFamily == 8 ? L"" : GetText(Text_TypeFirst + d.iFamily));
        else
            swprintf(v[i], 32, L"%ls", GetText(Text_SizeFirst + d.iSize));
        L[n++] = SStatLine{i, v[i], 0, y};
        y += r;
    }
    // The lower block starts from here in both columns, so it moves up by one row for each type or
    // size row left out.
    const float Y = y;
    num(11, d.iAttack);
    num(12, d.iArmor);
    num(13, d.iDefense);
    if (shown(14))
        swprintf(v[14], 32, L"%d-%d", d.iMinDamage, d.iMaxDamage);
    else
        wcscpy(v[14], L"?");
    for (unsigned long i : {15ul, 16ul})
    {
        if (shown(i))
            swprintf(v[i], 32, L"%.1f", static_cast<double>(i == 15 ? d.fAttackSpeed : d.fMovementSpeed));
        else
            wcscpy(v[i], L"?");
    }
    // One row is left free after the damage. With Y = 217 and r = 17 the damage lies at 278 and
    // the attack speed at 312.
    const float kLower[6] = {Y + 10, Y + 10 + r, Y + 10 + 2 * r, Y + 10 + 3 * r, Y + 10 + 5 * r, Y + 10 + 6 * r};
    for (unsigned long i = 11; i <= 16; ++i)
        L[n++] = SStatLine{i, v[i], 0, kLower[i - 11]};
    for (unsigned long i = 17; i < NumStatLabels; ++i)
    {
        // Labels from 17 on map to the resistances from 0 on, and their lines go to the right
        // column beside the six values above.
        num(i, d.iResistances[i - 17]);
        L[n++] = SStatLine{i, v[i], 1, Y + 10 + (i - 17) * r};
    }
    // At most one line per label is produced, so arrays of NumStatLabels entries are large enough.
    return n;
}

// Draws a label and its value as two texts on one row. It has to run between the font's Begin and
// End, which the caller provides.
void CScene_Bestiary::RenderStatLine(CGraphics_Font* f, float fLabelX, float fValueEdge, float y,
                                     const wchar_t* lpLabel, const wchar_t* lpValue, const CMath_Color& kColor)
{
    const float r = GetRowHeight();
    SFontData d;
    d.bRender = 1;
    d.Color = kColor;
    d.dwFlags = 3;
    f->RenderAligned(fLabelX, y, lpList->GetWidth() - 40.0f, r, &d, lpLabel);
    d.dwFlags = 5;
    // The value's box is 190 wide and ends at fValueEdge, so an edge of 365 gives a box from 175
    // to 365.
    f->RenderAligned(fValueEdge - 190.0f, y, 190.0f, r, &d, lpValue);
}

// Draws the picture, the name, the statistics and the back link in that order, inside one clip
// rectangle. Without a loaded creature it returns before anything is drawn.
Result CScene_Bestiary::RenderCreaturePage()
{
    CGraphics_SpriteRenderer* lpSR = GetGraphics() ? GetGraphics()->GetSpriteRenderer() : nullptr;
    CDataBase_Creature* lpCreature = hCreature;
    CGraphics_Font* f = hSmallFont;
    if (!lpList || !lpSR || !lpCreature || !f)
        return Res_Error;
    if (BeginPage(*lpSR, 1) != Res_Ok)
        return Res_Error;
    const float fFade = PageFade(lpWindow), r = GetRowHeight();
    const float lx = lpList->GetScreenX(), s = static_cast<float>(lpList->GetTopItemIndex());
    // The scroll distance is taken off the starting height, so the name, the statistics and the
    // picture move together.
    const float x0 = lx + 20.0f, y0 = lpList->GetScreenY() - s + 19.0f;
    CGraphics_Texture* lpPicture = hPicture;
    if (lpPicture && lpPicture->GetTexture() && lpPicture->GetWidth())
    {
        lpSR->SetTexture(lpPicture->GetTexture(), 0);
        lpSR->AddTexturedAlphaQuad(lx + 213.0f, lpList->GetScreenY() - s + 48.0f, 163.0f, 256.0f, 0.0f, 0.0f, 1.0f,
                                   1.0f, 0.5f * fFade);
    }
    CMath_Color kColor = kTextColour;
    kColor.a = 0.5f * fFade;
    const CDataBase_CreatureData& d = lpCreature->GetCreatureData();
    // Without a title font the statistics start at the top of the page; with one they move down by
    // 30.
    float y1 = y0;
    if (CGraphics_Font* t = hTitleFont)
        if (t->Begin() == Res_Ok)
        {
            SFontData k;
            k.bRender = 1;
            k.Color = kColor;
            k.dwFlags = 17;
            // The creature's name is used as a language key, so a name the language does not know
            // is drawn as empty.
            t->RenderAligned(x0, y0, 360.0f, r + 15.0f, &k, PanelList_Text(GetGuiRenderer(), d.szName));
            t->End();
            y1 = y0 + 30.0f;
        }
    // The lines point into kValues, so both arrays must live until the drawing loop is done.
    SStatLine kLines[NumStatLabels];
    wchar_t kValues[NumStatLabels][32];
    const unsigned long n = BuildStatLines(d, y1, r, kLines, kValues);
    if (f->Begin() == Res_Ok)
    {
        for (unsigned long i = 0; i < n; ++i)
        {
            const SStatLine& l = kLines[i];
            // The left column runs from x0 to x0 + 165 and the right one from x0 + 195 to x0 +
            // 360.
            RenderStatLine(f, l.bRight ? x0 + 195.0f : x0, l.bRight ? x0 + 360.0f : x0 + 165.0f, l.y,
                           GetText(l.dwLabel), l.lpValue, kColor);
        }
        f->End();
    }
    const TRectangle<float> o = GetBackLinkOrigin();
    if (f->Begin() == Res_Ok)
    {
        f->RenderFormattedTextFaded(o.x, o.y, lpBackLink, 1.0f, 0);
        f->End();
    }
    lpSR->EndClipRect();
    // The same test as in the click handler, with the same origin, so the cursor changes exactly
    // where a click would be taken.
    if (GetMouse() && lpBackLink->GetHyperLinkFromPosition(GetMouse()->GetMouseX() - o.x,
                                                           GetMouse()->GetMouseY() - o.y) != 0xFFFFFFFF)
    {
        if (GetClient())
            GetClient()->SetCursorBlocked(1);
        // GetGraphics needs no test here, because the sprite renderer checked at the top was
        // obtained through it.
        GetGraphics()->SetCursor(hCursorUse, 0);
    }
    return Res_Ok;
}
