// The effects system: its records (layers, game effects, game emitters,
// particles, flares), settings, report, layers and the game-effect calls.
// The tick lives in core_effects_simulation.cpp, the shapes in
// core_effects_shapes.cpp.
#include "core_effects_system.h"

#include "core_file_parser.h"
#include "core_file_report.h"
#include "core_file_saver.h"
#include "core_graphics_camera.h"
#include "core_system_log.h"

// Records of a running effects system and the calls that start, switch and end game effects. A
// game effect pairs a library effect with a chain of pooled game emitters, one per library emitter
// and in the same order, and sits in its layer's active or inactive list. Calls on a game effect
// mostly set flags, and the layer moves nodes between its lists later. Serial numbers grow
// whenever a pooled record is reused or given back, so a stored pointer can be checked against a
// stored serial. Rebuilding a definition has to be bracketed by DetachDefinition and
// ReattachDefinition, because particles and effects refer to its emitters.
typedef CEffects_System::CEffects_Layer Layer;
typedef CEffects_System::CEffects_GameEffect GameEffect;
typedef CEffects_System::CEffects_GameEmitter GameEmitter;
typedef CEffects_System::CEffects_Particle Particle;

// ---------------------------------------------------------------------------
// Records
// ---------------------------------------------------------------------------
Particle::CEffects_Particle()
    : fInverseLife(0.0f), fSpare0(0.0f), fSpare1(1.0f), kLocalOffset(0.0f, 0.0f, 0.0f), fTurbulenceStrength(0.0f),
      kTurbulenceScale(0.0f, 0.0f, 0.0f), lpLibraryEmitter(nullptr), qwSerial(1)
{
    // Reset leaves out the fields set in the initializer list, so both are needed for a fully
    // defined record. The serial goes from 1 to 2 here.
    Reset();
}

// Callers that reuse a pooled particle must set the inverse life, local offset, turbulence values
// and library emitter themselves, since the previous user's values survive this call.
Result Particle::Reset()
{
    fRemainingLife = 0.0f;
    fAge = 0.0f;
    fSize = 2.0f;
    fSizeAddition = 0.0f;
    fWidthFactor = 1.0f;
    fHeightFactor = 1.0f;
    fRotationSpeed = 1.0f;
    fRotationAngle = 0.0f;
    fOpacity = 1.0f;
    dwRenderFlags = 0;
    dwAtlasCell = 0;
    kProjected = CMath_Vector3(0.0f, 0.0f, 0.0f);
    kVelocity = CMath_Vector3(0.0f, 0.0f, 0.0f);
    kPosition = CMath_Vector3(0.0f, 0.0f, 0.0f);
    kColor = CMath_Color(1.0f, 1.0f, 1.0f, 1.0f);
    lpCamera = nullptr;
    dwPhysicsFlags = 0;
    fDamping = 0.0f;
    kGravity = CMath_Vector3(0.0f, 0.0f, 0.0f);
    lpOwner = nullptr;
    lpGameEmitter = nullptr;
    // Serials of effects and game emitters start at 1 and are only incremented, so 0 stands for no
    // owner and matches none of them.
    qwOwnerSerial = 0;
    qwGameEmitterSerial = 0;
    dwPatchList = NoPatch;
    dwPatchFrame = NoPatch;
    // The particle's own serial is raised rather than cleared, which makes a serial noted before
    // the reuse differ from the current one.
    ++qwSerial;
    return Res_Ok;
}

GameEmitter::CEffects_GameEmitter()
    : fSpawnTimer(0.0f), dwSpawnCounter(0), fCriticalTimer(0.0f), kWorldPosition(0.0f, 0.0f, 0.0f),
      kLocalOffset(0.0f, 0.0f, 0.0f), kScreenPosition(0.0f, 0.0f, 0.0f), qwSerial(1)
{
}

Result GameEmitter::Reset()
{
    fSpawnTimer = 0.0f;
    dwSpawnCounter = 0;
    fCriticalTimer = 0.0f;
    ++qwSerial;
    return Res_Ok;
}

GameEffect::CEffects_GameEffect()
    : dwFlags(0), bAlive(0), bActive(0), lpLayer(nullptr), lpPosition(nullptr), lpRight(nullptr), lpUp(nullptr),
      lpFront(nullptr), kPosition(0.0f, 0.0f, 0.0f), kRight(0.0f, 0.0f, 0.0f), kUp(0.0f, 0.0f, 0.0f),
      kFront(0.0f, 0.0f, 0.0f), dwTickCount(0), fAge(0.0f), fRemainingLife(0.0f), lpLibraryEffect(nullptr),
      lpEmitters(nullptr), qwSerial(1), fOpacity(1.0f)
{
}

// Restarts the clock of an effect but keeps its flags, remaining life, layer, emitters and frame
// pointers. Effect_Game_Add does the same steps inline and fills in the rest.
Result GameEffect::Reset()
{
    dwTickCount = 0;
    fAge = 0.0f;
    ++qwSerial;
    bAlive = 1;
    fOpacity = 1.0f;
    return Res_Ok;
}

Result GameEffect::Remove()
{
    ++qwSerial;
    return Res_Ok;
}

// Works on the record alone: the node stays in whatever layer list holds it, and its game emitters
// stay attached until ReturnEffect. The frame pointers are dropped because they may refer to the
// caller's vectors.
Result GameEffect::Kill()
{
    ++qwSerial;
    bAlive = 0;
    bActive = 0;
    lpPosition = lpRight = lpUp = lpFront = nullptr;
    return Res_Ok;
}

// Only redirects the pointers; the vectors keep their values, which are zero in a newly
// constructed effect, so the caller has to fill in position and axes. The pointers refer into this
// very object, so a member-wise copy of it would still point at the original's frame.
Result GameEffect::SetFree()
{
    lpPosition = &kPosition;
    lpRight = &kRight;
    lpUp = &kUp;
    lpFront = &kFront;
    return Res_Ok;
}

Result GameEffect::SetPosition(CMath_Vector3* lpPositionIn, CMath_Vector3* lpRightIn, CMath_Vector3* lpUpIn,
                               CMath_Vector3* lpFrontIn)
{
    lpPosition = lpPositionIn;
    lpRight = lpRightIn;
    lpUp = lpUpIn;
    lpFront = lpFrontIn;
    return Res_Ok;
}

Layer::CEffects_Layer()
    : lpActiveEffects(nullptr), lpInactiveEffects(nullptr), lpParticles(nullptr), dwNumParticles(0),
      dwNumActiveEffects(0), dwNumInactiveEffects(0), bActivationPending(0)
{
}

// Moves nodes by relinking, without allocation. With A, B and C inactive and only A and C flagged,
// the inactive list becomes B and the active list starts C, A, because each moved node goes to the
// front.
Result Layer::ActivateEffects()
{
    if (!bActivationPending)
        return Res_Ok;
    // lpLink is the address of the link that leads to the current node, so removing the first node
    // needs no special case.
    TNode<CEffects_GameEffect>** lpLink = &lpInactiveEffects;
    while (*lpLink)
    {
        TNode<CEffects_GameEffect>* lpNode = *lpLink;
        if (lpNode->bActive != 1)
        {
            lpLink = &lpNode->lpNext;
            continue;
        }
        *lpLink = lpNode->lpNext;
        // lpLink is not advanced after a removal, since the link it refers to already leads to the
        // next node to examine.
        --dwNumInactiveEffects;
        lpNode->lpNext = lpActiveEffects;
        lpActiveEffects = lpNode;
        ++dwNumActiveEffects;
    }
    // Cleared after the whole list has been scanned, so one pass serves every request made since
    // the last one.
    bActivationPending = 0;
    return Res_Ok;
}

Result Layer::DeActivateEffect(TNode<CEffects_GameEffect>* lpNode)
{
    // The node must be unlinked from the active list beforehand: the next statement overwrites
    // lpNext, which would cut off the rest of that list.
    if (!lpNode)
        return Res_Error;
    lpNode->lpNext = lpInactiveEffects;
    lpInactiveEffects = lpNode;
    ++dwNumInactiveEffects;
    // The count is unsigned, so taking 1 from 0 would wrap to a huge number.
    if (dwNumActiveEffects)
        --dwNumActiveEffects;
    return Res_Ok;
}

// ---------------------------------------------------------------------------
// Life cycle and settings
// ---------------------------------------------------------------------------
CEffects_System::CEffects_System()
    : fGlobalScale(1.0f), dwNumUsedEffects(0), fMinFadeRange(50.0f), fMaxFadeRange(60.0f),
      kFadeOrigin(0.0f, 0.0f, 0.0f), kAmbientColor(1.0f, 1.0f, 1.0f, 1.0f), lpRenderObjects{nullptr, nullptr, nullptr},
      dwRenderObjectsGeneration(0), dwNumRenderedParticles(0), fMinCullSize(200.0f), kReloadGuard(this)
{
    // Two layers exist from the start, at indexes 0 and 1. Index 0 is the one Effect_Game_Add
    // falls back to when it gets no layer.
    AddLayer();
    AddLayer();
    kEffectManager.lpReloadObserver = &kReloadGuard;
}

CEffects_System::~CEffects_System()
{
    // kReloadGuard is the last declared member and so is destroyed before kEffectManager. Clearing
    // the pointer first keeps the manager from holding an observer that is gone.
    kEffectManager.lpReloadObserver = nullptr;
    kResources.DeleteAll();
    kCameras.DeleteAll();
    kFlareManager.DeleteAll();
    // Particles and effects go back to their pools while layers, definitions and pools still
    // exist; the DeleteAll calls after the loop depend on that order.
    for (unsigned long i = 0; i < kLayers.GetNumItems(); ++i)
    {
        CEffects_Layer* lpLayer = kLayers[i];
        ReturnParticles(lpLayer);
        TNode<CEffects_GameEffect>* lpLists[2] = {lpLayer->lpActiveEffects, lpLayer->lpInactiveEffects};
        for (TNode<CEffects_GameEffect>* lpNode : lpLists)
            while (lpNode)
            {
                // The successor has to be read first, because ReturnEffect clears lpNext and hands
                // the node to the pool.
                TNode<CEffects_GameEffect>* lpNext = lpNode->lpNext;
                lpNode->lpNext = nullptr;
                ReturnEffect(lpNode);
                lpNode = lpNext;
            }
        lpLayer->lpActiveEffects = lpLayer->lpInactiveEffects = nullptr;
    }
    kLayers.DeleteAll();
    kEffectManager.DeleteAll();
    kGameEffectPool.DeleteAll();
    kGameEmitterPool.DeleteAll();
    kParticlePool.DeleteAll();
}

Result CEffects_System::Destroy()
{
    kResources.DeleteAll();
    // The loop variable is a reference to the array slot, so the assignment clears the member
    // itself and not a copy.
    for (CGraphics_PolygonRenderer::CRenderableObject*& lpObject : lpRenderObjects)
        lpObject = nullptr;
    return Res_Ok;
}

Result CEffects_System::Invalidate()
{
    for (unsigned long i = 0; i < kResources.GetNumItems(); ++i)
        kResources[i]->Invalidate();
    return Res_Ok;
}

Result CEffects_System::Restore()
{
    for (unsigned long i = 0; i < kResources.GetNumItems(); ++i)
        kResources[i]->Restore();
    return Res_Ok;
}

Result CEffects_System::Load(CFile_Parser*, CFile_IOCallback*) { return Res_Ok; }

Result CEffects_System::Save(CFile_Saver* lpSaver)
{
    if (!lpSaver)
        return Res_Error;
    lpSaver->StartBlock();
    lpSaver->EndBlock();
    return Res_Ok;
}

// Tells a missing effect and a failed rebuild apart from success in no way: both give Res_Ok.
// Running effects get fresh game emitters even when the graph left the definition unchanged, so
// their spawn timers start again from 0.
Result CEffects_System::CreateFromMemory(TGraph<CSys_DataNode>* lpGraph, CEffects_LibraryEffect* lpEffect)
{
    if (!lpEffect)
        return Res_Ok;
    // Must come before the rebuild, as particles are matched by the addresses of the old emitters.
    DetachDefinition(lpEffect);
    lpEffect->CreateFromMemory(lpGraph);
    ReattachDefinition(lpEffect);
    return Res_Ok;
}

Result CEffects_System::CreateFromFile(const wchar_t* lpPath, CFile_IOCallback* lpCallback)
{
    TGraph<CSys_DataNode> kGraph;
    if (lpPath)
        kGraph.LoadFromFile(lpPath, lpCallback);
    return Res_Ok;
}

Result CEffects_System::WriteInfo(const wchar_t* lpTitle, CFile_Saver* lpSaver, int dTable)
{
    if (!lpSaver)
        return Res_Ok;
    // The same flag decides the start and the end of the table, so the two calls stay paired.
    if (dTable)
        WriteHtmlTableStart(lpSaver, lpTitle, 0xEEEEEE, 95, 3, 1, 3);
    lpSaver->Write(6, L"Globals");
    lpSaver->Write(1, L"Global Scale: <font color=\"#%06x\"><strong>x%f.</strong></font>", 0xFF6000, fGlobalScale);
    if (dTable)
        WriteHtmlTableEnd(lpSaver, 1);
    return Res_Ok;
}

Result CEffects_System::SetGlobalScale(float fValue)
{
    fGlobalScale = fValue;
    return Res_Ok;
}

Result CEffects_System::SetMinFadeRange(float fValue)
{
    fMinFadeRange = fValue;
    return Res_Ok;
}

Result CEffects_System::SetMaxFadeRange(float fValue)
{
    fMaxFadeRange = fValue;
    return Res_Ok;
}

Result CEffects_System::SetFadeOrigin(const CMath_Vector3& kValue)
{
    kFadeOrigin = kValue;
    return Res_Ok;
}

Result CEffects_System::SetAmbientColor(const CMath_Color& kValue)
{
    kAmbientColor = kValue;
    return Res_Ok;
}

Result CEffects_System::SetMinCullSize(float fValue)
{
    fMinCullSize = fValue;
    return Res_Ok;
}

CGraphics_Camera* CEffects_System::AddCamera() { return kCameras.Add(); }

Result CEffects_System::RemoveCamera(unsigned long dwIndex) { return kCameras.Delete(dwIndex); }

// ---------------------------------------------------------------------------
// Layers and counts
// ---------------------------------------------------------------------------
CEffects_System::CEffects_Layer* CEffects_System::AddLayer() { return kLayers.Add(); }

// Counts by walking the lists, so the cost grows with the number of effects and the layers' own
// counters are not consulted. Effects added with a nonzero flag are in no list and are not counted
// here, though dwNumUsedEffects includes them.
unsigned long CEffects_System::GetNumActiveEffects() const
{
    unsigned long dwCount = 0;
    for (unsigned long i = 0; i < kLayers.GetNumItems(); ++i)
        for (TNode<CEffects_GameEffect>* lpNode = kLayers[i]->lpActiveEffects; lpNode; lpNode = lpNode->lpNext)
            ++dwCount;
    return dwCount;
}

unsigned long CEffects_System::GetNumInactiveEffects() const
{
    unsigned long dwCount = 0;
    for (unsigned long i = 0; i < kLayers.GetNumItems(); ++i)
        for (TNode<CEffects_GameEffect>* lpNode = kLayers[i]->lpInactiveEffects; lpNode; lpNode = lpNode->lpNext)
            ++dwCount;
    return dwCount;
}

// Relies on dwNumParticles, so code that links or unlinks particles has to keep that counter
// exact.
unsigned long CEffects_System::GetNumActiveParticles() const
{
    unsigned long dwCount = 0;
    for (unsigned long i = 0; i < kLayers.GetNumItems(); ++i)
        dwCount += kLayers[i]->dwNumParticles;
    return dwCount;
}

// ---------------------------------------------------------------------------
// Game effects
// ---------------------------------------------------------------------------
CEffects_System::GameEmitterNode* CEffects_System::TakeGameEmitters(CEffects_LibraryEffect* lpEffect, int* lpOk)
{
    *lpOk = 1;
    // An effect without emitters also gives null, with *lpOk at 1, so callers must test *lpOk and
    // not the pointer.
    GameEmitterNode* lpFirst = nullptr;
    // Appending through the tail link keeps the library's order: the n-th game emitter belongs to
    // the n-th library emitter.
    GameEmitterNode** lpTail = &lpFirst;
    for (unsigned long i = 0; i < lpEffect->GetNumEmitters(); ++i)
    {
        GameEmitterNode* lpNode = kGameEmitterPool.GetObjectW();
        if (!lpNode)
        {
            // All or nothing: if the third of three emitters cannot be had, the two already
            // chained go back together.
            if (lpFirst)
                kGameEmitterPool.AddObject(lpFirst);
            *lpOk = 0;
            return nullptr;
        }
        lpNode->Reset();
        // The chain must end at this node, because a failure in the next round passes it to the
        // pool from its head.
        lpNode->lpNext = nullptr;
        *lpTail = lpNode;
        lpTail = &lpNode->lpNext;
    }
    return lpFirst;
}

void CEffects_System::ReturnGameEmitters(CEffects_GameEffect* lpEffect)
{
    // Serials change before the nodes are handed over, while the chain still belongs to the
    // effect. A game emitter serial noted earlier then no longer matches.
    for (GameEmitterNode* lpNode = lpEffect->lpEmitters; lpNode; lpNode = lpNode->lpNext)
        ++lpNode->qwSerial;
    if (lpEffect->lpEmitters)
        kGameEmitterPool.AddObject(lpEffect->lpEmitters);
    lpEffect->lpEmitters = nullptr;
}

// The caller must have taken the node out of its layer list or saved its successor, since the link
// is cleared here. Clearing it also keeps the effects behind this one from going to the pool with
// it.
void CEffects_System::ReturnEffect(GameEffectNode* lpNode)
{
    lpNode->bAlive = 0;
    ReturnGameEmitters(lpNode);
    lpNode->lpNext = nullptr;
    kGameEffectPool.AddObject(lpNode);
    // Guards the unsigned count against wrapping below 0.
    if (dwNumUsedEffects)
        --dwNumUsedEffects;
}

Result CEffects_System::Effect_Game_Add(GameEffectNode** lpOut, CEffects_LibraryEffect* lpEffect,
                                        CEffects_Layer* lpLayer, unsigned long dwFlag)
{
    if (!lpEffect)
    {
        if (lpOut)
            *lpOut = nullptr;
        return Res_Error;
    }
    // A null layer falls back to layer 0; if that does not exist either, no node is taken and the
    // call fails.
    if (!lpLayer)
        lpLayer = GetLayer(0);
    GameEffectNode* lpNode = lpLayer ? kGameEffectPool.GetObjectW() : nullptr;
    if (!lpNode)
        return Res_Error;
    int bOk = 1;
    // Everything that can run out is obtained before the layer is touched, so a failure only has
    // to give the effect node back.
    GameEmitterNode* lpEmitters = TakeGameEmitters(lpEffect, &bOk);
    if (!bOk)
    {
        kGameEffectPool.AddObject(lpNode);
        return Res_Error;
    }
    lpNode->lpLibraryEffect = lpEffect;
    lpNode->lpEmitters = lpEmitters;
    lpNode->lpNext = nullptr;
    // Linking at the front means the newest effect is met first when the list is walked.
    if (dwFlag == 0)
    {
        lpNode->lpNext = lpLayer->lpActiveEffects;
        lpLayer->lpActiveEffects = lpNode;
        ++lpLayer->dwNumActiveEffects;
    }
    lpLayer->bActivationPending = 1;
    lpNode->dwTickCount = 0;
    lpNode->fAge = 0.0f;
    // Gives this use of the recycled node its own serial, so references noted during an earlier
    // use can be told apart.
    ++lpNode->qwSerial;
    lpNode->bAlive = 1;
    lpNode->fOpacity = 1.0f;
    ++dwNumUsedEffects;
    // Flags and life are copied, so later changes to the definition's values do not reach effects
    // already running; ReattachDefinition renews only their emitters.
    lpNode->dwFlags = lpEffect->dwFlags;
    lpNode->fRemainingLife = lpEffect->fLife;
    lpNode->lpLayer = lpLayer;
    lpNode->bActive = 1;
    if (lpOut)
        *lpOut = lpNode;
    return Res_Ok;
}

Result CEffects_System::Effect_Game_AddPrecached(GameEffectNode**, CEffects_LibraryEffect*, CEffects_Layer*,
                                                 unsigned long, float, float)
{
    return Res_Ok;
}

Result CEffects_System::PrecacheEffect(GameEffectNode* lpNode, float fDuration, float fStep)
{
    if (!lpNode)
        return Res_Error;
    // Written as a negated comparison so that a NaN step, for which every comparison is false, is
    // also replaced by 0.001.
    if (!(fStep >= 0.001f))
        fStep = 0.001f;
    // Bounded by the step count, so a huge duration cannot hang the caller.
    for (float fCovered = 0.0f; fCovered < fDuration && fCovered + fStep > fCovered; fCovered += fStep)
    {
        ++lpNode->dwTickCount;
        lpNode->fAge += fStep;
        MoveGameEffect(lpNode, fStep, lpNode->lpLayer, 1);
    }
    return Res_Ok;
}

Result CEffects_System::Effect_Game_Activate(GameEffectNode* lpNode)
{
    if (!lpNode)
        return Res_Error;
    // Only a request: ActivateEffects does the move, and it searches just the inactive list. An
    // effect that is in no list stays outside the lists.
    lpNode->bActive = 1;
    // Without this mark ActivateEffects returns before looking at the flag.
    if (lpNode->lpLayer)
        lpNode->lpLayer->bActivationPending = 1;
    return Res_Ok;
}

Result CEffects_System::Effect_Game_DeActivate(GameEffectNode* lpNode)
{
    if (!lpNode)
        return Res_Error;
    // The node stays linked in the active list for now, so code walking that list can still meet
    // an effect whose bActive is 0.
    lpNode->bActive = 0;
    return Res_Ok;
}

Result CEffects_System::Effect_Game_SetFree(GameEffectNode* lpNode)
{
    // A null node is accepted and reported as success, unlike in the activate and deactivate
    // calls.
    if (lpNode)
        lpNode->SetFree();
    return Res_Ok;
}

// Compares addresses only and never reads through lpNode. It walks both lists of each layer, so a
// miss costs a pass over all listed effects.
int CEffects_System::IsListed(GameEffectNode* lpNode) const
{
    for (unsigned long i = 0; i < kLayers.GetNumItems(); ++i)
    {
        const CEffects_Layer* lpLayer = kLayers[i];
        for (GameEffectNode* p = lpLayer->lpActiveEffects; p; p = p->lpNext)
            if (p == lpNode)
                return 1;
        for (GameEffectNode* p = lpLayer->lpInactiveEffects; p; p = p->lpNext)
            if (p == lpNode)
                return 1;
    }
    return 0;
}

Result CEffects_System::RemoveEffect(GameEffectNode* lpNode)
{
    if (!lpNode)
        return Res_Error;
    if (IsListed(lpNode))
    {
        // It would sit in the pool and in the list at once.
        FileReport(Log_Error, L"Core::CEffects_System: RemoveEffect refused for an effect in a layer list");
        return Res_Error;
    }
    // From here on the pool may hand the node out again, so the caller must drop its pointer.
    ReturnEffect(lpNode);
    return Res_Ok;
}

// ---------------------------------------------------------------------------
// Reloading a definition in use
// ---------------------------------------------------------------------------
void CEffects_System::DetachDefinition(CEffects_LibraryEffect* lpEffect)
{
    // Must run while lpEffect still holds its old emitters, because the match is by address.
    // Particles are not removed: they live on without a library emitter and so never point at a
    // deleted one.
    for (unsigned long i = 0; i < kLayers.GetNumItems(); ++i)
        for (ParticleNode* p = kLayers[i]->lpParticles; p; p = p->lpNext)
        {
            if (!p->lpLibraryEmitter)
                continue;
            for (unsigned long e = 0; e < lpEffect->GetNumEmitters(); ++e)
                if (p->lpLibraryEmitter == lpEffect->kEmitters[e])
                {
                    p->lpLibraryEmitter = nullptr;
                    // The patch indexes refer to the old emitter's patch lists and mean nothing
                    // without it.
                    p->dwPatchList = NoPatch;
                    p->dwPatchFrame = NoPatch;
                    break;
                }
        }
}

// Must run after the rebuild, since the new emitter list decides how many game emitters are taken.
// An effect whose definition grew from two emitters to three gives back two and receives three,
// with timers and counters at 0; its age and remaining life carry on.
void CEffects_System::ReattachDefinition(CEffects_LibraryEffect* lpEffect)
{
    for (unsigned long i = 0; i < kLayers.GetNumItems(); ++i)
    {
        GameEffectNode* lpLists[2] = {kLayers[i]->lpActiveEffects, kLayers[i]->lpInactiveEffects};
        // lpNode is a copy of the list head, so advancing it leaves the layer's lists as they are.
        for (GameEffectNode* lpNode : lpLists)
            for (; lpNode; lpNode = lpNode->lpNext)
            {
                if (lpNode->lpLibraryEffect != lpEffect)
                    continue;
                // Giving the old chain back first makes its nodes available to the request that
                // follows.
                ReturnGameEmitters(lpNode);
                int bOk = 1;
                lpNode->lpEmitters = TakeGameEmitters(lpEffect, &bOk);
            }
    }
}
