// The audio system, sounds and music on the DirectSound device of the test
// machine (an ALSA null device whose output lands in a capture file).
#include "core_audio_system.h"
#include "core_system_packagemanager.h"
#include "core_test_sounddevice.h"
#include "core_test_packages.h"
#include "core_test_sounds.h"

#include <gtest/gtest.h>
#include <vorbis/vorbisenc.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>

namespace
{
// A null buffer and a failed GetCaps both give 0, so in a test a missing buffer appears as a size
// mismatch and not as a crash.
DWORD BufferBytes(IDirectSoundBuffer8* lpBuffer)
{
    DSBCAPS kCaps = {};
    // DirectSound refuses GetCaps unless dwSize is filled in first; without this line the function
    // would return 0 for every buffer.
    kCaps.dwSize = sizeof(kCaps);
    return lpBuffer && SUCCEEDED(lpBuffer->GetCaps(&kCaps)) ? kCaps.dwBufferBytes : 0;
}

// Waits up to dwMilliseconds for fnDone, calling fnStep in between.
template <class D, class S> bool WaitFor(D fnDone, S fnStep, DWORD dwMilliseconds)
{
    // The elapsed time is an unsigned difference, which stays right when the tick counter wraps
    // round to 0.
    const DWORD dwStart = GetTickCount();
    // The condition is tested before the timeout and before the first step, so a condition that
    // already holds returns true without calling fnStep.
    while (!fnDone())
    {
        if (GetTickCount() - dwStart > dwMilliseconds)
            return false;
        fnStep();
        Sleep(5);
    }
    return true;
}

// The tests of this suite share one window, one audio system and one folder of sound files, all
// made once. Between tests only the song list and the buffer size are reset, so a test that
// changes another setting, such as a global volume or the sound switch, has to put it back itself.
class AudioTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // The window comes first because Create takes its handle.
        shWindow = CreateAudioTestWindow(L"AudioTestWindow");
        slpSystem = new CTestAudioSystem;
        // The result is only stored here. SetUp asserts it, so without a device each test of the
        // suite fails with the same message and its body is not run.
        sResult = slpSystem->Create(shWindow);
        slpFiles = new ScratchFolder(L"audio_scratch");
        // The files hold stereo 16-bit frames of 4 bytes at 44100 per second: 22050 frames last
        // half a second and fill 88200 bytes, and the 11025 of other.ogg last a quarter of a
        // second.
        slpFiles->MakeFile(L"tone.wav", MakeWav(Wav_Plain, 22050));
        slpFiles->MakeFile(L"tone.ogg", MakeOgg(22050));
        slpFiles->MakeFile(L"other.ogg", MakeOgg(11025));
    }
    static void TearDownTestSuite()
    {
        // Teardown goes in the reverse order of use: the system is deleted while the window it was
        // created with still exists.
        delete slpSystem;
        slpSystem = nullptr;
        delete slpFiles;
        slpFiles = nullptr;
        DestroyWindow(shWindow);
    }
    void SetUp() override { ASSERT_EQ(sResult, Res_Ok) << "DirectSound needs the ALSA null device"; }
    void TearDown() override
    {
        // Song indices count from the start of the list, so a song left behind would shift the
        // indices the next test expects.
        slpSystem->RemoveAllSongs();
        slpSystem->SetDefaultBufferSize();
    }
    static std::wstring File(const wchar_t* lpName) { return std::wstring(L"audio_scratch\\") + lpName; }

    static HWND shWindow;
    static CTestAudioSystem* slpSystem;
    static Result sResult;
    static ScratchFolder* slpFiles;
};
HWND AudioTest::shWindow = nullptr;
CTestAudioSystem* AudioTest::slpSystem = nullptr;
Result AudioTest::sResult = Res_Error;
ScratchFolder* AudioTest::slpFiles = nullptr;
} // namespace

// This test uses a system of its own on which Create is never called, so it needs neither the
// fixture nor a sound device.
TEST(AudioSystemTest, WithoutDeviceNothingIsCreated)
{
    CTestAudioSystem kSystem;
    EXPECT_EQ(kSystem.Destroy(), Res_Ok);
    EXPECT_EQ(kSystem.GetDeviceReferenceCount(), 0u);
    EXPECT_EQ(kSystem.CreateSound(nullptr, L"x.wav", 0), Res_Error);
    EXPECT_EQ(kSystem.GetBufferSize(), 0x640000u);

    CLogCapture kLog;
    CAudio_Sound kOrphan;
    kOrphan.SetName(L"x.wav");
    // The sound has a name but has not been attached to a system yet, so it has no device to
    // create a buffer on.
    EXPECT_EQ(kOrphan.Create(0), Res_Error);
    EXPECT_EQ(kSystem.CreateSound(&kOrphan, L"x.wav", 0), Res_Error); // no device
    EXPECT_EQ(kOrphan.Play(0), Res_Error);
    // Volumes run from 0 to 1, so -1 is free to mean that there is no buffer, or for GetSongVolume
    // no such song.
    EXPECT_EQ(kOrphan.GetVolume(), -1.0f);
    EXPECT_EQ(kSystem.GetSongVolume(0), -1.0f);
    EXPECT_EQ(kSystem.RemoveSong(0), Res_Error);
}

// Each shape is written to the same file name and loaded afresh. The log text is null for the
// shapes that load, and is read only in the branch for refused ones.
TEST_F(AudioTest, WavFilesLoadOrFailCleanly)
{
    struct Case
    {
        WavShape eShape;
        Result eResult;
        const wchar_t* lpLog;
    } kCases[] = {
        {Wav_Plain, Res_Ok, nullptr},
        {Wav_LongFormat, Res_Ok, nullptr},
        {Wav_Truncated, Res_Error, L"truncated"},
        {Wav_NoData, Res_Error, L"no format or data chunk"},
        {Wav_NotRiff, Res_Error, L"not a RIFF WAVE file"},
        {Wav_Extensible, Res_Ok, nullptr},
        {Wav_ExtensibleFloat, Res_Error, L"unsupported sound format"},
    };
    for (const Case& c : kCases)
    {
        SCOPED_TRACE(c.eShape);
        slpFiles->MakeFile(L"case.wav", MakeWav(c.eShape, 4410));
        CLogCapture kLog;
        CAudio_Sound kSound;
        EXPECT_EQ(slpSystem->CreateSound(&kSound, File(L"case.wav").c_str(), 0), c.eResult);
        if (c.eResult == Res_Ok)
        {
            // 4410 frames of 4 bytes make 17640 bytes: the buffer holds the samples alone,
            // whatever the size of the format chunk before them.
            EXPECT_EQ(BufferBytes(kSound.GetSound()), 4410u * 4);
            EXPECT_EQ(kSound.Play(0), Res_Ok);
            EXPECT_TRUE(kSound.IsPlaying());
            EXPECT_EQ(kSound.Stop(1), Res_Ok);
            EXPECT_FALSE(kSound.IsPlaying());
        }
        else
        {
            EXPECT_EQ(kSound.GetSound(), nullptr);
            // Exactly one line is expected, so a refusal that is reported at two levels with the
            // same text fails here too.
            EXPECT_EQ(kLog.Count(c.lpLog), 1u);
            EXPECT_EQ(kSound.Play(0), Res_Error);
        }
    }
    CLogCapture kLog;
    CAudio_Sound kMissing;
    EXPECT_EQ(slpSystem->CreateSound(&kMissing, File(L"missing.wav").c_str(), 0), Res_Error);
    EXPECT_EQ(kLog.Count(L"Core::CAudio_Sound: failed to load sound (audio_scratch\\missing.wav)"), 1u);
}

// Only the exact lower-case endings pick a loader. Any of these other names gives Res_Ok but no
// buffer, even tone and tone.txt, which the fixture never writes. A caller can therefore not take
// Res_Ok as proof that there is something to play.
TEST_F(AudioTest, ExtensionsChooseTheLoaderExactly)
{
    for (const wchar_t* lpName : {L"tone.WAV", L"tone", L"tone.txt"})
    {
        CAudio_Sound kSound;
        EXPECT_EQ(slpSystem->CreateSound(&kSound, File(lpName).c_str(), 0), Res_Ok);
        EXPECT_EQ(kSound.GetSound(), nullptr);
        EXPECT_EQ(kSound.Play(0), Res_Error);
    }
}

TEST_F(AudioTest, VolumePanFrequencyAndDuplicates)
{
    CAudio_Sound kSound;
    ASSERT_EQ(slpSystem->CreateSound(&kSound, File(L"tone.wav").c_str(), 0), Res_Ok);
    EXPECT_EQ(kSound.SetVolume(0.5f), Res_Ok);
    LONG iVolume = 0;
    kSound.GetSound()->GetVolume(&iVolume);
    // DirectSound counts volume in hundredths of a decibel: 2000 x log10(0.5) is -602.06, cut to
    // -602. Converting that back gives about 0.50003, hence the tolerance in the next check.
    EXPECT_EQ(iVolume, -602);
    EXPECT_NEAR(kSound.GetVolume(), 0.5f, 0.01f);
    // A volume that is not a number is accepted and becomes silence.
    EXPECT_EQ(kSound.SetVolume(std::nanf("")), Res_Ok);
    EXPECT_EQ(kSound.GetVolume(), 0.0f);
    // Raised to full first, so that the 0 read below must come from the tiny volume and not from
    // the step before.
    kSound.SetVolume(1.0f);
    // 2000 x log10(1e-7) is -14000, while the lowest volume a DirectSound buffer takes is -10000.
    EXPECT_EQ(kSound.SetVolume(1e-7f), Res_Ok) << "below the buffer's range: silent, not refused";
    EXPECT_EQ(kSound.GetVolume(), 0.0f);
    EXPECT_EQ(kSound.SetPan(0.25f), Res_Ok);
    LONG iPan = 0;
    kSound.GetSound()->GetPan(&iPan);
    // DirectSound pans from -10000 to 10000, so 0.25 becomes 2500, towards the right.
    EXPECT_EQ(iPan, 2500);
    EXPECT_EQ(kSound.SetFrequency(22050), Res_Ok);
    EXPECT_EQ(kSound.RestoreFrequency(), Res_Ok);

    CAudio_Sound kCopy;
    ASSERT_EQ(kCopy.CreateDuplicate(kSound), Res_Ok);
    // The copy has a buffer object of its own and so its own play state: playing it leaves the
    // original stopped.
    EXPECT_NE(kCopy.GetSound(), kSound.GetSound());
    EXPECT_STREQ(kCopy.GetName(), kSound.GetName());
    EXPECT_EQ(kCopy.Play(0), Res_Ok);
    EXPECT_TRUE(kCopy.IsPlaying());
    EXPECT_FALSE(kSound.IsPlaying());
    kCopy.Stop(1);

    // Effect buffers have no pan or frequency control.
    CAudio_Sound kEffects;
    ASSERT_EQ(slpSystem->CreateSound(&kEffects, File(L"tone.wav").c_str(), CAudio_Sound::Flag_Effects), Res_Ok);
    EXPECT_EQ(kEffects.SetPan(0.5f), Res_Error);
    EXPECT_EQ(kEffects.SetFrequency(22050), Res_Error);
    // Removing effects succeeds even though none were set on this buffer.
    EXPECT_EQ(kEffects.RemoveEffects(), Res_Ok);

    // With sound switched off a plain sound stays silent.
    CAudio_Sound::SetGlobalSoundOn(0);
    // Play still reports Res_Ok while sound is off; only IsPlaying tells that nothing started.
    EXPECT_EQ(kSound.Play(0), Res_Ok);
    EXPECT_FALSE(kSound.IsPlaying());
    // The switch is static and shared by all sounds; left off, it would silence the tests that run
    // later.
    CAudio_Sound::SetGlobalSoundOn(1);
}

TEST_F(AudioTest, OggDecodesWholeOrStreamsAndRejectsBadFiles)
{
    // A size far below the 88200 decoded bytes tells the two modes apart: the whole sound ignores
    // it, while the stream gets two halves of 4096, 8192 bytes together.
    slpSystem->SetBufferSize(4096);
    CAudio_Sound kWhole;
    ASSERT_EQ(slpSystem->CreateSound(&kWhole, File(L"tone.ogg").c_str(), 0), Res_Ok);
    EXPECT_EQ(BufferBytes(kWhole.GetSound()), 22050u * 4); // the whole file, not just two halves
    EXPECT_EQ(kWhole.IsMusic(), 0);
    EXPECT_EQ(kWhole.Play(0), Res_Ok);
    EXPECT_EQ(kWhole.Stop(1), Res_Ok);

    CAudio_Sound kStream;
    ASSERT_EQ(slpSystem->CreateSound(&kStream, File(L"tone.ogg").c_str(), CAudio_Sound::Flag_Stream), Res_Ok);
    EXPECT_EQ(BufferBytes(kStream.GetSound()), 8192u);
    EXPECT_EQ(kStream.IsMusic(), 1);
    EXPECT_EQ(kStream.Destroy(), Res_Ok);
    EXPECT_EQ(kStream.IsMusic(), 0);

    std::string kBroken = MakeOgg(4410);
    // Overwrites 40 bytes in place, so the length stays the same. In an Ogg Vorbis file this
    // offset lies in the opening headers, so the decoder cannot be opened at all.
    kBroken.replace(40, 40, 40, 'x');
    slpFiles->MakeFile(L"broken.ogg", kBroken);
    struct Case
    {
        const wchar_t* lpName;
        const wchar_t* lpLog;
    } kCases[] = {
        {L"broken.ogg", L"for decoding"},
        {L"missing.ogg", L"Core::CAudio_Sound: failed to open: audio_scratch\\missing.ogg..."},
    };
    for (const Case& c : kCases)
    {
        CLogCapture kLog;
        CAudio_Sound kBad;
        EXPECT_EQ(slpSystem->CreateSound(&kBad, File(c.lpName).c_str(), CAudio_Sound::Flag_Stream), Res_Error);
        EXPECT_EQ(kBad.GetSound(), nullptr);
        // A stream that failed to open must not go on counting as music.
        EXPECT_EQ(kBad.IsMusic(), 0);
        EXPECT_EQ(kLog.Count(c.lpLog), 1u) << c.lpName;
    }
}

TEST_F(AudioTest, SoundsAreFoundInPackages)
{
    ScratchFolder kPackages(L"audio_packages");
    kPackages.MakeFile(L"a.package", BuildTestPackage({{L"packed\\song.ogg", MakeOgg(4410)},
                                                       {L"packed\\tone.wav", MakeWav(Wav_LongFormat, 4410)}}));
    // Sounds look for packages through this global pointer, so the test swaps in its own manager
    // and puts the saved one back at the end.
    CSys_PackageManager* lpSaved = PackageManager;
    CSys_PackageManager kManager;
    PackageManager = &kManager;
    ASSERT_EQ(kManager.AddPackage(kPackages.Path(L"a.package").c_str()), Res_Ok);
    // These paths exist only inside the package, so loading them proves that the lookup went
    // there.
    for (const wchar_t* lpName : {L"packed\\song.ogg", L"packed\\tone.wav"})
    {
        CAudio_Sound kSound;
        EXPECT_EQ(slpSystem->CreateSound(&kSound, lpName, 0), Res_Ok) << lpName;
        EXPECT_EQ(BufferBytes(kSound.GetSound()), 4410u * 4) << lpName;
    }
    kManager.Destroy();
    PackageManager = lpSaved;
}

TEST_F(AudioTest, StreamPlaysToItsEndOrWraps)
{
    // 8820 bytes are 2205 frames, 50 ms at 44100 per second. The 11025 frames of other.ogg fill
    // five such halves, so the two-half buffer has to be refilled before the end is reached.
    slpSystem->SetBufferSize(8820); // 50 ms halves
    for (int bLoop : {0, 1})
    {
        SCOPED_TRACE(bLoop);
        CAudio_Sound kStream;
        ASSERT_EQ(slpSystem->CreateSound(&kStream, File(L"other.ogg").c_str(), CAudio_Sound::Flag_Stream), Res_Ok);
        EXPECT_EQ(kStream.Play(bLoop), Res_Ok);
        EXPECT_EQ(kStream.IsFinished(), 0);
        // The waiting loop calls Update itself, as this stream is not one of the system's songs.
        // For a looping stream IsFinished means that the end was reached once, not that playback
        // stopped.
        EXPECT_TRUE(WaitFor([&] { return kStream.IsFinished() == 1; }, [&] { kStream.Update(); }, 10000));
        if (bLoop)
        {
            // Past its end a looping stream keeps playing from the start.
            EXPECT_TRUE(kStream.IsPlaying());
            EXPECT_EQ(kStream.IsMusic(), 1);
        }
        else
        {
            // The end of the file can be reported while the buffer is still playing its last part,
            // so stopping is waited for separately.
            EXPECT_TRUE(WaitFor([&] { return !kStream.IsPlaying(); }, [&] { kStream.Update(); }, 10000));
        }
    }
}

TEST_F(AudioTest, LibraryLoadsOnceAndLeavesStreamsAlone)
{
    TTreeAudio<CAudio_Sound>* lpLibrary = slpSystem->GetSoundManager();
    const std::wstring kWav = File(L"tone.wav");
    CAudio_Sound* lpPlain = lpLibrary->CreateResource(kWav.c_str(), 0);
    ASSERT_NE(lpPlain, nullptr);
    // The second request for the same name returns the object already loaded, not another copy.
    EXPECT_EQ(lpLibrary->CreateResource(kWav.c_str(), 0), lpPlain);
    EXPECT_STREQ(lpPlain->GetName(), kWav.c_str());
    CAudio_Sound* lpStream = lpLibrary->CreateResource(File(L"tone.ogg").c_str(), CAudio_Sound::Flag_Stream);
    ASSERT_NE(lpStream, nullptr);
    ASSERT_EQ(lpStream->IsMusic(), 1);
    // Set to full so that the check after the global change shows the stream was passed over: 0.25
    // reaches the plain sound only.
    lpStream->SetVolume(1.0f);

    EXPECT_EQ(slpSystem->SetGlobalSoundVolume(0.25f), Res_Ok);
    EXPECT_NEAR(lpPlain->GetVolume(), 0.25f, 0.01f);
    EXPECT_EQ(lpStream->GetVolume(), 1.0f);
    // Both loop, because the files last half a second and a sound that ended by itself would look
    // as if it had been stopped.
    lpStream->Play(1);
    lpPlain->Play(1);
    EXPECT_EQ(slpSystem->StopSounds(), Res_Ok);
    EXPECT_FALSE(lpPlain->IsPlaying());
    EXPECT_TRUE(lpStream->IsPlaying());
    // The system is shared with the other tests and TearDown does not reset this volume.
    slpSystem->SetGlobalSoundVolume(1.0f);
    EXPECT_EQ(lpLibrary->DeleteAll(), Res_Ok);
    EXPECT_EQ(lpLibrary->GetNumKeys(), 0u);
}

TEST_F(AudioTest, SongsCrossFade)
{
    const std::wstring kFirst = File(L"tone.ogg"), kSecond = File(L"other.ogg");
    ASSERT_EQ(slpSystem->LoadMusic(kFirst.c_str()), Res_Ok);
    EXPECT_EQ(slpSystem->GetBufferSize(), 0x640000u);
    ASSERT_EQ(slpSystem->GetNumSongs(), 1u);
    // The file lasts half a second while the test moves time on by several, so without looping the
    // song could end before its fade does.
    ASSERT_EQ(slpSystem->SetSongLoopable(0, 1), Res_Ok);
    EXPECT_EQ(slpSystem->MoveTime(3.0f), Res_Ok);
    // Three seconds give at least 0.3, a rise of 0.1 per second. The bound is one-sided because
    // the system's own update thread also advances the fade.
    EXPECT_GE(slpSystem->GetSongFade(0), 0.3f);
    EXPECT_NEAR(slpSystem->GetSongVolume(0), slpSystem->GetSongFade(0), 0.05f);

    ASSERT_EQ(slpSystem->LoadMusic(kSecond.c_str()), Res_Ok);
    ASSERT_EQ(slpSystem->GetNumSongs(), 2u);
    EXPECT_EQ(slpSystem->SetSongLoopable(1, 1), Res_Ok);
    wchar_t szFile[64];
    EXPECT_EQ(slpSystem->GetSongFile(1, szFile, 64), Res_Ok);
    EXPECT_STREQ(szFile, kSecond.c_str());
    // The path does not fit in 4 characters and is refused, not cut short. Index 2 below is one
    // past the last song.
    EXPECT_EQ(slpSystem->GetSongFile(1, szFile, 4), Res_Error);
    EXPECT_EQ(slpSystem->GetSongFile(2, szFile, 64), Res_Error);

    // Half way: the first falls while the second rises.
    slpSystem->MoveTime(1.5f);
    float fFirst = slpSystem->GetSongFade(0), fSecond = slpSystem->GetSongFade(1);
    EXPECT_LT(fFirst, 0.3f);
    EXPECT_GE(fSecond, 0.15f);
    // The first song stood below 0.3, so three more seconds at 0.1 per second take it to 0. It is
    // then removed and the second song moves from index 1 to index 0.
    slpSystem->MoveTime(3.0f);
    ASSERT_EQ(slpSystem->GetNumSongs(), 1u); // the first faded out and went
    EXPECT_EQ(slpSystem->GetSongFile(0, szFile, 64), Res_Ok);
    EXPECT_STREQ(szFile, kSecond.c_str());
    EXPECT_GT(slpSystem->GetSongFade(0), fSecond);

    // Fading out and back in before it is gone keeps the song.
    EXPECT_EQ(slpSystem->FadeSong(0, 1), Res_Ok);
    slpSystem->MoveTime(1.0f);
    EXPECT_EQ(slpSystem->FadeSong(0, 0), Res_Ok);
    slpSystem->MoveTime(1.0f);
    EXPECT_EQ(slpSystem->GetNumSongs(), 1u);
    EXPECT_EQ(slpSystem->FadeSong(1, 1), Res_Error);
    EXPECT_EQ(slpSystem->GetSongVolume(1), -1.0f);

    // Music switched off pauses the songs; switching on resumes them.
    EXPECT_EQ(slpSystem->ToggleMusic(), Res_Ok);
    EXPECT_EQ(slpSystem->IsMusicActive(), 0);
    // Changed while music is off: MoveTime must not pass the new volume on until music is active
    // again, which the two readings around ActivateMusic show.
    slpSystem->SetMusicVolume(0.0f);
    slpSystem->MoveTime(0.1f);
    EXPECT_GT(slpSystem->GetSongVolume(0), 0.1f); // not given the volume while off
    EXPECT_EQ(slpSystem->ActivateMusic(), Res_Ok);
    slpSystem->MoveTime(0.1f);
    EXPECT_EQ(slpSystem->GetSongVolume(0), 0.0f);
    // A volume of 0 is not a finished fade, so the silent song stays in the list.
    EXPECT_EQ(slpSystem->GetNumSongs(), 1u);
    // Put back for the later tests, since TearDown leaves the music volume alone.
    slpSystem->SetMusicVolume(1.0f);
    EXPECT_EQ(slpSystem->RemoveAllSongs(), Res_Ok);
    EXPECT_EQ(slpSystem->GetNumSongs(), 0u);
}

TEST_F(AudioTest, SongWithoutFileIsDropped)
{
    slpSystem->LoadMusic(File(L"missing.ogg").c_str());
    EXPECT_EQ(slpSystem->GetNumSongs(), 1u);
    // The song is counted as soon as it is loaded, even without a file. A step of zero seconds is
    // enough to drop it, so this does not wait for a fade.
    slpSystem->MoveTime(0.0f);
    EXPECT_EQ(slpSystem->GetNumSongs(), 0u);
}


TEST_F(AudioTest, CaptureHoldsSamplesWhilePlayingAndSilenceAfterStop)
{
    const char* lpCapture = std::getenv("KYR_AUDIO_CAPTURE");
    ASSERT_NE(lpCapture, nullptr);
    // Widens the path character by character, which fits plain ASCII paths.
    std::wstring kPath(lpCapture, lpCapture + std::strlen(lpCapture));
    // The capture file already holds the output of earlier tests, so its present length serves as
    // the offset from which this test reads.
    const unsigned long long qwStart = ReadCapture(kPath.c_str(), 0).size();

    CAudio_Sound kSound;
    ASSERT_EQ(slpSystem->CreateSound(&kSound, File(L"tone.wav").c_str(), 0), Res_Ok);
    ASSERT_EQ(kSound.Play(1), Res_Ok);
    // The sound loops so that samples keep coming while the file is polled. The step is empty
    // because a fully loaded sound needs no Update calls.
    EXPECT_TRUE(WaitFor([&] { return HasSound(ReadCapture(kPath.c_str(), qwStart)); }, [] {}, 10000));
    ASSERT_EQ(kSound.Stop(1), Res_Ok);

    // What the device still held when it stopped may follow; after that only
    // silence (or nothing) is written.
    Sleep(500);
    // The earlier offset plus the bytes read from it gives the new end of the file, so the last
    // check sees only what was written after the pause.
    const unsigned long long qwAfter = qwStart + ReadCapture(kPath.c_str(), qwStart).size();
    Sleep(300);
    EXPECT_FALSE(HasSound(ReadCapture(kPath.c_str(), qwAfter)));
}

TEST_F(AudioTest, UpdateThreadFadesSongsOnItsOwn)
{
    ASSERT_EQ(slpSystem->LoadMusic(File(L"tone.ogg").c_str()), Res_Ok);
    slpSystem->SetSongLoopable(0, 1);
    // MoveTime is never called here and the step is empty, so only the system's own thread can
    // raise the fade.
    EXPECT_TRUE(WaitFor([] { return slpSystem->GetSongFade(0) > 0.002f; }, [] {}, 5000));
    EXPECT_NEAR(slpSystem->GetSongVolume(0), slpSystem->GetSongFade(0), 0.05f);
}

namespace
{
// Runs fnBody on a thread of its own and waits at most dwMilliseconds for it
// to end; false when it is still running (it is then left running).
bool EndsWithin(const std::function<void()>& fnBody, DWORD dwMilliseconds)
{
    // A lambda without captures converts to a plain thread function, so the body travels through
    // the void pointer parameter; the const cast away for the call is restored here.
    auto fnRun = [](void* lpBody) -> DWORD {
        (*static_cast<const std::function<void()>*>(lpBody))();
        return 0;
    };
    HANDLE hThread = CreateThread(nullptr, 0, fnRun, const_cast<std::function<void()>*>(&fnBody), 0, nullptr);
    // A thread that could not be started counts as not ended, so the caller's check fails in that
    // case too.
    if (!hThread)
        return false;
    const bool bEnded = WaitForSingleObject(hThread, dwMilliseconds) == WAIT_OBJECT_0;
    if (bEnded)
        CloseHandle(hThread);
    return bEnded;
}
} // namespace

// A file whose headers read but whose decoder never starts (a codebook that
// forms no code tree): the first read reports an error, and a read after it
// decodes with half-made codebooks (a crash). The whole sound keeps what was
// decoded (silence here) and the stream ends as if at its end, even when it
// loops; each says so in one log line.
TEST_F(AudioTest, ADamagedStreamEndsWithALogLineInsteadOfDecodingForEver)
{
    const std::string kDamaged = MakeDamagedOgg(22050);
    ASSERT_FALSE(kDamaged.empty()) << "the encoder's first codebook is stored another way";
    slpFiles->MakeFile(L"damaged.ogg", kDamaged);
    slpSystem->SetBufferSize(8820);
    // With no flags the whole file is decoded inside CreateSound; with the stream flag decoding
    // goes on during playback, so only that case plays and updates.
    for (unsigned long dwFlags : {0ul, static_cast<unsigned long>(CAudio_Sound::Flag_Stream)})
    {
        SCOPED_TRACE(dwFlags);
        CLogCapture kLog;
        // Held by pointer, so that leaving the test early at the assertion below does not destroy
        // the sound while the other thread still uses it.
        CAudio_Sound* lpSound = new CAudio_Sound;
        Result r = Res_Error;
        bool bStopped = false;
        const bool bEnded = EndsWithin(
            [&] {
                r = slpSystem->CreateSound(lpSound, File(L"damaged.ogg").c_str(), dwFlags);
                if (r != Res_Ok || !dwFlags)
                    return;
                lpSound->Play(1);
                // This wait gives up after 10 seconds, well inside the 30 allowed to the thread. A
                // stream that merely plays on thus shows as bStopped being false, and only a call
                // that does not return makes bEnded false.
                bStopped = WaitFor([&] { return lpSound->IsFinished() && !lpSound->IsPlaying(); },
                                   [&] { lpSound->Update(); }, 10000);
            },
            30000);
        ASSERT_TRUE(bEnded) << "the decoder still runs";
        EXPECT_EQ(r, Res_Ok);
        EXPECT_EQ(kLog.Count(L"Core::CAudio_Sound: damaged sound stream, decoding stopped (audio_scratch\\damaged.ogg)"),
                  1u);
        if (dwFlags)
        {
            EXPECT_TRUE(bStopped) << "the looping stream plays on";
            EXPECT_EQ(lpSound->IsMusic(), 1);
        }
        else
        {
            ASSERT_NE(lpSound->GetSound(), nullptr);
            // The buffer keeps its full 88200 bytes although decoding stopped at the first read.
            EXPECT_EQ(BufferBytes(lpSound->GetSound()), 22050u * 4);
        }
        delete lpSound;
    }
}

// Decoding into a WAVE image: every refusal leaves the outputs empty, an
// empty input as well (a caller may free what it gets back).
TEST(AudioDecodeTest, RefusedDataLeavesTheOutputsEmpty)
{
    const std::string kBroken = "OggS broken";
    const std::string kDamaged = MakeDamagedOgg(4410);
    ASSERT_FALSE(kDamaged.empty());
    const struct
    {
        const char* lpName;
        const void* lpData;
        unsigned long dwSize;
    } kCases[] = {{"no data", nullptr, 4},
                  {"empty data", kBroken.data(), 0},
                  {"not vorbis", kBroken.data(), 11},
                  {"damaged codebook", kDamaged.data(), static_cast<unsigned long>(kDamaged.size())}};
    for (const auto& c : kCases)
    {
        // Starting from a non-null pointer and a non-zero size proves that the function itself
        // clears both outputs; the pointer is only compared, not read through.
        unsigned char* lpWave = reinterpret_cast<unsigned char*>(1);
        unsigned long dwWaveSize = 7;
        // The limit of 1048576 bytes is far above the 17640 that 4410 frames would need, so no
        // refusal here comes from the limit.
        EXPECT_EQ(DecodeOggVorbisToWave(c.lpData, c.dwSize, &lpWave, &dwWaveSize, 1u << 20), Res_Error) << c.lpName;
        EXPECT_EQ(lpWave, nullptr) << c.lpName;
        EXPECT_EQ(dwWaveSize, 0u) << c.lpName;
    }
}
