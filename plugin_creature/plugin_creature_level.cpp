// The creature designer's preview level: creation, the preview entity, the
// looping animation with its scheduled sounds, and the render pass.
#include "plugin_creature_level.h"

#include "ulmex_kyr_environment.h"
#include "ulmex_kyr_render_flares.h"
#include "ulmex_kyr_render_lightmapper.h"
#include "ulmex_scenedata.h"

#include "core_audio_sound.h"
#include "core_file_report.h"
#include "core_graphics_font.h"
#include "core_graphics_spriterenderer.h"
#include "core_graphics_system.h"
#include "core_math_tables.h"
#include "core_system_loglevels.h"

#include <cmath>
#include <cwchar>

namespace
{
// Runs one previewed chain of root entities. Create binds the systems, CreateFromMemory or
// UpdateEntity puts the chain in lpEntity, and SetAnimation ties it to kAnimationInstance, whose
// time poses the chain in MoveTime and is printed by Render. Sounds drawn by chance for the
// current animation wait in kPreviewSounds until MoveTime has counted down their delays.
// Preprocess hands the chain's lights and flares to the renderers it is given.
typedef CEngine_EntityManager EM;

const wchar_t* const kMaleTemplate = L"entities\\kyr\\characters\\templates\\male_normal.entity";
const wchar_t* const kFemaleTemplate = L"entities\\kyr\\characters\\templates\\female_normal.entity";
const unsigned long RequestPriority = 3;

// The node kinds whose entities are looked up by name.
const wchar_t* const kNamedKinds[] = {L"Entity", L"Entity, Angular", L"Mesh", L"Sound",
                                      L"Light",  L"Effect",          L"Lens Flare"};

int IsNamedKind(const wchar_t* lpName)
{
    for (const wchar_t* lpKind : kNamedKinds)
        if (lpName && std::wcscmp(lpName, lpKind) == 0)
            return 1;
    return 0;
}

// Takes the head of a chain, not a single node: the loop follows the siblings and the recursion
// goes down into the children. A null head ends at once, which stops the recursion at a leaf.
void GatherLights(EM::CEM_Entity* lpNode, CKyr_Lightmapper* lpLightmapper, CKyr_FlareRenderer* lpFlares)
{
    for (; lpNode; lpNode = static_cast<CKyr_Level::EntityNode*>(lpNode)->lpNext)
    {
        // The light's position is the entity's, while the two numbers after the patch come from
        // the right axis of the light's own space. Inactive lights are left out; flares have no
        // such test.
        if (EM::CEM_Entity_Light* lpLight = lpNode->lpLights)
            if (lpLightmapper && lpLight->IsActive() == 1)
                lpLightmapper->AddLight(lpNode->vsGlobal.kPosition, lpLight->clColor, lpLight->fRadius, lpLight->fPhase,
                                        lpLight->dwFlags, lpLight->wPatch, lpLight->vsGlobal.kRight.x,
                                        lpLight->vsGlobal.kRight.y, lpLight->vAttenuation);
        if (EM::CEM_Entity_Flare* lpFlare = lpNode->lpFlares)
            if (lpFlares)
                lpFlares->AddFlare(lpNode->vsGlobal.kPosition, lpFlare->lpFlare, lpFlare->fOpacity, 1);
        GatherLights(lpNode->lpEntities, lpLightmapper, lpFlares);
    }
}
} // namespace

CLevel::CLevel() : lpEntity(nullptr), lpAnimationSystem(nullptr) {}

CLevel::~CLevel()
{
    _DestroyEntity(lpEntity);
    lpEntity = nullptr;
    kSectors.Destroy();
    kPreviewSounds.DeleteAll();
    hFont.Destroy();
    hAnimation.Destroy();
    hWhite.Destroy();
    // The registered instance is a member of this object, so the system would be left with a
    // dangling pointer. The animation system must therefore outlive the level.
    if (lpAnimationSystem)
        lpAnimationSystem->UnregisterAnimationInstance(&kAnimationInstance);
}

Result CLevel::_DestroyEntity(EntityNode* lpNode)
{
    return lpNode ? kEntityManager.DestroyEntity(lpNode) : Res_Ok;
}

Result CLevel::Create(CGraphics_System* lpGraphics, CAudio_System* lpAudio, CKyr_Environment* lpEnvironment,
                      CEngine_Animation_System* lpAnimation)
{
    Destroy();
    SetGraphicsSystem(lpGraphics);
    SetAudioSystem(lpAudio);
    kEntityManager.SetSortRenderer(&kSortRenderer);
    kEntityManager.Create(lpGraphics, lpAudio, nullptr, nullptr);
    SetEnvironment(lpEnvironment);
    // A change of system, to null as well, takes the instance out of the old one. With the same
    // system the registration stays until SetAnimation renews it.
    if (lpAnimationSystem && lpAnimationSystem != lpAnimation)
        lpAnimationSystem->UnregisterAnimationInstance(&kAnimationInstance);
    lpAnimationSystem = lpAnimation;
    SetAnimationSystem(lpAnimation);
    if (lpGraphics && lpGraphics->GetTextureManager())
        lpGraphics->GetTextureManager()->CreateResource(hWhite, L">textures\\white.tga", 0, RequestPriority);
    if (lpGraphics && lpGraphics->GetFontManager())
        lpGraphics->GetFontManager()->CreateResource(hFont, L">fonts\\verdana_outline.txt", 0, RequestPriority);
    kCreature.SetRules(GetRules());
    kCreature.SetAudioSystem(lpAudio);
    kCharacterTemplates[0].Destroy();
    kCharacterTemplates[1].Destroy();
    kCharacterTemplates[0].LoadFromFile(kMaleTemplate, nullptr);
    kCharacterTemplates[1].LoadFromFile(kFemaleTemplate, nullptr);
    return Res_Ok;
}

Result CLevel::Destroy()
{
    // Animation handle, registration and waiting sounds stay as they are. The pointer is cleared
    // so that a repeated call or the destructor finds nothing to destroy twice.
    _DestroyEntity(lpEntity);
    lpEntity = nullptr;
    kSectors.Destroy();
    return Res_Ok;
}

Result CLevel::CreateFromMemory(Graph* lpGraph)
{
    // The old chain is held aside until the new one is built, so both exist for a while; lpEntity
    // is null during the build.
    EntityNode* lpOld = lpEntity;
    lpEntity = nullptr;
    for (unsigned long i = 0; lpGraph && i < lpGraph->GetNumItems(); ++i)
    {
        Graph::Node* lpNode = lpGraph->GetNode(i);
        // Edits the caller's graph in place. The first lookup, with 0, just asks; the second, with
        // 1, makes the argument, so a name already there is not blanked.
        if (lpNode && IsNamedKind(lpNode->GetName()->Get()))
            if (!lpNode->GetDataByName(L"nodename", 0))
                if (CSys_Argument* lpName = lpNode->GetDataByName(L"nodename", 1))
                    lpName->SetString(L"");
    }
    EntityNode* lpNew = lpGraph ? kEntityManager.CreateEntityFromMemory(lpGraph) : nullptr;
    if (!lpNew)
    {
        FileReport(Log_Error, L"failed to create graphed entity");
        _DestroyEntity(lpOld);
        return Res_Error;
    }
    lpEntity = lpNew;
    for (EntityNode* lpNode = lpEntity; lpNode; lpNode = lpNode->lpNext)
        _ProcessEntityResources(lpNode, 1);
    for (EntityNode* lpNode = lpEntity; lpNode; lpNode = lpNode->lpNext)
        lpNode->CalculateAABB();
    _DestroyEntity(lpOld);
    return Res_Ok;
}

Result CLevel::UpdateEntity(CDataBase_Creature* lpCreature)
{
    if (!lpCreature)
        return Res_Error;
    return CKyr_Level::UpdateEntity(&lpCreature->GetCreatureData(), &lpEntity, nullptr, lpCreature);
}

CLevel::EntityNode* CLevel::GetEntityByID(const wchar_t*) { return lpEntity; }

Result CLevel::SetAnimation(CEngine_AnimationSetRef hNew, int bLoop)
{
    if (hNew != hAnimation)
        hAnimation = hNew;
    if (lpAnimationSystem)
    {
        // The time is read before the instance leaves the system and put back once the new
        // animation is set and registered: a switch at 1.5 seconds goes on at 1.5 seconds in the
        // new animation.
        const float fTime = kAnimationInstance.GetAnimationTime();
        lpAnimationSystem->UnregisterAnimationInstance(&kAnimationInstance);
        if (lpEntity)
            SetEntityAnimation(lpEntity, hAnimation);
        kAnimationInstance.SetAnimation(hAnimation);
        lpAnimationSystem->RegisterAnimationInstance(&kAnimationInstance, bLoop == 1 ? Anim_Loop : 0);
        kAnimationInstance.SetAnimationTime(fTime);
        // Sounds still waiting belong to the previous choice and would otherwise play over the new
        // animation.
        kPreviewSounds.DeleteAll();
        _ScheduleAnimationSounds();
    }
    hNew.Destroy();
    return Res_Ok;
}

Result CLevel::AddScheduledSound(CAudio_Sound* lpSound, float fDelay, const CMath_Vector3& vPosition)
{
    CScheduledSound* lpEntry = kPreviewSounds.Add();
    if (!lpEntry)
        return Res_Error;
    // The entry gets a pointer, not a sound of its own: the sound must live until MoveTime plays
    // it or the list is emptied. For animation sounds it lies inside the record that kCreature
    // returned.
    lpEntry->lpSound = lpSound;
    lpEntry->fDelay = fDelay;
    lpEntry->vPosition = vPosition;
    return Res_Ok;
}

Result CLevel::_ScheduleAnimationSounds()
{
    CDataBase_Creature::CSound* lpRecord = kCreature.GetAnimationSound(hAnimation, CDataBase_Creature::AnyKind);
    if (!lpRecord)
        return Res_Ok;
    const CMath_Vector3 vOrigin(0.0f, 0.0f, 0.0f);
    // The two sounds have separate random draws, so neither, one or both may be queued. As they
    // sit at the origin, their volume depends on how far the listener is from it.
    if (lpRecord->kSound.GetSound() && lpRecord->fPercentage > Math_GetRand())
        AddScheduledSound(&lpRecord->kSound, lpRecord->fOffset, vOrigin);
    if (lpRecord->kSound2.GetSound() && lpRecord->fPercentage2 > Math_GetRand())
        AddScheduledSound(&lpRecord->kSound2, lpRecord->fOffset2, vOrigin);
    return Res_Ok;
}

Result CLevel::ScheduleSound()
{
    _ScheduleAnimationSounds();
    return Res_Ok;
}

float CLevel::GetVolume(float d)
{
    // Full volume up to 15, silent from 80 on, linear between: 47.5 gives 1 - 32.5 / 65 = 0.5. At
    // 5 the formula gives about 1.15 and at 100 about -0.31, hence both clamps.
    const float v = 1.0f - (d - 15.0f) / 65.0f;
    return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
}

Result CLevel::MoveTime(const CMath_Vector3& vListener, float fStep)
{
    kEntityManager.UpdateStreamedMaterials();
    CMath_VectorSpace vsNeutral;
    vsNeutral.Reset();
    for (EntityNode* lpNode = lpEntity; lpNode; lpNode = lpNode->lpNext)
    {
        // The pose follows the instance's clock; fStep goes to the node's movement and to the
        // sound delays. The roots move against a neutral space.
        lpNode->UpdateAnimations(kAnimationInstance.GetAnimationTime());
        lpNode->MoveTime(fStep, &vsNeutral);
    }
    for (unsigned long i = 0; i < kPreviewSounds.GetNumItems();)
    {
        CScheduledSound* lpEntry = kPreviewSounds.Get(i);
        // A delay equal to the step is due now. With steps of 0.25, a delay of 0.6 becomes 0.35,
        // then 0.1, and the sound plays on the third call.
        if (lpEntry->fDelay > fStep)
        {
            lpEntry->fDelay -= fStep;
            ++i;
            continue;
        }
        if (CAudio_Sound* lpSound = lpEntry->lpSound)
        {
            // Volume is set once, from the listener's place when play starts. Stop comes before
            // Play so that a sound still running from an earlier entry starts over.
            const CMath_Vector3 d = lpEntry->vPosition - vListener;
            lpSound->SetVolume(GetVolume(std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z)));
            lpSound->SetPan(0.0f);
            lpSound->Stop(1);
            lpSound->Play(0);
        }
        kPreviewSounds.Delete(i); // the next entry moves into place i
    }
    return Res_Ok;
}

Result CLevel::Preprocess(CGraphics_Camera* lpCamera, CKyr_Lightmapper* lpLightmapper, CKyr_FlareRenderer* lpFlares)
{
    if (lpLightmapper)
        lpLightmapper->Clear();
    if (lpFlares)
        lpFlares->Clear();
    GatherLights(lpEntity, lpLightmapper, lpFlares);
    if (lpLightmapper && lpCamera)
        lpLightmapper->Render(lpCamera->GetPosition());
    return Res_Ok;
}

Result CLevel::Render(SSceneRenderData* lpData)
{
    if (!lpData)
        return Res_Error;
    // No shadow pass is run here: the hWhite texture takes the shadow map's place, or null while
    // the handle is not valid, and the view camera serves as shadow camera.
    lpData->lpShadowMap = hWhite.IsValid() ? hWhite->GetTexture() : nullptr;
    lpData->lpShadowCamera = lpData->lpCamera;
    lpData->dwReserved4 = 0;
    lpData->dwReserved5 = 0;
    CMath_Vector3 vOffset(0.0f, 0.0f, 0.0f);
    for (EntityNode* lpNode = lpEntity; lpNode; lpNode = lpNode->lpNext)
        if (lpNode->IsActive() == 1)
            lpNode->Render(&lpData->kModelMatrix, lpData, 2, nullptr, 0xFFFFFFFF, nullptr, 1, vOffset);
    CGraphics_System* lpGraphics = GetGraphicsSystem();
    if (lpGraphics && lpGraphics->GetSpriteRenderer())
        lpGraphics->GetSpriteRenderer()->SetRenderState(CGraphics_SpriteRenderer::RDS_BlendMode, 1);
    CGraphics_Font* lpFont = hFont;
    if (lpFont && lpFont->Begin() == Res_Ok)
    {
        wchar_t szText[256];
        _snwprintf(szText, 256, L"AnimTime: %f", static_cast<double>(kAnimationInstance.GetAnimationTime()));
        // _snwprintf writes no terminator when the text fills the buffer.
        szText[255] = 0;
        SFontData kData;
        kData.dwFlags = 2;
        kData.Color = CMath_Color(1.0f, 1.0f, 1.0f, 1.0f);
        lpFont->Render(10.0f, 10.0f, &kData, szText);
        lpFont->End();
    }
    return Res_Ok;
}
