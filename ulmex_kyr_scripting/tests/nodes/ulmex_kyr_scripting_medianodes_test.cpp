// The document, music and sound nodes on the sample level's world: the
// documents' times and positions, a named message released on the next
// update (media.script), music heard after its fade-in and silence after
// Music_Stop, the sound nodes' defaults table, volume 0 and pan -1 read from
// the captured sound, the random pair replayed from the runtime's rand(),
// positional play at several distances (with the mends for distance 0 and
// equal radii), and sound or music files that are missing or broken.
#include "ulmex_kyr_scripting_nodes_media.h"
#include "ulmex_kyr_scripting_test_gamenodes.h"
#include "ulmex_kyr_scripting_test_sweep.h"

#include "core_audio_system.h"
#include "core_graphics_camera.h"
#include "core_test_sounds.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

using namespace kyrscripttest;

namespace
{
// Writes its own sound files, runs document, music and sound nodes on a shared world and audio
// system, and reads the results from the world's message list, the sound's buffer or the captured
// output. Because world, camera and audio outlive a test, the fixture saves and restores the
// camera, clears sounds and songs, and the document tests count messages from a starting value.
// Tests of random values seed rand() again after the run and repeat the draws in the same order.
// Tests that listen are skipped when no capture path is set.
const wchar_t kSignKey[] = L"scripts\\kyr\\level_a\\sign_01";
const wchar_t kTone[] = L"sounds\\kyr\\tests\\node_tone.wav";
// This file exists but holds plain text, unlike the missing paths used further down, so it tests
// the content check and not the opening.
const wchar_t kBroken[] = L"sounds\\kyr\\tests\\node_broken.wav";
const wchar_t kSong[] = L"music\\kyr\\tests\\node_song.ogg";

// Writes the bytes to a path relative to the working directory and creates the folders on the way.
// For kTone these are "sounds", "sounds\kyr" and "sounds\kyr\tests". The result of
// CreateDirectoryW is ignored, as it also fails for a folder that is already there; a folder that
// is really missing shows when the file is opened.
void WriteFile(const wchar_t* lpPath, const std::string& kBytes)
{
    std::wstring kFolder;
    for (const wchar_t* p = lpPath; *p; ++p)
    {
        // Checked before the character is appended, so kFolder holds the folder's path without a
        // trailing backslash.
        if (*p == L'\\')
            CreateDirectoryW(kFolder.c_str(), nullptr);
        kFolder += *p;
    }
    // Binary mode matters: text mode would write each line feed byte as two bytes and spoil the
    // sound data.
    FILE* f = _wfopen(lpPath, L"wb");
    ASSERT_TRUE(f);
    fwrite(kBytes.data(), 1, kBytes.size(), f);
    fclose(f);
}

// Fixture for tests that share the audio system and the camera. It owns the test files on disk and
// puts back what a test changes.
class ScriptMediaNodes : public ScriptWorldTest
{
protected:
    // gtest calls this once before the first test of the suite, so the tests share these files and
    // must not change them.
    static void SetUpTestSuite()
    {
        WriteFile(kTone, MakeWav(Wav_Plain, 44100));
        WriteFile(kBroken, "RIFF this is no sound at all");
        WriteFile(kSong, MakeOgg(44100 * 4));
    }
    void SetUp() override
    {
        ScriptWorldTest::SetUp();
        // Fatal, so a test body never runs without an audio system.
        ASSERT_TRUE(W().Audio()) << "no audio system on the test device";
        // A copy by value, since the positional tests move and turn the world's own camera.
        kCamera = *W().World()->GetLastCamera();
    }
    // Clears this fixture's traces before the base class's TearDown, because the camera and the
    // audio system are still reached through W() here.
    void TearDown() override
    {
        *W().World()->GetLastCamera() = kCamera;
        W().Audio()->StopSounds();
        W().Audio()->RemoveAllSongs();
        ScriptWorldTest::TearDown();
    }
    static SInput Sound(const wchar_t* lpPath = kTone) { return SInput::Of(L"Sound", lpPath); }
    // The value travels as text with six decimals, so 0.25f becomes "0.250000".
    static SInput Float(float f) { return SInput::Of(L"Float", std::to_wstring(f)); }

    // Compiles the node, lets the test change the objects, then runs it.
    int RunPrepared(CNodeRun& kRun, const std::wstring& kNode, const std::vector<SInput>& kInputs,
                    const std::function<void()>& kPrepare)
    {
        // Set before compiling, so a failed compile and a thread that never reaches the recorder
        // both return Ended.
        RecordedOutput() = Ended;
        if (kRun.Compile(kNode, kInputs) != Res_Ok)
            return Ended;
        // Has to come after Compile, which makes the input objects available, and before the
        // event, so that the node meets the values the test has set.
        kPrepare();
        kRun.kSystem.ExecuteFunction(kRun.Data(), kRun.kSystem.GetRegisteredEventIndex(L"Level Loaded"), 0);
        // Ends at the first recorded output, when no thread is left, or after 200 steps of 0.05.
        for (int i = 0; i < 200 && RecordedOutput() == Ended && kRun.kSystem.GetNumExecutableContexts(); ++i)
            kRun.kSystem.MoveTime(0.05f);
        return RecordedOutput();
    }

    CGraphics_Camera kCamera;
};

// The last message of the world (null without one).
CKyr_World::SMessage* LastMessage()
{
    TPArray<CKyr_World::SMessage>* lpMessages = CScriptTestWorld::Get().World()->GetMessages();
    unsigned long n = lpMessages->GetNumItems();
    // The check for 0 is needed because n is unsigned: n - 1 would wrap to 0xFFFFFFFF. The pointer
    // leads into the world's list, so fetch it again after a run or an update.
    return n ? lpMessages->Get(n - 1) : nullptr;
}

// The messages that still hold a text (a freed document's message loses its
// text and life at once, and goes on the world's next update).
unsigned long LiveMessages()
{
    TPArray<CKyr_World::SMessage>* lpMessages = CScriptTestWorld::Get().World()->GetMessages();
    unsigned long n = 0;
    for (unsigned long i = 0; i < lpMessages->GetNumItems(); ++i)
        n += lpMessages->Get(i)->lpText ? 1 : 0;
    return n;
}

// Follows one document through several runs of the same CNodeRun and checks lifetime, position and
// the release of the previous message.
TEST_F(ScriptMediaNodes, DocumentTimesAndPlaces)
{
    std::unique_ptr<CNodeRun> lpRun = W().NodeRun();
    TPArray<CKyr_World::SMessage>* lpMessages = W().World()->GetMessages();
    const unsigned long dwBefore = lpMessages->GetNumItems();
    // Kept apart from dwBefore, because the list's length still includes freed messages until the
    // next update, while this count leaves them out.
    const unsigned long dwLive = LiveMessages();
    const SInput kDocument = SInput::Of(L"Document", kSignKey);

    EXPECT_EQ(lpRun->Run(L"Document_Display", {kDocument}), 0);
    ASSERT_EQ(lpMessages->GetNumItems(), dwBefore + 1);
    // 5 is the lifetime used when no time is given.
    EXPECT_FLOAT_EQ(LastMessage()->fLife, 5.0f);
    EXPECT_EQ(LastMessage()->bKeep, 0);
    EXPECT_FLOAT_EQ(LastMessage()->vPosition.y, 2.0f); // the origin, raised

    // A new run frees the last document, and its message with it.
    EXPECT_EQ(lpRun->Run(L"Document_Display", {kDocument, SInput::Of(L"Int", L"3"), SInput::Of(L"Entity", L"sign_01")}),
              0);
    // Still one more than at the start: the second run adds a message, but the first one lost its
    // text. The list's length is not checked here, since the emptied entry may still be in it.
    EXPECT_EQ(LiveMessages(), dwLive + 1);
    ASSERT_TRUE(LastMessage());
    EXPECT_FLOAT_EQ(LastMessage()->fLife, 3.0f);
    SLevelEntity kSign = LevelEntity(L"sign_01");
    ASSERT_TRUE(kSign.lpNode);
    const CMath_Vector3 vSign = kSign.lpNode->GetVectorSpace()->kPosition;
    EXPECT_FLOAT_EQ(LastMessage()->vPosition.x, vSign.x);
    // The same lift of 2 as in the first run, this time on top of the sign's own height.
    EXPECT_FLOAT_EQ(LastMessage()->vPosition.y, vSign.y + 2.0f);

    // A Float_Interval gives one draw.
    EXPECT_EQ(RunSeeded(*lpRun, L"Document_Display", {kDocument, SInput::Of(L"Float_Interval", L"1 2")}, 4242), 0);
    CScript_FloatInterval* lpInterval = lpRun->Input<CScript_FloatInterval>(1);
    ASSERT_TRUE(lpInterval && LastMessage());
    // The same seed gives the same first rand(), so this draw equals the node's as long as the
    // node draws once.
    srand(4242);
    const double r = static_cast<double>(rand());
    // Maps 0..32767 onto the interval. For "1 2", a draw of 0 gives 1, 8192 gives about 1.25 and
    // 32767 gives 2.
    const float fDraw =
        static_cast<float>(lpInterval->GetLow() + r / 32767.0 * (lpInterval->GetHigh() - lpInterval->GetLow()));
    EXPECT_FLOAT_EQ(LastMessage()->fLife, fDraw);

    // Required inputs: nothing shown without them, nothing removed without a world.
    const unsigned long dwShown = lpMessages->GetNumItems();
    // Each of these runs frees the document before it and shows nothing new, so the list must not
    // grow and the live count falls back to its start.
    EXPECT_EQ(lpRun->Run(L"Document_DisplayNamed", {kDocument}), 0);
    EXPECT_EQ(lpRun->Run(L"Document_Display", {SInput::None()}), 0);
    EXPECT_LE(lpMessages->GetNumItems(), dwShown);
    EXPECT_EQ(LiveMessages(), dwLive);
}

// Shows that removal has two stages: RemoveNamed only marks the message as finished, and the
// world's update takes it off the list.
TEST_F(ScriptMediaNodes, NamedMessageGoesOnTheNextUpdate)
{
    TPArray<CKyr_World::SMessage>* lpMessages = W().World()->GetMessages();
    W().Step(0.05f); // the messages earlier tests freed go
    // Taken after the update, so index dwBefore is the script's first message and dwBefore + 1 the
    // named one.
    const unsigned long dwBefore = lpMessages->GetNumItems();
    // media.script: Display 5 s, DisplayNamed "sign_note", RemoveNamed (0, "sign_note"), ...
    std::unique_ptr<CSampleScript> lpScript = RunSample(
        L"scripts\\kyr\\tests\\media.script", [](CEngine_ScriptData* d) { return Sum(Counters(d, 17, 1)) > 0; });
    ASSERT_TRUE(lpScript->Data());
    // Eight counters from 10 to 17, each raised once. Number 17 is the one the run waits for, so
    // the script has come to its end.
    EXPECT_EQ(Counters(lpScript->Data(), 10, 8), std::vector<int>(8, 1));
    // The removed message is still listed, since no world update has run since the script.
    ASSERT_EQ(lpMessages->GetNumItems(), dwBefore + 2);
    CKyr_World::SMessage* lpNamed = lpMessages->Get(dwBefore + 1);
    EXPECT_STREQ(lpNamed->szName, L"sign_note");
    EXPECT_EQ(lpNamed->bKeep, 0);
    // A life of 0 together with bKeep 0 is what lets the next update drop the message.
    EXPECT_FLOAT_EQ(lpNamed->fLife, 0.0f);
    W().Step(0.05f);
    ASSERT_EQ(lpMessages->GetNumItems(), dwBefore + 1);
    EXPECT_EQ(lpMessages->Get(dwBefore)->szName[0], L'\0');
    // One step of 0.05 taken from the 5 seconds. This also shows that the script's run did not age
    // the message.
    EXPECT_NEAR(lpMessages->Get(dwBefore)->fLife, 4.95f, 1e-4f);

    // Without a world RemoveNamed does nothing.
    std::unique_ptr<CNodeRun> lpRun = W().NodeRun();
    lpRun->Run(L"Document_DisplayNamed",
               {SInput::Of(L"Document", kSignKey), SInput::None(), SInput::None(), SInput::Of(L"ObjectName", L"held")});
    // lpRun must stay alive to the end of the test: freeing its document would empty the message
    // that is checked below.
    ASSERT_TRUE(LastMessage());
    EXPECT_EQ(LastMessage()->bKeep, 1);
    CNodeRun kNoWorld;
    kNoWorld.Run(L"Document_RemoveNamed", {Float(0.0f), SInput::Of(L"ObjectName", L"held")});
    EXPECT_EQ(LastMessage()->bKeep, 1);
}

TEST_F(ScriptMediaNodes, MusicIsHeardAndStops)
{
    const std::wstring kCapture = CapturePath();
    if (kCapture.empty())
        GTEST_SKIP() << "KYR_AUDIO_CAPTURE is not set";
    CAudio_System* lpAudio = W().Audio();
    // Empties the list, so the node's song has index 0 in the calls below.
    lpAudio->RemoveAllSongs();
    EXPECT_EQ(W().RunNode(L"Music_Play", {SInput::Of(L"Music", kSong)}), 0);
    ASSERT_EQ(lpAudio->GetNumSongs(), 1u);
    // Looped so that the song cannot run out while the fade is moved on and the output is listened
    // to.
    lpAudio->SetSongLoopable(0, 1);
    // The test drives the fade itself by moving the audio system's time, at most 100 steps of 0.1,
    // and listens only when the song is nearly at full strength.
    for (int i = 0; i < 100 && lpAudio->GetSongFade(0) < 0.9f; ++i)
        lpAudio->MoveTime(0.1f);
    EXPECT_GE(lpAudio->GetSongFade(0), 0.9f);
    EXPECT_TRUE(HasSound(ListenToCapture(kCapture, 300)));

    // Music_Stop stops the songs' sounds; the song stays listed (the
    // audio system's StopMusic), and what the device held may follow; then
    // silence.
    EXPECT_EQ(W().RunNode(L"Music_Stop", {}), 0);
    EXPECT_EQ(lpAudio->GetNumSongs(), 1u);
    bool bSilent = false;
    // One listen is not enough, as it may still catch sound the device had buffered; a single
    // silent one within 20 tries passes.
    for (int i = 0; i < 20 && !bSilent; ++i)
        bSilent = !HasSound(ListenToCapture(kCapture, 200));
    EXPECT_TRUE(bSilent);
    lpAudio->RemoveAllSongs();

    // Music that is not Ogg, or no file: nothing is heard, and the songs
    // can be passed and removed.
    EXPECT_EQ(W().RunNode(L"Music_Play", {SInput::Of(L"Music", kBroken)}), 0);
    EXPECT_EQ(W().RunNode(L"Music_Play", {SInput::Of(L"Music", L"music\\kyr\\tests\\missing.ogg")}), 0);
    for (int i = 0; i < 20; ++i)
        lpAudio->MoveTime(0.1f);
    bSilent = false;
    for (int i = 0; i < 20 && !bSilent; ++i)
        bSilent = !HasSound(ListenToCapture(kCapture, 200));
    EXPECT_TRUE(bSilent);
    // An upper limit only: the test leaves open whether a song that cannot be loaded stays listed.
    EXPECT_LE(lpAudio->GetNumSongs(), 2u);
    lpAudio->RemoveAllSongs();
    EXPECT_EQ(lpAudio->GetNumSongs(), 0u);
    CNodeRun kNoRecord(Record_None);
    EXPECT_EQ(kNoRecord.Run(L"Music_Stop", {}), 0);
}

// The sound's pan in -1..1 and its frequency, read from its buffer.
float PanOf(CAudio_Sound* lpSound)
{
    LONG iPan = 0;
    lpSound->GetSound()->GetPan(&iPan);
    // DirectSound gives the pan as a whole number from -10000 to 10000, so -2500 becomes -0.25.
    return static_cast<float>(iPan) / 10000.0f;
}
DWORD FrequencyOf(CAudio_Sound* lpSound)
{
    DWORD dw = 0;
    lpSound->GetSound()->GetFrequency(&dw);
    return dw;
}

// Sets a sound to values that no node uses as a default, runs one node and checks all of its
// settings. A value the node must leave alone then still reads 0.5, 0.5 or 11025.
TEST_F(ScriptMediaNodes, SoundDefaults)
{
    const struct
    {
        const wchar_t* lpNode;
        // The inputs after the sound. An empty list tests the node's defaults, such as volume 1,
        // pan 0 and the file's frequency of 44100.
        std::vector<SInput> kExtra;
        float fVolume, fPan;
        // Both Int and Float are accepted as a frequency. A Float is cut off, not rounded: 30000.7
        // gives 30000.
        DWORD dwFrequency;
        int bPlaying;
    } kCases[] = {
        {L"Sound_Set_Frequency", {}, 0.5f, 0.5f, 44100, 0},
        {L"Sound_Set_Frequency", {SInput::Of(L"Int", L"22050")}, 0.5f, 0.5f, 22050, 0},
        {L"Sound_Set_Frequency", {SInput::Of(L"Float", L"30000.7")}, 0.5f, 0.5f, 30000, 0},
        {L"Sound_Pan", {}, 0.5f, 0.0f, 11025, 0},
        {L"Sound_Pan", {Float(-0.25f)}, 0.5f, -0.25f, 11025, 0},
        {L"Sound_Volume", {}, 1.0f, 0.5f, 11025, 0},
        {L"Sound_Volume", {Float(0.25f)}, 0.25f, 0.5f, 11025, 0},
        {L"Sound_Play_Modified", {}, 1.0f, 0.0f, 44100, 1},
        {L"Sound_Play_Modified", {SInput::Of(L"Int", L"32000"), Float(0.75f), Float(0.5f)}, 0.5f, 0.75f, 32000, 1},
        {L"Sound_Restore_Frequency", {}, 0.5f, 0.5f, 44100, 0},
        {L"Sound_Play", {}, 0.5f, 0.5f, 11025, 1},
        {L"Sound_Play_Looping", {}, 0.5f, 0.5f, 11025, 1},
        {L"Sound_Play_From_Start", {}, 0.5f, 0.5f, 11025, 1},
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(std::string(c.lpNode, c.lpNode + wcslen(c.lpNode)));
        std::unique_ptr<CNodeRun> lpRun = W().NodeRun();
        std::vector<SInput> kInputs = {Sound()};
        kInputs.insert(kInputs.end(), c.kExtra.begin(), c.kExtra.end());
        // Filled in by the lambda. It stays null when the node does not compile or the sound is
        // not loaded, which the check after the run catches.
        CAudio_Sound* lpSound = nullptr;
        EXPECT_EQ(RunPrepared(*lpRun, c.lpNode, kInputs,
                              [&] {
                                  CScript_Sound* lpObject = lpRun->Input<CScript_Sound>(0);
                                  // A failed ASSERT leaves only the lambda, not the test, so the
                                  // node would still run.
                                  ASSERT_TRUE(lpObject && lpObject->IsLoaded());
                                  lpSound = lpObject->GetSound();
                                  // These three must differ from the defaults in the table, or a
                                  // node that wrongly resets a value would go unnoticed.
                                  lpSound->SetVolume(0.5f);
                                  lpSound->SetPan(0.5f);
                                  lpSound->SetFrequency(11025);
                              }),
                  0);
        ASSERT_TRUE(lpSound);
        EXPECT_NEAR(lpSound->GetVolume(), c.fVolume, 0.01f);
        EXPECT_NEAR(PanOf(lpSound), c.fPan, 0.001f);
        EXPECT_EQ(FrequencyOf(lpSound), c.dwFrequency);
        EXPECT_EQ(lpSound->IsPlaying(), c.bPlaying);
        if (c.bPlaying)
        {
            // Stop rewinds: a stopped sound is not playing.
            lpRun->Run(L"Sound_Stop", {Sound()});
        }
    }
}

// Checks by ear what SoundDefaults reads from the buffer. The nodes only set volume and pan, so
// the test starts and stops the looping sound itself.
TEST_F(ScriptMediaNodes, CapturedVolumeAndPan)
{
    const std::wstring kCapture = CapturePath();
    if (kCapture.empty())
        GTEST_SKIP() << "KYR_AUDIO_CAPTURE is not set";
    // Volume 0: silent while it loops.
    std::unique_ptr<CNodeRun> lpRun = W().NodeRun();
    EXPECT_EQ(lpRun->Run(L"Sound_Volume", {Sound(), Float(0.0f)}), 0);
    CAudio_Sound* lpSound = lpRun->Input<CScript_Sound>(0)->GetSound();
    lpSound->Play(1);
    EXPECT_FALSE(HasSound(ListenToCapture(kCapture, 300)));
    lpSound->Stop(1);

    // Pan -1: the left channel only.
    EXPECT_EQ(lpRun->Run(L"Sound_Pan", {Sound(), Float(-1.0f)}), 0);
    // Fetched again because the node was run anew; the pointer from the first run must not be used
    // for this one.
    lpSound = lpRun->Input<CScript_Sound>(0)->GetSound();
    lpSound->Play(1);
    SLoudness k = Loudness(ListenToCapture(kCapture, 300));
    lpSound->Stop(1);
    // The left channel has to be clearly audible, and the right must stay below a hundredth of it.
    EXPECT_GT(k.dLeft, 0.01);
    EXPECT_LT(k.dRight, k.dLeft * 0.01);
}

// The node's volume and pan depend on rand() alone, so seeding again after the run and drawing
// twice gives the expected values. Three seeds make a chance match unlikely.
TEST_F(ScriptMediaNodes, RandomPairReplaysRand)
{
    for (unsigned int dwSeed : {1u, 77u, 31337u})
    {
        std::unique_ptr<CNodeRun> lpRun = W().NodeRun();
        EXPECT_EQ(RunSeeded(*lpRun, L"Sound_Play_Randomly_Modified", {Sound()}, dwSeed), 0);
        CAudio_Sound* lpSound = lpRun->Input<CScript_Sound>(0)->GetSound();
        srand(dwSeed);
        // The order counts: the node draws the volume first and the pan second, and the
        // declarators are evaluated from left to right.
        const int iVolume = rand(), iPan = rand();
        // Volume lies between 0.8 and 1: a draw of 16384 gives about 0.9.
        EXPECT_NEAR(lpSound->GetVolume(), static_cast<float>(iVolume) / 32767.0f * 0.19999999f + 0.8f, 0.01f);
        // Pan covers the full range: a draw of 0 gives -1 and 32767 gives 1.
        EXPECT_NEAR(PanOf(lpSound), static_cast<float>(iPan) / 32767.0f * 2.0f - 1.0f, 0.001f);
        EXPECT_EQ(lpSound->IsPlaying(), 1);
    }
}

// Tests the volume and pan functions directly with plain numbers first, then the node that is
// given an entity and two radii.
TEST_F(ScriptMediaNodes, PositionalVolumeAndPan)
{
    // The maths, with the mends: equal radii make a step, distance 0 pans
    // to the middle; Max 0 means 0.01.
    const struct
    {
        // Between the radii the volume is (fMax - r) / (fMax - fMin): r 10 with 5 and 15 gives
        // 0.5. Swapped radii use the same formula, so r 7 with 10 and 2 gives -5 / -8 = 0.625.
        // With both radii 0 the outer one becomes 0.01, and r 0.005 gives 0.5.
        float r, fMin, fMax, fVolume;
    } kVolumes[] = {{0.0f, 5, 15, 1.0f},  {5.0f, 5, 15, 1.0f},  {10.0f, 5, 15, 0.5f}, {15.0f, 5, 15, 0.0f},
                    {20.0f, 5, 15, 0.0f}, {0.005f, 0, 0, 0.5f}, {1.0f, 0, 0, 0.0f},   {4.0f, 4, 4, 1.0f},
                    {4.01f, 4, 4, 0.0f},  {0.0f, -3, -3, 1.0f}, {7.0f, 10, 2, 0.625f}};
    for (const auto& c : kVolumes)
        EXPECT_FLOAT_EQ(Scripting_PositionalVolume(c.r, c.fMin, c.fMax), c.fVolume)
            << c.r << " " << c.fMin << " " << c.fMax;
    EXPECT_EQ(Scripting_PositionalPan(CMath_Vector3(1, 0, 0), CMath_Vector3(0, 0, 0)), 0.0f);
    // The pan is the share of the direction that lies along the right axis: (3, 0, 4) has length
    // 5, and 3 / 5 is 0.6.
    EXPECT_FLOAT_EQ(Scripting_PositionalPan(CMath_Vector3(1, 0, 0), CMath_Vector3(3, 0, 4)), 0.6f);

    // Through the node: the camera looks along +z with its right axis +x;
    // the ambience stands at the distance along the axis given.
    SLevelEntity kAmbience = LevelEntity(L"ambience_01");
    ASSERT_TRUE(kAmbience.lpNode);
    const CMath_Vector3 vAt = kAmbience.lpNode->GetVectorSpace()->kPosition;
    CGraphics_Camera* lpCamera = W().World()->GetLastCamera();
    // Pan depends on this axis, so the test sets it rather than rely on the level's camera.
    // TearDown puts the camera back.
    lpCamera->SetRight(CMath_Vector3(1.0f, 0.0f, 0.0f));
    const struct
    {
        // Where the entity stands as seen from the camera. (4, 0, 3) is 5 away, just on the inner
        // radius, so the volume is 1 and the pan 4 / 5 = 0.8.
        CMath_Vector3 vOffset;
        float fMin, fMax, fVolume, fPan;
    } kCases[] = {
        {CMath_Vector3(0, 0, 5), 5, 15, 1.0f, 0.0f},   {CMath_Vector3(0, 0, 10), 5, 15, 0.5f, 0.0f},
        {CMath_Vector3(0, 0, 15), 5, 15, 0.0f, 0.0f},  {CMath_Vector3(0, 0, 20), 5, 15, 0.0f, 0.0f},
        {CMath_Vector3(0, 0, 1), 0, 0, 0.0f, 0.0f},    {CMath_Vector3(0, 0, 0), 5, 15, 1.0f, 0.0f},
        {CMath_Vector3(0, 0, 0), 5, 5, 1.0f, 0.0f},    {CMath_Vector3(4, 0, 3), 5, 15, 1.0f, 0.8f},
        {CMath_Vector3(-3, 0, 4), 5, 15, 1.0f, -0.6f},
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(std::to_string(c.vOffset.x) + " " + std::to_string(c.vOffset.z));
        // The camera moves and the entity stays, so the offset has to be subtracted: entity minus
        // camera is then vOffset.
        lpCamera->SetPosition(vAt - c.vOffset);
        std::unique_ptr<CNodeRun> lpRun = W().NodeRun();
        EXPECT_EQ(lpRun->Run(L"Sound_Play_From_Entity",
                             {Sound(), SInput::Of(L"Entity", L"ambience_01"), Float(c.fMin), Float(c.fMax)}),
                  0);
        CAudio_Sound* lpSound = lpRun->Input<CScript_Sound>(0)->GetSound();
        EXPECT_NEAR(lpSound->GetVolume(), c.fVolume, 0.01f);
        EXPECT_NEAR(PanOf(lpSound), c.fPan, 0.001f);
        EXPECT_EQ(lpSound->IsPlaying(), 1);
    }
    // Required inputs: without a radius, or without a world, nothing plays.
    std::unique_ptr<CNodeRun> lpRun = W().NodeRun();
    // Only the inner radius is given; the outer one is missing.
    lpRun->Run(L"Sound_Play_From_Entity", {Sound(), SInput::Of(L"Entity", L"ambience_01"), Float(5.0f)});
    EXPECT_EQ(lpRun->Input<CScript_Sound>(0)->GetSound()->IsPlaying(), 0);
    // Comes last because the cases above need the world. Both radii are given now, so the missing
    // world is the only reason left for silence.
    W().Use(World_NotCreated);
    lpRun->Run(L"Sound_Play_From_Entity", {Sound(), SInput::Of(L"Entity", L"ambience_01"), Float(5.0f), Float(9.0f)});
    EXPECT_EQ(lpRun->Input<CScript_Sound>(0)->GetSound()->IsPlaying(), 0);
}

// Follows the pan from the entity's place to the loudspeaker, so a swapped sign or swapped
// channels would show here.
TEST_F(ScriptMediaNodes, EntityOnTheRightSoundsRight)
{
    const std::wstring kCapture = CapturePath();
    if (kCapture.empty())
        GTEST_SKIP() << "KYR_AUDIO_CAPTURE is not set";
    SLevelEntity kAmbience = LevelEntity(L"ambience_01");
    ASSERT_TRUE(kAmbience.lpNode);
    CGraphics_Camera* lpCamera = W().World()->GetLastCamera();
    lpCamera->SetRight(CMath_Vector3(1.0f, 0.0f, 0.0f));
    // Puts the entity 3 to the right and 1 ahead. The distance is about 3.16, inside the radius of
    // 5, so the volume is full and the pan about 0.95.
    lpCamera->SetPosition(kAmbience.lpNode->GetVectorSpace()->kPosition - CMath_Vector3(3.0f, 0.0f, 1.0f));
    std::unique_ptr<CNodeRun> lpRun = W().NodeRun();
    lpRun->Run(L"Sound_Play_From_Entity", {Sound(), SInput::Of(L"Entity", L"ambience_01"), Float(5.0f), Float(15.0f)});
    CAudio_Sound* lpSound = lpRun->Input<CScript_Sound>(0)->GetSound();
    EXPECT_GT(PanOf(lpSound), 0.0f);
    SLoudness k = Loudness(ListenToCapture(kCapture, 300));
    EXPECT_GT(k.dRight, 0.01);
    // A ratio and not silence on the left, since the pan is short of 1.
    EXPECT_GT(k.dRight, k.dLeft * 2.0);
}

// Sounds that cannot be loaded must still let the script go on through output 0. After them the
// nodes of all three groups are swept.
TEST_F(ScriptMediaNodes, BadSoundsAndSweep)
{
    // Missing, not WAV, a path of 3,000 characters: nothing loads or plays.
    const std::wstring kLong(3000, L's');
    // The pointer from kLong stays valid because the string outlives the loop.
    for (const wchar_t* lpPath : {L"sounds\\kyr\\tests\\missing.wav", kBroken, kLong.c_str()})
    {
        std::unique_ptr<CNodeRun> lpRun = W().NodeRun();
        EXPECT_EQ(lpRun->Run(L"Sound_Play_Looping", {Sound(lpPath)}), 0);
        CScript_Sound* lpObject = lpRun->Input<CScript_Sound>(0);
        ASSERT_TRUE(lpObject);
        EXPECT_EQ(lpObject->IsLoaded(), 0);
        // GetSound() is used even though nothing was loaded, so the object must give a sound that
        // can be asked and reports that it is not playing.
        EXPECT_EQ(lpObject->GetSound()->IsPlaying(), 0);
    }
    // An empty sound list plays nothing.
    EXPECT_EQ(W().RunNode(L"SoundList_Play", {SInput::Of(L"Sound_List", L"sounds\\kyr\\tests\\missing.txt")}), 0);

    std::unique_ptr<CNodeRun> lpRun = W().NodeRun();
    Lines kNodes;
    // Joins the three groups into one list, so that a single sweep on the same run covers them.
    for (PFN_Group lpGroup : {RegisterScriptSystemObjects_DocumentFunctions, RegisterScriptSystemObjects_MusicFunctions,
                              RegisterScriptSystemObjects_SoundFunctions})
        for (const std::wstring& k : GroupNodes(lpGroup))
            kNodes.push_back(k);
    SweepNodes(*lpRun, kNodes, 7903, 12);
    // The sweep includes the music nodes, which may have left songs listed.
    W().Audio()->RemoveAllSongs();
}
} // namespace
