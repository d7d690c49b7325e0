/*
 * Plays sound files through DirectSound buffers: a .wav is copied whole into its buffer, an .ogg
 * is decoded with vorbisfile, either whole or, with Flag_Stream, piece by piece. Create picks the
 * loader by extension, both loaders fill the buffer that CreateBuffer makes, and the playback
 * methods work on that buffer and fail without one. A streamed sound keeps its decoder and file
 * bytes and needs Update often enough to refill each half of the buffer while the other plays. The
 * last function turns Ogg Vorbis data in memory into a WAVE image through the same decoder
 * callbacks.
 */
#include "core_audio_sound.h"

#include "core_audio_system.h"
#include "core_file_parser.h"
#include "core_file_report.h"
#include "core_file_saver.h"
#include "core_file_system.h"
#include "core_system_log.h"
#include "core_system_memory.h"

#define OV_EXCLUDE_STATIC_CALLBACKS
#include <vorbis/vorbisfile.h>

#include <cmath>
#include <cstring>
#include <new>
#include <vector>

// Both settings are shared by all sounds but bypass those with an open stream. The switch is
// tested when Play starts a sound, and the volume is applied in SetVolume, so a change by itself
// leaves sounds that are already playing as they are.
int CAudio_Sound::sbSoundOn = 1;
float CAudio_Sound::sfGlobalSoundVolume = 1.0f;

namespace
{
// A null text is logged as an empty one.
void LogLine(unsigned long dwLevel, const wchar_t* lpFormat, const wchar_t* lpText)
{
    FileReport(dwLevel, lpFormat, lpText ? lpText : L"");
}

// The decoder reads the file from a parser's memory, so files inside
// packages decode as well as files on the disk.
struct SMemoryStream
{
    const unsigned char* lpData;
    size_t dwSize;
    // Stays between 0 and dwSize: MemorySeek refuses targets outside and MemoryRead stops at the
    // end, which lets the reader subtract without wrapping.
    size_t dwPosition;
};

// Works like fread: only whole items are copied and their number is returned. With 10 bytes left,
// an item size of 4 and a count of 5, it copies 2 items, moves on by 8 bytes and gives 2.
size_t MemoryRead(void* lpDestination, size_t dwSize, size_t dwCount, void* lpSource)
{
    SMemoryStream* s = static_cast<SMemoryStream*>(lpSource);
    if (!dwSize)
        return 0;
    size_t dwLeft = s->dwSize - s->dwPosition;
    size_t dwItems = dwCount;
    if (dwItems > dwLeft / dwSize)
        dwItems = dwLeft / dwSize;
    std::memcpy(lpDestination, s->lpData + s->dwPosition, dwItems * dwSize);
    s->dwPosition += dwItems * dwSize;
    return dwItems;
}

// A target outside the data gives -1 and leaves the position alone. The end itself is allowed,
// since the decoder seeks there to learn the length.
int MemorySeek(void* lpSource, ogg_int64_t iOffset, int iWhence)
{
    SMemoryStream* s = static_cast<SMemoryStream*>(lpSource);
    ogg_int64_t iBase = iWhence == SEEK_SET ? 0 : iWhence == SEEK_CUR ? (ogg_int64_t)s->dwPosition : (ogg_int64_t)s->dwSize;
    ogg_int64_t iTarget = iBase + iOffset;
    if (iTarget < 0 || iTarget > (ogg_int64_t)s->dwSize)
        return -1;
    s->dwPosition = (size_t)iTarget;
    return 0;
}

// ov_clear calls this for a stream that was opened, so the opener deletes the source only after a
// failed open. The bytes behind lpData belong to someone else and stay.
int MemoryClose(void* lpSource)
{
    delete static_cast<SMemoryStream*>(lpSource);
    return 0;
}

long MemoryTell(void* lpSource)
{
    return (long)static_cast<SMemoryStream*>(lpSource)->dwPosition;
}

const ov_callbacks kMemoryCallbacks = {MemoryRead, MemorySeek, MemoryClose, MemoryTell};

// Whether decoding stops at a read's error. A hole in the data is reported
// once and reading goes on past it (up to a limit of holes in a row); any
// other error (a link that cannot be decoded, a decoder that never started)
// lasts, and reading again after it is not safe: the library then decodes
// with half-made codebooks.
bool IsLastingDecodeError(long iRead, int& iHoles)
{
    const int MaxHoles = 64;
    return iRead != OV_HOLE || ++iHoles > MaxHoles;
}

// Builds the number from single bytes, lowest first, so neither alignment nor the machine's byte
// order matters: 0x02 0x01 gives 0x0102.
unsigned short ReadU16(const unsigned char* p) { return (unsigned short)(p[0] | (p[1] << 8)); }
unsigned long ReadU32(const unsigned char* p)
{
    return (unsigned long)p[0] | ((unsigned long)p[1] << 8) | ((unsigned long)p[2] << 16) | ((unsigned long)p[3] << 24);
}

WAVEFORMATEX PcmFormat(unsigned short wChannels, unsigned long dwRate, unsigned short wBlockAlign,
                       unsigned short wBits)
{
    WAVEFORMATEX kFormat = {};
    kFormat.wFormatTag = WAVE_FORMAT_PCM;
    kFormat.nChannels = wChannels;
    kFormat.nSamplesPerSec = dwRate;
    kFormat.nBlockAlign = wBlockAlign;
    kFormat.wBitsPerSample = wBits;
    kFormat.nAvgBytesPerSec = dwRate * wBlockAlign;
    kFormat.cbSize = 0;
    return kFormat;
}

// Copies the next bytes of a source into one locked part of a buffer; what
// the source no longer holds keeps what the buffer was created with.
void CopyPart(const unsigned char*& lpSource, unsigned long& dwLeft, void* lpPart, DWORD dwBytes)
{
    // Source pointer and remaining count are references, so a second call for the second part goes
    // on where the first stopped.
    unsigned long dwCopy = dwBytes < dwLeft ? dwBytes : dwLeft;
    if (lpPart && dwCopy)
    {
        std::memcpy(lpPart, lpSource, dwCopy);
        lpSource += dwCopy;
        dwLeft -= dwCopy;
    }
}
} // namespace

CAudio_Sound::CAudio_Sound()
    : dwFlags(0), lpBuffer(nullptr), dwHalfSize(DefaultHalfSize), lpStream(nullptr), iWrittenHalf(0), iPlayHalf(0),
      bEndReached(0), bStopPending(0), bLooping(0), bStreamOpen(0), bFinished(1), bDamaged(0), lpStreamData(nullptr)
{
}

CAudio_Sound::~CAudio_Sound()
{
    Destroy();
}

Result CAudio_Sound::Create(unsigned long dwNewFlags)
{
    Destroy();
    if (!lpAudioSystem)
    {
        LogLine(Log_Normal, L"%s", L"CAudio_Sound::no audio system");
        return Res_Error;
    }
    if (!lpAudioSystem->GetDevice())
    {
        LogLine(Log_Normal, L"%s", L"CAudio_Sound::no audio device");
        return Res_Error;
    }
    // Set before the loaders run because they choose the buffer's size and controls from it. The
    // Destroy inside LoadWAV leaves it alone.
    dwFlags = dwNewFlags;
    dwHalfSize = lpAudioSystem->GetBufferSize();
    wchar_t szExtension[CFile_System::BufferSize];
    szExtension[0] = 0;
    CFile_System::PathFromString(CFile_System::Path_Extension, szName, szExtension);
    if (std::wcscmp(szExtension, L".wav") == 0)
        return LoadWAV();
    if (std::wcscmp(szExtension, L".ogg") == 0)
        return LoadOGG();
    return Res_Ok;
}

Result CAudio_Sound::Destroy()
{
    // Playback stops before the decoder and the file bytes go, and the buffer is released last.
    // Name and audio system stay, so Create can run again on the same object.
    if (lpBuffer)
        lpBuffer->Stop();
    CloseOGG();
    if (lpBuffer)
    {
        lpBuffer->Release();
        lpBuffer = nullptr;
    }
    return Res_Ok;
}

Result CAudio_Sound::Invalidate()
{
    if (lpBuffer)
    {
        lpBuffer->Release();
        lpBuffer = nullptr;
    }
    return Res_Ok;
}

Result CAudio_Sound::Restore()
{
    Create(0);
    return Res_Ok;
}

Result CAudio_Sound::Load(CFile_Parser* lpParser, CFile_IOCallback*)
{
    wchar_t szLine[2048];
    while (lpParser && lpParser->GetBlockLine(szLine) == Res_Ok)
    {
    }
    return Res_Ok;
}

Result CAudio_Sound::Save(CFile_Saver* lpSaver)
{
    lpSaver->StartBlock();
    lpSaver->Write(0, L"%s", szName);
    lpSaver->EndBlock();
    return Res_Ok;
}

Result CAudio_Sound::CheckDevice(const wchar_t* lpNoSystem, const wchar_t* lpNoDevice)
{
    if (!lpAudioSystem)
    {
        LogLine(Log_Normal, L"%s", lpNoSystem);
        return Res_Error;
    }
    if (!lpAudioSystem->GetDevice())
    {
        LogLine(Log_Normal, L"%s", lpNoDevice);
        return Res_Error;
    }
    return Res_Ok;
}

// Logs, destroys and gives Res_Error in one call, so that a loader can return it directly.
// lpFormat needs exactly one %s, which receives the name.
Result CAudio_Sound::FailLoad(const wchar_t* lpFormat)
{
    LogLine(Log_Error, lpFormat, szName);
    Destroy();
    return Res_Error;
}

Result CAudio_Sound::CreateBuffer(const WAVEFORMATEX& kFormat, unsigned long dwBufferFlags, unsigned long dwBytes,
                                  const wchar_t* lpCreateFailed, const wchar_t* lpQueryFailed, int bLogFormat)
{
    WAVEFORMATEX kWave = kFormat;
    DSBUFFERDESC kDesc = {};
    kDesc.dwSize = sizeof(DSBUFFERDESC);
    kDesc.dwFlags = dwBufferFlags;
    kDesc.dwBufferBytes = dwBytes;
    kDesc.lpwfxFormat = &kWave;
    IDirectSoundBuffer* lpFirst = nullptr;
    if (FAILED(lpAudioSystem->GetDevice()->CreateSoundBuffer(&kDesc, &lpFirst, nullptr)) || !lpFirst)
    {
        LogLine(Log_Error, lpCreateFailed, szName);
        if (Log && bLogFormat)
        {
            Log->Write(Log_Error, L"...wfx.nBlockAlign = %d", (int)kFormat.nBlockAlign);
            Log->Write(Log_Error, L"...wfx.nChannels = %d", (int)kFormat.nChannels);
            Log->Write(Log_Error, L"...wfx.nSamplesPerSec = %d", (int)kFormat.nSamplesPerSec);
            Log->Write(Log_Error, L"...wfx.wBitsPerSample = %d", (int)kFormat.wBitsPerSample);
            Log->Write(Log_Error, L"...wfx.wFormatTag = %d", (int)kFormat.wFormatTag);
            Log->Write(Log_Error, L"...wfx.nAvgBytesPerSec = %d", (int)kFormat.nAvgBytesPerSec);
        }
        // This also closes the stream when LoadOGG made the call, so the loaders need no cleanup
        // of their own.
        Destroy();
        return Res_Error;
    }
    // The query takes its own reference on the same buffer, so the first one is released whether
    // it succeeded or not.
    HRESULT hr = lpFirst->QueryInterface(IID_IDirectSoundBuffer8, reinterpret_cast<void**>(&lpBuffer));
    lpFirst->Release();
    if (FAILED(hr) || !lpBuffer)
    {
        lpBuffer = nullptr;
        return FailLoad(lpQueryFailed);
    }
    return Res_Ok;
}

Result CAudio_Sound::LockEntireBuffer(void*& lpPart1, DWORD& dwBytes1, void*& lpPart2, DWORD& dwBytes2)
{
    if (FAILED(lpBuffer->Lock(0, 0, &lpPart1, &dwBytes1, &lpPart2, &dwBytes2, DSBLOCK_ENTIREBUFFER)))
        return FailLoad(L"Core::CAudio_Sound: failed to lock sound: %s");
    return Res_Ok;
}

namespace
{
// The extensible form (tag 0xFFFE, at least 40 bytes) whose sub-format is
// PCM: 00000001-0000-0010-8000-00aa00389b71 at byte 24.
bool IsExtensiblePcm(const unsigned char* lpFormat, unsigned long dwLength)
{
    static const unsigned char kPcm[16] = {1, 0, 0, 0, 0, 0, 0x10, 0, 0x80, 0, 0, 0xaa, 0, 0x38, 0x9b, 0x71};
    return dwLength >= 40 && ReadU16(lpFormat) == 0xFFFE && ReadU16(lpFormat + 16) >= 22 &&
           std::memcmp(lpFormat + 24, kPcm, 16) == 0;
}
} // namespace

// The chunks of a RIFF WAVE file are walked in any order: the format chunk
// may be longer than 16 bytes and other chunks may stand before it.
Result CAudio_Sound::LoadWAV()
{
    Destroy();
    if (CheckDevice(L"CAudio_Sound::no audio system during sound load",
                    L"CAudio_Sound::no audio device during sound load") != Res_Ok)
        return Res_Error;
    CFile_Parser kParser;
    if (kParser.Load(szName, 1) != Res_Ok)
    {
        LogLine(Log_Error, L"Core::CAudio_Sound: failed to load sound (%s)", szName);
        return Res_Error;
    }
    if (!kParser.GetSize())
    {
        LogLine(Log_Normal, L"CAudio_Sound::sound size is invalid (%s)", szName);
        return Res_Error;
    }
    const unsigned char* lpData = kParser.GetData();
    if (!lpData)
    {
        LogLine(Log_Normal, L"CAudio_Sound::sound data is invalid (%s)", szName);
        return Res_Error;
    }
    const unsigned long dwSize = kParser.GetSize();
    if (dwSize < 12 || std::memcmp(lpData, "RIFF", 4) != 0 || std::memcmp(lpData + 8, "WAVE", 4) != 0)
    {
        LogLine(Log_Error, L"Core::CAudio_Sound: not a RIFF WAVE file (%s)", szName);
        return Res_Error;
    }
    const unsigned char* lpFormat = nullptr;
    unsigned long dwFormatLength = 0, dwDataOffset = 0, dwDataLength = 0;
    int bData = 0;
    // The condition keeps the chunk head, and so dwBody, inside the file, which means that dwSize
    // - dwBody below cannot wrap. The walk ends at the data chunk, so the format chunk has to come
    // before it.
    for (unsigned long dwAt = 12; dwAt + 8 <= dwSize;)
    {
        unsigned long dwLength = ReadU32(lpData + dwAt + 4);
        unsigned long dwBody = dwAt + 8;
        if (std::memcmp(lpData + dwAt, "fmt ", 4) == 0 && dwLength >= 16 && dwLength <= dwSize - dwBody)
        {
            lpFormat = lpData + dwBody;
            dwFormatLength = dwLength;
        }
        else if (std::memcmp(lpData + dwAt, "data", 4) == 0)
        {
            bData = 1;
            dwDataOffset = dwBody;
            dwDataLength = dwLength;
            break;
        }
        if (dwLength > dwSize - dwBody)
            break;
        // Chunks are padded to an even length that the length field leaves out: a body at 20 with
        // 17 bytes puts the next chunk at 38.
        dwAt = dwBody + dwLength + (dwLength & 1);
    }
    if (!lpFormat || !bData)
    {
        LogLine(Log_Error, L"Core::CAudio_Sound: no format or data chunk in sound (%s)", szName);
        return Res_Error;
    }
    // Checked by subtraction so that a huge length cannot wrap; CopyPart relies on it to stay
    // within the file.
    if (dwDataLength > dwSize - dwDataOffset)
    {
        LogLine(Log_Error, L"Core::CAudio_Sound: sound data is truncated (%s)", szName);
        return Res_Error;
    }
    const unsigned short wTag = ReadU16(lpFormat);
    const unsigned short wChannels = ReadU16(lpFormat + 2);
    const unsigned long dwRate = ReadU32(lpFormat + 4);
    const unsigned short wBlockAlign = ReadU16(lpFormat + 12);
    const unsigned short wBits = ReadU16(lpFormat + 14);
    // Extensible PCM passes here too, and PcmFormat then describes it to DirectSound as plain PCM.
    // Zero fields and empty data are refused before a buffer is asked for.
    if ((wTag != WAVE_FORMAT_PCM && !IsExtensiblePcm(lpFormat, dwFormatLength)) || !wChannels || !dwRate || !wBlockAlign || !wBits || !dwDataLength)
    {
        LogLine(Log_Error, L"Core::CAudio_Sound: unsupported sound format (%s)", szName);
        return Res_Error;
    }

    WAVEFORMATEX kFormat = PcmFormat(wChannels, dwRate, wBlockAlign, wBits);
    unsigned long dwBufferFlags = DSBCAPS_GETCURRENTPOSITION2 | DSBCAPS_GLOBALFOCUS | DSBCAPS_CTRLVOLUME |
                                  DSBCAPS_CTRLPAN | DSBCAPS_CTRLFREQUENCY;
    unsigned long dwBytes = dwDataLength;
    if (dwFlags & Flag_Effects)
    {
        // These flags replace the usual ones, so a sound loaded for effects refuses SetPan and
        // SetFrequency.
        dwBufferFlags = DSBCAPS_CTRLFX | DSBCAPS_CTRLVOLUME;
        // An effects buffer holds at least 150 ms. 44100 Hz with 4-byte frames needs 44100 * 4 *
        // 150 / 1000 = 26460 bytes; the product is taken in 64 bits because the file's numbers
        // could overflow 32.
        unsigned long dwShortest = (unsigned long)((unsigned long long)dwRate * wBlockAlign * 150 / 1000);
        if (dwBytes < dwShortest)
            dwBytes = dwShortest;
    }
    void* lpPart1 = nullptr;
    void* lpPart2 = nullptr;
    DWORD dwBytes1 = 0, dwBytes2 = 0;
    if (CreateBuffer(kFormat, dwBufferFlags, dwBytes, L"Core::CAudio_Sound: failed to create sound buffer: %s",
                     L"Core::CAudio_Sound: failed to create sound8: %s", 1) != Res_Ok ||
        LockEntireBuffer(lpPart1, dwBytes1, lpPart2, dwBytes2) != Res_Ok)
        return Res_Error;
    // The data chunk ends where the file says; an effects buffer longer than
    // the data keeps the silence it was created with.
    const unsigned char* lpSource = lpData + dwDataOffset;
    unsigned long dwLeft = dwDataLength;
    CopyPart(lpSource, dwLeft, lpPart1, dwBytes1);
    CopyPart(lpSource, dwLeft, lpPart2, dwBytes2);
    if (FAILED(lpBuffer->Unlock(lpPart1, dwBytes1, lpPart2, dwBytes2)))
        return FailLoad(L"Core::CAudio_Sound: failed to unlock sound: %s");
    return Res_Ok;
}

// Fills lpDestination until it is full, the stream ends or it is damaged, and returns the bytes
// written; callers put silence in the rest. With bWrap the file starts again at its end, so one
// call can hold its tail and its beginning.
unsigned long CAudio_Sound::Decode(unsigned char* lpDestination, unsigned long dwBytes, int bWrap)
{
    unsigned long dwDone = 0;
    int iSection = 0;
    // Allows one restart between two reads that give data. A file without any samples would
    // otherwise be rewound for ever.
    int iRestarts = 0;
    int iHoles = 0;
    while (dwDone < dwBytes && !bDamaged)
    {
        // ov_read gives at most one packet's worth per call, hence the loop. The numbers ask for
        // little-endian, 16-bit, signed samples.
        long iRead = ov_read(lpStream, reinterpret_cast<char*>(lpDestination + dwDone), (int)(dwBytes - dwDone), 0, 2, 1,
                             &iSection);
        if (iRead > 0)
        {
            dwDone += (unsigned long)iRead;
            iRestarts = 0;
            iHoles = 0;
            continue;
        }
        if (iRead < 0)
        {
            if (IsLastingDecodeError(iRead, iHoles))
            {
                LogLine(Log_Error, L"Core::CAudio_Sound: damaged sound stream, decoding stopped (%s)", szName);
                bDamaged = 1;
            }
            continue;
        }
        // The end of the stream.
        if (!bWrap || iRestarts++ || ov_raw_seek(lpStream, 0) != 0)
            break;
        bFinished = 1;
    }
    return dwDone;
}

// The file is read whole through the parser (packages first, then the disk)
// and decoded from memory.
Result CAudio_Sound::LoadOGG()
{
    CloseOGG();
    lpStreamData = new CFile_Parser;
    IncreaseMemoryCount();
    if (lpStreamData->Load(szName, 1) != Res_Ok || !lpStreamData->GetSize() || !lpStreamData->GetData())
    {
        LogLine(Log_Error, L"Core::CAudio_Sound: failed to open: %s...", szName);
        CloseOGG();
        return Res_Error;
    }
    if (!lpStream)
    {
        lpStream = new OggVorbis_File;
        IncreaseMemoryCount();
    }
    SMemoryStream* lpSource = new SMemoryStream{lpStreamData->GetData(), lpStreamData->GetSize(), 0};
    if (ov_open_callbacks(lpSource, lpStream, nullptr, 0, kMemoryCallbacks) != 0)
    {
        // A failed open leaves the source to the caller.
        delete lpSource;
        LogLine(Log_Error, L"Core::CAudio_Sound: failed to open: %s for decoding...", szName);
        delete lpStream;
        lpStream = nullptr;
        DecreaseMemoryCount();
        CloseOGG();
        return Res_Error;
    }
    // Set only after a successful open, because CloseOGG calls ov_clear on the strength of it and
    // an unopened structure must not go there.
    bStreamOpen = 1;
    vorbis_info* lpInfo = ov_info(lpStream, -1);
    if (!lpInfo || lpInfo->channels <= 0 || lpInfo->rate <= 0)
        return FailLoad(L"Core::CAudio_Sound: failed to open: %s for decoding...");
    const unsigned short wChannels = (unsigned short)lpInfo->channels;
    WAVEFORMATEX kFormat = PcmFormat(wChannels, (unsigned long)lpInfo->rate, (unsigned short)(2 * wChannels), 16);

    // A sound that is not streamed holds the whole decoded file.
    unsigned long long qwBytes = 2ull * dwHalfSize;
    if (!(dwFlags & Flag_Stream))
    {
        // The total counts samples per channel, so it is multiplied by the frame size: 10 seconds
        // of 44100 Hz stereo are 441000 * 4 = 1764000 bytes. A total of 0 or less keeps the size
        // of two halves.
        ogg_int64_t iSamples = ov_pcm_total(lpStream, -1);
        if (iSamples > 0)
            qwBytes = (unsigned long long)iSamples * kFormat.nBlockAlign;
    }
    if (qwBytes < DSBSIZE_MIN || qwBytes > DSBSIZE_MAX)
        qwBytes = qwBytes < DSBSIZE_MIN ? DSBSIZE_MIN : DSBSIZE_MAX;
    const unsigned long dwBytes = (unsigned long)qwBytes;

    void* lpPart1 = nullptr;
    void* lpPart2 = nullptr;
    DWORD dwBytes1 = 0, dwBytes2 = 0;
    if (CreateBuffer(kFormat,
                     DSBCAPS_GETCURRENTPOSITION2 | DSBCAPS_GLOBALFOCUS | DSBCAPS_CTRLVOLUME | DSBCAPS_CTRLPAN |
                         DSBCAPS_CTRLFREQUENCY | DSBCAPS_CTRLFX,
                     dwBytes, L"Core::CAudio_Sound: failed to create sound buffer (b): %s",
                     L"Core::CAudio_Sound: failed to create sound (c): %s", 0) != Res_Ok ||
        LockEntireBuffer(lpPart1, dwBytes1, lpPart2, dwBytes2) != Res_Ok)
        return Res_Error;
    // A lock of the whole buffer from offset 0 does not wrap, so the first part covers all of it.
    // Both halves of a stream are therefore filled before it plays.
    unsigned long dwDone = Decode(static_cast<unsigned char*>(lpPart1), dwBytes1, 0);
    std::memset(static_cast<unsigned char*>(lpPart1) + dwDone, 0, dwBytes1 - dwDone);
    lpBuffer->Unlock(lpPart1, dwBytes1, lpPart2, dwBytes2);
    iWrittenHalf = 0;
    iPlayHalf = 0;
    // A sound decoded whole needs no decoder any more. Closing it also makes Play, SetVolume and
    // GetVolume treat it as an ordinary sound, subject to the global settings.
    if (!(dwFlags & Flag_Stream))
        CloseOGG();
    return Res_Ok;
}

// The decoder goes before the bytes it reads. It also serves a half-built state: each pointer is
// checked on its own, and ov_clear runs only on an opened stream.
Result CAudio_Sound::CloseOGG()
{
    if (lpStream)
    {
        if (bStreamOpen)
            ov_clear(lpStream);
        delete lpStream;
        lpStream = nullptr;
        DecreaseMemoryCount();
    }
    if (lpStreamData)
    {
        delete lpStreamData;
        lpStreamData = nullptr;
        DecreaseMemoryCount();
    }
    bStreamOpen = 0;
    bDamaged = 0;
    return Res_Ok;
}

// Gives a second buffer over the same samples with its own play position, and takes the name and
// audio system from the source. No stream comes along. Handing in the sound itself destroys it and
// gives Res_Error.
Result CAudio_Sound::CreateDuplicate(CAudio_Sound& kSource)
{
    Destroy();
    if (!kSource.lpBuffer || !kSource.lpAudioSystem)
        return Res_Error;
    lpAudioSystem = kSource.lpAudioSystem;
    dwFlags = 0;
    SetName(kSource.szName);
    IDirectSoundBuffer* lpCopy = nullptr;
    if (FAILED(lpAudioSystem->GetDevice()->DuplicateSoundBuffer(reinterpret_cast<IDirectSoundBuffer*>(kSource.lpBuffer), &lpCopy)) || !lpCopy)
    {
        Destroy();
        return Res_Error;
    }
    HRESULT hr = lpCopy->QueryInterface(IID_IDirectSoundBuffer8, reinterpret_cast<void**>(&lpBuffer));
    lpCopy->Release();
    if (FAILED(hr))
    {
        lpBuffer = nullptr;
        Destroy();
        return Res_Error;
    }
    return Res_Ok;
}

int CAudio_Sound::IsPlaying() const
{
    DWORD dwStatus = 0;
    return lpBuffer && SUCCEEDED(lpBuffer->GetStatus(&dwStatus)) && (dwStatus & (DSBSTATUS_PLAYING | DSBSTATUS_LOOPING));
}

Result CAudio_Sound::SetLooping(int bValue)
{
    bLooping = bValue;
    return Res_Ok;
}

// bLoop has no effect on a sound that is already playing; it gives Res_Ok and keeps its place.
// With the global switch off, Play succeeds silently for sounds without an open stream, so callers
// need not tell the cases apart.
Result CAudio_Sound::Play(int bLoop)
{
    if (!lpBuffer)
        return Res_Error;
    if (!sbSoundOn && !bStreamOpen)
        return Res_Ok;
    if (IsPlaying())
        return Res_Ok;
    // A stream's two halves always run round; whether the file starts again
    // at its end is the looping member.
    lpBuffer->Play(0, 0, (bLoop || bStreamOpen) ? DSBPLAY_LOOPING : 0);
    bStopPending = 0;
    bEndReached = 0;
    bFinished = 0;
    bLooping = bLoop;
    return Res_Ok;
}

// Without bRewind the position stays and Play goes on from there. The decoder is not moved in
// either case.
Result CAudio_Sound::Stop(int bRewind)
{
    if (!lpBuffer || FAILED(lpBuffer->Stop()))
        return Res_Error;
    if (bRewind && FAILED(lpBuffer->SetCurrentPosition(0)))
        return Res_Error;
    return Res_Ok;
}

// Call it at least once while each half plays. iWrittenHalf is the half last seen playing: when
// the play position leaves it, that half is refilled and the new one is remembered. From the
// start, half 0 plays and nothing happens; once the position is in half 1, half 0 is refilled.
Result CAudio_Sound::Update()
{
    if (!lpBuffer || !lpStream || !bStreamOpen)
        return Res_Error;
    DWORD dwPlay = 0, dwWrite = 0;
    lpBuffer->GetCurrentPosition(&dwPlay, &dwWrite);
    iPlayHalf = dwPlay >= dwHalfSize ? 1 : 0;
    if (iPlayHalf == iWrittenHalf)
        return Res_Ok;
    // A damaged stream ends as a stream without looping does.
    const int bRunsOn = bLooping && !bDamaged;
    // The stop waits two changes of half after the end was met. If the end is decoded into half 0,
    // the next change starts playing half 0 and sets bStopPending, and the one after that, when
    // half 0 has been heard, stops and rewinds.
    if (bStopPending && !bRunsOn)
        Stop(1);
    if (bEndReached && !bRunsOn)
        bStopPending = 1;
    void* lpPart1 = nullptr;
    void* lpPart2 = nullptr;
    DWORD dwBytes1 = 0, dwBytes2 = 0;
    if (FAILED(lpBuffer->Lock((DWORD)iWrittenHalf * dwHalfSize, dwHalfSize, &lpPart1, &dwBytes1, &lpPart2, &dwBytes2, 0)))
        return Res_Error;
    unsigned long dwDone = Decode(static_cast<unsigned char*>(lpPart1), dwBytes1, bLooping);
    if (dwDone < dwBytes1)
    {
        std::memset(static_cast<unsigned char*>(lpPart1) + dwDone, 0, dwBytes1 - dwDone);
        bEndReached = 1;
        bFinished = 1;
    }
    lpBuffer->Unlock(lpPart1, dwBytes1, lpPart2, dwBytes2);
    iWrittenHalf = iPlayHalf;
    return Res_Ok;
}

Result CAudio_Sound::SetVolume(float fVolume)
{
    if (!lpBuffer)
        return Res_Error;
    float v = fVolume;
    // Written as a negated test so that a NaN also becomes 0.
    if (!(v >= 0.0f))
        v = 0.0f;
    if (v > 1.0f)
        v = 1.0f;
    if (!bStreamOpen)
        v *= sfGlobalSoundVolume;
    LONG iVolume;
    if (v <= 0.0f)
        iVolume = DSBVOLUME_MIN;
    else if (v >= 1.0f)
        iVolume = 0;
    else
    {
        // A very quiet value lies below the buffer's range, which would
        // refuse it and keep the old volume.
        const double dVolume = -2000.0 * std::log10(1.0 / v);
        // DirectSound counts hundredths of a decibel, so the formula is 2000 * log10(v): 0.5 gives
        // -602. A volume of 0.000001 would give -12000 and is held at DSBVOLUME_MIN, -10000.
        iVolume = dVolume < DSBVOLUME_MIN ? DSBVOLUME_MIN : (LONG)dVolume;
    }
    return SUCCEEDED(lpBuffer->SetVolume(iVolume)) ? Res_Ok : Res_Error;
}

// The inverse of SetVolume, -1 when there is no buffer or it cannot be asked. The global volume is
// divided out again, which returns the value once set only while that setting has not changed
// since.
float CAudio_Sound::GetVolume()
{
    LONG a = 0;
    if (!lpBuffer || FAILED(lpBuffer->GetVolume(&a)))
        return -1.0f;
    float v;
    // From -96 dB down the sound reads as silent. Above that, 10^((a + 2000) / 2000) * 0.1 equals
    // 10^(a / 2000), so -2000 gives 0.1 and -602 about 0.5.
    if (a <= -9600)
        v = 0.0f;
    else if (a >= 0)
        v = 1.0f;
    else
        v = (float)(std::pow(10.0, (a + 2000) * 0.0005) * 0.1);
    if (!bStreamOpen && sfGlobalSoundVolume != 0.0f)
        v /= sfGlobalSoundVolume;
    return v;
}

Result CAudio_Sound::SetPan(float fPan)
{
    if (!lpBuffer)
        return Res_Error;
    float p = fPan;
    if (!(p >= -1.0f))
        p = -1.0f;
    if (p > 1.0f)
        p = 1.0f;
    return SUCCEEDED(lpBuffer->SetPan((LONG)std::floor(p * 10000.0f))) ? Res_Ok : Res_Error;
}

Result CAudio_Sound::SetFrequency(unsigned long dwFrequency)
{
    return lpBuffer && SUCCEEDED(lpBuffer->SetFrequency(dwFrequency)) ? Res_Ok : Res_Error;
}

Result CAudio_Sound::RestoreFrequency()
{
    if (!lpBuffer)
        return Res_Error;
    lpBuffer->SetFrequency(DSBFREQUENCY_ORIGINAL);
    return Res_Ok;
}

Result CAudio_Sound::SetEffect(unsigned long dwEffect)
{
    if (!lpBuffer)
        return Res_Error;
    // dwEffect is the position in this table, 0 for chorus up to 8 for the waves reverb, so
    // reordering it changes what callers get.
    static const GUID* const kClasses[] = {&GUID_DSFX_STANDARD_CHORUS, &GUID_DSFX_STANDARD_COMPRESSOR,
                                           &GUID_DSFX_STANDARD_DISTORTION, &GUID_DSFX_STANDARD_ECHO,
                                           &GUID_DSFX_STANDARD_FLANGER, &GUID_DSFX_STANDARD_GARGLE,
                                           &GUID_DSFX_STANDARD_I3DL2REVERB, &GUID_DSFX_STANDARD_PARAMEQ,
                                           &GUID_DSFX_WAVES_REVERB};
    DSEFFECTDESC kEffect = {};
    kEffect.dwSize = sizeof(DSEFFECTDESC);
    if (dwEffect < sizeof(kClasses) / sizeof(kClasses[0]))
        kEffect.guidDSFXClass = *kClasses[dwEffect];
    DWORD dwResult = 0;
    // One call sets the whole chain, so the new effect replaces the earlier one.
    HRESULT hr = lpBuffer->SetFX(1, &kEffect, &dwResult);
    if (SUCCEEDED(hr))
        return Res_Ok;
    static const struct
    {
        HRESULT hr;
        const wchar_t* lpText;
    } kErrors[] = {{CO_E_NOTINITIALIZED, L"...error: CO_E_NOTINITIALIZED"},
                   {DSERR_CONTROLUNAVAIL, L"...error: DSERR_CONTROLUNAVAIL"},
                   {DSERR_GENERIC, L"...error: DSERR_GENERIC"},
                   {DSERR_INVALIDPARAM, L"...error: DSERR_INVALIDPARAM"},
                   {DSERR_INVALIDCALL, L"...error: DSERR_INVALIDCALL"},
                   {DSERR_NOINTERFACE, L"...error: DSERR_NOINTERFACE"},
                   {DSERR_PRIOLEVELNEEDED, L"...error: DSERR_PRIOLEVELNEEDED"}};
    for (const auto& e : kErrors)
        if (e.hr == hr)
            LogLine(Log_Error, L"%s", e.lpText);
    return Res_Error;
}

Result CAudio_Sound::RemoveEffects()
{
    if (!lpBuffer)
        return Res_Error;
    lpBuffer->SetFX(0, nullptr, nullptr);
    return Res_Ok;
}

namespace
{
template <class I, class D>
Result SetEffectParameters(CAudio_Sound& kSound, REFGUID kInterface, const D& kData, const wchar_t* lpNoEffect,
                           const wchar_t* lpNoData)
{
    IDirectSoundBuffer8* lpBuffer = kSound.GetSound();
    if (!lpBuffer)
        return Res_Error;
    kSound.Stop(1);
    I* lpEffect = nullptr;
    if (FAILED(lpBuffer->GetObjectInPath(GUID_All_Objects, 0, kInterface, reinterpret_cast<void**>(&lpEffect))) ||
        !lpEffect)
    {
        LogLine(Log_Error, L"%s", lpNoEffect);
        return Res_Error;
    }
    HRESULT hr = lpEffect->SetAllParameters(&kData);
    lpEffect->Release();
    if (FAILED(hr))
    {
        LogLine(Log_Error, L"%s", lpNoData);
        return Res_Error;
    }
    return Res_Ok;
}
} // namespace

Result CAudio_Sound::SetEffectData_Echo(DSFXEcho& kData)
{
    return SetEffectParameters<IDirectSoundFXEcho>(*this, IID_IDirectSoundFXEcho, kData,
                                                   L"failed to retreive echo effect for object", L"failed to set echo data");
}

Result CAudio_Sound::SetEffectData_WavesReverb(DSFXWavesReverb& kData)
{
    return SetEffectParameters<IDirectSoundFXWavesReverb>(*this, IID_IDirectSoundFXWavesReverb, kData,
                                                          L"failed to retreive waves reverb effect for object",
                                                          L"...failed to set waves reverb data");
}

Result CAudio_Sound::SetGlobalSoundOn(int bValue)
{
    sbSoundOn = bValue;
    return Res_Ok;
}

Result CAudio_Sound::SetGlobalSoundVolume(float fVolume)
{
    sfGlobalSoundVolume = fVolume;
    return Res_Ok;
}

namespace
{
// Writes the lowest byte first whatever the machine's byte order, as the WAVE header needs: 1036
// in 4 bytes becomes 0x0C 0x04 0x00 0x00.
void PutLittle(unsigned char* p, unsigned long v, int iBytes)
{
    for (int i = 0; i < iBytes; ++i)
        p[i] = static_cast<unsigned char>((v >> (8 * i)) & 0xFF);
}

// Decodes the open stream into a growing buffer that starts with 44 bytes
// of room for the header; false past the limit or on a broken stream.
bool DecodeAll(OggVorbis_File& kFile, std::vector<unsigned char>& kOut, unsigned long dwMaxBytes)
{
    kOut.resize(44);
    char szChunk[4096];
    int iSection = 0;
    int iHoles = 0;
    for (;;)
    {
        long n = ov_read(&kFile, szChunk, static_cast<int>(sizeof(szChunk)), 0, 2, 1, &iSection);
        if (n == 0)
            return kOut.size() > 44;
        if (n < 0)
        {
            if (IsLastingDecodeError(n, iHoles))
                return false;
            continue;
        }
        // The limit counts the samples only, without the 44 bytes of header, and is tested before
        // the piece is added.
        if (kOut.size() - 44 + static_cast<size_t>(n) > dwMaxBytes)
            return false;
        kOut.insert(kOut.end(), szChunk, szChunk + n);
    }
}
} // namespace

// On success the caller owns the array and frees it with delete[]; on failure the outputs hold
// null and 0, provided both pointers were given. The input is only read during the call.
Result DecodeOggVorbisToWave(const void* lpData, unsigned long dwSize, unsigned char** lpWave,
                             unsigned long* lpWaveSize, unsigned long dwMaxBytes)
{
    if (!lpWave || !lpWaveSize)
        return Res_Error;
    *lpWave = nullptr;
    *lpWaveSize = 0;
    if (!lpData || !dwSize)
        return Res_Error;
    OggVorbis_File kFile;
    SMemoryStream* lpSource = new SMemoryStream{static_cast<const unsigned char*>(lpData), dwSize, 0};
    if (ov_open_callbacks(lpSource, &kFile, nullptr, 0, kMemoryCallbacks) != 0)
    {
        delete lpSource; // a failed open leaves the source to the caller
        return Res_Error;
    }
    vorbis_info* lpInfo = ov_info(&kFile, -1);
    std::vector<unsigned char> kOut;
    bool bDone = lpInfo && lpInfo->channels > 0 && lpInfo->channels <= 8 && lpInfo->rate > 0 &&
                 DecodeAll(kFile, kOut, dwMaxBytes);
    // Copied out now because lpInfo belongs to kFile and is gone after ov_clear.
    unsigned long dwChannels = lpInfo ? static_cast<unsigned long>(lpInfo->channels) : 0;
    unsigned long dwRate = lpInfo ? static_cast<unsigned long>(lpInfo->rate) : 0;
    ov_clear(&kFile);
    if (!bDone)
        return Res_Error;
    unsigned long dwBytes = static_cast<unsigned long>(kOut.size() - 44);
    unsigned char* h = kOut.data();
    std::memcpy(h, "RIFF", 4);
    // The RIFF length leaves out the first 8 bytes: 1000 bytes of samples make a file of 1044 and
    // a length of 1036.
    PutLittle(h + 4, dwBytes + 36, 4);
    std::memcpy(h + 8, "WAVEfmt ", 8);
    PutLittle(h + 16, 16, 4);
    PutLittle(h + 20, 1, 2);
    PutLittle(h + 22, dwChannels, 2);
    PutLittle(h + 24, dwRate, 4);
    PutLittle(h + 28, dwRate * dwChannels * 2, 4);
    PutLittle(h + 32, dwChannels * 2, 2);
    PutLittle(h + 34, 16, 2);
    std::memcpy(h + 36, "data", 4);
    PutLittle(h + 40, dwBytes, 4);
    // The vector keeps its memory to itself, so the caller gets a separate array; nothrow turns a
    // lack of memory here into Res_Error.
    unsigned char* lpCopy = new (std::nothrow) unsigned char[kOut.size()];
    if (!lpCopy)
        return Res_Error;
    std::memcpy(lpCopy, kOut.data(), kOut.size());
    *lpWave = lpCopy;
    *lpWaveSize = static_cast<unsigned long>(kOut.size());
    return Res_Ok;
}
