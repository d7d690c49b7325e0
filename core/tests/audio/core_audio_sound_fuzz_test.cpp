// Mutated WAV and Ogg Vorbis files: a sound either loads into a buffer or
// fails with a log line, never crashes, never takes more than a bounded time
// or memory per file.
#include "core_audio_sound.h"
#include "core_audio_system.h"

#include "core_test_fuzz.h"
#include "core_test_packages.h"
#include "core_test_sounds.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
class CFuzzAudioSystem : public CAudio_System
{
public:
    Result Invalidate() override { return Res_Ok; }
    Result Restore() override { return Res_Ok; }
};

fuzztest::Bytes ToBytes(const std::string& k) { return fuzztest::Bytes(k.begin(), k.end()); }
} // namespace

TEST(AudioFuzz, MutatedSoundFilesLoadOrFailWithALogLine)
{
    WNDCLASSW kClass{};
    kClass.lpfnWndProc = DefWindowProcW;
    kClass.hInstance = GetModuleHandleW(nullptr);
    kClass.lpszClassName = L"AudioFuzzWindow";
    RegisterClassW(&kClass);
    HWND hWindow = CreateWindowW(L"AudioFuzzWindow", L"audio", WS_OVERLAPPEDWINDOW, 0, 0, 64, 64, nullptr, nullptr,
                                 kClass.hInstance, nullptr);
    CFuzzAudioSystem kSystem;
    ASSERT_EQ(kSystem.Create(hWindow), Res_Ok) << "DirectSound needs the ALSA null device";
    ScratchFolder kScratch(L"audio_fuzz");
    const std::vector<fuzztest::Bytes> kWavs = {ToBytes(MakeWav(Wav_Plain, 300)), ToBytes(MakeWav(Wav_LongFormat, 200)),
                                                ToBytes(MakeWav(Wav_Extensible, 200))};
    // The damaged file's decoder fails at every read: mutations of it reach
    // the stream's error handling.
    const std::vector<fuzztest::Bytes> kOggs = {ToBytes(MakeOgg(2000)), ToBytes(MakeDamagedOgg(2000))};
    const std::vector<fuzztest::Bytes> kFragments = {fuzztest::Narrow("RIFF"), fuzztest::Narrow("fmt "),
                                                     fuzztest::Narrow("data"), fuzztest::Narrow("fact"),
                                                     fuzztest::Narrow("OggS"), {0xFE, 0xFF}, {0xFF, 0xFF, 0xFF, 0x7F}};
    unsigned long dwLoaded = 0;
    CLogCapture kLog;
    for (int iKind = 0; iKind < 2; ++iKind)
    {
        fuzztest::CMutator kMutator(iKind ? 8002 : 8001, iKind ? kOggs : kWavs, kFragments);
        fuzztest::CBounds kBounds;
        const wchar_t* lpName = iKind ? L"fuzz.ogg" : L"fuzz.wav";
        const std::wstring kPath = std::wstring(L"audio_fuzz\\") + lpName;
        for (size_t i = 0; i < (iKind ? 150u : 800u); ++i)
        {
            const fuzztest::Bytes kInput = kMutator.Next();
            kScratch.MakeFile(lpName, std::string(kInput.begin(), kInput.end()));
            kLog.kErrors.clear();
            kBounds.Begin();
            {
                CAudio_Sound kSound;
                if (kSystem.CreateSound(&kSound, kPath.c_str(), 0) == Res_Ok)
                    ++dwLoaded;
                else if (!kInput.empty()) // an empty file gets a plain log line
                {
                    ASSERT_FALSE(kLog.kErrors.empty()) << "input " << i << ": refused without an error line";
                }
            }
            if (!kBounds.End(i))
                break;
        }
    }
    EXPECT_GT(dwLoaded, 100u);
    DestroyWindow(hWindow);
}

// Mutated Ogg Vorbis files decoded to a WAVE image in memory: either a
// well-formed RIFF image whose sizes agree with its length and stay within
// the limit, or Res_Error with nothing allocated; never a crash or a hang.
TEST(AudioFuzz, MutatedOggFilesDecodeToAWaveImageOrFail)
{
    const std::vector<fuzztest::Bytes> kOggs = {ToBytes(MakeOgg(3000)), ToBytes(MakeOgg(500)),
                                                ToBytes(MakeDamagedOgg(500))};
    const std::vector<fuzztest::Bytes> kFragments = {fuzztest::Narrow("OggS"), fuzztest::Narrow("vorbis"),
                                                     {0x01, 0x76, 0x6F}, {0xFF, 0xFF, 0xFF, 0x7F}, {0, 0, 0, 0}};
    fuzztest::CMutator kMutator(8003, kOggs, kFragments);
    fuzztest::CBounds kBounds;
    const unsigned long dwLimit = 1u << 20;
    int iDecoded = 0;
    for (size_t i = 0; i < 300; ++i)
    {
        const fuzztest::Bytes kInput = kMutator.Next();
        unsigned char* lpWave = reinterpret_cast<unsigned char*>(1);
        unsigned long dwSize = 7;
        kBounds.Begin();
        Result r = DecodeOggVorbisToWave(kInput.data(), static_cast<unsigned long>(kInput.size()), &lpWave, &dwSize,
                                         dwLimit);
        if (!kBounds.End(i))
            break;
        if (r != Res_Ok)
        {
            EXPECT_EQ(lpWave, nullptr) << i;
            EXPECT_EQ(dwSize, 0u) << i;
            continue;
        }
        ++iDecoded;
        ASSERT_GT(dwSize, 44u);
        EXPECT_LE(dwSize - 44, dwLimit);
        EXPECT_EQ(std::memcmp(lpWave, "RIFF", 4), 0);
        unsigned long dwData = lpWave[40] | (lpWave[41] << 8) | (lpWave[42] << 16) | (lpWave[43] << 24);
        EXPECT_EQ(dwData + 44, dwSize) << i;
        delete[] lpWave;
    }
    EXPECT_GT(iDecoded, 0);
    unsigned char* lpWave = nullptr;
    unsigned long dwSize = 0;
    fuzztest::Bytes kTone = ToBytes(MakeOgg(3000));
    EXPECT_NE(DecodeOggVorbisToWave(kTone.data(), static_cast<unsigned long>(kTone.size()), &lpWave, &dwSize, 100),
              Res_Ok);
    EXPECT_EQ(lpWave, nullptr);
    ASSERT_EQ(DecodeOggVorbisToWave(kTone.data(), static_cast<unsigned long>(kTone.size()), &lpWave, &dwSize, dwLimit),
              Res_Ok);
    EXPECT_EQ(dwSize, 44u + 3000u * 4u); // 3000 stereo 16-bit frames
    delete[] lpWave;
}
