// The graph form of effect definitions: the node graph the effect editor
// writes, read into a library effect.
#include "core_effects_system.h"

#include "core_file_report.h"
#include "core_system_log.h"
#include "core_system_text.h"

#include <cmath>
#include <cstring>
#include <cwchar>

// Builds a library effect from an editor graph: the slots of the Effect node lead to emitters, and
// numbered slots of each emitter lead to nodes for physics, render flags, motions, ranges, patches
// and particle values. A link counts only if it reaches a node of the expected name; others are
// passed over, so an incomplete graph can still give an effect. Each emitter is reset before it is
// read, and its patches are read after its render flags because they may add a bit to them.
typedef CEffects_System::CEffects_LibraryEffect LibraryEffect;
typedef CEffects_System::CEffects_LibraryEmitter LibraryEmitter;
typedef TKNode<CSys_DataNode> GraphNode;

namespace
{
// The factor that turns per-second speeds of the editor into per-tick ones.
const float PerTick = 0.016666668f;

// Pairs a boolean node argument with the bit it switches on; Flags walks a table of these, so a
// new flag needs only a new row.
struct SFlagArgument
{
    const wchar_t* lpName;
    unsigned long dwBit;
};

const SFlagArgument kPhysicsArguments[] = {
    {L"EPF_Gravity", EPF_Gravity},       {L"EPF_ShadowParticles", EPF_ShadowParticles},
    {L"EPF_LockToParent", EPF_LockToParent}, {L"EPF_Bounce", EPF_Bounce},
    {L"EPF_PointGravity", EPF_PointGravity}, {L"EPF_Turbulence", EPF_Turbulence},
};

// ERF_PatchLoop has no row because ReadPatches sets it from a link in the patch chain, not from an
// argument.
const SFlagArgument kRenderArguments[] = {
    {L"ERF_FadeIn", ERF_FadeIn},
    {L"ERF_FadeOut", ERF_FadeOut},
    {L"ERF_FadeLockRed", ERF_FadeLockRed},
    {L"ERF_FadeLockGreen", ERF_FadeLockGreen},
    {L"ERF_FadeLockBlue", ERF_FadeLockBlue},
    {L"ERF_SizeIn", ERF_SizeIn},
    {L"ERF_SizeOut", ERF_SizeOut},
    {L"ERF_Rotateable", ERF_Rotateable},
    {L"ERF_StretchToEnd", ERF_StretchToEnd},
    {L"ERF_ShrinkToGround", ERF_ShrinkToGround},
    {L"ERF_ColorFadeRed", ERF_ColorFadeRed},
    {L"ERF_ColorFadeGreen", ERF_ColorFadeGreen},
    {L"ERF_ColorFadeBlue", ERF_ColorFadeBlue},
    {L"ERF_AdditiveBlend", ERF_AdditiveBlend},
    {L"ERF_RandomPatchOrder", ERF_RandomPatchOrder},
    {L"ERF_AlignToSpeed", ERF_AlignToSpeed},
    {L"ERF_PhysicsControlled", ERF_PhysicsControlled},
};

// Tells a missing argument from one that holds 0, so that life, density and layer keep their
// earlier value when the graph does not give them.
bool HasArgument(GraphNode* lpNode, const wchar_t* lpName) { return lpNode->GetDataByName(lpName, 0) != nullptr; }

// A float argument; missing, of another type or not finite reads 0.
float Float(GraphNode* lpNode, const wchar_t* lpName)
{
    float f = ScanNodeArgument_Float(lpNode, lpName, 0);
    return std::isfinite(f) ? f : 0.0f;
}

int Int(GraphNode* lpNode, const wchar_t* lpName) { return ScanNodeArgument_Int(lpNode, lpName, 0); }

unsigned long Flags(GraphNode* lpNode, const SFlagArgument* lpTable, size_t dwCount)
{
    unsigned long dwFlags = 0;
    for (size_t i = 0; i < dwCount; ++i)
        if (ScanNodeArgument_Bool(lpNode, lpTable[i].lpName, 0))
            dwFlags |= lpTable[i].dwBit;
    return dwFlags;
}

// The target index of a node's link slot when the slot exists, is
// connected, and its target is a node named lpName; else EmptyLink.
unsigned long LinkedNode(TGraph<CSys_DataNode>* lpGraph, GraphNode* lpNode, unsigned long dwSlot,
                         const wchar_t* lpName)
{
    unsigned long dwTarget, dwSubLink;
    if (lpNode->GetLink(dwSlot, &dwTarget, &dwSubLink) != Res_Ok)
        return CoreGraph::EmptyLink;
    if (dwTarget == CoreGraph::EmptyLink || dwSubLink == CoreGraph::EmptyLink)
        return CoreGraph::EmptyLink;
    GraphNode* lpTarget = lpGraph->GetNode(dwTarget);
    if (!lpTarget || std::wcscmp(lpTarget->GetName()->Get(), lpName) != 0)
        return CoreGraph::EmptyLink;
    return dwTarget;
}

GraphNode* LinkedNodePtr(TGraph<CSys_DataNode>* lpGraph, GraphNode* lpNode, unsigned long dwSlot,
                         const wchar_t* lpName)
{
    unsigned long dwTarget = LinkedNode(lpGraph, lpNode, dwSlot, lpName);
    return dwTarget == CoreGraph::EmptyLink ? nullptr : lpGraph->GetNode(dwTarget);
}

// Stores the lower bound and a spread that is never negative: min 2 and max 5 give 2 and 3, while
// min 5 and max 2 give 5 and 0.
void ReadRange(GraphNode* lpNode, float& fBase, float& fAdditional)
{
    float fMin = Float(lpNode, L"min"), fMax = Float(lpNode, L"max");
    fBase = fMin;
    fAdditional = (fMax > fMin ? fMax : fMin) - fMin;
}

void ReadPhysics(TGraph<CSys_DataNode>* lpGraph, GraphNode* lpNode, LibraryEmitter* lpEmitter)
{
    lpEmitter->dwPhysicsFlags = Flags(lpNode, kPhysicsArguments, sizeof(kPhysicsArguments) / sizeof(SFlagArgument));
    // An editor value of 60 becomes 1 here; turbulence and point gravity values are taken
    // unscaled.
    lpEmitter->kGravity = CMath_Vector3(0.0f, Float(lpNode, L"gravity_strength") * PerTick, 0.0f);
    lpEmitter->kSpeed = CMath_Vector3(Float(lpNode, L"speed_x") * PerTick, Float(lpNode, L"speed_y") * PerTick,
                                      Float(lpNode, L"speed_z") * PerTick);
    lpEmitter->fTurbulenceStrength = Float(lpNode, L"turbulence_strength");
    lpEmitter->kTurbulenceScale =
        CMath_Vector3(Float(lpNode, L"turb_scale_x"), Float(lpNode, L"turb_scale_y"), Float(lpNode, L"turb_scale_z"));
    GraphNode* lpMore = LinkedNodePtr(lpGraph, lpNode, 0, L"Additional Physics");
    if (!lpMore)
        return;
    // Slot k fills entry k without closing gaps: links in slots 0 and 2 give a count of 2 and fill
    // entries 0 and 2. The count rises from its present value, so this should run once per Reset.
    for (unsigned long k = 0; k < CEffects_System::NumPointGravities; ++k)
    {
        GraphNode* lpPoint = LinkedNodePtr(lpGraph, lpMore, k, L"Point Gravity");
        if (!lpPoint)
            continue;
        ++lpEmitter->dwNumPointGravities;
        CEffects_System::CEffects_PointGravity& kPoint = lpEmitter->kPointGravity[k];
        kPoint.fStrength = Float(lpPoint, L"strength");
        kPoint.kPosition =
            CMath_Vector3(Float(lpPoint, L"position_x"), Float(lpPoint, L"position_y"), Float(lpPoint, L"position_z"));
    }
}

void ReadParticle(GraphNode* lpNode, LibraryEmitter* lpEmitter)
{
    lpEmitter->fParticleWidth = Float(lpNode, L"width");
    lpEmitter->fParticleHeight = Float(lpNode, L"height");
    lpEmitter->fParticleWeight = Float(lpNode, L"weight");
    float fOpacity = Float(lpNode, L"opacity");
    // Held between 0 and 1, so 1.5 is stored as 1; the other particle values are not limited.
    lpEmitter->fParticleOpacity = !(fOpacity >= 0.0f) ? 0.0f : (fOpacity > 1.0f ? 1.0f : fOpacity);
    lpEmitter->fSpawnTime = Float(lpNode, L"spawntime");
}

void ReadEmitterMotions(TGraph<CSys_DataNode>* lpGraph, GraphNode* lpNode, LibraryEmitter* lpEmitter)
{
    // Clearing first gives motion 0 to a slot without a node, whose time and radius are left
    // untouched. Emitter motions start at slot 3 of the emitter node; the particle motion in slot
    // 6 fills entry 0 only.
    for (unsigned long i = 0; i < CEffects_System::NumMotionSlots; ++i)
        lpEmitter->dEmitterMotion[i] = 0;
    for (unsigned long i = 0; i < CEffects_System::NumMotionSlots; ++i)
    {
        GraphNode* lpMotion = LinkedNodePtr(lpGraph, lpNode, 3 + i, L"Emitter Motion");
        if (!lpMotion)
            continue;
        lpEmitter->dEmitterMotion[i] = Int(lpMotion, L"motion");
        lpEmitter->fEmitterMotionTime[i] = Float(lpMotion, L"time");
        lpEmitter->fEmitterMotionRadius[i] = Float(lpMotion, L"radius");
    }
    for (unsigned long i = 0; i < CEffects_System::NumMotionSlots; ++i)
        lpEmitter->dParticleMotion[i] = 0;
    GraphNode* lpMotion = LinkedNodePtr(lpGraph, lpNode, 6, L"Particle Motion");
    if (lpMotion)
    {
        lpEmitter->dParticleMotion[0] = Int(lpMotion, L"motion");
        lpEmitter->fParticleMotionTime[0] = Float(lpMotion, L"time");
        lpEmitter->fParticleMotionRadius[0] = Float(lpMotion, L"radius");
    }
}

const wchar_t* SourceName(LibraryEffect* lpEffect)
{
    return lpEffect->GetName()[0] ? lpEffect->GetName() : L"(memory)";
}
} // namespace

// A null graph or one without an Effect node returns an error before any member changes, so the
// effect stays as it was. Past that point the old emitters are dropped and the result is Res_Ok,
// even if no emitter is linked.
Result LibraryEffect::CreateFromMemory(TGraph<CSys_DataNode>* lpGraph)
{
    if (!lpGraph)
        return Res_Error;
    unsigned long dwEffect = lpGraph->GetFirstNamedNode(L"Effect");
    GraphNode* lpNode = dwEffect == CoreGraph::EmptyLink ? nullptr : lpGraph->GetNode(dwEffect);
    if (!lpNode)
        return Res_Error;
    if (HasArgument(lpNode, L"life"))
        fLife = Float(lpNode, L"life");
    dwFlags = 0;
    kEmitters.DeleteAll();
    for (unsigned long i = 0; i < lpNode->GetNumItems(); ++i)
    {
        unsigned long dwTarget = LinkedNode(lpGraph, lpNode, i, L"Emitter");
        if (dwTarget == CoreGraph::EmptyLink)
            continue;
        CEffects_LibraryEmitter* lpEmitter = kEmitters.Add();
        if (lpEmitter)
            ReadEmitterNode(lpGraph, dwTarget, lpEmitter);
    }
    return Res_Ok;
}

// The slot numbers below are part of the graph format, so changing one would misread saved graphs.
// dwNode must be the index of an existing node, as LinkedNode returns it, since the pointer is not
// checked.
Result LibraryEffect::ReadEmitterNode(TGraph<CSys_DataNode>* lpGraph, unsigned long dwNode,
                                      CEffects_LibraryEmitter* lpEmitter)
{
    GraphNode* lpNode = lpGraph->GetNode(dwNode);
    // Must come first: the reads below set only what the graph supplies, and a later reset would
    // wipe them.
    lpEmitter->Reset();
    if (!lpEmitter->SetName(ScanNodeArgument_String(lpNode, L"name", 0)))
        FileReport(Log_Error, L"Core::CEffects_LibraryEffect: emitter name cut to %d characters in '%s'",
                   NameLength - 1, SourceName(this));
    lpEmitter->dCriticalType = Int(lpNode, L"critical_type");
    lpEmitter->dCriticalFunction = Int(lpNode, L"critical_function");
    lpEmitter->dCriticalSpawnNumber = Int(lpNode, L"critical_number");
    lpEmitter->fCriticalTime = Float(lpNode, L"critical_time");
    lpEmitter->dCriticalBurstNum = Int(lpNode, L"critical_burst_num");
    if (HasArgument(lpNode, L"density"))
    {
        int d = Int(lpNode, L"density");
        // Limited while still signed: -5 becomes 1, whereas cast directly it would turn into a
        // huge unsigned number.
        lpEmitter->dwDensity = static_cast<unsigned long>(d < 1 ? 1 : (d > static_cast<int>(MaxDensity) ? static_cast<int>(MaxDensity) : d));
    }
    if (HasArgument(lpNode, L"layer"))
    {
        int d = Int(lpNode, L"layer");
        // Any value other than 0 selects layer 1, negative ones included.
        lpEmitter->dwLayer = d == 0 ? 0 : 1;
    }
    if (GraphNode* lpPhysics = LinkedNodePtr(lpGraph, lpNode, 1, L"Physics"))
        ReadPhysics(lpGraph, lpPhysics, lpEmitter);
    // Assigns the flags outright, so it has to run before ReadPatches, whose ERF_PatchLoop bit it
    // would otherwise erase.
    if (GraphNode* lpRendering = LinkedNodePtr(lpGraph, lpNode, 2, L"Rendering"))
        lpEmitter->dwRenderFlags = Flags(lpRendering, kRenderArguments, sizeof(kRenderArguments) / sizeof(SFlagArgument));
    ReadEmitterMotions(lpGraph, lpNode, lpEmitter);
    if (GraphNode* lpRange = LinkedNodePtr(lpGraph, lpNode, 7, L"Range"))
        ReadRange(lpRange, lpEmitter->fLife, lpEmitter->fLifeAdditional);
    if (GraphNode* lpRange = LinkedNodePtr(lpGraph, lpNode, 8, L"Range"))
        ReadRange(lpRange, lpEmitter->fSize, lpEmitter->fSizeAdditional);
    if (GraphNode* lpRange = LinkedNodePtr(lpGraph, lpNode, 9, L"Range"))
        ReadRange(lpRange, lpEmitter->fRotation, lpEmitter->fRotationAdditional);
    unsigned long dwPatches = LinkedNode(lpGraph, lpNode, 10, L"Patches");
    if (dwPatches != CoreGraph::EmptyLink)
        ReadPatches(lpGraph, dwPatches, lpEmitter);
    if (GraphNode* lpParticle = LinkedNodePtr(lpGraph, lpNode, 11, L"Particle"))
        ReadParticle(lpParticle, lpEmitter);
    // Written on every read; no argument of the graph chooses the type.
    lpEmitter->dwParticleType = 0;
    return Res_Ok;
}

// Every "Patch" chain hanging off the Patches node: a chain starts a new
// list with its first node (when that node has a "patch"), later nodes
// continue the emitter's newest list, and a "Patch Loop" at the end makes
// the animation repeat. A chain that comes back to a node it already read
// ends there.
void LibraryEffect::ReadPatches(TGraph<CSys_DataNode>* lpGraph, unsigned long dwNode, CEffects_LibraryEmitter* lpEmitter)
{
    GraphNode* lpPatches = lpGraph->GetNode(dwNode);
    // One byte per graph node, indexed by node number, marks what the current chain has visited.
    // If it cannot be allocated, the emitter gets no patches.
    TArray<unsigned char> kSeen;
    if (kSeen.CreateMultiple(lpGraph->GetNumItems()) != Res_Ok)
        return;
    for (unsigned long i = 0; i < lpPatches->GetNumItems(); ++i)
    {
        unsigned long dwPatch = LinkedNode(lpGraph, lpPatches, i, L"Patch");
        if (dwPatch == CoreGraph::EmptyLink)
            continue;
        // Cleared for each chain, so two chains may share nodes; only a return within one chain
        // ends it early.
        std::memset(kSeen.GetData(), 0, kSeen.GetNumItems());
        for (int bFirst = 1; dwPatch != CoreGraph::EmptyLink; bFirst = 0)
        {
            // Without this test a chain linked back on itself would never end. Patches read before
            // the return stay in the list.
            if (*kSeen[dwPatch])
            {
                FileReport(Log_Error, L"Core::CEffects_LibraryEffect: a patch chain in '%s' returns to a node it read",
                           SourceName(this));
                break;
            }
            *kSeen[dwPatch] = 1;
            GraphNode* lpNode = lpGraph->GetNode(dwPatch);
            if (HasArgument(lpNode, L"patch"))
            {
                // A first node without a patch argument uses up bFirst, so the next patch joins
                // the newest existing list: after a chain of 3 and 4, a chain of an empty node and
                // then 5 makes that list 3, 4, 5.
                CEffects_LibraryEmitter::SPatchList* lpList = lpEmitter->kPatchLists.GetLast();
                if (bFirst || !lpList)
                    lpList = lpEmitter->kPatchLists.Add();
                CEffects_LibraryEmitter::SPatch* lpEntry = lpList ? lpList->Add() : nullptr;
                if (lpEntry)
                    *lpEntry = {Int(lpNode, L"patch"), Float(lpNode, L"life")};
            }
            // Slot 0 leads either to the next patch or to a loop node, so a loop node also ends
            // the walk. The flag belongs to the emitter, so one looping chain sets it for all its
            // lists.
            if (LinkedNode(lpGraph, lpNode, 0, L"Patch Loop") != CoreGraph::EmptyLink)
                lpEmitter->dwRenderFlags |= ERF_PatchLoop;
            dwPatch = LinkedNode(lpGraph, lpNode, 0, L"Patch");
        }
    }
}
