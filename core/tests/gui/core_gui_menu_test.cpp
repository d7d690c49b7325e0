// Popup menus on real Win32 menus, driven by keys from a second thread while
// TrackPopupMenuEx runs its modal loop; the open menu window is read back.
#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <type_traits>

#include "core_gui.h"
#include "core_test_gui.h"

using namespace guitest;

static_assert(!std::is_copy_constructible<CGui_PopupMenu>::value && !std::is_copy_assignable<CGui_PopupMenu>::value,
              "menus own their Win32 menus and items");

namespace
{
// An owner that counts the refresh requests a closed menu makes.
class CMenuOwner : public CGui_Window
{
public:
    int HandleMessages(unsigned int uMessage, unsigned long long qwParam, long long qlParam) override
    {
        if (uMessage == GWM_Refresh)
            ++iRefreshes;
        return CGui_Window::HandleMessages(uMessage, qwParam, qlParam);
    }
    int iRefreshes = 0;
};

struct SMenuFixture
{
    SMenuFixture() : kHost(40, 40, 300, 200)
    {
        lpOwner = AddControlToWindow<CMenuOwner>(kHost.lpWindow, 5, 1, GWF_Child);
        lpOwner->SetPosition(0, 0, 300, 200);
    }
    CHost kHost;
    CMenuOwner* lpOwner;
};

// Opens the menu on this thread while the driver thread runs the given keys
// (after the menu window shows, each until the menu shows its effect) and an
// optional look at the open window (key 0).
unsigned long OpenDriven(CGui_PopupMenu& kMenu, int x, int y, unsigned long dwFlags, std::vector<WORD> kKeys,
                         std::function<void(HWND)> kLook = nullptr)
{
    CDriverThread kDriver([&]() {
        HWND hMenu = WaitForMenuWindow();
        if (!hMenu)
            return;
        for (WORD wKey : kKeys)
        {
            if (wKey == 0)
            {
                if (kLook)
                    kLook(hMenu);
                continue;
            }
            EXPECT_TRUE(PressMenuKey(hMenu, wKey)) << "key " << wKey;
        }
    });
    unsigned long dwResult = kMenu.Open(static_cast<unsigned long>(x), static_cast<unsigned long>(y), dwFlags);
    EXPECT_TRUE(kDriver.Join());
    return dwResult;
}

void BuildSample(CGui_PopupMenu& kMenu, CGui_Window* lpOwner)
{
    ASSERT_EQ(kMenu.Create(lpOwner, L"Title"), Res_Ok);
    ASSERT_EQ(kMenu.AddItem(L"First", L"Ctrl+F", 10, 20, 0), Res_Ok);
    ASSERT_EQ(kMenu.AddItem(L"Second", L"Ctrl+Shift+S", 11, 21, 0), Res_Ok);
    ASSERT_EQ(kMenu.AddSeparator(), Res_Ok);
    ASSERT_EQ(kMenu.AddItem(L"Third", nullptr, 12, 0xFFFFFFFF, 0), Res_Ok);
    HMENU hSub = nullptr;
    ASSERT_EQ(kMenu.AddItem(L"More", nullptr, 13, 0xFFFFFFFF, GPM_SubMenu, hSub), Res_Ok);
    ASSERT_NE(hSub, nullptr);
    ASSERT_EQ(kMenu.AddItem(L"Deep", nullptr, 14, 0xFFFFFFFF, 0, hSub), Res_Ok);
    ASSERT_EQ(kMenu.AddItem(L"Other column", L"F9", 15, 0xFFFFFFFF, GPM_NewColumn), Res_Ok);
}
} // namespace

TEST(GuiMenu, KeysChooseItemsAndTheOwnerIsRefreshed)
{
    SMenuFixture f;
    CGui_PopupMenu kMenu;
    BuildSample(kMenu, f.lpOwner);
    EXPECT_EQ(GetMenuItemCount(kMenu.GetMenu()), 7);
    EXPECT_EQ(GetMenuItemCount(GetSubMenu(kMenu.GetMenu(), 5)), 1); // "Deep" went into the sub-menu

    // The title and the separator are skipped: Down Down lands on "Second".
    EXPECT_EQ(OpenDriven(kMenu, 400, 400, 2, {VK_DOWN, VK_DOWN, VK_RETURN}), 11u);
    EXPECT_EQ(f.lpOwner->iRefreshes, 1);
    EXPECT_EQ(OpenDriven(kMenu, 400, 400, 2, {VK_ESCAPE}), 0xFFFFFFFFu);
    EXPECT_EQ(f.lpOwner->iRefreshes, 2);
    // First, Second, Third, More; Right opens the sub-menu on "Deep".
    EXPECT_EQ(OpenDriven(kMenu, 400, 400, 2, {VK_DOWN, VK_DOWN, VK_DOWN, VK_DOWN, VK_RIGHT, VK_RETURN}), 14u);
    EXPECT_EQ(f.lpOwner->iRefreshes, 3);
}

// A driver that gave up (or whose keys went elsewhere) leaves no menu open
// for ever: one still open when its function returns, one with a sub-menu,
// and one that comes up only after it returned are all closed before the
// owner joins, without a key pressed.
TEST(GuiMenu, ADriverThatGaveUpLeavesNoMenuOpen)
{
    SMenuFixture f;
    CGui_PopupMenu kMenu;
    BuildSample(kMenu, f.lpOwner);
    const struct
    {
        const char* lpName;
        std::function<void()> kDriver;
    } kCases[] = {
        {"returns at once", [] {}},
        {"waits for the menu, presses nothing", [] { WaitForMenuWindow(); }},
        {"leaves a sub-menu open",
         [] {
             HWND h = WaitForMenuWindow();
             for (int k = 0; h && k < 4; ++k)
                 PressMenuKey(h, VK_DOWN);
             if (h)
                 PressMenuKey(h, VK_RIGHT);
         }},
    };
    for (const auto& c : kCases)
    {
        CDriverThread kDriver(c.kDriver);
        EXPECT_EQ(kMenu.Open(400, 400, 2), 0xFFFFFFFFu) << c.lpName;
        EXPECT_TRUE(kDriver.Join()) << c.lpName;
        EXPECT_EQ(VisibleMenuWindows(), 0) << c.lpName;
    }
}

TEST(GuiMenu, OwnerDrawnLookOfTheOpenMenu)
{
    SMenuFixture f;
    CGui_PopupMenu kMenu;
    BuildSample(kMenu, f.lpOwner);
    CGui_Font* lpFont = f.kHost.lpTheme->GetFont(7);
    int iShortcutWidth = TextWidth(lpFont, f.kHost.lpTheme->GetBackDC(), L"Ctrl+Shift+S");

    RECT kTitle{}, kFirst{}, kSecond{}, kColumn{};
    unsigned long dwTitle = 0, dwColumnPixel = 0, dwSelected = 0, dwShortcutInk = 0, dwAfterShortcut = 0;
    SFoundIcon kIcon{-1, 0, 0};
    int iInkRight = -1;
    auto Look = [&](HWND hMenu) {
        HWND hOwner = nullptr; // a popup's items are found in its menu window
        GetMenuItemRect(hOwner, kMenu.GetMenu(), 0, &kTitle);
        GetMenuItemRect(hOwner, kMenu.GetMenu(), 1, &kFirst);
        GetMenuItemRect(hOwner, kMenu.GetMenu(), 2, &kSecond);
        GetMenuItemRect(hOwner, kMenu.GetMenu(), 6, &kColumn);
        HDC hScreen = GetDC(nullptr);
        // The menu paints the highlight after the key moved it.
        WaitUntil([&]() {
            return PixelOf(hScreen, kSecond.left + 2, kSecond.top + 2) == Rgb(160, 160, 160) &&
                   PixelOf(hScreen, kFirst.left + 32, kFirst.top + 3) == Rgb(225, 225, 225);
        });
        dwTitle = PixelOf(hScreen, kTitle.left + 2, kTitle.top + 2);
        dwColumnPixel = PixelOf(hScreen, kSecond.left + 2, kSecond.top + 2);
        dwSelected = PixelOf(hScreen, kFirst.left + 32, kFirst.top + 3);
        kIcon = FindIcon(hScreen, kSecond.left, kSecond.top, 40, kSecond.bottom - kSecond.top);
        // The shortcut's ink: the rightmost dark-red pixel of the row.
        for (int x = kSecond.right - 1; x > kSecond.left + 35 && iInkRight < 0; --x)
            for (int y = kSecond.top; y < kSecond.bottom; ++y)
                if (PixelOf(hScreen, x, y) != Rgb(215, 215, 215))
                {
                    iInkRight = x;
                    break;
                }
        dwShortcutInk = iInkRight >= 0 ? 1 : 0;
        dwAfterShortcut = PixelOf(hScreen, kSecond.right - 3, (kSecond.top + kSecond.bottom) / 2);
        ReleaseDC(nullptr, hScreen);
        (void)hMenu;
    };
    EXPECT_EQ(OpenDriven(kMenu, 400, 400, 2, {VK_DOWN, 0, VK_ESCAPE}, Look), 0xFFFFFFFFu);

    EXPECT_EQ(dwTitle, Rgb(95, 95, 95));
    EXPECT_EQ(dwColumnPixel, Rgb(160, 160, 160)); // icon column of an item that is not selected
    EXPECT_EQ(dwSelected, Rgb(225, 225, 225));
    EXPECT_EQ(kIcon.iIndex, 21);
    EXPECT_EQ(kIcon.x, kSecond.left + 5);
    EXPECT_EQ(kIcon.y, (kSecond.top + kSecond.bottom) / 2 - 10);
    ASSERT_TRUE(dwShortcutInk);
    EXPECT_EQ(dwAfterShortcut, Rgb(215, 215, 215));
    // The shortcut ends 5 pixels before the item's right edge (a glyph may
    // stop a pixel or two short of its advance).
    EXPECT_LE(iInkRight, kSecond.right - 6);
    EXPECT_GE(iInkRight, kSecond.right - 9);
    EXPECT_GT(iShortcutWidth, 0);
    EXPECT_GT(kColumn.left, kSecond.left); // the new column stands beside the first
}

TEST(GuiMenu, OpenFlagsPlaceTheMenu)
{
    SMenuFixture f;
    CGui_PopupMenu kMenu;
    BuildSample(kMenu, f.lpOwner);
    struct SCase
    {
        unsigned long dwFlags;
        bool bRightAtX, bBottomAtY;
    } kCases[] = {{0, false, true}, {1, true, true}, {2, false, false}};
    for (const SCase& c : kCases)
    {
        RECT kRect{};
        OpenDriven(kMenu, 600, 500, c.dwFlags, {0, VK_ESCAPE}, [&](HWND hMenu) { GetWindowRect(hMenu, &kRect); });
        EXPECT_EQ(c.bRightAtX ? kRect.right : kRect.left, 600) << c.dwFlags;
        EXPECT_EQ(c.bBottomAtY ? kRect.bottom : kRect.top, 500) << c.dwFlags;
    }
}

TEST(GuiMenu, IdsAboveTheCommandRangeAreRefused)
{
    SMenuFixture f;
    CGui_PopupMenu kMenu;
    ASSERT_EQ(kMenu.Create(f.lpOwner, L"Ids"), Res_Ok);
    {
        CLogCapture kLog(L"menu_ids_log.htm");
        EXPECT_EQ(kMenu.AddItem(L"Too far", nullptr, 65535, 0xFFFFFFFF, 0), Res_Error);
        EXPECT_EQ(kMenu.AddItem(L"Wraps", nullptr, 65536, 0xFFFFFFFF, 0), Res_Error);
        CGui_Bitmap kBitmap;
        kBitmap.Create(8, 8, 32);
        EXPECT_EQ(kMenu.AddBitmap(&kBitmap, 70000, 0, nullptr), Res_Error);
        EXPECT_TRUE(kLog.Contains(L"Core::CGui_PopupMenu: item id 65535 is above 65534"));
    }
    EXPECT_EQ(kMenu.AddBitmap(nullptr, 3, 0, nullptr), Res_Error);
    EXPECT_EQ(GetMenuItemCount(kMenu.GetMenu()), 1); // the title only
    ASSERT_EQ(kMenu.AddItem(L"Last", nullptr, 65534, 0xFFFFFFFF, 0), Res_Ok);
    EXPECT_EQ(OpenDriven(kMenu, 400, 400, 2, {VK_DOWN, VK_RETURN}), 65534u);
}

TEST(GuiMenu, LongTextsAreCutAndPictureItemsMeasureTheirPicture)
{
    SMenuFixture f;
    CGui_PopupMenu kMenu;
    ASSERT_EQ(kMenu.Create(f.lpOwner, L"Texts"), Res_Ok);
    std::wstring kLong(3000, L'w');
    ASSERT_EQ(kMenu.AddItem(kLong.c_str(), kLong.c_str(), 1, 0xFFFFFFFF, 0), Res_Ok);
    CGui_PopupMenuItem* lpItem = kMenu.GetItems().Get(1);
    ASSERT_NE(lpItem, nullptr);
    EXPECT_EQ(wcslen(lpItem->szText), 2047u);
    EXPECT_EQ(wcslen(lpItem->szShortcut), 2047u);

    CGui_Bitmap kBitmap;
    ASSERT_EQ(kBitmap.Create(64, 32, 32), Res_Ok);
    ASSERT_EQ(kMenu.AddBitmap(&kBitmap, 0, 0, 64, 32, 2, 2, 7, 0, nullptr), Res_Ok);
    MEASUREITEMSTRUCT kMeasure{};
    kMenu.GetItems().Get(2)->MeasureItem(&kMeasure, f.lpOwner->GetHwnd());
    EXPECT_EQ(kMeasure.itemWidth, 64u / 2 - 12);
    EXPECT_EQ(kMeasure.itemHeight, 32u / 2);

    // Text items: 20 high, text + widest shortcut so far + 45 in the owner's DC.
    HDC hDC = GetDC(f.lpOwner->GetHwnd());
    SIZE kText{}, kShortcut{};
    GetTextExtentPoint32W(hDC, L"Open", 4, &kText);
    GetTextExtentPoint32W(hDC, L"Ctrl+Shift+O", 12, &kShortcut);
    ReleaseDC(f.lpOwner->GetHwnd(), hDC);
    CGui_PopupMenu kSmall;
    ASSERT_EQ(kSmall.Create(f.lpOwner, L"Small"), Res_Ok);
    kSmall.AddItem(L"Open", L"Ctrl+Shift+O", 1, 0xFFFFFFFF, 0);
    kSmall.AddItem(L"Open", L"", 2, 0xFFFFFFFF, 0);
    for (unsigned long i = 1; i <= 2; ++i)
    {
        MEASUREITEMSTRUCT kItem{};
        kSmall.GetItems().Get(i)->MeasureItem(&kItem, f.lpOwner->GetHwnd());
        EXPECT_EQ(kItem.itemHeight, 20u);
        EXPECT_EQ(kItem.itemWidth, static_cast<unsigned>(kText.cx + kShortcut.cx + 45)) << i;
    }
}

TEST(GuiMenu, ItemKindsDrawnIntoAMemoryDC)
{
    SMenuFixture f;
    CGui_PopupMenu kMenu;
    ASSERT_EQ(kMenu.Create(f.lpOwner, L"Kinds"), Res_Ok);
    kMenu.AddItem(L"Dark", nullptr, 1, 0xFFFFFFFF, GPM_Dark);
    kMenu.AddItem(L"WWWWWW", nullptr, 2, 0xFFFFFFFF, GPM_Grey);
    kMenu.AddSeparator();
    CGui_Bitmap kPicture;
    ASSERT_EQ(kPicture.Create(40, 40, 32), Res_Ok);
    HDC hPictureDC = CreateCompatibleDC(nullptr);
    HBITMAP hOld = kPicture.Activate(hPictureDC);
    RECT kAll{0, 0, 40, 40};
    HBRUSH hRed = CreateSolidBrush(RGB(255, 0, 0));
    FillRect(hPictureDC, &kAll, hRed);
    DeleteObject(hRed);
    kPicture.Deactivate(hPictureDC, hOld);
    DeleteDC(hPictureDC);
    kMenu.AddBitmap(&kPicture, 0, 0, 40, 40, 2, 2, 3, 0, nullptr);

    CGui_Bitmap kTarget;
    ASSERT_EQ(kTarget.Create(200, 40, 32), Res_Ok);
    HDC hDC = CreateCompatibleDC(nullptr);
    HBITMAP hPrevious = kTarget.Activate(hDC);
    auto Draw = [&](unsigned long dwItem, int bSelected) {
        RECT kClear{0, 0, 200, 40};
        FillRect(hDC, &kClear, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        RECT kRect{0, 0, 150, 20};
        kMenu.GetItems().Get(dwItem)->DrawItem(hDC, kRect, bSelected, nullptr);
    };
    Draw(0, 0); // title: dark bar
    EXPECT_EQ(PixelOf(hDC, 2, 2), Rgb(95, 95, 95));
    Draw(1, 0); // dark item: its own background right of the icon column
    EXPECT_EQ(PixelOf(hDC, 2, 2), Rgb(160, 160, 160));
    EXPECT_EQ(PixelOf(hDC, 140, 2), Rgb(95, 95, 100));
    Draw(2, 0); // grey text
    int iGrey = 0;
    for (int y = 0; y < 20; ++y)
        for (int x = 35; x < 150; ++x)
            iGrey += PixelOf(hDC, x, y) == Rgb(160, 160, 160) ? 1 : 0;
    EXPECT_GT(iGrey, 5);
    Draw(3, 0); // separator: a dotted line at top + 10 from left + 35
    int iDots = 0;
    for (int x = 35; x < 145; ++x)
        iDots += PixelOf(hDC, x, 10) == Rgb(170, 170, 170) ? 1 : 0;
    EXPECT_GT(iDots, 20);
    EXPECT_EQ(PixelOf(hDC, 30, 10), Rgb(215, 215, 215));
    Draw(4, 1); // picture: shown at half size, framed yellow when selected
    EXPECT_EQ(PixelOf(hDC, 10, 10), Rgb(255, 0, 0));
    EXPECT_EQ(PixelOf(hDC, 0, 5), Rgb(255, 255, 0));
    EXPECT_EQ(PixelOf(hDC, 1, 5), Rgb(255, 255, 0));
    EXPECT_EQ(PixelOf(hDC, 25, 5), Rgb(225, 225, 225));
    Draw(4, 0);
    EXPECT_EQ(PixelOf(hDC, 0, 5), Rgb(255, 0, 0));
    kTarget.Deactivate(hDC, hPrevious);
    DeleteDC(hDC);
}
