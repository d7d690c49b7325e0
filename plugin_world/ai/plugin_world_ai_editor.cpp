// The AI editor's model: creation, the screen pick, nodes and links with
// their neighbour grid, creature emitters and their paths, the modes.
#include "plugin_world_ai_editor.h"

#include "core_graphics_camera.h"
#include "core_graphics_system.h"
#include "core_math_tables.h"
#include "core_system_keys.h"
#include "ulmex_kyr_aisystem.h"
#include "ulmex_kyr_world.h"

#include <algorithm>
#include <cmath>
#include <cwchar>

namespace
{
typedef CKyr_AISystem::CNavigationNode Node;
typedef CKyr_AISystem::CNavigationEdge Links;

// Measured in screen units from the mouse, so the reach of a pick does not depend on how far away
// the point is.
const float PickRadius = 10.0f;
const float RefusedSquared = 0.5625f; // closer than 0.75
// Half-size of the cheap box test made before the squared distance. It must not fall below 0.75,
// or nodes that are too close would pass.
const float RefusedBox = 1.0f;
// Limit per axis for automatic links, which holds however large fSnapDistance is set.
const float NeighbourBox = 100.0f;
// Raises the link ray a little so that it does not start in the ground the node stands on.
const float RayLift = 0.1f;
// A hit this close to the far end is taken as the surface at the target node, not as an obstacle.
const float RaySlack = 0.05f;
// Cell size in x and z. Height plays no part in the grid, so nodes above one another share a cell.
const float GridCell = 8.0f;
const unsigned long RayFlags = CKyr_World::Raycast_NoDynamic;

bool HasLink(const Links& l, unsigned long v)
{
    for (unsigned long i = 0; i < l.dwCount; ++i)
        if (l.dwNeighbours[i] == v)
            return true;
    return false;
}

// A full list or a link already present leaves the list as it is, without telling the caller.
void AppendLink(Links& l, unsigned long v)
{
    if (l.dwCount < CKyr_AISystem::MaxNeighbours && !HasLink(l, v))
        l.dwNeighbours[l.dwCount++] = v;
}

// Every occurrence of v, each by moving the list's last entry into its gap.
void RemoveLink(Links& l, unsigned long v)
{
    // After a removal i stays put, because the entry moved into the gap has not been tested yet.
    // Removing 4 from {4, 7, 4} first moves the last 4 to the front, removes that too, and leaves
    // {7}.
    for (unsigned long i = 0; i < l.dwCount;)
        if (l.dwNeighbours[i] == v)
            l.dwNeighbours[i] = l.dwNeighbours[--l.dwCount];
        else
            ++i;
}

// The comparison is strict, so a point exactly r away on one axis is outside, and a NaN coordinate
// fails as well.
bool WithinBox(const CMath_Vector3& a, const CMath_Vector3& b, float r)
{
    return std::fabs(a.x - b.x) < r && std::fabs(a.y - b.y) < r && std::fabs(a.z - b.z) < r;
}

// Turns the three axes about y and leaves the position alone, so an object spins in place.
void TurnAxes(CMath_VectorSpace& vs, float fAngle)
{
    const CMath_Matrix4x4 m = MatrixRotateY(fAngle);
    vs.kRight = PushInMatrix(vs.kRight, m);
    vs.kUp = PushInMatrix(vs.kUp, m);
    vs.kFront = PushInMatrix(vs.kFront, m);
}

// Without a graphics system or texture manager the handle is left untouched and no error is
// raised.
void LoadTexture(CGraphics_System* lpSystem, CKyr_AISystemEditor::TextureHandle& h, const wchar_t* lpPath)
{
    if (lpSystem && lpSystem->GetTextureManager())
        lpSystem->GetTextureManager()->CreateResource(h, lpPath, 0, 3);
}
} // namespace

// A null lpGridSystem makes the first SyncGrid with an AI system build the grid.
CKyr_AISystemEditor::CKyr_AISystemEditor()
    : lpPhysicsSystem(nullptr), lpWorld(nullptr), lpAISystem(nullptr), dwMode(0), dwSelectedNode(None),
      dwSelectedEdge(None), dwSelectedEmitter(None), dwSelectedPathPoint(None), vLastMouseOver(0.0f, 0.0f, 0.0f),
      fSnapDistance(5.0f), lpGridSystem(nullptr)
{
}

CKyr_AISystemEditor::~CKyr_AISystemEditor() = default;

Result CKyr_AISystemEditor::Create(CGraphics_System* lpSystem, CKyr_WorldInitData*, CKyr_World* lpNewWorld,
                                   CPhysics_System* lpPhysics)
{
    // Pick fetches the system back through GetGraphicsSystem, and without one it can hit nothing.
    SetGraphicsSystem(lpSystem);
    lpPhysicsSystem = lpPhysics;
    lpWorld = lpNewWorld;
    LoadTexture(lpSystem, kWhiteTexture, L">textures\\white.tga");
    LoadTexture(lpSystem, kGuiTexture, L">textures\\kyr\\gui.dds");
    LoadTexture(lpSystem, kNodesTexture, L">textures\\editor\\ai_nodes.tga");
    if (lpSystem)
        kLineRenderer.Create(lpSystem);
    return Res_Ok;
}

Result CKyr_AISystemEditor::Invalidate()
{
    kLineRenderer.Invalidate();
    return Res_Ok;
}

Result CKyr_AISystemEditor::Restore()
{
    kLineRenderer.Restore();
    return Res_Ok;
}

// Clearing lpGridSystem forces a rebuild even if the same system is set again. Selections are
// kept, so later methods check their indices before use.
Result CKyr_AISystemEditor::SetAISystem(CKyr_AISystem* lpSystem)
{
    lpAISystem = lpSystem;
    lpGridSystem = nullptr; // rebuilt on the next use
    return Res_Ok;
}

// ---------------------------------------------------------------------------
// The screen pick

template <class F>
unsigned long CKyr_AISystemEditor::Pick(SceneData& kView, CSys_MouseTracker& kMouse, unsigned long dwCount,
                                        F&& fPoint)
{
    CGraphics_Camera* c = kView.lpCamera;
    CGraphics_System* gs = GetGraphicsSystem();
    // A later hit replaces an earlier one, so of several points within reach the one with the
    // highest index is returned, not the nearest.
    unsigned long dwHit = None;
    if (!c || !gs)
        return dwHit;
    const CMath_Vector3 kFront = c->GetFront(), kEye = c->GetPosition();
    const CMath_Matrix4x4& m = c->GetCameraMatrix();
    for (unsigned long i = 0; i < dwCount; ++i)
    {
        const CMath_Vector3 p = fPoint(i);
        // A point exactly in the camera's plane has no finite projection.
        if (DotProduct(kFront, p - kEye) == 0.0f)
            continue;
        const CMath_Vector3 h = PushInMatrix(p, m);
        D3DXVECTOR3 s;
        gs->HomoToScreen(s, h.x, h.y, h.z);
        // The depth counts as a third part of the distance. At depth 0, a point 6 to the right and
        // 8 down is exactly 10 away and just misses, since the test is strict.
        const float dx = s.x - kMouse.GetMouseX(), dy = s.y - kMouse.GetMouseY(), dz = s.z;
        if (std::sqrt(dx * dx + dy * dy + dz * dz) < PickRadius)
            dwHit = i;
    }
    return dwHit;
}

bool CKyr_AISystemEditor::UnderMouse(SceneData& kView, CSys_MouseTracker& kMouse, const CMath_Vector3& p)
{
    // A pick over a single point, whose only possible hit is index 0.
    return Pick(kView, kMouse, 1, [&](unsigned long) { return p; }) == 0;
}

// ---------------------------------------------------------------------------
// The neighbour grid

long long CKyr_AISystemEditor::CellKey(long cx, long cz)
{
    // cx fills the upper 32 bits and cz the lower. Going through unsigned long, 32 bits wide on
    // Windows, keeps a negative cz from spreading its sign over cx: -1 becomes 0xFFFFFFFF.
    return (static_cast<long long>(cx) << 32) ^ static_cast<long long>(static_cast<unsigned long>(cz));
}

long CKyr_AISystemEditor::CellOf(float f) const
{
    // floor keeps the cells even across zero: -1 / 8 gives cell -1, where plain truncation would
    // put it in cell 0 together with +1. The limits are applied before the cast because converting
    // an out-of-range float to long is undefined.
    const float c = std::floor(f / GridCell);
    // Positions far off any map (or NaN) share the border cells.
    return c < -1.0e9f ? -1000000000L : c > 1.0e9f ? 1000000000L : c == c ? static_cast<long>(c) : 0L;
}

// Updates both halves of the grid: the cell's index list, and the copy of the position that
// SyncGrid later compares with the node.
void CKyr_AISystemEditor::GridInsert(unsigned long i, const CMath_Vector3& p)
{
    kGrid[CellKey(CellOf(p.x), CellOf(p.z))].push_back(i);
    if (kGridPositions.size() <= i)
        kGridPositions.resize(i + 1);
    kGridPositions[i] = p;
}

// p must be the position the node was inserted with, since it selects the cell to search. Call
// this before the node's position changes. kGridPositions is left for the caller to update.
void CKyr_AISystemEditor::GridErase(unsigned long i, const CMath_Vector3& p)
{
    auto it = kGrid.find(CellKey(CellOf(p.x), CellOf(p.z)));
    if (it == kGrid.end())
        return;
    std::vector<unsigned long>& v = it->second;
    auto at = std::find(v.begin(), v.end(), i);
    if (at != v.end())
    {
        *at = v.back();
        v.pop_back();
    }
    // Dropping empty cells keeps kGrid.size() equal to the number of occupied cells, which
    // GridCandidates relies on.
    if (v.empty())
        kGrid.erase(it);
}

// Rebuilt when the AI system's node array is not the one the grid holds:
// another system, another count, or a sample node elsewhere.
void CKyr_AISystemEditor::SyncGrid()
{
    // lpAISystem must not be null here; callers test it first.
    TArray<Node>& kNodes = lpAISystem->GetNodes();
    const unsigned long n = kNodes.GetNumItems();
    bool bSame = lpGridSystem == lpAISystem && kGridPositions.size() == n;
    // Samples the first, middle and last node: 0, 5 and 9 out of 10. Since this is only a sample,
    // methods that add, move or delete nodes must update the grid themselves.
    for (unsigned long i : {0ul, n / 2, n ? n - 1 : 0ul})
        if (bSame && i < n)
        {
            const CMath_Vector3& a = kNodes[i]->kPosition;
            const CMath_Vector3& b = kGridPositions[i];
            bSame = a.x == b.x && a.y == b.y && a.z == b.z;
        }
    if (bSame)
        return;
    kGrid.clear();
    kGridPositions.assign(n, CMath_Vector3(0.0f, 0.0f, 0.0f));
    for (unsigned long i = 0; i < n; ++i)
        GridInsert(i, kNodes[i]->kPosition);
    lpGridSystem = lpAISystem;
}

// The nodes in the cells that the box of half-size fRadius around p
// touches, in index order.
void CKyr_AISystemEditor::GridCandidates(const CMath_Vector3& p, float fRadius, std::vector<unsigned long>& kOut) const
{
    kOut.clear();
    // The result is by whole cells and ignores height, so callers still have to test the real
    // distance.
    const long x0 = CellOf(p.x - fRadius), x1 = CellOf(p.x + fRadius);
    const long z0 = CellOf(p.z - fRadius), z1 = CellOf(p.z + fRadius);
    // A radius of 100 around 0 covers cells -13 to 12, which is 26 by 26 or 676 lookups. With
    // fewer occupied cells it is cheaper to walk them all, and the result may then include nodes
    // far outside the box. The limits in CellOf keep each span within 32 bits, and the product is
    // taken in 64.
    if (static_cast<long long>(x1 - x0 + 1) * (z1 - z0 + 1) > static_cast<long long>(kGrid.size()))
    {
        // A box wider than the occupied cells: look at those instead.
        for (const auto& kCell : kGrid)
            kOut.insert(kOut.end(), kCell.second.begin(), kCell.second.end());
    }
    else
        for (long x = x0; x <= x1; ++x)
            for (long z = z0; z <= z1; ++z)
            {
                auto it = kGrid.find(CellKey(x, z));
                if (it != kGrid.end())
                    kOut.insert(kOut.end(), it->second.begin(), it->second.end());
            }
    // Sorting makes the order of new links, and so which of them fit under MaxNeighbours,
    // independent of how the cells are visited.
    std::sort(kOut.begin(), kOut.end());
}

// ---------------------------------------------------------------------------
// Nodes and links

bool CKyr_AISystemEditor::ValidNode(unsigned long i) const
{
    // Nodes and neighbour lists are parallel arrays, so an index has to exist in both.
    return lpAISystem && i < lpAISystem->GetNumVertices() && i < lpAISystem->GetNeighbourLists().GetNumItems();
}

bool CKyr_AISystemEditor::LinkIsClear(const CMath_Vector3& p, const CMath_Vector3& q)
{
    const float d = Magnitude(q - p);
    // Written as !(d > 0) so that a NaN distance is caught as well as coinciding points. With no
    // world to test against, the link counts as clear.
    if (!lpWorld || !lpWorld->IsInitialized() || !(d > 0.0f))
        return true;
    CKyr_World::SRaycastInfo kInfo;
    lpWorld->Raycast(p + CMath_Vector3(0.0f, RayLift, 0.0f), (q - p) * (1.0f / d), kInfo, RayFlags);
    // A negative distance is read as no hit. For nodes 10 apart, a hit at 9.96 is accepted and one
    // at 9.9 blocks the link.
    return kInfo.fDistance < 0.0f || kInfo.fDistance >= d - RaySlack;
}

Result CKyr_AISystemEditor::AddNode(const CMath_Vector3& p)
{
    if (!lpAISystem)
        return Res_Error;
    SyncGrid();
    TArray<Node>& kNodes = lpAISystem->GetNodes();
    // One query serves both the crowding test and the linking. The radius is at least 1 and at
    // most 100: a snap distance of 0.5 gives 1, 5 gives 5 and 500 gives 100.
    GridCandidates(p, std::max(RefusedBox, std::min(NeighbourBox, fSnapDistance)), kScratch);
    for (unsigned long i : kScratch)
    {
        const CMath_Vector3& q = kNodes[i]->kPosition;
        // Nodes 0.7 apart are refused (0.49 is below 0.5625), while exactly 0.75 apart is allowed.
        if (WithinBox(q, p, RefusedBox) && SquareMagnitude(q - p) < RefusedSquared)
            return Res_Error;
    }
    Node* lpNode = kNodes.Add();
    if (!lpNode)
        return Res_Error;
    Links* lpLinks = lpAISystem->GetNeighbourLists().Add();
    // Taking the node back keeps both arrays the same length, so that an index means the same node
    // in each.
    if (!lpLinks)
    {
        kNodes.DeleteLast();
        return Res_Error;
    }
    lpNode->kPosition = p;
    lpNode->dwFlags = 0;
    lpLinks->dwCount = 0;
    const unsigned long n = kNodes.GetNumItems() - 1;
    GridInsert(n, p);
    // kScratch was filled before the new node entered the grid, so the node cannot be offered a
    // link to itself.
    for (unsigned long i : kScratch)
    {
        const CMath_Vector3 q = kNodes[i]->kPosition;
        // The ray cast comes last, so it runs only for nodes already within snapping distance.
        if (WithinBox(q, p, NeighbourBox) && Magnitude(p - q) < fSnapDistance && LinkIsClear(p, q))
            AddEdgeBetweenVertices(n, i);
    }
    return Res_Ok;
}

Result CKyr_AISystemEditor::SelectNode(SceneData& kView, CSys_MouseTracker& kMouse)
{
    if (!lpAISystem)
        return Res_Ok;
    TArray<Node>& kNodes = lpAISystem->GetNodes();
    const unsigned long dwHit =
        Pick(kView, kMouse, kNodes.GetNumItems(), [&](unsigned long i) { return kNodes[i]->kPosition; });
    // A miss keeps the current selection; DeselectNode is the way to clear it.
    if (dwHit != None)
        dwSelectedNode = dwHit;
    return Res_Ok;
}

// Unlike SelectNode this clears the selection first, so finding nothing leaves none selected. A
// node must be within fRadius on each axis and also within fSnapDistance in a straight line; at
// equal distance the lower index wins.
Result CKyr_AISystemEditor::SelectClosestNode(const CMath_Vector3& p, float fRadius)
{
    dwSelectedNode = None;
    if (!lpAISystem)
        return Res_Ok;
    TArray<Node>& kNodes = lpAISystem->GetNodes();
    float fBest = 0.0f;
    for (unsigned long i = 0; i < kNodes.GetNumItems(); ++i)
    {
        const CMath_Vector3& q = kNodes[i]->kPosition;
        if (std::fabs(q.x - p.x) > fRadius || std::fabs(q.y - p.y) > fRadius || std::fabs(q.z - p.z) > fRadius)
            continue;
        const float d = Magnitude(q - p);
        if (d <= fSnapDistance && (dwSelectedNode == None || d < fBest))
        {
            dwSelectedNode = i;
            fBest = d;
        }
    }
    return Res_Ok;
}

// Delete is expected to fill the gap with the last node, so that node's grid entry and the links
// to it are renumbered. Deleting node 1 of 5 makes node 4 the new node 1: links to 1 are dropped
// and links to 4 become links to 1.
Result CKyr_AISystemEditor::DeleteSelectedNode()
{
    if (!ValidNode(dwSelectedNode))
        return Res_Error;
    SyncGrid();
    TArray<Node>& kNodes = lpAISystem->GetNodes();
    TArray<Links>& kLists = lpAISystem->GetNeighbourLists();
    const unsigned long s = dwSelectedNode, l = kNodes.GetNumItems() - 1;
    // The grid is changed first, while both positions can still be read at their old indices.
    GridErase(s, kNodes[s]->kPosition);
    if (s != l)
    {
        GridErase(l, kNodes[l]->kPosition);
        GridInsert(s, kNodes[l]->kPosition);
    }
    kGridPositions.resize(l);
    kNodes.Delete(s);
    kLists.Delete(s);
    for (unsigned long i = 0; i < kLists.GetNumItems(); ++i)
    {
        Links& r = *kLists[i];
        // Links to the deleted node must go before the renumbering. Afterwards the moved node's
        // links would carry the same index and be removed with them.
        RemoveLink(r, s);
        for (unsigned long k = 0; k < r.dwCount; ++k)
            if (r.dwNeighbours[k] == l)
                r.dwNeighbours[k] = s;
    }
    dwSelectedNode = None;
    return Res_Ok;
}

Result CKyr_AISystemEditor::MoveNode(SceneData&, CMath_Vector3 p)
{
    if (!ValidNode(dwSelectedNode))
        return Res_Error;
    SyncGrid();
    Node* lpNode = lpAISystem->GetNodes()[dwSelectedNode];
    // The erase needs the old position to find the cell, so it comes before the assignment. The
    // node keeps its links, and their clearance is not tested again.
    GridErase(dwSelectedNode, lpNode->kPosition);
    lpNode->kPosition = p;
    GridInsert(dwSelectedNode, p);
    return Res_Ok;
}

Result CKyr_AISystemEditor::AddEdgeBetweenVertices(unsigned long a, unsigned long b)
{
    if (!ValidNode(a) || !ValidNode(b) || a == b)
        return Res_Error;
    TArray<Links>& kLists = lpAISystem->GetNeighbourLists();
    // A link is stored in the lists of both ends.
    AppendLink(*kLists[a], b);
    AppendLink(*kLists[b], a);
    // Clearing the pending end makes the next click start a new link instead of continuing from
    // this node. AddNode drops the selection the same way when it links.
    dwSelectedNode = None;
    return Res_Ok;
}

Result CKyr_AISystemEditor::RemoveEdgeBetweenVertices(unsigned long a, unsigned long b)
{
    if (!ValidNode(a) || !ValidNode(b) || a == b)
        return Res_Error;
    TArray<Links>& kLists = lpAISystem->GetNeighbourLists();
    RemoveLink(*kLists[a], b);
    RemoveLink(*kLists[b], a);
    return Res_Ok;
}

// The node under the mouse as the second end of a link operation: None
// when nothing was hit, when it became the pending first end, or when it
// is the pending end itself.
unsigned long CKyr_AISystemEditor::PickSecondEnd(SceneData& kView, CSys_MouseTracker& kMouse)
{
    TArray<Node>& kNodes = lpAISystem->GetNodes();
    const unsigned long dwHit =
        Pick(kView, kMouse, kNodes.GetNumItems(), [&](unsigned long i) { return kNodes[i]->kPosition; });
    if (dwHit == None || dwHit == dwSelectedNode)
        return None;
    // A selection that is no longer a valid index is treated like none, and the node just hit
    // takes its place.
    if (!ValidNode(dwSelectedNode))
    {
        dwSelectedNode = dwHit;
        return None;
    }
    return dwHit;
}

// Takes two clicks: the first, on node 3, makes it pending and returns Res_Ok without a link; the
// second, on node 7, links 3 and 7.
Result CKyr_AISystemEditor::AddEdge(SceneData& kView, CSys_MouseTracker& kMouse)
{
    if (!lpAISystem)
        return Res_Error;
    const unsigned long dwHit = PickSecondEnd(kView, kMouse);
    return dwHit == None ? Res_Ok : AddEdgeBetweenVertices(dwSelectedNode, dwHit);
}

Result CKyr_AISystemEditor::RemoveEdge(SceneData& kView, CSys_MouseTracker& kMouse)
{
    if (!lpAISystem)
        return Res_Error;
    const unsigned long dwHit = PickSecondEnd(kView, kMouse);
    if (dwHit == None)
        return Res_Ok;
    RemoveEdgeBetweenVertices(dwSelectedNode, dwHit);
    // Cleared here because RemoveEdgeBetweenVertices, unlike its adding counterpart, leaves the
    // selection alone.
    dwSelectedNode = None;
    return Res_Ok;
}

Result CKyr_AISystemEditor::DeselectNode()
{
    dwSelectedNode = None;
    return Res_Ok;
}

Result CKyr_AISystemEditor::DeselectEdge()
{
    dwSelectedEdge = None;
    return Res_Ok;
}

// ---------------------------------------------------------------------------
// Creature emitters

CKyr_CreatureEmitter* CKyr_AISystemEditor::SelectedEmitter() const
{
    // The index is checked on each call, so a selection left over from another AI system gives
    // null once it is out of range. The methods that edit an emitter go through this.
    return lpAISystem && dwSelectedEmitter < lpAISystem->GetNumEmitters() ? lpAISystem->GetEmitter(dwSelectedEmitter)
                                                                         : nullptr;
}

Result CKyr_AISystemEditor::AddCreatureEmitter(const CMath_Vector3& p, const wchar_t* lpCreatureFile,
                                               int bRandomRotation)
{
    if (!lpAISystem)
        return Res_Error;
    TPArray<CKyr_CreatureEmitter>& kEmitters = lpAISystem->GetEmitters();
    // Emitters keep the same 0.75 spacing as nodes, checked against the whole list.
    for (unsigned long i = 0; i < kEmitters.GetNumItems(); ++i)
        if (SquareMagnitude(kEmitters.Get(i)->kVectorSpace.kPosition - p) < RefusedSquared)
            return Res_Error;
    CKyr_CreatureEmitter* e = kEmitters.Add();
    if (!e)
        return Res_Error;
    e->kVectorSpace.Reset();
    e->kVectorSpace.kPosition = p;
    // The factor is two pi, so a random value from 0 to 1 covers a full turn.
    if (bRandomRotation == 1)
        TurnAxes(e->kVectorSpace, Math_GetRand() * 6.2831855f);
    e->kCreatureFile = lpCreatureFile ? lpCreatureFile : L"";
    return Res_Ok;
}

Result CKyr_AISystemEditor::SelectCreatureEmitter(SceneData& kView, CSys_MouseTracker& kMouse)
{
    if (!lpAISystem)
        return Res_Ok;
    const unsigned long dwHit = Pick(kView, kMouse, lpAISystem->GetNumEmitters(), [&](unsigned long i) {
        return lpAISystem->GetEmitter(i)->kVectorSpace.kPosition;
    });
    if (dwHit != None)
        dwSelectedEmitter = dwHit;
    return Res_Ok;
}

Result CKyr_AISystemEditor::DeselectCreatureEmitter()
{
    dwSelectedEmitter = None;
    return Res_Ok;
}

Result CKyr_AISystemEditor::DeleteSelectedCreatureEmitter()
{
    if (!SelectedEmitter())
        return Res_Error;
    lpAISystem->GetEmitters().Delete(dwSelectedEmitter);
    // After the deletion this index may belong to another emitter, so it must not stay selected.
    dwSelectedEmitter = None;
    return Res_Ok;
}

Result CKyr_AISystemEditor::MoveCreatureEmitter(SceneData&, CMath_Vector3 p)
{
    CKyr_CreatureEmitter* e = SelectedEmitter();
    if (!e)
        return Res_Error;
    e->kVectorSpace.kPosition = p;
    return Res_Ok;
}

Result CKyr_AISystemEditor::RotateCreatureEmitter(SceneData&, float fAngle, float)
{
    CKyr_CreatureEmitter* e = SelectedEmitter();
    if (!e)
        return Res_Error;
    // The angle is added to the present heading, so repeated calls accumulate. The last parameter
    // is not used.
    TurnAxes(e->kVectorSpace, fAngle);
    return Res_Ok;
}

unsigned long CKyr_AISystemEditor::GetSelectedCreatureEmitterFlags()
{
    CKyr_CreatureEmitter* e = SelectedEmitter();
    // With nothing selected the result is 0, the same as for an emitter with no flags set.
    return e ? e->dwFlags : 0;
}

Result CKyr_AISystemEditor::SetSelectedCreatureEmitterFlag(int bSet, unsigned long dwFlag)
{
    CKyr_CreatureEmitter* e = SelectedEmitter();
    if (!e)
        return Res_Error;
    // Only the value 1 sets the flag; any other clears it. With flags 5, clearing flag 4 leaves 1.
    e->dwFlags = bSet == 1 ? (e->dwFlags | dwFlag) : (e->dwFlags & ~dwFlag);
    return Res_Ok;
}

Result CKyr_AISystemEditor::SetSelectedCreatureEmitterName(const wchar_t* lpName)
{
    CKyr_CreatureEmitter* e = SelectedEmitter();
    if (!e)
        return Res_Error;
    return e->SetName(lpName ? lpName : L"");
}

const wchar_t* CKyr_AISystemEditor::GetSelectedCreatureEmitterName()
{
    CKyr_CreatureEmitter* e = SelectedEmitter();
    return e ? e->GetName() : L"";
}

// ---------------------------------------------------------------------------
// Emitter paths

Result CKyr_AISystemEditor::AddCreatureEmitterPath(const CMath_Vector3& p, const wchar_t*, int)
{
    CKyr_CreatureEmitter* e = SelectedEmitter();
    if (!e)
        return Res_Error;
    // The spacing test covers this emitter's own path; points of other emitters may lie close by.
    for (unsigned long i = 0; i < e->kPath.GetNumItems(); ++i)
        if (SquareMagnitude(*e->kPath[i] - p) < RefusedSquared)
            return Res_Error;
    CMath_Vector3* lpPoint = e->kPath.Add();
    if (!lpPoint)
        return Res_Error;
    *lpPoint = p;
    return Res_Ok;
}

Result CKyr_AISystemEditor::SelectCreatureEmitterPath(SceneData& kView, CSys_MouseTracker& kMouse)
{
    if (!lpAISystem)
        return Res_Ok;
    for (unsigned long e = 0; e < lpAISystem->GetNumEmitters(); ++e)
    {
        TArray<CMath_Vector3>& kPath = lpAISystem->GetEmitter(e)->kPath;
        const unsigned long dwHit = Pick(kView, kMouse, kPath.GetNumItems(), [&](unsigned long i) { return *kPath[i]; });
        if (dwHit != None)
        {
            // A point's index means something only within its own emitter's path, so both are
            // selected together. If paths of several emitters are hit, the last emitter wins.
            dwSelectedEmitter = e;
            dwSelectedPathPoint = dwHit;
        }
    }
    return Res_Ok;
}

Result CKyr_AISystemEditor::DeselectCreatureEmitterPath()
{
    dwSelectedPathPoint = None;
    return Res_Ok;
}

Result CKyr_AISystemEditor::DeleteSelectedCreatureEmitterPath()
{
    CKyr_CreatureEmitter* e = SelectedEmitter();
    // The point may have been selected on another emitter with a longer path, so its index is
    // tested against the present one.
    if (!e || dwSelectedPathPoint >= e->kPath.GetNumItems())
        return Res_Error;
    // The points form a sequence, so the rest must keep their order, which filling the gap with
    // the last point would break.
    e->kPath.DeleteOrdered(dwSelectedPathPoint);
    dwSelectedPathPoint = None;
    return Res_Ok;
}

Result CKyr_AISystemEditor::MoveCreatureEmitterPath(SceneData&, CMath_Vector3 p)
{
    CKyr_CreatureEmitter* e = SelectedEmitter();
    if (!e || dwSelectedPathPoint >= e->kPath.GetNumItems())
        return Res_Error;
    *e->kPath[dwSelectedPathPoint] = p;
    return Res_Ok;
}

// ---------------------------------------------------------------------------
// Modes and counts

Result CKyr_AISystemEditor::SetAIEditMode(unsigned long dwNewMode, int bDeselectEmitters)
{
    dwMode = dwNewMode;
    dwSelectedNode = None;
    dwSelectedEdge = None;
    // Node and edge selections are dropped on each mode change, but the emitter and its path point
    // survive unless the caller passes 1.
    if (bDeselectEmitters == 1)
    {
        dwSelectedEmitter = None;
        dwSelectedPathPoint = None;
    }
    return Res_Ok;
}

// The three counts read 0 while no AI system is set, so they can be called at any time.
unsigned long CKyr_AISystemEditor::GetNumNodes() { return lpAISystem ? lpAISystem->GetNumVertices() : 0; }
unsigned long CKyr_AISystemEditor::GetNumEdges() { return lpAISystem ? lpAISystem->GetNumEdges() : 0; }
unsigned long CKyr_AISystemEditor::GetNumCreatureEmitters() { return lpAISystem ? lpAISystem->GetNumEmitters() : 0; }
