#include "game_preview_level.h"

#include "game_kyr_server_password.h"

#include "ulmex_kyr_database_playerdata.h"

#include "core_audio_sound.h"
#include "core_audio_system.h"
#include "core_file_saver.h"
#include "game_log.h"

#include <cstring>
#include <cwchar>

unsigned long CLevel::sdwSpringCounter = 0;
CLevel::ClockFunction CLevel::slpClock = nullptr;

namespace
{
const wchar_t* const kSoundNames[CLevel::NumSounds] = {
    L"dungeon_a.wav",    L"dungeon_ac.wav",   L"dungeon_ad.wav",      L"dungeon_ag.wav",   L"dungeon_b.wav",
    L"dungeon_c.wav",    L"dungeon_d.wav",    L"dungeon_e.wav",       L"dungeon_g.wav",    L"dungeon_h.wav",
    L"dungeon_j.wav",    L"dungeon_m.wav",    L"ruins_gust_a.wav",    L"ruins_gust_b.wav", L"ruins_gust_c.wav",
    L"ruins_gust_d.wav", L"ruins_gust_g.wav", L"water_drop_loop.wav", L"windy_a.wav",      L"windy_b.wav",
    L"windy_c.wav",      L"windy_d.wav",      L"windy_e.wav"};

// Starting reputations of factions 0..5 by race (human, danian, elf).
const int kReputations[3][6] = {
    {50, 100, -50, -100, -100, -100},
    {-150, -150, -150, 100, 100, 100},
    {-50, -100, 100, -50, -50, -50},
};

const wchar_t* const kStartPlacement = L"data: 1378.886963 7.171901 52.489513 -0.139543 0.000000 0.990216 0.000000 "
                                       L"1.000000 0.000000 -0.990216 0.000000 -0.139543";

time_t SystemClock() { return time(nullptr); }
} // namespace

CLevel::CLevel()
    : lpAnimation(nullptr), bRotateLeft(0), bRotateRight(0), bZoom(0), lpSounds{}, bCharacterShown(0),
      fCharacterScale(1.0f), dwPlayed{}, dwNumPlayed(0), dwSpringSteps(0), dwRebuilds(0), lpCharacter(nullptr)
{
    vsPlacement.Reset();
    vsHeadLook.Reset();
    for (float& f : fTimers)
        f = Random() * 5.0f;
    kProfileFolder.Write(L"%s", L"save\\kyr");
}

CLevel::~CLevel() = default;

Result CLevel::Create(CGraphics_System* lpGraphics, CAudio_System* lpAudio, CKyr_Environment* lpEnvironment,
                      CEngine_Animation_System* lpAnimationSystem)
{
    Destroy();
    SetGraphicsSystem(lpGraphics);
    SetEnvironment(lpEnvironment);
    lpAnimation = lpAnimationSystem;
    SetAudioSystem(lpAudio);
    for (unsigned long i = 0; lpAudio && i < NumSounds; ++i)
    {
        CSys_String kPath;
        kPath.Write(L">sounds\\kyr\\scenes\\character_generator\\%s", kSoundNames[i]);
        lpSounds[i] = lpAudio->GetSoundManager()->CreateResource(kPath.Get(), 256);
    }
    return Res_Ok;
}

Result CLevel::Destroy()
{
    for (CAudio_Sound*& lpSound : lpSounds)
        lpSound = nullptr;
    return Res_Ok;
}

Result CLevel::SetTimer(unsigned long dwIndex, float f)
{
    if (dwIndex >= NumTimers)
        return Res_Error;
    fTimers[dwIndex] = f;
    return Res_Ok;
}

const unsigned long* CLevel::GetPlayedSounds(unsigned long& dwCount) const
{
    dwCount = dwNumPlayed;
    return dwPlayed;
}

Result CLevel::PlayAmbient(unsigned long dwSound, float fVolume)
{
    if (dwNumPlayed == sizeof(dwPlayed) / sizeof(dwPlayed[0]))
    {
        std::memmove(dwPlayed, dwPlayed + 1, sizeof(dwPlayed) - sizeof(dwPlayed[0]));
        --dwNumPlayed;
    }
    dwPlayed[dwNumPlayed++] = dwSound;
    CAudio_Sound* lpSound = dwSound < NumSounds ? lpSounds[dwSound] : nullptr;
    if (!lpSound)
        return Res_Ok;
    lpSound->SetVolume(fVolume);
    return lpSound->Play(0);
}

Result CLevel::MoveAmbients(float fStep)
{
    for (float& f : fTimers)
        f -= fStep;
    const float fFirst = Random() * 0.25f + 0.3f;
    const float fSecond = Random() * 0.25f + 0.3f;
    if (fTimers[0] < 0.0f)
    {
        fTimers[0] += (Random() + 1.0f) * 15.0f;
        PlayAmbient(static_cast<unsigned long>(rand() % 12), fFirst);
    }
    // Timers 2 and 3 are re-armed and play nothing.
    if (fTimers[1] < 0.0f)
        fTimers[1] += Random() * 15.0f;
    if (fTimers[2] < 0.0f)
        fTimers[2] += Random() * 5.0f;
    if (fTimers[3] < 0.0f)
    {
        fTimers[3] += Random() * 5.0f;
        PlayAmbient(18 + static_cast<unsigned long>(rand() % 5), fSecond);
    }
    return Res_Ok;
}

CMath_VectorSpace CLevel::GetCharacterPlacement() const
{
    CMath_VectorSpace vs = vsPlacement;
    if (kCreatureData.cGender == 0)
        vs.kPosition.y -= 0.1f;
    return vs;
}

Result CLevel::MoveHead(float mx, float my)
{
    const CMath_Matrix4x4 kLook = MatrixRotateY(my * 0.35f) * MatrixRotateX(mx * -0.75f);
    vsHeadLook.ResetOrientation();
    vsHeadLook.kRight = PushInMatrix(vsHeadLook.kRight, kLook);
    vsHeadLook.kUp = PushInMatrix(vsHeadLook.kUp, kLook);
    vsHeadLook.kFront = PushInMatrix(vsHeadLook.kFront, kLook);
    return Res_Ok;
}

Result CLevel::MoveSprings(float)
{
    if (++sdwSpringCounter < SpringPeriod)
        return Res_Ok;
    sdwSpringCounter = 0;
    ++dwSpringSteps;
    return Res_Ok;
}

Result CLevel::MoveTime(float fStep, float mx, float my)
{
    MoveAmbients(fStep);
    if (bRotateLeft)
        vsPlacement *= MatrixRotateY(0.03f);
    if (bRotateRight)
        vsPlacement *= MatrixRotateY(-0.03f);
    MoveHead(mx, my);
    return MoveSprings(fStep);
}

Result CLevel::ResetOrientation() { return vsPlacement.ResetOrientation(); }

Result CLevel::RebuildCharacter()
{
    ++dwRebuilds;
    return Res_Ok;
}

Result CLevel::ApplyColors() { return lpCharacter ? Res_Ok : static_cast<Result>(0); }

Result CLevel::SetProfileFolder(const wchar_t* lpFolder)
{
    return kProfileFolder.Write(L"%s", lpFolder ? lpFolder : L"");
}

Result CLevel::SetClock(ClockFunction lpFunction)
{
    slpClock = lpFunction;
    return Res_Ok;
}

// 1 and the path when no file has the name of that second yet.
int CLevel::FreeProfileName(time_t kTime, CSys_String& kPath) const
{
    struct tm kLocal = {};
    if (localtime_s(&kLocal, &kTime) != 0)
        return 0;
    kPath.Write(L"%s\\profile_%02u%02u%02u_%02u%02u%02u.netuser", kProfileFolder.Get(),
                static_cast<unsigned>(kLocal.tm_mday), static_cast<unsigned>(kLocal.tm_mon + 1),
                static_cast<unsigned>(kLocal.tm_year + 1900), static_cast<unsigned>(kLocal.tm_hour),
                static_cast<unsigned>(kLocal.tm_min), static_cast<unsigned>(kLocal.tm_sec));
    return GetFileAttributesW(kPath.Get()) == INVALID_FILE_ATTRIBUTES ? 1 : 0;
}

Result CLevel::WriteNewProfile(const wchar_t* lpAccount, const wchar_t* lpPassword, unsigned long dwDifficulty,
                               const unsigned long* lpCustomValues)
{
    time_t kTime = (slpClock ? slpClock : SystemClock)();
    CSys_String kPath;
    int bFree = 0;
    for (unsigned long i = 0; !bFree && i < MaxNameTries; ++i, ++kTime)
        bFree = FreeProfileName(kTime, kPath);
    CFile_Saver kSaver;
    if (!bFree || kSaver.SaveReplacing(kPath.Get(), 0) != Res_Ok)
    {
        GameLog()->Write(Log_Warning, L"Game::CLevel: cannot write the profile %s", kPath.Get());
        return static_cast<Result>(0);
    }
    SaveProfile(kSaver, lpAccount ? lpAccount : L"", lpPassword ? lpPassword : L"", dwDifficulty, lpCustomValues);
    if (kSaver.Close() != Res_Ok)
    {
        GameLog()->Write(Log_Warning, L"Game::CLevel: writing the profile %s failed", kPath.Get());
        return static_cast<Result>(0);
    }
    kLastProfile.Write(L"%s", kPath.Get());
    return Res_Ok;
}

Result CLevel::SaveProfile(CFile_Saver& kSaver, const wchar_t* lpAccount, const wchar_t* lpPassword,
                           unsigned long dwDifficulty, const unsigned long* lpCustomValues)
{
    wchar_t szStored[256] = {};
    if (*lpPassword)
        KyrServer_HashPassword(lpPassword, szStored, sizeof(szStored) / sizeof(szStored[0]));
    kSaver.Write(0, L"adduser:");
    kSaver.StartBlock();
    kSaver.Write(0, L"account: %s", lpAccount);
    kSaver.Write(0, L"password: %s", szStored);
    kSaver.Write(0, L"addcharacter:");
    kSaver.StartBlock();
    kSaver.Write(0, L"addcharacterconfig:");
    kSaver.StartBlock();
    kSaver.EndBlock();
    kSaver.Write(0, L"addcreaturedata:");
    _snwprintf(kCreatureData.szName, CDataBase_CreatureData::NameLength - 1, L"%s", lpAccount);
    kCreatureData.szName[CDataBase_CreatureData::NameLength - 1] = 0;
    kCreatureData.iGold = 0;
    kCreatureData.Save(&kSaver);
    kSaver.Write(0, L"addplayerdata:");
    SavePlayerData(kSaver, dwDifficulty, lpCustomValues);
    kSaver.Write(0, L"addvs:");
    kSaver.StartBlock();
    kSaver.Write(0, L"%s", kStartPlacement);
    kSaver.EndBlock();
    kSaver.EndBlock();
    return kSaver.EndBlock();
}

Result CLevel::SavePlayerData(CFile_Saver& kSaver, unsigned long dwDifficulty, const unsigned long* lpCustomValues)
{
    CDataBase_PlayerData* lpPlayer = new CDataBase_PlayerData;
    lpPlayer->SetDifficulty(dwDifficulty);
    const unsigned long kZero[7] = {};
    const unsigned long* v = lpCustomValues ? lpCustomValues : kZero;
    lpPlayer->SetTotalMonsterHealth(v[0]);
    lpPlayer->SetTotalMonsterFaith(v[1]);
    lpPlayer->SetCreatureRespawnRate(v[2]);
    lpPlayer->SetMaxPlayerLevel(v[3]);
    lpPlayer->SetExperienceForLevelUp(v[4]);
    lpPlayer->SetHealthFaithRegenerationSpeed(v[5]);
    lpPlayer->SetItemCostWhenBuying(v[6]);
    if (kCreatureData.cRace < 3)
        for (unsigned long i = 0; i < 6; ++i)
            lpPlayer->AddReputation(i, kReputations[kCreatureData.cRace][i]);
    const Result r = lpPlayer->Save(&kSaver);
    delete lpPlayer;
    return r;
}
