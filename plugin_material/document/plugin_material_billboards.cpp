// Vegetation billboards, per-vertex ambient occlusion and the vegetation
// panel.
//
// A billboard is four vertices at one point P with two faces, a UV rectangle
// and two equal face spaces (normal N, tangent N x (0, 1, 0), binormal
// N x T); its shape lives only in the mapping channel, whose six corner
// offsets per billboard (the quad's two triangles, rotated about z) the
// vegetation shader adds when it draws. Existing faces get zero offsets.
#include "plugin_material_document.h"

#include <cmath>
#include <cwchar>

#include "core_graphics_model.h"
#include "core_gui.h"
#include "core_gui_popupmenu.h"
#include "core_math_tables.h"
#include "core_math_vector.h"
#include "core_system_loglevels.h"
#include "core_system_text.h"

namespace
{
// Vectors shorter than this count as having no direction; SafeNormalize then returns its fallback.
const float MinLength = 1e-6f;
const CMath_Vector3 Up(0.0f, 1.0f, 0.0f);
const CMath_Vector3 AlongX(1.0f, 0.0f, 0.0f);

// The position in this table is the primitive's type value, which PointAndNormal compares with the
// SVegetationNode types. Reordering the names would change the shape that existing graphs produce.
const wchar_t* const kPrimitiveNames[5] = {L"Veg_Sphere", L"Veg_Box", L"Veg_Cylinder", L"Veg_Cone", L"Veg_Torus"};

// Normalize, with a fallback for vectors too short to have a direction.
CMath_Vector3 SafeNormalize(const CMath_Vector3& v, const CMath_Vector3& kFallback)
{
    // The finite test also catches NaN and infinite components, which would otherwise spread into
    // every normal and tangent derived from the vector.
    const float fLength = Magnitude(v);
    return std::isfinite(fLength) && fLength >= MinLength ? v * (1.0f / fLength) : kFallback;
}

// A node without a name, or with a name outside the table, gives VegetationNone, and
// ReadVegetation skips it as a primitive. The comparison is exact, including case.
unsigned long PrimitiveType(const CSys_DataNode* lpNode)
{
    const wchar_t* lpName = lpNode->GetName()->Get();
    for (unsigned long t = 0; lpName && t < 5; ++t)
        if (std::wcscmp(lpName, kPrimitiveNames[t]) == 0)
            return t;
    return VegetationNone;
}

bool IsBillboardNode(const CSys_DataNode* lpNode)
{
    const wchar_t* lpName = lpNode->GetName()->Get();
    return lpName && std::wcscmp(lpName, L"Billboard") == 0;
}

typedef TKNode<CSys_DataNode> GraphNode;

void ReadPrimitive(GraphNode* n, SVegetationNode& v)
{
    v.dwMaterial = static_cast<unsigned long>(ScanNodeArgument_Int(n, L"material", 0));
    v.Position = CMath_Vector3(ScanNodeArgument_Float(n, L"position_x", 0), ScanNodeArgument_Float(n, L"position_y", 0),
                               ScanNodeArgument_Float(n, L"position_z", 0));
    v.Scale = CMath_Vector3(ScanNodeArgument_Float(n, L"scale_x", 0), ScanNodeArgument_Float(n, L"scale_y", 0),
                            ScanNodeArgument_Float(n, L"scale_z", 0));
    v.fRadius = ScanNodeArgument_Float(n, L"radius", 0);
}

void ReadBillboard(GraphNode* n, SBillboardNode& b)
{
    // The cast turns a negative count into a huge one, -1 into 4294967295, so such a node counts
    // heavily against the limit in AddBillboards.
    b.dwNumBillboards = static_cast<unsigned long>(ScanNodeArgument_Int(n, L"num_billboards", 0));
    b.fSizeMin = ScanNodeArgument_Float(n, L"size_min", 0);
    b.fSizeMax = ScanNodeArgument_Float(n, L"size_max", 0);
    b.fRotationMin = ScanNodeArgument_Float(n, L"rotation_min", 0);
    b.fRotationMax = ScanNodeArgument_Float(n, L"rotation_max", 0);
    b.fTexU = ScanNodeArgument_Float(n, L"tex_u", 0);
    b.fTexV = ScanNodeArgument_Float(n, L"tex_v", 0);
    b.fTexWidth = ScanNodeArgument_Float(n, L"tex_width", 0);
    b.fTexHeight = ScanNodeArgument_Float(n, L"tex_height", 0);
}

// A random direction in the xz plane (or in space), (1, 0, 0) when the draw
// gave a zero vector.
CMath_Vector3 RandomDirection(bool bFlat)
{
    // Each component is drawn in its own statement, because C++ does not fix the order in which
    // function arguments are evaluated. A flat direction takes two draws and a spatial one takes
    // three.
    const float x = Math_GetNegRand();
    const float y = bFlat ? 0.0f : Math_GetNegRand();
    const float z = Math_GetNegRand();
    return SafeNormalize(CMath_Vector3(x, y, z), AlongX);
}

// A point P inside the primitive and its normal N, by type.
void PointAndNormal(const SVegetationNode& v, CMath_Vector3& P, CMath_Vector3& N)
{
    const CMath_Vector3& p = v.Position;
    const CMath_Vector3& s = v.Scale;
    // The centre of a box whose lowest corner is the position.
    const CMath_Vector3 k = p + s * 0.5f;
    N = Up;
    switch (v.dwType)
    {
        case SVegetationNode::Sphere: {
            // The position is the sphere's centre. The unit direction is stretched per axis by the
            // scale and then shortened by a random part of the radius: with scale (2, 1, 1),
            // radius 3 and a draw of 0.5, direction (1, 0, 0) gives the offset (3, 0, 0). The
            // normal follows the stretched offset and is Up when that offset is zero.
            CMath_Vector3 d = RandomDirection(false);
            d = CMath_Vector3(d.x * s.x, d.y * s.y, d.z * s.z) * (Math_GetRand() * v.fRadius);
            P = p + d;
            N = SafeNormalize(d, Up);
            return;
        }
        case SVegetationNode::Box: {
            // The position is a corner of the box here, not its centre, and each axis gets its own
            // draw. The normal points from the box centre to P, so billboards on opposite sides
            // face away from each other.
            const float x = Math_GetRand() * s.x;
            const float y = Math_GetRand() * s.y;
            const float z = Math_GetRand() * s.z;
            P = CMath_Vector3(p.x + x, p.y + y, p.z + z);
            N = SafeNormalize(P - k, Up);
            return;
        }
        default: {
            // Cylinder, cone and torus share this branch. The position is the centre of the base,
            // the direction lies in the xz plane and the height is drawn separately. The torus
            // skips the random shortening, so its points stay on the rim, while the other two fill
            // their cross-section.
            CMath_Vector3 d = RandomDirection(true);
            if (v.dwType != SVegetationNode::Torus)
                d = d * Math_GetRand();
            d.x *= s.x;
            d.y = Math_GetRand() * s.y;
            d.z *= s.z;
            // The cone narrows linearly to its tip: at height 3 of 4 the factor is 1 - 3/4 = 0.25,
            // and at the base it is 1. A height of zero is left out because the division would
            // fail.
            if (v.dwType == SVegetationNode::Cone && s.y != 0.0f)
            {
                const float fTaper = 1.0f - d.y / s.y;
                d.x *= fTaper;
                d.z *= fTaper;
            }
            CMath_Vector3 kSide = d - k;
            kSide.y = 0.0f;
            N = SafeNormalize(kSide, Up);
            P = p + d;
            return;
        }
    }
}

// The arrays of the mesh grown at once for dwCount more billboards; the
// first new element of each.
struct SAppend
{
    CMath_Vector3* lpVertex;
    SGraphics_Face* lpFace;
    CMath_Vector3* lpUV;
    SGraphics_Face* lpUVFace;
    CGraphics_FaceSpace* lpSpace;
    CMath_Vector3* lpOffset;
    CGraphics_Mesh::CMappingChannel::SFace* lpOffsetFace;
    // Faces store absolute indices, while the pointers above address new elements from 0. These
    // three starts translate between them.
    unsigned long b, t, c; // first new vertex, UV and channel vertex
};

// Adds n elements and returns the first new one. bOk is shared by a chain of calls: after one
// failure the later ones add nothing and return null, so the caller tests once at the end. With n
// = 0 the result points past the last element and must not be written through. The pointer holds
// only until the same array grows again.
template <class T> T* Grow(TArray<T>& kArray, unsigned long n, bool& bOk)
{
    const unsigned long dwFirst = kArray.GetNumItems();
    if (!n)
        return kArray.GetData() + dwFirst;
    bOk = bOk && kArray.AddMultiple(n) == Res_Ok;
    return bOk ? kArray.GetData() + dwFirst : nullptr;
}

bool GrowMesh(CGraphics_Mesh& kMesh, CGraphics_Mesh::CMappingChannel& kChannel, unsigned long n, SAppend& a)
{
    bool bOk = true;
    // The starts are read before anything grows, since afterwards the counts would already include
    // the new elements.
    a.b = kMesh.GetVertexList()->GetNumItems();
    a.t = kMesh.GetDiffuseList()->GetNumItems();
    a.c = kChannel.GetVertexList()->GetNumItems();
    // Per billboard: 4 vertices, 2 faces, 4 UVs, 2 UV faces, 2 face spaces, and 6 offsets with 2
    // channel faces. The face, UV face, face space and channel face lists each get two entries per
    // billboard, so entry 2 * i in each of them describes the same triangle.
    a.lpVertex = Grow(*kMesh.GetVertexList(), 4 * n, bOk);
    a.lpFace = Grow(*kMesh.GetFaceList(), 2 * n, bOk);
    a.lpUV = Grow(*kMesh.GetDiffuseList(), 4 * n, bOk);
    a.lpUVFace = Grow(*kMesh.GetDiffuseFaceList(), 2 * n, bOk);
    a.lpSpace = Grow(*kMesh.GetNormalList(), 2 * n, bOk);
    a.lpOffset = Grow(*kChannel.GetVertexList(), 6 * n, bOk);
    a.lpOffsetFace = Grow(*kChannel.GetFaceList(), 2 * n, bOk);
    return bOk;
}

// Fills slot i of the space GrowMesh reserved and allocates nothing itself. The slots must be used
// as 0, 1, 2 and so on without gaps, or some of the new elements stay unwritten.
void WriteBillboard(SAppend& a, unsigned long i, const SVegetationNode& v, const SBillboardNode& s)
{
    CMath_Vector3 P, N;
    PointAndNormal(v, P, N);
    // With 100 old vertices and i = 2, b is 108 and the faces are (108, 109, 110) and (108, 110,
    // 111). The UV faces use the same pattern from their own start t, since the two lists may
    // differ in length.
    const unsigned long b = a.b + 4 * i, t = a.t + 4 * i, m = v.dwMaterial;
    for (int k = 0; k < 4; ++k)
        a.lpVertex[4 * i + k] = P;
    a.lpFace[2 * i] = SGraphics_Face{b, b + 1, b + 2, m};
    a.lpFace[2 * i + 1] = SGraphics_Face{b, b + 2, b + 3, m};
    const float u = s.fTexU, w = s.fTexWidth, tv = s.fTexV, h = s.fTexHeight;
    // The order matches the corner offsets below: vertex 0 is corner (-e, -e), 1 is (e, -e), 2 is
    // (e, e) and 3 is (-e, e). Changing one order without the other would twist or mirror the
    // texture.
    a.lpUV[4 * i] = CMath_Vector3(u + w, tv, 0);
    a.lpUV[4 * i + 1] = CMath_Vector3(u, tv, 0);
    a.lpUV[4 * i + 2] = CMath_Vector3(u, tv + h, 0);
    a.lpUV[4 * i + 3] = CMath_Vector3(u + w, tv + h, 0);
    a.lpUVFace[2 * i] = SGraphics_Face{t, t + 1, t + 2, m};
    a.lpUVFace[2 * i + 1] = SGraphics_Face{t, t + 2, t + 3, m};

    // A normal parallel to Up has a zero cross product with it, so T falls back to (1, 0, 0). For
    // N = Up that gives B = (0, 0, -1), and the three stay perpendicular.
    const CMath_Vector3 T = SafeNormalize(CrossProduct(N, Up), AlongX);
    const CMath_Vector3 B = SafeNormalize(CrossProduct(N, T), Up);
    CGraphics_FaceSpace kSpace;
    kSpace.kFaceNormal = N;
    for (int k = 0; k < 3; ++k)
    {
        kSpace.kNormal[k] = N;
        kSpace.kTangent[k] = T;
        kSpace.kBinormal[k] = B;
    }
    a.lpSpace[2 * i] = kSpace;
    a.lpSpace[2 * i + 1] = kSpace;

    // The size is drawn between the minimum and the maximum. It is the distance from the centre to
    // each edge, so a size of 0.5 makes a quad 1 unit wide.
    const float fSize = Math_GetRand() * (s.fSizeMax - s.fSizeMin) + s.fSizeMin;
    // Degrees become radians with the sign reversed: 90 gives about -1.571.
    const float fAngle = (Math_GetRand() * (s.fRotationMax - s.fRotationMin) + s.fRotationMin) * -6.2831855f / 360.0f;
    const CMath_Matrix4x4 M = MatrixRotateZ(fAngle);
    const float e = fSize;
    // The channel shares no corners between triangles, so each triangle brings its own three
    // offsets. Entries 0 to 2 belong to mesh vertices 0, 1, 2 and entries 3 to 5 to vertices 0, 2,
    // 3, as in the two faces above.
    const CMath_Vector3 kCorners[6] = {CMath_Vector3(-e, -e, 0), CMath_Vector3(e, -e, 0), CMath_Vector3(e, e, 0),
                                       CMath_Vector3(-e, -e, 0), CMath_Vector3(e, e, 0),  CMath_Vector3(-e, e, 0)};
    for (int k = 0; k < 6; ++k)
        a.lpOffset[6 * i + k] = PushInMatrix(kCorners[k], M);
    // c is the end of this billboard's six entries. With a.c = 30 and i = 0 it is 36, and the
    // faces are (30, 31, 32) and (33, 34, 35).
    const unsigned long c = a.c + 6 * (i + 1);
    a.lpOffsetFace[2 * i] = CGraphics_Mesh::CMappingChannel::SFace{c - 6, c - 5, c - 4};
    a.lpOffsetFace[2 * i + 1] = CGraphics_Mesh::CMappingChannel::SFace{c - 3, c - 2, c - 1};
}
} // namespace

// Builds the primitives of the graph and their billboard sets (a
// "Billboard" node belongs to the primitive its first link reaches through
// sub-link 0); a selected primitive or billboard node picks the highlighted
// primitive.
static unsigned long long ReadVegetation(CDialog_Common& kDocument, CDialog_Common::DataGraph* lpGraph,
                                         unsigned long dwSelected)
{
    // Summed in 64 bits so that large counts cannot wrap below the limit: two sets of 3000000000
    // give 6000000000, not 1705032704.
    unsigned long long qwTotal = 0;
    const unsigned long dwNodes = lpGraph ? lpGraph->GetNumItems() : 0;
    for (unsigned long i = 0; i < dwNodes; ++i)
    {
        GraphNode* lpNode = lpGraph->GetNode(i);
        const unsigned long dwType = PrimitiveType(lpNode);
        if (dwType == VegetationNone)
            continue;
        SVegetationNode* lpPrimitive = kDocument.Billboards.Add();
        if (!lpPrimitive)
            continue;
        const unsigned long dwIndex = kDocument.Billboards.GetNumItems() - 1;
        lpPrimitive->dwType = dwType;
        ReadPrimitive(lpNode, *lpPrimitive);
        if (i == dwSelected)
            kDocument.dwVegetationPrimitiveIndex = dwIndex;
        for (unsigned long j = 0; j < dwNodes; ++j)
        {
            GraphNode* lpOther = lpGraph->GetNode(j);
            if (j == i || !IsBillboardNode(lpOther))
                continue;
            if (j == dwSelected)
                kDocument.dwVegetationPrimitiveIndex = dwIndex;
            unsigned long dwTarget = 0, dwSubLink = 0;
            if (lpOther->GetLink(0, &dwTarget, &dwSubLink) != Res_Ok || dwTarget != i || dwSubLink != 0)
                continue;
            if (SBillboardNode* lpSet = lpPrimitive->Billboards.Add())
            {
                ReadBillboard(lpOther, *lpSet);
                // Counts only sets that were really stored, so the total equals the number of
                // WriteBillboard calls made later, and the reserved space fits exactly.
                qwTotal += lpSet->dwNumBillboards;
            }
        }
    }
    return qwTotal;
}

// Appends to the mesh as it is given and removes no billboards of an earlier call. To generate
// anew, the loaded geometry has to be put back first, as RestoreLoadedMeshes does.
Result CDialog_Common::AddBillboards(CGraphics_Mesh& kMesh, DataGraph* lpGraph, unsigned long dwSelectedNode)
{
    Billboards.DeleteAll();
    dwVegetationPrimitiveIndex = VegetationNone;
    const unsigned long long qwTotal = ReadVegetation(*this, lpGraph, dwSelectedNode);
    // Checked before the mesh or its channels are touched, so a refused graph leaves the geometry
    // as it was and only empties the primitive list. Passing the check also makes the later cast
    // of the total to unsigned long valid.
    if (qwTotal > MaxBillboardsPerCall)
    {
        if (Log)
            Log->Write(Log_Error, L"Material Editor: %llu billboards refused (at most %lu in one call)", qwTotal,
                       static_cast<unsigned long>(MaxBillboardsPerCall));
        Billboards.DeleteAll();
        dwVegetationPrimitiveIndex = VegetationNone;
        return Res_Error;
    }
    TPArray<CGraphics_Mesh::CMappingChannel>& kChannels = *kMesh.GetMappingChannels();
    kChannels.DeleteAll();
    CGraphics_Mesh::CMappingChannel* lpChannel = kChannels.Add();
    if (!lpChannel)
        return Res_Error;
    // Taken before the mesh grows: these are the faces that must not move when the shader adds the
    // offsets.
    const unsigned long dwFaces = kMesh.GetNumFaces();
    bool bOk = true;
    CMath_Vector3* lpZero = Grow(*lpChannel->GetVertexList(), 3 * dwFaces, bOk);
    CGraphics_Mesh::CMappingChannel::SFace* lpZeroFace = Grow(*lpChannel->GetFaceList(), dwFaces, bOk);
    if (!bOk)
        return Res_Error;
    // The zeros are written before GrowMesh, which enlarges the same two channel lists and may
    // move their memory, leaving lpZero and lpZeroFace dangling. Face 2 gets the channel vertices
    // 6, 7 and 8.
    for (unsigned long f = 0; f < dwFaces; ++f)
    {
        lpZero[3 * f] = lpZero[3 * f + 1] = lpZero[3 * f + 2] = CMath_Vector3(0, 0, 0);
        lpZeroFace[f] = CGraphics_Mesh::CMappingChannel::SFace{3 * f, 3 * f + 1, 3 * f + 2};
    }
    SAppend a;
    // Without primitives nothing is reserved and a stays unset; the loops below then have nothing
    // to visit and never read it.
    if (Billboards.GetNumItems() && !GrowMesh(kMesh, *lpChannel, static_cast<unsigned long>(qwTotal), a))
        return Res_Error;
    // One running slot number across all primitives and sets, so that the sets lie one behind the
    // other in the reserved space.
    unsigned long dwWritten = 0;
    for (unsigned long v = 0; v < Billboards.GetNumItems(); ++v)
        for (unsigned long s = 0; s < Billboards[v]->Billboards.GetNumItems(); ++s)
        {
            const SBillboardNode& kSet = *Billboards[v]->Billboards[s];
            for (unsigned long n = 0; n < kSet.dwNumBillboards; ++n)
                WriteBillboard(a, dwWritten++, *Billboards[v], kSet);
        }
    kMesh.CalculateAABB();
    return Res_Ok;
}

namespace
{
struct SVertexNormal
{
    CMath_Vector3 kSum;
    unsigned long dwCount;
};

// The averaged corner normals of a mesh, one per vertex.
void VertexNormals(const CGraphics_Mesh& kMesh, TArray<SVertexNormal>& kNormals)
{
    const unsigned long n = kMesh.GetVertexList()->GetNumItems();
    // On failure the list does not have one entry per vertex; the caller compares the counts to
    // notice this.
    if (kNormals.CreateMultiple(n) != Res_Ok)
        return;
    for (unsigned long i = 0; i < n; ++i)
        *kNormals[i] = SVertexNormal{CMath_Vector3(0, 0, 0), 0};
    const TArray<SGraphics_Face>& kFaces = *kMesh.GetFaceList();
    const TArray<CGraphics_FaceSpace>& kSpaces = *kMesh.GetNormalList();
    // Stops at the shorter of the two lists, and corners that point beyond the vertex list are
    // ignored.
    for (unsigned long f = 0; f < kFaces.GetNumItems() && f < kSpaces.GetNumItems(); ++f)
    {
        const SGraphics_Face& kFace = *kFaces[f];
        const unsigned long kCorner[3] = {kFace.a, kFace.b, kFace.c};
        for (int k = 0; k < 3; ++k)
            if (kCorner[k] < n)
            {
                kNormals[kCorner[k]]->kSum = kNormals[kCorner[k]]->kSum + kSpaces[f]->kNormal[k];
                ++kNormals[kCorner[k]]->dwCount;
            }
    }
    // Corner normals (0, 1, 0) and (1, 0, 0) average to (0.5, 0.5, 0) and become about (0.707,
    // 0.707, 0). A vertex without faces, or whose normals cancel out, keeps a sum too short to
    // normalize.
    for (unsigned long i = 0; i < n; ++i)
        if (kNormals[i]->dwCount)
            kNormals[i]->kSum =
                SafeNormalize(kNormals[i]->kSum * (1.0f / static_cast<float>(kNormals[i]->dwCount)), kNormals[i]->kSum);
}
} // namespace

// Casts at most one random ray per vertex, so each value is 0 or 1 and a second call can give a
// different pattern. A mesh whose lists cannot be made is skipped and the others are still done.
Result CDialog_Common::CalculateAmbientOcclusion()
{
    CGraphics_Model* lpModel = Model;
    if (!lpModel)
        return Res_Error;
    for (unsigned long g = 0; g < lpModel->GetNumMeshes(); ++g)
    {
        CGraphics_Mesh& kMesh = *lpModel->GetMesh(g);
        const unsigned long n = kMesh.GetVertexList()->GetNumItems();
        TArray<SVertexNormal> kNormals;
        VertexNormals(kMesh, kNormals);
        TArray<float>& kOcclusion = *kMesh.GetOcclusion();
        if (kOcclusion.CreateMultiple(n) != Res_Ok || kNormals.GetNumItems() != n)
            continue;
        for (unsigned long i = 0; i < n; ++i)
        {
            *kOcclusion[i] = 0.0f;
            const CMath_Vector3 D = SafeNormalize(Math_GetRandVector(), AlongX);
            // Directions at or below the surface's horizon leave the vertex at 0 without a ray. A
            // vertex without a usable normal has a dot product near zero as well.
            if (DotProduct(D, kNormals[i]->kSum) <= 0.0f)
                continue;
            const CMath_Vector3& kVertex = *kMesh.GetVertexList()->Get(i);
            // The ray starts 100 units outside and runs back to the vertex. A hit at about 100 is
            // the vertex's own surface, while an earlier one is something in between: a blocker 30
            // units from the vertex is hit at 70 and leaves 0. A distance of zero or less counts
            // as no hit and gives 1.
            const float fDistance = lpModel->Raycast(kVertex + D * 100.0f, D * -1.0f);
            if (!(fDistance > 0.0f && fDistance < 99.99f))
                *kOcclusion[i] += 1.0f;
        }
    }
    lpModel->ReCreate();
    return Res_Ok;
}

// ---------------------------------------------------------------------------
// CDialog_Vegetation
// ---------------------------------------------------------------------------
namespace
{
enum : unsigned long
{
    ButtonGenerate = 0,
    ButtonHeight = 24,
    CommandLoadModel = 1,
};

Result VegetationMessages(HWND hWnd, unsigned int uMessage, unsigned long long qwParam, long long qlParam, void* lpData)
{
    // lpData is the dialog that InitGui registered, so the dialog has to live as long as the
    // window can still send messages.
    return static_cast<CDialog_Vegetation*>(lpData)->GuiMessageCallback(hWnd, uMessage, qwParam, qlParam);
}
} // namespace

Result CDialog_Vegetation::HandleMessage(CSys_NodeObject*, unsigned long, unsigned long, void*) { return Res_Ok; }

Result CDialog_Vegetation::Activate(unsigned long, void*)
{
    if (lpWindow)
        lpWindow->Show();
    return Res_Ok;
}

Result CDialog_Vegetation::Deactivate(unsigned long, void*)
{
    if (lpWindow)
        lpWindow->Hide();
    return Res_Ok;
}

Result CDialog_Vegetation::InitGui(CGui_Window* lpNewWindow)
{
    // A null window is stored too. Activate, Deactivate and the message callback test for it and
    // then do nothing.
    lpWindow = lpNewWindow;
    if (!lpWindow)
        return Res_Ok;
    lpWindow->SetMessageFunction(VegetationMessages, this);
    // The button's place here is provisional; the WM_SIZE branch of GuiMessageCallback gives it
    // the full panel width.
    if (CGui_Button* lpButton = lpWindow->AddButton(ButtonGenerate, 0, 0))
        lpButton->SetWindowTextW(L"Generate Vegetation");
    lpWindow->Show();
    lpWindow->Resize();
    return Res_Ok;
}

Result CDialog_Vegetation::GuiMessageCallback(HWND, unsigned int uMessage, unsigned long long qwParam, long long)
{
    if (!lpWindow)
        return 0;
    if (uMessage == WM_SIZE)
    {
        lpWindow->RefreshSize();
        if (CGui_Window* lpButton = lpWindow->GetControl(ButtonGenerate))
            lpButton->SetPosition(0, 2, lpWindow->GetWidth(), ButtonHeight);
        lpWindow->Redraw();
        return 1;
    }
    if (uMessage == GWM_Click && qwParam == ButtonGenerate)
    {
        CGui_PopupMenu kMenu;
        if (kMenu.Create(lpWindow, L"MODEL OPTIONS") != Res_Ok)
            return 0;
        kMenu.AddItem(L"Load Model...", nullptr, CommandLoadModel, 8, 0);
        kMenu.AddSeparator();
        // Starts at (0, 0), so the menu has a defined place even when the cursor position cannot
        // be read.
        POINT kCursor{0, 0};
        GetCursorPos(&kCursor);
        kMenu.Open(static_cast<unsigned long>(kCursor.x), static_cast<unsigned long>(kCursor.y), 2);
        kMenu.Destroy();
        return 0;
    }
    return 0;
}
