/*
 * Builds and runs a tree of entities, each holding one linked list per component kind, with nodes
 * drawn from the shared pools of its industry. Per update, UpdateAnimations samples the channels
 * that LinkAnimations bound and writes vsLocal; MoveTime then turns vsLocal into vsGlobal from the
 * parent downwards. Boxes, ray tests, lookups and Parse recurse over the same child lists. Remove
 * hands the lists back to the pools, which clears the subtree. Lists may be changed only while no
 * walk over them is running.
 */
#include "ulmex_entitymanager.h"

#include "core_file_parser.h"
#include "core_file_saver.h"

#include <cstring>
#include <cwchar>

typedef CEngine_EntityManager EM;

namespace
{
// Takes an item from a pool and pushes it at the front of an entity list.
template <class T>
TNode<T>* AddToList(EM::CEM_Industry* lpIndustry, TFactory<T> EM::CEM_Industry::*lpPool, TNode<T>*& lpList)
{
    if (!lpIndustry)
        return nullptr;
    TNode<T>* lpNode = (lpIndustry->*lpPool).GetObjectW();
    if (!lpNode)
        return nullptr;
    // The new node takes the old head as its next before the head is replaced; in the other order
    // it would point at itself and the rest of the list would be lost.
    lpNode->lpNext = lpList;
    lpList = lpNode;
    lpNode->lpIndustry = lpIndustry;
    return lpNode;
}

// The entity's own list first, then each child's subtree in child order.
template <class T> TNode<T>* FindByName(EM::CEM_Entity* lpEntity, TNode<T>* EM::CEM_Entity::*lpList, const wchar_t* lpName)
{
    for (TNode<T>* lpNode = lpEntity->*lpList; lpNode; lpNode = lpNode->lpNext)
        if (lpNode->HasName(lpName))
            return lpNode;
    // Passing the list as a member pointer lets each level search the same kind. With duplicate
    // names, a match deep under the first child wins over one directly in the second child.
    for (TNode<EM::CEM_Entity>* lpChild = lpEntity->lpEntities; lpChild; lpChild = lpChild->lpNext)
        if (TNode<T>* lpFound = FindByName(lpChild, lpList, lpName))
            return lpFound;
    return nullptr;
}

// Returns a whole list to its pool, which runs Remove on every item.
template <class T> void ReturnList(EM::CEM_Industry* lpIndustry, TFactory<T> EM::CEM_Industry::*lpPool, TNode<T>*& lpList)
{
    if (!lpList || !lpIndustry)
        return;
    (lpIndustry->*lpPool).AddObject(lpList);
    // The nodes belong to the pool now and can be handed out again, so the entity must not keep
    // pointing at them. Without an industry the early return leaves the list as it was.
    lpList = nullptr;
}

template <class T> void ParseList(TNode<T>* lpList, EM::ParseCallback lpCallback, void* lpUser)
{
    // The next link is read after the callback has returned, unlike in WalkList, so a callback
    // must leave the reported node linked where it is.
    for (TNode<T>* lpNode = lpList; lpNode; lpNode = lpNode->lpNext)
        lpNode->Parse(lpCallback, lpUser);
}

// The first node of each list, fetched at once before the lists are walked:
// an entity holds a few items of many kinds, so most lists are one node long
// and their first nodes would otherwise be missed one after another.
template <class T> void PrefetchHead(TNode<T>* lpList)
{
    if (lpList)
    {
        // Three addresses are fetched because the node's start, its placement and the end of that
        // placement can lie on different cache lines. A prefetch is only a hint and changes no
        // result.
        __builtin_prefetch(lpList);
        __builtin_prefetch(&lpList->vsGlobal);
        __builtin_prefetch(&lpList->vsGlobal.kFront);
    }
}

void PrefetchHeads(const EM::CEM_Entity* e)
{
    PrefetchHead(e->lpMeshes);
    PrefetchHead(e->lpSounds);
    PrefetchHead(e->lpLights);
    PrefetchHead(e->lpEffects);
    PrefetchHead(e->lpSpringSystems);
    PrefetchHead(e->lpFlares);
    PrefetchHead(e->lpAreas);
    PrefetchHead(e->lpPhysics);
    PrefetchHead(e->lpRays);
    PrefetchHead(e->lpProjectors);
    PrefetchHead(e->lpTrailCasters);
    PrefetchHead(e->lpEntities);
}

// Runs fVisit on every node of a list. The next node is read before the
// visit and its first line and placement are fetched ahead: pooled nodes lie
// apart in memory and the link sits behind the kind's own fields, so reading
// it only after the visit would stall every step on a cache miss.
template <class T, class F> void WalkList(TNode<T>* lpList, F&& fVisit)
{
    for (TNode<T>* lpNode = lpList; lpNode;)
    {
        // Because the next node is already chosen, a visit must not return or unlink the node that
        // follows its own.
        TNode<T>* lpNext = lpNode->lpNext;
        PrefetchHead(lpNext);
        fVisit(lpNode);
        lpNode = lpNext;
    }
}

template <class T> void MoveList(TNode<T>* lpList, float fStep, CMath_VectorSpace* lpGlobal)
{
    WalkList(lpList, [&](TNode<T>* lpNode) { lpNode->MoveTime(fStep, lpGlobal); });
}

template <class T> void LinkList(TNode<T>* lpList)
{
    for (TNode<T>* lpNode = lpList; lpNode; lpNode = lpNode->lpNext)
        lpNode->LinkAnimations();
}

template <class T> void UpdateList(TNode<T>* lpList, float fTime)
{
    WalkList(lpList, [&](TNode<T>* lpNode) { lpNode->UpdateAnimations(fTime); });
}
} // namespace

// ---------------------------------------------------------------------------
// The node base
// ---------------------------------------------------------------------------
EM::CEM_EntityNode::CEM_EntityNode()
    : lpIndustry(nullptr), lpUserData(nullptr), lpInstanceData(nullptr), bResetAnimation(1)
{
    vsLocal.Reset();
    vsGlobal.Reset();
    aabbBox = CMath_AABB(CMath_Vector3(0.0f, 0.0f, 0.0f), CMath_Vector3(0.0f, 0.0f, 0.0f));
    szName[0] = 0;
}

EM::CEM_EntityNode::~CEM_EntityNode() {}

Result EM::CEM_EntityNode::Remove()
{
    // szName, aabbBox, lpIndustry and bResetAnimation are not touched here, so code that reuses
    // the node has to set those it relies on.
    lpUserData = nullptr;
    lpInstanceData = nullptr;
    vsLocal.Reset();
    vsGlobal.Reset();
    hAnimationSet.Destroy();
    return Res_Ok;
}

Result EM::CEM_EntityNode::Load(CFile_Parser* lpParser, CFile_IOCallback*)
{
    if (!lpParser)
        return Res_Ok;
    wchar_t szLine[Parser_LineSize];
    // Lines are read and dropped until GetBlockLine stops returning Res_Ok, so a kind without a
    // loader of its own still consumes its block instead of leaving it to the next reader. A null
    // parser counts as success.
    while (lpParser->GetBlockLine(szLine) == Res_Ok)
    {
    }
    return Res_Ok;
}

Result EM::CEM_EntityNode::Save(CFile_Saver* lpSaver)
{
    // Writes an empty block, the counterpart of what Load skips. Unlike Load with a null parser, a
    // null saver is an error.
    if (!lpSaver || lpSaver->StartBlock() != Res_Ok)
        return Res_Error;
    lpSaver->EndBlock();
    return Res_Ok;
}

Result EM::CEM_EntityNode::SetName(const wchar_t* lpName)
{
    // The old name is cleared before the copy, so a null lpName leaves the node unnamed, and
    // lpName must not point at szName itself.
    szName[0] = 0;
    if (lpName)
    {
        wcsncpy(szName, lpName, NameLength - 1);
        // wcsncpy writes no terminator when the source fills the whole count. Longer names are cut
        // to NameLength - 1 characters, and a later HasName with the uncut name does not match.
        szName[NameLength - 1] = 0;
    }
    return Res_Ok;
}

int EM::CEM_EntityNode::HasName(const wchar_t* lpName) const
{
    // An empty szName marks an unnamed node; testing it first keeps such nodes from matching even
    // an empty lpName.
    return szName[0] && lpName && wcscmp(szName, lpName) == 0;
}

void EM::CEM_EntityNode::PlaceUnder(const CMath_VectorSpace* lpOwner)
{
    if (!lpOwner)
    {
        vsGlobal = vsLocal;
        return;
    }
    // The owner's vsGlobal must already be current, since it is combined with vsLocal here. The
    // position is a point and takes the owner's position into account; the three axes are
    // directions and go through GetOffsetPosition, so they turn with the owner without being
    // shifted. With no owner, local and global are the same.
    vsGlobal.kPosition = lpOwner->GetGlobalPosition(vsLocal.kPosition);
    vsGlobal.kRight = lpOwner->GetOffsetPosition(vsLocal.kRight);
    vsGlobal.kUp = lpOwner->GetOffsetPosition(vsLocal.kUp);
    vsGlobal.kFront = lpOwner->GetOffsetPosition(vsLocal.kFront);
}

// ---------------------------------------------------------------------------
// The entity
// ---------------------------------------------------------------------------
EM::CEM_Entity::CEM_Entity()
    : bActive(1), lpMeshes(nullptr), lpSounds(nullptr), lpLights(nullptr), lpEffects(nullptr),
      lpSpringSystems(nullptr), lpFlares(nullptr), lpAreas(nullptr), lpPhysics(nullptr), lpRays(nullptr),
      lpProjectors(nullptr), lpTrailCasters(nullptr), lpEntities(nullptr)
{
}

// The child and component nodes are not returned here, since they belong to the pools; Remove is
// the call that gives them back.
EM::CEM_Entity::~CEM_Entity() {}

Result EM::CEM_Entity::LinkAnimations()
{
    // Old handles go first, so an entity that has lost its set or its name does not keep channels
    // bound from an earlier link.
    _DestroyChannels();
    CEngine_AnimationSet* lpSet = hAnimationSet;
    if (lpSet && szName[0])
    {
        lpSet->GetHandle(szName, L"position_x", anPositionX);
        lpSet->GetHandle(szName, L"position_y", anPositionY);
        lpSet->GetHandle(szName, L"position_z", anPositionZ);
        lpSet->GetHandle(szName, L"rotation_x", anRotationX);
        lpSet->GetHandle(szName, L"rotation_y", anRotationY);
        lpSet->GetHandle(szName, L"rotation_z", anRotationZ);
        lpSet->GetHandle(szName, L"vs_right_x", anRightX);
        lpSet->GetHandle(szName, L"vs_right_y", anRightY);
        lpSet->GetHandle(szName, L"vs_right_z", anRightZ);
        lpSet->GetHandle(szName, L"vs_up_x", anUpX);
        lpSet->GetHandle(szName, L"vs_up_y", anUpY);
        lpSet->GetHandle(szName, L"vs_up_z", anUpZ);
        // The vector form reuses anPositionX. Destroying Y and Z leaves the pattern "X valid, Y
        // and Z not", by which _AnimatePosition knows to read a vector. A set with "position_y"
        // and "position" but no "position_x" therefore uses the vector alone.
        if (!anPositionX.IsValid())
        {
            lpSet->GetHandle(szName, L"position", anPositionX);
            anPositionY.Destroy();
            anPositionZ.Destroy();
        }
        // The vector form is tried only when neither "vs_right_x" nor an angle was found. It
        // reuses the three right handles, and the up handles are destroyed because
        // UpdateAnimations recognises this form by three valid right handles and no valid up
        // handle.
        if (!anRightX.IsValid() && !anRotationX.IsValid() && !anRotationY.IsValid() && !anRotationZ.IsValid())
        {
            lpSet->GetHandle(szName, L"vs_right", anRightX);
            lpSet->GetHandle(szName, L"vs_up", anRightY);
            lpSet->GetHandle(szName, L"vs_front", anRightZ);
            anRotationX.Destroy();
            anRotationY.Destroy();
            anRotationZ.Destroy();
            anUpX.Destroy();
            anUpY.Destroy();
            anUpZ.Destroy();
        }
    }
    // A child entity binds through its own hAnimationSet; this entity's set is not handed down, so
    // each child needs its set before this call.
    LinkList(lpEntities);
    LinkList(lpMeshes);
    LinkList(lpSounds);
    LinkList(lpLights);
    LinkList(lpAreas);
    LinkList(lpPhysics);
    LinkList(lpFlares);
    LinkList(lpEffects);
    LinkList(lpRays);
    LinkList(lpProjectors);
    return Res_Ok;
}

void EM::CEM_Entity::_AnimatePosition(float fTime)
{
    // Position channels work all together or not at all: with X and Y bound but Z missing, neither
    // this case nor the vector case below applies and vsLocal.kPosition stays as it was.
    if (anPositionX.IsValid() && anPositionY.IsValid() && anPositionZ.IsValid())
    {
        CMath_Vector3 p = vsLocal.kPosition;
        anPositionX.GetFloat(p.x, fTime);
        anPositionY.GetFloat(p.y, fTime);
        anPositionZ.GetFloat(p.z, fTime);
        vsLocal.kPosition = p;
        return;
    }
    CMath_Vector4 v;
    if (anPositionX.IsValid() && !anPositionY.IsValid() && !anPositionZ.IsValid() &&
        anPositionX.GetVector(v, fTime) == Res_Ok)
        vsLocal.kPosition = CMath_Vector3(v.x, v.y, v.z);
}

void EM::CEM_Entity::_AnimateAngles(float fTime)
{
    const float fToRadians = 0.017453292f;
    float x = 0.0f, y = 0.0f, z = 0.0f;
    if (anRotationX.IsValid())
        anRotationX.GetFloat(x, fTime);
    if (anRotationY.IsValid())
        anRotationY.GetFloat(y, fTime);
    if (anRotationZ.IsValid())
        anRotationZ.GetFloat(z, fTime);
    // The orientation is rebuilt from the reset axes each time, so the angles are absolute and do
    // not add up over calls. An unbound angle counts as 0, and 90 degrees becomes about 1.5708
    // radians.
    vsLocal.ResetOrientation();
    CMath_Matrix4x4 m = MatrixRotateX(x * fToRadians);
    vsLocal.kRight = PushInMatrix(vsLocal.kRight, m);
    vsLocal.kUp = PushInMatrix(vsLocal.kUp, m);
    vsLocal.kFront = PushInMatrix(vsLocal.kFront, m);
    // Each later turn uses an axis already moved by the earlier ones, so the order x, y, z
    // matters. After an x turn of 90 degrees, up lies along the front-back line of the reset axes,
    // and y turns about that line instead of the original up.
    m = MatrixAxisRotate(vsLocal.kUp, y * fToRadians);
    vsLocal.kRight = PushInMatrix(vsLocal.kRight, m);
    vsLocal.kUp = PushInMatrix(vsLocal.kUp, m);
    vsLocal.kFront = PushInMatrix(vsLocal.kFront, m);
    m = MatrixAxisRotate(vsLocal.kFront, z * fToRadians);
    vsLocal.kRight = PushInMatrix(vsLocal.kRight, m);
    vsLocal.kUp = PushInMatrix(vsLocal.kUp, m);
    vsLocal.kFront = PushInMatrix(vsLocal.kFront, m);
}

// bVectors: right and up come as the vectors "vs_right" and "vs_up".
void EM::CEM_Entity::_AnimateAxes(float fTime, int bVectors)
{
    // The previous axes are saved before the reset because the blend below needs them.
    const CMath_Vector3 vOldRight = vsLocal.kRight, vOldUp = vsLocal.kUp;
    vsLocal.ResetOrientation();
    if (bVectors)
    {
        // Only right and up are read. The "vs_front" handle has to be valid for this form to be
        // chosen, but its value is not used, since front is computed at the end.
        CMath_Vector4 v;
        if (anRightX.GetVector(v, fTime) == Res_Ok)
            vsLocal.kRight = CMath_Vector3(v.x, v.y, v.z);
        if (anRightY.GetVector(v, fTime) == Res_Ok)
            vsLocal.kUp = CMath_Vector3(v.x, v.y, v.z);
    }
    else
    {
        anRightX.GetFloat(vsLocal.kRight.x, fTime);
        anRightY.GetFloat(vsLocal.kRight.y, fTime);
        anRightZ.GetFloat(vsLocal.kRight.z, fTime);
        anUpX.GetFloat(vsLocal.kUp.x, fTime);
        anUpY.GetFloat(vsLocal.kUp.y, fTime);
        anUpZ.GetFloat(vsLocal.kUp.z, fTime);
    }
    // The weights apply per call and do not depend on fTime, so the smoothing follows the call
    // rate. Going from right (1,0,0) towards (0,1,0), one call gives (0.8,0.2,0), which normalises
    // to about (0.970,0.243,0). With bResetAnimation set, the sampled axes are taken at once.
    if (!bResetAnimation)
    {
        vsLocal.kRight = vOldRight * 0.8f + vsLocal.kRight * 0.2f;
        vsLocal.kUp = vOldUp * 0.8f + vsLocal.kUp * 0.2f;
    }
    // Blended or sampled axes need not have unit length. Front comes out perpendicular to both
    // right and up, but right and up are not made perpendicular to each other.
    vsLocal.kRight = Normalize(vsLocal.kRight);
    vsLocal.kUp = Normalize(vsLocal.kUp);
    vsLocal.kFront = NormalizedCrossProduct(vsLocal.kRight, vsLocal.kUp);
}

Result EM::CEM_Entity::UpdateAnimations(float fTime)
{
    PrefetchHeads(this);
    if (hAnimationSet.IsValid())
    {
        _AnimatePosition(fTime);
        const int bAxes = anRightX.IsValid() && anRightY.IsValid() && anRightZ.IsValid();
        const int bUpAxes = anUpX.IsValid() && anUpY.IsValid() && anUpZ.IsValid();
        // One bound angle is enough to win over the axis channels: a set with "rotation_y" and all
        // six axis channels uses the angles only. If the up channels are only partly bound and no
        // angle exists, no case applies and the orientation stays unchanged.
        if (anRotationX.IsValid() || anRotationY.IsValid() || anRotationZ.IsValid())
            _AnimateAngles(fTime);
        else if (bAxes && bUpAxes)
            _AnimateAxes(fTime, 0);
        else if (bAxes && !anUpX.IsValid() && !anUpY.IsValid() && !anUpZ.IsValid())
            _AnimateAxes(fTime, 1);
    }
    UpdateList(lpEntities, fTime);
    UpdateList(lpMeshes, fTime);
    UpdateList(lpSounds, fTime);
    UpdateList(lpLights, fTime);
    UpdateList(lpAreas, fTime);
    UpdateList(lpPhysics, fTime);
    UpdateList(lpFlares, fTime);
    UpdateList(lpEffects, fTime);
    UpdateList(lpRays, fTime);
    UpdateList(lpProjectors, fTime);
    // The flag is cleared even when no set is loaded, so code that binds a set later and wants the
    // first sample unblended has to set it again.
    bResetAnimation = 0;
    return Res_Ok;
}

Result EM::CEM_Entity::Remove()
{
    CEM_Industry* lpPools = lpIndustry;
    ReturnList(lpPools, &CEM_Industry::kMeshes, lpMeshes);
    // Sounds are destroyed, and effects stopped further down, while the nodes still hang in this
    // entity's lists; after ReturnList has passed the chain on, they can no longer be reached from
    // here.
    for (TNode<CEM_Entity_Sound>* lpSound = lpSounds; lpSound; lpSound = lpSound->lpNext)
        lpSound->Destroy();
    ReturnList(lpPools, &CEM_Industry::kSounds, lpSounds);
    ReturnList(lpPools, &CEM_Industry::kLights, lpLights);
    for (TNode<CEM_Entity_Effect>* lpEffect = lpEffects; lpEffect; lpEffect = lpEffect->lpNext)
        lpEffect->StopInstance();
    ReturnList(lpPools, &CEM_Industry::kEffects, lpEffects);
    ReturnList(lpPools, &CEM_Industry::kSpringSystems, lpSpringSystems);
    // The pool runs Remove on each child, which returns that child's own lists in turn, so the
    // whole subtree is taken apart by this one call.
    ReturnList(lpPools, &CEM_Industry::kEntities, lpEntities);
    ReturnList(lpPools, &CEM_Industry::kFlares, lpFlares);
    ReturnList(lpPools, &CEM_Industry::kAreas, lpAreas);
    ReturnList(lpPools, &CEM_Industry::kPhysics, lpPhysics);
    ReturnList(lpPools, &CEM_Industry::kRays, lpRays);
    ReturnList(lpPools, &CEM_Industry::kProjectors, lpProjectors);
    ReturnList(lpPools, &CEM_Industry::kTrailCasters, lpTrailCasters);
    CEM_EntityNode::Remove();
    return _DestroyChannels();
}

Result EM::CEM_Entity::_DestroyChannels()
{
    // A new channel handle has to be added to this array too, otherwise it would survive both a
    // relink and Remove.
    CEngine_AnimationSet::CAnimation_Handle* lpChannels[] = {&anPositionX, &anPositionY, &anPositionZ, &anRotationX,
                                                             &anRotationY, &anRotationZ, &anRightX,    &anRightY,
                                                             &anRightZ,    &anUpX,       &anUpY,       &anUpZ};
    for (CEngine_AnimationSet::CAnimation_Handle* lpChannel : lpChannels)
        lpChannel->Destroy();
    return Res_Ok;
}

Result EM::CEM_Entity::Activate()
{
    bActive = 1;
    return Res_Ok;
}

Result EM::CEM_Entity::Deactivate()
{
    // The flag belongs to this entity alone; children keep their own bActive.
    bActive = 0;
    return Res_Ok;
}

int EM::CEM_Entity::IsActive() { return bActive; }

Result EM::CEM_Entity::Parse(ParseCallback lpCallback, void* lpUser, DWORD dwKinds)
{
    if (!lpCallback)
        return Res_Error;
    lpCallback(Code_Entity, this, lpUser);
    if (dwKinds & Kind_Mesh)
        ParseList(lpMeshes, lpCallback, lpUser);
    if (dwKinds & Kind_Sound)
        ParseList(lpSounds, lpCallback, lpUser);
    if (dwKinds & Kind_Light)
        ParseList(lpLights, lpCallback, lpUser);
    // The same bits go down the tree. Kind_Entity alone reports the entities of the subtree and no
    // components, while Kind_Mesh alone reports this entity and its own meshes but does not
    // descend.
    if (dwKinds & Kind_Entity)
        for (TNode<CEM_Entity>* lpChild = lpEntities; lpChild; lpChild = lpChild->lpNext)
            lpChild->Parse(lpCallback, lpUser, dwKinds);
    if (dwKinds & Kind_Effect)
        ParseList(lpEffects, lpCallback, lpUser);
    if (dwKinds & Kind_SpringSystem)
        ParseList(lpSpringSystems, lpCallback, lpUser);
    if (dwKinds & Kind_Ray)
        ParseList(lpRays, lpCallback, lpUser);
    if (dwKinds & Kind_Projector)
        ParseList(lpProjectors, lpCallback, lpUser);
    if (dwKinds & Kind_TrailCaster)
        ParseList(lpTrailCasters, lpCallback, lpUser);
    if (dwKinds & Kind_Flare)
        ParseList(lpFlares, lpCallback, lpUser);
    if (dwKinds & Kind_Area)
        ParseList(lpAreas, lpCallback, lpUser);
    if (dwKinds & Kind_Physics)
        ParseList(lpPhysics, lpCallback, lpUser);
    return Res_Ok;
}

Result EM::CEM_Entity::Parse(ParseCallback lpCallback, void* lpUser) { return Parse(lpCallback, lpUser, Kind_All); }

namespace
{
// For each pattern of flat axes of a box (bit 0 x, bit 1 y, bit 2 z: the
// minimum and the maximum have the same bits), the corners in GetVertex
// order that give a point no earlier corner gave: a flat axis makes corners
// equal in pairs, and a point included a second time changes nothing.
struct SCornerMasks
{
    unsigned char kMask[8];
};

constexpr SCornerMasks MakeCornerMasks()
{
    SCornerMasks k = {};
    // For corners 0 to 3 these tell which end of the x and z range is used; corners 4 to 7 repeat
    // them with the other y end. They must agree with CMath_AABB::GetVertex, or a mask could drop
    // a distinct corner and make a box too small.
    const unsigned kX[4] = {0, 1, 1, 0}, kZ[4] = {0, 0, 1, 1};
    for (unsigned m = 0; m < 8; ++m)
        for (unsigned i = 0; i < 8; ++i)
        {
            // The corner with the flat axes' choices cleared: equal points.
            auto Point = [&](unsigned c) {
                return ((m & 1) ? 0 : kX[c & 3]) | ((m & 2) ? 0 : (c & 4) >> 1) | ((m & 4) ? 0 : kZ[c & 3] << 2);
            };
            bool bSeen = false;
            for (unsigned j = 0; j < i; ++j)
                bSeen = bSeen || Point(j) == Point(i);
            // Results by flat axes: none gives 0xFF, flat x keeps corners 0, 2, 4, 6 (0x55), flat
            // y keeps 0 to 3 (0x0F), flat z keeps 0, 1, 4, 5 (0x33), and all three flat keep only
            // corner 0 (0x01).
            if (!bSeen)
                k.kMask[m] = static_cast<unsigned char>(k.kMask[m] | (1u << i));
        }
    return k;
}

constexpr SCornerMasks CornerMasks = MakeCornerMasks();

bool SameBits(float a, float b)
{
    // Bits are compared instead of values so that skipped corners have exactly the same input as a
    // kept one. 0.0 and -0.0 differ here although == calls them equal; that axis then counts as
    // not flat, which only costs extra corners. memcpy reads the bits without breaking the
    // aliasing rules.
    unsigned int x, y;
    std::memcpy(&x, &a, sizeof x);
    std::memcpy(&y, &b, sizeof y);
    return x == y;
}

unsigned CornersOf(const CMath_AABB& kBox)
{
    // A box from (0,0,0) to (2,0,3) is flat in y only, so m is 2 and the mask is 0x0F.
    const unsigned m = (SameBits(kBox.kMinimum.x, kBox.kMaximum.x) ? 1u : 0u) |
                       (SameBits(kBox.kMinimum.y, kBox.kMaximum.y) ? 2u : 0u) |
                       (SameBits(kBox.kMinimum.z, kBox.kMaximum.z) ? 4u : 0u);
    return CornerMasks.kMask[m];
}
} // namespace

Result EM::CEM_Entity::CalculateAABB()
{
    // Children come first because this entity's box is built from their finished boxes.
    for (TNode<CEM_Entity>* lpChild = lpEntities; lpChild; lpChild = lpChild->lpNext)
        lpChild->CalculateAABB();
    return CalculateAABBFromParts();
}

Result EM::CEM_Entity::CalculateAABBFromParts()
{
    // The first part replaces the box instead of widening it. Starting from the old box would keep
    // stale extents, and starting from a zero box would pull the origin in.
    int bFirst = 1;
    auto Include = [&](const CMath_AABB& kBox) {
        if (bFirst)
            aabbBox = kBox;
        else
            aabbBox.IncludeAABB(kBox);
        bFirst = 0;
    };
    for (TNode<CEM_Entity>* lpChild = lpEntities; lpChild; lpChild = lpChild->lpNext)
    {
        const CMath_AABB& kChild = lpChild->aabbBox;
        // A turned child needs all its distinct corners, not just minimum and maximum: a square of
        // +-1 turned by 45 degrees reaches +-1.414 on both axes, while two opposite corners alone
        // would show that on only one. A child with nothing in it still counts; its initial zero
        // box gives mask 0x01, so just its position is included.
        for (unsigned long i = 0, dwCorners = CornersOf(kChild); i < 8; ++i)
        {
            if (!(dwCorners & (1u << i)))
                continue;
            const CMath_Vector3 p = lpChild->vsLocal.GetGlobalPosition(kChild.GetVertex(i));
            if (bFirst)
                aabbBox = CMath_AABB(p, p);
            else
                aabbBox.IncludeVector(p);
            bFirst = 0;
        }
    }
    for (TNode<CEM_Entity_Mesh>* lpMesh = lpMeshes; lpMesh; lpMesh = lpMesh->lpNext)
    {
        // Mesh and light boxes are refreshed here in either calculation; only the boxes of child
        // entities are taken as they stand.
        lpMesh->CalculateObjectAABB();
        Include(lpMesh->aabbBox);
    }
    for (TNode<CEM_Entity_Light>* lpLight = lpLights; lpLight; lpLight = lpLight->lpNext)
    {
        lpLight->CalculateObjectAABB();
        Include(lpLight->aabbBox);
    }
    return Res_Ok;
}

Result EM::CEM_Entity::Raycast(const CMath_Vector3& vOrigin, const CMath_Vector3& vDirection, SEM_RaycastInfo* lpInfo,
                               SEM_RaycastTempData* lpTemp)
{
    if (!lpInfo)
        return Res_Error;
    for (TNode<CEM_Entity_Mesh>* lpMesh = lpMeshes; lpMesh; lpMesh = lpMesh->lpNext)
    {
        if (!lpMesh->IsModelLoaded())
            continue;
        float fDistance = lpMesh->hModel->Raycast(vOrigin, vDirection);
        // The caller must start the record with a negative distance; starting at 0 would refuse
        // every hit. From -1, a hit at 5 is taken, one at 7 is refused and one at 3 replaces it.
        // On equal distances the earlier hit stays.
        if (fDistance > 0.0f && (lpInfo->fDistance < 0.0f || fDistance < lpInfo->fDistance))
        {
            lpInfo->fDistance = fDistance;
            // The cast requires that this entity really is a pool node, that is, a TNode; a plain
            // CEM_Entity must not be ray tested this way.
            lpInfo->lpEntity = static_cast<TNode<CEM_Entity>*>(this);
            lpInfo->lpTag = lpTemp ? lpTemp->qwTag : 0;
            lpInfo->lpMesh = lpMesh;
        }
    }
    for (TNode<CEM_Entity>* lpChild = lpEntities; lpChild; lpChild = lpChild->lpNext)
    {
        const CMath_VectorSpace& vs = lpChild->vsLocal;
        CMath_Vector3 vChildOrigin = vs.GetLocalPosition(vOrigin);
        // GetLocalPosition takes the child's position off, so it is added first and only the turn
        // remains. For an unturned child at (10,0,0), direction (1,0,0) becomes (11,0,0) and then
        // (1,0,0) again. Distances from all levels are compared directly, which relies on child
        // axes of unit length.
        CMath_Vector3 vChildDirection = vs.GetLocalPosition(vs.kPosition + vDirection);
        lpChild->Raycast(vChildOrigin, vChildDirection, lpInfo, lpTemp);
    }
    return Res_Ok;
}

Result EM::CEM_Entity::MoveTime(float fStep, CMath_VectorSpace* lpParentGlobal)
{
    PrefetchHeads(this);
    // This must precede the lists, as every item is given &vsGlobal as its owner. It reads
    // vsLocal, so UpdateAnimations has to run earlier for new samples to show in the same step.
    PlaceUnder(lpParentGlobal);
    MoveList(lpMeshes, fStep, &vsGlobal);
    MoveList(lpLights, fStep, &vsGlobal);
    MoveList(lpEffects, fStep, &vsGlobal);
    MoveList(lpEntities, fStep, &vsGlobal);
    MoveList(lpSounds, fStep, &vsGlobal);
    MoveList(lpFlares, fStep, &vsGlobal);
    MoveList(lpAreas, fStep, &vsGlobal);
    MoveList(lpPhysics, fStep, &vsGlobal);
    MoveList(lpSpringSystems, fStep, &vsGlobal);
    MoveList(lpRays, fStep, &vsGlobal);
    MoveList(lpProjectors, fStep, &vsGlobal);
    MoveList(lpTrailCasters, fStep, &vsGlobal);
    return Res_Ok;
}

Result EM::CEM_Entity::CalculateObjectAABB()
{
    aabbBox = CMath_AABB(CMath_Vector3(0.0f, 0.0f, 0.0f), CMath_Vector3(0.0f, 0.0f, 0.0f));
    return Res_Ok;
}

TNode<EM::CEM_Entity>* EM::CEM_Entity::_DetachNode(const wchar_t* lpName, CEM_Entity** lppParent, CEM_Entity* lpParent)
{
    if (lppParent)
        *lppParent = nullptr;
    // lppLink points at the link that leads to the current child, either the list head or a
    // sibling's lpNext, so unlinking the first child needs no special case.
    TNode<CEM_Entity>** lppLink = &lpEntities;
    while (TNode<CEM_Entity>* lpChild = *lppLink)
    {
        if (lpChild->HasName(lpName))
        {
            *lppLink = lpChild->lpNext;
            // With the link left in place, returning this node to its pool as a chain would take
            // its former siblings along. The node keeps its own subtree and industry and is not
            // pooled here; the caller now has to attach or return it.
            lpChild->lpNext = nullptr;
            if (lppParent)
                *lppParent = lpParent;
            return lpChild;
        }
        // The child is passed as the parent for the next level, so a match reports the entity it
        // hung under directly. The search ends at the first match, so no later call clears
        // *lppParent again.
        if (TNode<CEM_Entity>* lpFound = lpChild->_DetachNode(lpName, lppParent, lpChild))
            return lpFound;
        lppLink = &lpChild->lpNext;
    }
    return nullptr;
}

// ---------------------------------------------------------------------------
// Add operations and lookups
// ---------------------------------------------------------------------------
TNode<EM::CEM_Entity>* EM::CEM_Entity::AddEntityComponent()
{
    // The new child receives this entity's industry, which is what allows it to add components and
    // children of its own.
    return AddToList(lpIndustry, &CEM_Industry::kEntities, lpEntities);
}
TNode<EM::CEM_Entity_Mesh>* EM::CEM_Entity::AddMeshComponent()
{
    return AddToList(lpIndustry, &CEM_Industry::kMeshes, lpMeshes);
}
TNode<EM::CEM_Entity_Sound>* EM::CEM_Entity::AddSoundComponent()
{
    return AddToList(lpIndustry, &CEM_Industry::kSounds, lpSounds);
}
TNode<EM::CEM_Entity_Light>* EM::CEM_Entity::AddLightComponent()
{
    return AddToList(lpIndustry, &CEM_Industry::kLights, lpLights);
}
TNode<EM::CEM_Entity_Effect>* EM::CEM_Entity::AddEffectComponent()
{
    return AddToList(lpIndustry, &CEM_Industry::kEffects, lpEffects);
}
TNode<EM::CEM_Entity_SpringSystem>* EM::CEM_Entity::AddSpringSystemComponent()
{
    return AddToList(lpIndustry, &CEM_Industry::kSpringSystems, lpSpringSystems);
}
TNode<EM::CEM_Entity_Flare>* EM::CEM_Entity::AddFlareComponent()
{
    return AddToList(lpIndustry, &CEM_Industry::kFlares, lpFlares);
}
TNode<EM::CEM_Entity_Area>* EM::CEM_Entity::AddAreaComponent()
{
    return AddToList(lpIndustry, &CEM_Industry::kAreas, lpAreas);
}
TNode<EM::CEM_Entity_Physics>* EM::CEM_Entity::AddPhysicsComponent()
{
    return AddToList(lpIndustry, &CEM_Industry::kPhysics, lpPhysics);
}
TNode<EM::CEM_Entity_Ray>* EM::CEM_Entity::AddRayComponent()
{
    return AddToList(lpIndustry, &CEM_Industry::kRays, lpRays);
}
TNode<EM::CEM_Entity_Projector>* EM::CEM_Entity::AddProjectorComponent()
{
    return AddToList(lpIndustry, &CEM_Industry::kProjectors, lpProjectors);
}
TNode<EM::CEM_Entity_TrailCaster>* EM::CEM_Entity::AddTrailCasterComponent()
{
    return AddToList(lpIndustry, &CEM_Industry::kTrailCasters, lpTrailCasters);
}

EM::CEM_Entity* EM::CEM_Entity::GetEntityComponentByName(const wchar_t* lpName)
{
    // Unlike DetachNode, this lookup can return the entity it was called on.
    if (HasName(lpName))
        return this;
    for (TNode<CEM_Entity>* lpChild = lpEntities; lpChild; lpChild = lpChild->lpNext)
        if (CEM_Entity* lpFound = lpChild->GetEntityComponentByName(lpName))
            return lpFound;
    return nullptr;
}
TNode<EM::CEM_Entity_Mesh>* EM::CEM_Entity::GetMeshComponentByName(const wchar_t* lpName)
{
    return FindByName(this, &CEM_Entity::lpMeshes, lpName);
}
TNode<EM::CEM_Entity_Sound>* EM::CEM_Entity::GetSoundComponentByName(const wchar_t* lpName)
{
    return FindByName(this, &CEM_Entity::lpSounds, lpName);
}
TNode<EM::CEM_Entity_Light>* EM::CEM_Entity::GetLightComponentByName(const wchar_t* lpName)
{
    return FindByName(this, &CEM_Entity::lpLights, lpName);
}
TNode<EM::CEM_Entity_Effect>* EM::CEM_Entity::GetEffectComponentByName(const wchar_t* lpName)
{
    return FindByName(this, &CEM_Entity::lpEffects, lpName);
}
TNode<EM::CEM_Entity_SpringSystem>* EM::CEM_Entity::GetSpringSystemComponentByName(const wchar_t* lpName)
{
    return FindByName(this, &CEM_Entity::lpSpringSystems, lpName);
}
TNode<EM::CEM_Entity_Flare>* EM::CEM_Entity::GetFlareComponentByName(const wchar_t* lpName)
{
    return FindByName(this, &CEM_Entity::lpFlares, lpName);
}
TNode<EM::CEM_Entity_Area>* EM::CEM_Entity::GetAreaComponentByName(const wchar_t* lpName)
{
    return FindByName(this, &CEM_Entity::lpAreas, lpName);
}
TNode<EM::CEM_Entity_Physics>* EM::CEM_Entity::GetPhysicsComponentByName(const wchar_t* lpName)
{
    return FindByName(this, &CEM_Entity::lpPhysics, lpName);
}
TNode<EM::CEM_Entity_Ray>* EM::CEM_Entity::GetRayComponentByName(const wchar_t* lpName)
{
    return FindByName(this, &CEM_Entity::lpRays, lpName);
}
TNode<EM::CEM_Entity_Projector>* EM::CEM_Entity::GetProjectorComponentByName(const wchar_t* lpName)
{
    return FindByName(this, &CEM_Entity::lpProjectors, lpName);
}
TNode<EM::CEM_Entity_TrailCaster>* EM::CEM_Entity::GetTrailCasterComponentByName(const wchar_t* lpName)
{
    return FindByName(this, &CEM_Entity::lpTrailCasters, lpName);
}

// ---------------------------------------------------------------------------
// The pools
// ---------------------------------------------------------------------------
EM::CEM_Industry::CEM_Industry() : lpSortRenderer(nullptr)
{
    // Room for every mesh of a heavily streamed world up front.
    aStreamedMaterials.CreateMultiple(100000);
    // Reset follows so that the list starts without meshes instead of with 100000 unset entries.
    // Each entry is one pointer, so with 8-byte pointers the room takes about 800,000 bytes per
    // industry.
    aStreamedMaterials.Reset();
}

// The sort renderer is only borrowed and is not deleted here. Entities hold a plain pointer to
// their industry, so Remove and the Add calls must not run on them once it is gone.
EM::CEM_Industry::~CEM_Industry() {}
