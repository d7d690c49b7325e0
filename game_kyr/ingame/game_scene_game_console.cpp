// The developer console's program, media-player, switch, tuning and
// diagnostic commands, and the bug report (see game_console_commands.h for
// the dispatch and its rules).
//
// Sections:
//   helpers
//   program and media player
//   switches
//   tuning
//   diagnostics
//   entity manager statistics
//   bug report
#include "game_console_commands.h"

#include "game_diagnostics.h"
#include "game_mediaplayer.h"
#include "game_scene_chat.h"
#include "game_scene_console.h"
#include "game_scene_game.h"

#include "game_kyr_client_gameclient.h"

#include "ulmex_kyr_database_playerdata.h"
#include "ulmex_kyr_level.h"
#include "ulmex_kyr_level_entity_dynamic.h"
#include "ulmex_kyr_render_effects.h"
#include "ulmex_kyr_terrain.h"
#include "ulmex_kyr_visualisation_system.h"
#include "ulmex_kyr_world.h"

#include "ulmex_entitymanager.h"

#include "core_animation_set.h"
#include "core_animation_system.h"
#include "core_audio_system.h"
#include "core_effects_system.h"
#include "core_file_parser.h"
#include "core_file_saver.h"
#include "core_graphics_camera.h"
#include "core_graphics_system.h"
#include "core_scriptsystem_system.h"
#include "core_system_console.h"
#include "core_system_datanode.h"
#include "core_system_guid.h"
#include "core_system_log.h"
#include "core_system_loglevels.h"
#include "core_system_logtext.h"
#include "core_system_memory.h"
#include "core_system_streamer.h"
#include "core_system_text.h"

#include <windows.h>

#include <cmath>
#include <cstdint>
#include <ctime>
#include <cwchar>
#include <new>
#include <string>
#include <vector>

// ---- Helpers -----------------------------------------------------------------------

namespace
{
const float kPi = 3.14159265358979f;

// Forwards to the global Log and drops the message when there is none, so the commands can log
// without testing it themselves. Arguments are passed by value into a printf-style call, so each
// must already have the type its format asks for; that is why callers cast to int or double first.
template <class... A> void LogLine(unsigned long dwLevel, const wchar_t* lpFormat, A... a)
{
    if (Log)
        Log->Write(dwLevel, lpFormat, a...);
}

// Returns the text after EscapeHtml has converted it, as a string the caller owns. Null input
// gives the same result as an empty text. Callers pass c_str() of the returned temporary straight
// to LogLine, which works because the temporary lives until the end of that full expression.
std::wstring Escaped(const wchar_t* lpText)
{
    const size_t n = lpText ? wcslen(lpText) : 0;
    // Six characters are reserved for each input character, the length of an entity such as
    // &quot;, plus one for the terminator: 10 characters get a buffer of 61.
    std::wstring k(n * 6 + 1, L'\0');
    EscapeHtml(lpText ? lpText : L"", &k[0], static_cast<unsigned long>(k.size()));
    // Cuts the buffer back to the text really written. Without this the string would keep its
    // reserved size and carry trailing zero characters.
    k.resize(wcslen(k.c_str()));
    return k;
}

// The qualified call picks the base class's GetConsole, which gives the CSys_Console holding the
// lines. The unqualified k.g->GetConsole() in OnMem gives the scene's console window, a different
// type, so the two calls are not interchangeable.
CSys_Console* SceneConsole(SConsoleCall& k) { return k.g ? k.g->CEngine_Scene::GetConsole() : nullptr; }

// Only the world is tested; a world is taken to have a level. Callers that have already checked
// the world therefore use the result without a further test.
CEngine_EntityManager* EntityManager(CKyr_World* w) { return w ? w->GetLevel()->GetEntityManager() : nullptr; }
} // namespace

// ---- Program and media player ------------------------------------------------------

Result CGameConsole::OnExit(SConsoleCall&)
{
    // Only queues WM_QUIT for the calling thread and returns at once, so the command still
    // finishes normally and the program ends when that thread's message loop picks the message up.
    // It has to run on the thread that owns the loop.
    PostQuitMessage(0);
    return Res_Ok;
}

// Same effect as OnExit, under a second command word.
Result CGameConsole::OnQuit(SConsoleCall&)
{
    PostQuitMessage(0);
    return Res_Ok;
}

Result CGameConsole::OnNew(SConsoleCall&)
{
    // A memory-pressure test: the block is kept for the process's life.
    static std::vector<char*> s_kBlocks;
    // 200 * 1024 * 1024 bytes, so each call of the command takes another 200 MB and the effect
    // adds up: five calls hold 1000 MB.
    const size_t n = 209715200;
    // The nothrow form returns null when memory runs out, so the failure this test may well
    // provoke ends in a warning and not in an exception passing through the console dispatch.
    char* p = new (std::nothrow) char[n];
    if (!p)
    {
        LogLine(Log_Warning, L"/new: %u bytes could not be allocated", static_cast<unsigned>(n));
        return Res_Ok;
    }
    s_kBlocks.push_back(p);
    return Res_Ok;
}

// Shared body of the five player commands, which differ only in the command code they pass. The
// line is echoed to the chat as it stands, without DropWord, and a missing scene or chat skips
// just the echo: the player gets its command either way.
Result CGameConsole::_MediaPlayer(SConsoleCall& k, unsigned long dwCommand)
{
    CMediaPlayer::SendCommand(dwCommand);
    if (CScene_Chat* lpChat = k.g ? k.g->GetChat() : nullptr)
        lpChat->AddLine(k.lpLine);
    return Res_Ok;
}

Result CGameConsole::OnAmpNext(SConsoleCall& k) { return _MediaPlayer(k, CMediaPlayer::Command_Next); }
Result CGameConsole::OnAmpPrev(SConsoleCall& k) { return _MediaPlayer(k, CMediaPlayer::Command_Previous); }
Result CGameConsole::OnAmpPlay(SConsoleCall& k) { return _MediaPlayer(k, CMediaPlayer::Command_Play); }
Result CGameConsole::OnAmpPause(SConsoleCall& k) { return _MediaPlayer(k, CMediaPlayer::Command_Pause); }
Result CGameConsole::OnAmpStop(SConsoleCall& k) { return _MediaPlayer(k, CMediaPlayer::Command_Stop); }

// ---- Switches ----------------------------------------------------------------------

namespace
{
// The objects the switches set (null without them).
CKyr_World* WorldOf(SConsoleCall& k) { return CGameConsole::World(k); }
// These lookups pass null along the chain from scene to world to object, so the switch handlers
// need a single test on the final pointer.
CKyr_Terrain* TerrainOf(SConsoleCall& k) { return WorldOf(k) ? WorldOf(k)->GetTerrain() : nullptr; }
CVisualisationSystem* SimulatorOf(SConsoleCall& k)
{
    return WorldOf(k) ? WorldOf(k)->GetVisualisationSystem() : nullptr;
}
CKyrClient_Client* ClientOf(SConsoleCall& k) { return CGameConsole::Client(k); }
CGraphics_System* GraphicsOf(SConsoleCall& k) { return k.g ? k.g->GetGraphics() : nullptr; }
CSys_Streamer* StreamerOf(SConsoleCall& k) { return k.g ? k.g->GetStreamer() : nullptr; }
} // namespace

// A pair of commands that give one switch of an object the two values;
// Res_Error without the object.
#define KYR_SWITCH(on, off, object, setter, on_value, off_value)                                                       \
    Result CGameConsole::On##on(SConsoleCall& k)                                                                       \
    {                                                                                                                  \
        auto* o = object(k);                                                                                           \
        return o ? (o->setter(on_value), Res_Ok) : Res_Error;                                                          \
    }                                                                                                                  \
    Result CGameConsole::On##off(SConsoleCall& k)                                                                      \
    {                                                                                                                  \
        auto* o = object(k);                                                                                           \
        return o ? (o->setter(off_value), Res_Ok) : Res_Error;                                                         \
    }

// Each line defines two handlers: this one gives OnFlush, which calls SetDriverFlushStatus(1), and
// OnNoflush, which passes 0. Two lines below differ from the 1 and 0 pattern. Streamer sets a
// pause flag, so its values are swapped and switching the streamer on means SetPause(0). Combaton
// and Combatoff set a timer to 10.0f or 0.0f instead of a flag.
KYR_SWITCH(Flush, Noflush, GraphicsOf, SetDriverFlushStatus, 1, 0)
KYR_SWITCH(Shadows, Noshadows, WorldOf, SetRenderShadows, 1, 0)
KYR_SWITCH(Entities, Noentities, WorldOf, SetRenderEntities, 1, 0)
KYR_SWITCH(Ai, Noai, WorldOf, SetRenderAIData, 1, 0)
KYR_SWITCH(Water, Nowater, WorldOf, SetRenderWater, 1, 0)
KYR_SWITCH(Terrain, Noterrain, WorldOf, SetRenderTerrain, 1, 0)
KYR_SWITCH(Paths, Nopaths, ClientOf, SetRenderPaths, 1, 0)
KYR_SWITCH(Ambx, Noambx, SimulatorOf, SetRenderSimulator, 1, 0)
KYR_SWITCH(Grass, Nograss, WorldOf, SetRenderProcedurals, 1, 0)
KYR_SWITCH(Animatedgrass, Noanimatedgrass, TerrainOf, SetAnimatedProcedurals, 1, 0)
KYR_SWITCH(Blockgrass, Unblockgrass, TerrainOf, SetBlockGrassRefresh, 1, 0)
KYR_SWITCH(River, Noriver, WorldOf, SetRenderRiverSystem, 1, 0)
KYR_SWITCH(Streamer, Nostreamer, StreamerOf, SetPause, 0, 1)
KYR_SWITCH(Physics, Nophysics, WorldOf, SetRenderPhysicsNodes, 1, 0)
KYR_SWITCH(Fpson, Fpsoff, WorldOf, SetFirstPersonView, 1, 0)
KYR_SWITCH(Combaton, Combatoff, WorldOf, SetCombatMusicTimer, 10.0f, 0.0f)
#undef KYR_SWITCH

Result CGameConsole::OnStats(SConsoleCall& k)
{
    // Written by hand because the macro calls a setter, while this is a plain field of the scene.
    // Unlike the macro's handlers it returns Res_Ok even without a scene.
    if (k.g)
        k.g->bStatistics = 1;
    return Res_Ok;
}

Result CGameConsole::OnNostats(SConsoleCall& k)
{
    if (k.g)
        k.g->bStatistics = 0;
    return Res_Ok;
}

Result CGameConsole::OnLog(SConsoleCall&)
{
    // Writes the id of the thread that runs the command, so that thread ids found elsewhere can be
    // compared with it.
    LogLine(Log_Normal, L">>> main thread %d", static_cast<int>(GetCurrentThreadId()));
    CFile_Parser::SetOpenedFilesLogging(1);
    return Res_Ok;
}

Result CGameConsole::OnNolog(SConsoleCall&)
{
    CFile_Parser::SetOpenedFilesLogging(0);
    return Res_Ok;
}

// Free camera movement needs two flags in step: the client's permission to move the camera and the
// world's lock on the player. OnLock sets both back, so a change to one handler belongs in the
// other too. Only the world is tested; a client is taken as given wherever there is a world.
Result CGameConsole::OnUnlock(SConsoleCall& k)
{
    CKyr_World* w = World(k);
    if (!w)
        return Res_Error;
    Client(k)->SetUnlockCameraFreeMovement(1);
    w->SetCameraLockOnPlayer(0);
    return Res_Ok;
}

Result CGameConsole::OnLock(SConsoleCall& k)
{
    CKyr_World* w = World(k);
    if (!w)
        return Res_Error;
    Client(k)->SetUnlockCameraFreeMovement(0);
    w->SetCameraLockOnPlayer(1);
    return Res_Ok;
}

// Goes by another name than its effect: it raises the world's write-statistics flag. OnTimestats
// forwards here, so both commands do the same, and neither lowers the flag again.
Result CGameConsole::OnUpdateshadows(SConsoleCall& k)
{
    CKyr_World* w = World(k);
    return w ? (w->SetWriteStatistics(1), Res_Ok) : Res_Error;
}

Result CGameConsole::OnTimestats(SConsoleCall& k) { return OnUpdateshadows(k); }

// ---- Tuning ------------------------------------------------------------------------

Result CGameConsole::OnAmbxsize(SConsoleCall& k)
{
    CKyr_World* w = World(k);
    if (!w)
        return Res_Error;
    // 25.0f is the fallback size handed to FloatArgument, which takes the value from the command
    // line.
    w->GetVisualisationSystem()->SetSceneSize(FloatArgument(k, 25.0f));
    return Res_Ok;
}

namespace
{
// Common body of the two cull-size commands. Graphics and effects system are both looked up with
// null tests, so a missing one ends in Res_Error before anything is set.
Result SetParticleCullSize(SConsoleCall& k, float fDefault)
{
    CEffects_System* e = k.g && k.g->GetGraphics() ? k.g->GetGraphics()->GetEffectsSystem() : nullptr;
    if (!e)
        return Res_Error;
    e->SetMinCullSize(CGameConsole::FloatArgument(k, fDefault));
    return Res_Ok;
}
} // namespace

// Both commands set the same value of the effects system and the later one wins; they differ only
// in the fallback, 25 here and 200 for OnParticlecullsize.
Result CGameConsole::OnParticle(SConsoleCall& k) { return SetParticleCullSize(k, 25.0f); }
Result CGameConsole::OnParticlecullsize(SConsoleCall& k) { return SetParticleCullSize(k, 200.0f); }

// Changes a shared setting and not an object of the world, so it needs neither world nor scene and
// has no error result.
Result CGameConsole::OnRenderdistance(SConsoleCall& k)
{
    // The command word has to go first, so that ScanInt finds the number at the start of the line.
    DropWord(k);
    ScanInt(k.lpLine, sc_dRenderingDistance);
    // Keeps the setting within 1 to 10 whatever was typed: 0 or -3 becomes 1, 25 becomes 10, and 7
    // stays.
    if (sc_dRenderingDistance < 1)
        sc_dRenderingDistance = 1;
    if (sc_dRenderingDistance > 10)
        sc_dRenderingDistance = 10;
    return Res_Ok;
}

Result CGameConsole::OnFov(SConsoleCall& k)
{
    CKyr_World* w = World(k);
    if (!w)
        return Res_Error;
    // The argument is typed in degrees while the camera takes radians: 90 becomes 90 * pi / 180,
    // about 1.5708. The reply shows the radians first and then, in brackets, the same angle
    // converted back to degrees.
    const float fRadians = FloatArgument(k, 1.5707964f) * kPi / 180.0f;
    w->GetCamera()->SetFOV(fRadians);
    Reply(k, L"fov = %f (%f)", static_cast<double>(fRadians), static_cast<double>(fRadians * 180.0f / kPi));
    return Res_Ok;
}

Result CGameConsole::OnSl(SConsoleCall& k)
{
    CKyrClient_Client* c = Client(k);
    if (!c)
        return Res_Error;
    c->SetShadowLowOffset(FloatArgument(k, 0.0f));
    return Res_Ok;
}

Result CGameConsole::OnSh(SConsoleCall& k)
{
    CKyrClient_Client* c = Client(k);
    if (!c)
        return Res_Error;
    c->SetShadowDivider(FloatArgument(k, 30.0f));
    return Res_Ok;
}

// Accepts the words 0, 1 and 2, and the index of the matching word is the level that gets set. Any
// other argument leaves the level unchanged and still returns Res_Ok; only a missing world is an
// error.
Result CGameConsole::OnSetlod(SConsoleCall& k)
{
    CKyr_World* w = World(k);
    if (!w)
        return Res_Error;
    DropWord(k);
    static const wchar_t* const kWords[] = {L"0", L"1", L"2"};
    for (unsigned long i = 0; i < 3; ++i)
        if (RecognizeWord(kWords[i], k.lpLine))
            return w->SetObjectLevelOfDetail(i), Res_Ok;
    return Res_Ok;
}

// Maps a quality word to a shadow map radius through two parallel tables, where a higher word
// means a smaller radius: 0 gives 200, 3 gives 20 and 4 gives 10. The tables and the loop bound of
// 5 must grow together. An unknown word changes nothing and returns Res_Ok.
Result CGameConsole::OnSetshadows(SConsoleCall& k)
{
    CKyr_World* w = World(k);
    if (!w)
        return Res_Error;
    DropWord(k);
    static const wchar_t* const kWords[] = {L"0", L"1", L"2", L"3", L"4"};
    static const float kRadii[] = {200.0f, 100.0f, 50.0f, 20.0f, 10.0f};
    for (unsigned long i = 0; i < 5; ++i)
        if (RecognizeWord(kWords[i], k.lpLine))
            return w->SetShadowMapRadius(kRadii[i]), Res_Ok;
    return Res_Ok;
}

// ---- Diagnostics -------------------------------------------------------------------

Result CGameConsole::OnLogquests(SConsoleCall& k)
{
    CKyr_World* w = World(k);
    if (!w)
        return Res_Error;
    CDataBase_PlayerData* p = w->GetPlayerData();
    LogLine(Log_Normal, L"Logging Quest Data:");
    // Walks the quest indices 0 to 511. The three tests are independent, so a quest that is both
    // activated and solved gets two lines, and one with no state gets none.
    for (unsigned long i = 0; i < 512; ++i)
    {
        if (p->IsQuestActivated(i))
            LogLine(Log_Normal, L"quest %d: activated", static_cast<int>(i));
        if (p->IsQuestSolved(i))
            LogLine(Log_Normal, L"quest %d: solved", static_cast<int>(i));
        if (p->IsQuestFailed(i))
            LogLine(Log_Normal, L"quest %d: failed", static_cast<int>(i));
    }
    return Res_Ok;
}

namespace
{
// Writes one line for each registered animation instance into the caller's open file. A null
// system counts as zero instances and writes nothing.
void WriteAnimationInstances(CFile_Saver& kSaver, CEngine_Animation_System* a)
{
    const unsigned long n = a ? a->GetNumRegisteredAnimationInstances() : 0;
    for (unsigned long i = 0; i < n; ++i)
    {
        CAnimation_Instance* lpInstance = a->GetRegisteredAnimationInstance(i);
        // Empty slots are skipped but still counted, so the number in a line is the slot index and
        // gaps in the numbering mean empty slots.
        if (!lpInstance)
            continue;
        CEngine_AnimationSet* lpSet = lpInstance->GetAnimation();
        const double t = lpInstance->GetAnimationTime(), s = lpInstance->GetSpeedMultiplier();
        // An instance may have no animation set. Then the length and address, which come from the
        // set, are left out and "handle valid" is 0. The address is cut to its low 32 bits because
        // %x takes an unsigned int, so on a 64-bit build it is an identifying mark and not a full
        // pointer.
        if (lpSet)
            kSaver.Write(0,
                         L"animation instance %d: anim time %f, speed multiplier: %f, handle valid: %d, instance "
                         L"paused: %d, length: %f, animation: %x",
                         static_cast<int>(i), t, s, 1, lpInstance->IsPaused(), static_cast<double>(lpSet->GetLength()),
                         static_cast<unsigned>(reinterpret_cast<uintptr_t>(lpSet) & 0xFFFFFFFFu));
        else
            kSaver.Write(0,
                         L"animation instance %d: anim time %f, speed multiplier: %f, handle valid: %d, instance "
                         L"paused: %d",
                         static_cast<int>(i), t, s, 0, lpInstance->IsPaused());
    }
}
} // namespace

// Dumps the player's animation state in two places: the player, the dynamic entities and the
// animation instances go to player_debug.txt, the tick data and the animation list to the log. It
// needs a player, and from there takes world, level and scene as given.
Result CGameConsole::OnDestate(SConsoleCall& k)
{
    CKyr_DynamicEntity* e = Player(k);
    if (!e)
        return Res_Error;
    CKyr_World* w = World(k);
    CKyr_Level* l = w->GetLevel();
    CFile_Saver kSaver;
    // When the file can't be opened only this block is skipped; the log part below still runs and
    // the command returns Res_Ok.
    if (kSaver.Save(L"player_debug.txt", 0) == Res_Ok)
    {
        e->WriteDebugInfo(&kSaver);
        LogAnimationTree(&kSaver, e->GetEntity(), L"...");
        for (unsigned long i = 0; i < l->GetNumDynamicEntities(); ++i)
            if (CKyr_DynamicEntity* d = l->GetDynamicEntityByIndex(i))
                kSaver.Write(0, L"dynamic entity %d: id %d", static_cast<int>(i), static_cast<int>(d->GetID()));
        WriteAnimationInstances(kSaver, k.g->GetAnimationSystem());
    }
    LogLine(Log_Normal, L"");
    LogLine(Log_Normal, L"writing animation tick data");
    // The tick data comes out of this call, so it must follow the heading logged above. It is the
    // level's own animation routine, run here with its second argument set to 1.
    l->MoveAnimations(w->GetCamera(), 1);
    LogLine(Log_Normal, L"");
    LogLine(Log_Normal, L"");
    LogLine(Log_Normal, L"animation list:");
    if (CEngine_Animation_System* a = k.g->GetAnimationSystem())
        a->GetAnimationManager()->WriteReferencedResource();
    LogLine(Log_Normal, L"");
    return Res_Ok;
}

Result CGameConsole::OnReload(SConsoleCall& k)
{
    CGraphics_System* s = k.g ? k.g->GetGraphics() : nullptr;
    if (!s || !s->GetMaterialManager())
        return Res_Error;
    // The two references live only within the command: both materials are requested by path and
    // then let go again, so nothing here holds on to them.
    CScene_Game::MaterialRef hLake, hDefault;
    s->GetMaterialManager()->CreateResource(hLake, L">materials\\kyr\\water\\river\\water_lake.material", 256, 3);
    s->GetMaterialManager()->CreateResource(hDefault, L">materials\\kyr\\postprocessing\\default.material", 256, 3);
    hLake.Destroy();
    hDefault.Destroy();
    // Name and number are constants, so the reply shows that the command reached its end and tells
    // nothing about the two materials.
    Reply(k, L"%s %d", L"CScene_Game::ExecuteConsoleCommand", 520);
    return Res_Ok;
}

Result CGameConsole::OnHeap(SConsoleCall&)
{
    LogHeapStatistics();
    return Res_Ok;
}

// Lists the referenced resources of four managers. Each manager is tested on its own after its
// heading is written, so a missing one leaves an empty section and the others still appear.
Result CGameConsole::OnLogres(SConsoleCall& k)
{
    CGraphics_System* s = k.g ? k.g->GetGraphics() : nullptr;
    if (!s)
        return Res_Error;
    LogLine(Log_Header3, L"Textures");
    if (s->GetTextureManager())
        s->GetTextureManager()->WriteReferencedResource();
    LogLine(Log_Header3, L"Materials");
    if (s->GetMaterialManager())
        s->GetMaterialManager()->WriteReferencedResource();
    LogLine(Log_Header3, L"Models");
    if (s->GetModelManager())
        s->GetModelManager()->WriteReferencedResource();
    LogLine(Log_Header3, L"Fonts");
    if (s->GetFontManager())
        s->GetFontManager()->WriteReferencedResource();
    return Res_Ok;
}

Result CGameConsole::OnLogstreamer(SConsoleCall& k)
{
    CSys_Streamer* s = k.g ? k.g->GetStreamer() : nullptr;
    // Hands on the streamer's own result, so an error from the listing itself also reaches the
    // dispatch.
    return s ? s->LogStreamingList() : Res_Error;
}

Result CGameConsole::OnUpdate(SConsoleCall& k)
{
    CKyr_World* w = World(k);
    if (!w)
        return Res_Error;
    w->SetLogicFrameUpdate(0);
    // The refresh runs before the count is read, so the reply gives the number of streamed
    // materials after it. EntityManager can be used untested here because the world was checked
    // above.
    EntityManager(w)->ForceRefreshStreamedMaterials();
    Reply(k, L"streamed materials: %d", static_cast<int>(EntityManager(w)->GetNumStreamedMaterials()));
    return Res_Ok;
}

Result CGameConsole::OnCalc(SConsoleCall& k)
{
    CKyr_World* w = World(k);
    return w ? w->GetLevel()->ReCalculateDynamicEntityBoundingBoxes() : Res_Error;
}

Result CGameConsole::OnCls(SConsoleCall& k)
{
    CSys_Console* c = SceneConsole(k);
    return c ? c->Clear() : Res_Error;
}

Result CGameConsole::OnMark(SConsoleCall& k)
{
    CKyr_DynamicEntity* e = Player(k);
    if (!e)
        return Res_Error;
    // Dropping the command word leaves just the note typed after it, which is logged next to the
    // position. The note is free text and goes through Escaped, so a character such as < appears
    // as typed instead of being read as markup.
    DropWord(k);
    const CMath_Vector3 p = e->GetVS()->kPosition;
    LogLine(Log_Normal, L"marked position: %f %f %f [%s]", static_cast<double>(p.x), static_cast<double>(p.y),
            static_cast<double>(p.z), Escaped(k.lpLine).c_str());
    return Res_Ok;
}

Result CGameConsole::OnMem(SConsoleCall& k)
{
    CScene_Console* lpWindow = k.g ? k.g->GetConsole() : nullptr;
    // Values and formats are parallel arrays, cast to int to match %d, so that one loop can write
    // the same three lines to both the log and the console window. The log gets them even without
    // a scene.
    const int v[3] = {gdNumMemoryAllocations, static_cast<int>(CSys_DataNode::dwNumInstances),
                      static_cast<int>(CSys_DataNode::dwMaxInstances)};
    static const wchar_t* const kFormats[3] = {L"Number of allocations: %d", L"CSys_DataNode::dwNumInstances: %d",
                                               L"CSys_DataNode::dwMaxInstances: %d"};
    for (int i = 0; i < 3; ++i)
    {
        LogLine(Log_Header3, kFormats[i], v[i]);
        if (lpWindow)
            lpWindow->Write(kFormats[i], v[i]);
    }
    return Res_Ok;
}

Result CGameConsole::OnLogmm(SConsoleCall&)
{
    // The count comes from a global and is logged in any case; the detailed list needs the memory
    // manager object.
    LogLine(Log_Header3, L"Logging Memory Allocations: %d", gdNumMemoryAllocations);
    if (MM)
        MM->LogMemoryAllocations();
    return Res_Ok;
}

Result CGameConsole::OnLogscripts(SConsoleCall& k)
{
    CEngine_ScriptSystem* s = k.g ? k.g->GetScriptSystem() : nullptr;
    if (!s)
        return Res_Error;
    LogLine(Log_Header3, L"Script System::Registered Events");
    s->WriteRegisteredEvents();
    LogLine(Log_Header3, L"Script System::Registered Object Types");
    s->WriteRegisteredObjectTypes();
    LogLine(Log_Header3, L"Script System::Registered Functions");
    s->WriteRegisteredFunctions();
    LogLine(Log_Normal, L"");
    LogLine(Log_Header3, L"Script System::Additional Data");
    LogLine(Log_Normal, L"executable contexts: %d", static_cast<int>(s->GetNumExecutableContexts()));
    LogLine(Log_Normal, L"active script data: %d", static_cast<int>(s->GetNumActiveScriptData()));
    LogLine(Log_Normal, L"");
    return Res_Ok;
}

// Copies the console's lines into the log, oldest first. They are read from newest to oldest, so
// they are collected before being written in reverse: with A, B and C entered in that order,
// GetLine gives C, B, A and the log shows 0: A, 1: B, 2: C.
Result CGameConsole::OnLogconsole(SConsoleCall& k)
{
    CSys_Console* c = SceneConsole(k);
    if (!c)
        return Res_Error;
    LogLine(Log_Normal, L"");
    // GetLine (n) counts back from the newest; the ring keeps NumLines.
    std::vector<std::wstring> kLines;
    for (unsigned long n = 0; n < CSys_Console::NumLines; ++n)
    {
        const wchar_t* p = c->GetLine(n);
        // The first null or empty line ends the collection, which is how a ring that is not yet
        // full stops early.
        if (!p || !*p)
            break;
        kLines.emplace_back(p);
    }
    int i = 0;
    for (auto it = kLines.rbegin(); it != kLines.rend(); ++it)
        LogLine(Log_Normal, L"%d: %s", i++, Escaped(it->c_str()).c_str());
    return Res_Ok;
}

Result CGameConsole::OnPlaymusic(SConsoleCall& k)
{
    CAudio_System* a = k.g ? k.g->GetAudio() : nullptr;
    if (!a)
        return Res_Error;
    // Loads a fixed track; the load has to come before PlayMusic, which takes no path of its own.
    a->LoadMusic(L"music\\kyr\\level_a\\kordens_fall\\water.ogg");
    a->PlayMusic();
    return Res_Ok;
}

Result CGameConsole::OnMusic(SConsoleCall& k)
{
    CAudio_System* a = k.g ? k.g->GetAudio() : nullptr;
    if (!a)
        return Res_Error;
    const unsigned long n = a->GetNumSongs();
    Reply(k, L"songs active: %d", static_cast<int>(n));
    for (unsigned long i = 0; i < n; ++i)
        Reply(k, L"song %d, volume %f", static_cast<int>(i), static_cast<double>(a->GetSongVolume(i)));
    return Res_Ok;
}

Result CGameConsole::OnLogmaterial(SConsoleCall& k)
{
    CGraphics_System* s = k.g ? k.g->GetGraphics() : nullptr;
    if (!s || !s->GetMaterialManager())
        return Res_Error;
    static const wchar_t* const kPaths[2] = {L">materials\\kyr\\special\\water_well\\water_well_aa.material",
                                             L">materials\\kyr\\special\\water_well\\water_well_ba.material"};
    static const wchar_t* const kFormats[2] = {L"hWell refcount a = %d", L"hWell refcount b = %d"};
    for (int i = 0; i < 2; ++i)
    {
        CScene_Game::MaterialRef hWell;
        s->GetMaterialManager()->CreateResourceHandle(hWell, kPaths[i]);
        // -1 stands for a handle that is missing or not valid, so that it can't be confused with a
        // real count, not even zero.
        const int iCount =
            hWell.GetHandle() && hWell.IsValid() ? static_cast<int>(hWell.GetHandle()->GetRefCount()) : -1;
        Reply(k, kFormats[i], iCount);
        LogLine(Log_Normal, kFormats[i], iCount);
        // Each pass lets go of its own handle, so the command leaves no reference to the well
        // materials behind.
        hWell.Destroy();
    }
    return Res_Ok;
}

Result CGameConsole::OnLoglights(SConsoleCall& k)
{
    CKyr_World* w = World(k);
    if (!w)
        return Res_Error;
    TArray<SLight>* lpLights = w->GetLightList();
    for (unsigned long i = 0; i < lpLights->GetNumItems(); ++i)
    {
        const SLight* l = lpLights->Get(i);
        // Empty entries are skipped without renumbering, so the logged number is the index in the
        // light list. The radius is logged as an integer and loses its fraction: 12.7 appears as
        // 12.
        if (!l)
            continue;
        LogLine(Log_Normal, L"light %d: pos %f %f %f, color %f %f %f %f, radius %d, attenuation %f %f %f %f",
                static_cast<int>(i), static_cast<double>(l->kPosition.x), static_cast<double>(l->kPosition.y),
                static_cast<double>(l->kPosition.z), static_cast<double>(l->kColor.r), static_cast<double>(l->kColor.g),
                static_cast<double>(l->kColor.b), static_cast<double>(l->kColor.a), static_cast<int>(l->fRadius),
                static_cast<double>(l->kAttenuation.x), static_cast<double>(l->kAttenuation.y),
                static_cast<double>(l->kAttenuation.z), static_cast<double>(l->kAttenuation.w));
    }
    return Res_Ok;
}

// ---- Entity manager statistics -------------------------------------------------------

namespace
{
// The order must match the values of CounterKind from 0 to 8, because Record turns the same loop
// index into that enum. The three loops below also rely on there being nine entries.
const wchar_t* const kStatisticsNames[9] = {L"Entity",       L"Entity_Mesh",   L"Entity_Sound",
                                            L"Entity_Light", L"Entity_Effect", L"Entity_SpringSystem",
                                            L"Entity_Flare", L"Entity_Area",   L"Entity_Physics"};

// Returns the manager's counter by reference, so OnEmtest and OnEmclearstats change the live
// statistics and not a copy.
CEngine_EntityManager::SCreationCounter& Record(CEngine_EntityManager* m, unsigned long i)
{
    return m->GetCreationCounter(static_cast<CEngine_EntityManager::CounterKind>(i));
}
} // namespace

// Prints the nine creation counters to both console and log. OnEmtest and OnEmclearstats also end
// here, by running the command again through the scene.
Result CGameConsole::OnEmstats(SConsoleCall& k)
{
    CKyr_World* w = World(k);
    if (!w)
        return Res_Error;
    CSys_Console* c = SceneConsole(k);
    static const wchar_t* const kHeading[3] = {L"", L"Entity Manager Statistics", L"========================="};
    for (const wchar_t* h : kHeading)
    {
        if (c)
            c->Write(Red, L"%s", h);
        LogLine(Log_Normal, L"%s", h);
    }
    CEngine_EntityManager* m = EntityManager(w);
    for (unsigned long i = 0; i < 9; ++i)
    {
        CEngine_EntityManager::SCreationCounter& r = Record(m, i);
        // An empty record averages to 0 (not the 0/0 of a plain division).
        const double fAverage = r.dwCount ? static_cast<double>(r.fCount) / static_cast<double>(r.dwCount) : 0.0;
        const unsigned uAddress = static_cast<unsigned>(reinterpret_cast<uintptr_t>(&r) & 0xFFFFFFFFu);
        Reply(k, L"stats: %f [%d] %s at [0x%x]", fAverage, static_cast<int>(r.dwCount), kStatisticsNames[i], uAddress);
        LogLine(Log_Normal, L"stats: %f [%d] %s [0x%x]", fAverage, static_cast<int>(r.dwCount), kStatisticsNames[i],
                uAddress);
    }
    return Res_Ok;
}

Result CGameConsole::OnEmtest(SConsoleCall& k)
{
    CKyr_World* w = World(k);
    if (!w)
        return Res_Error;
    CEngine_EntityManager* m = EntityManager(w);
    for (unsigned long i = 0; i < 9; ++i)
    {
        // Adds one random sample between 0 and 1 to each counter. The samples mix with the real
        // ones, raising every dwCount by 1 per call, and stay until OnEmclearstats.
        Record(m, i).fCount += static_cast<float>(rand()) / static_cast<float>(RAND_MAX);
        Record(m, i).dwCount += 1;
    }
    // Goes through the scene's dispatch as if /emstats had been typed, so the new figures are
    // shown at once and its result becomes this command's result.
    return k.g->ExecuteConsoleCommand(L"/emstats");
}

Result CGameConsole::OnEmclearstats(SConsoleCall& k)
{
    CKyr_World* w = World(k);
    if (!w)
        return Res_Error;
    CEngine_EntityManager* m = EntityManager(w);
    for (unsigned long i = 0; i < 9; ++i)
    {
        // Sum and number are reset together; clearing just one would falsify every later average.
        // With both at zero OnEmstats shows 0.
        Record(m, i).fCount = 0.0f;
        Record(m, i).dwCount = 0;
    }
    return k.g->ExecuteConsoleCommand(L"/emstats");
}

// ---- Bug report ------------------------------------------------------------------------

Result CGameConsole::OnBug(SConsoleCall& k)
{
    CKyr_DynamicEntity* e = Player(k);
    if (!e)
        return Res_Error;
    CKyr_World* w = World(k);
    DropWord(k);
    // A folder without text becomes an empty string, because both the %s in the reply and the
    // std::wstring built below need a non-null pointer.
    const wchar_t* lpFolder = w->GetFolder().Get() ? w->GetFolder().Get() : L"";
    Reply(k, L"...bug reported...");
    Reply(k, L"[%s]", k.lpLine);
    Reply(k, L"world: [%s]", lpFolder);
    CSys_Guid kGuid;
    // A new GUID for each report keeps file names apart without searching the folder or keeping a
    // counter. The name has the form bug_, GUID, .bug.
    kGuid.Create();
    wchar_t szGuid[64] = {0};
    kGuid.WriteToString(szGuid, 64);
    const std::wstring kPath = std::wstring(lpFolder) + L"\\bug_" + szGuid + L".bug";
    CFile_Saver kSaver;
    // A file that can't be opened is reported in the log only, with its path escaped, and the
    // command still returns Res_Ok.
    if (kSaver.Save(kPath.c_str(), 0) != Res_Ok)
    {
        LogLine(Log_Warning, L"bug report: [%s] could not be opened", Escaped(kPath.c_str()).c_str());
        return Res_Ok;
    }
    const CMath_Vector3 p = e->GetVS()->kPosition;
    SYSTEMTIME t;
    GetLocalTime(&t);
    kSaver.Write(0, L"addbug:");
    // The fields belong to the addbug entry, so they stand between StartBlock and EndBlock; a new
    // field must be written before EndBlock.
    kSaver.StartBlock();
    kSaver.Write(0, L"position: %f %f %f", static_cast<double>(p.x), static_cast<double>(p.y),
                 static_cast<double>(p.z));
    kSaver.Write(0, L"addtext: %s", k.lpLine);
    // The order is month, day, year, and neither date nor time is padded: the 5th of March begins
    // 3.5. and five past nine and seven seconds is written 9:5:7. Anything that reads these files
    // has to expect that.
    kSaver.Write(0, L"date: %d.%d.%d", t.wMonth, t.wDay, t.wYear);
    kSaver.Write(0, L"time: %d:%d:%d", t.wHour, t.wMinute, t.wSecond);
    kSaver.EndBlock();
    kSaver.Close();
    return Res_Ok;
}
