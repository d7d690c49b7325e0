// The sound component, the volume and pan the level gives it for a
// listener, and the loader's scan of "Sound" nodes.
#include "ulmex_entitymanager.h"
#include "ulmex_entitymanager_loader_internal.h"

#include "core_audio_system.h"

#include <cmath>

// Gives an entity its own copy of a library sound and sets volume and pan from where the listener
// is. The loader stores the two radii and a base volume; PlayForListener feeds them to
// GetListenerMix, applies the result and starts the sound. An animated volume is a separate path
// that sets the sound's volume directly.
typedef CEngine_EntityManager EM;
using namespace EntityLoad;

// ---------------------------------------------------------------------------
// The component
// ---------------------------------------------------------------------------
EM::CEM_Entity_Sound::CEM_Entity_Sound() : CEM_Component(Code_Sound), fMinRadius(0.0f), fMaxRadius(0.0f), fVolume(1.0f)
{
}

EM::CEM_Entity_Sound::~CEM_Entity_Sound() { Destroy(); }

Result EM::CEM_Entity_Sound::LinkAnimations()
{
    // The old handle goes first, so a component without a set or a name ends up with no animation.
    // The track is looked up by the component's name, so this has to run after SetName.
    anVolume.Destroy();
    CEngine_AnimationSet* lpSet = hAnimationSet;
    if (lpSet && szName[0])
        lpSet->GetHandle(szName, L"volume", anVolume);
    return Res_Ok;
}

Result EM::CEM_Entity_Sound::UpdateAnimations(float fTime)
{
    if (!hAnimationSet.IsValid())
        return Res_Ok;
    float fValue = 0.0f;
    // The animated value replaces the volume and is not multiplied by fVolume. When it cannot be
    // read, the volume stays as it was.
    if (anVolume.IsValid() && anVolume.GetFloat(fValue, fTime) == Res_Ok)
        sound.SetVolume(Clamp(fValue, 0.0f, 1.0f));
    return Res_Ok;
}

Result EM::CEM_Entity_Sound::Remove()
{
    CEM_EntityNode::Remove();
    Destroy();
    anVolume.Destroy();
    return Res_Ok;
}

Result EM::CEM_Entity_Sound::Destroy()
{
    sound.Stop(1);
    sound.Destroy();
    return Res_Ok;
}

Result EM::CEM_Entity_Sound::GetListenerMix(const CMath_Vector3& vSource, const CMath_Vector3& vListener,
                                            const CMath_Vector3& vCameraRight, float fNear, float fFar,
                                            float fBaseVolume, float* lpVolume, float* lpPan)
{
    const CMath_Vector3 vOffset = vSource - vListener;
    const float d = std::sqrt(DotProduct(vOffset, vOffset));
    float fVolume;
    // Falls in a straight line from the base volume at fNear to zero at fFar. With radii 10 and
    // 50, base 0.8 and a distance of 30 it is (1 - 20 / 40) * 0.8 = 0.4. Past 50 it turns
    // negative, and the clamp below makes it 0. Equal radii would divide by zero, hence the other
    // branch.
    if (fFar - fNear != 0.0f)
        fVolume = (1.0f - (d - fNear) / (fFar - fNear)) * fBaseVolume;
    else
        fVolume = d <= fNear ? fBaseVolume : 0.0f; // no fall-off: full up to the radius, nothing beyond
    float fPan = 0.0f;                             // a listener on the source hears it centred
    // The direction is scaled to length 1, so with a unit vCameraRight the pan is 1 to the right,
    // -1 to the left and 0 straight ahead.
    if (d > 0.0f)
        fPan = DotProduct(vCameraRight, vOffset * (1.0f / d));
    if (lpVolume)
        *lpVolume = Clamp(fVolume, 0.0f, 1.0f);
    if (lpPan)
        *lpPan = Clamp(fPan, -1.0f, 1.0f);
    return Res_Ok;
}

Result EM::CEM_Entity_Sound::PlayForListener(const CMath_Vector3& vSource, const CMath_Vector3& vListener,
                                             const CMath_Vector3& vCameraRight)
{
    // True for a component whose sound file the loader could not get.
    if (!sound.GetSound())
        return Res_Error;
    float fMixVolume = 0.0f, fPan = 0.0f;
    GetListenerMix(vSource, vListener, vCameraRight, fMinRadius, fMaxRadius, fVolume, &fMixVolume, &fPan);
    sound.SetVolume(fMixVolume);
    sound.SetPan(fPan);
    return sound.Play(1);
}

// ---------------------------------------------------------------------------
// The loader's scan
// ---------------------------------------------------------------------------
Result EM::_CreateFromMemory_Sound(SLoad& kLoad, unsigned long dwNode, CEM_Entity* lpEntity)
{
    CAudio_System* lpAudio = GetAudioSystem();
    kLoad.ForEachWithPath(dwNode, Node_Sound, L"soundfile", [&](unsigned long dwSound, const wchar_t* lpFile) {
        _Count(Count_Sounds);
        TNode<CEM_Entity_Sound>* lpSound = lpEntity->AddSoundComponent();
        // Skips this node only; the scan goes on with the next one.
        if (!lpSound)
            return;
        CSys_DataNode* lpNode = kLoad.Node(dwSound);
        // Points into the graph being loaded, so it is valid only as long as that graph exists.
        lpSound->lpUserData = lpNode;
        wchar_t szPath[TResourceManager<CGraphics_Model>::MaxPath];
        RootPath(szPath, lpFile);
        CAudio_Sound* lpLibrary = lpAudio ? lpAudio->GetSoundManager()->CreateResource(szPath, 0) : nullptr;
        // A duplicate, so that volume and pan can be set for this component alone.
        if (lpLibrary)
            lpSound->sound.CreateDuplicate(*lpLibrary);
        lpSound->fMinRadius = ArgFloat(lpNode, L"minradius");
        lpSound->fMaxRadius = ArgFloat(lpNode, L"maxradius");
        // A missing volume means full, unlike the radii, which read as 0.
        lpSound->fVolume = Clamp(ArgFloatOr(lpNode, L"volume", 1.0f), 0.0f, 1.0f);
        lpSound->SetName(ArgText(lpNode, L"nodename"));
    });
    return Res_Ok;
}
