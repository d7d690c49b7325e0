// The DirectSound 8 device of a program, its library of sounds, the song
// list of the music player and the audio update thread.
#pragma once

#include "core_api.h"
#include "core_audio_object.h"
#include "core_audio_sound.h"
#include "core_system_string.h"
#include "core_templates.h"
#include "core_templates_tree.h"

#include <windows.h>
#include <dsound.h>

// The sound library: a tree of sounds keyed by path.
template <class T> class TTreeAudio : public CAudio_System_Object, public TTree<T>
{
public:
    // CTreeFolder belongs to a base class that depends on T, so the compiler has to be told with
    // typename that it is a type.
    typedef typename TTree<T>::CTreeFolder CTreeFolder;

    Result DeleteAll() { return TTree<T>::DeleteAll(); }

    // Finds or creates the sound at lpPath. Only a newly created sound gets its name, its audio
    // system and the Create call; for one that is already in the tree, dwFlags has no effect.
    // Returns null when lpPath is null or CreateKey yields no key.
    T* CreateResource(const wchar_t* lpPath, unsigned long dwFlags)
    {
        if (!lpPath)
            return nullptr;
        // The cursor is state of the tree itself, so the caller's position is kept here and put
        // back before returning, whether or not a key was obtained.
        CTreeFolder* lpSaved = this->lpCursor;
        // A leading '>' makes the path start at the root instead of the cursor. It is also left
        // out of the name: ">fx/hit" is looked up and named as "fx/hit".
        if (*lpPath == L'>')
        {
            this->lpCursor = &this->kRoot;
            ++lpPath;
        }
        int bCreated = 0;
        T* lpSound = this->CreateKey(lpPath, 1, &bCreated);
        if (lpSound && bCreated)
        {
            lpSound->SetName(lpPath);
            // Set before Create, so that the sound already has its audio system while it is being
            // created.
            lpSound->SetAudioSystem(GetAudioSystem());
            lpSound->Create(dwFlags);
        }
        this->lpCursor = lpSaved;
        return lpSound;
    }

    Result SetVolume(float fVolume)
    {
        // The last argument 1 leaves out sounds whose stream is open, so neither this volume nor
        // StopSounds reaches them.
        Walk(&this->kRoot, [fVolume](T* s) { s->SetVolume(fVolume); }, 1);
        return Res_Ok;
    }
    Result StopSounds()
    {
        Walk(&this->kRoot, [](T* s) { s->Stop(1); }, 1);
        return Res_Ok;
    }
    Result Invalidate()
    {
        // Passes 0, as Restore does, so that sounds with an open stream are reached too.
        Walk(&this->kRoot, [](T* s) { s->Invalidate(); }, 0);
        return Res_Ok;
    }
    Result Restore()
    {
        Walk(&this->kRoot, [](T* s) { s->Restore(); }, 0);
        return Res_Ok;
    }

private:
    // Depth first: a folder's sounds before its sub-folders.
    template <class F> static void Walk(CTreeFolder* lpFolder, F fnCall, int bSkipStreams)
    {
        for (unsigned long i = 0; i < lpFolder->kKeys.GetNumItems(); ++i)
        {
            T* lpSound = lpFolder->kKeys[i];
            if (!bSkipStreams || !lpSound->IsStreamOpen())
                fnCall(lpSound);
        }
        for (unsigned long i = 0; i < lpFolder->kSubFolders.GetNumItems(); ++i)
            Walk(lpFolder->kSubFolders[i], fnCall, bSkipStreams);
    }
};

class CORE_API CAudio_System
{
public:
    enum : unsigned long
    {
        // In decimal 6,553,600, ten times the 655,360 of MusicBufferSize.
        DefaultBufferSize = 0x640000,
        MusicBufferSize = 0xA0000,
    };
    class CPimpl;

    CAudio_System();
    virtual ~CAudio_System();
    // A copy would share the raw device and buffer pointers and the thread handles with the
    // original.
    CAudio_System(const CAudio_System&) = delete;
    CAudio_System& operator=(const CAudio_System&) = delete;

    // Pure virtual: only a derived class that implements both this and Restore can be
    // instantiated.
    virtual Result Invalidate() = 0;
    virtual Result Restore() = 0;

    Result Create(HWND hWindow);
    Result Destroy();

    // Hands out the bare pointer without adding a reference.
    IDirectSound8* GetDevice() const { return lpDevice; }
    unsigned long GetDeviceReferenceCount();
    // Points at a member, so the result is valid only as long as this object lives.
    TTreeAudio<CAudio_Sound>* GetSoundManager() { return &kSounds; }
    Result CreateSound(CAudio_Sound* lpSound, const wchar_t* lpPath, unsigned long dwFlags);
    Result StopSounds();
    Result SetGlobalSoundVolume(float fVolume);
    float GetGlobalSoundVolume() const { return fGlobalSoundVolume; }
    Result SetBufferSize(unsigned long dwSize);
    Result SetDefaultBufferSize();
    unsigned long GetBufferSize() const { return dwBufferSize; }

    // Music: the song list.
    Result LoadMusic(const wchar_t* lpPath);
    Result PlayMusic();
    Result StopMusic();
    Result RemoveSong(unsigned long dwIndex);
    Result RemoveAllSongs();
    Result FadeSong(unsigned long dwIndex, int bFadeOut);
    Result SetSongLoopable(unsigned long dwIndex, int bLoopable);
    Result GetSongFile(unsigned long dwIndex, wchar_t* lpDestination, unsigned long dwSize);
    float GetSongVolume(unsigned long dwIndex);
    unsigned long GetNumSongs();
    Result ActivateMusic();
    Result DeactivateMusic();
    Result ToggleMusic();
    int IsMusicActive();
    Result SetMusicVolume(float fVolume);
    Result MoveTime(float fStep);
    // The fade of a song (0 ... 1), -1 for a bad index.
    float GetSongFade(unsigned long dwIndex);

private:
    Result InvalidateAll();
    Result RestoreAll();
    // Static because a Windows thread entry point receives no this pointer, only lpParameter.
    static DWORD WINAPI UpdateThread(LPVOID lpParameter);

    IDirectSound8* lpDevice;
    IDirectSoundBuffer* lpPrimaryBuffer;
    TTreeAudio<CAudio_Sound> kSounds;
    unsigned long dwBufferSize;
    float fGlobalSoundVolume;
    HANDLE hUpdateThread;
    HANDLE hShutdownEvent;
    CPimpl* lpMusic;
};
