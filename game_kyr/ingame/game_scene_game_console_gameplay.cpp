// The developer console's gameplay and world-test commands: player state
// and the level-up loop, quests, items and world progress, movement,
// spawning and entities, the body change, effect tests, windows, entity
// activation and maps (see game_console_commands.h for the dispatch).
//
// Sections:
//   helpers
//   player state and levels
//   quests, items and world
//   movement
//   spawning and entities
//   the body change
//   effect tests
//   windows
//   activation and maps
#include "game_console_commands.h"

#include "game_diagnostics.h"
#include "game_scene_conversation.h"
#include "game_scene_defeated.h"
#include "game_scene_game.h"
#include "game_scene_playerhouse.h"
#include "game_scene_puzzle_a.h"
#include "game_scene_puzzle_b.h"
#include "game_scene_teleport.h"

#include "game_kyr_client_gameclient.h"

#include "ulmex_kyr_database_creaturedata.h"
#include "ulmex_kyr_database_creaturehandle.h"
#include "ulmex_kyr_database_playerdata.h"
#include "ulmex_kyr_level.h"
#include "ulmex_kyr_level_entity_dynamic.h"
#include "ulmex_kyr_level_nodes.h"
#include "ulmex_kyr_render_effects.h"
#include "ulmex_kyr_rules.h"
#include "ulmex_kyr_world.h"

#include "ulmex_entitymanager.h"

#include "core_effects_system.h"
#include "core_ggui_window.h"
#include "core_graphics_system.h"
#include "core_math_tables.h"
#include "core_system_datanode.h"
#include "core_system_text.h"
#include "core_templates_graph.h"

#include <cstdlib>
#include <memory>
#include <string>

// ---- Helpers -----------------------------------------------------------------------

namespace
{
const float kTwoPi = 6.28318530717958f;

CMath_Vector3 Up(float y) { return CMath_Vector3(0.0f, y, 0.0f); }

// A vector space with the default axes at the point.
CMath_VectorSpace At(const CMath_Vector3& p)
{
    // The axes are the identity, so whatever is placed here has no rotation. OnSpawn uses this,
    // while OnItem and OnTornado copy the player's whole vector space and so take over its facing
    // too.
    return CMath_VectorSpace(CMath_Vector3(1, 0, 0), CMath_Vector3(0, 1, 0), CMath_Vector3(0, 0, 1), p);
}

// The result lies in 0 ... n - 1, which lets callers use an array's size as n and index with the
// result. An n of 0 gives 0 instead of a division by zero.
unsigned long RandomBelow(unsigned long n) { return n ? static_cast<unsigned long>(rand()) % n : 0; }

// Both w and its level are used unchecked, so callers must have found the world first. OnSpell and
// _Activate call this as their last step, once the entities have been switched.
void Refresh(CKyr_World* w)
{
    w->SetLogicFrameUpdate(0);
    w->GetLevel()->GetEntityManager()->ForceRefreshStreamedMaterials();
}
} // namespace

// ---- Player state and levels -------------------------------------------------------

// The player's creature data, or null (then the command does nothing).
#define KYR_PLAYER_DATA(d)                                                                                             \
    CKyr_DynamicEntity* e = Player(k);                                                                                 \
    CDataBase_CreatureData* d = e ? e->GetCreatureData() : nullptr;                                                    \
    if (!d)                                                                                                            \
        return Res_Error;

Result CGameConsole::OnHealth(SConsoleCall& k)
{
    // The macro declares both e and d in the handler's own scope and returns Res_Error from the
    // handler when either is missing. Code after it may use the two names without a test, and must
    // not declare them again.
    KYR_PLAYER_DATA(d)
    d->SetHealth(d->iHealthMax);
    return Res_Ok;
}

Result CGameConsole::OnMana(SConsoleCall& k)
{
    KYR_PLAYER_DATA(d)
    d->SetMana(d->iManaMax);
    return Res_Ok;
}

Result CGameConsole::OnNomana(SConsoleCall& k)
{
    KYR_PLAYER_DATA(d)
    d->SetMana(0);
    return Res_Ok;
}

Result CGameConsole::OnDie(SConsoleCall& k)
{
    KYR_PLAYER_DATA(d)
    d->SetHealth(0);
    return Res_Ok;
}

Result CGameConsole::OnSkill(SConsoleCall& k)
{
    KYR_PLAYER_DATA(d)
    d->wSkillPoints = static_cast<unsigned short>(d->wSkillPoints + 10);
    return Res_Ok;
}

Result CGameConsole::OnMoney(SConsoleCall& k)
{
    // Starting from the present gold keeps the variable meaningful before the scan; the record
    // itself is written only when a number was read. An argument of 3000000000 is stored as
    // 2147483647.
    KYR_PLAYER_DATA(d)
    unsigned long dwGold = static_cast<unsigned long>(d->iGold);
    DropWord(k);
    // The gold is a signed count: larger numbers stop at its top.
    if (ScanUnsigned(k.lpLine, dwGold))
        d->iGold = static_cast<int>(dwGold > 0x7FFFFFFFul ? 0x7FFFFFFFul : dwGold);
    return Res_Ok;
}

Result CGameConsole::OnBag(SConsoleCall& k)
{
    KYR_PLAYER_DATA(d)
    d->iActiveItemSlots[0] = 37;
    // Entry 0 was given a fixed value above, so the loop starts at 1. The other entries each get a
    // random value from 0 to 19, and repeats are possible.
    for (unsigned long i = 1; i < CDataBase_CreatureData::NumItemPages; ++i)
        d->iActiveItemSlots[i] = static_cast<int>(RandomBelow(20));
    return Res_Ok;
}

Result CGameConsole::OnIdentify(SConsoleCall& k)
{
    CKyr_World* w = World(k);
    CKyr_DynamicEntity* e = w ? w->GetLevel()->GetDynamicEntityForLocalPlayer() : nullptr;
    CDataBase_CreatureData* d = e ? e->GetCreatureData() : nullptr;
    if (!d)
        return Res_Error;
    // Only the one flag bit is cleared and the other flags stay. Carried and active items are
    // separate arrays, so both need their own pass; empty slots are not skipped.
    for (CDataBase_ItemInstance& i : d->kItems)
        i.dwFlags &= ~static_cast<unsigned long>(CDataBase_ItemInstance::Flag_NotIdentified);
    for (CDataBase_ItemInstance& i : d->kActiveItems)
        i.dwFlags &= ~static_cast<unsigned long>(CDataBase_ItemInstance::Flag_NotIdentified);
    return Res_Ok;
}

// Adds experience and then grants levels one at a time until the total no longer exceeds the need
// of the current level. With bBoost the refill uses the record's own maxima and the ability scores
// are normalized at the end; without it the refill uses the maxima of the modified creature data.
Result CGameConsole::_LevelUp(SConsoleCall& k, int iExperience, int bBoost)
{
    KYR_PLAYER_DATA(d)
    CKyr_World* w = World(k);
    CDataBase_PlayerData& kPlayer = *w->GetPlayerData();
    // Experience is a running total: the loop below compares it with each level's need and never
    // subtracts from it.
    d->iExperience += iExperience;
    // The rules' table ends somewhere: a level whose need is 0 ends the loop.
    for (;;)
    {
        // The need is asked again on each pass because iLevel has changed. Reaching the need
        // exactly is not enough: if a level needed 1000, a total of 1000 would stay and 1001 would
        // advance. A large gain can pass several levels in one call.
        const unsigned long dwNeed = CDataBase_Rules::GetExpForLevel(static_cast<unsigned long>(d->iLevel), kPlayer);
        if (dwNeed == 0 || static_cast<unsigned long>(d->iExperience) <= dwNeed)
            break;
        w->AddSimpleMessage(L"Player has gained level of experience.", 3.0f, e->GetVS()->kPosition + Up(2.5f), 0);
        d->iLevel += 1;
        d->iAbilityPoints += 1;
        d->wSkillPoints = static_cast<unsigned short>(d->wSkillPoints + 9);
        // The boost path skips the modified data and goes straight to the next level's check, so
        // nothing below this block runs for it inside the loop.
        if (bBoost)
        {
            d->SetHealth(d->iHealthMax);
            d->SetMana(d->iManaMax);
            continue;
        }
        // A fresh record is filled on each pass, because the level and points raised above can
        // change the result. Only its two maxima are used; d keeps its own. If the calculation
        // fails, the level still counts and health and mana stay as they are.
        CDataBase_CreatureData kModified;
        if (w->GetLevel()->GetModifiedCreatureData(e, kModified, d, kPlayer) == Res_Ok)
        {
            d->SetHealth(kModified.iHealthMax);
            d->SetMana(kModified.iManaMax);
        }
    }
    // This runs even when no level was gained, so a boost always ends with a refill from the
    // record's maxima and normalized ability scores.
    if (bBoost)
    {
        d->SetMana(d->iManaMax);
        d->SetHealth(d->iHealthMax);
        CDataBase_Rules::NormalizeAbilityScores(*d, kPlayer, 0xFFFFFFFF);
    }
    return Res_Ok;
}

// The two plain commands and the two boosts differ only in the amount and in the refill path of
// _LevelUp. None of them sets a level directly, so the rules' table decides how far each amount
// reaches.
Result CGameConsole::OnExp(SConsoleCall& k) { return _LevelUp(k, 1000, 0); }
Result CGameConsole::OnExp2(SConsoleCall& k) { return _LevelUp(k, 10000, 0); }
Result CGameConsole::OnBoost(SConsoleCall& k) { return _LevelUp(k, 100000, 1); }
Result CGameConsole::OnMegaboost(SConsoleCall& k) { return _LevelUp(k, 1000000, 1); }

// ---- Quests, items and world -------------------------------------------------------

namespace
{
// The action word as a prefix: activate, solve, fail, reset (0 ... 3), or -1.
int QuestAction(const wchar_t* lpText, int bWithReset)
{
    // The position of a word is its action number and must match the cases in ApplyQuest. Moving a
    // word here without moving its case would run another action.
    static const wchar_t* const kWords[4] = {L"activate", L"solve", L"fail", L"reset"};
    // Without bWithReset the search stops before the last word, so "reset" must remain last.
    // OnAllquest relies on this: for it "reset" gives -1 and no quest is touched.
    for (int i = 0; i < (bWithReset ? 4 : 3); ++i)
        if (RecognizeString(kWords[i], lpText))
            return i;
    return -1;
}

void ApplyQuest(CDataBase_PlayerData& p, unsigned long dwQuest, int iAction)
{
    switch (iAction)
    {
        case 0: p.ActivateQuest(dwQuest); break;
        case 1: p.SolveQuest(dwQuest); break;
        case 2: p.FailQuest(dwQuest); break;
        case 3: p.ResetQuest(dwQuest); break;
        // An unknown action word arrives here as -1 from QuestAction and changes nothing.
        default: break;
    }
}
} // namespace

Result CGameConsole::OnQuest(SConsoleCall& k)
{
    CKyr_World* w = World(k);
    if (!w)
        return Res_Error;
    DropWord(k);
    unsigned long dwQuest = 0;
    ScanUnsigned(k.lpLine, dwQuest);
    // The action word follows the number (or stands alone).
    const wchar_t* lpAction = k.lpLine;
    // A leading digit means the number still stands before the action and has to be dropped. With
    // "12 solve" the scan gives 12, the number is dropped and SolveQuest(12) runs. With "solve"
    // alone there is no digit, so the word stays for QuestAction.
    if (*lpAction >= L'0' && *lpAction <= L'9')
        DropWord(k);
    ApplyQuest(*w->GetPlayerData(), dwQuest, QuestAction(k.lpLine, 1));
    return Res_Ok;
}

Result CGameConsole::OnAllquest(SConsoleCall& k)
{
    CKyr_World* w = World(k);
    if (!w)
        return Res_Error;
    DropWord(k);
    const int iAction = QuestAction(k.lpLine, 0);
    // The action is tested in the loop condition, so an unknown word ends the loop before its
    // first pass. Otherwise the quests 0 ... 511 all get the same action.
    for (unsigned long i = 0; i < 512 && iAction >= 0; ++i)
        ApplyQuest(*w->GetPlayerData(), i, iAction);
    return Res_Ok;
}

Result CGameConsole::OnLitems(SConsoleCall& k)
{
    CKyr_World* w = World(k);
    if (!w)
        return Res_Error;
    // The bound is inclusive: 101 items, 0 ... 100. OnLegitem draws from the same range with
    // RandomBelow(101), so the two numbers should change together.
    for (unsigned long i = 0; i <= 100; ++i)
        w->GetPlayerData()->AddLegendaryItem(i);
    return Res_Ok;
}

Result CGameConsole::OnLegitem(SConsoleCall& k)
{
    CKyr_World* w = World(k);
    if (!w)
        return Res_Error;
    w->GetPlayerData()->AddLegendaryItem(RandomBelow(101));
    return Res_Ok;
}

Result CGameConsole::OnShowmap(SConsoleCall& k)
{
    CKyr_World* w = World(k);
    if (!w)
        return Res_Error;
    w->SetRenderPhysicsNodes(0);
    CKyr_Level* l = w->GetLevel();
    // Every sector of the level's grid is marked as visited in the player data. VisitSector takes
    // the column first and the row second, the reverse of the loop order.
    for (unsigned long z = 0; z < l->GetNumSectorRows(); ++z)
        for (unsigned long x = 0; x < l->GetNumSectorColumns(); ++x)
            w->GetPlayerData()->VisitSector(x, z);
    return Res_Ok;
}

Result CGameConsole::OnTeleportloc(SConsoleCall& k)
{
    CKyr_World* w = World(k);
    if (!w)
        return Res_Error;
    int iLocation = 0;
    DropWord(k);
    ScanInt(k.lpLine, iLocation);
    w->GetPlayerData()->UnlockTeleportLocation(static_cast<unsigned long>(iLocation));
    return Res_Ok;
}

Result CGameConsole::OnAmbient(SConsoleCall& k)
{
    CKyr_World* w = World(k);
    if (!w)
        return Res_Error;
    DropWord(k);
    // The second number is optional and stays 0 when it is absent: "12" sets (12, 0) and "12 3"
    // sets (12, 3). For an empty line swscanf returns EOF, which is negative and so also fails the
    // test below.
    unsigned int a = 0, b = 0;
    // Without a readable first number nothing is set.
    if (swscanf(k.lpLine, L"%u %u", &a, &b) >= 1)
        w->GetPlayerData()->SetAmbientDay(a, b);
    return Res_Ok;
}

Result CGameConsole::OnClearlocations(SConsoleCall& k)
{
    CKyr_World* w = World(k);
    if (!w)
        return Res_Error;
    w->GetLocationList()->DeleteAll();
    return Res_Ok;
}

Result CGameConsole::OnTime(SConsoleCall& k)
{
    CKyr_World* w = World(k);
    if (!w)
        return Res_Error;
    float fHour = w->GetCurrentHour();
    DropWord(k);
    // The clock is set only after a successful scan, so the command without a number leaves the
    // hour alone.
    if (ScanFloat(k.lpLine, fHour))
        w->SetCurrentHour(fHour);
    return Res_Ok;
}

Result CGameConsole::OnSleep(SConsoleCall& k)
{
    // Without a readable number there is no sleep.
    unsigned long dwMilliseconds = 0;
    DropWord(k);
    if (!ScanUnsigned(k.lpLine, dwMilliseconds) || dwMilliseconds == 0)
        return Res_Ok;
    // Sleeper() yields the function that does the waiting, and it is called at once with the
    // capped time. Larger numbers wait for MaxSleep, not longer. This handler needs neither a
    // world nor a player.
    Sleeper()(dwMilliseconds < MaxSleep ? dwMilliseconds : MaxSleep);
    return Res_Ok;
}

// ---- Movement ----------------------------------------------------------------------

Result CGameConsole::OnTeleport(SConsoleCall& k)
{
    CKyr_DynamicEntity* e = Player(k);
    if (!e)
        return Res_Error;
    // The present position is the starting value for the scan, which writes only x and z.
    CMath_Vector3 p = e->GetVS()->kPosition;
    DropWord(k);
    ScanTwoFloats(k.lpLine, p.x, p.z);
    // The player's own height is replaced by a fixed one. Together with the offset in the next
    // line the player arrives at y = 62, whatever the ground there is.
    p.y = 60.0f;
    e->UpdatePosition(p + Up(2.0f), 1);
    return Res_Ok;
}

namespace
{
// The entity is tested before w is first used. OnM1 and OnM2 depend on this, since they pass
// World(k) and Player(k) on without checking either.
Result MoveTo(CKyr_World* w, CKyr_DynamicEntity* e, float x, float z)
{
    if (!e)
        return Res_Error;
    // The remembered height belongs to the old place, so it is cleared before the jump and not
    // carried over to the new one.
    e->SetLastVerticalHeight(CKyr_DynamicEntity::NoVerticalHeight);
    // The arrival height is 30 + 20 = 50 for every target; only x and z come from the caller.
    e->UpdatePosition(CMath_Vector3(x, 30.0f + 20.0f, z), 1);
    w->SetBlockUntilStreamerIsFinished(1);
    return Res_Ok;
}
} // namespace

Result CGameConsole::OnM1(SConsoleCall& k) { return MoveTo(World(k), Player(k), 1348.903f, 213.5633f); }
Result CGameConsole::OnM2(SConsoleCall& k) { return MoveTo(World(k), Player(k), 1373.546f, 261.5458f); }

Result CGameConsole::OnFerrow(SConsoleCall& k)
{
    CKyr_World* w = World(k);
    if (!w)
        return Res_Error;
    CKyr_DynamicEntity* f = nullptr;
    w->GetNamedCreature(L"ferrow", &f);
    // The lookup leaves f null when there is no such creature, and a creature may lack an AI; in
    // both cases the command still succeeds. Only the AI's home point changes here, the position
    // is not set.
    if (f && f->GetAI())
        f->GetAI()->vHome = CMath_Vector3(617.6f, 0.7f, 589.3f);
    return Res_Ok;
}

// ---- Spawning and entities ---------------------------------------------------------

Result CGameConsole::OnSpawn(SConsoleCall& k)
{
    CKyr_DynamicEntity* e = Player(k);
    if (!e)
        return Res_Error;
    CDataBase_CreatureHandle hCreature;
    CKyr_DynamicEntity* s = nullptr;
    World(k)->SpawnCustomCreature(hCreature,
                                  L"gamedata\\kyr\\creatures\\level_a\\monsters\\skittler\\skittler\\adult_a.creature",
                                  At(e->GetVS()->kPosition), &s);
    // s remains null if the spawn gave no entity. Group 1 is the group OnTaunt looks for, so
    // creatures spawned here react to that command.
    if (s)
        s->SetAIGroup(1);
    return Res_Ok;
}

Result CGameConsole::OnDir(SConsoleCall& k)
{
    CKyr_DynamicEntity* e = Player(k);
    if (!e)
        return Res_Error;
    CKyr_Level* l = World(k)->GetLevel();
    // The marker is a new entity with an ID of its own, tied to the player through the player's ID
    // as the first argument.
    l->AddLinkedDynamicEntity(e->GetID(), l->GetUniqueDynamicEntityID(),
                              L"entities\\kyr\\helpers\\npc_markings\\exclamation_a.entity",
                              L">animations\\kyr\\entities\\helpers\\npc_markings\\exclamation_a.animation");
    return Res_Ok;
}

Result CGameConsole::OnTornado(SConsoleCall& k)
{
    CKyr_DynamicEntity* e = Player(k);
    if (!e || !e->GetCreatureData() || !e->GetVS())
        return Res_Error;
    TGraph<CSys_DataNode> kGraph;
    // A missing or unreadable file ends the command quietly with Res_Ok; Res_Error is used only
    // when the player or its data is missing. The same holds below when the level adds no entity.
    if (kGraph.LoadFromFile(L"entities\\tornado.entity", nullptr) != Res_Ok)
        return Res_Ok;
    CMath_VectorSpace vs = *e->GetVS();
    CKyr_DynamicEntity* t = World(k)->GetLevel()->AddDynamicEntity(kGraph, CKyr_DynamicEntity::NoID, vs, 1);
    if (!t)
        return Res_Ok;
    t->SetSpeedEx(CMath_Vector3(0.0f, 0.0f, 0.0f));
    t->SetCreationDelay(0.0f);
    t->SetTime(10.0f);
    // The new entity is tied to the player by pointer, in addition to having started from a copy
    // of its vector space.
    t->SetMirrorDynamicEntity(e);
    t->SetUpdatedEveryFrame(1);
    return Res_Ok;
}

Result CGameConsole::OnItem(SConsoleCall& k)
{
    CKyr_DynamicEntity* e = Player(k);
    if (!e)
        return Res_Error;
    CMath_VectorSpace vs = *e->GetVS();
    World(k)->GetLevel()->AddCompositeEntity(vs, L"entities\\pickup.entity");
    return Res_Ok;
}

Result CGameConsole::OnSpell(SConsoleCall& k)
{
    CKyr_DynamicEntity* e = Player(k);
    if (!e || !e->GetCreatureData())
        return Res_Error;
    CKyr_World* w = World(k);
    CKyr_Level* l = w->GetLevel();
    // Each hand is handled on its own: a hand whose part yields no entity is passed over and the
    // other is still tried. The new entities get a time of 0.1.
    for (const wchar_t* lpHand : {L"spell_r_hand", L"spell_l_hand"})
        if (e->GetEntity())
            if (CKyr_DynamicEntity* h =
                    l->AddDynamicEntityFromDetachedEntity(e->GetEntity(), lpHand, CKyr_DynamicEntity::NoID, 1))
                h->SetTime(0.1f);
    l->ActivateEntity(e->GetEntity(), 0, nullptr);
    Refresh(w);
    return Res_Ok;
}

Result CGameConsole::OnTaunt(SConsoleCall& k)
{
    CKyr_DynamicEntity* e = Player(k);
    if (!e)
        return Res_Error;
    CKyr_Level* l = World(k)->GetLevel();
    for (unsigned long i = 0; i < l->GetNumDynamicEntities(); ++i)
    {
        CKyr_DynamicEntity* d = l->GetDynamicEntityByIndex(i);
        // Entities without creature data, such as plain objects, are passed over. The group test
        // limits the change to group 1; a player body made by _Change is put in group 0 and is
        // left out.
        if (d && d->GetCreatureData() && d->GetAIGroup() == 1)
            d->GetCreatureData()->fAdditionalAwareness = 50.0f;
    }
    return Res_Ok;
}

Result CGameConsole::OnDamage(SConsoleCall& k)
{
    CKyr_DynamicEntity* e = Player(k);
    if (!e)
        return Res_Error;
    World(k)->GetLevel()->Debug_CauseRadialDamage(e, 5, 10);
    return Res_Ok;
}

// ---- The body change ----------------------------------------------------------------

Result CGameConsole::_Change(SConsoleCall& k, const wchar_t* lpCreature)
{
    CKyr_World* w = World(k);
    if (!w)
        return Res_Error;
    CKyrClient_Client* c = Client(k);
    CKyr_Level* l = w->GetLevel();
    // The creature is loaded first: a file that cannot be made leaves the
    // player as it was (not a deactivated body without a controller).
    CDataBase_CreatureHandle hCreature;
    if (w->GetCreatureManager()->CreateResource(hCreature, lpCreature, 0, 3) != Res_Ok || !hCreature.IsValid())
        return Res_Ok;
    c->SetControlledEntityID(0);
    CKyr_DynamicEntity* lpOld = l->GetDynamicEntityForLocalPlayer();
    if (!lpOld)
        return Res_Ok;
    // The name is copied into a string of its own, because the old body is deactivated before the
    // new one receives the name. A null name becomes an empty one.
    const std::wstring kName = lpOld->GetNameEx().Get() ? lpOld->GetNameEx().Get() : L"";
    std::unique_ptr<CDataBase_CreatureData> lpStored;
    // A full copy of the record is taken while the old body is still intact. The pointer stays
    // null when the old body has no creature data, and the end of the function tests for that.
    if (lpOld->GetCreatureData())
        lpStored.reset(new CDataBase_CreatureData(*lpOld->GetCreatureData()));
    // This is a copy too, so the new body can take the old place and facing after the old entity
    // has been given up.
    CMath_VectorSpace vs = *lpOld->GetVS();
    // The deactivation is followed by one short level step of 0.016, about a frame at 60 Hz,
    // before the new body is added. What is needed from lpOld must be copied above this point; it
    // is not used again afterwards.
    lpOld->Deactivate();
    l->MoveTime(0, 0.016f, *w->GetCamera(), *w->GetPlayerData(), 1);
    // The ID is drawn beforehand because adding the entity returns only a result. The same ID then
    // finds the new body in the level.
    const unsigned long long qwID = l->GetUniqueDynamicEntityID();
    if (l->AddDynamicEntityFromDataBase(hCreature, qwID, vs) != Res_Ok)
        return Res_Ok;
    CKyr_DynamicEntity* n = l->GetDynamicEntityByID(qwID);
    if (!n)
        return Res_Ok;
    // The flag is added to those already set, so the others survive. It marks the new body as the
    // local player before the controller, the group and the attachments are set up.
    n->SetFlags(n->GetFlags() | CKyr_Entity::Flag_LocalPlayer);
    n->CreatePhysicsController(l, 0.5f, 1.0f);
    n->SetAIGroup(0);
    w->UpdateDynamicEntityAttachments(c->GetControlledEntityID());
    l->ActivateEntity(n->GetEntity(), 0, nullptr);
    n->SetNameEx(kName.c_str());
    // The whole record moves over, so level, gold, items and also the health and mana maxima are
    // those of the old body. Without a stored record the new body keeps the data of its creature
    // file.
    if (CDataBase_CreatureData* d = n->GetCreatureData())
        if (lpStored)
        {
            // The stored record over the new one, but the record stays the
            // new body's: its entity and world links are put back.
            CKyr_DynamicEntity* lpEntity = d->lpEntity;
            CKyr_World* lpWorld = d->lpWorld;
            *d = *lpStored;
            d->lpEntity = lpEntity;
            d->lpWorld = lpWorld;
        }
    return Res_Ok;
}

Result CGameConsole::OnChange1(SConsoleCall& k)
{
    return _Change(k, L"gamedata\\kyr\\creatures\\level_a\\monsters\\bezharal\\bezharal_a.creature");
}
Result CGameConsole::OnChange2(SConsoleCall& k)
{
    return _Change(k, L"gamedata\\kyr\\creatures\\level_a\\monsters\\forest_wolf\\male_a.creature");
}
Result CGameConsole::OnChange3(SConsoleCall& k)
{
    return _Change(k, L"gamedata\\kyr\\creatures\\level_a\\monsters\\spider_queen\\spider_queen_a.creature");
}
Result CGameConsole::OnChange4(SConsoleCall& k)
{
    return _Change(k, L"gamedata\\kyr\\creatures\\level_a\\npcs\\transmutations\\fire_zombie.creature");
}

// ---- Effect tests ------------------------------------------------------------------

Result CGameConsole::OnHit(SConsoleCall& k)
{
    CKyr_DynamicEntity* e = Player(k);
    // The effects system is reached through the game and its graphics, and each link may be
    // missing. Any gap gives null and ends in Res_Error.
    CEffects_System* lpEffects = k.g && k.g->GetGraphics() ? k.g->GetGraphics()->GetEffectsSystem() : nullptr;
    if (!e || !lpEffects)
        return Res_Error;
    for (int i = 0; i < 30; ++i)
        AddHitParticle(lpEffects, e->GetVS()->kPosition + Up(1.0f));
    return Res_Ok;
}

namespace
{
// Neither g nor w is tested here, so callers must have found a player first. The ring grows from a
// radius of 0.1 to 20 in every case; callers choose only the place, the life and the duration.
void AddShockwave(CScene_Game* g, CKyr_World* w, const CMath_Vector3& p, float a, float b)
{
    SShockwave s;
    s.kMaterial = g->hShockwaveMaterials[RandomBelow(CScene_Game::NumShockwaveMaterials)];
    s.kPosition = p;
    s.fLife = a;
    s.fDuration = b;
    s.fStartRadius = 0.1f;
    s.fEndRadius = 20.0f;
    w->AddShockwave(s);
}
} // namespace

Result CGameConsole::OnWave(SConsoleCall& k)
{
    CKyr_DynamicEntity* e = Player(k);
    if (!e)
        return Res_Error;
    AddShockwave(k.g, World(k), e->GetVS()->kPosition + Up(0.25f), 1.0f, 1.0f);
    return Res_Ok;
}

Result CGameConsole::_Explosions(SConsoleCall& k, int iMaterial)
{
    CKyr_DynamicEntity* e = Player(k);
    if (!e)
        return Res_Error;
    CKyr_World* w = World(k);
    const CMath_Vector3 p = e->GetVS()->kPosition;
    for (int i = 0; i < 15; ++i)
    {
        // A negative iMaterial draws a new material for each blast, so one call can mix them. Any
        // other value is used directly as an index without a range check, so it must be below
        // NumExplosionMaterials.
        const unsigned long n =
            iMaterial < 0 ? RandomBelow(CScene_Game::NumExplosionMaterials) : static_cast<unsigned long>(iMaterial);
        SExplosion x;
        x.kMaterial = k.g->hExplosionMaterials[n];
        x.kPosition = p + Up(1.0f) + Math_GetRandVector() * 2.0f;
        // Each blast lives 0.2 longer than the one before, from 1.0 for the first to 1.0 + 0.2 *
        // 14 = 3.8 for the last, while the duration stays the same. This keeps the group from
        // ending all at once.
        x.fLife = 1.0f + 0.2f * static_cast<float>(i);
        x.fDuration = 1.0f;
        x.fSize = 1.0f + 8.0f * Math_GetRand();
        w->AddExplosion(x);
    }
    // One shockwave serves the whole group, so it stands outside the loop and is centred on the
    // player instead of on a blast.
    AddShockwave(k.g, w, p + Up(0.1f), 0.5f, 0.5f);
    return Res_Ok;
}

// The command numbers start at 1 and the material indices at 0, so X1 uses index 0 and X10 uses
// index 9. X0 is the exception: it passes -1 for random materials.
Result CGameConsole::OnX1(SConsoleCall& k) { return _Explosions(k, 0); }
Result CGameConsole::OnX2(SConsoleCall& k) { return _Explosions(k, 1); }
Result CGameConsole::OnX3(SConsoleCall& k) { return _Explosions(k, 2); }
Result CGameConsole::OnX4(SConsoleCall& k) { return _Explosions(k, 3); }
Result CGameConsole::OnX5(SConsoleCall& k) { return _Explosions(k, 4); }
Result CGameConsole::OnX6(SConsoleCall& k) { return _Explosions(k, 5); }
Result CGameConsole::OnX7(SConsoleCall& k) { return _Explosions(k, 6); }
Result CGameConsole::OnX8(SConsoleCall& k) { return _Explosions(k, 7); }
Result CGameConsole::OnX9(SConsoleCall& k) { return _Explosions(k, 8); }
Result CGameConsole::OnX10(SConsoleCall& k) { return _Explosions(k, 9); }
Result CGameConsole::OnX0(SConsoleCall& k) { return _Explosions(k, -1); }

Result CGameConsole::OnDecal(SConsoleCall& k)
{
    CKyr_DynamicEntity* e = Player(k);
    if (!e)
        return Res_Error;
    CKyr_World* w = World(k);
    for (int i = 0; i < 8; ++i)
    {
        SDecal d;
        d.dwTexture = RandomBelow(Kyr_NumDecalTextures);
        // The offsets are drawn separately for x and z, and y stays at the player's height, so the
        // decals scatter around the player on one level.
        d.kPosition = e->GetVS()->kPosition + CMath_Vector3(3.0f * Math_GetNegRand(), 0.0f, 3.0f * Math_GetNegRand());
        const float fSize = 1.0f + 2.0f * Math_GetRand();
        // One random size is used for all three axes, which keeps the decal's proportions.
        d.kSize = CMath_Vector3(fSize, fSize, fSize);
        d.fLife = 90.0f;
        d.fAngle = kTwoPi * Math_GetRand();
        w->AddDecal(d);
    }
    return Res_Ok;
}

Result CGameConsole::OnFade(SConsoleCall& k)
{
    CKyr_World* w = World(k);
    if (!w)
        return Res_Error;
    w->SetFadeOut(1, 5.0f, CMath_Color(0.0f, 0.0f, 0.0f, 1.0f));
    return Res_Ok;
}

Result CGameConsole::OnSplash(SConsoleCall& k)
{
    CKyr_World* w = World(k);
    if (!w)
        return Res_Error;
    w->ActivateSplashCutscene(5.0f, L"maps\\kyr\\level_a\\textures\\screens\\sidis_tarea.tga");
    // With the splash active, the rest of the cutscene state is reset: no conversation, no
    // answers, an empty title and no item marks. Otherwise leftovers of an earlier conversation
    // could show up with the splash.
    w->SetInCutscene(1);
    w->SetConversationInCutscene(0);
    w->DeleteCutsceneAnswers();
    w->FormatTitle(L"");
    w->SetItemReceivedDuringCutscene(0);
    w->SetItemLostDuringCutscene(0);
    return Res_Ok;
}

// ---- Windows -----------------------------------------------------------------------

namespace
{
// Opens a hidden window at (x, y) on top of the desktop.
Result OpenHidden(CScene_Game* g, CScene_Window* s, float x, float y)
{
    // A missing scene or window and an already visible window all end in Res_Ok. A visible window
    // is therefore neither moved nor raised. g itself must not be null, as it is used below
    // without a test.
    CG_Window* w = s ? s->GetWindow() : nullptr;
    if (!w || w->IsVisible())
        return Res_Ok;
    if (g->GetDesktop())
        g->GetDesktop()->SendChildToTop(w, 1);
    s->Activate(0, nullptr);
    // The position is set after the activation, so the caller's coordinates have the last word.
    w->SetPosition(x, y);
    return Res_Ok;
}
} // namespace

Result CGameConsole::OnPt(SConsoleCall& k)
{
    CKyr_World* w = World(k);
    if (!w)
        return Res_Error;
    // The player's position is marked before the panel opens, so it is already in place when the
    // scene is activated.
    w->MarkTeleportPanelPlayerPosition();
    return OpenHidden(k.g, k.g->GetTeleport(), 200.0f, 100.0f);
}

Result CGameConsole::OnPuzzleA(SConsoleCall& k)
{
    return k.g ? OpenHidden(k.g, k.g->GetPuzzle_A(), 200.0f, 100.0f) : Res_Error;
}
Result CGameConsole::OnPuzzleB(SConsoleCall& k)
{
    return k.g ? OpenHidden(k.g, k.g->GetPuzzle_B(), 200.0f, 100.0f) : Res_Error;
}

Result CGameConsole::OnPuzzleAClear(SConsoleCall& k)
{
    CScene_Puzzle_A* p = k.g ? k.g->GetPuzzle_A() : nullptr;
    // The comma expression clears the puzzle and then yields Res_Ok; only a missing game or window
    // gives Res_Error.
    return p ? (p->Clear(), Res_Ok) : Res_Error;
}

namespace
{
// The puzzle file: the rest of the line with ".data", kept to a relative
// path below the working folder (no drive, no leading separator, no "..");
// another name gives a console line and an empty result.
std::wstring PuzzleFile(SConsoleCall& k)
{
    CGameConsole::DropWord(k);
    const std::wstring kName = k.lpLine;
    // A colon is refused anywhere in the name, not only after a drive letter, and ".." is matched
    // as plain text. So "saves\one" becomes "saves\one.data", while "C:one" and also "a..b" are
    // refused.
    const bool bAbsolute =
        !kName.empty() && (kName[0] == L'\\' || kName[0] == L'/' || kName.find(L':') != std::wstring::npos);
    if (kName.empty() || bAbsolute || kName.find(L"..") != std::wstring::npos)
    {
        CGameConsole::Reply(k, L"puzzle file refused: [%s]", k.lpLine);
        return std::wstring();
    }
    return kName + L".data";
}

// The first puzzle window's save or load with the file of the line.
Result PuzzleFileCommand(SConsoleCall& k, Result (CScene_Puzzle_A::*lpOperation)(const wchar_t*))
{
    // The window is looked up before the name is read, so without it there is no console line
    // about the name. Res_Error means only that the window is missing: a refused name and the
    // outcome of the save or load both end in Res_Ok.
    CScene_Puzzle_A* p = k.g ? k.g->GetPuzzle_A() : nullptr;
    if (!p)
        return Res_Error;
    const std::wstring kFile = PuzzleFile(k);
    if (!kFile.empty())
        (p->*lpOperation)(kFile.c_str());
    return Res_Ok;
}
} // namespace

Result CGameConsole::OnPuzzleASave(SConsoleCall& k) { return PuzzleFileCommand(k, &CScene_Puzzle_A::SaveState); }
Result CGameConsole::OnPuzzleALoad(SConsoleCall& k) { return PuzzleFileCommand(k, &CScene_Puzzle_A::LoadState); }

Result CGameConsole::OnC1(SConsoleCall& k)
{
    CScene_Conversation* s = k.g ? k.g->GetConversation() : nullptr;
    CG_Window* w = s ? s->GetWindow() : nullptr;
    if (!w)
        return Res_Ok;
    // The command is a toggle: a visible conversation is closed here, a hidden one is opened
    // below. OpenHidden alone could not close it, since it leaves visible windows untouched.
    if (w->IsVisible())
        return s->Deactivate(0, nullptr), Res_Ok;
    return OpenHidden(k.g, s, 200.0f, 200.0f);
}

Result CGameConsole::OnEnd(SConsoleCall& k)
{
    if (CScene_Defeated* s = k.g ? k.g->GetDefeated() : nullptr)
        s->Activate(0, nullptr);
    return Res_Ok;
}

Result CGameConsole::OnPhon(SConsoleCall& k)
{
    // A missing scene is not an error here: the command then does nothing and still returns
    // Res_Ok. OnEnd and OnPhoff follow the same rule.
    if (CScene_PlayerHouse* s = k.g ? k.g->GetPlayerHouse() : nullptr)
        s->Activate(0, nullptr);
    return Res_Ok;
}

Result CGameConsole::OnPhoff(SConsoleCall& k)
{
    if (CScene_PlayerHouse* s = k.g ? k.g->GetPlayerHouse() : nullptr)
        s->Deactivate(0, nullptr);
    return Res_Ok;
}

// ---- Activation and maps -----------------------------------------------------------

Result CGameConsole::_Activate(SConsoleCall& k, const wchar_t* lpName)
{
    CKyr_World* w = World(k);
    if (!w)
        return Res_Error;
    w->GetLevel()->ActivateNamedEntity(lpName, 1);
    Refresh(w);
    return Res_Ok;
}

Result CGameConsole::OnActivate(SConsoleCall& k)
{
    DropWord(k);
    // Everything after the command word is the entity's name, including any spaces and the folder
    // part, as in "playerhouse\carpet_a".
    return _Activate(k, k.lpLine);
}

Result CGameConsole::OnAc1(SConsoleCall& k)
{
    CKyr_World* w = World(k);
    if (!w)
        return Res_Error;
    // The index is set in the player data before the entity is activated. Indices 0 and 1 here and
    // in OnAc2 are also the positions of carpet_a and carpet_b in GetPlayerHouseNames.
    w->GetPlayerData()->SetPlayerHouseIndex(0, 1);
    return _Activate(k, L"playerhouse\\carpet_a");
}

Result CGameConsole::OnAc2(SConsoleCall& k)
{
    CKyr_World* w = World(k);
    if (!w)
        return Res_Error;
    w->GetPlayerData()->SetPlayerHouseIndex(1, 1);
    return _Activate(k, L"playerhouse\\carpet_b");
}

Result CGameConsole::_Shortcut(SConsoleCall& k, const wchar_t* lpName)
{
    if (!k.g)
        return Res_Error;
    // The shortcut does not call _Activate itself but builds a console line and runs it as if it
    // had been typed: carpet_a becomes "/activate playerhouse\carpet_a". The string lives until
    // the nested command has returned.
    const std::wstring kLine = std::wstring(L"/activate playerhouse\\") + lpName;
    return k.g->ExecuteConsoleCommand(kLine.c_str());
}

// The name is pasted behind "On", so ActivateC1 defines OnActivateC1, and each such handler must
// also be declared in the class. The macro is removed again after the list.
#define KYR_SHORTCUT(name, entity)                                                                                     \
    Result CGameConsole::On##name(SConsoleCall& k) { return _Shortcut(k, entity); }
// The three chests have a shortcut here but no entry in GetPlayerHouseNames, so OnActivateall does
// not reach them. The other entities of this list appear in both places.
KYR_SHORTCUT(ActivateC1, L"carpet_a")
KYR_SHORTCUT(ActivateC2, L"carpet_b")
KYR_SHORTCUT(ActivateC3, L"carpet_c")
KYR_SHORTCUT(ActivateC4, L"carpet_d")
KYR_SHORTCUT(ActivateC5, L"carpet_e")
KYR_SHORTCUT(ActivateC6, L"carpet_f")
KYR_SHORTCUT(ActivateL1, L"closet_a")
KYR_SHORTCUT(ActivateL2, L"closet_b")
KYR_SHORTCUT(ActivateL3, L"closet_c")
KYR_SHORTCUT(ActivateL4, L"closet_d")
KYR_SHORTCUT(ActivateL5, L"closet_e")
KYR_SHORTCUT(ActivateL6, L"closet_f")
KYR_SHORTCUT(ActivateT1, L"table_a")
KYR_SHORTCUT(ActivateH1, L"chest_a")
KYR_SHORTCUT(ActivateH2, L"chest_b")
KYR_SHORTCUT(ActivateH3, L"chest_c")
KYR_SHORTCUT(ActivateW1, L"weapons_a")
KYR_SHORTCUT(ActivateW2, L"weapons_b")
KYR_SHORTCUT(ActivateW3, L"weapons_c")
KYR_SHORTCUT(ActivateW4, L"weapons_d")
#undef KYR_SHORTCUT

const wchar_t* const* CGameConsole::GetPlayerHouseNames()
{
    // The array holds 48 names and its size comes from NumPlayerHouseNames, so the two must change
    // together. Too many names would not compile; too few would leave null pointers at the end,
    // which _Shortcut would then append to a string. Being static, the array stays valid for
    // callers.
    static const wchar_t* const kNames[NumPlayerHouseNames] = {
        L"carpet_a", L"carpet_b",    L"carpet_c", L"carpet_d",  L"carpet_e",  L"carpet_f",  L"carpet_g",  L"carpet_h",
        L"table_a",  L"table_b",     L"table_c",  L"weapons_a", L"weapons_b", L"weapons_c", L"weapons_d", L"closet_a",
        L"closet_b", L"closet_c",    L"closet_d", L"closet_e",  L"closet_f",  L"herb_a",    L"herb_b",    L"herb_c",
        L"bust_a",   L"swordfish_a", L"book_a",   L"book_b",    L"book_c",    L"book_d",    L"bed_a",     L"drums_a",
        L"drums_a1", L"drums_a2",    L"trophy_a", L"trophy_b",  L"trophy_c",  L"trophy_d",  L"trophy_e",  L"trophy_f",
        L"trophy_g", L"forge_a",     L"boxes_a",  L"bedroll_a", L"bedroll_b", L"archery_a", L"gong_a",    L"ship_a"};
    return kNames;
}

Result CGameConsole::OnActivateall(SConsoleCall& k)
{
    Result r = Res_Ok;
    // Each name is run as a command line of its own, and a failure does not stop the ones after
    // it. The returned result is that of the last name only.
    for (unsigned long i = 0; i < NumPlayerHouseNames; ++i)
        r = _Shortcut(k, GetPlayerHouseNames()[i]);
    return r;
}

Result CGameConsole::_LoadMap(SConsoleCall& k, const wchar_t* lpFolder)
{
    CKyrClient_Client* c = Client(k);
    // Res_Ok says that a client was there and the load was requested; what LoadMap itself returns
    // is not passed on.
    return c ? (c->LoadMap(lpFolder, 1), Res_Ok) : Res_Error;
}

Result CGameConsole::OnMapa(SConsoleCall& k) { return _LoadMap(k, L"maps\\kyr\\level_a"); }
Result CGameConsole::OnMapb(SConsoleCall& k) { return _LoadMap(k, L"maps\\kyr2\\level_a"); }
Result CGameConsole::OnMapc(SConsoleCall& k) { return _LoadMap(k, L"maps\\_temp\\level_c"); }
Result CGameConsole::OnMapd(SConsoleCall& k) { return _LoadMap(k, L"maps\\_temp\\level_d"); }
