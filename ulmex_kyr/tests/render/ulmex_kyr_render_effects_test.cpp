// The short-lived effect records: copies and their material references, the
// life rules (ageing, progress, fade, the stagger of a group) and the
// nearest-light list.
#include "ulmex_kyr_render_effects.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace
{
// A material manager that loads nothing: its handles only count.
class CCountingMaterials : public TResourceManager<CGraphics_Material>
{
public:
    // Success is reported without reading the parser or filling the material, so the paths used
    // with this manager need not name real files.
    Result InitializeObject(CGraphics_Material*, CFile_Parser*, unsigned long) override { return Res_Ok; }
};

// An empty reference counts as 0. The count includes k itself, so a material held by nobody else
// reads 1.
unsigned long Refs(const CKyr_EffectMaterialRef& k) { return k.GetHandle() ? k.GetHandle()->GetRefCount() : 0; }

SShockwave Shockwave(float fLife, float fDuration)
{
    SShockwave s;
    s.fLife = fLife;
    s.fDuration = fDuration;
    return s;
}

// x serves as a label: tests read it back from kPosition to tell which explosion is which after
// others have been deleted.
SExplosion Explosion(float fLife, float fDuration, float x = 0.0f)
{
    SExplosion e;
    e.kPosition = CMath_Vector3(x, 0.0f, 0.0f);
    e.fLife = fLife;
    e.fDuration = fDuration;
    return e;
}

// The tag is spread over nine floats, each one higher than the last, so a copy that misses or
// swaps a field shows. Tag 40, for example, gives a radius of 44 and attenuation values from 45 to
// 48.
SLight Light(float x, float fTag)
{
    SLight l{};
    l.kPosition = CMath_Vector3(x, 0.0f, 0.0f);
    l.kColor = CMath_Color(fTag, fTag + 1, fTag + 2, fTag + 3);
    l.fRadius = fTag + 4;
    l.kAttenuation = CMath_Vector4(fTag + 5, fTag + 6, fTag + 7, fTag + 8);
    return l;
}

// The values keep the list's own order, so comparing them checks the slots as well as the
// contents.
std::vector<float> Xs(const TArray<SLight>& k)
{
    std::vector<float> v;
    for (unsigned long i = 0; i < k.GetNumItems(); ++i)
        v.push_back(k.Get(i)->kPosition.x);
    return v;
}
} // namespace

TEST(EffectRecords, ShockwaveAndExplosionCopiesCountTheirMaterial)
{
    // Declared before the references so that it is destroyed after them.
    CCountingMaterials kMaterials;
    CKyr_EffectMaterialRef kA, kB;
    ASSERT_EQ(kMaterials.CreateResourceHandle(kA, L"materials\\a.material"), Res_Ok);
    ASSERT_EQ(kMaterials.CreateResourceHandle(kB, L"materials\\b.material"), Res_Ok);
    SShockwave s;
    s.kMaterial = kA;
    s.kUnused[3] = CMath_Vector4(1, 2, 3, 4);
    {
        // The three references are kA itself, s and this copy.
        SShockwave kCopy(s);
        EXPECT_EQ(Refs(kA), 3u) << "the copy takes a reference";
        EXPECT_EQ(kCopy.kUnused[3].w, 4.0f) << "unused vectors travel with the record";
        // Both names mean one object, so the assignment below is to itself and must leave the
        // count at 3.
        SShockwave& kSame = kCopy;
        kCopy = kSame;
        EXPECT_EQ(Refs(kA), 3u) << "self-assignment keeps the handle";
        kCopy.kMaterial = kB;
        EXPECT_EQ(Refs(kA), 2u) << "assignment releases the old one";
        EXPECT_EQ(Refs(kB), 2u);
    }
    // The copy died at the end of the block and gave back its reference, leaving kB alone.
    EXPECT_EQ(Refs(kB), 1u);
    SExplosion e;
    e.kMaterial = kB;
    SExplosion kOther;
    kOther.kMaterial = kA;
    // Before this line kA is held three times and kB twice. The assignment moves one reference
    // across, so the counts become 2 and 3.
    kOther = e;
    EXPECT_EQ(Refs(kA), 2u);
    EXPECT_EQ(Refs(kB), 3u);
}

TEST(EffectRecords, DecalsAndLightsCopyTheirWords)
{
    // The exact sizes rule out padding, so the memcmp calls below compare fields and nothing else.
    // A decal is 1 + 3 + 3 + 1 + 1 words, a light 3 + 4 + 1 + 4 floats.
    static_assert(sizeof(SDecal) == 9 * 4, "nine 32-bit fields");
    static_assert(sizeof(SLight) == 12 * 4, "twelve floats");
    SDecal d{17, CMath_Vector3(1, 2, 3), CMath_Vector3(4, 5, 6), 7.0f, 8.0f};
    SDecal kCopy = d;
    EXPECT_EQ(std::memcmp(&kCopy, &d, sizeof(d)), 0);
    SLight l = Light(1.0f, 10.0f), kLight;
    // The light goes through assignment, while the decal above goes through copy construction.
    kLight = l;
    EXPECT_EQ(std::memcmp(&kLight, &l, sizeof(l)), 0);
}

TEST(EffectLife, ProgressFadeAndTheZeroDuration)
{
    struct SCase
    {
        float fLife, fDuration, t, f;
        int bDrawn;
    };
    const float kNaN = std::numeric_limits<float>::quiet_NaN();
    // Each row gives life and duration, then the expected progress, fade and drawable flag. With
    // life 1.4 and duration 1, progress is 1 - 1.4 = -0.4, but the fade stops at 1. A duration
    // that is zero, negative or NaN counts as finished: progress 1, fade 0. An item is drawable
    // once its life is no longer above its duration, which is why 0 of 0 is drawn and 0.1 of 0 is
    // not.
    const SCase kCases[] = {
        {0.5f, 0.5f, 0.0f, 1.0f, 1},  // a fresh shockwave: drawn at once, full fade
        {0.25f, 0.5f, 0.5f, 0.5f, 1}, // half-way
        {1.4f, 1.0f, -0.4f, 1.0f, 0}, // staggered: exists, not drawn yet
        {0.1f, 0.0f, 1.0f, 0.0f, 0},  // duration 0: no division by zero
        {0.0f, 0.0f, 1.0f, 0.0f, 1},  {0.1f, -2.0f, 1.0f, 0.0f, 0}, {0.1f, kNaN, 1.0f, 0.0f, 0},
    };
    for (const SCase& c : kCases)
    {
        EXPECT_FLOAT_EQ(Kyr_GetEffectProgress(c.fLife, c.fDuration), c.t) << c.fLife << " " << c.fDuration;
        EXPECT_FLOAT_EQ(Kyr_GetEffectFade(c.fLife, c.fDuration), c.f) << c.fLife << " " << c.fDuration;
        EXPECT_EQ(Kyr_IsEffectDrawable(c.fLife, c.fDuration), c.bDrawn) << c.fLife << " " << c.fDuration;
    }
}

TEST(EffectLife, AShockwaveFadesFromOneToZeroAndIsGoneAfterItsDuration)
{
    TPArray<SDecal> kDecals;
    TPArray<SShockwave> kShockwaves;
    TArray<SExplosion> kExplosions;
    *kShockwaves.Add() = Shockwave(0.5f, 0.5f);
    // The fade never exceeds 1, so starting from 2 lets the first comparison pass.
    float fLast = 2.0f, fElapsed = 0.0f;
    int dSteps = 0;
    // The step limit ends the loop should ageing fail to delete the shockwave.
    while (kShockwaves.GetNumItems() && dSteps < 100)
    {
        // The pointer is fetched anew in each round because the ageing call may delete the item it
        // points to.
        const SShockwave* s = kShockwaves.Get(0);
        ASSERT_EQ(Kyr_IsEffectDrawable(s->fLife, s->fDuration), 1);
        const float f = Kyr_GetEffectFade(s->fLife, s->fDuration);
        EXPECT_LT(f, fLast);
        fLast = f;
        Kyr_AgeEffects(kDecals, kShockwaves, kExplosions, 0.016f);
        fElapsed += 0.016f;
        ++dSteps;
    }
    // After 31 steps 0.5 - 0.496 = 0.004 s is left, and the 32nd step uses it up. The last fade
    // seen is about 0.004 / 0.5 = 0.008.
    EXPECT_EQ(dSteps, 32) << "0.5 s of 0.016-s steps";
    EXPECT_NEAR(fElapsed, 0.5f, 0.016f);
    EXPECT_LT(fLast, 0.04f);
}

TEST(EffectLife, StaggeredExplosionsAppearAtIntervalsAndKeepTheirOrder)
{
    CCountingMaterials kMaterials;
    CKyr_EffectMaterialRef kMaterial;
    ASSERT_EQ(kMaterials.CreateResourceHandle(kMaterial, L"materials\\e.material"), Res_Ok);
    TPArray<SDecal> kDecals;
    TPArray<SShockwave> kShockwaves;
    TArray<SExplosion> kExplosions;
    // The lives are 1.0, 1.2 and 1.4 with a duration of 1. An explosion appears when its life has
    // dropped to 1, which takes 0, 20 and 40 steps of 0.01 s.
    for (int k = 0; k < 3; ++k)
    {
        *kExplosions.Add() = Explosion(1.0f + 0.2f * k, 1.0f, static_cast<float>(k));
        kExplosions.Get(k)->kMaterial = kMaterial;
    }
    std::vector<int> kFirstDrawn(3, -1);
    for (int dStep = 0; dStep < 200 && kExplosions.GetNumItems(); ++dStep)
    {
        for (unsigned long i = 0; i < kExplosions.GetNumItems(); ++i)
        {
            const SExplosion* e = kExplosions.Get(i);
            // The list index shifts when an earlier explosion is deleted, so the explosion is
            // identified by its x.
            const int k = static_cast<int>(e->kPosition.x);
            if (kFirstDrawn[k] < 0 && Kyr_IsEffectDrawable(e->fLife, e->fDuration))
                kFirstDrawn[k] = dStep;
            // The first item has no predecessor, and i - 1 would wrap round because i is unsigned.
            if (i)
            {
                EXPECT_LT(kExplosions.Get(i - 1)->kPosition.x, e->kPosition.x) << "order kept";
            }
        }
        Kyr_AgeEffects(kDecals, kShockwaves, kExplosions, 0.01f);
    }
    EXPECT_EQ(kExplosions.GetNumItems(), 0u);
    EXPECT_EQ(kFirstDrawn[0], 0);
    // One step of slack covers the rounding that builds up over repeated subtractions.
    EXPECT_NEAR(kFirstDrawn[1], 20, 1);
    EXPECT_NEAR(kFirstDrawn[2], 40, 1);
    EXPECT_EQ(Refs(kMaterial), 1u) << "deleted explosions let go of their material";
}

TEST(EffectLife, ADeleteInTheMiddleKeepsTheOthersInOrder)
{
    TPArray<SDecal> kDecals;
    TPArray<SShockwave> kShockwaves;
    TArray<SExplosion> kExplosions;
    // Only the second item has less life than the step of 0.1 s, so one call deletes it and leaves
    // the rest.
    const float kLives[4] = {1.0f, 0.05f, 1.0f, 1.0f};
    for (int i = 0; i < 4; ++i)
    {
        *kShockwaves.Add() = Shockwave(kLives[i], 1.0f);
        // Each kind of record carries its index in a field that ageing leaves alone: the start
        // radius, the x position or the texture number.
        kShockwaves.Get(i)->fStartRadius = static_cast<float>(i);
        *kExplosions.Add() = Explosion(kLives[i], 1.0f, static_cast<float>(i));
        SDecal* d = kDecals.Add();
        d->fLife = kLives[i];
        d->dwTexture = i;
    }
    Kyr_AgeEffects(kDecals, kShockwaves, kExplosions, 0.1f);
    ASSERT_EQ(kShockwaves.GetNumItems(), 3u);
    ASSERT_EQ(kExplosions.GetNumItems(), 3u);
    ASSERT_EQ(kDecals.GetNumItems(), 3u);
    // Filling the gap with the last item would give 0, 3, 2. The expected order demands that later
    // items move down instead.
    const float kLeft[3] = {0, 2, 3};
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(kShockwaves.Get(i)->fStartRadius, kLeft[i]);
        EXPECT_EQ(kExplosions.Get(i)->kPosition.x, kLeft[i]);
        EXPECT_EQ(kDecals.Get(i)->dwTexture, static_cast<unsigned long>(kLeft[i]));
        EXPECT_FLOAT_EQ(kExplosions.Get(i)->fLife, 0.9f);
    }
    // An infinite step takes every life below zero, so all three lists must empty in a single
    // call.
    Kyr_AgeEffects(kDecals, kShockwaves, kExplosions, std::numeric_limits<float>::infinity());
    EXPECT_EQ(kShockwaves.GetNumItems() + kExplosions.GetNumItems() + kDecals.GetNumItems(), 0u);
}

TEST(EffectLights, TheEightNearestAreKept)
{
    // With the reference point at the origin and the lights on the x axis, a light's distance is
    // simply the size of its x.
    const CMath_Vector3 P(0.0f, 0.0f, 0.0f);
    TArray<SLight> k;
    for (int i = 0; i < 8; ++i)
        ASSERT_EQ(Kyr_InsertNearestLight(k, Light(static_cast<float>(i + 1), 0.0f), P), Res_Ok);
    EXPECT_EQ(Xs(k), (std::vector<float>{1, 2, 3, 4, 5, 6, 7, 8})) << "below 8 they append";

    // The light at 8 is the farthest and sits in slot 7, so the new one takes that slot. The list
    // is not sorted by distance.
    Kyr_InsertNearestLight(k, Light(0.5f, 40.0f), P);
    EXPECT_EQ(Xs(k), (std::vector<float>{1, 2, 3, 4, 5, 6, 7, 0.5f})) << "a nearer ninth replaces the farthest";
    SLight kExpected = Light(0.5f, 40.0f);
    EXPECT_EQ(std::memcmp(k.Get(7), &kExpected, sizeof(SLight)), 0) << "all twelve floats";

    Kyr_InsertNearestLight(k, Light(9.0f, 0.0f), P);
    EXPECT_EQ(Xs(k), (std::vector<float>{1, 2, 3, 4, 5, 6, 7, 0.5f})) << "a farther one is dropped";

    // The two farthest lights, at -5 and 5, are equally far, in slots 1 and 3. The negative x also
    // shows that the distance counts and not the coordinate.
    TArray<SLight> kTie;
    for (float x : {1.0f, -5.0f, 2.0f, 5.0f, 3.0f, 1.0f, 1.0f, 1.0f})
        Kyr_InsertNearestLight(kTie, Light(x, 0.0f), P);
    // The newcomer is no nearer than the tied pair and still replaces one of them, so only a
    // strictly farther light is dropped.
    Kyr_InsertNearestLight(kTie, Light(5.0f, 7.0f), P);
    EXPECT_EQ(Xs(kTie), (std::vector<float>{1, 5, 2, 5, 3, 1, 1, 1})) << "the earlier of a tie is overwritten";
    // Tag 7 plus 4 is 11, which proves that slot 1 holds the newcomer with all its data and not
    // just its x.
    EXPECT_EQ(kTie.Get(1)->fRadius, 11.0f);
}

TEST(EffectLights, ManyAtOnceEqualOneByOne)
{
    const CMath_Vector3 P(3.0f, 0.0f, -2.0f);
    std::vector<SLight> kLights;
    // 101 is prime, so x runs through every whole number from -50 to 50 before it repeats. Over
    // 300 lights many share a distance, and the tag i tells them apart, so the two ways of
    // inserting must also settle ties alike.
    for (int i = 0; i < 300; ++i)
        kLights.push_back(Light(static_cast<float>((i * 37) % 101) - 50.0f, static_cast<float>(i)));
    kLights[200] = Light(3.0f, 1000.0f); // on the reference point
    TArray<SLight> kOne, kMany;
    for (const SLight& l : kLights)
        Kyr_InsertNearestLight(kOne, l, P);
    ASSERT_EQ(Kyr_InsertNearestLights(kMany, kLights.data(), static_cast<unsigned long>(kLights.size()), P), Res_Ok);
    ASSERT_EQ(kOne.GetNumItems(), 8u);
    ASSERT_EQ(kMany.GetNumItems(), 8u);
    // Comparing the bytes checks the slot of each light too, so the two ways must agree on order
    // as well as on choice.
    EXPECT_EQ(std::memcmp(kOne.GetData(), kMany.GetData(), 8 * sizeof(SLight)), 0);
    EXPECT_EQ(Xs(kOne).size(), 8u);
}
