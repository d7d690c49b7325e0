// Bone envelopes: the plain-text envelope export of a skinning modifier
// ("envASCII" files). The bones with their envelope shapes, per vertex the
// bone weights, and lists of vertices excluded from single bones.
//
// Reading: one keyword opens each meaningful line (after its leading blanks
// and tabs); the keywords are tested in table order, case-sensitive, as
// whole words unless said otherwise, and the value is the text after the
// keyword and its blanks. "[vertex" counts as a prefix ("[vertex12]" starts a
// vertex; vertices are numbered by their order) and "switchbones:" and
// "[Vertex Data]" only as whole lines. Lines that set a member of the
// current bone, vertex or exclusion list are ignored while there is none, and
// values that cannot be read leave their member unchanged.
//
// Numbers with decimal commas: "boneStartPoint", "boneEndPoint" and
// "vertexLocalPosition" turn every "," into "." before "%f %f %f"; a weight
// item "bone,weight" turns its second "," within its first five characters
// into "." before "%d,%f" (so 3,0,25 is bone 3, weight 0.25, while with a
// bone number of three digits only the weight's integer part is read).
//
// After reading, two passes: exclusion list i sets the weight of every pair
// that names bone i, on the vertices it lists, to 0.0001 (not 0, so the pair
// still counts as a use); then every bone id that no weight names is
// removed and the rest renumbered gap-free from 0, weights included. Ids
// above MaxBoneId skip the second pass (with a log line).
#pragma once

#include "ulmex_tools_api.h"

#include "core_file_ioobject.h"
#include "core_math_vector.h"
#include "core_system_string.h"
#include "core_templates.h"

class CFile_Parser;
class CFile_Saver;

class ULMEX_TOOLS_API CFileFormat_Envelope : public CFile_IOObject
{
public:
    enum
    {
        MaxWeights = 20,
        MaxBoneId = 65535,
        LineSize = 65536,
    };

    class ULMEX_TOOLS_API CEnvelopeBoneCrossection
    {
    public:
        CEnvelopeBoneCrossection() : fInner0(0), fOuter0(0), fU0(0), fInner1(0), fOuter1(0), fU1(0) {}
        float fInner0, fOuter0, fU0, fInner1, fOuter1, fU1;
    };

    class ULMEX_TOOLS_API CEnvelopeBone
    {
    public:
        CEnvelopeBone();
        CSys_String strName;
        unsigned long dwID;
        long dwFlagLock;
        long dwFlagAbsolute;
        long dwFlagSpline;
        long dwFlagSplineClosed;
        long dwFlagDrawEnvelope; // the files spell the line "boneFlagDrawEnveloe"
        long dwFlagIsOldBone;
        long dwFlagDead;
        long dwFalloff;
        CMath_Vector3 vStart;
        CMath_Vector3 vEnd;
        CEnvelopeBoneCrossection CrossSection;
    };

    class ULMEX_TOOLS_API CEnvelopeVertexData
    {
    public:
        struct SWeight
        {
            unsigned long dwBone;
            float fWeight;
        };
        // Pair 0 is (bone 0, 1.0), the others (bone 0, 0.0).
        CEnvelopeVertexData();
        long dwIsModified;
        long dwIsRigid;
        long dwIsRigidHandle;
        long dwIsUnNormalized;
        CMath_Vector3 vLocalPosition;
        unsigned long dwWeightCount; // at most MaxWeights
        SWeight aWeights[MaxWeights];
    };

    class ULMEX_TOOLS_API CEnvelopeVertexExclusionList
    {
    public:
        TArray<unsigned long> aVertices;
    };

    CFileFormat_Envelope();
    ~CFileFormat_Envelope() override;

    // Reads the whole text, appending to what the document holds, then runs
    // the two passes. Res_Ok.
    Result Load(CFile_Parser* lpParser, CFile_IOCallback* lpCallback) override;
    // An empty block; nothing of the envelope is written. Res_Ok.
    Result Save(CFile_Saver* lpSaver) override;
    // Version and node count 0, name and lists emptied. Res_Ok.
    virtual Result Destroy();

    unsigned long dwVersion;
    TArray<CEnvelopeBone> aBones;
    unsigned long dwNodeCount;
    CSys_String strBaseNodeName;
    TArray<CEnvelopeVertexData> aVertices;
    TArray<CEnvelopeVertexExclusionList> aExclusionLists; // list i belongs to bone number i

private:
    struct SState;
    void ReadLine(wchar_t* lpLine, SState& kState);
    bool ReadBoneLine(const wchar_t* lpLine, SState& kState);
    bool ReadVertexLine(wchar_t* lpLine, SState& kState);
    void ReadExcluded(const wchar_t* lpValue, SState& kState);
    void ApplyExclusions();
    void RemoveUnusedBones();
};
