// The in-game scene's tick: Steam, the autosave, game over, the camera keys,
// the ambient set, the client's tick, the panels left behind, the defeated
// screen, the HUD around cutscenes with the movement keys, every window's
// tick, and the streaming throttle. Each step runs in a profiler zone of
// its own and skips what is missing (system data, client, world, player).
#include "game_scene_game.h"

#include "game_log.h"
#include "game_scene_console.h"
#include "game_scene_conversation.h"

#include "game_systemdata_client.h"

#include "game_kyr_client_gameclient.h"
#include "game_kyr_client_savegame.h"

#include "ulmex_kyr_database_config.h"
#include "ulmex_kyr_database_playerdata.h"
#include "ulmex_kyr_database_steam.h"

#include "core_ggui_window.h"
#include "core_graphics_camera.h"
#include "core_math_vector.h"
#include "core_system_profiler.h"
#include "core_system_streamer.h"
#include "core_system_timer.h"

#include <windows.h>

#include <algorithm>
#include <cmath>

namespace
{
// Speeds change per tick and are not scaled by the frame time. From rest, a held zoom key reaches
// 0.125 in about five ticks, and drag then needs about fifty to stop it; a turn key hits its limit
// on the third tick (0.002, 0.004, then 0.006 cut to 0.005).
const float kZoomStep = 0.025f, kZoomDrag = 0.0025f, kZoomLimit = 0.125f;
const float kTurnStep = 0.002f, kTurnDrag = 0.0002f, kTurnLimit = 0.005f;
const float kNearestDistance = 14.5f, kFarthestDistance = 23.5f;
const float kConversationTurn = 0.001f;
const float kDungeonX = 1536.0f;
const float kDefeatedDelay = 2.0f;
const unsigned long kDefeatedAchievement = 108;
const unsigned long kStreamCap = 1500, kStreamHigh = 1450, kStreamLow = 300;
const DWORD kStreamWait = 200;

// The speed after one tick: pushed in the held key's direction (-1, 0 or
// 1), else dragged towards 0 without passing it; then clamped.
float Integrate(float fSpeed, int iDirection, float fStep, float fDrag, float fLimit)
{
    // While a key is held there is no drag, so a reversed key works against the old speed at the
    // step rate: 0.125 becomes 0.1. At speed 0 with no key the last branch gives min(0, drag), so
    // a resting camera stays at rest.
    if (iDirection)
        fSpeed += static_cast<float>(iDirection) * fStep;
    else if (fSpeed > 0.0f)
        fSpeed = std::max(0.0f, fSpeed - fDrag);
    else
        fSpeed = std::min(0.0f, fSpeed + fDrag);
    return std::min(fLimit, std::max(-fLimit, fSpeed));
}

// The direction of a pair of keys: the first held wins.
int Direction(int bFirst, int iFirst, int bSecond, int iSecond) { return bFirst ? iFirst : (bSecond ? iSecond : 0); }

// The camera's three axes turned by the angle about the axis.
void Turn(CGraphics_Camera& k, const CMath_Vector3& vAxis, float fAngle)
{
    // Built once before an axis changes, so the three axes get the same rotation even when the
    // caller passes the camera's own front as the axis.
    const CMath_Matrix4x4 m = MatrixAxisRotate(vAxis, fAngle);
    k.SetRight(k.GetRight() * m);
    k.SetUp(k.GetUp() * m);
    k.SetFront(k.GetFront() * m);
}

// Left squared to spare the root; a limit of 1 is the same either way.
float SquaredDistance(const CMath_Vector3& a, const CMath_Vector3& b)
{
    const float x = a.x - b.x, y = a.y - b.y, z = a.z - b.z;
    return x * x + y * y + z * z;
}

// Why a panel went, for an engineer reading the log after a panel vanished
// under a player's (or a test driver's) hands: where the player stood when
// it opened, where he stands now, how he moves and what moves him.
void LogPanelLeft(unsigned long dwWindow, const CMath_Vector3& vKept, CKyr_DynamicEntity& kPlayer,
                  CKyrClient_Client* lpClient, const wchar_t* lpFocus, int bLeftDown, int bRightDown,
                  const wchar_t* lpLastViewPress)
{
    const CMath_Vector3 p = kPlayer.GetVS()->kPosition;
    // This text stays in the log line when there is no client to describe the movement.
    wchar_t szMoving[256] = L"no client";
    if (lpClient)
        lpClient->DescribeMovement(szMoving, 256);
    GameLog()->Write(Log_Normal,
                     L"Game::CScene_Game: panel %lu closed: the player stands %.2f m from where it opened "
                     L"(%.2f %.2f %.2f, now %.2f %.2f %.2f, animation %lu%s; %s; the mouse focus on %s, "
                     L"buttons down on the view %d%d; the last press on the view %s, now %lu ms)",
                     dwWindow, std::sqrt(SquaredDistance(p, vKept)), vKept.x, vKept.y, vKept.z, p.x, p.y, p.z,
                     kPlayer.GetAnimationState(), kPlayer.IsFalling() ? L", falling" : L"", szMoving, lpFocus,
                     bLeftDown, bRightDown, lpLastViewPress[0] ? lpLastViewPress : L"none", Sys_GetTimerMilliseconds());
}

// Window states 1 (hidden) and 3 (being hidden).
int IsClosing(CG_Window* w) { return w->GetWindowState() == 1 || w->GetWindowState() == 3; }
} // namespace

// The result indexes kAmbients. Beyond x 1536 the hour does not matter; at or below it, hours 5 to
// 20 inclusive give 0 and the rest give 1, so 20.5 is already 1.
unsigned long CScene_Game::ChooseAmbientSet(float fCameraX, float fHour)
{
    if (fCameraX > kDungeonX)
        return 2;
    return fHour >= 5.0f && fHour <= 20.0f ? 0 : 1;
}

// Values other than 2 and 3 fall to 600; the autosave step has already returned for interval 0.
float CScene_Game::GetAutosaveThreshold(unsigned long dwInterval)
{
    return dwInterval == 2 ? 1200.0f : (dwInterval == 3 ? 1800.0f : 600.0f);
}

// The order matters: the game-over check comes before the client's tick, the player's panels and
// death are judged after it, and the windows tick once the cutscene step has hidden or shown them.
// Early ends also return Res_Ok.
Result CScene_Game::MoveTime(float fStep, DWORD dwTick)
{
    {
        CSys_ProfileZone kZone("GameSteamUpdate");
        SteamMoveTime();
    }
    if (!lpSystemData)
        return Res_Ok;
    {
        CSys_ProfileZone kZone("GameAutosaveUpdate");
        _MoveTime_Autosave();
    }
    fBloodOverlayTime = std::max(-1.0f, fBloodOverlayTime - fStep);
    // Returns 0 once game over has switched scenes, and then nothing below may run in this tick.
    if (!_MoveTime_Remote(fStep))
        return Res_Ok;
    CKyrClient_Client* c = GetClient();
    {
        CSys_ProfileZone kZone("GameSystemMoveTime");
        // Cleared before the client and the windows tick, so an item noted in an earlier tick does
        // not linger.
        dwMouseOverItemIndex = NoSlot;
        dwMouseOverItemKind = NoSlot;
    }
    {
        CSys_ProfileZone kZone("GameSystemdataMoveTime");
        if (c)
            c->MoveTime(fStep, dwTick);
    }
    {
        CSys_ProfileZone kZone("GamePlayerMove");
        if (CKyr_DynamicEntity* lpPlayer = c ? c->GetWorld()->GetLevel()->GetDynamicEntityForLocalPlayer() : nullptr)
        {
            _MoveTime_Panels(lpPlayer);
            _MoveTime_Death(fStep, lpPlayer);
        }
    }
    // The first test on the desktop keeps two null pointers from comparing equal and counting as
    // the mouse being over it.
    if (c)
        c->SetMouseOverDesktop(GetDesktop() && CG_Window::GetMouseOverWindow() == GetDesktop() ? 1 : 0);
    {
        CSys_ProfileZone kZone("GameWindows");
        _MoveTime_Cutscene();
    }
    {
        CSys_ProfileZone kZone("GameSubwindows");
        for (CScene_Window* w : lpWindowScenes)
            if (w)
                w->MoveTime(fStep, dwTick);
    }
    CFile_IOCallback kCallback;
    _ThrottleStreaming(kCallback, dwStreamingThrottle);
    return Res_Ok;
}

void CScene_Game::_MoveTime_Autosave()
{
    // An open window from this list merely postpones the save: the timeout is not reset here, so
    // an overdue autosave runs on the first tick after it closes.
    for (unsigned long w : {Win_Options, Win_Conversation, Win_Confirm, Win_ConfirmEx, Win_LoadGame, Win_SaveGame,
                            Win_Defeated})
        if (IsWindowVisible(w))
            return;
    CKyrClient_Client* c = GetClient();
    if (!GlobalConfig || GlobalConfig->dwAutosaveInterval == 0 || !c)
        return;
    CKyr_DynamicEntity* lpPlayer = c->GetWorld()->GetLevel()->GetDynamicEntityForLocalPlayer();
    if (!lpPlayer || !lpPlayer->GetCreatureData() || lpPlayer->GetCreatureData()->GetHealth() <= 0)
        return;
    CKyr_World* lpWorld = c->GetWorld();
    if (lpWorld->GetAutoSaveTimeout() <= GetAutosaveThreshold(GlobalConfig->dwAutosaveInterval))
        return;
    // Reset before saving, so a failed save is not tried again on the next tick but after the
    // whole interval.
    lpWorld->SetAutoSaveTimeout(0.0f);
    const SYSTEMTIME t = GetLocalTimeForNames();
    // Quick saves pass L'q' where this passes L'-'; the quick-save walk looks for that letter
    // before it prunes.
    const std::wstring kPath =
        CKyrClient_SaveGameFile::MakeFileName(L'-', t.wDay, t.wMonth, t.wYear, t.wHour, t.wMinute, t.wSecond);
    if (_SaveGame(L"~ autosave ~", kPath.c_str()) == 1 && GetConsole())
    {
        CSys_String* lpText = GetText(Text_SavingSaveGame);
        GetConsole()->Write(L"<color:#FFFFFF00>%s<reset> ", lpText ? lpText->Get() : L"");
    }
}

// Game over and the camera, the ambient set; 0 when the tick ends here.
int CScene_Game::_MoveTime_Remote(float fStep)
{
    // Without an initialized world there is no camera to move, but the tick goes on, hence 1.
    CKyrClient_Client* c = GetClient();
    if (!c || !c->GetWorld()->IsInitialized())
        return 1;
    CSys_ProfileZone kZone("GameRemoteLoad");
    CKyr_World* w = c->GetWorld();
    if (w->GetGameOver() == 1)
    {
        _DeactivateAllWindows();
        ActivateScene(1, 3, nullptr);
        ActivateScene(3, 0, nullptr);
        return 0;
    }
    _MoveTime_Camera();
    // Just the chosen set is advanced; the other sets get no time in this tick.
    const unsigned long dwSet = ChooseAmbientSet(w->GetCamera()->GetPosition().x, w->GetCurrentHour());
    kAmbients[dwSet].MoveTime(fStep);
    return 1;
}

void CScene_Game::_MoveTime_Camera()
{
    CKyrClient_Client* c = GetClient();
    CKyr_World* w = c->GetWorld();
    // Zoom in (action 9) shortens, rotate left (11) and roll left (13) add.
    fCameraZoomSpeed =
        Integrate(fCameraZoomSpeed, Direction(bCameraKeys[0], -1, bCameraKeys[1], 1), kZoomStep, kZoomDrag, kZoomLimit);
    fCameraYawSpeed =
        Integrate(fCameraYawSpeed, Direction(bCameraKeys[2], 1, bCameraKeys[3], -1), kTurnStep, kTurnDrag, kTurnLimit);
    fCameraRollSpeed =
        Integrate(fCameraRollSpeed, Direction(bCameraKeys[4], 1, bCameraKeys[5], -1), kTurnStep, kTurnDrag, kTurnLimit);
    // A locked input freezes the distance, though the speed above still builds up and decays. The
    // speed is not zeroed at either end of the range, so reversing from full zoom speed takes
    // about five ticks before the distance moves back.
    if (c->GetInputLocked() != 1)
        c->fCameraDistance =
            std::min(kFarthestDistance, std::max(kNearestDistance, c->fCameraDistance + fCameraZoomSpeed));
    CGraphics_Camera& k = *w->GetCamera();
    const float fRotation = c->GetUnlockedCameraRotationSpeed();
    const float fKey = c->GetCameraKeyRotationSensitivity().x * 5.0f * 0.005f;
    // Yaw turns about the vertical axis rather than the camera's up. The roll follows and reads
    // the front the yaw has just produced; turning about the front leaves the view direction as it
    // is.
    Turn(k, CMath_Vector3(0.0f, 1.0f, 0.0f), fKey * fCameraYawSpeed * fRotation);
    Turn(k, k.GetFront(), fRotation * fCameraRollSpeed);
    // This drift ignores the keys and the rotation speed, so it adds the same angle each tick of
    // such a conversation.
    if (w->GetInCutscene() == 1 && w->GetConversationInCutscene() == 1)
        Turn(k, CMath_Vector3(0.0f, 1.0f, 0.0f), kConversationTurn);
}

void CScene_Game::_MoveTime_Panels(CKyr_DynamicEntity* lpPlayer)
{
    // The client needs no test here, as MoveTime found the player through it.
    CKyr_World* w = GetClient()->GetWorld();
    const CMath_Vector3 p = lpPlayer->GetVS()->kPosition;
    struct SPanel
    {
        unsigned long dwWindow;
        CMath_Vector3 vKept;
        int bWithInventory;
    };
    const SPanel kPanels[] = {
        {Win_PickUp, w->GetItemHolderPlayerPosition(), 1},
        {Win_Store, w->GetShopHolderPlayerPosition(), 1},
        {Win_Gods, w->GetGodsPlayerPosition(), 1},
        {Win_Unlock, w->GetUnlockPlayerPosition(), 1},
        {Win_PlayerHouse, w->GetPlayerHousePanelPlayerPosition(), 0},
        {Win_Teleport, w->GetTeleportPanelPlayerPosition(), 0},
        {Win_Puzzle_B, w->GetGamblingPanelPlayerPosition(), 0},
    };
    for (const SPanel& k : kPanels)
    {
        // Height counts too: 0.8 along x and 0.7 along y give 0.64 + 0.49 = 1.13, which is too
        // far.
        const int bFar = SquaredDistance(p, k.vKept) > 1.0f;
        // Done before the visibility test, so a held item of kind 3 is let go by distance even
        // when the pick-up window is already hidden.
        if (k.dwWindow == Win_PickUp && bFar && dwHeldItemKind == 3)
        {
            dwHeldItemIndex = NoSlot;
            dwHeldItemKind = NoSlot;
        }
        CG_Window* lpWindow = lpWindowScenes[k.dwWindow] ? lpWindowScenes[k.dwWindow]->GetWindow() : nullptr;
        // A window still being hidden is skipped, otherwise each tick of its closing would log and
        // hide it again.
        if (!bFar || !lpWindow || !lpWindow->IsVisible() || IsClosing(lpWindow))
            continue;
        wchar_t szFocus[64];
        // Focus and buttons are read before HideWindow, so the log shows the state that went with
        // the closing.
        _DescribeWindow(CG_Window::GetFocusMouseWindow(), szFocus, 64);
        LogPanelLeft(k.dwWindow, k.vKept, *lpPlayer, GetClient(), szFocus, bLeftButtonDown, bRightButtonDown,
                     szLastViewPress);
        HideWindow(k.dwWindow);
        CG_Window* lpInventory = GetWindowScene(Win_Inventory) ? GetWindowScene(Win_Inventory)->GetWindow() : nullptr;
        if (k.bWithInventory && lpInventory && !IsClosing(lpInventory))
            HideWindow(Win_Inventory);
    }
}

void CScene_Game::_MoveTime_Death(float fStep, CKyr_DynamicEntity* lpPlayer)
{
    // Missing creature data counts as dead. Each living tick refills the delay and clears the
    // latch, so a revived player can be defeated anew.
    CDataBase_CreatureData* d = lpPlayer->GetCreatureData();
    if (d && d->GetHealth() >= 1)
    {
        fDefeatedDelay = kDefeatedDelay;
        DefeatedShown() = 0;
        return;
    }
    fDefeatedDelay -= fStep;
    // The delay must fall below 0, not just reach it: with steps of 0.5 it runs 1.5, 1.0, 0.5, 0.0
    // and the screen comes on the fifth tick. The latch stops the screen and the achievement point
    // from repeating during the same death, even if the window is closed.
    if (DefeatedShown() || fDefeatedDelay >= 0.0f || IsWindowVisible(Win_Defeated))
        return;
    // Must precede ShowWindow, or the defeated screen would be deactivated with the rest.
    _DeactivateAllWindows();
    ShowWindow(Win_Defeated);
    CKyr_World* w = GetClient()->GetWorld();
    w->GetPlayerData()->IncreaseAchievementPoints(kDefeatedAchievement, 1, w);
    DefeatedShown() = 1;
}

// bHudHiddenForCutscene remembers the last state, so windows are switched just on the tick a
// cutscene starts or ends. On other ticks the movement keys are passed on, or sent as released
// while input is locked.
void CScene_Game::_MoveTime_Cutscene()
{
    CKyrClient_Client* c = GetClient();
    if (!c)
        return;
    CKyr_World* w = c->GetWorld();
    const int bCutscene = w->IsInitialized() && w->GetInCutscene() == 1;
    if (bCutscene && !bHudHiddenForCutscene)
    {
        bHudHiddenForCutscene = 1;
        // Releases held keys at once, so the player does not walk on into the cutscene.
        c->UpdateMovementKeys(0, 0, 0, 0, 0, 0);
        // Relies on the window numbers running from 0 to Win_Defeated; a window numbered above
        // that would stay on screen.
        for (unsigned long i = 0; i <= Win_Defeated; ++i)
            if (i != Win_Conversation)
                HideWindow(i);
        if (w->GetConversationInCutscene() == 1 && GetConversation())
        {
            if (CG_Window* lpWindow = GetConversation()->GetWindow())
                lpWindow->SetPosition(200.0f, 100.0f);
            ShowWindow(Win_Conversation);
        }
    }
    else if (!bCutscene && bHudHiddenForCutscene)
    {
        bHudHiddenForCutscene = 0;
        // A fixed set comes back, not whatever was open before the cutscene. The movement keys
        // follow on the next tick.
        for (unsigned long i : {Win_Toolbar, Win_MiniMap, Win_PortraitBar, Win_Tooltip, Win_Console})
            ShowWindow(i);
        HideWindow(Win_Conversation);
    }
    else if (c->GetInputLocked() == 1)
        c->UpdateMovementKeys(0, 0, 0, 0, 0, 0);
    else
        c->UpdateMovementKeys(bMovementFlags[0], bMovementFlags[1], bMovementFlags[2], bMovementFlags[3],
                              bMovementFlags[4], bMovementFlags[5]);
}

// dwState is the caller's and lasts between ticks: 1 means throttling. Returns the capped buffer
// count, or 0 without a streamer.
unsigned long CScene_Game::_ThrottleStreaming(CFile_IOCallback& kCallback, unsigned long& dwState)
{
    CSys_Streamer* s = GetStreamer();
    if (!s)
        return 0;
    const unsigned long n =
        std::min(kStreamCap, s->GetNumBuffersInStreamedList() + s->GetNumBuffersInLoadedList());
    // Two limits keep the state from flickering: throttling starts at 1451 buffers and lasts until
    // fewer than 300 remain, so a count of 1000 keeps whichever state was set.
    if (dwState == 0 && n > kStreamHigh)
        dwState = 1;
    else if (dwState == 1 && n < kStreamLow)
        dwState = 0;
    if (dwState != 1)
        return n;
    kCallback.Begin();
    kCallback.iValue1 = 1;
    kCallback.iValue2 = 1;
    kCallback.Write(L"Resource Streaming %d/%d", static_cast<int>(n), static_cast<int>(kStreamCap));
    // State 1 ensures n is at least 300 here, so the unsigned subtraction cannot wrap. The cap
    // bounds the result at 1: 1500 gives 1.0, 900 gives 0.5.
    kCallback.fProgress = static_cast<float>(n - kStreamLow) / 1200.0f;
    if (CKyrClient_Client* c = GetClient())
        c->RenderLoadingScreen(&kCallback);
    kCallback.End();
    // Blocks the calling thread, so while throttling lasts the scene manages at most about five
    // ticks a second.
    Sleep(kStreamWait);
    return n;
}
