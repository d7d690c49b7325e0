// One playable sound: a DirectSound 8 buffer filled from a PCM WAV file or
// an Ogg Vorbis file; music keeps its Ogg Vorbis stream open and refills a
// buffer of two halves while it plays.
#pragma once

#include "core_api.h"
#include "core_audio_object.h"
#include "core_file_ioobject.h"
#include "core_system_plugin.h"

#include <windows.h>
#include <dsound.h>

class CFile_Parser;
class CFile_Saver;
struct OggVorbis_File;

class CORE_API CAudio_Sound : public CAudio_System_Object, public CSys_Resource, public CFile_IOObject
{
public:
    enum : unsigned long
    {
        Flag_Stream = 0x80,
        Flag_Effects = 0x100,
        DefaultHalfSize = 65536,
    };
    enum
    {
        Effect_Chorus = 0,
        Effect_Compressor,
        Effect_Distortion,
        Effect_Echo,
        Effect_Flanger,
        Effect_Gargle,
        Effect_I3DL2Reverb,
        Effect_ParamEq,
        Effect_WavesReverb,
    };

    CAudio_Sound();
    ~CAudio_Sound() override;

    Result Create(unsigned long dwFlags) override;
    Result Destroy() override;
    Result Invalidate() override;
    Result Restore() override;

    Result Load(CFile_Parser* lpParser, CFile_IOCallback* lpCallback) override;
    Result Save(CFile_Saver* lpSaver) override;

    Result LoadWAV();
    Result LoadOGG();
    Result CloseOGG();
    Result CreateDuplicate(CAudio_Sound& kSource);

    Result Play(int bLooping);
    Result Stop(int bRewind);
    Result Update();

    Result SetVolume(float fVolume);
    float GetVolume();
    Result SetPan(float fPan);
    Result SetFrequency(unsigned long dwFrequency);
    Result RestoreFrequency();
    Result SetEffect(unsigned long dwEffect);
    Result RemoveEffects();
    Result SetEffectData_Echo(DSFXEcho& kData);
    Result SetEffectData_WavesReverb(DSFXWavesReverb& kData);

    IDirectSoundBuffer8* GetSound() const { return lpBuffer; }
    int IsFinished() const { return bFinished; }
    int IsMusic() const { return lpStream ? 1 : 0; }
    int IsStreamOpen() const { return bStreamOpen; }
    // 1 while the buffer plays.
    int IsPlaying() const;
    // Whether a streamed sound starts its file again when it reaches the end.
    Result SetLooping(int bValue);
    unsigned long GetHalfSize() const { return dwHalfSize; }

    static int GetGlobalSoundOn() { return sbSoundOn; }
    static Result SetGlobalSoundOn(int bValue);
    static float GetGlobalSoundVolume() { return sfGlobalSoundVolume; }
    static Result SetGlobalSoundVolume(float fVolume);

    static int sbSoundOn;
    static float sfGlobalSoundVolume;

private:
    Result CheckDevice(const wchar_t* lpNoSystem, const wchar_t* lpNoDevice);
    Result CreateBuffer(const WAVEFORMATEX& kFormat, unsigned long dwFlags, unsigned long dwBytes,
                        const wchar_t* lpCreateFailed, const wchar_t* lpQueryFailed, int bLogFormat);
    Result FailLoad(const wchar_t* lpFormat);
    Result LockEntireBuffer(void*& lpPart1, DWORD& dwBytes1, void*& lpPart2, DWORD& dwBytes2);
    // Decodes into lpDestination until dwBytes are written or the stream
    // ends; returns the bytes written. With bWrap the stream starts again at
    // its end (and finished is set). A stream whose decoder keeps failing is
    // marked damaged (one log line) and decodes nothing more.
    unsigned long Decode(unsigned char* lpDestination, unsigned long dwBytes, int bWrap);

    unsigned long dwFlags;
    IDirectSoundBuffer8* lpBuffer;
    unsigned long dwHalfSize;
    OggVorbis_File* lpStream;
    int iWrittenHalf;
    int iPlayHalf;
    int bEndReached;
    int bStopPending;
    int bLooping;
    int bStreamOpen;
    int bFinished;
    int bDamaged;
    // The whole Ogg Vorbis file (from a package or the disk) that the
    // decoder reads, kept while the stream is open.
    CFile_Parser* lpStreamData;
};

// Decodes a whole Ogg Vorbis file held in memory into a 16-bit PCM RIFF WAVE
// image (header and samples) that the system sound player can play from
// memory. The caller frees *lpWave with delete[]. Res_Error (nothing
// allocated) for data that is not Ogg Vorbis, holds no samples, or would
// decode past dwMaxBytes.
CORE_API Result DecodeOggVorbisToWave(const void* lpData, unsigned long dwSize, unsigned char** lpWave,
                                      unsigned long* lpWaveSize, unsigned long dwMaxBytes);

// A resource slot for songs; it holds nothing.
class CORE_API CAudio_Song : public CAudio_System_Object, public CSys_Resource
{
public:
    Result Create(unsigned long) override { return Res_Ok; }
    Result Destroy() override { return Res_Ok; }
    Result Invalidate() override { return Res_Ok; }
    Result Restore() override { return Res_Ok; }
};
