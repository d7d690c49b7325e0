// The legendary items window on the real in-game scene and its tree: the
// categories' lines, one-character and empty names as headings in every
// category, letter headings by exact character, the minimum height, the
// re-measure that never reaches the window, the entry under the mouse at
// line edges, a found item opened and the back link followed by real
// clicks, a missing item that does not open, a category chosen from the
// description page, and the contents, dotted lines, icons and description
// read back from the screen; long, numeric and blank names.
#include "game_kyr_windows_support.h"
#include "game_test_mutated_tree.h"

#include "game_gui_controls.h"
#include "game_scene_legendaryitems.h"

#include "game_kyr_client_gameclient.h"

#include "ulmex_kyr_database_playerdata.h"

#include "core_ggui_list.h"
#include "core_ggui_popup.h"
#include "core_ggui_renderer.h"
#include "core_graphics_formattedtext.h"
#include "core_graphics_texture.h"
#include "core_system_language.h"
#include "core_system_text.h"

#include <random>
#include <set>
#include <string>

using namespace windowtest;
using ingametest::RunInGame;
using ingametest::RunInGameThenEndBoot;
using paneltest::ClickAt;
using paneltest::CountNear;

namespace
{
typedef CScene_LegendaryItems L;
const unsigned long W = 1280, H = 800;

L& OpenLegendary(CInGame& k)
{
    k.lpSystem->ActivateScene(CSystem::Scene_Game, 1, nullptr);
    for (unsigned long i = 0; i < L::NumItems; ++i)
        k.World()->GetPlayerData()->RemoveLegendaryItem(i);
    L& w = *k.g->GetLegendaryItems();
    w.Activate(0, nullptr);
    if (CG_Window* p = w.GetWindow()->GetParent())
        p->SendChildToTop(w.GetWindow(), 1);
    w.GetWindow()->SetPosition(200.0f, 100.0f);
    k.lpSystem->GetGui()->MoveTime(1.0f);
    return w;
}

void Choose(L& w, unsigned long dwCategory)
{
    CG_Popup::SPopupItem i{};
    i.dwID = dwCategory;
    EXPECT_EQ(w.GuiMessageCallback(w.GetWindow(), w.GetWindow(), Message_PopupItemSelected, L::PopupID, &i),
              Unprocessed);
}

// The items of the category's item lines, and the texts of its headings.
std::set<long> ItemLines(const L& w)
{
    std::set<long> s;
    for (unsigned long i = 0; i < w.kContents.GetNumItems(); ++i)
        if (w.kContents.Get(i)->dwKind == L::Kind_Item)
            s.insert(w.kContents.Get(i)->iIndex);
    return s;
}
std::set<long> Range(long a, long b, std::set<long> kWithout = {})
{
    std::set<long> s;
    for (long i = a; i <= b; ++i)
        if (!kWithout.count(i))
            s.insert(i);
    return s;
}
unsigned long CountHeading(const L& w, long iIndex, const wchar_t* lpText)
{
    unsigned long n = 0;
    for (unsigned long i = 0; i < w.kContents.GetNumItems(); ++i)
    {
        const L::STOCEntry* e = w.kContents.Get(i);
        n += e->dwKind == L::Kind_Heading && e->iIndex == iIndex && wcscmp(e->szText, lpText) == 0;
    }
    return n;
}
// The y of the contents line of an item (the walk of the window).
float LineY(const L& w, long iItem)
{
    float x0 = 0.0f, y = 0.0f;
    w.GetPageOrigin(x0, y);
    for (unsigned long i = 0; i < w.kContents.GetNumItems(); ++i)
    {
        const L::STOCEntry* e = w.kContents.Get(i);
        if (e->dwKind == L::Kind_Item && e->iIndex == iItem)
            return y;
        y += e->dwKind == L::Kind_Heading ? 30.0f : w.GetRowHeight();
    }
    return -1.0f;
}
} // namespace

TEST(LegendaryItemsRules, CategoryRanges)
{
    struct SCase
    {
        unsigned long c;
        long a, b;
    };
    for (const SCase& s :
         {SCase{0, 0, 100}, SCase{1, 17, 23}, SCase{2, 5, 16}, SCase{3, 1, 4}, SCase{4, 0, 0}, SCase{5, 24, 100}})
        for (long n = 0; n <= 101; ++n)
            EXPECT_EQ(L::IsInCategory(s.c, n), n >= s.a && n <= s.b) << s.c << " " << n;
    EXPECT_EQ(L::IsInCategory(6, 0), 0);
    EXPECT_EQ(L::GetCategoryKey(6), nullptr);
    EXPECT_STREQ(L::GetCategoryKey(3), L"game\\game_ex\\legendaryitems\\godsigns");
}

TEST(LegendaryItems, ContentsOfEveryCategoryHeadingsSortingAndHeight)
{
    RunInGame(
        [](CInGame& k) {
            L& w = OpenLegendary(k);
            ASSERT_NE(w.lpListR, nullptr);
            ASSERT_NE(w.lpSort, nullptr);
            const float r = w.GetRowHeight();
            ASSERT_GT(r, 5.0f);
            // Item 40 has an empty name, item 41 the name "Q".
            EXPECT_STREQ(w.lpNames[40], L"");
            EXPECT_STREQ(w.lpNames[41], L"Q");
            const std::set<long> kHeadingItems = {40, 41};
            const std::set<long> kExpected[L::NumCategories] = {
                Range(0, 100, kHeadingItems), Range(17, 23), Range(5, 16), Range(1, 4), Range(0, 0),
                Range(24, 100, kHeadingItems)};
            for (unsigned long c = 0; c < L::NumCategories; ++c)
            {
                Choose(w, c);
                EXPECT_EQ(w.dwCategory, c);
                EXPECT_EQ(ItemLines(w), kExpected[c]) << c;
                EXPECT_STREQ(GameGui_GetCaption(w.lpSort), w.lpCategoryTexts[c]) << c;
                EXPECT_EQ(CountHeading(w, 40, L""), 1u) << c;
                EXPECT_EQ(CountHeading(w, 41, L"Q"), 1u) << c;
                // Sorted, every letter heading before the names it starts.
                for (unsigned long i = 1; i < w.kContents.GetNumItems(); ++i)
                    EXPECT_LE(strnatcasecmp(w.kContents.Get(i - 1)->szText, w.kContents.Get(i)->szText), 0) << c;
                float h = 0.0f;
                for (unsigned long i = 0; i < w.kContents.GetNumItems(); ++i)
                    h += w.kContents.Get(i)->dwKind == L::Kind_Heading ? 30.0f : r;
                EXPECT_FLOAT_EQ(w.lpListR->GetLineHeight(), std::max(h, 100.0f) + 19.0f) << c;
            }
            // "amulet ..." and "Ash ..." begin with different characters.
            Choose(w, 0);
            EXPECT_EQ(CountHeading(w, -1, L"a"), 1u);
            EXPECT_GE(CountHeading(w, -1, L"A"), 1u);
            // Category 4 with long names elsewhere: one line, one letter: 30 + r < 100.
            const wchar_t* kSaved[L::NumItems];
            std::copy(w.lpNames, w.lpNames + L::NumItems, kSaved);
            for (unsigned long n = 1; n < L::NumItems; ++n)
                w.lpNames[n] = L"Long name";
            Choose(w, 4);
            EXPECT_EQ(w.kContents.GetNumItems(), 2u);
            EXPECT_EQ(w.lpListR->GetLineHeight(), 119.0f);
            // Bad names: 3,000 characters, all digits, all blanks.
            const std::wstring kLong(3000, L'x');
            w.lpNames[10] = kLong.c_str();
            w.lpNames[11] = L"0123456789";
            w.lpNames[12] = L"          ";
            Choose(w, 2);
            bool bLong = false;
            for (unsigned long i = 0; i < w.kContents.GetNumItems(); ++i)
                if (w.kContents.Get(i)->iIndex == 10)
                {
                    bLong = true;
                    EXPECT_EQ(wcslen(w.kContents.Get(i)->szText), 2047u);
                }
            EXPECT_TRUE(bLong);
            EXPECT_EQ(ItemLines(w), Range(5, 16));
            EXPECT_EQ(w.RenderContents(), Res_Ok);
            k.lpSystem->GetGraphics()->GetSpriteRenderer()->Clear();
            std::copy(kSaved, kSaved + L::NumItems, w.lpNames);
        },
        1, W, H);
}

TEST(LegendaryItems, RealClicksOpenAFoundItemAndFollowTheBackLink)
{
    RunInGame(
        [](CInGame& k) {
            L& w = OpenLegendary(k);
            ASSERT_NE(w.lpListR, nullptr);
            Choose(w, 3);
            const float r = w.GetRowHeight();
            float x0 = 0.0f, y0 = 0.0f;
            w.GetPageOrigin(x0, y0);
            const float y2 = LineY(w, 2), y3 = LineY(w, 3);
            ASSERT_GT(y3, y0);
            // The entry under the mouse at the line edges: [x0, x0 + w - 40) x [y, y + r).
            const float wl = w.lpListR->GetWidth();
            struct SAt
            {
                float x, y;
                long iItem;
            };
            for (const SAt& a :
                 {SAt{x0, y3, 3}, SAt{x0 - 0.5f, y3, -1}, SAt{x0 + wl - 40.5f, y3 + r - 0.5f, 3},
                  SAt{x0 + wl - 40.0f, y3, -1}, SAt{x0 + 5.0f, y0, -1}, SAt{x0 + 5.0f, y2 + r - 0.5f, 2}})
            {
                paneltest::MouseAt(k, a.x, a.y);
                EXPECT_EQ(w.GetContentsEntryUnderMouse(), a.iItem) << a.x - x0 << ", " << a.y - y0;
            }
            // Nothing found: a real click on line 3 keeps the contents.
            Frames(k, 1);
            ClickAt(k, x0 + 30.0f, y3 + r * 0.5f);
            EXPECT_EQ(w.dwPage, static_cast<unsigned long>(L::Page_Contents));
            // Found: the click opens its page.
            k.World()->GetPlayerData()->AddLegendaryItem(3);
            // The re-measure of a rebuild with the mouse on a found line never
            // reaches the window (it would open the line).
            paneltest::MouseAt(k, x0 + 30.0f, y3 + r * 0.5f);
            ASSERT_EQ(w.BuildContents(), Res_Ok);
            EXPECT_EQ(w.dwPage, static_cast<unsigned long>(L::Page_Contents));
            EXPECT_EQ(w.lpListR->GetMessageCopyReceiver(), w.GetWindow());
            ClickAt(k, x0 + 30.0f, y3 + r * 0.5f);
            ASSERT_EQ(w.dwPage, static_cast<unsigned long>(L::Page_Description));
            EXPECT_FLOAT_EQ(w.lpListR->GetLineHeight(), w.lpDescription->GetRect().height + 19.0f);
            ASSERT_EQ(w.lpDescription->GetNumHyperLinks(), 1u);
            // A click beside the link keeps the page; on it the contents return.
            k.c->SetCursorBlocked(0);
            w.GetPageOrigin(x0, y0);
            const TRectangle<float> kLink = w.lpDescription->GetHyperLinkRect(0);
            ClickAt(k, x0 + kLink.x + kLink.width + 40.0f, y0 + kLink.y + kLink.height / 2);
            EXPECT_EQ(w.dwPage, static_cast<unsigned long>(L::Page_Description));
            ClickAt(k, x0 + kLink.x + kLink.width / 2, y0 + kLink.y + kLink.height / 2);
            EXPECT_EQ(w.dwPage, static_cast<unsigned long>(L::Page_Contents));
            EXPECT_EQ(k.c->GetCursorBlocked(), 1);
            EXPECT_EQ(ItemLines(w), Range(1, 4));
            // A category chosen from the description page shows its contents.
            w.ShowItemDescription(3);
            w.dwPage = L::Page_Description;
            Choose(w, 5);
            EXPECT_EQ(w.dwPage, static_cast<unsigned long>(L::Page_Contents));
            EXPECT_EQ(ItemLines(w), Range(24, 100, {40, 41}));
            // The sort button opens the six categories below its corner; a
            // real choice of the fifth line shows category 4.
            ASSERT_NE(w.lpSortButton, nullptr);
            paneltest::Click(k, w.lpSortButton);
            k.lpSystem->GetGui()->MoveTime(0.5f);
            CG_Popup* p = static_cast<CG_Popup*>(CG_Window::GetFocusMouseWindow());
            ASSERT_TRUE(p && p->GetType() == GuiType_Popup);
            ASSERT_EQ(p->GetNumItems(), 6ul);
            EXPECT_EQ(p->GetPopupID(), static_cast<unsigned long>(L::PopupID));
            EXPECT_EQ(p->GetLineHeight(), 24.0f);
            EXPECT_STREQ(p->GetItem(3)->szText, w.lpCategoryTexts[3]);
            ClickAt(k, p->GetScreenX() + 20.0f, p->GetScreenY() + 4 * 24.0f + 12.0f);
            k.lpSystem->GetGui()->MoveTime(1.0f);
            EXPECT_EQ(w.dwCategory, 4ul);
            EXPECT_EQ(ItemLines(w), Range(0, 0));
            // "x" starts the hide.
            ASSERT_NE(w.lpClose, nullptr);
            Clicked(w, w.lpClose);
            EXPECT_EQ(w.GetWindow()->GetWindowState(), static_cast<unsigned long>(CG_Window::State_Hiding));
        },
        1, W, H);
}

TEST(LegendaryItems, ContentsDottedLinesIconsAndDescriptionReadBack)
{
    RunInGame(
        [](CInGame& k) {
            L& w = OpenLegendary(k);
            ASSERT_TRUE(WaitFor(k, w.hItemsTexture));
            // Room for every line of category 3.
            w.lpListR->SetSize(w.lpListR->GetWidth(), 400.0f);
            Choose(w, 3);
            k.World()->GetPlayerData()->AddLegendaryItem(2);
            k.World()->GetPlayerData()->AddLegendaryItem(3);
            const float r = w.GetRowHeight();
            float x0 = 0.0f, y0 = 0.0f;
            w.GetPageOrigin(x0, y0);
            // Mouse on item 3's line: the hover colour; item 2 plain; item 1 dim.
            paneltest::MouseAt(k, x0 + 5.0f, LineY(w, 3) + r / 2);
            int iw = 0, ih = 0;
            std::vector<unsigned long> px = Draw(
                k, [&] { w.RenderContents(); }, &iw, &ih);
            const auto Ink = [&](long iItem, float fx, float fw) {
                return iw > 0 && ih > 0 ? (int(fw) * int(r) - CountNear(px, iw, ih, int(x0 + fx), int(LineY(w, iItem)),
                                                                        int(fw), int(r), 0x404040, 3))
                                        : 0;
            };
            const auto Reddest = [&](long iItem) {
                int best = -255;
                const int y = int(LineY(w, iItem));
                for (int yy = y; yy < y + int(r); ++yy)
                    for (int xx = int(x0); xx < int(x0) + 120; ++xx)
                    {
                        const unsigned long c = At(px, iw, xx, yy);
                        best = std::max(best, int((c >> 16) & 255) - int((c >> 8) & 255));
                    }
                return best;
            };
            EXPECT_GT(Ink(3, 0, 120), 10);
            EXPECT_GT(Reddest(3), 40) << "hovered line in (255, 97, 86)";
            EXPECT_LT(Reddest(2), 25) << "plain line in (206, 194, 172)";
            // Dots run to the list's right edge; the missing line barely shows.
            EXPECT_GT(Ink(2, 250, 110), 3);
            EXPECT_LT(Ink(1, 0, 120), Ink(2, 0, 120));
            // The icons: found 2 bright, missing 1 dimmed (blend 4).
            ASSERT_NE(w.lpIcons[1], nullptr);
            px = Draw(
                k, [&] { w.RenderItemIcons(); }, &iw, &ih);
            const auto IconAt = [&](unsigned long i) {
                return At(px, iw, int(w.lpIcons[i]->GetScreenX()) + 2 + 24, int(w.lpIcons[i]->GetScreenY()) + 2 + 24);
            };
            const unsigned long dwFound = IconAt(2), dwMissing = IconAt(1);
            EXPECT_GT(Near(dwFound, 0x404040), 20);
            EXPECT_NE(dwMissing, dwFound);
            // The description page: ink in its top lines and the back link.
            w.ShowItemDescription(3);
            w.dwPage = L::Page_Description;
            px = Draw(
                k, [&] { w.RenderItemDescription(); }, &iw, &ih);
            EXPECT_GT(int(300 * 20) - CountNear(px, iw, ih, int(x0), int(y0), 300, 20, 0x404040, 3), 20);
            const TRectangle<float> kLink = w.lpDescription->GetHyperLinkRect(0);
            EXPECT_GT(int(kLink.width * kLink.height) - CountNear(px, iw, ih, int(x0 + kLink.x), int(y0 + kLink.y),
                                                                  int(kLink.width), int(kLink.height), 0x404040, 3),
                      5);
            // A description with unclosed markup and 3,000 characters still
            // lays out, ends in its back link and draws.
            CSys_String* lpText = k.g->GetGuiRenderer()->GetLanguage()->GetText(
                L"game\\game_ex\\legendaryitems\\list\\item_003_description");
            ASSERT_NE(lpText, nullptr);
            const std::wstring kSaved = lpText->Get();
            *lpText = (L"<color:#80FF <link:start unclosed <offsety:" + std::wstring(3000, L'w')).c_str();
            ASSERT_EQ(w.ShowItemDescription(3), Res_Ok);
            EXPECT_GE(w.lpDescription->GetNumHyperLinks(), 1u);
            EXPECT_FLOAT_EQ(w.lpListR->GetLineHeight(), w.lpDescription->GetRect().height + 19.0f);
            EXPECT_EQ(w.RenderItemDescription(), Res_Ok);
            k.lpSystem->GetGraphics()->GetSpriteRenderer()->Clear();
            *lpText = kSaved.c_str();
            // Nothing found: all icons dimmed alike.
            for (unsigned long i = 0; i < L::NumItems; ++i)
                k.World()->GetPlayerData()->RemoveLegendaryItem(i);
            px = Draw(
                k, [&] { w.RenderItemIcons(); }, &iw, &ih);
            EXPECT_NE(IconAt(2), dwFound);
            EXPECT_LE(Near(IconAt(1), dwMissing), 2);
        },
        1, W, H);
}

TEST(LegendaryItemsFuzz, MutatedTreesBindOpenClickDrawAndClose)
{
    RunInGameThenEndBoot(
        [](CInGame& k) {
            k.lpSystem->ActivateScene(CSystem::Scene_Game, 1, nullptr);
            CG_Window* lpDesktop = k.g->GetDesktop();
            std::mt19937 kRandom(10406);
            k.World()->GetPlayerData()->AddLegendaryItem(3);
            std::vector<const wchar_t*> kNames = {L"x", L"main", L"list", L"list_r", L"sort", L"sort_button"};
            static wchar_t kIcons[L::NumIcons][16];
            for (unsigned long i = 0; i < L::NumIcons; ++i)
            {
                swprintf(kIcons[i], 16, L"item_%u", static_cast<unsigned>(i));
                kNames.push_back(kIcons[i]);
            }
            for (int nRound = 0; nRound < 12; ++nRound)
            {
                L* w = new L;
                CG_Window* lpTree = hudtest::MutatedTree(
                    lpDesktop, kRandom, 902, 440.0f, 480.0f,
                    {L"x", L"main", L"list", L"list_r", L"sort", L"sort_button", L"item_0", L"item_3", L"item_23"},
                    1 + nRound % 7);
                k.lpSystem->InitalizeScene(w, 0);
                w->SetParent(k.g);
                w->HandleSystemMessage(0, 0, k.d);
                w->InitGui(lpTree);
                w->Activate(0, nullptr);
                for (int f = 0; f < 60; ++f)
                {
                    k.lpSystem->GetGui()->MoveTime(0.016f);
                    MouseAt(k, float(kRandom() % W), float(kRandom() % H));
                    CG_Window* c = w->FindControl(kNames[kRandom() % kNames.size()]);
                    const unsigned long kMessages[] = {Message_Clicked, Message_DataChanged, Message_Render};
                    SG_CommandNotify n(c, kMessages[kRandom() % 3], kRandom() % 2 ? GUIState_PostChildRender : 0,
                                       nullptr);
                    w->GuiMessageCallback(lpTree, c, Message_CopyMessage, 0, &n);
                    if (f % 10 == 0)
                        Choose(*w, kRandom() % 8);
                    w->RenderContents();
                    w->RenderItemDescription();
                    w->RenderIntroduction();
                    w->RenderItemIcons();
                }
                k.lpSystem->GetGraphics()->GetSpriteRenderer()->Clear();
                w->Deactivate(0, nullptr);
                w->Destroy();
                lpDesktop->RemoveControlByAddress(lpTree);
                delete w;
            }
            k.lpSystem->ActivateScene(CSystem::Scene_MainMenu, 0, nullptr);
        },
        1, W, H);
}
