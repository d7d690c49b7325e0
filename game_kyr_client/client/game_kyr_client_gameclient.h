// CKyrClient_Client: the single-player game as an engine scene. It owns the
// world and what the player needs to act in it: key bindings and their
// action names, cursors, footstep sounds, fonts, the keyboard picture of the
// key-binding screen, the click-to-move path and the mouse raycast result.
//
// The game's system data creates it, gives it its physics system, makes the
// engine system its parent and initialises it as a scene with a window of its
// own (which calls Create). The in-game scene then makes itself the parent,
// so the client's messages reach it:
//   1       the player has been dead for more than 16 s (every tick)
//   2 ... 22, 25 ... 30   world messages 1 ... 21 and 22 ... 27, renumbered
//   23      a saved game has been loaded
//   24      a click made a creature the player's target
// Nothing the relay passes on arrives as 1, 23 or 24.
//
// Key actions are numbered 0 ... 50 (their names are the key file's format,
// action 50 is stored as "global"); the movement flags are held in the order
// left, right, forward, backward, up, down.
//
// LoadMap creates the world from a level folder inside one call, painting
// the loading screen from the world's progress reports, then waits (at most
// GetStreamerWaitLimit milliseconds) for the background streamer.
//
// Not copyable. The destructor destroys the world first; the embedded world
// is the last member to go.
#pragma once

#include "game_kyr_client_api.h"
#include "game_kyr_client_keyboard.h"

#include "ulmex_kyr_scripting_initdata.h"
#include "ulmex_kyr_world.h"
#include "ulmex_physics_api.h"
#include "ulmex_scene.h"
#include "ulmex_scenedata.h"

#include "core_file_ioobject.h"
#include "core_ggui_progress.h"
#include "core_ggui_renderer.h"
#include "core_graphics_formattedtext.h"
#include "core_math_vectorspace.h"
#include "core_system_keys.h"
#include "core_system_string.h"

#include "game_kyr_common_character.h"

class CAudio_Sound;
class CGraphics_LineRenderer;
class CKyrCommon_SystemData;

class GAME_KYR_CLIENT_API CKyrClient_Client : public CEngine_Scene, public CPhysics_System_Object
{
public:
    typedef TResourceManager<CGraphics_Texture>::THandleR TextureRef;
    typedef TResourceManager<CGraphics_Font>::THandleR FontRef;

    enum : unsigned long
    {
        NumKeyActions = 51,
        NoEntity = 0xFFFFFFFF,
        NumDirtSteps = 16,
        NumGrassSteps = 21,
        NumGravelSteps = 19,
        NumStoneSteps = 12,
        NumSplashPictures = 5,
        SplashSwitchMilliseconds = 10000,
        DefaultStreamerWaitLimit = 120000,
    };

    // The loading progress record with the client it paints for (the
    // loader's callback carries no user pointer of its own).
    struct SLoadingCallback : public CFile_IOCallback
    {
        CKyrClient_Client* lpClient = nullptr;
    };

    CKyrClient_Client();
    ~CKyrClient_Client() override;
    CKyrClient_Client(const CKyrClient_Client&) = delete;
    CKyrClient_Client& operator=(const CKyrClient_Client&) = delete;

    // The scene's slots.
    Result HandleMessage(CSys_NodeObject* lpSender, unsigned long dwType, unsigned long dwParam, void* lpData) override;
    // Loads the client's resources (a failed request leaves its handle empty),
    // registers the script objects, names the key actions, binds the default
    // keys and lays out a random loading tip. Always 1.
    Result Create() override;
    Result Destroy() override;
    Result MoveTime(float fStep, DWORD dwTick) override;
    Result Analyze() override { return Res_Ok; }
    Result RenderGraphics(DWORD dwPass, DWORD dwFlags, void* lpData) override;
    Result RenderAudio(DWORD, DWORD, void*) override { return Res_Ok; }
    Result Invalidate() override;
    Result Restore() override;
    Result Activate(DWORD, void*) override { return Res_Ok; }
    Result Deactivate(DWORD, void*) override { return Res_Ok; }
    GuiResult ProcessKeyboardInput(HWND, DWORD, int) override { return Processed; }
    Result HandleSystemMessage(DWORD, DWORD, void*) override { return Res_Ok; }
    Result RenderTooltip(CG_Window*, float) override { return Res_Ok; }
    Result InitWorld() { return Res_Ok; }

    // ---- Key actions (game_kyr_client_keys.cpp) --------------------------
    // The stored name of an action (0 ... 50), null past the end.
    static const wchar_t* GetKeyActionName(unsigned long dwAction);
    // The default key of an action in the plain table, 0xFFFFFFFF for none.
    static unsigned long GetDefaultKey(unsigned long dwAction);
    // Adds the 41 default bindings to the plain table; other bindings stay. 1.
    Result BindDefaultKeys();
    // Every key of the Ctrl+Shift, Ctrl, Shift and plain tables unbound. 1.
    Result UnBindAllKeys();
    // Stores the held flags; any of the four horizontal ones ends
    // click-to-move (a pending search is cancelled, a finished path
    // destroyed). 1.
    Result UpdateMovementKeys(int bLeft, int bRight, int bForward, int bBackward, int bUp, int bDown);

    // ---- Map loading (game_kyr_client_loadmap.cpp) -----------------------
    // Creates the world from the level folder and waits for the streamer.
    // 0 when there is no physics system or it cannot be created, or when
    // the world is not initialised after its creation; else 1. bUnused has
    // no effect.
    Result LoadMap(const wchar_t* lpPath, int bUnused);
    // Lays out tip dwIndex (0xFFFFFFFF: a random one; tip 15 never shows).
    // Always 0.
    Result _LoadTooltip(unsigned long dwIndex);
    // How long LoadMap waits for the streamer before it logs and goes on.
    static unsigned long& GetStreamerWaitLimit();

    // ---- Loading screen (game_kyr_client_loadingscreen.cpp) -------------
    // The loading callback's function: 1 for a null callback, else the
    // RenderLoadingScreen of the callback's client (the callback must be a
    // client's own, GetLoadingCallback).
    static Result LoadingScreenRenderCallback(CFile_IOCallback* lpCallback);
    // The same as the callback's report function.
    static void ReportLoadingProgress(CFile_IOCallback* lpCallback);
    // One complete frame: viewport, clear, the interior, present. 1.
    Result RenderLoadingScreen(CFile_IOCallback* lpCallback);
    // The loading screen's sprites and texts into the current batch. 1.
    Result RenderLoadingScreenInterior(CFile_IOCallback* lpCallback);

    // ---- Accessors ---------------------------------------------------------
    CKyr_World* GetWorld() { return &kWorld; }
    CKyrCommon_SystemData* GetCommonData() const { return lpCommonData; }
    Result SetCommonData(CKyrCommon_SystemData* lpData) { return Set(lpCommonData, lpData); }
    unsigned long long GetControlledEntityID() const { return qwControlledEntityID; }
    Result SetControlledEntityID(unsigned long long qwID) { return Set(qwControlledEntityID, qwID); }
    CMath_VectorSpace& GetControlledEntityVS() { return kControlledEntityVS; }
    CDataBase_CreatureData* GetCharacterData() { return &kCharacter.GetData(); }
    int GetInputLocked() const { return bInputLocked; }
    Result SetInputLocked(int b) { return Set(bInputLocked, b); }
    int GetMouseOverDesktop() const { return bMouseOverDesktop; }
    Result SetMouseOverDesktop(int b) { return Set(bMouseOverDesktop, b); }
    int GetLockVerticalCamera() const { return bLockVerticalCamera; }
    Result SetLockVerticalCamera(int b) { return Set(bLockVerticalCamera, b); }
    int GetShowHelpers() const { return bShowHelpers; }
    Result SetShowHelpers(int b) { return Set(bShowHelpers, b); }
    CKeyboardRenderer* GetKeyboardRenderer() { return &kKeyboardRenderer; }
    CSys_KeyAliasTable* GetKeyTable() { return &kKeyTable; }
    int GetCursorBlocked() const { return bCursorBlocked; }
    Result SetCursorBlocked(int b) { return Set(bCursorBlocked, b); }
    CMath_Vector2& GetCameraRotationSensitivity() { return vCameraRotationSensitivity; }
    CMath_Vector2& GetCameraKeyRotationSensitivity() { return vCameraKeyRotationSensitivity; }
    int GetTurboSpeed() const { return bTurboSpeed; }
    Result SetTurboSpeed(int b) { return Set(bTurboSpeed, b); }
    unsigned long GetMapIndex() const { return dwMapIndex; }
    Result SetMapIndex(unsigned long dw) { return Set(dwMapIndex, dw); }
    CSys_String& GetLoadGameFile() { return kLoadGameFile; }
    float GetShadowLowOffset() const { return fShadowLowOffset; }
    Result SetShadowLowOffset(float f) { return Set(fShadowLowOffset, f); }
    float GetShadowDivider() const { return fShadowDivider; }
    Result SetShadowDivider(float f) { return Set(fShadowDivider, f); }
    int GetWorldLoading() const { return bWorldLoading; }
    Result SetWorldLoading(int b) { return Set(bWorldLoading, b); }
    float GetUnlockedCameraMovementSpeed() const { return fUnlockedCameraMovementSpeed; }
    Result SetUnlockedCameraMovementSpeed(float f) { return Set(fUnlockedCameraMovementSpeed, f); }
    float GetUnlockedCameraRotationSpeed() const { return fUnlockedCameraRotationSpeed; }
    Result SetUnlockedCameraRotationSpeed(float f) { return Set(fUnlockedCameraRotationSpeed, f); }
    int GetRenderPaths() const { return bRenderPaths; }
    Result SetRenderPaths(int b) { return Set(bRenderPaths, b); }
    int GetUnlockCameraFreeMovement() const { return bUnlockCameraFreeMovement; }
    Result SetUnlockCameraFreeMovement(int b) { return Set(bUnlockCameraFreeMovement, b); }
    SSceneRenderData* GetSceneRenderData() { return &kSceneRenderData; }
    SLoadingCallback* GetLoadingCallback() { return &kLoadingCallback; }
    CGraphics_FormattedText* GetLoadingTooltip() { return &kLoadingTooltip; }

protected:
    // The tip box with its top-left offset (x, y). 1.
    Result _RenderLoadingTooltip(CFile_IOCallback* lpCallback, float x, float y);

    template <class T> static Result Set(T& kField, const T& kValue)
    {
        kField = kValue;
        return Res_Ok;
    }

    // Create's steps (game_kyr_client_gameclient.cpp).
    void _CreateTextures();
    void _CreateFonts();
    void _CreateCursors();
    void _CreateSounds();
    void _CreateGuiElements();
    void _CreateKeyActions();
    // LoadMap's steps (game_kyr_client_loadmap.cpp).
    void _PrepareWorld(CSys_MemoryProfiler& kProfiler);
    void _StartWorld(CSys_MemoryProfiler& kProfiler);
    void _WaitForStreamer();

public:
    // Fields, in the order of the client's record.
    float fCameraDistance;
    CMath_Vector3 vLastMousePosition;
    unsigned long dwRenderMode;
    float fAttackCooldown;
    CKyrCommon_SystemData* lpCommonData;
    CKyr_World kWorld;
    TextureRef hLoadingSplash;
    TextureRef hSkyTexture;
    TextureRef hParticleAtlas;
    TextureRef hWhiteTexture;
    TextureRef hAuraTexture;
    FontRef hFonts[4]; // minion_13, minion_14, minion_14, minion_13
    TextureRef hGuiTexture;
    SScriptInitData kScriptInitData;
    int bLeftButtonHeld;
    int bMouseLookActive;
    float fUnlockedCameraMovementSpeed;
    float fUnlockedCameraRotationSpeed;
    CKyrCommon_Character kCharacter;
    CMath_VectorSpace kControlledEntityVS;
    unsigned long long qwControlledEntityID;
    int bMovementKeys[6]; // left, right, forward, backward, up, down
    int iLastMovementAnimation;
    SLoadingCallback kLoadingCallback;
    CGraphics_FormattedText kLoadingTooltip;
    SFormattedTextData kLoadingTooltipData;
    SSceneRenderData kSceneRenderData;
    float fCutsceneTime;
    int bInputLocked;
    int bMouseOverDesktop;
    float fHoverRaycastCountdown;
    CKyr_World::SRaycastInfo kMouseRaycast;
    float fDeathTime;
    int bDying;
    TextureRef hCursors[4]; // move, talk, attack, use
    int bCursorBlocked;
    CAudio_Sound* lpConversationClick;
    int bLockVerticalCamera;
    int bShowHelpers;
    float fFootstepTimer;
    CAudio_Sound* lpDirtSteps[NumDirtSteps];
    CAudio_Sound* lpGrassSteps[NumGrassSteps];
    CAudio_Sound* lpGravelSteps[NumGravelSteps];
    CAudio_Sound* lpStoneSteps[NumStoneSteps];
    CG_RendererLayoutHandle hCreatureDisplayBars[2]; // health, faith
    CKeyboardRenderer kKeyboardRenderer;
    CSys_KeyAliasTable kKeyTable;
    TPArray<CSys_String> kActionNames;
    CMath_Vector2 vCameraRotationSensitivity;
    CMath_Vector2 vCameraKeyRotationSensitivity;
    int bTurboSpeed;
    CSys_String kLoadGameFile;
    unsigned long dwMapIndex;
    float fShadowLowOffset;
    float fShadowDivider;
    int bAttackRequested;
    unsigned long dwAttackRequestTime;
    int bUnlockCameraFreeMovement;
    float fCurrentCameraDistance;
    float fTargetCameraDistance;
    unsigned long dwEmitterScanCursor;
    int bWorldLoading;
    CSys_String* lpKeyConfigurationTitle;
    CSys_String* lpLoadingTitle;
    KyrPathHandle kPathHandle;
    CGraphics_LineRenderer* lpLineRenderer;
    unsigned long dwLastSplashSwitch;
    unsigned long dwSplashIndex;
    int bRenderPaths;
    TArray<CMath_Vector3> kPathPoints;
    CMath_Vector3 vClickTarget;
    int bPathActive;
    CG_Progress kProgressBar;
    int bLastClickHitCreature;
    unsigned long dwLastLeftButtonDownTime;
};
