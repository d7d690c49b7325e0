/*
 * Keeps a map's ground as a grid of heights with one normal per point, and answers height and ray
 * queries on it. Create sizes both matrices from the world description and lays the ground flat;
 * Load then fills the heights into that existing grid and recomputes the normals, so Create has to
 * come first. Each query takes its view of the grid from GetGrid and reports no ground when there
 * is no usable one. Both queries split a square along the same diagonal, so they describe the same
 * surface. Code that changes heights has to refresh the normals through CalculateNormals.
 */
#include "ulmex_kyr_terrain_heights.h"

#include "core_file_parser.h"
#include "core_file_saver.h"
#include "core_math_aabb.h"
#include "core_math_system.h"
#include "core_system_loglevels.h"

#include <cfloat>
#include <cmath>
#include <cstddef>

#include <xmmintrin.h>

// What the queries need of the grid, read once per query.
struct CKyr_TerrainHeights::SGrid
{
    // Borrowed from the height matrix, so an SGrid must not outlive a Create or Destroy.
    const float* lpHeights;
    // The row stride, one more than iWidth.
    unsigned long dwPointsPerRow;
    int iWidth;  // squares across (points - 1)
    int iHeight; // squares along
    float s;     // square size
    float fWidth;
    float fHeight;

    // Takes point indices, not square indices: x may reach iWidth and z may reach iHeight. Nothing
    // is checked here, so callers clamp first.
    float At(int x, int z) const { return lpHeights[x + static_cast<size_t>(z) * dwPointsPerRow]; }
    CMath_Vector3 Point(int x, int z) const
    {
        return CMath_Vector3(static_cast<float>(x) * s, At(x, z), static_cast<float>(z) * s);
    }
};

namespace
{
// floor(fValue) clamped to 0 ... iLast in float first: NaN and values beyond
// the int range give a valid index (NaN counts as 0).
inline int SquareIndex(float fValue, int iLast)
{
    // A position exactly on the far border belongs to the last square: with iLast = 63, a value of
    // 64 gives 63.
    return static_cast<int>(Clamp<float>(std::floor(fValue), 0.0f, static_cast<float>(iLast)));
}

void LogRefused(const wchar_t* lpWhy, int iWidth, int iHeight)
{
    if (Log)
        Log->Write(Log_Error, L"Kyr::CKyr_TerrainHeights: no heights for a map of %d x %d squares: %s", iWidth, iHeight,
                   lpWhy);
}
} // namespace

CKyr_TerrainHeights::~CKyr_TerrainHeights() { Destroy(); }

// Returns 0 when there is no square to query: fewer than two points on a side, no world
// description or an unusable square size. Callers must not read kGrid then. A row of 65 points
// gives 64 squares.
inline int CKyr_TerrainHeights::GetGrid(SGrid& kGrid) const
{
    const unsigned long dwColumns = kHeights.GetWidth(), dwRows = kHeights.GetHeight();
    if (dwColumns < 2 || dwRows < 2 || !lpWorldInitData)
        return 0;
    const float s = lpWorldInitData->GetSquareSize();
    // Written so that NaN fails as well as zero, negative and infinite sizes; the queries divide
    // by this value.
    if (!(s > 0.0f && s <= FLT_MAX))
        return 0;
    kGrid.lpHeights = kHeights.GetData(0, 0);
    kGrid.dwPointsPerRow = dwColumns;
    kGrid.iWidth = static_cast<int>(dwColumns - 1);
    kGrid.iHeight = static_cast<int>(dwRows - 1);
    kGrid.s = s;
    kGrid.fWidth = static_cast<float>(kGrid.iWidth) * s;
    kGrid.fHeight = static_cast<float>(kGrid.iHeight) * s;
    return 1;
}

// Drops the old grid before checking anything, so a refused map leaves no heights rather than
// those of the previous map. On success the ground is flat at 0 with upward normals and can be
// queried before Load.
Result CKyr_TerrainHeights::Create(CKyr_WorldInitData* lpInitData)
{
    Destroy();
    SetWorldInitData(lpInitData);
    if (!lpInitData)
    {
        LogRefused(L"no map description", 0, 0);
        return Res_Error;
    }
    // The sizes count squares, and n squares need n + 1 points, hence the >= in the test below. A
    // size of 0 passes and gives a single point on that side, which GetGrid treats as no grid.
    const int iWidth = lpInitData->GetMapWidth(), iHeight = lpInitData->GetMapHeight();
    // The map description sizes the grid: a file may ask for anything.
    if (iWidth < 0 || iHeight < 0 || iWidth >= MaxPointsPerSide || iHeight >= MaxPointsPerSide)
    {
        LogRefused(L"larger than 4096 x 4096 squares", iWidth, iHeight);
        return Res_Error;
    }
    const unsigned long dwColumns = static_cast<unsigned long>(iWidth) + 1;
    const unsigned long dwRows = static_cast<unsigned long>(iHeight) + 1;
    if (kHeights.Create(dwColumns, dwRows) != Res_Ok || kNormals.Create(dwColumns, dwRows) != Res_Ok)
    {
        // The heights may have been allocated before the normals failed; releasing both keeps the
        // two matrices the same size.
        Destroy();
        LogRefused(L"out of memory", iWidth, iHeight);
        return Res_Error;
    }
    float* lpHeight = kHeights.GetData(0, 0);
    CMath_Vector3* lpNormal = kNormals.GetData(0, 0);
    // Walks the matrix as one block, row after row; Load and Save rely on the same layout.
    for (size_t i = 0, n = static_cast<size_t>(dwColumns) * dwRows; i < n; ++i)
    {
        lpHeight[i] = 0.0f;
        lpNormal[i] = CMath_Vector3(0.0f, 1.0f, 0.0f);
    }
    return Res_Ok;
}

Result CKyr_TerrainHeights::Destroy()
{
    kHeights.Destroy();
    kNormals.Destroy();
    return Res_Ok;
}

// Reads as many whole floats as both the file and the grid can supply, so a short file leaves the
// remaining heights as they were. A grid of 65 x 65 wants 4225 floats; with 10002 bytes left, 2500
// are read and 1725 keep their value.
Result CKyr_TerrainHeights::Load(CFile_Parser* lpParser, CFile_IOCallback*)
{
    if (!lpParser)
        return Res_Error;
    const unsigned long dwColumns = kHeights.GetWidth(), dwRows = kHeights.GetHeight();
    const unsigned long long qwPoints = static_cast<unsigned long long>(dwColumns) * dwRows;
    const unsigned long dwSize = lpParser->GetSize(), dwOffset = lpParser->GetOffset();
    // The comparison comes before the subtraction because the unsigned difference would wrap if
    // the offset were past the end.
    const unsigned long long qwAvailable = dwSize > dwOffset ? (dwSize - dwOffset) / 4 : 0;
    const unsigned long long qwCount = qwAvailable < qwPoints ? qwAvailable : qwPoints;
    // The file's order is the matrix's order: one read. The target is
    // little-endian, as the file.
    if (qwCount)
        lpParser->Read(kHeights.GetData(0, 0), static_cast<unsigned long>(qwCount * 4));
    return CalculateNormals(0, 0, dwColumns, dwRows);
}

// Writes the bare heights in matrix order, as Load expects them. Normals are not written, since
// Load recomputes them, and an empty grid counts as success with nothing written.
Result CKyr_TerrainHeights::Save(CFile_Saver* lpSaver)
{
    if (!lpSaver)
        return Res_Error;
    const unsigned long long qwPoints = static_cast<unsigned long long>(kHeights.GetWidth()) * kHeights.GetHeight();
    if (!qwPoints)
        return Res_Ok;
    return lpSaver->WriteBinary(kHeights.GetData(0, 0), static_cast<unsigned long>(qwPoints * 4)) == Res_Ok ? Res_Ok
                                                                                                            : Res_Error;
}

namespace
{
// The normal of one point from its four neighbours' heights.
inline CMath_Vector3 PointNormal(float hL, float hR, float hU, float hD, float s)
{
    // The vector tilts towards the lower side. With s = 1, hL = 3 and the other heights 0 it is
    // (3, 4, 0), which normalizes to (0.6, 0.8, 0).
    return Normalize(CMath_Vector3((hL - hR) * s, 4.0f * s * s, (hU - hD) * s));
}

// Points x ... x + 3 of an inner row (all four neighbours inside), four at a
// time: the same operations in the same order as PointNormal, lane by lane,
// so the results are the same to the bit.
inline void InnerNormals4(const float* h, size_t i, size_t dwColumns, float s, CMath_Vector3* lpOut)
{
    const __m128 vs = _mm_set1_ps(s), vy = _mm_set1_ps(4.0f * s * s);
    // Loading one float to the left and one to the right gives the neighbours of all four points
    // at once. The lanes read up to h[i + 4], so the caller has to keep that index inside the row.
    const __m128 nx = _mm_mul_ps(_mm_sub_ps(_mm_loadu_ps(h + i - 1), _mm_loadu_ps(h + i + 1)), vs);
    const __m128 nz = _mm_mul_ps(_mm_sub_ps(_mm_loadu_ps(h + i - dwColumns), _mm_loadu_ps(h + i + dwColumns)), vs);
    const __m128 m2 = _mm_add_ps(_mm_add_ps(_mm_mul_ps(nx, nx), _mm_mul_ps(vy, vy)), _mm_mul_ps(nz, nz));
    // Full square root and division, because the faster reciprocal estimates would break the
    // bitwise match with PointNormal.
    const __m128 f = _mm_div_ps(_mm_set1_ps(1.0f), _mm_sqrt_ps(m2));
    alignas(16) float x[4], y[4], z[4];
    _mm_store_ps(x, _mm_mul_ps(nx, f));
    _mm_store_ps(y, _mm_mul_ps(vy, f));
    _mm_store_ps(z, _mm_mul_ps(nz, f));
    for (int k = 0; k < 4; ++k)
        lpOut[k] = CMath_Vector3(x[k], y[k], z[k]);
}
} // namespace

// Recomputes the points from the first column and row up to, but not including, the end ones; ends
// beyond the grid are cut and an empty range succeeds. A normal depends on the four neighbours, so
// the range must reach one point past any changed height: a change at (10, 10) needs 9, 9, 12, 12.
Result CKyr_TerrainHeights::CalculateNormals(unsigned long dwFirstColumn, unsigned long dwFirstRow,
                                             unsigned long dwEndColumn, unsigned long dwEndRow)
{
    const unsigned long dwColumns = kHeights.GetWidth(), dwRows = kHeights.GetHeight();
    if (kNormals.GetWidth() != dwColumns || kNormals.GetHeight() != dwRows)
        return Res_Error;
    const float s = lpWorldInitData ? lpWorldInitData->GetSquareSize() : 0.0f;
    const unsigned long dwEndX = Min(dwEndColumn, dwColumns), dwEndZ = Min(dwEndRow, dwRows);
    if (dwFirstColumn >= dwEndX || dwFirstRow >= dwEndZ)
        return Res_Ok;
    const float* h = kHeights.GetData(0, 0);
    CMath_Vector3* n = kNormals.GetData(0, 0);
    for (unsigned long z = dwFirstRow; z < dwEndZ; ++z)
    {
        const size_t dwRow = static_cast<size_t>(z) * dwColumns;
        // Works for any column of the row: a neighbour outside the grid is replaced by the point's
        // own height, so no read leaves the matrix.
        const auto Edge = [&](unsigned long x) {
            const size_t i = x + dwRow;
            const float hL = x > 0 ? h[i - 1] : h[i];
            const float hR = x + 1 < dwColumns ? h[i + 1] : h[i];
            const float hU = z > 0 ? h[i - dwColumns] : h[i];
            const float hD = z + 1 < dwRows ? h[i + dwColumns] : h[i];
            n[i] = PointNormal(hL, hR, hU, hD, s);
        };
        unsigned long x = dwFirstColumn;
        // The columns with all four neighbours inside, four at a time.
        if (z > 0 && z + 1 < dwRows)
        {
            // Column 0 has no left neighbour and would make the four-wide loads reach into the
            // previous row.
            for (; x < dwEndX && x < 1; ++x)
                Edge(x);
            // The last of the four points needs its right neighbour at x + 4, hence the second
            // condition. For a full row of 65 columns, 1 to 60 go through here in 15 groups and 61
            // to 64 are left to the loop below.
            for (; x + 4 <= dwEndX && x + 4 < dwColumns; x += 4)
                InnerNormals4(h, dwRow + x, dwColumns, s, n + dwRow + x);
        }
        // Takes the rest of an inner row, or the whole of the first and last rows.
        for (; x < dwEndX; ++x)
            Edge(x);
    }
    return Res_Ok;
}

// Interpolates on the triangle under the position. Positions off the map take the height of the
// nearest border point but keep their own x and z in the result. Having no grid is not an error,
// so callers must check iType; normal, distance and square are left untouched.
Result CKyr_TerrainHeights::GetHeightAtPosition(const CMath_Vector3& kPosition, SRaycastInfo* lpInfo) const
{
    if (!lpInfo)
        return Res_Error;
    lpInfo->iType = SRaycastInfo::Type_None;
    SGrid g;
    if (!GetGrid(g))
        return Res_Ok;
    const float gx = Clamp<float>(kPosition.x, 0.0f, g.fWidth) / g.s;
    const float gz = Clamp<float>(kPosition.z, 0.0f, g.fHeight) / g.s;
    // gx and gz are finite and not negative here: truncation is floor.
    const int cx = Min(static_cast<int>(gx), g.iWidth - 1), cz = Min(static_cast<int>(gz), g.iHeight - 1);
    const float fx = gx - static_cast<float>(cx), fz = gz - static_cast<float>(cz);
    // With h00 = 0, h10 = 2, h01 = 4 and h11 = 8, fx = 0.25 and fz = 0.5 fall in the first
    // triangle: 0.5 + 2 = 2.5. For fx = 0.75 the sum passes 1 and the second one gives 8 - 1 - 3 =
    // 4.
    const float h00 = g.At(cx, cz), h10 = g.At(cx + 1, cz), h01 = g.At(cx, cz + 1), h11 = g.At(cx + 1, cz + 1);
    // The square's diagonal runs from (cx + 1, cz) to (cx, cz + 1).
    const float fHeight = fx + fz < 1.0f ? h00 + fx * (h10 - h00) + fz * (h01 - h00)
                                         : h11 + (1.0f - fx) * (h01 - h11) + (1.0f - fz) * (h10 - h11);
    lpInfo->kPosition = CMath_Vector3(kPosition.x, fHeight, kPosition.z);
    lpInfo->iType = SRaycastInfo::Type_Ground;
    return Res_Ok;
}

// Walks the ray from square to square, testing both triangles of each, until it hits ground,
// leaves the map or reaches fMaxDistance. That field is an input: a negative value means no limit.
// Distances are in multiples of D's length, measured from O. Res_Ok alone does not mean a hit;
// iType tells ground, border side or nothing.
Result CKyr_TerrainHeights::Raycast(const CMath_Vector3& O, const CMath_Vector3& D, SRaycastInfo* lpInfo) const
{
    if (!lpInfo)
        return Res_Error;
    SGrid g;
    if (!GetGrid(g))
    {
        lpInfo->iColumn = lpInfo->iRow = -1;
        lpInfo->fDistance = -1.0f;
        lpInfo->iType = SRaycastInfo::Type_None;
        return Res_Ok;
    }

    // S only chooses the first square. The tests below keep using O, so distances still count from
    // the true origin when the ray enters from outside.
    CMath_Vector3 S = O;
    if (O.x < 0.0f || O.z < 0.0f || O.x > g.fWidth || O.z > g.fHeight)
    {
        const CMath_AABB kBox(CMath_Vector3(0.0f, -100.0f, 0.0f), CMath_Vector3(g.fWidth, 100.0f, g.fHeight));
        const float t = CMath_System::DistanceToAABB(O, D, kBox, nullptr);
        // The ray never enters the map's box; lpInfo is left as the caller passed it.
        if (!(t > 0.0f))
            return Res_Error;
        S = O + D * t;
    }
    lpInfo->iColumn = lpInfo->iRow = -1;
    lpInfo->fDistance = -1.0f;
    lpInfo->iType = SRaycastInfo::Type_None;

    // The clamp also catches an entry point that rounding has put just outside the map.
    int cx = SquareIndex(S.x / g.s, g.iWidth - 1), cz = SquareIndex(S.z / g.s, g.iHeight - 1);
    // A straight walk crosses at most width + height borders; the bound only
    // matters for values no finite ray produces.
    for (int iStep = 0, iSteps = g.iWidth + g.iHeight + 1; iStep <= iSteps; ++iStep)
    {
        const CMath_Vector3 P1 = g.Point(cx, cz + 1), P2A = g.Point(cx, cz), P3A = g.Point(cx + 1, cz);
        const CMath_Vector3 P3B = g.Point(cx + 1, cz + 1);
        const CMath_Vector3* P2 = &P2A;
        const CMath_Vector3* P3 = &P3A;
        float t = CMath_System::DistanceToTriangle(O, D, P1, P2A, P3A);
        lpInfo->fDistance = t;
        // The first triangle was missed; a NaN distance also ends up here.
        if (!(t > 0.0f))
        {
            // Triangle B: (cx, cz + 1), (cx + 1, cz), (cx + 1, cz + 1).
            P2 = &P3A;
            P3 = &P3B;
            t = CMath_System::DistanceToTriangle(O, D, P1, P3A, P3B);
            lpInfo->fDistance = t;
        }
        if (t > 0.0f)
        {
            lpInfo->iColumn = cx;
            lpInfo->iRow = cz;
            lpInfo->kPosition = O + D * t;
            // This edge order gives (0, 1, 0) on flat ground for both triangles. It is the flat
            // normal of the triangle hit, not a blend of the stored point normals.
            lpInfo->kNormal = Normalize(CrossProduct(*P3 - P1, *P2 - P1));
            lpInfo->iType = SRaycastInfo::Type_Ground;
            return Res_Ok;
        }

        // The side through which the ray leaves the square.
        float fBest = -1.0f;
        int nx = cx, nz = cz;
        // Keeps the nearest of the sides the ray is heading for. On a tie the earlier call wins,
        // so a ray through a corner first steps along z and then crosses the x border from there.
        // A vertical ray faces no side, leaving fBest at -1, which ends the walk.
        auto Try = [&](bool bFacing, const CMath_Vector3& kPoint, const CMath_Vector3& kNormal, int x, int z) {
            if (!bFacing)
                return;
            const float d = CMath_System::DistanceToPlane(O, D, kPoint, kNormal);
            if (d < fBest || fBest < 0.0f)
            {
                fBest = d;
                nx = x;
                nz = z;
            }
        };
        const CMath_Vector3 kNormalX(1.0f, 0.0f, 0.0f), kNormalZ(0.0f, 0.0f, 1.0f);
        const float x0 = static_cast<float>(cx) * g.s, x1 = static_cast<float>(cx + 1) * g.s;
        const float z0 = static_cast<float>(cz) * g.s, z1 = static_cast<float>(cz + 1) * g.s;
        Try(D.z > 0.0f, CMath_Vector3(0.0f, 0.0f, z1), kNormalZ, cx, cz + 1);
        Try(D.x > 0.0f, CMath_Vector3(x1, 0.0f, 0.0f), kNormalX, cx + 1, cz);
        Try(D.z < 0.0f, CMath_Vector3(0.0f, 0.0f, z0), kNormalZ, cx, cz - 1);
        Try(D.x < 0.0f, CMath_Vector3(x0, 0.0f, 0.0f), kNormalX, cx - 1, cz);

        // A ray that starts on a border and leaves through it meets that side
        // at distance 0: the walk goes on into the neighbour. NaN stops here.
        if (!(fBest >= 0.0f) || (lpInfo->fMaxDistance >= 0.0f && fBest >= lpInfo->fMaxDistance))
            return Res_Ok;
        // The ray leaves the map: the square reported is the last one inside, and the normal
        // points back into the map, for example (1, 0, 0) at the minimum x border.
        if (nx < 0 || nz < 0 || nx >= g.iWidth || nz >= g.iHeight)
        {
            lpInfo->iColumn = cx;
            lpInfo->iRow = cz;
            lpInfo->fDistance = fBest;
            lpInfo->kPosition = O + D * fBest;
            if (nx < 0)
            {
                lpInfo->iType = SRaycastInfo::Type_LeftMinX;
                lpInfo->kNormal = CMath_Vector3(1.0f, 0.0f, 0.0f);
            }
            else if (nz < 0)
            {
                lpInfo->iType = SRaycastInfo::Type_LeftMinZ;
                lpInfo->kNormal = CMath_Vector3(0.0f, 0.0f, 1.0f);
            }
            else if (nx >= g.iWidth)
            {
                lpInfo->iType = SRaycastInfo::Type_LeftMaxX;
                lpInfo->kNormal = CMath_Vector3(-1.0f, 0.0f, 0.0f);
            }
            else
            {
                lpInfo->iType = SRaycastInfo::Type_LeftMaxZ;
                lpInfo->kNormal = CMath_Vector3(0.0f, 0.0f, -1.0f);
            }
            return Res_Ok;
        }
        if (nx == cx && nz == cz)
            return Res_Ok;
        cx = nx;
        cz = nz;
    }
    // Out of steps: iType is still Type_None.
    return Res_Ok;
}
