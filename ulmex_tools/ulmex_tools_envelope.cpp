// The bone-envelope reader and its two closing passes.
#include "ulmex_tools_envelope.h"

#include "ulmex_tools_ase_lines.h"

#include "core_file_parser.h"
#include "core_file_saver.h"
#include "core_system_loglevels.h"
#include "core_system_text.h"

#include <cstdio>
#include <cwchar>
#include <vector>

using namespace AseLines;

// Reads a bone-envelope text into bones, weighted vertices and exclusion lists, then adjusts the
// result in two passes. Load hands each line to ReadLine, which picks the reader by keyword. A
// header line adds an element and makes it current in SState, and the value lines after it fill
// that element, so a header must precede its values and a count must precede the items it limits.
// Once the last line is read, ApplyExclusions lowers the weights of excluded vertices and
// RemoveUnusedBones drops unnamed bones and closes up the numbering.
typedef CFileFormat_Envelope Env;

// The current bone, vertex and exclusion list of a load, and the pending
// exclusion count.
struct CFileFormat_Envelope::SState
{
    // The three pointers refer to elements owned by the document's arrays. Each is null until its
    // header line has been read, and the next Add on the same array replaces it, so none is used
    // after its array has grown again.
    CEnvelopeBone* lpBone = nullptr;
    CEnvelopeVertexData* lpVertex = nullptr;
    CEnvelopeVertexExclusionList* lpList = nullptr;
    // Index of the current list, used only for the log text.
    unsigned long dwList = 0;
    // Set by exclusionVertexCount and used up by ReadExcluded, which puts it back to 0.
    unsigned long dwPending = 0;
};

namespace
{
const CMath_Vector3 kZero3(0.0f, 0.0f, 0.0f);

// Line ends count as blanks, so the last item of a line does not keep a carriage return or
// newline.
bool IsSpace(wchar_t c) { return c == L' ' || c == L'\t' || c == L'\n' || c == L'\r'; }

// The text after the keyword and the blanks that follow it.
const wchar_t* ValueOf(const wchar_t* lpLine, const wchar_t* lpKeyword)
{
    // Steps over the keyword by its length without comparing, so the line must already be known to
    // start with it. "boneFalloff 2" gives "2"; with nothing behind the keyword the result is an
    // empty text and not null.
    const wchar_t* p = lpLine + wcslen(lpKeyword);
    while (*p == L' ' || *p == L'\t')
        ++p;
    return p;
}

// Scans into a local first, so a text that is not a number leaves the member at its earlier value.
// ReadUnsigned and ReadFloat work the same way.
void ReadInt(const wchar_t* lpValue, long& dwMember)
{
    unsigned long dwValue;
    if (ScanInt(lpValue, dwValue))
        dwMember = static_cast<long>(dwValue);
}

void ReadUnsigned(const wchar_t* lpValue, unsigned long& dwMember)
{
    unsigned long dwValue;
    if (ScanInt(lpValue, dwValue))
        dwMember = dwValue;
}

void ReadFloat(const wchar_t* lpValue, float& fMember)
{
    float fValue;
    if (ScanFloat(lpValue, fValue))
        fMember = fValue;
}

// "%f %f %f" after every "," of the line became "."; stops at the first
// value that cannot be read.
void ReadCommaVector(wchar_t* lpValue, CMath_Vector3& v)
{
    // The commas are replaced in the caller's buffer up to the end of the text, so only blanks can
    // separate the values: "1,5 2 0,25" is read as 1.5, 2 and 0.25.
    for (wchar_t* p = lpValue; *p; ++p)
        if (*p == L',')
            *p = L'.';
    const wchar_t* p = lpValue;
    float* lpValues[] = {&v.x, &v.y, &v.z};
    // ScanFloat moves p past each number, which is why the body is empty. Components after the
    // first failure keep their values.
    for (int i = 0; i < 3 && ScanFloat(p, *lpValues[i]); ++i)
    {
    }
}

// The next blank-separated item of the text into lpItem (at most dwSize - 1
// characters); false when the text holds no more.
bool NextItem(const wchar_t*& p, wchar_t* lpItem, size_t dwSize)
{
    while (IsSpace(*p))
        ++p;
    if (!*p)
        return false;
    size_t n = 0;
    // An item that is too long is cut, but p still runs to its end; otherwise the remainder would
    // come back as the next item. A buffer of 64 keeps 63 characters and the terminator.
    for (; *p && !IsSpace(*p); ++p)
        if (n + 1 < dwSize)
            lpItem[n++] = *p;
    lpItem[n] = 0;
    return true;
}

// One "bone,weight" item, its decimal comma mended first.
void ReadWeight(wchar_t* lpItem, Env::CEnvelopeVertexData::SWeight& kPair)
{
    // The first comma separates bone and weight, the second is the decimal comma: "12,0,75"
    // becomes "12,0.75", which is bone 12 with weight 0.75. An item with a single comma is not
    // changed.
    int dwCommas = 0;
    for (int i = 0; i < 5 && lpItem[i]; ++i)
        if (lpItem[i] == L',' && ++dwCommas == 2)
        {
            lpItem[i] = L'.';
            break;
        }
    const wchar_t* p = lpItem;
    unsigned long dwBone;
    // An item without a leading number leaves the pair untouched. One without a comma after the
    // number sets the bone and keeps the earlier weight.
    if (!ScanInt(p, dwBone))
        return;
    kPair.dwBone = dwBone;
    if (*p != L',')
        return;
    ++p;
    ReadFloat(p, kPair.fWeight);
}

// Largest weight first; neighbours swap only for a strictly greater later
// weight, so equal weights keep their order.
void SortWeights(Env::CEnvelopeVertexData& kVertex)
{
    // Each pass moves the smallest remaining weight to the end, so the next can stop one earlier:
    // 0.2, 0.5, 0.3 becomes 0.5, 0.3, 0.2 in the first pass. A count of 0 or 1 needs no pass.
    // Whole pairs are swapped, which keeps each bone with its weight.
    for (unsigned long dwEnd = kVertex.dwWeightCount; dwEnd > 1; --dwEnd)
        for (unsigned long j = 0; j + 1 < dwEnd; ++j)
            if (kVertex.aWeights[j + 1].fWeight > kVertex.aWeights[j].fWeight)
            {
                Env::CEnvelopeVertexData::SWeight kSwap = kVertex.aWeights[j];
                kVertex.aWeights[j] = kVertex.aWeights[j + 1];
                kVertex.aWeights[j + 1] = kSwap;
            }
}

// ReadBoneLine uses one index for this table and for its lpFlags, so a new flag goes into both at
// the same place and raises the loop bound. The words are matched as spelled here; changing a
// letter changes which lines are read.
const wchar_t* const kBoneFlags[] = {L"boneFlagLock",         L"boneFlagAbsolute",    L"boneFlagSpline",
                                     L"boneFlagSplineClosed", L"boneFlagDrawEnveloe", L"boneFlagIsOldBone",
                                     L"boneFlagDead"};
// Runs parallel to lpValues in ReadBoneLine, and the two must be changed together.
const wchar_t* const kCrossSections[] = {L"boneCrossSectionInner0", L"boneCrossSectionOuter0", L"boneCrossSectionU0",
                                         L"boneCrossSectionInner1", L"boneCrossSectionOuter1", L"boneCrossSectionU1"};
// Runs parallel to lpMembers in ReadVertexLine. The word vertexIsRigid also begins
// vertexIsRigidHandle and is tried first, so the lookup needs RecognizeWord to match whole words.
const wchar_t* const kVertexFlags[] = {L"vertexIsModified", L"vertexIsRigid", L"vertexIsRigidHandle",
                                       L"vertexIsUnNormalized"};
} // namespace

Env::CEnvelopeBone::CEnvelopeBone()
    : dwID(0), dwFlagLock(0), dwFlagAbsolute(0), dwFlagSpline(0), dwFlagSplineClosed(0), dwFlagDrawEnvelope(0),
      dwFlagIsOldBone(0), dwFlagDead(0), dwFalloff(0), vStart(kZero3), vEnd(kZero3)
{
}

Env::CEnvelopeVertexData::CEnvelopeVertexData()
    : dwIsModified(0), dwIsRigid(0), dwIsRigidHandle(0), dwIsUnNormalized(0), vLocalPosition(kZero3), dwWeightCount(0)
{
    // A new vertex gives full weight to bone 0 in the first slot and none in the others. A slot
    // keeps these values when the weight line has fewer items than the count.
    for (unsigned long j = 0; j < MaxWeights; ++j)
        aWeights[j] = {0, j ? 0.0f : 1.0f};
}

CFileFormat_Envelope::CFileFormat_Envelope() : dwVersion(0), dwNodeCount(0) {}

CFileFormat_Envelope::~CFileFormat_Envelope() { Destroy(); }

// Load adds to the arrays without emptying them, so an object that is to read a second text needs
// this call in between.
Result CFileFormat_Envelope::Destroy()
{
    dwVersion = 0;
    dwNodeCount = 0;
    strBaseNodeName = L"";
    aBones.DeleteAll();
    aVertices.DeleteAll();
    aExclusionLists.DeleteAll();
    return Res_Ok;
}

Result CFileFormat_Envelope::Save(CFile_Saver* lpSaver)
{
    if (lpSaver && lpSaver->StartBlock() == Res_Ok)
        lpSaver->EndBlock();
    return Res_Ok;
}

// The bone keywords; true when the line was one of them.
bool CFileFormat_Envelope::ReadBoneLine(const wchar_t* lpLine, SState& kState)
{
    if (RecognizeWord(L"[boneName]", lpLine))
    {
        // The new bone becomes the current one. If Add yields null, the following bone lines are
        // recognized but dropped until the next [boneName].
        kState.lpBone = aBones.Add();
        if (kState.lpBone)
        {
            *kState.lpBone = CEnvelopeBone();
            kState.lpBone->strName = ValueOf(lpLine, L"[boneName]");
        }
        return true;
    }
    // Without a current bone the branches below still return true: the line is a known one and
    // ReadLine must not try it as something else, but its value goes nowhere.
    CEnvelopeBone* lpBone = kState.lpBone;
    if (RecognizeWord(L"[boneID]", lpLine))
    {
        if (lpBone)
            ReadUnsigned(ValueOf(lpLine, L"[boneID]"), lpBone->dwID);
        return true;
    }
    // The addresses are formed only when there is a bone, because a member must not be reached
    // through a null pointer.
    long* const lpFlags[] = {
        lpBone ? &lpBone->dwFlagLock : nullptr,         lpBone ? &lpBone->dwFlagAbsolute : nullptr,
        lpBone ? &lpBone->dwFlagSpline : nullptr,       lpBone ? &lpBone->dwFlagSplineClosed : nullptr,
        lpBone ? &lpBone->dwFlagDrawEnvelope : nullptr, lpBone ? &lpBone->dwFlagIsOldBone : nullptr,
        lpBone ? &lpBone->dwFlagDead : nullptr};
    for (int i = 0; i < 7; ++i)
        if (RecognizeWord(kBoneFlags[i], lpLine))
        {
            if (lpBone)
                ReadInt(ValueOf(lpLine, kBoneFlags[i]), *lpFlags[i]);
            return true;
        }
    if (RecognizeWord(L"boneFalloff", lpLine))
    {
        if (lpBone)
            ReadInt(ValueOf(lpLine, L"boneFalloff"), lpBone->dwFalloff);
        return true;
    }
    for (const wchar_t* lpKeyword : {L"boneStartPoint", L"boneEndPoint"})
        if (RecognizeWord(lpKeyword, lpLine))
        {
            // The value is edited in place, and the cast is possible because the text lies in
            // Load's writable buffer. The fifth letter tells the keywords apart: S in
            // boneStartPoint, E in boneEndPoint.
            if (lpBone)
                ReadCommaVector(const_cast<wchar_t*>(ValueOf(lpLine, lpKeyword)),
                                lpKeyword[4] == L'S' ? lpBone->vStart : lpBone->vEnd);
            return true;
        }
    for (int i = 0; i < 6; ++i)
        if (RecognizeWord(kCrossSections[i], lpLine))
        {
            if (lpBone)
            {
                float* lpValues[] = {&lpBone->CrossSection.fInner0, &lpBone->CrossSection.fOuter0,
                                     &lpBone->CrossSection.fU0,     &lpBone->CrossSection.fInner1,
                                     &lpBone->CrossSection.fOuter1, &lpBone->CrossSection.fU1};
                ReadFloat(ValueOf(lpLine, kCrossSections[i]), *lpValues[i]);
            }
            return true;
        }
    return false;
}

// The vertex keywords; true when the line was one of them.
bool CFileFormat_Envelope::ReadVertexLine(wchar_t* lpLine, SState& kState)
{
    CEnvelopeVertexData* lpVertex = kState.lpVertex;
    for (int i = 0; i < 4; ++i)
        if (RecognizeWord(kVertexFlags[i], lpLine))
        {
            if (lpVertex)
            {
                long* lpMembers[] = {&lpVertex->dwIsModified, &lpVertex->dwIsRigid, &lpVertex->dwIsRigidHandle,
                                     &lpVertex->dwIsUnNormalized};
                ReadInt(ValueOf(lpLine, kVertexFlags[i]), *lpMembers[i]);
            }
            return true;
        }
    if (RecognizeWord(L"vertexLocalPosition", lpLine))
    {
        if (lpVertex)
            ReadCommaVector(const_cast<wchar_t*>(ValueOf(lpLine, L"vertexLocalPosition")), lpVertex->vLocalPosition);
        return true;
    }
    if (RecognizeWord(L"vertexWeightCount", lpLine))
    {
        if (lpVertex)
        {
            ReadUnsigned(ValueOf(lpLine, L"vertexWeightCount"), lpVertex->dwWeightCount);
            // The loops over a vertex's weights run to this count, so the clamp keeps them inside
            // aWeights.
            if (lpVertex->dwWeightCount > MaxWeights)
                lpVertex->dwWeightCount = MaxWeights;
        }
        return true;
    }
    if (RecognizeWord(L"vertexWeight", lpLine))
    {
        if (!lpVertex)
            return true;
        const wchar_t* p = ValueOf(lpLine, L"vertexWeight");
        wchar_t szItem[64];
        // The count limits the items read, so vertexWeightCount must come earlier in the text;
        // with the initial count of 0 nothing is taken. Surplus items are ignored.
        for (unsigned long j = 0; j < lpVertex->dwWeightCount && NextItem(p, szItem, 64); ++j)
            ReadWeight(szItem, lpVertex->aWeights[j]);
        SortWeights(*lpVertex);
        return true;
    }
    return false;
}

// The excluded vertex numbers of the current list; the first item missing
// ends the line.
void CFileFormat_Envelope::ReadExcluded(const wchar_t* lpValue, SState& kState)
{
    // A new line replaces the list's content. The list pointer must not be null here, which
    // ReadLine checks before the call.
    kState.lpList->aVertices.DeleteAll();
    if (Log)
        Log->Write(Log_Normal, L"exclude list: %d (%d)", static_cast<int>(kState.dwList),
                   static_cast<int>(kState.dwPending));
    const wchar_t* p = lpValue;
    wchar_t szItem[64];
    for (unsigned long i = 0; i < kState.dwPending; ++i)
    {
        // Remembers where this item starts, because NextItem moves p on and the log below shows
        // the text from the failed item.
        const wchar_t* lpRest = p;
        unsigned long dwVertex = 0;
        const wchar_t* q = szItem;
        if (!NextItem(p, szItem, 64) || !ScanInt(q, dwVertex))
        {
            wchar_t szRest[64];
            while (IsSpace(*lpRest))
                ++lpRest;
            // With 63 or more characters left, wcsncpy writes no terminator, so the last place is
            // set by hand.
            wcsncpy(szRest, lpRest, 63);
            szRest[63] = 0;
            if (Log)
            {
                Log->Write(Log_Normal, L"error!!!");
                Log->Write(Log_Normal, L"string = [%s]", szRest);
            }
            break;
        }
        if (unsigned long* lpEntry = kState.lpList->aVertices.Add())
            *lpEntry = dwVertex;
    }
    // A later excludedVerts line takes no numbers until another exclusionVertexCount has been
    // read.
    kState.dwPending = 0;
}

void CFileFormat_Envelope::ReadLine(wchar_t* lpLine, SState& kState)
{
    while (*lpLine == L' ' || *lpLine == L'\t')
        ++lpLine;
    // The first match ends the chain, and a line that nothing matches is ignored. Since ver also
    // begins words such as vertexCount, this test needs a whole-word match to let those through.
    if (RecognizeWord(L"ver", lpLine))
        ReadUnsigned(ValueOf(lpLine, L"ver"), dwVersion);
    else if (RecognizeWord(L"numberBones", lpLine) || ReadBoneLine(lpLine, kState))
        return;
    else if (CompareStrings(lpLine, L"switchbones:") || CompareStrings(lpLine, L"[Vertex Data]"))
        return;
    else if (RecognizeWord(L"nodeCount", lpLine))
        ReadUnsigned(ValueOf(lpLine, L"nodeCount"), dwNodeCount);
    else if (RecognizeWord(L"[baseNodeName]", lpLine))
        strBaseNodeName = ValueOf(lpLine, L"[baseNodeName]");
    else if (RecognizeWord(L"vertexCount", lpLine))
        return;
    else if (RecognizeString(L"[vertex", lpLine))
    {
        // The rest of the header is not read. A vertex is known by its place in the array, which
        // is what the excluded numbers refer to.
        kState.lpVertex = aVertices.Add();
        if (kState.lpVertex)
            *kState.lpVertex = CEnvelopeVertexData();
    }
    else if (ReadVertexLine(lpLine, kState) || RecognizeWord(L"vertexSplineData", lpLine))
        return;
    else if (RecognizeWord(L"[exclusionListForBone", lpLine))
    {
        // Taken before Add, so it is the index the new list will get. That place also serves as
        // the bone id in ApplyExclusions.
        kState.dwList = aExclusionLists.GetNumItems();
        kState.lpList = aExclusionLists.Add();
        if (kState.lpList)
            kState.lpList->aVertices.DeleteAll();
        wprintf(L"exclusion list added\n");
    }
    else if (RecognizeWord(L"exclusionVertexCount", lpLine))
    {
        ReadUnsigned(ValueOf(lpLine, L"exclusionVertexCount"), kState.dwPending);
        wprintf(L"excluded vertices = %d\n", static_cast<int>(kState.dwPending));
    }
    else if (RecognizeWord(L"excludedVerts", lpLine) && kState.lpList)
        ReadExcluded(ValueOf(lpLine, L"excludedVerts"), kState);
}

// If list 2 holds vertex 7, the weight of vertex 7 for bone 2 becomes 0.0001 and its other weights
// stay as they are.
void CFileFormat_Envelope::ApplyExclusions()
{
    for (unsigned long i = 0; i < aExclusionLists.GetNumItems(); ++i)
    {
        const TArray<unsigned long>& kList = aExclusionLists[i]->aVertices;
        wprintf(L"num excluded vertices: %d = %d\n", static_cast<int>(i), static_cast<int>(kList.GetNumItems()));
        for (unsigned long k = 0; k < kList.GetNumItems(); ++k)
        {
            const unsigned long v = *kList[k];
            // The numbers come straight from the text and can lie past the last vertex; those are
            // skipped.
            if (v >= aVertices.GetNumItems())
                continue;
            CEnvelopeVertexData& kVertex = *aVertices[v];
            for (unsigned long j = 0; j < kVertex.dwWeightCount; ++j)
                if (kVertex.aWeights[j].dwBone == i)
                {
                    // A tiny weight instead of a removed one leaves the slot and the count as they
                    // are, and the bone still counts as named in RemoveUnusedBones.
                    kVertex.aWeights[j].fWeight = 0.0001f;
                    wprintf(L"excluding vertex %d -> %d: %d\n", static_cast<int>(i), static_cast<int>(j),
                            static_cast<int>(v));
                }
        }
    }
}

// Every id from 0 to the largest bone id that no weight names is removed:
// the first bone with that id goes, and every larger id (of bones and of
// weights) drops by the number of removed ids below it.
void CFileFormat_Envelope::RemoveUnusedBones()
{
    unsigned long m = 0;
    for (unsigned long i = 0; i < aBones.GetNumItems(); ++i)
        if (aBones[i]->dwID > m)
            m = aBones[i]->dwID;
    // The largest id sizes the tables below and comes from the text, so a single huge value would
    // ask for a huge allocation. Above the limit no bone is removed and no id changes.
    if (m > MaxBoneId)
    {
        if (Log)
            Log->Write(Log_Warning, L"CFileFormat_Envelope: bone id %lu above %d; unused bones are kept", m,
                       static_cast<int>(MaxBoneId));
        return;
    }
    std::vector<unsigned char> kUsed(m + 1, 0);
    for (unsigned long v = 0; v < aVertices.GetNumItems(); ++v)
        for (unsigned long j = 0; j < aVertices[v]->dwWeightCount; ++j)
            if (aVertices[v]->aWeights[j].dwBone <= m)
                kUsed[aVertices[v]->aWeights[j].dwBone] = 1;
    // kBelow[b]: removed ids below b, for b up to m + 1 (ids above m drop by all).
    std::vector<unsigned long> kBelow(m + 2, 0);
    // With m = 4 and ids 0, 2 and 4 in use, kBelow becomes 0, 0, 1, 1, 2, 2. Id 2 then drops to 1,
    // id 4 to 2, and a weight's id 9 to 7.
    for (unsigned long b = 0; b <= m; ++b)
        kBelow[b + 1] = kBelow[b] + (kUsed[b] ? 0 : 1);
    auto fnShift = [&](unsigned long dwId) { return dwId - kBelow[dwId <= m ? dwId : m + 1]; };
    // Deleting comes before renumbering because b is an old id. An id that no bone has deletes
    // nothing but still counts in kBelow, so gaps in the numbering close as well.
    for (unsigned long b = 0; b <= m; ++b)
        if (!kUsed[b])
            for (unsigned long i = 0; i < aBones.GetNumItems(); ++i)
                if (aBones[i]->dwID == b)
                {
                    aBones.DeleteOrdered(i);
                    break;
                }
    // Bones and weights go through the same shift, so a weight goes on naming the same bone.
    for (unsigned long i = 0; i < aBones.GetNumItems(); ++i)
        aBones[i]->dwID = fnShift(aBones[i]->dwID);
    for (unsigned long v = 0; v < aVertices.GetNumItems(); ++v)
        for (unsigned long j = 0; j < aVertices[v]->dwWeightCount; ++j)
            aVertices[v]->aWeights[j].dwBone = fnShift(aVertices[v]->aWeights[j].dwBone);
}

Result CFileFormat_Envelope::Load(CFile_Parser* lpParser, CFile_IOCallback*)
{
    // Without a parser the object stays as it was, and this counts as success.
    if (!lpParser)
        return Res_Ok;
    // One buffer serves all lines, and the readers may write decimal points into it.
    std::vector<wchar_t> kLine(LineSize);
    SState kState;
    while (lpParser->GetLine(kLine.data(), LineSize) == Res_Ok)
        ReadLine(kLine.data(), kState);
    // Exclusions compare list positions with the bone ids as the text gave them, so they have to
    // be applied before RemoveUnusedBones changes those ids.
    ApplyExclusions();
    RemoveUnusedBones();
    return Res_Ok;
}
