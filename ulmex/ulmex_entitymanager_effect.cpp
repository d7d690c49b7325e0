// The effect and lens-flare components and the loader's scans of "Effect"
// and "Lens Flare" nodes.
#include "ulmex_entitymanager.h"
#include "ulmex_entitymanager_loader_internal.h"

#include "core_graphics_system.h"

typedef CEngine_EntityManager EM;
using namespace EntityLoad;

// ---------------------------------------------------------------------------
// Effect
// ---------------------------------------------------------------------------
EM::CEM_Entity_Effect::CEM_Entity_Effect()
    : CEM_Component(Code_Effect), lpEffectsSystem(nullptr), lpGameEffect(nullptr), fOpacity(1.0f), bActive(0),
      qwInstanceSerial(0)
{
}

// Pointer and serial must be set together. Writing lpGameEffect alone would leave the old serial
// behind, and GetInstance would then compare the new instance with the wrong number.
Result EM::CEM_Entity_Effect::SetInstance(GameEffectNode* lpInstance)
{
    lpGameEffect = lpInstance;
    qwInstanceSerial = lpInstance ? lpInstance->qwSerial : 0;
    return Res_Ok;
}

EM::CEM_Entity_Effect::GameEffectNode* EM::CEM_Entity_Effect::GetInstance() const
{
    // An instance taken at serial 7 whose node now carries 8 gives null. The serial is read
    // through the kept pointer, so the node's memory has to outlive the instance that ran in it.
    return lpGameEffect && lpGameEffect->qwSerial == qwInstanceSerial ? lpGameEffect : nullptr;
}

EM::CEM_Entity_Effect::~CEM_Entity_Effect() { Destroy(); }

namespace
{
// Effects and flares alike: the channel dropped, the opacity back to 1,
// then "opacity" looked up under the node's name.
Result LinkOpacity(EM::CEM_EntityNode& kNode, CEngine_AnimationSet::CAnimation_Handle& anOpacity, float& fOpacity)
{
    // Both resets come before the lookup, so a node without a set, a name or an "opacity" channel
    // ends at 1 and not at the last sampled value.
    anOpacity.Destroy();
    fOpacity = 1.0f;
    CEngine_AnimationSet* lpSet = kNode.hAnimationSet;
    if (lpSet && kNode.szName[0])
        lpSet->GetHandle(kNode.szName, L"opacity", anOpacity);
    return Res_Ok;
}
} // namespace

Result EM::CEM_Entity_Effect::LinkAnimations() { return LinkOpacity(*this, anOpacity, fOpacity); }

Result EM::CEM_Entity_Effect::UpdateAnimations(float fTime)
{
    if (!hAnimationSet.IsValid())
        return Res_Ok;
    if (anOpacity.IsValid())
        anOpacity.GetFloat(fOpacity, fTime);
    // The instance is written even when no channel is bound, so with a loaded set fOpacity reaches
    // it on every update.
    if (GameEffectNode* lpInstance = GetInstance())
        lpInstance->fOpacity = fOpacity;
    return Res_Ok;
}

Result EM::CEM_Entity_Effect::StopInstance()
{
    // Going through GetInstance keeps this from stopping a node that has since been handed to
    // another owner. The flag is only cleared here; the node is not unlinked.
    if (GameEffectNode* lpInstance = GetInstance())
        lpInstance->bAlive = 0;
    return Res_Ok;
}

Result EM::CEM_Entity_Effect::Remove()
{
    CEM_EntityNode::Remove();
    // StopInstance and not Destroy, because Destroy would also stop the instances linked behind
    // this one.
    StopInstance();
    bActive = 0;
    anOpacity.Destroy();
    return Res_Ok;
}

Result EM::CEM_Entity_Effect::Destroy()
{
    if (!lpEffectsSystem)
        return Res_Ok;
    // In a list A, B, C with this component holding B, the walk clears B and C while A runs on. If
    // B has already ended, GetInstance gives null and nothing is touched.
    for (GameEffectNode* lpNode = GetInstance(); lpNode; lpNode = lpNode->lpNext)
        lpNode->bAlive = 0;
    return Res_Ok;
}

Result EM::CEM_Entity_Effect::Activate()
{
    // Set whether or not there is an instance, so IsActive tells what was last asked for and not
    // whether an effect is running.
    bActive = 1;
    if (lpEffectsSystem)
        lpEffectsSystem->Effect_Game_Activate(GetInstance());
    return Res_Ok;
}

Result EM::CEM_Entity_Effect::Deactivate()
{
    bActive = 0;
    if (lpEffectsSystem)
        lpEffectsSystem->Effect_Game_DeActivate(GetInstance());
    return Res_Ok;
}

int EM::CEM_Entity_Effect::IsActive() { return bActive; }

// ---------------------------------------------------------------------------
// Flare
// ---------------------------------------------------------------------------
EM::CEM_Entity_Flare::CEM_Entity_Flare()
    : CEM_Component(Code_Flare), lpEffectsSystem(nullptr), lpFlare(nullptr), fOpacity(1.0f)
{
}

EM::CEM_Entity_Flare::~CEM_Entity_Flare() { Destroy(); }

Result EM::CEM_Entity_Flare::LinkAnimations() { return LinkOpacity(*this, anOpacity, fOpacity); }

Result EM::CEM_Entity_Flare::UpdateAnimations(float fTime)
{
    // Nothing is pushed to the flare, unlike the effect's update; whoever draws it has to read
    // fOpacity.
    if (hAnimationSet.IsValid() && anOpacity.IsValid())
        anOpacity.GetFloat(fOpacity, fTime);
    return Res_Ok;
}

Result EM::CEM_Entity_Flare::Remove()
{
    // lpFlare and fOpacity stay as they are: Destroy forgets the flare, and the next
    // LinkAnimations puts the opacity back to 1.
    CEM_EntityNode::Remove();
    anOpacity.Destroy();
    return Res_Ok;
}

Result EM::CEM_Entity_Flare::Destroy()
{
    lpFlare = nullptr;
    return Res_Ok;
}

// ---------------------------------------------------------------------------
// The loader's scans
// ---------------------------------------------------------------------------
namespace
{
CEffects_System* EffectsOf(CGraphics_System* lpGraphics)
{
    return lpGraphics ? lpGraphics->GetEffectsSystem() : nullptr;
}
} // namespace

Result EM::_CreateFromMemory_Effect(SLoad& kLoad, unsigned long dwNode, CEM_Entity* lpEntity)
{
    CEffects_System* lpEffects = EffectsOf(GetGraphicsSystem());
    kLoad.ForEachWithPath(dwNode, Node_Effect, L"effectfile", [&](unsigned long dwEffect, const wchar_t* lpFile) {
        // Counted before the component is added, so the total includes nodes whose component could
        // not be made. The return below leaves only this callback, not _CreateFromMemory_Effect.
        _Count(Count_Effects);
        TNode<CEM_Entity_Effect>* lpEffect = lpEntity->AddEffectComponent();
        if (!lpEffect)
            return;
        lpEffect->SetName(ArgText(kLoad.Node(dwEffect), L"nodename"));
        lpEffect->lpEffectsSystem = lpEffects;
        lpEffect->bActive = 0;
        CEffects_System::CEffects_LibraryEffect* lpLibrary =
            lpEffects ? lpEffects->GetEffectManager()->CreateResource(lpFile, 0) : nullptr;
        // Stays null unless Effect_Game_Add fills it in. Without an effects system or library
        // effect the entity still gets its named component, bound to no instance.
        CEffects_System::GameEffectNode* lpInstance = nullptr;
        if (lpLibrary)
            lpEffects->Effect_Game_Add(&lpInstance, lpLibrary, lpEffects->GetLayer(0), 0);
        lpEffect->SetInstance(lpInstance);
        if (lpInstance)
        {
            // A reference and not a copy: SetPosition receives the addresses of the entity's own
            // vectors, which is how the instance follows later moves. Those vectors must stay in
            // place for as long as the instance uses them.
            CMath_VectorSpace& vs = lpEntity->vsGlobal;
            lpInstance->SetPosition(&vs.kPosition, &vs.kRight, &vs.kUp, &vs.kFront);
            // Brings the instance in line with the bActive of 0 set above; Activate later switches
            // both on.
            lpEffects->Effect_Game_DeActivate(lpInstance);
        }
    });
    return Res_Ok;
}

Result EM::_CreateFromMemory_Flare(SLoad& kLoad, unsigned long dwNode, CEM_Entity* lpEntity)
{
    CEffects_System* lpEffects = EffectsOf(GetGraphicsSystem());
    kLoad.ForEachWithPath(dwNode, Node_LensFlare, L"flarefile", [&](unsigned long dwFlare, const wchar_t* lpFile) {
        _Count(Count_Flares);
        TNode<CEM_Entity_Flare>* lpFlare = lpEntity->AddFlareComponent();
        if (!lpFlare)
            return;
        lpFlare->SetName(ArgText(kLoad.Node(dwFlare), L"nodename"));
        lpFlare->lpEffectsSystem = lpEffects;
        // The library's flare is stored directly, with no running instance and no position bound
        // to it.
        lpFlare->lpFlare = lpEffects ? lpEffects->GetFlareManager()->CreateResource(lpFile, 0) : nullptr;
    });
    return Res_Ok;
}
