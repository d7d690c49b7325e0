// The AI pass's grid of entity positions: a counting sort of the listed
// entities into cells, so each cell's indices come out in list order.
#include "ulmex_kyr_world_aigrid.h"

#include "ulmex_kyr_level.h"

#include <algorithm>
#include <cmath>

namespace
{
// Sorts the positions of a level's entities into square cells once, then answers radius searches
// from the cells around a point. Build measures the spread, picks a cell size, counts entities per
// cell and fills one index array from the running totals. Query must give what a walk of the whole
// list would give within its radius, so it adds the unplaced and newly listed entities and falls
// back to the full list when the build does not apply.
bool IsFinite(const CMath_Vector3& p) { return std::isfinite(p.x) && std::isfinite(p.z); }

// The clamped cell coordinate of v along an axis of n cells.
unsigned long CellOf(float v, float fMin, float fCell, unsigned long n)
{
    const float f = std::floor((v - fMin) / fCell);
    // Written as a negated test so that NaN lands in cell 0 along with values below the minimum.
    // With fMin 0 and 8 m cells, v = 20 gives floor(2.5) = 2.
    if (!(f > 0.0f))
        return 0;
    // The upper clamp comes before the cast, because converting a float too large for the integer
    // type is undefined.
    return f >= static_cast<float>(n - 1) ? n - 1 : static_cast<unsigned long>(f);
}
} // namespace

CKyr_AIGrid::CKyr_AIGrid()
    : lpLevel(nullptr), bBuilt(0), dwNumListed(0), fMinX(0.0f), fMinZ(0.0f), fCell(CellSize), dwAcross(0), dwDown(0)
{
}

void CKyr_AIGrid::Clear()
{
    bBuilt = 0;
    lpLevel = nullptr;
}

void CKyr_AIGrid::Build(CKyr_Level& kLevel)
{
    lpLevel = &kLevel;
    dwNumListed = kLevel.GetNumDynamicEntities();
    kUnplaced.clear();
    float fMaxX = 0.0f, fMaxZ = 0.0f;
    bool bAny = false;
    for (unsigned long i = 0; i < dwNumListed; ++i)
    {
        CMath_VectorSpace* lpVS = kLevel.GetDynamicEntityByIndex(i)->GetVS();
        if (!lpVS || !IsFinite(lpVS->kPosition))
            continue;
        const CMath_Vector3& p = lpVS->kPosition;
        fMinX = bAny ? std::min(fMinX, p.x) : p.x;
        fMinZ = bAny ? std::min(fMinZ, p.z) : p.z;
        fMaxX = bAny ? std::max(fMaxX, p.x) : p.x;
        fMaxZ = bAny ? std::max(fMaxZ, p.z) : p.z;
        bAny = true;
    }
    // A wide spread gets larger cells rather than a huge table.
    const float fSpan = bAny ? std::max(fMaxX - fMinX, fMaxZ - fMinZ) : 0.0f;
    // A spread of 8176 m gives 8176 / 511 = 16 m cells, and the farthest entity then falls into
    // cell 511, the last one allowed.
    fCell = std::max(CellSize, fSpan / static_cast<float>(MaxCellsAcross - 1));
    dwAcross = bAny ? CellOf(fMaxX, fMinX, fCell, MaxCellsAcross) + 1 : 1;
    dwDown = bAny ? CellOf(fMaxZ, fMinZ, fCell, MaxCellsAcross) + 1 : 1;

    kCellStart.assign(dwAcross * dwDown + 1, 0);
    kScratch.assign(dwNumListed, 0xFFFFFFFF); // the cell of each entity
    for (unsigned long i = 0; i < dwNumListed; ++i)
    {
        CMath_VectorSpace* lpVS = kLevel.GetDynamicEntityByIndex(i)->GetVS();
        if (!lpVS)
            continue;
        if (!IsFinite(lpVS->kPosition))
        {
            kUnplaced.push_back(i);
            continue;
        }
        const unsigned long c = CellOf(lpVS->kPosition.x, fMinX, fCell, dwAcross) +
                                CellOf(lpVS->kPosition.z, fMinZ, fCell, dwDown) * dwAcross;
        kScratch[i] = c;
        // Counted one slot late, so that the running sum below leaves each cell's start at c and
        // its end at c + 1. Counts 2, 0, 1 become offsets 0, 2, 2, 3.
        ++kCellStart[c + 1];
    }
    for (size_t c = 1; c < kCellStart.size(); ++c)
        kCellStart[c] += kCellStart[c - 1];
    kIndices.assign(kCellStart.back(), 0);
    // A copy of the starts serves as write cursors; kCellStart itself must stay intact for Query.
    std::vector<unsigned long> kFill(kCellStart.begin(), kCellStart.end() - 1);
    for (unsigned long i = 0; i < dwNumListed; ++i)
        if (kScratch[i] != 0xFFFFFFFF)
            kIndices[kFill[kScratch[i]]++] = i;
    bBuilt = 1;
}

void CKyr_AIGrid::AllIndices(CKyr_Level& kLevel, std::vector<unsigned long>& kOut)
{
    const unsigned long n = kLevel.GetNumDynamicEntities();
    kOut.resize(n);
    for (unsigned long i = 0; i < n; ++i)
        kOut[i] = i;
}

void CKyr_AIGrid::Query(CKyr_Level& kLevel, const CMath_Vector3& p, float fRadius,
                        std::vector<unsigned long>& kOut) const
{
    kOut.clear();
    const float r = fRadius + Slack;
    if (!bBuilt || lpLevel != &kLevel || !IsFinite(p) || !std::isfinite(fRadius) ||
        r / fCell > static_cast<float>(MaxCellsAcross))
        return AllIndices(kLevel, kOut);
    const unsigned long c0 = CellOf(p.x - r, fMinX, fCell, dwAcross), c1 = CellOf(p.x + r, fMinX, fCell, dwAcross);
    const unsigned long r0 = CellOf(p.z - r, fMinZ, fCell, dwDown), r1 = CellOf(p.z + r, fMinZ, fCell, dwDown);
    for (unsigned long row = r0; row <= r1; ++row)
        for (unsigned long c = row * dwAcross + c0; c <= row * dwAcross + c1; ++c)
            kOut.insert(kOut.end(), kIndices.begin() + kCellStart[c], kIndices.begin() + kCellStart[c + 1]);
    kOut.insert(kOut.end(), kUnplaced.begin(), kUnplaced.end());
    std::sort(kOut.begin(), kOut.end());
    const unsigned long n = lpLevel->GetNumDynamicEntities();
    // The list may have shrunk since the build. The sort has put the largest indices at the back,
    // so removing stale ones from there is enough.
    while (!kOut.empty() && kOut.back() >= n)
        kOut.pop_back();
    for (unsigned long i = dwNumListed; i < n; ++i)
        kOut.push_back(i);
}
