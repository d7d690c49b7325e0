// The animation tree of creature templates with the real animation system:
// kinds by link, variants, sounds, the lookup by state name with its
// fall-backs, borrowed trees and the two ways of loading the handles.
#include "ulmex_kyr_test_creatures.h"
#include "ulmex_kyr_test_world.h"

#include "core_system_init.h"
#include "core_test_files.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <memory>

using kyrtest::CCreatureFile;
using kyrtest::CCreatureGraph;

namespace
{
// LoadCreature hands back a raw pointer. Wrapping it at once means the template is deleted at the
// end of the test body, even when an ASSERT leaves early.
typedef std::unique_ptr<CDataBase_Creature> CreaturePtr;
// Many nodes name this one file, so their animations share a single set and only the speed tells
// them apart. kProp gives a second, different set.
const wchar_t* const kSample = L"animations\\sample.animation";
const wchar_t* const kProp = L"animations\\prop.animation";

// An "Animation" node whose speed names it.
unsigned long AnimationNode(CCreatureGraph& g, float fSpeed, const wchar_t* lpFile = kSample,
                            const wchar_t* lpTag = nullptr)
{
    // Node returns the id that Text, Float and Link take. The caller links the new node itself, so
    // one helper serves both group links and variant chains.
    unsigned long n = g.Node(L"Animation");
    g.Text(n, L"animation", lpFile).Float(n, L"speed", fSpeed);
    // Without a tag the argument is left out entirely, which is not the same as an empty tag.
    // TagsFilter needs such an untagged node.
    if (lpTag)
        g.Text(n, L"tag", lpTag);
    return n;
}

// Fixture with one real animation system. As a member it outlives the templates that a test body
// holds in local pointers, so their set handles are released while the system still exists.
class CreatureAnimation : public ::testing::Test
{
protected:
    CreaturePtr Load(const CCreatureFile& k) { return CreaturePtr(kyrtest::LoadCreature(k, &kSystem)); }

    static unsigned long Animation(CCreatureGraph& g, float fSpeed, const wchar_t* lpFile = kSample,
                                   const wchar_t* lpTag = nullptr)
    {
        return AnimationNode(g, fSpeed, lpFile, lpTag);
    }
    // The speeds of the animations of each kind, in list order.
    static std::map<unsigned long, std::vector<float>> Kinds(const CDataBase_Creature& c)
    {
        // Callers read the map with operator[], so a kind without animations compares as an empty
        // list and fails the expectation instead of throwing.
        std::map<unsigned long, std::vector<float>> k;
        for (unsigned long i = 0; i < c.GetNumAnimations(); ++i)
            k[c.GetAnimationByIndex(i)->dwKind].push_back(c.GetAnimationByIndex(i)->fSpeed);
        return k;
    }
    // The speed GetAnimation finds, or -1.
    static float Found(CDataBase_Creature& c, const wchar_t* lpName, unsigned long dwVariant = 0xFFFFFFFF,
                       const wchar_t* lpTag = nullptr)
    {
        // The handle is local, so the reference taken by the lookup is gone again on return. Only
        // the speed leaves this helper.
        CEngine_AnimationSetRef h;
        float fSpeed = -1;
        // The node speeds in these tests are positive, so -1 can only mean that the lookup did not
        // return Res_Ok.
        return c.GetAnimation(h, lpName, &fSpeed, dwVariant, lpTag) == Res_Ok ? fSpeed : -1.0f;
    }

    CEngine_Animation_System kSystem;
};

// Every group of the tree, each animation with a speed that names its place.
CCreatureFile FullTree()
{
    CCreatureFile k;
    k.NamedCreature(L"x");
    CCreatureGraph& g = k.kAnimations;
    // The root is made first but linked last, once the ids of all its groups are known.
    unsigned long r = g.Node(L"Creature Animations");
    unsigned long m = g.Node(L"Movement Animations");
    // Eleven links, 0 to 10. The speed is 100 plus the link, so a misplaced animation shows where
    // it came from.
    for (unsigned long i = 0; i <= 10; ++i)
        g.Link(m, i, AnimationNode(g, 100.0f + i));
    unsigned long c = g.Node(L"Combat Animations");
    for (unsigned long i = 0; i < 13; ++i)
        g.Link(c, i, AnimationNode(g, 200.0f + i));
    unsigned long ci = g.Node(L"Combat Idle Animations");
    for (unsigned long i = 0; i < 8; ++i)
        g.Link(ci, i, AnimationNode(g, 300.0f + i));
    unsigned long in = g.Node(L"Interaction Animations");
    g.Link(in, 0, AnimationNode(g, 400)).Link(in, 1, AnimationNode(g, 401));
    unsigned long ac = g.Node(L"Action Animations");
    // The eight action links do not map to one unbroken run of kinds: links 0 to 6 give 31 to 37
    // and link 7 gives 39. Kind 38 hangs directly on the root instead.
    for (unsigned long i = 0; i < 8; ++i)
        g.Link(ac, i, AnimationNode(g, 500.0f + i));
    // Root links 0, 1, 2, 4 and 5 take groups, while 3, 6, 7 and 8 take a lone animation. Each
    // lone one has its expected kind as its speed: 29, 40, 38 and 3.
    g.Link(r, 0, m).Link(r, 1, c).Link(r, 2, ci).Link(r, 3, AnimationNode(g, 29));
    g.Link(r, 4, in).Link(r, 5, ac).Link(r, 6, AnimationNode(g, 40));
    g.Link(r, 7, AnimationNode(g, 38)).Link(r, 8, AnimationNode(g, 3));
    return k;
}
} // namespace

TEST_F(CreatureAnimation, EveryGroupGivesItsKinds)
{
    CreaturePtr c = Load(FullTree());
    std::map<unsigned long, std::vector<float>> k = Kinds(*c);
    // Movement links 0 to 9 all become kind 0, in link order, so the whole list of ten speeds is
    // compared and not just its size.
    std::vector<float> kMovement;
    for (int i = 0; i < 10; ++i)
        kMovement.push_back(100.0f + i);
    EXPECT_EQ(k[0], kMovement);
    // The eleventh movement link stands apart from the other ten: it becomes kind 2, which the
    // name "falling" finds below.
    EXPECT_EQ(k[2], std::vector<float>{110});
    // Combat link i becomes kind 5 + i, so the last one, link 12 with speed 212, is kind 17.
    // Combat idle carries on from there with 18 + i, up to 25.
    for (unsigned long i = 0; i < 13; ++i)
        EXPECT_EQ(k[5 + i], std::vector<float>{200.0f + i}) << i;
    for (unsigned long i = 0; i < 8; ++i)
        EXPECT_EQ(k[18 + i], std::vector<float>{300.0f + i}) << i;
    EXPECT_EQ(k[26], std::vector<float>{400});
    EXPECT_EQ(k[27], std::vector<float>{401});
    const unsigned long kActions[] = {31, 32, 33, 34, 35, 36, 37, 39};
    for (unsigned long i = 0; i < 8; ++i)
        EXPECT_EQ(k[kActions[i]], std::vector<float>{500.0f + i}) << i;
    EXPECT_EQ(k[29], std::vector<float>{29});
    EXPECT_EQ(k[40], std::vector<float>{40});
    EXPECT_EQ(k[38], std::vector<float>{38});
    EXPECT_EQ(k[3], std::vector<float>{3});
    // The total of 46 catches an animation filed under a kind that is not checked above, for
    // example kind 1. LoadFromCreatureFile expects the same number for this tree.
    EXPECT_EQ(c->GetNumAnimations(), 11u + 13u + 8u + 2u + 8u + 4u);
    // Names find their kinds.
    EXPECT_EQ(Found(*c, L"idle"), 38.0f);
    EXPECT_EQ(Found(*c, L"dying"), 40.0f);
    EXPECT_EQ(Found(*c, L"falling"), 110.0f);
    EXPECT_EQ(Found(*c, L"onhit"), 400.0f);
    // "idletalk" is kind 39, the last action link, hence 500 + 7.
    EXPECT_EQ(Found(*c, L"idletalk"), 507.0f);
    EXPECT_EQ(Found(*c, L"casting"), 29.0f);
    EXPECT_EQ(Found(*c, L"activation"), 3.0f);
    // The variant argument is the kind itself and not an offset: 12 is 5 + 7, which is combat link
    // 7 with speed 207. In the same way 21 is 18 + 3, giving 303.
    EXPECT_EQ(Found(*c, L"attack", 12), 207.0f);
    EXPECT_EQ(Found(*c, L"combatidle", 21), 303.0f);
    // The tree is full of movement animations, yet "walk" finds nothing: an unknown name gives an
    // error and not some default animation. A null name does the same.
    EXPECT_EQ(Found(*c, L"walk"), -1.0f);
    EXPECT_EQ(Found(*c, nullptr), -1.0f);
}

TEST_F(CreatureAnimation, LoneAnimationsOnTheGroupLinks)
{
    CCreatureFile k;
    CCreatureGraph& g = k.kAnimations;
    unsigned long r = g.Node(L"Creature Animations");
    // A lone animation in place of a group node takes the first kind of that group: 0 for
    // movement, 5 for combat and 18 for combat idle.
    g.Link(r, 0, Animation(g, 1)).Link(r, 1, Animation(g, 2)).Link(r, 2, Animation(g, 3));
    g.Link(r, 4, Animation(g, 4)).Link(r, 5, Animation(g, 5)); // no lone animation on these links
    CreaturePtr c = Load(k);
    std::map<unsigned long, std::vector<float>> m = Kinds(*c);
    EXPECT_EQ(m[0], std::vector<float>{1});
    EXPECT_EQ(m[5], std::vector<float>{2});
    EXPECT_EQ(m[18], std::vector<float>{3});
    // Five animations were linked, but those on links 4 and 5 are dropped.
    EXPECT_EQ(c->GetNumAnimations(), 3u);
}

TEST_F(CreatureAnimation, AttackVariantsFallBackToKindFive)
{
    CCreatureFile k;
    CCreatureGraph& g = k.kAnimations;
    unsigned long r = g.Node(L"Creature Animations");
    // Both variants have the same speed on purpose. The lookup draws among them, and equal speeds
    // keep the result independent of the draw.
    unsigned long a = Animation(g, 5), b = Animation(g, 5);
    // Link 0 of an animation leads to its next variant, which gets the kind of the first, so both
    // end up as kind 5.
    g.Link(a, 0, b).Link(r, 1, a);
    unsigned long ci = g.Node(L"Combat Idle Animations");
    g.Link(ci, 0, Animation(g, 18)).Link(r, 2, ci);
    CreaturePtr c = Load(k);
    EXPECT_EQ(Kinds(*c)[5].size(), 2u);
    // None of the kinds 6 to 17 exists here, so each request falls back to the plain attack, kind
    // 5.
    for (unsigned long v = 6; v <= 17; ++v)
        EXPECT_EQ(Found(*c, L"attack", v), 5.0f) << v;
    EXPECT_EQ(Found(*c, L"attack", 18), 5.0f); // not a variant: the plain kind
    // Combat idle has no such fall-back: kinds 19 to 25 are missing and stay not found, although
    // kind 18 is there and the plain name finds it.
    for (unsigned long v = 19; v <= 25; ++v)
        EXPECT_EQ(Found(*c, L"combatidle", v), -1.0f) << v;
    EXPECT_EQ(Found(*c, L"combatidle"), 18.0f);
}

TEST_F(CreatureAnimation, OneDrawPicksAmongTheFound)
{
    CCreatureFile k;
    CCreatureGraph& g = k.kAnimations;
    unsigned long r = g.Node(L"Creature Animations");
    unsigned long a = Animation(g, 1), b = Animation(g, 2), d = Animation(g, 3);
    // The chain a, b, d hangs on root link 7, so the template lists speeds 1, 2 and 3 in this
    // order, all as kind 38.
    g.Link(a, 0, b).Link(b, 0, d).Link(r, 7, a);
    CreaturePtr c = Load(k);
    for (unsigned int dwSeed : {1u, 2u, 3u, 50u})
    {
        // Seeding directly before the lookup makes its draw the first one after srand, which is
        // the one the replay computes.
        std::srand(dwSeed);
        float fSpeed = Found(*c, L"idle");
        // The drawn number is an index into the found animations in list order: 0 gives speed 1, 1
        // gives 2 and 2 gives 3.
        EXPECT_EQ(fSpeed, 1.0f + kyrtest::CRandReplay(dwSeed).NextBelow(3)) << dwSeed;
    }
}

TEST_F(CreatureAnimation, TagsFilter)
{
    CCreatureFile k;
    CCreatureGraph& g = k.kAnimations;
    unsigned long r = g.Node(L"Creature Animations");
    unsigned long a = Animation(g, 1, kSample, L"calm"), b = Animation(g, 2, kSample, L"angry");
    unsigned long d = Animation(g, 3);
    g.Link(a, 0, b).Link(b, 0, d).Link(r, 7, a);
    CreaturePtr c = Load(k);
    // Just one animation carries each tag, so the expected speed does not depend on the random
    // draw.
    EXPECT_EQ(Found(*c, L"idle", 0xFFFFFFFF, L"angry"), 2.0f);
    EXPECT_EQ(Found(*c, L"idle", 0xFFFFFFFF, L"calm"), 1.0f);
    // A tag that no animation has finds nothing. The untagged third animation does not step in for
    // it.
    EXPECT_EQ(Found(*c, L"idle", 0xFFFFFFFF, L"sleepy"), -1.0f);
    EXPECT_NE(Found(*c, L"idle", 0xFFFFFFFF, L""), -1.0f); // an empty tag filters nothing
}

TEST_F(CreatureAnimation, KnockdownFindsTheSecondInteractionAnimation)
{
    CCreatureFile k;
    CCreatureGraph& g = k.kAnimations;
    unsigned long r = g.Node(L"Creature Animations");
    unsigned long in = g.Node(L"Interaction Animations");
    g.Link(in, 0, Animation(g, 26)).Link(in, 1, Animation(g, 27)).Link(r, 4, in);
    CreaturePtr c = Load(k);
    EXPECT_EQ(Found(*c, L"onhit"), 26.0f);
    EXPECT_EQ(Found(*c, L"knockdown"), 27.0f);
    CCreatureFile kNone;
    unsigned long r2 = kNone.kAnimations.Node(L"Creature Animations");
    // This tree has only a movement animation, so "knockdown" has no kind 27 to find and does not
    // fall back to another kind.
    kNone.kAnimations.Link(r2, 0, Animation(kNone.kAnimations, 1));
    CreaturePtr c2 = Load(kNone);
    EXPECT_EQ(Found(*c2, L"knockdown"), -1.0f);
}

TEST_F(CreatureAnimation, SoundChainsKeepTenSoundsPerAnimation)
{
    CCreatureFile k;
    CCreatureGraph& g = k.kAnimations;
    unsigned long r = g.Node(L"Creature Animations");
    unsigned long a = Animation(g, 1), b = Animation(g, 2);
    g.Link(a, 0, b).Link(r, 7, a);
    unsigned long dwPrevious = 0;
    // Twelve sounds are two more than one animation keeps. The percentage 0.1 * i records each
    // one's place in the chain.
    for (int i = 0; i < 12; ++i)
    {
        // Both node names are accepted in one chain, in alternation. The fourth node, a "Sound2",
        // also fills the fields of the second sound.
        unsigned long s = g.Node(i % 2 ? L"Sound2" : L"Sound");
        g.Text(s, L"sound", L"sounds\\entities\\hum.wav").Float(s, L"percentage", 0.1f * i).Float(s, L"offset", 1);
        if (i == 3)
            g.Text(s, L"sound2", L"sounds\\gui\\click.wav").Float(s, L"percentage2", 0.75f).Float(s, L"offset2", 2);
        // The first sound hangs on link 1 of the animation, since link 0 is its next variant. Each
        // later sound hangs on link 0 of the sound before it.
        if (i == 0)
            g.Link(a, 1, s);
        else
            g.Link(dwPrevious, 0, s);
        dwPrevious = s;
    }
    unsigned long e = g.Node(L"Sound"); // an empty sound name adds nothing
    unsigned long f = g.Node(L"Sound");
    // The nameless node does not end the chain: the sound behind it is still read and becomes the
    // only one of b.
    g.Text(f, L"sound", L"sounds\\gui\\hover.wav").Link(e, 0, f).Link(b, 1, e);
    CreaturePtr c = Load(k);
    ASSERT_EQ(c->GetNumAnimations(), 2u);
    EXPECT_EQ(c->GetAnimationByIndex(0)->dwNumSounds, 10u);
    EXPECT_EQ(c->GetAnimationByIndex(1)->dwNumSounds, 1u);
    ASSERT_EQ(c->GetNumAnimationSounds(), 11u);
    // All animations share one sound list in the template, and dwSounds holds indices into it. The
    // ten kept sounds of a take 0 to 9, so the one of b gets 10.
    for (unsigned long i = 0; i < 10; ++i)
    {
        EXPECT_EQ(c->GetAnimationByIndex(0)->dwSounds[i], i);
        EXPECT_FLOAT_EQ(c->GetAnimationSoundByIndex(i)->fPercentage, 0.1f * i);
    }
    EXPECT_EQ(c->GetAnimationSoundByIndex(3)->fPercentage2, 0.75f);
    EXPECT_EQ(c->GetAnimationSoundByIndex(3)->fOffset2, 2.0f);
    EXPECT_EQ(c->GetAnimationByIndex(1)->dwSounds[0], 10u);
    // The sound of an animation found by its set and kind.
    CEngine_AnimationSetRef h = c->GetAnimationByIndex(0)->hAnimation;
    // Both animations play one set: the first with sounds answers.
    for (int i = 0; i < 20; ++i)
    {
        // Which of the ten sounds comes back is left open. Only record 10, which belongs to the
        // second animation, is ruled out, and the repeats give a wrong pick more chances to show.
        CDataBase_Creature::CSound* lpSound = c->GetAnimationSound(h, CDataBase_Creature::AnyKind);
        ASSERT_NE(lpSound, nullptr);
        EXPECT_NE(lpSound, c->GetAnimationSoundByIndex(10));
    }
    EXPECT_NE(c->GetAnimationSound(h, 38), nullptr);
    // The set alone is not enough when a kind is given: both animations playing it are kind 38, so
    // kind 5 finds no sound.
    EXPECT_EQ(c->GetAnimationSound(h, 5), nullptr);
    EXPECT_EQ(c->GetAnimationSound(CEngine_AnimationSetRef(), CDataBase_Creature::AnyKind), nullptr);
    // Read again, the template holds this read's sounds only, numbered anew.
    CFile_Parser p;
    k.ToParser(p);
    // Reading into the same object must first drop the old lists. If it appended, there would be
    // 22 sounds and the index for b would be off.
    c->CreateFromParser(&p, 0, &kSystem);
    ASSERT_EQ(c->GetNumAnimationSounds(), 11u);
    EXPECT_EQ(c->GetAnimationByIndex(1)->dwSounds[0], 10u);
    EXPECT_FLOAT_EQ(c->GetAnimationSoundByIndex(9)->fPercentage, 0.9f);
}

TEST_F(CreatureAnimation, VariantChainsThatLoopEndThere)
{
    CCreatureFile k;
    CCreatureGraph& g = k.kAnimations;
    unsigned long r = g.Node(L"Creature Animations");
    unsigned long a = Animation(g, 1), b = Animation(g, 2);
    // The variants point at each other, and below a sound points at itself. Each node must be
    // taken once, or the load would not end.
    g.Link(a, 0, b).Link(b, 0, a).Link(r, 7, a);
    unsigned long s = g.Node(L"Sound");
    g.Text(s, L"sound", L"sounds\\gui\\hover.wav").Link(s, 0, s).Link(a, 1, s);
    CreaturePtr c = Load(k);
    EXPECT_EQ(c->GetNumAnimations(), 2u);
    EXPECT_EQ(c->GetNumAnimationSounds(), 1u);
}

TEST_F(CreatureAnimation, HandlesLoadInTheGameAndInTheEditor)
{
    for (int bEditor : {0, 1})
    {
        SCOPED_TRACE(bEditor);
        // gbEditor is global, so it is put back right after the load and before the first ASSERT,
        // which could leave the test early with the changed value.
        int bSaved = gbEditor;
        gbEditor = bEditor;
        // A system of its own for each round keeps sets loaded in one mode from being found again
        // in the other, and lets the reference counts be exact.
        CEngine_Animation_System kOwn;
        CCreatureFile k;
        CCreatureGraph& g = k.kAnimations;
        unsigned long r = g.Node(L"Creature Animations");
        unsigned long a = Animation(g, 1), b = Animation(g, 2), d = Animation(g, 3, kProp);
        unsigned long m = Animation(g, 4, L"animations\\no_such.animation");
        g.Link(a, 0, b).Link(b, 0, d).Link(d, 0, m).Link(r, 7, a);
        CreaturePtr c(kyrtest::LoadCreature(k, &kOwn));
        gbEditor = bSaved;
        // The animation whose file is missing still takes its place in the list. Only its handle
        // stays empty.
        ASSERT_EQ(c->GetNumAnimations(), 4u);
        // Bound by reference, because a copy of the handle would itself count as a user and raise
        // the numbers checked below.
        CEngine_AnimationSetRef& h0 = c->GetAnimationByIndex(0)->hAnimation;
        EXPECT_TRUE(h0.IsValid());
        EXPECT_TRUE(c->GetAnimationByIndex(2)->hAnimation.IsValid());
        EXPECT_FALSE(c->GetAnimationByIndex(3)->hAnimation.IsValid()); // a missing file: an empty handle
        // Two animations of one file share one set.
        EXPECT_EQ(h0.GetHandle(), c->GetAnimationByIndex(1)->hAnimation.GetHandle());
        // One reference for each of the two animations and no more, so loading leaves no extra one
        // behind.
        EXPECT_EQ(h0.GetHandle()->GetRefCount(), 2u);
        {
            CEngine_AnimationSetRef hFound;
            std::srand(1);
            EXPECT_EQ(c->GetAnimation(hFound, L"idle"), Res_Ok);
            EXPECT_TRUE(hFound.IsValid());
            unsigned long dwCount = hFound.GetHandle()->GetRefCount();
            // The draw decides which set is found. The sample set has two users and becomes 3,
            // while the prop set has one and becomes 2.
            EXPECT_EQ(dwCount, hFound.GetHandle() == h0.GetHandle() ? 3u : 2u);
        }
        EXPECT_EQ(h0.GetHandle()->GetRefCount(), 2u);
        {
            // A copy of the template shares the sets: their counts follow.
            CreaturePtr lpCopy(new CDataBase_Creature(*c));
            // Two animations in the original and two in the copy make 4. Deleting the copy must
            // bring the count back to 2.
            EXPECT_EQ(h0.GetHandle()->GetRefCount(), 4u);
            EXPECT_EQ(lpCopy->GetAnimationByIndex(2)->hAnimation.GetHandle(),
                      c->GetAnimationByIndex(2)->hAnimation.GetHandle());
        }
        EXPECT_EQ(h0.GetHandle()->GetRefCount(), 2u);
        c.reset();
    }
}

TEST_F(CreatureAnimation, WithoutAnAnimationSystemOrARootNode)
{
    CCreatureFile k;
    unsigned long r = k.kAnimations.Node(L"Creature Animations");
    k.kAnimations.Link(r, 7, Animation(k.kAnimations, 1));
    // Without a system the animation is still listed with its data, but no set is loaded for it.
    CreaturePtr c(kyrtest::LoadCreature(k, nullptr));
    ASSERT_EQ(c->GetNumAnimations(), 1u);
    EXPECT_FALSE(c->GetAnimationByIndex(0)->hAnimation.IsValid());
    EXPECT_EQ(c->CreateAnimationTree(nullptr), Res_Error);
    CCreatureGraph kEmpty;
    EXPECT_EQ(c->CreateAnimationTree(&kEmpty.kGraph), Res_Error);
    // The one animation of the first load is gone by now: a failed read leaves the tree empty and
    // does not keep the old one.
    EXPECT_EQ(c->GetNumAnimations(), 0u);
}

TEST_F(CreatureAnimation, LoadFromCreatureFile)
{
    CTestFiles kFiles;
    CCreatureFile kSource = FullTree();
    std::wstring kSourcePath = kFiles.Path(L"source.creature");
    ASSERT_TRUE(kSource.Save(kSourcePath));
    std::wstring kTextPath = kFiles.Path(L"not_a_creature.txt");
    // The text starts with a section word, but what follows is no animation tree, so the borrowing
    // load has to fail.
    ASSERT_TRUE(CCreatureFile::SaveText(kTextPath, L"addanimtree:\r\njust text\r\n}\r\n"));
    std::wstring kSelfPath = kFiles.Path(L"self.creature");
    CCreatureFile kSelf;
    unsigned long l = kSelf.kAnimations.Node(L"Load From Creature File");
    // This file names itself as its source. The load must end with an error instead of following
    // the reference round and round.
    kSelf.kAnimations.Text(l, L"file", kSelfPath.c_str());
    ASSERT_TRUE(kSelf.Save(kSelfPath));
    struct SCase
    {
        const wchar_t* lpFile;
        unsigned long dwAnimations;
        Result kResult;
    };
    // The paths point into the strings above, which therefore have to outlive this table.
    const SCase kCases[] = {{kSourcePath.c_str(), 46, Res_Ok},
                            {L"gamedata\\no_such_file.creature", 0, Res_Error},
                            {L"", 0, Res_Error},
                            {kTextPath.c_str(), 0, Res_Error},
                            {kSelfPath.c_str(), 0, Res_Error}};
    // Read from disk, and through the file manager's shared copy.
    for (int bShared : {0, 1})
        for (const SCase& kCase : kCases)
        {
            std::unique_ptr<kyrtest::CScopedFileManager> lpFiles(bShared ? new kyrtest::CScopedFileManager : nullptr);
            CCreatureFile k;
            unsigned long n = k.kAnimations.Node(L"Load From Creature File");
            k.kAnimations.Text(n, L"file", kCase.lpFile);
            // The borrowing file's own tree is not read.
            unsigned long r = k.kAnimations.Node(L"Creature Animations");
            // This one animation is a marker: if the file's own tree were read after a failed
            // borrow, the count would be 1 and not the expected 0.
            k.kAnimations.Link(r, 7, Animation(k.kAnimations, 1));
            CreaturePtr c(kyrtest::LoadCreature(k, &kSystem));
            EXPECT_EQ(c->GetNumAnimations(), kCase.dwAnimations) << kCase.lpFile << bShared;
            // LoadCreature returns only the template, so the tree is read a second time here to
            // see the result code.
            EXPECT_EQ(c->CreateAnimationTree(&k.kAnimations.kGraph), kCase.kResult) << kCase.lpFile << bShared;
        }
}
