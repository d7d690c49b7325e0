/*
 * Plays one random sound of a named set at irregular intervals. The tables at the top describe
 * each set as groups of files that differ only in their last letter, and GetNumPaths and GetPath
 * turn them into a flat, numbered list of paths. BuildSet creates one sound per path, and
 * MoveTime, called with the elapsed seconds, counts down and picks from those sounds.
 */
#include "game_audio_ambient.h"

#include "core_audio_system.h"
#include "core_math_tables.h"

#include <cstdlib>
#include <cwchar>

namespace
{
// One group of a set: the folder and stem, the first and last letter.
struct SGroup
{
    const wchar_t* lpStem;
    wchar_t cFirst;
    wchar_t cLast;
};

#define KYR_DAY L"sounds\\kyr\\ambiental\\animals\\birds\\birds_day\\ancient_wood\\"
#define KYR_NIGHT L"sounds\\kyr\\ambiental\\animals\\birds\\birds_night\\"
const SGroup kDay[] = {{KYR_DAY L"chickadee\\chickadee_", L'a', L'e'},
                       {KYR_DAY L"gadwall\\gadwall_", L'a', L'e'},
                       {KYR_DAY L"grebe\\grebe_", L'a', L'd'},
                       {KYR_DAY L"macwarbler\\macwarbler_", L'a', L'd'},
                       {KYR_DAY L"peacock\\peacock_", L'a', L'a'},
                       {KYR_DAY L"pine\\pine_", L'a', L'd'},
                       {KYR_DAY L"sapsucker\\sapsucker_", L'a', L'd'},
                       {KYR_DAY L"tanager\\tanager_", L'a', L'd'},
                       {KYR_DAY L"woodpecker\\woodpeckerhairy_", L'a', L'd'}};
const SGroup kNight[] = {{L"sounds\\kyr\\creatures\\wolf\\wolf_idle_", L'a', L'f'},
                         {KYR_NIGHT L"blackbird\\blackbird_", L'a', L'g'},
                         {KYR_NIGHT L"owl\\owl_", L'a', L'g'}};
// Two groups with the same stem leave out the letter w: a to v gives 22 files, x to z gives 3.
const SGroup kDungeon[] = {{L"sounds\\kyr\\dungeon\\dungeon_", L'a', L'v'}, {L"sounds\\kyr\\dungeon\\dungeon_", L'x', L'z'}};
#undef KYR_DAY
#undef KYR_NIGHT

struct SSet
{
    const wchar_t* lpName;
    const SGroup* lpGroups;
    unsigned long dwGroups;
};
const SSet kSets[] = {{L"day", kDay, sizeof(kDay) / sizeof(kDay[0])},
                      {L"night", kNight, sizeof(kNight) / sizeof(kNight[0])},
                      {L"dungeon", kDungeon, sizeof(kDungeon) / sizeof(kDungeon[0])}};

const SSet* FindSet(const wchar_t* lpName)
{
    if (!lpName)
        return nullptr;
    for (const SSet& s : kSets)
        if (std::wcscmp(s.lpName, lpName) == 0)
            return &s;
    return nullptr;
}

// Both letters are included, so a to e is 5 and a to a is 1.
unsigned long GroupSize(const SGroup& g) { return static_cast<unsigned long>(g.cLast - g.cFirst) + 1; }
} // namespace

CAudio_Ambient::CAudio_Ambient() : fNextSoundTimer(0.0f) {}

CAudio_Ambient::~CAudio_Ambient() { lpSounds.DeleteAll(); }

unsigned long CAudio_Ambient::GetNumPaths(const wchar_t* lpName)
{
    const SSet* s = FindSet(lpName);
    unsigned long n = 0;
    for (unsigned long g = 0; s && g < s->dwGroups; ++g)
        n += GroupSize(s->lpGroups[g]);
    return n;
}

// Walks the groups, taking each size off the index until it falls inside one. For "day" and 7, the
// first group takes 5, and the remaining 2 selects letter c of the second: "gadwall_c.wav".
// Returns 0 and leaves szPath untouched when the index is past the end or the set is unknown.
int CAudio_Ambient::GetPath(const wchar_t* lpName, unsigned long dwIndex, wchar_t* szPath)
{
    const SSet* s = FindSet(lpName);
    for (unsigned long g = 0; s && g < s->dwGroups; ++g)
    {
        const SGroup& k = s->lpGroups[g];
        if (dwIndex < GroupSize(k))
        {
            _snwprintf(szPath, PathLength, L"%s%c.wav", k.lpStem, static_cast<wchar_t>(k.cFirst + dwIndex));
            // _snwprintf writes no terminator when the text fills the buffer.
            szPath[PathLength - 1] = 0;
            return 1;
        }
        dwIndex -= GroupSize(k);
    }
    return 0;
}

// Appends to the sounds already held, so DeleteAll has to come first when one set replaces
// another. Without an audio system the sounds only get their names.
Result CAudio_Ambient::BuildSet(CAudio_System* lpAudio, const wchar_t* lpName)
{
    SetAudioSystem(lpAudio);
    wchar_t szPath[PathLength];
    const unsigned long n = GetNumPaths(lpName);
    for (unsigned long i = 0; i < n; ++i)
    {
        CAudio_Sound* lpSound = lpSounds.Add();
        if (!lpSound || !GetPath(lpName, i, szPath))
            continue;
        if (lpAudio)
            lpAudio->CreateSound(lpSound, szPath, CreateFlags);
        else
            lpSound->SetName(szPath);
    }
    return Res_Ok;
}

Result CAudio_Ambient::MoveTime(float fStep)
{
    fNextSoundTimer -= fStep;
    if (fNextSoundTimer >= 0.0f)
        return Res_Ok;
    // The timer is set anew, not added to, so an overshoot is dropped: 0.5 s left and a step of 2
    // s still gives a wait of 20 to 30 s. An empty set restarts it too.
    fNextSoundTimer = 20.0f + 10.0f * Math_GetRand();
    const unsigned long n = lpSounds.GetNumItems();
    // This also keeps the modulo below from dividing by zero.
    if (n == 0)
        return Res_Ok;
    CAudio_Sound* lpSound = lpSounds.Get(static_cast<unsigned long>(std::rand()) % n);
    // A random value of 0.5 gives a volume of about 0.13.
    const float fVolume = Math_GetRand() * 0.75f * 0.35f;
    if (lpSound)
    {
        lpSound->SetVolume(fVolume);
        lpSound->Play(0);
    }
    return Res_Ok;
}

Result CAudio_Ambient::DeleteAll()
{
    lpSounds.DeleteAll();
    return Res_Ok;
}
