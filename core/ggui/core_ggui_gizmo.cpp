// The gizmo simulation and drawing, the counted handles and the system that
// pools the gizmos. The graph reader is in core_ggui_gizmofile.cpp.
#include "core_ggui_gizmo.h"

#include "core_ggui_window.h"
#include "core_graphics_spriterenderer.h"
#include "core_graphics_system.h"
#include "core_graphics_texture.h"
#include "core_system_datanode.h"
#include "core_system_log.h"
#include "core_templates_graph.h"

#include <cmath>

CG_Gizmo::CG_Gizmo() : dwReferenceCount(0), lpParentWindow(nullptr), dwSerial(0), dwStaleReferences(0), bOrphaned(0)
{
    // Reset takes the item count back to 0, so a new gizmo starts with empty lists but with their
    // storage already reserved.
    if (kNodes.CreateMultiple(ReservedNodes) == Res_Ok)
        kNodes.Reset();
    if (kConstraints.CreateMultiple(ReservedConstraints) == Res_Ok)
        kConstraints.Reset();
}

CG_Gizmo::~CG_Gizmo() {}

// Only the lists are emptied. The parent window, the serial and both reference counters stay, so
// whoever reuses the gizmo must deal with those separately.
Result CG_Gizmo::Destroy()
{
    kNodes.Reset();
    kConstraints.Reset();
    return Res_Ok;
}

Result CG_Gizmo::AddOffsetToStaticNodes(float x, float y)
{
    for (unsigned long i = 0; i < kNodes.GetNumItems(); ++i)
    {
        SNode* lpNode = kNodes[i];
        if (lpNode->dwFlags & Flag_Static)
        {
            // A static node's base lives in kPrevious, so the shift becomes visible at the next
            // MoveTime, when PlaceStatic derives kPosition from it. For a moving node the same
            // field carries its velocity, which is why those are skipped.
            lpNode->kPrevious.x += x;
            lpNode->kPrevious.y += y;
        }
    }
    return Res_Ok;
}

// [SECTION] Simulation

void CG_Gizmo::PlaceStatic(SNode* lpNode, CMath_Vector2 kOrigin, CMath_Vector2 kScreen) const
{
    // Reads the base from kPrevious and writes only kPosition, so repeating this every step does
    // not add the offsets up.
    const unsigned long dwFlags = lpNode->dwFlags;
    float x = lpNode->kPrevious.x, y = lpNode->kPrevious.y;
    float fWidth = kScreen.x, fHeight = kScreen.y;
    int bAligned = 1;
    if (dwFlags & Flag_RelativeToParent)
    {
        x += kOrigin.x;
        y += kOrigin.y;
        // A parent-relative node without a window gets no alignment, as there is no size to align
        // against; it stays at origin plus base.
        bAligned = lpParentWindow != nullptr;
        if (lpParentWindow)
        {
            fWidth = lpParentWindow->GetWidth();
            fHeight = lpParentWindow->GetHeight();
        }
    }
    if (bAligned)
    {
        // With base x 10, a parent at 200 and width 301, centring gives 10 + 200 + 150 = 360; the
        // floor keeps the half width whole. Left and top need no branch because they add nothing.
        if (dwFlags & Flag_AlignCenterX)
            x += std::floor(fWidth * 0.5f);
        if (dwFlags & Flag_AlignRight)
            x += fWidth;
        if (dwFlags & Flag_AlignCenterY)
            y += std::floor(fHeight * 0.5f);
        if (dwFlags & Flag_AlignBottom)
            y += fHeight;
    }
    lpNode->kPosition.x = x;
    lpNode->kPosition.y = y;
}

void CG_Gizmo::SolveConstraints(CMath_Vector2 kScreen)
{
    SNode* lpNodes = kNodes.GetData();
    const SConstraint* lpConstraints = kConstraints.GetData();
    const unsigned long dwNodes = kNodes.GetNumItems(), dwConstraints = kConstraints.GetNumItems();
    int bCollides = 0;
    // Looks for one movable node that collides, so that gizmos without any skip the clamping loop
    // in every pass.
    for (unsigned long i = 0; i < dwNodes && !bCollides; ++i)
        bCollides = (lpNodes[i].dwFlags & (Flag_Static | Flag_CollideScreen)) == Flag_CollideScreen;
    // Correcting one constraint disturbs its neighbours, so the whole list is relaxed repeatedly
    // and the lengths settle towards their rest distances instead of being solved exactly.
    for (unsigned long dwPass = 0; dwPass < ConstraintPasses; ++dwPass)
    {
        for (unsigned long i = 0; i < dwConstraints; ++i)
        {
            const SConstraint& kC = lpConstraints[i];
            SNode& kA = lpNodes[kC.dwFirst];
            SNode& kB = lpNodes[kC.dwSecond];
            const float dx = kB.kPosition.x - kA.kPosition.x, dy = kB.kPosition.y - kA.kPosition.y;
            const float fLength = std::sqrt(dx * dx + dy * dy);
            // Coinciding nodes give no direction to push in and would divide by zero. Written as a
            // negation, the test also skips a NaN length.
            if (!(fLength > 0.0001f))
                continue;
            // Each end takes half of the error. At length 10 and rest 6, k is 0.2 and both ends
            // move 2, leaving 6. If one end is static only the other moves, so the error halves
            // per pass: 4, 2, 1. A length below rest makes k negative and pushes the ends apart.
            const float k = (fLength - kC.fRestDistance) / fLength * 0.5f;
            if (!(kA.dwFlags & Flag_Static))
            {
                kA.kPosition.x += dx * k;
                kA.kPosition.y += dy * k;
            }
            if (!(kB.dwFlags & Flag_Static))
            {
                kB.kPosition.x -= dx * k;
                kB.kPosition.y -= dy * k;
            }
        }
        for (unsigned long i = 0; i < dwNodes && bCollides; ++i)
        {
            SNode& kN = lpNodes[i];
            if ((kN.dwFlags & (Flag_Static | Flag_CollideScreen)) != Flag_CollideScreen)
                continue;
            // Clamping inside the pass lets the next pass pull the neighbours towards the clamped
            // position. As it also comes last, screen bounds win over rest distances.
            kN.kPosition.x = Clamp(kN.kPosition.x, 0.0f, kScreen.x);
            kN.kPosition.y = Clamp(kN.kPosition.y, 0.0f, kScreen.y);
        }
    }
}

Result CG_Gizmo::MoveTime(float fStep, CMath_Vector2 kGravity, CMath_Vector2 kOrigin, CMath_Vector2 kScreen)
{
    const unsigned long dwNodes = kNodes.GetNumItems();
    // Without constraints even static nodes are not placed and keep the position they were given.
    if (!dwNodes || !kConstraints.GetNumItems())
        return Res_Ok;
    const float fT2 = fStep * fStep;
    SNode* lpNodes = kNodes.GetData();
    for (unsigned long i = 0; i < dwNodes; ++i)
    {
        SNode& kN = lpNodes[i];
        if (kN.dwFlags & Flag_Static)
        {
            // Static nodes are placed before the constraints are solved, so the rope follows its
            // anchor's position of this step.
            PlaceStatic(&kN, kOrigin, kScreen);
            continue;
        }
        kN.kAcceleration.x = kGravity.x;
        // Mass is added to the acceleration as it stands and does not scale gravity: a mass of 500
        // with a step of 0.1 adds 500 * 0.01 = 5 pixels downward.
        kN.kAcceleration.y = kGravity.y + kN.fMass;
        const float x = kN.kPosition.x, y = kN.kPosition.y;
        // The distance covered since the last step serves as velocity: at 100, coming from 98, the
        // node goes on to 102 before acceleration.
        kN.kPosition.x = x + (x - kN.kPrevious.x) + kN.kAcceleration.x * fT2;
        kN.kPosition.y = y + (y - kN.kPrevious.y) + kN.kAcceleration.y * fT2;
        // Stored before SolveConstraints runs, so the constraints' corrections become part of the
        // next step's velocity.
        kN.kPrevious.x = x;
        kN.kPrevious.y = y;
    }
    SolveConstraints(kScreen);
    return Res_Ok;
}

// [SECTION] Drawing

Result CG_Gizmo::Render(CGraphics_System* lpSystem, CGraphics_Texture* lpTexture, float fAlpha)
{
    CGraphics_SpriteRenderer* lpSprites = lpSystem ? lpSystem->GetSpriteRenderer() : nullptr;
    // The size test matters because the texel rectangles are divided by the texture's width and
    // height below.
    if (!kNodes.GetNumItems() || !lpSprites || !lpTexture || !lpTexture->GetWidth() || !lpTexture->GetHeight())
        return Res_Ok;
    const float fTW = static_cast<float>(lpTexture->GetWidth()), fTH = static_cast<float>(lpTexture->GetHeight());
    lpSprites->SetTexture(lpTexture->GetTexture(), 0);
    for (unsigned long i = 0; i < kConstraints.GetNumItems(); ++i)
    {
        const SConstraint* lpC = kConstraints[i];
        if (!(lpC->dwFlags & Flag_ConstraintIcon))
            continue;
        lpSprites->AddTexturedBeam(kNodes[lpC->dwFirst]->kPosition, kNodes[lpC->dwSecond]->kPosition,
                                   lpC->fStartWidth, lpC->fEndWidth, lpC->fIcon[0] / fTW, lpC->fIcon[1] / fTH,
                                   lpC->fIcon[2] / fTW, lpC->fIcon[3] / fTH, fAlpha * lpC->kColor.a, lpC->kColor, 0, 0);
    }
    for (unsigned long i = 0; i < kNodes.GetNumItems(); ++i)
    {
        const SNode* lpN = kNodes[i];
        if (!(lpN->dwFlags & Flag_NodeIcon))
            continue;
        // Centres the quad on the node and snaps it to whole pixels: position 100.7 with width 12
        // gives 94.7, drawn at 94.
        const float x = std::floor(lpN->kPosition.x - lpN->fIconSize[0] * 0.5f);
        const float y = std::floor(lpN->kPosition.y - lpN->fIconSize[1] * 0.5f);
        const int bFlipU = (lpN->dwFlags & Flag_FlipHorizontal) ? 1 : 0;
        const int bFlipV = (lpN->dwFlags & Flag_FlipVertical) ? 1 : 0;
        lpSprites->AddTexturedAlphaQuad(x, y, lpN->fIconSize[0], lpN->fIconSize[1], lpN->fIcon[0] / fTW,
                                        lpN->fIcon[1] / fTH, lpN->fIcon[2] / fTW, lpN->fIcon[3] / fTH,
                                        fAlpha * lpN->kColor.a, lpN->kColor, bFlipU, bFlipV);
    }
    return Res_Ok;
}

// [SECTION] Handles

CG_GizmoHandle::CG_GizmoHandle(const CG_GizmoHandle& kOther) : lpGizmo(nullptr), lpSystem(nullptr), dwSerial(0)
{
    // The members are set to null first because Take releases whatever the handle held. Passing
    // the other handle's serial, not the gizmo's current one, keeps a stale copy stale.
    Take(kOther.lpGizmo, kOther.lpSystem, kOther.dwSerial);
}

CG_GizmoHandle& CG_GizmoHandle::operator=(const CG_GizmoHandle& kOther)
{
    Take(kOther.lpGizmo, kOther.lpSystem, kOther.dwSerial);
    return *this;
}

Result CG_GizmoHandle::Attach(Node* lpNode, CG_GizmoSystem* lpOwner)
{
    return Take(lpNode, lpOwner, lpNode ? lpNode->dwSerial : 0);
}

// The new reference is taken before the old one is dropped, so that handing a
// handle its own gizmo never lets the count reach 0 in between.
Result CG_GizmoHandle::Take(Node* lpNode, CG_GizmoSystem* lpOwner, unsigned long dwNodeSerial)
{
    if (lpNode)
    {
        // A reference with an outdated serial is counted apart, so it cannot keep a reused gizmo
        // active but still delays the deletion of an orphan.
        if (dwNodeSerial == lpNode->dwSerial)
            ++lpNode->dwReferenceCount;
        else
            ++lpNode->dwStaleReferences;
    }
    // Destroy compares the handle's old serial to choose the counter to lower, so the members may
    // be overwritten only after it.
    Destroy();
    lpGizmo = lpNode;
    lpSystem = lpOwner;
    dwSerial = dwNodeSerial;
    return Res_Ok;
}

Result CG_GizmoHandle::Destroy()
{
    Node* lpNode = lpGizmo;
    if (!lpNode)
        return Res_Ok;
    lpGizmo = nullptr;
    // Matches the choice made in Take: Recycle has moved the references of older serials to the
    // stale counter, so a stale handle must be taken off there.
    if (dwSerial == lpNode->dwSerial)
    {
        if (lpNode->dwReferenceCount)
            --lpNode->dwReferenceCount;
    }
    else if (lpNode->dwStaleReferences)
        --lpNode->dwStaleReferences;
    // An orphan is no longer in a pool, so the handle that brings both counters to 0 has to delete
    // it.
    if (lpNode->bOrphaned && !lpNode->dwReferenceCount && !lpNode->dwStaleReferences)
    {
        CORE_TEMPLATES_UNTRACK(lpNode);
        delete lpNode;
    }
    return Res_Ok;
}

int CG_GizmoHandle::IsValid() const
{
    return lpGizmo && dwSerial == lpGizmo->dwSerial && !lpGizmo->bOrphaned ? 1 : 0;
}

// [SECTION] System

CG_GizmoSystem::CG_GizmoSystem() : lpActive(nullptr) {}

// Gizmos that handles still name are kept out of the pool's deletion: they
// become orphans, and their last handle deletes them.
CG_GizmoSystem::~CG_GizmoSystem()
{
    // Moves the active gizmos to the pool first, so the loop below meets them too, with their live
    // references already turned into stale ones.
    Destroy();
    Node* lpUnused = nullptr;
    while (kPool.GetNumFree() > 0)
    {
        Node* lpNode = kPool.GetObjectW();
        if (!lpNode)
            break;
        if (lpNode->dwReferenceCount || lpNode->dwStaleReferences)
        {
            lpNode->bOrphaned = 1;
            continue;
        }
        // Unused gizmos are collected on a separate list. Giving them back at once would keep
        // GetNumFree above 0 and the loop would not end.
        lpNode->lpNext = lpUnused;
        lpUnused = lpNode;
    }
    if (lpUnused)
        kPool.AddObject(lpUnused);
    kPool.DeleteAll();
}

Result CG_GizmoSystem::Create() { return Destroy(); }

Result CG_GizmoSystem::Recycle(Node* lpNode)
{
    // Must happen together with the serial change: 2 live and 1 stale reference at serial 5 become
    // 0 live and 3 stale at serial 6, which matches what the handles will release.
    lpNode->dwStaleReferences += lpNode->dwReferenceCount;
    lpNode->dwReferenceCount = 0;
    ++lpNode->dwSerial;
    lpNode->lpNext = nullptr;
    return kPool.AddObject(lpNode);
}

Result CG_GizmoSystem::Destroy()
{
    while (lpActive)
    {
        Node* lpNode = lpActive;
        // The next gizmo is taken before Recycle clears lpNext.
        lpActive = lpNode->lpNext;
        Recycle(lpNode);
    }
    return Res_Ok;
}

unsigned long CG_GizmoSystem::GetNumActive() const
{
    unsigned long dwCount = 0;
    for (const Node* lpNode = lpActive; lpNode; lpNode = lpNode->lpNext)
        ++dwCount;
    return dwCount;
}

Result CG_GizmoSystem::CreateResource(CG_GizmoHandle& kHandle, const wchar_t* lpPath, unsigned long)
{
    TGraph<CSys_DataNode> kGraph;
    if (!lpPath || kGraph.LoadFromFile(lpPath, nullptr) != Res_Ok)
    {
        if (Log)
            Log->Write(Log_Error, L"Gizmo: cannot read the gizmo file '%s'", lpPath ? lpPath : L"(null)");
        return Res_Error;
    }
    // The old gizmo, even with its count now at 0, stays in the active list until the next
    // MoveTime, so the pool cannot hand it out here.
    kHandle.Destroy();
    Node* lpNode = kPool.GetObjectW();
    if (!lpNode)
    {
        if (Log)
            Log->Write(Log_Error, L"Gizmo: no memory for the gizmo of '%s'", lpPath);
        return Res_Error;
    }
    // A recycled gizmo keeps its state until it is built again.
    lpNode->Destroy();
    lpNode->SetParentWindow(nullptr);
    // The stale counter is left alone, because handles from an earlier use may still be waiting to
    // release themselves. Attach has to follow this line or its reference would be wiped.
    lpNode->dwReferenceCount = 0;
    lpNode->lpNext = lpActive;
    lpActive = lpNode;
    kHandle.Attach(lpNode, this);
    lpNode->CreateFromMemory(&kGraph);
    return Res_Ok;
}

Result CG_GizmoSystem::MoveTime(float fStep, float fScreenWidth, float fScreenHeight)
{
    const CMath_Vector2 kScreen(fScreenWidth, fScreenHeight);
    // lpLink points at the link that leads to the current gizmo, so one can be taken out without
    // tracking its predecessor.
    Node** lpLink = &lpActive;
    while (*lpLink)
    {
        Node* lpNode = *lpLink;
        // Unlinking comes before Recycle, which clears lpNext. lpLink stays where it is and now
        // leads to the following gizmo.
        if (!lpNode->dwReferenceCount)
        {
            *lpLink = lpNode->lpNext;
            Recycle(lpNode);
            continue;
        }
        // Advanced before the window test, whose continue would otherwise visit the same gizmo
        // forever.
        lpLink = &lpNode->lpNext;
        CG_Window* lpParent = lpNode->GetParentWindow();
        // A skipped gizmo keeps both its current and previous positions, so it resumes later with
        // the swing it had.
        if (lpParent && !lpParent->IsActiveChain())
            continue;
        CMath_Vector2 kOrigin(lpParent ? lpParent->GetScreenX() : 0.0f, lpParent ? lpParent->GetScreenY() : 0.0f);
        // With gravity at zero, the downward pull comes from the node masses alone.
        lpNode->MoveTime(fStep, CMath_Vector2(0, 0), kOrigin, kScreen);
    }
    return Res_Ok;
}
