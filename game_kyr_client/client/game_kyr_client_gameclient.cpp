// The client scene: construction with the record's initial values, the
// resources Create loads, teardown and the scene slots.
#include "game_kyr_client_gameclient.h"

#include "ulmex_kyr_scripting.h"

#include "core_audio_system.h"
#include "core_graphics_linerenderer.h"
#include "core_graphics_system.h"
#include "core_system_language.h"
#include "core_system_memory.h"

#include <string>

namespace
{
// Must keep the order of kHandles in _CreateTextures, which pairs the two by index; the particle
// atlas has to stay at index 1 to receive its flags.
const wchar_t* const kTexturePaths[] = {
    L">materials\\sky_cloudy.dds", L">materials\\kyr\\sfx\\particles_64x64.dds",
    L">textures\\white.tga",       L">materials\\kyr\\auras\\aura_a.dds",
    L">textures\\kyr\\gui.dds",
};
// The index of a path here is the index of its handle in hCursors.
const wchar_t* const kCursorPaths[] = {
    L">textures\\kyr\\cursors\\cursor_move.tga",
    L">textures\\kyr\\cursors\\cursor_talk.tga",
    L">textures\\kyr\\cursors\\cursor_attack.tga",
    L">textures\\kyr\\cursors\\cursor_use.tga",
};
const unsigned long kParticleAtlasFlags = 1024;
const unsigned long kCursorFlags = 32;
const unsigned long kPriority = 3;

// The footstep letters of one surface: a ... (last), without q.
std::wstring StepLetters(unsigned long n)
{
    // Stops by length, not by letter: 16 gives a to p, and 17 adds r because q is skipped. Up to
    // 25 letters stay within a to z.
    std::wstring k;
    for (wchar_t c = L'a'; k.size() < n; ++c)
        if (c != L'q')
            k += c;
    return k;
}
} // namespace

CKyrClient_Client::CKyrClient_Client()
    : fCameraDistance(20.0f), vLastMousePosition(0.0f, 0.0f, 0.0f), dwRenderMode(0), fAttackCooldown(1.0f),
      lpCommonData(nullptr), kScriptInitData(), bLeftButtonHeld(0), bMouseLookActive(0),
      fUnlockedCameraMovementSpeed(0.25f), fUnlockedCameraRotationSpeed(1.0f),
      kControlledEntityVS(CMath_Vector3(1, 0, 0), CMath_Vector3(0, 1, 0), CMath_Vector3(0, 0, 1),
                          CMath_Vector3(0, 0, 0)),
      qwControlledEntityID(0), bMovementKeys{0, 0, 0, 0, 0, 0}, iLastMovementAnimation(0), fCutsceneTime(0.0f),
      bInputLocked(0), bMouseOverDesktop(0), fHoverRaycastCountdown(0.0f), fDeathTime(0.0f), bDying(0),
      bCursorBlocked(0), lpConversationClick(nullptr), bLockVerticalCamera(1), bShowHelpers(0),
      fFootstepTimer(0.0f), lpDirtSteps{}, lpGrassSteps{}, lpGravelSteps{}, lpStoneSteps{},
      vCameraRotationSensitivity(0.01f, 0.01f), vCameraKeyRotationSensitivity(40.0f, 40.0f), bTurboSpeed(0),
      dwMapIndex(0), fShadowLowOffset(0.0f), fShadowDivider(0.5f), bAttackRequested(0), dwAttackRequestTime(0),
      bUnlockCameraFreeMovement(0), fCurrentCameraDistance(15.0f), fTargetCameraDistance(15.0f), dwEmitterScanCursor(0),
      bWorldLoading(0), lpKeyConfigurationTitle(nullptr), lpLoadingTitle(nullptr), lpLineRenderer(nullptr),
      dwLastSplashSwitch(0), dwSplashIndex(0), bRenderPaths(0), vClickTarget(0.0f, 0.0f, 0.0f), bPathActive(0),
      bLastClickHitCreature(0), dwLastLeftButtonDownTime(0), dwWalkSource(WalkSource_None), dwWalkSetTime(0),
      dwLastCursor(0xFFFFFFFF)
{
    // The world and the loading callback hold a way back to this client from here on, before
    // Create has run.
    kWorld.SetParent(this);
    kLoadingCallback.lpClient = this;
    kPathPoints.SetGrowStep(128);
    // Allocated here and not in Create, so Invalidate and Restore can use the pointer without a
    // null test.
    lpLineRenderer = new CGraphics_LineRenderer;
    if (MM)
        MM->AddAllocation(lpLineRenderer, L"game_kyr_client_gameclient", sizeof(CGraphics_LineRenderer), __LINE__, 1,
                          L"");
    // Paired with DecreaseMemoryCount in the destructor.
    IncreaseMemoryCount();
}

CKyrClient_Client::~CKyrClient_Client()
{
    // The world goes first, while the client's own members still exist. Destroy makes the same
    // call, so the world must accept being destroyed twice.
    kWorld.Destroy();
    // The record is removed while the address still belongs to this object; after the delete
    // another allocation could receive it.
    if (MM)
        MM->RemoveAllocation(lpLineRenderer);
    delete lpLineRenderer;
    lpLineRenderer = nullptr;
    DecreaseMemoryCount();
}

Result CKyrClient_Client::Create()
{
    _CreateTextures();
    _CreateFonts();
    // Each subsystem is tested on its own, so a client lacking graphics, audio or scripts still
    // gets through Create with those parts left out.
    if (GetScriptSystem())
        RegisterScriptSystemObjects(*GetScriptSystem(), nullptr, 1);
    _CreateCursors();
    if (GetGraphics())
        lpLineRenderer->Create(GetGraphics());
    _CreateSounds();
    _CreateGuiElements();
    // Must come after _CreateFonts, whose kerning of -3 would otherwise replace the -1 set here.
    // That method leaves hFonts[2] out for this reason.
    if (GetGraphics() && GetGraphics()->GetFontManager())
    {
        GetGraphics()->GetFontManager()->CreateResource(hFonts[2], L">fonts\\minion_14.txt", 0, kPriority);
        // Both minion_14 handles name one font: this kerning is the one that stays.
        if (hFonts[2].IsValid())
            hFonts[2]->SetKerning(-1);
    }
    CSys_Language* lpLanguage = GetGuiRenderer() ? GetGuiRenderer()->GetLanguage() : nullptr;
    // Both titles are null when there is no GUI renderer or language, so their users have to test
    // them.
    lpKeyConfigurationTitle = lpLanguage ? lpLanguage->GetText(L"game\\game_ex\\keyconfiguration_title") : nullptr;
    lpLoadingTitle = lpLanguage ? lpLanguage->GetText(L"game\\game_ex\\client_loading") : nullptr;
    // Fills the action names and attaches them to kKeyTable before the keyboard renderer receives
    // that table.
    _CreateKeyActions();
    kKeyboardRenderer.Create(GetGraphics(), GetMouse(), &kKeyTable);
    _LoadTooltip(0xFFFFFFFF);
    bDying = 0;
    kLoadingCallback.lpReportFunction = ReportLoadingProgress;
    kLoadingCallback.lpClient = this;
    BindDefaultKeys();
    return Res_Ok;
}

void CKyrClient_Client::_CreateTextures()
{
    auto* lpTextures = GetGraphics() ? GetGraphics()->GetTextureManager() : nullptr;
    if (!lpTextures)
        return;
    TextureRef* const kHandles[] = {&hSkyTexture, &hParticleAtlas, &hWhiteTexture, &hAuraTexture, &hGuiTexture};
    // The count 5 has to match both kHandles and kTexturePaths. Only index 1, the particle atlas,
    // is loaded with special flags.
    for (int i = 0; i < 5; ++i)
        lpTextures->CreateResource(*kHandles[i], kTexturePaths[i], i == 1 ? kParticleAtlasFlags : 0, kPriority);
}

void CKyrClient_Client::_CreateFonts()
{
    auto* lpFonts = GetGraphics() ? GetGraphics()->GetFontManager() : nullptr;
    if (!lpFonts)
        return;
    lpFonts->CreateResource(hFonts[0], L">fonts\\minion_13.txt", 0, kPriority);
    lpFonts->CreateResource(hFonts[1], L">fonts\\minion_14.txt", 0, kPriority);
    if (hFonts[1].IsValid())
        hFonts[1]->SetKerning(-3);
    lpFonts->CreateResource(hFonts[3], L">fonts\\minion_13.txt", 0, kPriority);
}

void CKyrClient_Client::_CreateCursors()
{
    auto* lpTextures = GetGraphics() ? GetGraphics()->GetTextureManager() : nullptr;
    // The manager is tested in the loop condition, so without graphics the body never runs.
    for (int i = 0; lpTextures && i < 4; ++i)
        lpTextures->CreateResource(hCursors[i], kCursorPaths[i], kCursorFlags, kPriority);
}

void CKyrClient_Client::_CreateSounds()
{
    // Without audio the click sound and all footstep slots keep the null they got in the
    // constructor.
    if (!GetAudio())
        return;
    auto* lpSounds = GetAudio()->GetSoundManager();
    lpConversationClick = lpSounds->CreateResource(L">sounds\\kyr\\gui\\conversation_click.wav", 0);
    struct SSurface
    {
        const wchar_t* lpName;
        CAudio_Sound** lpSlots;
        unsigned long n;
    };
    // Each row ties a folder name to its slot array and that array's length; a new surface needs
    // only a row here and its files.
    const SSurface kSurfaces[] = {{L"dirt", lpDirtSteps, NumDirtSteps},
                                  {L"grass", lpGrassSteps, NumGrassSteps},
                                  {L"gravel", lpGravelSteps, NumGravelSteps},
                                  {L"stone", lpStoneSteps, NumStoneSteps}};
    for (const SSurface& k : kSurfaces)
    {
        const std::wstring kLetters = StepLetters(k.n);
        for (unsigned long i = 0; i < k.n; ++i)
        {
            // The surface name appears twice, as folder and in the file name: the first dirt step
            // is step_dirt_a.wav in the folder dirt.
            const std::wstring kPath =
                std::wstring(L">sounds\\kyr\\walk\\") + k.lpName + L"\\step_" + k.lpName + L"_" + kLetters[i] + L".wav";
            // Index i matches the letter at position i, so slot 16 would hold the r file and not
            // q.
            k.lpSlots[i] = lpSounds->CreateResource(kPath.c_str(), 0);
        }
    }
}

void CKyrClient_Client::_CreateGuiElements()
{
    if (!GetGuiRenderer())
        return;
    GetGuiRenderer()->CreateResource(hCreatureDisplayBars[0],
                                     L"gamedata\\kyr\\guielements\\progress\\creaturedisplay_health.guielement", 0);
    GetGuiRenderer()->CreateResource(hCreatureDisplayBars[1],
                                     L"gamedata\\kyr\\guielements\\progress\\creaturedisplay_faith.guielement", 0);
}

void CKyrClient_Client::_CreateKeyActions()
{
    // Names are appended in action order, so a name's position equals its action number as long as
    // every Add succeeds. A second call would append the whole list again.
    for (unsigned long i = 0; i < NumKeyActions; ++i)
        if (CSys_String* lpName = kActionNames.Add())
            *lpName = GetKeyActionName(i);
    kKeyTable.SetStringTable(&kActionNames);
}

Result CKyrClient_Client::Destroy()
{
    // Only the world is torn down here; the line renderer lives on until the destructor, so the
    // device calls below still have a valid pointer.
    kWorld.Destroy();
    return Res_Ok;
}

Result CKyrClient_Client::Invalidate()
{
    lpLineRenderer->Invalidate();
    kLoadingBackdrop.Invalidate();
    kWorld.Invalidate();
    return Res_Ok;
}

Result CKyrClient_Client::Restore()
{
    lpLineRenderer->Restore();
    kWorld.Restore();
    return Res_Ok;
}
