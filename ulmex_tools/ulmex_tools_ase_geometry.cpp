// The ASE reader of geometry: geometry objects, node transforms, meshes with
// their lists, mapping channels, mesh animations and key tracks.
#include "ulmex_tools_ase.h"

#include "ulmex_tools_ase_lines.h"

using namespace AseLines;

typedef CFileFormat_Ase Ase;

namespace
{
// Reads a sub-block whose one kind of element line drops its keyword and
// its number and is then handed to fnRead; other lines are ignored.
template <class F> void ReadElementLines(CFile_Parser* lpParser, const wchar_t* lpKeyword, F fnRead)
{
    SLine kLine;
    while (kLine.Next(lpParser))
        if (kLine.Take(lpKeyword))
        {
            kLine.Drop();
            fnRead(kLine);
        }
}

// "*MESH_VERTEX n x y z" and the like: three floats in one scan, appended.
void ReadPointList(CFile_Parser* lpParser, const wchar_t* lpKeyword, TArray<CMath_Vector3>& kList)
{
    ReadElementLines(lpParser, lpKeyword, [&](SLine& kLine) {
        if (CMath_Vector3* lpPoint = Append(kList))
            ScanVector(kLine, *lpPoint);
    });
}

// "*MESH_TFACE n a b c" of a mapping channel: three integers in one scan.
void ReadChannelFaces(CFile_Parser* lpParser, TArray<Ase::CASEMappingChannel::SFace>& kList)
{
    ReadElementLines(lpParser, L"*MESH_TFACE", [&](SLine& kLine) {
        if (Ase::CASEMappingChannel::SFace* lpFace = Append(kList))
        {
            unsigned long* const lpValues[] = {&lpFace->dwA, &lpFace->dwB, &lpFace->dwC};
            ScanInts(kLine, lpValues, 3);
        }
    });
}

// The number after a corner label or "*MESH_MTLID": read, then its word is
// dropped. False when that drop found no following word.
bool ReadLabelled(SLine& kLine, unsigned long& dwValue)
{
    if (!kLine.Drop())
        return false;
    ReadInt(kLine, dwValue);
    return kLine.Drop();
}

// One "*MESH_FACE" line after its keyword: the face number is dropped, then
// the labels "A:", "B:", "C:" and "*MESH_MTLID" give their numbers and every
// other word (edge flags, smoothing groups) is dropped unread.
void ReadFaceLine(SLine& kLine, Ase::CASEFace& kFace)
{
    if (!kLine.Drop())
        return;
    for (bool bMore = true; bMore;)
    {
        if (kLine.Is(L"A:"))
            bMore = ReadLabelled(kLine, kFace.dwA);
        else if (kLine.Is(L"B:"))
            bMore = ReadLabelled(kLine, kFace.dwB);
        else if (kLine.Is(L"C:"))
            bMore = ReadLabelled(kLine, kFace.dwC);
        else if (kLine.Is(L"*MESH_MTLID"))
            bMore = ReadLabelled(kLine, kFace.dwMaterialId);
        else
            bMore = kLine.Drop();
    }
}

// A key line after its keyword: the integer time, then n floats one by one.
void ReadKey(SLine& kLine, unsigned long& dwTime, float* const* lpValues, int n)
{
    ReadInt(kLine, dwTime);
    kLine.Drop();
    ReadFloats(kLine, lpValues, n);
}

void ReadPositionKeys(CFile_Parser* lpParser, const wchar_t* lpKeyword, TArray<Ase::CASEAnimationNode>& kList)
{
    SLine kLine;
    while (kLine.Next(lpParser))
        if (kLine.Take(lpKeyword))
            if (Ase::CASEAnimationNode* lpKey = Append(kList))
            {
                float* const lpValues[] = {&lpKey->vValue.x, &lpKey->vValue.y, &lpKey->vValue.z};
                ReadKey(kLine, lpKey->dwTime, lpValues, 3);
            }
}

void ReadRotationKeys(CFile_Parser* lpParser, const wchar_t* lpKeyword, TArray<Ase::CASEAnimationNodeRot>& kList)
{
    SLine kLine;
    while (kLine.Next(lpParser))
        if (kLine.Take(lpKeyword))
            if (Ase::CASEAnimationNodeRot* lpKey = Append(kList))
            {
                float* const lpValues[] = {&lpKey->vAxis.x, &lpKey->vAxis.y, &lpKey->vAxis.z, &lpKey->fAngle};
                ReadKey(kLine, lpKey->dwTime, lpValues, 4);
            }
}
} // namespace

Result Ase::CASEGeomObject::Load(CFile_Parser* lpParser, CFile_IOCallback* lpCallback)
{
    SLine kLine;
    while (kLine.Next(lpParser))
    {
        if (kLine.Take(L"*NODE_NAME"))
            strName = kLine.lpArg;
        if (kLine.Take(L"*NODE_PARENT"))
            strParent = kLine.lpArg;
        if (kLine.Is(L"*NODE_TM"))
            Node.Load(lpParser, lpCallback);
        if (kLine.Is(L"*MESH"))
            Mesh.Load(lpParser, lpCallback);
        if (kLine.Is(L"*MESH_ANIMATION"))
            MeshAnimation.Load(lpParser, lpCallback);
        if (kLine.Is(L"*TM_ANIMATION"))
            Animation.Load(lpParser, lpCallback);
        if (kLine.Take(L"*WIREFRAME_COLOR"))
        {
            float* const lpValues[] = {&cWireframeColor.r, &cWireframeColor.g, &cWireframeColor.b};
            ReadFloats(kLine, lpValues, 3);
            cWireframeColor.a = 1.0f;
        }
        if (kLine.Is(L"*IK_JOINT"))
            IKJoint.Load(lpParser, lpCallback);
    }
    return Res_Ok;
}

Result Ase::CASENode::Load(CFile_Parser* lpParser, CFile_IOCallback*)
{
    mTransform = CMath_Matrix4x4(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
    static const wchar_t* const lpRows[] = {L"*TM_ROW0", L"*TM_ROW1", L"*TM_ROW2", L"*TM_ROW3"};
    SLine kLine;
    while (kLine.Next(lpParser))
    {
        if (kLine.Take(L"*NODE_NAME"))
            strName = kLine.lpArg;
        if (kLine.Take(L"*INHERIT_POS"))
            ScanVector(kLine, vInheritPos);
        if (kLine.Take(L"*INHERIT_ROT"))
            ScanVector(kLine, vInheritRot);
        if (kLine.Take(L"*INHERIT_SCL"))
            ScanVector(kLine, vInheritScl);
        for (int iRow = 0; iRow < 4; ++iRow)
            if (kLine.Take(lpRows[iRow]))
            {
                float* lpRow = mTransform.f + 4 * iRow;
                float* const lpValues[] = {lpRow, lpRow + 1, lpRow + 2};
                ScanFloats(kLine, lpValues, 3);
            }
        if (kLine.Take(L"*TM_POS"))
            ScanVector(kLine, vPos);
        if (kLine.Take(L"*TM_ROTAXIS"))
            ScanVector(kLine, vRotAxis);
        if (kLine.Take(L"*TM_ROTANGLE"))
            ReadFloat(kLine, fRotAngle);
        if (kLine.Take(L"*TM_SCALEAXISANG"))
            ReadFloat(kLine, fScaleAxisAngle);
        if (kLine.Take(L"*TM_SCALEAXIS"))
            ScanVector(kLine, vScaleAxis);
        if (kLine.Take(L"*TM_SCALE"))
            ScanVector(kLine, vScale);
    }
    return Res_Ok;
}

// The normal-slot counter lives for this call: it advances 0, 1, 2, 0 with
// every stored vertex normal, across face normals and further normal blocks.
Result Ase::CASEMesh::Load(CFile_Parser* lpParser, CFile_IOCallback* lpCallback)
{
    aVertices.DeleteAll();
    aFaces.DeleteAll();
    aTVertices.DeleteAll();
    aTFaces.DeleteAll();
    aFaceNormals.DeleteAll();
    apMappingChannels.DeleteAll();
    unsigned long dwSlot = 0;
    SLine kLine;
    while (kLine.Next(lpParser))
    {
        if (kLine.Take(L"*TIMEVALUE"))
            ReadInt(kLine, dwTimeValue);
        if (kLine.Is(L"*MESH_VERTEX_LIST"))
            ReadPointList(lpParser, L"*MESH_VERTEX", aVertices);
        if (kLine.Is(L"*MESH_FACE_LIST"))
            ReadFaceList(lpParser);
        if (kLine.Is(L"*MESH_CVERTLIST"))
            ReadPointList(lpParser, L"*MESH_VERTCOL", aCVertices);
        if (kLine.Is(L"*MESH_CFACELIST"))
            ReadColourFaces(lpParser);
        if (kLine.Is(L"*MESH_TVERTLIST"))
            ReadPointList(lpParser, L"*MESH_TVERT", aTVertices);
        if (kLine.Is(L"*MESH_TFACELIST"))
            ReadTextureFaces(lpParser);
        if (kLine.Is(L"*MESH_NORMALS"))
            ReadNormals(lpParser, dwSlot);
        if (kLine.Is(L"*MESH_MAPPINGCHANNEL"))
            if (CASEMappingChannel* lpChannel = apMappingChannels.Add())
                lpChannel->Load(lpParser, lpCallback);
    }
    return Res_Ok;
}

void Ase::CASEMesh::ReadFaceList(CFile_Parser* lpParser)
{
    SLine kLine;
    while (kLine.Next(lpParser))
        if (kLine.Take(L"*MESH_FACE"))
            if (CASEFace* lpFace = Append(aFaces))
                ReadFaceLine(kLine, *lpFace);
}

// Colour faces: three integers one by one; the material id stays unset.
void Ase::CASEMesh::ReadColourFaces(CFile_Parser* lpParser)
{
    ReadElementLines(lpParser, L"*MESH_CFACE", [&](SLine& kLine) {
        if (CASEFace* lpFace = Append(aCFaces))
        {
            ReadInt(kLine, lpFace->dwA);
            kLine.Drop();
            ReadInt(kLine, lpFace->dwB);
            kLine.Drop();
            ReadInt(kLine, lpFace->dwC);
        }
    });
}

void Ase::CASEMesh::ReadTextureFaces(CFile_Parser* lpParser)
{
    ReadElementLines(lpParser, L"*MESH_TFACE", [&](SLine& kLine) {
        if (CASETFace* lpFace = Append(aTFaces))
        {
            unsigned long* const lpValues[] = {&lpFace->dwA, &lpFace->dwB, &lpFace->dwC};
            ScanInts(kLine, lpValues, 3);
        }
    });
}

// A vertex normal fills the next slot of the last face normal; one read
// before any face normal is ignored and does not advance the slot.
void Ase::CASEMesh::ReadNormals(CFile_Parser* lpParser, unsigned long& dwSlot)
{
    SLine kLine;
    while (kLine.Next(lpParser))
    {
        if (kLine.Take(L"*MESH_FACENORMAL"))
        {
            kLine.Drop();
            if (SFaceNormals* lpNormals = Append(aFaceNormals))
                ScanVector(kLine, lpNormals->vNormal);
        }
        if (kLine.Take(L"*MESH_VERTEXNORMAL"))
        {
            kLine.Drop();
            SFaceNormals* lpNormals = aFaceNormals.GetLast();
            if (lpNormals)
            {
                ScanVector(kLine, lpNormals->vVertexNormals[dwSlot]);
                dwSlot = (dwSlot + 1) % 3;
            }
        }
    }
}

Result Ase::CASEMappingChannel::Load(CFile_Parser* lpParser, CFile_IOCallback*)
{
    aTVertices.DeleteAll();
    aTFaces.DeleteAll();
    SLine kLine;
    while (kLine.Next(lpParser))
    {
        if (kLine.Is(L"*MESH_TVERTLIST"))
            ReadPointList(lpParser, L"*MESH_TVERT", aTVertices);
        if (kLine.Is(L"*MESH_TFACELIST"))
            ReadChannelFaces(lpParser, aTFaces);
    }
    return Res_Ok;
}

Result Ase::CASEMeshAnimation::Load(CFile_Parser* lpParser, CFile_IOCallback* lpCallback)
{
    apMeshes.DeleteAll();
    SLine kLine;
    while (kLine.Next(lpParser))
        if (kLine.Is(L"*MESH"))
            if (CASEMesh* lpMesh = apMeshes.Add())
                lpMesh->Load(lpParser, lpCallback);
    return Res_Ok;
}

// Keys of a second block append to those of the first.
Result Ase::CASEAnimation::Load(CFile_Parser* lpParser, CFile_IOCallback*)
{
    SLine kLine;
    while (kLine.Next(lpParser))
    {
        if (kLine.Take(L"*NODE_NAME"))
            strName = kLine.lpArg;
        if (kLine.Is(L"*CONTROL_POS_TRACK"))
            ReadPositionKeys(lpParser, L"*CONTROL_POS_SAMPLE", aPositions);
        if (kLine.Is(L"*CONTROL_ROT_TRACK"))
            ReadRotationKeys(lpParser, L"*CONTROL_ROT_SAMPLE", aRotations);
        if (kLine.Is(L"*CONTROL_SCALE_TRACK"))
            SkipBlock(lpParser);
        if (kLine.Is(L"*CONTROL_POS_TCB"))
            ReadPositionKeys(lpParser, L"*CONTROL_TCB_POS_KEY", aPositions);
        if (kLine.Is(L"*CONTROL_ROT_TCB"))
            ReadRotationKeys(lpParser, L"*CONTROL_TCB_ROT_KEY", aRotations);
    }
    return Res_Ok;
}

Result Ase::CASEFace::Load(CFile_Parser*, CFile_IOCallback*) { return Res_Ok; }

Result Ase::CASETFace::Load(CFile_Parser*, CFile_IOCallback*) { return Res_Ok; }

Result Ase::CASEAnimationNode::Load(CFile_Parser* lpParser, CFile_IOCallback*)
{
    SkipBlock(lpParser);
    return Res_Ok;
}

Result Ase::CASEAnimationNodeRot::Load(CFile_Parser* lpParser, CFile_IOCallback*)
{
    SkipBlock(lpParser);
    return Res_Ok;
}
