// The script tests' world (see the header).
#include "ulmex_kyr_scripting_test_world.h"

#include "core_test_graphics.h"
#include "core_test_sounddevice.h"

#include "core_system_memory.h"

#include <windows.h>

namespace kyrscripttest
{
namespace
{
// Holds the single world; null until the first Get and again after Release, so a later Get builds
// a new one.
std::unique_ptr<CScriptTestWorld>& Instance()
{
    static std::unique_ptr<CScriptTestWorld> s_lpWorld;
    return s_lpWorld;
}

// The world goes before the statics of the program (its systems hold
// device objects that must not outlive the process's main).
class CWorldEnvironment : public ::testing::Environment
{
public:
    // Runs after the last test but before main returns. If no test called Get, the pointer is null
    // and nothing happens.
    void TearDown() override { CScriptTestWorld::Release(); }
};
::testing::Environment* const gpWorldEnvironment = ::testing::AddGlobalTestEnvironment(new CWorldEnvironment);

HWND CreateHiddenWindow()
{
    WNDCLASSW kClass{};
    kClass.lpfnWndProc = DefWindowProcW;
    kClass.hInstance = GetModuleHandleW(nullptr);
    kClass.lpszClassName = L"KyrScriptTestWorld";
    // The result is ignored because a second world in the same process finds the class already
    // registered, and CreateWindowW works with that one. Without WS_VISIBLE the window stays
    // hidden.
    RegisterClassW(&kClass);
    return CreateWindowW(L"KyrScriptTestWorld", L"script world", WS_OVERLAPPEDWINDOW, 0, 0, 320, 240, nullptr, nullptr,
                         kClass.hInstance, nullptr);
}

} // namespace

CScriptTestWorld& CScriptTestWorld::Get()
{
    if (!Instance())
        Instance().reset(new CScriptTestWorld);
    return *Instance();
}

void CScriptTestWorld::Release() { Instance().reset(); }

// The order matters: the world is created from the systems, the player needs a ready level, and
// Reset copies back the creature data CreatePlayer saved.
CScriptTestWorld::CScriptTestWorld()
{
    CreateSystems();
    CreateWorld();
    if (bReady)
        CreatePlayer();
    Reset();
}

CScriptTestWorld::~CScriptTestWorld()
{
    // Cut first, since the user data is kRecord, whose pointers go stale as the objects below are
    // destroyed. The worlds go before the systems they were given, and the window goes after the
    // graphics and audio created on it.
    lpScripts->SetUserData(nullptr);
    lpUncreated.reset();
    lpWorld.reset();
    lpScripts.reset();
    if (bPhysics)
        kPhysics.Destroy();
    Physics_SetApplicationId(nullptr);
    lpAudio.reset();
    lpGraphics.reset();
    if (hWindow)
        DestroyWindow(hWindow);
    lpFiles.reset();
}

void CScriptTestWorld::CreateSystems()
{
    // Installs a file manager only when none exists, so the destructor removes only one made here.
    if (!FileManager)
        lpFiles.reset(new kyrtest::CScopedFileManager);
    hWindow = CreateHiddenWindow();
    lpGraphics.reset(new graphics_test::CTestSystem);
    // A system that fails to create becomes null, and the record then carries null. Missing
    // graphics keeps bReady false; missing audio alone does not.
    if (lpGraphics->Create(1, hWindow) != Res_Ok)
        lpGraphics.reset();
    lpAudio.reset(new CTestAudioSystem);
    if (lpAudio->Create(hWindow) != Res_Ok)
        lpAudio.reset();
    Physics_SetApplicationId("");
    bPhysics = kPhysics.Create(CMath_Vector3(0.0f, -9.81f, 0.0f)) == Res_Ok;
    kLanguage.LoadFromFile(EnglishTextsFile(), 0);
    kRenderer.SetLanguage(&kLanguage);
    lpScripts.reset(new CRecordingScriptSystem);
    RegisterScriptSystemObjects(*lpScripts, nullptr, 1);
    RegisterRecorder(*lpScripts);
}

void CScriptTestWorld::CreateWorld()
{
    lpWorld.reset(new CKyr_World);
    lpWorld->SetParent(&kParent);
    lpWorld->SetPhysicsSystem(bPhysics ? &kPhysics : nullptr);
    // This world gets a parent but no Create call; World() hands it out for World_NotCreated.
    lpUncreated.reset(new CKyr_World);
    lpUncreated->SetParent(&kParent);
    kRecord = SScriptInitData{};
    kRecord.lpGraphicsSystem = lpGraphics.get();
    kRecord.lpAudioSystem = lpAudio.get();
    kRecord.lpAnimationSystem = &kAnimations;
    kRecord.lpGuiRenderer = &kRenderer;
    kRecord.lpEnvironment = lpWorld->GetEnvironment();
    kRecord.lpWorld = lpWorld.get();
    kRecord.lpScriptEntity = nullptr;
    // The world receives the address of the record's field, so kRecord must stay in place while
    // lpWorld lives.
    lpWorld->SetScriptEntityPointer(&kRecord.lpScriptEntity);
    // Scripts the level builds while it loads see the record already.
    lpScripts->SetUserData(&kRecord);
    const Result r = lpWorld->Create(lpGraphics.get(), lpAudio.get(), lpScripts.get(), &kAnimations, &kRenderer,
                                     TestLevelFolder(), nullptr);
    lpWorld->InitializeScriptEvents();
    bReady = r == Res_Ok && lpWorld->IsInitialized() && lpGraphics;
}

void CScriptTestWorld::CreatePlayer()
{
    CKyr_Level* lpLevel = Level();
    qwPlayer = lpLevel->GetUniqueDynamicEntityID();
    CMath_VectorSpace vs;
    vs.Reset();
    CKyr_TerrainHeights::SRaycastInfo kGround;
    const CMath_Vector3 vAt(24.0f, 0.0f, 24.0f);
    lpWorld->GetTerrainHeights()->GetHeightAtPosition(vAt, &kGround);
    vs.kPosition = CMath_Vector3(vAt.x, kGround.kPosition.y, vAt.z);
    CKyr_DynamicEntity* lpPlayer = nullptr;
    if (lpLevel->AddDynamicEntityFromDataBase(PlayerCreatureFile(), qwPlayer, vs) == Res_Ok)
        lpPlayer = lpLevel->GetDynamicEntityByID(qwPlayer);
    // Clearing bReady makes Player() return null and Step leave the world still, while scripts go
    // on running.
    if (!lpPlayer || !lpPlayer->GetCreatureData())
    {
        bReady = false;
        return;
    }
    lpPlayer->dwFlags |= CKyr_Entity::Flag_LocalPlayer;
    // A copy by value, taken before any test can change the creature; Reset writes it back.
    lpPlayerCreature.reset(new CDataBase_CreatureData(*lpPlayer->GetCreatureData()));
}

CKyr_World* CScriptTestWorld::World() { return eVariant == World_NotCreated ? lpUncreated.get() : lpWorld.get(); }

// Null in every variant but World_Live, even though World_NoLocalPlayer keeps the entity in the
// level and only drops its flag.
CKyr_DynamicEntity* CScriptTestWorld::Player()
{
    return eVariant == World_Live && bReady ? Level()->GetDynamicEntityByID(qwPlayer) : nullptr;
}

void CScriptTestWorld::Use(EWorldVariant eNew)
{
    // Must come first: Reset returns to World_Live and sets the player's flag again, which would
    // undo the lines below. World() reads eVariant, so the record is filled after it is set.
    Reset();
    eVariant = eNew;
    kRecord.lpWorld = World();
    kRecord.lpEnvironment = World()->GetEnvironment();
    // Looked up directly because Player() already returns null for the new variant.
    CKyr_DynamicEntity* lpPlayer = bReady ? Level()->GetDynamicEntityByID(qwPlayer) : nullptr;
    if (lpPlayer && eNew == World_NoLocalPlayer)
        lpPlayer->dwFlags &= ~static_cast<unsigned long>(CKyr_Entity::Flag_LocalPlayer);
}

void CScriptTestWorld::Reset()
{
    eVariant = World_Live;
    kRecord.lpWorld = lpWorld.get();
    kRecord.lpEnvironment = lpWorld->GetEnvironment();
    kRecord.lpScriptEntity = nullptr;
    lpScripts->SetUserData(&kRecord);
    kParent.kMessages.clear();
    CKyr_DynamicEntity* lpPlayer = bReady ? Level()->GetDynamicEntityByID(qwPlayer) : nullptr;
    if (lpPlayer)
    {
        lpPlayer->dwFlags |= CKyr_Entity::Flag_LocalPlayer;
        if (lpPlayerCreature && lpPlayer->GetCreatureData())
            *lpPlayer->GetCreatureData() = *lpPlayerCreature;
    }
    CDataBase_PlayerData* lpData = lpWorld->GetPlayerData();
    // Supplies the default reputations for indices 0 to 5, written after Destroy so they hold
    // whatever it leaves behind.
    const CDataBase_PlayerData kFresh;
    lpData->Destroy();
    for (unsigned long f = 0; f < 6; ++f)
        lpData->SetReputation(f, kFresh.GetReputation(f));
}

// With a null event the script is only loaded and time moved. The result of Fire is dropped, so a
// caller who cares should check Data().
std::unique_ptr<CSampleScript> CScriptTestWorld::RunScript(const wchar_t* lpPath, const wchar_t* lpEvent,
                                                           float fSeconds)
{
    std::unique_ptr<CSampleScript> lpScript(new CSampleScript(*lpScripts, lpPath));
    if (lpEvent)
        lpScript->Fire(lpEvent);
    Step(fSeconds);
    return lpScript;
}

Result CScriptTestWorld::Fire(const wchar_t* lpEntityID, const wchar_t* lpEvent)
{
    CKyr_Entity* lpEntity = nullptr;
    if (!lpEntityID || !Level()->GetEntityByID(lpEntityID, &lpEntity))
        return Res_Error;
    return Fire(lpEntity, lpEvent);
}

Result CScriptTestWorld::Fire(CKyr_Entity* lpEntity, const wchar_t* lpEvent)
{
    if (!lpEntity || !lpEntity->GetScriptData() || !lpEvent)
        return Res_Error;
    return lpScripts->ExecuteFunction(*lpEntity->GetScriptData(), lpScripts->GetRegisteredEventIndex(lpEvent), 0);
}

// Without a player the centre of the map is used: a 64 by 64 map gives (32, 0, 32).
CMath_Vector3 CScriptTestWorld::Focus()
{
    if (CKyr_DynamicEntity* lpPlayer = Player())
        return lpPlayer->vsPlacement.kPosition;
    const CKyr_WorldInitData* lpInit = lpWorld->GetWorldInitData();
    return CMath_Vector3(lpInit->GetMapFloatWidth() * 0.5f, 0.0f, lpInit->GetMapFloatHeight() * 0.5f);
}

void CScriptTestWorld::Step(float fSeconds)
{
    const float fTick = 0.05f;
    // A step of 0.12 seconds becomes ticks of 0.05, 0.05 and 0.02. The 1e-6 limit stops a rounding
    // remainder from adding a tiny extra tick; zero or negative time does nothing.
    for (float fLeft = fSeconds; fLeft > 1e-6f; fLeft -= fTick)
    {
        const float fStep = fLeft < fTick ? fLeft : fTick;
        if (bReady)
            lpWorld->MoveTime(Focus(), fStep, 1);
        lpScripts->MoveTime(fStep);
    }
}

int CScriptTestWorld::DrawFrame(const std::function<void()>& kDraw)
{
    // On this early return kDraw is not called and there is no access to release; past it, access
    // is released whether or not the scene began.
    if (!lpGraphics || !lpGraphics->TryExclusiveDeviceAccess())
        return 0;
    int bDrawn = 0;
    if (lpGraphics->Clear(0) && lpGraphics->BeginScene())
    {
        kDraw();
        lpGraphics->EndScene();
        bDrawn = 1;
    }
    lpGraphics->ReleaseExclusiveDeviceAccess();
    return bDrawn;
}

// The run borrows the script system, record and parent, so it must be destroyed before Release.
// Compiling with it or destroying it removes all active scripts of the shared system, including
// those started by RunScript.
std::unique_ptr<CNodeRun> CScriptTestWorld::NodeRun()
{
    return std::unique_ptr<CNodeRun>(new CNodeRun(*lpScripts, kRecord, kParent));
}

int CScriptTestWorld::RunNode(const std::wstring& kNode, const std::vector<SInput>& kInputs, float fSeconds)
{
    // The run ends with this call, so its input objects cannot be read afterwards; use NodeRun for
    // that. Waiting moves script time only, not the world.
    std::unique_ptr<CNodeRun> lpRun = NodeRun();
    return lpRun->Run(kNode, kInputs, fSeconds);
}
} // namespace kyrscripttest
