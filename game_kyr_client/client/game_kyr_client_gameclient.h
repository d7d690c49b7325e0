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
#include "game_kyr_client_loadingbackdrop.h"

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

#include <vector>

class CAudio_Sound;
class CGraphics_LineRenderer;
struct KyrClient_OverlayLine;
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
    // What set the player's walk last.
    enum : unsigned long
    {
        WalkSource_None,
        WalkSource_Click,
        WalkSource_HeldButton,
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
    // The fixed-step tick (input/game_kyr_client_gameclient_movetime.cpp has
    // its order). With a pending LoadGameFile the tick is only the map
    // change. 0 (nothing happens) while the world is not initialised, else 1;
    // only tick index 0 lets the world animate.
    Result MoveTime(float fStep, DWORD dwTick) override;
    Result Analyze() override { return Res_Ok; }
    Result RenderGraphics(DWORD dwPass, DWORD dwFlags, void* lpData) override;
    // 1 when this frame's pass 0 is the world view on the engine's
    // post-processor with all its scene targets: the view fills targets 0,
    // 1, 3 and 4 and the world target 2 and the depth before anything is
    // drawn into them.
    int FillsSceneTargets() override;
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

    // ---- Frame and attack (input/game_kyr_client_gameclient_movetime.cpp) -
    // 1 when a component of an active effect (at most 100) of the entity is
    // of type 35 (stunned); 0 for null or none.
    int IsDynamicEntityStunned(CKyr_DynamicEntity* lpEntity);
    // A homing step for a projectile (nothing calls it): after its creation
    // delay it turns 0.05 rad toward its target's model position + (0, 1, 0),
    // is deactivated within 3 x step of it, else moves 3 x step forward. 1.
    Result DynamicEntityMoveTime(SDynamicEntityMoveTimeData& kData);
    // Turns the axes of the space by fAngle about the axis that brings its
    // front toward the point (the front follows as right x up).
    static void TurnTowardPoint(CMath_VectorSpace& kSpace, const CMath_Vector3& vPoint, float fAngle);
    // 1 when the player may attack its target now (bRanged 1 with a bow).
    Result _MoveTime_CanPlayerAttackCreature(float fStep, CKyr_DynamicEntity* lpPlayer, int& bRanged);
    // 1 when an attack started in this tick.
    Result _MoveTime_AttackCreature(float fStep, CKyr_DynamicEntity* lpPlayer, int bRanged);
    // Dead (1) for no player, no creature data or health below 1 (which
    // starts the dying animation once).
    int _MoveTime_IsPlayerAlive(CKyr_DynamicEntity* lpPlayer);
    // A bow: template 14 in the weapon slot with a variation other than 65535.
    static int IsRangedWeapon(const CDataBase_CreatureData& kData);

    // ---- Mouse and movement (input/game_kyr_client_gameclient_mouse.cpp) -
    // The in-game scene's full-screen window messages: 0 for 1, 2, 75 and
    // for 4 while the world blocks the player; 1 otherwise.
    GuiResult HandleMessages(CG_Window* lpReceiver, CG_Window* lpControl, DWORD dwType, DWORD dwParam, void* lpData);
    // Drops click-to-move (a pending search cancelled, else the handle
    // destroyed), the points and the active flag. 1.
    Result CancelPlayerMovement();
    // What moves the player now, as one line for the log (a panel that closed
    // because he moved away): the walk's point and what set it (a click or a
    // held button) how long ago, the held button, the movement keys, mouse
    // look, the creature he goes for. Always terminated.
    void DescribeMovement(wchar_t* lpText, unsigned long dwSize);
    // 0 when either identifier is none or an entity is missing, or (the two
    // at one spot) when there is no direction to face; else 1.
    Result _OrientEntityTowardEntity(unsigned long long qwEntity, unsigned long long qwToFace);
    Result _HandleLeftMouseClick();
    Result _HandleRightMouseClick();
    Result _MoveTime_UpdateMouseRaycast(float fStep);
    Result _MoveTime_ChangeAnimationState(CKyr_DynamicEntity* lpPlayer);
    Result _MoveTime_MovePlayer(float fStep, CKyr_DynamicEntity* lpPlayer);
    Result _UpdateMouseCursor(TextureRef hTexture);
    // A walk to the point: the physics ray from 0.5 m up stops it 0.3 m
    // short of an obstacle; then the path, the marker, the run state, when
    // the player may walk.
    void _WalkToClick(CKyr_DynamicEntity* lpPlayer, CMath_Vector3 vPoint);
    // The turn of one step toward the move (the blend and the reversal case).
    void _TurnPlayer(CKyr_DynamicEntity* lpPlayer, const CMath_Vector3& vMove);
    // The mouse ray (50 m) into kMouseRaycast; 1 on a hit.
    int _CastMouseRay(unsigned long dwFlags);
    // The player of ControlledEntityID, or null.
    CKyr_DynamicEntity* GetPlayer();
    // The cursor last handed to the graphics system (for tests): 0 move,
    // 1 talk, 2 attack, 3 use, 0xFFFFFFFF none yet.
    unsigned long GetLastCursor() const { return dwLastCursor; }

    // ---- Saves (client/game_kyr_client_gameclient_save.cpp) ---------------
    // Writes a save (null: "save\kyr\savegame_<date>_<time>.savegame" with a
    // thumbnail). 0 when the file cannot be written; an old file stays.
    Result SaveGame(const wchar_t* lpPath);
    // Applies a save to the world. 0 with the world untouched when the file
    // cannot be read or is no save; else 1 and message 23 to the parent.
    Result LoadGame(const wchar_t* lpPath);
    // The map change of a pending LoadGameFile through the temporary save.
    // LoadGameFile is cleared either way. 1.
    Result _MoveTime_ChangeMap();
    // The file name of the map change.
    static const wchar_t* GetTemporarySavePath() { return L"save\\kyr\\_tmp._savegame"; }

    // ---- Drawing (render/) ------------------------------------------------
    // RenderGraphics picks the view of every pass: the waiting picture
    // (world not initialised, or a pending LoadGameFile with a player), the
    // splash picture (more than 0.01 s of a splash cutscene left) or the
    // world view; pass 0 clears CursorBlocked. Every drawer answers 1.
    Result _RenderGraphics_Uninitialized(DWORD dwPass, DWORD dwFlags, void* lpData);
    Result _RenderGraphics_InitializedSplashCutscene(DWORD dwPass, DWORD dwFlags, void* lpData);
    Result _RenderGraphics_Initialized(DWORD dwPass, DWORD dwFlags, void* lpData);
    // The 3D pass (pass 0 with a player) and the 2D pass (pass 2).
    Result _RenderGraphics_3D();
    Result _RenderGraphics_2D();
    // Places the world camera around the focus P (first person, the locked
    // follow camera, or only the far distance).
    Result _PlaceCamera(const CMath_Vector3& P);
    // The debug overlay's lines as (x, y, text), in drawing order; 0 when
    // the player exists without creature data (the lines so far stay).
    int _BuildDebugOverlay(std::vector<KyrClient_OverlayLine>& kLines);
    Result _RenderDebugOverlay();
    // The AI and click-to-move paths as lines (orange), the path points
    // (yellow); a first node within 1 m of the player is dropped.
    Result _RenderDebugPaths();
    // The rotating auras, the name labels, the cutscene letterbox.
    Result _RenderGraphics_SelectionAura(DWORD dwPass, DWORD dwFlags, void* lpData);
    Result _RenderGraphics_CreatureBars(DWORD dwPass, DWORD dwFlags, void* lpData);
    Result _RenderGraphics_Cutscene(DWORD dwPass, DWORD dwFlags, void* lpData);
    // Effect 91 on the player forces the underwater look. 0 without player.
    Result _ModifySceneSetupForPostProcessing();
    // Item icon glow between a begin and an end call. ItemGlowRender draws
    // nothing and answers 1 while the particle atlas is missing.
    Result BeginItemGlowRender(float& fTime, float& fAlpha);
    Result ItemGlowRender(float x, float y, float w, float h, float fTime, float fAlpha, CDataBase_ItemInstance* lpItem,
                          int iSeed);
    Result EndItemGlowRender();
    // The popup skins (the client as the callbacks' user data); they draw
    // before the popup's children only, so a popup is drawn once a frame.
    static Result PopupRenderCallback(CG_Window* lpWindow, unsigned long a, unsigned long b, void* lpData,
                                      void* lpUser);
    static Result KeyboardPopupRenderCallback(CG_Window* lpWindow, unsigned long a, unsigned long b, void* lpData,
                                              void* lpUser);
    Result RenderPopup(CG_Window* lpWindow, unsigned long a, unsigned long b, void* lpData);
    Result RenderKeyboardPopup(CG_Window* lpWindow, unsigned long a, unsigned long b, void* lpData);
    // The world view's post-processing parameter vectors (four floats each,
    // 0 after construction), kept beside SceneRenderData.
    struct SPostProcessParameters
    {
        enum
        {
            Count = 8
        };
        SPostProcessParameters()
        {
            for (CMath_Vector4& v : k)
                v = CMath_Vector4(0.0f, 0.0f, 0.0f, 0.0f);
        }
        CMath_Vector4 k[Count];
    };
    CMath_Vector4* GetPostProcessParameters() { return kPostProcessParameters.k; }
    SPostProcessParameters kPostProcessParameters;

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
    // The loading screen's steps (render/game_kyr_client_loadingscreen.cpp):
    // the picture's turn when its time has come, then everything the
    // interior draws, the picture only when bPicture is 1.
    void _TurnLoadingPicture();
    Result _RenderLoadingLayers(CFile_IOCallback* lpCallback, int bPicture);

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
    // What set the walk last (WalkSource_*) and when (milliseconds).
    unsigned long dwWalkSource;
    unsigned long dwWalkSetTime;
    // Beyond the record: the cursor last set, the frame's own steps, the
    // loading picture kept drawn while a load repaints the screen.
    unsigned long dwLastCursor;
    CKyrClient_LoadingBackdrop kLoadingBackdrop;

protected:
    void _MoveTime_CameraStep();
    void _MoveTime_DropPath();
    void _MoveTime_PlayerRules(CKyr_DynamicEntity* lpPlayer, int& bBlocked);
    int _MoveTime_Attack(float fStep, CKyr_DynamicEntity* lpPlayer);
    void _MoveTime_Living(float fStep, CKyr_DynamicEntity* lpPlayer);
    void _MoveTime_HealthStep(float fStep, CKyr_DynamicEntity* lpPlayer);
    void _MoveTime_FaithStep(float fStep, CKyr_DynamicEntity* lpPlayer);
    void _MoveTime_SpawnHiddenCreatures(CKyr_DynamicEntity* lpPlayer);
    int _MoveTime_RangedLineClear(CKyr_DynamicEntity* lpPlayer, CKyr_DynamicEntity* lpTarget);
    void _MoveTime_Melee(CKyr_DynamicEntity* lpPlayer, CKyr_DynamicEntity* lpTarget, float fDelay);
    void _MoveTime_LaunchArrow(CKyr_DynamicEntity* lpPlayer, float fDelay);
    float _MoveTime_HitDelay(CKyr_DynamicEntity* lpPlayer, CKyr_DynamicEntity* lpTarget, int bRanged);
    void _MouseLook();
    int _MayWalk(CKyr_DynamicEntity* lpPlayer);
    void _TargetCreature(CKyr_DynamicEntity* lpPlayer, CKyr_DynamicEntity* lpHit);
    void _ClickScript(CKyr_Entity* lpEntity, int* lpResult);
    void _HoldToMove(int bHoldAllowed);
    void _PlayFootstep(CKyr_DynamicEntity* lpPlayer, float fStep);
    float _MovementSpeed(CKyr_DynamicEntity* lpPlayer);
};
