// The creature-template manager (shared templates by path, what it hands
// each template, failures, two threads at once) and the sample creatures
// of data/ loaded through it.
#include "ulmex_kyr_test_creatures.h"

#include "ulmex_kyr_database_playerdata.h"
#include "ulmex_kyr_rules.h"

#include "core_system_language.h"
#include "core_templates_resourcekinds.h"
#include "core_test_blocktext.h"
#include "core_test_files.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>

using kyrtest::CCreatureFile;

namespace
{
// A counted handle: it converts to the template pointer, and the template lives until its last
// handle is released.
typedef TResourceManager<CDataBase_Creature>::THandleR Handle;

// The order matters: TheSamplesCoverWhatTheyStandFor takes entries 0 to 3 as the melee, ranged,
// borrowing and casting creature. Add new samples at the end.
const wchar_t* const kSamples[] = {
    L"spiders\\black_widow\\young_a.creature",
    L"zombie\\fire_zombie.creature",
    L"zombie\\crumbling_zombie.creature",
    L"kolpia\\kolpia.creature",
    L"forest_wolf\\male_a.creature",
    L"bear\\brown\\male_a.creature",
    L"fire_elemental\\fire_elemental_a.creature",
    L"varr\\varr\\male_a.creature",
};
std::wstring SamplePath(const wchar_t* lpName)
{
    return std::wstring(L"gamedata\\kyr\\creatures\\level_a\\monsters\\") + lpName;
}

// Each test writes its creature files to a temporary place and requests them from a manager of its
// own, so creation counts start at zero in each test.
class CreatureManager : public ::testing::Test
{
protected:
    // The save is checked with EXPECT, because GoogleTest's ASSERT macros can't be used in a
    // function that returns a value.
    std::wstring SavedFile(const CCreatureFile& k, const wchar_t* lpName)
    {
        std::wstring kPath = kTemp.Path(lpName);
        EXPECT_TRUE(k.Save(kPath));
        return kPath;
    }

    // Members are destroyed in reverse order: the manager goes first, then the animation system it
    // may point to, then the file manager and the temporary files.
    CTestFiles kTemp;
    kyrtest::CScopedFileManager kFiles;
    CEngine_Animation_System kAnimations;
    CDataBase_CreatureManager kManager;
};
} // namespace

TEST_F(CreatureManager, RequestsOfOnePathShareOneTemplate)
{
    CCreatureFile k;
    k.NamedCreature(L"creatures\\shared");
    std::wstring kPath = SavedFile(k, L"shared.creature");
    std::unique_ptr<CDataBase_Rules> lpRules(new CDataBase_Rules);
    std::unique_ptr<CDataBase_PlayerData> lpPlayer(new CDataBase_PlayerData);
    // The pointers are set before the first request, since the template made by that request is
    // checked for them below. The manager gets plain pointers; the test keeps ownership.
    kManager.SetRules(lpRules.get());
    kManager.SetPlayerData(lpPlayer.get());
    kManager.SetAnimationSystem(&kAnimations);
    // Handing over the systems builds no template yet.
    EXPECT_EQ(kManager.GetNumCreatedTemplates(), 0u);
    {
        // The inner scope ends the life of both handles, which lets the code after it see a
        // manager whose template has been released.
        Handle a, b;
        ASSERT_EQ(kManager.CreateResource(a, kPath.c_str(), 0, 3), Res_Ok);
        ASSERT_EQ(kManager.CreateResource(b, kPath.c_str(), 0, 3), Res_Ok);
        ASSERT_TRUE(a.IsValid());
        EXPECT_EQ(static_cast<CDataBase_Creature*>(a), static_cast<CDataBase_Creature*>(b));
        // One reference for each of the two handles; the manager itself adds none, so the template
        // can go when the handles do.
        EXPECT_EQ(a.GetHandle()->GetRefCount(), 2u);
        EXPECT_EQ(kManager.GetNumCreatedTemplates(), 1u);
        EXPECT_STREQ(a->GetCreatureData().szName, L"creatures\\shared");
        EXPECT_EQ(a->GetRules(), lpRules.get());
        EXPECT_EQ(a->GetPlayerData(), lpPlayer.get());
        EXPECT_EQ(a->GetAnimationSystem(), &kAnimations);
        // No audio system was set on the manager, so the template has none either.
        EXPECT_EQ(a->GetAudioSystem(), nullptr);
        // Releasing one of two handles takes the count from 2 to 1 and must leave the template
        // alive for the other.
        b.Destroy();
        EXPECT_TRUE(a.IsValid());
    }
    // The last release deleted the template: the next request builds anew.
    Handle c;
    ASSERT_EQ(kManager.CreateResource(c, kPath.c_str(), 0, 3), Res_Ok);
    // The counter tells how many templates were ever built, not how many exist: it is 2 here
    // although just one is alive.
    EXPECT_EQ(kManager.GetNumCreatedTemplates(), 2u);
}

TEST_F(CreatureManager, AnUnreadablePathLogsAndFails)
{
    // The capture has to exist before the request, or the error line would be missed.
    blocktext::LogCapture kLog;
    Handle h;
    EXPECT_EQ(kManager.CreateResource(h, L"gamedata\\no_such.creature", 0, 3), Res_Error);
    EXPECT_TRUE(kLog.Has(L"failed to load resource: gamedata\\no_such.creature"));
    EXPECT_FALSE(h.IsValid());
    // A failed load does not count as a created template.
    EXPECT_EQ(kManager.GetNumCreatedTemplates(), 0u);
}

TEST_F(CreatureManager, EveryTemplateCarriesTheBuiltInAITable)
{
    // Three kinds of file: a plain creature, one with a condition in its logic tree, and one
    // without any node at all.
    CCreatureFile kPlain, kLogic, kNoDesign;
    kPlain.NamedCreature(L"a");
    kLogic.NamedCreature(L"b");
    unsigned long n = kLogic.kLogic.Node(L"Condition");
    // If the logic tree were read into the table, this condition would change the count of 14 or
    // the states compared below.
    kLogic.kLogic.Int(n, L"state", 3).Link(n, 0, kLogic.kLogic.Node(L"Action"));
    CAI_ConditionTable kBuiltIn;
    AI_FillDefaultConditionTable(kBuiltIn);
    for (const CCreatureFile* lpFile : {&kPlain, &kLogic, &kNoDesign})
    {
        // The same path is written anew in each round. This works because the handle of the round
        // before has been released, so the request reads the new file instead of sharing the old
        // template.
        std::wstring kPath = SavedFile(*lpFile, L"ai.creature");
        Handle h;
        ASSERT_EQ(kManager.CreateResource(h, kPath.c_str(), 0, 3), Res_Ok);
        CAI_ConditionTable& t = h->GetConditionTable();
        // An ASSERT, because the loop below indexes 14 entries.
        ASSERT_EQ(t.kConditions.GetNumItems(), 14u);
        for (unsigned long i = 0; i < 14; ++i)
        {
            // State, kind and the length of both action lists are compared; the contents of the
            // actions are not.
            EXPECT_EQ(t.kConditions[i]->dwState, kBuiltIn.kConditions[i]->dwState);
            EXPECT_EQ(t.kConditions[i]->dwKind, kBuiltIn.kConditions[i]->dwKind);
            EXPECT_EQ(t.kConditions[i]->kActionsTrue.GetNumItems(),
                      kBuiltIn.kConditions[i]->kActionsTrue.GetNumItems());
            EXPECT_EQ(t.kConditions[i]->kActionsFalse.GetNumItems(),
                      kBuiltIn.kConditions[i]->kActionsFalse.GetNumItems());
        }
    }
}

TEST_F(CreatureManager, TwoThreadsRequestingOnePathGetOneTemplate)
{
    CCreatureFile k;
    k.NamedCreature(L"creatures\\raced");
    // Thirty attacks make the file longer to read and give a number that shows below that the
    // shared template is complete.
    for (int i = 0; i < 30; ++i)
        k.kDesign.Int(k.kDesign.Node(L"Creature Attack"), L"min_damage", i);
    std::wstring kPath = SavedFile(k, L"raced.creature");
    // The outcome of a race varies, so it is run eight times, each time with a new manager that
    // knows no template yet.
    for (int iRound = 0; iRound < 8; ++iRound)
    {
        CDataBase_CreatureManager kOwn;
        Handle a, b;
        // Each thread writes a handle of its own; the manager is the only object that both of them
        // change. The results are judged through the handles after the joins.
        std::thread t1([&] { kOwn.CreateResource(a, kPath.c_str(), 0, 3); });
        std::thread t2([&] { kOwn.CreateResource(b, kPath.c_str(), 0, 3); });
        // Both threads must have ended before the handles are read, and before the handles and the
        // manager they refer to go out of scope.
        t1.join();
        t2.join();
        ASSERT_TRUE(a.IsValid());
        EXPECT_EQ(static_cast<CDataBase_Creature*>(a), static_cast<CDataBase_Creature*>(b));
        EXPECT_EQ(a.GetHandle(), b.GetHandle());
        EXPECT_EQ(a.GetHandle()->GetRefCount(), 2u);
        EXPECT_EQ(a->GetNumAttacks(), 30u);
        // Both threads may find nothing and build a template before either has registered one. Two
        // builds are therefore allowed, but both handles must end up on the same template.
        EXPECT_GE(kOwn.GetNumCreatedTemplates(), 1u);
        EXPECT_LE(kOwn.GetNumCreatedTemplates(), 2u);
    }
}

TEST_F(CreatureManager, EverySampleCreatureLoadsWithoutAnErrorAndHasItsTexts)
{
    CSys_Language kLanguage;
    // The texts are looked up by the names stored in the creatures, so the language file has to be
    // there before the loop.
    ASSERT_EQ(kLanguage.LoadFromFile(L"languages\\kyr\\english\\language_reference.txt", 0), Res_Ok);
    std::unique_ptr<CDataBase_Rules> lpRules(new CDataBase_Rules);
    lpRules->Create(L"gamedata\\kyr\\game_rules");
    kManager.SetRules(lpRules.get());
    kManager.SetAnimationSystem(&kAnimations);
    for (const wchar_t* lpName : kSamples)
    {
        // Copies the wide name character by character, which suits the plain ASCII names in
        // kSamples. The trace names the sample in a failure.
        SCOPED_TRACE(testing::Message() << std::string(lpName, lpName + wcslen(lpName)));
        // A new capture for each sample keeps the log lines of one creature apart from those of
        // the next.
        blocktext::LogCapture kLog;
        Handle h;
        ASSERT_EQ(kManager.CreateResource(h, SamplePath(lpName).c_str(), 0, 3), Res_Ok);
        // rfind with position 0 can match only at the start of the line, so it works as a prefix
        // test. Any other captured line counts as a failure.
        for (const std::wstring& kLine : kLog.kLines) // the parser's notes of opened files aside
            if (kLine.rfind(L"loading file from file", 0) != 0)
                ADD_FAILURE() << std::string(kLine.begin(), kLine.end());
        CDataBase_Creature& c = *h;
        EXPECT_NE(kLanguage.GetText(c.GetCreatureData().szName), nullptr);
        EXPECT_NE(kLanguage.GetText(c.GetDescriptionFile().Get()), nullptr);
        // Names of special attacks are language keys as well; each one must have a text.
        for (unsigned long a = 0; a < c.GetNumAttacks(); ++a)
            for (unsigned long s = 0; s < c.GetAttack(a)->kSpecialAttacks.GetNumItems(); ++s)
                EXPECT_NE(kLanguage.GetText(c.GetAttack(a)->kSpecialAttacks[s]->szName), nullptr);
        for (unsigned long e = 0; e < c.GetNumEffects(); ++e)
            EXPECT_NE(kLanguage.GetText(c.GetEffect(e)->szName), nullptr);
        EXPECT_GT(c.GetNumAnimations(), 0u);
        // Without this check the loop over the attacks above would also pass for a creature that
        // has none.
        EXPECT_GT(c.GetNumAttacks(), 0u);
        EXPECT_GT(c.GetNumDetachableParts(), 0u);
        EXPECT_GT(c.GetEntityGraph().GetNumItems(), 0u);
        // Looks the animation up by name and takes a reference to its set, which needs the
        // animation system given to the manager above.
        CEngine_AnimationSetRef hIdle;
        EXPECT_EQ(c.GetAnimation(hIdle, L"idle"), Res_Ok);
        EXPECT_TRUE(hIdle.IsValid());
    }
}

TEST_F(CreatureManager, TheSamplesCoverWhatTheyStandFor)
{
    std::unique_ptr<CDataBase_Rules> lpRules(new CDataBase_Rules);
    lpRules->Create(L"gamedata\\kyr\\game_rules");
    kManager.SetRules(lpRules.get());
    kManager.SetAnimationSystem(&kAnimations);
    // The caller keeps the handle, because the returned pointer is valid only as long as a handle
    // holds the template. The result code is left to the check of the four pointers below.
    auto Get = [&](const wchar_t* lpName, Handle& h) {
        kManager.CreateResource(h, SamplePath(lpName).c_str(), 0, 3);
        return static_cast<CDataBase_Creature*>(h);
    };
    // Declared after the rules, so the handles are released before the rules are deleted.
    Handle h1, h2, h3, h4;
    CDataBase_Creature* lpMelee = Get(kSamples[0], h1);
    CDataBase_Creature* lpRanged = Get(kSamples[1], h2);
    CDataBase_Creature* lpBorrowing = Get(kSamples[2], h3);
    CDataBase_Creature* lpCaster = Get(kSamples[3], h4);
    ASSERT_TRUE(lpMelee && lpRanged && lpBorrowing && lpCaster);
    // The melee creature's items: helm (slot 1), a sword (7) and a shield (8).
    EXPECT_FALSE(lpMelee->GetCreatureData().kActiveItems[1].IsEmpty());
    EXPECT_FALSE(lpMelee->GetCreatureData().kActiveItems[7].IsEmpty());
    EXPECT_FALSE(lpMelee->GetCreatureData().kActiveItems[8].IsEmpty());
    // Every animation group is there.
    for (unsigned long dwKind : {0ul, 2ul, 3ul, 5ul, 9ul, 18ul, 20ul, 26ul, 27ul, 29ul, 31ul, 39ul, 38ul, 40ul})
    {
        // Each listed kind needs at least one animation; the number of animations of one kind is
        // left open.
        bool bFound = false;
        for (unsigned long i = 0; i < lpMelee->GetNumAnimations(); ++i)
            bFound |= lpMelee->GetAnimationByIndex(i)->dwKind == dwKind;
        EXPECT_TRUE(bFound) << dwKind;
    }
    // The ranged missile with explosion and shockwave chains.
    const CDataBase_Creature::CAttackVisuals& v = *lpRanged->GetAttack(0)->kVisuals[0];
    // Checked on the first visuals of the first attack, so the order of attacks in the sample file
    // matters here.
    EXPECT_TRUE(lpRanged->GetAttack(0)->bRanged);
    EXPECT_GT(v.kMissile.fSpeed, 0.0f);
    // The lengths of three separate chains: three explosions, two shockwaves at the target and one
    // at the caster.
    EXPECT_EQ(v.kExplosions.GetNumItems(), 3u);
    EXPECT_EQ(v.kShockWavesTarget.GetNumItems(), 2u);
    EXPECT_EQ(v.kShockWavesCaster.GetNumItems(), 1u);
    // The borrowed tree equals its source's.
    EXPECT_EQ(lpBorrowing->GetNumAnimations(), lpRanged->GetNumAnimations());
    // The caster's special attacks and sounds.
    EXPECT_EQ(lpCaster->GetAttack(0)->kSpecialAttacks.GetNumItems(), 3u);
    // The file name is kept in the template even though no audio system was set, so it can be
    // checked without a sound device.
    EXPECT_STREQ(lpCaster->GetAttack(0)->kVisuals[0]->kSound1.szFileName, L"sounds\\entities\\hum.wav");
    EXPECT_GT(lpCaster->GetNumAnimationSounds(), 0u);
    EXPECT_EQ(lpCaster->GetHasEffect(), 1);
}
