// Meshes: the block reader and writer, the consistency check, normals,
// tangents, bounds and the ray test.
#include "core_graphics_mesh.h"

#include "core_file_parser.h"
#include "core_file_saver.h"
#include "core_math_system.h"
#include "core_math_text.h"
#include "core_system_log.h"

#include <cwchar>

namespace
{
// Names the mesh in log lines. ReadBinary gets it as the source for the mesh's own lists, and
// Validate falls back to it when no owner is passed.
const wchar_t* const kMeshSource = L"Core::CGraphics_Mesh";

// "%u" after the keyword; 0 when there is no number.
unsigned long ScanCount(const wchar_t* lpLine, size_t dwKeywordLength)
{
    return static_cast<unsigned long>(std::wcstoul(Math_SkipKeyword(lpLine, dwKeywordLength), nullptr, 10));
}

// "%u %u ..." after the keyword into up to dwCount values; the number read.
unsigned long ScanIndices(const wchar_t* lpText, unsigned long* lpOut, unsigned long dwCount)
{
    // Slots without a number keep what the caller put there, so callers preset them. "addface: 4 5
    // 6" read with dwCount 4 returns 3 and leaves the fourth value, the material, at its preset 0.
    // Callers pass &f.a, so the face structs must keep their indexes as adjacent unsigned longs in
    // the order read here.
    unsigned long n = 0;
    for (; n < dwCount; ++n)
    {
        wchar_t* lpEnd = nullptr;
        unsigned long v = static_cast<unsigned long>(std::wcstoul(lpText, &lpEnd, 10));
        // No digits were consumed: the end of the line or a non-number. Without this stop the loop
        // would store zeros over the caller's presets.
        if (lpEnd == lpText)
            break;
        lpOut[n] = v;
        lpText = lpEnd;
    }
    return n;
}

// Bytes left behind the read position.
unsigned long RemainingBytes(const CFile_Parser* lpParser)
{
    // An offset at or past the end gives 0; a plain subtraction would wrap to a huge unsigned
    // count and defeat the size checks built on it.
    unsigned long dwSize = lpParser->GetSize(), dwOffset = lpParser->GetOffset();
    return dwOffset < dwSize ? dwSize - dwOffset : 0;
}

// Reserves room for a text count: at most one element per two bytes left, so
// a garbled count cannot ask for an absurd block. The list holds 0 elements.
template <class T> void Reserve(CFile_Parser* lpParser, TArray<T>& kList, unsigned long dwCount)
{
    // The count is only a hint for storage: the elements come from the add lines that follow,
    // however many there are. Since the list is emptied here, a count line has to stand before its
    // add lines. A count of 1000000 with 600 bytes left reserves 300 elements.
    kList.Reset();
    unsigned long n = Min(dwCount, RemainingBytes(lpParser) / 2);
    // AddMultiple makes the list grow and Reset then drops the elements again, leaving the room. A
    // list with enough capacity from an earlier load skips this.
    if (n > kList.GetCapacity() && kList.AddMultiple(n))
        kList.Reset();
}

// The records behind a binary count line. The line reader stops after the
// CR, so the LF that follows is skipped first. Res_Error (list empty, log
// line) when the bytes do not fit 32 bits or run past the data.
template <class T>
Result ReadBinary(CFile_Parser* lpParser, const wchar_t* lpSource, const wchar_t* lpKeyword, unsigned long dwCount,
                  TArray<T>& kList)
{
    kList.Reset(); // the storage of an earlier load is used again
    const unsigned char* lpData = lpParser->GetData();
    unsigned long dwOffset = lpParser->GetOffset();
    unsigned char kLineFeed[2];
    // Only Unicode data is treated this way, where the line feed is the two bytes 10 and 0. Left
    // in place, it would shift every record by two bytes.
    if (lpParser->GetUnicode() && RemainingBytes(lpParser) >= 2 && lpData[dwOffset] == 10 && lpData[dwOffset + 1] == 0)
        lpParser->Read(kLineFeed, 2);
    // An empty list is valid. The line feed is already consumed at this point, so the next line
    // starts in the right place.
    if (dwCount == 0)
        return Res_Ok;
    // The product is taken in 64 bits so that it cannot wrap. A count of 0x20000000 with 12-byte
    // records gives 0x180000000, which 32 bits would cut to 0x80000000.
    unsigned long long qwBytes = static_cast<unsigned long long>(dwCount) * sizeof(T);
    unsigned long dwLeft = RemainingBytes(lpParser);
    // The order matters: both size tests come before AddMultiple, so a garbled count is turned
    // down before it can cause an allocation, and Read runs only once the list has room for all
    // records.
    if (qwBytes > 0xFFFFFFFFull || qwBytes > dwLeft || !kList.AddMultiple(dwCount) ||
        !lpParser->Read(kList.GetData(), static_cast<unsigned long>(qwBytes)))
    {
        // Also drops records that were added but not filled when Read fails, so callers see either
        // the full list or an empty one.
        kList.DeleteAll();
        if (Log)
            Log->Write(Log_Error,
                       L"%s: the binary block \"%s %u\" does not fit the %u bytes left; the list stays empty",
                       lpSource, lpKeyword, dwCount, dwLeft);
        return Res_Error;
    }
    return Res_Ok;
}

// Counterpart of ReadBinary: a count line, then the records as they lie in memory. The layout of T
// is therefore the file format, and changing a member of a face, vector or face space changes what
// older files mean. The empty Write after the records sets them apart from the next keyword.
template <class T> void WriteBinary(CFile_Saver* lpSaver, const wchar_t* lpKeyword, const TArray<T>& kList)
{
    lpSaver->Write(0, L"%s %d", lpKeyword, static_cast<int>(kList.GetNumItems()));
    if (kList.GetNumItems())
        lpSaver->WriteBinary(kList.GetData(), static_cast<unsigned long>(sizeof(T) * kList.GetNumItems()));
    lpSaver->Write(0, L"");
}

// Replaces the target's channels with copies, one newly added channel per source channel. The
// target is emptied first, so it must not be the source itself; the mesh assignment checks for
// that beforehand. A channel that cannot be added is left out, and the later ones move up.
void CopyChannels(TPArray<CGraphics_Mesh::CMappingChannel>& kTarget,
                  const TPArray<CGraphics_Mesh::CMappingChannel>& kSource)
{
    kTarget.DeleteAll();
    for (unsigned long i = 0; i < kSource.GetNumItems(); ++i)
    {
        CGraphics_Mesh::CMappingChannel* lpChannel = kTarget.Add();
        if (lpChannel)
            *lpChannel = *kSource[i];
    }
}

// A zero sum (a vertex no face uses, a degenerate face) stays zero instead of
// turning into not-a-number.
CMath_Vector3 NormalizeOrZero(const CMath_Vector3& v)
{
    // The comparison is also false for not-a-number, so such a vector becomes zero as well.
    float m = Magnitude(v);
    return m > 0.0f ? v * (1.0f / m) : CMath_Vector3(0.0f, 0.0f, 0.0f);
}

// True when all three corners index into a list of dwCount entries. The indexes are unsigned, so
// no lower bound is needed, and an empty list fails every face.
bool Inside(const SGraphics_Face& f, unsigned long dwCount) { return f.a < dwCount && f.b < dwCount && f.c < dwCount; }
} // namespace

// ---------------------------------------------------------------------------
// Face space
// ---------------------------------------------------------------------------
void CGraphics_FaceSpace::SetFromLineOrder(const float* v)
{
    // The 30 floats are the face normal, then nine per corner: normal, tangent, binormal. For
    // corner 1 they start at 12, 15 and 18; the last vector, the binormal of corner 2, fills 27 to
    // 29.
    kFaceNormal = CMath_Vector3(v);
    for (int i = 0; i < 3; ++i)
    {
        kNormal[i] = CMath_Vector3(v + 3 + 9 * i);
        kTangent[i] = CMath_Vector3(v + 6 + 9 * i);
        kBinormal[i] = CMath_Vector3(v + 9 + 9 * i);
    }
}

// The inverse of SetFromLineOrder. This table, the offsets there and the keyword table in Load
// describe the same order and have to change together, as do the saved files.
void CGraphics_FaceSpace::GetLineOrder(float* v) const
{
    const CMath_Vector3* lpVectors[10] = {&kFaceNormal, &kNormal[0], &kTangent[0], &kBinormal[0], &kNormal[1],
                                          &kTangent[1], &kBinormal[1], &kNormal[2], &kTangent[2], &kBinormal[2]};
    for (int i = 0; i < 10; ++i)
        for (int k = 0; k < 3; ++k)
            v[3 * i + k] = lpVectors[i]->f[k];
}

// Reads either one "normals:" line with all 30 floats or single vectors by keyword. Key i fills
// the floats from 3 * i: "bnormal:" is key 4 and goes to 12, the normal of corner 1.
Result CGraphics_FaceSpace::Load(CFile_Parser* lpParser, CFile_IOCallback*)
{
    static const wchar_t* const kKeys[10] = {L"facenormal:", L"anormal:", L"atangent:", L"abinormal:", L"bnormal:",
                                             L"btangent:",   L"bbinormal:", L"cnormal:", L"ctangent:", L"cbinormal:"};
    float v[30];
    // Starting from the present values lets vectors the block does not mention survive. A caller
    // that wants zeros for them has to set them before the call, as the mesh does for
    // "addnormal:".
    GetLineOrder(v);
    wchar_t szLine[Parser_LineSize];
    while (lpParser->GetBlockLine(szLine) == Res_Ok)
    {
        if (Math_StartsWith(szLine, L"normals:"))
            Math_ScanFloats(Math_SkipKeyword(szLine, 8), v, 30);
        else
            for (int i = 0; i < 10; ++i)
                if (Math_StartsWith(szLine, kKeys[i]))
                    Math_ScanFloats(Math_SkipKeyword(szLine, std::wcslen(kKeys[i])), v + 3 * i, 3);
    }
    SetFromLineOrder(v);
    return Res_Ok;
}

// Writes the single-line form that Load takes in one scan, with six decimals per number.
Result CGraphics_FaceSpace::Save(CFile_Saver* lpSaver)
{
    float v[30];
    GetLineOrder(v);
    wchar_t szLine[1024];
    int n = _snwprintf(szLine, 1024, L"normals:");
    // The bound of 1000 stops the line before the buffer is full. Unit vectors stay far below it:
    // 30 numbers of up to ten characters, such as " -0.707107", plus the keyword make 308.
    for (int i = 0; i < 30 && n > 0 && n < 1000; ++i)
        n += _snwprintf(szLine + n, 1024 - n, L" %f", v[i]);
    lpSaver->StartBlock();
    lpSaver->Write(0, L"%s", szLine);
    lpSaver->EndBlock();
    return Res_Ok;
}

// ---------------------------------------------------------------------------
// Mapping channel
// ---------------------------------------------------------------------------
CGraphics_Mesh::CMappingChannel::CMappingChannel() : bBroken(0) {}

CGraphics_Mesh::CMappingChannel::~CMappingChannel() {}

// Text lines append one element each, while a binary count line replaces whatever its list held.
// The result is Res_Ok even when a binary block failed; that is kept in the broken flag, which the
// mesh collects after the call.
Result CGraphics_Mesh::CMappingChannel::Load(CFile_Parser* lpParser, CFile_IOCallback*)
{
    kVertices.DeleteAll();
    kFaces.DeleteAll();
    bBroken = 0;
    wchar_t szLine[Parser_LineSize];
    while (lpParser->GetBlockLine(szLine) == Res_Ok)
    {
        if (Math_StartsWith(szLine, L"addvertex:"))
        {
            CMath_Vector3 v(0.0f, 0.0f, 0.0f);
            Math_ScanFloats(Math_SkipKeyword(szLine, 10), v.f, 3);
            if (CMath_Vector3* lpVertex = kVertices.Add())
                *lpVertex = v;
        }
        else if (Math_StartsWith(szLine, L"addface:"))
        {
            // Indexes missing from the line stay 0. Whether they fit the coordinate list is not
            // checked here, since the vertices may still follow; Validate does that.
            SFace f = {0, 0, 0};
            ScanIndices(Math_SkipKeyword(szLine, 8), &f.a, 3);
            if (SFace* lpFace = kFaces.Add())
                *lpFace = f;
        }
        else if (Math_StartsWith(szLine, L"numbvertices:"))
            bBroken |=
                !ReadBinary(lpParser, L"Core::CMappingChannel", L"numbvertices:", ScanCount(szLine, 13), kVertices);
        else if (Math_StartsWith(szLine, L"numbfaces:"))
            bBroken |= !ReadBinary(lpParser, L"Core::CMappingChannel", L"numbfaces:", ScanCount(szLine, 10), kFaces);
    }
    return Res_Ok;
}

// Writes both lists in binary form, which keeps the exact bits of the floats. SaveText writes the
// add lines instead, rounded to six decimals; Load reads either.
Result CGraphics_Mesh::CMappingChannel::Save(CFile_Saver* lpSaver)
{
    lpSaver->StartBlock();
    WriteBinary(lpSaver, L"numbvertices:", kVertices);
    WriteBinary(lpSaver, L"numbfaces:", kFaces);
    lpSaver->EndBlock();
    return Res_Ok;
}

Result CGraphics_Mesh::CMappingChannel::SaveText(CFile_Saver* lpSaver)
{
    lpSaver->StartBlock();
    for (unsigned long i = 0; i < kVertices.GetNumItems(); ++i)
        lpSaver->Write(0, L"addvertex: %f %f %f", kVertices[i]->x, kVertices[i]->y, kVertices[i]->z);
    for (unsigned long i = 0; i < kFaces.GetNumItems(); ++i)
        lpSaver->Write(0, L"addface: %u %u %u", kFaces[i]->a, kFaces[i]->b, kFaces[i]->c);
    lpSaver->EndBlock();
    return Res_Ok;
}

// The broken flag travels with the lists, so a copy of a damaged channel does not pass for an
// intact one that happens to be empty.
Result CGraphics_Mesh::CMappingChannel::operator=(const CMappingChannel& kOther)
{
    if (this != &kOther)
    {
        kVertices = kOther.kVertices;
        kFaces = kOther.kFaces;
        bBroken = kOther.bBroken;
    }
    return Res_Ok;
}

// ---------------------------------------------------------------------------
// Mesh: life and block form
// ---------------------------------------------------------------------------
CGraphics_Mesh::CGraphics_Mesh()
    : kAABB(CMath_Vector3(0.0f, 0.0f, 0.0f), CMath_Vector3(0.0f, 0.0f, 0.0f)), kCentre(0.0f, 0.0f, 0.0f),
      fRadius(0.0f), bBroken(0), bTextForm(0)
{
}

CGraphics_Mesh::~CGraphics_Mesh() {}

// Empties the lists and clears the broken flag. The box, centre, radius and text-form choice are
// left alone: Load restarts the box with its first vertex, and the choice of form belongs to
// saving.
Result CGraphics_Mesh::Destroy()
{
    // The lists keep their storage for the next load; the destructor frees it.
    kVertices.Reset();
    kFaces.Reset();
    kDiffuse.Reset();
    kDiffuseFaces.Reset();
    kNormals.Reset();
    kMappingChannels.DeleteAll();
    kColorChannels.DeleteAll();
    kOcclusion.Reset();
    kBlendWeights.Reset();
    bBroken = 0;
    return Res_Ok;
}

Result CGraphics_Mesh::operator=(const CGraphics_Mesh& kOther)
{
    // Needed for correctness, not speed: Destroy below would empty the source if a mesh were
    // assigned to itself.
    if (this == &kOther)
        return Res_Ok;
    Destroy();
    kVertices = kOther.kVertices;
    kFaces = kOther.kFaces;
    kDiffuse = kOther.kDiffuse;
    kDiffuseFaces = kOther.kDiffuseFaces;
    kNormals = kOther.kNormals;
    CopyChannels(kMappingChannels, kOther.kMappingChannels);
    CopyChannels(kColorChannels, kOther.kColorChannels);
    kOcclusion = kOther.kOcclusion;
    kBlendWeights = kOther.kBlendWeights;
    kAABB = kOther.kAABB;
    kCentre = kOther.kCentre;
    fRadius = kOther.fRadius;
    bBroken = kOther.bBroken;
    bTextForm = kOther.bTextForm;
    return Res_Ok;
}

void CGraphics_Mesh::SetAABB(const CMath_AABB& kBox)
{
    kAABB = kBox;
    FinishBox();
}

// Derives centre and radius from the box, so it has to run after each change to kAABB. The radius
// is half the diagonal, which makes the sphere reach the corners: a box from (0,0,0) to (2,4,4)
// has the diagonal 6, the centre (1,2,2) and the radius 3.
void CGraphics_Mesh::FinishBox()
{
    kCentre = (kAABB.kMinimum + kAABB.kMaximum) * 0.5f;
    fRadius = Magnitude(kAABB.kMaximum - kAABB.kMinimum) * 0.5f;
}

// Feeds each line of the block to LoadLine, which grows the box as vertices arrive; centre and
// radius follow once at the end. Damaged binary blocks do not change the result, so a caller has
// to run Validate before relying on the indexes.
Result CGraphics_Mesh::Load(CFile_Parser* lpParser, CFile_IOCallback* lpCallback)
{
    Destroy();
    int bBoxStarted = 0;
    wchar_t szLine[Parser_LineSize];
    while (lpParser->GetBlockLine(szLine) == Res_Ok)
        LoadLine(lpParser, lpCallback, szLine, &bBoxStarted);
    FinishBox();
    return Res_Ok;
}

// Handles one line: first the text counts, then the add lines, then LoadBinaryLine for the rest.
// The colon belongs to each keyword and keeps similar ones apart, such as "addnormal:" and
// "addnormals:", so it must stay in the tables. Text and binary lines may be mixed within one
// block.
Result CGraphics_Mesh::LoadLine(CFile_Parser* lpParser, CFile_IOCallback* lpCallback, const wchar_t* s, int* lpBox)
{
    struct SCount
    {
        const wchar_t* lpKeyword;
        int iList;
    };
    static const SCount kCounts[] = {{L"numvertices:", 0}, {L"numfaces:", 1},  {L"numuv:", 2},
                                     {L"numuvfaces:", 3},  {L"numnormals:", 4}, {L"numocclusionvertices:", 5},
                                     {L"numblendweights:", 6}};
    for (const SCount& c : kCounts)
        if (Math_StartsWith(s, c.lpKeyword))
        {
            unsigned long n = ScanCount(s, std::wcslen(c.lpKeyword));
            switch (c.iList)
            {
            case 0: Reserve(lpParser, kVertices, n); break;
            case 1: Reserve(lpParser, kFaces, n); break;
            case 2: Reserve(lpParser, kDiffuse, n); break;
            case 3: Reserve(lpParser, kDiffuseFaces, n); break;
            case 4: Reserve(lpParser, kNormals, n); break;
            case 5: Reserve(lpParser, kOcclusion, n); break;
            default: Reserve(lpParser, kBlendWeights, n); break;
            }
            return Res_Ok;
        }
    if (Math_StartsWith(s, L"addvertex:"))
    {
        CMath_Vector3 v(0.0f, 0.0f, 0.0f);
        Math_ScanFloats(Math_SkipKeyword(s, 10), v.f, 3);
        CMath_Vector3* lpVertex = kVertices.Add();
        // A vertex that was not stored must not widen the box either.
        if (!lpVertex)
            return Res_Ok;
        *lpVertex = v;
        // The first vertex replaces the box instead of extending it. Otherwise the old or initial
        // box would stay included: vertices (5,5,5) and (6,6,6) on top of the zero box would give
        // a minimum of 0 instead of 5.
        if (*lpBox)
            kAABB.IncludeVector(v);
        else
            kAABB = CMath_AABB(v, v), *lpBox = 1;
    }
    else if (Math_StartsWith(s, L"addface:") || Math_StartsWith(s, L"adduvface:"))
    {
        // The character after "add" tells the two keywords apart. Diffuse faces take three indexes
        // and keep material 0; mesh faces take an optional fourth number as material, which is 0
        // when absent.
        bool bFace = s[3] == L'f';
        SGraphics_Face f = {0, 0, 0, 0};
        ScanIndices(Math_SkipKeyword(s, bFace ? 8 : 10), &f.a, bFace ? 4 : 3);
        if (SGraphics_Face* lpFace = (bFace ? kFaces : kDiffuseFaces).Add())
            *lpFace = f;
    }
    else if (Math_StartsWith(s, L"adduv:"))
    {
        CMath_Vector3 v(0.0f, 0.0f, 0.0f);
        Math_ScanFloats(Math_SkipKeyword(s, 6), v.f, 3);
        if (CMath_Vector3* lpUV = kDiffuse.Add())
            *lpUV = v;
    }
    else if (Math_StartsWith(s, L"addnormals:"))
    {
        // All 30 floats on one line, in the order of SetFromLineOrder.
        float v[30] = {};
        Math_ScanFloats(Math_SkipKeyword(s, 11), v, 30);
        if (CGraphics_FaceSpace* lpSpace = kNormals.Add())
            lpSpace->SetFromLineOrder(v);
    }
    else if (Math_StartsWith(s, L"addnormal:"))
    {
        // FaceSpace Load keeps what a block does not mention, so the space is zeroed first.
        // Reading into a local object consumes the nested block even if the list cannot grow;
        // otherwise its end would be taken for the end of the mesh.
        float v[30] = {};
        CGraphics_FaceSpace kSpace;
        kSpace.SetFromLineOrder(v);
        kSpace.Load(lpParser, lpCallback);
        if (CGraphics_FaceSpace* lpSpace = kNormals.Add())
            *lpSpace = kSpace;
    }
    else if (Math_StartsWith(s, L"addvertexocclusion:"))
    {
        float f = 0.0f;
        Math_ScanFloats(Math_SkipKeyword(s, 19), &f, 1);
        if (float* lpValue = kOcclusion.Add())
            *lpValue = f;
    }
    else if (Math_StartsWith(s, L"addblendweight:"))
    {
        CMath_Vector4 w(0.0f, 0.0f, 0.0f, 0.0f);
        Math_ScanFloats(Math_SkipKeyword(s, 15), w.f, 4);
        if (CMath_Vector4* lpWeight = kBlendWeights.Add())
            *lpWeight = w;
    }
    else if (Math_StartsWith(s, L"addvertexcolorchannel:") || Math_StartsWith(s, L"addmappingchannel:"))
    {
        // Both keywords open a nested channel block and differ in the character after "add": 'v'
        // for vertex colours, 'm' for mapping.
        TPArray<CMappingChannel>& kList = s[3] == L'v' ? kColorChannels : kMappingChannels;
        CMappingChannel* lpChannel = kList.Add();
        CMappingChannel kScratch; // keeps the channel's block from ending the mesh's
        (lpChannel ? lpChannel : &kScratch)->Load(lpParser, lpCallback);
        // Collected with |= so that an intact channel cannot clear the damage found in an earlier
        // one.
        bBroken |= (lpChannel ? lpChannel : &kScratch)->IsBroken();
    }
    else
        return LoadBinaryLine(lpParser, s, lpBox);
    return Res_Ok;
}

// The keywords of the binary blocks. A line that matches none of them is ignored without an error.
// Vertices also extend the box, as the text form does.
Result CGraphics_Mesh::LoadBinaryLine(CFile_Parser* lpParser, const wchar_t* s, int* lpBox)
{
    Result kRead = Res_Ok;
    if (Math_StartsWith(s, L"numbvertices:"))
    {
        kRead = ReadBinary(lpParser, kMeshSource, L"numbvertices:", ScanCount(s, 13), kVertices);
        // After a failed read the list is empty, so the box stays as it was.
        for (unsigned long i = 0; i < kVertices.GetNumItems(); ++i)
        {
            if (*lpBox)
                kAABB.IncludeVector(*kVertices[i]);
            else
                kAABB = CMath_AABB(*kVertices[i], *kVertices[i]), *lpBox = 1;
        }
    }
    else if (Math_StartsWith(s, L"numbfaces:"))
        kRead = ReadBinary(lpParser, kMeshSource, L"numbfaces:", ScanCount(s, 10), kFaces);
    else if (Math_StartsWith(s, L"numbuvfaces:"))
        kRead = ReadBinary(lpParser, kMeshSource, L"numbuvfaces:", ScanCount(s, 12), kDiffuseFaces);
    else if (Math_StartsWith(s, L"numbuv:"))
        kRead = ReadBinary(lpParser, kMeshSource, L"numbuv:", ScanCount(s, 7), kDiffuse);
    else if (Math_StartsWith(s, L"numbnormals:"))
        kRead = ReadBinary(lpParser, kMeshSource, L"numbnormals:", ScanCount(s, 12), kNormals);
    // Reading goes on after a failure, and the flag stays set until the next Destroy, or until
    // another mesh is assigned. An empty list alone would look like a mesh that simply has no such
    // data; the flag is how Validate tells the two apart.
    if (kRead != Res_Ok)
        bBroken = 1;
    return Res_Ok;
}

// Writes the form chosen by bTextForm. Even the binary form writes occlusion and blend weights as
// text lines, since LoadBinaryLine has no keywords for them.
Result CGraphics_Mesh::Save(CFile_Saver* lpSaver)
{
    if (bTextForm)
        return SaveText(lpSaver);
    lpSaver->StartBlock();
    WriteBinary(lpSaver, L"numbvertices:", kVertices);
    WriteBinary(lpSaver, L"numbfaces:", kFaces);
    WriteBinary(lpSaver, L"numbuv:", kDiffuse);
    WriteBinary(lpSaver, L"numbuvfaces:", kDiffuseFaces);
    for (unsigned long i = 0; i < kColorChannels.GetNumItems(); ++i)
    {
        // The keyword line comes directly before the channel's own block, because LoadLine calls
        // the channel's Load as soon as it has read the keyword.
        lpSaver->Write(0, L"addvertexcolorchannel:");
        kColorChannels[i]->Save(lpSaver);
    }
    for (unsigned long i = 0; i < kMappingChannels.GetNumItems(); ++i)
    {
        lpSaver->Write(0, L"addmappingchannel:");
        kMappingChannels[i]->Save(lpSaver);
    }
    // The count precedes the values because Reserve empties the list when it meets this line.
    lpSaver->Write(0, L"numocclusionvertices: %d", static_cast<int>(kOcclusion.GetNumItems()));
    for (unsigned long i = 0; i < kOcclusion.GetNumItems(); ++i)
        lpSaver->Write(0, L"addvertexocclusion: %f", *kOcclusion[i]);
    lpSaver->Write(0, L"numblendweights: %d", static_cast<int>(kBlendWeights.GetNumItems()));
    for (unsigned long i = 0; i < kBlendWeights.GetNumItems(); ++i)
    {
        const CMath_Vector4& w = *kBlendWeights[i];
        lpSaver->Write(0, L"addblendweight: %f %f %f %f", w.x, w.y, w.z, w.w);
    }
    WriteBinary(lpSaver, L"numbnormals:", kNormals);
    lpSaver->EndBlock();
    return Res_Ok;
}

// Writes the whole mesh with the keywords LoadLine knows, each count ahead of its elements. Floats
// are rounded to six decimals, so a mesh saved this way and loaded again can differ slightly from
// the binary form.
Result CGraphics_Mesh::SaveText(CFile_Saver* lpSaver)
{
    lpSaver->StartBlock();
    lpSaver->Write(0, L"numvertices: %d", static_cast<int>(kVertices.GetNumItems()));
    for (unsigned long i = 0; i < kVertices.GetNumItems(); ++i)
        lpSaver->Write(0, L"addvertex: %f %f %f", kVertices[i]->x, kVertices[i]->y, kVertices[i]->z);
    lpSaver->Write(0, L"numfaces: %d", static_cast<int>(kFaces.GetNumItems()));
    for (unsigned long i = 0; i < kFaces.GetNumItems(); ++i)
    {
        const SGraphics_Face& f = *kFaces[i];
        lpSaver->Write(0, L"addface: %u %u %u %u", f.a, f.b, f.c, f.dwMaterial);
    }
    lpSaver->Write(0, L"numuv: %d", static_cast<int>(kDiffuse.GetNumItems()));
    for (unsigned long i = 0; i < kDiffuse.GetNumItems(); ++i)
        lpSaver->Write(0, L"adduv: %f %f %f", kDiffuse[i]->x, kDiffuse[i]->y, kDiffuse[i]->z);
    lpSaver->Write(0, L"numuvfaces: %d", static_cast<int>(kDiffuseFaces.GetNumItems()));
    for (unsigned long i = 0; i < kDiffuseFaces.GetNumItems(); ++i)
        lpSaver->Write(0, L"adduvface: %u %u %u", kDiffuseFaces[i]->a, kDiffuseFaces[i]->b, kDiffuseFaces[i]->c);
    // Vertex colour channels first, then mapping channels, the same order as in Save.
    for (int k = 0; k < 2; ++k)
    {
        TPArray<CMappingChannel>& kList = k ? kMappingChannels : kColorChannels;
        for (unsigned long i = 0; i < kList.GetNumItems(); ++i)
        {
            lpSaver->Write(0, k ? L"addmappingchannel:" : L"addvertexcolorchannel:");
            kList[i]->SaveText(lpSaver);
        }
    }
    lpSaver->Write(0, L"numocclusionvertices: %d", static_cast<int>(kOcclusion.GetNumItems()));
    for (unsigned long i = 0; i < kOcclusion.GetNumItems(); ++i)
        lpSaver->Write(0, L"addvertexocclusion: %f", *kOcclusion[i]);
    lpSaver->Write(0, L"numblendweights: %d", static_cast<int>(kBlendWeights.GetNumItems()));
    for (unsigned long i = 0; i < kBlendWeights.GetNumItems(); ++i)
    {
        const CMath_Vector4& w = *kBlendWeights[i];
        lpSaver->Write(0, L"addblendweight: %f %f %f %f", w.x, w.y, w.z, w.w);
    }
    lpSaver->Write(0, L"numnormals: %d", static_cast<int>(kNormals.GetNumItems()));
    wchar_t szLine[1024];
    for (unsigned long i = 0; i < kNormals.GetNumItems(); ++i)
    {
        // The same 30 numbers as FaceSpace Save, but under the mesh keyword "addnormals:" and
        // without a block of their own.
        float v[30];
        kNormals[i]->GetLineOrder(v);
        int n = _snwprintf(szLine, 1024, L"addnormals:");
        for (int k = 0; k < 30 && n > 0 && n < 1000; ++k)
            n += _snwprintf(szLine + n, 1024 - n, L" %f", v[k]);
        lpSaver->Write(0, L"%s", szLine);
    }
    lpSaver->EndBlock();
    return Res_Ok;
}

// ---------------------------------------------------------------------------
// Mesh: consistency and calculations
// ---------------------------------------------------------------------------
Result CGraphics_Mesh::Validate(const wchar_t* lpOwner, unsigned long dwMesh) const
{
    // The first fault found ends all loops through lpWhat and is the only one logged. The result
    // is Res_Error even without a log.
    const wchar_t* lpWhat = nullptr;
    unsigned long dwFace = 0;
    unsigned long dwNumFaces = kFaces.GetNumItems();
    // Diffuse faces are optional as a whole, but once there are some, each mesh face needs one.
    // Surplus face spaces or diffuse faces are accepted.
    bool bUV = kDiffuseFaces.GetNumItems() != 0;
    for (; dwFace < dwNumFaces && !lpWhat; ++dwFace)
    {
        if (!Inside(*kFaces[dwFace], kVertices.GetNumItems()))
            lpWhat = L"indexes past the vertex list";
        else if (dwFace >= kNormals.GetNumItems())
            lpWhat = L"has no face space";
        else if (bUV && dwFace >= kDiffuseFaces.GetNumItems())
            lpWhat = L"has no diffuse face";
        else if (bUV && !Inside(*kDiffuseFaces[dwFace], kDiffuse.GetNumItems()))
            lpWhat = L"indexes past the diffuse coordinates";
    }
    for (int k = 0; k < 2 && !lpWhat; ++k)
    {
        const TPArray<CMappingChannel>& kList = k ? kMappingChannels : kColorChannels;
        for (unsigned long c = 0; c < kList.GetNumItems() && !lpWhat; ++c)
        {
            const CMappingChannel* lpChannel = kList[c];
            unsigned long dwCoordinates = lpChannel->GetVertexList()->GetNumItems();
            // Channel faces are checked only against the channel's own coordinates; their number
            // is not compared with that of the mesh faces.
            for (dwFace = 0; dwFace < lpChannel->GetFaceList()->GetNumItems() && !lpWhat; ++dwFace)
            {
                const CMappingChannel::SFace& f = *(*lpChannel->GetFaceList())[dwFace];
                if (f.a >= dwCoordinates || f.b >= dwCoordinates || f.c >= dwCoordinates)
                    lpWhat = k ? L"indexes past its mapping channel" : L"indexes past its vertex colour channel";
            }
        }
    }
    // The broken flag alone is enough to refuse a mesh, because lists emptied by a failed read can
    // still pass every index test: without faces there is nothing to check.
    if (!lpWhat && !bBroken)
        return Res_Ok;
    if (Log)
    {
        // The loops increment dwFace once more before they notice the fault, hence the - 1: a
        // fault in face 7 leaves dwFace at 8.
        if (lpWhat)
            Log->Write(Log_Error, L"%s: mesh %d, face %d %s; the mesh is refused", lpOwner ? lpOwner : kMeshSource,
                       static_cast<int>(dwMesh), static_cast<int>(dwFace - 1), lpWhat);
        else
            Log->Write(Log_Error, L"%s: mesh %d holds a broken binary block; the mesh is refused",
                       lpOwner ? lpOwner : kMeshSource, static_cast<int>(dwMesh));
    }
    return Res_Error;
}

// Recomputes the box from the vertices, for use after they were changed in place. A mesh without
// vertices keeps its present box.
Result CGraphics_Mesh::CalculateAABB()
{
    unsigned long n = kVertices.GetNumItems();
    if (n == 0)
        return Res_Ok;
    kAABB = CMath_AABB(*kVertices[0], *kVertices[0]);
    for (unsigned long i = 1; i < n; ++i)
        kAABB.IncludeVector(*kVertices[i]);
    FinishBox();
    return Res_Ok;
}

// Sets the face normal and the three corner normals of every face space; tangents and binormals
// are not touched. All checks and the allocation come before the first write, so a failure leaves
// the old normals intact. The face spaces must already exist, one per face.
Result CGraphics_Mesh::CalculateVertexAndPolyNormals()
{
    unsigned long dwFaces = kFaces.GetNumItems(), dwVertices = kVertices.GetNumItems();
    bool bValid = kNormals.GetNumItems() >= dwFaces;
    for (unsigned long i = 0; i < dwFaces && bValid; ++i)
        bValid = Inside(*kFaces[i], dwVertices);
    if (!bValid)
    {
        if (Log)
            Log->Write(Log_Error, L"%s: normals need valid faces and one face space per face", kMeshSource);
        return Res_Error;
    }
    TArray<CMath_Vector3> kSums;
    // Without vertices no allocation is needed: the check above then only passes when there are no
    // faces either.
    if (dwVertices && !kSums.CreateMultiple(dwVertices))
        return Res_Error;
    for (unsigned long i = 0; i < dwVertices; ++i)
        *kSums[i] = CMath_Vector3(0.0f, 0.0f, 0.0f);
    for (unsigned long i = 0; i < dwFaces; ++i)
    {
        const SGraphics_Face& f = *kFaces[i];
        const CMath_Vector3& a = *kVertices[f.a];
        // The order c - a, b - a decides which side the normal points to: a (0,0,0), b (1,0,0), c
        // (0,1,0) gives (0,0,-1). Raycast uses this side as the front. The normal is scaled to
        // length 1 before it is summed, so large and small faces weigh the same at a vertex.
        CMath_Vector3 n = NormalizeOrZero(CrossProduct(*kVertices[f.c] - a, *kVertices[f.b] - a));
        kNormals[i]->kFaceNormal = n;
        *kSums[f.a] += n;
        *kSums[f.b] += n;
        *kSums[f.c] += n;
    }
    for (unsigned long i = 0; i < dwVertices; ++i)
        *kSums[i] = NormalizeOrZero(*kSums[i]);
    // Needs its own pass, as a vertex sum is complete only after all faces were added. Faces that
    // share a vertex index get the same normal there and look smooth; a hard edge needs separate
    // vertices.
    for (unsigned long i = 0; i < dwFaces; ++i)
    {
        const SGraphics_Face& f = *kFaces[i];
        CGraphics_FaceSpace& s = *kNormals[i];
        s.kNormal[0] = *kSums[f.a];
        s.kNormal[1] = *kSums[f.b];
        s.kNormal[2] = *kSums[f.c];
    }
    return Res_Ok;
}

// Derives one tangent and binormal per face from its positions and diffuse coordinates, and writes
// them to the face space. Every index is checked before the first write. Normals are neither read
// nor changed.
Result CGraphics_Mesh::CalculateTangentsAndBinormals()
{
    unsigned long dwFaces = kFaces.GetNumItems();
    bool bValid = kNormals.GetNumItems() >= dwFaces && kDiffuseFaces.GetNumItems() >= dwFaces;
    for (unsigned long i = 0; i < dwFaces && bValid; ++i)
        bValid = Inside(*kFaces[i], kVertices.GetNumItems()) && Inside(*kDiffuseFaces[i], kDiffuse.GetNumItems());
    if (!bValid)
    {
        if (Log)
            Log->Write(Log_Error, L"%s: tangents need valid faces, diffuse faces and face spaces", kMeshSource);
        return Res_Error;
    }
    for (unsigned long i = 0; i < dwFaces; ++i)
    {
        const SGraphics_Face& f = *kFaces[i];
        const SGraphics_Face& t = *kDiffuseFaces[i];
        const CMath_Vector3 &P0 = *kVertices[f.a], &P1 = *kVertices[f.b], &P2 = *kVertices[f.c];
        const CMath_Vector3 &T0 = *kDiffuse[t.a], &T1 = *kDiffuse[t.b], &T2 = *kDiffuse[t.c];
        // Both edges start at corner b, and the coordinate differences below are taken from the
        // same corner. With P1 (0,0,0), P0 (1,0,0), P2 (0,1,0) and matching coordinates, T is
        // (1,0,0) and B is (0,-1,0): T follows growing x of the coordinates, B falling y.
        CMath_Vector3 E1 = P0 - P1, E2 = P2 - P1;
        // Used for the sign test only. It points opposite to the face normal that
        // CalculateVertexAndPolyNormals stores.
        CMath_Vector3 N = Normalize(CrossProduct(E2, E1));
        CMath_Vector3 T = Normalize(E1 * (T2.y - T1.y) - E2 * (T0.y - T1.y));
        CMath_Vector3 B = Normalize(E1 * (T2.x - T1.x) - E2 * (T0.x - T1.x));
        // Mirrored coordinates turn both vectors round. Negating the pair restores their
        // directions, T along growing x and B along falling y, but leaves their cross product, and
        // so the handedness, as it was.
        if (DotProduct(CrossProduct(T, B), N) < 0.0f)
            T = -T, B = -B;
        CGraphics_FaceSpace& s = *kNormals[i];
        // All three corners get the same pair; nothing is averaged across neighbouring faces.
        for (int k = 0; k < 3; ++k)
            s.kTangent[k] = T, s.kBinormal[k] = B;
    }
    return Res_Ok;
}

float CGraphics_Mesh::Raycast(const CMath_Vector3& O, const CMath_Vector3& D, CMath_Vector3* lpNormal) const
{
    // The box test spares the face loop for rays that miss the mesh. It relies on kAABB matching
    // the vertices, so CalculateAABB has to run after they move.
    if (kVertices.GetNumItems() == 0 || CMath_System::DistanceToAABB(O, D, kAABB, nullptr) < 0.0f)
        return -1.0f;
    float fBest = -1.0f;
    // The test reads the stored face normals, so faces without a face space are left out, and the
    // normals must be loaded or calculated beforehand.
    unsigned long dwFaces = Min(kFaces.GetNumItems(), kNormals.GetNumItems());
    for (unsigned long i = 0; i < dwFaces; ++i)
    {
        const SGraphics_Face& f = *kFaces[i];
        if (!Inside(f, kVertices.GetNumItems()))
            continue;
        const CMath_Vector3& n = kNormals[i]->kFaceNormal;
        const CMath_Vector3& a = *kVertices[f.a];
        // Only front sides count: a face is skipped when its normal points along the ray or when
        // the origin lies behind its plane.
        if (DotProduct(n, D) > 0.0f || DotProduct(O - a, n) < 0.0f)
            continue;
        float d = CMath_System::DistanceToPlane(O, D, a, n);
        // Written as !(d > 0) so that not-a-number is rejected too. Comparing with the best hit
        // first saves the triangle test for farther faces: after hits at 5 and 3, one at 4 is
        // dropped here. Of two equal distances the earlier face wins.
        if (!(d > 0.0f) || (fBest >= 0.0f && d >= fBest))
            continue;
        if (!CMath_System::Triangle_IsVectorIn(a, *kVertices[f.b], *kVertices[f.c], O + D * d, n, 0.001f))
            continue;
        // The distance is in multiples of D, since the hit point is O + D * d; it is a length only
        // when D has length 1. The normal is overwritten with each nearer hit and stays untouched
        // on a miss.
        fBest = d;
        if (lpNormal)
            *lpNormal = n;
    }
    return fBest;
}

unsigned long CGraphics_Mesh::GetNumFacesWithMaterial(unsigned long dwMaterial) const
{
    unsigned long n = 0;
    for (unsigned long i = 0; i < kFaces.GetNumItems(); ++i)
        n += kFaces[i]->dwMaterial == dwMaterial ? 1 : 0;
    return n;
}

Result CGraphics_Mesh::WriteInfo(const wchar_t* lpTitle, CFile_Saver* lpSaver, int dTable) const
{
    // Without a saver the report goes to the log, and without either it is skipped and still
    // counts as success.
    CFile_Saver* s = lpSaver ? lpSaver : Log;
    if (!s)
        return Res_Ok;
    const unsigned long c = 0xff6000;
    if (dTable)
        WriteHtmlTableStart(s, lpTitle, 0xEEEEEE, 95, 3, 1, 3);
    s->Write(Log_Header3, L"Sets");
    // The arguments follow the order label, colour, number; the colour prints as six hex digits,
    // so c appears as "ff6000".
    const wchar_t* const kFormat = L"%s: <font color=\"#%06x\"><strong>%d</strong></font>";
    s->Write(Log_Normal, kFormat, L"Number of vertices", c, static_cast<int>(kVertices.GetNumItems()));
    s->Write(Log_Normal, kFormat, L"Number of faces", c, static_cast<int>(kFaces.GetNumItems()));
    s->Write(Log_Normal, kFormat, L"Number of diffuse coordinates", c, static_cast<int>(kDiffuse.GetNumItems()));
    s->Write(Log_Normal, kFormat, L"Number of diffuse faces", c, static_cast<int>(kDiffuseFaces.GetNumItems()));
    s->Write(Log_Normal, kFormat, L"Number of mapping channels", c, static_cast<int>(kMappingChannels.GetNumItems()));
    s->Write(Log_Normal, kFormat, L"Number of normal blocks", c, static_cast<int>(kNormals.GetNumItems()));
    const CMath_Vector3 &a = kAABB.kMinimum, &b = kAABB.kMaximum;
    s->Write(Log_Normal, L"AABB: <font color=\"#%06x\"><strong>[%f %f %f]-[%f %f %f]</strong></font>", c, a.x, a.y, a.z,
             b.x, b.y, b.z);
    if (dTable)
        WriteHtmlTableEnd(s, 1);
    return Res_Ok;
}
