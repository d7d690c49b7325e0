// Sections: rules; resources and binding; opening and closing; messages;
// the pages; drawing.
#include "game_scene_legendaryitems.h"

#include "game_gui_controls.h"

#include "game_kyr_client_gameclient.h"

#include "ulmex_kyr_database_playerdata.h"
#include "ulmex_kyr_world.h"

#include "core_ggui_list.h"
#include "core_ggui_popup.h"
#include "core_ggui_renderer.h"
#include "core_ggui_window.h"
#include "core_graphics_font.h"
#include "core_graphics_formattedtext.h"
#include "core_graphics_spriterenderer.h"
#include "core_graphics_system.h"
#include "core_graphics_texture.h"
#include "core_system_keys.h"
#include "core_system_language.h"
#include "core_system_text.h"

#include <cstdio>
#include <cwchar>
#include <string>

// ---- Rules ---------------------------------------------------------------------------------

namespace
{
typedef CScene_LegendaryItems L;

struct SCategory
{
    // The range of item numbers includes both ends.
    const wchar_t* lpKey;
    unsigned long dwFirst, dwLast;
};
// The row number is the category number: dwCategory, the popup item ids and lpCategoryTexts all
// index this order, so moving a row changes what each of them means. The first row spans the
// others, and the fifth holds item 0 alone.
const SCategory kCategories[L::NumCategories] = {
    {L"game\\game_ex\\legendaryitems\\all", 0, 100},          {L"game\\game_ex\\legendaryitems\\rareartefacts", 17, 23},
    {L"game\\game_ex\\legendaryitems\\ancientrelics", 5, 16}, {L"game\\game_ex\\legendaryitems\\godsigns", 1, 4},
    {L"game\\game_ex\\legendaryitems\\legendaryitems", 0, 0}, {L"game\\game_ex\\legendaryitems\\others", 24, 100},
};

const CMath_Color kTextColour(206.0f / 255.0f, 194.0f / 255.0f, 172.0f / 255.0f, 1.0f);
const CMath_Color kHoverColour(1.0f, 97.0f / 255.0f, 86.0f / 255.0f, 1.0f);

// Works on a copy, so the shared colour constants keep their full alpha.
CMath_Color WithAlpha(CMath_Color c, float a)
{
    c.a = a;
    return c;
}
} // namespace

int CScene_LegendaryItems::IsInCategory(unsigned long c, unsigned long n)
{
    // Item 16 is in category 2 (5 to 16), item 17 is not. A category number past the table
    // contains nothing.
    return c < NumCategories && n >= kCategories[c].dwFirst && n <= kCategories[c].dwLast;
}

const wchar_t* CScene_LegendaryItems::GetCategoryKey(unsigned long c)
{
    return c < NumCategories ? kCategories[c].lpKey : nullptr;
}

// ---- Resources and binding -----------------------------------------------------------------

CScene_LegendaryItems::CScene_LegendaryItems()
    : lpClose(nullptr), lpMain(nullptr), lpList(nullptr), lpListR(nullptr), lpIcons{}, lpSort(nullptr),
      lpSortButton(nullptr), lpIntroduction(new CGraphics_FormattedText), lpDescription(new CGraphics_FormattedText),
      dwPage(Page_Contents), dwCategory(0)
{
    // Empty strings instead of null let the menu and the contents read these tables even before
    // Create has filled them.
    for (const wchar_t*& t : lpCategoryTexts)
        t = L"";
    for (const wchar_t*& t : lpNames)
        t = L"";
}

CScene_LegendaryItems::~CScene_LegendaryItems()
{
    // Destroy only empties these two texts; the objects themselves last until here, so the scene
    // can be created again after Destroy.
    delete lpIntroduction;
    delete lpDescription;
}

// The result points into the language's string, or to an empty literal when there is no language
// or no text. It is not null and the caller must not free it.
const wchar_t* CScene_LegendaryItems::Text(const wchar_t* lpKey) const
{
    // A missing key shows the language's own marker.
    CSys_Language* lpLanguage = GetGuiRenderer() ? GetGuiRenderer()->GetLanguage() : nullptr;
    CSys_String* s = lpLanguage ? lpLanguage->GetText(lpKey) : nullptr;
    return s && s->Get() ? s->Get() : L"";
}

Result CScene_LegendaryItems::Create()
{
    if (auto* t = GetGraphics() ? GetGraphics()->GetTextureManager() : nullptr)
    {
        t->CreateResource(hWhiteTexture, L">textures\\white.tga", 0, 3);
        t->CreateResource(hGuiTexture, L">textures\\kyr\\gui.dds", 0, 3);
        t->CreateResource(hItemsTexture, L">textures\\kyr\\items.dds", 0, 3);
        t->CreateResource(hTimeoutTexture, L">textures\\kyr\\timeout.tga", 1024, 3);
        t->CreateResource(hCursorMove, L">textures\\kyr\\cursors\\cursor_move.tga", 32, 3);
        t->CreateResource(hCursorTalk, L">textures\\kyr\\cursors\\cursor_talk.tga", 32, 3);
        t->CreateResource(hCursorAttack, L">textures\\kyr\\cursors\\cursor_attack.tga", 32, 3);
        t->CreateResource(hCursorUse, L">textures\\kyr\\cursors\\cursor_use.tga", 32, 3);
    }
    if (auto* f = GetGraphics() ? GetGraphics()->GetFontManager() : nullptr)
    {
        f->CreateResource(hSmallFont, L">fonts\\minion_12.txt", 0, 3);
        f->CreateResource(hLargeFont, L">fonts\\minion_14.txt", 0, 3);
        // This kerning stays on the fonts. BuildIntroduction and ShowItemDescription switch the
        // small font to -1 for their layout and must put the old value back, or the contents rows
        // would be drawn with the wrong spacing.
        for (FontRef* h : {&hSmallFont, &hLargeFont})
            if (CGraphics_Font* lpFont = *h)
                lpFont->SetKerning(-2);
    }
    for (unsigned long c = 0; c < NumCategories; ++c)
        lpCategoryTexts[c] = Text(kCategories[c].lpKey);
    wchar_t szKey[96];
    for (unsigned long n = 0; n < NumItems; ++n)
    {
        // Numbers are padded to three digits, so item 7 is looked up as item_007.
        swprintf(szKey, 96, L"game\\game_ex\\legendaryitems\\list\\item_%03u", static_cast<unsigned>(n));
        lpNames[n] = Text(szKey);
    }
    return Res_Ok;
}

Result CScene_LegendaryItems::Destroy()
{
    // Assigning an empty handle drops the texture each member held. The base class is torn down
    // last, after everything this scene holds is let go.
    for (TextureRef* h : {&hWhiteTexture, &hGuiTexture, &hItemsTexture, &hTimeoutTexture, &hCursorMove, &hCursorTalk,
                          &hCursorAttack, &hCursorUse})
        *h = TextureRef();
    hSmallFont = FontRef();
    hLargeFont = FontRef();
    lpIntroduction->Destroy();
    lpDescription->Destroy();
    kContents.DeleteAll();
    return CScene_GameWindow::Destroy();
}

Result CScene_LegendaryItems::InitGui(CG_Window* lpNewWindow)
{
    CScene_GameWindow::InitGui(lpNewWindow);
    // A control missing from the window leaves a null pointer. The methods that use these pointers
    // test for it, and GuiMessageCallback cannot match a null one because it turns away messages
    // without a control.
    lpClose = FindControl<CG_Window>(L"x");
    lpMain = FindControl<CG_Window>(L"main");
    lpList = FindControl<CG_List>(L"list");
    lpListR = FindControl<CG_List>(L"list_r");
    lpSort = FindControl<CG_Window>(L"sort");
    lpSortButton = FindControl<CG_Window>(L"sort_button");
    wchar_t szName[16];
    for (unsigned long k = 0; k < NumIcons; ++k)
    {
        swprintf(szName, 16, L"item_%u", static_cast<unsigned>(k));
        lpIcons[k] = FindControl<CG_Window>(szName);
    }
    for (CG_List* l : {lpList, lpListR})
        if (l)
        {
            // Each list holds one single line that is as tall as the whole page. The page builders
            // later set its real height, and the list's top index then serves as a scroll offset
            // in pixels.
            l->SetLineHeight(32.0f);
            l->AddLine();
        }
    return Res_Ok;
}

// ---- Opening and closing ---------------------------------------------------------------------

Result CScene_LegendaryItems::Activate(DWORD, void*)
{
    if (GetClient())
    {
        // The contents are built before the window is shown. The page goes back to the contents on
        // each opening, but dwCategory is left alone, so the last chosen category is still in
        // force.
        BuildContents();
        dwPage = Page_Contents;
        BuildIntroduction();
    }
    if (lpWindow)
        lpWindow->SetWindowState(CG_Window::State_Showing);
    return Res_Ok;
}

Result CScene_LegendaryItems::Deactivate(DWORD, void*)
{
    // Closing only starts the hiding state; entries and texts stay until the next Activate or
    // Destroy.
    if (lpWindow)
        lpWindow->SetWindowState(CG_Window::State_Hiding);
    return Res_Ok;
}

// ---- Messages ------------------------------------------------------------------------------

void CScene_LegendaryItems::OpenCategoryMenu()
{
    if (!lpSortButton)
        return;
    // The menu opens at the button's right edge, 3 below its bottom.
    CG_Popup* p = CreatePopup(lpWindow, 0, lpSortButton->GetScreenX() + lpSortButton->GetWidth(),
                              lpSortButton->GetScreenY() + lpSortButton->GetHeight() + 3.0f, 1, 320.0f, 32.0f);
    if (!p)
        return;
    // GuiMessageCallback compares this id to recognise a choice made in this menu.
    p->SetPopupID(PopupID);
    p->SetLineHeight(24.0f);
    p->SetRenderCallback(&CKyrClient_Client::PopupRenderCallback, GetClient());
    // The item id is the category number itself, so the callback can store it in dwCategory
    // directly.
    for (unsigned long c = 0; c < NumCategories; ++c)
        p->AddPopupItem(c, lpCategoryTexts[c], 0, CG_Popup::ItemType_Normal);
}

// Turns the mouse position into one relative to the description text and asks the text for a link
// there; 0xFFFFFFFF means none. With the list at x = 500 the text starts at 520, so a mouse at 600
// is tested at 80. The origin has to be the one RenderItemDescription draws with, or the link
// would react beside its words.
unsigned long CScene_LegendaryItems::BackLinkUnderMouse() const
{
    if (!lpListR || !GetMouse())
        return 0xFFFFFFFF;
    float x0 = 0.0f, y0 = 0.0f;
    GetPageOrigin(x0, y0);
    return lpDescription->GetHyperLinkFromPosition(GetMouse()->GetMouseX() - x0, GetMouse()->GetMouseY() - y0);
}

GuiResult CScene_LegendaryItems::GuiMessageCallback(CG_Window*, CG_Window*, unsigned long dwMessage,
                                                    unsigned long dwParam, void* lpData)
{
    // A menu choice comes in as a message of its own; everything else this scene handles arrives
    // as a copy of a control's message, unpacked below.
    if (dwMessage == Message_PopupItemSelected)
    {
        const CG_Popup::SPopupItem* i = static_cast<const CG_Popup::SPopupItem*>(lpData);
        if (dwParam == PopupID && i && i->dwID != 0xFFFFFFFF)
        {
            // An id outside the table keeps the current category, though the contents are still
            // rebuilt and shown.
            if (i->dwID < NumCategories)
                dwCategory = i->dwID;
            BuildContents();
            dwPage = Page_Contents;
        }
        return Unprocessed;
    }
    if (dwMessage != Message_CopyMessage)
        return Unprocessed;
    const SG_CommandNotify* n = GameGui_CopiedRecord(dwMessage, lpData);
    CG_Window* c = n ? n->control : nullptr;
    if (!c)
        return Processed;
    // A control's render message comes before and after its children are drawn, told apart by a
    // flag. The list pages are painted in the first pass, the item icons in the second, so the
    // icons lie above the children of the main window.
    const int bPre = n->dwMessage == Message_Render && !(n->dwParam & GUIState_PostChildRender);
    if (c == lpClose && n->dwMessage == Message_Clicked)
        Deactivate(0, nullptr);
    else if (c == lpList && bPre)
        RenderIntroduction();
    else if (c == lpListR && bPre)
        dwPage == Page_Contents ? RenderContents() : RenderItemDescription();
    else if (c == lpListR && n->dwMessage == Message_DataChanged && dwPage == Page_Contents)
    {
        // On the contents page a data change of the right list counts as a click. Only a row under
        // the mouse whose item has been found opens; headings and empty space give -1. While this
        // page is shown the back link branch below is not reached, so an old description cannot
        // react.
        const long i = GetContentsEntryUnderMouse();
        if (i >= 0 && IsFound(static_cast<unsigned long>(i)))
        {
            lpListR->ClearList(1);
            lpListR->AddLine();
            dwPage = Page_Description;
            // A provisional height. ShowItemDescription replaces it with the measured one, but it
            // remains in force if there is no font to measure with.
            lpListR->SetLineHeight(static_cast<float>(DescriptionHeight));
            Remeasure();
            ShowItemDescription(static_cast<unsigned long>(i));
        }
    }
    else if (c == lpListR && n->dwMessage == Message_DataChanged && BackLinkUnderMouse() != 0xFFFFFFFF)
    {
        lpListR->ClearList(1);
        lpListR->AddLine();
        // Rebuilding also scrolls to the top and restores the line height that fits the contents.
        BuildContents();
        dwPage = Page_Contents;
        // RenderItemDescription had set the use cursor over the link; that page is gone now, so
        // the move cursor is put in its place.
        if (GetClient())
            GetClient()->SetCursorBlocked(1);
        if (GetGraphics())
            GetGraphics()->SetCursor(hCursorMove, 0);
    }
    else if (c == lpMain && n->dwMessage == Message_Render && (n->dwParam & GUIState_PostChildRender))
        RenderItemIcons();
    else if (c == lpSortButton && n->dwMessage == Message_Clicked)
        OpenCategoryMenu();
    return Processed;
}

// ---- The pages -----------------------------------------------------------------------------

float CScene_LegendaryItems::GetRowHeight() const
{
    // The height of one glyph plus 5: a glyph 14 high gives rows of 19, and without font or glyph
    // it is 5. Building, drawing and hit testing all take the row height from here and so agree.
    CGraphics_Font* f = hSmallFont;
    CGraphics_Glyph* g = f ? f->GetGlyph(L'!') : nullptr;
    return (g ? static_cast<float>(g->h) : 0.0f) + 5.0f;
}

float CScene_LegendaryItems::GetFade() const { return GetInheritedFade(lpWindow); }

int CScene_LegendaryItems::IsFound(unsigned long dwItem) const
{
    CKyrClient_Client* c = GetClient();
    // With no client or no player data every item counts as not found.
    CDataBase_PlayerData* p = c ? c->GetWorld()->GetPlayerData() : nullptr;
    return p && p->DoesLegendaryItemExist(dwItem) ? 1 : 0;
}

// Screen position of the page's top left corner, moved up by the scroll offset. A list at y = 100
// scrolled by 40 gives 100 - 40 + 19 = 79. Drawing and mouse tests of both right-hand pages start
// from this point; a change made in only one of them would shift clicks against the picture.
void CScene_LegendaryItems::GetPageOrigin(float& x0, float& y0) const
{
    x0 = lpListR ? lpListR->GetScreenX() + 20.0f : 0.0f;
    y0 = lpListR ? lpListR->GetScreenY() - static_cast<float>(lpListR->GetTopItemIndex()) + 19.0f : 0.0f;
}

void CScene_LegendaryItems::Remeasure()
{
    if (!lpListR)
        return;
    // The list is sent a data change so that it takes in its new line height. The copy receiver is
    // removed meanwhile, because GuiMessageCallback would take the copied message for a click and
    // open a page or go back.
    CG_Window* lpReceiver = lpListR->GetMessageCopyReceiver();
    lpListR->SetMessageCopyReceiver(nullptr);
    lpListR->SendMessage(lpListR, Message_DataChanged, 1, nullptr);
    lpListR->SetMessageCopyReceiver(lpReceiver);
}

CScene_LegendaryItems::STOCEntry* CScene_LegendaryItems::AddEntry(long iIndex, unsigned long dwKind,
                                                                  const wchar_t* lpText)
{
    STOCEntry* e = kContents.Add();
    if (!e)
        return nullptr;
    e->iIndex = iIndex;
    e->dwKind = dwKind;
    // wcsncpy writes no terminator when the text fills the space, so the last character is set by
    // hand. Longer texts are cut to TextSize - 1 characters.
    wcsncpy(e->szText, lpText ? lpText : L"", TextSize - 1);
    e->szText[TextSize - 1] = 0;
    return e;
}

// Fills kContents in two rounds: first the names, sorted, then one heading for each run of equal
// first letters, and a second sort that moves the headings into place. Amulet, Axe and Bow gain A
// and B, and since a lone letter sorts before longer words starting with it, the result is A,
// Amulet, Axe, B, Bow.
Result CScene_LegendaryItems::BuildContents()
{
    if (!GetClient())
        return Res_Error;
    if (dwCategory < NumCategories && lpSort)
        GameGui_SetCaption(lpSort, lpCategoryTexts[dwCategory]);
    kContents.DeleteAll();
    const float r = GetRowHeight();
    // H adds up the same heights by which RenderContents moves down: HeadingHeight for a heading,
    // r for an item. Both have to change together.
    float H = 0.0f;
    for (unsigned long n = 0; n < NumItems; ++n)
    {
        const wchar_t* lpName = lpNames[n] ? lpNames[n] : L"";
        // Names shorter than two characters become headings, whatever the category.
        if (!lpName[0] || !lpName[1])
        {
            AddEntry(static_cast<long>(n), Kind_Heading, lpName);
            H += HeadingHeight;
        }
        else if (IsInCategory(dwCategory, n))
        {
            AddEntry(static_cast<long>(n), Kind_Item, lpName);
            H += r;
        }
    }
    // Equal first letters must be neighbours before the loop below, which compares each entry only
    // with the one before it.
    SortContents();
    // Taken before the loop adds headings, so the added ones do not lengthen it.
    const unsigned long dwLines = kContents.GetNumItems();
    int bPrevious = 0;
    wchar_t cPrevious = 0;
    for (unsigned long i = 0; i < dwLines; ++i)
    {
        const wchar_t ch = kContents.Get(i)->szText[0];
        if (!bPrevious || ch != cPrevious)
        {
            const wchar_t szLetter[2] = {ch, 0};
            // The index of -1 marks a heading that stands for no item.
            AddEntry(-1, Kind_Heading, szLetter);
            H += HeadingHeight;
        }
        bPrevious = 1;
        cPrevious = ch;
    }
    SortContents();
    if (lpListR)
    {
        lpListR->ScrollToTop();
        // The 19 matches the top offset in GetPageOrigin; without it the last row would end below
        // the scrollable line.
        lpListR->SetLineHeight((H > MinContentsHeight ? H : static_cast<float>(MinContentsHeight)) + 19.0f);
        Remeasure();
    }
    return Res_Ok;
}

// Swaps neighbours until a whole pass changes nothing. Only a strictly greater entry is swapped,
// so equal texts keep their order and the loop ends. The comparison ignores case and reads digits
// as numbers, putting "Item 2" before "Item 10". Lists of none or one entry return 0 at once.
unsigned long CScene_LegendaryItems::SortContents()
{
    unsigned long dwSwaps = 0;
    for (int bSwapped = 1; bSwapped;)
    {
        bSwapped = 0;
        for (unsigned long i = 1; i < kContents.GetNumItems(); ++i)
            if (strnatcasecmp(kContents.Get(i - 1)->szText, kContents.Get(i)->szText) > 0)
            {
                kContents.Switch(i - 1, i);
                bSwapped = 1;
                ++dwSwaps;
            }
    }
    return dwSwaps;
}

Result CScene_LegendaryItems::BuildIntroduction()
{
    CGraphics_Font* f = hSmallFont;
    if (!GetClient() || !lpList || !f)
        return Res_Error;
    SFormattedTextData d;
    d.dwFlags = 64;
    d.fBorderLeft = d.fBorderRight = d.fBorderTop = d.fBorderBottom = 0.0f;
    d.fLineSpacing = d.fIndent = 0.0f;
    d.dwIndentLines = 1;
    const int k0 = f->GetKerning();
    f->SetKerning(-1);
    // The text wraps at the list's width less 45, for example 355 in a list 400 wide. The height
    // of 1 is a placeholder; the height used for scrolling is measured two steps below.
    lpIntroduction->Create(f, TRectangle<float>(0.0f, 0.0f, lpList->GetWidth() - 45.0f, 1.0f), &d,
                           Text(L"game\\game_ex\\legendaryitems\\common_description"));
    f->SetKerning(k0);
    lpList->SetLineHeight(lpIntroduction->GetRect().height + 19.0f);
    lpList->Resize();
    return Res_Ok;
}

Result CScene_LegendaryItems::ShowItemDescription(unsigned long dwItem)
{
    CGraphics_Font* f = hSmallFont;
    // On failure the previous description and line height are left as they were.
    if (!f || dwItem >= NumItems)
        return Res_Error;
    wchar_t szKey[96], szColour[32];
    swprintf(szKey, 96, L"game\\game_ex\\legendaryitems\\list\\item_%03u_description", static_cast<unsigned>(dwItem));
    // Yields the colour #80CEC2AC: 128 first, then the same red, green and blue as kTextColour.
    swprintf(szColour, 32, L"<color:#%02X%02X%02X%02X> ", 128u, 206u, 194u, 172u);
    std::wstring s = szColour;
    s += Text(szKey);
    // The link tags enclose the back line, which makes it the area BackLinkUnderMouse can find.
    s += L" <newline> <newline> <link:start>";
    s += Text(L"game\\game_ex\\legendaryitems\\back_line");
    s += L"<endlink> ";
    SFormattedTextData d;
    d.dwFlags = 64;
    d.fBorderLeft = d.fBorderRight = d.fBorderTop = 0.0f;
    d.fBorderBottom = 10.0f;
    d.fLineSpacing = d.fIndent = 0.0f;
    d.dwIndentLines = 4;
    d.Color = CMath_Color(1.0f, 0.4f, 0.4f, GetFade());
    const int k0 = f->GetKerning();
    f->SetKerning(-1);
    lpDescription->Create(f, TRectangle<float>(0.0f, 0.0f, 360.0f, 200.0f), &d, s.c_str());
    f->SetKerning(k0);
    if (lpListR)
    {
        // The real text height takes over from the provisional one, and Remeasure passes it on to
        // the list.
        lpListR->SetLineHeight(lpDescription->GetRect().height + 19.0f);
        Remeasure();
    }
    return Res_Ok;
}

long CScene_LegendaryItems::GetContentsEntryUnderMouse() const
{
    if (!lpListR || !GetClient() || !GetMouse())
        return -1;
    const float mx = GetMouse()->GetMouseX(), my = GetMouse()->GetMouseY(), r = GetRowHeight();
    const float w = lpListR->GetWidth() - 40.0f;
    float x0 = 0.0f, y = 0.0f;
    GetPageOrigin(x0, y);
    // Walks the entries with the same steps as RenderContents. Headings use up height but cannot
    // be hit. The lower bound belongs to a row and the upper does not: with rows of 19 from y =
    // 100, a mouse at 119 is in the second row, never in both.
    for (unsigned long i = 0; i < kContents.GetNumItems(); ++i)
    {
        const STOCEntry* e = kContents.Get(i);
        if (e->dwKind == Kind_Heading)
        {
            y += HeadingHeight;
            continue;
        }
        if (mx >= x0 && mx < x0 + w && my >= y && my < y + r)
            return e->iIndex;
        y += r;
    }
    return -1;
}

// ---- Drawing -------------------------------------------------------------------------------

void CScene_LegendaryItems::SetBorders(CG_List* t, float l, float r, float tp, float b)
{
    t->SetClientLeftBorder(l);
    t->SetClientRightBorder(r);
    t->SetClientTopBorder(tp);
    t->SetClientBottomBorder(b);
}

// On 1 a clip rectangle is open and the caller must close it with EndClipRect; on 0 none is open
// and the caller has to leave without closing. The area starts 5 below the list's top and ends 7
// above its bottom, so a list 300 high shows 288.
int CScene_LegendaryItems::BeginList(CGraphics_SpriteRenderer& kSR, CG_List* t, int bAlphaBlend)
{
    kSR.SetColor(CMath_Color(1.0f, 1.0f, 1.0f, 1.0f));
    if (kSR.BeginClipRect(TRectangle<float>(t->GetScreenX(), t->GetScreenY() + 5.0f, t->GetWidth() - 30.0f,
                                            t->GetHeight() - 12.0f)) != Res_Ok)
        return 0;
    SetWindowDrawStates(kSR);
    // Set after the common window states so that these two values are the ones in force.
    kSR.SetRenderState(CGraphics_SpriteRenderer::RDS_BlendMode, 1);
    kSR.SetRenderState(CGraphics_SpriteRenderer::RDS_AlphaBlend, bAlphaBlend ? 1 : 0);
    return 1;
}

void CScene_LegendaryItems::DrawDottedLine(CGraphics_Font* f, SFontData* d, float fFrom, float fTo, float y)
{
    // Limits the loop to about 200000 dots. Written as a negated comparison, the test also turns
    // away a length that is not a number.
    if (!f || !(fTo - fFrom < 1.0e6f))
        return;
    const unsigned long dwFlags = d ? d->dwFlags : 0;
    // The caller's font data is borrowed: its flags are replaced for the dots and put back at the
    // end. From 100 to 112 the dots fall at 100, 105 and 110.
    if (d)
        d->dwFlags = 3;
    for (float x = fFrom; x < fTo; x += 5.0f)
        f->Render(x, y, d, L".");
    if (d)
        d->dwFlags = dwFlags;
}

Result CScene_LegendaryItems::RenderContents()
{
    CGraphics_SpriteRenderer* lpSR = GetGraphics() ? GetGraphics()->GetSpriteRenderer() : nullptr;
    CGraphics_Font* f = hSmallFont;
    if (!lpListR || !lpSR || !GetClient() || !f)
        return Res_Error;
    SetBorders(lpListR, 5.0f, 30.0f, 7.0f, 12.0f);
    if (!BeginList(*lpSR, lpListR, 0))
        return Res_Error;
    const float F = GetFade(), r = GetRowHeight(), w = lpListR->GetWidth();
    // The same top and bottom as the clip rectangle in BeginList, used to leave out rows that
    // would not be seen.
    const float fTop = lpListR->GetScreenY() + 5.0f, fBottom = fTop + lpListR->GetHeight() - 12.0f;
    // Without a mouse the position lies far outside, so no row is highlighted.
    const float mx = GetMouse() ? GetMouse()->GetMouseX() : -1.0e9f,
                my = GetMouse() ? GetMouse()->GetMouseY() : -1.0e9f;
    float x0 = 0.0f, y = 0.0f;
    GetPageOrigin(x0, y);
    if (f->Begin() == Res_Ok)
    {
        for (unsigned long i = 0; i < kContents.GetNumItems(); ++i)
        {
            const STOCEntry* e = kContents.Get(i);
            // Only the drawing is skipped for rows out of sight; y still moves on, or the rows
            // after them would slide up.
            const int bDrawn = y <= fBottom && y + HeadingHeight >= fTop;
            SFontData d;
            d.bRender = 1;
            if (e->dwKind == Kind_Heading)
            {
                if (bDrawn)
                {
                    d.Color = WithAlpha(kTextColour, 0.5f * F);
                    d.dwFlags = FDF_Top | FDF_CenterX;
                    f->RenderAligned(x0, y + 9.0f, 360.0f, r + 15.0f, &d, e->szText);
                }
                y += HeadingHeight;
                continue;
            }
            if (bDrawn)
            {
                // The same test as in GetContentsEntryUnderMouse, so the highlighted row is the
                // one a click opens.
                const int bHover = mx >= x0 && mx < x0 + w - 40.0f && my >= y && my < y + r;
                // Items not yet found are drawn very faint and do not light up under the mouse,
                // since they cannot be opened.
                if (!IsFound(static_cast<unsigned long>(e->iIndex)))
                    d.Color = WithAlpha(kTextColour, 0.1f * F);
                else
                    d.Color = WithAlpha(bHover ? kHoverColour : kTextColour, 0.5f * F);
                d.dwFlags = FDF_Top | FDF_Left;
                TRectangle<float> q(x0, y, 0.0f, 0.0f);
                // The font reports the area of the drawn name through this pointer, and the dotted
                // line starts 5 to the right of it. The pointer is cleared before the dots are
                // drawn with the same data.
                d.lpRect = &q;
                d.dwRectIndex = 0xFFFFFFFF;
                f->RenderAligned(x0, y, w - 40.0f, r, &d, e->szText);
                d.lpRect = nullptr;
                DrawDottedLine(f, &d, q.x + q.width + 5.0f, x0 + w, y);
            }
            y += r;
        }
        f->End();
    }
    // Reached whether or not the font could begin, because the clip rectangle is already open by
    // then.
    lpSR->EndClipRect();
    return Res_Ok;
}

Result CScene_LegendaryItems::RenderItemDescription()
{
    CGraphics_SpriteRenderer* lpSR = GetGraphics() ? GetGraphics()->GetSpriteRenderer() : nullptr;
    CGraphics_Font* f = hSmallFont;
    if (!lpListR || !lpSR || !GetClient() || !f)
        return Res_Error;
    SetBorders(lpListR, 6.0f, 30.0f, 7.0f, 11.0f);
    if (!BeginList(*lpSR, lpListR, 0))
        return Res_Error;
    float x0 = 0.0f, y0 = 0.0f;
    GetPageOrigin(x0, y0);
    if (f->Begin() == Res_Ok)
    {
        f->RenderFormattedTextFaded(x0, y0, lpDescription, 1.0f, 1);
        f->End();
    }
    lpSR->EndClipRect();
    // Tested on each drawing of the page, so the cursor follows the mouse and scrolling without a
    // separate mouse message.
    if (BackLinkUnderMouse() != 0xFFFFFFFF)
    {
        GetClient()->SetCursorBlocked(1);
        GetGraphics()->SetCursor(hCursorUse, 0);
    }
    return Res_Ok;
}

Result CScene_LegendaryItems::RenderIntroduction()
{
    CGraphics_SpriteRenderer* lpSR = GetGraphics() ? GetGraphics()->GetSpriteRenderer() : nullptr;
    CGraphics_Font* f = hSmallFont;
    if (!lpList || !lpSR || !f)
        return Res_Error;
    SetBorders(lpList, 6.0f, 30.0f, 7.0f, 11.0f);
    if (!BeginList(*lpSR, lpList, 1))
        return Res_Error;
    if (f->Begin() == Res_Ok)
    {
        // This list has its own offsets and does not use GetPageOrigin, which belongs to the right
        // list. Its scroll offset is subtracted in the same way.
        f->RenderFormattedTextFaded(lpList->GetScreenX() + 10.0f,
                                    lpList->GetScreenY() - static_cast<float>(lpList->GetTopItemIndex()) + 7.0f,
                                    lpIntroduction, 0.4f * GetFade(), 0);
        f->End();
    }
    lpSR->EndClipRect();
    return Res_Ok;
}

Result CScene_LegendaryItems::RenderItemIcons()
{
    CGraphics_SpriteRenderer* lpSR = GetGraphics() ? GetGraphics()->GetSpriteRenderer() : nullptr;
    CGraphics_Texture* t = hItemsTexture;
    if (!lpSR || !GetClient() || !t || !t->GetTexture())
        return Res_Error;
    const float F = GetFade();
    lpSR->SetColor(CMath_Color(1.0f, 1.0f, 1.0f, 1.0f));
    lpSR->SetTexture(t->GetTexture(), 0);
    SIconCell k;
    for (unsigned long i = 0; i < NumIcons; ++i)
    {
        CG_Window* c = lpIcons[i];
        if (!c ||
            !GetIconCell(FirstIconCell + i, static_cast<float>(t->GetWidth()), static_cast<float>(t->GetHeight()), k))
            continue;
        // The icon whose window holds the mouse focus looks pressed: it moves by 1 both ways and
        // is drawn at half strength.
        const int bPressed = CG_Window::GetFocusMouseWindow() == c;
        const float o = bPressed ? 1.0f : 0.0f, a = bPressed ? 0.5f * F : F;
        // Slot i stands for legendary item i, and the blend mode tells found items from missing
        // ones. The mode is set again for each icon and returned to 1 after the loop, so later
        // drawing does not inherit it.
        lpSR->SetRenderState(CGraphics_SpriteRenderer::RDS_BlendMode, IsFound(i) ? 1 : 4);
        lpSR->AddTexturedAlphaQuad(c->GetScreenX() + o + 2.0f, c->GetScreenY() + o + 2.0f, 49.0f, 49.0f, k.u0, k.v0,
                                   k.u1 - k.u0, k.v1 - k.v0, a);
    }
    lpSR->SetRenderState(CGraphics_SpriteRenderer::RDS_BlendMode, 1);
    return Res_Ok;
}
