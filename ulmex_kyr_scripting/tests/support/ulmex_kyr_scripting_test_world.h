// The world of the script tests, made as the game client makes its scene:
// a graphics system on a hidden window, the audio system on the test sound
// device, an animation system, a GUI renderer with the English texts, a
// script system with the whole node library (flag 1) and then the one-node
// runner's recorder, and CKyr_World::Create on maps\kyr\level_small with
// its script events looked up. The host's record (fields 1-6 set, field 7
// null with its address given to the world) is the script system's user
// data; a recording node object is the world's parent; the local player is
// a dynamic entity of the player's creature file with the localplayer flag.
//
// One world per test program, made on first use and destroyed after the
// last test. A test starts with Reset(), which puts back what tests change:
// the player's creature data and the player data, the live variant, the
// parent's messages.
//
// Where the live world cannot show a case, Use() switches the record to a
// variant: a world never created (no level, no player) or the live world
// without a local player (the player's flag cleared). Reset() ends it.
#pragma once

#include "ulmex_kyr_scripting_test_run.h"

#include "ulmex_kyr_test_filemanager.h"
#include "ulmex_kyr_test_world.h"
#include "ulmex_kyr_world.h"

#include "core_animation_system.h"
#include "core_audio_system.h"
#include "core_ggui_renderer.h"
#include "core_graphics_system.h"
#include "core_system_language.h"
#include "ulmex_physics_system.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kyrscripttest
{
enum EWorldVariant
{
    World_Live,          // the created world with its local player
    World_NotCreated,    // a world never created: no level, no entities
    World_NoLocalPlayer, // the live world whose player lost the localplayer flag
};

// The level folder and the player's creature file.
inline const wchar_t* TestLevelFolder() { return L"maps\\kyr\\level_small"; }
inline const wchar_t* EnglishTextsFile() { return L"languages\\kyr\\english\\language_reference.txt"; }
inline const wchar_t* PlayerCreatureFile() { return L"gamedata\\kyr\\creatures\\templates\\male_normal.creature"; }

class CScriptTestWorld
{
public:
    // The program's world, made on first use; IsReady() tells whether the
    // world was created and the player placed.
    static CScriptTestWorld& Get();
    // Destroys the program's world (the test environment does it at the end).
    static void Release();

    int IsReady() const { return bReady; }
    // What a test changes back to the state after creation (see the top).
    void Reset();
    // The record points at the variant's world until the next Use or Reset.
    void Use(EWorldVariant eVariant);
    EWorldVariant GetVariant() const { return eVariant; }

    // The world of the current variant (the never-created one for
    // World_NotCreated) and the live one.
    CKyr_World* World();
    CKyr_World* LiveWorld() { return lpWorld.get(); }
    CKyr_Level* Level() { return LiveWorld()->GetLevel(); }
    // The local player (null in the variants).
    CKyr_DynamicEntity* Player();
    CRecordingScriptSystem& Scripts() { return *lpScripts; }
    SScriptInitData& Record() { return kRecord; }
    kyrtest::CRecordingParent& Parent() { return kParent; }
    CGraphics_System* Graphics() { return lpGraphics.get(); }
    CAudio_System* Audio() { return lpAudio.get(); }
    CEngine_Animation_System& Animations() { return kAnimations; }
    CG_Renderer& Renderer() { return kRenderer; }
    CSys_Language& Language() { return kLanguage; }

    // A script file loaded into a scripted object of the world's system, the
    // event fired on it (none for a null name), then Step(fSeconds).
    std::unique_ptr<CSampleScript> RunScript(const wchar_t* lpPath, const wchar_t* lpEvent = L"Level Loaded",
                                             float fSeconds = 0.0f);
    // The event on the script of a level entity (by ID, or the record);
    // Res_Error when the entity or its script data is missing.
    Result Fire(const wchar_t* lpEntityID, const wchar_t* lpEvent);
    Result Fire(CKyr_Entity* lpEntity, const wchar_t* lpEvent);
    // Advances world and scripts in ticks of 0.05 s (the last one shorter)
    // around the player (the map's centre without one).
    void Step(float fSeconds);
    // One frame of the graphics system with the draw inside its scene, as
    // the client's frame; 1 when it was drawn.
    int DrawFrame(const std::function<void()>& kDraw);
    // The one-node runner on this world's system and record.
    std::unique_ptr<CNodeRun> NodeRun();
    // Compiles and runs one node on this world (see CNodeRun::Run).
    int RunNode(const std::wstring& kNode, const std::vector<SInput>& kInputs, float fSeconds = 10.0f);

    ~CScriptTestWorld();
    CScriptTestWorld(const CScriptTestWorld&) = delete;
    CScriptTestWorld& operator=(const CScriptTestWorld&) = delete;

private:
    CScriptTestWorld();
    void CreateSystems();
    void CreateWorld();
    void CreatePlayer();
    CMath_Vector3 Focus();

    // The process's file manager when the program has none.
    std::unique_ptr<kyrtest::CScopedFileManager> lpFiles;
    HWND hWindow = nullptr;
    std::unique_ptr<CGraphics_System> lpGraphics;
    std::unique_ptr<CAudio_System> lpAudio;
    CPhysics_System kPhysics;
    bool bPhysics = false;
    CEngine_Animation_System kAnimations;
    CSys_Language kLanguage;
    CG_Renderer kRenderer;
    std::unique_ptr<CRecordingScriptSystem> lpScripts;
    kyrtest::CRecordingParent kParent;
    SScriptInitData kRecord{};
    std::unique_ptr<CKyr_World> lpWorld;
    std::unique_ptr<CKyr_World> lpUncreated;
    unsigned long long qwPlayer = 0;
    std::unique_ptr<CDataBase_CreatureData> lpPlayerCreature;
    EWorldVariant eVariant = World_Live;
    bool bReady = false;
};

// A fixture whose every test starts on the reset program world.
class ScriptWorldTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(W().IsReady()) << "the script test world did not come up (run the build: sample_level)";
        W().Reset();
    }
    void TearDown() override { W().Reset(); }
    static CScriptTestWorld& W() { return CScriptTestWorld::Get(); }
};
} // namespace kyrscripttest
