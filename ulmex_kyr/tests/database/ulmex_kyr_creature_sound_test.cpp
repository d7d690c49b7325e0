// Sounds of creature templates with core's audio system on the test
// machine's null sound device: duplicates of the shared sounds, the random
// frequency and volume, and LoadAnimationSounds.
#include "ulmex_kyr_test_creatures.h"

#include "core_math_tables.h"
#include "core_test_sounddevice.h"

#include <gtest/gtest.h>

#include <memory>

using kyrtest::CCreatureFile;
using kyrtest::CCreatureGraph;

namespace
{
typedef std::unique_ptr<CDataBase_Creature> CreaturePtr;
// Two existing sample sounds, so that a test can tell its two sound nodes apart.
const wchar_t* const kHum = L"sounds\\entities\\hum.wav";
const wchar_t* const kClick = L"sounds\\gui\\click.wav";

// Templates are loaded from graphs built in memory while a real audio system runs on the null
// device. What is compared are buffer pointers: different pointers mean separate buffers.
class CreatureSound : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Math_InitLookupTables(); // the random table the ranges draw from
        // DirectSound is set up for a window, so the window is made before the audio system and
        // destroyed after it.
        hWindow = CreateAudioTestWindow(L"CreatureSoundTest");
        ASSERT_EQ(kAudio.Create(hWindow), Res_Ok);
        ASSERT_NE(kAudio.GetDevice(), nullptr);
    }
    void TearDown() override
    {
        // GoogleTest calls this after the test body, so the templates local to a test have already
        // released their buffers.
        kAudio.Destroy();
        DestroyWindow(hWindow);
    }

    // An attack whose visuals have two sound nodes.
    static CCreatureFile TwoSounds(const wchar_t* lpFirst, const wchar_t* lpSecond)
    {
        CCreatureFile k;
        k.NamedCreature(L"x");
        CCreatureGraph& g = k.kDesign;
        // The path the reader follows: attack -0-> special attack -5-> visuals, whose links 5 and
        // 6 hold the first and the second sound.
        unsigned long a = g.Node(L"Creature Attack"), s = g.Node(L"Special Attack"), v = g.Node(L"Attack Visuals");
        unsigned long o1 = g.Node(L"Sound"), o2 = g.Node(L"Sound");
        // Only the first sound gets ranges for frequency and volume; the second has nothing but
        // its file name.
        g.Text(o1, L"filename", lpFirst).Int(o1, L"frequency_min", 20000).Int(o1, L"frequency_max", 24000);
        g.Float(o1, L"volume_min", 0.25f).Float(o1, L"volume_max", 0.75f);
        g.Text(o2, L"filename", lpSecond);
        g.Link(a, 0, s).Link(s, 5, v).Link(v, 5, o1).Link(v, 6, o2);
        return k;
    }
    // TwoSounds makes one attack with one visuals node, so index 0 is valid for its templates.
    static CDataBase_Creature::CAttackVisuals& Visuals(CDataBase_Creature& c) { return *c.GetAttack(0)->kVisuals[0]; }

    HWND hWindow = nullptr;
    CTestAudioSystem kAudio;
};
} // namespace

TEST_F(CreatureSound, AttackSoundsAreDuplicatesOfTheSharedSounds)
{
    CreaturePtr c(kyrtest::LoadCreature(TwoSounds(kHum, L"sounds\\no_such.wav"), nullptr, &kAudio));
    CDataBase_Creature::CAttackVisuals& v = Visuals(*c);
    ASSERT_TRUE(v.kSound1.IsLoaded());
    // The manager returns the shared sound of this path. The template's buffer must be another
    // one, or a change of volume on one would be heard on the other.
    CAudio_Sound* lpShared = kAudio.GetSoundManager()->CreateResource(kHum, 0);
    ASSERT_NE(lpShared, nullptr);
    EXPECT_NE(v.kSound1.kSound.GetSound(), lpShared->GetSound());
    EXPECT_FALSE(v.kSound2.IsLoaded()); // a missing file leaves an empty sound
    EXPECT_EQ(v.kSound2.dwFrequencyMin, 0u);
    // A copy of the template plays through a duplicate of its own.
    CreaturePtr lpCopy(new CDataBase_Creature(*c));
    CDataBase_Creature::CAttackVisuals& w = Visuals(*lpCopy);
    ASSERT_TRUE(w.kSound1.IsLoaded());
    EXPECT_NE(w.kSound1.kSound.GetSound(), v.kSound1.kSound.GetSound());
    // The original goes first on purpose: the copy must still play, which it could not if it
    // borrowed the original's buffer.
    c.reset();
    EXPECT_EQ(w.kSound1.kSound.Play(0), Res_Ok);
    w.kSound1.kSound.Stop(1);
}

TEST_F(CreatureSound, FrequencyAndVolumeStayInTheirRanges)
{
    CreaturePtr c(kyrtest::LoadCreature(TwoSounds(kHum, kClick), nullptr, &kAudio));
    CDataBase_Creature::CSoundData& s = Visuals(*c).kSound1;
    // The flags show that the draws spread over the range. Each stands for an outer quarter of
    // 20000 to 24000, so 500 even draws miss one with a chance of about 0.75 to the power of 500.
    bool bLow = false, bHigh = false;
    for (int i = 0; i < 500; ++i)
    {
        unsigned long f = s.GetRandomFrequency();
        float v = s.GetRandomVolume();
        EXPECT_GE(f, 20000u);
        EXPECT_LE(f, 24000u);
        EXPECT_GE(v, 0.25f);
        EXPECT_LE(v, 0.75f);
        bLow |= f < 21000;
        bHigh |= f > 23000;
    }
    EXPECT_TRUE(bLow && bHigh);
    // A maximum below the minimum stays between the two.
    s.dwFrequencyMin = 30000;
    // Now the minimum is 30000 and the maximum 10000; a draw must still fall between them and not
    // wrap below zero.
    s.dwFrequencyMax = 10000;
    for (int i = 0; i < 100; ++i)
    {
        unsigned long f = s.GetRandomFrequency();
        EXPECT_GE(f, 10000u);
        EXPECT_LE(f, 30000u);
    }
    // The reset values.
    s.Reset();
    EXPECT_EQ(s.GetRandomFrequency(), 44100u);
    EXPECT_EQ(s.GetRandomVolume(), 1.0f);
    EXPECT_FALSE(s.IsLoaded());
    EXPECT_STREQ(s.szFileName, L"");
}

TEST_F(CreatureSound, LoadAnimationSoundsFillsOnlyTheEmptySounds)
{
    // Without an audio system no buffer is made, but the file names stay in the template, which is
    // what a later load needs.
    CreaturePtr c(kyrtest::LoadCreature(TwoSounds(kHum, kClick), nullptr, nullptr));
    CDataBase_Creature::CAttackVisuals& v = Visuals(*c);
    EXPECT_FALSE(v.kSound1.IsLoaded());
    EXPECT_FALSE(v.kSound2.IsLoaded());
    c->SetAudioSystem(&kAudio);
    // LoadSound is called directly on this one sound, so it needs the audio system itself; the
    // second sound is left for LoadAnimationSounds.
    v.kSound1.SetAudioSystem(&kAudio);
    ASSERT_EQ(v.kSound1.LoadSound(), Res_Ok);
    // The pointer is remembered to show that LoadAnimationSounds skips a loaded sound instead of
    // replacing its buffer.
    IDirectSoundBuffer8* lpFirst = v.kSound1.kSound.GetSound();
    EXPECT_EQ(c->LoadAnimationSounds(), Res_Ok);
    EXPECT_EQ(v.kSound1.kSound.GetSound(), lpFirst);
    EXPECT_TRUE(v.kSound2.IsLoaded());
    // Nothing to load: nothing changes.
    IDirectSoundBuffer8* lpSecond = v.kSound2.kSound.GetSound();
    EXPECT_EQ(c->LoadAnimationSounds(), Res_Ok);
    EXPECT_EQ(v.kSound2.kSound.GetSound(), lpSecond);
}

TEST_F(CreatureSound, AnimationSoundsAreDuplicates)
{
    CCreatureFile k;
    CCreatureGraph& g = k.kAnimations;
    unsigned long r = g.Node(L"Creature Animations"), a = g.Node(L"Animation"), s = g.Node(L"Sound2");
    // The animation hangs on link 7 of the root and its sound node on link 1 of the animation.
    g.Text(a, L"animation", L"animations\\sample.animation").Link(r, 7, a).Link(a, 1, s);
    g.Text(s, L"sound", kHum).Text(s, L"sound2", kClick).Float(s, L"percentage", 0.5f);
    CreaturePtr c(kyrtest::LoadCreature(k, nullptr, &kAudio));
    // An ASSERT, because the sound at index 0 is used next.
    ASSERT_EQ(c->GetNumAnimationSounds(), 1u);
    CDataBase_Creature::CSound* lpSound = c->GetAnimationSoundByIndex(0);
    ASSERT_NE(lpSound->kSound.GetSound(), nullptr);
    ASSERT_NE(lpSound->kSound2.GetSound(), nullptr);
    // As with attack sounds, the template must not play through the manager's shared buffer.
    EXPECT_NE(lpSound->kSound.GetSound(), kAudio.GetSoundManager()->CreateResource(kHum, 0)->GetSound());
    EXPECT_EQ(lpSound->fPercentage, 0.5f);
}
