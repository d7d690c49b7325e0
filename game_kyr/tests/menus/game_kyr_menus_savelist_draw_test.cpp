// The load window's rows drawn on an engine and read back from the frame:
// the selected, plain and hovered tints, the difficulty icon, the thumbnail
// in its row and in the screenshot frame.
#include "game_kyr_test_gui.h"
#include "game_kyr_test_menu.h"

#include "game_scene_loadgame.h"

#include "core_ggui_renderer.h"
#include "core_ggui_system.h"
#include "core_system_keys.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using gametest::RunMenu;
using gametest::SMenuRun;

namespace
{
DWORD Pixel(SMenuRun& r, float x, float y)
{
    return frame_test::ReadBackBufferPixel(*r.lpSystem, static_cast<UINT>(x), static_cast<UINT>(y));
}

// Frames until the pixel is near the colour; at most about five seconds.
DWORD WaitForPixel(SMenuRun& r, float x, float y, unsigned long dwColour, int iTolerance)
{
    DWORD dw = 0;
    for (int i = 0; i < 100; ++i)
    {
        r.lpSystem->MoveTime();
        dw = Pixel(r, x, y);
        if (gui_test::Near(dw, dwColour, iTolerance))
            break;
        Sleep(50);
    }
    return dw;
}

void WriteBytes(const std::wstring& kPath, const std::string& k)
{
    FILE* f = _wfopen(kPath.c_str(), L"wb");
    ASSERT_NE(f, nullptr);
    fwrite(k.data(), 1, k.size(), f);
    fclose(f);
}

// A save of the given name (scrambled block text).
std::string Save(const std::wstring& kName)
{
    const std::wstring k = L"info:\r\n{\r\n\tname: " + kName + L"\r\n\tdifficulty: normal\r\n}\r\n";
    std::string b = "\xFF\xFE";
    for (wchar_t c : k)
        b += static_cast<char>(c & 0xFF), b += static_cast<char>(c >> 8);
    for (char& c : b)
        c = static_cast<char>(~c);
    return b;
}

// A 64 x 48 picture of one colour (a bitmap: the texture loader reads the
// picture by its contents, whatever the file's extension).
std::string Picture(unsigned long dwRGB)
{
    const int w = 64, h = 48, dwRow = w * 3;
    std::string k(54 + dwRow * h, '\0');
    auto Put32 = [&](size_t at, unsigned long v) {
        for (int i = 0; i < 4; ++i)
            k[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
    };
    k[0] = 'B', k[1] = 'M';
    Put32(2, static_cast<unsigned long>(k.size()));
    Put32(10, 54);
    Put32(14, 40);
    Put32(18, w);
    Put32(22, h);
    k[26] = 1, k[28] = 24;
    for (int i = 0; i < w * h; ++i)
    {
        k[54 + i * 3] = static_cast<char>(dwRGB & 0xFF);
        k[55 + i * 3] = static_cast<char>((dwRGB >> 8) & 0xFF);
        k[56 + i * 3] = static_cast<char>((dwRGB >> 16) & 0xFF);
    }
    return k;
}
} // namespace

// The pixel of a glyph in a box of the frame whose colour lies farthest
// from the row's background (a stem the glyph covers fully).
DWORD InkOf(SMenuRun& r, int x0, int y0, int w, int h, DWORD dwBackground)
{
    int iWidth = 0, iHeight = 0;
    const std::vector<unsigned long> k =
        graphics_test::ReadBackBuffer(r.lpSystem->GetGraphics()->GetDevice(), &iWidth, &iHeight);
    auto Channel = [](DWORD c, int iShift) { return static_cast<int>((c >> iShift) & 0xFF); };
    DWORD dwBest = dwBackground;
    int iBest = -1;
    for (int y = y0; y < y0 + h && y < iHeight; ++y)
        for (int x = x0; x < x0 + w && x < iWidth; ++x)
        {
            const DWORD c = k[static_cast<size_t>(y) * iWidth + x];
            int iDistance = 0;
            for (int iShift : {0, 8, 16})
                iDistance += std::abs(Channel(c, iShift) - Channel(dwBackground, iShift));
            if (iDistance > iBest)
                iBest = iDistance, dwBest = c;
        }
    return dwBest;
}

TEST(SaveListDrawing, RowsTintsIconAndThumbnails)
{
    RunMenu(800, 600, [](SMenuRun& r) {
        // The saves lie in a folder of their own, the current one while the
        // list is built (the thumbnails are read then).
        wchar_t szRun[MAX_PATH], szTemp[MAX_PATH], szRoot[MAX_PATH];
        GetCurrentDirectoryW(MAX_PATH, szRun);
        GetTempPathW(MAX_PATH, szTemp);
        std::swprintf(szRoot, MAX_PATH, L"%lskyr_savelist_%lu", szTemp, GetCurrentProcessId());
        CreateDirectoryW(szRoot, nullptr);
        SetCurrentDirectoryW(szRoot);
        CreateDirectoryW(L"save", nullptr);
        CreateDirectoryW(L"save\\kyr", nullptr);
        WriteBytes(L"save\\kyr\\savegame_01012016_100000.savegame", Save(L"newer"));
        WriteBytes(L"save\\kyr\\savegame_01012016_100000.jpg", Picture(0x20C040));
        WriteBytes(L"save\\kyr\\savegame_01012015_100000.savegame", Save(L"older"));
        WriteBytes(L"save\\kyr\\savegame_01012015_100000.jpg", "\xFF\xD8 not a picture");
        CScene_MainMenu& m = *r.lpMenu;
        m.GetWindow()->SetPosition(0, 0, 800, 600);
        m.HandleMessage(&m.kMain, 2, 0, nullptr);
        SetCurrentDirectoryW(szRun);
        CScene_LoadGame& p = m.kLoadGame;
        ASSERT_TRUE(p.GetWindow()->IsVisible());
        ASSERT_EQ(p.GetSaveList().GetNumItems(), 2u);
        EXPECT_TRUE(p.GetSaveList()[0]->hThumbnail.IsValid());
        EXPECT_FALSE(p.GetSaveList()[1]->hThumbnail.IsValid()) << "a broken picture gives an empty handle";
        EXPECT_TRUE(p.GetShownThumbnail().IsValid());
        CG_Window* lpGui = m.GetWindow();
        // The pointer as the window reports it.
        auto MouseAt = [&](float mx, float my) {
            POINT k = {static_cast<LONG>(mx), static_cast<LONG>(my)};
            ClientToScreen(r.lpSystem->GetHwnd(0), &k);
            SetCursorPos(k.x, k.y);
            r.lpSystem->HandleMessage(r.lpSystem->GetHwnd(0), WM_MOUSEMOVE, 0,
                                      MAKELPARAM(static_cast<int>(mx), static_cast<int>(my)));
        };
        MouseAt(0, 0);
        for (int i = 0; i < 3; ++i)
            r.lpSystem->MoveTime();
        CG_List* lpList = p.GetList();
        const float x = lpList->GetScreenX(), y = lpList->GetScreenY();
        const float fInner = lpList->GetWidth() - 29.0f - 7.0f;
        auto Top = [&](int i) { return y + 12.0f + 64.0f * static_cast<float>(i); };
        // Row 0 is selected (0.75 of the white cut), row 1 plain (0.3).
        const DWORD dwSelected = WaitForPixel(r, x + 8, Top(0) + 5, 0xBFBFBF, 10);
        EXPECT_TRUE(gui_test::Near(dwSelected, 0xBFBFBF, 10)) << std::hex << dwSelected;
        EXPECT_TRUE(gui_test::Near(Pixel(r, x + 8, Top(1) + 5), 0x4C4C4C, 10)) << std::hex << Pixel(r, x + 8, Top(1) + 5);
        // The names' ink: the selected row's yellow (1, 1, 0.2745) at full
        // strength; a plain row's (1, 1, 0.6667) at alpha 0.3 over its grey.
        const int iNameX = static_cast<int>(x) + 78, iNameW = 90, iNameH = 20;
        auto NameInk = [&](int i, DWORD dwBackground) {
            return InkOf(r, iNameX, static_cast<int>(Top(i)) + 10, iNameW, iNameH, dwBackground);
        };
        EXPECT_TRUE(gui_test::Near(NameInk(0, 0xBFBFBF), 0xFFFF46, 24)) << std::hex << NameInk(0, 0xBFBFBF);
        EXPECT_TRUE(gui_test::Near(NameInk(1, 0x4C4C4C), 0x828268, 16)) << std::hex << NameInk(1, 0x4C4C4C);
        // The normal difficulty's icon disc.
        EXPECT_TRUE(gui_test::Near(Pixel(r, x + fInner - 28, Top(0) + 32), 0xC85028, 16))
            << std::hex << Pixel(r, x + fInner - 28, Top(0) + 32);
        // The thumbnail of row 0 in its 4:3 place; row 1 has none.
        EXPECT_TRUE(gui_test::Near(Pixel(r, x + 13 + 20, Top(0) + 10 + 20), 0x20C040, 12))
            << std::hex << Pixel(r, x + 13 + 20, Top(0) + 10 + 20);
        EXPECT_FALSE(gui_test::Near(Pixel(r, x + 13 + 20, Top(1) + 10 + 20), 0x20C040, 40));
        // The screenshot frame shows the selected save's picture.
        CG_Window* lpShot = lpGui->GetNamedControlInHierarchy(L"screenshot");
        ASSERT_NE(lpShot, nullptr);
        const float sx = lpShot->GetScreenX() + lpShot->GetWidth() / 2, sy = lpShot->GetScreenY() + lpShot->GetHeight() / 2;
        EXPECT_TRUE(gui_test::Near(Pixel(r, sx, sy), 0x20C040, 12)) << std::hex << Pixel(r, sx, sy);
        // Under the mouse: row 1 takes the load window's orange, the
        // selected row keeps its look.
        MouseAt(x + 40, Top(1) + 30);
        const DWORD dwHover = WaitForPixel(r, x + 8, Top(1) + 5, 0xB25900, 12);
        EXPECT_TRUE(gui_test::Near(dwHover, 0xB25900, 12)) << std::hex << dwHover;
        // Its name in the pale yellow of a row under the mouse (1, 1, 0.8235).
        EXPECT_TRUE(gui_test::Near(NameInk(1, 0xB25900), 0xFFFFD2, 24)) << std::hex << NameInk(1, 0xB25900);
        MouseAt(x + 40, Top(0) + 30);
        const DWORD dwKept = WaitForPixel(r, x + 8, Top(0) + 5, 0xBFBFBF, 10);
        EXPECT_TRUE(gui_test::Near(dwKept, 0xBFBFBF, 10)) << std::hex << dwKept;
        for (const wchar_t* lp : {L"savegame_01012016_100000.savegame", L"savegame_01012016_100000.jpg",
                                  L"savegame_01012015_100000.savegame", L"savegame_01012015_100000.jpg"})
            DeleteFileW((std::wstring(szRoot) + L"\\save\\kyr\\" + lp).c_str());
        RemoveDirectoryW((std::wstring(szRoot) + L"\\save\\kyr").c_str());
        RemoveDirectoryW((std::wstring(szRoot) + L"\\save").c_str());
        RemoveDirectoryW(szRoot);
    });
}
