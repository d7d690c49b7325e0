// The world's messages in the scene, titles, cutscene answers, fades and
// the splash picture, voice-overs and the event and miss sounds, and the
// node messages from the level.
#include "ulmex_kyr_world.h"
#include "ulmex_kyr_world_local.h"

#include "core_audio_system.h"
#include "core_graphics_system.h"
#include "core_scriptsystem_system.h"
#include "core_system_console.h"
#include "core_system_language.h"
#include "core_system_text.h"
#include "ulmex_kyr_database_config.h"

#include <cstdlib>
#include <cwchar>

using kyrworld::CopyText;

namespace
{
// GetEventSoundPath returns these by position, so the order is part of the interface: moving an
// entry changes which sound a caller's index names. Should NumEventSounds grow without a new path
// here, the extra slots are null.
const wchar_t* const kEventSounds[CKyr_World::NumEventSounds] = {
    L">sounds\\kyr\\events\\legendary_item.wav",     L"sounds\\kyr\\events\\level_up.wav",
    L"sounds\\kyr\\events\\quest_active.wav",        L"sounds\\kyr\\events\\quest_solved.wav",
    L"sounds\\kyr\\events\\reputation_modified.wav", L"sounds\\kyr\\events\\use_item_eat.wav",
    L"sounds\\kyr\\events\\use_item_potion.wav",     L"sounds\\kyr\\events\\use_item_scroll.wav",
    L"sounds\\kyr\\events\\use_item_weapon_on.wav",  L"sounds\\kyr\\events\\use_item_weapon_off.wav",
    L"sounds\\kyr\\events\\creature_selected.wav",   L"sounds\\kyr\\events\\taunt_male.wav",
    L"sounds\\kyr\\events\\taunt_female.wav"};

// Family 0 has nine sounds, families 1 to 7 three each.
const wchar_t* const kMissFamilies[8] = {L"humanoids", L"animals",        L"elementals", L"reptiles",
                                         L"arachnids", L"ancient_beasts", L"insects",    L"undeads"};

// The paths are built once, in the constructor, and stay in the object, so GetMissSoundPath can
// hand out pointers into it.
struct SMissPaths
{
    wchar_t szPath[CKyr_World::NumMissSounds][96];
    SMissPaths()
    {
        for (unsigned long i = 0; i < CKyr_World::NumMissSounds; ++i)
        {
            // The mapping here has to stay the inverse of GetMissSoundIndex. For example i = 13
            // gives family 1 + 4 / 3 = 2 and letter 4 % 3 = 1, which is elementals\miss_b.wav.
            const unsigned long dwFamily = i < 9 ? 0 : 1 + (i - 9) / 3;
            const unsigned long dwLetter = i < 9 ? i : (i - 9) % 3;
            // _snwprintf writes no terminator when the text fills the buffer. The longest path,
            // with ancient_beasts, has 48 characters, well inside the 96.
            _snwprintf(szPath[i], 96, L"sounds\\kyr\\combat\\miss\\%s\\miss_%c.wav", kMissFamilies[dwFamily],
                       static_cast<wchar_t>(L'a' + dwLetter));
        }
    }
};

// A text font laid out with kerning -2, the old kerning back afterwards.
void LayOut(CGraphics_FormattedText& kText, CGraphics_Font* lpFont, const wchar_t* lpText, float fIndent,
            unsigned long dwIndentLines)
{
    // Without a font the text keeps whatever layout it had before.
    if (!lpFont)
        return;
    SFormattedTextData kData;
    kData.dwFlags = 2;
    kData.fBorderLeft = kData.fBorderRight = kData.fBorderTop = kData.fBorderBottom = 0.0f;
    kData.fLineSpacing = 1.0f;
    kData.fIndent = fIndent;
    kData.dwIndentLines = dwIndentLines;
    // The kerning belongs to the font and not to the text, so other users of the font would see
    // the -2. A return added between here and the last line must restore it as well.
    const int iKerning = lpFont->GetKerning();
    lpFont->SetKerning(-2);
    kText.Create(lpFont, TRectangle<float>(0.0f, 0.0f, 350.0f, 200.0f), &kData, lpText ? lpText : L"");
    lpFont->SetKerning(iKerning);
}

// A name that stays inside the voice-over folder: no "..", no drive, no
// leading separator.
bool IsSafeVoiceOverName(const wchar_t* lpName)
{
    // The null test has to come first because the rest reads the string. A separator further in is
    // accepted: npc\greet passes, while ..\greet and c:greet are refused.
    if (!lpName || !lpName[0] || lpName[0] == L'\\' || lpName[0] == L'/')
        return false;
    return !std::wcsstr(lpName, L"..") && !std::wcschr(lpName, L':');
}

// Deletes the sound's key from its folder of the tree.
void RemoveSound(CAudio_Sound* lpSound)
{
    // The sound is its own tree key, so the cast needs no lookup. A null sound, or one in no
    // folder, is left alone.
    typedef TTree<CAudio_Sound>::CTreeKey Key;
    Key* lpKey = static_cast<Key*>(lpSound);
    if (lpKey && lpKey->lpFolder)
        lpKey->lpFolder->kKeys.DeleteByAddress(lpKey);
}
} // namespace

const wchar_t* CKyr_World::GetEventSoundPath(unsigned long dwIndex)
{
    return dwIndex < NumEventSounds ? kEventSounds[dwIndex] : nullptr;
}

const wchar_t* CKyr_World::GetMissSoundPath(unsigned long dwIndex)
{
    // Built on the first call and kept until the program ends, so the returned pointers stay
    // valid.
    static const SMissPaths s_kPaths;
    return dwIndex < NumMissSounds ? s_kPaths.szPath[dwIndex] : nullptr;
}

unsigned long CKyr_World::GetMissSoundIndex(unsigned long dwFamily, int iRandom)
{
    // Family 2 with a random value of 7 gives 9 + 3 + 1 = 13. Family 0 and values above 7 fall
    // through to the nine sounds at the front.
    if (dwFamily >= 1 && dwFamily <= 7)
        return 9 + (dwFamily - 1) * 3 + static_cast<unsigned long>(iRandom % 3);
    return static_cast<unsigned long>(iRandom % 9);
}

Result CKyr_World::AddMessage(CGraphics_FormattedText* lpText, float fSeconds, CMath_Vector3 vPosition)
{
    return AddMessageNamed(lpText, fSeconds, vPosition, nullptr);
}

Result CKyr_World::AddMessageNamed(CGraphics_FormattedText* lpText, float fSeconds, CMath_Vector3 vPosition,
                                   const wchar_t* lpName)
{
    // When no entry can be added the message is dropped and the caller still gets Res_Ok, unlike
    // in AddSimpleMessage.
    SMessage* lpMessage = kMessages.Add();
    if (!lpMessage)
        return Res_Ok;
    // Only the pointer is stored here, so the text object must stay alive for as long as the
    // message uses it.
    lpMessage->lpText = lpText;
    lpMessage->fLife = fSeconds;
    lpMessage->vPosition = vPosition;
    // A named message is marked to be kept until RemoveMessageNamed clears the mark.
    lpMessage->bKeep = lpName ? 1 : 0;
    CopyText(lpMessage->szName, MessageNameLength, lpName ? lpName : L"");
    return Res_Ok;
}

Result CKyr_World::RemoveMessageNamed(float fSeconds, const wchar_t* lpName)
{
    if (!lpName)
        return Res_Ok;
    for (unsigned long i = 0; i < kMessages.GetNumItems(); ++i)
        if (std::wcscmp(kMessages[i]->szName, lpName) == 0)
        {
            // Nothing is deleted here: the message gets fSeconds as its new life and loses its
            // keep mark. The loop goes on after a match, so messages sharing the name are changed
            // together.
            kMessages[i]->fLife = fSeconds;
            kMessages[i]->bKeep = 0;
        }
    return Res_Ok;
}

Result CKyr_World::AddSimpleMessage(const wchar_t* lpText, float fSeconds, CMath_Vector3 vPosition, int bLarge)
{
    SSimpleMessage* lpMessage = kSimpleMessages.Add();
    if (!lpMessage)
        return Res_Error;
    CopyText(lpMessage->szText, SimpleMessageLength, lpText ? lpText : L"");
    lpMessage->fLife = lpMessage->fTotalTime = fSeconds;
    lpMessage->vPosition = vPosition;
    lpMessage->bLarge = bLarge;
    return Res_Ok;
}

Result CKyr_World::SetTitle(unsigned long dwType, const wchar_t* lpText, float fSeconds)
{
    // The text is copied, and null becomes an empty title.
    strTitle = lpText ? lpText : L"";
    dwTitleType = dwType;
    fTitleDisplayTime = fSeconds;
    if (lpConsole)
        lpConsole->Write(0xFFFFFFFFul, L"set title (%s)", strTitle.Get());
    return Res_Ok;
}

Result CKyr_World::SetSmallTitle(const wchar_t* lpText, float fSeconds, CMath_Color kColor)
{
    strSmallTitle = lpText ? lpText : L"";
    fSmallTitleDisplayTime = fSeconds;
    kSmallTitleColor = kColor;
    return Res_Ok;
}

Result CKyr_World::FormatTitle(const wchar_t* lpText)
{
    // The copy is made first because the layout below reads it. With no text font the string
    // changes but the old layout remains.
    strCutsceneTitle = lpText ? lpText : L"";
    LayOut(kCutsceneTitleText, hTextFont, strCutsceneTitle.Get(), 0.0f, 0);
    fTitleTime = 0.0f;
    SendMessageToParent(6, 0, nullptr);
    return Res_Ok;
}

Result CKyr_World::AddCutsceneAnswer(const wchar_t* lpText, unsigned long dwID)
{
    SAnswer* lpAnswer = kCutsceneAnswers.Add();
    if (lpAnswer)
    {
        // The answer keeps its own copy, and the layout is made from that copy and not from the
        // caller's pointer.
        lpAnswer->strText = lpText ? lpText : L"";
        lpAnswer->dwID = dwID;
        LayOut(lpAnswer->kFormattedText, hTextFont, lpAnswer->strText.Get(), 30.0f, 2);
    }
    // Sent even when no entry could be added; FormatTitle sends the parent the same message.
    SendMessageToParent(6, 0, nullptr);
    return Res_Ok;
}

CSys_String* CKyr_World::GetCutsceneAnswer(unsigned long dwIndex)
{
    SAnswer* lpAnswer = kCutsceneAnswers.Get(dwIndex);
    // This points into the stored answer, so it must not be held across DeleteCutsceneAnswers.
    return lpAnswer ? &lpAnswer->strText : nullptr;
}

CGraphics_FormattedText* CKyr_World::GetCutsceneAnswerFormattedText(unsigned long dwIndex)
{
    SAnswer* lpAnswer = kCutsceneAnswers.Get(dwIndex);
    return lpAnswer ? &lpAnswer->kFormattedText : nullptr;
}

unsigned long CKyr_World::GetCutsceneAnswerID(unsigned long dwIndex)
{
    SAnswer* lpAnswer = kCutsceneAnswers.Get(dwIndex);
    // 0xFFFFFFFF means there is no such answer, so no real answer should use it as its ID.
    return lpAnswer ? lpAnswer->dwID : 0xFFFFFFFF;
}

Result CKyr_World::DeleteCutsceneAnswers() { return kCutsceneAnswers.DeleteAll(); }

Result CKyr_World::SetFadeOut(unsigned long dwMode, float fSeconds, CMath_Color kColor)
{
    dwFadeMode = dwMode;
    // A falling fade starts at full strength, the other modes start from nothing.
    fFadeValue = dwMode == Fade_Falling ? 1.0f : 0.0f;
    // The rate is the change per sixtieth of a second: 2 seconds give 1 / 120. It carries no
    // direction, which lies in the mode, and fSeconds has to be above zero.
    fFadeRate = 1.0f / (fSeconds * 60.0f);
    kFadeColor = kColor;
    return Res_Ok;
}

Result CKyr_World::ActivateSplashCutscene(float fSeconds, const wchar_t* lpTexture)
{
    // The timer starts even when no texture is given or there is no graphics system.
    fSplashCutsceneTimeout = fSplashCutsceneTimeoutTotal = fSeconds;
    if (GetGraphicsSystem() && lpTexture)
        GetGraphicsSystem()->GetTextureManager()->CreateResource(hSplashCutsceneTexture, lpTexture, 0, 3);
    return Res_Ok;
}

Result CKyr_World::StopVoiceOver()
{
    // The sound is only stopped and the pointer kept; PlayVoiceOver is what removes it.
    if (lpVoiceOver)
        lpVoiceOver->Stop(1);
    return Res_Ok;
}

Result CKyr_World::PlayVoiceOver(const wchar_t* lpName)
{
    // The old voice-over goes before the new name is checked, so a refused name still silences
    // what was playing.
    StopVoiceOver();
    CAudio_System* lpAudio = GetAudioSystem();
    if (lpVoiceOver && lpAudio)
    {
        // Destroy needs the object, so it comes before the key is deleted; the pointer is cleared
        // right after.
        lpVoiceOver->Destroy();
        RemoveSound(lpVoiceOver);
    }
    lpVoiceOver = nullptr;
    if (!IsSafeVoiceOverName(lpName) || !lpAudio)
        return Res_Error;
    // Without a configuration language 0 is used, and a language without an alias falls back to
    // the english folder.
    const unsigned long dwLanguage = GlobalConfig ? GlobalConfig->dwVoiceLanguage : 0;
    const wchar_t* lpAlias = CSys_Language::GetLanguageAlias(dwLanguage);
    wchar_t szPath[VoiceOverPathLength];
    const int iLength = _snwprintf(szPath, VoiceOverPathLength, L"languages\\kyr\\%s\\voiceover\\%s.wav",
                                   lpAlias ? lpAlias : L"english", lpName);
    // A negative result means the path was cut or failed, and a result equal to the length means
    // there was no room for the terminator. Neither may reach the sound manager.
    if (iLength < 0 || iLength >= static_cast<int>(VoiceOverPathLength))
        return Res_Error;
    CAudio_Sound* lpSound = lpAudio->GetSoundManager()->CreateResource(szPath, 0);
    if (!lpSound)
        return Res_Error;
    // The resource can exist without a sound behind it. Its key is removed so that the empty entry
    // does not stay in the tree.
    if (!lpSound->GetSound())
    {
        RemoveSound(lpSound);
        return Res_Error;
    }
    // Stored before playing, so that if Play fails the next call still cleans this sound up.
    lpVoiceOver = lpSound;
    lpVoiceOver->Stop(1);
    lpVoiceOver->SetPan(0.0f);
    lpVoiceOver->SetVolume(1.0f);
    return lpVoiceOver->Play(0) == Res_Ok ? Res_Ok : Res_Error;
}

Result CKyr_World::PlayGlobalSound(unsigned long dwIndex)
{
    if (dwIndex >= NumEventSounds || !lpEventSounds[dwIndex])
        return Res_Error;
    return lpEventSounds[dwIndex]->Play(0);
}

Result CKyr_World::PlayRandMissSound(CKyr_DynamicEntity* lpEntity)
{
    CDataBase_CreatureData* lpData = lpEntity ? lpEntity->GetCreatureData() : nullptr;
    // A creature without data counts as family 0. A negative family turns into a large unsigned
    // value and ends up with the same nine sounds.
    const unsigned long dwFamily = lpData ? static_cast<unsigned long>(lpData->iFamily) : 0;
    const int iRandom = rand();
    // rand() is not negative, so the index lies between 0 and 29.
    CAudio_Sound* lpSound = lpMissSounds[GetMissSoundIndex(dwFamily, iRandom)];
    return lpSound ? lpSound->Play(0) : Res_Error;
}

Result CKyr_World::HandleMessage(CSys_NodeObject* lpSender, unsigned long dwType, unsigned long dwParameter,
                                 void* lpData)
{
    // The rules report what their effects did (a creature killed by an
    // effect); the combat code turns that into the kill.
    if (lpSender == &kRules)
        return _Combat_HandleRulesMessage(dwType, lpData);
    // The cast is only meaningful for the script events 3, 4, 7 and 8; case 6 reads the same
    // pointer as an entity node.
    CEngine_ScriptData* lpScript = static_cast<CEngine_ScriptData*>(lpData);
    switch (dwType)
    {
        case 3: _ExecuteScriptEvent(lpScript, ScriptEvent_EntityActivated, 0); break;
        case 4: _ExecuteScriptEvent(lpScript, ScriptEvent_EntityDeactivated, 3); break;
        case 6:
            // The node is written through a pointer set elsewhere, and without one the message is
            // ignored.
            if (lppScriptEntity)
                *lppScriptEntity = static_cast<EntityNode*>(lpData);
            break;
        case 7: _ExecuteScriptEvent(lpScript, ScriptEvent_CreatureCreated, 0); break;
        case 8: _ExecuteScriptEvent(lpScript, ScriptEvent_CreatureKilled, 0); break;
        // Messages 9 and 10 go up to the parent as 26 and 27, with parameter and data unchanged.
        case 9: SendMessageToParent(26, dwParameter, lpData); break;
        case 10: SendMessageToParent(27, dwParameter, lpData); break;
        default: break;
    }
    return Res_Ok;
}
