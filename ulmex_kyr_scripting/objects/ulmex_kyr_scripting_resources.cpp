// The script resource types: what each resolves in Init, and the
// operations the nodes call.
#include "ulmex_kyr_scripting_resources.h"

#include "ulmex_kyr_world.h"

#include "core_audio_system.h"
#include "core_ggui_renderer.h"
#include "core_graphics_system.h"
#include "core_system_language.h"
#include "ulmex_entitymanager_entity.h"

#include <cstdlib>
#include <cwchar>

// Resolves script resources from the text of their object node and the host's record, then lets
// nodes act on the result. The Init functions here only unpack text and record and hand them to
// Set, which returns Res_Ok even when nothing was found, so a miss shows as an empty object and
// not as an error. Resource paths pass IsScriptResourcePath before a manager or parser sees them.
// Objects whose address or data the world, the animation system or the cutscene camera may still
// hold take it back in their destructors.
unsigned long CScript_Entity::dwTypeID = 0xFFFFFFFFUL;
unsigned long CScript_Document::dwTypeID = 0xFFFFFFFFUL;
unsigned long CScript_Animation::dwTypeID = 0xFFFFFFFFUL;
unsigned long CScript_Music::dwTypeID = 0xFFFFFFFFUL;
unsigned long CScript_Sound::dwTypeID = 0xFFFFFFFFUL;
unsigned long CScript_SoundList::dwTypeID = 0xFFFFFFFFUL;
unsigned long CScript_Camera::dwTypeID = 0xFFFFFFFFUL;
unsigned long CScript_ParticleEffect::dwTypeID = 0xFFFFFFFFUL;

int IsScriptResourcePath(const wchar_t* lpPath)
{
    if (!lpPath)
        return 0;
    const size_t dwLength = std::wcslen(lpPath);
    // The limit counts the terminator, so 2,047 characters pass and 2,048 do not. An empty text
    // passes this test and the next one, which is why SharedSound tests for it separately.
    if (dwLength >= CScript_SoundList::LineLength || lpPath[0] == L'\\' || lpPath[0] == L'/')
        return 0;
    // Both searches cover the whole text: a file name such as "a..b.wav" is refused just like a
    // step to a parent folder, and a colon is refused at any position.
    return std::wcsstr(lpPath, L"..") || std::wcschr(lpPath, L':') ? 0 : 1;
}

namespace
{
// The shared sound of the path in the audio system's sound tree, null when
// there is none that loaded.
CAudio_Sound* SharedSound(CAudio_System* lpAudio, const wchar_t* lpPath)
{
    // lpPath must not be null: its first character is read before IsScriptResourcePath gets to
    // test the pointer. Both callers in this file keep to that.
    if (!lpAudio || !*lpPath || !IsScriptResourcePath(lpPath))
        return nullptr;
    CAudio_Sound* lpSound = lpAudio->GetSoundManager()->CreateResource(lpPath, 0);
    // A resource without an underlying sound counts as a miss, so a null test is all the callers
    // need before they duplicate the result.
    return lpSound && lpSound->GetSound() ? lpSound : nullptr;
}
} // namespace

// ---- Entity -----------------------------------------------------------------

Result CScript_Entity::Init(CEngine_ScriptSystem::SObjectInit* lpInit)
{
    return Set(ScriptInitText(lpInit), ScriptInitRecord(lpInit));
}

Result CScript_Entity::Set(const wchar_t* lpID, SScriptInitData* lpData)
{
    if (!lpData)
        return Res_Ok;
    // A record without a world does not clear lpLevel; a level found by an earlier Set stays in
    // use.
    if (lpData->lpWorld)
        lpLevel = lpData->lpWorld->GetLevel();
    if (!lpLevel)
        return Res_Ok;
    if (!lpID || !*lpID)
    {
        lpEntity = lpData->lpScriptEntity;
        return Res_Ok;
    }
    // Starts as null so that an ID too long to look up clears lpKyrEntity together with lpEntity,
    // and neither keeps the result of an earlier Set.
    CKyr_Entity* lpFound = nullptr;
    lpEntity = std::wcslen(lpID) < CScript_SoundList::LineLength ? lpLevel->GetEntityByID(lpID, &lpFound) : nullptr;
    lpKyrEntity = lpFound;
    return Res_Ok;
}

Result CScript_Entity::Activate()
{
    if (lpEntity)
        lpEntity->Activate();
    return Res_Ok;
}

Result CScript_Entity::Deactivate()
{
    if (lpEntity)
        lpEntity->Deactivate();
    return Res_Ok;
}

int CScript_Entity::IsActive() { return lpEntity ? lpEntity->IsActive() : 0; }

Result CScript_Entity::ActivateManual(CKyr_World* lpWorld)
{
    if (!lpWorld || !lpEntity || !lpLevel)
        return Res_Error;
    // The walk starts at this entity and not at the head of the list, so nodes ahead of it are not
    // activated by this call.
    for (EntityNode* lpNode = lpEntity; lpNode; lpNode = lpNode->lpNext)
        lpLevel->ActivateEntity(lpNode, 1, nullptr);
    lpWorld->SetLogicFrameUpdate(0);
    lpLevel->GetEntityManager()->ForceRefreshStreamedMaterials();
    return Res_Ok;
}

Result CScript_Entity::UpdateAnimation(CAnimation_Instance* lpInstance)
{
    if (lpEntity && lpInstance && lpLevel)
        lpLevel->UpdateEntityAnimation(lpEntity, lpInstance->GetAnimationTime(), lpEntity->GetVectorSpace()->kPosition);
    return Res_Ok;
}

// ---- Document ---------------------------------------------------------------

CScript_Document::~CScript_Document()
{
    // A message must never show a text that is gone.
    if (lpWorld)
        lpWorld->ForgetMessageText(&kText);
}

Result CScript_Document::Init(CEngine_ScriptSystem::SObjectInit* lpInit)
{
    return Set(ScriptInitText(lpInit), ScriptInitRecord(lpInit));
}

Result CScript_Document::Set(const wchar_t* lpKey, SScriptInitData* lpData)
{
    if (!lpData)
        return Res_Ok;
    // Messages in the old world may still point at kText. Once lpWorld is overwritten the
    // destructor can no longer reach that world, so it has to be told here, before the assignment.
    if (lpWorld && lpWorld != lpData->lpWorld)
        lpWorld->ForgetMessageText(&kText);
    lpWorld = lpData->lpWorld;
    CSys_Language* lpLanguage = lpData->lpGuiRenderer ? lpData->lpGuiRenderer->GetLanguage() : nullptr;
    // The world is already stored at this point, so a missing key or language does not stop
    // Display from adding its message; only the layout is skipped.
    if (!lpWorld || !lpLanguage || !lpKey || !*lpKey || std::wcslen(lpKey) >= CScript_SoundList::LineLength)
        return Res_Ok;
    CSys_String* lpText = lpLanguage->GetText(lpKey);
    SFormattedTextData kLayout;
    kLayout.dwFlags = 64;
    const TRectangle<float> kRect(0.0f, 0.0f, 400.0f, 300.0f);
    const Result r = kText.Create(lpWorld->GetDocumentFont(), kRect, &kLayout, lpText ? lpText->Get() : L"");
    // Needs both a layout that worked and a key that was found. An unknown key is still laid out,
    // as an empty text, but HasText then reports 0.
    bHasText = r == Res_Ok && lpText ? 1 : 0;
    return Res_Ok;
}

Result CScript_Document::Display(float fSeconds, const CMath_Vector3& vPosition)
{
    // The message is raised by 2 on the y axis: a position of (4, 1, 7) shows it at (4, 3, 7).
    if (lpWorld)
        lpWorld->AddMessage(&kText, fSeconds, vPosition + CMath_Vector3(0.0f, 2.0f, 0.0f));
    return Res_Ok;
}

Result CScript_Document::DisplayNamed(float fSeconds, const CMath_Vector3& vPosition, const wchar_t* lpName)
{
    if (lpWorld)
        lpWorld->AddMessageNamed(&kText, fSeconds, vPosition + CMath_Vector3(0.0f, 2.0f, 0.0f), lpName);
    return Res_Ok;
}

// ---- Animation --------------------------------------------------------------

CScript_Animation::~CScript_Animation()
{
    // The system was given the address of kInstance, so the instance has to be taken out before
    // the members are destroyed. An instance that has no system needs no such step.
    if (CEngine_Animation_System* lpSystem = kInstance.GetSystem())
        lpSystem->UnregisterAnimationInstance(&kInstance);
    // Has to run in the destructor body, while hAnimation and kInstance still hold their
    // references, because the count made there relies on both.
    DetachCutsceneCamera();
}

// The camera holds a bare pointer to the set: this object's references (the
// handle and the instance's) are the set's last, so the set goes with them.
void CScript_Animation::DetachCutsceneCamera()
{
    CEngine_AnimationSet* lpSet = hAnimation;
    CKyr_Camera* lpCamera = lpWorld ? lpWorld->GetCutsceneCamera() : nullptr;
    if (!lpSet || !lpCamera || lpCamera->GetAnimation() != lpSet)
        return;
    // One reference is the handle's, a second the instance's if it uses the same set. With a count
    // of 2 and both held here, nobody else keeps the set and the camera must let go; with a count
    // of 3 another holder keeps it alive and the camera may go on using it.
    unsigned long dwOwn = 1 + (kInstance.GetAnimation().GetHandle() == hAnimation.GetHandle() ? 1 : 0);
    if (hAnimation.GetHandle()->GetRefCount() > dwOwn)
        return;
    lpCamera->SetAnimation(nullptr);
    // Relinking with no animation is what unbinds the channels, so it has to follow SetAnimation.
    lpCamera->LinkAnimations();
}

Result CScript_Animation::Init(CEngine_ScriptSystem::SObjectInit* lpInit)
{
    return Set(ScriptInitText(lpInit), ScriptInitRecord(lpInit));
}

Result CScript_Animation::Set(const wchar_t* lpPath, SScriptInitData* lpData)
{
    if (!lpData || !lpData->lpWorld || !lpData->lpAnimationSystem || !lpPath || !IsScriptResourcePath(lpPath))
        return Res_Ok;
    lpWorld = lpData->lpWorld;
    lpData->lpAnimationSystem->GetAnimationManager()->CreateResource(hAnimation, lpPath, 0, 3);
    // Gives the instance its own reference to the set, the second one that DetachCutsceneCamera
    // counts.
    kInstance.SetAnimation(hAnimation);
    return Res_Ok;
}

// ---- Music ------------------------------------------------------------------

Result CScript_Music::Init(CEngine_ScriptSystem::SObjectInit* lpInit) { return Set(ScriptInitText(lpInit)); }

Result CScript_Music::Set(const wchar_t* lpName)
{
    // The name is passed as an argument and not as the format, so a percent sign in it is copied
    // as plain text. A null name becomes an empty one.
    strName.Write(L"%s", lpName ? lpName : L"");
    return Res_Ok;
}

// ---- Sound ------------------------------------------------------------------

Result CScript_Sound::Init(CEngine_ScriptSystem::SObjectInit* lpInit)
{
    return Set(ScriptInitText(lpInit), ScriptInitRecord(lpInit));
}

Result CScript_Sound::Set(const wchar_t* lpPath, SScriptInitData* lpData)
{
    if (!lpData || !lpPath)
        return Res_Ok;
    if (CAudio_Sound* lpShared = SharedSound(lpData->lpAudioSystem, lpPath))
    {
        // The object works on its own duplicate, so Play, Stop and the setters are called on
        // kSound and not on the shared sound that other objects duplicate too.
        kSound.CreateDuplicate(*lpShared);
        kSound.Stop(1);
    }
    return Res_Ok;
}

Result CScript_Sound::Play(int iFlags)
{
    kSound.Play(iFlags);
    return Res_Ok;
}

Result CScript_Sound::Stop()
{
    kSound.Stop(1);
    return Res_Ok;
}

Result CScript_Sound::SetVolume(float fVolume)
{
    kSound.SetVolume(fVolume);
    return Res_Ok;
}

Result CScript_Sound::SetPan(float fPan)
{
    kSound.SetPan(fPan);
    return Res_Ok;
}

Result CScript_Sound::SetFrequency(unsigned long dwFrequency)
{
    kSound.SetFrequency(dwFrequency);
    return Res_Ok;
}

Result CScript_Sound::RestoreFrequency()
{
    kSound.RestoreFrequency();
    return Res_Ok;
}

// ---- Sound list -------------------------------------------------------------

CScript_SoundList::~CScript_SoundList() { kSounds.DeleteAll(); }

Result CScript_SoundList::Init(CEngine_ScriptSystem::SObjectInit* lpInit)
{
    return Set(ScriptInitText(lpInit), ScriptInitRecord(lpInit));
}

Result CScript_SoundList::Set(const wchar_t* lpPath, SScriptInitData* lpData)
{
    if (!lpData || !lpData->lpAudioSystem || !lpPath || !*lpPath || !IsScriptResourcePath(lpPath))
        return Res_Ok;
    CFile_Parser kParser;
    if (kParser.Load(lpPath, 1) != Res_Ok)
        return Res_Ok;
    wchar_t szLine[LineLength];
    while (kParser.GetLine(szLine, LineLength) == Res_Ok)
    {
        // SharedSound applies the path rules to each line again, so an entry is held to the same
        // limits as the list's own path. Blank lines come back as null and are skipped.
        CAudio_Sound* lpShared = SharedSound(lpData->lpAudioSystem, szLine);
        if (!lpShared)
            continue;
        CAudio_Sound* lpSound = kSounds.Add();
        // Add appended the new sound at the end, so the last index is the one to drop. Without
        // this, Play could pick an entry that has no sound.
        if (lpSound && lpSound->CreateDuplicate(*lpShared) != Res_Ok)
            kSounds.Delete(kSounds.GetNumItems() - 1);
    }
    return Res_Ok;
}

Result CScript_SoundList::Play(int iFlags)
{
    const unsigned long dwCount = kSounds.GetNumItems();
    // The count test also keeps the modulo from dividing by zero. With 3 sounds, a random number
    // of 7 plays index 1.
    if (dwCount)
        kSounds[static_cast<unsigned long>(std::rand()) % dwCount]->Play(iFlags);
    return Res_Ok;
}

// ---- Particle effect ----------------------------------------------------------

CScript_ParticleEffect::~CScript_ParticleEffect()
{
    // The effects system retires an effect that is no longer alive; a node
    // it gave to another effect since keeps running.
    if (lpGameEffect && lpGameEffect->qwSerial == qwSerial)
        lpGameEffect->bAlive = 0;
}

Result CScript_ParticleEffect::Init(CEngine_ScriptSystem::SObjectInit* lpInit)
{
    return Set(ScriptInitText(lpInit), ScriptInitRecord(lpInit));
}

Result CScript_ParticleEffect::Set(const wchar_t* lpName, SScriptInitData* lpData)
{
    CEffects_System* lpEffects =
        lpData && lpData->lpGraphicsSystem ? lpData->lpGraphicsSystem->GetEffectsSystem() : nullptr;
    if (!lpEffects || !lpName || !*lpName || !IsScriptResourcePath(lpName))
        return Res_Ok;
    lpLibraryEffect = lpEffects->GetEffectManager()->CreateResource(lpName, 0);
    if (!lpLibraryEffect)
        return Res_Ok;
    GameEffectNode* lpNode = nullptr;
    // The node is taken over only when the call succeeded and delivered one; otherwise
    // lpGameEffect is left as it was, and the destructor does not touch a node this object never
    // received.
    if (lpEffects->Effect_Game_Add(&lpNode, lpLibraryEffect, lpEffects->GetLayer(0), 0) != Res_Ok || !lpNode)
        return Res_Ok;
    lpGameEffect = lpNode;
    lpGameEffect->SetFree();
    lpGameEffect->kPosition = CMath_Vector3(0.0f, 0.0f, 0.0f);
    lpGameEffect->kRight = CMath_Vector3(1.0f, 0.0f, 0.0f);
    lpGameEffect->kUp = CMath_Vector3(0.0f, 1.0f, 0.0f);
    lpGameEffect->kFront = CMath_Vector3(0.0f, 0.0f, 1.0f);
    qwSerial = lpGameEffect->qwSerial;
    return Res_Ok;
}
