/*
 * Opens DirectSound, gives its primary buffer a format and keeps a list of songs that fade in and
 * out beside the ordinary sounds. A worker thread turns timer ticks into a time step and hands it
 * to Pass, which moves the fades, sets volumes, updates the streams and deletes songs that are
 * done. Callers load, flag and remove songs from their own threads, so the list is reached under
 * one lock and a song's index can change between two calls. Destroy ends the worker before it
 * deletes the sounds and releases the device.
 */
#include "core_audio_system.h"

#include "core_file_report.h"
#include "core_file_saver.h"
#include "core_system_log.h"
#include "core_system_memory.h"
#include "core_system_thread.h"
#include "core_system_timer.h"

#include <cstring>

class CAudio_System::CPimpl
{
public:
    struct SSong
    {
        SSong() : dwFlags(0), fFade(0.0f) { szFile[0] = 0; }

        wchar_t szFile[2048];
        unsigned long dwFlags;
        CAudio_Sound kSound;
        // Factor from 0 to 1 that Pass multiplies with the music volume.
        float fFade;
    };
    enum : unsigned long
    {
        // With neither flag set, a song fades in, stays, and is deleted once its file has played
        // out.
        Song_FadingOut = 1,
        Song_Loopable = 2,
    };

    explicit CPimpl(CAudio_System* lpSystem) : bMusicActive(1), fMusicVolume(1.0f), lpOwner(lpSystem) {}

    // Runs fnCall on every song's sound under the lock.
    template <class F> void ForEachSound(F fnCall)
    {
        kLock.Begin();
        for (unsigned long i = 0; i < kSongs.GetNumItems(); ++i)
            fnCall(kSongs[i]->kSound);
        kLock.End();
    }

    // A value of one song under the lock; -1 for a bad index.
    template <class F> float ReadSong(unsigned long dwIndex, F fnRead)
    {
        kLock.Begin();
        float f = dwIndex < kSongs.GetNumItems() ? fnRead(*kSongs[dwIndex]) : -1.0f;
        kLock.End();
        return f;
    }

    // Stops and deletes one song; the lock is taken once more around it.
    Result Remove(unsigned long dwIndex)
    {
        // Pass calls this with the lock already held, so the lock has to let the same thread enter
        // again.
        kLock.Begin();
        Result r = Res_Error;
        if (dwIndex < kSongs.GetNumItems())
        {
            kSongs[dwIndex]->kSound.Stop(1);
            kSongs.Delete(dwIndex);
            r = Res_Ok;
        }
        kLock.End();
        return r;
    }

    Result SetFlag(unsigned long dwIndex, unsigned long dwFlag, int bSet)
    {
        kLock.Begin();
        Result r = Res_Error;
        if (dwIndex < kSongs.GetNumItems())
        {
            // Only the value 1 sets the flag; any other value, 2 included, clears it.
            if (bSet == 1)
                kSongs[dwIndex]->dwFlags |= dwFlag;
            else
                kSongs[dwIndex]->dwFlags &= ~dwFlag;
            r = Res_Ok;
        }
        kLock.End();
        return r;
    }

    void Pass(float fStep)
    {
        kLock.Begin();
        // A full fade takes steps adding up to 10. Three ticks of 0.016 give fStep 0.048, so the
        // fade moves by 0.0048.
        const float d = fStep * 0.1f;
        for (unsigned long i = 0; i < kSongs.GetNumItems();)
        {
            SSong* s = kSongs[i];
            float f = (s->dwFlags & Song_FadingOut) ? s->fFade - d : s->fFade + d;
            // Keeps the fade within 0 to 1. A song fading out at 0.003 with a d of 0.0048 lands on
            // 0 and is deleted further down in the same pass.
            s->fFade = f >= 0.0f ? (f > 1.0f ? 1.0f : f) : 0.0f;
            int bRemove = 0;
            if (bMusicActive)
            {
                s->kSound.SetVolume(s->fFade * fMusicVolume);
                // A song that may not loop plays its file to the end once and
                // goes when its sound has stopped itself.
                const int bLoopable = (s->dwFlags & Song_Loopable) ? 1 : 0;
                // Set on each active pass, so the Song_Loopable flag overrides the looping value
                // that Play(1) was given.
                s->kSound.SetLooping(bLoopable);
                s->kSound.Update();
                if (s->kSound.IsFinished() && !bLoopable && !s->kSound.IsPlaying())
                    bRemove = 1;
            }
            // Stands outside the bMusicActive test: fades go on while music is inactive, and songs
            // that have faded out are still deleted.
            if ((s->dwFlags & Song_FadingOut) && s->fFade < 0.001f)
                bRemove = 1;
            // After a removal i stays put, because the next song is expected to move into the
            // freed slot. The pointer s is dead from then on.
            if (bRemove)
                Remove(i);
            else
                ++i;
        }
        kLock.End();
    }

    TPArray<SSong, 128> kSongs;
    int bMusicActive;
    float fMusicVolume;
    // Guards kSongs and the songs in it against the update thread.
    CSys_Synchronizer kLock;
    CAudio_System* lpOwner;
};

namespace
{
// lpFormat needs one %d for the error code. Call it straight after the failed Windows call, since
// a later one may replace the code.
void LogWriteCode(const wchar_t* lpFormat)
{
    if (Log)
        Log->Write(Log_Error, lpFormat, (int)GetLastError());
}
} // namespace

CAudio_System::CAudio_System()
    : lpDevice(nullptr), lpPrimaryBuffer(nullptr), dwBufferSize(DefaultBufferSize), fGlobalSoundVolume(1.0f),
      hUpdateThread(nullptr), hShutdownEvent(nullptr), lpMusic(nullptr)
{
    kSounds.SetAudioSystem(this);
    lpMusic = new CPimpl(this);
    IncreaseMemoryCount();
}

CAudio_System::~CAudio_System()
{
    // Has to come before the delete: Destroy reaches the songs through lpMusic, and the update
    // thread uses it until Destroy has waited for it.
    Destroy();
    delete lpMusic;
    lpMusic = nullptr;
    DecreaseMemoryCount();
}

// A failure part way leaves what was already made in its members; Destroy tests each of them and
// releases what is there.
Result CAudio_System::Create(HWND hWindow)
{
    if (FAILED(DirectSoundCreate8(nullptr, &lpDevice, nullptr)) || !lpDevice)
    {
        lpDevice = nullptr;
        FileReport(Log_Error, L"Core::CAudio_System(): directsound create failed");
        return Res_Error;
    }
    // DirectSound lets a program set the primary buffer's format only at priority level or above,
    // so this precedes SetFormat.
    if (FAILED(lpDevice->SetCooperativeLevel(hWindow, DSSCL_PRIORITY)))
    {
        FileReport(Log_Error, L"Core::CAudio_System(): failed to set cooperative level");
        return Res_Error;
    }
    // The size and format stay zero, as DirectSound demands for a primary buffer; the format is
    // set separately afterwards.
    DSBUFFERDESC kDesc = {};
    kDesc.dwSize = sizeof(DSBUFFERDESC);
    kDesc.dwFlags = DSBCAPS_PRIMARYBUFFER | DSBCAPS_CTRL3D;
    if (lpDevice->CreateSoundBuffer(&kDesc, &lpPrimaryBuffer, nullptr) != DS_OK || !lpPrimaryBuffer)
    {
        FileReport(Log_Error, L"Core::CAudio_System(): create primary buffer failed");
        return Res_Error;
    }
    WAVEFORMATEX kFormat = {};
    kFormat.wFormatTag = WAVE_FORMAT_PCM;
    kFormat.nChannels = 2;
    kFormat.nSamplesPerSec = 44100;
    // 44100 samples per second times 4 bytes per block, where a block is 2 channels of 2 bytes.
    kFormat.nAvgBytesPerSec = 176400;
    kFormat.nBlockAlign = 4;
    kFormat.wBitsPerSample = 16;
    if (FAILED(lpPrimaryBuffer->SetFormat(&kFormat)))
    {
        FileReport(Log_Error, L"Core::CAudio_System(): set primary buffer format failed");
        return Res_Error;
    }
    // Manual reset, so it stays signalled once set. It must exist before the thread starts, as the
    // thread tests it at once.
    hShutdownEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (!hShutdownEvent)
    {
        LogWriteCode(L"Core::CAudio_System(): create shutdown event failed [%d]");
        return Res_Error;
    }
    hUpdateThread = CreateThread(nullptr, 0, UpdateThread, this, 0, nullptr);
    if (!hUpdateThread)
    {
        LogWriteCode(L"Core::CAudio_System(): failed to create audio thread [%d]");
        return Res_Error;
    }
    return Res_Ok;
}

DWORD WINAPI CAudio_System::UpdateThread(LPVOID lpParameter)
{
    CAudio_System* lpSystem = static_cast<CAudio_System*>(lpParameter);
    if (!lpSystem)
    {
        FileReport(Log_Error, L"failed to start async audio update");
        return 0;
    }
    FileReport(Log_Normal, L"async audio update started");
    CSys_GameTimer kTimer;
    // A timeout of 0 only polls the event; the pause between rounds comes from Sleep.
    while (WaitForSingleObject(lpSystem->hShutdownEvent, 0) != WAIT_OBJECT_0)
    {
        kTimer.CountFrames();
        float fStep = 0.0f;
        // Each tick counts as 0.016, so the sum passes the 0.015 test as soon as there was one
        // tick; with none, the pass is skipped.
        while (kTimer.Tick())
            fStep += 0.016f;
        if (fStep > 0.015f && lpSystem->lpMusic)
            lpSystem->lpMusic->Pass(fStep);
        Sleep(50);
    }
    FileReport(Log_Normal, L"async audio update ended");
    return 0;
}

Result CAudio_System::Destroy()
{
    StopMusic();
    RemoveAllSongs();
    if (hShutdownEvent)
    {
        SetEvent(hShutdownEvent);
        if (hUpdateThread)
        {
            // Waits for at most the current pass and its 50 ms sleep to end. Never call Destroy
            // from the update thread, which would wait for itself, or while holding the song lock,
            // which Pass may need. The event is closed only afterwards because the thread still
            // polls it.
            WaitForSingleObject(hUpdateThread, INFINITE);
            CloseHandle(hUpdateThread);
            hUpdateThread = nullptr;
        }
        CloseHandle(hShutdownEvent);
        hShutdownEvent = nullptr;
    }
    kSounds.DeleteAll();
    if (lpPrimaryBuffer)
    {
        lpPrimaryBuffer->Release();
        lpPrimaryBuffer = nullptr;
    }
    if (lpDevice)
    {
        lpDevice->Release();
        lpDevice = nullptr;
    }
    return Res_Ok;
}

unsigned long CAudio_System::GetDeviceReferenceCount()
{
    if (!lpDevice)
        return 0;
    // COM has no call that reads the count, so a reference is added and dropped again: with one
    // holder it goes 1, 2, 1 and Release returns 1.
    lpDevice->AddRef();
    return lpDevice->Release();
}

// The caller supplies the sound object; its name and system are set first because Create receives
// only the flags.
Result CAudio_System::CreateSound(CAudio_Sound* lpSound, const wchar_t* lpPath, unsigned long dwFlags)
{
    if (!lpSound)
        return Res_Error;
    lpSound->SetName(lpPath ? lpPath : L"");
    lpSound->SetAudioSystem(this);
    return lpSound->Create(dwFlags);
}

Result CAudio_System::StopSounds()
{
    kSounds.StopSounds();
    return Res_Ok;
}

Result CAudio_System::SetGlobalSoundVolume(float fVolume)
{
    fGlobalSoundVolume = fVolume;
    kSounds.SetVolume(fVolume);
    return Res_Ok;
}

Result CAudio_System::SetBufferSize(unsigned long dwSize)
{
    dwBufferSize = dwSize;
    return Res_Ok;
}

Result CAudio_System::SetDefaultBufferSize()
{
    dwBufferSize = DefaultBufferSize;
    return Res_Ok;
}

Result CAudio_System::InvalidateAll()
{
    kSounds.Invalidate();
    Invalidate();
    return Res_Ok;
}

Result CAudio_System::RestoreAll()
{
    kSounds.Restore();
    Restore();
    return Res_Ok;
}

Result CAudio_System::LoadMusic(const wchar_t* lpPath)
{
    if (!lpMusic)
        return Res_Error;
    // The size is a setting of the whole system, changed just while this song is created. It then
    // returns to the default, not to a size set earlier.
    SetBufferSize(MusicBufferSize);
    lpMusic->kLock.Begin();
    // Runs before the new song is added, so only the older songs fade out while the new one fades
    // in.
    for (unsigned long i = 0; i < lpMusic->kSongs.GetNumItems(); ++i)
        lpMusic->kSongs[i]->dwFlags |= CPimpl::Song_FadingOut;
    CPimpl::SSong* lpSong = lpMusic->kSongs.Add();
    if (lpSong)
    {
        _snwprintf(lpSong->szFile, 2048, L"%s", lpPath ? lpPath : L"");
        // _snwprintf writes no terminator when the text fills the buffer; a longer path is cut to
        // 2047 characters.
        lpSong->szFile[2047] = 0;
        lpSong->kSound.SetName(lpSong->szFile);
        lpSong->kSound.SetAudioSystem(lpMusic->lpOwner);
        lpSong->kSound.Create(CAudio_Sound::Flag_Stream);
        lpSong->fFade = 0.001f;
        if (lpMusic->bMusicActive)
        {
            lpSong->kSound.SetVolume(lpMusic->fMusicVolume);
            lpSong->kSound.Play(1);
        }
    }
    lpMusic->kLock.End();
    SetDefaultBufferSize();
    return Res_Ok;
}

Result CAudio_System::PlayMusic()
{
    if (!lpMusic)
        return Res_Error;
    lpMusic->ForEachSound([](CAudio_Sound& s) { s.Play(1); });
    return Res_Ok;
}

Result CAudio_System::StopMusic()
{
    if (!lpMusic)
        return Res_Error;
    // Rewinds the songs but leaves bMusicActive set, so passes keep updating them.
    lpMusic->ForEachSound([](CAudio_Sound& s) { s.Stop(1); });
    return Res_Ok;
}

Result CAudio_System::RemoveSong(unsigned long dwIndex)
{
    return lpMusic ? lpMusic->Remove(dwIndex) : Res_Error;
}

Result CAudio_System::RemoveAllSongs()
{
    if (!lpMusic)
        return Res_Error;
    // The lock is free between the two calls. If the update thread deletes the last song in that
    // gap, Remove fails harmlessly and the next count ends the loop.
    while (GetNumSongs())
        lpMusic->Remove(0);
    return Res_Ok;
}

Result CAudio_System::FadeSong(unsigned long dwIndex, int bFadeOut)
{
    return lpMusic ? lpMusic->SetFlag(dwIndex, CPimpl::Song_FadingOut, bFadeOut) : Res_Error;
}

Result CAudio_System::SetSongLoopable(unsigned long dwIndex, int bLoopable)
{
    return lpMusic ? lpMusic->SetFlag(dwIndex, CPimpl::Song_Loopable, bLoopable) : Res_Error;
}

// dwSize counts characters: a path of 10 needs 11. If it is too small, the result is Res_Error and
// the destination is left untouched.
Result CAudio_System::GetSongFile(unsigned long dwIndex, wchar_t* lpDestination, unsigned long dwSize)
{
    if (!lpMusic || !lpDestination)
        return Res_Error;
    Result r = Res_Error;
    lpMusic->kLock.Begin();
    if (dwIndex < lpMusic->kSongs.GetNumItems())
    {
        const wchar_t* lpFile = lpMusic->kSongs[dwIndex]->szFile;
        // The destination must hold the path and its terminator.
        if (std::wcslen(lpFile) < dwSize)
        {
            _snwprintf(lpDestination, dwSize, L"%s", lpFile);
            r = Res_Ok;
        }
    }
    lpMusic->kLock.End();
    return r;
}

float CAudio_System::GetSongVolume(unsigned long dwIndex)
{
    return lpMusic ? lpMusic->ReadSong(dwIndex, [](CPimpl::SSong& s) { return s.kSound.GetVolume(); }) : -1.0f;
}

float CAudio_System::GetSongFade(unsigned long dwIndex)
{
    return lpMusic ? lpMusic->ReadSong(dwIndex, [](CPimpl::SSong& s) { return s.fFade; }) : -1.0f;
}

// The count may be out of date on return, since the update thread deletes songs; methods taking an
// index check it again under the lock.
unsigned long CAudio_System::GetNumSongs()
{
    if (!lpMusic)
        return 0;
    lpMusic->kLock.Begin();
    unsigned long n = lpMusic->kSongs.GetNumItems();
    lpMusic->kLock.End();
    return n;
}

Result CAudio_System::ActivateMusic()
{
    if (!lpMusic)
        return Res_Error;
    lpMusic->bMusicActive = 1;
    lpMusic->ForEachSound([](CAudio_Sound& s) { s.Play(1); });
    return Res_Ok;
}

Result CAudio_System::DeactivateMusic()
{
    if (!lpMusic)
        return Res_Error;
    // Cleared before the sounds stop, so that a later pass does not take a stopped song that has
    // finished for one to delete.
    lpMusic->bMusicActive = 0;
    // Stops without rewinding, unlike StopMusic.
    lpMusic->ForEachSound([](CAudio_Sound& s) { s.Stop(0); });
    return Res_Ok;
}

Result CAudio_System::ToggleMusic()
{
    if (!lpMusic)
        return Res_Error;
    return lpMusic->bMusicActive == 1 ? DeactivateMusic() : ActivateMusic();
}

int CAudio_System::IsMusicActive()
{
    return lpMusic ? lpMusic->bMusicActive : 0;
}

Result CAudio_System::SetMusicVolume(float fVolume)
{
    if (!lpMusic)
        return Res_Error;
    // Takes effect at the next pass with music active: a volume of 0.8 at fade 0.5 gives the song
    // 0.4.
    lpMusic->fMusicVolume = fVolume;
    return Res_Ok;
}

Result CAudio_System::MoveTime(float fStep)
{
    if (!lpMusic)
        return Res_Error;
    // Adds to the steps of the update thread, so calling this while the thread runs makes fades go
    // faster.
    lpMusic->Pass(fStep);
    return Res_Ok;
}
