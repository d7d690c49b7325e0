// Editable triangle meshes: positions, faces with a material number, one set
// of texture coordinates with faces of its own, per-face tangent frames,
// extra mapping and vertex-colour channels, occlusion values, blend weights
// and a bounding box. A mesh is plain memory and owns no device resource.
//
// Block form (one block, "{" ... "}"): the large lists are stored as a count
// line followed by raw little-endian records ("numbvertices:", "numbfaces:",
// "numbuv:", "numbuvfaces:", "numbnormals:"), then an empty line; the text
// form with "add" lines ("addvertex:", "addface:", ...) is read as well.
//
// The lists are independent. A mesh is consistent (Validate) when every face
// corner indexes the vertex list, there is one face space per face, and when
// there are diffuse faces, one per face whose corners index the diffuse list;
// channel faces index their channel's coordinates. The calculations and the
// ray test refuse or skip what is not consistent instead of reading past a
// list.
#pragma once

#include "core_api.h"
#include "core_file_ioobject.h"
#include "core_math_aabb.h"
#include "core_math_vector.h"
#include "core_templates.h"

class CFile_Parser;
class CFile_Saver;

// Corners a, b, c and a material number (diffuse faces carry the fourth
// value without using it).
struct SGraphics_Face
{
    unsigned long a, b, c, dwMaterial;
};

// The tangent frame of one face: 30 floats, stored in this order and copied
// as a whole (the binary "numbnormals:" records are this layout).
class CORE_API CGraphics_FaceSpace
{
public:
    // One "normals:" line, or one line per vector ("facenormal:",
    // "anormal:", "atangent:", ... "cbinormal:"); stops at the block's "}".
    Result Load(CFile_Parser* lpParser, CFile_IOCallback* lpCallback);
    // A block with one "normals:" line: face normal, then per corner a, b, c
    // its normal, tangent and binormal.
    Result Save(CFile_Saver* lpSaver);

    // The 30 floats in "normals:" order from / to the stored order.
    void SetFromLineOrder(const float* lpValues);
    void GetLineOrder(float* lpValues) const;

    CMath_Vector3 kFaceNormal;
    CMath_Vector3 kNormal[3];
    CMath_Vector3 kTangent[3];
    CMath_Vector3 kBinormal[3];
};

static_assert(sizeof(SGraphics_Face) == 16, "face records are 16 bytes in the files");
static_assert(sizeof(CGraphics_FaceSpace) == 120, "face space records are 120 bytes in the files");

class CORE_API CGraphics_Mesh : public CFile_IOObject
{
public:
    // Extra per-corner coordinates (a mapping channel) or colours (a vertex
    // colour channel) with faces of their own.
    class CORE_API CMappingChannel : public CFile_IOObject
    {
    public:
        struct SFace
        {
            unsigned long a, b, c;
        };

        CMappingChannel();
        ~CMappingChannel() override;
        CMappingChannel(const CMappingChannel&) = delete;

        // "addvertex:", "addface:" and the binary "numbvertices:" and
        // "numbfaces:" (12-byte records). A binary block that does not fit
        // the data marks the channel broken (IsBroken) and leaves it empty.
        Result Load(CFile_Parser* lpParser, CFile_IOCallback* lpCallback) override;
        Result Save(CFile_Saver* lpSaver) override;
        // The same block as "addvertex:" and "addface:" lines.
        Result SaveText(CFile_Saver* lpSaver);
        // Deep copy of both lists; Res_Ok.
        Result operator=(const CMappingChannel& kOther);

        TArray<CMath_Vector3>* GetVertexList() { return &kVertices; }
        TArray<SFace>* GetFaceList() { return &kFaces; }
        const TArray<CMath_Vector3>* GetVertexList() const { return &kVertices; }
        const TArray<SFace>* GetFaceList() const { return &kFaces; }
        int IsBroken() const { return bBroken; }

    private:
        TArray<CMath_Vector3> kVertices;
        TArray<SFace> kFaces;
        int bBroken;
    };

    CGraphics_Mesh();
    ~CGraphics_Mesh() override;
    CGraphics_Mesh(const CGraphics_Mesh&) = delete;

    // Destroy, then the block (either form, lines in any order), then the
    // box's centre and radius. Never fails: unknown lines are ignored. A
    // binary block whose records run past the data, or whose byte count does
    // not fit 32 bits, is refused with a log line naming the keyword and the
    // count: its list stays empty and the mesh counts as broken (Validate
    // fails). Text counts ("numvertices:" ...) reserve at most what the rest
    // of the data could hold.
    Result Load(CFile_Parser* lpParser, CFile_IOCallback* lpCallback) override;
    Result Save(CFile_Saver* lpSaver) override;
    // With 1, Save writes the text form (counts and "add" lines, floats as
    // "%f") instead of binary blocks, for files meant to be read by people.
    void SetTextForm(int bText) { bTextForm = bText; }
    // Empties every list, keeping its storage for the next load (the box
    // keeps its values), and clears the broken mark.
    Result Destroy();
    // Destroy, then a deep copy of every list, channel and the box; Res_Ok.
    Result operator=(const CGraphics_Mesh& kOther);

    // Res_Ok when the mesh is consistent (see the top of the file); else a
    // log line naming lpOwner, the mesh number and the first bad face, and
    // Res_Error.
    Result Validate(const wchar_t* lpOwner, unsigned long dwMesh) const;

    // Box over all vertices; centre and radius (half the diagonal). Without
    // vertices the box is left as it is.
    Result CalculateAABB();
    // Face normals from the winding ((c - a) x (b - a)), vertex normals as the
    // normalized unweighted sum of the faces around them, written to every
    // face space's corners. Res_Error (nothing changed) when the faces index
    // past the vertices or there are fewer face spaces than faces.
    Result CalculateVertexAndPolyNormals();
    // Per-face tangent and binormal from the diffuse coordinates, the same at
    // all three corners; corner normals unchanged. Res_Error (nothing
    // changed) without one consistent diffuse face and face space per face.
    Result CalculateTangentsAndBinormals();
    // One-sided ray test, box first: distance along lpDirection to the
    // nearest face whose normal faces the ray, or -1. Writes that face's
    // normal to lpNormal when given. Faces with bad indices are skipped.
    float Raycast(const CMath_Vector3& kOrigin, const CMath_Vector3& kDirection, CMath_Vector3* lpNormal) const;
    unsigned long GetNumFacesWithMaterial(unsigned long dwMaterial) const;
    // "Sets" and the list sizes to an HTML log; inside a table when dTable is
    // non-zero. A null saver means Log.
    Result WriteInfo(const wchar_t* lpTitle, CFile_Saver* lpSaver, int dTable) const;

    TArray<CMath_Vector3>* GetVertexList() { return &kVertices; }
    TArray<SGraphics_Face>* GetFaceList() { return &kFaces; }
    TArray<CMath_Vector3>* GetDiffuseList() { return &kDiffuse; }
    TArray<SGraphics_Face>* GetDiffuseFaceList() { return &kDiffuseFaces; }
    TArray<CGraphics_FaceSpace>* GetNormalList() { return &kNormals; }
    TPArray<CMappingChannel>* GetMappingChannels() { return &kMappingChannels; }
    TPArray<CMappingChannel>* GetVertexColorChannels() { return &kColorChannels; }
    TArray<float>* GetOcclusion() { return &kOcclusion; }
    TArray<CMath_Vector4>* GetBlendWeights() { return &kBlendWeights; }
    const TArray<CMath_Vector3>* GetVertexList() const { return &kVertices; }
    const TArray<SGraphics_Face>* GetFaceList() const { return &kFaces; }
    const TArray<CMath_Vector3>* GetDiffuseList() const { return &kDiffuse; }
    const TArray<SGraphics_Face>* GetDiffuseFaceList() const { return &kDiffuseFaces; }
    const TArray<CGraphics_FaceSpace>* GetNormalList() const { return &kNormals; }
    const TPArray<CMappingChannel>* GetMappingChannels() const { return &kMappingChannels; }
    const TPArray<CMappingChannel>* GetVertexColorChannels() const { return &kColorChannels; }
    const TArray<float>* GetOcclusion() const { return &kOcclusion; }
    const TArray<CMath_Vector4>* GetBlendWeights() const { return &kBlendWeights; }

    unsigned long GetNumFaces() const { return kFaces.GetNumItems(); }
    unsigned long GetNumDiffuseCoordinates() const { return kDiffuse.GetNumItems(); }
    unsigned long GetNumDiffuseFaces() const { return kDiffuseFaces.GetNumItems(); }
    unsigned long GetNumNormals() const { return kNormals.GetNumItems(); }

    const CMath_AABB& GetAABB() const { return kAABB; }
    const CMath_Vector3& GetCentre() const { return kCentre; }
    float GetRadius() const { return fRadius; }
    void SetAABB(const CMath_AABB& kBox);
    int IsBroken() const { return bBroken; }

private:
    Result LoadLine(CFile_Parser* lpParser, CFile_IOCallback* lpCallback, const wchar_t* lpLine, int* lpBoxStarted);
    Result SaveText(CFile_Saver* lpSaver);
    Result LoadBinaryLine(CFile_Parser* lpParser, const wchar_t* lpLine, int* lpBoxStarted);
    void FinishBox();

    TArray<CMath_Vector3> kVertices;
    TArray<SGraphics_Face> kFaces;
    TArray<CMath_Vector3> kDiffuse;
    TArray<SGraphics_Face> kDiffuseFaces;
    TArray<CGraphics_FaceSpace> kNormals;
    TPArray<CMappingChannel> kMappingChannels;
    TPArray<CMappingChannel> kColorChannels;
    TArray<float> kOcclusion;
    TArray<CMath_Vector4> kBlendWeights;
    CMath_AABB kAABB;
    CMath_Vector3 kCentre;
    float fRadius;
    int bBroken;
    int bTextForm;
};
