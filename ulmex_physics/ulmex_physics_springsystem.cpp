/*
 * Simulates grids of nodes joined by springs, moved by gravity and a changing wind, and hands the
 * result to a renderer. Creating the system builds one mesh per kind: vertices are placed, springs
 * take their rest lengths from those places, and some nodes are pinned. Nodes point into their
 * mesh's vertex array, so a time step moves the vertices directly, and that array must not be
 * resized while nodes exist. The system's MoveTime sets the force and steps the flagged meshes;
 * CalculateNormals and Update are separate calls for the owner to make afterwards. Handles hold
 * only a system pointer and a mesh index.
 */
#include "ulmex_physics_springsystem.h"

#include "core_system_log.h"
#include "core_system_timer.h"
#include "ulmex_physics_log.h"

#include <cmath>

// [SECTION] Kind table

namespace
{
// Distance between neighbouring nodes in a row or column of the flat kinds: 16 nodes span 15 x
// 0.1875 = 2.8125 units.
const float GridStep = 0.1875f;
const float TwoPi = 6.28318530718f;
// Longest time one call may advance the meshes; the system's MoveTime cuts longer steps to it.
const float MaxStep = 0.016f;
const float LinkDistanceSquared = 0.14203475f; // about 2.01 grid steps

// Column and row steps of the eight neighbour directions.
const int DirColumn[8] = {1, 1, 0, -1, -1, -1, 0, 1};
// Direction d is (DirColumn[d], DirRow[d]): 0 is the next column, 2 the next row, and each number
// turns 45 degrees further. CalculateNormals depends on this order, because it crosses consecutive
// edges.
const int DirRow[8] = {0, 1, 1, 1, 0, -1, -1, -1};

struct SKindSize
{
    unsigned long dwWidth, dwHeight;
};
// Indexed by kind, so the order must match the kind numbers tested in PlaceVertices, PinNodes and
// SetKindConstants. Kind 12, for example, has 32 columns and 4 rows.
const SKindSize KindSizes[CPhysics_SpringSystem_Mesh::NumKinds] = {
    {16, 8}, {16, 8}, {8, 16},  {8, 16},  {8, 16}, {8, 16},  {8, 16},  {8, 16},
    {8, 16}, {8, 16}, {16, 16}, {16, 16}, {32, 4}, {16, 16}, {16, 16},
};

// i / (n - 1), 0 for a single row or column.
float Fraction(unsigned long i, unsigned long n) { return n > 1 ? static_cast<float>(i) / (n - 1) : 0.0f; }

// First direction and count of a run of directions, by the node's place on
// the grid: top/bottom and left/right as given.
void DirectionRun(int bTop, int bBottom, int bLeft, int bRight, int* lpFirst, int* lpCount)
{
    // Each pair is first direction and count, chosen so that the run stays on the grid. The left
    // edge has {6, 5}: directions 6, 7, 8, 9, 10, which the caller wraps with & 7 to 6, 7, 0, 1,
    // 2, leaving out the three that point left.
    static const int Runs[3][3][2] = {
        {{0, 3}, {0, 5}, {2, 3}}, // top: left, middle, right
        {{6, 5}, {0, 8}, {2, 5}}, // middle rows
        {{6, 3}, {4, 5}, {4, 3}}, // bottom
    };
    // On a very small grid a node can be at both edges; top then wins over bottom and left over
    // right, and BuildField drops the targets that fall outside.
    int r = bTop ? 0 : (bBottom ? 2 : 1);
    int c = bLeft ? 0 : (bRight ? 2 : 1);
    *lpFirst = Runs[r][c][0];
    *lpCount = Runs[r][c][1];
}
} // namespace

// [SECTION] Nodes and springs

CSpringNode::CSpringNode()
    : lpPosition(nullptr), lpNormal(nullptr), vVelocity(0.0f, 0.0f, 0.0f), dwNeighbours(0), bPinned(0)
{
    aSprings.SetGrowStep(32);
}

CSpringNode::CSpringNode(CMath_Vector3* lpPositionIn, CMath_Vector3* lpNormalIn)
    : lpPosition(lpPositionIn), lpNormal(lpNormalIn), vVelocity(0.0f, 0.0f, 0.0f), dwNeighbours(0), bPinned(0)
{
    aSprings.SetGrowStep(16);
}

// The rest length is the distance at this moment, so both nodes must already have their positions,
// and a mesh starts with its springs unstretched. The spring acts on this node only; the other end
// needs its own entry, which the builders add when they reach that node.
Result CSpringNode::AddSpring(CSpringNode* lpOther)
{
    CSpring* lpSpring = aSprings.Add();
    if (!lpSpring)
        return Res_Error;
    lpSpring->lpNode = lpOther;
    lpSpring->fRestLength = Magnitude(*lpOther->lpPosition - *lpPosition);
    return Res_Ok;
}

// [SECTION] Mesh building

CPhysics_SpringSystem_Mesh::CPhysics_SpringSystem_Mesh()
    : bUpdate(1), dwWidth(16), dwHeight(16), fStiffness(800.0f), vForce(0.0f, 0.0f, 0.0f),
      vForceScale(1.0f, 1.0f, 1.0f), Box(CMath_Vector3(0.0f, 0.0f, 0.0f), CMath_Vector3(0.0f, 0.0f, 0.0f)),
      lpRenderable(nullptr), lpRenderer(nullptr)
{
}

CPhysics_SpringSystem_Mesh::~CPhysics_SpringSystem_Mesh() { Destroy(); }

// Returns the mesh to its empty state but keeps lpRenderer, the grid size and bUpdate, so that
// InitializeMesh can start here and still ask the same renderer for a new object.
Result CPhysics_SpringSystem_Mesh::Destroy()
{
    aNodes.DeleteAll();
    aVertices.DeleteAll();
    aModelVertices.DeleteAll();
    aIndices.DeleteAll();
    if (lpRenderable && lpRenderer)
        lpRenderer->DeleteRenderingObject(lpRenderable);
    lpRenderable = nullptr;
    // SetKindConstants writes only the values that differ from these defaults, so without this
    // reset a rebuilt mesh would keep those of its former kind.
    fStiffness = 800.0f;
    vForce = CMath_Vector3(0.0f, 0.0f, 0.0f);
    vForceScale = CMath_Vector3(1.0f, 1.0f, 1.0f);
    return Res_Ok;
}

// Order matters: the springs measure the placed vertices, and pinning needs the nodes that the
// spring builders make. A zero size gives Res_Error, while an unknown kind gives Res_Ok and an
// empty mesh. Failure in a later step empties the mesh again.
Result CPhysics_SpringSystem_Mesh::InitializeMesh(unsigned long dwKind, unsigned long dwWidthIn,
                                                  unsigned long dwHeightIn)
{
    Destroy();
    dwWidth = dwWidthIn;
    dwHeight = dwHeightIn;
    if (dwWidth == 0 || dwHeight == 0)
        return Res_Error;
    if (dwKind >= NumKinds)
        return Res_Ok;
    // Dividing instead of multiplying keeps the test right for sizes whose product would overflow.
    if (dwWidth > MaxNodes || dwHeight > MaxNodes / dwWidth)
    {
        PhysicsLog(Log_Error, L"Spring system: a mesh of %lu x %lu nodes is too large", dwWidth, dwHeight);
        return Res_Error;
    }
    unsigned long dwCount = dwWidth * dwHeight;
    // Each grid cell takes two triangles, so 16 x 16 nodes have 15 x 15 x 6 = 1350 indices.
    if (aVertices.CreateMultiple(dwCount) != Res_Ok || aModelVertices.CreateMultiple(dwCount) != Res_Ok ||
        aIndices.CreateMultiple((dwHeight - 1) * (dwWidth - 1) * 6) != Res_Ok)
    {
        PhysicsLog(Log_Error, L"Spring system: no memory for a mesh of %lu x %lu nodes", dwWidth, dwHeight);
        Destroy();
        return Res_Error;
    }
    PlaceVertices(dwKind);
    MakeTriangles(dwKind);
    // Kind 12 is a ring in cross-section, so grid directions would miss the links from its last
    // row to its first; _BuildMesh links by distance instead.
    Result eSprings = dwKind == 12 ? _BuildMesh() : BuildField(dwWidth, dwHeight, aVertices.GetData());
    if (eSprings != Res_Ok)
    {
        PhysicsLog(Log_Error, L"Spring system: the springs of a mesh of kind %lu could not be made", dwKind);
        Destroy();
        return Res_Error;
    }
    PinNodes(dwKind);
    if (lpRenderer)
        lpRenderable = lpRenderer->AddRenderingObject();
    SetKindConstants(dwKind);
    return Res_Ok;
}

// Rows run along i and columns along j. Most kinds hang from y = 3 in the x-y or y-z plane, kind
// 10 lies flat at y = 0, kind 12 is a thin tube along x, and kinds 13 and 14 are a flared tube
// going down from y = 0.
void CPhysics_SpringSystem_Mesh::PlaceVertices(unsigned long dwKind)
{
    const float s = GridStep;
    // Row spacing of kinds 13 and 14: 16 rows give 0.075, so the last row lies at y = -1.125.
    // InitializeMesh has already refused a height of zero.
    float t = 1.2f / dwHeight;
    for (unsigned long i = 0; i < dwHeight; ++i)
        for (unsigned long j = 0; j < dwWidth; ++j)
        {
            SpringSystemVertex* v = aVertices[i * dwWidth + j];
            float fI = static_cast<float>(i), fJ = static_cast<float>(j);
            v->vNormal = CMath_Vector3(0.0f, 1.0f, 0.0f);
            v->fU = Fraction(j, dwWidth);
            v->fV = Fraction(i, dwHeight);
            if (dwKind <= 1)
            {
                // These kinds have the texture turned: u falls from 1 to 0 down the rows and v
                // rises along the columns.
                v->fU = 1.0f - Fraction(i, dwHeight);
                v->fV = Fraction(j, dwWidth);
            }
            if (dwKind == 4 || dwKind == 5 || dwKind == 8 || dwKind == 9)
                v->vPosition = CMath_Vector3(0.0f, 3.0f - fI * s, fJ * s);
            else if (dwKind == 10)
                v->vPosition = CMath_Vector3(fJ * s, 0.0f, 3.0f - fI * s);
            else if (dwKind == 12)
            {
                // Divided by the row count, not one less, so no row repeats: 4 rows stand at 0,
                // 90, 180 and 270 degrees.
                float fTheta = fI * TwoPi / dwHeight;
                v->vPosition = CMath_Vector3(fJ * s, 0.05f * std::sin(fTheta), 0.05f * std::cos(fTheta));
            }
            else if (dwKind == 13 || dwKind == 14)
            {
                // Only the first three rows differ in radius, and these are the rows PinNodes
                // holds for these kinds.
                float r = i == 0 ? 0.115f : (i == 1 ? 0.155f : (i == 2 ? 0.195f : 0.2f));
                // Here the divisor is one less than the width, so the first and last columns meet
                // at the seam with different u. BuildField does not wrap, so no spring joins the
                // two columns.
                float fPhi = dwWidth > 1 ? fJ * TwoPi / (dwWidth - 1) : 0.0f;
                float fSin = std::sin(fPhi);
                // Flattens the circle unevenly: at full sine a radius of 0.2 reaches 0.14 on the
                // positive x side and 0.24 on the negative.
                float x = fSin < 0.0f ? r * fSin * 1.2f : r * fSin * 0.7f;
                v->vPosition = CMath_Vector3(x, -t * fI, r * std::cos(fPhi) * 1.1f);
                v->fU += 0.25f;
            }
            else
                v->vPosition = CMath_Vector3(fJ * s, 3.0f - fI * s, 0.0f);
        }
}

// Writes exactly the indices InitializeMesh reserved, six per cell. In a grid 16 wide the first
// cell gives 0, 1, 16 and 1, 17, 16; kind 12 uses the opposite winding.
void CPhysics_SpringSystem_Mesh::MakeTriangles(unsigned long dwKind)
{
    unsigned long* p = aIndices.GetData();
    for (unsigned long i = 0; i + 1 < dwHeight; ++i)
        for (unsigned long j = 0; j + 1 < dwWidth; ++j)
        {
            unsigned long a = i * dwWidth + j, w = dwWidth;
            if (dwKind == 12)
            {
                p[0] = a, p[1] = a + w, p[2] = a + 1;
                p[3] = a + 1, p[4] = a + w, p[5] = a + w + 1;
            }
            else
            {
                p[0] = a, p[1] = a + 1, p[2] = a + w;
                p[3] = a + 1, p[4] = a + w + 1, p[5] = a + w;
            }
            p += 6;
        }
}

// Holds the first column for kinds 0 and 1, the top row for 2 to 9, the four corners for 10 and
// 11, both end columns for 12 and the top three rows for the rest. MoveTime never moves a pinned
// node, but its springs still pull the free ones.
void CPhysics_SpringSystem_Mesh::PinNodes(unsigned long dwKind)
{
    unsigned long w = dwWidth, h = dwHeight;
    for (unsigned long i = 0; i < h; ++i)
        for (unsigned long j = 0; j < w; ++j)
        {
            int bPin;
            if (dwKind <= 1)
                bPin = j == 0;
            else if (dwKind <= 9)
                bPin = i == 0;
            else if (dwKind <= 11)
                bPin = (i == 0 || i == h - 1) && (j == 0 || j == w - 1);
            else if (dwKind == 12)
                bPin = j == 0 || j == w - 1;
            else
                bPin = i <= 2;
            aNodes[i * w + j]->bPinned = bPin;
        }
}

// Kinds 12 and up keep the stiffness of 800 that Destroy set. The force scale covers gravity as
// well as wind, so those kinds feel -0.98 instead of -9.8 downward, while kinds 6 to 9 keep full
// gravity and a tenth of the wind.
void CPhysics_SpringSystem_Mesh::SetKindConstants(unsigned long dwKind)
{
    if (dwKind <= 9)
        fStiffness = (dwKind & 1) ? 200.0f : 800.0f;
    else if (dwKind <= 11)
        fStiffness = 1200.0f;
    if (dwKind >= 6 && dwKind <= 9)
        vForceScale = CMath_Vector3(0.1f, 1.0f, 0.1f);
    else if (dwKind >= 12)
        vForceScale = CMath_Vector3(0.1f, 0.1f, 0.1f);
}

// Makes one node per vertex with the same index and points it at that vertex's position and
// normal. Both spring builders call this first, since AddSpring reads positions through the nodes.
Result CPhysics_SpringSystem_Mesh::MakeNodes()
{
    unsigned long n = aVertices.GetNumItems();
    if (n == 0 || aNodes.CreateMultiple(n) != Res_Ok)
        return Res_Error;
    for (unsigned long k = 0; k < n; ++k)
    {
        SpringSystemVertex* v = aVertices[k];
        CSpringNode* lpNode = aNodes[k];
        lpNode->lpPosition = &v->vPosition;
        lpNode->lpNormal = &v->vNormal;
        lpNode->aSprings.SetGrowStep(16);
    }
    return Res_Ok;
}

Result CPhysics_SpringSystem_Mesh::BuildField(unsigned long dwWidthIn, unsigned long dwHeightIn,
                                              SpringSystemVertex* lpVertices)
{
    // lpVertices serves only as a check that the caller means this mesh's own array; the nodes
    // always take aVertices.
    if (!lpVertices || lpVertices != aVertices.GetData() || dwWidthIn * dwHeightIn != aVertices.GetNumItems() ||
        MakeNodes() != Res_Ok)
        return Res_Error;
    long w = static_cast<long>(dwWidthIn), h = static_cast<long>(dwHeightIn);
    for (long i = 0; i < h; ++i)
        for (long j = 0; j < w; ++j)
        {
            CSpringNode* lpNode = aNodes[i * w + j];
            // One-step springs come first so that the first dwNeighbours entries are the direct
            // neighbours in turning order, which CalculateNormals uses as its fan. The two-step
            // springs then resist folding; an inner node ends up with 8 + 8 = 16 springs.
            for (long dwSteps = 1; dwSteps <= 2; ++dwSteps)
            {
                int iFirst, iCount;
                if (dwSteps == 1)
                    DirectionRun(i == 0, i == h - 1, j == 0, j == w - 1, &iFirst, &iCount);
                else
                    DirectionRun(i<2, i> h - 3, j<2, j> w - 3, &iFirst, &iCount);
                for (int d = iFirst; d < iFirst + iCount; ++d)
                {
                    long c = j + DirColumn[d & 7] * dwSteps, r = i + DirRow[d & 7] * dwSteps;
                    if (c < 0 || c >= w || r < 0 || r >= h) // grids under 4 nodes across
                        continue;
                    if (lpNode->AddSpring(aNodes[r * w + c]) != Res_Ok)
                        return Res_Error;
                    if (dwSteps == 1)
                        ++lpNode->dwNeighbours;
                }
            }
        }
    return Res_Ok;
}

// Tries each pair of nodes in both orders, so the cost grows with the square of the node count and
// both ends get a spring. In kind 12 an inner node links to 3 nodes of its own ring, 4 in each
// adjacent ring and, two rings away, only the one in its own row: 0.375 squared is 0.1406, under
// the limit, while the next nearest is at 0.1456. That makes 13.
Result CPhysics_SpringSystem_Mesh::_BuildMesh()
{
    if (MakeNodes() != Res_Ok)
        return Res_Error;
    unsigned long n = aNodes.GetNumItems();
    for (unsigned long a = 0; a < n; ++a)
    {
        CSpringNode* lpNode = aNodes[a];
        for (unsigned long k = 0; k < n; ++k)
        {
            if (k == a || SquareMagnitude(*aNodes[k]->lpPosition - *lpNode->lpPosition) >= LinkDistanceSquared)
                continue;
            if (lpNode->AddSpring(aNodes[k]) != Res_Ok)
                return Res_Error;
            ++lpNode->dwNeighbours;
        }
    }
    return Res_Ok;
}

// [SECTION] Mesh step, normals and drawing

void CPhysics_SpringSystem_Mesh::SetRenderer(CSpringSystem_Renderer* lpRendererIn)
{
    // Setting the same renderer again must not throw away a render object that is in use.
    if (lpRendererIn == lpRenderer)
        return;
    // The old renderer is called here, so it must still exist when it is replaced.
    if (lpRenderable && lpRenderer)
        lpRenderer->DeleteRenderingObject(lpRenderable);
    lpRenderable = nullptr;
    lpRenderer = lpRendererIn;
    // A mesh without nodes waits: InitializeMesh asks for its object once it is built. A new
    // object stays empty until the next Update.
    if (lpRenderer && aNodes.GetNumItems())
        lpRenderable = lpRenderer->AddRenderingObject();
}

Result CPhysics_SpringSystem_Mesh::SetForce(CMath_Vector3 vForceIn)
{
    vForce = vForceIn;
    return Res_Ok;
}

Result CPhysics_SpringSystem_Mesh::MoveTime(float h)
{
    // Written as a negated test so that NaN is refused along with zero and negative steps.
    if (!(h > 0.0f) || !std::isfinite(h))
        return Res_Ok;
    CMath_Vector3 f(vForce.x * vForceScale.x, vForce.y * vForceScale.y, vForce.z * vForceScale.z);
    // Velocity halves per second whatever the step size: a step of 0.016 keeps about 0.989 of it.
    float fDamping = std::pow(0.5f, h);
    float fSpringScale = h * fStiffness;
    unsigned long n = aNodes.GetNumItems();
    CSpringNode* lpNodes = aNodes.GetData();
    // All velocities are worked out before any position changes, so every node sees its neighbours
    // as they stood at the start of the step and the result does not depend on node order.
    for (unsigned long k = 0; k < n; ++k)
    {
        CSpringNode& kNode = lpNodes[k];
        if (kNode.bPinned)
            continue;
        CMath_Vector3 v = kNode.vVelocity * fDamping;
        const CMath_Vector3 p = *kNode.lpPosition;
        const CSpring* lpSprings = kNode.aSprings.GetData();
        for (unsigned long m = 0, c = kNode.aSprings.GetNumItems(); m < c; ++m)
        {
            CMath_Vector3 d = *lpSprings[m].lpNode->lpPosition - p;
            float L = Magnitude(d);
            if (!(L > 0.0f)) // ends that meet pull in no direction
                continue;
            // Pulls toward the other end when stretched and away when compressed. With stiffness
            // 800, h = 0.016, rest length 0.1875 and length 0.2, the change is 0.95 x 0.0125 x
            // 12.8 = 0.152 units per second.
            v += d * (0.95f * (L - lpSprings[m].fRestLength) / L * fSpringScale);
        }
        // The force is used as an acceleration; nodes carry no mass.
        kNode.vVelocity = v + f * h;
    }
    // A step stiffer than the springs allow overshoots and grows; a node
    // whose next place is no longer a number stays where it is and stops.
    for (unsigned long k = 0; k < n; ++k)
    {
        CSpringNode& kNode = lpNodes[k];
        if (kNode.bPinned)
            continue;
        const CMath_Vector3 p = *kNode.lpPosition + kNode.vVelocity * h;
        if (std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z))
            *kNode.lpPosition = p;
        else
            kNode.vVelocity = CMath_Vector3(0.0f, 0.0f, 0.0f);
    }
    return Res_Ok;
}

// Sums the cross products of consecutive edges to the direct neighbours and stores the unit result
// in the node's vertex. It reads current positions, so it belongs after MoveTime.
Result CPhysics_SpringSystem_Mesh::CalculateNormals()
{
    for (unsigned long k = 0, n = aNodes.GetNumItems(); k < n; ++k)
    {
        CSpringNode* lpNode = aNodes[k];
        unsigned long dwFan = lpNode->dwNeighbours < lpNode->aSprings.GetNumItems() ? lpNode->dwNeighbours
                                                                                    : lpNode->aSprings.GetNumItems();
        // One edge alone spans no plane.
        if (dwFan < 2)
            continue;
        CMath_Vector3 vPrevious = *lpNode->aSprings[0]->lpNode->lpPosition - *lpNode->lpPosition;
        CMath_Vector3 vSum(0.0f, 0.0f, 0.0f);
        for (unsigned long m = 1; m < dwFan; ++m)
        {
            CMath_Vector3 e = *lpNode->aSprings[m]->lpNode->lpPosition - *lpNode->lpPosition;
            // Dividing by both edge lengths leaves the sine of the angle between them, so long
            // edges do not outweigh short ones. An edge of zero length is skipped.
            float fScale = std::sqrt(SquareMagnitude(e) * SquareMagnitude(vPrevious));
            if (fScale > 0.0f)
                vSum += CrossProduct(vPrevious, e) / fScale;
            vPrevious = e;
        }
        float fLength = Magnitude(vSum);
        if (fLength > 0.0f && std::isfinite(fLength)) // a flat or folded fan keeps its normal
            *lpNode->lpNormal = vSum / fLength;
    }
    return Res_Ok;
}

// Rebuilds the bounding box and the render object's lists from the current positions. Without a
// render object it stops with Res_Error before touching the box, so the box then keeps its former
// value.
Result CPhysics_SpringSystem_Mesh::Update()
{
    unsigned long n = aNodes.GetNumItems();
    if (!lpRenderable || !aVertices.GetNumItems() || !aModelVertices.GetNumItems() || !dwWidth || !dwHeight ||
        n != aModelVertices.GetNumItems())
        return Res_Error;
    // AddIndexedList appends, so the last frame's lists have to be emptied first.
    lpRenderable->Clear();
    for (unsigned long i = 0; i < n; ++i)
    {
        // The box starts at the first node rather than at zero, which would wrongly take in the
        // origin.
        const CMath_Vector3& p = *aNodes[i]->lpPosition;
        if (i == 0)
            Box = CMath_AABB(p, p);
        else
            Box.IncludeVector(p);
        SpringModelVertex* m = aModelVertices[i];
        const SpringSystemVertex* v = aVertices[i];
        m->vPosition = p;
        m->vNormal = CMath_Vector3(0.0f, 1.0f, 0.0f);
        m->fU = v->fU;
        m->fV = v->fV;
        m->vTangent = CMath_Vector3(1.0f, 0.0f, 0.0f);
        m->vSecond = CMath_Vector3(0.0f, 0.0f, 1.0f);
        m->fU2 = m->fV2 = m->fWeight = 0.0f;
    }
    unsigned long dwIndices = aIndices.GetNumItems();
    lpRenderable->AddIndexedList(dwWidth * dwHeight, aModelVertices.GetData(), dwIndices, aIndices.GetData(),
                                 dwIndices / 3);
    lpRenderable->RefreshVertexBuffer();
    return Res_Ok;
}

// [SECTION] Handles

Result CSpringHandle::Destroy()
{
    dwIndex = 0xFFFFFFFF;
    lpSpringSystem = nullptr;
    return Res_Ok;
}

CSpringSystem_RenderObject* CSpringHandle::GetRenderableObject() const
{
    CPhysics_SpringSystem_Mesh* lpMesh = lpSpringSystem ? lpSpringSystem->GetPhysicsMesh(dwIndex) : nullptr;
    return lpMesh ? lpMesh->lpRenderable : nullptr;
}

// Without a system or mesh the answer is a box of 0.01 units at the origin, small but not empty.
CMath_AABB CSpringHandle::GetAABB() const
{
    CPhysics_SpringSystem_Mesh* lpMesh = lpSpringSystem ? lpSpringSystem->GetPhysicsMesh(dwIndex) : nullptr;
    if (!lpMesh)
        return CMath_AABB(CMath_Vector3(0.0f, 0.0f, 0.0f), CMath_Vector3(0.01f, 0.01f, 0.01f));
    return lpMesh->GetAABB();
}

Result CSpringHandle::UpdateOnNextFrame() { return lpSpringSystem ? lpSpringSystem->UpdateOnNextFrame(dwIndex) : 0; }

// [SECTION] The system

CPhysics_SpringSystem::CPhysics_SpringSystem() : vForce(0.0f, 0.0f, 0.0f), lpRenderer(nullptr) {}

CPhysics_SpringSystem::~CPhysics_SpringSystem() { Destroy(); }

// A mesh's destructor gives its render object back, so the renderer must still exist here.
// lpRenderer itself is kept for a later Create.
Result CPhysics_SpringSystem::Destroy()
{
    aMeshes.DeleteAll();
    return Res_Ok;
}

Result CPhysics_SpringSystem::Create(CGraphics_System* lpGraphics)
{
    Destroy(); // a second Create rebuilds the kinds rather than appending more
    SetGraphicsSystem(lpGraphics);
    for (unsigned long k = 0; k < CPhysics_SpringSystem_Mesh::NumKinds; ++k)
    {
        CPhysics_SpringSystem_Mesh* lpMesh = aMeshes.Add();
        if (!lpMesh)
        {
            PhysicsLog(Log_Error, L"Spring system: no memory for the mesh of kind %lu", k);
            continue;
        }
        lpMesh->SetGraphicsSystem(lpGraphics);
        // Set before InitializeMesh, which is where the mesh asks the renderer for its object.
        lpMesh->SetRenderer(lpRenderer);
        lpMesh->InitializeMesh(k, KindSizes[k].dwWidth, KindSizes[k].dwHeight);
    }
    return Res_Ok;
}

// The angle turns once in 10 seconds while the formula changes every second in a cycle of three.
// At 2500 ms of turn the sine is 1 and the cosine 0, so the first formula gives (9, 0, 12) and the
// other two (12, 0, 9). The wind never reverses: x stays at 6 or more and z at 3 or more.
CMath_Vector3 CPhysics_SpringSystem::WindAt(unsigned long dwTurnMs, unsigned long dwPhaseMs)
{
    float fTheta = static_cast<float>(dwTurnMs % 10000) / 10000.0f * TwoPi;
    unsigned long p = dwPhaseMs % 3000;
    float fSin = std::sin(fTheta), fCos = std::cos(fTheta);
    if (p < 1000)
        return CMath_Vector3(3.0f * (fCos + 3.0f), 0.0f, 3.0f * (fSin + fCos + 3.0f));
    if (p < 2000)
        return CMath_Vector3(3.0f * (fSin + 3.0f), 0.0f, 3.0f * (fCos + 3.0f));
    return CMath_Vector3(3.0f * (fSin + 3.0f), 0.0f, 3.0f * (fSin + 2.0f));
}

Result CPhysics_SpringSystem::MoveTime(float fStep)
{
    // A frame of 0.05 still advances the meshes by only 0.016, so they slow down rather than take
    // a step too large for their springs.
    float h = fStep < MaxStep ? fStep : MaxStep;
    if (!(fStep > 0.0f)) // a negative or NaN step is no time at all
        h = 0.0f;
    unsigned long dwTurn = Sys_GetTimerMilliseconds();
    unsigned long dwPhase = Sys_GetTimerMilliseconds();
    CMath_Vector3 vWind = WindAt(dwTurn, dwPhase);
    // Replaces the force on each call, even for a step of zero, so a value set through SetForce
    // lasts only until the next MoveTime.
    SetForce(CMath_Vector3(vWind.x, -9.8f, vWind.z));
    if (h == 0.0f)
        return Res_Ok;
    for (unsigned long i = 0; i < aMeshes.GetNumItems(); ++i)
        if (aMeshes.Get(i)->bUpdate == 1)
            aMeshes.Get(i)->MoveTime(h);
    return Res_Ok;
}

Result CPhysics_SpringSystem::SetForce(CMath_Vector3 vForceIn)
{
    vForce = vForceIn;
    for (unsigned long i = 0; i < aMeshes.GetNumItems(); ++i)
        aMeshes.Get(i)->SetForce(vForceIn);
    return Res_Ok;
}

// The kind is stored as the mesh index without a check, relying on Create adding the meshes in
// kind order. The system keeps no record of the handle, so the handle must not be used after the
// system is gone.
Result CPhysics_SpringSystem::CreateResource(CSpringHandle& kHandle, unsigned long dwKind, unsigned long)
{
    kHandle.dwIndex = dwKind;
    kHandle.lpSpringSystem = this;
    return Res_Ok;
}

Result CPhysics_SpringSystem::UpdateOnNextFrame(unsigned long i)
{
    CPhysics_SpringSystem_Mesh* lpMesh = aMeshes.Get(i);
    if (!lpMesh)
        return 0;
    // The flag stays set until ClearAllMeshUpdateFlags. Clearing all and then marking the wanted
    // meshes before MoveTime limits the stepping to those; Update and CalculateNormals ignore the
    // flag.
    lpMesh->bUpdate = 1;
    return Res_Ok;
}

Result CPhysics_SpringSystem::ClearAllMeshUpdateFlags()
{
    for (unsigned long i = 0; i < aMeshes.GetNumItems(); ++i)
        aMeshes.Get(i)->bUpdate = 0;
    return Res_Ok;
}

Result CPhysics_SpringSystem::Update()
{
    for (unsigned long i = 0; i < aMeshes.GetNumItems(); ++i)
        aMeshes.Get(i)->Update();
    return Res_Ok;
}

Result CPhysics_SpringSystem::Update(CSpringHandle& kHandle)
{
    CPhysics_SpringSystem_Mesh* lpMesh = aMeshes.Get(kHandle.dwIndex);
    if (!lpMesh)
        return 0;
    lpMesh->Update();
    return Res_Ok;
}

void CPhysics_SpringSystem::SetRenderer(CSpringSystem_Renderer* lpRendererIn)
{
    // Remembered as well as passed on, so that meshes made by a later Create get it too.
    lpRenderer = lpRendererIn;
    for (unsigned long i = 0; i < aMeshes.GetNumItems(); ++i)
        aMeshes.Get(i)->SetRenderer(lpRendererIn);
}

Result CPhysics_SpringSystem::CalculateNormals()
{
    for (unsigned long i = 0; i < aMeshes.GetNumItems(); ++i)
        aMeshes.Get(i)->CalculateNormals();
    return Res_Ok;
}
