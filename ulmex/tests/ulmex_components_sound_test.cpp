// The sound component on the test machine's DirectSound device (an ALSA
// null device whose output lands in a capture file): its own duplicate of
// the library sound, the volume channel, Destroy and Remove, the volume and
// pan the level gets for a listener, and every argument of "Sound" nodes.
#include "ulmex_test_animations.h"
#include "ulmex_test_components.h"

#include "core_audio_system.h"
#include "core_test_packages.h"
#include "core_test_sounddevice.h"
#include "core_test_sounds.h"

#include <cmath>
#include <cstring>

using namespace entity_test;

namespace
{
typedef EM::CEM_Entity_Sound Sound;

const wchar_t* const kTone = L"entity_sound_scratch\\tone.wav";

class SoundComponent : public CComponentLoaderTest
{
protected:
    // All tests of the suite share one window, one scratch folder with the tone file and one audio
    // device. The result of Create is stored rather than checked here; SetUp asserts it before
    // each test body.
    static void SetUpTestSuite()
    {
        shWindow = CreateAudioTestWindow(L"EntitySoundTestWindow");
        slpFiles = new ScratchFolder(L"entity_sound_scratch");
        slpFiles->MakeFile(L"tone.wav", MakeWav(Wav_Plain, 44100));
        slpAudio = new CTestAudioSystem;
        sResult = slpAudio->Create(shWindow);
    }
    static void TearDownTestSuite()
    {
        // Teardown runs against the order of creation: the device goes first, while the window it
        // was created on and the folder with its sound file still exist.
        delete slpAudio;
        slpAudio = nullptr;
        delete slpFiles;
        slpFiles = nullptr;
        DestroyWindow(shWindow);
    }
    void SetUp() override
    {
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no body runs on a
        // device that was not created.
        ASSERT_EQ(sResult, Res_Ok) << "DirectSound needs the ALSA null device";
        Start(nullptr, slpAudio);
    }
    unsigned long AddSound(const wchar_t* lpFile, const wchar_t* lpName = nullptr)
    {
        return AddNode(L"Sound", L"soundfile", lpFile, lpName);
    }
    // A failed build gives an empty vector, so the size checks in the tests stop them before an
    // index is used. The sounds come in the order of their nodes, which lets a test match sound i
    // with its i-th AddSound call.
    std::vector<Sound*> Sounds() { return Build() ? InGraphOrder(lpTop->lpSounds) : std::vector<Sound*>(); }
    // Gets the manager's own sound for the tone file, so that a test can compare its buffer with
    // the one a component holds.
    static CAudio_Sound* Library()
    {
        return slpAudio->GetSoundManager()->CreateResource(L">entity_sound_scratch\\tone.wav", 0);
    }

    static HWND shWindow;
    static ScratchFolder* slpFiles;
    static CTestAudioSystem* slpAudio;
    static Result sResult;
};
HWND SoundComponent::shWindow = nullptr;
ScratchFolder* SoundComponent::slpFiles = nullptr;
CTestAudioSystem* SoundComponent::slpAudio = nullptr;
// Starts as an error, so SetUp passes only after a Create that ran and succeeded.
Result SoundComponent::sResult = Res_Error;

// Counts of the capture's frames (32-bit float, left then right) that sound
// on the left only and on both sides.
struct SSides
{
    size_t dwLeftOnly = 0;
    size_t dwBoth = 0;
    // Silent and right-only frames are counted here as well, which makes this the total that the
    // other two are measured against.
    size_t dwFrames = 0;
};
// Steps through whole frames of 8 bytes and drops an incomplete one at the end: 20 bytes give 2
// frames.
SSides CountSides(const std::string& kBytes)
{
    SSides k;
    for (size_t i = 0; i + 8 <= kBytes.size(); i += 8, ++k.dwFrames)
    {
        float fLeft, fRight;
        // The bytes are copied because reading the string's characters through a float pointer
        // would break the aliasing rules.
        std::memcpy(&fLeft, kBytes.data() + i, 4);
        std::memcpy(&fRight, kBytes.data() + i + 4, 4);
        // A level of up to 0.01 counts as silence: 0.5 on the left with 0.004 on the right is a
        // left-only frame.
        const bool bLeft = std::fabs(fLeft) > 0.01f, bRight = std::fabs(fRight) > 0.01f;
        k.dwLeftOnly += bLeft && !bRight;
        k.dwBoth += bLeft && bRight;
    }
    return k;
}

std::string Listen(const std::wstring& kPath, DWORD dwMilliseconds) { return ListenToCapture(kPath, dwMilliseconds); }
} // namespace

// Each row fills one node and lists what its component must hold after the build. Radii are taken
// as they are, even -3, while the volume is limited to 0..1: 1.5 gives 1 and -0.5 gives 0. An int
// argument is not converted; the volume then reads 0 and not the default 1.
TEST_F(SoundComponent, EveryArgumentOfASoundNode)
{
    struct SRow
    {
        const char* lpWhat;
        std::function<void(CGraphMaker&, unsigned long)> fnFill;
        float fMin, fMax, fVolume;
    } kRows[] = {
        {"defaults", [](CGraphMaker&, unsigned long) {}, 0, 0, 1},
        {"radii as read",
         [](CGraphMaker& m, unsigned long n) { m.Float(n, L"minradius", -3).Float(n, L"maxradius", 1e9f); }, -3, 1e9f,
         1},
        {"volume above 1", [](CGraphMaker& m, unsigned long n) { m.Float(n, L"volume", 1.5f); }, 0, 0, 1},
        {"volume below 0", [](CGraphMaker& m, unsigned long n) { m.Float(n, L"volume", -0.5f); }, 0, 0, 0},
        {"volume in range", [](CGraphMaker& m, unsigned long n) { m.Float(n, L"volume", 0.25f); }, 0, 0, 0.25f},
        {"volume stored as an int reads 0", [](CGraphMaker& m, unsigned long n) { m.Int(n, L"volume", 1); }, 0, 0, 0},
    };
    std::vector<unsigned long> kNodes;
    for (const SRow& r : kRows)
    {
        // The name has 20 characters, of which the component keeps the first 15.
        kNodes.push_back(AddSound(kTone, L"abcdefghijklmnopqrst"));
        r.fnFill(g, kNodes.back());
    }
    // Added last, so its component is the back of the list and does not shift the rows' indices.
    unsigned long dwMissingFile = AddSound(L"entity_sound_scratch\\missing.wav");
    std::vector<Sound*> kSounds = Sounds();
    ASSERT_EQ(kSounds.size(), kNodes.size() + 1);
    CAudio_Sound* lpLibrary = Library();
    // With a null library sound the comparison below would hold for every component and prove
    // nothing.
    ASSERT_NE(lpLibrary->GetSound(), nullptr);
    for (size_t i = 0; i < kNodes.size(); ++i)
    {
        SCOPED_TRACE(kRows[i].lpWhat);
        EXPECT_FLOAT_EQ(kSounds[i]->fMinRadius, kRows[i].fMin);
        EXPECT_FLOAT_EQ(kSounds[i]->fMaxRadius, kRows[i].fMax);
        EXPECT_FLOAT_EQ(kSounds[i]->fVolume, kRows[i].fVolume);
        EXPECT_STREQ(kSounds[i]->GetName(), L"abcdefghijklmno");
        EXPECT_EQ(kSounds[i]->GetUserData(), g.kGraph.GetNode(kNodes[i]));
        ASSERT_NE(kSounds[i]->sound.GetSound(), nullptr) << "a duplicate of its own";
        EXPECT_NE(kSounds[i]->sound.GetSound(), lpLibrary->GetSound());
    }
    EXPECT_EQ(kSounds.back()->sound.GetSound(), nullptr) << "a sound that is not found leaves the component empty";
    EXPECT_EQ(kSounds.back()->GetUserData(), g.kGraph.GetNode(dwMissingFile));
    // The empty component counts too: 6 rows and the missing file make 7.
    EXPECT_EQ(kManager.GetCreationCounter(EM::Count_Sounds).dwCount, kNodes.size() + 1);
}

// Unlike a file that is not found, which still yields an empty component, a node without the file
// argument stops the scan: neither it nor the valid node after it becomes a component.
TEST_F(SoundComponent, AMissingSoundFileArgumentEndsTheScan)
{
    AddSound(kTone, L"first");
    AddSound(nullptr, L"nofile");
    AddSound(kTone, L"later");
    std::vector<Sound*> kSounds = Sounds();
    ASSERT_EQ(kSounds.size(), 1u);
    EXPECT_STREQ(kSounds[0]->GetName(), L"first");
    EXPECT_EQ(kManager.GetCreationCounter(EM::Count_Sounds).dwCount, 1u);
}

// The set has one entry for each component name. Its values are limited to 0..1 on their way to
// the playing sound (1.4 to 1, -2 to 0) and replace the base volume of 0.3 there without changing
// fVolume.
TEST_F(SoundComponent, VolumeChannelIsClampedAndLeavesTheBaseVolume)
{
    CTestFiles kFiles;
    CEngine_Animation_System kSystem;
    CEngine_AnimationSetRef hSet;
    ASSERT_TRUE(LoadAnimationSet(kFiles, kSystem, hSet,
                                 {{L"loud", {{L"volume", 1.4f}}, {}},
                                  {L"quiet", {{L"volume", 0.5f}}, {}},
                                  {L"muted", {{L"volume", -2.0f}}, {}}}));
    // The global volume is static and outlives this test, so it is saved, set to 1 for exact
    // expectations and put back at the end.
    const float fGlobal = CAudio_Sound::GetGlobalSoundVolume();
    CAudio_Sound::SetGlobalSoundVolume(1.0f);
    for (const wchar_t* lpName : {L"loud", L"quiet", L"muted"})
        g.Float(AddSound(kTone, lpName), L"volume", 0.3f);
    std::vector<Sound*> kSounds = Sounds();
    ASSERT_EQ(kSounds.size(), 3u);
    const float kExpected[] = {1.0f, 0.5f, 0.0f};
    for (size_t i = 0; i < 3; ++i)
    {
        // A start value that differs from every expected one shows whether an update touched the
        // sound.
        kSounds[i]->sound.SetVolume(0.1f);
        kSounds[i]->UpdateAnimations(0.0f); // no set yet: nothing
        EXPECT_NEAR(kSounds[i]->sound.GetVolume(), 0.1f, 0.01f);
        kSounds[i]->hAnimationSet = hSet;
        kSounds[i]->LinkAnimations();
        kSounds[i]->UpdateAnimations(0.0f);
        EXPECT_NEAR(kSounds[i]->sound.GetVolume(), kExpected[i], 0.01f) << i;
        EXPECT_FLOAT_EQ(kSounds[i]->fVolume, 0.3f);
    }
    CAudio_Sound::SetGlobalSoundVolume(fGlobal);

    // Returned to the pool the sound is freed and the channel dropped.
    Sound* lpSound = kSounds[0];
    // The pool keeps the memory of a returned node, which is why lpSound can still be read below.
    DestroyTop();
    EXPECT_EQ(lpSound->sound.GetSound(), nullptr);
    EXPECT_FALSE(lpSound->anVolume.IsValid());
}

// Between the radii the base volume fades linearly: at 7.5 of 5..10 it is 0.5 * (10 - 7.5) / 5 =
// 0.25. Inside the near radius it rises to 1 at the source: at distance 1, 0.5 + 0.5 * (1 - 1/5) =
// 0.9. The pan is the direction to the source measured along vRight.
TEST_F(SoundComponent, VolumeAndPanForAListener)
{
    const CMath_Vector3 vRight(1, 0, 0);
    const CMath_Vector3 vSource(0, 0, 0);
    struct SCase
    {
        const char* lpWhat;
        CMath_Vector3 vListener;
        float fNear, fFar, fBase;
        float fVolume, fPan;
    } kCases[] = {
        {"at the near radius", CMath_Vector3(0, 0, 5), 5, 10, 0.5f, 0.5f, 0},
        {"inside it, up to full volume", CMath_Vector3(0, 0, 1), 5, 10, 0.5f, 0.9f, 0},
        {"on the source", CMath_Vector3(0, 0, 0), 5, 10, 0.5f, 1.0f, 0},
        {"halfway", CMath_Vector3(0, 0, -7.5f), 5, 10, 0.5f, 0.25f, 0},
        {"at the far radius", CMath_Vector3(0, 10, 0), 5, 10, 0.5f, 0.0f, 0},
        {"beyond it", CMath_Vector3(0, 0, 40), 5, 10, 1.0f, 0.0f, 0},
        {"straight to the right", CMath_Vector3(-6, 0, 0), 5, 10, 1.0f, 0.8f, 1},
        {"straight to the left", CMath_Vector3(6, 0, 0), 5, 10, 1.0f, 0.8f, -1},
        {"half way round", CMath_Vector3(-3, 0, 3), 5, 10, 1.0f, 1.0f, 0.70710678f},
        // Equal radii: full base volume up to them, nothing beyond.
        {"equal radii, inside", CMath_Vector3(0, 0, 2), 4, 4, 0.6f, 0.6f, 0},
        {"equal radii, at them", CMath_Vector3(0, 0, 4), 4, 4, 0.6f, 0.6f, 0},
        {"equal radii, beyond", CMath_Vector3(0, 0, 4.5f), 4, 4, 0.6f, 0.0f, 0},
        {"equal radii 0, on the source", CMath_Vector3(0, 0, 0), 0, 0, 0.6f, 0.6f, 0},
    };
    for (const SCase& c : kCases)
    {
        // Both start outside the valid results, so an output that is not written fails the checks.
        float fVolume = -1.0f, fPan = -2.0f;
        EXPECT_EQ(Sound::GetListenerMix(vSource, c.vListener, vRight, c.fNear, c.fFar, c.fBase, &fVolume, &fPan),
                  Res_Ok);
        EXPECT_NEAR(fVolume, c.fVolume, 1e-5f) << c.lpWhat;
        EXPECT_NEAR(fPan, c.fPan, 1e-5f) << c.lpWhat;
        // A listener on the source has no direction, and equal radii leave a range of 0; a
        // division by either would show up here.
        EXPECT_TRUE(std::isfinite(fVolume) && std::isfinite(fPan)) << c.lpWhat;
    }
}

TEST_F(SoundComponent, TwoComponentsOfOneFilePlayAtOnceAndDestroySilencesThem)
{
    const std::wstring kCapture = CapturePath();
    ASSERT_FALSE(kCapture.empty());
    const float fGlobal = CAudio_Sound::GetGlobalSoundVolume();
    CAudio_Sound::SetGlobalSoundVolume(1.0f);
    AddSound(kTone, L"left");
    AddSound(kTone, L"right");
    std::vector<Sound*> kSounds = Sounds();
    ASSERT_EQ(kSounds.size(), 2u);
    for (Sound* s : kSounds)
    {
        // At 5 units both sources lie well inside the near radius, so distance does not make them
        // quieter.
        s->fMinRadius = 100.0f;
        s->fMaxRadius = 200.0f;
    }
    // Listener at the origin facing +z; one sound on each side.
    const CMath_Vector3 vListener(0, 0, 0), vRight(1, 0, 0);
    ASSERT_EQ(kSounds[0]->PlayForListener(CMath_Vector3(-5, 0, 0), vListener, vRight), Res_Ok);
    // Captured before the second sound starts, so this recording holds the first one alone.
    std::string kOne = Listen(kCapture, 600);
    ASSERT_EQ(kSounds[1]->PlayForListener(CMath_Vector3(5, 0, 0), vListener, vRight), Res_Ok);
    std::string kBoth = Listen(kCapture, 600);
    EXPECT_TRUE(kSounds[0]->sound.IsPlaying());
    EXPECT_TRUE(kSounds[1]->sound.IsPlaying());
    EXPECT_TRUE(HasSound(kOne));
    EXPECT_TRUE(HasSound(kBoth));
    // Each sound is panned hard to its side: the first alone fills the left
    // channel only, both together fill both channels of the same frames.
    const SSides kFirst = CountSides(kOne), kTogether = CountSides(kBoth);
    // Frames at or near zero count only towards the total, so a quarter is asked for and not all
    // of them.
    EXPECT_GT(kFirst.dwLeftOnly, kFirst.dwFrames / 4) << "one sound, panned left";
    EXPECT_EQ(kFirst.dwBoth, 0u);
    EXPECT_GT(kTogether.dwBoth, kTogether.dwFrames / 4) << "both sounds at once";

    for (Sound* s : kSounds)
        EXPECT_EQ(s->Destroy(), Res_Ok);
    EXPECT_EQ(kSounds[0]->sound.GetSound(), nullptr);
    Listen(kCapture, 500); // what the device still held
    EXPECT_FALSE(HasSound(Listen(kCapture, 300)));
    CAudio_Sound::SetGlobalSoundVolume(fGlobal);
}
