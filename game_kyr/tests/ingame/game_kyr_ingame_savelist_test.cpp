// Saves written by the in-game scene's writer, listed again: the info block,
// the player's name and level, the thumbnail loaded through D3DX, the older
// autosave pruned; then the in-game save window lists them after its
// new-save entry and deletes one after the confirm box's yes; its frame
// shows post-processing target 1. The defeated screen cuts the combat music.
#include "game_test_ingame.h"

#include "game_kyr_test_gui.h"

#include "game_savegame_list.h"
#include "game_scene_confirm.h"
#include "game_scene_defeated.h"
#include "game_scene_savegame.h"

#include "ulmex_kyr_database_creaturedata.h"
#include "ulmex_kyr_world.h"
#include "ulmex_postprocessor.h"

#include "core_graphics_system.h"
#include "core_system_streamer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

using ingametest::CInGame;
using ingametest::RunInGame;

namespace
{
// GetFileAttributesW fails for a missing path and for one it cannot query, so both count as
// absent; a folder counts as existing.
bool Exists(const std::wstring& k) { return GetFileAttributesW(k.c_str()) != INVALID_FILE_ATTRIBUTES; }

// Gives target 1 a known picture before the first save is written. EndScene is called only after a
// BeginScene that succeeded.
void FrameOfColour(CInGame& k, DWORD dwColour)
{
    CGraphics_System* g = k.lpSystem->GetGraphics();
    g->Clear(dwColour);
    if (g->BeginScene() == Res_Ok)
        g->EndScene();
    g->Present();
    k.g->GetPostProcessor()->LoadBackBufferInRenderTarget(1);
}

// The texel of post-processing target 1 at (u, v), as 0x00RRGGBB.
DWORD TargetTexel(CInGame& k, float u, float v)
{
    IDirect3DDevice9* d = k.lpSystem->GetGraphics()->GetDevice();
    IDirect3DSurface9* lpTarget = k.g->GetPostProcessor()->GetRT(1)->GetSurface();
    // The failure value has its top byte set, while a texel that was read is masked to 24 bits, so
    // the two can never be mistaken for each other.
    if (!lpTarget)
        return 0xFFFFFFFF;
    D3DSURFACE_DESC kDesc;
    lpTarget->GetDesc(&kDesc);
    IDirect3DSurface9* lpCopy = nullptr;
    DWORD dw = 0xFFFFFFFF;
    // A render target in video memory cannot be locked for reading, so its pixels go through a
    // system-memory surface, which GetRenderTargetData needs in the same size and format.
    if (SUCCEEDED(d->CreateOffscreenPlainSurface(kDesc.Width, kDesc.Height, kDesc.Format, D3DPOOL_SYSTEMMEM, &lpCopy,
                                                 nullptr)) &&
        SUCCEEDED(d->GetRenderTargetData(lpTarget, lpCopy)))
    {
        D3DLOCKED_RECT r;
        if (SUCCEEDED(lpCopy->LockRect(&r, nullptr, D3DLOCK_READONLY)))
        {
            // The fractions are scaled and truncated: u = 0.5 on a width of 800 gives x = 400.
            // Both must stay below 1, since u = 1 would give x = 800, one past the row.
            const UINT x = static_cast<UINT>(u * kDesc.Width), y = static_cast<UINT>(v * kDesc.Height);
            // Pitch counts bytes and may exceed the visible width, so the row step is Pitch / 4
            // DWORDs. This holds only for a format of 32 bits a pixel.
            dw = static_cast<const DWORD*>(r.pBits)[y * (r.Pitch / 4) + x] & 0xFFFFFF;
            lpCopy->UnlockRect();
        }
    }
    if (lpCopy)
        lpCopy->Release();
    return dw;
}

// The window's save has an underscore after "savegame", the autosaves a hyphen. The two autosaves
// differ only in the time, 100000 against 110000, which makes the first the older one.
const wchar_t* const kWindowSave = L"save\\kyr\\savegame_24112015_183005.savegame";
const wchar_t* const kOldAuto = L"save\\kyr\\savegame-24112015_100000.savegame";
const wchar_t* const kNewAuto = L"save\\kyr\\savegame-24112015_110000.savegame";
} // namespace

TEST(InGameSaveList, WrittenSavesAreListedPrunedAndDeletedFromTheSaveWindow)
{
    RunInGame([](CInGame& k) {
        ASSERT_NE(k.Player(), nullptr);
        // Name and level are set before any save is written, because the list entries checked
        // below must bring back "Ayla" and 9 from the files.
        std::swprintf(k.Data()->szName, CDataBase_CreatureData::NameLength, L"%ls", L"Ayla");
        k.Data()->iLevel = 9;
        // The saves go to a folder of their own (the world is loaded).
        wchar_t szRun[MAX_PATH], szTemp[MAX_PATH], szRoot[MAX_PATH];
        // The save paths are relative, so changing the working directory redirects them all. The
        // old directory is kept for the way back, and the process identifier keeps parallel runs
        // apart.
        GetCurrentDirectoryW(MAX_PATH, szRun);
        GetTempPathW(MAX_PATH, szTemp);
        std::swprintf(szRoot, MAX_PATH, L"%lskyr_ingame_savelist_%lu", szTemp, GetCurrentProcessId());
        CreateDirectoryW(szRoot, nullptr);
        SetCurrentDirectoryW(szRoot);
        // CreateDirectoryW makes one level at a time, so the outer folder comes first.
        CreateDirectoryW(L"save", nullptr);
        CreateDirectoryW(L"save\\kyr", nullptr);
        FrameOfColour(k, 0xFF3060C0);
        ASSERT_EQ(k.g->_SaveGame(L"~ autosave ~", kOldAuto), 1);
        ASSERT_EQ(k.g->_SaveGame(L"~ autosave ~", kNewAuto), 1);
        ASSERT_EQ(k.g->_SaveGame(L"Stage save", kWindowSave), 1);
        ASSERT_TRUE(Exists(L"save\\kyr\\savegame_24112015_183005.jpg"));

        CSaveGameList kList;
        BuildSaveGameList(&kList, k.g->GetStreamer(), k.g->GetGraphics());
        EXPECT_EQ(k.g->GetStreamer()->GetPause(), 0) << "resumed after the walk";
        // Three saves were written; the older autosave is pruned while the list is built, which
        // leaves two.
        ASSERT_EQ(kList.GetNumItems(), 2u);
        EXPECT_STREQ(kList[0]->kPath.Get(), kWindowSave);
        EXPECT_STREQ(kList[0]->kName.Get(), L"Stage save");
        EXPECT_STREQ(kList[0]->kCharacterName.Get(), L"Ayla");
        EXPECT_EQ(kList[0]->iLevel, 9);
        EXPECT_TRUE(kList[0]->hThumbnail.IsValid()) << "the writer's JPEG loads";
        EXPECT_NE(kList[0]->dwDate[2], 0u);
        EXPECT_STREQ(kList[1]->kPath.Get(), kNewAuto);
        // Pruning removes the save and its picture from the disk, not just the entry from the
        // list.
        EXPECT_FALSE(Exists(kOldAuto));
        EXPECT_FALSE(Exists(L"save\\kyr\\savegame-24112015_100000.jpg"));

        // The save window: the new-save entry first, then the saves.
        CScene_SaveGame* s = k.g->GetSaveGame();
        ASSERT_NE(s, nullptr);
        ASSERT_NE(s->GetWindow(), nullptr);
        ASSERT_EQ(s->GetConfirm(), k.g->GetConfirm());
        s->Activate(0, nullptr);
        // The two remaining saves plus the new-save entry, which level -1 marks in the next check.
        ASSERT_EQ(s->GetSaveList().GetNumItems(), 3u);
        EXPECT_EQ(s->GetSaveList()[0]->iLevel, -1);
        EXPECT_STREQ(s->GetSaveList()[1]->kName.Get(), L"Stage save");
        s->GetList()->SetSelectedLine(1);
        gui_test::Click(gui_test::Named(s->GetWindow(), L"delete"));
        ASSERT_TRUE(k.g->GetConfirm()->GetWindow()->IsVisible());
        gui_test::Click(gui_test::Named(k.g->GetConfirm()->GetWindow(), L"yes"));
        // Confirming deletes the picture along with the save. The list then shrinks from three
        // entries to two, and the newer autosave moves from index 2 to 1.
        EXPECT_FALSE(Exists(kWindowSave));
        EXPECT_FALSE(Exists(L"save\\kyr\\savegame_24112015_183005.jpg"));
        ASSERT_EQ(s->GetSaveList().GetNumItems(), 2u);
        EXPECT_STREQ(s->GetSaveList()[1]->kPath.Get(), kNewAuto);
        s->Deactivate(0, nullptr);
        kList.DeleteAll();

        // RemoveDirectoryW takes only empty folders, so the files go first and the inner folder
        // before the outer. The working directory must leave szRoot before that can be removed.
        DeleteFileW(kNewAuto);
        DeleteFileW(L"save\\kyr\\savegame-24112015_110000.jpg");
        RemoveDirectoryW(L"save\\kyr");
        RemoveDirectoryW(L"save");
        SetCurrentDirectoryW(szRun);
        RemoveDirectoryW(szRoot);
    });
}

TEST(InGameSaveList, TheSaveWindowsFrameShowsPostProcessingTarget1)
{
    RunInGame([](CInGame& k) {
        k.lpSystem->ActivateScene(CSystem::Scene_Game, 1, nullptr);
        CScene_SaveGame* s = k.g->GetSaveGame();
        ASSERT_NE(s, nullptr);
        // Opened as the options window's "save" opens it: shown and raised
        // over the windows play has shown (the map introduction among them).
        s->Activate(0, nullptr);
        k.g->GetDesktop()->SendChildToTop(s->GetWindow(), 1);
        CG_Window* lpShot = gui_test::Named(s->GetWindow(), L"screenshot");
        ASSERT_NE(lpShot, nullptr);
        // The frame shows target 1 as it is when the GUI is drawn: the pixel
        // of the frame against the target's own texel there.
        const float fu = 20.0f, fv = 20.0f;
        // The two colours start far apart, so that the loop draws at least one frame before it
        // compares real pixels.
        DWORD c = 0, t = 0xFFFFFFFF;
        for (int i = 0; i < 20 && !gui_test::Near(c, t, 24); ++i)
        {
            k.lpClocks->MakeTicksDue(*k.lpSystem, 1);
            k.lpSystem->MoveTime();
            frame_test::Pump();
            c = frame_test::ReadBackBufferPixel(*k.lpSystem, static_cast<UINT>(lpShot->GetScreenX() + fu),
                                                static_cast<UINT>(lpShot->GetScreenY() + fv));
            // The picture lies inside a border of one pixel, so one is taken from the offset and
            // two from the size: in a frame 202 wide, offset 20 gives 19 / 200 = 0.095.
            t = TargetTexel(k, (fu - 1.0f) / (lpShot->GetWidth() - 2.0f), (fv - 1.0f) / (lpShot->GetHeight() - 2.0f));
        }
        EXPECT_TRUE(gui_test::Near(c, t, 24)) << std::hex << c << " " << t;
        // t keeps the target's last texel from the loop; the same screen position must differ from
        // it once the window is gone.
        s->Deactivate(0, nullptr);
        k.lpClocks->MakeTicksDue(*k.lpSystem, 1);
        k.lpSystem->MoveTime();
        // Without the window the place shows something else.
        const DWORD dwAfter = frame_test::ReadBackBufferPixel(*k.lpSystem, static_cast<UINT>(lpShot->GetScreenX() + fu),
                                                              static_cast<UINT>(lpShot->GetScreenY() + fv));
        EXPECT_FALSE(gui_test::Near(dwAfter, t, 24)) << std::hex << dwAfter;
        k.lpSystem->ActivateScene(CSystem::Scene_MainMenu, 0, nullptr);
    });
}

TEST(InGameDefeated, TheScreenCutsTheCombatMusicTimerToASecond)
{
    RunInGame([](CInGame& k) {
        CScene_Defeated* lpDefeated = k.g->GetDefeated();
        ASSERT_NE(lpDefeated, nullptr);
        // One value on each side of the limit: 15 is cut to 1, while 0.5 is already shorter and
        // must not be raised to 1.
        for (float f : {15.0f, 0.5f})
        {
            k.World()->SetCombatMusicTimer(f);
            lpDefeated->Activate(0, nullptr);
            EXPECT_FLOAT_EQ(k.World()->GetCombatMusicTimer(), f > 1.0f ? 1.0f : f) << f;
            EXPECT_TRUE(lpDefeated->GetWindow()->IsVisible());
            lpDefeated->Deactivate(0, nullptr);
        }
    });
}
