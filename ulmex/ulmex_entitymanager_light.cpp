// The light component and the loader's scan of "Light" and "Point Light"
// nodes.
#include "ulmex_entitymanager.h"
#include "ulmex_entitymanager_loader_internal.h"

#include <cmath>
#include <cwchar>

// Animates and times a light component, and fills such components from the nodes of a graph. The
// scan takes a light from the pool, sets its fields to a known start, and lets one of two readers,
// chosen by the node's name, apply the node's arguments. Later LinkAnimations binds the colour and
// radius channels by the light's name, UpdateAnimations samples them into the fields the readers
// filled, and MoveTime advances a cyclic phase.
typedef CEngine_EntityManager EM;
using namespace EntityLoad;

// ---------------------------------------------------------------------------
// The component
// ---------------------------------------------------------------------------
EM::CEM_Entity_Light::CEM_Entity_Light()
    : CEM_Component(Code_Light), dwFlags(0), clColor(1.0f, 1.0f, 1.0f, 1.0f), fRadius(1.0f), fTime(1.0f), fPhase(0.0f),
      wPatch(0), vAttenuation(1.0f, 1.0f, 1.0f, 1.0f), bActive(0)
{
}

Result EM::CEM_Entity_Light::_DropChannels()
{
    anColor.Destroy();
    anRadius.Destroy();
    return Res_Ok;
}

// The old handles go first, so a light without a set or a name ends up with no channels instead of
// stale ones. The lookup uses szName, so a changed name reaches the channels only when this runs
// again.
Result EM::CEM_Entity_Light::LinkAnimations()
{
    _DropChannels();
    CEngine_AnimationSet* lpSet = hAnimationSet;
    if (!lpSet || !szName[0])
        return Res_Ok;
    lpSet->GetHandle(szName, L"color", anColor);
    lpSet->GetHandle(szName, L"radius", anRadius);
    return Res_Ok;
}

// The parameter fTime is the moment to sample and hides the member fTime, the cycle length that
// MoveTime divides by. A channel that is missing or returns no value leaves the current field
// standing.
Result EM::CEM_Entity_Light::UpdateAnimations(float fTime)
{
    if (!hAnimationSet.IsValid())
        return Res_Ok;
    CMath_Vector4 vColor(clColor.r, clColor.g, clColor.b, clColor.a);
    if (anColor.IsValid() && anColor.GetVector(vColor, fTime) == Res_Ok)
        clColor = CMath_Color(vColor.x, vColor.y, vColor.z, vColor.w);
    float fValue = 0.0f;
    if (anRadius.IsValid() && anRadius.GetFloat(fValue, fTime) == Res_Ok)
        fRadius = Clamp(fValue, 0.0f, static_cast<float>(MaxAnimatedRadius));
    return Res_Ok;
}

Result EM::CEM_Entity_Light::Remove()
{
    CEM_EntityNode::Remove();
    return _DropChannels();
}

Result EM::CEM_Entity_Light::MoveTime(float fStep, CMath_VectorSpace* lpOwnerGlobal)
{
    PlaceUnder(lpOwnerGlobal);
    // The phase counts cycles: a step of 0.5 with fTime 0.2 adds 2.5, which fmod brings back to
    // 0.5. A phase of exactly 1 is kept.
    fPhase += fStep / fTime;
    if (fPhase > 1.0f)
        fPhase = std::fmod(fPhase, 1.0f);
    return Res_Ok;
}

Result EM::CEM_Entity_Light::Activate()
{
    bActive = 1;
    return Res_Ok;
}

Result EM::CEM_Entity_Light::Deactivate()
{
    bActive = 0;
    return Res_Ok;
}

int EM::CEM_Entity_Light::IsActive() { return bActive; }

Result EM::CEM_Entity_Light::CalculateObjectAABB()
{
    // The box is centred on the light's own origin and taken from the radius of this moment, so it
    // must be computed again after an animation changes fRadius.
    aabbBox = CMath_AABB(CMath_Vector3(-fRadius, -fRadius, -fRadius), CMath_Vector3(fRadius, fRadius, fRadius));
    return Res_Ok;
}

// ---------------------------------------------------------------------------
// The loader's scan
// ---------------------------------------------------------------------------
namespace
{
const float kMaxLoadedRadius = 100000.0f;

// The graph arguments of the flag bits 0x1 to 0x200, lowest bit first.
const wchar_t* const kFlagArguments[] = {
    L"flag_fadein", L"flag_fadeout", L"flag_fadelockred",  L"flag_fadelockgreen",  L"flag_fadelockblue",
    L"flag_sizein", L"flag_sizeout", L"flag_colorfadered", L"flag_colorfadegreen", L"flag_colorfadeblue"};

// "r", "g", "b" of a node, each clamped to 0..100; alpha 1.
CMath_Color ReadLightColor(CSys_DataNode* lpNode)
{
    return CMath_Color(Clamp(ArgFloat(lpNode, L"r"), 0.0f, 100.0f), Clamp(ArgFloat(lpNode, L"g"), 0.0f, 100.0f),
                       Clamp(ArgFloat(lpNode, L"b"), 0.0f, 100.0f), 1.0f);
}

// lpColor: the "Color" node of the light, or null.
void ReadAnimatedLight(CSys_DataNode* lpNode, CSys_DataNode* lpColor, EM::CEM_Entity_Light* lpLight)
{
    if (lpColor)
        lpLight->clColor = ReadLightColor(lpColor);
    lpLight->fRadius = Clamp(ArgFloatOr(lpNode, L"radius", 1.0f), 0.0f, kMaxLoadedRadius);
    // The lower bound of 0.01 keeps the division in MoveTime away from zero.
    lpLight->fTime = Clamp(ArgFloatOr(lpNode, L"time", 1.0f), 0.01f, kMaxLoadedRadius);
    lpLight->wPatch = static_cast<WORD>(ArgInt(lpNode, L"patch") & 0xFFFF);
    // Argument i sets bit i, so "flag_sizein" at index 5 gives 0x20. Bits are only added, which is
    // why the caller clears dwFlags first.
    for (unsigned long i = 0; i < sizeof(kFlagArguments) / sizeof(kFlagArguments[0]); ++i)
        if (ArgBool(lpNode, kFlagArguments[i]))
            lpLight->dwFlags |= 1u << i;
    lpLight->dwFlags |= EM::CEM_Entity_Light::Flag_Fake;
}

void ReadPointLight(CSys_DataNode* lpNode, EM::CEM_Entity_Light* lpLight)
{
    lpLight->clColor = ReadLightColor(lpNode);
    const wchar_t* const kAttenuations[] = {L"attenuation_1", L"attenuation_2", L"attenuation_3"};
    // Stored as reciprocals, so that 4 becomes 0.25. The lower clamp limits the result to 100 when
    // the argument is 0.
    for (int i = 0; i < 3; ++i)
        lpLight->vAttenuation.f[i] = 1.0f / Clamp(ArgFloat(lpNode, kAttenuations[i]), 0.01f, 1000.0f);
    // A specular of 0 (also a missing one) stores an infinite reciprocal.
    lpLight->vAttenuation.w = 1.0f / Clamp(ArgFloat(lpNode, L"specular"), 0.0f, 10.0f);
    // Intensity is multiplied into the colour, alpha excepted: red 0.5 at intensity 4 is stored as
    // 2. An intensity of 0 makes the light black.
    const float fIntensity = Clamp(ArgFloat(lpNode, L"intensity"), 0.0f, 100.0f);
    lpLight->clColor.r *= fIntensity;
    lpLight->clColor.g *= fIntensity;
    lpLight->clColor.b *= fIntensity;
    lpLight->fRadius = Clamp(ArgFloatOr(lpNode, L"radius", 1.0f), 0.0f, kMaxLoadedRadius);
}
} // namespace

Result EM::_CreateFromMemory_Light(SLoad& kLoad, unsigned long dwNode, CEM_Entity* lpEntity)
{
    kLoad.ForEachLinked(dwNode, Node_Light, [&](unsigned long dwLight) {
        TNode<CEM_Entity_Light>* lpLight = lpEntity->AddLightComponent();
        if (!lpLight)
            return false; // the pool is exhausted: no later light of this entity either
        CSys_DataNode* lpNode = kLoad.Node(dwLight);
        lpLight->lpUserData = lpNode;
        // These starting values matter because ReadPointLight leaves flags, time, phase and patch
        // alone.
        lpLight->dwFlags = 0;
        lpLight->fTime = 1.0f;
        lpLight->fPhase = 0.0f;
        lpLight->wPatch = 0;
        lpLight->clColor = CMath_Color(1.0f, 1.0f, 1.0f, 1.0f);
        // Both node names share the type Node_Light, so only the name tells the two readers apart.
        if (kLoad.IsNamed(dwLight, L"Point Light"))
            ReadPointLight(lpNode, lpLight);
        else
        {
            unsigned long dwColor = kLoad.FirstNamedLink(L"Color", dwLight, 0);
            ReadAnimatedLight(lpNode, dwColor != CoreGraph::EmptyLink ? kLoad.Node(dwColor) : nullptr, lpLight);
        }
        lpLight->SetName(ArgText(lpNode, L"nodename"));
        lpLight->Activate();
        _Count(Count_Lights);
        return true;
    });
    return Res_Ok;
}
