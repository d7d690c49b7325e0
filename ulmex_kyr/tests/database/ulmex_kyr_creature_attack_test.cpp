// Creature attacks: the clamps of the attack's numbers, special attacks
// with their effects and chances, and attack visuals read field by field.
#include "ulmex_kyr_test_creatures.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using kyrtest::CCreatureFile;
using kyrtest::CCreatureGraph;

namespace
{
typedef std::unique_ptr<CDataBase_Creature> CreaturePtr;
typedef CDataBase_Creature::CAttack CAttack;

// No animation system is passed, as attacks are checked by their numbers and texts alone.
CreaturePtr Load(const CCreatureFile& kFile) { return CreaturePtr(kyrtest::LoadCreature(kFile)); }

// One "Creature Attack" filled by fnSet; the template that reads it.
CreaturePtr WithAttack(const std::function<void(CCreatureGraph&, unsigned long)>& fnSet)
{
    // fnSet gets the design graph and the id of the attack node, and adds arguments or further
    // nodes. It runs before the load and is not kept, so a lambda may capture its surroundings by
    // reference.
    CCreatureFile k;
    k.NamedCreature(L"x");
    unsigned long a = k.kDesign.Node(L"Creature Attack");
    fnSet(k.kDesign, a);
    return Load(k);
}
} // namespace

TEST(CreatureAttack, ClampsOfTheAttackNode)
{
    // One row of the table: a label for the failure trace, the arguments to set, and the check of
    // the attack that was read from them.
    struct SCase
    {
        const char* lpWhat;
        std::function<void(CCreatureGraph&, unsigned long)> fnSet;
        std::function<void(const CAttack&)> fnCheck;
    };
    // The rows probe both sides of each limit. Chance is held to 1 to 100 and cooldown time to 0
    // to 60000. Cooldowns 1 to 10 become kinds 17 to 26, that is the number plus 16, and the
    // neighbours 0 and 11 give -1 for no kind.
    const SCase kCases[] = {
        {"no arguments", [](CCreatureGraph&, unsigned long) {},
         [](const CAttack& a) {
             EXPECT_EQ(a.iMinDamage, 0);
             EXPECT_EQ(a.iMaxDamage, 0);
             EXPECT_EQ(a.fMinRange, 0.0f);
             // A missing radius does not leave a range of 0: the maximum has a floor of 3. A
             // missing chance likewise ends at its lower limit of 1.
             EXPECT_EQ(a.fMaxRange, 3.0f);
             EXPECT_EQ(a.iChance, 1);
             EXPECT_EQ(a.iCooldownKind, -1);
             EXPECT_EQ(a.fCooldownTime, 0.0f);
             EXPECT_EQ(a.kSpecialAttacks.GetNumItems(), 0u);
         }},
        {"radius max 1, min 0: maximum 3",
         [](CCreatureGraph& g, unsigned long n) { g.Float(n, L"radius_min", 0).Float(n, L"radius_max", 1); },
         [](const CAttack& a) { EXPECT_EQ(a.fMaxRange, 3.0f); }},
        {"radius min 5, max 4: both 5",
         [](CCreatureGraph& g, unsigned long n) { g.Float(n, L"radius_min", 5).Float(n, L"radius_max", 4); },
         [](const CAttack& a) {
             // The minimum is kept and the maximum is lifted to it, so 4 becomes 5. The floor of 3
             // plays no part here.
             EXPECT_EQ(a.fMinRange, 5.0f);
             EXPECT_EQ(a.fMaxRange, 5.0f);
         }},
        {"negative radius min", [](CCreatureGraph& g, unsigned long n) { g.Float(n, L"radius_min", -2); },
         [](const CAttack& a) { EXPECT_EQ(a.fMinRange, 0.0f); }},
        {"damage -3 and -1",
         [](CCreatureGraph& g, unsigned long n) { g.Int(n, L"min_damage", -3).Int(n, L"max_damage", -1); },
         [](const CAttack& a) {
             // Negative damage is cut to 0 at both ends. When only the order is wrong, as with 9
             // and 4 in the next row, the maximum rises to the minimum.
             EXPECT_EQ(a.iMinDamage, 0);
             EXPECT_EQ(a.iMaxDamage, 0);
         }},
        {"damage 9 and 4: maximum 9",
         [](CCreatureGraph& g, unsigned long n) { g.Int(n, L"min_damage", 9).Int(n, L"max_damage", 4); },
         [](const CAttack& a) { EXPECT_EQ(a.iMaxDamage, 9); }},
        {"chance 0", [](CCreatureGraph& g, unsigned long n) { g.Int(n, L"chance", 0); },
         [](const CAttack& a) { EXPECT_EQ(a.iChance, 1); }},
        {"chance 150", [](CCreatureGraph& g, unsigned long n) { g.Int(n, L"chance", 150); },
         [](const CAttack& a) { EXPECT_EQ(a.iChance, 100); }},
        {"chance 55", [](CCreatureGraph& g, unsigned long n) { g.Int(n, L"chance", 55); },
         [](const CAttack& a) { EXPECT_EQ(a.iChance, 55); }},
        {"cooldown 0", [](CCreatureGraph& g, unsigned long n) { g.Int(n, L"cooldown", 0); },
         [](const CAttack& a) { EXPECT_EQ(a.iCooldownKind, -1); }},
        {"cooldown 1", [](CCreatureGraph& g, unsigned long n) { g.Int(n, L"cooldown", 1); },
         [](const CAttack& a) { EXPECT_EQ(a.iCooldownKind, 17); }},
        {"cooldown 10", [](CCreatureGraph& g, unsigned long n) { g.Int(n, L"cooldown", 10); },
         [](const CAttack& a) { EXPECT_EQ(a.iCooldownKind, 26); }},
        {"cooldown 11", [](CCreatureGraph& g, unsigned long n) { g.Int(n, L"cooldown", 11); },
         [](const CAttack& a) { EXPECT_EQ(a.iCooldownKind, -1); }},
        {"cooldown time 70000", [](CCreatureGraph& g, unsigned long n) { g.Float(n, L"cooldown_time", 70000); },
         [](const CAttack& a) { EXPECT_EQ(a.fCooldownTime, 60000.0f); }},
        {"cooldown time -5", [](CCreatureGraph& g, unsigned long n) { g.Float(n, L"cooldown_time", -5); },
         [](const CAttack& a) { EXPECT_EQ(a.fCooldownTime, 0.0f); }},
        {"timeout and faith below 0",
         [](CCreatureGraph& g, unsigned long n) { g.Float(n, L"timeout", -1).Int(n, L"require_faith", -8); },
         [](const CAttack& a) {
             // The argument require_faith ends up in iManaCost, and like the timeout it does not
             // go below 0.
             EXPECT_EQ(a.fTimeout, 0.0f);
             EXPECT_EQ(a.iManaCost, 0);
         }},
        {"plain values",
         [](CCreatureGraph& g, unsigned long n) {
             // Values inside their limits must come through unchanged.
             g.Float(n, L"timeout", 1.5f).Int(n, L"require_faith", 7).Bool(n, L"ranged", 1).Int(n, L"target", 2);
             g.Int(n, L"condition_1", 4).Int(n, L"condition_2", -1).Int(n, L"condition_3", 9);
         },
         [](const CAttack& a) {
             EXPECT_EQ(a.fTimeout, 1.5f);
             EXPECT_EQ(a.iManaCost, 7);
             EXPECT_EQ(a.bRanged, 1);
             EXPECT_EQ(a.iTarget, 2);
             EXPECT_EQ(a.iConditions[0], 4);
             // Conditions are not clamped like the numbers above: -1 stays -1.
             EXPECT_EQ(a.iConditions[1], -1);
             EXPECT_EQ(a.iConditions[2], 9);
         }},
    };
    for (const SCase& kCase : kCases)
    {
        SCOPED_TRACE(kCase.lpWhat);
        // Each row gets a template of its own, so no value can carry over from the row before.
        CreaturePtr lpCreature = WithAttack(kCase.fnSet);
        // GetAttack(0) is dereferenced next, so the attack must exist first.
        ASSERT_EQ(lpCreature->GetNumAttacks(), 1u);
        kCase.fnCheck(*lpCreature->GetAttack(0));
    }
}

TEST(CreatureAttack, SpecialAttacksWithTheirEffectsAndChances)
{
    CreaturePtr lpCreature = WithAttack([](CCreatureGraph& g, unsigned long a) {
        // w is an effect node that is later linked where a special attack belongs, to show that
        // the reader checks the type of the node behind a link.
        unsigned long s0 = g.Node(L"Special Attack"), s1 = g.Node(L"Special Attack"), w = g.Node(L"Attack Effect");
        g.Text(s0, L"attack_name", L"bite").Int(s0, L"attack_icon", 12).Float(s0, L"duration", 4.0f);
        // Chance 0 tests the lower limit for special attacks, and the 150 of s1 tests the upper
        // one. The two flags are set together to see them combined in one field.
        g.Int(s0, L"chance", 0).Bool(s0, L"flag_affectsgroup", 1).Bool(s0, L"flag_affectsradius", 1);
        g.Int(s0, L"affects_group", 3).Float(s0, L"affects_radius", 7.5f);
        g.Int(s1, L"chance", 150).Float(s1, L"affects_radius", 500.0f);
        unsigned long e0 = g.Node(L"Attack Effect"), e1 = g.Node(L"Attack Effect");
        g.Int(e0, L"effect_type", 7).Int(e0, L"param", 3).Int(e0, L"damage_type", 4);
        // Effect type 0 and a negative parameter are valid input, and both have to arrive
        // unchanged.
        g.Int(e1, L"effect_type", 0).Int(e1, L"param", -6).Int(e1, L"damage_type", 1);
        // The effects sit on links 0 and 3 with a gap between them. They must be stored without
        // the gap, in sub-effects 0 and 1.
        g.Link(s0, 0, e0).Link(s0, 3, e1);
        // Link 1 leads to an effect node, not a special attack: passed over.
        g.Link(a, 0, s0).Link(a, 1, w).Link(a, 4, s1);
    });
    const CAttack& a = *lpCreature->GetAttack(0);
    // Three links were set, but the one to the effect node is skipped. The attacks on links 0 and
    // 4 close up to indices 0 and 1.
    ASSERT_EQ(a.kSpecialAttacks.GetNumItems(), 2u);
    const CDataBase_Effect& s = *a.kSpecialAttacks[0];
    EXPECT_STREQ(s.szName, L"bite");
    EXPECT_EQ(s.iIcon, 12);
    // The one duration fills both the running time and the full time, so the effect starts with
    // all of its time left.
    EXPECT_EQ(s.fTime, 4.0f);
    EXPECT_EQ(s.fFullTime, 4.0f);
    EXPECT_EQ(s.dwFlags, 3u);
    EXPECT_EQ(s.dwAIGroup, 3u);
    EXPECT_EQ(s.fRadius, 7.5f);
    EXPECT_EQ(s.kSubEffects[0].dwType, 7u);
    EXPECT_EQ(s.kSubEffects[0].iParameter, 3);
    // The parameter is stored twice as well, as the base value and as the current one.
    EXPECT_EQ(s.kSubEffects[0].iCurrentParameter, 3);
    EXPECT_EQ(s.kSubEffects[0].iParameterEx, 4);
    EXPECT_EQ(s.kSubEffects[1].dwType, 0u);
    EXPECT_EQ(s.kSubEffects[1].iParameter, -6);
    EXPECT_EQ(s.kSubEffects[1].iParameterEx, 1);
    // The slot after the last effect has to carry the NoSubEffect mark, because type 0 is taken by
    // a real effect in the slot before.
    EXPECT_EQ(s.kSubEffects[2].dwType, static_cast<unsigned long>(CDataBase_Effect::NoSubEffect));
    // The chances are kept beside the special attacks under the same index, so both lists have to
    // skip the wrong node alike.
    EXPECT_EQ(a.iSpecialAttackChances[0], 1);
    EXPECT_EQ(a.iSpecialAttackChances[1], 100);
    // The radius of 500 is cut to 100, while the 7.5 of the first attack is inside the limit and
    // stays.
    EXPECT_EQ(a.kSpecialAttacks[1]->fRadius, 100.0f);
    // Neither special attack has a visuals node on link 5, so the list stays empty and gets no
    // blank record.
    EXPECT_EQ(a.kVisuals.GetNumItems(), 0u);
}

TEST(CreatureAttack, AttackVisualsFieldByField)
{
    CreaturePtr lpCreature = WithAttack([](CCreatureGraph& g, unsigned long a) {
        unsigned long s = g.Node(L"Special Attack"), v = g.Node(L"Attack Visuals");
        // The visuals node hangs on link 5 of the special attack, but its record is found in the
        // list of the attack itself.
        g.Link(a, 0, s).Link(s, 5, v);
        const wchar_t* kTexts[] = {
            L"hands",  L"casting", L"casting_animation", L"missile",       L"decals", L"ward", L"target_animation",
            L"target", L"spawn",   L"spawn_animation",   L"spawn_creature"};
        // Each text is its own argument name with a prefix, so two swapped fields would show up as
        // a wrong string.
        for (const wchar_t* t : kTexts)
            g.Text(v, t, (std::wstring(L"v_") + t).c_str());
        g.Int(v, L"spawn_min", 2).Int(v, L"spawn_max", 5);
        unsigned long d0 = g.Node(L"Decals"), d1 = g.Node(L"Decals");
        g.Int(d0, L"min_decals", 1)
            .Int(d0, L"max_decals", 3)
            .Float(d0, L"min_radius", 0.5f)
            .Float(d0, L"max_radius", 2);
        // Further decals follow on link 0 of the one before, and the first hangs on link 0 of the
        // visuals. Explosions are chained in the same way from link 2.
        g.Int(d1, L"min_decals", 4).Link(d0, 0, d1).Link(v, 0, d0);
        unsigned long m = g.Node(L"Missile");
        g.Float(m, L"offset_x", 1).Float(m, L"offset_y", 2).Float(m, L"offset_z", 3).Float(m, L"creation_delay", 0.25f);
        // A maneuverability of 90 is expected back as 1.5, so the reader divides it by 60. The
        // other missile numbers are stored as given.
        g.Float(m, L"life", 4).Float(m, L"maneuverability", 90).Float(m, L"speed", 14).Float(m, L"camera_shake", 0.5f);
        g.Link(v, 1, m);
        unsigned long x0 = g.Node(L"Explosion"), x1 = g.Node(L"Explosion");
        g.Int(x0, L"type", 3).Int(x0, L"num_sprites_min", 4).Int(x0, L"num_sprites_max", 9);
        // Life is kept as a minimum and a range and not as two ends: 0.4 to 0.9 becomes 0.4 with a
        // range of 0.5.
        g.Float(x0, L"size_min", 0.5f).Float(x0, L"size_max", 1.5f).Float(x0, L"life_min", 0.4f);
        g.Float(x0, L"life_max", 0.9f).Float(x0, L"vert_offset_min", -1).Float(x0, L"vert_offset_max", 1);
        g.Float(x1, L"life_min", 2).Float(x1, L"life_max", 1); // a life range of 0
        g.Link(x0, 0, x1).Link(v, 2, x0);
        unsigned long w0 = g.Node(L"Shockwave"), w1 = g.Node(L"Shockwave");
        // The wave maximum of 2 lies below the minimum of 3 on purpose, as does the maximum time
        // of 0.25 below 0.5.
        g.Int(w0, L"type", 2).Int(w0, L"num_waves_min", 3).Int(w0, L"num_waves_max", 2).Float(w0, L"min_radius", 1);
        g.Float(w0, L"max_radius", 6).Float(w0, L"time_min", 0.5f).Float(w0, L"time_max", 0.25f);
        g.Float(w0, L"vert_offset_min", 0.1f).Float(w0, L"vert_offset_max", 0.2f);
        g.Int(w1, L"type", 5).Int(w1, L"num_waves_min", 1).Int(w1, L"num_waves_max", 6);
        // Two shockwaves on two links, not a chain: link 3 fills the target's list and link 4 the
        // caster's.
        g.Link(v, 3, w0).Link(v, 4, w1);
        unsigned long o1 = g.Node(L"Sound"), o2 = g.Node(L"Sound");
        // No such sound is loaded here, yet the name and the ranges have to be kept in the record.
        g.Text(o1, L"filename", L"sounds\\missing_a.wav").Int(o1, L"frequency_min", 20000);
        g.Int(o1, L"frequency_max", 24000).Float(o1, L"volume_min", 0.5f).Float(o1, L"volume_max", 0.75f);
        g.Text(o2, L"filename", L"sounds\\missing_b.wav");
        g.Link(v, 5, o1).Link(v, 6, o2);
    });
    const CAttack& a = *lpCreature->GetAttack(0);
    ASSERT_EQ(a.kVisuals.GetNumItems(), 1u);
    const CDataBase_Creature::CAttackVisuals& v = *a.kVisuals[0];
    const wchar_t* kExpected[] = {L"v_hands",
                                  L"v_casting",
                                  L"v_casting_animation",
                                  L"v_missile",
                                  L"v_decals",
                                  L"v_ward",
                                  L"v_target_animation",
                                  L"v_target",
                                  L"v_spawn",
                                  L"v_spawn_animation",
                                  L"v_spawn_creature"};
    // kExpected has to follow the order of the text indices in CAttackVisuals and must have an
    // entry for each of them.
    for (int i = 0; i < CDataBase_Creature::CAttackVisuals::NumTexts; ++i)
        EXPECT_STREQ(v.szTexts[i], kExpected[i]);
    EXPECT_EQ(v.iSpawnMin, 2);
    EXPECT_EQ(v.iSpawnMax, 5);
    ASSERT_EQ(v.kDecals.GetNumItems(), 2u);
    EXPECT_EQ(v.kDecals[0]->iMinDecals, 1);
    EXPECT_EQ(v.kDecals[0]->iMaxDecals, 3);
    EXPECT_EQ(v.kDecals[0]->fMinRadius, 0.5f);
    EXPECT_EQ(v.kDecals[0]->fMaxRadius, 2.0f);
    // The second decal is checked by its own minimum of 4, which shows that the chain is stored in
    // link order.
    EXPECT_EQ(v.kDecals[1]->iMinDecals, 4);
    EXPECT_EQ(v.kMissile.kOffset.x, 1.0f);
    EXPECT_EQ(v.kMissile.kOffset.y, 2.0f);
    EXPECT_EQ(v.kMissile.kOffset.z, 3.0f);
    EXPECT_EQ(v.kMissile.fCreationDelay, 0.25f);
    EXPECT_EQ(v.kMissile.fLife, 4.0f);
    EXPECT_FLOAT_EQ(v.kMissile.fManeuverability, 1.5f);
    EXPECT_EQ(v.kMissile.fSpeed, 14.0f);
    EXPECT_EQ(v.kMissile.fCameraShake, 0.5f);
    ASSERT_EQ(v.kExplosions.GetNumItems(), 2u);
    const CDataBase_Creature::CExplosionData& x = *v.kExplosions[0];
    EXPECT_EQ(x.wType, 3);
    EXPECT_EQ(x.wSpritesMin, 4);
    EXPECT_EQ(x.wSpritesMax, 9);
    EXPECT_EQ(x.fSizeMin, 0.5f);
    EXPECT_EQ(x.fSizeMax, 1.5f);
    EXPECT_EQ(x.fLifeMin, 0.4f);
    EXPECT_FLOAT_EQ(x.fLifeRange, 0.5f);
    // No argument of the node feeds this field, so it has to be 0 and not whatever was in memory.
    EXPECT_EQ(x.fReserved, 0.0f);
    EXPECT_EQ(x.fVertOffsetMin, -1.0f);
    EXPECT_EQ(x.fVertOffsetMax, 1.0f);
    // From 2 to 1 would be a range of -1, which is held at 0.
    EXPECT_EQ(v.kExplosions[1]->fLifeRange, 0.0f);
    // The sizes are asserted before index 0 is used, since a failed EXPECT would go on and read
    // past an empty list.
    ASSERT_EQ(v.kShockWavesTarget.GetNumItems(), 1u);
    ASSERT_EQ(v.kShockWavesCaster.GetNumItems(), 1u);
    const CDataBase_Creature::CShockWaveData& w = *v.kShockWavesTarget[0];
    EXPECT_EQ(w.wType, 2);
    EXPECT_EQ(w.wWavesMin, 3);
    // A maximum below the minimum becomes the minimum plus one: 3 and 2 give 4. The caster's wave
    // with 1 and 6 keeps its 6.
    EXPECT_EQ(w.wWavesMax, 4);
    EXPECT_EQ(w.fRadiusMin, 1.0f);
    EXPECT_EQ(w.fRadiusMax, 6.0f);
    EXPECT_EQ(w.fTimeMin, 0.5f);
    // The reversed times give a range of 0, not -0.25. Wave counts and times thus mend a wrong
    // order differently.
    EXPECT_EQ(w.fTimeRange, 0.0f);
    EXPECT_FLOAT_EQ(w.fVertOffsetMin, 0.1f);
    EXPECT_FLOAT_EQ(w.fVertOffsetMax, 0.2f);
    EXPECT_EQ(v.kShockWavesCaster[0]->wType, 5);
    EXPECT_EQ(v.kShockWavesCaster[0]->wWavesMax, 6);
    EXPECT_STREQ(v.kSound1.szFileName, L"sounds\\missing_a.wav");
    EXPECT_EQ(v.kSound1.dwFrequencyMin, 20000u);
    EXPECT_EQ(v.kSound1.dwFrequencyMax, 24000u);
    EXPECT_EQ(v.kSound1.fVolumeMin, 0.5f);
    EXPECT_EQ(v.kSound1.fVolumeMax, 0.75f);
    EXPECT_FALSE(v.kSound1.IsLoaded()); // no audio system
    EXPECT_STREQ(v.kSound2.szFileName, L"sounds\\missing_b.wav");
    EXPECT_EQ(v.kSound2.dwFrequencyMin, 0u); // reset to 44100, then read: missing is 0
    // Copies of the template copy the visuals.
    std::unique_ptr<CDataBase_Creature> lpCopy(new CDataBase_Creature(*lpCreature));
    const CDataBase_Creature::CAttackVisuals& c = *lpCopy->GetAttack(0)->kVisuals[0];
    // The copy owns a record of its own. With a shared pointer, both templates would delete the
    // same visuals.
    EXPECT_NE(&c, &v);
    EXPECT_STREQ(c.szTexts[CDataBase_Creature::CAttackVisuals::Text_SpawnCreature], L"v_spawn_creature");
    // The nested lists have to be copied too, and with the corrected values, so the wave maximum
    // is 4 and not the 2 of the file.
    EXPECT_EQ(c.kShockWavesTarget[0]->wWavesMax, 4);
    EXPECT_EQ(c.kExplosions.GetNumItems(), 2u);
    EXPECT_STREQ(c.kSound1.szFileName, L"sounds\\missing_a.wav");
}

TEST(CreatureAttack, SpawnTextsOnlyWhenPresentAndChainsThatLoop)
{
    CreaturePtr lpCreature = WithAttack([](CCreatureGraph& g, unsigned long a) {
        unsigned long s = g.Node(L"Special Attack"), v = g.Node(L"Attack Visuals");
        g.Link(a, 0, s).Link(s, 5, v);
        // Only this text is set, so the other texts and the spawn numbers show what a record holds
        // when its arguments are missing.
        g.Text(v, L"hands", L"h");
        unsigned long x0 = g.Node(L"Explosion"), x1 = g.Node(L"Explosion");
        g.Link(x0, 0, x1).Link(x1, 0, x0).Link(v, 2, x0); // a loop of two
        unsigned long d = g.Node(L"Decals");
        g.Link(d, 0, d).Link(v, 0, d); // a node linked to itself
        unsigned long w = g.Node(L"Shockwave");
        g.Link(w, 0, 999).Link(v, 3, w); // a link past the graph
    });
    const CDataBase_Creature::CAttackVisuals& v = *lpCreature->GetAttack(0)->kVisuals[0];
    EXPECT_STREQ(v.szTexts[0], L"h");
    EXPECT_STREQ(v.szTexts[CDataBase_Creature::CAttackVisuals::Text_Spawn], L"");
    EXPECT_EQ(v.iSpawnMin, 0);
    // Each explosion of the loop is taken once: x0, then x1, and the link back to x0 ends the
    // chain.
    EXPECT_EQ(v.kExplosions.GetNumItems(), 2u);
    EXPECT_EQ(v.kDecals.GetNumItems(), 1u);
    // The wave with the bad link is itself kept. Only the step to node 999 is refused, which ends
    // the chain.
    EXPECT_EQ(v.kShockWavesTarget.GetNumItems(), 1u);
    EXPECT_EQ(v.kSound1.dwFrequencyMin, 44100u); // no sound node: the reset values
    EXPECT_EQ(v.kSound1.fVolumeMax, 1.0f);
}

// Templates and visuals records reuse the storage of deleted ones: a record
// made in reused memory holds only what its own file says.
TEST(CreatureAttack, ReusedStorageStartsFresh)
{
    // Builds an old record with spawn values, or with a null lpSpawn a new one without them. The
    // inner lambda captures lpSpawn by reference, which holds because WithAttack calls it before
    // returning.
    auto WithVisuals = [](const wchar_t* lpSpawn) {
        return WithAttack([&](CCreatureGraph& g, unsigned long a) {
            unsigned long s = g.Node(L"Special Attack"), v = g.Node(L"Attack Visuals");
            g.Text(v, L"hands", lpSpawn ? L"entities\\old.entity" : L"entities\\new.entity");
            // All three spawn arguments are left out together, so in the second template nothing
            // overwrites what the first one left in these fields.
            if (lpSpawn)
                g.Text(v, L"spawn", lpSpawn).Int(v, L"spawn_min", 2).Int(v, L"spawn_max", 5);
            g.Link(a, 0, s).Link(s, 5, v);
        });
    };
    CreaturePtr lpOld = WithVisuals(L"entities\\spawned.entity");
    ASSERT_TRUE(lpOld && lpOld->GetNumAttacks() == 1 && lpOld->GetAttack(0)->kVisuals.GetNumItems() == 1);
    // The addresses are kept for comparison only. After the reset they point to freed storage and
    // must not be read through.
    const void* lpOldTemplate = lpOld.get();
    const void* lpOldVisuals = lpOld->GetAttack(0)->kVisuals[0];
    // The old template has to be gone before the new one is built, otherwise its storage could not
    // be handed out again.
    lpOld.reset();
    CreaturePtr lpNew = WithVisuals(nullptr);
    ASSERT_TRUE(lpNew && lpNew->GetNumAttacks() == 1 && lpNew->GetAttack(0)->kVisuals.GetNumItems() == 1);
    const CDataBase_Creature::CAttackVisuals& k = *lpNew->GetAttack(0)->kVisuals[0];
    // Both address checks prove that the storage really was reused. Without that, the empty fields
    // below would say nothing about old values being cleared.
    EXPECT_EQ(lpOldTemplate, static_cast<const void*>(lpNew.get()));
    EXPECT_EQ(lpOldVisuals, static_cast<const void*>(&k));
    EXPECT_STREQ(L"entities\\new.entity", k.szTexts[CDataBase_Creature::CAttackVisuals::Text_Hands]);
    // The old record had a spawn text and the numbers 2 and 5 in this very memory, so an empty
    // text and two zeros show that they were reset.
    EXPECT_STREQ(L"", k.szTexts[CDataBase_Creature::CAttackVisuals::Text_Spawn]);
    EXPECT_EQ(0, k.iSpawnMin);
    EXPECT_EQ(0, k.iSpawnMax);
}
